/* ag_crv_pred.cpp: yes/no and classification questions about points and
 * control polygons: degenerate triangles, collinear and coplanar points,
 * the plane of two segments, corner normals of quadrilaterals and their
 * planar-convex test, the common plane of two curves, and whether conic
 * end tangents are usable.  Pure queries; three-dimensional unless a
 * dimension is passed. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_work.h"

/* Work vectors up to this dimension stay on the stack. */
#define AG_PRED_STACK_DIM 10

int ag_3pt_degen(const double *P0, const double *P1, const double *P2,
                 double a, double f, int d) {
  AG_WORK<double, 3 * AG_PRED_STACK_DIM> work(3 * (size_t)(d > 0 ? d : 1));
  if (!work.ok()) return -1;
  const double *P[3] = {P0, P1, P2};
  // Side i lies opposite vertex i.
  double s[3];
  for (int i = 0; i < 3; i++) s[i] = ag_v_dist2(P[(i + 1) % 3], P[(i + 2) % 3], d);
  const int lo = ag_v_min_index(s, 3), hi = ag_v_max_index(s, 3);
  if (s[lo] <= f * f * s[hi]) return 2;
  double *u = work.p, *v = work.p + d;
  ag_v_sub(P[(hi + 1) % 3], P[hi], u, d);
  ag_v_sub(P[(hi + 2) % 3], P[hi], v, d);
  ag_v_unit(u, d);
  ag_v_unit(v, d);
  const double c = ag_clamp(ag_v_dot(u, v, d), -1.0, 1.0);
  if (AG_PI - acos(c) <= a) return 1;
  if (s[hi] <= f * f) return 3;
  return 0;
}

/* The distance of P from the line through O along T (from O when T is
 * zero). */
static double line_dist(const double *P, const double *O, const double *T, int d) {
  AG_WORK<double, 2 * AG_PRED_STACK_DIM> work(2 * (size_t)d);
  if (!work.ok()) return 0.0;
  double *w = work.p, *u = work.p + d;
  ag_v_sub(P, O, w, d);
  ag_v_copy(T, u, d);
  if (ag_v_unit(u, d)) ag_v_add_s(w, -ag_v_dot(w, u, d), u, w, d);
  return ag_v_len(w, d);
}

int ag_pts_collinear(const double *A, const double *P, const double *B, int d,
                     int *flag) {
  if (ag_v_dist(A, B, d) < ag_zero_6) {
    if (flag) *flag = 1;
    return 1;
  }
  if (flag) *flag = 0;
  AG_WORK<double, AG_PRED_STACK_DIM> dir((size_t)d);
  if (!dir.ok()) return 0;
  ag_v_sub(B, A, dir.p, d);
  return line_dist(P, A, dir.p, d) < ag_zero_6 ? 1 : 0;
}

int ag_pt_on_plane(const double *P, const double *Q, const double *N) {
  return fabs(ag_v_dot_diff(P, Q, N, 3)) < ag_zero_6 ? 1 : 0;
}

int ag_4pt_coplanar(const double *P0, const double *P1, const double *P2,
                    const double *Q) {
  double a[3], b[3], n[3];
  ag_v_sub(P0, P1, a, 3);
  ag_v_sub(P2, P1, b, 3);
  ag_v_cross(a, b, n);
  if (ag_v_len(n, 3) <= ag_mach_eps) return 1;
  ag_v_unit(n, 3);
  return fabs(ag_v_dot_diff(Q, P1, n, 3)) < ag_zero_6 ? 1 : 0;
}

int ag_lines_plane(const double *A0, const double *A1, const double *B0,
                   const double *B1, double *N) {
  const bool a_base = ag_v_dist2(A0, A1, 3) > ag_v_dist2(B0, B1, 3);
  const double *O = a_base ? A0 : B0, *E = a_base ? A1 : B1;
  const double *Q0 = a_base ? B0 : A0, *Q1 = a_base ? B1 : A1;
  double u[3];
  ag_v_sub(E, O, u, 3);
  if (ag_v_len(u, 3) < ag_zero_6) return -2;
  ag_v_unit(u, 3);
  const double d0 = line_dist(Q0, O, u, 3), d1 = line_dist(Q1, O, u, 3);
  if ((d0 > d1 ? d0 : d1) <= ag_zero_6) return -1;
  const double *far_end = d0 > d1 ? Q0 : Q1, *near_end = d0 > d1 ? Q1 : Q0;
  double w[3];
  ag_v_sub(far_end, O, w, 3);
  ag_v_cross(u, w, N);
  if (!ag_v_unit(N, 3)) return 0;
  return ag_pt_on_plane(near_end, O, N);
}

