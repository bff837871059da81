/* test_fil_case1.cpp: the corner of three convex fillets on a box corner:
 * fillets made by the rolling-ball fillet of each face pair, the corner
 * closed by a spherical triangle about the ball at its feet, each fillet
 * cut back to a circular end there; a fillet too short to meet the others
 * makes the handler fail with a report naming the vertex and the step. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag_fil_sfsf.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_mass.h"
#include "ag/ag_ssx.h"
#include "ag_test_util.h"
#include "topo_fixtures.h"

namespace {

const double kPi = 3.14159265358979323846;

/* A square face of side 10 in the plane through origin o spanned by e1,
 * e2 (normal e1 x e2), and that plane moved by d along the normal. */
struct Wall {
  Pt3 o, e1, e2;
  Pt3 At(double a, double b, double d = 0) const {
    Pt3 n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
             e1[0] * e2[1] - e1[1] * e2[0]};
    Pt3 p;
    for (int i = 0; i < 3; i++) p[i] = o[i] + a * e1[i] + b * e2[i] + d * n[i];
    return p;
  }
  AG_SURFACE *Srf(double l1, double l2, double d = 0) const {
    return PlanePatch(At(0, 0, d), At(l1, 0, d), At(0, l2, d));
  }
};

/* The fillet of radius r between two walls (convex: offsets inward) as a
 * piece record of edge e with its fillet face and the two rails. */
AG_FIL_PIECE *FilletPiece(AG_FIL_PIECE **ring, AG_FIL_EDGE *e, AG_FACE *fa, AG_FACE *fb,
                          const Wall &wa, const Wall &wb, const double *la, const double *lb,
                          double r) {
  AG_FIL_CTX ctx = {};
  ctx.srf_a = wa.Srf(la[0], la[1]);
  ctx.srf_b = wb.Srf(lb[0], lb[1]);
  ctx.off_a = wa.Srf(la[0], la[1], -r);
  ctx.off_b = wb.Srf(lb[0], lb[1], -r);
  ctx.xtol = 1e-6;
  ctx.ftol = 1e-6;
  int status = 0;
  AG_SSX_WORK work;
  AG_XSS_HEADER xh;
  ag_fil_ssx(&ctx, nullptr, &work, &xh, &status);
  ag_db_xss_segs(&work);
  ag_db_xss_data(&xh);
  if (!status) ag_fil_entry(&ctx, 1, 0.05, &status);
  if (!status) ag_fil_bld_srfs(&ctx, 0, &status);
  AG_FIL_PIECE *piece = nullptr;
  AG_XOO_SEG *s = ctx.segs;
  if (!status && s && s->srf) {
    AG_FIL_SIDE *sides = nullptr;
    AG_TEDGE *ta = ag_bld_te(nullptr, nullptr, nullptr, ag_crv_from_bs(s->rail_a), 1e-6, 0, 1,
                             0, ag_crv_from_bs(s->pcrv_a), 1e-6, nullptr);
    AG_TEDGE *tb = ag_bld_te(nullptr, nullptr, nullptr, ag_crv_from_bs(s->rail_b), 1e-6, 0, 1,
                             0, ag_crv_from_bs(s->pcrv_b), 1e-6, nullptr);
    s->rail_a = s->rail_b = s->pcrv_a = s->pcrv_b = nullptr;
    ag_sh_edge_node(&sides, nullptr, nullptr, nullptr, fa, ta, 0, 0);
    ag_sh_edge_node(&sides, nullptr, nullptr, nullptr, fb, tb, 0, 1);  // rail B runs with u
    AG_FIL_FACE *ff = nullptr;
    ag_sh_vtx_node(&ff, ag_face_from_srf(s->srf), 0, sides);
    s->srf = nullptr;
    piece = ag_sh_chain_node(ring, e, fa, fb, ff);
  }
  ag_db_xoo_segs(&ctx.segs);
  ag_ob_delete_as(&ctx.srf_a);
  ag_ob_delete_as(&ctx.srf_b);
  ag_ob_delete_as(&ctx.off_a);
  ag_ob_delete_as(&ctx.off_b);
  return piece;
}

/* The corner (10, 10, 10) of the box [0, 10]^3 with its three convex
 * edges filleted with radius r; len_yz shortens the faces of the Y/Z
 * fillet along x. */
