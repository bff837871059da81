// Object snaps on kernel curves with the application started as zt_main
// starts it: ends and joints, middles, knots, centres, tangents and
// perpendiculars from a base point, intersections, the curve-restricted
// snaps of the point input's mode 7, and the near and intersection snaps
// against SISL.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#if ZT_HAVE_SISL
#include <sisl.h>
#endif

#include "display/ag_object.h"
#include "display/input.h"
#include "display/view.h"
#include "kobject_fixtures.h"
#include "viewport_fixture.h"

using namespace kobject_fixtures;

namespace {

// A polyline of straight pieces through the points, one piece a segment.
AG_CURVE *Polyline(const std::vector<double> &pts) {
  AF_NURB c = {3, 0, 2, (int)(pts.size() / 3), nullptr, nullptr};
  AllocNurbsCurve(&c);
  memcpy(c.cv, pts.data(), pts.size() * sizeof(double));
  for (int i = 0; i < c.cv_count; i++) c.knot[i] = i;
  AG_CURVE *crv = NurbsToAgCurveAtKnots(&c);
  FreeNurbsCurve(&c);
  return crv;
}

AG_CURVE *Circle(double cx, double cy, double r) {
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  int status = 0;
  return ag_crv_circle_crn(c, r, n, 3, &status);
}

}  // namespace

class AgSnapTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    top_ = Named("Top");
    ASSERT_NE(top_, nullptr);
    SetActiveViewport(top_);
  }
  ObjectHeader *Add(AG_OB *ob) {
    ObjectHeader *h = nullptr;
    InCommand([&] {
      h = NewAgObject(ob);
      if (h) AddObjectToDocument(h);
    });
    return h;
  }
  // The raster point of a world point in Top.
  void At(double x, double y, double z, double q[2]) {
    const double p[3] = {x, y, z};
    ASSERT_TRUE(WorldToScreen(p, q, top_));
  }
  Viewport *top_ = nullptr;
};

TEST_F(AgSnapTest, TheEndSnapOfAPolycurveOffersItsJointsAndBothEnds) {
  Add(Polyline({0, 0, 0, 4, 0, 0, 4, 4, 0, 8, 4, 0}));
  List pts, owners;
  CollectCurveEndPoints(&pts, &owners);
  EXPECT_EQ(pts.count, 6);  // three pieces, two ends each
  ListFree(&pts);
  ListFree(&owners);
  const double expected[4][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {8, 4, 0}};
  for (const auto &e : expected) {
    double q[2], out[3];
    At(e[0] + 0.05, e[1] + 0.05, 0, q);
    AG_OB *ob = nullptr;
    ASSERT_EQ(SnapToEnd(q, 50.0, out, top_, &ob), 1);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(out[k], e[k], 1e-12);
    EXPECT_EQ(ag_type(ob), AG_ID_CURVE);
  }
}

TEST_F(AgSnapTest, MiddleKnotAndCentreOfTheNearestCurve) {
  Add(Polyline({0, 0, 0, 4, 0, 0, 4, 4, 0}));
  Add(Circle(20, 0, 3));
  RunCommand(FindCommand("zea"));
  double q[2], out[3];
  At(1.0, 0.1, 0, q);
  ASSERT_EQ(SnapToMid(q, 50.0, out, top_, nullptr), 1);
  EXPECT_NEAR(out[0], 4.0, 1e-12);
  EXPECT_NEAR(out[1], 0.0, 1e-12);
  At(3.5, 0.1, 0, q);
  ASSERT_EQ(SnapToKnot(q, 50.0, out, top_, nullptr), 1);
  EXPECT_NEAR(out[0], 4.0, 1e-12);
  EXPECT_NEAR(out[1], 0.0, 1e-12);
  // The centre of a circle; a straight line has none.
  At(23.0, 0.0, 0, q);
  ASSERT_EQ(SnapToCenter(q, 50.0, out, top_), 1);
  EXPECT_NEAR(out[0], 20.0, 1e-9);
  EXPECT_NEAR(out[1], 0.0, 1e-9);
  At(1.0, 0.0, 0, q);
  EXPECT_EQ(SnapToCenter(q, 50.0, out, top_), 0);
}

