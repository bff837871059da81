// The patch fitting engine and the commands built on it (patch, corner,
// srfcloud, ffc), run as zt_main runs them: picks clicked in the
// viewports, words typed, the console read back, and the fitted faces held
// against the exact shapes they fill (planes, areas, the data they pass
// through).
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_planar.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcs.h"
#include "command_fixture.h"
#include "display/ag_object.h"
#include "display/objects.h"
#include "commands/shapes.h"
#include "gi/gi_frame.h"
#include "gi/gi_patch.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// A probe command that runs the test's body inside a command, so that
// what it prints reaches the console of the run.
std::function<void()> g_Body;
int32_t PatchProbeCommand() {
  if (g_Body) g_Body();
  return 1;
}

// The closed polyline through the corners, cut into one piece per side.
AG_CURVE *ClosedPolygon(const std::vector<std::vector<double>> &corners) {
  std::vector<std::vector<double>> pts = corners;
  pts.push_back(corners[0]);
  AG_CURVE *c = (AG_CURVE *)Polyline(pts);
  if (c) ag_crv_split_at_knots(c, 1);
  return c;
}

const double kO[3] = {0, 0, 0}, kZ[3] = {0, 0, 1}, kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0};

// The planar face in z = 0 bounded by the polygon, one edge per side.
AG_FACE *PlanarPolygonFace(const std::vector<std::vector<double>> &corners) {
  AG_CURVE *c = ClosedPolygon(corners);
  AG_FACE *f = c ? ag_face_planar(&c, kO, kZ, kX, kY) : nullptr;
  if (!f && c) ag_db_crv(&c);
  return f;
}

// The edges of the face's first loop in ring order.
std::vector<AG_TEDGE *> Edges(AG_FACE *f) {
  std::vector<AG_TEDGE *> v;
  AG_TEDGE *t0 = f->ob->te0;
  for (AG_TEDGE *t = t0; t; t = t->next == t0 ? nullptr : t->next) v.push_back(t);
  return v;
}

// Work arrays of n samples.
struct Samples {
  std::vector<double> fitP, fitN, fitUV, fitNUV, exP, exN, exUV, exNUV;
  std::vector<int32_t> fitSrc, exSrc;
  GiPatchSamples s;
  explicit Samples(int n)
      : fitP(3 * n), fitN(3 * n), fitUV(2 * n), fitNUV(2 * n), exP(3 * n), exN(3 * n), exUV(2 * n),
        exNUV(2 * n), fitSrc(n), exSrc(n) {
    memset(&s, 0, sizeof s);
    s.capacity = n;
    s.fitP = (double(*)[3])fitP.data();
    s.fitN = (double(*)[3])fitN.data();
    s.fitUV = (double(*)[2])fitUV.data();
    s.fitNUV = (double(*)[2])fitNUV.data();
    s.fitNSrc = fitSrc.data();
    s.exactP = (double(*)[3])exP.data();
    s.exactN = (double(*)[3])exN.data();
    s.exactUV = (double(*)[2])exUV.data();
    s.exactNUV = (double(*)[2])exNUV.data();
    s.exactNSrc = exSrc.data();
  }
};

// The distance from P to the surface.
double DistanceToSurface(AG_SURFACE *srf, const double P[3]) {
  double uv[2] = {0, 0}, Q[3];
  if (ag_pt_srf_param(srf, P, 0, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], srf, Q) < 0) return 1e300;
  return sqrt((P[0] - Q[0]) * (P[0] - Q[0]) + (P[1] - Q[1]) * (P[1] - Q[1]) + (P[2] - Q[2]) * (P[2] - Q[2]));
}

// The points of a curve or edge at n + 1 even parameters.
std::vector<std::vector<double>> Along(AG_OB *ob, int n) {
  std::vector<std::vector<double>> v;
  double d[2];
  if (ag_domain(ob, d) < 0) return v;
  for (int i = 0; i <= n; i++) {
    double p[3];
    if (ag_eval1_0(d[0] + (d[1] - d[0]) * i / n, ob, p) >= 0) v.push_back({p[0], p[1], p[2]});
  }
  return v;
}

// The bilinear saddle patch through four corners as a face: its four
// sides are the edges of a saddle hole.
AG_FACE *SaddleFace() {
  const double P0[3] = {-1, -1, 1}, P1[3] = {1, -1, -1}, P2[3] = {1, 1, 1}, P3[3] = {-1, 1, -1};
  AG_SURFACE *s = ag_srf_4pt(P0, P1, P2, P3);
  return s ? ag_face_from_srf(s) : nullptr;
}

// The quarter-cylinder fillet of radius r along one axis of the corner of
// the box x, y, z <= 0, from -4 to 0 along it: the sum of the quarter arc
// about centre C (normal N, from C + r X to C + r N x X) and the straight
// path.
AG_OB *CornerFillet(double r, const double C[3], const double N[3], const double X[3]) {
  // The arc's start direction is given as a point.
  const double S[3] = {C[0] + X[0], C[1] + X[1], C[2] + X[2]};
  AG_OB *arc = ag_bs_arc(C, N, r, S, 0, M_PI / 2, 3);
  const double P1[3] = {C[0] + 4 * N[0], C[1] + 4 * N[1], C[2] + 4 * N[2]};
  AG_OB *path = ag_line_crv(C, P1, 3);
  AG_OB *out = nullptr;
  if (arc && path) ag_con_srf_sum(arc, path, &out);
  if (arc) ag_ob_delete(&arc);
  if (path) ag_ob_delete(&path);
  return out;
}

