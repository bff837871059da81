// The variable-radius blends, the fillet commands, blndf and the caps, on
// kernel boxes, planes and cylinders: the settings' questions and
// defaults, the half tubes against their tubes, the rails against the
// analytic contact lines at distance r(t) from the edge, the radius
// function's values and slopes, the commands' console text as zt_main
// prints it, and areas and volumes against the exact ones.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_mass.h"
#include "ag/ag_planar.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_srf_make.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "display/model_file.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_test_shapes.h"

#ifdef ZT_HAVE_OCCT
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#endif

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

[[maybe_unused]] double Dist(const double a[3], const double b[3]) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// The surface of a surface, a face or a shell of one face.
AG_SURFACE *SurfaceOf(AG_OB *ob) {
  if (ob && ag_type(ob) == AG_ID_SHELL) {
    AG_FACE *f = ((AG_SHELL *)ob)->f;
    ob = f && f->next == f ? f : nullptr;
  }
  if (ob && ag_type(ob) == AG_ID_FACE) return ((AG_FACE *)ob)->srf;
  return ob && ag_type(ob) == AG_ID_SURFACE ? (AG_SURFACE *)ob : nullptr;
}

std::vector<AG_SURFACE *> Surfaces(const CommandRun &run) {
  std::vector<AG_SURFACE *> v;
  for (size_t i = 0; i < run.created.size(); i++)
    if (AG_SURFACE *s = SurfaceOf(run.Object(i))) v.push_back(s);
  return v;
}

double SurfaceArea(AG_SURFACE *srf) {
  AG_FACE *face = ag_face_from_srf((AG_SURFACE *)ag_ob_copy(srf));
  double area = -1, err = 0;
  if (face) ag_face_area(face, 1e-9, 1e-10, &area, &err);
  AG_OB *f = face;
  ag_ob_delete(&f);
  return area;
}

[[maybe_unused]] size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// The largest distance of the surface's boundary u = u (the rail side)
// from the line through P along D, less r(v).
template <typename R>
double RailError(AG_SURFACE *srf, double u, const double P[3], const double D[3], R r) {
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return 1e99;
  double worst = 0;
  for (int i = 0; i <= 40; i++) {
    double Q[3];
    if (ag_eval_srf_pt(u, d[1] + (d[3] - d[1]) * i / 40, srf, Q) < 0) return 1e99;
    double w[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
    const double along = w[0] * D[0] + w[1] * D[1] + w[2] * D[2];
    for (int k = 0; k < 3; k++) w[k] -= along * D[k];
    worst = fmax(worst, fabs(sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) - r(along)));
  }
  return worst;
}

}  // namespace

class GiVrbTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
    GI_VrbResetSettings();
    GI_SetFilletRadiusSetting(0);
  }
  void TearDown() override {
    GI_SetChooseCandidateSeam(nullptr);
    GI_SetDeleteInputsMode(2);
    GI_VrbResetSettings();
    CommandTest::TearDown();
  }
};


namespace {
// The number of message boxes asked so far.
int Boxes() { return PlatformLastMessageBox(nullptr, 0, nullptr, 0); }
std::string LastBox() {
  char text[256] = "";
  PlatformLastMessageBox(text, sizeof text, nullptr, 0);
  return text;
}
}  // namespace

// ---- Settings ----

TEST_F(GiVrbTest, TheFirstVrbmodeSetsTheDefaultsAndTrimRailsFollowsExtend) {
  GI_SetVrbMode(0x400);  // a bit outside the table stays
  // Every question answered with its default button.
  int before = Boxes();
  CommandRun run = Run({"vrbmode", "enter", "answer ", "answer ", "answer ", "answer ", "answer "});
  EXPECT_TRUE(run.Printed("VRB Mode:  <0>")) << run.Text();
  EXPECT_EQ(Boxes() - before, 5) << "Trim rails is not asked while Extend rails is on";
  EXPECT_EQ(LastBox(), "Trim faces");
  EXPECT_EQ(GI_VrbMode(), 0x400u | GI_VRB_MAKE_SURFACE | GI_VRB_EXTEND_RAILS | GI_VRB_TRIM_RAILS);
  EXPECT_FALSE(run.Printed("*Cancel*"));
  // Extend rails No asks Trim rails; the mode is stored.
  before = Boxes();
  run = Run({"vrbmode", "2", "answer no", "answer yes", "answer yes", "answer no", "answer no", "answer yes"});
  EXPECT_EQ(Boxes() - before, 6);
  EXPECT_EQ(GI_VrbMode(), 0x400u | 2 | GI_VRB_MAKE_RAILS | GI_VRB_MAKE_SHAPES | GI_VRB_TRIM_FACES);
  // A mode above 2 is refused and asked again.
  run = Run({"vrbmode", "3", "1", "answer ", "answer ", "answer ", "answer yes", "answer "});
  EXPECT_EQ(GI_VrbMode() & GI_VRB_SECTION_MODE, 1u) << run.Text();
  EXPECT_TRUE(GI_VrbMode() & GI_VRB_TRIM_RAILS) << "Extend rails Yes turns Trim rails on";
  // Cancelling the mode keeps it and the questions are still asked; a
  // later run does not set the defaults again.
  before = Boxes();
  run = Run({"vrbmode", "key Escape", "answer ", "answer ", "answer ", "answer ", "answer "});
  EXPECT_EQ(Boxes() - before, 5) << run.Text();
  EXPECT_EQ(GI_VrbMode() & GI_VRB_SECTION_MODE, 1u);
  EXPECT_TRUE(GI_VrbMode() & GI_VRB_MAKE_RAILS);
}

TEST_F(GiVrbTest, VrbdebugSetsTheFlagsItsYesAnswersName) {
  struct Row {
    std::vector<std::string> answers;
    uint32_t flags;
  } rows[] = {
      {{"answer ", "answer ", "answer ", "answer "}, 15},
      {{"answer no", "answer yes", "answer no", "answer yes"}, GI_VRB_SHOW_TUBE_B | GI_VRB_SHOW_RAIL_B},
      {{"answer no", "answer no", "answer no", "answer no"}, 0},
      // A Yes/No box has no Cancel: a cancel takes the default, Yes, and
      // the questions go on.
      {{"answer cancel", "answer cancel", "answer cancel", "answer cancel"}, 15},
  };
  for (const Row &r : rows) {
    GI_SetVrbDebugFlags(0xF0);
    std::vector<std::string> in = {"vrbdebug"};
    in.insert(in.end(), r.answers.begin(), r.answers.end());
    CommandRun run = Run(in);
    EXPECT_EQ(GI_VrbDebugFlags(), r.flags) << run.Text();
    EXPECT_FALSE(run.Printed("*Cancel*"));
  }
}

// ---- Engine ----

TEST_F(GiVrbTest, TheChordCountKeepsTheSagittaWithinTheToleranceUpToTen) {
  struct Row {
    double r, tol;
    int32_t m;
  } rows[] = {{0, 0.01, 3}, {1, 2, 3}, {1, 5, 3}, {1, 0.1, 4}, {1, 0.05, 5}, {1, 0.01, 10}, {1, 1e-9, 10}};
  for (const Row &r : rows) EXPECT_EQ(GI_VrbArcDivisions(r.r, r.tol), r.m) << r.r << " " << r.tol;
}

namespace {
// A plane patch on [0, 10] x [0, 10] at z = 0 (u along x, v along y).
AG_SURFACE *Plane10() {
  const double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, p2[3] = {0, 10, 0};
  return ag_srf_pln_3pt(p0, p1, p2);
}
// The straight 2-D line between two (u, v) points.
AG_SPLINE *Line2(double u0, double v0, double u1, double v1) {
  const double cv[4] = {u0, v0, u1, v1};
  AG_SPLINE *bs = nullptr;
  AF_ConvertBezierToAG_SPLINE(2, 0, 2, cv, &bs);
  return bs;
}
AG_SPLINE *Linear(double r0, double r1) {
  const GI_VrbRadiusEntry e[2] = {{0, r0}, {1, r1}};
  return GI_VrbRadiusFunction(0, 2, e);
}
}  // namespace

TEST_F(GiVrbTest, EveryHalfTubePointLiesWithinTheToleranceOfItsTube) {
  AG_SURFACE *plane = Plane10();
  double d[4];
  ASSERT_EQ(ag_srf_domain(plane, d), 0);
  // The rail along y = 5 (v at the middle), the radius from 0.5 to 1.
  AG_SPLINE *rail = Line2(d[0], 0.5 * (d[1] + d[3]), d[2], 0.5 * (d[1] + d[3]));
  AG_SPLINE *radius = Linear(0.5, 1);
  ASSERT_TRUE(plane && rail && radius);
  ag_bs_reparam(radius, *rail->node0->t, *rail->noden->t);
  AG_SURFACE *tube = ag_tube_srf(plane, rail, 0, radius, 0.0, M_PI / 2, 1.5 * M_PI);
  ASSERT_NE(tube, nullptr);
  EXPECT_EQ(tube->nv, 1) << "a half turn is one arc span";
  for (double tol : {0.1, 0.05, 0.02}) {
    const int32_t m = GI_VrbArcDivisions(1.0, tol);
    int st = -1;
    AG_SURFACE *half = ag_srf_blend_rails(tube, 9, m, &st);
    ASSERT_NE(half, nullptr) << tol;
    EXPECT_EQ(st, 0);
    EXPECT_EQ(half->mu, 3);
    EXPECT_EQ(half->mv, 1);
    EXPECT_EQ(half->nv, m);
    double h[4], t[4];
    ASSERT_EQ(ag_srf_domain(half, h), 0);
    ASSERT_EQ(ag_srf_domain(tube, t), 0);
    for (int k = 0; k < 4; k++) EXPECT_NEAR(h[k], t[k], 1e-12) << "the tube's own parameters";
    double worst = 0, lowest = 1, highest = -1;
    for (int i = 0; i <= 30; i++)
      for (int j = 0; j <= 60; j++) {
        double P[3];
        ASSERT_GE(ag_eval_srf_pt(h[0] + (h[2] - h[0]) * i / 30, h[1] + (h[3] - h[1]) * j / 60, half, P), 0);
        const double r = 0.5 + 0.5 * P[0] / 10;  // the radius at the point's station
        const double off = sqrt((P[1] - 5) * (P[1] - 5) + P[2] * P[2]) - r;
        worst = fmax(worst, fabs(off));
        lowest = fmin(lowest, P[1] - 5);
        highest = fmax(highest, P[1] - 5);
      }
    EXPECT_LE(worst, tol) << tol;
    EXPECT_GT(worst, 0) << "the rows are chords";
    // X = T x N = -y: the half through angle pi lies on the +y side.
    EXPECT_GT(lowest, -1e-12);
    EXPECT_GT(highest, 0.49);
    ag_db_srf(&half);
  }
  int st = 0;
  EXPECT_EQ(ag_srf_blend_rails(nullptr, 5, 3, &st), nullptr);
  EXPECT_EQ(st, AG_TUBE_RAILS_BAD_INPUT);
  ag_db_srf(&tube);
  ag_db_bs(&rail);
  ag_db_bs(&radius);
  ag_db_srf(&plane);
}

