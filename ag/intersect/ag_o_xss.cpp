/* ag_o_xss.cpp: the surface/surface result classes: AG_XSS_3D_HEADER
 * (id 23, the delivered curve, point and overlap lists) and
 * AG_XSS_HEADER (id 24, the working segment rings).  Both share their
 * surfaces; the records and their destroyers are in ag_xss_rec.cpp. */
#include "ag/ag.h"
#include "ag_o_ring.h"

// Implements two class records for the result of intersecting two surfaces: one holds finished
// lists of curves, points and overlaps, the other the rings of segments and reference points used
// while working. Each has its own set of static functions, gathered into a record that its
// register function places in the class table. In both, the surfaces are borrowed, so deleting,
// sizing and visiting pass over them, while the lists or rings belong to the header. The check and
// compare functions return 0 for success or an index into the message table beside them, so codes
// and texts must stay in step. Only the first class can be copied.
static AG_XSS_3D_HEADER *X3(AG_OB *ob) { return static_cast<AG_XSS_3D_HEADER *>(ob); }
static AG_XSS_HEADER *Xs(AG_OB *ob) { return static_cast<AG_XSS_HEADER *>(ob); }

/* A difference flag: 1 when the generic compare finds the objects apart. */
static int differ_ob(AG_OB *a, AG_OB *b) { return ag_compare(a, b) != 0; }
// Turns the equality test round so that, like differ_ob, nonzero means the values differ. n is the
// number of doubles compared.
static int differ_rel(const double *a, const double *b, int n) { return !ag_v_eq_rel(a, b, n); }
static int bad_ob(AG_OB *ob) { return ag_check(ob) != 0; }

/* ========================================================================
 * AG_XSS_3D_HEADER
 * ======================================================================== */

static const char *const kX3Check[] = {
    "0: 7 (number of valid AG_XSS_3D_HEADER ag_check() messages)",
    "1: The AG_XSS_3D_HEADER object class record is corrupt.",
    "2: ->srfA is bad",
    "3: ->srfB is bad",
    "4: ->x_crvs is bad",
    "5: ->x_pts is bad",
    "6: ->x_crvs_ov is bad",
    "7: ->ftol < 0.0",
};
// The position of each text is the code x3_compare returns for it; entry 0 states the highest
// code.
static const char *const kX3Compare[] = {
    "0: 6 (number of valid AG_XSS_3D_HEADER ag_compare() messages)",
    "1: different ->srfA values",
    "2: different ->srfB values",
    "3: different ->x_crvs values",
    "4: different ->x_xpts values",
    "5: different ->x_crvs_ov values",
    "6: different ->ftol values",
};
static const AG_MESSAGES kX3Messages = {kX3Check, kX3Compare};

static int x3_check(AG_OB *ob) {
  AG_XSS_3D_HEADER *h = X3(ob);
  if (ag_class_verify(h->rec, AG_ID_OB, "AG_XSS_3D_HEADER", sizeof(AG_XSS_3D_HEADER)))
    return 1;
  // A null surface or list is allowed in this header, so each field is checked only when present.
  // A header fresh from x3_new, with everything null and ftol zero, therefore passes these tests.
  if (h->srfA && bad_ob(h->srfA)) return 2;
  if (h->srfB && bad_ob(h->srfB)) return 3;
  if (h->x_crvs && bad_ob(h->x_crvs)) return 4;
  if (h->x_pts && bad_ob(h->x_pts)) return 5;
  if (h->x_crvs_ov && bad_ob(h->x_crvs_ov)) return 6;
  if (h->ftol < 0.0) return 7;
  return 0;
}

/* A null field of the first header matches anything. */
static int x3_compare(AG_OB *oa, AG_OB *ob) {
  // Because only a's fields are tested for null, the order of the arguments matters. If a has no
  // x_pts and b has some, that field is skipped; with the two swapped, the lists are compared and
  // code 4 can result.
  AG_XSS_3D_HEADER *a = X3(oa), *b = X3(ob);
  if (a->srfA && differ_ob(a->srfA, b->srfA)) return 1;
  if (a->srfB && differ_ob(a->srfB, b->srfB)) return 2;
  if (a->x_crvs && differ_ob(a->x_crvs, b->x_crvs)) return 3;
  if (a->x_pts && differ_ob(a->x_pts, b->x_pts)) return 4;
  if (a->x_crvs_ov && differ_ob(a->x_crvs_ov, b->x_crvs_ov)) return 5;
  // The tolerance is compared exactly, without the relative margin that xs_compare allows.
  return a->ftol != b->ftol ? 6 : 0;
}

