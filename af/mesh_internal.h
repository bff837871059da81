/* mesh_internal.h: what the mesher's source files share with each other
 * and with the tests: allocation through the mesh allocation filter, small
 * accessors of cells, edges and vertices, and the steps of building,
 * refining, bounding, culling and triangulating a mesh.  Not installed;
 * the public face is af/af.h. */
#ifndef AF_MESH_INTERNAL_H
#define AF_MESH_INTERNAL_H

#include "af_check.h"

/* Heap allocation that first asks the installed allocation filter; null when
 * the filter refuses or the heap fails.  Freeing is plain free(). */
void *AF_MeshMalloc(size_t size);
void *AF_MeshCalloc(size_t count, size_t size);
void *AF_MeshRealloc(void *block, size_t size);

/* Grows an element array so that `extra` more elements fit behind its
 * *count ones (capacity at least count + extra).  A new array (null) gets
 * first_capacity elements when that is 2 or more, element 0 zeroed and
 * *count set to 1, so that index 0 stays "none".  Returns 0, or
 * AF_OUT_OF_MEMORY (unreported; the array unchanged) when the heap or an
 * int refuses the size. */
int AF_MeshGrowArray(void **array, int *capacity, int *count, size_t size,
                     int extra, int first_capacity);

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

/* ------------------------------------------------------------------------
 * Mesh.cpp: element arrays, cells, boundary sort and NURBS set-up
 * ------------------------------------------------------------------------ */

/* Allocation filter of the mesher: when installed, every allocation of the
 * mesh, polyline and STL code asks it first and fails when it answers
 * nonzero.  Tests use it to exercise the out-of-memory paths; null (the
 * default) lets every allocation through.  Returns the previous filter. */
typedef int (*AF_MESH_ALLOC_FILTER)(size_t size);
/* Installs the filter (null: none).  Returns the one it replaces. */
AF_MESH_ALLOC_FILTER AF_SetMeshAllocFilter(AF_MESH_ALLOC_FILTER filter);
/* Returns the new vertex's index, or AF_OUT_OF_MEMORY. */
int AF_MeshAddVertex(AF_MESH *pMesh, int point, int normal, double u,
                     double v);
/* Returns the new edge's index, AF_OUT_OF_MEMORY, or AF_ILLEGAL_INPUT for a
 * vertex index out of range. */
int AF_MeshAddEdge(AF_MESH *pMesh, int start, int end);
/* First edge in start's outgoing list that ends at end; 0 when none. */
int AF_MeshFindEdge(const AF_MESH *pMesh, int start, int end);
/* which 0 makes vi the edge's start, 1 its end, and pushes the edge on the
 * vertex's outgoing or incoming list.  Returns AF_SUCCESS or
 * AF_ILLEGAL_INPUT. */
int AF_MeshLinkEdgeVertex(AF_MESH *pMesh, int ei, int which, int vi);
/* Takes the edge out of vi's outgoing (or incoming) list and clears that
 * end.  Returns 0, or -1 when the edge is not linked at vi. */
int AF_MeshUnlinkEdgeVertex(AF_MESH *pMesh, int ei, int vi);
/* Adds a triangle (e3 = 0) or quad; corner k is the start of edge ek when dk
 * is 0, its end when 1.  Returns the face index, 0 when a corner has no
 * point yet (nothing is added), or AF_OUT_OF_MEMORY. */
int AF_MeshAddFace(AF_MESH *pMesh, int e0, int e1, int e2, int e3, int d0,
                   int d1, int d2, int d3);
/* 0 for the diagonal c0-c2, 1 for c1-c3: the shorter one in 3D, c0-c2 on a
 * tie or when two corners share a point. */
int AF_MeshQuadDiagonal(const AF_MESH *pMesh, int c0, int c1, int c2, int c3);
/* A zeroed cell from the pool; null when no block could be allocated. */
AF_MESH_CELL *AF_MeshNewCell(AF_MESH *pMesh);
typedef int (*AF_MESH_CELL_FUNCTION)(AF_MESH *pMesh, AF_MESH_CELL *cell,
                                     void *arg);
/* Calls fn for every leaf: grid rows by increasing u, cells by increasing v,
 * each tree depth first NE, NW, SW, SE.  Returns the first nonzero result
 * of fn, else 0. */
