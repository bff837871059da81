/* ag_refine_mesh.cpp: refinement of a mesh whose vertices lie on their
 * geometry: level by level, every marked edge whose middle on the true
 * geometry lies too far from its chord (or that is too long) is split
 * there, and every triangle with split sides is cut into two, three or
 * four.  Splits are local: the two halves of a split edge are neighbours
 * in the edge ring, and only marked edges are looked at again.  The
 * settling of vertices and tangents afterwards is ag_refine_tan.cpp. */
#include <math.h>

#include <algorithm>
#include <utility>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"

long ag_round_up_mult(unsigned n, unsigned step) {
  if (step == 0) return -1;
  const unsigned long r = ((unsigned long)n + step - 1) / step * step;
  return r > 0xFFFFFFFFul ? -1 : (long)r;
}

namespace {

struct Refine {
  AG_MESH *m;
  bool dist_on, rel_on, len_on;
  double s2, r2, l2; /* squared tolerances */
  bool failed;       /* an allocation failed */
};

/* The line distance squared of the middle offset h from the chord d. */
double line_d2(const double *d, const double *h, double L2) {
  double c[3];
  ag_tess_cross3(d, h, c);
  return ag_tess_dot3(c, c) / L2;
}

/* Whether the marked edge E is to be split; M, the kind and the object
 * and parameters of its middle on the geometry on a yes. */
bool edge_wants_split(const Refine &R, AG_MESHEDGE *E, double *M, int *kind, AG_OB **obj,
                      double *params) {
  E->flag = 0;
  double P0[3], P1[3];
  if (ag_medge_pts(E, P0, P1) != 0) return false;
  double d[3];
  ag_v_sub(P0, P1, d, 3);
  const double L2 = ag_tess_dot3(d, d);
  bool split = R.len_on && L2 > R.l2;
  if (!split && !R.dist_on && !R.rel_on) return false;
  *kind = ag_medge_mid_pt(E, M, obj, params);
  if (*kind < 0) return false;
  if (split) return true;
  double h[3];
  for (int k = 0; k < 3; k++) h[k] = 0.5 * (P0[k] + P1[k]) - M[k];
  double H2 = ag_tess_dot3(h, h);
  const bool short_bow = H2 < L2 * 0.25;
  bool remeasured = false;
  if (R.dist_on && H2 > R.s2) {
    if (!short_bow) return true;
    H2 = line_d2(d, h, L2);
    remeasured = true;
    if (H2 > R.s2) return true;
  }
  if (R.rel_on && H2 > L2 * R.r2) {
    if (!short_bow || remeasured) return true;
    return line_d2(d, h, L2) > L2 * R.r2;
  }
  return false;
}

/* Splits E at M: the new vertex V and the first half E' in front of E
 * (E keeps the second half).  false when an allocation fails (nothing
 * changes then). */
bool split_edge(Refine &R, AG_MESHEDGE *E, const double *M, int kind, AG_OB *obj,
                const double *params) {
  // M is the geometry's point at the parameters: ag_medge_mid_pt has
  // evaluated it there, so the vertex takes it as it is.
  AG_MESHVERTEX *V = kind == 1 || kind == 2 ? ag_bld_mvert_ob_at(obj, kind, params, M)
                                            : ag_bld_mvert(M);
  AG_MESHEDGE **ve = V ? ag_mesh_null_array<AG_MESHEDGE>(AG_MVERT_EDGE_STEP) : nullptr;
  AG_MESHEDGE *E1 = ve ? ag_medge_of(ag_ob_new(AG_ID_MESHEDGE)) : nullptr;
  AG_MESHFACE **fa = nullptr;
  if (E1 && E->facecnt) {
    const long cap = ag_round_up_mult(E->facecnt, AG_MEDGE_FACE_STEP);
    fa = cap > 0 ? ag_mesh_null_array<AG_MESHFACE>((unsigned)cap) : nullptr;
  }
  if (!E1 || (E->facecnt && !fa)) {
    ag_mem_free(&fa);
    ag_mem_free(&ve);
    ag_ob_delete_as(&E1);
    ag_ob_delete_as(&V);
    R.failed = true;
    return false;
  }
  AG_MESHVERTEX *V0 = E->vertex[0], *V1 = E->vertex[1];
  for (unsigned i = 0; i < E->facecnt; i++) fa[i] = E->face[i];
  E1->face = fa;
  E1->facecnt = E->facecnt;
  E1->vertex[0] = V0;
  E1->vertex[1] = V;
  E1->on_tedge = E->on_tedge;
  E1->crease = E->crease;
  E1->at_end0 = E->at_end0;
  E1->flag = 1;
  E->at_end0 = 0;
  E->vertex[0] = V;
  E->flag = 1;
  V->edge = ve;
  ve[0] = E;
  ve[1] = E1;
  V->edgecnt = 2;
  for (unsigned i = 0; i < V0->edgecnt; i++)
    if (V0->edge[i] == E) {
      V0->edge[i] = E1;
      break;
    }
  ag_tess_ring_put_before(E1, E);
  ag_tess_ring_put_before(V, V0);
  const int obtype = obj ? ag_type(obj) : 0;
  if (obtype == AG_ID_SURFACE || (kind == 1 && E->on_tedge)) {
    const bool s0 = V0->on_seam != 0, s1 = V1->on_seam != 0;
    if ((s0 || V0->singular) && (s1 || V1->singular) && (s0 || s1)) V->on_seam = 1;
  }
  return true;
}

/* One side of a face: an edge and its reverse bit. */
struct Side {
  AG_MESHEDGE *e;
  int r;
};

/* A split side: the split vertex and the halves in the face's direction. */
struct SplitSide {
  AG_MESHVERTEX *V;
  Side a, b;
};

SplitSide halves(const Side &s) {
  AG_MESHEDGE *E = s.e, *E1 = E->prev;
  SplitSide x;
  x.V = E->vertex[0];
  if (!s.r) {
    x.a = {E1, 0};
    x.b = {E, 0};
  } else {
    x.a = {E, 1};
    x.b = {E1, 1};
  }
  return x;
}

AG_MESHVERTEX *start_of(const Side &s) { return s.e->vertex[s.r ? 1 : 0]; }
AG_MESHVERTEX *end_of(const Side &s) { return s.e->vertex[s.r ? 0 : 1]; }

void replace_face(AG_MESHEDGE *e, AG_MESHFACE *from, AG_MESHFACE *to) {
  for (unsigned i = 0; i < e->facecnt; i++)
    if (e->face[i] == from) {
      e->face[i] = to;
      return;
    }
}

void set_face(AG_MESHFACE *f, const Side &s0, const Side &s1, const Side &s2) {
  const Side s[3] = {s0, s1, s2};
  for (int k = 0; k < 3; k++) {
    f->edge[k] = s[k].e;
    ag_mface_set_rev(f, k, s[k].r);
  }
}

/* The new edges and faces of one repair, made before anything changes. */
struct Parts {
  AG_MESHEDGE *e[3];
  AG_MESHFACE *f[3];
  int n;
};

bool make_parts(Parts &p, int n, AG_MESHVERTEX *const (*ends)[2]) {
  p.n = n;
  bool ok = true;
  for (int k = 0; k < 3; k++) p.e[k] = nullptr, p.f[k] = nullptr;
  for (int k = 0; k < n && ok; k++) {
    AG_MESHFACE **fa = ag_mesh_null_array<AG_MESHFACE>(AG_MEDGE_FACE_STEP);
    p.e[k] = fa ? ag_bld_medge(ends[k][0], ends[k][1]) : nullptr;
    p.f[k] = p.e[k] ? ag_mface_of(ag_ob_new(AG_ID_MESHFACE)) : nullptr;
    if (!p.f[k]) {
      ag_mem_free(&fa);
      ok = false;
      break;
    }
    p.e[k]->face = fa;
    p.e[k]->facecnt = 2;
    p.e[k]->flag = 1;
  }
  if (ok) return true;
  for (int k = 0; k < 3; k++) {
    if (p.e[k]) p.e[k]->facecnt = 0;
    ag_ob_delete_as(&p.f[k]);
    ag_ob_delete_as(&p.e[k]);
  }
  return false;
}

/* Links the new parts into the rings: faces in front of f, edges in
 * front of the first half. */
void link_parts(const Parts &p, AG_MESHFACE *f, AG_MESHEDGE *first_half) {
  for (int k = 0; k < p.n; k++) {
    ag_tess_ring_put_before(p.f[k], f);
    ag_tess_ring_put_before(p.e[k], first_half);
  }
}

void two_faces(AG_MESHEDGE *e, AG_MESHFACE *a, AG_MESHFACE *b) {
  e->face[0] = a;
  e->face[1] = b;
}

/* A face that cannot be cut keeps the second halves of its split sides;
 * the first halves (which copied its place in their face arrays) let it
 * go, so the mesh stays consistent with a crack there. */
int give_up(Refine &R, AG_MESHFACE *f, const bool *mk) {
  for (int k = 0; k < 3; k++) {
    if (!mk[k]) continue;
    AG_MESHEDGE *first = f->edge[k]->prev;
    unsigned count = first->facecnt;
    ag_mesh_remove(&first->face, &count, f, 0);
    first->facecnt = count;
  }
  R.failed = true;
  return -1;
}

/* Cuts the face along its split sides: the number of new faces (and
 * edges), -1 when an allocation failed (the face stays as it was, the
 * first halves of its split sides no longer list it). */
int repair_face(Refine &R, AG_MESHFACE *f) {
  bool mk[3];
  int n = 0;
  for (int k = 0; k < 3; k++) n += (mk[k] = f->edge[k] && f->edge[k]->flag);
  if (n == 0 || !f->edge[0] || !f->edge[1] || !f->edge[2]) return 0;
  int rot = 0;
  if (n == 1) rot = mk[0] ? 0 : mk[1] ? 1 : 2;
  if (n == 2) rot = mk[0] && mk[1] ? 0 : mk[1] && mk[2] ? 1 : 2;
  Side s[3];
  for (int k = 0; k < 3; k++) {
    const int j = (k + rot) % 3;
    s[k] = {f->edge[j], ag_mface_rev(f, j)};
  }
  Parts p;
  if (n == 1) {
    const SplitSide x = halves(s[0]);
    AG_MESHVERTEX *K = end_of(s[1]);
    AG_MESHVERTEX *const ends[1][2] = {{x.V, K}};
    if (!make_parts(p, 1, ends)) return give_up(R, f, mk);
    AG_MESHEDGE *N = p.e[0];
    AG_MESHFACE *F1 = p.f[0];
    set_face(f, x.b, s[1], {N, 1});
    set_face(F1, x.a, {N, 0}, s[2]);
    replace_face(x.a.e, f, F1);
    replace_face(s[2].e, f, F1);
    two_faces(N, f, F1);
    link_parts(p, f, s[0].e->prev);
    return 1;
  }
  if (n == 2) {
    const SplitSide x0 = halves(s[0]), x1 = halves(s[1]);
    AG_MESHVERTEX *A = start_of(x0.a), *K = end_of(x1.b);
    const bool from_v1 = ag_tess_d2(A->coordinates, x1.V->coordinates) <
                         ag_tess_d2(K->coordinates, x0.V->coordinates);
    AG_MESHVERTEX *const ends[2][2] = {{x0.V, x1.V}, {from_v1 ? x1.V : x0.V, from_v1 ? A : K}};
    if (!make_parts(p, 2, ends)) return give_up(R, f, mk);
    AG_MESHEDGE *N = p.e[0], *D = p.e[1];
    AG_MESHFACE *F1 = p.f[0], *F2 = p.f[1];
    AG_MESHEDGE *first_half = s[0].e->prev;
    set_face(f, x0.b, x1.a, {N, 1});
    replace_face(x0.a.e, f, F1);
    replace_face(x1.b.e, f, F2);
    if (from_v1) {
      set_face(F1, x0.a, {N, 0}, {D, 0});
      set_face(F2, {D, 1}, x1.b, s[2]);
      replace_face(s[2].e, f, F2);
      two_faces(N, f, F1);
    } else {
      set_face(F1, x0.a, {D, 0}, s[2]);
      set_face(F2, {N, 0}, x1.b, {D, 1});
      replace_face(s[2].e, f, F1);
      two_faces(N, f, F2);
    }
    two_faces(D, F1, F2);
    link_parts(p, f, first_half);
    return 2;
  }
  const SplitSide x0 = halves(s[0]), x1 = halves(s[1]), x2 = halves(s[2]);
  AG_MESHVERTEX *const ends[3][2] = {{x0.V, x1.V}, {x1.V, x2.V}, {x2.V, x0.V}};
  if (!make_parts(p, 3, ends)) return give_up(R, f, mk);
  AG_MESHEDGE *N01 = p.e[0], *N12 = p.e[1], *N20 = p.e[2];
  AG_MESHFACE *F1 = p.f[0], *F2 = p.f[1], *F3 = p.f[2];
  AG_MESHEDGE *first_half = s[0].e->prev;
  set_face(f, x0.b, x1.a, {N01, 1});
  set_face(F1, x1.b, x2.a, {N12, 1});
  set_face(F2, x2.b, x0.a, {N20, 1});
  set_face(F3, {N01, 0}, {N12, 0}, {N20, 0});
  replace_face(x1.b.e, f, F1);
  replace_face(x2.a.e, f, F1);
  replace_face(x2.b.e, f, F2);
  replace_face(x0.a.e, f, F2);
  two_faces(N01, f, F3);
  two_faces(N12, F1, F3);
  two_faces(N20, F2, F3);
  link_parts(p, f, first_half);
  return 3;
}

/* The level count picked for a level limit below 1. */
int auto_levels(AG_MESH *m, const Refine &R, double length_tol) {
  if (!R.len_on) return 8;
  AG_MMBOX *box = ag_box(m);
  if (!box) return 10;
  const double diag = sqrt(ag_tess_d2(box->min, box->max));
  const double q = diag / length_tol;
  int levels = q >= 10.0 ? 10 : (int)q + 1;
  if (levels < 8) levels = 8;
  box->min[0] = 1.0;
  box->max[0] = -1.0;
  return levels;
}

/* A growable array of edges. */
struct EdgeList {
  AG_MESHEDGE **e = nullptr;
  long n = 0, cap = 0;
  bool push(AG_MESHEDGE *x) {
    if (n == cap) {
      const long c = cap ? 2 * cap : 1024;
      AG_MESHEDGE **b = static_cast<AG_MESHEDGE **>(ag_mem_alloc((size_t)c * sizeof(*b)));
      if (!b) return false;
      for (long i = 0; i < n; i++) b[i] = e[i];
      ag_mem_free(&e);
      e = b;
      cap = c;
    }
    e[n++] = x;
    return true;
  }
  ~EdgeList() { ag_mem_free(&e); }
};

/* The marked edges of the next level in the order of the edge ring from
 * its head, from the split edges of this one (second halves, in ring
 * order): before each split's first half, the edges the face cuts put in
 * front of it, then the two halves.  A split head edge keeps the head:
 * what went in front of it is at the ring's end.  The walk of the whole
 * ring would meet the same marked edges in the same order; false when an
 * allocation fails. */
bool next_marked(const AG_MESH *m, const EdgeList &split, EdgeList &out) {
  out.n = 0;
  long head_at = -1;
  for (long i = 0; i < split.n; i++) {
    AG_MESHEDGE *E = split.e[i], *E1 = E->prev;
    AG_MESHEDGE *stop = split.e[i > 0 ? i - 1 : split.n - 1];
    const long from = out.n;
    for (AG_MESHEDGE *x = E1->prev; x->flag && x != stop && x != E && x != E1; x = x->prev)
      if (!out.push(x)) return false;
    for (long a = from, b = out.n - 1; a < b; a++, b--) std::swap(out.e[a], out.e[b]);
    if (!out.push(E1) || !out.push(E)) return false;
    if (E == m->edge0) head_at = out.n - 1;
  }
  if (head_at > 0) std::rotate(out.e, out.e + head_at, out.e + out.n);
  return true;
}

int passes(Refine &R, int level_limit, int face_limit, int edges, int faces) {
  // Marked edges of the level (all on the first), and this level's splits.
  EdgeList marked, split, next;
  bool listed = true;
  {
    AG_MESHEDGE *e = R.m->edge0;
    for (int n = 0; n < edges && e && listed; n++, e = e->next)
      if (e->flag) listed = marked.push(e);
  }
  for (int L = 1;; L++) {
    if (L > level_limit || (face_limit >= 1 && faces >= face_limit) ||
        !ag_tick(AG_REFINE_OWNER))
      return 1;
    int splits = 0;
    split.n = 0;
    const bool use = listed;  // this level goes by the list, or walks the ring
    AG_MESHEDGE *e = R.m->edge0;
    for (long n = 0; use ? n < marked.n : n < edges && e; n++) {
      if (use) e = marked.e[n];
      AG_MESHEDGE *next_e = e->next;
      double M[3], params[2] = {0, 0};
      AG_OB *obj = nullptr;
      int kind = 0;
      if (e->flag && edge_wants_split(R, e, M, &kind, &obj, params) &&
          split_edge(R, e, M, kind, obj, params)) {
        if (use && listed && !split.push(e)) listed = false;  // the next level walks
        if (++splits % AG_REFINE_POLL_SPLITS == 0 && !ag_tick(AG_REFINE_OWNER)) {
          ag_tess_mesh_clear(R.m);
          return -1;
        }
      }
      e = next_e;
    }
    if (splits == 0) return R.failed ? -1 : 0;
    edges += splits;
    AG_MESHFACE *f = R.m->face0;
    for (int n = 0, count = faces; n < count && f; n++) {
      AG_MESHFACE *next = f->next;
      const int added = repair_face(R, f);
      if (added > 0) {
        faces += added;
        edges += added;
      }
      f = next;
    }
    if (use && listed && next_marked(R.m, split, next)) {
      std::swap(marked.e, next.e);
      std::swap(marked.n, next.n);
      std::swap(marked.cap, next.cap);
    } else {
      listed = false;
    }
  }
}

}  // namespace

