// The join command of the geometry-interface set run as zt_main runs it:
// curves chained end to end (gaps closed at their midpoints, questions
// across larger gaps, closing loops, the 64-object record), faces and
// shells sewn into one shell, measured against exact lengths and volumes.
#include <math.h>

#include <string>
#include <vector>

#include "ag/ag_crvs_chain.h"
#include "ag/ag_curve.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"
#include "ag/ag_te_join.h"
#include "ag/ag_tefx.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// The distance from p to the nearest of the sampled points.
double NearestSample(const std::vector<std::vector<double>> &samples, const std::vector<double> &p) {
  double best = 1e300;
  for (const std::vector<double> &s : samples) best = fmin(best, Distance(s, p.data()));
  return best;
}

bool SamePoint(const std::vector<double> &a, const std::vector<double> &b, double tol) {
  return fabs(a[0] - b[0]) <= tol && fabs(a[1] - b[1]) <= tol && fabs(a[2] - b[2]) <= tol;
}

}  // namespace

class GiJoinTest : public CommandTest {
 protected:
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  // The click on the middle of a segment from a to b.
  static std::string Mid(const std::vector<double> &a, const std::vector<double> &b) {
    return Top(0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2]));
  }
  size_t ModelSize() { return ModelHeaders().size(); }
};

// ---- Curves ----

TEST_F(GiJoinTest, EndsWithinTheToleranceMeetAtTheirMidpointWithoutAQuestion) {
  InModel(Segment(0, 0, 0, 2, 0, 0));
  InModel(Segment(2.005, 0, 0, 2.005, 2, 0));
  CommandRun run = Run({"join", Top(1, 0), Top(2.005, 1), "enter"});
  EXPECT_FALSE(run.Printed("Do you want")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 2u);
  AG_OB *joined = run.Object(0);
  // Both ends moved to the midpoint; no other control point moved.
  const std::vector<std::vector<double>> cps = CurveControlPoints(joined);
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_TRUE(SamePoint(cps[0], {0, 0, 0}, 1e-12));
  EXPECT_TRUE(SamePoint(cps[1], {2.0025, 0, 0}, 1e-12));
  EXPECT_TRUE(SamePoint(cps[2], {2.005, 2, 0}, 1e-12));
  // The length is the inputs' within the gap; every input point lies on it.
  EXPECT_NEAR(CurveLength(joined), 4.0, 0.005 + 1e-9);
  const std::vector<std::vector<double>> on = CurveSamples(joined, 400);
  for (const std::vector<double> &p : {std::vector<double>{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2.005, 1, 0},
                                       {2.005, 2, 0}})
    EXPECT_LE(NearestSample(on, p), AG_TOL_DIST);
  EXPECT_EQ(ModelSize(), 1u);
}

TEST_F(GiJoinTest, AWideGapIsJoinedOnlyWhenTheUserAgrees) {
  InModel(Segment(0, 0, 0, 2, 0, 0));
  InModel(Segment(2.5, 0, 0, 4.5, 0, 0));
  // No: the second curve is left alone and the pick asks again; Enter
  // keeps the first line as the result.
  CommandRun run = Run({"join", Top(1, 0), "answer no", Top(3.5, 0), "enter"});
  EXPECT_TRUE(run.Printed("The distance between the closest ends is 0.5.")) << run.Text();
  EXPECT_EQ(run.Text().find("Do you want to join these curves?"), std::string::npos)
      << "the question goes to a message box";
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_NEAR(CurveLength(run.Object(0)), 2.0, 1e-12);
  ASSERT_EQ(run.deleted.size(), 1u) << "only the first line is replaced";
  EXPECT_EQ(ModelSize(), 2u);
  // Yes: both ends move half the gap.
  run = Run({"join", Top(1, 0), "answer yes", Top(3.5, 0), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  const std::vector<std::vector<double>> cps = CurveControlPoints(run.Object(0));
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_TRUE(SamePoint(cps[1], {2.25, 0, 0}, 1e-12));
  EXPECT_TRUE(SamePoint(cps[0], {0, 0, 0}, 1e-12));
  EXPECT_TRUE(SamePoint(cps[2], {4.5, 0, 0}, 1e-12));
  EXPECT_EQ(ModelSize(), 1u);
}

TEST_F(GiJoinTest, ATriangleOfLinesClosesWithoutAQuestion) {
  const std::vector<std::vector<double>> c = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}};
  for (int i = 0; i < 3; i++) InModel(Segment(c[i][0], c[i][1], 0, c[(i + 1) % 3][0], c[(i + 1) % 3][1], 0));
  // The third line is picked against its direction of travel.
  CommandRun run = Run({"join", Mid(c[0], c[1]), Mid(c[2], c[0]), Mid(c[1], c[2])});
  EXPECT_FALSE(run.Printed("Do you want")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 3u);
  AG_CURVE *crv = (AG_CURVE *)run.Object(0);
  ASSERT_EQ(ag_type(crv), AG_ID_CURVE);
  EXPECT_EQ(crv->form, 1);
  EXPECT_NEAR(CurveLength(crv), 3 + 2 + sqrt(13.0), 1e-9);
  const std::vector<std::vector<double>> s = CurveSamples(crv, 2);
  EXPECT_LT(Distance(s.front(), s.back().data()), 1e-12);
}