int AF_MeshForEachCell(AF_MESH *pMesh, void *arg, AF_MESH_CELL_FUNCTION fn);
/* box: SW.u, NE.u, SW.v, NE.v; P and N: the corner points and normals NE,
 * NW, SW, SE.  Any output may be null.  Returns 0. */
int AF_MeshCellCorners(const AF_MESH *pMesh, const AF_MESH_CELL *cell,
                       double box[4], double P[4][3], double N[4][3]);
/* For each side E, N, W, S whose neighbour is split, the vertex in the
 * middle of the shared side (a corner of the neighbour's children), else 0.
 * Returns how many sides have one. */
int AF_MeshCellHangingVertices(const AF_MESH_CELL *cell, int mid[4]);
/* Seconds since the previous call, from a millisecond clock; the first call
 * measures from the clock's start.  One reading serves all meshes. */
double AF_ElapsedSeconds(void);
/* Frees the pool blocks and the two grid arrays. */
void AF_MeshFreeCellPool(AF_MESH *pMesh);
/* Frees the boundary's arrays and zeroes it; a null boundary is ignored. */
void AF_FreeMeshBoundary(AF_MESH_BOUNDARY *pBoundary);
/* Open end of an outer piece on the domain's border, for sorting the ends
 * counter-clockwise around the border. */
typedef struct AF_MESH_OPEN_END {
  int boundary;
  int which;    /* 0 its start, 1 its end */
  int position; /* border position of its side code, from the NE corner */
  int vertex;
  double u, v;
} AF_MESH_OPEN_END;
/* Checks the boundaries, skips the pieces that cannot be part of a valid
 * outline, and closes every gap between open outer pieces along the
 * domain's border; a mesh with holes but no outer boundary gets the domain
 * border.  Runs once per mesh.  Returns 0, -3 when fewer open ends were
 * collected than counted, -4 when they do not alternate. */
int SortBoundarySegments(AF_MESH *pMesh);
/* Order of open ends around the border: by position; along one side in the
 * counter-clockwise direction.  1 when a goes after b, -1 before, 0 equal. */
int AF_CompareBoundarySegments(const void *a, const void *b);
/* Adds the outer boundary that closes the border gap from the end of
 * boundary bnd0 to the start of bnd1, counter-clockwise through the border
 * cells' corners.  Returns 0; -1 when an end vertex lies in no cell or the
 * walk found no way along the border; -3 when it ran out without reaching
 * bnd1; AF_ILLEGAL_INPUT when bnd0's end side code is neither a side nor a
 * corner; AF_OUT_OF_MEMORY. */
int FinishOuterBoundary(AF_MESH *pMesh, int bnd0, int bnd1);
/* Adds the domain's border, walked counter-clockwise through the leaves
 * along it, as one closed outer boundary marked over its whole length.
 * Returns AF_AddMeshBoundaryRange's result or AF_OUT_OF_MEMORY. */
int AF_MeshAddDomainBorder(AF_MESH *pMesh);
/* The next leaf along the border walking `side` (east along the south
 * border, north along the east, west along the north, south along the
 * west). */
AF_MESH_CELL *AF_MeshCellNeighbour(const AF_MESH *pMesh,
                                   const AF_MESH_CELL *cell, int side);
/* The side after code counter-clockwise (E, N, W, S, E); 0 for a code
 * that is not a single side. */
int AF_MeshNextSide(int code);
/* 1 when a is nearer to b than a quarter of b to c and the normals of a
 * and b are within 30 degrees; else 0. */
int AF_MeshTurnTest(const AF_MESH *pMesh, int a, int b, int c);
/* Skips boundary b and every boundary joined to it, with a warning. */
void AF_MeshSkipBoundary(AF_MESH *pMesh, int b);
/* Marks every edge of boundary b removed, unlinks it from its vertices (last
 * edge first) and sets the boundary's skipped mark. */
void AF_MeshDetachBoundary(AF_MESH *pMesh, int b);
/* Skips every outer boundary not skipped yet, with the boundaries joined
 * to it. */
void AF_MeshSkipOuterBoundaries(AF_MESH *pMesh);
/* A zeroed parameter record with count_u x count_v cells, its grids (the
 * given ones when both are, else even) and, for a surface, room for the two
 * iso-curve control point arrays, all in one block that one free releases.
 * Returns the record, or null (reported) when it could not be allocated. */
