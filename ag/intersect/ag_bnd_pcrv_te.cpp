/* ag_bnd_pcrv_te.cpp: parameter-space curves for the trimmed edges of a
 * loop that is to bound a face: every edge's 3D curve pulled back into the
 * face surface's (u, v) plane.  The pull-back itself is ag_pcrv_from_crv's
 * (ag_xcs_pcrv.cpp). */
#include "ag/ag.h"

int ag_bnd_pcrv_te(AG_BOUNDARY *bnd, AG_SURFACE *srf, double tol) {
  if (!bnd || !srf || !bnd->te0 || !(tol > 0.0)) return -1;
  /* First every p-curve, then the exchange: a loop is changed whole or not
   * at all. */
  int n = 0;
  AG_TEDGE *te = bnd->te0;
  do {
    n++;
    te = te->next;
  } while (te && te != bnd->te0);
  AG_CURVE **pc = static_cast<AG_CURVE **>(ag_mem_alloc((size_t)n * sizeof *pc));
  if (!pc) return -1;
  int i = 0, ok = 1;
  te = bnd->te0;
  do {
    AG_CURVE *e = ag_te_edge(te);
    double dom[2];
    AG_SPLINE *bs = nullptr;
    pc[i] = nullptr;
    if (e && ag_domain(e, dom) >= 0 &&
        ag_pcrv_from_crv(srf, e, dom[0], nullptr, nullptr, dom[1], nullptr, nullptr, tol,
                         AG_BND_PCRV_DEPTH, &bs) >= 0 && bs) {
      pc[i] = ag_crv_from_bs(bs);
      if (!pc[i]) ag_db_bs(&bs);
    } else if (bs) {
      ag_db_bs(&bs);
    }
    if (!pc[i]) ok = 0;
    i++;
    te = te->next;
  } while (ok && te && te != bnd->te0);
  if (!ok) {
    for (int k = 0; k < i; k++) ag_db_crv(&pc[k]);
    ag_mem_free(&pc);
    return -1;
  }
  i = 0;
  te = bnd->te0;
  do {
    ag_db_crv(&te->pedge);
    te->pedge = pc[i++];
    /* The 3D curve runs with its new p-curve. */
    te->revedge = 0;
    te->pe_tol = tol;
    te->mono = 0;
    te = te->next;
  } while (te && te != bnd->te0);
  ag_mem_free(&pc);
  ag_bnd_set_box(bnd);
  return 0;
}
