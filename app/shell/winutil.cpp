// winutil.cpp: small window utilities used by dialogs and windows
// everywhere: centring and moving, typed dialog item texts, rectangles in
// parent coordinates, key state and the clipboard's text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/mainwnd.h"

// Wraps common window calls for dialogs and other windows: placing them, exchanging numbers with
// dialog items, and copying text out of windows or into the clipboard. The functions keep no state
// of their own; sizes come from WindowWidth and WindowHeight, which give 0 when the window has no
// rectangle.
void CenterWindow(HWND w) {
  if (!IsWindow(w)) return;
  const int32_t ww = WindowWidth(w), wh = WindowHeight(w);
  MoveWindow(w, GetSystemMetrics(SM_CXSCREEN) / 2 - ww / 2, GetSystemMetrics(SM_CYSCREEN) / 2 - wh / 2,
             ww, wh, TRUE);
}

void SetDlgItemDouble(HWND dlg, int32_t item, const char *format, double value) {
  char buf[300];
  // A caller's format must take exactly one double; a null format shows three decimals.
  snprintf(buf, sizeof buf, format ? format : "%.3lf", value);
  SetDlgItemTextA(dlg, item, buf);
}

int32_t GetDlgItemDouble(HWND dlg, int32_t item, double *value) {
  char buf[300];
  // The empty start makes a failed text read parse as no number, which leaves *value unchanged.
  buf[0] = 0;
  GetDlgItemTextA(dlg, item, buf, sizeof buf);
  double v;
  if (sscanf(buf, "%lf", &v) != 1) return 0;
  *value = v;
  return 1;
}

void SetDlgItemInteger(HWND dlg, int32_t item, int32_t value) {
  char buf[32];
  snprintf(buf, sizeof buf, "%d", (int)value);
  SetDlgItemTextA(dlg, item, buf);
}

int32_t GetDlgItemInteger(HWND dlg, int32_t item, int32_t *value) {
  char buf[200];
  buf[0] = 0;
  GetDlgItemTextA(dlg, item, buf, sizeof buf);
  char *end;
  const long v = strtol(buf, &end, 10);
  if (end == buf || v < INT32_MIN || v > INT32_MAX) return 0;
  *value = (int32_t)v;
  return 1;
}

void GetChildWindowRect(HWND w, RECT *r) {
  GetWindowRect(w, r);
  // GetWindowRect gives screen coordinates, so both corners are converted to the parent's client
  // area; without a parent they stay as they are.
  POINT p[2] = {{r->left, r->top}, {r->right, r->bottom}};
  HWND parent = GetParent(w);
  if (parent) {
    ScreenToClient(parent, &p[0]);
    ScreenToClient(parent, &p[1]);
  }
  SetRect(r, p[0].x, p[0].y, p[1].x, p[1].y);
}

HWND GetDlgItemRect(HWND dlg, int32_t item, RECT *r) {
  HWND w = GetDlgItem(dlg, item);
  if (w) GetChildWindowRect(w, r);
  return w;
}

// The caller frees the returned copy.
char *GetWindowTextCopy(HWND w) {
  if (!w || !IsWindow(w)) return NULL;
  const int n = GetWindowTextLengthA(w);
  char *t = (char *)malloc((size_t)n + 1);
  if (!t) return NULL;
  GetWindowTextA(w, t, n + 1);
  return t;
}

// The sign bit of GetKeyState means the key is down; the low bit is only its toggle state.
int32_t ShiftKeyDown(void) { return GetKeyState(VK_SHIFT) < 0; }
int32_t ControlKeyDown(void) { return GetKeyState(VK_CONTROL) < 0; }

int32_t WindowWidth(HWND w) {
  RECT r;
  return GetWindowRect(w, &r) ? r.right - r.left : 0;
}

int32_t WindowHeight(HWND w) {
  RECT r;
  return GetWindowRect(w, &r) ? r.bottom - r.top : 0;
}

void MoveWindowTo(HWND w, int32_t x, int32_t y) { MoveWindow(w, x, y, WindowWidth(w), WindowHeight(w), TRUE); }

void ClampRectToScreen(RECT *r) {
  const int32_t sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Left and top are corrected last, so a rectangle larger than the screen keeps its top left
  // corner visible. On a screen 1000 wide, -50 to 1100 moves to -150 to 1000, then to 0 to 1150.
  if (r->right > sw) OffsetRect(r, sw - r->right, 0);
  if (r->left < 0) OffsetRect(r, -r->left, 0);
  if (r->bottom > sh) OffsetRect(r, 0, sh - r->bottom);
  if (r->top < 0) OffsetRect(r, 0, -r->top);
}

int32_t GetCommandNotifyCode(WPARAM wp, LPARAM lp) {
  (void)lp;
  return HIWORD(wp);
}

HFONT CreateScreenPointFont(const char *face, int32_t points) {
  LOGFONTA lf;
  memset(&lf, 0, sizeof lf);
  HDC dc = GetDC(NULL);
  // 12 points at 96 dpi give -16, a character height in pixels.
  lf.lfHeight = -MulDiv(points, dc ? GetDeviceCaps(dc, LOGPIXELSY) : PL_LOGPIXELS, 72);
  if (dc) ReleaseDC(NULL, dc);
  lf.lfWeight = FW_NORMAL;
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face);
  return CreateFontIndirectA(&lf);
}

int32_t CopyTextToClipboard(const char *text) {
  if (!text) return 0;
  const size_t n = strlen(text);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n + 1);
  if (!h) return 0;
  char *p = (char *)GlobalLock(h);
  memcpy(p, text, n + 1);
  GlobalUnlock(h);
  if (!OpenClipboard(g_MainWindow)) {
    // The block is still ours while the clipboard is not open; once SetClipboardData accepts it,
    // the system owns it and it must not be freed.
    GlobalFree(h);
    return 0;
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  return 1;
}
