/* ag_o_face.cpp: the AG_FACE class module (id 27): a surface trimmed by a
 * ring of boundary loops.  Check, compare, delete, print, the stream form
 * with the in-face twin list, boxes, transforms, domain and the surface's
 * evaluation; and the twin-list numbering and reading that the face and
 * shell streams share. */
#include "ag_o_topo.h"
#include "ag_work.h"

// ag_check() codes index this table, so entry order and the codes face_check returns must change
// together; entry 0 holds the count of the rest.
static const char *const kCheckMessages[] = {
    "0: 14 (number of valid AG_FACE ag_check() messages)",
    "1: The AG_FACE class record is corrupt",
    "2: The face has a bad boundary component",
    "3: The face has a boundary with a NULL ->prev.",
    "4: The face has a boundary with a NULL ->next.",
    "5: The face has a boundary with bnd->prev->next != bndt",
    "6: The face has a boundary with bnd->next->prev != bnd.",
    "7: The face has a boundary with boundary->owner != face.",
    "8: face->ob->btype != 0 (first boundary is not outer).",
    "9: Tne face has an inner boundary with ->btype != 1.",
    "10: The face has a NULL boundary component.",
    "11: The face has a bad ->srf",
    "12: ->flipnorm < 0 or ->flipnorm > 1",
    "13: ->ftype < 0",
    "14: face is not G1",
};
static const char *const kCompareMessages[] = {
    "0: 6 (number of valid AG_FACE ag_compare() messages)",
    "1: different ->srf objects",
    "2: different numbers of boundary components",
    "3: different boundaries",
    "4: different ->flipnorm values",
    "5: different ->ftype values",
    "6: different ->box values",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* Twin lists up to this length stay on the stack. */
#define AG_TWIN_STACK 128

/* ------------------------------------------------------------------------
 * Twin lists
 * ------------------------------------------------------------------------ */

void ag_te_number_bnd(AG_BOUNDARY *bnd, int *k) {
  // The number and the flag share one field: the third edge, with revedge 1, becomes 2*3 + 1 = 7.
  // Because k is carried in by the caller, numbers run on from loop to loop and from face to face,
  // starting at 1 so that 0 can mean no twin.
  ag_ring_each(bnd->te0, [k](AG_TEDGE *te) {
    te->revedge = 2 * ++*k + (te->revedge != 0 ? 1 : 0);
    return 0;
  });
}

void ag_te_number_face(AG_FACE *face, int *k) {
  ag_ring_each(face->ob, [k](AG_BOUNDARY *bnd) {
    ag_te_number_bnd(bnd, k);
    return 0;
  });
}

// Undoes the numbering by keeping the low bit: 7 gives 1 and 6 gives 0. An edge that was not
// numbered yet still holds 0 or 1 and is left as it was, so this also works after a write that
// stopped halfway. A negative flag becomes 1, which matches how numbering treats any nonzero
// value.
void ag_te_restore_face(AG_FACE *face) {
  ag_face_each_te(face, [](AG_TEDGE *te) {
    te->revedge = te->revedge < 0 ? 1 : te->revedge % 2;
    return 0;
  });
}

// Lists the edges in the same walk order that numbering uses, loop by loop, so edge number k is
// found at edges[k - 1]. With all_faces set it goes round the whole ring that face belongs to. The
// caller frees the array with ag_mem_free; no edges gives a null array, n of 0 and a return of 0,
// while -1 means the allocation failed.
int ag_te_collect(AG_FACE *face, int all_faces, AG_TEDGE ***edges, int *n) {
  *edges = nullptr;
  *n = 0;
  // The first pass counts and the second fills an array of exactly that size, so both must visit
  // the same edges.
  int count = 0;
  const auto count_face = [&count](AG_FACE *f) {
    ag_face_each_te(f, [&count](AG_TEDGE *) { count++; return 0; });
    return 0;
  };
  if (all_faces) ag_ring_each(face, count_face);
  else count_face(face);
  if (count == 0) return 0;
  AG_TEDGE **list = (AG_TEDGE **)ag_mem_alloc((size_t)count * sizeof(AG_TEDGE *));
  if (!list) return -1;
  int k = 0;
  const auto fill_face = [&](AG_FACE *f) {
    ag_face_each_te(f, [&](AG_TEDGE *te) { list[k++] = te; return 0; });
    return 0;
  };
  if (all_faces) ag_ring_each(face, fill_face);
  else fill_face(face);
  *edges = list;
  *n = count;
  return 0;
}

// Reads n numbers and turns them into twin pointers. The list 3, 0, 1 pairs edges 1 and 3 and
// leaves edge 2 free; 3, 0, 2 is refused, because edge 3 does not name edge 1 back. With
// keep_links 0 an edge that already has a twin is an error; the shell reader passes 1, since its
// faces may have restored their own links.
int ag_te_read_twins(void *stream, AG_TEDGE **edges, int n, int keep_links) {
  AG_WORK<int, AG_TWIN_STACK> index((size_t)n);
  if (!index.ok()) return -1;
  for (int i = 0; i < n; i++) {
    if (ag_read_int(&index[i], stream) != 0) return -1;
    const int k = index[i];
    // The range test must come before k is used as an index below; k == i + 1 would make an edge
    // its own twin.
    if (k < 0 || k > n || k == i + 1) return -1;
  }
  // The relation must be symmetric: k names i's twin exactly when i names
  // k's.  With the present links kept, each must agree with the list.
  for (int i = 0; i < n; i++) {
    const int k = index[i];
    if (k && index[k - 1] != i + 1) return -1;
    AG_TEDGE *listed = k ? edges[k - 1] : nullptr;
    if (keep_links ? edges[i]->twin && edges[i]->twin != listed : edges[i]->twin != nullptr)
      return -1;
  }
  // Links are set after the whole list has passed, so a refused list leaves the edges unchanged.
  for (int i = 0; i < n; i++) edges[i]->twin = index[i] ? edges[index[i] - 1] : nullptr;
  return 0;
}

/* ------------------------------------------------------------------------
 * Check
 * ------------------------------------------------------------------------ */

static int face_check(AG_OB *ob) {
  AG_FACE *face = Face(ob);
  if (ag_class_verify(face->rec, AG_ID_POB2, "AG_FACE", sizeof(AG_FACE))) return 1;
  // The first nonzero code ends the walk and becomes the result. Each link is tested for null
  // before it is followed, so codes 3 and 4 must stay ahead of 5 and 6. Code 2 has a second
  // reader: the shell check's nested_fault looks for it to decide whether to search the loops for
  // the cause.
  const int r = ag_ring_each(face->ob, [face](AG_BOUNDARY *bnd) {
    if (ag_check(bnd) != 0) return 2;
    if (!bnd->prev) return 3;
    if (!bnd->next) return 4;
    if (bnd->prev->next != bnd) return 5;
    if (bnd->next->prev != bnd) return 6;
    if (bnd->owner != face) return 7;
    // The loop that face->ob points at is the outer one and needs btype 0; the others need 1.
    // Moving the ring head therefore changes which loop counts as outer.
    if (bnd == face->ob ? bnd->btype != 0 : bnd->btype != 1) return bnd == face->ob ? 8 : 9;
    return 0;
  });
  if (r) return r;
  if (!face->ob) return 10;
  if (ag_check(face->srf) != 0) return 11;
  // Tested ahead of flipnorm and ftype, so a face that fails here reports 14 even if 12 or 13
  // would apply too.
  if (!ag_ob_is_g1(face)) return 14;
  if (face->flipnorm < 0 || face->flipnorm > 1) return 12;
  if (face->ftype < 0) return 13;
  return 0;
}

/* ------------------------------------------------------------------------
 * Compare, new, delete
 * ------------------------------------------------------------------------ */

static int face_compare(AG_OB *oa, AG_OB *ob) {
  AG_FACE *a = Face(oa), *b = Face(ob);
  if (ag_compare(a->srf, b->srf) != 0) return 1;
  // Counting first separates a different number of loops, code 2, from loops that differ in
  // content, code 3.
  if (ag_ring_count(a->ob) != ag_ring_count(b->ob)) return 2;
  if (!ag_rings_equal(a->ob, b->ob)) return 3;
  if (a->flipnorm != b->flipnorm) return 4;
  if (a->ftype != b->ftype) return 5;
  if (ag_box_compare(a->box, b->box, 3) != 0) return 6;
  return 0;
}

static AG_OB *face_new(void) {
  AG_FACE *face = (AG_FACE *)ag_mem_zalloc(sizeof(AG_FACE));
  if (face) face->rec = AG_ID_FACE;
  return face;
}

static int face_delete(AG_OB **ob) {
  AG_FACE *face = Face(*ob);
  int result = 0;
  // Unlinking comes first, while the owner pointer and the ring links are intact; the owner's head
  // pointer is passed along because it may be this face.
  ag_ring_leave(face, face->owner ? &face->owner->f : nullptr);
  ag_db_mmbox(&face->box, 3);
  ag_prop_free_all(&face->prop);
  // A failed delete is remembered but does not stop the rest, so the loops and the face record are
  // still released and *ob is still cleared.
  if (face->srf && ag_ob_delete_as(&face->srf) != 0) result = -1;
  if (ag_ring_delete_children(&face->ob) != 0) result = -1;
  ag_mem_free(&face);
  *ob = nullptr;
  return result;
}

/* ------------------------------------------------------------------------
 * Print
 * ------------------------------------------------------------------------ */

static int face_dim(AG_OB *ob) {
  AG_SURFACE *srf = Face(ob)->srf;
  return srf ? srf->dim : -1;
}

static int face_print(AG_OB *ob, int level) {
  // Level 0 prints nothing and level 1 stops after the counts. Nested objects get level - 2, so
  // level 3 shows the loops and the surface at level 1. A negative level meets neither stop.
  if (level == 0) return 0;
  AG_FACE *face = Face(ob);
  ag_print_ring_links(face->owner, face->prev, face->next);
  ag_print_fmt("->flipnorm %d\n", face->flipnorm);
  ag_print_fmt("->ftype %d\n", face->ftype);
  const int n = ag_ring_count(face->ob);
  ag_print_fmt("Face has %d boundary component", n);
  ag_print_fmt(n == 1 ? ".\n" : "s.\n");
  if (level == 1) return 0;
  ag_box_print(face->box, face_dim(ob));
  int i = 0, result = 0;
  ag_ring_each(face->ob, [&](AG_BOUNDARY *bnd) {
    ag_print_fmt("\nFace Boundary %d of %d ", ++i, n);
    ag_print_fmt(i == 1 ? "(outer): " : "(inner): ");
    if (ag_ob_print(bnd, level - 2) != 0) result = -1;
    return 0;
  });
  ag_print_fmt("\nFace Surface: ");
  if (ag_ob_print(face->srf, level - 2) != 0) result = -1;
  return result;
}

/* ------------------------------------------------------------------------
 * Stream
 * ------------------------------------------------------------------------ */

/* Items 1 to 6: surface, loops, the in-face twin list.  The edges are
 * numbered loop by loop as they are written. */
static int write_body(AG_FACE *face, void *stream) {
  // A face with a surface and two loops is written as 1, surface, 1, loop, 1, loop, 0, then the
  // twin count and, if that is not 0, the list.
  if (ag_write_int(face->srf ? 1 : 0, stream) != 0) return -1;
  if (face->srf && ag_ob_write(face->srf, stream) != 0) return -1;
  int k = 0;
  const int failed = ag_ring_each(face->ob, [&](AG_BOUNDARY *bnd) {
    if (ag_write_int(1, stream) != 0 || ag_ob_write(bnd, stream) != 0) return 1;
    // Numbered after the loop is written, so that the loop goes out with its plain revedge flag
    // and not the scratch number.
    ag_te_number_bnd(bnd, &k);
    return 0;
  });
  if (failed || ag_write_int(0, stream) != 0) return -1;
  // A twin in another face has no number in this list, so it is written as 0 here; the shell's own
  // list carries such pairs.
  const auto in_face = [face](const AG_TEDGE *te) {
    return te->twin && ag_te_face(te->twin) == face;
  };
  const bool any = ag_face_each_te(face, [&](AG_TEDGE *te) { return in_face(te) ? 1 : 0; });
  // The count is either every edge of the face or 0. Zero means no list follows, and the reader
  // skips it on the same value.
  if (ag_write_int(any ? k : 0, stream) != 0) return -1;
  if (!any) return 0;
  return ag_face_each_te(face, [&](AG_TEDGE *te) {
    return ag_write_int(in_face(te) ? ag_te_number(te->twin) : 0, stream) != 0;
  }) ? -1 : 0;
}

static int face_write(AG_OB *ob, void *stream) {
  AG_FACE *face = Face(ob);
  int result = write_body(face, stream);
  // Every path puts the scratch numbers back: revedge ends 0 or 1.
  ag_te_restore_face(face);
  if (result == 0 && (ag_write_int(face->flipnorm, stream) != 0 ||
                      ag_write_int(face->ftype, stream) != 0 ||
                      ag_box_write(face->box, 3, stream) != 0))
    result = -1;
  return result;
}

static int face_read(void *stream, AG_OB *ob) {
  AG_FACE *face = Face(ob);
  // The face starts as a ring of one, so its links are valid before an owner takes it in.
  face->next = face->prev = face;
  int flag = 0;
  if (ag_read_int(&flag, stream) != 0 || flag < 0 || flag > 1) return -1;
  if (flag) {
    AG_OB *srf = ag_ob_read(stream);
    if (!srf) return -1;
    // An object of the wrong class or dimension has no owner yet and must be deleted here. Once
    // attached to the face, a surface or loop stays with it on later failures and goes when the
    // face is deleted.
    if (srf->rec != AG_ID_SURFACE || ag_dim(srf) != 3) {
      ag_ob_delete(&srf);
      return -1;
    }
    face->srf = static_cast<AG_SURFACE *>(srf);
  }
  for (;;) {
    if (ag_read_int(&flag, stream) != 0) return -1;
    if (flag == 0) break;
    if (flag != 1) return -1;
    AG_OB *bnd = ag_ob_read(stream);
    if (!bnd) return -1;
    if (bnd->rec != AG_ID_BOUNDARY) {
      ag_ob_delete(&bnd);
      return -1;
    }
    // The owner is set by hand because the face check requires it of each loop. Appending keeps
    // the stream order, so the first loop read becomes the head, the outer one.
    Bnd(bnd)->owner = face;
    ag_ring_append(Bnd(bnd), &face->ob);
  }
  int n = 0;
  if (ag_read_int(&n, stream) != 0 || n < 0) return -1;
  if (n > 0) {
    // The list must name exactly the edges read, before anything is sized
    // from it.
    AG_TEDGE **edges = nullptr;
    int count = 0;
    if (ag_te_collect(face, 0, &edges, &count) != 0) return -1;
    // A count that differs from n is refused without reading the list; the edge array is freed on
    // both outcomes.
    const int r = count == n ? ag_te_read_twins(stream, edges, n, 0) : -1;
    ag_mem_free(&edges);
    if (r != 0) return -1;
  }
  if (ag_read_int(&face->flipnorm, stream) != 0 || ag_read_int(&face->ftype, stream) != 0)
    return -1;
  return ag_box_read_dim(stream, 3, &face->box);
}

/* ------------------------------------------------------------------------
 * Boxes and transforms
 * ------------------------------------------------------------------------ */

static AG_MMBOX *face_box_of(AG_OB *ob) {
  AG_FACE *face = Face(ob);
  // The face box is 3-D: other dimensions have none (the constructors
  // take any surface).
  const int d = face_dim(ob);
  if (d < 2 || d > 3) return nullptr;
  // max[0] >= min[0] marks a box as filled, and such a box is returned without recomputing. The
  // pointer is to the face's own box, not a copy.
  if (face->box && face->box->max[0] >= face->box->min[0]) return face->box;
  if (!face->box && !(face->box = ag_bld_mmbox(d))) return nullptr;
  if (ag_box_get(face->srf, face->box->min, face->box->max) != 0) {
    // Emptied so that corners left half written by the failed call are not taken for a filled box
    // next time.
    ag_box_empty(face->box);
    return nullptr;
  }
  return face->box;
}

static int face_box_update(AG_OB *ob) {
  AG_FACE *face = Face(ob);
  // A face without a box is left without one; it is built on the first request. Otherwise emptying
  // the box forces face_box_of to compute it again from the surface.
  if (!face->box) return 0;
  ag_box_empty(face->box);
  return face_box_of(ob) ? 0 : -1;
}

static int face_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = face_box_of(ob);
  if (!box) return -1;
  const int d = face_dim(ob);
  if (min) ag_v_copy(box->min, min, d);
  if (max) ag_v_copy(box->max, max, d);
  return 0;
}

