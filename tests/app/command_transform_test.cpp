// Move, Copy, Rotate, Scale and Stretch typed into zt_main over selected
// kernel curves: the mapped control points against the analytic maps, the
// copies and their selection, the refused point pairs and one Undo.
#include <math.h>

#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/shapes.h"
#include "display/objects.h"

using namespace command_fixture;

namespace {

bool IsObjectSelected(const ObjectHeader *h) { return (h->flags & HEADER_SELECTED) != 0; }

std::vector<std::vector<double>> ControlPoints(AG_OB *ob) {
  std::vector<std::vector<double>> v;
  AF_NURB c;
  if (!CurveNurbs(ob, &c)) return v;
  for (int i = 0; i < c.cv_count; i++) v.push_back({c.cv[3 * i], c.cv[3 * i + 1], c.cv[3 * i + 2]});
  FreeNurbsCurve(&c);
  return v;
}

}  // namespace

class TransformCommandTest : public CommandTest {
 protected:
  // A selected line from a to b.
  ObjectHeader *SelectedLine(std::vector<double> a, std::vector<double> b) {
    const double pts[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
    ObjectHeader *h = AddKernelObject(AddLineCurve(pts));
    if (h) HeaderClass(h)->Select(h);
    return h;
  }
  // The control points of the only curve the run created.
  static std::vector<std::vector<double>> Created(const CommandRun &r) {
    EXPECT_EQ(r.created.size(), 1u) << r.Text();
    return r.created.empty() ? std::vector<std::vector<double>>() : ControlPoints(r.Object(0));
  }
  static void ExpectPoints(const std::vector<std::vector<double>> &got,
                           const std::vector<std::vector<double>> &want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_LE(Distance(got[i], want[i].data()), tol) << i;
  }
};

TEST_F(TransformCommandTest, MoveTranslatesAndOneUndoRestoresTheObjectExactly) {
  ObjectHeader *h = SelectedLine({1, 0, 0}, {2, 0.5, 0});
  const std::vector<std::vector<double>> before = ControlPoints(GetHeaderAgObject(h));
  const CommandRun run = Run({"Move", "0,0", "3,4"});
  ASSERT_EQ(run.deleted.size(), 1u);
  EXPECT_EQ(run.deleted[0], h);
  ExpectPoints(Created(run), {{4, 4, 0}, {5, 4.5, 0}}, 1e-15);
  EXPECT_TRUE(IsObjectSelected(run.created[0])) << "moved objects stay selected";
  Run({"Undo"});
  const std::vector<ObjectHeader *> model = ModelHeaders();
  ASSERT_EQ(model.size(), 1u);
  EXPECT_EQ(model[0], h);
  EXPECT_EQ(ControlPoints(GetHeaderAgObject(h)), before);
  // "M" is the same command.
  EXPECT_EQ(FindCommand("M")->handler, FindCommand("Move")->handler);
}

TEST_F(TransformCommandTest, MoveVerticalFollowsTheNormalOfTheBasePicksViewport) {
  SelectedLine({0, 0, 0}, {1, 0, 0});
  const double base[3] = {0, 0, 0};
  SetActiveViewport(Named("Top"));
  const CommandRun run = Run({"Move", "Vertical", ClickAt("Front", base), "5"});
  const std::vector<std::vector<double>> p = Created(run);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[0][0], 0, 1e-12);
  EXPECT_NEAR(fabs(p[0][1]), 5, 1e-12) << "along Front's normal";
  EXPECT_NEAR(p[0][2], 0, 1e-12);
}

TEST_F(TransformCommandTest, CopyInPlaceAndCopiesFromOneBasePoint) {
  ObjectHeader *h = SelectedLine({0, 0, 0}, {1, 1, 0});
  CommandRun run = Run({"Copy", "InPlace"});
  ASSERT_EQ(run.created.size(), 1u);
  EXPECT_TRUE(run.deleted.empty());
  EXPECT_FALSE(IsObjectSelected(run.created[0]));
  EXPECT_TRUE(IsObjectSelected(h));
  ExpectPoints(ControlPoints(run.Object(0)), {{0, 0, 0}, {1, 1, 0}}, 0);
  // Copy InPlace's copy is unselected, so only h is copied here.
  run = Run({"Copy", "0,0", "1,0", "2,0", "3,0", "enter"});
  ASSERT_EQ(run.created.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const double dx = 1.0 + i;
    ExpectPoints(ControlPoints(run.Object(i)), {{dx, 0, 0}, {dx + 1, 1, 0}}, 1e-15);
  }
  EXPECT_TRUE(IsObjectSelected(h));
}

