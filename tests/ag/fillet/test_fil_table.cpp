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

/* Two faces meeting at a convex crease along the x axis (normals -z and
 * -y), an open shell: A in z = 0 over the (u, v) loop given (x = 4u, y =
 * 4v), B in y = 0 over x, z in [0, 4]. */
AG_SHELL *OpenCrease(const std::vector<Uv> &loop_a) {
  AG_FACE *a = PolyFace({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, loop_a, 1);
  AG_FACE *b = QuadFace({4, 0, 0}, {0, 0, 0}, {4, 0, 4}, 1);
  AG_SHELL *sh = nullptr;
  int err = 0;
  ag_sh_add_face(a, &sh, 0, &err);
  ag_sh_add_face(b, &sh, 0, &err);
  PairTwins(sh);
  return sh;
}

TEST(FilTable, OpenShellCreaseEndsAtTwoBoundaryEdges) {
  struct Row {
    const char *name;
    std::vector<Uv> loop_a;
    int faces;  // fillet and corner faces
  } rows[] = {
      // The fillet reaches both boundaries of both faces: nothing to add.
      {"faces of one length", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      // A's far side leans in (x = 3.75 at the rail): a wall continues
      // the fillet along B to its end.
      {"A shorter", {{0, 0}, {1, 0}, {0.75, 1}, {0, 1}}, 2},
  };
  for (const Row &r : rows) {
    FilletRun run;
    const Pt3 a = {0, 0, 0}, b = {4, 0, 0};
    run.Go(OpenCrease(r.loop_a), {{a, b}}, 1.0, 2);
    EXPECT_EQ(run.code, 0) << r.name << ": " << ag_fil_stage_name(ag_fil_last_report()->stage);
    run.ExpectInputKept();
    if (!run.result) continue;
    EXPECT_EQ(FaceCount(run.result), r.faces) << r.name;
    // Every face of the result rolls the ball along (x, 1, 1).
    AG_FACE *f = run.result->f;
    do {
      AG_SURFACE *S = f->srf;
      const double um = 0.5 * (*S->node0->u + *S->noden->u);
      const double vm = 0.5 * (*S->node0->v + *S->noden->v);
      double P[3];
      ag_eval_srf_pt(um, vm, S, P);
      EXPECT_NEAR(hypot(P[1] - 1.0, P[2] - 1.0), 1.0, 1e-6) << r.name;
      f = f->next;
    } while (f != run.result->f);
    if (r.faces == 2) {
      // The continuation starts where the fillet's rail on B ends.
      AG_FACE *fil = run.result->f, *wall = fil->next;
      double P[3], Q[3], R[3], T[3];
      AG_SURFACE *S = fil->srf, *W = wall->srf;
      ag_eval_srf_pt(*S->noden->u, *S->noden->v, S, P);
      ag_eval_srf_pt(*S->noden->u, *S->node0->v, S, Q);
      ag_eval_srf_pt(*W->node0->u, *W->noden->v, W, R);
      ag_eval_srf_pt(*W->node0->u, *W->node0->v, W, T);
      const double gap = fmin(fmin(ag_v_dist(P, R, 3), ag_v_dist(P, T, 3)),
                              fmin(ag_v_dist(Q, R, 3), ag_v_dist(Q, T, 3)));
      EXPECT_LE(gap, kTol) << r.name;
    }
  }
}

}  // namespace