// The points of the face's surface on an n + 1 by n + 1 grid over its
// domain that lie inside its trims.
std::vector<std::vector<double>> FaceSamples(AG_FACE *face, int n) {
  std::vector<std::vector<double>> pts;
  double d[4];
  if (!face || ag_domain(face->srf, d) < 0) return pts;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) {
      const double u = d[0] + (d[2] - d[0]) * i / n, v = d[1] + (d[3] - d[1]) * j / n;
      int on = 0;
      double p[3];
      if (ag_pt_in_face(face, u, v, &on) == 1 && ag_eval_srf_pt(u, v, face->srf, p) >= 0)
        pts.push_back({p[0], p[1], p[2]});
    }
  return pts;
}

}  // namespace

class GiPatchTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
    g_PatchParameters = GI_PATCH_DEFAULTS;
    ASSERT_NE(AddCommand("PatchProbe", PatchProbeCommand), nullptr);
  }
  void TearDown() override {
    g_Body = nullptr;
    g_PatchParameters = GI_PATCH_DEFAULTS;
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
  CommandRun Probe(std::function<void()> body) {
    g_Body = std::move(body);
    return Run({"PatchProbe"});
  }
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  static size_t Count(const CommandRun &run, const std::string &text) {
    size_t n = 0;
    for (const std::string &l : run.console)
      for (size_t at = l.find(text); at != std::string::npos; at = l.find(text, at + 1)) n++;
    return n;
  }
};

// ---- The engine ----

TEST_F(GiPatchTest, OneClosedCurveGivesOnlyFitPointsAndRunsFromItsStartToItsMiddle) {
  AG_OB *circle = CircleAt(1, 0);
  ASSERT_NE(circle, nullptr);
  double len = 0, D[3] = {0, 0, 0};
  ASSERT_EQ(GI_PatchCurveLengths(1, &circle, &len, D), 0);
  EXPECT_NEAR(len, 2 * M_PI, 0.01);
  double d[2], S[3], M[3];
  ASSERT_GE(ag_domain(circle, d), 0);
  ag_eval1_0(d[0], circle, S);
  ag_eval1_0(0.5 * (d[0] + d[1]), circle, M);
  const double l = sqrt((M[0] - S[0]) * (M[0] - S[0]) + (M[1] - S[1]) * (M[1] - S[1]));
  for (int k = 0; k < 2; k++) EXPECT_NEAR(D[k], (M[k] - S[k]) / l, 1e-12);
  AG_SURFACE *srf = nullptr;
  int32_t rc = 99;
  CommandRun run = Probe([&] { rc = GI_FitPatch(&srf, 1, &circle); });
  EXPECT_TRUE(run.Printed("Sampled 80 fit points, 0 fit normals, 0 exact points, 0 exact normals.")) << run.Text();
  EXPECT_EQ(rc, 0) << run.Text();
  EXPECT_TRUE(run.Printed("mbk_srf_fit_points_and_normals returned 0")) << run.Text();
  ASSERT_NE(srf, nullptr);
  // The disc's plane: the circle's points lie on the fitted surface.
  for (const std::vector<double> &p : Along(circle, 16)) EXPECT_LT(DistanceToSurface(srf, p.data()), 0.02);
  AG_OB *s = srf;
  ag_ob_delete(&s);
  ag_ob_delete(&circle);
}

TEST_F(GiPatchTest, EdgesShareTheSamplesByLengthAndASharedCornerIsTakenOnce) {
  AG_FACE *face = PlanarPolygonFace({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}});
  ASSERT_NE(face, nullptr);
  std::vector<AG_TEDGE *> e = Edges(face);
  ASSERT_EQ(e.size(), 4u);
  // The long side from the origin, then the short side from (3, 0).
  AG_OB *two[2] = {e[0], e[1]};
  double lengths[2], D[3];
  ASSERT_EQ(GI_PatchCurveLengths(2, two, lengths, D), 0);
  EXPECT_NEAR(lengths[0], 3, 1e-9);
  EXPECT_NEAR(lengths[1], 1, 1e-9);
  Samples off(80);
  ASSERT_EQ(GI_SamplePatchCurves(80, 0, 0, 2, two, lengths, &off.s), 0);
  EXPECT_EQ(off.s.F, 80);
  EXPECT_EQ(off.s.G, 80);
  EXPECT_EQ(off.s.X, 0);
  for (int i = 0; i < 80; i++) {
    if (i < 60) EXPECT_NEAR(off.s.fitP[i][1], 0.0, 1e-12) << i;  // the long side
    else EXPECT_NEAR(off.s.fitP[i][0], 3.0, 1e-12) << i;         // the short side
    EXPECT_NEAR(fabs(off.s.fitN[i][2]), 1.0, 1e-12);
  }
  Samples on(80);
  ASSERT_EQ(GI_SamplePatchCurves(80, 1, 1, 2, two, lengths, &on.s), 0);
  EXPECT_EQ(on.s.F, 76);
  EXPECT_EQ(on.s.G, 76);
  EXPECT_EQ(on.s.X, 3);
  EXPECT_EQ(on.s.Y, 3);
  int32_t rc = 99;
  AG_SURFACE *srf = nullptr;
  CommandRun run = Probe([&] { rc = GI_FitPatch(&srf, 2, two); });
  EXPECT_TRUE(run.Printed("Sampled 76 fit points, 76 fit normals, 3 exact points, 3 exact normals.")) << run.Text();
  AG_OB *s = srf;
  if (s) ag_ob_delete(&s);
  AG_OB *f = face;
  ag_ob_delete(&f);
}

