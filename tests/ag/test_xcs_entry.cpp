/* test_xcs_entry.cpp: the curve/surface entry on analytic surfaces: lines
 * and a cubic through spheres, cylinders and planes, checked against the
 * closed-form crossings, with their side codes. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"

namespace {

// Gives a unique_ptr ownership of a header, so the list behind it is released even when an ASSERT
// leaves the test early.
struct HeaderDeleter {
  // ag_db_xcsh takes the address of a header pointer; here that is the address of the by-value
  // parameter, not of the pointer held by the unique_ptr.
  void operator()(AG_XCS_HEADER *h) const { ag_db_xcsh(&h); }
};
typedef std::unique_ptr<AG_XCS_HEADER, HeaderDeleter> HdrPtr;

// Copies the header's ring of points into a vector, in list order. The pointers are borrowed: they
// must not be used once the header is gone.
std::vector<AG_CSXD *> Points(AG_XCS_HEADER *h) {
  std::vector<AG_CSXD *> out;
  // The list is circular, so the walk ends when next leads back to csxd0, not at a null. A lone
  // point whose next is itself is taken once, and an empty header gives an empty vector.
  for (AG_CSXD *p = h->csxd0; p; p = p->next == h->csxd0 ? nullptr : p->next) out.push_back(p);
  return out;
}

/* Parameters s in [0, 1] where |P + s D - M|^2 = rho(z)^2 for the quadric
 * x^2 + y^2 (+ z^2 when sphere) = r^2 about the origin. */
std::vector<double> LineRoots(const double *P, const double *D, double r, bool sphere) {
  // With n = 2 the z terms drop out, which makes the cylinder endless: a root beyond the ends of a
  // finite patch would still be returned.
  const int n = sphere ? 3 : 2;
  double a = 0, b = 0, c = -r * r;
  for (int k = 0; k < n; k++) {
    a += D[k] * D[k];
    b += 2 * P[k] * D[k];
    c += P[k] * P[k];
  }
  std::vector<double> out;
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return out;
  // b and the copied-sign root have the same sign, so their sum loses no digits to cancellation.
  // The second root then comes from the product of the roots, c / a, as c / q.
  const double q = -0.5 * (b + copysign(sqrt(disc), b));
  for (double s : {q / a, c / q})
    if (s >= 0 && s <= 1) out.push_back(s);
  // The sign of b decides which root comes first. For the first sphere case b = -16.06 and q is
  // about 11.78, giving 0.732 before 0.266, while the points are compared in rising t.
  std::sort(out.begin(), out.end());
  return out;
}

/* The signed distance's code of a point clearly off the surface. */
int SideAt(AG_SURFACE *srf, const double *X) {
  int f = 0;
  // A distance of exactly zero would come out as -1, hence the need for a point clearly off the
  // surface.
  return ag_d_pt_srf_spec(X, srf, &f) > 0 ? 1 : -1;
}

/* Lines through quadrics cross at the closed-form roots, with codes
 * taken from the surface's own sign before and after each crossing. */
TEST(XcsEntry, LinesThroughQuadricsGiveTheClosedFormRoots) {
  // r and sphere restate what spec builds, because LineRoots sees only them; a changed spec needs
  // both changed with it.
  struct Case {
    const char *name;
    SrfSpec spec;
    double r;
    bool sphere;
    double P[3], D[3];
  } cases[] = {
      {"sphere", SphereSpec(1.0), 1.0, true, {-2, 0.3, 0.2}, {4, 0.1, -0.3}},
      {"sphere off-centre chord", SphereSpec(2.0), 2.0, true, {-3, -1, 1}, {5, 2.5, -0.5}},
      {"cylinder", CylinderSpec(0.8, 2.0), 0.8, false, {-2, 0.3, 0.4}, {4, 0.1, 0.9}},
  };
  for (Case &c : cases) {
    SrfPtr srf = ReadSurface(c.spec);
    ASSERT_TRUE(srf) << c.name;
    // The line ends at P + D over [0, 1], so the curve parameter t equals the s that LineRoots
    // returns.
    const double P1[3] = {c.P[0] + c.D[0], c.P[1] + c.D[1], c.P[2] + c.D[2]};
    CurvePtr crv(MakeCurve(3, {MakeLine(3, {c.P[0], c.P[1], c.P[2]}, {P1[0], P1[1], P1[2]}, 0, 1)}));
    HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
    // Starts at a value other than the expected 0, so the check below passes only if the call
    // writes status.
    int status = -1;
    EXPECT_EQ(ag_x_cs_eps(h.get(), &status), 1) << c.name;
    EXPECT_EQ(status, 0) << c.name;
    const std::vector<double> want = LineRoots(c.P, c.D, c.r, c.sphere);
    std::vector<AG_CSXD *> pts = Points(h.get());
    // Must stop the test on a mismatch, since the loop indexes both vectors with the same i.
    ASSERT_EQ(pts.size(), want.size()) << c.name;
    for (size_t i = 0; i < pts.size(); i++) {
      EXPECT_NEAR(pts[i]->t, want[i], 1e-10) << c.name;
      EXPECT_LT(pts[i]->dist, 1e-10) << c.name;
      EXPECT_EQ(pts[i]->parallel, 0) << c.name;
      double X0[3], X1[3];
      // A step of 1e-3 moves about 0.004 along these lines: far more than the 1e-6 tolerance, far
      // less than the gap between the two crossings.
      ag_eval1_0(want[i] - 1e-3, crv.get(), X0);
      ag_eval1_0(want[i] + 1e-3, crv.get(), X1);
      EXPECT_EQ(pts[i]->from, SideAt(srf.get(), X0)) << c.name << " point " << i;
      EXPECT_EQ(pts[i]->to, SideAt(srf.get(), X1)) << c.name << " point " << i;
      EXPECT_EQ(pts[i]->from, -pts[i]->to) << c.name;
    }
  }
}

