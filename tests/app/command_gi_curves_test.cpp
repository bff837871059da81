// The curve clean-up commands of the geometry-interface set run as zt_main
// runs them: the kink remover on known knot vectors, unkink on a cornered
// cubic, fair and smooth against the curves they were given.
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_run.h"
#include "command_fixture.h"
#include "display/objects.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

#if ZT_HAVE_OCCT
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Pnt.hxx>
#endif

#if ZT_HAVE_SISL
#include <sisl.h>
#endif

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// A non-rational spline of the order over the knots (order + n - 2 of
// them) and the points (z 0).
AG_SPLINE *Spline(int order, const std::vector<double> &knots, const std::vector<std::vector<double>> &xy) {
  // The points are flattened to x, y, 0 triples, so the record is three-dimensional and
  // non-rational. Because cv is destroyed on return, the converted spline has to hold its own
  // points. A failed conversion gives a null pointer, and the caller frees a good result, as the
  // kink tests do with ag_db_bs.
  std::vector<double> cv;
  for (const std::vector<double> &p : xy) cv.insert(cv.end(), {p[0], p[1], 0.0});
  // The point count follows from xy, so the knots must match it: eight points of order 4 need 4 +
  // 8 - 2 = 10 knots. Nothing here checks that. The cast is there because the record's knot
  // pointer is not const.
  AF_NURB n = {3, 0, order, (int)xy.size(), cv.data(), const_cast<double *>(knots.data())};
  AG_SPLINE *bs = nullptr;
  if (AF_ConvertNurbToAG_SPLINE(&n, &bs) != 0) return nullptr;
  return bs;
}

// A cubic with a corner at the triple knot 2 (the knot before it is 1).
const std::vector<double> kCornerKnots = {0, 0, 0, 1, 2, 2, 2, 3, 3, 3};
// The knot 2 is as often repeated as the degree, so the curve passes through the fifth point (4,
// 0). It arrives along (1, -0.5) and leaves along (1, 1). The unit tangents there have the dot
// product 0.5 / (sqrt(1.25) * sqrt(2)), about 0.32.
const std::vector<std::vector<double>> kCornerPoints = {{0, 0}, {1, 1}, {2, 1}, {3, 0.5},
                                                        {4, 0}, {5, 1}, {6, 1}, {7, 0}};
AG_SPLINE *CornerCubic() { return Spline(4, kCornerKnots, kCornerPoints); }

// A wavy cubic through eleven points.
AG_SPLINE *WavyCurve(int order, double dy = 0) {
  // The points are control points, and the order is the caller's choice: 4 gives the cubic, 6 a
  // quintic. dy moves the whole curve in y, so that several of them can stand in one model and a
  // click meets just the one meant.
  std::vector<std::vector<double>> pts;
  // Odd points rise slowly (0.65 at i = 1, 1.05 at i = 9) while even ones stay at -0.4, so the
  // waves are uneven.
  for (int i = 0; i < 11; i++) pts.push_back({(double)i, dy + (i % 2 ? 0.6 + 0.05 * i : -0.4)});
  std::vector<double> knots;
  const int n = (int)pts.size();
  // Clamped knots with unit spacing, again without the two outer ones. Order 4 gives three zeros,
  // 1 to 7 and three eights: 13 = 4 + 11 - 2 knots and eight spans over [0, 8]. Order 6 gives five
  // zeros, 1 to 5 and five sixes over [0, 6].
  for (int i = 0; i < order - 1; i++) knots.push_back(0);
  for (int i = 1; i < n - order + 1; i++) knots.push_back(i);
  for (int i = 0; i < order - 1; i++) knots.push_back(n - order + 1);
  return Spline(order, knots, pts);
}

// Reads the knots of a bare spline or of another curve object; the two need different conversions
// into the same record. A failed conversion returns an empty vector, so a comparison with real
// knots fails instead of reading an unset record.
std::vector<double> KnotsOf(AG_OB *ob) {
  AF_NURB c;
  std::vector<double> k;
  memset(&c, 0, sizeof c);
  if (ag_type(ob) == AG_ID_SPLINE) {
    if (AF_ConvertAG_SPLINEToNurb((AG_SPLINE *)ob, &c) != 0) return k;
  } else if (!CurveNurbs(ob, &c)) {
    return k;
  }
  // The knots are copied out before FreeNurbsCurve releases the record they belong to.
  k.assign(c.knot, c.knot + c.order + c.cv_count - 2);
  FreeNurbsCurve(&c);
  return k;
}

// Interior knot values with their multiplicities.
std::vector<std::pair<double, int>> InteriorRuns(const std::vector<double> &k, int order) {
  std::vector<std::pair<double, int>> runs;
  // lo is the last knot of the clamped start and hi the first of the clamped end. For the ten
  // knots of kCornerKnots and order 4 they are 2 and 7, so the loop sees 1, 2, 2, 2 and returns
  // (1, 1) and (2, 3). The vector must hold at least both clamped ends, since the subtraction is
  // unsigned.
  const size_t lo = (size_t)order - 2, hi = k.size() - (size_t)order + 1;
  for (size_t i = lo + 1; i < hi; i++) {
    // A knot that repeats an end value beyond the clamp is still part of the end, not an interior
    // run. The comparisons are exact, so repeated knots must be identical doubles to count as one
    // run.
    if (k[i] == k[lo] || k[i] == k[hi]) continue;
    if (!runs.empty() && runs.back().first == k[i]) runs.back().second++;
    else runs.push_back({k[i], 1});
  }
  return runs;
}

// The distance from p to the curve (its nearest point).
double DistanceTo(AG_OB *ob, const std::vector<double> &p) {
  // Works in two steps: the kernel finds the parameter of the nearest point, then the curve is
  // evaluated there. If either step fails the result is 1e300, which makes an upper-bound check on
  // it fail.
  double t = 0, P[3] = {0, 0, 0};
  if (ag_pt_crv_param(ob, p.data(), 20, &t) != 0) return 1e300;
  if (ag_eval1_geom(t, ob, 1, P, nullptr, nullptr) < 0) return 1e300;
  return Distance(p, P);
}

// The summed squared change of curvature between neighbouring samples.
double CurvatureVariation(AG_OB *ob, int n) {
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return -1;
  // The samples are evenly spaced in the parameter, not in length, and the sum depends on how many
  // there are. Two results can be compared only when they were taken with the same n.
  const double t0 = NurbsDomainStart(&c), t1 = NurbsDomainEnd(&c);
  double sum = 0, last = 0;
  for (int i = 0; i <= n; i++) {
    double P[3], D1[3], D2[3];
    AF_EvNurb2Der(&c, 0, t0 + (t1 - t0) * i / n, 1, P, D1, D2);
    // Curvature is |D1 x D2| / |D1|^3, which does not depend on how fast the parameter runs. The
    // first derivative must not vanish at a sample, as the division has no guard.
    const double cx = D1[1] * D2[2] - D1[2] * D2[1], cy = D1[2] * D2[0] - D1[0] * D2[2],
                 cz = D1[0] * D2[1] - D1[1] * D2[0];
    const double s = sqrt(D1[0] * D1[0] + D1[1] * D1[1] + D1[2] * D1[2]);
    const double k = sqrt(cx * cx + cy * cy + cz * cz) / (s * s * s);
    // The first sample has no predecessor and only sets last.
    if (i) sum += (k - last) * (k - last);
    last = k;
  }
  FreeNurbsCurve(&c);
  return sum;
}

}  // namespace

// ---- The kink remover ----

// The kernel as zt_main starts it.
class GiRemoveKinks : public CommandTest {};

