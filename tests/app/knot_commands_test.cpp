// The knot and control-point line commands typed into zt_main: knots
// removed at clicked joints, knots and kinks inserted without changing the
// shape, knot lines on surfaces with their options, and whole lines of
// surface control points selected.
#include <math.h>
#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/knot_commands.h"
#include "display/model_file.h"
#include "display/surface_access.h"
#include "kobject_fixtures.h"
#include "render/control_points.h"

using namespace command_fixture;

namespace {

class KnotCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_KnotLineDirection = g_PointLineDirection = KNOT_DIR_BOTH;
    g_KnotLineSymmetrical = g_PointLineHideOthers = 0;
  }

  // A planar cubic of the given control points in z = 0 (one piece a
  // span once in the model).
  ObjectHeader *AddCurve(const std::vector<double> &cvs) {
    return AddKernelObject(kobject_fixtures::CubicSpline(3, cvs));
  }

  // The knots of a kernel curve, distinct, in order.
  static std::vector<double> Knots(AG_OB *curve) {
    List k;
    CollectCurveKnotPoints(curve, nullptr, &k);
    std::vector<double> v;
    for (int32_t i = 0; i < k.count; i++) {
      const double t = *(double *)ListItem(&k, i);
      if (v.empty() || v.back() != t) v.push_back(t);
    }
    ListFree(&k);
    return v;
  }

  static std::string ClickAtParameter(AG_OB *curve, double t) {
    double p[3];
    ag_eval1_0(t, curve, p);
    return ClickAt("Top", p);
  }

  // The largest distance between the two curves at n + 1 parameters of
  // the first one's domain.
  static double Deviation(AG_OB *a, AG_OB *b, int n = 200) {
    const double t0 = AgDomainStart(a), t1 = AgDomainEnd(a);
    double worst = 0;
    for (int i = 0; i <= n; i++) {
      double p[3], q[3];
      const double t = t0 + (t1 - t0) * i / n;
      if (ag_eval1_0(t, a, p) < 0 || ag_eval1_0(t, b, q) < 0) return 1e300;
      worst = std::max(worst, sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                   (p[2] - q[2]) * (p[2] - q[2])));
    }
    return worst;
  }

  static int32_t Pieces(AG_OB *curve) { return curve ? ((AG_CURVE *)curve)->nbs : -1; }
  // The spans of all the curve's pieces.
  static int32_t Spans(AG_OB *curve) {
    if (!curve) return -1;
    const AG_CURVE *c = (const AG_CURVE *)curve;
    int32_t n = 0;
    const AG_SPLINE *bs = c->bs0;
    for (int32_t i = 0; i < c->nbs && bs; i++, bs = bs->next) n += bs->n;
    return n;
  }
};

const std::vector<double> k_TwoSpans = {0, 0, 0, 3, 6, 0, 6, -6, 0, 9, 6, 0, 12, 0, 0};
const std::vector<double> k_ThreeSpans = {0, 0, 0, 3, 6, 0, 6, -6, 0, 9, 6, 0, 12, 0, 0, 15, 4, 0};

TEST_F(KnotCommandsTest, RemoveKnotAtAJointMergesPieces) {
  ObjectHeader *two = AddCurve(k_TwoSpans);
  AG_OB *curve = GetHeaderAgObject(two);
  ASSERT_EQ(Pieces(curve), 2);
  const std::vector<double> knots = Knots(curve);
  ASSERT_EQ(knots.size(), 3u);
  Viewport *top = Named("Top");
  double p[3], w[2];
  ag_eval1_0(knots[1], curve, p);
  WorldToWindowPoint(p, w, top);
  AG_OB *merged = RemoveKnotAtPick(w, top, curve);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(Pieces(merged), 1);
  EXPECT_EQ(Spans(merged), 1);
  ag_ob_delete(&merged);
  // The end knots are refused; a click far from every knot finds none.
  ag_eval1_0(knots[0], curve, p);
  WorldToWindowPoint(p, w, top);
  EXPECT_EQ(RemoveKnotAtPick(w, top, curve), nullptr);
  EXPECT_TRUE(Shows("Can't remove the first or last knot."));
  ag_eval1_0(knots[1], curve, p);
  WorldToWindowPoint(p, w, top);
  const double far[2] = {w[0] + 60, w[1]};
  EXPECT_EQ(RemoveKnotAtPick(far, top, curve), nullptr);
  const double near[2] = {w[0] + 30, w[1] + 30};
  double t = -1;
  EXPECT_EQ(FindKnotNearPick(curve, near, KNOT_PICK_PIXELS, top, nullptr, &t, nullptr), 1);
  EXPECT_EQ(t, knots[1]);

  ObjectHeader *three = AddCurve(k_ThreeSpans);
  AG_OB *c3 = GetHeaderAgObject(three);
  ASSERT_EQ(Pieces(c3), 3);
  const std::vector<double> k3 = Knots(c3);
  ag_eval1_0(k3[2], c3, p);
  WorldToWindowPoint(p, w, top);
  merged = RemoveKnotAtPick(w, top, c3);
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(Pieces(merged), 2);
  EXPECT_EQ(Spans(merged), 2);
  EXPECT_EQ(AgDomainStart(merged), 0.0);
  ag_ob_delete(&merged);
}