/* The corner normal; *has_normal tells whether N was written. */
static int corner_normal(const double *A, const double *B, const double *K,
                         const double *D, double *N, bool *has_normal) {
  double e1[3], e2[3], n[3];
  ag_v_sub(B, A, e1, 3);
  ag_v_sub(D, A, e2, 3);
  *has_normal = false;
  switch (ag_v_cross_par(e1, e2, n)) {
    case 0:
      if (!ag_v_unit(n, 3)) return 0;
      ag_v_copy(n, N, 3);
      *has_normal = true;
      return 1;
    case 1:
      return ag_3pt_degen(B, K, D, ag_sin_ang_tol, ag_mach_eps10, 3);
    case 2:
      return ag_3pt_degen(A, B, K, ag_sin_ang_tol, ag_mach_eps10, 3);
    default:
      return 0;
  }
}

int ag_corner_normal(const double *A, const double *B, const double *K,
                     const double *D, double *N) {
  bool has_normal = false;
  return corner_normal(A, B, K, D, N, &has_normal);
}

int ag_quad_planar_convex(const double *P0, const double *P1,
                          const double *P2, const double *P3) {
  const double *P[4] = {P0, P1, P2, P3};
  double N[4][3];
  bool has[4];
  for (int i = 0; i < 4; i++) {
    const int r = corner_normal(P[i], P[(i + 1) % 4], P[(i + 2) % 4], P[(i + 3) % 4], N[i],
                                &has[i]);
    if (r != 1) return r;
    // A vanished edge with the other three points on one line: the
    // quadrilateral has no plane; report the corner's collinear code
    // rather than compare a normal that was never made.
    if (!has[i]) return 1;
  }
  static const int pairs[4][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}};
  for (const auto &p : pairs)
    if (ag_v_dot(N[p[0]], N[p[1]], 3) < ag_cos_ang_tol) return 0;
  return 4;
}

int ag_conic_tans_ok(const double *P0, const double *T0, const double *S,
                     const double *P2, const double *T2, double tol, int d) {
  if (line_dist(P2, P0, T0, d) <= tol) return 0;
  if (line_dist(P0, P2, T2, d) <= tol) return 0;
  if (line_dist(S, P0, T0, d) <= tol) return 0;
  return ag_v_parallel_tol(T0, T2, 0.05 * ag_sin2_ang_tol, d) != 0 ? 1 : 0;
}

/* The first control point of a curve as a three-vector; false without
 * one or for a zero weight. */
static bool first_cp3(const AG_CURVE *crv, double *out) {
  const AG_SPLINE *bs = crv->bs0;
  double p[AG_PRED_STACK_DIM];
  if (!bs || !bs->node0 || !bs->node0->Pw || bs->dim < 1 || bs->dim > AG_PRED_STACK_DIM ||
      !ag_cp_euc(bs, bs->node0->Pw, p))
    return false;
  out[2] = 0.0;
  ag_v_copy(p, out, bs->dim < 3 ? bs->dim : 3);
  return true;
}

int ag_crv_pair_plane(AG_CURVE *crv1, AG_CURVE *crv2, double *N) {
  if (!crv1 || !crv2 || !N) return 0;
  double n1[3], n2[3];
  const int k1 = ag_crv_planar(crv1, n1), k2 = ag_crv_planar(crv2, n2);
  if (k1 == -1 && k2 == -1) {
    double A0[3], A1[3], B0[3], B1[3];
    ag_crv_end_pt(crv1, 0, A0);
    ag_crv_end_pt(crv1, 1, A1);
    ag_crv_end_pt(crv2, 0, B0);
    ag_crv_end_pt(crv2, 1, B1);
    return ag_lines_plane(A0, A1, B0, B1, N);
  }
  double P1[3], P2[3], P[3];
  if (!first_cp3(crv1, P1) || !first_cp3(crv2, P2)) return 0;
  for (int i = 0; i < 3; i++) P[i] = 0.5 * (P1[i] + P2[i]);
  double n[3];
  if (k1 == 1 && k2 == 1) {
    double c[3];
    ag_v_cross(n1, n2, c);
    if (ag_v_len(c, 3) > ag_sin_ang_tol) return 0;
    if (ag_v_dot(n1, n2, 3) < 0.0) ag_v_neg(n2, n2, 3);
    // The average of the two unit normals, not normalised again.
    for (int i = 0; i < 3; i++) n[i] = 0.5 * (n1[i] + n2[i]);
  } else if (k1 == 1 && k2 == -1) {
    ag_v_copy(n1, n, 3);
  } else if (k1 == -1 && k2 == 1) {
    ag_v_copy(n2, n, 3);
  } else {
    return 0;
  }
  if (!ag_crv_on_plane(crv1, P, n) || !ag_crv_on_plane(crv2, P, n)) return 0;
  ag_v_copy(n, N, 3);
  return 1;
}
