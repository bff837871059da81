// Faces swept into closed shells and the surfaces they stand on: the six
// faces of a box with every edge twinned and V - E + F = 2, the
// orientation flag against the sweep, rings of side faces around holes,
// a circular face's one side face, refusals that leave the face with the
// caller, and the extrusion surface against its definition.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* Each edge has a twin that names it back, and exactly one of the two
 * holds the 3D curve. */
void ExpectClosed(AG_SHELL *sh) {
  for (AG_TEDGE *te : ShellEdges(sh)) {
    ASSERT_NE(te->twin, nullptr);
    EXPECT_EQ(te->twin->twin, te);
    EXPECT_NE(te->twin, te);
    EXPECT_EQ((te->edge != nullptr) + (te->twin->edge != nullptr), 1);
  }
  EXPECT_EQ(ag_check(sh), 0);
}

TEST(Extrude, BoxFromARectangle) {
  for (double sign : {1.0, -1.0}) {
    AG_FACE *face = QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0});  // normal +z
    const double vec[3] = {0, 0, 3 * sign};
    ShellPtr sh(ag_face_extrude_sh(&face, vec));
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(FaceCount(sh.get()), 6);
    EXPECT_EQ(sh->outer, sign > 0 ? -1 : 1);
    ExpectClosed(sh.get());
    // Euler: vertices are the distinct 3D edge ends.
    int edges = 0;
    const int verts = VertexCount(sh.get(), &edges);
    EXPECT_EQ(verts - edges + FaceCount(sh.get()), 2);
    EXPECT_EQ(edges, 12);
    const AG_MMBOX *box = ag_box(sh.get());
    EXPECT_NEAR(box->min[2], sign > 0 ? 0 : -3, 1e-12);
    EXPECT_NEAR(box->max[2], sign > 0 ? 3 : 0, 1e-12);
    EXPECT_NEAR(box->max[0], 2, 1e-12);
    // Twins meet on the same 3D points.
    for (AG_TEDGE *te : ShellEdges(sh.get())) {
      double d[2], uv[2], A[3], B[3];
      ag_domain(te->pedge, d);
      const double t = 0.3 * d[0] + 0.7 * d[1];
      ag_eval1_0(t, te->pedge, uv);
      ag_eval_srf_pt(uv[0], uv[1], ag_te_face(te)->srf, A);
      ag_eval1_0(te->revedge ? -t : t, ag_te_edge(te), B);
      for (int c = 0; c < 3; c++) EXPECT_NEAR(A[c], B[c], 1e-12);
    }
  }
}

TEST(Extrude, HoleGivesASecondRing) {
  AG_FACE *face = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  // A clockwise hole with its own 3D lines.
  const double q[4][2] = {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}};
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    const double *a = q[k], *b = q[(k + 1) % 4];
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, LineCurve({a[0], a[1], 0}, {b[0], b[1], 0}, 0, 1),
                             0, 0, -1, 1, LineCurve({a[0], a[1]}, {b[0], b[1]}, 0, 1), 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *hole = ag_bld_bnd(nullptr, face->ob, face, 1, first);
  ag_bnd_set_box(hole);
  ag_bnd_set_box(face->ob);
  const double vec[3] = {0, 0, 1};
  ShellPtr sh(ag_face_extrude_sh(&face, vec));
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(FaceCount(sh.get()), 2 + 4 + 4);
  ExpectClosed(sh.get());
}

