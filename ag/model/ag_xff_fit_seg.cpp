/* ag_xff_fit_seg.cpp: one branch segment of a surface/surface
 * intersection, known only at its two ends, fitted as a 3D curve and a
 * parameter curve on each surface: middle points by Newton in the chord's
 * bisecting plane, placed and accepted by the subdivision driver
 * (ag_extend_srf.cpp).  Joining segments into a branch is the caller's. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_seg_fit.h"

namespace {

/* Node layout: the 3D point, (u, v) on A, (u, v) on B. */
#define XFF_N_A 3
#define XFF_N_B 5
#define XFF_NODE 7
/* Corrections of one Newton search. */
#define XFF_NEWTON_STEPS 16
/* The largest factor a parameter direction is scaled by to become a
 * derivative along the 3D arc length. */
#define XFF_LED_MAX 1e12

const int xff_dims[3] = {3, 2, 2};

/* uv clamped into the domain d (umin, vmin, umax, vmax). */
void xff_clamp(const double *d, const double *uv, double *out) {
  for (int k = 0; k < 2; k++) out[k] = uv[k] < d[k] ? d[k] : (uv[k] > d[k + 2] ? d[k + 2] : uv[k]);
}

/* The guess at w of the cubic Bezier in a parameter plane from uv0 (unit
 * direction d0) to uv1 (d1). */
void xff_guess(const double *uv0, const double *d0, const double *uv1, const double *d1,
               double w, double *uv) {
  double I1[2], I2[2];
  ag_bld_line_nd(2, uv0, d0, uv1, d1, I1, I2);
  ag_bez_cub_eval(2, uv0, I1, I2, uv1, w, uv, nullptr);
}

/* The achieved tolerance of one curve from its largest squared deviation
 * d2 (negative: none recorded), the working tolerance and whether the fit
 * failed. */
double xff_achieved(double d2, double tol, bool failed) {
  double v;
  if (d2 >= 0.0) {
    const double dev = 2.0 * sqrt(d2);
    v = failed ? (tol + dev) * 10.0 : (dev < tol ? dev : tol);
  } else {
    v = failed ? (tol + 1.0) * 1000.0 : tol;
  }
  if (v <= ag_mach_eps) return 0.0;
  if (v < ag_zero_6) return 1.01 * ag_zero_6;
  return v;
}

/* d, a unit parameter direction at uv on srf, turned into the derivative
 * of (u, v) along the arc length of the surface's image: d / |Su du + Sv
 * dv|, into out.  A vanishing image (a pole) or a failed evaluation gives
 * a derivative long enough that the led fit takes the curve's own leg. */
void xff_led_dir(AG_SURFACE *srf, const double *uv, const double *d, double *out) {
  double S[3], Su[3], Sv[3], J[3];
  double scale = XFF_LED_MAX;
  if (ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv) >= 0) {
    ag_v_comb(d[0], Su, d[1], Sv, J, 3);
    const double len = ag_v_len(J, 3);
    if (len * XFF_LED_MAX > 1.0) scale = 1.0 / len;
  }
  out[0] = d[0] * scale;
  out[1] = d[1] * scale;
}

/* The parameter parts of a tangent node (unit directions) as derivatives
 * along the 3D arc length, at the node's (u, v) on each surface. */
void xff_led_node(const AG_XFF_FIT_DATA *f, const double *N, double *T) {
  xff_led_dir(f->srfA, N + XFF_N_A, T + XFF_N_A, T + XFF_N_A);
  xff_led_dir(f->srfB, N + XFF_N_B, T + XFF_N_B, T + XFF_N_B);
}

/* The midpoint callback of the led fit: ag_xff_fit_mid, its parameter
 * directions turned into derivatives along the 3D arc length. */
int xff_fit_mid_led(int depth, int max_depth, void *rec, int ncrv, const int *dims,
                    const double *t0, const double *N0, const double *T0, const double *t1,
                    const double *N1, const double *T1, const double *tm, double *Nm,
                    double *Tm) {
  const int rc = ag_xff_fit_mid(depth, max_depth, rec, ncrv, dims, t0, N0, T0, t1, N1, T1, tm,
                                Nm, Tm);
  if (rc >= 0) xff_led_node(static_cast<const AG_XFF_FIT_DATA *>(rec), Nm, Tm);
  return rc;
}

