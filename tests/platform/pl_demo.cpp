// A small program on the platform layer for the end-to-end tests: a main
// window with a menu, a captioned child drawing shapes, typed lines echoed
// to the console log, and a question asked by message box.
#include <stdio.h>
#include <string.h>

#include "platform/platform.h"

// Collects typed characters in one shared line buffer, which the main window paints after its
// prompt and Enter echoes to the console. The line "box" also opens a message box and reports the
// answer. WinMain registers both window classes and the menu before creating the windows that use
// them, then pumps messages until destroying the main window posts the quit. The child view keeps
// no state: it redraws its shapes from its client size and reports clicks.
static char g_line[256];
static int g_len;
static HWND g_main, g_top;

static const PL_MENU_ITEM k_menu[] = {{MF_POPUP, 0, "&File"},
                                      {MF_STRING | MF_END, 100, "E&xit"},
                                      {MF_POPUP | MF_END, 0, "&View"},
                                      {MF_STRING | MF_END, 200, "&Top"}};

static void say(const char *s) { PlatformConsoleText(s); }

static void run_line(HWND w) {
  char out[400];
  snprintf(out, sizeof out, "%s\n", g_line);
  say(out);
  // The line is compared before it is emptied below, since both use the same buffer.
  if (strcmp(g_line, "box") == 0) {
    int r = MessageBoxA(w, "Save changes?", "Demo", MB_YESNOCANCEL);
    say(r == IDYES ? "answer: yes\n" : r == IDNO ? "answer: no\n" : "answer: cancel\n");
  }
  g_len = 0;
  g_line[0] = 0;
  InvalidateRect(w, NULL, TRUE);
  say("Command: ");
}

static LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CHAR:
      // Backspace on an empty line falls through to the last test and is dropped there, because 8
      // is below 32. The limit of 200 leaves room for the NUL in g_line and for the added text in
      // the output buffers.
      if (wp == '\r') run_line(h);
      else if (wp == 8 && g_len > 0) g_line[--g_len] = 0;
      else if (wp >= 32 && g_len < 200) {
        g_line[g_len++] = (char)wp;
        g_line[g_len] = 0;
      }
      InvalidateRect(h, NULL, TRUE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HGDIOBJ of = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
      SetBkMode(dc, TRANSPARENT);
      char text[300];
      snprintf(text, sizeof text, "Command: %s", g_line);
      TextOutA(dc, 160, 20, text, (int)strlen(text));
      SelectObject(dc, of);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_COMMAND:
      // Posting WM_CLOSE lets the default handler destroy the window, which leads to WM_DESTROY
      // and the quit message.
      if (LOWORD(wp) == 100) PostMessageA(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

static LRESULT CALLBACK ViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0)), dot = CreatePen(PS_DOT, 1, RGB(255, 255, 0));
      // The null brush keeps the ellipse hollow, so the black fill shows inside it.
      HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, GetStockObject(NULL_BRUSH));
      Ellipse(dc, 10, 8, r.right - 10, r.bottom - 8);
      SelectObject(dc, dot);
      SetBkMode(dc, TRANSPARENT);
      MoveToEx(dc, 0, r.bottom / 2, NULL);
      LineTo(dc, r.right, r.bottom / 2);
      // The old pen goes back first, because a pen still selected in a DC must not be deleted.
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(pen);
      DeleteObject(dot);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      char out[64];
      snprintf(out, sizeof out, "click %d %d\n", GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      say(out);
      return 0;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmdline, int show) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
  wc.lpszClassName = "PlDemo";
  if (!RegisterClassA(&wc)) return 1;
  wc.lpfnWndProc = ViewProc;
  // The shapes depend on the client size, so a change in width or height has to repaint the whole
  // view.
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpszClassName = "PlDemoView";
  if (!RegisterClassA(&wc)) return 1;
  PlatformRegisterMenu("DEMOMENU", k_menu);
  g_main = CreateWindowExA(0, "PlDemo", "Platform Demo", WS_OVERLAPPEDWINDOW, 30, 40, 320, 200, NULL,
                           LoadMenuA(inst, "DEMOMENU"), inst, NULL);
  if (!g_main) return 1;
  g_top = CreateWindowExA(0, "PlDemoView", "Top", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_CLIPSIBLINGS, 8, 8, 140, 110,
                          g_main, NULL, inst, NULL);
  ShowWindow(g_main, show);
  UpdateWindow(g_main);
  SetFocus(g_main);
  if (cmdline && *cmdline) {
    say(cmdline);
    say("\n");
  }
  say("Command: ");
  // With no window and no callback, the timer just wakes the message loop about every 100 ms.
  SetTimer(NULL, 0, 100, NULL);
  MSG m;
  while (GetMessageA(&m, NULL, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return (int)m.wParam;
}
