// System services: rectangles, metrics and colours, version and module
// path, global memory, registered messages, resources registered in code,
// the console log, and starting and stopping the layer.
#include "pl_internal.h"

#include <errno.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <new>
#include <unordered_set>

// ---------------------------------------------------------------------------
// Rectangles
BOOL SetRect(LPRECT r, int l, int t, int rt, int b) {
  // A null rectangle is refused here and by the other functions that write through one, with FALSE
  // as the answer.
  if (!r) return FALSE;
  r->left = l; r->top = t; r->right = rt; r->bottom = b;
  return TRUE;
}
BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT d, const RECT *s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// A null pointer counts as empty, and so does a rectangle whose edges meet or cross.
BOOL IsRectEmpty(const RECT *r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL PtInRect(const RECT *r, POINT p) {
  // Left and top edges belong to the rectangle, right and bottom do not, so two rectangles side by
  // side never both claim a point.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx; r->right += dx; r->top += dy; r->bottom += dy;
  return TRUE;
}
BOOL InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy;
  return TRUE;
}
BOOL IntersectRect(LPRECT d, const RECT *a, const RECT *b) {
  if (!d || !a || !b) return FALSE;
  // Built in a local so that d may be the same rectangle as a or b; text_out narrows its clip that
  // way.
  RECT r = {a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
            a->right < b->right ? a->right : b->right, a->bottom < b->bottom ? a->bottom : b->bottom};
  // Rectangles that only touch count as apart: d becomes all zeros and the answer is FALSE.
  if (r.right <= r.left || r.bottom <= r.top) {
    SetRectEmpty(d);
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(LPRECT d, const RECT *a, const RECT *b) {
  if (!d || !a || !b) return FALSE;
  // An empty rectangle adds nothing, whatever its coordinates, so the other one is taken whole. If
  // both are empty the result is FALSE.
  if (IsRectEmpty(a)) { *d = *b; return !IsRectEmpty(b); }
  if (IsRectEmpty(b)) { *d = *a; return TRUE; }
  RECT r = {a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
            a->right > b->right ? a->right : b->right, a->bottom > b->bottom ? a->bottom : b->bottom};
  *d = r;
  return TRUE;
}
BOOL EqualRect(const RECT *a, const RECT *b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
int MulDiv(int a, int b, int c) {
  // -1 stands both for a zero divisor and for a quotient that does not fit an int, so it looks the
  // same as a true result of -1.
  if (c == 0) return -1;
  // Rounded to nearest, halves away from zero.
  int64_t p = (int64_t)a * b, ap = p < 0 ? -p : p, ac = c < 0 ? -(int64_t)c : c;
  // Worked on magnitudes, with the sign put back after: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 *
  // 1 / 2 gives -4. The 64-bit product of two ints cannot overflow.
  int64_t q = (ap + ac / 2) / ac;
  if ((p < 0) != (c < 0)) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return (int)q;
}

// ---------------------------------------------------------------------------
// Metrics and colours
int GetSystemMetrics(int i) {
  // Until a backend is set, and again after PlatformStop, the fixed screen size answers instead.
  int sw = g_pl_backend ? g_pl_backend->screen_w : PL_SCREEN_WIDTH;
  int sh = g_pl_backend ? g_pl_backend->screen_h : PL_SCREEN_HEIGHT;
  switch (i) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXMAXIMIZED: return sw;
    case SM_CYSCREEN: case SM_CYMAXIMIZED: return sh;
    // The full-screen client height leaves out the 19 pixels of a caption: a 768-pixel screen
    // gives 749.
    case SM_CYFULLSCREEN: return sh - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
  }
  // An index without a case gives 0.
  return 0;
}

DWORD GetSysColor(int i) {
  static const COLORREF k[25] = {
      RGB(192, 192, 192), RGB(0, 128, 128),   RGB(0, 0, 128),     RGB(128, 128, 128), RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 128),     RGB(255, 255, 255),
      RGB(192, 192, 192), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(192, 192, 192),
      RGB(255, 255, 255), RGB(0, 0, 0),       RGB(223, 223, 223), RGB(0, 0, 0),       RGB(255, 255, 225)};
  // An index outside the table gives 0, which is also the value of black.
  return i >= 0 && i < 25 ? k[i] : 0;
}

BOOL GetVersionExA(LPOSVERSIONINFO v) {
  // The caller must fill in the size field first; on a mismatch nothing is written.
  if (!v || v->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  v->dwMajorVersion = 4;
  v->dwMinorVersion = 0;
  v->dwBuildNumber = 1381;
  v->dwPlatformId = VER_PLATFORM_WIN32_NT;
  memset(v->szCSDVersion, 0, sizeof v->szCSDVersion);
  return TRUE;
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buf, DWORD n) {
  if (!buf || n == 0) return 0;
  char tmp[4096];
  // readlink adds no terminator, so one byte of tmp is held back for the zero stored at tmp[len].
  ssize_t len = readlink("/proc/self/exe", tmp, sizeof tmp - 1);
  if (len < 0) return 0;
  tmp[len] = 0;
  // A path too long for buf is cut and still terminated: with n = 5 and a path of 10 characters, 4
  // are copied and 4 is returned.
  DWORD c = (DWORD)len < n - 1 ? (DWORD)len : n - 1;
  memcpy(buf, tmp, c);
  buf[c] = 0;
  return c;
}

// The name is ignored: each call gives the one instance of the program.
HMODULE GetModuleHandleA(LPCSTR) { return PlatformInstance(); }

void Sleep(DWORD ms) {
  // nanosleep wants the nanoseconds below one second, hence the split: 1500 ms becomes 1 s and
  // 500000000 ns.
  struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
  // When a signal cuts the sleep short, nanosleep writes the time left into ts, so the next turn
  // sleeps just the rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

DWORD GetCurrentThreadId(void) { return 1; }
static DWORD g_last_error;
DWORD GetLastError(void) { return g_last_error; }
void SetLastError(DWORD e) { g_last_error = e; }
DWORD GetCurrentDirectoryA(DWORD n, LPSTR buf) {
  char tmp[4096];
  if (!getcwd(tmp, sizeof tmp)) return 0;
  DWORD len = (DWORD)strlen(tmp);
  // Without enough room the result is the size needed, terminator included; on success it is the
  // length without it. For "/tmp", n = 4 returns 5 and copies nothing, while n = 5 copies and
  // returns 4.
  if (!buf || n <= len) return len + 1;
  memcpy(buf, tmp, len + 1);
  return len;
}
BOOL SetCurrentDirectoryA(LPCSTR d) { return d && chdir(d) == 0; }

// The bell of the display; a headless run has none.
void MessageBeep(UINT) {
  if (g_pl_backend && g_pl_backend->bell) g_pl_backend->bell();
}
BOOL Beep(DWORD, DWORD) {
  MessageBeep(0);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Global memory: blocks with their size, checked by a set of live blocks.
struct PlGlobal {
  size_t size;
  // GlobalLock calls not yet undone. The count feeds the result of GlobalUnlock; GlobalFree and
  // GlobalReAlloc do not consult it.
  int locks;
  // First of the block's bytes, which run on past the declared length; each allocation adds them
  // to sizeof(PlGlobal). GlobalLock hands out this address, whereas the handle is the address of
  // the whole struct, so the two are not interchangeable.
  unsigned char data[1];
};
static std::unordered_set<PlGlobal *> *g_globals;

// Turns a handle into its block, or NULL if it is not in the live set. The address is only looked
// up, not read through, so an already freed handle can be asked about.
static PlGlobal *global(HGLOBAL h) {
  PlGlobal *g = (PlGlobal *)h;
  if (!g || !g_globals || g_globals->find(g) == g_globals->end()) return NULL;
  return g;
}

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  if (!g_globals) {
    g_globals = new (std::nothrow) std::unordered_set<PlGlobal *>();
    if (!g_globals) return NULL;
  }
  // Sizes above 16 GB are refused, which also keeps the header from overflowing the sum below.
  if (bytes > ((size_t)1 << 34)) return NULL;
  PlGlobal *g = (PlGlobal *)((flags & GMEM_ZEROINIT) ? calloc(1, sizeof(PlGlobal) + bytes)
                                                      : malloc(sizeof(PlGlobal) + bytes));
  if (!g) return NULL;
  g->size = bytes;
  g->locks = 0;
  g_globals->insert(g);
  return (HGLOBAL)g;
}

HGLOBAL GlobalReAlloc(HGLOBAL h, size_t bytes, UINT flags) {
  PlGlobal *g = global(h);
  if (!g || bytes > ((size_t)1 << 34)) return NULL;
  PlGlobal *n = (PlGlobal *)realloc(g, sizeof(PlGlobal) + bytes);
  // A failed realloc leaves the old block in place and still in the set, so h stays valid for the
  // caller.
  if (!n) return NULL;
  // realloc may have moved the block, so the old address leaves the set and the new one enters it
  // below. Otherwise the new handle would be taken for a dead one.
  g_globals->erase(g);
  // n->size still holds the old size here, as realloc carried the header over. Growing from 100 to
  // 160 bytes clears the 60 bytes from offset 100, so this has to come before the size is updated.
  if ((flags & GMEM_ZEROINIT) && bytes > n->size) memset(n->data + n->size, 0, bytes - n->size);
  n->size = bytes;
  g_globals->insert(n);
  return (HGLOBAL)n;
}

LPVOID GlobalLock(HGLOBAL h) {
  PlGlobal *g = global(h);
  if (!g) return NULL;
  g->locks++;
  return g->data;
}
BOOL GlobalUnlock(HGLOBAL h) {
  PlGlobal *g = global(h);
  if (!g) return FALSE;
  // The count stops at zero. After two locks the first unlock returns TRUE, still locked, and the
  // second FALSE; an unknown handle also gives FALSE.
  if (g->locks > 0) g->locks--;
  return g->locks > 0;
}
HGLOBAL GlobalFree(HGLOBAL h) {
  PlGlobal *g = global(h);
  // NULL means freed; a handle that is not live comes back unchanged.
  if (!g) return h;
  g_globals->erase(g);
  free(g);
  return NULL;
}
size_t GlobalSize(HGLOBAL h) {
  PlGlobal *g = global(h);
  // 0 may mean a dead handle or a live block of no bytes.
  return g ? g->size : 0;
}

static void globals_shutdown(void) {
  if (!g_globals) return;
  // Releases the blocks the program never freed. Clearing the pointer afterwards lets a later
  // GlobalAlloc start a new set.
  for (PlGlobal *g : *g_globals) free(g);
  delete g_globals;
  g_globals = NULL;
}

// ---------------------------------------------------------------------------
// Registered messages
UINT RegisterWindowMessageA(LPCSTR name) {
  // The table lives as long as the process and PlatformStop leaves it alone, so a name keeps its
  // number across a restart of the layer.
  static char *names[256];
  static int n;
  if (!name || !*name) return 0;
  // The number is 0xC000 plus the name's place in the table: the first name gets 0xC000, the
  // second 0xC001. Names differing only in case share one.
  for (int i = 0; i < n; ++i)
    if (strcasecmp(names[i], name) == 0) return 0xC000 + (UINT)i;
  if (n >= 256) return 0;
  names[n] = strdup(name);
  if (!names[n]) return 0;
  // n grows only once the copy exists, so a failed strdup leaves no empty slot for the search
  // above to trip over.
  return 0xC000 + (UINT)n++;
}

// ---------------------------------------------------------------------------
// Resources registered in code
struct PlRes {
  int kind;  // 1 dialog, 2 menu, 3 bitmap, 4 icon, 5 cursor
  char *name;  // NULL for numbered resources
  uintptr_t number;
  // Dialog templates and menu items are the caller's own and must outlive the registration; for
  // bitmaps and icons this is the copy also held in owned.
  const void *data;
  // Memory that pl_resources_shutdown frees with the entry, or NULL when data is borrowed.
  void *owned;
  // For cursors, the standard cursor that stands in for this one; NULL means the arrow.
  LPCSTR standard;
  PlRes *next;
};
// Newest first, so a later registration hides an earlier one of the same kind and name.
static PlRes *g_res;

int pl_name_eq(LPCSTR a, LPCSTR b) {
  // A numbered name is a small integer held in a pointer and must not be read as a string, so it
  // is compared by value. A number therefore never matches a text name.
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return strcasecmp(a, b) == 0;
}

static PlRes *res_find(int kind, LPCSTR name) {
  if (!name) return NULL;
  for (PlRes *r = g_res; r; r = r->next) {
    if (r->kind != kind) continue;
    // A number is put back into pointer form so that pl_name_eq can treat both sorts of name
    // alike.
    LPCSTR rn = r->name ? r->name : (LPCSTR)r->number;
    if (pl_name_eq(rn, name)) return r;
  }
  return NULL;
}

static int res_add(int kind, LPCSTR name, const void *data, void *owned) {
  if (!name) return 0;
  PlRes *r = (PlRes *)calloc(1, sizeof(PlRes));
  if (!r) return 0;
  if (IS_INTRESOURCE(name)) r->number = (uintptr_t)name;
  else if (!(r->name = strdup(name))) { free(r); return 0; }
  r->kind = kind;
  r->data = data;
  r->owned = owned;
  // Entries go in at the head; PlatformRegisterCursor counts on g_res being the entry just added.
  r->next = g_res;
  g_res = r;
  return 1;
}

int PlatformRegisterDialog(const PL_DIALOG_TEMPLATE *t) { return t && res_add(1, t->name, t, NULL); }
int PlatformRegisterMenu(const char *name, const PL_MENU_ITEM *items) { return items && res_add(2, name, items, NULL); }

static void *copy_dib(const BITMAPINFO *dib) {
  // Only the plain 40-byte header is taken, as the offsets below depend on it. A negative height
  // is allowed and marks rows stored top down.
  if (!dib || dib->bmiHeader.biSize != 40 || dib->bmiHeader.biWidth <= 0 || dib->bmiHeader.biHeight == 0)
    return NULL;
  const BITMAPINFOHEADER &h = dib->bmiHeader;
  int bpp = h.biBitCount;
  int64_t hh = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
  // Up to 8 bits per pixel a colour table follows the header, and a count of 0 there means a full
  // one: 16 entries at 4 bits, 256 at 8.
  int ncol = bpp <= 8 ? (h.biClrUsed ? (int)h.biClrUsed : 1 << bpp) : 0;
  // Rows are padded to whole 32-bit words. For 10 by 10 at 24 bits, (240 + 31) / 32 = 8 words make
  // 32 bytes a row, so the copy is 40 + 0 + 320 = 360 bytes.
  size_t size = 40 + (size_t)ncol * 4 + (size_t)((((int64_t)h.biWidth * bpp + 31) / 32) * 4 * hh);
  void *p = malloc(size);
  if (p) memcpy(p, dib, size);
  return p;
}

int PlatformRegisterBitmap(const char *name, const BITMAPINFO *dib) {
  void *p = copy_dib(dib);
  if (!p) return 0;
  // The list takes over the copy only when res_add succeeds; otherwise it is still ours to free.
  if (!res_add(3, name, p, p)) { free(p); return 0; }
  return 1;
}
int PlatformRegisterIcon(const char *name, const BITMAPINFO *dib) {
  void *p = copy_dib(dib);
  if (!p) return 0;
  if (!res_add(4, name, p, p)) { free(p); return 0; }
  return 1;
}
int PlatformRegisterCursor(const char *name, LPCSTR standard) {
  if (!res_add(5, name, NULL, NULL)) return 0;
  g_res->standard = standard;
  return 1;
}

const PL_DIALOG_TEMPLATE *pl_find_dialog(LPCSTR name) {
  PlRes *r = res_find(1, name);
  return r ? (const PL_DIALOG_TEMPLATE *)r->data : NULL;
}
const PL_MENU_ITEM *pl_find_menu(LPCSTR name) {
  PlRes *r = res_find(2, name);
  return r ? (const PL_MENU_ITEM *)r->data : NULL;
}
const BITMAPINFO *pl_find_bitmap(LPCSTR name) {
  PlRes *r = res_find(3, name);
  return r ? (const BITMAPINFO *)r->data : NULL;
}
const BITMAPINFO *pl_find_icon(LPCSTR name) {
  PlRes *r = res_find(4, name);
  return r ? (const BITMAPINFO *)r->data : NULL;
}

void pl_resources_shutdown(void) {
  while (g_res) {
    PlRes *r = g_res;
    // The next entry is read before this one is freed. Bitmap and icon data go too, so icon
    // handles and pointers from pl_find_bitmap are dead after this.
    g_res = r->next;
    free(r->name);
    free(r->owned);
    free(r);
  }
}

// Cursors are identities only: the layer records which one is set.
struct HCURSOR__ {
  LPCSTR name;
};
// One slot per cursor id, so loading the same cursor again gives the same handle and handles can
// be compared.
static HCURSOR__ g_std_cursors[16];
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name) {
  if (!name) return NULL;
  if (inst) {
    // A program's cursor has no picture here: its name is swapped for the standard cursor
    // registered with it, and the lookup goes on as if that had been asked for.
    PlRes *r = res_find(5, name);
    if (!r) return NULL;
    name = r->standard ? r->standard : IDC_ARROW;
  }
  uintptr_t id = (uintptr_t)name;
  if (!IS_INTRESOURCE(name)) return NULL;
  // Slots fill in order and are not emptied, so the first free one proves the name is not further
  // on. Once all 16 are taken, a new id shares the first slot.
  for (auto &c : g_std_cursors) {
    if (c.name == name) return &c;
    if (!c.name) {
      c.name = name;
      return &c;
    }
  }
  (void)id;
  return &g_std_cursors[0];
}
BOOL DestroyCursor(HCURSOR) { return TRUE; }

// Icons are bitmaps drawn by DrawIcon.
HICON LoadIconA(HINSTANCE inst, LPCSTR name) {
  // Such a handle points at a cursor slot and not at a bitmap; DrawIcon does not find it in the
  // list and returns FALSE.
  if (!inst) return LoadCursorA(NULL, name);
  const BITMAPINFO *b = pl_find_icon(name);
  return b ? (HICON)b : NULL;
}
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const BITMAPINFO *b = (const BITMAPINFO *)icon;
  // The handle is looked up among the registered icons before anything is read through it.
  for (PlRes *r = g_res; r; r = r->next)
    if (r->kind == 4 && r->data == b) {
      const BITMAPINFOHEADER &h = b->bmiHeader;
      int ncol = h.biBitCount <= 8 ? (h.biClrUsed ? (int)h.biClrUsed : 1 << h.biBitCount) : 0;
      // The pixels follow the header and the colour table: at 8 bits with a full table they start
      // at 40 + 256 * 4 = 1064.
      const uint8_t *bits = (const uint8_t *)b + 40 + ncol * 4;
      int hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
      return StretchDIBits(dc, x, y, h.biWidth, hh, 0, 0, h.biWidth, hh, bits, b, DIB_RGB_COLORS, SRCCOPY) > 0;
    }
  return FALSE;
}
// The picture belongs to the resource list, so there is nothing to free here.
BOOL DestroyIcon(HICON) { return TRUE; }

HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name) {
  // This stock bitmap is drawn afresh at each call, and the new bitmap goes to the caller.
  if (!inst && name == MAKEINTRESOURCE(OBM_RESTORE)) {
    // The restore button of a maximised child: two overlapping frames.
    HDC sdc = GetDC(NULL);
    HBITMAP b = CreateCompatibleBitmap(sdc, 16, 14);
    ReleaseDC(NULL, sdc);
    if (!b) return NULL;
    HDC dc = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(dc, b);
    RECT r = {0, 0, 16, 14};
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    pl_draw_3d_rect(dc, &r, 0);
    // Two frames of 6 by 6 pixels. The rear one, c, is drawn first; filling a before framing it
    // hides the corner where they overlap.
    RECT a = {4, 5, 10, 11}, c = {7, 2, 13, 8};
    FrameRect(dc, &c, (HBRUSH)GetStockObject(BLACK_BRUSH));
    FillRect(dc, &a, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &a, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // The bitmap is taken out of the context before the context is deleted, as it is still to be
    // returned.
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
  }
  const BITMAPINFO *dib = pl_find_bitmap(name);
  if (!dib) return NULL;
  const BITMAPINFOHEADER &h = dib->bmiHeader;
  int ncol = h.biBitCount <= 8 ? (h.biClrUsed ? (int)h.biClrUsed : 1 << h.biBitCount) : 0;
  void *bits = NULL;
  // The section is made from the resource's own header, so its rows have the same layout and the
  // pixels can be copied as they are.
  HBITMAP b = CreateDIBSection(NULL, dib, DIB_RGB_COLORS, &bits, NULL, 0);
  if (!b) return NULL;
  int hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  memcpy(bits, (const uint8_t *)dib + 40 + ncol * 4, (size_t)((((int64_t)h.biWidth * h.biBitCount + 31) / 32) * 4 * hh));
  return b;
}

// ---------------------------------------------------------------------------
// Console log
int g_pl_console_stdout;
static FILE *g_console_log;

void pl_console_log_open(const char *path) {
  pl_console_log_close();
  // Opened for appending, so earlier runs stay in the file. If fopen fails the pointer stays NULL
  // and logging is simply off.
  if (path && *path) g_console_log = fopen(path, "ab");
}
void pl_console_log_close(void) {
  if (g_console_log) fclose(g_console_log);
  g_console_log = NULL;
}

// Whether standard output's last line is unfinished: a question of a
// dialog at the terminal starts a line of its own, and the program leaves
// the terminal on a fresh line.
static int g_stdout_line_open;

void pl_terminal_print(const char *text) {
  // Empty text has to stop here, as the last-character test below would read in front of the
  // string.
  if (!text || !*text) return;
  fputs(text, stdout);
  fflush(stdout);
  g_stdout_line_open = text[strlen(text) - 1] != '\n';
}

void pl_terminal_begin_line(void) {
  if (g_stdout_line_open) pl_terminal_print("\n");
}

void PlatformConsoleText(const char *text) {
  if (!text) return;
  if (g_pl_console_stdout) pl_terminal_print(text);
  if (g_console_log) {
    // The log is written whether or not standard output is, and flushed each time so that the file
    // is up to date if the program dies.
    fputs(text, g_console_log);
    fflush(g_console_log);
  }
}

// ---------------------------------------------------------------------------
// Start and stop
PlBackendOps *g_pl_backend;
static PL_BACKEND g_backend_kind;
struct HINSTANCE__ {
  int unused;
};
static HINSTANCE__ g_instance;

HINSTANCE PlatformInstance(void) { return &g_instance; }
PL_BACKEND PlatformBackend(void) { return g_backend_kind; }
void PlatformSetMainWindow(HWND w) { g_pl_main = w; }
// The stored handle is checked first, so a main window that no longer exists gives NULL.
HWND PlatformMainWindow(void) { return pl_win(g_pl_main) ? g_pl_main : NULL; }

// The program's memory policy: freed heap up to 64 MB above the top is kept
// for reuse rather than handed back to the system at each free, and blocks
// up to 32 MB come from the heap.  Models are built, freed and built again
// whole (a file read, an Open over the model, the display lists of every
// viewport), and a fresh page costs a fault and a clear each time.
static void pl_keep_freed_memory(void) {
  // Setting this by hand also stops glibc from adjusting the threshold by itself as large blocks
  // are freed.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

static int start_common(PlBackendOps *b, PL_BACKEND kind) {
  pl_keep_freed_memory();
  g_pl_backend = b;
  g_backend_kind = kind;
  // The backend is already published at this point, so code reached from start() can use
  // g_pl_backend.
  if (!b->start()) return -1;
  pl_register_system_classes();
  return kind;
}

int PlatformStartHeadless(void) { return start_common(pl_backend_headless(), PL_BACKEND_HEADLESS); }

int PlatformStart(void) {
  const char *be = getenv("ZT_BACKEND");
  const char *disp = getenv("DISPLAY");
  int r = -1;
  // X11 is tried only with a non-empty DISPLAY and unless ZT_BACKEND is exactly "headless".
  if ((!be || strcmp(be, "headless") != 0) && disp && *disp) {
    PlBackendOps *x = pl_backend_x11();
    pl_keep_freed_memory();
    // The globals are set only after X11 has started, so a failure leaves them untouched and the
    // headless path takes over.
    if (x && x->start()) {
      g_pl_backend = x;
      g_backend_kind = PL_BACKEND_X11;
      pl_register_system_classes();
      r = PL_BACKEND_X11;
    }
  }
  if (r < 0) {
    r = PlatformStartHeadless();
    if (r < 0) return -1;
    // Without a display the terminal becomes the console: text is echoed to standard output and
    // terminal input is switched on.
    g_pl_console_stdout = 1;
    pl_terminal_enable(1);
  }
  const char *log = getenv("ZT_CONSOLE_LOG");
  if (log && *log) pl_console_log_open(log);
  const char *script = getenv("ZT_SCRIPT");
  // A script that is named but cannot be loaded makes the start fail; an unset or empty variable
  // is passed over.
  if (script && *script && !pl_script_load_file(script)) return -1;
  return r;
}

void PlatformStop(void) {
  pl_windows_shutdown();
  pl_queue_shutdown();
  pl_clipboard_shutdown();
  pl_module_shutdown();
  pl_script_shutdown();
  pl_gdi_shutdown();
  // Must follow the release of fonts: ending FreeType discards its faces, and pl_font_free still
  // needs them.
  pl_fonts_shutdown();
  pl_resources_shutdown();
  globals_shutdown();
  pl_console_log_close();
  pl_ini_cache_clear();
  // Has to come before the flag is cleared below, which is what tells whether the terminal was in
  // use.
  if (g_pl_console_stdout) pl_terminal_begin_line();
  pl_terminal_enable(0);
  if (g_pl_backend) g_pl_backend->stop();
  // With no backend, pl_present_all does nothing and GetSystemMetrics falls back to its constants.
  g_pl_backend = NULL;
  g_pl_console_stdout = 0;
}

void pl_present_all(void) {
  if (!g_pl_backend) return;
  for (PlWindow *t = pl_first_top(); t; t = pl_next_top(t)) {
    if (!IsRectEmpty(&t->dirty)) {
      // The area is copied and cleared before presenting, so damage added meanwhile is kept for
      // the next round. A hidden window's area is dropped without being shown.
      RECT d = t->dirty;
      SetRectEmpty(&t->dirty);
      if (t->style & WS_VISIBLE) g_pl_backend->present(t, &d);
    }
  }
}

void pl_block(int ms) {
  // Needs a started backend. Pending drawing is shown first, as the wait may be long.
  pl_present_all();
  int sw = pl_script_wait_ms();
  // The shorter wait wins and a negative one means no limit: ms = -1 with a script wait of 50
  // gives 50, ms = 20 with 50 stays 20.
  if (sw >= 0 && (ms < 0 || sw < ms)) ms = sw;
  g_pl_backend->wait(ms < 0 ? -1 : ms);
}
