// Dialogs: window trees built from templates registered in code, the modal
// loop, keyboard navigation (IsDialogMessage), the default dialog procedure
// and the dialog item helpers.
#include "pl_internal.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

HWND pl_create_dialog_indirect(HINSTANCE inst, const PL_DIALOG_TEMPLATE *t, HWND owner, DLGPROC proc,
                               LPARAM param);
INT_PTR pl_dialog_box_indirect(HINSTANCE inst, const PL_DIALOG_TEMPLATE *t, HWND owner, DLGPROC proc,
                               LPARAM param);

static void base_units(HFONT f, int *bx, int *by) {
  HDC dc = GetDC(NULL);
  HGDIOBJ of = SelectObject(dc, f ? f : GetStockObject(SYSTEM_FONT));
  SIZE sz;
  static const char alpha[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32A(dc, alpha, 52, &sz);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, of);
  ReleaseDC(NULL, dc);
  *bx = (int)((sz.cx / 26 + 1) / 2);
  *by = tm.tmHeight;
}

LONG GetDialogBaseUnits(void) {
  int bx, by;
  base_units(NULL, &bx, &by);
  return MAKELONG(bx, by);
}

BOOL MapDialogRect(HWND dlg, LPRECT r) {
  PlWindow *w = pl_win(dlg);
  if (!w || !r) return FALSE;
  int bx, by;
  base_units(w->dlg_font, &bx, &by);
  r->left = MulDiv(r->left, bx, 4);
  r->right = MulDiv(r->right, bx, 4);
  r->top = MulDiv(r->top, by, 8);
  r->bottom = MulDiv(r->bottom, by, 8);
  return TRUE;
}

// Children are kept top first; dialog order is creation order, the reverse.
static PlWindow *dlg_next(PlWindow *c) { return c->prev; }
static PlWindow *dlg_prev(PlWindow *c) { return c->next; }
static PlWindow *dlg_first(PlWindow *d) {
  PlWindow *c = d->child;
  while (c && c->next) c = c->next;
  return c;
}
static PlWindow *dlg_last(PlWindow *d) { return d->child; }

static HWND first_tab(PlWindow *dlg) {
  for (PlWindow *c = dlg_first(dlg); c; c = dlg_next(c))
    if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return c->h;
  for (PlWindow *c = dlg_first(dlg); c; c = dlg_next(c))
    if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && !(SendMessageA(c->h, WM_GETDLGCODE, 0, 0) & DLGC_STATIC))
      return c->h;
  return NULL;
}

HWND GetNextDlgTabItem(HWND dh, HWND ch, BOOL previous) {
  PlWindow *d = pl_win(dh);
  if (!d || !d->child) return NULL;
  PlWindow *c = pl_win(ch);
  if (!c || c->parent != d) c = previous ? dlg_first(d) : dlg_last(d);
  PlWindow *start = c;
  do {
    c = previous ? dlg_prev(c) : dlg_next(c);
    if (!c) c = previous ? dlg_last(d) : dlg_first(d);
    if ((c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED)) return c->h;
  } while (c != start);
  return ch;
}

HWND GetNextDlgGroupItem(HWND dh, HWND ch, BOOL previous) {
  PlWindow *d = pl_win(dh), *c = pl_win(ch);
  if (!d || !c || c->parent != d) return NULL;
  // The group: from the nearest WS_GROUP item at or before c to the next one.
  PlWindow *g = c;
  while (!(g->style & WS_GROUP) && dlg_prev(g)) g = dlg_prev(g);
  PlWindow *end = dlg_next(g);
  while (end && !(end->style & WS_GROUP)) end = dlg_next(end);
  PlWindow *x = c;
  for (int guard = 0; guard < 4096; ++guard) {
    x = previous ? (x == g ? NULL : dlg_prev(x)) : dlg_next(x);
    if (!x || x == end) {
      if (previous) {
        x = g;
        while (dlg_next(x) && dlg_next(x) != end) x = dlg_next(x);
      } else {
        x = g;
      }
    }
    if (x == c) return ch;
    if ((x->style & WS_VISIBLE) && !(x->style & WS_DISABLED)) return x->h;
  }
  return ch;
}

