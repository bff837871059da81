/* ag_o_mface.cpp: the AG_MESHFACE class (id 18): the flat triangle on
 * three mesh edges; its builder, corners, corner normals and labels, the
 * flip, and every class slot, including the face as a two-parameter
 * object over the unit triangle. */
#include "ag_mesh_int.h"

// Implements the mesh face, a flat triangle held as three edge pointers with a reversal flag for
// each; corner coordinates and labels come from the vertices at the edges' ends. Side k lies
// opposite corner k, and corners, normals, labels and the flip all rest on that numbering. Faces
// and edges point at each other, so the builder enters the face in its edges' arrays and deletion
// takes it out again. Box, evaluation and drawing fetch the corners anew on each call, so a moved
// vertex shows at once. ag_reg_mface enters the class record whose slots lead to the static
// functions.
static const char *const kCheckMessages[] = {
    "0: 17 (number of valid AG_MESHFACE ag_check() messages)",
    "1: The AG_MESHFACE class record has been corrupted.",
    "2: ->edge[0] is NULL",
    "3: ->edge[0] is not a mesh edge object",
    "4: ->edge[0]->face is NULL",
    "5: ->edge[0]->face[] list does not contain face",
    "6: ->edge[1] is NULL",
    "7: ->edge[1] is not a mesh edge object",
    "8: ->edge[1]->face is NULL",
    "9: ->edge[1]->face[] list does not contain face",
    "10: ->edge[2] is NULL",
    "11: ->edge[2] is not a mesh edge object",
    "12: ->edge[2]->face is NULL",
    "13: ->edge[2]->face[] list does not contain face",
    "14: end of ->edge[0] != start of ->edge[1]",
    "15: end of ->edge[1] != start of ->edge[2]",
    "16: end of ->edge[2] != start of ->edge[0]",
    "17: ->edge[] contains duplicates",
};
// mface_compare returns these numbers, computed as 2 + k for a reversal and 5 + k for an edge, so
// the entries must keep their places.
static const char *const kCompareMessages[] = {
    "0: 7 (number of valid AG_MESHFACE ag_compare() messages)",
    "1: different ->label",
    "2: different ->reverse0",
    "3: different ->reverse1",
    "4: different ->reverse2",
    "5: different ->edge[0]",
    "6: different ->edge[1]",
    "7: different ->edge[2]",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* ------------------------------------------------------------------------
 * Builder, corners, normals, labels, flip
 * ------------------------------------------------------------------------ */

AG_MESHFACE *ag_bld_mface(AG_MESHEDGE *e0, int r0, AG_MESHEDGE *e1, int r1,
                          AG_MESHEDGE *e2, int r2) {
  AG_MESHEDGE *const edges[3] = {e0, e1, e2};
  // A null edge is refused, but whether the sides meet end to end is not tested here; mface_check
  // reports a gap as 14 to 16 and a repeated edge as 17.
  if (!e0 || !e1 || !e2) return nullptr;
  // Grow every distinct edge's array before changing any of them; an edge
  // named more than once takes a place per naming.
  AG_MESHFACE **grown[3] = {nullptr, nullptr, nullptr};
  int failed = 0;
  for (int k = 0; k < 3 && !failed; k++) {
    // The first naming of an edge reserves room for all its namings. With e0 == e2, k = 0 counts
    // extra = 2 and k = 2 is skipped, so grown[2] stays null and the second append uses the room
    // made by the first.
    if ((k >= 1 && edges[k] == edges[0]) || (k == 2 && edges[2] == edges[1]))
      continue;
    unsigned extra = 0;
    for (int j = 0; j < 3; j++) extra += edges[j] == edges[k];
    failed = ag_mesh_grow(edges[k]->face, edges[k]->facecnt, extra,
                          AG_MEDGE_FACE_STEP, &grown[k]) != 0;
  }
  // The face is made only after all the room is secured. Up to here no edge has been changed, so a
  // failure needs nothing undone beyond freeing the new arrays.
  AG_MESHFACE *f = failed ? nullptr : ag_mface_of(ag_ob_new(AG_ID_MESHFACE));
  if (!f) {
    for (int k = 0; k < 3; k++) ag_mem_free(&grown[k]);
    return nullptr;
  }
  const int reverse[3] = {r0, r1, r2};
  for (int k = 0; k < 3; k++) {
    AG_MESHEDGE *e = edges[k];
    f->edge[k] = e;
    ag_mface_set_rev(f, k, reverse[k]);
    // The count is read from the edge afresh on each turn, so an edge named twice puts its second
    // entry after the first.
    unsigned count = e->facecnt;
    ag_mesh_append(&e->face, &count, grown[k], f);
    e->facecnt = count;
  }
  return f;
}

// Corner 0 is the start of side 2, corner 1 the start of side 0 and corner 2 the end of side 0,
// each taken in the face's direction. Side 1 is never consulted, and side 2 is required only when
// corner 0 is asked for. A returned vertex can still be null, which callers must test for.
int ag_mface_verts(const AG_MESHFACE *f, AG_MESHVERTEX **c0, AG_MESHVERTEX **c1,
                   AG_MESHVERTEX **c2) {
  if (!f || !f->edge[0] || (c0 && !f->edge[2])) return -1;
  if (c0) *c0 = ag_mface_start(f, 2);
  if (c1) *c1 = ag_mface_start(f, 0);
  if (c2) *c2 = ag_mface_end(f, 0);
  return 0;
}

// All three output arrays are required, because ag_mvert_get_pt refuses a null one just as it
// refuses a null vertex. On -1 the earlier outputs may already have been written.
int ag_mface_pts(const AG_MESHFACE *f, double *P0, double *P1, double *P2) {
  AG_MESHVERTEX *c[3];
  if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0) return -1;
  if (ag_mvert_get_pt(c[0], P0) != 0 || ag_mvert_get_pt(c[1], P1) != 0 ||
      ag_mvert_get_pt(c[2], P2) != 0)
    return -1;
  return 0;
}