TEST_F(GiPatchTest, ASideOfOneSampleTakesItAtItsEndAndTheCountsTruncate) {
  AG_FACE *face = PlanarPolygonFace({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}});
  ASSERT_NE(face, nullptr);
  std::vector<AG_TEDGE *> e = Edges(face);
  AG_OB *all[4] = {e[0], e[1], e[2], e[3]};
  double lengths[4], D[3];
  ASSERT_EQ(GI_PatchCurveLengths(4, all, lengths, D), 0);
  // N = 3 over lengths 3, 1, 3, 1: one sample on each long side, none on
  // the short ones.
  Samples s(3);
  ASSERT_EQ(GI_SamplePatchCurves(3, 0, 0, 4, all, lengths, &s.s), 0);
  ASSERT_EQ(s.s.F, 2);
  const double end0[3] = {3, 0, 0}, end2[3] = {0, 1, 0};
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(s.s.fitP[0][k], end0[k], 1e-12);
    EXPECT_NEAR(s.s.fitP[1][k], end2[k], 1e-12);
  }
  AG_OB *f = face;
  ag_ob_delete(&f);
}

TEST_F(GiPatchTest, APlaneThroughTooFewPointsGivesNoParameters) {
  Samples s(4);
  s.s.F = 2;
  const double P[2][3] = {{0, 0, 0}, {1, 0, 0}};
  memcpy(s.s.fitP, P, sizeof P);
  const double D[3] = {1, 0, 0};
  EXPECT_EQ(GI_ParamsFromPlane(&s.s, D), -1);
}

TEST_F(GiPatchTest, AStraightLineAloneHasAnEmptyParameterRectangle) {
  AG_OB *line = Segment(0, 0, 0, 4, 0, 0);
  AG_SURFACE *srf = nullptr;
  int32_t rc = 99;
  CommandRun run = Probe([&] { rc = GI_FitPatch(&srf, 1, &line); });
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(srf, nullptr);
  EXPECT_TRUE(run.Printed("Sampled 80 fit points, 0 fit normals, 0 exact points, 0 exact normals.")) << run.Text();
  EXPECT_FALSE(run.Printed("returned")) << run.Text();
  ag_ob_delete(&line);
}

TEST_F(GiPatchTest, AStartingSurfaceOnlyGivesTheParametersOverTheWidenedRectangle) {
  AG_FACE *face = PlanarPolygonFace({{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}});
  ASSERT_NE(face, nullptr);
  std::vector<AG_TEDGE *> e = Edges(face);
  AG_OB *two[2] = {e[0], e[1]};
  // Far above the samples, with u along x over [0, 3] and v along y.
  const double P0[3] = {0, 0, 100}, P1[3] = {3, 0, 100}, P2[3] = {0, 1, 100};
  AG_SURFACE *start = ag_srf_pln_3pt(P0, P1, P2);
  ASSERT_NE(start, nullptr);
  AG_OB *keep = ag_ob_copy(start);
  g_PatchParameters.exactPoints = g_PatchParameters.exactNormals = 0;
  AG_SURFACE *srf = start;
  int32_t rc = 99;
  CommandRun run = Probe([&] { rc = GI_FitPatch(&srf, 2, two); });
  EXPECT_EQ(rc, 0) << run.Text();
  ASSERT_NE(srf, nullptr);
  EXPECT_NE(srf, start);
  double d[4];
  ASSERT_GE(ag_domain(srf, d), 0);
  EXPECT_NEAR(d[0], -0.3, 1e-9);
  EXPECT_NEAR(d[2], 3.3, 1e-9);
  EXPECT_NEAR(d[1], -0.1, 1e-9);
  EXPECT_NEAR(d[3], 1.1, 1e-9);
  // The new surface follows the samples, not the starting surface.
  const double mid[3] = {1.5, 0, 0};
  EXPECT_LT(DistanceToSurface(srf, mid), 0.01);
  // The starting surface is as it was.
  EXPECT_EQ(ag_compare(keep, start), 0);
  AG_OB *a = srf, *b = start, *f = face;
  ag_ob_delete(&a);
  ag_ob_delete(&b);
  ag_ob_delete(&keep);
  ag_ob_delete(&f);
}

