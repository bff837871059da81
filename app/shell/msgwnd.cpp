// msgwnd.cpp: the tip window: its class and font, showing a message beside
// the pointer without activation, sizing itself to its text, and handing
// mouse moves on to the viewport beneath it.
#include <stdio.h>
#include <string.h>

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "shell/msgwnd.h"
#include "shell/shell_const.h"

// Shows a short message in a small popup and sizes it to the text. ShowMessageWindow creates or
// reuses the one window and sets its text; the WM_SETTEXT this sends makes MessageWndProc measure
// and resize the popup before it appears, and WM_PAINT later draws the stored text. Mouse moves
// over the popup are converted and posted to the window below it. The class must be registered
// before the first show.
HWND g_MessageWindow;
HFONT g_MessageFont;
static char g_MessageClass[64];
static HBRUSH g_MessageBrush;  // the class background, deleted with the class

int32_t CreateMessageWindowClass(void) {
  snprintf(g_MessageClass, sizeof g_MessageClass, "Zento message class %d", (int)(intptr_t)g_hInstance);
  g_MessageFont = CreateScreenPointFont("MS Sans Serif", 8);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MessageWndProc;
  wc.hInstance = g_hInstance;
  g_MessageBrush = CreateSolidBrush(RGB(255, 255, 150));
  wc.hbrBackground = g_MessageBrush;
  wc.lpszClassName = g_MessageClass;
  return RegisterClassA(&wc);
}

// The window goes first, since a class cannot be unregistered while a window of it exists.
void DestroyMessageWindowClass(void) {
  DestroyMessageWindow();
  if (g_MessageFont) DeleteObject(g_MessageFont);
  g_MessageFont = NULL;
  UnregisterClassA(g_MessageClass, g_hInstance);
  if (g_MessageBrush) DeleteObject(g_MessageBrush);
  g_MessageBrush = NULL;
}

// Null or empty text leaves a tip already on screen as it is. The 1 by 1 size is temporary:
// setting the text resizes the window while it is still hidden.
void ShowMessageWindow(const char *text, int32_t x, int32_t y) {
  if (!text || !*text) return;
  if (g_MessageWindow && IsWindow(g_MessageWindow)) {
    ShowWindow(g_MessageWindow, SW_HIDE);
    MoveWindow(g_MessageWindow, x, y, 1, 1, FALSE);
  } else {
    g_MessageWindow = CreateWindowExA(0, g_MessageClass, "", WS_POPUP | WS_BORDER, x, y, 1, 1,
                                      g_MainWindow, NULL, g_hInstance, NULL);
    if (!g_MessageWindow) return;
  }
  SetWindowTextA(g_MessageWindow, text);
  ShowWindow(g_MessageWindow, SW_SHOWNOACTIVATE);
}

void DestroyMessageWindow(void) {
  if (g_MessageWindow && IsWindow(g_MessageWindow)) DestroyWindow(g_MessageWindow);
  g_MessageWindow = NULL;
}

// Takes client coordinates of the tip. The tip is a popup, not a child of the frame, so the search
// cannot find the tip itself; a point outside the frame gives NULL.
HWND WindowUnderMessageWindow(HWND tip, int32_t x, int32_t y) {
  if (!g_FrameWindow) return NULL;
  POINT p = {x, y};
  ClientToScreen(tip, &p);
  ScreenToClient(g_FrameWindow, &p);
  return ChildWindowFromPoint(g_FrameWindow, p);
}

// Sizes the tip to its text, kept on the screen.
static void FitToText(HWND w, const char *text) {
  char buf[MESSAGE_WINDOW_TEXT_MAX + 2];
  // Empty text is measured as one space, so the tip keeps the height of a line.
  snprintf(buf, sizeof buf, "%.*s", MESSAGE_WINDOW_TEXT_MAX, text && *text ? text : " ");
  HDC dc = GetDC(NULL);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, g_MessageFont);
  RECT wr;
  GetWindowRect(w, &wr);
  RECT r = {wr.left, wr.top, wr.left, wr.top};
  DrawTextA(dc, buf, -1, &r, DT_CALCRECT | DT_CENTER);
  SelectObject(dc, old);
  ReleaseDC(NULL, dc);
  // Measuring centred may move the rectangle; the tip keeps its corner.
  SetRect(&r, wr.left, wr.top, wr.left + (r.right - r.left) + MESSAGE_WINDOW_PAD_X,
          wr.top + (r.bottom - r.top) + MESSAGE_WINDOW_PAD_Y);
  ClampRectToScreen(&r);
  MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  InvalidateRect(w, NULL, TRUE);
}

static void PaintTip(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  HGDIOBJ old = SelectObject(dc, g_MessageFont);
  SetBkMode(dc, TRANSPARENT);
  char buf[MESSAGE_WINDOW_TEXT_MAX + 1];
  GetWindowTextA(w, buf, sizeof buf);
  RECT r;
  GetClientRect(w, &r);
  DrawTextA(dc, buf, -1, &r, DT_CENTER);
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

LRESULT CALLBACK MessageWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // The new text is not stored yet, so it is measured from lp; the break lets DefWindowProcA
    // store it for PaintTip.
    case WM_SETTEXT:
      FitToText(w, (const char *)lp);
      break;
    case WM_PAINT:
      PaintTip(w);
      return 0;
    // TRUE stops further cursor handling, so the pointer keeps its present shape.
    case WM_SETCURSOR:
      return TRUE;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
      // The casts keep the sign of coordinates left of or above the client area.
      const int32_t x = (int16_t)LOWORD(lp), y = (int16_t)HIWORD(lp);
      HWND under = WindowUnderMessageWindow(w, x, y);
      if (!under) return 0;
      POINT p = {x, y};
      ClientToScreen(w, &p);
      // The hit test takes screen coordinates; moves over borders or captions are dropped.
      if (SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) != HTCLIENT) return 0;
      ScreenToClient(under, &p);
      PostMessageA(under, WM_MOUSEMOVE, wp, MAKELPARAM(p.x, p.y));
      return 0;
    }
    case WM_DESTROY:
      if (w == g_MessageWindow) g_MessageWindow = NULL;
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}
