/* ag_xcc_subdiv.cpp: the interior search of two Bezier pieces: their
 * capsule trees are split in step until each pair of capsules is apart,
 * crosses clearly or runs nearly parallel; crossing and near pairs are
 * solved by Newton on half the squared distance, with a third-order
 * Taylor construction where the Newton matrix is singular (tangent
 * pieces).  The shared end, coincidence and pruning logic is in
 * ag_xcc_ply2.cpp. */
#include <math.h>

#include "ag_xcc_int.h"

/* Bends above this split the capsule; below kFlatBend a nearly parallel
 * pair counts as two flat pieces. */
static const double kSplitBend = 0.09;
static const double kFlatBend = 0.02;
/* Axes shorter than this are points: the ends decide them. */
static const double kMinAxis = 1e-8;

int ag_ply2_pair_kind(const AG_SSX_CAPSULE *a, const AG_SSX_CAPSULE *b, double eps, int dim) {
  const double gap = ag_ssx_capsule_gap(a, b, dim);
  if (gap > eps) return 0;
  if (a->length < kMinAxis || b->length < kMinAxis) return 0;
  if (a->sin2max > kSplitBend || b->sin2max > kSplitBend) return 1;
  const double c = ag_v_dot(a->axis, b->axis, dim), s2 = (1.0 - c) * (1.0 + c);
  if (2.0 * (a->sin2max + b->sin2max) + ag_mach_eps_sqrt < s2)
    return gap <= AG_XCC_DIST_ZERO ? 2 : 3;
  const double m = a->length < b->length ? a->length : b->length;
  if (10.0 * eps * eps > m * m * s2) return 3;
  if (a->sin2max < kFlatBend && b->sin2max < kFlatBend) return 3;
  return 1;
}

/* The node's interval widened by the uncertainty of a point on its axis. */
static void widened(const AG_SSX_TNODE *n, double *box) {
  const double len = n->capsule->length > 0.0 ? n->capsule->length : 1.0;
  const double w = (n->t1 - n->t0) / len * 1e-6 + 1e-10;
  box[0] = n->t0 - w;
  box[1] = n->t1 + w;
}

/* Adds and inserts a solution with the solver's tolerances; 0, or 2 when
 * the point could not be added. */
static int keep_solution(AG_PLY2_PAIR *pair, double s, double t, double stol, double ttol) {
  int st = 0;
  AG_CCXD *r = ag_ply2_add_pt(s, t, pair, &st);
  if (!r) return 2;
  if (!ag_ply2_insert(r, pair, stol, ttol)) ag_mem_free(&r);
  return 0;
}

void ag_ply2_cross(AG_PLY2_PAIR *pair, AG_SSX_TNODE *a, AG_SSX_TNODE *b, int *status) {
  if (a->capsule->length < ag_mach_eps || b->capsule->length < ag_mach_eps) {
    *status = 1;
    return;
  }
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  double sb[2], tb[2], s, t, stol, ttol;
  widened(a, sb);
  widened(b, tb);
  int close, st = 0;
  const int conv = ag_ply2_newton(A, B, AG_XCC_NEWTON_STEPS, sb, tb, 0.5 * (sb[0] + sb[1]),
                                  0.5 * (tb[0] + tb[1]), &s, &t, pair->eps, &close, &stol,
                                  &ttol, &st);
  if (st) {
    *status = 1;
    return;
  }
  // A solution past the piece's own range belongs to its neighbour (or
  // lies beyond the curve's end, where the end contacts already speak).
  const double tol = AG_XCC_PAR_TOL;
  if (!conv || s < ag_xcc_t0(A) - tol || s > ag_xcc_t1(A) + tol || t < ag_xcc_t0(B) - tol ||
      t > ag_xcc_t1(B) + tol)
    return;
  if (keep_solution(pair, s, t, stol, ttol)) *status = 2;
}

static bool strictly_in(double x, const double *box) { return x > box[0] && x < box[1]; }

