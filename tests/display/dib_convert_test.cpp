// Tests of grey conversion, ordered dithering and quantizing into palette
// indices: exact indices for the cases that matter, the dither matrix
// against the recursive Bayer construction, the average of a dithered tile,
// rectangles reaching outside the picture, and golden pictures.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

#include "af_malloc_fail.h"
#include "display/dib_convert.h"
#include "display/palette.h"
#include "platform_fixture.h"

namespace {

using ConvertTest = DisplayPlatformTest;

// A 24-bit picture of one colour with its 8-bit target.
struct Pair {
  DIBWithRows src, dst;
  Pair(int w, int h, uint8_t r, uint8_t g, uint8_t b) : src(w, h, 24), dst(w, h, 8) {
    FillDIB(src.get(), r, g, b);
    memset(DIBBits(dst.get()), 0xEE, (size_t)DIBImageSize(dst.get()));
  }
};

// The recursive Bayer matrix of side 2^k from the base [[0, 2], [3, 1]]:
// each step puts 4M, 4M + 2, 4M + 3, 4M + 1 in the four quadrants.
std::vector<std::vector<int>> Bayer(int side) {
  std::vector<std::vector<int>> m = {{0, 2}, {3, 1}};
  while ((int)m.size() < side) {
    const int s = (int)m.size();
    std::vector<std::vector<int>> next(2 * s, std::vector<int>(2 * s));
    const int add[2][2] = {{0, 2}, {3, 1}};
    for (int qy = 0; qy < 2; qy++)
      for (int qx = 0; qx < 2; qx++)
        for (int y = 0; y < s; y++)
          for (int x = 0; x < s; x++) next[qy * s + y][qx * s + x] = 4 * m[y][x] + add[qy][qx];
    m = next;
  }
  return m;
}

TEST(DitherMatrix, IsFourTimesTheTransposedBayerMatrix) {
  const auto m = Bayer(8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(kDitherMatrix[y][x], 4 * m[x][y]) << x << "," << y;
}

TEST_F(ConvertTest, OrderedDitherOfWhiteAndMiddleGrey) {
  Pair white(9, 9, 255, 255, 255);
  OrderedDitherDIB(white.src.get(), white.src.rows, white.dst.get(), white.dst.rows);
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) ASSERT_EQ(white.dst.rows[y][x], 10 + 215);
  // 128 lies between cube levels 2 (102) and 3 (153): each pixel is one of
  // the two greys of the cube, n + 43 L, and both occur.
  Pair grey(8, 8, 128, 128, 128);
  OrderedDitherDIB(grey.src.get(), grey.src.rows, grey.dst.get(), grey.dst.rows);
  int low = 0, high = 0;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) {
      const int v = grey.dst.rows[y][x];
      low += v == 10 + 43 * 2;
      high += v == 10 + 43 * 3;
    }
  EXPECT_GT(low, 0);
  EXPECT_GT(high, 0);
  EXPECT_EQ(low + high, 64);
}

// Over an 8 x 8 tile every threshold occurs once, so the mean of the
// dithered levels comes back to the input (here within one unit, well
// inside one cube step of 51).
TEST_F(ConvertTest, ADitheredTileAveragesToTheInput) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(0, 255);
  for (int k = 0; k < 300; k++) {
    const int r = c(rng), g = c(rng), b = c(rng);
    Pair p(8, 8, (uint8_t)r, (uint8_t)g, (uint8_t)b);
    OrderedDitherDIB(p.src.get(), p.src.rows, p.dst.get(), p.dst.rows);
    double sum[3] = {0, 0, 0};
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        const int i = p.dst.rows[y][x] - 10;
        ASSERT_TRUE(i >= 0 && i < 216);
        sum[0] += 51 * (i / 36), sum[1] += 51 * (i / 6 % 6), sum[2] += 51 * (i % 6);
      }
    EXPECT_NEAR(sum[0] / 64, r, 1.0);
    EXPECT_NEAR(sum[1] / 64, g, 1.0);
    EXPECT_NEAR(sum[2] / 64, b, 1.0);
  }
}

