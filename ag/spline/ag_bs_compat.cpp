/* ag_bs_compat.cpp: the domain and degree editors built on knot
 * insertion, and compatibility of two splines: clamped domain ends,
 * extension to a point, moving the end knots of one span, piecewise
 * Bezier knots, degree elevation to a given degree, rational (Moebius)
 * reparametrisation and prescribed end weights, and the common degree,
 * domain, knots and multiplicities that ruled and blended surfaces need. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_work.h"

/* Points up to this dimension stay on the stack. */
#define AG_COMPAT_STACK_DIM 16

/* ------------------------------------------------------------------------
 * Domain ends
 * ------------------------------------------------------------------------ */

void ag_bs_set_domain(double t0, double t1, AG_SPLINE *bs) {
  if (!bs) return;
  ag_bs_set_start_t(bs, t0);
  ag_bs_set_end_t(bs, t1);
}

int ag_bs_extend_len(AG_SPLINE *bs, const double *X, int at_end) {
  if (!bs || !bs->node0 || !X || bs->dim > AG_COMPAT_STACK_DIM) return 0;
  const int d = bs->dim;
  double *end_cp = at_end ? ag_bs_last_cp(bs) : bs->node0->Pw;
  const double weight = bs->rat ? end_cp[d] : 1.0;
  const double te = at_end ? ag_bs_t1(bs) : ag_bs_t0(bs);
  double E[AG_COMPAT_STACK_DIM], D[AG_COMPAT_STACK_DIM];
  if (ag_eval1_1(te, bs, E, D) < 0) return 0;
  const double speed = ag_v_len(D, d);
  if (!(speed > ag_mach_eps)) return 0;
  const double step = ag_v_dist(X, E, d) / speed;
  if (at_end) {
    if (!ag_bs_set_end_t(bs, te + step)) return 0;
  } else if (!ag_bs_set_start_t(bs, te - step)) {
    return 0;
  }
  ag_bs_add_knot(te, 1, bs);
  end_cp = at_end ? ag_bs_last_cp(bs) : bs->node0->Pw;
  // A homogeneous point carries the weighted coordinates.
  ag_v_scale(bs->rat == -1 ? weight : 1.0, X, end_cp, d);
  if (bs->rat) end_cp[d] = weight;
  ag_bs_set_form(bs);
  ag_bs_changed(bs);
  return 1;
}

/* Moves the start or end knot of a one-span spline to t, keeping the
 * polynomial (in homogeneous storage while it is computed). */
static void move_end_knot(AG_SPLINE *bs, double t, int end) {
  if (!bs || !bs->node0 || !bs->noden || bs->n != 1) return;
  const bool converted = bs->rat == 1;
  if (converted) ag_bs_to_homog(bs);
  const double t0 = ag_bs_t0(bs), t1 = ag_bs_t1(bs);
  const double s = (t - t0) / (t1 - t0);
  *(end ? bs->noden->t : bs->node0->t) = t;
  if (end)
    ag_bs_fix_end_cps(bs, s);
  else
    ag_bs_fix_start_cps(bs, s);
  if (converted) ag_bs_to_nonhomog(bs);
  ag_bs_changed(bs);
}

void ag_bs_move_start_knot(AG_SPLINE *bs, double t) { move_end_knot(bs, t, 0); }
void ag_bs_move_end_knot(AG_SPLINE *bs, double t) { move_end_knot(bs, t, 1); }

/* The distinct interior knot values (after node0, before noden) into a
 * new array; their count, -1 when the array cannot be had. */
static int interior_knots(const AG_SPLINE *bs, double **out) {
  int count = 0;
  for (const AG_CNODE *x = bs->node0->next; x && x != bs->noden; x = x->next)
    if (x->t != x->prev->t) count++;
  *out = (double *)ag_mem_alloc(((size_t)count + 1) * sizeof(double));
  if (!*out) return -1;
  int i = 0;
  for (const AG_CNODE *x = bs->node0->next; x && x != bs->noden; x = x->next)
    if (x->t != x->prev->t) (*out)[i++] = *x->t;
  return count;
}

void ag_bs_bez_knots(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return;
  ag_bs_set_domain(ag_bs_t0(bs), ag_bs_t1(bs), bs);
  double *knots = nullptr;
  const int count = interior_knots(bs, &knots);
  for (int i = 0; i < count; i++) ag_kn_insert(knots[i], bs->m, bs, AG_CRV_T_TOL);
  ag_mem_free(&knots);
  bs->node = bs->node0;
}

