// Kernel mesh fixtures: grids and lone triangles made with the builders the
// triangulation uses (vertices, edges between them, faces on the edges,
// each appended to its ring).
#include "mesh_fixtures.h"

// Builds test meshes bottom up: vertices first, then the edges joining them, then the faces,
// because a face is made from edges that must already exist. The grid also records each piece in
// its vectors as it is added, and looks its edges up again by their end vertices when it makes the
// faces. The lone triangle goes through one routine whether it starts from points or from ready
// vertices. Both results hold a plain mesh pointer with no destructor, so releasing the mesh is
// left to the caller.
Grid MakeGrid(int n) {
  Grid g;
  g.n = n;
  g.mesh = static_cast<AG_MESH *>(ag_ob_new(AG_ID_MESH));
  // Rows outside, columns inside: Grid::at depends on this order. With n = 2, vertex (1, 2) is
  // pushed eighth and found at 2 * 3 + 1 = 7.
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      const double P[3] = {(double)i, (double)j, 0.0};
      AG_MESHVERTEX *v = ag_bld_mvert(P);
      ag_mesh_add_vert(v, 0, g.mesh);
      g.verts.push_back(v);
    }
  auto edge = [&](AG_MESHVERTEX *a, AG_MESHVERTEX *b) {
    AG_MESHEDGE *e = ag_bld_medge(a, b);
    ag_mesh_add_edge(e, 0, g.mesh);
    g.edges.push_back(e);
    return e;
  };
  for (int j = 0; j <= n; j++)
    for (int i = 0; i < n; i++) edge(g.at(i, j), g.at(i + 1, j));
  for (int j = 0; j < n; j++)
    for (int i = 0; i <= n; i++) edge(g.at(i, j), g.at(i, j + 1));
  // Each diagonal runs b to c, so the lower face uses it forward and the upper one reversed.
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) edge(g.at(i + 1, j), g.at(i, j + 1));
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      AG_MESHVERTEX *a = g.at(i, j), *b = g.at(i + 1, j);
      AG_MESHVERTEX *c = g.at(i, j + 1), *d = g.at(i + 1, j + 1);
      AG_MESHEDGE *ab = ag_medge_find(a, b), *bc = ag_medge_find(b, c);
      AG_MESHEDGE *ca = ag_medge_find(c, a), *bd = ag_medge_find(b, d);
      AG_MESHEDGE *dc = ag_medge_find(d, c);
      // a -> b -> c, then b -> d -> c; the edges run a->b, b->c, a->c,
      // b->d and c->d.
      AG_MESHFACE *lower = ag_bld_mface(ab, 0, bc, 0, ca, 1);
      AG_MESHFACE *upper = ag_bld_mface(bd, 0, dc, 1, bc, 1);
      ag_mesh_add_face(lower, 0, g.mesh);
      ag_mesh_add_face(upper, 0, g.mesh);
      g.faces.push_back(lower);
      g.faces.push_back(upper);
    }
  return g;
}

Tri3 MakeTriangle(const double *a, const double *b, const double *c,
                  const int flip[3]) {
  return MakeTriangleOf(ag_bld_mvert(a), ag_bld_mvert(b), ag_bld_mvert(c), flip);
}

Tri3 MakeTriangleOf(AG_MESHVERTEX *a, AG_MESHVERTEX *b, AG_MESHVERTEX *c,
                    const int flip[3]) {
  Tri3 t;
  t.mesh = static_cast<AG_MESH *>(ag_ob_new(AG_ID_MESH));
  AG_MESHVERTEX *V[3] = {a, b, c};
  for (int k = 0; k < 3; k++) {
    t.v[k] = V[k];
    ag_mesh_add_vert(t.v[k], 0, t.mesh);
  }
  for (int k = 0; k < 3; k++) {
    // The modulo closes the loop: edge 2 joins c back to a.
    AG_MESHVERTEX *from = t.v[k], *to = t.v[(k + 1) % 3];
    t.e[k] = flip[k] ? ag_bld_medge(to, from) : ag_bld_medge(from, to);
    ag_mesh_add_edge(t.e[k], 0, t.mesh);
  }
  t.f = ag_bld_mface(t.e[0], flip[0], t.e[1], flip[1], t.e[2], flip[2]);
  ag_mesh_add_face(t.f, 0, t.mesh);
  return t;
}
