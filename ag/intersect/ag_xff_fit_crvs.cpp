/* ag_xff_fit_crvs.cpp: a traced intersection branch of two surfaces as
 * three curves that run together: each consecutive pair of trace records
 * is fitted by the face/face segment fitter and the pieces are joined.
 * The fitting of one segment is ag_xff_fit_seg's (ag/model). */
#include "ag_xff_fit.h"

namespace {

/* The fitting domain: the surface's, narrowed to the work record's range
 * where the range lies strictly inside in that direction. */
void fit_domain(AG_SURFACE *srf, const AG_XFF_SRFW *w, double *dom) {
  dom[0] = dom[1] = 0.0;
  dom[2] = dom[3] = 1.0;
  if (srf) ag_srf_domain(srf, dom);
  const AG_XFF_RANGE *r = w ? w->range : nullptr;
  if (!r) return;
  for (int k = 0; k < 2; k++)
    if (dom[k] < r->lo[k] && r->lo[k] <= r->hi[k] && r->hi[k] < dom[k + 2]) {
      dom[k] = r->lo[k];
      dom[k + 2] = r->hi[k];
    }
}

void drop3(AG_CURVE **a, AG_CURVE **b, AG_CURVE **c) {
  ag_ob_delete_as(a);
  ag_ob_delete_as(b);
  ag_ob_delete_as(c);
}

}  // namespace

int ag_xff_fit_crvs(const AG_XFF_SRFW *wA, const AG_XFF_SRFW *wB, AG_SURFACE *srfA,
                    AG_SURFACE *srfB, double tol, double tol2, AG_XFF_TRACE *first,
                    const AG_XFF_TRACE *stop, AG_CURVE **crv, AG_CURVE **pcrvA,
                    AG_CURVE **pcrvB, double *errs, int *status) {
  (void)tol2;  // the segment fitter works to the one distance tolerance
  if (status) *status = 0;
  if (!ag_tick(AG_XFF_FIT_TICK)) {
    if (status) *status = -1;
    return 0;
  }
  if (!srfA && wA) srfA = wA->srf;
  if (!srfB && wB) srfB = wB->srf;
  double domA[4], domB[4];
  fit_domain(srfA, wA, domA);
  fit_domain(srfB, wB, domB);
  *crv = *pcrvA = *pcrvB = nullptr;
  errs[0] = errs[1] = errs[2] = 0.0;
  if (!first) return 1;
  for (const AG_XFF_TRACE *cur = first; cur;) {
    const AG_XFF_TRACE *next = cur->next;
    if (cur->kind >= 0 || !next || next->kind < 0) break;
    AG_CURVE *c = nullptr, *a = nullptr, *b = nullptr;
    double e[3] = {0, 0, 0};
    const int r = ag_xff_fit_seg(cur->P, cur->T, next->P, next->T, cur->uvA, cur->dA, next->uvA,
                                 next->dA, cur->uvB, cur->dB, next->uvB, next->dB, srfA, srfB,
                                 domA, domB, tol, &c, &a, &b, &e[0], &e[1], &e[2]);
    if ((r != 0 && r != 2) || !c || !a || !b) {
      drop3(&c, &a, &b);
      break;
    }
    if (!*crv) {
      *crv = c, *pcrvA = a, *pcrvB = b;
    } else {
      ag_crv_concat(*crv, c);
      ag_crv_concat(*pcrvA, a);
      ag_crv_concat(*pcrvB, b);
      drop3(&c, &a, &b);
    }
    for (int k = 0; k < 3; k++)
      if (e[k] > errs[k]) errs[k] = e[k];
    if (next == stop) return 1;
    // Only a piece end may follow a segment that does not reach the stop;
    // the next piece must open a new segment.
    if (next->kind != AG_XFF_PIECE_END) break;
    cur = next->next;
    if (!cur || cur->kind != AG_XFF_SEG_START) break;
  }
  drop3(crv, pcrvA, pcrvB);
  errs[0] = errs[1] = errs[2] = 0.0;
  return 0;
}
