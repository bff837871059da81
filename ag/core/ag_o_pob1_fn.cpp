/* ag_o_pob1_fn.cpp: generic operations of one-parameter objects:
 * evaluation from either side with null trimming, unit tangents and
 * curvature vectors with their degenerate fallbacks, knots, location,
 * split and sub-curve at the parametric tolerance, and the tangent
 * continuity test at one parameter. */
#include <math.h>

#include "ag_o_fn.h"
#include "ag_work.h"

/* Work vectors up to these dimensions stay on the stack. */
#define AG_GEOM_STACK_DIM 5
#define AG_TAN_STACK_DIM 10
#define AG_G1_STACK_DIM 16

static const AG_POB1_SLOTS *pob1_slots(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_POB1);
  return rec ? &rec->pob1 : nullptr;
}

int ag_eval1_side(double t, AG_OB *ob, int side, int n, double **P) {
  const AG_POB1_SLOTS *s = pob1_slots(ob);
  if (n < 0 || !P || !s) return -1;
  while (n >= 0 && !P[n]) n--;
  if (n < 0) return 0;
  return s->eval ? s->eval(t, ob, side, n, P) : -1;
}

int ag_eval1_0(double t, AG_OB *ob, double *P) {
  double *out[1] = {P};
  return ag_eval1_side(t, ob, 1, 0, out);
}

int ag_eval1_1(double t, AG_OB *ob, double *P, double *D1) {
  double *out[2] = {P, D1};
  return ag_eval1_side(t, ob, 1, 1, out);
}

int ag_eval1_2(double t, AG_OB *ob, double *P, double *D1, double *D2) {
  double *out[3] = {P, D1, D2};
  return ag_eval1_side(t, ob, 1, 2, out);
}

int ag_eval1_0_left(double t, AG_OB *ob, double *P) {
  double *out[1] = {P};
  return ag_eval1_side(t, ob, -1, 0, out);
}

int ag_eval1_1_left(double t, AG_OB *ob, double *P, double *D1) {
  double *out[2] = {P, D1};
  return ag_eval1_side(t, ob, -1, 1, out);
}

int ag_tan_curv(const double *D1, const double *D2, double eps, int d,
                double *T, double *K) {
  if (!D1 || (K && !D2) || d < 1 || eps < 0.0) return -1;
  const double len2 = ag_v_len2(D1, d);
  if (len2 <= eps * eps) {
    if (T) ag_v_set_zero(T, d);
    if (K) ag_v_set_zero(K, d);
    return 1;
  }
  AG_WORK<double, AG_TAN_STACK_DIM> local(T ? 0 : (size_t)d);
  if (!local.ok()) return -1;
  double *tan = T ? T : local.p;
  const double len = sqrt(len2);
  ag_v_scale(1.0 / len, D1, tan, d);
  if (K) {
    // The part of D2 across the tangent, divided by the speed squared.
    ag_v_add_s(D2, -ag_v_dot(D2, tan, d), tan, K, d);
    ag_v_scale(1.0 / len2, K, K, d);
    if (ag_v_dot(D1, K, d) / len > ag_mach_eps_sqrt * ag_v_len(K, d))
      ag_v_set_zero(K, d);
  }
  return 0;
}

/* The Cartesian coordinates of a control point (a homogeneous one divided
 * by its weight) into out. */
static void control_point(const AG_SPLINE *bs, const AG_CNODE *x, double *out) {
  ag_v_copy(x->Pw, out, bs->dim);
  if (bs->rat == -1 && x->Pw[bs->dim] != 0.0)
    ag_v_scale(1.0 / x->Pw[bs->dim], out, out, bs->dim);
}

/* The unit direction from the control point of a towards the first
 * control point after it (walking by step) that differs from it, not
 * passing stop; 0, or -1 when there is none or it cannot be normalised. */
