// Window classes and windows: handles, the window tree and z-order,
// geometry and the non-client frame, showing, moving, focus, activation and
// capture, window words, and the default window procedure.
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

// These hold handles, not records, so a stale value is refused by pl_win instead of reaching freed
// memory. pl_release_window_refs clears them when their window goes.
HWND g_pl_focus, g_pl_active, g_pl_capture, g_pl_main;

static PlClass *g_classes;
// Indexed by the low 16 bits of a handle. A NULL entry is free, and slot 0 is never handed out, so
// it can stand for failure.
static PlWindow *g_slots[65536];
// Counts the uses of each slot and is kept when a window dies. A new window in the same slot gets
// the next number, which makes old handles to that slot invalid.
static uint16_t g_gen[65536];
// The search goes on from here instead of from 1, so a freed slot is not taken again until the
// counter has come round.
static int g_next_slot = 1;
static PlWindow *g_tops;  // top-level windows, top of the z-order first
// Number of windows placed by default so far; it drives the cascade in CreateWindowExA.
static int g_default_pos;

// ---------------------------------------------------------------------------
// Handles
PlWindow *pl_win(HWND h) {
  // A handle is the generation in bits 16 to 31 and the slot below it: generation 2 in slot 5 is
  // 0x00020005. Other code should hold handles across messages and come back here for the record.
  uintptr_t v = (uintptr_t)h;
  if (v == 0 || (v >> 32) != 0) return NULL;
  uint16_t slot = (uint16_t)(v & 0xFFFF), gen = (uint16_t)(v >> 16);
  if (slot == 0) return NULL;
  PlWindow *w = g_slots[slot];
  // All three tests must pass: the slot is in use, by the same generation, and by a window that
  // free_tree has not yet marked destroyed.
  if (!w || g_gen[slot] != gen || w->destroyed) return NULL;
  return w;
}

// Tries each slot once, starting at g_next_slot, and returns 0 when all are taken.
static int alloc_slot(void) {
  for (int tries = 0; tries < 65535; ++tries) {
    int s = g_next_slot;
    g_next_slot = g_next_slot >= 65535 ? 1 : g_next_slot + 1;
    if (!g_slots[s]) return s;
  }
  return 0;
}

// Climbs through child windows only. An owned top-level window has no parent and is its own top;
// NULL gives NULL.
PlWindow *pl_top(PlWindow *w) {
  while (w && (w->style & WS_CHILD) && w->parent) w = w->parent;
  return w;
}

PlWindow *pl_first_top(void) { return g_tops; }
PlWindow *pl_next_top(PlWindow *w) { return w ? w->next : NULL; }

// Visits a window before its children. The next sibling is read before fn runs, but c->child is
// read after it, so fn must not free the window it is given.
static void for_each_rec(PlWindow *w, void (*fn)(PlWindow *, void *), void *ud) {
  for (PlWindow *c = w; c;) {
    PlWindow *nx = c->next;
    fn(c, ud);
    if (c->child) for_each_rec(c->child, fn, ud);
    c = nx;
  }
}
void pl_for_each_window(void (*fn)(PlWindow *, void *), void *ud) { for_each_rec(g_tops, fn, ud); }

// ---------------------------------------------------------------------------
// Classes
static PlClass *find_class(LPCSTR name) {
  // Class names compare without regard to case, so "Button" and "BUTTON" are one class.
  for (PlClass *c = g_classes; c; c = c->next)
    if (strcasecmp(c->name, name) == 0) return c;
  return NULL;
}

ATOM RegisterClassA(const WNDCLASSA *wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
  // The name with its terminator must fit the fixed buffer, as strcpy below does no check of its
  // own.
  if (strlen(wc->lpszClassName) >= sizeof(((PlClass *)0)->name)) return 0;
  if (find_class(wc->lpszClassName)) return 0;
  if (wc->cbWndExtra < 0 || wc->cbWndExtra > 4096) return 0;
  PlClass *c = (PlClass *)calloc(1, sizeof(PlClass));
  if (!c) return 0;
  strcpy(c->name, wc->lpszClassName);
  c->wc = *wc;
  // The copied structure still points at the caller's name, so it is turned to the class's own
  // buffer. The menu name remains the caller's pointer and is read again whenever a window is
  // created without a menu.
  c->wc.lpszClassName = c->name;
  c->next = g_classes;
  g_classes = c;
  // The atom serves as a non-zero success value; CreateWindowExA and the other class calls here
  // accept names only.
  static ATOM next_atom = 0xC000;
  return next_atom++;
}

// The returned structure points at the name buffer inside the class, which is freed when the class
// is unregistered.
BOOL GetClassInfoA(HINSTANCE, LPCSTR name, WNDCLASSA *wc) {
  PlClass *c = name && !IS_INTRESOURCE(name) ? find_class(name) : NULL;
  if (!c || !wc) return FALSE;
  *wc = c->wc;
  return TRUE;
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
  if (!name || IS_INTRESOURCE(name)) return FALSE;
  // Walking the links themselves lets the first entry be removed in the same way as a later one.
  for (PlClass **pp = &g_classes; *pp; pp = &(*pp)->next) {
    if (strcasecmp((*pp)->name, name) == 0) {
      // Live windows point at their class through w->cls, so a class with users must stay. System
      // classes are refused whether used or not.
      if ((*pp)->users > 0 || (*pp)->system) return FALSE;
      PlClass *c = *pp;
      *pp = c->next;
      free(c);
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// Geometry
void pl_frame_metrics(DWORD style, DWORD exstyle, int has_menu, RECT *in) {
  // Computes how far the client area is inset on each side. Only one border width applies, the
  // sizing frame first, then the dialog frame, then the thin border.
  int b = 0;
  if (style & WS_THICKFRAME) b = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_DLGFRAME) || (exstyle & WS_EX_DLGMODALFRAME)) b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER) b = GetSystemMetrics(SM_CXBORDER);
  in->left = in->right = in->top = in->bottom = b;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be present; testing
  // for non-zero would give a caption to any bordered window.
  if ((style & WS_CAPTION) == WS_CAPTION) in->top += GetSystemMetrics(SM_CYCAPTION);
  if (has_menu) in->top += GetSystemMetrics(SM_CYMENU);
  if (exstyle & WS_EX_CLIENTEDGE) { in->left += 2; in->top += 2; in->right += 2; in->bottom += 2; }
}

