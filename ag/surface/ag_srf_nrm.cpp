/* ag_srf_nrm.cpp: surface normals with the fallback at collapsed sides,
 * normal curvature along a parameter direction and along an intersection
 * direction, and the parameter direction of a tangent (the two-surface
 * intersection code's direction routine, first needed here). */
#include <math.h>

#include "ag_o_srf.h"

/* Error routine ids of the curvature and direction routines. */
#define AG_ERR_TAN_DIR 4245
#define AG_ERR_SET_DIR 5241

/* N = a x b normalised with its degeneracy class: 0 sound, 1 degenerate
 * (a factor negligible or the two parallel), -1 zero (N is zero). */
static int unit_cross(const double *a, const double *b, double *N) {
  // A nonzero c does not rule out a usable N, so the length decides separately: an exact zero
  // returns -1 and leaves N unscaled, anything else is normalised and c only lowers the class to
  // 1.
  const int c = ag_v_cross_par(a, b, N);
  const double len = ag_v_len(N, 3);
  if (len == 0.0) return -1;
  ag_v_scale(1.0 / len, N, N, 3);
  return c ? 1 : 0;
}

// Takes Su x Sv as the normal and replaces it at a collapsed side by the limit built from the
// mixed partial. Suv may be null and is then evaluated only if that limit is needed. N is zero
// whenever -1 is returned.
int ag_srf_nrm_degen(double u, double v, AG_SURFACE *S, const double *Su, const double *Sv,
                     const double *Suv, double *N) {
  ag_v_set_zero(N, 3);
  if (!S || !S->node0 || !S->noden) return -1;
  double h = 1.0;
  if (S->box) h = sqrt(ag_v_dist2(S->box->min, S->box->max, S->dim));
  if (!(h > 0.0)) h = 1.0;
  const int r = unit_cross(Su, Sv, N);
  if (r < 0) ag_v_set_zero(N, 3);
  const double ulo = *S->node0->u, uhi = *S->noden->u;
  const double vlo = *S->node0->v, vhi = *S->noden->v;
  // Partial length times domain width estimates the distance covered across the surface, so the
  // test does not depend on parameter scale: |Su| = 0.001 over a width of 1000 counts the same as
  // |Su| = 1 over a width of 1.
  const bool okU = ag_mach_eps10 * h < (uhi - ulo) * ag_v_len(Su, 3);
  const bool okV = ag_mach_eps10 * h < (vhi - vlo) * ag_v_len(Sv, 3);
  if (okU && okV) return r;
  if (!S->poleu && !S->polev) return r;
  // The collapsed side at (u, v).  With a pole flag set, the side test of
  // the surface answers from the flags alone, which the conditions below
  // already read.
  int k = 0;
  const double tol = ag_zero_10;
  if ((S->polev & 1) && fabs(v - vlo) < tol)
    k = 1;
  else if ((S->poleu & 2) && fabs(u - uhi) < tol)
    k = 2;
  else if ((S->polev & 2) && fabs(v - vhi) < tol)
    k = 3;
  else if ((S->poleu & 1) && fabs(u - ulo) < tol)
    k = 4;
  if (k == 0) return r;
  // A v side has collapsed only if Su vanishes there, and a u side only if Sv does. A flagged side
  // whose partial is still sound keeps the plain result.
  if (!(((k == 1 || k == 3) && !okU) || ((k == 2 || k == 4) && !okV))) return r;
  double mixed[3];
  if (!Suv) {
    double P[3], Pu[3], Puu[3], Pv[3], Pvv[3];
    double *D[6] = {P, Pu, Puu, Pv, mixed, Pvv};
    ag_srf_uv_periodic(S, &u, &v);
    if (ag_eval_srf_core(u, v, 2, 2, S, D) != 0) return r;
    Suv = mixed;
  }
  int q;
  // Near v = vlo, Su is about (v - vlo) Suv, so Su x Sv points along Suv x Sv. At vhi that factor
  // is negative, which swaps the operands: 0.1 below vhi, Su is about -0.1 Suv and the product is
  // 0.1 (Sv x Suv). The u sides follow likewise from Sv.
  switch (k) {
    case 1: q = unit_cross(Suv, Sv, N); break;
    case 2: q = unit_cross(Suv, Su, N); break;
    case 3: q = unit_cross(Sv, Suv, N); break;
    default: q = unit_cross(Su, Suv, N); break;
  }
  if (q < 0) ag_v_set_zero(N, 3);
  return q;
}

int ag_eval_srf_nrm_all(double u, double v, AG_SURFACE *S, double *P, double *Su,
                        double *Sv, double *N) {
  if (!S || S->dim != 3 || !N) return -1;
  double p[3], pu[3], pv[3];
  if (!P) P = p;
  if (!Su) Su = pu;
  if (!Sv) Sv = pv;
  if (ag_eval_srf_d1(u, v, S, P, Su, Sv) < 0) return -1;
  return ag_srf_nrm_degen(u, v, S, Su, Sv, nullptr, N);
}

