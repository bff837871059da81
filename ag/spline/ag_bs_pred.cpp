/* ag_bs_pred.cpp: questions about splines and curves: the plane of a
 * spline's control points, points on a plane, closed curves, tangent
 * continuity at a node and between two splines, meeting ends, equal
 * layouts and geometry, parameters at ends and knots, node steps, end
 * points of curve-like objects, and the winding of closed curves about a
 * normal.  Pure queries apart from the cursor moves they restore. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_work.h"

/* Points up to this dimension stay on the stack. */
#define AG_BS_PRED_STACK_DIM 16

int ag_bs_end_pt_eval(AG_SPLINE *bs, int end, double *P) {
  if (!bs || !bs->node0 || !bs->noden || !bs->noden->prev) return -1;
  AG_CNODE *const saved = bs->node;
  bs->node = end ? bs->noden->prev : bs->node0;
  const int r = ag_eval_bs_side(end ? ag_bs_t1(bs) : ag_bs_t0(bs), bs, P);
  bs->node = saved;
  return r == 0 ? 0 : -1;
}

/* A control point as a three-vector (z = 0 in two dimensions). */
static bool cp3(const AG_SPLINE *bs, const AG_CNODE *x, double *out) {
  double p[AG_BS_PRED_STACK_DIM];
  if (bs->dim > AG_BS_PRED_STACK_DIM || !x->Pw || !ag_cp_euc(bs, x->Pw, p)) return false;
  out[2] = 0.0;
  ag_v_copy(p, out, bs->dim < 3 ? bs->dim : 3);
  return true;
}

/* ------------------------------------------------------------------------
 * Planes
 * ------------------------------------------------------------------------ */

static int bs_winding_about(AG_SPLINE *bs, const double *N);

int ag_bs_cp_normal(AG_SPLINE *bs, double *N) {
  if (!bs || !bs->node0 || !N) return -1;
  double A[3], B[3], K[3], Q[3];
  const AG_CNODE *x = bs->node0;
  if (!cp3(bs, x, A) || !x->next || !cp3(bs, x->next, B)) return -1;
  for (x = x->next->next;; x = x->next) {
    if (!x || !cp3(bs, x, K)) return -1;
    int same = 0;
    if (!ag_pts_collinear(A, B, K, 3, &same)) break;
    if (same) return -2;
  }
  double n[3];
  ag_v_normal_3pt(A, B, K, 3, n);
  for (const AG_CNODE *y = x->next; y; y = y->next)
    if (!cp3(bs, y, Q) || !ag_pt_on_plane(Q, A, n)) return 0;
  if (bs->form >= 1 && bs_winding_about(bs, n) == 1) ag_v_neg(n, n, 3);
  ag_v_copy(n, N, 3);
  return 1;
}

int ag_bs_on_plane(const AG_SPLINE *bs, const double *Q, const double *N) {
  if (!bs) return 0;
  double P[3];
  for (const AG_CNODE *x = bs->node0; x; x = x->next)
    if (!cp3(bs, x, P) || !ag_pt_on_plane(P, Q, N)) return 0;
  return 1;
}

int ag_crv_on_plane(const AG_CURVE *crv, const double *Q, const double *N) {
  if (!crv || !crv->bs0) return 0;
  const AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next)
    if (!ag_bs_on_plane(x, Q, N)) return 0;
  return 1;
}

/* ------------------------------------------------------------------------
 * Closed curves and end points
 * ------------------------------------------------------------------------ */

/* The stored control point a polynomial B-spline starts (end 0) or ends
 * (end 1) at when that end is clamped, or null.  There the evaluation
 * weighs that point by exactly 1 and the rest by exactly 0, so the point
 * is the end point bit for bit, without locating a span or reading a
 * knot.  Power and Bezier forms, rational splines, splines with their own
 * evaluator and splines not of the curve's dimension are evaluated. */
