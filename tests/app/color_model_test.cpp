// The colour chooser's model: HSV against Python's colorsys, the named
// colours file, the picker's geometry, ring, square and ring cache, and the
// picker's presses and drags.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "display/bitmap_files.h"
#include "display/color_chooser.h"
#include "display/dib.h"
#include "shell/settings.h"

namespace {

constexpr double k_CmPi = 3.14159265358979323846;
constexpr double k_CmTol = 1e-12;

std::string ColorTmpPath(const char *name) {
  std::string dir = std::string(ZT_TEST_TMP_DIR) + "/color_model";
  mkdir(ZT_TEST_TMP_DIR, 0755);
  mkdir(dir.c_str(), 0755);
  return dir + "/" + name;
}
void ColorPutText(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// r, g, b and colorsys.rgb_to_hsv's h (x 2 pi), s, v.
struct HsvCase {
  double r, g, b, h, s, v;
};
const HsvCase k_ColorsysGrid[] = {
      {0, 0, 0, 0, 0, 0},
      {0, 0, 0.2, 4.1887902047863905, 1, 0.20000000000000001},
      {0, 0, 0.55, 4.1887902047863905, 1, 0.55000000000000004},
      {0, 0, 1, 4.1887902047863905, 1, 1},
      {0, 0.2, 0, 2.0943951023931953, 1, 0.20000000000000001},
      {0, 0.2, 0.2, 3.1415926535897931, 1, 0.20000000000000001},
      {0, 0.2, 0.55, 3.8079910952603555, 1, 0.55000000000000004},
      {0, 0.2, 1, 3.9793506945470711, 1, 1},
      {0, 0.55, 0, 2.0943951023931953, 1, 0.55000000000000004},
      {0, 0.55, 0.2, 2.4751942119192312, 1, 0.55000000000000004},
      {0, 0.55, 0.55, 3.1415926535897931, 1, 0.55000000000000004},
      {0, 0.55, 1, 3.6128315516282625, 1, 1},
      {0, 1, 0, 2.0943951023931953, 1, 1},
      {0, 1, 0.2, 2.3038346126325151, 1, 1},
      {0, 1, 0.55, 2.6703537555513241, 1, 1},
      {0, 1, 1, 3.1415926535897931, 1, 1},
      {0.2, 0, 0, 0, 1, 0.20000000000000001},
      {0.2, 0, 0.2, 5.2359877559829888, 1, 0.20000000000000001},
      {0.2, 0, 0.55, 4.5695893143124255, 1, 0.55000000000000004},
      {0.2, 0, 1, 4.3982297150257104, 1, 1},
      {0.2, 0.2, 0, 1.0471975511965976, 1, 0.20000000000000001},
      {0.2, 0.2, 0.2, 0, 0, 0.20000000000000001},
      {0.2, 0.2, 0.55, 4.1887902047863905, 0.63636363636363635, 0.55000000000000004},
      {0.2, 0.2, 1, 4.1887902047863905, 0.80000000000000004, 1},
      {0.2, 0.55, 0, 1.7135959928671598, 1, 0.55000000000000004},
      {0.2, 0.55, 0.2, 2.0943951023931953, 0.63636363636363635, 0.55000000000000004},
      {0.2, 0.55, 0.55, 3.1415926535897931, 0.63636363636363635, 0.55000000000000004},
      {0.2, 0.55, 1, 3.7306412761378791, 0.80000000000000004, 1},
      {0.2, 1, 0, 1.8849555921538759, 1, 1},
      {0.2, 1, 0.2, 2.0943951023931953, 0.80000000000000004, 1},
      {0.2, 1, 0.55, 2.5525440310417071, 0.80000000000000004, 1},
      {0.2, 1, 1, 3.1415926535897931, 0.80000000000000004, 1},
      {0.55, 0, 0, 0, 1, 0.55000000000000004},
      {0.55, 0, 0.2, 5.9023861976535512, 1, 0.55000000000000004},
      {0.55, 0, 0.55, 5.2359877559829888, 1, 0.55000000000000004},
      {0.55, 0, 1, 4.764748857944519, 1, 1},
      {0.55, 0.2, 0, 0.38079910952603552, 1, 0.55000000000000004},
      {0.55, 0.2, 0.2, 0, 0.63636363636363635, 0.55000000000000004},
      {0.55, 0.2, 0.55, 5.2359877559829888, 0.63636363636363635, 0.55000000000000004},
      {0.55, 0.2, 1, 4.6469391334349028, 0.80000000000000004, 1},
      {0.55, 0.55, 0, 1.0471975511965976, 1, 0.55000000000000004},
      {0.55, 0.55, 0.2, 1.0471975511965976, 0.63636363636363635, 0.55000000000000004},
      {0.55, 0.55, 0.55, 0, 0, 0.55000000000000004},
      {0.55, 0.55, 1, 4.1887902047863905, 0.44999999999999996, 1},
      {0.55, 1, 0, 1.5184364492350668, 1, 1},
      {0.55, 1, 0.2, 1.6362461737446841, 0.80000000000000004, 1},
      {0.55, 1, 0.55, 2.0943951023931953, 0.44999999999999996, 1},
      {0.55, 1, 1, 3.1415926535897931, 0.44999999999999996, 1},
      {1, 0, 0, 0, 1, 1},
      {1, 0, 0.2, 6.0737457969402664, 1, 1},
      {1, 0, 0.55, 5.7072266540214578, 1, 1},
      {1, 0, 1, 5.2359877559829888, 1, 1},
      {1, 0.2, 0, 0.2094395102393195, 1, 1},
      {1, 0.2, 0.2, 0, 0.80000000000000004, 1},
      {1, 0.2, 0.55, 5.8250363785310739, 0.80000000000000004, 1},
      {1, 0.2, 1, 5.2359877559829888, 0.80000000000000004, 1},
      {1, 0.55, 0, 0.57595865315812877, 1, 1},
      {1, 0.55, 0.2, 0.45814892864851159, 0.80000000000000004, 1},
      {1, 0.55, 0.55, 0, 0.44999999999999996, 1},
      {1, 0.55, 1, 5.2359877559829888, 0.44999999999999996, 1},
      {1, 1, 0, 1.0471975511965976, 1, 1},
      {1, 1, 0.2, 1.0471975511965976, 0.80000000000000004, 1},
      {1, 1, 0.55, 1.0471975511965976, 0.44999999999999996, 1},
      {1, 1, 1, 0, 0, 1},
};

TEST(ColorModel, HsvAgreesWithColorsysAndRoundTrips) {
  for (const HsvCase &c : k_ColorsysGrid) {
    SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
    double h, s, v;
    RgbDoublesToHsv(c.r, c.g, c.b, &h, &s, &v);
    EXPECT_NEAR(h, c.h, k_CmTol);
    EXPECT_NEAR(s, c.s, k_CmTol);
    EXPECT_NEAR(v, c.v, k_CmTol);
    double r, g, b;
    HsvToRgb(c.h, c.s, c.v, &r, &g, &b);
    EXPECT_NEAR(r, c.r, k_CmTol);
    EXPECT_NEAR(g, c.g, k_CmTol);
    EXPECT_NEAR(b, c.b, k_CmTol);
  }
}

TEST(ColorModel, FullTurnIsRedAndGreyHasNoHue) {
  double r, g, b;
  HsvToRgb(2.0 * k_CmPi, 1.0, 1.0, &r, &g, &b);  // a typed hue of 360 degrees
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(g, 0.0);
  EXPECT_EQ(b, 0.0);
  double h = -1, s = -1, v = -1;
  RgbDoublesToHsv(128 / 255.0, 128 / 255.0, 128 / 255.0, &h, &s, &v);
  EXPECT_EQ(h, 0.0);
  EXPECT_EQ(s, 0.0);
  EXPECT_DOUBLE_EQ(v, 128 / 255.0);
  int32_t ir, ig, ib;  // HsvToRgb255 clamps its inputs and truncates
  HsvToRgb255(0.0, 3.0, -1.0, &ir, &ig, &ib);
  EXPECT_EQ(ir | ig | ib, 0);
  HsvToRgb255(2.0 * k_CmPi / 3.0, 1.0, 0.999, &ir, &ig, &ib);
  EXPECT_EQ(ir, 0);
  EXPECT_EQ(ig, 254);
  EXPECT_EQ(ib, 0);
}

// Every byte, divided by 255 and brought back, is itself: a colour
// confirmed unchanged keeps its bytes.
TEST(ColorModel, EveryByteSurvivesTheDoubleRoundTrip) {
  for (int i = 0; i <= 255; i++) {
    double h, s, v, r, g, b;
    RgbDoublesToHsv(i / 255.0, (255 - i) / 255.0, (i * 7 % 256) / 255.0, &h, &s, &v);
    HsvToRgb(h, s, v, &r, &g, &b);
    EXPECT_EQ(ColorDoubleToByte(r), i);
    EXPECT_EQ(ColorDoubleToByte(g), 255 - i);
    EXPECT_EQ(ColorDoubleToByte(b), i * 7 % 256);
  }
  EXPECT_EQ(ColorDoubleToByte(-0.5), 0);
  EXPECT_EQ(ColorDoubleToByte(2.0), 255);
}

TEST(ColorModel, NamedColorsKeepFileOrderAndSkipOtherLines) {
  std::string longName(NAMED_COLOR_LINE_MAX + 20, 'x');
  std::string path = ColorTmpPath("colors.txt");
  ColorPutText(path,
               "navy 0 0 128\n"
               "three words only\n"
               "five words 1 2 3\n"
               "\tgrey\t128 128 128\r\n"  // tabs, and a CR before the line feed
               "bad 1 two 3\n"
               "loud +300 -5 7px\n"  // kept as read; digits then anything
               + longName + " 1 2 3\n"  // overlong: skipped whole
               "\n"
               "last 9 8 7");  // no final line feed
  ASSERT_EQ(LoadNamedColorsFile(path.c_str()), 4);
  struct Want {
    const char *name;
    int32_t r, g, b;
  } want[] = {{"navy", 0, 0, 128}, {"grey", 128, 128, 128}, {"loud", 300, -5, 7}, {"last", 9, 8, 7}};
  for (int i = 0; i < 4; i++) {
    const NamedColor *c = (const NamedColor *)ListItem(&g_NamedColors, i);
    EXPECT_STREQ(c->name, want[i].name);
    EXPECT_EQ(c->red, want[i].r);
    EXPECT_EQ(c->green, want[i].g);
    EXPECT_EQ(c->blue, want[i].b);
  }
  // A grey from the list keeps hue 0 and saturation 0.
  const NamedColor *grey = (const NamedColor *)ListItem(&g_NamedColors, 1);
  double h, s, v;
  RgbDoublesToHsv(grey->red / 255.0, grey->green / 255.0, grey->blue / 255.0, &h, &s, &v);
  EXPECT_EQ(h, 0.0);
  EXPECT_EQ(s, 0.0);
  // The program directory's file, and a missing one empties the list.
  snprintf(g_ProgramDirectory, sizeof g_ProgramDirectory, "%s/", ColorTmpPath("").c_str());
  LoadNamedColors();
  EXPECT_EQ(g_NamedColors.count, 4);
  EXPECT_EQ(LoadNamedColorsFile(ColorTmpPath("missing.txt").c_str()), 0);
  EXPECT_EQ(g_NamedColors.count, 0);
  FreeNamedColors();
  g_ProgramDirectory[0] = 0;
}

TEST(ColorModel, PickerGeometryForOddAndEvenSizes) {
  struct GeoCase {
    int32_t w, h;
    double cx, cy, R, Ri, a;
    IntRect square;
  } cases[] = {
      {128, 128, 64.0, 64.0, 64.0, 48.0, 32.92289173204565, {31, 31, 96, 96}},
      {127, 101, 63.5, 50.5, 50.5, 37.875, 25.978219257317267, {37, 24, 88, 75}},
  };
  for (const GeoCase &c : cases) {
    PickerGeometry g;
    PickerGeometryFor(c.w, c.h, &g);
    EXPECT_EQ(g.cx, c.cx);
    EXPECT_EQ(g.cy, c.cy);
    EXPECT_EQ(g.R, c.R);
    EXPECT_EQ(g.Ri, c.Ri);
    EXPECT_NEAR(g.a, c.a, 1e-12);
    EXPECT_EQ(g.square.left, c.square.left);
    EXPECT_EQ(g.square.top, c.square.top);
    EXPECT_EQ(g.square.right, c.square.right);
    EXPECT_EQ(g.square.bottom, c.square.bottom);
  }
}

void ColorPixel(const DIBHeader *d, int32_t x, int32_t y, int *rgb) {
  uint8_t r = 0, g = 0, b = 0;
  GetDIBPixelRGBAt(d, x, y, &r, &g, &b);
  rgb[0] = r, rgb[1] = g, rgb[2] = b;
}

// Rows count upward: green is upper left, blue lower left; the ring fades
// at both edges and leaves the middle and the corners black.
TEST(ColorModel, HueRingAndSquarePixels) {
  DIBHeader *d = CreateDIB(128, 128, 24);
  ASSERT_TRUE(d);
  PaintHueRing(d);
  struct PixelCase {
    int32_t x, y;
    int rgb[3];
  } ring[] = {
      {120, 64, {255, 0, 0}},  // east, hue 0
      {64 - 28, 64 + 48, {0, 255, 1}},  // upper left: green side, colorsys
      {64 - 28, 64 - 48, {0, 1, 255}},  // lower left: blue side, colorsys
      {64, 64, {0, 0, 0}},  // centre
      {0, 0, {0, 0, 0}},  // corner outside the ring
      {126, 64, {170, 0, 0}},  // 2 px inside R: brightness 2/3
  };
  for (const PixelCase &c : ring) {
    int got[3];
    ColorPixel(d, c.x, c.y, got);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], c.rgb[k], 1) << c.x << "," << c.y << " " << k;
  }
  PaintSaturationValueSquare(d, 0.0);
  PickerGeometry g;
  PickerGeometryFor(128, 128, &g);
  int lowLeft[3], topLeft[3], topRight[3];
  ColorPixel(d, g.square.left, g.square.top, lowLeft);  // value 0: black
  ColorPixel(d, g.square.left, g.square.bottom - 1, topLeft);  // saturated red
  ColorPixel(d, g.square.right - 1, g.square.bottom - 1, topRight);  // near white
  EXPECT_EQ(lowLeft[0] + lowLeft[1] + lowLeft[2], 0);
  EXPECT_GE(topLeft[0], 240);
  EXPECT_EQ(topLeft[1] + topLeft[2], 0);
  EXPECT_GE(topRight[0], 240);
  for (int k = 1; k < 3; k++) EXPECT_GE(topRight[k], 230);
  EXPECT_LE(topRight[0] - topRight[1], 10);  // nearly grey
  // The square stays inside its rectangle.
  int outside[3];
  ColorPixel(d, g.square.right, g.square.bottom - 1, outside);
  EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
  free(d);
}

