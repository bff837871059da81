/* ag_o_medge.cpp: the AG_MESHEDGE class (id 17): the straight chord
 * between two mesh vertices, with optional end tangents and the array of
 * the faces it bounds; its builder, queries and every class slot,
 * including the edge as a one-parameter object on [0, 1]. */
#include "ag_mesh_int.h"

// Ties edges into the mesh by entries in their vertices' edge arrays: the builder adds them, the
// lookup searches them, deletion takes them out. No geometry but the optional end tangents is
// stored, so the box, point and parameter functions fetch the vertex positions again at each call
// and follow a vertex that has moved. Deleting an edge also deletes the faces in its array, while
// its vertices stay. Copying yields an edge without links, which the whole-mesh copy fills in
// afterwards. The static functions are reached through the class record that ag_reg_medge enters
// in the table.
static const char *const kCheckMessages[] = {
    "0: 19 (number of valid AG_MESHEDGE ag_check() messages)",
    "1: The AG_MESHEDGE class record has been corrupted.",
    "2: ->vertex[0] is NULL",
    "3: ->vertex[0] is not a mesh vertex object",
    "4: ->vertex[0]->edge is a NULL array",
    "5: ->vertex[0]->edgecount < 1",
    "6: ->vertex[0]->edge[] does not reference edge",
    "7: ->vertex[1] is NULL",
    "8: ->vertex[1] is not a mesh vertex object",
    "9: ->vertex[1]->edge is a NULL array",
    "10: ->vertex[1]->edgecount < 1",
    "11: ->vertex[1]->edge[] does not reference edge",
    "12: ->facecnt is negative",
    "13: ->facecnt is zero and ->face is not NULL",
    "14: ->facecnt is positive and ->face is not an array of faces",
    "15: ->face[] is not an array of mesh faces",
    "16: none of ->face[]->edge[0..2] equals edge",
    "17: ->ag_end0 has illegal value",
    "18: ->at_end1 has illegal value",
    "19: ->face[] contains duplicates",
};
// The position in the array is the number medge_compare returns, so an entry cannot be moved or
// inserted without changing the return values there. The check messages above are tied to
// medge_check and end_messages in the same way.
static const char *const kCompareMessages[] = {
    "0: 12 (number of valid AG_MESHEDGE ag_compare() messages)",
    "1: ->vertex[0]'s differ",
    "2: ->vertex[1]'s differ",
    "3: ->facecnt's differ",
    "4: ->label's differ",
    "5: ->radial's differ",
    "6: ->at_end0's differ",
    "7: ->at_end1's differ",
    "8: ->on_tedge's differ",
    "9: ->tangent0's differ",
    "10: ->tangent1's differ",
    "11: ->tangent0 = 1 and ->tangent[0][...]'s differ",
    "12: ->tangent1 = 1 and ->tangent[1][...]'s differ",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* ------------------------------------------------------------------------
 * Builder and queries
 * ------------------------------------------------------------------------ */

AG_MESHEDGE *ag_bld_medge(AG_MESHVERTEX *v0, AG_MESHVERTEX *v1) {
  // The result belongs to no mesh yet: it is a ring of one until ag_mesh_add_edge puts it in a
  // mesh's edge ring. Its face array starts empty.
  if (!v0 || !v1) return nullptr;
  // Grow both arrays before touching either, so that a failure leaves the
  // vertices as they were.  A loop edge takes two places at its vertex.
  AG_MESHEDGE **grown0 = nullptr, **grown1 = nullptr;
  // With v0 == v1 the edge is entered twice in the one array, so an edgecnt of 3 becomes 5. With
  // distinct vertices each count rises by 1.
  const unsigned extra0 = v0 == v1 ? 2 : 1;
  if (ag_mesh_grow(v0->edge, v0->edgecnt, extra0, AG_MVERT_EDGE_STEP, &grown0) != 0)
    return nullptr;
  if (v1 != v0 &&
      ag_mesh_grow(v1->edge, v1->edgecnt, 1, AG_MVERT_EDGE_STEP, &grown1) != 0) {
    // The first array was grown but not yet handed to v0, so it is still owned here and has to be
    // released.
    ag_mem_free(&grown0);
    return nullptr;
  }
  // This is the last step that can fail. The vertices are changed only after it, so there is never
  // a half-linked edge to undo.
  AG_MESHEDGE *e = ag_medge_of(ag_ob_new(AG_ID_MESHEDGE));
  if (!e) {
    ag_mem_free(&grown0);
    ag_mem_free(&grown1);
    return nullptr;
  }
  e->vertex[0] = v0;
  e->vertex[1] = v1;
  // The append advances a local count, which must be written back to edgecnt afterwards or the new
  // entry would not be counted.
  unsigned count = v0->edgecnt;
  ag_mesh_append(&v0->edge, &count, grown0, e);
  // Room for this second entry was reserved by extra0 = 2, so there is no further grown array to
  // hand over.
  if (v1 == v0) ag_mesh_append(&v0->edge, &count, (AG_MESHEDGE **)nullptr, e);
  v0->edgecnt = count;
  if (v1 != v0) {
    count = v1->edgecnt;
    ag_mesh_append(&v1->edge, &count, grown1, e);
    v1->edgecnt = count;
  }
  return e;
}

// Searches only v's own array and accepts the edge in either direction. The scan runs from the
// last entry, so of several edges joining the same pair the one with the highest index is
// returned. Passing the same vertex twice finds a loop edge.
AG_MESHEDGE *ag_medge_find(const AG_MESHVERTEX *v, const AG_MESHVERTEX *other) {
  if (!v || !other || !v->edge) return nullptr;
  for (unsigned i = v->edgecnt; i-- > 0;) {
    AG_MESHEDGE *e = v->edge[i];
    if (!e) continue;
    if ((e->vertex[0] == v && e->vertex[1] == other) ||
        (e->vertex[0] == other && e->vertex[1] == v))
      return e;
  }
  return nullptr;
}

// Either output may be null when the caller does not want it. An output is written before it is
// tested, so after -1 it may hold null, and *v0 may be set although *v1 failed.
int ag_medge_verts(const AG_MESHEDGE *e, AG_MESHVERTEX **v0, AG_MESHVERTEX **v1) {
  if (!e) return -1;
  if (v0) {
    *v0 = e->vertex[0];
    if (!*v0) return -1;
  }
  if (v1) {
    *v1 = e->vertex[1];
    if (!*v1) return -1;
  }
  return 0;
}

// Stops at the first end that fails, so P0 may already be filled in when -1 comes back for the
// second end.
int ag_medge_pts(const AG_MESHEDGE *e, double *P0, double *P1) {
  if (!e || ag_mvert_get_pt(e->vertex[0], P0) != 0 ||
      ag_mvert_get_pt(e->vertex[1], P1) != 0)
    return -1;
  return 0;
}

// Both tangents point into the edge, hence the opposite signs of the defaults. For P0 = (0,0,0)
// and P1 = (3,0,0) with none set, T0 is (1,0,0) and T1 is (-1,0,0). The end points are needed even
// when both tangents are stored, so a missing one gives -1.
int ag_medge_tangents(const AG_MESHEDGE *e, double *T0, double *T1) {
  double P0[3], P1[3];
  if (ag_medge_pts(e, P0, P1) != 0) return -1;
  double chord[3];
  ag_v_sub(P1, P0, chord, 3);
  if (T0) {
    if (e->tangent0)
      ag_v_copy(e->tangent[0], T0, 3);
    else
      ag_v_scale(1.0 / 3.0, chord, T0, 3);
  }
  if (T1) {
    if (e->tangent1)
      ag_v_copy(e->tangent[1], T1, 3);
    else
      ag_v_scale(-1.0 / 3.0, chord, T1, 3);
  }
  return 0;
}

int ag_medge_get_obs(const AG_MESHEDGE *e, AG_OB **o0, double *p0, AG_OB **o1,
                     double *p1) {
  if (!e || ag_mvert_get_ob(e->vertex[0], o0, p0) != 0 ||
      ag_mvert_get_ob(e->vertex[1], o1, p1) != 0)
    return -1;
  return 0;
}

/* ------------------------------------------------------------------------
 * Check and compare
 * ------------------------------------------------------------------------ */

/* Messages first, first + 1 ... for end k of the edge (2 to 6 for end 0,
 * 7 to 11 for end 1). */
static int end_messages(const AG_MESHEDGE *e, int k) {
  const int first = k == 0 ? 2 : 7;
  const AG_MESHVERTEX *v = e->vertex[k];
  if (!v) return first;
  if (!ag_is_a(v->rec, AG_ID_MESHVERTEX)) return first + 1;
  if (!v->edge) return first + 2;
  if (v->edgecnt < 1) return first + 3;
  for (unsigned i = 0; i < v->edgecnt; i++)
    if (v->edge[i] == e) return 0;
  return first + 4;
}

// Returns the number of the first failing message, or 0. The record comes first because the rest
// is read on the assumption that ob really is a mesh edge.
static int medge_check(AG_OB *ob) {
  const AG_MESHEDGE *e = ag_medge_of(ob);
  if (ag_class_verify(e->rec, AG_ID_POB1, "AG_MESHEDGE", sizeof(AG_MESHEDGE)))
    return 1;
  for (int k = 0; k < 2; k++) {
    const int r = end_messages(e, k);
    if (r) return r;
  }
  if (e->facecnt == 0 && e->face) return 13;
  if (e->facecnt > 0 && !e->face) return 14;
  // Each face must be a mesh face that names this edge in one of its three slots, and must be
  // listed once. The class test has to precede the read of f->edge.
  for (unsigned i = e->facecnt; i-- > 0;) {
    const AG_MESHFACE *f = e->face[i];
    if (!f || !ag_is_a(f->rec, AG_ID_MESHFACE)) return 15;
    if (f->edge[0] != e && f->edge[1] != e && f->edge[2] != e) return 16;
    for (unsigned j = 0; j < e->facecnt; j++)
      if (j != i && e->face[j] == f) return 19;
  }
  if (e->at_end0 == 3) return 17;
  if (e->at_end1 == 3) return 18;
  return 0;
}

// Gives the number of the first difference. The vertices are compared through the generic
// ag_compare rather than by address, so edges of two separate meshes can be equal. Of the faces
// only the number counts, not which ones they are.
static int medge_compare(AG_OB *oa, AG_OB *ob) {
  const AG_MESHEDGE *a = ag_medge_of(oa), *b = ag_medge_of(ob);
  if (ag_compare(a->vertex[0], b->vertex[0]) != 0) return 1;
  if (ag_compare(a->vertex[1], b->vertex[1]) != 0) return 2;
  if (a->facecnt != b->facecnt) return 3;
  if (a->label != b->label) return 4;
  if (a->radial != b->radial) return 5;
  if (a->at_end0 != b->at_end0) return 6;
  if (a->at_end1 != b->at_end1) return 7;
  if (a->on_tedge != b->on_tedge) return 8;
  if (a->tangent0 != b->tangent0) return 9;
  if (a->tangent1 != b->tangent1) return 10;
  // The flags are known to be equal here, so testing a's is enough. Vectors behind a cleared flag
  // are ignored.
  if (a->tangent0 && !ag_v_eq_rel(a->tangent[0], b->tangent[0], 3)) return 11;
  if (a->tangent1 && !ag_v_eq_rel(a->tangent[1], b->tangent[1], 3)) return 12;
  return 0;
}

/* ------------------------------------------------------------------------
 * Life
 * ------------------------------------------------------------------------ */

static AG_OB *medge_new(void) {
  AG_MESHEDGE *e = (AG_MESHEDGE *)ag_mem_zalloc(sizeof(AG_MESHEDGE));
  if (!e) return nullptr;
  e->rec = AG_ID_MESHEDGE;
  // A new edge is a ring of one, so following next or prev leads back to itself and never to null.
  e->next = e->prev = e;
  return e;
}

// Copies the values but not the links: both vertices stay null and the face slots are empty. On
// its own the result would fail medge_check with 2; copy_mesh sets the links once all the elements
// have copies.
static AG_OB *medge_copy(AG_OB *ob) {
  const AG_MESHEDGE *e = ag_medge_of(ob);
  AG_MESHEDGE *c = ag_medge_of(ag_ob_new(AG_ID_MESHEDGE));
  if (!c) return nullptr;
  c->label = e->label;
  c->radial = e->radial;
  c->on_tedge = e->on_tedge;
  c->at_end0 = e->at_end0;
  c->at_end1 = e->at_end1;
  c->tangent0 = e->tangent0;
  c->tangent1 = e->tangent1;
  c->flag = e->flag;
  ag_v_copy(e->tangent[0], c->tangent[0], 3);
  ag_v_copy(e->tangent[1], c->tangent[1], 3);
  // copy_mesh writes the face copies straight into slots 0 to facecnt - 1 without allocating, so
  // the array must be here with its full count.
  if (e->facecnt) {
    const unsigned capacity = ag_mesh_round_up(e->facecnt, AG_MEDGE_FACE_STEP);
    c->face = ag_mesh_null_array<AG_MESHFACE>(capacity);
    if (!c->face) {
      ag_ob_delete_as(&c);
      return nullptr;
    }
    // Set only after the allocation succeeded, so that the delete on the failure path above sees
    // an edge with no faces.
    c->facecnt = e->facecnt;
  }
  return c;
}

static int medge_delete(AG_OB **ob) {
  AG_MESHEDGE *e = ag_medge_of(*ob);
  int result = 0;
  // Each distinct face once, from the last entry; its slots holding this
  // edge are cleared first so that its delete leaves this array alone.
  for (unsigned i = e->facecnt; e->face && i-- > 0;) {
    AG_MESHFACE *f = e->face[i];
    if (!f) {
      // An empty slot, whether found so or cleared as a duplicate by an earlier pass, makes the
      // result -1, but the deletion still goes on to the end.
      result = -1;
      continue;
    }
    for (unsigned j = 0; j < i; j++)
      if (e->face[j] == f) e->face[j] = nullptr;
    for (int k = 0; k < 3; k++)
      if (f->edge[k] == e) f->edge[k] = nullptr;
    if (ag_ob_delete_as(&f) != 0) result = -1;
  }
  ag_mem_free(&e->face);
  ag_mesh_unlink(e);
  // The vertices survive and only lose their entries for this edge. For a loop edge the second
  // pass is skipped, since both ends are the same vertex.
  for (int k = 0; k < 2; k++) {
    AG_MESHVERTEX *v = e->vertex[k];
    if (!v || (k == 1 && v == e->vertex[0])) continue;
    unsigned count = v->edgecnt;
    ag_mesh_remove(&v->edge, &count, e, AG_MVERT_EDGE_STEP);
    v->edgecnt = count;
  }
  ag_mem_free(&e);
  *ob = nullptr;
  return result;
}

/* ------------------------------------------------------------------------
 * Print and stream
 * ------------------------------------------------------------------------ */

static void print_vertex(const AG_MESHVERTEX *v) {
  if (!v)
    ag_print_fmt("  NULL vertex!");
  else if (v->label)
    ag_print_fmt("  v%u", (unsigned)v->label);
  else
    ag_print_fmt("  v(X" AG_ADDR_FMT ")", ag_addr(v));
}

// The value indexes kWhat directly, so it must lie in 0 to 3; 0 prints nothing, and 3 is the value
// medge_check rejects.
static void print_at_end(int k, unsigned value) {
  static const char *const kWhat[] = {
      nullptr,
      "(start of one parameter object)\n",
      "(end of one parameter object)\n",
      "(ILLEGAL VALUE!)\n",
  };
  if (value) ag_print_fmt("  at_end%d = %d: %s", k, (int)value, kWhat[value]);
}

static void print_faces(const AG_MESHEDGE *e) {
  ag_print_fmt(e->radial ? "    (radially ordered) {" : "    {");
  for (unsigned i = 0; e->face && i < e->facecnt; i++) {
    const AG_MESHFACE *f = e->face[i];
    if (!f) {
      ag_print_fmt(" ?NULL!");
      continue;
    }
    // The sign comes from the first slot of the face that holds this edge: '-' when its reverse
    // bit is set, otherwise '+'. A '?' remains when the face does not refer to the edge at all.
    char sign = '?';
    for (int k = 0; k < 3; k++)
      if (f->edge[k] == e) {
        sign = ag_mface_rev(f, k) ? '-' : '+';
        break;
      }
    if (f->label)
      ag_print_fmt(" %cf%d", sign, f->label);
    else
      ag_print_fmt(" %cf(X" AG_ADDR_FMT ")", sign, ag_addr(f));
  }
  ag_print_fmt(" }\n");
}

static int medge_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_MESHEDGE *e = ag_medge_of(ob);
  ag_print_fmt("edge label: %6d  pointer: " AG_ADDR_FMT "%s", e->label, ag_addr(e),
               e->flag ? " FLAG=1\n" : "\n");
  print_vertex(e->vertex[0]);
  ag_print_fmt("  to");
  print_vertex(e->vertex[1]);
  ag_print_fmt("\n");
  if (e->on_tedge) ag_print_fmt("  on_tedge is TRUE\n");
  print_at_end(0, e->at_end0);
  print_at_end(1, e->at_end1);
  if (e->tangent0 || e->tangent1) {
    if (e->tangent0)
      ag_print_fmt("  tangent0: %g %g %g", e->tangent[0][0], e->tangent[0][1],
                   e->tangent[0][2]);
    if (e->tangent1)
      ag_print_fmt("  tangent1: %g %g %g", e->tangent[1][0], e->tangent[1][1],
                   e->tangent[1][2]);
    ag_print_fmt("\n");
  }
  ag_print_fmt("  %d faces in edge's ->face[] array.\n", (int)e->facecnt);
  if (e->facecnt) print_faces(e);
  return 0;
}

