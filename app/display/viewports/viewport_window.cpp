// viewport_window.cpp: the viewport list, creation and destruction of
// viewport windows with their DCs, activation, and the viewport window
// procedure.  Layout is in viewport_layout.cpp, the frame buffer and blits
// in viewport_buffer.cpp.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/grid.h"
#include "display/input.h"
#include "display/palette.h"
#include "display/redraw.h"
#include "display/view.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/statusbar.h"

// Keeps the linked list of viewport records, ties each record to a child window of the frame, and
// handles that window's messages. CreateViewport stores the record's address in the window word,
// where ViewportWndProc and ViewportMessage find it; while the word is 0, messages get default
// handling. Teardown starts at the window: DestroyWindow sends WM_DESTROY, and FreeViewport then
// unlinks and frees the record, so no pointer to it may be used afterwards. ResizeViewport and
// TileViewports set movedByLayout before they move a window, which lets WM_WINDOWPOSCHANGING tell
// their moves from a user's drag.
Viewport *FirstViewport;
// Null once the active viewport has been freed, until SetActiveViewport names another; commands
// that use it test for that.
Viewport *g_ActiveViewport;
// Null while no viewport is maximized. Sizing and tiling branch on it, and snapping is skipped for
// the viewport it names.
Viewport *g_MaximizedViewport;
// Copied into a record when it is created, so a change affects only viewports made later.
int32_t g_ViewStackSize = VIEW_STACK_SIZE;

// The window word that holds the record.
#define VIEWPORT_WINDOW_WORD 0

int32_t RegisterViewportClass(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  // CS_OWNDC gives each window one DC for life, so the DC fetched once at creation keeps its
  // palette and selected objects between paints.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  wc.lpfnWndProc = ViewportWndProc;
  wc.cbWndExtra = 4;
  wc.hInstance = g_hInstance;
  wc.hCursor = LoadCursorA(NULL, IDC_CROSS);
  wc.hbrBackground = (HBRUSH)GetStockObject(GRAY_BRUSH);
  wc.lpszClassName = g_ViewportClassName;
  return RegisterClassA(&wc) != 0;
}

void UnregisterViewportClass(void) { UnregisterClassA(g_ViewportClassName, g_hInstance); }

// The class is checked before the word is read, because in a window of another class that word
// would hold something else.
Viewport *ViewportOfWindow(HWND w) {
  return IsViewportWindow(w) ? (Viewport *)GetWindowLongA(w, VIEWPORT_WINDOW_WORD) : NULL;
}

// The defaults of a new record: fractions, view, cplane, grid, switches.
static void SetViewportDefaults(Viewport *vp) {
  vp->leftFraction = vp->topFraction = 0.0;
  vp->rightFraction = 0.5;
  vp->bottomFraction = 1.0;
  vp->lens = VIEW_DEFAULT_LENS_PARALLEL;
  vp->distance = VIEW_DEFAULT_DISTANCE;
  // The record comes zeroed from calloc, so one component per axis is enough: (1,0,0) and (0,1,0)
  // span the world XY plane.
  vp->cplane.xaxis[0] = 1.0;
  vp->cplane.yaxis[1] = 1.0;
  vp->gridSpacing = GRID_DEFAULT_SPACING;
  vp->snapSize = GRID_DEFAULT_SPACING;
  vp->gridSections = GRID_DEFAULT_SECTIONS;
  vp->gridThickEvery = GRID_DEFAULT_THICK_EVERY;
  vp->showGrid = vp->showAxes = vp->showAxesIcon = 1;
  vp->projection = VIEW_PARALLEL;
  vp->nearDistance = VIEW_NEAR_MIN;
}

// Puts the stock objects back into a DC the viewport used.
static void RestoreStockObjects(HDC dc) {
  // GDI objects should not be deleted while a DC has them selected, so stock ones take the place
  // of whatever pen, brush or font was left in.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
}

