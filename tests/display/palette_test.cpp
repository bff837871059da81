// Tests of the palettes: the display depth and static colours, the
// viewport and render palettes on 8-bit and true-colour displays, the
// index rules against a brute-force nearest colour, and the colour tables
// DIBs take from them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <random>

#include "display/palette.h"
#include "platform_fixture.h"

namespace {

using PaletteTest = DisplayPlatformTest;

struct RGB3 {
  int r, g, b;
};

int Dist2(const RGB3 &a, const DIBColor &c) {
  const int dr = a.r - c.rgbRed, dg = a.g - c.rgbGreen, db = a.b - c.rgbBlue;
  return dr * dr + dg * dg + db * db;
}

// True when entry i lies in first .. last and no entry there is nearer to
// the colour (a tie between two levels may go either way).
bool IsNearest(const DIBColor *table, int first, int last, const RGB3 &c, int i) {
  if (i < first || i > last) return false;
  for (int k = first; k <= last; k++)
    if (Dist2(c, table[k]) < Dist2(c, table[i])) return false;
  return true;
}

std::vector<PALETTEENTRY> Entries(HPALETTE pal) {
  std::vector<PALETTEENTRY> e(256);
  e.resize(GetPaletteEntries(pal, 0, 256, e.data()));
  return e;
}

DIBColor ColorOf(const PALETTEENTRY &e) { return DIBColor{e.peBlue, e.peGreen, e.peRed, 0}; }

TEST_F(PaletteTest, TrueColourDisplayUsesTheStockPaletteAndTenStaticColours) {
  EXPECT_EQ(DisplayBitsPerPixel(), 32);
  EXPECT_EQ(NumStaticColors(), 10);
  EXPECT_EQ(g_DisplayBitsPerPixel, 32);  // measured on first use
  EXPECT_EQ(CreateViewportPalette(), (HPALETTE)GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(CreateRenderPalette(), (HPALETTE)GetStockObject(DEFAULT_PALETTE));
  PALETTEENTRY sys[256];
  ReadSystemPaletteEntries(sys);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(sys[i].peFlags, (i < 10 || i >= 246) ? 0 : PC_NOCOLLAPSE) << i;
    EXPECT_EQ(sys[i].peRed + sys[i].peGreen + sys[i].peBlue, 0) << i;  // no system palette
  }
}

TEST_F(PaletteTest, NearestPaletteIndexCases) {
  const struct {
    int r, g, b, want;
  } cases[] = {
      {128, 128, 128, 42},  {255, 0, 0, 174},    {0, 0, 0, 10},      {255, 255, 255, 73},
      {0, 0, 255, 78},      {127, 128, 129, 136}, {300, -5, 7, 174}, {-9, -9, -9, 10},
      {999, 999, 999, 73},  {31, 32, 33, 74 + 0 + 5 + 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(NearestPaletteIndex(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
  EXPECT_EQ(RenderPaletteIndex(255, 255, 255), 244);
  EXPECT_EQ(RenderPaletteIndex(0, 0, 0), 226);
  EXPECT_EQ(RenderPaletteIndex(255, 0, 0), 190);
  EXPECT_EQ(RenderPaletteIndex(0, 0, 255), 15);
}

// Every grey and a spread of other colours pick the nearest entry of the
// colour table the program builds for a true-colour display: among the
// greys for greys, among the cube for the rest.
TEST_F(PaletteTest, ViewportIndicesAreTheNearestTableEntries) {
  DIBPtr d(CreateDIB(1, 1, 8));
  SetDIBViewportPalette(d.get());
  const DIBColor *t = ColorTable(d.get());
  for (int v = 0; v < 256; v++)
    EXPECT_TRUE(IsNearest(t, 10, 73, {v, v, v}, NearestPaletteIndex(v, v, v))) << v;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> c(0, 255);
  for (int k = 0; k < 2000; k++) {
    const RGB3 col = {c(rng), c(rng), c(rng)};
    if (col.r == col.g && col.g == col.b) continue;
    EXPECT_TRUE(IsNearest(t, 74, 198, col, NearestPaletteIndex(col.r, col.g, col.b)))
        << col.r << "," << col.g << "," << col.b;
  }
}

TEST_F(PaletteTest, ViewportTableForTrueColourDisplays) {
  DIBPtr d(CreateDIB(2, 2, 8));
  for (int i = 0; i < 256; i++) ColorTable(d.get())[i] = DIBColor{7, 7, 7, 7};
  SetDIBViewportPalette(d.get());
  const DIBColor *t = ColorTable(d.get());
  auto expect = [&](int i, int r, int g, int b) {
    EXPECT_EQ(t[i].rgbRed, r) << i;
    EXPECT_EQ(t[i].rgbGreen, g) << i;
    EXPECT_EQ(t[i].rgbBlue, b) << i;
    EXPECT_EQ(t[i].rgbReserved, 0) << i;
  };
  expect(0, 0, 0, 0);
  expect(1, 128, 0, 0);
  expect(9, 166, 202, 240);
  expect(246, 255, 251, 240);
  expect(248, 128, 128, 128);
  expect(255, 255, 255, 255);
  for (int i = 0; i < 64; i++) expect(10 + i, i * 255 / 63, i * 255 / 63, i * 255 / 63);
  for (int r = 0; r < 5; r++)
    for (int g = 0; g < 5; g++)
      for (int b = 0; b < 5; b++) expect(74 + 25 * r + 5 * g + b, r * 255 / 4, g * 255 / 4, b * 255 / 4);
  for (int i = 0; i < 47; i++) expect(199 + i, 0, 0, i * 255 / 46);
  // The system colours alone leave the middle as it was.
  DIBPtr s(CreateDIB(2, 2, 8));
  SetDIBSystemColors(s.get());
  EXPECT_EQ(ColorTable(s.get())[249].rgbRed, 255);
  EXPECT_EQ(ColorTable(s.get())[100].rgbRed, 0);
  // Only 256-colour tables are touched.
  DIBPtr four(CreateDIB(2, 2, 4));
  ColorTable(four.get())[3] = DIBColor{5, 5, 5, 5};
  SetDIBViewportPalette(four.get());
  SetDIBSystemColors(four.get());
  SetDIBColorCubePalette(four.get());
  EXPECT_EQ(ColorTable(four.get())[3].rgbBlue, 5);
}

TEST_F(PaletteTest, CubeTableForTrueColourDisplays) {
  DIBPtr d(CreateDIB(2, 2, 8));
  SetDIBColorCubePalette(d.get());
  const DIBColor *t = ColorTable(d.get());
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) {
        const DIBColor &e = t[10 + 36 * r + 6 * g + b];
        EXPECT_EQ(e.rgbRed, r * 51);
        EXPECT_EQ(e.rgbGreen, g * 51);
        EXPECT_EQ(e.rgbBlue, b * 51);
      }
  EXPECT_EQ(t[5].rgbRed, 128);  // static colours
  EXPECT_EQ(t[250].rgbGreen, 255);
  // Non-grey colours pick the nearest cube entry.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> c(0, 255);
  for (int k = 0; k < 2000; k++) {
    const RGB3 col = {c(rng), c(rng), c(rng)};
    if (col.r == col.g && col.g == col.b) continue;
    EXPECT_TRUE(IsNearest(t, 10, 225, col, RenderPaletteIndex(col.r, col.g, col.b)));
  }
}

TEST_F(PaletteTest, EightBitViewportPaletteLayout) {
  UseEightBitDisplay();
  const int n = NumStaticColors();
  ASSERT_EQ(n, 10);  // the platform reserves no colours: at least 20 are assumed
  const std::vector<PALETTEENTRY> e = Entries(g_ViewportPalette);
  ASSERT_EQ(e.size(), 256u);
  for (int i = 0; i < 256; i++) {
    const BYTE want = (i < n || i > 255 - n) ? 0 : i == 255 - n ? PC_RESERVED : PC_NOCOLLAPSE;
    EXPECT_EQ(e[i].peFlags, want) << i;
  }
  for (int i = 0; i < 64; i++) EXPECT_EQ(e[n + i].peGreen, i * 255 / 63);
  EXPECT_EQ(e[n + 64 + 25 * 4].peRed, 255);
  EXPECT_EQ(e[n + 64 + 25 * 4].peBlue, 0);
  const int blues = 66 - 2 * n;
  for (int i = 0; i < blues; i++) {
    EXPECT_EQ(e[n + 189 + i].peBlue, i * 255 / (blues - 1)) << i;
    EXPECT_EQ(e[n + 189 + i].peRed + e[n + 189 + i].peGreen, 0);
  }
  EXPECT_EQ(n + 189 + blues - 1, 254 - n);
  // The indices still name the nearest entries of this palette.
  std::vector<DIBColor> t(256);
  for (int i = 0; i < 256; i++) t[i] = ColorOf(e[i]);
  for (int v = 0; v < 256; v++)
    EXPECT_TRUE(IsNearest(t.data(), n, n + 63, {v, v, v}, NearestPaletteIndex(v, v, v))) << v;
  // A DIB's colour table is the whole palette.
  DIBPtr d(CreateDIB(1, 1, 8));
  SetDIBSystemColors(d.get());
  for (int i = 0; i < 256; i++) EXPECT_EQ(Dist2({e[i].peRed, e[i].peGreen, e[i].peBlue}, ColorTable(d.get())[i]), 0);
  DIBPtr v(CreateDIB(1, 1, 8));
  SetDIBViewportPalette(v.get());
  EXPECT_EQ(memcmp(ColorTable(v.get()), ColorTable(d.get()), 1024), 0);
}

TEST_F(PaletteTest, EightBitRenderPaletteLayout) {
  UseEightBitDisplay();
  const int n = NumStaticColors();
  const std::vector<PALETTEENTRY> e = Entries(g_RenderPalette);
  ASSERT_EQ(e.size(), 256u);
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++) {
        const PALETTEENTRY &p = e[n + 36 * r + 6 * g + b];
        EXPECT_EQ(p.peRed, r * 51);
        EXPECT_EQ(p.peGreen, g * 51);
        EXPECT_EQ(p.peBlue, b * 51);
        EXPECT_EQ(p.peFlags, PC_NOCOLLAPSE);
      }
  const int greyTop = 38 - 2 * n;
  for (int i = 0; i <= greyTop; i++) {
    EXPECT_EQ(e[n + 216 + i].peRed, i * 255 / greyTop) << i;
    EXPECT_EQ(e[n + 216 + i].peFlags, PC_NOCOLLAPSE);
  }
  EXPECT_EQ(n + 216 + greyTop, 254 - n);
  EXPECT_EQ(e[255 - n].peFlags, PC_RESERVED);
  EXPECT_EQ(e[0].peFlags, 0);
  EXPECT_EQ(e[255].peFlags, 0);
  // Greys pick the nearest grey of the ramp.
  std::vector<DIBColor> t(256);
  for (int i = 0; i < 256; i++) t[i] = ColorOf(e[i]);
  for (int v = 0; v < 256; v++) {
    EXPECT_TRUE(IsNearest(t.data(), n + 216, 254 - n, {v, v, v}, RenderPaletteIndex(v, v, v)))
        << v;
  }
  // The cube table copies entries n .. 255 - n and keeps the others.
  DIBPtr d(CreateDIB(1, 1, 8));
  for (int i = 0; i < 256; i++) ColorTable(d.get())[i] = DIBColor{1, 2, 3, 0};
  SetDIBColorCubePalette(d.get());
  EXPECT_EQ(ColorTable(d.get())[n - 1].rgbRed, 3);
  EXPECT_EQ(ColorTable(d.get())[256 - n].rgbRed, 3);
  for (int i = n; i <= 255 - n; i++) EXPECT_EQ(Dist2({e[i].peRed, e[i].peGreen, e[i].peBlue}, ColorTable(d.get())[i]), 0) << i;
}

TEST_F(PaletteTest, GreyRampAndSystemReset) {
  HPALETTE grey = CreateGreyRampPalette();
  ASSERT_TRUE(grey);
  const std::vector<PALETTEENTRY> e = Entries(grey);
  ASSERT_EQ(e.size(), 256u);
  for (int i = 0; i < 256; i++) {
    EXPECT_EQ(e[i].peRed, i);
    EXPECT_EQ(e[i].peBlue, i);
    EXPECT_EQ(e[i].peFlags, PC_NOCOLLAPSE);
  }
  EXPECT_TRUE(DeleteObject(grey));
  // The reset leaves the screen context with its own palette selected.
  HDC dc = GetDC(NULL);
  HGDIOBJ before = GetCurrentObject(dc, OBJ_PAL);
  ReleaseDC(NULL, dc);
  ResetSystemPalette();
  dc = GetDC(NULL);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), before);
  ReleaseDC(NULL, dc);
}

}  // namespace
