/* ag_extend_pc.cpp: the pieces that extend an open curve at one end by a
 * length (the end span's polynomial carried on, or an arc of the end's
 * circle of curvature), the extrusion of a curve into a ruled surface, and
 * the ascending comparison of parameters.  The extend entry points that
 * join such pieces to a curve are in extend02.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"

int ag_dbl_cmp_asc(const void *a, const void *b) {
  const double x = *static_cast<const double *>(a), y = *static_cast<const double *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

/* The piece as the result: a ring of one, checked when checking is on. */
static int extpc_finish(AG_SPLINE *piece, AG_SPLINE **out) {
  piece->next = piece->prev = piece;
  piece->node = piece->node0;
  ag_bs_changed(piece);
  AG_OB *ob = piece;
  const int rc = ag_result_check(&ob);
  *out = static_cast<AG_SPLINE *>(ob);
  return rc;
}

/* The start node of the last span of bs (the last node before noden
 * whose knot is below noden's). */
static AG_CNODE *extpc_last_span(AG_SPLINE *bs) {
  AG_CNODE *nd = bs->noden;
  if (!nd || !nd->t) return nullptr;
  const double *tn = nd->t;
  for (nd = nd->prev; nd && nd->t && (nd->t == tn || *nd->t == *tn); nd = nd->prev) {
  }
  return nd;
}

/* The span at the cursor of bs as an independent one-span spline on the
 * span's own knots. */
static AG_SPLINE *extpc_span_copy(AG_SPLINE *bs, AG_CNODE *start) {
  if (!start || !start->next || !start->t) return nullptr;
  AG_CNODE *keep = bs->node;
  bs->node = start;
  AG_CNODE *end = start->next;
  while (end->next && end->t == start->t) end = end->next;
  const double a = *start->t, b = end->t ? *end->t : a;
  AG_SPLINE *bez = ag_bs_bez_span(bs, nullptr);
  bs->node = keep;
  if (!bez) return nullptr;
  AG_SPLINE *copy = ag_bs_copy(bez, nullptr, nullptr);
  ag_ret_bez(&bez);
  if (!copy) return nullptr;
  double d[2];
  if (ag_bs_domain(copy, d) == 0 && (d[0] != a || d[1] != b) && b > a) ag_bs_reparam(copy, a, b);
  copy->ctype = 0;
  return copy;
}

int ag_extend_crv_span(AG_CURVE *crv, double length, int end, AG_SPLINE **piece) {
  if (!piece) return -1;
  *piece = nullptr;
  if (!crv || !crv->bs0) return -2;
  if (!(length > AG_BS_KNOT_TOL)) return -3;
  double dom[2];
  if (ag_domain(crv, dom) != 0) return -4;
  const int at_end = end != 0;
  const double t = at_end ? dom[1] : dom[0];
  double P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
  const int ev = at_end ? ag_eval1_1_left(t, crv, P, D) : ag_eval1_1(t, crv, P, D);
  if (ev < 0) return -5;
  const double speed = ag_v_len(D, crv->dim < 3 ? crv->dim : 3);
  if (speed <= ag_mach_eps) return -6;
  const double dt = length / speed;
  AG_SPLINE *bs = at_end ? crv->bs0->prev : crv->bs0;
  AG_SPLINE *span = extpc_span_copy(bs, at_end ? extpc_last_span(bs) : bs->node0);
  if (!span) return at_end ? -10 : -9;
  AG_SPLINE *keep = nullptr;
  if (at_end) {
    if (ag_bs_set_end_t(span, t + dt) != 1) {
      ag_db_bs(&span);
      return -7;
    }
    AG_SPLINE *before = ag_bs_split(span, t);
    if (before && before != span) {
      ag_db_bs(&before);
      keep = span;
    } else {
      ag_db_bs(&span);
    }
  } else {
    if (ag_bs_set_start_t(span, t - dt) != 1) {
      ag_db_bs(&span);
      return -8;
    }
    AG_SPLINE *before = ag_bs_split(span, t);
    if (before && before != span) keep = before;
    // The split links the part before into span's ring; cut it out first.
    if (keep) {
      span->next->prev = span->prev;
      span->prev->next = span->next;
      span->next = span->prev = span;
    }
    ag_db_bs(&span);
  }
  if (!keep) return -9;
  return extpc_finish(keep, piece);
}

