// The geometry-interface services the modeling commands share: the
// object filter's curve conditions, planarity, adding lists, one-face
// shells and points to the model, deleting objects, the bounded distance
// prompt and the delete-inputs policy.
#include <math.h>

#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_services.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;


// Checks the shared services by calling them directly, inside InCommand where the model changes,
// or through small probe commands when the service has to read typed input. A probe is registered
// with AddCommand, Run feeds it scripted answers, and its result comes back through file-level
// statics that the test reads afterwards. Kernel objects handed to InModel belong to the model
// from then on, while those a test keeps to itself it deletes at its end. The delete-inputs mode
// outlives a single call, so the fixture sets it to 0 before the base class tears down.
class GiServiceTest : public CommandTest {
 protected:
  void TearDown() override {
    GI_SetDeleteInputsMode(0);
    CommandTest::TearDown();
  }
  // A kernel object as the model holds it (curves become AG_CURVEs).
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
};

// The mask bits are 0x1 closed, 0x2 open, 0x4 planar and 0x8 straight, so 0x5 asks for closed and
// planar together. A mask of 0 sets no condition and passes even a point, while a null object
// fails.
TEST_F(GiServiceTest, FilterConditionsOfCurves) {
  struct Row {
    const char *name;
    AG_OB *ob;
    uint32_t mask;
    int32_t pass;
  };
  AG_OB *circle = InModel(UnitCircle());
  const double line[6] = {0, 0, 0, 2, 1, 0};
  AG_OB *straight = InModel(AddLineCurve(line));
  // The points run from x = 0 to 2 and back to 1. They all lie on one line, yet the curve must not
  // count as straight because it reverses.
  AG_OB *back = InModel(Polyline({{0, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
  // This point never enters the model, so the test has to delete it itself.
  AG_OB *point = KernelPoint(3, {1, 2, 3});
  const Row rows[] = {
      {"circle closed", circle, 0x1, 1},   {"circle planar", circle, 0x4, 1},
      {"circle open", circle, 0x2, 0},     {"circle straight", circle, 0x8, 0},
      {"circle closed planar", circle, 0x5, 1},
      {"line straight", straight, 0x8, 1}, {"line planar", straight, 0x4, 1},
      {"line open", straight, 0x2, 1},     {"doubled back", back, 0x8, 0},
      {"point mask 0", point, 0, 1},       {"null", nullptr, 0x1, 0},
  };
  for (const Row &r : rows) EXPECT_EQ(FilterAGObject(r.mask, r.ob), r.pass) << r.name;
  ag_ob_delete(&point);
}

TEST_F(GiServiceTest, PlanarityOfCurvesFacesAndShells) {
  AG_OB *circle = InModel(UnitCircle());
  // Three points lie in z = 0 and the last is 1 above it. The curve therefore fails at tolerance 0
  // but passes at 2.0, which is more than that offset.
  AG_OB *twisted = InModel(Polyline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}));
  const double line[6] = {0, 0, 0, 1, 1, 1};
  AG_OB *straight = InModel(AddLineCurve(line));
  EXPECT_NE(IsAGObjectPlanar(circle, 0), 0);
  EXPECT_EQ(IsAGObjectPlanar(twisted, 0), 0);
  EXPECT_NE(IsAGObjectPlanar(straight, 0), 0) << "a straight curve counts as planar";
  EXPECT_NE(IsAGObjectPlanar(twisted, 2.0), 0) << "within a loose tolerance";
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  AG_FACE *face = nullptr;
  ASSERT_EQ(ag_con_srf_3pt(a, b, c, &face), 0);
  EXPECT_NE(IsAGObjectPlanar(face, 0), 0);
  AG_OB *f = face;
  ag_ob_delete(&f);
  const double corner[3] = {0, 0, 0}, extent[3] = {1, 2, 3};
  AG_OB *box = ag_sh_box_pts(corner, extent);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(IsAGObjectPlanar(box, 0), 0) << "a box's faces lie in six planes";
  ag_ob_delete(&box);
  EXPECT_EQ(IsAGObjectPlanar(nullptr, 0), 0);
}

TEST_F(GiServiceTest, AddObjectToModelUnwrapsShellsListsAndPoints) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  // An ASSERT that fails in here leaves only the lambda, not the test; the object counts below
  // then catch what was not added.
  InCommand([&] {
    // A shell of one face gives its face.
    AG_FACE *face = nullptr;
    ASSERT_EQ(ag_con_srf_3pt(a, b, c, &face), 0);
    AG_FACE *faces[1] = {face};
    AG_SHELL *sh = ag_sh_from_faces(faces[0]);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(AddObjectToModel(sh), 0);
    // A list gives each member.
    AG_LIST *list = (AG_LIST *)ag_ob_new(AG_ID_LIST);
    ASSERT_NE(list, nullptr);
    const double l1[6] = {0, 0, 0, 1, 1, 0}, l2[6] = {0, 0, 0, -1, 1, 0};
    ag_list_add(list, AddLineCurve(l1), 1);
    ag_list_add(list, AddLineCurve(l2), 1);
    EXPECT_EQ(AddObjectToModel(list), 0);
    // A 3-D point becomes a point object, a 2-D one is refused.
    EXPECT_EQ(AddObjectToModel(KernelPoint(3, {4, 5, 6})), 0);
    EXPECT_EQ(AddObjectToModel(KernelPoint(2, {1, 2})), -1);
    EXPECT_EQ(AddObjectToModel(nullptr), -1);
  });
  const std::vector<ObjectHeader *> model = ModelHeaders();
  // One face, two curves from the list and one 3-D point make four; the 2-D point and the null add
  // nothing.
  ASSERT_EQ(model.size(), 4u);
  int faces = 0, curves = 0, points = 0;
  for (ObjectHeader *h : model) {
    AG_OB *ob = GetHeaderAgObject(h);
    if (ob && ag_type(ob) == AG_ID_FACE) faces++;
    if (ob && ag_type(ob) == AG_ID_CURVE) curves++;
    // A point object has no kernel object behind its header, so a null here is what marks it.
    if (!ob) points++;
  }
  EXPECT_EQ(faces, 1);
  EXPECT_EQ(curves, 2);
  EXPECT_EQ(points, 1);
}

TEST_F(GiServiceTest, AddAndDeleteThroughTheUndoRecord) {
  const double l[6] = {0, 0, 0, 1, 0, 0};
  AG_OB *ob = AddLineCurve(l);
  // A successful add clears the caller's pointer, and so does the delete below; neither may be
  // used afterwards.
  InCommand([&] { EXPECT_EQ(GI_AddObject(&ob, 0), 0); });
  EXPECT_EQ(ob, nullptr);
  ASSERT_EQ(ModelHeaders().size(), 1u);
  AG_OB *inModel = GetHeaderAgObject(ModelHeaders()[0]);
  // The delete runs as a command of its own, so the single Undo below takes back the delete and
  // not the add: the model goes from 0 objects to 1.
  InCommand([&] { EXPECT_EQ(GI_DeleteObject(&inModel), 0); });
  EXPECT_EQ(inModel, nullptr);
  EXPECT_TRUE(ModelHeaders().empty());
  Run({"Undo"});
  EXPECT_EQ(ModelHeaders().size(), 1u);
  AG_OB *none = nullptr;
  EXPECT_EQ(GI_DeleteObject(&none), -1);
  EXPECT_EQ(GI_DeleteObject(nullptr), -1);
}

namespace {
// The command callback takes no arguments, so the default mode and the distance go in, and the
// result and the distance come out, through these.
int32_t s_DistanceResult;
double s_Distance;
int32_t s_DistanceDefault;
int32_t DistanceProbeCommand() {
  // The accepted range is 1 <= d < 10: the lower bound is inclusive, the upper one strict.
  s_DistanceResult = GI_GetDistance(nullptr, nullptr, GI_BOUND_INCLUSIVE, 1.0, GI_BOUND_STRICT, 10.0, 1,
                                    s_DistanceDefault, &s_Distance);
  return 1;
}
}  // namespace

TEST_F(GiServiceTest, DistancesOutsideTheirBoundsAreRefusedAndAskedAgain) {
  ASSERT_NE(AddCommand("DistanceProbe", DistanceProbeCommand), nullptr);
  // The value held on entry is the one the prompt offers, here as <4>.
  s_Distance = 4;
  s_DistanceDefault = 1;
  // One call consumes all three answers: 0.5 is below 1, 10 equals the strict upper bound, and 2.5
  // is accepted.
  CommandRun run = Run({"DistanceProbe", "0.5", "10", "2.5"});
  EXPECT_EQ(s_DistanceResult, 0);
  EXPECT_EQ(s_Distance, 2.5);
  const std::string text = run.Text();
  EXPECT_NE(text.find("Choose a distance<4> : 0.5\nDistance 0.5 is not valid.\nDistance must be greater "
                      "than or equal to 1.\nPlease choose another distance.\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Distance 10 is not valid.\nDistance must be less than 10.\nPlease choose another "
                      "distance.\n"),
            std::string::npos)
      << text;
  // Enter keeps the value in default mode 1, ends with 1 in another mode.
  run = Run({"DistanceProbe", "enter"});
  EXPECT_EQ(s_DistanceResult, 0);
  EXPECT_EQ(s_Distance, 2.5);
  s_DistanceDefault = -1;
  run = Run({"DistanceProbe", "enter"});
  EXPECT_EQ(s_DistanceResult, 1);
  run = Run({"DistanceProbe", "key Escape"});
  EXPECT_EQ(s_DistanceResult, -2);
}

namespace {
int32_t s_AskResult;
int32_t AskProbeCommand() {
  // The argument 1 allows the question to be asked; with 0 the service returns the policy without
  // a message box.
  s_AskResult = GI_AskDeleteInputs(1);
  return 1;
}
}  // namespace

// The setter returns the mode that was in force before the call, also when it refuses the new one.
// So setting 7 returns 1, and the next call returning 1 again shows that 7 was not stored.
TEST_F(GiServiceTest, DeleteInputsPolicyAsksOnlyWhenSetToAsk) {
  ASSERT_NE(AddCommand("AskProbe", AskProbeCommand), nullptr);
  EXPECT_EQ(GI_SetDeleteInputsMode(0), 2) << "the settings set ask";
  EXPECT_EQ(GI_AskDeleteInputs(1), 0) << "keep the inputs";
  EXPECT_EQ(GI_SetDeleteInputsMode(1), 0);
  EXPECT_EQ(GI_AskDeleteInputs(1), 1);
  EXPECT_EQ(GI_SetDeleteInputsMode(7), 1) << "refused";
  EXPECT_EQ(GI_SetDeleteInputsMode(2), 1);
  EXPECT_EQ(GI_AskDeleteInputs(0), 2) << "no asking allowed: the policy";
  // The mode is 2 by now, so the probe does ask: yes gives 1 and no gives 0.
  Run({"AskProbe", "answer yes"});
  EXPECT_EQ(s_AskResult, 1);
  char text[256] = "";
  PlatformLastMessageBox(text, sizeof text, nullptr, 0);
  EXPECT_STREQ(text, "Delete input objects?");
  Run({"AskProbe", "answer no"});
  EXPECT_EQ(s_AskResult, 0);
  // An answer that names no button takes the default one: No.
  Run({"AskProbe", "answer whatever"});
  EXPECT_EQ(s_AskResult, 0);
  char caption[64] = "";
  PlatformLastMessageBox(text, sizeof text, caption, sizeof caption);
  EXPECT_STREQ(caption, " ");
  EXPECT_EQ(GI_SetDeleteInputsMode(5), 2) << "refused, the policy kept";
  EXPECT_EQ(GI_AskDeleteInputs(0), 2);
}