AF_MESH_PARAMS *AF_MeshNurbSrfGrid(int count_v, int count_u, double ustart,
                                   double uend, double vstart, double vend,
                                   const double *ugrid, const double *vgrid,
                                   const AF_NURB_SRF *pSrf);
/* Sets the angle, relative height, cleaning, cell limit and uniform pass
 * limit of a parameter record from the options.  Returns 0. */
int AF_MeshNurbSrfTolerances(const AF_MESH_OPTIONS *options,
                             AF_MESH_PARAMS *params);
/* Point and unit normal of the AF_NURB_SRF given as user_data. */
int AF_MeshNurbSrfEvaluator(void *user_data, double u, double v, int quadrant,
                            double *P, double *N);
/* The grid evaluation of an AF_NURB_SRF given as user_data: each grid
 * value's basis is computed once, one direction is contracted into the
 * control points of an iso-curve that serves every value of the other, and
 * only the lines of collapsed sides go through the general evaluator (for
 * their limit normals).  Returns 0, the first failure of store, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshNurbSrfEvaluateGrid(void *user_data, const int grid_count[2],
                               double *const grid[2], AF_MESH *mesh,
                               AF_MESH_STORE store);
/* The length of an iso-curve polyline and the number of grid intervals it
 * calls for: runs of very short segments (where the curve turns sharply)
 * count as one interval.  Returns 0. */
int AF_MeshIsoPolylineSize(const AF_POLYLINE *polyline, double *length,
                           int *count);

/* ------------------------------------------------------------------------
 * MESH_BND.cpp: cell location and boundary steps
 * ------------------------------------------------------------------------ */

/* Grid cell (iu, iv) whose grid intervals hold (u, v), clamped to the grid.
 * Returns 0. */
int AF_MeshFindGridCell(const AF_MESH *pMesh, double u, double v, int *iu,
                        int *iv);
/* The leaf holding (u, v), starting from the hint in *ppQuad (may be null);
 * a point on a side shared with a finer neighbour goes to that neighbour's
 * child.  flags (may be null) receives the sides of the leaf that (u, v)
 * lies on exactly.  Returns AF_SUCCESS, or AF_ILLEGAL_INPUT for a null
 * ppQuad. */
int AF_MeshFindCell(double u, double v, const AF_MESH *pMesh,
                    AF_MESH_CELL **ppQuad, int *flags);
/* AF_AddMeshBoundary without refinement; a successful boundary of vcnt
 * vertices then has its edges i0 .. i1-1 marked as running along the
 * domain's border (0 <= i0 < i1 < vcnt).  Returns AF_AddMeshBoundary's
 * result. */
int AF_AddMeshBoundaryRange(AF_MESH *pMesh, int inner, int i0, int i1,
                            int vcnt, const int *vi, const int *ei);
/* Side code of (u, v) against one cell, by closed comparisons. */
int AF_MeshCellSideFlags(double u, double v, const AF_MESH *pMesh,
                         const AF_MESH_CELL *cell);
/* Splits the cell at (u, v), and the cells its children lead to, while its
 * shorter 3D diagonal is longer than sqrt(8) times `size`, at most
 * max_splits times; a point on a side towards which the boundary leaves
 * (direction, side bits) refines the cell across that side.  *ppQuad is a
 * hint in and the final cell out.  Returns 0, or AF_OUT_OF_MEMORY. */
int AF_MeshRefineNearBoundaryPoint(double u, double v, double size,
                                   int direction, int max_splits,
                                   AF_MESH *pMesh, AF_MESH_CELL **ppQuad);
/* Links the end of boundary `first` to the start of `second` when they
 * meet exactly, or within (utol, vtol), in which case first's last vertex
 * becomes second's first vertex.  Returns 1 when linked, else 0. */
int AF_JoinMeshBoundaries(AF_MESH *pMesh, int first, int second, double utol,
                          double vtol);

/* ------------------------------------------------------------------------
 * MESHNURB.cpp: refinement steps and the polyline span workers
 * ------------------------------------------------------------------------ */

/* The default subdivision test.  Returns 1 when neighbouring corner normals
 * turn by more than the angle tolerance, 2 or 3 for a folded cell, 4 for a
 * grid cell with a side of zero length, 5 when a side's midpoint does not
 * project into the side's middle half, 6 when a side's midpoint deviates
 * too far (relative or absolute) or a side is too long, 7 when an inner
 * edge or the centre of a triangle the cell may be drawn with would deviate
 * too far, 0 otherwise.  user_data is not used. */