TEST_F(GiVrbTest, TheStationCountIsHeldToFiveToTwentyFive) {
  AG_SURFACE *plane = Plane10();
  AG_SPLINE *line = Line2(0, 0.5, 1, 0.5), *radius = Linear(1, 1);
  EXPECT_EQ(GI_VrbStationCount(line, radius, plane, plane), 7) << "1 + 2 + 1 and 1 + 2";
  EXPECT_EQ(GI_VrbStationCount(nullptr, nullptr, nullptr, nullptr), 5);
  // A curve of many knots.
  std::vector<GI_VrbRadiusEntry> e;
  for (int i = 0; i < 30; i++) e.push_back({(double)i, 1.0 + (i % 2)});
  AG_SPLINE *many = GI_VrbRadiusFunction(0, (int32_t)e.size(), e.data());
  ASSERT_NE(many, nullptr);
  EXPECT_EQ(GI_VrbStationCount(line, many, plane, plane), 25);
  ag_db_bs(&many);
  ag_db_bs(&line);
  ag_db_bs(&radius);
  ag_db_srf(&plane);
}

TEST_F(GiVrbTest, TheEdgeFrameRefusesAZeroSurfaceTangent) {
  // A patch collapsed along v = 0: its u tangent vanishes there.
  const double cp[12] = {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0};
  int st = 0;
  AG_SURFACE *tri = ag_bld_srf_kn(1, 1, nullptr, 1, 1, nullptr, 0, 0, cp, 3, 0, &st);
  ASSERT_NE(tri, nullptr);
  AG_SPLINE *pole = Line2(0, 0, 1, 0), *mid = Line2(0, 0.5, 1, 0.5);
  double P[3], X[3], N[3];
  EXPECT_EQ(GI_VrbEdgeFrame(pole, tri, 0.5, P, X, N), -3);
  ASSERT_EQ(GI_VrbEdgeFrame(mid, tri, 0.5, P, X, N), 0);
  // T along +x, N along +z: X = T x N = -y.
  EXPECT_NEAR(X[1], -1, 1e-12);
  EXPECT_NEAR(N[2], 1, 1e-12);
  double angle = 0;
  const double uv[2] = {0.5, 0.5};
  EXPECT_EQ(GI_VrbNormalAngle(X, N, tri, uv, &angle), 0);
  EXPECT_NEAR(angle, -M_PI / 2, 1e-12) << "-N of the same plane lies at -pi/2";
  ag_db_bs(&pole);
  ag_db_bs(&mid);
  ag_db_srf(&tri);
}

TEST_F(GiVrbTest, EachFailingTubeOrRailHasItsCode) {
  AG_SURFACE *plane = Plane10();
  double d[4];
  ASSERT_EQ(ag_srf_domain(plane, d), 0);
  // The curve along the patch's edge x = 10 (u at its maximum).
  AG_SPLINE *edge = Line2(d[2], d[1], d[2], d[3]);
  const double far0[3] = {0, 0, 50}, far1[3] = {10, 0, 50}, far2[3] = {0, 10, 50};
  AG_SURFACE *far = ag_srf_pln_3pt(far0, far1, far2);
  AG_SPLINE *radius = Linear(1, 1);
  AG_SPLINE *ra = nullptr, *rb = nullptr;
  AG_SURFACE *srf = nullptr;
  const char *stage = nullptr;
  struct Row {
    double angleA, angleB;
    AG_SURFACE *b;
    int32_t code;
    const char *stage;
  } rows[] = {
      {NAN, 0, plane, -1, "tube A"},
      {M_PI / 2, NAN, plane, -2, "tube B"},
      {1.5 * M_PI, 0, plane, -3, "rail A"},  // the tube's crossing lies beyond the edge
      {M_PI / 2, 0, far, -4, "rail B"},
  };
  for (const Row &r : rows) {
    InCommand([&] {
      EXPECT_EQ(GI_VrbBlend(plane, r.b, 0, 0, r.angleA, r.angleB, AG_TOL_SMALL, 0.005, 0.004, edge, radius, &ra,
                            &rb, &srf, &stage),
                r.code)
          << r.stage;
    });
    EXPECT_STREQ(stage, r.stage);
    EXPECT_TRUE(!ra && !rb && !srf);
  }
  ag_db_bs(&edge);
  ag_db_bs(&radius);
  ag_db_srf(&far);
  ag_db_srf(&plane);
}

// ---- Radius function ----

TEST_F(GiVrbTest, TheRadiusFunctionTakesItsValuesWithMonotoneC1Slopes) {
  auto at = [](AG_SPLINE *f, double t, double *slope, bool left = false) {
    double P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
    if (left)
      ag_eval1_1_left(t, f, P, D);
    else
      ag_eval1_1(t, f, P, D);
    if (slope) *slope = D[0];
    return P[0];
  };
  const GI_VrbRadiusEntry two[2] = {{0, 2}, {5, 4}};
  AG_SPLINE *lin = GI_VrbRadiusFunction(0, 2, two);
  ASSERT_NE(lin, nullptr);
  EXPECT_EQ(lin->m, 1);
  double s = 0;
  EXPECT_NEAR(at(lin, 2.5, &s), 3, 1e-12);
  EXPECT_NEAR(s, 0.4, 1e-12);
  ag_db_bs(&lin);
  EXPECT_EQ(GI_VrbRadiusFunction(0, 1, two), nullptr);
  struct Row {
    const char *name;
    int32_t closed;
    std::vector<GI_VrbRadiusEntry> e;
    std::vector<double> slopes;
  } rows[] = {
      {"a maximum in the middle", 0, {{0, 1}, {1, 3}, {2, 2}}, {4, 0, -2}},
      {"rising through the middle", 0, {{0, 1}, {1, 2}, {3, 4}}, {2, 1, 2}},
      {"closed, seam slopes of one sign", 1, {{0, 2}, {1, 4}, {2, 1}, {3, 2}}, {3, 0, 0, 3}},
      {"closed, seam slopes of both signs", 1, {{0, 2}, {1, 4}, {2, 3}, {3, 2}}, {0, 0, -1, 0}},
  };
  for (const Row &r : rows) {
    AG_SPLINE *f = GI_VrbRadiusFunction(r.closed, (int32_t)r.e.size(), r.e.data());
    ASSERT_NE(f, nullptr) << r.name;
    EXPECT_EQ(f->m, 3) << r.name;
    for (size_t i = 0; i < r.e.size(); i++) {
      double right = 0, left = 0;
      EXPECT_NEAR(at(f, r.e[i].t, &right), r.e[i].r, 1e-12) << r.name << " " << i;
      if (i + 1 < r.e.size()) {
        EXPECT_NEAR(right, r.slopes[i], 1e-12) << r.name << " " << i;
      }
      if (i > 0) {
        at(f, r.e[i].t, &left, true);
        EXPECT_NEAR(left, r.slopes[i], 1e-12) << r.name << " " << i << " from the left";
      }
    }
    ag_db_bs(&f);
  }
  // Past 32 entries the first 31 and the last are used.
  std::vector<GI_VrbRadiusEntry> many;
  for (int i = 0; i < 40; i++) many.push_back({(double)i, 1.0 + i});
  AG_SPLINE *f = GI_VrbRadiusFunction(0, (int32_t)many.size(), many.data());
  ASSERT_NE(f, nullptr);
  EXPECT_NEAR(at(f, 39, nullptr), 40, 1e-12);
  EXPECT_NEAR(at(f, 30, nullptr), 31, 1e-12);
  // One Hermite span from (30, 31, slope 1) to (39, 40, slope 2).
  EXPECT_NEAR(at(f, 34.5, nullptr), 35.5 + 0.125 * (9 - 18), 1e-12);
  EXPECT_EQ(f->n + f->m, 64) << "two control points an entry";
  ag_db_bs(&f);
  EXPECT_LT(GI_CompareRadiusEntries(&many[0], &many[1]), 0);
  EXPECT_GT(GI_CompareRadiusEntries(&many[1], &many[0]), 0);
  EXPECT_EQ(GI_CompareRadiusEntries(&many[1], &many[1]), 0);
}

// ---- vrbe ----

// The middle of the top face's east edge of the box of edge 10.
const double kTopEast[3] = {10, 5, 10};


TEST_F(GiVrbTest, VrbeAtConstantRadiusLaysTheRailsAtDistanceROnABoxEdge) {
  AddKernelObject(Box(0, 0, 0, 10));
  CommandRun run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "1", "enter", "enter"});
  const std::string text = run.Text();
  EXPECT_TRUE(run.Printed("Start radius: 1")) << text;
  EXPECT_TRUE(run.Printed("End radius<1> : ")) << text;
  EXPECT_TRUE(run.Printed("Point on edge  ")) << text;
  ASSERT_EQ(Surfaces(run).size(), 1u) << text;
  AG_SURFACE *s = Surfaces(run)[0];
  EXPECT_EQ(ag_check(s), 0);
  const double P[3] = {10, 0, 10}, D[3] = {0, 1, 0};
  auto one = [](double) { return 1.0; };
  double d[4];
  ASSERT_EQ(ag_srf_domain(s, d), 0);
  EXPECT_LT(RailError(s, d[0], P, D, one), 1e-6) << text;
  EXPECT_LT(RailError(s, d[2], P, D, one), 1e-6) << text;
  // The rails lie on the top and on the east face.
  double a[3], b[3];
  ag_eval_srf_pt(d[0], 0.5 * (d[1] + d[3]), s, a);
  ag_eval_srf_pt(d[2], 0.5 * (d[1] + d[3]), s, b);
  EXPECT_NEAR(a[2] == 10 ? a[0] : b[0], 9, 1e-6);
  EXPECT_NEAR(a[2] == 10 ? b[2] : a[2], 9, 1e-6);
  // The rounded cubic section follows the quarter circle: its length
  // times the edge's, 1.4e-4 over the true fillet's 5 pi (a third of the
  // chord along the faces would give 2.1% under).
  const double area = SurfaceArea(s);
  EXPECT_GT(area, 5 * M_PI);
  EXPECT_LT(area, (1 + 2e-4) * 5 * M_PI);
}

TEST_F(GiVrbTest, VrbeAtConstantRadiusAlongABoxEdgeIsOneSectionSlidAlongIt) {
  // Every section of the blend along the edge x = z = 10 is the round
  // blend's cubic between the contact lines x = 9 on the top and z = 9 on
  // the east face, leaving each face square to the edge with inner points
  // d / (3 cos^2(22.5 deg)) along the faces (d the contacts' distance).
  AddKernelObject(Box(0, 0, 0, 10));
  CommandRun run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "1", "enter", "enter"});
  ASSERT_EQ(Surfaces(run).size(), 1u) << run.Text();
  AG_SURFACE *s = Surfaces(run)[0];
  double d[4], a[3];
  ASSERT_EQ(ag_srf_domain(s, d), 0);
  ag_eval_srf_pt(d[0], d[1], s, a);
  const bool topFirst = fabs(a[2] - 10) < 1e-9;
  const double h = 2.0 / (3.0 * (1.0 + cos(M_PI / 4))) * sqrt(2.0);
  const double top[4][2] = {{9, 10}, {9 + h, 10}, {10, 9 + h}, {10, 9}};
  double worst = 0, lo = 1e300, hi = -1e300;
  for (int i = 0; i <= 40; i++) {
    const double v = d[1] + (d[3] - d[1]) * i / 40;
    for (int j = 0; j <= 8; j++) {
      const double w = j / 8.0, b[4] = {(1 - w) * (1 - w) * (1 - w), 3 * w * (1 - w) * (1 - w), 3 * w * w * (1 - w),
                                        w * w * w};
      double x = 0, z = 0, S[3];
      for (int k = 0; k < 4; k++) {
        x += b[k] * top[topFirst ? k : 3 - k][0];
        z += b[k] * top[topFirst ? k : 3 - k][1];
      }
      ag_eval_srf_pt(d[0] + (d[2] - d[0]) * w, v, s, S);
      worst = fmax(worst, hypot(S[0] - x, S[2] - z));
      if (j == 0) {
        lo = fmin(lo, S[1]);
        hi = fmax(hi, S[1]);
      }
    }
  }
  EXPECT_LT(worst, 1e-13);
  EXPECT_NEAR(lo, 0, 1e-12) << "the whole edge";
  EXPECT_NEAR(hi, 10, 1e-12) << "the whole edge";
}

