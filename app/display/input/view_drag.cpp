// view_drag.cpp: feedback drawn with GDI over every viewport and erased by
// blitting the frame buffer back over what it touched; the captured-mouse
// view drags (orbit, pan, zoom) a right drag or the commands zm, rm and
// pan start; the quick render's wait for Enter.
#include <math.h>
#include <string.h>

#include "display/display_list.h"
#include "display/input.h"
#include "input_internal.h"
#include "display/redraw.h"
#include "display/view.h"
#include "document/layer.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/settings.h"
#include "shell/shell_const.h"
#include "shell/token.h"

// Draws temporary feedback straight onto the viewports' window DCs, runs the mouse drags that
// change a view, and waits for Enter. A feedback pass first blits the frame buffer back over what
// the last pass touched, then draws the preferred viewport and after it the others. A drag packs
// its start point into a state record and hands RunDragLoop a step function, which turns the
// movement since the last stored point into a view change and redraws. The drag commands and the
// right-button handler pick the drag by projection and keep g_ViewDragActive set while it runs.
void EraseDynamicDraw(void) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    if (vp->hidden) continue;
    int32_t *d = vp->dirtyRect;
    // A zero right or bottom edge stands for an empty rectangle, the state the reset below leaves,
    // so nothing is blitted twice.
    if (d[2] != 0 && d[3] != 0) {
      // The stored right and bottom edges are inclusive while a RECT's are exclusive, hence the
      // added 1: {10, 20, 30, 40} becomes {10, 20, 31, 41}.
      const RECT r = {d[0], d[1], d[2] + 1, d[3] + 1};
      BlitViewport(vp, &r);
    }
    d[0] = d[1] = d[2] = d[3] = 0;
  }
}

// The tracking line of the line constraints, in window coordinates with
// the white pen.
static void DrawTrackingLine(Viewport *vp) {
  if (!g_ShowTrackingLine) return;
  HGDIOBJ old = SelectObject(vp->windowDC, GetStockObject(WHITE_PEN));
  DrawLine3d(vp, g_TrackingLine, DRAW_WINDOW);
  SelectObject(vp->windowDC, old);
}

// One viewport's frame of feedback; 0 when the callback asks to stop.
static int32_t DrawFeedbackIn(Viewport *vp, FeedbackFunction callback, void *data) {
  HGDIOBJ oldPen = SelectObject(vp->windowDC, GetCurrentLayerPen());
  HGDIOBJ oldBrush = SelectObject(vp->windowDC, GetStockObject(WHITE_BRUSH));
  // A stop answer is only passed on at the end, so the tracking line is still drawn and the DC
  // gets its old pen and brush back.
  const int32_t go = callback ? callback(vp, data) : 1;
  DrawTrackingLine(vp);
  SelectObject(vp->windowDC, oldPen);
  SelectObject(vp->windowDC, oldBrush);
  return go;
}

// The viewport given as first is drawn ahead of the rest so its feedback appears soonest, and the
// loop then skips it. A callback that answers 0 ends the whole pass, leaving later viewports
// erased but without feedback.
void DrawInAllViewports(Viewport *first, FeedbackFunction callback, void *data) {
  EraseDynamicDraw();
  if (first && !first->hidden && !DrawFeedbackIn(first, callback, data)) return;
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    if (vp == first || vp->hidden) continue;
    if (!DrawFeedbackIn(vp, callback, data)) return;
  }
}

// The selected objects of one viewport moved by the map; 0 to stop.
static int32_t DynamicDrawIn(Viewport *vp, InterruptFunction interrupt, PointMapFunction map,
                             int32_t mode, int32_t option, FeedbackFunction preDraw,
                             void *mapData, void *callbackData) {
  DrawTrackingLine(vp);
  SelectObject(vp->windowDC, GetStockObject(BLACK_PEN));
  if (preDraw && !preDraw(vp, callbackData)) return 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!(h->flags & HEADER_SELECTED)) continue;
    const ObjectClass *c = HeaderClass(h);
    // The class slot takes the option through its extra word.
    if (c && c->DynamicDraw &&
        !c->DynamicDraw(h, vp, interrupt, map, mapData, mode, (void *)(intptr_t)option))
      return 0;
  }
  return 1;
}

// Follows the order of DrawInAllViewports, but a stop can come from preDraw or from an object's
// DynamicDraw, and either one ends the pass for the remaining viewports too.
void DynamicDrawLoop(Viewport *first, InterruptFunction interrupt, PointMapFunction map,
                     int32_t mode, int32_t option, FeedbackFunction preDraw, void *mapData,
                     void *callbackData) {
  EraseDynamicDraw();
  if (first && !first->hidden &&
      !DynamicDrawIn(first, interrupt, map, mode, option, preDraw, mapData, callbackData))
    return;
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    if (vp == first || vp->hidden) continue;
    if (!DynamicDrawIn(vp, interrupt, map, mode, option, preDraw, mapData, callbackData))
      return;
  }
}

