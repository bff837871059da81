/* ag_xcs_roots.cpp: the closed-form root finders of curve/surface
 * intersection: one Bezier span composed with the implicit equation of a
 * plane, cylinder, cone or torus in power form, giving the parameters where
 * the span meets the surface and where its distance function is
 * stationary.  (The sphere is the contact routine ag_xcc_bez_roots.)  No
 * allocation; work arrays are sized for spans up to AG_XCC_MAX_DEGREE. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

const int kMaxM = AG_XCC_MAX_DEGREE;
/* The torus condition times w^4 and its derivative numerator: 8m. */
const int kPoly = 8 * kMaxM + 2;
/* Polynomials whose coefficients sum to at most this hold everywhere. */
const double kNegligible = 1e-6;

/* A scalar power-basis polynomial. */
struct Poly {
  double c[kPoly];
  int n = -1;
};

/* The span's coordinates in the frame (O; X, Y, Z), homogeneous (times the
 * weight) for a rational span, with the weight polynomial, in power form
 * on [0, 1]. */
struct FrameSpan {
  int m = 0, rat = 0;
  Poly x, y, z, w;
};

/* Null axes are skipped (their coordinate stays the zero polynomial). */
bool frame_span(const AG_SPLINE *span, const double *O, const double *X, const double *Y,
                const double *Z, FrameSpan *fs) {
  if (!span || span->dim != 3 || span->m < 1 || span->m > kMaxM || !span->node0) return false;
  double cp[4 * (kMaxM + 1)];
  ag_bs_ctrl_copy(span, cp);
  const int m = span->m;
  fs->m = m;
  fs->rat = span->rat != 0;
  Poly *out[3] = {&fs->x, &fs->y, &fs->z};
  const double *axis[3] = {X, Y, Z};
  for (int i = 0; i <= m; i++) {
    const double *P = cp + 4 * i;
    const double w = fs->rat ? P[3] : 1.0;
    double d[3];
    if (span->rat < 0) {
      /* Homogeneous storage: back to the point first. */
      if (w == 0.0) return false;
      double E[3];
      ag_v_scale(1.0 / w, P, E, 3);
      ag_v_sub(E, O, d, 3);
    } else {
      ag_v_sub(P, O, d, 3);
    }
    for (int k = 0; k < 3; k++) out[k]->c[i] = axis[k] ? ag_v_dot(d, axis[k], 3) * w : 0.0;
    fs->w.c[i] = w;
  }
  for (int k = 0; k < 3; k++) {
    out[k]->n = axis[k] ? m : -1;
    if (axis[k]) ag_pow_fwd_diff(out[k]->c, m);
  }
  if (fs->rat) {
    ag_pow_fwd_diff(fs->w.c, m);
    fs->w.n = m;
  } else {
    fs->w.c[0] = 1.0;
    fs->w.n = 0;
  }
  return true;
}

Poly mul(const Poly &a, const Poly &b) {
  Poly r;
  if (ag_pow_mul(a.c, a.n, b.c, b.n, r.c, &r.n) != 0) r.n = -1;
  return r;
}
Poly add(const Poly &a, const Poly &b) {
  Poly r;
  ag_pow_add(a.c, a.n, b.c, b.n, r.c, &r.n);
  return r;
}
Poly sub(const Poly &a, const Poly &b) {
  Poly r;
  ag_pow_sub(a.c, a.n, b.c, b.n, r.c, &r.n);
  return r;
}
Poly scale(double s, const Poly &a) {
  Poly r;
  ag_pow_scale(s, a.c, a.n, r.c, &r.n);
  return r;
}
Poly deriv(const Poly &a) {
  Poly r;
  ag_pow_deriv1(a.c, a.n, r.c, &r.n);
  return r;
}

/* Roots of p in [0, 1] onto the span's range; -1 when p is negligible. */
int span_roots(const AG_SPLINE *span, const Poly &p, double *out) {
  double s = 0.0;
  for (int i = 0; i <= p.n; i++) s += fabs(p.c[i]);
  if (p.n < 0 || s <= kNegligible) return -1;
  int count = ag_poly_roots(p.c, p.n, 0.0, 1, 1.0, 1, out);
  if (count < 0) return -1;
  ag_span_roots_map(span, p.c, p.n, 0.0, 1.0, out, &count);
  return count;
}

/* Lists A (roots of f) and B (stationary points of f / w^k). */
void both_lists(const AG_SPLINE *span, const FrameSpan &fs, const Poly &f, int k, double *A,
                int *nA, double *B, int *nB) {
  Poly g;
  if (fs.rat) {
    Poly wk = fs.w;
    for (int i = 1; i < k; i++) wk = mul(wk, fs.w);
    g = sub(mul(deriv(f), wk), mul(f, deriv(wk)));
  } else {
    g = deriv(f);
  }
  *nA = span_roots(span, f, A);
  *nB = span_roots(span, g, B);
}

/* Two unit vectors across the unit axis A. */
void across(const double *A, double *X, double *Y) {
  double u[3];
  ag_v_frame(A, u, X, Y);
}

}  // namespace

