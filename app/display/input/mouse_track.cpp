// mouse_track.cpp: the small captured-mouse loops the picks and the
// selection share: the XOR rubber rectangle, XOR lines, the waits that
// decide whether a press becomes a drag, and the drag of the selection.
#include <math.h>
#include <string.h>

#include "display/grid.h"
#include "display/input.h"
#include "input_internal.h"
#include "display/transform_selected.h"
#include "display/view.h"
#include "display/display_list.h"
#include "document/undo.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"

// GetClientRect answers in client coordinates while ClipCursor wants screen coordinates, so both
// corners are converted first. The confinement lasts until ClipCursor(NULL), which TrackRubberRect
// calls on its way out.
void ClipCursorToViewport(Viewport *vp) {
  RECT r;
  GetClientRect(vp->window, &r);
  POINT a = {r.left, r.top}, b = {r.right, r.bottom};
  ClientToScreen(vp->window, &a);
  ClientToScreen(vp->window, &b);
  const RECT clip = {a.x, a.y, b.x, b.y};
  ClipCursor(&clip);
}

// Inverts the pixels under the four edges, so a second call with the same corners and style takes
// the rectangle away again. Style 0 is solid, 1 dotted, and 2 chooses while dragging: dotted when
// b lies to the left of a, solid when it lies to the right.
void DrawXorPickRect(Viewport *vp, const double a[2], const double b[2], int32_t style) {
  const int32_t ax = RoundToInt(a[0]), ay = RoundToInt(a[1]);
  const int32_t bx = RoundToInt(b[0]), by = RoundToInt(b[1]);
  const int dotted = style == 1 || (style == 2 && b[0] <= a[0]);
  HPEN pen = CreatePen(dotted ? PS_DOT : PS_SOLID, 1, RGB(0, 0, 0));
  HDC dc = vp->windowDC;
  const int oldRop = SetROP2(dc, R2_NOT);
  const int oldBk = SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, ax, ay, NULL);
  LineTo(dc, ax, by);
  MoveToEx(dc, ax, ay, NULL);
  LineTo(dc, bx, ay);
  MoveToEx(dc, ax, by, NULL);
  LineTo(dc, bx, by);
  MoveToEx(dc, bx, ay, NULL);
  LineTo(dc, bx, by);
  // The pen must leave the DC before DeleteObject, because GDI does not delete a pen that is still
  // selected.
  SelectObject(dc, oldPen);
  SetBkMode(dc, oldBk);
  SetROP2(dc, oldRop);
  DeleteObject(pen);
}

void DrawXorLine(Viewport *vp, const int16_t a[2], const int16_t b[2]) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HDC dc = vp->windowDC;
  const int oldRop = SetROP2(dc, R2_NOT);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, a[0], a[1], NULL);
  LineTo(dc, b[0], b[1]);
  SelectObject(dc, oldPen);
  SetROP2(dc, oldRop);
  DeleteObject(pen);
}

