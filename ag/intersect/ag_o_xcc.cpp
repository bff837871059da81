/* ag_o_xcc.cpp: the point-ring result classes: AG_XCC_HEADER (id 14, the
 * meeting points of two curves) and AG_XCS_HEADER (id 22, the points of a
 * curve and a surface).  The headers share their curves and surface and own
 * their point rings; they are never stored in a stream. */
#include <math.h>

#include "ag/ag.h"
#include "ag_o_ring.h"

// Supplies the class records through which generic object calls reach the curve/curve and
// curve/surface result headers. ag_reg_xcc_header and ag_reg_xcs_header put the records into the
// class table, and their slots lead to the check, compare, copy, delete, print, size and visit
// functions here. Both classes copy and delete through one pair of templates that take the
// differing members as member pointers. Compare functions settle the header fields and ring
// lengths first and then go point by point, answering with the number of a message in the class's
// table.
static AG_XCC_HEADER *Xcc(AG_OB *ob) { return static_cast<AG_XCC_HEADER *>(ob); }
static AG_XCS_HEADER *Xcs(AG_OB *ob) { return static_cast<AG_XCS_HEADER *>(ob); }

/* Relative equality as a difference flag: 1 when a and b differ. */
static int differ_rel(const double *a, const double *b, int n) { return !ag_v_eq_rel(a, b, n); }

/* Visits p with its coordinates pointed at x; the visit's result is not
 * used (the point visits report nothing back). */
static void visit_at(AG_POINT *p, double *x) {
  // The coordinates are lent, not copied, so anything a visit writes to them lands in the ring's
  // record.
  p->array = x;
  ag_ob_visit(p);
}

/* Hands back a borrowed-coordinate point: its coordinates were the
 * records', so only the point itself is freed. */
static void drop_borrowed(AG_POINT **p) {
  (*p)->dim = 0;
  (*p)->array = nullptr;
  // The pointer has to be cleared before this call, or the delete would be handed memory that lies
  // inside a ring record.
  ag_ob_delete_as(p);
}

/* Copy of a point-ring header H of class id: eps and the two shared
 * objects (members a and b) taken over, the ring (member ring) duplicated
 * in order; null when anything cannot be allocated (nothing left over). */
template <typename H, typename A, typename B, typename R>
static AG_OB *point_header_copy(const H *h, int id, A *H::*a, B *H::*b, R *H::*ring) {
  H *c = static_cast<H *>(ag_ob_new(id));
  if (!c) return nullptr;
  c->eps = h->eps;
  c->*a = h->*a;
  c->*b = h->*b;
  c->*ring = ag_ring_dup(h->*ring);
  // ag_ring_dup answers null for an empty ring as well as for a failed allocation, so only a null
  // from a source that has points counts as failure.
  if (h->*ring && !(c->*ring)) {
    // The shared objects are let go before the half-made copy is deleted, because the source still
    // uses them.
    c->*a = nullptr;
    c->*b = nullptr;
    ag_ob_delete_as(&c);
  }
  return c;
}

/* Delete of a point-ring header: the shared objects are cleared (they
 * live on), the ring and the header freed; 0. */
template <typename H, typename A, typename B, typename R>
static int point_header_delete(AG_OB **ob, A *H::*a, B *H::*b, R *H::*ring) {
  H *h = static_cast<H *>(*ob);
  h->*a = nullptr;
  h->*b = nullptr;
  ag_ring_free(&(h->*ring), [](R **p) { ag_mem_free(p); });
  // This gets the address of the local h, so the caller's own pointer is nulled separately.
  ag_mem_free(&h);
  *ob = nullptr;
  return 0;
}

/* ========================================================================
 * AG_XCC_HEADER
 * ======================================================================== */

