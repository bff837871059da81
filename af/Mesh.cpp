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