static const double *clamped_end_cp(const AG_SPLINE *bs, int end, int d) {
  if (bs->dim != d || bs->rat != 0 || bs->ctype >= AG_POWER || bs->prop || !bs->node0 || !bs->noden) return nullptr;
  if (bs->pts_stride == bs->dim && ((long)bs->m + bs->n) * bs->dim <= bs->pts_len) {
    // The block says where the last point is; the knots still decide.
    if (!ag_bs_end_clamped(bs, end)) return nullptr;
    return end ? bs->pts + ((long)bs->m + bs->n - 1) * bs->dim : bs->pts;
  }
  const AG_CNODE *x = end ? bs->noden : bs->node0;
  const AG_CNODE *at = x;
  for (int i = 1; i < bs->m; i++) {
    const AG_CNODE *y = end ? x->next : x->prev;
    if (!y || y->t != x->t) return nullptr;
    x = y;
  }
  // The last point is m - 1 nodes past noden, on the run just walked.
  return end ? x->Pw : at->Pw;
}

/* 1 when the start of a and the end of b meet within the squared point
 * tolerance. */
static int ends_close(AG_SPLINE *first, AG_SPLINE *last, int d) {
  AG_WORK<double, 2 * AG_BS_PRED_STACK_DIM> work(2 * (size_t)d);
  if (!work.ok()) return 0;
  const double *S = clamped_end_cp(first, 0, d), *E = clamped_end_cp(last, 1, d);
  if (!S) {
    if (ag_bs_end_pt_eval(first, 0, work.p) != 0) return 0;
    S = work.p;
  }
  if (!E) {
    if (ag_bs_end_pt_eval(last, 1, work.p + d) != 0) return 0;
    E = work.p + d;
  }
  return ag_v_dist2(S, E, d) < AG_CRV_PT_TOL2 ? 1 : 0;
}

int ag_crv_is_closed(AG_CURVE *crv) {
  if (!crv || !crv->bs0 || crv->dim < 1) return 0;
  return ends_close(crv->bs0, crv->nbs > 1 ? crv->bs0->prev : crv->bs0, crv->dim);
}

int ag_bs_is_closed(AG_SPLINE *bs) {
  if (!bs || bs->dim < 1) return 0;
  return ends_close(bs, bs, bs->dim);
}

int ag_crv_get_end_pt(AG_CURVE *crv, int end, double *P) {
  if (!crv || !crv->bs0 || !P) return -1;
  AG_SPLINE *bs = end && crv->nbs > 1 ? crv->bs0->prev : crv->bs0;
  return ag_bs_end_pt_eval(bs, end, P);
}

/* The end (or start) point of a spline or curve; -2 for other classes. */
static int ob_end(AG_OB *ob, int end, double *P) {
  switch (ob->rec) {
    case AG_ID_SPLINE:
      return ag_bs_end_pt_eval(static_cast<AG_SPLINE *>(ob), end, P) == 0 ? 0 : -2;
    case AG_ID_CURVE:
      return ag_crv_get_end_pt(static_cast<AG_CURVE *>(ob), end, P) == 0 ? 0 : -2;
    case AG_ID_TEDGE: {
      // A reversed edge starts where its 3D curve ends.
      const AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      AG_CURVE *crv = ag_te_edge(te);
      if (!crv) return -2;
      return ag_crv_get_end_pt(crv, te->revedge ? !end : end, P) == 0 ? 0 : -2;
    }
    // Boundaries (their joined curve) join with the loop-to-curve service.
    default:
      return -2;
  }
}

int ag_ob_end_pt(AG_OB *ob, double *P) {
  if (!ob || !P) return -1;
  return ob_end(ob, 1, P);
}

int ag_ob_start_pt(AG_OB *ob, double *P) {
  if (!P) return -1;
  if (!ob) return -2;
  return ob_end(ob, 0, P);
}

/* ------------------------------------------------------------------------
 * Tangent continuity
 * ------------------------------------------------------------------------ */

int ag_bs_g1_at_node(AG_SPLINE *bs) {
  if (!bs || !bs->node || !bs->node->t) return 1;
  AG_CNODE *const saved = bs->node;
  int k = 1;
  for (const AG_CNODE *x = saved; x->prev && x->prev->t == saved->t; x = x->prev) k++;
  for (const AG_CNODE *x = saved; x->next && x->next->t == saved->t; x = x->next) k++;
  if (k < bs->m) return 1;
  const int r = ag_crv_g1_at(bs, *saved->t);
  bs->node = saved;
  return r;
}

