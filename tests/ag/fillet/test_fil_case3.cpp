/* test_fil_case3.cpp: two convex fillets of a notch's top edges ending on
 * the notch's concave inner edge at one point: the corner closed by a
 * three-sided patch bounded by the bridge across the top face and the two
 * fillets' end rows. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag_fil_sfsf.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_ssx.h"
#include "ag_test_util.h"
#include "fil_shapes.h"

namespace {

/* A copy of face's surface moved by d along its outward normal. */
AG_SURFACE *Moved(AG_FACE *face, double d) {
  double u[2], v[2], P[3], N[3];
  ag_srf_get_domain(face->srf, u, v);
  ag_eval2_pt_nrm(0.5 * (u[0] + u[1]), 0.5 * (v[0] + v[1]), face->srf, 1, P, N);
  if (face->flipnorm) ag_v_neg(N, N, 3);
  AG_SURFACE *s = ag_srf_copy(face->srf, nullptr);
  double D[3];
  ag_v_scale(d, N, D, 3);
  ag_translate(s, D);
  return s;
}

/* The convex fillet of radius r between faces a and b as a piece of e. */
bool AddFillet(AG_FIL_EDGE *e, AG_FACE *a, AG_FACE *b, double r) {
  AG_FIL_CTX ctx = {};
  ctx.srf_a = a->srf;
  ctx.srf_b = b->srf;
  ctx.off_a = Moved(a, -r);
  ctx.off_b = Moved(b, -r);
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
  bool ok = false;
  AG_XOO_SEG *s = ctx.segs;
  if (!status && s && s->srf) {
    AG_FIL_SIDE *sides = nullptr;
    AG_TEDGE *ta = ag_bld_te(nullptr, nullptr, nullptr, ag_crv_from_bs(s->rail_a), 1e-6, 0, 1,
                             0, ag_crv_from_bs(s->pcrv_a), 1e-6, nullptr);
    AG_TEDGE *tb = ag_bld_te(nullptr, nullptr, nullptr, ag_crv_from_bs(s->rail_b), 1e-6, 0, 1,
                             0, ag_crv_from_bs(s->pcrv_b), 1e-6, nullptr);
    s->rail_a = s->rail_b = s->pcrv_a = s->pcrv_b = nullptr;
    ag_sh_edge_node(&sides, nullptr, nullptr, nullptr, a, ta, 0, 0);
    ag_sh_edge_node(&sides, nullptr, nullptr, nullptr, b, tb, 0, 1);
    AG_FIL_FACE *ff = nullptr;
    ag_sh_vtx_node(&ff, ag_face_from_srf(s->srf), 0, sides);
    s->srf = nullptr;
    ok = ag_sh_chain_node(&e->pieces, e, a, b, ff) != nullptr;
  }
  ag_db_xoo_segs(&ctx.segs);
  ag_ob_delete_as(&ctx.off_a);
  ag_ob_delete_as(&ctx.off_b);
  return ok;
}

/* The record of the scan whose run joins A and B (in either order). */
AG_FIL_EDGE *RecordBetween(AG_FIL_EDGE *ring, const double *A, const double *B) {
  AG_FIL_EDGE *e = ring;
  do {
    double P[3], Q[3];
    ag_fil_edge_end(e, 0, P, nullptr);
    ag_fil_edge_end(e, 1, Q, nullptr);
    if ((ag_v_dist(P, A, 3) < 1e-9 && ag_v_dist(Q, B, 3) < 1e-9) ||
        (ag_v_dist(P, B, 3) < 1e-9 && ag_v_dist(Q, A, 3) < 1e-9))
      return e;
    e = e->next;
  } while (e != ring);
  return nullptr;
}

AG_FACE *FaceOf(AG_FIL_EDGE *e, int twin) {
  AG_TEDGE *te = e->sides->te;
  if (twin) te = te->twin;
  return te->owner->owner;
}

}  // namespace

TEST(FilCase3, NotchTopFilletsEndingOnTheInnerEdge) {
  // Equal radii end at one point (a three-sided patch); unequal ones at two
  // points of the inner edge, the edge's piece between them a fourth side.
  const double radii[2][2] = {{1, 1}, {1, 0.5}};
  for (const double *rr : radii) {
    SCOPED_TRACE(rr[1]);
    const std::vector<Xy> poly = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};
    ShellPtr notch(PrismShell(poly, 10));
    ASSERT_TRUE(notch);
    AG_FIL_EDGE *ring = nullptr;
    AG_SHELL *copy = nullptr;
    int vcount = 0, status = 0;
    const double r = 1;
    ASSERT_EQ(ag_sh_loop_scan(notch.get(), 0, nullptr, &r, &ring, &vcount, &copy, &status), 0);
    const double V[3] = {5, 5, 10}, A[3] = {10, 5, 10}, B[3] = {5, 10, 10}, C[3] = {5, 5, 0};
    AG_FIL_EDGE *e0 = RecordBetween(ring, V, A), *e1 = RecordBetween(ring, V, B),
                *e2 = RecordBetween(ring, V, C);
    ASSERT_TRUE(e0 && e1 && e2);
    EXPECT_EQ(e2->cls, AG_FIL_CONCAVE);
    e2->selected = 0;
    e2->radius = 0;
    // The top face is the one both top edges share.
    AG_FACE *top = FaceOf(e0, 0) == FaceOf(e1, 0) || FaceOf(e0, 0) == FaceOf(e1, 1) ? FaceOf(e0, 0)
                                                                                    : FaceOf(e0, 1);
    AG_FACE *w0 = FaceOf(e0, 0) == top ? FaceOf(e0, 1) : FaceOf(e0, 0);
    AG_FACE *w1 = FaceOf(e1, 0) == top ? FaceOf(e1, 1) : FaceOf(e1, 0);
    e1->radius = rr[1];
    ASSERT_TRUE(AddFillet(e0, top, w0, rr[0]));
    ASSERT_TRUE(AddFillet(e1, top, w1, rr[1]));
    double P[3];
    ag_fil_edge_end(e0, 0, P, nullptr);
    const int vid = ag_v_dist(P, V, 3) < 1e-9 ? e0->vid0 : e0->vid1;
    AG_FIL_VTX *vtxs = nullptr;
    ag_sh_pair_node(&vtxs, vid, 3, nullptr);
    const int rc = ag_xoo_seg_case3(copy, 1e-6, vtxs, ring, vtxs, &status);
    EXPECT_EQ(rc, 0) << (ag_fil_last_report()->step ? ag_fil_last_report()->step : "");
    if (rc == 0) {
      ASSERT_TRUE(vtxs->patches && vtxs->patches->face);
      AG_FIL_FACE *pf = vtxs->patches;
      ASSERT_TRUE(pf->sides);
      EXPECT_EQ(pf->sides->face, top);
      // The three corners: where the fillets meet the inner edge and their
      // ends on the top face.
      const double corners[4][3] = {
          {5, 5, 10 - rr[0]}, {5, 5, 10 - rr[1]}, {5, 5 - rr[0], 10}, {5 - rr[1], 5, 10}};
      for (const double *Q : corners)
        EXPECT_EQ(ag_face_pt_on_te(Q, pf->face, 1e-5, nullptr, nullptr, nullptr), 1)
            << Q[0] << " " << Q[1] << " " << Q[2];
    }
    ag_fil_vtxs_free(&vtxs);
    ag_fil_edges_free(&ring);
    ag_ob_delete_as(&copy);
  }
}
