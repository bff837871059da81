// Polylines, polygon meshes and polyface meshes through the converter:
// bulge arcs against the independent chord-and-bulge relations, widths,
// spline-fit frames, meshes, faces, and the state between polylines.
#include <gtest/gtest.h>

#include <math.h>

#include <random>

#include "dwg_convert_util.h"

using dwgconv::ConvertEntities;
using dwgconv::Rec;
using dwgconv::Conversion;
using dwgtw::EntityIn;

namespace {

// A polyline of the vertices (x, y, z, bulge) and flags, closed by SEQEND.
std::vector<EntityIn> Pline(uint16_t flags, const std::vector<std::vector<double>> &v) {
  std::vector<EntityIn> e = {dwgame::Polyline(flags)};
  for (const auto &p : v) e.push_back(dwgame::Vertex(p[0], p[1], p[2], 0, p.size() > 3 ? p[3] : 0));
  e.push_back(dwgame::Seqend());
  return e;
}

}  // namespace

TEST(DwgPolylines, ClosedPolylineOfFourHalfCircles) {
  const Conversion run = ConvertEntities("bulges.dwg", Pline(1, {{0, 0, 0, 1}, {2, 0, 0, 1}, {2, 2, 0, 1}, {0, 2, 0, 1}}));
  ASSERT_EQ(1u, run.log.recs.size());
  const Rec &k = run.log.recs[0];
  ASSERT_EQ(DWG_EXPORT_NURB, k.kind());
  const AF_NURB n = k.nurb();
  EXPECT_EQ(1, n.is_rat);
  EXPECT_EQ(3, n.order);
  // Half circles on the edges of the square, each bulging to its right
  // (outwards for this counter-clockwise square... bulge 1 runs
  // counter-clockwise from each vertex to the next): centres at the edge
  // midpoints, radius 1.
  const double centres[4][2] = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};
  double t0, t1;
  dwgconv::Domain(n, &t0, &t1);
  int on[4] = {0, 0, 0, 0};
  for (int i = 0; i <= 400; i++) {
    double p[3];
    dwgconv::CurvePoint(n, t0 + (t1 - t0) * i / 400, p);
    double best = 1e9;
    int which = -1;
    for (int c = 0; c < 4; c++) {
      const double d = fabs(hypot(p[0] - centres[c][0], p[1] - centres[c][1]) - 1.0);
      if (d < best) best = d, which = c;
    }
    EXPECT_LT(best, 1e-12) << i;
    on[which]++;
  }
  for (int c = 0; c < 4; c++) EXPECT_GT(on[c], 50) << c;
  // The curve closes on its start.
  double s[3], e[3];
  dwgconv::CurvePoint(n, t0, s);
  dwgconv::CurvePoint(n, t1, e);
  EXPECT_NEAR(s[0], e[0], 1e-12);
  EXPECT_NEAR(s[1], e[1], 1e-12);
}

// Independent check of one bulge arc: for chord c and bulge b the radius
// is c (1 + b^2) / (4 |b|), the sweep 4 atan(b), and a positive bulge
// turns counter-clockwise (its middle lies to the right of the chord).
TEST(DwgPolylines, BulgeArcsMatchChordAndBulge) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-10, 10), bulge(-3, 3);
  for (int trial = 0; trial < 40; trial++) {
    const double x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    double b = bulge(rng);
    if (fabs(b) < 0.05) b = 0.05;
    const Conversion run = ConvertEntities("bulge.dwg", Pline(0, {{x0, y0, 0, b}, {x1, y1, 0}}));
    ASSERT_EQ(1u, run.log.recs.size()) << trial;
    const AF_NURB n = run.log.recs[0].nurb();
    const double chord = hypot(x1 - x0, y1 - y0);
    const double radius = chord * (1 + b * b) / (4 * fabs(b)), sweep = 4 * atan(b);
    // The centre on the chord's perpendicular bisector, on the side that
    // makes the sweep's sense: left of the chord for b > 0 when the arc is
    // less than a half turn.
    const double mx = 0.5 * (x0 + x1), my = 0.5 * (y0 + y1);
    const double ux = (x1 - x0) / chord, uy = (y1 - y0) / chord;
    const double h = fabs(radius * cos(0.5 * sweep));  // centre to chord
    const double side = (b > 0) == (fabs(sweep) < 3.141592653589793) ? 1.0 : -1.0;
    const double cx = mx - side * h * uy, cy = my + side * h * ux;
    double t0, t1;
    dwgconv::Domain(n, &t0, &t1);
    double turned = 0, prev = 0;
    for (int i = 0; i <= 64; i++) {
      double p[3];
      dwgconv::CurvePoint(n, t0 + (t1 - t0) * i / 64, p);
      EXPECT_NEAR(radius, hypot(p[0] - cx, p[1] - cy), 1e-9 * (1 + radius)) << trial;
      const double a = atan2(p[1] - cy, p[0] - cx);
      if (i > 0) {
        double d = a - prev;
        while (d > 3.141592653589793) d -= 2 * 3.141592653589793;
        while (d < -3.141592653589793) d += 2 * 3.141592653589793;
        turned += d;
      }
      prev = a;
    }
    EXPECT_NEAR(sweep, turned, 1e-9) << trial;
  }
}