int ag_bs_pair_g1(AG_SPLINE *a, AG_SPLINE *b) {
  if (!a || !b || a->dim != b->dim || a->dim > AG_BS_PRED_STACK_DIM) return 0;
  const int d = a->dim;
  double Pa[AG_BS_PRED_STACK_DIM], Pb[AG_BS_PRED_STACK_DIM];
  double Ta[AG_BS_PRED_STACK_DIM], Tb[AG_BS_PRED_STACK_DIM];
  if (ag_bs_end_pt_eval(a, 1, Pa) != 0 || ag_bs_end_pt_eval(b, 0, Pb) != 0) return 0;
  if (ag_v_dist2(Pa, Pb, d) >= AG_CRV_PT_TOL2) return 0;
  // Clamped ends: the end legs of the control polygons, unless a leg has
  // no length (a doubled end point), where the tangents are evaluated
  // (ag_tan_degen goes on along the polygon).
  bool legs = false;
  if (ag_bs_end_clamped(a, 1) && ag_bs_end_clamped(b, 0)) {
    const AG_CNODE *xa = ag_bs_last_node(a), *xb = b->node0;
    if (!xa || !xa->prev || !xb || !xb->next) return 0;
    double Q[AG_BS_PRED_STACK_DIM];
    if (!ag_cp_euc(a, xa->Pw, Pa) || !ag_cp_euc(a, xa->prev->Pw, Q)) return 0;
    ag_v_sub(Pa, Q, Ta, d);
    if (!ag_cp_euc(b, xb->Pw, Pb) || !ag_cp_euc(b, xb->next->Pw, Q)) return 0;
    ag_v_sub(Q, Pb, Tb, d);
    legs = ag_v_unit(Ta, d) && ag_v_unit(Tb, d);
  }
  if (!legs &&
      (ag_eval1_tan_left(ag_bs_t1(a), a, Ta) < 0 || ag_eval1_tan(ag_bs_t0(b), b, Tb) < 0))
    return 0;
  return ag_v_dot(Ta, Tb, d) >= ag_cos_ang_tol ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Comparisons of two splines
 * ------------------------------------------------------------------------ */

/* The first (end 0) or last control point. */
static const double *end_cp(const AG_SPLINE *bs, int end) {
  return end ? ag_bs_last_cp(bs) : bs->node0 ? bs->node0->Pw : nullptr;
}

int ag_bs_ends_meet(const AG_SPLINE *a, const AG_SPLINE *b, double tol, int ea,
                    int eb) {
  if (!a || !b || a->dim > AG_BS_PRED_STACK_DIM || b->dim < a->dim) return 0;
  const double *pa = end_cp(a, ea), *pb = end_cp(b, eb);
  double A[AG_BS_PRED_STACK_DIM], B[AG_BS_PRED_STACK_DIM];
  if (!pa || !pb || !ag_cp_euc(a, pa, A) || !ag_cp_euc(b, pb, B)) return 0;
  return ag_v_eq_tol2(A, B, tol * tol, a->dim);
}

int ag_bs_same_layout(const AG_SPLINE *a, const AG_SPLINE *b) {
  if (!a || !b || a->m != b->m || a->n != b->n || a->rat != b->rat) return 0;
  for (const AG_CNODE *x = a->node0, *y = b->node0; x && y; x = x->next, y = y->next)
    if (!x->t || !y->t || fabs(*x->t - *y->t) > AG_CRV_T_TOL) return 0;
  return 1;
}

/* The control points of a and b agree pairwise within tol (sum of
 * absolute differences over w values), b walked backwards when reversed. */
static int points_match(const AG_SPLINE *a, const AG_SPLINE *b, double tol, int w,
                        bool reversed) {
  const AG_CNODE *x = a->node0;
  const AG_CNODE *y = reversed ? ag_bs_last_node(b) : b->node0;
  for (int i = 0; i < a->m + a->n; i++) {
    if (!x || !y || !x->Pw || !y->Pw) return 0;
    if (!ag_v_eq_tol_l1(x->Pw, y->Pw, tol, w)) return 0;
    x = x->next;
    y = reversed ? y->prev : y->next;
  }
  return 1;
}

/* The span lengths of a and b agree (b's from its end when reversed). */
static int spacings_match(const AG_SPLINE *a, const AG_SPLINE *b, bool reversed) {
  const AG_CNODE *x = a->node0;
  const AG_CNODE *y = reversed ? b->noden : b->node0;
  for (int i = 0; i < a->n; i++) {
    const AG_CNODE *x1 = x->next, *y1 = reversed ? y->prev : y->next;
    if (!x1 || !y1) return 0;
    const double la = *x1->t - *x->t, lb = reversed ? *y->t - *y1->t : *y1->t - *y->t;
    if (fabs(la - lb) > AG_CRV_T_TOL) return 0;
    x = x1;
    y = y1;
  }
  return 1;
}

int ag_bs_same_geom(const AG_SPLINE *a, const AG_SPLINE *b, double tol, int *flag) {
  int result = 0;
  if (a && b && a->dim == b->dim && a->m == b->m && a->n == b->n && a->rat == b->rat &&
      a->node0 && b->node0) {
    const int d = a->dim, w = a->rat ? d + 1 : d;
    const double *a0 = end_cp(a, 0), *a1 = end_cp(a, 1), *b0 = end_cp(b, 0), *b1 = end_cp(b, 1);
    int dir = 0;
    if (a1 && b1) {
      if (ag_v_eq_tol_l1(a0, b0, tol, w) && ag_v_eq_tol_l1(a1, b1, tol, w))
        dir = 1;
      else if (ag_v_eq_tol_l1(a0, b1, tol, d) && ag_v_eq_tol_l1(a1, b0, tol, d))
        dir = -1;
    }
    if (dir != 0 && points_match(a, b, tol, w, dir < 0) && spacings_match(a, b, dir < 0))
      result = dir;
  }
  if (flag) *flag = result;
  return result;
}

/* The weight of a control point (1 for a polynomial spline). */
static double weight(const AG_SPLINE *bs, const AG_CNODE *x) {
  return bs->rat ? x->Pw[bs->dim] : 1.0;
}

int ag_bs_geom_equal(const AG_SPLINE *a, const AG_SPLINE *b, double tol, int dir) {
  if (!a || !b || a->dim != b->dim || a->m != b->m || a->rat != b->rat || a->n != 1 ||
      b->n != 1 || a->dim > AG_BS_PRED_STACK_DIM || !a->node0 || !b->node0)
    return 0;
  const int d = a->dim, count = a->m + 1;
  const AG_CNODE *x = a->node0, *y = dir == 1 ? b->node0 : ag_bs_last_node(b);
  double A[AG_BS_PRED_STACK_DIM], B[AG_BS_PRED_STACK_DIM];
  for (int i = 0; i < count; i++) {
    if (!x || !y || !x->Pw || !y->Pw || !ag_cp_euc(a, x->Pw, A) || !ag_cp_euc(b, y->Pw, B))
      return 0;
    if (!ag_v_eq_tol2(A, B, tol * tol, d)) return 0;
    if (a->rat && i > 0 && i < count - 1) {
      const AG_CNODE *yp = dir == 1 ? y->prev : y->next, *yn = dir == 1 ? y->next : y->prev;
      const double wa[3] = {weight(a, x->prev), weight(a, x), weight(a, x->next)};
      const double wb[3] = {weight(b, yp), weight(b, y), weight(b, yn)};
      const double s = ag_mach_eps_sqrt;
      const bool equal = fabs(wa[0] - wb[0]) <= s && fabs(wa[1] - wb[1]) <= s &&
                         fabs(wa[2] - wb[2]) <= s;
      const double p = wa[1] * wa[1] * wb[0] * wb[2], q = wb[1] * wb[1] * wa[0] * wa[2];
      if (!equal && !(fabs(p - q) < 100.0 * s * (fabs(p) + fabs(q)))) return 0;
    }
    x = x->next;
    y = dir == 1 ? y->next : y->prev;
  }
  return 1;
}

/* ------------------------------------------------------------------------
 * Parameters and nodes
 * ------------------------------------------------------------------------ */

int ag_bs_t_end(const AG_SPLINE *bs, double t) {
  if (!bs || !bs->node0 || !bs->noden) return -2;
  if (fabs(t - ag_bs_t0(bs)) <= AG_CRV_T_TOL) return -1;
  if (fabs(t - ag_bs_t1(bs)) <= AG_CRV_T_TOL) return 1;
  return 0;
}

int ag_bs_t_is_knot(double t, const AG_SPLINE *bs) {
  if (!bs) return 0;
  for (const AG_CNODE *x = bs->node0; x; x = x->next)
    if (x->t && *x->t >= t - AG_CRV_T_TOL) return *x->t < t + AG_CRV_T_TOL ? 1 : 0;
  return 0;
}

int ag_bs_step_node(AG_SPLINE *bs, int dir) {
  if (!bs || !bs->node) return 0;
  AG_CNODE *x = bs->node;
  const double *t = x->t;
  if (dir >= 0) {
    while (x->next && x->t == t) x = x->next;
    if (x->t == t) {
      bs->node = x;
      return 0;
    }
    while (x->next && x->next->t == x->t) x = x->next;
  } else {
    while (x->prev && x->t == t) x = x->prev;
    if (x->t == t) {
      bs->node = x;
      return 0;
    }
  }
  bs->node = x;
  return 1;
}

/* ------------------------------------------------------------------------
 * Winding
 * ------------------------------------------------------------------------ */

/* The plane frame of the winding: x and y along u and v. */
struct WindFrame {
  bool planar2d;
  double u[3], v[3];
  void map(const double *P, double *x, double *y) const {
    if (planar2d) {
      *x = P[0];
      *y = P[1];
    } else {
      *x = ag_v_dot(P, u, 3);
      *y = ag_v_dot(P, v, 3);
    }
  }
};

static WindFrame frame_about(const double *N) {
  WindFrame f = {};
  const double a[3] = {fabs(N[0]), fabs(N[1]), fabs(N[2])};
  const int k = ag_v_max_index(a, 3), j = (k + 1) % 3;
  const double s = sqrt(N[j] * N[j] + N[k] * N[k]);
  if (s > 0.0) {
    f.u[k] = -N[j] / s;
    f.u[j] = N[k] / s;
  }
  ag_v_cross(N, f.u, f.v);
  return f;
}

/* Twice the signed area swept by one piece (its evaluated ends and its
 * inner control points); false when a point cannot be had. */
static bool piece_area(AG_SPLINE *bs, const WindFrame &f, double *area) {
  const int d = bs->dim;
  if (d > AG_BS_PRED_STACK_DIM || !bs->node0) return false;
  double P[AG_BS_PRED_STACK_DIM];
  double x0, y0, x1, y1, sum = 0.0;
  if (ag_bs_end_pt_eval(bs, 0, P) != 0) return false;
  f.map(P, &x0, &y0);
  const AG_CNODE *last = ag_bs_last_node(bs);
  for (const AG_CNODE *x = bs->node0->next; x && x != last; x = x->next) {
    if (!x->Pw) return false;
    if (bs->rat == -1 && x->Pw[d] <= 0.0) return false;
    ag_cp_euc(bs, x->Pw, P);
    f.map(P, &x1, &y1);
    sum += (y0 + y1) * (x0 - x1);
    x0 = x1;
    y0 = y1;
  }
  if (ag_bs_end_pt_eval(bs, 1, P) != 0) return false;
  f.map(P, &x1, &y1);
  sum += (y0 + y1) * (x0 - x1);
  *area += sum;
  return true;
}

/* The sign of the summed areas of nbs pieces from bs0. */
static int winding(AG_SPLINE *bs0, int nbs, const WindFrame &f) {
  double area = 0.0;
  AG_SPLINE *x = bs0;
  for (int i = 0; i < nbs; i++, x = x->next)
    if (!x || !piece_area(x, f, &area)) return 0;
  return area > 0.0 ? 1 : area < 0.0 ? -1 : 0;
}

int ag_crv_winding(AG_CURVE *crv, const double *N) {
  if (!crv || !N || crv->dim != 3 || !crv->bs0) return 0;
  return winding(crv->bs0, crv->nbs, frame_about(N));
}

int ag_bs_winding(AG_SPLINE *bs, const double *N) {
  if (!bs || !N || bs->dim != 3) return 0;
  return winding(bs, 1, frame_about(N));
}

/* The winding of a spline of dimension 2 or 3 about N (a plane curve
 * about (0, 0, +-1)). */
static int bs_winding_about(AG_SPLINE *bs, const double *N) {
  if (bs->dim == 3) return ag_bs_winding(bs, N);
  WindFrame f = {};
  f.planar2d = true;
  return winding(bs, 1, f) * (N[2] >= 0.0 ? 1 : -1);
}

int ag_crv2d_winding(AG_CURVE *crv) {
  if (!crv || crv->dim != 2 || !crv->bs0) return 0;
  WindFrame f = {};
  f.planar2d = true;
  return winding(crv->bs0, crv->nbs, f);
}
