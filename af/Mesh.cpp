/* Mesh.cpp: the parameter-space mesh record and its operations: element
 * arrays with index 0 reserved, vertices, edges, faces, points and normals,
 * the cell pool and the leaf walk, flipping, destruction and the mesher's
 * clock.  Cell splitting is in MESHNURB.cpp, point location in MESH_BND.cpp,
 * the sorting and closing of open boundaries further down this file. */
#include <limits.h>
#include <math.h>
#include <string.h>
#include <time.h>

#include "mesh_internal.h"

/* ------------------------------------------------------------------------
 * Allocation
 * ------------------------------------------------------------------------ */

static AF_MESH_ALLOC_FILTER s_alloc_filter;

AF_MESH_ALLOC_FILTER AF_SetMeshAllocFilter(AF_MESH_ALLOC_FILTER filter) {
  AF_MESH_ALLOC_FILTER old = s_alloc_filter;
  s_alloc_filter = filter;
  return old;
}

void *AF_MeshMalloc(size_t size) {
  if (s_alloc_filter && s_alloc_filter(size)) return NULL;
  return malloc(size ? size : 1);
}

void *AF_MeshCalloc(size_t count, size_t size) {
  if (size && count > (size_t)-1 / size) return NULL;
  if (s_alloc_filter && s_alloc_filter(count * size)) return NULL;
  return calloc(count ? count : 1, size ? size : 1);
}

void *AF_MeshRealloc(void *block, size_t size) {
  if (s_alloc_filter && s_alloc_filter(size)) return NULL;
  return realloc(block, size ? size : 1);
}

/* Arrays grow by at least 1024 elements, and by half their capacity once
 * they are large, so that building a big mesh copies each element only a
 * few times. */
static const int kGrowStep = 1024;

int AF_MeshGrowArray(void **array, int *capacity, int *count, size_t size,
                     int extra, int first_capacity) {
  const long long base = *array ? *count : 1;
  const long long needed = base + extra;
  if (*array && needed <= *capacity) return 0;
  long long cap = base + kGrowStep;
  if (!*array && first_capacity >= 2) cap = first_capacity;
  if (*array && *capacity + *capacity / 2 > cap) cap = *capacity + *capacity / 2;
  if (cap < needed) cap = needed;
  if (cap > INT_MAX) cap = INT_MAX;
  if (cap < needed || (size_t)cap > (size_t)-1 / size) return AF_OUT_OF_MEMORY;
  void *p = AF_MeshRealloc(*array, (size_t)cap * size);
  if (!p) return AF_OUT_OF_MEMORY;
  if (!*array) {
    memset(p, 0, size);
    *count = 1;
  }
  *array = p;
  *capacity = (int)cap;
  return 0;
}

int AF_MeshReserve(AF_MESH *pMesh, int vertices, int points, int normals) {
  if (vertices > 0 &&
      AF_MeshGrowArray((void **)&pMesh->vtx, &pMesh->vtx_capacity, &pMesh->vtx_count,
                       sizeof(AF_MESH_VERTEX), vertices, 0)) {
    AF_REPORT_NO_MEMORY(pMesh->vtx);
    return AF_OUT_OF_MEMORY;
  }
  if (points > 0 && AF_MeshGrowArray((void **)&pMesh->pt, &pMesh->pt_capacity,
                                     &pMesh->pt_count, 3 * sizeof(double), points, 0)) {
    AF_REPORT_NO_MEMORY(pMesh->pt);
    return AF_OUT_OF_MEMORY;
  }
  if (normals > 0 &&
      AF_MeshGrowArray((void **)&pMesh->nrm, &pMesh->nrm_capacity, &pMesh->nrm_count,
                       3 * sizeof(double), normals, 0)) {
    AF_REPORT_NO_MEMORY(pMesh->nrm);
    return AF_OUT_OF_MEMORY;
  }
  return 0;
}

int AF_MeshReserveEdges(AF_MESH *pMesh, int edges) {
  const int first = pMesh->vtx_capacity >= 2 ? 2 * pMesh->vtx_capacity : 0;
  if (AF_MeshGrowArray((void **)&pMesh->edge, &pMesh->edge_capacity, &pMesh->edge_count,
                       sizeof(AF_MESH_EDGE), edges, first)) {
    AF_REPORT_NO_MEMORY(pMesh->edge);
    return AF_OUT_OF_MEMORY;
  }
  return 0;
}

