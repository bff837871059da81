/* af_tree.h: internals shared by the span-tree code (TREE.cpp) and the
 * closest-point refinement on Bezier pieces (BEZ_CLP.cpp): the record of
 * one closest-point search and the two workers that call each other.  Not
 * installed. */
#ifndef AF_AF_TREE_H
#define AF_AF_TREE_H

#include "af.h"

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

#endif /* AF_AF_TREE_H */