void ag_ply2_near(AG_PLY2_PAIR *pair, AG_SSX_TNODE *a, AG_SSX_TNODE *b, int *status) {
  AG_SPLINE *A = ag_ply_dat_bs(pair->A), *B = ag_ply_dat_bs(pair->B);
  double sb[2], tb[2];
  widened(a, sb);
  widened(b, tb);
  const double ra[2] = {ag_xcc_t0(A), ag_xcc_t1(A)}, rb[2] = {ag_xcc_t0(B), ag_xcc_t1(B)};
  const int dim = A->dim < 3 ? A->dim : 3;
  const int sign = ag_v_dot(a->capsule->axis, b->capsule->axis, dim) > 0.0 ? 1 : -1;
  const double starts[3][2] = {{0.5 * (sb[0] + sb[1]), 0.5 * (tb[0] + tb[1])},
                               {sb[1], sign > 0 ? tb[1] : tb[0]},
                               {sb[0], sign > 0 ? tb[0] : tb[1]}};
  bool have_first = false;
  double s1 = 0.0, t1 = 0.0;
  for (int run = 0; run < 3; run++) {
    double s, t, stol, ttol;
    int close, st = 0;
    const int conv = ag_ply2_newton(A, B, AG_XCC_NEWTON_STEPS, sb, tb, starts[run][0],
                                    starts[run][1], &s, &t, pair->eps, &close, &stol, &ttol, &st);
    if (st) {
      *status = 1;
      return;
    }
    if (!conv || !strictly_in(s, sb) || !strictly_in(t, tb) || !strictly_in(s, ra) ||
        !strictly_in(t, rb))
      continue;
    if (run > 0 && have_first && (fabs(s - s1) <= stol || fabs(t - t1) <= ttol)) continue;
    if (keep_solution(pair, s, t, stol, ttol)) {
      *status = 2;
      return;
    }
    if (run == 0) {
      have_first = true;
      s1 = s;
      t1 = t;
    }
  }
}

void ag_ply2_pair(AG_PLY2_PAIR *pair, AG_SSX_TNODE *a, AG_SSX_TNODE *b, int depth, int *status) {
  AG_SPLINE *A = ag_ply_dat_hbs(pair->A), *B = ag_ply_dat_hbs(pair->B);
  const int dim = A->dim < 3 ? A->dim : 3;
  int kind = ag_ply2_pair_kind(a->capsule, b->capsule, pair->eps, dim);
  // At the depth cap a pair still undecided is settled as a near pair: its
  // pieces are tiny, so Newton from the corners finds what they hold.
  if (kind == 1 && depth >= AG_XCC_MAX_DEPTH) kind = 3;
  if (kind == 0) return;
  if (kind == 2) {
    ag_ply2_cross(pair, a, b, status);
    return;
  }
  if (kind == 3) {
    ag_ply2_near(pair, a, b, status);
    return;
  }
  int st = 0;
  ag_ssx_tnode_split(a, A, &st);
  if (!st) ag_ssx_tnode_split(b, B, &st);
  if (st || !a->child0 || !a->child1 || !b->child0 || !b->child1) {
    *status = 3;
    return;
  }
  AG_SSX_TNODE *ca[2] = {a->child0, a->child1}, *cb[2] = {b->child0, b->child1};
  for (AG_SSX_TNODE *x : ca)
    for (AG_SSX_TNODE *y : cb) {
      int s2 = 0;
      ag_ply2_pair(pair, x, y, depth + 1, &s2);
      if (s2) *status = s2;
    }
}

void ag_ply2_subdiv(AG_PLY2_PAIR *pair, int *status) {
  int st = 0;
  AG_SSX_TNODE *ra = ag_ply_dat_poly(pair->A, &st);
  AG_SSX_TNODE *rb = ra ? ag_ply_dat_poly(pair->B, &st) : nullptr;
  if (!ra || !rb) {
    *status = 1;
    return;
  }
  ag_ply2_pair(pair, ra, rb, 0, &st);
  if (st) *status = 2;
}

/* ------------------------------------------------------------------------
 * Newton iteration
 * ------------------------------------------------------------------------ */