int AF_MeshSurfaceRefine(void *user_data, AF_MESH *mesh, AF_MESH_CELL *cell);
/* Splits a leaf cell into four and keeps the tree balanced: leaves that
 * share a side never differ by more than one level.  A split cell is left
 * alone.  Returns 0, 1 when the cell is too small for its centre to lie
 * strictly inside it in floating point (it stays a leaf), or
 * AF_OUT_OF_MEMORY (the cell is then unchanged; cells split by the
 * balancing before the failure stay split). */
int AF_MeshSplitCell(AF_MESH *mesh, AF_MESH_CELL *cell);
/* One pass over the grid cells.  Returns the number of cells split,
 * AF_CANCEL or AF_OUT_OF_MEMORY. */
int AF_MeshRefineAll(AF_MESH *mesh);
/* One pass over the pool cells created since the previous pass, in the
 * order of creation; cells created during this pass wait for the next.
 * Returns the number of cells split, AF_CANCEL or AF_OUT_OF_MEMORY. */
int AF_MeshRefinePass(AF_MESH *mesh);
/* Asks the subdivision callback about a leaf that is not final: positive
 * splits it (result 1), 0 marks it final (0), negative marks it final and
 * gives AF_CANCEL.  Split or final cells give 0.  AF_OUT_OF_MEMORY when
 * the split failed. */
int AF_MeshRefineCell(AF_MESH *mesh, AF_MESH_CELL *cell);
/* Stores the point (and the normal, when given and not zero) of grid point
 * (i, j).  Returns 0, AF_ILLEGAL_INPUT for a point off the grid, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshCornerVertex(AF_MESH *mesh, int i, int j, const double *P,
                        const double *N);
/* Evaluates every grid point through the mesh's evaluate callback from
 * inside the domain (quadrant 1, 2 on the last u value, 4 on the last v
 * value, 3 at both) and stores it.  Returns 0 or the first failure of the
 * store. */
int AF_MeshEvaluateGrid(void *user_data, const int grid_count[2],
                        double *const grid[2], AF_MESH *mesh);
/* The vertex at (u, v) for a split of cell Q: a boundary vertex already
 * filed at exactly that parameter (in Q's own extra list, or in the leaf
 * across the side of Q it lies on) is taken over; otherwise a new vertex with the given
 * point and normal, evaluating what is 0.  Returns the vertex index, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshSplitVertex(AF_MESH *mesh, AF_MESH_CELL *cell, int point,
                       int normal, double u, double v);
/* Descends from `cell` to the leaf holding (u, v) and takes out of its
 * extra list the first vertex at exactly (u, v).  Returns it, or 0. */
int AF_MeshTakeCellVertex(AF_MESH *mesh, AF_MESH_CELL *cell, double u,
                          double v);
/* Splits seam leaves until the leaves on both sides of every closed seam
 * match one to one, so that no cell takes a midpoint from across the seam.
 * Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshBalanceSeams(AF_MESH *mesh);
/* Work record of the curve-to-polyline conversion, shared by the span
 * routines: squared tolerances (unset ones 1e300), the recursion depth and
 * point count limits, and the Bezier buffer of homogeneous points (x, y,
 * z, w) in which each halving level is written behind the one above. */
typedef struct AF_POLYLINE_WORK {
  double cos_tol;     /* cosine of the turning-angle tolerance */
  double rel_tol2;    /* squared deviation / chord length */
  double height_tol2; /* squared deviation */
  double length_tol2; /* squared segment length */
  int depth_limit;
  int point_limit;
  int Blength;    /* points the buffer holds */
  double (*B)[4]; /* the Bezier buffer */
  AF_POLYLINE *polyline;
} AF_POLYLINE_WORK;
/* Appends the polyline of the Bezier span at the start of the work
 * record's buffer over [ta, tb].  A span whose first or last homogeneous
 * point is zero is taken as the span of one order lower.  Returns 0 or
 * AF_ILLEGAL_INPUT (order below 2, a buffer too short, an end weight not
 * positive). */
int AF_BezierSpanToPolyline(int order, double ta, double tb,
                            int include_start, AF_POLYLINE_WORK *pMB);