static int end_direction(const AG_SPLINE *bs, const AG_CNODE *a, int forward,
                         const AG_CNODE *stop, double *T) {
  const int d = bs->dim;
  AG_WORK<double, 2 * AG_TAN_STACK_DIM> work(2 * (size_t)d);
  if (!work.ok()) return -1;
  double *pa = work.p, *pb = work.p + d;
  control_point(bs, a, pa);
  for (const AG_CNODE *b = forward ? a->next : a->prev; b; b = forward ? b->next : b->prev) {
    control_point(bs, b, pb);
    if (!ag_v_eq_rel(pa, pb, d)) {
      if (forward)
        ag_v_sub(pb, pa, T, d);
      else
        ag_v_sub(pa, pb, T, d);
      return ag_v_unit(T, d) ? 0 : -1;
    }
    if (b == stop) break;
  }
  return -1;
}

/* The tangent of a spline whose first derivative vanishes at t, from the
 * side: along the control polygon at a clamped end, else along the second
 * derivative from that side.  Near t the curve is C(t) + h^2/2 D2 on
 * either side, so D2 from the right points where it leaves and D2 from
 * the left back where it came from: the left tangent is -D2.  Taking the
 * right D2 for both sides would call a corner at a stopping double knot
 * smooth. */
static int spline_tan_degen(AG_SPLINE *bs, double t, int side, double *T) {
  const int d = bs->dim;
  const AG_CNODE *last = ag_bs_last_node(bs);
  if (bs->node == bs->node0 && fabs(t - *bs->node0->t) <= ag_zero_10) {
    if (!ag_bs_end_clamped(bs, 0)) return -1;
    if (end_direction(bs, bs->node0, 1, last, T) == 0) return 0;
  } else if (bs->node == bs->noden->prev && fabs(t - *bs->noden->t) <= ag_zero_10) {
    if (!ag_bs_end_clamped(bs, 1)) return -1;
    if (end_direction(bs, last, 0, bs->node0, T) == 0) return 0;
  }
  ag_v_set_zero(T, d);
  const int from = side < 0 ? -1 : 1;
  double *out[3] = {nullptr, nullptr, T};
  if (ag_eval1_side(t, bs, from, 2, out) < 0) return -1;
  if (!ag_v_unit(T, d)) return -1;
  if (from < 0) ag_v_neg(T, T, d);
  return 0;
}

int ag_tan_degen(AG_OB *ob, double t, int side, double *T) {
  if (!ob || !T) return -1;
  switch (ob->rec) {
    case AG_ID_SPLINE:
      return spline_tan_degen(static_cast<AG_SPLINE *>(ob), t, side, T);
    case AG_ID_CURVE: {
      // The piece the curve's last evaluation used.
      AG_SPLINE *bs = static_cast<AG_CURVE *>(ob)->bs;
      return bs ? spline_tan_degen(bs, t, side, T) : -1;
    }
    case AG_ID_TEDGE: {
      // A reversed edge's tangent is its curve's at -t from the other
      // side, turned round; an edge running with its curve has none here.
      const AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      AG_CURVE *crv = ag_te_edge(te);
      if (!te->revedge || !crv) return -1;
      const int r = ag_tan_degen(crv, -t, side < 0 ? 1 : -1, T);
      if (r == 0) ag_v_neg(T, T, crv->dim);
      return r;
    }
    default:
      return -1;
  }
}

int ag_eval1_geom(double t, AG_OB *ob, int side, double *P, double *T,
                  double *K) {
  if (!T && !K) {
    double *out[1] = {P};
    return ag_eval1_side(t, ob, side, 0, out);
  }
  const int n = K ? 2 : 1;
  const int d = ag_dim(ob);
  if (d < 1) return -1;
  if (T) ag_v_set_zero(T, d);
  if (K) ag_v_set_zero(K, d);
  AG_WORK<double, 2 * AG_GEOM_STACK_DIM> work(2 * (size_t)d);
  if (!work.ok()) return -1;
  double *D1 = work.p, *D2 = work.p + d;
  double *out[3] = {P, D1, D2};
  const int result = ag_eval1_side(t, ob, side, n, out);
  if (result < 0) return result;
  // Speeds below the rounding level of the object's size per unit of
  // parameter count as zero.
  double ref = 1.0;
  const AG_MMBOX *box = ag_box(ob);
  if (box && box->min && box->max) ref = ag_v_dist(box->min, box->max, d);
  double dom[2];
  if (ag_domain(ob, dom) >= 0 && dom[1] - dom[0] > 0.0) ref /= dom[1] - dom[0];
  const int tc = ag_tan_curv(D1, K ? D2 : nullptr, ref * ag_mach_eps, d, T, K);
  if (tc < 0) return -1;
  if (tc == 1 && T) return ag_tan_degen(ob, t, side, T) == 0 ? result : -1;
  return result;
}