// Stores the label, then for each end a flag followed by three doubles only if the flag is set.
// Vertices and faces are not written. medge_read depends on exactly this order.
static int medge_write(AG_OB *ob, void *stream) {
  const AG_MESHEDGE *e = ag_medge_of(ob);
  if (ag_write_int(e->label, stream) != 0) return -1;
  for (int k = 0; k < 2; k++) {
    const int set = k == 0 ? e->tangent0 : e->tangent1;
    if (ag_write_int(set, stream) != 0) return -1;
    if (set && ag_write_dbls(e->tangent[k], 3, stream) != 0) return -1;
  }
  return 0;
}

static int medge_read(void *stream, AG_OB *ob) {
  AG_MESHEDGE *e = ag_medge_of(ob);
  if (ag_read_int(&e->label, stream) != 0) return -1;
  for (int k = 0; k < 2; k++) {
    int set = 0;
    // Only 0 and 1 are accepted, because the flag decides whether three doubles follow; any other
    // value means the stream is out of step. Fields read before a failure keep their new values.
    if (ag_read_int(&set, stream) != 0 || (set != 0 && set != 1)) return -1;
    if (k == 0)
      e->tangent0 = (unsigned)set;
    else
      e->tangent1 = (unsigned)set;
    if (set && ag_read_dbls(e->tangent[k], 3, stream) != 0) return -1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Ring and size
 * ------------------------------------------------------------------------ */

static AG_OB *medge_next(AG_OB *ob) { return ag_medge_of(ob)->next; }
static AG_OB *medge_prev(AG_OB *ob) { return ag_medge_of(ob)->prev; }

static AG_OB *medge_sub(AG_OB *ob, int i) {
  const AG_MESHEDGE *e = ag_medge_of(ob);
  return ag_mesh_entry(e->face, e->facecnt, i);
}

static int medge_count(AG_OB *ob) { return (int)ag_medge_of(ob)->facecnt; }

// Counts the face slots in use, not the spare room in the array, and not the faces themselves.
// With 8-byte pointers two faces add 16 bytes.
static long medge_size(AG_OB *ob) {
  return (long)sizeof(AG_MESHEDGE) +
         (long)ag_medge_of(ob)->facecnt * (long)sizeof(AG_MESHFACE *);
}

/* The display shape to the Bezier-span callback: the cubic of the two end
 * tangents when both are set, else the chord (homogeneous points of
 * weight 1).  The callback's answer is not used: 0, or -1 when the end
 * points cannot be had. */
static int medge_visit(AG_OB *ob) {
  const AG_MESHEDGE *e = ag_medge_of(ob);
  double P0[3], P1[3];
  if (ag_medge_pts(e, P0, P1) != 0) return -1;
  double H[4][4];
  // One tangent alone is not enough for the cubic and gives the chord. With P0 = (0,0,0), P1 =
  // (3,0,0) and tangents (3,3,0) and (-3,3,0), the inner points are (1,1,0) and (2,1,0). The
  // second tangent is added to P1, so it points back into the edge.
  if (e->tangent0 && e->tangent1) {
    ag_v_copy(P0, H[0], 3);
    ag_v_add_s(P0, 1.0 / 3.0, e->tangent[0], H[1], 3);
    ag_v_add_s(P1, 1.0 / 3.0, e->tangent[1], H[2], 3);
    ag_v_copy(P1, H[3], 3);
    for (double *h : H) h[3] = 1.0;
    ag_call_bez_callback(4, H[0]);
  } else {
    ag_v_copy(P0, H[0], 3);
    ag_v_copy(P1, H[1], 3);
    H[0][3] = H[1][3] = 1.0;
    ag_call_bez_callback(2, H[0]);
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Geometric slots: the box of the chord; transforms move the vertices,
 * never the edge
 * ------------------------------------------------------------------------ */

static AG_MMBOX *medge_box_of(AG_OB *) { return nullptr; }
static int medge_box_set(AG_OB *, const double *, const double *) { return -1; }
static int medge_dim(AG_OB *) { return 3; }
// The transform slots answer 0 so that a mesh's transform_all, which also applies the operation to
// its edges, does not count them as failures.
static int medge_mirror(AG_OB *, const double *, const double *) { return 0; }
static int medge_scale(AG_OB *, const double *, double) { return 0; }
static int medge_matrix(AG_OB *, double **) { return 0; }
static int medge_translate(AG_OB *, const double *) { return 0; }

static int medge_box_get(AG_OB *ob, double *min, double *max) {
  double P0[3], P1[3];
  if (ag_medge_pts(ag_medge_of(ob), P0, P1) != 0) return -1;
  for (int i = 0; i < 3; i++) {
    if (min) min[i] = P0[i] < P1[i] ? P0[i] : P1[i];
    if (max) max[i] = P0[i] > P1[i] ? P0[i] : P1[i];
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * One-parameter slots on [0, 1]
 * ------------------------------------------------------------------------ */

/* The parameter of the chord point nearest X, clamped to [0, 1]. */
static double chord_param(const double *P0, const double *P1, const double *X) {
  double d[3];
  ag_v_sub(P1, P0, d, 3);
  const double len2 = ag_v_len2(d, 3);
  // Coinciding end points have no direction to project on; returning 0 avoids the division by
  // zero.
  if (len2 == 0.0) return 0.0;
  // For P0 = (0,0,0), P1 = (4,0,0) and X = (1,2,0) this is 4 / 16 = 0.25. X = (6,0,0) gives 1.5,
  // which is clamped to 1.
  return ag_clamp(ag_v_dot_diff(X, P0, d, 3) / len2, 0.0, 1.0);
}

static int medge_pt_param(AG_OB *ob, const double *X, double *t) {
  double P0[3], P1[3];
  if (ag_medge_pts(ag_medge_of(ob), P0, P1) != 0) return -1;
  *t = chord_param(P0, P1, X);
  return 0;
}

static int medge_domain(AG_OB *, double *domain) {
  domain[0] = 0.0;
  domain[1] = 1.0;
  return 0;
}

// Finds the nearest point on the chord, then tests its distance from X against tol, passed
// squared. The parameter is stored in t, if wanted, even when X turns out to be off the edge.
static int medge_pt_on(AG_OB *ob, const double *X, double tol, double *t) {
  double P0[3], P1[3];
  if (ag_medge_pts(ag_medge_of(ob), P0, P1) != 0) return -1;
  const double s = chord_param(P0, P1, X);
  if (t) *t = s;
  double Q[3];
  ag_v_comb(1.0 - s, P0, s, P1, Q, 3);
  return ag_v_eq_tol2(Q, X, tol * tol, 3);
}

// Gives 0 well outside, 3 just outside but within the tolerance z, 2 at an end or within z inside
// it, and 1 in the interior. So t = 0 gives 2 and t = 1 + z/2 gives 3. The outer tests must come
// first, as the later ones assume t is in [0, 1].
static int medge_locate(AG_OB *, double t) {
  const double z = AG_MESH_PARAM_TOL;
  if (t < -z || t > 1.0 + z) return 0;
  if (t < 0.0 || t > 1.0) return 3;
  if (t <= z || t >= 1.0 - z) return 2;
  return 1;
}

// P holds n + 1 pointers, and null entries are skipped. The chord is linear in t, so the first
// derivative is P1 - P0 everywhere and the higher ones are zero; with no break in it, side makes
// no difference. t is not clamped, so values outside [0, 1] extend the line.
static int medge_eval(double t, AG_OB *ob, int side, int n, double **P) {
  (void)side;
  double P0[3], P1[3];
  if (ag_medge_pts(ag_medge_of(ob), P0, P1) != 0) return -1;
  if (P[0]) ag_v_comb(1.0 - t, P0, t, P1, P[0], 3);
  if (n >= 1 && P[1]) ag_v_sub(P1, P0, P[1], 3);
  for (int k = 2; k <= n; k++)
    if (P[k]) ag_v_set_zero(P[k], 3);
  return 0;
}

static int medge_nknots(AG_OB *) { return 1; }

// The caller's array needs room for two values, and the result is the number written.
static int medge_knots(AG_OB *, double *values) {
  values[0] = 0.0;
  values[1] = 1.0;
  return 2;
}

static AG_OB *medge_split(AG_OB *, double) { return nullptr; }

static constexpr AG_CLASS_RECORD make_record() {
  // Starts with everything zero, so a slot not assigned below stays null. The parent is filled in
  // at registration.
  AG_CLASS_RECORD r = {};
  r.name = "AG_MESHEDGE";
  r.size = sizeof(AG_MESHEDGE);
  r.messages = &kMessages;
  r.ob.check = medge_check;
  r.ob.compare = medge_compare;
  r.ob.copy = medge_copy;
  r.ob.new_ob = medge_new;
  r.ob.delete_ob = medge_delete;
  r.ob.print = medge_print;
  r.ob.read = medge_read;
  r.ob.write = medge_write;
  r.ob.next = medge_next;
  r.ob.prev = medge_prev;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = medge_sub;
  r.ob.count_sub = medge_count;
  r.ob.mem_size = medge_size;
  r.ob.visit = medge_visit;
  r.gob.box_of = medge_box_of;
  r.gob.box_update = ag_slot_zero;
  r.gob.box_get = medge_box_get;
  r.gob.box_set = medge_box_set;
  r.gob.dim = medge_dim;
  r.gob.mirror = medge_mirror;
  r.gob.scale = medge_scale;
  r.gob.matrix = medge_matrix;
  r.gob.translate = medge_translate;
  r.pob.pt_param = medge_pt_param;
  r.pob.domain = medge_domain;
  r.pob.nparam = 1;
  r.pob.pt_on = medge_pt_on;
  r.pob1.locate = medge_locate;
  r.pob1.eval = medge_eval;
  r.pob1.nknots = medge_nknots;
  r.pob1.knots = medge_knots;
  r.pob1.split = medge_split;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

// The table receives a pointer to the static record, not a copy, so it must not free it. It needs
// room for index AG_ID_MESHEDGE.
void ag_reg_medge(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB1;
  table[AG_ID_MESHEDGE] = &s_record;
}