// What the rectangle loop does with one message: -1 cancel, 0 the button
// ended it in this viewport, 1 go on.
static int32_t RubberRectMessage(Viewport *vp, const MSG &m, const double c1[2], double c2[2],
                                 int32_t style) {
  switch (m.message) {
    case WM_KEYDOWN:
      if (m.wParam == VK_ESCAPE) return -1;
      if (m.wParam == VK_SHIFT || m.wParam == VK_CONTROL) return 1;
      // Any other key cancels the rectangle and is posted again to the main window, so the
      // keystroke is handled there after the loop has ended.
      PostMessageA(g_MainWindow, m.message, m.wParam, m.lParam);
      return -1;
    case WM_QUIT:
      // PeekMessage has removed WM_QUIT from the queue; posting it again lets the outer message
      // loops end too.
      PostQuitMessage((int)m.wParam);
      return -1;
    case WM_MOUSEMOVE:
      if (!IsViewportWindow(m.hwnd)) return 1;
      if (ViewportOfWindow(m.hwnd) != vp) return -1;
      // The old outline is erased with the c2 it was drawn with before c2 changes. On the first
      // move c2 still equals c1, so this erase has zero-length edges and marks nothing.
      DrawXorPickRect(vp, c1, c2, style);
      // The int16_t cast keeps the sign of captured coordinates left of or above the client area:
      // 0xFFFB becomes -5, not 65531.
      c2[0] = (int16_t)LOWORD(m.lParam);
      c2[1] = (int16_t)HIWORD(m.lParam);
      DrawXorPickRect(vp, c1, c2, style);
      return 1;
    // Press and release both end the loop, so the rectangle can be dragged or set with two clicks.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      if (!IsViewportWindow(m.hwnd)) break;
      c2[0] = (int16_t)LOWORD(m.lParam);
      c2[1] = (int16_t)HIWORD(m.lParam);
      return ViewportOfWindow(m.hwnd) == vp ? 0 : -1;
    case WM_RBUTTONDOWN:
      if (IsViewportWindow(m.hwnd)) return 1;
      break;
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return 1;
}

// The caller supplies the first corner in c1. On 0, c1 and c2 come back as the low and high
// corners and a style of 2 has become 0 or 1; on -1 the corners are not sorted and the style is
// unchanged.
int32_t TrackRubberRect(Viewport *vp, double c1[2], double c2[2], int32_t *style) {
  if (!vp) return -1;
  const int32_t waiting = SetWaitingForInput(1);
  ClipCursorToViewport(vp);
  SetCapture(vp->window);
  SetFocus(vp->window);
  c2[0] = c1[0];
  c2[1] = c1[1];
  int32_t r = 1;
  while (r > 0) {
    WaitUnlessPending(0);
    MSG m;
    while (r > 0 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (GetFocus() != vp->window) {
        r = -1;
        break;
      }
      r = RubberRectMessage(vp, m, c1, c2, *style);
    }
    // Catches a focus change made while the last message was being handled, when no further
    // message arrives to trigger the check above.
    if (r > 0 && GetFocus() != vp->window) r = -1;
  }
  if (r == 0) {
    // The direction must be read before the corners are sorted, which loses it. From c1 = (100,
    // 50) to c2 = (40, 80) the style becomes 1, then c1 = (40, 50) and c2 = (100, 80).
    if (*style == 2) *style = c2[0] >= c1[0] ? 0 : 1;
    const double lo[2] = {fmin(c1[0], c2[0]), fmin(c1[1], c2[1])};
    const double hi[2] = {fmax(c1[0], c2[0]), fmax(c1[1], c2[1])};
    memcpy(c1, lo, sizeof lo);
    memcpy(c2, hi, sizeof hi);
  }
  SetWaitingForInput(waiting);
  ReleaseCapture();
  // The repaint from the frame buffer takes the XOR lines away.
  InvalidateRect(vp->window, NULL, FALSE);
  UpdateWindow(vp->window);
  ClipCursor(NULL);
  // Focus goes back to the main window only if the viewport still has it, so a window that took it
  // meanwhile keeps it.
  if (GetFocus() == vp->window) SetFocus(g_MainWindow);
  return r;
}

// The drag waits: messages are taken and never dispatched.
static int32_t WaitForDrag(const double p[2], double d, UINT release) {
  for (;;) {
    WaitUnlessPending(0);
    MSG m;
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return 0;
      if (m.message == release) return 0;
      if (m.message == WM_QUIT) {
        PostQuitMessage((int)m.wParam);
        return 0;
      }
      if (m.message == WM_MOUSEMOVE) {
        const double q[2] = {(double)(int16_t)LOWORD(m.lParam), (double)(int16_t)HIWORD(m.lParam)};
        // The distance must exceed d: with d = 4, a move from (10, 10) to (14, 10) keeps waiting,
        // while one to (13, 14), 5 pixels away, starts the drag.
        if (PointDistance2d(p, q) > d) return 1;
      }
    }
  }
}

int32_t WaitForDragThreshold(const double p[2], double d) { return WaitForDrag(p, d, WM_LBUTTONUP); }

int32_t WaitForRightDragStart(const double p[2], double d) {
  return WaitForDrag(p, d, WM_RBUTTONUP);
}

// ---- Dragging the selection ----