static const char *const kXccCheck[] = {
    "0: 4 (number of valid AG_XCC_HEADER ag_check() messages)",
    "1: The AG_XCC_HEADER object class record is corrupt.",
    "2: ->crvA is NULL",
    "3: ->crvB is NULL",
    "4: ->ccxd0 is NULL",
};
// The numbers are the return values of xcc_compare and ccxd_compare, and entry 0 states how many
// there are. A new code needs its line here and a new count.
static const char *const kXccCompare[] = {
    "0: 16 (number of valid AG_XCC_HEADER ag_compare() messages)",
    "1: different ->crvA curves",
    "2: different ->crvB curves",
    "3: The first header has more data points",
    "4: The second header has more data points",
    "5: different data point ->s values",
    "6: different data point ->t values",
    "7: different data point ->A values",
    "8: different data point ->B values",
    "9: different data point ->dist values",
    "10: different data point ->at_s_knot values",
    "11: different data point ->at_t_knot values",
    "12: different data point ->md_A_to_B values",
    "13: different data point ->md_B_to_A values",
    "14: different data point ->parallel values",
    "15: different data point ->from values",
    "16: different data point ->to values",
};
static const AG_MESSAGES kXccMessages = {kXccCheck, kXccCompare};

// Reports the first failure only. An empty ring is an error here, so a header fresh from xcc_new
// does not pass until curves and points are filled in; xcs_check accepts an empty ring.
static int xcc_check(AG_OB *ob) {
  const AG_XCC_HEADER *h = Xcc(ob);
  if (ag_class_verify(h->rec, AG_ID_OB, "AG_XCC_HEADER", sizeof(AG_XCC_HEADER))) return 1;
  if (!h->crvA) return 2;
  if (!h->crvB) return 3;
  if (!h->ccxd0) return 4;
  return 0;
}

// Real values are compared relatively and the flags exactly; the first difference decides. The
// codes start at 5 because xcc_compare uses 1 to 4 for the curves and the ring lengths.
static int ccxd_compare(const AG_CCXD *x, const AG_CCXD *y) {
  if (differ_rel(&x->s, &y->s, 1)) return 5;
  if (differ_rel(&x->t, &y->t, 1)) return 6;
  if (differ_rel(x->A, y->A, 3)) return 7;
  if (differ_rel(x->B, y->B, 3)) return 8;
  if (differ_rel(&x->dist, &y->dist, 1)) return 9;
  if (x->at_s_knot != y->at_s_knot) return 10;
  if (x->at_t_knot != y->at_t_knot) return 11;
  if (x->md_A_to_B != y->md_A_to_B) return 12;
  if (x->md_B_to_A != y->md_B_to_A) return 13;
  if (x->parallel != y->parallel) return 14;
  if (x->from != y->from) return 15;
  if (x->to != y->to) return 16;
  return 0;
}

static int xcc_compare(AG_OB *oa, AG_OB *ob) {
  const AG_XCC_HEADER *a = Xcc(oa), *b = Xcc(ob);
  if (ag_compare(a->crvA, b->crvA) != 0) return 1;
  if (ag_compare(a->crvB, b->crvB) != 0) return 2;
  // The lengths are settled before any pair is looked at.
  const int na = ag_ring_count(a->ccxd0), nb = ag_ring_count(b->ccxd0);
  // The answer tells which side is longer: 5 points against 3 gives 3, and swapping the arguments
  // gives 4.
  if (na > nb) return 3;
  if (nb > na) return 4;
  // With the counts equal, the length answer 3 passed here is a formality; the result is 0 or a
  // code from ccxd_compare.
  return ag_ring_cmp(a->ccxd0, b->ccxd0, 3, ccxd_compare);
}

static AG_OB *xcc_new(void) {
  AG_XCC_HEADER *h = (AG_XCC_HEADER *)ag_mem_zalloc(sizeof(AG_XCC_HEADER));
  if (!h) return nullptr;
  h->rec = AG_ID_XCC_HEADER;
  // eps starts out negative here, and xcc_check does not look at it. xcs_new leaves it at zero,
  // since xcs_check refuses a negative one.
  h->eps = -1.0;
  return h;
}

