/* ag_ssx_build.cpp: intersection curves from the point chains the fourth
 * step links: each stretch of a chain inside one patch pair is fitted by
 * conic-shaped cubic segments between consecutive end records (on the
 * whole surfaces, else on the patches' power forms), the stretches joined
 * into one curve, each curve a segment of the intersection header.  The
 * segment fitters are ag_cubseg_fit.cpp. */
#include <stddef.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag_bsrep.h"

/* A stretch is fitted first within this fraction of the fit tolerance. */
#define AG_SSX_FIT_FINE 0.01

static_assert(offsetof(AG_SSX_END, next) == offsetof(AG_XSS_VTX, next) &&
                  offsetof(AG_SSX_END, prev) == offsetof(AG_XSS_VTX, prev),
              "a chain of ends is released as a vertex ring");

AG_XSS_PSEG *ag_ssx_pseg_bld(AG_XSS_PSEG *before, AG_SSX_END *first, AG_SSX_END *last,
                             int lhsA, int rhsA, int lhsB, int rhsB) {
  return ag_bld_xss_pseg(before, reinterpret_cast<AG_XSS_VTX *>(first),
                         reinterpret_cast<AG_XSS_VTX *>(last), lhsA, rhsA, lhsB, rhsB);
}
AG_SSX_END *ag_ssx_pseg_first(const AG_XSS_PSEG *p) {
  return p ? reinterpret_cast<AG_SSX_END *>(p->vtx0) : nullptr;
}
AG_SSX_END *ag_ssx_pseg_last(const AG_XSS_PSEG *p) {
  return p ? reinterpret_cast<AG_SSX_END *>(p->vtx1) : nullptr;
}

/* The middle slots and curve parameters of one segment. */
struct AG_SSX_SEG_MID {
  double Pm[3], Tm[3], uvAm[2], uvBm[2], dAm[2], dBm[2];
  double t0, tm, t1;
};

void ag_ssx_seg_set(AG_SSX_END *e, AG_SSX_END *e2, AG_CUBSEG *seg) {
  seg->P0 = e->P;
  seg->P1 = e2->P;
  seg->T0 = e->T;
  seg->T1 = e2->T;
  seg->uvA0 = e->A.uv;
  seg->uvA1 = e2->A.uv;
  seg->uvB0 = e->B.uv;
  seg->uvB1 = e2->B.uv;
  seg->dA0 = e->A.duv;
  seg->dA1 = e2->A.duv;
  seg->dB0 = e->B.duv;
  seg->dB1 = e2->B.duv;
}

/* An evaluation record over a surface's whole domain. */
struct AG_SSX_EVAL {
  double uv[2], S[3], Su[3], Sv[3], N[3];
  AG_FRAME_O1 frame;
  AG_SRFD rec;
};
static void ag_ssx_eval_init(AG_SURFACE *srf, AG_SSX_EVAL *ev) {
  ev->uv[0] = ev->uv[1] = 0.0;
  ag_srfd_set(srf, ev->uv, ev->S, ev->Su, ev->Sv, ev->N, ag_frame_init_o1(&ev->frame), nullptr,
              &ev->rec);
}

AG_SPLINE *ag_ssx_fit_piece(AG_SURFACE *A, AG_SURFACE *B, AG_SBX_NODE *leafA, AG_SBX_NODE *leafB,
                            AG_SSX_END *first, AG_SSX_END *last, double ftol, int check,
                            int mode, int *status) {
  if (!first || first == last || !last) return nullptr;
  AG_SURFACE *sa = A, *sb = B;
  if (mode == 1) {
    sa = leafA && leafA->patch ? ag_bsrep_third(leafA->patch) : nullptr;
    sb = leafB && leafB->patch ? ag_bsrep_third(leafB->patch) : nullptr;
    if (!sa || !sb) return nullptr;
  }
  AG_SSX_EVAL ea, eb;
  ag_ssx_eval_init(sa, &ea);
  ag_ssx_eval_init(sb, &eb);
  AG_SPLINE *bs = nullptr;
  for (AG_SSX_END *e = first;;) {
    AG_SSX_END *e2 = e->next;
    AG_SSX_SEG_MID mid = {};
    AG_CUBSEG seg = {};
    ag_ssx_seg_set(e, e2, &seg);
    ag_cubseg_init(mid.Pm, mid.Tm, mid.uvAm, mid.dAm, mid.uvBm, mid.dBm, &mid.t0, &mid.tm,
                   &mid.t1, &seg);
    int ok;
    if (!bs) {
      ok = (bs = ag_cubseg_fit(&ea.rec, &eb.rec, &seg, ftol, status)) != nullptr;
      if (bs) bs->node = bs->node0;
    } else {
      ok = ag_cubseg_fit_pts(bs, &ea.rec, &eb.rec, &seg, ftol, status);
    }
    if (ok && check && !*status) ok = ag_cubseg_split(0, bs, &ea.rec, &eb.rec, ftol, &seg, status) == 1;
    if (!ok || *status) break;
    if (e2 == last) {
      ag_bs_changed(bs);
      return bs;
    }
    if (e2->code == 0) {
      e = e2;
    } else if (e2->code == 1 && e2->next != last->next && e2->next->code == -1) {
      e = e2->next;  // the curve leaves the pair and comes back
    } else {
      break;  // no other code is a way on: the run is given up
    }
    if (e == last) {
      ag_bs_changed(bs);
      return bs;
    }
  }
  ag_db_bs(&bs);
  return nullptr;
}