/* Halves the Bezier piece recursively until it is flat enough for the
 * tolerances, appending each accepted piece's end point.  Returns 0, or a
 * failure of an append. */
int AF_SubdivideBezierToPolyline(double ta, double tb, const double *Pa,
                                 const double *Pb, const double *Ta,
                                 const double *Tb, AF_POLYLINE_WORK *pMB,
                                 int order, int depth, int src, int dst);

/* ------------------------------------------------------------------------
 * mesh_cul.cpp: crossings of cell lines with the boundaries, and culling
 * ------------------------------------------------------------------------ */

/* Quadrant bits of a crossing (the quadrants around it that lie in the
 * kept region) and the mark of a crossing inside a boundary segment. */
#define AF_CROSSING_NE 1
#define AF_CROSSING_NW 2
#define AF_CROSSING_SW 4
#define AF_CROSSING_SE 8
#define AF_CROSSING_SEGMENT 0x10
/* Kinds: the span after the crossing is outside, inside, or the boundary
 * runs along the line from here. */
#define AF_CROSSING_OUT 0
#define AF_CROSSING_IN 1
#define AF_CROSSING_ALONG 2

typedef struct AF_MESH_CROSSING {
  double param; /* u on a line of constant v, v on a line of constant u */
  int marked;   /* at a vertex of the boundary's border range */
  int kind;
  int quadrants;
} AF_MESH_CROSSING;

typedef struct AF_MESH_CROSSING_LIST {
  double t;
  int direction; /* 0: the line u = t; 1: the line v = t */
  int capacity, count;
  AF_MESH_CROSSING *crossing; /* owned */
} AF_MESH_CROSSING_LIST;

#define AF_MESH_CROSSING_CACHE_SLOTS 8
typedef struct AF_MESH_CROSSING_CACHE {
  AF_MESH *mesh;
  AF_MESH_CROSSING_LIST list[AF_MESH_CROSSING_CACHE_SLOTS];
  int valid[AF_MESH_CROSSING_CACHE_SLOTS];
  /* Work arrays of the sweeps (owned): a run of leaves along one line and
   * the cells waiting to be swept. */
  AF_MESH_CELL **run;
  int run_capacity;
  AF_MESH_CELL **pending;
  int pending_count, pending_capacity;
} AF_MESH_CROSSING_CACHE;

/* Marks every leaf that does not lie wholly inside the trimmed region.
 * Runs once per mesh (after sorting and closing the boundaries).  Returns
 * AF_SUCCESS, or AF_OUT_OF_MEMORY (the marks are then incomplete and the
 * mesh should not be triangulated). */
int AF_CullMesh(AF_MESH *pMesh);
/* The sorted crossings of the line with every boundary that is not
 * skipped, one record per position.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshLineCrossings(AF_MESH *pMesh, int direction, double t,
                         AF_MESH_CROSSING_LIST *list);
/* The cached crossings of a line, computed on a miss; null when that ran
 * out of memory. */
AF_MESH_CROSSING_LIST *AF_GetLineCrossings(AF_MESH_CROSSING_CACHE *cache,
                                           int direction, double t);
/* Appends the crossings of one boundary with the line (direction 0: u = t,
 * 1: v = t).  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_BoundaryLineCrossings(AF_MESH *pMesh, int boundary, int direction,
                             double t, AF_MESH_CROSSING_LIST *list);
/* The pieces of a boundary that are monotone in u and in v (computed once)
 * and its box.  Returns 0 or AF_OUT_OF_MEMORY. */
int AF_GetBoundaryPieces(AF_MESH *pMesh, int boundary, double box_min[2],
                         double box_max[2]);
/* u (coordinate 0) or v (1) of vertex k of a boundary. */
double AF_BoundaryVertexCoord(const AF_MESH *pMesh, int boundary, int k,
                              int coordinate);
/* A segment from (o0, c0) to (o1, c1) crossing the line c = t strictly, in
 * the line's frame (c vertical): going down the span after it is inside. */
void AF_SegmentLineCrossing(double t, double c0, double o0, double c1,
                            double o1, AF_MESH_CROSSING *crossing);
/* A boundary vertex V at x on the line c = t, with its previous point A at
 * (xa, ya) and next point B at (xb, yb), classified by where A and B lie
 * (above: c > t) and how the boundary turns at V. */
