/* ag_conic_fit.cpp: quantities of a conic arc P0, apex, P1 with middle
 * weight w that the conic and cubic segment fitters need: the apex where
 * the end tangents meet, the weight through an interior point, the
 * shoulder value and split parameters.  Fixed tolerances; degenerate
 * input falls back to a parabola-like guess, never fails hard. */
#include <math.h>

#include "ag/ag.h"

/* Error ids reported for a vanishing chord. */
#define AG_ERR_CONIC_FIT 1349
#define AG_ERR_CONIC_FIT2 1375
/* The weight window of a usable 2-D fit. */
#define AG_CONIC_W_MIN 0.01
#define AG_CONIC_W_MAX 99.0
/* Squared distance under which two points coincide. */
#define AG_CONIC_SAME2 1e-12
/* Line parameters at most this far ahead count as behind an end point. */
#define AG_CONIC_AHEAD 1e-5

static void midpoint(const double *a, const double *b, double *m, int dim) {
  for (int i = 0; i < dim; i++) m[i] = 0.5 * (a[i] + b[i]);
}

/* out = 2 M - F: the reflection of F through M. */
static void reflect(const double *M, const double *F, double *out, int dim) {
  for (int i = 0; i < dim; i++) out[i] = 2.0 * M[i] - F[i];
}

int ag_same_sign3(double a, double b, double c) {
  if (a >= 0.0 && b > 0.0 && c >= 0.0) return 1;
  return (a <= 0.0 && b <= 0.0 && c <= 0.0) ? 1 : 0;
}

int ag_conic_apex(const double *P0, const double *T0, const double *P1, const double *T1,
                  double *A, double *B) {
  double d[3];
  ag_v_sub(P1, P0, d, 3);
  const double b = ag_v_dot(T0, T1, 3);
  if (1.0 - b > ag_mach_eps_sqrt) {
    // Closest points of P0 + s T0 and P1 - t T1.
    double st[2];
    if (ag_solve_2x2(st, ag_v_dot(T0, T0, 3), b, ag_v_dot(d, T0, 3), b, ag_v_dot(T1, T1, 3),
                     ag_v_dot(d, T1, 3))) {
      const double s = st[0], t = st[1];
      if (s > AG_CONIC_AHEAD && t > AG_CONIC_AHEAD) {
        const double r = s / (s + t);
        if (r > 0.1 && r < 0.9) {
          ag_v_add_s(P0, s, T0, A, 3);
          ag_v_sub_s(P1, t, T1, B, 3);
          return ag_v_dist2(A, B, 3) < AG_CONIC_SAME2 ? 1 : 2;
        }
      }
    }
  }
  midpoint(P0, P1, A, 3);
  ag_v_copy(A, B, 3);
  return 0;
}

int ag_tan_lines_meet(const double *P0, const double *T0, const double *P1, const double *T1,
                      double *X, int dim) {
  double d[3] = {0.0, 0.0, 0.0};
  ag_v_sub(P1, P0, d, dim);
  const double a = ag_v_dot(T0, T0, dim), b = ag_v_dot(T0, T1, dim);
  const double c = ag_v_dot(d, T0, dim), e = ag_v_dot(T1, T1, dim);
  const double f = ag_v_dot(d, T1, dim);
  const double D = e * a - b * b;
  if (fabs(D) > ag_mach_eps_sqrt) {
    const double s = (e * c - f * b) / D, t = (f * a - c * b) / D;
    if (s > AG_CONIC_AHEAD && t > AG_CONIC_AHEAD) {
      ag_v_add_s(P0, s, T0, X, dim);
      return 1;
    }
  }
  midpoint(P0, P1, X, dim);
  return 0;
}

/* The weight through M of the arc P0, X, P1 from the three signed areas:
 * 1 with *w when their signs agree and each exceeds 10 eps in size. */
static int weight_from_areas(double t0, double tA, double t1, double *w) {
  if (!ag_same_sign3(t0, tA, t1)) return 0;
  t0 = fabs(t0);
  tA = fabs(tA);
  t1 = fabs(t1);
  if (t0 <= ag_mach_eps10 || tA <= ag_mach_eps10 || t1 <= ag_mach_eps10) return 0;
  *w = tA / (2.0 * sqrt(t0 * t1));
  return 1;
}

/* The 2-D areas of M against P0, X, P1 and the weight they give. */
static int weight_2d(const double *P0, const double *M, const double *P1, const double *X,
                     double *w) {
  double a[2], b[2], c[2];
  ag_v_sub(P0, M, a, 2);
  ag_v_sub(P1, M, b, 2);
  ag_v_sub(X, M, c, 2);
  return weight_from_areas(ag_v_cross2(b, c), ag_v_cross2(a, b), ag_v_cross2(c, a), w);
}

static int weight_usable(double w) { return w >= AG_CONIC_W_MIN && w <= AG_CONIC_W_MAX; }