static int default_id(PlWindow *d) {
  LRESULT r = SendMessageA(d->h, DM_GETDEFID, 0, 0);
  if (HIWORD(r) == 0x534B) return LOWORD(r);
  for (PlWindow *c = d->child; c; c = c->next)
    if ((c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && strcasecmp(c->cls->name, "BUTTON") == 0) return (int)c->id;
  return IDOK;
}

LRESULT DefDlgProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  if (!w) return 0;
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(h, &r);
      FillRect((HDC)wp, &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE: {
      HWND c = GetDlgItem(h, IDCANCEL);
      if (c && !IsWindowEnabled(c)) return 0;
      PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)c);
      return 0;
    }
    case WM_SETFOCUS: {
      HWND f = pl_win(w->dlg_focus) && IsChild(h, w->dlg_focus) ? w->dlg_focus : first_tab(w);
      if (f) SetFocus(f);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND f = lp ? (HWND)wp : GetNextDlgTabItem(h, GetFocus(), wp != 0);
      if (f) SetFocus(f);
      return 0;
    }
    case DM_GETDEFID: return 0;
    case WM_NCDESTROY:
      if (w->dlg_font && !pl_obj(w->dlg_font)->stock) DeleteObject(w->dlg_font);
      w->dlg_font = NULL;
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        HWND f = pl_win(w->dlg_focus) && IsChild(h, w->dlg_focus) ? w->dlg_focus : first_tab(w);
        if (f) SetFocus(f);
        else SetFocus(h);
      }
      return 0;
  }
  return DefWindowProcA(h, msg, wp, lp);
}

static LRESULT CALLBACK DialogWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  if (w && w->dlgproc) {
    DLGPROC p = w->dlgproc;
    INT_PTR r = p(h, msg, wp, lp);
    w = pl_win(h);
    if (!w) return r;
    if (r) {
      switch (msg) {
        case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLORSTATIC: case WM_INITDIALOG:
        case WM_QUERYDRAGICON:
          return r;
      }
      return w->dlg_result_word;
    }
  }
  return DefDlgProcA(h, msg, wp, lp);
}

void pl_register_dialog_class(void) {
  pl_register_system_class("#32770", DialogWndProc, CS_DBLCLKS | CS_SAVEBITS, 0, (HBRUSH)(COLOR_BTNFACE + 1));
}

