/* ag_tess_crude.cpp: the entry of the crude tessellation: dispatch by
 * class, polylines of one-parameter objects at their distinct knots, and
 * the merges of lists, shells, parts and assemblies.  The grids, face
 * boundaries and fills live in their own files; the refinement comes
 * after this and is no business of it. */
#include "ag/ag_tess.h"
#include "ag_tess_int.h"

// Moves the elements of *from by relinking its rings, so nothing is copied or renumbered. Success
// consumes *from; -1 leaves both meshes as they were.
int ag_mesh_merge(AG_MESH *into, AG_MESH **from) {
  if (!into || !from || !*from) return -1;
  AG_MESH *m = *from;
  auto splice = [](auto **head, auto **other) {
    auto *b = *other;
    if (!b) return;
    auto *a = *head;
    if (!a) {
      *head = b;
    } else {
      // The rings are circular and head->prev is the last element, so four links join them without
      // a walk: a1 a2 and b1 b2 become a1 a2 b1 b2.
      auto *a_last = a->prev, *b_last = b->prev;
      a_last->next = b;
      b->prev = a_last;
      b_last->next = a;
      a->prev = b_last;
    }
    *other = nullptr;
  };
  splice(&into->vertex0, &m->vertex0);
  splice(&into->edge0, &m->edge0);
  splice(&into->face0, &m->face0);
  if (into->box) {
    // A min above the max marks the box as empty, since the old extent need not cover the elements
    // just added.
    into->box->min[0] = 1.0;
    into->box->max[0] = -1.0;
  }
  // The splices have nulled the heads of m, so this delete takes no moved element along.
  ag_ob_delete_as(from);
  return 0;
}

/* The polyline over the n + 1 distinct knots in t: the failure count. */
static int polyline(AG_OB *ob, const double *t, int n, AG_MESH *m) {
  int failed = 0;
  AG_MESHVERTEX *first = nullptr, *prev = nullptr;
  for (int i = 0; i <= n; i++) {
    AG_MESHVERTEX *v = ag_bld_mvert_crv(ob, t[i]);
    if (!v) {
      failed++;
      // No edge may bridge a lost vertex: when t[1] of four knots fails, only the edge from t[2]
      // to t[3] is built and the count is 1.
      prev = nullptr;
      continue;
    }
    if (i == n && first && ag_v_eq_rel(v->coordinates, first->coordinates, 3)) {
      // A closed curve: the chain closes on its first vertex.
      ag_ob_delete_as(&v);
      // With n = 4 this gives four vertices and four edges.
      v = first;
    } else {
      ag_mesh_add_vert(v, (uint32_t)(i + 1), m);
    }
    if (i == 0) first = v;
    if (i >= 1 && prev) {
      AG_MESHEDGE *e = ag_bld_medge(prev, v);
      if (!e) {
        failed++;
      } else {
        if (i == 1) e->at_end0 = 1;
        if (i == n) e->at_end1 = 2;
        ag_mesh_add_edge(e, i, m);
      }
    }
    prev = v;
  }
  return failed;
}

int ag_crv_tess_crude(AG_OB *ob, AG_MESH **mesh) {
  *mesh = nullptr;
  const int n = ag_nknots(ob);
  if (n < 1) return -1;
  double local[AG_TESS_KNOT_LOCAL];
  double *t = local;
  // n counts spans but n + 1 values are written, so n equal to the local size already needs the
  // heap.
  if (n >= AG_TESS_KNOT_LOCAL) {
    t = (double *)ag_mem_alloc(((size_t)n + 1) * sizeof(double));
    if (!t) return -1;
  }
  int r = -1;
  // A failure in polyline gives -1 yet leaves the partial mesh in *mesh, for the caller to delete.
  if (ag_knots(ob, t) == n + 1 && (*mesh = ag_tess_new_mesh()) != nullptr)
    r = polyline(ob, t, n, *mesh) ? -1 : 0;
  if (t != local) ag_mem_free(&t);
  return r;
}

static int tess_crude(AG_OB *ob, const AG_TESS_TOL *tol, AG_MESH **mesh);

static int list_tess_crude(AG_LIST *list, const AG_TESS_TOL *tol, AG_MESH **mesh) {
  *mesh = nullptr;
  if (!list || !list->link0) return -1;
  AG_LINK *l = list->link0;
  if (tess_crude(l->ob, tol, mesh) != 0) return *mesh ? 0 : -1;
  // The first member's mesh takes in the later ones; a later member that fails is dropped with its
  // partial mesh and the list still returns 0.
  for (l = l->next; l && l != list->link0; l = l->next) {
    AG_MESH *part = nullptr;
    if (tess_crude(l->ob, tol, &part) == 0 && part)
      ag_mesh_merge(*mesh, &part);
    else
      ag_ob_delete_as(&part);
  }
  return *mesh ? 0 : -1;
}

/* The mesh of one face in the mode of ag_face_bnd_mesh, cut to tol when
 * it is on; or null. */