bool ColorSameDib(const DIBHeader *a, const DIBHeader *b) {
  return DIBTotalSize(a) == DIBTotalSize(b) &&
         memcmp(DIBBits(a), DIBBits(b), (size_t)DIBImageSize(a)) == 0;
}

TEST(ColorModel, RingCacheReusedOverwrittenOrBypassed) {
  std::string path = ColorTmpPath("zento1.dat");
  remove(path.c_str());
  DIBHeader *fresh = CreateDIB(64, 48, 24);
  ASSERT_TRUE(fresh);
  PaintHueRing(fresh);
  // First use writes the cache, pixel for pixel the computed ring.
  DIBHeader *first = CreatePickerDibAt(path.c_str(), 64, 48);
  ASSERT_TRUE(first);
  EXPECT_TRUE(ColorSameDib(first, fresh));
  DIBHeader *onDisk = ReadBMPFile(path.c_str());
  ASSERT_TRUE(onDisk);
  EXPECT_TRUE(ColorSameDib(onDisk, fresh));
  // A matching cache is taken as it stands: a marked pixel comes back.
  SetDIBPixelRGB(onDisk, 0, 0, 1, 2, 3);
  ASSERT_TRUE(WriteBMPFile(onDisk, path.c_str()));
  DIBHeader *reused = CreatePickerDibAt(path.c_str(), 64, 48);
  ASSERT_TRUE(reused);
  int px[3];
  ColorPixel(reused, 0, 0, px);
  EXPECT_EQ(px[0] * 10000 + px[1] * 100 + px[2], 10203);
  // Another size: a fresh ring, and the cache overwritten with it.
  DIBHeader *other = CreatePickerDibAt(path.c_str(), 40, 40);
  ASSERT_TRUE(other);
  DIBHeader head;
  ASSERT_TRUE(ReadBMPHeader(path.c_str(), &head));
  EXPECT_EQ(head.biWidth, 40);
  EXPECT_EQ(head.biHeight, 40);
  // A matching header with its pixels cut off: the ring is computed.
  ASSERT_TRUE(WriteBMPFile(first, path.c_str()));
  ASSERT_EQ(truncate(path.c_str(), 200), 0);
  DIBHeader *cut = CreatePickerDibAt(path.c_str(), 64, 48);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(ColorSameDib(cut, fresh));
  // An unwritable cache costs nothing but the cache.
  DIBHeader *nowhere = CreatePickerDibAt(ColorTmpPath("no/such/dir/zento1.dat").c_str(), 64, 48);
  ASSERT_TRUE(nowhere);
  EXPECT_TRUE(ColorSameDib(nowhere, fresh));
  // The program directory's cache.
  snprintf(g_ProgramDirectory, sizeof g_ProgramDirectory, "%s/", ColorTmpPath("").c_str());
  DIBHeader *viaDir = CreatePickerDib(64, 48);
  ASSERT_TRUE(viaDir);
  EXPECT_TRUE(ColorSameDib(viaDir, fresh));
  g_ProgramDirectory[0] = 0;
  DIBHeader *all[] = {fresh, first, onDisk, reused, other, cut, nowhere, viaDir};
  for (DIBHeader *p : all) free(p);
}

