/* ag_ffx_rec.cpp: builders and destroyers of the face/face segment nodes,
 * the face-pair nodes and the cleared new-edge record of the curve/face
 * clipping.  The pair routines and the set-up use them; nothing here
 * computes geometry. */
#include "ag/ag.h"
#include "ag_o_ring.h"

#include <string.h>

AG_TEDL *ag_bld_ffxd_ring(void) {
  AG_TEDL *n = (AG_TEDL *)ag_mem_zalloc(sizeof(AG_TEDL));
  if (!n) return nullptr;
  n->next = n->prev = n;
  return n;
}

static void copy_or_zero(double *dst, const double *src, int n) {
  if (src)
    memcpy(dst, src, sizeof(double) * (size_t)n);
  else
    memset(dst, 0, sizeof(double) * (size_t)n);
}

AG_FFSEG *ag_bld_ffseg(AG_FFSEG *ring, int id0, int id1, const double P[3], const double T[3],
                       int code, int tan, const double uvA[2], const double uvB[2],
                       const double duvA[2], const double duvB[2], int revA, int revB,
                       AG_TEDGE *teA, AG_TEDGE *teB, double tA, double tB, int onA, int onB) {
  AG_FFSEG *s = (AG_FFSEG *)ag_mem_zalloc(sizeof(AG_FFSEG));
  if (!s) return nullptr;
  s->id0 = id0;
  s->id1 = id1;
  copy_or_zero(s->P, P, 3);
  copy_or_zero(s->T, T, 3);
  s->code = code;
  s->tan = tan;
  copy_or_zero(s->uvA, uvA, 2);
  copy_or_zero(s->uvB, uvB, 2);
  copy_or_zero(s->duvA, duvA, 2);
  copy_or_zero(s->duvB, duvB, 2);
  s->revA = revA;
  s->revB = revB;
  s->teA = teA;
  s->teB = teB;
  s->tA = tA;
  s->tB = tB;
  s->onA = onA;
  s->onB = onB;
  if (ring) {
    s->next = ring;
    s->prev = ring->prev;
    ring->prev->next = s;
    ring->prev = s;
  } else {
    s->next = s->prev = s;
  }
  return s;
}

void ag_db_ffseg_ring(AG_FFSEG **ring) {
  ag_ring_free(ring, [](AG_FFSEG **s) { ag_mem_free(s); });
}

AG_FFXD_NODE *ag_bld_ffx_link(AG_FFXD_NODE *at, AG_FACE *fA, AG_FACE *fB, AG_FFSEG *segs) {
  AG_FFXD_NODE *n = (AG_FFXD_NODE *)ag_mem_zalloc(sizeof(AG_FFXD_NODE));
  if (!n) return nullptr;
  n->fA = fA;
  n->fB = fB;
  n->segs = segs;
  if (at) {
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
  } else {
    n->next = n->prev = n;
  }
  return n;
}

int ag_db_ffxd_node(AG_FFXD_NODE **node) {
  if (!node || !*node) return 1;
  AG_FFXD_NODE *n = *node;
  if (n->next && n->next != n) {
    n->next->prev = n->prev;
    n->prev->next = n->next;
  }
  ag_db_ffseg_ring(&n->segs);
  ag_mem_free(node);
  return 0;
}
