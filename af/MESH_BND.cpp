/* MESH_BND.cpp: trimming boundaries of a parameter-space mesh: checking and
 * pinning a loop to the domain, its edges and record, joining open pieces,
 * and refining the cells around boundary vertices; also the point location
 * in the cell tree that the mesher, the culling and the triangulation use. */
#include <math.h>
#include <string.h>

#include "mesh_internal.h"

/* Parameters within this fraction of the domain's extent count as equal
 * (closure, pinning to the domain's sides, joining pieces). */
static const double kParamTolerance = AF_SQRT_EPSILON;
/* A boundary vertex refines its cell while the cell's shorter 3D diagonal
 * exceeds sqrt(8) times the neighbouring segment ... */
static const double kRefineDiagonalFactor = 8.0;
/* ... unless the segment is so short against the cell (squared ratio below
 * this) that splitting towards it would take absurdly many levels. */
static const double kRefineGiveUpRatio = 1e-10;
/* The finest subdivision line a boundary vertex snaps to is this many
 * snapping tolerances apart from its neighbours (some 36 levels below a
 * unit grid cell). */
static const double kSnapFinestLine = 1024.0;
/* Splits allowed per boundary vertex. */
static const int kRefineSplitsPerVertex = 5;

/* ------------------------------------------------------------------------
 * Point location
 * ------------------------------------------------------------------------ */

/* Grid cell (iu, iv) whose grid intervals hold (u, v), clamped to the grid.
 * Returns 0. */
int AF_MeshFindGridCell(const AF_MESH *pMesh, double u, double v, int *iu,
                        int *iv) {
  const int n[2] = {pMesh->grid_count[0], pMesh->grid_count[1]};
  const double t[2] = {u, v};
  int *out[2] = {iu, iv};
  for (int d = 0; d < 2; d++) {
    int i = AF_FindArrayInterval(pMesh->grid[d], n[d] + 1, t[d]);
    if (i < 0) i = 0;
    if (i > n[d] - 1) i = n[d] - 1;
    if (out[d]) *out[d] = i;
  }
  return 0;
}

static int HoldsHalfOpen(const AF_MESH *m, const AF_MESH_CELL *c, double u,
                         double v) {
  return AF_CellU0(m, c) <= u && u < AF_CellU1(m, c) && AF_CellV0(m, c) <= v &&
         v < AF_CellV1(m, c);
}

/* The leaf holding (u, v), starting from the hint in *ppQuad (may be null);
 * a point on a side shared with a finer neighbour goes to that neighbour's
 * child.  flags (may be null) receives the sides of the leaf that (u, v)
 * lies on exactly.  Returns AF_SUCCESS, or AF_ILLEGAL_INPUT for a null
 * ppQuad. */
int AF_MeshFindCell(double u, double v, const AF_MESH *pMesh,
                    AF_MESH_CELL **ppQuad, int *flags) {
  AF_CHECK(!(!ppQuad));
  AF_MESH_CELL *c = *ppQuad;
  while (c && !HoldsHalfOpen(pMesh, c, u, v)) c = c->parent;
  if (!c) {
    int iu, iv;
    AF_MeshFindGridCell(pMesh, u, v, &iu, &iv);
    c = &pMesh->rows[iu][iv];
  }
  c = AF_MeshDescendToLeaf(pMesh, c, u, v);
  AF_MESH_CELL *nb = c->neighbour[AF_MESH_N];
  if (v == AF_CellV1(pMesh, c) && nb && AF_CellV1(pMesh, nb) > v) {
    c = nb;
    if (c->child[0])
      c = c->child[u < AF_CellCentre(pMesh, c)->u ? AF_MESH_SW : AF_MESH_SE];
  }
  nb = c->neighbour[AF_MESH_E];
  if (u == AF_CellU1(pMesh, c) && nb && AF_CellU1(pMesh, nb) > u) {
    c = nb;
    if (c->child[0])
      c = c->child[v < AF_CellCentre(pMesh, c)->v ? AF_MESH_SW : AF_MESH_NW];
  }
  nb = c->neighbour[AF_MESH_W];
  if (u == AF_CellU0(pMesh, c) && nb && nb->child[0] && AF_CellU0(pMesh, nb) < u)
    c = nb->child[v < AF_CellCentre(pMesh, nb)->v ? AF_MESH_SE : AF_MESH_NE];
  nb = c->neighbour[AF_MESH_S];
  if (v == AF_CellV0(pMesh, c) && nb && nb->child[0] && AF_CellV0(pMesh, nb) < v)
    c = nb->child[u < AF_CellCentre(pMesh, nb)->u ? AF_MESH_NW : AF_MESH_NE];
  if (flags) {
    int f = 0;
    if (v == AF_CellV0(pMesh, c))
      f = AF_MESH_SOUTH;
    else if (v == AF_CellV1(pMesh, c))
      f = AF_MESH_NORTH;
    if (u == AF_CellU0(pMesh, c))
      f += AF_MESH_WEST;
    else if (u == AF_CellU1(pMesh, c))
      f += AF_MESH_EAST;
    *flags = f;
  }
  *ppQuad = c;
  return AF_SUCCESS;
}

