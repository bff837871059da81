// statusbar.cpp: the status bar control: its class, record, pane layout,
// pane texts (repainted only when they change) and painting, which hides a
// joined group of panes that no longer fits the bar's width.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/statusbar.h"

// Draws framed text panes in a child window. RegisterStatusBarClass must run before
// CreateStatusBar, because it fills in the class name that creation uses. SetStatusPanes turns
// character widths into pane rectangles, SetStatusPaneText stores a text and invalidates its pane,
// and the window procedure paints from the shared StatusBar record. Destroying the window frees
// that record, so a caller's pointer ends with it.
static char g_StatusBarClass[64];

int32_t RegisterStatusBarClass(HINSTANCE instance) {
  snprintf(g_StatusBarClass, sizeof g_StatusBarClass, "Zento Status Bar %d", (int)(intptr_t)instance);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  // The redraw styles invalidate the whole bar on a resize, so the test for panes that no longer
  // fit runs again.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(intptr_t)(COLOR_BTNFACE + 1);
  wc.lpfnWndProc = StatusBarWndProc;
  wc.lpszClassName = g_StatusBarClass;
  return RegisterClassA(&wc);
}

void UnregisterStatusBarClass(HINSTANCE instance) { UnregisterClassA(g_StatusBarClass, instance); }

StatusBar *CreateStatusBar(HWND parent, HINSTANCE instance) {
  StatusBar *bar = (StatusBar *)calloc(1, sizeof *bar);
  if (!bar) return NULL;
  bar->topMargin = 0;
  bar->paneInset = 2;
  bar->rightMargin = 8;
  bar->paneGap = 3;
  HDC dc = GetDC(NULL);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : PL_LOGPIXELS;
  // The negative height asks for character height in pixels: 10 points at 96 dpi give 13.
  bar->font = CreateFontA(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                          VARIABLE_PITCH | FF_SWISS, "Helv");
  if (!bar->font) {
    if (dc) ReleaseDC(NULL, dc);
    free(bar);
    return NULL;
  }
  TEXTMETRICA tm;
  memset(&tm, 0, sizeof tm);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, bar->font);
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(NULL, dc);
  }
  // The 3 extra rows make a pane's bottom - top equal the font height plus external leading. With
  // tmHeight 13 and no leading the height is 20, and panes run from 3 to 16.
  bar->height = tm.tmHeight + tm.tmExternalLeading + 2 * bar->paneInset + bar->topMargin + 3;
  bar->charWidth = tm.tmAveCharWidth;
  bar->window = CreateWindowExA(0, g_StatusBarClass, "", WS_CHILD, 0, 0, 100, 100, parent, NULL,
                                instance, NULL);
  if (!bar->window) {
    DeleteObject(bar->font);
    free(bar);
    return NULL;
  }
  SetWindowLongA(bar->window, 0, (LONG_PTR)bar);
  return bar;
}

int32_t StatusBarGetHeight(const StatusBar *bar) { return bar ? bar->height : 0; }

static void FreePaneTexts(StatusBar *bar) {
  for (int32_t i = 0; i < bar->paneCount; ++i) {
    free(bar->panes[i].text);
    bar->panes[i].text = NULL;
  }
}

int32_t SetStatusPanes(StatusBar *bar, int32_t count, const int32_t *widths, const int32_t *flags) {
  if (!bar || count < 0 || (count > 0 && (!widths || !flags))) return 0;
  FreePaneTexts(bar);
  // Room for at least one pane is requested, since realloc with size 0 may return NULL. On failure
  // the old array and count stay, with their texts cleared.
  StatusPane *panes = (StatusPane *)realloc(bar->panes, sizeof(StatusPane) * (size_t)(count > 0 ? count : 1));
  if (!panes) return 0;
  bar->panes = panes;
  bar->paneCount = count;
  // x tracks the column of the last frame line. With charWidth 7 and widths of 10 it starts at 5,
  // and the first pane gets left 10 and right 78. A separate second pane starts at 84; a joined
  // one starts at 80, so both frames meet in column 79.
  int32_t x = bar->rightMargin - bar->paneGap;
  for (int32_t i = 0; i < count; ++i) {
    StatusPane *p = &panes[i];
    // Callers choose only left joins; the next pane sets the matching right flag on its neighbour.
    p->flags = flags[i] & STATUS_PANE_JOIN_LEFT;
    if (i == 0) p->flags = 0;
    p->top = bar->topMargin + bar->paneInset + 1;
    p->bottom = bar->height - bar->paneInset - 2;
    if (p->flags & STATUS_PANE_JOIN_LEFT) panes[i - 1].flags |= STATUS_PANE_JOIN_RIGHT;
    else x += bar->paneGap + 1;
    p->left = x + 1;
    x += widths[i] * bar->charWidth;
    p->right = x - 1;
    p->text = NULL;
  }
  if (count > 0) panes[count - 1].flags &= ~STATUS_PANE_JOIN_RIGHT;
  return 1;
}

