// FltE typed into zt_main: box edges filleted to the exact volumes (one
// edge, three at a corner, all twelve) and a cylinder's top rim, each
// result closed and clean and OCCT's fillet of the same edges beside it; a
// fillet the kernel cannot make (too large for a slab, an edge between
// coplanar faces) leaves the solid as it was, and so does the crossing
// edge of two equal cylinders' union, beside OCCT's fillet of it; edges of
// two solids refused;
// the pick's limit of a hundred edges; the radius kept between runs.
#include <math.h>

#include <array>
#include <string>
#include <vector>

#include "ag/ag_bool.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_topo_ops.h"
#include "command_fixture.h"
#include "commands/solid_edges.h"

#if ZT_HAVE_OCCT
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Curve.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#endif

using namespace command_fixture;

namespace {

#if ZT_HAVE_OCCT
/* OCCT's fillet (radius r) of the edges of shape that pass through the
 * picked points (one edge each), measured: the volume, or -1 when an edge
 * is not found, the fillet fails or OCCT's checker refuses the result. */
double OcctFilletVolume(const TopoDS_Shape &shape, const std::vector<std::vector<double>> &picks,
                        double r) {
  TopTools_IndexedMapOfShape all;
  TopExp::MapShapes(shape, TopAbs_EDGE, all);
  BRepFilletAPI_MakeFillet mk(shape);
  int added = 0;
  for (int i = 1; i <= all.Extent(); i++) {
    const TopoDS_Edge &E = TopoDS::Edge(all(i));
    double a, b;
    Handle(Geom_Curve) c = BRep_Tool::Curve(E, a, b);
    if (c.IsNull()) continue;
    for (const std::vector<double> &p : picks) {
      GeomAPI_ProjectPointOnCurve foot(gp_Pnt(p[0], p[1], p[2]), c, a, b);
      if (foot.NbPoints() > 0 && foot.LowerDistance() < 1e-6) {
        mk.Add(r, E);
        added++;
        break;
      }
    }
  }
  if (added != (int)picks.size()) return -1;
  mk.Build();
  if (!mk.IsDone() || !BRepCheck_Analyzer(mk.Shape()).IsValid()) return -1;
  GProp_GProps g;
  BRepGProp::VolumeProperties(mk.Shape(), g);
  return g.Mass();
}
#endif

class SolidFilletTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_FilletEdgeRadius = DEFAULT_FILLET_EDGE_RADIUS;
  }
  ObjectHeader *AddBox(double x0, double y0, double z0, double dx, double dy, double dz) {
    const double corner[3] = {x0, y0, z0}, extent[3] = {dx, dy, dz};
    return AddKernelObject(ag_sh_box_pts(corner, extent));
  }
  // A click on the edge through p in the perspective view, where no other
  // edge lies behind it; the chooser between the edge and its twin takes
  // the first.
  static std::vector<std::string> PickEdge(double x, double y, double z) {
    const double p[3] = {x, y, z};
    return {ClickAt("Perspective", p), "key Enter"};
  }
  // The volume at the relative tolerance 1e-5: the integrator's own error
  // stays far below the fillet's fitted corners (3e-5 over the eight
  // corners of the twelve-edge box), and finer requests cost seconds on the
  // spherical corners under the sanitizers.
  static double CoarseVolume(AG_OB *sh) {
    AG_OB *copy = ag_ob_copy(sh);
    AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, (AG_SHELL *)copy);
    double c[3], v = -1, ce, ve;
    if (ag_volume_centroid(part, 1e-5, c, &v, &ce, &ve) > 1) v = -1;
    AG_OB *p = part;
    ag_ob_delete(&p);
    return v;
  }
  CommandRun Fillet(const std::vector<std::vector<double>> &edges, const std::string &radius) {
    std::vector<std::string> in = {"FltE"};
    for (const std::vector<double> &e : edges)
      for (const std::string &s : PickEdge(e[0], e[1], e[2])) in.push_back(s);
    in.push_back("enter");
    in.push_back(radius);
    return Run(in);
  }
};

