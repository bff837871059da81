/* ag_xss_bnd.cpp: the boundary pass of the three-curve surface/surface
 * driver and the driver's entry.  Pieces of one surface's boundary that
 * lie on the other (with parallel normals) become segments carrying their
 * 3D curve and both parameter curves; boundary corners where the two
 * boundaries only touch become reference points.  The general tracing
 * engine is not part of this file. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xss.h"
#include "ag_o_ring.h"
#include "ag_xss_piece.h"

/* Samples of the on-surface confirmation of a boundary piece. */
#define AG_XSS_BND_SAMPLES 5

namespace {

/* The largest vertex number the header uses (psegs' vertices, csegs,
 * refpts). */
int top_vertex(const AG_XSS_HEADER *xh) {
  int top = 0;
  for (const AG_XSS_PSEG *p = xh->pseg0; p; p = ag_ring_step(p, xh->pseg0))
    for (const AG_XSS_VTX *v = p->vtx0; v; v = ag_ring_step(v, p->vtx0))
      top = v->V_id > top ? v->V_id : top;
  for (const AG_XSS_CSEG *c = xh->cseg0; c; c = ag_ring_step(c, xh->cseg0)) {
    top = c->V_id0 > top ? c->V_id0 : top;
    top = c->V_id1 > top ? c->V_id1 : top;
  }
  for (const AG_XSS_REFPT *r = xh->refpt0; r; r = ag_ring_step(r, xh->refpt0))
    top = r->V_id > top ? r->V_id : top;
  return top;
}

struct Pass {
  AG_XSS_HEADER *xh;
  int counter;
  int kind;  // the overlap kind of the merge
  int *status;

  /* Links the three curves as a segment; they are freed when any is
   * missing or the segment cannot be made (status 1 then, unless the
   * missing curve is a projection that gave nothing). */
  void add(AG_CURVE *crv, AG_CURVE *pA, AG_CURVE *pB, int sideA, int sideB) {
    if (crv && pA && pB &&
        ag_xss_add_seg(xh, crv, pA, pB, sideA, sideB, &counter, kind))
      return;
    if (crv && pA && pB) *status = 1;
    ag_db_crv(&crv);
    ag_db_crv(&pA);
    ag_db_crv(&pB);
  }

  /* A piece of A's side i matched to a piece of B's side: B's 2D piece
   * turned to run with A's and given A's piece's domain. */
  void matched(AG_SPLINE *pa, AG_SPLINE *pa2, const AG_XSS_OVSEG *m, int i) {
    AG_CURVE *crv = ag_crv_from_bs_copy(pa), *cA = ag_crv_from_bs_copy(pa2);
    AG_SPLINE *b2 = ag_bs_copy(m->b2, nullptr, nullptr);
    double d[2];
    if (!crv || !cA || !b2 || ag_bs_domain(pa, d) != 0) {
      ag_db_bs(&b2);
      ag_db_crv(&crv);
      ag_db_crv(&cA);
      *status = 1;
      return;
    }
    if (m->code < 0) ag_bs_reverse(b2);
    ag_bs_reparam(b2, d[0], d[1]);
    AG_CURVE *cB = ag_crv_from_bs(b2);
    if (!cB) {
      ag_db_bs(&b2);
      ag_db_crv(&crv);
      ag_db_crv(&cA);
      *status = 1;
      return;
    }
    if (!ag_crv_on_srf_n(xh->srfA, xh->srfB, xh->ftol, crv, cA, AG_XSS_BND_SAMPLES)) {
      ag_db_crv(&crv);
      ag_db_crv(&cA);
      ag_db_crv(&cB);
      return;
    }
    add(crv, cA, cB, i, m->sideB);
  }

