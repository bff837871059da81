/* ag_face_rmbnd.cpp: the removal of one boundary loop from a face: a hole
 * is unlinked, the outer loop replaced by the loop of the surface's whole
 * domain.  Every check runs before the face is touched, so a refusal
 * leaves it exactly as it was; the removed loop goes to the caller. */
#include "ag/ag.h"
#include "ag/ag_brep_pieces.h"

/* The refusal code of the loop's edges: each twin must lie in this same
 * loop (a seam inside the loop), not in another loop or none. */
static int rmbnd_edges(const AG_BOUNDARY *bnd) {
  const AG_TEDGE *te = bnd->te0;
  if (!te) return AG_RMBND_NO_TEDGES;
  do {
    if (te->twin) {
      if (!te->twin->owner) return AG_RMBND_TWIN_LOOSE;
      if (te->twin->owner != bnd) return AG_RMBND_SHARED;
    }
    te = te->next;
  } while (te && te != bnd->te0);
  return 0;
}

/* The loop taken out of every ring: a ring of itself without owner. */
static void rmbnd_detach(AG_BOUNDARY *bnd) {
  bnd->next = bnd->prev = bnd;
  bnd->owner = nullptr;
}

int ag_face_remove_boundary(AG_BOUNDARY *bnd) {
  if (!bnd) return AG_RMBND_NULL;
  AG_FACE *face = bnd->owner;
  if (!face) return AG_RMBND_NO_FACE;
  const bool first = face->ob == bnd;
  if (bnd->btype == 0 && !first) return AG_RMBND_OUTER_NOT_FIRST;
  if (bnd->btype != 0 && first) return AG_RMBND_INNER_FIRST;
  if (const int code = rmbnd_edges(bnd)) return code;
  const bool alone = !bnd->next || bnd->next == bnd;
  if (!first) {
    if (alone) return AG_RMBND_LONE_INNER;
    bnd->prev->next = bnd->next;
    bnd->next->prev = bnd->prev;
    rmbnd_detach(bnd);
    return 0;
  }
  AG_BOUNDARY *outer = ag_bnd_srf_domain(face->srf, 1);
  if (!outer) return AG_RMBND_DOMAIN_FAILED;
  if (!alone) {
    outer->next = bnd->next;
    outer->prev = bnd->prev;
    bnd->prev->next = outer;
    bnd->next->prev = outer;
  }
  outer->owner = face;
  outer->btype = 0;
  face->ob = outer;
  rmbnd_detach(bnd);
  return 0;
}
