/* ag_f_pln_post.cpp: the parameter curve on a surface of a 3D curve lying
 * on it: fitted in the curve's own parameter where that can be had, else
 * made span by span: each span of the curve is placed on one patch of the
 * surface (cut where it crosses from one patch to the next) and pulled
 * into that patch's (u, v) plane, and the pieces are joined into one
 * parameter spline. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xcs.h"
#include "ag/ag_xss.h"
#include "ag_ffx_int.h"
#include "ag_o_ring.h"

/* Parameter tolerance of the patch test, depth of the pull's fitter, the
 * depth added to a fit stopped at its limit, and the deepest fit tried. */
#define AG_PLN_POST_PARAM_TOL 1e-10
#define AG_PLN_POST_DEPTH 8
#define AG_PLN_POST_DEPTH_STEP 4
#define AG_PLN_POST_DEPTH_MAX 16
/* Cuts of one span at patch boundaries, bisection steps finding a cut,
 * and the least part before a cut (of the span's parameter length). */
#define AG_PLN_POST_CUTS 8
#define AG_PLN_POST_CUT_STEPS 48
#define AG_PLN_POST_CUT_MIN 1e-9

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

/* 1 when uv lies on a side of srf's domain that collapses to a point (a
 * pole, where the inversion's other parameter means nothing). */
static int on_pole(AG_SURFACE *srf, const double *uv) {
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return 0;
  AG_SNODE *keep = srf->node;
  int pole = 0;
  for (int k = 0; k < 2 && !pole; k++)
    for (int side = 0; side < 2 && !pole; side++) {
      const double x = d[k + 2 * side];
      if (fabs(uv[k] - x) > AG_PLN_POST_PARAM_TOL * fmax(1.0, fabs(x))) continue;
      double q0[2], q1[2], P0[3], P1[3];
      q0[k] = q1[k] = x;
      q0[1 - k] = d[1 - k];
      q1[1 - k] = 0.5 * (d[1 - k] + d[3 - k]);
      pole = ag_eval_srf_pt(q0[0], q0[1], srf, P0) >= 0 &&
             ag_eval_srf_pt(q1[0], q1[1], srf, P1) >= 0 && ag_v_dist(P0, P1, 3) <= AG_XSS_TOL;
    }
  srf->node = keep;
  return pole;
}

int ag_bez_span_patch(AG_SURFACE *srf, AG_SPLINE *bez, double tol, int *status) {
  *status = 0;
  double d[2];
  if (!srf || !bez || ag_bs_domain(bez, d) != 0) return 0;
  // The start and the end are tested too: a span crossing into the next
  // patch near either end is not on one patch.  A start on a pole is not
  // (any u names it).
  const double at[5] = {0.25, 0.5, 0.75, 1.0, 0.0};
  double uv[5][2];
  int n = 5;
  for (int k = 0; k < 5; k++) {
    double P[3];
    if (ag_eval_crv_pt(d[0] + at[k] * (d[1] - d[0]), bez, P) < 0) return 0;
    if (!locate(srf, P, tol, uv[k], status)) return 0;
  }
  if (on_pole(srf, uv[4])) n = 4;
  // One patch must hold all the points; a point on a patch boundary may
  // have been given the neighbouring span, so each point's span is tried.
  for (int k = 0; k < n; k++) {
    ag_find_srf_span(uv[k][0], uv[k][1], srf);
    int all = 1;
    for (int j = 0; j < n && all; j++) all = in_span(srf, uv[j], AG_PLN_POST_PARAM_TOL);
    if (all) return 1;
  }
  return 0;
}

