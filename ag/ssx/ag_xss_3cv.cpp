/* ag_xss_3cv.cpp: the three-curve surface/surface intersection: the
 * boundary pass first (coincident boundary pieces are the whole answer),
 * else the four steps of the engine, and each traced point chain that the
 * boundary segments do not already cover fitted by three curves (in space
 * and in both parameter planes) and added as a segment with its two
 * vertices. */
#include <math.h>

#include <initializer_list>

#include "ag/ag.h"
#include "ag_bsrep.h"

/* The fitting tolerance of the three curves (a hundredth of the distance
 * tolerance) and the cosine of one degree for the covering test. */
#define AG_XSS_3CV_FIT_TOL (0.01 * AG_XSS_TOL)
#define AG_XSS_3CV_COS_1DEG 0.9998476951563913

/* An evaluation record over a surface's whole domain. */
struct AG_XSS_3CV_EVAL {
  double uv[2], S[3], Su[3], Sv[3], N[3];
  AG_FRAME_O1 frame;
  AG_SRFD rec;
};

/* A one-node ring of the spline, appended to the ring *ring. */
static void ag_xss_3cv_ring_add(AG_SPLINE **ring, AG_SPLINE *bs) {
  bs->next = bs->prev = bs;
  if (!*ring) {
    *ring = bs;
    return;
  }
  bs->prev = (*ring)->prev;
  bs->next = *ring;
  (*ring)->prev->next = bs;
  (*ring)->prev = bs;
}

static void ag_xss_3cv_ring_free(AG_SPLINE **ring) {
  while (*ring) {
    AG_SPLINE *p = *ring;
    AG_SPLINE *n = p->next == p ? nullptr : p->next;
    if (n) {
      p->prev->next = n;
      n->prev = p->prev;
    }
    p->next = p->prev = p;
    ag_db_bs(&p);
    *ring = n;
  }
}

int ag_xss_fit_group(AG_SURFACE *A, AG_SURFACE *B, AG_SBX_NODE *leafA, AG_SBX_NODE *leafB,
                     AG_SSX_END *first, AG_SSX_END *last, double eps, double ftol, double fit_tol,
                     AG_SPLINE *rings[3], int *status) {
  (void)eps;
  if (!first || first == last || !last) return 0;
  for (int mode = 0; mode < 2; mode++) {
    AG_SURFACE *sa = A, *sb = B;
    if (mode == 1) {
      sa = leafA && leafA->patch ? ag_bsrep_third(leafA->patch) : nullptr;
      sb = leafB && leafB->patch ? ag_bsrep_third(leafB->patch) : nullptr;
      if (!sa || !sb) return 0;
    }
    AG_XSS_3CV_EVAL ea, eb;
    ea.uv[0] = ea.uv[1] = eb.uv[0] = eb.uv[1] = 0.0;
    ag_srfd_set(sa, ea.uv, ea.S, ea.Su, ea.Sv, ea.N, ag_frame_init_o1(&ea.frame), nullptr, &ea.rec);
    ag_srfd_set(sb, eb.uv, eb.S, eb.Su, eb.Sv, eb.N, ag_frame_init_o1(&eb.frame), nullptr, &eb.rec);
    AG_SPLINE *bs = nullptr, *pa = nullptr, *pb = nullptr;
    int ok = 1;
    for (AG_SSX_END *e = first; ok;) {
      AG_SSX_END *e2 = e->next;
      double Pm[3], Tm[3], uvAm[2], uvBm[2], dAm[2], dBm[2], t0, tm, t1;
      AG_CUBSEG seg = {};
      ag_ssx_seg_set(e, e2, &seg);
      ag_cubseg_init(Pm, Tm, uvAm, dAm, uvBm, dBm, &t0, &tm, &t1, &seg);
      if (!bs) {
        ok = (bs = ag_cubseg_fit(&ea.rec, &eb.rec, &seg, fmin(ftol, fit_tol * 100.0), status)) != nullptr;
        if (bs) bs->node = bs->node0;
      } else {
        ok = ag_cubseg_fit_pts(bs, &ea.rec, &eb.rec, &seg, ftol, status);
      }
      if (!ok || *status) break;
      int line = 0;
      AG_SPLINE *ca = ag_fit_cnc_pcrv(0, &line, &seg, status);
      AG_SPLINE *cb = *status ? nullptr : ag_fit_cnc_pcrv(1, &line, &seg, status);
      if (!ca || !cb || *status) {
        ag_db_bs(&ca);
        ag_db_bs(&cb);
        ok = 0;
        break;
      }
      ag_xss_3cv_ring_add(&pa, ca);
      ag_xss_3cv_ring_add(&pb, cb);
      if (e2 == last) break;
      if (e2->code == 0) e = e2;
      else if (e2->code == 1 && e2->next != last->next && e2->next->code == -1) e = e2->next;
      else ok = 0;
      if (e == last) break;
    }
    if (ok && !*status) {
      ag_bs_changed(bs);
      ag_xss_3cv_ring_add(&rings[0], bs);
      ag_sbx_ring_add(&rings[1], pa);
      ag_sbx_ring_add(&rings[2], pb);
      return 1;
    }
    ag_db_bs(&bs);
    ag_xss_3cv_ring_free(&pa);
    ag_xss_3cv_ring_free(&pb);
    if (*status) return 0;
  }
  return 0;
}

