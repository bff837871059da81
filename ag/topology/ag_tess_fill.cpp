/* ag_tess_fill.cpp: the fill of a face's boundary front with triangles in
 * its parameter plane: interior points around holes and on a coarse grid
 * of knot lines, the vertices laid out at their (u, v) stretched by the
 * control net's lengths, an advancing front that closes one triangle per
 * front edge (the apex from ag_cap_mesh_loop), and the true coordinates
 * put back.  The front itself comes from ag_tess_bnd.cpp. */
#include <math.h>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"

/* The least vertex count for which the fill's apex search uses the grid
 * index. */
#define AG_FILL_INDEX_MIN 48
/* Knot values within this distance of a clip end merge into it. */
#define AG_FILL_CLIP_TOL 1e-10

int ag_knots_clip(double *t, int n, double lo, double hi) {
  int k = 0;
  for (int i = 0; i < n; i++)
    if (t[i] > lo + AG_FILL_CLIP_TOL && t[i] < hi - AG_FILL_CLIP_TOL) t[k++] = t[i];
  for (int i = k; i > 0; i--) t[i] = t[i - 1];
  t[0] = lo;
  t[k + 1] = hi;
  return k + 2;
}

int ag_knots_band(double *t, int n) {
  if (n < 2) return n;
  const double lo = t[0], hi = t[n - 1], R = hi - lo;
  static const double kUpper[4] = {0.125, 0.375, 0.625, 0.875};
  static const double kLine[5] = {0.125, 0.25, 0.5, 0.75, 0.875};
  bool used[5] = {false, false, false, false, false};
  for (int i = 1; i < n - 1; i++) {
    const double x = R > 0.0 ? (t[i] - lo) / R : 0.0;
    int b = 0;
    while (b < 4 && x > kUpper[b]) b++;
    used[b] = true;
  }
  int k = 1;
  for (int b = 0; b < 5; b++)
    if (used[b]) t[k++] = lo + kLine[b] * R;
  t[k++] = hi;
  return k;
}

int ag_mvert_off_front(const AG_MESHVERTEX *v) {
  for (unsigned i = 0; i < v->edgecnt; i++)
    if (v->edge[i] && v->edge[i]->flag) return 0;
  return 1;
}

int ag_mesh_to_uv(AG_MESH *mesh) {
  if (!mesh) return -1;
  int r = 0;
  AG_MESHVERTEX *v = mesh->vertex0;
  if (!v) return 0;
  do {
    if (v->type != 0) {
      AG_MESHVERTEX_OB *x = ag_mvert_ext(v);
      double uv[2] = {x->param[0], x->param[1]};
      if (v->type == 1 && ag_type(x->object) == AG_ID_TEDGE &&
          ag_tess_pedge_uv(static_cast<AG_TEDGE *>(x->object), x->param[1], uv) != 0) {
        r = -1;
      } else {
        const double P[3] = {uv[0], uv[1], 0.0};
        ag_mvert_set_pt(P, v);
      }
    }
    v = v->next;
  } while (v && v != mesh->vertex0);
  return r;
}

/* The Euclidean point of a surface node. */
static void node_pt(const AG_SURFACE *s, const AG_SNODE *n, double *P) {
  const double w = (s->ratu == -1 || s->ratv == -1) ? n->Pw[s->dim] : 1.0;
  for (int k = 0; k < 3; k++) P[k] = k < s->dim && w != 0.0 ? n->Pw[k] / w : 0.0;
}

/* The longest control-polygon length along u (dir 0) or v (dir 1). */
static double net_length(const AG_SURFACE *s, int dir) {
  const int nu = s->nu + s->mu, nv = s->nv + s->mv;
  const int lines = dir ? nu : nv, along = dir ? nv : nu;
  double longest = 0.0;
  const AG_SNODE *line = s->node0;
  for (int l = 0; l < lines && line; l++) {
    double len = 0.0, P[3], Q[3];
    const AG_SNODE *n = line;
    if (!n->Pw) break;
    node_pt(s, n, P);
    for (int i = 1; i < along; i++) {
      n = dir ? n->vnext : n->unext;
      if (!n || !n->Pw) break;
      node_pt(s, n, Q);
      len += sqrt(ag_tess_d2(P, Q));
      P[0] = Q[0], P[1] = Q[1], P[2] = Q[2];
    }
    if (len > longest) longest = len;
    line = dir ? line->unext : line->vnext;
  }
  return longest;
}

