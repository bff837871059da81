/* ag_xcs_pcrv.cpp: pulling a 3D curve that lies on a surface back into the
 * surface's (u, v) plane as a 2D cubic, with the services it rests on: the
 * straightness test, the Gram degeneracy test, unit normals at collapsed
 * corners and their derivatives, the parameter-plane direction of a 3D
 * direction, point inversion with a direction at pole sides, and the kink
 * finder; and back: the 3D image of a parameter curve, and a 3D point
 * onto a parameter curve through the surface.  The approximation itself
 * is the in-house cubic fitter's. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag.h"

/* ------------------------------------------------------------------------
 * Small numerical services
 * ------------------------------------------------------------------------ */
double ag_v_len_safe(int n, const double *x) {
  if (n == 1) return fabs(x[0]);
  if (n == 2) {
    const double a = fabs(x[0]), b = fabs(x[1]);
    const double m = a > b ? a : b, s = a > b ? b : a;
    if (m == 0.0) return 0.0;
    if (a == b) return m * 1.4142135623730951;
    const double r = s / m;
    return m * sqrt(1.0 + r * r);
  }
  const double a = fabs(x[0]), b = fabs(x[1]), c = fabs(x[2]);
  const double m = a > b ? (a > c ? a : c) : (b > c ? b : c);
  if (m == 0.0) return 0.0;
  if (a == b && b == c) return m * 1.7320508075688772;
  const double p = a / m, q = b / m, r = c / m;
  return m * sqrt(p * p + q * q + r * r);
}

int ag_gram_degen(const double *a, const double *b, double aa, double ab, double bb,
                  double *det) {
  (void)a;
  (void)b;
  const double d = aa * bb - ab * ab;
  if (det) *det = d;
  const double e = ag_mach_eps;
  const double big = aa * bb > ab * ab ? aa * bb : ab * ab;
  return (aa <= e * bb || bb <= e * aa || fabs(d) <= ag_mach_eps_sqrt * big) ? 1 : 0;
}

/* 1 when Su and Sv are degenerate or parallel (Gram test). */
static int partials_degen(const double *Su, const double *Sv) {
  return ag_gram_degen(Su, Sv, ag_v_dot(Su, Su, 3), ag_v_dot(Su, Sv, 3), ag_v_dot(Sv, Sv, 3),
                       nullptr);
}

int ag_srf_nrm_corner(int corner, const double *Su, const double *Sv, const double *Suu,
                      const double *Suv, const double *Svv, double *N) {
  if (!partials_degen(Su, Sv)) {
    ag_v_cross(Su, Sv, N);
    return ag_v_unit(N, 3) ? 0 : -1;
  }
  /* Toward the inside of the corner the cross product grows from zero. */
  const double du = (corner == 2 || corner == 3) ? -1.0 : 1.0;
  const double dv = (corner == 3 || corner == 4) ? -1.0 : 1.0;
  double a[3], b[3], x[3], y[3];
  ag_v_comb(du, Suu, dv, Suv, a, 3);
  ag_v_comb(du, Suv, dv, Svv, b, 3);
  ag_v_cross(a, Sv, x);
  ag_v_cross(Su, b, y);
  ag_v_add(x, y, N, 3);
  return ag_v_unit(N, 3) ? 1 : -1;
}

int ag_srf_nrm_derivs(const double *Su, const double *Sv, const double *Suu,
                      const double *Suv, const double *Svv, double *Nu, double *Nv) {
  double X[3];
  ag_v_cross(Su, Sv, X);
  const double x2 = ag_v_len2(X, 3);
  if (partials_degen(Su, Sv) || x2 == 0.0) {
    ag_v_set_zero(Nu, 3);
    ag_v_set_zero(Nv, 3);
    return -1;
  }
  const double x = sqrt(x2);
  double Xu[3], Xv[3], a[3], b[3];
  ag_v_cross(Suu, Sv, a);
  ag_v_cross(Su, Suv, b);
  ag_v_add(a, b, Xu, 3);
  ag_v_cross(Suv, Sv, a);
  ag_v_cross(Su, Svv, b);
  ag_v_add(a, b, Xv, 3);
  ag_v_comb(1.0 / x, Xu, -ag_v_dot(X, Xu, 3) / (x2 * x), X, Nu, 3);
  ag_v_comb(1.0 / x, Xv, -ag_v_dot(X, Xv, 3) / (x2 * x), X, Nv, 3);
  return 0;
}