/* ------------------------------------------------------------------------
 * Refinement around boundary vertices
 * ------------------------------------------------------------------------ */

/* Side code of (u, v) against one cell, by closed comparisons. */
int AF_MeshCellSideFlags(double u, double v, const AF_MESH *pMesh,
                         const AF_MESH_CELL *cell) {
  int f = 0;
  if (u >= AF_CellU1(pMesh, cell))
    f = AF_MESH_EAST;
  else if (u <= AF_CellU0(pMesh, cell))
    f = AF_MESH_WEST;
  if (v >= AF_CellV1(pMesh, cell))
    f += AF_MESH_NORTH;
  else if (v <= AF_CellV0(pMesh, cell))
    f += AF_MESH_SOUTH;
  return f;
}

/* Coordinate of a cell's side: east and west give u, north and south v. */
static double SideCoord(const AF_MESH *m, const AF_MESH_CELL *c, int side) {
  switch (side) {
    case AF_MESH_E: return AF_CellU1(m, c);
    case AF_MESH_N: return AF_CellV1(m, c);
    case AF_MESH_W: return AF_CellU0(m, c);
    default: return AF_CellV0(m, c);
  }
}

/* The cell across `side` whose facing side lies exactly at t: the cell's
 * own neighbour, else its parent's; null when neither meets there. */
static AF_MESH_CELL *CellAcross(const AF_MESH *m, const AF_MESH_CELL *c,
                                int side, double t) {
  const int facing = (side + 2) % 4;
  AF_MESH_CELL *nb = c->neighbour[side];
  if (nb && SideCoord(m, nb, facing) == t) return nb;
  nb = c->parent ? c->parent->neighbour[side] : NULL;
  if (nb && SideCoord(m, nb, facing) == t) return nb;
  return NULL;
}

/* Descends to a leaf along the side of the cell that faces `side`: the two
 * children on the facing side, chosen by the other coordinate. */
static AF_MESH_CELL *DescendAlongFacingSide(const AF_MESH *m, AF_MESH_CELL *c,
                                            int side, double u, double v) {
  while (c->child[0]) {
    const AF_MESH_VERTEX *ctr = AF_CellCentre(m, c);
    switch (side) {
      case AF_MESH_N: c = c->child[u < ctr->u ? AF_MESH_SW : AF_MESH_SE]; break;
      case AF_MESH_S: c = c->child[u < ctr->u ? AF_MESH_NW : AF_MESH_NE]; break;
      case AF_MESH_E: c = c->child[v < ctr->v ? AF_MESH_SW : AF_MESH_NW]; break;
      default: c = c->child[v < ctr->v ? AF_MESH_SE : AF_MESH_NE]; break;
    }
  }
  return c;
}

/* Splits the cell at (u, v), and the cells its children lead to, while its
 * shorter 3D diagonal is longer than sqrt(8) times `size`, at most
 * max_splits times; a point on a side towards which the boundary leaves
 * (direction, side bits) refines the cell across that side.  *ppQuad is a
 * hint in and the final cell out.  Returns 0, or AF_OUT_OF_MEMORY. */
