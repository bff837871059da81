/* ag_bld_crv.cpp: curve records: empty curves, deletion, the box refresh
 * after an edit, recounting the ring and copying a curve into a new or a
 * given record.  Building curves from splines (which settles the form)
 * is with the joining operations. */
#include "ag_o_crv.h"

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

AG_CURVE *ag_crv_copy(const AG_CURVE *crv, AG_CURVE *target) {
  if (!crv) return nullptr;
  if (!target && crv->nbs == 1 && crv->bs0) return copy_of_one(crv);
  AG_CURVE *copy = target;
  if (copy) {
    copy->dim = crv->dim;
  } else if (!(copy = ag_bld_crv(crv->dim))) {
    return nullptr;
  }
  copy->form = crv->form;
  copy->nbs = 0;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next) {
    AG_SPLINE *piece = ag_bs_copy(x, nullptr, nullptr);
    if (!piece) {
      if (target) {
        ag_ob_ring_delete(&copy->bs0);
        copy->nbs = 0;
      } else {
        ag_db_crv(&copy);
      }
      return nullptr;
    }
    ag_crv_link_last(copy, piece);
  }
  copy->bs = copy->bs0;
  if (crv->box && copy->dim >= 1) {
    if (!copy->box) copy->box = ag_bld_mmbox(copy->dim);
    ag_box_copy(crv->box, copy->box, copy->dim);
  }
  return copy;
}