int ag_eval_srf_nrm(double u, double v, AG_SURFACE *S, double *N) {
  return ag_eval_srf_nrm_all(u, v, S, nullptr, nullptr, nullptr, N);
}

int ag_eval_srf_nrm_d1(double u, double v, AG_SURFACE *S, double *P, double *N) {
  return ag_eval_srf_nrm_all(u, v, S, P, nullptr, nullptr, N);
}

int ag_eval_srf_nrm_d2(double u, double v, AG_SURFACE *S, double *P, double *Su,
                       double *Sv, double *Suu, double *Suv, double *Svv, double *N) {
  if (!S || S->dim != 3 || !N) return -1;
  double p[3], pu[3], pv[3], puu[3], puv[3], pvv[3];
  if (!P) P = p;
  if (!Su) Su = pu;
  if (!Sv) Sv = pv;
  if (!Suu) Suu = puu;
  if (!Suv) Suv = puv;
  if (!Svv) Svv = pvv;
  if (ag_eval_srf_d2(u, v, S, P, Su, Sv, Suu, Suv, Svv) < 0) return -1;
  // Suv is already at hand, so a collapsed side costs no second evaluation here.
  return ag_srf_nrm_degen(u, v, S, Su, Sv, Suv, N);
}

// Returns 1 for success and 0 for failure, unlike the -1, 0, 1 classes above, and has no fallback
// at a pole. On a too short cross product rec->N is left unnormalised.
int ag_srf_rec_nrm(AG_SRF_PT *rec) {
  if (!rec || !rec->srf || !rec->uv || !rec->Su || !rec->Sv || !rec->N) return 0;
  AG_SURFACE *S = rec->srf;
  // The record's caller has located the span; only the partials are new.
  double P[4];
  double *D[3] = {P, rec->Su, rec->Sv};
  const int power = S->stype == AG_POWER || S->stype == AG_POWER01;
  const int r = power ? ag_eval_srf_span(rec->uv[0], rec->uv[1], 1, 1, S, D)
                      : ag_eval_srf_core(rec->uv[0], rec->uv[1], 1, 1, S, D);
  if (r != 0) return 0;
  ag_v_cross(rec->Su, rec->Sv, rec->N);
  const double len = ag_v_len(rec->N, 3);
  if (!(len > ag_mach_eps)) return 0;
  ag_v_scale(1.0 / len, rec->N, rec->N, 3);
  return 1;
}

int ag_srf_mid_nrm(AG_SURFACE *S, double *P, double *N) {
  if (!S || !S->node0 || !S->noden) return -1;
  const double u = (*S->node0->u + *S->noden->u) * 0.5;
  const double v = (*S->node0->v + *S->noden->v) * 0.5;
  return ag_eval_srf_nrm_d1(u, v, S, P, N);
}

/* ------------------------------------------------------------------------
 * Normal curvature
 * ------------------------------------------------------------------------ */