// The window, its DC and the memory DC.  Returns 0, with nothing of its
// own left, when any of them cannot be had.
static int32_t CreateViewportWindow(Viewport *vp) {
  vp->window = CreateWindowExA(0, g_ViewportClassName, "Viewport",
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU |
                                   WS_THICKFRAME | WS_MAXIMIZEBOX,
                               0, 0, 0, 0, g_FrameWindow, NULL, g_hInstance, NULL);
  if (!vp->window) return 0;
  vp->windowDC = GetDC(vp->window);
  vp->memoryDC = vp->windowDC ? CreateCompatibleDC(vp->windowDC) : NULL;
  // This one test covers both failures, since memoryDC is also null when the window gave no DC.
  if (!vp->memoryDC) {
    if (vp->windowDC) ReleaseDC(vp->window, vp->windowDC);
    DestroyWindow(vp->window);
    vp->window = NULL;
    vp->windowDC = NULL;
    return 0;
  }
  HDC dcs[2] = {vp->windowDC, vp->memoryDC};
  for (HDC dc : dcs) {
    if (g_ViewportPalette) SelectPalette(dc, g_ViewportPalette, FALSE);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
  }
  // The bitmap the memory DC starts with goes back in before it is deleted.
  HBITMAP probe = CreateBitmap(1, 1, 1, 1, NULL);
  if (probe) {
    // SelectObject returns the object it replaces, so selecting a throwaway 1 by 1 bitmap is how
    // the DC's first bitmap is learned.
    vp->oldBitmap = (HBITMAP)SelectObject(vp->memoryDC, probe);
    SelectObject(vp->memoryDC, vp->oldBitmap);
    DeleteObject(probe);
  }
  // Text such as the axes icon's labels then leaves the image behind its letters showing.
  SetBkMode(vp->memoryDC, TRANSPARENT);
  return 1;
}

Viewport *CreateViewport(void) {
  Viewport *vp = (Viewport *)calloc(1, sizeof *vp);
  if (!vp) return NULL;
  vp->viewStackSize = g_ViewStackSize;
  vp->viewUndo = (ViewRecord *)calloc((size_t)vp->viewStackSize, sizeof(ViewRecord));
  vp->viewRedo = (ViewRecord *)calloc((size_t)vp->viewStackSize, sizeof(ViewRecord));
  SetViewportDefaults(vp);
  // The window is made last, so on any failure there is only memory to give back;
  // CreateViewportWindow cleans up after itself.
  if (!vp->viewUndo || !vp->viewRedo || !BuildGrid(vp) || !CreateViewportWindow(vp)) {
    FreeGrid(vp);
    free(vp->viewUndo);
    free(vp->viewRedo);
    free(vp);
    return NULL;
  }
  // Messages sent while the window was being created found 0 here and got default handling; from
  // now on they reach the record.
  SetWindowLongA(vp->window, VIEWPORT_WINDOW_WORD, (LONG_PTR)vp);
  vp->next = FirstViewport;
  if (FirstViewport) FirstViewport->prev = vp;
  FirstViewport = vp;
  return vp;
}

