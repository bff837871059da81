// The standard controls drawn and run by the layer: buttons (push, check,
// radio, group box), static texts and frames, single- and multi-line edit
// fields, list boxes with owner-drawn items, combo boxes as open lists, and
// window scroll bars.
#include "pl_internal.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

// Implements the standard controls as window procedures, plus the scroll bars that lie in a
// window's frame. Each control keeps its state in a record hung on PlWindow::ctl when WM_NCCREATE
// arrives, and the procedures fetch it again for later messages. Input changes the record,
// invalidates the window and reports to the parent through notify; WM_PAINT then draws from the
// record. A parent may destroy the control while it handles such a report, so code that goes on
// afterwards tests pl_win(h) first. pl_register_system_classes ties the class names to the
// procedures.
void pl_register_dialog_class(void);
void pl_register_menu_class(void);
void pl_register_updown_class(void);

// Draws two nested frames, each one pixel wide. Raised and sunken use the same lines with the
// light and dark pens exchanged.
void pl_draw_3d_rect(HDC dc, const RECT *r, int sunken) {
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN black = (HPEN)GetStockObject(BLACK_PEN);
  HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
  HGDIOBJ old = SelectObject(dc, sunken ? dark : face);
  // right and bottom of a RECT lie just outside it, so the last pixels to draw are one less.
  int l = r->left, t = r->top, rr = r->right - 1, b = r->bottom - 1;
  MoveToEx(dc, l, b, NULL);
  LineTo(dc, l, t);
  LineTo(dc, rr, t);
  SelectObject(dc, sunken ? light : black);
  LineTo(dc, rr, b);
  // LineTo leaves out its end point, so the line must aim at l - 1 for the corner pixel at l to be
  // drawn.
  LineTo(dc, l - 1, b);
  SelectObject(dc, sunken ? black : light);
  MoveToEx(dc, l + 1, b - 1, NULL);
  LineTo(dc, l + 1, t + 1);
  LineTo(dc, rr - 1, t + 1);
  SelectObject(dc, sunken ? face : dark);
  LineTo(dc, rr - 1, b - 1);
  LineTo(dc, l, b - 1);
  // The created pens must be out of the device context before they are deleted. The black pen is a
  // stock object and is not deleted.
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
  DeleteObject(face);
}

