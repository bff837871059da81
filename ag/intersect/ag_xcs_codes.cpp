/* ag_xcs_codes.cpp: curve/surface points from candidate parameters and
 * span ends, and the side codes at the surface's domain edges: where a
 * curve running along the surface leaves or enters it across an edge, and
 * the conversion of the working codes of the subdivision path into the
 * finished ring's codes. */
#include <math.h>
#include <stdlib.h>

#include <vector>

#include "ag/ag.h"
#include "ag_xcc_int.h"
#include "ag_xcs_sub.h"

/* The point at t on the span when the surface holds it within the
 * header's tolerance, added to the header (freed when merged).  *flag: 2
 * for a surface without analytic type, 1 when its record could not be had. */
static void add_at(AG_SPLINE *span, AG_XCS_HEADER *h, double t, int *flag) {
  double X[3], u = 0.0, v = 0.0, dist = 0.0;
  int status = 0;
  // A point lost to a failed evaluation is a failure, not a miss.
  const long failed = ag_eval_fail_count();
  if (ag_eval1_0(t, span, X) < 0) {
    *flag = AG_XCS_FLAG_EVAL;
    return;
  }
  if (!ag_pt_on_srf_tol(h->srf, X, &u, &v, h->eps, &dist, &status)) {
    if (ag_eval_fail_count() != failed) *flag = AG_XCS_FLAG_EVAL;
    else if (status) *flag = 1;
    return;
  }
  int not_analytic = 0;
  AG_CSXD *p = ag_bld_csxd_pt(t, u, v, span, h->srf, &not_analytic);
  if (not_analytic) *flag = 2;
  if (ag_eval_fail_count() != failed) *flag = AG_XCS_FLAG_EVAL;
  if (p && !ag_csxd_add(p, h)) ag_mem_free(&p);
}

void ag_xcs_add_cands(AG_SPLINE *span, AG_XCS_HEADER *h, int nA, const double *A, int nB,
                      const double *B, int *flag) {
  if (!span || !h || !h->srf) return;
  for (int i = 0; i < nA; i++) add_at(span, h, A[i], flag);
  for (int i = 0; i < nB; i++) add_at(span, h, B[i], flag);
}

void ag_xcs_piece_ends(AG_SPLINE *span, AG_XCS_HEADER *h, int *flag) {
  double d[2];
  if (!span || !h || !h->srf || ag_bs_domain(span, d) < 0) return;
  add_at(span, h, d[0], flag);
  add_at(span, h, d[1], flag);
}

/* The distinct knots of the surface along u (along != 0) or v, the first
 * and last among them. */
static std::vector<double> distinct_knots(const AG_SURFACE *srf, int along) {
  std::vector<double> k;
  for (const AG_SNODE *x = srf->node0; x; x = along ? x->unext : x->vnext) {
    const double t = along ? *x->u : *x->v;
    if (k.empty() || t > k.back()) k.push_back(t);
    if (t >= (along ? *srf->noden->u : *srf->noden->v)) break;
  }
  return k;
}

void ag_xcs_iso_knots(AG_SPLINE *span, AG_XCS_HEADER *h, int *flag) {
  AG_SURFACE *srf = h ? h->srf : nullptr;
  if (!span || !srf || !srf->node0 || !srf->noden) return;
  for (int along = 1; along >= 0; along--) {
    const std::vector<double> k = distinct_knots(srf, along);
    const int pole = along ? srf->poleu : srf->polev;
    for (size_t i = 0; i < k.size(); i++) {
      if (i == 0 && (pole == 1 || pole == 3)) continue;
      if (i + 1 == k.size() && (pole == 2 || pole == 3)) continue;
      AG_SPLINE *iso = along ? ag_srf_iso_bs_u(k[i], srf, nullptr)
                             : ag_srf_iso_bs_v(k[i], srf, nullptr);
      if (!iso) {
        *flag = 1;
        continue;
      }
      iso->ctype = iso->m == 1 ? AG_LINE : AG_CIRCLE;
      AG_CURVE wi, ws;
      ag_xcc_wrap(&wi, iso);
      ag_xcc_wrap(&ws, span);
      AG_XCC_HEADER work;
      ag_xcc_work_init(&work, h->eps, &wi, &ws);
      int st = 0;
      ag_xcc_eps2(&work, &st);
      if (st) *flag = 1;
      const long failed = ag_eval_fail_count();
      for (AG_CCXD *c = work.ccxd0; c; c = c->next == work.ccxd0 ? nullptr : c->next) {
        AG_CSXD *p = along ? ag_bld_csxd_pt(c->t, k[i], c->s, span, srf, nullptr)
                           : ag_bld_csxd_pt(c->t, c->s, k[i], span, srf, nullptr);
        if (p && !ag_csxd_add(p, h)) ag_mem_free(&p);
      }
      if (ag_eval_fail_count() != failed) *flag = 1;
      ag_free_ring(&work.ccxd0);
      ag_db_bs(&iso);
    }
  }
}

int ag_xcs_edge_codes(AG_CSXD *p, const double *T, AG_SURFACE *srf, int keep_sides) {
  double dom[4], S[3], Su[3], Sv[3];
  if (!p->parallel || ag_srf_domain(srf, dom) < 0) return 0;
  const double tol = ag_zero_10, e = ag_mach_eps_sqrt;
  const int on[4] = {fabs(p->uv[0] - dom[0]) < tol, fabs(p->uv[1] - dom[1]) < tol,
                     fabs(p->uv[0] - dom[2]) < tol, fabs(p->uv[1] - dom[3]) < tol};
  if (!on[0] && !on[1] && !on[2] && !on[3]) return 0;
  if (ag_eval_srf_d1(p->uv[0], p->uv[1], srf, S, Su, Sv) < 0) return 0;
  const double d1 = ag_v_dot(T, Su, 3), d2 = ag_v_dot(T, Sv, 3);
  int from_set = 0, to_set = 0;
  /* A code of 2 says the curve is beyond the edge on that side; with
   * keep_sides a settled above/below code stays. */
  auto set = [&](int *code, int *done) {
    if (*done || (keep_sides && abs(*code) == 1)) return;
    *code = 2;
    *done = 1;
  };
  if (on[0]) {
    if (d1 > e) set(&p->from, &from_set);
    else if (d1 < -e) set(&p->to, &to_set);
  }
  if (on[2]) {
    if (!to_set && d1 > e) set(&p->to, &to_set);
    else if (!from_set && d1 < -e) set(&p->from, &from_set);
  }
  if (on[1]) {
    if (d2 < -e) set(&p->to, &to_set);
    else if (d2 > e) set(&p->from, &from_set);
  }
  if (on[3]) {
    if (d2 > e) set(&p->to, &to_set);
    else if (d2 < -e) set(&p->from, &from_set);
  }
  return from_set || to_set;
}

/* The finished code of a working one. */
static int finished(int code) {
  switch (code) {
    case -3: return AG_CSX_BELOW;
    case 3: return AG_CSX_ABOVE;
    case 4: return AG_CSX_WITHIN;
    case -4: return AG_CSX_CURVE_END;
    default: return code;
  }
}

void ag_xcs_conv_codes(AG_XCS_HEADER *h) {
  if (!h) return;
  for (AG_CSXD *p = h->csxd0; p; p = p->next == h->csxd0 ? nullptr : p->next) {
    p->from = finished(p->from);
    p->to = finished(p->to);
    double X[3], T[3];
    if (h->srf && h->crv && ag_eval1_1(p->t, h->crv, X, T) >= 0 && ag_v_unit(T, 3))
      ag_xcs_edge_codes(p, T, h->srf, 1);
  }
}
