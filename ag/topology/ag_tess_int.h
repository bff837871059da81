/* ag_tess_int.h: what the tessellation sources share (internal to the
 * kernel): a new empty mesh, ring moves that keep a mesh's ring heads
 * valid, small 3-vector arithmetic on the hot paths, and the tedge's
 * face and surface. */
#ifndef AG_TESS_INT_H
#define AG_TESS_INT_H

#include "ag/ag.h"
#include "ag_mesh_int.h"

/* A new mesh with empty rings, or null. */
inline AG_MESH *ag_tess_new_mesh(void) {
  return static_cast<AG_MESH *>(ag_ob_new(AG_ID_MESH));
}

/* Takes x out of the ring headed by *head (the head moves on when it is
 * x; an emptied ring gets a null head); x becomes a ring of itself. */
template <typename T>
inline void ag_tess_ring_take(T *x, T **head) {
  if (*head == x) *head = x->next != x ? x->next : nullptr;
  ag_mesh_unlink(x);
}

/* Links the lone element x into y's ring just before y. */
template <typename T>
inline void ag_tess_ring_put_before(T *x, T *y) {
  x->prev = y->prev;
  x->next = y;
  y->prev->next = x;
  y->prev = x;
}

/* Deletes every face, edge and vertex of the mesh; the record stays with
 * empty rings. */
inline void ag_tess_mesh_clear(AG_MESH *m) {
  // Mid-refinement the halves of split edges list faces that do not list
  // them: cut every face-edge link first so the deletes meet none.
  for (AG_MESHFACE *f = m->face0; f; f = f->next) {
    f->edge[0] = f->edge[1] = f->edge[2] = nullptr;
    if (f->next == m->face0) break;
  }
  for (AG_MESHEDGE *e = m->edge0; e; e = e->next) {
    ag_mem_free(&e->face);
    e->facecnt = 0;
    if (e->next == m->edge0) break;
  }
  ag_ob_ring_delete(&m->face0);
  ag_ob_ring_delete(&m->edge0);
  ag_ob_ring_delete(&m->vertex0);
}

/* Deletes a vertex that is in the mesh's ring, keeping the head valid. */
inline void ag_tess_vert_delete(AG_MESH *m, AG_MESHVERTEX *v) {
  ag_tess_ring_take(v, &m->vertex0);
  ag_ob_delete_as(&v);
}

inline double ag_tess_d2(const double *a, const double *b) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}
inline double ag_tess_dot3(const double *a, const double *b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline void ag_tess_cross3(const double *a, const double *b, double *c) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}

/* The face of a tedge's loop and its surface, or null. */
inline AG_SURFACE *ag_tess_te_srf(const AG_TEDGE *te) {
  const AG_FACE *f = ag_te_face(te);
  return f ? f->srf : nullptr;
}

/* The (u, v) of a tedge's pedge at t: 0, or -1. */
inline int ag_tess_pedge_uv(AG_TEDGE *te, double t, double *uv) {
  if (!te || !te->pedge || ag_dim(te->pedge) != 2) return -1;
  return ag_eval1_0(t, te->pedge, uv) < 0 ? -1 : 0;
}

/* The loop's 2-D box (min u, min v, max u, max v), computed from its
 * pedges when it is missing or empty: 0, or -1 when none can be had. */
inline int ag_tess_bnd_box(AG_BOUNDARY *b, double *box) {
  if (!b) return -1;
  if (!b->box || b->box->max[0] < b->box->min[0]) ag_bnd_set_box(b);
  if (!b->box || b->box->max[0] < b->box->min[0]) return -1;
  box[0] = b->box->min[0];
  box[1] = b->box->min[1];
  box[2] = b->box->max[0];
  box[3] = b->box->max[1];
  return 0;
}

/* The grid index of the fill's live candidates and front edges, for an
 * apex search that gives exactly ag_cap_mesh_loop's answer without
 * visiting every candidate and front edge.  Made from the candidate run
 * from K and the front, the run of flagged edges along the edge ring from
 * E; null when K is no live candidate, the points give no grid or an
 * allocation fails.  ag_cap_index_built gives the number of candidates
 * it was made with; ag_cap_index_renew makes the index of what is still
 * live in x (cells sized to what is left; the fill makes one once far
 * fewer are live), null as ag_cap_index_new.  The
 * fill may only take candidates out of the run and edges off the front
 * (clearing their flags); new front edges are added with
 * ag_cap_index_add_edge (-1 when it fails: from then on the find falls
 * back to the scan).  ag_cap_index_find takes ag_cap_mesh_loop's
 * arguments and gives its answer. */
/* The apex index's cells: about this many front edges long at most, and
 * no more than about this many per candidate. */
#define AG_CAP_CELL_EDGES 2.0
#define AG_CAP_CELLS_PER 16.0
/* The fill makes a new index once fewer than this share of the
 * candidates it was made with are live. */
#define AG_CAP_REBUILD_SHARE 0.5
struct AG_CAP_INDEX;
AG_CAP_INDEX *ag_cap_index_new(AG_MESH *m, AG_MESHVERTEX *K, AG_MESHEDGE *E);
long ag_cap_index_built(const AG_CAP_INDEX *x);
AG_CAP_INDEX *ag_cap_index_renew(AG_CAP_INDEX *x);
int ag_cap_index_add_edge(AG_CAP_INDEX *x, AG_MESHEDGE *e);
AG_MESHVERTEX *ag_cap_index_find(AG_CAP_INDEX *x, AG_MESHEDGE *E, AG_MESHVERTEX *A,
                                 AG_MESHVERTEX *B, AG_MESHVERTEX *K, double tol);
void ag_cap_index_free(AG_CAP_INDEX **x);

/* ag_face_tess_fill with the apex search chosen: how 0 the index, 1 the
 * plain scan, 2 the index with the scan asked too, *mismatches (when not
 * null) counting the front edges where the two answers differ. */
int ag_face_tess_fill_with(AG_MESH *mesh, AG_FACE *face, int how, int *mismatches,
                           const AG_TESS_TOL *tol = nullptr);

/* Whether a tolerance record asks for sampling to it. */
inline bool ag_tess_tol_on(const AG_TESS_TOL *tol) {
  return tol && (tol->dist > 0.0 || tol->rel > 0.0);
}

/* The boundary front of ag_face_bnd_mesh with every tedge cut to the
 * tolerances (ag_te_samples_tol); a null or switched-off tol is
 * ag_face_bnd_mesh. */
AG_MESH *ag_face_bnd_mesh_tol(AG_FACE *face, int mode, const AG_TESS_TOL *tol);

/* The sample parameters of a non-singular tedge cut to the tolerances,
 * its start first and its end left out: each distinct knot span cut into
 * the pieces its bending asks for (at least min_pieces over the whole
 * tedge), placed where they spread the bending evenly (on an arc of a
 * circle, at equal angles).  *out is a new
 * array (the caller frees it); the count, or -1 (*out null). */
int ag_te_samples_tol(AG_TEDGE *te, const AG_TESS_TOL *tol, int min_pieces, double **out);

/* The interior points of a face's fill sampled to the tolerances, added
 * as vertices on the face: rows across the direction that needs fewer
 * points, each row's points spread by the bending along it, none within
 * half a spacing of the front (the boundary edges of the mesh) or outside
 * it.  0; -1 for a null mesh, face or surface, or a failed allocation. */
int ag_face_tol_pts(AG_MESH *mesh, AG_FACE *face, const AG_TESS_TOL *tol);

#endif