// In the expected knots a repeated interior knot gives up one occurrence, and a simple knot
// appears midway between it and the distinct knot before it. For the corner, 1, 2, 2, 2 becomes 1,
// 1.5, 2, 2. After a clamped start the knot before is the start itself, hence 0.5 for the triple
// knot 1. The knot count stays the same, so the point count does too.
TEST_F(GiRemoveKinks, EveryInteriorMultipleKnotLosesOneAndGainsAKnotHalfWayBack) {
  struct Row {
    const char *what;
    int order;
    std::vector<double> in, out;
  } rows[] = {
      {"cubic corner", 4, kCornerKnots, {0, 0, 0, 1, 1.5, 2, 2, 3, 3, 3}},
      {"cubic double knot", 4, {0, 0, 0, 1, 2, 2, 3, 3, 3}, {0, 0, 0, 1, 1.5, 2, 3, 3, 3}},
      {"triple knot after the clamped start", 4, {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 0, 0, 0.5, 1, 1, 2, 2, 2}},
      {"quadratic double knot", 3, {0, 0, 1, 1, 2, 2}, {0, 0, 0.5, 1, 2, 2}},
      {"no multiple knot", 4, {0, 0, 0, 1, 2, 3, 3, 3}, {0, 0, 0, 1, 2, 3, 3, 3}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    std::vector<std::vector<double>> pts;
    // The count is the knot rule solved for the points: ten knots of order 4 need 10 + 2 - 4 = 8.
    // The y values cycle through 0, 1, 2 just to keep the points off one line; only the knots are
    // compared.
    for (size_t i = 0; i < row.in.size() + 2 - (size_t)row.order; i++) pts.push_back({(double)i, (double)(i % 3)});
    AG_SPLINE *bs = Spline(row.order, row.in, pts);
    ASSERT_NE(bs, nullptr);
    // The spline is changed in place, so the same pointer is read back and freed afterwards.
    GI_RemoveKinks(bs);
    // Exact comparison is sound here because the halves 0.5 and 1.5 and the whole numbers are
    // represented exactly in a double.
    EXPECT_EQ(KnotsOf(bs), row.out);
    ag_db_bs(&bs);
  }
}

TEST_F(GiRemoveKinks, TheCubicCornerBecomesTangentContinuousWithItsEndsKept) {
  AG_SPLINE *bs = CornerCubic();
  ASSERT_NE(bs, nullptr);
  double L[3], R[3];
  // The two calls take the tangent on either side of knot 2. Asking for one side only would hide
  // the corner, since both answers come from different spans.
  ASSERT_GE(ag_eval1_tan_left(2.0, bs, L), 0);
  ASSERT_GE(ag_eval1_tan(2.0, bs, R), 0);
  EXPECT_LT(L[0] * R[0] + L[1] * R[1], 0.9) << "a corner to begin with";
  double P0[3], P1[3];
  // The ends are taken from inside the curve: side 1 at the start and -1 at the end. They are
  // stored before the remover edits the spline in place, as there is no copy to go back to.
  ag_eval1_geom(0.0, bs, 1, P0, nullptr, nullptr);
  ag_eval1_geom(3.0, bs, -1, P1, nullptr, nullptr);
  GI_RemoveKinks(bs);
  ASSERT_GE(ag_eval1_tan_left(2.0, bs, L), 0);
  ASSERT_GE(ag_eval1_tan(2.0, bs, R), 0);
  // The kernel keeps its angle tolerance in degrees, so it is converted to radians for the cosine.
  // Unit tangents whose dot product reaches that cosine differ by no more than the tolerance.
  double angle = 0.0;
  ASSERT_EQ(ag_tol_angle(&angle), 0);
  EXPECT_GE(L[0] * R[0] + L[1] * R[1] + L[2] * R[2], cos(angle * M_PI / 180));
  double Q0[3], Q1[3];
  ag_eval1_geom(0.0, bs, 1, Q0, nullptr, nullptr);
  ag_eval1_geom(3.0, bs, -1, Q1, nullptr, nullptr);
  for (int i = 0; i < 3; i++) {
    // The ends are compared without a tolerance: the clamped end points are to be left untouched,
    // not merely approximated.
    EXPECT_EQ(Q0[i], P0[i]);
    EXPECT_EQ(Q1[i], P1[i]);
  }
  ag_db_bs(&bs);
  // A null spline must be accepted and do nothing.
  GI_RemoveKinks(nullptr);
}

// ---- The commands ----

class GiCurvesTest : public CommandTest {
 protected:
  // Mode 0 leaves the picked curves in the model, because most tests measure the result against
  // its input after the command has run. The base class sets up first, and in TearDown it goes
  // last, so the mode is changed while the fixture is alive.
  void SetUp() override {
    CommandTest::SetUp();
    GI_SetDeleteInputsMode(0);
  }
  void TearDown() override {
    // Leaves mode 2 behind whatever a test has set, so that a test from another fixture does not
    // inherit 0 or 1.
    GI_SetDeleteInputsMode(2);
    CommandTest::TearDown();
  }
  // Wraps the spline as a curve, adds it to the model and hands back the kernel object the model
  // entry holds. That object, not the spline passed in, is what the tests pick and compare with.
  AG_OB *InModel(AG_SPLINE *bs) { return GetHeaderAgObject(AddKernelObject(ag_crv_from_bs(bs))); }
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  // A click on the curve at its parameter t.
  static std::string OnCurve(AG_OB *ob, double t) {
    // The click is built from the evaluated point, so t is a parameter of ob as the model holds it
    // and must lie in its domain.
    double P[3];
    ag_eval1_geom(t, ob, 1, P, nullptr, nullptr);
    return ClickAt("Top", P);
  }
};

// Model curves are kept as one-span pieces, so the picked curve merges
// into a spline with a triple knot at every joint.
TEST_F(GiCurvesTest, UnkinkWithEnterRemovesEveryCornerAsTheKinkRemoverDoes) {
  AG_OB *ob = InModel(CornerCubic());
  // The first click picks the curve. Enter at the kink prompt takes all kinks instead of a single
  // point.
  CommandRun run = Run({"unkink", OnCurve(ob, 0.5), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Pick kink (ENTER for all)")) << run.Text();
  // The same on the normalised copy by hand: every triple knot becomes a
  // double one with a simple knot half-way back.
  AG_SPLINE *ref = GI_CurveToOneSpline(ob);
  ASSERT_NE(ref, nullptr);
  // The command works on a normalised copy, so the reference needs the same step before its kinks
  // are removed. Without it the two curves would have different domains and could not be compared
  // at equal parameters below.
  ag_bs_normalize(ref, 1, 1, 0, 0.0);
  GI_RemoveKinks(ref);
  // The corner cubic has the interior knots 1 and 2, and after merging both are triple. Removing
  // the kinks gives four runs in the order simple, double, simple, double, where the simple ones
  // are new.
  const std::vector<std::pair<double, int>> runs = InteriorRuns(KnotsOf(ref), 4);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].second, 1);
  EXPECT_EQ(runs[1].second, 2);
  EXPECT_EQ(runs[2].second, 1);
  EXPECT_EQ(runs[3].second, 2);
  // The first joint has the start 0 before it, so its new knot lies at half its own value.
  EXPECT_NEAR(runs[0].first, 0.5 * runs[1].first, 1e-12);
  AG_OB *out = run.Object(0);
  double dom[2];
  ASSERT_GE(ag_domain(out, dom), 0);
  // Both curves are evaluated at the same parameter, so this checks that the parametrisation
  // agrees as well as the shape.
  for (int i = 0; i <= 200; i++) {
    const double t = dom[0] + (dom[1] - dom[0]) * i / 200;
    double P[3], Q[3];
    ASSERT_GE(ag_eval1_0(t, out, P), 0);
    ASSERT_GE(ag_eval1_0(t, ref, Q), 0);
    EXPECT_LT(Distance({P[0], P[1], P[2]}, Q), 1e-9) << t;
  }
  // Tangent-continuous where the input had its corner and its joints.
  for (int k : {1, 3}) {
    double L[3], R[3];
    ASSERT_GE(ag_eval1_geom(runs[k].first, out, -1, nullptr, L, nullptr), 0);
    ASSERT_GE(ag_eval1_geom(runs[k].first, out, 1, nullptr, R, nullptr), 0);
    EXPECT_NEAR(L[0] * R[0] + L[1] * R[1] + L[2] * R[2], 1.0, 1e-9) << k;
  }
  ag_db_bs(&ref);
}

TEST_F(GiCurvesTest, UnkinkPicksTheKnotNearThePointOrCancels) {
  AG_OB *ob = InModel(CornerCubic());
  // Between knots, farther than 1% of the domain from any: no kink there.
  CommandRun run = Run({"unkink", OnCurve(ob, 1.5), OnCurve(ob, 0.45)});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  // On the corner: that one knot loses one, the other joint stays.
  run = Run({"unkink", OnCurve(ob, 1.5), OnCurve(ob, 2.0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*")) << run.Text();
  AG_OB *out = run.Object(0);
  double P[3];
  // The result has been normalised and no longer has its corner at parameter 2. The corner's
  // position is taken from the input and looked up on the result to get the parameter there.
  ag_eval1_0(2.0, ob, P);
  double t = 0;
  ASSERT_EQ(ag_pt_crv_param(out, P, 20, &t), 0);
  double L[3], R[3];
  ag_eval1_geom(t, out, -1, nullptr, L, nullptr);
  ag_eval1_geom(t, out, 1, nullptr, R, nullptr);
  EXPECT_NEAR(L[0] * R[0] + L[1] * R[1] + L[2] * R[2], 1.0, 1e-9);
  // Before the new knot half-way back the shape stays.
  for (int i = 0; i <= 14; i++) {
    double Q[3];
    ag_eval1_0(0.1 * i, ob, Q);
    EXPECT_LT(DistanceTo(out, {Q[0], Q[1], Q[2]}), 1e-6) << 0.1 * i;
  }
}

TEST_F(GiCurvesTest, UnkinkAtTheClampedStartAddsTheNormalisedCopyInPlaceOfTheInput) {
  GI_SetDeleteInputsMode(1);
  AG_OB *ob = InModel(CornerCubic());
  // Mode 1 deletes the input when the command succeeds, so its samples and its domain are taken
  // before the run. Afterwards ob must not be used.
  const std::vector<std::vector<double>> before = CurveSamples(ob, 50);
  double dom0[2];
  ag_domain(ob, dom0);
  CommandRun run = Run({"unkink", OnCurve(ob, 1.5), OnCurve(ob, 0.0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 1u);
  double dom[2];
  ASSERT_GE(ag_domain(run.Object(0), dom), 0);
  // The start of the curve is a knot but no interior kink, so the command has nothing to remove
  // and still adds its normalised copy. The domain therefore starts at 0 and its end moves away
  // from 3, while the shape is the same within 1e-6.
  EXPECT_EQ(dom[0], 0.0);
  EXPECT_GT(fabs(dom[1] - dom0[1]), 1.0) << "normalised to the polygon length";
  for (const std::vector<double> &p : before) EXPECT_LT(DistanceTo(run.Object(0), p), 1e-6);
}

TEST_F(GiCurvesTest, FairKeepsWithinTheToleranceAndEvensTheCurvature) {
  AG_OB *ob = InModel(WavyCurve(4));
  CommandRun run = Run({"fair", OnCurve(ob, 3.0), "0.2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_TRUE(run.Printed("Tolerance<0> ")) << run.Text();
  // The samples are taken on the result and measured against the input, so a result may not leave
  // a band of 0.2 around it. The small addition allows for rounding in the nearest-point search.
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 1000)) EXPECT_LT(DistanceTo(ob, p), 0.2 + 1e-9);
  EXPECT_LE(CurvatureVariation(run.Object(0), 1000), CurvatureVariation(ob, 1000));
  // The tolerance is the next run's default.
  AG_OB *other = InModel(WavyCurve(4, 5));
  run = Run({"fair", OnCurve(other, 3.0), "key Escape"});
  EXPECT_TRUE(run.Printed("Tolerance<0.2> ")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
}

TEST_F(GiCurvesTest, FairRefitsAQuinticAsACubicAndRefusesAPolyline) {
  AG_OB *ob = InModel(WavyCurve(6));
  CommandRun run = Run({"fair", OnCurve(ob, 3.0), "0.2"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AF_NURB c;
  ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
  // The input has order 6, so order 4 shows that the curve was refitted and not just adjusted.
  EXPECT_EQ(c.order, 4);
  FreeNurbsCurve(&c);
  // Going from a quintic to a cubic is an approximation of its own, so the bound has another 0.01
  // on top of the tolerance given.
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 200)) EXPECT_LT(DistanceTo(ob, p), 0.2 + 0.01 + 1e-9);
  AG_OB *line = GetHeaderAgObject(AddKernelObject(Polyline({{0, 5, 0}, {2, 7, 0}, {4, 5, 0}})));
  ASSERT_NE(line, nullptr);
  // The click (1, 6) is the middle of the segment from (0, 5) to (2, 7). The tolerance is still
  // asked for before the polyline is refused, which is why both the prompt and the cancel are
  // expected.
  run = Run({"fair", Top(1, 6), "0.2"});
  EXPECT_TRUE(run.Printed("Tolerance")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// The largest jump of the curvature vector across the joints of the
// result's pieces, over the largest curvature.
double CurvatureJump(AG_OB *ob) {
  // Only a curve made of pieces has joints to measure; another type gives -1.
  if (ag_type(ob) != AG_ID_CURVE) return -1;
  AG_CURVE *crv = (AG_CURVE *)ob;
  double jump = 0, most = 0;
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
    // The first piece has no joint before it. From the second on, a piece's first knot is the
    // joint with the one before.
    if (i == 0) continue;
    const double t = *bs->node0->t;
    double L[3], R[3];
    // The last output is the curvature vector, taken on either side of the joint. Comparing
    // vectors also catches a bend that changes direction but keeps its size.
    ag_eval1_geom(t, ob, -1, nullptr, nullptr, L);
    ag_eval1_geom(t, ob, 1, nullptr, nullptr, R);
    jump = std::max(jump, sqrt((L[0] - R[0]) * (L[0] - R[0]) + (L[1] - R[1]) * (L[1] - R[1]) + (L[2] - R[2]) * (L[2] - R[2])));
    most = std::max(most, sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]));
  }
  // Dividing by the largest left-hand curvature at the joints makes the measure independent of the
  // curve's size. Straight pieces have none, and the jump counts as 0 instead of dividing by zero.
  return most > 0 ? jump / most : 0;
}

TEST_F(GiCurvesTest, SmoothC1KeepsTheRefitsCurvatureJumpsAndC2RemovesThem) {
  // The constant is only a starting value; ag_tol_dist overwrites it with the tolerance in force.
  // The same pattern is used in the later tests.
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  AG_OB *ob = InModel(WavyCurve(4));
  // Enter closes the picking, and C1 answers the question that follows.
  CommandRun c1 = Run({"smooth", OnCurve(ob, 3.0), "enter", "C1"});
  ASSERT_EQ(c1.created.size(), 1u) << c1.Text();
  EXPECT_TRUE(c1.Printed("How smooth?")) << c1.Text();
  for (const std::vector<double> &p : CurveSamples(c1.Object(0), 1000)) EXPECT_LT(DistanceTo(ob, p), d + 1e-9);
  EXPECT_GT(CurvatureJump(c1.Object(0)), 1e-3) << "the refit is only C1 at its joints";
  AG_OB *ob2 = InModel(WavyCurve(4, 5));
  CommandRun c2 = Run({"smooth", OnCurve(ob2, 3.0), "enter", "C2"});
  ASSERT_EQ(c2.created.size(), 1u) << c2.Text();
  EXPECT_LT(CurvatureJump(c2.Object(0)), 1e-9) << "one occurrence off each double knot";
  // Lowering a double knot to a simple one adds a knot half-way back, which cuts one more span per
  // joint. Since the model keeps one piece per span, the C2 result must have more pieces than the
  // C1 result.
  EXPECT_GT(((AG_CURVE *)c2.Object(0))->nbs, ((AG_CURVE *)c1.Object(0))->nbs) << "a new knot per joint";
  // Enter keeps the remembered "C2".
  AG_OB *ob3 = InModel(WavyCurve(4, 10));
  // The second enter accepts the proposed smoothness, which is C2 only because the run before
  // chose it. The order of the three runs matters.
  CommandRun again = Run({"smooth", OnCurve(ob3, 3.0), "enter", "enter"});
  ASSERT_EQ(again.created.size(), 1u) << again.Text();
  EXPECT_LT(CurvatureJump(again.Object(0)), 1e-9);
}

TEST_F(GiCurvesTest, SmoothToleranceStartsAtTheDistanceToleranceAndTakesATenthOfIt) {
  AG_OB *ob = InModel(WavyCurve(4, -5));
  // The default is 0.01 and a tenth of it, 0.001, is the smallest value taken. 0.0009 is therefore
  // asked again, and the answer after it is used. The fit is then held to 0.001.
  CommandRun run = Run({"smooth", "Tolerance", "0.0009", "0.001", OnCurve(ob, 3.0), "enter", "C1"});
  EXPECT_TRUE(run.Printed("Fitting tolerance<0.01> ")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 1000)) EXPECT_LT(DistanceTo(ob, p), 0.001 + 1e-9);
  // Below the distance tolerance the remembered value is raised again.
  run = Run({"smooth", "Tolerance", "key Escape"});
  EXPECT_TRUE(run.Printed("Fitting tolerance<0.01> ")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  // Escape ends this run after the tolerance was given, yet the value is kept and proposed in the
  // next run.
  run = Run({"smooth", "Tolerance", "0.5", "key Escape"});
  run = Run({"smooth", "Tolerance", "key Escape"});
  EXPECT_TRUE(run.Printed("Fitting tolerance<0.5> ")) << run.Text();
}

// ---- Refits ----

TEST_F(GiCurvesTest, UpdegOffersTheNextDegreeRefusesLowerOnesAndKeepsTheShape) {
  AG_OB *ob = InModel(WavyCurve(4));
  AG_SPLINE *merged = GI_CurveToOneSpline(ob);
  ASSERT_NE(merged, nullptr);
  AF_NURB in;
  // The command deletes its input, so the merged spline's record and the samples are stored first.
  // The record outlives the merged spline, which is freed right after the conversion, and is
  // released near the end with FreeNurbsCurve.
  ASSERT_EQ(AF_ConvertAG_SPLINEToNurb(merged, &in), 0);
  ag_db_bs(&merged);
  const std::vector<std::vector<double>> before = CurveSamples(ob, 200);
  // The cubic must go up by at least one degree, so 3 is refused with 4 as the lowest value, and 5
  // is then taken.
  CommandRun run = Run({"updeg", OnCurve(ob, 3.0), "3", "5"});
  EXPECT_TRUE(run.Printed("New degree <5>: ")) << run.Text();
  EXPECT_TRUE(run.Printed("Number must be greater than or equal to 4.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 1u) << "the input always goes";
  AG_SPLINE *out = GI_CurveToOneSpline(run.Object(0));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->m, 5);
  for (const std::vector<double> &p : before) EXPECT_LT(DistanceTo(run.Object(0), p), 1e-6);
#if ZT_HAVE_OCCT
  // OCCT raises the same clamped curve.
  std::vector<double> distinct;
  std::vector<int> mult;
  // OCCT wants distinct knots with multiplicities instead of a flat list. Equal neighbours are
  // counted together, which relies on the knots being in ascending order.
  for (int i = 0; i < in.order + in.cv_count - 2; i++) {
    if (!distinct.empty() && distinct.back() == in.knot[i]) {
      mult.back()++;
    } else {
      distinct.push_back(in.knot[i]);
      mult.push_back(1);
    }
  }
  // The record leaves out one knot at either end, so three stored zeros mean a multiplicity of 4.
  // With that the multiplicities add up to the pole count plus the degree plus one, as OCCT
  // requires.
  mult.front()++;
  mult.back()++;
  TColgp_Array1OfPnt poles(1, in.cv_count);
  // OCCT arrays are indexed from 1, the record's from 0.
  for (int i = 0; i < in.cv_count; i++) poles(i + 1) = gp_Pnt(in.cv[3 * i], in.cv[3 * i + 1], in.cv[3 * i + 2]);
  TColStd_Array1OfReal knots(1, (int)distinct.size());
  TColStd_Array1OfInteger mults(1, (int)distinct.size());
  for (size_t i = 0; i < distinct.size(); i++) {
    knots((int)i + 1) = distinct[i];
    mults((int)i + 1) = mult[i];
  }
  Handle(Geom_BSplineCurve) peer = new Geom_BSplineCurve(poles, knots, mults, 3);
  peer->IncreaseDegree(5);
  AF_NURB got;
  ASSERT_EQ(AF_ConvertAG_SPLINEToNurb(out, &got), 0);
  // Raising the degree is exact and the result has just one set of poles for its knots, so the two
  // can be compared pole by pole. Eight cubic pieces joined at triple knots have 8 * 3 + 1 = 25
  // poles, and in degree five 8 * 5 + 1 = 41.
  ASSERT_EQ(got.cv_count, peer->NbPoles());
  for (int i = 0; i < got.cv_count; i++) {
    const gp_Pnt q = peer->Pole(i + 1);
    EXPECT_NEAR(got.cv[3 * i], q.X(), 1e-12) << i;
    EXPECT_NEAR(got.cv[3 * i + 1], q.Y(), 1e-12) << i;
    EXPECT_NEAR(got.cv[3 * i + 2], q.Z(), 1e-12) << i;
  }
  FreeNurbsCurve(&got);
#endif
  ag_db_bs(&out);
  FreeNurbsCurve(&in);
  // A quintic is offered 6; Escape leaves it.
  AG_OB *quintic = InModel(WavyCurve(6, 5));
  run = Run({"updeg", OnCurve(quintic, 3.0), "key Escape"});
  EXPECT_TRUE(run.Printed("New degree <6>: ")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.deleted.empty());
}

TEST_F(GiCurvesTest, ImproveCutsACurveIntoOneSpanPiecesOfTheSameShape) {
  AG_OB *ob = InModel(WavyCurve(4));
  const std::vector<std::vector<double>> before = CurveSamples(ob, 200);
  CommandRun run = Run({"improve", OnCurve(ob, 3.0), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_CURVE *out = (AG_CURVE *)run.Object(0);
  ASSERT_EQ(ag_type(out), AG_ID_CURVE);
  // The curve has the knots 0 to 8, so eight unit spans.
  EXPECT_EQ(out->nbs, 8) << "one piece per span";
  AG_SPLINE *bs = out->bs0;
  for (int i = 0; i < out->nbs; i++, bs = bs->next) EXPECT_EQ(bs->n, 1);
  for (const std::vector<double> &p : before) EXPECT_LT(DistanceTo(run.Object(0), p), 1e-3) << "knots removed within the small tolerance";
}

TEST_F(GiCurvesTest, ElmoRefitsThroughEditPointsAndKeepsTheCount) {
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  struct Row {
    const char *count;
    double dy;
  } rows[] = {{"2", 0}, {"40", 5}};
  // The two counts are far apart, and the second curve is lifted by 5 to stay clear of the first.
  // The order of the rows matters: 40 is used last and is the default the run after the loop
  // expects.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.count);
    AG_OB *ob = InModel(WavyCurve(4, row.dy));
    CommandRun run = Run({"elmo", OnCurve(ob, 3.0), row.count});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AF_NURB c;
    ASSERT_TRUE(CurveNurbs(run.Object(0), &c));
    EXPECT_EQ(c.order, 4);
    FreeNurbsCurve(&c);
    // The result passes through the input at its edit points: its samples
    // keep close to the input.
    for (const std::vector<double> &p : CurveSamples(run.Object(0), 100)) EXPECT_LT(DistanceTo(ob, p), 0.1);
  }
  AG_OB *ob = InModel(WavyCurve(4, 10));
  CommandRun run = Run({"elmo", OnCurve(ob, 3.0), "key Escape"});
  EXPECT_TRUE(run.Printed("Number of points <40>: ")) << run.Text();
}

// A curve of two pieces apart from each other: not one spline.
AG_OB *BrokenCurve(double dy) {
  // The first line ends at (1, dy) and the second starts at (2, dy + 1), so no spline can run
  // through both pieces. This is the curve that beaut has to turn away.
  AG_CURVE *crv = ag_bld_crv(3);
  const double a[3] = {0, dy, 0}, b[3] = {1, dy, 0}, c[3] = {2, dy + 1, 0}, e[3] = {3, dy + 1, 0};
  ag_crv_add_bs(crv, ag_bld_line_bs(a, b, 3));
  ag_crv_add_bs(crv, ag_bld_line_bs(c, e, 3));
  return crv;
}

TEST_F(GiCurvesTest, BeautMakesTheConvertibleCurvesCompatibleAndNamesTheUglyOne) {
  AG_OB *first = InModel(WavyCurve(4));
  AG_OB *broken = GetHeaderAgObject(AddKernelObject(BrokenCurve(5)));
  ASSERT_NE(broken, nullptr);
  AG_OB *third = InModel(WavyCurve(4, 10));
  const std::vector<std::vector<double>> s1 = CurveSamples(first, 200), s3 = CurveSamples(third, 200);
  // The click (0.5, 5) lies on the broken curve's first line. The message counts in picking order,
  // which makes it the second curve; the other two are still worked on and give two results.
  CommandRun run = Run({"beaut", OnCurve(first, 3.0), Top(0.5, 5), OnCurve(third, 3.0), "enter"});
  EXPECT_TRUE(run.Printed("The second curve is too ugly to fix.")) << run.Text();
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  std::vector<double> knots[2];
  for (int i = 0; i < 2; i++) {
    AG_SPLINE *bs = GI_CurveToOneSpline(run.Object(i));
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->m, 4);
    knots[i] = KnotsOf(bs);
    ag_db_bs(&bs);
  }
  // Compatible means the same degree and the same knots. The vectors are compared exactly, so
  // nearly equal knots would not do.
  EXPECT_EQ(knots[0], knots[1]) << "compatible";
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  // Result 0 belongs to the first pick and result 1 to the third, as the broken curve leaves no
  // result between them.
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 200)) EXPECT_LT(DistanceTo(first, p), d + 1e-9);
  for (const std::vector<double> &p : CurveSamples(run.Object(1), 200)) EXPECT_LT(DistanceTo(third, p), d + 1e-9);
  // The one curve that cannot be converted ends the command as done.
  run = Run({"beaut", Top(0.5, 5), "enter"});
  EXPECT_TRUE(run.Printed("This object is too ugly.")) << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

TEST_F(GiCurvesTest, BeautRefitsOneCurveBetweenItsCorners) {
  // Corners at the triple knots 1 and 2.
  AG_OB *ob = InModel(Spline(4, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3},
                             {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}, {7, 1}, {8, 1}, {9, 0}}));
  ASSERT_NE(ob, nullptr);
  CommandRun run = Run({"beaut", OnCurve(ob, 0.5), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  AG_OB *out = run.Object(0);
  // Both directions are needed. The first loop shows that the result does not leave the input, the
  // second that no part of the input is left uncovered, such as a corner cut short.
  for (const std::vector<double> &p : CurveSamples(out, 300)) EXPECT_LT(DistanceTo(ob, p), d + 1e-9);
  for (const std::vector<double> &p : CurveSamples(ob, 300)) EXPECT_LT(DistanceTo(out, p), d + 1e-9);
  // The corners stay corners.
  for (double t : {1.0, 2.0}) {
    double P[3], u = 0, L[3], R[3];
    ag_eval1_0(t, ob, P);
    ASSERT_EQ(ag_pt_crv_param(out, P, 20, &u), 0);
    ag_eval1_geom(u, out, -1, nullptr, L, nullptr);
    ag_eval1_geom(u, out, 1, nullptr, R, nullptr);
    EXPECT_LT(L[0] * R[0] + L[1] * R[1], 0.9) << t;
  }
}

// ---- Helices ----

// The distance from p to the analytic helix about the z axis through the
// origin, starting on +x (2000 chords).
double DistanceToHelix(const std::vector<double> &p, double pitch, double turns, double r0, double r1) {
  const int n = 2000;
  // The sign of turns only sets the sense of rotation; T is the number of turns either way. It
  // must not be zero, because the radius is interpolated over T.
  const double T = fabs(turns), w = turns > 0 ? 2 * M_PI : -2 * M_PI;
  double best = 1e300;
  // t counts turns, so the height is pitch * t and the radius runs evenly from r0 to r1. With
  // pitch 1, radii 1 and two turns, t = 0.25 gives (0, 1, 0.25).
  auto at = [&](double t, double q[3]) {
    const double r = r0 + t * (r1 - r0) / T;
    q[0] = r * cos(w * t);
    q[1] = r * sin(w * t);
    q[2] = pitch * t;
  };
  double a[3], b[3];
  at(0, a);
  // The step copies b into a, so a chord starts where the last one ended. With two turns of radius
  // 1 a chord spans about 0.0063 radians and strays about 5e-6 from the arc, far less than the
  // 0.01 being tested.
  for (int i = 1; i <= n; i++, memcpy(a, b, sizeof a)) {
    at(T * i / n, b);
    double d[3], s = 0, dd = 0;
    for (int k = 0; k < 3; k++) {
      d[k] = b[k] - a[k];
      s += (p[k] - a[k]) * d[k];
      dd += d[k] * d[k];
    }
    // The foot of the perpendicular is held to the chord, so a point beyond its end is measured to
    // that end. Chords must not have zero length, as s is divided by dd.
    s = std::max(0.0, std::min(1.0, s / dd));
    double e = 0;
    for (int k = 0; k < 3; k++) e += (p[k] - a[k] - s * d[k]) * (p[k] - a[k] - s * d[k]);
    best = std::min(best, sqrt(e));
  }
  return best;
}

TEST_F(GiCurvesTest, HelixFollowsItsAnalyticPathAndOnlyTheAxisDirectionCounts) {
  for (const char *axisEnd : {"0,0,5", "0,0,0.25"}) {
    SCOPED_TRACE(axisEnd);
    // After the axis and the start point come pitch, first radius, second radius and turns; enter
    // takes the proposed tolerance. The start point is 3 from the axis while the radius is 1, so
    // it gives only the direction in which the helix starts.
    CommandRun run = Run({"amhelix", "0,0,0", axisEnd, "3,0,0", "1", "1", "1", "2", "enter"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_TRUE(run.Printed("Fitting tolerance <0.01>: ")) << run.Text();
    for (const std::vector<double> &p : CurveSamples(run.Object(0), 1000))
      EXPECT_LT(DistanceToHelix(p, 1, 2, 1, 1), 0.01 + 1e-6);
    // Unrolled, one turn is the diagonal of 2 pi by the pitch 1, about 6.36, so two turns are
    // about 12.72 long. An axis 0.25 long must give the same, which shows that its length does not
    // scale the pitch.
    EXPECT_NEAR(CurveLength(run.Object(0)), 2 * sqrt(4 * M_PI * M_PI + 1), 0.05);
  }
}

TEST_F(GiCurvesTest, HelixValidatesRadiiAndTurnsAndMakesAFlatSpiral) {
  // The radii 0 and 0 are refused as a pair and both asked again. Escape then answers the prompt
  // for the turns.
  CommandRun run = Run({"amhelix", "0,0,0", "0,0,1", "1,0,0", "1", "0", "0", "1", "1", "key Escape"});
  EXPECT_TRUE(run.Printed("At least one radius must be nonzero.")) << run.Text();
  EXPECT_TRUE(run.Printed("Number of turns")) << "asked once the radii are good";
  // A pitch of 0 makes a spiral, where equal radii would only retrace a circle. The pair 1, 1 is
  // refused and 1, 2 taken; then 0 turns are refused and 3 taken.
  run = Run({"amhelix", "0,0,0", "0,0,1", "1,0,0", "0", "1", "1", "1", "2", "0", "3", "enter"});
  EXPECT_TRUE(run.Printed("Spirals must have different starting and ending radii.")) << run.Text();
  EXPECT_TRUE(run.Printed("The number of turns must be nonzero.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 1000)) {
    EXPECT_NEAR(p[2], 0.0, 1e-9);
    // The bound is 0.02 here and not 0.01, in line with a proposed tolerance that grows with the
    // larger radius, here 2.
    EXPECT_LT(DistanceToHelix(p, 0, 3, 1, 2), 0.02 + 1e-6);
  }
}

TEST_F(GiCurvesTest, HelixLeftHandedMirrorsAndProposesATolerancePerRadius) {
  CommandRun right = Run({"amhelix", "0,0,0", "0,0,1", "1,0,0", "1", "1", "1", "2", "enter"});
  CommandRun left = Run({"amhelix", "0,0,0", "0,0,1", "1,0,0", "1", "1", "1", "-2", "enter"});
  ASSERT_EQ(right.created.size(), 1u) << right.Text();
  ASSERT_EQ(left.created.size(), 1u) << left.Text();
  const std::vector<std::vector<double>> r = CurveSamples(right.Object(0), 400), l = CurveSamples(left.Object(0), 400);
  EXPECT_LT(Distance(r.front(), l.front().data()), 1e-9) << "same start";
  EXPECT_NEAR(r.back()[2], l.back()[2], 1e-9) << "same height";
  for (const std::vector<double> &p : l) EXPECT_LT(DistanceToHelix(p, 1, -2, 1, 1), 0.01 + 1e-6);
  // Sample 25 of 400 over two turns is about an eighth of a turn in. There y is near sin 45
  // degrees, 0.71, on the right-handed helix and near -0.71 on the left-handed one.
  EXPECT_GT(r[25][1], 0.5);
  EXPECT_LT(l[25][1], -0.5) << "the other way round";
  struct Row {
    const char *r0, *r1, *proposed;
  } rows[] = {{"100", "50", "Fitting tolerance <1>: "}, {"0.1", "0.2", "Fitting tolerance <0.01>: "}};
  for (const Row &row : rows) {
    CommandRun run = Run({"amhelix", "0,0,0", "0,0,1", "1,0,0", "1", row.r0, row.r1, "1", "key Escape"});
    EXPECT_TRUE(run.Printed(row.proposed)) << run.Text();
    EXPECT_TRUE(run.Printed("*Cancel*"));
  }
}

TEST_F(GiCurvesTest, TorhelixWindsOnItsTorusFromThePickedStart) {
  // The answers hold a refused value ahead of a good one: a start on the centre before (10, 0, 0),
  // the diameter 10 before 2, and the turns 0 and 10001 before 3. An unexpected acceptance would
  // shift all later answers.
  CommandRun run = Run({"amtorhelix", "0,0,0", "0,0,0", "10,0,0", "10", "2", "0,0,5", "0", "10001", "3"});
  EXPECT_TRUE(run.Printed("Start is too close to center.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> pts = CurveSamples(run.Object(0), 1000);
  const double S[3] = {10, 0, 0};
  EXPECT_LT(Distance(pts.front(), S), 1e-12);
  // Minor radius 1 about the tube circle of radius 9.
  for (const std::vector<double> &p : pts) EXPECT_NEAR(hypot(hypot(p[0], p[1]) - 9, p[2]), 1.0, 0.01 + 1e-6);
  // A diameter of the whole centre-to-start distance and the turn counts
  // 0 and 10001 were asked again.
  int diameters = 0, counts = 0;
  // A refused answer brings the prompt up again, so one refusal makes two diameter prompts and two
  // refusals make three turn prompts.
  for (const std::string &l : run.console) {
    diameters += l.find("Helix diameter") != std::string::npos;
    counts += l.find("Turn count") != std::string::npos;
  }
  EXPECT_EQ(diameters, 2) << run.Text();
  EXPECT_EQ(counts, 3) << run.Text();
}

TEST_F(GiCurvesTest, TorhelixRefusesAnUpPointOnTheLineFromCenterToStart) {
  // The up point (5, 0, 0) lies on the line from the centre to the start, so the three points do
  // not span a plane and no torus can be placed.
  CommandRun run = Run({"amtorhelix", "0,0,0", "10,0,0", "2", "5,0,0", "1"});
  EXPECT_TRUE(run.Printed("Line from Center to Start is too close to Up point.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
}

// ---- Bezier ----

TEST_F(GiCurvesTest, BezInterpolatesThreeAndFourPointsAndTakesOthersAsControlPoints) {
  const std::vector<std::vector<double>> all = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {6, 1, 0}, {8, -1, 2}, {9, 2, 0}};
  for (size_t n : {2u, 3u, 4u, 6u}) {
    SCOPED_TRACE(n);
    std::vector<std::vector<double>> pts(all.begin(), all.begin() + n);
    // The last pick is moved to x = 10 + n, so the four curves end at different places: 12, 13, 14
    // and 16.
    pts.back() = {10.0 + n, 0, 0};
    std::vector<std::string> in = {"bez"};
    for (const std::vector<double> &p : pts)
      in.push_back(std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]));
    in.push_back("enter");
    CommandRun run = Run(in);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    AG_OB *ob = run.Object(0);
    AG_SPLINE *bs = GI_CurveToOneSpline(ob);
    ASSERT_NE(bs, nullptr);
    // The result is a single span, so its order is the number of picks and its degree one less,
    // whether they are interpolated or used as control points.
    EXPECT_EQ(bs->m, (int)n - 1);
    EXPECT_EQ(bs->n, 1);
    // Chord-length parameters of the picks.
    std::vector<double> s = {0};
    // The parameter of a pick is the length of the polygon up to it over the whole length, so the
    // first is at 0 and the last at 1. Interpolation has to use the same parameters for the
    // comparison below to hold.
    for (size_t i = 1; i < n; i++) s.push_back(s.back() + Distance(pts[i], pts[i - 1].data()));
    for (size_t i = 0; i < n; i++) {
      double P[3];
      ASSERT_GE(ag_eval1_0(s[i] / s.back(), bs, P), 0);
      const double d = Distance(pts[i], P);
      // With three and four picks the curve must meet all of them. With six, only the first and
      // last lie on it, and the inner ones must stay clear of it.
      if (n <= 4 || i == 0 || i + 1 == n) EXPECT_LT(d, 1e-9) << i;
      else EXPECT_GT(DistanceTo(ob, pts[i]), 0.01) << i << " is a control point only";
    }
    ag_db_bs(&bs);
  }
}

TEST_F(GiCurvesTest, BezTakesTwoToTwentyPoints) {
  // Just below the lower limit, on the upper limit and just above it.
  for (int n : {1, 20, 21}) {
    SCOPED_TRACE(n);
    std::vector<std::string> in = {"bez"};
    for (int i = 0; i < n; i++) in.push_back(std::to_string(i) + "," + std::to_string(i % 2) + ",0");
    in.push_back("enter");
    CommandRun run = Run(in);
    const bool ok = n == 20;
    EXPECT_EQ(run.Printed("You must pick 2 to 20 points."), !ok) << run.Text();
    EXPECT_EQ(run.Printed("*Cancel*"), !ok);
    EXPECT_EQ(run.created.size(), ok ? 1u : 0u);
  }
}

// ---- Ellipse and conic ----

TEST_F(GiCurvesTest, EllipseLiesOnItsEquationAndHasItsLength) {
  struct Row {
    const char *minor;
    double b;
  } rows[] = {{"0,1,0", 1.0}, {"0,0.5,0", 0.5}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.minor);
    CommandRun run = Run({"amellipse", "0,0,0", "2,0,0", row.minor, "answer no"});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    const std::vector<std::vector<double>> pts = CurveSamples(run.Object(0), 1000);
    EXPECT_LT(Distance(pts.front(), std::vector<double>{2, 0, 0}.data()), 1e-9) << "starts at the major axis point";
    for (const std::vector<double> &p : pts) {
      // With the half axes 2 and b the equation is x^2 / 4 + y^2 / b^2 = 1. Such a tight bound
      // holds over all samples only if the curve is an exact conic, not a fit.
      EXPECT_NEAR(p[0] * p[0] / 4 + p[1] * p[1] / (row.b * row.b), 1.0, 1e-9);
      EXPECT_NEAR(p[2], 0.0, 1e-12);
    }
    if (row.b == 1.0) {
      // The perimeter is 4 a E(m) with a = 2 and m = 1 - b^2 / a^2 = 0.75, which gives 8 E(0.75).
      // The other row has a different m and is not checked for length.
      EXPECT_NEAR(CurveLength(run.Object(0)), 9.688448220547675, 1e-6) << "8 E(0.75)";
    }
  }
  // The major axis point equals the centre, so that axis has no length. The command reports it and
  // ends without a cancel.
  CommandRun run = Run({"amellipse", "0,0,0", "0,0,0", "0,1,0", "answer no"});
  EXPECT_TRUE(run.Printed("These data do not define a valid ellipse.")) << run.Text();
  EXPECT_FALSE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
}

namespace {
// What the point-or-option prompt answers in the conic tests.
int32_t g_SeamAnswer = -1;
// The point handed out when the answer is 0; set it before the run.
double g_SeamPoint[3];
// Takes the place of the point-or-option prompt. Answer 0 means a point was given and is copied to
// out, 3 means an option was chosen and its name is written, and another value is returned alone,
// as -1 for a cancel.
int32_t ConicSeam(const char *, const char *options, const double *, int32_t, double out[3], int32_t, int32_t) {
  // The option's name goes back through the options argument, so the caller's buffer must be
  // writable and have room for the four bytes of "Rho".
  if (g_SeamAnswer == 3) strcpy(const_cast<char *>(options), "Rho");
  if (g_SeamAnswer == 0) memcpy(out, g_SeamPoint, sizeof g_SeamPoint);
  return g_SeamAnswer;
}
// The middle weight of the conic over the end weights.
double MiddleWeight(AG_OB *ob) {
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return -1;
  // A rational point takes four doubles with the weight last, so the three weights are at 3, 7 and
  // 11. Dividing by the root of the end weights gives a value that scaling all weights does not
  // change. A curve that is not rational with three points gives -1.
  const double w = c.is_rat && c.cv_count == 3 ? c.cv[7] / sqrt(c.cv[3] * c.cv[11]) : -1;
  FreeNurbsCurve(&c);
  return w;
}
}  // namespace

TEST_F(GiCurvesTest, ConicTakesRhoOrAShoulderPointThroughThePromptSeam) {
  // The product's prompt answers -1: the command ends after the third point.
  CommandRun run = Run({"amconic", "0,0,0", "1,2,0", "2,0,0"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  // The earlier seam is kept and put back at the end of the test. It is installed only after the
  // first run, which needs the ordinary prompt.
  GiGetPointExFn before = GI_SetGetPointExSeam(ConicSeam);
  g_SeamAnswer = 3;
  struct Row {
    const char *rho;
    double weight;
  } rows[] = {{"0.5", 1.0}, {"0.3333333333333333", 0.5}, {"0.6666666666666666", 2.0}};
  // The middle weight is rho / (1 - rho): 0.5 gives 1, a parabola; a third gives 0.5, an ellipse;
  // two thirds give 2, a hyperbola.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.rho);
    run = Run({"amconic", "0,0,0", "1,2,0", "2,0,0", row.rho});
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_NEAR(MiddleWeight(run.Object(0)), row.weight, 1e-9);
  }
  // rho stays strictly inside (0, 1).
  run = Run({"amconic", "0,0,0", "1,2,0", "2,0,0", "1", "0", "key Escape"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("*Cancel*"));
  // Through a shoulder point.
  g_SeamAnswer = 0;
  // The chord's middle is (1, 0) and the apex (1, 2), so the point (1, 0.8) lies 0.4 of the way
  // up. That is a rho of 0.4, inside the allowed range.
  g_SeamPoint[0] = 1;
  g_SeamPoint[1] = 0.8;
  g_SeamPoint[2] = 0;
  run = Run({"amconic", "0,0,0", "1,2,0", "2,0,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_LT(DistanceTo(run.Object(0), {1, 0.8, 0}), 1e-9);
  // Collinear points have no shoulder point inside their triangle.
  run = Run({"amconic", "0,0,0", "1,0,0", "2,0,0"});
  EXPECT_TRUE(run.Printed("These data do not define a valid conic.")) << run.Text();
  EXPECT_TRUE(run.Printed("Rho values must be strictly between zero and one."));
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  GI_SetGetPointExSeam(before);
}

// ---- Closest points ----

TEST_F(GiCurvesTest, ClsptAddsThePointNearestOnACircleOrTheSegmentToIt) {
  AG_OB *circle = GetHeaderAgObject(AddKernelObject(UnitCircle()));
  ASSERT_NE(circle, nullptr);
  double on[3];
  ag_eval1_0(0.3, circle, on);
  // Far off: asked, and Yes gives the segment to the nearest point.
  CommandRun run = Run({"clspt", ClickAt("Top", on), "3,4,0", "answer yes"});
  EXPECT_TRUE(run.Printed("Choose a point")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  // One interval gives two samples, the two ends of the segment.
  const std::vector<std::vector<double>> seg = CurveSamples(run.Object(0), 1);
  ASSERT_EQ(seg.size(), 2u);
  EXPECT_LT(Distance(seg[0], std::vector<double>{0.6, 0.8, 0}.data()), 1e-9);
  EXPECT_LT(Distance(seg[1], std::vector<double>{3, 4, 0}.data()), 1e-9);
  // No: the point alone.
  run = Run({"clspt", ClickAt("Top", on), "3,4,0", "answer no"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  PointObject *pt = PointOf(run.created[0]);
  ASSERT_NE(pt, nullptr) << "a document point";
  EXPECT_LT(Distance(std::vector<double>(pt->point, pt->point + 3), std::vector<double>{0.6, 0.8, 0}.data()), 1e-9);
  // Within ten tolerances: a point without the question.
  run = Run({"clspt", ClickAt("Top", on), "0,1.05,0"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NE(PointOf(run.created[0]), nullptr);
}

// On a face with a hole the nearest point of its untrimmed surface is
// taken, here the hole's centre below the probe.
TEST_F(GiCurvesTest, ClsptOnATrimmedFaceAnswersWithTheUntrimmedSurface) {
  const double c[3] = {2, 2, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *outer = (AG_CURVE *)Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
  AG_CURVE *hole = ag_crv_circle_crn(c, 1, n, 3, &status);
  AG_FACE *f = ag_face_planar_2crv(outer, hole, 1e-6, 1e-8, &status);
  // The boundary curves are freed once the face is built, before its null check, so they are
  // released on failure too.
  ag_ob_delete_as(&outer);
  ag_ob_delete_as(&hole);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(AddKernelObject(f), nullptr);
  // The click is on the outer edge, the middle of the side x = 4. The probe is 1 above the hole's
  // centre, where the trimmed face has no material.
  CommandRun run = Run({"clspt", Top(4, 2), "2,2,1", "answer no"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  PointObject *pt = PointOf(run.created[0]);
  ASSERT_NE(pt, nullptr);
  EXPECT_LT(Distance(std::vector<double>(pt->point, pt->point + 3), c), 1e-9);
}

// ---- Closest points against SISL and OCCT ----

namespace {

// A rational cubic in space over uneven knots.
AG_SPLINE *RationalSpaceCubic() {
  const std::vector<double> knots = {0, 0, 0, 0.7, 1.5, 3, 3, 3};
  const double P[6][4] = {{0, 0, 0, 1}, {1, 2, 0.5, 0.7}, {2.5, 2.2, -0.5, 1.6},
                          {3.5, 0.3, 1, 0.8}, {5, 1, 0, 1.2}, {6, 3, 0.4, 1}};
  std::vector<double> cv;
  // The record stores weighted coordinates: (1, 2, 0.5) with weight 0.7 becomes 0.7, 1.4, 0.35,
  // 0.7.
  for (const auto &p : P) cv.insert(cv.end(), {p[0] * p[3], p[1] * p[3], p[2] * p[3], p[3]});
  AF_NURB n = {3, 1, 4, 6, cv.data(), const_cast<double *>(knots.data())};
  AG_SPLINE *bs = nullptr;
  if (AF_ConvertNurbToAG_SPLINE(&n, &bs) != 0) return nullptr;
  return bs;
}

// A bicubic bump over [0, 4]^2 (5 x 5 points), and the quarter cylinder
// r = 1, z in [0, 2], rational quadratic in u.
AG_SURFACE *NurbsSurface(bool cylinder) {
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  std::vector<double> ku, kv, cv;
  s.dim = 3;
  if (cylinder) {
    s.is_rat = 1;
    s.order[0] = 3, s.order[1] = 2, s.cv_count[0] = 3, s.cv_count[1] = 2;
    ku = {0, 0, 1, 1};
    kv = {0, 2};
    // A quarter circle is exact as a quadratic when the corner point (1, 1) has the weight cos 45
    // degrees, sqrt(0.5), and the ends have 1.
    const double w = sqrt(0.5), arc[3][3] = {{1, 0, 1}, {1, 1, w}, {0, 1, 1}};
    // The second parameter runs fastest in the net: both heights of one arc point come before the
    // next arc point. The bump below is filled in the same order.
    for (const auto &a : arc)
      for (double z : {0.0, 2.0}) cv.insert(cv.end(), {a[0] * a[2], a[1] * a[2], z * a[2], a[2]});
  } else {
    s.order[0] = s.order[1] = 4, s.cv_count[0] = s.cv_count[1] = 5;
    ku = kv = {0, 0, 0, 2, 4, 4, 4};
    // The middle point is raised to 2 and the others take 0, 0.3 or 0.6, which leaves the surface
    // without a plain symmetry.
    for (int i = 0; i < 5; i++)
      for (int j = 0; j < 5; j++) cv.insert(cv.end(), {(double)i, (double)j, (i == 2 && j == 2) ? 2.0 : 0.3 * ((i + j) % 3)});
  }
  s.knot[0] = ku.data(), s.knot[1] = kv.data(), s.cv = cv.data();
  AG_SURFACE *srf = nullptr;
  if (AF_ConvertNurbSrfToAG_SURFACE(&s, &srf) != 0) return nullptr;
  return srf;
}

#if ZT_HAVE_SISL
// The full knot vector (the record leaves out the two outer knots).
std::vector<double> FullKnots(const double *k, int order, int count) {
  // For the knots 0, 0, 0, 0.7, 1.5, 3, 3, 3 of order 4 and six points this repeats the first and
  // the last, giving the 10 = 6 + 4 knots that SISL expects.
  std::vector<double> v = {k[0]};
  v.insert(v.end(), k, k + order + count - 2);
  v.push_back(k[order + count - 3]);
  return v;
}
#endif

#if ZT_HAVE_OCCT
// The distinct knots and multiplicities of a record's knots, outer ones
// counted in.
void OcctKnots(const double *k, int order, int count, std::vector<double> &distinct, std::vector<int> &mult) {
  // For the same knots the result is 0, 0.7, 1.5, 3 with the multiplicities 4, 1, 1, 4. distinct
  // and mult must come in empty, as the values are appended.
  for (int i = 0; i < order + count - 2; i++) {
    if (!distinct.empty() && distinct.back() == k[i]) {
      mult.back()++;
    } else {
      distinct.push_back(k[i]);
      mult.push_back(1);
    }
  }
  mult.front()++;
  mult.back()++;
}
#endif

double Gap(const double a[3], const double b[3]) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

// Each probe's nearest point on a rational space cubic and on two
// surfaces (a bicubic bump, a rational quarter cylinder) is the one SISL
// (s1953, s1954) and OCCT (GeomAPI_ProjectPointOnCurve, _Surf) find.
TEST_F(GiCurvesTest, ClosestPointsAreTheOnesSislAndOcctFind) {
#if !ZT_HAVE_SISL && !ZT_HAVE_OCCT
  GTEST_SKIP() << "neither SISL nor OCCT is installed";
#else
  AG_SPLINE *bs = RationalSpaceCubic();
  ASSERT_NE(bs, nullptr);
  AG_OB *crv = ag_crv_from_bs(bs);
  AF_NURB c;
  memset(&c, 0, sizeof c);
  // The peers are built from the spline read back out of the curve, not from the input arrays, so
  // they see just what the kernel searches.
  ASSERT_EQ(AF_ConvertAG_SPLINEToNurb(((AG_CURVE *)crv)->bs0, &c), 0);
  const std::vector<std::vector<double>> probes = {{1, 3, 0}, {3, 0, 2}, {5.5, 1, -1}, {-1, -1, 0}, {2.8, 1.6, 0.1}};
  for (const std::vector<double> &P : probes) {
    SCOPED_TRACE(P[0]);
    double Q[3];
    ASSERT_EQ(GI_ClosestPointOnObject(crv, P.data(), Q), 0);
#if ZT_HAVE_SISL
    std::vector<double> knots = FullKnots(c.knot, c.order, c.cv_count);
    // Kind 2 marks a rational B-spline, whose points SISL takes in the weighted form the record
    // already has. The last argument asks for copies of the arrays, so knots can go out of scope
    // independently of the curve.
    SISLCurve *s = newCurve(c.cv_count, c.order, knots.data(), c.cv, 2, 3, 1);
    int npt = 0, ncrv = 0, stat = 0;
    double *par = nullptr;
    SISLIntcurve **icrv = nullptr;
    s1953(s, const_cast<double *>(P.data()), 3, 1e-15, 1e-12, &npt, &par, &ncrv, &icrv, &stat);
    ASSERT_GE(stat, 0);
    ASSERT_GT(npt, 0);
    double best = 1e300, B[3] = {0, 0, 0};
    // s1953 may return several points, so they are evaluated in turn and the nearest to the probe
    // is kept in B.
    for (int k = 0; k < npt; k++) {
      double d[3];
      int left = 0;
      s1221(s, 0, par[k], &left, d, &stat);
      if (Gap(d, P.data()) < best) best = Gap(d, P.data()), memcpy(B, d, sizeof B);
    }
    EXPECT_LT(Gap(Q, B), 1e-9) << "SISL";
    // The caller owns what s1953 returns: the parameters come from malloc, and the interval list
    // has its own release call.
    free(par);
    if (icrv) freeIntcrvlist(icrv, ncrv);
    freeCurve(s);
#endif
#if ZT_HAVE_OCCT
    std::vector<double> kd;
    std::vector<int> km;
    OcctKnots(c.knot, c.order, c.cv_count, kd, km);
    TColgp_Array1OfPnt poles(1, c.cv_count);
    TColStd_Array1OfReal weights(1, c.cv_count), knots1(1, (int)kd.size());
    TColStd_Array1OfInteger mults(1, (int)kd.size());
    for (int i = 0; i < c.cv_count; i++) {
      const double *h = c.cv + 4 * i;
      // OCCT takes plain coordinates and separate weights, so the weight is divided out of the
      // record's points.
      poles(i + 1) = gp_Pnt(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
      weights(i + 1) = h[3];
    }
    for (size_t i = 0; i < kd.size(); i++) knots1((int)i + 1) = kd[i], mults((int)i + 1) = km[i];
    Handle(Geom_BSplineCurve) peer = new Geom_BSplineCurve(poles, weights, knots1, mults, c.order - 1);
    // The projections (feet of perpendiculars) and the two ends.
    const gp_Pnt X(P[0], P[1], P[2]);
    GeomAPI_ProjectPointOnCurve proj(X, peer);
    // An end can be nearest without being a foot of a perpendicular: the probe (-1, -1, 0) lies
    // behind the start, whose tangent points along (1, 2, 0.5). NearestPoint is valid only when
    // there is a projection, so the count is tested first.
    gp_Pnt n = peer->StartPoint();
    if (peer->EndPoint().Distance(X) < n.Distance(X)) n = peer->EndPoint();
    if (proj.NbPoints() > 0 && proj.NearestPoint().Distance(X) < n.Distance(X)) n = proj.NearestPoint();
    const double O[3] = {n.X(), n.Y(), n.Z()};
    EXPECT_LT(Gap(Q, O), 1e-9) << "OCCT";
#endif
  }
  FreeNurbsCurve(&c);
  ag_ob_delete(&crv);

  for (bool cylinder : {false, true}) {
    SCOPED_TRACE(cylinder ? "quarter cylinder" : "bump");
    AG_SURFACE *srf = NurbsSurface(cylinder);
    ASSERT_NE(srf, nullptr);
    AF_NURB_SRF n;
    memset(&n, 0, sizeof n);
    ASSERT_EQ(AF_ConvertAG_SURFACEToNurbSrf(srf, &n), 0);
    // Doubles per control point: three, or four when the weight is stored with them.
    const int w = n.dim + n.is_rat;
    const std::vector<std::vector<double>> probes =
        cylinder ? std::vector<std::vector<double>>{{2, 1, 1}, {0.3, 0.2, 0.5}, {1.5, 1.5, 1.9}, {0.1, 3, 0.7}}
                 : std::vector<std::vector<double>>{{2, 2, 3}, {1, 3, 1.5}, {3.2, 0.7, -1}, {2.4, 1.7, 0.9}};
    for (const std::vector<double> &P : probes) {
      SCOPED_TRACE(P[0]);
      double Q[3];
      ASSERT_EQ(GI_ClosestPointOnObject(srf, P.data(), Q), 0);
#if ZT_HAVE_SISL
      std::vector<double> ku = FullKnots(n.knot[0], n.order[0], n.cv_count[0]);
      std::vector<double> kv = FullKnots(n.knot[1], n.order[1], n.cv_count[1]);
      // SISL runs the first parameter fastest: the net transposed.
      std::vector<double> net;
      for (int j = 0; j < n.cv_count[1]; j++)
        for (int i = 0; i < n.cv_count[0]; i++) {
          // The record's net has the second parameter fastest, so point (i, j) is at i * count +
          // j, in steps of w.
          const double *h = n.cv + (i * n.cv_count[1] + j) * w;
          net.insert(net.end(), h, h + w);
        }
      SISLSurf *s = newSurf(n.cv_count[0], n.cv_count[1], n.order[0], n.order[1], ku.data(), kv.data(), net.data(),
                            n.is_rat ? 2 : 1, 3, 1);
      int npt = 0, ncrv = 0, stat = 0;
      double *par = nullptr;
      SISLIntcurve **icrv = nullptr;
      s1954(s, const_cast<double *>(P.data()), 3, 1e-15, 1e-12, &npt, &par, &ncrv, &icrv, &stat);
      ASSERT_GE(stat, 0);
      ASSERT_GT(npt, 0);
      double best = 1e300, B[3] = {0, 0, 0};
      for (int k = 0; k < npt; k++) {
        double d[3], nrm[3];
        int lu = 0, lv = 0;
        // The parameters come as pairs, so point k starts at 2 * k.
        s1421(s, 0, par + 2 * k, &lu, &lv, d, nrm, &stat);
        if (Gap(d, P.data()) < best) best = Gap(d, P.data()), memcpy(B, d, sizeof B);
      }
      EXPECT_LT(Gap(Q, B), 1e-9) << "SISL";
      free(par);
      if (icrv) freeIntcrvlist(icrv, ncrv);
      freeSurf(s);
#endif
#if ZT_HAVE_OCCT
      std::vector<double> du, dv;
      std::vector<int> mu, mv;
      OcctKnots(n.knot[0], n.order[0], n.cv_count[0], du, mu);
      OcctKnots(n.knot[1], n.order[1], n.cv_count[1], dv, mv);
      TColgp_Array2OfPnt poles(1, n.cv_count[0], 1, n.cv_count[1]);
      TColStd_Array2OfReal weights(1, n.cv_count[0], 1, n.cv_count[1]);
      for (int i = 0; i < n.cv_count[0]; i++)
        for (int j = 0; j < n.cv_count[1]; j++) {
          // A non-rational point has no fourth value to read. It gets weight 1, which lets both
          // surfaces go through the same rational constructor.
          const double *h = n.cv + (i * n.cv_count[1] + j) * w, wt = n.is_rat ? h[3] : 1.0;
          poles(i + 1, j + 1) = gp_Pnt(h[0] / wt, h[1] / wt, h[2] / wt);
          weights(i + 1, j + 1) = wt;
        }
      TColStd_Array1OfReal ku1(1, (int)du.size()), kv1(1, (int)dv.size());
      TColStd_Array1OfInteger mu1(1, (int)mu.size()), mv1(1, (int)mv.size());
      for (size_t i = 0; i < du.size(); i++) ku1((int)i + 1) = du[i], mu1((int)i + 1) = mu[i];
      for (size_t i = 0; i < dv.size(); i++) kv1((int)i + 1) = dv[i], mv1((int)i + 1) = mv[i];
      Handle(Geom_BSplineSurface) peer =
          new Geom_BSplineSurface(poles, weights, ku1, kv1, mu1, mv1, n.order[0] - 1, n.order[1] - 1);
      GeomAPI_ProjectPointOnSurf proj(gp_Pnt(P[0], P[1], P[2]), peer);
      // Unlike for the curve, edges are not considered, so the probes must be chosen with their
      // nearest point inside the patch, where it is a foot of a perpendicular.
      ASSERT_GT(proj.NbPoints(), 0);
      const gp_Pnt o = proj.NearestPoint();
      const double O[3] = {o.X(), o.Y(), o.Z()};
      EXPECT_LT(Gap(Q, O), 1e-9) << "OCCT";
#endif
    }
    FreeNurbsSurface(&n);
    // ag_ob_delete takes the address of an AG_OB pointer, so the surface pointer is copied into
    // one first.
    AG_OB *o = srf;
    ag_ob_delete(&o);
  }
#endif
}
