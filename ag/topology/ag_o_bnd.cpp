/* ag_o_bnd.cpp: the AG_BOUNDARY class module (id 26): a face's loop of
 * trimmed edges.  Check (ring links, continuity of the parameter curves
 * and of the 3D positions, orientation), compare, copy, delete, print, the
 * stream form, the 2D parameter-space box, transforms of the edges, and
 * the orientation from the control polygons (ag_bnd_sense). */
#include "ag_o_crv.h"
#include "ag_o_topo.h"

// The index of each text is the code that bnd_check returns, and entry 0 carries their number.
// Both have to follow when a code is added.
static const char *const kCheckMessages[] = {
    "0: 15 (number of valid AG_BOUNDARY ag_check() messages)",
    "1: The AG_BOUNDARY object class record is corrupt.",
    "2: The boundary contains a bad tedge.",
    "3: The boundary has a tedge with a NULL tedge->prev.",
    "4: The boundary has a tedge with a NULL tedge->next.",
    "5: The boundary has a tedge with tedge->prev->next != tedge.",
    "6: The boundary has a tedge with tedge->next->prev != tedge.",
    "7: The boundary has a tedge with tedge->owner != boundary.",
    "8: The pedge's do not form a continuous curve.",
    "9: The boundary contains a NULL tedge.",
    "10: End of last pedge not equal to the start of first pedge.",
    "11: Outer boundary does not have counter-clockwise orientation",
    "12: Inner boundary does not have clockwise orientation",
    "13: ->btype has illegal value (!=0 and !=1)",
    "14: The tedges's 3D edgesdo not form a continuous curve.",
    "15: End of last tedge not equal to the start of first tedge.",
};
static const char *const kCompareMessages[] = {
    "0: 4 (number of valid AG_BOUNDARY ag_compare() messages)",
    "1: Different ->btype flags.",
    "2: Different numbers of tedges.",
    "3: Different tedges.",
    "4: Different parameter space boxes",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* ------------------------------------------------------------------------
 * Orientation
 * ------------------------------------------------------------------------ */

/* Adds the steps of one spline's control polygon (end points evaluated,
 * inner points Cartesian) to *sum: true, or false for a weight of 0 or
 * less or a failed evaluation. */
static bool polygon_steps(AG_SPLINE *bs, double *sum) {
  if (!bs->node0 || !bs->noden || bs->dim != 2) return false;
  // The position in bs->node is saved and put back around the two evaluations, so that asking for
  // the orientation leaves the spline as it was found.
  AG_CNODE *const hint = bs->node;
  double A[2], B[2];
  // The end points are evaluated because the outer control points of a B-spline need not lie on
  // the curve. The end is taken from the left, so that it belongs to the last span.
  const int ra = ag_eval1_0(ag_bs_t0(bs), bs, A);
  const int rb = ag_eval1_0_left(ag_bs_t1(bs), bs, B);
  bs->node = hint;
  if (ra < 0 || rb < 0) return false;
  AG_CNODE *last = ag_bs_last_node(bs);
  double prev[2] = {A[0], A[1]};
  // The walk skips the first node and stops before the last, since A and B stand in for them. A
  // spline with no nodes in between adds just the one step from A to B after the loop.
  for (AG_CNODE *x = bs->node0->next; x && x != last; x = x->next) {
    double P[2] = {x->Pw[0], x->Pw[1]};
    if (bs->rat) {
      const double w = x->Pw[2];
      // Written as a negated test so that a weight that is not a number is refused as well.
      if (!(w > 0.0)) return false;
      // Only with rat at -1 are the coordinates stored multiplied by the weight. Pw of (4, 2, 2)
      // then stands for the point (2, 1), while for other non-zero values Pw[0] and Pw[1] are used
      // as they are.
      if (bs->rat == -1) {
        P[0] /= w;
        P[1] /= w;
      }
    }
    *sum += (prev[0] - P[0]) * (prev[1] + P[1]);
    prev[0] = P[0];
    prev[1] = P[1];
  }
  *sum += (prev[0] - B[0]) * (prev[1] + B[1]);
  return true;
}

// Gives 1 for counter-clockwise, -1 for clockwise and 0 when there is no answer: no boundary, no
// edges, a failed spline or zero area. No closing step is added between the last and first edge,
// so the sign is meaningful only for a closed loop, which bnd_check establishes before it asks.
int ag_bnd_sense(AG_BOUNDARY *bnd) {
  if (!bnd || !bnd->te0) return 0;
  double sum = 0.0;
  const int failed = ag_ring_each(bnd->te0, [&sum](AG_TEDGE *te) {
    if (!te->pedge || !te->pedge->bs0) return 1;
    AG_SPLINE *bs0 = te->pedge->bs0, *bs = bs0;
    // Both nbs and the return to bs0 end the loop, so a ring shorter than nbs is not counted
    // twice, and a null next ends it too.
    for (int i = 0; bs && i < te->pedge->nbs; i++, bs = bs->next) {
      if (!polygon_steps(bs, &sum)) return 1;
      if (bs->next == bs0) break;
    }
    return 0;
  });
  // One failed spline voids the whole sum, because the area of an incomplete loop could have the
  // wrong sign.
  if (failed) return 0;
  // Each step added (x0 - x1) * (y0 + y1), twice the signed area under it. For the unit square
  // (0,0), (1,0), (1,1), (0,1) the steps give 0, 0, 2 and 0, so the area is 1 and the answer 1.
  // Run the other way round, it gives -1.
  const double area = 0.5 * sum;
  return area > 0.0 ? 1 : area < 0.0 ? -1 : 0;
}

/* ------------------------------------------------------------------------
 * Check
 * ------------------------------------------------------------------------ */

/* The 2D start and end of an edge's p-curve and the edge's 3D start and
 * end (the end from the left): 0, or -1 when one cannot be had. */
static int edge_ends(AG_TEDGE *te, double *q0, double *q1, double *e0, double *e1) {
  // The domain of the p-curve serves for the 3D edge too, so both pairs of ends belong to the same
  // parameters.
  double d[2];
  if (ag_domain(te->pedge, d) < 0) return -1;
  if (ag_eval1_0(d[0], te->pedge, q0) < 0 || ag_eval1_0_left(d[1], te->pedge, q1) < 0)
    return -1;
  if (ag_eval1_0(d[0], te, e0) < 0 || ag_eval1_0_left(d[1], te, e1) < 0) return -1;
  return 0;
}

static int bnd_check(AG_OB *ob) {
  AG_BOUNDARY *bnd = Bnd(ob);
  if (ag_class_verify(bnd->rec, AG_ID_GOB, "AG_BOUNDARY", sizeof(AG_BOUNDARY))) return 1;
  // first_q and first_e keep the start of the first edge for the closing test, and last_q and
  // last_e the end of the edge before the current one.
  double first_q[2], first_e[3], last_q[2], last_e[3];
  bool first = true;
  const int r = ag_ring_each(bnd->te0, [&](AG_TEDGE *te) {
    if (ag_check(te) != 0) return 2;
    // The null tests must stay ahead of the two tests below, which follow prev and next.
    if (!te->prev) return 3;
    if (!te->next) return 4;
    if (te->prev->next != te) return 5;
    if (te->next->prev != te) return 6;
    if (te->owner != bnd) return 7;
    double q0[2], q1[2], e0[3], e1[3];
    // Code 8 therefore also stands for ends that could not be evaluated, not just for a gap
    // between p-curves.
    if (edge_ends(te, q0, q1, e0, e1) != 0) return 8;
    if (first) {
      ag_v_copy(q0, first_q, 2);
      ag_v_copy(e0, first_e, 3);
      first = false;
    } else {
      // The parameter plane is tested before space, so edges that are apart in both are reported
      // as 8 and not as 14.
      if (!ag_v_eq_rel(last_q, q0, 2)) return 8;
      if (!ag_v_eq_rel(last_e, e0, 3)) return 14;
    }
    ag_v_copy(q1, last_q, 2);
    ag_v_copy(e1, last_e, 3);
    return 0;
  });
  if (r) return r;
  // This has to come before the closing tests: without an edge, first_q and last_q were never set.
  if (!bnd->te0) return 9;
  // The end of the last edge must meet the start of the first. In a loop of one edge, that edge is
  // compared with itself and has to be closed.
  if (!ag_v_eq_rel(last_q, first_q, 2)) return 10;
  if (!ag_v_eq_rel(last_e, first_e, 3)) return 15;
  // A sense of 0 fails as well, so a loop of zero area, or one whose control polygon could not be
  // followed, gives 11 here and 12 for an inner boundary.
  if (bnd->btype == 0) return ag_bnd_sense(bnd) == 1 ? 0 : 11;
  if (bnd->btype == 1) return ag_bnd_sense(bnd) == -1 ? 0 : 12;
  return 13;
}

/* ------------------------------------------------------------------------
 * Compare
 * ------------------------------------------------------------------------ */

static int bnd_compare(AG_OB *oa, AG_OB *ob) {
  AG_BOUNDARY *a = Bnd(oa), *b = Bnd(ob);
  if (a->btype != b->btype) return 1;
  if (ag_ring_count(a->te0) != ag_ring_count(b->te0)) return 2;
  if (!ag_rings_equal(a->te0, b->te0)) return 3;
  if (ag_box_compare(a->box, b->box, 2) != 0) return 4;
  return 0;
}

/* ------------------------------------------------------------------------
 * New, copy, delete
 * ------------------------------------------------------------------------ */

static AG_OB *bnd_new(void) {
  AG_BOUNDARY *bnd = (AG_BOUNDARY *)ag_mem_zalloc(sizeof(AG_BOUNDARY));
  if (bnd) bnd->rec = AG_ID_BOUNDARY;
  return bnd;
}

static AG_OB *bnd_copy(AG_OB *ob) {
  AG_BOUNDARY *src = Bnd(ob);
  AG_BOUNDARY *bnd = Bnd(bnd_new());
  if (!bnd) return nullptr;
  // The copy is a ring of one without an owner. The caller has to link it into a face.
  bnd->next = bnd->prev = bnd;
  bnd->btype = src->btype;
  const int failed = ag_ring_each(src->te0, [bnd](AG_TEDGE *te) {
    AG_TEDGE *c = static_cast<AG_TEDGE *>(ag_ob_copy(te));
    if (!c) return 1;
    // The copied edge must point to the new boundary, or bnd_check would answer 7 for it.
    c->owner = bnd;
    ag_ring_append(c, &bnd->te0);
    return 0;
  });
  // The box is allocated only once the edges are copied and the source ring has proved closed. It
  // is made whenever the source has one, even an emptied one, unlike in asy_copy.
  if (failed || !ag_ring_closed(src->te0) ||
      (src->box && !(bnd->box = ag_bld_mmbox(2)))) {
    AG_OB *dead = bnd;
    ag_ob_delete(&dead);
    return nullptr;
  }
  ag_box_copy(src->box, bnd->box, 2);
  return bnd;
}

static int bnd_delete(AG_OB **ob) {
  AG_BOUNDARY *bnd = Bnd(*ob);
  ag_db_mmbox(&bnd->box, 2);
  // This must happen while owner and the ring links can still be read. The face's ob is passed by
  // address, as it may point at this boundary.
  ag_ring_leave(bnd, bnd->owner ? &bnd->owner->ob : nullptr);
  // The edges hold a pointer back to the boundary, so they are deleted before it is freed.
  const int result = ag_ring_delete_children(&bnd->te0);
  ag_mem_free(&bnd);
  *ob = nullptr;
  return result;
}

/* ------------------------------------------------------------------------
 * Print and stream
 * ------------------------------------------------------------------------ */

static int bnd_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_BOUNDARY *bnd = Bnd(ob);
  ag_print_ring_links(bnd->owner, bnd->prev, bnd->next);
  ag_print_fmt("->btype %d (", bnd->btype);
  ag_print_fmt(bnd->btype == 0   ? "outer boundary)\n"
               : bnd->btype == 1 ? "inner boundary)\n"
                                 : "illegal value)\n");
  const int n = ag_ring_count(bnd->te0);
  ag_print_fmt("Boundary has %d boundary tedge", n);
  ag_print_fmt(n == 1 ? ".\n" : "s.\n");
  // Level 1 stops after the edge count. Level 2 adds the box and the edge headings but hands the
  // edges level 0.
  if (level == 1) return 0;
  ag_box_print(bnd->box, 2);
  int i = 0, result = 0;
  ag_ring_each(bnd->te0, [&](AG_TEDGE *te) {
    ag_print_fmt("\nBoundary Tedge %d of %d: ", ++i, n);
    if (ag_ob_print(te, level - 2) != 0) result = -1;
    return 0;
  });
  return result;
}

