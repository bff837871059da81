// viewport.h: the viewport record and the viewport windows: the list with
// its active and maximized viewport, creation and destruction, the layout
// inside the frame window with its 2 % snap, the 8-bit frame buffer and its
// blits, the world axes icon, and the viewport commands.  The view maths
// over the record's projection fields are in view.h, the grid in grid.h.
#ifndef ZT_DISPLAY_VIEWPORT_H
#define ZT_DISPLAY_VIEWPORT_H

#include <stdint.h>

#include "display/dib.h"
#include "display/raster.h"
#include "display/vec_math.h"
#include "platform/platform.h"

// One saved view of a viewport's view stacks and of the model file.
struct ViewRecord {
  int32_t projection;  // 1 parallel, 2 perspective
  int32_t used;        // 1 when the entry holds a view
  double target[3];
  double twist, tilt, turn;
  double lens;
  double distance;
};

// One viewport window, allocated zeroed by CreateViewport and freed by
// FreeViewport (its window's WM_DESTROY).  Fields in the record's order.
struct Viewport {
  Viewport *prev, *next;  // the viewport list; new viewports at the head
  HWND window;
  HDC windowDC;  // the window's own DC (CS_OWNDC), fetched once
  HDC memoryDC;  // holds the frame buffer
  // Position as fractions of the frame window's client width and height.
  double leftFraction, topFraction, rightFraction, bottomFraction;
  // Dynamic-draw rectangle {left, top, right, bottom} in window pixels,
  // inclusive; empty when right or bottom is 0.
  int32_t dirtyRect[4];
  int32_t hidden;           // 1 while another viewport is maximized
  double screenBounds[4];   // 0, 0, width - 1, height - 1
  double sizeX, sizeY;      // width and height as doubles
  double nearClipDepth;     // nearDistance - 1e-6: below it a point is behind the eye
  double clipRect[4];       // xmin, ymin, xmax, ymax for out-codes (raster pixels)
  int32_t width;            // client size in pixels of the frame buffer
  int32_t height;
  int32_t projection;       // VIEW_PARALLEL (1) or PROJECTION_PERSPECTIVE (2)
  double camera[3];
  double target[3];
  double twist, tilt, turn;  // the view angles in radians
  double lens;       // view-plane half size (parallel) or tan of half the field (perspective)
  double distance;   // from target to camera
  double otherLens;  // lens of the other projection kind; 0 = none yet
  ViewRecord *viewUndo, *viewRedo;  // viewStackSize entries each
  int32_t viewStackSize;
  HBITMAP dibSection;   // the frame buffer
  HBITMAP oldBitmap;    // memoryDC's bitmap before the first frame buffer
  DIBHeader *dibHeader;  // heap copy of the frame buffer's header
  uint8_t *bits;         // the frame buffer's pixels (owned by dibSection)
  uint8_t **rows;        // row table: row i = bits + i * stride, row 0 at the bottom
  int32_t imageSize;     // stride * height
  int32_t stride;        // bytes per frame-buffer row: width rounded up to 4
  uint16_t *zBuffer;     // stride * height depths, 65535 = nothing drawn
  int32_t zWidth, zHeight, zRowBytes;
  // Trace-bitmap state of the quick renderer's tracing feature; stored and
  // released here, filled there.
  DIBHeader *traceBitmap;
  uint8_t **traceRows;
  int32_t traceBlitTarget[4];  // last trace blit: frame-buffer pixels
  double traceBlitSource[4];   // and trace-bitmap pixels
  int32_t traceDrawn;
  int32_t traceHidden;
  char traceFileName[512];
  // The plane the trace bitmap lies in and its two extents along the
  // plane's x and y axes (the model file keeps them).
  PlaneFrame traceFrame;
  double traceExtent[2];
  PlaneFrame cplane;       // construction plane; world XY at creation
  double cplaneNormal[3];  // cplane x axis cross y axis (BuildGrid)
  double gridSpacing;
  double snapSize;
  int32_t gridSections;    // grid lines on each side of the origin
  int32_t gridThickEvery;  // lines whose index is a multiple of it are thick
  double (*thinLines)[2][3];  // world segments
  int32_t thinCount;
  ScreenSegment *thinScreen;
  int32_t thinVisible;
  double (*thickLines)[2][3];
  int32_t thickCount;
  ScreenSegment *thickScreen;
  int32_t thickVisible;
  double xAxisLine[2][3], yAxisLine[2][3];  // the positive cplane axes
  ScreenSegment xAxisScreen, yAxisScreen;
  int32_t xAxisVisible, yAxisVisible;
  double centreX, centreY;  // (width - 1) / 2 - 0.01, (height - 1) / 2 - 0.01
  double halfSize;          // min(centreX, centreY), at least 1e-6
  double scale;             // halfSize / lens: pixels per view-plane unit
  double unitsPerPixel;     // lens / halfSize
  double viewPoint[3];      // camera + viewDir
  double viewX[3], viewDir[3], viewY[3];  // screen right, into the scene, screen up
  PlaneEquation xRow, depthRow, yRow;     // view coordinates x, depth, y of a point
  double nearDistance;
  PlaneEquation nearPlane;
  double rasterTransform[16];  // world to raster pixels (y up), row-major 4 x 4
  double windowTransform[16];  // world to window pixels (y down)
  int32_t showGrid, showAxes, showAxesIcon;
  int32_t movedByLayout;  // set just before the program moves the window
  int32_t quickRenderMode;  // 1 while the frame buffer holds a quick render
  double depthOffset, depthScale;  // z-buffer value / depthScale + depthOffset = depth
};