/* Pulls a traced end onto both surfaces to rounding level: the tracer
 * leaves its points within the square of its own tolerance, and a conic
 * segment through exact ends and tangents is exact where the curve is a
 * conic (a plane across a quadric), so those points bound the curve's
 * accuracy.  Newton steps in the plane through the end across the curve,
 * from its own parameter points; then the point is the midpoint of the
 * two surface points and the tangent and parameter directions are renewed
 * there.  Ends on a surface's boundary or a collapsed side, at a
 * touching point, a run that does not converge, a move beyond the
 * tolerance or a turned tangent leave the end as it is. */
static void ag_ssx_end_polish(AG_SSX_EVAL *ea, AG_SSX_EVAL *eb, AG_SSX_END *e, double tol) {
  if (e->branch || e->A.bnd || e->B.bnd || abs(e->code) >= 2) return;
  AG_SRFD *A = &ea->rec, *B = &eb->rec;
  ag_v_copy(e->A.uv, A->uv, 2);
  ag_v_copy(e->B.uv, B->uv, 2);
  double X[3], T[3], P[3], dA[2], dB[2];
  if (ag_srfsrf_newton(A, B, e->P, e->T, X, 1e-10) <= 0) return;
  if (ag_eval_srf_d1(A->uv[0], A->uv[1], A->srf, A->S, A->Su, A->Sv) < 0 ||
      ag_eval_srf_d1(B->uv[0], B->uv[1], B->srf, B->S, B->Su, B->Sv) < 0 ||
      ag_srf_nrm_degen(A->uv[0], A->uv[1], A->srf, A->Su, A->Sv, nullptr, A->N) < 0 ||
      ag_srf_nrm_degen(B->uv[0], B->uv[1], B->srf, B->Su, B->Sv, nullptr, B->N) < 0)
    return;
  ag_v_mid(A->S, B->S, P, 3);
  ag_v_cross(B->N, A->N, T);
  if (ag_v_unit(T, 3) != 1 || ag_v_dot(T, e->T, 3) < 0.99 || ag_v_dist(P, e->P, 3) > tol) return;
  int st = 0;
  ag_ssx_set_dir(T, A->Su, A->Sv, dA, &st);
  if (!st) ag_ssx_set_dir(T, B->Su, B->Sv, dB, &st);
  if (st) return;
  ag_v_copy(P, e->P, 3);
  ag_v_copy(T, e->T, 3);
  ag_v_copy(A->uv, e->A.uv, 2);
  ag_v_copy(B->uv, e->B.uv, 2);
  ag_v_copy(dA, e->A.duv, 2);
  ag_v_copy(dB, e->B.duv, 2);
}

/* 1 when the two ends lie in the same patch pair. */
static int ag_ssx_same_pair(const AG_SSX_END *a, const AG_SSX_END *b) {
  if (a->pair && b->pair) return a->pair == b->pair;
  return a->A.node == b->A.node && a->B.node == b->B.node;
}