static AG_MESH *face_mesh(AG_FACE *f, int mode, const AG_TESS_TOL *tol) {
  AG_MESH *m = ag_face_bnd_mesh_tol(f, mode, tol);
  // The fill's failure count is not passed on, so a face with unfilled front edges still yields
  // its mesh.
  if (m) ag_face_tess_fill_with(m, f, 0, nullptr, tol);
  return m;
}

/* Counts a ring of records linked by next (circular or null-ended). */
template <typename T>
static int ring_len(T *head) {
  int n = 0;
  for (T *x = head; x; x = x->next) {
    n++;
    if (x->next == head) break;
  }
  return n;
}

static AG_MESH *sh_tri(AG_SHELL *sh, const AG_TESS_TOL *tol) {
  if (!sh || !sh->f) return nullptr;
  ag_tick_begin(AG_TESS_SH_OWNER, ring_len(sh->f));
  AG_MESH *mesh = face_mesh(sh->f, 1, tol);
  for (AG_FACE *f = sh->f->next; mesh && f && f != sh->f; f = f->next) {
    // A zero tick abandons the shell, faces already meshed included; the break still reaches
    // ag_tick_end, which must pair with the begin.
    if (!ag_tick(AG_TESS_SH_OWNER)) {
      ag_ob_delete_as(&mesh);
      break;
    }
    AG_MESH *m = face_mesh(f, 1, tol);
    if (m) ag_mesh_merge(mesh, &m);
  }
  ag_tick_end(AG_TESS_SH_OWNER);
  return mesh;
}

AG_MESH *ag_sh_tri(AG_SHELL *sh) { return sh_tri(sh, nullptr); }

static AG_MESH *part_tri(AG_PART *part, const AG_TESS_TOL *tol) {
  if (!part || !part->oshell) return nullptr;
  AG_MESH *mesh = sh_tri(part->oshell, tol);
  for (AG_SHELL *s = part->oshell->next; mesh && s && s != part->oshell; s = s->next) {
    AG_MESH *m = sh_tri(s, tol);
    // One shell without a mesh voids the whole part, whereas sh_tri skips a later face that gives
    // none.
    if (!m) {
      ag_ob_delete_as(&mesh);
      break;
    }
    ag_mesh_merge(mesh, &m);
  }
  return mesh;
}

AG_MESH *ag_part_tri(AG_PART *part) { return part_tri(part, nullptr); }

static AG_MESH *asy_tri(AG_ASSEMBLY *asy, const AG_TESS_TOL *tol) {
  if (!asy || !asy->part0) return nullptr;
  AG_MESH *mesh = part_tri(asy->part0, tol);
  for (AG_PART *p = asy->part0->next; mesh && p && p != asy->part0; p = p->next) {
    AG_MESH *m = part_tri(p, tol);
    // A later part without a mesh is left out, but the first must succeed because the others merge
    // into its mesh.
    if (m) ag_mesh_merge(mesh, &m);
  }
  return mesh;
}

int ag_list_tess_crude(AG_LIST *list, AG_MESH **mesh) { return list_tess_crude(list, nullptr, mesh); }

AG_MESH *ag_asy_tri(AG_ASSEMBLY *asy) { return asy_tri(asy, nullptr); }

int ag_tess_crude(AG_OB *ob, AG_MESH **mesh) { return tess_crude(ob, nullptr, mesh); }

int ag_tess_crude_tol(AG_OB *ob, const AG_TESS_TOL *tol, AG_MESH **mesh) {
  // A record with neither dist nor rel above zero becomes null here, so it takes the same path as
  // no tolerance.
  return tess_crude(ob, ag_tess_tol_on(tol) ? tol : nullptr, mesh);
}

static int tess_crude(AG_OB *ob, const AG_TESS_TOL *tol, AG_MESH **mesh) {
  if (!mesh) return -3;
  *mesh = nullptr;
  if (!ob) return -4;
  const int id = ag_type(ob);
  // Curves are caught by base class before the switch, which compares exact ids; they are cut at
  // their knots whatever tol says.
  if (ag_is_a(id, AG_ID_POB1)) return ag_crv_tess_crude(ob, mesh);
  switch (id) {
    case AG_ID_LIST:
      return list_tess_crude(static_cast<AG_LIST *>(ob), tol, mesh);
    // tol is not used here either: ag_sftri takes its steps from the knots and degrees.
    case AG_ID_SURFACE:
      *mesh = ag_sftri(static_cast<AG_SURFACE *>(ob));
      break;
    case AG_ID_FACE:
      *mesh = face_mesh(static_cast<AG_FACE *>(ob), 0, tol);
      break;
    case AG_ID_SHELL:
      *mesh = sh_tri(static_cast<AG_SHELL *>(ob), tol);
      break;
    case AG_ID_PART:
      *mesh = part_tri(static_cast<AG_PART *>(ob), tol);
      break;
    case AG_ID_ASSEMBLY:
      *mesh = asy_tri(static_cast<AG_ASSEMBLY *>(ob), tol);
      break;
    default:
      return -2;
  }
  return *mesh ? 0 : -1;
}