void AF_VertexLineCrossing(double t, double x, double xa, double ya,
                           double xb, double yb, AF_MESH_CROSSING *crossing);
/* (u, v) of the point before vertex k, across the joined previous boundary
 * at vertex 0; without one the vertex itself, reported. */
void AF_PrevBoundaryPoint(const AF_MESH *pMesh, int boundary, int k,
                          double uv[2]);
/* (u, v) of the point after vertex k, across the joined next boundary at
 * the last vertex; without one the vertex itself, reported. */
void AF_NextBoundaryPoint(const AF_MESH *pMesh, int boundary, int k,
                          double uv[2]);
/* Returns 0, or AF_OUT_OF_MEMORY (the list is unchanged). */
int AF_AppendCrossing(AF_MESH_CROSSING_LIST *list,
                      const AF_MESH_CROSSING *crossing);
/* Ascending param; at an equal param unmarked before marked. */
int AF_CompareCrossings(const void *a, const void *b);
/* Marks the cells at every boundary vertex outside the boundaries' border
 * ranges.  Returns 0. */
int AF_MeshMarkBoundaryVertexCells(AF_MESH *pMesh);
/* The three other leaves at a corner of a cell: across the corner's first
 * side, diagonally across, across its second side (null where none). */
void AF_MeshCellsAroundCorner(AF_MESH_CELL *cell, int corner,
                              AF_MESH_CELL *around[3]);
/* A cell with two or more corner bits gets the culling mark. */
void AF_MeshCheckCellCorners(AF_MESH_CELL *cell);
/* The row (u-line) and column (v-line) sweeps from a grid cell: pass 0
 * marks, later passes settle the cells left undecided.  Return 0 or
 * AF_OUT_OF_MEMORY. */
int AF_CullRow(int pass, AF_MESH_CROSSING_CACHE *cache, AF_MESH_CELL *cell);
int AF_CullColumn(int pass, AF_MESH_CROSSING_CACHE *cache,
                  AF_MESH_CELL *cell);
/* The east neighbour whose west side is the cell's east side (side E), or
 * the north neighbour whose south side is its north side (side N). */
AF_MESH_CELL *AF_MeshAlignedNeighbour(const AF_MESH *pMesh,
                                      const AF_MESH_CELL *cell, int side);
/* u (coordinate 0) or v (1) of the cell's SW corner (corner 0) or NE
 * corner (1). */
double AF_CullCellCoord(const AF_MESH *pMesh, const AF_MESH_CELL *cell,
                        int coordinate, int corner);

/* ------------------------------------------------------------------------
 * mesh_tri.cpp: faces of cells and the front fill
 * ------------------------------------------------------------------------ */

/* The line a x + b y + c = 0 through two 2D points (not normalised) with
 * the arithmetic residue tol of points on it: left of the direction P0 to
 * P1 is a x + b y + c > tol. */
typedef struct AF_LINE_2D {
  double a, b, c, tol;
} AF_LINE_2D;

/* State of the apex search for one edge side. */
typedef struct AF_APEX_SEARCH {
  AF_MESH *mesh;
  int *marks;         /* front marks, one per vertex */
  int edge;           /* the edge whose side is filled */
  int A, B;           /* the open side lies left of A to B */
  AF_LINE_2D AB;
  int P, N;           /* front vertices before A and after B, 0 when none */
  int edge_P, edge_N; /* the front edges A-P and B-N */
  AF_LINE_2D PA, BN;
  int best;           /* best apex so far, 0 when none */
  double score;       /* its cosine of the angle A T B; 2.0 initially */
  AF_LINE_2D TA, BT;  /* lines of the candidate under test */
  double box[4];      /* umin, vmin, umax, vmax */
  int use_box;
  void *front_index;  /* spatial index of the front edges */
} AF_APEX_SEARCH;

/* The faces of the mesh: every unmarked leaf's own faces, then the front
 * fill over every edge side without a face.  Returns AF_SUCCESS,
 * AF_CANCEL (triangulated is then 2), or AF_OUT_OF_MEMORY. */
int AF_BuildMeshFaces(AF_MESH *pMesh);
/* The faces of one leaf that carries no culling mark: a quad, or a fan
 * around the midpoints of split neighbours' sides; a cell with a corner
 * bit leaves the triangle at that corner to the front fill.  Returns 0 or
 * AF_OUT_OF_MEMORY. */
