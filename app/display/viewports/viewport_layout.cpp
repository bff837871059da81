// viewport_layout.cpp: where the viewports sit in the frame window: their
// stored fractions, tiling on a frame resize, the 2 % snap of positions the
// user drags, maximizing one viewport, and the standard layouts.
#include <math.h>
#include <string.h>

#include "display/grid.h"
#include "display/view.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"

// Style of a viewport that is not maximized.
#define VIEWPORT_STYLE \
  (WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX)
// Without a caption or sizing frame a maximized viewport cannot be dragged; WS_VISIBLE keeps it
// shown when this style replaces the old one.
#define MAXIMIZED_VIEWPORT_STYLE (WS_CHILD | WS_VISIBLE | WS_BORDER)

static void FrameClientSize(int32_t *W, int32_t *H) {
  RECT r;
  // Zeroed first, so the size is 0 by 0 when there is no frame window.
  memset(&r, 0, sizeof r);
  if (g_FrameWindow) GetClientRect(g_FrameWindow, &r);
  *W = r.right - r.left;
  *H = r.bottom - r.top;
}

void ResizeViewport(Viewport *vp) {
  if (!vp || IsIconic(vp->window) || vp->hidden) return;
  int32_t W, H;
  FrameClientSize(&W, &H);
  // MoveWindow sends WM_WINDOWPOSCHANGING before it returns. The handler takes this flag and
  // leaves the stored fractions alone; without it the layout's own moves would be stored like a
  // user's drag.
  vp->movedByLayout = 1;
  if (vp == g_MaximizedViewport) {
    // One pixel beyond each side puts the side borders outside the frame: for W = 800 the window
    // runs from -1 to 801.
    MoveWindow(vp->window, -1, 0, W + 2, H, TRUE);
    return;
  }
  // Starting one pixel early lets neighbours share a border. With W = 1000, a left fraction of 0.5
  // gives x = 499, and a right fraction of 1.0 gives a width of 501 before the snap adjusts it.
  const int32_t x = RoundToInt(W * vp->leftFraction) - 1, y = RoundToInt(H * vp->topFraction) - 1;
  MoveWindow(vp->window, x, y, RoundToInt(W * vp->rightFraction) - x,
             RoundToInt(H * vp->bottomFraction) - y, TRUE);
}

