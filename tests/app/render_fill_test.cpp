// The quick renderer's fixed-point filler and its screen clipping on a
// private frame buffer: the fixed-point primitives, the fill rule (shared
// edges written once, the right end and the bottom row never), depth ties,
// and random triangles against a brute-force coverage reference.
#include <array>
#include <memory>
#include <random>

#include "render/scan_fill.h"
#include "render_fixtures.h"

using namespace render_fixtures;

namespace {

// Brute-force coverage of the triangle's rows top .. bottom - 1 with the
// span rule: pixel (x, y) holds the sample point (x + 0.5, y).  Pixels
// whose sample lies within tol of an edge count as either.
struct Coverage {
  int32_t mismatches = 0, agreed = 0;
};

Coverage CompareWithReference(const FillTarget &t, const std::vector<std::array<double, 2>> &poly,
                              double xmin, double xmax, double ymin, double ymax, double tol) {
  Coverage c;
  double top = 1e300, bottom = -1e300;
  for (const auto &p : poly) top = std::min(top, p[1]), bottom = std::max(bottom, p[1]);
  for (int32_t y = 0; y < t.vp->height; ++y)
    for (int32_t x = 0; x < t.vp->width; ++x) {
      const double px = x + 0.5, py = y;
      double margin;
      const bool in = InsideConvex(poly, px, py, &margin) && py >= top && py < bottom &&
                      px >= xmin && px < xmax && py >= ymin && py < ymax;
      const double border = std::min({fabs(px - xmin), fabs(px - xmax), fabs(py - ymin), fabs(py - ymax),
                                      fabs(py - top), fabs(py - bottom)});
      const bool drawn = t.At(x, y) != 0;
      if (drawn == in) ++c.agreed;
      else if (margin > tol && border > tol) ++c.mismatches;
    }
  return c;
}

}  // namespace

TEST(RenderFixedPoint, MultiplyRoundsAndTheTableHoldsReciprocals) {
  EXPECT_EQ(FixedMul(65536, 65536), 65536);
  EXPECT_EQ(FixedMul(-1, 32768), 0);
  EXPECT_EQ(FixedMul(3 * 65536, -2 * 65536), -6 * 65536);
  ASSERT_EQ(InitReciprocalTable(), 1);
  EXPECT_EQ(g_ReciprocalTable[0], 0);
  EXPECT_EQ(g_ReciprocalTable[1], 65536);
  EXPECT_EQ(g_ReciprocalTable[3], 21845);
  EXPECT_EQ(g_ReciprocalTableSize, RECIPROCAL_TABLE_SIZE);
  // Past the table the reciprocal is computed, never read beyond the end.
  EXPECT_EQ(ReciprocalOf(3000), (int32_t)(65536.0 / 3000));
  EXPECT_EQ(ReciprocalOf(-3), 21845);
  ASSERT_EQ(ReserveReciprocalTable(3001), 1);
  EXPECT_EQ(g_ReciprocalTable[3000], (int32_t)(65536.0 / 3000));
  FreeReciprocalTable();
  EXPECT_EQ(g_ReciprocalTable, nullptr);
  EXPECT_EQ(ReciprocalOf(3), 21845);
}

TEST(RenderScanFill, FlatTrianglesDrawNothingAndOneRowHighDrawsOneRow) {
  FillTarget t(40, 20);
  SetScanFillTarget(t.vp);
  ScanVertex a = Corner(2, 5), b = Corner(30, 5), c = Corner(15, 5);
  ScanFillTriangle(&a, &b, &c);
  EXPECT_EQ(t.Covered(), 0);
  c = Corner(15, 6);
  ScanFillTriangle(&a, &b, &c);
  int32_t rows = 0;
  for (int32_t y = 0; y < 20; ++y) {
    int32_t n = 0;
    for (int32_t x = 0; x < 40; ++x) n += t.At(x, y) != 0;
    if (n) {
      ++rows;
      EXPECT_EQ(y, 5);
      EXPECT_EQ(n, 28);  // columns 2 .. 29: the right end is left out
    }
  }
  EXPECT_EQ(rows, 1);
}

