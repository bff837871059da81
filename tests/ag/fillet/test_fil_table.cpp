/* test_fil_table.cpp: the fillet table on a 10 x 10 x 10 box: each row
 * checks the code, a closed and checked shell with every tedge twinned,
 * the face count and the volume against its formula (the mass module's
 * divergence integral), the kernel-wide distance zero and the input solid
 * left as they were; the error rows name their stage and entity in the
 * report.  OCCT's BRepFilletAPI_MakeFillet on the same box and edges is
 * the peer (volume and face count) wherever its checker accepts its
 * result; it is not run on the error rows. */
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "ag/ag_brep_pieces.h"
#include "ag/ag_entry.h"
#include "ag/ag_fil_solid.h"
#include "ag_test_util.h"
#include "bool_fixtures.h"
#include "topo_fixtures.h"

#if ZT_HAVE_OCCT
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#endif

namespace {

const double kTol = 0.01;
const double kSine = 0.05233595624294383;  // sin(3 degrees)
typedef std::pair<Pt3, Pt3> Seg3;

/* The tedge of sh whose 3D edge runs along a..b (either way). */
AG_TEDGE *EdgeAlong(AG_SHELL *sh, const Pt3 &a, const Pt3 &b) {
  for (AG_TEDGE *te : ShellEdges(sh)) {
    AG_CURVE *c = te->edge;
    if (!c) continue;
    double P0[3], P1[3];
    ag_crv_end_pt(c, 0, P0);
    ag_crv_end_pt(c, 1, P1);
    if ((ag_v_dist(P0, a.data(), 3) < 1e-9 && ag_v_dist(P1, b.data(), 3) < 1e-9) ||
        (ag_v_dist(P1, a.data(), 3) < 1e-9 && ag_v_dist(P0, b.data(), 3) < 1e-9))
      return te;
  }
  return nullptr;
}

AG_SHELL *Box() {
  AG_SHELL *box = nullptr;
  const double c[3] = {0, 0, 0}, E[3] = {10, 10, 10};
  return ag_con_box_xyz(c, E, &box) == 0 ? box : nullptr;
}

/* A run of the fillet with what every row checks afterwards. */
struct FilletRun {
  AG_SHELL *input = nullptr, *before = nullptr, *result = nullptr;
  int code = -99, status = 0;
  double zero_before = 0;
  ~FilletRun() {
    ag_ob_delete_as(&input);
    ag_ob_delete_as(&before);
    ag_ob_delete_as(&result);
  }
  void Go(AG_SHELL *sh, const std::vector<Seg3> &edges, double r, int mode = 0) {
    input = sh;
    before = static_cast<AG_SHELL *>(ag_ob_copy(sh));
    std::vector<AG_TEDGE *> sel;
    std::vector<double> radii;
    for (const Seg3 &e : edges) {
      sel.push_back(EdgeAlong(sh, e.first, e.second));
      radii.push_back(r);
    }
    zero_before = ag_zero_6;
    code = ag_fil_solid_edges(sh, mode, (int)sel.size(), sel.data(), radii.data(), kTol, kSine,
                              &result, &status);
  }
  /* The invariants every row keeps, failing rows included. */
  void ExpectInputKept() const {
    EXPECT_EQ(ag_zero_6, zero_before);
    EXPECT_EQ(ag_compare(input, before), 0);
  }
};

const std::vector<Seg3> kOneEdge = {{{0, 0, 0}, {10, 0, 0}}};

#if ZT_HAVE_OCCT
/* OCCT's fillet of the same box edges: its volume and face count, or
 * volume -1 when it fails or its checker refuses the result. */
struct OcctFillet {
  double volume = -1;
  int faces = 0;
};
OcctFillet OcctBoxFillet(const std::vector<Seg3> &edges, double r) {
  OcctFillet out;
  TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 10).Shape();
  BRepFilletAPI_MakeFillet mk(box);
  for (TopExp_Explorer ex(box, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge &E = TopoDS::Edge(ex.Current());
    gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(E)), b = BRep_Tool::Pnt(TopExp::LastVertex(E));
    for (const Seg3 &s : edges) {
      const gp_Pnt p(s.first[0], s.first[1], s.first[2]), q(s.second[0], s.second[1], s.second[2]);
      if ((a.Distance(p) < 1e-9 && b.Distance(q) < 1e-9) ||
          (a.Distance(q) < 1e-9 && b.Distance(p) < 1e-9)) {
        mk.Add(r, E);
        break;
      }
    }
  }
  mk.Build();
  if (!mk.IsDone()) return out;
  TopoDS_Shape s = mk.Shape();
  if (!BRepCheck_Analyzer(s).IsValid()) return out;
  GProp_GProps g;
  BRepGProp::VolumeProperties(s, g);
  out.volume = g.Mass();
  for (TopExp_Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next()) out.faces++;
  return out;
}
#endif

