// display_list_test.cpp: display-list growth, trimming and chains, the
// grid's line counts and spacing, and surface wireframes drawn into a frame
// buffer checked against the surface evaluated by the in-house library.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <array>
#include <random>
#include <vector>

#include "af_malloc_fail.h"
#include "console_fixture.h"
#include "display/display_list.h"
#include "display/grid.h"
#include "display/view.h"
#include "surface_fixtures.h"

namespace {

TEST(DisplayList, GrowsByTenThousandFromAnEmptyList) {
  DisplayList *head = NULL;
  DisplayList *dl = CreateDisplayList(&head, NULL, 0, 0);
  ASSERT_TRUE(dl);
  EXPECT_EQ(dl->lines, nullptr);
  const ScreenSegment s = {1, 2, 3, 4};
  ASSERT_EQ(AddDisplayLine(dl, &s), 1);
  EXPECT_EQ(dl->lineCapacity, 10000);
  for (int i = 1; i < 10000; ++i) ASSERT_EQ(AddDisplayLine(dl, &s), 1);
  EXPECT_EQ(dl->lineCapacity, 10000);
  ASSERT_EQ(AddDisplayLine(dl, &s), 1);
  EXPECT_EQ(dl->lineCapacity, 20000);
  EXPECT_EQ(dl->lineCount, 10001);
  EXPECT_EQ(dl->lines[10000].y1, 4);
  // Trimming a partly full list shrinks it to the count; a full one stays.
  ASSERT_EQ(TrimDisplayLines(dl), 1);
  EXPECT_EQ(dl->lineCapacity, 10001);
  EXPECT_EQ(dl->lines[5000].x0, 1);
  dl->lineCount = 0;
  ASSERT_EQ(TrimDisplayLines(dl), 1);
  EXPECT_EQ(dl->lineCapacity, 0);
  EXPECT_EQ(dl->lines, nullptr);
  FreeDisplayLists(&head);
  EXPECT_EQ(head, nullptr);
}

TEST(DisplayList, ChainsHoldOneListPerViewport) {
  Viewport a{}, b{}, c{};
  DisplayList *head = NULL;
  DisplayList *la = GetOrCreateDisplayList(&head, &a, 100, 0);
  DisplayList *lb = GetOrCreateDisplayList(&head, &b, 100, 0);
  DisplayList *lc = GetOrCreateDisplayList(&head, &c, 0, 5);
  EXPECT_EQ(GetOrCreateDisplayList(&head, &a, 100, 0), la);
  EXPECT_EQ(head, lc);
  EXPECT_EQ(FindDisplayList(head, &b), lb);
  // Dropping the head makes the second list the head with no previous.
  FreeViewportDisplayList(&head, &c);
  EXPECT_EQ(head, lb);
  EXPECT_EQ(lb->prev, nullptr);
  FreeViewportDisplayList(&head, &c);
  EXPECT_EQ(head, lb);
  FreeViewportDisplayList(&head, &a);
  EXPECT_EQ(lb->next, nullptr);
  FreeDisplayLists(&head);
}

class DisplayListMessages : public ConsoleOutputTest {};

TEST_F(DisplayListMessages, FailedArraysLeaveNoListBehind) {
  DisplayList *head = NULL;
  {
    MallocFailure fail(1);
    EXPECT_EQ(CreateDisplayList(&head, NULL, 100, 0), nullptr);
  }
  EXPECT_EQ(Printed(), "Couldn't allocate memory for 100 display lines\n");
  {
    MallocFailure fail(2);
    EXPECT_EQ(CreateDisplayList(&head, NULL, 100, 7), nullptr);
  }
  EXPECT_EQ(Printed(), "Couldn't allocate memory for 7 display points\n");
  EXPECT_EQ(head, nullptr);
}

// ---- Grid ----

// A windowless top view of w x h pixels.
struct TopView {
  Viewport vp{};
  TopView(int32_t w, int32_t h, double lens) {
    vp.width = w, vp.height = h, vp.projection = VIEW_PARALLEL;
    vp.lens = lens, vp.distance = 100.0;
    vp.cplane.xaxis[0] = 1.0, vp.cplane.yaxis[1] = 1.0;
    vp.gridSpacing = vp.snapSize = 1.0;
    vp.gridSections = 70, vp.gridThickEvery = 5;
    vp.showGrid = vp.showAxes = 1;
    SetupViewportForOutput(&vp);
  }
  ~TopView() { FreeGrid(&vp); }
};

TEST(Grid, LineCountsFollowSectionsAndThickFrequency) {
  const struct {
    int32_t sections, every, thick, thin;
  } cases[] = {{70, 5, 2 * 29, 2 * 112}, {10, 20, 2 * 1, 2 * 20}, {4, 2, 2 * 5, 2 * 4}, {0, 5, 2, 0}};
  for (const auto &c : cases) {
    TopView t(100, 100, 16);
    t.vp.gridSections = c.sections;
    t.vp.gridThickEvery = c.every;
    ASSERT_EQ(BuildGrid(&t.vp), 1);
    EXPECT_EQ(t.vp.thickCount, c.thick) << c.sections << " / " << c.every;
    EXPECT_EQ(t.vp.thinCount, c.thin) << c.sections << " / " << c.every;
    // The axes are the positive halves only.
    EXPECT_EQ(t.vp.xAxisLine[1][0], c.sections);
    EXPECT_EQ(t.vp.xAxisLine[0][0], 0.0);
  }
}

// The largest settings build; anything past them (or not finite) is refused
// as a failed allocation, before any count can overflow, and leaves no grid.
TEST_F(DisplayListMessages, GridSettingsPastTheLargestAreRefusedBeforeCounting) {
  const struct {
    int32_t sections, every;
    double spacing;
    int32_t built, thick, thin;
  } cases[] = {
      // 20001 lines each way; thick at -10000, 0 and 10000.
      {GRID_SECTIONS_MAX, GRID_THICK_EVERY_MAX, GRID_SPACING_MAX, 1, 2 * 3, 2 * 19998},
      {GRID_SECTIONS_MAX, 0, 1.0, 1, 0, 2 * 20001},
      {GRID_SECTIONS_MAX + 1, 5, 1.0, 0, 0, 0},
      {INT32_MAX, 5, 1.0, 0, 0, 0},
      {-1, 5, 1.0, 0, 0, 0},
      {70, GRID_THICK_EVERY_MAX + 1, 1.0, 0, 0, 0},
      {70, INT32_MIN, 1.0, 0, 0, 0},
      {70, 5, GRID_SPACING_MAX * 1.0000001, 0, 0, 0},
      {70, 5, INFINITY, 0, 0, 0},
      {70, 5, NAN, 0, 0, 0},
  };
  for (const auto &c : cases) {
    TopView t(100, 100, 16);
    t.vp.gridSections = c.sections, t.vp.gridThickEvery = c.every, t.vp.gridSpacing = c.spacing;
    ASSERT_EQ(BuildGrid(&t.vp), c.built) << c.sections << " / " << c.every << " / " << c.spacing;
    EXPECT_EQ(Printed(), c.built ? "" : "Error allocating grid memory\n");
    EXPECT_EQ(t.vp.thickCount, c.thick);
    EXPECT_EQ(t.vp.thinCount, c.thin);
    // Projection and drawing of what was built stay inside the screen.
    ProjectGrid(&t.vp);
    for (int32_t i = 0; i < t.vp.thinVisible; ++i) {
      EXPECT_GE(t.vp.thinScreen[i].x0, 0);
      EXPECT_LE(t.vp.thinScreen[i].x1, 100);
    }
  }
}

TEST(Grid, ProjectedLinesLieAtWholeSpacings) {
  TopView t(401, 301, 16);
  ASSERT_EQ(BuildGrid(&t.vp), 1);
  ProjectGrid(&t.vp);
  ASSERT_GT(t.vp.thinVisible, 0);
  const double step = t.vp.halfSize / 16.0;
  for (int32_t i = 0; i < t.vp.thinVisible; ++i) {
    const ScreenSegment &s = t.vp.thinScreen[i];
    if (s.x0 == s.x1) {
      const double k = (s.x0 - t.vp.centreX) / step;
      EXPECT_NEAR(k, round(k), 0.5 / step + 1e-9);
    } else {
      ASSERT_EQ(s.y0, s.y1);
      const double k = (s.y0 - t.vp.centreY) / step;
      EXPECT_NEAR(k, round(k), 0.5 / step + 1e-9);
    }
  }
  t.vp.showGrid = 0;
  ProjectGrid(&t.vp);
  EXPECT_EQ(t.vp.thinVisible + t.vp.thickVisible, 0);
  EXPECT_EQ(t.vp.xAxisVisible, 1);
}

TEST(Grid, SnappingKeepsThePointsHeightUnlessAsked) {
  TopView t(100, 100, 16);
  t.vp.snapSize = 0.5;
  double p[3] = {1.2, -0.74, 0.3};
  SnapPointToGrid(&t.vp, p, 1, 1, 0);
  EXPECT_DOUBLE_EQ(p[0], 1.0);
  EXPECT_DOUBLE_EQ(p[1], -0.5);
  EXPECT_DOUBLE_EQ(p[2], 0.3);
  SnapPointToGridAll(&t.vp, p);
  EXPECT_DOUBLE_EQ(p[2], 0.5);
  // Along a line parallel to x only the grid line parallel to y crosses.
  const double base[3] = {0, 0.2, 0};
  double q[3] = {1.3, 0.2, 2.0};
  SnapOrthoPointToGrid(&t.vp, base, q);
  EXPECT_NEAR(q[0], 1.5, 1e-12);
  EXPECT_NEAR(q[1], 0.2, 1e-12);
  EXPECT_NEAR(q[2], 2.0, 1e-12);
}

// ---- Surface wireframes ----

// A frame buffer of w x h selected as the raster target of a tilted view.
struct RasterView {
  Viewport vp{};
  std::vector<uint8_t> pixels;
  std::vector<uint8_t *> rows;
  RasterView(int32_t w, int32_t h) : pixels((size_t)w * h), rows(h) {
    vp.width = w, vp.height = h, vp.stride = w, vp.projection = VIEW_PARALLEL;
    vp.lens = 7.0, vp.distance = 100.0, vp.tilt = 0.6, vp.turn = 0.4;
    vp.cplane.xaxis[0] = 1.0, vp.cplane.yaxis[1] = 1.0;
    for (int32_t y = 0; y < h; ++y) rows[y] = pixels.data() + (size_t)y * w;
    vp.rows = rows.data();
    SetupViewportForOutput(&vp);
    SetRasterTarget(&vp);
    SetRasterColor(9);
    if (!LineRoutineTable) InitLineRoutineTable();
  }
};

int LitCount(const RasterView &r) {
  int n = 0;
  for (uint8_t b : r.pixels) n += b != 0;
  return n;
}

TEST(Primitives, MarkersOutsideTheClipRectangleDrawNothing) {
  RasterView r(100, 80);
  // A world point whose projection lands at a chosen screen position.
  auto at = [&](double sx, double sy, double p[3]) {
    double s[2] = {sx, sy}, q[3];
    ScreenToViewPlane(s, &r.vp, q);
    // A parallel view maps the view plane straight to the screen.
    memcpy(p, q, sizeof q);
  };
  double p[3], s[2];
  at(r.vp.clipRect[2] + 1.0, 40, p);
  ASSERT_EQ(WorldToScreen(p, s, &r.vp), 1);
  ASSERT_NEAR(s[0], r.vp.clipRect[2] + 1.0, 1e-9);
  DrawPointMarker(&r.vp, p, DRAW_RASTER);
  DrawGripMarker(&r.vp, p, DRAW_RASTER);
  EXPECT_EQ(LitCount(r), 0);
  at(50, 40, p);
  DrawPointMarker(&r.vp, p, DRAW_RASTER);
  EXPECT_EQ(LitCount(r), 25);
  EXPECT_EQ(r.rows[40][50], MARKER_FILL_INDEX);
  EXPECT_EQ(r.rows[38][48], 9);
  // Nothing in a hidden viewport.
  r.pixels.assign(r.pixels.size(), 0);
  r.vp.hidden = 1;
  DrawPointMarker(&r.vp, p, DRAW_RASTER);
  EXPECT_EQ(LitCount(r), 0);
}

TEST(Primitives, LinesAndArrowsIntoTheFrameBuffer) {
  RasterView r(100, 80);
  double seg[2][3];
  double s0[2] = {10, 10}, s1[2] = {60, 10};
  ScreenToViewPlane(s0, &r.vp, seg[0]);
  ScreenToViewPlane(s1, &r.vp, seg[1]);
  DrawLine3d(&r.vp, seg, DRAW_RASTER);
  EXPECT_EQ(LitCount(r), 51);
  r.pixels.assign(r.pixels.size(), 0);
  DrawDashedLine3d(&r.vp, seg, DRAW_RASTER, 5);
  EXPECT_EQ(LitCount(r), 11);
  r.pixels.assign(r.pixels.size(), 0);
  // An arrow of no direction draws nothing; one of 30 pixels draws a shaft
  // and two barbs ending 0.2 of it back from the tip.
  const double same[2][3] = {{seg[0][0], seg[0][1], seg[0][2]}, {seg[0][0], seg[0][1], seg[0][2]}};
  DrawArrow(&r.vp, same, DRAW_RASTER, 30);
  EXPECT_EQ(LitCount(r), 0);
  DrawArrow(&r.vp, seg, DRAW_RASTER, 30);
  EXPECT_EQ(r.rows[10][40], 9);
  EXPECT_EQ(r.rows[10][41], 0);
  auto anyLit = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (r.rows[y][x]) return true;
    return false;
  };
  // The barbs lean back from the tip to both sides of the shaft.
  EXPECT_TRUE(anyLit(33, 38, 11, 14));
  EXPECT_TRUE(anyLit(33, 38, 6, 9));
  EXPECT_FALSE(anyLit(41, 99, 0, 79));
}

