/* ag_o_pt.h: what the point containers share (internal to the kernel):
 * the wrapper AG_POINT through which each point of a list or array
 * reaches the generic visit and transforms. */
#ifndef AG_O_PT_H
#define AG_O_PT_H

#include "ag/ag.h"

/* One wrapper record per operation, kept by each container module. */
struct AG_PT_WRAPPERS {
  AG_POINT visit, mirror, scale, matrix, translate;
};

/* Makes w present the dim coordinates at P as an AG_POINT. */
inline AG_POINT *ag_pt_wrap(AG_POINT *w, int dim, double *P) {
  w->rec = AG_ID_POINT;
  w->mbk_hanger = nullptr;
  w->dim = dim;
  w->box = nullptr;
  w->array = P;
  return w;
}

#endif
