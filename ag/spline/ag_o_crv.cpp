/* ag_o_crv.cpp: the AG_CURVE class module (id 12): the class record, the
 * check with its 14 messages, the compare with its 9, copy, delete, print,
 * the stream form and the memory size.  The geometric and parameter slots
 * are in ag_o_crv_geo.cpp; curve records and copies in ag_bld_crv.cpp. */
#include <math.h>

#include "ag_o_crv.h"

// Implements the object behaviour of a curve built from spline pieces in a doubly linked ring: bs0
// is the first piece, bs0->prev the last, nbs the count and bs a cursor into the ring. The
// functions are gathered in a class record, which ag_reg_curve puts in the class table. Copying
// and reading both start from an empty curve and grow it through ag_crv_link_last, which keeps
// links and count in step. Check and compare return an index into the message tables, 0 meaning no
// finding, and may move bs to the piece at fault.
static const char *const kCheckMessages[] = {
    "0: 14 (number of valid AG_CURVE ag_check() messages)",
    "1: AG_CURVE object class record is corrupt.",
    "2: ->bs0 is NULL.",
    "3: ->nbs < 1.",
    "4: ->form < -1 or ->form > 2.",
    "5: ->bs0->prev is NULL.",
    "6: ->bs0->prev->next != ->bs0.",
    "7: Unable to determine curve's domain.",
    "8: ->bs0 is a corrupt bspline.",
    "9: ->bs0->prev is a corrupt bspline.",
    "10: ->bs is a corrupt bspline.",
    "11: ->dim != ->bs->dim.",
    "12: Neighboring bsplines not continuously parametrized.",
    "13: Curve does not contain a loop of ->nbs bsplines.",
    "14: ->bs does not point to a bspline in curve's loop.",
};
// ag_crv_compare returns positions in this table, so entries and return values must be renumbered
// together.
static const char *const kCompareMessages[] = {
    "0: 9 (number of valid AG_CURVE ag_compare() messages)",
    "1: Different ->dim values.",
    "2: Different ->form values.",
    "3: Different ->nbs values.",
    "4: Curves have negative ->nbs values.",
    "5: Different ->bs0 bsplines.",
    "6: Different ->bs0->prev bsplines.",
    "7: Different -bs bsplines.",
    "8: Curves do not have loops of ->nbs bsplines.",
    "9: Curves have different bounding boxes",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* ------------------------------------------------------------------------
 * Check
 * ------------------------------------------------------------------------ */

/* The start or end knot of a piece; false when it is missing. */
static bool piece_end(const AG_SPLINE *bs, int end, double *t) {
  // A null node or knot is reported instead of followed, which lets ag_crv_check answer 7.
  const AG_CNODE *x = end ? bs->noden : bs->node0;
  if (!x || !x->t) return false;
  *t = *x->t;
  return true;
}

int ag_crv_check(AG_OB *ob) {
  AG_CURVE *crv = Crv(ob);
  if (ag_class_verify(crv->rec, AG_ID_POB1, "AG_CURVE", sizeof(AG_CURVE))) return 1;
  if (!crv->bs0) return 2;
  if (crv->nbs < 1) return 3;
  if (crv->form < -1 || crv->form > 2) return 4;
  // The last piece is found through bs0->prev without a walk, and its link back to bs0 is tested
  // before the loop relies on the ring.
  AG_SPLINE *const first = crv->bs0, *const last = first->prev;
  if (!last) return 5;
  if (last->next != first) return 6;
  // Joints exist from two pieces on, and a curve of form -1 has no domain to measure them against.
  const bool continuous = crv->nbs > 1 && crv->form >= 0;
  double dom[2] = {0.0, 0.0};
  if (continuous && ag_crv_domain_slot(crv, dom) != 0) return 7;
  const double L = dom[1] - dom[0];
  // The tolerance grows with the domain but has a floor: a length of 50 gives 50 * ag_zero_10, a
  // length of 0.2 gives ag_zero_10 itself.
  const double tol = ag_zero_10 * (L > 1.0 ? L : 1.0);
  AG_SPLINE *x = first;
  for (int i = 0; i < crv->nbs; i++, x = x->next) {
    // Meeting bs0 early means the ring is too short: with nbs 3 and two pieces, x is back at first
    // when i is 2.
    if (!x || (i > 0 && x == first)) return 13;
    if (ag_check(x) != 0) {
      if (x == first) return 8;
      if (x == last) return 9;
      // The cursor is left on the corrupt middle piece so that a caller can find it; the first and
      // last pieces have codes of their own.
      crv->bs = x;
      return 10;
    }
    if (ag_dim(x) != crv->dim) {
      crv->bs = x;
      return 11;
    }
    if (continuous && i > 0) {
      double s0, e0;
      if (!piece_end(x, 0, &s0) || !piece_end(x->prev, 1, &e0)) return 7;
      if (fabs(s0 - e0) > tol) return 12;
    }
  }
  // After nbs steps the walk must be back at bs0; a ring of four pieces with nbs 3 stops on the
  // fourth and fails here.
  if (x != first) return 13;
  // A null cursor is accepted, but a set one must lie in this ring, because piece_at starts its
  // search from it.
  if (crv->bs) {
    const AG_SPLINE *y = first;
    int found = 0;
    for (int i = 0; i < crv->nbs && !found; i++, y = y->next) found = y == crv->bs;
    if (!found) return 14;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Compare
 * ------------------------------------------------------------------------ */

int ag_crv_compare(AG_OB *oa, AG_OB *ob) {
  AG_CURVE *a = Crv(oa), *b = Crv(ob);
  if (a->dim != b->dim) return 1;
  if (a->form != b->form) return 2;
  if (a->nbs != b->nbs) return 3;
  if (a->nbs < 0) return 4;
  if (a->nbs > 0) {
    if (!a->bs0 || !b->bs0) return 8;
    // The two end pieces are compared before the middle ones, so curves that differ in several
    // places report 5 or 6 ahead of 7.
    if (ag_compare(a->bs0, b->bs0) != 0) return 5;
    if (a->nbs > 1) {
      if (!a->bs0->prev || !b->bs0->prev) return 8;
      if (ag_compare(a->bs0->prev, b->bs0->prev) != 0) return 6;
    }
    AG_SPLINE *x = a->bs0, *y = b->bs0;
    for (int i = 1; i < a->nbs; i++) {
      x = x->next;
      y = y->next;
      if (!x || !y) return 8;
      // The last piece was compared above and is visited just to prove the links exist: with nbs
      // 4, pieces 1 and 2 are compared and piece 3 is not.
      if (i < a->nbs - 1 && ag_compare(x, y) != 0) {
        a->bs = x;
        b->bs = y;
        return 7;
      }
    }
  }
  if (ag_box_compare(a->box, b->box, a->dim)) return 9;
  return 0;
}

/* ------------------------------------------------------------------------
 * New, copy and delete
 * ------------------------------------------------------------------------ */

static AG_OB *crv_new(void) {
  // Zeroed memory is already the empty curve that ag_crv_link_last expects, with bs0 null and nbs
  // 0.
  AG_CURVE *crv = (AG_CURVE *)ag_mem_zalloc(sizeof(AG_CURVE));
  if (!crv) return nullptr;
  crv->rec = AG_ID_CURVE;
  return crv;
}

static AG_OB *crv_copy(AG_OB *ob) {
  const AG_CURVE *crv = Crv(ob);
  if (crv->nbs < 1 || crv->dim < 1) return nullptr;
  AG_CURVE *copy = static_cast<AG_CURVE *>(ag_ob_new(AG_ID_CURVE));
  if (!copy) return nullptr;
  // nbs is left at 0 here because ag_crv_link_last counts the pieces as they arrive; setting it as
  // well would double it. The owner is not carried over.
  copy->dim = crv->dim;
  copy->form = crv->form;
  bool ok = true;
  if (crv->box) {
    copy->box = ag_bld_mmbox(crv->dim);
    if (copy->box)
      ag_box_copy(crv->box, copy->box, crv->dim);
    else
      ok = false;
  }
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; ok && i < crv->nbs; i++, x = x->next) {
    AG_SPLINE *piece = x ? static_cast<AG_SPLINE *>(ag_ob_copy(x)) : nullptr;
    if (!piece) {
      ok = false;
      break;
    }
    ag_crv_link_last(copy, piece);
  }
  if (!ok) {
    // The pieces linked so far form a closed ring with a matching count, so the ordinary delete
    // can release the partial copy.
    ag_ob_delete_as(&copy);
    return nullptr;
  }
  // The cursor has to point into the copy's own ring, so it restarts at bs0 instead of taking the
  // source's pointer.
  copy->bs = copy->bs0;
  return copy;
}

static int crv_delete(AG_OB **ob) {
  AG_CURVE *crv = Crv(*ob);
  // The box goes first, while the record that holds its dimension still exists.
  ag_db_mmbox(&crv->box, crv->dim);
  const int result = ag_ob_ring_delete(&crv->bs0);
  crv->bs = nullptr;
  ag_crv_free_record(&crv);
  *ob = nullptr;
  return result;
}

/* ------------------------------------------------------------------------
 * Print
 * ------------------------------------------------------------------------ */

int ag_crv_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_CURVE *crv = Crv(ob);
  ag_print_fmt("curve pointer: " AG_ADDR_FMT "\n", ag_addr(crv));
  ag_print_fmt("->owner        " AG_ADDR_FMT "\n", ag_addr(crv->owner));
  ag_print_fmt("->dim          %d\n", crv->dim);
  ag_print_fmt("->form         %d\n", crv->form);
  ag_print_fmt("->nbs          %d\n", crv->nbs);
  ag_print_fmt("->bs0          " AG_ADDR_FMT "\n", ag_addr(crv->bs0));
  ag_print_fmt("->bs           " AG_ADDR_FMT "\n", ag_addr(crv->bs));
  // Level 1 ends with the curve's own fields. From level 2 on the box and the pieces follow, the
  // pieces one level lower.
  if (level == 1) return 0;
  ag_box_print(crv->box, crv->dim);
  if (!crv->bs0 || crv->nbs < 1) return -1;
  int result = 0;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, x = x->next) {
    if (!x) return -1;
    if (ag_ob_print(x, level - 1) != 0) result = -1;
  }
  return result;
}