static int face_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_FACE *face = Face(ob);
  const int d = face_dim(ob);
  if (d < 1 || d > 3) return -1;
  if (!face->box && !(face->box = ag_bld_mmbox(d))) return -1;
  if (min) ag_v_copy(min, face->box->min, d);
  if (max) ag_v_copy(max, face->box->max, d);
  return 0;
}

/* The surface, then the loops from the one after ob round to ob, while
 * nothing failed: 0 or -1. */
template <typename F>
static int transform_face(AG_FACE *face, F f) {
  // The surface goes first, and a failure there leaves the loops unmoved.
  if (f(face->srf) != 0) return -1;
  AG_BOUNDARY *head = face->ob;
  if (!head) return 0;
  // A ring that does not close is moved as far as it reaches, never a
  // loop twice.
  int closed;
  // For loops A, B, C with A as head, n is 3: the loop below moves B and C, and the return line
  // moves A last. Counting the span beforehand bounds the walk even if the links run into a cycle
  // that misses the head.
  const int n = ag_ring_span(head, &closed);
  AG_BOUNDARY *x = head;
  for (int k = 1; k < n; k++)
    if (f(x = x->next) != 0) return -1;
  return closed && f(head) == 0 ? 0 : -1;
}

static bool box_kept(const AG_MMBOX *box) { return box && box->max[0] >= box->min[0]; }