int ag_bs_near_line(AG_SPLINE *bs, double tol) {
  if (!bs || bs->dim < 1 || bs->dim > 16 || !bs->node0) return -1;
  const int dim = bs->dim;
  double dom[2], A[16], B[16], D[16], M[16], u[16];
  if (ag_bs_domain(bs, dom) < 0 || ag_eval1_0(dom[0], bs, A) < 0 ||
      ag_eval1_0_left(dom[1], bs, B) < 0)
    return 0;
  ag_v_sub(B, A, D, dim);
  const double L = ag_v_len(D, dim);
  if (!(L > 0.0)) return 0;
  ag_v_scale(1.0 / L, D, u, dim);
  ag_v_mid(A, B, M, dim);
  const double r = (0.5 + ag_mach_eps_sqrt) * L + tol, R = r * r;
  const AG_CNODE *nd = bs->node0->next;
  for (int i = 1; i < bs->m + bs->n - 1; i++, nd = nd->next) {
    if (!nd || !nd->Pw) return 0;
    const double *Q = nd->Pw;
    const double a = ag_v_dot_diff(Q, M, u, dim);
    const double p = a * ag_mach_eps_sqrt + tol, P = p * p;
    double whole = 0.0, perp = 0.0;
    for (int c = dim - 1; c >= 0; c--) {
      const double q = Q[c] - M[c], o = q - a * u[c];
      whole += q * q;
      perp += o * o;
      if (whole > R || perp > P) return 0;
    }
  }
  return 1;
}

/* ------------------------------------------------------------------------
 * Directions in the parameter plane
 * ------------------------------------------------------------------------ */
int ag_uv_dir_solve(const double *Su, const double *Sv, const double *d, double *du,
                    double *dv) {
  const double E = ag_v_dot(Su, Su, 3), F = ag_v_dot(Su, Sv, 3), G = ag_v_dot(Sv, Sv, 3);
  const double a = ag_v_dot(d, Su, 3), b = ag_v_dot(d, Sv, 3), det = E * G - F * F;
  if ((E + G) * ag_mach_eps_sqrt >= det) {
    /* No usable metric: move along the axis the direction favours. */
    *du = fabs(a) >= fabs(b) ? a : 0.0;
    *dv = fabs(a) >= fabs(b) ? 0.0 : b;
    return 1;
  }
  *du = (G * a - F * b) / det;
  *dv = (E * b - F * a) / det;
  return 0;
}

int ag_srf_dir_to_uv(const double *d, double h, const double *Su, const double *Sv,
                     const double *Suu, const double *Suv, const double *Svv, double *duv) {
  double Su1[3], Sv1[3];
  ag_v_copy(Su, Su1, 3);
  ag_v_copy(Sv, Sv1, 3);
  int degen = 0;
  if (h != 0.0) {
    /* The tangents of the offset surface through the point at distance h. */
    double Nu[3], Nv[3];
    if (ag_srf_nrm_derivs(Su, Sv, Suu, Suv, Svv, Nu, Nv) == 0) {
      ag_v_inc_s(h, Nu, Su1, 3);
      ag_v_inc_s(h, Nv, Sv1, 3);
    } else {
      degen = 1;
    }
  }
  if (ag_uv_dir_solve(Su1, Sv1, d, &duv[0], &duv[1])) degen = 1;
  const double len = ag_v_len_safe(2, duv);
  if (len == 0.0) return -1;
  duv[0] /= len;
  duv[1] /= len;
  return degen;
}

/* The collapsed side (1 u = umin, 2 v = vmax, 3 u = umax, 4 v = vmin) that
 * uv lies on, 0 for none, -1 without a domain. */
