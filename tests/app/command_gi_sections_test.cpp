// The geometry-interface commands that cut faces and shells into curves,
// run as zt_main runs them: contour of a sphere against the exact circles
// (and OCCT's sections by the same planes), contour of a sphere with poles
// through its poles, the plane-count question and the interval that is
// too small, sect across a box, horizon of a sphere and of a sphere with
// poles from each view, cob of a ring and a closed box, refl's groups, and
// proj of a circle onto flat and tilted faces.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "command_fixture.h"
#include "gi/gi_topo.h"
#include "gi_test_shapes.h"
#include "kobject_fixtures.h"
#include "platform/platform.h"

#if ZT_HAVE_OCCT
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <GCPnts_UniformAbscissa.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pln.hxx>
#endif

using namespace command_fixture;

namespace {

// The lengths of the curves a run made, longest first; curves no longer
// than min (the points a tangent plane may give) left out.
std::vector<double> CurveLengths(const CommandRun &r, double min = 1e-3) {
  std::vector<double> v;
  for (size_t i = 0; i < r.created.size(); i++) {
    AG_OB *ob = r.Object(i);
    if (ob && ag_type(ob) == AG_ID_CURVE) {
      const double l = CurveLength(ob);
      if (l > min) v.push_back(l);
    }
  }
  std::sort(v.rbegin(), v.rend());
  return v;
}

bool Closed(AG_OB *ob) {
  const std::vector<std::vector<double>> p = CurveSamples(ob, 1);
  return p.size() == 2 && Distance(p[0], p[1].data()) < 1e-6;
}

AG_OB *Sphere(double r) { return ag_sh_conic(nullptr, r); }

}  // namespace

class GiSectionsTest : public CommandTest {
 protected:
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Click(const char *view, double x, double y, double z) {
    const double p[3] = {x, y, z};
    return ClickAt(view, p);
  }
};

TEST_F(GiSectionsTest, ContourOfASphereCutsTheTouchingPlanesIntoCircles) {
  AG_OB *sphere = InModel(Sphere(10));
  ASSERT_NE(sphere, nullptr);
  const CommandRun r = Run({"contour", Click("Top", 10, 0, 0), "enter", "0,0,0", "0,0,1", "5"});
  for (const char *h : {"-10", "-5", "0", "5", "10"})
    EXPECT_TRUE(r.Printed(std::string("Computing contour at ") + h + "   ")) << h << "\n" << r.Text();
  EXPECT_FALSE(r.Printed("Computing contour at -15")) << "the planes beyond the box are passed over";
  EXPECT_FALSE(r.Printed("Computing contour at 15"));
  const std::vector<double> lengths = CurveLengths(r);
  ASSERT_EQ(lengths.size(), 3u) << r.Text();
  EXPECT_NEAR(lengths[0], 20 * M_PI, 1e-3);
  EXPECT_NEAR(lengths[1], 10 * sqrt(3.0) * M_PI, 1e-3);
  EXPECT_NEAR(lengths[2], 10 * sqrt(3.0) * M_PI, 1e-3);
  for (size_t i = 0; i < r.created.size(); i++)
    if (CurveLength(r.Object(i)) > 1e-3) {
      EXPECT_TRUE(Closed(r.Object(i))) << i;
    }
  // Every point of the circles lies on the sphere at its plane's height.
  for (size_t i = 0; i < r.created.size(); i++)
    for (const std::vector<double> &p : CurveSamples(r.Object(i), 16)) {
      EXPECT_NEAR(sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 10, 2 * AG_TOL_DIST);
      EXPECT_NEAR(fmod(fabs(p[2]) + 1e-6, 5.0), 1e-6, 2 * AG_TOL_DIST);
    }
}