HWND pl_create_dialog_indirect(HINSTANCE inst, const PL_DIALOG_TEMPLATE *t, HWND owner, DLGPROC proc, LPARAM param) {
  if (!t) return NULL;
  HFONT font = NULL;
  if (t->font_face) {
    int pt = t->point_size ? t->point_size : 8;
    font = CreateFontA(-MulDiv(pt, PL_LOGPIXELS, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                       VARIABLE_PITCH | FF_SWISS, t->font_face);
  }
  if (!font) font = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
  int bx, by;
  base_units(font, &bx, &by);
  DWORD style = t->style & ~WS_VISIBLE;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  DWORD ex = (t->style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  RECT in;
  pl_frame_metrics(style, ex, t->menu != NULL, &in);
  int cw = MulDiv(t->cx, bx, 4), ch = MulDiv(t->cy, by, 8);
  int ww = cw + in.left + in.right, wh = ch + in.top + in.bottom;
  int x = MulDiv(t->x, bx, 4), y = MulDiv(t->y, by, 8);
  PlWindow *ow = pl_win(owner);
  if (ow && !(style & WS_CHILD)) {
    POINT o = {0, 0};
    ClientToScreen(owner, &o);
    x += o.x;
    y += o.y;
  }
  if (t->style & DS_CENTER) {
    x = (GetSystemMetrics(SM_CXSCREEN) - ww) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - wh) / 2;
  }
  HMENU menu = t->menu ? LoadMenuA(inst, t->menu) : NULL;
  HWND h = CreateWindowExA(ex, "#32770", t->caption ? t->caption : "", style, x, y, ww, wh, owner, menu, inst, NULL);
  if (!h) {
    if (font && !pl_obj(font)->stock) DeleteObject(font);
    return NULL;
  }
  PlWindow *w = pl_win(h);
  w->is_dialog = 1;
  w->dlg_font = font;
  // The procedure is in place while the items are made (WM_MEASUREITEM).
  w->dlgproc = proc;
  for (int i = 0; i < t->item_count; ++i) {
    const PL_DIALOG_ITEM &it = t->items[i];
    HWND c = CreateWindowExA(0, it.class_name, it.text ? it.text : "", it.style | WS_CHILD, MulDiv(it.x, bx, 4),
                             MulDiv(it.y, by, 8), MulDiv(it.cx, bx, 4), MulDiv(it.cy, by, 8), h,
                             (HMENU)(UINT_PTR)it.id, inst, NULL);
    if (c) SendMessageA(c, WM_SETFONT, (WPARAM)font, FALSE);
    if (!pl_win(h)) return NULL;
  }
  HWND focus = first_tab(w);
  w->dlg_focus = focus;
  LRESULT r = SendMessageA(h, WM_INITDIALOG, (WPARAM)focus, param);
  w = pl_win(h);
  if (!w) return NULL;
  if (r && pl_win(focus)) w->dlg_focus = focus;
  else if (pl_win(g_pl_focus) && IsChild(h, g_pl_focus)) w->dlg_focus = g_pl_focus;
  if (t->style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return pl_win(h) ? h : NULL;
}

int pl_modal_loop(HWND dlg, int *ended) {
  MSG m;
  while (!*ended) {
    if (!GetMessageA(&m, NULL, 0, 0)) {
      // A quit ends the dialog and goes on to the outer loop.
      PostQuitMessage((int)m.wParam);
      return 0;
    }
    if (!pl_win(dlg)) return 0;
    if (!IsDialogMessageA(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (!pl_win(dlg)) return 0;
  }
  return 1;
}

INT_PTR pl_dialog_box_indirect(HINSTANCE inst, const PL_DIALOG_TEMPLATE *t, HWND owner, DLGPROC proc, LPARAM param) {
  PlWindow *ow = pl_win(owner);
  HWND top = ow ? pl_top(ow)->h : NULL;
  HWND h = pl_create_dialog_indirect(inst, t, top, proc, param);
  if (!h) return -1;
  PlWindow *w = pl_win(h);
  int reenable = 0;
  if (top && IsWindowEnabled(top)) {
    EnableWindow(top, FALSE);
    reenable = 1;
  }
  if (!w->dlg_ended) ShowWindow(h, SW_SHOW);
  w = pl_win(h);
  INT_PTR result = -1;
  if (w) {
    pl_modal_loop(h, &w->dlg_ended);
    if ((w = pl_win(h)) && w->dlg_ended) result = w->dlg_result;
  }
  if (reenable && pl_win(top)) EnableWindow(top, TRUE);
  if (pl_win(h)) DestroyWindow(h);
  if (pl_win(top)) SetActiveWindow(top);
  return result;
}

INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const PL_DIALOG_TEMPLATE *t = pl_find_dialog(name);
  if (!t) return -1;
  return pl_dialog_box_indirect(inst, t, owner, proc, param);
}

HWND CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  return pl_create_dialog_indirect(inst, pl_find_dialog(name), owner, proc, param);
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
  PlWindow *w = pl_win(dlg);
  if (!w || !w->is_dialog) return FALSE;
  w->dlg_ended = 1;
  w->dlg_result = result;
  ShowWindow(dlg, SW_HIDE);
  pl_queue_wake();
  return TRUE;
}

BOOL IsDialogMessageA(HWND dlg, LPMSG m) {
  PlWindow *d = pl_win(dlg);
  if (!d || !m) return FALSE;
  if (m->hwnd != dlg && !IsChild(dlg, m->hwnd)) return FALSE;
  if (m->message == WM_KEYDOWN) {
    LRESULT code = m->hwnd != dlg ? SendMessageA(m->hwnd, WM_GETDLGCODE, m->wParam, (LPARAM)m) : 0;
    if (!pl_win(dlg)) return TRUE;
    switch (m->wParam) {
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        {
          HWND n = GetNextDlgTabItem(dlg, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0);
          if (n) SetFocus(n);
        }
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        HWND f = GetFocus();
        int id = default_id(d);
        if (f && IsChild(dlg, f) && (SendMessageA(f, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON)) id = GetDlgCtrlID(f);
        HWND b = GetDlgItem(dlg, id);
        if (b && !IsWindowEnabled(b)) return TRUE;
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)b);
        return TRUE;
      }
      case VK_ESCAPE: {
        if (code & DLGC_WANTALLKEYS) break;
        HWND b = GetDlgItem(dlg, IDCANCEL);
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)b);
        return TRUE;
      }
      case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
        if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
        HWND f = GetFocus();
        if (!f || !IsChild(dlg, f)) break;
        HWND n = GetNextDlgGroupItem(dlg, f, m->wParam == VK_LEFT || m->wParam == VK_UP);
        if (n && n != f) {
          SetFocus(n);
          if ((SendMessageA(n, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) {
            PlWindow *nw = pl_win(n);
            if (nw && (nw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) SendMessageA(n, BM_CLICK, 0, 0);
          }
        }
        return TRUE;
      }
    }
  }
  TranslateMessage(m);
  DispatchMessageA(m);
  return TRUE;
}

