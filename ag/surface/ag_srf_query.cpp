/* ag_srf_query.cpp: read-only questions about a surface's node grid: spans
 * with knots, clamped and periodic ends, the multiplicity across a side,
 * collapsed and singular sides, the side a parameter point lies on, knot
 * lines, planarity of the net, the Bezier test and the comparison of two
 * surfaces' normal curvatures along a common tangent.  Nothing here changes
 * the surface (the knot-line tests leave the cursor as it was). */
#include <math.h>

#include "ag_o_srf.h"
#include "ag_work.h"

/* Two points of the surface's dimension, on the stack for the usual ones. */
struct TwoPoints {
  AG_WORK<double, 2 * AG_SRF_MAX_DIM> w;
  double *a, *b;
  explicit TwoPoints(int dim) : w(2 * (size_t)dim), a(w.p), b(w.p ? w.p + dim : nullptr) {}
};

/* ------------------------------------------------------------------------
 * Knots and ends
 * ------------------------------------------------------------------------ */

static int nkn(const AG_SURFACE *s, int along) {
  if (!s || !s->node0) return 0;
  const int n = along ? s->nu : s->nv;
  int changes = 0;
  const AG_SNODE *x = s->node0;
  for (int k = 0; k < n && x; k++) {
    const AG_SNODE *next = ag_sn_next(x, along);
    if (next && ag_sn_knot(next, along) != ag_sn_knot(x, along)) changes++;
    x = next;
  }
  return changes;
}

int ag_srf_nkn_u(const AG_SURFACE *srf) { return nkn(srf, 1); }
int ag_srf_nkn_v(const AG_SURFACE *srf) { return nkn(srf, 0); }

/* How many of the m-1 lines beyond end (forward or back) share its knot. */
static int shared_beyond(const AG_SNODE *end, int along, int m, int forward) {
  int count = 0;
  const AG_SNODE *x = end;
  for (int k = 0; k < m - 1; k++) {
    x = forward ? ag_sn_next(x, along) : ag_sn_prev(x, along);
    if (!x) break;
    if (ag_sn_knot(x, along) == ag_sn_knot(end, along)) count++;
  }
  return count;
}

static int clamped(const AG_SURFACE *s, int along) {
  if (!s || !s->node0 || !s->noden) return 0;
  const int m = along ? s->mu : s->mv;
  if (m == 1) return 1;
  return shared_beyond(s->node0, along, m, 0) == m - 1 &&
                 shared_beyond(s->noden, along, m, 1) == m - 1
             ? 1
             : 0;
}

int ag_srf_clamped_u(const AG_SURFACE *srf) { return clamped(srf, 1); }
int ag_srf_clamped_v(const AG_SURFACE *srf) { return clamped(srf, 0); }

static int periodic(const AG_SURFACE *s, int along) {
  if (!s || !s->node0 || !s->noden || (along ? s->formu : s->formv) != 2) return 0;
  const int m = along ? s->mu : s->mv;
  return shared_beyond(s->node0, along, m, 0) == 0 && shared_beyond(s->noden, along, m, 1) == 0
             ? 1
             : 0;
}

int ag_srf_periodic_u(const AG_SURFACE *srf) { return periodic(srf, 1); }
int ag_srf_periodic_v(const AG_SURFACE *srf) { return periodic(srf, 0); }

/* The knot across a side and the direction it is counted in: side 0 the v
 * knot of node0 downwards, 1 the u knot of noden rightwards, 2 the v knot
 * of noden upwards, 3 the u knot of node0 leftwards. */
int ag_srf_side_kn_mult(const AG_SURFACE *srf, int side) {
  if (!srf || !srf->node0 || !srf->noden || side < 0 || side > 3) return 0;
  const int along = side == 1 || side == 3;
  const AG_SNODE *start = side == 0 || side == 3 ? srf->node0 : srf->noden;
  const int forward = side == 1 || side == 2;
  int count = 1;
  for (const AG_SNODE *x = forward ? ag_sn_next(start, along) : ag_sn_prev(start, along);
       x && ag_sn_knot(x, along) == ag_sn_knot(start, along);
       x = forward ? ag_sn_next(x, along) : ag_sn_prev(x, along))
    count++;
  return count;
}

/* ------------------------------------------------------------------------
 * Sides
 * ------------------------------------------------------------------------ */

int ag_srf_side_walk(const AG_SURFACE *s, int side, AG_SNODE **first, int *along) {
  if (!s || !s->node0 || side < 0 || side > 3) return 0;
  AG_SNODE *x = s->node0;
  int count = 0;
  switch (side) {
    case 0:
      *along = 1;
      count = s->nu + s->mu;
      break;
    case 1:
      x = ag_srf_walk(x, s->nu + s->mu - 1, 0);
      *along = 0;
      count = s->nv + s->mv;
      break;
    case 2:
      x = ag_srf_walk(x, 0, s->nv + s->mv - 1);
      *along = 1;
      count = s->nu + s->mu;
      break;
    default:
      *along = 0;
      count = s->nv + s->mv;
      break;
  }
  *first = x;
  return x ? count : 0;
}