// ---- View drags ----

// The message loop shared by the drags: every message is taken and dropped
// except mouse moves, which go to step, until a button is released.
typedef void (*DragStep)(Viewport *vp, int32_t x, int32_t y, void *state);
// The capture keeps moves and the button release coming to this window when the cursor leaves it.
// Either button's release ends the loop, whichever one started the drag.
static void RunDragLoop(Viewport *vp, DragStep step, void *state) {
  SetCapture(vp->window);
  for (;;) {
    WaitUnlessPending(0);
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
        ReleaseCapture();
        return;
      }
      if (m.message == WM_QUIT) {
        // The outer loops must still see the quit.
        PostQuitMessage((int)m.wParam);
        ReleaseCapture();
        return;
      }
      // The casts to int16_t keep the sign: with the mouse captured, a cursor 5 pixels left of the
      // window arrives as 65531 and must be read as -5.
      if (m.message == WM_MOUSEMOVE)
        step(vp, (int16_t)LOWORD(m.lParam), (int16_t)HIWORD(m.lParam), state);
    }
  }
}

struct OrbitState {
  int32_t px, py;
  int32_t right, left, down, up;  // the keys of each motion
};

// Horizontal and vertical movement are separate OrbitView calls, so a diagonal move can make two,
// each saving its own view-undo entry. A drag of ORBIT_DRAG_DIVISIONS pixels along one axis adds
// up to a full turn. The tests for a length above zero also keep the ratios from dividing by zero.
static void OrbitStep(Viewport *vp, int32_t x, int32_t y, void *state) {
  OrbitState *s = (OrbitState *)state;
  const double dx = x - s->px, dy = y - s->py;
  const double adx = fabs(dx), ady = fabs(dy);
  const double perPixel = 2.0 * M_PI / ORBIT_DRAG_DIVISIONS;
  // Each part counts unless the motion lies almost wholly along the other.
  if (adx > 0.0 && ady / adx <= ORBIT_DRAG_AXIS_RATIO) {
    // OrbitView takes its angle from g_RotateStep, in radians, because DragOrbit has switched
    // g_RotateAbsolute on.
    g_RotateStep = adx * perPixel;
    OrbitView(vp, dx > 0 ? s->right : s->left);
  }
  if (ady > 0.0 && adx / ady <= ORBIT_DRAG_AXIS_RATIO) {
    g_RotateStep = ady * perPixel;
    OrbitView(vp, dy > 0 ? s->down : s->up);
  }
  RedrawViewport(g_ActiveViewport ? g_ActiveViewport : vp);
  s->px = x;
  s->py = y;
}

// Borrows the global rotation settings for the drag and puts the user's values back afterwards.
void DragOrbit(Viewport *vp, int32_t x, int32_t y) {
  const int32_t absolute = g_RotateAbsolute;
  const double step = g_RotateStep;
  g_RotateAbsolute = 1;
  OrbitState s = {x, y, VK_ORBIT_RIGHT, VK_ORBIT_LEFT, VK_ORBIT_DOWN, VK_ORBIT_UP};
  // A press in the lower half exchanges both pairs of keys. In a viewport 400 high, a press at y =
  // 300 makes a drag to the right send VK_ORBIT_LEFT, while one at y = 200 still sends
  // VK_ORBIT_RIGHT.
  if (y > vp->height / 2) s = {x, y, VK_ORBIT_LEFT, VK_ORBIT_RIGHT, VK_ORBIT_UP, VK_ORBIT_DOWN};
  RunDragLoop(vp, OrbitStep, &s);
  g_RotateAbsolute = absolute;
  g_RotateStep = step;
}

struct PanState {
  int32_t px, py;
};

static void PanParallelStep(Viewport *vp, int32_t x, int32_t y, void *state) {
  PanState *s = (PanState *)state;
  const double u = vp->unitsPerPixel;
  // The target moves against the mouse so that the scene follows it; the signs differ because
  // window y grows downward. With 0.5 units per pixel, a move 10 right and 5 down shifts the
  // target by -5 along viewX and +2.5 along viewY.
  PointAddScaled2(vp->target, vp->viewX, -(x - s->px) * u, vp->viewY, (y - s->py) * u, vp->target);
  RedrawViewport(vp);
  s->px = x;
  s->py = y;
}