int ag_eval1_tan(double t, AG_OB *ob, double *T) {
  return ag_eval1_geom(t, ob, 1, nullptr, T, nullptr);
}

int ag_eval1_curv(double t, AG_OB *ob, double *K) {
  return ag_eval1_geom(t, ob, 1, nullptr, nullptr, K);
}

int ag_eval1_tan_left(double t, AG_OB *ob, double *T) {
  return ag_eval1_geom(t, ob, -1, nullptr, T, nullptr);
}

int ag_eval1_curv_left(double t, AG_OB *ob, double *K) {
  return ag_eval1_geom(t, ob, -1, nullptr, nullptr, K);
}

int ag_nknots(AG_OB *ob) {
  const AG_POB1_SLOTS *s = pob1_slots(ob);
  return s && s->nknots ? s->nknots(ob) : -1;
}

int ag_knots(AG_OB *ob, double *values) {
  const AG_POB1_SLOTS *s = pob1_slots(ob);
  if (!s || !s->knots || !values) return -1;
  return s->knots(ob, values);
}

int ag_pob1_locate(AG_OB *ob, double t) {
  const AG_POB1_SLOTS *s = pob1_slots(ob);
  return s && s->locate ? s->locate(ob, t) : -1;
}

AG_OB *ag_pob1_split(AG_OB *ob, double t) {
  const AG_POB1_SLOTS *s = pob1_slots(ob);
  double dom[2];
  if (!s || !s->split || ag_domain(ob, dom) < 0) return nullptr;
  const double tol = fabs((dom[1] - dom[0]) * ag_zero_10);
  if (t <= dom[0] + tol) return nullptr;
  if (t >= dom[1] - tol) return ob;
  return s->split(ob, t);
}

AG_OB *ag_pob1_sub(AG_OB *ob, double a, double b) {
  double dom[2];
  if (!pob1_slots(ob) || ag_domain(ob, dom) < 0) return nullptr;
  const double tol = fabs((dom[1] - dom[0]) * ag_zero_10);
  if (b - a <= tol) return nullptr;
  AG_OB *copy = ag_ob_copy(ob);
  if (!copy) return nullptr;
  if (a > dom[0] + tol && a < dom[1] - tol) {
    AG_OB *before = ag_pob1_split(copy, a);
    if (!before) {
      ag_ob_delete(&copy);
      return nullptr;
    }
    if (before != copy) ag_ob_delete(&before);
  }
  if (b > dom[0] + tol && b < dom[1] - tol) {
    AG_OB *piece = ag_pob1_split(copy, b);
    if (!piece) {
      ag_ob_delete(&copy);
      return nullptr;
    }
    if (piece != copy) ag_ob_delete(&copy);
    return piece;
  }
  return copy;
}

int ag_crv_g1_at(AG_OB *ob, double t) {
  const int d = ag_dim(ob);
  if (d < 1) return 0;
  AG_WORK<double, 2 * AG_G1_STACK_DIM> work(2 * (size_t)d);
  if (!work.ok()) return 0;
  double *right = work.p, *left = work.p + d;
  const int r = ag_eval1_tan(t, ob, right);
  if (r < 0) return 0;
  if (r == 0) return 1;
  if (ag_eval1_tan_left(t, ob, left) < 0) return 0;
  return ag_v_dot(right, left, d) >= ag_cos_ang_tol ? 1 : 0;
}