/* ------------------------------------------------------------------------
 * Stream
 * ------------------------------------------------------------------------ */

int ag_crv_write(AG_OB *ob, void *stream) {
  const AG_CURVE *crv = Crv(ob);
  if (crv->dim < 1 || crv->nbs < 0 || !crv->bs0 || crv->form < -1 || crv->form > 2)
    return -1;
  // ag_crv_read depends on this order: dim, form, nbs, the pieces from bs0 on, then the box.
  if (ag_write_int(crv->dim, stream) != 0 || ag_write_int(crv->form, stream) != 0 ||
      ag_write_int(crv->nbs, stream) != 0)
    return -1;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, x = x->next)
    if (!x || ag_ob_write(x, stream) != 0) return -1;
  return ag_box_write(crv->box, crv->dim, stream) != 0 ? -1 : 0;
}

int ag_crv_read(void *stream, AG_OB *ob) {
  AG_CURVE *crv = Crv(ob);
  int dim = 0, form = 0, nbs = 0;
  if (ag_read_int(&dim, stream) != 0 || ag_read_int(&form, stream) != 0 ||
      ag_read_int(&nbs, stream) != 0)
    return -1;
  // The header is judged before anything is stored, so a bad one leaves the curve as it was.
  if (dim < 1 || dim > AG_BS_MAX_DIM || form < -1 || form > 2 || nbs < 1) return -1;
  crv->dim = dim;
  crv->form = form;
  // One piece at a time, each linked in at once so that a failure leaves
  // the generic reader a curve it can delete.
  for (int i = 0; i < nbs; i++) {
    AG_OB *piece = ag_ob_read(stream);
    if (!piece) return -1;
    // The stream may hold an object of another class, so the class is tested before the cast. A
    // refused piece is not linked yet and has to be deleted here.
    if (piece->rec != AG_ID_SPLINE || ag_dim(piece) != dim) {
      ag_ob_delete(&piece);
      return -1;
    }
    ag_crv_link_last(crv, static_cast<AG_SPLINE *>(piece));
  }
  crv->bs = crv->bs0;
  return ag_box_read_dim(stream, dim, &crv->box);
}