TEST_F(GiVrbTest, VrbeWithALinearRadiusLaysTheRailsAtDistanceRt) {
  AddKernelObject(Box(0, 0, 0, 10));
  CommandRun run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "0.5", "1", "enter"});
  ASSERT_EQ(Surfaces(run).size(), 1u) << run.Text();
  AG_SURFACE *s = Surfaces(run)[0];
  EXPECT_EQ(ag_check(s), 0);
  // r(y) runs from 0.5 to 1 along the edge's own direction.
  AG_TEDGE *te = nullptr;
  const double P[3] = {10, 0, 10}, D[3] = {0, 1, 0};
  double a[3], b[3], d[4];
  ASSERT_EQ(ag_srf_domain(s, d), 0);
  ag_eval_srf_pt(d[0], d[1], s, a);
  ag_eval_srf_pt(d[0], d[3], s, b);
  (void)te;
  // The end with the smaller offset is the start of the edge.
  const double offA = fmax(10 - a[0], 10 - a[2]), offB = fmax(10 - b[0], 10 - b[2]);
  const bool upY = (offA < offB) == (a[1] < b[1]);
  auto r = [upY](double y) { return upY ? 0.5 + 0.05 * y : 1 - 0.05 * y; };
  EXPECT_LT(RailError(s, d[0], P, D, r), 5e-3) << run.Text();
  EXPECT_LT(RailError(s, d[2], P, D, r), 5e-3) << run.Text();
  EXPECT_NEAR(fmin(offA, offB), 0.5, 5e-3);
  EXPECT_NEAR(fmax(offA, offB), 1.0, 5e-3);
}

TEST_F(GiVrbTest, VrbeNamesTheStageOfAFailureAndAddsNothing) {
  AddKernelObject(Box(0, 0, 0, 10));
  CommandRun run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "12", "enter", "enter"});
  EXPECT_TRUE(run.Printed("Variable radius blend failed in the ")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(Surfaces(run).empty());
  // All radii zero: the message, a zero function, and no blend.
  run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "0", "0", "enter"});
  EXPECT_TRUE(run.Printed("At least one non-zero radius needed.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(Surfaces(run).empty());
  // A naked edge cannot be picked.
  const double p0[3] = {20, 0, 0}, p1[3] = {30, 0, 0}, p2[3] = {20, 10, 0};
  AddKernelObject(ag_face_from_srf(ag_srf_pln_3pt(p0, p1, p2)));
  const double naked[3] = {30, 5, 0};
  run = Run({"vrbe", ClickAt("Top", naked), "key Escape"});
  EXPECT_FALSE(run.Printed("Start radius")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
}

TEST_F(GiVrbTest, WithEveryDebugFlagTheHalfTubesAndRailsAreAddedAfterTheirLines) {
  AddKernelObject(Box(0, 0, 0, 10));
  GI_SetVrbDebugFlags(15);
  CommandRun run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "1", "enter", "enter"});
  const std::string text = run.Text();
  const size_t a = text.find("srfA half tube"), b = text.find("srfB half tube"), c = text.find("railA domain = "),
               e = text.find("railB domain = ");
  ASSERT_NE(e, std::string::npos) << text;
  EXPECT_TRUE(a < b && b < c && c < e) << text;
  int surfaces = 0, curves = 0;
  for (size_t i = 0; i < run.created.size(); i++) {
    surfaces += ag_type(run.Object(i)) == AG_ID_SHELL;  // a kinked half tube splits into faces
    curves += ag_type(run.Object(i)) == AG_ID_CURVE;
  }
  EXPECT_EQ(surfaces, 3) << "two half tubes and the blend";
  EXPECT_EQ(curves, 2);
  // The rails' domains print as the edge's parameter runs.
  double d[2];
  ASSERT_EQ(sscanf(text.c_str() + c, "railA domain = %lf to %lf", &d[0], &d[1]), 2);
  EXPECT_LT(d[0], d[1]);
}

TEST_F(GiVrbTest, RadiiAlongTheEdgeKeepTheLaterOfTwoAtOneParameterAndStopAfter29) {
  AddKernelObject(Box(0, 0, 0, 10));
  const double mid[3] = {10, 5, 10};
  // Two radii at one point: the later, 1.5, holds there.
  CommandRun run = Run({"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "1", "enter",
                        ClickAt("Perspective", mid), "2", ClickAt("Perspective", mid), "1.5", "enter"});
  ASSERT_EQ(Surfaces(run).size(), 1u) << run.Text();
  AG_SURFACE *s = Surfaces(run)[0];
  double d[4], best = 1e9, off = 0;
  ASSERT_EQ(ag_srf_domain(s, d), 0);
  for (int i = 0; i <= 400; i++) {
    double P[3];
    ag_eval_srf_pt(d[0], d[1] + (d[3] - d[1]) * i / 400, s, P);
    if (fabs(P[1] - 5) < best) best = fabs(P[1] - 5), off = fmax(10 - P[0], 10 - P[2]);
  }
  EXPECT_NEAR(off, 1.5, 0.01);
  // 29 points along the edge, then no further point is asked.
  std::vector<std::string> in = {"vrbe", ClickAt("Perspective", kTopEast), "key Enter", "1", "enter"};
  for (int i = 0; i < 29; i++) {
    const double p[3] = {10, 0.3 + 9.4 * i / 28, 10};
    in.push_back(ClickAt("Perspective", p));
    in.push_back("1");
  }
  run = Run(in);
  EXPECT_EQ(Count(run.Text(), "Point on edge  "), 29u) << run.Text();
  EXPECT_EQ(Surfaces(run).size(), 1u) << run.Text();
}

// ---- vrbf ----

namespace {
// A lone face on the whole parallelogram with corner P0 and edges to P1, P2.
AG_OB *Square(const double P0[3], const double P1[3], const double P2[3]) {
  return ag_face_from_srf(ag_srf_pln_3pt(P0, P1, P2));
}
int32_t ModelCurves() {
  int32_t n = 0;
  for (ObjectHeader *h : ModelHeaders()) n += ag_type(GetHeaderAgObject(h)) == AG_ID_CURVE;
  return n;
}
int32_t g_Candidates = -1;
int32_t CountCandidates(int32_t count, int32_t, int32_t, int32_t *index, AG_OB **) {
  g_Candidates = count;
  *index = -1;
  return -1;
}
}  // namespace

TEST_F(GiVrbTest, VrbfPutsTheBlendInTheQuadrantBetweenThePicks) {
  // A: z = 0 over [0, 10]²; B: x = 5 over y in [0, 10], z in [-5, 5].
  const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
  const double b0[3] = {5, 0, -5}, b1[3] = {5, 10, -5}, b2[3] = {5, 0, 5};
  AddKernelObject(Square(a0, a1, a2));
  AddKernelObject(Square(b0, b1, b2));
  struct Row {
    double ax, bz;  // the picks: (ax, 5, 0) on A, (5, 5, bz) on B
  } rows[] = {{2, 3}, {8, 3}, {2, -3}, {8, -3}};
  const double r = 1;
  for (const Row &q : rows) {
    SCOPED_TRACE(std::to_string(q.ax) + " " + std::to_string(q.bz));
    const double pa[3] = {q.ax, 5, 0}, pb[3] = {5, 5, q.bz};
    CommandRun run = Run({"vrbf", ClickAt("Top", pa), ClickAt("Front", pb), "1", "enter", "enter"});
    ASSERT_EQ(Surfaces(run).size(), 1u) << run.Text();
    EXPECT_EQ(ModelCurves(), 0) << "the intersection curve is gone after the radii";
    EXPECT_TRUE(run.Printed("Start radius")) << run.Text();
    AG_SURFACE *s = Surfaces(run)[0];
    double d[4], A[3], B[3];
    ASSERT_EQ(ag_srf_domain(s, d), 0);
    ag_eval_srf_pt(d[0], 0.5 * (d[1] + d[3]), s, A);
    ag_eval_srf_pt(d[2], 0.5 * (d[1] + d[3]), s, B);
    const double *onA = fabs(A[2]) < 1e-6 ? A : B, *onB = onA == A ? B : A;
    EXPECT_NEAR(onA[2], 0, 1e-6);
    EXPECT_NEAR(onA[0], q.ax < 5 ? 5 - r : 5 + r, 1e-6);
    EXPECT_NEAR(onB[0], 5, 1e-6);
    EXPECT_NEAR(onB[2], q.bz > 0 ? r : -r, 1e-6);
    const double P[3] = {5, 0, 0}, D[3] = {0, 1, 0};
    EXPECT_LT(RailError(s, d[0], P, D, [](double) { return 1.0; }), 1e-6);
    Run({"Undo"});
  }
}

