/* ag_ffx_geom.cpp: small geometric services of the face pairs: the
 * parameter-plane direction of a 3D tangent from the surface's first
 * partials, the unit normal of two directions, the averaged points of
 * segment nodes sharing a vertex id, and the conic through a point inside
 * its tangent triangle (the cone/plane sections are built span by span
 * from it). */
#include "ag/ag.h"

#include <math.h>

void ag_uv_tan_from_form(int flip, const double *p, const double *a, const double *b,
                         double *out, int *status) {
  *status = 0;
  const double e = ag_mach_eps10;
  double aa = ag_v_dot(a, a, 3), bb = ag_v_dot(b, b, 3), ab = ag_v_dot(a, b, 3);
  double pa = ag_v_dot(p, a, 3), pb = ag_v_dot(p, b, 3);
  double D = aa * bb - ab * ab;
  if (fabs(D) < e) {
    /* Dependent partials (a collapsed side or a fold): the axis of the
     * longer partial, signed by the tangent's component along it. */
    if (aa <= e && bb <= e) return;
    if (aa > bb)
      ag_v_set2(out, pa >= 0.0 ? 1.0 : -1.0, 0.0);
    else
      ag_v_set2(out, 0.0, pb >= 0.0 ? 1.0 : -1.0);
  } else {
    double d[2] = {pa * bb - pb * ab, pb * aa - pa * ab};
    if (D < 0.0) ag_v_neg(d, d, 2);
    double len = ag_v_len(d, 2);
    if (len < e) return;
    for (int k = 0; k < 2; k++) {
      out[k] = d[k] / len;
      if (fabs(out[k]) < e) out[k] = 0.0;
    }
  }
  if (flip) ag_v_neg(out, out, 2);
}

AG_SPLINE *ag_conic_shoulder(const double *P0, const double *Q, const double *P2,
                             const double *S, int dim) {
  if (dim != 2 && dim != 3) return nullptr;
  double p0[3] = {0, 0, 0}, q[3] = {0, 0, 0}, p2[3] = {0, 0, 0}, s[3] = {0, 0, 0};
  ag_v_copy(P0, p0, dim);
  ag_v_copy(Q, q, dim);
  ag_v_copy(P2, p2, dim);
  ag_v_copy(S, s, dim);
  double e1[3], e2[3], N[3];
  ag_v_sub(q, p0, e1, 3);
  ag_v_sub(p2, p0, e2, 3);
  ag_v_cross(e1, e2, N);
  if (!ag_v_unit(N, 3)) return nullptr;
  /* Barycentric weights of S in the triangle P0, Q, P2 (doubled signed
   * areas): for the conic with weights 1, w, 1 they satisfy
   * lq^2 = 4 w^2 l0 l2. */
  double d0[3], dq[3], d2[3], c[3];
  ag_v_sub(p0, s, d0, 3);
  ag_v_sub(q, s, dq, 3);
  ag_v_sub(p2, s, d2, 3);
  ag_v_cross(d2, dq, c);
  double a0 = fabs(ag_v_dot(N, c, 3));
  ag_v_cross(dq, d0, c);
  double a2 = fabs(ag_v_dot(N, c, 3));
  ag_v_cross(d0, d2, c);
  double aq = fabs(ag_v_dot(N, c, 3));
  double sum = a0 + a2 + aq;
  double w = 1.0;
  if (a0 >= 0.001 * sum && a2 >= 0.001 * sum && aq >= 0.001 * sum)
    w = aq / (2.0 * sqrt(a0 * a2));
  const double e = ag_mach_eps10;
  int type;
  if (w >= 1.0 - e) {
    type = AG_HYPERBOLA;
    if (w <= 1.0 + e) {
      w = 1.0;
      type = AG_PARABOLA;
    }
  } else {
    type = AG_ELLIPSE;
  }
  return ag_bld_conic_bs(P0, Q, P2, w, nullptr, nullptr, dim, type);
}

/* a scaled by its largest component and normalised: 1; 0 for zero. */
static int ffg_dir(const double *a, double *u) {
  double m = 0;
  for (int i = 0; i < 3; i++) m = fmax(m, fabs(a[i]));
  if (!(m > 0)) return 0;
  for (int i = 0; i < 3; i++) u[i] = a[i] / m;
  return ag_v_unit(u, 3);
}

int ag_v_unit_normal(const double *a, const double *b, double *out) {
  double c[3];
  ag_v_cross(a, b, c);
  if (ag_v_unit(c, 3) == 1) {
    ag_v_copy(c, out, 3);
    return 0;
  }
  ag_v_set3(out, 0.0, 0.0, 0.0);
  /* The cross product is lost: tell parallel vectors from tiny ones by
   * their directions alone. */
  double ua[3], ub[3];
  if (!ffg_dir(a, ua) || !ffg_dir(b, ub)) return 2;
  ag_v_cross(ua, ub, c);
  if (ag_v_len(c, 3) > ag_mach_eps10) return 2;
  return ag_v_dot(ua, ub, 3) > 0 ? 1 : -1;
}

/* Calls fn on every segment node of every face pair of the holder. */
template <typename F>
static void ffg_each_seg(AG_FFX_HOLDER *h, F fn) {
  AG_FFXD_NODE *n = h->head;
  if (!n) return;
  do {
    if (AG_FFSEG *s = n->segs) do {
        fn(s);
        s = s->next;
      } while (s != n->segs);
    n = n->next;
  } while (n != h->head);
}

void ag_ffseg_avg_ends(AG_FFX_HOLDER *holder) {
  if (!holder) return;
  for (int id = 1;; id++) {
    double sum[3] = {0, 0, 0};
    int count = 0;
    ffg_each_seg(holder, [&](AG_FFSEG *s) {
      if (s->id0 != id) return;
      for (int i = 0; i < 3; i++) sum[i] += s->P[i];
      count++;
    });
    if (count == 0) return;
    for (int i = 0; i < 3; i++) sum[i] /= count;
    ffg_each_seg(holder, [&](AG_FFSEG *s) {
      if (s->id0 == id) ag_v_copy(sum, s->P, 3);
    });
  }
}

int ag_ffx_pole_sides_near(const AG_SURFACE *srf, const double uv[2], int flags[4]) {
  if (flags) flags[0] = flags[1] = flags[2] = flags[3] = 0;
  if (!srf || !uv || !flags || (!srf->poleu && !srf->polev)) return 0;
  if (ag_srf_pole_sides(srf, uv, flags)) return 1;
  double d[4], P[3];
  AG_SURFACE *S = const_cast<AG_SURFACE *>(srf);
  if (ag_srf_domain(S, d) != 0 || ag_eval_srf_pt(uv[0], uv[1], S, P) < 0) return 0;
  // d = {umin, vmin, umax, vmax}; the sides in ag_srf_pole_sides' order.
  static const int coord[4] = {1, 0, 1, 0}, at[4] = {1, 2, 3, 0};
  int any = 0;
  for (int side = 0; side < 4; side++) {
    double q[2] = {uv[0], uv[1]}, Q[3];
    int f[4];
    q[coord[side]] = d[at[side]];
    if (ag_srf_pole_sides(srf, q, f) && f[side] && ag_eval_srf_pt(q[0], q[1], S, Q) >= 0 &&
        ag_v_dist(P, Q, 3) <= AG_XSS_TOL) {
      for (int k = 0; k < 4; k++) flags[k] |= f[k];
      any = 1;
    }
  }
  return any;
}
