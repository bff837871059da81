/* ag_crv_fair.cpp: fairing of a curve interval and compatible cubic
 * approximations of curve sets, both as start data and callbacks of the
 * recursive cubic fitter; and the same-way test of two curves.  The
 * fitting itself lives with the fitter. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_crv_fair.h"
#include "ag/ag_fit_cubic.h"
#include "ag_work.h"

/* The points the orientation test compares on each curve. */
#define FAIR_ORIENT_POINTS 3
/* The sum of tangent products must exceed this many sines of the angle
 * tolerance to decide. */
#define FAIR_ORIENT_FACTOR 3.0

namespace {
/* The callbacks' data: the curves and the squared tolerance. */
struct FAIR_DATA {
  AG_OB **curves;
  double tol2;
};
}  // namespace

/* 0 when every curve's sample lies within the tolerance of its cubic. */
static int fair_accept(int, int, void *data, int n, const int *dims, const double *sample,
                       const double *cubic) {
  const FAIR_DATA *d = (const FAIR_DATA *)data;
  int off = 0;
  for (int i = 0; i < n; i++) {
    if (!ag_v_eq_tol2(sample + off, cubic + off, d->tol2, dims[i])) return 1;
    off += dims[i];
  }
  return 0;
}

/* Each curve's point and derivative at the middle of its interval, the
 * joined derivative made a unit vector: 0; -1 on failure. */
static int fair_eval(int, int, void *data, int n, const int *dims, const double *t0,
                     const double *, const double *, const double *t1, const double *,
                     const double *, double *tm, double *Pm, double *Tm) {
  const FAIR_DATA *d = (const FAIR_DATA *)data;
  int off = 0;
  for (int i = 0; i < n; i++) {
    tm[i] = (t0[i] + t1[i]) / 2;
    if (ag_eval1_1(tm[i], d->curves[i], Pm + off, Tm + off) < 0) return -1;
    off += dims[i];
  }
  return ag_v_unit(Tm, off) ? 0 : -1;
}

int ag_crv_fair(AG_OB *crv, double t0, double t1, double tol, int max_depth,
                AG_SPLINE **result) {
  if (result) *result = nullptr;
  const int dim = crv ? ag_dim(crv) : -1;
  double dom[2];
  if (dim < 1 || dim > AG_FAIR_MAX_DIM || ag_domain(crv, dom) < 0) return -2;
  if (!result || !(t1 > t0) || t0 < dom[0] || t1 > dom[1]) return -1;
  const double tm = (t0 + t1) / 2;
  double P0[AG_FAIR_MAX_DIM], T0[AG_FAIR_MAX_DIM], Pm[AG_FAIR_MAX_DIM], Tm[AG_FAIR_MAX_DIM];
  double P1[AG_FAIR_MAX_DIM], T1[AG_FAIR_MAX_DIM];
  if (ag_eval1_geom(t0, crv, 1, P0, T0, nullptr) < 0 ||
      ag_eval1_geom(tm, crv, 1, Pm, Tm, nullptr) < 0 ||
      ag_eval1_geom(t1, crv, -1, P1, T1, nullptr) < 0)
    return -3;
  AG_OB *one[1] = {crv};
  FAIR_DATA data = {one, tol * tol};
  const int dims[1] = {dim};
  const double ta[1] = {t0}, tb[1] = {tm}, tc[1] = {t1};
  AG_SPLINE *out[1] = {nullptr};
  const int r = ag_fit_cubic_rec(fair_accept, fair_eval, &data, 1, dims, nullptr, nullptr, ta, P0,
                                 T0, tb, Pm, Tm, tc, P1, T1, max_depth, 0, out);
  AG_SPLINE *bs = out[0];
  if (r == 0 && bs) {
    if (dim < 4) ag_bs_normalize(bs, 0, 0, 1, AG_FAIR_KNOT_TOL);
    if (bs->m > 1 && ag_bs_near_line(bs, AG_FAIR_LINE_TOL) == 1) {
      AG_CNODE *last = ag_bs_last_node(bs);
      AG_SPLINE *line = last ? ag_bld_line_bs_t(*bs->node0->t, *bs->noden->t, bs->node0->Pw,
                                                last->Pw, dim)
                             : nullptr;
      if (line) {
        ag_db_bs(&bs);
        bs = line;
      }
    }
  }
  *result = bs;
  return r;
}

