/* ag_tess_grid.cpp: the structured grid mesh of an untrimmed surface:
 * grid lines at the knots and at degree-many steps inside each span, one
 * vertex per collapsed side, seam columns and rows marked as possible
 * double points, cells cut along the shorter diagonal.  Trimmed faces
 * are meshed by the boundary sampling and fill instead. */
#include "ag/ag_tess.h"
#include "ag_tess_int.h"

int ag_knots_subdiv(double *t, int n, int k) {
  if (k < 1 || n < 2) return n;
  const int m = (n - 1) * (k + 1) + 1;
  // From the last interval down, so that no value is overwritten before
  // it is read.
  t[m - 1] = t[n - 1];
  for (int i = n - 2; i >= 0; i--) {
    const double a = t[i], b = t[(i + 1) * (k + 1)];
    for (int j = k; j >= 1; j--) t[i * (k + 1) + j] = a + (b - a) * j / (k + 1);
    t[i * (k + 1)] = a;
  }
  return m;
}

AG_MESHEDGE *ag_bld_medge_diag(AG_MESHVERTEX *P, AG_MESHVERTEX *Q,
                               AG_MESHVERTEX *R, AG_MESHVERTEX *S) {
  if (!P || !Q || !R || !S) return nullptr;
  if (ag_tess_d2(Q->coordinates, S->coordinates) >= ag_tess_d2(P->coordinates, R->coordinates))
    return ag_bld_medge(P, R);
  return ag_bld_medge(Q, S);
}

namespace {

/* The grid under construction: parameter lists, the collapsed sides'
 * vertices, and per column the vertices and edges of the current and
 * previous rows. */
struct Grid {
  AG_SURFACE *srf;
  AG_MESH *m;
  const double *u, *v;
  int nu, nv; /* values in each list */
  AG_MESHVERTEX *pole[4];
  AG_MESHVERTEX **row, **prow;  /* vertices of rows j and j - 1 */
  AG_MESHEDGE **h, **ph;        /* edge into (i, j) from (i - 1, j) */
  AG_MESHEDGE **vt;             /* edge into (i, j) from (i, j - 1) */
  uint32_t vlabel;
  int elabel, flabel;
};

bool add_edge(Grid &g, AG_MESHVERTEX *a, AG_MESHVERTEX *b, AG_MESHEDGE **out) {
  *out = nullptr;
  if (a == b) return true;
  AG_MESHEDGE *e = ag_bld_medge(a, b);
  if (!e) return false;
  ag_mesh_add_edge(e, ++g.elabel, g.m);
  *out = e;
  return true;
}

bool add_face(Grid &g, AG_MESHEDGE *e0, int r0, AG_MESHEDGE *e1, int r1, AG_MESHEDGE *e2,
              int r2) {
  AG_MESHFACE *f = ag_bld_mface(e0, r0, e1, r1, e2, r2);
  if (!f) return false;
  ag_mesh_add_face(f, ++g.flabel, g.m);
  return true;
}

/* The cell whose upper right corner is (i, j). */
bool add_cell(Grid &g, int i) {
  AG_MESHEDGE *PQ = g.ph[i], *QR = g.vt[i], *SR = g.h[i], *PS = g.vt[i - 1];
  const int missing = !PQ + !QR + !SR + !PS;
  if (missing > 1) return true;  // a cell collapsed to a segment or point
  if (!PS) return add_face(g, PQ, 0, QR, 0, SR, 1);
  if (!PQ) return add_face(g, QR, 0, SR, 1, PS, 1);
  if (!QR) return add_face(g, PQ, 0, SR, 1, PS, 1);
  if (!SR) return add_face(g, PS, 1, PQ, 0, QR, 0);
  AG_MESHVERTEX *P = g.prow[i - 1], *Q = g.prow[i], *R = g.row[i], *S = g.row[i - 1];
  AG_MESHEDGE *D = ag_bld_medge_diag(P, Q, R, S);
  if (!D) return false;
  ag_mesh_add_edge(D, ++g.elabel, g.m);
  if (D->vertex[0] == P)
    return add_face(g, D, 0, SR, 1, PS, 1) && add_face(g, D, 1, PQ, 0, QR, 0);
  return add_face(g, D, 0, PS, 1, PQ, 0) && add_face(g, D, 1, QR, 0, SR, 1);
}

/* The vertex at (i, j): a collapsed side's, or a new one. */
AG_MESHVERTEX *grid_vertex(Grid &g, int i, int j) {
  if (i == 0 && g.pole[3]) return g.pole[3];
  if (i == g.nu - 1 && g.pole[1]) return g.pole[1];
  if (j == 0 && g.pole[0]) return g.pole[0];
  if (j == g.nv - 1 && g.pole[2]) return g.pole[2];
  AG_MESHVERTEX *x = ag_bld_mvert_srf(g.srf, g.u[i], g.v[j]);
  if (!x) return nullptr;
  if ((g.srf->formu && (i == 0 || i == g.nu - 1)) || (g.srf->formv && (j == 0 || j == g.nv - 1)))
    x->on_seam = 1;
  ag_mesh_add_vert(x, ++g.vlabel, g.m);
  return x;
}

bool build(Grid &g) {
  const double umid = 0.5 * (g.u[0] + g.u[g.nu - 1]), vmid = 0.5 * (g.v[0] + g.v[g.nv - 1]);
  const double at[4][2] = {{umid, g.v[0]}, {g.u[g.nu - 1], vmid}, {umid, g.v[g.nv - 1]},
                           {g.u[0], vmid}};
  for (int s = 0; s < 4; s++) {
    g.pole[s] = nullptr;
    if (!ag_srf_side_collapsed(g.srf, s)) continue;
    AG_MESHVERTEX *x = ag_bld_mvert_srf(g.srf, at[s][0], at[s][1]);
    if (!x) return false;
    x->singular = (unsigned)(s + 1);
    ag_mesh_add_vert(x, ++g.vlabel, g.m);
    g.pole[s] = x;
  }
  for (int j = 0; j < g.nv; j++) {
    for (int i = 0; i < g.nu; i++) {
      AG_MESHVERTEX *x = grid_vertex(g, i, j);
      if (!x) return false;
      g.row[i] = x;
      g.h[i] = g.vt[i] = nullptr;
      if (i > 0 && !add_edge(g, g.row[i - 1], x, &g.h[i])) return false;
      if (j > 0 && !add_edge(g, g.prow[i], x, &g.vt[i])) return false;
      if (i > 0 && j > 0 && !add_cell(g, i)) return false;
    }
    AG_MESHVERTEX **tv = g.prow;
    g.prow = g.row;
    g.row = tv;
    AG_MESHEDGE **te = g.ph;
    g.ph = g.h;
    g.h = te;
  }
  return true;
}

}  // namespace

