// bench_ag_curve.h: a benchmark curve (bench_curve.h) as a kernel spline:
// its node knots are the in-house knot vector, its control points the
// vertices.
#ifndef ZT_BENCH_BENCH_AG_CURVE_H
#define ZT_BENCH_BENCH_AG_CURVE_H

#include "ag/ag.h"
#include "bench_curve.h"

inline AG_SPLINE *KernelSpline(const BenchCurve &c) {
  const int m = c.nurb.order - 1, count = c.nurb.cv_count;
  AG_SPLINE *bs = ag_bld_bs(3, nullptr, nullptr, 0, m, count - m, 0, 0);
  AG_CNODE *x = ag_bs_first_node(bs);
  for (size_t i = 0; i < c.knot.size(); i++, x = x->next) {
    if (i > 0 && c.knot[i] == c.knot[i - 1]) {
      x->t = x->prev->t;
    } else {
      x->t = (double *)ag_mem_alloc(sizeof(double));
      *x->t = c.knot[i];
    }
  }
  x = bs->node0;
  for (int i = 0; i < count; i++, x = x->next) ag_v_copy(&c.cv[3 * i], x->Pw, 3);
  ag_bs_changed(bs);
  return bs;
}

#endif
