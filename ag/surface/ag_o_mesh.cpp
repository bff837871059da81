/* ag_o_mesh.cpp: the AG_MESH class (id 15): the owner of the vertex,
 * edge and face rings; appending to the rings, counting and numbering
 * them, and every class slot, with the whole-mesh copy that rebuilds the
 * links through lookup tables.  A mesh is never stored in the stream. */
#include "ag_mesh_int.h"
#include "ag_work.h"

static const char *const kCheckMessages[] = {
    "0: 4 (number of valid AG_MESH ag_check() messages)",
    "1: The AG_MESH object class record is corrupt.",
    "2: mesh contains a bad vertex",
    "3: mesh contains a bad edge",
    "4: mesh contains a bad face",
};
static const char *const kCompareMessages[] = {
    "0: 6 (number of valid AG_MESH ag_compare() messages)",
    "1: vertices differ",
    "2: edges differ",
    "3: faces differ",
    "4: different number of vertices",
    "5: different number of edges",
    "6: different number of faces",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* ------------------------------------------------------------------------
 * Rings
 * ------------------------------------------------------------------------ */

/* Puts x last in the ring whose head *head is (x alone when empty). */
template <typename T>
static void ring_append(T *x, T **head) {
  if (!*head) {
    x->next = x->prev = x;
    *head = x;
    return;
  }
  T *first = *head, *last = first->prev;
  x->next = first;
  x->prev = last;
  last->next = x;
  first->prev = x;
}

int ag_mesh_add_vert(AG_MESHVERTEX *v, uint32_t label, AG_MESH *mesh) {
  if (!v || !mesh) return -1;
  if (label) v->label = label;
  ring_append(v, &mesh->vertex0);
  return 0;
}

int ag_mesh_add_edge(AG_MESHEDGE *e, int label, AG_MESH *mesh) {
  if (!e || !mesh) return -1;
  if (label) e->label = label;
  ring_append(e, &mesh->edge0);
  return 0;
}

int ag_mesh_add_face(AG_MESHFACE *f, int label, AG_MESH *mesh) {
  if (!f || !mesh) return -1;
  if (label) f->label = label;
  ring_append(f, &mesh->face0);
  return 0;
}

/* Calls fn on each element of the ring from head along next, stopping at
 * a null link, back at the head, or when fn gives non-zero (that value is
 * returned; 0 after a full walk). */
template <typename T, typename F>
static int ring_walk(T *head, F fn) {
  for (T *x = head; x;) {
    const int r = fn(x);
    if (r) return r;
    x = x->next;
    if (x == head) break;
  }
  return 0;
}

template <typename T>
static int ring_count(T *head) {
  int n = 0;
  ring_walk(head, [&](T *) { return n++, 0; });
  return n;
}

int ag_mesh_ring_count(const AG_MESH *mesh, int selector) {
  if (selector < 0 || selector > 3) return -1;
  if (!mesh) return 0;
  switch (selector) {
    case 0: return ring_count(mesh->vertex0);
    case 1: return ring_count(mesh->edge0);
    case 2: return ring_count(mesh->face0);
    default: return 0;
  }
}

template <typename T, typename L>
static void ring_number(T *head) {
  L n = 0;
  ring_walk(head, [&](T *x) { return x->label = ++n, 0; });
}

int ag_mesh_set_labels(AG_MESH *mesh, const char *letters) {
  if (!mesh) return -1;
  if (!letters) letters = "vefr";
  int result = 0, done_v = 0, done_e = 0, done_f = 0;
  for (const char *c = letters; *c; c++) {
    int *done = *c == 'v' ? &done_v : *c == 'e' ? &done_e : *c == 'f' ? &done_f : nullptr;
    if (!done) {
      result = 2;
      continue;
    }
    if (*done) {
      result = 1;
      continue;
    }
    *done = 1;
    if (*c == 'v') ring_number<AG_MESHVERTEX, uint32_t>(mesh->vertex0);
    if (*c == 'e') ring_number<AG_MESHEDGE, int>(mesh->edge0);
    if (*c == 'f') ring_number<AG_MESHFACE, int>(mesh->face0);
  }
  return result;
}

/* ------------------------------------------------------------------------
 * Check and compare
 * ------------------------------------------------------------------------ */

static int mesh_check(AG_OB *ob) {
  const AG_MESH *m = ag_mesh_of(ob);
  if (ag_class_verify(m->rec, AG_ID_GOB, "AG_MESH", sizeof(AG_MESH))) return 1;
  // Each element is checked before the walk follows its next link, so a
  // broken link stops the walk at the element that holds it.
  if (ring_walk(m->vertex0, [](AG_MESHVERTEX *v) { return ag_check(v) ? 2 : 0; }))
    return 2;
  if (ring_walk(m->edge0, [](AG_MESHEDGE *e) { return ag_check(e) ? 3 : 0; }))
    return 3;
  if (ring_walk(m->face0, [](AG_MESHFACE *f) { return ag_check(f) ? 4 : 0; }))
    return 4;
  return 0;
}

/* Compares two rings side by side: 0 equal, differ for a pair whose
 * generic compare is not 0, count when one ring ends before the other. */
template <typename T>
static int rings_compare(T *a, T *b, int differ, int count) {
  if (!a || !b) return a == b ? 0 : count;
  for (T *x = a, *y = b;;) {
    if (ag_compare(x, y) != 0) return differ;
    x = x->next;
    y = y->next;
    const int x_done = !x || x == a, y_done = !y || y == b;
    if (x_done != y_done) return count;
    if (x_done) return 0;
  }
}

static int mesh_compare(AG_OB *oa, AG_OB *ob) {
  const AG_MESH *a = ag_mesh_of(oa), *b = ag_mesh_of(ob);
  int r = rings_compare(a->vertex0, b->vertex0, 1, 4);
  if (!r) r = rings_compare(a->edge0, b->edge0, 2, 5);
  if (!r) r = rings_compare(a->face0, b->face0, 3, 6);
  return r;
}

/* ------------------------------------------------------------------------
 * Life
 * ------------------------------------------------------------------------ */

static AG_OB *mesh_new(void) {
  AG_MESH *m = (AG_MESH *)ag_mem_zalloc(sizeof(AG_MESH));
  if (m) m->rec = AG_ID_MESH;
  return m;
}

static int mesh_delete(AG_OB **ob) {
  AG_MESH *m = ag_mesh_of(*ob);
  ag_db_mmbox(&m->box, 3);
  // Faces, then edges, then vertices: every element of the rings goes,
  // also one that no vertex reaches; deleting a vertex then takes the
  // edges and faces hanging from it that no ring holds.
  ag_ob_ring_delete(&m->face0);
  ag_ob_ring_delete(&m->edge0);
  const int result = ag_ob_ring_delete(&m->vertex0);
  ag_mem_free(&m);
  *ob = nullptr;
  return result;
}

/* One entry of a copy's lookup table: an element of the source and its
 * copy, at the index of the number given to the source. */
template <typename T>
struct AG_MESH_PAIR {
  T *source;
  T *copy;
};

/* The copy of the source element x through the table of n entries,
 * indexed by x's label; null when the label is out of range or the entry
 * belongs to another element (a link to something outside the ring). */
template <typename T, typename L>
static T *looked_up(AG_MESH_PAIR<T> *table, int n, const T *x) {
  if (!x) return nullptr;
  const L label = x->label;
  if (label < 1 || (long)label > (long)n) return nullptr;
  AG_MESH_PAIR<T> &entry = table[label - 1];
  return entry.source == x ? entry.copy : nullptr;
}

/* Copies the elements of the ring headed by head into mesh's ring through
 * add, recording the pairs in table: 0, or -1 when a copy fails. */
template <typename T, typename L, typename A>
static int copy_ring(T *head, AG_MESH_PAIR<T> *table, AG_MESH *mesh, A add) {
  L n = 0;
  return ring_walk(head, [&](T *x) {
    T *c = static_cast<T *>(ag_ob_copy(x));
    if (!c) return -1;
    table[n].source = x;
    table[n].copy = c;
    add(c, ++n, mesh);
    return 0;
  });
}

static AG_MESH *copy_mesh(AG_MESH *m, AG_MESH_PAIR<AG_MESHVERTEX> *vt, int nv,
                          AG_MESH_PAIR<AG_MESHEDGE> *et, int ne,
                          AG_MESH_PAIR<AG_MESHFACE> *ft, int nf) {
  ag_mesh_set_labels(m, "vef");
  AG_MESH *c = ag_mesh_of(ag_ob_new(AG_ID_MESH));
  if (!c) return nullptr;
  int failed =
      copy_ring<AG_MESHVERTEX, uint32_t>(m->vertex0, vt, c, ag_mesh_add_vert) ||
      copy_ring<AG_MESHEDGE, int>(m->edge0, et, c, ag_mesh_add_edge) ||
      copy_ring<AG_MESHFACE, int>(m->face0, ft, c, ag_mesh_add_face);
  for (int i = 0; i < ne && !failed; i++)
    for (int k = 0; k < 2 && !failed; k++) {
      AG_MESHVERTEX *v = looked_up<AG_MESHVERTEX, uint32_t>(vt, nv, et[i].source->vertex[k]);
      et[i].copy->vertex[k] = v;
      failed = !v;
    }
  for (int i = 0; i < nv && !failed; i++) {
    const AG_MESHVERTEX *s = vt[i].source;
    for (unsigned j = 0; j < s->edgecnt && !failed; j++) {
      AG_MESHEDGE *e = looked_up<AG_MESHEDGE, int>(et, ne, s->edge[j]);
      vt[i].copy->edge[j] = e;
      failed = !e;
    }
  }
  for (int i = 0; i < nf && !failed; i++)
    for (int k = 0; k < 3 && !failed; k++) {
      AG_MESHEDGE *e = looked_up<AG_MESHEDGE, int>(et, ne, ft[i].source->edge[k]);
      ft[i].copy->edge[k] = e;
      failed = !e;
    }
  for (int i = 0; i < ne && !failed; i++) {
    const AG_MESHEDGE *s = et[i].source;
    for (unsigned j = 0; j < s->facecnt && !failed; j++) {
      AG_MESHFACE *f = looked_up<AG_MESHFACE, int>(ft, nf, s->face[j]);
      et[i].copy->face[j] = f;
      failed = !f;
    }
  }
  if (failed) {
    // Cut every copied link first: the copies' arrays may be partly
    // filled, and the rings alone then free everything made.
    for (int i = 0; i < nv; i++)
      if (vt[i].copy) ag_mem_free(&vt[i].copy->edge), vt[i].copy->edgecnt = 0;
    for (int i = 0; i < ne; i++)
      if (et[i].copy) {
        ag_mem_free(&et[i].copy->face);
        et[i].copy->facecnt = 0;
        et[i].copy->vertex[0] = et[i].copy->vertex[1] = nullptr;
      }
    for (int i = 0; i < nf; i++)
      if (ft[i].copy) ft[i].copy->edge[0] = ft[i].copy->edge[1] = ft[i].copy->edge[2] = nullptr;
    ag_ob_delete_as(&c);
  }
  return c;
}

static AG_OB *mesh_copy(AG_OB *ob) {
  AG_MESH *m = ag_mesh_of(ob);
  const int nv = ring_count(m->vertex0), ne = ring_count(m->edge0),
            nf = ring_count(m->face0);
  AG_WORK<AG_MESH_PAIR<AG_MESHVERTEX>, AG_MESH_COPY_STACK> vt((size_t)nv);
  AG_WORK<AG_MESH_PAIR<AG_MESHEDGE>, AG_MESH_COPY_STACK> et((size_t)ne);
  AG_WORK<AG_MESH_PAIR<AG_MESHFACE>, AG_MESH_COPY_STACK> ft((size_t)nf);
  if (!vt.ok() || !et.ok() || !ft.ok()) return nullptr;
  for (int i = 0; i < nv; i++) vt[i] = {nullptr, nullptr};
  for (int i = 0; i < ne; i++) et[i] = {nullptr, nullptr};
  for (int i = 0; i < nf; i++) ft[i] = {nullptr, nullptr};
  return copy_mesh(m, vt.p, nv, et.p, ne, ft.p, nf);
}

/* ------------------------------------------------------------------------
 * Print
 * ------------------------------------------------------------------------ */

enum {
  kIsolated, kStart, kEnd, kBad1, kThrough, kBothLeave, kBothArrive, kBad2,
  kThree, kFourUp, kVertexKinds
};
static const char *const kVertexLines[kVertexKinds] = {
    "  %3d isolated   *\n",
    "  %3d start  *--->---\n",
    "  %3d end    --->---*\n",
    "  %3d bad vertices with edgecnt = 1\n",
    "  %3d middle --->---*--->---\n",
    "  %3d middle ---<---*--->---\n",
    "  %3d middle --->---*---<---\n",
    "  %3d bad vertices with edgecnt = 2\n",
    "  %3d vertices with three edges.\n",
    "  %3d vertices with four or more edges.\n",
};

static int vertex_kind(const AG_MESHVERTEX *v) {
  if (v->edgecnt == 0) return kIsolated;
  if (v->edgecnt >= 4) return kFourUp;
  if (v->edgecnt == 3) return kThree;
  const AG_MESHEDGE *e0 = v->edge ? v->edge[0] : nullptr;
  if (v->edgecnt == 1) {
    if (!e0) return kBad1;
    return e0->vertex[0] == v ? kStart : e0->vertex[1] == v ? kEnd : kBad1;
  }
  const AG_MESHEDGE *e1 = v->edge ? v->edge[1] : nullptr;
  if (!e0 || !e1) return kBad2;
  if (e0->vertex[0] == v)
    return e1->vertex[1] == v ? kThrough : e1->vertex[0] == v ? kBothLeave : kBad2;
  if (e0->vertex[1] == v)
    return e1->vertex[0] == v ? kThrough : e1->vertex[1] == v ? kBothArrive : kBad2;
  return kBad2;
}

enum { kBadFace, kWire, kBoundary, kOriented, kUnoriented, kThreeFaces, kFourFaces, kEdgeKinds };
static const char *const kEdgeLines[kEdgeKinds] = {
    "  %3d edges with a bad face attached.\n",
    "  %3d wire edges.\n",
    "  %3d manifold boundary edges (one face)\n",
    "  %3d oriented manifold interior edges (two faces)\n",
    "  %3d non-oriented manifold interior edges (two faces)\n",
    "  %3d edges with three faces.\n",
    "  %3d edges with four or more faces.\n",
};

/* The reverse bit of the slot in which face f holds edge e; -1 when none
 * does. */
static int holding_bit(const AG_MESHFACE *f, const AG_MESHEDGE *e) {
  for (int k = 0; f && k < 3; k++)
    if (f->edge[k] == e) return ag_mface_rev(f, k);
  return -1;
}

static int edge_kind(const AG_MESHEDGE *e) {
  switch (e->facecnt) {
    case 0: return kWire;
    case 1: return kBoundary;
    case 2: {
      const int a = e->face ? holding_bit(e->face[0], e) : -1;
      const int b = e->face ? holding_bit(e->face[1], e) : -1;
      if (a < 0 || b < 0) return kBadFace;
      return a != b ? kOriented : kUnoriented;
    }
    case 3: return kThreeFaces;
    default: return kFourFaces;
  }
}

template <typename T>
static void print_elements(T *head, const char *intro, int level) {
  int n = 0;
  ring_walk(head, [&](T *x) {
    ag_print_fmt(intro, ++n);
    ag_ob_print(x, level);
    return 0;
  });
}

static int mesh_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_MESH *m = ag_mesh_of(ob);
  ag_print_fmt("mesh pointer: " AG_ADDR_FMT "\n", ag_addr(m));
  ag_box_print(m->box, 3);
  int vk[kVertexKinds] = {}, ek[kEdgeKinds] = {};
  const int nv = ring_count(m->vertex0), ne = ring_count(m->edge0),
            nf = ring_count(m->face0);
  ring_walk(m->vertex0, [&](AG_MESHVERTEX *v) { return vk[vertex_kind(v)]++, 0; });
  ring_walk(m->edge0, [&](AG_MESHEDGE *e) { return ek[edge_kind(e)]++, 0; });
  ag_print_fmt("%u vertices\n", (unsigned)nv);
  for (int k = 0; nv && k < kVertexKinds; k++)
    if (vk[k]) ag_print_fmt(kVertexLines[k], vk[k]);
  ag_print_fmt("%u edges\n", (unsigned)ne);
  for (int k = 0; ne && k < kEdgeKinds; k++)
    if (ek[k]) ag_print_fmt(kEdgeLines[k], ek[k]);
  ag_print_fmt("%u faces\nEuler Number: %d\n", (unsigned)nf, nv - ne + nf);
  if (level == 1) return 0;
  print_elements(m->vertex0, "Mesh Vertex #%3d ", level - 2);
  print_elements(m->edge0, "Mesh Edge #%3d ", level - 2);
  print_elements(m->face0, "Mesh Face #%3d ", level - 2);
  return 0;
}