namespace {

/* The gradient and the weighted Newton matrix of half the squared
 * distance at (s, t). */
struct NewtonSys {
  double d[3];
  double gs, gt;
  double hss, htt, hst;
};

void newton_sys(double DA[4][3], double DB[4][3], double w, NewtonSys *n) {
  ag_v_sub(DA[0], DB[0], n->d, 3);
  n->gs = ag_v_dot(n->d, DA[1], 3);
  n->gt = -ag_v_dot(n->d, DB[1], 3);
  n->hss = ag_v_dot(DA[1], DA[1], 3) + w * ag_v_dot(n->d, DA[2], 3);
  n->htt = ag_v_dot(DB[1], DB[1], 3) - w * ag_v_dot(n->d, DB[2], 3);
  n->hst = -ag_v_dot(DA[1], DB[1], 3);
}

/* Most crossings of a spline with its own evaluator and a plane that one
 * Newton step looks at. */
const int kSpecPlaneRoots = 10;

/* The crossing of A with the normal plane of B at DB nearest B's point
 * inside the s box: 1 with *sx; 0 when there is none.  A spline with its
 * own evaluator is crossed through it, any other through its power form
 * pow. */
int normal_plane_cross(AG_SPLINE *A, AG_SPLINE *pow, double DB[4][3], const double *sbox,
                       double *sx) {
  double roots[2 * AG_XCC_MAX_DEGREE + 2 > kSpecPlaneRoots ? 2 * AG_XCC_MAX_DEGREE + 2
                                                           : kSpecPlaneRoots];
  int n;
  if (ag_bs_has_eval(A)) {
    n = ag_bs_spec_x_pln(DB[0], DB[1], A, roots, kSpecPlaneRoots);
  } else {
    if (!pow || pow->m > AG_XCC_MAX_DEGREE) return 0;
    n = ag_ply_pln_roots(pow, DB[0], DB[1], roots);
  }
  if (n <= 0) return 0;
  int best = -1;
  double bd = 0.0;
  for (int i = 0; i < n; i++) {
    if (roots[i] < sbox[0] || roots[i] > sbox[1]) continue;
    double D[4][3];
    if (ag_xcc_eval(A, roots[i], 0, D)) continue;
    const double d = ag_v_dist2(D[0], DB[0], 3);
    if (best < 0 || d < bd) {
      best = i;
      bd = d;
    }
  }
  *sx = roots[best < 0 ? 0 : best];
  return 1;
}

}  // namespace

/* The power form of a Bezier piece for the plane crossings: A itself when
 * it is one, else a cached copy in *made (returned by the caller). */
static AG_SPLINE *pow_of(AG_SPLINE *A, AG_SPLINE **made) {
  *made = nullptr;
  if (A->ctype == AG_POWER || A->ctype == AG_POWER01) return A;
  if ((*made = ag_bs_copy_bez(A, nullptr)) && !ag_bs_bez_to_pow(*made)) ag_ret_bez(made);
  return *made;
}