static int uv_pole_side(AG_SURFACE *srf, const double *uv) {
  if (!srf->poleu && !srf->polev) return 0;
  double d[4];
  if (ag_srf_domain(srf, d) < 0) return -1;
  const double tol = ag_zero_10;
  if ((srf->poleu & 1) && fabs(uv[0] - d[0]) < tol) return 1;
  if ((srf->polev & 2) && fabs(uv[1] - d[3]) < tol) return 2;
  if ((srf->poleu & 2) && fabs(uv[0] - d[2]) < tol) return 3;
  if ((srf->polev & 1) && fabs(uv[1] - d[1]) < tol) return 4;
  return 0;
}

int ag_pt_srf_uv_pole(const double *P, const double *D, AG_SURFACE *srf, int s, double *uv,
                      double *duv) {
  int side;
  if (s >= 0) {
    side = ag_pt_srf_param(srf, P, s, uv);
    if (side < 0 || side > 4) return -1;
  } else {
    side = uv_pole_side(srf, uv);
    if (side < 0) return -1;
  }
  for (int k = 1; k <= 4; k++) {
    double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], N[3];
    double *out[6] = {S, Su, Sv, Suu, Suv, Svv};
    /* One-sided evaluation must not wrap across a seam. */
    const int fu = srf->formu, fv = srf->formv;
    srf->formu = srf->formv = 0;
    const int rc = ag_eval2_side(uv[0], uv[1], srf, k, 2, out);
    srf->formu = fu;
    srf->formv = fv;
    if (rc < 0) return -2;
    const int corner = ag_srf_nrm_corner(k, Su, Sv, Suu, Suv, Svv, N);
    const double h = corner < 0 ? 0.0 : ag_v_dot_diff(P, S, N, 3);
    const int dir = ag_srf_dir_to_uv(D, h, Su, Sv, Suu, Suv, Svv, duv);
    if (corner == 0) {
      if (dir < 0) return -3;
      return side == 0 && dir == 1 ? 5 : side;
    }
    /* At a degenerate point each quadrant gives its own direction; the one
     * that points into its own quadrant is the curve's. */
    if (dir < 0) continue;
    const int ok = (k == 1 && duv[0] >= 0 && duv[1] >= 0) || (k == 2 && duv[0] <= 0 && duv[1] >= 0) ||
                   (k == 3 && duv[0] <= 0 && duv[1] <= 0) || (k == 4 && duv[0] >= 0 && duv[1] <= 0);
    if (ok) return side;
  }
  return -3;
}

/* ------------------------------------------------------------------------
 * Kinks
 * ------------------------------------------------------------------------ */
/* Joints whose two unit tangents differ by more than this angle split a
 * pull into pieces. */
#define AG_KINK_ANGLE 0.05235987755982988

/* 1 when the tangents from the left of tl on a and the right of tr on b
 * meet at a kink. */
static int kink_at(AG_OB *a, double tl, AG_OB *b, double tr) {
  double Tl[16], Tr[16];
  const int dim = a->rec == AG_ID_SPLINE ? static_cast<AG_SPLINE *>(a)->dim : 3;
  if (dim > 16) return 0;
  if (ag_eval1_geom(tl, a, -1, nullptr, Tl, nullptr) < 0) return 0;
  if (ag_eval1_geom(tr, b, 1, nullptr, Tr, nullptr) < 0) return 0;
  return ag_v_dot(Tl, Tr, dim) < cos(AG_KINK_ANGLE);
}

static int bs_find_kink(AG_SPLINE *bs, double a, double b, double *tk) {
  double d[2];
  if (ag_bs_domain(bs, d) < 0) return 0;
  if (a < d[0]) a = d[0];
  if (b > d[1]) b = d[1];
  if (b <= a) return 0;
  for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden; nd = nd->next) {
    if (!nd->next || nd->next->t == nd->t) continue;  // the run's last node
    const AG_CNODE *k = nd->next;
    const double t = *k->t;
    if (t <= a) continue;
    if (t >= b) break;
    if (ag_kn_count(k) == bs->m && kink_at(bs, t, bs, t)) {
      *tk = t;
      return 1;
    }
  }
  return 0;
}

