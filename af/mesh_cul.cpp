/* mesh_cul.cpp: classification of the leaf cells against the trimming
 * boundaries.  Cells at boundary vertices are marked first; then every row
 * and column line of the cell tree is intersected with the boundaries, the
 * crossings are sorted and classified, and every cell not covered by an
 * inside span of its side's line gets the culling mark.  Marked cells are
 * left to the boundary-following triangulation of mesh_tri.cpp. */
#include <math.h>
#include <string.h>

#include "mesh_internal.h"

/* Crossing arrays grow by this many records. */
static const int kCrossingGrowth = 32;
/* A cell side counts as touching a span's end within this share of its
 * length. */
static const double kSpanEndShare = 0.125;

/* ------------------------------------------------------------------------
 * Crossings of one line
 * ------------------------------------------------------------------------ */

/* Returns 0, or AF_OUT_OF_MEMORY (the list is unchanged). */
int AF_AppendCrossing(AF_MESH_CROSSING_LIST *list, const AF_MESH_CROSSING *crossing) {
  if (list->count == list->capacity) {
    AF_MESH_CROSSING *p = (AF_MESH_CROSSING *)AF_MeshRealloc(
        list->crossing, ((size_t)list->capacity + kCrossingGrowth) * sizeof(AF_MESH_CROSSING));
    if (!p) {
      AF_REPORT_NO_MEMORY(list->crossing);
      return AF_OUT_OF_MEMORY;
    }
    list->crossing = p;
    list->capacity += kCrossingGrowth;
  }
  list->crossing[list->count++] = *crossing;
  return 0;
}

/* Ascending param; at an equal param unmarked before marked. */
int AF_CompareCrossings(const void *a, const void *b) {
  const AF_MESH_CROSSING *x = (const AF_MESH_CROSSING *)a, *y = (const AF_MESH_CROSSING *)b;
  if (x->param != y->param) return x->param < y->param ? -1 : 1;
  return x->marked - y->marked;
}

double AF_BoundaryVertexCoord(const AF_MESH *pMesh, int boundary, int k, int coordinate) {
  const AF_MESH_VERTEX *p = &pMesh->vtx[pMesh->bnd[boundary].vertex[k]];
  return coordinate ? p->v : p->u;
}

static int Sign(double d) { return d > 0 ? 1 : d < 0 ? -1 : 0; }

/* The pieces of a boundary that are monotone in u and in v (computed once)
 * and its box.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_GetBoundaryPieces(AF_MESH *pMesh, int boundary, double box_min[2], double box_max[2]) {
  AF_MESH_BOUNDARY *bd = &pMesh->bnd[boundary];
  if (!bd->piece_end) {
    const int n = bd->count;
    int *ends = (int *)AF_MeshMalloc((size_t)n * sizeof(int));
    if (!ends) {
      AF_REPORT_NO_MEMORY(pBoundary->piece_end);
      return AF_OUT_OF_MEMORY;
    }
    int pieces = 0, su = 0, sv = 0;
    for (int k = 0; k + 1 < n; k++) {
      const int du = Sign(AF_BoundaryVertexCoord(pMesh, boundary, k + 1, 0) -
                          AF_BoundaryVertexCoord(pMesh, boundary, k, 0));
      const int dv = Sign(AF_BoundaryVertexCoord(pMesh, boundary, k + 1, 1) -
                          AF_BoundaryVertexCoord(pMesh, boundary, k, 1));
      if (pieces == 0 || du != su || dv != sv) {
        if (pieces > 0) ends[pieces - 1] = k;
        pieces++;
        su = du;
        sv = dv;
      }
    }
    if (pieces > 0) ends[pieces - 1] = n - 1;
    bd->piece_end = ends;
    bd->piece_count = pieces;
    bd->umin = bd->umax = AF_BoundaryVertexCoord(pMesh, boundary, 0, 0);
    bd->vmin = bd->vmax = AF_BoundaryVertexCoord(pMesh, boundary, 0, 1);
    for (int k = 1; k < n; k++) {
      const double u = AF_BoundaryVertexCoord(pMesh, boundary, k, 0);
      const double v = AF_BoundaryVertexCoord(pMesh, boundary, k, 1);
      if (u < bd->umin) bd->umin = u;
      if (u > bd->umax) bd->umax = u;
      if (v < bd->vmin) bd->vmin = v;
      if (v > bd->vmax) bd->vmax = v;
    }
  }
  box_min[0] = bd->umin;
  box_min[1] = bd->vmin;
  box_max[0] = bd->umax;
  box_max[1] = bd->vmax;
  return 0;
}

static void VertexUV(const AF_MESH *m, int boundary, int k, double uv[2]) {
  uv[0] = AF_BoundaryVertexCoord(m, boundary, k, 0);
  uv[1] = AF_BoundaryVertexCoord(m, boundary, k, 1);
}

/* (u, v) of the point before vertex k, across the joined previous boundary
 * at vertex 0; without one the vertex itself, reported. */
