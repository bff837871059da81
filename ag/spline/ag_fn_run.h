/* ag_fn_run.h: runs of equal knots in a spline's node list (the nodes of
 * one knot share its double) and the temporaries of the spline-function
 * algebra; internal to the kernel. */
#ifndef AG_FN_RUN_H
#define AG_FN_RUN_H

#include "ag/ag.h"

/* The last node of the run that holds X. */
static inline AG_CNODE *ag_fn_run_last(AG_CNODE *X) {
  while (X->next && X->next->t == X->t) X = X->next;
  return X;
}

/* The number of nodes in the run that holds X. */
static inline int ag_fn_run_count(AG_CNODE *X) {
  while (X->prev && X->prev->t == X->t) X = X->prev;
  int count = 1;
  for (; X->next && X->next->t == X->t; X = X->next) count++;
  return count;
}

/* A copy of s in a ring of its own, without box; null for a failed
 * allocation. */
static inline AG_SPLINE *ag_fn_bare_copy(const AG_SPLINE *s) {
  AG_SPLINE *c = ag_bs_copy(s, nullptr, nullptr);
  if (c) ag_db_mmbox(&c->box, c->dim);
  return c;
}

/* Deletes *s when set (ring links cleared first). */
static inline void ag_fn_drop(AG_SPLINE **s) {
  if (!*s) return;
  (*s)->next = (*s)->prev = nullptr;
  ag_db_bs(s);
}

/* Finishes a new result: ring links null, no box, type and form settled
 * from its geometry, cursor at node0. */
static inline void ag_fn_finish(AG_SPLINE *r) {
  r->next = r->prev = nullptr;
  ag_db_mmbox(&r->box, r->dim);
  r->ctype = 0;
  ag_bs_set_form(r);
  ag_bs_find_ctype(r);
  r->node = r->node0;
}

#endif