int ag_ply2_newton(AG_SPLINE *A, AG_SPLINE *B, int steps, const double *sbox,
                   const double *tbox, double s0, double t0, double *s, double *t, double eps,
                   int *close, double *stol, double *ttol, int *status) {
  static const double kWeight[3] = {0.0, 0.1, 0.5};
  double x = ag_clamp(s0, sbox[0], sbox[1]), y = ag_clamp(t0, tbox[0], tbox[1]);
  double DA[4][3], DB[4][3], PA[3] = {0, 0, 0}, PB[3] = {0, 0, 0};
  double ds = 0.0, dt = 0.0, last = 0.0, before = 0.0;
  AG_SPLINE *made = nullptr;
  int ok = 1;
  for (int it = 0; it < steps; it++) {
    if (ag_xcc_eval(A, x, 2, DA) || ag_xcc_eval(B, y, 2, DB)) {
      ok = 0;
      break;
    }
    if (it >= 1) {
      const double moved = sqrt(ag_v_dist2(PA, DA[0], 3)) + sqrt(ag_v_dist2(PB, DB[0], 3));
      if (last == 0.0) break;
      if (last >= 0.25 * before && (last <= 1e-10 || moved < 1e-6)) break;
    }
    ag_v_copy(DA[0], PA, 3);
    ag_v_copy(DB[0], PB, 3);
    const double w = it < 3 ? kWeight[it] : 1.0, f = it == 0 ? 0.5 : 1.0;
    NewtonSys n;
    newton_sys(DA, DB, w, &n);
    const double det = n.hss * n.htt - n.hst * n.hst;
    double es, et;
    if (fabs(det) > 1e4 * ag_mach_eps * (n.hst * n.hst + fabs(n.hss * n.htt))) {
      es = (-n.gs * n.htt + n.gt * n.hst) / det;
      et = (-n.gt * n.hss + n.gs * n.hst) / det;
    } else {
      // Singular, as at a tangency: cross over to B's normal plane and
      // step to the nearest meeting of the two Taylor cubics.
      double sx;
      if (!ag_xcc_eval(B, y, 3, DB)) {
        AG_SPLINE *pw = ag_bs_has_eval(A) ? nullptr : (made ? made : pow_of(A, &made));
        if (!normal_plane_cross(A, pw, DB, sbox, &sx)) {
          ok = 0;
          break;
        }
      } else {
        ok = 0;
        break;
      }
      double DX[4][3];
      if (ag_xcc_eval(A, sx, 3, DX)) {
        ok = 0;
        break;
      }
      double *pa[4] = {DX[0], DX[1], DX[2], DX[3]}, *pb[4] = {DB[0], DB[1], DB[2], DB[3]};
      const double xr[2] = {(tbox[0] - y) * 1.000002, (tbox[1] - y) * 1.000002};
      double tx = 0.0, sxs = 0.0;
      int st = 0;
      ag_ply2_taylor_step(pb, pa, 3, 3, xr, &tx, &sxs, &st);
      if (st) {
        *status = 1;
        ok = 0;
        break;
      }
      es = (sx - x) + sxs;
      et = tx;
    }
    const double nx = ag_clamp(x + f * es, sbox[0], sbox[1]);
    const double ny = ag_clamp(y + f * et, tbox[0], tbox[1]);
    ds = nx - x;
    dt = ny - y;
    x = nx;
    y = ny;
    before = last;
    last = fabs(ds) + fabs(dt);
  }
  if (made) ag_ret_bez(&made);
  *s = x;
  *t = y;
  *stol = 3.0 * (fabs(ds) + 1e-10);
  *ttol = 3.0 * (fabs(dt) + 1e-10);
  *close = 0;
  if (!ok || ag_xcc_eval(A, x, 2, DA) || ag_xcc_eval(B, y, 2, DB)) return 0;
  NewtonSys n;
  newton_sys(DA, DB, 1.0, &n);
  *close = ag_v_len2(n.d, 3) < eps * eps;
  double decrease = 0.0;
  if (n.hss != 0.0) decrease += n.gs * n.gs / fabs(n.hss);
  if (n.htt != 0.0) decrease += n.gt * n.gt / fabs(n.htt);
  return decrease < 1e-12;
}

/* ------------------------------------------------------------------------
 * Taylor step
 * ------------------------------------------------------------------------ */
/* Power coefficients in x of sum c[k] (x - x0)^k / k!, k = 0..3. */
static void shift_series(const double *c, double x0, double *p) {
  const double a0 = c[0], a1 = c[1], a2 = c[2] / 2.0, a3 = c[3] / 6.0;
  p[0] = a0 - a1 * x0 + a2 * x0 * x0 - a3 * x0 * x0 * x0;
  p[1] = a1 - 2.0 * a2 * x0 + 3.0 * a3 * x0 * x0;
  p[2] = a2 - 3.0 * a3 * x0;
  p[3] = a3;
}

static double poly3(const double *p, double x) { return ((p[3] * x + p[2]) * x + p[1]) * x + p[0]; }

/* The y series and the parameter series (as power coefficients in x) of
 * one piece at the frame (M, X, Y): 0, or -1 when they cannot be made. */