void AF_PrevBoundaryPoint(const AF_MESH *pMesh, int boundary, int k, double uv[2]) {
  if (k > 0) {
    VertexUV(pMesh, boundary, k - 1, uv);
    return;
  }
  const int p = pMesh->bnd[boundary].prev;
  if (p >= 1 && p < pMesh->bnd_count && pMesh->bnd[p].count >= 2) {
    VertexUV(pMesh, p, pMesh->bnd[p].count - 2, uv);
    return;
  }
  AF_Error(__FILE__, __LINE__, "No previous boundary point");
  VertexUV(pMesh, boundary, k, uv);
}

/* (u, v) of the point after vertex k, across the joined next boundary at
 * the last vertex; without one the vertex itself, reported. */
void AF_NextBoundaryPoint(const AF_MESH *pMesh, int boundary, int k, double uv[2]) {
  const AF_MESH_BOUNDARY *bd = &pMesh->bnd[boundary];
  if (k < bd->count - 1) {
    VertexUV(pMesh, boundary, k + 1, uv);
    return;
  }
  const int n = bd->next;
  if (n >= 1 && n < pMesh->bnd_count && pMesh->bnd[n].count >= 2) {
    VertexUV(pMesh, n, 1, uv);
    return;
  }
  AF_Error(__FILE__, __LINE__, "No next boundary point");
  VertexUV(pMesh, boundary, k, uv);
}

/* A segment from (o0, c0) to (o1, c1) crossing the line c = t strictly, in
 * the line's frame (c vertical): going down the span after it is inside. */
void AF_SegmentLineCrossing(double t, double c0, double o0, double c1, double o1,
                            AF_MESH_CROSSING *crossing) {
  double p = o0 + (o1 - o0) * (t - c0) / (c1 - c0);
  const double lo = o0 < o1 ? o0 : o1, hi = o0 < o1 ? o1 : o0;
  if (p < lo) p = lo;
  if (p > hi) p = hi;
  crossing->param = p;
  crossing->marked = 0;
  if (c0 >= t) {
    crossing->kind = AF_CROSSING_IN;
    crossing->quadrants = AF_CROSSING_SEGMENT | (o1 > o0 ? 1 : o1 < o0 ? 8 : 9);
  } else {
    crossing->kind = AF_CROSSING_OUT;
    crossing->quadrants = AF_CROSSING_SEGMENT | (o1 > o0 ? 2 : o1 < o0 ? 4 : 6);
  }
}

/* A boundary vertex V at x on the line c = t, with its previous point A at
 * (xa, ya) and next point B at (xb, yb), classified by where A and B lie
 * (above: c > t) and how the boundary turns at V. */
void AF_VertexLineCrossing(double t, double x, double xa, double ya, double xb, double yb,
                           AF_MESH_CROSSING *crossing) {
  const int a = ya > t ? 1 : ya < t ? -1 : 0, b = yb > t ? 1 : yb < t ? -1 : 0;
  /* Twice the signed area of V, B, A: >= 0 when the boundary turns left or
   * runs straight at V. */
  const double S = (x - xb) * (yb + t) + (t + ya) * (xa - x) + (xb - xa) * (yb + ya);
  int kind = 0, q = 0;
  if (a > 0 && b > 0) {
    if (S < 0) {
      kind = 1;
      q = 12 + (x >= xa ? 1 : xb >= x ? 2 : 0);
    }
  } else if (a > 0 && b == 0) {
    kind = xb < x ? 1 : 2;
    q = (xb < x ? 12 : 0) + (x >= xa ? 1 : 0);
  } else if (a > 0 && b < 0) {
    kind = 1;
    q = (x >= xa ? 1 : 0) + (xb <= x ? 8 : 0);
  } else if (a == 0 && b == 0) {
    kind = 2;
    q = x > xa ? 3 : 12;
  } else if (a == 0 && b < 0) {
    kind = x > xa ? 1 : 2;
    q = (x > xa ? 3 : 0) + (xb <= x ? 8 : 0);
  } else if (a == 0 && b > 0) {
    kind = x < xa ? 2 : 0;
    q = (x < xa ? 12 : 0) + (xb >= x ? 2 : 0);
  } else if (a < 0 && b > 0) {
    kind = 0;
    q = (x <= xa ? 4 : 0) + (xb >= x ? 2 : 0);
  } else if (a < 0 && b == 0) {
    kind = xb > x ? 2 : 0;
    q = xb > x ? (x <= xa ? 7 : 3) : (x <= xa ? 4 : 0);
  } else { /* both below */
    if (S < 0) {
      kind = 1;
      q = x <= xa ? 4 : xb <= x ? 8 : 0;
    }
  }
  crossing->param = x;
  crossing->marked = 0;
  crossing->kind = kind;
  crossing->quadrants = q;
}