// The fitter's arguments in their order: the exact points and normals are
// met, the fit data followed.  Swapping any pair of the lists breaks one.
TEST_F(GiPatchTest, TheFitMeetsTheExactCornersAndNormalsOfASaddleHole) {
  AG_FACE *saddle = SaddleFace();
  ASSERT_NE(saddle, nullptr);
  std::vector<AG_TEDGE *> e = Edges(saddle);
  ASSERT_EQ(e.size(), 4u);
  AG_OB *sides[4] = {e[0], e[1], e[2], e[3]};
  AG_SURFACE *srf = nullptr;
  int32_t rc = 99;
  CommandRun run = Probe([&] { rc = GI_FitPatch(&srf, 4, sides); });
  ASSERT_EQ(rc, 0) << run.Text();
  ASSERT_NE(srf, nullptr);
  EXPECT_TRUE(run.Printed("4 exact points, 4 exact normals.")) << run.Text();
  const double corners[4][3] = {{-1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, -1}};
  for (const auto &c : corners) {
    double uv[2] = {0, 0}, Q[3], N[3], uvs[2] = {0, 0}, Ps[3], Ns[3];
    ASSERT_GE(ag_pt_srf_param(srf, c, 0, uv), 0);
    ASSERT_GE(ag_eval2_pt_nrm(uv[0], uv[1], srf, 1, Q, N), 0);
    EXPECT_LT(ag_v_dist(Q, c, 3), 1e-6);
    ASSERT_GE(ag_pt_srf_param(saddle->srf, c, 0, uvs), 0);
    ASSERT_GE(ag_eval2_pt_nrm(uvs[0], uvs[1], saddle->srf, 1, Ps, Ns), 0);
    const double dot = N[0] * Ns[0] + N[1] * Ns[1] + N[2] * Ns[2];
    EXPECT_GT(fabs(dot), 1 - 1e-6) << "the exact normal is met";
  }
  for (AG_TEDGE *t : e)
    for (const std::vector<double> &p : Along(t, 10)) EXPECT_LT(DistanceToSurface(srf, p.data()), 0.02);
  AG_OB *a = srf, *f = saddle;
  ag_ob_delete(&a);
  ag_ob_delete(&f);
}

TEST_F(GiPatchTest, AZeroPointWeightPassesNoFitPoints) {
  AG_OB *loop = ClosedPolygon({{-1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, -1}});
  ASSERT_NE(loop, nullptr);
  struct Row {
    double weight;
    bool follows;
  } rows[] = {{1.0, true}, {0.0, false}};
  for (const Row &r : rows) {
    g_PatchParameters.pointWeight = r.weight;
    AG_SURFACE *srf = nullptr;
    int32_t rc = 99;
    CommandRun run = Probe([&] { rc = GI_FitPatch(&srf, 1, &loop); });
    ASSERT_EQ(rc, 0) << run.Text();
    EXPECT_TRUE(run.Printed("Sampled 80 fit points, 0 fit normals, 0 exact points, 0 exact normals.")) << r.weight;
    double worst = 0;
    for (const std::vector<double> &p : Along(loop, 12)) worst = fmax(worst, DistanceToSurface(srf, p.data()));
    if (r.follows) EXPECT_LT(worst, 0.1) << r.weight;
    else EXPECT_GT(worst, 0.5) << "without points the flat start stays";
    AG_OB *a = srf;
    ag_ob_delete(&a);
  }
  ag_ob_delete(&loop);
}

// ---- The parameter menu and the switches ----

TEST_F(GiPatchTest, TheMenuShowsTheDefaultsAndItsSettersKeepTheirBounds) {
  InModel(Segment(0, 0, 0, 4, 0, 0));
  CommandRun run = Run({"patch", "Parameters", "totalPoints", "2", "601", "2.5", "100", "Surfacespans", "0",
                        "41", "!", "7", "enter", "!"});
  for (const char *line : {"Tension:       0.00100", "Rigidity:      0.00000", "AntiTwist:     0.00010",
                           "Point weight:  1.00000", "Normal weight: 1.00000", "Exact corners: On",
                           "Total points:  80", "Surface spans: 6 x 6"})
    EXPECT_TRUE(run.Printed(line)) << line << "\n" << run.Text();
  EXPECT_EQ(g_PatchParameters.totalPoints, 100);
  EXPECT_EQ(Count(run, "Total points <"), 4u) << run.Text();
  EXPECT_EQ(g_PatchParameters.spansU, 6) << "a cancelled u keeps its value";
  EXPECT_EQ(g_PatchParameters.spansV, 7) << "v is asked after a cancelled u";
  EXPECT_TRUE(run.Printed("Surface spans: 6 x 7")) << run.Text();
  // The pick started again after the menu.
  EXPECT_EQ(Count(run, "Edge or Curve"), 2u) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
}

TEST_F(GiPatchTest, ExactCornersNoTurnsBothOffAndExpointsBringsBackOnlyThePoints) {
  InModel(Segment(0, 0, 0, 4, 0, 0));
  CommandRun run = Run({"patch", "Parameters", "eXactcorners", "answer no", "enter", "!"});
  EXPECT_TRUE(run.Printed("Exact corners: Off")) << run.Text();
  EXPECT_EQ(g_PatchParameters.exactPoints, 0);
  EXPECT_EQ(g_PatchParameters.exactNormals, 0);
  run = Run({"exnormals"});
  EXPECT_TRUE(run.Printed("Exact points must be enabled first")) << run.Text();
  EXPECT_EQ(g_PatchParameters.exactNormals, 0);
  Run({"expoints", "answer yes"});
  EXPECT_EQ(g_PatchParameters.exactPoints, 1);
  EXPECT_EQ(g_PatchParameters.exactNormals, 0);
  run = Run({"patch", "Parameters", "enter", "!"});
  EXPECT_TRUE(run.Printed("Exact corners: On")) << run.Text();
  Run({"exnormals", "answer yes"});
  EXPECT_EQ(g_PatchParameters.exactNormals, 1);
  Run({"amshowpoints", "answer yes"});
  EXPECT_EQ(g_PatchParameters.showPoints, 1);
  Run({"autotrim", "answer no"});
  EXPECT_EQ(g_PatchParameters.autoTrim, 0);
}

