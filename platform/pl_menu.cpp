// Menus: menu bars in the frame of top-level windows and popup menus drawn
// and tracked by the layer, items by command or position, check marks,
// greying, bitmap items and right-justified items.
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <unordered_set>

// Builds menus as trees of items on the heap and hands them out as handles, which are the menu
// pointers themselves, looked up in a set of live menus. Calls that change or query one item find
// it with find_item and then act on the menu that owns it, which may be a nested one. The bar
// painter and the bar click handler share bar_layout, so a hit matches what was drawn. Popups run
// in track, a modal message loop that returns the chosen id; its callers post that id to the owner
// as WM_COMMAND or return it.
struct PlMenuItem {
  // The MF_ bits of the item without the call-only MF_BYPOSITION and MF_END; bit 0x80000000 says
  // that text is really a bitmap handle.
  UINT flags;
  // Command id; stays 0 for a popup item, whose handle argument goes into sub instead.
  UINT_PTR id;
  // A private copy of the caption, or a borrowed bitmap handle when the top flag bit is set; null
  // for separators and owner-drawn items.
  char *text;
  // Freed together with the parent menu, but RemoveMenu and ModifyMenuA drop the link and leave
  // the submenu alive.
  PlMenu *sub;
};
// n items are in use out of cap allocated; a new menu has both at 0 and no array.
struct PlMenu {
  int popup;
  PlMenuItem *items;
  int n, cap;
};

// Null until the first menu is made; pl_menu then takes no handle as valid.
static std::unordered_set<PlMenu *> *g_menus;

// The pointer is looked up by value and not dereferenced, so a null or already destroyed handle
// can be turned away without touching its memory.
PlMenu *pl_menu(HMENU h) {
  PlMenu *m = (PlMenu *)h;
  if (!m || !g_menus || g_menus->find(m) == g_menus->end()) return NULL;
  return m;
}

static HMENU new_menu(int popup) {
  if (!g_menus) {
    g_menus = new (std::nothrow) std::unordered_set<PlMenu *>();
    if (!g_menus) return NULL;
  }
  // The zeroed struct matters: insert_item passes the null items pointer to realloc, which then
  // acts as the first allocation.
  PlMenu *m = (PlMenu *)calloc(1, sizeof(PlMenu));
  if (!m) return NULL;
  m->popup = popup;
  g_menus->insert(m);
  return (HMENU)m;
}

HMENU CreateMenu(void) { return new_menu(0); }
HMENU CreatePopupMenu(void) { return new_menu(1); }

void pl_menu_free(PlMenu **pm) {
  if (!pm || !*pm || !pl_menu((HMENU)*pm)) return;
  PlMenu *m = *pm;
  // Taken out of the set before the submenus are visited, so a menu reachable from its own tree is
  // no longer found and the recursion ends.
  g_menus->erase(m);
  for (int i = 0; i < m->n; ++i) {
    free(m->items[i].text);
    if (m->items[i].sub) pl_menu_free(&m->items[i].sub);
  }
  free(m->items);
  free(m);
  *pm = NULL;
}

BOOL DestroyMenu(HMENU h) {
  PlMenu *m = pl_menu(h);
  if (!m) return FALSE;
  pl_menu_free(&m);
  return TRUE;
}

// Returns 1, or 0 when memory runs out. The array is not shifted until the new item is complete,
// so a failure leaves the existing items as they were.
static int insert_item(PlMenu *m, int at, UINT flags, UINT_PTR id, LPCSTR text) {
  if (m->n == m->cap) {
    // Capacity goes 8, 16, 32 and so on, which keeps repeated appends cheap.
    int nc = m->cap ? m->cap * 2 : 8;
    PlMenuItem *ni = (PlMenuItem *)realloc(m->items, sizeof(PlMenuItem) * (size_t)nc);
    if (!ni) return 0;
    m->items = ni;
    m->cap = nc;
  }
  PlMenuItem it;
  memset(&it, 0, sizeof it);
  // Both bits describe the call or the template list, not the item, so they must not show up in
  // later state queries.
  it.flags = flags & ~(MF_BYPOSITION | MF_END);
  // For a popup item the id argument carries the submenu handle.
  if (flags & MF_POPUP) it.sub = pl_menu((HMENU)id);
  else it.id = id;
  if (flags & MF_BITMAP) {
    // The bitmap handle travels in the text argument.
    it.text = (char *)text;
    it.flags |= 0x80000000u;  // text holds a bitmap, not owned
  } else if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW)) && text) {
    it.text = strdup(text);
    if (!it.text) return 0;
  }
  // An index outside 0..n means append; AppendMenuA relies on this with -1, and a position of
  // 0xFFFFFFFF becomes -1 too.
  if (at < 0 || at > m->n) at = m->n;
  // Opens a gap in the overlapping range: with n = 3 and at = 1, items 1 and 2 move to 2 and 3.
  memmove(&m->items[at + 1], &m->items[at], sizeof(PlMenuItem) * (size_t)(m->n - at));
  m->items[at] = it;
  m->n++;
  return 1;
}

BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR id, LPCSTR text) {
  PlMenu *m = pl_menu(h);
  return m && insert_item(m, -1, flags, id, text);
}

// Finds an item by position or command id (searching submenus).
static int find_item(PlMenu *m, UINT pos, UINT flags, PlMenu **owner) {
  // A position counts in this menu alone, without descending. The unsigned compare also rejects
  // huge values.
  if (flags & MF_BYPOSITION) {
    *owner = m;
    return pos < (UINT)m->n ? (int)pos : -1;
  }
  // Depth-first search in item order, so the first match wins. Popup items are not matched by id
  // themselves, and separators are skipped because their id is often 0. The owner is left unset
  // when nothing is found, so callers must test the index first.
  for (int i = 0; i < m->n; ++i) {
    if (!m->items[i].sub && m->items[i].id == pos && !(m->items[i].flags & MF_SEPARATOR)) {
      *owner = m;
      return i;
    }
    if (m->items[i].sub) {
      int k = find_item(m->items[i].sub, pos, flags, owner);
      if (k >= 0) return k;
    }
  }
  return -1;
}

// Releases what the slot holds but leaves the slot in the array; the caller must close the gap or
// refill it.
static void free_item(PlMenuItem *it, int destroy_sub) {
  if (!(it->flags & 0x80000000u)) free(it->text);
  it->text = NULL;
  if (destroy_sub && it->sub) pl_menu_free(&it->sub);
}

BOOL InsertMenuA(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  PlMenu *m = pl_menu(h);
  if (!m) return FALSE;
  int at = m->n;
  if (flags & MF_BYPOSITION) at = (int)pos;
  else {
    PlMenu *o;
    int i = find_item(m, pos, flags, &o);
    // An id found in a submenu redirects the insertion into that submenu, before the item. An
    // unknown id leaves the defaults, which append to the menu passed in.
    if (i >= 0) { m = o; at = i; }
  }
  return insert_item(m, at, flags, id, text);
}

BOOL ModifyMenuA(HMENU h, UINT pos, UINT flags, UINT_PTR id, LPCSTR text) {
  PlMenu *m = pl_menu(h), *o;
  if (!m) return FALSE;
  int i = find_item(m, pos, flags, &o);
  if (i < 0) return FALSE;
  // The 0 keeps an old submenu alive, since the replacement may use the same one.
  free_item(&o->items[i], 0);
  memmove(&o->items[i], &o->items[i + 1], sizeof(PlMenuItem) * (size_t)(o->n - i - 1));
  o->n--;
  // Removing the old slot left n below cap, so this insertion needs no larger array, and index i
  // puts the new item in the old place.
  return insert_item(o, i, flags, id, text);
}

// Shared by DeleteMenu, which destroys an attached submenu, and RemoveMenu, which leaves it to the
// caller.
static BOOL remove_item(HMENU h, UINT pos, UINT flags, int destroy) {
  PlMenu *m = pl_menu(h), *o;
  if (!m) return FALSE;
  int i = find_item(m, pos, flags, &o);
  if (i < 0) return FALSE;
  free_item(&o->items[i], destroy);
  memmove(&o->items[i], &o->items[i + 1], sizeof(PlMenuItem) * (size_t)(o->n - i - 1));
  o->n--;
  return TRUE;
}
BOOL DeleteMenu(HMENU h, UINT pos, UINT flags) { return remove_item(h, pos, flags, 1); }
BOOL RemoveMenu(HMENU h, UINT pos, UINT flags) { return remove_item(h, pos, flags, 0); }

