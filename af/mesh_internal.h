/* mesh_internal.h: helpers shared by the mesher's source files: allocation
 * through the mesh allocation filter, and small accessors of cells, edges
 * and vertices.  Not installed; the public face is af.h. */
#ifndef AF_MESH_INTERNAL_H
#define AF_MESH_INTERNAL_H

#include "af_check.h"

/* Heap allocation that first asks the installed allocation filter; null when
 * the filter refuses or the heap fails.  Freeing is plain free(). */
void *AF_MeshMalloc(size_t size);
void *AF_MeshCalloc(size_t count, size_t size);
void *AF_MeshRealloc(void *block, size_t size);

/* Grows an element array so that it can hold at least `needed` elements.
 * A new array gets element 0 zeroed and *count set to 1.  Returns 0 or
 * AF_OUT_OF_MEMORY (the array is then unchanged). */
int AF_MeshGrowArray(void **array, int *capacity, int *count, size_t size,
                     int needed, int first_capacity);

/* Makes room for `extra` more vertices, points and normals, so that the
 * additions that follow cannot fail.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshReserve(AF_MESH *mesh, int vertices, int points, int normals);
int AF_MeshReserveEdges(AF_MESH *mesh, int edges);
int AF_MeshReserveFaces(AF_MESH *mesh, int faces);
/* Makes sure the last cell-pool block has room for `count` more cells.
 * Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshReserveCells(AF_MESH *mesh, int count);

/* Parameter rectangle of a cell: [SW.u, SE.u] x [SW.v, NW.v]. */
static inline double AF_CellU0(const AF_MESH *m, const AF_MESH_CELL *c) {
  return m->vtx[c->corner[AF_MESH_SW]].u;
}
static inline double AF_CellU1(const AF_MESH *m, const AF_MESH_CELL *c) {
  return m->vtx[c->corner[AF_MESH_SE]].u;
}
static inline double AF_CellV0(const AF_MESH *m, const AF_MESH_CELL *c) {
  return m->vtx[c->corner[AF_MESH_SW]].v;
}
static inline double AF_CellV1(const AF_MESH *m, const AF_MESH_CELL *c) {
  return m->vtx[c->corner[AF_MESH_NW]].v;
}
/* Centre of a split cell: the SW corner of its NE child. */
static inline const AF_MESH_VERTEX *AF_CellCentre(const AF_MESH *m,
                                                  const AF_MESH_CELL *c) {
  return &m->vtx[c->child[AF_MESH_NE]->corner[AF_MESH_SW]];
}
/* Descends from a cell to the leaf holding (u, v); a point on a centre line
 * goes to the east or north child. */
static inline AF_MESH_CELL *AF_MeshDescendToLeaf(const AF_MESH *m,
                                                AF_MESH_CELL *c, double u,
                                                double v) {
  while (c->child[0]) {
    const AF_MESH_VERTEX *ctr = AF_CellCentre(m, c);
    if (u < ctr->u)
      c = c->child[v < ctr->v ? AF_MESH_SW : AF_MESH_NW];
    else
      c = c->child[v < ctr->v ? AF_MESH_SE : AF_MESH_NE];
  }
  return c;
}
/* Which child of its parent a cell is (0..3), -1 for a grid cell. */
static inline int AF_CellChildIndex(const AF_MESH_CELL *c) {
  if (!c->parent) return -1;
  for (int k = 0; k < 4; k++)
    if (c->parent->child[k] == c) return k;
  return -1;
}

/* Edge flag fields. */
static inline int AF_EdgeBoundary(const AF_MESH_EDGE *e) {
  return (int)(e->flags & AF_MESH_EDGE_BOUNDARY_MASK);
}
static inline int AF_EdgeUseCount(const AF_MESH_EDGE *e) {
  return (int)((e->flags >> AF_MESH_EDGE_USE_SHIFT) & AF_MESH_EDGE_USE_MASK);
}
/* Raises the use count; it saturates rather than spill into the marks. */
static inline void AF_EdgeAddUse(AF_MESH_EDGE *e) {
  if (AF_EdgeUseCount(e) < (int)AF_MESH_EDGE_USE_MASK)
    e->flags += 1u << AF_MESH_EDGE_USE_SHIFT;
}

/* Parameters closer than this (per direction, a few units of rounding of
 * the domain's extent) are the same parameter: boundary vertices that
 * close to a cell corner or side are snapped onto it, so that the exact
 * comparisons of the culling and the side tests of the fill never meet two
 * vertices rounding apart. */
void AF_MeshSnapTolerance(const AF_MESH *mesh, double *su, double *sv);

/* Parameters at the fractions k/n (k = 0 .. n) of the arc length of a
 * curve over [lo, hi], placed with the tolerance 0.05/(n+1) kept within
 * [1e-5, 0.01]; equal parameter steps when the placement fails or gives
 * values that do not rise from lo to hi.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshArcLengthParameters(const AF_NURB *curve, double lo, double hi,
                               int n, double *t);

/* Side codes of (u, v) against the domain by exact comparison: east 1
 * (9 and 3 at the corners), west 4 (12, 6), south 8, north 2, else 0. */
int AF_MeshDomainSideCode(const AF_MESH *mesh, double u, double v);

#endif /* AF_MESH_INTERNAL_H */
