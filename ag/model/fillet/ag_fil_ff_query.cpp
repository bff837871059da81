/* ag_fil_ff_query.cpp: the face and curve tests of the face/face fillet's
 * trimming (a face's neighbours, a closed rail that encloses a face's
 * holes, a curve running along a face's edge, two curves coinciding in a
 * direction), the rails of a segment oriented for trimming, and the end
 * plane of the fillet's extension.  Not here: the worker and entries. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_fil_ff.h"

namespace {

/* The 3D curve of a tedge, or its twin's. */
AG_CURVE *te_curve(AG_TEDGE *te) {
  if (te->edge) return te->edge;
  return te->twin ? te->twin->edge : nullptr;
}

// A null object or another kind of record gives 0, which ag_crv_coincide_dir rejects because it
// works only in two or three dimensions.
int ob_dim(AG_OB *ob) {
  if (!ob) return 0;
  if (ob->rec == AG_ID_SPLINE) return static_cast<AG_SPLINE *>(ob)->dim;
  if (ob->rec == AG_ID_CURVE) return static_cast<AG_CURVE *>(ob)->dim;
  return 0;
}

/* The point of c2 nearest P: its point and derivative there. */
bool foot_on(AG_OB *c2, const double *P, double *Q, double *D) {
  double t = 0;
  if (ag_pt_param(c2, P, &t) < 0) return false;
  return ag_eval_pt_crv_d1(t, c2, Q, D) >= 0;
}

// Calls fn on the tedges of the face, boundary by boundary, and stops with true as soon as fn
// returns true. The next links are read after fn returns, so fn must not unlink or delete the
// tedge it is given.
template <class F>
bool each_te(AG_FACE *face, F fn) {
  AG_BOUNDARY *b = face ? face->ob : nullptr;
  if (b) do {
      AG_TEDGE *te = b->te0;
      if (te) do {
          if (fn(b, te)) return true;
          te = te->next;
        } while (te && te != b->te0);
      b = b->next;
    } while (b && b != face->ob);
  return false;
}

}  // namespace

// A twin counts only when its boundary belongs to a different face, so a seam, whose two tedges
// lie on the same face, does not make a neighbour.
int ag_face_has_nbr(AG_FACE *face) {
  return each_te(face, [&](AG_BOUNDARY *, AG_TEDGE *te) {
           AG_TEDGE *tw = te->twin;
           return tw && tw->owner && tw->owner->owner && tw->owner->owner != face;
         })
             ? 1
             : 0;
}

// Returns 1 when the curves coincide and run the same way, -1 when they coincide and run opposite
// ways, 0 otherwise. The middle of c1 settles the direction; the ends and then n inner points of
// c1 must agree with it.
int ag_crv_coincide_dir(AG_OB *c1, AG_OB *c2, int n, double tol) {
  const int dim = ob_dim(c1);
  if ((dim != 2 && dim != 3) || ob_dim(c2) != dim) return 0;
  double d1[2], d2[2];
  if (ag_domain(c1, d1) < 0 || ag_domain(c2, d2) < 0) return 0;
  double P[3] = {0, 0, 0}, T[3] = {0, 0, 0}, Q[3] = {0, 0, 0}, S[3] = {0, 0, 0};
  const double tm = 0.5 * (d1[0] + d1[1]);
  if (ag_eval_pt_crv_d1(tm, c1, P, T) < 0 || !foot_on(c2, P, Q, S)) return 0;
  if (ag_v_dist(P, Q, dim) > tol) return 0;
  const int dir = ag_v_dot(T, S, dim) > 0 ? 1 : -1;
  // The ends, paired by the direction, with tangents that agree.
  double A0[3] = {0}, A1[3] = {0}, B0[3] = {0}, B1[3] = {0};
  double TA0[3] = {0}, TA1[3] = {0}, TB0[3] = {0}, TB1[3] = {0};
  if (ag_eval_pt_crv_d1(d1[0], c1, A0, TA0) < 0 || ag_eval_pt_crv_d1(d1[1], c1, A1, TA1) < 0 ||
      ag_eval_pt_crv_d1(d2[0], c2, B0, TB0) < 0 || ag_eval_pt_crv_d1(d2[1], c2, B1, TB1) < 0)
    return 0;
  // The ends must match too: the nearest-point tests alone would also accept a c1 that covers just
  // a part of a longer c2.
  if (dir == 1) {
    if (ag_v_dist(A0, B0, dim) > tol || ag_v_dist(A1, B1, dim) > tol) return 0;
    if (ag_v_dot(TA0, TB0, dim) < 0 || ag_v_dot(TA1, TB1, dim) < 0) return 0;
  } else {
    if (ag_v_dist(A0, B1, dim) > tol || ag_v_dist(A1, B0, dim) > tol) return 0;
    if (ag_v_dot(TA0, TB1, dim) > 0 || ag_v_dot(TA1, TB0, dim) > 0) return 0;
  }
  for (int i = 1; i <= n; i++) {
    // Evenly spaced inner points, without the ends already tested: with n = 10 over the range 0 to
    // 11, t takes the values 1 to 10.
    const double t = ((n + 1 - i) * d1[0] + i * d1[1]) / (n + 1);
    if (ag_eval_pt_crv_d1(t, c1, P, T) < 0 || !foot_on(c2, P, Q, S)) return 0;
    if (ag_v_dist(P, Q, dim) > tol) return 0;
    const double dot = ag_v_dot(T, S, dim);
    if ((dir == 1 && dot < 0) || (dir == -1 && dot > 0)) return 0;
  }
  return dir;
}