static int bnd_write(AG_OB *ob, void *stream) {
  AG_BOUNDARY *bnd = Bnd(ob);
  // Testing the ring first means a broken loop fails before its count is written. The order of
  // count, edges, btype and box is the one bnd_read expects.
  if (!ag_ring_closed(bnd->te0)) return -1;
  if (ag_write_int(ag_ring_count(bnd->te0), stream) != 0) return -1;
  if (ag_ring_each(bnd->te0, [stream](AG_TEDGE *te) { return ag_ob_write(te, stream) != 0; }))
    return -1;
  if (ag_write_int(bnd->btype, stream) != 0) return -1;
  return ag_box_write(bnd->box, 2, stream);
}

static int bnd_read(void *stream, AG_OB *ob) {
  AG_BOUNDARY *bnd = Bnd(ob);
  bnd->next = bnd->prev = bnd;
  int n = 0;
  // A loop needs at least one edge, so a count of 0 is refused here, in line with code 9 of
  // bnd_check.
  if (ag_read_int(&n, stream) != 0 || n < 1) return -1;
  // Edge by edge, each linked in at once, so that a failure leaves a loop
  // the generic reader can delete; nothing is sized from n.
  for (int i = 0; i < n; i++) {
    AG_OB *te = ag_ob_read(stream);
    if (!te) return -1;
    // The stray object was never linked in, so deleting the boundary would not free it.
    if (te->rec != AG_ID_TEDGE) {
      ag_ob_delete(&te);
      return -1;
    }
    Te(te)->owner = bnd;
    ag_ring_append(Te(te), &bnd->te0);
  }
  if (ag_read_int(&bnd->btype, stream) != 0) return -1;
  return ag_box_read_dim(stream, 2, &bnd->box);
}