int AF_MeshReserveFaces(AF_MESH *pMesh, int faces) {
  const int first = pMesh->vtx_capacity >= 2 ? pMesh->vtx_capacity : 0;
  if (AF_MeshGrowArray((void **)&pMesh->face, &pMesh->face_capacity, &pMesh->face_count,
                       sizeof(AF_MESH_FACE), faces, first)) {
    AF_REPORT_NO_MEMORY(pMesh->face);
    return AF_OUT_OF_MEMORY;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Vertices, points, normals
 * ------------------------------------------------------------------------ */

/* Returns the new vertex's index, or AF_OUT_OF_MEMORY. */
int AF_MeshAddVertex(AF_MESH *pMesh, int point, int normal, double u,
                     double v) {
  if (AF_MeshReserve(pMesh, 1, 0, 0)) return AF_OUT_OF_MEMORY;
  const int i = pMesh->vtx_count++;
  AF_MESH_VERTEX *p = &pMesh->vtx[i];
  memset(p, 0, sizeof *p);
  p->index = i;
  p->point = point;
  p->normal = normal;
  p->u = u;
  p->v = v;
  return i;
}

/* Appends a vertex and files it at the head of the extra list of the leaf
 * that holds (u, v), clamped into that leaf.  Returns the vertex index, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshAddParamVertex(AF_MESH *pMesh, int point, int normal, double u,
                          double v, AF_MESH_CELL *cell) {
  if (!cell || cell->child[0]) AF_MeshFindCell(u, v, pMesh, &cell, NULL);
  const int i = AF_MeshAddVertex(pMesh, point, normal, u, v);
  if (i < 1 || !cell) return i;
  AF_MESH_VERTEX *p = &pMesh->vtx[i];
  const double u0 = AF_CellU0(pMesh, cell), u1 = AF_CellU1(pMesh, cell);
  const double v0 = AF_CellV0(pMesh, cell), v1 = AF_CellV1(pMesh, cell);
  if (p->u < u0) p->u = u0;
  if (p->u > u1) p->u = u1;
  if (p->v < v0) p->v = v0;
  if (p->v > v1) p->v = v1;
  p->next = cell->extra;
  cell->extra = i;
  return i;
}

/* The corner or extra vertex of the leaf holding (u, v) at exactly that
 * parameter; 0 when none. */
int AF_MeshFindVertexAtParam(const AF_MESH *pMesh, double u, double v) {
  AF_MESH_CELL *cell = NULL;
  if (AF_MeshFindCell(u, v, pMesh, &cell, NULL) || !cell) return 0;
  for (int k = 0; k < 4; k++) {
    const AF_MESH_VERTEX *p = &pMesh->vtx[cell->corner[k]];
    if (cell->corner[k] && p->u == u && p->v == v) return cell->corner[k];
  }
  for (int i = cell->extra; i; i = pMesh->vtx[i].next)
    if (pMesh->vtx[i].u == u && pMesh->vtx[i].v == v) return i;
  return 0;
}

/* Returns the new point's index, or AF_OUT_OF_MEMORY. */
int AF_MeshAddPoint(AF_MESH *pMesh, const double *P) {
  if (AF_MeshReserve(pMesh, 0, 1, 0)) return AF_OUT_OF_MEMORY;
  const int i = pMesh->pt_count++;
  memcpy(pMesh->pt + 3 * (size_t)i, P, 3 * sizeof(double));
  return i;
}

/* Returns the new normal's index, or AF_OUT_OF_MEMORY.  Normal 0 stays the
 * zero vector. */
int AF_MeshAddNormal(AF_MESH *pMesh, const double *N) {
  if (AF_MeshReserve(pMesh, 0, 0, 1)) return AF_OUT_OF_MEMORY;
  const int i = pMesh->nrm_count++;
  memcpy(pMesh->nrm + 3 * (size_t)i, N, 3 * sizeof(double));
  return i;
}

/* ------------------------------------------------------------------------
 * Edges
 * ------------------------------------------------------------------------ */

/* Returns the new edge's index, AF_OUT_OF_MEMORY, or AF_ILLEGAL_INPUT for a
 * vertex index out of range. */
int AF_MeshAddEdge(AF_MESH *pMesh, int start, int end) {
  AF_CHECK(!(start < 1 || end < 1 || start >= pMesh->vtx_count || end >= pMesh->vtx_count));
  if (AF_MeshReserveEdges(pMesh, 1)) return AF_OUT_OF_MEMORY;
  const int e = pMesh->edge_count++;
  AF_MESH_EDGE *p = &pMesh->edge[e];
  memset(p, 0, sizeof *p);
  p->index = e;
  AF_MeshLinkEdgeVertex(pMesh, e, 0, start);
  AF_MeshLinkEdgeVertex(pMesh, e, 1, end);
  return e;
}

/* First edge in start's outgoing list that ends at end; 0 when none. */
int AF_MeshFindEdge(const AF_MESH *pMesh, int start, int end) {
  if (start < 1 || start >= pMesh->vtx_count) return 0;
  for (int e = pMesh->vtx[start].first_out; e; e = pMesh->edge[e].next_out)
    if (pMesh->edge[e].end == end) return e;
  return 0;
}

/* which 0 makes vi the edge's start, 1 its end, and pushes the edge on the
 * vertex's outgoing or incoming list.  Returns AF_SUCCESS or
 * AF_ILLEGAL_INPUT. */
int AF_MeshLinkEdgeVertex(AF_MESH *pMesh, int ei, int which, int vi) {
  AF_CHECK(!(!pMesh || ei < 1 || vi < 1));
  AF_MESH_EDGE *e = &pMesh->edge[ei];
  AF_MESH_VERTEX *p = &pMesh->vtx[vi];
  if (which == 0) {
    e->start = vi;
    e->next_out = p->first_out;
    p->first_out = ei;
  } else {
    e->end = vi;
    e->next_in = p->first_in;
    p->first_in = ei;
  }
  return AF_SUCCESS;
}

/* Takes the edge out of vi's outgoing (or incoming) list and clears that
 * end.  Returns 0, or -1 when the edge is not linked at vi. */
int AF_MeshUnlinkEdgeVertex(AF_MESH *pMesh, int ei, int vi) {
  AF_MESH_EDGE *e = &pMesh->edge[ei];
  const int out = e->start == vi;
  if (!out && e->end != vi) return -1;
  int *link = out ? &pMesh->vtx[vi].first_out : &pMesh->vtx[vi].first_in;
  while (*link && *link != ei)
    link = out ? &pMesh->edge[*link].next_out : &pMesh->edge[*link].next_in;
  if (*link == ei) *link = out ? e->next_out : e->next_in;
  if (out) {
    e->start = 0;
    e->next_out = 0;
  } else {
    e->end = 0;
    e->next_in = 0;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Faces
 * ------------------------------------------------------------------------ */

/* 0 for the diagonal c0-c2, 1 for c1-c3: the shorter one in 3D, c0-c2 on a
 * tie or when two corners share a point. */
int AF_MeshQuadDiagonal(const AF_MESH *pMesh, int c0, int c1, int c2, int c3) {
  const int p[4] = {pMesh->vtx[c0].point, pMesh->vtx[c1].point,
                    pMesh->vtx[c2].point, pMesh->vtx[c3].point};
  for (int i = 0; i < 4; i++)
    for (int j = i + 1; j < 4; j++)
      if (p[i] == p[j]) return 0;
  const double *P = pMesh->pt;
  const double d02 = AF_DistanceSquared(3, P + 3 * (size_t)p[0], P + 3 * (size_t)p[2]);
  const double d13 = AF_DistanceSquared(3, P + 3 * (size_t)p[1], P + 3 * (size_t)p[3]);
  return d02 > d13 ? 1 : 0;
}

/* Adds a triangle (e3 = 0) or quad; corner k is the start of edge ek when dk
 * is 0, its end when 1.  Returns the face index, 0 when a corner has no
 * point yet (nothing is added), or AF_OUT_OF_MEMORY. */
int AF_MeshAddFace(AF_MESH *pMesh, int e0, int e1, int e2, int e3, int d0,
                   int d1, int d2, int d3) {
  const int e[4] = {e0, e1, e2, e3};
  const int d[4] = {d0 ? 1 : 0, d1 ? 1 : 0, d2 ? 1 : 0, d3 ? 1 : 0};
  const int n = e3 ? 4 : 3;
  int c[4] = {0, 0, 0, 0};
  for (int k = 0; k < n; k++) {
    const AF_MESH_EDGE *p = &pMesh->edge[e[k]];
    c[k] = d[k] ? p->end : p->start;
    if (c[k] < 1 || pMesh->vtx[c[k]].point == 0) return 0;
  }
  if (AF_MeshReserveFaces(pMesh, 1)) return AF_OUT_OF_MEMORY;
  const int f = pMesh->face_count++;
  AF_MESH_FACE *face = &pMesh->face[f];
  memset(face, 0, sizeof *face);
  face->index = f;
  uint32_t flags = 0;
  for (int k = 0; k < n; k++) {
    face->edge[k] = e[k];
    flags |= (uint32_t)d[k] << k;
    AF_MESH_EDGE *p = &pMesh->edge[e[k]];
    p->face[d[k]] = f;
    AF_EdgeAddUse(p);
  }
  if (n == 3) {
    flags |= AF_MESH_FACE_TRIANGLE_FIELD |
             ((uint32_t)AF_MESH_KIND_TRIANGLE << AF_MESH_FACE_KIND_SHIFT);
  } else {
    const int kind = AF_MeshQuadDiagonal(pMesh, c[0], c[1], c[2], c[3])
                         ? AF_MESH_KIND_QUAD_13
                         : AF_MESH_KIND_QUAD_02;
    flags |= (uint32_t)kind << AF_MESH_FACE_KIND_SHIFT;
  }
  face->flags = flags;
  return f;
}

/* Reverses every face and negates every normal.  Returns 0. */
int AF_FlipMesh(AF_MESH *pMesh) {
  for (int f = 1; f < pMesh->face_count; f++) {
    AF_MESH_FACE *face = &pMesh->face[f];
    const int n = face->edge[3] ? 4 : 3;
    int e[4], d[4], nrm[4];
    for (int k = 0; k < n; k++) {
      e[k] = face->edge[k];
      d[k] = (face->flags >> k) & 1;
      nrm[k] = face->normal[k];
    }
    uint32_t flags = (face->flags & ~0xFu) ^ AF_MESH_FACE_FLIPPED;
    for (int k = 0; k < n; k++) {
      face->edge[k] = e[n - 1 - k];
      flags |= (uint32_t)(1 - d[n - 1 - k]) << k;
    }
    if (n == 3) {
      face->normal[0] = nrm[2];
      face->normal[2] = nrm[0];
    } else {
      face->normal[1] = nrm[3];
      face->normal[3] = nrm[1];
    }
    face->flags = flags;
  }
  for (int i = 1; i < pMesh->nrm_count; i++)
    for (int k = 0; k < 3; k++) pMesh->nrm[3 * (size_t)i + k] = -pMesh->nrm[3 * (size_t)i + k];
  return 0;
}

/* ------------------------------------------------------------------------
 * Cells
 * ------------------------------------------------------------------------ */

/* Makes sure the last pool block has room for `count` more cells, so that
 * the cells of one split come from one block and a failure leaves no
 * half-made cell behind.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshReserveCells(AF_MESH *pMesh, int count) {
  if (pMesh->pool_last && pMesh->pool_last->used + count <= AF_MESH_POOL_BLOCK_CELLS)
    return 0;
  AF_MESH_CELL_BLOCK *b =
      (AF_MESH_CELL_BLOCK *)AF_MeshCalloc(1, sizeof(AF_MESH_CELL_BLOCK));
  if (!b) {
    AF_REPORT_NO_MEMORY(block);
    return AF_OUT_OF_MEMORY;
  }
  b->serial = pMesh->pool_last ? pMesh->pool_last->serial + 1 : 1;
  if (pMesh->pool_last)
    pMesh->pool_last->next = b;
  else
    pMesh->pool_first = b;
  pMesh->pool_last = b;
  return 0;
}

/* A zeroed cell from the pool; null when no block could be allocated. */
AF_MESH_CELL *AF_MeshNewCell(AF_MESH *pMesh) {
  if (AF_MeshReserveCells(pMesh, 1)) return NULL;
  return &pMesh->pool_last->cell[pMesh->pool_last->used++];
}

static int WalkLeaves(AF_MESH *pMesh, AF_MESH_CELL *cell, void *arg,
                      AF_MESH_CELL_FUNCTION fn) {
  if (!cell->child[0]) return fn(pMesh, cell, arg);
  for (int k = 0; k < 4; k++) {
    const int r = WalkLeaves(pMesh, cell->child[k], arg, fn);
    if (r) return r;
  }
  return 0;
}

/* Calls fn for every leaf: grid rows by increasing u, cells by increasing v,
 * each tree depth first NE, NW, SW, SE.  Returns the first nonzero result
 * of fn, else 0. */
int AF_MeshForEachCell(AF_MESH *pMesh, void *arg, AF_MESH_CELL_FUNCTION fn) {
  for (int i = 0; i < pMesh->grid_count[0]; i++)
    for (int j = 0; j < pMesh->grid_count[1]; j++) {
      const int r = WalkLeaves(pMesh, &pMesh->rows[i][j], arg, fn);
      if (r) return r;
    }
  return 0;
}

/* box: SW.u, NE.u, SW.v, NE.v; P and N: the corner points and normals NE,
 * NW, SW, SE.  Any output may be null.  Returns 0. */
int AF_MeshCellCorners(const AF_MESH *pMesh, const AF_MESH_CELL *cell,
                       double box[4], double P[4][3], double N[4][3]) {
  if (box) {
    box[0] = pMesh->vtx[cell->corner[AF_MESH_SW]].u;
    box[1] = pMesh->vtx[cell->corner[AF_MESH_NE]].u;
    box[2] = pMesh->vtx[cell->corner[AF_MESH_SW]].v;
    box[3] = pMesh->vtx[cell->corner[AF_MESH_NE]].v;
  }
  for (int k = 0; k < 4; k++) {
    const AF_MESH_VERTEX *p = &pMesh->vtx[cell->corner[k]];
    if (P) {
      if (p->point)
        memcpy(P[k], pMesh->pt + 3 * (size_t)p->point, 3 * sizeof(double));
      else
        P[k][0] = P[k][1] = P[k][2] = 0.0;
    }
    if (N) {
      if (p->normal)
        memcpy(N[k], pMesh->nrm + 3 * (size_t)p->normal, 3 * sizeof(double));
      else
        N[k][0] = N[k][1] = N[k][2] = 0.0;
    }
  }
  return 0;
}

/* For each side E, N, W, S whose neighbour is split, the vertex in the
 * middle of the shared side (a corner of the neighbour's children), else 0.
 * Returns how many sides have one. */
int AF_MeshCellHangingVertices(const AF_MESH_CELL *cell, int mid[4]) {
  int n = 0;
  for (int s = 0; s < 4; s++) {
    const AF_MESH_CELL *nb = cell->neighbour[s];
    mid[s] = 0;
    if (nb && nb->child[0]) {
      mid[s] = nb->child[(s + 1) % 4]->corner[(s + 2) % 4];
      n++;
    }
  }
  return n;
}

/* First and last grid value in direction dir (0 u, 1 v).  Returns 0, or
 * AF_ILLEGAL_INPUT for a bad direction. */
int AF_GetMeshDomain(const AF_MESH *pMesh, int dir, double *start,
                     double *end) {
  AF_CHECK(!(!pMesh || dir < 0 || dir > 1));
  if (start) *start = pMesh->grid[dir][0];
  if (end) *end = pMesh->grid[dir][pMesh->grid_count[dir]];
  return 0;
}

/* Rounding units of the domain's extent within which parameters snap. */
static const double kSnapUnits = 64.0;

void AF_MeshSnapTolerance(const AF_MESH *mesh, double *su, double *sv) {
  *su = kSnapUnits * AF_EPSILON * (mesh->grid[0][mesh->grid_count[0]] - mesh->grid[0][0]);
  *sv = kSnapUnits * AF_EPSILON * (mesh->grid[1][mesh->grid_count[1]] - mesh->grid[1][0]);
}

int AF_MeshDomainSideCode(const AF_MESH *mesh, double u, double v) {
  const double u0 = mesh->grid[0][0], u1 = mesh->grid[0][mesh->grid_count[0]];
  const double v0 = mesh->grid[1][0], v1 = mesh->grid[1][mesh->grid_count[1]];
  if (u == u1) return v == v0 ? 9 : v == v1 ? 3 : 1;
  if (u == u0) return v == v0 ? 12 : v == v1 ? 6 : 4;
  if (v == v0) return 8;
  if (v == v1) return 2;
  return 0;
}

/* ------------------------------------------------------------------------
 * Clock, destruction
 * ------------------------------------------------------------------------ */

static long long s_previous_ms;

/* Seconds since the previous call, from a millisecond clock; the first call
 * measures from the clock's start.  One reading serves all meshes. */
double AF_ElapsedSeconds(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const long long ms = (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
  const double seconds = (double)(ms - s_previous_ms) * 0.001;
  s_previous_ms = ms;
  return seconds;
}

void AF_FreeMeshBoundary(AF_MESH_BOUNDARY *pBoundary) {
  if (!pBoundary) return;
  free(pBoundary->edge);
  free(pBoundary->vertex);
  free(pBoundary->piece_end);
  memset(pBoundary, 0, sizeof *pBoundary);
}

/* Frees the pool blocks and the two grid arrays. */
void AF_MeshFreeCellPool(AF_MESH *pMesh) {
  for (AF_MESH_CELL_BLOCK *b = pMesh->pool_first; b;) {
    AF_MESH_CELL_BLOCK *next = b->next;
    free(b);
    b = next;
  }
  pMesh->pool_first = pMesh->pool_last = pMesh->pass_block = NULL;
  pMesh->pass_next = 0;
  free(pMesh->grid[0]);
  free(pMesh->grid[1]);
  pMesh->grid[0] = pMesh->grid[1] = NULL;
}

/* Frees the mesh (releasing the user data through free_user_data) and
 * nulls the caller's pointer; a null address or pointer is ignored. */
void AF_DestroyMesh(AF_MESH **ppMesh) {
  if (!ppMesh || !*ppMesh) return;
  AF_MESH *m = *ppMesh;
  *ppMesh = NULL;
  if (m->user_data && m->free_user_data) m->free_user_data(m->user_data);
  m->user_data = NULL;
  AF_MeshFreeCellPool(m);
  free(m->pt);
  free(m->nrm);
  free(m->vtx);
  free(m->edge);
  free(m->face);
  if (m->bnd)
    for (int b = m->bnd_count - 1; b >= 0; b--) AF_FreeMeshBoundary(&m->bnd[b]);
  free(m->bnd);
  free(m);
}

/* ------------------------------------------------------------------------
 * Sorting and closing open boundaries
 * ------------------------------------------------------------------------ */

/* Normals within 30 degrees for AF_MeshTurnTest. */
static const double kTurnCos = 0.8660254037844;
/* A corner nearer a piece's end than this share of the next border segment
 * is dropped from the closing boundary. */
static const double kTurnShare = 0.25;

/* Border position of a side code counter-clockwise from the NE corner; 0
 * for an inside point. */
static int BorderPosition(int side) {
  switch (side) {
    case 3: return 1;
    case 2: return 2;
    case 6: return 3;
    case 4: return 4;
    case 12: return 5;
    case 8: return 6;
    case 9: return 7;
    case 1: return 8;
    default: return 0;
  }
}

int AF_MeshNextSide(int code) {
  switch (code) {
    case AF_MESH_EAST: return AF_MESH_NORTH;
    case AF_MESH_NORTH: return AF_MESH_WEST;
    case AF_MESH_WEST: return AF_MESH_SOUTH;
    case AF_MESH_SOUTH: return AF_MESH_EAST;
    default: return 0;
  }
}

/* Slot (0 E, 1 N, 2 W, 3 S) of a single side code, -1 otherwise. */
static int SideSlot(int code) {
  switch (code) {
    case AF_MESH_EAST: return AF_MESH_E;
    case AF_MESH_NORTH: return AF_MESH_N;
    case AF_MESH_WEST: return AF_MESH_W;
    case AF_MESH_SOUTH: return AF_MESH_S;
    default: return -1;
  }
}

/* Order of open ends around the border: by position; along one side in the
 * counter-clockwise direction.  1 when a goes after b, -1 before, 0 equal. */
int AF_CompareBoundarySegments(const void *a, const void *b) {
  const AF_MESH_OPEN_END *x = (const AF_MESH_OPEN_END *)a, *y = (const AF_MESH_OPEN_END *)b;
  if (x->position != y->position) return x->position > y->position ? 1 : -1;
  double p = 0, q = 0;
  switch (x->position) {
    case 2: p = -x->u, q = -y->u; break;
    case 4: p = -x->v, q = -y->v; break;
    case 6: p = x->u, q = y->u; break;
    case 8: p = x->v, q = y->v; break;
    default: return 0;
  }
  return p > q ? 1 : p < q ? -1 : 0;
}

/* The leaf across `direction` (a side code) from a cell on the border, one
 * level down into the child that touches the same border; null where the
 * cells do not meet exactly (the domain's end, a closed seam). */
static AF_MESH_CELL *BorderStep(const AF_MESH *m, const AF_MESH_CELL *cell,
                                int direction, int child_when_split) {
  const int s = SideSlot(direction);
  if (s < 0) return NULL;
  AF_MESH_CELL *nb = cell->neighbour[s];
  if (!nb && cell->parent) nb = cell->parent->neighbour[s];
  if (!nb) return NULL;
  if (nb->child[0]) nb = nb->child[child_when_split];
  int meets;
  switch (direction) {
    case AF_MESH_EAST: meets = AF_CellU0(m, nb) == AF_CellU1(m, cell); break;
    case AF_MESH_NORTH: meets = AF_CellV0(m, nb) == AF_CellV1(m, cell); break;
    case AF_MESH_WEST: meets = AF_CellU1(m, nb) == AF_CellU0(m, cell); break;
    default: meets = AF_CellV1(m, nb) == AF_CellV0(m, cell); break;
  }
  return meets ? nb : NULL;
}

/* The next leaf along the border walking `side` (east along the south
 * border, north along the east, west along the north, south along the
 * west). */
AF_MESH_CELL *AF_MeshCellNeighbour(const AF_MESH *pMesh,
                                   const AF_MESH_CELL *cell, int side) {
  switch (side) {
    case AF_MESH_EAST: return BorderStep(pMesh, cell, side, AF_MESH_SW);
    case AF_MESH_NORTH: return BorderStep(pMesh, cell, side, AF_MESH_SE);
    case AF_MESH_WEST: return BorderStep(pMesh, cell, side, AF_MESH_NE);
    case AF_MESH_SOUTH: return BorderStep(pMesh, cell, side, AF_MESH_NW);
    default: return NULL;
  }
}

/* 1 when a is nearer to b than a quarter of b to c and the normals of a
 * and b are within 30 degrees; else 0. */
int AF_MeshTurnTest(const AF_MESH *pMesh, int a, int b, int c) {
  const AF_MESH_VERTEX *A = &pMesh->vtx[a], *B = &pMesh->vtx[b], *C = &pMesh->vtx[c];
  const double *P = pMesh->pt, *N = pMesh->nrm;
  const double ab = AF_Distance(3, P + 3 * (size_t)A->point, P + 3 * (size_t)B->point);
  const double bc = AF_Distance(3, P + 3 * (size_t)B->point, P + 3 * (size_t)C->point);
  if (!(ab < kTurnShare * bc)) return 0;
  if (!A->normal || !B->normal) return 0;
  return AF_DotProduct(3, N + 3 * (size_t)A->normal, N + 3 * (size_t)B->normal) >= kTurnCos;
}

/* Marks every edge of boundary b removed, unlinks it from its vertices (last
 * edge first) and sets the boundary's skipped mark. */
void AF_MeshDetachBoundary(AF_MESH *pMesh, int b) {
  AF_MESH_BOUNDARY *bd = &pMesh->bnd[b];
  for (int i = bd->count - 2; i >= 0; i--) {
    const int e = bd->edge[i];
    AF_MESH_EDGE *edge = &pMesh->edge[e];
    edge->flags |= AF_MESH_EDGE_REMOVED;
    if (edge->start) AF_MeshUnlinkEdgeVertex(pMesh, e, edge->start);
    if (edge->end) AF_MeshUnlinkEdgeVertex(pMesh, e, edge->end);
  }
  bd->skipped = 1;
}

/* Skips boundary b and every boundary joined to it, with a warning. */
void AF_MeshSkipBoundary(AF_MESH *pMesh, int b) {
  AF_Warning(__FILE__, __LINE__, "Mesher is skipping an illegal boudnary portion.");
  int k = b, steps = 0, back_at_b = 0;
  while (k >= 1 && k < pMesh->bnd_count && steps++ < pMesh->bnd_count) {
    if (!pMesh->bnd[k].skipped) AF_MeshDetachBoundary(pMesh, k);
    k = pMesh->bnd[k].next;
    if (k == b) {
      back_at_b = 1;
      break;
    }
  }
  if (back_at_b) return;
  k = pMesh->bnd[b].prev;
  steps = 0;
  while (k >= 1 && k < pMesh->bnd_count && k != b && steps++ < pMesh->bnd_count) {
    if (!pMesh->bnd[k].skipped) AF_MeshDetachBoundary(pMesh, k);
    k = pMesh->bnd[k].prev;
  }
}

void AF_MeshSkipOuterBoundaries(AF_MESH *pMesh) {
  for (int b = 1; b < pMesh->bnd_count; b++)
    if (!pMesh->bnd[b].inner && !pMesh->bnd[b].skipped) AF_MeshSkipBoundary(pMesh, b);
}

/* Growable vertex list of a closing boundary (steps of 256). */
typedef struct VertexList {
  int *v;
  int count, capacity;
} VertexList;

static int ListAppend(VertexList *list, int vertex) {
  if (list->count == list->capacity) {
    int *p = (int *)AF_MeshRealloc(list->v, ((size_t)list->capacity + 256) * sizeof(int));
    if (!p) {
      AF_REPORT_NO_MEMORY(list);
      return AF_OUT_OF_MEMORY;
    }
    list->v = p;
    list->capacity += 256;
  }
  list->v[list->count++] = vertex;
  return 0;
}

/* Start corner of a cell's border side walking `direction`: walking east
 * (along the south border) SW, north SE, west NE, south NW. */
static int StartCorner(int direction) {
  switch (direction) {
    case AF_MESH_EAST: return AF_MESH_SW;
    case AF_MESH_NORTH: return AF_MESH_SE;
    case AF_MESH_WEST: return AF_MESH_NE;
    default: return AF_MESH_NW;
  }
}
/* The domain corner reached walking `direction`: the start corner after
 * the turn. */
static int TurnCorner(int direction) { return StartCorner(AF_MeshNextSide(direction)); }

/* Does P lie exactly at the far (or near) end of the cell's border side
 * when walking `direction` along it? */
static int AtSideEnd(const AF_MESH *m, const AF_MESH_VERTEX *P, const AF_MESH_CELL *c, int direction, int far) {
  switch (direction) {
    case AF_MESH_NORTH: return P->v == (far ? AF_CellV1(m, c) : AF_CellV0(m, c));
    case AF_MESH_WEST: return P->u == (far ? AF_CellU0(m, c) : AF_CellU1(m, c));
    case AF_MESH_SOUTH: return P->v == (far ? AF_CellV0(m, c) : AF_CellV1(m, c));
    default: return P->u == (far ? AF_CellU1(m, c) : AF_CellU0(m, c));
  }
}

static int SameParam(const AF_MESH *m, int a, int b) {
  return m->vtx[a].u == m->vtx[b].u && m->vtx[a].v == m->vtx[b].v;
}

static void MarkLeavesAt(AF_MESH_CELL *c, const AF_MESH *m, double u, double v) {
  if (u < AF_CellU0(m, c) || u > AF_CellU1(m, c) || v < AF_CellV0(m, c) || v > AF_CellV1(m, c))
    return;
  if (!c->child[0]) {
    c->flags |= AF_MESH_CELL_CULLED;
    return;
  }
  for (int k = 0; k < 4; k++) MarkLeavesAt(c->child[k], m, u, v);
}

/* Gives the culling mark to every leaf whose closed rectangle holds the
 * vertex, so that a corner dropped from a closing boundary is used by no
 * face: it then lies on a boundary edge, where no triangle could reach it. */
static void MarkLeavesAtVertex(AF_MESH *m, int vertex) {
  const double u = m->vtx[vertex].u, v = m->vtx[vertex].v;
  int iu, iv;
  AF_MeshFindGridCell(m, u, v, &iu, &iv);
  for (int i = iu - 1; i <= iu + 1; i++)
    for (int j = iv - 1; j <= iv + 1; j++)
      if (i >= 0 && j >= 0 && i < m->grid_count[0] && j < m->grid_count[1])
        MarkLeavesAt(&m->rows[i][j], m, u, v);
}

/* Adds the outer boundary that closes the border gap from the end of
 * boundary bnd0 to the start of bnd1, counter-clockwise through the border
 * cells' corners.  Returns 0; -1 when an end vertex lies in no cell or the
 * walk found no way along the border; -3 when it ran out without reaching
 * bnd1; AF_ILLEGAL_INPUT when bnd0's end side code is neither a side nor a
 * corner; AF_OUT_OF_MEMORY. */
int FinishOuterBoundary(AF_MESH *pMesh, int bnd0, int bnd1) {
  const AF_MESH_BOUNDARY *b0 = &pMesh->bnd[bnd0], *b1 = &pMesh->bnd[bnd1];
  const int e = b0->vertex[b0->count - 1], f = b1->vertex[0];
  int s0 = b0->end_side, s1 = b1->start_side;
  switch (s0) {
    case 3: s0 = AF_MESH_NORTH; break;
    case 6: s0 = AF_MESH_WEST; break;
    case 12: s0 = AF_MESH_SOUTH; break;
    case 9: s0 = AF_MESH_EAST; break;
  }
  switch (s1) {
    case 3: s1 = AF_MESH_EAST; break;
    case 6: s1 = AF_MESH_NORTH; break;
    case 12: s1 = AF_MESH_WEST; break;
    case 9: s1 = AF_MESH_SOUTH; break;
  }
  AF_CHECK(SideSlot(s0) >= 0);
  if (SideSlot(s1) < 0) return -1;
  const AF_MESH_VERTEX E = pMesh->vtx[e], F = pMesh->vtx[f];
  AF_MESH_CELL *ce = NULL, *cf = NULL;
  if (AF_MeshFindCell(E.u, E.v, pMesh, &ce, NULL) || !ce) {
    AF_Error(__FILE__, __LINE__, "FinishOuterBoundary: Vtx and end of bnd0 is not in mesh");
    return -1;
  }
  if (AF_MeshFindCell(F.u, F.v, pMesh, &cf, NULL) || !cf) {
    AF_Error(__FILE__, __LINE__, "FinishOuterBoundary: Vtx and start of bnd1 is not in mesh");
    return -1;
  }
  /* The walk leaves e along side s0 and arrives at f along side s1; the
   * walking direction is the side after each. */
  int c = AF_MeshNextSide(s0);
  if (AtSideEnd(pMesh, &E, ce, c, 1)) {
    AF_MESH_CELL *next = AF_MeshCellNeighbour(pMesh, ce, c);
    if (next) ce = next;
  } else if (!SameParam(pMesh, e, ce->corner[StartCorner(c)])) {
    ce->flags |= AF_MESH_CELL_CULLED;
  }
  const int arrive = AF_MeshNextSide(s1);
  if (AtSideEnd(pMesh, &F, cf, arrive, 0)) {
    /* The previous cell along the walk, down into its child on the border. */
    const int back = AF_MeshNextSide(AF_MeshNextSide(arrive));
    const int child = arrive == AF_MESH_NORTH ? AF_MESH_NE
                      : arrive == AF_MESH_WEST ? AF_MESH_NW
                      : arrive == AF_MESH_SOUTH ? AF_MESH_SW
                                                : AF_MESH_SE;
    AF_MESH_CELL *prev = BorderStep(pMesh, cf, back, child);
    if (prev) cf = prev;
  } else if (!SameParam(pMesh, f, cf->corner[TurnCorner(arrive)])) {
    cf->flags |= AF_MESH_CELL_CULLED;
  }
  if (ce == cf && (s0 & s1)) {
    int after;
    switch (s0) {
      case AF_MESH_EAST: after = E.v < F.v; break;
      case AF_MESH_NORTH: after = E.u > F.u; break;
      case AF_MESH_WEST: after = E.v > F.v; break;
      default: after = E.u < F.u; break;
    }
    if (after) {
      const int two[2] = {e, f};
      const int r = AF_AddMeshBoundaryRange(pMesh, 0, 0, 0, 2, two, NULL);
      return r < 0 ? r : 0;
    }
  }

  VertexList list = {NULL, 0, 0};
  int r = ListAppend(&list, e);
  /* First part: domain corners turned inside the start cell. */
  int moved = 0;
  for (int t = 0; t < 4 && !r; t++) {
    if (AF_MeshCellNeighbour(pMesh, ce, c)) {
      moved = 1;
      break;
    }
    if ((r = ListAppend(&list, ce->corner[TurnCorner(c)]))) break;
    if (ce == cf && (s1 & c)) {
      if (!(r = ListAppend(&list, f)))
        r = AF_AddMeshBoundaryRange(pMesh, 0, 0, 0, list.count, list.v, NULL);
      free(list.v);
      return r < 0 ? r : 0;
    }
    c = AF_MeshNextSide(c);
  }
  if (!r && !moved) {
    AF_Error(__FILE__, __LINE__, "Unable to add 1rst part to open outer bndry");
    free(list.v);
    return -1;
  }
  /* Middle part: the start corner of every border cell up to the end cell,
   * turning at the domain's corners. */
  const int mark_start = list.count;
  const int drop_first = list.count == 1;
  int turned_since_first = 0;
  AF_MESH_CELL *cell = r ? NULL : AF_MeshCellNeighbour(pMesh, ce, c);
  long steps = 0;
  const long max_steps = 4L * pMesh->leaf_count + 16;
  while (!r && cell != cf) {
    if (steps++ > max_steps) {
      AF_Error(__FILE__, __LINE__, "Unable to add 3rd part to open outer bndry");
      free(list.v);
      return -3;
    }
    if ((r = ListAppend(&list, cell->corner[StartCorner(c)]))) break;
    AF_MESH_CELL *next;
    while (!r && !(next = AF_MeshCellNeighbour(pMesh, cell, c))) {
      c = AF_MeshNextSide(c);
      if (list.count >= 2) turned_since_first = 1;
      r = ListAppend(&list, cell->corner[StartCorner(c)]);
      if (steps++ > max_steps) break;
    }
    if (r) break;
    /* A corner right next to e (on the same border line) would leave a
     * sliver; it is dropped and the cells at it are left to the fill. */
    if (drop_first && list.count == 3 && !turned_since_first &&
        AF_MeshTurnTest(pMesh, e, list.v[1], list.v[2])) {
      MarkLeavesAtVertex(pMesh, list.v[1]);
      list.v[1] = list.v[2];
      list.count = 2;
    }
    cell = next;
  }
  /* Last part: the end cell's corners up to f. */
  const int last_start = list.count;
  int turns = 0, dropped = 0;
  while (!r) {
    if ((r = ListAppend(&list, cf->corner[StartCorner(c)]))) break;
    const int walked_side = AF_MeshNextSide(AF_MeshNextSide(AF_MeshNextSide(c)));
    if (s1 & walked_side) {
      if (turns == 0 && list.count >= 3 &&
          AF_MeshTurnTest(pMesh, f, list.v[list.count - 1], list.v[list.count - 2])) {
        MarkLeavesAtVertex(pMesh, list.v[list.count - 1]);
        list.count--;
        dropped = 1;
      }
      if ((r = ListAppend(&list, f))) break;
      r = AF_AddMeshBoundaryRange(pMesh, 0, mark_start, last_start - dropped, list.count, list.v, NULL);
      free(list.v);
      return r < 0 ? r : 0;
    }
    if (++turns > 4) {
      AF_Error(__FILE__, __LINE__, "Unable to add 3rd part to open outer bndry");
      free(list.v);
      return -3;
    }
    c = AF_MeshNextSide(c);
  }
  free(list.v);
  return r;
}

/* Adds the domain's border, walked counter-clockwise through the leaves
 * along it, as one closed outer boundary marked over its whole length.
 * Returns AF_AddMeshBoundaryRange's result or AF_OUT_OF_MEMORY. */
int AF_MeshAddDomainBorder(AF_MESH *pMesh) {
  AF_MESH_CELL *cell = &pMesh->rows[0][0];
  while (cell->child[0]) cell = cell->child[AF_MESH_SW];
  VertexList list = {NULL, 0, 0};
  int r = 0, direction = AF_MESH_EAST;
  long steps = 0;
  const long max_steps = 4L * pMesh->leaf_count + 16;
  for (int side = 0; side < 4 && !r; side++) {
    for (;;) {
      if ((r = ListAppend(&list, cell->corner[StartCorner(direction)]))) break;
      AF_MESH_CELL *next = AF_MeshCellNeighbour(pMesh, cell, direction);
      if (!next || steps++ > max_steps) break;
      cell = next;
    }
    direction = AF_MeshNextSide(direction);
  }
  if (!r) r = ListAppend(&list, list.v[0]);
  if (!r) r = AF_AddMeshBoundaryRange(pMesh, 0, 0, list.count - 1, list.count, list.v, NULL);
  free(list.v);
  return r;
}

/* Checks the boundaries, skips the pieces that cannot be part of a valid
 * outline, and closes every gap between open outer pieces along the
 * domain's border; a mesh with holes but no outer boundary gets the domain
 * border.  Runs once per mesh.  Returns 0, -3 when fewer open ends were
 * collected than counted, -4 when they do not alternate. */
int SortBoundarySegments(AF_MESH *pMesh) {
  if (pMesh->sorted) return 0;
  pMesh->sorted = 1;
  if (pMesh->bnd_count < 2) return 0;
  AF_ElapsedSeconds();
  AF_MESH_BOUNDARY *bnd = pMesh->bnd;
  const int count = pMesh->bnd_count;
  for (int b = 1; b < count; b++) {
    const AF_MESH_BOUNDARY *x = &bnd[b];
    if (x->skipped) continue;
    const int prev = x->prev, next = x->next;
    const int prev_inner = prev > 0 && prev < count && bnd[prev].inner;
    const int next_inner = next > 0 && next < count && bnd[next].inner;
    int skip;
    if (!x->inner)
      skip = prev < 0 || next < 0 || prev_inner || (prev == 0 && x->start_side == 0) ||
             next_inner || (next == 0 && x->end_side == 0);
    else
      skip = !(prev_inner && next_inner);
    if (skip) AF_MeshSkipBoundary(pMesh, b);
  }
  int open = 0;
  for (int b = 1; b < count; b++) {
    const AF_MESH_BOUNDARY *x = &bnd[b];
    if (x->inner || x->skipped) continue;
    open += (x->prev == 0 && x->start_side != 0) + (x->next == 0 && x->end_side != 0);
  }
  if (open % 2) {
    AF_Warning(__FILE__, __LINE__, "Skipping outer mesh boundary with an odd number of open ends.");
    AF_MeshSkipOuterBoundaries(pMesh);
    open = 0;
  }
  int outer = 0, inner = 0;
  for (int b = 1; b < count; b++) {
    if (bnd[b].skipped) continue;
    if (bnd[b].inner)
      inner++;
    else
      outer++;
  }
  int result = 0;
  if (!outer) {
    if (inner) {
      AF_MeshAddDomainBorder(pMesh);
      pMesh->sort_time = AF_ElapsedSeconds();
    }
    return 0;
  }
  if (open) {
    AF_MESH_OPEN_END *ends = (AF_MESH_OPEN_END *)AF_MeshMalloc((size_t)open * sizeof(AF_MESH_OPEN_END));
    if (!ends) {
      AF_REPORT_NO_MEMORY(ends);
      return AF_OUT_OF_MEMORY;
    }
    int n = 0;
    for (int b = 1; b < count && n < open; b++) {
      const AF_MESH_BOUNDARY *x = &bnd[b];
      if (x->inner || x->skipped) continue;
      for (int which = 0; which < 2 && n < open; which++) {
        const int link = which ? x->next : x->prev;
        const int side = which ? x->end_side : x->start_side;
        if (link != 0 || side == 0) continue;
        AF_MESH_OPEN_END *o = &ends[n++];
        o->boundary = b;
        o->which = which;
        o->position = BorderPosition(side);
        o->vertex = x->vertex[which ? x->count - 1 : 0];
        o->u = pMesh->vtx[o->vertex].u;
        o->v = pMesh->vtx[o->vertex].v;
      }
    }
    if (n < open) {
      AF_Error(__FILE__, __LINE__, "SortBoundarySegments");
      AF_MeshSkipOuterBoundaries(pMesh);
      free(ends);
      return -3;
    }
    if (AF_HeapSort(ends, (unsigned)n, sizeof(AF_MESH_OPEN_END), AF_CompareBoundarySegments)) {
      free(ends);
      return AF_OUT_OF_MEMORY;
    }
    if (ends[0].which == 0) {
      const AF_MESH_OPEN_END first = ends[0];
      memmove(ends, ends + 1, (size_t)(n - 1) * sizeof(AF_MESH_OPEN_END));
      ends[n - 1] = first;
    }
    for (int k = 0; k < n; k++)
      if (ends[k].which != (k % 2 == 0 ? 1 : 0)) {
        AF_Error(__FILE__, __LINE__, "SortBoundarySegments: open ends don't alternate");
        AF_MeshSkipOuterBoundaries(pMesh);
        free(ends);
        return -4;
      }
    for (int k = 0; k + 1 < n; k += 2) {
      const int r = FinishOuterBoundary(pMesh, ends[k].boundary, ends[k + 1].boundary);
      if (r == AF_OUT_OF_MEMORY) result = r;
    }
    free(ends);
  }
  pMesh->sort_time = AF_ElapsedSeconds();
  return result;
}

/* ------------------------------------------------------------------------
 * NURBS surface mesh set-up
 * ------------------------------------------------------------------------ */

/* Aspect ratios from 1 up to this act as this. */
static const double kLeastAspect = 1.4142135623730951;
/* Cell count bound when the options give none. */
static const int kDefaultCellBound = 100000;
/* Segments of an iso-curve polyline no longer than this share of its
 * longest count together as one grid interval. */
static const double kShortSegmentShare = 1.0 / 32.0;

static double AngleInRadians(const AF_MESH_OPTIONS *o) {
  if (o->angle_unit == AF_ANGLE_DEGREES) return AF_DegreesToRadians(o->angle);
  if (o->angle_unit == AF_ANGLE_GRADS) return AF_GradiansToRadians(o->angle);
  return o->angle;
}

/* The length of an iso-curve polyline and the number of grid intervals it
 * calls for: runs of very short segments (where the curve turns sharply)
 * count as one interval.  Returns 0. */
int AF_MeshIsoPolylineSize(const AF_POLYLINE *polyline, double *length, int *count) {
  *length = 0.0;
  *count = 1;
  if (!polyline || polyline->count < 2 || !polyline->P) return 0;
  double L = 0.0;
  AF_PolylineLength(polyline, &L);
  int lo, hi;
  AF_PolylineExtremeSegments(polyline, &lo, &hi);
  const int dim = polyline->dim;
  auto seg = [&](int i) {
    return AF_Distance(dim, polyline->P + (size_t)i * dim, polyline->P + (size_t)(i + 1) * dim);
  };
  const double dmax = seg(hi), dmin = seg(lo);
  const int segments = polyline->count - 1;
  int k = segments;
  if (dmin < dmax * kShortSegmentShare) {
    k = 0;
    int in_run = 0;
    for (int i = 0; i < segments; i++) {
      const int is_short = seg(i) <= dmax * kShortSegmentShare;
      if (!is_short)
        k++;
      else if (!in_run)
        k++;
      in_run = is_short;
    }
  }
  *length = L;
  if (L <= 0.0 || k < 1) return 0;
  double size = L / k;
  if (dmax < size) size = dmax;
  const double c = ceil(L / size);
  *count = c < 1.0 ? 1 : c > 1e9 ? 1000000000 : (int)c;
  return 0;
}

/* A zeroed parameter record with count_u x count_v cells, its grids (the
 * given ones when both are, else even) and, for a surface, room for the two
 * iso-curve control point arrays, all in one block that one free releases.
 * Returns the record, or null (reported) when it could not be allocated. */
AF_MESH_PARAMS *AF_MeshNurbSrfGrid(int count_v, int count_u, double ustart, double uend, double vstart,
                                   double vend, const double *ugrid, const double *vgrid,
                                   const AF_NURB_SRF *pSrf) {
  if (count_u < 1 || count_v < 1) return NULL;
  const size_t nu = (size_t)count_u + 1, nv = (size_t)count_v + 1;
  const size_t cvdim = pSrf ? (size_t)(pSrf->dim + pSrf->is_rat) : 0;
  const size_t iso = pSrf ? ((size_t)pSrf->cv_count[0] + (size_t)pSrf->cv_count[1]) * cvdim : 0;
  AF_MESH_PARAMS *p =
      (AF_MESH_PARAMS *)AF_MeshCalloc(1, sizeof(AF_MESH_PARAMS) + (nu + nv + iso) * sizeof(double));
  if (!p) {
    AF_REPORT_NO_MEMORY(params);
    return NULL;
  }
  double *d = (double *)(p + 1);
  p->grid[0] = d;
  p->grid[1] = d + nu;
  if (pSrf) {
    p->iso_cv[0] = d + nu + nv;
    p->iso_cv[1] = p->iso_cv[0] + (size_t)pSrf->cv_count[0] * cvdim;
  }
  p->grid_count[0] = (int)nu;
  p->grid_count[1] = (int)nv;
  if (ugrid && vgrid) {
    memcpy(p->grid[0], ugrid, nu * sizeof(double));
    memcpy(p->grid[1], vgrid, nv * sizeof(double));
  } else {
    for (size_t i = 0; i < nu; i++) p->grid[0][i] = ustart + (uend - ustart) * (double)i / (double)count_u;
    for (size_t j = 0; j < nv; j++) p->grid[1][j] = vstart + (vend - vstart) * (double)j / (double)count_v;
    p->grid[0][nu - 1] = uend;
    p->grid[1][nv - 1] = vend;
  }
  return p;
}

/* Sets the angle, relative height, cleaning, cell limit and uniform pass
 * limit of a parameter record from the options.  Returns 0. */
int AF_MeshNurbSrfTolerances(const AF_MESH_OPTIONS *options, AF_MESH_PARAMS *params) {
  const double angle = AngleInRadians(options);
  if (0.0 < angle && angle < AF_HALF_PI) params->cos_tol = cos(angle);
  params->rel_height_tol = options->rel_height;
  params->no_clean = options->no_clean;
  if (options->max_triangles > 1) params->cell_limit = options->max_triangles / 2;
  if (options->uniform) params->pass_limit = 1;
  return 0;
}

/* One process-wide span hint: meshing runs on one thread. */
static int s_span_hint[2];

/* The span nearest to span (an index of AF_GetKnotSpan) that is longer
 * than AF_SPAN_TOLERANCE of the domain, looking down first when side is
 * negative, else up; span itself when it is that long or no span is.  A span within
 * rounding of zero, as range trimming elsewhere leaves them, has
 * derivatives made of rounding noise: normals read there turn by up to
 * 180 degrees and would drive refinement to its limit along the side.  The
 * neighbour's polynomial, carried over the degenerate span's length, gives
 * the point within rounding and the true derivatives. */
static int SoundSpan(int order, int cv_count, const double *knot, int span, int side) {
  const double *k = knot + order - 2;
  const int last = cv_count - order;
  const double tol = AF_SPAN_TOLERANCE * (k[last + 1] - k[0]);
  if (k[span + 1] - k[span] > tol) return span;
  side = side < 0 ? -1 : 1;
  for (int pass = 0; pass < 2; pass++, side = -side)
    for (int i = span + side; i >= 0 && i <= last; i += side) {
      if (k[i + 1] - k[i] > tol) return i;
      if (k[i + 1] > k[span + 1] + tol || k[i] < k[span] - tol) break; /* too far off t */
    }
  return span;
}

/* For direction dir at t seen from side: when the span there is
 * degenerate, moves t onto the near end of the nearest sound span and side
 * towards it.  Returns 1 when it moved them, else 0. */
static int AvoidDegenerateSpan(const AF_NURB_SRF *s, int dir, double *t, int *side) {
  const int order = s->order[dir], n = s->cv_count[dir];
  const double *knot = s->knot[dir];
  if (*t <= knot[order - 2]) *side = 1;
  else if (*t >= knot[n - 1]) *side = -1;
  int span;
  AF_GetKnotSpan(order, n, knot, *t, *side, 0, &span);
  const int sound = SoundSpan(order, n, knot, span, *side);
  if (sound == span) return 0;
  *side = sound > span ? 1 : -1;
  *t = knot[order - 2 + sound + (sound > span ? 0 : 1)];
  return 1;
}

/* Point and unit normal of the AF_NURB_SRF given as user_data.  Where the
 * quadrant's side of (u, v) lies in a degenerate span, the normal comes
 * from the nearest sound span (a rounding step away), the point from
 * (u, v) itself. */
int AF_MeshNurbSrfEvaluator(void *user_data, double u, double v, int quadrant, double *P, double *N) {
  const AF_NURB_SRF *s = (const AF_NURB_SRF *)user_data;
  const int q = quadrant ? quadrant : 1;
  const int r = AF_EvNurbSrfNormal(s, s_span_hint, u, v, q, P, NULL, NULL, N);
  /* The hint now holds the spans the derivatives came from: the common
   * case costs two comparisons. */
  if (SoundSpan(s->order[0], s->cv_count[0], s->knot[0], s_span_hint[0], 0) == s_span_hint[0] &&
      SoundSpan(s->order[1], s->cv_count[1], s->knot[1], s_span_hint[1], 0) == s_span_hint[1])
    return r;
  int su = (q == 2 || q == 3) ? -1 : 1, sv = (q == 3 || q == 4) ? -1 : 1;
  double u2 = u, v2 = v;
  const int moved_u = AvoidDegenerateSpan(s, 0, &u2, &su);
  const int moved_v = AvoidDegenerateSpan(s, 1, &v2, &sv);
  if (!moved_u && !moved_v) return r;
  const int q2 = su > 0 ? (sv > 0 ? 1 : 4) : (sv > 0 ? 2 : 3);
  double Q[3];
  return AF_EvNurbSrfNormal(s, s_span_hint, u2, v2, q2, Q, NULL, NULL, N);
}

/* Basis values and first derivatives of one direction at every grid value,
 * with each value's span (found by walking forward through the knots). */
struct GridBasis {
  int order, count;
  int *span;
  double *value, *der; /* count x order each */
};

static int FillGridBasis(const AF_NURB_SRF *s, int dir, int count, const double *grid, GridBasis *b,
                         double *scratch) {
  const int order = s->order[dir], cv_count = s->cv_count[dir];
  const double *knot = s->knot[dir];
  int span = 0;
  for (int i = 0; i < count; i++) {
    const double t = grid[i];
    /* Spans start at a knot; the last value is taken from inside. */
    while (span < cv_count - order && (t > knot[span + order - 1] || (t == knot[span + order - 1] && i < count - 1)))
      span++;
    while (span > 0 && t == knot[span + order - 2] && i == count - 1) span--;
    const int sound = SoundSpan(order, cv_count, knot, span, i < count - 1 ? 1 : -1);
    b->span[i] = sound;
    int r = AF_EvNurbBasis(order, knot + sound, t, scratch);
    if (!r) r = AF_EvNurbBasisDer(order, knot + span, 1, scratch);
    if (r) return r;
    memcpy(b->value + (size_t)i * order, scratch, (size_t)order * sizeof(double));
    memcpy(b->der + (size_t)i * order, scratch + order, (size_t)order * sizeof(double));
  }
  return 0;
}

/* Point and normal from homogeneous sums of the point and both partials. */
static void FinishGridPoint(int dim, int is_rat, const double *H, const double *Hu, const double *Hv, double *P,
                            double *N) {
  double Su[3], Sv[3];
  const double w = is_rat ? H[dim] : 1.0;
  for (int d = 0; d < 3; d++) {
    P[d] = H[d];
    Su[d] = Hu[d];
    Sv[d] = Hv[d];
  }
  if (is_rat && w != 0.0) {
    for (int d = 0; d < 3; d++) {
      P[d] = H[d] / w;
      Su[d] = (Hu[d] - P[d] * Hu[dim]) / w;
      Sv[d] = (Hv[d] - P[d] * Hv[dim]) / w;
    }
  }
  N[0] = Su[1] * Sv[2] - Su[2] * Sv[1];
  N[1] = Su[2] * Sv[0] - Su[0] * Sv[2];
  N[2] = Su[0] * Sv[1] - Su[1] * Sv[0];
  const double l = AF_VectorLength(3, N);
  for (int d = 0; d < 3; d++) N[d] = l > 0.0 ? N[d] / l : 0.0;
}

/* The grid evaluation of an AF_NURB_SRF given as user_data: each grid
 * value's basis is computed once, one direction is contracted into the
 * control points of an iso-curve that serves every value of the other, and
 * only the lines of collapsed sides go through the general evaluator (for
 * their limit normals).  Returns 0, the first failure of store, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshNurbSrfEvaluateGrid(void *user_data, const int grid_count[2], double *const grid[2], AF_MESH *mesh,
                               AF_MESH_STORE store) {
  const AF_NURB_SRF *s = (const AF_NURB_SRF *)user_data;
  const int gu = grid_count[0], gv = grid_count[1];
  if (s->dim != 3) {
    for (int i = 0; i < gu; i++)
      for (int j = 0; j < gv; j++) {
        double P[3], N[3];
        AF_MeshNurbSrfEvaluator(user_data, grid[0][i], grid[1][j], 1, P, N);
        const int r = store(mesh, i, j, P, N);
        if (r) return r;
      }
    return 0;
  }
  const int ou = s->order[0], ov = s->order[1], cvdim = s->dim + s->is_rat;
  const int nu = s->cv_count[0], nv = s->cv_count[1];
  int sing[4];
  for (int k = 0; k < 4; k++) sing[k] = AF_IsNurbSrfSideSingular(s, k + 1) > 0;
  const int maxorder = ou > ov ? ou : ov, maxcv = nu > nv ? nu : nv;
  const size_t doubles = 2 * ((size_t)gu * ou + (size_t)gv * ov) + 2 * (size_t)maxcv * cvdim +
                         (size_t)maxorder * maxorder + 3 * (size_t)cvdim;
  double *work = (double *)AF_MeshMalloc(doubles * sizeof(double));
  int *spans = (int *)AF_MeshMalloc(((size_t)gu + gv) * sizeof(int));
  if (!work || !spans) {
    AF_REPORT_NO_MEMORY(grid evaluation work);
    free(work);
    free(spans);
    return AF_OUT_OF_MEMORY;
  }
  GridBasis bu = {ou, gu, spans, work, work + (size_t)gu * ou};
  GridBasis bv = {ov, gv, spans + gu, bu.der + (size_t)gu * ou, bu.der + (size_t)gu * ou + (size_t)gv * ov};
  double *Q = bv.der + (size_t)gv * ov, *Qd = Q + (size_t)maxcv * cvdim;
  double *scratch = Qd + (size_t)maxcv * cvdim, *H = scratch + (size_t)maxorder * maxorder;
  double *Hu = H + cvdim, *Hv = Hu + cvdim;
  int r = FillGridBasis(s, 0, gu, grid[0], &bu, scratch);
  if (!r) r = FillGridBasis(s, 1, gv, grid[1], &bv, scratch);
  /* The cheaper nesting: contracting the outer direction costs its order
   * times the inner control points, evaluating costs the inner order. */
  const int v_outer = (double)gv * ((double)ov * ov + (double)gu * ou * ou) <
                      (double)gu * ((double)ou * ou + (double)gv * ov * ov);
  const int outer_count = v_outer ? gv : gu, inner_count = v_outer ? gu : gv;
  const GridBasis &bo = v_outer ? bv : bu, &bi = v_outer ? bu : bv;
  const int inner_cvs = v_outer ? nu : nv;
  for (int a = 0; a < outer_count && !r; a++) {
    /* Iso-curve control points at this outer value, and their derivative
     * along the outer direction. */
    const int so = bo.span[a];
    const double *No = bo.value + (size_t)a * bo.order, *Do = bo.der + (size_t)a * bo.order;
    for (int c = 0; c < inner_cvs; c++) {
      double *q = Q + (size_t)c * cvdim, *qd = Qd + (size_t)c * cvdim;
      for (int d = 0; d < cvdim; d++) q[d] = qd[d] = 0.0;
      for (int k = 0; k < bo.order; k++) {
        const int iu = v_outer ? c : so + k, iv = v_outer ? so + k : c;
        const double *cv = s->cv + ((size_t)iu * nv + iv) * cvdim;
        for (int d = 0; d < cvdim; d++) {
          q[d] += No[k] * cv[d];
          qd[d] += Do[k] * cv[d];
        }
      }
    }
    for (int b = 0; b < inner_count && !r; b++) {
      const int i = v_outer ? b : a, j = v_outer ? a : b;
      if ((sing[0] && i == gu - 1) || (sing[2] && i == 0) || (sing[1] && j == gv - 1) || (sing[3] && j == 0)) {
        double P[3], N[3];
        AF_EvNurbSrfNormal(s, s_span_hint, grid[0][i], grid[1][j], 1, P, NULL, NULL, N);
        r = store(mesh, i, j, P, N);
        continue;
      }
      const int si = bi.span[b];
      const double *Ni = bi.value + (size_t)b * bi.order, *Di = bi.der + (size_t)b * bi.order;
      for (int d = 0; d < cvdim; d++) H[d] = Hu[d] = Hv[d] = 0.0;
      double *Hi = v_outer ? Hu : Hv, *Ho = v_outer ? Hv : Hu; /* inner, outer partials */
      for (int k = 0; k < bi.order; k++) {
        const double *q = Q + (size_t)(si + k) * cvdim, *qd = Qd + (size_t)(si + k) * cvdim;
        for (int d = 0; d < cvdim; d++) {
          H[d] += Ni[k] * q[d];
          Hi[d] += Di[k] * q[d];
          Ho[d] += Ni[k] * qd[d];
        }
      }
      double P[3], N[3];
      FinishGridPoint(s->dim, s->is_rat, H, Hu, Hv, P, N);
      r = store(mesh, i, j, P, N);
    }
  }
  free(work);
  free(spans);
  return r;
}

/* Sizes the grid from polylines of sampled iso-curves and builds the
 * mesher's parameter record for a NURBS surface over its domain, or over
 * [ustart, uend] x [vstart, vend] where that lies inside it: collapsed and
 * closed sides, grid lines at equal arc length, the NURBS evaluators and
 * the tolerances of the options.  *ppInput receives the record (freed by
 * the caller with free()), null on failure.  Returns AF_SUCCESS,
 * AF_ILLEGAL_INPUT (a null ppInput, surface or options, or a failed side or
 * closedness test), or AF_OUT_OF_MEMORY. */
int AF_MeshNurbSrf(const AF_NURB_SRF *pSrf, double ustart, double uend, double vstart, double vend,
                   const AF_MESH_OPTIONS *options, AF_MESH_PARAMS **ppInput) {
  AF_ElapsedSeconds();
  AF_CHECK(!(!ppInput));
  *ppInput = NULL;
  AF_CHECK(!(!pSrf || !options || !pSrf->cv || !pSrf->knot[0] || !pSrf->knot[1]));
  const double angle = AngleInRadians(options);
  double dom[2][2];
  for (int d = 0; d < 2; d++)
    if (AF_GetNurbSrfDomain(pSrf, d, &dom[d][0], &dom[d][1])) return AF_ILLEGAL_INPUT;
  int bSing[4], bClosed[2];
  for (int i = 0; i < 4; i++) {
    bSing[i] = AF_IsNurbSrfSideSingular(pSrf, i + 1);
    AF_CHECK(!(bSing[i] < 0));
  }
  for (int i = 0; i < 2; i++) {
    bClosed[i] = AF_IsNurbSrfClosed(pSrf, i);
    AF_CHECK(!(bClosed[i] < 0));
  }
  const double start[2] = {ustart, vstart}, end[2] = {uend, vend};
  const int low_side[2] = {AF_MESH_W, AF_MESH_S}, high_side[2] = {AF_MESH_E, AF_MESH_N};
  for (int d = 0; d < 2; d++) {
    if (!(dom[d][0] <= start[d] && start[d] < end[d] && end[d] <= dom[d][1])) continue;
    if (start[d] > dom[d][0]) {
      dom[d][0] = start[d];
      bSing[low_side[d]] = 0;
      bClosed[d] = 0;
    }
    if (end[d] < dom[d][1]) {
      dom[d][1] = end[d];
      bSing[high_side[d]] = 0;
      bClosed[d] = 0;
    }
  }
  /* Samples of each direction's parameter, kept off collapsed sides and
   * the seam of a closed direction. */
  double samples[2][3];
  for (int d = 0; d < 2; d++) {
    double lo = dom[d][0], hi = dom[d][1];
    const double q = (hi - lo) / 4;
    const int at_lo = bSing[low_side[d]] != 0, at_hi = bSing[high_side[d]] != 0;
    if (at_lo) lo += q;
    if (at_hi || (!at_lo && bClosed[d])) hi -= q;
    samples[d][0] = lo;
    samples[d][1] = 0.5 * (lo + hi);
    samples[d][2] = hi;
  }
  const int cvdim = pSrf->dim + pSrf->is_rat;
  const int maxcv = pSrf->cv_count[0] > pSrf->cv_count[1] ? pSrf->cv_count[0] : pSrf->cv_count[1];
  double *cvs = (double *)AF_MeshMalloc((size_t)3 * maxcv * cvdim * sizeof(double));
  if (!cvs) {
    AF_REPORT_NO_MEMORY(iso cvs);
    return AF_OUT_OF_MEMORY;
  }
  double *kept[2] = {cvs, cvs + (size_t)maxcv * cvdim}, *trial = cvs + 2 * (size_t)maxcv * cvdim;
  double length[2] = {0, 0};
  int count[2] = {1, 1}, have[2] = {0, 0};
  int r = 0;
  for (int d = 0; d < 2 && !r; d++) {
    /* Curves running in direction d sit at samples of the other one. */
    for (int k = 0; k < 3 && !r; k++) {
      if ((r = AF_EvNurbSrfIsoCvs(pSrf, d, samples[1 - d][k], 0, pSrf->cv_count[d] - 1, trial))) break;
      AF_NURB iso;
      AF_InitNurb(pSrf->dim, pSrf->is_rat, pSrf->order[d], pSrf->cv_count[d], trial, pSrf->knot[d], &iso);
      AF_POLYLINE pl;
      AF_InitPolyline(pSrf->dim, &pl);
      r = AF_NurbToPolyline(&iso, dom[d][0], dom[d][1], 1, 0, 0, angle, options->rel_height, 0,
                            options->max_height, 0, &pl);
      double L = 0;
      int n = 1;
      if (!r) AF_MeshIsoPolylineSize(&pl, &L, &n);
      AF_FreePolyline(&pl);
      if (r) break;
      if (!have[d] || L > length[d]) {
        length[d] = L;
        memcpy(kept[d], trial, (size_t)pSrf->cv_count[d] * cvdim * sizeof(double));
        have[d] = 1;
      }
      if (n > count[d]) count[d] = n;
    }
  }
  if (r) {
    free(cvs);
    return r;
  }
  /* Cell sizes, kept within the aspect ratio. */
  double size[2] = {length[0] / count[0], length[1] / count[1]};
  if (options->aspect >= 1.0) {
    const double ratio = options->aspect > kLeastAspect ? options->aspect : kLeastAspect;
    const int big = size[0] > size[1] ? 0 : 1;
    /* A direction of zero length sets no ratio. */
    if (size[1 - big] > 0.0 && size[big] > ratio * size[1 - big]) {
      const double c = ceil(length[big] / (ratio * size[1 - big]));
      count[big] = c < 1.0 ? 1 : c > 1e6 ? 1000000 : (int)c;
      size[big] = length[big] / count[big];
    }
  }
  const int lower = options->min_cells;
  int upper = options->max_triangles / 2;
  if (0 < options->max_cells && options->max_cells < upper) upper = options->max_cells;
  if (upper < 1) upper = kDefaultCellBound;
  if (upper < lower) upper = lower;
  while ((long long)count[0] * count[1] < lower) {
    if (size[0] < size[1])
      count[1]++;
    else if (size[0] > size[1])
      count[0]++;
    else
      count[count[0] < count[1] ? 0 : 1]++;
    size[0] = length[0] / count[0];
    size[1] = length[1] / count[1];
  }
  while ((long long)count[0] * count[1] > upper) {
    if (count[1] >= 2 && size[0] > size[1])
      count[1]--;
    else if (count[0] >= 2 && size[1] > size[0])
      count[0]--;
    else if (count[0] > count[1])
      count[0]--;
    else if (count[1] > 1)
      count[1]--;
    else
      break;
    size[0] = length[0] / count[0];
    size[1] = length[1] / count[1];
  }
  double *grids[2] = {NULL, NULL};
  for (int d = 0; d < 2 && !r; d++) {
    grids[d] = (double *)AF_MeshMalloc(((size_t)count[d] + 1) * sizeof(double));
    if (!grids[d]) {
      AF_REPORT_NO_MEMORY(grid);
      r = AF_OUT_OF_MEMORY;
      break;
    }
    AF_NURB iso;
    AF_InitNurb(pSrf->dim, pSrf->is_rat, pSrf->order[d], pSrf->cv_count[d], kept[d], pSrf->knot[d], &iso);
    r = AF_MeshArcLengthParameters(&iso, dom[d][0], dom[d][1], count[d], grids[d]);
  }
  AF_MESH_PARAMS *p = NULL;
  if (!r) {
    p = AF_MeshNurbSrfGrid(count[1], count[0], dom[0][0], dom[0][1], dom[1][0], dom[1][1], grids[0], grids[1],
                           pSrf);
    if (!p) r = AF_OUT_OF_MEMORY;
  }
  if (!r) {
    for (int d = 0; d < 2; d++) {
      memcpy(p->iso_cv[d], kept[d], (size_t)pSrf->cv_count[d] * cvdim * sizeof(double));
      p->length[d] = length[d];
      p->closed[d] = bClosed[d];
    }
    for (int i = 0; i < 4; i++) p->singular[i] = bSing[i] ? 1 : 0;
    p->user_data = (void *)pSrf;
    p->evaluate = AF_MeshNurbSrfEvaluator;
    p->evaluate_grid = AF_MeshNurbSrfEvaluateGrid;
    AF_MeshNurbSrfTolerances(options, p);
    p->prepare_time += AF_ElapsedSeconds();
    *ppInput = p;
  }
  free(grids[0]);
  free(grids[1]);
  free(cvs);
  return r;
}