/* Line frame of a boundary vertex: c across the line, o along it. */
struct LineFrame {
  const AF_MESH *m;
  int boundary, cc, oc, reverse;
  double C(int k) const { return AF_BoundaryVertexCoord(m, boundary, k, cc); }
  double O(int k) const { return AF_BoundaryVertexCoord(m, boundary, k, oc); }
};

/* A vertex crossing at vertex k, classified with the neighbouring points of
 * vertex `shape` (k itself, or the first vertex of a run along the line). */
static int AddVertexCrossing(const LineFrame &f, double t, int k, int shape, int marked_k,
                             AF_MESH_CROSSING_LIST *list) {
  double A[2], B[2];
  AF_PrevBoundaryPoint(f.m, f.boundary, shape, A);
  AF_NextBoundaryPoint(f.m, f.boundary, shape, B);
  /* A line of constant u is classified in the transposed frame, where the
   * point order is reversed to keep the kept region on the left. */
  if (f.reverse) {
    double T[2] = {A[0], A[1]};
    A[0] = B[0], A[1] = B[1];
    B[0] = T[0], B[1] = T[1];
  }
  AF_MESH_CROSSING x;
  AF_VertexLineCrossing(t, f.O(shape), A[f.oc], A[f.cc], B[f.oc], B[f.cc], &x);
  x.param = f.O(k);
  x.marked = marked_k;
  return AF_AppendCrossing(list, &x);
}

/* Appends the crossings of one boundary with the line (direction 0: u = t,
 * 1: v = t).  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_BoundaryLineCrossings(AF_MESH *pMesh, int boundary, int direction, double t,
                             AF_MESH_CROSSING_LIST *list) {
  const AF_MESH_BOUNDARY *bd = &pMesh->bnd[boundary];
  if (bd->skipped || bd->count < 2) return 0;
  double bmin[2], bmax[2];
  int r = AF_GetBoundaryPieces(pMesh, boundary, bmin, bmax);
  if (r) return r;
  LineFrame f = {pMesh, boundary, direction == 1 ? 1 : 0, direction == 1 ? 0 : 1, direction == 0};
  if (t < bmin[f.cc] || t > bmax[f.cc]) return 0;
  const int ranged = 0 <= bd->mark_start && bd->mark_start < bd->mark_end && bd->mark_end < bd->count;
  auto marked = [&](int k) { return ranged && bd->mark_start <= k && k <= bd->mark_end ? 1 : 0; };
  for (int p = 0; p < bd->piece_count; p++) {
    const int i0 = p == 0 ? 0 : bd->piece_end[p - 1], i1 = bd->piece_end[p];
    const double c0 = f.C(i0), c1 = f.C(i1);
    if (t < (c0 < c1 ? c0 : c1) || t > (c0 < c1 ? c1 : c0)) continue;
    int lo = i0, hi = i1;
    if (c1 != c0) {
      /* c is monotone along the piece: lo is the last vertex before the
       * line, hi the first after it (binary searches). */
      const int grows = c1 > c0;
      int a = i0 + 1, b = i1; /* first index in [i0+1, i1] not strictly before t */
      while (a < b) {
        const int mid = a + (b - a) / 2;
        if (grows ? f.C(mid) < t : f.C(mid) > t)
          a = mid + 1;
        else
          b = mid;
      }
      lo = a - 1 < i1 - 1 ? a - 1 : i1 - 1;
      a = lo, b = i1 - 1; /* last index in [lo, i1-1] not strictly after t */
      int last = lo - 1;
      while (a <= b) {
        const int mid = a + (b - a) / 2;
        if (grows ? f.C(mid) <= t : f.C(mid) >= t) {
          last = mid;
          a = mid + 1;
        } else {
          b = mid - 1;
        }
      }
      hi = last + 1 > lo + 1 ? last + 1 : lo + 1;
    }
    const double clo = f.C(lo), chi = f.C(hi);
    if (hi == lo + 1 && ((clo < t && t < chi) || (chi < t && t < clo))) {
      AF_MESH_CROSSING x;
      if (f.reverse)
        AF_SegmentLineCrossing(t, chi, f.O(hi), clo, f.O(lo), &x);
      else
        AF_SegmentLineCrossing(t, clo, f.O(lo), chi, f.O(hi), &x);
      if ((r = AF_AppendCrossing(list, &x))) return r;
    }
    if (clo == t && (r = AddVertexCrossing(f, t, lo, lo, marked(lo), list))) return r;
    if (chi == t && hi != i1 && (r = AddVertexCrossing(f, t, hi, hi, marked(hi), list))) return r;
    for (int k = lo + 1; k <= hi - 1; k++)
      if ((r = AddVertexCrossing(f, t, k, lo + 1, marked(k), list))) return r;
  }
  return 0;
}