/* ------------------------------------------------------------------------
 * Boxes, dimension, transforms
 * ------------------------------------------------------------------------ */

static AG_MMBOX *bnd_box_of(AG_OB *ob) {
  AG_BOUNDARY *bnd = Bnd(ob);
  // A box with some width in u is reused. One that is emptied or flat in u fails the strict test
  // and is built again from the edges.
  if (bnd->box && bnd->box->max[0] > bnd->box->min[0]) return bnd->box;
  if (!bnd->box && !(bnd->box = ag_bld_mmbox(2))) return nullptr;
  AG_MMBOX *box = bnd->box;
  bool filled = false;
  ag_ring_each(bnd->te0, [&](AG_TEDGE *te) {
    // An edge without an owner is adopted here, so asking for the box can also write to the edges.
    if (!te->owner) te->owner = bnd;
    const AG_MMBOX *b = ag_box(te->pedge);
    if (!b) return 0;
    // The first box is copied over whatever the target held, and only later ones are united with
    // it. This keeps old or emptied values out of the result.
    if (filled) {
      ag_box_union(box, b, box, 2);
    } else {
      ag_box_copy(b, box, 2);
      filled = true;
    }
    return 0;
  });
  double d[4];
  // d holds the lower u and v, then the upper u and v, of the face's surface. When no edge gave a
  // box, the whole domain is used.
  if (bnd->owner && bnd->owner->srf && ag_domain(bnd->owner->srf, d) == 0) {
    if (!filled) {
      box->min[0] = d[0];
      box->min[1] = d[1];
      box->max[0] = d[2];
      box->max[1] = d[3];
    } else {
      // Otherwise the box is cut back to the domain. With u running from 0 to 1 on the surface,
      // edges spanning -0.1 to 0.4 give 0 to 0.4.
      for (int i = 0; i < 2; i++) {
        if (box->min[i] < d[i]) box->min[i] = d[i];
        if (box->max[i] > d[i + 2]) box->max[i] = d[i + 2];
      }
    }
  }
  // Equality is allowed, so a box flat in u is returned. One that is still empty gives null but
  // stays attached to the boundary.
  return box->max[0] >= box->min[0] ? box : nullptr;
}