TEST_F(GiSectionsTest, ContourAgreesWithOcctSectionsByTheSamePlanes) {
#if ZT_HAVE_OCCT
  InModel(Sphere(10));
  const CommandRun r = Run({"contour", Click("Top", 10, 0, 0), "enter", "0,0,0", "0,0,1", "5"});
  const TopoDS_Shape ball = BRepPrimAPI_MakeSphere(10).Shape();
  std::vector<double> occ;
  for (double h : {-5.0, 0.0, 5.0}) {
    BRepAlgoAPI_Section s(ball, gp_Pln(gp_Pnt(0, 0, h), gp_Dir(0, 0, 1)));
    s.Build();
    ASSERT_TRUE(s.IsDone());
    for (TopExp_Explorer e(s.Shape(), TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
      // OCCT's section samples lie on our curves within the tolerance.
      for (int k = 0; k <= 16; k++) {
        const gp_Pnt p = c.Value(c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * k / 16);
        double best = 1e300;
        for (size_t i = 0; i < r.created.size(); i++) {
          double t = 0, Q[3];
          const double P[3] = {p.X(), p.Y(), p.Z()};
          if (ag_pt_crv_param(r.Object(i), P, 0, &t) == 0 && ag_eval1_0(t, r.Object(i), Q) >= 0)
            best = std::min(best, ag_v_dist(P, Q, 3));
        }
        EXPECT_LT(best, AG_TOL_DIST) << h << " " << k;
      }
    }
  }
#else
  GTEST_SKIP() << "OCCT is not installed";
#endif
}

TEST_F(GiSectionsTest, ContourAsksBeforeManyPlanesAndRefusesAHopelessInterval) {
  InModel(Sphere(10));
  const std::string pick = Click("Top", 10, 0, 0);
  CommandRun r = Run({"contour", pick, "enter", "0,0,0", "0,0,1", "0.2", "answer no"});
  EXPECT_TRUE(r.Printed("Roughly 102 plane-object intersections will be needed to compute contours.")) << r.Text();
  char asked[128] = "";
  PlatformLastMessageBox(asked, sizeof asked, nullptr, 0);
  EXPECT_STREQ(asked, "Do you want to continue");
  EXPECT_TRUE(r.Printed("*Cancel*"));
  EXPECT_TRUE(r.created.empty());
  // The range comes from the base point typed: far enough away, the levels
  // do not fit a 64-bit count (1e20 / 0.5), or lie past 1e300 times the
  // interval; either way no loop and no question.
  for (const char *base : {"0,0,-1e20", "0,0,-1e300"}) {
    r = Run({"contour", pick, "enter", base, "0,0,1", "0.5"});
    EXPECT_TRUE(r.Printed("The contour interval is too small for this object.")) << base << "\n" << r.Text();
    EXPECT_FALSE(r.Printed("Roughly")) << base;
    EXPECT_TRUE(r.Printed("*Cancel*")) << base;
    EXPECT_TRUE(r.created.empty()) << base;
  }
  int64_t first = 0, last = 0;
  EXPECT_EQ(GI_ContourLevels(-1e299, 1e299, 0.5, &first, &last), -1);
  EXPECT_EQ(GI_ContourLevels(-10, 10, 5, &first, &last), 0);
  EXPECT_EQ(first, -3);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(GI_ContourLevels(0, 1, 0, &first, &last), -1);
}

TEST_F(GiSectionsTest, SectAcrossABoxGivesItsClosedSection) {
  const double corner[3] = {0, 0, 0}, extent[3] = {2, 2, 2};
  InModel(ag_sh_box_pts(corner, extent));
  // The same point twice, a cut beside the box, then a line across it at
  // y = 1, typed in Top (where the pick's view leaves the typed frame).
  const CommandRun r = Run({"sect", Click("Top", 1, 0, 0), "enter", "-1,1,0", "-1,1,0", "-1,5,0",
                            "3,5,0", "-1,1,0", "3,1,0"});
  EXPECT_TRUE(r.Printed("The end must be farther away from the start.")) << r.Text();
  EXPECT_TRUE(r.Printed("This section cut misses the object.")) << r.Text();
  const std::vector<double> lengths = CurveLengths(r);
  ASSERT_EQ(lengths.size(), 1u) << r.Text();
  EXPECT_NEAR(lengths[0], 8, 1e-6);
  EXPECT_TRUE(Closed(r.Object(0)));
  for (const std::vector<double> &p : CurveSamples(r.Object(0), 12)) EXPECT_NEAR(p[1], 1, 1e-6);
}

TEST_F(GiSectionsTest, HorizonOfASphereFromTopIsItsEquator) {
  InModel(Sphere(3));
  // Picked in Top, which the pick makes the active view.
  const CommandRun r = Run({"horizon", Click("Top", 3, 0, 0), "key Enter", "enter"});
  const std::vector<double> lengths = CurveLengths(r);
  ASSERT_GE(lengths.size(), 1u) << r.Text();
  double total = 0;
  for (double l : lengths) total += l;
  EXPECT_NEAR(total, 6 * M_PI, 1e-2) << r.Text();
  for (size_t i = 0; i < r.created.size(); i++)
    for (const std::vector<double> &p : CurveSamples(r.Object(i), 8)) EXPECT_NEAR(p[2], 0, 2 * AG_TOL_DIST);
}

// A sphere typed as PolarSphere has its poles on the cplane's normal (z in
// Top), where its surface's sides collapse to points.  Its silhouette seen
// along the active view is the great circle normal to the view, whole:
// the equator from Top, a circle through both poles from Front, and from
// Perspective one that passes near a pole.
TEST_F(GiSectionsTest, HorizonOfAPolarSphereIsTheGreatCircleAcrossEachView) {
  const double R = 3;
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  ASSERT_EQ(Run({"PolarSphere", "0,0,0", "3"}).created.size(), 1u);
  const struct {
    const char *view;
    double at[3];  // a point of the equator, drawn in the view
  } rows[] = {{"Top", {R, 0, 0}}, {"Front", {R, 0, 0}}, {"Perspective", {R, 0, 0}}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.view);
    const CommandRun r = Run({"horizon", Click(row.view, row.at[0], row.at[1], row.at[2]), "enter"});
    EXPECT_FALSE(r.Printed("*Cancel*")) << r.Text();
    const Viewport *vp = Named(row.view);
    ASSERT_NE(vp, nullptr);
    double V[3] = {vp->viewDir[0], vp->viewDir[1], vp->viewDir[2]};
    ASSERT_EQ(ag_v_unit(V, 3), 1);
    double total = 0;
    for (size_t i = 0; i < r.created.size(); i++) {
      const double l = CurveLength(r.Object(i));
      EXPECT_GT(l, 0) << i;
      total += l;
      for (const std::vector<double> &p : CurveSamples(r.Object(i), 64)) {
        EXPECT_NEAR(sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), R, tol);
        EXPECT_NEAR(p[0] * V[0] + p[1] * V[1] + p[2] * V[2], 0, tol);
      }
    }
    EXPECT_NEAR(total, 2 * M_PI * R, tol) << r.Text();
  }
}