TEST_F(ConvertTest, QuantizeAndGreyIndices) {
  const struct {
    uint8_t r, g, b;
    int quantized, grey;
  } cases[] = {
      {0, 0, 128, 4, 10 + 11},       {0, 0, 127, 76, 10 + 10},     {128, 0, 0, 1, 10 + 11},
      {128, 128, 0, 3, 10 + 21},     {0, 128, 128, 6, 10 + 21},    {128, 128, 128, 42, 42},
      {128, 64, 0, 74 + 50 + 5, 10 + 16}, {255, 0, 0, 174, 10 + 21}, {3, 3, 3, 11, 11},
      {255, 255, 255, 73, 73},
  };
  for (const auto &c : cases) {
    Pair q(2, 2, c.r, c.g, c.b), s(2, 2, c.r, c.g, c.b);
    GrayQuantizeDIB(q.src.get(), q.src.rows, q.dst.get(), q.dst.rows);
    GrayScaleDIB(s.src.get(), s.src.rows, s.dst.get(), s.dst.rows);
    EXPECT_EQ(q.dst.rows[1][1], c.quantized) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
    EXPECT_EQ(s.dst.rows[1][1], c.grey) << (int)c.r << "," << (int)c.g << "," << (int)c.b;
  }
}

// The integer grey of any depth truncates where the 24-bit one rounds.
TEST_F(ConvertTest, GreyIndexRowsOfEveryDepth) {
  DIBWithRows full(3, 2, 24), pal(3, 2, 8), four(3, 2, 4), out(3, 2, 8);
  FillDIB(full.get(), 3, 3, 3);
  ColorTable(pal.get())[9] = DIBColor{255, 0, 0, 0};  // blue
  pal.rows[1][2] = 9;
  ColorTable(four.get())[1] = DIBColor{255, 255, 255, 0};
  four.rows[0][0] = 0x10;
  DIBToGrayIndexRows(full.get(), full.rows, out.get(), out.rows);
  EXPECT_EQ(out.rows[0][0], 10);  // 3 * 63 / 255 = 0 in integers
  DIBToGrayIndexRows(pal.get(), pal.rows, out.get(), out.rows);
  EXPECT_EQ(out.rows[1][2], 10 + 85 * 63 / 255);
  EXPECT_EQ(out.rows[0][0], 10);
  DIBToGrayIndexRows(four.get(), four.rows, out.get(), out.rows);
  EXPECT_EQ(out.rows[0][0], 73);
  EXPECT_EQ(out.rows[0][1], 10);
  // Other sizes or a target that is not 8-bit: nothing.
  DIBWithRows small(2, 2, 8), wide(3, 2, 24);
  small.rows[0][0] = 1;
  DIBToGrayIndexRows(full.get(), full.rows, small.get(), small.rows);
  EXPECT_EQ(small.rows[0][0], 1);
  DIBToGrayIndexRows(pal.get(), pal.rows, wide.get(), wide.rows);
  EXPECT_EQ(wide.rows[0][0], 0);
}

TEST_F(ConvertTest, RectanglesAreInclusiveAndCutToThePicture) {
  Pair p(6, 5, 255, 255, 255);
  const IntRect inner = {1, 2, 3, 2};
  OrderedDitherDIBRect(p.src.get(), p.src.rows, p.dst.get(), p.dst.rows, &inner);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++)
      EXPECT_EQ(p.dst.rows[y][x], (y == 2 && x >= 1 && x <= 3) ? 225 : 0xEE) << x << "," << y;
  // A rectangle far beyond every edge converts the whole picture, quickly.
  const IntRect huge = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  GrayScaleDIBRect(p.src.get(), p.src.rows, p.dst.get(), p.dst.rows, &huge);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++) ASSERT_EQ(p.dst.rows[y][x], 73);
  const IntRect beside = {6, 0, 9, 4};  // wholly to the right: nothing
  GrayQuantizeDIBRect(p.src.get(), p.src.rows, p.dst.get(), p.dst.rows, &beside);
  EXPECT_EQ(p.dst.rows[0][5], 73);
  // Wrong depths or sizes: nothing.
  DIBWithRows src8(6, 5, 8), other(5, 5, 8);
  const IntRect all = {0, 0, 5, 4};
  OrderedDitherDIBRect(src8.get(), src8.rows, p.dst.get(), p.dst.rows, &all);
  OrderedDitherDIBRect(p.src.get(), p.src.rows, other.get(), other.rows, &all);
  OrderedDitherDIBRect(p.src.get(), p.src.rows, p.src.get(), p.src.rows, &all);
  EXPECT_EQ(p.dst.rows[0][0], 73);
  EXPECT_EQ(other.rows[0][0], 0);
  uint8_t r, g, b;
  GetDIBPixelRGBAt(p.src.get(), 0, 0, &r, &g, &b);
  EXPECT_EQ(r, 255);
}