TEST_F(AgSnapTest, TangentAndPerpendicularFromABasePoint) {
  Add(Circle(0, 0, 2));
  double q[2], out[3];
  At(0.0, 2.0, 0, q);
  // From (4, 0, 0) the tangent touches where the radius is perpendicular
  // to the line: x = r^2 / 4 = 1.
  const double base[3] = {4, 0, 0};
  ASSERT_EQ(TangentFromSnap(q, 50.0, out, top_, nullptr, base), 1);
  EXPECT_NEAR(out[0], 1.0, 1e-9);
  EXPECT_NEAR(out[1], sqrt(3.0), 1e-9);
  // The base point one unit above the curve's plane: no tangent.
  const double above[3] = {4, 0, 1};
  EXPECT_EQ(TangentFromSnap(q, 50.0, out, top_, nullptr, above), 0);
  // The perpendicular foot from a point outside on the ray through (1, 1).
  At(1.5, 1.5, 0, q);
  const double far[3] = {3, 3, 0};
  ASSERT_EQ(PerpendicularFromSnap(q, 50.0, out, top_, nullptr, far), 1);
  EXPECT_NEAR(out[0], sqrt(2.0), 1e-9);
  EXPECT_NEAR(out[1], sqrt(2.0), 1e-9);
}

TEST_F(AgSnapTest, SnapsRestrictedToOneCurveGiveTheirParameter) {
  ObjectHeader *h = Add(Polyline({0, 0, 0, 4, 0, 0, 4, 4, 0}));
  AG_OB *c = GetHeaderAgObject(h);
  const double a0[3] = {2, -2, 0}, a1[3] = {2, 2, 0};
  Add(LineCurve(a0, a1));
  double q[2], out[3], t = -1;
  At(3.9, 3.0, 0, q);
  ASSERT_EQ(CurveEndSnap(c, q, 50.0, top_, out, &t), 1);
  EXPECT_EQ(t, AgDomainEnd(c));
  ASSERT_EQ(CurveMidSnap(c, q, 50.0, top_, out, &t), 1);
  EXPECT_NEAR(out[0], 4.0, 1e-12);
  At(2.1, 0.1, 0, q);
  ASSERT_EQ(CurveIntersectionSnap(c, q, 50.0, top_, out, &t), 1);
  EXPECT_NEAR(out[0], 2.0, 1e-9);
  EXPECT_NEAR(t, 0.5, 1e-9);
  ASSERT_EQ(CurveNearestSnap(c, q, 50.0, top_, out, &t), 1);
  EXPECT_NEAR(out[1], 0.0, 1e-12);
  EXPECT_NEAR(out[0], 2.1, 0.05);
}