/* A curve of the ring's pieces, joined where they meet; null without
 * memory (the ring is then freed). */
static AG_CURVE *ag_xss_3cv_curve(AG_SPLINE **ring, int dim, int *status) {
  AG_CURVE *c = *ring ? ag_bld_crv(dim) : nullptr;
  if (!c) {
    if (*ring) *status = AG_SSX_NO_MEMORY;
    ag_xss_3cv_ring_free(ring);
    return nullptr;
  }
  c->bs0 = c->bs = *ring;
  *ring = nullptr;
  ag_crv_count_bs(c);
  ag_crv_changed(c);
  ag_crv_join_pieces(*c->bs0->node0->t, c);
  ag_crv_set_form(c);
  return c;
}

/* 1 when the two ends lie in the same patch pair. */
static int ag_xss_3cv_same_pair(const AG_SSX_END *a, const AG_SSX_END *b) {
  if (a->pair && b->pair) return a->pair == b->pair;
  return a->A.node == b->A.node && a->B.node == b->B.node;
}

int ag_xss_pseg_fit(AG_SSX_WORK *work, double eps, double ftol, AG_XSS_PSEG *pseg,
                    AG_CURVE **crv, AG_CURVE **pcrvA, AG_CURVE **pcrvB, int *status) {
  *crv = *pcrvA = *pcrvB = nullptr;
  AG_SSX_END *first = ag_ssx_pseg_first(pseg);
  if (!first || first->next == first) return 0;
  AG_SPLINE *rings[3] = {nullptr, nullptr, nullptr};
  int ok = 1;
  for (AG_SSX_END *e = first; ok;) {
    AG_SSX_END *r1 = e;
    while (r1->next != first && r1->next != e && ag_xss_3cv_same_pair(r1->next, e)) r1 = r1->next;
    if (r1 == e) break;
    AG_SBX_NODE *la = ag_sbx_find_leaf(work->treeA, e->A.node, nullptr);
    AG_SBX_NODE *lb = ag_sbx_find_leaf(work->treeB, e->B.node, nullptr);
    ok = ag_xss_fit_group(work->srfA, work->srfB, la, lb, e, r1, eps, ftol, AG_XSS_3CV_FIT_TOL,
                          rings, status);
    if (*status) ok = 0;
    if (r1->next == first) break;
    e = r1->next;
  }
  if (!ok || !rings[0]) {
    for (AG_SPLINE *&r : rings) ag_xss_3cv_ring_free(&r);
    return 0;
  }
  *crv = ag_xss_3cv_curve(&rings[0], 3, status);
  *pcrvA = ag_xss_3cv_curve(&rings[1], 2, status);
  *pcrvB = ag_xss_3cv_curve(&rings[2], 2, status);
  if (!*crv || !*pcrvA || !*pcrvB) {
    ag_ob_delete_as(crv);
    ag_ob_delete_as(pcrvA);
    ag_ob_delete_as(pcrvB);
    return 0;
  }
  return 1;
}

/* 1 when every end of p's chain lies along the boundary segment q. */
static int ag_xss_3cv_covered_by(AG_SURFACE *A, AG_SURFACE *B, double tol, const AG_XSS_PSEG *q,
                                 AG_XSS_PSEG *p) {
  AG_SSX_END *first = ag_ssx_pseg_first(p), *e = first;
  int kind = 0;
  if (e) do {
      AG_XSS_VTX v = {};
      ag_v_copy(e->P, v.P, 3);
      ag_v_copy(e->A.uv, v.uvA, 2);
      ag_v_copy(e->B.uv, v.uvB, 2);
      v.nodeA = e->A.node;
      v.nodeB = e->B.node;
      if (!ag_xss_pt_along(kind, A, B, q, &v, tol, AG_XSS_3CV_COS_1DEG)) return 0;
      kind = 1;
      e = e->next;
    } while (e && e != first);
  return 1;
}

/* The largest vertex number of the header's points and vertices. */
static int ag_xss_3cv_max_id(const AG_XSS_HEADER *xh) {
  int m = 0;
  for (const AG_XSS_REFPT *r = xh->refpt0; r; r = r->next == xh->refpt0 ? nullptr : r->next)
    m = r->V_id > m ? r->V_id : m;
  for (const AG_XSS_PSEG *p = xh->pseg0; p; p = p->next == xh->pseg0 ? nullptr : p->next)
    for (const AG_XSS_VTX *v : {p->vtx0, p->vtx1})
      if (v && v->V_id > m) m = v->V_id;
  return m;
}