int ag_mesh_uv_scale(AG_MESH *mesh, AG_SURFACE *srf) {
  double d[4];
  if (!mesh || !srf || ag_domain(srf, d) < 0) return -1;
  const double w[2] = {d[2] - d[0], d[3] - d[1]};
  double sc[2];
  for (int k = 0; k < 2; k++) {
    const double len = net_length(srf, k);
    sc[k] = len > 0.0 && w[k] > 0.0 ? len / w[k] : 1.0;
  }
  AG_MESHVERTEX *v = mesh->vertex0;
  if (!v) return 0;
  do {
    v->coordinates[0] = (v->coordinates[0] - d[0]) * sc[0];
    v->coordinates[1] = (v->coordinates[1] - d[1]) * sc[1];
    v->coordinates[2] = 0.0;
    v = v->next;
  } while (v && v != mesh->vertex0);
  return 0;
}

/* A box of four values: min u, min v, max u, max v. */
struct Box2 {
  double b[4];
};

static bool in_box(const Box2 &x, double u, double v) {
  return u >= x.b[0] && u <= x.b[2] && v >= x.b[1] && v <= x.b[3];
}

/* Adds a vertex on the face at (u, v): 0, or -1. */
static int add_point(AG_MESH *mesh, AG_FACE *face, double u, double v, int *label) {
  AG_MESHVERTEX *x = ag_bld_mvert_srf(face, u, v);
  if (!x) return -1;
  ag_mesh_add_vert(x, *label ? (uint32_t)(*label)++ : 0u, mesh);
  return 0;
}

/* The knot lines of one direction: the distinct knots (with pole lines
 * when asked), clipped to [lo, hi] and thinned; the count, or -1. */
static int knot_lines(double *t, int n, int pole, bool poles, double lo, double hi) {
  int c = n + 1;
  if (poles && c >= 2) {
    if (pole == 2 || pole == 3) {
      const double m = 0.5 * (t[c - 2] + t[c - 1]);
      t[c] = t[c - 1];
      t[c - 1] = m;
      c++;
    }
    if (pole == 1 || pole == 3) {
      const double m = 0.5 * (t[0] + t[1]);
      for (int i = c; i > 1; i--) t[i] = t[i - 1];
      t[1] = m;
      c++;
    }
  }
  c = ag_knots_clip(t, c, lo, hi);
  const int spans = c - 1;
  if (spans == 1) {
    t[2] = t[1];
    t[1] = 0.5 * (t[0] + t[2]);
    c = 3;
  } else if (spans == 2) {
    const double a = t[0], b = t[1], e = t[2];
    t[0] = a;
    t[1] = 0.5 * (a + b);
    t[2] = b;
    t[3] = 0.5 * (b + e);
    t[4] = e;
    c = 5;
  } else if (spans > 4) {
    c = ag_knots_band(t, c);
  }
  return c;
}