int ag_srf_side_pole_flag(const AG_SURFACE *s, int side) {
  switch (side) {
    case 0: return s->polev & 1;
    case 1: return (s->poleu & 2) ? 1 : 0;
    case 2: return (s->polev & 2) ? 1 : 0;
    case 3: return s->poleu & 1;
    default: return 0;
  }
}

/* Full multiplicity of the knot across the side. */
static int side_full(const AG_SURFACE *s, int side) {
  const int m = side == 0 || side == 2 ? s->mv : s->mu;
  return ag_srf_side_kn_mult(s, side) >= m;
}

int ag_srf_box_diag2(const AG_SURFACE *s, double *d2) {
  if (!s->box || s->box->max[0] < s->box->min[0]) return 0;
  *d2 = ag_v_dist2(s->box->min, s->box->max, s->dim);
  return 1;
}

int ag_srf_euclid_pt(const AG_SURFACE *s, const double *Pw, double *P) {
  const bool homog = s->ratu == -1 || s->ratv == -1;
  if (homog && Pw[s->dim] != 0.0) {
    ag_v_scale(1.0 / Pw[s->dim], Pw, P, s->dim);
    return 1;
  }
  ag_v_copy(Pw, P, s->dim);
  return 0;
}

int ag_srf_side_collapsed(const AG_SURFACE *srf, int side) {
  if (!srf || side < 0 || side > 3) return 0;
  if (srf->poleu || srf->polev) return ag_srf_side_pole_flag(srf, side);
  if (!side_full(srf, side)) return 0;
  AG_SNODE *x = nullptr;
  int along = 1;
  const int count = ag_srf_side_walk(srf, side, &x, &along);
  TwoPoints T(srf->dim);
  if (count < 1 || !T.w.ok() || !x->Pw) return 0;
  double *first = T.a, *P = T.b;
  double d2 = 0.0, tol2 = 1e-12;
  if (ag_srf_box_diag2(srf, &d2)) tol2 = d2 * ag_mach_eps;
  ag_srf_euclid_pt(srf, x->Pw, first);
  for (int k = 1; k < count; k++) {
    x = ag_sn_next(x, along);
    if (!x || !x->Pw) return 0;
    ag_srf_euclid_pt(srf, x->Pw, P);
    if (ag_v_dist2(P, first, srf->dim) > tol2) return 0;
  }
  return 1;
}

int ag_srf_side_sing_test(const AG_SURFACE *srf, int side, double tol) {
  if (!srf || side < 0 || side > 3 || ag_srf_side_pole_flag(srf, side)) return 0;
  AG_SNODE *x = nullptr;
  int along = 1;
  const int count = ag_srf_side_walk(srf, side, &x, &along);
  TwoPoints T(srf->dim);
  if (count < 1 || !T.w.ok()) return 0;
  const bool homog = srf->ratu == -1 || srf->ratv == -1;
  double *prev = T.a, *P = T.b;
  for (int k = 0; k < count && x; k++, x = ag_sn_next(x, along)) {
    if (!x->Pw) return 0;
    if (homog && fabs(x->Pw[srf->dim]) < ag_mach_eps) return 1;
    ag_srf_euclid_pt(srf, x->Pw, P);
    if (k > 0 && ag_v_dist2(P, prev, srf->dim) <= tol * tol) return 1;
    ag_v_copy(P, prev, srf->dim);
  }
  return 0;
}

/* The length of the box diagonal times the machine epsilon, or 1e-6
 * without a box. */
static double point_tol(const AG_SURFACE *s) {
  double d2 = 0.0;
  return ag_srf_box_diag2(s, &d2) ? sqrt(d2) * ag_mach_eps : ag_zero_6;
}

int ag_srf_side_sing_tol(const AG_SURFACE *srf, int side) {
  if (!srf) return 0;
  return ag_srf_side_sing_test(srf, side, point_tol(srf));
}

