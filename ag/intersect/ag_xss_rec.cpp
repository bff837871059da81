/* ag_xss_rec.cpp: the records of a surface/surface intersection: the
 * working header's segment, vertex and reference-point rings with their
 * builders and destroyers, and the builders of both headers.  The class
 * modules (ag_o_xss.cpp) free the rings through these. */
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_zero.h"
#include "ag_o_ring.h"

AG_XSS_HEADER *ag_bld_xssh(AG_SURFACE *srfA, AG_SURFACE *srfB, double eps, double ftol,
                           AG_XSS_PSEG *pseg0, AG_XSS_CSEG *cseg0, AG_XSS_REFPT *refpt0) {
  AG_XSS_HEADER *h = static_cast<AG_XSS_HEADER *>(ag_ob_new(AG_ID_XSS_HEADER));
  if (!h) return nullptr;
  h->srfA = srfA;
  h->srfB = srfB;
  h->eps = eps;
  h->ftol = ftol;
  h->pseg0 = pseg0;
  h->cseg0 = cseg0;
  h->refpt0 = refpt0;
  return h;
}

void ag_db_xss_data(AG_XSS_HEADER *xssh) {
  if (!xssh) return;
  ag_db_xss_psegs(&xssh->pseg0);
  ag_db_xss_csegs(&xssh->cseg0);
  ag_db_xss_refpts(&xssh->refpt0);
}

/* A zeroed node of type T linked before `before`; null when it cannot be
 * allocated. */
template <typename T>
static T *new_node(T *before) {
  T *n = (T *)ag_mem_zalloc(sizeof(T));
  if (n) ag_ring_link(n, before, (T *)nullptr);
  return n;
}

AG_XSS_PSEG *ag_bld_xss_pseg(AG_XSS_PSEG *before, AG_XSS_VTX *vtx0, AG_XSS_VTX *vtx1,
                             int lhsA, int rhsA, int lhsB, int rhsB) {
  AG_XSS_PSEG *n = new_node(before);
  if (!n) return nullptr;
  n->vtx0 = vtx0;
  n->vtx1 = vtx1;
  n->lhsA = lhsA;
  n->rhsA = rhsA;
  n->lhsB = lhsB;
  n->rhsB = rhsB;
  return n;
}

AG_XSS_CSEG *ag_bld_xss_cseg(AG_XSS_CSEG *before, int V_id0, int V_id1, AG_CURVE *crv,
                             AG_CURVE *pcrvA, AG_CURVE *pcrvB, int tan0, int tan1,
                             int lhsA, int rhsA, int lhsB, int rhsB) {
  AG_XSS_CSEG *n = new_node(before);
  if (!n) return nullptr;
  n->V_id0 = V_id0;
  n->V_id1 = V_id1;
  n->crv = crv;
  n->pcrvA = pcrvA;
  n->pcrvB = pcrvB;
  n->tan0 = tan0;
  n->tan1 = tan1;
  n->lhsA = lhsA;
  n->rhsA = rhsA;
  n->lhsB = lhsB;
  n->rhsB = rhsB;
  return n;
}

static void copy_or_keep(const double *from, double *to, int n) {
  if (from) memcpy(to, from, (size_t)n * sizeof(double));
}

AG_XSS_REFPT *ag_bld_xss_refpt(AG_XSS_REFPT *before, int V_id, const double *Va,
                               const double *Vb, const double *pVa, const double *pVb,
                               double dist, int ptype) {
  AG_XSS_REFPT *n = new_node(before);
  if (!n) return nullptr;
  n->V_id = V_id;
  copy_or_keep(Va, n->Va, 3);
  copy_or_keep(Vb, n->Vb, 3);
  copy_or_keep(pVa, n->pVa, 2);
  copy_or_keep(pVb, n->pVb, 2);
  n->dist = dist;
  n->ptype = ptype;
  return n;
}

void ag_db_xss_vtxs(AG_XSS_VTX **first) {
  ag_ring_free(first, [](AG_XSS_VTX **v) { ag_mem_free(v); });
}

