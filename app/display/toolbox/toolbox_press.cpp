// toolbox_press.cpp: what a press on a toolbox button does: the press is
// tracked until the release, which queues the command of the button then
// under the cursor; a button linking to another toolbox opens it as a
// cascade next to the button; resting on a button shows its title as quick
// help.  Each is a modal loop inside the toolbox window's message handling.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "toolbox_internal.h"

// Holds the modal loops that run while a press, an open cascade or a resting cursor occupies a
// toolbox. The window procedure calls in with a record and a point or with a button; the code
// takes the mouse capture, reads the message queue itself and returns once a release, another
// message or a lost capture ends the loop. Chosen commands are handed on as text. The loops share
// one wait routine for their delays and one quick-help window. A cascade borrows the linked
// toolbox's record for a temporary window and puts the record back at the end.
char g_CascadeClassName[64];
char g_QuickHelpClassName[64];

namespace {

// The one help window, made by ShowQuickHelp and destroyed by HideQuickHelp. It is owned by the
// main window and can vanish together with it, so its users test IsWindow before relying on the
// handle.
HWND s_QuickHelp;
// A timer of the wait loops, on the window they wait for.
constexpr UINT_PTR k_WaitTimer = 0x7B01;
// Characters of help text kept, without the terminator; QuickHelpWndProc cuts longer text here.
constexpr int32_t k_QuickHelpTextMax = 1998;

// Null is allowed: the loops pass it when the cursor is over no button. The cell is repainted
// before the call returns, so the change shows even while a loop holds the messages.
void DrawButtonUp(ToolboxButton *b, int32_t up) {
  if (!b) return;
  b->up = up;
  RedrawToolboxButton(b);
}

void BringMainBack(void) {
  if (!g_MainWindow) return;
  SetFocus(g_MainWindow);
  BringWindowToTop(g_MainWindow);
}

int QueueHoldsText(void) { return g_CommandQueue && g_CommandQueue[0]; }

// lParam is relative to the client area of m.hwnd, which need not be w. With client origins at
// (100, 100) for m.hwnd and (300, 50) for w, the point (10, 20) is (110, 120) on the screen and
// (-190, 70) in w.
POINT ClientPoint(const MSG &m, HWND w) {
  POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  if (m.hwnd != w) {
    ClientToScreen(m.hwnd, &p);
    ScreenToClient(w, &p);
  }
  return p;
}

// The button under a client point of the toolbox, none outside the buttons.
ToolboxButton *ButtonUnder(const ToolboxRecord *t, POINT p) {
  // The hit test comes first because ButtonIndexAt does not look at the window's right and bottom
  // edges, and a captured mouse reports points beyond them.
  if (ToolboxHitTest(t, p.x, p.y) != TOOLBOX_HIT_BUTTONS) return nullptr;
  return ToolboxButtonAt(t, ButtonIndexAt(t, p.x, p.y));
}

// The link is a name looked up afresh on each call, so a button whose target has been renamed or
// destroyed counts as unlinked.
ToolboxRecord *LinkedToolbox(const ToolboxButton *b) {
  return b && b->linkedToolbox && b->linkedToolbox[0] ? FindToolbox(b->linkedToolbox) : nullptr;
}

// Waits until the deadline under the rules the wait loops share; 1 when the
// time ran out, 0 when a message ended it (left in the queue), when the
// mouse left the button b of toolbox t (if given), or when stop() says so.
int WaitUnderCommonRules(HWND w, const ToolboxRecord *t, const ToolboxButton *b, DWORD deadline,
                         int (*stop)(void)) {
  MSG m;
  for (;;) {
    // The signed difference stays right when the tick counter wraps: a deadline of 0x10 seen at
    // 0xFFFFFFF0 leaves 32 ms.
    const int32_t left = (int32_t)(deadline - GetTickCount());
    if (left <= 0) return 1;
    if (stop && stop()) return 0;
    // Only peeks, so that a message which ends the wait is still there for the caller's own loop.
    if (!PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE)) {
      // Without the timer WaitMessage could sleep past the deadline when no input comes.
      SetTimer(w, k_WaitTimer, (UINT)left, NULL);
      WaitMessage();
      KillTimer(w, k_WaitTimer);
      continue;
    }
    // Timer ticks are taken out and not dispatched; left in the queue, the wait timer's own tick
    // would count as a message that ends the wait.
    if (m.message == WM_TIMER) {
      PeekMessageA(&m, NULL, WM_TIMER, WM_TIMER, PM_REMOVE);
    } else if (m.message == WM_SYSTIMER) {
      PeekMessageA(&m, NULL, WM_SYSTIMER, WM_SYSTIMER, PM_REMOVE);
      TranslateMessage(&m);
      DispatchMessageA(&m);
    } else if (m.message == WM_PAINT) {
      // Painting directly validates the window. Otherwise the peek would return the same WM_PAINT
      // again and again.
      UpdateWindow(m.hwnd);
    } else if (m.message == WM_MOUSEMOVE && t && m.hwnd == t->window &&
               (!b || ButtonUnder(t, ClientPoint(m, t->window)) == b)) {
      // A move that stays on b, or anywhere in the toolbox when no b is given, is swallowed so
      // that a slight shake of the hand does not end the wait.
      PeekMessageA(&m, m.hwnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
      SetToolboxCursor((ToolboxRecord *)t, GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
    } else {
      return 0;
    }
  }
}

// A which of 1 means the left command and any other value the right one. A null b, from a release
// off the buttons, queues nothing.
void QueueButtonCommand(const ToolboxButton *b, int32_t which) {
  const char *command = b ? (which == 1 ? b->leftCommand : b->rightCommand) : nullptr;
  if (command && command[0]) QueueAndEchoCommand(command);
}

void ShowButtonHelp(const ToolboxButton *b, HWND w, const ToolboxRecord *shownAs) {
  RECT c = {0, 0, 0, 0};
  // The index comes from b's own list but the rectangle from shownAs, whose grid must be the one w
  // displays. A cell with left 30 and bottom 43 puts the help at client point (32, 42).
  ToolboxButtonRect(shownAs, ToolboxButtonIndex(b), &c);
  POINT p = {c.left + 2, c.bottom - 1};
  ClientToScreen(w, &p);
  ShowQuickHelp(b->title, p.x, p.y);
}

int QuickHelpShouldStop(void) {
  return QueueHoldsText() || (g_MainWindow && !IsWindowEnabled(g_MainWindow));
}

}  // namespace

// ---- Presses ----

void PressToolboxButton(ToolboxRecord *t, int32_t which, int32_t x, int32_t y) {
  ClipCursor(NULL);
  ToolboxButton *b = ToolboxButtonAt(t, ButtonIndexAt(t, x, y));
  if (!b) return;
  HWND w = t->window;
  DrawButtonUp(b, 0);
  // Keeps moves and the release coming to this window when the cursor leaves it.
  SetCapture(w);
  const UINT down = which == 1 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
  const UINT otherDown = which == 1 ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
  const UINT up = which == 1 ? WM_LBUTTONUP : WM_RBUTTONUP;
  int done = 0;
  // A left press on a linked button without a left command opens the cascade at once. Otherwise
  // the press must last for the hold time: an earlier release ends the wait, stays queued and is
  // read by the loop below, which then queues the command.
  if (LinkedToolbox(b) && which == 1 && !(b->leftCommand && b->leftCommand[0])) {
    OpenCascadeToolbox(b);
    done = 1;
  } else if (LinkedToolbox(b) && WaitUnderCommonRules(w, t, b, GetTickCount() + TOOLBOX_CASCADE_HOLD_MS, nullptr)) {
    OpenCascadeToolbox(b);
    done = 1;
  }
  MSG m;
  while (!done && GetCapture() == w) {
    if (GetMessageA(&m, NULL, 0, 0) <= 0) {
      // The quit message has been taken out here, so it is posted again for the outer message
      // loop.
      if (m.message == WM_QUIT) PostQuitMessage((int)m.wParam);
      break;
    }
    if (m.message == WM_MOUSEMOVE) {
      // The pressed look follows the cursor, and b becomes null off the buttons, so a release
      // there does nothing.
      ToolboxButton *c = ButtonUnder(t, ClientPoint(m, w));
      if (c != b) {
        DrawButtonUp(b, 1);
        DrawButtonUp(c, 0);
        b = c;
      }
    } else if (m.message == otherDown) {
      // Pressing the other mouse button during the press opens the cascade without the hold.
      if (LinkedToolbox(b)) {
        OpenCascadeToolbox(b);
        break;
      }
    } else if (m.message == down) {
      break;
    } else if (m.message == up) {
      QueueButtonCommand(b, which);
      break;
    } else if (m.message == WM_PAINT) {
      UpdateWindow(m.hwnd);
    }
  }
  // A cascade may have run since w was read, so the button is touched only if the window still
  // carries this record.
  if (ToolboxFromWindow(w) == t) DrawButtonUp(b, 1);
  ReleaseCapture();
  BringMainBack();
}

int32_t WaitForCascadeHold(ToolboxButton *b) {
  return WaitUnderCommonRules(b->toolbox->window, b->toolbox, b, GetTickCount() + TOOLBOX_CASCADE_HOLD_MS, nullptr);
}

// ---- Cascades ----

void OpenCascadeToolbox(ToolboxButton *b) {
  ToolboxRecord *owner = b->toolbox, *L = LinkedToolbox(b);
  // Refuses a missing target, one already taking part in a cascade and a toolbox linked to itself.
  // As the owner is flagged too, a chain from A to B cannot lead back to A.
  if (!L || L->cascadeOpen || L == owner) return;
  owner->cascadeOpen = 1;
  HideQuickHelp();
  EnableWindow(owner->window, FALSE);
  RECT cell = {0, 0, 0, 0};
  ToolboxButtonRect(owner, ToolboxButtonIndex(b), &cell);
  POINT P = {(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(owner->window, &P);
  // The linked toolbox's record serves the cascade with another window, dock side and grid.
  // Copying this snapshot back at the end undoes those changes.
  ToolboxRecord saved = *L;
  L->cascadeOpen = 1;
  // A docked toolbox has the grid of its strip, so the cascade takes the one remembered from when
  // it last floated.
  if (L->dockSide != TOOLBOX_FLOATING) {
    L->rows = L->floatingRows > 0 ? L->floatingRows : 1;
    L->columns = L->floatingColumns > 0 ? L->floatingColumns : 1;
  }
  // Same sum as in ComputeToolboxGrid, with thin borders. A pitch of 30, 3 columns, 2 rows, a
  // border of 1 and a caption of 14 give 92 by 75.
  const int32_t width = (L->cellWidth + TOOLBOX_CELL_BORDER) * L->columns + 2 * GetSystemMetrics(SM_CXBORDER);
  const int32_t height = (L->cellHeight + TOOLBOX_CELL_BORDER) * L->rows + 2 * GetSystemMetrics(SM_CYBORDER) +
                         g_ToolboxCaptionHeight - 1;
  const int32_t dx = (owner->cellWidth + TOOLBOX_CELL_BORDER) / 3 + 1, dy = (owner->cellHeight + TOOLBOX_CELL_BORDER) / 2;
  RECT r;
  // Opens right of the cell's centre, or left of it if the screen ends first. With P.x 1000, width
  // 92, dx 11 and a 1024 screen, 1092 is too far, so left becomes 897.
  r.left = P.x + width > GetSystemMetrics(SM_CXSCREEN) ? P.x - dx - width : P.x + dx;
  r.top = P.y + height > GetSystemMetrics(SM_CYSCREEN) ? P.y + dy - height : P.y - dy;
  r.right = r.left + width;
  r.bottom = r.top + height;
  ClampRectToScreen(&r);
  HWND cw = CreateWindowExA(WS_EX_TOPMOST, g_CascadeClassName, "", WS_POPUP | WS_BORDER, r.left, r.top, width, height,
                            NULL, NULL, g_hInstance, NULL);
  if (cw) {
    L->window = cw;
    L->dockSide = TOOLBOX_CASCADE;
    // Until this is set the window has no record, and CascadeWndProc leaves messages to the
    // default handling.
    SetWindowLongA(cw, 0, (LONG_PTR)L);
    ShowWindow(cw, SW_SHOWNOACTIVATE);
    UpdateWindow(cw);
    SetCapture(cw);
    ToolboxButton *current = nullptr;
    MSG m;
    for (int looping = 1; looping;) {
      if (GetMessageA(&m, NULL, 0, 0) <= 0) {
        if (m.message == WM_QUIT) PostQuitMessage((int)m.wParam);
        break;
      }
      const UINT msg = m.message;
      if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) break;
      if (msg == WM_PAINT) {
        UpdateWindow(m.hwnd);
        continue;
      }
      const int press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN;
      if (press || msg == WM_MOUSEMOVE) {
        const POINT p = ClientPoint(m, cw);
        const int32_t hit = ToolboxHitTest(L, p.x, p.y);
        ToolboxButton *c = hit == TOOLBOX_HIT_BUTTONS ? ToolboxButtonAt(L, ButtonIndexAt(L, p.x, p.y)) : nullptr;
        if (press && hit == TOOLBOX_HIT_CAPTION) {
          // Tear off: the linked toolbox comes back as itself and follows
          // the mouse as a floating toolbox that never docks.
          BringMainBack();
          HideQuickHelp();
          DrawButtonUp(current, 1);
          current = nullptr;
          ReleaseCapture();
          RECT cr;
          GetWindowRect(cw, &cr);
          *L = saved;
          L->cascadeOpen = 1;
          SetWindowLongA(cw, 0, 0);
          DestroyWindow(cw);
          // Tells the cleanup after the loop that this window is already gone.
          cw = NULL;
          if (L->minimized || IsIconic(L->window)) {
            L->minimized = 0;
            ShowWindow(L->window, SW_RESTORE);
          }
          if (L->dockSide == TOOLBOX_FLOATING) MoveWindowTo(L->window, cr.left - 2, cr.top - 2);
          EnableWindow(L->window, TRUE);
          UpdateToolboxWindows();
          L->modified = 1;
          DragToolboxWindow(L, 1);
          ShowWindow(L->window, SW_SHOWNOACTIVATE);
          // The drag may have given the record a new window, side or position; a fresh snapshot
          // keeps the copy back below from undoing that.
          saved = *L;
          break;
        }
        if (press && hit != TOOLBOX_HIT_BUTTONS) break;
        if (press && c) {
          DrawButtonUp(c, 0);
          ToolboxRecord *inner = LinkedToolbox(c);
          // Testing cascadeOpen first avoids a pointless hold on a link that OpenCascadeToolbox
          // would refuse. Once the inner cascade returns, this one closes as well.
          if (inner && !inner->cascadeOpen && WaitForCascadeHold(c)) {
            OpenCascadeToolbox(c);
            DrawButtonUp(c, 1);
            break;
          }
        }
        // GetKeyState reports a held key in the sign bit, so the combined value is negative if
        // either button is down.
        const int held = (GetKeyState(VK_LBUTTON) | GetKeyState(VK_RBUTTON)) < 0 || (m.wParam & (MK_LBUTTON | MK_RBUTTON));
        SetCursor(hit == TOOLBOX_HIT_CAPTION && !held ? LoadCursorA(g_hInstance, "fourarrow")
                                                      : LoadCursorA(NULL, IDC_ARROW));
        if (c == current && !press) continue;
        DrawButtonUp(current, 1);
        HideQuickHelp();
        if (c) {
          ShowButtonHelp(c, cw, L);
          if (held || press) DrawButtonUp(c, 0);
        }
        current = c;
        continue;
      }
      // A release over no button is ignored, so the cascade stays open when the press that opened
      // it ends outside its buttons.
      if ((msg == WM_LBUTTONUP || msg == WM_RBUTTONUP) && current) {
        DrawButtonUp(current, 1);
        QueueButtonCommand(current, msg == WM_LBUTTONUP ? 1 : 2);
        // The owner's button takes over the title, commands and picture of the chosen one but
        // keeps its link, so the last choice is offered on top.
        if (b->flags == TOOLBOX_FLOAT_TO_TOP) {
          ReplaceButtonContents(b, current);
          owner->modified = 1;
        }
        looping = 0;
      }
    }
  }
  HideQuickHelp();
  BringMainBack();
  ReleaseCapture();
  if (cw && IsWindow(cw)) {
    SetWindowLongA(cw, 0, 0);
    DestroyWindow(cw);
  }
  *L = saved;
  L->cascadeOpen = 0;
  EnableToolboxWindows(1);
  owner->cascadeOpen = 0;
  // The small link mark is not painted while the target is open, so the owner needs a repaint now.
  if (owner->window) InvalidateRect(owner->window, NULL, TRUE);
}

LRESULT CALLBACK CascadeWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  ToolboxRecord *t = ToolboxFromWindow(w);
  if (!t) return DefWindowProcA(w, msg, wp, lp);
  switch (msg) {
    case WM_PAINT: PaintToolbox(t); return 0;
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// ---- Quick help ----

void TrackQuickHelp(ToolboxButton *b) {
  if (QueueHoldsText()) return;
  ToolboxRecord *t = b->toolbox;
  HWND w = t->window;
  UpdateWindow(w);
  // With the capture, a move out of the window is reported here too and ends the tracking.
  SetCapture(w);
  const int shown = WaitUnderCommonRules(w, t, b, GetTickCount() + TOOLBOX_QUICK_HELP_MS, QuickHelpShouldStop) &&
                    GetCapture() == w;
  if (shown) {
    ShowButtonHelp(b, w, t);
    MSG m;
    while (GetCapture() == w && g_MainWindow && IsWindowEnabled(g_MainWindow)) {
      if (!PeekMessageA(&m, NULL, 0, 0, PM_NOREMOVE)) {
        WaitMessage();
        continue;
      }
      // Any other message ends the help and stays queued, so a click reaches the window procedure
      // as usual.
      if (m.message != WM_MOUSEMOVE || m.hwnd != w) break;
      PeekMessageA(&m, w, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
      const POINT p = ClientPoint(m, w);
      if (ToolboxHitTest(t, p.x, p.y) != TOOLBOX_HIT_BUTTONS) break;
      ToolboxButton *c = ToolboxButtonAt(t, ButtonIndexAt(t, p.x, p.y));
      if (!c) {
        HideQuickHelp();
      } else if (c != b) {
        // Once help is showing, the next button's title appears without a new delay.
        b = c;
        ShowButtonHelp(b, w, t);
      }
    }
  }
  HideQuickHelp();
  if (GetCapture() == w) ReleaseCapture();
}

void ShowQuickHelp(const char *text, int32_t x, int32_t y) {
  if (!text || !text[0]) {
    HideQuickHelp();
    return;
  }
  if (s_QuickHelp && IsWindow(s_QuickHelp)) {
    ShowWindow(s_QuickHelp, SW_HIDE);
    MoveWindow(s_QuickHelp, x, y, 1, 1, FALSE);
  } else {
    // Created at 1 by 1; the WM_SETTEXT sent by SetWindowTextA below gives it its real size before
    // it is shown.
    s_QuickHelp = CreateWindowExA(WS_EX_TOPMOST, g_QuickHelpClassName, "", WS_POPUP | WS_BORDER, x, y, 1, 1,
                                  g_MainWindow, NULL, g_hInstance, NULL);
    if (!s_QuickHelp) return;
  }
  SetWindowTextA(s_QuickHelp, text);
  ShowWindow(s_QuickHelp, SW_SHOWNOACTIVATE);
  UpdateWindow(s_QuickHelp);
}

void HideQuickHelp(void) {
  if (s_QuickHelp && IsWindow(s_QuickHelp)) DestroyWindow(s_QuickHelp);
  s_QuickHelp = NULL;
}

HWND QuickHelpWindow(void) { return s_QuickHelp && IsWindow(s_QuickHelp) ? s_QuickHelp : NULL; }

LRESULT CALLBACK QuickHelpWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT: {
      char text[k_QuickHelpTextMax + 1];
      // An empty text becomes one blank, so that the measured line still has a height.
      snprintf(text, sizeof text, "%s", lp && ((const char *)lp)[0] ? (const char *)lp : " ");
      RECT r;
      GetWindowRect(w, &r);
      HDC dc = GetDC(w);
      HGDIOBJ old = SelectObject(dc, ToolboxHelpFont() ? ToolboxHelpFont() : GetStockObject(SYSTEM_FONT));
      RECT m = {0, 0, 0, 0};
      DrawTextA(dc, text, -1, &m, DT_CALCRECT | DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(w, dc);
      // Room for the border and a margin: a text of 60 by 13 makes a window of 68 by 16.
      RECT placed = {r.left, r.top, r.left + (m.right - m.left) + 8, r.top + (m.bottom - m.top) + 3};
      ClampRectToScreen(&placed);
      MoveWindow(w, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top, TRUE);
      InvalidateRect(w, NULL, TRUE);
      // The default procedure stores the shortened copy, which WM_PAINT reads back.
      return DefWindowProcA(w, msg, wp, (LPARAM)text);
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      char text[k_QuickHelpTextMax + 2];
      GetWindowTextA(w, text, sizeof text);
      RECT c;
      GetClientRect(w, &c);
      HGDIOBJ old = SelectObject(dc, ToolboxHelpFont() ? ToolboxHelpFont() : GetStockObject(SYSTEM_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      DrawTextA(dc, text, -1, &c, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      SelectObject(dc, old);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      MINMAXINFO *mm = (MINMAXINFO *)lp;
      mm->ptMinTrackSize.x = mm->ptMinTrackSize.y = 2;
      return 0;
    }
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
  }
  return DefWindowProcA(w, msg, wp, lp);
}
