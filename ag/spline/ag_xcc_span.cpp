/* ag_xcc_span.cpp: one Bezier span reduced to candidate parameters by
 * roots in power form: where it meets or touches a line, a circle, a
 * sphere about a point or a plane, where a point's nearest place on it
 * lies, and how roots map back to the span's parameters.  No state, no
 * allocation: the work arrays are sized for spans up to degree
 * AG_XCC_MAX_DEGREE and the products of eight times that degree formed
 * for the circle condition of a rational span. */
#include <math.h>
#include <string.h>

#include <initializer_list>

#include "ag/ag.h"

namespace {

const int kMaxM = AG_XCC_MAX_DEGREE;
/* One polynomial of the highest product degree (8m - 1) and spare. */
const int kPoly = 8 * kMaxM + 2;
/* Coefficient sums at most this are negligible: the condition holds
 * along the whole span.  The conditions are squared lengths (against a
 * circle, a fourth power), so the bound is taken relative to the line's
 * length, the circle's radius or the span's size seen from the point (to
 * that power): one answer at every scale. */
const double kNegligible = 1e-6;

/* A span in power form on [0, 1]: homogeneous numerators x[k] and the
 * weight polynomial w (degree 0, the constant 1, when polynomial). */
struct PowSpan {
  int m, dim, rat;
  double x[3][kMaxM + 1];
  double w[kMaxM + 1];
  int wn;
};

/* The Bezier points of the span (the spline itself when it is one clamped
 * span, else the span at its cursor) in power form; false for a span of
 * too high a degree, dimension above 3 or no span to be had. */
bool pow_span(AG_SPLINE *span, PowSpan *ps) {
  if (!span || span->m < 1 || span->m > kMaxM || span->dim < 1 || span->dim > 3) return false;
  AG_SPLINE *bez = ag_bs_is_bez(span) ? span : ag_bs_bez_span(span, nullptr);
  if (!bez) return false;
  ps->m = bez->m;
  ps->dim = bez->dim;
  ps->rat = bez->rat != 0;
  const AG_CNODE *c = bez->node0;
  for (int i = 0; i <= ps->m && c; i++, c = c->next) {
    const double wi = ps->rat ? c->Pw[ps->dim] : 1.0;
    for (int k = 0; k < ps->dim; k++) ps->x[k][i] = bez->rat == 1 ? c->Pw[k] * wi : c->Pw[k];
    ps->w[i] = wi;
  }
  if (bez != span) ag_ret_bez(&bez);
  for (int k = 0; k < ps->dim; k++) ag_pow_fwd_diff(ps->x[k], ps->m);
  if (ps->rat) {
    ag_pow_fwd_diff(ps->w, ps->m);
    ps->wn = ps->m;
  } else {
    ps->w[0] = 1.0;
    ps->wn = 0;
  }
  return true;
}

double abs_sum(const double *c, int n) {
  double s = 0.0;
  for (int i = 0; i <= n; i++) s += fabs(c[i]);
  return s;
}

/* Roots in [0, 1] of p mapped onto the span into out; -1 when p is
 * negligible (its coefficients' absolute sum at most neg). */
int unit_roots(const AG_SPLINE *span, const double *p, int n, double *out,
               double neg = kNegligible) {
  if (n < 0 || abs_sum(p, n) <= neg) return -1;
  int count = ag_poly_roots(p, n, 0.0, 1, 1.0, 1, out);
  if (count < 0) return -1;
  ag_span_roots_map(span, p, n, 0.0, 1.0, out, &count);
  return count;
}

/* num' den - num den' (the numerator of (num / den)'). */
void quot_numer(const double *num, int nn, const double *den, int nd, double *out, int *on) {
  double dn[kPoly], dd[kPoly], a[kPoly], b[kPoly];
  int ndn, ndd, na = -1, nb = -1;
  ag_pow_deriv1(num, nn, dn, &ndn);
  ag_pow_deriv1(den, nd, dd, &ndd);
  if (ag_pow_mul(dn, ndn, den, nd, a, &na) != 0) na = -1;
  if (ag_pow_mul(num, nn, dd, ndd, b, &nb) != 0) nb = -1;
  ag_pow_sub(a, na, b, nb, out, on);
}

/* Roots of the second condition (the first's derivative over den). */
int deriv_roots(const AG_SPLINE *span, const double *F, int nF, const double *den, int nd,
                double *out, double neg) {
  double G[kPoly];
  int nG = -1;
  if (nd > 0)
    quot_numer(F, nF, den, nd, G, &nG);
  else
    ag_pow_deriv1(F, nF, G, &nG);
  return unit_roots(span, G, nG, out, neg);
}

}  // namespace