// Screen points of the iso-curves at the parameters, 400 samples each.
std::vector<std::array<double, 2>> IsoSamples(const Viewport &vp, const AF_NURB_SRF &s,
                                              const std::vector<double> &us,
                                              const std::vector<double> &vs) {
  std::vector<std::array<double, 2>> out;
  auto add = [&](double u, double v) {
    const std::vector<double> p = DefinitionSrfPoint(s, u, v);
    std::array<double, 2> q;
    WorldToScreen(p.data(), q.data(), &vp);
    out.push_back(q);
  };
  for (double u : us)
    for (int i = 0; i <= 400; ++i) add(u, i / 400.0);
  for (double v : vs)
    for (int i = 0; i <= 400; ++i) add(i / 400.0, v);
  return out;
}

TEST(Wireframe, DensitiesDrawTheBoundariesKnotLinesAndMiddles) {
  std::mt19937_64 rng(5);
  OwnedSrf multi = RandomSurface(rng, 3, 0, 4, 3, {0.25, 0.5}, {0.6});
  OwnedSrf single = RandomSurface(rng, 3, 1, 4, 4, {}, {});
  const struct {
    const char *name;
    OwnedSrf *srf;
    int32_t density;
    std::vector<double> us, vs;  // the iso-curves expected at u = .. and v = ..
  } cases[] = {
      {"boundaries", &multi, -1, {0, 1}, {0, 1}},
      {"knot lines", &multi, 0, {0, 0.25, 0.5, 1}, {0, 0.6, 1}},
      {"single span, density 1", &single, 1, {0, 0.5, 1}, {0, 0.5, 1}},
      {"multi span, density 1", &multi, 1, {0, 0.25, 0.5, 1}, {0, 0.6, 1}},
      {"density 2", &multi, 2, {0, 0.125, 0.25, 0.375, 0.5, 0.75, 1}, {0, 0.3, 0.6, 0.8, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    RasterView r(300, 300);
    DrawNurbSurfaceWireframe(&r.vp, &c.srf->s, c.density, DRAW_RASTER);
    const auto samples = IsoSamples(r.vp, c.srf->s, c.us, c.vs);
    // Every lit pixel lies on an expected iso-curve: chords within the
    // one-pixel flatness, the pixel rule's half pixel and the samples'
    // spacing; the nearest other iso-curve lies tens of pixels away.
    int lit = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        if (!r.rows[y][x]) continue;
        ++lit;
        double best = 1e9;
        for (const auto &q : samples) best = fmin(best, hypot(q[0] - x, q[1] - y));
        ASSERT_LT(best, 2.5) << x << "," << y;
      }
    EXPECT_GT(lit, 300);
    // Every expected curve is drawn: its on-screen samples have ink near.
    for (const auto &q : samples) {
      if (q[0] < 2 || q[1] < 2 || q[0] > 297 || q[1] > 297) continue;
      bool near = false;
      for (int dy = -2; dy <= 2 && !near; ++dy)
        for (int dx = -2; dx <= 2 && !near; ++dx)
          near = r.rows[(int)q[1] + dy][(int)q[0] + dx] != 0;
      ASSERT_TRUE(near) << q[0] << "," << q[1];
    }
  }
}

}  // namespace