// Each corner normal is the cross product of the tangents of the two sides meeting there, so
// curved edges can give three different normals. The results are not scaled to unit length here.
// The tangents of all three edges must be available even when a single normal is asked for.
int ag_get_meshface_normal(const AG_MESHFACE *f, double *N0, double *N1,
                           double *N2) {
  if (!f) return -1;
  double T[3][2][3];  // the two end tangents of each edge
  for (int k = 0; k < 3; k++)
    if (ag_medge_tangents(f->edge[k], T[k][0], T[k][1]) != 0) return -1;
  double *const N[3] = {N0, N1, N2};
  for (int i = 0; i < 3; i++) {
    if (!N[i]) continue;
    // Along the side that leaves corner i from where the face enters it,
    // and back along the side that arrives from where the face leaves it.
    const int a = (i + 2) % 3, b = (i + 1) % 3;
    // A reversed edge is entered at its end 1, hence the swapped index. For straight sides with
    // corners (0,0,0), (1,0,0), (0,1,0), corner 0 has A = (1,0,0) along side 2 and B = (0,1,0)
    // back along side 1, giving (0,0,1): counterclockwise corners put the normal towards the
    // viewer.
    const double *A = T[a][ag_mface_rev(f, a) ? 1 : 0];
    const double *B = T[b][ag_mface_rev(f, b) ? 0 : 1];
    ag_v_cross(A, B, N[i]);
  }
  return 0;
}

// Gives the corner labels, negated where the side leaving the corner is shared with another face.
// Labels 5, 6, 7 with only side 2 shared come out as -5, 6, 7. Without three corners the outputs
// are zeroed and the result is -4.
int ag_mface_labels(const AG_MESHFACE *f, int *l0, int *l1, int *l2) {
  int *const out[3] = {l0, l1, l2};
  AG_MESHVERTEX *c[3] = {nullptr, nullptr, nullptr};
  if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0 || !c[0] || !c[1] || !c[2]) {
    for (int k = 0; k < 3; k++)
      if (out[k]) *out[k] = 0;
    return -4;
  }
  static const int kLeaving[3] = {2, 0, 1};  // the edge leaving each corner
  int label[3];
  for (int k = 0; k < 3; k++) {
    label[k] = (int)c[k]->label;
    const AG_MESHEDGE *e = f->edge[kLeaving[k]];
    // Side 1 can be missing here, since finding the corners does not need it; its corner then
    // keeps a positive label.
    if (e && e->facecnt > 1) label[k] = -label[k];
    if (out[k]) *out[k] = label[k];
  }
  // A zero label cannot carry a sign, so it is reported, the highest corner first: -3 for corner
  // 2, -2 for corner 1, -1 for corner 0. The outputs have been written by then.
  if (label[2] == 0) return -3;
  if (label[1] == 0) return -2;
  if (label[0] == 0) return -1;
  return 0;
}

