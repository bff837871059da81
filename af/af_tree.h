/* af_tree.h: internals shared by the span-tree code (TREE.cpp) and the
 * closest-point refinement on Bezier pieces (BEZ_CLP.cpp): the record of
 * one closest-point search and the two workers that call each other.  Not
 * installed. */
#ifndef AF_AF_TREE_H
#define AF_AF_TREE_H

#include <math.h>
#include <string.h>

#include "af_check.h"

/* One closest-point search over a span tree or a Bezier tree. */
struct AF_CLOSEST_SEARCH {
  double t0, t1;        /* the interval searched, on the tree's parameter */
  double best_t, best_dist;
  int dim, is_rat, order;
  const double *cv;     /* the whole Bezier piece, or null */
  const AF_NURB *pNurb; /* the curve, or null */
  const double *P;      /* the target point */
  int have_best;
  int best_span;        /* the span of the best point (a span tree's) */
  double bound;         /* no point this far away or farther can win: the
                         * best of an enclosing search, or HUGE_VAL */
  int nesting;          /* depth of searches started by failed refinements */
  int out_of_memory;    /* a span subtree could not be built */
  int refined;          /* span leaf boxes this search tightened */
};

/* A search over [t0, t1] of the piece cv or the curve pNurb (one of them,
 * or neither for a prebuilt Bezier tree) for the point nearest P.  Until a
 * best exists the start distance only ranks a missing child against a
 * present one, which changes nothing, so none is computed. */
static inline void AF_StartClosestSearch(AF_CLOSEST_SEARCH *S, double t0, double t1, int dim,
                                         int is_rat, int order, const double *cv,
                                         const AF_NURB *pNurb, const double *P, double bound,
                                         int nesting) {
  memset(S, 0, sizeof *S);
  S->t0 = t0;
  S->t1 = t1;
  S->best_t = t0;
  S->best_dist = HUGE_VAL;
  S->dim = dim;
  S->is_rat = is_rat;
  S->order = order;
  S->cv = cv;
  S->pNurb = pNurb;
  S->P = P;
  S->bound = bound;
  S->nesting = nesting;
}

/* Deepest chain of tree searches that failed refinements may start: a
 * refinement that fails this deep returns its own result instead. */
static const int AF_MAX_SEARCH_NESTING = 4;

/* Search from node, pruned by the best distance: a span tree best first
 * (the nearest box of the frontier next), a Bezier tree depth first
 * (nearer child first, the left one on a tie).  Returns the result of the
 * last piece solved (0 when none). */
int AF_TreeClosestPoint(AF_CLOSEST_SEARCH *search, AF_TREE_BASE *node);

/* Worker of AF_EvBezierClosestPoint and of every leaf; nesting counts the
 * searches above it that failed refinements started.  A tree search skips
 * every box at least bound away (the best distance of the search that
 * called it, which such boxes cannot beat); *found (optional) tells
 * whether a point was found at all. */
int AF_BezierClosestPointCore(int mode, int dim, int is_rat, int order,
                              const void *pBez, double t0, double t1,
                              const double *P, double *t, int nesting,
                              double bound, int *found);

/* Point B (and D, the first derivative, unless null) at t of a
 * non-rational Bezier piece on [0,1] by de Casteljau, for up to 3
 * coordinates: the hot path of the closest-point refinement. */
static inline void AF_EvPolyBezier(int dim, int order, const double *cv, double t, double *B,
                                   double *D) {
  const int n = order * dim;
  if ((t == 0.0 || t == 1.0) && !D) {
    /* The end points are cvs. */
    const double *e = t == 0.0 ? cv : cv + n - dim;
    for (int k = 0; k < dim; k++) B[k] = e[k];
    return;
  }
  double q[3 * 16];
  const double s = 1.0 - t;
  for (int i = 0; i < n; i++) q[i] = cv[i];
  for (int m = order - 1; m >= 2; m--)
    for (int i = 0; i < m * dim; i++) q[i] = s * q[i] + t * q[i + dim];
  for (int k = 0; k < dim; k++) {
    if (order == 1) {
      B[k] = q[k];
      if (D) D[k] = 0.0;
      continue;
    }
    B[k] = s * q[k] + t * q[k + dim];
    if (D) D[k] = (order - 1) * (q[k + dim] - q[k]);
  }
}

/* Distance of two points of up to 3 coordinates. */
static inline double AF_PointDistance3(int dim, const double *A, const double *B) {
  double s = 0.0;
  for (int k = 0; k < dim; k++) s += (A[k] - B[k]) * (A[k] - B[k]);
  return sqrt(s);
}

/* Newton steps on the squared distance from the parameter a search found.
 * The refinement's parameter tolerance gives the distance to full
 * precision only where it is not zero: for a point on the curve it leaves
 * an error of about the speed times that tolerance, which these steps
 * remove.  A step is kept only when it brings the point nearer, and t
 * stays inside [t0, t1].  eval(t, C, D1, D2) returns 0 on success. */
static const int AF_POLISH_STEPS = 4;

template <typename EVAL>
static inline void AF_PolishClosestParameter(int dim, const double *P, double t0, double t1,
                                             double *t, EVAL eval) {
  AF_ScratchArray<double, 24> buf(6 * (size_t)dim);
  if (!buf.ok() || !(t0 < t1)) return;
  double *C = buf.data(), *D1 = C + dim, *D2 = D1 + dim, *Q = D2 + dim;
  if (eval(*t, C, D1, D2) != 0) return;
  double d2 = 0.0;
  for (int k = 0; k < dim; k++) d2 += (C[k] - P[k]) * (C[k] - P[k]);
  for (int step = 0; step < AF_POLISH_STEPS && d2 > 0.0; step++) {
    double g = 0.0, h = 0.0;
    for (int k = 0; k < dim; k++) {
      g += (C[k] - P[k]) * D1[k];
      h += D1[k] * D1[k] + (C[k] - P[k]) * D2[k];
    }
    if (!(h > 0.0)) return;
    /* The step would move the point by about |D1| g / h, bringing it
     * nearer by about the square of that over twice the distance: below
     * the rounding of the distance the step is not worth its evaluation. */
    double speed2 = 0.0;
    for (int k = 0; k < dim; k++) speed2 += D1[k] * D1[k];
    if (speed2 * (g / h) * (g / h) <= 2.0 * AF_EPSILON * d2) return;
    double next = *t - g / h;
    next = next < t0 ? t0 : (next > t1 ? t1 : next);
    if (next == *t) return;
    if (eval(next, Q, Q + dim, Q + 2 * dim) != 0) return;
    double e2 = 0.0;
    for (int k = 0; k < dim; k++) e2 += (Q[k] - P[k]) * (Q[k] - P[k]);
    if (!(e2 < d2)) return;
    *t = next;
    d2 = e2;
    for (int k = 0; k < 3 * dim; k++) C[k] = Q[k];
  }
}

#endif /* AF_AF_TREE_H */