static int piece_series(double **D, const double *M, const double *X, const double *Y, double *py,
                        double *pt) {
  AG_CPOINT cp[4];
  for (int k = 0; k < 4; k++) {
    cp[k].P = D[k];
    cp[k].next = k < 3 ? &cp[k + 1] : nullptr;
    cp[k].prev = k > 0 ? &cp[k - 1] : nullptr;
  }
  double ys[4], work[4];
  if (ag_drv_y_of_x(cp, 3, M, X, Y, ys, work, 3) != 0) return -1;
  double f[4], g[5] = {0, 0, 0, 0, 0};
  f[0] = ag_v_dot_diff(D[0], M, X, 3);
  for (int k = 1; k < 4; k++) f[k] = ag_v_dot(D[k], X, 3);
  if (ag_drv_inverse(f, g, 3) != 0) return -1;
  const double x0 = f[0];
  shift_series(ys, x0, py);
  const double gs[4] = {0.0, g[1], g[2], g[3]};
  shift_series(gs, x0, pt);
  return 0;
}

void ag_ply2_taylor_step(double **DB, double **DA, int dim, int order, const double *xr,
                         double *dt, double *ds, int *status) {
  *dt = *ds = 0.0;
  (void)order;  // the series are of order 3
  double uA[3], uB[3], M[3], X[3], Y[3], d[3];
  if (!ag_v_unit_tol(DA[1], uA, 3, 0.0) || !ag_v_unit_tol(DB[1], uB, 3, 0.0)) {
    *status = 1;
    return;
  }
  if (ag_v_dot(uA, uB, 3) < 0.0) ag_v_neg(uB, uB, 3);
  ag_v_add(uA, uB, X, 3);
  ag_v_unit(X, 3);
  ag_v_mid(DA[0], DB[0], M, 3);
  ag_v_sub(DA[0], DB[0], d, 3);
  if (ag_v_len_l1(d, 3) <= ag_mach_eps * 1e-6) return;
  if (dim == 2 || (X[2] == 0.0 && d[2] == 0.0)) {
    ag_v_set3(Y, -X[1], X[0], 0.0);
    if (ag_v_dot(Y, d, 3) < 0.0) ag_v_neg(Y, Y, 3);
  } else {
    double c[3];
    ag_v_cross(X, d, c);
    ag_v_cross(c, X, Y);
    if (!ag_v_unit(Y, 3)) {
      double u[3], w[3];
      ag_v_frame(X, u, Y, w);
    }
  }
  double yA[4], tA[4], yB[4], tB[4];
  if (piece_series(DA, M, X, Y, yA, tA) || piece_series(DB, M, X, Y, yB, tB)) {
    *status = 1;
    return;
  }
  double gap[4], roots[4];
  for (int k = 0; k < 4; k++) gap[k] = yA[k] - yB[k];
  const double lo = xr[0] < xr[1] ? xr[0] : xr[1], hi = xr[0] < xr[1] ? xr[1] : xr[0];
  double x = 0.0;
  int n = ag_poly_roots(gap, 3, lo, 1, hi, 1, roots);
  if (n > 0) {
    x = roots[0];
    for (int i = 1; i < n; i++)
      if (fabs(roots[i]) < fabs(x)) x = roots[i];
  } else {
    // No meeting: the extremum of the gap nearest 0 on either side.
    const double dg[3] = {gap[1], 2.0 * gap[2], 3.0 * gap[3]};
    n = ag_poly_roots(dg, 2, lo, 1, hi, 1, roots);
    double best = fabs(gap[0]);
    double pos = 0.0, neg = 0.0;
    bool hp = false, hn = false;
    for (int i = 0; i < n; i++) {
      if (roots[i] > 0.0 && (!hp || roots[i] < pos)) pos = roots[i], hp = true;
      if (roots[i] < 0.0 && (!hn || roots[i] > neg)) neg = roots[i], hn = true;
    }
    if (hp && fabs(poly3(gap, pos)) < best) best = fabs(poly3(gap, pos)), x = pos;
    if (hn && fabs(poly3(gap, neg)) < best) x = neg;
  }
  *ds = poly3(tA, x);
  *dt = poly3(tB, x);
}
