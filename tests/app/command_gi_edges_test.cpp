// The edge tools of the geometry-interface set run as zt_main runs them:
// ejoin closing two open half-boxes into a unit cube, its tolerance
// question on edges apart, the edge of a face with a hole found in the
// copy; esplit and emerge on square faces and a box; enaked, eshow and
// ebroken highlights.  After every repair undo gives back an object whose
// kernel bytes equal the original's.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_join_sh.h"
#include "command_fixture.h"
#include "gi/gi_topo.h"
#include "kobject_fixtures.h"
#include "platform/platform.h"

using namespace command_fixture;

namespace {

std::string StreamBytes(AG_OB *ob) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *f = open_memstream(&buf, &size);
  ag_ob_write(ob, f);
  fclose(f);
  std::string s(buf, size);
  free(buf);
  return s;
}

// Every edge of every face of the shell, with whether it is twinned.
struct EdgeCount {
  int edges = 0, naked = 0;
};
EdgeCount CountEdges(AG_OB *ob) {
  EdgeCount c;
  std::vector<AG_FACE *> faces;
  if (ag_type(ob) == AG_ID_FACE) faces.push_back((AG_FACE *)ob);
  if (ag_type(ob) == AG_ID_SHELL)
    for (AG_FACE *f = ((AG_SHELL *)ob)->f; f; f = f->next == ((AG_SHELL *)ob)->f ? nullptr : f->next)
      faces.push_back(f);
  for (AG_FACE *f : faces)
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next) {
        c.edges++;
        if (!te->twin) c.naked++;
      }
  return c;
}

// The face of the shell whose box is flat at height z.
AG_FACE *FlatFaceAt(AG_SHELL *sh, double z) {
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double lo[3], hi[3];
    ag_box_get(f, lo, hi);
    if (fabs(lo[2] - z) < 1e-9 && fabs(hi[2] - z) < 1e-9) return f;
  }
  return nullptr;
}

// A unit-square box of height 0.5 from z0 without its face at zOpen.
AG_OB *HalfBox(double z0, double zOpen) {
  const double corner[3] = {0, 0, z0}, extent[3] = {1, 1, 0.5};
  AG_SHELL *sh = (AG_SHELL *)ag_sh_box_pts(corner, extent);
  AG_FACE *f = sh ? FlatFaceAt(sh, zOpen) : nullptr;
  if (!f || ag_face_extract(f) != 0) return nullptr;
  ag_ob_delete_as(&f);
  sh->outer = 0;
  return sh;
}

// A free square face in z = 0, its edges' tolerances set.
AG_OB *SquareFace(double x0, double y0, double x1, double y1, double tol = 0.0) {
  AG_FACE *f = ag_face_from_srf(kobject_fixtures::PlaneRect(x0, y0, x1, y1));
  if (f && tol > 0)
    for (AG_TEDGE *te = f->ob->te0; te; te = te->next == f->ob->te0 ? nullptr : te->next)
      te->e_tol = te->pe_tol = tol;
  return f;
}

// The start (end 0) or end of the edge along its loop.
void EdgeEnd(AG_TEDGE *te, int end, double P[3]) {
  double d[2];
  ag_domain(te->edge, d);
  ag_eval1_0(d[(end != 0) != (te->revedge != 0) ? 1 : 0], te->edge, P);
}

HangerRecord *Hanger(AG_OB *ob) { return ob ? (HangerRecord *)ob->mbk_hanger : nullptr; }

// The number of the object's edge curves that are highlighted.
int HighlightedEdges(AG_OB *ob) {
  int n = 0;
  std::vector<AG_FACE *> faces;
  if (ag_type(ob) == AG_ID_FACE) faces.push_back((AG_FACE *)ob);
  if (ag_type(ob) == AG_ID_SHELL)
    for (AG_FACE *f = ((AG_SHELL *)ob)->f; f; f = f->next == ((AG_SHELL *)ob)->f ? nullptr : f->next)
      faces.push_back(f);
  for (AG_FACE *f : faces)
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next)
        if (te->edge && Hanger(te->edge) && Hanger(te->edge)->selection) n++;
  return n;
}

}  // namespace

