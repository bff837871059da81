/* ag_te_newseg_loop.cpp: the face pairs of two shells intersected one by
 * one with the face/face main step, each pair's new tedges filed under its
 * two faces and then chained per face.  The records and the chaining are
 * in ag_te_newseg.cpp. */
#include "ag/ag.h"
#include "ag/ag_sh_segs.h"
#include "ag/ag_xff.h"
#include "ag/ag_xff_split.h"

namespace {

/* Frees a ring of entries with their tedges. */
void nsl_free_ring(AG_TEDL **ring) { ag_db_tedl_ring(ring); }

/* Files one face's result ring under its node of *list; the ring is freed
 * when no node can be had.  0; -1 then. */
int nsl_file(AG_FACE *face, AG_TEDL **ring, AG_FACE_TEDLS **list) {
  if (!*ring) return 0;
  AG_FACE_TEDLS *node = ag_face_tedls_node(face, list);
  if (!node || ag_face_tedls_add(ring, node) != 0) {
    nsl_free_ring(ring);
    return -1;
  }
  return 0;
}

/* A pair of new tedges (A's entry a, B's twin entry b) that bounds
 * nothing: each face lies on one side of the other surface on both sides
 * of it, as along a line where the surfaces touch, so no piece of either
 * face is kept or dropped up to it. */
bool nsl_bounds_nothing(const AG_TEDL *a, const AG_TEDL *b) {
  return a->lhs == a->rhs && b->lhs == b->rhs;
}

/* Drops from a pair's two rings (paired by position) the pairs that
 * bound nothing. */
void nsl_drop_idle(AG_TEDL **ra, AG_TEDL **rb) {
  if (!*ra || !*rb) return;
  int n = 0;
  for (AG_TEDL *a = *ra; a; a = a->next == *ra ? nullptr : a->next) n++;
  AG_TEDL *a = *ra, *b = *rb;
  for (int i = 0; i < n && a && b; i++) {
    AG_TEDL *na = a->next == a ? nullptr : a->next, *nb = b->next == b ? nullptr : b->next;
    if (nsl_bounds_nothing(a, b)) {
      if (*ra == a) *ra = na;
      if (*rb == b) *rb = nb;
      if (a->te) a->te->twin = nullptr;
      if (b->te) b->te->twin = nullptr;
      ag_db_tedl(&b);
      ag_db_tedl(&a);
    }
    a = na;
    b = nb;
  }
}

}  // namespace

void ag_te_newseg(AG_SHELL *A, AG_SHELL *B, AG_FFX_HOLDER *holder, int *counter, double tol,
                  AG_FACE_TEDLS **listA, AG_FACE_TEDLS **listB, int *status) {
  *listA = *listB = nullptr;
  ag_sh_segs_where_reset();
  if (!A || !B || !A->f || !B->f) return;
  const double T = AG_TE_NEWSEG_BOX_TOLS * ag_zero_6;
  AG_FACE *fa0 = A->f;
  for (AG_FACE *fa = fa0; fa; fa = fa->next == fa0 ? nullptr : fa->next) {
    AG_FACE *fb0 = B->f;
    for (AG_FACE *fb = fb0; fb; fb = fb->next == fb0 ? nullptr : fb->next) {
      AG_MMBOX *ba = ag_box(fa), *bb = ag_box(fb);
      if (!ba || !bb || !ag_box_overlap_tol(ba, bb, T, 3)) continue;
      ag_sh_segs_where_pair(fa, fb);
      AG_FFXD_NODE *node = ag_ffx_pair_node(fa, fb, holder);
      if (!node) {
        *status = 1;
        return;
      }
      AG_TEDL *ra = nullptr, *rb = nullptr;
      ag_xff_main(counter, node, tol, &ra, &rb, status);
      if (*status) {
        nsl_free_ring(&ra);
        nsl_free_ring(&rb);
        return;
      }
      if (!ag_tick(AG_TE_NEWSEG_TICK)) {
        nsl_free_ring(&ra);
        nsl_free_ring(&rb);
        *status = 1;
        return;
      }
      nsl_drop_idle(&ra, &rb);
      // A pair's entries are paired by position: once filed per face the
      // pairing is no longer needed, the twins link the two sides.
      if (nsl_file(fa, &ra, listA) != 0 || nsl_file(fb, &rb, listB) != 0) {
        nsl_free_ring(&rb);
        *status = 1;
        return;
      }
    }
  }
  if (ag_face_tedls_chain(*listA) != 0 || ag_face_tedls_chain(*listB) != 0) *status = 1;
}
