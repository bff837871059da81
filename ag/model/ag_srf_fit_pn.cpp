/* ag_srf_fit_pn.cpp: a surface reshaped through points and normals: every
 * wish a row of the shape-modification problem (points and normals soft
 * or exact, smoothing rows over the surface's sample grid), the solver
 * computing the new control points; and the flat starting patch the patch
 * fitting commands begin from. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_mvs.h"
#include "ag/ag_srf_make.h"

/* One smoothing row of target zero: 0, or the solver's error. */
static int srffit_row(AG_MVS_PROBLEM *p, const double *uv, int i, int j, double w) {
  static const double zero[3] = {0.0, 0.0, 0.0};
  const int order[2] = {i, j};
  int err = 0;
  ag_mvs_pt_cnstr(p, 1.0, zero, 0, uv, order, w, &err);
  return err;
}

/* The rows of one kind at every sample of the default grid: kind 0
 * bending, 1 third derivatives, 2 twist. */
static void srffit_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w, int kind) {
  if (!p || !srf || !(w > 0.0)) return;
  const int du = srf->mu, dv = srf->mv;
  AG_SRF_GRID_ITER it;
  if (ag_srf_grid_init(srf, 0, 0, &it, 0) != 0) return;
  while (ag_srf_grid_next(&it) != 0) {
    const double *uv = it.uv;
    if (kind == 0) {
      // The sample's first row decides whether it counts.
      const bool first_uu = du > 1;
      if (first_uu && srffit_row(p, uv, 2, 0, w / (du * (du - 1)))) continue;
      if (srffit_row(p, uv, 1, 1, w / (du * dv)) && !first_uu) continue;
      if (dv > 1) srffit_row(p, uv, 0, 2, w / (dv * (dv - 1)));
    } else if (kind == 1) {
      if (du > 2 && srffit_row(p, uv, 3, 0, w)) continue;
      if (dv > 2) srffit_row(p, uv, 0, 3, w);
    } else {
      srffit_row(p, uv, 1, 1, w / (du * dv));
    }
  }
}

void ag_fit_bend_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w) { srffit_terms(p, srf, w, 0); }
void ag_fit_d3_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w) { srffit_terms(p, srf, w, 1); }
void ag_fit_twist_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w) { srffit_terms(p, srf, w, 2); }

/* The two tangency rows Su . n = 0 and Sv . n = 0 of one normal, each
 * closed soft (weights w1, w2) or exact; an error skips the rest. */
static void srffit_normal(AG_MVS_PROBLEM *p, const double *uv, const double *n, int exact,
                          double w1, double w2) {
  static const int orders[2][2] = {{1, 0}, {0, 1}};
  for (int r = 0; r < 2; r++) {
    int err = 0;
    ag_mvs_t_cnstrs(p, 1.0, n, 0, uv, orders[r], &err);
    if (err) return;
    if (exact) {
      ag_mvs_finish(p, &err);
    } else {
      ag_mvs_finish_w(p, r == 0 ? w1 : w2, &err);
    }
    if (err) return;
  }
}

