// Split, Trim, Curvature and QCurvature typed and clicked into zt_main:
// the pieces they leave measured through the kernel and the in-house
// library (lengths by AF_LengthNurb, ends, tangents and curvature by
// ag_eval1_geom) against the analytic answers.
#include <math.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag_box.h"
#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "command_fixture.h"
#include "commands/curvature.h"
#include "commands/edit_commands.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "kobject_fixtures.h"

using namespace command_fixture;

namespace {

AG_OB *Seg(double x0, double y0, double x1, double y1) {
  const double p[6] = {x0, y0, 0, x1, y1, 0};
  return AddLineCurve(p);
}

AG_OB *Circle(double cx, double cy, double r) {
  const double c[3] = {cx, cy, 0}, n[3] = {0, 0, 1};
  AG_SPLINE *bs = nullptr;
  return ag_con_circle(c, r, n, &bs) == 0 ? bs : nullptr;
}

// The curve's start and end points.
void Ends(AG_OB *ob, double s[3], double e[3]) {
  double d[2];
  ASSERT_GE(ag_domain(ob, d), 0);
  ASSERT_GE(ag_eval1_0(d[0], ob, s), 0);
  ASSERT_GE(ag_eval1_0(d[1], ob, e), 0);
}

std::vector<double> SortedLengths(const CommandRun &run) {
  std::vector<double> v;
  for (size_t i = 0; i < run.created.size(); i++) v.push_back(CurveLength(run.Object(i)));
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

class EditCommandTest : public CommandTest {
 protected:
  AG_OB *Add(AG_OB *ob) {
    ObjectHeader *h = AddKernelObject(ob);
    return h ? GetHeaderAgObject(h) : nullptr;
  }
  std::string At(double x, double y) {
    const double p[3] = {x, y, 0};
    return ClickAt("Top", p);
  }
};

// ---- Parameter cleaning ----

TEST_F(EditCommandTest, CutParametersAreSortedAndCleanedOnTheDomain) {
  AG_OB *line = Seg(0, 0, 1, 0);  // domain 0 to 1
  ASSERT_NE(line, nullptr);
  double d[2];
  ASSERT_GE(ag_domain(line, d), 0);
  ASSERT_DOUBLE_EQ(d[0], 0.0);
  ASSERT_DOUBLE_EQ(d[1], 1.0);
  struct Case {
    std::vector<double> in, out;
  } cases[] = {
      {{1 - 5e-11, 0.3 + 5e-11, 0.7, 5e-11, 0.3}, {0, 0.3, 0.7, 1}},
      {{0.7 + 5e-11, 0.2, 0.7}, {0.2, 0.7 + 5e-11}},
  };
  for (const Case &c : cases) {
    List l;
    ASSERT_TRUE(CollectCurveCuts(line, nullptr, 0, nullptr, 0, c.in.data(), (int32_t)c.in.size(), &l));
    ASSERT_EQ(l.count, (int32_t)c.out.size());
    for (int32_t i = 0; i < l.count; i++) EXPECT_EQ(((double *)l.data)[i], c.out[i]) << i;
    ListFree(&l);
  }
  ag_ob_delete(&line);
}

// ---- Split ----

TEST_F(EditCommandTest, SplitALineByALineAndAtAPoint) {
  AG_OB *line = Add(Seg(0, 0, 10, 0));
  Add(Seg(3, -5, 3, 5));
  CommandRun run = Run({"Split", At(1, 0), At(3, 4), "enter"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  EXPECT_EQ(GetHeaderAgObject(run.deleted[0]), line);
  std::vector<double> l = SortedLengths(run);
  EXPECT_NEAR(l[0], 3, 1e-9);
  EXPECT_NEAR(l[1], 7, 1e-9);
  // The cutter stays; the 7 long piece split at its middle by Point.
  AG_OB *seven = fabs(CurveLength(run.Object(0)) - 7) < 1e-6 ? run.Object(0) : run.Object(1);
  run = Run({"Split", At(8, 0), "Point", At(6.5, 0), "enter"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  EXPECT_EQ(GetHeaderAgObject(run.deleted[0]), seven);
  l = SortedLengths(run);
  EXPECT_NEAR(l[0], 3.5, 1e-6);
  EXPECT_NEAR(l[1], 3.5, 1e-6);
  EXPECT_NEAR(l[0], l[1], 1e-9);
  EXPECT_EQ(ModelHeaders().size(), 4u);
}

TEST_F(EditCommandTest, SplitACircleTouchedOnceOrCrossedTwice) {
  Add(Circle(0, 0, 2));
  Add(Seg(-5, 2, 5, 2));  // tangent at the top
  CommandRun run = Run({"Split", At(0, -2), At(4, 2), "enter"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
  // Crossed at 60 degrees either side of the x axis: the short arc runs
  // across the seam at (2, 0) and comes out as one curve.
  Add(Seg(1, -5, 1, 5));
  run = Run({"Split", At(-2, 0), At(1, 4), "enter"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  std::vector<double> l = SortedLengths(run);
  EXPECT_NEAR(l[0], 4 * M_PI / 3, 1e-6);
  EXPECT_NEAR(l[1], 8 * M_PI / 3, 1e-6);
  EXPECT_NEAR(l[0] + l[1], 4 * M_PI, 1e-6);
  for (size_t i = 0; i < 2; i++) {
    double s[3], e[3];
    Ends(run.Object(i), s, e);
    EXPECT_NEAR(s[0], 1, 1e-6);
    EXPECT_NEAR(e[0], 1, 1e-6);
    EXPECT_NEAR(fabs(s[1]), sqrt(3.0), 1e-6);
  }
}

TEST_F(EditCommandTest, SplitByCuttersThatMissLeavesTheCurve) {
  Add(Seg(0, 0, 10, 0));
  Add(Seg(0, 3, 10, 3));
  CommandRun run = Run({"Split", At(5, 0), At(5, 3), "enter"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
  EXPECT_EQ(ModelHeaders().size(), 2u);
}

TEST_F(EditCommandTest, ClosedCurveWithNParametersGivesNPieces) {
  AG_OB *circle = Circle(0, 0, 1);
  ASSERT_NE(circle, nullptr);
  double d[2];
  ASSERT_GE(ag_domain(circle, d), 0);
  for (int n : {2, 3, 5}) {
    std::vector<double> t;
    for (int i = 0; i < n; i++) t.push_back(d[0] + (d[1] - d[0]) * (i + 0.25) / n);
    AG_LIST *pieces = SplitCurveAtCuts(circle, nullptr, 0, nullptr, 0, t.data(), n);
    ASSERT_NE(pieces, nullptr) << n;
    EXPECT_EQ(pieces->length, n);
    double total = 0;
    AG_LINK *k = pieces->link0;
    for (int i = 0; i < pieces->length; i++, k = k->next) total += CurveLength(k->ob);
    EXPECT_NEAR(total, 2 * M_PI, 1e-6) << n;
    AG_OB *p = pieces;
    ag_ob_delete(&p);
  }
  // One parameter, or a cut at both ends of the domain, leaves it whole.
  EXPECT_EQ(SplitCurveAtCuts(circle, nullptr, 0, nullptr, 0, d, 1), nullptr);
  EXPECT_EQ(SplitCurveAtCuts(circle, nullptr, 0, nullptr, 0, d, 2), nullptr);
  ag_ob_delete(&circle);
}

// ---- Curvature ----

TEST_F(EditCommandTest, CurvatureCircleOfACircleAndAnEllipse) {
  AG_OB *circle = Circle(1, 2, 5);
  ASSERT_NE(circle, nullptr);
  ShapeInput s;
  double d[2];
  ASSERT_GE(ag_domain(circle, d), 0);
  ASSERT_TRUE(CurvatureAtParameter(circle, 0.3 * d[0] + 0.7 * d[1], &s));
  EXPECT_NEAR(s.a, 5, 1e-9);
  EXPECT_NEAR(s.frame.origin[0], 1, 1e-9);
  EXPECT_NEAR(s.frame.origin[1], 2, 1e-9);
  ag_ob_delete(&circle);
  // Half-axes 2 and 1: at (2, 0) the radius is b^2 / a = 0.5.
  const double O[3] = {0, 0, 0}, A[3] = {2, 0, 0}, B[3] = {0, 1, 0};
  AG_SPLINE *e = nullptr;
  ASSERT_EQ(ag_con_ellipse(O, A, B, A, A, &e), 0);
  AG_OB *ellipse = e;
  double t;
  ASSERT_GE(ag_pt_crv_param(ellipse, A, 0, &t), 0);
  ASSERT_TRUE(CurvatureAtParameter(ellipse, t, &s));
  EXPECT_NEAR(s.a, 0.5, 1e-9);
  EXPECT_NEAR(s.frame.origin[0], 1.5, 1e-9);
  EXPECT_NEAR(s.frame.origin[1], 0, 1e-9);
  ag_ob_delete(&ellipse);
  // Straight: nothing.
  const double P[3] = {0, 0, 0}, T[3] = {1, 0, 0}, K[3] = {0, 0.9e-6, 0};
  EXPECT_FALSE(CurvatureFromDerivatives(P, T, K, &s));
  // The inflection of a cubic symmetric about its middle: nothing there,
  // a circle on either side.
  const double cubic[4][3] = {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}};
  AG_OB *s_curve = CubicCurveFrom4Points(cubic);
  ASSERT_NE(s_curve, nullptr);
  EXPECT_FALSE(CurvatureAtParameter(s_curve, 0.5, &s));
  EXPECT_TRUE(CurvatureAtParameter(s_curve, 0.25, &s));
  ag_ob_delete(&s_curve);
}

TEST_F(EditCommandTest, CurvatureCommandAddsTheCircleAndNothingOnALine) {
  Add(Circle(0, 0, 5));
  CommandRun run = Run({"Curvature", At(0, 5), At(-5, 0)});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 10 * M_PI, 1e-6);
  for (const std::vector<double> &p : CurveSamples(run.Object(0), 16)) {
    const double c[3] = {0, 0, 0};
    EXPECT_NEAR(Distance(p, c), 5, 1e-6);
  }
  Add(Seg(10, -5, 10, 5));
  run = Run({"Curvature", At(10, 0), At(10, 2)});
  EXPECT_TRUE(run.created.empty());
}

TEST_F(EditCommandTest, QCurvatureReportsTheContinuityOfTwoEnds) {
  struct Case {
    const char *name;
    AG_OB *a, *b;
    double pickA[2], pickB[2];
    const char *message;
  };
  // An arc from (5, 0) tangent to the x axis, and one leaving at an angle.
  const double c1[3] = {5, 2, 0}, s1[3] = {5, 0, 0}, n[3] = {0, 0, 1};
  AG_SPLINE *tangentArc = nullptr, *steepArc = nullptr;
  ASSERT_EQ(ag_con_arc(c1, s1, n, 0, 90, &tangentArc), 0);
  const double c2[3] = {7, 0, 0};
  ASSERT_EQ(ag_con_arc(c2, s1, n, 0, 90, &steepArc), 0);
  const double c3[3] = {0, 0, 0}, s3[3] = {3, 0, 0}, s4[3] = {-3, 0, 0};
  AG_SPLINE *upper = nullptr, *lower = nullptr;
  ASSERT_EQ(ag_con_arc(c3, s3, n, 0, 180, &upper), 0);
  ASSERT_EQ(ag_con_arc(c3, s4, n, 0, 180, &lower), 0);
  Case cases[] = {
      {"two halves of a circle", upper, lower, {3 * cos(0.5), 3 * sin(0.5)},
       {3 * cos(0.5), -3 * sin(0.5)}, "Curves share tangency and curvature. (G2)"},
      // Ends need not meet; opposite tangents count as shared up to
      // pi - 1e-6 only.
      {"opposite within the bound", Seg(0, 0, 5, 0), Seg(5, 5, 0, 5 + 5 * 0.5e-6), {4, 0}, {4, 5},
       "Curves share tangency and curvature. (G2)"},
      {"opposite past the bound", Seg(0, 0, 5, 0), Seg(5, 5, 0, 5 + 5 * 2e-6), {4, 0}, {4, 5},
       "Curves don't share tangency, but have the same curvature."},
      {"collinear", Seg(0, 0, 5, 0), Seg(5, 0, 10, 0), {2, 0}, {8, 0},
       "Curves share tangency and curvature. (G2)"},
      {"tangent arc", Seg(0, 0, 5, 0), tangentArc, {2, 0}, {6, 2 - sqrt(3.0)},
       "Curves share tangency but not curvature. (G1)"},
      {"corner", Seg(0, 0, 5, 0), Seg(5, 0, 5, 5), {2, 0}, {5, 3},
       "Curves don't share tangency, but have the same curvature."},
      {"arc at an angle", Seg(0, 0, 5, 0), steepArc, {2, 0}, {7 - sqrt(3.0), -1},
       "Curves have different tangents and different curvatures."},
  };
  for (Case &c : cases) {
    ObjectHeader *a = AddKernelObject(c.a), *b = AddKernelObject(c.b);
    CommandRun run = Run({"QCurvature", At(c.pickA[0], c.pickA[1]), At(c.pickB[0], c.pickB[1])});
    EXPECT_TRUE(run.Printed(c.message)) << c.name << "\n" << run.Text();
    EXPECT_TRUE(run.created.empty());
    InCommand([&] {
      DeleteHeader(a);
      DeleteHeader(b);
    });
  }
}

// ---- Trim ----

TEST_F(EditCommandTest, TrimALineBetweenOrOutsideTwoCutters) {
  struct Case {
    double pickX;
    std::vector<double> lengths;
  } cases[] = {{5, {3, 3}}, {1, {7}}, {9, {7}}};
  for (const Case &c : cases) {
    ObjectHeader *line = AddKernelObject(Seg(0, 0, 10, 0));
    ObjectHeader *a = AddKernelObject(Seg(3, -5, 3, 5)), *b = AddKernelObject(Seg(7, -5, 7, 5));
    CommandRun run = Run({"Trim", At(3, 4), At(7, 4), "enter", At(c.pickX, 0), "enter"});
    ASSERT_EQ(run.created.size(), c.lengths.size()) << c.pickX << "\n" << run.Text();
    std::vector<double> l = SortedLengths(run);
    for (size_t i = 0; i < l.size(); i++) EXPECT_NEAR(l[i], c.lengths[i], 1e-9) << c.pickX;
    // The side picked is the side gone.
    for (size_t i = 0; i < run.created.size(); i++)
      for (const std::vector<double> &p : CurveSamples(run.Object(i), 8))
        EXPECT_GT(fabs(p[0] - c.pickX), 1.0 - 1e-9) << c.pickX;
    ASSERT_EQ(run.deleted.size(), 1u);
    InCommand([&] {
      for (size_t i = 0; i < run.created.size(); i++) DeleteHeader(run.created[i]);
      DeleteHeader(a);
      DeleteHeader(b);
    });
    (void)line;
  }
}

TEST_F(EditCommandTest, TrimAUnitCircleKeepsTheOtherSemicircleAsOneCurve) {
  // Picked on either side of a line through the centre, across the seam
  // at (1, 0) and away from it.
  for (double pickX : {1.0, -1.0}) {
    ObjectHeader *circle = AddKernelObject(Circle(0, 0, 1));
    ObjectHeader *cutter = AddKernelObject(Seg(0, -3, 0, 3));
    CommandRun run = Run({"Trim", At(0, 2.5), "enter", At(pickX, 0), "enter"});
    ASSERT_EQ(run.created.size(), 1u) << pickX << "\n" << run.Text();
    EXPECT_NEAR(CurveLength(run.Object(0)), M_PI, 1e-6);
    for (const std::vector<double> &p : CurveSamples(run.Object(0), 16)) EXPECT_LT(p[0] * pickX, 1e-9);
    InCommand([&] {
      DeleteHeader(run.created[0]);
      DeleteHeader(cutter);
    });
    (void)circle;
  }
  // Touched once: nothing.
  Add(Circle(0, 0, 1));
  Add(Seg(-3, 1, 3, 1));
  CommandRun run = Run({"Trim", At(2.5, 1), "enter", At(0, -1), "enter"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
}

TEST_F(EditCommandTest, TrimCuttersTrimEachOther) {
  Add(Seg(0, 0, 10, 0));
  Add(Seg(5, -5, 5, 5));
  CommandRun run = Run({"Trim", At(2, 0), At(5, 3), "enter", At(8, 0), At(5, -3), "enter"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 2u);
  for (size_t i = 0; i < 2; i++) EXPECT_NEAR(CurveLength(run.Object(i)), 5, 1e-9);
}

// ---- Faces and shells ----

namespace {

// The planar patch over [x0, x1] x [y0, y1] at height z.
AG_OB *PlaneAt(double x0, double y0, double x1, double y1, double z) {
  const double P0[3] = {x0, y0, z}, P1[3] = {x1, y0, z}, P2[3] = {x0, y1, z};
  AG_SURFACE *s = nullptr;
  return ag_con_plane(P0, P1, P2, &s) == 0 ? s : nullptr;
}

AG_OB *Polyline(const std::vector<double> &xy) {
  std::vector<double> p;
  for (size_t i = 0; i + 1 < xy.size(); i += 2) p.insert(p.end(), {xy[i], xy[i + 1], 0});
  AG_CURVE *c = nullptr;
  return ag_con_polyline((int)(p.size() / 3), p.data(), &c) == 0 ? c : nullptr;
}

// The height of the closed shell's centroid.
double ShellCentroidZ(AG_OB *sh) {
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy || ag_type(copy) != AG_ID_SHELL) return 1e300;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
  double c[3] = {0, 0, 1e300}, v, ce, ve;
  ag_volume_centroid(part, 1e-9, c, &v, &ce, &ve);
  AG_OB *p = part;
  ag_ob_delete(&p);
  return c[2];
}

std::vector<double> SortedAreas(const CommandRun &run) {
  std::vector<double> v;
  for (size_t i = 0; i < run.created.size(); i++) v.push_back(ObjectArea(run.Object(i)));
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

TEST_F(EditCommandTest, AFaceIsCutAlongEverySegmentOfAPolyline) {
  Add(PlaneAt(0, 0, 3, 3, 0));
  // Down at x = 1, across above the face, up at x = 2.
  Add(Polyline({1, -1, 1, 4, 2, 4, 2, -1}));
  // Trim by it: three pieces are no trim.
  CommandRun run = Run({"Trim", At(1.5, 4), "enter", At(0.5, 0), "enter"});
  EXPECT_NE(run.Text().find("Can only trim a surface that gets split into 2 parts.\n"
                            "This surface was split into 3 parts.\n"),
            std::string::npos)
      << run.Text();
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
  run = Run({"Split", At(0.5, 0), At(1.5, 4), "enter"});
  ASSERT_EQ(run.created.size(), 3u) << run.Text();
  ASSERT_EQ(run.deleted.size(), 1u);
  for (double a : SortedAreas(run)) EXPECT_NEAR(a, 3, 1e-6);
}

TEST_F(EditCommandTest, CutterPiecesAndTheOneCutterFaceSplit) {
  // A polyline of three spans gives three owned lines; a face goes in
  // itself, borrowed.
  AG_OB *poly = Polyline({0, 0, 1, 0, 1, 1, 2, 1});
  AG_OB *face = PlaneAt(0, 0, 3, 3, 0);
  ASSERT_TRUE(poly && face);
  AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
  ASSERT_EQ(AddCutterPieces(list, poly), 0);
  ASSERT_EQ(AddCutterPieces(list, face), 0);
  ASSERT_EQ(list->length, 4);
  AG_LINK *k = list->link0;
  for (int i = 0; i < 3; i++, k = k->next) {
    EXPECT_EQ(k->flag, 1);
    EXPECT_EQ(ag_type(k->ob), AG_ID_CURVE);
    EXPECT_NEAR(CurveLength(k->ob), 1, 1e-12) << i;
  }
  EXPECT_EQ(k->ob, face);
  EXPECT_EQ(k->flag, 0);
  AG_OB *l = list;
  ag_ob_delete(&l);
  // One cutter through the square: two faces of areas 3 and 6.
  AG_OB *line = Seg(1, -1, 1, 4);
  AG_LIST *pieces = nullptr;
  ASSERT_EQ(SplitFaceWithObject(face, line, &pieces), 0);
  ASSERT_NE(pieces, nullptr);
  ASSERT_EQ(pieces->length, 2);
  std::vector<double> a = {ObjectArea(pieces->link0->ob), ObjectArea(pieces->link0->next->ob)};
  std::sort(a.begin(), a.end());
  EXPECT_NEAR(a[0], 3, 1e-6);
  EXPECT_NEAR(a[1], 6, 1e-6);
  l = pieces;
  ag_ob_delete(&l);
  // A cutter that misses: the kernel's code, nothing made.
  AG_OB *away = Seg(5, -1, 5, 4);
  EXPECT_LT(SplitFaceWithObject(face, away, &pieces), 0);
  EXPECT_EQ(pieces, nullptr);
  for (AG_OB *ob : {poly, face, line, away}) ag_ob_delete(&ob);
}

TEST_F(EditCommandTest, TrimAFaceKeepsThePieceAwayFromThePick) {
  Add(PlaneAt(0, 0, 3, 3, 0));
  Add(Seg(1, -1, 1, 4));
  CommandRun run = Run({"Trim", At(1, 3.5), "enter", At(0.5, 0), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ObjectArea(run.Object(0)), 6, 1e-6);
}

TEST_F(EditCommandTest, SplitAsksAgainOnAnEarlyEnterAndShellsWantAFaceCutter) {
  Add(Seg(0, 0, 10, 0));
  Add(Seg(5, -5, 5, 5));
  CommandRun run = Run({"Split", At(2, 0), "enter", "enter", At(5, 3), "enter"});
  EXPECT_EQ(run.created.size(), 2u) << run.Text();
  // A box: a click on its face picks the box, which asks for a face or
  // shell to cut it.
  Add((AG_OB *)ag_sh_box_pts((const double[3]){-8, -8, 0}, (const double[3]){2, 2, 2}));
  run = Run({"Split", At(-8, -7), "key Escape"});
  EXPECT_TRUE(run.Printed("Choose a cutting object")) << run.Text();
  EXPECT_TRUE(run.created.empty());
}

// Shells split and trimmed by a plane: the pieces' volumes and areas, or
// no change where the cut is degenerate.
TEST_F(EditCommandTest, ShellsCutByAPlane) {
  struct Case {
    const char *name;
    double z;                     // the cutting plane's height
    std::vector<double> volumes;  // empty: no cut
    std::vector<double> areas;
    bool mayFail;  // a degenerate case: no change is an answer too
  } cases[] = {
      {"middle", 0, {0.5, 0.5}, {4, 4}, false},
      {"coincident top", 0.5, {}, {}, false},
      {"sliver", 0.5 - 1e-5, {1e-5, 1 - 1e-5}, {2 + 4e-5, 6 - 4e-5}, true},
  };
  for (const Case &c : cases) {
    ObjectHeader *cube = AddKernelObject(
        (AG_OB *)ag_sh_box_pts((const double[3]){1, 1, -0.5}, (const double[3]){1, 1, 1}));
    Add(PlaneAt(-1, -1, 4, 4, c.z));
    CommandRun run = Run({"Split", At(1, 1.25), At(1.5, -1)});
    if (run.created.empty() && (c.volumes.empty() || c.mayFail)) {
      EXPECT_TRUE(run.deleted.empty()) << c.name;
    } else {
      ASSERT_EQ(run.created.size(), c.volumes.size()) << c.name << "\n" << run.Text();
      ASSERT_EQ(run.deleted.size(), 1u) << c.name;
      EXPECT_EQ(run.deleted[0], cube) << c.name;
      std::vector<double> v;
      for (size_t i = 0; i < run.created.size(); i++) v.push_back(ShellVolume(run.Object(i)));
      std::sort(v.begin(), v.end());
      for (size_t i = 0; i < v.size(); i++) EXPECT_NEAR(v[i], c.volumes[i], 1e-7) << c.name;
      const std::vector<double> a = SortedAreas(run);
      for (size_t i = 0; i < a.size(); i++) EXPECT_NEAR(a[i], c.areas[i], 1e-6) << c.name;
    }
    InCommand([] {
      for (ObjectHeader *h : ModelHeaders()) DeleteHeader(h);
    });
  }
}

TEST_F(EditCommandTest, TrimAShellDropsThePieceUnderThePick) {
  Add((AG_OB *)ag_sh_box_pts((const double[3]){1, 1, -0.5}, (const double[3]){1, 1, 1}));
  Add(PlaneAt(-1, -1, 4, 4, 0));
  // The top view's pick finds the top edge at z = 0.5: the upper half goes.
  CommandRun run = Run({"Trim", At(1.5, -1), "enter", At(1, 1.25), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(ShellVolume(run.Object(0)), 0.5, 1e-7);
  EXPECT_NEAR(ShellCentroidZ(run.Object(0)), -0.25, 1e-7);
  // With a second cutter a shell is not trimmed.
  Add(Seg(-8, -8, -6, -8));
  run = Run({"Trim", At(1.5, -1), At(-7, -8), "enter", At(1, 1.25), "enter"});
  EXPECT_TRUE(run.created.empty()) << run.Text();
}

// ---- Collection limits ----

// 65 upright cutters 4 pixels apart, at x = -8 + i / 4, crossing every
// line drawn between y = -7 and 9; each click lands on one of them.
class EditLimitTest : public EditCommandTest {
 protected:
  void SetUp() override {
    EditCommandTest::SetUp();
    for (int i = 0; i <= 64; i++) Add(Seg(X(i), -7, X(i), 9));
  }
  static double X(int i) { return -8 + 0.25 * i; }
  std::vector<std::string> Cutters(const char *command, int n) {
    std::vector<std::string> in = {command};
    for (int i = 0; i < n; i++) in.push_back(At(X(i), 5));
    return in;
  }
};

// The collections end by themselves at their limits, and a click past one
// is no cutter.
TEST_F(EditLimitTest, SplitCollectsSixtyFourCuttersOrPoints) {
  double y = 0;
  for (int clicks : {SPLIT_MAX_CUTTERS, SPLIT_MAX_CUTTERS + 1}) {
    Add(Seg(-9, y, 9, y));
    std::vector<std::string> in = {"Split", At(-8.9, y)};
    for (int i = 0; i < clicks; i++) in.push_back(At(X(i), 5));
    CommandRun run = Run(in);
    EXPECT_EQ(run.created.size(), (size_t)SPLIT_MAX_CUTTERS + 1) << clicks << "\n" << run.Text();
    y -= 2;
  }
  // Points of a line that no cutter crosses.
  Add(Seg(-9, -8, 9, -8));
  std::vector<std::string> in = {"Split", At(-8.9, -8)};
  for (int i = 0; i < SPLIT_MAX_POINTS + 1; i++) {
    in.push_back("Point");
    in.push_back(At(-8.5 + 17.0 * (i + 0.5) / (SPLIT_MAX_POINTS + 1), -8));
  }
  CommandRun run = Run(in);
  EXPECT_EQ(run.created.size(), (size_t)SPLIT_MAX_POINTS + 1) << run.Text();
}

TEST_F(EditLimitTest, TrimAndExtendCollectFiftyObjects) {
  // The 51st click is the object to trim: it loses its part beyond the
  // 50th cutter only.
  Add(Seg(-9, -4, 9, -4));
  std::vector<std::string> in = Cutters("Trim", TRIM_MAX_CUTTERS);
  in.push_back(At(8.6, -4));
  in.push_back("enter");
  CommandRun run = Run(in);
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), X(TRIM_MAX_CUTTERS - 1) + 9, 1e-9);
  // The 51st click is the curve to extend, to the nearest of the 50.
  Add(Seg(8.5, -6, 9.5, -6));
  in = Cutters("Extend", EXTEND_MAX_BOUNDARIES);
  in.push_back(At(8.8, -6));
  in.push_back("enter");
  run = Run(in);
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 9.5 - X(EXTEND_MAX_BOUNDARIES - 1), 1e-6);
}

// ---- Saved and read back ----

// The end-to-end run's steps (cmd_edits.script), saved with SaveAs and
// measured again after the file is read into an empty model.
TEST_F(EditCommandTest, EditsSurviveSaveAsAndOpen) {
  const char *lines[][2] = {{"-5,8", "-5,2"}, {"1,5", "9,5"},     {"3,3", "3,7"},   {"7,3", "7,7"},
                            {"-9,-1", "-5,-1"}, {"-2,-3", "-2,1"}, {"2,-2", "8,-2"}, {"2,-2", "2,-8"},
                            {"-8,-4", "-3,-4"}, {"-8,-4", "-8,-9"}};
  Run({"Circle", "-6,5", "2"});
  for (const auto &l : lines) Run({"Line", l[0], l[1]});
  Run({"Split", At(-8, 5), At(-5, 7.5), "enter"});
  Run({"Trim", At(3, 6.5), At(7, 6.5), "enter", At(5, 5), "enter"});
  Run({"Extend", At(-2, 0.5), "enter", At(-5.5, -1), "enter"});
  Run({"Fillet", "Join", "2", At(7, -2), At(2, -7)});
  Run({"Chamfer", At(-4, -4), At(-8, -8)});
  CommandRun run = Run({"QCurvature", At(-6 + 2 * cos(M_PI / 4), 5 + 2 * sin(M_PI / 4)),
                        At(-6 + 2 * cos(80 * M_PI / 180), 5 + 2 * sin(80 * M_PI / 180))});
  EXPECT_TRUE(run.Printed("Curves share tangency and curvature. (G2)")) << run.Text();
  const std::string file = folder_ + "/edits.3dm";
  run = Run({"SaveAs", "answer " + file});
  ASSERT_EQ(access(file.c_str(), R_OK), 0) << run.Text();
  Run({"New"});
  ASSERT_TRUE(ModelHeaders().empty());
  ASSERT_EQ(ReadModelFile(file.c_str(), 0), 1);
  std::vector<double> lengths;
  for (ObjectHeader *h : ModelHeaders()) lengths.push_back(CurveLength(GetHeaderAgObject(h)));
  std::sort(lengths.begin(), lengths.end());
  const std::vector<double> want = {sqrt(2.0), 2, 2, 4, 4, 4, 4, 4, 4 * M_PI / 3, 6, 7, 8 * M_PI / 3,
                                    8 + M_PI};
  ASSERT_EQ(lengths.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(lengths[i], want[i], 1e-6) << i;
}