AG_SPLINE *ag_pln_post_pcrv(AG_OB *srf, AG_SPLINE *bez, double tol, int *flag) {
  *flag = -1;
  AG_SPLINE *out = nullptr;
  // A span accepted at the depth limit has not met the tolerance: the fit
  // goes deeper, and one that never meets it gives nothing (a failed
  // fit's stand-in would be a curve off the surface: none either).
  int rc = 1;
  for (int depth = AG_PLN_POST_DEPTH; rc == 1 && depth <= AG_PLN_POST_DEPTH_MAX;
       depth += AG_PLN_POST_DEPTH_STEP) {
    ag_ob_delete_as(&out);
    rc = ag_pcrv_from_crv(srf, bez, -HUGE_VAL, nullptr, nullptr, HUGE_VAL, nullptr, nullptr, tol,
                          depth, &out);
  }
  if (rc != 0) ag_ob_delete_as(&out);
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

/* The end of the longest part [a, t] of the span bez that lies on one
 * patch, by bisection in t (the span crosses a patch boundary there):
 * 1 with *cut, 0 when no part of a useful length does. */
static int span_cut(AG_SURFACE *srf, const AG_SPLINE *bez, double a, double b, double tol,
                    double *cut, int *status) {
  double lo = a, hi = b;
  for (int i = 0; i < AG_PLN_POST_CUT_STEPS && !*status; i++) {
    const double m = 0.5 * (lo + hi);
    AG_SPLINE *part = ag_bs_sub(a, m, bez);
    if (!part) return 0;
    const int one = ag_bez_span_patch(srf, part, tol, status);
    ag_db_bs(&part);
    if (one) lo = m;
    else hi = m;
  }
  if (*status || !(lo - a > AG_PLN_POST_CUT_MIN * (b - a))) return 0;
  *cut = lo;
  return 1;
}

/* The parameter splines of one span, linked onto *ring: the whole span
 * on the patch holding it, or, where it crosses patch boundaries (a
 * curve not made on the surface's own knot lines), its parts cut at each
 * boundary.  0 when a part lies on no patch or cannot be pulled. */
static int span_pcrvs(AG_SURFACE *srf, AG_SPLINE *bez, double tol, AG_SPLINE **ring,
                      int *status) {
  double d[2];
  if (ag_bs_domain(bez, d) != 0) return 0;
  double a = d[0];
  for (int k = 0; k <= AG_PLN_POST_CUTS && !*status; k++) {
    AG_SPLINE *rest = k == 0 ? bez : ag_bs_sub(a, d[1], bez);
    AG_SPLINE *p = rest ? span_pcrv(srf, rest, tol, status) : nullptr;
    double cut = d[1];
    AG_SPLINE *part = nullptr;
    if (!p && rest && !*status && k < AG_PLN_POST_CUTS && span_cut(srf, rest, a, d[1], tol, &cut, status)) {
      part = ag_bs_sub(a, cut, rest);
      p = part ? span_pcrv(srf, part, tol, status) : nullptr;
    }
    if (part) ag_db_bs(&part);
    if (rest != bez) ag_db_bs(&rest);
    if (!p) return 0;
    if (*ring) ag_ring_link(p, *ring, (AG_SPLINE *)nullptr);
    else *ring = p;
    if (cut >= d[1]) return 1;
    a = cut;
  }
  return 0;
}

AG_CURVE *ag_f_pln_post(double tol, AG_SURFACE *srf, AG_CURVE **out, AG_CURVE *crv,
                        int *status) {
  *status = 0;
  if (out) *out = nullptr;
  if (!srf || !crv || !crv->bs0 || crv->dim != 3) return nullptr;
  // The curve's own parameter first: a new edge gives its 3D curve and
  // its parameter curves one parameter.  The span-by-span pull, whose
  // image follows the curve's points but not its parameter, is left for
  // what that fit cannot take (a curve through a pole).
  AG_CURVE *led = ag_ffx_param_pcrv(srf, crv, tol, nullptr, status);
  if (led || *status) {
    if (out) *out = led;
    return led;
  }
  AG_SPLINE *ring = nullptr;
  int ok = 1;
  AG_SPLINE *bs = crv->bs0;
  do {
    AG_CNODE *keep = bs->node;
    for (AG_CNODE *X = bs->node0; ok && X != bs->noden; X = X->next) {
      if (!(*X->next->t > *X->t)) continue;
      bs->node = X;
      AG_SPLINE *bez = ag_bs_bez_span(bs, nullptr);
      ok = bez && span_pcrvs(srf, bez, tol, &ring, status);
      ag_ret_bez(&bez);
      if (!ok) break;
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