void ag_pow_fwd_diff(double *c, int degree) {
  for (int r = 1; r <= degree; r++)
    for (int i = degree; i >= r; i--) c[i] -= c[i - 1];
  for (int i = 1; i <= degree; i++) c[i] *= ag_binom(degree, i);
}

void ag_span_params_map(const AG_SPLINE *span, double *params, int n) {
  const double t0 = *span->node0->t, t1 = *span->noden->t;
  for (int i = 0; i < n; i++) params[i] = (1.0 - params[i]) * t0 + params[i] * t1;
}

void ag_span_roots_map(const AG_SPLINE *span, const double *poly, int degree, double lo,
                       double hi, double *roots, int *n) {
  if (*n > 0 && roots[0] == lo && !ag_poly_root_near(poly, degree, lo)) {
    memmove(roots, roots + 1, sizeof(double) * (size_t)(*n - 1));
    (*n)--;
  }
  if (*n > 0 && roots[*n - 1] == hi && !ag_poly_root_near(poly, degree, hi)) (*n)--;
  ag_span_params_map(span, roots, *n);
}

void ag_bs_ctrl_copy(const AG_SPLINE *span, double *array) {
  const int width = span->dim + (span->rat ? 1 : 0);
  const AG_CNODE *c = span->node0;
  for (int i = 0; i <= span->m && c; i++, c = c->next) ag_v_copy(c->Pw, array + 4 * i, width);
}

int ag_xcc_bez_roots(AG_SPLINE *span, const double *P, double r, double *first, int *n1,
                     double *second, int *n2) {
  PowSpan ps;
  *n1 = *n2 = 0;
  if (!pow_span(span, &ps)) return AG_XCC_TOO_BIG;
  const int m = ps.m;
  // y_k = x_k - P_k W; F = sum y_k^2 - r^2 W^2; the distance is stationary
  // where sum y_k (y_k' W - y_k W') vanishes (sum y_k y_k' when W = 1).
  double F[kPoly] = {0}, G[kPoly] = {0};
  int nF = -1, nG = -1;
  double size = r;  // the span's size seen from P, for the negligible bound
  for (int k = 0; k < ps.dim; k++) {
    double y[kMaxM + 1], sq[kPoly], g[kPoly], yd[kMaxM + 1], t[kPoly];
    int ny = m, nsq, ng, nyd, nt;
    for (int i = 0; i <= m; i++) y[i] = ps.x[k][i] - P[k] * (i <= ps.wn ? ps.w[i] : 0.0);
    size = fmax(size, abs_sum(y, m));
    if (ag_pow_mul(y, ny, y, ny, sq, &nsq) == 0) {
      ag_pow_add(F, nF, sq, nsq, t, &nt);
      ag_pow_copy(t, nt, F, &nF);
    }
    if (ps.rat)
      quot_numer(y, ny, ps.w, ps.wn, yd, &nyd);
    else
      ag_pow_deriv1(y, ny, yd, &nyd);
    if (ag_pow_mul(y, ny, yd, nyd, g, &ng) == 0) {
      ag_pow_add(G, nG, g, ng, t, &nt);
      ag_pow_copy(t, nt, G, &nG);
    }
  }
  if (r != 0.0) {
    double w2[kPoly], t[kPoly];
    int nw2, nt;
    ag_pow_mul(ps.w, ps.wn, ps.w, ps.wn, w2, &nw2);
    ag_pow_scale(r * r, w2, nw2, w2, &nw2);
    ag_pow_sub(F, nF, w2, nw2, t, &nt);
    ag_pow_copy(t, nt, F, &nF);
  }
  const double neg = kNegligible * (size > 0.0 ? size * size : 1.0);
  *n1 = unit_roots(span, F, nF, first, neg);
  *n2 = unit_roots(span, G, nG, second, neg);
  return 0;
}