int ag_srf_side_degen(const AG_SURFACE *srf, int side) {
  if (!srf || side < 0 || side > 3) return 0;
  if (ag_srf_side_pole_flag(srf, side)) return 1;
  if (!side_full(srf, side)) return 0;
  AG_SNODE *x = nullptr;
  int along = 1;
  const int count = ag_srf_side_walk(srf, side, &x, &along);
  TwoPoints T(srf->dim);
  if (count < 2 || !T.w.ok()) return 0;
  const double tol = point_tol(srf);
  AG_SNODE *second = ag_sn_next(x, along);
  AG_SNODE *last = ag_srf_walk(x, along ? count - 1 : 0, along ? 0 : count - 1);
  AG_SNODE *before = last ? ag_sn_prev(last, along) : nullptr;
  if (!second || !last || !before || !x->Pw || !second->Pw || !last->Pw || !before->Pw)
    return 0;
  double *A = T.a, *B = T.b;
  ag_srf_euclid_pt(srf, x->Pw, A);
  ag_srf_euclid_pt(srf, second->Pw, B);
  if (ag_v_dist2(A, B, srf->dim) <= tol * tol) return 1;
  ag_srf_euclid_pt(srf, before->Pw, A);
  ag_srf_euclid_pt(srf, last->Pw, B);
  return ag_v_dist2(A, B, srf->dim) <= tol * tol ? 1 : 0;
}

int ag_srf_pt_pole_side(const AG_SURFACE *srf, double u, double v) {
  double d[4];
  if (!srf || ag_srf_get_domain(srf, d, d + 2) != 0) return -1;
  // d = {umin, umax, vmin, vmax}.
  const double tu = ag_mach_eps10 * (d[1] - d[0]), tv = ag_mach_eps10 * (d[3] - d[2]);
  const bool at[4] = {fabs(v - d[2]) <= tv, fabs(u - d[1]) <= tu, fabs(v - d[3]) <= tv,
                      fabs(u - d[0]) <= tu};
  for (int side = 0; side < 4; side++)
    if (at[side] && ag_srf_side_collapsed(srf, side)) return side;
  return -1;
}

int ag_srf_pole_sides(const AG_SURFACE *srf, const double uv[2], int flags[4]) {
  if (flags) flags[0] = flags[1] = flags[2] = flags[3] = 0;
  double d[4];
  if (!srf || !uv || !flags || ag_srf_get_domain(srf, d, d + 2) != 0) return 0;
  // d = {umin, umax, vmin, vmax}; the pole codes name the collapsed ends
  // (1 low, 2 high, 3 both).
  const double u = uv[0], v = uv[1];
  flags[0] = (srf->polev & 1) && fabs(v - d[2]) < ag_zero_10;
  flags[1] = (srf->poleu & 2) && fabs(u - d[1]) < ag_zero_10;
  flags[2] = (srf->polev & 2) && fabs(v - d[3]) < ag_zero_10;
  flags[3] = (srf->poleu & 1) && fabs(u - d[0]) < ag_zero_10;
  // On a closed direction the two ends are one line: a point on one
  // collapsed end lies on the other too.  The order is the fixed one, so a
  // flag set by the wrap does not wrap back.
  const bool uclosed = srf->formu >= 1, vclosed = srf->formv >= 1;
  if (flags[0] && vclosed) flags[2] = 1;
  if (flags[1] && uclosed) flags[3] = 1;
  if (flags[2] && vclosed) flags[0] = 1;
  if (flags[3] && uclosed) flags[1] = 1;
  return (flags[0] | flags[1] | flags[2] | flags[3]) ? 1 : 0;
}

int ag_srf_pole_code(const AG_SURFACE *srf, double u, double v) {
  if (!srf || (!srf->poleu && !srf->polev)) return 0;
  static const int codes[4] = {-1, 2, -2, 1};
  const int side = ag_srf_pt_pole_side(srf, u, v);
  return side < 0 ? 0 : codes[side];
}

/* 1 when t lies within 1e-10 of an end of the span that holds it along
 * node0's row (u) or column (v); 0 strictly inside a span or beyond the
 * domain by more than 1e-10. */
static int at_knot(double t, const AG_SURFACE *s, int along) {
  if (!s || !s->node0 || !s->noden) return 0;
  const double lo = *ag_sn_knot(s->node0, along), hi = *ag_sn_knot(s->noden, along);
  if (t < lo - ag_zero_10 || t > hi + ag_zero_10) return 0;
  const AG_SNODE *end = s->noden;
  for (const AG_SNODE *x = s->node0; x;) {
    const double a = *ag_sn_knot(x, along);
    if (fabs(t - a) <= ag_zero_10) return 1;
    if (ag_sn_knot(x, along) == ag_sn_knot(end, along)) return 0;
    // The next distinct knot.
    const AG_SNODE *y = ag_sn_next(x, along);
    while (y && ag_sn_knot(y, along) == ag_sn_knot(x, along)) y = ag_sn_next(y, along);
    if (!y) return 0;
    if (t < *ag_sn_knot(y, along) - ag_zero_10) return 0;
    x = y;
  }
  return 0;
}

int ag_srf_u_at_knot(double u, const AG_SURFACE *srf) { return at_knot(u, srf, 1); }
int ag_srf_v_at_knot(double v, const AG_SURFACE *srf) { return at_knot(v, srf, 0); }