class GiEdgeToolsTest : public CommandTest {
 protected:
  AG_OB *InModel(AG_OB *ob) { return GetHeaderAgObject(AddKernelObject(ob)); }
  static std::string Click(const char *view, double x, double y, double z) {
    const double p[3] = {x, y, z};
    return ClickAt(view, p);
  }
  // Undo of the last run gives back the deleted objects byte for byte.
  void ExpectUndoRestores(const CommandRun &r, const std::vector<std::string> &bytes) {
    Run({"Undo"});
    ASSERT_EQ(r.deleted.size(), bytes.size());
    std::vector<std::string> back, want = bytes;
    for (ObjectHeader *h : r.deleted) {
      AG_OB *ob = GetHeaderAgObject(h);
      ASSERT_NE(ob, nullptr);
      back.push_back(StreamBytes(ob));
    }
    std::sort(back.begin(), back.end());
    std::sort(want.begin(), want.end());
    for (size_t i = 0; i < want.size(); i++) EXPECT_TRUE(back[i] == want[i]) << "object " << i << " differs";
    for (ObjectHeader *h : ModelHeaders())
      for (ObjectHeader *c : r.created) EXPECT_NE(h, c) << "a repaired copy stayed after undo";
  }
};

// ---- ejoin ----

TEST_F(GiEdgeToolsTest, EjoinClosesTwoHalfBoxesIntoAUnitCube) {
  AG_OB *lower = InModel(HalfBox(0, 0.5)), *upper = InModel(HalfBox(0.5, 0.5));
  ASSERT_TRUE(lower && upper);
  const std::vector<std::string> before = {StreamBytes(lower), StreamBytes(upper)};
  // The four seams, each picked twice where the two rims lie on each other:
  // the chooser takes the first edge there, and the second pick, keeping
  // the first highlighted, can only take the other.
  const double seams[4][3] = {{0.5, 0, 0.5}, {1, 0.5, 0.5}, {0.5, 1, 0.5}, {0, 0.5, 0.5}};
  AG_OB *shell = nullptr;
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const std::string at = Click("Perspective", seams[i][0], seams[i][1], seams[i][2]);
    const CommandRun r = Run({"ejoin", at, "key Enter", at, "key Enter"});
    ASSERT_TRUE(r.Printed("Edges successfully mated.")) << r.Text();
    ASSERT_EQ(r.created.size(), 1u);
    EXPECT_EQ(r.deleted.size(), i == 0 ? 2u : 1u) << "the old shell is deleted once";
    shell = r.Object(0);
    if (i == 0) ExpectUndoRestores(r, before), Run({"Redo"});
  }
  ASSERT_EQ(ag_type(shell), AG_ID_SHELL);
  const EdgeCount c = CountEdges(shell);
  EXPECT_EQ(c.naked, 0) << "watertight: every edge used twice";
  EXPECT_EQ(ag_check(shell), 0);
  EXPECT_NE(((AG_SHELL *)shell)->outer, 0);
  EXPECT_NEAR(ShellVolume(shell), 1, 1e-6);
}

TEST_F(GiEdgeToolsTest, EjoinAsksToWidenTheToleranceForEdgesApart) {
  // Two unit squares whose facing edges (y = 1 and y = 1.5) are 0.5 apart.
  AG_OB *a = InModel(SquareFace(0, 0, 1, 1, 0.01)), *b = InModel(SquareFace(0, 1.5, 1, 2.5, 0.01));
  ASSERT_TRUE(a && b);
  const std::vector<std::string> before = {StreamBytes(a), StreamBytes(b)};
  const std::string e1 = Click("Top", 0.5, 1, 0), e2 = Click("Top", 0.5, 1.5, 0);
  CommandRun r = Run({"ejoin", e1, e2, "answer no"});
  EXPECT_TRUE(r.Printed("The current join tolerance is 0.02.")) << r.Text();
  EXPECT_TRUE(r.Printed("The distance between these edges is at least 0.5.")) << r.Text();
  char asked[128] = "";
  PlatformLastMessageBox(asked, sizeof asked, nullptr, 0);
  EXPECT_STREQ(asked, "Do you want to increase the tolerance and try again?");
  EXPECT_TRUE(r.Printed("*Cancel*"));
  EXPECT_TRUE(r.created.empty());
  EXPECT_TRUE(r.deleted.empty());
  EXPECT_TRUE(StreamBytes(a) == before[0]);
  r = Run({"ejoin", e1, e2, "answer yes", "enter"});
  EXPECT_TRUE(r.Printed("New join tolerance <0.55>")) << r.Text();
  EXPECT_TRUE(r.Printed("The current join tolerance is 0.55.")) << r.Text();
  EXPECT_TRUE(r.Printed("Edges successfully mated.")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u);
  EXPECT_EQ(r.deleted.size(), 2u) << "both free faces are deleted";
  AG_OB *sh = r.Object(0);
  ASSERT_EQ(ag_type(sh), AG_ID_SHELL);
  EXPECT_EQ(ag_ob_count(sh), 2);
  const EdgeCount c = CountEdges(sh);
  EXPECT_EQ(c.edges - c.naked, 2) << "one seam: two mated edges";
  ExpectUndoRestores(r, before);
}