/* A mesh cannot be stored: its links have no stream form. */
static int mesh_no_read(void *, AG_OB *) { return -1; }
static int mesh_no_write(AG_OB *, void *) { return -1; }

/* ------------------------------------------------------------------------
 * Sub-objects, size, visit
 * ------------------------------------------------------------------------ */

static AG_OB *mesh_sub(AG_OB *ob, int i) {
  const AG_MESH *m = ag_mesh_of(ob);
  switch (i) {
    case 0: return m->vertex0;
    case 1: return m->edge0;
    case 2: return m->face0;
    default: return nullptr;
  }
}

static int mesh_count(AG_OB *) { return 3; }

static long mesh_size(AG_OB *ob) {
  const AG_MESH *m = ag_mesh_of(ob);
  long bytes = (long)sizeof(AG_MESH);
  auto add = [&](AG_OB *x) { return bytes += ag_ob_size(x), 0; };
  ring_walk(m->vertex0, add);
  ring_walk(m->edge0, add);
  ring_walk(m->face0, add);
  return bytes;
}

static int mesh_visit(AG_OB *ob) {
  const AG_MESH *m = ag_mesh_of(ob);
  int result = 0;
  ring_walk(m->edge0, [&](AG_MESHEDGE *e) {
    if (ag_ob_visit(e) != 0) result = -1;
    return 0;
  });
  ring_walk(m->vertex0, [&](AG_MESHVERTEX *v) {
    if (v->edgecnt == 0 && ag_ob_visit(v) != 0) result = -1;
    return 0;
  });
  return result;
}