TEST(XcsEntry, TangentLineTouchesTheSphereOnce) {
  SrfPtr srf = ReadSurface(SphereSpec(1.0));
  ASSERT_TRUE(srf);
  // The line keeps y = 0.6 and z = 0.8, and 0.36 + 0.64 = 1, so it touches the unit sphere only at
  // x = 0, halfway along.
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {-2, 0.6, 0.8}, {2, 0.6, 0.8}, 0, 1)}));
  HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
  int status = -1;
  ag_x_cs_eps(h.get(), &status);
  EXPECT_EQ(status, 0);
  std::vector<AG_CSXD *> pts = Points(h.get());
  ASSERT_EQ(pts.size(), 1u);
  // Looser than for crossings: near a tangency the distance grows with the square of the parameter
  // error, so t is less sharply determined.
  EXPECT_NEAR(pts[0]->t, 0.5, 1e-8);
  EXPECT_EQ(pts[0]->parallel, 1);
  EXPECT_EQ(pts[0]->from, pts[0]->to);
  // 0.36 + 0.81 = 1.17 lies outside the sphere, the side the line is on both before and after the
  // touch.
  const double out[3] = {0, 0.6, 0.9};
  EXPECT_EQ(pts[0]->from, SideAt(srf.get(), out));
}

/* The plane z = 0 over [0, 2]^2. */
SrfPtr PlanePatch() {
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0, 2, 0}, P11[3] = {2, 2, 0};
  return ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE));
}

TEST(XcsEntry, PlaneCrossingsStartsAndMisses) {
  SrfPtr srf = PlanePatch();
  ASSERT_TRUE(srf);
  // In from and to, 99 means the expected code is worked out from the surface's sign in the loop.
  // Rows with count 0 use none of the later fields.
  struct Case {
    const char *name;
    std::vector<double> P0, P1;
    int count;
    double t;
    int from, to;
  } cases[] = {
      {"crossing downward", {1, 0.5, 1}, {1.2, 0.7, -1}, 1, 0.5, 99, 99},
      {"starting on the plane", {1, 0.5, 0}, {1, 0.7, 1}, 1, 0.0, AG_CSX_CURVE_END, 99},
      {"ending on the plane", {1, 0.5, 1}, {1, 0.7, 0}, 1, 1.0, 99, AG_CSX_CURVE_END},
      {"missing the box", {5, 5, 1}, {6, 7, -1}, 0, 0, 0, 0},
      {"beside the patch", {3, 1, 1}, {3, 1, -1}, 0, 0, 0, 0},
  };
  for (Case &c : cases) {
    CurvePtr crv(MakeCurve(3, {MakeLine(3, c.P0, c.P1, 0, 1)}));
    HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
    int status = -1;
    ag_x_cs_eps(h.get(), &status);
    EXPECT_EQ(status, 0) << c.name;
    std::vector<AG_CSXD *> pts = Points(h.get());
    ASSERT_EQ((int)pts.size(), c.count) << c.name;
    // A miss leaves no pts[0] to look at.
    if (!c.count) continue;
    EXPECT_NEAR(pts[0]->t, c.t, 1e-12) << c.name;
    const int from = c.from != 99 ? c.from : SideAt(srf.get(), c.P0.data());
    EXPECT_EQ(pts[0]->from, from) << c.name;
    if (c.to != 99) {
      EXPECT_EQ(pts[0]->to, c.to) << c.name;
    } else {
      // If from was also 99 the curve crosses, so the far side is the opposite sign. If it started
      // on the plane there is no earlier side to negate, and the end point P1 supplies the sign.
      EXPECT_EQ(pts[0]->to, c.from == 99 ? -from : SideAt(srf.get(), c.P1.data())) << c.name;
    }
  }
}

