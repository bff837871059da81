// launcher_test.cpp: the launcher's pieces on their own: the palettes, the
// DIB field readers, the conversion to a bitmap, the splash resource and
// the command line it builds for zt_main (the whole program runs end to
// end in tests/app/CMakeLists.txt).
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "launcher/launcher.h"

namespace {

// Each test starts the headless platform and stops it afterwards, because the palettes, bitmaps,
// device contexts and resources used below need it running. If the start fails, the assertion in
// SetUp makes gtest skip the test body, though TearDown still runs.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(PlatformStartHeadless(), 0); }
  void TearDown() override { PlatformStop(); }
};

TEST_F(LauncherTest, GreyAndRampPalettes) {
  HPALETTE grey = MakeGreyPalette();
  ASSERT_NE(grey, nullptr);
  // Sized for the larger ramp palette and reused for both, so each read below must pass its own
  // entry count.
  PALETTEENTRY e[RAMP_PALETTE_SIZE];
  ASSERT_EQ(GetPaletteEntries(grey, 0, GREY_PALETTE_SIZE, e), (UINT)GREY_PALETTE_SIZE);
  EXPECT_EQ(e[1].peRed, 4);
  EXPECT_EQ(e[63].peRed, 255);
  for (int i = 0; i < GREY_PALETTE_SIZE; i++) {
    // Integer division truncates: entry 1 is 255 / 63 = 4, and entry 63 reaches exactly 255.
    EXPECT_EQ(e[i].peRed, i * 255 / 63) << i;
    EXPECT_EQ(e[i].peGreen, e[i].peRed);
    EXPECT_EQ(e[i].peBlue, e[i].peRed);
    EXPECT_EQ(e[i].peFlags, PC_NOCOLLAPSE);
  }
  DeleteObject(grey);
  HPALETTE ramp = MakeRampPalette();
  ASSERT_EQ(GetPaletteEntries(ramp, 0, RAMP_PALETTE_SIZE, e), (UINT)RAMP_PALETTE_SIZE);
  for (int i = 0; i < RAMP_PALETTE_SIZE; i++) {
    EXPECT_EQ(e[i].peRed, i);
    // Both fields are unsigned bytes, so a zero sum means each is zero.
    EXPECT_EQ(e[i].peGreen + e[i].peBlue, 0);
    EXPECT_EQ(e[i].peFlags, PC_NOCOLLAPSE);
  }
  DeleteObject(ramp);
}

TEST_F(LauncherTest, DibFieldReaders) {
  // A nonzero used count wins over the bit depth, so 12 at 8 bits gives 12 colours, not 256. With
  // zero, depths of 1, 4 and 8 give 2 to that power, while 16 and 24 have no table.
  struct Case {
    DWORD used;
    WORD bits;
    DWORD colors;
  } cases[] = {{0, 8, 256}, {0, 4, 16}, {0, 1, 2}, {0, 24, 0}, {0, 16, 0}, {12, 8, 12}};
  for (const Case &c : cases) {
    BITMAPINFOHEADER h;
    memset(&h, 0, sizeof h);
    h.biSize = sizeof h;
    h.biWidth = 7;
    // A negative height marks a top-down DIB; the reader must hand the sign on unchanged.
    h.biHeight = -5;
    h.biBitCount = c.bits;
    h.biClrUsed = c.used;
    EXPECT_EQ(SplashDibColorCount(&h), c.colors) << c.bits;
    EXPECT_EQ(SplashDibPaletteSize(&h), 4 * c.colors);
    // The pixels follow the header and a table of 4-byte entries: with 12 colours they start 40 +
    // 48 = 88 bytes in. Only the address is compared, as no pixels are stored behind this header.
    EXPECT_EQ(SplashDibBits(&h), (const uint8_t *)&h + sizeof h + 4 * c.colors);
    EXPECT_EQ(SplashDibWidth(&h), 7);
    EXPECT_EQ(SplashDibHeight(&h), -5);
  }
}