TEST_F(GiVrbTest, VrbfOnSurfacesMeetingInTwoCurvesAsksForAnEdgeAndCancels) {
  const double A[3] = {0, 0, 0}, B[3] = {4, 0, 0};
  int status = 0;
  AddKernelObject(ag_face_from_srf(ag_srf_cylinder(A, B, 1.0, &status)));
  const double p0[3] = {-1, -3, 0.5}, p1[3] = {5, -3, 0.5}, p2[3] = {-1, 3, 0.5};
  AddKernelObject(Square(p0, p1, p2));
  GI_SetChooseCandidateSeam(CountCandidates);
  g_Candidates = -1;
  const double onCyl[3] = {2, -1, -0.5}, onPlane[3] = {2, 2.5, 0.5};
  CommandRun run = Run({"vrbf", ClickAt("Front", onCyl), ClickAt("Top", onPlane)});
  EXPECT_TRUE(run.Printed("Select edge to blend.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_EQ(g_Candidates, 2);
  EXPECT_TRUE(run.created.empty());
}

// ---- fltf and flte ----


TEST_F(GiVrbTest, FlteFilletsOneCreasedEdgeOfABoxWithAQuarterCylinder) {
  AddKernelObject(Box(0, 0, 0, 10));
  // A click on the edge takes the shell unless the kind word asks for an
  // edge; the chooser between the twins takes the first.
  CommandRun run = Run({"amflte", "edge", ClickAt("Perspective", kTopEast), "key Enter", "enter", "1"});
  const std::string text = run.Text();
  EXPECT_TRUE(run.Printed("Select shell or creased edge")) << text;
  EXPECT_TRUE(run.Printed("Radius (Extend Tolerance Angletolerance ?)")) << text;
  EXPECT_EQ(Count(text, "Filleting edge ..."), 1u) << text;
  EXPECT_EQ(Count(text, "  done."), 1u) << text;
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_NEAR(ObjectArea(run.Object(0)), 5 * M_PI, 1e-4);
  EXPECT_DOUBLE_EQ(GI_FilletRadiusSetting(), 1);
}

TEST_F(GiVrbTest, FlteOnABoxShellFilletsAllTwelveEdges) {
  const double onTop[3] = {5, 4, 10};
  AddKernelObject(Box(0, 0, 0, 10));
  CommandRun run = Run({"amflte", ClickAt("Perspective", onTop), "1"});
  const std::string text = run.Text();
  EXPECT_EQ(Count(text, "  done."), 12u) << text;
  for (int i = 1; i <= 12; i++) EXPECT_TRUE(run.Printed("Filleting edge " + std::to_string(i) + " ...")) << i;
  ASSERT_EQ(run.created.size(), 12u);
  for (size_t i = 0; i < 12; i++) EXPECT_NEAR(ObjectArea(run.Object(i)), 5 * M_PI, 1e-4) << i;
  // Too large a radius: each edge fails with its stage, nothing is added.
  run = Run({"amflte", ClickAt("Perspective", onTop), "12"});
  EXPECT_EQ(Count(run.Text(), "  unable to create fillet."), 12u) << run.Text();
  EXPECT_TRUE(run.Printed("  The fillet failed in the ")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

namespace {
// A prism of height 2 over a polygon running round the given corners,
// each side cut into the given number of straight pieces.  Its top and
// bottom edges are creases; of its upright edges only those at the
// corners are (the others join coplanar pieces of one side).
AG_SHELL *OutlinePrism(const std::vector<std::array<double, 2>> &corners, const std::vector<int> &pieces) {
  std::vector<double> P;
  for (size_t i = 0; i < corners.size(); i++) {
    const std::array<double, 2> &a = corners[i], &b = corners[(i + 1) % corners.size()];
    for (int k = 0; k < pieces[i]; k++) {
      const double s = (double)k / pieces[i];
      P.insert(P.end(), {a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), 0});
    }
  }
  P.insert(P.end(), {corners[0][0], corners[0][1], 0});
  AG_CURVE *c = nullptr;
  if (ag_con_polyline((int)P.size() / 3, P.data(), &c) != 0) return nullptr;
  int status = 0;
  AG_FACE *f = ag_face_planar_crv(c, 0.01, 0.001, &status);
  ag_db_crv(&c);
  const double up[3] = {0, 0, 2};
  AG_SHELL *sh = f ? ag_face_extrude_sh(&f, up) : nullptr;
  AG_OB *left = f;
  ag_ob_delete(&left);
  return sh;
}

// Calls f on every edge of the shell that owns its 3-D curve.
template <typename F>
void ForOwnEdges(AG_SHELL *sh, F f) {
  for (AG_FACE *face = sh->f; face; face = face->next == sh->f ? nullptr : face->next)
    for (AG_BOUNDARY *b = face->ob; b; b = b->next == face->ob ? nullptr : b->next)
      for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next)
        if (te->edge) f(te);
}
}  // namespace

TEST_F(GiVrbTest, FlteOnAShellFilletsAtMostSixtyFourEdges) {
  struct Row {
    const char *name;
    std::vector<std::array<double, 2>> corners;
    std::vector<int> pieces;
    int creases;
  } rows[] = {
      {"at the limit", {{0, 0}, {10, 0}, {10, 6}, {0, 6}}, {8, 7, 8, 7}, 64},
      {"one past it", {{0, -12}, {10, -12}, {5, -4}}, {11, 10, 10}, 65},
  };
  for (const Row &r : rows) {
    AG_SHELL *sh = OutlinePrism(r.corners, r.pieces);
    ASSERT_NE(sh, nullptr) << r.name;
    int creases = 0;
    ForOwnEdges(sh, [&](AG_TEDGE *te) { creases += GI_IsCreaseEdge(te); });
    ASSERT_EQ(creases, r.creases) << r.name;
    // The continuity is computed again as flte walks this shell.
    ForOwnEdges(sh, [](AG_TEDGE *te) {
      te->gcon = -1;
      if (te->twin) te->twin->gcon = -1;
    });
    AddKernelObject(sh);
    // A click on the first side's bottom edge takes the shell; too large a
    // radius fails each fillet quickly.
    const double onEdge[3] = {0.5 * (r.corners[0][0] + r.corners[1][0]) + 0.01,
                              0.5 * (r.corners[0][1] + r.corners[1][1]), 0};
    CommandRun run = Run({"amflte", ClickAt("Perspective", onEdge), "50"});
    const std::string text = run.Text();
    EXPECT_EQ(Count(text, "Filleting edge "), 64u) << r.name << ": " << text;
    EXPECT_TRUE(run.Printed("Filleting edge 64 ...")) << r.name;
    EXPECT_FALSE(run.Printed("Filleting edge 65 ...")) << r.name;
    EXPECT_EQ(Count(text, "  done.") + Count(text, "  unable to create fillet."), 64u) << r.name;
    EXPECT_FALSE(run.Printed("*Cancel*")) << r.name;
    int walked = 0;
    ForOwnEdges(sh, [&](AG_TEDGE *te) { walked += te->gcon != -1; });
    EXPECT_GE(walked, 64) << r.name << ": flte walked this shell";
  }
}

TEST_F(GiVrbTest, FlteOnAShellWithoutCreasesExplainsAndCancels) {
  AF_SPHERE s;
  memset(&s, 0, sizeof s);
  for (int i = 0; i < 4; i++) s.placement[i][i] = 1;
  s.radius = 3;
  s.end_longitude = 2 * M_PI;
  s.start_latitude = -M_PI / 2;
  s.end_latitude = M_PI / 2;
  AG_SHELL *sh = nullptr;
  ASSERT_EQ(AF_ConvertSphereToAG_SHELL(&s, &sh), 0);
  AddKernelObject(sh);
  const double front[3] = {0, -3, 0};
  CommandRun run = Run({"amflte", ClickAt("Front", front), "key Escape"});
  EXPECT_TRUE(run.Printed("  Only edges that lie on a crease between distinct faces can be ")) << run.Text();
  EXPECT_TRUE(run.Printed("  filleted.  This shell does not have any such edges.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_FALSE(run.Printed("Radius"));
}

TEST_F(GiVrbTest, TheFilletPromptsWordsAndReport) {
  // Two lone squares meeting at 90 degrees along x = 0, z = 0.
  const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
  const double b0[3] = {0, 0, 0}, b1[3] = {0, 10, 0}, b2[3] = {0, 0, 10};
  AddKernelObject(Square(a0, a1, a2));
  AddKernelObject(Square(b0, b1, b2));
  const double pa[3] = {5, 5, 0}, pb[3] = {0, 5, 5};
  const std::string A = ClickAt("Top", pa), B = ClickAt("Perspective", pb);
  // The first prompt offers no default; a radius of twice the fitting
  // tolerance is refused; Trim turns extend off; ? reports one fillet.
  CommandRun run = Run({"fltf", A, B, "enter", "0.02", "Extend", "Trim", "Angletolerance", "1", "?", "key Escape"});
  std::string text = run.Text();
  EXPECT_TRUE(run.Printed("Radius (Trim Extend Tolerance Angletolerance ?): ")) << text;
  EXPECT_TRUE(run.Printed("Distance 0.02 is not valid.")) << text;
  EXPECT_TRUE(run.Printed("Radius (noTrim Extend Tolerance Angletolerance ?)")) << text;
  EXPECT_TRUE(run.Printed("Automatically trim faces.")) << text;
  EXPECT_TRUE(run.Printed("Do not automatically extend fillet to faces' edges.")) << text;
  EXPECT_TRUE(run.Printed("Angle tolerance:   1 degree")) << text;
  EXPECT_FALSE(run.Printed("Create ")) << text;
  EXPECT_TRUE(run.Printed("*Cancel*"));
  // Trimmed: both faces lose a strip of width r, the fillet is a quarter
  // cylinder of length 10.
  run = Run({"fltf", A, B, "enter", "Trim", "1"});
  text = run.Text();
  EXPECT_FALSE(run.Printed("Unable")) << text;
  EXPECT_EQ(run.deleted.size(), 2u) << text;
  std::vector<double> areas;
  for (size_t i = 0; i < run.created.size(); i++) areas.push_back(ObjectArea(run.Object(i)));
  std::sort(areas.begin(), areas.end());
  ASSERT_EQ(areas.size(), 3u) << text;
  EXPECT_NEAR(areas[0], 5 * M_PI, 1e-4);
  EXPECT_NEAR(areas[1], 90, 1e-4);
  EXPECT_NEAR(areas[2], 90, 1e-4);
  EXPECT_DOUBLE_EQ(GI_FilletRadiusSetting(), 1);
  // The next run offers the radius.
  run = Run({"fltf", A, B, "enter", "key Escape"});
  EXPECT_TRUE(run.Printed("Radius<1>  (Trim Extend Tolerance Angletolerance ?)")) << run.Text();
}

// ---- cap and scap ----

namespace {
// The volume of a closed shell measured to tol (the fixture's 1e-9 costs
// minutes on rational walls).
double VolumeTo(AG_OB *sh, double tol) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return -1;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3], v = -1, ce, ve;
  if (ag_volume_centroid(part, tol, c, &v, &ce, &ve) > 1) v = -1;
  AG_OB *p = part;
  ag_ob_delete(&p);
  return v;
}
double AreaTo(AG_OB *sh, double tol) {
  double a = -1, e = 0;
  if (ag_type(sh) == AG_ID_SHELL) ag_sh_area((AG_SHELL *)sh, tol, tol, &a, &e);
  return a;
}
}  // namespace

TEST_F(GiVrbTest, CapAndScapCloseAnOpenTubeWithTwoDiscs) {
  for (const char *cmd : {"cap", "scap"}) {
    SCOPED_TRACE(cmd);
    Run({"New", "answer no"});
    const double A[3] = {0, 0, 0}, B[3] = {0, 0, 2};
    int status = 0;
    AddKernelObject(ag_face_from_srf(ag_srf_cylinder(A, B, 1.0, &status)));
    const double side[3] = {0, -1, 1};
    CommandRun run = Run({cmd, ClickAt("Front", side)});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AG_OB *sh = run.Object(0);
    ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
    int faces = 0;
    for (AG_FACE *f = ((AG_SHELL *)sh)->f; f; f = f->next == ((AG_SHELL *)sh)->f ? nullptr : f->next) faces++;
    EXPECT_EQ(faces, 3);
    EXPECT_NEAR(AreaTo(sh, 1e-7), 6 * M_PI, 1e-5);
    EXPECT_NEAR(VolumeTo(sh, 1e-6), 2 * M_PI, 1e-5);
    EXPECT_EQ(run.deleted.size(), 1u);
    // Now closed, it cannot be picked again.
    run = Run({cmd, ClickAt("Front", side), "key Escape"});
    EXPECT_TRUE(run.Printed("*Cancel*"));
    EXPECT_TRUE(run.created.empty());
  }
}

TEST_F(GiVrbTest, ScapClosesAHalfTorusWithOneRingAndCapKeepsItsOwnWords) {
  // The upper half of the tube circle about (3, 0, 0) turned about z.
  const double p0[3] = {4, 0, 0}, p1[3] = {3, 0, 1}, p2[3] = {2, 0, 0};
  int status = 0;
  AG_SPLINE *half = ag_bs_circle_bld(p0, p1, p2, 3, &status);
  ASSERT_NE(half, nullptr);
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  AG_SURFACE *torus = ag_srf_rev_full(half, O, Z, 0, 1e-9, &status);
  ag_db_bs(&half);
  ASSERT_NE(torus, nullptr);
  AddKernelObject(ag_face_from_srf(torus));
  const double top[3] = {0, 3, 1};
  CommandRun run = Run({"scap", ClickAt("Top", top)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *sh = run.Object(0);
  int faces = 0;
  for (AG_FACE *f = ((AG_SHELL *)sh)->f; f; f = f->next == ((AG_SHELL *)sh)->f ? nullptr : f->next) faces++;
  EXPECT_EQ(faces, 2) << "one ring face with a hole";
  EXPECT_NE(((AG_SHELL *)sh)->outer, 0) << "closed";
  // The cap: a plane face at z = 0 with two loops, the circles of radius
  // 4 and 2 about the axis, of area 12 pi.  (The measure of the torus
  // wall itself stalls in the fan integral, so the shell's area and
  // volume are not taken here.)
  AG_FACE *ring = nullptr;
  for (AG_FACE *f = ((AG_SHELL *)sh)->f; f; f = f->next == ((AG_SHELL *)sh)->f ? nullptr : f->next)
    if (IsAGObjectPlanar(f, 1e-9)) ring = f;
  ASSERT_NE(ring, nullptr);
  std::vector<double> radii;
  for (AG_BOUNDARY *b = ring->ob; b; b = b->next == ring->ob ? nullptr : b->next) {
    double lo = 1e9, hi = 0;
    for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next) {
      AG_CURVE *c = ag_te_edge(te);
      double d[2];
      ASSERT_TRUE(c && ag_domain(c, d) >= 0);
      for (int i = 0; i <= 16; i++) {
        double P[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * i / 16, c, P);
        EXPECT_NEAR(P[2], 0, 1e-9);
        lo = fmin(lo, hypot(P[0], P[1]));
        hi = fmax(hi, hypot(P[0], P[1]));
      }
    }
    EXPECT_NEAR(lo, hi, 1e-6);
    radii.push_back(hi);
  }
  std::sort(radii.begin(), radii.end());
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 2, 1e-6);
  EXPECT_NEAR(radii[1], 4, 1e-6);
  EXPECT_NEAR(ObjectArea(ring), 12 * M_PI, 1e-6);
}

TEST_F(GiVrbTest, AShellOpenOnlyAlongANonPlanarLoopStaysAsItWas) {
  // Half a cylinder: its one open loop runs round two half circles and
  // two lines, in no plane.
  const double line[6] = {1, 0, 0, 1, 0, 2};
  AG_SPLINE *arc = nullptr;
  ASSERT_EQ(AF_ConvertBezierToAG_SPLINE(3, 0, 2, line, &arc), 0);
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  int status = 0;
  for (const char *cmd : {"cap", "scap"}) {
    SCOPED_TRACE(cmd);
    Run({"New", "answer no"});
    AG_SURFACE *s = ag_srf_revolve(arc, O, Z, 0, M_PI, 0, 1e-9, &status);
    ASSERT_NE(s, nullptr);
    AddKernelObject(ag_face_from_srf(s));
    const double on[3] = {0, -1, 1};
    CommandRun run = Run({cmd, ClickAt("Front", on)});
    EXPECT_TRUE(run.Printed(!strcmp(cmd, "cap") ? "Couldn't find any planar holes to cap."
                                                : "Could not find any planar holes to cap."))
        << run.Text();
    EXPECT_TRUE(run.Printed("*Cancel*"));
    EXPECT_TRUE(run.created.empty() && run.deleted.empty());
  }
  ag_db_bs(&arc);
}

// ---- vrbfs ----

class GiVrbfsTest : public GiVrbTest {
 protected:
  // A: z = 0 over [0, 10]²; B: x = 5 over y in [0, 10], z in [-5, 5]; the
  // blend in the quadrant x < 5, z > 0.
  void SetUp() override {
    GiVrbTest::SetUp();
    const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
    const double b0[3] = {5, 0, -5}, b1[3] = {5, 10, -5}, b2[3] = {5, 0, 5};
    faceA_ = AddKernelObject(Square(a0, a1, a2));
    faceB_ = AddKernelObject(Square(b0, b1, b2));
    const double pa[3] = {2, 5, 0}, pb[3] = {5, 5, 3};
    pickA_ = ClickAt("Top", pa);
    pickB_ = ClickAt("Front", pb);
  }
  CommandRun Vrbfs(const std::vector<std::string> &mode) {
    std::vector<std::string> in = {"vrbfs"};
    in.insert(in.end(), mode.begin(), mode.end());
    for (const std::string &s : {pickA_, pickB_, std::string("1"), std::string("enter"), std::string("enter")})
      in.push_back(s);
    return Run(in);
  }
  ObjectHeader *faceA_ = nullptr, *faceB_ = nullptr;
  std::string pickA_, pickB_;
};

TEST_F(GiVrbfsTest, TheFirstRunAsksTheModeAndSweepsSectionsLeavingBothFaces) {
  const int before = Boxes();
  CommandRun run = Vrbfs({"enter", "answer ", "answer ", "answer ", "answer ", "answer "});
  const std::string text = run.Text();
  EXPECT_EQ(Boxes() - before, 5);
  ASSERT_NE(text.find("VRB Mode:"), std::string::npos) << text;
  EXPECT_LT(text.find("VRB Mode:"), text.find("Select first face")) << text;
  EXPECT_FALSE(run.Printed("*Cancel*")) << text;
  std::vector<AG_SURFACE *> s = Surfaces(run);
  ASSERT_EQ(s.size(), 1u) << text;
  // u along the rails, v across: v = vmin on A at x = 4, v = vmax on B
  // at z = 1, the whole length of the faces (the rail ends lie on the
  // faces' edges and need no extension).
  double d[4];
  ASSERT_EQ(ag_srf_domain(s[0], d), 0);
  for (int i = 0; i <= 10; i++) {
    double a[3], b[3];
    const double u = d[0] + (d[2] - d[0]) * i / 10;
    ag_eval_srf_pt(u, d[1], s[0], a);
    ag_eval_srf_pt(u, d[3], s[0], b);
    EXPECT_NEAR(a[0], 4, 2e-3) << i;
    EXPECT_NEAR(a[2], 0, 2e-3) << i;
    EXPECT_NEAR(b[0], 5, 2e-3) << i;
    EXPECT_NEAR(b[2], 1, 2e-3) << i;
    // Each section leaves A along +x and arrives on B along +z.
    double P[3], Su[3], Sv[3];
    ag_eval_srf_d1(u, d[1], s[0], P, Su, Sv);
    EXPECT_NEAR(Sv[1] / sqrt(Sv[0] * Sv[0] + Sv[1] * Sv[1] + Sv[2] * Sv[2]), 0, 1e-3) << i;
    EXPECT_GT(Sv[0], 0) << i;
    EXPECT_NEAR(Sv[2], 0, 1e-3 * fabs(Sv[0])) << i;
    ag_eval_srf_d1(u, d[3], s[0], P, Su, Sv);
    EXPECT_GT(Sv[2], 0) << i;
    EXPECT_NEAR(Sv[0], 0, 1e-3 * fabs(Sv[2])) << i;
  }
  double a0[3], a1[3];
  ag_eval_srf_pt(d[0], d[1], s[0], a0);
  ag_eval_srf_pt(d[2], d[1], s[0], a1);
  EXPECT_NEAR(fabs(a1[1] - a0[1]), 10, 2e-3);
  // The later runs do not ask.
  const int again = Boxes();
  run = Vrbfs({});
  EXPECT_EQ(Boxes(), again) << run.Text();
  EXPECT_FALSE(run.Printed("VRB Mode:"));
  EXPECT_EQ(Surfaces(run).size(), 1u) << run.Text();
}

TEST_F(GiVrbfsTest, TheModeWordChoosesWhatIsMade) {
  struct Row {
    const char *name;
    uint32_t mode;
    size_t surfaces, curvesAtLeast, curvesAtMost;
  } rows[] = {
      {"no surface", GI_VRB_EXTEND_RAILS | GI_VRB_TRIM_RAILS, 0, 0, 0},
      {"the rails", GI_VRB_MAKE_SURFACE | GI_VRB_MAKE_RAILS, 1, 2, 2},
      {"every section", 1 | GI_VRB_MAKE_SURFACE | GI_VRB_MAKE_SHAPES, 1, 4, 10000},
      {"rotated sections", 2 | GI_VRB_MAKE_SURFACE, 1, 0, 0},
  };
  Vrbfs({"enter", "answer ", "answer ", "answer ", "answer ", "answer "});  // the first run's questions
  Run({"Undo"});
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    GI_SetVrbMode(r.mode);
    CommandRun run = Vrbfs({});
    size_t curves = 0;
    for (size_t i = 0; i < run.created.size(); i++) curves += ag_type(run.Object(i)) == AG_ID_CURVE;
    EXPECT_EQ(Surfaces(run).size(), r.surfaces) << run.Text();
    EXPECT_GE(curves, r.curvesAtLeast);
    EXPECT_LE(curves, r.curvesAtMost);
    EXPECT_FALSE(run.Printed("*Cancel*")) << run.Text();
    // Every mode gives this blend between perpendicular planes the same
    // sections: leaving A along +x.
    for (AG_SURFACE *s : Surfaces(run)) {
      double d[4], P[3], Su[3], Sv[3];
      ag_srf_domain(s, d);
      ag_eval_srf_d1(0.5 * (d[0] + d[2]), d[1], s, P, Su, Sv);
      EXPECT_NEAR(P[0], 4, 2e-3);
      EXPECT_GT(Sv[0], 0);
      EXPECT_NEAR(Sv[2], 0, 1e-3 * fabs(Sv[0]));
    }
    if (!run.created.empty()) Run({"Undo"});  // else Undo would take the faces back
  }
}

TEST_F(GiVrbfsTest, TrimFacesCutsBothFacesAlongTheRails) {
  // Each face is replaced by its two pieces either side of its rail.
  CommandRun run = Vrbfs({"enter", "answer ", "answer ", "answer ", "answer ", "answer yes"});
  EXPECT_EQ(Surfaces(run).size() >= 1, true) << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*")) << run.Text();
  size_t faces = 0;
  double total = 0;
  for (ObjectHeader *h : ModelHeaders()) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ag_type(ob) == AG_ID_FACE && IsAGObjectPlanar(ob, 1e-9)) {
      faces++;
      total += ObjectArea(ob);
    }
  }
  EXPECT_GE(faces, 4u);
  EXPECT_NEAR(total, 200, 1e-3);
}