TEST_F(KnotCommandsTest, RemoveKnotCommandReplacesTheCurveUntilEnter) {
  ObjectHeader *h = AddCurve(k_TwoSpans);
  AG_OB *curve = GetHeaderAgObject(h);
  const std::vector<double> knots = Knots(curve);
  double p[3];
  ag_eval1_0(knots[1], curve, p);
  const double farPoint[3] = {p[0], p[1] + 8, 0};
  CommandRun r = Run({"RemoveKnot", ClickAtParameter(curve, 0.5 * (knots[0] + knots[1])), ClickAt("Top", farPoint),
                      ClickAt("Top", p), "enter"});
  EXPECT_TRUE(r.Printed("Click on a knot to remove - enter to finish")) << r.Text();
  ASSERT_EQ(r.deleted.size(), 1u) << r.Text();
  ASSERT_EQ(r.created.size(), 1u);
  EXPECT_EQ(r.deleted[0], h);
  // The merged curve keeps its ends, and the model holds it as one piece.
  AG_OB *made = r.Object(0);
  EXPECT_EQ(Pieces(made), 1);
  EXPECT_EQ(Spans(made), 1);
  double a[3], b[3];
  ag_eval1_0(AgDomainStart(made), made, a);
  ag_eval1_0(AgDomainEnd(made), made, b);
  EXPECT_NEAR(a[0], 0, 1e-12);
  EXPECT_NEAR(b[0], 12, 1e-12);
  // Undo brings the old curve back.
  Run({"Undo"});
  EXPECT_EQ(ModelHeaders(), std::vector<ObjectHeader *>{h});
}

TEST_F(KnotCommandsTest, InsertKnotAndKinkKeepTheShape) {
  struct Case {
    const char *command, *prompt;
    size_t knotsAdded;
  } cases[] = {{"InsertKnot", "Choose where to add a knot", 1}, {"InsertKink", "Choose where to add a kink", 1}};
  for (const Case &c : cases) {
    ObjectHeader *h = AddCurve(k_TwoSpans);
    AG_OB *curve = GetHeaderAgObject(h);
    const std::vector<double> before = Knots(curve);
    const double t = 0.3 * before.back();
    // One click picks the curve, the next the point on it.
    CommandRun r = Run({c.command, ClickAtParameter(curve, t), ClickAtParameter(curve, t)});
    EXPECT_TRUE(r.Printed(c.prompt)) << r.Text();
    ASSERT_EQ(r.created.size(), 1u) << c.command;
    ASSERT_EQ(r.deleted.size(), 1u) << c.command;
    AG_OB *made = r.Object(0);
    EXPECT_LT(Deviation(curve, made), 1e-12) << c.command;
    EXPECT_EQ(Knots(made).size(), before.size() + c.knotsAdded) << c.command;
    Run({"Undo"});
    EXPECT_EQ(ModelHeaders().front(), h) << c.command;
    InCommand([&] { DeleteHeader(h); });
  }
}

TEST_F(KnotCommandsTest, InsertThenRemoveRestoresTheCurve) {
  ObjectHeader *h = AddCurve(k_TwoSpans);
  AG_OB *curve = GetHeaderAgObject(h);
  const double t = 0.3 * Knots(curve).back();
  CommandRun r = Run({"InsertKnot", ClickAtParameter(curve, t), ClickAtParameter(curve, t)});
  ASSERT_EQ(r.created.size(), 1u);
  AG_OB *inserted = r.Object(0);
  const std::vector<double> knots = Knots(inserted);
  double added = -1;
  for (double k : knots)
    if (fabs(k - t) < 0.1) added = k;
  ASSERT_GE(added, 0);
  r = Run({"RemoveKnot", ClickAtParameter(inserted, 0.5 * added), ClickAtParameter(inserted, added), "enter"});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  // The shape comes back; the model keeps curves as one piece a span, so
  // the joint stays a piece boundary.
  EXPECT_LT(Deviation(curve, r.Object(0)), 1e-9);
  EXPECT_EQ(r.deleted.size(), 1u);
}

