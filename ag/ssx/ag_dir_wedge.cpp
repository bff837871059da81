/* ag_dir_wedge.cpp: whether a direction at a corner of a boundary runs
 * into the wedge between the arriving and the leaving curve, along one of
 * them, or outside, with ties along a curve settled by the curvatures of
 * the curves in the plane of the corner. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xff_segs.h"

namespace {

/* Cosine margin of the parallel tests of the wedge. */
const double kWedgeParFactor = 1e-4;
/* Least sine of a tangent's angle off the plane of the corner. */
const double kWedgeMinSin = 0.01;

/* The signed curvature of a direction d with curvature vector K in the
 * plane of N: the length of K's part in the plane, negated when the curve
 * turns with the sign neg_when (+1: N . (d x P) > 0 counts negative). */
double wedge_curv(const double *d, const double *K, const double *N, int neg_when_pos) {
  double P[3], X[3];
  ag_v_scale_add(-ag_v_dot(K, N, 3), N, K, P, 3); /* P = K - (K . N) N */
  ag_v_cross(d, P, X);
  const double s = ag_v_dot(N, X, 3), k = ag_v_len(P, 3);
  if (neg_when_pos ? s > 0 : s < 0) return -k;
  return k;
}

double wedge_side(const double *N, const double *u, const double *v) {
  double X[3];
  ag_v_cross(u, v, X);
  return ag_v_dot(N, X, 3);
}

}  // namespace

int ag_dir_in_wedge(const double *a, const double *Ka, const double *b, const double *Kb,
                    const double *N, const double *c, const double *Kc, int sense, int dim) {
  if (dim != 2 && dim != 3) return -4;
  if (sense >= 1) {
    double mc[3] = {-c[0], -c[1], dim == 3 ? -c[2] : 0.0};
    return ag_dir_in_wedge(a, Ka, b, Kb, N, mc, Kc, -1, dim);
  }
  static const double kUp[3] = {0, 0, 1};
  if (!N) N = kUp;
  double A[3], B[3], C[3], KA[3], KB[3], KC[3];
  const bool curv = Ka && Kb && Kc;
  for (int i = 0; i < 3; i++) {
    const bool in = i < dim;
    A[i] = in ? a[i] : 0.0;
    B[i] = in ? b[i] : 0.0;
    C[i] = in ? c[i] : 0.0;
    KA[i] = curv && in ? Ka[i] : 0.0;
    KB[i] = curv && in ? Kb[i] : 0.0;
    KC[i] = curv && in ? Kc[i] : 0.0;
  }
  const double ptol = ag_mach_eps_sqrt * kWedgeParFactor;
  const int pab = ag_v_parallel_tol(A, B, ptol, 3);
  const int pca = ag_v_parallel_tol(C, A, ptol, 3);
  const int pcb = ag_v_parallel_tol(C, B, ptol, 3);
  double ka = 0, kb = 0, kc = 0;
  if ((pab == -1 || pca == -1 || pcb == 1) && curv) {
    ka = wedge_curv(A, KA, N, 1);
    kb = wedge_curv(B, KB, N, 0);
    kc = wedge_curv(C, KC, N, 0);
  }
  const double e = ag_mach_eps_sqrt;
  if (pab == -1) {
    const double tol = e * (fabs(ka) + fabs(kb) + fabs(kc));
    const bool off = pca != -1 && pcb != 1;
    if (fabs(kb - ka) <= tol) {
      if (off) return 1;
      if (fabs(kc - ka) <= tol) return 4;
      return fabs(kc - kb) > tol ? 1 : 4;
    }
    if (off) return kb >= ka ? 1 : 0;
    if (fabs(kc - ka) <= tol) return 2;
    if (fabs(kc - kb) <= tol) return 3;
    if (kb >= ka) return ka >= kc ? 1 : (kb <= kc ? 1 : 0);
    return kb >= kc ? 0 : (ka > kc ? 1 : 0);
  }
  if (pca == -1) {
    const double tol = e * (fabs(ka) + fabs(kc));
    if (fabs(kc - ka) <= tol) return 2;
    return ka > kc ? 1 : 0;
  }
  if (pcb != 1) {
    const bool s1 = pca == 0 ? wedge_side(N, A, C) >= 0 : true;
    const bool s2 = pcb == 0 ? wedge_side(N, B, C) >= 0 : true;
    const bool s0 = pab == 0 ? wedge_side(N, A, B) <= 0 : true;
    if (s0) return s1 || s2 ? 1 : 0;
    return s1 && s2 ? 1 : 0;
  }
  const double tol = e * (fabs(kb) + fabs(kc));
  if (fabs(kc - kb) <= tol) return 3;
  return kb >= kc ? 0 : 1;
}

namespace {

/* Tangent (negated by rev) and curvature of crv at t from side. */
int wedge_eval(double t, AG_OB *crv, int side, int rev, int dim, double *T, double *K) {
  double P[3];
  T[2] = K[2] = 0.0;
  if (ag_eval1_geom(t, crv, side, P, T, K) < 0) return -1;
  if (rev) ag_v_neg(T, T, dim);
  return 0;
}

}  // namespace

int ag_te_dir_in_wedge(int flag, const double *N, int rev, double t, AG_OB *crv, int revB1,
                       double tB1, AG_OB *crvB1, int revB2, double tB2, AG_OB *crvB2, int *f1,
                       int *f2, int *status) {
  int local = 0;
  if (!status) status = &local;
  *status = 0;
  if (f1) *f1 = 0;
  if (f2) *f2 = 0;
  if (!crv || !crvB1 || !crvB2) {
    *status = !crv ? 11 : (!crvB1 ? 21 : 31);
    return -1;
  }
  const int dim = ag_dim(crv);
  if (ag_dim(crvB1) != dim || ag_dim(crvB2) != dim) {
    *status = 1;
    return -1;
  }
  if (dim < 2 || dim > 3) {
    *status = dim < 2 ? 2 : 3;
    return -1;
  }
  static const double kUp[3] = {0, 0, 1};
  if (!N) N = kUp;
  double T[3], K[3], T1[3], K1[3], T2[3], K2[3];
  const int side = (flag && rev) || (!flag && !rev) ? 1 : -1;
  if (wedge_eval(t, crv, side, rev, dim, T, K) != 0) {
    *status = 11;
    return -1;
  }
  if (wedge_eval(tB1, crvB1, revB1 ? 1 : -1, revB1, dim, T1, K1) != 0) {
    *status = 21;
    return -1;
  }
  if (wedge_eval(tB2, crvB2, revB2 ? -1 : 1, revB2, dim, T2, K2) != 0) {
    *status = 31;
    return -1;
  }
  const double a = ag_sin_ang_tol > kWedgeMinSin ? ag_sin_ang_tol : kWedgeMinSin;
  if (dim == 3) {
    if (fabs(ag_v_dot(T, N, 3)) > a) *status = 15;
    else if (fabs(ag_v_dot(T1, N, 3)) > a) *status = 25;
    else if (fabs(ag_v_dot(T2, N, 3)) > a) *status = 35;
    if (*status) return -1;
  }
  const int w = ag_dir_in_wedge(T1, K1, T2, K2, N, T, K, flag ? 1 : -1, dim);
  static const int kF1[5] = {0, 0, 1, 0, 1}, kF2[5] = {0, 0, 0, 1, 1};
  if (w < 0 || w > 4) {
    *status = 113;
    return -1;
  }
  if (f1) *f1 = kF1[w];
  if (f2) *f2 = kF2[w];
  return w == 0 ? 0 : 1;
}