TEST_F(SolidFilletTest, BoxEdgesFilletToTheirExactVolumes) {
  const double q = 1 - M_PI / 4;
  struct Case {
    const char *name;
    std::vector<std::vector<double>> edges;
    double volume;
  } cases[] = {
      {"one edge", {{5, 0, 0}}, 1000 - 10 * q},
      {"three edges at a corner", {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}}, 1000 - 27 * q - (1 - M_PI / 6)},
      // Every edge: the inner box, six slabs, twelve quarter cylinders
      // and eight sphere octants.
      {"all twelve edges",
       {{5, 0, 0}, {5, 10, 0}, {5, 0, 10}, {5, 10, 10}, {0, 5, 0}, {10, 5, 0}, {0, 5, 10}, {10, 5, 10},
        {0, 0, 5}, {10, 0, 5}, {0, 10, 5}, {10, 10, 5}},
       512 + 6 * 64 + 24 * M_PI + 4 * M_PI / 3},
  };
  for (const Case &c : cases) {
    AddBox(0, 0, 0, 10, 10, 10);
    CommandRun r = Fillet(c.edges, "1");
    EXPECT_TRUE(r.Printed("Choose edges to fillet - (press return when done)")) << r.Text();
    EXPECT_TRUE(r.Printed("Radius<1> "));
    ASSERT_EQ(r.created.size(), 1u) << c.name << ": code " << ag_fil_last_report()->code << " at "
                                    << ag_fil_stage_name(ag_fil_last_report()->stage) << "\n"
                                    << r.Text();
    ASSERT_EQ(r.deleted.size(), 1u) << c.name;
    AG_OB *s = r.Object(0);
    EXPECT_NEAR(CoarseVolume(s), c.volume, 1e-4) << c.name;
#if ZT_HAVE_OCCT
    // OCCT's fillet of the same edges meets the formula as well.
    EXPECT_NEAR(OcctFilletVolume(BRepPrimAPI_MakeBox(10, 10, 10).Shape(), c.edges, 1), c.volume,
                1e-9 * c.volume)
        << c.name << ": OCCT";
#endif
    EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0) << c.name;
    EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_BROKEN, EDGE_MARK_HIGHLIGHT), 0) << c.name;
    UnhighlightAllAgObjects();
    InCommand([&] { DeleteHeader(r.created[0]); });
  }
}

TEST_F(SolidFilletTest, AFilletTooLargeForTheSlabLeavesItAsItWas) {
  ObjectHeader *h = AddBox(0, 0, 0, 10, 10, 1);
  AG_OB *before = GetHeaderAgObject(h);
  CommandRun r = Fillet({{5, 0, 0}}, "2");
  EXPECT_TRUE(r.created.empty()) << r.Text();
  EXPECT_TRUE(r.deleted.empty());
  EXPECT_EQ(GetHeaderAgObject(h), before);
  EXPECT_NEAR(ShellVolume(before), 100, 1e-9);
  // The kernel says where it stopped.
  const AG_FIL_REPORT *report = ag_fil_last_report();
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report->code, 0);
  EXPECT_STRNE(ag_fil_stage_name(report->stage), "");
  // The radius typed is kept for the next run.
  EXPECT_EQ(g_FilletEdgeRadius, 2.0);
}

TEST_F(SolidFilletTest, EdgesOfTwoSolidsAreRefusedAndTheRadiusIsKept) {
  AddBox(0, 0, 0, 4, 4, 4);
  AddBox(8, 0, 0, 4, 4, 4);
  CommandRun two = Fillet({{2, 0, 0}, {10, 0, 0}}, "1");
  EXPECT_TRUE(two.Printed("Can only fillet the edges of one solid at a time.")) << two.Text();
  EXPECT_TRUE(two.Printed("You selected edges from 2 or more different solids."));
  EXPECT_FALSE(two.Printed("Radius"));
  EXPECT_TRUE(two.created.empty());
}


TEST_F(SolidFilletTest, TheTopRimOfACylinder) {
  // A closed convex edge across the side's seam: the fillet is the
  // convex rim of a cylinder of radius R (a quarter torus), the result
  // closed and clean.
  const double R = 5, r = 1;
  const double V = 250 * M_PI - 2 * M_PI * r * r * (R * (1 - M_PI / 4) - r * (5.0 / 6 - M_PI / 4));
  EXPECT_NEAR(V, 778.9574334, 1e-6);
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 10};
  AG_OB *cyl = nullptr;
  ASSERT_EQ(ag_con_cylinder(B, T, R, 1, &cyl), 0);
  AddKernelObject(cyl);
  const std::vector<double> rim = {R * cos(-1.0), R * sin(-1.0), 10};
  CommandRun run = Fillet({rim}, "1");
  ASSERT_EQ(run.created.size(), 1u) << "code " << ag_fil_last_report()->code << " at "
                                    << ag_fil_stage_name(ag_fil_last_report()->stage) << "\n"
                                    << run.Text();
  AG_OB *s = run.Object(0);
  // The quarter torus is fitted at the command's tolerance 0.01: the
  // volume within a tenth of that over the fillet's area (0.046; 0.0097
  // measured), where a lost or doubled face would be off by units.
  const double area = M_PI * r * (M_PI * (R - r) + 2 * r);
  EXPECT_NEAR(CoarseVolume(s), V, 0.1 * FILLET_EDGE_FIT_TOL * area);
  EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0);
  EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_BROKEN, EDGE_MARK_HIGHLIGHT), 0);
  UnhighlightAllAgObjects();