// The flags argument does two jobs: MF_BYPOSITION picks the lookup, MF_CHECKED gives the new
// state, and its absence clears the mark. Returns the earlier check bit, or -1 if there is no such
// item.
DWORD CheckMenuItem(HMENU h, UINT id, UINT flags) {
  PlMenu *m = pl_menu(h), *o;
  if (!m) return (DWORD)-1;
  int i = find_item(m, id, flags, &o);
  if (i < 0) return (DWORD)-1;
  DWORD old = o->items[i].flags & MF_CHECKED;
  o->items[i].flags = (o->items[i].flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL EnableMenuItem(HMENU h, UINT id, UINT flags) {
  PlMenu *m = pl_menu(h), *o;
  if (!m) return -1;
  int i = find_item(m, id, flags, &o);
  if (i < 0) return -1;
  BOOL old = (BOOL)(o->items[i].flags & (MF_GRAYED | MF_DISABLED));
  // MF_ENABLED is zero, so passing neither grey bit enables the item. Nothing is redrawn here; a
  // visible bar needs DrawMenuBar.
  o->items[i].flags = (o->items[i].flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU h, UINT id, UINT flags) {
  PlMenu *m = pl_menu(h), *o;
  if (!m) return (UINT)-1;
  int i = find_item(m, id, flags, &o);
  if (i < 0) return (UINT)-1;
  // The mask keeps the internal 0x80000000 bit away from callers.
  return o->items[i].flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_BITMAP);
}

int GetMenuItemCount(HMENU h) {
  PlMenu *m = pl_menu(h);
  return m ? m->n : -1;
}
UINT GetMenuItemID(HMENU h, int pos) {
  PlMenu *m = pl_menu(h);
  // An item that opens a submenu has no command id and answers -1, like a bad position.
  if (!m || pos < 0 || pos >= m->n || m->items[pos].sub) return (UINT)-1;
  return (UINT)m->items[pos].id;
}
HMENU GetSubMenu(HMENU h, int pos) {
  PlMenu *m = pl_menu(h);
  if (!m || pos < 0 || pos >= m->n) return NULL;
  return (HMENU)m->items[pos].sub;
}
int GetMenuStringA(HMENU h, UINT id, LPSTR buf, int n, UINT flags) {
  PlMenu *m = pl_menu(h), *o;
  if (!m) return 0;
  int i = find_item(m, id, flags, &o);
  if (i < 0 || (o->items[i].flags & 0x80000000u) || !o->items[i].text) return 0;
  int len = (int)strlen(o->items[i].text);
  // Without a buffer the full length is returned, so a caller can size one first. Otherwise at
  // most n - 1 characters are copied: with n = 5, "Options" gives "Opti" and 4.
  if (!buf || n <= 0) return len;
  if (len > n - 1) len = n - 1;
  memcpy(buf, o->items[i].text, (size_t)len);
  buf[len] = 0;
  return len;
}

HMENU GetMenu(HWND h) {
  PlWindow *w = pl_win(h);
  return w && !(w->style & WS_CHILD) ? (HMENU)w->menu : NULL;
}
BOOL SetMenu(HWND h, HMENU m) {
  PlWindow *w = pl_win(h);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  w->menu = pl_menu(m);
  // Position, size, z-order and activation stay put; the call is made for SWP_FRAMECHANGED,
  // because gaining or losing a bar changes the client area.
  SetWindowPos(h, NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}
BOOL DrawMenuBar(HWND h) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  pl_nc_paint(w);
  return TRUE;
}

// Reads a flat template in which a popup item is followed directly by its children and MF_END
// marks the last item of a level. The cursor pp is shared by the recursion, so a nested call
// leaves it on the parent's next item.
static HMENU build(const PL_MENU_ITEM **pp, int popup) {
  HMENU m = new_menu(popup);
  if (!m) return NULL;
  for (;;) {
    const PL_MENU_ITEM *it = (*pp)++;
    int last = (it->flags & MF_END) != 0;
    if (it->flags & MF_POPUP) {
      // For File (popup), Open, Exit (end), Help (popup, end), About (end), the first nested call
      // takes Open and Exit, and this level goes on with Help.
      HMENU sub = build(pp, 1);
      if (!sub) { DestroyMenu(m); return NULL; }
      AppendMenuA(m, (it->flags & ~MF_END) | MF_POPUP, (UINT_PTR)sub, it->text);
    } else {
      AppendMenuA(m, it->flags & ~MF_END, it->id, it->text);
    }
    // An end mark on a popup item closes this level after its children have been read, not before.
    if (last) break;
  }
  return m;
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
  const PL_MENU_ITEM *items = pl_find_menu(name);
  if (!items) return NULL;
  // The address of the local pointer is passed, so the walk moves that copy and not the table.
  return build(&items, 0);
}

// ---------------------------------------------------------------------------
// Drawing
static HFONT menu_font(void) { return (HFONT)GetStockObject(DEFAULT_GUI_FONT); }

static int item_text_width(HDC dc, const PlMenuItem *it) {
  if ((it->flags & 0x80000000u)) {
    BITMAP bm;
    if (GetObjectA((HGDIOBJ)it->text, sizeof bm, &bm)) return bm.bmWidth;
    return 16;
  }
  if (!it->text) return 0;
  RECT r = {0, 0, 0, 0};
  // DT_CALCRECT draws nothing and only widens r to fit the text in the font selected in dc, so
  // callers must select the menu font first.
  DrawTextA(dc, it->text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  return r.right;
}

static void draw_bitmap_item(HDC dc, const PlMenuItem *it, int x, int y) {
  HBITMAP b = (HBITMAP)it->text;
  HDC mdc = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mdc, b);
  BITMAP bm;
  if (old && GetObjectA(b, sizeof bm, &bm)) BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mdc, 0, 0, SRCCOPY);
  // The bitmap has to leave the memory DC before the DC is deleted.
  if (old) SelectObject(mdc, old);
  DeleteDC(mdc);
}

// Bar item rectangles in window coordinates.
static int bar_layout(PlWindow *w, HDC dc, const RECT *bar, RECT *out, int max) {
  PlMenu *m = w->menu;
  int x = bar->left, n = m ? (m->n < max ? m->n : max) : 0;
  int right_from = -1;
  for (int i = 0; i < n; ++i)
    if (m->items[i].flags & MF_RIGHTJUSTIFY) { right_from = i; break; }
  for (int i = 0; i < n; ++i) {
    // Text gets 14 pixels of padding and a bitmap 2, so a caption 30 wide makes an item 44 wide.
    int tw = item_text_width(dc, &m->items[i]) + ((m->items[i].flags & 0x80000000u) ? 2 : 14);
    SetRect(&out[i], x, bar->top, x + tw, bar->bottom);
    x += tw;
  }
  if (right_from >= 0) {
    // The first right-justified item and those after it move together until the last one touches
    // the bar's right edge: edge 400 and last right 250 shift them by 150. A bar that is too full
    // stays packed from the left.
    int shift = bar->right - out[n - 1].right;
    if (shift > 0)
      for (int i = right_from; i < n; ++i) OffsetRect(&out[i], shift, 0);
  }
  return n;
}

static RECT g_bar_rect;
void pl_menu_bar_paint(PlWindow *w, PlDC *d, const RECT *bar) {
  HDC dc = pl_dc_handle(d);
  g_bar_rect = *bar;
  HGDIOBJ of = SelectObject(dc, menu_font());
  SetBkMode(dc, TRANSPARENT);
  RECT r[128];
  int n = bar_layout(w, dc, bar, r, 128);
  for (int i = 0; i < n; ++i) {
    const PlMenuItem &it = w->menu->items[i];
    if (it.flags & 0x80000000u) {
      draw_bitmap_item(dc, &it, r[i].left + 1, r[i].top + 2);
      continue;
    }
    SetTextColor(dc, GetSysColor((it.flags & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    DrawTextA(dc, it.text ? it.text : "", -1, &r[i], DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  SelectObject(dc, of);
}

int pl_menu_bar_height(PlWindow *w) { return w->menu ? GetSystemMetrics(SM_CYMENU) : 0; }

// ---------------------------------------------------------------------------
// Popup menus
struct PopupState {
  PlMenu *menu;
  // Index of the highlighted item, or -1 for none; track writes it and PopupProc reads it when
  // painting.
  int hilite;
  HWND owner;
};

// Sizing, hit testing, submenu placement and painting all step by these heights from y = 2, so
// they must change together.
static const int k_item_h = 18, k_sep_h = 8;

static void popup_size(PlMenu *m, int *w, int *h) {
  HDC dc = GetDC(NULL);
  HGDIOBJ of = SelectObject(dc, menu_font());
  // The 4 is a 2-pixel margin above and below: command, separator, command gives 4 + 18 + 8 + 18 =
  // 48. The 60 is a minimum width before the frame is added.
  int mw = 60, mh = 4;
  for (int i = 0; i < m->n; ++i) {
    const PlMenuItem &it = m->items[i];
    if (it.flags & MF_SEPARATOR) { mh += k_sep_h; continue; }
    int tw = item_text_width(dc, &it) + 44;
    if (tw > mw) mw = tw;
    mh += k_item_h;
  }
  SelectObject(dc, of);
  ReleaseDC(NULL, dc);
  *w = mw + 4;
  *h = mh;
}

static int popup_item_at(PlMenu *m, int y) {
  int cy = 2;
  for (int i = 0; i < m->n; ++i) {
    int ih = (m->items[i].flags & MF_SEPARATOR) ? k_sep_h : k_item_h;
    // Rows are half-open: with a command first, y = 2 to 19 is item 0 and y = 20 starts item 1.
    // Separators and margins give -1, meaning nothing to choose.
    if (y >= cy && y < cy + ih) return (m->items[i].flags & MF_SEPARATOR) ? -1 : i;
    cy += ih;
  }
  return -1;
}

static int popup_item_top(PlMenu *m, int idx) {
  int cy = 2;
  for (int i = 0; i < idx; ++i) cy += (m->items[i].flags & MF_SEPARATOR) ? k_sep_h : k_item_h;
  return cy;
}

static LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PopupState *ps = (PopupState *)GetWindowLongA(h, 0);
    PAINTSTRUCT p;
    HDC dc = BeginPaint(h, &p);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    pl_draw_3d_rect(dc, &r, 0);
    // track stores the state after creating the window, so a paint without it draws just the
    // background and edge.
    if (ps) {
      HGDIOBJ of = SelectObject(dc, menu_font());
      SetBkMode(dc, TRANSPARENT);
      int y = 2;
      for (int i = 0; i < ps->menu->n; ++i) {
        const PlMenuItem &it = ps->menu->items[i];
        if (it.flags & MF_SEPARATOR) {
          RECT s1 = {2, y + 3, r.right - 2, y + 4}, s2 = {2, y + 4, r.right - 2, y + 5};
          FillRect(dc, &s1, GetSysColorBrush(COLOR_BTNSHADOW));
          FillRect(dc, &s2, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
          y += k_sep_h;
          continue;
        }
        RECT ir = {2, y, r.right - 2, y + k_item_h};
        int grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        if (i == ps->hilite) {
          FillRect(dc, &ir, GetSysColorBrush(COLOR_HIGHLIGHT));
          SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT));
        } else {
          SetTextColor(dc, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        }
        if (it.flags & MF_CHECKED) {
          // The pen copies the text colour set just above, so the tick follows the greyed and
          // highlighted states. It is drawn twice, one pixel apart, for thickness.
          HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
          HGDIOBJ op = SelectObject(dc, pen);
          for (int k = 0; k < 2; ++k) {
            MoveToEx(dc, 6, y + 8 + k, NULL);
            LineTo(dc, 8, y + 10 + k);
            LineTo(dc, 13, y + 5 + k);
          }
          SelectObject(dc, op);
          DeleteObject(pen);
        }
        if (it.flags & 0x80000000u) {
          draw_bitmap_item(dc, &it, 20, y + 1);
        } else if (it.text) {
          // A tab splits the caption from its shortcut: "Save\tCtrl+S" puts "Save" at the left and
          // "Ctrl+S" at the right of the same row.
          const char *tab = strchr(it.text, '\t');
          int len = tab ? (int)(tab - it.text) : (int)strlen(it.text);
          RECT tr = {20, y, r.right - 8, y + k_item_h};
          DrawTextA(dc, it.text, len, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
          if (tab) DrawTextA(dc, tab + 1, -1, &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        if (it.sub) {
          HGDIOBJ op = SelectObject(dc, GetStockObject(BLACK_PEN));
          // Four vertical strokes of 8, 6, 4 and 2 pixels form an arrow pointing right.
          for (int k = 0; k < 4; ++k) {
            MoveToEx(dc, r.right - 10 + k, y + 5 + k, NULL);
            LineTo(dc, r.right - 10 + k, y + 13 - k);
          }
          SelectObject(dc, op);
        }
        y += k_item_h;
      }
      SelectObject(dc, of);
    }
    EndPaint(h, &p);
    return 0;
  }
  // Clicking the popup must not take activation away from the owner window.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcA(h, msg, wp, lp);
}

void pl_register_menu_class(void) {
  pl_register_system_class("#32768", PopupProc, CS_SAVEBITS | CS_DBLCLKS, 4, NULL);
}

// Shows the popup at the screen point and tracks it until an item is
// chosen (its id), or the menu is left (0).  Submenus are tracked inside.
// The popup window takes the title of the item that opened it, so scripts
// and tests can find it.
static UINT_PTR track(PlMenu *m, HWND owner, int x, int y, int index, const char *title) {
  if (!m || m->n == 0) return 0;
  // Sent before measuring, so the owner can still check, grey or change items. Its handler may
  // also destroy the menu or the owner, hence the test that follows.
  SendMessageA(owner, WM_INITMENUPOPUP, (WPARAM)m, MAKELPARAM(index, FALSE));
  if (!pl_menu((HMENU)m) || !pl_win(owner)) return 0;
  int pw, ph;
  popup_size(m, &pw, &ph);
  if (x + pw > GetSystemMetrics(SM_CXSCREEN)) x = GetSystemMetrics(SM_CXSCREEN) - pw;
  if (y + ph > GetSystemMetrics(SM_CYSCREEN)) y = GetSystemMetrics(SM_CYSCREEN) - ph;
  // The left and top limits come last, so a popup larger than the screen keeps its top left corner
  // visible.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  HWND pop = CreateWindowExA(WS_EX_TOPMOST, "#32768", title ? title : "", WS_POPUP,
                             x, y, pw, ph, owner, NULL, NULL, NULL);
  if (!pop) return 0;
  PopupState st = {m, -1, owner};
  // st lives in this stack frame, so the window must be gone before the function returns.
  SetWindowLongA(pop, 0, (LONG_PTR)&st);
  ShowWindow(pop, SW_SHOWNOACTIVATE);
  HWND old_capture = GetCapture();
  // Capture brings in mouse messages from outside the popup as well, in its client coordinates;
  // losing it ends the loop.
  SetCapture(pop);
  UINT_PTR chosen = 0;
  // A button already down on opening counts as a press, so letting go outside closes the popup.
  // With no press seen, a left release outside is ignored.
  int pressed_seen = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
  MSG msg;
  for (;;) {
    if (!GetMessageA(&msg, NULL, 0, 0)) {
      // The quit message was consumed here, so it is posted again for the program's own loop.
      PostQuitMessage((int)msg.wParam);
      break;
    }
    if (!pl_win(pop) || GetCapture() != pop) break;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP ||
        msg.message == WM_RBUTTONUP) {
      POINT p = {GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
      RECT cr;
      GetClientRect(pop, &cr);
      int inside = PtInRect(&cr, p);
      int i = inside ? popup_item_at(m, p.y) : -1;
      if (i != st.hilite) {
        st.hilite = i;
        InvalidateRect(pop, NULL, FALSE);
        UpdateWindow(pop);
      }
      if (msg.message == WM_LBUTTONDOWN) pressed_seen = 1;
      if (msg.message == WM_LBUTTONDOWN && !inside) break;
      if ((msg.message == WM_LBUTTONUP && (pressed_seen || inside)) || msg.message == WM_RBUTTONUP) {
        if (i >= 0) {
          PlMenuItem &it = m->items[i];
          // Choosing a greyed item does nothing and leaves the popup open.
          if (it.flags & (MF_GRAYED | MF_DISABLED)) continue;
          if (it.sub) {
            // The submenu overlaps this popup by 4 pixels and starts level with the item's row.
            POINT sp = {pw - 4, popup_item_top(m, i)};
            ClientToScreen(pop, &sp);
            // Released first so that the nested call does not record this popup as the capture to
            // restore.
            ReleaseCapture();
            // This level ends with the nested one, so leaving a submenu without a choice closes
            // the whole chain with 0.
            chosen = track(it.sub, owner, sp.x, sp.y, i, it.text);
            break;
          }
          chosen = it.id;
          break;
        }
        if (!inside && pressed_seen) break;
      }
    } else if (msg.message == WM_KEYDOWN) {
      if (msg.wParam == VK_ESCAPE) break;
      if (msg.wParam == VK_DOWN || msg.wParam == VK_UP) {
        int dir = msg.wParam == VK_DOWN ? 1 : -1, i = st.hilite;
        for (int k = 0; k < m->n; ++k) {
          // Wraps at both ends: with 5 items, Down from 4 goes to 0, and Down from -1 also gives
          // 0. The count of n steps stops the search in a menu made of separators; greyed items
          // can still be highlighted.
          i = (i + dir + m->n) % m->n;
          if (!(m->items[i].flags & MF_SEPARATOR)) break;
        }
        st.hilite = i;
        InvalidateRect(pop, NULL, FALSE);
      } else if (msg.wParam == VK_RETURN && st.hilite >= 0) {
        PlMenuItem &it = m->items[st.hilite];
        if (it.flags & (MF_GRAYED | MF_DISABLED)) continue;
        if (it.sub) {
          POINT sp = {pw - 4, popup_item_top(m, st.hilite)};
          ClientToScreen(pop, &sp);
          ReleaseCapture();
          chosen = track(it.sub, owner, sp.x, sp.y, st.hilite, it.text);
        } else {
          chosen = it.id;
        }
        break;
      }
    } else if (msg.message == WM_PAINT || msg.message == WM_TIMER || msg.message == WM_SYSTIMER) {
      // Painting and timers go on while the popup is open; other messages that reach this point
      // are dropped, which keeps the menu modal.
      DispatchMessageA(&msg);
    }
  }
  if (GetCapture() == pop) ReleaseCapture();
  // The earlier capture window may have been destroyed during the loop, so it is checked before it
  // gets the capture back.
  if (old_capture && pl_win(old_capture)) SetCapture(old_capture);
  if (pl_win(pop)) DestroyWindow(pop);
  return chosen;
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT *) {
  PlMenu *m = pl_menu(h);
  if (!m || !pl_win(owner)) return FALSE;
  SendMessageA(owner, WM_ENTERMENULOOP, TRUE, 0);
  UINT_PTR id = track(m, owner, x, y, 0, "");
  if (pl_win(owner)) SendMessageA(owner, WM_EXITMENULOOP, TRUE, 0);
  // With TPM_RETURNCMD the caller gets the id itself, 0 when nothing was chosen, and no command is
  // posted.
  if (flags & TPM_RETURNCMD) return (BOOL)id;
  // Posted rather than sent, so the command is handled after this call has returned.
  if (id && pl_win(owner)) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return TRUE;
}

void pl_menu_bar_click(PlWindow *w, POINT screen) {
  if (!w->menu) return;
  // Kept apart from w, because the messages sent below may destroy the window; the handle can
  // still be tested with pl_win.
  HWND h = w->h;
  HDC dc = GetWindowDC(h);
  HGDIOBJ of = SelectObject(dc, menu_font());
  RECT r[128];
  RECT wr;
  GetWindowRect(h, &wr);
  RECT in;
  pl_frame_metrics(w->style, w->exstyle, 0, &in);
  // Rebuilds the bar's rectangle in window coordinates from the frame insets, so bar_layout yields
  // the item rectangles to test.
  RECT bar = {in.left, in.top, (wr.right - wr.left) - in.right, in.top + GetSystemMetrics(SM_CYMENU) - 1};
  int n = bar_layout(w, dc, &bar, r, 128);
  SelectObject(dc, of);
  ReleaseDC(h, dc);
  // Screen to window coordinates: a click at (130, 45) on a window at (100, 20) becomes (30, 25).
  POINT p = {screen.x - wr.left, screen.y - wr.top};
  for (int i = 0; i < n; ++i) {
    if (!PtInRect(&r[i], p)) continue;
    PlMenuItem &it = w->menu->items[i];
    if (it.flags & (MF_GRAYED | MF_DISABLED)) return;
    SendMessageA(h, WM_INITMENU, (WPARAM)w->menu, 0);
    if (!pl_win(h)) return;
    if (it.sub) {
      SendMessageA(h, WM_ENTERMENULOOP, FALSE, 0);
      // Opens under the item, one pixel below the bar, and gives the popup the item's caption as
      // its title.
      UINT_PTR id = track(it.sub, h, wr.left + r[i].left, wr.top + r[i].bottom + 1, i, it.text);
      if (pl_win(h)) SendMessageA(h, WM_EXITMENULOOP, FALSE, 0);
      if (id && pl_win(h)) PostMessageA(h, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    } else {
      PostMessageA(h, WM_COMMAND, MAKEWPARAM(it.id, 0), 0);
    }
    return;
  }
}