TEST_F(GiVrbTest, ARailCrossingAnEdgeTwiceBeforeItsMiddleIsTrimmedAtTheNearerCrossing) {
  const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
  AG_FACE *face = ag_face_from_srf(ag_srf_pln_3pt(a0, a1, a2));
  ASSERT_NE(face, nullptr);
  double d[4];
  ASSERT_EQ(ag_srf_domain(face->srf, d), 0);
  auto U = [&](double x) { return d[0] + (d[2] - d[0]) * x; };
  auto V = [&](double y) { return d[1] + (d[3] - d[1]) * y; };
  // A zigzag across the edge v = vmin at 0.15, 0.25 and 0.35 (parameters
  // 0.5, 1.5, 2.5 of [0, 7]), then inside up to (0.4, 0.95).
  const double xy[8][2] = {{0.1, -0.1}, {0.2, 0.1}, {0.3, -0.1}, {0.4, 0.1},
                           {0.4, 0.5},  {0.4, 0.7}, {0.4, 0.9},  {0.4, 0.95}};
  AF_NURB n;
  memset(&n, 0, sizeof n);
  n.dim = 2;
  n.order = 2;
  n.cv_count = 8;
  std::vector<double> cv, knot;
  for (const auto &p : xy) cv.insert(cv.end(), {U(p[0]), V(p[1])});
  for (int i = 0; i < 8; i++) knot.push_back(i);
  n.cv = cv.data();
  n.knot = knot.data();
  AG_SPLINE *rail = nullptr;
  ASSERT_EQ(AF_ConvertNurbToAG_SPLINE(&n, &rail), 0);
  EXPECT_EQ(GI_VrbTrimRail(&rail, face), 0);
  double P[3];
  ag_eval1_0(*rail->node0->t, rail, P);
  EXPECT_NEAR(P[0], U(0.35), 1e-6);
  EXPECT_NEAR(P[1], V(0), 1e-6);
  ag_eval1_0(*rail->noden->t, rail, P);
  EXPECT_NEAR(P[1], V(0.95), 1e-9) << "no crossing past the middle";
  // An end on the boundary gets no extension; an end inside reaches the
  // domain's edge straight on.
  AG_SPLINE *inside = Line2(U(0.5), V(0.2), U(0.5), V(0.8));
  EXPECT_EQ(GI_VrbExtendRail(&inside, face), 0);
  ag_eval1_0(*inside->node0->t, inside, P);
  EXPECT_NEAR(P[1], V(0), 1e-9);
  ag_eval1_0(*inside->noden->t, inside, P);
  EXPECT_NEAR(P[1], V(1), 1e-9);
  AG_SPLINE *onEdge = Line2(U(0.5), V(0), U(0.5), V(1));
  const double len = *onEdge->noden->t - *onEdge->node0->t;
  EXPECT_EQ(GI_VrbExtendRail(&onEdge, face), 0);
  EXPECT_DOUBLE_EQ(*onEdge->noden->t - *onEdge->node0->t, len);
  ag_db_bs(&rail);
  ag_db_bs(&inside);
  ag_db_bs(&onEdge);
  AG_OB *f = face;
  ag_ob_delete(&f);
}