// Derives the client rectangle from size, styles and menu, relative to the window's own corner. A
// 200 wide window with insets of 4 gets left 4 and right 196. It must run again after any of these
// change.
static void compute_client(PlWindow *w) {
  RECT in;
  int has_menu = w->menu && !(w->style & WS_CHILD);
  pl_frame_metrics(w->style, w->exstyle, has_menu, &in);
  int ww = w->rect.right - w->rect.left, hh = w->rect.bottom - w->rect.top;
  if (w->style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
  w->client.left = in.left;
  w->client.top = in.top;
  w->client.right = ww - in.right;
  w->client.bottom = hh - in.bottom;
  // A window smaller than its frame gets an empty client area, never one with a negative size.
  if (w->client.right < w->client.left) w->client.right = w->client.left;
  if (w->client.bottom < w->client.top) w->client.bottom = w->client.top;
}

// Gives the window and client rectangles in the coordinates of the top-level window's surface. A
// child at 10,20 whose parent is the top-level window with client origin 4,23 comes out at 14,43.
// Either result pointer may be NULL.
void pl_window_in_top(PlWindow *w, RECT *wr, RECT *cr) {
  int x = 0, y = 0;
  PlWindow *c = w;
  while ((c->style & WS_CHILD) && c->parent) {
    x += c->rect.left + c->parent->client.left;
    y += c->rect.top + c->parent->client.top;
    c = c->parent;
  }
  int ww = w->rect.right - w->rect.left, hh = w->rect.bottom - w->rect.top;
  if (w == c) x = y = 0;
  if (wr) { wr->left = x; wr->top = y; wr->right = x + ww; wr->bottom = y + hh; }
  if (cr) {
    cr->left = x + w->client.left; cr->top = y + w->client.top;
    cr->right = x + w->client.right; cr->bottom = y + w->client.bottom;
  }
}

// Screen position of the window's top-left corner.
static POINT window_screen_origin(PlWindow *w) {
  RECT wr;
  pl_window_in_top(w, &wr, NULL);
  // The rectangle of a top-level window is in screen coordinates and a child's is relative to its
  // parent's client area, so the offset inside the top is added to the top's position.
  PlWindow *t = pl_top(w);
  POINT p = {t->rect.left + wr.left, t->rect.top + wr.top};
  return p;
}

int pl_window_visible_chain(PlWindow *w) {
  // A window shows only if it and each parent up to the top-level window are visible. Owners are
  // not consulted.
  for (; w; w = (w->style & WS_CHILD) ? w->parent : NULL)
    if (!(w->style & WS_VISIBLE)) return 0;
  return 1;
}

// Like the visibility test, but one disabled window in the chain is enough to answer 0.
int pl_window_depth_enabled(PlWindow *w) {
  for (; w; w = (w->style & WS_CHILD) ? w->parent : NULL)
    if (w->style & WS_DISABLED) return 0;
  return 1;
}

// Collects the part of the surface that has changed as one bounding rectangle, clipped to the
// surface. NULL means the whole surface; a window without a surface is ignored.
void pl_top_dirty(PlWindow *top, const RECT *r) {
  if (!top || !top->surf) return;
  RECT full = {0, 0, top->surf->w, top->surf->h}, c;
  if (!r) r = &full;
  if (!IntersectRect(&c, r, &full)) return;
  if (IsRectEmpty(&top->dirty)) top->dirty = c;
  else UnionRect(&top->dirty, &top->dirty, &c);
}

// The surface and visibility map of a top-level window follow its size.
static int ensure_surface(PlWindow *t) {
  int w = t->rect.right - t->rect.left, h = t->rect.bottom - t->rect.top;
  // An empty window still gets one pixel, so that surface and map are never of size zero.
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (t->surf && t->surf->w == w && t->surf->h == h) return 1;
  // The new surface and map are both obtained before the old ones are released, so a failed
  // allocation leaves the window with what it had.
  PlSurface *ns = (PlSurface *)calloc(1, sizeof(PlSurface));
  if (!ns) return 0;
  if (!pl_surface_alloc(ns, w, h, 32, 0)) { free(ns); return 0; }
  // Every entry is written by pl_build_map below.
  uint16_t *nm = (uint16_t *)malloc((size_t)w * (size_t)h * sizeof(uint16_t));
  if (!nm) { pl_surface_free(ns); free(ns); return 0; }
  if (t->surf) {
    // The overlapping part of the old picture is carried over, at four bytes a pixel, and stays
    // until the windows repaint.
    int cw = t->surf->w < w ? t->surf->w : w, ch = t->surf->h < h ? t->surf->h : h;
    for (int y = 0; y < ch; ++y) memcpy(pl_row(ns, y), pl_row(t->surf, y), (size_t)cw * 4);
    pl_surface_free(t->surf);
    free(t->surf);
  }
  free(t->map);
  t->surf = ns;
  t->map = nm;
  // Must follow the two assignments, since the map is built through t->surf and t->map.
  pl_build_map(t);
  pl_top_dirty(t, NULL);
  return 1;
}

// Writes the slot number of the owning window into each map pixel of r, clipped to the surface.
static void map_fill(PlWindow *t, const RECT *r, uint16_t slot) {
  RECT full = {0, 0, t->surf->w, t->surf->h}, c;
  if (!IntersectRect(&c, r, &full)) return;
  for (int y = c.top; y < c.bottom; ++y) {
    uint16_t *m = t->map + (size_t)y * (size_t)t->surf->w;
    for (int x = c.left; x < c.right; ++x) m[x] = slot;
  }
}

static void map_children(PlWindow *t, PlWindow *parent, const RECT *clip) {
  // Paint the map bottom-up so that windows higher in the z-order win.
  PlWindow *last = parent->child;
  if (!last) return;
  while (last->next) last = last->next;
  for (PlWindow *c = last; c; c = c->prev) {
    // Skipping a hidden window also skips its children, whatever their own visible bits say.
    if (!(c->style & WS_VISIBLE)) continue;
    RECT wr, cr, vis;
    pl_window_in_top(c, &wr, &cr);
    if (!IntersectRect(&vis, &wr, clip)) continue;
    map_fill(t, &vis, c->slot);
    RECT cc;
    // Descendants are confined to what shows of the client area, so a child can neither cover its
    // parent's frame nor reach outside it.
    if (IntersectRect(&cc, &cr, &vis)) map_children(t, c, &cc);
  }
}

// Rebuilds the whole map: the top-level window claims each pixel first, then its children
// overwrite theirs. It has to run after a change of position, visibility, order or parent.
void pl_build_map(PlWindow *t) {
  if (!t || !t->surf) return;
  RECT all = {0, 0, t->surf->w, t->surf->h};
  map_fill(t, &all, t->slot);
  RECT cr;
  pl_window_in_top(t, NULL, &cr);
  map_children(t, t, &cr);
}

void pl_mark_layout(PlWindow *top) {
  if (top && top->surf) pl_build_map(top);
}

// ---------------------------------------------------------------------------
// Messages to one window.  A window destroyed while its procedure runs is
// freed only when the outermost call into it returns; callers then find its
// handle refused and never touch the record again.
__attribute__((noinline)) static LRESULT guarded_call(PlWindow *w, WNDPROC proc, HWND h, UINT msg, WPARAM wp,
                                                      LPARAM lp) {
  // Counts the calls now running on this record. Once this function returns, w may be gone, so a
  // caller that goes on must keep the handle and ask pl_win again.
  w->in_proc++;
  LRESULT r = proc(h, msg, wp, lp);
  w->in_proc--;
  // free_tree has already taken the window apart and left only these blocks, because a procedure
  // was still running on it. The last call to return frees them.
  if (w->freed_pending && w->in_proc == 0) {
    free(w->title);
    free(w->extra);
    free(w);
  }
  return r;
}

// Calls the procedure now set on the window, which SetWindowLongA may have replaced. Unlike
// SendMessageA it takes a record, so the record must still be live.
LRESULT pl_call(PlWindow *w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w || !w->proc) return 0;
  return guarded_call(w, w->proc, w->h, msg, wp, lp);
}

// Runs the procedure at once, on the caller's stack; a stale handle gives 0.
LRESULT SendMessageA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  if (!w) return 0;
  return pl_call(w, msg, wp, lp);
}

// Uses the procedure passed in, not w->proc, so that a replacement procedure can hand messages on
// to the one it replaced. The call is counted as in pl_call, since the window may be destroyed in
// here too.
LRESULT CallWindowProcA(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (!proc) return 0;
  PlWindow *w = pl_win(h);
  if (!w) return proc(h, msg, wp, lp);
  return guarded_call(w, proc, h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Invalidation after layout changes
static void inval_rec(PlWindow *w, const RECT *topr, int erase) {
  // A hidden window ends the descent, because nothing below it can show.
  if (!(w->style & WS_VISIBLE)) return;
  RECT wr, cr, x;
  pl_window_in_top(w, &wr, &cr);
  if (IntersectRect(&x, &wr, topr)) w->nc_dirty = 1;
  if (IntersectRect(&x, &cr, topr)) {
    // InvalidateRect takes client coordinates, so the overlap is moved from the top-level window's
    // coordinates first.
    OffsetRect(&x, -cr.left, -cr.top);
    InvalidateRect(w->h, &x, erase);
  }
  for (PlWindow *c = w->child; c; c = c->next) inval_rec(c, topr, erase);
}

// Marks for repaint every window of the top-level that shows inside r (top
// coordinates), after the visibility map has been rebuilt.
static void expose_in_top(PlWindow *top, const RECT *r) {
  // Hidden windows are passed over by inval_rec, so hiding a child marks what lay beneath it and
  // not the child itself.
  if (!top) return;
  pl_build_map(top);
  inval_rec(top, r, TRUE);
  pl_top_dirty(top, r);
}

// Marks the window and its visible descendants but leaves the visibility map alone; callers here
// rebuild the map first.
void pl_invalidate_window_tree(PlWindow *w, int erase) {
  RECT wr;
  pl_window_in_top(w, &wr, NULL);
  inval_rec(w, &wr, erase);
}

// ---------------------------------------------------------------------------
// Creation
static void link_child_top(PlWindow *parent, PlWindow *w) {
  // Puts w at the top of its parent's z-order, or of the top-level list when parent is NULL. w
  // must not be in a list at that moment.
  PlWindow **head = parent ? &parent->child : &g_tops;
  w->prev = NULL;
  w->next = *head;
  if (*head) (*head)->prev = w;
  *head = w;
}

static void unlink_window(PlWindow *w) {
  // The list is chosen by the style and parent that w has now, so unlinking has to come before
  // either of them changes.
  PlWindow **head = ((w->style & WS_CHILD) && w->parent) ? &w->parent->child : &g_tops;
  if (w->prev) w->prev->next = w->next;
  else if (*head == w) *head = w->next;
  // With its links cleared, a window in no list can be unlinked again without effect.
  if (w->next) w->next->prev = w->prev;
  w->next = w->prev = NULL;
}

// Builds the record, gives it a handle, measures and links it, then sends the creation messages.
// Each message can destroy the window, so the handle is tested again after it. Returns NULL if the
// window was refused or did not survive.
HWND CreateWindowExA(DWORD exstyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx,
                     int cy, HWND parent_h, HMENU menu_or_id, HINSTANCE inst, LPVOID param) {
  if (!cls || IS_INTRESOURCE(cls)) return NULL;
  PlClass *c = find_class(cls);
  if (!c) return NULL;
  PlWindow *parent = pl_win(parent_h);
  // A child needs a live parent; for other windows the parent may be absent, but a handle that is
  // given must be valid.
  if ((style & WS_CHILD) && !parent) return NULL;
  if (parent_h && !parent) return NULL;
  int slot = alloc_slot();
  if (!slot) return NULL;
  PlWindow *w = (PlWindow *)calloc(1, sizeof(PlWindow));
  if (!w) return NULL;
  // One pointer-sized entry serves each four bytes asked for, so offsets 0, 4 and 8 can each hold
  // a pointer. A request for 10 bytes gives 3 entries.
  w->nextra = (c->wc.cbWndExtra + 3) / 4;
  if (w->nextra) {
    w->extra = (LONG_PTR *)calloc((size_t)w->nextra, sizeof(LONG_PTR));
    if (!w->extra) { free(w); return NULL; }
  }
  w->title = strdup(title && !IS_INTRESOURCE(title) ? title : "");
  if (!w->title) { free(w->extra); free(w); return NULL; }
  // The generation wraps from 65535 to 1, leaving out 0.
  uint16_t gen = (uint16_t)(g_gen[slot] + 1);
  if (gen == 0) gen = 1;
  g_gen[slot] = gen;
  // From here on the handle resolves, which the messages below depend on.
  g_slots[slot] = w;
  w->slot = (uint16_t)slot;
  w->h = (HWND)(uintptr_t)(((uintptr_t)gen << 16) | (uintptr_t)slot);
  w->cls = c;
  c->users++;
  w->proc = c->wc.lpfnWndProc;
  // The show state is held back and applied by ShowWindow at the end, so that the window is
  // exposed and told in the usual way.
  w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  w->exstyle = exstyle;
  w->inst = inst;
  // The same argument is a control id for a child and a menu handle for any other window.
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = (UINT_PTR)menu_or_id;
  } else {
    // Naming a child as owner makes its top-level window the owner.
    w->owner = parent ? pl_top(parent) : NULL;
    w->parent = NULL;
    w->menu = pl_menu(menu_or_id);
    // Without a menu of its own, the window takes the one named by its class, loaded from inst.
    if (!w->menu && c->wc.lpszMenuName) {
      HMENU m = LoadMenuA(inst, c->wc.lpszMenuName);
      w->menu = pl_menu(m);
    }
  }
  // Default placement
  if (!(style & WS_CHILD)) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (x == CW_USEDEFAULT) {
      // The cascade has eight places, from 20,20 to 188,188 in steps of 24; the ninth window
      // starts over.
      x = 20 + 24 * (g_default_pos % 8);
      y = 20 + 24 * (g_default_pos % 8);
      g_default_pos++;
    }
    // A default width sets the height as well, whatever was passed for it.
    if (cx == CW_USEDEFAULT) { cx = sw * 3 / 4; cy = sh * 3 / 4; }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (cx == CW_USEDEFAULT) cx = cy = 0;
  }
  if (cx < 0) cx = 0;
  if (cy < 0) cy = 0;
  if (!(style & WS_CHILD)) {
    MINMAXINFO mmi;
    memset(&mmi, 0, sizeof mmi);
    mmi.ptMaxSize.x = GetSystemMetrics(SM_CXSCREEN);
    mmi.ptMaxSize.y = GetSystemMetrics(SM_CYSCREEN);
    mmi.ptMinTrackSize.x = GetSystemMetrics(SM_CXMINTRACK);
    mmi.ptMinTrackSize.y = GetSystemMetrics(SM_CYMINTRACK);
    mmi.ptMaxTrackSize.x = mmi.ptMaxSize.x + 8;
    mmi.ptMaxTrackSize.y = mmi.ptMaxSize.y + 8;
    // The window is in the top-level list only while this message runs; its final place is given
    // below, once it has a rectangle.
    link_child_top(NULL, w);
    pl_call(w, WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    unlink_window(w);
    if (!pl_win(w->h)) return NULL;
  }
  SetRect(&w->rect, x, y, x + cx, y + cy);
  w->normal_rect = w->rect;
  compute_client(w);
  // Linked after measuring, because the map built next reads the rectangle and client area of each
  // window in the tree.
  link_child_top(w->parent, w);
  if (!w->parent) {
    if (!ensure_surface(w)) {
      DestroyWindow(w->h);
      return NULL;
    }
  } else {
    // A child has no surface of its own: it shows through its top-level window's, so only the map
    // there changes.
    pl_build_map(pl_top(w));
  }
  CREATESTRUCTA cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu_or_id;
  cs.hwndParent = parent_h;
  cs.cx = cx; cs.cy = cy; cs.x = x; cs.y = y;
  cs.style = (LONG)style;
  cs.lpszName = w->title;
  cs.lpszClass = c->name;
  cs.dwExStyle = exstyle;
  // Kept apart from the record, which may be freed by any of the calls that follow.
  HWND h = w->h;
  // A zero answer to WM_NCCREATE or -1 to WM_CREATE cancels the creation, and the window is
  // destroyed in the normal way.
  if (!pl_call(w, WM_NCCREATE, 0, (LPARAM)&cs)) {
    DestroyWindow(h);
    return NULL;
  }
  if (!pl_win(h)) return NULL;
  if (pl_call(w, WM_CREATE, 0, (LPARAM)&cs) == -1) {
    DestroyWindow(h);
    return NULL;
  }
  if (!pl_win(h)) return NULL;
  // The first size and position are announced directly, since no SetWindowPos call has done so.
  pl_call(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->client.right - w->client.left,
                                                w->client.bottom - w->client.top));
  if (!pl_win(h)) return NULL;
  pl_call(w, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
  if (!pl_win(h)) return NULL;
  if (w->parent && !(exstyle & WS_EX_NOPARENTNOTIFY))
    SendMessageA(w->parent->h, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)w->id), (LPARAM)h);
  if (!pl_win(h)) return NULL;
  // The first surviving captioned top-level window without an owner becomes the main window.
  if (!(style & WS_CHILD) && !g_pl_main && !w->owner && (style & WS_CAPTION) == WS_CAPTION)
    g_pl_main = h;
  // Maximised takes precedence over minimised, and both show the window even without WS_VISIBLE.
  if (style & WS_MAXIMIZE) ShowWindow(h, SW_SHOWMAXIMIZED);
  else if (style & WS_MINIMIZE) ShowWindow(h, SW_SHOWMINIMIZED);
  else if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  return pl_win(h) ? h : NULL;
}

