// Segment and view-volume clipping against dense sampling and projected
// points, the "Rendering Options" dialog through its procedure, the
// settings' defaults, and heap copies.
#include <math.h>

#include <random>

#include "render/render_options.h"
#include "render/segment_clip.h"
#include "shell/memory.h"
#include "viewport_fixture.h"

namespace {

// The parameters of the samples of the segment inside the rectangle.
bool SampledRange(const double s[4], const double r[4], double *lo, double *hi) {
  // Samples lie 1/20000 = 5e-5 apart in t, half the 1e-4 tolerance that the random test allows. A
  // coarser count needs a wider tolerance there.
  const int n = 20000;
  *lo = 2, *hi = -1;
  // The start values lie outside 0..1 and are crossed, so a segment with no sample inside the
  // rectangle leaves hi below lo.
  for (int i = 0; i <= n; ++i) {
    const double t = (double)i / n, x = s[0] + t * (s[2] - s[0]), y = s[1] + t * (s[3] - s[1]);
    if (x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3]) *lo = std::min(*lo, t), *hi = std::max(*hi, t);
  }
  // Strictly greater: a single sample inside gives hi equal to lo and counts as not visible, in
  // line with the one-point touch that the clip refuses.
  return *hi > *lo;
}

}  // namespace

TEST(RenderSegmentClip, EdgeCasesOfTheRectangleClip) {
  struct Case {
    const char *name;
    double seg[4];
    int32_t result;
    double t0, t1;
  };
  // In "crossing", x runs from -10 to 20: it reaches 0 after 10 of 30 units and 10 after 20 of 30,
  // hence 1/3 and 2/3. The corner touch meets the rectangle only at t = 1, an empty range, so the
  // result is 0.
  const Case cases[] = {
      {"inside", {1, 2, 8, 9}, 1, 0, 1},
      {"crossing", {-10, 5, 20, 5}, 1, 1.0 / 3, 2.0 / 3},
      {"tiny extent on a clipped axis", {-1e-9, 5, 1e-9, 6}, 0, 0, 0},
      {"one-point touch at a corner", {-5, 5, 0, 10}, 0, 0, 0},
      {"wholly above", {-5, 11, 15, 12}, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // The parameters are compared only when a visible part is expected; what a refused segment
    // leaves in them is not tested.
    double t0 = -7, t1 = -7;
    EXPECT_EQ(ClipSegment2dToRect(c.seg, 0, 0, 10, 10, &t0, &t1), c.result) << c.name;
    if (c.result) {
      EXPECT_NEAR(t0, c.t0, 1e-12) << c.name;
      EXPECT_NEAR(t1, c.t1, 1e-12) << c.name;
    }
  }
  // The one-axis forms ignore the other axis.
  const double s[4] = {-10, 50, 20, 60};
  double t0, t1;
  EXPECT_EQ(ClipSegment2dToXRange(s, 0, 10, &t0, &t1), 1);
  EXPECT_NEAR(t0, 1.0 / 3, 1e-12);
  EXPECT_NEAR(t1, 2.0 / 3, 1e-12);
  // y runs from 50 to 60 and misses 0..10 entirely. With 55..70 it enters halfway, at t = 0.5, and
  // the segment ends before the upper limit, so t1 stays 1.
  EXPECT_EQ(ClipSegment2dToYRange(s, 0, 10, &t0, &t1), 0);
  EXPECT_EQ(ClipSegment2dToYRange(s, 55, 70, &t0, &t1), 1);
  EXPECT_NEAR(t0, 0.5, 1e-12);
  EXPECT_NEAR(t1, 1.0, 1e-12);
}

TEST(RenderSegmentClip, RandomSegmentsAgreeWithDenseSampling) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-40, 60);
  const double r[4] = {0, 0, 20, 15};
  int32_t visible = 0;
  for (int i = 0; i < 300; ++i) {
    const double s[4] = {u(rng), u(rng), u(rng), u(rng)};
    double t0 = 0, t1 = 0, lo, hi;
    const bool sampled = SampledRange(s, r, &lo, &hi);
    const int32_t got = ClipSegment2dToRect(s, r[0], r[1], r[2], r[3], &t0, &t1);
    EXPECT_EQ(got != 0, sampled) << i;
    if (got && sampled) {
      ++visible;
      // The first sample inside can come up to one step after the true entry, and the last one up
      // to a step before the exit.
      EXPECT_NEAR(t0, lo, 1e-4) << i;
      EXPECT_NEAR(t1, hi, 1e-4) << i;
    }
  }
  // Keeps the test from passing with hardly any visible segments, when the parameter checks above
  // would seldom run.
  EXPECT_GT(visible, 30);
}