TEST_F(GiEdgeToolsTest, EjoinFindsTheOuterEdgeOfAFaceWithAHoleInTheCopy) {
  AG_OB *ring = InModel(kobject_fixtures::AnnulusFace(0, 0, 2, 1));
  AG_OB *wall = nullptr;
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 1};
  ASSERT_EQ(ag_con_cylinder(B, T, 2, 0, &wall), 0);
  wall = InModel(wall);
  ASSERT_TRUE(ring && wall);
  const std::string at = Click("Front", -2, 0, 0);
  const CommandRun r = Run({"ejoin", at, "key Enter", at, "key Enter"});
  ASSERT_TRUE(r.Printed("Edges successfully mated.")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u);
  AG_SHELL *sh = (AG_SHELL *)r.Object(0);
  AG_FACE *flat = FlatFaceAt(sh, 0);
  ASSERT_NE(flat, nullptr);
  // The picked piece of the outer circle is mated, the hole untouched.
  int outer = 0, hole = 0;
  for (AG_BOUNDARY *b = flat->ob; b; b = b->next == flat->ob ? nullptr : b->next)
    for (AG_TEDGE *te = b->te0; te; te = te->next == b->te0 ? nullptr : te->next)
      (b->btype == 0 ? outer : hole) += te->twin != nullptr;
  EXPECT_GE(outer, 1);
  EXPECT_EQ(hole, 0);
}

// ---- esplit and emerge ----

