// toolbox_press.cpp: a press on a toolbox button, tracked with the mouse
// captured until the release, which queues the command of the button then
// under the cursor.
#include <stddef.h>

#include "shell/command.h"
#include "shell/mainwnd.h"
#include "toolbox_internal.h"

static void DrawButtonUp(ToolboxButton *b, int32_t up) {
  if (!b) return;
  b->up = up;
  RedrawToolboxButton(b);
}

void PressToolboxButton(ToolboxRecord *t, int32_t which, int32_t x, int32_t y) {
  ClipCursor(NULL);
  ToolboxButton *b = ToolboxButtonAt(t, ButtonIndexAt(t, x, y));
  if (!b) return;
  HWND w = t->window;
  DrawButtonUp(b, 0);
  SetCapture(w);
  const UINT down = which == 1 ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
  const UINT up = which == 1 ? WM_LBUTTONUP : WM_RBUTTONUP;
  MSG m;
  while (GetCapture() == w) {
    if (GetMessageA(&m, NULL, 0, 0) <= 0) {
      if (m.message == WM_QUIT) PostQuitMessage((int)m.wParam);
      break;
    }
    if (m.message == WM_MOUSEMOVE) {
      POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      if (m.hwnd != w) {
        ClientToScreen(m.hwnd, &p);
        ScreenToClient(w, &p);
      }
      ToolboxButton *c = ToolboxHitTest(t, p.x, p.y) == TOOLBOX_HIT_BUTTONS
                             ? ToolboxButtonAt(t, ButtonIndexAt(t, p.x, p.y))
                             : nullptr;
      if (c != b) {
        DrawButtonUp(b, 1);
        DrawButtonUp(c, 0);
        b = c;
      }
    } else if (m.message == down) {
      break;
    } else if (m.message == up) {
      const char *command = b ? (which == 1 ? b->leftCommand : b->rightCommand) : nullptr;
      if (command && command[0]) QueueAndEchoCommand(command);
      break;
    } else if (m.message == WM_PAINT) {
      UpdateWindow(m.hwnd);
    }
  }
  DrawButtonUp(b, 1);
  ReleaseCapture();
  if (g_MainWindow) {
    SetFocus(g_MainWindow);
    BringWindowToTop(g_MainWindow);
  }
}
