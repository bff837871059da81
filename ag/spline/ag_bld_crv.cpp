/* ag_bld_crv.cpp: curve records: empty curves, deletion, the box refresh
 * after an edit, recounting the ring and copying a curve into a new or a
 * given record.  Building curves from splines (which settles the form)
 * is with the joining operations. */
#include "ag_o_crv.h"
#include "ag_bs_home.h"

AG_CURVE *ag_bld_crv(int dim) {
  AG_CURVE *crv = static_cast<AG_CURVE *>(ag_ob_new(AG_ID_CURVE));
  if (!crv) return nullptr;
  crv->dim = dim;
  if (dim >= 1 && !(crv->box = ag_bld_mmbox(dim))) {
    ag_ob_delete_as(&crv);
    return nullptr;
  }
  return crv;
}

int ag_db_crv(AG_CURVE **crv) { return ag_ob_delete_as(crv); }

int ag_crv_changed(AG_CURVE *crv) { return ag_box_update(crv); }

int ag_crv_count_bs(AG_CURVE *crv) {
  if (!crv) return 0;
  int count = 0;
  if (AG_SPLINE *first = crv->bs0) {
    const AG_SPLINE *x = first;
    do {
      count++;
      x = x->next;
    } while (x && x != first);
  }
  crv->nbs = count;
  return count;
}

/* A new copy of a curve of one spline: the curve in its copied spline's
 * curve slot, as a curve built from one spline has it (one allocation,
 * read in one sweep), or in a record of its own when the spline has no
 * free slot. */
static AG_CURVE *copy_of_one(const AG_CURVE *crv) {
  AG_SPLINE *piece = ag_bs_copy(crv->bs0, nullptr, nullptr);
  if (!piece) return nullptr;
  AG_CURVE *copy = ag_bs_curve_slot(piece);
  if (copy) {
    copy->dim = crv->dim;
    if (crv->dim >= 1 && !(copy->box = ag_bld_mmbox(crv->dim))) ag_crv_free_record(&copy);
  } else {
    copy = ag_bld_crv(crv->dim);
  }
  if (!copy) {
    ag_db_bs(&piece);
    return nullptr;
  }
  copy->form = crv->form;
  copy->nbs = 0;
  ag_crv_link_last(copy, piece);
  copy->bs = copy->bs0;
  if (crv->box && copy->dim >= 1) ag_box_copy(crv->box, copy->box, copy->dim);
  return copy;
}

/* A curve record for a copy with the given first piece: in the piece's
 * curve slot (read in one sweep with the pieces after it), or of its own
 * when the slot cannot be had.  Null when no record can be made. */
static AG_CURVE *record_before(AG_SPLINE *piece, int dim) {
  AG_CURVE *copy = ag_bs_curve_slot(piece);
  if (!copy) return ag_bld_crv(dim);
  copy->dim = dim;
  if (dim >= 1 && !(copy->box = ag_bld_mmbox(dim))) ag_crv_free_record(&copy);
  return copy;
}

AG_CURVE *ag_crv_copy(const AG_CURVE *crv, AG_CURVE *target) {
  if (!crv) return nullptr;
  if (!target && crv->nbs == 1 && crv->bs0) return copy_of_one(crv);
  // The pieces are copied first, all in one allocation, so that a new
  // record can take the first one's curve slot.
  AG_SPLINE *pieces = nullptr;
  if (crv->bs0 && crv->nbs >= 1 && !(pieces = ag_bs_copy_pieces(crv->bs0, crv->nbs))) {
    if (target) {
      ag_ob_ring_delete(&target->bs0);
      target->nbs = 0;
    }
    return nullptr;
  }
  AG_CURVE *copy = target;
  if (copy) {
    copy->dim = crv->dim;
  } else if (!(copy = pieces ? record_before(pieces, crv->dim) : ag_bld_crv(crv->dim))) {
    ag_ob_ring_delete(&pieces);
    return nullptr;
  }
  copy->form = crv->form;
  if (!copy->bs0) {
    copy->bs0 = pieces;
  } else if (pieces) {
    // Pieces a target already held stay in front of the copies.
    AG_SPLINE *last = copy->bs0->prev, *tail = pieces->prev;
    last->next = pieces;
    pieces->prev = last;
    tail->next = copy->bs0;
    copy->bs0->prev = tail;
  }
  copy->bs = copy->bs0;
  ag_crv_count_bs(copy);
  if (crv->box && copy->dim >= 1) {
    if (!copy->box) copy->box = ag_bld_mmbox(copy->dim);
    ag_box_copy(crv->box, copy->box, copy->dim);
  }
  return copy;
}