// The planes x = -3, -1.5, 0, 1.5 and 3 across a PolarSphere of radius 3:
// the middle one holds both poles and cuts the whole great circle, the two
// beside it circles of radius sqrt(6.75), the outer two touch it.
TEST_F(GiSectionsTest, ContourOfAPolarSphereThroughItsPoles) {
  const double R = 3;
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  ASSERT_EQ(Run({"PolarSphere", "0,0,0", "3"}).created.size(), 1u);
  const CommandRun r = Run({"contour", Click("Top", R, 0, 0), "enter", "0,0,0", "1,0,0", "1.5"});
  EXPECT_TRUE(r.Printed("Computing contour at 0   ")) << r.Text();
  double total = 0;
  for (size_t i = 0; i < r.created.size(); i++) {
    total += CurveLength(r.Object(i));
    for (const std::vector<double> &p : CurveSamples(r.Object(i), 64)) {
      EXPECT_NEAR(sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), R, tol);
      EXPECT_NEAR(fmod(fabs(p[0]) + 1e-6, 1.5), 1e-6, tol);
    }
  }
  EXPECT_NEAR(total, 2 * M_PI * (R + 2 * sqrt(R * R - 1.5 * 1.5)), 2 * tol) << r.Text();
}

TEST_F(GiSectionsTest, CobGivesTheBordersOfARingAndNothingOfABox) {
  const double corner[3] = {10, 0, 0}, extent[3] = {1, 1, 1};
  InModel(ag_sh_box_pts(corner, extent));
  CommandRun r = Run({"cob", Click("Perspective", 10.5, 0, 1)});
  EXPECT_TRUE(r.created.empty()) << r.Text();
  EXPECT_FALSE(r.Printed("*Cancel*"));
  InModel(kobject_fixtures::AnnulusFace(0, 0, 2, 1));
  r = Run({"cob", Click("Top", 2, 0, 0), "key Enter"});
  const std::vector<double> lengths = CurveLengths(r);
  ASSERT_EQ(lengths.size(), 2u) << r.Text();
  EXPECT_NEAR(lengths[0], 4 * M_PI, 1e-6);
  EXPECT_NEAR(lengths[1], 2 * M_PI, 1e-6);
  for (size_t i = 0; i < r.created.size(); i++) EXPECT_TRUE(Closed(r.Object(i))) << i;
}