// ---------------------------------------------------------------------------
// Destruction
static void destroy_notify(PlWindow *w) {
  // WM_DESTROY goes to the window before its children.
  w->destroying = 1;
  pl_call(w, WM_DESTROY, 0, 0);
  // A nested DestroyWindow on c returns at its destroying test, so c is not freed before its next
  // link is read.
  for (PlWindow *c = w->child; c; c = c->next) destroy_notify(c);
}

// Frees from the leaves upwards, so WM_NCDESTROY reaches children before their parent, the reverse
// of WM_DESTROY.
static void free_tree(PlWindow *w) {
  while (w->child) {
    PlWindow *c = w->child;
    w->child = c->next;
    if (w->child) w->child->prev = NULL;
    c->next = c->prev = NULL;
    free_tree(c);
  }
  // The handle still works during this message. The references are dropped after it, which also
  // catches timers or queued messages that the handler added.
  pl_call(w, WM_NCDESTROY, 0, 0);
  pl_release_window_refs(w);
  w->destroyed = 1;
  g_slots[w->slot] = NULL;
  w->cls->users--;
  // Control data is released after the last message, so that the procedure can still use it in
  // WM_NCDESTROY.
  if (w->ctl_free && w->ctl) w->ctl_free(w->ctl);
  w->ctl = NULL;
  // A child keeps an id in place of a menu, so only other windows free one.
  if (w->menu && !(w->style & WS_CHILD)) pl_menu_free(&w->menu);
  if (w->surf) { pl_surface_free(w->surf); free(w->surf); w->surf = NULL; }
  free(w->map);
  w->map = NULL;
  // A procedure of this window is still on the stack. Its record must last until guarded_call has
  // counted down to zero.
  if (w->in_proc > 0) {
    w->freed_pending = 1;
  } else {
    free(w->title);
    free(w->extra);
    free(w);
  }
}

void pl_release_window_refs(PlWindow *w) {
  // Removes what refers to the window by handle or record: queued messages, timers, caret, device
  // contexts and the four globals.
  HWND h = w->h;
  pl_queue_drop_window(h);
  pl_timers_drop_window(h);
  pl_caret_window_gone(h);
  pl_dc_free_for_window(w);
  if (g_pl_capture == h) g_pl_capture = NULL;
  if (g_pl_focus == h) g_pl_focus = NULL;
  if (g_pl_active == h) g_pl_active = NULL;
  if (g_pl_main == h) g_pl_main = NULL;
}

BOOL DestroyWindow(HWND h) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  // A call made from one of the window's own messages during destruction reports success and
  // leaves the work to the outer call.
  if (w->destroying) return TRUE;
  w->destroying = 1;
  // Owned windows go first.
  for (;;) {
    // The search starts afresh for each owned window, because destroying one runs procedures that
    // may change the list.
    PlWindow *owned = NULL;
    for (PlWindow *t = g_tops; t; t = t->next)
      if (t->owner == w) { owned = t; break; }
    if (!owned) break;
    // Cleared first so that the loop ends: if the owned window is already being destroyed, the
    // call below returns at once and it would be found again for ever.
    owned->owner = NULL;
    DestroyWindow(owned->h);
    if (!pl_win(h)) return TRUE;
  }
  if (w->style & WS_VISIBLE) {
    // Hiding while the window is still linked exposes what lies beneath and moves focus and
    // activation away through the usual path.
    ShowWindow(h, SW_HIDE);
    if (!pl_win(h)) return TRUE;
  }
  // Capture may also be held by a descendant, which is about to go as well.
  if (g_pl_capture == h || (g_pl_capture && IsChild(h, g_pl_capture))) ReleaseCapture();
  // Focus passes from a child to its parent; a top-level window just drops it.
  if (g_pl_focus && (g_pl_focus == h || IsChild(h, g_pl_focus))) {
    HWND to = (w->style & WS_CHILD) && w->parent ? w->parent->h : NULL;
    if (to) SetFocus(to);
    else g_pl_focus = NULL;
  }
  if (w->parent && !(w->exstyle & WS_EX_NOPARENTNOTIFY) && pl_win(w->parent->h))
    SendMessageA(w->parent->h, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, (WORD)w->id), (LPARAM)h);
  // The notifications above may have ended the window, so the record is looked up again before
  // WM_DESTROY is sent.
  w = pl_win(h);
  if (!w) return TRUE;
  // Mark as being destroyed so that nested calls refuse it.
  destroy_notify(w);
  w = pl_win(h);
  if (!w) return TRUE;
  // Taken now, because w cannot be read after free_tree, while top is still needed there if it is
  // another window.
  PlWindow *top = pl_top(w);
  int was_top = (w == top);
  // The backend hears of it while the record and its surface still exist.
  if (was_top && g_pl_backend) g_pl_backend->window_destroyed(w);
  unlink_window(w);
  if (g_pl_active == h) {
    // With no active window set, SetActiveWindow below sends no deactivation to the window being
    // destroyed.
    g_pl_active = NULL;
    // Activate the owner, or the next visible top-level window.
    PlWindow *next = w->owner && pl_win(w->owner->h) ? w->owner : NULL;
    for (PlWindow *t = g_tops; !next && t; t = t->next)
      if (t != w && (t->style & WS_VISIBLE)) next = t;
    if (next) SetActiveWindow(next->h);
  }
  free_tree(w);
  // The map still holds the slot numbers of the freed windows until it is rebuilt.
  if (!was_top) pl_build_map(top);
  return TRUE;
}