TEST_F(LauncherTest, SplashResourceBecomesABitmapOfItsGreys) {
  EXPECT_EQ(DibToBitmap(NULL, NULL), nullptr);
  ASSERT_EQ(RegisterLauncherResources(), 1);
  HRSRC res = FindResource(PlatformInstance(), "zento", RT_BITMAP);
  ASSERT_NE(res, nullptr);
  EXPECT_NE(FindResource(PlatformInstance(), "ICON1", RT_GROUP_ICON), nullptr);
  // A resource is found by name and type together, so the bitmap's name finds no icon.
  EXPECT_EQ(FindResource(PlatformInstance(), "zento", RT_GROUP_ICON), nullptr);
  const BITMAPINFOHEADER *h = (const BITMAPINFOHEADER *)LockResource(LoadResource(PlatformInstance(), res));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->biWidth, SPLASH_WIDTH);
  EXPECT_EQ(h->biHeight, SPLASH_HEIGHT);
  EXPECT_EQ(h->biBitCount, 8);
  EXPECT_EQ(h->biCompression, (DWORD)BI_RGB);
  EXPECT_EQ(SplashDibColorCount(h), 256u);
  EXPECT_EQ(SizeofResource(PlatformInstance(), res),
            sizeof *h + 256 * 4 + (DWORD)((SPLASH_WIDTH + 3) / 4 * 4 * SPLASH_HEIGHT));
  HPALETTE grey = MakeGreyPalette();
  HBITMAP b = DibToBitmap(h, grey);
  ASSERT_NE(b, nullptr);
  BITMAP bm;
  ASSERT_NE(GetObject(b, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, SPLASH_WIDTH);
  EXPECT_EQ(bm.bmHeight, SPLASH_HEIGHT);
  // Every pixel shows the colour its index names in the DIB's table.
  HDC dc = CreateCompatibleDC(NULL);
  HGDIOBJ old = SelectObject(dc, b);
  const RGBQUAD *table = (const RGBQUAD *)((const uint8_t *)h + h->biSize);
  const uint8_t *bits = SplashDibBits(h);
  // DIB rows are padded to a multiple of 4 bytes, so a 7-pixel row would take 8.
  const int stride = (SPLASH_WIDTH + 3) / 4 * 4;
  for (int y = 0; y < SPLASH_HEIGHT; y += 37)
    for (int x = 0; x < SPLASH_WIDTH; x += 29) {
      // The positive height means rows are stored bottom-up, while GetPixel counts y from the top;
      // y = 0 therefore reads the last stored row.
      const RGBQUAD q = table[bits[(size_t)(SPLASH_HEIGHT - 1 - y) * stride + x]];
      EXPECT_EQ(GetPixel(dc, x, y), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue)) << x << "," << y;
    }
  // A bitmap can't be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(b);
  DeleteObject(grey);
}

TEST_F(LauncherTest, CommandLineQuotesTheProgramAndHandsOnTheRest) {
  struct Case {
    const char *module, *cmdline, *want;
  } cases[] = {
      {"/opt/zento/zt_launch", "", "\"/opt/zento/zt_main\""},
      {"/opt/zento/zt_launch", NULL, "\"/opt/zento/zt_main\""},
      {"/opt/zento/zt_launch", "model.3dm", "\"/opt/zento/zt_main\" model.3dm"},
      {"/home/a b/my apps/zt_launch", "\"x y.3dm\" -z", "\"/home/a b/my apps/zt_main\" \"x y.3dm\" -z"},
      {"/opt/zento\"x/zt_launch", "", NULL},
      {"zt_launch", "", NULL},
  };
  for (const Case &c : cases) {
    // The program name is swapped within the launcher's own directory and the arguments follow
    // verbatim, with their own quotes. A path without a directory, or one holding a quote that
    // would end the quoting early, gives null.
    char *line = BuildMainCommandLine(c.module, c.cmdline);
    if (c.want) {
      ASSERT_NE(line, nullptr) << c.module;
      EXPECT_STREQ(line, c.want);
    } else {
      EXPECT_EQ(line, nullptr) << c.module;
    }
    // The caller owns the line; freeing the null of a refused path does nothing.
    free(line);
  }
  // The module path may be 400 characters long, not one more.
  for (size_t n : {(size_t)LAUNCHER_MODULE_MAX, (size_t)LAUNCHER_MODULE_MAX + 1}) {
    // The slash and "/zt_launch" take 11 characters, so n - 11 letters make the path exactly n
    // long.
    std::string path = "/" + std::string(n - 11, 'd') + "/zt_launch";
    ASSERT_EQ(path.size(), n);
    char *line = BuildMainCommandLine(path.c_str(), "m.3dm");
    EXPECT_EQ(line != nullptr, n == (size_t)LAUNCHER_MODULE_MAX) << n;
    free(line);
  }
}

}  // namespace