TEST(ColorModel, PressesAndDragsOnThePicker) {
  PickerState p = {};
  PickerGeometryFor(128, 128, &p.geometry);
  // A ring click on black sets saturation and value to 1 and takes the hue.
  ASSERT_EQ(PickerPress(&p, 64, 64 - 56), 2);  // straight up on the screen
  EXPECT_EQ(p.saturation, 1.0);
  EXPECT_EQ(p.value, 1.0);
  EXPECT_NEAR(p.hue, k_CmPi / 2, 1e-12);
  // Outside the ring the drag keeps following the angle.
  PickerDrag(&p, 2, 0, 64);
  EXPECT_NEAR(p.hue, k_CmPi, 1e-12);
  PickerDrag(&p, 2, 64, 127);
  EXPECT_NEAR(p.hue, 3 * k_CmPi / 2, 1e-12);
  // A ring click on a bright colour keeps saturation and value.
  p.saturation = 0.5, p.value = 0.5;
  ASSERT_EQ(PickerPress(&p, 64 + 56, 64), 2);
  EXPECT_EQ(p.saturation, 0.5);
  EXPECT_NEAR(p.hue, 0.0, 1e-12);
  // The square: out of it the point clamps to its edge.
  const IntRect sq = p.geometry.square;
  ASSERT_EQ(PickerPress(&p, sq.left + 1, sq.bottom - 1), 1);
  EXPECT_NEAR(p.saturation, 1.0 - 1.0 / (sq.right - sq.left), 1e-12);
  EXPECT_NEAR(p.value, 1.0 / (sq.bottom - sq.top), 1e-12);
  PickerDrag(&p, 1, -50, -50);
  EXPECT_EQ(p.saturation, 1.0);
  EXPECT_EQ(p.value, 1.0);
  PickerDrag(&p, 1, 500, 500);
  EXPECT_EQ(p.saturation, 0.0);
  EXPECT_EQ(p.value, 0.0);
  // Hit tests: the centre gap and outside the ring miss; the marker grabs
  // even from just outside the square.
  p.saturation = 1.0, p.value = 1.0;  // marker at the square's top left
  EXPECT_EQ(PickerHitTest(&p, sq.left - 5, sq.top - 5), 1);
  EXPECT_EQ(PickerHitTest(&p, sq.right + 2, sq.top + 2), 0);  // between square and ring
  EXPECT_EQ(PickerHitTest(&p, sq.right + 2, sq.top - 2), 2);  // the ring's inner edge
  EXPECT_EQ(PickerHitTest(&p, 127, 127), 0);
  EXPECT_EQ(PickerHitTest(&p, 64 + 47, 64), 0);  // inside Ri
  EXPECT_EQ(PickerHitTest(&p, 64 + 48, 64), 2);
  EXPECT_EQ(PickerHitTest(&p, 64 + 64, 64), 0);  // at R
  EXPECT_EQ(PickerHueFromPoint(&p, 64, 64), 0.0);
}

}  // namespace