struct DragSegment {
  // Despite its name, direction is the whole displacement from start to end, not a unit vector,
  // since it is added to points unscaled.
  double start[3], end[3], direction[3];
  int32_t vertical;
};

static void SetSegmentDirection(DragSegment *s) { VecFromTo(s->start, s->end, s->direction); }

// Both the preview in RunDragFeedback and the final TransformSelected use this function, so the
// objects land where the preview showed them.
static void PointPlusSegmentDirection(const double *in, double *out, void *context) {
  const DragSegment *s = (const DragSegment *)context;
  PointAddVec(in, s->direction, out);
}

static int32_t DrawDragFeedback(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const DragSegment *s = (const DragSegment *)data;
  HGDIOBJ oldPen = SelectObject(vp->windowDC, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(vp->windowDC, GetStockObject(WHITE_BRUSH));
  if (!s->vertical) {
    const double seg[2][3] = {{s->start[0], s->start[1], s->start[2]},
                              {s->end[0], s->end[1], s->end[2]}};
    DrawLine3d(vp, seg, DRAW_WINDOW);
  }
  DrawPointMarker(vp, s->start, DRAW_WINDOW);
  DrawGripPoint(vp, s->end);
  SelectObject(vp->windowDC, oldPen);
  SelectObject(vp->windowDC, oldBrush);
  return 1;
}

// The end point and displacement must be refreshed before the draw loop starts, because it reads
// both through s.
static int32_t RunDragFeedback(GETPOINT *gp) {
  DragSegment *s = (DragSegment *)gp->user_data;
  memcpy(s->end, gp->point, sizeof s->end);
  SetSegmentDirection(s);
  DynamicDrawLoop(gp->viewport, MouseInterrupt, PointPlusSegmentDirection, 1, 0, DrawDragFeedback,
                  s, s);
  return 1;
}

void DragSelectedObjects(Viewport *vp, const double q[2]) {
  DragSegment seg;
  memset(&seg, 0, sizeof seg);
  int32_t haveStart = 0;
  // An object snap takes precedence; the construction plane and grid snap are tried only when none
  // is found.
  if (GetPersistentOsnap()) haveStart = ComputeOsnap(vp, q, OSNAP_SEARCH_DISTANCE, GetPersistentOsnap(), seg.start);
  if (!haveStart) {
    if (ScreenToCplanePoint(seg.start, q, vp) != 0) {
      PrintCommandPrompt();
      ClearOsnapPoints();
      return;
    }
    if (g_GridSnap) SnapPointToGridAll(vp, seg.start);
  }
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.flags = GP_BUTTON_UP;
  gp.draw_hook = RunDragFeedback;
  gp.user_data = &seg;
  // With Control down the pick is held to the line through the start point along the active
  // viewport's cplane normal, which may differ from that of vp.
  if (ControlKeyDown()) {
    gp.mode = GP_MODE_LINE;
    memcpy(gp.line_origin, seg.start, sizeof seg.start);
    const Viewport *active = g_ActiveViewport ? g_ActiveViewport : vp;
    memcpy(gp.line_dir, active->cplaneNormal, sizeof gp.line_dir);
    VecUnitizeOrZero(gp.line_dir);
    seg.vertical = 1;
  } else {
    gp.has_base = 1;
    memcpy(gp.base, seg.start, sizeof seg.start);
    gp.no_elevator = 1;
  }
  if (GetPoint(&gp) == PICK_POINT) {
    // The displacement is recomputed from the accepted point, which need not be the one last
    // previewed.
    memcpy(seg.end, gp.point, sizeof seg.end);
    SetSegmentDirection(&seg);
    // The drag is one undo step of its own, committed at once.
    InitUndoRecord(&g_CurrentUndo);
    TransformSelected(PointPlusSegmentDirection, &seg, TRANSFORM_RIGID, 0);
    // The record is examined before it is committed, and a drag that created and deleted nothing
    // leaves g_ModelChanged as it was.
    if (g_CurrentUndo.created.count || g_CurrentUndo.deleted.count) g_ModelChanged = 1;
    CommitUndoRecord(&g_CurrentUndo, 1);
  }
  PrintCommandPrompt();
  ClearOsnapPoints();
}
