/* ag_crv_conic.cpp: a curve known only through a point-and-tangent
 * callback approximated by a chain of rational quadratic (conic) spans.
 * Each interval takes the conic through its ends, tangent to the
 * callback's tangents there and through the callback's middle point; an
 * interval whose middle is not inside the tangent triangle, or whose
 * weight would be too small, is halved.  A curve that is a conic is
 * reproduced exactly, so the closed-form plane sections use this. */
#include <math.h>

#include "ag/ag.h"

namespace {

struct Conic {
  AG_CONIC_EVAL_FN eval;
  void *data;
  int dim;
};

/* The callback's point and tangent at t in 3 doubles (zero-padded). */
int at(const Conic &c, double t, double *P, double *T) {
  int err = 0;
  for (int i = 0; i < 3; i++) P[i] = T[i] = 0.0;
  c.eval(t, c.data, P, T, &err);
  return err == 0;
}

/* The signed area of the triangle (M, A, B) seen along N (3D) or in the
 * plane (2D). */
double area(const double *M, const double *A, const double *B, const double *N, int dim) {
  double a[3], b[3];
  ag_v_sub(A, M, a, 3);
  ag_v_sub(B, M, b, 3);
  if (dim == 2) return a[0] * b[1] - a[1] * b[0];
  return ag_v_triple(N, a, b);
}

/* 1 when P lies within tol of the line through L along unit T. */
int on_line(const double *P, const double *L, const double *T, double tol) {
  double d[3];
  ag_v_sub(P, L, d, 3);
  ag_v_sub_s(d, ag_v_dot(d, T, 3), T, d, 3);
  return ag_v_len(d, 3) <= tol;
}

/* The straight-piece test: P2 and Pm on P0's tangent line, P0 on P2's,
 * and the tangents parallel or opposite. */
int straight(const double *P0, const double *T0, const double *Pm, const double *P2,
             const double *T2, double tol) {
  double u0[3], u2[3];
  ag_v_copy(T0, u0, 3);
  ag_v_copy(T2, u2, 3);
  if (ag_v_unit(u0, 3) != 1 || ag_v_unit(u2, 3) != 1) return 0;
  if (!on_line(P2, P0, u0, tol) || !on_line(Pm, P0, u0, tol) || !on_line(P0, P2, u2, tol))
    return 0;
  return ag_v_parallel_tol(u0, u2, 0.05 * ag_sin2_ang_tol, 3) != 0;
}

AG_SPLINE *chain(const Conic &c, double t0, double t1, int depth, int *status) {
  const double tol = AG_XFIT_DIST_TOL;
  const double tm = 0.5 * (t0 + t1);
  double P0[3], T0[3], P2[3], T2[3], Pm[3], Tm[3];
  if (!at(c, t0, P0, T0) || !at(c, t1, P2, T2) || !at(c, tm, Pm, Tm)) {
    *status = 1;
    return nullptr;
  }
  if (ag_v_dist(P0, P2, 3) <= tol && ag_v_dist(P0, Pm, 3) <= tol &&
      ag_v_dist(Pm, P2, 3) <= tol) {
    *status = 2;
    return nullptr;
  }
  double D[3];
  ag_v_sub(P2, P0, D, 3);
  const double a = ag_v_dot(T0, T0, 3), b = ag_v_dot(T0, T2, 3), cc = ag_v_dot(D, T0, 3),
               d = ag_v_dot(T2, T2, 3), f = ag_v_dot(D, T2, 3);
  const double det = d * a - b * b;
  double Q[3], w = 1.0;
  int accepted = 0;
  if (fabs(det) > AG_CONIC_DET_MIN) {
    const double s = (d * cc - f * b) / det, u = (f * a - cc * b) / det;
    if (s > 0.1 * tol && u > 0.1 * tol) {
      ag_v_add_s(P0, s, T0, Q, 3);
      double N[3] = {0, 0, 1};
      if (c.dim != 2) ag_v_normal_3pt(P0, Pm, P2, 3, N);
      const double a2q = area(Pm, P2, Q, N, c.dim), a02 = area(Pm, P0, P2, N, c.dim),
                   aq0 = area(Pm, Q, P0, N, c.dim);
      if (ag_same_sign3(a2q, a02, aq0)) {
        const double A2q = fabs(a2q), A02 = fabs(a02), Aq0 = fabs(aq0);
        const double sum = A2q + A02 + Aq0;
        if (A2q < 0.001 * sum || A02 < 0.001 * sum || Aq0 < 0.001 * sum)
          w = 1.0;
        else
          w = A02 / (2.0 * sqrt(A2q * Aq0));
        accepted = w > AG_CONIC_W_SPLIT;
      }
    }
  }
  if (!accepted) {
    ag_v_mid(P0, P2, Q, 3);
    w = 1.0;
    accepted = straight(P0, T0, Pm, P2, T2, tol);
  }
  if (accepted) {
    AG_SPLINE *bs = ag_bld_conic_bs(P0, Q, P2, w, &t0, &t1, c.dim, -1);
    if (!bs) *status = 3;
    return bs;
  }
  // A callback with a jump never fits: give up rather than halve until
  // the stack runs out.
  if (depth >= AG_CONIC_MAX_HALVINGS) {
    *status = 4;
    return nullptr;
  }
  AG_SPLINE *left = chain(c, t0, tm, depth + 1, status);
  if (*status == 1 || *status == 3 || *status == 4) {
    ag_db_bs(&left);
    return nullptr;
  }
  AG_SPLINE *right = chain(c, tm, t1, depth + 1, status);
  if (*status == 1 || *status == 3 || *status == 4) {
    ag_db_bs(&left);
    ag_db_bs(&right);
    return nullptr;
  }
  if (left || right) *status = 0;  // a coincident half alone is no failure
  if (!left) return right;
  if (!right) return left;
  ag_bs_append(left, &right);
  ag_db_bs(&right);
  ag_bs_changed(left);
  return left;
}

}  // namespace

AG_SPLINE *ag_crv_conic(double t0, double t1, AG_CONIC_EVAL_FN eval, void *data, int dim,
                        int *status) {
  int st = 0;
  AG_SPLINE *bs = nullptr;
  if (eval && (dim == 2 || dim == 3) && t0 < t1) {
    const Conic c = {eval, data, dim};
    bs = chain(c, t0, t1, 0, &st);
  } else {
    st = 1;
  }
  if (status) *status = bs ? 0 : st;
  return bs;
}