TEST_F(GiVrbTest, ARailEndAtAVertexIsOfKindTwoAndOneOffTheBoundaryOfKindZero) {
  const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
  AG_FACE *face = ag_face_from_srf(ag_srf_pln_3pt(a0, a1, a2));
  double d[4];
  ASSERT_EQ(ag_srf_domain(face->srf, d), 0);
  // From (2, 2) inside to the corner (10, 10), and from (5, 0) on an edge.
  GI_VrbRail R, O;
  memset(&R, 0, sizeof R);
  memset(&O, 0, sizeof O);
  R.curve = Line2(d[0] + 0.2 * (d[2] - d[0]), d[1] + 0.2 * (d[3] - d[1]), d[2], d[3]);
  R.face = face;
  R.tolerance = 0.01;
  ASSERT_EQ(GI_VrbRailEndOnBoundary(&R), 0);
  EXPECT_EQ(R.endKind[0], 0);
  EXPECT_EQ(R.endKind[1], 2);
  EXPECT_NEAR(R.endPoint[1][0], 10, 1e-6);
  EXPECT_NEAR(R.endPoint[1][1], 10, 1e-6);
  // The other rail's ends: at the start the direction is D's part in the
  // face; at the corner, where D leaves the face, the edge pointing
  // towards D's side.
  const double up[2][3] = {{2, 5, 5}, {12, 10, 1}};
  memcpy(O.endPoint, up, sizeof up);
  ASSERT_EQ(GI_VrbRailEndDirections(&R, &O), 0);
  const double want[2][3] = {{0, 1, 0}, {1, 0, 0}};
  for (int k = 0; k < 2; k++)
    for (int x = 0; x < 3; x++) EXPECT_NEAR(R.endDir[k][x], want[k][x], 1e-9) << k << " " << x;
  ag_db_bs(&R.curve);
  AG_OB *f = face;
  ag_ob_delete(&f);
}

// ---- blndf ----

class GiBlndfTest : public GiVrbTest {
 protected:
  // A: z = 0 over [0, 10]² with the line x = 3 on it; B: x = 0 over y, z
  // in [0, 10] with the line z = 3.
  void SetUp() override {
    GiVrbTest::SetUp();
    const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
    const double b0[3] = {0, 0, 0}, b1[3] = {0, 10, 0}, b2[3] = {0, 0, 10};
    AddKernelObject(Square(a0, a1, a2));
    AddKernelObject(Square(b0, b1, b2));
    AddKernelObject(Segment(3, 0, 0, 3, 10, 0));
    AddKernelObject(Segment(0, 0, 3, 0, 10, 3));
  }
  CommandRun Blndf(bool nearEnds, const std::vector<std::string> &answers) {
    const double y = nearEnds ? 9.0 : 1.0;
    const double fa[3] = {6, 5, 0}, ca[3] = {3, y, 0}, fb[3] = {0, 6, 6}, cb[3] = {0, y, 3};
    std::vector<std::string> in = {"blndf", ClickAt("Top", fa), ClickAt("Top", ca), ClickAt("Perspective", fb),
                                   ClickAt("Perspective", cb), "enter", "enter"};
    in.insert(in.end(), answers.begin(), answers.end());
    return Run(in);
  }
};

TEST_F(GiBlndfTest, TheChoicesCycleAndChoiceZeroLeavesAOnTheMinusXSide) {
  CommandRun first = Blndf(false, {"answer yes"});
  const std::string text = first.Text();
  EXPECT_TRUE(first.Printed("There are 4 possible blend surfaces.")) << text;
  EXPECT_TRUE(first.Printed("Fitting tolerance")) << text;
  EXPECT_TRUE(first.Printed("Angle tolerance (in degrees)")) << text;
  ASSERT_EQ(Surfaces(first).size(), 1u) << text;
  EXPECT_EQ(ModelCurves(), 2) << "the previews are gone, the input curves stay";
  AG_SURFACE *s0 = Surfaces(first)[0];
  EXPECT_EQ(ag_check(s0), 0);
  double d[4];
  ASSERT_EQ(ag_srf_domain(s0, d), 0);
  // u = umin on the line on A, u = umax on the line on B.  X1 = T x N on
  // A, T along +y (the line picked near its start).
  double P[3], Su[3], Sv[3], N[3], X1[3];
  {
    AG_SURFACE *sa = nullptr;
    for (ObjectHeader *h : ModelHeaders()) {
      AG_OB *o = GetHeaderAgObject(h);
      if (ag_type(o) == AG_ID_FACE && fabs(ObjectArea(o) - 100) < 1e-6) {
        double uv[2], Q[3];
        const double at[3] = {3, 5, 0};
        AG_SURFACE *cand = ((AG_FACE *)o)->srf;
        if (ag_pt_srf_param(cand, at, 0, uv) >= 0 && ag_eval_srf_pt(uv[0], uv[1], cand, Q) >= 0 && Dist(Q, at) < 1e-9) {
          sa = cand;
          ag_eval2_nrm(uv[0], uv[1], sa, 1, N);
        }
      }
    }
    ASSERT_NE(sa, nullptr);
    const double T[3] = {0, 1, 0};
    X1[0] = T[1] * N[2] - T[2] * N[1];
    X1[1] = T[2] * N[0] - T[0] * N[2];
    X1[2] = T[0] * N[1] - T[1] * N[0];
  }
  for (int i = 0; i <= 4; i++) {
    const double v = d[1] + (d[3] - d[1]) * i / 4;
    ag_eval_srf_d1(d[0], v, s0, P, Su, Sv);
    EXPECT_NEAR(P[0], 3, 1e-6);
    EXPECT_NEAR(P[2], 0, 1e-6);
    // Choice 0 leaves A on the -X1 side, as its preview shows.
    EXPECT_LT(Su[0] * X1[0] + Su[1] * X1[1] + Su[2] * X1[2], 0) << i;
    ag_eval_srf_d1(d[2], v, s0, P, Su, Sv);
    // X2 = T x N on B = y x x = -z: the third point on the +X2 side,
    // below the line, so the section arrives going up.
    EXPECT_GT(Su[2], 0) << i;
    EXPECT_NEAR(P[0], 0, 1e-6);
    EXPECT_NEAR(P[2], 3, 1e-6);
  }
  ag_eval_srf_pt(d[0], d[1], s0, P);
  EXPECT_NEAR(P[1], 0, 1e-6) << "the blend starts where the curve was picked";
  AG_SURFACE *firstCopy = (AG_SURFACE *)ag_ob_copy(s0);
  Run({"Undo"});
  // Four No answers come back to the first choice.
  CommandRun cycled = Blndf(false, {"answer no", "answer no", "answer no", "answer no", "answer yes"});
  ASSERT_EQ(Surfaces(cycled).size(), 1u) << cycled.Text();
  EXPECT_EQ(ModelCurves(), 2);
  AG_SURFACE *s1 = Surfaces(cycled)[0];
  for (int i = 0; i <= 8; i++)
    for (int j = 0; j <= 8; j++) {
      double Q0[3], Q1[3], e[4];
      ag_srf_domain(firstCopy, e);
      ag_eval_srf_pt(e[0] + (e[2] - e[0]) * i / 8, e[1] + (e[3] - e[1]) * j / 8, firstCopy, Q0);
      ag_eval_srf_pt(d[0] + (d[2] - d[0]) * i / 8, d[1] + (d[3] - d[1]) * j / 8, s1, Q1);
      EXPECT_LT(Dist(Q0, Q1), 1e-9) << i << " " << j;
    }
  ag_db_srf(&firstCopy);
  Run({"Undo"});
  // Choice 3 leaves A on the +X1 side.
  CommandRun third = Blndf(false, {"answer no", "answer no", "answer no", "answer yes"});
  ASSERT_EQ(Surfaces(third).size(), 1u) << third.Text();
  AG_SURFACE *s3 = Surfaces(third)[0];
  ASSERT_EQ(ag_srf_domain(s3, d), 0);
  ag_eval_srf_d1(d[0], 0.5 * (d[1] + d[3]), s3, P, Su, Sv);
  EXPECT_GT(Su[0] * X1[0] + Su[1] * X1[1] + Su[2] * X1[2], 0);
  Run({"Undo"});
  // Picked near their ends, the curves are reversed: the blend starts at
  // y = 10.
  CommandRun reversed = Blndf(true, {"answer yes"});
  ASSERT_EQ(Surfaces(reversed).size(), 1u) << reversed.Text();
  AG_SURFACE *sr = Surfaces(reversed)[0];
  ASSERT_EQ(ag_srf_domain(sr, d), 0);
  ag_eval_srf_pt(d[0], d[1], sr, P);
  EXPECT_NEAR(P[1], 10, 1e-6);
}

// ---- Closed edges ----

namespace {
// A cylinder of radius 3 from z = 0 to 4 capped at both ends.
AG_OB *CappedCylinder() {
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 4};
  int st = 0;
  AG_FACE *side = ag_face_from_srf(ag_srf_cylinder(A, B, 3.0, &st));
  AG_SHELL *sh = nullptr;
  if (side && ag_ob_to_sh(side, &sh) == 0 && sh && ag_sh_cap_holes(sh, 1e-6) != 2) {
    AG_OB *o = sh;
    ag_ob_delete(&o);
    sh = nullptr;
  }
  AG_OB *s = side;
  ag_ob_delete(&s);
  return sh;
}
}  // namespace