TEST(DwgPolylines, ShapesOfTheTable) {
  // Two coincident vertices: nothing.
  EXPECT_EQ(0u, ConvertEntities("same.dwg", Pline(0, {{1, 1, 0}, {1, 1, 0}})).log.recs.size());
  // A polygon mesh of 3 x 1: an order-2 curve through its vertices.
  std::vector<EntityIn> mesh31 = {dwgame::Polyline(16, 3, 1)};
  for (int i = 0; i < 3; i++) mesh31.push_back(dwgame::Vertex(i, i * i, 1, 64));
  mesh31.push_back(dwgame::Seqend());
  Conversion run = ConvertEntities("mesh31.dwg", mesh31);
  ASSERT_EQ(1u, run.log.recs.size());
  AF_NURB n = run.log.recs[0].nurb();
  ASSERT_EQ(DWG_EXPORT_NURB, run.log.recs[0].kind());
  EXPECT_EQ(2, n.order);
  ASSERT_EQ(3, n.cv_count);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(i, n.cv[3 * i]);
    EXPECT_EQ(i * i, n.cv[3 * i + 1]);
    EXPECT_EQ(1, n.cv[3 * i + 2]);
  }
  // A 4 x 5 mesh closed in M and N: 5 x 6 cvs, row by row.
  std::vector<EntityIn> mesh45 = {dwgame::Polyline(16 | 1 | 32, 4, 5)};
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 5; j++) mesh45.push_back(dwgame::Vertex(i, j, i * j, 64));
  mesh45.push_back(dwgame::Seqend());
  run = ConvertEntities("mesh45.dwg", mesh45);
  ASSERT_EQ(1u, run.log.recs.size());
  ASSERT_EQ(DWG_EXPORT_NURBSRF, run.log.recs[0].kind());
  const AF_NURB_SRF s = run.log.recs[0].srf();
  EXPECT_EQ(5, s.cv_count[0]);
  EXPECT_EQ(6, s.cv_count[1]);
  EXPECT_EQ(2, s.order[0]);
  EXPECT_EQ(2, s.order[1]);
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 6; j++) {
      const double *p = s.cv + 3 * (i * 6 + j);
      EXPECT_EQ(i % 4, p[0]);
      EXPECT_EQ(j % 5, p[1]);
    }
  for (int j = 0; j < 6; j++) EXPECT_EQ(j, s.knot[1][j]);
  // A polyface face (1, 2, 3, 0): a triangle, its fourth index unused.
  std::vector<EntityIn> pface = {dwgame::Polyline(64)};
  for (int i = 0; i < 3; i++) pface.push_back(dwgame::Vertex(i, i % 2, 0, 128 | 64));
  pface.push_back(dwgame::FaceRecord(1, 2, 3, 0));
  pface.push_back(dwgame::FaceRecord(0, 2, 3, 1));  // dropped: first index 0
  pface.push_back(dwgame::Seqend());
  run = ConvertEntities("pface.dwg", pface);
  ASSERT_EQ(1u, run.log.recs.size());
  ASSERT_EQ(DWG_EXPORT_MESH, run.log.recs[0].kind());
  EXPECT_EQ(3, run.log.recs[0].r.u.mesh.vertex_count);
  const std::vector<int32_t> face = {0, 1, 2, -1};
  EXPECT_EQ(face, run.log.recs[0].faces);
}