/* The sorted crossings of the line with every boundary that is not
 * skipped, one record per position.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshLineCrossings(AF_MESH *pMesh, int direction, double t, AF_MESH_CROSSING_LIST *list) {
  list->count = 0;
  list->t = t;
  list->direction = direction;
  for (int b = 1; b < pMesh->bnd_count; b++) {
    const int r = AF_BoundaryLineCrossings(pMesh, b, direction, t, list);
    if (r) return r;
  }
  if (list->count > 1 &&
      AF_HeapSort(list->crossing, (unsigned)list->count, sizeof(AF_MESH_CROSSING), AF_CompareCrossings))
    return AF_OUT_OF_MEMORY;
  int n = 0;
  for (int i = 0; i < list->count; i++)
    if (n == 0 || list->crossing[i].param != list->crossing[n - 1].param)
      list->crossing[n++] = list->crossing[i];
  list->count = n;
  if (direction == 0)
    for (int i = 0; i < n; i++) {
      int &q = list->crossing[i].quadrants;
      const int nw = q & AF_CROSSING_NW, se = q & AF_CROSSING_SE;
      q = (q & ~(AF_CROSSING_NW | AF_CROSSING_SE)) | (nw ? AF_CROSSING_SE : 0) | (se ? AF_CROSSING_NW : 0);
    }
  return 0;
}

/* The cached crossings of a line, computed on a miss; null when that ran
 * out of memory. */
AF_MESH_CROSSING_LIST *AF_GetLineCrossings(AF_MESH_CROSSING_CACHE *cache, int direction, double t) {
  const int n = AF_MESH_CROSSING_CACHE_SLOTS;
  for (int k = 0; k < n; k++) {
    if (!cache->valid[k] || cache->list[k].direction != direction || cache->list[k].t != t) continue;
    if (k < n / 2) return &cache->list[k];
    const AF_MESH_CROSSING_LIST hit = cache->list[k];
    memmove(&cache->list[1], &cache->list[0], (size_t)k * sizeof(AF_MESH_CROSSING_LIST));
    memmove(&cache->valid[1], &cache->valid[0], (size_t)k * sizeof(int));
    cache->list[0] = hit;
    cache->valid[0] = 1;
    return &cache->list[0];
  }
  int slot = n - 1;
  for (int k = 0; k < n - 1; k++)
    if (!cache->valid[k]) {
      slot = k;
      break;
    }
  cache->valid[slot] = 0;
  if (AF_MeshLineCrossings(cache->mesh, direction, t, &cache->list[slot])) return NULL;
  cache->valid[slot] = 1;
  return &cache->list[slot];
}

/* ------------------------------------------------------------------------
 * Cells at boundary vertices
 * ------------------------------------------------------------------------ */

static const int kCornerBit[4] = {AF_MESH_CELL_CORNER_NE, AF_MESH_CELL_CORNER_NW,
                                  AF_MESH_CELL_CORNER_SW, AF_MESH_CELL_CORNER_SE};
static const int kMirrorU[4] = {AF_MESH_NW, AF_MESH_NE, AF_MESH_SE, AF_MESH_SW};
static const int kMirrorV[4] = {AF_MESH_SE, AF_MESH_SW, AF_MESH_NW, AF_MESH_NE};

