// display_list.h: the per-viewport screen segments and points an object
// keeps so that a redraw replays them instead of projecting its geometry
// again, and the drawing primitives that put world geometry on a viewport.
//
// Primitives take flags: DRAW_RASTER (1) projects with the raster
// transform and writes the frame buffer in the selected raster colour;
// DRAW_WINDOW (2) projects in window coordinates and draws with GDI on the
// window's DC, growing its dynamic-draw rectangle.  Those taking world
// geometry draw nothing in a hidden viewport.
#ifndef ZT_DISPLAY_DISPLAY_LIST_H
#define ZT_DISPLAY_DISPLAY_LIST_H

#include <stdint.h>

#include "ag/ag.h"

#include "af/af.h"
#include "display/viewport.h"

enum { DRAW_RASTER = 1, DRAW_WINDOW = 2 };
// Segments a full list grows by.
constexpr int32_t DISPLAY_LINES_GROWTH = 10000;
// Iso-curve buffers of a surface wireframe up to this many bytes live on
// the stack.
constexpr size_t WIREFRAME_STACK_BYTES = 200000;
// Flatness of curves drawn to screen, in pixels.
constexpr double CURVE_PIXEL_TOLERANCE = 1.0;

struct DisplayList {
  DisplayList *prev, *next;  // the owner's chain
  Viewport *viewport;        // the key: at most one list per viewport
  ScreenSegment *lines;      // raster coordinates; null exactly when capacity is 0
  int32_t lineCount;
  int32_t lineCapacity;
  int16_t (*points)[2];
  int32_t pointCount;
  int32_t pointCapacity;
  ScreenRect screenBox;  // what the list (and a node's children) draws
};

// Half size of window point markers (2 from the settings) and whether they
// are circles.
extern int32_t g_GdiMarkerHalfSize;
extern int32_t g_GdiMarkerIsEllipse;
// 1 while the tracking cursor draws crosshair lines.
extern int32_t g_Crosshairs;

// ---- Display lists ----

// The chain's list of vp, null when it has none.
DisplayList *FindDisplayList(DisplayList *head, const Viewport *vp);
// A new list linked at the head of *head with arrays of the capacities
// (none for 0).  Null, with nothing linked, when memory fails: "Couldn't
// allocate memory for %ld display lines\n" (or "... display points\n").
DisplayList *CreateDisplayList(DisplayList **head, Viewport *vp, int32_t lineCapacity,
                               int32_t pointCapacity);
// FindDisplayList, else CreateDisplayList.
DisplayList *GetOrCreateDisplayList(DisplayList **head, Viewport *vp, int32_t lineCapacity,
                                    int32_t pointCapacity);
// Frees every list of the chain and nulls *head.
void FreeDisplayLists(DisplayList **head);
// Unlinks and frees vp's list; nothing when there is none.
void FreeViewportDisplayList(DisplayList **head, const Viewport *vp);
// Capacity += n.  Returns 1; 0 with nothing changed when memory fails or
// the capacity would overflow.
int32_t GrowDisplayLines(DisplayList *dl, int32_t n);
// Appends s, first growing a full list by DISPLAY_LINES_GROWTH.  Returns 1;
// 0 when it cannot grow.
int32_t AddDisplayLine(DisplayList *dl, const ScreenSegment *s);
// Shrink the array to the count (free it at count 0).  Return 1; 0 when
// the smaller block cannot be had (the list keeps its array).
int32_t TrimDisplayLines(DisplayList *dl);
int32_t TrimDisplayPoints(DisplayList *dl);
// Points, then lines.
void TrimDisplayList(DisplayList *dl);
// Appends the visible screen segments of count world segments to the list
// (growing it as needed).  Returns 1; 0 when it cannot grow.
int32_t AddWorldSegmentsToDisplayList(DisplayList *dl, const double (*segs)[2][3],
                                      int32_t count);
// Draws every stored segment into the frame buffer in the current raster
// colour.
void DrawDisplayList(const DisplayList *dl);

// ---- Lines ----