// The copy has its own points but points at the same crvA and crvB, so the curves must outlive
// both headers.
static AG_OB *xcc_copy(AG_OB *ob) {
  return point_header_copy(Xcc(ob), AG_ID_XCC_HEADER, &AG_XCC_HEADER::crvA,
                           &AG_XCC_HEADER::crvB, &AG_XCC_HEADER::ccxd0);
}

static int xcc_delete(AG_OB **ob) {
  return point_header_delete(ob, &AG_XCC_HEADER::crvA, &AG_XCC_HEADER::crvB,
                             &AG_XCC_HEADER::ccxd0);
}

// Level 0 prints nothing, level 1 the heading line, and any other level adds the points.
static int xcc_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_XCC_HEADER *h = Xcc(ob);
  ag_print_fmt("eps = %g  crvA = " AG_ADDR_FMT "  crvB = " AG_ADDR_FMT "  %d points.\n", h->eps,
               ag_addr(h->crvA), ag_addr(h->crvB), ag_ring_count(h->ccxd0));
  // The points need both curves: the number of coordinates to print is taken from crvA.
  if (!h->crvA || !h->crvB || level == 1) return 0;
  const int dim = ag_dim(h->crvA);
  // The line puts t under crvA and s under crvB, as the format always has.
  for (const AG_CCXD *p = h->ccxd0; p; p = ag_ring_step(p, h->ccxd0)) {
    ag_print_fmt("crvA(%10g) = %12g    crvB(%10g) = %12g    |A-B| = %10g\n", p->t, p->A[0], p->s,
                 p->B[0], p->dist);
    // The first coordinates are already on the line above. A planar curve adds one more line and a
    // space curve two; the cap at 3 keeps k within A and B.
    for (int k = 1; k < dim && k < 3; k++)
      ag_print_fmt("                   %12g                       %12g\n", p->A[k], p->B[k]);
  }
  return 0;
}

// Counts the header and its point records. The curves are left out because the header only shares
// them.
static long xcc_size(AG_OB *ob) {
  return (long)sizeof(AG_XCC_HEADER) + (long)sizeof(AG_CCXD) * ag_ring_count(Xcc(ob)->ccxd0);
}

/* Each point's A, and its B when the curves do not quite meet there, is
 * visited as a point object borrowing the record's coordinates. */
static int xcc_visit(AG_OB *ob) {
  AG_XCC_HEADER *h = Xcc(ob);
  // Without both curves nothing is visited and the answer is -1, as it is when the point object
  // cannot be made.
  if (!h->crvA || !h->crvB) return -1;
  AG_POINT *p = ag_bld_pnt(0, nullptr);
  if (!p) return -1;
  p->dim = ag_dim(h->crvA);
  for (AG_CCXD *x = h->ccxd0; x; x = ag_ring_step(x, h->ccxd0)) {
    visit_at(p, x->A);
    // At distance zero B coincides with A, so the place is visited only once.
    if (x->dist > 0.0) visit_at(p, x->B);
  }
  drop_borrowed(&p);
  return 0;
}

static constexpr AG_CLASS_RECORD make_xcc_record() {
  // Initialised as a whole first, so a slot that is not set below holds its default value and not
  // garbage.
  AG_CLASS_RECORD r = {};
  r.name = "AG_XCC_HEADER";
  r.size = sizeof(AG_XCC_HEADER);
  r.messages = &kXccMessages;
  r.ob.check = xcc_check;
  r.ob.compare = xcc_compare;
  r.ob.copy = xcc_copy;
  r.ob.new_ob = xcc_new;
  r.ob.delete_ob = xcc_delete;
  r.ob.print = xcc_print;
  r.ob.read = ag_xres_no_read;
  r.ob.write = ag_xres_no_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  // The points are not counted as sub-objects in this class, whereas the XCS record reports them
  // through xcs_count.
  r.ob.count_sub = ag_slot_zero;
  r.ob.mem_size = xcc_size;
  r.ob.visit = xcc_visit;
  return r;
}