// A mirrored box need not line up with the axes, so the box is rebuilt from the surface, which
// must already have been moved. The same holds for a general matrix. Scaling and translation keep
// the sides parallel to the axes, so those two adjust a filled box in place.
static int face_mirror(AG_OB *ob, const double *point, const double *normal) {
  const int r = transform_face(Face(ob), [=](AG_OB *x) { return ag_mirror(x, point, normal); });
  face_box_update(ob);
  return r;
}
static int face_matrix(AG_OB *ob, double **rows) {
  const int r = transform_face(Face(ob), [=](AG_OB *x) { return ag_transform(x, rows); });
  face_box_update(ob);
  return r;
}
static int face_scale(AG_OB *ob, const double *centre, double factor) {
  AG_FACE *face = Face(ob);
  const int r = transform_face(face, [=](AG_OB *x) { return ag_scale(x, centre, factor); });
  if (box_kept(face->box)) ag_box_scale(face->box, centre, factor, face_dim(ob));
  return r;
}
static int face_translate(AG_OB *ob, const double *vector) {
  AG_FACE *face = Face(ob);
  const int r = transform_face(face, [=](AG_OB *x) { return ag_translate(x, vector); });
  if (box_kept(face->box)) ag_box_translate(face->box, vector, face_dim(ob));
  return r;
}