TEST(Extrude, RefusalsLeaveTheFace) {
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  AG_FACE *f = face.get();
  const double tiny[3] = {0, 0, 1.5e-6}, ok[3] = {0, 0, 1};
  EXPECT_EQ(ag_face_extrude_sh(&f, tiny), nullptr);
  EXPECT_EQ(f, face.get());
  // Larger edge tolerances everywhere raise the bound to twice the
  // smallest of them.
  for (AG_TEDGE *te : FaceEdges(face.get())) te->e_tol = te->pe_tol = 1e-5;
  const double short_vec[3] = {0, 0, 1.5e-5}, long_vec[3] = {0, 0, 3e-5};
  EXPECT_EQ(ag_face_extrude_sh(&f, short_vec), nullptr);
  EXPECT_EQ(f, face.get());
  AG_FACE *g = face.get();
  ShellPtr sh(ag_face_extrude_sh(&g, long_vec));
  EXPECT_NE(sh, nullptr);
  EXPECT_EQ(g, nullptr);
  face.release();
  // Twins are refused, and so is a face with a loop of no 3D curves.
  ShellPtr cube(CubeShell());
  AG_FACE *c = ag_face_copy(cube->f, 0);
  AG_TEDGE *te = c->ob->te0;
  te->twin = te->next;
  AG_FACE *cc = c;
  EXPECT_EQ(ag_face_extrude_sh(&cc, ok), nullptr);
  EXPECT_EQ(cc, c);
  te->twin = nullptr;
  for (AG_TEDGE *e : FaceEdges(c)) ag_ob_delete_as(&e->edge);
  EXPECT_EQ(ag_face_extrude_sh(&cc, ok), nullptr);
  EXPECT_EQ(cc, c);
  ag_db_face(&c);
  AG_FACE *none = nullptr;
  EXPECT_EQ(ag_face_extrude_sh(&none, ok), nullptr);
  EXPECT_EQ(ag_face_extrude_sh(nullptr, ok), nullptr);
}

TEST(Extrude, CircularFaceHasOneSideFace) {
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const double Q1[3] = {0.8, 0.5, 0}, Q2[3] = {0.5, 0.8, 0}, Q3[3] = {0.2, 0.5, 0};
  int st = 0;
  AG_CURVE *edge = ag_crv_arc_3pt(Q1, Q2, Q3, 3, &st);
  AG_CURVE *pedge = ag_crv_arc_3pt(Q1, Q2, Q3, 2, &st);
  ASSERT_NE(edge, nullptr);
  ASSERT_NE(pedge, nullptr);
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
  ag_bnd_set_box(bnd);
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd);
  const double vec[3] = {0, 0, 2};
  ShellPtr sh(ag_face_extrude_sh(&face, vec));
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(FaceCount(sh.get()), 3);
  AG_FACE *side = sh->f->next->next;
  const std::vector<AG_TEDGE *> e = FaceEdges(side);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[1]->twin, e[3]);
  EXPECT_EQ(e[3]->twin, e[1]);
  EXPECT_EQ(sh->outer, -1);
  ExpectClosed(sh.get());
}

TEST(Extrude, SurfaceAlongTheVector) {
  SplinePtr bs(MakeSpline(3, 2, {0, 0, 1, 2, 2}, {0, 0, 0, 1, 2, 0, 2, 0, 1, 3, 1, 1}));
  const double dir[3] = {0, 0.6, 0.8};
  struct Row {
    double t0, t1, lo, hi;
  } rows[] = {{0, 5, 0, 5}, {5, 2, 2, 5}, {3, 3, 0, 1}};
  for (const Row &r : rows) {
    AG_SURFACE *srf = ag_srf_rul_ln(bs.get(), dir, 2.5, r.t0, r.t1);
    ASSERT_NE(srf, nullptr);
    double d[4];
    ag_srf_domain(srf, d);
    EXPECT_EQ(d[1], r.lo);
    EXPECT_EQ(d[3], r.hi);
    for (double u : {0.0, 0.7, 1.3, 2.0})
      for (double f : {0.0, 0.4, 1.0}) {
        double P[3], C[3];
        ag_eval_srf_pt(u, r.lo + f * (r.hi - r.lo), srf, P);
        ag_eval1_0(u, bs.get(), C);
        for (int c = 0; c < 3; c++) EXPECT_NEAR(P[c], C[c] + f * 2.5 * dir[c], 1e-12);
      }
    ag_db_srf(&srf);
  }
  EXPECT_EQ(ag_srf_rul_ln(nullptr, dir, 1, 0, 1), nullptr);
}

}  // namespace