TEST_F(KnotCommandsTest, InsertKnotSrfOptionsAndKnotLines) {
  ObjectHeader *h = AddKernelObject(ag_face_from_srf(kobject_fixtures::Patch(1, 1, 0.0)));
  ASSERT_NE(h, nullptr);
  AG_FACE *face = (AG_FACE *)GetHeaderAgObject(h);
  ASSERT_EQ(ag_type(face), AG_ID_FACE);
  const double at[3] = {1.5, 1.5, 0};
  // Direction=U at the middle, symmetrical: v = 1.5 twice (a span of
  // length 0 between them), no u knot.
  CommandRun r = Run({"InsertKnotSrf", ClickAt("Top", at), "up", "b", "bo", "u", "sym", ClickAt("Top", at)});
  EXPECT_TRUE(r.Printed("Choose where to add knots ( Direction=Both Symmetrical=No )") ||
              r.Printed("Direction=Both Symmetrical=No"))
      << r.Text();
  EXPECT_TRUE(r.Printed("Direction=U Symmetrical=Yes")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_SURFACE *srf = ((AG_FACE *)r.Object(0))->srf;
  EXPECT_EQ(srf->nu, 1);
  EXPECT_EQ(srf->nv, 3);
  EXPECT_EQ(SurfaceCVCountV(srf), 6);
  EXPECT_EQ(g_KnotLineDirection, KNOT_DIR_U);
  EXPECT_EQ(g_KnotLineSymmetrical, 1);
  // Same shape.
  const auto a = SurfaceSamples(face, 8), b = SurfaceSamples(r.Object(0), 8);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) EXPECT_LT(Distance(a[i], b[i].data()), 1e-12);
  // The knot lines survive the model file.
  {
    char dir[] = "/tmp/zt_knots_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = std::string(dir) + "/knots.3dm";
    ASSERT_EQ(SaveScene(name.c_str(), 0), 1);
    ClearModel();
    ASSERT_EQ(ReadModelFile(name.c_str(), 0), 1);
    ASSERT_NE(FirstHeader, nullptr);
    AG_OB *back = GetHeaderAgObject(FirstHeader);
    ASSERT_EQ(ag_type(back), AG_ID_FACE);
    EXPECT_EQ(SurfaceCVCountV(((AG_FACE *)back)->srf), 6);
    const auto c = SurfaceSamples(back, 8);
    ASSERT_EQ(c.size(), a.size());
    for (size_t i = 0; i < a.size(); i++) EXPECT_LT(Distance(a[i], c[i].data()), 1e-12);
    remove(name.c_str());
    rmdir(dir);
  }
  // The Direction option asks its question; V (symmetry toggled off
  // again) then adds one u knot line to the face made above.
  r = Run({"InsertKnotSrf", ClickAt("Top", at), "Direction", "V", "sym", ClickAt("Top", at)});
  EXPECT_TRUE(r.Printed("Direction to add?")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  srf = ((AG_FACE *)r.Object(0))->srf;
  EXPECT_EQ(srf->nu, 2);
  EXPECT_EQ(srf->nv, 3);
}

TEST_F(KnotCommandsTest, SrfCVSelectsLinesAndHidesTheOthers) {
  ObjectHeader *h = AddKernelObject(ag_face_from_srf(kobject_fixtures::Patch(2, 2, 0.0)));
  ASSERT_NE(h, nullptr);
  // SelU with nothing selected changes nothing.
  Run({"SelU"});
  const double at[3] = {0.1, 1.5, 0};
  CommandRun r = Run({"SrfCV", ClickAt("Top", at), "HideOthers", "v", ClickAt("Top", at)});
  EXPECT_TRUE(r.Printed("Choose line of points")) << r.Text();
  HangerRecord *rec = AgTopRecord(h);
  ASSERT_EQ(rec->pointsMode, 1);
  ASSERT_EQ(rec->pointCount, 25);
  // The column u = 0 stays shown, nothing selected.
  for (int32_t j = 0; j < 5; j++)
    for (int32_t i = 0; i < 5; i++) {
      EXPECT_EQ(rec->pointHidden[5 * j + i], i == 0 ? 0 : 1) << i << " " << j;
      EXPECT_EQ(rec->pointSelected[5 * j + i], 0);
    }
  EXPECT_EQ(g_PointLineHideOthers, 1);
  EXPECT_EQ(g_PointLineDirection, KNOT_DIR_V);
  // SelV completes a selected point to its column, SelU to its row.
  memset(rec->pointHidden, 0, 25);
  rec->pointSelected[5 * 2 + 3] = 1;
  Run({"SelV"});
  for (int32_t j = 0; j < 5; j++) EXPECT_EQ(rec->pointSelected[5 * j + 3], 1) << j;
  EXPECT_EQ(rec->pointSelected[5 * 2 + 2], 0);
  Run({"SelU"});
  for (int32_t i = 0; i < 5; i++) EXPECT_EQ(rec->pointSelected[5 * 2 + i], 1) << i;
}

// With Shift held each chosen line is added and the command asks again;
// the first choice after Shift is let go is the last.
TEST_F(KnotCommandsTest, SrfCVAddsLinesWhileShiftIsHeld) {
  ObjectHeader *h = AddKernelObject(ag_face_from_srf(kobject_fixtures::Patch(2, 2, 0.0)));
  ASSERT_NE(h, nullptr);
  const double pick[3] = {0.1, 1.5, 0}, first[3] = {0.1, 1.5, 0}, last[3] = {2.9, 1.5, 0}, middle[3] = {1.5, 1.5, 0};
  CommandRun r = Run({"SrfCV", ClickAt("Top", pick), "v", "keydown shift", ClickAt("Top", first),
                      ClickAt("Top", last), "keyup shift", ClickAt("Top", middle)});
  EXPECT_TRUE(r.Printed("Choose line of points")) << r.Text();
  HangerRecord *rec = AgTopRecord(h);
  ASSERT_EQ(rec->pointCount, 25);
  for (int32_t j = 0; j < 5; j++)
    for (int32_t i = 0; i < 5; i++) {
      EXPECT_EQ(rec->pointSelected[5 * j + i], i % 2 == 0 ? 1 : 0) << i << " " << j;
      EXPECT_EQ(rec->pointHidden[5 * j + i], 0);
    }
}

// The options as typed: "up" is no option word and changes nothing, "b"
// and "bo" take Both, "u" takes U; the Direction question lists its
// words; the knot line's Undo gives the old face back.
TEST_F(KnotCommandsTest, InsertKnotSrfTakesOnlyItsOptionWordsAndUndoes) {
  ObjectHeader *h = AddKernelObject(ag_face_from_srf(kobject_fixtures::Patch(1, 1, 0.0)));
  ASSERT_NE(h, nullptr);
  const double at[3] = {1.5, 1.5, 0};
  CommandRun r = Run({"InsertKnotSrf", ClickAt("Top", at), "u", "up", "b", "u", "bo", "Direction", "V",
                      ClickAt("Top", at)});
  // Each answer with the options the prompt showed when it was typed.
  // ("b" after the word not taken is read without a new prompt; the
  // prompt after it shows what it took.)
  const struct {
    const char *answer, *options;
  } steps[] = {{"u", "Direction=Both"}, {"up", "Direction=U"}, {"u", "Direction=Both"},
               {"bo", "Direction=U"}, {"Direction", "Direction=Both"}};
  size_t line = 0;
  for (const auto &s : steps) {
    const std::string ending = std::string("): ") + s.answer;
    while (line < r.console.size() && (r.console[line].find("Choose where to add knots") == std::string::npos ||
                                       r.console[line].size() < ending.size() ||
                                       r.console[line].compare(r.console[line].size() - ending.size(),
                                                               ending.size(), ending) != 0))
      line++;
    ASSERT_LT(line, r.console.size()) << s.answer << "\n" << r.Text();
    EXPECT_NE(r.console[line].find(s.options), std::string::npos) << r.console[line];
    line++;
  }
  EXPECT_TRUE(r.Printed("Direction to add? (U V Both): V")) << r.Text();
  EXPECT_EQ(g_KnotLineDirection, KNOT_DIR_V);
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  ASSERT_EQ(r.deleted.size(), 1u);
  AG_SURFACE *srf = ((AG_FACE *)r.Object(0))->srf;
  EXPECT_EQ(srf->nu, 2);
  EXPECT_EQ(srf->nv, 1);
  Run({"Undo"});
  EXPECT_EQ(ModelHeaders(), std::vector<ObjectHeader *>{h});
  EXPECT_EQ(((AG_FACE *)GetHeaderAgObject(h))->srf->nu, 1);
}

// SelU and SelV with points shown and none selected select nothing.
TEST_F(KnotCommandsTest, SelUAndSelVWithoutASelectedPointChangeNothing) {
  ObjectHeader *h = AddKernelObject(ag_face_from_srf(kobject_fixtures::Patch(2, 2, 0.0)));
  ASSERT_NE(h, nullptr);
  HeaderClass(h)->Select(h);
  Run({"ShowCV"});
  HangerRecord *rec = AgTopRecord(h);
  ASSERT_EQ(rec->pointsMode, 1);
  ASSERT_EQ(rec->pointCount, 25);
  const std::vector<ObjectHeader *> before = ModelHeaders();
  for (const char *command : {"SelU", "SelV"}) {
    CommandRun r = Run({command});
    EXPECT_TRUE(r.created.empty()) << command;
    EXPECT_EQ(ModelHeaders(), before) << command;
    for (int32_t i = 0; i < rec->pointCount; i++) EXPECT_EQ(rec->pointSelected[i], 0) << command << " " << i;
  }
}

}  // namespace