/* ------------------------------------------------------------------------
 * Parameter slots: the surface's, untrimmed; the domain is the outer
 * loop's parameter box when it can be had.
 * ------------------------------------------------------------------------ */

static int face_pt_param(AG_OB *, const double *, double *) { return -1; }

static int face_domain(AG_OB *ob, double *d) {
  AG_FACE *face = Face(ob);
  // The loop's box is in the surface's parameters, so d receives low u, low v, high u, high v.
  // Without such a box the surface's full domain is used.
  if (const AG_MMBOX *box = ag_box(face->ob)) {
    d[0] = box->min[0];
    d[1] = box->min[1];
    d[2] = box->max[0];
    d[3] = box->max[1];
    return 0;
  }
  return ag_domain(face->srf, d);
}

static int face_pt_on(AG_OB *ob, const double *point, double tol, double *params) {
  return ag_pt_on_ob(Face(ob)->srf, point, tol, params);
}
static int face_locate(AG_OB *, double, double) { return -1; }
static int face_eval(double u, double v, AG_OB *ob, int quadrant, int n, double **P) {
  return ag_eval2_side(u, v, Face(ob)->srf, quadrant, n, P);
}
static int face_nknots(AG_OB *ob, int *ku, int *kv) { return ag_nknots2(Face(ob)->srf, ku, kv); }
static int face_knots(AG_OB *ob, double *uk, double *vk) {
  return ag_knots2(Face(ob)->srf, uk, vk);
}