TEST_F(AgSnapTest, NearAndIntersectionSnapsAgreeWithSisl) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "SISL (libsisl-dev) is not installed";
#else
  // A line, an arc and a cubic crossing one another in z = 0.
  const double a[3] = {-1, 0.5, 0}, b[3] = {5, 0.5, 0};
  Add(LineCurve(a, b));
  Add(Circle(2, 0, 1.5));
  Add(CubicSpline(3, {0, -2, 0, 1, 3, 0, 3, -3, 0, 4, 2, 0}));
  // Every kernel curve as a SISL curve (its single spline).
  auto toSisl = [](AG_OB *crv) {
    AF_NURB n;
    EXPECT_EQ(AgCurveToNurbs(&n, crv), 1);
    std::vector<double> knots;
    knots.push_back(n.knot[0]);
    knots.insert(knots.end(), n.knot, n.knot + n.order + n.cv_count - 2);
    knots.push_back(n.knot[n.order + n.cv_count - 3]);
    SISLCurve *s = newCurve(n.cv_count, n.order, knots.data(), n.cv, n.is_rat ? 4 : 1, 3, 1);
    FreeNurbsCurve(&n);
    return s;
  };
  std::vector<AG_OB *> curves;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) curves.push_back(GetHeaderAgObject(h));
  // Near: the snapped point lies on the curve (SISL's distance from it).
  for (AG_OB *c : curves) {
    double d[2], p[3], q[2], out[3];
    ag_domain(c, d);
    ag_eval1_0(d[0] + 0.37 * (d[1] - d[0]), c, p);
    At(p[0] + 0.02, p[1] - 0.02, 0, q);
    AG_OB *ob = nullptr;
    ASSERT_EQ(SnapToNear(q, 50.0, out, top_, &ob), 1);
    SISLCurve *s = toSisl(ob);
    double ts = 0, ds = 0;
    int stat = 0;
    s1957(s, out, 3, 1e-15, 1e-12, &ts, &ds, &stat);
    ASSERT_GE(stat, 0);
    EXPECT_LT(ds, 1e-9);
    freeCurve(s);
  }
  // Intersection: every crossing SISL finds is where the snap lands.
  for (size_t i = 0; i < curves.size(); i++)
    for (size_t j = i + 1; j < curves.size(); j++) {
      SISLCurve *s1 = toSisl(curves[i]), *s2 = toSisl(curves[j]);
      double *par1 = nullptr, *par2 = nullptr;
      int npt = 0, ncrv = 0, stat = 0;
      SISLIntcurve **icrv = nullptr;
      s1857(s1, s2, 1e-12, 1e-9, &npt, &par1, &par2, &ncrv, &icrv, &stat);
      ASSERT_GE(stat, 0);
      EXPECT_GT(npt, 0) << i << " " << j;
      for (int k = 0; k < npt; k++) {
        double x[3], q[2], out[3];
        int left = 0;
        s1227(s1, 0, par1[k], &left, x, &stat);
        At(x[0] + 0.01, x[1] + 0.01, 0, q);
        double *pts = nullptr;
        int32_t n = 0;
        IntersectCurveCurve(curves[i], curves[j], &pts, &n);
        double best = 1e9;
        for (int32_t m = 0; m < n; m++) best = fmin(best, sqrt(pow(pts[3 * m] - x[0], 2) + pow(pts[3 * m + 1] - x[1], 2) + pow(pts[3 * m + 2] - x[2], 2)));
        free(pts);
        EXPECT_LT(best, 1e-9) << i << " " << j << " " << k;
        if (SnapToIntersection(q, 50.0, out, top_, nullptr)) {
          const double dist = sqrt(pow(out[0] - x[0], 2) + pow(out[1] - x[1], 2) + pow(out[2] - x[2], 2));
          // The snap takes the crossing of the two curves nearest the click.
          EXPECT_LT(dist, 1e-9) << i << " " << j << " " << k;
        }
      }
      free(par1);
      free(par2);
      if (icrv) freeIntcrvlist(icrv, ncrv);
      freeCurve(s1);
      freeCurve(s2);
    }
#endif
}

TEST_F(AgSnapTest, TheNearestKnotAndTheKnotPoints) {
  AG_CURVE *c = Polyline({0, 0, 0, 1, 0, 0, 3, 0, 0, 6, 0, 0});
  List pts, ts;
  CollectCurveKnotPoints(c, &pts, &ts);
  // Each piece's two knots.
  ASSERT_EQ(ts.count, 6);
  EXPECT_EQ(*(double *)ListItem(&ts, 0), 0.0);
  EXPECT_EQ(*(double *)ListItem(&ts, 5), 3.0);
  EXPECT_EQ(((double *)ListItem(&pts, 5))[0], 6.0);
  ListFree(&pts);
  ListFree(&ts);
  const struct {
    double t, knot;
  } cases[] = {{0.3, 0.0}, {0.5, 0.0}, {0.7, 1.0}, {1.0, 1.0}, {2.4, 2.0}, {2.6, 3.0}};
  for (const auto &k : cases) {
    double knot = -1;
    ASSERT_EQ(NearestKnotOfCurve(c, k.t, &knot), 1) << k.t;
    EXPECT_EQ(knot, k.knot) << k.t;
  }
  ag_ob_delete_as(&c);
}