static AG_OB *x3_new(void) {
  AG_XSS_3D_HEADER *h = (AG_XSS_3D_HEADER *)ag_mem_zalloc(sizeof(AG_XSS_3D_HEADER));
  // The id must be set at once, since it is how the generic calls find this class's functions.
  if (h) h->rec = AG_ID_XSS_3D_HEADER;
  return h;
}

/* The generic copy of a list that may be null; 0, or -1 when a present
 * list could not be copied. */
template <typename T>
static int copy_list(T *from, T **to) {
  *to = static_cast<T *>(ag_ob_copy(from));
  return (from && !*to) ? -1 : 0;
}

static AG_OB *x3_copy(AG_OB *ob) {
  const AG_XSS_3D_HEADER *h = X3(ob);
  AG_XSS_3D_HEADER *c = static_cast<AG_XSS_3D_HEADER *>(ag_ob_new(AG_ID_XSS_3D_HEADER));
  if (!c) return nullptr;
  // The copy refers to the same surfaces as the original, while the three lists are duplicated so
  // that each header can delete its own.
  c->srfA = h->srfA;
  c->srfB = h->srfB;
  c->ftol = h->ftol;
  // The first list that fails stops the chain. Lists not reached are still null from the zeroed
  // allocation, so the unfinished header can be deleted like any other, taking with it the lists
  // already copied.
  if (copy_list(h->x_crvs, &c->x_crvs) || copy_list(h->x_pts, &c->x_pts) ||
      copy_list(h->x_crvs_ov, &c->x_crvs_ov))
    ag_ob_delete_as(&c);
  // After a failed list copy this returns null, because x3_delete clears the pointer it is handed.
  return c;
}

static int x3_delete(AG_OB **ob) {
  AG_XSS_3D_HEADER *h = X3(*ob);
  // The surfaces are shared, so the pointers are dropped without deleting what they refer to.
  h->srfA = h->srfB = nullptr;
  int result = 0;
  // Each list is deleted whatever happened to the one before, and the header is freed in every
  // case. A result of -1 therefore reports trouble but leaves nothing for the caller to retry.
  if (ag_ob_delete_as(&h->x_crvs) != 0) result = -1;
  if (ag_ob_delete_as(&h->x_pts) != 0) result = -1;
  if (ag_ob_delete_as(&h->x_crvs_ov) != 0) result = -1;
  ag_mem_free(&h);
  *ob = nullptr;
  return result;
}

static int x3_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_XSS_3D_HEADER *h = X3(ob);
  ag_print_fmt("ssx header ponter:  " AG_ADDR_FMT "\n", ag_addr(h));
  ag_print_fmt("->ftol              %g\n", h->ftol);
  ag_print_fmt("->srfA              " AG_ADDR_FMT "\n", ag_addr(h->srfA));
  ag_print_fmt("->srfB              " AG_ADDR_FMT "\n", ag_addr(h->srfB));
  ag_print_fmt("->x_crvs            " AG_ADDR_FMT "  ( %d curves )\n", ag_addr(h->x_crvs),
               ag_ob_count(h->x_crvs));
  ag_print_fmt("->x_pts             " AG_ADDR_FMT "  ( %d points )\n", ag_addr(h->x_pts),
               ag_ob_count(h->x_pts));
  ag_print_fmt("->x_crvs_ov         " AG_ADDR_FMT "  ( %d curves )\n", ag_addr(h->x_crvs_ov),
               ag_ob_count(h->x_crvs_ov));
  if (level == 1) return 0;
  AG_OB *const parts[] = {h->srfA, h->srfB, h->x_crvs, h->x_pts, h->x_crvs_ov};
  // Two levels are taken off, so level 2 hands 0 to the parts and level 3 hands them 1.
  for (AG_OB *part : parts) ag_ob_print(part, level - 2);
  return 0;
}