// Finds the tedge that bs follows in the tedge's own direction. With revedge 1 the tedge runs
// against its curve, so there bs must oppose the curve (-1). A bs that lies on the edge but runs
// against the tedge is not a match.
AG_TEDGE *ag_face_te_on_bs(AG_FACE *face, AG_OB *bs, double tol) {
  if (!face || !bs || (bs->rec != AG_ID_SPLINE && bs->rec != AG_ID_CURVE))
    return nullptr;
  AG_TEDGE *found = nullptr;
  each_te(face, [&](AG_BOUNDARY *, AG_TEDGE *te) {
    AG_CURVE *c = te_curve(te);
    if (!c) return false;
    const int dir = ag_crv_coincide_dir(bs, c, 10, tol);
    if ((te->revedge == 1 && dir == -1) || (te->revedge != 1 && dir == 1)) {
      found = te;
      return true;
    }
    return false;
  });
  return found;
}

// One matching spline piece of crv is enough, but that piece must cover an edge curve from end to
// end.
int ag_face_crv_on_edge(AG_FACE *face, AG_CURVE *crv, double tol) {
  if (!face || !crv || !crv->bs0) return 0;
  AG_SPLINE *bs = crv->bs0;
  do {
    if (ag_face_te_on_bs(face, bs, tol)) return 1;
    bs = bs->next;
  } while (bs && bs != crv->bs0);
  return 0;
}

// Builds a temporary loop from copies of the rail, so the caller keeps rail and prail. Zero means
// either not enclosing or not decidable; status is set only when the edge pass fails.
int ag_face_rail_encloses(AG_FACE *face, AG_CURVE *rail, AG_CURVE *prail, int *status) {
  if (!face || !face->srf || !rail || !prail || !rail->bs0 || !prail->bs0) return 0;
  double P0[3], P1[3], Q0[3] = {0, 0, 0}, Q1[3] = {0, 0, 0};
  ag_crv_end_pt(rail, 0, P0);
  ag_crv_end_pt(rail, 1, P1);
  ag_crv_end_pt(prail, 0, Q0);
  ag_crv_end_pt(prail, 1, Q1);
  // The rail must close in the parameter plane as well as in space: one that runs once round a
  // periodic surface meets itself in 3D, but its parameter ends lie a period apart.
  if (ag_v_dist(P0, P1, 3) > 1e-6 || ag_v_dist(Q0, Q1, 2) > 1e-10) return 0;
  AG_CURVE *c = static_cast<AG_CURVE *>(ag_ob_copy(rail));
  AG_CURVE *p = static_cast<AG_CURVE *>(ag_ob_copy(prail));
  AG_TEDGE *te = (c && p) ? ag_bld_te(nullptr, nullptr, nullptr, c, 0.0, 0, -1, 0, p, 0.0, nullptr)
                          : nullptr;
  if (!te) {
    ag_db_crv(&c);
    ag_db_crv(&p);
    return 0;
  }
  int st = 0;
  ag_sh_edge_pass(te, te, face->srf, &st);
  if (st) {
    if (status) *status = st;
    ag_ob_delete(reinterpret_cast<AG_OB **>(&te));
    return 0;
  }
  AG_BOUNDARY *loop = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
  if (!loop) {
    ag_ob_delete(reinterpret_cast<AG_OB **>(&te));
    return 0;
  }
  ag_box(loop);
  // Counter-clockwise (orientation 0): the loop bounds material.
  int result = ag_bnd_orient(loop) == 0 ? 1 : 0;
  // The first boundary is taken as the outer one and the rest as holes; without holes the
  // orientation alone decides.
  if (result && face->ob && face->ob->next != face->ob) {
    for (AG_BOUNDARY *b = face->ob->next; b != face->ob && result; b = b->next) {
      // The start of its first parameter curve stands for the whole hole. A hole without such a
      // point counts as not enclosed, as does a point lying on the rail itself.
      double uv[3] = {0, 0, 0}, d[2];
      AG_TEDGE *first = b->te0;
      if (!first || !first->pedge || ag_domain(first->pedge, d) < 0 ||
          ag_eval_pt_crv(d[0], first->pedge, uv) < 0) {
        result = 0;
        break;
      }
      int on = 0;
      if (ag_pt_in_bnd(uv[0], uv[1], loop->te0, 1, &on) != 1 || on) result = 0;
    }
  }
  ag_ob_delete(reinterpret_cast<AG_OB **>(&loop));
  return result;
}