int ag_face_grid_pts(AG_MESH *mesh, AG_FACE *face, int first_label) {
  if (!mesh || !face || !face->ob) return -1;
  Box2 box[AG_FILL_BND_MAX];
  int nb = 0, outer_tedges = 0;
  AG_BOUNDARY *b = face->ob;
  do {
    if (nb == AG_FILL_BND_MAX) return 0;  // too many loops: no points
    Box2 &x = box[nb];
    if (ag_tess_bnd_box(b, x.b) != 0) return -1;
    if (nb > 0) {
      const double du = AG_FILL_HOLE_MARGIN * (x.b[2] - x.b[0]);
      const double dv = AG_FILL_HOLE_MARGIN * (x.b[3] - x.b[1]);
      x.b[0] -= du, x.b[2] += du, x.b[1] -= dv, x.b[3] += dv;
    } else {
      for (AG_TEDGE *te = b->te0; te; te = te->next) {
        outer_tedges++;
        if (te->next == b->te0 || outer_tedges > 5) break;
      }
    }
    nb++;
    b = b->next;
  } while (b && b != face->ob);
  int label = first_label;
  const Box2 &out = box[0];
  // Points around each hole, kept off every other hole.
  for (int h = 1; h < nb; h++) {
    const Box2 &x = box[h];
    const double cu = 0.5 * (x.b[0] + x.b[2]), cv = 0.5 * (x.b[1] + x.b[3]);
    const double pts[8][2] = {{x.b[0], x.b[1]}, {cu, x.b[1]}, {x.b[2], x.b[1]}, {x.b[2], cv},
                              {x.b[2], x.b[3]}, {cu, x.b[3]}, {x.b[0], x.b[3]}, {x.b[0], cv}};
    const double hu = 0.001 * (x.b[2] - x.b[0]) + 1e-10, hv = 0.001 * (x.b[3] - x.b[1]) + 1e-10;
    for (const auto &p : pts) {
      if (!in_box(out, p[0], p[1])) continue;
      bool clear = true;
      for (int o = 1; o < nb && clear; o++)
        clear = o == h || !(p[0] - hu <= box[o].b[2] && p[0] + hu >= box[o].b[0] &&
                            p[1] - hv <= box[o].b[3] && p[1] + hv >= box[o].b[1]);
      if (clear && add_point(mesh, face, p[0], p[1], &label) != 0) return -1;
    }
  }
  AG_SURFACE *srf = face->srf;
  if (!srf) return -1;
  if (nb == 1 && outer_tedges < 5 && srf->mu == 1 && srf->mv == 1) return 0;
  int ku = 0, kv = 0;
  if (ag_nknots2(face, &ku, &kv) < 0 || ku < 1 || kv < 1 || ku > AG_FILL_SPANS_MAX ||
      kv > AG_FILL_SPANS_MAX)
    return -1;
  double tu[AG_FILL_KNOT_LOCAL], tv[AG_FILL_KNOT_LOCAL];
  if (ag_knots2(face, tu, tv) < 0) return -1;
  const bool poles = ku < AG_FILL_POLE_SPANS && kv < AG_FILL_POLE_SPANS;
  const int nu = knot_lines(tu, ku, srf->poleu, poles, out.b[0], out.b[2]);
  const int nv = knot_lines(tv, kv, srf->polev, poles, out.b[1], out.b[3]);
  for (int j = 0; j < nv; j++) {
    if (!(tv[j] > out.b[1] && tv[j] < out.b[3])) continue;
    for (int i = 0; i < nu; i++) {
      if (!(tu[i] > out.b[0] && tu[i] < out.b[2])) continue;
      bool clear = true;
      for (int h = 1; h < nb && clear; h++) clear = !in_box(box[h], tu[i], tv[j]);
      if (clear && add_point(mesh, face, tu[i], tv[j], &label) != 0) return -1;
    }
  }
  return 0;
}

namespace {

/* The fill's walk state. */
struct Fill {
  AG_MESH *m;
  AG_MESHVERTEX *K;  /* start of the candidate run */
  AG_CAP_INDEX *ix; /* the apex search's index, or null */
  long live;        /* candidates in the run from K */
};

/* Takes a vertex that has left the front out of the candidate run. */
void retire(Fill &f, AG_MESHVERTEX *v) {
  if (!ag_mvert_off_front(v)) return;
  v->flag = 0;
  f.live--;
  if (v == f.K || !f.K) {
    if (f.K) f.K = f.K->next;
    return;
  }
  ag_tess_ring_take(v, &f.m->vertex0);
  ag_tess_ring_put_before(v, f.K);
}

/* The side from a to b of the new triangle: the existing edge moved in
 * front of the current one, or a new front edge; null on failure. */
AG_MESHEDGE *side_edge(Fill &f, AG_MESHVERTEX *a, AG_MESHVERTEX *b, AG_MESHEDGE *cur,
                       bool *existed) {
  AG_MESHEDGE *x = ag_medge_find(a, b);
  *existed = x != nullptr;
  if (!x) {
    if (!(x = ag_bld_medge(a, b))) return nullptr;
    x->flag = 1;
    ag_mesh_add_edge(x, 0, f.m);
    if (f.ix) ag_cap_index_add_edge(f.ix, x);
    return x;
  }
  x->flag = 0;
  ag_tess_ring_take(x, &f.m->edge0);
  ag_tess_ring_put_before(x, cur);
  if (f.m->edge0 == cur) f.m->edge0 = x;
  return x;
}

}  // namespace

int ag_face_tess_fill(AG_MESH *mesh, AG_FACE *face) {
  return ag_face_tess_fill_with(mesh, face, 0, nullptr);
}