HWND GetDlgItem(HWND dlg, int id) {
  PlWindow *d = pl_win(dlg);
  if (!d) return NULL;
  for (PlWindow *c = d->child; c; c = c->next)
    if ((int)c->id == id) return c->h;
  return NULL;
}

int GetDlgCtrlID(HWND h) {
  PlWindow *w = pl_win(h);
  return w && (w->style & WS_CHILD) ? (int)w->id : 0;
}

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int n) {
  if (buf && n > 0) buf[0] = 0;
  HWND c = GetDlgItem(dlg, id);
  return c ? (UINT)GetWindowTextA(c, buf, n) : 0;
}

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL *ok, BOOL is_signed) {
  char buf[64];
  if (ok) *ok = FALSE;
  if (!GetDlgItem(dlg, id)) return 0;
  GetDlgItemTextA(dlg, id, buf, sizeof buf);
  const char *p = buf;
  while (isspace((unsigned char)*p)) ++p;
  int neg = 0;
  if (is_signed && *p == '-') { neg = 1; ++p; }
  if (!isdigit((unsigned char)*p)) return 0;
  int64_t v = 0;
  while (isdigit((unsigned char)*p)) {
    v = v * 10 + (*p++ - '0');
    if (v > 0xFFFFFFFFLL) return 0;
  }
  while (isspace((unsigned char)*p)) ++p;
  if (*p) return 0;
  if (is_signed && (neg ? -v < INT32_MIN : v > INT32_MAX)) return 0;
  if (ok) *ok = TRUE;
  return (UINT)(neg ? -v : v);
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed) {
  char buf[32];
  if (is_signed) snprintf(buf, sizeof buf, "%d", (int)value);
  else snprintf(buf, sizeof buf, "%u", value);
  return SetDlgItemTextA(dlg, id, buf);
}

LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dlg, id);
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  return c ? (UINT)SendMessageA(c, BM_GETCHECK, 0, 0) : 0;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!pl_win(dlg)) return FALSE;
  for (int id = first; id <= last; ++id) {
    HWND c = GetDlgItem(dlg, id);
    if (c) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