// Corners run round the patch: 0 is first u and first v, 1 last u and first v, 2 last u and last
// v, 3 first u and last v. The caller owns the returned plane.
AG_SURFACE *ag_fil_end_plane(AG_SURFACE *srf, int corner, double d) {
  if (!srf || !srf->node0 || !srf->noden || corner < 0 || corner > 3) return nullptr;
  const bool last_u = corner == 1 || corner == 2, last_v = corner >= 2;
  const double u = last_u ? *srf->noden->u : *srf->node0->u;
  const double v = last_v ? *srf->noden->v : *srf->node0->v;
  double P[3], Su[3], Sv[3], tu[3], tv[3], c[3];
  if (ag_eval2_1(u, v, srf, P, Su, Sv) < 0) return nullptr;
  const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
  if (lu < AG_FIL_END_MIN || lv < AG_FIL_END_MIN) return nullptr;
  ag_v_scale(1.0 / lu, Su, tu, 3);
  ag_v_scale(1.0 / lv, Sv, tv, 3);
  // Turns tu so that it points out of the fillet at the start corners, as it already does at the
  // last u.
  if (corner == 0 || corner == 3) ag_v_neg(tu, tu, 3);
  ag_v_cross(tu, tv, c);
  // Both tangents have unit length, so this length is the sine of their angle; near zero they are
  // parallel and span no plane.
  if (ag_v_len(c, 3) < AG_FIL_END_MIN) return nullptr;
  double Q0[3], Q1[3], Q2[3];
  // With d = 2 the plane reaches 6 to either side of the corner along tv and 20 outwards along tu.
  ag_v_add_s(P, -3.0 * d, tv, Q0, 3);
  ag_v_add_s(Q0, 10.0 * d, tu, Q1, 3);
  ag_v_add_s(P, 3.0 * d, tv, Q2, 3);
  return ag_srf_pln_3pt(Q0, Q1, Q2);
}

// On success the caller owns both returned copies; on failure both outputs are null if given. The
// copies run so that the surface normal crossed with the rail's tangent points away from the other
// rail, which leaves the fillet strip on the right.
int ag_fil_seg_rails(AG_FIL_CTX *ctx, AG_XOO_SEG *seg, int side, AG_SPLINE **rail,
                     AG_SPLINE **pcrv) {
  if (rail) *rail = nullptr;
  if (pcrv) *pcrv = nullptr;
  if (!ctx || !seg || !seg->rail_a || !seg->rail_b || !rail || !pcrv) return 0;
  AG_SPLINE *mine = side ? seg->rail_b : seg->rail_a, *mine_p = side ? seg->pcrv_b : seg->pcrv_a;
  AG_SURFACE *S = side ? ctx->srf_b : ctx->srf_a;
  if (!mine_p || !S) return 0;
  const double t0 = *seg->rail_a->node0->t, t1 = *seg->rail_a->noden->t;
  // Samples a tenth of the way in, at t = 1 for a range of 0 to 10, because rails that meet at an
  // end would leave D zero there. The same t serves both rails and their parameter curves, so
  // these must share one range.
  const double t = 0.9 * t0 + 0.1 * t1;
  double PA[3], TA[3], PB[3], TB[3];
  if (ag_eval_pt_crv_d1(t, seg->rail_a, PA, TA) < 0 || ag_eval_pt_crv_d1(t, seg->rail_b, PB, TB) < 0)
    return 0;
  double uva[2], uvb[2];
  int st = 0;
  // Seeds from the parameter curves.
  double qa[3] = {0, 0, 0}, qb[3] = {0, 0, 0};
  if (seg->pcrv_a) ag_eval_pt_crv(t, seg->pcrv_a, qa);
  if (seg->pcrv_b) ag_eval_pt_crv(t, seg->pcrv_b, qb);
  uva[0] = qa[0], uva[1] = qa[1], uvb[0] = qb[0], uvb[1] = qb[1];
  if (ag_pt_on_bs_srf(ctx->srf_a, PA, uva, &st) != 1 || st) return 0;
  if (ag_pt_on_bs_srf(ctx->srf_b, PB, uvb, &st) != 1 || st) return 0;
  const double *uv = side ? uvb : uva;
  double X[3], N[3], W[3], D[3];
  if (ag_eval_srf_nrm_d1(uv[0], uv[1], S, X, N) < 0) return 0;
  ag_v_cross(N, side ? TB : TA, W);
  if (side)
    ag_v_sub(PA, PB, D, 3);
  else
    ag_v_sub(PB, PA, D, 3);
  AG_SPLINE *r = ag_bs_copy(mine, nullptr, nullptr);
  AG_SPLINE *p = ag_bs_copy(mine_p, nullptr, nullptr);
  if (!r || !p) {
    ag_db_bs(&r);
    ag_db_bs(&p);
    return 0;
  }
  // With N along z and the tangent along x, W points along y; another rail on the +y side gives a
  // positive product, so the copies are reversed. Both turn together to stay matched in parameter.
  if (ag_v_dot(D, W, 3) > 0) {
    ag_bs_reverse(r);
    ag_bs_reverse(p);
  }
  *rail = r;
  *pcrv = p;
  return 1;
}