/* x_crvs is a linear chain: a negative index or one past its end is null. */
static AG_OB *x3_sub(AG_OB *ob, int i) {
  const AG_XSS_3D_HEADER *h = X3(ob);
  if (!h->x_crvs || i < 0) return nullptr;
  const AG_CRVS *node = h->x_crvs->crvs0;
  // With three nodes, i = 2 steps twice and stops on the third, while i = 3 steps off the end and
  // leaves node null.
  for (; node && i > 0; i--) node = node->next;
  return node ? node->crv : nullptr;
}

static int x3_count(AG_OB *ob) {
  const AG_XSS_3D_HEADER *h = X3(ob);
  // Uses the count stored in the list instead of walking it, so whoever edits the chain must keep
  // n equal to its length for indexes 0 to n - 1 to work in x3_sub.
  return h->x_crvs ? h->x_crvs->n : 0;
}

// The surfaces are left out, since this header does not own them and their size would be counted
// again for each header that shares them.
static long x3_size(AG_OB *ob) {
  AG_XSS_3D_HEADER *h = X3(ob);
  return (long)sizeof(AG_XSS_3D_HEADER) + ag_ob_size(h->x_crvs) + ag_ob_size(h->x_pts) +
         ag_ob_size(h->x_crvs_ov);
}

static int x3_visit(AG_OB *ob) {
  AG_XSS_3D_HEADER *h = X3(ob);
  int result = 0;
  // Visits the owned lists in a fixed order: curves, points, then overlaps. A failure in one is
  // remembered as -1 and the others are still visited.
  AG_OB *const parts[] = {h->x_crvs, h->x_pts, h->x_crvs_ov};
  for (AG_OB *part : parts)
    if (ag_ob_visit(part) != 0) result = -1;
  return result;
}

// Reading and writing go to the shared refusing functions, and next, prev and owner_of to the null
// slot, as this header is not a member of any chain or owner. Slots not assigned stay null.
static constexpr AG_CLASS_RECORD make_x3_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_XSS_3D_HEADER";
  r.size = sizeof(AG_XSS_3D_HEADER);
  r.messages = &kX3Messages;
  r.ob.check = x3_check;
  r.ob.compare = x3_compare;
  r.ob.copy = x3_copy;
  r.ob.new_ob = x3_new;
  r.ob.delete_ob = x3_delete;
  r.ob.print = x3_print;
  r.ob.read = ag_xres_no_read;
  r.ob.write = ag_xres_no_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = x3_sub;
  r.ob.count_sub = x3_count;
  r.ob.mem_size = x3_size;
  r.ob.visit = x3_visit;
  return r;
}

static AG_CLASS_RECORD s_x3_record = make_x3_record();

// Completes the record with its parent before publishing its address. The static record itself
// sits in the table, so it must not be moved or released.
void ag_reg_xss_3d_header(AG_CLASS_RECORD **table) {
  s_x3_record.parent = AG_ID_OB;
  table[AG_ID_XSS_3D_HEADER] = &s_x3_record;
}

/* ========================================================================
 * AG_XSS_HEADER
 * ======================================================================== */

static const char *const kXsCheck[] = {
    "0: 11 (number of valid AG_XSS_HEADER ag_check() messages)",
    "1: The AG_XSS_HEADER object class record is corrupt.",
    "2: ->srfA is bad",
    "3: ->srfB is bad",
    "4: ->eps < 0.0",
    "5: ->ftol < 0",
    "6: ->cseg0 loop is corrupt",
    "7: cseg loop has a bad 3D curve",
    "8: cseg loop has a bad ->pcrvA",
    "9: cseg loop has a bac ->pcrvB",
    "10: pseg loop is corrupt",
    "11: refpt loop is corrupt",
};
// Codes 1 to 7 come from xs_compare itself, 8 to 18 from cseg_compare and 19 to 25 from
// refpt_compare. A new code needs its text at the same position and a new total in entry 0.
static const char *const kXsCompare[] = {
    "0: 25 (number of valid AG_XSS_HEADER ag_compare() messages)",
    "1: different ->srfA",
    "2: different ->srfB",
    "3: different ->eps",
    "4: different ->ftol",
    "5: different number of cseg's",
    "6: different number of pseg's",
    "7: different number of refpts's",
    "8: found csegs with different ->V_id0",
    "9: found csegs with different ->V_id1",
    "10: found csegs with different 3D curves",
    "11: found csegs with different ->pcrvA",
    "12: found csegs with different ->pcrvB",
    "13: found csegs with different ->tan0",
    "14: found csegs with different ->tan1",
    "15: found csegs with different ->lhsA",
    "16: found csegs with different ->rhsA",
    "17: found csegs with different ->lhsB",
    "18: found csegs with different ->rhsB",
    "19: found refpts with different ->V_id",
    "20: found refpts with different ->Va",
    "21: found refpts with different ->Vb",
    "22: found refpts with different ->pVa",
    "23: found refpts with different ->pVb",
    "24: found refpts with different ->dist",
    "25: found refpts with different ->ptype",
};
static const AG_MESSAGES kXsMessages = {kXsCheck, kXsCompare};

