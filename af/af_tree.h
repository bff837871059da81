/* af_tree.h: internals shared by the span-tree code (TREE.cpp) and the
 * closest-point refinement on Bezier pieces (BEZ_CLP.cpp): the record of
 * one closest-point search and the two workers that call each other.  Not
 * installed. */
#ifndef AF_AF_TREE_H
#define AF_AF_TREE_H

#include <math.h>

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
  int nesting;          /* depth of searches started by failed refinements */
  int out_of_memory;    /* a span subtree could not be built */
};

/* Deepest chain of tree searches that failed refinements may start: a
 * refinement that fails this deep returns its own result instead. */
static const int AF_MAX_SEARCH_NESTING = 4;

/* Recursive search from node: nearest box first, pruned by the best
 * distance.  Returns the result of the last piece solved on the last path
 * searched (0 when none). */
int AF_TreeClosestPoint(AF_CLOSEST_SEARCH *search, AF_TREE_BASE *node);

/* Worker of AF_EvBezierClosestPoint and of every leaf; nesting counts the
 * searches above it that failed refinements started. */
int AF_BezierClosestPointCore(int mode, int dim, int is_rat, int order,
                              const void *pBez, double t0, double t1,
                              const double *P, double *t, int nesting);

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