int AF_MeshRefineNearBoundaryPoint(double u, double v, double size,
                                   int direction, int max_splits,
                                   AF_MESH *pMesh, AF_MESH_CELL **ppQuad) {
  const double limit = kRefineDiagonalFactor * size * size;
  if (!(limit > 0.0) || max_splits < 1) return 0;
  AF_MESH_CELL *c = *ppQuad;
  int f = 0;
  AF_MeshFindCell(u, v, pMesh, &c, &f);
  if (f & direction) {
    AF_MESH_CELL *across = NULL;
    if ((direction & AF_MESH_NORTH) && v == AF_CellV1(pMesh, c)) {
      if ((across = CellAcross(pMesh, c, AF_MESH_N, v)))
        c = DescendAlongFacingSide(pMesh, across, AF_MESH_N, u, v);
    } else if ((direction & AF_MESH_SOUTH) && v == AF_CellV0(pMesh, c)) {
      if ((across = CellAcross(pMesh, c, AF_MESH_S, v)))
        c = DescendAlongFacingSide(pMesh, across, AF_MESH_S, u, v);
    }
    if ((direction & AF_MESH_EAST) && u == AF_CellU1(pMesh, c)) {
      if ((across = CellAcross(pMesh, c, AF_MESH_E, u)))
        c = DescendAlongFacingSide(pMesh, across, AF_MESH_E, u, v);
    } else if ((direction & AF_MESH_WEST) && u == AF_CellU0(pMesh, c)) {
      if ((across = CellAcross(pMesh, c, AF_MESH_W, u)))
        c = DescendAlongFacingSide(pMesh, across, AF_MESH_W, u, v);
    }
  }
  int splits = 0;
  for (int n = 0; n < max_splits; n++) {
    double P[4][3];
    AF_MeshCellCorners(pMesh, c, NULL, P, NULL);
    const double d02 = AF_DistanceSquared(3, P[AF_MESH_NE], P[AF_MESH_SW]);
    const double d13 = AF_DistanceSquared(3, P[AF_MESH_NW], P[AF_MESH_SE]);
    const double d = d02 < d13 ? d02 : d13;
    if (d <= limit || limit < d * kRefineGiveUpRatio) break;
    const int r = AF_MeshSplitCell(pMesh, c);
    if (r < 0) return r;
    if (!c->child[0]) break; /* too small to split */
    splits++;
    const AF_MESH_VERTEX *ctr = AF_CellCentre(pMesh, c);
    if (u < ctr->u)
      c = c->child[v >= ctr->v ? AF_MESH_NW : AF_MESH_SW];
    else
      c = c->child[v >= ctr->v ? AF_MESH_NE : AF_MESH_SE];
    f = AF_MeshCellSideFlags(u, v, pMesh, c);
  }
  if (direction == AF_MESH_EAST || direction == AF_MESH_WEST) {
    if (f != AF_MESH_NORTH && f != AF_MESH_SOUTH) f = 0;
  } else if (direction == AF_MESH_NORTH || direction == AF_MESH_SOUTH) {
    if (f != AF_MESH_EAST && f != AF_MESH_WEST) f = 0;
  }
  if (splits && f) {
    for (int s = 0; s < 4; s++) {
      if (!(f & (1 << s)) || c->neighbour[s] || !c->parent) continue;
      AF_MESH_CELL *nb = c->parent->neighbour[s];
      if (nb && SideCoord(pMesh, nb, (s + 2) % 4) == SideCoord(pMesh, c, s)) {
        const int r = AF_MeshSplitCell(pMesh, nb);
        if (r < 0) return r;
      }
    }
  }
  *ppQuad = c;
  return 0;
}

/* ------------------------------------------------------------------------
 * Boundaries
 * ------------------------------------------------------------------------ */

static void ParamTolerances(const AF_MESH *m, double *utol, double *vtol) {
  *utol = (m->grid[0][m->grid_count[0]] - m->grid[0][0]) * kParamTolerance;
  *vtol = (m->grid[1][m->grid_count[1]] - m->grid[1][0]) * kParamTolerance;
}

/* Links the end of boundary `first` to the start of `second` when they
 * meet exactly, or within (utol, vtol), in which case first's last vertex
 * becomes second's first vertex.  Returns 1 when linked, else 0. */