// Unlike x3_check, the surfaces and segment curves are handed to ag_check with no test for null
// first, so they are not treated as optional.
static int xs_check(AG_OB *ob) {
  AG_XSS_HEADER *h = Xs(ob);
  if (ag_class_verify(h->rec, AG_ID_OB, "AG_XSS_HEADER", sizeof(AG_XSS_HEADER))) return 1;
  if (bad_ob(h->srfA)) return 2;
  if (bad_ob(h->srfB)) return 3;
  if (h->eps < 0.0) return 4;
  if (h->ftol < 0.0) return 5;
  // Cseg by cseg: its links, then its three curves.
  for (AG_XSS_CSEG *c = h->cseg0; c; c = ag_ring_step(c, h->cseg0)) {
    // The links are tested before the loop steps on from this node, so a broken ring is reported
    // as 6 instead of being followed.
    if (!ag_ring_node_sound(c)) return 6;
    if (bad_ob(c->crv)) return 7;
    if (bad_ob(c->pcrvA)) return 8;
    if (bad_ob(c->pcrvB)) return 9;
  }
  // For these two rings only the linking is checked; the values inside their nodes are not looked
  // at.
  if (!ag_ring_sound(h->pseg0)) return 10;
  if (!ag_ring_sound(h->refpt0)) return 11;
  return 0;
}

// Returns the code of the first field that differs, or 0 when the pair matches. Vertex ids,
// tangency and side flags must match exactly, while the three curves go through the generic
// compare.
static int cseg_compare(const AG_XSS_CSEG *x, const AG_XSS_CSEG *y) {
  if (x->V_id0 != y->V_id0) return 8;
  if (x->V_id1 != y->V_id1) return 9;
  if (differ_ob(x->crv, y->crv)) return 10;
  if (differ_ob(x->pcrvA, y->pcrvA)) return 11;
  if (differ_ob(x->pcrvB, y->pcrvB)) return 12;
  if (x->tan0 != y->tan0) return 13;
  if (x->tan1 != y->tan1) return 14;
  if (x->lhsA != y->lhsA) return 15;
  if (x->rhsA != y->rhsA) return 16;
  if (x->lhsB != y->lhsB) return 17;
  if (x->rhsB != y->rhsB) return 18;
  return 0;
}

// Points, parameter pairs and the distance are compared with a relative margin, the ids and type
// exactly. The lengths passed are 3 for space points, 2 for parameter points and 1 for the single
// distance.
static int refpt_compare(const AG_XSS_REFPT *x, const AG_XSS_REFPT *y) {
  if (x->V_id != y->V_id) return 19;
  if (differ_rel(x->Va, y->Va, 3)) return 20;
  if (differ_rel(x->Vb, y->Vb, 3)) return 21;
  if (differ_rel(x->pVa, y->pVa, 2)) return 22;
  if (differ_rel(x->pVb, y->pVb, 2)) return 23;
  if (differ_rel(&x->dist, &y->dist, 1)) return 24;
  if (x->ptype != y->ptype) return 25;
  return 0;
}