int32_t SetStatusPaneText(StatusBar *bar, int32_t index, const char *text) {
  if (!bar || !text || index < 0 || index >= bar->paneCount) return 0;
  StatusPane *p = &bar->panes[index];
  if (p->text && strcmp(p->text, text) == 0) return 1;
  const size_t n = strlen(text);
  char *t = (char *)realloc(p->text, n + 1);
  if (!t) return 0;
  memcpy(t, text, n + 1);
  p->text = t;
  RECT r = {p->left, p->top, p->right, p->bottom};
  InvalidateRect(bar->window, &r, TRUE);
  return 1;
}

static void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, NULL);
  LineTo(dc, x1, y1);
}

static void PaintStatusPane(HDC dc, const StatusPane *p, const RECT &area, HPEN shadow, HPEN highlight) {
  const int l = p->left, t = p->top, r = p->right, b = p->bottom;
  SelectObject(dc, shadow);
  // Frame lines are drawn only where the paint area reaches outside the pane, so a text change,
  // which invalidates just the inner rectangle, leaves them alone. LineTo omits its end point, and
  // the next side starts at that corner.
  if (area.top < t) Line(dc, r + 1, t - 1, l - 1, t - 1);
  if (area.left < l && !(p->flags & STATUS_PANE_JOIN_LEFT)) Line(dc, l - 1, t - 1, l - 1, b + 1);
  SelectObject(dc, highlight);
  if (area.bottom > b) Line(dc, l - 1, b + 1, r + 1, b + 1);
  if (area.right > r && !(p->flags & STATUS_PANE_JOIN_RIGHT)) Line(dc, r + 1, b + 1, r + 1, t - 1);
  if (p->text) {
    RECT tr = {l + 2, t, r - 1, b};
    ExtTextOutA(dc, l + 2, t, ETO_OPAQUE | ETO_CLIPPED, &tr, p->text, (UINT)strlen(p->text), NULL);
  }
}

static void PaintStatusBar(StatusBar *bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar->window, &ps);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  RECT client;
  GetClientRect(bar->window, &client);
  HGDIOBJ oldPen = SelectObject(dc, highlight), oldFont = SelectObject(dc, bar->font);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  if (ps.rcPaint.top <= bar->topMargin) Line(dc, 0, bar->topMargin, client.right, bar->topMargin);
  for (int32_t i = 0; i < bar->paneCount; ++i) {
    const StatusPane *p = &bar->panes[i];
    if (p->right + 1 < ps.rcPaint.left || p->left - 1 >= ps.rcPaint.right) continue;
    // Each member of a joined group finds the same last pane, so the group shows or hides as a
    // whole. With a client width of 200 the limit is 192: a last right of 191 shows, 192 does not.
    int32_t last = i;
    while (last < bar->paneCount - 1 && (bar->panes[last].flags & STATUS_PANE_JOIN_RIGHT)) ++last;
    if (bar->panes[last].right < client.right - bar->rightMargin)
      PaintStatusPane(dc, p, ps.rcPaint, shadow, highlight);
  }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(shadow);
  DeleteObject(highlight);
  EndPaint(bar->window, &ps);
}

LRESULT CALLBACK StatusBarWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  StatusBar *bar = (StatusBar *)GetWindowLongA(w, 0);
  switch (msg) {
    case WM_PAINT:
      if (!bar) break;
      PaintStatusBar(bar);
      return 0;
    case WM_DESTROY:
      if (bar) {
        // The slot is cleared first, so later messages to the dying window find no record.
        SetWindowLongA(w, 0, 0);
        DeleteObject(bar->font);
        FreePaneTexts(bar);
        free(bar->panes);
        free(bar);
      }
      return 0;
    case WM_COMMAND:
    case WM_SIZE:
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}