static HFONT ctl_font(HWND h) {
  HFONT f = (HFONT)SendMessageA(h, WM_GETFONT, 0, 0);
  return f ? f : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

// Sends WM_COMMAND with the control's id in the low word and the code in the high word. It is
// sent, not posted, so the parent's handler has finished, and may have destroyed h, when this
// returns.
static void notify(HWND h, WORD code) {
  PlWindow *w = pl_win(h);
  if (!w || !w->parent) return;
  SendMessageA(w->parent->h, WM_COMMAND, MAKEWPARAM((WORD)w->id, code), (LPARAM)h);
}

// Records common to the controls: the font set by WM_SETFONT.
struct CtlBase {
  // First member of the button, edit and list box records. The handle belongs to whoever sent
  // WM_SETFONT and is not deleted with the control; null means the default GUI font.
  HFONT font;
};

// Makes the zeroed record on WM_NCCREATE but still returns NULL for that message, so that the
// caller passes it on to the default handling. Later calls return the record. free_fn is stored
// beside it for its release.
void *pl_ctl_record(HWND h, UINT msg, size_t size, void (*free_fn)(void *)) {
  PlWindow *w = pl_win(h);
  if (!w) return NULL;
  if (!w->ctl && msg == WM_NCCREATE) {
    w->ctl = calloc(1, size);
    w->ctl_free = free_fn;
    return NULL;
  }
  return w->ctl;
}

// ---------------------------------------------------------------------------
// Scroll bars
static PlScroll *bar_of(PlWindow *w, int bar) { return bar == SB_HORZ ? &w->sb[0] : &w->sb[1]; }

static void sb_clamp(PlScroll *s) {
  // max is inclusive and the page takes up the end of the range: 0 to 99 with a page of 10 stops
  // at 99 - 9 = 90. A page larger than the range leaves min as the one position.
  int maxpos = s->max - (s->page > 0 ? s->page - 1 : 0);
  if (maxpos < s->min) maxpos = s->min;
  if (s->pos > maxpos) s->pos = maxpos;
  if (s->pos < s->min) s->pos = s->min;
}

int SetScrollPos(HWND h, int bar, int pos, BOOL redraw) {
  PlWindow *w = pl_win(h);
  if (!w || bar > SB_VERT) return 0;
  PlScroll *s = bar_of(w, bar);
  int old = s->pos;
  s->pos = pos;
  sb_clamp(s);
  // The bars lie outside the client area, so they are redrawn with the frame and not by
  // invalidating the client.
  if (redraw) pl_nc_paint(w);
  return old;
}
int GetScrollPos(HWND h, int bar) {
  PlWindow *w = pl_win(h);
  return w && bar <= SB_VERT ? bar_of(w, bar)->pos : 0;
}
BOOL SetScrollRange(HWND h, int bar, int mn, int mx, BOOL redraw) {
  PlWindow *w = pl_win(h);
  if (!w || bar > SB_VERT) return FALSE;
  PlScroll *s = bar_of(w, bar);
  s->min = mn;
  s->max = mx;
  sb_clamp(s);
  if (redraw) pl_nc_paint(w);
  return TRUE;
}
BOOL GetScrollRange(HWND h, int bar, int *mn, int *mx) {
  PlWindow *w = pl_win(h);
  if (!w || bar > SB_VERT) return FALSE;
  if (mn) *mn = bar_of(w, bar)->min;
  if (mx) *mx = bar_of(w, bar)->max;
  return TRUE;
}
int SetScrollInfo(HWND h, int bar, const SCROLLINFO *si, BOOL redraw) {
  PlWindow *w = pl_win(h);
  if (!w || !si || bar > SB_VERT) return 0;
  PlScroll *s = bar_of(w, bar);
  // Range, page and position are stored before the clamp, since the first two decide which
  // positions are legal. With range 0 to 49 and page 10, a position of 45 is stored as 40, and
  // that is what the call returns.
  if (si->fMask & SIF_RANGE) { s->min = si->nMin; s->max = si->nMax; }
  if (si->fMask & SIF_PAGE) s->page = (int)si->nPage;
  if (si->fMask & SIF_POS) s->pos = si->nPos;
  sb_clamp(s);
  if (redraw) pl_nc_paint(w);
  return s->pos;
}
BOOL GetScrollInfo(HWND h, int bar, LPSCROLLINFO si) {
  PlWindow *w = pl_win(h);
  if (!w || !si || bar > SB_VERT) return FALSE;
  PlScroll *s = bar_of(w, bar);
  if (si->fMask & SIF_RANGE) { si->nMin = s->min; si->nMax = s->max; }
  if (si->fMask & SIF_PAGE) si->nPage = (UINT)s->page;
  if (si->fMask & SIF_POS) si->nPos = s->pos;
  // No separate drag position is kept, so the tracking position is the current one.
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s->pos;
  return TRUE;
}
BOOL ShowScrollBar(HWND h, int bar, BOOL show) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  // A value other than SB_HORZ or SB_VERT stands for both bars.
  DWORD bits = bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
  DWORD st = show ? (w->style | bits) : (w->style & ~bits);
  if (st != w->style) {
    w->style = st;
    // A bar takes its room from the client area, so a style change needs the frame worked out
    // anew. The other flags keep size, place, stacking order and activation as they are.
    SetWindowPos(h, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  return TRUE;
}

// Geometry of one bar in window coordinates: arrows, track and thumb.
struct BarGeom {
  RECT all, up, down, thumb;
  int vert;
};
static void bar_geom(PlWindow *w, int bar, BarGeom *g) {
  int sz = GetSystemMetrics(SM_CXVSCROLL);
  g->vert = bar == SB_VERT;
  if (g->vert) SetRect(&g->all, w->client.right, w->client.top, w->client.right + sz, w->client.bottom);
  else SetRect(&g->all, w->client.left, w->client.bottom, w->client.right, w->client.bottom + sz);
  g->up = g->all;
  g->down = g->all;
  if (g->vert) { g->up.bottom = g->up.top + sz; g->down.top = g->down.bottom - sz; }
  else { g->up.right = g->up.left + sz; g->down.left = g->down.right - sz; }
  PlScroll *s = bar_of(w, bar);
  int track = g->vert ? (g->down.top - g->up.bottom) : (g->down.left - g->up.right);
  int range = s->max - s->min + 1;
  int th = sz;
  // The thumb takes the page's share of the track: a track of 100 pixels, 100 positions and a page
  // of 20 give 20 pixels. Without a page it is as long as an arrow button. The limits below keep
  // at least 8 pixels, but no more than the track.
  if (s->page > 0 && range > 0) th = track * s->page / range;
  if (th < 8) th = 8;
  if (th > track) th = track;
  int maxpos = s->max - (s->page > 0 ? s->page - 1 : 0);
  int span = maxpos - s->min;
  // The product is formed in 64 bits because a large range could overflow an int. With track 100,
  // thumb 20 and span 80, position 40 gives an offset of 80 * 40 / 80 = 40. A span of 0 leaves the
  // thumb at the start.
  int off = span > 0 ? (int)((int64_t)(track - th) * (s->pos - s->min) / span) : 0;
  g->thumb = g->all;
  if (g->vert) { g->thumb.top = g->up.bottom + off; g->thumb.bottom = g->thumb.top + th; }
  else { g->thumb.left = g->up.right + off; g->thumb.right = g->thumb.left + th; }
}

// Builds a triangle from four lines that are 1, 3, 5 and 7 pixels long. dir is 0 for up, 1 for
// down, 2 for left and 3 for right.
void pl_draw_arrow(HDC dc, const RECT *r, int dir) {
  int cx = (r->left + r->right) / 2, cy = (r->top + r->bottom) / 2;
  HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
  for (int i = 0; i < 4; ++i) {
    switch (dir) {
      case 0: MoveToEx(dc, cx - i, cy - 2 + i, NULL); LineTo(dc, cx + i + 1, cy - 2 + i); break;
      case 1: MoveToEx(dc, cx - i, cy + 1 - i, NULL); LineTo(dc, cx + i + 1, cy + 1 - i); break;
      case 2: MoveToEx(dc, cx - 2 + i, cy - i, NULL); LineTo(dc, cx - 2 + i, cy + i + 1); break;
      case 3: MoveToEx(dc, cx + 1 - i, cy - i, NULL); LineTo(dc, cx + 1 - i, cy + i + 1); break;
    }
  }
  SelectObject(dc, old);
}

void pl_scroll_paint(PlWindow *w, HDC dc) {
  for (int bar = SB_HORZ; bar <= SB_VERT; ++bar) {
    if (!(w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) continue;
    BarGeom g;
    bar_geom(w, bar, &g);
    FillRect(dc, &g.all, GetSysColorBrush(COLOR_SCROLLBAR));
    HBRUSH light = CreateSolidBrush(RGB(224, 224, 224));
    FillRect(dc, &g.all, light);
    DeleteObject(light);
    const RECT *parts[3] = {&g.up, &g.down, &g.thumb};
    for (const RECT *r : parts) {
      FillRect(dc, r, GetSysColorBrush(COLOR_BTNFACE));
      pl_draw_3d_rect(dc, r, 0);
    }
    pl_draw_arrow(dc, &g.up, g.vert ? 0 : 2);
    pl_draw_arrow(dc, &g.down, g.vert ? 1 : 3);
  }
}

// Turns a click into a scroll message for the window itself. The position is not changed here;
// that is up to the window's own handling of WM_VSCROLL or WM_HSCROLL.
void pl_scroll_click(PlWindow *w, int bar, POINT screen) {
  RECT wr;
  GetWindowRect(w->h, &wr);
  // bar_geom works in window coordinates, so the window's screen origin is taken off first.
  POINT p = {screen.x - wr.left, screen.y - wr.top};
  BarGeom g;
  bar_geom(w, bar, &g);
  UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  int code;
  if (PtInRect(&g.up, p)) code = SB_LINEUP;
  else if (PtInRect(&g.down, p)) code = SB_LINEDOWN;
  else if (PtInRect(&g.thumb, p)) return;
  else if (g.vert ? p.y < g.thumb.top : p.x < g.thumb.left) code = SB_PAGEUP;
  else code = SB_PAGEDOWN;
  HWND h = w->h;
  SendMessageA(h, msg, MAKEWPARAM(code, 0), 0);
  // The handler of the first message may have destroyed the window.
  if (pl_win(h)) SendMessageA(h, msg, SB_ENDSCROLL, 0);
}

// ---------------------------------------------------------------------------
// Buttons
struct Button {
  CtlBase b;
  // check is 0 or 1, or 2 for the third state. tracking lasts from mouse press to release; pushed
  // is the look and may drop to 0 in between, while the pointer is outside the button.
  int check, pushed, focus, tracking;
};

static void button_paint(HWND h, Button *bt) {
  PlWindow *w = pl_win(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  int type = (int)(w->style & BS_TYPEMASK);
  HGDIOBJ of = SelectObject(dc, ctl_font(h));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (w->style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT));
  char text[256];
  GetWindowTextA(h, text, sizeof text);
  // The parent paints an owner-drawn button; it gets the state as ODS_ flags and the device
  // context that BeginPaint returned.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di;
    memset(&di, 0, sizeof di);
    di.CtlType = ODT_BUTTON;
    di.CtlID = (UINT)w->id;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (bt->pushed ? ODS_SELECTED : 0) | (bt->focus ? ODS_FOCUS : 0) | ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
    di.hwndItem = h;
    di.hDC = dc;
    di.rcItem = r;
    if (w->parent) SendMessageA(w->parent->h, WM_DRAWITEM, (WPARAM)w->id, (LPARAM)&di);
  } else if (type == BS_GROUPBOX) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    // The frame starts at half the text height, so its top line runs through the middle of the
    // caption. The second frame, one pixel further right and down, makes the line look engraved.
    RECT fr = {r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
    RECT a = fr;
    FrameRect(dc, &a, GetSysColorBrush(COLOR_BTNSHADOW));
    OffsetRect(&a, 1, 1);
    FrameRect(dc, &a, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    SIZE sz;
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &sz);
    // Clears a gap in the top line, 8 pixels from the left and 4 wider than the caption, which
    // leaves 2 pixels on either side of the text.
    RECT tr = {r.left + 8, r.top, r.left + 12 + sz.cx, r.top + tm.tmHeight};
    FillRect(dc, &tr, GetSysColorBrush(COLOR_BTNFACE));
    tr.left += 2;
    DrawTextA(dc, text, -1, &tr, DT_LEFT | DT_SINGLELINE);
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
             type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The 13 pixel box is centred: a client height of 21 puts it at y = 4.
    int box = 13, y = (r.bottom - box) / 2;
    RECT br = {0, y, box, y + box};
    int radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    if (radio) {
      HGDIOBJ ob = SelectObject(dc, GetStockObject(WHITE_BRUSH));
      HPEN sp = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      HGDIOBJ op = SelectObject(dc, sp);
      Ellipse(dc, br.left, br.top, br.right, br.bottom);
      if (bt->check) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        Ellipse(dc, br.left + 4, br.top + 4, br.right - 4, br.bottom - 4);
      }
      // sp must be selected out before it is deleted below, whichever stock objects the dot put in
      // its place.
      SelectObject(dc, op);
      SelectObject(dc, ob);
      DeleteObject(sp);
    } else {
      FillRect(dc, &br, bt->pushed ? GetSysColorBrush(COLOR_BTNFACE) : (HBRUSH)GetStockObject(WHITE_BRUSH));
      pl_draw_3d_rect(dc, &br, 1);
      if (bt->check) {
        HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
        // Three copies of the stroke, one pixel apart, make the check mark three pixels thick.
        for (int i = 0; i < 3; ++i) {
          MoveToEx(dc, 3, y + 5 + i, NULL);
          LineTo(dc, 5, y + 7 + i);
          LineTo(dc, 10, y + 2 + i);
        }
        SelectObject(dc, op);
      }
    }
    RECT tr = {box + 4, 0, r.right, r.bottom};
    DrawTextA(dc, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (bt->focus) {
      RECT fr = tr;
      // Measures the text to fit the focus frame around it, then moves the frame down to match
      // DT_VCENTER: a text height of 13 in a client height of 21 gives an offset of 4.
      DrawTextA(dc, text, -1, &fr, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
      OffsetRect(&fr, 0, (r.bottom - (fr.bottom - fr.top)) / 2 - fr.top);
      InflateRect(&fr, 1, 0);
      DrawFocusRect(dc, &fr);
    }
  } else {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT e = r;
    // The default button gets a black outer frame, and the raised edge moves in by one pixel to
    // make room for it.
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &e, (HBRUSH)GetStockObject(BLACK_BRUSH));
      InflateRect(&e, -1, -1);
    }
    if (bt->pushed) {
      FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      pl_draw_3d_rect(dc, &e, 0);
    }
    RECT tr = r;
    if (bt->pushed) OffsetRect(&tr, 1, 1);
    DrawTextA(dc, text, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (bt->focus) {
      RECT fr = r;
      InflateRect(&fr, -4, -4);
      DrawFocusRect(dc, &fr);
    }
  }
  SelectObject(dc, of);
  EndPaint(h, &ps);
}

// Common end of a mouse click, the space key and BM_CLICK. The new state is stored before the
// parent is told, so a handler that asks for BM_GETCHECK sees the result. Nothing touches bt after
// notify.
static void button_click(HWND h, Button *bt) {
  PlWindow *w = pl_win(h);
  int type = (int)(w->style & BS_TYPEMASK);
  // Only the automatic types change by themselves. A plain check box or radio button just
  // notifies, and the parent sets its state with BM_SETCHECK. Three-state boxes go 0, 1, 2 and
  // back to 0.
  if (type == BS_AUTOCHECKBOX) bt->check = !bt->check;
  else if (type == BS_AUTO3STATE) bt->check = (bt->check + 1) % 3;
  else if (type == BS_AUTORADIOBUTTON && w->parent) {
    // Check this one and clear the others of its group: from the nearest
    // WS_GROUP item at or before it in dialog order (children are kept
    // last made first, so earlier items are further along next) up to the
    // next WS_GROUP item.
    PlWindow *c = w;
    while (c->next && !(c->style & WS_GROUP)) c = c->next;
    // The list runs from last made to first, so prev leads forward in dialog order. The test x !=
    // c lets the starting item through, which may itself carry WS_GROUP.
    for (PlWindow *x = c; x; x = x->prev) {
      if (x != c && (x->style & WS_GROUP)) break;
      if ((x->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && x != w) SendMessageA(x->h, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    bt->check = 1;
  }
  InvalidateRect(h, NULL, TRUE);
  notify(h, BN_CLICKED);
}

static LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  Button *bt = (Button *)pl_ctl_record(h, msg, sizeof(Button), free);
  PlWindow *w = pl_win(h);
  // On WM_NCCREATE a record that is still missing means the allocation failed, and FALSE refuses
  // the window. Otherwise the message goes on to the default handling.
  if (!bt) return msg == WM_NCCREATE && !w->ctl ? FALSE : DefWindowProcA(h, msg, wp, lp);
  int type = (int)(w->style & BS_TYPEMASK);
  switch (msg) {
    case WM_PAINT: button_paint(h, bt); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: bt->b.font = (HFONT)wp; if (lp) InvalidateRect(h, NULL, TRUE); return 0;
    case WM_GETFONT: return (LRESULT)bt->b.font;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      InvalidateRect(h, NULL, TRUE);
      return r;
    }
    case WM_GETDLGCODE: {
      // The dialog code uses these answers to find the default button and to treat radio buttons
      // as a group.
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second press of a fast pair arrives as a double click.
    // Treating it as a plain press keeps that click from being lost.
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      SetFocus(h);
      SetCapture(h);
      bt->pushed = 1;
      bt->tracking = 1;
      InvalidateRect(h, NULL, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (bt->tracking) {
        RECT r;
        GetClientRect(h, &r);
        POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // While the mouse is held the button springs up when the pointer leaves it and goes down
        // again on return; it is repainted only on a change.
        int in = PtInRect(&r, p);
        if (in != bt->pushed) { bt->pushed = in; InvalidateRect(h, NULL, TRUE); }
      }
      return 0;
    case WM_LBUTTONUP:
      if (bt->tracking) {
        // The state is saved, and tracking cleared, before ReleaseCapture, so the
        // WM_CAPTURECHANGED that follows finds nothing to cancel. If the pointer was outside at
        // release, was is 0 and no click is made.
        int was = bt->pushed;
        bt->tracking = 0;
        bt->pushed = 0;
        ReleaseCapture();
        InvalidateRect(h, NULL, TRUE);
        if (was) button_click(h, bt);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the mouse in the middle of a press, so the press is dropped
      // without a click.
      if (bt->tracking && (HWND)lp != h) { bt->tracking = 0; bt->pushed = 0; InvalidateRect(h, NULL, TRUE); }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE) { bt->pushed = 1; InvalidateRect(h, NULL, TRUE); }
      return 0;
    case WM_KEYUP:
      // The space key clicks on release. Losing the focus clears pushed, so a key released after
      // that does nothing.
      if (wp == VK_SPACE && bt->pushed) { bt->pushed = 0; button_click(h, bt); }
      return 0;
    case WM_SETFOCUS: bt->focus = 1; InvalidateRect(h, NULL, TRUE); return 0;
    case WM_KILLFOCUS: bt->focus = 0; bt->pushed = 0; InvalidateRect(h, NULL, TRUE); return 0;
    case WM_ENABLE: InvalidateRect(h, NULL, TRUE); return 0;
    case BM_GETCHECK: return bt->check;
    // Setting the state from outside does not notify the parent, so a parent can do it from its
    // own BN_CLICKED handler without starting a loop.
    case BM_SETCHECK: if (bt->check != (int)wp) { bt->check = (int)wp; InvalidateRect(h, NULL, TRUE); } return 0;
    case BM_GETSTATE: return bt->check | (bt->pushed ? BST_PUSHED : 0) | (bt->focus ? BST_FOCUS : 0);
    case BM_SETSTATE: bt->pushed = wp != 0; InvalidateRect(h, NULL, TRUE); return 0;
    case BM_SETSTYLE:
      // Swaps the type bits alone; the window style bits stay. This can turn a push button into
      // the default one and back.
      w->style = (w->style & ~BS_TYPEMASK) | ((DWORD)wp & BS_TYPEMASK);
      if (lp) InvalidateRect(h, NULL, TRUE);
      return 0;
    case BM_CLICK: button_click(h, bt); return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Static controls
static LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  CtlBase *cb = (CtlBase *)pl_ctl_record(h, msg, sizeof(CtlBase), free);
  PlWindow *w = pl_win(h);
  if (!cb) return msg == WM_NCCREATE && !w->ctl ? FALSE : DefWindowProcA(h, msg, wp, lp);
  switch (msg) {
    case WM_SETFONT: cb->font = (HFONT)wp; if (lp) InvalidateRect(h, NULL, TRUE); return 0;
    case WM_GETFONT: return (LRESULT)cb->font;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcA(h, msg, wp, lp);
      InvalidateRect(h, NULL, TRUE);
      return r;
    }
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Mouse input passes through to the window underneath, so labels and frames do not take clicks
    // meant for what they cover.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      int type = (int)(w->style & SS_TYPEMASK);
      // The parent may return a background brush and may set the text colour on dc while it
      // handles this message. For that reason no text colour is set here.
      HBRUSH bg = w->parent ? (HBRUSH)SendMessageA(w->parent->h, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)h) : NULL;
      if (!pl_win(h)) return 0;
      switch (type) {
        case SS_BLACKRECT: FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)); break;
        case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); break;
        case SS_WHITERECT: FillRect(dc, &r, (HBRUSH)GetStockObject(WHITE_BRUSH)); break;
        case SS_BLACKFRAME: FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)); break;
        case SS_OWNERDRAW: {
          DRAWITEMSTRUCT di;
          memset(&di, 0, sizeof di);
          di.CtlType = ODT_STATIC;
          di.CtlID = (UINT)w->id;
          di.itemAction = ODA_DRAWENTIRE;
          di.hwndItem = h;
          di.hDC = dc;
          di.rcItem = r;
          if (w->parent) SendMessageA(w->parent->h, WM_DRAWITEM, (WPARAM)w->id, (LPARAM)&di);
          break;
        }
        default: {
          FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_BTNFACE));
          HGDIOBJ of = SelectObject(dc, cb->font ? cb->font : (HFONT)GetStockObject(DEFAULT_GUI_FONT));
          SetBkMode(dc, TRANSPARENT);
          UINT fmt = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
          // Text wraps in the ordinary styles; SS_LEFTNOWORDWRAP and SS_SIMPLE stay on one line
          // unless the text itself has breaks.
          if (type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) fmt |= DT_WORDBREAK;
          if (w->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
          fmt |= DT_EXPANDTABS;
          DrawTextA(dc, w->title, -1, &r, fmt);
          SelectObject(dc, of);
        }
      }
      if (w->style & SS_SUNKEN) pl_draw_3d_rect(dc, &r, 1);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Edit fields