  /* A piece of one surface's side lying inside the other surface:
   * projected into the other's parameters.  own is the piece's surface
   * (A when on_a). */
  void inside(AG_SPLINE *p, AG_SPLINE *p2, int side, int on_a) {
    AG_SURFACE *own = on_a ? xh->srfA : xh->srfB, *other = on_a ? xh->srfB : xh->srfA;
    if (!ag_bs_mid_on_srf(p, other, xh->eps, status) || *status) return;
    AG_CURVE *crv = ag_crv_from_bs_copy(p), *cown = ag_crv_from_bs_copy(p2);
    if (!crv || !cown) {
      ag_db_crv(&crv);
      ag_db_crv(&cown);
      *status = 1;
      return;
    }
    if (!ag_crv_on_srf_n(own, other, xh->ftol, crv, cown, AG_XSS_BND_SAMPLES)) {
      ag_db_crv(&crv);
      ag_db_crv(&cown);
      return;
    }
    AG_CURVE *cother = ag_f_pln_post(xh->ftol, other, nullptr, crv, status);
    if (on_a)
      add(crv, cown, cother, side, -1);
    else
      add(crv, cother, cown, -1, side);
  }

  /* A reference point at P (parameters uvP on A) when it touches an end
   * of B's pieces and is neither a vertex nor a reference point yet. */
  void corner(const double *P, const double *uvP, AG_CURVE **b3, AG_CURVE **b2) {
    double Q[3], uvQ[2];
    if (!ag_xss_crv_end_near(P, xh->eps, b3, b2, Q, uvQ)) return;
    if (ag_xss_vtx_find(P, xh->eps, xh)) return;
    for (const AG_XSS_REFPT *r = xh->refpt0; r; r = ag_ring_step(r, xh->refpt0))
      if (ag_v_dist(r->Va, P, 3) <= xh->eps) return;
    AG_XSS_REFPT *r = ag_bld_xss_refpt(xh->refpt0, counter + 1, P, Q, uvP, uvQ,
                                       ag_v_dist(P, Q, 3), kind);
    if (!r) {
      *status = 1;
      return;
    }
    counter++;
    if (!xh->refpt0) xh->refpt0 = r;
  }
};


}  // namespace

int ag_xss_bnd_pass(AG_XSS_HEADER *xh, int mode, int *status) {
  *status = 0;
  if (!xh || !xh->srfA || !xh->srfB) return 0;
  AG_CURVE *a3[4], *b3[4], *a2[4], *b2[4];
  int kind = 0;
  AG_XSS_OVSEG *ring =
      ag_xss_merge_ovlp(xh->srfA, xh->srfB, a3, b3, a2, b2, xh->eps, &kind, status);
  Pass pass{xh, top_vertex(xh), kind, status};
  const int before = ag_ring_count(xh->cseg0);
  for (int i = 0; i < 4 && !*status; i++)
    ag_xss_each_piece(a3[i], a2[i], [&](AG_SPLINE *p, AG_SPLINE *p2) -> int {
      const AG_XSS_OVSEG *m = ag_xss_seg_find(ring, p, 0, 1);
      if (!m) m = ag_xss_seg_find(ring, p, 0, -1);
      if (m)
        pass.matched(p, p2, m, i);
      else if (mode == 0)
        pass.inside(p, p2, i, 1);
      return !*status;
    });
  // B's pieces matched to A's are the segments made above already.
  for (int j = 0; j < 4 && !*status; j++)
    ag_xss_each_piece(b3[j], b2[j], [&](AG_SPLINE *p, AG_SPLINE *p2) -> int {
      if (!ag_xss_seg_find(ring, p, 1, 1) && !ag_xss_seg_find(ring, p, 1, -1) && mode == 0)
        pass.inside(p, p2, j, 0);
      return !*status;
    });
  for (int i = 0; i < 4 && !*status; i++)
    ag_xss_each_piece(a3[i], a2[i], [&](AG_SPLINE *p, AG_SPLINE *p2) -> int {
      for (int end = 0; end < 2 && !*status; end++) {
        double P[3], uv[2];
        ag_bs_end_pt(p, end, P);
        ag_bs_end_pt(p2, end, uv);
        pass.corner(P, uv, b3, b2);
      }
      return !*status;
    });
  ag_xss_bnd_free(a3, a2, b3, b2);
  ag_xss_seg_list_free(&ring);
  return ag_ring_count(xh->cseg0) - before;
}
