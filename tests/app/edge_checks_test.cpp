// The edge checks typed into zt_main: naked edges of a closed box, of a
// box without its top and of a lone face, the points at their ends (one
// Undo removes them all), an edge that fails the kernel's check without a
// 3-D curve, and Unhighlight.
#include <string>
#include <vector>

#include "ag/ag_tefx.h"
#include "command_fixture.h"
#include "commands/solid_edges.h"
#include "display/objects.h"

using namespace command_fixture;

namespace {

class EdgeChecksTest : public CommandTest {
 protected:
  // A box of side 10 from the origin, without its top face when open.
  static AG_SHELL *Box(bool open) {
    const double corner[3] = {0, 0, 0}, extent[3] = {10, 10, 10};
    AG_SHELL *sh = ag_sh_box_pts(corner, extent);
    if (!sh || !open) return sh;
    AG_FACE *f0 = sh->f, *top = nullptr;
    for (AG_FACE *f = f0; f; f = f->next == f0 ? nullptr : f->next) {
      double P[3];
      if (ag_eval_srf_pt(0.5, 0.5, f->srf, P) >= 0 && fabs(P[2] - 10) < 1e-12) top = f;
    }
    if (!top || ag_sh_remove_face(sh, top) != 1) return nullptr;
    ag_ob_delete_as(&top);
    return sh;
  }
  // A click on the box's front edge in the Top view.
  static std::string ClickBox() {
    const double p[3] = {5, 0, 0};
    return ClickAt("Top", p);
  }
  static bool IsPoint(const ObjectHeader *h) {
    const ObjectClass *c = HeaderClass(h);
    return c && c->name && std::string(c->name) == POINT_CLASS_NAME;
  }
  // Point objects in the model.
  static int32_t PointObjects() {
    int32_t n = 0;
    for (ObjectHeader *h : ModelHeaders()) n += IsPoint(h);
    return n;
  }
};

TEST_F(EdgeChecksTest, NakedEdgesAreCountedHighlightedAndMarked) {
  struct Case {
    const char *name;
    bool open;
    int32_t naked;
  } cases[] = {{"closed box", false, 0}, {"open box", true, 4}};
  for (const Case &c : cases) {
    ObjectHeader *h = AddKernelObject(Box(c.open));
    ASSERT_NE(h, nullptr) << c.name;
    EXPECT_EQ(WalkProblemEdges(GetHeaderAgObject(h), EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), c.naked) << c.name;
    UnhighlightAllAgObjects();
    CommandRun r = Run({"enaked", ClickBox()});
    EXPECT_TRUE(r.Printed("Found " + std::to_string(c.naked) + " naked edges.")) << c.name << "\n" << r.Text();
    // Something was highlighted exactly when an edge was naked.
    EXPECT_EQ(UnhighlightAllAgObjects(), c.naked > 0 ? 1 : 0) << c.name;
    const int32_t before = PointObjects();
    CommandRun pts = Run({"enakedpt", ClickBox()});
    EXPECT_TRUE(pts.Printed("Found " + std::to_string(c.naked) + " naked edges.")) << c.name;
    EXPECT_EQ(PointObjects(), before + 2 * c.naked) << c.name;
    EXPECT_EQ((int32_t)pts.created.size(), 2 * c.naked) << c.name;
    // Every naked edge of the open box lies on its rim at z = 10; each
    // corner is marked twice, once by each edge meeting there.
    for (ObjectHeader *p : pts.created) {
      ASSERT_TRUE(IsPoint(p));
      EXPECT_EQ(((PointObject *)p)->point[2], 10.0) << c.name;
    }
    // One Undo removes every point.
    Run({"Undo"});
    EXPECT_EQ(PointObjects(), before) << c.name;
    InCommand([&] { DeleteHeader(h); });
  }
}

TEST_F(EdgeChecksTest, BrokenEdgesCountEdgesWithoutACurveButMarkNone) {
  AG_SHELL *sh = Box(true);
  ASSERT_NE(sh, nullptr);
  // One naked rim edge loses its 3-D curve: it is neither singular nor
  // twinned, so the kernel's check fails on it.
  AG_TEDGE *broken = nullptr;
  AG_FACE *f0 = sh->f;
  for (AG_FACE *f = f0; f && !broken; f = f->next == f0 ? nullptr : f->next) {
    AG_TEDGE *t0 = f->ob->te0;
    for (AG_TEDGE *te = t0; te && !broken; te = te->next == t0 ? nullptr : te->next)
      if (IsNakedEdge(te)) broken = te;
  }
  ASSERT_NE(broken, nullptr);
  ag_ob_delete_as(&broken->edge);
  ASSERT_NE(ag_check(broken), 0);
  AddKernelObject(sh);
  CommandRun r = Run({"ebroken", ClickBox()});
  EXPECT_TRUE(r.Printed("Found 1 edges with problems.")) << r.Text();
  const int32_t before = PointObjects();
  CommandRun pts = Run({"ebrokenpt", ClickBox()});
  EXPECT_TRUE(pts.Printed("Found 1 edges with problems."));
  EXPECT_EQ(PointObjects(), before);
  // The three rim edges left are still naked.
  CommandRun naked = Run({"enaked", ClickBox()});
  EXPECT_TRUE(naked.Printed("Found 3 naked edges."));
  // Unhighlight clears them.
  Run({"Unhighlight"});
  EXPECT_EQ(UnhighlightAllAgObjects(), 0);
}

TEST_F(EdgeChecksTest, ACancelledPickReportsNothing) {
  AddKernelObject(Box(false));
  CommandRun r = Run({"enaked", "key Escape"});
  EXPECT_FALSE(r.Printed("naked edges."));
  EXPECT_EQ(WalkProblemEdges(nullptr, EDGE_TEST_BROKEN, EDGE_MARK_POINTS), 0);
}

}  // namespace