struct Edit {
  CtlBase b;
  // Owned by the record and kept zero-terminated. len leaves the zero out and cap counts it.
  char *text;
  int len, cap, limit;
  // The anchor may lie on either side of the caret, so users of the selection sort the two first.
  // Equal values mean nothing is selected.
  int caret, anchor;  // selection from anchor to caret
  int scroll;         // first visible pixel column
  int focus, tracking;
};

// Makes room for n characters and the zero. The size starts at 64 and doubles: n = 100 gives 128.
// On failure the old text stays valid. The buffer may move, so pointers into e->text do not
// survive the call.
static int edit_reserve(Edit *e, int n) {
  if (n + 1 <= e->cap) return 1;
  int nc = e->cap ? e->cap * 2 : 64;
  while (nc < n + 1) nc *= 2;
  char *t = (char *)realloc(e->text, (size_t)nc);
  if (!t) return 0;
  e->text = t;
  e->cap = nc;
  return 1;
}

// Stored as the window's ctl_free, because a plain free of the record would leave the text buffer
// behind.
static void edit_free(void *p) {
  Edit *e = (Edit *)p;
  free(e->text);
  free(e);
}

static HFONT edit_font(Edit *e) { return e->b.font ? e->b.font : (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

// Width of the first pos characters, counted from the start of the text; callers take e->scroll
// off to get a place in the window.
static int edit_x_of(HWND h, Edit *e, int pos) {
  HDC dc = GetDC(h);
  HGDIOBJ of = SelectObject(dc, edit_font(e));
  SIZE sz;
  GetTextExtentPoint32A(dc, e->text, pos, &sz);
  SelectObject(dc, of);
  ReleaseDC(h, dc);
  return (int)sz.cx;
}

static int edit_pos_at(HWND h, Edit *e, int x) {
  HDC dc = GetDC(h);
  HGDIOBJ of = SelectObject(dc, edit_font(e));
  int best = e->len, acc = 0;
  for (int i = 0; i < e->len; ++i) {
    SIZE sz;
    GetTextExtentPoint32A(dc, e->text + i, 1, &sz);
    // The caret goes before a character when x falls in its left half. With widths of 8, x = 3
    // gives position 0 and x = 5 gives 1. Past the last character the result is the length.
    if (x < acc + sz.cx / 2) { best = i; break; }
    acc += (int)sz.cx;
  }
  SelectObject(dc, of);
  ReleaseDC(h, dc);
  return best;
}

static void edit_place_caret(HWND h, Edit *e) {
  // The caret is shared between windows, so a field without the focus must not move it. The scroll
  // position is then brought up to date when the focus returns.
  if (!e->focus) return;
  RECT r;
  GetClientRect(h, &r);
  int x = edit_x_of(h, e, e->caret);
  int width = r.right - 4;
  // Scrolls just far enough to show the caret, with 2 pixels kept free on each side. For a width
  // of 100 and a caret at 130, scroll becomes 30.
  if (x - e->scroll > width) e->scroll = x - width;
  if (x - e->scroll < 0) e->scroll = x;
  SetCaretPos(2 + x - e->scroll, 1);
}

static void edit_changed(HWND h, Edit *e) {
  edit_place_caret(h, e);
  InvalidateRect(h, NULL, TRUE);
  notify(h, EN_UPDATE);
  // The EN_UPDATE handler may have destroyed the field. e may be gone after this function as well,
  // so callers return without using it.
  if (pl_win(h)) notify(h, EN_CHANGE);
}

// Replaces the selected part, from a up to b, by n characters of s. Deleting is the case n = 0. It
// neither repaints nor notifies; the caller does both through edit_changed. s must not point into
// the field's own text, which may move.
static void edit_replace_sel(HWND h, Edit *e, const char *s, int n) {
  PlWindow *w = pl_win(h);
  int a = e->anchor < e->caret ? e->anchor : e->caret, b = e->anchor < e->caret ? e->caret : e->anchor;
  int limit = e->limit > 0 ? e->limit : 30000;
  // Cuts the new text to what the limit leaves: limit 10, length 9, 2 selected and 5 to insert
  // gives n = 10 - 7 = 3.
  if (e->len - (b - a) + n > limit) n = limit - (e->len - (b - a));
  // The text can already be over the limit, because WM_SETTEXT does not apply it; the room left is
  // then negative.
  if (n < 0) n = 0;
  if (!edit_reserve(e, e->len - (b - a) + n)) return;
  // The tail moves before the new characters are written, or a longer insert would overwrite it.
  // The terminator is not moved and is set again below.
  memmove(e->text + a + n, e->text + b, (size_t)(e->len - b));
  for (int i = 0; i < n; ++i) {
    char c = s[i];
    if (w->style & ES_UPPERCASE) c = (char)toupper((unsigned char)c);
    if (w->style & ES_LOWERCASE) c = (char)tolower((unsigned char)c);
    e->text[a + i] = c;
  }
  e->len = e->len - (b - a) + n;
  e->text[e->len] = 0;
  e->caret = e->anchor = a + n;
}

static void edit_copy(HWND h, Edit *e) {
  int a = e->anchor < e->caret ? e->anchor : e->caret, b = e->anchor < e->caret ? e->caret : e->anchor;
  // Without a selection the clipboard keeps what it holds.
  if (a == b || !OpenClipboard(h)) return;
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (size_t)(b - a) + 1);
  if (g) {
    char *p = (char *)GlobalLock(g);
    memcpy(p, e->text + a, (size_t)(b - a));
    p[b - a] = 0;
    GlobalUnlock(g);
    // From here on the clipboard owns the memory, so it is not freed.
    SetClipboardData(CF_TEXT, g);
  }
  CloseClipboard();
}

static void edit_paint(HWND h, Edit *e) {
  PlWindow *w = pl_win(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  int ro = (w->style & ES_READONLY) || (w->style & WS_DISABLED);
  FillRect(dc, &r, ro ? GetSysColorBrush(COLOR_BTNFACE) : GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ of = SelectObject(dc, edit_font(e));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, (w->style & WS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT));
  RECT clip = {2, 0, r.right - 1, r.bottom};
  const char *shown = e->text;
  char *stars = NULL;
  if (w->style & ES_PASSWORD) {
    stars = (char *)malloc((size_t)e->len + 1);
    if (stars) { memset(stars, '*', (size_t)e->len); stars[e->len] = 0; shown = stars; }
  }
  if (w->style & ES_MULTILINE) {
    RECT tr = {2, 1, r.right - 2, r.bottom};
    DrawTextA(dc, shown, e->len, &tr, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DT_EXPANDTABS);
  } else {
    // Drawing starts left of the field by the scrolled amount, and the clip rectangle keeps the
    // text off the margins.
    ExtTextOutA(dc, 2 - e->scroll, 1, ETO_CLIPPED, &clip, shown, (UINT)e->len, NULL);
    int a = e->anchor < e->caret ? e->anchor : e->caret, b = e->anchor < e->caret ? e->caret : e->anchor;
    if (e->focus && a != b) {
      int x0 = edit_x_of(h, e, a), x1 = edit_x_of(h, e, b);
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      RECT sel = {2 + x0 - e->scroll, 1, 2 + x1 - e->scroll, 1 + tm.tmHeight};
      // The selection is shown by inverting pixels already drawn, so this must follow the text.
      // Cutting it to clip keeps a selection that runs out of view inside the field.
      IntersectRect(&sel, &sel, &clip);
      InvertRect(dc, &sel);
    }
  }
  free(stars);
  SelectObject(dc, of);
  EndPaint(h, &ps);
}

static LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  Edit *e = w ? (Edit *)w->ctl : NULL;
  if (!e) {
    if (msg == WM_NCCREATE && w) {
      // The record is made here and not by pl_ctl_record, because it also needs a text buffer
      // before any other message can use it. edit_reserve(ne, 0) already allocates, so text is not
      // null from then on.
      Edit *ne = (Edit *)calloc(1, sizeof(Edit));
      if (!ne || !edit_reserve(ne, 0)) { free(ne); return FALSE; }
      ne->text[0] = 0;
      w->ctl = ne;
      w->ctl_free = edit_free;
      const CREATESTRUCTA *cs = (const CREATESTRUCTA *)lp;
      if (cs && cs->lpszName) {
        int n = (int)strlen(cs->lpszName);
        if (edit_reserve(ne, n)) {
          memcpy(ne->text, cs->lpszName, (size_t)n + 1);
          ne->len = n;
        }
      }
    }
    return DefWindowProcA(h, msg, wp, lp);
  }
  int ro = (w->style & ES_READONLY) != 0;
  switch (msg) {
    case WM_PAINT: edit_paint(h, e); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: e->b.font = (HFONT)wp; if (lp) InvalidateRect(h, NULL, TRUE); return 0;
    case WM_GETFONT: return (LRESULT)e->b.font;
    // A multi-line field asks for all keys, so that Enter reaches it and does not press the
    // dialog's default button.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | ((w->style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
    case WM_SETTEXT: {
      const char *s = lp ? (const char *)lp : "";
      int n = (int)strlen(s);
      if (!edit_reserve(e, n)) return FALSE;
      memcpy(e->text, s, (size_t)n + 1);
      e->len = n;
      e->caret = e->anchor = 0;
      e->scroll = 0;
      // The default handling keeps the window's own title in step with the field's text.
      DefWindowProcA(h, msg, wp, lp);
      // Setting the text from the program notifies the parent too, so an EN_CHANGE handler that
      // sets the text again comes back in here.
      edit_changed(h, e);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      // wp counts the terminating zero: a buffer of 5 receives at most 4 characters.
      int n = e->len < (int)wp - 1 ? e->len : (int)wp - 1;
      memcpy((char *)lp, e->text, (size_t)n);
      ((char *)lp)[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH: return e->len;
    case WM_SETFOCUS: {
      // Must be set before edit_place_caret, which does nothing for a field without the focus. The
      // caret is created first, in the height of the font, and shown once it is in place.
      e->focus = 1;
      HDC dc = GetDC(h);
      HGDIOBJ of = SelectObject(dc, edit_font(e));
      TEXTMETRICA tm;
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, of);
      ReleaseDC(h, dc);
      CreateCaret(h, NULL, 1, tm.tmHeight);
      edit_place_caret(h, e);
      ShowCaret(h);
      InvalidateRect(h, NULL, TRUE);
      notify(h, EN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS:
      e->focus = 0;
      DestroyCaret();
      InvalidateRect(h, NULL, TRUE);
      notify(h, EN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      // SetFocus runs focus handlers in other windows, and one of them may have destroyed this
      // field.
      if (!pl_win(h)) return 0;
      // Taking off the 2 pixel margin and adding the scroll turns the window position into a place
      // in the text. Caret and anchor meet there, which drops an old selection.
      e->caret = e->anchor = edit_pos_at(h, e, GET_X_LPARAM(lp) - 2 + e->scroll);
      e->tracking = 1;
      SetCapture(h);
      edit_place_caret(h, e);
      InvalidateRect(h, NULL, TRUE);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (e->tracking) {
        // Only the caret follows the mouse; the anchor stays where the button went down, and the
        // stretch between them is the selection.
        e->caret = edit_pos_at(h, e, GET_X_LPARAM(lp) - 2 + e->scroll);
        edit_place_caret(h, e);
        InvalidateRect(h, NULL, TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e->tracking) { e->tracking = 0; ReleaseCapture(); }
      return 0;
    case WM_KEYDOWN: {
      int shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      int moved = 1;
      switch (wp) {
        case VK_LEFT: if (e->caret > 0) e->caret--; break;
        case VK_RIGHT: if (e->caret < e->len) e->caret++; break;
        case VK_HOME: e->caret = 0; break;
        case VK_END: e->caret = e->len; break;
        case VK_DELETE:
          if (ro) return 0;
          // With nothing selected, Delete first selects the character after the caret and then
          // removes it as a selection. At the end of the text nothing is selected and nothing
          // goes.
          if (e->caret == e->anchor && e->caret < e->len) e->anchor = e->caret + 1;
          edit_replace_sel(h, e, "", 0);
          edit_changed(h, e);
          return 0;
        case VK_INSERT:
          if (shift && !ro) SendMessageA(h, WM_PASTE, 0, 0);
          else if (ctrl) SendMessageA(h, WM_COPY, 0, 0);
          return 0;
        default: moved = 0;
      }
      if (moved) {
        // Holding Shift leaves the anchor behind and so extends the selection; without it the
        // anchor follows and the selection is dropped.
        if (!shift) e->anchor = e->caret;
        edit_place_caret(h, e);
        InvalidateRect(h, NULL, TRUE);
      }
      return 0;
    }
    case WM_CHAR: {
      char c = (char)wp;
      // Ctrl+C, Ctrl+V and Ctrl+X arrive as characters 3, 22 and 24. They are handled before the
      // read-only test so that copying still works in a read-only field.
      if (c == 3) { SendMessageA(h, WM_COPY, 0, 0); return 0; }
      if (c == 22) { if (!ro) SendMessageA(h, WM_PASTE, 0, 0); return 0; }
      if (c == 24) { if (!ro) SendMessageA(h, WM_CUT, 0, 0); return 0; }
      if (ro) return 0;
      if (c == 8) {
        // Backspace selects the character before the caret and removes it, the mirror of Delete.
        if (e->caret == e->anchor && e->caret > 0) e->anchor = e->caret - 1;
        edit_replace_sel(h, e, "", 0);
        edit_changed(h, e);
        return 0;
      }
      if (c == '\r' || c == '\n') {
        if (!(w->style & ES_MULTILINE)) return 0;
        edit_replace_sel(h, e, "\r\n", 2);
        edit_changed(h, e);
        return 0;
      }
      if ((unsigned char)c < 32 && c != '\t') return 0;
      if ((w->style & ES_NUMBER) && !isdigit((unsigned char)c)) { MessageBeep(0); return 0; }
      edit_replace_sel(h, e, &c, 1);
      edit_changed(h, e);
      return 0;
    }
    case WM_COPY: edit_copy(h, e); return 0;
    case WM_CUT:
      edit_copy(h, e);
      edit_replace_sel(h, e, "", 0);
      edit_changed(h, e);
      return 0;
    case WM_CLEAR:
      edit_replace_sel(h, e, "", 0);
      edit_changed(h, e);
      return 0;
    case WM_PASTE: {
      if (!OpenClipboard(h)) return 0;
      HGLOBAL g = (HGLOBAL)GetClipboardData(CF_TEXT);
      const char *s = g ? (const char *)GlobalLock(g) : NULL;
      if (s) {
        // The length is bounded by the size of the block, in case its text has no terminating
        // zero.
        int n = (int)strnlen(s, GlobalSize(g));
        if (!(w->style & ES_MULTILINE)) {
          // A single-line field takes the first line only.
          for (int i = 0; i < n; ++i)
            if (s[i] == '\r' || s[i] == '\n') { n = i; break; }
        }
        edit_replace_sel(h, e, s, n);
        GlobalUnlock(g);
      }
      // The clipboard is closed before the parent hears of the change, so its handler can open it.
      CloseClipboard();
      edit_changed(h, e);
      return 0;
    }
    case EM_GETSEL:
      if (wp) *(DWORD *)wp = (DWORD)(e->anchor < e->caret ? e->anchor : e->caret);
      if (lp) *(DWORD *)lp = (DWORD)(e->anchor < e->caret ? e->caret : e->anchor);
      // The return value has 16 bits for each end; the two pointers receive the full numbers.
      return MAKELONG(e->anchor < e->caret ? e->anchor : e->caret, e->anchor < e->caret ? e->caret : e->anchor);
    case EM_SETSEL: {
      int a = (int)(INT_PTR)wp, b = (int)lp;
      // A negative start drops the selection at the caret. A negative end means the end of the
      // text, so 0 and -1 select everything.
      if (a < 0) { a = b = e->caret; }
      if (b < 0 || b > e->len) b = e->len;
      if (a > e->len) a = e->len;
      e->anchor = a;
      e->caret = b;
      edit_place_caret(h, e);
      InvalidateRect(h, NULL, TRUE);
      return 0;
    }
    case EM_REPLACESEL: {
      const char *s = lp ? (const char *)lp : "";
      edit_replace_sel(h, e, s, (int)strlen(s));
      edit_changed(h, e);
      return 0;
    }
    case EM_LIMITTEXT: e->limit = (int)wp; return 0;
    case EM_SETREADONLY:
      if (wp) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      InvalidateRect(h, NULL, TRUE);
      return TRUE;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// List boxes
struct LbItem {
  // Null in an owner-drawn list without LBS_HASSTRINGS; data then holds the value that was passed
  // in place of a string.
  char *text;
  ULONG_PTR data;
  int selected;  // multiple- and extended-selection lists
};
struct ListBox {
  CtlBase b;
  LbItem *items;
  // sel is the chosen item of a single-selection list and the focus item of a multiple one, -1 for
  // none. top is the first row shown, and item_h the row height in pixels.
  int n, cap, sel, top, item_h, focus;
  int anchor;  // where a Shift click's range starts (extended selection)
};

static int lb_multi(HWND h) {
  PlWindow *w = pl_win(h);
  return w && (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

static int lb_is_selected(HWND h, const ListBox *l, int i) {
  if (i < 0 || i >= l->n) return 0;
  return lb_multi(h) ? l->items[i].selected : i == l->sel;
}

static void lb_free(void *p) {
  ListBox *l = (ListBox *)p;
  // Frees the string copies. The data values belong to the program and are left alone.
  for (int i = 0; i < l->n; ++i) free(l->items[i].text);
  free(l->items);
  free(l);
}

static int lb_visible(HWND h, ListBox *l) {
  RECT r;
  GetClientRect(h, &r);
  // Counts whole rows: 68 pixels with a row height of 13 give 5. The result is at least 1, so
  // paging moves even in a very low list.
  int v = l->item_h > 0 ? r.bottom / l->item_h : 1;
  return v < 1 ? 1 : v;
}

static void lb_update_scroll(HWND h, ListBox *l) {
  PlWindow *w = pl_win(h);
  if (!w || !(w->style & WS_VSCROLL)) return;
  // With the visible rows as the page, the last scroll position puts the last item at the bottom:
  // 20 items and 5 rows give 19 - 4 = 15.
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, l->n > 0 ? l->n - 1 : 0, (UINT)lb_visible(h, l), l->top, 0};
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

static void lb_ensure_visible(HWND h, ListBox *l, int i) {
  int v = lb_visible(h, l);
  if (i < l->top) l->top = i;
  // Scrolls just enough to make i the last whole row: item 7 with 5 rows visible gives top = 3,
  // showing 3 to 7.
  if (i >= l->top + v) l->top = i - v + 1;
  if (l->top < 0) l->top = 0;
  lb_update_scroll(h, l);
}

static int lb_insert(HWND h, ListBox *l, int at, const char *text, ULONG_PTR data) {
  PlWindow *w = pl_win(h);
  if (l->n == l->cap) {
    int nc = l->cap ? l->cap * 2 : 16;
    LbItem *ni = (LbItem *)realloc(l->items, sizeof(LbItem) * (size_t)nc);
    if (!ni) return LB_ERRSPACE;
    l->items = ni;
    l->cap = nc;
  }
  int strings = !(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w->style & LBS_HASSTRINGS);
  char *t = NULL;
  if (strings) {
    t = strdup(text ? text : "");
    if (!t) return LB_ERRSPACE;
  }
  // An index outside the list means the item goes at the end, or to its sorted place with
  // LBS_SORT. A valid index is used as it is, even in a sorted list.
  if (at < 0 || at > l->n) {
    at = l->n;
    if ((w->style & LBS_SORT) && strings) {
      at = 0;
      while (at < l->n && strcasecmp(l->items[at].text, t) <= 0) ++at;
    }
  }
  memmove(&l->items[at + 1], &l->items[at], sizeof(LbItem) * (size_t)(l->n - at));
  l->items[at].text = t;
  // Without strings the pointer argument is no text but the program's own value for the item.
  l->items[at].data = strings ? 0 : (ULONG_PTR)text;
  l->items[at].selected = 0;
  (void)data;
  l->n++;
  // Keeps the selection on the same item when one is put in before it: with sel = 2, inserting at
  // 2 makes it 3. A sel of -1 is below any index and stays.
  if (l->sel >= at) l->sel++;
  lb_update_scroll(h, l);
  InvalidateRect(h, NULL, TRUE);
  return at;
}

static void lb_paint(HWND h, ListBox *l) {
  PlWindow *w = pl_win(h);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ of = SelectObject(dc, l->b.font ? l->b.font : (HFONT)GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  int owner = (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  for (int i = l->top; i < l->n; ++i) {
    int y = (i - l->top) * l->item_h;
    // Stops at the first row that lies wholly below the client area, so a row that is partly
    // visible is still drawn.
    if (y >= r.bottom) break;
    RECT ir = {0, y, r.right, y + l->item_h};
    if (owner) {
      DRAWITEMSTRUCT di;
      memset(&di, 0, sizeof di);
      di.CtlType = ODT_LISTBOX;
      di.CtlID = (UINT)w->id;
      di.itemID = (UINT)i;
      di.itemAction = ODA_DRAWENTIRE;
      di.itemState = (lb_is_selected(h, l, i) ? ODS_SELECTED : 0) | (l->focus && i == l->sel ? ODS_FOCUS : 0);
      di.hwndItem = h;
      di.hDC = dc;
      di.rcItem = ir;
      di.itemData = l->items[i].data;
      if (w->parent) SendMessageA(w->parent->h, WM_DRAWITEM, (WPARAM)w->id, (LPARAM)&di);
      // The parent's drawing code has run; if it destroyed the list, l and w are gone.
      if (!pl_win(h)) return;
    } else {
      if (lb_is_selected(h, l, i)) {
        FillRect(dc, &ir, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      }
      RECT tr = ir;
      tr.left += 2;
      DrawTextA(dc, l->items[i].text, -1, &tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
      if (i == l->sel && l->focus) DrawFocusRect(dc, &ir);
    }
  }
  SelectObject(dc, of);
  EndPaint(h, &ps);
}

// Moves sel, scrolls it into view and repaints; -1 clears it. User input passes notify_change as
// 1, messages from the program pass 0, so a program setting the selection does not hear of it. The
// selected flags of a multiple-selection list are not touched.
static void lb_select(HWND h, ListBox *l, int i, int notify_change) {
  if (i < -1 || i >= l->n) return;
  int changed = i != l->sel;
  l->sel = i;
  if (i >= 0) lb_ensure_visible(h, l, i);
  InvalidateRect(h, NULL, TRUE);
  PlWindow *w = pl_win(h);
  if (changed && notify_change && (w->style & LBS_NOTIFY)) notify(h, LBN_SELCHANGE);
}

static LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  ListBox *l = w ? (ListBox *)w->ctl : NULL;
  if (!l) {
    if (msg == WM_NCCREATE && w) {
      ListBox *nl = (ListBox *)calloc(1, sizeof(ListBox));
      if (!nl) return FALSE;
      // A zeroed record would mean that the first item is selected, which is why the list makes
      // its own record and does not use pl_ctl_record.
      nl->sel = -1;
      w->ctl = nl;
      w->ctl_free = lb_free;
    }
    return DefWindowProcA(h, msg, wp, lp);
  }
  switch (msg) {
    case WM_CREATE: {
      HDC dc = GetDC(h);
      TEXTMETRICA tm;
      HGDIOBJ of = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, of);
      ReleaseDC(h, dc);
      l->item_h = tm.tmHeight;
      if ((w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && w->parent) {
        MEASUREITEMSTRUCT mi;
        memset(&mi, 0, sizeof mi);
        mi.CtlType = ODT_LISTBOX;
        mi.CtlID = (UINT)w->id;
        // The parent gets the font height as a starting value and may change it. This is asked
        // once, at creation, and the answer serves for all rows.
        mi.itemHeight = (UINT)l->item_h;
        SendMessageA(w->parent->h, WM_MEASUREITEM, (WPARAM)w->id, (LPARAM)&mi);
        if (mi.itemHeight > 0) l->item_h = (int)mi.itemHeight;
      }
      return 0;
    }
    case WM_PAINT: lb_paint(h, l); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT: {
      l->b.font = (HFONT)wp;
      // An owner-drawn list keeps the row height its parent chose; other lists follow the new
      // font.
      if (!(w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) {
        HDC dc = GetDC(h);
        HGDIOBJ of = SelectObject(dc, (HFONT)wp ? (HFONT)wp : (HFONT)GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm;
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, of);
        ReleaseDC(h, dc);
        l->item_h = tm.tmHeight;
      }
      if (lp) InvalidateRect(h, NULL, TRUE);
      return 0;
    }
    case WM_GETFONT: return (LRESULT)l->b.font;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: l->focus = 1; InvalidateRect(h, NULL, TRUE); if (w->style & LBS_NOTIFY) notify(h, LBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: l->focus = 0; InvalidateRect(h, NULL, TRUE); if (w->style & LBS_NOTIFY) notify(h, LBN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      if (!pl_win(h)) return 0;
      // Each row height below the top adds one item: y = 30 with rows of 13 and top = 4 gives 4 +
      // 2 = 6. A click below the last item gives an index past the end, which the tests below
      // ignore.
      int i = l->top + GET_Y_LPARAM(lp) / (l->item_h > 0 ? l->item_h : 1);
      if (i < l->n && lb_multi(h)) {
        // Multiple selection toggles the item; extended selection takes
        // the item alone, Ctrl toggles it, Shift selects the range from
        // the anchor.
        const int extended = (w->style & LBS_EXTENDEDSEL) != 0;
        const int ctrl = (wp & MK_CONTROL) != 0, shift = (wp & MK_SHIFT) != 0;
        if (!extended || ctrl) {
          l->items[i].selected = !l->items[i].selected;
          l->anchor = i;
        } else if (shift) {
          // Items may have been removed since the anchor was set, so one beyond the end falls back
          // to the first item.
          const int a = l->anchor < l->n ? l->anchor : 0;
          // The two halves of the test cover both directions: with the anchor at 5, a click on 2
          // selects 2 to 5. Items outside the range are cleared.
          for (int k = 0; k < l->n; ++k) l->items[k].selected = (k >= a && k <= i) || (k >= i && k <= a);
        } else {
          for (int k = 0; k < l->n; ++k) l->items[k].selected = k == i;
          l->anchor = i;
        }
        l->sel = -1;
        lb_select(h, l, i, 0);
        // Sent from here because a click on the same item can still change its flag, which
        // lb_select would not see as a change of selection.
        if (pl_win(h) && (w->style & LBS_NOTIFY)) notify(h, LBN_SELCHANGE);
      } else if (i < l->n) {
        lb_select(h, l, i, 1);
      }
      // By now the item is selected, so a parent can act on the double click by asking for the
      // current selection, as FileProc does.
      if (msg == WM_LBUTTONDBLCLK && pl_win(h) && (w->style & LBS_NOTIFY) && i < l->n) notify(h, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      // Movement starts from sel, so with nothing selected (-1) Up and Down both reach the first
      // item. Page keys move by the rows in view and stop at the ends of the list.
      int i = l->sel, v = lb_visible(h, l);
      switch (wp) {
        case VK_UP: i = i > 0 ? i - 1 : 0; break;
        case VK_DOWN: i = i + 1 < l->n ? i + 1 : l->n - 1; break;
        case VK_PRIOR: i = i - v > 0 ? i - v : 0; break;
        case VK_NEXT: i = i + v < l->n ? i + v : l->n - 1; break;
        case VK_HOME: i = 0; break;
        case VK_END: i = l->n - 1; break;
        default: return 0;
      }
      if (l->n > 0) lb_select(h, l, i, 1);
      return 0;
    }
    case WM_VSCROLL: {
      int v = lb_visible(h, l), t = l->top;
      switch (LOWORD(wp)) {
        case SB_LINEUP: t--; break;
        case SB_LINEDOWN: t++; break;
        case SB_PAGEUP: t -= v; break;
        case SB_PAGEDOWN: t += v; break;
        case SB_THUMBPOSITION: case SB_THUMBTRACK: t = (short)HIWORD(wp); break;
        default: return 0;
      }
      // The upper limit comes first: for a list shorter than its window n - v is negative, and the
      // next line brings it back to 0.
      if (t > l->n - v) t = l->n - v;
      if (t < 0) t = 0;
      l->top = t;
      lb_update_scroll(h, l);
      InvalidateRect(h, NULL, TRUE);
      return 0;
    }
    case LB_ADDSTRING: return lb_insert(h, l, -1, (const char *)lp, 0);
    // A negative index appends at the end without sorting, while LB_ADDSTRING passes -1 on and
    // lets a sorted list find the place.
    case LB_INSERTSTRING: return lb_insert(h, l, (int)(INT_PTR)wp < 0 ? l->n : (int)wp, (const char *)lp, 0);
    case LB_DELETESTRING: {
      int i = (int)wp;
      if (i < 0 || i >= l->n) return LB_ERR;
      free(l->items[i].text);
      memmove(&l->items[i], &l->items[i + 1], sizeof(LbItem) * (size_t)(l->n - i - 1));
      l->n--;
      // Removing the selected item clears the selection; removing one before it moves the index
      // down so that it stays on the same item.
      if (l->sel == i) l->sel = -1;
      else if (l->sel > i) l->sel--;
      if (l->top > 0 && l->top >= l->n) l->top = l->n - 1;
      lb_update_scroll(h, l);
      InvalidateRect(h, NULL, TRUE);
      return l->n;
    }
    case LB_RESETCONTENT:
      for (int i = 0; i < l->n; ++i) free(l->items[i].text);
      // The array itself is kept for the next items; only their strings are freed.
      l->n = 0;
      l->sel = -1;
      l->top = 0;
      lb_update_scroll(h, l);
      InvalidateRect(h, NULL, TRUE);
      return 0;
    case LB_SETCURSEL:
    case CB_SETCURSEL:
      // An index out of range clears the selection and reports an error. -1 passes this test and
      // clears it as well, and the value then returned is -1, the same as LB_ERR.
      if ((int)(INT_PTR)wp < -1 || (int)(INT_PTR)wp >= l->n) { lb_select(h, l, -1, 0); return LB_ERR; }
      lb_select(h, l, (int)(INT_PTR)wp, 0);
      return l->sel;
    case LB_GETCURSEL:
    case CB_GETCURSEL: return l->sel;
    case LB_SETSEL: {
      // lp -1: every item.  Only lists with multiple selection.
      if (!lb_multi(h)) return LB_ERR;
      const int i = (int)(INT_PTR)lp;
      if (i < -1 || i >= l->n) return LB_ERR;
      for (int k = 0; k < l->n; ++k)
        if (i == -1 || k == i) l->items[k].selected = wp != 0;
      InvalidateRect(h, NULL, TRUE);
      return 0;
    }
    case LB_GETSEL: {
      const int i = (int)(INT_PTR)wp;
      if (i < 0 || i >= l->n) return LB_ERR;
      return lb_is_selected(h, l, i);
    }
    case LB_GETSELCOUNT: {
      if (!lb_multi(h)) return LB_ERR;
      int c = 0;
      for (int k = 0; k < l->n; ++k) c += l->items[k].selected != 0;
      return c;
    }
    case LB_GETSELITEMS: {
      // Up to wp indices into the array at lp; the number written.
      if (!lb_multi(h) || !lp) return LB_ERR;
      int *out = (int *)lp, c = 0;
      for (int k = 0; k < l->n && c < (int)wp; ++k)
        if (l->items[k].selected) out[c++] = k;
      return c;
    }
    case LB_GETCOUNT: return l->n;
    case LB_GETTEXT: {
      int i = (int)wp;
      if (i < 0 || i >= l->n || !lp) return LB_ERR;
      // An item without a string gives back its value, so the buffer must hold a ULONG_PTR;
      // LB_GETTEXTLEN reports that same size.
      if (!l->items[i].text) { *(ULONG_PTR *)lp = l->items[i].data; return sizeof(ULONG_PTR); }
      // The message carries no buffer size. The caller must provide the length from LB_GETTEXTLEN
      // plus one for the zero.
      strcpy((char *)lp, l->items[i].text);
      return (LRESULT)strlen(l->items[i].text);
    }
    case LB_GETTEXTLEN: {
      int i = (int)wp;
      if (i < 0 || i >= l->n) return LB_ERR;
      return l->items[i].text ? (LRESULT)strlen(l->items[i].text) : (LRESULT)sizeof(ULONG_PTR);
    }
    case LB_GETITEMDATA: {
      int i = (int)wp;
      return i >= 0 && i < l->n ? (LRESULT)l->items[i].data : LB_ERR;
    }
    case LB_SETITEMDATA: {
      int i = (int)wp;
      if (i < 0 || i >= l->n) return LB_ERR;
      l->items[i].data = (ULONG_PTR)lp;
      return 0;
    }
    case LB_GETTOPINDEX: return l->top;
    case LB_SETTOPINDEX:
      // An empty list still accepts 0.
      if ((int)wp < 0 || (int)wp >= (l->n > 0 ? l->n : 1)) return LB_ERR;
      l->top = (int)wp;
      lb_update_scroll(h, l);
      InvalidateRect(h, NULL, TRUE);
      return 0;
    case LB_GETITEMHEIGHT: return l->item_h;
    case LB_SETITEMHEIGHT: if (lp > 0 && lp < 256) { l->item_h = (int)lp; InvalidateRect(h, NULL, TRUE); } return 0;
    case LB_GETITEMRECT: {
      int i = (int)wp;
      if (i < 0 || i >= l->n || !lp) return LB_ERR;
      RECT r;
      GetClientRect(h, &r);
      // In client coordinates relative to the first row shown: item 5 with top = 3 and rows of 13
      // spans 26 to 39. Items scrolled off the top get negative values.
      SetRect((RECT *)lp, 0, (i - l->top) * l->item_h, r.right, (i - l->top + 1) * l->item_h);
      return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
      const char *s = (const char *)lp;
      if (!s) return LB_ERR;
      size_t sl = strlen(s);
      int start = (int)(INT_PTR)wp;
      for (int k = 1; k <= l->n; ++k) {
        // Begins after the start item and wraps round to end with it: start 3 of 5 items tries 4,
        // 0, 1, 2, 3. A start of -1 begins at item 0, and adding n keeps the dividend from going
        // negative.
        int i = (start + k + l->n) % l->n;
        if (!l->items[i].text) continue;
        // LB_FINDSTRINGEXACT compares the whole text; the other two accept an item that begins
        // with s. Case is ignored in both.
        int hit = msg == LB_FINDSTRINGEXACT ? strcasecmp(l->items[i].text, s) == 0 : strncasecmp(l->items[i].text, s, sl) == 0;
        if (hit) {
          if (msg == LB_SELECTSTRING) lb_select(h, l, i, 0);
          return i;
        }
      }
      return LB_ERR;
    }
  }
  return DefWindowProcA(h, msg, wp, lp);
}

// A combo box is a list box shown open: its style becomes the list box's
// (sorted with CBS_SORT, always notifying) and its messages the list box's.
static LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  if (msg == WM_NCCREATE && w) {
    // CBS_SORT is read before the style is rewritten. The low 16 bits mean different things for
    // the two classes, so they are replaced as a whole, while the window style bits above them
    // stay.
    const DWORD list = LBS_NOTIFY | ((w->style & CBS_SORT) ? LBS_SORT : 0);
    w->style = (w->style & 0xFFFF0000u) | list;
  }
  switch (msg) {
    // Translates the messages that share their arguments with a list box message. CB_SETCURSEL and
    // CB_GETCURSEL are not listed because ListBoxProc has cases for them.
    case CB_ADDSTRING: msg = LB_ADDSTRING; break;
    case CB_GETCOUNT: msg = LB_GETCOUNT; break;
    case CB_GETLBTEXT: msg = LB_GETTEXT; break;
    case CB_GETLBTEXTLEN: msg = LB_GETTEXTLEN; break;
    case CB_RESETCONTENT: msg = LB_RESETCONTENT; break;
    case CB_FINDSTRINGEXACT: msg = LB_FINDSTRINGEXACT; break;
    case CB_SELECTSTRING: msg = LB_SELECTSTRING; break;
    default: break;
  }
  return ListBoxProc(h, msg, wp, lp);
}

// Gives code outside this file access to EditProc, which is static.
WNDPROC pl_edit_proc(void) { return EditProc; }

void pl_register_system_class(const char *name, WNDPROC proc, UINT style, int extra, HBRUSH background) {
  WNDCLASSA wc;
  // Zeroing leaves the fields not set here, such as the menu name and class extra bytes, at none.
  memset(&wc, 0, sizeof wc);
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.lpszClassName = name;
  wc.hCursor = LoadCursorA(NULL, strcmp(name, "EDIT") == 0 ? IDC_IBEAM : IDC_ARROW);
  wc.hbrBackground = background;
  // System classes stay registered until the layer stops.
  if (RegisterClassA(&wc)) pl_mark_system_class(name);
}

void pl_register_system_classes(void) {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive. STATIC goes without, since it lets the
  // mouse through. No background brush is given, because the procedures answer WM_ERASEBKGND
  // themselves and draw the background while painting.
  pl_register_system_class("BUTTON", ButtonProc, CS_DBLCLKS, 0, NULL);
  pl_register_system_class("STATIC", StaticProc, 0, 0, NULL);
  pl_register_system_class("EDIT", EditProc, CS_DBLCLKS, 0, NULL);
  pl_register_system_class("LISTBOX", ListBoxProc, CS_DBLCLKS, 0, NULL);
  pl_register_system_class("COMBOBOX", ComboBoxProc, CS_DBLCLKS, 0, NULL);
  pl_register_updown_class();
  pl_register_dialog_class();
  pl_register_menu_class();
}