/* How far the polynomial spline bs lies from the straight line through
 * its end points run at a uniform speed over its domain, at the same
 * parameter: the largest distance of a control point from the line's
 * point at that control point's Greville abscissa (the line has linear
 * precision, so this bounds the gap at every parameter).  Negative for a
 * rational spline, a missing node or an empty domain. */
double xff_param_line_gap(const AG_SPLINE *bs) {
  if (!bs || bs->rat || bs->m < 1 || bs->dim > AG_EXT_MAX_NODE || !bs->node0 || !bs->noden)
    return -1.0;
  const int m = bs->m, d = bs->dim, nctl = bs->m + bs->n;
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  if (!(t1 > t0)) return -1.0;
  /* The knot of the first control point's Greville sum: m - 1 nodes
   * before node0. */
  const AG_CNODE *k0 = bs->node0;
  for (int i = 0; i < m - 1; i++) {
    if (!k0->prev) return -1.0;
    k0 = k0->prev;
  }
  const AG_CNODE *last = bs->node0;
  for (int i = 1; i < nctl; i++) {
    if (!last->next) return -1.0;
    last = last->next;
  }
  const double *A = bs->node0->Pw, *B = last->Pw;
  if (!A || !B) return -1.0;
  double worst = 0.0;
  const AG_CNODE *nd = bs->node0;
  for (int i = 0; i < nctl; i++, nd = nd->next, k0 = k0->next) {
    if (!nd || !nd->Pw || !k0) return -1.0;
    double g = 0.0;
    const AG_CNODE *k = k0;
    for (int j = 0; j < m; j++, k = k->next) {
      if (!k) return -1.0;
      g += *k->t;
    }
    const double w = (g / m - t0) / (t1 - t0);
    double e2 = 0.0;
    for (int c = 0; c < d; c++) {
      const double q = nd->Pw[c] - (A[c] + w * (B[c] - A[c]));
      e2 += q * q;
    }
    worst = fmax(worst, sqrt(e2));
  }
  return worst;
}

/* bs replaced by the straight spline between its end control points over
 * its own domain when it is of degree above 1 and that line at the same
 * parameter within tol: the three curves of a segment share one
 * parameter, so a curve straight in shape but run at an uneven speed
 * (a parameter line of a surface crossed along the 3D curve's arc
 * length) keeps its own parameterisation. */
void xff_straighten(AG_SPLINE **bs, double tol) {
  if (!*bs || (*bs)->m <= 1) return;
  const double gap = xff_param_line_gap(*bs);
  if (gap < 0.0 || gap > tol) return;
  double d[2];
  if (ag_bs_domain(*bs, d) < 0) return;
  AG_CNODE *last = (*bs)->node0;
  while (last->next) last = last->next;
  AG_SPLINE *line = ag_bld_line_bs_t(d[0], d[1], (*bs)->node0->Pw, last->Pw, (*bs)->dim);
  if (!line) return;
  ag_db_bs(bs);
  *bs = line;
}

}  // namespace

AG_SPLINE *ag_bld_line_param(const double *P0, const double *P1, int n) {
  if (n < 1 || !P0 || !P1) return nullptr;
  const double L = ag_v_dist(P0, P1, n);
  return ag_bld_line_bs_t(0.0, L > ag_zero_10 + ag_zero_6 ? L : 1.0, P0, P1, n);
}