TEST(RenderScanFill, TrianglesSharingAnEdgeWriteEachPixelOnceAndMakeTheQuad) {
  const ScanVertex q[4] = {Corner(3, 2), Corner(37, 6), Corner(30, 27), Corner(6, 22)};
  FillTarget one(40, 30), two(40, 30), quad(40, 30);
  SetScanFillTarget(one.vp);
  ScanFillTriangle(&q[0], &q[1], &q[2]);
  SetScanFillTarget(two.vp);
  ScanFillTriangle(&q[0], &q[2], &q[3]);
  SetScanFillTarget(quad.vp);
  ScanFillPolygon(q, 4);
  int32_t both = 0, either = 0, differ = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool a = one.At(x, y), b = two.At(x, y);
      both += a && b;
      either += a || b;
      differ += (a || b) != (quad.At(x, y) != 0);
    }
  EXPECT_EQ(both, 0);
  EXPECT_GT(either, 500);
  EXPECT_EQ(differ, 0);
}

TEST(RenderScanFill, EqualDepthsLetTheLaterFaceWin) {
  FillTarget t(20, 20);
  SetScanFillTarget(t.vp);
  ScanVertex a = Corner(1, 1, 5, 40), b = Corner(18, 2, 5, 40), c = Corner(8, 18, 5, 40);
  ScanFillTriangle(&a, &b, &c);
  a.colour = b.colour = c.colour = 9 * FIXED_ONE;
  ScanFillTriangle(&a, &b, &c);
  EXPECT_EQ(t.At(8, 6), 9);
  EXPECT_EQ(t.DepthAt(8, 6), 40);
  // A farther face does not get through.
  a.colour = b.colour = c.colour = 3 * FIXED_ONE;
  a.depth = b.depth = c.depth = 41 * FIXED_ONE;
  ScanFillTriangle(&a, &b, &c);
  EXPECT_EQ(t.At(8, 6), 9);
}

TEST(RenderScanFill, GouraudColourAndDepthFollowTheCorners) {
  FillTarget t(64, 8);
  SetScanFillTarget(t.vp);
  ScanVertex v[4] = {Corner(0, 0, 10, 0), Corner(64, 0, 74, 6400), Corner(64, 8, 74, 6400),
                     Corner(0, 8, 10, 0)};
  ScanFillPolygon(v, 4);
  for (int32_t x = 0; x < 64; x += 9) {
    EXPECT_NEAR(t.At(x, 3), 10 + x, 1) << x;
    EXPECT_NEAR(t.DepthAt(x, 3), 100 * x, 1) << x;
  }
}

TEST(RenderScanFill, RandomTrianglesMatchTheBruteForceCoverage) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> X(0, 79), Y(0, 59);
  FillTarget t(80, 60);
  SetScanFillTarget(t.vp);
  int32_t agreed = 0;
  for (int i = 0; i < 200; ++i) {
    t.Clear();
    const ScanVertex a = Corner(X(rng), Y(rng)), b = Corner(X(rng), Y(rng)), c = Corner(X(rng), Y(rng));
    ScanFillTriangle(&a, &b, &c);
    const std::vector<std::array<double, 2>> poly = {{{(double)a.x, (double)a.y}},
                                                      {{(double)b.x, (double)b.y}},
                                                      {{(double)c.x, (double)c.y}}};
    const Coverage cov = CompareWithReference(t, poly, -1e9, 1e9, -1e9, 1e9, 0.02);
    EXPECT_EQ(cov.mismatches, 0) << i;
    agreed += cov.agreed;
  }
  EXPECT_GT(agreed, 0);
}