AG_CURVE *ag_ssx_chain_crv(AG_SSX_WORK *work, double ftol, AG_XSS_PSEG *chain, int check,
                           int *status) {
  AG_SSX_END *first = ag_ssx_pseg_first(chain);
  if (!first || first->next == first) return nullptr;
  {
    AG_SSX_EVAL ea, eb;
    ag_ssx_eval_init(work->srfA, &ea);
    ag_ssx_eval_init(work->srfB, &eb);
    AG_SSX_END *e = first;
    do {
      ag_ssx_end_polish(&ea, &eb, e, ftol);
      e = e->next;
    } while (e != first);
  }
  AG_SPLINE *pieces = nullptr;
  for (AG_SSX_END *e = first;;) {
    AG_SSX_END *r1 = e;
    while (r1->next != first && r1->next != e && ag_ssx_same_pair(r1->next, e)) r1 = r1->next;
    if (r1 == e) break;  // a run of one record ends the curve
    AG_SBX_NODE *la = ag_sbx_find_leaf(work->treeA, e->A.node, nullptr);
    AG_SBX_NODE *lb = ag_sbx_find_leaf(work->treeB, e->B.node, nullptr);
    // Fitted well inside the tolerance first (the traced points lie on
    // both surfaces far closer than ftol); where that cannot be reached,
    // within ftol itself.
    AG_SPLINE *bs = nullptr;
    const double tols[2] = {AG_SSX_FIT_FINE * ftol, ftol};
    for (double f : tols) {
      bs = ag_ssx_fit_piece(work->srfA, work->srfB, la, lb, e, r1, f, check, 0, status);
      if (!bs && !*status)
        bs = ag_ssx_fit_piece(work->srfA, work->srfB, la, lb, e, r1, f, check, 1, status);
      if (bs || *status) break;
    }
    if (*status) {
      ag_db_bs(&bs);
      break;
    }
    if (bs) {
      bs->next = bs->prev = bs;
      if (!pieces) {
        pieces = bs;
      } else {
        bs->prev = pieces->prev;
        bs->next = pieces;
        pieces->prev->next = bs;
        pieces->prev = bs;
      }
    }
    if (r1->next == first) break;
    e = r1->next;
  }
  if (*status || !pieces) {
    while (pieces) {
      AG_SPLINE *n = pieces->next == pieces ? nullptr : pieces->next;
      if (n) {
        pieces->prev->next = n;
        n->prev = pieces->prev;
      }
      pieces->next = pieces->prev = pieces;
      ag_db_bs(&pieces);
      pieces = n;
    }
    return nullptr;
  }
  AG_CURVE *c = ag_bld_crv(3);
  if (!c) {
    *status = AG_SSX_NO_MEMORY;
    return nullptr;
  }
  c->bs0 = c->bs = pieces;
  ag_crv_count_bs(c);
  ag_crv_changed(c);
  ag_crv_join_pieces(*pieces->node0->t, c);
  ag_crv_set_form(c);
  return c;
}

int ag_ssx_build_crvs(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int *counter, int check,
                      int *status) {
  (void)counter;
  if (!work || !xh || !status || *status || !xh->pseg0) return 0;
  AG_SURFACE *s[2] = {work->srfA, work->srfB};
  int forms[2][2];
  for (int i = 0; i < 2; i++) {
    forms[i][0] = s[i]->formu;
    forms[i][1] = s[i]->formv;
    if (s[i]->formu == 2) s[i]->formu = 1;
    if (s[i]->formv == 2) s[i]->formv = 1;
  }
  int n = 0;
  AG_XSS_PSEG *p = xh->pseg0;
  do {
    AG_CURVE *c = ag_ssx_chain_crv(work, xh->ftol, p, check, status);
    if (*status) break;
    if (c) {
      AG_SSX_END *f = ag_ssx_pseg_first(p), *l = ag_ssx_pseg_last(p);
      AG_XSS_CSEG *cs = ag_bld_xss_cseg(xh->cseg0, f->id, l ? l->id : f->id, c, nullptr, nullptr,
                                        f->branch, l ? l->branch : 0, p->lhsA, p->rhsA, p->lhsB,
                                        p->rhsB);
      if (!cs) {
        ag_ob_delete_as(&c);
        *status = AG_SSX_NO_MEMORY;
        break;
      }
      if (!xh->cseg0) xh->cseg0 = cs;
      n++;
    }
    p = p->next;
  } while (p && p != xh->pseg0);
  for (int i = 0; i < 2; i++) {
    s[i]->formu = forms[i][0];
    s[i]->formv = forms[i][1];
  }
  return n;
}
