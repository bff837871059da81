/* ag_bs_fn_comb.cpp: sums, differences and callback combinations of
 * spline functions, exactly from the control points of copies made
 * compatible; rational operands through (P1 w2 op P2 w1) / (w1 w2). */
#include "ag/ag.h"
#include "ag_fn_run.h"

/* 1 when the weight functions of the two operands coincide: the spline
 * coincidence test at tolerance 0 (equal control values, spans of equal
 * length).  Only the same direction counts: weights that match reversed
 * are another function, and combining the numerators over one of them
 * would give a wrong result. */
static int same_weights(const AG_SPLINE *w1, const AG_SPLINE *w2) {
  return ag_bs_same_geom(w1, w2, 0.0, nullptr) == 1;
}

/* Rational copies A, B (one knot vector) in homogeneous form with every
 * interior knot of full multiplicity, combined into a new spline. */
static AG_SPLINE *comb_rational(AG_SPLINE *A, AG_SPLINE *B, int mode, AG_BS_FN_CB cb,
                                void *data) {
  if (!A->rat && ag_bs_make_rational(A) != 0) return nullptr;
  if (!B->rat && ag_bs_make_rational(B) != 0) return nullptr;
  if (!A->rat || !B->rat) return nullptr;
  ag_bs_to_homog(A);
  ag_bs_to_homog(B);
  ag_bs_bez_knots(A);
  ag_bs_bez_knots(B);
  AG_SPLINE *W1 = ag_bs_fn_weight(A), *W2 = ag_bs_fn_weight(B);
  AG_SPLINE *R = nullptr;
  if (W1 && W2) {
    // Only the numerators take part while the flags are 0.
    A->rat = B->rat = 0;
    if (same_weights(W1, W2)) {
      ag_bs_fn_comb_cps(A, B, mode, cb, data);
      A->rat = B->rat = -1;
      R = ag_bs_copy(A, nullptr, nullptr);
    } else {
      AG_SPLINE *P1 = ag_bs_fn_sprod(W2, A), *P2 = ag_bs_fn_sprod(W1, B);
      AG_SPLINE *C = P1 && P2 ? ag_bs_fn_comb(P1, P2, mode, cb, data) : nullptr;
      AG_SPLINE *W = ag_bs_fn_sprod(W1, W2);
      AG_SPLINE *V = W ? ag_bs_fn_recip_hom(W) : nullptr;
      if (C && V) R = ag_bs_fn_sprod(V, C);
      ag_fn_drop(&P1);
      ag_fn_drop(&P2);
      ag_fn_drop(&C);
      ag_fn_drop(&W);
      ag_fn_drop(&V);
      A->rat = B->rat = -1;
    }
  }
  ag_fn_drop(&W1);
  ag_fn_drop(&W2);
  return R;
}

AG_SPLINE *ag_bs_fn_comb(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb, void *data) {
  if (!a || !b || !a->node0 || !b->node0 || a->dim != b->dim) return nullptr;
  if (mode < AG_FN_COMB_CALLBACK || mode > AG_FN_COMB_DIFF) return nullptr;
  if (mode == AG_FN_COMB_CALLBACK && !cb) return nullptr;
  AG_SPLINE *A = ag_fn_bare_copy(a);
  AG_SPLINE *B = A ? ag_fn_bare_copy(b) : nullptr;
  AG_SPLINE *R = nullptr;
  bool ok = A && B;
  if (ok) {
    // The operand of lower degree is raised to the other's.
    if (A->m < B->m) ok = ag_bs_raise_deg(A, B->m) == 0;
    else if (B->m < A->m) ok = ag_bs_raise_deg(B, A->m) == 0;
  }
  ok = ok && ag_bs_common_knots(A, B, 0.0) == 0;
  if (ok && !A->rat && !B->rat) {
    ok = ag_bs_match_mults(A, B, 0.0) == 0 && A->n == B->n;
    if (ok) {
      ag_bs_fn_comb_cps(A, B, mode, cb, data);
      R = A;
      A = nullptr;
    }
  } else if (ok) {
    R = comb_rational(A, B, mode, cb, data);
  }
  ag_fn_drop(&A);
  ag_fn_drop(&B);
  if (R) ag_fn_finish(R);
  return R;
}

AG_SPLINE *ag_bs_fn_diff(AG_SPLINE *a, AG_SPLINE *b) {
  return ag_bs_fn_comb(a, b, AG_FN_COMB_DIFF, nullptr, nullptr);
}