int ag_extend_crv_arc(AG_CURVE *crv, double length, int end, AG_SPLINE **piece) {
  if (!piece) return -1;
  *piece = nullptr;
  if (!crv || length == 0.0) return -2;
  if (!(length > AG_BS_KNOT_TOL)) return -3;
  double dom[2];
  if (!crv->bs0 || ag_domain(crv, dom) != 0) return -4;
  const int at_end = end != 0;
  const double t = at_end ? dom[1] : dom[0];
  double P[3] = {0, 0, 0}, T[3] = {0, 0, 0}, K[3] = {0, 0, 0};
  if (crv->dim != 3 || ag_eval1_geom(t, crv, at_end ? -1 : 1, P, T, K) < 0) return -4;
  const double k = ag_v_len(K, 3);
  AG_SPLINE *bs = nullptr;
  if (k * length <= AG_EXT_ARC_MIN_TURN) {
    // No curvature worth an arc: the straight continuation.
    double Q[3];
    ag_v_add_s(P, at_end ? length : -length, T, Q, 3);
    bs = at_end ? ag_bld_line_bs(P, Q, 3) : ag_bld_line_bs(Q, P, 3);
    if (!bs) return -7;
  } else {
    double a = k * length;
    if (a >= 2.0 * AG_PI) return -8;
    if (!at_end) a = -a;
    const double r = 1.0 / k;
    double N[3], M[3], E[3];
    ag_v_scale(1.0 / k, K, N, 3);
    ag_v_add_comb(P, r * sin(0.5 * a), T, r * (1.0 - cos(0.5 * a)), N, M, 3);
    ag_v_add_comb(P, r * sin(a), T, r * (1.0 - cos(a)), N, E, 3);
    int st = 0;
    bs = at_end ? ag_bs_circle_bld(P, M, E, 3, &st) : ag_bs_circle_bld(E, M, P, 3, &st);
    if (!bs) return -6;
  }
  if (at_end) {
    ag_bs_reparam(bs, t, t + length);
  } else {
    ag_bs_reparam(bs, t - length, t);
  }
  return extpc_finish(bs, piece);
}

int ag_extrude_crv(AG_OB *crv, const double *dir, double dist, AG_OB **result) {
  if (!result) return -1;
  *result = nullptr;
  if (!crv || !dir || ag_dim(crv) != 3) return -2;
  double u[3];
  ag_v_copy(dir, u, 3);
  if (!(fabs(dist) >= AG_EXTRUDE_MIN_DIST) || ag_v_unit(u, 3) != 1) return -3;
  AG_SPLINE *bs = nullptr;
  if (ag_ob_to_bs(crv, &bs) < 0 || !bs) {
    ag_db_bs(&bs);
    return -4;
  }
  ag_bs_normalize(bs, 1, 1, 1, AG_EXTRUDE_MIN_DIST);
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  const double hi = fabs(dist) > 10.0 * tol ? fabs(dist) : 10.0 * tol;
  AG_SURFACE *srf = ag_srf_rul_ln(bs, u, dist, 0.0, hi);
  ag_db_bs(&bs);
  if (!srf) return -5;
  AG_OB *res = srf;
  if (!ag_is_smooth(srf)) {
    AG_SHELL *sh = ag_srf_to_sh(&srf);
    if (!sh) {
      ag_ob_delete_as(&srf);
      return -5;
    }
    res = sh;
  }
  const int rc = ag_result_check(&res);
  *result = res;
  return rc;
}