/* A cell with two or more corner bits gets the culling mark. */
void AF_MeshCheckCellCorners(AF_MESH_CELL *cell) {
  const int bits = cell->flags & AF_MESH_CELL_CORNERS;
  if (bits & (bits - 1)) cell->flags |= AF_MESH_CELL_CULLED;
}

static AF_MESH_CELL *DescendToCorner(AF_MESH_CELL *c, int corner) {
  while (c && c->child[0]) c = c->child[corner];
  return c;
}

/* The cell across side s of `cell` at its corner k (k on side s): the
 * neighbour, or the parent's when the cell is the parent's child at k. */
static AF_MESH_CELL *AcrossAtCorner(AF_MESH_CELL *cell, int s, int k) {
  if (cell->neighbour[s]) return cell->neighbour[s];
  if (cell->parent && AF_CellChildIndex(cell) == k) return cell->parent->neighbour[s];
  return NULL;
}

/* The three other leaves at a corner of a cell: across the corner's first
 * side, diagonally across, across its second side (null where none). */
void AF_MeshCellsAroundCorner(AF_MESH_CELL *cell, int corner, AF_MESH_CELL *around[3]) {
  const int s1 = corner, s2 = (corner + 1) % 4;
  const int own1 = (s1 % 2 == 0 ? kMirrorU : kMirrorV)[corner];
  const int own2 = (s2 % 2 == 0 ? kMirrorU : kMirrorV)[corner];
  AF_MESH_CELL *a = AcrossAtCorner(cell, s1, corner);
  AF_MESH_CELL *b = AcrossAtCorner(cell, s2, corner);
  AF_MESH_CELL *d = NULL;
  if (a) d = AcrossAtCorner(a, s2, own1);
  if (!d && b) d = AcrossAtCorner(b, s1, own2);
  around[0] = DescendToCorner(a, own1);
  around[1] = DescendToCorner(d, (corner + 2) % 4);
  around[2] = DescendToCorner(b, own2);
}

static void MarkCorner(AF_MESH_CELL *cell, int corner) {
  cell->flags |= kCornerBit[corner];
  AF_MESH_CELL *around[3];
  AF_MeshCellsAroundCorner(cell, corner, around);
  const int own[3] = {(corner % 2 == 0 ? kMirrorU : kMirrorV)[corner], (corner + 2) % 4,
                      ((corner + 1) % 2 == 0 ? kMirrorU : kMirrorV)[corner]};
  for (int i = 0; i < 3; i++)
    if (around[i]) {
      around[i]->flags |= kCornerBit[own[i]];
      AF_MeshCheckCellCorners(around[i]);
    }
}

/* Treats the cell across side s of a cell holding a boundary vertex near
 * or on that side. */
static void MarkAcross(AF_MESH_CELL *cell, int s) {
  AF_MESH_CELL *nb = cell->neighbour[s];
  if (!nb) {
    if (!cell->parent || !(nb = cell->parent->neighbour[s])) return;
    const int k = AF_CellChildIndex(cell);
    static const int kIfChild[4] = {AF_MESH_NE, AF_MESH_NW, AF_MESH_SW, AF_MESH_SE};
    static const int kThen[4] = {AF_MESH_NW, AF_MESH_SW, AF_MESH_SE, AF_MESH_NE};
    static const int kElse[4] = {AF_MESH_SW, AF_MESH_SE, AF_MESH_NE, AF_MESH_NW};
    nb->flags |= kCornerBit[k == kIfChild[s] ? kThen[s] : kElse[s]];
    AF_MeshCheckCellCorners(nb);
    return;
  }
  if (!nb->child[0]) {
    nb->flags |= AF_MESH_CELL_CULLED;
    return;
  }
  /* The two children along the shared side get the bit of their corner at
   * the side's midpoint. */
  static const int kChildA[4] = {AF_MESH_NW, AF_MESH_SW, AF_MESH_SE, AF_MESH_NE};
  static const int kCornerA[4] = {AF_MESH_SW, AF_MESH_SE, AF_MESH_NE, AF_MESH_NW};
  static const int kChildB[4] = {AF_MESH_SW, AF_MESH_SE, AF_MESH_NE, AF_MESH_NW};
  static const int kCornerB[4] = {AF_MESH_NW, AF_MESH_SW, AF_MESH_SE, AF_MESH_NE};
  AF_MESH_CELL *a = DescendToCorner(nb->child[kChildA[s]], kCornerA[s]);
  AF_MESH_CELL *b = DescendToCorner(nb->child[kChildB[s]], kCornerB[s]);
  a->flags |= kCornerBit[kCornerA[s]];
  b->flags |= kCornerBit[kCornerB[s]];
  AF_MeshCheckCellCorners(a);
  AF_MeshCheckCellCorners(b);
}