/* ------------------------------------------------------------------------
 * Object slots and the class record
 * ------------------------------------------------------------------------ */

void ag_crv_link_last(AG_CURVE *crv, AG_SPLINE *bs) {
  // Earlier links of bs are overwritten, so it must not still belong to another ring. For an empty
  // curve these self links are the finished ring.
  bs->next = bs->prev = bs;
  if (AG_SPLINE *first = crv->bs0) {
    AG_SPLINE *last = first->prev;
    bs->prev = last;
    bs->next = first;
    // With A and B in the ring and C added, B->next and A->prev become C, while C leads back to B
    // and on to A.
    last->next = bs;
    first->prev = bs;
  } else {
    crv->bs0 = bs;
  }
  crv->nbs++;
}

static AG_OB *crv_owner(AG_OB *ob) { return Crv(ob)->owner; }

static AG_OB *crv_sub(AG_OB *ob, int i) {
  // The index wraps round the ring in both directions: with three pieces, 3 gives bs0 again, 4 the
  // second piece and -1 the last.
  AG_SPLINE *x = Crv(ob)->bs0;
  for (; x && i > 0; i--) x = x->next;
  for (; x && i < 0; i++) x = x->prev;
  return x;
}

static int crv_count(AG_OB *ob) { return Crv(ob)->nbs; }