AG_MESH *ag_sftri(AG_SURFACE *srf) {
  int ku = 0, kv = 0;
  if (!srf || ag_nknots2(srf, &ku, &kv) < 0 || ku < 1 || kv < 1) return nullptr;
  const long nu = (long)srf->mu * ku + 1, nv = (long)srf->mv * kv + 1;
  if (nu > AG_MESH_COUNT_MAX || nv > AG_MESH_COUNT_MAX) return nullptr;
  // The knot queries write ku + 1 and kv + 1 values before the split, the
  // grid holds nu and nv.
  double local[AG_SFTRI_PARAM_LOCAL];
  double *par = local;
  if (nu + nv > AG_SFTRI_PARAM_LOCAL &&
      !(par = (double *)ag_mem_alloc((size_t)(nu + nv) * sizeof(double))))
    return nullptr;
  double *u = par, *v = par + nu;
  AG_MESH *m = nullptr;
  void *work = nullptr;
  if (ag_knots2(srf, u, v) >= 0) {
    ag_knots_subdiv(u, ku + 1, srf->mu - 1);
    ag_knots_subdiv(v, kv + 1, srf->mv - 1);
    work = ag_mem_alloc((size_t)nu * (2 * sizeof(AG_MESHVERTEX *) + 3 * sizeof(AG_MESHEDGE *)));
    m = work ? ag_tess_new_mesh() : nullptr;
  }
  if (m) {
    Grid g{};
    g.srf = srf;
    g.m = m;
    g.u = u;
    g.v = v;
    g.nu = (int)nu;
    g.nv = (int)nv;
    AG_MESHVERTEX **vw = (AG_MESHVERTEX **)work;
    g.row = vw;
    g.prow = vw + nu;
    AG_MESHEDGE **ew = (AG_MESHEDGE **)(vw + 2 * nu);
    g.h = ew;
    g.ph = ew + nu;
    g.vt = ew + 2 * nu;
    if (!build(g)) ag_ob_delete_as(&m);
  }
  ag_mem_free(&work);
  if (par != local) ag_mem_free(&par);
  return m;
}