// Every row of the target in a heap block of exactly its width, so that a
// span writing past the row's end is caught by the sanitizer.  Rectangles
// whose colour and depth vary along x only make each row one span, which
// must equal DrawDepthSpan's pixel-by-pixel result on a copy of the row,
// over depths already there that pass and fail at random.
TEST(RenderScanFill, RowSpansEqualTheSpanContractUpToTheRowsEnd) {
  const int32_t W = 53, H = 40;
  std::mt19937 rng(29);
  std::vector<std::unique_ptr<uint8_t[]>> pix;
  std::vector<std::unique_ptr<uint16_t[]>> dep;
  std::vector<uint8_t *> rows;
  for (int32_t y = 0; y < H; ++y) {
    pix.emplace_back(new uint8_t[W]);
    dep.emplace_back(new uint16_t[W]);
    rows.push_back(pix.back().get());
  }
  // One block for the depth rows is what the viewport holds: the last row
  // is still a block of its own end.
  std::unique_ptr<uint16_t[]> depth(new uint16_t[(size_t)W * H]);
  Viewport *vp = (Viewport *)calloc(1, sizeof *vp);
  vp->hidden = 1;
  vp->width = vp->zWidth = W;
  vp->height = vp->zHeight = H;
  vp->stride = W;
  vp->rows = rows.data();
  vp->zBuffer = depth.get();
  SetScanFillTarget(vp);
  int32_t passed = 0, failed = 0;
  for (int i = 0; i < 400; ++i) {
    for (int32_t k = 0; k < W * H; ++k) depth[(size_t)k] = (uint16_t)(rng() % 3000);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) rows[(size_t)y][x] = (uint8_t)(rng() % 7);
    const int32_t x1 = i % 3 == 0 ? W : 1 + (int32_t)(rng() % W);
    const int32_t x0 = (int32_t)(rng() % x1), y0 = (int32_t)(rng() % (H - 1)), y1 = y0 + 1 + (int32_t)(rng() % 3);
    const int32_t c0 = (int32_t)(rng() % (300 * FIXED_ONE)), c1 = (int32_t)(rng() % (300 * FIXED_ONE));
    const int32_t z0 = (int32_t)(rng() % (3000 * FIXED_ONE)), z1 = (int32_t)(rng() % (3000 * FIXED_ONE));
    std::vector<uint8_t> wantPix((size_t)W * H);
    const std::vector<uint16_t> before(depth.get(), depth.get() + (size_t)W * H);
    std::vector<uint16_t> wantDepth = before;
    for (int32_t y = 0; y < H; ++y) {
      std::copy(rows[(size_t)y], rows[(size_t)y] + W, wantPix.begin() + (size_t)y * W);
      if (y >= y0 && y < std::min(y1, H))
        DrawDepthSpan(wantPix.data() + (size_t)y * W, wantDepth.data() + (size_t)y * W, x0 * FIXED_ONE,
                      x1 * FIXED_ONE, c0, c1, z0, z1);
    }
    const ScanVertex v[4] = {Corner(x0, y0, 0, 0), Corner(x1, y0, 0, 0), Corner(x1, y1, 0, 0), Corner(x0, y1, 0, 0)};
    ScanVertex q[4];
    for (int k = 0; k < 4; ++k) {
      q[k] = v[k];
      q[k].colour = k == 0 || k == 3 ? c0 : c1;
      q[k].depth = k == 0 || k == 3 ? z0 : z1;
    }
    if (y1 > H) continue;
    ScanFillPolygon(q, 4);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        ASSERT_EQ(rows[(size_t)y][x], wantPix[(size_t)y * W + x]) << i << " " << x << "," << y;
        ASSERT_EQ(depth[(size_t)y * W + x], wantDepth[(size_t)y * W + x]) << i << " " << x << "," << y;
        if (y >= y0 && y < y1 && x >= x0 && x < x1)
          (wantDepth[(size_t)y * W + x] == before[(size_t)y * W + x] ? failed : passed)++;
      }
  }
  SetScanFillTarget(nullptr);
  free(vp);
  // Both outcomes of the depth test were met many times.
  EXPECT_GT(passed, 1000);
  EXPECT_GT(failed, 1000);
}