// Turns the face over by running its sides backwards: sides 1 and 2 trade places and every
// reversal is inverted. Corner 0 stays, while corners 1 and 2 swap. Reversals 0, 0, 1 become 1, 0,
// 1. The edges' face arrays need no change, as the same three edges still belong to the face.
int ag_mface_flip(AG_MESHFACE *f) {
  if (!f) return -1;
  // Both flags are saved first because each one is overwritten with the inverse of the other.
  const unsigned r1 = f->reverse1, r2 = f->reverse2;
  f->reverse0 = !f->reverse0;
  f->reverse1 = !r2;
  f->reverse2 = !r1;
  AG_MESHEDGE *e = f->edge[1];
  f->edge[1] = f->edge[2];
  f->edge[2] = e;
  return 0;
}

/* ------------------------------------------------------------------------
 * Check and compare
 * ------------------------------------------------------------------------ */

static int holds(const AG_MESHEDGE *e, const AG_MESHFACE *f) {
  // The caller must have made sure that the face array is not null.
  for (unsigned i = 0; i < e->facecnt; i++)
    if (e->face[i] == f) return 1;
  return 0;
}

static int mface_check(AG_OB *ob) {
  const AG_MESHFACE *f = ag_mface_of(ob);
  if (ag_class_verify(f->rec, AG_ID_POB2, "AG_MESHFACE", sizeof(AG_MESHFACE)))
    return 1;
  for (int k = 0; k < 3; k++) {
    const AG_MESHEDGE *e = f->edge[k];
    // Each side owns four consecutive messages, so side 0 starts at 2, side 1 at 6 and side 2 at
    // 10; a side 2 that is not a mesh edge gives 11.
    const int first = 2 + 4 * k;
    if (!e) return first;
    if (!ag_is_a(e->rec, AG_ID_MESHEDGE)) return first + 1;
    if (!e->face) return first + 2;
    if (!holds(e, f)) return first + 3;
  }
  // The ends are compared only after all three edges have proved to be present and of the right
  // class, since finding an end reads through the edge pointer.
  for (int k = 0; k < 3; k++)
    if (ag_mface_end(f, k) != ag_mface_start(f, (k + 1) % 3)) return 14 + k;
  if (f->edge[0] == f->edge[1] || f->edge[1] == f->edge[2] ||
      f->edge[0] == f->edge[2])
    return 17;
  return 0;
}

static int mface_compare(AG_OB *oa, AG_OB *ob) {
  const AG_MESHFACE *a = ag_mface_of(oa), *b = ag_mface_of(ob);
  if (a->label != b->label) return 1;
  for (int k = 0; k < 3; k++)
    if (ag_mface_rev(a, k) != ag_mface_rev(b, k)) return 2 + k;
  // Edges are compared by content through ag_compare, not by address, so faces of two separate
  // meshes can be equal.
  for (int k = 0; k < 3; k++)
    if (ag_compare(a->edge[k], b->edge[k]) != 0) return 5 + k;
  return 0;
}

/* ------------------------------------------------------------------------
 * Life
 * ------------------------------------------------------------------------ */

static AG_OB *mface_new(void) {
  AG_MESHFACE *f = (AG_MESHFACE *)ag_mem_zalloc(sizeof(AG_MESHFACE));
  if (!f) return nullptr;
  f->rec = AG_ID_MESHFACE;
  // A new face is a ring of one, linked to itself, with zeroed edges and reversals.
  f->next = f->prev = f;
  return f;
}

// The copy takes label, reversals and flag but no edges: its edge pointers stay null and no edge
// lists it. Until edges are attached, mface_check answers 2 for it.
static AG_OB *mface_copy(AG_OB *ob) {
  const AG_MESHFACE *f = ag_mface_of(ob);
  AG_MESHFACE *c = ag_mface_of(ag_ob_new(AG_ID_MESHFACE));
  if (!c) return nullptr;
  c->label = f->label;
  c->reverse0 = f->reverse0;
  c->reverse1 = f->reverse1;
  c->reverse2 = f->reverse2;
  c->flag = f->flag;
  return c;
}

static int mface_delete(AG_OB **ob) {
  AG_MESHFACE *f = ag_mface_of(*ob);
  // The face leaves its ring and its edges' arrays before its memory goes, otherwise neighbours
  // and edges would keep a dangling pointer. The edges themselves live on.
  ag_mesh_unlink(f);
  for (int k = 0; k < 3; k++) {
    AG_MESHEDGE *e = f->edge[k];
    // A copied face that was never given edges has null pointers here.
    if (!e) continue;
    unsigned count = e->facecnt;
    ag_mesh_remove(&e->face, &count, f, 0);
    e->facecnt = count;
  }
  ag_mem_free(&f);
  *ob = nullptr;
  return 0;
}

/* ------------------------------------------------------------------------
 * Print and stream
 * ------------------------------------------------------------------------ */

