/* ag_xss_work.cpp: the surface/surface engine's point records, the pair
 * class of a surface pair and the releases of the engine's work record.
 * The engine's steps that fill these records live elsewhere (ag/ssx). */
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_ssx.h"
#include "ag_o_ring.h"

AG_SSX_PT *ag_bld_ssx_pt(AG_SSX_PT *before) {
  AG_SSX_PT *p = (AG_SSX_PT *)ag_mem_zalloc(sizeof(AG_SSX_PT));
  if (!p) return nullptr;
  p->index = -1;
  p->offset = -1.0;
  ag_ring_link(p, before, (AG_SSX_PT *)nullptr);
  return p;
}

AG_SSX_PT *ag_ssx_pt_append(AG_SSX_PT **head) {
  if (!head) return nullptr;
  AG_SSX_PT *p = ag_bld_ssx_pt(*head);
  if (p && !*head) *head = p;
  return p;
}

AG_SSX_PT *ag_ssx_pt_add_to(AG_SSX_PCLASS *rec) {
  return rec ? ag_ssx_pt_append(&rec->pts) : nullptr;
}

static void copy_n(const double *from, double *to, int n) {
  if (from)
    memcpy(to, from, (size_t)n * sizeof(double));
  else
    memset(to, 0, (size_t)n * sizeof(double));
}

AG_SSX_PT *ag_bld_ssx_pt_data(AG_SSX_PT *before, int tag, int index, const double *P,
                              const double *Q, const double *D1, const double *D2,
                              const double *uvA, const double *uvB, const double *uvA0,
                              const double *uvB0) {
  AG_SSX_PT *p = ag_bld_ssx_pt(before);
  if (!p) return nullptr;
  p->tag = tag;
  p->index = index;
  copy_n(P, p->P, 3);
  copy_n(Q, p->Q, 3);
  copy_n(D1, p->D1, 3);
  copy_n(D2, p->D2, 3);
  copy_n(uvA, p->uvA, 2);
  copy_n(uvB, p->uvB, 2);
  copy_n(uvA0, p->uvA0, 2);
  copy_n(uvB0, p->uvB0, 2);
  p->same_dir = ag_v_dot(p->D1, p->D2, 3) > 0.0;
  p->offset = ag_v_dot_diff(p->Q, p->P, p->D1, 3);
  return p;
}

/* A zero-size 2D box at uv. */
static AG_MMBOX *point_box(const double *uv) {
  AG_MMBOX *b = ag_bld_mmbox(2);
  if (!b) return nullptr;
  ag_v_copy(uv, b->min, 2);
  ag_v_copy(uv, b->max, 2);
  return b;
}

int ag_ssx_patch_box(AG_SSX_PT *pt) {
  if (!pt) return 0;
  if (!pt->boxA && !(pt->boxA = point_box(pt->uvA))) return 0;
  if (!pt->boxB && !(pt->boxB = point_box(pt->uvB))) return 0;
  return 1;
}

int ag_ssx_pt_copy(const AG_SSX_PT *from, AG_SSX_PT *to) {
  if (!from || !to) return 0;
  to->index = from->index;
  ag_v_copy(from->P, to->P, 3);
  ag_v_copy(from->Q, to->Q, 3);
  ag_v_copy(from->D1, to->D1, 3);
  ag_v_copy(from->D2, to->D2, 3);
  ag_v_copy(from->uvA, to->uvA, 2);
  ag_v_copy(from->uvB, to->uvB, 2);
  ag_v_copy(from->uvA0, to->uvA0, 2);
  ag_v_copy(from->uvB0, to->uvB0, 2);
  to->same_dir = from->same_dir;
  to->offset = from->offset;
  // The source's boxes are made too (a record of the engine always has
  // them once it is copied), so that their corners can be taken over.
  if (!ag_ssx_patch_box(const_cast<AG_SSX_PT *>(from)) || !ag_ssx_patch_box(to)) return 0;
  ag_v_copy(from->boxA->min, to->boxA->min, 2);
  ag_v_copy(from->boxA->max, to->boxA->max, 2);
  ag_v_copy(from->boxB->min, to->boxB->min, 2);
  ag_v_copy(from->boxB->max, to->boxB->max, 2);
  return 1;
}

void ag_db_sbx_ring(AG_SSX_PT **first) {
  ag_ring_free(first, [](AG_SSX_PT **p) {
    ag_db_mmbox(&(*p)->boxA, 2);
    ag_db_mmbox(&(*p)->boxB, 2);
    ag_mem_free(p);
  });
}

void ag_xss_free_ring(AG_XSS_RNODE **first) {
  ag_ring_free(first, [](AG_XSS_RNODE **p) { ag_mem_free(p); });
}

/* 1 for the unordered pairs of analytic kinds the engine classifies
 * pairwise: a torus or a sphere with any analytic kind but the plane
 * pairs, cylinders and cones among themselves. */
static int pairwise_kind(int a, int b) {
  auto planar = [](int t) { return t == AG_SRF_PLANE || t == AG_SRF_PLNQUAD; };
  auto known = [&](int t) {
    return planar(t) || t == AG_SRF_CYLINDER || t == AG_SRF_CONE || t == AG_SRF_SPHERE ||
           t == AG_SRF_TORUS;
  };
  if (!known(a) || !known(b)) return 0;
  if (a == AG_SRF_TORUS || b == AG_SRF_TORUS) return 1;
  if (a == AG_SRF_SPHERE || b == AG_SRF_SPHERE) return 1;
  return !planar(a) && !planar(b);
}

AG_SSX_PCLASS *ag_ssx_pair_class(AG_SSX_WORK *work) {
  if (!work) return nullptr;
  if (work->pclass) return work->pclass;
  AG_SSX_PCLASS *rec = (AG_SSX_PCLASS *)ag_mem_zalloc(sizeof(AG_SSX_PCLASS));
  if (!rec) return nullptr;
  rec->mode = pairwise_kind(ag_srf_type(work->srfA), ag_srf_type(work->srfB)) ? 0 : -1;
  work->pclass = rec;
  return rec;
}

void ag_db_xss_pclass(AG_SSX_PCLASS **rec) {
  if (!rec || !*rec) return;
  ag_db_sbx_ring(&(*rec)->pts);
  ag_mem_free(rec);
}

/* End records and boundary points own nothing but themselves. */
template <typename T>
static void xss_free_plain(T **first) {
  ag_ring_free(first, [](T **p) { ag_mem_free(p); });
}

void ag_db_xss_pairs(AG_SBX_PAIR **first) {
  ag_ring_free(first, [](AG_SBX_PAIR **p) {
    xss_free_plain(&(*p)->ends);
    ag_db_sbx_ring(&(*p)->contacts);
    ag_xss_free_ring(&(*p)->ring3);
    xss_free_plain(&(*p)->bpts);
    ag_xss_free_ring(&(*p)->ring5);
    ag_mem_free(p);
  });
}

void ag_db_xss_groups(AG_SBX_PATCH **first) {
  ag_ring_free(first, [](AG_SBX_PATCH **p) {
    ag_db_xss_pairs(&(*p)->pairs);
    ag_mem_free(p);
  });
}

void ag_db_xss_segs(AG_SSX_WORK *work) {
  if (!work) return;
  ag_db_xss_groups(&work->patches);
  ag_sbx_tree_free(&work->treeA);
  ag_sbx_tree_free(&work->treeB);
  ag_xss_free_stack(&work->xcache);
  xss_free_plain(&work->ends);
  ag_db_xss_pclass(&work->pclass);
}