int ag_crvs_compat(int n, AG_OB **curves, double tol, int max_depth, AG_SPLINE **results) {
  if (n < 1 || n > AG_COMPAT_MAX_CURVES || !curves || !results) return -1;
  for (int i = 0; i < n; i++) results[i] = nullptr;
  AG_WORK<int, 16> dims((size_t)n);
  AG_WORK<double, 3 * 16> par((size_t)(3 * n));
  if (!dims.ok() || !par.ok()) return -3;
  double *ta = par.p, *tm = par.p + n, *tb = par.p + 2 * n;
  int D = 0;
  for (int i = 0; i < n; i++) {
    AG_OB *c = curves[i];
    double dom[2];
    if (!c || !ag_is_a(c->rec, AG_ID_POB1) || (dims.p[i] = ag_dim(c)) < 1 ||
        dims.p[i] > AG_BS_MAX_DIM || ag_domain(c, dom) < 0)
      return -2;
    ta[i] = dom[0];
    tb[i] = dom[1];
    tm[i] = (dom[0] + dom[1]) / 2;
    D += dims.p[i];
  }
  AG_WORK<double, 6 * 16> w((size_t)(6 * D));
  if (!w.ok()) return -3;
  double *P0 = w.p, *T0 = w.p + D, *Pm = w.p + 2 * D, *Tm = w.p + 3 * D, *P1 = w.p + 4 * D,
         *T1 = w.p + 5 * D;
  int off = 0;
  for (int i = 0; i < n; i++) {
    if (ag_eval1_1(ta[i], curves[i], P0 + off, T0 + off) < 0 ||
        ag_eval1_1(tm[i], curves[i], Pm + off, Tm + off) < 0 ||
        ag_eval1_1_left(tb[i], curves[i], P1 + off, T1 + off) < 0)
      return -3;
    off += dims.p[i];
  }
  if (!ag_v_unit(T0, D) || !ag_v_unit(Tm, D) || !ag_v_unit(T1, D)) return -3;
  FAIR_DATA data = {curves, tol * tol};
  return ag_fit_cubic_rec(fair_accept, fair_eval, &data, n, dims.p, nullptr, nullptr, ta, P0, T0,
                          tm, Pm, Tm, tb, P1, T1, max_depth, 0, results);
}

/* Points and unit tangents (3 coordinates, zero-padded) at the curve's
 * start, middle and end: 0; -1 on failure. */
static int fair_orient_pts(AG_OB *c, double P[][AG_BS_MAX_DIM], double T[][AG_BS_MAX_DIM]) {
  double dom[2];
  const int dim = c ? ag_dim(c) : -1;
  if (dim < 1 || dim > AG_BS_MAX_DIM || ag_domain(c, dom) < 0) return -1;
  const double ts[FAIR_ORIENT_POINTS] = {dom[0], (dom[0] + dom[1]) / 2, dom[1]};
  for (int k = 0; k < FAIR_ORIENT_POINTS; k++) {
    ag_v_set_zero(P[k], AG_BS_MAX_DIM);
    ag_v_set_zero(T[k], AG_BS_MAX_DIM);
    if (ag_eval1_geom(ts[k], c, k == 2 ? -1 : 1, P[k], T[k], nullptr) < 0) return -1;
  }
  return 0;
}

/* The sum over a's points of a's tangent dotted with b's tangent at b's
 * point nearest it (b's end first, then its start, then its middle, each
 * only when strictly nearer). */
static double fair_orient_sum(double Pa[][AG_BS_MAX_DIM], double Ta[][AG_BS_MAX_DIM],
                              double Pb[][AG_BS_MAX_DIM], double Tb[][AG_BS_MAX_DIM]) {
  double s = 0.0;
  for (int i = 0; i < FAIR_ORIENT_POINTS; i++) {
    int best = 2;
    double d = ag_v_dist2(Pa[i], Pb[2], 3);
    for (int k = 0; k < 2; k++) {
      const double dk = ag_v_dist2(Pa[i], Pb[k], 3);
      if (dk < d) {
        d = dk;
        best = k;
      }
    }
    s += ag_v_dot(Ta[i], Tb[best], 3);
  }
  return s;
}

int ag_crv_pair_orient(AG_OB *a, AG_OB *b) {
  double Pa[FAIR_ORIENT_POINTS][AG_BS_MAX_DIM], Ta[FAIR_ORIENT_POINTS][AG_BS_MAX_DIM];
  double Pb[FAIR_ORIENT_POINTS][AG_BS_MAX_DIM], Tb[FAIR_ORIENT_POINTS][AG_BS_MAX_DIM];
  if (!a || !b || fair_orient_pts(a, Pa, Ta) < 0 || fair_orient_pts(b, Pb, Tb) < 0) return -1;
  const double s1 = fair_orient_sum(Pa, Ta, Pb, Tb), s2 = fair_orient_sum(Pb, Tb, Pa, Ta);
  const double s = fabs(s1) >= fabs(s2) ? s1 : s2;
  if (fabs(s) < FAIR_ORIENT_FACTOR * ag_sin_ang_tol) return 2;
  return s > 0 ? 1 : 0;
}