int ag_xff_mid_newton(AG_SURFACE *srfA, AG_SURFACE *srfB, const double *domA,
                      const double *domB, double *uvA, double *uvB, const double *M,
                      const double *c, double ntol2, double *PA, double *PB, double *X,
                      double *T) {
  double pa[3], pb[3], x[3], t[3];
  if (!PA) PA = pa;
  if (!PB) PB = pb;
  if (!X) X = x;
  if (!T) T = t;
  xff_clamp(domA, uvA, uvA);
  xff_clamp(domB, uvB, uvB);
  double lo[2][2] = {{domA[0], domA[1]}, {domB[0], domB[1]}};
  double hi[2][2] = {{domA[2], domA[3]}, {domB[2], domB[3]}};
  const AG_SRFD_BOX boxA = {lo[0], hi[0]}, boxB = {lo[1], hi[1]};
  for (int k = 0;; k++) {
    double SuA[3], SvA[3], SuB[3], SvB[3], NA[3], NB[3];
    if (ag_eval2_nrm_side(uvA[0], uvA[1], srfA, 1, PA, SuA, SvA, NA) < 0 ||
        ag_eval2_nrm_side(uvB[0], uvB[1], srfB, 1, PB, SuB, SvB, NB) < 0)
      return -1;
    ag_v_cross(NA, NB, T);
    const double t2 = ag_v_len2(T, 3);
    if (t2 <= ag_mach_eps) return -1;
    ag_v_scale(1.0 / sqrt(t2), T, T, 3);
    /* Q: along W = T x NB in B's tangent plane from PB to A's tangent
     * plane, so that Q lies on the line where the two planes meet. */
    double W[3], Q[3];
    ag_v_cross(T, NB, W);
    ag_v_unit(W, 3);
    const double wn = ag_v_dot(W, NA, 3);
    if (wn == 0.0) return -1;
    ag_v_comb(1.0, PB, ag_v_dot_diff(PA, PB, NA, 3) / wn, W, Q, 3);
    const double tc = ag_v_dot(T, c, 3);
    if (fabs(tc) < ag_mach_eps_sqrt) return -2;
    ag_v_comb(1.0, Q, ag_v_dot_diff(M, Q, c, 3) / tc, T, X, 3);
    if (ag_v_dist2(X, PA, 3) <= ntol2 && ag_v_dist2(X, PB, 3) <= ntol2) return k + 1;
    if (k == XFF_NEWTON_STEPS) return 0;
    double ab[2];
    if (!ag_lsq_2dir(X, PA, SuA, SvA, ab)) return -3;
    ag_srf_uv_step(uvA, ab, &boxA, srfA);
    if (!ag_lsq_2dir(X, PB, SuB, SvB, ab)) return -3;
    ag_srf_uv_step(uvB, ab, &boxB, srfB);
  }
}

int ag_xff_fit_mid(int depth, int max_depth, void *rec, int ncrv, const int *dims,
                   const double *t0, const double *N0, const double *T0, const double *t1,
                   const double *N1, const double *T1, const double *tm, double *Nm,
                   double *Tm) {
  (void)depth, (void)max_depth, (void)ncrv, (void)dims, (void)t0, (void)t1, (void)tm;
  const AG_XFF_FIT_DATA *f = static_cast<const AG_XFF_FIT_DATA *>(rec);
  double M[3], c[3];
  ag_v_mid(N0, N1, M, 3);
  ag_v_sub(N1, N0, c, 3);
  if (!ag_v_unit(c, 3)) return -1;
  static const double fractions[5] = {0.5, 0.375, 0.625, 0.25, 0.75};
  double uvA[2], uvB[2], PA[3], PB[3], X[3], T[3];
  int rc = -1;
  for (int i = 0; i < 5; i++) {
    xff_guess(N0 + XFF_N_A, T0 + XFF_N_A, N1 + XFF_N_A, T1 + XFF_N_A, fractions[i], uvA);
    xff_guess(N0 + XFF_N_B, T0 + XFF_N_B, N1 + XFF_N_B, T1 + XFF_N_B, fractions[i], uvB);
    rc = ag_xff_mid_newton(f->srfA, f->srfB, f->domA, f->domB, uvA, uvB, M, c, f->ntol2, PA,
                           PB, X, T);
    if (rc > 0) break;
  }
  if (rc < 0) return -1;
  /* The segment crosses the bisecting plane from its start to its end:
   * the tangent there points along the chord. */
  if (ag_v_dot(T, c, 3) < 0.0) ag_v_neg(T, T, 3);
  ag_v_mid(PA, PB, Nm, 3);
  memcpy(Nm + XFF_N_A, uvA, sizeof uvA);
  memcpy(Nm + XFF_N_B, uvB, sizeof uvB);
  ag_v_copy(T, Tm, 3);
  if (ag_pt_srf_uv_pole(Nm, T, f->srfA, -1, Nm + XFF_N_A, Tm + XFF_N_A) < 0 ||
      ag_pt_srf_uv_pole(Nm, T, f->srfB, -1, Nm + XFF_N_B, Tm + XFF_N_B) < 0)
    return -1;
  return rc > 0 ? 0 : 1;
}