// Windows go before classes, since freeing a window counts down the users of its class. System
// classes are freed here too. The generations are kept, so handles from before stay invalid.
void pl_windows_shutdown(void) {
  while (g_tops) DestroyWindow(g_tops->h);
  while (g_classes) {
    PlClass *c = g_classes;
    g_classes = c->next;
    free(c);
  }
  g_pl_focus = g_pl_active = g_pl_capture = g_pl_main = NULL;
  g_default_pos = 0;
}

// ---------------------------------------------------------------------------
// Queries
BOOL IsWindow(HWND h) { return pl_win(h) != NULL; }
BOOL IsWindowVisible(HWND h) {
  PlWindow *w = pl_win(h);
  return w && pl_window_visible_chain(w);
}
// Looks at the window's own flag only, while pl_window_depth_enabled also asks its parents.
BOOL IsWindowEnabled(HWND h) {
  PlWindow *w = pl_win(h);
  return w && !(w->style & WS_DISABLED);
}
BOOL IsIconic(HWND h) {
  PlWindow *w = pl_win(h);
  return w && w->minimized;
}
BOOL IsZoomed(HWND h) {
  PlWindow *w = pl_win(h);
  return w && w->maximized;
}
// True for a descendant at any depth. A window is not its own child, and ownership does not count.
BOOL IsChild(HWND ph, HWND h) {
  PlWindow *p = pl_win(ph), *w = pl_win(h);
  if (!p || !w) return FALSE;
  for (PlWindow *c = w; (c->style & WS_CHILD) && c->parent; c = c->parent)
    if (c->parent == p) return TRUE;
  return FALSE;
}
// Answers the parent of a child but the owner of a top-level window.
HWND GetParent(HWND h) {
  PlWindow *w = pl_win(h);
  if (!w) return NULL;
  if (w->style & WS_CHILD) return w->parent ? w->parent->h : NULL;
  return w->owner ? w->owner->h : NULL;
}
HWND SetParent(HWND h, HWND ph) {
  PlWindow *w = pl_win(h), *p = pl_win(ph);
  if (!w || !(w->style & WS_CHILD) || !p) return NULL;
  HWND old = w->parent ? w->parent->h : NULL;
  PlWindow *oldtop = pl_top(w);
  // Unlinking finds its list through w->parent, so it must precede the new parent.
  unlink_window(w);
  w->parent = p;
  link_child_top(p, w);
  // The move may cross between top-level windows, so both maps are rebuilt. The child's rectangle
  // is unchanged and now counts from the new parent's client area.
  pl_build_map(oldtop);
  pl_build_map(pl_top(w));
  pl_invalidate_window_tree(w, TRUE);
  return old;
}
HWND GetWindow(HWND h, UINT cmd) {
  // The links run in z-order, so the next window lies below this one and the previous one above
  // it.
  PlWindow *w = pl_win(h);
  if (!w) return NULL;
  PlWindow *r = NULL;
  switch (cmd) {
    case GW_CHILD: r = w->child; break;
    case GW_HWNDNEXT: r = w->next; break;
    case GW_HWNDPREV: r = w->prev; break;
    case GW_OWNER: r = (w->style & WS_CHILD) ? NULL : w->owner; break;
    case GW_HWNDFIRST: {
      r = w;
      while (r->prev) r = r->prev;
      break;
    }
    case GW_HWNDLAST: {
      r = w;
      while (r->next) r = r->next;
      break;
    }
  }
  return r ? r->h : NULL;
}
HWND GetDesktopWindow(void) { return NULL; }

