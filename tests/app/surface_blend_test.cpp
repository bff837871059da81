// SrfBlend typed into zt_main: a blend across a straight gap between two
// coplanar planes is flat, edges that fit no chain are refused, and a
// closed chain against an open one is refused.
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "af_ag/af_ag.h"
#include "command_fixture.h"
#include "commands/surface_blend.h"
#include "kobject_fixtures.h"
#include "display/vec_math.h"

using namespace command_fixture;

namespace {

class SurfaceBlendTest : public CommandTest {
 protected:
  static std::string Click(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
};

TEST_F(SurfaceBlendTest, AcrossAStraightGapBetweenCoplanarPlanesTheBlendIsFlat) {
  AddKernelObject(kobject_fixtures::PlaneRect(-8, 0, -2, 6));
  AddKernelObject(kobject_fixtures::PlaneRect(2, 0, 8, 6));
  CommandRun r = Run({"SrfBlend", Click(-2, 1), Click(2, 1), "enter"});
  EXPECT_TRUE(r.Printed("Choose an edge - pick near one end (PlanarSections)")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_OB *ob = r.Object(0);
  AG_SURFACE *s = ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->f->srf : ((AG_FACE *)ob)->srf;
  AF_NURB_SRF n;
  memset(&n, 0, sizeof n);
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(s, &n), 0);
  const int w = n.dim + n.is_rat;
  for (int i = 0; i < n.cv_count[0] * n.cv_count[1]; i++) EXPECT_NEAR(n.cv[w * i + 2], 0.0, 1e-9) << i;
  FreeNurbsSurface(&n);
  // It spans the gap: samples from x = -2 to 2 and y = 0 to 6.
  for (const std::vector<double> &p : SurfaceSamples(ob, 6)) {
    EXPECT_GE(p[0], -2 - 1e-6);
    EXPECT_LE(p[0], 2 + 1e-6);
    EXPECT_NEAR(p[2], 0.0, 1e-9);
  }
}

namespace {

// The quarter of the cylinder of radius r about the line x = cx, z = 0
// along y (y from 0 to 6) between the angles a0 and a1 (radians, a1 - a0
// a quarter turn), u along the arc.
AG_SURFACE *QuarterCylinder(double cx, double r, double a0, double a1) {
  AF_NURB_SRF s = {3, 1, {3, 2}, {3, 2}, {nullptr, nullptr}, nullptr, 0};
  AllocNurbsSurface(&s);
  const double am = 0.5 * (a0 + a1), w = cos(0.5 * (a1 - a0));
  const double xz[3][3] = {{cx + r * cos(a0), r * sin(a0), 1},
                           {cx + r / w * cos(am), r / w * sin(am), w},
                           {cx + r * cos(a1), r * sin(a1), 1}};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 2; j++) {
      double *q = s.cv + (i * 2 + j) * 4;
      const double wt = xz[i][2];
      q[0] = xz[i][0] * wt, q[1] = 6.0 * j * wt, q[2] = xz[i][1] * wt, q[3] = wt;
    }
  s.knot[0][0] = s.knot[0][1] = 0, s.knot[0][2] = s.knot[0][3] = 1;
  s.knot[1][0] = 0, s.knot[1][1] = 1;
  AG_SURFACE *srf = NurbsToAgSurface(&s);
  FreeNurbsSurface(&s);
  return srf;
}

double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

TEST_F(SurfaceBlendTest, BetweenTwoCylindersTheBlendMeetsEachInCurvature) {
  // Quarter cylinders of radii 3 and 2 facing each other over a gap, their
  // inner edges at 45 and 135 degrees: x = -ex, z = h[0] and x = ex,
  // z = h[1].
  const double radius[2] = {3, 2}, centre[2] = {-6, 5};
  double ex[2], h[2];
  for (int k = 0; k < 2; k++) {
    ex[k] = k == 0 ? centre[0] + radius[0] * cos(M_PI / 4) : centre[1] - radius[1] * cos(M_PI / 4);
    h[k] = radius[k] * sin(M_PI / 4);
    AddKernelObject(QuarterCylinder(centre[k], radius[k], 3 * M_PI / 4, M_PI / 4));
  }
  CommandRun run = Run({"SrfBlend", Click(ex[0], 1), Click(ex[1], 1), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *ob = run.Object(0);
  AG_SURFACE *s = ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->f->srf
                  : ag_type(ob) == AG_ID_FACE ? ((AG_FACE *)ob)->srf
                                              : (AG_SURFACE *)ob;
  AF_NURB_SRF n;
  memset(&n, 0, sizeof n);
  ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(s, &n), 0);
  double d[4];
  ASSERT_GE(ag_domain(s, d), 0);
  // The rail direction is the one whose boundaries lie on the edges.
  double P[3];
  ag_eval2_0(d[0], 0.5 * (d[1] + d[3]), s, P);
  const int rail = fabs(P[0] - ex[0]) < 1e-6 || fabs(P[0] - ex[1]) < 1e-6 ? 1 : 0;  // 1: rails run along v
  const int order = n.order[rail], count = n.cv_count[rail];
  int checked = 0;
  for (int i = 0; i < count; i++) {
    // The Greville abscissa of the rail direction's i-th point (the AF
    // knot array has no end knots).
    double g = 0;
    for (int k = 0; k < order - 1; k++) g += n.knot[rail][i + k];
    g /= order - 1;
    for (int side = 0; side < 2; side++) {
      SCOPED_TRACE(::testing::Message() << "point " << i << " side " << side);
      const double across = rail == 1 ? d[2 * side] : d[1 + 2 * side];
      const double u = rail == 1 ? across : g, v = rail == 1 ? g : across;
      double Q[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
      ASSERT_GE(ag_eval2_2(u, v, s, Q, Su, Sv, Suu, Suv, Svv), 0);
      // Position: on one of the two edges.
      const int k = Q[0] < 0 ? 0 : 1;
      const double r = radius[k];
      EXPECT_NEAR(Q[0], ex[k], 1e-9);
      EXPECT_NEAR(Q[2], h[k], 1e-9);
      // Tangent plane: the blend's normal along the cylinder's outward one.
      double N[3];
      VecCross(Su, Sv, N);
      VecUnitizeOrZero(N);
      const double M[3] = {(Q[0] - centre[k]) / r, 0, Q[2] / r};
      if (Dot3(N, M) < 0)
        for (double &x : N) x = -x;
      double X[3];
      VecCross(N, M, X);
      EXPECT_LE(VecLength(X), 1e-9);
      // Normal curvature across the edge (along the cylinder's circle):
      // -1/r with the outward normal.
      double W[3];
      const double Y[3] = {0, 1, 0};
      VecCross(Y, M, W);
      // W = a Su + b Sv by the normal equations.
      const double A = Dot3(Su, Su), B = Dot3(Su, Sv), C = Dot3(Sv, Sv), wu = Dot3(W, Su), wv = Dot3(W, Sv);
      const double det = A * C - B * B;
      ASSERT_GT(fabs(det), 0);
      const double a = (wu * C - wv * B) / det, b = (wv * A - wu * B) / det;
      const double second = a * a * Dot3(Suu, N) + 2 * a * b * Dot3(Suv, N) + b * b * Dot3(Svv, N);
      const double first = a * a * A + 2 * a * b * B + b * b * C;
      EXPECT_NEAR(second / first, -1 / r, 1e-6 / r);
      checked++;
    }
  }
  EXPECT_GE(checked, 4);
  FreeNurbsSurface(&n);
}

TEST_F(SurfaceBlendTest, PlanarSectionsAskTheirDirectionAndLeaveTheFacesInThosePlanes) {
  AddKernelObject(kobject_fixtures::PlaneRect(-8, 0, -2, 6));
  AddKernelObject(kobject_fixtures::PlaneRect(2, 0, 8, 6));
  CommandRun r = Run({"SrfBlend", "PlanarSections", "0,0,0", "0,1,1", Click(-2, 1), Click(2, 1), "enter"});
  EXPECT_TRUE(r.Printed("Choose a direction vertical to the blend - first point")) << r.Text();
  EXPECT_TRUE(r.Printed("Second point to define plane orientation"));
  // Once chosen the option is no longer offered.
  EXPECT_TRUE(r.Printed("Choose an edge - pick near one end: ")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  // The planes spanned by the direction (0, 1, 1) and the chord along x
  // meet the faces' tangent plane z = 0 along x: every section leaves
  // straight across the gap, so the blend stays in z = 0 and its samples
  // at a fixed y keep that y.
  for (const std::vector<double> &p : SurfaceSamples(r.Object(0), 6)) {
    EXPECT_NEAR(p[2], 0.0, 1e-9);
    EXPECT_GE(p[0], -2 - 1e-6);
    EXPECT_LE(p[0], 2 + 1e-6);
  }
}

TEST_F(SurfaceBlendTest, EdgesThatFitNoChainAndMixedChainsAreRefused) {
  AddKernelObject(kobject_fixtures::PlaneRect(-8, 0, -2, 6));
  AddKernelObject(kobject_fixtures::PlaneRect(2, 0, 8, 6));
  // Side 1 holds the right plane's left edge; its far edge touches
  // neither end of that chain.
  CommandRun r = Run({"SrfBlend", Click(-2, 1), Click(2, 1), Click(8, 3), "key Escape"});
  EXPECT_TRUE(r.Printed("Couldn't use that edge.")) << r.Text();
  EXPECT_TRUE(r.created.empty());
  // A disk bounded by four quarter arcs: picked in turn they close side 0;
  // an open edge then starts side 1.
  const double c[3] = {0, -8, 0}, nrm[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(c, 4, nrm, 3, &status);
  AG_FACE *disk = ag_face_planar_crv(circle, 1e-6, 1e-8, &status);
  ag_ob_delete_as(&circle);
  ASSERT_NE(disk, nullptr);
  AddKernelObject(disk);
  std::vector<std::string> in = {"SrfBlend"};
  for (int k = 0; k < 4; k++) {
    const double a = M_PI / 4 + k * M_PI / 2;
    in.push_back(Click(4 * cos(a), -8 + 4 * sin(a)));
  }
  in.push_back(Click(2, 1));
  in.push_back("enter");
  CommandRun mixed = Run(in);
  EXPECT_TRUE(mixed.Printed("Can't blend between a closed and open thing yet.")) << mixed.Text();
  EXPECT_TRUE(mixed.created.empty());
}

}  // namespace