int ag_xff_fit_accept(int pass, int passes, void *rec, int ncrv, const int *dims,
                      const double *t, const double *P, const double *Q) {
  (void)ncrv, (void)dims, (void)t;
  AG_XFF_FIT_DATA *f = static_cast<AG_XFF_FIT_DATA *>(rec);
  const bool final_pass = pass == passes;
  /* The images of the fitted parameter points on each surface, with the
   * normals there. */
  double S[2][3], N[2][3];
  bool have[2] = {false, false};
  for (int s = 0; s < 2; s++) {
    AG_SURFACE *srf = s == 0 ? f->srfA : f->srfB;
    double uv[2];
    xff_clamp(s == 0 ? f->domA : f->domB, P + (s == 0 ? XFF_N_A : XFF_N_B), uv);
    have[s] = ag_eval2_nrm_side(uv[0], uv[1], srf, 1, S[s], nullptr, nullptr, N[s]) >= 0;
  }
  if (!have[0] || !have[1]) {
    if (!final_pass) return 1;
    /* Nothing to measure: the record keeps what it has, the piece fails. */
    return have[0] ? 2 : 1;
  }
  double d2[3];
  /* The 3D point's distance from the intersection: the part of its offset
   * from the true node across the intersection's tangent (the normals'
   * cross product at the images, within the curves' own distance of the
   * node), so that a point displaced only along the curve, as a cubic's
   * parameter runs, is not taken for an error.  Where the normals are
   * nearly parallel (near a tangency) that direction is not to be trusted
   * and the whole offset counts. */
  {
    double D[3], T[3];
    ag_v_sub(P, Q, D, 3);
    ag_v_cross(N[0], N[1], T);
    const double t2 = ag_v_len2(T, 3);
    d2[0] = ag_v_len2(D, 3);
    if (t2 > AG_XFF_FIT_ACROSS_MIN_SIN * AG_XFF_FIT_ACROSS_MIN_SIN) {
      const double along = ag_v_dot(D, T, 3);
      d2[0] -= along * along / t2;
      if (d2[0] < 0.0) d2[0] = 0.0;
    }
  }
  /* Each parameter curve's image against the 3D curve at the same
   * parameter: what the parameter curve's tolerance states, and a bound
   * on the 3D curve's distance from that surface. */
  d2[1] = ag_v_dist2(S[0], P, 3);
  d2[2] = ag_v_dist2(S[1], P, 3);
  /* The checks in the order 3D, A, B; the 3D point's at its own, finer
   * fraction of the working tolerance. */
  static const double across = AG_XFF_FIT_ACROSS_FRAC / AG_XFF_FIT_CHECK_FRAC;
  const double tol2[3] = {across * across * f->tol2, f->tol2, f->tol2};
  static const int codes[3] = {3, 1, 2};
  int code = 0;
  for (int k = 0; k < 3; k++) {
    if (d2[k] <= tol2[k]) continue;
    if (!final_pass) return codes[k];
    code = codes[k];
  }
  if (final_pass) {
    /* The 3D curve's record bounds its distance from both surfaces. */
    const double d3 = fmax(d2[0], fmax(d2[1], d2[2]));
    if (d3 > f->d2[0]) f->d2[0] = d3;
    for (int k = 1; k < 3; k++)
      if (d2[k] > f->d2[k]) f->d2[k] = d2[k];
  }
  return code;
}