/* ------------------------------------------------------------------------
 * Box and transforms
 * ------------------------------------------------------------------------ */

static AG_MMBOX *mesh_box_of(AG_OB *ob) {
  AG_MESH *m = ag_mesh_of(ob);
  if (!m->vertex0) return nullptr;
  if (m->box && m->box->max[0] >= m->box->min[0]) return m->box;
  if (!m->box && !(m->box = ag_bld_mmbox(3))) return nullptr;
  AG_MMBOX *box = m->box;
  ag_v_copy(m->vertex0->coordinates, box->min, 3);
  ag_v_copy(m->vertex0->coordinates, box->max, 3);
  ring_walk(m->vertex0, [&](AG_MESHVERTEX *v) {
    return ag_box_add_pt(box, v->coordinates, box, 3), 0;
  });
  return box;
}

static int mesh_box_update(AG_OB *ob) {
  ag_box_empty(ag_mesh_of(ob)->box);
  return 0;
}

static int mesh_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = mesh_box_of(ob);
  if (!box) return -1;
  if (min) ag_v_copy(box->min, min, 3);
  if (max) ag_v_copy(box->max, max, 3);
  return 0;
}

static int mesh_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_MESH *m = ag_mesh_of(ob);
  if (!m->box && !(m->box = ag_bld_mmbox(3))) return -1;
  if (min) ag_v_copy(min, m->box->min, 3);
  if (max) ag_v_copy(max, m->box->max, 3);
  return 0;
}