/* ------------------------------------------------------------------------
 * Degree
 * ------------------------------------------------------------------------ */

void ag_bs_elevate_bez(AG_SPLINE *bs) {
  // The general elevation gives a piecewise Bezier spline the same new
  // control points (every run one node deeper); the record is kept.
  AG_SPLINE *raised = ag_bs_raise_degree(bs);
  if (!raised) return;
  ag_bs_take(bs, &raised);
  bs->ctype = 0;
  ag_bs_changed(bs);
}

int ag_bs_raise_deg(AG_SPLINE *bs, int degree) {
  if (!bs) return 2;
  if (degree < bs->m) return -1;
  if (degree == bs->m) return 0;
  if (ag_bs_clamp(bs, 0) != 0) return 1;
  while (bs->m < degree) {
    AG_SPLINE *raised = ag_bs_raise_degree(bs);
    if (!raised) return 1;
    ag_bs_take(bs, &raised);
  }
  ag_bs_set_ctype(bs);
  return 0;
}

/* ------------------------------------------------------------------------
 * Rational reparametrisation
 * ------------------------------------------------------------------------ */

int ag_bs_mobius_weights(AG_SPLINE *bs, double c) {
  if (!bs || !bs->node0 || !bs->noden) return 0;
  if (!bs->rat && ag_bs_make_rational(bs) != 0) return 0;
  const bool homogeneous = bs->rat == -1;
  if (homogeneous) ag_bs_to_nonhomog(bs);
  for (AG_CNODE *x = bs->node0->next; x && x != bs->noden; x = x->next)
    if (x->t != x->prev->t) *x->t = *x->t / ((1.0 - c) * *x->t + c);
  ag_bs_span_index_drop(bs);
  // (1 - t + c t)^p in Bezier form, refined to the spline's knots.
  const int p = bs->m, d = bs->dim;
  AG_SPLINE *W = ag_get_bez(p, 0, 0, 1);
  int result = 0;
  if (W) {
    double power = 1.0;
    for (AG_CNODE *x = W->node0; x; x = x->next, power *= c) x->Pw[0] = power;
    for (AG_CNODE *x = bs->node0->next; x && x != bs->noden; x = x->next)
      if (x->t != x->prev->t) ag_kn_insert(*x->t, ag_kn_count(x), W, 0.0);
    if (W->n == bs->n) {
      AG_CNODE *y = W->node0;
      for (AG_CNODE *x = bs->node0; x && y; x = x->next, y = y->next) x->Pw[d] *= y->Pw[0];
      result = 1;
    }
    ag_ret_bez(&W);
  }
  if (homogeneous) ag_bs_to_homog(bs);
  ag_bs_changed(bs);
  return result;
}

int ag_bs_reparam_rat(AG_SPLINE *bs, double c) {
  if (!bs || !bs->node0 || !bs->noden) return 0;
  const double t0 = ag_bs_t0(bs), t1 = ag_bs_t1(bs);
  ag_bs_reparam01(bs);
  const int r = ag_bs_mobius_weights(bs, c);
  ag_bs_set_dom_ends(bs, t0, t1);
  return r;
}

void ag_bs_reparam_mobius(AG_SPLINE *bs, double a, double b) {
  if (!bs || !bs->node0 || !bs->noden) return;
  const double t0 = ag_bs_t0(bs), t1 = ag_bs_t1(bs);
  ag_bs_reparam_rat(bs, (a - t0) * (t1 - b) / ((t1 - a) * (b - t0)));
}

int ag_bs_end_weights(AG_SPLINE *bs, double w0, double w1) {
  if (!bs || !bs->node0) return 0;
  const int d = bs->dim;
  AG_CNODE *last = ag_bs_last_node(bs);
  const double a = bs->rat ? bs->node0->Pw[d] : 1.0, b = bs->rat ? last->Pw[d] : 1.0;
  if (w0 == 1.0 && w1 == 1.0 && a == 1.0 && b == 1.0) return 1;
  if (!(a > 0.0 && b > 0.0 && w0 > 0.0 && w1 > 0.0)) return 0;
  const double s = w0 / a, c = pow(w1 / (b * s), 1.0 / bs->m);
  if (!ag_bs_reparam_rat(bs, c)) return 0;
  const bool homogeneous = bs->rat == -1;
  if (homogeneous) ag_bs_to_nonhomog(bs);
  last = ag_bs_last_node(bs);
  for (AG_CNODE *x = bs->node0; x; x = x->next)
    x->Pw[d] = x == bs->node0 ? w0 : x == last ? w1 : x->Pw[d] * s;
  if (homogeneous) ag_bs_to_homog(bs);
  ag_bs_changed(bs);
  return 1;
}