int ag_refine_mesh(AG_MESH *mesh, double dist_tol, double rel_tol, double length_tol,
                   int level_limit, int face_limit) {
  if (!mesh || !mesh->edge0) return 0;
  Refine R{};
  R.m = mesh;
  R.dist_on = dist_tol > 0.0;
  R.rel_on = rel_tol > 0.0;
  R.len_on = length_tol > 0.0;
  if (!R.dist_on && !R.rel_on && !R.len_on) return 0;
  R.s2 = R.dist_on ? dist_tol * dist_tol : AG_REFINE_OFF_SQ;
  R.r2 = R.rel_on ? rel_tol * rel_tol : AG_REFINE_OFF_SQ;
  R.l2 = R.len_on ? length_tol * length_tol : AG_REFINE_OFF_SQ;
  if (level_limit < 1) level_limit = auto_levels(mesh, R, length_tol);
  int edges = 0;
  AG_MESHEDGE *e = mesh->edge0;
  do {
    e->flag = 1;
    edges++;
    e = e->next;
  } while (e && e != mesh->edge0);
  const int faces = ag_mesh_ring_count(mesh, 2);
  ag_tick_begin(AG_REFINE_OWNER, level_limit);
  const int r = passes(R, level_limit, face_limit, edges, faces);
  ag_tick_end(AG_REFINE_OWNER);
  return r == 0 && R.failed ? -1 : r;
}