/* A cubic running unevenly along a straight line through the sphere:
 * the crossings are the line's, wherever they fall in the two spans. */
TEST(XcsEntry, CubicAlongALineCrossesTheSphereAtTheLinePoints) {
  SrfPtr srf = ReadSurface(SphereSpec(1.0));
  ASSERT_TRUE(srf);
  const double P[3] = {-1.5, 0.2, 0.1}, D[3] = {3.2, -0.1, 0.3};
  // Uneven, rising positions of the five control points along the line. The curve stays on the
  // line and never turns back, but its parameter is no longer the line's s.
  const double s[5] = {0.0, 0.05, 0.3, 0.7, 1.0};
  std::vector<double> pts;
  for (double si : s)
    for (int k = 0; k < 3; k++) pts.push_back(P[k] + si * D[k]);
  CurvePtr crv(MakeCurve(3, {MakeClamped(3, 3, pts)}));
  ASSERT_TRUE(crv);
  HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
  int status = -1;
  ag_x_cs_eps(h.get(), &status);
  EXPECT_EQ(status, 0);
  const std::vector<double> want = LineRoots(P, D, 1.0, true);
  std::vector<AG_CSXD *> got = Points(h.get());
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    // Compares positions because t and s differ here; want[i] is a line parameter, not a curve
    // parameter.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(got[i]->C[k], P[k] + want[i] * D[k], 1e-10);
    EXPECT_LT(got[i]->dist, 1e-10);
    EXPECT_EQ(got[i]->from, -got[i]->to);
    EXPECT_EQ(abs(got[i]->from), 1);
  }
  if (got.size() == 2) {
    EXPECT_LT(got[0]->t, got[1]->t);
  }
}

/* A surface of no analytic type goes through the subdivision path: the
 * cylinder's NURBS form marked general gives the closed-form crossings. */
TEST(XcsEntry, OtherSurfacesGoThroughSubdivisionAndMissingPartsDoNothing) {
  SrfPtr srf = ReadSurface(CylinderSpec(0.8, 2.0));
  SrfPtr cyl = ReadSurface(CylinderSpec(0.8, 2.0));
  ASSERT_TRUE(srf && cyl);
  // Only this copy loses its type; cyl is read separately so that it keeps the analytic one for
  // comparison.
  srf->stype = 0;
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {-2, 0.3, 0.4}, {2, 0.4, 1.3}, 0, 1)}));
  HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
  HdrPtr hc(ag_bld_xcsh(crv.get(), cyl.get(), 1e-6, nullptr));
  int status = -1, sc = -1;
  EXPECT_EQ(ag_x_cs_eps(h.get(), &status), 1);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ag_x_cs_eps(hc.get(), &sc), 1);
  EXPECT_EQ(sc, 0);
  // Both lists are merged before Points collects from them, so the counts compare like with like
  // and no pointer is held across the merge.
  ag_csxd_merge_pts(h.get());
  ag_csxd_merge_pts(hc.get());
  const std::vector<AG_CSXD *> a = Points(h.get()), b = Points(hc.get());
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (int i = 0; i < 2; i++) {
    EXPECT_NEAR(a[i]->t, b[i]->t, 1e-10);
    EXPECT_EQ(a[i]->from, b[i]->from);
    EXPECT_EQ(a[i]->to, b[i]->to);
  }
  // A header without a curve is accepted and reports no result with status 0; a null header also
  // returns 0.
  HdrPtr none(ag_bld_xcsh(nullptr, srf.get(), 1e-6, nullptr));
  EXPECT_EQ(ag_x_cs_eps(none.get(), &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ag_x_cs_eps(nullptr, &status), 0);
}

}  // namespace

