// Software GDI: raster operations, the pixel rules of lines and shapes, text
// metrics against FreeType, regions, DIB orientation, clipping of child
// windows, and pens, shapes and text against golden pictures.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

class GdiTest : public PlatformTest {};

struct Dib {
  HDC dc = NULL;
  HBITMAP bmp = NULL;
  HGDIOBJ old = NULL;
  uint8_t *bits = NULL;
  int w = 0, h = 0, bpp = 0;
};

// A memory context over a bottom-up DIB section; 8-bit ones get a colour
// table of 256 different colours.
Dib make_dib(int w, int h, int bpp) {
  Dib d;
  d.w = w;
  d.h = h;
  d.bpp = bpp;
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } bi = {};
  bi.h.biSize = 40;
  bi.h.biWidth = w;
  bi.h.biHeight = h;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = (WORD)bpp;
  bi.h.biClrUsed = bpp == 8 ? 256 : 0;
  for (int i = 0; i < 256; ++i) bi.c[i] = RGBQUAD{(BYTE)(i * 7), (BYTE)(255 - i), (BYTE)i, 0};
  bi.c[0] = RGBQUAD{0, 0, 0, 0};
  bi.c[255] = RGBQUAD{255, 255, 255, 0};
  d.dc = CreateCompatibleDC(NULL);
  d.bmp = CreateDIBSection(d.dc, (BITMAPINFO *)&bi, DIB_RGB_COLORS, (void **)&d.bits, NULL, 0);
  d.old = SelectObject(d.dc, d.bmp);
  return d;
}

void free_dib(Dib &d) {
  SelectObject(d.dc, d.old);
  DeleteObject(d.bmp);
  DeleteDC(d.dc);
}

size_t dib_bytes(const Dib &d) { return (size_t)((d.w * d.bpp + 31) / 32 * 4) * (size_t)d.h; }

TEST_F(GdiTest, NotTwiceRestoresEveryPixel) {
  for (int bpp : {8, 32}) {
    SCOPED_TRACE(bpp);
    Dib d = make_dib(64, 48, bpp);
    // Any pixel values; the fourth byte of 32-bit pixels is unused and zero.
    for (size_t i = 0; i < dib_bytes(d); ++i) d.bits[i] = (bpp == 32 && i % 4 == 3) ? 0 : (uint8_t)(i * 37 + 11);
    std::vector<uint8_t> before(d.bits, d.bits + dib_bytes(d));
    for (int style : {PS_SOLID, PS_DOT}) {
      HPEN pen = CreatePen(style, 1, RGB(10, 200, 30));
      HGDIOBJ op = SelectObject(d.dc, pen);
      HGDIOBJ ob = SelectObject(d.dc, GetStockObject(NULL_BRUSH));
      SetROP2(d.dc, R2_NOT);
      SetBkMode(d.dc, TRANSPARENT);
      POINT tri[3] = {{5, 5}, {60, 12}, {20, 40}};
      for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(d.dc, 0, 0, NULL);
        LineTo(d.dc, 63, 47);
        Rectangle(d.dc, 3, 4, 50, 30);
        Polygon(d.dc, tri, 3);
        Ellipse(d.dc, 10, 10, 40, 30);
      }
      SelectObject(d.dc, op);
      SelectObject(d.dc, ob);
      DeleteObject(pen);
      EXPECT_EQ(0, memcmp(before.data(), d.bits, before.size()));
    }
    // One pass changes pixels (R2_NOT really inverts).
    SetROP2(d.dc, R2_NOT);
    MoveToEx(d.dc, 0, 0, NULL);
    LineTo(d.dc, 10, 0);
    EXPECT_NE(0, memcmp(before.data(), d.bits, before.size()));
    free_dib(d);
  }
}

TEST_F(GdiTest, NotTwiceRestoresAWindow) {
  HWND w = make_window("N", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60);
  pump();
  PlWindow *pw = pl_win(w);
  std::vector<uint32_t> before((uint32_t *)pw->surf->bits, (uint32_t *)pw->surf->bits + 80 * 60);
  HDC dc = GetDC(w);
  SetROP2(dc, R2_NOT);
  HPEN pen = CreatePen(PS_DOT, 1, 0);
  HGDIOBJ op = SelectObject(dc, pen);
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(dc, 2, 3, NULL);
    LineTo(dc, 70, 50);
    LineTo(dc, 5, 55);
  }
  SelectObject(dc, op);
  DeleteObject(pen);
  ReleaseDC(w, dc);
  EXPECT_EQ(0, memcmp(before.data(), pw->surf->bits, before.size() * 4));
}