/* ------------------------------------------------------------------------
 * Planarity and the Bezier test
 * ------------------------------------------------------------------------ */

int ag_srf_cp_in_plane(const AG_SURFACE *srf, double tol, const double *point,
                       const double *normal) {
  // A special surface's net is not its shape: no claim of planarity.
  if (!srf || ag_srf_has_prop(srf)) return 0;
  if (!srf->node0) return 1;
  if (srf->dim < 3) return 0;
  for (const AG_SNODE *row = srf->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext) {
      if (!x->Pw) return 0;
      if (fabs(ag_v_dot_diff(x->Pw, point, normal, 3)) > tol) return 0;
    }
  return 1;
}

int ag_srf_is_planar(AG_SURFACE *srf, double tol, double *point, double *normal) {
  if (!srf || srf->dim != 3) return 0;
  AG_SNODE *cursor = srf->node;
  double d[4];
  if (ag_srf_get_domain(srf, d, d + 2) != 0) return 0;
  const int r = ag_eval_srf_nrm_d1(0.5 * (d[0] + d[1]), 0.5 * (d[2] + d[3]), srf, point, normal);
  srf->node = cursor;
  if (r != 0) return 0;
  return ag_srf_cp_in_plane(srf, tol, point, normal);
}

int ag_srf_quad_parallelogram(const double *P00, const double *P10, const double *P11,
                              const double *P01, int dim) {
  return fabs(ag_v_dist2(P10, P00, dim) - ag_v_dist2(P11, P01, dim)) <= 1e-6 &&
                 fabs(ag_v_dist2(P01, P00, dim) - ag_v_dist2(P11, P10, dim)) <= 1e-6
             ? 1
             : 0;
}

int ag_srf_cp_parallelogram(const AG_SURFACE *srf) {
  if (!srf || !srf->node0) return 0;
  const AG_SNODE *a = srf->node0, *b = a->unext, *c = a->vnext;
  const AG_SNODE *d = b ? b->vnext : nullptr;
  if (!b || !c || !d || !a->Pw || !b->Pw || !c->Pw || !d->Pw) return 0;
  return ag_srf_quad_parallelogram(a->Pw, b->Pw, d->Pw, c->Pw, srf->dim);
}

int ag_srf_is_bezier(const AG_SURFACE *srf) {
  if (!srf || srf->nu != 1 || srf->nv != 1) return 0;
  if (srf->stype == AG_BEZIER01) return 1;
  if (srf->stype == AG_POWER || srf->stype == AG_POWER01) return 0;
  return ag_srf_clamped_u(srf) && ag_srf_clamped_v(srf) ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Curvature comparison
 * ------------------------------------------------------------------------ */

/* The code of a curvature difference s: 2 when B curves less, -2 when
 * more, +-3 for a tie within 1e-6 (the sign that of fwd). */
static int curv_code(double s, double fwd) {
  if (s <= -ag_zero_6) return 2;
  if (s >= ag_zero_6) return -2;
  return fwd > 0 ? 3 : -3;
}

void ag_ss_curv_cmp(const double *dirdata, double fwd, int flagA, double *uvA,
                    AG_SURFACE *srfA, int flagB, double *uvB, AG_SURFACE *srfB, int *code1,
                    int *code2, int *status) {
  *status = *code1 = *code2 = 0;
  const int sideB = fwd <= 0 ? 1 : 0;
  double kA = 0.0, kB = 0.0;
  int st = 0;
  ag_srf_isect_dir(uvA, dirdata, 0, flagA, srfA, &kA, &st);
  if (st) {
    *status = 1;
    return;
  }
  ag_srf_isect_dir(uvB, dirdata, sideB, flagB, srfB, &kB, &st);
  if (st) {
    *status = 2;
    return;
  }
  *code1 = curv_code(fwd > 0 ? kB - kA : kB + kA, fwd);
  const bool knotA = ag_srf_u_at_knot(uvA[0], srfA) || ag_srf_v_at_knot(uvA[1], srfA);
  const bool knotB = ag_srf_u_at_knot(uvB[0], srfB) || ag_srf_v_at_knot(uvB[1], srfB);
  if (!knotA && !knotB) {
    *code2 = *code1;
    return;
  }
  if (knotA) {
    ag_srf_isect_dir(uvA, dirdata, 1, flagA, srfA, &kA, &st);
    if (st) {
      *status = 1;
      return;
    }
  }
  if (knotB) {
    ag_srf_isect_dir(uvB, dirdata, fwd > 0 ? 1 : 0, flagB, srfB, &kB, &st);
    if (st) {
      *status = 2;
      return;
    }
  }
  *code2 = curv_code(fwd > 0 ? kB - kA : kB + kA, fwd);
}