int AF_JoinMeshBoundaries(AF_MESH *pMesh, int first, int second, double utol,
                          double vtol) {
  AF_MESH_BOUNDARY *a = &pMesh->bnd[first], *b = &pMesh->bnd[second];
  if (a->next || b->prev) return 0;
  const int last = a->vertex[a->count - 1], start = b->vertex[0];
  if (last != start) {
    const AF_MESH_VERTEX *p = &pMesh->vtx[last], *q = &pMesh->vtx[start];
    if (fabs(p->u - q->u) > utol || fabs(p->v - q->v) > vtol) return 0;
    a->vertex[a->count - 1] = start;
    const int e = a->edge[a->count - 2];
    AF_MeshUnlinkEdgeVertex(pMesh, e, last);
    AF_MeshLinkEdgeVertex(pMesh, e, 1, start);
  }
  a->next = second;
  b->prev = first;
  return 1;
}

/* Room for one more boundary record; the array grows by 8 zeroed records
 * and index 0 is never used. */
static int ReserveBoundary(AF_MESH *pMesh) {
  if (pMesh->bnd && pMesh->bnd_count < pMesh->bnd_capacity) return 0;
  const int cap = pMesh->bnd ? pMesh->bnd_capacity + 8 : 8;
  AF_MESH_BOUNDARY *b = (AF_MESH_BOUNDARY *)AF_MeshRealloc(
      pMesh->bnd, (size_t)cap * sizeof(AF_MESH_BOUNDARY));
  if (!b) {
    AF_REPORT_NO_MEMORY(pMesh->bnd);
    return AF_OUT_OF_MEMORY;
  }
  const int old = pMesh->bnd ? pMesh->bnd_capacity : 0;
  memset(b + old, 0, (size_t)(cap - old) * sizeof(AF_MESH_BOUNDARY));
  if (!pMesh->bnd) pMesh->bnd_count = 1;
  pMesh->bnd = b;
  pMesh->bnd_capacity = cap;
  return 0;
}

/* Moves a parameter within tol of a domain end onto it.  Returns 0, 1 when
 * it was moved onto an end, -1 when it lies outside the domain. */
static int PinParameter(double *t, double lo, double hi, double tol) {
  if (*t <= lo + tol) {
    if (*t < lo - tol) return -1;
    *t = lo;
    return 1;
  }
  if (*t >= hi - tol) {
    if (*t > hi + tol) return -1;
    *t = hi;
    return 1;
  }
  return 0;
}

static int CheckGivenEdges(const AF_MESH *pMesh, int vcnt, const int *vi,
                           const int *ei) {
  for (int i = 0; i < vcnt - 1; i++) {
    const char *fault = NULL;
    const AF_MESH_EDGE *e = &pMesh->edge[ei[i]];
    if (e->start != vi[i])
      fault = "Boundary edge does not begin at correct vertex";
    else if (e->end != vi[i + 1])
      fault = "Boundary edge does not end at correct vertex";
    else if (e->face[0])
      fault = "Boundary edge left side attached to face";
    else if (e->face[1])
      fault = "Boundary edge right side attached to face";
    else if (AF_EdgeBoundary(e))
      fault = "Boundary edge attached to a different boundary";
    if (fault) {
      AF_Error(__FILE__, __LINE__, fault);
      return 1;
    }
  }
  return 0;
}

/* Refines the cells around every vertex of boundary b towards its shorter
 * neighbouring segment. */
static int RefineAroundBoundary(AF_MESH *pMesh, int b) {
  const AF_MESH_BOUNDARY *bd = &pMesh->bnd[b];
  const int count = bd->count, closed = bd->closed;
  const int *vx = bd->vertex;
  AF_MESH_CELL *hint = NULL;
  for (int k = 0; k < (closed ? count - 1 : count); k++) {
    int prev, next;
    if (k == 0) {
      next = vx[1];
      prev = closed ? vx[count - 2] : vx[1];
    } else if (k == count - 1) {
      prev = next = vx[count - 2];
    } else {
      prev = vx[k - 1];
      next = vx[k + 1];
    }
    const AF_MESH_VERTEX *p = &pMesh->vtx[vx[k]];
    const AF_MESH_VERTEX *a = &pMesh->vtx[prev], *c = &pMesh->vtx[next];
    if (!p->point || !a->point || !c->point) continue;
    const double *P = pMesh->pt;
    const double d1 = AF_Distance(3, P + 3 * (size_t)p->point, P + 3 * (size_t)a->point);
    const double d2 = AF_Distance(3, P + 3 * (size_t)p->point, P + 3 * (size_t)c->point);
    if (d1 == 0.0 && d2 == 0.0) continue;
    const AF_MESH_VERTEX *q = (d2 <= d1 || d1 == 0.0) ? c : a;
    const double size = q == c ? d2 : d1;
    int direction = 0;
    if (q->u > p->u) direction = AF_MESH_EAST;
    if (q->u < p->u) direction = AF_MESH_WEST;
    if (q->v > p->v) direction += AF_MESH_NORTH;
    if (q->v < p->v) direction += AF_MESH_SOUTH;
    const double u = p->u, v = p->v;
    const int r = AF_MeshRefineNearBoundaryPoint(u, v, size, direction,
                                                 kRefineSplitsPerVertex, pMesh, &hint);
    if (r < 0) return r;
  }
  return 0;
}