int ag_ssx_tan_dir(double du, double dv, int flip, AG_SPOINT *grid, double *out,
                   int *status) {
  const double *Su = grid->unext->P, *Suu = grid->unext->unext->P, *Sv = grid->vnext->P,
               *Suv = grid->unext->vnext->P, *Svv = grid->vnext->vnext->P;
  double N[3];
  ag_v_cross(Su, Sv, N);
  const double len = ag_v_len(N, 3);
  if (len < ag_mach_eps) {
    *out = 0.0;
    ag_error_hook(AG_ERR_TAN_DIR, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    *status = 1;
    return -1;
  }
  // Flipping N changes the sign of L, M and Nn, and so of the curvature.
  ag_v_scale(flip ? -1.0 / len : 1.0 / len, N, N, 3);
  const double L = ag_v_dot(N, Suu, 3), M = ag_v_dot(N, Suv, 3), Nn = ag_v_dot(N, Svv, 3);
  const double E = ag_v_dot(Su, Su, 3), F = ag_v_dot(Su, Sv, 3), Gg = ag_v_dot(Sv, Sv, 3);
  const double I = Gg * dv * dv + (2.0 * du * dv) * F + du * du * E;
  if (fabs(I) < ag_mach_eps) {
    *out = 0.0;
    ag_error_hook(AG_ERR_TAN_DIR, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    *status = 2;
    return -1;
  }
  *out = ((2.0 * du * dv) * M + du * du * L + dv * dv * Nn) / I;
  return 0;
}

/* Links six points into the partial-derivative grid of orders (2,2): a
 * (0,0), b (1,0), d (2,0) along u; c (0,1), e (1,1) above a and b; f
 * (0,2) above c. */
static void link_grid6(AG_SPOINT *g, double (*P)[3]) {
  for (int k = 0; k < 6; k++) g[k] = {nullptr, nullptr, nullptr, nullptr, P[k]};
  AG_SPOINT &a = g[0], &b = g[1], &d = g[2], &c = g[3], &e = g[4], &f = g[5];
  a.unext = &b, b.uprev = &a, b.unext = &d, d.uprev = &b;
  a.vnext = &c, c.vprev = &a, b.vnext = &e, e.vprev = &b;
  c.unext = &e, e.uprev = &c, c.vnext = &f, f.vprev = &c;
}

// Writes *status only on failure, 1 for the evaluation or direction and 2 for the curvature, so
// the caller must clear it first.
void ag_srf_isect_dir(double *uv, const double *d, int side, int flip, AG_SURFACE *S,
                      double *out, int *status) {
  *out = 0.0;
  double P[6][3];
  AG_SPOINT grid[6];
  link_grid6(grid, P);
  const int r = ag_eval_srf(uv[0], uv[1], 2, 2, S, grid);
  if (r < 0) {
    *status = 1;
    return;
  }
  // Remembered so that a move to another span can be noticed below.
  const AG_SNODE *node = S->node;
  double N[3], T[3], duv[2];
  // The tangent of the curve leaving (u, v) and its parameter direction.
  auto resolve = [&]() {
    ag_v_cross(P[1], P[3], N);
    // T is perpendicular to both N and d. Swapping the operands equals negating N, in step with
    // the flip passed to ag_ssx_tan_dir.
    if (flip)
      ag_v_cross(d, N, T);
    else
      ag_v_cross(N, d, T);
    if (side == 1) ag_v_neg(T, T, 3);
    int st = 0;
    ag_ssx_set_dir(T, P[1], P[3], duv, &st);
    return st == 0;
  };
  if (!resolve()) {
    *status = 1;
    return;
  }
  if (r == 1) {
    ag_srf_span_step(uv[0], uv[1], duv[0], duv[1], S);
    if (S->node != node) {
      // The grid's points are the arrays in P, so this overwrites the partials that resolve reads,
      // and the direction must be found again from the new span's values.
      if (ag_eval_srf_at_node(uv[0], uv[1], 2, 2, S, grid) != 0 || !resolve()) {
        *status = 1;
        return;
      }
    }
  }
  int st = 0;
  if (ag_ssx_tan_dir(duv[0], duv[1], flip, grid, out, &st) != 0) *status = 2;
}

/* ------------------------------------------------------------------------
 * Parameter direction of a tangent
 * ------------------------------------------------------------------------ */

static int set_dir_fail(int error, int code, int *status) {
  // The hook gets the specific error while the caller gets a coarser code: errors 1 and 4 both
  // give status 1.
  ag_error_hook(AG_ERR_SET_DIR, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  *status = code;
  return -1;
}

// Finds x, y with T = x Su + y Sv in the least-squares sense from the dot products, then scales
// them to a unit duv.
int ag_ssx_set_dir(const double *T, const double *Su, const double *Sv, double *duv,
                   int *status) {
  *status = 0;
  const double t = ag_mach_eps10;
  const double a = ag_v_dot(Su, Su, 3), c = ag_v_dot(Sv, Sv, 3), b = ag_v_dot(Su, Sv, 3);
  const double p = ag_v_dot(T, Su, 3), q = ag_v_dot(T, Sv, 3);
  // This equals |Su x Sv| squared, so it vanishes when a partial does or the two are parallel.
  const double D = a * c - b * b;
  if (!(fabs(D) > t)) {
    if (a < t && c < t) return set_dir_fail(2, 2, status);
    // With Su negligible only v can move the point, and the sign of q picks the way; q = 0 gives
    // -1.
    if (a < t) {
      duv[0] = 0.0;
      duv[1] = q > 0.0 ? 1.0 : -1.0;
      return 0;
    }
    if (c < t) {
      duv[0] = p > 0.0 ? 1.0 : -1.0;
      duv[1] = 0.0;
      return 0;
    }
    return set_dir_fail(3, 3, status);
  }
  double x[2];
  if (ag_solve_2x2(x, a, b, p, b, c, q)) {
    if (!ag_v_unit_tol(x, duv, 2, t)) return set_dir_fail(4, 1, status);
  } else {
    // Cramer's numerators without the division by D, which is not negative in exact arithmetic and
    // so affects only the length. With a = 1, b = 1, c = 2, p = 0, q = 1 they give (-1, 1).
    x[0] = p * c - q * b;
    x[1] = q * a - p * b;
    const double len2 = x[0] * x[0] + x[1] * x[1];
    if (len2 < t) return set_dir_fail(1, 1, status);
    const double s = 1.0 / sqrt(len2);
    duv[0] = x[0] * s;
    duv[1] = x[1] * s;
  }
  // A direction almost along one parameter axis is snapped exactly onto it, keeping its sign.
  if (1.0 - fabs(duv[1]) < t) {
    duv[0] = 0.0;
    duv[1] = duv[1] >= 0.0 ? 1.0 : -1.0;
  } else if (1.0 - fabs(duv[0]) < t) {
    duv[0] = duv[0] >= 0.0 ? 1.0 : -1.0;
    duv[1] = 0.0;
  }
  return 0;
}