/* ------------------------------------------------------------------------
 * Compatibility
 * ------------------------------------------------------------------------ */

int ag_bs_common_knots(AG_SPLINE *a, AG_SPLINE *b, double tol) {
  if (!a || !b || !a->node0 || !b->node0 || !a->noden || !b->noden || tol < 0.0) return 1;
  if (!(ag_bs_t1(a) > ag_bs_t0(a)) || !(ag_bs_t1(b) > ag_bs_t0(b))) return 1;
  if (ag_bs_t0(a) != ag_bs_t0(b) || ag_bs_t1(a) != ag_bs_t1(b)) {
    ag_bs_reparam01(a);
    ag_bs_reparam01(b);
  }
  double *A = nullptr, *B = nullptr;
  const int na = interior_knots(a, &A), nb = interior_knots(b, &B);
  if (na >= 0 && nb >= 0) {
    // Merge the two sorted lists: a knot one side lacks is inserted once.
    int i = 0, j = 0;
    while (i < na || j < nb) {
      if (j < nb && (i == na || B[j] < A[i] - tol)) {
        ag_kn_insert(B[j++], 1, a, 0.0);
      } else if (i < na && (j == nb || A[i] < B[j] - tol)) {
        ag_kn_insert(A[i++], 1, b, 0.0);
      } else {
        i++;
        j++;
      }
    }
  }
  ag_mem_free(&A);
  ag_mem_free(&B);
  a->node = a->node0;
  b->node = b->node0;
  return 0;
}

int ag_bs_match_mults(AG_SPLINE *a, AG_SPLINE *b, double tol) {
  if (!a || !b || !a->node0 || !b->node0) return 1;
  if (a->n == 1) return 0;
  AG_CNODE *xa = ag_bs_next_knot(a, a->node0), *xb = ag_bs_next_knot(b, b->node0);
  while (xa != a->noden && xb != b->noden) {
    const double ka = *xa->t, kb = *xb->t;
    if (ka < kb - tol) {
      xa = ag_bs_next_knot(a, xa);
    } else if (kb < ka - tol) {
      xb = ag_bs_next_knot(b, xb);
    } else {
      const int ma = ag_kn_count(xa), mb = ag_kn_count(xb);
      if (ma < mb) ag_bs_add_knot(ka, mb < a->m ? mb : a->m, a);
      if (mb < ma) ag_bs_add_knot(kb, ma < b->m ? ma : b->m, b);
      // The insertion may have put new nodes after xa or xb in the run.
      xa = ag_bs_next_knot(a, xa);
      xb = ag_bs_next_knot(b, xb);
    }
  }
  return 0;
}

int ag_bs_compat_tol(AG_SPLINE *a, double ta, AG_SPLINE *b, double tb) {
  if (!a || !b || !a->node0 || !b->node0) return 1;
  const int degree = a->m > b->m ? a->m : b->m;
  if (ag_bs_raise_deg(a, degree) > 0 || ag_bs_raise_deg(b, degree) > 0) return 1;
  if (a->rat) ag_bs_norm_weights(a);
  if (b->rat) ag_bs_norm_weights(b);
  if (a->rat && !b->rat) ag_bs_make_rational(b);
  if (b->rat && !a->rat) ag_bs_make_rational(a);
  if (a->rat) ag_bs_end_weights(a, 1.0, 1.0);
  if (b->rat) ag_bs_end_weights(b, 1.0, 1.0);
  const double La = ag_bs_t1(a) - ag_bs_t0(a), Lb = ag_bs_t1(b) - ag_bs_t0(b);
  const double s0 = 0.5 * (ag_bs_t0(a) + ag_bs_t0(b)), s1 = 0.5 * (ag_bs_t1(a) + ag_bs_t1(b));
  ag_bs_reparam(a, s0, s1);
  ag_bs_reparam(b, s0, s1);
  const double L = s1 - s0;
  ag_bs_meet_weighted(a, La > 0.0 ? ta * L / La : ta, b, Lb > 0.0 ? tb * L / Lb : tb);
  ag_bs_common_knots(a, b, AG_CRV_T_TOL);
  ag_bs_match_mults(a, b, AG_CRV_T_TOL);
  return 0;
}

int ag_bs_compat(AG_SPLINE *a, AG_SPLINE *b) {
  return ag_bs_compat_tol(a, AG_CRV_T_TOL, b, AG_CRV_T_TOL);
}