/* ------------------------------------------------------------------------
 * Object slots and the class record
 * ------------------------------------------------------------------------ */

int ag_face_visit(AG_OB *ob) {
  // A loop that fails does not end the walk: the remaining loops and the iso curves are still
  // visited, and the result is -1.
  int result = 0;
  ag_ring_each(Face(ob)->ob, [&result](AG_BOUNDARY *bnd) {
    if (ag_ob_visit(bnd) != 0) result = -1;
    return 0;
  });
  // A face trimmed only by its surface's natural boundary hands over its
  // surface's iso curves (ag_pob2_visit_isos decides).
  if (ag_pob2_visit_isos(ob) != 0) result = -1;
  return result;
}

static AG_OB *face_next(AG_OB *ob) { return Face(ob)->next; }
static AG_OB *face_prev(AG_OB *ob) { return Face(ob)->prev; }
static AG_OB *face_owner(AG_OB *ob) { return Face(ob)->owner; }
static AG_OB *face_sub(AG_OB *ob, int i) { return ag_ring_at(Face(ob)->ob, i); }
static int face_count(AG_OB *ob) { return ag_ring_count(Face(ob)->ob); }

static long face_mem_size(AG_OB *ob) {
  AG_FACE *face = Face(ob);
  // Counts the record, the surface, the box and, below, each loop with whatever its own size slot
  // adds.
  long bytes = (long)sizeof(AG_FACE) + ag_ob_size(face->srf) + ag_box_bytes(face->box, 3);
  ag_ring_each(face->ob, [&bytes](AG_BOUNDARY *bnd) { bytes += ag_ob_size(bnd); return 0; });
  return bytes;
}