/* The grid line or line of the cell tree's subdivision nearest t in the
 * grid interval [a, b] when one lies within tol; t otherwise.  The lines
 * are computed as the splits compute cell centres (halving the interval),
 * so a parameter snapped now lies exactly on a line that a later split
 * draws. */
static double SnapToSubdivision(double t, double a, double b, double tol) {
  if (fabs(t - a) <= tol) return a;
  if (fabs(t - b) <= tol) return b;
  /* Lines finer than this are never drawn in practice; halving on would
   * snap every parameter to some line, since they lie dense. */
  while (b - a > kSnapFinestLine * tol) {
    const double c = 0.5 * (b + a);
    if (fabs(t - c) <= tol) return c;
    if (!(a < c && c < b)) break;
    if (t < c)
      b = c;
    else
      a = c;
  }
  return t;
}

/* Takes a vertex out of the extra list of the leaf that holds it (found
 * from the hint) and files it where the point location now puts it. */
static void RefileVertex(AF_MESH *m, int vertex, AF_MESH_CELL *holder) {
  for (int *link = &holder->extra; *link; link = &m->vtx[*link].next)
    if (*link == vertex) {
      *link = m->vtx[vertex].next;
      m->vtx[vertex].next = 0;
      AF_MESH_CELL *leaf = holder;
      AF_MeshFindCell(m->vtx[vertex].u, m->vtx[vertex].v, m, &leaf, NULL);
      m->vtx[vertex].next = leaf->extra;
      leaf->extra = vertex;
      return;
    }
}

/* Boundary vertices within rounding of a line of the cell subdivision (a
 * grid line or any line a split draws) move onto it, and one then within
 * rounding of a corner of its leaf is replaced by that corner (when
 * `replace` allows and its neighbours along the boundary are other
 * vertices; the caller's vertex stays in the mesh unused).  Without this, a
 * trim vertex computed a rounding error off a cell line would leave a
 * boundary edge a rounding error off the cell corners along that line,
 * where no side test can tell on which side they lie. */
static void SnapToCells(AF_MESH *m, int *vx, int count, int replace) {
  double su, sv;
  AF_MeshSnapTolerance(m, &su, &sv);
  AF_MESH_CELL *hint = NULL;
  const int closed = vx[0] == vx[count - 1];
  for (int k = 0; k < count; k++) {
    AF_MESH_VERTEX *p = &m->vtx[vx[k]];
    AF_MeshFindCell(p->u, p->v, m, &hint, NULL);
    AF_MESH_CELL *holder = hint;
    int iu, iv;
    AF_MeshFindGridCell(m, p->u, p->v, &iu, &iv);
    const double u = SnapToSubdivision(p->u, m->grid[0][iu], m->grid[0][iu + 1], su);
    const double v = SnapToSubdivision(p->v, m->grid[1][iv], m->grid[1][iv + 1], sv);
    if (u != p->u || v != p->v) {
      p->u = u;
      p->v = v;
      RefileVertex(m, vx[k], holder);
      AF_MeshFindCell(u, v, m, &hint, NULL);
    }
    const AF_MESH_CELL *c = hint;
    int corner = 0;
    for (int j = 0; j < 4; j++) {
      const AF_MESH_VERTEX *q = &m->vtx[c->corner[j]];
      if (c->corner[j] != vx[k] && fabs(q->u - u) <= su && fabs(q->v - v) <= sv) corner = c->corner[j];
    }
    if (!corner || !replace) continue;
    const int prev = k > 0 ? vx[k - 1] : closed ? vx[count - 2] : 0;
    const int next = k < count - 1 ? vx[k + 1] : closed ? vx[1] : 0;
    if (corner != prev && corner != next) {
      const int old = vx[k];
      for (int j = 0; j < count; j++)
        if (vx[j] == old) vx[j] = corner;
    }
  }
}