struct Corner {
  Wall X{{10, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Wall Y{{0, 10, 0}, {0, 0, 1}, {1, 0, 0}};
  Wall Z{{0, 0, 10}, {1, 0, 0}, {0, 1, 0}};
  AG_FACE *fx, *fy, *fz;
  AG_FIL_EDGE *edges = nullptr;
  AG_FIL_VTX *vtxs = nullptr;
  bool ok = true;
  Corner(double r, double len_yz = 10) {
    fx = ag_face_from_srf(X.Srf(10, 10));
    fy = ag_face_from_srf(Y.Srf(10, 10));
    fz = ag_face_from_srf(Z.Srf(10, 10));
    // Y spans z then x, Z spans x then y: len_yz cuts both along x.
    const double full[2] = {10, 10}, ys[2] = {10, len_yz}, zs[2] = {len_yz, 10};
    struct Pair {
      AG_FACE *a, *b;
      const Wall *wa, *wb;
      const double *la, *lb;
    } pairs[3] = {{fx, fy, &X, &Y, full, full}, {fy, fz, &Y, &Z, ys, zs}, {fz, fx, &Z, &X, full, full}};
    for (int k = 0; k < 3; k++) {
      AG_FIL_EDGE *e = ag_fil_edge_node(&edges, AG_FIL_CONVEX, 1, 2 + k, 1, r, nullptr, nullptr,
                                        nullptr, 1, 0, -1, 0, nullptr);
      ok = ok && e &&
           FilletPiece(&e->pieces, e, pairs[k].a, pairs[k].b, *pairs[k].wa, *pairs[k].wb,
                       pairs[k].la, pairs[k].lb, r);
    }
    ag_sh_pair_node(&vtxs, 1, 1, nullptr);
  }
  ~Corner() {
    ag_fil_edges_free(&edges);
    ag_fil_vtxs_free(&vtxs);
    ag_ob_delete_as(&fx);
    ag_ob_delete_as(&fy);
    ag_ob_delete_as(&fz);
  }
};

}  // namespace

TEST(FilCase1, BoxCornerClosedBySphericalTriangle) {
  const double r = 1.5;
  Corner c(r);
  ASSERT_TRUE(c.ok);
  int status = 0;
  ASSERT_EQ(ag_xoo_seg_case1(nullptr, 1e-6, c.vtxs, c.edges, c.vtxs, &status), 0)
      << (ag_fil_last_report()->step ? ag_fil_last_report()->step : "");
  EXPECT_EQ(status, 0);
  ASSERT_TRUE(c.vtxs->patches);
  AG_FACE *tri = c.vtxs->patches->face;
  ASSERT_TRUE(tri);
  const double K[3] = {10 - r, 10 - r, 10 - r};
  double area = 0, err = 0;
  ASSERT_LE(ag_face_area(tri, 1e-4, 1e-6, &area, &err), 1);
  EXPECT_NEAR(area, kPi * r * r / 2, 1e-4);
  // The triangle's normal points out of the box.
  double ur[2], vr[2], P[3], N[3];
  ag_srf_get_domain(tri->srf, ur, vr);
  ag_eval2_pt_nrm(0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1]), tri->srf, 1, P, N);
  if (tri->flipnorm) ag_v_neg(N, N, 3);
  for (int i = 0; i < 3; i++) EXPECT_GT(N[i], 0);
  // Each fillet now ends in a quarter arc about K, between two feet, and
  // its rails end at those feet.
  AG_FIL_EDGE *e = c.edges;
  do {
    AG_FACE *f = e->pieces->fface->face;
    double u[2], v[2];
    ag_srf_get_domain(f->srf, u, v);
    int ends_on_ball = 0;
    for (double ue : u) {
      bool on = true;
      for (int j = 0; j <= 4; j++) {
        double Q[3];
        ag_eval2_0(ue, v[0] + (v[1] - v[0]) * j / 4, f->srf, Q);
        on = on && fabs(ag_v_dist(Q, K, 3) - r) < 1e-9;
        // On the sphere: the cut end is the arc between the feet.
      }
      ends_on_ball += on;
    }
    EXPECT_EQ(ends_on_ball, 1);
    for (AG_FIL_SIDE *s = e->pieces->fface->sides;; s = s->next) {
      double d[2], A[3], B[3];
      ag_domain(s->new_te->edge, d);
      ag_eval1_0(d[0], s->new_te->edge, A);
      ag_eval1_0_left(d[1], s->new_te->edge, B);
      EXPECT_TRUE(fabs(ag_v_dist(A, K, 3) - r) < 1e-9 || fabs(ag_v_dist(B, K, 3) - r) < 1e-9);
      if (s->next == e->pieces->fface->sides) break;
    }
    e = e->next;
  } while (e != c.edges);
}

TEST(FilCase1, FilletsThatDoNotMeetFail) {
  // The fillet of the Y and Z faces stops at x = 5, short of the corner.
  Corner c(1, 5);
  ASSERT_TRUE(c.ok);
  int status = 0;
  EXPECT_EQ(ag_xoo_seg_case1(nullptr, 1e-6, c.vtxs, c.edges, c.vtxs, &status), 1);
  EXPECT_FALSE(c.vtxs->patches);
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_CORNER);
  EXPECT_EQ(rep->vertex, 1);
  EXPECT_EQ(rep->handler, 1);
  ASSERT_TRUE(rep->step);
  EXPECT_STREQ(rep->step, "case 1: rails do not meet");
}