static int xs_compare(AG_OB *oa, AG_OB *ob) {
  const AG_XSS_HEADER *a = Xs(oa), *b = Xs(ob);
  if (differ_ob(a->srfA, b->srfA)) return 1;
  if (differ_ob(a->srfB, b->srfB)) return 2;
  if (differ_rel(&a->eps, &b->eps, 1)) return 3;
  if (differ_rel(&a->ftol, &b->ftol, 1)) return 4;
  // The number passed in is the code for rings of different length. For rings of equal length, the
  // code comes from the function applied to each pair of nodes.
  int r = ag_ring_cmp(a->cseg0, b->cseg0, 5, cseg_compare);
  if (r) return r;
  // The node function always reports a match, so these rings can differ only in their number of
  // nodes; the point segments' contents have no codes of their own.
  r = ag_ring_cmp(a->pseg0, b->pseg0, 6, [](const AG_XSS_PSEG *, const AG_XSS_PSEG *) { return 0; });
  if (r) return r;
  return ag_ring_cmp(a->refpt0, b->refpt0, 7, refpt_compare);
}

static AG_OB *xs_new(void) {
  AG_XSS_HEADER *h = (AG_XSS_HEADER *)ag_mem_zalloc(sizeof(AG_XSS_HEADER));
  if (h) h->rec = AG_ID_XSS_HEADER;
  return h;
}

static int xs_delete(AG_OB **ob) {
  AG_XSS_HEADER *h = Xs(*ob);
  // Cleared before the data is destroyed, so that nothing called from here can reach the shared
  // surfaces through the header.
  h->srfA = h->srfB = nullptr;
  // Releases what the header holds, not the header itself, which is freed in the next step.
  ag_db_xss_data(h);
  ag_mem_free(&h);
  *ob = nullptr;
  return 0;
}

static int xs_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_XSS_HEADER *h = Xs(ob);
  ag_print_fmt("AG_XSS_SEGSHP:    " AG_ADDR_FMT "\n", ag_addr(h));
  ag_print_fmt("->srfA            " AG_ADDR_FMT "\n", ag_addr(h->srfA));
  ag_print_fmt("->srfB            " AG_ADDR_FMT "\n", ag_addr(h->srfB));
  ag_print_fmt("->eps             %g\n", h->eps);
  ag_print_fmt("->ftol            %g\n", h->ftol);
  ag_print_fmt("->pseg0           " AG_ADDR_FMT "\n", ag_addr(h->pseg0));
  ag_print_fmt("->cseg0           " AG_ADDR_FMT "\n", ag_addr(h->cseg0));
  ag_print_fmt("->refpt0          " AG_ADDR_FMT "\n", ag_addr(h->refpt0));
  ag_print_fmt("Number of psegs:  %d\n", ag_ring_count(h->pseg0));
  ag_print_fmt("Number of csegs:  %d\n", ag_ring_count(h->cseg0));
  ag_print_fmt("Number of refpts: %d\n", ag_ring_count(h->refpt0));
  if (level == 1) return 0;
  // One level is taken off here, where x3_print takes two, so level 2 already prints the surfaces
  // and curves at level 1.
  const int L = level - 1;
  const int result = ag_ob_print(h->srfA, L) != 0 ? -1 : 0;
  ag_print_fmt("\nSurface B\n");
  ag_ob_print(h->srfB, L);
  int i = 0;
  // This first pass lists the 3D curves alone; the second goes round the same ring again,
  // restarting the numbering, and adds both parameter-space curves to each segment.
  for (AG_XSS_CSEG *c = h->cseg0; c; c = ag_ring_step(c, h->cseg0), i++) {
    ag_print_fmt("\nCurve segment %d:\n", i);
    ag_ob_print(c->crv, L);
  }
  i = 0;
  for (AG_XSS_CSEG *c = h->cseg0; c; c = ag_ring_step(c, h->cseg0), i++) {
    ag_print_fmt("\nCurve segment %d:\n", i);
    ag_print_fmt("3D curve:\n");
    ag_ob_print(c->crv, L);
    ag_print_fmt("srfA parameter space curve:\n");
    ag_ob_print(c->pcrvA, L);
    ag_print_fmt("srfB parameter space curve:\n");
    ag_ob_print(c->pcrvB, L);
  }
  i = 0;
  for (const AG_XSS_REFPT *r = h->refpt0; r; r = ag_ring_step(r, h->refpt0), i++) {
    ag_print_fmt("\nReferenct Point %d:\n", i);
    ag_print_fmt("  Va = ( %g  %g  %g )\n", r->Va[0], r->Va[1], r->Va[2]);
    ag_print_fmt("  Vb = ( %g  %g  %g )\n", r->Vb[0], r->Vb[1], r->Vb[2]);
    ag_print_fmt("  |Va - Vb| = %g   ptype = %d\n", r->dist, r->ptype);
  }
  return result;
}