TEST_F(GiVrbTest, AroundAClosedRimTheBlendClosesOnItself) {
  // The whole top rim of a cylinder of radius 3 (z from 0 to 4) as one
  // curve on its wall, against the plane z = 4, at r = 0.5.
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 4};
  int st = 0;
  AG_SURFACE *wall = ag_srf_cylinder(A, B, 3.0, &st);
  const double p0[3] = {-5, -5, 4}, p1[3] = {5, -5, 4}, p2[3] = {-5, 5, 4};
  AG_SURFACE *top = ag_srf_pln_3pt(p0, p1, p2);
  ASSERT_TRUE(wall && top);
  double d[4];
  ASSERT_EQ(ag_srf_domain(wall, d), 0);
  // The rim is the side of the wall's domain at z = 4.
  double P[3];
  ag_eval_srf_pt(d[0], d[3], wall, P);
  const bool rimAtVmax = fabs(P[2] - 4) < 1e-9;
  ag_eval_srf_pt(d[0], d[1], wall, P);
  const bool rimAtVmin = fabs(P[2] - 4) < 1e-9;
  const bool alongU = rimAtVmax || rimAtVmin;
  if (!alongU) ag_eval_srf_pt(d[2], d[1], wall, P);
  AG_SPLINE *rimCurve = alongU ? Line2(d[0], rimAtVmax ? d[3] : d[1], d[2], rimAtVmax ? d[3] : d[1])
                               : Line2(fabs(P[2] - 4) < 1e-9 ? d[2] : d[0], d[1], fabs(P[2] - 4) < 1e-9 ? d[2] : d[0], d[3]);
  double S[3], uvB[2];
  ag_eval1_0(*rimCurve->node0->t, rimCurve, S);
  ag_eval_srf_pt(S[0], S[1], wall, P);
  ASSERT_NEAR(P[2], 4, 1e-9);
  ASSERT_GE(ag_pt_srf_param(top, P, 0, uvB), 0);
  const GI_VrbRadiusEntry e[2] = {{0, 0.5}, {1, 0.5}};
  int found = 0;
  for (int sideA = 0; sideA < 2; sideA++)
    for (int sideB = 0; sideB < 2; sideB++) {
      AG_SPLINE *radius = GI_VrbRadiusFunction(1, 2, e);
      double angleA = 0, angleB = 0;
      ASSERT_EQ(GI_VrbStartAngles(rimCurve, wall, top, uvB, uvB, sideA, sideB, &angleA, &angleB), 0);
      AG_SURFACE *s = nullptr;
      InCommand([&] {
        GI_VrbBlend(wall, top, sideA, sideB, angleA, angleB, AG_TOL_SMALL, 0.005, 0.004, rimCurve, radius, nullptr,
                    nullptr, &s, nullptr);
      });
      ag_db_bs(&radius);
      if (!s) continue;
      double sd[4];
      ASSERT_EQ(ag_srf_domain(s, sd), 0);
      // The quadrant inside the rim: the wall at z = 3.5, the top at 2.5.
      bool inside = true;
      for (int i = 0; i <= 24 && inside; i++) {
        double a[3], b[3];
        const double v = sd[1] + (sd[3] - sd[1]) * i / 24;
        ag_eval_srf_pt(sd[0], v, s, a);
        ag_eval_srf_pt(sd[2], v, s, b);
        inside = fabs(a[2] - 3.5) < 5e-3 && fabs(hypot(a[0], a[1]) - 3) < 5e-3 && fabs(b[2] - 4) < 5e-3 &&
                 fabs(hypot(b[0], b[1]) - 2.5) < 5e-3;
      }
      if (inside) {
        found++;
        EXPECT_EQ(ag_check(s), 0);
        EXPECT_EQ(s->formv, 1) << "closed along the blend";
        // The rails follow the tube itself, not only its carrier: the
        // boundaries lie on the true contact circles to a hundredth of the
        // tolerance (the carrier alone strays by a tenth of it).
        double worst = 0;
        for (int i = 0; i <= 192; i++) {
          double a[3], b[3];
          const double v = sd[1] + (sd[3] - sd[1]) * i / 192;
          ag_eval_srf_pt(sd[0], v, s, a);
          ag_eval_srf_pt(sd[2], v, s, b);
          worst = fmax(worst, fmax(hypot(a[2] - 3.5, hypot(a[0], a[1]) - 3), hypot(b[2] - 4, hypot(b[0], b[1]) - 2.5)));
        }
        EXPECT_LT(worst, 5e-5);
        for (double u : {sd[0], sd[2]}) {
          double a[3], b[3];
          ag_eval_srf_pt(u, sd[1], s, a);
          ag_eval_srf_pt(u, sd[3], s, b);
          EXPECT_LT(Dist(a, b), 1e-12) << "the first and last sections are one";
        }
      }
      ag_db_srf(&s);
    }
  EXPECT_EQ(found, 1) << "one choice of sides blends inside the rim";
  ag_db_bs(&rimCurve);
  ag_db_srf(&wall);
  ag_db_srf(&top);
}

TEST_F(GiVrbTest, FlteFilletsACylindersRimAllRoundAsTheTorusSection) {
  AddKernelObject(CappedCylinder());
  const double rim[3] = {1.5, -2.598076211353316, 4};
  CommandRun run = Run({"amflte", "edge", ClickAt("Perspective", rim), "key Enter", "enter", "0.5"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("  done.")) << run.Text();
  // The kernel follows the rim's four quarters round: pi^2 r (R - r) +
  // 2 pi r^2.
  EXPECT_NEAR(ObjectArea(run.Object(0)), 1.25 * M_PI * M_PI + 0.5 * M_PI, 5e-3) << "within the fitting tolerance";
}

#ifdef ZT_HAVE_OCCT
// ---- Against OCCT ----

namespace {
// OCCT's fillet of the box edge x = 10, z = 10 from r0 at y = 0 to r1 at
// y = 10: its area and its boundary points.
double OcctBoxEdgeFillet(double r0, double r1, std::vector<std::array<double, 3>> *boundary) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  BRepFilletAPI_MakeFillet mk(box);
  for (TopExp_Explorer e(box, TopAbs_EDGE); e.More(); e.Next()) {
    BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
    const gp_Pnt p = a.Value(0.5 * (a.FirstParameter() + a.LastParameter()));
    if (fabs(p.X() - 10) < 1e-9 && fabs(p.Z() - 10) < 1e-9) {
      const bool up = a.Value(a.FirstParameter()).Y() < a.Value(a.LastParameter()).Y();
      if (r0 == r1)
        mk.Add(r0, TopoDS::Edge(e.Current()));
      else
        mk.Add(up ? r0 : r1, up ? r1 : r0, TopoDS::Edge(e.Current()));
      break;
    }
  }
  mk.Build();
  if (!mk.IsDone()) return -1;
  double area = 0;
  for (TopExp_Explorer f(mk.Shape(), TopAbs_FACE); f.More(); f.Next()) {
    BRepAdaptor_Surface s(TopoDS::Face(f.Current()));
    if (s.GetType() == GeomAbs_Plane) continue;
    GProp_GProps g;
    BRepGProp::SurfaceProperties(f.Current(), g);
    area += g.Mass();
    for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
      BRepAdaptor_Curve a(TopoDS::Edge(e.Current()));
      for (int k = 0; k <= 10; k++) {
        const gp_Pnt p = a.Value(a.FirstParameter() + (a.LastParameter() - a.FirstParameter()) * k / 10);
        if (p.Y() > 1e-6 && p.Y() < 10 - 1e-6) boundary->push_back({p.X(), p.Y(), p.Z()});
      }
    }
  }
  return area;
}
}  // namespace

TEST_F(GiVrbTest, VrbeSitsOnOcctsFilletBoundariesWithinOnePercentOfItsArea) {
  struct Row {
    const char *name;
    double r0, r1;
    std::vector<std::string> radii;
  } rows[] = {{"constant", 1, 1, {"1", "enter"}}, {"linear", 0.5, 1, {"0.5", "1"}}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::array<double, 3>> boundary;
    const double occt = OcctBoxEdgeFillet(r.r0, r.r1, &boundary);
    ASSERT_GT(occt, 0);
    ASSERT_FALSE(boundary.empty());
    Run({"New", "answer no"});
    AddKernelObject(Box(0, 0, 0, 10));
    std::vector<std::string> in = {"vrbe", ClickAt("Perspective", kTopEast), "key Enter"};
    in.insert(in.end(), r.radii.begin(), r.radii.end());
    in.push_back("enter");
    CommandRun run = Run(in);
    ASSERT_EQ(Surfaces(run).size(), 1u) << run.Text();
    AG_SURFACE *s = Surfaces(run)[0];
    double d[4];
    ASSERT_EQ(ag_srf_domain(s, d), 0);
    // The radius runs along the edge's own direction, which may be -y:
    // compare with OCCT's run the same way.
    double a0[3], a1[3];
    ag_eval_srf_pt(d[0], d[1], s, a0);
    ag_eval_srf_pt(d[0], d[3], s, a1);
    const bool sameWay = (fmax(10 - a0[0], 10 - a0[2]) < fmax(10 - a1[0], 10 - a1[2])) == (a0[1] < a1[1]);
    if (!sameWay && r.r0 != r.r1) {
      boundary.clear();
      ASSERT_GT(OcctBoxEdgeFillet(r.r1, r.r0, &boundary), 0);
    }
    // At a constant radius every OCCT boundary point lies on one of our
    // rails; OCCT's evolving fillet leaves the lines at r(t) by up to 0.03
    // (ours are checked against them above), so only the areas compare.
    for (const auto &q : boundary) {
      if (r.r0 != r.r1) break;
      double best = 1e9;
      for (double u : {d[0], d[2]})
        for (int i = 0; i <= 400; i++) {
          double P[3];
          ag_eval_srf_pt(u, d[1] + (d[3] - d[1]) * i / 400, s, P);
          best = fmin(best, Dist(P, q.data()));
        }
      EXPECT_LT(best, 0.02) << q[0] << " " << q[1] << " " << q[2];
    }
    const double ours = SurfaceArea(s);
    EXPECT_NEAR(ours, occt, 0.01 * occt) << ours << " against " << occt;
  }
}
#endif

TEST_F(GiVrbTest, VrbfBetweenFacesAt135DegreesLaysTheRailsAtDistanceRFromTheirLine) {
  // A: z = 0 over [0, 10]²; B through the line x = 5, z = 0 rising at 45
  // degrees; the picks take the 135-degree wedge x < 5 on A, z > 0 on B.
  const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
  const double h = 5 / sqrt(2.0);
  const double b0[3] = {5 - h, 0, -h}, b1[3] = {5 - h, 10, -h}, b2[3] = {5 + h, 0, h};
  AddKernelObject(Square(a0, a1, a2));
  AddKernelObject(Square(b0, b1, b2));
  // A is picked in Top where B does not lie under it.
  const double pa[3] = {1, 5, 0}, pb[3] = {7, 5, 2};
  CommandRun run = Run({"vrbf", ClickAt("Top", pa), ClickAt("Front", pb), "1", "enter", "enter"});
  ASSERT_EQ(Surfaces(run).size(), 1u) << run.Text();
  AG_SURFACE *s = Surfaces(run)[0];
  EXPECT_EQ(ag_check(s), 0);
  double d[4];
  ASSERT_EQ(ag_srf_domain(s, d), 0);
  for (int i = 0; i <= 10; i++) {
    double A[3], B[3];
    const double v = d[1] + (d[3] - d[1]) * i / 10;
    ag_eval_srf_pt(d[0], v, s, A);
    ag_eval_srf_pt(d[2], v, s, B);
    const double *onA = fabs(A[2]) < 1e-6 ? A : B, *onB = onA == A ? B : A;
    EXPECT_NEAR(onA[0], 4, 1e-6) << i;
    EXPECT_NEAR(onB[0], 5 + 1 / sqrt(2.0), 1e-6) << i;
    EXPECT_NEAR(onB[2], 1 / sqrt(2.0), 1e-6) << i;
  }
}

// ---- Hard cases ----