TEST_F(GiEdgeToolsTest, EsplitSplitsAnEdgeAtThePointOrSaysWhy) {
  AG_OB *sq = InModel(SquareFace(0, 0, 2, 2));
  const std::string before = StreamBytes(sq);
  const std::string edge = Click("Top", 1, 0, 0);
  // Near an end: too close.
  CommandRun r = Run({"esplit", edge, Click("Top", 0, 0, 0)});
  EXPECT_TRUE(r.Printed("The edge was not split because the point you")) << r.Text();
  EXPECT_TRUE(r.Printed("selected is too close to an end of the edge."));
  EXPECT_TRUE(r.created.empty());
  EXPECT_TRUE(StreamBytes(sq) == before);
  // On the edge: two edges meeting at the point.
  r = Run({"esplit", edge, Click("Top", 0.5, 0, 0)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  AG_FACE *f = (AG_FACE *)r.Object(0);
  EXPECT_EQ(CountEdges(f).edges, 5);
  bool met = false;
  for (AG_TEDGE *te = f->ob->te0; te; te = te->next == f->ob->te0 ? nullptr : te->next) {
    double P[3], Q[3];
    EdgeEnd(te, 1, P);
    EdgeEnd(te->next, 0, Q);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-9) << "the ring stays closed";
    if (fabs(P[1]) < 1e-9 && fabs(P[0] - 0.5) < 0.05) met = true;
  }
  EXPECT_TRUE(met) << "the parts meet at the picked point";
  ExpectUndoRestores(r, {before});
}

TEST_F(GiEdgeToolsTest, EsplitOfABoxEdgeSplitsItsMateToo) {
  const double corner[3] = {0, 0, 0}, extent[3] = {2, 2, 2};
  AG_OB *box = InModel(ag_sh_box_pts(corner, extent));
  const std::string at = Click("Perspective", 1, 0, 2);
  const CommandRun r = Run({"esplit", at, "key Enter", at});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  const EdgeCount before = CountEdges(box), after = CountEdges(r.Object(0));
  EXPECT_EQ(after.edges, before.edges + 2);
  EXPECT_EQ(after.naked, 0);
  EXPECT_EQ(ag_check(r.Object(0)), 0);
  EXPECT_NEAR(ShellVolume(r.Object(0)), 8, 1e-6);
}

TEST_F(GiEdgeToolsTest, EmergeMergesCollinearNeighboursAndRefusesCorners) {
  AG_OB *sq = InModel(SquareFace(0, 0, 3, 3));
  const std::string edge = Click("Top", 1.5, 0, 0);
  // A mated edge of a box is not even taken by the pick (only naked edges
  // are offered), so the command ends with nothing picked.
  const double corner[3] = {10, 0, 0}, extent[3] = {1, 1, 1};
  InModel(ag_sh_box_pts(corner, extent));
  CommandRun r = Run({"emerge", Click("Perspective", 10.5, 0, 1), "key Enter", "key Escape"});
  EXPECT_TRUE(r.Printed("*Cancel*")) << r.Text();
  EXPECT_FALSE(r.Printed("Choose the neighboring edge to merge.")) << r.Text();
  EXPECT_TRUE(r.created.empty());
  // Every neighbour of the square's edge meets it at a corner.
  r = Run({"emerge", edge, "key Escape"});
  EXPECT_TRUE(r.Printed("This edge cannot be joined with its neighbors.")) << r.Text();
  EXPECT_TRUE(r.Printed("*Cancel*"));
  EXPECT_TRUE(r.created.empty());
  // Split the edge at x = 1 and x = 2: the middle part has two candidates.
  r = Run({"esplit", edge, Click("Top", 1, 0, 0)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  r = Run({"esplit", Click("Top", 2.5, 0, 0), Click("Top", 2, 0, 0)});
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  ASSERT_EQ(CountEdges(r.Object(0)).edges, 6);
  const std::string before = StreamBytes(r.Object(0));
  r = Run({"emerge", edge, "key Enter"});
  EXPECT_TRUE(r.Printed("Choose the neighboring edge to merge.")) << r.Text();
  ASSERT_EQ(r.created.size(), 1u) << r.Text();
  EXPECT_EQ(CountEdges(r.Object(0)).edges, 5);
  ExpectUndoRestores(r, {before});
  (void)sq;
}

// ---- enaked, eshow, ebroken ----

TEST_F(GiEdgeToolsTest, EdgeHighlightsStayAfterTheCommand) {
  const double corner[3] = {5, 0, 0}, extent[3] = {1, 1, 1};
  AG_OB *box = InModel(ag_sh_box_pts(corner, extent));
  AG_OB *sq = InModel(SquareFace(0, 0, 2, 2));
  CommandRun r = Run({"amenaked", Click("Top", 5.5, 0, 1)});
  EXPECT_EQ(HighlightedEdges(box), 0) << r.Text();
  r = Run({"amenaked", Click("Top", 1, 0, 0)});
  EXPECT_EQ(HighlightedEdges(sq), 4) << r.Text();
  // They stay through eshow, which lights every edge that owns its curve
  // (a box edge once, through the face that owns it).
  r = Run({"eshow", Click("Top", 5.5, 0, 1)});
  EXPECT_EQ(HighlightedEdges(sq), 4);
  EXPECT_EQ(HighlightedEdges(box), 12) << r.Text();
  // A cancel ends the bracket, which clears every highlight.
  r = Run({"eshow", "key Escape"});
  EXPECT_TRUE(r.Printed("*Cancel*"));
  EXPECT_EQ(HighlightedEdges(sq), 0);
  EXPECT_EQ(HighlightedEdges(box), 0);
  // ebroken: only the edge that fails the kernel check.
  AG_TEDGE *bad = ((AG_FACE *)sq)->ob->te0;
  bad->mono = 0;
  ASSERT_NE(ag_check(bad), 0);
  r = Run({"amebroken", Click("Top", 1, 2, 0)});
  EXPECT_EQ(HighlightedEdges(sq), 1) << r.Text();
  EXPECT_NE(Hanger(bad->edge)->selection, 0u);
  bad->mono = 1;
}