COLORREF px(const Dib &d, int x, int y) { return GetPixel(d.dc, x, y); }

TEST_F(GdiTest, LinesAndRectanglesLeaveOutTheLastPixel) {
  Dib d = make_dib(40, 30, 32);
  RECT all = {0, 0, 40, 30};
  FillRect(d.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  MoveToEx(d.dc, 2, 2, NULL);
  LineTo(d.dc, 12, 2);
  EXPECT_EQ(px(d, 2, 2), RGB(0, 0, 0));
  EXPECT_EQ(px(d, 11, 2), RGB(0, 0, 0));
  EXPECT_EQ(px(d, 12, 2), RGB(255, 255, 255));
  HGDIOBJ ob = SelectObject(d.dc, GetStockObject(NULL_BRUSH));
  Rectangle(d.dc, 10, 10, 20, 15);
  SelectObject(d.dc, ob);
  EXPECT_EQ(px(d, 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(px(d, 19, 14), RGB(0, 0, 0));
  EXPECT_EQ(px(d, 20, 14), RGB(255, 255, 255));
  EXPECT_EQ(px(d, 19, 15), RGB(255, 255, 255));
  EXPECT_EQ(px(d, 15, 12), RGB(255, 255, 255));  // the hollow inside
  // FillRect covers left..right-1.
  RECT r = {25, 20, 30, 25};
  FillRect(d.dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(px(d, 29, 24), RGB(0, 0, 0));
  EXPECT_EQ(px(d, 30, 24), RGB(255, 255, 255));
  // Dotted pens: 3 on, 3 off, gaps left alone on a transparent background.
  HPEN dot = CreatePen(PS_DOT, 1, 0);
  HGDIOBJ op = SelectObject(d.dc, dot);
  SetBkMode(d.dc, TRANSPARENT);
  MoveToEx(d.dc, 0, 28, NULL);
  LineTo(d.dc, 12, 28);
  const char *want = "XXX...XXX...";
  for (int x = 0; x < 12; ++x) EXPECT_EQ(px(d, x, 28) == 0, want[x] == 'X') << x;
  SelectObject(d.dc, op);
  DeleteObject(dot);
  free_dib(d);
}

TEST_F(GdiTest, EllipseIsSymmetricAndInsideItsBox) {
  Dib d = make_dib(41, 31, 32);
  RECT all = {0, 0, 41, 31};
  FillRect(d.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  SelectObject(d.dc, GetStockObject(BLACK_BRUSH));
  Ellipse(d.dc, 5, 5, 36, 26);
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 41; ++x) {
      bool on = px(d, x, y) == 0;
      if (x < 5 || x >= 36 || y < 5 || y >= 26) {
        EXPECT_FALSE(on) << x << "," << y;
      }
      EXPECT_EQ(on, px(d, 40 - x, y) == 0) << x << "," << y;
      EXPECT_EQ(on, px(d, x, 30 - y) == 0) << x << "," << y;
    }
  EXPECT_EQ(px(d, 20, 5), RGB(0, 0, 0));
  EXPECT_EQ(px(d, 5, 15), RGB(0, 0, 0));
  free_dib(d);
}

// Widths measured with FreeType directly, hinted and unsmoothed as drawn.
int freetype_width(const char *file, int pixels, const char *s) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib)) return -1;
  if (FT_New_Face(lib, file, 0, &face)) return -1;
  FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixels);
  int w = 0;
  for (const char *p = s; *p; ++p) {
    FT_Load_Char(face, (unsigned char)*p, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    w += (int)((face->glyph->advance.x + 32) >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return w;
}

TEST_F(GdiTest, CalcRectWidthsAreTheSumsOfTheAdvances) {
  struct Case {
    const char *face;
    int px;
    const char *file;
  } cases[] = {{"MS Sans Serif", 11, PL_FONT_SANS}, {"Helv", 13, PL_FONT_SANS}, {"Courier", 13, PL_FONT_MONO}};
  Dib d = make_dib(8, 8, 32);
  for (const Case &c : cases) {
    HFONT f = CreateFontA(-c.px, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, c.face);
    ASSERT_TRUE(f);
    HGDIOBJ of = SelectObject(d.dc, f);
    for (const char *s : {"Command: ", "Zentrovale Beta", "WWiiMM 0123"}) {
      RECT r = {10, 20, 10, 20};
      int h = DrawTextA(d.dc, s, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      EXPECT_EQ(r.right - r.left, freetype_width(c.file, c.px, s)) << c.face << " " << s;
      TEXTMETRICA tm;
      GetTextMetricsA(d.dc, &tm);
      EXPECT_EQ(h, tm.tmHeight);
      EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.px);
      SIZE sz;
      GetTextExtentPoint32A(d.dc, s, (int)strlen(s), &sz);
      EXPECT_EQ(sz.cx, r.right - r.left);
    }
    // Two lines measure the wider one and twice the height.
    RECT r = {0, 0, 0, 0};
    int h = DrawTextA(d.dc, "ab\nabcdef", -1, &r, DT_CALCRECT | DT_NOPREFIX);
    TEXTMETRICA tm;
    GetTextMetricsA(d.dc, &tm);
    EXPECT_EQ(h, 2 * tm.tmHeight);
    EXPECT_EQ(r.right, freetype_width(c.file, c.px, "abcdef"));
    SelectObject(d.dc, of);
    DeleteObject(f);
  }
  // The fixed font of the stock objects has a fixed pitch.
  SelectObject(d.dc, GetStockObject(ANSI_FIXED_FONT));
  SIZE a, b;
  GetTextExtentPoint32A(d.dc, "iiii", 4, &a);
  GetTextExtentPoint32A(d.dc, "WWWW", 4, &b);
  EXPECT_EQ(a.cx, b.cx);
  free_dib(d);
}

TEST_F(GdiTest, PolygonRegionsFollowTheFillMode) {
  // A five-pointed star drawn in one stroke: its centre is wound twice.
  POINT star[5] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  HRGN wind = CreatePolygonRgn(star, 5, WINDING), alt = CreatePolygonRgn(star, 5, ALTERNATE);
  ASSERT_TRUE(wind && alt);
  EXPECT_TRUE(PtInRegion(wind, 50, 50));
  EXPECT_FALSE(PtInRegion(alt, 50, 50));
  EXPECT_TRUE(PtInRegion(wind, 50, 10));
  EXPECT_TRUE(PtInRegion(alt, 50, 10));
  EXPECT_FALSE(PtInRegion(wind, 5, 80));
  EXPECT_FALSE(PtInRegion(wind, 200, 50));
  DeleteObject(wind);
  DeleteObject(alt);
}

TEST_F(GdiTest, StretchDIBitsCountsSourceRowsFromTheBottom) {
  // 2 x 2 bottom-up DIB: row 0 (bottom) red, green; row 1 (top) blue, white.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[1];
  } bi = {};
  bi.h.biSize = 40;
  bi.h.biWidth = 2;
  bi.h.biHeight = 2;
  bi.h.biPlanes = 1;
  bi.h.biBitCount = 24;
  uint8_t bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  Dib d = make_dib(4, 4, 32);
  EXPECT_EQ(StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, (BITMAPINFO *)&bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(px(d, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(px(d, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(px(d, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(px(d, 1, 1), RGB(0, 255, 0));
  // The bottom row alone (sy 0, one row) and doubled in size.
  StretchDIBits(d.dc, 0, 2, 4, 2, 0, 0, 2, 1, bits, (BITMAPINFO *)&bi, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(px(d, 0, 3), RGB(255, 0, 0));
  EXPECT_EQ(px(d, 3, 2), RGB(0, 255, 0));
  free_dib(d);
}

// A 24-bit picture of odd width shown unscaled on a window, partly off its
// left edge and partly under a child window: every visible pixel is the
// picture's, the child keeps its own, nothing past the picture changes.
// Pictures narrow and wide (the wide one in blocks of sixteen pixels, the
// child inside one of them and the last block cut short).
TEST_F(GdiTest, TwentyFourBitPictureOnAWindowKeepsEveryPixelAndTheChildsOwn) {
  struct Case {
    int windowWidth, pictureWidth, childX;
  };
  for (const Case k : {Case{48, 37, 9}, Case{160, 151, 70}}) {
    SCOPED_TRACE(k.pictureWidth);
    const int W = k.windowWidth, cx = k.childX;
    HWND p = make_window("P", WS_POPUP | WS_VISIBLE, 0, 0, W, 20);
    HWND c = make_window("C", WS_CHILD | WS_VISIBLE, cx, 4, 7, 5, p);
    pump();
    HDC pdc = GetDC(p), cdc = GetDC(c);
    RECT all = {0, 0, W, 20}, cr = {0, 0, 7, 5};
    FillRect(pdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    FillRect(cdc, &cr, (HBRUSH)GetStockObject(GRAY_BRUSH));
    const COLORREF grey = GetPixel(cdc, 0, 0);
    const int w = k.pictureWidth, h = 6, rowBytes = (3 * w + 3) / 4 * 4;
    struct {
      BITMAPINFOHEADER h;
      RGBQUAD c[1];
    } bi = {};
    bi.h.biSize = 40;
    bi.h.biWidth = w;
    bi.h.biHeight = h;
    bi.h.biPlanes = 1;
    bi.h.biBitCount = 24;
    std::vector<uint8_t> bits((size_t)rowBytes * h);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = (uint8_t)(i * 37 + 11);
    // Columns -3 .. w - 4 of the window, rows 2 .. 7.
    StretchDIBits(pdc, -3, 2, w, h, 0, 0, w, h, bits.data(), (BITMAPINFO *)&bi, DIB_RGB_COLORS, SRCCOPY);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < W; ++x) {
        const bool child = x >= cx && x < cx + 7 && y >= 4 && y < 9;
        if (child) {
          EXPECT_EQ(GetPixel(cdc, x - cx, y - 4), grey) << x << " " << y;
          continue;
        }
        COLORREF want = RGB(0, 0, 0);
        const int sx = x + 3, sy = y - 2;
        if (sx < w && sy >= 0 && sy < h) {
          const uint8_t *q = bits.data() + (size_t)(h - 1 - sy) * rowBytes + 3 * (size_t)sx;
          want = RGB(q[2], q[1], q[0]);
        }
        EXPECT_EQ(GetPixel(pdc, x, y), want) << x << " " << y;
      }
    ReleaseDC(c, cdc);
    ReleaseDC(p, pdc);
    DestroyWindow(p);
    pump();
  }
}

// Text drawn across a child window, clipped at the window's left edge: the
// parent shows the same pixels as the same text on a parent without the
// child, outside the child, and the child keeps its own.
TEST_F(GdiTest, TextAcrossAChildWindowLeavesTheChildsPixels) {
  const int W = 120, H = 30, cx = 30, cy = 6, cw = 25, ch = 12;
  std::vector<COLORREF> alone;
  for (int withChild = 0; withChild < 2; ++withChild) {
    HWND p = make_window("T", WS_POPUP | WS_VISIBLE, 0, 0, W, H);
    HWND c = withChild ? make_window("C", WS_CHILD | WS_VISIBLE, cx, cy, cw, ch, p) : NULL;
    pump();
    HDC pdc = GetDC(p), cdc = c ? GetDC(c) : NULL;
    RECT all = {0, 0, W, H}, cr = {0, 0, cw, ch};
    FillRect(pdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (c) FillRect(cdc, &cr, (HBRUSH)GetStockObject(GRAY_BRUSH));
    const COLORREF grey = c ? GetPixel(cdc, 0, 0) : 0;
    SetBkMode(pdc, TRANSPARENT);
    SetTextColor(pdc, RGB(200, 0, 0));
    TextOutA(pdc, -3, 4, "Wide Mmm text", 13);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool under = c && x >= cx && x < cx + cw && y >= cy && y < cy + ch;
        if (!withChild) {
          alone.push_back(GetPixel(pdc, x, y));
        } else if (under) {
          EXPECT_EQ(GetPixel(cdc, x - cx, y - cy), grey) << x << " " << y;
        } else {
          EXPECT_EQ(GetPixel(pdc, x, y), alone[(size_t)y * W + x]) << x << " " << y;
        }
      }
    if (cdc) ReleaseDC(c, cdc);
    ReleaseDC(p, pdc);
    DestroyWindow(p);
    pump();
  }
  // The text drew something, and more than the child hides.
  EXPECT_GT(std::count(alone.begin(), alone.end(), RGB(200, 0, 0)), 40);
}

TEST_F(GdiTest, BlitFromAnEightBitFrameGoesThroughItsColourTable) {
  HWND w = make_window("B", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16);
  pump();
  Dib d = make_dib(16, 16, 8);
  memset(d.bits, 7, dib_bytes(d));
  HDC wdc = GetDC(w);
  BitBlt(wdc, 0, 0, 16, 16, d.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(wdc, 5, 5), RGB(7, 255 - 7, 7 * 7));
  // Palette-relative colours draw their entry's index into the 8-bit frame.
  ReleaseDC(w, wdc);
  free_dib(d);
}

TEST_F(GdiTest, ChildWindowsAreClippedFromTheirParent) {
  HWND p = make_window("P", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60);
  HWND c = make_window("C", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, p);
  pump();
  HDC cdc = GetDC(c);
  RECT cr = {0, 0, 20, 20};
  FillRect(cdc, &cr, (HBRUSH)GetStockObject(GRAY_BRUSH));
  ReleaseDC(c, cdc);
  HDC pdc = GetDC(p);
  RECT all = {0, 0, 60, 60};
  FillRect(pdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(GetPixel(pdc, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(pdc, 15, 15), CLR_INVALID);  // the child's pixel is not the parent's
  ReleaseDC(p, pdc);
  cdc = GetDC(c);
  EXPECT_EQ(GetPixel(cdc, 5, 5), RGB(128, 128, 128));
  ReleaseDC(c, cdc);
}

TEST_F(GdiTest, ScrollWindowMovesPixelsAndInvalidatesTheUncoveredBand) {
  HWND w = make_window("S", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  pump();
  HDC dc = GetDC(w);
  RECT stripe = {0, 0, 5, 30};
  FillRect(dc, &stripe, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(w, dc);
  ASSERT_TRUE(ScrollWindow(w, 10, 0, NULL, NULL));
  dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 12, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 16, 5), RGB(255, 255, 255));
  ReleaseDC(w, dc);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  RECT band = {0, 0, 10, 30};
  EXPECT_TRUE(EqualRect(&u, &band));
}

// Compares a context's pixels with a golden PNG (ZT_UPDATE_GOLDEN=1 writes it).
void expect_golden(const Dib &d, const char *name) {
  std::string golden = std::string(ZT_TEST_DATA_DIR) + "/" + name;
  if (getenv("ZT_UPDATE_GOLDEN")) {
    PlSurface s = {};
    s.w = d.w;
    s.h = d.h;
    s.bpp = 32;
    s.stride = d.w * 4;
    s.bottom_up = 1;
    std::vector<uint32_t> pix((size_t)d.w * d.h);
    s.bits = (uint8_t *)pix.data();
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) {
        COLORREF c = GetPixel(d.dc, x, y);
        pix[(size_t)(d.h - 1 - y) * d.w + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      }
    RECT r = {0, 0, d.w, d.h};
    ASSERT_TRUE(pl_surface_snap_png(&s, &r, golden.c_str()));
  }
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  ASSERT_EQ(ImageFileLoad(golden.c_str(), handle, 0, 1), IMAGE_SUCCESS) << golden;
  HGLOBAL g = ImageToDIB(handle);
  ASSERT_TRUE(g);
  const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)GlobalLock(g);
  ASSERT_EQ(h->biWidth, d.w);
  ASSERT_EQ(h->biHeight, d.h);
  ASSERT_EQ(h->biBitCount, 24);
  const uint8_t *rows = (const uint8_t *)(h + 1);
  int stride = (d.w * 3 + 3) & ~3, bad = 0;
  for (int y = 0; y < d.h; ++y)
    for (int x = 0; x < d.w; ++x) {
      const uint8_t *p = rows + (size_t)(d.h - 1 - y) * stride + 3 * x;
      if (GetPixel(d.dc, x, y) != RGB(p[2], p[1], p[0])) ++bad;
    }
  EXPECT_EQ(bad, 0) << name;
  GlobalUnlock(g);
  GlobalFree(g);
  ImageFree(handle);
}

void draw_scene(HDC dc) {
  RECT all = {0, 0, 160, 100};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), dot = CreatePen(PS_DOT, 1, RGB(0, 0, 128)),
       wide = CreatePen(PS_SOLID, 3, RGB(0, 128, 0));
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  HGDIOBJ op = SelectObject(dc, red), ob = SelectObject(dc, yellow);
  Rectangle(dc, 4, 4, 40, 30);
  Ellipse(dc, 46, 4, 90, 34);
  POINT tri[4] = {{100, 30}, {125, 4}, {150, 30}, {125, 20}};
  Polygon(dc, tri, 4);
  SelectObject(dc, dot);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  MoveToEx(dc, 4, 40, NULL);
  LineTo(dc, 150, 46);
  SelectObject(dc, wide);
  MoveToEx(dc, 4, 52, NULL);
  LineTo(dc, 60, 60);
  SetBkMode(dc, TRANSPARENT);
  HFONT f = CreateFontA(-MulDiv(10, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv");
  HGDIOBJ of = SelectObject(dc, f);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutA(dc, 4, 66, "Command: Line", 13);
  SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetTextColor(dc, RGB(0, 0, 255));
  RECT tr = {80, 62, 156, 96};
  DrawTextA(dc, "Top\nFront", -1, &tr, DT_CENTER);
  SelectObject(dc, of);
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(f);
  DeleteObject(red);
  DeleteObject(dot);
  DeleteObject(wide);
  DeleteObject(yellow);
}

TEST_F(GdiTest, PensShapesAndTextMatchGoldenPictures) {
  Dib d32 = make_dib(160, 100, 32);
  draw_scene(d32.dc);
  expect_golden(d32, "platform_gdi_32.png");
  free_dib(d32);
  // On an 8-bit frame every colour goes to its nearest table entry.
  Dib d8 = make_dib(160, 100, 8);
  draw_scene(d8.dc);
  expect_golden(d8, "platform_gdi_8.png");
  free_dib(d8);
}

}  // namespace

// LineDDA walks a line without its end point, so walking it both ways
// gives both ends; the points are 8-connected and as many as the longer
// side.
static void CALLBACK CollectPoint(int x, int y, LPARAM data) {
  ((std::vector<POINT> *)data)->push_back(POINT{x, y});
}
TEST_F(GdiTest, LineDdaLeavesOutTheEndPoint) {
  struct Case {
    int x1, y1, x2, y2;
  } cases[] = {{0, 0, 5, 0}, {2, 7, 2, 1}, {0, 0, 7, 3}, {5, 5, -2, 9}, {3, 3, 3, 3}};
  for (const Case &c : cases) {
    std::vector<POINT> forth, back;
    EXPECT_TRUE(LineDDA(c.x1, c.y1, c.x2, c.y2, CollectPoint, (LPARAM)&forth));
    LineDDA(c.x2, c.y2, c.x1, c.y1, CollectPoint, (LPARAM)&back);
    const size_t n = (size_t)std::max(abs(c.x2 - c.x1), abs(c.y2 - c.y1));
    ASSERT_EQ(forth.size(), n);
    ASSERT_EQ(back.size(), n);
    if (!n) continue;
    EXPECT_EQ(forth.front().x, c.x1);
    EXPECT_EQ(forth.front().y, c.y1);
    EXPECT_EQ(back.front().x, c.x2);
    EXPECT_EQ(back.front().y, c.y2);
    for (size_t i = 1; i < n; i++) {
      EXPECT_LE(abs(forth[i].x - forth[i - 1].x), 1);
      EXPECT_LE(abs(forth[i].y - forth[i - 1].y), 1);
    }
  }
  EXPECT_FALSE(LineDDA(0, 0, 1, 1, NULL, 0));
}

// A change of the active state repaints the caption alone: the frame it
// leaves must be the one a whole paint of the frame draws, for a window
// with a caption, buttons, sizing border, menu bar and scroll bar, made
// inactive by another window and active again; and the caption must show
// the change.
TEST_F(GdiTest, ActivationLeavesTheFrameAWholePaintWouldDraw) {
  HWND w = make_window("Frame", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 10, 10, 240, 160);
  HMENU m = CreateMenu();
  AppendMenuA(m, MF_STRING, 1, "&File");
  AppendMenuA(m, MF_STRING, 2, "&Edit");
  SetMenu(w, m);
  SetActiveWindow(w);
  pump();
  PlWindow *pw = pl_win(w);
  ASSERT_TRUE(pw && pw->surf);
  const size_t n = (size_t)pw->surf->w * (size_t)pw->surf->h;
  const auto pixels = [&] { return std::vector<uint32_t>((uint32_t *)pw->surf->bits, (uint32_t *)pw->surf->bits + n); };
  const std::vector<uint32_t> active = pixels();
  HWND other = make_window("Other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 10, 120, 90);
  SetActiveWindow(other);
  pump();
  const std::vector<uint32_t> inactive = pixels();
  EXPECT_NE(active, inactive);
  RedrawWindow(w, NULL, NULL, RDW_FRAME);
  EXPECT_EQ(inactive, pixels());
  SetActiveWindow(w);
  pump();
  const std::vector<uint32_t> again = pixels();
  RedrawWindow(w, NULL, NULL, RDW_FRAME);
  EXPECT_EQ(again, pixels());
  EXPECT_EQ(active, again);
  DestroyWindow(other);
  DestroyWindow(w);
}

// One-pixel solid lines along a row or a column, either way and under
// copy, XOR and NOT, on a window partly covered by a child and past its
// edge: exactly the pixels from the start up to the end point (left out)
// change, each as the raster operation says, and never a pixel of the
// child.
TEST_F(GdiTest, RowAndColumnLinesChangeExactlyTheirPixels) {
  HWND w = make_window("L", WS_POPUP | WS_VISIBLE, 0, 0, 48, 40);
  HWND c = make_window("C", WS_CHILD | WS_VISIBLE, 20, 10, 10, 10, w);
  pump();
  PlWindow *pw = pl_win(w);
  const struct {
    int x0, y0, x1, y1;
  } lines[] = {{3, 5, 40, 5}, {40, 12, 3, 12}, {25, 2, 25, 35}, {6, 35, 6, 2}, {44, 30, 60, 30}, {9, 9, 9, 9}};
  const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOT};
  for (const auto &l : lines)
    for (int rop : rops) {
      HDC dc = GetDC(w);
      RECT all = {0, 0, 48, 40};
      FillRect(dc, &all, (HBRUSH)GetStockObject(GRAY_BRUSH));
      HDC cdc = GetDC(c);
      RECT cr = {0, 0, 10, 10};
      FillRect(cdc, &cr, (HBRUSH)GetStockObject(WHITE_BRUSH));
      ReleaseDC(c, cdc);
      const std::vector<uint32_t> before((uint32_t *)pw->surf->bits, (uint32_t *)pw->surf->bits + 48 * 40);
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 200, 30));
      HGDIOBJ op = SelectObject(dc, pen);
      SetROP2(dc, rop);
      MoveToEx(dc, l.x0, l.y0, NULL);
      LineTo(dc, l.x1, l.y1);
      SelectObject(dc, op);
      DeleteObject(pen);
      ReleaseDC(w, dc);
      const uint32_t pen_pix = (10u << 16) | (200u << 8) | 30u;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) {
          const bool child = x >= 20 && x < 30 && y >= 10 && y < 20;
          const bool on = (l.y0 == l.y1 && y == l.y0 && x >= std::min(l.x0, l.x1) && x <= std::max(l.x0, l.x1) && x != l.x1) ||
                          (l.x0 == l.x1 && x == l.x0 && y >= std::min(l.y0, l.y1) && y <= std::max(l.y0, l.y1) && y != l.y1);
          const uint32_t was = before[(size_t)y * 48 + x], now = ((uint32_t *)pw->surf->bits)[(size_t)y * 48 + x];
          uint32_t want = was;
          if (on && !child) want = rop == R2_COPYPEN ? pen_pix : rop == R2_XORPEN ? (was ^ pen_pix) & 0xFFFFFF : ~was & 0xFFFFFF;
          ASSERT_EQ(now, want) << "line " << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1 << " rop " << rop
                               << " at " << x << "," << y;
        }
    }
  DestroyWindow(w);
}