int ag_crv_find_kink(AG_OB *ob, double a, double b, double *tk) {
  *tk = b;
  if (b <= a) {
    *tk = a;
    return 0;
  }
  if (!ob) return 0;
  if (ob->rec == AG_ID_SPLINE) return bs_find_kink(static_cast<AG_SPLINE *>(ob), a, b, tk);
  if (ob->rec != AG_ID_CURVE) return 0;
  AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
  double d[2];
  if (ag_crv_domain(crv, d) < 0) return 0;
  if (a < d[0]) a = d[0];
  if (b > d[1]) b = d[1];
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs && bs; i++, bs = bs->next) {
    double e[2];
    if (ag_bs_domain(bs, e) < 0) return 0;
    if (e[1] <= a) continue;
    if (e[0] >= b) break;
    if (bs_find_kink(bs, a, b, tk)) return 1;
    if (i + 1 < crv->nbs && e[1] > a && e[1] < b && kink_at(bs, e[1], bs->next, e[1])) {
      *tk = e[1];
      return 1;
    }
    double f[2];
    if (i + 1 < crv->nbs && ag_bs_domain(bs->next, f) == 0 && f[0] > a) a = f[0];
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Pulling a 3D curve into the parameter plane
 * ------------------------------------------------------------------------ */
namespace {

/* The pull's evaluator data: the fitter reads ctx. */
struct PullCtx {
  AG_SURFACE *srf;
  AG_OB *crv;
  AF_FIT_INFO *fit;
};

/* Deep in the recursion the neighbouring known (u, v) is a good start; near
 * the top a global inversion is safer. */
#define AG_PULL_LOCAL_DEPTH 5
#define AG_PULL_LOCAL_START 40

/* A foot of the local step counts near the top only when it is the point
 * itself (relative to its size): the curve then lies on the surface there
 * and no other foot can be meant. */
#define AG_PULL_ON_SURFACE 1e-10

/* The local step from the fitter's estimate in uv (seams held shut): 1
 * when it lands on X itself, uv set; 0 otherwise, uv unchanged. */
int pull_on_surface(AG_SURFACE *srf, const double *X, double *uv) {
  if (!isfinite(uv[0]) || !isfinite(uv[1])) return 0;
  const int formu = srf->formu, formv = srf->formv;
  srf->formu = srf->formv = 0;
  double u = uv[0], v = uv[1], F[3];
  const int ok = ag_pt_srf_newton(srf, X, &u, &v, F, -1.0) != 0;
  srf->formu = formu;
  srf->formv = formv;
  const double size = 1.0 + fabs(X[0]) + fabs(X[1]) + fabs(X[2]);
  if (!ok || ag_v_dist(F, X, 3) > AG_PULL_ON_SURFACE * size) return 0;
  uv[0] = u;
  uv[1] = v;
  return 1;
}

int pcrv_fit_eval(void *ctx, double t, double *P, double *D) {
  PullCtx *c = static_cast<PullCtx *>(ctx);
  double X[3], T[3], local[2] = {0, 0};
  if (ag_eval1_geom(t, c->crv, 1, X, T, nullptr) < 0) return -1;
  int s = c->fit->depth < AG_PULL_LOCAL_DEPTH ? 0 : AG_PULL_LOCAL_START;
  // Near the top the fitter's estimate (the midpoint of its neighbours)
  // is tried first as well, and kept only when it lands on the point;
  // otherwise the global inversion decides as before.
  if (s == 0 && P && pull_on_surface(c->srf, X, P)) s = -1;
  if (D) {
    double *uv = P ? P : local;
    return ag_pt_srf_uv_pole(X, T, c->srf, s, uv, D) < 0 ? -1 : 0;
  }
  if (!P) return -1;
  if (s < 0) return 0;
  return ag_pt_srf_param(c->srf, X, s, P) < 0 ? -1 : 0;
}

/* The 2D (u, v) and unit direction at t from the side: a given (u, v) is
 * taken as the point's parameters, a given direction replaces the
 * computed one.  0, or -1 on failure. */
int end_condition(AG_SURFACE *srf, AG_OB *crv, double t, int side, const double *uv_in,
                  const double *dir_in, double *uv, double *dir) {
  if (uv_in) ag_v_copy(uv_in, uv, 2);
  if (uv_in && dir_in) {
    ag_v_copy(dir_in, dir, 2);
    return 0;
  }
  double X[3], T[3];
  if (ag_eval1_geom(t, crv, side, X, T, nullptr) < 0) return -1;
  if (ag_pt_srf_uv_pole(X, T, srf, uv_in ? -1 : 0, uv, dir) < 0) return -1;
  if (dir_in) ag_v_copy(dir_in, dir, 2);
  return 0;
}

/* The fitter's cubic (cv_count points of dim doubles, cv_count + 2 knots)
 * as a kernel spline whose equal knots share one double; null when it
 * cannot be allocated. */
AG_SPLINE *fit_to_spline(int dim, int cv_count, const double *cv, const double *knot) {
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, 0, 3, cv_count - 3, 0, 0);
  if (!bs) return nullptr;
  double *run = nullptr;
  int i = 0;
  for (AG_CNODE *nd = ag_bs_first_node(bs); nd; nd = nd->next, i++) {
    if (!run || *run != knot[i]) {
      run = static_cast<double *>(ag_mem_alloc(sizeof(double)));
      if (!run) {
        ag_db_bs(&bs);
        return nullptr;
      }
      *run = knot[i];
    }
    nd->t = run;
  }
  AG_CNODE *nd = bs->node0;
  for (int k = 0; k < cv_count && nd; k++, nd = nd->next)
    memcpy(nd->Pw, cv + (size_t)k * dim, (size_t)dim * sizeof(double));
  bs->node = bs->node0;
  ag_bs_changed(bs);
  return bs;
}

/* Distinct knots of the curve with the middle of every interval between
 * them, into a new array (*count values); null when it cannot be had. */
double *break_list(AG_OB *crv, int *count) {
  *count = 0;
  int total = 0;
  AG_SPLINE *first = crv->rec == AG_ID_SPLINE ? static_cast<AG_SPLINE *>(crv)
                                              : static_cast<AG_CURVE *>(crv)->bs0;
  const int pieces = crv->rec == AG_ID_SPLINE ? 1 : static_cast<AG_CURVE *>(crv)->nbs;
  AG_SPLINE *bs = first;
  for (int i = 0; i < pieces && bs; i++, bs = bs->next) total += bs->n + 1;
  double *knots = static_cast<double *>(malloc(sizeof(double) * (size_t)(2 * total + 1)));
  if (!knots) return nullptr;
  /* Each piece's knots land after those kept so far; a piece's first knot
   * repeats the previous piece's last and is dropped. */
  int k = 0;
  bs = first;
  for (int i = 0; i < pieces && bs; i++, bs = bs->next) {
    const int got = ag_bs_knots(bs, knots + k);
    int keep = k;
    for (int j = 0; j < got; j++)
      if (keep == 0 || knots[keep - 1] < knots[k + j]) knots[keep++] = knots[k + j];
    k = keep;
  }
  /* Interleave the midpoints from the back so that nothing is overwritten. */
  if (k > 0) {
    for (int j = k - 1; j > 0; j--) {
      knots[2 * j] = knots[j];
      knots[2 * j - 1] = 0.0;
    }
    for (int j = 1; j < k; j++) knots[2 * j - 1] = 0.5 * (knots[2 * j - 2] + knots[2 * j]);
    *count = 2 * k - 1;
  }
  return knots;
}

/* A straight spline of dimension dim from a to b over [t0, t1] into *out;
 * 0 or -1. */
int straight(const double *a, const double *b, double t0, double t1, int dim, AG_SPLINE **out) {
  *out = ag_bld_line_bs_t(t0, t1, a, b, dim);
  return *out ? 0 : -1;
}

/* Runs the filled fitter record over the break list of the followed
 * curve and turns its result into *out: the fitted cubic, tidied (knots
 * that can go within tidy_tol removed, a near-straight result made
 * straight) when the fitter succeeded; the straight spline from Pa to Pb
 * when it delivered nothing.  The fitter's code, or -1. */
int run_fit(AF_FIT_INFO *fit, int max_depth, AG_OB *follow, double tidy_tol, const double *Pa,
            const double *Pb, AG_SPLINE **out) {
  const double t0 = fit->t[0], t1 = fit->t[8];
  const int dim = fit->dim;
  int nbreak = 0;
  double *breaks = break_list(follow, &nbreak);
  if (!breaks) return -1;
  fit->check_count = nbreak;
  fit->check_t = breaks;
  const int code = AF_CubicNurbFitter(fit, 0, max_depth);
  free(breaks);
  AG_SPLINE *bs = nullptr;
  const int had = fit->cv && fit->knot && fit->cv_count >= 4;
  if (had) bs = fit_to_spline(dim, fit->cv_count, fit->cv, fit->knot);
  free(fit->cv);
  free(fit->knot);
  fit->cv = nullptr;
  fit->knot = nullptr;
  if (had && !bs) return -1;
  if (!bs) return straight(Pa, Pb, t0, t1, dim, out) < 0 ? -1 : code;
  *out = bs;
  if (code != 0) return code;
  ag_bs_normalize(bs, 0, 0, 1, tidy_tol);
  if (bs->m >= 2 && ag_bs_near_line(bs, 2.0 * tidy_tol) == 1) {
    double d[2], a[3], b[3];
    if (ag_bs_domain(bs, d) == 0 && ag_eval1_0(d[0], bs, a) >= 0 &&
        ag_eval1_0_left(d[1], bs, b) >= 0) {
      AG_SPLINE *line = nullptr;
      if (straight(a, b, d[0], d[1], dim, &line) < 0) return -1;
      ag_db_bs(out);
      *out = line;
    }
  }
  return 0;
}

/* The nine parameters of a fit over [t0, t1], its three points and
 * directions and the tolerance. */
void fit_setup(AF_FIT_INFO *fit, int dim, AF_FIT_EVAL fn, void *ctx, double t0, double t1,
               double (*P)[3], double (*D)[3], double tol) {
  memset(fit, 0, sizeof *fit);
  fit->dim = dim;
  fit->func = fn;
  fit->ctx = ctx;
  for (int k = 0; k < 9; k++) fit->t[k] = t0 + (t1 - t0) * k / 8.0;
  fit->t[8] = t1;
  for (int k = 0; k < 3; k++) {
    fit->P[k] = P[k];
    fit->D[k] = D[k];
  }
  fit->tolerance = tol;
}

/* One fit of a stretch without kinks: start and end values (a (u, v) or a
 * 3D point) and directions, each may be null. */
typedef int (*SpanFn)(void *ctx, double t0, const double *v0, const double *d0, double t1,
                      const double *v1, const double *d1, AG_SPLINE **out);

/* Raises the lower-degree of two splines until their degrees agree: 0, or
 * -1 when a raise cannot be had. */
int match_degrees(AG_SPLINE *a, AG_SPLINE *b) {
  while (a->m != b->m) {
    AG_SPLINE *low = a->m < b->m ? a : b;
    AG_SPLINE *up = ag_bs_raise_degree(low);
    if (!up) return -1;
    ag_bs_take(low, &up);
  }
  return 0;
}

/* Fits [t0, t1] of the followed curve, split at its first kink: the
 * first piece's end value starts the rest (with a free direction), and
 * the pieces are joined after their degrees are matched.  The last fit's
 * code, or -1. */
int kink_rec(SpanFn span, void *ctx, AG_OB *follow, double t0, const double *v0,
             const double *d0, double t1, const double *v1, const double *d1,
             AG_SPLINE **out) {
  double tk;
  if (!ag_crv_find_kink(follow, t0, t1, &tk) || tk <= t0 || tk >= t1)
    return span(ctx, t0, v0, d0, t1, v1, d1, out);
  AG_SPLINE *first = nullptr, *second = nullptr;
  const int c1 = span(ctx, t0, v0, d0, tk, nullptr, nullptr, &first);
  if (!first) return c1 < 0 ? c1 : -1;
  double d[2], vk[3];
  if (first->dim > 3 || ag_bs_domain(first, d) < 0 || ag_eval1_0_left(d[1], first, vk) < 0) {
    ag_db_bs(&first);
    return -1;
  }
  const int c2 = kink_rec(span, ctx, follow, tk, vk, nullptr, t1, v1, d1, &second);
  if (!second) {
    ag_db_bs(&first);
    return c2 < 0 ? c2 : -1;
  }
  if (match_degrees(first, second) < 0) {
    ag_db_bs(&first);
    ag_db_bs(&second);
    return -1;
  }
  ag_bs_append(first, &second);
  *out = first;
  return c2;
}

/* What a pull span needs besides its ends. */
struct PullJob {
  AG_SURFACE *srf;
  AG_OB *crv;
  double tol;
  int max_depth;
};

int pull_span(void *job, double t0, const double *uv0, const double *dir0, double t1,
              const double *uv1, const double *dir1, AG_SPLINE **out) {
  const PullJob *j = static_cast<const PullJob *>(job);
  double P[3][3], D[3][3];
  const double tm = 0.5 * (t0 + t1);
  if (end_condition(j->srf, j->crv, t0, 1, uv0, dir0, P[0], D[0]) < 0 ||
      end_condition(j->srf, j->crv, tm, 1, nullptr, nullptr, P[1], D[1]) < 0 ||
      end_condition(j->srf, j->crv, t1, -1, uv1, dir1, P[2], D[2]) < 0)
    return -1;
  AF_FIT_INFO fit;
  PullCtx ctx = {j->srf, j->crv, &fit};
  fit_setup(&fit, 2, pcrv_fit_eval, &ctx, t0, t1, P, D, j->tol);
  return run_fit(&fit, j->max_depth, j->crv, ag_zero_10, P[0], P[2], out);
}

/* ------------------------------------------------------------------------
 * The image of a parameter curve on its surface
 * ------------------------------------------------------------------------ */
struct ImageJob {
  AG_SURFACE *srf;
  AG_OB *pcrv;
  double tol;
  int max_depth;
};

/* The surface point and unit tangent of the image at t, the surface's
 * partials taken from the quadrant of the parameter curve's direction
 * there (side +1 from the right, -1 from the left).  0, or -1 when an
 * evaluation fails or the tangent is zero. */
int image_at(const ImageJob *j, double t, int side, double *P, double *T) {
  double uv[2], duv[2], S[3], Su[3], Sv[3];
  if (ag_eval1_geom(t, j->pcrv, side, uv, duv, nullptr) < 0) return -1;
  const int q = duv[0] >= 0 ? (duv[1] >= 0 ? 1 : 4) : (duv[1] >= 0 ? 2 : 3);
  double *out[3] = {P ? P : S, Su, Sv};
  if (ag_eval2_side(uv[0], uv[1], j->srf, q, 1, out) < 0) return -1;
  if (!T) return 0;
  ag_v_comb(duv[0], Su, duv[1], Sv, T, 3);
  return ag_v_unit(T, 3) ? 0 : -1;
}

int image_fit_eval(void *ctx, double t, double *P, double *D) {
  const ImageJob *j = static_cast<const ImageJob *>(ctx);
  if (D) {
    double local[3];
    return image_at(j, t, 1, P ? P : local, D);
  }
  if (!P) return -1;
  double uv[2];
  if (ag_eval1_0(t, j->pcrv, uv) < 0) return -1;
  return ag_eval2_0(uv[0], uv[1], j->srf, P) < 0 ? -1 : 0;
}

int image_span(void *job, double t0, const double *P0, const double *T0, double t1,
               const double *P1, const double *T1, AG_SPLINE **out) {
  ImageJob *j = static_cast<ImageJob *>(job);
  double P[3][3], D[3][3];
  const double tm = 0.5 * (t0 + t1);
  if (image_at(j, t0, 1, P[0], D[0]) < 0 || image_at(j, tm, 1, P[1], D[1]) < 0 ||
      image_at(j, t1, -1, P[2], D[2]) < 0)
    return -1;
  if (P0) ag_v_copy(P0, P[0], 3);
  if (T0) ag_v_copy(T0, D[0], 3);
  if (P1) ag_v_copy(P1, P[2], 3);
  if (T1) ag_v_copy(T1, D[2], 3);
  AF_FIT_INFO fit;
  fit_setup(&fit, 3, image_fit_eval, j, t0, t1, P, D, j->tol);
  return run_fit(&fit, j->max_depth, j->pcrv, j->tol, P[0], P[2], out);
}

/* The dimension of a spline or curve with its domain in d; 0 for other
 * classes or without a domain. */
int crv_dim_domain(AG_OB *crv, double *d) {
  if (crv->rec == AG_ID_SPLINE)
    return ag_bs_domain(crv, d) < 0 ? 0 : static_cast<AG_SPLINE *>(crv)->dim;
  if (crv->rec == AG_ID_CURVE)
    return ag_crv_domain(static_cast<AG_CURVE *>(crv), d) < 0 ? 0
                                                              : static_cast<AG_CURVE *>(crv)->dim;
  return 0;
}

}  // namespace