// Only the 3D curve of a segment counts as a sub-object; its parameter-space curves are not
// reachable by index. Counting starts at cseg0, and xs_count measures the same ring.
static AG_OB *xs_sub(AG_OB *ob, int i) {
  AG_XSS_CSEG *c = ag_ring_walk(Xs(ob)->cseg0, i);
  return c ? c->crv : nullptr;
}

static int xs_count(AG_OB *ob) { return ag_ring_count(Xs(ob)->cseg0); }

static long xs_size(AG_OB *ob) {
  const AG_XSS_HEADER *h = Xs(ob);
  long bytes = (long)sizeof(AG_XSS_HEADER);
  for (AG_XSS_CSEG *c = h->cseg0; c; c = ag_ring_step(c, h->cseg0))
    bytes += (long)sizeof(AG_XSS_CSEG) + ag_ob_size(c->crv) + ag_ob_size(c->pcrvA) +
             ag_ob_size(c->pcrvB);
  // Each point segment has its own ring of vertices. Two segments with 5 and 3 vertices add two
  // segment records and eight vertex records.
  for (const AG_XSS_PSEG *p = h->pseg0; p; p = ag_ring_step(p, h->pseg0))
    bytes += (long)sizeof(AG_XSS_PSEG) + (long)sizeof(AG_XSS_VTX) * ag_ring_count(p->vtx0);
  bytes += (long)sizeof(AG_XSS_REFPT) * ag_ring_count(h->refpt0);
  return bytes;
}

/* Each reference point as the midpoint of its two surface points, then
 * every segment's 3D curve (the parameter-space curves are not shown). */
static int xs_visit(AG_OB *ob) {
  AG_XSS_HEADER *h = Xs(ob);
  int result = 0;
  if (h->refpt0) {
    // One scratch point serves the whole loop, its coordinates overwritten for each reference
    // point, so a visitor must not keep hold of it. If it cannot be made, the function returns
    // before any curve is visited.
    AG_POINT *p = ag_bld_pnt(3, nullptr);
    if (!p) return -1;
    for (const AG_XSS_REFPT *r = h->refpt0; r; r = ag_ring_step(r, h->refpt0)) {
      // For Va = (0, 0, 0) and Vb = (0, 0, 2) the point visited is (0, 0, 1).
      ag_v_mid(r->Va, r->Vb, p->array, 3);
      if (ag_ob_visit(p) != 0) result = -1;
    }
    // The scratch point belongs to this function and to no ring, so it has to be deleted here,
    // after the last visit.
    ag_ob_delete_as(&p);
  }
  // The curves are visited even when a reference point failed; the earlier -1 is kept.
  for (AG_XSS_CSEG *c = h->cseg0; c; c = ag_ring_step(c, h->cseg0))
    if (ag_ob_visit(c->crv) != 0) result = -1;
  return result;
}

// Laid out like the record of the delivered header, except that the copy slot gives null, so code
// that needs a lasting result cannot get one by copying this class.
static constexpr AG_CLASS_RECORD make_xs_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_XSS_HEADER";
  r.size = sizeof(AG_XSS_HEADER);
  r.messages = &kXsMessages;
  r.ob.check = xs_check;
  r.ob.compare = xs_compare;
  r.ob.copy = ag_slot_null_ob;  // a working header is never copied
  r.ob.new_ob = xs_new;
  r.ob.delete_ob = xs_delete;
  r.ob.print = xs_print;
  r.ob.read = ag_xres_no_read;
  r.ob.write = ag_xres_no_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = xs_sub;
  r.ob.count_sub = xs_count;
  r.ob.mem_size = xs_size;
  r.ob.visit = xs_visit;
  return r;
}

static AG_CLASS_RECORD s_xs_record = make_xs_record();

// Must run before ag_ob_new is asked for this id, since the record in the table is what leads to
// xs_new.
void ag_reg_xss_header(AG_CLASS_RECORD **table) {
  s_xs_record.parent = AG_ID_OB;
  table[AG_ID_XSS_HEADER] = &s_xs_record;
}