int ag_xcs_pln_roots(AG_SPLINE *span, const double *O, const double *N, double *A, int *nA,
                     double *B, int *nB) {
  FrameSpan fs;
  *nA = *nB = 0;
  if (!frame_span(span, O, nullptr, nullptr, N, &fs)) return AG_XCC_TOO_BIG;
  both_lists(span, fs, fs.z, 1, A, nA, B, nB);
  return 0;
}

int ag_xcs_cyl_roots(AG_SPLINE *span, const double *O, const double *axis, double r,
                     double *A, int *nA, double *B, int *nB) {
  FrameSpan fs;
  double X[3], Y[3];
  *nA = *nB = 0;
  across(axis, X, Y);
  if (!frame_span(span, O, X, Y, nullptr, &fs)) return AG_XCC_TOO_BIG;
  const Poly f = sub(add(mul(fs.x, fs.x), mul(fs.y, fs.y)), scale(r * r, mul(fs.w, fs.w)));
  both_lists(span, fs, f, 2, A, nA, B, nB);
  return 0;
}

int ag_xcs_cone_roots(AG_SPLINE *span, const double *O, const double *axis, double R,
                      double H, double *A, int *nA, double *B, int *nB) {
  FrameSpan fs;
  double X[3], Y[3];
  *nA = *nB = 0;
  if (H == 0.0) return AG_XCC_TOO_BIG;
  across(axis, X, Y);
  if (!frame_span(span, O, X, Y, axis, &fs)) return AG_XCC_TOO_BIG;
  const Poly rho = sub(scale(R, fs.w), scale(R / H, fs.z));
  const Poly f = sub(add(mul(fs.x, fs.x), mul(fs.y, fs.y)), mul(rho, rho));
  both_lists(span, fs, f, 2, A, nA, B, nB);
  return 0;
}

int ag_xcs_tor_roots(AG_SPLINE *span, const double *M, const double *axis, double R,
                     double r, double *A, int *nA, double *B, int *nB) {
  FrameSpan fs;
  double X[3], Y[3];
  *nA = *nB = 0;
  across(axis, X, Y);
  if (!frame_span(span, M, X, Y, axis, &fs)) return AG_XCC_TOO_BIG;
  const Poly w2 = mul(fs.w, fs.w), rho2 = add(mul(fs.x, fs.x), mul(fs.y, fs.y));
  const Poly s = add(add(rho2, mul(fs.z, fs.z)), scale(R * R - r * r, w2));
  const Poly f = sub(mul(s, s), scale(4.0 * R * R, mul(rho2, w2)));
  both_lists(span, fs, f, 4, A, nA, B, nB);
  /* The stationary points are the feet on the core circle: polish them. */
  for (int i = 0; i < *nB; i++)
    ag_xcc_arc_newton(&B[i], span, M, axis, R, AG_XCS_TOR_POLISH_TOL, AG_XCS_TOR_POLISH_STEPS);
  return 0;
}

/* ------------------------------------------------------------------------
 * Type workers
 * ------------------------------------------------------------------------ */
/* The header's surface record of the given type, or null (*flag 1 and
 * the lists emptied). */
template <typename T>
static T *type_data(AG_XCS_HEADER *hdr, int *nA, int *nB, int *flag) {
  *nA = *nB = 0;
  int st = 0;
  T *d = hdr && hdr->srf ? static_cast<T *>(ag_srf_type_data(hdr->srf, &st)) : nullptr;
  if (!d) *flag = 1;
  return d;
}

int ag_xcs_pln(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag) {
  const AG_PLN_DATA *d = type_data<AG_PLN_DATA>(hdr, nA, nB, flag);
  return d ? ag_xcs_pln_roots(span, d->origin, d->normal, A, nA, B, nB) : 0;
}

int ag_xcs_cyl(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag) {
  const AG_CYL_DATA *d = type_data<AG_CYL_DATA>(hdr, nA, nB, flag);
  return d ? ag_xcs_cyl_roots(span, d->C0, d->axis, d->radius, A, nA, B, nB) : 0;
}

int ag_xcs_cone(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
                int *flag) {
  const AG_CNE_DATA *d = type_data<AG_CNE_DATA>(hdr, nA, nB, flag);
  if (!d) return 0;
  /* The record keeps r1 <= r2 with the axis from the small end C1 to the
   * large end C2; the apex lies beyond C1. */
  if (d->r2 - d->r1 <= hdr->eps) return ag_xcs_cyl_roots(span, d->C1, d->axis, d->r1, A, nA, B, nB);
  double back[3];
  ag_v_neg(d->axis, back, 3);
  const double H = d->height * d->r2 / (d->r2 - d->r1);
  return ag_xcs_cone_roots(span, d->C2, back, d->r2, H, A, nA, B, nB);
}

int ag_xcs_sph(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag) {
  const AG_SPH_DATA *d = type_data<AG_SPH_DATA>(hdr, nA, nB, flag);
  return d ? ag_xcc_bez_roots(span, d->centre, d->radius, A, nA, B, nB) : 0;
}

int ag_xcs_tor(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag) {
  const AG_TOR_DATA *d = type_data<AG_TOR_DATA>(hdr, nA, nB, flag);
  return d ? ag_xcs_tor_roots(span, d->centre, d->axis, d->R, d->r, A, nA, B, nB) : 0;
}