int ag_xcc_span_line_cands(AG_SPLINE *span, const double *L0, const double *dL,
                           double *params) {
  PowSpan ps;
  if (!pow_span(span, &ps) || ps.dim < 2) return AG_XCC_TOO_BIG;
  // The line's normals: two in space; in the plane one, from the two
  // coordinates a plane span and its line have (no third is read).
  double u[3], e1[3] = {0, 0, 0}, e2[3] = {0, 0, 0};
  int normals = 2;
  if (ps.dim == 2) {
    const double len = hypot(dL[0], dL[1]);
    if (len > 0.0) {
      e1[0] = -dL[1] / len;
      e1[1] = dL[0] / len;
    }
    normals = 1;
  } else {
    ag_v_frame(dL, u, e1, e2);
  }
  double S[kPoly] = {0};
  int nS = -1;
  const double *const frame[2] = {e1, e2};
  for (int f = 0; f < normals; f++) {
    const double *e = frame[f];
    double c[kMaxM + 1], sq[kPoly], t[kPoly];
    int nsq, nt;
    for (int i = 0; i <= ps.m; i++) {
      double v = 0.0;
      for (int k = 0; k < ps.dim; k++)
        v += (ps.x[k][i] - L0[k] * (i <= ps.wn ? ps.w[i] : 0.0)) * e[k];
      c[i] = v;
    }
    if (ag_pow_mul(c, ps.m, c, ps.m, sq, &nsq) != 0) continue;
    ag_pow_add(S, nS, sq, nsq, t, &nt);
    ag_pow_copy(t, nt, S, &nS);
  }
  double len2 = 0.0;
  for (int k = 0; k < ps.dim; k++) len2 += dL[k] * dL[k];
  const double neg = kNegligible * (len2 > 0.0 ? len2 : 1.0);
  if (nS < 0 || abs_sum(S, nS) <= neg) return -1;
  int n = unit_roots(span, S, nS, params, neg);
  if (n < 0) n = 0;
  double W2[kPoly];
  int nW2 = 0;
  W2[0] = 1.0;
  if (ps.rat) ag_pow_mul(ps.w, ps.wn, ps.w, ps.wn, W2, &nW2);
  const int k = deriv_roots(span, S, nS, W2, ps.rat ? nW2 : 0, params + n, neg);
  return n + (k > 0 ? k : 0);
}

int ag_xcc_span_arc_cands(AG_SPLINE *span, const double *centre, const double *normal,
                          double radius, double *params) {
  PowSpan ps;
  if (!pow_span(span, &ps) || ps.dim != 3) return AG_XCC_TOO_BIG;
  const int m = ps.m;
  double D[3][kMaxM + 1], h[kMaxM + 1] = {0}, q[kPoly] = {0};
  int nq = -1;
  for (int k = 0; k < 3; k++) {
    for (int i = 0; i <= m; i++) {
      D[k][i] = ps.x[k][i] - centre[k] * (i <= ps.wn ? ps.w[i] : 0.0);
      h[i] += D[k][i] * normal[k];
    }
    double sq[kPoly], t[kPoly];
    int nsq, nt;
    if (ag_pow_mul(D[k], m, D[k], m, sq, &nsq) != 0) continue;
    ag_pow_add(q, nq, sq, nsq, t, &nt);
    ag_pow_copy(t, nt, q, &nq);
  }
  // F = (q - r^2 W^2)^2 + 4 r^2 h^2 W^2.
  double W2[kPoly], A[kPoly], A2[kPoly], h2[kPoly], B[kPoly], F[kPoly];
  int nW2, nA, nA2, nh2, nB, nF;
  ag_pow_mul(ps.w, ps.wn, ps.w, ps.wn, W2, &nW2);
  double rW2[kPoly];
  int nrW2;
  ag_pow_scale(radius * radius, W2, nW2, rW2, &nrW2);
  ag_pow_sub(q, nq, rW2, nrW2, A, &nA);
  if (ag_pow_mul(A, nA, A, nA, A2, &nA2) != 0) nA2 = -1;
  ag_pow_mul(h, m, h, m, h2, &nh2);
  if (ag_pow_mul(h2, nh2, rW2, nrW2, B, &nB) != 0) nB = -1;
  ag_pow_scale(4.0, B, nB, B, &nB);
  ag_pow_add(A2, nA2, B, nB, F, &nF);
  const double r2 = radius * radius;
  const double neg = kNegligible * (r2 > 0.0 ? r2 * r2 : 1.0);
  if (nF < 0 || abs_sum(F, nF) <= neg) return -1;
  int n = unit_roots(span, F, nF, params, neg);
  if (n < 0) n = 0;
  double W4[kPoly];
  int nW4 = 0;
  W4[0] = 1.0;
  if (ps.rat) ag_pow_mul(W2, nW2, W2, nW2, W4, &nW4);
  const int k = deriv_roots(span, F, nF, W4, ps.rat ? nW4 : 0, params + n, neg);
  return n + (k > 0 ? k : 0);
}