TEST(DwgPolylines, ConstantWidthMakesAFlatStrip) {
  std::vector<EntityIn> e = {dwgame::Polyline(0)};
  e.push_back(dwgame::Vertex(0, 0, 0, 0, 0, 2, 2));
  e.push_back(dwgame::Vertex(5, 0, 0, 0, 0, 2, 2));
  e.push_back(dwgame::Vertex(5, 4, 0, 0, 0, 2, 2));
  e.push_back(dwgame::Seqend());
  const Conversion run = ConvertEntities("wide.dwg", e);
  ASSERT_EQ(1u, run.log.recs.size());
  ASSERT_EQ(DWG_EXPORT_NURBSRF, run.log.recs[0].kind());
  const AF_NURB_SRF s = run.log.recs[0].srf();
  EXPECT_EQ(2, s.order[0]);
  EXPECT_EQ(2, s.order[1]);
  EXPECT_EQ(2, s.cv_count[0]);
  EXPECT_EQ(0.0, s.knot[0][0]);
  EXPECT_EQ(4.0, s.knot[0][1]);
  // The sides lie 1 to either side of the centre line, the corner mitred.
  const double left[3][2] = {{0, 1}, {4, 1}, {4, 4}}, right[3][2] = {{0, -1}, {6, -1}, {6, 4}};
  for (int j = 0; j < 3; j++) {
    EXPECT_NEAR(left[j][0], s.cv[3 * j], 1e-12) << j;
    EXPECT_NEAR(left[j][1], s.cv[3 * j + 1], 1e-12) << j;
    EXPECT_NEAR(right[j][0], s.cv[3 * (3 + j)], 1e-12) << j;
    EXPECT_NEAR(right[j][1], s.cv[3 * (3 + j) + 1], 1e-12) << j;
  }
}

TEST(DwgPolylines, ThePolylineStateNeverCarriesOver) {
  // The first polyline's layer is off: skipped; the second is read.
  std::vector<EntityIn> e = Pline(0, {{0, 0, 0}, {1, 0, 0}});
  e[0].e.layer = 1;
  for (EntityIn &v : e) v.e.layer = 1;
  const std::vector<EntityIn> second = Pline(0, {{0, 0, 0}, {0, 3, 0}, {2, 3, 0}});
  e.insert(e.end(), second.begin(), second.end());
  Conversion run = ConvertEntities("off.dwg", e, dwgconv::DefaultOptions(), {{"0", 7, 0}, {"OFF", -1, 0}});
  ASSERT_EQ(1u, run.log.recs.size());
  EXPECT_EQ(3, run.log.recs[0].r.u.nurb.cv_count);
  // A polyline inside a polyline: reported; the first is finished as it
  // stands and the second read whole.
  std::vector<EntityIn> nested = {dwgame::Polyline(0), dwgame::Vertex(0, 0, 0), dwgame::Vertex(1, 0, 0)};
  nested.insert(nested.end(), second.begin(), second.end());
  run = ConvertEntities("nested.dwg", nested);
  EXPECT_TRUE(run.reports.Holds("StartPolyline: already reading a polyline"));
  ASSERT_EQ(2u, run.log.recs.size());
  EXPECT_EQ(2, run.log.recs[0].r.u.nurb.cv_count);
  EXPECT_EQ(3, run.log.recs[1].r.u.nurb.cv_count);
  EXPECT_EQ(AF_SUCCESS, run.rc);
}

TEST(DwgPolylines, SplineFitFrames) {
  struct Case {
    const char *name;
    uint16_t flags, type;
    int order, cvs;
  } cases[] = {
      {"quadratic open", 4, 5, 3, 5},
      {"cubic open", 4, 6, 4, 5},
      {"cubic closed", 4 | 1, 6, 4, 8},
      {"bezier", 4, 8, 5, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<EntityIn> e = {dwgame::Polyline(c.flags, 0, 0, c.type)};
    for (int i = 0; i < 5; i++) {
      e.push_back(dwgame::Vertex(i, i % 2, 0, 16));
      e.push_back(dwgame::Vertex(i + 0.5, 7, 0, 8));  // fit-generated: ignored
    }
    e.push_back(dwgame::Seqend());
    const Conversion run = ConvertEntities("fit.dwg", e);
    ASSERT_EQ(1u, run.log.recs.size());
    const AF_NURB n = run.log.recs[0].nurb();
    EXPECT_EQ(c.order, n.order);
    EXPECT_EQ(c.cvs, n.cv_count);
    // Knots never decrease; open curves are clamped at their ends.
    for (int i = 1; i < n.order + n.cv_count - 2; i++) EXPECT_LE(n.knot[i - 1], n.knot[i]);
    if (!(c.flags & 1)) {
      double p[3];
      dwgconv::CurvePoint(n, n.knot[n.order - 2], p);
      EXPECT_NEAR(0.0, p[0], 1e-12);
      EXPECT_NEAR(0.0, p[1], 1e-12);
    }
  }
}