/* The vertex ring from vtx0, and vtx1 on its own when a half-built pseg
 * never linked it to vtx0. */
static void free_pseg_vertices(AG_XSS_PSEG *p) {
  int met = !p->vtx1;
  for (const AG_XSS_VTX *v = p->vtx0; v && !met; v = ag_ring_step(v, p->vtx0))
    met = v == p->vtx1;
  ag_db_xss_vtxs(&p->vtx0);
  if (!met) ag_db_xss_vtxs(&p->vtx1);
  p->vtx1 = nullptr;
}

/* The ring of root records of a zero-set chain. */
static void free_pseg_roots(AG_XSS_PSEG *p) {
  ag_ring_free(&p->root0, [](AG_ZERO_ROOT **r) { ag_mem_free(r); });
  p->root1 = nullptr;
}

static void free_pseg(AG_XSS_PSEG **p) {
  free_pseg_vertices(*p);
  free_pseg_roots(*p);
  ag_mem_free(p);
}

static void free_cseg(AG_XSS_CSEG **c) {
  ag_ob_delete_as(&(*c)->crv);
  ag_ob_delete_as(&(*c)->pcrvA);
  ag_ob_delete_as(&(*c)->pcrvB);
  ag_mem_free(c);
}

static void free_refpt(AG_XSS_REFPT **r) { ag_mem_free(r); }

void ag_db_xss_pseg(AG_XSS_PSEG **node) {
  if (!node || !*node) return;
  ag_ring_unlink(*node);
  free_pseg(node);
}

void ag_db_xss_cseg(AG_XSS_CSEG **node) {
  if (!node || !*node) return;
  ag_ring_unlink(*node);
  free_cseg(node);
}

void ag_db_xss_refpt(AG_XSS_REFPT **node) {
  if (!node || !*node) return;
  ag_ring_unlink(*node);
  free_refpt(node);
}

void ag_db_xss_psegs(AG_XSS_PSEG **first) { ag_ring_free(first, free_pseg); }
void ag_db_xss_csegs(AG_XSS_CSEG **first) { ag_ring_free(first, free_cseg); }
void ag_db_xss_refpts(AG_XSS_REFPT **first) { ag_ring_free(first, free_refpt); }

/* The larger dimension of the two surfaces; 3 when either is missing. */
static int pair_dim(AG_SURFACE *a, AG_SURFACE *b) {
  if (!a || !b) return 3;
  const int da = ag_dim(a), db = ag_dim(b);
  return da > db ? da : db;
}

AG_XSS_3D_HEADER *ag_bld_xss3dh(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CRVS_LIST *x_crvs,
                                AG_CP_LIST *x_pts, AG_CRVS_LIST *x_crvs_ov, double ftol) {
  AG_XSS_3D_HEADER *h = static_cast<AG_XSS_3D_HEADER *>(ag_ob_new(AG_ID_XSS_3D_HEADER));
  if (!h) return nullptr;
  AG_CRVS_LIST *crvs = x_crvs ? x_crvs : ag_bld_crvl(nullptr);
  AG_CP_LIST *pts = x_pts ? x_pts : ag_bld_cpl(nullptr, nullptr, 0, pair_dim(srfA, srfB));
  AG_CRVS_LIST *ov = x_crvs_ov ? x_crvs_ov : ag_bld_crvl(nullptr);
  if (!crvs || !pts || !ov) {
    // Only what was made here goes; the caller keeps the lists it gave.
    if (crvs != x_crvs) ag_ob_delete_as(&crvs);
    if (pts != x_pts) ag_ob_delete_as(&pts);
    if (ov != x_crvs_ov) ag_ob_delete_as(&ov);
    ag_ob_delete_as(&h);
    return nullptr;
  }
  h->srfA = srfA;
  h->srfB = srfB;
  h->ftol = ftol;
  h->x_crvs = crvs;
  h->x_pts = pts;
  h->x_crvs_ov = ov;
  return h;
}

int ag_db_xss3dh(AG_XSS_3D_HEADER **xssh) { return ag_ob_delete_as(xssh); }