static int bnd_box_update(AG_OB *ob) {
  AG_BOUNDARY *bnd = Bnd(ob);
  if (!bnd->box) return 0;
  // Without emptying, bnd_box_of would take the old box for a valid one and return it unchanged.
  ag_box_empty(bnd->box);
  return bnd_box_of(ob) ? 0 : -1;
}

static int bnd_box_get(AG_OB *ob, double *min, double *max) {
  // The box may be built during this call. min and max take two values each, and either may be
  // null.
  const AG_MMBOX *box = bnd_box_of(ob);
  if (!box) return -1;
  if (min) ag_v_copy(box->min, min, 2);
  if (max) ag_v_copy(box->max, max, 2);
  return 0;
}

static int bnd_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_BOUNDARY *bnd = Bnd(ob);
  if (!bnd->box && !(bnd->box = ag_bld_mmbox(2))) return -1;
  if (min) ag_v_copy(min, bnd->box->min, 2);
  if (max) ag_v_copy(max, bnd->box->max, 2);
  return 0;
}

static int bnd_dim(AG_OB *ob) {
  AG_BOUNDARY *bnd = Bnd(ob);
  // This is the dimension of the face or, without an owner, of the first edge, not that of the
  // box, which has two coordinates. A boundary with neither gives -1.
  if (bnd->owner) return ag_dim(bnd->owner);
  return bnd->te0 ? ag_dim(bnd->te0) : -1;
}