static int mface_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_MESHFACE *f = ag_mface_of(ob);
  ag_print_fmt("face label %6d:  pointer: " AG_ADDR_FMT "%s", f->label, ag_addr(f),
               f->flag ? " FLAG=1\n" : "\n");
  ag_print_fmt("  {");
  for (int k = 0; k < 3; k++) {
    const AG_MESHEDGE *e = f->edge[k];
    const char sign = ag_mface_rev(f, k) ? '-' : '+';
    // An edge is named by its label, or by its address when the label is 0; the sign shows the
    // direction in which the face runs along it, as in +e12 -e7.
    if (!e)
      ag_print_fmt("  NULL edge!");
    else if (e->label)
      ag_print_fmt(" %ce%d", sign, e->label);
    else
      ag_print_fmt(" %ce(X" AG_ADDR_FMT ")", sign, ag_addr(e));
  }
  ag_print_fmt(" }\n");
  return 0;
}

// The label is the whole record: edges and reversals are not streamed, so reading restores the
// label alone.
static int mface_write(AG_OB *ob, void *stream) {
  return ag_write_int(ag_mface_of(ob)->label, stream);
}

static int mface_read(void *stream, AG_OB *ob) {
  return ag_read_int(&ag_mface_of(ob)->label, stream);
}

static AG_OB *mface_next(AG_OB *ob) { return ag_mface_of(ob)->next; }
static AG_OB *mface_prev(AG_OB *ob) { return ag_mface_of(ob)->prev; }
static long mface_size(AG_OB *) { return (long)sizeof(AG_MESHFACE); }

/* The corner normals as lines from the corners to the Bezier-span
 * callback, and each edge's visit; the answers are not used.  A face whose
 * corners or normals cannot be had shows its edges alone.  0. */