// Not const, because ag_reg_xcc_header still writes the parent into it.
static AG_CLASS_RECORD s_xcc_record = make_xcc_record();

// The table receives a pointer to the static record, not a copy, and must be long enough to be
// indexed by AG_ID_XCC_HEADER. A repeated call stores the same values again.
void ag_reg_xcc_header(AG_CLASS_RECORD **table) {
  s_xcc_record.parent = AG_ID_OB;
  table[AG_ID_XCC_HEADER] = &s_xcc_record;
}

/* ========================================================================
 * AG_XCS_HEADER
 * ======================================================================== */

static const char *const kXcsCheck[] = {
    "0: 5 (number of valid AG_XCS_HEADER ag_check() messages)",
    "1: The AG_XCS_HEADER object class record is corrupt.",
    "2: ->crv is bad",
    "3: ->srf is bad",
    "4: ->eps < 0.0",
    "5: |->C - ->S| != ->dist",
};
static const char *const kXcsCompare[] = {
    "0: 18 (number of valid AG_XCS_HEADER ag_compare() messages)",
    "1: different ->crv values",
    "2: different ->srf values",
    "3: different numbers of data points",
    "4: data points have different ->t values",
    "5: data points have different ->uv[0] values",
    "6: data points have different ->uv[1] values",
    "7: data points have different ->C values",
    "8: data points have different ->S values",
    "9: data points have different ->at_t_knot values",
    "10: data points have different ->at_u_knot values",
    "11: data points have different ->at_v_knot values",
    "12: data points have different ->md_C_to_su values",
    "13: data points have different ->md_C_to_su values",
    "14: data points have different ->md_S_to_C values",
    "15: data points have different ->parallel values",
    "16: data points have different ->from values",
    "17: data points have different ->to values",
    "18: different ->eps values",
};
// Check texts come first and compare texts second, as in kXccMessages; swapping them would attach
// the wrong text to a code.
static const AG_MESSAGES kXcsMessages = {kXcsCheck, kXcsCompare};

// A missing curve or surface is accepted, but one that is present must pass its own ag_check. The
// points are looked at last, and the first bad one ends the walk.
static int xcs_check(AG_OB *ob) {
  AG_XCS_HEADER *h = Xcs(ob);
  if (ag_class_verify(h->rec, AG_ID_OB, "AG_XCS_HEADER", sizeof(AG_XCS_HEADER))) return 1;
  if (h->crv && ag_check(h->crv) != 0) return 2;
  if (h->srf && ag_check(h->srf) != 0) return 3;
  if (h->eps < 0.0) return 4;
  // Squares are compared, which spares a root, so ag_mach_eps bounds the error of the squared
  // distance. With C and S apart by (0.3, 0.4, 0) and dist 0.5, both sides are 0.25.
  for (const AG_CSXD *p = h->csxd0; p; p = ag_ring_step(p, h->csxd0))
    if (fabs(p->dist * p->dist - ag_v_dist2(p->C, p->S, 3)) > ag_mach_eps) return 5;
  return 0;
}

// Parameters are compared with a fixed tolerance here, not relatively as in ccxd_compare. Codes 4
// to 17 belong to the points; xcs_compare keeps 1 to 3 and 18 for itself.
static int csxd_compare(const AG_CSXD *x, const AG_CSXD *y) {
  if (fabs(x->t - y->t) > ag_zero_10) return 4;
  if (fabs(x->uv[0] - y->uv[0]) > ag_zero_10) return 5;
  if (fabs(x->uv[1] - y->uv[1]) > ag_zero_10) return 6;
  if (!ag_v_eq_tol2(x->C, y->C, ag_zero_12, 3)) return 7;
  if (!ag_v_eq_tol2(x->S, y->S, ag_zero_12, 3)) return 8;
  if (x->at_t_knot != y->at_t_knot) return 9;
  if (x->at_u_knot != y->at_u_knot) return 10;
  if (x->at_v_knot != y->at_v_knot) return 11;
  if (x->md_C_to_su != y->md_C_to_su) return 12;
  if (x->md_C_to_sv != y->md_C_to_sv) return 13;
  if (x->md_S_to_C != y->md_S_to_C) return 14;
  if (x->parallel != y->parallel) return 15;
  if (x->from != y->from) return 16;
  if (x->to != y->to) return 17;
  return 0;
}

