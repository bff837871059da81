/* ag_fn_run.h: runs of equal knots in a spline's node list (internal to
 * the kernel): the nodes of one knot share its double. */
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

#endif