BOOL GetClientRect(HWND h, LPRECT r) {
  PlWindow *w = pl_win(h);
  if (!w || !r) return FALSE;
  // Client coordinates start at 0,0, so the answer is in effect the size of the client area.
  SetRect(r, 0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
  return TRUE;
}

BOOL GetWindowRect(HWND h, LPRECT r) {
  PlWindow *w = pl_win(h);
  if (!w || !r) return FALSE;
  POINT o = window_screen_origin(w);
  SetRect(r, o.x, o.y, o.x + w->rect.right - w->rect.left, o.y + w->rect.bottom - w->rect.top);
  return TRUE;
}

BOOL ClientToScreen(HWND h, LPPOINT p) {
  PlWindow *w = pl_win(h);
  if (!w || !p) return FALSE;
  POINT o = window_screen_origin(w);
  p->x += o.x + w->client.left;
  p->y += o.y + w->client.top;
  return TRUE;
}

BOOL ScreenToClient(HWND h, LPPOINT p) {
  PlWindow *w = pl_win(h);
  if (!w || !p) return FALSE;
  POINT o = window_screen_origin(w);
  // The exact inverse of ClientToScreen: both add up the screen corner of the window and its
  // client inset.
  p->x -= o.x + w->client.left;
  p->y -= o.y + w->client.top;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n) {
  // A NULL window stands for the screen, whose origin is 0,0. With client origins at 104,123 and
  // 50,60, each point moves by 54,63.
  POINT o = {0, 0};
  if (from) ClientToScreen(from, &o);
  POINT t = {0, 0};
  if (to) ClientToScreen(to, &t);
  int dx = o.x - t.x, dy = o.y - t.y;
  for (UINT i = 0; i < n; ++i) { pts[i].x += dx; pts[i].y += dy; }
  return MAKELONG(dx, dy);
}

// Finds the deepest visible window under the point. Siblings are tried from the top of the
// z-order, so the first hit is the one that shows.
static PlWindow *child_at(PlWindow *w, POINT screen) {
  for (PlWindow *c = w->child; c; c = c->next) {
    if (!(c->style & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(c->h, &r);
    if (PtInRect(&r, screen)) {
      RECT cr = {0, 0, 0, 0};
      POINT o = {0, 0};
      ClientToScreen(c->h, &o);
      SetRect(&cr, o.x, o.y, o.x + c->client.right - c->client.left,
              o.y + c->client.bottom - c->client.top);
      // Only a point in the client area can lie in a grandchild; on the frame the child itself is
      // the answer.
      if (PtInRect(&cr, screen)) return child_at(c, screen);
      return c;
    }
  }
  return w;
}

HWND WindowFromPoint(POINT p) {
  for (PlWindow *t = g_tops; t; t = t->next) {
    if (!(t->style & WS_VISIBLE)) continue;
    if (PtInRect(&t->rect, p)) {
      RECT cr;
      pl_window_in_top(t, NULL, &cr);
      OffsetRect(&cr, t->rect.left, t->rect.top);
      // A point on the frame belongs to the top-level window, so the children are searched only
      // inside its client area.
      return PtInRect(&cr, p) ? child_at(t, p)->h : t->h;
    }
  }
  return NULL;
}

HWND ChildWindowFromPoint(HWND ph, POINT pt) {
  PlWindow *p = pl_win(ph);
  if (!p) return NULL;
  RECT cr = {0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
  if (!PtInRect(&cr, pt)) return NULL;
  // Looks at direct children only and does not ask whether they are visible. Their rectangles are
  // already in the parent's client coordinates, so pt needs no conversion.
  for (PlWindow *c = p->child; c; c = c->next)
    if (PtInRect(&c->rect, pt)) return c->h;
  return ph;
}

HWND FindWindowA(LPCSTR cls, LPCSTR title) {
  // Searches top-level windows from the top of the z-order. The class is compared without case and
  // the title exactly; a NULL argument matches any window.
  for (PlWindow *t = g_tops; t; t = t->next) {
    if (cls && !IS_INTRESOURCE(cls) && strcasecmp(t->cls->name, cls) != 0) continue;
    if (title && strcmp(t->title, title) != 0) continue;
    return t->h;
  }
  return NULL;
}

// ---------------------------------------------------------------------------
// Window words and text
LONG_PTR GetWindowLongA(HWND h, int index) {
  PlWindow *w = pl_win(h);
  if (!w) return 0;
  if (index >= 0) {
    // A dialog without extra bytes keeps its message result in a field of its own. With extra
    // bytes, the same index falls through to them.
    if (w->is_dialog && index == DWL_MSGRESULT && w->nextra == 0) return w->dlg_result_word;
    if (w->is_dialog && index == DWL_DLGPROC) return (LONG_PTR)w->dlgproc;
    // Offsets step by 4 and select one entry each: 8 is entry 2, while 6 is refused.
    if (index / 4 >= w->nextra || index % 4) return 0;
    return w->extra[index / 4];
  }
  switch (index) {
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_HINSTANCE: return (LONG_PTR)w->inst;
    case GWL_HWNDPARENT: return (LONG_PTR)GetParent(h);
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)w->exstyle;
    case GWL_USERDATA: return w->userdata;
    case GWL_ID: return (LONG_PTR)w->id;
  }
  return 0;
}

LONG_PTR SetWindowLongA(HWND h, int index, LONG_PTR v) {
  PlWindow *w = pl_win(h);
  // As in GetWindowLongA, a failed call gives 0, which cannot be told from an old value of 0.
  if (!w) return 0;
  LONG_PTR old = 0;
  if (index >= 0) {
    if (w->is_dialog && index == DWL_MSGRESULT && w->nextra == 0) {
      old = w->dlg_result_word;
      w->dlg_result_word = v;
      return old;
    }
    if (w->is_dialog && index == DWL_DLGPROC) {
      old = (LONG_PTR)w->dlgproc;
      w->dlgproc = (DLGPROC)v;
      return old;
    }
    if (index / 4 >= w->nextra || index % 4) return 0;
    old = w->extra[index / 4];
    w->extra[index / 4] = v;
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: old = (LONG_PTR)w->proc; w->proc = (WNDPROC)v; break;
    case GWL_STYLE: {
      old = (LONG_PTR)(LONG)w->style;
      // The visible bit cannot be changed here. Visibility goes through set_visible, which also
      // sends the message, rebuilds the map and repaints.
      DWORD keep = w->style & WS_VISIBLE;
      w->style = ((DWORD)v & ~WS_VISIBLE) | keep;
      // The frame is measured again at the next move, as Windows does.
      break;
    }
    case GWL_EXSTYLE: old = (LONG_PTR)w->exstyle; w->exstyle = (DWORD)v; break;
    case GWL_USERDATA: old = w->userdata; w->userdata = v; break;
    case GWL_ID: old = (LONG_PTR)w->id; w->id = (UINT_PTR)v; break;
    case GWL_HINSTANCE: old = (LONG_PTR)w->inst; w->inst = (HINSTANCE)v; break;
  }
  return old;
}

ULONG_PTR GetClassLongA(HWND h, int index) {
  PlWindow *w = pl_win(h);
  if (!w) return 0;
  switch (index) {
    case GCL_HBRBACKGROUND: return (ULONG_PTR)w->cls->wc.hbrBackground;
    case GCL_HCURSOR: return (ULONG_PTR)w->cls->wc.hCursor;
    case GCL_STYLE: return w->cls->wc.style;
  }
  return 0;
}

ULONG_PTR SetClassLongA(HWND h, int index, LONG_PTR v) {
  PlWindow *w = pl_win(h);
  if (!w) return 0;
  // The change is made in the class, so it reaches all of its windows at once.
  ULONG_PTR old = GetClassLongA(h, index);
  switch (index) {
    case GCL_HBRBACKGROUND: w->cls->wc.hbrBackground = (HBRUSH)v; break;
    case GCL_HCURSOR: w->cls->wc.hCursor = (HCURSOR)v; break;
    case GCL_STYLE: w->cls->wc.style = (UINT)v; break;
  }
  return old;
}

int GetClassNameA(HWND h, LPSTR buf, int n) {
  PlWindow *w = pl_win(h);
  if (!w || !buf || n <= 0) return 0;
  int len = (int)strlen(w->cls->name);
  // The name is cut to leave room for the terminator; the length returned is that of the copy.
  if (len > n - 1) len = n - 1;
  memcpy(buf, w->cls->name, (size_t)len);
  buf[len] = 0;
  return len;
}

BOOL SetWindowTextA(HWND h, LPCSTR text) {
  if (!pl_win(h)) return FALSE;
  // Text travels by message, so that a control can keep it in its own way; the title is used only
  // when DefWindowProcA handles it.
  return (BOOL)SendMessageA(h, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

int GetWindowTextA(HWND h, LPSTR buf, int n) {
  if (!pl_win(h) || !buf || n <= 0) return 0;
  // Leaves an empty string if the procedure does not answer.
  buf[0] = 0;
  return (int)SendMessageA(h, WM_GETTEXT, (WPARAM)n, (LPARAM)buf);
}

int GetWindowTextLengthA(HWND h) {
  if (!pl_win(h)) return 0;
  return (int)SendMessageA(h, WM_GETTEXTLENGTH, 0, 0);
}

BOOL GetWindowPlacement(HWND h, WINDOWPLACEMENT *wp) {
  PlWindow *w = pl_win(h);
  if (!w || !wp) return FALSE;
  wp->flags = 0;
  wp->showCmd = w->maximized ? SW_SHOWMAXIMIZED : w->minimized ? SW_SHOWMINIMIZED
                : (w->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
  wp->ptMinPosition.x = wp->ptMinPosition.y = -1;
  wp->ptMaxPosition.x = wp->ptMaxPosition.y = -1;
  // The saved rectangle counts only while the window is maximised or minimised; otherwise the
  // current one is the normal one.
  wp->rcNormalPosition = (w->maximized || w->minimized) ? w->normal_rect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND h, const WINDOWPLACEMENT *wp) {
  PlWindow *w = pl_win(h);
  if (!w || !wp) return FALSE;
  const RECT &r = wp->rcNormalPosition;
  // Stored before ShowWindow, which restores to this rectangle. A maximised or minimised window is
  // not moved now.
  w->normal_rect = r;
  if (!w->maximized && !w->minimized)
    SetWindowPos(h, NULL, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(h, (int)wp->showCmd);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Showing and moving
static void top_to_front(PlWindow *w) {
  if (w->style & WS_CHILD) return;
  unlink_window(w);
  link_child_top(NULL, w);
  // Owned windows stay above their owner.
  for (PlWindow *t = g_tops, *nx; t; t = nx) {
    // Read before relinking, which overwrites t->next.
    nx = t->next;
    if (t != w && t->owner == w && (t->style & WS_VISIBLE)) {
      unlink_window(t);
      link_child_top(NULL, t);
    }
  }
}

static void set_visible(PlWindow *w, int show) {
  HWND h = w->h;
  // Without a change of state there is no message and no repaint.
  if (!!(w->style & WS_VISIBLE) == !!show) return;
  // The procedure is told while the old state still holds, and it may destroy the window.
  pl_call(w, WM_SHOWWINDOW, (WPARAM)show, 0);
  w = pl_win(h);
  if (!w) return;
  PlWindow *top = pl_top(w);
  RECT wr;
  pl_window_in_top(w, &wr, NULL);
  if (show) w->style |= WS_VISIBLE;
  else w->style &= ~WS_VISIBLE;
  if (w == top) {
    if (g_pl_backend) g_pl_backend->window_shown(w, show);
    if (show) {
      pl_build_map(w);
      pl_invalidate_window_tree(w, TRUE);
      pl_top_dirty(w, NULL);
    }
  } else {
    // A child shares its top-level window's surface, so showing or hiding it repaints the area it
    // covers there.
    expose_in_top(top, &wr);
  }
  if (!show) {
    // A hidden window must not keep the focus, whether it holds it itself or through a descendant.
    if (g_pl_focus && (g_pl_focus == h || IsChild(h, g_pl_focus))) {
      if ((w->style & WS_CHILD) && w->parent) SetFocus(w->parent->h);
      else g_pl_focus = NULL;
    }
    if (g_pl_active == h) {
      g_pl_active = NULL;
      // Prefers a visible owner, then the highest other visible top-level window.
      PlWindow *next = w->owner && (w->owner->style & WS_VISIBLE) ? w->owner : NULL;
      for (PlWindow *t = g_tops; !next && t; t = t->next)
        if (t != w && (t->style & WS_VISIBLE)) next = t;
      if (next) SetActiveWindow(next->h);
    }
  }
}

// Moves the window to r and tells it its size kind (maximised, restored);
// the window, or NULL when it went away meanwhile.
static PlWindow *place_with_size_kind(HWND h, const RECT *r, WPARAM kind) {
  SetWindowPos(h, NULL, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
  PlWindow *w = pl_win(h);
  if (!w) return NULL;
  // Sent in its own right, because SetWindowPos leads to WM_SIZE only when the size or client area
  // changed and the procedure passes WM_WINDOWPOSCHANGED on.
  pl_call(w, WM_SIZE, kind, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
  return pl_win(h);
}

// Sets the maximised or minimised state first and makes the window visible afterwards. Returns
// whether it was visible before, not whether the call succeeded.
BOOL ShowWindow(HWND h, int cmd) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) != 0;
  int activate = !(w->style & WS_CHILD);
  switch (cmd) {
    case SW_HIDE: set_visible(w, 0); return was;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_SHOWMINNOACTIVE: activate = 0; break;
    default: break;
  }
  if (cmd == SW_SHOWMAXIMIZED || cmd == SW_MAXIMIZE) {
    if (!w->maximized) {
      // A minimised window saved its normal rectangle earlier, so it is not overwritten here.
      if (!w->minimized) w->normal_rect = w->rect;
      // Set before the move, so that the WM_SIZE sent by DefWindowProcA already reports the
      // maximised kind.
      w->maximized = 1;
      w->minimized = 0;
      RECT r;
      if (w->style & WS_CHILD) {
        RECT pc;
        GetClientRect(w->parent->h, &pc);
        RECT in;
        pl_frame_metrics(w->style, w->exstyle, 0, &in);
        // The window outgrows the parent's client area by its border, which is clipped away. The
        // top uses in.left because in.top includes the caption, which has to remain in view.
        SetRect(&r, -in.left, -in.left, pc.right + in.right, pc.bottom + in.bottom);
        if ((w->style & WS_CAPTION) == WS_CAPTION) r.top = -in.left;
      } else {
        RECT in;
        // The caption is masked out, so in.top holds no caption height and the title bar is not
        // pushed above the screen edge.
        pl_frame_metrics(w->style & ~WS_CAPTION, w->exstyle, 0, &in);
        SetRect(&r, -in.left, -in.top, GetSystemMetrics(SM_CXSCREEN) + in.right,
                GetSystemMetrics(SM_CYSCREEN) + in.bottom);
      }
      if (!(w = place_with_size_kind(h, &r, SIZE_MAXIMIZED))) return was;
    }
  } else if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE) {
    if (!w->minimized) {
      if (!w->maximized) w->normal_rect = w->rect;
      // Minimising changes the flags and sends WM_SIZE; the rectangle stays as it was.
      w->minimized = 1;
      w->maximized = 0;
      pl_call(w, WM_SIZE, SIZE_MINIMIZED, 0);
      w = pl_win(h);
      if (!w) return was;
      if (cmd == SW_MINIMIZE) activate = 0;
    }
  } else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT) {
    if (w->maximized || w->minimized) {
      // Cleared first for the same reason: the size messages must report a restored window.
      w->maximized = w->minimized = 0;
      RECT r = w->normal_rect;
      if (!(w = place_with_size_kind(h, &r, SIZE_RESTORED))) return was;
    }
  }
  // Commands that change no size, such as SW_SHOW, come straight here.
  set_visible(w, 1);
  w = pl_win(h);
  if (!w) return was;
  if (activate && !(w->style & WS_CHILD)) SetActiveWindow(h);
  return was;
}

BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  WINDOWPOS wp;
  wp.hwnd = h;
  wp.hwndInsertAfter = after;
  // Fields that the flags exclude are filled from the current rectangle, so the procedure is shown
  // a complete position.
  wp.x = (flags & SWP_NOMOVE) ? w->rect.left : x;
  wp.y = (flags & SWP_NOMOVE) ? w->rect.top : y;
  wp.cx = (flags & SWP_NOSIZE) ? w->rect.right - w->rect.left : cx;
  wp.cy = (flags & SWP_NOSIZE) ? w->rect.bottom - w->rect.top : cy;
  wp.flags = flags;
  pl_call(w, WM_WINDOWPOSCHANGING, 0, (LPARAM)&wp);
  w = pl_win(h);
  if (!w) return FALSE;
  // The procedure may have edited the structure, so flags, position and size are taken back from
  // it.
  flags = wp.flags;
  if (wp.cx < 0) wp.cx = 0;
  if (wp.cy < 0) wp.cy = 0;
  PlWindow *top = pl_top(w);
  RECT oldwr;
  // Where the window was, in surface coordinates; needed later to repaint the place it leaves.
  pl_window_in_top(w, &oldwr, NULL);
  RECT oldrect = w->rect, oldclient = w->client;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&w->rect, wp.x - w->rect.left, wp.y - w->rect.top);
  if (!(flags & SWP_NOSIZE)) {
    w->rect.right = w->rect.left + wp.cx;
    w->rect.bottom = w->rect.top + wp.cy;
  }
  // Runs even when nothing moves, which is how a style set by SetWindowLongA reaches the client
  // area.
  compute_client(w);
  // HWND_TOP is NULL, so a call with no window to insert after raises this one unless SWP_NOZORDER
  // is set.
  if (!(flags & SWP_NOZORDER)) {
    if (after == HWND_BOTTOM) {
      unlink_window(w);
      PlWindow **head = (w->style & WS_CHILD) ? &w->parent->child : &g_tops;
      if (!*head) { *head = w; }
      else {
        PlWindow *l = *head;
        while (l->next) l = l->next;
        l->next = w;
        w->prev = l;
      }
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      if (w->style & WS_CHILD) {
        unlink_window(w);
        link_child_top(w->parent, w);
      } else {
        top_to_front(w);
      }
    } else if (PlWindow *a = pl_win(after)) {
      // Only a sibling can serve as the place to insert after; w then goes directly below it.
      if (a != w && a->parent == w->parent) {
        unlink_window(w);
        w->next = a->next;
        w->prev = a;
        if (a->next) a->next->prev = w;
        a->next = w;
      }
    }
  }
  int moved = oldrect.left != w->rect.left || oldrect.top != w->rect.top;
  int sized = (oldrect.right - oldrect.left) != (w->rect.right - w->rect.left) ||
              (oldrect.bottom - oldrect.top) != (w->rect.bottom - w->rect.top);
  int client_changed = !EqualRect(&oldclient, &w->client);
  if (w == top) {
    // The surface belongs to the window's size, not its place, so a pure move keeps the picture
    // and only informs the backend.
    if (sized) ensure_surface(w);
    pl_build_map(w);
    if (sized || client_changed || (flags & SWP_FRAMECHANGED)) pl_invalidate_window_tree(w, TRUE);
    if ((moved || sized) && g_pl_backend) g_pl_backend->window_moved(w);
  } else if (moved || sized || client_changed || !(flags & SWP_NOZORDER) || (flags & SWP_FRAMECHANGED)) {
    RECT newwr, u;
    pl_window_in_top(w, &newwr, NULL);
    // Covers both the place left and the place taken, so one pass repaints each window touched by
    // the move.
    UnionRect(&u, &oldwr, &newwr);
    if (!(w->style & WS_VISIBLE)) {
      pl_build_map(top);
    } else if (flags & SWP_NOREDRAW) {
      pl_build_map(top);
    } else if (!sized && !client_changed && moved && w->child == NULL) {
      expose_in_top(top, &oldwr);
      pl_invalidate_window_tree(w, TRUE);
    } else {
      expose_in_top(top, &u);
    }
  }
  // Done after the move, so that the window appears at, or vanishes from, its new place.
  if (flags & SWP_SHOWWINDOW) set_visible(w, 1);
  if (flags & SWP_HIDEWINDOW) set_visible(w, 0);
  w = pl_win(h);
  if (!w) return TRUE;
  wp.x = w->rect.left;
  wp.y = w->rect.top;
  wp.cx = w->rect.right - w->rect.left;
  wp.cy = w->rect.bottom - w->rect.top;
  // These flags tell DefWindowProcA which of WM_MOVE and WM_SIZE it need not send.
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized && !client_changed) wp.flags |= SWP_NOSIZE;
  pl_call(w, WM_WINDOWPOSCHANGED, 0, (LPARAM)&wp);
  if (!(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && pl_win(h) && (w->style & WS_VISIBLE))
    SetActiveWindow(h);
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int cx, int cy, BOOL repaint) {
  return SetWindowPos(h, NULL, x, y, cx, cy,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND h) {
  return SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---------------------------------------------------------------------------
// Focus, activation and capture
HWND GetFocus(void) { return pl_win(g_pl_focus) ? g_pl_focus : NULL; }
// The stored handle is tested on each query, so a window that has gone reads as none.
HWND GetActiveWindow(void) { return pl_win(g_pl_active) ? g_pl_active : NULL; }
HWND GetForegroundWindow(void) { return GetActiveWindow(); }
// SetActiveWindow returns the window active before, which may be NULL on success; the second test
// covers that case.
BOOL SetForegroundWindow(HWND h) { return SetActiveWindow(h) != NULL || pl_win(h) != NULL; }
HWND GetCapture(void) { return pl_win(g_pl_capture) ? g_pl_capture : NULL; }

HWND SetActiveWindow(HWND h) {
  PlWindow *w = pl_win(h);
  if (!w) return NULL;
  // Activation belongs to top-level windows, so a child passes it on to its own.
  w = pl_top(w);
  h = w->h;
  HWND old = GetActiveWindow();
  if (old == h) return old;
  if (PlWindow *o = pl_win(old)) {
    pl_call(o, WM_NCACTIVATE, FALSE, 0);
    if (pl_win(old)) SendMessageA(old, WM_ACTIVATE, WA_INACTIVE, (LPARAM)h);
  }
  // The old window's handlers have run and may have destroyed the new one.
  w = pl_win(h);
  if (!w) return old;
  g_pl_active = h;
  top_to_front(w);
  pl_call(w, WM_NCACTIVATE, TRUE, 0);
  // The high word carries the minimised state; DefWindowProcA takes the focus only when it is
  // zero.
  if (pl_win(h)) SendMessageA(h, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, w->minimized), (LPARAM)old);
  return old;
}

HWND SetFocus(HWND h) {
  HWND old = GetFocus();
  // NULL takes the focus from its holder and gives it to nobody.
  if (!h) {
    if (old) {
      g_pl_focus = NULL;
      SendMessageA(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  PlWindow *w = pl_win(h);
  if (!w) return NULL;
  if (old == h) return old;
  PlWindow *t = pl_top(w);
  // Activation comes first, because the default handling of WM_ACTIVATE sets the focus to the
  // top-level window and would otherwise undo this call.
  if (GetActiveWindow() != t->h) {
    SetActiveWindow(t->h);
    if (!pl_win(h)) return old;
    // Activation may itself have moved the focus here or elsewhere.
    old = GetFocus();
    if (old == h) return old;
  }
  g_pl_focus = h;
  // The dialog remembers its focused control, not itself.
  if (t->is_dialog && t != w) t->dlg_focus = h;
  if (old) SendMessageA(old, WM_KILLFOCUS, (WPARAM)h, 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed h, in which case the message
  // would be wrong.
  if (g_pl_focus == h && pl_win(h)) SendMessageA(h, WM_SETFOCUS, (WPARAM)old, 0);
  return old;
}

HWND SetCapture(HWND h) {
  HWND old = GetCapture();
  // An invalid handle leaves the present capture as it is.
  if (!pl_win(h)) return old;
  g_pl_capture = h;
  if (old && old != h) SendMessageA(old, WM_CAPTURECHANGED, 0, (LPARAM)h);
  return old;
}

BOOL ReleaseCapture(void) {
  HWND old = GetCapture();
  // Cleared before the message, so the handler already sees no capture and a nested release sends
  // nothing more.
  g_pl_capture = NULL;
  if (old) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

BOOL EnableWindow(HWND h, BOOL enable) {
  PlWindow *w = pl_win(h);
  if (!w) return FALSE;
  BOOL was_disabled = (w->style & WS_DISABLED) != 0;
  // Nothing is sent when the state stays the same. The result is the earlier disabled state, not
  // success.
  if (!!enable == !was_disabled) return was_disabled;
  if (enable) w->style &= ~WS_DISABLED;
  else {
    w->style |= WS_DISABLED;
    // A disabled window gives up the focus, its own or a descendant's, and its capture.
    if (g_pl_focus && (g_pl_focus == h || IsChild(h, g_pl_focus))) SetFocus(NULL);
    if (g_pl_capture == h) ReleaseCapture();
  }
  if (pl_win(h)) SendMessageA(h, WM_ENABLE, (WPARAM)enable, 0);
  if (pl_win(h)) InvalidateRect(h, NULL, TRUE);
  return was_disabled;
}

// ---------------------------------------------------------------------------
// Non-client frame
struct NcParts {
  // In window coordinates, with 0,0 at the outer corner. An empty rectangle means that the part is
  // absent, which drawing and hit testing both rely on.
  RECT caption, menubar, close_b, max_b, min_b, vscroll, hscroll;
  int border;
};

static void nc_parts(PlWindow *w, NcParts *p) {
  memset(p, 0, sizeof *p);
  int ww = w->rect.right - w->rect.left;
  RECT in;
  pl_frame_metrics(w->style, w->exstyle, 0, &in);
  // The insets include the 2 pixel client edge, which is drawn apart from the border and so is
  // taken off.
  int b = in.left - ((w->exstyle & WS_EX_CLIENTEDGE) ? 2 : 0);
  p->border = b;
  int y = b;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    // One row less than the metric; the row left over separates the caption from what follows.
    // With a metric of 19 the bar is 18 high and its buttons 14.
    int ch = GetSystemMetrics(SM_CYCAPTION) - 1;
    SetRect(&p->caption, b, y, ww - b, y + ch);
    int bw = GetSystemMetrics(SM_CXSIZE) - 2, bh = ch - 4;
    int x = ww - b - 2;
    if (w->style & WS_SYSMENU) {
      SetRect(&p->close_b, x - bw, y + 2, x, y + 2 + bh);
      x -= bw + 2;
      // Buttons are placed from the right. Either style brings both buttons, and they need the
      // system menu style as well.
      if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        SetRect(&p->max_b, x - bw, y + 2, x, y + 2 + bh);
        x -= bw;
        SetRect(&p->min_b, x - bw, y + 2, x, y + 2 + bh);
      }
    }
    y += ch + 1;
  }
  if (w->menu && !(w->style & WS_CHILD)) {
    SetRect(&p->menubar, b, y, ww - b, y + GetSystemMetrics(SM_CYMENU) - 1);
  }
  if (w->style & WS_VSCROLL)
    SetRect(&p->vscroll, w->client.right, w->client.top, w->client.right + GetSystemMetrics(SM_CXVSCROLL),
            w->client.bottom);
  if (w->style & WS_HSCROLL)
    SetRect(&p->hscroll, w->client.left, w->client.bottom, w->client.right,
            w->client.bottom + GetSystemMetrics(SM_CYHSCROLL));
}

static void fill(HDC dc, int l, int t, int r, int b, int syscolor) {
  RECT rc = {l, t, r, b};
  FillRect(dc, &rc, GetSysColorBrush(syscolor));
}

static void caption_button(HDC dc, const RECT *r, int kind, int maximized) {
  fill(dc, r->left, r->top, r->right, r->bottom, COLOR_BTNFACE);
  pl_draw_3d_rect(dc, r, 0);
  HPEN pen = (HPEN)GetStockObject(BLACK_PEN);
  HGDIOBJ old = SelectObject(dc, pen);
  int cx = (r->left + r->right) / 2, cy = (r->top + r->bottom) / 2;
  if (kind == 0) {  // close: a cross
    // Seven rows of two pixels for each diagonal; the two meet in the centre at d = 0.
    for (int d = -3; d <= 3; ++d) {
      SetPixel(dc, cx + d - 1, cy + d - 1, 0);
      SetPixel(dc, cx + d, cy + d - 1, 0);
      SetPixel(dc, cx - d - 1, cy + d - 1, 0);
      SetPixel(dc, cx - d, cy + d - 1, 0);
    }
  } else if (kind == 1) {  // maximise or restore
    if (!maximized) {
      RECT b = {cx - 5, cy - 5, cx + 4, cy + 4};
      FrameRect(dc, &b, (HBRUSH)GetStockObject(BLACK_BRUSH));
      MoveToEx(dc, cx - 5, cy - 4, NULL);
      LineTo(dc, cx + 4, cy - 4);
    } else {
      RECT b = {cx - 5, cy - 2, cx + 2, cy + 4};
      FrameRect(dc, &b, (HBRUSH)GetStockObject(BLACK_BRUSH));
      // The front window of the restore sign, drawn second over the corner of the other.
      RECT c = {cx - 2, cy - 5, cx + 4, cy + 1};
      FrameRect(dc, &c, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
  } else {  // minimise: a bar
    MoveToEx(dc, cx - 4, cy + 3, NULL);
    LineTo(dc, cx + 3, cy + 3);
    MoveToEx(dc, cx - 4, cy + 2, NULL);
    LineTo(dc, cx + 3, cy + 2);
  }
  // The DC goes back to its earlier pen before the caller uses it further.
  SelectObject(dc, old);
}

static HFONT caption_font(void) {
  static HFONT f;
  // Made at the first caption and then shared by all windows, so users must not delete it.
  if (!f) f = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  return f;
}

// The caption bar in the window's active or inactive colours, its title
// and buttons.
static void nc_paint_caption(PlWindow *w, HDC dc, const NcParts &p) {
  int active = w->nc_active;
  fill(dc, p.caption.left, p.caption.top, p.caption.right, p.caption.bottom,
       active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  fill(dc, p.caption.left, p.caption.bottom, p.caption.right, p.caption.bottom + 1, COLOR_BTNFACE);
  HGDIOBJ of = SelectObject(dc, caption_font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  RECT tr = p.caption;
  tr.left += 4;
  // The title stops short of the leftmost button present.
  if (!IsRectEmpty(&p.min_b)) tr.right = p.min_b.left - 2;
  else if (!IsRectEmpty(&p.close_b)) tr.right = p.close_b.left - 2;
  DrawTextA(dc, w->title, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, of);
  if (!IsRectEmpty(&p.close_b)) caption_button(dc, &p.close_b, 0, 0);
  if (!IsRectEmpty(&p.max_b)) caption_button(dc, &p.max_b, 1, w->maximized);
  if (!IsRectEmpty(&p.min_b)) caption_button(dc, &p.min_b, 2, 0);
}

// Whether the frame is as the last whole paint drew it: the same surface,
// size, client place, styles, menu and maximised state, nothing marked
// for repaint since.
static int nc_as_drawn(const PlWindow *w) {
  const auto &d = w->nc_drawn;
  return d.valid && !w->nc_dirty && d.surf == pl_top((PlWindow *)w)->surf && EqualRect(&d.rect, &w->rect) &&
         EqualRect(&d.client, &w->client) && d.style == w->style && d.exstyle == w->exstyle && d.menu == w->menu &&
         d.maximized == w->maximized;
}

// A change of activation alters only the caption colours, so the caption alone is redrawn if the
// rest still stands. Any other difference leads to a full paint.
void pl_nc_paint_active(PlWindow *w) {
  if (!nc_as_drawn(w)) {
    pl_nc_paint(w);
    return;
  }
  if (!pl_window_visible_chain(w)) return;
  NcParts p;
  nc_parts(w, &p);
  if (IsRectEmpty(&p.caption)) return;
  HDC dc = pl_get_dc_ex(w->h, 1);
  if (!dc) return;
  nc_paint_caption(w, dc, p);
  ReleaseDC(w->h, dc);
}

void pl_nc_paint(PlWindow *w) {
  // Both marks are reset at the start. If no paint follows, valid stays 0 and the next activation
  // paints in full; showing the window marks it dirty again.
  w->nc_dirty = 0;
  w->nc_drawn.valid = 0;
  if (!pl_window_visible_chain(w)) return;
  HDC dc = pl_get_dc_ex(w->h, 1);
  if (!dc) return;
  int ww = w->rect.right - w->rect.left, hh = w->rect.bottom - w->rect.top;
  NcParts p;
  nc_parts(w, &p);
  int b = p.border;
  if (b > 0) {
    RECT r = {0, 0, ww, hh};
    // A one pixel border is a plain black line; wider ones are four filled strips with a raised
    // edge on top.
    if (b == 1) {
      FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    } else {
      fill(dc, 0, 0, ww, b, COLOR_ACTIVEBORDER);
      fill(dc, 0, hh - b, ww, hh, COLOR_ACTIVEBORDER);
      fill(dc, 0, 0, b, hh, COLOR_ACTIVEBORDER);
      fill(dc, ww - b, 0, ww, hh, COLOR_ACTIVEBORDER);
      pl_draw_3d_rect(dc, &r, 0);
    }
  }
  if (w->exstyle & WS_EX_CLIENTEDGE) {
    RECT r = {w->client.left - 2, w->client.top - 2, w->client.right + 2, w->client.bottom + 2};
    pl_draw_3d_rect(dc, &r, 1);
  }
  if (!IsRectEmpty(&p.caption)) nc_paint_caption(w, dc, p);
  if (!IsRectEmpty(&p.menubar)) {
    fill(dc, p.menubar.left, p.menubar.top, p.menubar.right, p.menubar.bottom + 1, COLOR_MENU);
    pl_menu_bar_paint(w, pl_dc(dc), &p.menubar);
  }
  ReleaseDC(w->h, dc);
  if (w->style & (WS_VSCROLL | WS_HSCROLL)) {
    HDC wdc = pl_get_dc_ex(w->h, 1);
    if (wdc) {
      pl_scroll_paint(w, wdc);
      // Neither bar covers the corner where the two meet, so it is filled here.
      if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
        fill(wdc, p.vscroll.left, p.hscroll.top, p.vscroll.right, p.hscroll.bottom, COLOR_BTNFACE);
      ReleaseDC(w->h, wdc);
    }
  }
  auto &d = w->nc_drawn;
  // Recorded only after everything has been drawn; nc_as_drawn compares against this.
  d.surf = pl_top(w)->surf;
  d.rect = w->rect, d.client = w->client;
  d.style = w->style, d.exstyle = w->exstyle;
  d.menu = w->menu;
  d.maximized = w->maximized;
  d.valid = 1;
}

static void nc_rec(PlWindow *w, void *) {
  if (w->nc_dirty) pl_nc_paint(w);
}
void pl_nc_paint_all(void) { pl_for_each_window(nc_rec, NULL); }

// Tells which part of the window a screen point falls on. The order matters: the buttons lie
// inside the caption, so they are tested before it.
int pl_hittest(PlWindow *w, POINT screen) {
  POINT o = window_screen_origin(w);
  POINT p = {screen.x - o.x, screen.y - o.y};
  int ww = w->rect.right - w->rect.left, hh = w->rect.bottom - w->rect.top;
  RECT all = {0, 0, ww, hh};
  if (!PtInRect(&all, p)) return HTNOWHERE;
  if (PtInRect(&w->client, p)) return HTCLIENT;
  NcParts n;
  nc_parts(w, &n);
  if (PtInRect(&n.vscroll, p)) return HTVSCROLL;
  if (PtInRect(&n.hscroll, p)) return HTHSCROLL;
  if (PtInRect(&n.menubar, p)) return HTMENU;
  if (PtInRect(&n.close_b, p)) return HTCLOSE;
  if (PtInRect(&n.max_b, p)) return HTMAXBUTTON;
  if (PtInRect(&n.min_b, p)) return HTMINBUTTON;
  if (PtInRect(&n.caption, p)) return HTCAPTION;
  // Only a sizing frame that is not maximised can be dragged. The sides are tested first, so a
  // corner counts as left or right.
  if ((w->style & WS_THICKFRAME) && !w->maximized) {
    int b = n.border;
    if (p.x < b) return HTLEFT;
    if (p.x >= ww - b) return HTRIGHT;
    if (p.y < b) return HTTOP;
    if (p.y >= hh - b) return HTBOTTOM;
  }
  return HTBORDER;
}

// Caption drags move the window, frame drags size it, until the button is up.
static void track_frame(PlWindow *w, int hit, POINT start) {
  // Runs its own message loop until the drag ends. The handle is used throughout, since the window
  // may be destroyed by a message handled here.
  HWND h = w->h;
  RECT r0 = w->rect;
  SetCapture(h);
  MSG m;
  for (;;) {
    if (!GetMessageA(&m, NULL, 0, 0)) {
      // The quit message was taken by this loop, so it is posted again for the loop outside.
      PostQuitMessage((int)m.wParam);
      break;
    }
    // Another window took the capture or it was released, so the drag stops where it is.
    if (GetCapture() != h) break;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      ClientToScreen(m.hwnd, &p);
      int dx = p.x - start.x, dy = p.y - start.y;
      // Each step starts from the first rectangle and adds the whole distance, so errors do not
      // build up. Because only differences are used, it works for children as well as top-level
      // windows.
      RECT r = r0;
      switch (hit) {
        case HTCAPTION: OffsetRect(&r, dx, dy); break;
        case HTLEFT: r.left += dx; break;
        case HTRIGHT: r.right += dx; break;
        case HTTOP: r.top += dy; break;
        case HTBOTTOM: r.bottom += dy; break;
      }
      // The window cannot be dragged below 40 by 20.
      if (r.right - r.left < 40) r.right = r.left + 40;
      if (r.bottom - r.top < 20) r.bottom = r.top + 20;
      SetWindowPos(h, NULL, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      if (m.message == WM_LBUTTONUP || !pl_win(h)) break;
    } else if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      // Escape puts the window back where the drag began.
      SetWindowPos(h, NULL, r0.left, r0.top, r0.right - r0.left, r0.bottom - r0.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    } else if (m.message == WM_PAINT || m.message == WM_TIMER) {
      // Painting and timers go on during the drag; other messages read here are dropped.
      DispatchMessageA(&m);
    }
  }
  if (GetCapture() == h) ReleaseCapture();
}

// A press on a caption button acts when the button is released over it.
static int track_button(PlWindow *w, int hit) {
  HWND h = w->h;
  SetCapture(h);
  MSG m;
  int inside = 1;
  for (;;) {
    if (!GetMessageA(&m, NULL, 0, 0)) {
      PostQuitMessage((int)m.wParam);
      inside = 0;
      break;
    }
    // Losing the capture cancels the press.
    if (GetCapture() != h) { inside = 0; break; }
    if (m.message == WM_LBUTTONUP) {
      POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      ClientToScreen(m.hwnd, &p);
      PlWindow *ww = pl_win(h);
      // Compares the part under the cursor at release with the one pressed; a window gone
      // meanwhile counts as outside.
      inside = ww && pl_hittest(ww, p) == hit;
      break;
    }
    if (m.message == WM_PAINT) DispatchMessageA(&m);
  }
  if (GetCapture() == h) ReleaseCapture();
  return inside;
}

// ---------------------------------------------------------------------------
// The default window procedure
LRESULT DefWindowProcA(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  PlWindow *w = pl_win(h);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: {
      const char *t = lp ? (const char *)lp : "";
      char *n = strdup(t);
      // The old title is given up only once the copy exists.
      if (!n) return FALSE;
      free(w->title);
      w->title = n;
      if (!(w->style & WS_CHILD) && g_pl_backend) g_pl_backend->window_title(w);
      if ((w->style & WS_CAPTION) == WS_CAPTION) pl_nc_paint(w);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      size_t len = strlen(w->title);
      // wp counts the terminator: a buffer of 5 receives at most 4 characters.
      if (len > wp - 1) len = wp - 1;
      memcpy((char *)lp, w->title, len);
      ((char *)lp)[len] = 0;
      return (LRESULT)len;
    }
    case WM_GETTEXTLENGTH: return (LRESULT)strlen(w->title);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Beginning and ending the paint marks the area as painted; without it the window would keep
      // being asked to paint.
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_PAINTICON: return 0;
    case WM_ERASEBKGND: {
      HBRUSH br = w->cls->wc.hbrBackground;
      // Zero reports that the background was not erased.
      if (!br) return 0;
      RECT r;
      GetClientRect(h, &r);
      FillRect((HDC)wp, &r, br);
      return 1;
    }
    case WM_CLOSE: DestroyWindow(h); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_NCACTIVATE:
      w->nc_active = wp ? 1 : 0;
      pl_nc_paint_active(w);
      return TRUE;
    case WM_ACTIVATE:
      // A minimised window, flagged in the high word, is activated without taking the focus.
      if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) SetFocus(h);
      return 0;
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && w->parent) {
        // The parent is asked first and its answer stands if it is not zero; the request thus
        // climbs the tree.
        LRESULT r = SendMessageA(w->parent->h, WM_MOUSEACTIVATE, wp, lp);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_SETCURSOR:
      if ((w->style & WS_CHILD) && w->parent) {
        if (SendMessageA(w->parent->h, WM_SETCURSOR, wp, lp)) return TRUE;
      }
      if ((short)LOWORD(lp) == HTCLIENT) {
        // The parent's handler has run, so the record is fetched again before its class is read.
        w = pl_win(h);
        if (w && w->cls->wc.hCursor) SetCursor(w->cls->wc.hCursor);
        return FALSE;
      }
      SetCursor(LoadCursorA(NULL, IDC_ARROW));
      return FALSE;
    case WM_NCHITTEST: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      return pl_hittest(w, p);
    }
    case WM_NCLBUTTONDOWN: {
      POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      switch ((int)wp) {
        case HTCAPTION:
          if (!(w->style & WS_CHILD)) SetActiveWindow(h);
          if (!w->maximized) track_frame(w, HTCAPTION, p);
          return 0;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTBOTTOM: track_frame(w, (int)wp, p); return 0;
        case HTCLOSE:
          // Posted, not sent, so this handler has returned before the window closes or changes.
          if (track_button(w, HTCLOSE)) PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, lp);
          return 0;
        case HTMAXBUTTON:
          if (track_button(w, HTMAXBUTTON))
            PostMessageA(h, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lp);
          return 0;
        case HTMINBUTTON:
          if (track_button(w, HTMINBUTTON)) PostMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, lp);
          return 0;
        case HTMENU: pl_menu_bar_click(w, p); return 0;
        case HTVSCROLL: pl_scroll_click(w, SB_VERT, p); return 0;
        case HTHSCROLL: pl_scroll_click(w, SB_HORZ, p); return 0;
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wp == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        PostMessageA(h, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, lp);
      // A second quick press on the menu bar opens the menu again.
      if (wp == HTMENU) {
        POINT p = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        pl_menu_bar_click(w, p);
      }
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of the command are not part of it and are masked off.
      switch (wp & 0xFFF0) {
        case SC_CLOSE: return SendMessageA(h, WM_CLOSE, 0, 0);
        case SC_MAXIMIZE: ShowWindow(h, SW_MAXIMIZE); return 0;
        case SC_MINIMIZE: ShowWindow(h, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(h, SW_RESTORE); return 0;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 says that Alt was down. The close goes to the top-level window, whichever child had
      // the focus.
      if (wp == VK_F4 && (lp & (1 << 29))) PostMessageA(pl_top(w)->h, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const WINDOWPOS *p = (const WINDOWPOS *)lp;
      // WM_MOVE and WM_SIZE arise here, so a procedure that keeps WM_WINDOWPOSCHANGED to itself
      // receives neither from a move.
      if (!(p->flags & SWP_NOMOVE))
        SendMessageA(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
      w = pl_win(h);
      if (w && !(p->flags & SWP_NOSIZE))
        SendMessageA(h, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
      return 0;
    }
    case WM_GETDLGCODE: return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      // The colours are set in the control's DC and the brush for its background is returned; a
      // parent can override both by answering the message itself.
      SetBkColor((HDC)wp, GetSysColor(COLOR_BTNFACE));
      SetTextColor((HDC)wp, GetSysColor(COLOR_BTNTEXT));
      return (LRESULT)GetSysColorBrush(COLOR_BTNFACE);
    case WM_QUERYDRAGICON: return 0;
  }
  return 0;
}

void pl_mark_system_class(const char *name) {
  PlClass *c = find_class(name);
  // From now on UnregisterClassA refuses the class; an unknown name is ignored.
  if (c) c->system = 1;
}