/* Applies f to every edge in ring order, all of them: 0, or -1 when any
 * failed. */
template <typename F>
static int each_edge_all(AG_OB *ob, F f) {
  // The walk goes on after a failure, so one bad edge does not leave the edges after it
  // untransformed while those before it have moved.
  int result = 0;
  ag_ring_each(Bnd(ob)->te0, [&](AG_TEDGE *te) {
    if (f(te) != 0) result = -1;
    return 0;
  });
  return result;
}

// None of the four transforms touches the boundary's box, because it lies in the parameter plane
// and not in the space being transformed.
static int bnd_mirror(AG_OB *ob, const double *point, const double *normal) {
  return each_edge_all(ob, [=](AG_TEDGE *te) { return ag_mirror(te, point, normal); });
}
static int bnd_scale(AG_OB *ob, const double *centre, double factor) {
  return each_edge_all(ob, [=](AG_TEDGE *te) { return ag_scale(te, centre, factor); });
}
static int bnd_matrix(AG_OB *ob, double **rows) {
  return each_edge_all(ob, [=](AG_TEDGE *te) { return ag_transform(te, rows); });
}
static int bnd_translate(AG_OB *ob, const double *vector) {
  return each_edge_all(ob, [=](AG_TEDGE *te) { return ag_translate(te, vector); });
}

/* ------------------------------------------------------------------------
 * Object slots and the class record
 * ------------------------------------------------------------------------ */

static AG_OB *bnd_next(AG_OB *ob) { return Bnd(ob)->next; }
static AG_OB *bnd_prev(AG_OB *ob) { return Bnd(ob)->prev; }
static AG_OB *bnd_owner(AG_OB *ob) { return Bnd(ob)->owner; }
static AG_OB *bnd_sub(AG_OB *ob, int i) { return ag_ring_at(Bnd(ob)->te0, i); }
static int bnd_count(AG_OB *ob) { return ag_ring_count(Bnd(ob)->te0); }

static long bnd_mem_size(AG_OB *ob) {
  AG_BOUNDARY *bnd = Bnd(ob);
  long bytes = (long)sizeof(AG_BOUNDARY) + ag_box_bytes(bnd->box, 2);
  ag_ring_each(bnd->te0, [&bytes](AG_TEDGE *te) { bytes += ag_ob_size(te); return 0; });
  return bytes;
}

static int bnd_visit(AG_OB *ob) {
  // Unlike each_edge_all, this hands the visit's own result to the ring walk, so a non-zero answer
  // ends it and is returned.
  return ag_ring_each(Bnd(ob)->te0, [](AG_TEDGE *te) { return ag_ob_visit(te); });
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_BOUNDARY";
  r.size = sizeof(AG_BOUNDARY);
  r.messages = &kMessages;
  r.ob.check = bnd_check;
  r.ob.compare = bnd_compare;
  r.ob.copy = bnd_copy;
  r.ob.new_ob = bnd_new;
  r.ob.delete_ob = bnd_delete;
  r.ob.print = bnd_print;
  r.ob.read = bnd_read;
  r.ob.write = bnd_write;
  r.ob.next = bnd_next;
  r.ob.prev = bnd_prev;
  r.ob.owner_of = bnd_owner;
  r.ob.sub_ob = bnd_sub;
  r.ob.count_sub = bnd_count;
  r.ob.mem_size = bnd_mem_size;
  r.ob.visit = bnd_visit;
  r.gob.box_of = bnd_box_of;
  r.gob.box_update = bnd_box_update;
  r.gob.box_get = bnd_box_get;
  r.gob.box_set = bnd_box_set;
  r.gob.dim = bnd_dim;
  r.gob.mirror = bnd_mirror;
  r.gob.scale = bnd_scale;
  r.gob.matrix = bnd_matrix;
  r.gob.translate = bnd_translate;
  return r;
}

// Not const, since ag_reg_boundary sets parent, and static because the table keeps its address.
static AG_CLASS_RECORD s_record = make_record();

void ag_reg_boundary(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  // The table is indexed by class id and must reach at least to entry AG_ID_BOUNDARY.
  table[AG_ID_BOUNDARY] = &s_record;
}