TEST(RenderSegmentClip, APlaneCutKeepsTheInsidePart) {
  const PlaneEquation pl = {0, 0, 1, -2};  // z >= 2 inside
  double seg[2][3] = {{1, 1, 2}, {3, 4, 7}};
  double before[2][3];
  // The clip edits the segment in place, so a copy is needed to show that one starting exactly on
  // the plane is left bit for bit as it was.
  memcpy(before, seg, sizeof seg);
  EXPECT_EQ(ClipSegmentToPlane(seg, &pl), 1);
  EXPECT_EQ(memcmp(seg, before, sizeof seg), 0);
  // z runs from 0 to 4 and meets the plane z = 2 at t = 0.5, so the first end moves to (2, 4, 2).
  double cross[2][3] = {{0, 0, 0}, {4, 8, 4}};
  EXPECT_EQ(ClipSegmentToPlane(cross, &pl), 1);
  EXPECT_NEAR(cross[0][0], 2, 1e-12);
  EXPECT_NEAR(cross[0][1], 4, 1e-12);
  EXPECT_NEAR(cross[0][2], 2, 1e-12);
  double below[2][3] = {{0, 0, 0}, {4, 8, 1.9}};
  EXPECT_EQ(ClipSegmentToPlane(below, &pl), 0);
}

class RenderFrustumTest : public ViewportTest {};

TEST_F(RenderFrustumTest, PointsInsideTheWindowRectangleAreOnEveryPlanesInside) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-30, 30);
  for (const char *name : {"Top", "Perspective"}) {
    Viewport *vp = Named(name);
    ASSERT_TRUE(vp);
    RedrawViewport(vp);
    const double p[2] = {40, 30}, q[2] = {150, 120};
    PlaneEquation pl[4];
    ASSERT_EQ(RectFrustumPlanes(vp, p, q, pl), 1) << name;
    int32_t inside = 0, outside = 0;
    for (int i = 0; i < 2000; ++i) {
      const double w[3] = {u(rng), u(rng), u(rng) / 3};
      double s[2];
      if (!WorldToWindowPoint(w, s, vp)) continue;
      // Points within 1e-6 of an edge count as neither in nor out, since rounding could put them
      // on either side of a plane.
      const bool in = s[0] > p[0] + 1e-6 && s[0] < q[0] - 1e-6 && s[1] > p[1] + 1e-6 && s[1] < q[1] - 1e-6;
      const bool out = s[0] < p[0] - 1e-6 || s[0] > q[0] + 1e-6 || s[1] < p[1] - 1e-6 || s[1] > q[1] + 1e-6;
      double least = 1e300;
      // The smallest distance serves both checks: inside means that no plane is negative, outside
      // that at least one is.
      for (const PlaneEquation &e : pl) least = std::min(least, PointPlaneDistance(w, &e));
      if (in) {
        ++inside;
        EXPECT_GE(least, 0.0) << name;
      }
      if (out) {
        ++outside;
        EXPECT_LT(least, 0.0) << name;
      }
    }
    EXPECT_GT(inside, 20) << name;
    EXPECT_GT(outside, 20) << name;
  }
  // Equal corners span no area, so no planes can be built and the call must return 0.
  const double p[2] = {50, 50};
  PlaneEquation pl[4];
  EXPECT_EQ(RectFrustumPlanes(Named("Perspective"), p, p, pl), 0);
}

// ---- The options dialog ----

class RenderOptionsTest : public ViewportTest {
 protected:
  // The settings are globals; without this reset, values changed by one test would carry over into
  // the next.
  void TearDown() override {
    SetRenderOptionDefaults();
    ViewportTest::TearDown();
  }
  // Drives the real dialog procedure without a modal loop. SendMessageA returns once the message
  // is handled, so the settings can be checked straight after Ok or Cancel.
  struct Dialog {
    HWND dlg;
    Dialog() { dlg = CreateDialogParamA(g_hInstance, RENDER_OPTIONS_DIALOG, g_MainWindow, RenderOptionsDlgProc, 0); }
    ~Dialog() {
      if (dlg) DestroyWindow(dlg);
    }
    void Set(int id, const char *text) { SetDlgItemTextA(dlg, id, text); }
    bool Checked(int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
    void Ok() { SendMessageA(dlg, WM_COMMAND, IDOK, 0); }
    void Cancel() { SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0); }
  };
};

TEST_F(RenderOptionsTest, TheSettingsStartAtTheirDefaults) {
  EXPECT_EQ(SkipBackFaces, 0);
  EXPECT_EQ(QuantizeGrays, 0);
  EXPECT_EQ(AntiAliasLevel, 1);
  EXPECT_EQ(UseViewportResolution, 1);
  EXPECT_EQ(CustomRenderWidth, 800);
  EXPECT_EQ(CustomRenderHeight, 600);
  EXPECT_EQ(RenderBackgroundColor[0], 160);
  EXPECT_EQ(RenderBackgroundColor[2], 160);
  EXPECT_EQ(ShadowMode, 1);
  EXPECT_EQ(ShadowMapSize, 1000);
  EXPECT_DOUBLE_EQ(ShadowOffset, 0.75);
  // The OR is zero only if all three components are zero.
  EXPECT_EQ(AmbientColor[0] | AmbientColor[1] | AmbientColor[2], 0);
}

