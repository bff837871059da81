// split, trim, untrim and xtra of the geometry-interface set run as zt_main
// runs them: pieces whose areas and lengths add up to what was cut, the
// face extraction question and its undo record, the trim point that leaves
// nothing behind, a hole removed, and faces taken out of a shell.
#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_split_ob.h"
#include "command_fixture.h"
#include "display/objects.h"
#include "gi/gi_topo.h"
#include "gi_test_shapes.h"
#include "kobject_fixtures.h"
#include "platform/platform.h"

using namespace command_fixture;

namespace {

AG_FACE *Square(double x0, double y0, double size) {
  return ag_face_from_srf(kobject_fixtures::PlaneRect(x0, y0, x0 + size, y0 + size));
}

// A shell of n unit squares side by side along x (2 apart), no edge shared.
AG_OB *SquaresShell(int n, double y0 = 0) {
  AG_FACE *ring = nullptr;
  for (int i = 0; i < n; i++) {
    AG_FACE *f = Square(2.0 * i, y0, 1);
    ag_ring_splice(&ring, &f);
  }
  return ag_sh_from_faces(ring);
}

double TotalArea(const CommandRun &r) {
  double a = 0;
  for (size_t i = 0; i < r.created.size(); i++) a += ObjectArea(r.Object(i));
  return a;
}

std::string LastMessageBox() {
  char text[256] = "";
  PlatformLastMessageBox(text, sizeof text, nullptr, 0);
  return text;
}

int PointObjects() {
  int n = 0;
  for (ObjectHeader *h : ModelHeaders()) n += PointOf(h) != nullptr;
  return n;
}

}  // namespace

class GiTrimTest : public CommandTest {
 protected:
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Click(const char *view, double x, double y, double z) {
    const double p[3] = {x, y, z};
    return ClickAt(view, p);
  }
};

TEST_F(GiTrimTest, AmsplitOfAFaceByACurveKeepsEveryPieceAndUndoes) {
  AG_OB *face = InModel(Square(0, 0, 2));
  InModel(gi_test_shapes::Segment(1, -1, 0, 1, 3, 0));
  const CommandRun r = Run({"amsplit", Click("Top", 1, 2.6, 0), "enter", Click("Top", 0.5, 0, 0)});
  ASSERT_FALSE(r.created.empty()) << r.Text();
  ASSERT_EQ(r.deleted.size(), 1u);
  EXPECT_EQ(GetHeaderAgObject(r.deleted[0]), face);
  int faces = 0;
  for (size_t i = 0; i < r.created.size(); i++) faces += ag_type(r.Object(i)) == AG_ID_SHELL ? ag_ob_count(r.Object(i)) : 1;
  EXPECT_EQ(faces, 2) << r.Text();
  EXPECT_NEAR(TotalArea(r), 4, 1e-6);
  Run({"Undo"});
  const std::vector<ObjectHeader *> model = ModelHeaders();
  EXPECT_NE(std::find(model.begin(), model.end(), r.deleted[0]), model.end()) << "undo brings the face back";
}

TEST_F(GiTrimTest, AmtrimOfAFaceByAnOpenCurveInsideExtendsItAcross) {
  InModel(Square(0, 0, 2));
  // From (1, 0.5) to (1, 1.5): both ends inside the face.
  InModel(gi_test_shapes::Segment(1, 0.5, 0, 1, 1.5, 0));
  const CommandRun r = Run({"amtrim", Click("Top", 0.5, 0, 0), Click("Top", 1, 1, 0), "enter"});
  ASSERT_EQ(r.created.size(), 2u) << r.Text();
  EXPECT_NEAR(ObjectArea(r.Object(0)), 2, 1e-6);
  EXPECT_NEAR(ObjectArea(r.Object(1)), 2, 1e-6);
  EXPECT_EQ(r.deleted.size(), 1u);
}