#if ZT_HAVE_OCCT
  const double peer = OcctFilletVolume(BRepPrimAPI_MakeCylinder(R, 10).Shape(), {rim}, r);
  EXPECT_NEAR(peer, V, 1e-5 * V) << "OCCT";
#endif
}

TEST_F(SolidFilletTest, TheCrossingEdgeOfTwoEqualCylinders) {
  // Two cylinders of radius 1 and length 4 crossing at right angles:
  // their union's edges are the halves of the two ellipses in x = y and
  // x = -y, four of them meeting at each of (0, 0, 1) and (0, 0, -1).  One
  // of them filleted (r = 0.1) has no corner to end in there: OCCT's
  // volume, or a failure that leaves the union as it was.
  const double X0[3] = {-2, 0, 0}, X1[3] = {2, 0, 0}, Y0[3] = {0, -2, 0}, Y1[3] = {0, 2, 0};
  AG_OB *cx = nullptr, *cy = nullptr, *u = nullptr;
  ASSERT_EQ(ag_con_cylinder(X0, X1, 1, 1, &cx), 0);
  ASSERT_EQ(ag_con_cylinder(Y0, Y1, 1, 1, &cy), 0);
  ASSERT_EQ(ag_bool_union(cx, cy, &u), 0);
  ag_ob_delete(&cx);
  ag_ob_delete(&cy);
  ASSERT_TRUE(u);
  ObjectHeader *h = AddKernelObject(u);
  AG_OB *before = GetHeaderAgObject(h);
  AG_OB *copy = ag_ob_copy(before);
  // On the half ellipse through (t, t, sqrt(1 - t^2)), 0 < t < 1.
  const double t = 0.5;
  const std::vector<double> at = {t, t, sqrt(1 - t * t)};
  CommandRun run = Fillet({at}, "0.1");
  EXPECT_TRUE(run.Printed("Radius<1> ")) << "the edge was picked\n" << run.Text();
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  double peer = -1;
#if ZT_HAVE_OCCT
  const TopoDS_Shape ox =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(-2, 0, 0), gp_Dir(1, 0, 0)), 1, 4).Shape();
  const TopoDS_Shape oy =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, -2, 0), gp_Dir(0, 1, 0)), 1, 4).Shape();
  peer = OcctFilletVolume(BRepAlgoAPI_Fuse(ox, oy).Shape(), {at}, 0.1);
  printf("OCCT, the crossing edge r = 0.1: %s %.6f\n", peer > 0 ? "V =" : "failed", peer);
#endif
  if (run.created.empty()) {
    // A failure by name, the union untouched.
    EXPECT_TRUE(run.deleted.empty());
    EXPECT_EQ(GetHeaderAgObject(h), before);
    EXPECT_EQ(ag_compare(before, copy), 0);
    EXPECT_NE(rep->code, 0);
    EXPECT_STRNE(ag_fil_stage_name(rep->stage), "");
    // A corner the fillet cannot type names its vertex.
    if (rep->stage == AG_FIL_STAGE_CORNER_TYPE) {
      EXPECT_GT(rep->vertex, 0);
    }
    printf("ours: code %d at %s\n", rep->code, ag_fil_stage_name(rep->stage));
  } else {
    // A result: closed, clean, and of OCCT's volume where OCCT makes one.
    ASSERT_EQ(run.created.size(), 1u);
    AG_OB *s = run.Object(0);
    EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_NAKED, EDGE_MARK_HIGHLIGHT), 0);
    EXPECT_EQ(WalkProblemEdges(s, EDGE_TEST_BROKEN, EDGE_MARK_HIGHLIGHT), 0);
    UnhighlightAllAgObjects();
    if (peer > 0) {
      EXPECT_NEAR(CoarseVolume(s), peer, 1e-4 * peer);
    }
  }
  ag_ob_delete(&copy);
}