void DrawLine3d(Viewport *vp, const double seg[2][3], int32_t flags);
// As DrawLine3d; in the frame buffer only every n-th pixel.
void DrawDashedLine3d(Viewport *vp, const double seg[2][3], int32_t flags, int32_t n);
void DrawScreenLine(Viewport *vp, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void DrawMarkerRect(Viewport *vp, int32_t x, int32_t y, int32_t s);
// Projects in window coordinates and draws with GDI into the frame buffer.
void DrawScreenSegmentGdi(Viewport *vp, const double seg[2][3]);
// Grows the dynamic-draw rectangle by r.
void GrowDirtyRect(Viewport *vp, const IntRect *r);

// ---- Curves ----

void DrawNurbCurve(Viewport *vp, const AF_NURB *curve, int32_t flags);
// One Bezier span (dim 3, rational or not) tessellated to screen.
void DrawBezierSpan(Viewport *vp, const AF_BEZIER *bez, int32_t flags);
// The four boundaries, then (density >= 0) knot lines and density - 1
// curves per span each way (density 1: one middle curve of a single span).
void DrawNurbSurfaceWireframe(Viewport *vp, const AF_NURB_SRF *srf, int32_t density,
                              int32_t flags);
// Fills the iso-curve of srf running in direction dir (0 u, 1 v) at t of
// the other direction into curve (whose dim, is_rat and cv buffer the
// caller set): control points, order, count and the shared knot array.
// Returns AF_EvNurbSrfIsoCvs's result.
int GetNurbSrfIsoCurve(const AF_NURB_SRF *srf, int dir, double t, AF_NURB *curve);

// ---- Markers ----

void DrawPointMarker(Viewport *vp, const double p[3], int32_t flags);
void DrawGripMarker(Viewport *vp, const double p[3], int32_t flags);
void DrawGripPoint(Viewport *vp, const double p[3]);
void DrawCrosshairLines(Viewport *vp, const double p[3]);
void DrawSquareMarker(Viewport *vp, const double p[3]);
void DrawPointMarkerAllViewports(const double p[3]);

// ---- Arrows ----

// An arrow from seg[0] along seg[1] - seg[0], size pixels long.
void DrawArrow(Viewport *vp, const double seg[2][3], int32_t flags, double size);
// The shaft a-b and a head of two barbs at b.
void DrawArrowSegment(Viewport *vp, const double seg[2][3], int32_t flags);

// ---- Direction arrows (into the frame buffer, size pixels long) ----

// For every spline piece of the curve (or the spline), n + 2 arrows at the
// parameters t0 + k (t1 - t0) / (n + 1), k = 0 .. n + 1, of the piece's
// domain, along the unit tangent (reversed with flip).
void DrawCurveDirectionArrows(AG_OB *curve, int32_t n, double size, int32_t flip, Viewport *vp);
// Grid point (i, j) of the n x n grid over the face's domain (steps
// (max - min) / (n - 1), from (umin, vmin); n = 1 the corner alone): the
// point and the point one unit along the face normal (the surface normal,
// reversed by the face's flip flag and again by flip).  Returns 1; 0 when
// the grid point lies outside the face or cannot be evaluated; -1 for no
// face, n < 1 or no domain.
int32_t SurfaceDirectionArrow(AG_OB *face, int32_t n, int32_t i, int32_t j, int32_t flip,
                              double seg[2][3]);
// The arrows of every grid point of SurfaceDirectionArrow.  Returns 1; 0
// when n < 1 or the domain is unavailable.
int32_t DrawSurfaceDirectionArrows(AG_OB *face, int32_t n, double size, int32_t flip, Viewport *vp);
// Arrow k of n along a trimmed edge's parameter-space curve (from the
// domain start in steps (t1 - t0) / (n - 1); n = 1 one arrow at 0.75 t0 +
// 0.25 t1): from the edge's point on the surface, size along the unit
// left normal -dv Su + du Sv, which points into the face.  Returns 0; -1
// for n < 1, k out of range, no trimmed edge, no domain, parameter curve
// or surface, or a failed evaluation.
int32_t EdgeDirectionArrow(AG_OB *edge, int32_t n, int32_t k, double size, double seg[2][3]);
// The n arrows of EdgeDirectionArrow.  Returns 0 drawn; -1 as above
// (drawing stops at the first failure).
int32_t DrawEdgeDirectionArrows(AG_OB *edge, int32_t n, double size, Viewport *vp);
// A line and a filled head from p0 to p1 in window coordinates, on the
// window DC for target 2 and in the frame buffer otherwise.  Returns the
// polygon call's result; 0 when a point does not project or they coincide.
int32_t DrawAnnotationArrowHead(Viewport *vp, const double p0[3], const double p1[3],
                                int32_t target, double size);

#endif
