/* ag_xcs_pln.cpp: lines and planes for the intersectors (a line against a
 * plane, the line common to two planes) and the crossing of a parameter
 * curve's surface image with a plane by safeguarded Newton steps.  Curve/
 * surface intersection proper lives in the other ag_xcs_ files. */
#include <math.h>

#include "ag/ag.h"

int ag_line_pln_x(const double *P, const double *D, const double *Q, const double *N,
                  double *out, int dim) {
  const double den = ag_v_dot(D, N, dim);
  const double num = ag_v_dot_diff(Q, P, N, dim);
  if (fabs(den) < AG_XCS_LINE_TOL) return fabs(num) >= AG_XCS_LINE_TOL ? 0 : -1;
  const double s = fabs(num) < AG_XCS_LINE_TOL ? 0.0 : num / den;
  ag_v_add_s(P, s, D, out, dim);
  return 1;
}

int ag_pln_pln_line(const double *P1, const double *N1, const double *P2, const double *N2,
                    double *pt, double *dir) {
  ag_v_cross(N1, N2, dir);
  if (ag_v_len(dir, 3) < ag_mach_eps_sqrt) return 0;
  double across[3];
  ag_v_cross(N1, dir, across);
  return ag_line_pln_x(P1, across, P2, N2, pt, 3) == 1 ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Parameter curves against a plane
 * ------------------------------------------------------------------------ */
namespace {

/* What the plane distance of one parameter curve needs. */
struct PlnCrv {
  AG_SURFACE *srf;
  AG_OB *pcrv; /* an AG_CURVE or an AG_SPLINE of dimension 2 */
  const double *P0;
  const double *N;
};

/* Surface point and partials: power-form patches span by span, others by
 * the ordinary first-derivative evaluation.  0, or negative on failure. */
int srf_d1(AG_SURFACE *srf, const double *uv, double *S, double *Su, double *Sv) {
  if (srf->stype == AG_POWER || srf->stype == AG_POWER01) {
    double *D[3] = {S, Su, Sv};
    return ag_eval_srf_span(uv[0], uv[1], 1, 1, srf, D);
  }
  return ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv);
}

/* f(t) = (P0 - S(c(t))).N and, when df is not null, f'(t)'s negation
 * (S_u u' + S_v v').N; uv and S at t.  0, or -1 when an evaluation fails. */
int pln_dist(const PlnCrv &c, double t, double *uv, double *S, double *f, double *df) {
  double duv[2], Su[3], Sv[3];
  if (ag_eval1_1(t, c.pcrv, uv, duv) < 0) return -1;
  if (srf_d1(c.srf, uv, S, Su, Sv) < 0) return -1;
  *f = ag_v_dot_diff(c.P0, S, c.N, 3);
  if (df) {
    double St[3];
    ag_v_comb(duv[0], Su, duv[1], Sv, St, 3);
    *df = ag_v_dot(St, c.N, 3);
  }
  return 0;
}

double pln_dist_fn(double t, void *data) {
  double uv[2], S[3], f = 0.0;
  if (pln_dist(*static_cast<PlnCrv *>(data), t, uv, S, &f, nullptr) < 0) return 0.0;
  return f;
}

double pln_brent(const PlnCrv &c, double lo, double hi, double flo, double fhi, double tol) {
  PlnCrv copy = c;
  return ag_zeroin_brent(lo, hi, flo, fhi, tol, pln_dist_fn, &copy);
}

/* The shared iteration.  closed: the range may be left once across its
 * ends (entry rule); entry: 1 for the rule of ag_x_pebs_pln_entry, 0 for
 * that of ag_x_pebs_pln_newton. */
int pln_iterate(const PlnCrv &c, double t0, double t1, int closed, int entry, double *t,
                double *uv, double *point, double tol) {
  int jumped = 0, found = 0;
  double tp = *t, fp = 0.0;
  for (int k = 1; k < AG_X_PLN_PASSES && !found; k++) {
    if (k == AG_X_PLN_PASSES - 2) *t = t1;
    if (k == AG_X_PLN_PASSES - 1) *t = t0;
    double f, df;
    if (pln_dist(c, *t, uv, point, &f, &df) < 0) return 0;
    if (k >= 6 && ((fp < 0.0 && f > 0.0) || (fp > 0.0 && f < 0.0))) {
      *t = tp < *t ? pln_brent(c, tp, *t, fp, f, tol) : pln_brent(c, *t, tp, f, fp, tol);
      found = k;
      break;
    }
    const int converged = fabs(f) < tol;
    /* A vanishing derivative fails even at a small f: a touching plane
     * gives no crossing. */
    if (fabs(df) < ag_mach_eps_sqrt) break;
    const double tn = *t + f / df;
    tp = *t;
    fp = f;
    if (converged) {
      *t = ag_clamp(tn, t0, t1);
      found = k;
    } else if (tn >= t0 && tn <= t1) {
      *t = tn;
    } else if (entry) {
      const int low = tn < t0;
      const double end = low ? t0 : t1, other = low ? t1 : t0;
      if (low ? tp > t0 : tp < t1) {
        *t = end;
      } else if (closed && !jumped) {
        jumped = 1;
        *t = other;
      } else {
        break;
      }
    } else if (tn > t1) {
      *t = tp < t1 ? t1 : t0;
    } else {
      *t = tp > t0 ? t0 : t1;
    }
  }
  double f;
  if (pln_dist(c, *t, uv, point, &f, nullptr) < 0) return 0;
  return found;
}

}  // namespace

int ag_x_pebs_pln_entry(AG_SURFACE *srf, AG_CURVE *pcrv, double *t, const double *P0,
                        const double *N, double *uv, double *point, double tol) {
  double d[2];
  if (!srf || !pcrv || !t || ag_crv_domain(pcrv, d) < 0) return 0;
  const PlnCrv c = {srf, pcrv, P0, N};
  return pln_iterate(c, d[0], d[1], pcrv->form > 0, 1, t, uv, point, tol);
}

int ag_x_pebs_pln_newton(AG_SURFACE *srf, AG_SPLINE *pbs, double *t, const double *P0,
                         const double *N, double *uv, double *point, double tol) {
  double d[2];
  if (!srf || !pbs || !t || ag_bs_domain(pbs, d) < 0) return 0;
  const PlnCrv c = {srf, pbs, P0, N};
  return pln_iterate(c, d[0], d[1], 0, 0, t, uv, point, tol);
}

double ag_x_pcrv_pln_brent(AG_SURFACE *srf, AG_CURVE *pcrv, double t_lo, double t_hi,
                           double f_lo, double f_hi, const double *P0, const double *N,
                           double tol) {
  return pln_brent(PlnCrv{srf, pcrv, P0, N}, t_lo, t_hi, f_lo, f_hi, tol);
}

double ag_x_pbs_pln_brent(AG_SURFACE *srf, AG_SPLINE *pbs, double t_lo, double t_hi,
                          double f_lo, double f_hi, const double *P0, const double *N,
                          double tol) {
  return pln_brent(PlnCrv{srf, pbs, P0, N}, t_lo, t_hi, f_lo, f_hi, tol);
}