TEST_F(GiTrimTest, AmtrimAsksBeforeExtractingAndKeepsTheExtractionWhenTheCutFails) {
  AG_OB *sh = InModel(SquaresShell(3));
  ASSERT_NE(sh, nullptr);
  InModel(gi_test_shapes::Segment(8, 0, 0, 8, 5, 0));
  const std::string face = Click("Top", 0.5, 0, 0);
  CommandRun r = Run({"amtrim", face, "answer no"});
  EXPECT_EQ(LastMessageBox(), "OK to extract this face from shell of 3 faces?") << r.Text();
  EXPECT_TRUE(r.Printed("*Cancel*"));
  EXPECT_TRUE(r.created.empty());
  EXPECT_TRUE(r.deleted.empty());
  // Yes, then a trimming curve that misses the face: the cut fails, the
  // extraction stays, in this command's undo record.
  r = Run({"amtrim", face, "answer yes", Click("Top", 8, 2.5, 0), "enter"});
  EXPECT_TRUE(r.Printed("\nDebug Info: mbk_trim=") || r.Printed("Debug Info: mbk_trim=")) << r.Text();
  EXPECT_TRUE(r.Printed("(gi_trim line 239)"));
  EXPECT_TRUE(r.Printed("*Cancel*"));
  ASSERT_EQ(r.created.size(), 2u) << "the shell without the face, and the face";
  ASSERT_EQ(r.deleted.size(), 1u);
  EXPECT_EQ(GetHeaderAgObject(r.deleted[0]), sh);
  double area = 0;
  for (size_t i = 0; i < 2; i++) area += ObjectArea(r.Object(i));
  EXPECT_NEAR(area, 3, 1e-6);
  Run({"Undo"});
  const std::vector<ObjectHeader *> model = ModelHeaders();
  EXPECT_NE(std::find(model.begin(), model.end(), r.deleted[0]), model.end());
}

TEST_F(GiTrimTest, AmtrimAtAPointCutsACurveAndLeavesNoPoint) {
  InModel(gi_test_shapes::Segment(0, 0, 0, 10, 0, 0));
  const int before = PointObjects();
  const CommandRun r = Run({"amtrim", Click("Top", 8, 0, 0), "Point", Click("Top", 4, 0, 0)});
  ASSERT_FALSE(r.created.empty()) << r.Text();
  double total = 0;
  for (size_t i = 0; i < r.created.size(); i++) total += CurveLength(r.Object(i));
  EXPECT_LE(total, 10 + 1e-6);
  EXPECT_GT(total, 0);
  EXPECT_EQ(PointObjects(), before) << "the trim point is deleted";
  EXPECT_EQ(r.deleted.size(), 1u);
}