TEST_F(GiSectionsTest, ReflWarnsAndAddsEightGroups) {
  CommandRun r = Run({"refl", "answer no"});
  EXPECT_TRUE(r.Printed("WARNING! Reflection lines are NOT reliable. Save before continuing!")) << r.Text();
  EXPECT_TRUE(r.Printed("*Cancel*"));
  InModel(Sphere(3));
  r = Run({"refl", "answer yes", Click("Top", 3, 0, 0), "enter"});
  for (const char *a : {"-15", "-7.5", "7.5", "15"}) {
    EXPECT_TRUE(r.Printed(std::string("Computing vertical light reflection at ") + a + " degrees.   ")) << r.Text();
    EXPECT_TRUE(r.Printed(std::string("Computing horizontal light reflection at ") + a + " degrees.   "));
  }
  EXPECT_FALSE(r.Printed("reflection at 0 degrees"));
  EXPECT_FALSE(r.Printed("*Cancel*"));
}

// ---- proj ----

// A face tilted across the diagonal of its box (z = x) still takes the
// whole circle: the ruled face reaches past every corner of the box.
TEST_F(GiSectionsTest, ProjectCurveToFaceOnATiltedFaceTakesTheWholeCurve) {
  const double P0[3] = {-5, -5, -5}, P1[3] = {5, -5, 5}, P2[3] = {-5, 5, -5};
  AG_SURFACE *srf = nullptr;
  ASSERT_EQ(ag_con_plane(P0, P1, P2, &srf), 0);
  AG_FACE *face = ag_face_from_srf(srf);
  AG_OB *circle = gi_test_shapes::CircleAt(2, 30, 1, 1);
  AG_SPLINE *bs = nullptr;
  ASSERT_EQ(ag_ob_to_bs(circle, &bs), 0);
  const double N[3] = {0, 0, 1};
  AG_CURVE **curves = nullptr;
  int32_t n = 0, cap = 0;
  EXPECT_EQ(ProjectCurveToFace(face, N, &bs, &n, &cap, &curves), 0);
  EXPECT_EQ(bs, nullptr) << "the spline is taken over";
  ASSERT_GE(n, 1);
  EXPECT_GE(cap, n);
  double total = 0;
  for (int32_t i = 0; i < n; i++) {
    total += CurveLength(curves[i]);
    for (const std::vector<double> &p : CurveSamples(curves[i], 16)) {
      EXPECT_NEAR(p[2], p[0], 2 * AG_TOL_DIST);
      EXPECT_NEAR(hypot(p[0] - 1, p[1] - 1), 2, 2 * AG_TOL_DIST);
    }
    ag_ob_delete_as(&curves[i]);
  }
  // The ellipse of semi-axes 2 sqrt 2 and 2 (Ramanujan's perimeter).
  const double a = 2 * sqrt(2.0), b2 = 2, h = (a - b2) * (a - b2) / ((a + b2) * (a + b2));
  EXPECT_NEAR(total, M_PI * (a + b2) * (1 + 3 * h / (10 + sqrt(4 - 3 * h))), 1e-2);
  free(curves);
  ag_ob_delete_as(&face);
  ag_ob_delete(&circle);
}

TEST_F(GiSectionsTest, ProjPutsACircleOnAFlatFaceAndMissesCleanly) {
  InModel(ag_face_from_srf(kobject_fixtures::PlaneRect(-5, -5, 5, 5)));
  InModel(gi_test_shapes::CircleAt(2, 3, 1, 1));
  InModel(gi_test_shapes::CircleAt(1, 3, 7.5, 0));
  CommandRun r = Run({"proj", Click("Top", 5, 0, 0), Click("Front", 3, 0, 3), "enter"});
  ASSERT_EQ(CurveLengths(r).size(), 1u) << r.Text();
  EXPECT_NEAR(CurveLengths(r)[0], 4 * M_PI, 1e-3);
  for (const std::vector<double> &p : CurveSamples(r.Object(0), 12)) {
    EXPECT_NEAR(p[2], 0, 1e-6);
    EXPECT_NEAR(hypot(p[0] - 1, p[1] - 1), 2, 2 * AG_TOL_DIST);
  }
  // The far circle misses the face: nothing added, still done.
  r = Run({"proj", Click("Top", 5, 0, 0), Click("Top", 7.5, 1, 3), "enter"});
  EXPECT_TRUE(r.created.empty()) << r.Text();
  EXPECT_FALSE(r.Printed("*Cancel*"));
  double lo = 0, hi = 0;
  const double mn[3] = {0, 0, 0}, mx[3] = {1, 2, 3}, P[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  BoxCornerRangeAlongDirection(mn, mx, P, N, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 3);
}