constexpr int32_t VIEW_PARALLEL = 1;
constexpr int32_t VIEW_STACK_SIZE = 20;
constexpr double VIEWPORT_LAYOUT_SNAP = 0.02;  // positions snap to 2 % of the frame
constexpr uint16_t ZBUFFER_EMPTY = 65535;
// The main-window menu item that restores a maximized viewport.
constexpr UINT RESTORE_VIEWPORT_MENU_ID = 999;

// ---- The list ----

extern Viewport *FirstViewport;
extern Viewport *g_ActiveViewport;
extern Viewport *g_MaximizedViewport;
// The size of the view stacks new viewports get.
extern int32_t g_ViewStackSize;
// The pens and colours of the axes icon, x, y, z.
extern HPEN g_AxisPens[3];
extern COLORREF g_AxisColors[3];

// ---- Creation, destruction, lookup ----

// Registers the viewport window class (g_ViewportClassName).  Returns 1;
// 0 when the class cannot be registered.
int32_t RegisterViewportClass(void);
void UnregisterViewportClass(void);
// A new hidden viewport window in the frame with the default view, cplane
// and grid, linked at the head of the list.  Returns null, leaking
// nothing, when the record, a view stack, the window, its DC, the memory DC
// or the grid cannot be had.
Viewport *CreateViewport(void);
// WM_DESTROY of a viewport window: unlinks the record, releases the frame
// buffer, z-buffer, grid, trace bitmap and both DCs, and frees the record.
void FreeViewport(Viewport *vp);
// Destroys the head viewport's window until the list is empty.
void DestroyAllViewports(void);
// The last record of the list (null for an empty list).
Viewport *LastViewport(void);
int32_t CountViewports(void);
// Makes vp active, drawing the old active caption inactive and vp's
// active; nothing for null or the active viewport.
void SetActiveViewport(Viewport *vp);
// 1 when w is a window of the viewport class whose parent is the frame.
int32_t IsViewportWindow(HWND w);
// 1 when the window under the cursor is a viewport window.
int32_t CursorInViewport(void);
void InvalidateAllViewports(void);
// The record of a viewport window, null for any other window.
Viewport *ViewportOfWindow(HWND w);
LRESULT CALLBACK ViewportWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT ViewportMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// ---- Layout ----

// Places vp at its fractions of the frame (the whole frame when it is
// maximized); nothing for an iconic window or a hidden viewport.
void ResizeViewport(Viewport *vp);
// Places every shown viewport at its fractions, one pixel larger each way
// than ResizeViewport so that neighbours' borders overlap.
void TileViewports(void);
// Shows vp alone over the whole frame and adds the restore menu item.
void MaximizeViewport(Viewport *vp);
// Shows every viewport again at its fractions; with none maximized prints
// "Error - couldn't find the maximized viewport to restore\n".
void RestoreMaximizedViewport(void);
// Replaces the viewports by Top (left half), Perspective (upper right,
// made active) and Front (lower right).
void CreateStandardViewports(void);
// Replaces the viewports by Top, Front, Right and Perspective in quarters.
void CreateFourViewports(void);
// The WM_WINDOWPOSCHANGING rule: a position and size proposed for vp snap
// to whole VIEWPORT_LAYOUT_SNAP fractions of a W x H frame and are stored
// as fractions (unless the program itself moved the window).  Returns 1
// when pos was changed, 0 when the frame is too small to snap in.
int32_t SnapViewportWindowPos(Viewport *vp, WINDOWPOS *pos, int32_t W, int32_t H,
                              int32_t movedByLayout);

// ---- Frame buffer, painting, blitting ----

// Replaces the frame buffer by one of width x height (stride the multiple
// of 4 at or above width) with the viewport colours, its row table and a
// z-buffer of the same stride.  Returns 1, with no frame buffer for a zero
// width or height; 0 when the DIB section, header copy, row table or
// z-buffer cannot be made, with no frame buffer left at all.
int32_t CreateViewportFrameBuffer(Viewport *vp);
// WM_PAINT: blits the painted rectangle; "Error - bitmap is NULL\n"
// without a frame buffer.
void PaintViewport(Viewport *vp);
// Copies the frame buffer's rect (the whole client for null) to the
// window.  Returns GdiFlush's result, non-zero for a hidden viewport.
BOOL BlitViewport(Viewport *vp, const RECT *rect);
// Draws the axes icon into the frame buffer of a shown viewport that asks
// for it.
void PrepBlitViewport(Viewport *vp);
// PrepBlitViewport, then BlitViewport of the whole client.
void FlushViewport(Viewport *vp);
void PrepBlitAllViewports(void);
void BlitAllViewports(void);
// Every icon first, then every blit.
void PrepAndBlitAllViewports(void);
void FlushAllViewports(void);

// ---- Axes icon ----

// Replaces the three axis pens by solid one-pixel pens of these colours.
void CreateAxisPens(COLORREF x, COLORREF y, COLORREF z);
void DeleteAxisPens(void);
// The world axes, the longest 30.1 pixels, from 35 pixels in from the
// lower left corner, farthest first; nothing when the target is behind the
// eye.
void DrawAxesIcon(Viewport *vp);
// One axis of the icon from origin along v, labelled; skipped when both
// components are below 1e-6.
void DrawAxesIconAxis(Viewport *vp, int32_t axis, const double origin[2], const double v[2]);

// ---- Commands (each returns 1 when done, 0 otherwise) ----

int32_t NewViewportCommand(void);
int32_t ThreeViewCommand(void);
int32_t FourViewCommand(void);
int32_t NextViewportCommand(void);
int32_t PrevViewportCommand(void);
int32_t TestRegenSpeedCommand(void);
int32_t TestBlitSpeedCommand(void);

#endif