void DragPanParallel(Viewport *vp, int32_t x, int32_t y) {
  HCURSOR old = SetCursor(g_HandCursor);
  PanState s = {x, y};
  RunDragLoop(vp, PanParallelStep, &s);
  SetCursor(old);
}

// The point of the target plane under a window point; 0 when the ray
// misses it.
static int32_t TargetPlanePoint(Viewport *vp, int32_t x, int32_t y, double out[3]) {
  PlaneEquation pl;
  PlaneFromPointNormal(vp->target, vp->viewDir, &pl);
  const double pt[2] = {(double)x, (double)y};
  LineRecord line;
  ScreenToWorldLine(pt, vp, &line);
  return RayPlaneIntersection(&pl, &line, out);
}

// Evaluates one projection row at a point. The pan uses only differences of two such values, so
// the constant d cancels.
static double RowValue(const PlaneEquation &r, const double p[3]) {
  return r.a * p[0] + r.b * p[1] + r.c * p[2] + r.d;
}

static void PanPerspectiveStep(Viewport *vp, int32_t x, int32_t y, void *state) {
  PanState *s = (PanState *)state;
  double a[3], b[3];
  // Both points are found under the same view, before the target moves. If either ray misses the
  // plane, the stored point is kept, so the next move is measured from the last one that worked.
  if (!TargetPlanePoint(vp, s->px, s->py, a) || !TargetPlanePoint(vp, x, y, b)) return;
  PointAddScaled2(vp->target, vp->viewX, RowValue(vp->xRow, a) - RowValue(vp->xRow, b), vp->viewY,
                  RowValue(vp->yRow, a) - RowValue(vp->yRow, b), vp->target);
  RedrawViewport(vp);
  s->px = x;
  s->py = y;
}

void DragPanPerspective(Viewport *vp, int32_t x, int32_t y) {
  HCURSOR old = SetCursor(g_HandCursor);
  PanState s = {x, y};
  RunDragLoop(vp, PanPerspectiveStep, &s);
  SetCursor(old);
}

// The zoom factor of a vertical move from py to y; 1 for none.
static double ZoomDragFactor(int32_t py, int32_t y) {
  const int32_t n = y > py ? y - py : py - y;
  // The power makes the zoom independent of how a drag is split into messages: moves of 2 and 3
  // pixels multiply to the same factor as one of 5, and moving back by the same amount undoes it.
  const double f = pow(ZOOM_DRAG_FACTOR, n);
  return y < py ? f : 1.0 / f;
}

struct ZoomState {
  int32_t px, py;
  int32_t x0, y0;  // the press point
  double anchor[3];
};

// Zooms, then shifts the target so that the point under the original press stays beneath it.
static void ZoomParallelStep(Viewport *vp, int32_t x, int32_t y, void *state) {
  ZoomState *s = (ZoomState *)state;
  // A purely horizontal move would zoom by 1, yet still push a view-undo entry.
  if (y == s->py) return;
  ZoomViewport(vp, ZoomDragFactor(s->py, y));
  // The projection must match the new lens before the anchor is projected through it.
  UpdateViewportProjection(vp);
  double w[2];
  if (WorldToWindowPoint(s->anchor, w, vp)) {
    const double u = vp->unitsPerPixel;
    // If the anchor now falls at x = 110 and the press was at 100, the target moves 10 pixels'
    // worth along viewX, which brings the anchor back to 100.
    PointAddScaled2(vp->target, vp->viewX, u * (w[0] - s->x0), vp->viewY, -u * (w[1] - s->y0),
                    vp->target);
  }
  RedrawViewport(vp);
  s->px = x;
  s->py = y;
}

void DragZoomParallel(Viewport *vp, int32_t x, int32_t y) {
  HCURSOR old = SetCursor(g_MagCursor);
  ZoomState s = {x, y, x, y, {0, 0, 0}};
  const double u = vp->unitsPerPixel;
  // The viewport's centre shows the target, so the press point is its pixel offset from the centre
  // times the units per pixel. With a width of 400, x = 300 and 0.5 units per pixel, that is 50
  // along viewX.
  PointAddScaled2(vp->target, vp->viewX, u * (x - vp->width / 2), vp->viewY,
                  -u * (y - vp->height / 2), s.anchor);
  RunDragLoop(vp, ZoomParallelStep, &s);
  SetCursor(old);
}

static void ZoomPerspectiveStep(Viewport *vp, int32_t x, int32_t y, void *state) {
  ZoomState *s = (ZoomState *)state;
  if (y == s->py) return;
  // Scales the view distance only, so the zoom is about the target and not about the press point.
  ZoomViewport(vp, ZoomDragFactor(s->py, y));
  RedrawViewport(vp);
  s->px = x;
  s->py = y;
}