TEST(RenderScreenClip, RandomClippedTrianglesCoverTheirPartInsideTheScreen) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> X(-60, 140), Y(-50, 110);
  FillTarget t(80, 60);
  SetScanFillTarget(t.vp);
  int32_t drawnCases = 0;
  for (int i = 0; i < 200; ++i) {
    t.Clear();
    ScanVertex v[3];
    std::vector<std::array<double, 2>> poly;
    for (ScanVertex &p : v) {
      const double sx = X(rng), sy = Y(rng);
      p = Corner(0, 0);
      p.sx = sx, p.sy = sy;
      p.clipCode = ScreenClipCode(sx, sy, 80, 60, &p.x, &p.y);
      poly.push_back({{sx, sy}});
    }
    if (v[0].clipCode & v[1].clipCode & v[2].clipCode) continue;
    if (v[0].clipCode | v[1].clipCode | v[2].clipCode)
      FillClippedTriangle(&v[0], &v[1], &v[2], 0, 0.0, 1.0);
    else
      ScanFillTriangle(&v[0], &v[1], &v[2]);
    drawnCases += t.Covered() > 0;
    // The clipped corners are rounded to whole pixels: coverage may differ
    // within a pixel of an edge or of the border.
    const Coverage cov = CompareWithReference(t, poly, 0, 79, 0, 59, 1.0);
    EXPECT_EQ(cov.mismatches, 0) << i;
  }
  EXPECT_GT(drawnCases, 50);
}

TEST(RenderScreenClip, APolygonWhollyLeftOfTheViewYieldsNoVertex) {
  FillTarget t(50, 40);
  SetScanFillTarget(t.vp);
  ScanVertex in[3];
  const double pts[3][2] = {{-30, 5}, {-2, 20}, {-10, 35}};
  for (int k = 0; k < 3; ++k) {
    in[k] = Corner(0, 0);
    in[k].sx = pts[k][0], in[k].sy = pts[k][1];
    in[k].clipCode = ScreenClipCode(in[k].sx, in[k].sy, 50, 40, &in[k].x, &in[k].y);
  }
  ScanVertex out[SCAN_CLIP_MAX_VERTICES];
  int32_t n = -1;
  EXPECT_EQ(SutherlandHodgmanClip(in, 3, out, &n), 1);
  EXPECT_EQ(n, 0);
}

TEST(RenderScreenClip, CutPointsLandOnTheBorderExactly) {
  FillTarget t(50, 40);
  SetScanFillTarget(t.vp);
  ScanVertex p = Corner(0, 0), q = Corner(0, 0), out;
  p.sx = -10.3, p.sy = 7.25, q.sx = 30.7, q.sy = 33.9;
  p.clipCode = ScreenClipCode(p.sx, p.sy, 50, 40, &p.x, &p.y);
  q.clipCode = ScreenClipCode(q.sx, q.sy, 50, 40, &q.x, &q.y);
  CalcClipInt(&p, &q, CLIP_LEFT, &out);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.clipCode, 0);
  EXPECT_NEAR(out.sx, 0.0, 1e-12);
  p.sx = 70.0;
  p.clipCode = ScreenClipCode(p.sx, p.sy, 50, 40, &p.x, &p.y);
  CalcClipInt(&p, &q, CLIP_RIGHT, &out);
  EXPECT_EQ(out.x, 49);
  EXPECT_EQ(out.clipCode, 0);
}

TEST(RenderScreenClip, ClipCodesComeFromIntegersInsideTheRangeAndDoublesBeyond) {
  int32_t x, y;
  EXPECT_EQ(ScreenClipCode(-0.4, 10, 50, 40, &x, &y), 0);  // rounds to column 0
  EXPECT_EQ(ScreenClipCode(49.6, 10, 50, 40, &x, &y), CLIP_RIGHT);
  EXPECT_EQ(ScreenClipCode(10, -0.6, 50, 40, &x, &y), CLIP_BELOW);
  EXPECT_EQ(ScreenClipCode(40000.0, 10, 50, 40, &x, &y), CLIP_RIGHT);
  EXPECT_EQ(ScreenClipCode(-40000.0, 39.2, 50, 40, &x, &y), CLIP_LEFT | CLIP_ABOVE);
  EXPECT_EQ(ScreenClipCode(NAN, 3, 50, 40, &x, &y), CLIP_SCREEN_BITS);
}
