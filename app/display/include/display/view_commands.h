// view_commands.h: the commands and keys that change what a viewport looks
// at: zoom by factor, window and extents, pan, orbit and twist, moving the
// target, standard views and views onto the construction plane, camera and
// target placement, projection switch, view swap and the view undo keys,
// with the step settings and their four dialogs.  The view stacks, the
// zoom by factor and the orbit step themselves are in input.h.
#ifndef ZT_DISPLAY_VIEW_COMMANDS_H
#define ZT_DISPLAY_VIEW_COMMANDS_H

#include <stdint.h>

#include "display/viewport.h"
#include "platform/platform.h"

// ---- View settings (changed by the dialogs, not saved) ----
extern double g_ZoomInFactor;        // 0.9: Page Up and "ZoomIn"
extern double g_ZoomOutFactor;       // 1 / 0.9: Page Down and "ZoomOut"
extern int32_t g_ZoomOutIsInverse;   // 1: the dialog keeps zoom out = 1 / zoom in
extern double g_ZoomExtentsBorder;   // 1.1: lens factor after a parallel fit (0 none)
extern double g_PerspectiveZoomBorder;  // 0.9: distance factor after a perspective fit (0 none)
extern int32_t g_PanAbsolute;        // 1: a pan step is g_PanDistance
extern double g_PanDistance;         // 3.0 world units
extern double g_PanFactor;           // 0.25 of the lens (times distance in perspective)
extern int32_t g_PanReverse;         // 1: arrow-key pans go the other way
extern double g_ZoomXFactor;         // 1.1: default of the "ZoomX" prompt

// Below this a box extent or a fitted half size counts as none.
constexpr double VIEW_FIT_MIN = 1e-6;
// Dialog values at or below this are ignored.
constexpr double VIEW_DIALOG_MIN = 1e-6;
// A zoom window narrower or lower than this (pixels) does nothing.
constexpr double ZOOM_WINDOW_MIN_PIXELS = 2.0;
// Longest window title "SwapView" exchanges.
constexpr int32_t SWAP_TITLE_SIZE = 200;

// ---- View changes (none redraws) ----

// 0 when undo (redo) entry 0 is empty; otherwise UndoView (RedoView)'s 1.
int32_t UndoViewActive(Viewport *vp);
int32_t RedoViewActive(Viewport *vp);
// Perspective: pushes the view and scales the lens by g_ZoomInFactor
// (g_ZoomOutFactor); returns 1.  Parallel: 0 and nothing.
int32_t LensZoomIn(Viewport *vp);
int32_t LensZoomOut(Viewport *vp);
// The pan step: g_PanDistance, or lens x g_PanFactor (x distance in
// perspective).
double PanStep(const Viewport *vp);
// The rotation step: g_RotateStep, or 2 pi / g_RotateDivisions.
double RotationStep(void);
// Pushes the view and moves the target by the pan step towards (away from)
// the camera's looking direction.  Returns 1.
int32_t MoveTargetForward(Viewport *vp);
int32_t MoveTargetBackward(Viewport *vp);
// Pushes the view and moves camera and target by the pan step: -viewX
// (Left), +viewY (Up), +viewX (Right), -viewY (Down), swapped pairwise by
// g_PanReverse; another key moves nothing.  Nothing for null.
void PanViewportByKey(Viewport *vp, int32_t key);
// One twist step, Left or Right, about the world axes or the view
// direction (g_RotateAboutView).  Returns 1; 0 for another key.
int32_t TwistView(Viewport *vp, int32_t key);
// Pushes the view, centres the target on the box and, for a box with
// extent, fits the lens (parallel) or the distance (perspective) to it,
// then redraws.  Returns 1; 0 for a null viewport.
int32_t ZoomToBox(Viewport *vp, const BoundingBox *box);
// The zoom window from the window corners p0 (low) and p1 (high) in vp.
// Returns 1; 0 for a rectangle under ZOOM_WINDOW_MIN_PIXELS either way,
// or (perspective, nothing under it) a corner whose ray misses the cplane.
int32_t ZoomToWindowRect(Viewport *vp, const double p0[2], const double p1[2]);
// Standard view index 0..5: Top, Bottom, Left, Right, Front, Back.  Pushes
// the view, sets the angles, puts the cplane through the target, rebuilds
// the grid, titles and redraws the window.  Returns 1; 0 for null.
int32_t SetStandardView(Viewport *vp, int32_t which);
// View onto the cplane 0..5: Top, Bottom, Right, Left, Front, Back.
// Returns 1; 0 for null.
int32_t SetCplaneView(Viewport *vp, int32_t which);
// Pushes both views and exchanges titles, views, cplanes and grid
// settings (not snapSize); rebuilds and redraws both.
void SwapViewports(Viewport *a, Viewport *b);

// The main window's WM_KEYDOWN: a bound shortcut key queues and echoes its
// text; otherwise Escape, Delete and, while view navigation is enabled,
// the view keys on the active viewport (redrawn after).  Returns 1 when
// the key was one of them, 0 otherwise.
int32_t ViewKeyDown(uint32_t vk);

// ---- Commands: 1 when the view changed or the dialog ran, 0 otherwise ----
int32_t ZoomWindowCommand(void);
int32_t ZoomExtentsCommand(void);
int32_t ZoomExtentsAllCommand(void);
int32_t ZoomSelectedCommand(void);
int32_t ZoomSelectedAllCommand(void);
int32_t ZoomXCommand(void);
int32_t ZoomInCommand(void);
int32_t ZoomOutCommand(void);
// The arrow-key steps of the view on the active viewport, redrawn.
int32_t PanLeftCommand(void);
int32_t PanRightCommand(void);
int32_t PanUpCommand(void);
int32_t PanDownCommand(void);
int32_t RotateLeftCommand(void);
int32_t RotateRightCommand(void);
int32_t RotateUpCommand(void);
int32_t RotateDownCommand(void);
// The six standard views and the six views of the construction plane
// (SetStandardView, SetCplaneView) on the active viewport.
int32_t TopViewCommand(void);
int32_t BottomViewCommand(void);
int32_t LeftViewCommand(void);
int32_t RightViewCommand(void);
int32_t FrontViewCommand(void);
int32_t BackViewCommand(void);
int32_t ViewCplaneTopCommand(void);
int32_t ViewCplaneBottomCommand(void);
int32_t ViewCplaneLeftCommand(void);
int32_t ViewCplaneRightCommand(void);
int32_t ViewCplaneFrontCommand(void);
int32_t ViewCplaneBackCommand(void);
int32_t PlaceTargetCommand(void);
int32_t PlaceCameraTargetCommand(void);
int32_t TogglePerspectiveCommand(void);
int32_t SwapViewCommand(void);
int32_t TestMaxSpeedCommand(void);

// ---- Dialogs ("zoomset", "panset", "rotateset", "fov") ----
// Registers the four templates.  Returns 1; 0 when memory fails.
int32_t RegisterViewDialogs(void);
// Each runs its modal dialog; 1 when it ran (FovDialog: 0 unless the
// active viewport is perspective).
int32_t ZoomSetDialog(void);
int32_t PanSetDialog(void);
int32_t RotateSetDialog(void);
int32_t FovDialog(void);
INT_PTR CALLBACK ZoomSetDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK PanSetDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK RotateSetDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK FovDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

#endif