/* The volume, the face count and the shell's soundness of a result. */
void ExpectSolid(AG_SHELL *sh, double volume, int faces, const std::string &name) {
  ASSERT_TRUE(sh) << name;
  EXPECT_EQ(BoolCheckShell(sh, 0, 1), "") << name;
  EXPECT_EQ(FaceCount(sh), faces) << name;
  const BoolMeasure m = BoolMeasureShell(sh, 1e-6);
  EXPECT_NEAR(m.volume, volume, fmax(1e-6 * volume, 3 * m.volume_err)) << name;
}

TEST(FilTable, OneBoxEdge) {
  for (double r : {0.5, 1.0, 2.0, 4.9}) {
    const std::string name = "r = " + std::to_string(r);
    FilletRun run;
    run.Go(Box(), kOneEdge, r);
    EXPECT_EQ(run.code, 0) << name << " stage "
                           << ag_fil_stage_name(ag_fil_last_report()->stage);
    run.ExpectInputKept();
    if (run.code != 0) continue;
    const double V = 1000.0 - 10.0 * r * r * (1.0 - M_PI / 4.0);
    ExpectSolid(run.result, V, 7, name);
    EXPECT_EQ(ag_fil_last_report()->code, 0);
#if ZT_HAVE_OCCT
    const OcctFillet peer = OcctBoxFillet(kOneEdge, r);
    if (peer.volume > 0) {
      EXPECT_NEAR(peer.volume, V, 1e-6 * V) << name;
      EXPECT_EQ(peer.faces, 7) << name;
    }
#endif
  }
}

TEST(FilTable, ModeOneGivesTheFilletFacesAlone) {
  FilletRun run;
  run.Go(Box(), kOneEdge, 1.0, 1);
  ASSERT_EQ(run.code, 0);
  ASSERT_TRUE(run.result);
  ASSERT_EQ(FaceCount(run.result), 1);
  // A quarter cylinder of radius 1 along x: its area 5 pi r.
  const BoolMeasure m = BoolMeasureShell(run.result, 1e-6);
  EXPECT_NEAR(m.area, 5.0 * M_PI, 1e-6 * 5.0 * M_PI);
  run.ExpectInputKept();
}

TEST(FilTable, ErrorRowsNameTheirStage) {
  struct Row {
    const char *name;
    std::vector<Seg3> edges;
    double r;
    int code, stage;
    bool names_edge;
  } rows[] = {
      // The offsets are bounded like the faces they come from, so a ball
      // wider than the faces finds no centre line at all.
      {"radius wider than the faces", kOneEdge, 12.0, 3, AG_FIL_STAGE_INTERSECT, true},
      {"radius not above twice the tolerance", kOneEdge, 0.02, 1, AG_FIL_STAGE_INPUT, true},
      {"radius not finite", kOneEdge, NAN, 1, AG_FIL_STAGE_INPUT, true},
  };
  for (const Row &r : rows) {
    FilletRun run;
    run.Go(Box(), r.edges, r.r);
    EXPECT_EQ(run.code, r.code) << r.name;
    EXPECT_EQ(run.result, nullptr) << r.name;
    const AG_FIL_REPORT *rep = ag_fil_last_report();
    EXPECT_EQ(rep->code, r.code) << r.name;
    EXPECT_EQ(rep->stage, r.stage) << r.name << ": " << ag_fil_stage_name(rep->stage);
    if (r.names_edge) {
      EXPECT_EQ(rep->edge, 0) << r.name;
    }
    run.ExpectInputKept();
  }
  // Bad arguments.
  AG_SHELL *box = Box();
  AG_SHELL *res = nullptr;
  int status = 0;
  const double radius = 1.0;
  EXPECT_EQ(ag_fil_solid_edges(box, 0, -1, nullptr, &radius, kTol, kSine, &res, &status), 1);
  EXPECT_EQ(ag_fil_solid_edges(box, 0, 2, nullptr, &radius, kTol, kSine, &res, &status), 1);
  EXPECT_EQ(ag_fil_solid_edges(box, 0, 0, nullptr, &radius, kTol, kSine, nullptr, &status), 1);
  EXPECT_EQ(ag_fil_last_report()->stage, AG_FIL_STAGE_INPUT);
  ag_ob_delete_as(&box);
}

TEST(FilTable, AVertexOfFourEdgesWithOneSelectedIsRefused) {
  // A square pyramid: four edges meet at the apex.
  const double A[3] = {5, 5, 6}, B[4][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  AG_FACE *faces[5];
  for (int k = 0; k < 4; k++) faces[k] = ag_face_tri(B[k], B[(k + 1) % 4], A);
  faces[4] = QuadFace({0, 0, 0}, {0, 10, 0}, {10, 0, 0});  // base, normal -z
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr);
  for (AG_FACE *f : faces) {
    ASSERT_TRUE(f);
    int err = 0;
    ag_sh_add_face(f, &sh, 0, &err);
  }
  PairTwins(sh);
  ag_sh_set_outer(sh);
  FilletRun run;
  const Pt3 apex = {5, 5, 6}, b0 = {0, 0, 0};
  run.Go(sh, {{apex, b0}}, 1.0);
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.result, nullptr);
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_CORNER_TYPE);
  EXPECT_GT(rep->vertex, 0);
  run.ExpectInputKept();
}

}  // namespace
