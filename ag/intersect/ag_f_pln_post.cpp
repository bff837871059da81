/* ag_f_pln_post.cpp: the parameter curve on a surface of a 3D curve lying
 * on it, made span by span: each span of the curve is placed on one patch
 * of the surface and pulled into that patch's (u, v) plane, and the pieces
 * are joined into one parameter spline. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xcs.h"
#include "ag/ag_xss.h"
#include "ag_o_ring.h"

/* Parameter tolerance of the patch test and depth of the pull's fitter. */
#define AG_PLN_POST_PARAM_TOL 1e-10
#define AG_PLN_POST_DEPTH 8

/* (u, v) of P on srf: 1, or 0 when neither inversion locates it. */
static int locate(AG_SURFACE *srf, const double *P, double tol, double *uv, int *status) {
  double Q[3] = {P[0], P[1], P[2]};
  if (ag_pt_on_srf_uv(srf, Q, &uv[0], &uv[1], tol, status)) return 1;
  if (*status) return 0;
  return ag_pt_on_bs_srf(srf, P, uv, status) && !*status;
}

/* 1 when the interval [a, b] widened by tol holds x, or, in a closed
 * direction of period per, x moved by one period (a point on the seam is
 * located at either end). */
static int in_run(double x, double a, double b, double per, double tol) {
  if (x >= a - tol && x <= b + tol) return 1;
  if (per <= 0.0) return 0;
  return (x + per >= a - tol && x + per <= b + tol) || (x - per >= a - tol && x - per <= b + tol);
}

/* 1 when uv lies in the span at srf's cursor widened by tol. */
static int in_span(AG_SURFACE *srf, const double *uv, double tol) {
  AG_SNODE *n = srf->node;
  double d[4];
  if (!n || !n->unext || !n->vnext || ag_srf_domain(srf, d) != 0) return 0;
  // A direction counts as closed by its form or, at this point, when the
  // two sides of the domain meet there.
  double P0[3], P1[3];
  const int cu = srf->formu > 0 || (ag_eval_srf_pt(d[0], uv[1], srf, P0) >= 0 &&
                                    ag_eval_srf_pt(d[2], uv[1], srf, P1) >= 0 &&
                                    ag_v_dist(P0, P1, 3) <= AG_XSS_TOL);
  const int cv = srf->formv > 0 || (ag_eval_srf_pt(uv[0], d[1], srf, P0) >= 0 &&
                                    ag_eval_srf_pt(uv[0], d[3], srf, P1) >= 0 &&
                                    ag_v_dist(P0, P1, 3) <= AG_XSS_TOL);
  srf->node = n;  // the evaluations move the cursor
  const double pu = cu ? d[2] - d[0] : 0.0, pv = cv ? d[3] - d[1] : 0.0;
  return in_run(uv[0], *n->u, *n->unext->u, pu, tol) &&
         in_run(uv[1], *n->v, *n->vnext->v, pv, tol);
}

int ag_bez_span_patch(AG_SURFACE *srf, AG_SPLINE *bez, double tol, int *status) {
  *status = 0;
  double d[2];
  if (!srf || !bez || ag_bs_domain(bez, d) != 0) return 0;
  const double at[3] = {0.25, 0.75, 1.0};
  double uv[3][2];
  for (int k = 0; k < 3; k++) {
    double P[3];
    if (ag_eval_crv_pt(d[0] + at[k] * (d[1] - d[0]), bez, P) < 0) return 0;
    if (!locate(srf, P, tol, uv[k], status)) return 0;
  }
  // One patch must hold all three points; a point on a patch boundary may
  // have been given the neighbouring span, so each point's span is tried.
  for (int k = 0; k < 3; k++) {
    ag_find_srf_span(uv[k][0], uv[k][1], srf);
    int all = 1;
    for (int j = 0; j < 3 && all; j++) all = in_span(srf, uv[j], AG_PLN_POST_PARAM_TOL);
    if (all) return 1;
  }
  return 0;
}

AG_SPLINE *ag_pln_post_pcrv(AG_OB *srf, AG_SPLINE *bez, double tol, int *flag) {
  *flag = -1;
  AG_SPLINE *out = nullptr;
  const int rc = ag_pcrv_from_crv(srf, bez, -HUGE_VAL, nullptr, nullptr, HUGE_VAL, nullptr,
                                  nullptr, tol, AG_PLN_POST_DEPTH, &out);
  // A failed fit's stand-in would be a curve off the surface: none.
  if (rc < 0) ag_ob_delete_as(&out);
  if (out) *flag = 1;
  return out;
}

/* The parameter spline of one span on the patch holding it: null when
 * the span lies on no single patch or cannot be pulled (*status set on a
 * kernel error). */
static AG_SPLINE *span_pcrv(AG_SURFACE *srf, AG_SPLINE *bez, double tol, int *status) {
  if (!ag_bez_span_patch(srf, bez, tol, status)) return nullptr;
  AG_SURFACE *patch = ag_srf_span_bibez(srf, nullptr, status);
  if (!patch || *status) {
    ag_ret_bibez(&patch);
    return nullptr;
  }
  patch->mbk_hanger = srf->mbk_hanger;
  int flag = 0;
  AG_SPLINE *p = ag_pln_post_pcrv(patch, bez, tol, &flag);
  patch->mbk_hanger = nullptr;
  ag_ret_bibez(&patch);
  return p;
}

AG_CURVE *ag_f_pln_post(double tol, AG_SURFACE *srf, AG_CURVE **out, AG_CURVE *crv,
                        int *status) {
  *status = 0;
  if (out) *out = nullptr;
  if (!srf || !crv || !crv->bs0 || crv->dim != 3) return nullptr;
  AG_SPLINE *ring = nullptr;
  int ok = 1;
  AG_SPLINE *bs = crv->bs0;
  do {
    AG_CNODE *keep = bs->node;
    for (AG_CNODE *X = bs->node0; ok && X != bs->noden; X = X->next) {
      if (!(*X->next->t > *X->t)) continue;
      bs->node = X;
      AG_SPLINE *bez = ag_bs_bez_span(bs, nullptr);
      AG_SPLINE *p = bez ? span_pcrv(srf, bez, tol, status) : nullptr;
      ag_ret_bez(&bez);
      if (!p) {
        ok = 0;
        break;
      }
      if (ring) ag_ring_link(p, ring, (AG_SPLINE *)nullptr);
      if (!ring) ring = p;
    }
    bs->node = keep;
    bs = bs->next;
  } while (ok && bs != crv->bs0);
  if (!ok || !ring) {
    ag_ob_ring_delete(&ring);
    return nullptr;
  }
  AG_CURVE *pieces = ag_crv_from_bs(ring);
  AG_SPLINE *one = pieces ? ag_crv_to_bs(pieces) : nullptr;
  if (pieces)
    ag_db_crv(&pieces);
  else
    ag_ob_ring_delete(&ring);
  AG_CURVE *res = one ? ag_crv_from_bs(one) : nullptr;
  if (!res) {
    ag_ob_ring_delete(&one);
    *status = 1;
    return nullptr;
  }
  if (out) *out = res;
  return res;
}