TEST_F(GiVrbTest, OnlyCreasesBetweenDistinctFacesAreFilletEdges) {
  // The wall of the capped cylinder meets itself along its seam (tangent,
  // one surface) and the caps along its rims (creases): flte's pick
  // condition offers the rims only.  The seam is drawn nowhere, so no
  // click reaches it either.
  AG_OB *cyl = CappedCylinder();
  ASSERT_NE(cyl, nullptr);
  int seams = 0, rims = 0;
  AG_SHELL *sh = (AG_SHELL *)cyl;
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next)
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next) {
        if (!te->twin) continue;
        const bool seam = te->twin->owner && te->twin->owner->owner == f;
        (seam ? seams : rims)++;
        EXPECT_EQ(GI_IsCreaseEdge(te), seam ? 0 : 1) << (seam ? "seam" : "rim");
      }
  EXPECT_EQ(seams, 2) << "the seam, once each way";
  EXPECT_GT(rims, 0);
  ag_ob_delete(&cyl);
  // A box edge is a crease.
  AG_OB *box = Box(0, 0, 0, 10);
  AG_TEDGE *te = ((AG_SHELL *)box)->f->ob->te0;
  EXPECT_EQ(GI_IsCreaseEdge(te), 1);
  ag_ob_delete(&box);
}

TEST_F(GiVrbTest, VrbfRefusesCoincidentFacesAndTwoEqualCrossingCylinders) {
  {
    // Two overlapping squares on the plane z = 0: no intersection curve.
    const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
    const double b0[3] = {5, 0, 0}, b1[3] = {15, 0, 0}, b2[3] = {5, 10, 0};
    AddKernelObject(Square(a0, a1, a2));
    AddKernelObject(Square(b0, b1, b2));
    const double p[3] = {2, 5, 0}, q[3] = {13, 5, 0};
    CommandRun run = Run({"vrbf", ClickAt("Top", p), ClickAt("Top", q), "1", "enter", "enter"});
    EXPECT_TRUE(run.Printed("Select second face: ")) << run.Text();
    EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
    EXPECT_TRUE(run.created.empty()) << run.Text();
  }
  Run({"New", "answer no"});
  {
    // Radius 2 about the x axis and about the y axis: two closed curves.
    const double A[3] = {-5, 0, 0}, B[3] = {5, 0, 0}, C[3] = {0, -5, 0}, D[3] = {0, 5, 0};
    int status = 0;
    AddKernelObject(ag_face_from_srf(ag_srf_cylinder(A, B, 2.0, &status)));
    AddKernelObject(ag_face_from_srf(ag_srf_cylinder(C, D, 2.0, &status)));
    const double onX[3] = {4, 0, 2}, onY[3] = {0, 4, 2};
    CommandRun run = Run({"vrbf", ClickAt("Top", onX), ClickAt("Top", onY)});
    EXPECT_TRUE(run.Printed("Select edge to blend.")) << run.Text();
    EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
    EXPECT_TRUE(run.created.empty()) << run.Text();
  }
}

TEST_F(GiVrbTest, FacesMeetingAt179DegreesGiveACheckedBlend) {
  // A: z = 0 over x in [0, 10]; B leaves the line x = 10 rising 1 degree.
  const double t = M_PI / 180, L = 10, r = 1;
  const double a0[3] = {0, 0, 0}, a1[3] = {10, 0, 0}, a2[3] = {0, 10, 0};
  const double b0[3] = {10, 0, 0}, b1[3] = {10 + 10 * cos(t), 0, 10 * sin(t)}, b2[3] = {10, 10, 0};
  const double pa[3] = {5, 5, 0}, pb[3] = {15, 5, 5 * sin(t)};
  struct Row {
    const char *name;
    std::vector<std::string> in;
    double area;  // the fillet's: r t L for the ball; the near-straight section for vrbf
  } rows[] = {
      // The kernel's ball touches both faces r tan(t / 2) from the line.
      {"fltf", {"fltf", ClickAt("Top", pa), ClickAt("Top", pb), "enter", "1"}, r * t * L},
      // The spine-centred tubes touch them r from the line: the section
      // is nearly the chord of length 2 r cos(t / 2).
      {"vrbf", {"vrbf", ClickAt("Top", pa), ClickAt("Top", pb), "1", "enter", "enter"}, 2 * r * cos(t / 2) * L},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    Run({"New", "answer no"});
    AddKernelObject(Square(a0, a1, a2));
    AddKernelObject(Square(b0, b1, b2));
    CommandRun run = Run(row.in);
    const std::string text = run.Text();
    const std::vector<AG_SURFACE *> srfs = Surfaces(run);
    ASSERT_EQ(srfs.size(), 1u) << text;
    AG_SURFACE *s = srfs[0];
    EXPECT_EQ(ag_check(s), 0) << text;
    AF_NURB_SRF n;
    memset(&n, 0, sizeof n);
    ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(s, &n), 0);
    bool finite = true;
    for (int i = 0; i < n.cv_count[0] * n.cv_count[1] * (n.dim + n.is_rat); i++) finite = finite && isfinite(n.cv[i]);
    EXPECT_TRUE(finite);
    free(n.cv);
    free(n.knot[0]);
    free(n.knot[1]);
    EXPECT_NEAR(ObjectArea(run.Object(0)), row.area, 1e-4 * row.area) << text;
  }
}

TEST_F(GiVrbTest, AlongARimAtAConstantRadiusTheBlendIsOneSectionTurnedExactly) {
  // The top rim of a cylinder of radius 3 (z from 0 to 4) against the
  // plane z = 4 at r = 0.5, all round and half round, either way along:
  // the contacts are the circles (3, 3.5) and (2.5, 4) in (radius,
  // height), and every section is the round blend's cubic between them,
  // leaving each face square to the rim with inner points d / (3
  // cos^2(22.5 deg)) along the faces (d the contacts' distance).
  const double A[3] = {0, 0, 0}, B[3] = {0, 0, 4};
  int st = 0;
  AG_SURFACE *wall = ag_srf_cylinder(A, B, 3.0, &st);
  const double p0[3] = {-5, -5, 4}, p1[3] = {5, -5, 4}, p2[3] = {-5, 5, 4};
  AG_SURFACE *top = ag_srf_pln_3pt(p0, p1, p2);
  ASSERT_TRUE(wall && top);
  double d[4];
  ASSERT_EQ(ag_srf_domain(wall, d), 0);
  double P[3];
  ag_eval_srf_pt(d[0], d[3], wall, P);
  ASSERT_NEAR(P[2], 4, 1e-9) << "the rim is the wall's side v = vmax";
  const double h = 2.0 / (3.0 * (1.0 + cos(M_PI / 4))) * 0.5 * sqrt(2.0);
  const double profile[4][2] = {{3, 3.5}, {3, 3.5 + h}, {2.5 + h, 4}, {2.5, 4}};
  const double mid = 0.5 * (d[0] + d[2]);
  struct Row {
    const char *name;
    double u0, u1;
    bool closed;
  } rows[] = {
      {"all round", d[0], d[2], true},
      {"all round backwards", d[2], d[0], true},
      {"half round", d[0], mid, false},
      {"half round backwards", mid, d[0], false},
  };
  for (const Row &r : rows) {
    AG_SPLINE *rim = Line2(r.u0, d[3], r.u1, d[3]);
    double t[2], G[2][3], uvB[2];
    t[0] = *rim->node0->t;
    t[1] = *rim->noden->t;
    for (int i = 0; i < 2; i++) {
      double q[3];
      ag_eval1_0(t[i], rim, q);
      ag_eval_srf_pt(q[0], q[1], wall, G[i]);
    }
    ASSERT_GE(ag_pt_srf_param(top, G[0], 0, uvB), 0);
    const GI_VrbRadiusEntry e[2] = {{0, 0.5}, {1, 0.5}};
    AG_SURFACE *blend = nullptr;
    for (int sideA = 0; sideA < 2; sideA++)
      for (int sideB = 0; sideB < 2; sideB++) {
        AG_SPLINE *radius = GI_VrbRadiusFunction(r.closed ? 1 : 0, 2, e);
        double angleA = 0, angleB = 0;
        ASSERT_EQ(GI_VrbStartAngles(rim, wall, top, uvB, uvB, sideA, sideB, &angleA, &angleB), 0);
        AG_SURFACE *s = nullptr;
        InCommand([&] {
          GI_VrbBlend(wall, top, sideA, sideB, angleA, angleB, AG_TOL_SMALL, 0.005, 0.004, rim, radius, nullptr,
                      nullptr, &s, nullptr);
        });
        ag_db_bs(&radius);
        // The choice of sides that blends inside the rim.
        double sd[4], a[3], b[3];
        if (s && ag_srf_domain(s, sd) == 0 && ag_eval_srf_pt(sd[0], 0.5 * (sd[1] + sd[3]), s, a) >= 0 &&
            ag_eval_srf_pt(sd[2], 0.5 * (sd[1] + sd[3]), s, b) >= 0 && fabs(a[2] - 3.5) < 5e-3 &&
            fabs(hypot(a[0], a[1]) - 3) < 5e-3 && fabs(b[2] - 4) < 5e-3 && fabs(hypot(b[0], b[1]) - 2.5) < 5e-3) {
          EXPECT_EQ(blend, nullptr) << r.name << ": one choice of sides only";
          ag_db_srf(&blend);
          blend = s;
        } else {
          ag_db_srf(&s);
        }
      }
    ASSERT_NE(blend, nullptr) << r.name;
    EXPECT_EQ(ag_check(blend), 0) << r.name;
    EXPECT_EQ(blend->formv, r.closed ? 1 : 0) << r.name;
    double sd[4];
    ASSERT_EQ(ag_srf_domain(blend, sd), 0);
    // Every section, at 48 places along, is the cubic turned to its place.
    double worst = 0;
    for (int i = 0; i <= 48; i++) {
      const double v = sd[1] + (sd[3] - sd[1]) * i / 48;
      double Q0[3];
      ag_eval_srf_pt(sd[0], v, blend, Q0);
      const double c = Q0[0] / hypot(Q0[0], Q0[1]), s = Q0[1] / hypot(Q0[0], Q0[1]);
      for (int j = 0; j <= 8; j++) {
        const double w = j / 8.0, b[4] = {(1 - w) * (1 - w) * (1 - w), 3 * w * (1 - w) * (1 - w), 3 * w * w * (1 - w),
                                          w * w * w};
        double rho = 0, z = 0, S[3];
        for (int k = 0; k < 4; k++) {
          rho += b[k] * profile[k][0];
          z += b[k] * profile[k][1];
        }
        ag_eval_srf_pt(sd[0] + (sd[2] - sd[0]) * w, v, blend, S);
        const double expect[3] = {rho * c, rho * s, z};
        worst = fmax(worst, Dist(S, expect));
      }
    }
    EXPECT_LT(worst, 1e-12) << r.name;
    // The blend runs with the rim: from its start to its end.
    double S0[3], S1[3];
    ag_eval_srf_pt(sd[0], sd[1], blend, S0);
    ag_eval_srf_pt(sd[0], sd[3], blend, S1);
    const double g0[3] = {G[0][0], G[0][1], 3.5}, g1[3] = {G[1][0], G[1][1], 3.5};
    EXPECT_LT(Dist(S0, g0), 1e-12) << r.name;
    EXPECT_LT(Dist(S1, g1), 1e-12) << r.name;
    double Sv[3], Su[3], S2[3];
    ag_eval2_1(sd[0], sd[1], blend, S2, Su, Sv);
    double T[3], q[3], dq[3], Wu[3], Wv[3], W[3];
    ag_eval1_1(t[0], rim, q, dq);
    ag_eval2_1(q[0], q[1], wall, W, Wu, Wv);
    for (int k = 0; k < 3; k++) T[k] = dq[0] * Wu[k] + dq[1] * Wv[k];
    EXPECT_GT(Sv[0] * T[0] + Sv[1] * T[1] + Sv[2] * T[2], 0) << r.name;
    ag_db_srf(&blend);
    ag_db_bs(&rim);
  }
  ag_db_srf(&wall);
  ag_db_srf(&top);
}