void FreeViewport(Viewport *vp) {
  if (!vp) return;
  // The globals are cleared first so that neither keeps pointing at the freed record.
  if (g_ActiveViewport == vp) g_ActiveViewport = NULL;
  if (g_MaximizedViewport == vp) {
    g_MaximizedViewport = NULL;
    HMENU menu = GetMenu(g_MainWindow);
    if (menu) {
      DeleteMenu(menu, RESTORE_VIEWPORT_MENU_ID, MF_BYCOMMAND);
      DrawMenuBar(g_MainWindow);
    }
  }
  // A record with no prev is either the head or not in the list; the second test keeps the latter
  // from changing FirstViewport.
  if (vp->prev) vp->prev->next = vp->next;
  else if (FirstViewport == vp) FirstViewport = vp->next;
  if (vp->next) vp->next->prev = vp->prev;
  DropViewportFromObjects(vp);
  free(vp->zBuffer);
  FreeGrid(vp);
  free(vp->dibHeader);
  free(vp->rows);
  free(vp->traceBitmap);
  free(vp->traceRows);
  free(vp->viewUndo);
  free(vp->viewRedo);
  if (vp->memoryDC) {
    RestoreStockObjects(vp->memoryDC);
    SelectPalette(vp->memoryDC, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    if (vp->oldBitmap) SelectObject(vp->memoryDC, vp->oldBitmap);
    DeleteDC(vp->memoryDC);
  }
  // Deleted only after the memory DC has let go of it. The pixels at vp->bits belong to the DIB
  // section, so they are not freed separately.
  if (vp->dibSection) DeleteObject(vp->dibSection);
  // WM_NCDESTROY still arrives after WM_DESTROY; with the word at 0 it gets default handling
  // instead of the freed record.
  if (vp->window) SetWindowLongA(vp->window, VIEWPORT_WINDOW_WORD, 0);
  if (vp->windowDC) {
    RestoreStockObjects(vp->windowDC);
    SelectPalette(vp->windowDC, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    ReleaseDC(vp->window, vp->windowDC);
  }
  free(vp);
}

void DestroyAllViewports(void) {
  // The head is read afresh on each pass, because destroying its window normally unlinks and frees
  // the record.
  while (FirstViewport) {
    Viewport *head = FirstViewport;
    DestroyWindow(head->window);
    // A window that could not be destroyed still leaves the list.
    if (FirstViewport == head) FreeViewport(head);
  }
}

Viewport *LastViewport(void) {
  Viewport *vp = FirstViewport;
  while (vp && vp->next) vp = vp->next;
  return vp;
}

int32_t CountViewports(void) {
  int32_t n = 0;
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) ++n;
  return n;
}

void SetActiveViewport(Viewport *vp) {
  if (!vp || vp == g_ActiveViewport) return;
  // Windows does not send WM_NCACTIVATE to child windows by itself, so the default procedure is
  // called directly to repaint the old caption as inactive and then the new one as active.
  if (g_ActiveViewport) DefWindowProcA(g_ActiveViewport->window, WM_NCACTIVATE, FALSE, 0);
  g_ActiveViewport = vp;
  DefWindowProcA(vp->window, WM_NCACTIVATE, TRUE, 0);
}

int32_t IsViewportWindow(HWND w) {
  char name[128];
  if (!w || !GetClassNameA(w, name, sizeof name)) return 0;
  // Window class names ignore case, hence strcasecmp; the parent must also be the frame.
  return strcasecmp(name, g_ViewportClassName) == 0 && GetParent(w) == g_FrameWindow;
}

int32_t CursorInViewport(void) {
  POINT p;
  GetCursorPos(&p);
  return IsViewportWindow(WindowFromPoint(p));
}

void InvalidateAllViewports(void) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) InvalidateRect(vp->window, NULL, TRUE);
}

LRESULT CALLBACK ViewportWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  Viewport *vp = (Viewport *)GetWindowLongA(w, VIEWPORT_WINDOW_WORD);
  if (!vp) return DefWindowProcA(w, msg, wp, lp);
  // The casts keep the sign, since a captured mouse can be left of or above the client area:
  // 0xFFFB becomes -5, not 65531.
  const int32_t x = (int16_t)LOWORD(lp), y = (int16_t)HIWORD(lp);
  if (msg == WM_LBUTTONDOWN) {
    // A click selects only while no command runs.
    const double q[2] = {(double)x, (double)y};
    if (g_CommandDepth == 0) SelectOrDrag(vp, q, ShiftKeyDown(), 0);
    return 0;
  }
  if (msg == WM_RBUTTONDOWN) {
    if (IsViewNavigationEnabled()) RightButtonDownInViewport(vp, x, y);
    return 0;
  }
  return ViewportMessage(w, msg, wp, lp);
}

// WM_GETMINMAXINFO: the frame's client area at most, a caption and two
// buttons at least.
static void ViewportMinMax(MINMAXINFO *mm) {
  RECT r;
  GetClientRect(g_FrameWindow, &r);
  mm->ptMaxSize.x = r.right - r.left;
  mm->ptMaxSize.y = r.bottom - r.top;
  mm->ptMaxPosition.x = mm->ptMaxPosition.y = 0;
  // With 36-pixel buttons and a 4-pixel frame this is 72 + 8 + 40 = 120 pixels.
  mm->ptMinTrackSize.x = 2 * GetSystemMetrics(SM_CXSIZE) + 2 * GetSystemMetrics(SM_CXFRAME) + 40;
  mm->ptMinTrackSize.y = 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 40;
}

