/* mesh_fixtures.h: kernel meshes for tests: an n by n grid of right
 * triangles in the plane z = 0 built with the mesh builders, and lone
 * triangles with chosen edge directions. */
#ifndef ZT_TESTS_AG_MESH_FIXTURES_H
#define ZT_TESTS_AG_MESH_FIXTURES_H

#include <vector>

#include "ag/ag.h"

/* The grid's vertices (i, j, 0) for i, j = 0 .. n in the ring order
 * j * (n + 1) + i; its edges (horizontal, vertical, then the diagonal of
 * each cell) and two counterclockwise faces per cell. */
struct Grid {
  AG_MESH *mesh = nullptr;
  int n = 0;
  std::vector<AG_MESHVERTEX *> verts;
  std::vector<AG_MESHEDGE *> edges;
  std::vector<AG_MESHFACE *> faces;
  AG_MESHVERTEX *at(int i, int j) const { return verts[(size_t)(j * (n + 1) + i)]; }
};
Grid MakeGrid(int n);

/* A triangle a, b, c (a mesh of its own, not labelled) whose face runs
 * a -> b -> c; each edge is made in the direction flip[k] asks (0: along
 * the face, 1: against it), and reverse bits set to match. */
struct Tri3 {
  AG_MESH *mesh = nullptr;
  AG_MESHVERTEX *v[3] = {nullptr, nullptr, nullptr};
  AG_MESHEDGE *e[3] = {nullptr, nullptr, nullptr};
  AG_MESHFACE *f = nullptr;
};
Tri3 MakeTriangle(const double *a, const double *b, const double *c,
                  const int flip[3]);
/* The same on three vertices made by the caller. */
Tri3 MakeTriangleOf(AG_MESHVERTEX *a, AG_MESHVERTEX *b, AG_MESHVERTEX *c,
                    const int flip[3]);

#endif