static int xcs_compare(AG_OB *oa, AG_OB *ob) {
  const AG_XCS_HEADER *a = Xcs(oa), *b = Xcs(ob);
  if (ag_compare(a->crv, b->crv) != 0) return 1;
  if (ag_compare(a->srf, b->srf) != 0) return 2;
  // Unequal counts give 3 whichever side is longer, unlike xcc_compare, which tells the two cases
  // apart.
  if (ag_ring_count(a->csxd0) != ag_ring_count(b->csxd0)) return 3;
  const int r = ag_ring_cmp(a->csxd0, b->csxd0, 3, csxd_compare);
  if (r) return r;
  // eps is compared exactly and last, so 18 means that everything compared before it agreed.
  return a->eps != b->eps ? 18 : 0;
}

static AG_OB *xcs_new(void) {
  AG_XCS_HEADER *h = (AG_XCS_HEADER *)ag_mem_zalloc(sizeof(AG_XCS_HEADER));
  if (h) h->rec = AG_ID_XCS_HEADER;
  return h;
}

// Curve and surface are shared with the source, and only the point ring is duplicated.
static AG_OB *xcs_copy(AG_OB *ob) {
  return point_header_copy(Xcs(ob), AG_ID_XCS_HEADER, &AG_XCS_HEADER::crv, &AG_XCS_HEADER::srf,
                           &AG_XCS_HEADER::csxd0);
}

// Frees the ring and the header; the curve and the surface stay with whoever owns them.
static int xcs_delete(AG_OB **ob) {
  return point_header_delete(ob, &AG_XCS_HEADER::crv, &AG_XCS_HEADER::srf,
                             &AG_XCS_HEADER::csxd0);
}

static const char *knot_mark(int at_knot) { return at_knot ? "(knot)" : ""; }

// The codes run from -2 to 1 and are shifted by 2 to index the tables: -2 gives entry 0, an end of
// the curve, and 1 gives entry 3, above the surface. Other values print no text. The line break is
// part of the kTo texts.
static void print_from_to(int from, int to) {
  static const char *const kFrom[] = {"left end of curve", "below surface", "within surface",
                                      "above surface"};
  static const char *const kTo[] = {"right end of curve.\n", "below surface.\n",
                                    "within surface.\n", "above surface.\n"};
  ag_print_fmt("Curve is from ");
  if (from >= -2 && from <= 1) ag_print_fmt("%s", kFrom[from + 2]);
  ag_print_fmt(", to ");
  if (to >= -2 && to <= 1) ag_print_fmt("%s", kTo[to + 2]);
}

static int xcs_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_XCS_HEADER *h = Xcs(ob);
  ag_print_fmt("eps = %g  crv = " AG_ADDR_FMT "  srf = " AG_ADDR_FMT "  %d intersection points.\n",
               h->eps, ag_addr(h->crv), ag_addr(h->srf), ag_ring_count(h->csxd0));
  // Level 1 stops after the heading; the points begin at level 2.
  if (level == 1) return 0;
  for (const AG_CSXD *p = h->csxd0; p; p = ag_ring_step(p, h->csxd0)) {
    ag_print_fmt("\nC = crv(%g%s) = (%g  %g  %g)\n", p->t, knot_mark(p->at_t_knot), p->C[0],
                 p->C[1], p->C[2]);
    ag_print_fmt("S = srf(%g%s  %g%s) = (%g  %g  %g)\n", p->uv[0], knot_mark(p->at_u_knot),
                 p->uv[1], knot_mark(p->at_v_knot), p->S[0], p->S[1], p->S[2]);
    ag_print_fmt("|C - S| = %g\n", p->dist);
    if (p->parallel)
      ag_print_fmt("The curve's tangent is perpidicular to the surface's normal.\n");
    print_from_to(p->from, p->to);
  }
  // Curve and surface are printed two levels lower than the header: level 3 prints them at level
  // 1, level 5 at level 3.
  if (level >= 3) {
    ag_ob_print(h->crv, level - 2);
    ag_ob_print(h->srf, level - 2);
  }
  return 0;
}