/* The iso slot: the surface's iso curve cut to the face's loops
 * (direction 1 u constant, 2 v constant). */
static AG_OB *face_iso(AG_OB *ob, double t, int direction) {
  AG_FACE *face = Face(ob);
  // The outer loop's head is passed, so the cut takes the whole ring into account; a direction
  // other than 1 or 2 gives null.
  if (direction == 1) return ag_crv_uface(t, face->srf, face->ob, nullptr);
  if (direction == 2) return ag_crv_vface(t, face->srf, face->ob, nullptr);
  return nullptr;
}

/* The copy slot: an edge whose twin lies in another face takes a copy of
 * the twin's 3D curve, so the copy stands alone. */
static AG_OB *face_copy(AG_OB *ob) { return ag_face_copy(Face(ob), 1); }

// Starting from an all-zero record leaves every slot not assigned here null.
static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_FACE";
  r.size = sizeof(AG_FACE);
  r.messages = &kMessages;
  r.ob.check = face_check;
  r.ob.compare = face_compare;
  r.ob.copy = face_copy;
  r.ob.new_ob = face_new;
  r.ob.delete_ob = face_delete;
  r.ob.print = face_print;
  r.ob.read = face_read;
  r.ob.write = face_write;
  r.ob.next = face_next;
  r.ob.prev = face_prev;
  r.ob.owner_of = face_owner;
  r.ob.sub_ob = face_sub;
  r.ob.count_sub = face_count;
  r.ob.mem_size = face_mem_size;
  r.ob.visit = ag_face_visit;
  r.gob.box_of = face_box_of;
  r.gob.box_update = face_box_update;
  r.gob.box_get = face_box_get;
  r.gob.box_set = face_box_set;
  r.gob.dim = face_dim;
  r.gob.mirror = face_mirror;
  r.gob.scale = face_scale;
  r.gob.matrix = face_matrix;
  r.gob.translate = face_translate;
  r.pob.pt_param = face_pt_param;
  r.pob.domain = face_domain;
  r.pob.nparam = 2;
  r.pob.pt_on = face_pt_on;
  r.pob2.locate = face_locate;
  r.pob2.eval = face_eval;
  r.pob2.nknots = face_nknots;
  r.pob2.knots = face_knots;
  r.pob2.iso = face_iso;
  return r;
}

// Not const, because registration fills in the parent.
static AG_CLASS_RECORD s_record = make_record();

// The table keeps a pointer to the static record, so the record must stay in place as long as the
// table is used.
void ag_reg_face(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB2;
  table[AG_ID_FACE] = &s_record;
}