int ag_xcc_pt_near(const double *P, AG_SPLINE *span, AG_PT_CRV_HIT *hit) {
  memset(hit, 0, sizeof(*hit));
  const int dim = span->dim < 3 ? span->dim : 3;
  const double t0 = *span->node0->t, t1 = *span->noden->t;
  double A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
  ag_eval_crv_pt(t0, span, A);
  ag_eval_crv_pt(t1, span, B);
  const double da = ag_v_dist(P, A, dim), db = ag_v_dist(P, B, dim);
  const bool start = db >= da;
  hit->end_found = 1;
  hit->end_t = start ? t0 : t1;
  ag_v_copy(start ? A : B, hit->end_P, 3);
  hit->end_d = start ? da : db;
  double params[3 * kMaxM + 4], other[3 * kMaxM + 4];
  int n = 0, n2 = 0;
  const double *cand = nullptr;
  if (ag_bs_has_eval(span)) {
    n = ag_bs_spec_pt_perp(P, span, t0, t1, params, 10);
    cand = params;
  } else if (ag_xcc_bez_roots(span, P, 0.0, params, &n, other, &n2) == 0) {
    if (n > 0) {
      n = 1;  // the first place the span passes through P
      cand = params;
    } else {
      n = n2;
      cand = other;
    }
  }
  for (int i = 0; i < n; i++) {
    double X[3] = {0, 0, 0};
    ag_eval_crv_pt(cand[i], span, X);
    const double d = ag_v_dist(P, X, dim);
    if (!hit->foot_found || d < hit->foot_d) {
      hit->foot_found = 1;
      hit->foot_t = cand[i];
      ag_v_copy(X, hit->foot_P, 3);
      hit->foot_d = d;
    }
  }
  return 1;
}

int ag_xcc_arc_newton(double *u, AG_SPLINE *span, const double *centre, const double *normal,
                      double radius, double tol, int steps) {
  // The circle lives in space: a span of another dimension takes no step.
  if (!span || span->dim != 3) return 0;
  const double t0 = *span->node0->t, t1 = *span->noden->t;
  double x = *u, prev_f = 0.0, prev_step = 0.0;
  int taken = 0;
  for (int k = 0; k < steps; k++) {
    double X[3], X1[3], X2[3], D[3];
    ag_eval_pt_crv_d2(x, span, X, X1, X2);
    ag_v_sub(X, centre, D, 3);
    const double dn = ag_v_dot(D, normal, 3), x1n = ag_v_dot(X1, normal, 3);
    const double g = ag_v_dot(D, D, 3) - dn * dn;
    if (g < 1e-12) break;  // on the axis
    const double a = ag_v_dot(X1, X1, 3) + ag_v_dot(D, X2, 3);
    const double g1 = 2.0 * ag_v_dot(D, X1, 3) - 2.0 * dn * x1n;
    const double g2 = 2.0 * a - 2.0 * (x1n * x1n + dn * ag_v_dot(X2, normal, 3));
    const double sg = sqrt(g);
    const double f = 2.0 * ag_v_dot(D, X1, 3) - radius * g1 / sg;
    const double f1 = 2.0 * a - radius * (g2 / sg - g1 * g1 / (2.0 * g * sg));
    if (k > 0 && fabs(f) > 0.5 * fabs(prev_f)) break;
    *u = x;  // the last parameter whose residual halved
    taken = k + 1;
    if (fabs(f) < ag_mach_eps || fabs(f1) < tol) break;
    const double step = -f / f1;
    x = ag_clamp(x + step, t0, t1);
    if (k > 0 && fabs(step) > 0.5 * fabs(prev_step)) break;
    prev_f = f;
    prev_step = step;
  }
  return taken;
}

int ag_ply_pln_roots(const AG_SPLINE *piece, const double *O, const double *N, double *roots) {
  if (!piece || piece->m > kMaxM) return AG_XCC_TOO_BIG;
  const int m = piece->m, dim = piece->dim < 3 ? piece->dim : 3;
  double f[kMaxM + 1];
  const AG_CNODE *c = piece->node0;
  for (int i = 0; i <= m && c; i++, c = c->next) {
    const double w = piece->rat ? c->Pw[piece->dim] : (i == 0 ? 1.0 : 0.0);
    double v = 0.0;
    for (int k = 0; k < dim; k++) v += (c->Pw[k] - w * O[k]) * N[k];
    f[i] = v;
  }
  const int n = ag_poly_roots(f, m, 0.0, 1, 1.0, 1, roots);
  const double t0 = *piece->node0->t, t1 = *piece->noden->t;
  for (int i = 0; i < n; i++) roots[i] = t0 + roots[i] * (t1 - t0);
  return n;
}