// Serves both the count_sub slot and xcs_size, so the two agree on the number of points.
static int xcs_count(AG_OB *ob) { return ag_ring_count(Xcs(ob)->csxd0); }

// As in xcc_size, the shared curve and surface are not counted.
static long xcs_size(AG_OB *ob) {
  return (long)sizeof(AG_XCS_HEADER) + (long)sizeof(AG_CSXD) * xcs_count(ob);
}

/* The points as borrowed-coordinate point objects, and every stretch along
 * which the curve runs within the surface (from a point the curve leaves
 * within the surface to the next one it reaches from within) as a piece of
 * the curve. */
static int xcs_visit(AG_OB *ob) {
  AG_XCS_HEADER *h = Xcs(ob);
  AG_POINT *p = ag_bld_pnt(0, nullptr);
  if (!p) return -1;
  // Fixed at 3, since C and S are handled as space points throughout this class; xcc_visit takes
  // the dimension from its curve.
  p->dim = 3;
  for (AG_CSXD *x = h->csxd0; x; x = ag_ring_step(x, h->csxd0)) {
    visit_at(p, x->C);
    if (x->dist > 0.0) visit_at(p, x->S);
    // Taken straight from the link, so after the last point this is the head again. The test on t
    // below rejects that step: with points at 0.2, 0.5 and 0.8, the step from 0.8 back to 0.2
    // yields no piece. A lone point is its own successor and fails the same test.
    const AG_CSXD *n = x->next;
    if (x->to == AG_CSX_WITHIN && n && n->from == AG_CSX_WITHIN && n->t > x->t) {
      AG_OB *piece = ag_pob1_sub(h->crv, x->t, n->t);
      // A piece that cannot be made is passed over, and the visit still answers 0.
      if (piece) {
        ag_ob_visit(piece);
        // The piece is made for this one visit and freed right after it, so a visit must not keep
        // a pointer to it.
        ag_ob_delete(&piece);
      }
    }
  }
  // The loop has no early exit, so the borrowed point is released on every path that made it.
  drop_borrowed(&p);
  return 0;
}

static constexpr AG_CLASS_RECORD make_xcs_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_XCS_HEADER";
  r.size = sizeof(AG_XCS_HEADER);
  r.messages = &kXcsMessages;
  r.ob.check = xcs_check;
  r.ob.compare = xcs_compare;
  r.ob.copy = xcs_copy;
  r.ob.new_ob = xcs_new;
  r.ob.delete_ob = xcs_delete;
  r.ob.print = xcs_print;
  r.ob.read = ag_xres_no_read;
  r.ob.write = ag_xres_no_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  // Unlike the XCC record, this one reports its points as the sub-object count, while sub_ob still
  // hands out none of them.
  r.ob.count_sub = xcs_count;
  r.ob.mem_size = xcs_size;
  r.ob.visit = xcs_visit;
  return r;
}

static AG_CLASS_RECORD s_xcs_record = make_xcs_record();

// The parent is set here and not in make_xcs_record, so the record is complete only after this
// call.
void ag_reg_xcs_header(AG_CLASS_RECORD **table) {
  s_xcs_record.parent = AG_ID_OB;
  table[AG_ID_XCS_HEADER] = &s_xcs_record;
}