int ag_conic_fit(const double *P0, const double *T0, const double *M, const double *P1,
                 const double *T1, double *apex, double *w, int *status) {
  double d[2];
  ag_v_sub(P1, P0, d, 2);
  const double dd = ag_v_dot(d, d, 2);
  if (dd < ag_mach_eps10) {
    ag_error_hook(AG_ERR_CONIC_FIT, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return 0;
  }
  double X[2];
  if (ag_tan_lines_meet(P0, T0, P1, T1, X, 2)) {
    double wx = 0.0;
    if (weight_2d(P0, M, P1, X, &wx) && weight_usable(wx)) {
      ag_v_copy(X, apex, 2);
      *w = wx;
      return 1;
    }
  }
  // No usable apex: reflect the foot of M on the chord through M.
  double a[2], F[2];
  ag_v_sub(P0, M, a, 2);
  ag_v_add_s(P0, -ag_v_dot(a, d, 2) / dd, d, F, 2);
  reflect(M, F, apex, 2);
  double wr = 0.0;
  *w = (weight_2d(P0, M, P1, apex, &wr) && weight_usable(wr)) ? wr : 1.0;
  return 0;
}

int ag_conic_fit2(const double *P0, const double *T0, const double *M, const double *P1,
                  const double *T1, const double *normal, double *apex, double *w,
                  int *status) {
  double X[3];
  if (ag_tan_lines_meet(P0, T0, P1, T1, X, 3)) {
    double a[3], b[3], c[3], ab[3], bc[3], ca[3];
    ag_v_sub(P0, M, a, 3);
    ag_v_sub(P1, M, b, 3);
    ag_v_sub(X, M, c, 3);
    ag_v_cross(b, c, bc);
    ag_v_cross(a, b, ab);
    ag_v_cross(c, a, ca);
    const double t0 = ag_v_dot(normal, bc, 3), tA = ag_v_dot(normal, ab, 3);
    const double t1 = ag_v_dot(normal, ca, 3);
    const double floor = 0.001 * (fabs(t0) + fabs(tA) + fabs(t1));
    ag_v_copy(X, apex, 3);
    *w = 1.0;
    if (ag_same_sign3(t0, tA, t1) && fabs(t0) >= floor && fabs(tA) >= floor &&
        fabs(t1) >= floor && t0 != 0.0 && t1 != 0.0)
      *w = fabs(tA) / (2.0 * sqrt(fabs(t0) * fabs(t1)));
    return 0;
  }
  double d[3], e[3], F[3], m[3];
  ag_v_sub(P1, P0, d, 3);
  const double dd = ag_v_dot(d, d, 3);
  if (dd < AG_CONIC_SAME2) {
    ag_error_hook(AG_ERR_CONIC_FIT2, 1, AG_ERR_CATEGORY, AG_ERR_GRAVE, status);
    return 0;
  }
  ag_v_sub(M, P0, e, 3);
  ag_v_add_s(P0, ag_v_dot(e, d, 3) / dd, d, F, 3);
  *w = 1.0;
  midpoint(P0, P1, m, 3);
  if (ag_v_dist2(M, F, 3) <= AG_CONIC_SAME2) {
    ag_v_copy(m, apex, 3);
    return 1;
  }
  reflect(M, m, apex, 3);
  return 0;
}

/* The length of (b - a) x (c - a): twice the area of the triangle. */
static double tri_area(const double *a, const double *b, const double *c, int dim) {
  double u[3] = {0.0, 0.0, 0.0}, v[3] = {0.0, 0.0, 0.0}, n[3];
  ag_v_sub(b, a, u, dim);
  ag_v_sub(c, a, v, dim);
  if (dim == 2) return fabs(ag_v_cross2(u, v));
  ag_v_cross(u, v, n);
  return ag_v_len(n, 3);
}

int ag_pt_in_tri(const double *P0, const double *apex, const double *P1, const double *M,
                 double *rho, int dim) {
  *rho = 0.5;
  const double S = tri_area(P0, apex, P1, dim);
  const double s0 = tri_area(M, apex, P1, dim);  // opposite P0
  const double sA = tri_area(P0, M, P1, dim);    // opposite the apex
  const double s1 = tri_area(P0, apex, M, dim);  // opposite P1
  if (s0 + sA > S || sA + s1 > S || s0 + s1 > S) return 0;
  const double floor = 0.001 * S;
  if (s1 < floor || sA < floor || s0 < floor) return 0;
  const double den = sA + 2.0 * sqrt(s0 * s1);
  if (den < ag_mach_eps10) return 0;
  *rho = sA / den;
  return 1;
}

int ag_conic_param(const double *U, const double *V, int code, const double *Q,
                   const double *R, double tol, double *s, double *t) {
  *s = *t = 0.5;
  if (code == 0 || ag_v_dist2(Q, R, 3) < AG_CONIC_SAME2) return 0;
  double d[3];
  ag_v_sub(R, Q, d, 3);
  if (code == 1) {
    double W[3], e[3], X[3];
    midpoint(U, V, W, 3);
    ag_v_sub(W, Q, e, 3);
    const double ee = ag_v_dot(e, e, 3);
    const double sv = fabs(ee) < ag_mach_eps ? 0.5 : ag_v_dot(d, e, 3) / ee;
    if (!(sv > 0.1 && sv < 0.9)) return 0;
    *s = sv;
    ag_v_add_s(Q, sv, e, X, 3);
    return ag_v_dist2(X, R, 3) < AG_CONIC_SAME2 ? 1 : 0;
  }
  double g[3], f[3], xt[2];
  ag_v_sub(V, U, g, 3);
  ag_v_sub(U, Q, f, 3);
  const double dg = ag_v_dot(d, g, 3);
  if (!ag_solve_2x2(xt, ag_v_dot(d, d, 3), -dg, ag_v_dot(d, f, 3), dg, -ag_v_dot(g, g, 3),
                    ag_v_dot(g, f, 3)) ||
      xt[0] == 0.0)
    return 0;
  const double sv = 1.0 / xt[0], tv = xt[1];
  if (!(sv > 0.1 && sv < 0.9 && tv > 0.0 && tv < 1.0)) return 0;
  *s = sv;
  const double L = ag_v_len(g, 3);
  if (L < 2.0 * tol) {
    *t = 0.5;
    return 1;
  }
  const double shift = 2.0 * tol / L;
  if (tv < 0.45)
    *t = fmin(tv + shift, 0.5);
  else if (tv > 0.55)
    *t = fmax(tv - shift, 0.5);
  else
    *t = tv;
  return 1;
}