static int mesh_dim(AG_OB *) { return 3; }

/* Applies op to every face, then every edge, then every vertex: 0, or -1
 * when any of them failed (the rest are still transformed). */
template <typename F>
static int transform_all(AG_MESH *m, F op) {
  int result = 0;
  auto apply = [&](AG_OB *x) {
    if (op(x) != 0) result = -1;
    return 0;
  };
  ring_walk(m->face0, apply);
  ring_walk(m->edge0, apply);
  ring_walk(m->vertex0, apply);
  return result;
}

static int mesh_mirror(AG_OB *ob, const double *Q, const double *N) {
  return transform_all(ag_mesh_of(ob), [&](AG_OB *x) { return ag_mirror(x, Q, N); });
}

static int mesh_scale(AG_OB *ob, const double *M, double s) {
  return transform_all(ag_mesh_of(ob), [&](AG_OB *x) { return ag_scale(x, M, s); });
}

static int mesh_matrix(AG_OB *ob, double **rows) {
  return transform_all(ag_mesh_of(ob), [&](AG_OB *x) { return ag_transform(x, rows); });
}

static int mesh_translate(AG_OB *ob, const double *d) {
  return transform_all(ag_mesh_of(ob), [&](AG_OB *x) { return ag_translate(x, d); });
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_MESH";
  r.size = sizeof(AG_MESH);
  r.messages = &kMessages;
  r.ob.check = mesh_check;
  r.ob.compare = mesh_compare;
  r.ob.copy = mesh_copy;
  r.ob.new_ob = mesh_new;
  r.ob.delete_ob = mesh_delete;
  r.ob.print = mesh_print;
  r.ob.read = mesh_no_read;
  r.ob.write = mesh_no_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = mesh_sub;
  r.ob.count_sub = mesh_count;
  r.ob.mem_size = mesh_size;
  r.ob.visit = mesh_visit;
  r.gob.box_of = mesh_box_of;
  r.gob.box_update = mesh_box_update;
  r.gob.box_get = mesh_box_get;
  r.gob.box_set = mesh_box_set;
  r.gob.dim = mesh_dim;
  r.gob.mirror = mesh_mirror;
  r.gob.scale = mesh_scale;
  r.gob.matrix = mesh_matrix;
  r.gob.translate = mesh_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_mesh(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_MESH] = &s_record;
}