int ag_pcrv_from_crv(AG_OB *sob, AG_OB *crv, double t0, const double *uv0, const double *dir0,
                     double t1, const double *uv1, const double *dir1, double tol,
                     int max_depth, AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!sob || !crv) return -1;
  AG_SURFACE *srf = nullptr;
  if (sob->rec == AG_ID_SURFACE) srf = static_cast<AG_SURFACE *>(sob);
  else if (sob->rec == AG_ID_FACE) srf = static_cast<AG_FACE *>(sob)->srf;
  if (!srf || srf->dim != 3) return -1;
  double d[2], sd[4];
  if (crv_dim_domain(crv, d) != 3 || ag_srf_domain(srf, sd) < 0) return -1;
  if (t0 < d[0]) t0 = d[0];
  if (t1 > d[1]) t1 = d[1];
  if (t1 <= t0) return -1;
  PullJob job = {srf, crv, tol, max_depth};
  return kink_rec(pull_span, &job, crv, t0, uv0, dir0, t1, uv1, dir1, out);
}

int ag_crv_from_pcrv(AG_OB *pcrv, AG_SURFACE *srf, double t0, const double *P0,
                     const double *T0, double t1, const double *P1, const double *T1,
                     double tol, int max_depth, AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!pcrv || !srf || srf->dim != 3) return -1;
  double d[2];
  /* The request must lie in the parameter curve's domain: no clamping. */
  if (crv_dim_domain(pcrv, d) != 2 || t0 < d[0] || t1 > d[1] || t1 <= t0) return -1;
  ImageJob job = {srf, pcrv, tol, max_depth};
  return kink_rec(image_span, &job, pcrv, t0, P0, T0, t1, P1, T1, out);
}

/* ------------------------------------------------------------------------
 * A 3D point onto a parameter curve through its surface
 * ------------------------------------------------------------------------ */
/* Incoming parameters of n above this bound are used as start flags as
 * they stand; from 1 up to it the searches start with this flag. */
#define AG_PT_ON_PCRV_START 20

int ag_crv_pt_on_srf(const double *P, AG_SURFACE *srf, AG_OB *pcrv, int n, double *t) {
  double uv[2] = {0.0, 0.0};
  if (n != 0 && ag_eval1_0(*t, pcrv, uv) < 0) return -1;
  const int m = n < 1 ? 0 : (n <= AG_PT_ON_PCRV_START ? AG_PT_ON_PCRV_START : n);
  if (ag_pt_srf_param(srf, P, m, uv) < 0) return -2;
  const int rc = ag_pt_crv_param(pcrv, uv, m, t);
  if (rc < 0) return -3;
  return rc > 0 ? 1 : 0;
}
