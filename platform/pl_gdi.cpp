// Software GDI: surfaces, pens, brushes, palettes, bitmaps and DIB sections,
// regions, device contexts, lines and shapes with the ROP2 codes, and the
// blits (BitBlt, StretchBlt, StretchDIBits) between 1- to 32-bit surfaces.
#include "pl_internal.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <new>
#include <unordered_set>

static std::unordered_set<PlGdiObj *> *g_objs;
static std::unordered_set<PlDC *> *g_dcs;
static PlGdiObj *g_stock[18];
static PlGdiObj *g_sysbrush[25];
static PlGdiObj *g_mono1x1;

// The 20 static colours of the default palette.
static const PALETTEENTRY k_default_pal[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};

// ---------------------------------------------------------------------------
// Surfaces
int pl_surface_alloc(PlSurface *s, int w, int h, int bpp, int bottom_up) {
  memset(s, 0, sizeof *s);
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return 0;
  int64_t stride = (((int64_t)w * bpp + 31) / 32) * 4;
  int64_t total = stride * h;
  if (total <= 0 || total > ((int64_t)1 << 31)) return 0;
  s->bits = (uint8_t *)calloc(1, (size_t)total);
  if (!s->bits) return 0;
  s->w = w;
  s->h = h;
  s->bpp = bpp;
  s->stride = (int)stride;
  s->bottom_up = bottom_up;
  s->owns_bits = 1;
  return 1;
}

void pl_surface_free(PlSurface *s) {
  if (s->owns_bits) free(s->bits);
  s->bits = NULL;
  s->owns_bits = 0;
}