int ag_face_tess_fill_with(AG_MESH *mesh, AG_FACE *face, int how, int *mismatches,
                           const AG_TESS_TOL *to) {
  if (mismatches) *mismatches = 0;
  if (!mesh || !face) return -1;
  if (ag_tess_tol_on(to))
    ag_face_tol_pts(mesh, face, to);
  else
    ag_face_grid_pts(mesh, face, 0);
  ag_mesh_to_uv(mesh);
  ag_mesh_uv_scale(mesh, face->srf);
  double tol = 0.0, ob[4];
  if (ag_tess_bnd_box(face->ob, ob) == 0)
    tol = AG_FILL_HEIGHT_SHARE * fmin(ob[2] - ob[0], ob[3] - ob[1]);
  int failed = 0;
  Fill f{mesh, nullptr, nullptr, 0};
  if (mesh->edge0 && mesh->edge0->vertex[1]) f.K = mesh->edge0->vertex[1]->next;
  // Small fronts are scanned: the index costs more to make than it saves
  // (both give the same apex).
  // The fill adds edges and faces, no vertex.
  const int nverts = ag_mesh_ring_count(mesh, 0);
  const bool indexed = how == 2 || (how == 0 && nverts >= AG_FILL_INDEX_MIN);
  if (indexed) {
    f.ix = ag_cap_index_new(mesh, f.K, mesh->edge0);
    f.live = ag_cap_index_built(f.ix);
  }
  long guard = 4L * (nverts + ag_mesh_ring_count(mesh, 1)) + 64;
  for (AG_MESHEDGE *e = mesh->edge0; e && e->flag && guard-- > 0; e = e->next) {
    // As the front closes in, what is left is indexed anew with cells
    // sized to it: cells sized to the first front would be many and empty
    // about the later, longer front edges.
    if (f.ix && f.live >= AG_FILL_INDEX_MIN &&
        (double)f.live < AG_CAP_REBUILD_SHARE * (double)ag_cap_index_built(f.ix)) {
      AG_CAP_INDEX *renewed = ag_cap_index_renew(f.ix);
      ag_cap_index_free(&f.ix);
      f.ix = renewed;
      f.live = ag_cap_index_built(f.ix);
    }
    AG_MESHVERTEX *A = e->vertex[0], *B = e->vertex[1];
    AG_MESHVERTEX *P = f.ix ? ag_cap_index_find(f.ix, e, A, B, f.K, tol)
                            : ag_cap_mesh_loop(e, A, B, f.K, tol);
    if (how == 2 && mismatches && P != ag_cap_mesh_loop(e, A, B, f.K, tol)) ++*mismatches;
    bool hadB = false, hadA = false;
    AG_MESHEDGE *eB = P ? side_edge(f, P, B, e, &hadB) : nullptr;
    AG_MESHEDGE *eA = eB ? side_edge(f, A, P, e, &hadA) : nullptr;
    AG_MESHFACE *t = eA ? ag_bld_mface(e, 0, eB, eB->vertex[0] == B ? 0 : 1, eA,
                                       eA->vertex[0] == P ? 0 : 1)
                        : nullptr;
    e->flag = 0;
    if (!t) {
      failed++;
      continue;
    }
    ag_mesh_add_face(t, 0, mesh);
    if (hadB) retire(f, B);
    if (hadA) retire(f, A);
    if (hadA && hadB) retire(f, P);
  }
  ag_cap_index_free(&f.ix);
  // Interior points no triangle used go; every vertex gets its point on
  // the geometry back.
  AG_MESHVERTEX *v = mesh->vertex0;
  for (int n = nverts; v && n > 0; n--) {
    AG_MESHVERTEX *next = v->next;
    if (v->edgecnt == 0) {
      ag_tess_vert_delete(mesh, v);
    } else if (v->type != 0) {
      AG_MESHVERTEX_OB *x = ag_mvert_ext(v);
      if (v->type == 1)
        ag_eval1_0(x->param[0], x->object, v->coordinates);
      else
        ag_eval2_0(x->param[0], x->param[1], x->object, v->coordinates);
      v->flag = 0;
    }
    v = next;
  }
  if (face->flipnorm == 1 && mesh->face0) {
    AG_MESHFACE *t = mesh->face0;
    do {
      ag_mface_flip(t);
      t = t->next;
    } while (t && t != mesh->face0);
  }
  return failed;
}
