/* ag_box_sh.cpp: the boxes of the topology above surfaces: a face's box
 * from its surface's (the untrimmed bound), a loop's parameter-space box
 * from its edges' parameter curves, a shell's from its faces' and an
 * assembly's from the first shell of each part.  Each walks its ring once;
 * records whose box cannot be had are left out of the union. */
#include "ag_o_srf.h"
#include "ag_o_topo.h"

/* Widens box by b strictly: a smaller minimum or a larger maximum wins. */
static void widen(AG_MMBOX *box, const AG_MMBOX *b, int n) {
  for (int c = 0; c < n; c++) {
    if (b->min[c] < box->min[c]) box->min[c] = b->min[c];
    if (b->max[c] > box->max[c]) box->max[c] = b->max[c];
  }
}

/* Unites into *box (made with n coordinates when missing) the boxes that
 * each member gives; the box is left empty when none does. */
template <typename T, typename Get>
static void ring_box(AG_MMBOX **box, int n, T *head, Get get) {
  if (!*box && !(*box = ag_bld_mmbox(n))) return;
  bool first = true;
  ag_ring_each(head, [&](T *x) {
    const AG_MMBOX *b = get(x);
    if (!b || b->max[0] < b->min[0]) return 0;
    if (first) ag_box_copy(b, *box, n);
    else widen(*box, b, n);
    first = false;
    return 0;
  });
  if (first) ag_box_empty(*box);
}

void ag_face_box_from_srf(AG_FACE *face) {
  if (!face || !face->srf) return;
  if (!face->box && !(face->box = ag_bld_mmbox(3))) return;
  // The surface's box, made from its net when it has none.
  const AG_MMBOX *b = ag_box(face->srf);
  const int d = face->srf->dim < 3 ? face->srf->dim : 3;
  if (!b || d < 1) {
    ag_box_empty(face->box);
    return;
  }
  for (int c = 0; c < 3; c++) {
    face->box->min[c] = c < d ? b->min[c] : 0.0;
    face->box->max[c] = c < d ? b->max[c] : 0.0;
  }
}

void ag_bnd_set_box(AG_BOUNDARY *bnd) {
  if (!bnd) return;
  ag_ring_each(bnd->te0, [bnd](AG_TEDGE *te) {
    te->owner = bnd;
    return 0;
  });
  ring_box(&bnd->box, 2, bnd->te0,
           [](AG_TEDGE *te) { return te->pedge ? ag_box(te->pedge) : nullptr; });
}

void ag_sh_box_faces(AG_SHELL *sh) {
  if (!sh) return;
  ring_box(&sh->box, 3, sh->f, [](AG_FACE *face) { return ag_box(face); });
}

void ag_asy_set_box(AG_ASSEMBLY *asy) {
  if (!asy) return;
  ring_box(&asy->box, 3, asy->part0,
           [](AG_PART *part) { return part->oshell ? ag_box(part->oshell) : nullptr; });
}