TEST_F(TransformCommandTest, RotateByATypedAngleOrByReferencePoints) {
  SelectedLine({1, 0, 0}, {2, 0, 0});
  CommandRun run = Run({"Rotate", "0,0", "90"});
  ExpectPoints(Created(run), {{0, 1, 0}, {0, 2, 0}}, 1e-15);
  // Reference points: from (1, 0) to (0, -1) is three quarters of a turn.
  run = Run({"Rotate", "0,0", "1,0", "0,-1"});
  ExpectPoints(Created(run), {{1, 0, 0}, {2, 0, 0}}, 1e-14);
  // A first reference point on the centre changes nothing.
  run = Run({"Rotate", "0,0", "0,0"});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.deleted.empty());
}

TEST_F(TransformCommandTest, ScaleTakesTheAbsoluteFactorAndRefusesZero) {
  SelectedLine({1, 0, 0}, {2, 1, 0});
  CommandRun run = Run({"Scale", "0,0", "-2"});
  ExpectPoints(Created(run), {{2, 0, 0}, {4, 2, 0}}, 1e-15);
  // A typed 0 at the first prompt asks again without a word.
  run = Run({"Scale", "0,0", "0", "0.5"});
  ExpectPoints(Created(run), {{1, 0, 0}, {2, 1, 0}}, 1e-15);
  EXPECT_FALSE(run.Printed("nvalid")) << run.Text();
  EXPECT_EQ(run.console.size(), 5u) << run.Text();
  // At the second prompt it says so.
  run = Run({"Scale", "0,0", "1,0", "0", "3"});
  EXPECT_TRUE(run.Printed("Invalid scale factor.")) << run.Text();
  ExpectPoints(Created(run), {{3, 0, 0}, {6, 3, 0}}, 1e-15);
  // Reference points: second on the origin.
  run = Run({"Scale", "0,0", "1,0", "0,0"});
  EXPECT_TRUE(run.Printed("Invalid Scale Factor.")) << run.Text();
  EXPECT_TRUE(run.created.empty());
  // Reference points 1 and 2 from the origin double the selection.
  run = Run({"Scale", "0,0", "1,0", "0,2"});
  ExpectPoints(Created(run), {{6, 0, 0}, {12, 6, 0}}, 1e-14);
}

TEST_F(TransformCommandTest, StretchAlongXChangesOnlyX) {
  SelectedLine({1, 1, 0}, {2, 3, 0});
  CommandRun run = Run({"Stretch", "0,0", "2", "1,0"});
  ExpectPoints(Created(run), {{2, 1, 0}, {4, 3, 0}}, 1e-15);
  // Reference points: 1 to 3 along y triples y distances from the origin.
  run = Run({"Stretch", "0,0", "0,1", "0,3"});
  ExpectPoints(Created(run), {{2, 3, 0}, {4, 9, 0}}, 1e-14);
  // A direction on the origin ends the command with no change.
  run = Run({"Stretch", "0,0", "2", "0,0"});
  EXPECT_TRUE(run.created.empty());
}

TEST_F(TransformCommandTest, CopyModeOfRotateCopiesUntilEnter) {
  ObjectHeader *h = SelectedLine({1, 0, 0}, {2, 0, 0});
  const CommandRun run = Run({"Rotate", "Copy", "0,0", "90", "180", "enter"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  EXPECT_TRUE(run.deleted.empty());
  ExpectPoints(ControlPoints(run.Object(0)), {{0, 1, 0}, {0, 2, 0}}, 1e-15);
  ExpectPoints(ControlPoints(run.Object(1)), {{-1, 0, 0}, {-2, 0, 0}}, 1e-15);
  EXPECT_TRUE(IsObjectSelected(h));
}

TEST_F(TransformCommandTest, SpotlightsMoveButAreNotStretched) {
  ConeRecord cone;
  memset(&cone, 0, sizeof cone);
  cone.frame.origin[0] = 1;
  cone.frame.xaxis[0] = 1;
  cone.frame.yaxis[1] = 1;
  cone.radius = 1;
  cone.height = 2;
  ObjectHeader *light = nullptr;
  InCommand([&] {
    light = NewSpotlightObject(&cone);
    if (light) AddObjectToDocument(light);
  });
  ASSERT_NE(light, nullptr);
  HeaderClass(light)->Select(light);
  SelectedLine({1, 1, 0}, {2, 3, 0});
  // Stretch maps the curve (kind 2) and leaves the spotlight as it was.
  CommandRun run = Run({"Stretch", "0,0", "2", "1,0"});
  ASSERT_EQ(run.created.size(), 1u) << "only the curve";
  EXPECT_EQ(GetHeaderAgObject(run.created[0]) != nullptr, true);
  EXPECT_EQ(SpotlightOf(light)->cone.frame.origin[0], 1.0);
  // Move takes both.
  run = Run({"Move", "0,0", "0,5"});
  ASSERT_EQ(run.created.size(), 2u);
  for (ObjectHeader *h : run.created) {
    if (SpotlightObject *s = SpotlightOf(h)) {
      EXPECT_NEAR(s->cone.frame.origin[0], 1.0, 1e-15);
      EXPECT_NEAR(s->cone.frame.origin[1], 5.0, 1e-15);
    }
  }
}