/* Adds a trimming loop or piece of vcnt vertices (a closed loop repeats its
 * first vertex at the end), inner nonzero for a hole; ei gives existing
 * edges or null to create them; refine nonzero refines the cells around
 * its vertices.  Vertices within the tolerance of a domain side are pinned
 * onto it.  Returns AF_SUCCESS (also when a consistency check rejects the
 * boundary: that is reported and nothing is added), AF_ILLEGAL_INPUT for
 * bad arguments or a vertex outside the domain or an inner vertex on its
 * border, AF_FAILURE when the mesh holds the largest number of boundaries
 * already, or AF_OUT_OF_MEMORY. */
int AF_AddMeshBoundary(AF_MESH *pMesh, int inner, int refine, int vcnt,
                       const int *vi, const int *ei) {
  AF_ElapsedSeconds();
  AF_CHECK(!(!pMesh || !vi || vcnt < 2));
  for (int k = 0; k < vcnt; k++) AF_CHECK(!(vi[k] >= pMesh->vtx_count));
  double umin, umax, vmin, vmax, utol, vtol;
  AF_GetMeshDomain(pMesh, 0, &umin, &umax);
  AF_GetMeshDomain(pMesh, 1, &vmin, &vmax);
  ParamTolerances(pMesh, &utol, &vtol);
  const int first = vi[0], last = vi[vcnt - 1];
  if (first != last && first >= 1 && last >= 1 &&
      fabs(pMesh->vtx[first].u - pMesh->vtx[last].u) <= utol &&
      fabs(pMesh->vtx[first].v - pMesh->vtx[last].v) <= vtol) {
    AF_Error(__FILE__, __LINE__, "Boundary is closed but has distinct start/end vertices");
    return AF_SUCCESS;
  }
  for (int i = 0; i < vcnt - 1; i++)
    if (vi[i] < 1 || vi[i + 1] == vi[i]) {
      AF_Error(__FILE__, __LINE__, "Zero or duplicated vertices found");
      return AF_SUCCESS;
    }
  if (last < 1) {
    AF_Error(__FILE__, __LINE__, "Zero vertex found");
    return AF_SUCCESS;
  }
  for (int k = 0; k < vcnt; k++) {
    AF_MESH_VERTEX *p = &pMesh->vtx[vi[k]];
    for (int d = 0; d < 2; d++) {
      const int pinned = d == 0 ? PinParameter(&p->u, umin, umax, utol)
                                : PinParameter(&p->v, vmin, vmax, vtol);
      if (pinned < 0) {
        AF_Error(__FILE__, __LINE__, "AF_AddMeshBoundary: boundary vertex parameter not in mesh domain.");
        return AF_ILLEGAL_INPUT;
      }
      if (pinned > 0 && inner) {
        AF_Error(__FILE__, __LINE__, "AF_AddMeshBoundary: inner boundary vertex on edge of parameter domain.");
        return AF_ILLEGAL_INPUT;
      }
    }
  }
  if (ei) {
    for (int i = 0; i < vcnt - 1; i++) AF_CHECK(!(ei[i] < 1 || ei[i] >= pMesh->edge_count));
    if (CheckGivenEdges(pMesh, vcnt, vi, ei)) return AF_SUCCESS;
  }
  if (pMesh->bnd && pMesh->bnd_count > AF_MESH_MAX_BOUNDARIES) {
    AF_Error(__FILE__, __LINE__, "AF_AddMeshBoundary: too many boundaries");
    return AF_FAILURE;
  }
  /* Everything that can fail is allocated before the mesh changes. */
  int *vcopy = (int *)AF_MeshMalloc((size_t)vcnt * sizeof(int));
  int *ecopy = (int *)AF_MeshMalloc((size_t)(vcnt - 1) * sizeof(int));
  if (!vcopy || !ecopy || ReserveBoundary(pMesh) ||
      (!ei && AF_MeshReserveEdges(pMesh, vcnt - 1))) {
    if (!vcopy || !ecopy) AF_REPORT_NO_MEMORY(boundary arrays);
    free(vcopy);
    free(ecopy);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(vcopy, vi, (size_t)vcnt * sizeof(int));
  SnapToCells(pMesh, vcopy, vcnt, !ei);
  for (int i = 0; i < vcnt - 1; i++)
    ecopy[i] = ei ? ei[i] : AF_MeshAddEdge(pMesh, vcopy[i], vcopy[i + 1]);
  const int b = pMesh->bnd_count++;
  AF_MESH_BOUNDARY *bd = &pMesh->bnd[b];
  memset(bd, 0, sizeof *bd);
  bd->index = b;
  bd->closed = first == last;
  bd->inner = inner ? 1 : 0;
  bd->count = vcnt;
  bd->vertex = vcopy;
  bd->edge = ecopy;
  for (int i = 0; i < vcnt - 1; i++) {
    AF_MESH_EDGE *e = &pMesh->edge[ecopy[i]];
    const uint32_t position = i < (int)AF_MESH_EDGE_POSITION_MASK
                                  ? (uint32_t)i
                                  : AF_MESH_EDGE_POSITION_MASK;
    e->flags |= (uint32_t)b | (position << AF_MESH_EDGE_POSITION_SHIFT);
    AF_EdgeAddUse(e);
  }
  if (bd->closed) {
    bd->next = bd->prev = b;
  } else {
    for (int k = 1; k < pMesh->bnd_count && (!bd->next || !bd->prev); k++) {
      if (!bd->next) AF_JoinMeshBoundaries(pMesh, b, k, utol, vtol);
      if (!bd->prev) AF_JoinMeshBoundaries(pMesh, k, b, utol, vtol);
    }
  }
  const AF_MESH_VERTEX *p0 = &pMesh->vtx[bd->vertex[0]];
  const AF_MESH_VERTEX *p1 = &pMesh->vtx[bd->vertex[vcnt - 1]];
  bd->start_side = AF_MeshDomainSideCode(pMesh, p0->u, p0->v);
  bd->end_side = bd->closed ? bd->start_side : AF_MeshDomainSideCode(pMesh, p1->u, p1->v);
  for (int s = 0; s < 4; s++) {
    const int sv = pMesh->side_vertex[s];
    if (!sv) continue;
    for (int k = 0; k < vcnt; k++) {
      AF_MESH_VERTEX *p = &pMesh->vtx[bd->vertex[k]];
      const AF_MESH_VERTEX *q = &pMesh->vtx[sv];
      const int on = (s == AF_MESH_E || s == AF_MESH_W) ? p->u == q->u : p->v == q->v;
      if (on) p->point = q->point;
    }
  }
  if (refine) {
    const int r = RefineAroundBoundary(pMesh, b);
    if (r < 0) return r;
  }
  pMesh->boundary_time += AF_ElapsedSeconds();
  return AF_SUCCESS;
}

/* AF_AddMeshBoundary with refinement around the loop's vertices. */
int AF_AddMeshTrimBoundary(AF_MESH *pMesh, int inner, int vcnt, const int *vi,
                           const int *ei) {
  return AF_AddMeshBoundary(pMesh, inner, 1, vcnt, vi, ei);
}

/* AF_AddMeshBoundary without refinement; a successful boundary of vcnt
 * vertices then has its edges i0 .. i1-1 marked as running along the
 * domain's border (0 <= i0 < i1 < vcnt).  Returns AF_AddMeshBoundary's
 * result. */
int AF_AddMeshBoundaryRange(AF_MESH *pMesh, int inner, int i0, int i1,
                            int vcnt, const int *vi, const int *ei) {
  const int before = pMesh ? pMesh->bnd_count : 0;
  const int r = AF_AddMeshBoundary(pMesh, inner, 0, vcnt, vi, ei);
  if (r != AF_SUCCESS || pMesh->bnd_count == before) return r;
  AF_MESH_BOUNDARY *bd = &pMesh->bnd[pMesh->bnd_count - 1];
  if (0 <= i0 && i0 < i1 && i1 < vcnt && bd->count == vcnt) {
    bd->mark_start = i0;
    bd->mark_end = i1;
    for (int i = i0; i < i1; i++) pMesh->edge[bd->edge[i]].flags |= AF_MESH_EDGE_BORDER;
  }
  return r;
}