int AF_MeshCellFaces(AF_MESH *pMesh, AF_MESH_CELL *cell, void *arg);
/* The edge from va to vb (flip 0), else from vb to va (flip 1), else a new
 * edge from va to vb (flip 0).  Returns the edge, or AF_OUT_OF_MEMORY. */
int AF_MeshGetEdge(AF_MESH *pMesh, int va, int vb, int *flip);
/* Adds at most one triangle on side `flip` of edge ei, apex chosen among
 * the front vertices (marks: -1 on the front, 0 off it).  Returns the new
 * face, 0 when none could be added, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_FillEdgeSide(AF_MESH *pMesh, int *marks, int ei, int flip);
/* The front edge at A (at_B 0) or at B that bounds the open side next to
 * the edge: among the other front edges there whose far end lies strictly
 * on the open side, the one turning least from the edge.  Sets P (or N),
 * its edge and line; returns the far vertex, or 0 when there is none or it
 * cannot take the new triangle (reported). */
int AF_FindFrontEdge(AF_APEX_SEARCH *search, int at_B);
/* Tries T as the apex of the new triangle: it must be on the front, not
 * tried yet for this edge, make an angle A T B at least as large as the
 * best so far, find the sides of existing edges B-T and T-A free, and
 * cross no front edge.  Returns 1 when it became the best. */
int AF_TryApexVertex(AF_APEX_SEARCH *search, int T);
/* Why T cannot be the apex: bits 1 right of A-B, 2 / 4 beyond the front
 * edge at A / B, 8 16 32 64 outside the search box (u max, v max, u min,
 * v min), 128 T is A or B; 0 when it may be. */
int AF_ClassifyApexVertex(const AF_APEX_SEARCH *search, int T);
/* Searches a cell tree for apex candidates, skipping cells whose corners
 * all lie beyond one of the search's lines or box sides.  Returns 0. */
int AF_SearchCellForApex(AF_APEX_SEARCH *search, AF_MESH_CELL *cell);
/* Takes T as the best apex so far with its score. */
void AF_SetBestApex(AF_APEX_SEARCH *search, int T, double score);
/* Cosine of the angle A T B in the parameter plane. */
double AF_ApexAngleCos(const AF_APEX_SEARCH *search, int T);
/* Every vertex of the face whose edges all have two uses leaves the front. */
void AF_UpdateFrontMarks(const AF_MESH *pMesh, int *marks, int face);
/* Returns 0. */
int AF_LineThrough2Points2d(const double *P0, const double *P1,
                            AF_LINE_2D *line);
/* +1 left of the line's direction, -1 right, 0 on it within its residue. */
int AF_SideOfLine2d(const double *P, const AF_LINE_2D *line);
/* Cosine of the angle at V between P1 and P2; 3.0 when P1 is V, 4.0 when
 * P2 is V. */
double AF_CosAngle2d(const double *P1, const double *P2, const double *V);
/* Triangulates a simple 2D polygon of either orientation (point_stride
 * doubles from one point to the next); a clockwise one is triangulated
 * through its mirror image, so the triangles keep the polygon's winding.
 * Returns 0, -1 when a sub-polygon has no admissible apex, AF_ILLEGAL_INPUT
 * or AF_OUT_OF_MEMORY. */
int AF_TriangulatePolygonIndices(int point_count, int point_stride,
                                 const double *P, int tri_stride,
                                 int *triangle);
/* Triangulates the counter-clockwise sub-polygon I[0..count-1]: the
 * triangle over I0-I1 with the apex of the largest angle that crosses no
 * edge, then the polygon before the apex and the one after it.  The work
 * runs on an explicit stack, so long polygons need no deep recursion; the
 * triangles come out in the same order.  Returns 0, -1 when a sub-polygon
 * has no admissible apex (triangles written so far stay), or
 * AF_OUT_OF_MEMORY. */
int AF_TriangulatePolygonRecursive(int count, const int *index,
                                   const double *P, int point_stride,
                                   int *triangle, int tri_stride,
                                   int *triangle_count);
/* 1 when the quad I[0..3] makes no right turn at any corner. */
int AF_IsConvexQuad2d(const int *index, const double *P, int point_stride);

#endif /* AF_MESH_INTERNAL_H */