void DragZoomPerspective(Viewport *vp, int32_t x, int32_t y) {
  HCURSOR old = SetCursor(g_MagCursor);
  ZoomState s = {x, y, x, y, {0, 0, 0}};
  RunDragLoop(vp, ZoomPerspectiveStep, &s);
  SetCursor(old);
}

static int32_t IsPerspective(const Viewport *vp) { return vp->projection != VIEW_PARALLEL; }

// The modifier keys are read once, so changing them during the drag does not change its kind.
// Without modifiers a parallel plan view pans, which keeps it a plan view, and other views orbit.
// Shift and Ctrl together start no drag.
void DragViewChange(Viewport *vp, int32_t x, int32_t y) {
  SetActiveViewport(vp);
  g_ViewDragActive = 1;
  const int32_t shift = ShiftKeyDown(), ctrl = ControlKeyDown();
  if (!shift && !ctrl) {
    if (!IsPerspective(vp) && IsPlanView(vp)) DragPanParallel(vp, x, y);
    else DragOrbit(vp, x, y);
  } else if (ctrl && !shift) {
    if (IsPerspective(vp)) DragZoomPerspective(vp, x, y);
    else DragZoomParallel(vp, x, y);
  } else if (shift && !ctrl) {
    if (IsPerspective(vp)) DragPanPerspective(vp, x, y);
    else DragPanParallel(vp, x, y);
  }
  g_ViewDragActive = 0;
  RedrawViewport(vp);
}

void RightButtonDownInViewport(Viewport *vp, int32_t x, int32_t y) {
  const double p[2] = {(double)x, (double)y};
  // A press that does not become a drag counts as Enter.
  if (WaitForRightDragStart(p, RIGHT_DRAG_THRESHOLD)) DragViewChange(vp, x, y);
  else SendMessageA(g_CommandWindow, WM_CHAR, '\r', 1);
}

// zm, rm, pan: a press in a viewport, then the drag from it.
static int32_t DragCommand(const char *prompt, HCURSOR cursor,
                           void (*parallel)(Viewport *, int32_t, int32_t),
                           void (*perspective)(Viewport *, int32_t, int32_t)) {
  SetCommandPrompt(prompt);
  PickRectRecord pr;
  InitGetPickRect(&pr);
  pr.flags = PR_NO_VIEW_NAVIGATION | PR_DROP_UNMATCHED;
  pr.cursor = cursor;
  // Without a picked point in a viewport the command returns 0 before the drag flag is set.
  if (GetPickRect(&pr) != PICK_POINT || !pr.viewport) return 0;
  Viewport *vp = pr.viewport;
  g_ViewDragActive = 1;
  (IsPerspective(vp) ? perspective : parallel)(vp, (int32_t)pr.screen[0], (int32_t)pr.screen[1]);
  g_ViewDragActive = 0;
  RedrawViewport(vp);
  return 1;
}

int32_t ZoomDragCommand(void) {
  return DragCommand("Click down and drag the mouse up and down to zoom.", g_MagCursor,
                     DragZoomParallel, DragZoomPerspective);
}

int32_t RotateDragCommand(void) {
  // Orbiting works the same in both projections, so both slots take DragOrbit.
  return DragCommand("Click down and drag the mouse to rotate.", NULL, DragOrbit, DragOrbit);
}

int32_t PanDragCommand(void) {
  return DragCommand("Click down and drag the mouse to pan.", g_HandCursor, DragPanParallel,
                     DragPanPerspective);
}

// Returns 0 for Enter and -1 for Escape, a cancel token, a quit or no viewport; the inner value 1
// means keep waiting. The previous waiting state is restored at the end, so the call can be nested
// in another wait.
int32_t WaitForEnterToken(void) {
  if (!FirstViewport) return -1;
  const int32_t previous = SetWaitingForInput(1);
  int32_t result = 1;
  while (result > 0) {
    WaitUnlessPending(1);
    MSG m;
    while (result > 0 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage((int)m.wParam);
        result = -1;
      } else if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
        result = -1;
      } else {
        // Other messages are dispatched as usual, so windows keep working during the wait.
        TranslateMessage(&m);
        DispatchMessageA(&m);
      }
    }
    while (result > 0 && g_CommandQueue && g_CommandQueue[0]) {
      char token[PROMPT_TOKEN_SIZE];
      NextCommandToken(token, sizeof token);
      if (strcmp(token, CANCEL_TOKEN) == 0) result = -1;
      else if ((uint8_t)token[0] == (uint8_t)ENTER_TOKEN_CHAR) result = 0;
      else if (FindCommand(token) && FindCommand(token)->transparent) RunTransparentCommand(token);
    }
  }
  SetWaitingForInput(previous);
  return result;
}