static long crv_mem_size(AG_OB *ob) {
  const AG_CURVE *crv = Crv(ob);
  long bytes = (long)sizeof(AG_CURVE) + ag_box_bytes(crv->box, crv->dim);
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next) bytes += ag_ob_size(x);
  return bytes;
}

static int crv_visit(AG_OB *ob) {
  const AG_CURVE *crv = Crv(ob);
  int result = 0;
  AG_SPLINE *x = crv->bs0;
  // The ring has no null end, so nbs is what stops the walk; a failing piece does not keep the
  // rest from being visited.
  for (int i = 0; x && i < crv->nbs; i++, x = x->next)
    if (ag_ob_visit(x) != 0) result = -1;
  return result;
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_CURVE";
  r.size = sizeof(AG_CURVE);
  r.messages = &kMessages;
  r.ob.check = ag_crv_check;
  r.ob.compare = ag_crv_compare;
  r.ob.copy = crv_copy;
  r.ob.new_ob = crv_new;
  r.ob.delete_ob = crv_delete;
  r.ob.print = ag_crv_print;
  r.ob.read = ag_crv_read;
  r.ob.write = ag_crv_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = crv_owner;
  r.ob.sub_ob = crv_sub;
  r.ob.count_sub = crv_count;
  r.ob.mem_size = crv_mem_size;
  r.ob.visit = crv_visit;
  ag_crv_geo_slots(&r);
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_curve(AG_CLASS_RECORD **table) {
  // The parent is filled in at registration, so the record cannot be const. The table receives the
  // address of static storage, which stays valid for the whole run.
  s_record.parent = AG_ID_POB1;
  table[AG_ID_CURVE] = &s_record;
}