TEST_F(GiTrimTest, UntrimRestoresAHoledSquare) {
  const double c[3] = {2, 2, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *outer = (AG_CURVE *)gi_test_shapes::Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}});
  AG_CURVE *hole = ag_crv_circle_crn(c, 1, n, 3, &status);
  AG_FACE *f = ag_face_planar_2crv(outer, hole, 1e-6, 1e-8, &status);
  ag_ob_delete_as(&outer);
  ag_ob_delete_as(&hole);
  ASSERT_NE(f, nullptr);
  AG_OB *face = InModel(f);
  EXPECT_NEAR(ObjectArea(face), 16 - M_PI, 1e-6);
  const CommandRun r = Run({"untrim", Click("Top", 3, 2, 0)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_NEAR(ObjectArea(r.Object(0)), 16, 1e-6);
  // A boundary whose edges are mated to other faces cannot be picked.
  const double corner[3] = {10, 0, 0}, extent[3] = {1, 1, 1};
  InModel(ag_sh_box_pts(corner, extent));
  const CommandRun refused = Run({"untrim", Click("Top", 10.5, 0, 1), "key Escape"});
  EXPECT_TRUE(refused.created.empty());
  EXPECT_TRUE(refused.Printed("*Cancel*")) << refused.Text();
}

// ---- xtra ----

TEST_F(GiTrimTest, XtraStopsBeforeTheLastFaceAndKeepsOrDeletes) {
  AG_OB *sh = InModel(SquaresShell(6));
  ASSERT_NE(sh, nullptr);
  std::vector<std::string> in = {"xtra"};
  for (int i = 0; i < 5; i++) in.push_back(Click("Top", 2.0 * i + 0.5, 0, 0));
  CommandRun r = Run(in);
  // Five faces of their own and the shell left with one face (a face).
  ASSERT_EQ(r.created.size(), 6u) << r.Text();
  for (size_t i = 0; i < 6; i++) EXPECT_NEAR(ObjectArea(r.Object(i)), 1, 1e-9);
  Run({"Undo"});
  r = Run({"xtra", "Delete", Click("Top", 0.5, 0, 0), Click("Top", 2.5, 0, 0), "enter"});
  EXPECT_TRUE(r.Printed("Extracted faces will be deleted.")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << "nothing but the shell";
  EXPECT_EQ(ag_ob_count(r.Object(0)), 4);
  EXPECT_NEAR(ObjectArea(r.Object(0)), 4, 1e-9);
}

TEST_F(GiTrimTest, XtraRefusesFacesOfAnotherShell) {
  InModel(SquaresShell(3));
  InModel(SquaresShell(3, 5));
  // Undo after the first pick empties the list: the next face may come from
  // the other shell, and then the first shell's face is refused.
  CommandRun r = Run({"xtra", Click("Top", 0.5, 0, 0), "Undo", Click("Top", 0.5, 5, 0), Click("Top", 2.5, 0, 0),
                      "key Escape"});
  EXPECT_TRUE(r.Printed("This face does not belong to the same shell as the first face.")) << r.Text();
  EXPECT_TRUE(r.Printed("*Cancel*"));
  EXPECT_TRUE(r.created.empty());
}

// ---- Pick limits ----

// A multiple pick, its prompt and its limit; the objects it picks.
struct PickLimitRow {
  const char *command, *first, *prompt;
  int limit;
  enum { kSegments, kFaces, kShell } objects;
};

class GiPickLimitTest : public GiTrimTest, public ::testing::WithParamInterface<PickLimitRow> {};

// Each multiple pick takes its limit and no more: one object past it is
// clicked, and the command's prompt comes exactly limit times (the last
// click goes to whatever the command asks next).  The objects lie on a
// grid that Top shows whole: segments, or unit squares picked on an edge
// (free faces, or the faces of one shell).
TEST_P(GiPickLimitTest, MultiplePicksStopAtTheirLimit) {
  const PickLimitRow &row = GetParam();
  // One past the limit, and for amtrim the curve to trim before them.
  const bool target = row.first && std::string(row.first) == "segment";
  const int n = row.limit + 1 + (target ? 1 : 0);
  auto at = [](int i, double *x, double *y) {
    *x = -13.5 + (i % 10) * 3;
    *y = -12 + (i / 10) * 3.5;
  };
  std::vector<std::string> in = {row.command};
  if (row.first && std::string(row.first) == "face") {
    // The face to project onto in the grid's next cell.
    double x, y;
    at(n, &x, &y);
    InModel(Square(x, y, 1));
    in.push_back(Click("Top", x + 0.5, y, 0));
  }
  // The shell has one face more than the objects clicked, so that the
  // limit and not the rule of leaving one face stops the pick.
  AG_FACE *ring = nullptr;
  for (int i = 0; i < (row.objects == PickLimitRow::kShell ? n + 1 : n); i++) {
    double x, y;
    at(i, &x, &y);
    if (row.objects == PickLimitRow::kSegments) InModel(gi_test_shapes::Segment(x, y, 0, x, y + 1, 0));
    if (row.objects == PickLimitRow::kFaces) InModel(Square(x, y, 1));
    if (row.objects == PickLimitRow::kShell) {
      AG_FACE *f = Square(x, y, 1);
      ag_ring_splice(&ring, &f);
    }
  }
  if (ring) InModel(ag_sh_from_faces(ring));
  for (int i = 0; i < n; i++) {
    double x, y;
    at(i, &x, &y);
    in.push_back(row.objects == PickLimitRow::kSegments ? Click("Top", x, y + 0.5, 0) : Click("Top", x + 0.5, y, 0));
  }
  in.push_back("key Escape");
  const CommandRun r = Run(in);
  size_t prompts = 0;
  for (const std::string &l : r.console)
    if (l.find(row.prompt) != std::string::npos) prompts++;
  EXPECT_EQ(prompts, (size_t)row.limit) << r.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Picks, GiPickLimitTest,
    ::testing::Values(PickLimitRow{"amsplit", nullptr, "Select cutting objects", GI_SPLIT_MAX_CUTTERS, PickLimitRow::kSegments},
                      PickLimitRow{"amtrim", "segment", "Trimming object", GI_TRIM_MAX_OBJECTS, PickLimitRow::kSegments},
                      PickLimitRow{"proj", "face", "Choose curve to project", GI_PROJ_MAX_CURVES, PickLimitRow::kSegments},
                      PickLimitRow{"contour", nullptr, "Choose an object", GI_SECTION_MAX_OBJECTS, PickLimitRow::kFaces},
                      PickLimitRow{"xtra", nullptr, "Choose an object (Undo", GI_XTRA_MAX_FACES, PickLimitRow::kShell}),
    [](const ::testing::TestParamInfo<PickLimitRow> &info) { return std::string(info.param.command); });