// WM_MOUSEMOVE: the construction-plane point under the cursor in the
// status bar (snapped to the grid while Ctrl is held).
static void ShowCursorPoint(Viewport *vp, WPARAM wp, LPARAM lp) {
  SetCursor(LoadCursorA(NULL, IDC_ARROW));
  const double pt[2] = {(double)(int16_t)LOWORD(lp), (double)(int16_t)HIWORD(lp)};
  double p[3];
  // A nonzero result means there is no point to show, so the status bar keeps its last one.
  if (ScreenToCplanePoint(p, pt, vp) != 0) return;
  if (wp & MK_CONTROL) SnapPointToGridAll(vp, p);
  ShowCursorCoordinates(p);
  ClearStatusDistance();
}

// WM_CLOSE: refused while input is awaited and for the last viewport.
static void CloseViewport(HWND w) {
  if (g_WaitingForInput) return;
  if (CountViewports() <= 1) {
    ConsolePrint("Can't close the last viewport.\n");
    return;
  }
  DestroyWindow(w);
  // The closed record is already freed here. The count above ensures another viewport is left, and
  // the head becomes active even if a different one was closed.
  SetActiveViewport(FirstViewport);
}

static LRESULT ViewportSysCommand(Viewport *vp, HWND w, WPARAM wp, LPARAM lp) {
  // Windows uses the low four bits itself: a double click on the caption sends 0xF032, which masks
  // to SC_MAXIMIZE, 0xF030.
  switch (wp & 0xFFF0) {
    case SC_MAXIMIZE:
      MaximizeViewport(vp);
      return 0;
    case SC_RESTORE:
      // Hidden while the default restore runs, so that the window is seen only at the place its
      // fractions give.
      ShowWindow(w, SW_HIDE);
      DefWindowProcA(w, WM_SYSCOMMAND, wp, lp);
      ResizeViewport(vp);
      ShowWindow(w, SW_SHOW);
      return 0;
  }
  return DefWindowProcA(w, WM_SYSCOMMAND, wp, lp);
}

LRESULT ViewportMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  Viewport *vp = (Viewport *)GetWindowLongA(w, VIEWPORT_WINDOW_WORD);
  if (!vp) return DefWindowProcA(w, msg, wp, lp);
  switch (msg) {
    case WM_DESTROY:
      FreeViewport(vp);
      return 0;
    case WM_SIZE:
      if (!IsIconic(g_MainWindow) && !IsIconic(w) && !vp->hidden) RedrawViewport(vp);
      return 0;
    case WM_PAINT:
      // Without validation the update region would remain and WM_PAINT would keep coming.
      if (vp->hidden) ValidateRect(w, NULL);
      else PaintViewport(vp);
      return 0;
    case WM_CLOSE:
      CloseViewport(w);
      return 0;
    case WM_SETCURSOR:
      // Stops the class cursor from being set over the client area, where ShowCursorPoint sets the
      // arrow.
      if (LOWORD(lp) == HTCLIENT) return 0;
      break;
    case WM_MOUSEACTIVATE:
      // This arrives before the button message, so the viewport is active by the time the click is
      // handled; MA_ACTIVATE lets that click through.
      SetActiveViewport(vp);
      return MA_ACTIVATE;
    case WM_GETMINMAXINFO:
      ViewportMinMax((MINMAXINFO *)lp);
      return 0;
    case WM_WINDOWPOSCHANGING: {
      // Taken and cleared even when the snap is skipped below, so a flag from a layout move cannot
      // carry over to a later drag.
      const int32_t moved = vp->movedByLayout;
      vp->movedByLayout = 0;
      WINDOWPOS *pos = (WINDOWPOS *)lp;
      if (IsZoomed(w) || IsIconic(w) || IsIconic(g_FrameWindow) || IsIconic(g_MainWindow) ||
          vp->hidden || vp == g_MaximizedViewport ||
          ((pos->flags & SWP_NOSIZE) && (pos->flags & SWP_NOMOVE)))
        break;
      RECT r;
      GetClientRect(g_FrameWindow, &r);
      // Edits pos in place; the default procedure then receives the snapped rectangle.
      SnapViewportWindowPos(vp, pos, r.right - r.left, r.bottom - r.top, moved);
      break;
    }
    case WM_SYSCOMMAND:
      return ViewportSysCommand(vp, w, wp, lp);
    case WM_MOUSEMOVE:
      ShowCursorPoint(vp, wp, lp);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}