TEST_F(ConvertTest, DitheredSwatch) {
  DIBPtr s(CreateDitheredSwatch(5, 4, 255, 0, 0));
  ASSERT_TRUE(s);
  EXPECT_EQ(DIBBitCount(s.get()), 8);
  EXPECT_EQ(DIBWidth(s.get()), 5);
  const DIBColor &red = ColorTable(s.get())[10 + 36 * 5];
  EXPECT_EQ(red.rgbRed, 255);
  EXPECT_EQ(red.rgbGreen, 0);
  EXPECT_EQ(ColorTable(s.get())[255].rgbBlue, 255);  // static colours too
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(DIBBits(s.get())[y * 8 + x], 190);
  EXPECT_EQ(CreateDitheredSwatch(0, 4, 1, 2, 3), nullptr);
  for (int nth = 1; nth <= 2; nth++) {  // either row table
    MallocFailure fail(nth);
    EXPECT_EQ(CreateDitheredSwatch(5, 4, 1, 2, 3), nullptr) << nth;
    EXPECT_TRUE(fail.fired());
  }
}

// A picture with every hue across and every brightness up: dithered into
// the render cube and quantized into the viewport palette, each compared
// pixel for pixel with its golden PNG (ZT_UPDATE_GOLDEN=1 writes them).
void FillSpectrum(DIBHeader *d) {
  const int w = DIBWidth(d), h = DIBHeight(d);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const double hue = 6.0 * x / w, v = (double)y / (h - 1);
      const int sector = (int)hue;
      const double f = hue - sector;
      double rgb[3];
      const double up = f, down = 1 - f;
      const double table[6][3] = {{1, up, 0}, {down, 1, 0}, {0, 1, up},
                                  {0, down, 1}, {up, 0, 1}, {1, 0, down}};
      for (int k = 0; k < 3; k++) rgb[k] = table[sector][k] * v;
      SetDIBPixelRGB(d, x, y, (uint8_t)(255 * rgb[0] + 0.5), (uint8_t)(255 * rgb[1] + 0.5),
                     (uint8_t)(255 * rgb[2] + 0.5));
    }
}

void ExpectGolden(const DIBHeader *d, const char *name) {
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/" + name;
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_EQ(ImageFromDIB(handle, (const BITMAPINFO *)d, DIBBits(d)), IMAGE_SUCCESS);
    ASSERT_EQ(ImageFileSave(golden.c_str(), handle, IMAGE_FORMAT_PNG, 0, 0), IMAGE_SUCCESS);
    ImageFree(handle);
  }
  ASSERT_EQ(ImageFileLoad(golden.c_str(), handle, 0, 0), IMAGE_SUCCESS) << golden;
  HGLOBAL g = ImageToDIB(handle);
  ASSERT_TRUE(g);
  const DIBHeader *file = (const DIBHeader *)GlobalLock(g);
  ASSERT_EQ(DIBWidth(file), DIBWidth(d));
  ASSERT_EQ(DIBHeight(file), DIBHeight(d));
  int bad = 0;
  for (int y = 0; y < DIBHeight(d); y++)
    for (int x = 0; x < DIBWidth(d); x++) {
      uint8_t r0, g0, b0, r1, g1, b1;
      GetDIBPixelRGBAt(d, x, y, &r0, &g0, &b0);
      GetDIBPixelRGBAt(file, x, y, &r1, &g1, &b1);
      bad += r0 != r1 || g0 != g1 || b0 != b1;
    }
  EXPECT_EQ(bad, 0) << name;
  GlobalUnlock(g);
  GlobalFree(g);
  ImageFree(handle);
}

TEST_F(ConvertTest, SpectrumMatchesGoldenPictures) {
  DIBWithRows src(96, 48, 24), dither(96, 48, 8), quant(96, 48, 8);
  FillSpectrum(src.get());
  SetDIBSystemColors(dither.get());
  SetDIBColorCubePalette(dither.get());
  OrderedDitherDIB(src.get(), src.rows, dither.get(), dither.rows);
  ExpectGolden(dither.get(), "display_dither.png");
  SetDIBViewportPalette(quant.get());
  GrayQuantizeDIB(src.get(), src.rows, quant.get(), quant.rows);
  ExpectGolden(quant.get(), "display_quantize.png");
}

}  // namespace