static int CornerOfSides(int f) {
  switch (f) {
    case 3: return AF_MESH_NE;
    case 6: return AF_MESH_NW;
    case 12: return AF_MESH_SW;
    case 9: return AF_MESH_SE;
    default: return -1;
  }
}

/* Marks the cells at every boundary vertex outside the boundaries' border
 * ranges.  Returns 0. */
int AF_MeshMarkBoundaryVertexCells(AF_MESH *pMesh) {
  AF_MESH_CELL *hint = NULL;
  for (int b = 1; b < pMesh->bnd_count; b++) {
    const AF_MESH_BOUNDARY *bd = &pMesh->bnd[b];
    if (bd->skipped) continue;
    const int ranged = 0 <= bd->mark_start && bd->mark_start < bd->mark_end && bd->mark_end < bd->count;
    for (int k = 0; k < bd->count; k++) {
      if (ranged && bd->mark_start <= k && k <= bd->mark_end) continue;
      const AF_MESH_VERTEX *p = &pMesh->vtx[bd->vertex[k]];
      int f = 0;
      AF_MeshFindCell(p->u, p->v, pMesh, &hint, &f);
      AF_MESH_CELL *c = hint;
      if (f == 0) {
        c->flags |= AF_MESH_CELL_CULLED;
        const double u0 = AF_CellU0(pMesh, c), u1 = AF_CellU1(pMesh, c);
        const double v0 = AF_CellV0(pMesh, c), v1 = AF_CellV1(pMesh, c);
        if (p->u >= 0.25 * u0 + 0.75 * u1)
          f |= AF_MESH_EAST;
        else if (p->u <= 0.75 * u0 + 0.25 * u1)
          f |= AF_MESH_WEST;
        if (p->v >= 0.25 * v0 + 0.75 * v1)
          f |= AF_MESH_NORTH;
        else if (p->v <= 0.75 * v0 + 0.25 * v1)
          f |= AF_MESH_SOUTH;
        if (f == 0) continue;
      }
      const int corner = CornerOfSides(f);
      if (corner >= 0) {
        MarkCorner(c, corner);
      } else {
        c->flags |= AF_MESH_CELL_CULLED;
        for (int s = 0; s < 4; s++)
          if (f == (1 << s)) MarkAcross(c, s);
      }
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Sweeps
 * ------------------------------------------------------------------------ */

double AF_CullCellCoord(const AF_MESH *pMesh, const AF_MESH_CELL *cell, int coordinate, int corner) {
  const AF_MESH_VERTEX *p = &pMesh->vtx[cell->corner[corner ? AF_MESH_NE : AF_MESH_SW]];
  return coordinate ? p->v : p->u;
}

/* The east neighbour whose west side is the cell's east side (side E), or
 * the north neighbour whose south side is its north side (side N). */
AF_MESH_CELL *AF_MeshAlignedNeighbour(const AF_MESH *pMesh, const AF_MESH_CELL *cell, int side) {
  AF_MESH_CELL *nb = cell->neighbour[side];
  if (!nb) return NULL;
  if (side == AF_MESH_E) return AF_CellU0(pMesh, nb) == AF_CellU1(pMesh, cell) ? nb : NULL;
  return AF_CellV0(pMesh, nb) == AF_CellV1(pMesh, cell) ? nb : NULL;
}

/* What distinguishes the row sweeps (axis 0) from the column sweeps. */
struct SweepAxis {
  int walk;         /* neighbour slot walked along */
  int second_child; /* the child whose line follows the SW child's */
  int direction;    /* crossing-line direction */
  int along;        /* coordinate along the line */
  int line_coord;   /* coordinate of the line */
  int continue_child[2]; /* per pass: last leaf whose side lies on its parent's */
  int start_mask[2], end_mask[2];
};

static const SweepAxis kRows = {AF_MESH_E, AF_MESH_NW, 1, 0, 1, {AF_MESH_SE, AF_MESH_NE}, {1, 8}, {2, 4}};
static const SweepAxis kColumns = {AF_MESH_N, AF_MESH_SE, 0, 1, 0, {AF_MESH_NW, AF_MESH_NE}, {1, 2}, {8, 4}};

static int IsStart(const AF_MESH_CROSSING &x) {
  return x.kind == AF_CROSSING_IN || (x.kind == AF_CROSSING_ALONG && x.marked);
}

/* Appends a cell to a growable array of cells.  Returns 0 or
 * AF_OUT_OF_MEMORY. */
static int AppendCell(AF_MESH_CELL ***array, int *capacity, int *count, AF_MESH_CELL *cell) {
  if (*count == *capacity) {
    const int cap = *capacity ? 2 * *capacity : 64;
    AF_MESH_CELL **p = (AF_MESH_CELL **)AF_MeshRealloc(*array, (size_t)cap * sizeof *p);
    if (!p) {
      AF_REPORT_NO_MEMORY(cells);
      return AF_OUT_OF_MEMORY;
    }
    *array = p;
    *capacity = cap;
  }
  (*array)[(*count)++] = cell;
  return 0;
}

static int Push(AF_MESH_CROSSING_CACHE *cache, AF_MESH_CELL *cell) {
  return AppendCell(&cache->pending, &cache->pending_capacity, &cache->pending_count, cell);
}

/* Marks the cells of one run of leaves along one line that its crossings
 * do not show wholly inside. */
static int SweepRun(const SweepAxis &ax, int pass, AF_MESH_CROSSING_CACHE *cache, int count) {
  AF_MESH *m = cache->mesh;
  AF_MESH_CELL **run = cache->run;
  int a = 0, b = count - 1;
  while (a <= b && (run[a]->flags & AF_MESH_CELL_CULLED)) a++;
  while (b >= a && (run[b]->flags & AF_MESH_CELL_CULLED)) b--;
  if (a > b) return 0;
  const double line = AF_CullCellCoord(m, run[a], ax.line_coord, pass);
  const AF_MESH_CROSSING_LIST *list = AF_GetLineCrossings(cache, ax.direction, line);
  if (!list) return AF_OUT_OF_MEMORY;
  const AF_MESH_CROSSING *X = list->crossing;
  const int n = list->count;
  auto S = [&](int i) { return AF_CullCellCoord(m, run[i], ax.along, 0); };
  auto E = [&](int i) { return AF_CullCellCoord(m, run[i], ax.along, 1); };
  auto Mark = [&](int i) { run[i]->flags |= AF_MESH_CELL_CULLED; };
  const int smask = ax.start_mask[pass], emask = ax.end_mask[pass];
  /* A crossing within rounding of a cell side counts as on it, so that the
   * cells on both sides of a corner a boundary passes through are marked. */
  double snap[2];
  AF_MeshSnapTolerance(m, &snap[0], &snap[1]);
  const double tol = snap[ax.along];
  auto At = [&](double p, double side) { return fabs(p - side) <= tol; };
  int first = -1, last = -1;
  for (int i = 0; i < n - 1; i++)
    if (IsStart(X[i])) {
      first = i;
      break;
    }
  for (int i = n - 1; i >= 1; i--)
    if (IsStart(X[i - 1])) {
      last = i;
      break;
    }
  if (first < 0 || last <= first) {
    for (int i = a; i <= b; i++) Mark(i);
    return 0;
  }
  int i = a;
  while (i <= b && S(i) < X[first].param) Mark(i++);
  if (i <= b && At(X[first].param, S(i)) &&
      (!(X[first].quadrants & smask) || (X[first].quadrants & AF_CROSSING_SEGMENT)))
    Mark(i);
  int j = b;
  while (j >= a && E(j) > X[last].param) Mark(j--);
  if (j >= a && At(X[last].param, E(j)) &&
      (!(X[last].quadrants & emask) || (X[last].quadrants & AF_CROSSING_SEGMENT)))
    Mark(j);
  /* Spans between the first and the last crossing. */
  int ci = a;
  while (ci <= b && E(ci) <= X[first].param) ci++;
  int k = first;
  if (ci <= b) {
    /* Spans that end before the first cell visit nothing: skip them. */
    const double s = S(ci), eps = (E(ci) - s) * kSpanEndShare;
    int lo = first, hi = last - 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (s - eps < X[mid + 1].param)
        hi = mid;
      else
        lo = mid + 1;
    }
    k = lo;
  }
  for (; k < last && ci <= b; k++) {
    const int inside = IsStart(X[k]);
    const int next_inside = IsStart(X[k + 1]) || (k + 1 == n - 1 && X[k + 1].marked);
    while (ci <= b) {
      const double s = S(ci), e = E(ci), eps = (e - s) * kSpanEndShare;
      const double p0 = X[k].param, p1 = X[k + 1].param;
      if (!(s - eps < p1)) break;
      if (!inside ||
          (At(p0, s) && (!(X[k].quadrants & smask) || (X[k].quadrants & AF_CROSSING_SEGMENT))) ||
          (At(p1, e) && (!(X[k + 1].quadrants & emask) || (X[k + 1].quadrants & AF_CROSSING_SEGMENT))) ||
          (p1 < e + eps && !next_inside))
        Mark(ci);
      if (e <= p1)
        ci++;
      else
        break;
    }
  }
  return 0;
}

/* Sweeps the line of one pass along the rows (or columns) of leaves that
 * start at `cell`, descending into split cells. */
static int Sweep(const SweepAxis &ax, int pass, AF_MESH_CROSSING_CACHE *cache, AF_MESH_CELL *start) {
  AF_MESH *m = cache->mesh;
  cache->pending_count = 0;
  int r = Push(cache, start);
  while (!r && cache->pending_count > 0) {
    AF_MESH_CELL *c = cache->pending[--cache->pending_count];
    while (!r && c->child[0]) {
      r = Push(cache, c->child[ax.second_child]);
      c = c->child[AF_MESH_SW];
    }
    if (r) break;
    int count = 0;
    const double line = AF_CullCellCoord(m, c, ax.line_coord, pass);
    for (;;) {
      if ((r = AppendCell(&cache->run, &cache->run_capacity, &count, c))) return r;
      AF_MESH_CELL *next = AF_MeshAlignedNeighbour(m, c, ax.walk);
      /* A coarser cell continues the run when the leaf's side on the line is
       * part of its parent's. */
      if (!next && c->parent && AF_CellChildIndex(c) == ax.continue_child[pass])
        next = AF_MeshAlignedNeighbour(m, c->parent, ax.walk);
      if (!next) break;
      if (next->child[0]) {
        if ((r = Push(cache, next->child[ax.second_child])) || (r = Push(cache, next->child[AF_MESH_SW])))
          return r;
        break;
      }
      if (AF_CullCellCoord(m, next, ax.line_coord, pass) != line) break;
      c = next;
    }
    r = SweepRun(ax, pass, cache, count);
  }
  return r;
}

int AF_CullRow(int pass, AF_MESH_CROSSING_CACHE *cache, AF_MESH_CELL *cell) {
  return Sweep(kRows, pass, cache, cell);
}

int AF_CullColumn(int pass, AF_MESH_CROSSING_CACHE *cache, AF_MESH_CELL *cell) {
  return Sweep(kColumns, pass, cache, cell);
}

/* Marks every leaf that does not lie wholly inside the trimmed region.
 * Runs once per mesh (after sorting and closing the boundaries).  Returns
 * AF_SUCCESS, or AF_OUT_OF_MEMORY (the marks are then incomplete and the
 * mesh should not be triangulated). */
int AF_CullMesh(AF_MESH *pMesh) {
  if (pMesh->culled) return AF_SUCCESS;
  pMesh->culled = 1;
  if (pMesh->bnd_count < 1) return AF_SUCCESS;
  int r = SortBoundarySegments(pMesh);
  AF_ElapsedSeconds();
  if (r == AF_OUT_OF_MEMORY) return r;
  AF_MeshMarkBoundaryVertexCells(pMesh);
  AF_MESH_CROSSING_CACHE cache;
  memset(&cache, 0, sizeof cache);
  cache.mesh = pMesh;
  r = 0;
  for (int j = 0; j < pMesh->grid_count[1] && !r; j++)
    for (int pass = 0; pass < 2 && !r; pass++) r = AF_CullRow(pass, &cache, &pMesh->rows[0][j]);
  for (int i = 0; i < pMesh->grid_count[0] && !r; i++)
    for (int pass = 0; pass < 2 && !r; pass++) r = AF_CullColumn(pass, &cache, &pMesh->rows[i][0]);
  for (int k = 0; k < AF_MESH_CROSSING_CACHE_SLOTS; k++) free(cache.list[k].crossing);
  free(cache.run);
  free(cache.pending);
  pMesh->cull_time = AF_ElapsedSeconds();
  return r ? AF_OUT_OF_MEMORY : AF_SUCCESS;
}