TEST_F(GiJoinTest, ARemainingGapWithinTheToleranceAsksToCloseTheLoop) {
  InModel(Segment(0, 0, 0, 3, 0, 0));
  InModel(Segment(3, 0, 0, 0, 2, 0));
  InModel(Segment(0, 2, 0, 0, 0.003, 0));
  CommandRun run = Run({"join", Top(1.5, 0), Top(1.5, 1), "answer yes", Top(0, 1)});
  EXPECT_TRUE(run.Printed("The distance between the ends of the curve is 0.003.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  AG_CURVE *crv = (AG_CURVE *)run.Object(0);
  EXPECT_EQ(crv->form, 1);
  const std::vector<std::vector<double>> cps = CurveControlPoints(crv);
  ASSERT_GE(cps.size(), 2u);
  EXPECT_TRUE(SamePoint(cps.front(), {0, 0.0015, 0}, 1e-12));
  EXPECT_TRUE(SamePoint(cps.back(), {0, 0.0015, 0}, 1e-12));
}

TEST_F(GiJoinTest, TheSameCurveTwiceIsRefused) {
  InModel(Segment(0, 0, 0, 2, 0, 0));
  InModel(Segment(2, 0, 0, 2, 2, 0));
  CommandRun run = Run({"join", Top(1, 0), Top(1.2, 0), Top(2, 1), "enter"});
  EXPECT_TRUE(run.Printed("You already selected this curve.")) << run.Text();
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_NEAR(CurveLength(run.Object(0)), 4.0, 1e-12);
}

TEST_F(GiJoinTest, AClosedFirstCurveIsRefused) {
  AG_OB *circle = InModel(UnitCircle());
  int32_t rc = 0;
  InCommand([&] {
    GI_PickRecord rec;
    memset(&rec, 0, sizeof rec);
    rec.objects[0] = circle;
    rec.count = 1;
    AG_CURVE *out = nullptr;
    rc = GI_JoinCurves(&rec, &out);
    EXPECT_EQ(out, nullptr);
  });
  EXPECT_EQ(rc, -1);
  bool told = false;
  for (const std::string &l : Lines()) told |= l.find("error - Closed curve found.") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(GiJoinTest, AnObjectOfAnotherClassIsNotJoined) {
  // A boundary, picked by its typed kind on a face's edge.
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {2, 2, 0}, d[3] = {0, 2, 0};
  InModel(ag_srf_4pt(a, b, c, d));
  const size_t before = ModelSize();
  CommandRun run = Run({"join", "bnd", Top(1, 0)});
  EXPECT_TRUE(run.Printed("Unable to join this type of object")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  EXPECT_EQ(ModelSize(), before);
}

TEST_F(GiJoinTest, ThePickRecordHoldsSixtyFourCurves) {
  // A chain of lines zigzagging between y = -6 and y = 6, 0.4 apart in x
  // (each pickable at its middle alone).  The first row's 62 zigzags and
  // two lines back to the start make a loop that its 64th join closes; the
  // second row's 65 open zigzags stop at 64 curves, the last never asked
  // for.
  struct Row {
    int zigzags;
    bool loop;
  } rows[] = {{62, true}, {65, false}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.zigzags);
    std::vector<std::vector<double>> v;
    for (int i = 0; i <= row.zigzags; i++) v.push_back({-13 + 0.4 * i, i % 2 ? 6.0 : -6.0, 0});
    if (row.loop) {
      v.push_back({-13, -8, 0});
      v.push_back(v[0]);
    }
    std::vector<std::string> inputs = {"join"};
    double length = 0;
    for (size_t i = 0; i + 1 < v.size(); i++) {
      InModel(Segment(v[i][0], v[i][1], 0, v[i + 1][0], v[i + 1][1], 0));
      inputs.push_back(Mid(v[i], v[i + 1]));
      if (i < (size_t)GI_PICK_RECORD_MAX) length += Distance(v[i], v[i + 1].data());
    }
    inputs.push_back("enter");
    CommandRun run = Run(inputs);
    ASSERT_EQ(run.created.size(), 1u) << run.Text();
    EXPECT_FALSE(run.Printed("Do you want")) << run.Text();
    EXPECT_EQ(run.deleted.size(), (size_t)GI_PICK_RECORD_MAX);
    EXPECT_EQ(((AG_CURVE *)run.Object(0))->form, row.loop ? 1 : 0);
    EXPECT_NEAR(CurveLength(run.Object(0)), length, 1e-9);
    EXPECT_EQ(ModelHeaders().size(), row.loop ? 1u : 2u);
    // Start again from an empty model.
    for (ObjectHeader *h : ModelHeaders()) InCommand([h] { DeleteHeader(h); });
  }
}

// ---- Faces and shells ----

namespace {

// The number of open edges of a shell.
int OpenEdges(AG_OB *sh) {
  AG_CURVE **edges = nullptr;
  const int n = ag_sh_open_edges((AG_SHELL *)sh, &edges);
  for (int i = 0; i < n && edges; i++) {
    AG_OB *e = edges[i];
    ag_ob_delete(&e);
  }
  free(edges);
  return n;
}

// The box of edge 2 at the origin split into two open halves of three
// faces each: (bottom, y min, x min) and (top, y max, x max).
void BoxHalves(AG_SHELL **lower, AG_SHELL **upper) {
  AG_SHELL *box = (AG_SHELL *)Box(0, 0, 0, 2);
  std::vector<AG_FACE *> faces;
  for (AG_FACE *f = box->f; f; f = f->next == box->f ? nullptr : f->next) faces.push_back(f);
  for (AG_FACE *f : faces) ag_sh_remove_face(box, f);
  AG_OB *b = box;
  ag_ob_delete(&b);
  // Each half sewn again along its own three edges.
  auto ring = [](AG_FACE *a, AG_FACE *b, AG_FACE *c) {
    AG_SHELL *sh = ag_sh_from_faces(a);
    AG_OB *unused = nullptr;
    ag_sh_add_face_join(sh, b, AG_TOL_DIST, &unused);
    ag_sh_add_face_join(sh, c, AG_TOL_DIST, &unused);
    return sh;
  };
  *lower = ring(faces[0], faces[2], faces[5]);
  *upper = ring(faces[1], faces[3], faces[4]);
}

}  // namespace

TEST_F(GiJoinTest, TwoOpenHalvesOfABoxJoinIntoTheClosedBox) {
  AG_SHELL *lower = nullptr, *upper = nullptr;
  BoxHalves(&lower, &upper);
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  lower = (AG_SHELL *)InModel(lower);
  InModel(upper);
  // Each half by an edge of its own: the lower one's bottom front edge,
  // the upper one's top back edge.
  const double low[3] = {1, 0, 0}, high[3] = {1, 2, 2};
  CommandRun run = Run({"join", ClickAt("Perspective", low), ClickAt("Perspective", high), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 2u);
  AG_OB *sh = run.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(sh), 6);
  EXPECT_EQ(OpenEdges(lower), 3 + 3) << "each half alone is open";
  EXPECT_EQ(OpenEdges(sh), 0) << "watertight";
  EXPECT_NEAR(ShellVolume(sh), 8.0, 1e-9);
}

TEST_F(GiJoinTest, AFaceSharingNoEdgeIsRefusedAndEnterChangesNothing) {
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {2, 2, 0}, d[3] = {0, 2, 0};
  const double e[3] = {4, 0, 0}, f[3] = {6, 0, 0}, g[3] = {6, 2, 0}, h[3] = {4, 2, 0};
  InModel(ag_srf_4pt(a, b, c, d));
  InModel(ag_srf_4pt(e, f, g, h));
  const size_t undo = (size_t)g_UndoStack.count;
  CommandRun run = Run({"join", Top(1, 0), Top(5, 0), "enter"});
  EXPECT_TRUE(run.Printed("Can't join that object.")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
  EXPECT_EQ(ModelSize(), 2u);
  EXPECT_LE((size_t)g_UndoStack.count, undo + 1) << "an empty record at most";
}

TEST_F(GiJoinTest, TwoFacesSharingAnEdgeBecomeOneShell) {
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {2, 2, 0}, d[3] = {0, 2, 0};
  const double e[3] = {4, 0, 0}, f[3] = {4, 2, 0};
  InModel(ag_srf_4pt(a, b, c, d));
  InModel(ag_srf_4pt(b, e, f, c));
  CommandRun run = Run({"join", Top(1, 0), Top(3, 0), "enter"});
  ASSERT_EQ(run.created.size(), 1u) << run.Text();
  EXPECT_EQ(run.deleted.size(), 2u);
  AG_OB *sh = run.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(sh), 2);
  EXPECT_EQ(OpenEdges(sh), 6);
  EXPECT_NEAR(ObjectArea(sh), 8.0, 1e-9);
}