void TileViewports(void) {
  // The other viewports are hidden at zero size meanwhile; they get their places back when
  // RestoreMaximizedViewport calls this again.
  if (g_MaximizedViewport) {
    ResizeViewport(g_MaximizedViewport);
    return;
  }
  int32_t W, H;
  FrameClientSize(&W, &H);
  // The platform has no deferred batch of window positions: each viewport
  // is placed on its own, which ends in the same layout.
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    if (vp->hidden || IsIconic(vp->window)) continue;
    const int32_t x = RoundToInt(W * vp->leftFraction) - 1;
    const int32_t y = RoundToInt(H * vp->topFraction) - 1;
    const int32_t r = RoundToInt(W * vp->rightFraction) + 1;
    const int32_t b = RoundToInt(H * vp->bottomFraction) + 1;
    vp->movedByLayout = 1;
    SetWindowPos(vp->window, NULL, x, y, r - x, b - y, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

int32_t SnapViewportWindowPos(Viewport *vp, WINDOWPOS *pos, int32_t W, int32_t H,
                              int32_t movedByLayout) {
  const int32_t minW = 2 * GetSystemMetrics(SM_CXSIZE) + 2 * GetSystemMetrics(SM_CXFRAME) + 50;
  const int32_t minH = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 50;
  if (W < 2 || H < 2) return 0;
  // Edges are snapped as fractions of the frame, not as pixels. With W = 1000, x = 333 is 0.333
  // and snaps to 0.34, so left is 340 and the window starts at 339. A right edge at 700 stays at
  // 0.7, which makes cx 700 - 340 + 1 = 361.
  double fl = SnapToStep(VIEWPORT_LAYOUT_SNAP, (double)pos->x / W);
  double ft = SnapToStep(VIEWPORT_LAYOUT_SNAP, (double)pos->y / H);
  const double fr = SnapToStep(VIEWPORT_LAYOUT_SNAP, (double)(pos->x + pos->cx) / W);
  const double fb = SnapToStep(VIEWPORT_LAYOUT_SNAP, (double)(pos->y + pos->cy) / H);
  int32_t left = RoundToInt(W * fl), top = RoundToInt(H * ft);
  const int32_t right = RoundToInt(W * fr), bottom = RoundToInt(H * fb);
  if (left < 0) left = 0, fl = 0.0;
  if (top < 0) top = 0, ft = 0.0;
  // In a frame too small for one viewport of minimum size, the proposed position is left unsnapped
  // and the fractions are kept, so they still hold when the frame grows again.
  const bool bigEnough = W > minW && H > minH;
  if (!(pos->flags & SWP_NOMOVE) && bigEnough) {
    if (!movedByLayout) vp->leftFraction = fl, vp->topFraction = ft;
    pos->x = left - 1;
    pos->y = top - 1;
  }
  if (!(pos->flags & SWP_NOSIZE) && bigEnough) {
    if (!movedByLayout) vp->rightFraction = fr, vp->bottomFraction = fb;
    pos->cx = right - left + 1;
    pos->cy = bottom - top + 1;
    // A viewport that reaches the frame's right edge goes one pixel past it, as TileViewports also
    // asks for.
    if (fr == 1.0) pos->cx += 1;
  }
  if (g_ConsoleOnTop && pos->y == -1) {
    // Moves the top edge down one pixel and takes that pixel off the height, so the bottom edge
    // stays where it was.
    pos->y = 0;
    pos->cy -= 1;
  }
  return 1;
}

static void RemoveRestoreMenuItem(void) {
  HMENU menu = GetMenu(g_MainWindow);
  if (!menu) return;
  DeleteMenu(menu, RESTORE_VIEWPORT_MENU_ID, MF_BYCOMMAND);
  DrawMenuBar(g_MainWindow);
}

void MaximizeViewport(Viewport *vp) {
  if (!vp) return;
  if (g_MaximizedViewport && g_MaximizedViewport != vp) {
    SetWindowLongA(g_MaximizedViewport->window, GWL_STYLE, VIEWPORT_STYLE);
    g_MaximizedViewport->hidden = 1;
    RemoveRestoreMenuItem();
  }
  for (Viewport *v = FirstViewport; v; v = v->next) {
    ShowWindow(v->window, SW_HIDE);
    // Set before the move, so that the messages it sends neither snap the window nor redraw it at
    // zero size.
    v->hidden = 1;
    MoveWindow(v->window, 0, 0, 0, 0, FALSE);
  }
  // ResizeViewport does nothing for a hidden viewport and fills the frame only for
  // g_MaximizedViewport, so both must be set before it is called below.
  vp->hidden = 0;
  ShowWindow(vp->window, SW_SHOW);
  g_MaximizedViewport = vp;
  SetWindowLongA(vp->window, GWL_STYLE, MAXIMIZED_VIEWPORT_STYLE);
  ResizeViewport(vp);
  HMENU menu = GetMenu(g_MainWindow);
  if (menu) {
    AppendMenuA(menu, MF_BITMAP | MF_RIGHTJUSTIFY, RESTORE_VIEWPORT_MENU_ID,
                (LPCSTR)g_RestoreBitmap);
    DrawMenuBar(g_MainWindow);
  }
}

void RestoreMaximizedViewport(void) {
  RemoveRestoreMenuItem();
  Viewport *vp = g_MaximizedViewport;
  if (!vp) {
    ConsolePrint("Error - couldn't find the maximized viewport to restore\n");
    return;
  }
  vp->hidden = 1;
  MoveWindow(vp->window, 0, 0, 0, 0, FALSE);
  SetWindowLongA(vp->window, GWL_STYLE, VIEWPORT_STYLE | WS_VISIBLE);
  // Cleared before TileViewports, which would otherwise place only this viewport.
  g_MaximizedViewport = NULL;
  for (Viewport *v = FirstViewport; v; v = v->next) {
    v->hidden = 0;
    ShowWindow(v->window, SW_SHOW);
  }
  TileViewports();
}

// One viewport of a standard layout: created, placed, titled; the caller
// sets its view.  Null when it cannot be made.
static Viewport *LayoutViewport(const char *title, double l, double t, double r, double b) {
  Viewport *vp = CreateViewport();
  if (!vp) return NULL;
  vp->leftFraction = l;
  vp->topFraction = t;
  vp->rightFraction = r;
  vp->bottomFraction = b;
  SetWindowTextA(vp->window, title);
  return vp;
}

// Sizes, shows and raises the viewport.
static void ShowLayoutViewport(Viewport *vp) {
  if (!vp) return;
  ResizeViewport(vp);
  ShowWindow(vp->window, SW_SHOW);
  BringWindowToTop(vp->window);
}

static void SetCplane(Viewport *vp, const double x[3], const double y[3]) {
  memcpy(vp->cplane.xaxis, x, sizeof vp->cplane.xaxis);
  memcpy(vp->cplane.yaxis, y, sizeof vp->cplane.yaxis);
  // BuildGrid is handed only the record, so both axes must be stored in it first.
  BuildGrid(vp);
}

static const double kWorldX[3] = {1, 0, 0}, kWorldY[3] = {0, 1, 0}, kWorldZ[3] = {0, 0, 1};

// The construction plane stands upright, spanned by world X and Z; turn keeps the 0 it has in a
// new record.
static void MakeFrontView(Viewport *vp) {
  SetCplane(vp, kWorldX, kWorldZ);
  vp->tilt = DISPLAY_PI / 2;
}

static void MakeRightView(Viewport *vp) {
  SetCplane(vp, kWorldY, kWorldZ);
  vp->tilt = DISPLAY_PI / 2;
  vp->turn = DISPLAY_PI / 2;
}

static void MakePerspectiveView(Viewport *vp) {
  vp->projection = PROJECTION_PERSPECTIVE;
  vp->tilt = DISPLAY_PI / 3;
  vp->turn = DISPLAY_PI / 6;
  vp->lens = VIEW_DEFAULT_LENS_PERSPECTIVE;
}

void CreateStandardViewports(void) {
  DestroyAllViewports();
  Viewport *top = LayoutViewport("Top", 0, 0, 0.5, 1.0);
  ShowLayoutViewport(top);
  Viewport *persp = LayoutViewport("Perspective", 0.5, 0, 1.0, 0.5);
  // The view is set before the viewport is sized and shown, so that its first redraw already uses
  // it.
  if (persp) {
    MakePerspectiveView(persp);
    SetActiveViewport(persp);
  }
  ShowLayoutViewport(persp);
  Viewport *front = LayoutViewport("Front", 0.5, 0.5, 1.0, 1.0);
  if (front) MakeFrontView(front);
  ShowLayoutViewport(front);
}

void CreateFourViewports(void) {
  DestroyAllViewports();
  // The initializers run in order and each viewport goes in at the head, so the list ends up as
  // Perspective, Right, Front, Top.
  Viewport *vps[4] = {LayoutViewport("Top", 0, 0, 0.5, 0.5),
                      LayoutViewport("Front", 0, 0.5, 0.5, 1.0),
                      LayoutViewport("Right", 0.5, 0.5, 1.0, 1.0),
                      LayoutViewport("Perspective", 0.5, 0, 1.0, 0.5)};
  if (vps[1]) MakeFrontView(vps[1]);
  if (vps[2]) MakeRightView(vps[2]);
  if (vps[3]) {
    MakePerspectiveView(vps[3]);
    SetActiveViewport(vps[3]);
  }
  for (Viewport *vp : vps) ShowLayoutViewport(vp);
}