int ag_xff_fit_seg(const double *P0, const double *T0, const double *P1, const double *T1,
                   const double *uvA0, const double *dA0, const double *uvA1,
                   const double *dA1, const double *uvB0, const double *dB0,
                   const double *uvB1, const double *dB1, AG_SURFACE *srfA, AG_SURFACE *srfB,
                   const double *domA, const double *domB, double tol, AG_CURVE **crv,
                   AG_CURVE **pcrvA, AG_CURVE **pcrvB, double *errC, double *errA,
                   double *errB) {
  if (crv) *crv = nullptr;
  if (pcrvA) *pcrvA = nullptr;
  if (pcrvB) *pcrvB = nullptr;
  if (!P0 || !T0 || !P1 || !T1 || !uvA0 || !dA0 || !uvA1 || !dA1 || !uvB0 || !dB0 || !uvB1 ||
      !dB1 || !srfA || !srfB || !domA || !domB || !crv || !pcrvA || !pcrvB || !errC || !errA ||
      !errB)
    return 1;
  const double floor = AG_XFF_FIT_MIN_TOL_FACTOR * ag_zero_6;
  if (!(tol > floor)) tol = floor;
  AG_XFF_FIT_DATA f;
  memcpy(f.domA, domA, sizeof f.domA);
  memcpy(f.domB, domB, sizeof f.domB);
  const double check = AG_XFF_FIT_CHECK_FRAC * tol;
  f.tol2 = check * check;
  f.ntol2 = f.tol2 * 1e-6;
  f.d2[0] = f.d2[1] = f.d2[2] = -1.0;
  f.srfA = srfA;
  f.srfB = srfB;

  double N0[XFF_NODE], N1[XFF_NODE], D0[XFF_NODE], D1[XFF_NODE], Nm[XFF_NODE], Dm[XFF_NODE];
  const double *ends[2][6] = {{P0, uvA0, uvB0, T0, dA0, dB0}, {P1, uvA1, uvB1, T1, dA1, dB1}};
  double *node[2] = {N0, N1}, *tang[2] = {D0, D1};
  for (int e = 0; e < 2; e++) {
    memcpy(node[e], ends[e][0], 3 * sizeof(double));
    memcpy(node[e] + XFF_N_A, ends[e][1], 2 * sizeof(double));
    memcpy(node[e] + XFF_N_B, ends[e][2], 2 * sizeof(double));
    memcpy(tang[e], ends[e][3], 3 * sizeof(double));
    memcpy(tang[e] + XFF_N_A, ends[e][4], 2 * sizeof(double));
    memcpy(tang[e] + XFF_N_B, ends[e][5], 2 * sizeof(double));
  }
  const double ta[3] = {0, 0, 0}, tm[3] = {0.5, 0.5, 0.5}, tb[3] = {1, 1, 1};
  AG_SPLINE *bs[3] = {nullptr, nullptr, nullptr};
  int result = 0;
  if (ag_xff_fit_mid(0, AG_XFF_FIT_DEPTH, &f, 3, xff_dims, ta, N0, D0, tb, N1, D1, tm, Nm, Dm) <
      0) {
    bs[0] = ag_bld_line_param(P0, P1, 3);
    bs[1] = ag_bld_line_param(uvA0, uvA1, 2);
    bs[2] = ag_bld_line_param(uvB0, uvB1, 2);
    f.d2[0] = f.d2[1] = f.d2[2] = AG_XFF_FIT_NO_MID_D2;
    result = 2;
  } else {
    /* The parameter curves follow the 3D curve's parameterisation, so
     * that the checks at one parameter compare one point of the
     * intersection on all three curves. */
    xff_led_node(&f, N0, D0);
    xff_led_node(&f, N1, D1);
    xff_led_node(&f, Nm, Dm);
    if (ag_extend_srf_led(ag_xff_fit_accept, xff_fit_mid_led, &f, 3, xff_dims, nullptr, nullptr,
                          ta, N0, D0, tm, Nm, Dm, tb, N1, D1, AG_XFF_FIT_DEPTH,
                          AG_XFF_FIT_CHECKS, bs) != 0)
      result = 1;
  }
  /* A failed fit never reads as within tolerance. */
  const bool failed = result != 0;
  double *errs[3] = {errC, errA, errB};
  for (int k = 0; k < 3; k++) *errs[k] = xff_achieved(f.d2[k], tol, failed);
  if (result == 0) {
    /* An exact curve (achieved tolerance 0) stays exact. */
    const double straight = *errC > 0.0 ? AG_XFF_FIT_STRAIGHT_FRAC * fmin(tol, *errC) : ag_mach_eps;
    xff_straighten(&bs[0], straight);
    xff_straighten(&bs[1], 2.0 * ag_zero_10);
    xff_straighten(&bs[2], 2.0 * ag_zero_10);
  }
  AG_CURVE **outs[3] = {crv, pcrvA, pcrvB};
  bool lost = false;
  for (int k = 0; k < 3; k++) {
    if (!bs[k]) continue;
    *outs[k] = ag_crv_from_bs(bs[k]);
    if (!*outs[k]) {
      ag_db_bs(&bs[k]);
      lost = true;
    }
  }
  if (lost && result == 0) {
    result = 1;
    for (int k = 0; k < 3; k++) *errs[k] = xff_achieved(f.d2[k], tol, true);
  }
  return result;
}