uint32_t pl_surface_get(const PlSurface *s, int x, int y) {
  const uint8_t *r = pl_row(s, y);
  switch (s->bpp) {
    case 1: return (r[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (r[x >> 1] & 15) : (r[x >> 1] >> 4);
    case 8: return r[x];
    case 24: return (uint32_t)r[3 * x] | ((uint32_t)r[3 * x + 1] << 8) | ((uint32_t)r[3 * x + 2] << 16);
    case 32: return ((const uint32_t *)r)[x] & 0xFFFFFF;
  }
  return 0;
}

static inline void surface_set(const PlSurface *s, int x, int y, uint32_t v) {
  uint8_t *r = pl_row(s, y);
  switch (s->bpp) {
    case 1: {
      uint8_t m = (uint8_t)(0x80 >> (x & 7));
      if (v & 1) r[x >> 3] |= m;
      else r[x >> 3] &= (uint8_t)~m;
      break;
    }
    case 4:
      if (x & 1) r[x >> 1] = (uint8_t)((r[x >> 1] & 0xF0) | (v & 15));
      else r[x >> 1] = (uint8_t)((r[x >> 1] & 0x0F) | ((v & 15) << 4));
      break;
    case 8: r[x] = (uint8_t)v; break;
    case 24: r[3 * x] = (uint8_t)v; r[3 * x + 1] = (uint8_t)(v >> 8); r[3 * x + 2] = (uint8_t)(v >> 16); break;
    case 32: ((uint32_t *)r)[x] = v & 0xFFFFFF; break;
  }
}

static inline uint32_t rgb_to_pix(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
static inline COLORREF pix_to_rgb(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

COLORREF pl_surface_color(const PlSurface *s, uint32_t p) {
  if (s->bpp <= 8) {
    if ((int)p < s->ncolors) return RGB(s->colors[p].rgbRed, s->colors[p].rgbGreen, s->colors[p].rgbBlue);
    if (s->bpp == 1 && s->ncolors == 0) return p ? RGB(255, 255, 255) : 0;
    return 0;
  }
  return pix_to_rgb(p);
}

int pl_nearest_index(const RGBQUAD *t, int n, COLORREF c) {
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c), best = 0;
  long bd = -1;
  for (int i = 0; i < n; ++i) {
    long dr = t[i].rgbRed - r, dg = t[i].rgbGreen - g, db = t[i].rgbBlue - b;
    long d = dr * dr + dg * dg + db * db;
    if (bd < 0 || d < bd) { bd = d; best = i; if (d == 0) break; }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Objects
PlGdiObj *pl_obj_new(int kind) {
  if (!g_objs) {
    g_objs = new (std::nothrow) std::unordered_set<PlGdiObj *>();
    if (!g_objs) return NULL;
  }
  PlGdiObj *o = (PlGdiObj *)calloc(1, sizeof(PlGdiObj));
  if (!o) return NULL;
  o->kind = kind;
  g_objs->insert(o);
  return o;
}

PlGdiObj *pl_obj(HGDIOBJ h) {
  PlGdiObj *o = (PlGdiObj *)h;
  if (!o || !g_objs || g_objs->find(o) == g_objs->end()) return NULL;
  return o;
}
PlGdiObj *pl_obj_kind(HGDIOBJ h, int kind) {
  PlGdiObj *o = pl_obj(h);
  return o && o->kind == kind ? o : NULL;
}

static void obj_destroy(PlGdiObj *o) {
  g_objs->erase(o);
  if (o->kind == PL_OBJ_FONT) pl_font_free(&o->font);
  if (o->kind == PL_OBJ_BITMAP) pl_surface_free(&o->surf);
  free(o->rgn_pts);
  free(o);
}

static PlGdiObj *make_stock(int kind) {
  PlGdiObj *o = pl_obj_new(kind);
  if (o) o->stock = 1;
  return o;
}

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index > 24) return NULL;
  if (!g_sysbrush[index]) {
    PlGdiObj *o = make_stock(PL_OBJ_BRUSH);
    if (!o) return NULL;
    o->brush_style = BS_SOLID;
    o->color = GetSysColor(index);
    g_sysbrush[index] = o;
  }
  return (HBRUSH)g_sysbrush[index];
}

PlGdiObj *pl_brush(HBRUSH h) {
  uintptr_t v = (uintptr_t)h;
  if (v >= 1 && v <= 25) return (PlGdiObj *)GetSysColorBrush((int)v - 1);
  return pl_obj_kind(h, PL_OBJ_BRUSH);
}

HGDIOBJ GetStockObject(int i) {
  if (i < 0 || i > 17) return NULL;
  if (g_stock[i]) return (HGDIOBJ)g_stock[i];
  PlGdiObj *o = NULL;
  switch (i) {
    case WHITE_BRUSH: case LTGRAY_BRUSH: case GRAY_BRUSH: case DKGRAY_BRUSH: case BLACK_BRUSH: {
      static const BYTE lv[] = {255, 192, 128, 64, 0};
      o = make_stock(PL_OBJ_BRUSH);
      if (o) { o->brush_style = BS_SOLID; o->color = RGB(lv[i], lv[i], lv[i]); }
      break;
    }
    case NULL_BRUSH:
      o = make_stock(PL_OBJ_BRUSH);
      if (o) o->brush_style = BS_NULL;
      break;
    case WHITE_PEN: case BLACK_PEN: case NULL_PEN:
      o = make_stock(PL_OBJ_PEN);
      if (o) {
        o->pen_style = i == NULL_PEN ? PS_NULL : PS_SOLID;
        o->pen_width = 1;
        o->color = i == WHITE_PEN ? RGB(255, 255, 255) : 0;
      }
      break;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT: case ANSI_VAR_FONT:
    case SYSTEM_FONT: case DEVICE_DEFAULT_FONT: case DEFAULT_GUI_FONT: {
      LOGFONTA lf;
      memset(&lf, 0, sizeof lf);
      int fixed = i == OEM_FIXED_FONT || i == ANSI_FIXED_FONT || i == SYSTEM_FIXED_FONT;
      lf.lfHeight = fixed ? 13 : (i == ANSI_VAR_FONT || i == DEFAULT_GUI_FONT) ? -11 : 16;
      lf.lfWeight = (i == SYSTEM_FONT || i == DEVICE_DEFAULT_FONT || i == SYSTEM_FIXED_FONT) ? FW_BOLD : FW_NORMAL;
      lf.lfPitchAndFamily = fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
      strcpy(lf.lfFaceName, fixed ? "Courier" : i == SYSTEM_FONT ? "System" : "MS Sans Serif");
      HFONT f = CreateFontIndirectA(&lf);
      o = pl_obj(f);
      if (o) o->stock = 1;
      break;
    }
    case DEFAULT_PALETTE:
      o = make_stock(PL_OBJ_PAL);
      if (o) {
        o->npal = 20;
        memcpy(o->pal, k_default_pal, sizeof k_default_pal);
      }
      break;
  }
  g_stock[i] = o;
  return (HGDIOBJ)o;
}

static PlGdiObj *mono_default(void) {
  if (!g_mono1x1) {
    g_mono1x1 = make_stock(PL_OBJ_BITMAP);
    if (g_mono1x1 && !pl_surface_alloc(&g_mono1x1->surf, 1, 1, 1, 0)) {
      obj_destroy(g_mono1x1);
      g_mono1x1 = NULL;
    }
  }
  return g_mono1x1;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  PlGdiObj *o = pl_obj_new(PL_OBJ_PEN);
  if (!o) return NULL;
  o->pen_style = style & 0xF;
  o->pen_width = width < 1 ? 1 : width;
  o->color = color;
  return (HPEN)o;
}
HPEN CreatePenIndirect(const LOGPEN *lp) {
  return lp ? CreatePen((int)lp->lopnStyle, (int)lp->lopnWidth.x, lp->lopnColor) : NULL;
}
HBRUSH CreateSolidBrush(COLORREF color) {
  PlGdiObj *o = pl_obj_new(PL_OBJ_BRUSH);
  if (!o) return NULL;
  o->brush_style = BS_SOLID;
  o->color = color;
  return (HBRUSH)o;
}
HBRUSH CreateBrushIndirect(const LOGBRUSH *lb) {
  if (!lb) return NULL;
  if (lb->lbStyle == BS_NULL) return (HBRUSH)GetStockObject(NULL_BRUSH);
  return CreateSolidBrush(lb->lbColor);
}

BOOL DeleteObject(HGDIOBJ h) {
  PlGdiObj *o = pl_obj(h);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->selected > 0) return FALSE;
  if (g_dcs)
    for (PlDC *d : *g_dcs)
      if (d->rec && d->rec->deleted) d->rec->deleted(d, o);
  obj_destroy(o);
  return TRUE;
}

int GetObjectA(HGDIOBJ h, int n, LPVOID out) {
  PlGdiObj *o = pl_obj(h);
  if (!o) return 0;
  switch (o->kind) {
    case PL_OBJ_PEN: {
      LOGPEN lp = {(UINT)o->pen_style, {o->pen_width, 0}, o->color};
      if (!out) return sizeof lp;
      if (n < (int)sizeof lp) return 0;
      memcpy(out, &lp, sizeof lp);
      return sizeof lp;
    }
    case PL_OBJ_BRUSH: {
      LOGBRUSH lb = {(UINT)o->brush_style, o->color, 0};
      if (!out) return sizeof lb;
      if (n < (int)sizeof lb) return 0;
      memcpy(out, &lb, sizeof lb);
      return sizeof lb;
    }
    case PL_OBJ_FONT:
      if (!out) return sizeof(LOGFONTA);
      if (n < (int)sizeof(LOGFONTA)) return 0;
      memcpy(out, &o->logfont, sizeof(LOGFONTA));
      return sizeof(LOGFONTA);
    case PL_OBJ_PAL:
      if (!out || n < 2) return 2;
      *(WORD *)out = (WORD)o->npal;
      return 2;
    case PL_OBJ_BITMAP: {
      BITMAP bm;
      bm.bmType = 0;
      bm.bmWidth = o->surf.w;
      bm.bmHeight = o->surf.h;
      bm.bmWidthBytes = o->surf.stride;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = (WORD)o->surf.bpp;
      bm.bmBits = o->is_dib ? o->surf.bits : NULL;
      if (!out) return sizeof bm;
      if (o->is_dib && n >= (int)sizeof(DIBSECTION)) {
        DIBSECTION ds;
        memset(&ds, 0, sizeof ds);
        ds.dsBm = bm;
        ds.dsBmih = o->dib_header;
        memcpy(out, &ds, sizeof ds);
        return sizeof ds;
      }
      if (n < (int)sizeof bm) return 0;
      memcpy(out, &bm, sizeof bm);
      return sizeof bm;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Palettes
HPALETTE CreatePalette(const LOGPALETTE *lp) {
  if (!lp || lp->palNumEntries == 0 || lp->palNumEntries > 256) return NULL;
  PlGdiObj *o = pl_obj_new(PL_OBJ_PAL);
  if (!o) return NULL;
  o->npal = lp->palNumEntries;
  memcpy(o->pal, lp->palPalEntry, sizeof(PALETTEENTRY) * (size_t)o->npal);
  return (HPALETTE)o;
}
UINT SetPaletteEntries(HPALETTE h, UINT start, UINT n, const PALETTEENTRY *pe) {
  PlGdiObj *o = pl_obj_kind(h, PL_OBJ_PAL);
  if (!o || !pe || o->stock || start >= (UINT)o->npal) return 0;
  if (n > (UINT)o->npal - start) n = (UINT)o->npal - start;
  memcpy(&o->pal[start], pe, n * sizeof(PALETTEENTRY));
  return n;
}
UINT GetPaletteEntries(HPALETTE h, UINT start, UINT n, LPPALETTEENTRY pe) {
  PlGdiObj *o = pl_obj_kind(h, PL_OBJ_PAL);
  if (!o) return 0;
  if (!pe) return (UINT)o->npal;
  if (start >= (UINT)o->npal) return 0;
  if (n > (UINT)o->npal - start) n = (UINT)o->npal - start;
  memcpy(pe, &o->pal[start], n * sizeof(PALETTEENTRY));
  return n;
}
BOOL AnimatePalette(HPALETTE h, UINT start, UINT n, const PALETTEENTRY *pe) {
  PlGdiObj *o = pl_obj_kind(h, PL_OBJ_PAL);
  if (!o || !pe || start >= (UINT)o->npal) return FALSE;
  if (n > (UINT)o->npal - start) n = (UINT)o->npal - start;
  // Only entries made with PC_RESERVED are animated.
  for (UINT i = 0; i < n; ++i)
    if (o->pal[start + i].peFlags & PC_RESERVED) {
      BYTE fl = o->pal[start + i].peFlags;
      o->pal[start + i] = pe[i];
      o->pal[start + i].peFlags = fl;
    }
  return TRUE;
}
UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  PlGdiObj *o = pl_obj_kind(h, PL_OBJ_PAL);
  if (!o) return CLR_INVALID;
  RGBQUAD t[256];
  for (int i = 0; i < o->npal; ++i) {
    t[i].rgbRed = o->pal[i].peRed;
    t[i].rgbGreen = o->pal[i].peGreen;
    t[i].rgbBlue = o->pal[i].peBlue;
    t[i].rgbReserved = 0;
  }
  return (UINT)pl_nearest_index(t, o->npal, c & 0xFFFFFF);
}
UINT GetSystemPaletteEntries(HDC, UINT, UINT, LPPALETTEENTRY) { return 0; }

// ---------------------------------------------------------------------------
// Regions
HRGN CreateRectRgn(int l, int t, int r, int b) {
  PlGdiObj *o = pl_obj_new(PL_OBJ_REGION);
  if (!o) return NULL;
  if (r < l) { int x = l; l = r; r = x; }
  if (b < t) { int x = t; t = b; b = x; }
  SetRect(&o->rgn_box, l, t, r, b);
  return (HRGN)o;
}

HRGN CreatePolygonRgn(const POINT *p, int n, int mode) {
  if (!p || n < 2) return NULL;
  PlGdiObj *o = pl_obj_new(PL_OBJ_REGION);
  if (!o) return NULL;
  o->rgn_pts = (POINT *)malloc(sizeof(POINT) * (size_t)n);
  if (!o->rgn_pts) { obj_destroy(o); return NULL; }
  memcpy(o->rgn_pts, p, sizeof(POINT) * (size_t)n);
  o->rgn_npts = n;
  o->rgn_mode = mode == WINDING ? WINDING : ALTERNATE;
  RECT b = {p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < n; ++i) {
    if (p[i].x < b.left) b.left = p[i].x;
    if (p[i].x > b.right) b.right = p[i].x;
    if (p[i].y < b.top) b.top = p[i].y;
    if (p[i].y > b.bottom) b.bottom = p[i].y;
  }
  o->rgn_box = b;
  return (HRGN)o;
}

// Winding number (or crossing parity) of a polygon at a point.
static int poly_inside(const POINT *p, int n, int mode, double x, double y) {
  int wind = 0, cross = 0;
  for (int i = 0; i < n; ++i) {
    const POINT &a = p[i], &b = p[(i + 1) % n];
    if ((a.y <= y) != (b.y <= y)) {
      double xi = a.x + (y - a.y) * (double)(b.x - a.x) / (double)(b.y - a.y);
      if (xi > x) {
        cross++;
        wind += b.y > a.y ? 1 : -1;
      }
    }
  }
  return mode == WINDING ? wind != 0 : (cross & 1);
}

BOOL PtInRegion(HRGN h, int x, int y) {
  PlGdiObj *o = pl_obj_kind(h, PL_OBJ_REGION);
  if (!o) return FALSE;
  if (!o->rgn_pts) {
    POINT pt = {x, y};
    return PtInRect(&o->rgn_box, pt);
  }
  return poly_inside(o->rgn_pts, o->rgn_npts, o->rgn_mode, x + 0.5, y + 0.5);
}

int GetRgnBox(HRGN h, LPRECT r) {
  PlGdiObj *o = pl_obj_kind(h, PL_OBJ_REGION);
  if (!o || !r) return ERROR;
  *r = o->rgn_box;
  if (o->rgn_pts) { r->right += 1; r->bottom += 1; }
  return IsRectEmpty(r) ? NULLREGION : o->rgn_pts ? COMPLEXREGION : SIMPLEREGION;
}

// ---------------------------------------------------------------------------
// Bitmaps
static int header_colors(const BITMAPINFOHEADER *h) {
  if (h->biBitCount > 8) return 0;
  int n = h->biClrUsed ? (int)h->biClrUsed : 1 << h->biBitCount;
  if (n > (1 << h->biBitCount)) n = 1 << h->biBitCount;
  return n;
}

static void colors_from_bmi(PlDC *dc, const BITMAPINFO *bmi, UINT usage, RGBQUAD *out, int n) {
  if (usage == DIB_PAL_COLORS) {
    const WORD *idx = (const WORD *)bmi->bmiColors;
    PlGdiObj *pal = dc && dc->palette ? dc->palette : pl_obj((HGDIOBJ)GetStockObject(DEFAULT_PALETTE));
    for (int i = 0; i < n; ++i) {
      int k = idx[i];
      PALETTEENTRY e = pal && k < pal->npal ? pal->pal[k] : PALETTEENTRY{0, 0, 0, 0};
      out[i].rgbRed = e.peRed;
      out[i].rgbGreen = e.peGreen;
      out[i].rgbBlue = e.peBlue;
      out[i].rgbReserved = 0;
    }
  } else {
    memcpy(out, bmi->bmiColors, sizeof(RGBQUAD) * (size_t)n);
  }
}

static int valid_dib_header(const BITMAPINFOHEADER *h) {
  if (h->biSize < 40 || h->biWidth <= 0 || h->biHeight == 0) return 0;
  if (h->biWidth > 65535 || h->biHeight > 65535 || h->biHeight < -65535) return 0;
  if (h->biCompression != BI_RGB && h->biCompression != BI_BITFIELDS) return 0;
  switch (h->biBitCount) {
    case 1: case 4: case 8: case 24: case 32: return 1;
  }
  return 0;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO *bmi, UINT usage, void **bits, HANDLE, DWORD) {
  if (bits) *bits = NULL;
  if (!bmi || !valid_dib_header(&bmi->bmiHeader)) return NULL;
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  PlGdiObj *o = pl_obj_new(PL_OBJ_BITMAP);
  if (!o) return NULL;
  int height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
  if (!pl_surface_alloc(&o->surf, h.biWidth, height, h.biBitCount, h.biHeight > 0)) {
    obj_destroy(o);
    return NULL;
  }
  o->is_dib = 1;
  o->dib_header = h;
  o->dib_header.biSize = 40;
  o->dib_header.biSizeImage = (DWORD)(o->surf.stride * height);
  o->surf.ncolors = header_colors(&h);
  colors_from_bmi(pl_dc(hdc), bmi, usage, o->surf.colors, o->surf.ncolors);
  if (bits) *bits = o->surf.bits;
  return (HBITMAP)o;
}

HBITMAP CreateBitmap(int w, int h, UINT, UINT bpp, const void *bits) {
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return NULL;
  PlGdiObj *o = pl_obj_new(PL_OBJ_BITMAP);
  if (!o) return NULL;
  if (!pl_surface_alloc(&o->surf, w, h, (int)bpp, 0)) {
    obj_destroy(o);
    return NULL;
  }
  if (bpp == 1) {
    o->surf.ncolors = 2;
    o->surf.colors[1].rgbRed = o->surf.colors[1].rgbGreen = o->surf.colors[1].rgbBlue = 255;
  }
  if (bits) {
    // Rows of the caller's bits are word aligned.
    size_t src_stride = (((size_t)w * bpp + 15) / 16) * 2;
    for (int y = 0; y < h; ++y)
      memcpy(pl_row(&o->surf, y), (const uint8_t *)bits + src_stride * (size_t)y,
             src_stride < (size_t)o->surf.stride ? src_stride : (size_t)o->surf.stride);
  }
  return (HBITMAP)o;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int w, int h) {
  PlDC *dc = pl_dc(hdc);
  if (!dc) return NULL;
  if (w <= 0 || h <= 0) return NULL;
  if (dc->is_window == 0 && dc->bitmap) {
    PlGdiObj *b = dc->bitmap;
    if (b->surf.bpp == 1) return CreateBitmap(w, h, 1, 1, NULL);
    PlGdiObj *o = pl_obj_new(PL_OBJ_BITMAP);
    if (!o) return NULL;
    if (!pl_surface_alloc(&o->surf, w, h, b->surf.bpp, 0)) { obj_destroy(o); return NULL; }
    o->surf.ncolors = b->surf.ncolors;
    memcpy(o->surf.colors, b->surf.colors, sizeof o->surf.colors);
    return (HBITMAP)o;
  }
  return CreateBitmap(w, h, 1, 32, NULL);
}

// ---------------------------------------------------------------------------
// Device contexts
HDC pl_dc_handle(PlDC *dc) { return (HDC)dc; }
PlDC *pl_dc(HDC h) {
  PlDC *d = (PlDC *)h;
  if (!d || !g_dcs || g_dcs->find(d) == g_dcs->end()) return NULL;
  return d;
}

static void sel(PlGdiObj **slot, PlGdiObj *o) {
  if (*slot && !(*slot)->stock) (*slot)->selected--;
  *slot = o;
  if (o && !o->stock) o->selected++;
}

static PlDC *dc_new(int kind, HWND h) {
  if (!g_dcs) {
    g_dcs = new (std::nothrow) std::unordered_set<PlDC *>();
    if (!g_dcs) return NULL;
  }
  PlDC *d = (PlDC *)calloc(1, sizeof(PlDC));
  if (!d) return NULL;
  d->is_window = kind;
  d->hwnd = h;
  sel(&d->pen, pl_obj((HGDIOBJ)GetStockObject(BLACK_PEN)));
  sel(&d->brush, pl_obj((HGDIOBJ)GetStockObject(WHITE_BRUSH)));
  sel(&d->font, pl_obj((HGDIOBJ)GetStockObject(SYSTEM_FONT)));
  sel(&d->palette, pl_obj((HGDIOBJ)GetStockObject(DEFAULT_PALETTE)));
  if (kind == 0) sel(&d->bitmap, mono_default());
  d->text_color = 0;
  d->bk_color = RGB(255, 255, 255);
  d->bk_mode = OPAQUE;
  d->rop2 = R2_COPYPEN;
  d->stretch_mode = BLACKONWHITE;
  d->poly_mode = ALTERNATE;
  g_dcs->insert(d);
  return d;
}

static void dc_free(PlDC *d) {
  if (d->rec && d->rec->destroy) d->rec->destroy(d);
  sel(&d->pen, NULL);
  sel(&d->brush, NULL);
  sel(&d->font, NULL);
  sel(&d->palette, NULL);
  sel(&d->bitmap, NULL);
  for (int i = 0; i < d->nsaved; ++i) free(d->saved[i]);
  g_dcs->erase(d);
  free(d);
}

HDC pl_get_dc_ex(HWND h, int whole) {
  if (!h) {
    PlDC *d = dc_new(3, NULL);
    return (HDC)d;
  }
  PlWindow *w = pl_win(h);
  if (!w) return NULL;
  if (!whole && (w->cls->wc.style & CS_OWNDC)) {
    if (!w->owndc) {
      w->owndc = dc_new(1, h);
      if (w->owndc) w->owndc->own = 1;
    }
    return (HDC)w->owndc;
  }
  return (HDC)dc_new(whole ? 2 : 1, h);
}

HDC GetDC(HWND h) { return pl_get_dc_ex(h, 0); }
HDC GetWindowDC(HWND h) { return pl_get_dc_ex(h, 1); }

int ReleaseDC(HWND, HDC h) {
  PlDC *d = pl_dc(h);
  if (!d) return 0;
  if (d->own) {
    d->in_paint = 0;
    d->has_paint_clip = 0;
    return 1;
  }
  if (d->is_window == 0) return 0;
  dc_free(d);
  return 1;
}

HDC CreateCompatibleDC(HDC) { return (HDC)dc_new(0, NULL); }

HDC pl_dc_new_recording(const PlRecorder *rec, void *data) {
  PlDC *d = dc_new(0, NULL);
  if (!d) return NULL;
  d->rec = rec;
  d->rec_data = data;
  return (HDC)d;
}

BOOL DeleteDC(HDC h) {
  PlDC *d = pl_dc(h);
  if (!d || d->own) return FALSE;
  dc_free(d);
  return TRUE;
}

void pl_dc_free_for_window(PlWindow *w) {
  if (w->owndc) {
    dc_free(w->owndc);
    w->owndc = NULL;
  }
}

int SaveDC(HDC h) {
  PlDC *d = pl_dc(h);
  if (!d || d->nsaved >= 8) return 0;
  PlDC *c = (PlDC *)malloc(sizeof(PlDC));
  if (!c) return 0;
  *c = *d;
  c->nsaved = 0;
  // The copy holds its own references to the selected objects.
  PlGdiObj *objs[5] = {d->pen, d->brush, d->font, d->bitmap, d->palette};
  for (PlGdiObj *o : objs)
    if (o && !o->stock) o->selected++;
  d->saved[d->nsaved++] = c;
  return d->nsaved;
}

BOOL RestoreDC(HDC h, int which) {
  PlDC *d = pl_dc(h);
  if (!d || d->nsaved == 0) return FALSE;
  int idx = which < 0 ? d->nsaved + which : which - 1;
  if (idx < 0 || idx >= d->nsaved) return FALSE;
  PlDC *c = d->saved[idx];
  for (int i = idx + 1; i < d->nsaved; ++i) {
    PlDC *x = d->saved[i];
    PlGdiObj *objs[5] = {x->pen, x->brush, x->font, x->bitmap, x->palette};
    for (PlGdiObj *o : objs)
      if (o && !o->stock) o->selected--;
    free(x);
  }
  sel(&d->pen, NULL);
  sel(&d->brush, NULL);
  sel(&d->font, NULL);
  sel(&d->bitmap, NULL);
  sel(&d->palette, NULL);
  PlDC *saved[8];
  memcpy(saved, d->saved, sizeof saved);
  int keep = idx;
  int is_window = d->is_window, own = d->own, in_paint = d->in_paint, hpc = d->has_paint_clip;
  RECT pc = d->paint_clip;
  HWND hw = d->hwnd;
  *d = *c;
  d->is_window = is_window;
  d->own = own;
  d->in_paint = in_paint;
  d->has_paint_clip = hpc;
  d->paint_clip = pc;
  d->hwnd = hw;
  memcpy(d->saved, saved, sizeof saved);
  d->nsaved = keep;
  free(c);
  return TRUE;
}

int GetDeviceCaps(HDC h, int index) {
  PlDC *dc = pl_dc(h);
  int value;
  if (dc && dc->rec && dc->rec->caps && dc->rec->caps(dc, index, &value)) return value;
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX: case LOGPIXELSY: return PL_LOGPIXELS;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
  }
  return 0;
}

BOOL GdiFlush(void) {
  pl_present_all();
  return TRUE;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ obj) {
  PlDC *d = pl_dc(h);
  if (!d) return NULL;
  uintptr_t v = (uintptr_t)obj;
  PlGdiObj *o = (v >= 1 && v <= 25) ? pl_brush((HBRUSH)obj) : pl_obj(obj);
  if (!o) return NULL;
  PlGdiObj *old = NULL;
  switch (o->kind) {
    case PL_OBJ_PEN: old = d->pen; sel(&d->pen, o); break;
    case PL_OBJ_BRUSH: old = d->brush; sel(&d->brush, o); break;
    case PL_OBJ_FONT: old = d->font; sel(&d->font, o); break;
    case PL_OBJ_BITMAP:
      if (d->is_window != 0) return NULL;
      if (o->selected > 0 && o != d->bitmap) return NULL;  // one context at a time
      old = d->bitmap;
      sel(&d->bitmap, o);
      break;
    case PL_OBJ_REGION: return (HGDIOBJ)(uintptr_t)SelectClipRgn(h, (HRGN)obj);
    default: return NULL;
  }
  if (d->rec && d->rec->select) d->rec->select(d, o);
  return (HGDIOBJ)old;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  PlDC *d = pl_dc(h);
  if (!d) return NULL;
  switch (type) {
    case OBJ_PEN: return (HGDIOBJ)d->pen;
    case OBJ_BRUSH: return (HGDIOBJ)d->brush;
    case OBJ_FONT: return (HGDIOBJ)d->font;
    case OBJ_BITMAP: return (HGDIOBJ)d->bitmap;
    case OBJ_PAL: return (HGDIOBJ)d->palette;
  }
  return NULL;
}

HPALETTE SelectPalette(HDC h, HPALETTE pal, BOOL) {
  PlDC *d = pl_dc(h);
  PlGdiObj *o = pl_obj_kind(pal, PL_OBJ_PAL);
  if (!d || !o) return NULL;
  PlGdiObj *old = d->palette;
  sel(&d->palette, o);
  return (HPALETTE)old;
}

UINT RealizePalette(HDC h) { return pl_dc(h) ? 0 : GDI_ERROR; }

#define DC_GETSET(type, field, setname, getname)  \
  type setname(HDC h, type v) {                   \
    PlDC *d = pl_dc(h);                           \
    if (!d) return (type)0;                       \
    type old = (type)d->field;                    \
    d->field = v;                                 \
    if (d->rec && d->rec->state) d->rec->state(d); \
    return old;                                   \
  }                                               \
  type getname(HDC h) {                           \
    PlDC *d = pl_dc(h);                           \
    return d ? (type)d->field : (type)0;          \
  }
DC_GETSET(COLORREF, text_color, SetTextColor, GetTextColor)
DC_GETSET(COLORREF, bk_color, SetBkColor, GetBkColor)
DC_GETSET(int, bk_mode, SetBkMode, GetBkMode)
DC_GETSET(int, rop2, SetROP2, GetROP2)
DC_GETSET(UINT, text_align, SetTextAlign, GetTextAlign)
#undef DC_GETSET
int SetStretchBltMode(HDC h, int m) {
  PlDC *d = pl_dc(h);
  if (!d) return 0;
  int o = d->stretch_mode;
  d->stretch_mode = m;
  return o;
}
int SetPolyFillMode(HDC h, int m) {
  PlDC *d = pl_dc(h);
  if (!d) return 0;
  int o = d->poly_mode;
  d->poly_mode = m;
  return o;
}

int IntersectClipRect(HDC h, int l, int t, int r, int b) {
  PlDC *d = pl_dc(h);
  if (!d) return ERROR;
  RECT n = {l, t, r, b};
  if (d->has_user_clip) IntersectRect(&d->user_clip, &d->user_clip, &n);
  else { d->user_clip = n; d->has_user_clip = 1; }
  return IsRectEmpty(&d->user_clip) ? NULLREGION : SIMPLEREGION;
}

int SelectClipRgn(HDC h, HRGN rgn) {
  PlDC *d = pl_dc(h);
  if (!d) return ERROR;
  if (!rgn) {
    d->has_user_clip = 0;
    return SIMPLEREGION;
  }
  RECT b;
  if (GetRgnBox(rgn, &b) == ERROR) return ERROR;
  d->user_clip = b;
  d->has_user_clip = 1;
  return SIMPLEREGION;
}

int pl_target(PlDC *d, PlTarget *t) {
  memset(t, 0, sizeof *t);
  t->dc = d;
  if (d->is_window == 3) return 0;
  if (d->is_window == 0) {
    if (!d->bitmap) return 0;
    t->s = &d->bitmap->surf;
    SetRect(&t->clip, 0, 0, t->s->w, t->s->h);
  } else {
    PlWindow *w = pl_win(d->hwnd);
    if (!w || !pl_window_visible_chain(w)) return 0;
    PlWindow *top = pl_top(w);
    if (!top->surf) return 0;
    t->s = top->surf;
    RECT wr, cr;
    pl_window_in_top(w, &wr, &cr);
    RECT base = d->is_window == 2 ? wr : cr;
    t->ox = base.left;
    t->oy = base.top;
    RECT full = {0, 0, t->s->w, t->s->h};
    IntersectRect(&t->clip, &base, &full);
    t->map = top->map;
    t->mapw = top->surf->w;
    t->slot = w->slot;
  }
  if (d->has_paint_clip) {
    RECT pc = d->paint_clip;
    OffsetRect(&pc, t->ox, t->oy);
    IntersectRect(&t->clip, &t->clip, &pc);
  }
  if (d->has_user_clip) {
    RECT uc = d->user_clip;
    OffsetRect(&uc, t->ox, t->oy);
    IntersectRect(&t->clip, &t->clip, &uc);
  }
  return !IsRectEmpty(&t->clip);
}

void pl_target_dirty(const PlTarget *t, int l, int tp, int r, int b) {
  if (!t->map || !t->dc) return;
  PlWindow *w = pl_win(t->dc->hwnd);
  if (!w) return;
  RECT x = {l, tp, r, b};
  IntersectRect(&x, &x, &t->clip);
  pl_top_dirty(pl_top(w), &x);
}

COLORREF pl_resolve_color(PlDC *d, COLORREF c) {
  if ((c >> 24) == 1) {
    int i = (int)(c & 0xFFFF);
    PlGdiObj *p = d && d->palette ? d->palette : NULL;
    if (p && i < p->npal) return RGB(p->pal[i].peRed, p->pal[i].peGreen, p->pal[i].peBlue);
    return 0;
  }
  return c & 0xFFFFFF;
}

uint32_t pl_dc_pixel(PlDC *d, const PlSurface *s, COLORREF c) {
  if (s->bpp > 8) return rgb_to_pix(pl_resolve_color(d, c));
  if ((c >> 24) == 1) {
    int i = (int)(c & 0xFFFF);
    COLORREF rgb = pl_resolve_color(d, c);
    if (i < s->ncolors && RGB(s->colors[i].rgbRed, s->colors[i].rgbGreen, s->colors[i].rgbBlue) == rgb)
      return (uint32_t)i;
    c = rgb;
  }
  if (s->ncolors == 0) return (c & 0xFFFFFF) ? 1u : 0u;
  return (uint32_t)pl_nearest_index(s->colors, s->ncolors, c & 0xFFFFFF);
}

static inline uint32_t apply_rop2(uint32_t pen, uint32_t dst, int rop2, uint32_t mask) {
  int t = rop2 - 1;
  uint32_t r = 0;
  if (t & 1) r |= ~pen & ~dst;
  if (t & 2) r |= ~pen & dst;
  if (t & 4) r |= pen & ~dst;
  if (t & 8) r |= pen & dst;
  return r & mask;
}

static inline uint32_t bpp_mask(int bpp) { return bpp >= 24 ? 0xFFFFFFu : (1u << bpp) - 1; }

void pl_put(const PlTarget *t, int x, int y, uint32_t pixel, int rop2) {
  if (!pl_target_ok(t, x, y)) return;
  if (rop2 == R2_COPYPEN) {
    surface_set(t->s, x, y, pixel);
    return;
  }
  if (rop2 == R2_NOP) return;
  uint32_t d = pl_surface_get(t->s, x, y);
  surface_set(t->s, x, y, apply_rop2(pixel, d, rop2, bpp_mask(t->s->bpp)));
}

void pl_fill_span(const PlTarget *t, int x0, int x1, int y, uint32_t pixel, int rop2) {
  if (y < t->clip.top || y >= t->clip.bottom) return;
  if (x0 < t->clip.left) x0 = t->clip.left;
  if (x1 > t->clip.right) x1 = t->clip.right;
  if (x0 >= x1) return;
  const uint16_t *m = t->map ? t->map + (size_t)y * (size_t)t->mapw : NULL;
  if (!m && rop2 == R2_COPYPEN && t->s->bpp == 32) {
    uint32_t *r = (uint32_t *)pl_row(t->s, y);
    for (int x = x0; x < x1; ++x) r[x] = pixel;
    return;
  }
  if (!m && rop2 == R2_COPYPEN && t->s->bpp == 8) {
    memset(pl_row(t->s, y) + x0, (int)pixel, (size_t)(x1 - x0));
    return;
  }
  // Through the visibility map: the pixels of this window only, written
  // straight into the row (the common case of every child window's fill).
  // Every pixel is read and written back, either its own value or the
  // fill, so that the loop needs no branch and vectorises.
  if (m && rop2 == R2_COPYPEN && t->s->bpp == 32) {
    uint32_t *r = (uint32_t *)pl_row(t->s, y);
    const uint32_t v = pixel & 0xFFFFFF;
    const uint16_t slot = t->slot;
    for (int x = x0; x < x1; ++x) r[x] = m[x] == slot ? v : r[x];
    return;
  }
  if (m && rop2 == R2_COPYPEN && t->s->bpp == 8) {
    uint8_t *r = pl_row(t->s, y);
    const uint8_t v = (uint8_t)pixel;
    const uint16_t slot = t->slot;
    for (int x = x0; x < x1; ++x) r[x] = m[x] == slot ? v : r[x];
    return;
  }
  for (int x = x0; x < x1; ++x) {
    if (m && m[x] != t->slot) continue;
    if (rop2 == R2_COPYPEN) surface_set(t->s, x, y, pixel);
    else pl_put(t, x, y, pixel, rop2);
  }
}

// ---------------------------------------------------------------------------
// Lines and shapes
struct PenState {
  PlTarget t;
  uint32_t pix, bkpix;
  int style, width, rop2, opaque, phase;
};

static int pen_begin(PlDC *d, PenState *ps) {
  if (!d->pen || d->pen->pen_style == PS_NULL) return 0;
  if (!pl_target(d, &ps->t)) return 0;
  ps->pix = pl_dc_pixel(d, ps->t.s, d->pen->color);
  ps->bkpix = pl_dc_pixel(d, ps->t.s, d->bk_color);
  ps->style = d->pen->pen_style;
  ps->width = d->pen->pen_width;
  ps->rop2 = d->rop2;
  ps->opaque = d->bk_mode == OPAQUE;
  ps->phase = 0;
  return 1;
}

// Dash patterns of cosmetic pens, in pixels on and off.
static int pattern_on(int style, int phase, int *gap) {
  static const int dash[] = {18, 6}, dot[] = {3, 3}, dashdot[] = {9, 6, 3, 6}, dashdotdot[] = {9, 3, 3, 3, 3, 3};
  const int *p;
  int n;
  switch (style) {
    case PS_DASH: p = dash; n = 2; break;
    case PS_DOT: p = dot; n = 2; break;
    case PS_DASHDOT: p = dashdot; n = 4; break;
    case PS_DASHDOTDOT: p = dashdotdot; n = 6; break;
    default: *gap = 0; return 1;
  }
  int total = 0;
  for (int i = 0; i < n; ++i) total += p[i];
  int k = phase % total;
  for (int i = 0; i < n; ++i) {
    if (k < p[i]) { *gap = i & 1; return !(i & 1); }
    k -= p[i];
  }
  *gap = 0;
  return 1;
}

static void pen_plot(PenState *ps, int x, int y) {
  int gap = 0;
  int on = ps->width > 1 ? 1 : pattern_on(ps->style, ps->phase++, &gap);
  const PlTarget *t = &ps->t;
  if (ps->width <= 1) {
    if (on) pl_put(t, t->ox + x, t->oy + y, ps->pix, ps->rop2);
    else if (ps->opaque) pl_put(t, t->ox + x, t->oy + y, ps->bkpix, ps->rop2);
    return;
  }
  // Geometric pens: a round brush of the pen's width at each point.
  int r = ps->width / 2;
  for (int dy = -r; dy <= r; ++dy) {
    int half = (int)floor(sqrt((double)(r * r - dy * dy)) + 0.5);
    int x0 = t->ox + x - half, x1 = t->ox + x + half + ((ps->width & 1) ? 1 : 0);
    if ((ps->width & 1) == 0) x1 = t->ox + x + half;
    pl_fill_span(t, x0, x1 > x0 ? x1 : x0 + 1, t->oy + y + dy, ps->pix, ps->rop2 == R2_COPYPEN ? R2_COPYPEN : R2_COPYPEN);
  }
}

// Bresenham from (x0, y0) to (x1, y1), the last point left out.  A solid
// one-pixel line along a row is one span and along a column one pixel a
// row: the same pixels, without the walk and the dash pattern.
static void pen_line(PenState *ps, int x0, int y0, int x1, int y1) {
  const bool solid = ps->width <= 1 && (ps->style == PS_SOLID || ps->style == PS_INSIDEFRAME);
  const PlTarget *tg = &ps->t;
  if (solid && y0 == y1 && x0 != x1) {
    const int from = x0 < x1 ? x0 : x1 + 1, to = x0 < x1 ? x1 : x0 + 1;
    pl_fill_span(tg, tg->ox + from, tg->ox + to, tg->oy + y0, ps->pix, ps->rop2);
  } else if (solid && x0 == x1 && y0 != y1) {
    const int sy = y0 < y1 ? 1 : -1;
    for (int y = y0; y != y1; y += sy) pl_put(tg, tg->ox + x0, tg->oy + y, ps->pix, ps->rop2);
  } else {
    int dx = abs(x1 - x0), dy = -abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    while (!(x == x1 && y == y1)) {
      pen_plot(ps, x, y);
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x += sx; }
      if (e2 <= dx) { err += dx; y += sy; }
    }
  }
  int l = x0 < x1 ? x0 : x1, r = x0 < x1 ? x1 : x0, t = y0 < y1 ? y0 : y1, b = y0 < y1 ? y1 : y0;
  int pad = ps->width;
  pl_target_dirty(&ps->t, ps->t.ox + l - pad, ps->t.oy + t - pad, ps->t.ox + r + pad + 1,
                  ps->t.oy + b + pad + 1);
}

BOOL MoveToEx(HDC h, int x, int y, LPPOINT old) {
  PlDC *d = pl_dc(h);
  if (!d) return FALSE;
  if (old) *old = d->pos;
  if (d->rec) d->rec->moveto(d, x, y);
  d->pos.x = x;
  d->pos.y = y;
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  PlDC *d = pl_dc(h);
  if (!d) return FALSE;
  PenState ps;
  if (d->rec) d->rec->lineto(d, d->pos.x, d->pos.y, x, y);
  else if (pen_begin(d, &ps)) pen_line(&ps, d->pos.x, d->pos.y, x, y);
  d->pos.x = x;
  d->pos.y = y;
  return TRUE;
}

BOOL Polyline(HDC h, const POINT *p, int n) {
  PlDC *d = pl_dc(h);
  if (!d || !p || n < 2) return FALSE;
  if (d->rec) {
    d->rec->poly(d, p, n, 0);
    return TRUE;
  }
  PenState ps;
  if (pen_begin(d, &ps))
    for (int i = 1; i < n; ++i) pen_line(&ps, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y);
  return TRUE;
}

static int brush_begin(PlDC *d, PlTarget *t, uint32_t *pix) {
  if (!d->brush || d->brush->brush_style == BS_NULL) return 0;
  if (!pl_target(d, t)) return 0;
  *pix = pl_dc_pixel(d, t->s, d->brush->color);
  return 1;
}

BOOL Polygon(HDC h, const POINT *p, int n) {
  PlDC *d = pl_dc(h);
  if (!d || !p || n < 2) return FALSE;
  if (d->rec) {
    d->rec->poly(d, p, n, 1);
    return TRUE;
  }
  PlTarget t;
  uint32_t pix;
  if (brush_begin(d, &t, &pix)) {
    int ymin = p[0].y, ymax = p[0].y;
    for (int i = 1; i < n; ++i) {
      if (p[i].y < ymin) ymin = p[i].y;
      if (p[i].y > ymax) ymax = p[i].y;
    }
    int xs[512];
    for (int y = ymin; y < ymax; ++y) {
      if (t.oy + y < t.clip.top || t.oy + y >= t.clip.bottom) continue;
      // Crossings of the scan line through the pixel centres.
      double yc = y + 0.5;
      int nx = 0;
      int wind[512];
      for (int i = 0; i < n && nx < 512; ++i) {
        const POINT &a = p[i], &b = p[(i + 1) % n];
        if ((a.y <= yc) != (b.y <= yc)) {
          double xi = a.x + (yc - a.y) * (double)(b.x - a.x) / (double)(b.y - a.y);
          xs[nx] = (int)ceil(xi - 0.5);
          wind[nx] = b.y > a.y ? 1 : -1;
          nx++;
        }
      }
      for (int i = 1; i < nx; ++i)
        for (int j = i; j > 0 && xs[j - 1] > xs[j]; --j) {
          int tx = xs[j]; xs[j] = xs[j - 1]; xs[j - 1] = tx;
          int tw = wind[j]; wind[j] = wind[j - 1]; wind[j - 1] = tw;
        }
      if (d->poly_mode == WINDING) {
        int wn = 0;
        for (int i = 0; i + 1 < nx; ++i) {
          wn += wind[i];
          if (wn != 0) pl_fill_span(&t, t.ox + xs[i], t.ox + xs[i + 1], t.oy + y, pix, d->rop2);
        }
      } else {
        for (int i = 0; i + 1 < nx; i += 2)
          pl_fill_span(&t, t.ox + xs[i], t.ox + xs[i + 1], t.oy + y, pix, d->rop2);
      }
    }
  }
  PenState ps;
  if (pen_begin(d, &ps))
    for (int i = 0; i < n; ++i) pen_line(&ps, p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y);
  else if (pl_target(d, &t)) pl_target_dirty(&t, t.clip.left, t.clip.top, t.clip.right, t.clip.bottom);
  return TRUE;
}

BOOL Rectangle(HDC h, int l, int t, int r, int b) {
  PlDC *d = pl_dc(h);
  if (!d) return FALSE;
  if (r < l) { int x = l; l = r; r = x; }
  if (b < t) { int x = t; t = b; b = x; }
  if (d->rec) {
    d->rec->shape(d, l, t, r, b, 0);
    return TRUE;
  }
  int pen = d->pen && d->pen->pen_style != PS_NULL;
  PlTarget tg;
  uint32_t pix;
  if (brush_begin(d, &tg, &pix)) {
    int i = pen ? 1 : 0;
    for (int y = t + i; y < b - 1; ++y) pl_fill_span(&tg, tg.ox + l + i, tg.ox + r - 1, tg.oy + y, pix, d->rop2);
    pl_target_dirty(&tg, tg.ox + l, tg.oy + t, tg.ox + r, tg.oy + b);
  }
  PenState ps;
  if (pen && pen_begin(d, &ps) && r - l >= 1 && b - t >= 1) {
    pen_line(&ps, l, t, r - 1, t);
    pen_line(&ps, r - 1, t, r - 1, b - 1);
    pen_line(&ps, r - 1, b - 1, l, b - 1);
    pen_line(&ps, l, b - 1, l, t);
  }
  return TRUE;
}

BOOL Ellipse(HDC h, int l, int t, int r, int b) {
  PlDC *d = pl_dc(h);
  if (!d) return FALSE;
  if (r < l) { int x = l; l = r; r = x; }
  if (b < t) { int x = t; t = b; b = x; }
  if (d->rec) {
    d->rec->shape(d, l, t, r, b, 1);
    return TRUE;
  }
  int rows = b - t;
  if (rows <= 0 || r - l <= 0) return TRUE;
  double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0, ax = (r - l) / 2.0, by = (b - t) / 2.0;
  // Span of each row: pixels whose centres lie inside the ellipse.
  int xl[4096], xr[4096];
  if (rows > 4096) rows = 4096;
  for (int i = 0; i < rows; ++i) {
    double yy = (t + i - cy) / by;
    double s = 1.0 - yy * yy;
    if (s < 0) { xl[i] = 1; xr[i] = 0; continue; }
    double half = ax * sqrt(s);
    xl[i] = (int)ceil(cx - half - 1e-9);
    xr[i] = (int)floor(cx + half + 1e-9);
    if (xl[i] < l) xl[i] = l;
    if (xr[i] > r - 1) xr[i] = r - 1;
  }
  PlTarget tg;
  uint32_t pix;
  int pen = d->pen && d->pen->pen_style != PS_NULL;
  if (brush_begin(d, &tg, &pix)) {
    for (int i = 0; i < rows; ++i)
      if (xl[i] <= xr[i]) pl_fill_span(&tg, tg.ox + xl[i], tg.ox + xr[i] + 1, tg.oy + t + i, pix, d->rop2);
    pl_target_dirty(&tg, tg.ox + l, tg.oy + t, tg.ox + r, tg.oy + b);
  }
  PenState ps;
  if (pen && pen_begin(d, &ps)) {
    for (int i = 0; i < rows; ++i) {
      if (xl[i] > xr[i]) continue;
      for (int x = xl[i]; x <= xr[i]; ++x) {
        int edge = x == xl[i] || x == xr[i] || i == 0 || i == rows - 1;
        if (!edge) {
          int up = i - 1, dn = i + 1;
          edge = x < xl[up] || x > xr[up] || x < xl[dn] || x > xr[dn];
        }
        if (edge) pen_plot(&ps, x, t + i);
      }
    }
    pl_target_dirty(&ps.t, ps.t.ox + l - ps.width, ps.t.oy + t - ps.width, ps.t.ox + r + ps.width,
                    ps.t.oy + b + ps.width);
  }
  return TRUE;
}

COLORREF SetPixel(HDC h, int x, int y, COLORREF c) {
  PlDC *d = pl_dc(h);
  PlTarget t;
  if (d && d->rec) {
    d->rec->pixel(d, x, y, c);
    return c;
  }
  if (!d || !pl_target(d, &t)) return CLR_INVALID;
  uint32_t p = pl_dc_pixel(d, t.s, c);
  int sx = t.ox + x, sy = t.oy + y;
  if (!pl_target_ok(&t, sx, sy)) return CLR_INVALID;
  surface_set(t.s, sx, sy, p);
  pl_target_dirty(&t, sx, sy, sx + 1, sy + 1);
  return pl_surface_color(t.s, p);
}
BOOL SetPixelV(HDC h, int x, int y, COLORREF c) { return SetPixel(h, x, y, c) != CLR_INVALID; }

COLORREF GetPixel(HDC h, int x, int y) {
  PlDC *d = pl_dc(h);
  PlTarget t;
  if (!d || !pl_target(d, &t)) return CLR_INVALID;
  int sx = t.ox + x, sy = t.oy + y;
  if (!pl_target_ok(&t, sx, sy)) return CLR_INVALID;
  return pl_surface_color(t.s, pl_surface_get(t.s, sx, sy));
}

static void fill_rect_pix(PlDC *d, const RECT *r, COLORREF color, int rop2) {
  PlTarget t;
  if (!pl_target(d, &t)) return;
  uint32_t pix = pl_dc_pixel(d, t.s, color);
  for (int y = r->top; y < r->bottom; ++y) pl_fill_span(&t, t.ox + r->left, t.ox + r->right, t.oy + y, pix, rop2);
  pl_target_dirty(&t, t.ox + r->left, t.oy + r->top, t.ox + r->right, t.oy + r->bottom);
}

int FillRect(HDC h, const RECT *r, HBRUSH br) {
  PlDC *d = pl_dc(h);
  PlGdiObj *b = pl_brush(br);
  if (!d || !r || !b) return 0;
  if (b->brush_style == BS_NULL) return 1;
  fill_rect_pix(d, r, b->color, R2_COPYPEN);
  return 1;
}

int FrameRect(HDC h, const RECT *r, HBRUSH br) {
  PlDC *d = pl_dc(h);
  PlGdiObj *b = pl_brush(br);
  if (!d || !r || !b) return 0;
  if (r->right <= r->left || r->bottom <= r->top) return 1;
  RECT e[4] = {{r->left, r->top, r->right, r->top + 1},
               {r->left, r->bottom - 1, r->right, r->bottom},
               {r->left, r->top, r->left + 1, r->bottom},
               {r->right - 1, r->top, r->right, r->bottom}};
  for (const RECT &x : e) fill_rect_pix(d, &x, b->color, R2_COPYPEN);
  return 1;
}

void pl_dc_invert_rect(PlDC *d, const RECT *r) {
  PlTarget t;
  if (!pl_target(d, &t)) return;
  uint32_t all = bpp_mask(t.s->bpp);
  for (int y = r->top; y < r->bottom; ++y) pl_fill_span(&t, t.ox + r->left, t.ox + r->right, t.oy + y, all, R2_XORPEN);
  pl_target_dirty(&t, t.ox + r->left, t.oy + r->top, t.ox + r->right, t.oy + r->bottom);
}

BOOL InvertRect(HDC h, const RECT *r) {
  PlDC *d = pl_dc(h);
  if (!d || !r) return FALSE;
  pl_dc_invert_rect(d, r);
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT *r) {
  PlDC *d = pl_dc(h);
  PlTarget t;
  if (!d || !r || !pl_target(d, &t)) return FALSE;
  uint32_t all = bpp_mask(t.s->bpp);
  for (int x = r->left; x < r->right; ++x) {
    if (!((x - r->left) & 1)) {
      pl_put(&t, t.ox + x, t.oy + r->top, all, R2_XORPEN);
      pl_put(&t, t.ox + x, t.oy + r->bottom - 1, all, R2_XORPEN);
    }
  }
  for (int y = r->top + 1; y < r->bottom - 1; ++y) {
    if (!((y - r->top) & 1)) {
      pl_put(&t, t.ox + r->left, t.oy + y, all, R2_XORPEN);
      pl_put(&t, t.ox + r->right - 1, t.oy + y, all, R2_XORPEN);
    }
  }
  pl_target_dirty(&t, t.ox + r->left, t.oy + r->top, t.ox + r->right, t.oy + r->bottom);
  return TRUE;
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH br) {
  PlDC *d = pl_dc(h);
  PlGdiObj *o = pl_obj_kind(rgn, PL_OBJ_REGION);
  PlGdiObj *b = pl_brush(br);
  if (!d || !o || !b) return FALSE;
  if (!o->rgn_pts) return FillRect(h, &o->rgn_box, br);
  PlTarget t;
  if (!pl_target(d, &t)) return TRUE;
  uint32_t pix = pl_dc_pixel(d, t.s, b->color);
  for (int y = o->rgn_box.top; y <= o->rgn_box.bottom; ++y)
    for (int x = o->rgn_box.left; x <= o->rgn_box.right; ++x)
      if (poly_inside(o->rgn_pts, o->rgn_npts, o->rgn_mode, x + 0.5, y + 0.5))
        pl_put(&t, t.ox + x, t.oy + y, pix, R2_COPYPEN);
  pl_target_dirty(&t, t.clip.left, t.clip.top, t.clip.right, t.clip.bottom);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Blits
// Combines source, destination and pattern by the ternary code's low byte
// for the codes the layer knows.
static inline uint32_t rop3(DWORD rop, uint32_t s, uint32_t d, uint32_t p, uint32_t mask) {
  switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return (s | d) & mask;
    case SRCAND: return s & d;
    case SRCINVERT: return (s ^ d) & mask;
    case NOTSRCCOPY: return ~s & mask;
    case PATCOPY: return p;
    case PATINVERT: return (p ^ d) & mask;
    case DSTINVERT: return ~d & mask;
    case BLACKNESS: return 0;
    case WHITENESS: return mask;
  }
  return s;
}

static int rop_uses_src(DWORD rop) {
  return rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS;
}

// Source pixels are converted through colours unless both sides share a
// colour table (8-bit to 8-bit with equal tables copies indices).
struct Conv {
  int same;
  uint32_t lut[256];
  const PlSurface *src;
  const PlSurface *dst;
  PlDC *ddc;
};

static void conv_init(Conv *c, const PlSurface *src, const PlSurface *dst, PlDC *ddc) {
  c->src = src;
  c->dst = dst;
  c->ddc = ddc;
  c->same = 0;
  if (src->bpp > 8 && dst->bpp > 8) { c->same = 1; return; }
  if (src->bpp <= 8 && dst->bpp <= 8 && src->bpp == dst->bpp && src->ncolors == dst->ncolors &&
      memcmp(src->colors, dst->colors, sizeof(RGBQUAD) * (size_t)src->ncolors) == 0) {
    c->same = 1;
    return;
  }
  if (src->bpp <= 8) {
    int n = 1 << src->bpp;
    for (int i = 0; i < n; ++i) {
      COLORREF col = pl_surface_color(src, (uint32_t)i);
      c->lut[i] = dst->bpp > 8 ? rgb_to_pix(col) : (dst->ncolors ? (uint32_t)pl_nearest_index(dst->colors, dst->ncolors, col) : (col ? 1u : 0u));
    }
  }
}

static inline uint32_t conv(const Conv *c, uint32_t p) {
  if (c->same) return p;
  if (c->src->bpp <= 8) return c->lut[p & 0xFF];
  COLORREF col = pix_to_rgb(p);
  if (c->dst->ncolors == 0) return col ? 1u : 0u;
  return (uint32_t)pl_nearest_index(c->dst->colors, c->dst->ncolors, col);
}

// Sixteen 24-bit pixels a step onto a 32-bit row where the map gives all
// sixteen to the window (or there is no map): each pixel's three bytes
// become the low three of its word and the top byte 0, as the one-by-one
// loop makes them.  Pixels i .. i1 - 1 of the span; dst and map start at
// the span's first pixel.  Returns the pixel it stopped at.
#if defined(__x86_64__)
__attribute__((target("ssse3"))) static int blit24to32_ssse3(uint32_t *dst, const uint8_t *src, const uint16_t *map,
                                                             uint16_t slot, int i, int i1) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
  const __m128i own = _mm_set1_epi16((short)slot);
  for (; i + 16 <= i1; i += 16) {
    if (map) {
      const __m128i m0 = _mm_loadu_si128((const __m128i *)(map + i)), m1 = _mm_loadu_si128((const __m128i *)(map + i + 8));
      const __m128i all = _mm_and_si128(_mm_cmpeq_epi16(m0, own), _mm_cmpeq_epi16(m1, own));
      if (_mm_movemask_epi8(all) != 0xFFFF) break;
    }
    const uint8_t *q = src + 3 * (size_t)i;
    const __m128i s0 = _mm_loadu_si128((const __m128i *)q), s1 = _mm_loadu_si128((const __m128i *)(q + 16)),
                  s2 = _mm_loadu_si128((const __m128i *)(q + 32));
    __m128i *o = (__m128i *)(dst + i);
    _mm_storeu_si128(o, _mm_shuffle_epi8(s0, spread));
    _mm_storeu_si128(o + 1, _mm_shuffle_epi8(_mm_alignr_epi8(s1, s0, 12), spread));
    _mm_storeu_si128(o + 2, _mm_shuffle_epi8(_mm_alignr_epi8(s2, s1, 8), spread));
    _mm_storeu_si128(o + 3, _mm_shuffle_epi8(_mm_srli_si128(s2, 4), spread));
  }
  return i;
}
static int have_ssse3(void) {
  static const int yes = __builtin_cpu_supports("ssse3") ? 1 : 0;
  return yes;
}
#endif

// Stretches src rectangle (sx, sy, sw, sh; top-down rows) onto the target.
static void stretch(PlTarget *t, int x, int y, int w, int h, const PlSurface *src, int sx, int sy, int sw,
                    int sh, DWORD rop, uint32_t patpix) {
  if (w == 0 || h == 0 || (rop_uses_src(rop) && (sw == 0 || sh == 0))) return;
  int flipx = (w < 0) != (sw < 0), flipy = (h < 0) != (sh < 0);
  if (w < 0) { x += w; w = -w; }
  if (h < 0) { y += h; h = -h; }
  if (sw < 0) { sx += sw; sw = -sw; }
  if (sh < 0) { sy += sh; sh = -sh; }
  Conv cv;
  if (src) conv_init(&cv, src, t->s, t->dc);
  uint32_t mask = bpp_mask(t->s->bpp);
  int fast = src && rop == SRCCOPY && cv.same && w == sw && h == sh && !flipx && !flipy &&
             src->bpp == t->s->bpp && src->bpp >= 8;
  for (int j = 0; j < h; ++j) {
    int dy = t->oy + y + j;
    if (dy < t->clip.top || dy >= t->clip.bottom) continue;
    int srow = 0;
    if (src) {
      int jj = flipy ? h - 1 - j : j;
      srow = sy + (int)((int64_t)jj * sh / h);
      if (srow < 0 || srow >= src->h) continue;
    }
    const uint16_t *m = t->map ? t->map + (size_t)dy * (size_t)t->mapw : NULL;
    if (fast && !m) {
      int x0 = t->ox + x, x1 = x0 + w, s0 = sx;
      if (x0 < t->clip.left) { s0 += t->clip.left - x0; x0 = t->clip.left; }
      if (x1 > t->clip.right) x1 = t->clip.right;
      if (s0 < 0) { x0 -= s0; s0 = 0; }
      if (s0 + (x1 - x0) > src->w) x1 = x0 + (src->w - s0);
      if (x1 > x0) {
        int bpx = src->bpp / 8;
        memcpy(pl_row(t->s, dy) + (size_t)x0 * bpx, pl_row(src, srow) + (size_t)s0 * bpx, (size_t)(x1 - x0) * bpx);
      }
      continue;
    }
    if (src && rop == SRCCOPY && w == sw && !flipx && src->bpp == 8 && t->s->bpp == 32 && !cv.same) {
      // The frame-buffer blit: 8-bit indices through the colour table.
      const uint8_t *sr = pl_row(src, srow);
      uint32_t *dr = (uint32_t *)pl_row(t->s, dy);
      for (int i = 0; i < w; ++i) {
        int dx = t->ox + x + i, scol = sx + i;
        if (dx < t->clip.left || dx >= t->clip.right || scol < 0 || scol >= src->w) continue;
        if (m && m[dx] != t->slot) continue;
        dr[dx] = cv.lut[sr[scol]];
      }
      continue;
    }
    if (src && rop == SRCCOPY && w == sw && !flipx && src->bpp == 24 && t->s->bpp == 32) {
      // A 24-bit picture shown unscaled on a 32-bit surface (the render's
      // display window): the same pixels as the general loop below, with
      // the columns clipped once.
      int i0 = 0, i1 = w;
      if (t->ox + x + i0 < t->clip.left) i0 = t->clip.left - (t->ox + x);
      if (t->ox + x + i1 > t->clip.right) i1 = t->clip.right - (t->ox + x);
      if (sx + i0 < 0) i0 = -sx;
      if (sx + i1 > src->w) i1 = src->w - sx;
      const uint8_t *sr = pl_row(src, srow);
      uint32_t *dr = (uint32_t *)pl_row(t->s, dy);
      int i = i0;
      // Four pixels a step from three 32-bit words where the map gives all
      // four to this window, one by one where it does not; sixteen a step
      // where the processor shuffles bytes, until the map says otherwise.
      const uint64_t slot4 = 0x0001000100010001ull * t->slot;
#if defined(__x86_64__)
      const int base = t->ox + x;
      if (have_ssse3())
        for (;;) {
          i = blit24to32_ssse3(dr + base, sr + 3 * (size_t)sx, m ? m + base : NULL, t->slot, i, i1);
          if (i + 16 > i1) break;
          // A block shared with another window: its pixels one by one.
          for (int k = 0; k < 16; ++k, ++i) {
            if (m[base + i] != t->slot) continue;
            const uint8_t *q = sr + 3 * (size_t)(sx + i);
            dr[base + i] = (uint32_t)q[0] | ((uint32_t)q[1] << 8) | ((uint32_t)q[2] << 16);
          }
        }
#endif
      for (; i + 4 <= i1; i += 4) {
        const int dx = t->ox + x + i;
        uint64_t m4 = slot4;
        if (m) memcpy(&m4, m + dx, sizeof m4);
        if (m4 != slot4) {
          for (int k = 0; k < 4; ++k) {
            if (m[dx + k] != t->slot) continue;
            const uint8_t *q = sr + 3 * (size_t)(sx + i + k);
            dr[dx + k] = (uint32_t)q[0] | ((uint32_t)q[1] << 8) | ((uint32_t)q[2] << 16);
          }
          continue;
        }
        const uint8_t *q = sr + 3 * (size_t)(sx + i);
        uint32_t w0, w1, w2;
        memcpy(&w0, q, 4);
        memcpy(&w1, q + 4, 4);
        memcpy(&w2, q + 8, 4);
        dr[dx] = w0 & 0xFFFFFF;
        dr[dx + 1] = (w0 >> 24) | ((w1 & 0xFFFF) << 8);
        dr[dx + 2] = (w1 >> 16) | ((w2 & 0xFF) << 16);
        dr[dx + 3] = w2 >> 8;
      }
      for (; i < i1; ++i) {
        const int dx = t->ox + x + i;
        if (m && m[dx] != t->slot) continue;
        const uint8_t *q = sr + 3 * (size_t)(sx + i);
        dr[dx] = (uint32_t)q[0] | ((uint32_t)q[1] << 8) | ((uint32_t)q[2] << 16);
      }
      continue;
    }
    for (int i = 0; i < w; ++i) {
      int dx = t->ox + x + i;
      if (dx < t->clip.left || dx >= t->clip.right) continue;
      if (m && m[dx] != t->slot) continue;
      uint32_t sp = 0;
      if (src) {
        int ii = flipx ? w - 1 - i : i;
        int scol = sx + (int)((int64_t)ii * sw / w);
        if (scol < 0 || scol >= src->w) continue;
        sp = conv(&cv, pl_surface_get(src, scol, srow));
      }
      uint32_t dp = (rop == SRCCOPY || rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS)
                        ? 0 : pl_surface_get(t->s, dx, dy);
      surface_set(t->s, dx, dy, rop3(rop, sp, dp, patpix, mask));
    }
  }
  pl_target_dirty(t, t->ox + x, t->oy + y, t->ox + x + w, t->oy + y + h);
}

static int source_of(PlDC *s, PlSurface **out, int *ox, int *oy) {
  PlTarget st;
  if (!pl_target(s, &st)) {
    // A window context whose window is hidden still reads its pixels.
    if (!st.s) return 0;
  }
  *out = st.s;
  *ox = st.ox;
  *oy = st.oy;
  return st.s != NULL;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC srch, int sx, int sy, int sw, int sh, DWORD rop) {
  PlDC *d = pl_dc(dst);
  if (!d) return FALSE;
  PlTarget t;
  if (!pl_target(d, &t)) return TRUE;
  uint32_t pat = d->brush && d->brush->brush_style != BS_NULL ? pl_dc_pixel(d, t.s, d->brush->color) : 0;
  if (!rop_uses_src(rop)) {
    stretch(&t, x, y, w, h, NULL, 0, 0, 0, 0, rop, pat);
    return TRUE;
  }
  PlDC *s = pl_dc(srch);
  if (!s) return FALSE;
  PlSurface *ss;
  int ox, oy;
  if (!source_of(s, &ss, &ox, &oy)) return FALSE;
  if (ss == t.s) {
    // Overlapping copy within one surface: go through a copy of the source rows.
    PlSurface tmp;
    int tw = sw < 0 ? -sw : sw, th = sh < 0 ? -sh : sh;
    if (tw == 0 || th == 0) return TRUE;
    if (!pl_surface_alloc(&tmp, tw, th, ss->bpp, 0)) return FALSE;
    tmp.ncolors = ss->ncolors;
    memcpy(tmp.colors, ss->colors, sizeof tmp.colors);
    int bx = ox + (sw < 0 ? sx + sw : sx), by = oy + (sh < 0 ? sy + sh : sy);
    for (int j = 0; j < th; ++j)
      for (int i = 0; i < tw; ++i) {
        int px = bx + i, py = by + j;
        if (px >= 0 && py >= 0 && px < ss->w && py < ss->h) surface_set(&tmp, i, j, pl_surface_get(ss, px, py));
      }
    stretch(&t, x, y, w, h, &tmp, sw < 0 ? tw : 0, sh < 0 ? th : 0, sw, sh, rop, pat);
    pl_surface_free(&tmp);
    return TRUE;
  }
  stretch(&t, x, y, w, h, ss, ox + sx, oy + sy, sw, sh, rop, pat);
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL PatBlt(HDC dst, int x, int y, int w, int h, DWORD rop) {
  return StretchBlt(dst, x, y, w, h, NULL, 0, 0, 0, 0, rop);
}

// A surface view of DIB pixels, without copying them.
static int dib_view(PlDC *d, const BITMAPINFO *bmi, const void *bits, UINT usage, PlSurface *v) {
  if (!bmi || !bits || !valid_dib_header(&bmi->bmiHeader)) return 0;
  const BITMAPINFOHEADER &h = bmi->bmiHeader;
  memset(v, 0, sizeof *v);
  v->w = h.biWidth;
  v->h = h.biHeight > 0 ? h.biHeight : -h.biHeight;
  v->bpp = h.biBitCount;
  v->stride = (int)((((int64_t)v->w * v->bpp + 31) / 32) * 4);
  v->bottom_up = h.biHeight > 0;
  v->bits = (uint8_t *)bits;
  v->ncolors = header_colors(&h);
  colors_from_bmi(d, bmi, usage, v->colors, v->ncolors);
  return 1;
}

int StretchDIBits(HDC h, int x, int y, int w, int hh, int sx, int sy, int sw, int sh, const void *bits,
                  const BITMAPINFO *bmi, UINT usage, DWORD rop) {
  PlDC *d = pl_dc(h);
  PlSurface v;
  if (!d || !dib_view(d, bmi, bits, usage, &v)) return 0;
  // sy counts from the bottom row of a bottom-up DIB.
  int top = v.bottom_up ? v.h - sy - sh : sy;
  if (d->rec) {
    // A recording context takes the source rectangle's colours, top row
    // first, when it keeps pictures.
    if (d->rec->image && sw > 0 && sh > 0 && sx >= 0 && top >= 0 && sx + sw <= v.w && top + sh <= v.h) {
      uint8_t *rgb = (uint8_t *)malloc((size_t)sw * (size_t)sh * 3);
      if (!rgb) return 0;
      uint8_t *o = rgb;
      for (int r = 0; r < sh; ++r)
        for (int c = 0; c < sw; ++c) {
          const COLORREF col = pl_surface_color(&v, pl_surface_get(&v, sx + c, top + r));
          *o++ = GetRValue(col), *o++ = GetGValue(col), *o++ = GetBValue(col);
        }
      d->rec->image(d, x, y, w, hh, rgb, sw, sh);
      free(rgb);
    }
    return sh < 0 ? -sh : sh;
  }
  PlTarget t;
  if (!pl_target(d, &t)) return sh < 0 ? -sh : sh;
  uint32_t pat = d->brush && d->brush->brush_style != BS_NULL ? pl_dc_pixel(d, t.s, d->brush->color) : 0;
  stretch(&t, x, y, w, hh, &v, sx, top, sw, sh, rop, pat);
  return sh < 0 ? -sh : sh;
}

int SetDIBitsToDevice(HDC h, int x, int y, DWORD w, DWORD hh, int sx, int sy, UINT start, UINT lines,
                      const void *bits, const BITMAPINFO *bmi, UINT usage) {
  if (!bmi) return 0;
  (void)start;
  (void)lines;
  return StretchDIBits(h, x, y, (int)w, (int)hh, sx, sy, (int)w, (int)hh, bits, bmi, usage, SRCCOPY) ? (int)hh : 0;
}

int GetDIBits(HDC hdc, HBITMAP hb, UINT start, UINT lines, void *bits, BITMAPINFO *bmi, UINT usage) {
  PlDC *d = pl_dc(hdc);
  PlGdiObj *b = pl_obj_kind(hb, PL_OBJ_BITMAP);
  if (!b || !bmi) return 0;
  BITMAPINFOHEADER &hd = bmi->bmiHeader;
  if (hd.biBitCount == 0) {
    hd.biWidth = b->surf.w;
    hd.biHeight = b->surf.h;
    hd.biPlanes = 1;
    hd.biBitCount = (WORD)(b->surf.bpp == 32 ? 32 : b->surf.bpp);
    hd.biCompression = BI_RGB;
    hd.biSizeImage = (DWORD)((((int64_t)b->surf.w * hd.biBitCount + 31) / 32) * 4 * b->surf.h);
    return 1;
  }
  if (hd.biWidth != b->surf.w) hd.biWidth = b->surf.w;
  int height = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
  if (height == 0) height = b->surf.h;
  hd.biHeight = hd.biHeight < 0 ? -height : height;
  int bpp = hd.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
  int64_t stride = (((int64_t)b->surf.w * bpp + 31) / 32) * 4;
  hd.biSizeImage = (DWORD)(stride * height);
  int ncol = bpp <= 8 ? 1 << bpp : 0;
  hd.biClrUsed = 0;
  RGBQUAD *tab = bmi->bmiColors;
  if (ncol) {
    if (b->surf.bpp == bpp && b->surf.ncolors) {
      memcpy(tab, b->surf.colors, sizeof(RGBQUAD) * (size_t)ncol);
    } else {
      PlGdiObj *pal = d && d->palette ? d->palette : NULL;
      for (int i = 0; i < ncol; ++i) {
        if (pal && i < pal->npal) {
          tab[i].rgbRed = pal->pal[i].peRed;
          tab[i].rgbGreen = pal->pal[i].peGreen;
          tab[i].rgbBlue = pal->pal[i].peBlue;
        } else {
          int v = ncol > 1 ? i * 255 / (ncol - 1) : 0;
          tab[i].rgbRed = tab[i].rgbGreen = tab[i].rgbBlue = (BYTE)v;
        }
        tab[i].rgbReserved = 0;
      }
    }
    if (usage == DIB_PAL_COLORS) {
      WORD *idx = (WORD *)tab;
      for (int i = 0; i < ncol; ++i) idx[i] = (WORD)i;
    }
  }
  if (!bits) return height;
  PlSurface out;
  memset(&out, 0, sizeof out);
  out.w = b->surf.w;
  out.h = height;
  out.bpp = bpp;
  out.stride = (int)stride;
  out.bottom_up = hd.biHeight > 0;
  out.bits = (uint8_t *)bits;
  out.ncolors = ncol;
  if (ncol && usage != DIB_PAL_COLORS) memcpy(out.colors, tab, sizeof(RGBQUAD) * (size_t)ncol);
  else if (ncol) memcpy(out.colors, b->surf.colors, sizeof(RGBQUAD) * (size_t)ncol);
  Conv cv;
  conv_init(&cv, &b->surf, &out, d);
  UINT last = start + lines;
  if (last > (UINT)height) last = (UINT)height;
  int done = 0;
  for (UINT line = start; line < last; ++line) {
    // Scan line numbers count from the bottom.
    int y = height - 1 - (int)line;
    if (y >= b->surf.h) continue;
    for (int x = 0; x < out.w; ++x) surface_set(&out, x, y, conv(&cv, pl_surface_get(&b->surf, x, y)));
    done++;
  }
  return done;
}

int SetDIBits(HDC hdc, HBITMAP hb, UINT start, UINT lines, const void *bits, const BITMAPINFO *bmi, UINT usage) {
  PlDC *d = pl_dc(hdc);
  PlGdiObj *b = pl_obj_kind(hb, PL_OBJ_BITMAP);
  PlSurface v;
  if (!b || !dib_view(d, bmi, bits, usage, &v)) return 0;
  Conv cv;
  conv_init(&cv, &v, &b->surf, d);
  UINT last = start + lines;
  if (last > (UINT)v.h) last = (UINT)v.h;
  int done = 0;
  for (UINT line = start; line < last; ++line) {
    int y = v.h - 1 - (int)line;
    if (y >= b->surf.h) continue;
    int w = v.w < b->surf.w ? v.w : b->surf.w;
    for (int x = 0; x < w; ++x) surface_set(&b->surf, x, y, conv(&cv, pl_surface_get(&v, x, y)));
    done++;
  }
  return done;
}

void pl_gdi_shutdown(void) {
  if (g_dcs) {
    while (!g_dcs->empty()) dc_free(*g_dcs->begin());
    delete g_dcs;
    g_dcs = NULL;
  }
  if (g_objs) {
    while (!g_objs->empty()) obj_destroy(*g_objs->begin());
    delete g_objs;
    g_objs = NULL;
  }
  memset(g_stock, 0, sizeof g_stock);
  memset(g_sysbrush, 0, sizeof g_sysbrush);
  g_mono1x1 = NULL;
}

BOOL LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  // Bresenham's walk; 64-bit error terms so that far ends cannot overflow.
  const int64_t dx = x2 > x1 ? (int64_t)x2 - x1 : (int64_t)x1 - x2;
  const int64_t dy = y2 > y1 ? (int64_t)y2 - y1 : (int64_t)y1 - y2;
  const int sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
  int64_t err = dx - dy;
  int x = x1, y = y1;
  while (x != x2 || y != y2) {
    proc(x, y, data);
    const int64_t e2 = 2 * err;
    if (e2 > -dy) err -= dy, x += sx;
    if (e2 < dx) err += dx, y += sy;
  }
  return TRUE;
}