namespace {

/* A segment lying in the plane: only its ends, running within between. */
/* A segment lying in the plane and leaving the patch across its edge
 * u = umax: the knot-line crossing marks where it leaves. */
TEST(XcsEntry, SegmentInThePlaneLeavingAcrossAnEdgeStopsThere) {
  SrfPtr srf = PlanePatch();
  ASSERT_TRUE(srf);
  // x = 1 + 2t reaches the patch edge x = 2 at t = 0.5, where y = 1.25. The curve's own end at x =
  // 3 is off the patch and gives no point.
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {1, 1, 0}, {3, 1.5, 0}, 0, 1)}));
  HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
  int status = -1;
  ag_x_cs_eps(h.get(), &status);
  EXPECT_EQ(status, 0);
  ag_csxd_merge_pts(h.get());
  std::vector<AG_CSXD *> pts = Points(h.get());
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0]->t, 0.0);
  EXPECT_NEAR(pts[1]->t, 0.5, 1e-12);
  EXPECT_NEAR(pts[1]->C[1], 1.25, 1e-12);
  EXPECT_EQ(pts[1]->at_u_knot, 1);
  EXPECT_EQ(pts[0]->from, AG_CSX_CURVE_END);
  EXPECT_EQ(pts[0]->to, AG_CSX_WITHIN);
  EXPECT_EQ(pts[1]->from, AG_CSX_WITHIN);
  // 2 is the edge-exit code: the curve goes on past this point, so it is not AG_CSX_CURVE_END.
  EXPECT_EQ(pts[1]->to, 2);
}

TEST(XcsEntry, SegmentInThePlaneGivesItsEndsWithinBetween) {
  SrfPtr srf = PlanePatch();
  ASSERT_TRUE(srf);
  // Both ends lie inside the patch, so neither point gets an edge code and the outer codes are
  // those of the curve's ends.
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {0.5, 0.5, 0}, {1.5, 1.0, 0}, 0, 1)}));
  HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
  int status = -1;
  ag_x_cs_eps(h.get(), &status);
  EXPECT_EQ(status, 0);
  std::vector<AG_CSXD *> pts = Points(h.get());
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0]->t, 0.0);
  EXPECT_EQ(pts[1]->t, 1.0);
  EXPECT_EQ(pts[0]->from, AG_CSX_CURVE_END);
  EXPECT_EQ(pts[0]->to, AG_CSX_WITHIN);
  EXPECT_EQ(pts[1]->from, AG_CSX_WITHIN);
  EXPECT_EQ(pts[1]->to, AG_CSX_CURVE_END);
}

/* A line through the cone x^2 + y^2 = (0.5 + 0.5 z)^2, 0 <= z <= 2. */
TEST(XcsEntry, LineThroughAConeGivesTheQuadraticRoots) {
  SrfPtr srf = ReadSurface(ConeSpec(0.5, 1.5, 2.0));
  ASSERT_TRUE(srf);
  const double P[3] = {-2, 0.3, 0.4}, D[3] = {4, 0.1, 0.9};
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {P[0], P[1], P[2]},
                                      {P[0] + D[0], P[1] + D[1], P[2] + D[2]}, 0, 1)}));
  HdrPtr h(ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr));
  int status = -1;
  ag_x_cs_eps(h.get(), &status);
  EXPECT_EQ(status, 0);
  // The cone's radius along the line is e0 + s e1, here 0.7 + 0.45 s. It varies with s, so
  // LineRoots with its fixed r does not apply, and e0 and e1 enter all three coefficients.
  const double e0 = 0.5 + 0.5 * P[2], e1 = 0.5 * D[2];
  const double a = D[0] * D[0] + D[1] * D[1] - e1 * e1,
               b = 2 * (P[0] * D[0] + P[1] * D[1] - e0 * e1),
               c = P[0] * P[0] + P[1] * P[1] - e0 * e0;
  const double q = -0.5 * (b + copysign(sqrt(b * b - 4 * a * c), b));
  std::vector<double> want;
  for (double s : {q / a, c / q})
    if (s >= 0 && s <= 1) want.push_back(s);
  std::sort(want.begin(), want.end());
  // Guards the closed form itself: the roots are about 0.307 and 0.741, and the radius stays
  // positive over [0, 1], so neither belongs to the mirrored half of the cone.
  ASSERT_EQ(want.size(), 2u);
  std::vector<AG_CSXD *> pts = Points(h.get());
  ASSERT_EQ(pts.size(), want.size());
  for (size_t i = 0; i < pts.size(); i++) {
    EXPECT_NEAR(pts[i]->t, want[i], 1e-10);
    EXPECT_EQ(pts[i]->from, -pts[i]->to);
  }
}

}  // namespace