int ag_xss_psegs_to_csegs(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int mode, int *status) {
  (void)mode;
  // The engine's chains leave the header: its pseg loop holds segments
  // with their two vertices only.
  AG_XSS_PSEG *chains = xh->pseg0;
  xh->pseg0 = nullptr;
  ag_xss_bnd_pass(xh, 0, status);
  int n = 0;
  for (const AG_XSS_PSEG *q = xh->pseg0; q; q = q->next == xh->pseg0 ? nullptr : q->next) n++;
  AG_SURFACE *s[2] = {work->srfA, work->srfB};
  int forms[2][2];
  for (int i = 0; i < 2; i++) {
    forms[i][0] = s[i]->formu;
    forms[i][1] = s[i]->formv;
    s[i]->formu = s[i]->formv = 0;
  }
  int counter = ag_xss_3cv_max_id(xh), made = 0;
  AG_XSS_PSEG *p = chains;
  if (p && !*status) do {
      int covered = 0;
      const AG_XSS_PSEG *q = xh->pseg0;
      for (int k = 0; k < n && q && !covered; k++, q = q->next)
        covered = ag_xss_3cv_covered_by(s[0], s[1], 2.0 * xh->ftol, q, p);
      if (!covered) {
        AG_CURVE *c = nullptr, *ca = nullptr, *cb = nullptr;
        if (ag_xss_pseg_fit(work, xh->eps, xh->ftol, p, &c, &ca, &cb, status)) {
          if (AG_XSS_CSEG *seg = ag_xss_add_seg(xh, c, ca, cb, -1, -1, &counter, 0)) {
            // The segment keeps the engine chain's side codes: the codes
            // the new vertices get (+-10 for a curve inside both surfaces)
            // would mark an ordinary crossing as a piece of an overlap.
            seg->lhsA = p->lhsA, seg->rhsA = p->rhsA, seg->lhsB = p->lhsB, seg->rhsB = p->rhsB;
            AG_XSS_PSEG *last = xh->pseg0->prev;
            last->lhsA = p->lhsA, last->rhsA = p->rhsA, last->lhsB = p->lhsB, last->rhsB = p->rhsB;
            made++;
          } else {
            ag_ob_delete_as(&c);
            ag_ob_delete_as(&ca);
            ag_ob_delete_as(&cb);
            *status = AG_SSX_NO_MEMORY;
          }
        }
      }
      p = p->next;
    } while (p && p != chains && !*status);
  for (int i = 0; i < 2; i++) {
    s[i]->formu = forms[i][0];
    s[i]->formv = forms[i][1];
  }
  ag_db_xss_psegs(&chains);
  return made;
}

int ag_xss_3cv(AG_XSS_HEADER *xh, AG_MMBOX *hint, int mode, int *status) {
  *status = 0;
  if (!xh || !xh->srfA || !xh->srfB) return -1;
  const AG_MMBOX *a = ag_box(xh->srfA), *b = ag_box(xh->srfB);
  if (!a || !b) return -1;
  if (!ag_box_overlap_tol(a, b, xh->eps, 3)) return 1;
  const int made = ag_xss_bnd_pass(xh, 0, status);
  if (*status) return -1;
  if (made > 0) return 1;
  // The boundary pass's points keep their numbers; the engine's follow.
  ag_db_xss_psegs(&xh->pseg0);
  ag_db_xss_csegs(&xh->cseg0);
  AG_SSX_WORK work = {};
  work.srfA = xh->srfA;
  work.srfB = xh->srfB;
  work.tol = xh->eps;
  work.ftol = xh->ftol;
  int counter = ag_xss_3cv_max_id(xh);
  if (counter < 1) counter = 1;
  ag_xss_subdivide(work.srfA, work.srfB, hint, xh->eps, &work.treeA, &work.treeB, status);
  if (!*status && work.treeA && work.treeB) {
    ag_ssx_step1(&work, xh->eps, status);
    ag_xss_free_stack(&work.xcache);
    ag_ssx_step2(&work, xh, xh->eps, &counter, status);
    ag_ssx_step3(&work, xh->eps, &counter, status);
    ag_ssx_step4(&work, xh, xh->eps, &counter, status);
    // The refpts made so far are the boundary pass's and step 2's.
    AG_XSS_REFPT *pts = xh->refpt0;
    xh->refpt0 = nullptr;
    if (!*status) ag_xss_psegs_to_csegs(&work, xh, mode, status);
    if (xh->refpt0) ag_db_xss_refpts(&xh->refpt0);
    xh->refpt0 = pts;
    if (!*status && ag_xss_out_pts(xh, &work) < 0) *status = AG_SSX_NO_MEMORY;
  }
  ag_db_xss_segs(&work);
  return *status ? -1 : 1;
}