int mbk_srf_fit_points_and_normals(AG_SURFACE *srf, const int *fixed, int np, const double *uvP,
                                   const double *P, int nq, const double *uvQ, const double *Q,
                                   int nn, const double *uvN, const double *N, int nm,
                                   const double *uvM, const double *M, double wbend, double wd3,
                                   double wtwist, double wpt, double wnrm) {
  if (!srf) return AG_SRF_FIT_BUILD;
  // Normals tie the coordinates together; without them one matrix serves
  // x, y and z.
  const int coupled = (nn > 0 && uvN && N) || (nm > 0 && uvM && M);
  int err = 0;
  AG_MVS_PROBLEM *p = ag_mvs_bld(srf, coupled ? 0 : 1, &err);
  if (!p || err) {
    if (p) ag_mvs_db(&p, &err);
    return AG_SRF_FIT_BUILD;
  }
  int code = 0;
  if (fixed && (fixed[0] >= 1 || fixed[1] >= 1 || fixed[2] >= 1 || fixed[3] >= 1)) {
    ag_mvs_fix_ends(p, 0, fixed[0], fixed[1], fixed[2], fixed[3], &err);
    if (err) code = AG_SRF_FIT_FIX;
  }
  if (!code) {
    ag_mvs_setup(p, &err);
    if (err) code = AG_SRF_FIT_SETUP;
  }
  if (!code) {
    for (int k = 0; uvP && P && k < np; k++) ag_mvs_pt_cnstr_w(p, P + 3 * k, 0, uvP + 2 * k, wpt, &err);
    static const int zero[2] = {0, 0};
    for (int k = 0; uvQ && Q && k < nq; k++) ag_mvs_uv_cnstr(p, 1.0, Q + 3 * k, 0, uvQ + 2 * k, zero, &err);
    for (int k = 0; uvN && N && k < nn; k++) srffit_normal(p, uvN + 2 * k, N + 3 * k, 0, 1.0, wnrm);
    for (int k = 0; uvM && M && k < nm; k++) srffit_normal(p, uvM + 2 * k, M + 3 * k, 1, 1.0, 1.0);
    ag_fit_bend_terms(p, srf, wbend);
    ag_fit_d3_terms(p, srf, wd3);
    ag_fit_twist_terms(p, srf, wtwist);
    ag_mvs_apply(p, &err);
    if (err) code = AG_SRF_FIT_SOLVE;
  }
  ag_mvs_db(&p, &err);
  if (err && !code) code = AG_SRF_FIT_FREE;
  if (code == 0 || code == AG_SRF_FIT_FREE) {
    ag_srf_set_sing(srf);
    ag_srf_set_props(srf);
    ag_srf_box(srf);
  }
  return code;
}

/* The clamped uniform knots of s cubic spans over [a, b] in the kernel's
 * form (s + 5 values). */
static void srffit_knots(int s, double a, double b, double *k) {
  for (int i = 0; i < s + 5; i++) {
    const int j = i - 2;
    k[i] = j <= 0 ? a : (j >= s ? b : a + (b - a) * j / s);
  }
}

AG_SURFACE *ag_fit_patch_init_srf(int nu, int nv, double ua, double ub, double va, double vb) {
  if (!(ub > ua) || !(vb > va) || nu < 1 || nv < 1) return nullptr;
  if (nu > AG_FIT_PATCH_MAX_SPANS) nu = AG_FIT_PATCH_MAX_SPANS;
  if (nv > AG_FIT_PATCH_MAX_SPANS) nv = AG_FIT_PATCH_MAX_SPANS;
  const int cu = nu + 3, cv = nv + 3;
  double ku[AG_FIT_PATCH_MAX_SPANS + 5], kv[AG_FIT_PATCH_MAX_SPANS + 5];
  double gu[AG_FIT_PATCH_MAX_SPANS + 5], gv[AG_FIT_PATCH_MAX_SPANS + 5];
  srffit_knots(nu, ua, ub, ku);
  srffit_knots(nv, va, vb, kv);
  // The Greville abscissae of the unit square's knots reproduce the
  // linear map exactly.
  double unit[AG_FIT_PATCH_MAX_SPANS + 5];
  srffit_knots(nu, 0.0, 1.0, unit);
  for (int i = 0; i < cu; i++) gu[i] = (unit[i] + unit[i + 1] + unit[i + 2]) / 3.0;
  srffit_knots(nv, 0.0, 1.0, unit);
  for (int j = 0; j < cv; j++) gv[j] = (unit[j] + unit[j + 1] + unit[j + 2]) / 3.0;
  double *cp = (double *)ag_mem_alloc((size_t)cu * cv * 3 * sizeof(double));
  if (!cp) return nullptr;
  for (int j = 0; j < cv; j++)
    for (int i = 0; i < cu; i++) {
      double *q = cp + ((size_t)j * cu + i) * 3;
      q[0] = gu[i];
      q[1] = gv[j];
      q[2] = 0.0;
    }
  AG_SURFACE *srf = ag_bld_srf_kn(3, nu, ku, 3, nv, kv, 0, 0, cp, 3, 0, nullptr);
  ag_mem_free(&cp);
  return srf;
}