// ---- patch ----

TEST_F(GiPatchTest, SidesPickedOutOfChainOrderDoNotCloseAndTheSurfaceIsAddedUntrimmed) {
  // Bottom, top, right, left: the top touches nothing when its turn comes.
  InModel(Segment(0, 0, 0, 2, 0, 0));
  InModel(Segment(2, 2, 0, 0, 2, 0));
  InModel(Segment(2, 0, 0, 2, 2, 0));
  InModel(Segment(0, 2, 0, 0, 0, 0));
  CommandRun run = Run({"patch", Top(1, 0), Top(1, 2), Top(2, 1), Top(0, 1), "enter", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(FilterAGObject(FILTER_FACE_UNTRIMMED, run.Object(0))) << run.Text();
  EXPECT_TRUE(run.Printed("Sampled 80 fit points, 0 fit normals, 0 exact points, 0 exact normals.")) << run.Text();
}

TEST_F(GiPatchTest, TheEdgesOfAPlanarHoleCloseAndTheFaceFillsTheHole) {
  // A 4 x 4 plate with a 2 x 2 hole; the hole's sides are its second loop.
  AG_FACE *plate = PlanarPolygonFace({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
  ASSERT_NE(plate, nullptr);
  AG_CURVE *hole = ClosedPolygon({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
  AG_BOUNDARY *bnd = ag_face_planar_bnd(hole, kO, kZ, kX, kY);
  ag_db_crv(&hole);
  ASSERT_NE(bnd, nullptr);
  ASSERT_EQ(ag_bnd_pcrv_te(bnd, plate->srf, 1e-6), 0);
  bnd->btype = 1;
  bnd->owner = plate;
  bnd->next = bnd->prev = plate->ob;
  plate->ob->next = plate->ob->prev = bnd;
  double a = -1, err;
  ASSERT_EQ(ag_face_area(plate, 1e-9, 1e-9, &a, &err), 0);
  EXPECT_NEAR(a, 12.0, 1e-6) << "the plate with its hole";
  InModel(plate);
  const std::vector<std::vector<std::string>> orders = {
      {Top(-1, 0), Top(0, 1), Top(1, 0), Top(0, -1)},
      {Top(0, -1), Top(1, 0), Top(0, 1), Top(-1, 0)},
  };
  for (const std::vector<std::string> &order : orders) {
    std::vector<std::string> in = {"patch"};
    in.insert(in.end(), order.begin(), order.end());
    in.push_back("enter");
    in.push_back("enter");
    CommandRun run = Run(in);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AG_OB *f = run.Object(0);
    ASSERT_EQ(ag_type(f), AG_ID_FACE) << run.Text();
    EXPECT_NEAR(ObjectArea(f), 4.0, 1e-3) << run.Text();
    EXPECT_FALSE(FilterAGObject(FILTER_FACE_UNTRIMMED, f));
    for (const std::vector<double> &p : SurfaceSamples(f, 6)) EXPECT_NEAR(p[2], 0.0, 0.01);
    Run({"Undo"});
  }
  // With autotrim off the same edges give the untrimmed surface.
  g_PatchParameters.autoTrim = 0;
  CommandRun run = Run({"patch", Top(-1, 0), Top(0, 1), Top(1, 0), Top(0, -1), "enter", "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(FilterAGObject(FILTER_FACE_UNTRIMMED, run.Object(0))) << run.Text();
}

// ---- corner ----

TEST_F(GiPatchTest, CornerRefusesAFaceTwiceAndFacesThatDoNotMeet) {
  InModel(PlanarPolygonFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  InModel(PlanarPolygonFace({{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}}));
  InModel(PlanarPolygonFace({{6, 0, 0}, {7, 0, 0}, {7, 1, 0}, {6, 1, 0}}));
  g_PatchParameters.totalPoints = 50;
  CommandRun run = Run({"corner", Top(0.5, 0), Top(0.5, 1), Top(3.5, 0), Top(6.5, 0)});
  EXPECT_TRUE(run.Printed("face already picked.")) << run.Text();
  EXPECT_EQ(Count(run, "Second face"), 2u) << run.Text();
  EXPECT_TRUE(run.Printed("Couldn't find face intersections")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(g_PatchParameters.totalPoints, 50);
}

// Three fillets of radius r along the edges of a box corner run past each
// other: the tangent lines they leave on each box side cross at (-r, 0, -r),
// (-r, -r, 0) and (0, -r, -r).  corner cuts each fillet across between its
// two crossings (at r from the corner; each fillet is picked on its edge,
// as a face is in wireframe) and keeps the part picked, then fills the
// three-sided hole, whose edges are near quarter circles of the sphere of
// radius r about (-r, -r, -r).  The patch spans those edges between the
// plane through the three crossings and that sphere.  It fits at most 36
// points at 4 x 4 spans and puts the settings back.
TEST_F(GiPatchTest, CornerCutsThreeFilletsAndFillsTheCornerBetweenThem) {
  for (const double r : {1.0, 0.05}) {
    SCOPED_TRACE(r);
    const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
    // Along x the arc runs from +y to +z of its centre, and so on round.
    const double cx[3] = {-4, -r, -r}, cy[3] = {-r, -4, -r}, cz[3] = {-r, -r, -4};
    AG_OB *fx = InModel(CornerFillet(r, cx, ex, ey));
    AG_OB *fy = InModel(CornerFillet(r, cy, ey, ez));
    AG_OB *fz = InModel(CornerFillet(r, cz, ez, ex));
    ASSERT_TRUE(fx && fy && fz);
    ASSERT_EQ(ag_type(fx), AG_ID_FACE);
    g_PatchParameters.totalPoints = 50;
    const double onX[3] = {-2.5, 0, -r}, onY[3] = {0, -2.5, -r}, onZ[3] = {0, -r, -2.5};
    CommandRun run = Run({"corner", ClickAt("Top", onX), ClickAt("Top", onY), ClickAt("Front", onZ)});
    ASSERT_EQ(run.deleted.size(), 3u) << run.Text();
    ASSERT_EQ(run.created.size(), 4u) << run.Text();
    int sampled = -1;
    for (const std::string &l : run.console)
      if (l.find("Sampled ") != std::string::npos) sscanf(l.c_str() + l.find("Sampled "), "Sampled %d", &sampled);
    EXPECT_GT(sampled, 0) << run.Text();
    EXPECT_LE(sampled, 36) << run.Text();
    // The pieces kept: each fillet from 4 to r off the corner.
    for (int i = 0; i < 3; i++) EXPECT_NEAR(ObjectArea(run.Object(i)), 0.5 * M_PI * r * (4 - r), 1e-3 * r) << i;
    // Each cut edge lies on its fillet: a piece whose new edge left its
    // surface would fail the check.
    for (int i = 0; i < 3; i++) EXPECT_EQ(ag_check(run.Object(i)), 0) << i;
    AG_OB *patch = run.Object(3);
    ASSERT_EQ(ag_type(patch), AG_ID_FACE);
    EXPECT_EQ(ag_check(patch), 0);
    // Its edges on the sphere within the half tolerance the cuts are made
    // to, its inside between the plane and the sphere (a fit to its edges
    // alone, it may bulge past the sphere by a little).
    const double C[3] = {-r, -r, -r}, tol = 0.5 * AG_TOL_DIST;
    AG_TEDGE *t0 = ((AG_FACE *)patch)->ob->te0;
    int edges = 0;
    for (AG_TEDGE *t = t0; t; t = t->next == t0 ? nullptr : t->next, edges++)
      for (const std::vector<double> &p : Along(t->edge, 8)) EXPECT_NEAR(Distance(p, C), r, tol);
    EXPECT_GE(edges, 3);
    const std::vector<std::vector<double>> inside = FaceSamples((AG_FACE *)patch, 16);
    EXPECT_GT(inside.size(), 20u);
    for (const std::vector<double> &p : inside) {
      EXPECT_LT(-(p[0] + p[1] + p[2]), 2 * r + AG_TOL_DIST) << "beyond the plane through the crossings";
      EXPECT_LT(Distance(p, C), 1.02 * r + tol) << p[0] << " " << p[1] << " " << p[2];
    }
    // Near the octant's area (measured to 1e-6: a 1e-10 bound on the fitted
    // patch takes seconds).
    double area = 0, error = 0;
    EXPECT_EQ(ag_face_area((AG_FACE *)patch, 0.0, 1e-6, &area, &error), 0);
    EXPECT_NEAR(area, 0.5 * M_PI * r * r, 0.1 * 0.5 * M_PI * r * r);
    // The settings are the user's again.
    EXPECT_EQ(g_PatchParameters.totalPoints, 50);
    EXPECT_EQ(g_PatchParameters.spansU, GI_PATCH_DEFAULTS.spansU);
    EXPECT_EQ(g_PatchParameters.spansV, GI_PATCH_DEFAULTS.spansV);
    Run({"All"});
    Run({"Delete"});
    EXPECT_TRUE(ModelHeaders().empty());
  }
}

// ---- ffc ----

TEST_F(GiPatchTest, FfcMakesAPlanarTriangleWithoutFitting) {
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(4, 0, 0, 0, 3, 0));
  InModel(Segment(0, 3, 0, 0, 0, 0));
  CommandRun run = Run({"ffc", Top(2, 0), Top(2, 1.5), Top(0, 1.5)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 6.0, 1e-6);
  EXPECT_FALSE(run.Printed("Sampled")) << run.Text();
}

TEST_F(GiPatchTest, FfcTurnsAClockwiseCircleToTheCPlaneAndTakesAReversedHole) {
  InModel(CircleAt(1, 0));  // clockwise about z
  AG_OB *inner = CircleAt(0.5, 0);
  ASSERT_EQ(ag_ob_flip(&inner), 0);  // counter-clockwise
  InModel(inner);
  CommandRun run = Run({"ffc", Top(1, 0), Top(0.5, 0), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_FACE *f = (AG_FACE *)run.Object(0);
  ASSERT_EQ(ag_type(f), AG_ID_FACE);
  EXPECT_NEAR(ObjectArea(f), 0.75 * M_PI, 1e-3);
  double d[4], P[3], N[3];
  ag_domain(f->srf, d);
  ASSERT_GE(ag_eval2_pt_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), f->srf, 1, P, N), 0);
  EXPECT_GT((f->flipnorm ? -1 : 1) * N[2], 0.99) << "the face looks up the construction plane's normal";
}

TEST_F(GiPatchTest, FfcRefusesAFigureEightHoleAndStopsAfterFifteenHoles) {
  InModel(CircleAt(10, 0));
  // A figure eight turns both ways: no sense at all.
  InModel(Polyline({{-2, 0, 0}, {-1, 1, 0}, {1, -1, 0}, {2, 0, 0}, {1, 1, 0}, {-1, -1, 0}, {-2, 0, 0}}));
  std::vector<std::string> in = {"ffc", Top(10, 0), Top(-1.5, 0.5)};
  for (int i = 0; i < 16; i++) {
    const double x = -7 + (i % 4) * 4, y = 3 + (i / 4) * 1.5 - (i / 4 >= 2 ? 10 : 0);
    InModel(CircleAt(0.3, 0, x, y));
    in.push_back(Top(x + 0.3, y));
  }
  CommandRun run = Run(in);
  EXPECT_TRUE(run.Printed("Unable to use this loop.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(Count(run, "Inner boundary loop"), 16u) << "the figure eight and fifteen holes";
  EXPECT_NEAR(ObjectArea(run.Object(0)), M_PI * (100 - 15 * 0.09), 0.05);
}

TEST_F(GiPatchTest, FfcReportsFourCurvesWithAGap) {
  InModel(Segment(0, 0, 0, 2, 0, 0));
  InModel(Segment(2, 0, 0, 2, 2, 0));
  InModel(Segment(2, 2, 0, 0, 2, 0));
  InModel(Segment(0, 2, 0, 0, 0.5, 0));
  CommandRun run = Run({"ffc", Top(1, 0), Top(2, 1), Top(1, 2), Top(0, 1)});
  EXPECT_TRUE(run.Printed("A gap between the curve's ends is too big.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiPatchTest, FfcTakesUndoFromTheSecondPickAndEnterFromTheThird) {
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(4, 0, 0, 0, 3, 0));
  InModel(Segment(0, 3, 0, 0, 0, 0));
  InModel(Segment(0, 5, 0, 4, 5, 0));
  // A stray side undone, then the triangle.
  CommandRun run = Run({"ffc", Top(2, 5), "undo", Top(2, 0), Top(2, 1.5), Top(0, 1.5)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 6.0, 1e-6);
  // After two sides Enter ends the picking: two half circles make a lens.
  ShapeInput s = WorldShape(1, M_PI);
  s.frame.origin[0] = 10;
  InModel(ArcFromInput(&s));
  s.frame.xaxis[0] = -1;
  s.frame.yaxis[1] = -1;
  InModel(ArcFromInput(&s));
  run = Run({"ffc", Top(10, 1), Top(10, -1), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), M_PI, 0.01);
}



// ---- srfcloud ----

TEST_F(GiPatchTest, SrfcloudWantsThreePointsAmongThePicks) {
  InModel(Segment(0, 0, 0, 4, 0, 0));
  InModel(Segment(0, 1, 0, 4, 1, 0));
  InModel(Segment(0, 2, 0, 4, 2, 0));
  CommandRun run = Run({"srfcloud", Top(2, 0), Top(2, 1), Top(2, 2), "enter"});
  EXPECT_TRUE(run.Printed("At least 3 points required")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
}

// The model's point objects are what srfcloud fits: 25 points on the plane
// z = 1 + x / 6 - y / 12 over [-4.5, 4.5]^2 clicked in Top, with a line among
// them that is passed over, over a flat starting face at 2 x 2 spans.
TEST_F(GiPatchTest, SrfcloudFitsThePickedPointObjectsAndPassesOverTheRest) {
  auto height = [](double x, double y) { return 1 + x / 6 - y / 12; };
  std::vector<std::vector<double>> pts;
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 5; j++) {
      const double x = -4.5 + 2.25 * i, y = -4.5 + 2.25 * j;
      pts.push_back({x, y, height(x, y)});
    }
  for (const std::vector<double> &p : pts)
    InCommand([&] { AddObjectToDocument(NewPointHeader(p.data())); });
  InModel(Segment(-1, 1.1, 0, 1, 1.1, 0));
  // The face's middle iso-curves (at 0.5) keep clear of the points.
  InModel(PlanarPolygonFace({{-6, -6, -1}, {7, -6, -1}, {7, 7, -1}, {-6, 7, -1}}));
  g_PatchParameters.spansU = g_PatchParameters.spansV = 2;
  std::vector<std::string> in = {"srfcloud"};
  for (const std::vector<double> &p : pts) in.push_back(Top(p[0], p[1], p[2]));
  in.push_back(Top(0, 1.1));
  in.push_back("enter");
  in.push_back(Top(7, 1.1, -1));
  CommandRun run = Run(in);
  EXPECT_TRUE(run.Printed("mbk_srf_fit_points_and_normals returned 0  ")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_OB *ob = run.Object(0);
  AG_SURFACE *srf = ag_type(ob) == AG_ID_FACE ? ((AG_FACE *)ob)->srf : nullptr;
  ASSERT_NE(srf, nullptr) << ag_type(ob);
  for (const std::vector<double> &p : pts) EXPECT_LT(DistanceToSurface(srf, p.data()), 1e-3);
  // The points stay, and two points with the line are not enough.
  ObjectHeader *fitted = run.created[0];
  InCommand([fitted] { DeleteHeader(fitted); });
  run = Run({"srfcloud", Top(-4.5, -4.5, height(-4.5, -4.5)), Top(4.5, 4.5, height(4.5, 4.5)), Top(0, 1.1), "enter"});
  EXPECT_TRUE(run.Printed("At least 3 points required")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// 400 points on the paraboloid z = x^2 + y^2 over [-1, 1]^2, fitted over
// a flat starting face at 4 x 4 spans.  The fixed tension of the command
// (0.01) keeps the fit off the data by up to 0.0175 here: within a hundredth
// of the height range of 2.
TEST_F(GiPatchTest, ACloudOnAParaboloidIsFittedWithinAHundredth) {
  std::vector<double> pts;
  for (int i = 0; i < 20; i++)
    for (int j = 0; j < 20; j++) {
      const double x = -1 + 2.0 * i / 19, y = -1 + 2.0 * j / 19;
      pts.insert(pts.end(), {x, y, x * x + y * y});
    }
  AG_FACE *start = PlanarPolygonFace({{-1.5, -1.5, 0}, {1.5, -1.5, 0}, {1.5, 1.5, 0}, {-1.5, 1.5, 0}});
  ASSERT_NE(start, nullptr);
  g_PatchParameters.spansU = g_PatchParameters.spansV = 4;
  AG_SURFACE *srf = nullptr;
  int32_t rc = 99;
  CommandRun run = Probe([&] { rc = GI_FitPointCloud(400, (const double(*)[3])pts.data(), start->srf, &srf); });
  ASSERT_EQ(rc, 0) << run.Text();
  EXPECT_TRUE(run.Printed("mbk_srf_fit_points_and_normals returned 0  ")) << run.Text();
  ASSERT_NE(srf, nullptr);
  double worst = 0;
  for (int k = 0; k < 400; k++) worst = fmax(worst, DistanceToSurface(srf, &pts[3 * k]));
  EXPECT_LT(worst, 0.01 * 2);
  AG_OB *a = srf, *f = start;
  ag_ob_delete(&a);
  ag_ob_delete(&f);
}

// The same cloud through the command: 400 point objects on z = x^2 + y^2
// over [-1, 1]^2 clicked one by one in Top (zoomed to the model first, so
// that neighbours lie some 16 pixels apart), Enter, then the flat starting
// face; 4 x 4 spans.  The fit keeps within a hundredth of the cloud's
// extent (2 in x, y and z) of every point.
TEST_F(GiPatchTest, SrfcloudFitsFourHundredPickedPointsWithinAHundredthOfTheirExtent) {
  std::vector<std::vector<double>> pts;
  for (int i = 0; i < 20; i++)
    for (int j = 0; j < 20; j++) {
      const double x = -1 + 2.0 * i / 19, y = -1 + 2.0 * j / 19;
      pts.push_back({x, y, x * x + y * y});
    }
  for (const std::vector<double> &p : pts)
    InCommand([&] { AddObjectToDocument(NewPointHeader(p.data())); });
  // The face's middle iso-curves (x = 0, y = 0) run half-way between rows
  // of points; it is picked on its right side, clear of them.
  InModel(PlanarPolygonFace({{-1.5, -1.5, 0}, {1.5, -1.5, 0}, {1.5, 1.5, 0}, {-1.5, 1.5, 0}}));
  Run({"zea"});
  g_PatchParameters.spansU = g_PatchParameters.spansV = 4;
  std::vector<std::string> in = {"srfcloud"};
  for (const std::vector<double> &p : pts) in.push_back(Top(p[0], p[1], p[2]));
  in.push_back("enter");
  in.push_back(Top(1.5, -1.25));
  CommandRun run = Run(in);
  EXPECT_EQ(Count(run, "Duplicate object selected."), 0u) << run.Text();
  EXPECT_TRUE(run.Printed("mbk_srf_fit_points_and_normals returned 0  ")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // The face comes back in a shell of its own.
  AG_OB *ob = run.Object(0);
  AG_FACE *face = ag_type(ob) == AG_ID_FACE    ? (AG_FACE *)ob
                  : ag_type(ob) == AG_ID_SHELL ? ((AG_SHELL *)ob)->f
                                               : nullptr;
  ASSERT_NE(face, nullptr) << ag_type(ob);
  EXPECT_EQ(face->next, face) << "one face";
  AG_SURFACE *srf = face->srf;
  double worst = 0;
  for (const std::vector<double> &p : pts) worst = fmax(worst, DistanceToSurface(srf, p.data()));
  EXPECT_LT(worst, 0.01 * 2);
}

// The pick of patch ends by itself at its sixtieth object: the sixty-first
// click comes to the starting-surface prompt, where it finds no face.
TEST_F(GiPatchTest, PatchTakesSixtyObjectsAndNoMore) {
  std::vector<std::string> in = {"patch"};
  for (int i = 0; i < GI_PATCH_MAX_OBJECTS + 1; i++) {
    const double x = -13.5 + (i % 10) * 3, y = -12 + (i / 10) * 3.5;
    InModel(Segment(x, y, 0, x, y + 1, 0));
    in.push_back(Top(x, y + 0.5));
  }
  in.push_back("enter");
  CommandRun run = Run(in);
  EXPECT_EQ(Count(run, "Edge or Curve"), (size_t)GI_PATCH_MAX_OBJECTS) << run.Text();
  EXPECT_EQ(Count(run, "Starting surface (ENTER for none)"), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Sampled ")) << run.Text();
}