static int mface_visit(AG_OB *ob) {
  const AG_MESHFACE *f = ag_mface_of(ob);
  double P[3][3], N[3][3];
  // The normals are computed only when the corners were found, and both must succeed before P and
  // N may be read.
  const int lines = ag_mface_pts(f, P[0], P[1], P[2]) == 0 &&
                    ag_get_meshface_normal(f, N[0], N[1], N[2]) == 0;
  for (int k = 0; k < 3; k++) {
    if (lines) {
      double H[2][4];
      ag_v_copy(P[k], H[0], 3);
      ag_v_add(P[k], N[k], H[1], 3);
      // The callback gets two homogeneous points of four numbers, one after the other in H; weight
      // 1 leaves the coordinates as they are.
      H[0][3] = H[1][3] = 1.0;
      ag_call_bez_callback(2, H[0]);
    }
    if (f->edge[k]) ag_ob_visit(f->edge[k]);
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Geometric slots: the box of the corners; transforms move the vertices,
 * never the face
 * ------------------------------------------------------------------------ */

static AG_MMBOX *mface_box_of(AG_OB *) { return nullptr; }
// The face stores no box, so there is none to hand out or to set; mface_box_get works it out on
// request.
static int mface_box_set(AG_OB *, const double *, const double *) { return -1; }
static int mface_dim(AG_OB *) { return 3; }
// The transform slots report success without doing anything, because the face has no coordinates
// of its own.
static int mface_mirror(AG_OB *, const double *, const double *) { return 0; }
static int mface_scale(AG_OB *, const double *, double) { return 0; }
static int mface_matrix(AG_OB *, double **) { return 0; }
static int mface_translate(AG_OB *, const double *) { return 0; }

// The triangle is flat, so its corners alone bound it. Corner x values 2, 5, 1 give min 1 and max
// 5. Either output may be null.
static int mface_box_get(AG_OB *ob, double *min, double *max) {
  double P[3][3];
  if (ag_mface_pts(ag_mface_of(ob), P[0], P[1], P[2]) != 0) return -1;
  for (int i = 0; i < 3; i++) {
    double lo = P[0][i], hi = P[0][i];
    for (int k = 1; k < 3; k++) {
      if (P[k][i] < lo) lo = P[k][i];
      if (P[k][i] > hi) hi = P[k][i];
    }
    if (min) min[i] = lo;
    if (max) max[i] = hi;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Two-parameter slots over the triangle u, v, 1 - u - v >= 0
 * ------------------------------------------------------------------------ */

static int mface_no_param(AG_OB *, const double *, double *) { return -1; }
static int mface_no_pt_on(AG_OB *, const double *, double, double *) { return -1; }

static int mface_locate(AG_OB *, double u, double v) { return ag_tri_locate(u, v); }

static int mface_eval(double u, double v, AG_OB *ob, int quadrant, int n,
                      double **P) {
  (void)quadrant;
  double C[3][3];
  if (ag_mface_pts(ag_mface_of(ob), C[0], C[1], C[2]) != 0) return -1;
  // Corner 0 lies at (u, v) = (0, 0), corner 1 at (1, 0) and corner 2 at (0, 1), which makes the
  // first derivatives plain corner differences.
  if (P[0]) ag_v_comb3(1.0 - u - v, C[0], u, C[1], v, C[2], P[0], 3);
  if (n >= 1) {
    if (P[1]) ag_v_sub(C[1], C[0], P[1], 3);
    if (P[2]) ag_v_sub(C[2], C[0], P[2], 3);
  }
  // Derivatives up to order n fill (n + 1)(n + 2) / 2 entries. For n = 2 that is 6, so P[3] to
  // P[5] are zeroed; for n = 0 or 1 the loop does not run. Null entries are skipped.
  const int last = (n + 1) * (n + 2) / 2 - 1;
  for (int k = 3; k <= last; k++)
    if (P[k]) ag_v_set_zero(P[k], 3);
  return 0;
}

/* The straight line u = t (direction 1) or v = t (direction 2) across the
 * triangle, a one-span line from the Bezier cache over [0, 1 - t]; null
 * unless 0 <= t < 1, or when the face cannot be evaluated. */
static AG_OB *mface_iso(AG_OB *ob, double t, int direction) {
  // Written as a negated range so that a NaN is refused too. At t = 1 the line would shrink to a
  // point with an empty parameter range.
  if (!(t >= 0.0 && t < 1.0) || (direction != 1 && direction != 2)) return nullptr;
  AG_SPLINE *bs = ag_get_bez(1, 0, AG_BEZIER, 3);
  if (!bs) return nullptr;
  *bs->noden->t = 1.0 - t;
  // With direction 1 and t = 0.25 the line runs from (0.25, 0) to (0.25, 0.75) over [0, 0.75], so
  // its parameter equals v; with direction 2 it equals u.
  const double u0 = direction == 1 ? t : 0.0, v0 = direction == 1 ? 0.0 : t;
  const double u1 = direction == 1 ? t : 1.0 - t, v1 = direction == 1 ? 1.0 - t : t;
  if (ag_eval2_0(u0, v0, ob, bs->node0->Pw) != 0 ||
      ag_eval2_0(u1, v1, ob, bs->noden->Pw) != 0) {
    // The spline came from the cache, so it goes back there on failure.
    ag_ret_bez(&bs);
    return nullptr;
  }
  // The end parameter and both points were written straight into the nodes, so the spline is
  // notified once they are final.
  ag_bs_changed(bs);
  return bs;
}

// Slots not assigned here stay null from the empty initializer. Being constexpr, the function lets
// the record be filled before any run-time initialization.
static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_MESHFACE";
  r.size = sizeof(AG_MESHFACE);
  r.messages = &kMessages;
  r.ob.check = mface_check;
  r.ob.compare = mface_compare;
  r.ob.copy = mface_copy;
  r.ob.new_ob = mface_new;
  r.ob.delete_ob = mface_delete;
  r.ob.print = mface_print;
  r.ob.read = mface_read;
  r.ob.write = mface_write;
  r.ob.next = mface_next;
  r.ob.prev = mface_prev;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = ag_slot_zero;
  r.ob.mem_size = mface_size;
  r.ob.visit = mface_visit;
  r.gob.box_of = mface_box_of;
  r.gob.box_update = ag_slot_zero;
  r.gob.box_get = mface_box_get;
  r.gob.box_set = mface_box_set;
  r.gob.dim = mface_dim;
  r.gob.mirror = mface_mirror;
  r.gob.scale = mface_scale;
  r.gob.matrix = mface_matrix;
  r.gob.translate = mface_translate;
  r.pob.pt_param = mface_no_param;
  r.pob.domain = ag_tri_domain;
  r.pob.nparam = 2;
  r.pob.pt_on = mface_no_pt_on;
  r.pob2.locate = mface_locate;
  r.pob2.eval = mface_eval;
  r.pob2.nknots = ag_tri_nknots;
  r.pob2.knots = ag_tri_knots;
  r.pob2.iso = mface_iso;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

// The parent is set before the record is entered in the table, which must reach at least to index
// AG_ID_MESHFACE. The table keeps a pointer to the static record, not a copy.
void ag_reg_mface(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB2;
  table[AG_ID_MESHFACE] = &s_record;
}