TEST_F(SolidFilletTest, AnEdgeBetweenCoplanarFacesLeavesTheSolidAsItWas) {
  // Two boxes side by side: their union's top is two faces in one plane,
  // the edge between them no crease to fillet.
  const double c0[3] = {0, 0, 0}, c1[3] = {5, 0, 0}, e[3] = {5, 10, 10};
  AG_OB *u = nullptr;
  AG_SHELL *a = ag_sh_box_pts(c0, e), *b = ag_sh_box_pts(c1, e);
  ASSERT_EQ(ag_bool_union(a, b, &u), 0);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
  ASSERT_TRUE(u);
  ObjectHeader *h = AddKernelObject(u);
  AG_OB *before = GetHeaderAgObject(h);
  AG_OB *copy = ag_ob_copy(before);
  CommandRun r = Fillet({{5, 5, 10}}, "1");
  EXPECT_TRUE(r.Printed("Radius<1> ")) << "the edge was picked\n" << r.Text();
  EXPECT_TRUE(r.created.empty()) << r.Text();
  EXPECT_TRUE(r.deleted.empty());
  EXPECT_EQ(GetHeaderAgObject(h), before);
  EXPECT_EQ(ag_compare(before, copy), 0);
  ag_ob_delete(&copy);
  // The kernel names the stage and the edge: no crease at the scan.
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->code, 1);
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_SCAN);
  EXPECT_EQ(rep->edge, 0);
}

TEST_F(SolidFilletTest, OneHundredEdgesAreTheMost) {
  // A prism over a 51-gon (153 edges): the middles of its bottom and top
  // edges are picked in turn.  The pick ends by itself at the hundredth
  // edge and asks for the radius; a hundred-and-first click meets the
  // radius prompt, never the edge pick.
  const int n = 51;
  const double R = 5, H = 10;
  AG_CURVE *loop = nullptr;
  std::vector<std::array<double, 3>> P(n);
  for (int k = 0; k < n; k++) P[k] = {5 + R * cos(2 * M_PI * k / n), 5 + R * sin(2 * M_PI * k / n), 0};
  for (int k = 0; k < n; k++) {
    AG_SPLINE *seg = ag_bld_line_bs(P[k].data(), P[(k + 1) % n].data(), 3);
    if (!loop) loop = ag_crv_from_bs(seg);
    else ag_crv_add_bs(loop, seg);
  }
  ag_crv_set_form(loop);
  int st = 0;
  AG_FACE *base = ag_face_planar_crv(loop, 0.01, 1e-6, &st);
  ag_ob_delete_as(&loop);
  ASSERT_TRUE(base) << st;
  const double up[3] = {0, 0, H};
  AG_SHELL *prism = ag_face_extrude_sh(&base, up);
  ASSERT_TRUE(prism);
  ObjectHeader *h = AddKernelObject(prism);
  AG_OB *before = GetHeaderAgObject(h);
  AG_OB *copy = ag_ob_copy(before);
  // The picks, each a click and the chooser's first (the edge, not its
  // twin).
  std::vector<std::string> picks;
  for (int k = 0; k < n && picks.size() < 2 * 101; k++) {
    const std::array<double, 3> &a = P[k], &b = P[(k + 1) % n];
    const double bottom[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0};
    const double top[3] = {bottom[0], bottom[1], H};
    for (const double *q : {bottom, top}) {
      if (picks.size() == 2 * 101) break;
      picks.push_back(ClickAt("Perspective", q));
      picks.push_back("key Enter");
    }
  }
  const auto count_pick_prompts = [](const CommandRun &r) {
    int c = 0;
    for (const std::string &line : r.console)
      if (line.find("Choose edges to fillet") != std::string::npos) c++;
    return c;
  };
  // A hundred picks, then a hundred-and-first click, which the radius
  // prompt takes as its first point, and a typed radius the kernel refuses
  // at once (not above twice the tolerance): nothing is built.
  std::vector<std::string> in = {"FltE"};
  in.insert(in.end(), picks.begin(), picks.begin() + 2 * 100);
  in.push_back(picks[2 * 100]);
  in.push_back("0.01");
  CommandRun r = Run(in);
  EXPECT_EQ(count_pick_prompts(r), 100) << r.Text();
  EXPECT_TRUE(r.Printed("Radius<1> "));
  EXPECT_FALSE(r.Printed("Duplicate object selected."));
  EXPECT_TRUE(r.created.empty());
  EXPECT_TRUE(r.deleted.empty());
  EXPECT_EQ(GetHeaderAgObject(h), before);
  EXPECT_EQ(ag_compare(before, copy), 0);
  // The kernel was asked, with the typed radius.
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->code, 1);
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_INPUT);
  EXPECT_EQ(rep->radius, 0.01);
  ag_ob_delete(&copy);
}

}  // namespace