TEST_F(RenderOptionsTest, OkStoresReadableFieldsAndKeepsTheOthers) {
  struct Case {
    const char *width, *height, *mapSize, *offset;
    int32_t w, h, map;
    double off;
  };
  // Text without a number, zero and negative values leave the default in place, while "  77 px" is
  // read as 77 despite the spaces and the trailing text.
  const Case cases[] = {
      {"abc", "1024", "512", "1.5", 800, 1024, 512, 1.5},
      {"1024", "0", "-3", "x", 1024, 600, 1000, 0.75},
      {"  77 px", "9", "1", "0.001", 77, 9, 1, 0.001},
  };
  for (const Case &c : cases) {
    // Reset for each case, so that a kept field shows its default and not the value stored by the
    // case before.
    SetRenderOptionDefaults();
    Dialog d;
    ASSERT_TRUE(d.dlg);
    d.Set(RO_WIDTH, c.width);
    d.Set(RO_HEIGHT, c.height);
    d.Set(RO_MAP_SIZE, c.mapSize);
    d.Set(RO_OFFSET, c.offset);
    d.Ok();
    EXPECT_EQ(CustomRenderWidth, c.w) << c.width;
    EXPECT_EQ(CustomRenderHeight, c.h) << c.height;
    EXPECT_EQ(ShadowMapSize, c.map) << c.mapSize;
    EXPECT_DOUBLE_EQ(ShadowOffset, c.off) << c.offset;
  }
}

TEST_F(RenderOptionsTest, ButtonsShowAndSetTheSwitches) {
  // Above the highest level on purpose: opening the dialog must bring the setting itself down to 2
  // and mark the high button.
  AntiAliasLevel = 5;
  SkipBackFaces = 1;
  QuantizeGrays = 1;
  ShadowMode = 2;
  UseViewportResolution = 0;
  {
    Dialog d;
    EXPECT_TRUE(d.Checked(RO_AA_HIGH));
    EXPECT_FALSE(d.Checked(RO_AA_MEDIUM));
    EXPECT_EQ(AntiAliasLevel, 2);
    // This box is the inverse of SkipBackFaces: 1 shows it unchecked, and checking it stores 0.
    EXPECT_FALSE(d.Checked(RO_RENDER_BACKFACES));
    EXPECT_TRUE(d.Checked(RO_GRAYS));
    EXPECT_TRUE(d.Checked(RO_BEST_SHADOWS));
    EXPECT_TRUE(d.Checked(RO_CUSTOM_RES));
    CheckRadioButton(d.dlg, RO_AA_NONE, RO_AA_HIGH, RO_AA_NONE);
    CheckDlgButton(d.dlg, RO_RENDER_BACKFACES, BST_CHECKED);
    CheckRadioButton(d.dlg, RO_COLOR, RO_GRAYS, RO_COLOR);
    CheckRadioButton(d.dlg, RO_NO_SHADOWS, RO_BEST_SHADOWS, RO_NO_SHADOWS);
    CheckRadioButton(d.dlg, RO_VIEWPORT_RES, RO_CUSTOM_RES, RO_VIEWPORT_RES);
    d.Ok();
  }
  EXPECT_EQ(AntiAliasLevel, 0);
  EXPECT_EQ(SkipBackFaces, 0);
  EXPECT_EQ(QuantizeGrays, 0);
  EXPECT_EQ(ShadowMode, 0);
  EXPECT_EQ(UseViewportResolution, 1);
}

TEST_F(RenderOptionsTest, CancelChangesNothing) {
  // Values unlike the default 160, so that a reset to the defaults would be noticed.
  RenderBackgroundColor[0] = 10, RenderBackgroundColor[1] = 20, RenderBackgroundColor[2] = 30;
  {
    Dialog d;
    d.Set(RO_WIDTH, "1234");
    CheckRadioButton(d.dlg, RO_NO_SHADOWS, RO_BEST_SHADOWS, RO_BEST_SHADOWS);
    d.Cancel();
  }
  EXPECT_EQ(CustomRenderWidth, 800);
  EXPECT_EQ(ShadowMode, 1);
  EXPECT_EQ(RenderBackgroundColor[0], 10);
  EXPECT_EQ(RenderBackgroundColor[1], 20);
  EXPECT_EQ(RenderBackgroundColor[2], 30);
  // OK keeps the colours too: the buttons change only the dialog's copies.
  {
    Dialog d;
    d.Ok();
  }
  EXPECT_EQ(RenderBackgroundColor[1], 20);
}

TEST(RenderMemory, DuplicateMemoryCopiesOrRefuses) {
  // sizeof counts the terminating zero, so 6 bytes are copied and the copy can be compared as a
  // string.
  const char text[] = "depth";
  char *copy = (char *)DuplicateMemory(text, sizeof text);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "depth");
  EXPECT_NE((const void *)copy, (const void *)text);
  free(copy);
  EXPECT_EQ(DuplicateMemory(nullptr, 4), nullptr);
  EXPECT_EQ(DuplicateMemory(text, 0), nullptr);
}
