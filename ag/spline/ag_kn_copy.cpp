/* ag_kn_copy.cpp: copying a spline's knot vector into another spline of
 * the same degree and span count, keeping the sharing of knot doubles
 * exactly: one new double per run of the source. */
#include "ag_bs_span.h"

int ag_bs_copy_knots(const AG_SPLINE *A, AG_SPLINE *B) {
  if (!A || !B) return -1;
  const int count = B->n + 2 * B->m - 1;
  AG_CNODE *a = ag_bs_first_node(A), *b = ag_bs_first_node(B);
  double *run = nullptr;
  const double *source_run = nullptr;
  for (int i = 0; i < count; i++, a = a->next, b = b->next) {
    if (!a || !b || !a->t) return -1;
    if (a->t != source_run) {
      run = (double *)ag_mem_alloc(sizeof(double));
      if (!run) return -1;
      *run = *a->t;
      source_run = a->t;
    }
    b->t = run;
  }
  ag_cnode_generation++;
  return 0;
}
