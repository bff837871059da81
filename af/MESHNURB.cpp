/* MESHNURB.cpp: the adaptive surface mesher.  It knows the surface only
 * through callbacks: it lays a grid of cells over the domain, evaluates the
 * grid corners, shares points across collapsed sides and closed seams, and
 * refines pass by pass with a balanced split of cells and the default split
 * test.  Trimming and triangulation come later (MESH_BND, mesh_cul,
 * mesh_tri). */
#include <limits.h>
#include <math.h>
#include <string.h>

#include "mesh_internal.h"

static const int kDefaultPassLimit = 6;
static const int kDefaultCellLimit = 500000;
/* Tolerances arrive unset unless within these ranges. */
static const double kUnsetLengthBound = 1e150;
static const double kUnsetCos = -2.0;
/* The foot of a side's midpoint must lie in the middle half of the side. */
static const double kMidFootLow = 0.25, kMidFootHigh = 0.75;

/* Mirror slots of the four children across a vertical side (E, W) and a
 * horizontal one (N, S): the child of the neighbour that faces a child. */
static const int kMirrorU[4] = {AF_MESH_NW, AF_MESH_NE, AF_MESH_SE, AF_MESH_SW};
static const int kMirrorV[4] = {AF_MESH_SE, AF_MESH_SW, AF_MESH_NW, AF_MESH_NE};

static inline int GridVertex(const AF_MESH *m, int i, int j) {
  return 1 + i * (m->grid_count[1] + 1) + j;
}

/* ------------------------------------------------------------------------
 * Grid evaluation
 * ------------------------------------------------------------------------ */

static int IsZero3(const double *N) { return N[0] == 0.0 && N[1] == 0.0 && N[2] == 0.0; }

/* Stores the point (and the normal, when given and not zero) of grid point
 * (i, j).  Returns 0, AF_ILLEGAL_INPUT for a point off the grid, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshCornerVertex(AF_MESH *mesh, int i, int j, const double *P,
                        const double *N) {
  AF_CHECK(!(!mesh || !P || i < 0 || j < 0 || i > mesh->grid_count[0] || j > mesh->grid_count[1]));
  const int p = AF_MeshAddPoint(mesh, P);
  if (p < 0) return p;
  int n = 0;
  if (N && !IsZero3(N)) {
    n = AF_MeshAddNormal(mesh, N);
    if (n < 0) return n;
  }
  AF_MESH_VERTEX *vx = &mesh->vtx[GridVertex(mesh, i, j)];
  vx->point = p;
  vx->normal = n;
  return 0;
}

/* Evaluates every grid point through the mesh's evaluate callback from
 * inside the domain (quadrant 1, 2 on the last u value, 4 on the last v
 * value, 3 at both) and stores it.  Returns 0 or the first failure of the
 * store. */
int AF_MeshEvaluateGrid(void *user_data, const int grid_count[2],
                        double *const grid[2], AF_MESH *mesh) {
  for (int i = 0; i < grid_count[0]; i++)
    for (int j = 0; j < grid_count[1]; j++) {
      const int last_u = i == grid_count[0] - 1, last_v = j == grid_count[1] - 1;
      const int quadrant = last_u ? (last_v ? 3 : 2) : (last_v ? 4 : 1);
      double P[3] = {0, 0, 0}, N[3] = {0, 0, 0};
      mesh->evaluate(user_data, grid[0][i], grid[1][j], quadrant, P, N);
      const int r = AF_MeshCornerVertex(mesh, i, j, P, N);
      if (r) return r;
    }
  return 0;
}

/* ------------------------------------------------------------------------
 * Splitting
 * ------------------------------------------------------------------------ */

/* Takes the first vertex at (u, v), within rounding, out of an extra list
 * and puts it exactly at (u, v); 0 when none. */
static int TakeFromList(AF_MESH *m, int *head, double u, double v) {
  double su, sv;
  AF_MeshSnapTolerance(m, &su, &sv);
  for (int *link = head; *link; link = &m->vtx[*link].next) {
    const int i = *link;
    if (fabs(m->vtx[i].u - u) <= su && fabs(m->vtx[i].v - v) <= sv) {
      *link = m->vtx[i].next;
      m->vtx[i].next = 0;
      m->vtx[i].u = u;
      m->vtx[i].v = v;
      return i;
    }
  }
  return 0;
}

/* Descends from `cell` to the leaf holding (u, v) and takes out of its
 * extra list the first vertex at exactly (u, v).  Returns it, or 0. */
int AF_MeshTakeCellVertex(AF_MESH *mesh, AF_MESH_CELL *cell, double u,
                          double v) {
  AF_MESH_CELL *leaf = AF_MeshDescendToLeaf(mesh, cell, u, v);
  return TakeFromList(mesh, &leaf->extra, u, v);
}

/* Evaluates (u, v) from the cell's quadrant into a new point and/or normal
 * where the index is 0.  The caller has reserved room. */
static void EvaluateMissing(AF_MESH *m, const AF_MESH_CELL *q, double u,
                            double v, int *point, int *normal) {
  double P[3] = {0, 0, 0}, N[3] = {0, 0, 0};
  m->evaluate(m->user_data, u, v, q->flags & AF_MESH_CELL_QUADRANT, P, N);
  if (!*point) *point = AF_MeshAddPoint(m, P);
  if (!*normal) *normal = AF_MeshAddNormal(m, N);
}

/* The vertex at (u, v) for a split of cell Q: a boundary vertex already
 * filed at exactly that parameter (in Q's own extra list, or in the leaf
 * across the side of Q it lies on) is taken over; otherwise a new vertex with the given
 * point and normal, evaluating what is 0.  Returns the vertex index, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshSplitVertex(AF_MESH *mesh, AF_MESH_CELL *cell, int point,
                       int normal, double u, double v) {
  /* A boundary vertex filed at exactly this parameter becomes the split
   * vertex, so that one parameter has one vertex: it sits in the cell's own
   * list (its west or south side, its centre) or in the leaf across the side
   * the parameter lies on (where the point location filed it). */
  int found = TakeFromList(mesh, &cell->extra, u, v);
  const AF_MESH_VERTEX *ne = &mesh->vtx[cell->corner[AF_MESH_NE]];
  const AF_MESH_VERTEX *sw = &mesh->vtx[cell->corner[AF_MESH_SW]];
  const int on[4] = {u == ne->u, v == ne->v, u == sw->u, v == sw->v};
  for (int side = 0; side < 4 && !found; side++) {
    if (!on[side]) continue;
    AF_MESH_CELL *nb = cell->neighbour[side];
    if (!nb && cell->parent) nb = cell->parent->neighbour[side];
    if (nb) found = AF_MeshTakeCellVertex(mesh, nb, u, v);
  }
  if (found) {
    AF_MESH_VERTEX *p = &mesh->vtx[found];
    if (!p->point) {
      int pt = 0, nr = p->normal;
      EvaluateMissing(mesh, cell, u, v, &pt, &nr);
      if (pt < 0 || nr < 0) return AF_OUT_OF_MEMORY;
      mesh->vtx[found].point = pt;
      mesh->vtx[found].normal = nr;
    }
    return found;
  }
  if (!point || !normal) {
    EvaluateMissing(mesh, cell, u, v, &point, &normal);
    if (point < 0 || normal < 0) return AF_OUT_OF_MEMORY;
  }
  return AF_MeshAddVertex(mesh, point, normal, u, v);
}

/* Splits a leaf cell into four and keeps the tree balanced: leaves that
 * share a side never differ by more than one level.  A split cell is left
 * alone.  Returns 0, 1 when the cell is too small for its centre to lie
 * strictly inside it in floating point (it stays a leaf), or
 * AF_OUT_OF_MEMORY (the cell is then unchanged; cells split by the
 * balancing before the failure stay split). */
int AF_MeshSplitCell(AF_MESH *mesh, AF_MESH_CELL *cell) {
  AF_MESH_CELL *q = cell;
  if (q->child[0]) return 0;
  AF_MESH *m = mesh;
  int mid[4] = {0, 0, 0, 0}, seam_point[4] = {0, 0, 0, 0}, seam_normal[4] = {0, 0, 0, 0};
  for (int s = 0; s < 4; s++) {
    const AF_MESH_CELL *nb = q->neighbour[s];
    if (!nb || !nb->child[0]) continue;
    const int *mirror = (s % 2 == 0) ? kMirrorU : kMirrorV;
    const int hv = nb->child[(s + 1) % 4]->corner[(s + 2) % 4];
    const int theirs = nb->corner[mirror[s]], ours = q->corner[s];
    if (theirs != ours) {
      /* Across a closed seam the vertices differ; only the point (and the
       * normal where the seam shares normals) is shared. */
      seam_point[s] = m->vtx[hv].point;
      if (m->vtx[theirs].normal == m->vtx[ours].normal) seam_normal[s] = m->vtx[hv].normal;
    } else {
      mid[s] = hv;
    }
  }
  const AF_MESH_VERTEX *vne = &m->vtx[q->corner[AF_MESH_NE]];
  const AF_MESH_VERTEX *vsw = &m->vtx[q->corner[AF_MESH_SW]];
  const double u0 = vsw->u, u1 = vne->u, v0 = vsw->v, v1 = vne->v;
  const double cu = mid[AF_MESH_N]   ? m->vtx[mid[AF_MESH_N]].u
                    : mid[AF_MESH_S] ? m->vtx[mid[AF_MESH_S]].u
                                     : 0.5 * (u1 + u0);
  const double cv = mid[AF_MESH_E]   ? m->vtx[mid[AF_MESH_E]].v
                    : mid[AF_MESH_W] ? m->vtx[mid[AF_MESH_W]].v
                                     : 0.5 * (v1 + v0);
  if (!(u0 < cu && cu < u1 && v0 < cv && cv < v1)) return 1;
  /* Extras within rounding of the new centre lines move onto them. */
  double su, sv;
  AF_MeshSnapTolerance(m, &su, &sv);
  for (int x = q->extra; x; x = m->vtx[x].next) {
    if (fabs(m->vtx[x].u - cu) <= su) m->vtx[x].u = cu;
    if (fabs(m->vtx[x].v - cv) <= sv) m->vtx[x].v = cv;
  }
  /* Reserve everything first so that the split cannot fail half way. */
  if (AF_MeshReserveCells(m, 4) || AF_MeshReserve(m, 5, 5, 5)) return AF_OUT_OF_MEMORY;

  m->leaf_count += 3;
  const int quadrant = q->flags & AF_MESH_CELL_QUADRANT;
  const int final = (q->parent && (q->flags & AF_MESH_CELL_FINAL)) ? AF_MESH_CELL_FINAL : 0;
  AF_MESH_CELL *ch[4];
  for (int k = 0; k < 4; k++) {
    ch[k] = &m->pool_last->cell[m->pool_last->used++];
    ch[k]->parent = q;
    ch[k]->corner[k] = q->corner[k];
    ch[k]->flags = (quadrant ? quadrant : k + 1) | final;
  }
  ch[AF_MESH_NE]->neighbour[AF_MESH_W] = ch[AF_MESH_NW];
  ch[AF_MESH_NW]->neighbour[AF_MESH_E] = ch[AF_MESH_NE];
  ch[AF_MESH_NW]->neighbour[AF_MESH_S] = ch[AF_MESH_SW];
  ch[AF_MESH_SW]->neighbour[AF_MESH_N] = ch[AF_MESH_NW];
  ch[AF_MESH_SW]->neighbour[AF_MESH_E] = ch[AF_MESH_SE];
  ch[AF_MESH_SE]->neighbour[AF_MESH_W] = ch[AF_MESH_SW];
  ch[AF_MESH_SE]->neighbour[AF_MESH_N] = ch[AF_MESH_NE];
  ch[AF_MESH_NE]->neighbour[AF_MESH_S] = ch[AF_MESH_SE];
  for (int s = 0; s < 4; s++) {
    AF_MESH_CELL *nb = q->neighbour[s];
    if (!nb || !nb->child[0]) continue;
    const int *mirror = (s % 2 == 0) ? kMirrorU : kMirrorV;
    const int opposite = (s + 2) % 4;
    const int side_children[2] = {s, (s + 3) % 4};
    for (int c : side_children) {
      ch[c]->neighbour[s] = nb->child[mirror[c]];
      nb->child[mirror[c]]->neighbour[opposite] = ch[c];
    }
  }
  for (int k = 0; k < 4; k++) q->child[k] = ch[k];

  /* Midpoints of the sides (E, N, W, S), then the centre. */
  const double side_u[4] = {u1, cu, u0, cu}, side_v[4] = {cv, v1, cv, v0};
  for (int s = 0; s < 4; s++) {
    if (mid[s]) continue;
    const int a = q->corner[(s + 3) % 4], b = q->corner[s];
    const int point = m->vtx[a].point == m->vtx[b].point ? m->vtx[a].point : seam_point[s];
    mid[s] = AF_MeshSplitVertex(m, q, point, seam_normal[s], side_u[s], side_v[s]);
  }
  const int centre = AF_MeshSplitVertex(m, q, 0, 0, cu, cv);
  ch[AF_MESH_NE]->corner[AF_MESH_SW] = centre;
  ch[AF_MESH_NW]->corner[AF_MESH_SE] = centre;
  ch[AF_MESH_SW]->corner[AF_MESH_NE] = centre;
  ch[AF_MESH_SE]->corner[AF_MESH_NW] = centre;
  ch[AF_MESH_NE]->corner[AF_MESH_SE] = ch[AF_MESH_SE]->corner[AF_MESH_NE] = mid[AF_MESH_E];
  ch[AF_MESH_NE]->corner[AF_MESH_NW] = ch[AF_MESH_NW]->corner[AF_MESH_NE] = mid[AF_MESH_N];
  ch[AF_MESH_NW]->corner[AF_MESH_SW] = ch[AF_MESH_SW]->corner[AF_MESH_NW] = mid[AF_MESH_W];
  ch[AF_MESH_SW]->corner[AF_MESH_SE] = ch[AF_MESH_SE]->corner[AF_MESH_SW] = mid[AF_MESH_S];

  for (int x = q->extra; x;) {
    const int next = m->vtx[x].next;
    const AF_MESH_VERTEX *p = &m->vtx[x];
    AF_MESH_CELL *to = p->u < cu ? ch[p->v >= cv ? AF_MESH_NW : AF_MESH_SW]
                                 : ch[p->v >= cv ? AF_MESH_NE : AF_MESH_SE];
    m->vtx[x].next = to->extra;
    to->extra = x;
    x = next;
  }
  q->extra = 0;

  /* Balance: a child two levels finer than the cell across an outer side
   * splits that cell. */
  const int k = AF_CellChildIndex(q);
  if (k >= 0) {
    const int outer[2] = {k, (k + 1) % 4};
    for (int s : outer) {
      AF_MESH_CELL *nb = q->parent->neighbour[s];
      if (!q->neighbour[s] && nb && !nb->child[0]) {
        const int r = AF_MeshSplitCell(m, nb);
        if (r < 0) return r;
      }
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Refinement
 * ------------------------------------------------------------------------ */

/* Asks the subdivision callback about a leaf that is not final: positive
 * splits it (result 1), 0 marks it final (0), negative marks it final and
 * gives AF_CANCEL.  Split or final cells give 0.  AF_OUT_OF_MEMORY when
 * the split failed. */
int AF_MeshRefineCell(AF_MESH *mesh, AF_MESH_CELL *cell) {
  if (cell->child[0] || (cell->flags & AF_MESH_CELL_FINAL)) return 0;
  const int r = mesh->subdivide(mesh->user_data, mesh, cell);
  if (r > 0) {
    const int s = AF_MeshSplitCell(mesh, cell);
    if (s < 0) return s;
    if (cell->child[0]) return 1;
    cell->flags |= AF_MESH_CELL_FINAL;
    return 0;
  }
  cell->flags |= AF_MESH_CELL_FINAL;
  return r < 0 ? AF_CANCEL : 0;
}

/* One pass over the grid cells.  Returns the number of cells split,
 * AF_CANCEL or AF_OUT_OF_MEMORY. */
int AF_MeshRefineAll(AF_MESH *mesh) {
  int splits = 0;
  for (int i = 0; i < mesh->grid_count[0]; i++)
    for (int j = 0; j < mesh->grid_count[1]; j++) {
      const int r = AF_MeshRefineCell(mesh, &mesh->rows[i][j]);
      if (r < 0) return r;
      splits += r;
    }
  return splits;
}

/* One pass over the pool cells created since the previous pass, in the
 * order of creation; cells created during this pass wait for the next.
 * Returns the number of cells split, AF_CANCEL or AF_OUT_OF_MEMORY. */
int AF_MeshRefinePass(AF_MESH *mesh) {
  AF_MESH_CELL_BLOCK *b = mesh->pass_block ? mesh->pass_block : mesh->pool_first;
  int slot = mesh->pass_block ? mesh->pass_next : 0;
  AF_MESH_CELL_BLOCK *end_block = mesh->pool_last;
  const int end_slot = end_block ? end_block->used : 0;
  int splits = 0;
  while (b) {
    const int stop = b == end_block ? end_slot : b->used;
    for (; slot < stop; slot++) {
      const int r = AF_MeshRefineCell(mesh, &b->cell[slot]);
      if (r < 0) return r;
      splits += r;
    }
    if (b == end_block) break;
    b = b->next;
    slot = 0;
  }
  mesh->pass_block = end_block;
  mesh->pass_next = end_slot;
  return splits;
}

/* ------------------------------------------------------------------------
 * Seams
 * ------------------------------------------------------------------------ */

static AF_MESH_CELL *DescendSW(AF_MESH_CELL *c) {
  while (c->child[0]) c = c->child[AF_MESH_SW];
  return c;
}

/* Walks one border of a closed direction (dir 0: the west border, looking
 * across the u seam; dir 1: the south border, across the v seam) and splits
 * leaves until each matches the cell across the seam.  Returns the number
 * of splits or AF_OUT_OF_MEMORY. */
static int BalanceSeam(AF_MESH *m, int dir) {
  const int across = dir == 0 ? AF_MESH_W : AF_MESH_S;
  const int along = dir == 0 ? AF_MESH_N : AF_MESH_E;
  int splits = 0;
  AF_MESH_CELL *cell = &m->rows[0][0];
  while (cell) {
    AF_MESH_CELL *leaf = DescendSW(cell);
    AF_MESH_CELL *nb = leaf->neighbour[across];
    AF_MESH_CELL *target = NULL;
    if (nb && nb->child[0])
      target = leaf;
    else if (!nb && leaf->parent && leaf->parent->neighbour[across] &&
             !leaf->parent->neighbour[across]->child[0])
      target = leaf->parent->neighbour[across];
    if (target) {
      const int r = AF_MeshSplitCell(m, target);
      if (r < 0) return r;
      if (target->child[0]) {
        splits++;
        continue; /* look at the same place again */
      }
    }
    AF_MESH_CELL *next = leaf->neighbour[along];
    if (!next && leaf->parent) next = leaf->parent->neighbour[along];
    if (!next) break;
    const int meets = dir == 0 ? AF_CellV0(m, next) == AF_CellV1(m, leaf)
                               : AF_CellU0(m, next) == AF_CellU1(m, leaf);
    cell = meets ? next : NULL;
  }
  return splits;
}

/* Splits seam leaves until the leaves on both sides of every closed seam
 * match one to one, so that no cell takes a midpoint from across the seam.
 * Returns 0 or AF_OUT_OF_MEMORY. */
int AF_MeshBalanceSeams(AF_MESH *mesh) {
  for (;;) {
    int splits = 0;
    for (int d = 0; d < 2; d++) {
      if (mesh->closed[d] <= 0) continue;
      const int r = BalanceSeam(mesh, d);
      if (r < 0) return r;
      splits += r;
    }
    /* A split on one side may rebalance a leaf already passed. */
    if (!splits) return 0;
  }
}

/* ------------------------------------------------------------------------
 * The default split test
 * ------------------------------------------------------------------------ */

static void Sub3(const double *a, const double *b, double *out) {
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
  out[2] = a[2] - b[2];
}
static double Dot3(const double *a, const double *b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
static double CrossDot3(const double *a, const double *b, const double *s) {
  return (a[1] * b[2] - a[2] * b[1]) * s[0] + (a[2] * b[0] - a[0] * b[2]) * s[1] +
         (a[0] * b[1] - a[1] * b[0]) * s[2];
}

/* The triangle shapes of every cell layout (quads split either way, the
 * fans around split neighbours' midpoints, the corner layouts), as their
 * three edge vectors in half-cell units. */
static const signed char kLayoutShapes[22][3][2] = {
    {{0, 1}, {1, -2}, {1, -1}}, {{0, 1}, {1, -1}, {1, 0}},  {{0, 1}, {1, 0}, {1, 1}},
    {{0, 1}, {1, 1}, {1, 2}},   {{0, 1}, {2, -2}, {2, -1}}, {{0, 1}, {2, -1}, {2, 0}},
    {{0, 1}, {2, 0}, {2, 1}},   {{0, 1}, {2, 1}, {2, 2}},   {{0, 2}, {1, -2}, {1, 0}},
    {{0, 2}, {1, -1}, {1, 1}},  {{0, 2}, {1, 0}, {1, 2}},   {{0, 2}, {2, -2}, {2, 0}},
    {{0, 2}, {2, -1}, {2, 1}},  {{0, 2}, {2, 0}, {2, 2}},   {{1, -2}, {1, 0}, {2, -2}},
    {{1, -2}, {1, 1}, {2, -1}}, {{1, -2}, {1, 2}, {2, 0}},  {{1, -1}, {1, 0}, {2, -1}},
    {{1, -1}, {1, 1}, {2, 0}},  {{1, -1}, {1, 2}, {2, 1}},  {{1, 0}, {1, 1}, {2, 1}},
    {{1, 0}, {1, 2}, {2, 2}},
};
/* The deviation of linear interpolation at a triangle's centroid is 4/9 of
 * the sum of its edges' midpoint deviations (for a quadratic surface). */
static const double kCentroidShare = 4.0 / 9.0;

/* The cell is drawn as two triangles, or as a fan around the midpoints of
 * finer neighbours, and the surface can stand off those triangles' inner
 * edges and centres while every side is straight (twist, a saddle).  The
 * normal deviations of the side midpoints (dev, per side E, N, W, S) and of
 * the centre from both diagonals give a quadratic model of the surface over
 * the cell, from which the deviation of every edge and every centroid of
 * every layout follows.  True when one exceeds the height tolerance, or an
 * edge's deviation exceeds the relative tolerance of its length. */
static int InteriorDeviates(AF_MESH *mesh, const AF_MESH_CELL *cell, double P[4][3],
                            const double S[3], double dev[4][3], double umid, double vmid,
                            int quadrant) {
  (void)cell;
  double n[3] = {S[0], S[1], S[2]};
  double nl = sqrt(Dot3(n, n));
  if (nl == 0.0) {
    double d02[3], d13[3];
    Sub3(P[0], P[2], d02);
    Sub3(P[1], P[3], d13);
    n[0] = d02[1] * d13[2] - d02[2] * d13[1];
    n[1] = d02[2] * d13[0] - d02[0] * d13[2];
    n[2] = d02[0] * d13[1] - d02[1] * d13[0];
    nl = sqrt(Dot3(n, n));
    if (nl == 0.0) return 0;
  }
  for (int d = 0; d < 3; d++) n[d] /= nl;
  double C[3] = {0, 0, 0}, Nc[3];
  mesh->evaluate(mesh->user_data, umid, vmid, quadrant, C, Nc);
  double d1 = 0, d2 = 0;
  for (int d = 0; d < 3; d++) {
    d1 += (C[d] - 0.5 * (P[0][d] + P[2][d])) * n[d];
    d2 += (C[d] - 0.5 * (P[1][d] + P[3][d])) * n[d];
  }
  const double sE = Dot3(dev[AF_MESH_E], n), sW = Dot3(dev[AF_MESH_W], n);
  const double sN = Dot3(dev[AF_MESH_N], n), sS = Dot3(dev[AF_MESH_S], n);
  const double a = fabs(sN) > fabs(sS) ? sN : sS; /* along u */
  const double c = fabs(sE) > fabs(sW) ? sE : sW; /* along v */
  const double b = 0.25 * (d1 - d2);
  /* Side vectors along u and v for the lengths of inner edges. */
  double U[3], V[3];
  for (int d = 0; d < 3; d++) {
    U[d] = 0.5 * (P[AF_MESH_NE][d] - P[AF_MESH_NW][d] + P[AF_MESH_SE][d] - P[AF_MESH_SW][d]);
    V[d] = 0.5 * (P[AF_MESH_NE][d] - P[AF_MESH_SE][d] + P[AF_MESH_NW][d] - P[AF_MESH_SW][d]);
  }
  const double tol2 = mesh->height_tol2, rel2 = mesh->rel_height_tol2;
  if (d1 * d1 > tol2 || d2 * d2 > tol2) return 1;
  if (d1 * d1 > rel2 * AF_DistanceSquared(3, P[0], P[2]) ||
      d2 * d2 > rel2 * AF_DistanceSquared(3, P[1], P[3]))
    return 1;
  for (const auto &shape : kLayoutShapes) {
    double sum = 0;
    for (const auto &e : shape) {
      const double i = 0.5 * e[0], j = 0.5 * e[1];
      const double q = a * i * i + 2 * b * i * j + c * j * j;
      if (q * q > tol2) return 1;
      double L[3];
      for (int d = 0; d < 3; d++) L[d] = i * U[d] + j * V[d];
      if (q * q > rel2 * Dot3(L, L)) return 1;
      sum += q;
    }
    const double centroid = kCentroidShare * sum;
    if (centroid * centroid > tol2) return 1;
  }
  return 0;
}

/* The default subdivision test.  Returns 1 when neighbouring corner normals
 * turn by more than the angle tolerance, 2 or 3 for a folded cell, 4 for a
 * grid cell with a side of zero length, 5 when a side's midpoint does not
 * project into the side's middle half, 6 when a side's midpoint deviates
 * too far (relative or absolute) or a side is too long, 7 when an inner
 * edge or the centre of a triangle the cell may be drawn with would deviate
 * too far, 0 otherwise.  user_data is not used. */
int AF_MeshSurfaceRefine(void *user_data, AF_MESH *mesh, AF_MESH_CELL *cell) {
  (void)user_data;
  double box[4], P[4][3], N[4][3];
  AF_MeshCellCorners(mesh, cell, box, P, N);
  for (int k = 0; k < 4; k++)
    if (Dot3(N[(k + 1) % 4], N[k]) < mesh->cos_tol) return 1;
  double S[3] = {0, 0, 0};
  for (int k = 0; k < 4; k++)
    for (int d = 0; d < 3; d++) S[d] += N[k][d];
  double D[4][3];
  for (int k = 0; k < 4; k++) Sub3(P[k], P[(k + 3) % 4], D[k]);
  for (int k = 1; k < 4; k++)
    if (CrossDot3(D[k - 1], D[k], S) < 0.0) return 2;
  if (CrossDot3(D[3], D[0], S) < 0.0) return 3;

  const int quadrant = cell->flags & AF_MESH_CELL_QUADRANT;
  int hang[4];
  AF_MeshCellHangingVertices(cell, hang);
  const double umid = 0.5 * (box[0] + box[1]), vmid = 0.5 * (box[2] + box[3]);
  const double side_u[4] = {box[1], umid, box[0], umid};
  const double side_v[4] = {vmid, box[3], vmid, box[2]};
  const int interior = mesh->height_tol2 < AF_UNSET_TOLERANCE2 || mesh->rel_height_tol2 < 1.0;
  double dev[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}; /* side midpoint - chord midpoint */
  for (int k = 0; k < 4; k++) {
    const int a = cell->corner[(k + 3) % 4], b = cell->corner[k];
    if (mesh->vtx[a].point == mesh->vtx[b].point) continue;
    const AF_MESH_CELL *nb = cell->neighbour[k];
    const int skip = nb && (nb->flags & AF_MESH_CELL_FINAL);
    if (skip && !interior) continue;
    double M[3] = {0, 0, 0}, Nm[3];
    if (hang[k] && mesh->vtx[hang[k]].point)
      memcpy(M, mesh->pt + 3 * (size_t)mesh->vtx[hang[k]].point, sizeof M);
    else
      mesh->evaluate(mesh->user_data, side_u[k], side_v[k], quadrant, M, Nm);
    for (int d = 0; d < 3; d++) dev[k][d] = M[d] - 0.5 * (P[k][d] + P[(k + 3) % 4][d]);
    if (skip) continue;
    double W[3];
    Sub3(M, P[k], W);
    const double L2 = Dot3(D[k], D[k]);
    if (L2 == 0.0) return cell->parent ? 0 : 4;
    const double t = -Dot3(D[k], W);
    if (t < kMidFootLow * L2 || t > kMidFootHigh * L2) return 5;
    const double h2 = Dot3(W, W) - t * t / L2;
    if (h2 > mesh->rel_height_tol2 * L2 || h2 > mesh->height_tol2 || L2 > mesh->length_tol2)
      return 6;
  }
  if (interior && InteriorDeviates(mesh, cell, P, S, dev, umid, vmid, quadrant)) return 7;
  return 0;
}

/* ------------------------------------------------------------------------
 * The mesher
 * ------------------------------------------------------------------------ */

static int CheckGrid(const double *g, int count) {
  for (int k = 0; k + 1 < count; k++)
    if (!(g[k] < g[k + 1])) return 0;
  return 1;
}

/* Links, vertices and evaluation of the grid (steps up to the seams). */
static int BuildGrid(AF_MESH *m, const AF_MESH_PARAMS *params) {
  const int nu = m->grid_count[0], nv = m->grid_count[1];
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      AF_MESH_CELL *c = &m->rows[i][j];
      if (i > 0) c->neighbour[AF_MESH_W] = &m->rows[i - 1][j];
      if (i < nu - 1) c->neighbour[AF_MESH_E] = &m->rows[i + 1][j];
      if (j > 0) c->neighbour[AF_MESH_S] = &m->rows[i][j - 1];
      if (j < nv - 1) c->neighbour[AF_MESH_N] = &m->rows[i][j + 1];
    }
  const long long cap = 2LL * (nu + 1) * (nv + 1) + 2;
  if (cap > INT_MAX ||
      AF_MeshGrowArray((void **)&m->vtx, &m->vtx_capacity, &m->vtx_count,
                       sizeof(AF_MESH_VERTEX), (nu + 1) * (nv + 1), (int)cap)) {
    AF_REPORT_NO_MEMORY(pMesh->vtx);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i <= nu; i++)
    for (int j = 0; j <= nv; j++) {
      const int vi = AF_MeshAddVertex(m, 0, 0, m->grid[0][i], m->grid[1][j]);
      if (vi < 0) return vi;
      if (i < nu && j < nv) m->rows[i][j].corner[AF_MESH_SW] = vi;
      if (i > 0 && j < nv) m->rows[i - 1][j].corner[AF_MESH_SE] = vi;
      if (i < nu && j > 0) m->rows[i][j - 1].corner[AF_MESH_NW] = vi;
      if (i > 0 && j > 0) m->rows[i - 1][j - 1].corner[AF_MESH_NE] = vi;
    }
  const int values[2] = {nu + 1, nv + 1};
  int r;
  if (params->evaluate_grid)
    r = params->evaluate_grid(m->user_data, values, m->grid, m, AF_MeshCornerVertex);
  else
    r = AF_MeshEvaluateGrid(m->user_data, values, m->grid, m);
  if (r == AF_OUT_OF_MEMORY) return r;
  /* A grid evaluator that skipped a point would leave holes in the faces;
   * such points are evaluated here. */
  for (int i = 0; i <= nu; i++)
    for (int j = 0; j <= nv; j++) {
      if (m->vtx[GridVertex(m, i, j)].point) continue;
      const int quadrant = i == nu ? (j == nv ? 3 : 2) : (j == nv ? 4 : 1);
      double P[3] = {0, 0, 0}, N[3] = {0, 0, 0};
      m->evaluate(m->user_data, m->grid[0][i], m->grid[1][j], quadrant, P, N);
      if ((r = AF_MeshCornerVertex(m, i, j, P, N))) return r;
    }
  return 0;
}

/* Shares the points of collapsed sides, closed seams and coinciding domain
 * corners. */
static void ShareGridPoints(AF_MESH *m, const AF_MESH_PARAMS *params) {
  const int nu = m->grid_count[0], nv = m->grid_count[1];
  AF_MESH_VERTEX *vx = m->vtx;
  const int first[4] = {m->rows[nu - 1][0].corner[AF_MESH_SE],
                        m->rows[0][nv - 1].corner[AF_MESH_NE],
                        m->rows[0][0].corner[AF_MESH_NW],
                        m->rows[0][0].corner[AF_MESH_SW]};
  for (int s = 0; s < 4; s++) {
    if (!params->singular[s]) continue;
    m->side_vertex[s] = first[s];
    const int point = vx[first[s]].point;
    if (s == AF_MESH_E || s == AF_MESH_W)
      for (int j = 0; j <= nv; j++) vx[GridVertex(m, s == AF_MESH_E ? nu : 0, j)].point = point;
    else
      for (int i = 0; i <= nu; i++) vx[GridVertex(m, i, s == AF_MESH_N ? nv : 0)].point = point;
  }
  if (m->closed[0] > 0) {
    for (int j = 0; j < nv; j++) {
      m->rows[nu - 1][j].neighbour[AF_MESH_E] = &m->rows[0][j];
      m->rows[0][j].neighbour[AF_MESH_W] = &m->rows[nu - 1][j];
    }
    for (int j = 0; j <= nv; j++) {
      vx[GridVertex(m, nu, j)].point = vx[GridVertex(m, 0, j)].point;
      if (m->closed[0] == 2) vx[GridVertex(m, nu, j)].normal = vx[GridVertex(m, 0, j)].normal;
    }
  }
  if (m->closed[1] > 0) {
    for (int i = 0; i < nu; i++) {
      m->rows[i][nv - 1].neighbour[AF_MESH_N] = &m->rows[i][0];
      m->rows[i][0].neighbour[AF_MESH_S] = &m->rows[i][nv - 1];
    }
    for (int i = 0; i <= nu; i++) {
      vx[GridVertex(m, i, nv)].point = vx[GridVertex(m, i, 0)].point;
      if (m->closed[1] == 2) vx[GridVertex(m, i, nv)].normal = vx[GridVertex(m, i, 0)].normal;
    }
  }
  const int corner[4] = {GridVertex(m, nu, nv), GridVertex(m, 0, nv),
                         GridVertex(m, 0, 0), GridVertex(m, nu, 0)};
  for (int k = 0; k < 4; k++) {
    AF_MESH_VERTEX *a = &vx[corner[k]], *b = &vx[corner[(k + 1) % 4]];
    if (a->point != b->point &&
        AF_PointsNearlyEqual(3, m->pt + 3 * (size_t)a->point, m->pt + 3 * (size_t)b->point))
      b->point = a->point;
  }
}

/* Builds and refines the mesh of a surface given by callbacks and stores it
 * in *ppMesh; from then on the mesh owns user_data (released through
 * free_user_data).  A closed direction with a single grid cell gets its
 * middle grid line added, so that a seam always joins two distinct cells.
 * Returns 0; AF_ILLEGAL_INPUT for missing or non-increasing grids or a
 * missing evaluator; AF_OUT_OF_MEMORY when the mesh could not be built
 * (*ppMesh is then null and user_data is not released).  A cancel from the
 * subdivision callback only ends the refinement. */
int AF_MeshSurface(const AF_MESH_PARAMS *params, AF_MESH **ppMesh) {
  AF_ElapsedSeconds();
  AF_CHECK(!(!params || !ppMesh));
  *ppMesh = NULL;
  AF_CHECK(!(params->grid_count[0] < 2 || params->grid_count[1] < 2 || !params->grid[0] || !params->grid[1] || !params->evaluate));
  AF_CHECK(CheckGrid(params->grid[0], params->grid_count[0]) && CheckGrid(params->grid[1], params->grid_count[1]));
  const int pass_limit = params->pass_limit < 1 ? kDefaultPassLimit : params->pass_limit;
  const int cell_limit = params->cell_limit < 1 ? kDefaultCellLimit : params->cell_limit;
  int n[2];
  int split_seam[2];
  for (int d = 0; d < 2; d++) {
    n[d] = params->grid_count[d] - 1;
    split_seam[d] = params->closed[d] > 0 && n[d] == 1;
    if (split_seam[d]) n[d] = 2;
  }
  const size_t cells = (size_t)n[0] * (size_t)n[1];
  if (cells > (size_t)INT_MAX / 4) {
    AF_REPORT_NO_MEMORY(pMesh);
    return AF_OUT_OF_MEMORY;
  }
  const size_t bytes =
      sizeof(AF_MESH) + (size_t)n[0] * sizeof(AF_MESH_CELL *) + cells * sizeof(AF_MESH_CELL);
  AF_MESH *m = (AF_MESH *)AF_MeshCalloc(1, bytes);
  if (!m) {
    AF_REPORT_NO_MEMORY(pMesh);
    return AF_OUT_OF_MEMORY;
  }
  m->grid_count[0] = n[0];
  m->grid_count[1] = n[1];
  m->rows = (AF_MESH_CELL **)(m + 1);
  AF_MESH_CELL *grid_cells = (AF_MESH_CELL *)(m->rows + n[0]);
  for (int i = 0; i < n[0]; i++) m->rows[i] = grid_cells + (size_t)i * n[1];
  m->prepare_time = params->prepare_time;
  m->user_data = params->user_data;
  m->evaluate = params->evaluate;
  m->free_user_data = params->free_user_data;
  m->leaf_count = (int)cells;
  const double c = params->cos_tol, rh = params->rel_height_tol;
  m->cos_tol = (0.0 < c && c < 1.0) ? c : kUnsetCos;
  m->rel_height_tol2 = (0.0 < rh && rh < 1.0) ? rh * rh : 1.0;
  const double lt = params->length_tol, ht = params->height_tol;
  m->length_tol2 = (0.0 < lt && lt < kUnsetLengthBound) ? lt * lt : AF_UNSET_TOLERANCE2;
  m->height_tol2 = (0.0 < ht && ht < kUnsetLengthBound) ? ht * ht : AF_UNSET_TOLERANCE2;
  m->subdivide = params->subdivide ? params->subdivide : AF_MeshSurfaceRefine;
  m->closed[0] = params->closed[0];
  m->closed[1] = params->closed[1];

  int r = 0;
  for (int d = 0; d < 2 && !r; d++) {
    m->grid[d] = (double *)AF_MeshMalloc(((size_t)n[d] + 1) * sizeof(double));
    if (!m->grid[d]) {
      AF_REPORT_NO_MEMORY(pMesh->grid);
      r = AF_OUT_OF_MEMORY;
    } else if (split_seam[d]) {
      const double *g = params->grid[d];
      m->grid[d][0] = g[0];
      m->grid[d][1] = 0.5 * (g[0] + g[1]);
      m->grid[d][2] = g[1];
    } else {
      memcpy(m->grid[d], params->grid[d], ((size_t)n[d] + 1) * sizeof(double));
    }
  }
  if (!r) r = BuildGrid(m, params);
  if (!r) {
    ShareGridPoints(m, params);
    m->grid_time = AF_ElapsedSeconds();
    if (pass_limit > 1 && m->leaf_count < cell_limit) {
      int level = 2;
      r = AF_MeshRefineAll(m);
      while (r > 0 && level < pass_limit && m->leaf_count < cell_limit) {
        level++;
        r = AF_MeshRefinePass(m);
      }
      if (r == AF_CANCEL || r > 0) r = 0;
    }
  }
  if (!r) r = AF_MeshBalanceSeams(m);
  if (r) {
    /* The caller keeps its user data when no mesh comes back. */
    m->free_user_data = NULL;
    AF_DestroyMesh(&m);
    return r;
  }
  if (params->no_clean) m->cleaned = 1;
  *ppMesh = m;
  m->refine_time = AF_ElapsedSeconds();
  m->split_count = m->leaf_count - (int)cells;
  return 0;
}

/* ------------------------------------------------------------------------
 * Curves to polylines
 * ------------------------------------------------------------------------ */

/* Bezier buffer sizes tried in turn, in points. */
static const int kBezierBufferPoints[3] = {512, 256, 128};
static const int kPolylineDepthLimit = 6;
static const int kPolylinePointLimit = 2147483647;
/* Evenness ratios from 1 up to this act as this. */
static const double kLeastRatio = 1.4142135623730951;
/* A piece's midpoint must project into the middle half of its chord. */
static const double kMidShare = 0.25;

static double SegmentLength2Of(const AF_POLYLINE *p, int i) {
  if (!p->P || i + 1 >= p->count) return 0.0;
  return AF_DistanceSquared(p->dim, p->P + (size_t)i * p->dim, p->P + (size_t)(i + 1) * p->dim);
}

static void Unit3(const double *v, double *u) {
  const double l = sqrt(Dot3(v, v));
  for (int d = 0; d < 3; d++) u[d] = l > 0.0 ? v[d] / l : 0.0;
}

/* Appends (t, P, T) with the polyline's dim of the three coordinates. */
static int AppendPoint(AF_POLYLINE *p, double t, const double *P, const double *T) {
  return AF_AppendPolylinePoint(&t, P, T, p);
}

static int IsZero4(const double *b) { return b[0] == 0.0 && b[1] == 0.0 && b[2] == 0.0 && b[3] == 0.0; }

/* Halves the span of n homogeneous points at src into dst .. dst+2n-2 by de
 * Casteljau: the left half at dst .. dst+n-1, the right half from dst+n-1. */
static int HalveBezier(double (*B)[4], int n, int src, int dst) {
  AF_ScratchArray<double, 4 * 32> q(4 * (size_t)n);
  if (!q.ok()) {
    AF_REPORT_NO_MEMORY(halving scratch);
    return AF_OUT_OF_MEMORY;
  }
  double *Q = q.data();
  memcpy(Q, B[src], 4 * (size_t)n * sizeof(double));
  for (int d = 0; d < 4; d++) B[dst][d] = Q[d];
  for (int d = 0; d < 4; d++) B[dst + 2 * n - 2][d] = Q[4 * (n - 1) + d];
  for (int level = 1; level < n; level++) {
    for (int i = 0; i < n - level; i++)
      for (int d = 0; d < 4; d++) Q[4 * i + d] = 0.5 * (Q[4 * i + d] + Q[4 * (i + 1) + d]);
    for (int d = 0; d < 4; d++) {
      B[dst + level][d] = Q[d];
      B[dst + 2 * n - 2 - level][d] = Q[4 * (n - 1 - level) + d];
    }
  }
  return 0;
}

/* Halves the Bezier piece recursively until it is flat enough for the
 * tolerances, appending each accepted piece's end point.  Returns 0, or a
 * failure of an append. */
int AF_SubdivideBezierToPolyline(double ta, double tb, const double *Pa, const double *Pb,
                                 const double *Ta, const double *Tb, AF_POLYLINE_WORK *pMB,
                                 int order, int depth, int src, int dst) {
  const int n = order;
  double (*B)[4] = pMB->B;
  int r = HalveBezier(B, n, src, dst);
  if (r) return r;
  const double *Mh = B[dst + n - 1], *prev = B[dst + n - 2], *next = B[dst + n];
  const double tm = 0.5 * (ta + tb);
  double T[3], M[3], dir[3];
  for (int d = 0; d < 3; d++) dir[d] = prev[3] * next[d] - next[3] * prev[d];
  Unit3(dir, T);
  for (int d = 0; d < 3; d++) M[d] = Mh[3] != 0.0 ? Mh[d] / Mh[3] : 0.5 * (Pa[d] + Pb[d]);
  double D[3], E[3];
  for (int d = 0; d < 3; d++) {
    D[d] = Pb[d] - Pa[d];
    E[d] = M[d] - 0.5 * (Pa[d] + Pb[d]);
  }
  const double L2 = Dot3(D, D), ED = Dot3(E, D);
  int accept = pMB->polyline->count >= pMB->point_limit;
  if (!accept) {
    const double h2 = L2 > 0.0 ? Dot3(E, E) - ED * ED / L2 : 0.0;
    accept = 0.0 < L2 && L2 < pMB->length_tol2 && Mh[3] > 0.0 && Dot3(Ta, Tb) >= pMB->cos_tol &&
             Dot3(Ta, T) >= pMB->cos_tol && Dot3(Tb, T) >= pMB->cos_tol && fabs(ED) <= kMidShare * L2 &&
             h2 <= pMB->height_tol2 && h2 <= pMB->rel_tol2 * L2;
    if (accept && depth == 0) {
      /* The whole control polygon must run along the chord, in order. */
      double last_s = 0.0;
      for (int i = dst + 1; i <= dst + 2 * n - 3 && accept; i++) {
        if (!(B[i][3] > 0.0)) {
          accept = 0;
          break;
        }
        double X[3], W[3];
        for (int d = 0; d < 3; d++) X[d] = B[i][d] / B[i][3], W[d] = X[d] - Pa[d];
        const double s = Dot3(W, D);
        const double x2 = Dot3(W, W) - s * s / L2;
        if (s < last_s || s > L2 || x2 > pMB->height_tol2 || x2 > pMB->rel_tol2 * L2) accept = 0;
        last_s = s;
      }
    }
  }
  if (!accept) {
    if (pMB->Blength < dst + 4 * n - 1 || depth >= pMB->depth_limit) {
      if ((r = AppendPoint(pMB->polyline, tm, M, T))) return r;
    } else {
      const int deeper = dst + 2 * n - 1;
      r = AF_SubdivideBezierToPolyline(ta, tm, Pa, M, Ta, T, pMB, n, depth + 1, dst, deeper);
      if (!r) r = AF_SubdivideBezierToPolyline(tm, tb, M, Pb, T, Tb, pMB, n, depth + 1, dst + n - 1, deeper);
      return r;
    }
  }
  return AppendPoint(pMB->polyline, tb, Pb, Tb);
}

/* Appends the polyline of the Bezier span at the start of the work
 * record's buffer over [ta, tb].  A span whose first or last homogeneous
 * point is zero is taken as the span of one order lower.  Returns 0 or
 * AF_ILLEGAL_INPUT (order below 2, a buffer too short, an end weight not
 * positive). */
int AF_BezierSpanToPolyline(int order, double ta, double tb, int include_start, AF_POLYLINE_WORK *pMB) {
  AF_CHECK(!(order < 2 || 3*order > pMB->Blength));
  double (*B)[4] = pMB->B;
  while (IsZero4(B[0]) && order >= 2) {
    for (int j = 0; j <= order - 2; j++)
      for (int d = 0; d < 4; d++) B[j][d] = B[j + 1][d] * order / (j + 1);
    order--;
  }
  while (IsZero4(B[order - 1]) && order >= 2) {
    for (int i = 0; i <= order - 2; i++)
      for (int d = 0; d < 4; d++) B[i][d] = B[i][d] * order / (order - 1 - i);
    order--;
  }
  AF_CHECK(!(order < 2));
  if (B[0][3] < 0.0 && B[order - 1][3] < 0.0)
    for (int i = 0; i < order; i++)
      for (int d = 0; d < 4; d++) B[i][d] = -B[i][d];
  AF_CHECK(!(B[0][3] <= 0.0 || B[order-1][3] <= 0.0));
  const int n = order;
  double Pa[3], Pb[3], Ta[3], Tb[3], v[3];
  for (int d = 0; d < 3; d++) Pa[d] = B[0][d] / B[0][3], Pb[d] = B[n - 1][d] / B[n - 1][3];
  if (n == 2) {
    for (int d = 0; d < 3; d++) v[d] = Pb[d] - Pa[d];
    Unit3(v, Ta);
    memcpy(Tb, Ta, sizeof Tb);
  } else {
    for (int d = 0; d < 3; d++) v[d] = B[1][3] != 0.0 ? B[1][d] / B[1][3] - Pa[d] : B[1][d];
    Unit3(v, Ta);
    for (int d = 0; d < 3; d++) v[d] = B[n - 2][3] != 0.0 ? Pb[d] - B[n - 2][d] / B[n - 2][3] : -B[n - 2][d];
    Unit3(v, Tb);
  }
  AF_POLYLINE *out = pMB->polyline;
  int r = 0;
  if (include_start && (r = AppendPoint(out, ta, Pa, Ta))) return r;
  if (n == 2) {
    for (int d = 0; d < 3; d++) v[d] = Pb[d] - Pa[d];
    const double chord2 = Dot3(v, v);
    if (chord2 > pMB->length_tol2) {
      const int k = (int)ceil(sqrt(chord2 / pMB->length_tol2));
      for (int i = 1; i < k && !r; i++) {
        const double f = (double)i / k;
        double P[3];
        for (int d = 0; d < 3; d++) P[d] = Pa[d] + f * v[d];
        r = AppendPoint(out, ta + f * (tb - ta), P, Tb);
      }
    }
    return r ? r : AppendPoint(out, tb, Pb, Tb);
  }
  return AF_SubdivideBezierToPolyline(ta, tb, Pa, Pb, Ta, Tb, pMB, n, 0, 0, n);
}

/* The range [t0, t1] when it is increasing and inside the curve's domain,
 * else the whole domain. */
static void CurveRange(const AF_NURB *pNurb, double t0, double t1, double *lo, double *hi) {
  double a, b;
  AF_GetNurbDomain(pNurb, &a, &b);
  if (a <= t0 && t0 < t1 && t1 <= b) {
    *lo = t0;
    *hi = t1;
  } else {
    *lo = a;
    *hi = b;
  }
}

/* Shared by the curve sampling here and the NURBS grid of Mesh.cpp. */
int AF_MeshArcLengthParameters(const AF_NURB *curve, double lo, double hi, int n, double *t) {
  AF_ScratchArray<double, 64> s((size_t)n + 1);
  if (!s.ok()) {
    AF_REPORT_NO_MEMORY(fractions);
    return AF_OUT_OF_MEMORY;
  }
  for (int k = 0; k < n; k++) s[k] = (double)k / n;
  s[n] = 1.0;
  double tol = 0.05 / (n + 1);
  if (tol < 1e-5) tol = 1e-5;
  if (tol > 0.01) tol = 0.01;
  const int r = AF_ArcLengthPointsOnNurb(curve, lo, hi, n + 1, s.data(), tol, t, NULL);
  if (r == AF_OUT_OF_MEMORY) return r;
  int rising = r >= 0 && t[0] == lo && t[n] == hi;
  for (int k = 0; k < n && rising; k++) rising = t[k] < t[k + 1];
  if (!rising) {
    /* An unusable placement would leave garbage: fall back to even steps. */
    for (int k = 0; k < n; k++) t[k] = lo + (hi - lo) * k / n;
    t[n] = hi;
  }
  return 0;
}

static int AppendCurvePoint(const AF_NURB *pNurb, int *hint, double t, AF_POLYLINE *p) {
  double P[3] = {0, 0, 0}, T[3] = {0, 0, 0};
  const int span = AF_EvNurbUnitTangent(pNurb, *hint, t, 1, P, T);
  if (span >= 0) *hint = span;
  return AF_AppendPolylinePoint(&t, P, T, p);
}

/* Appends the curve sampled at count x sub equal arc-length steps over the
 * range; with sub of 2 or more each group of sub steps is simplified by the
 * tolerances.  Returns 0, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_NurbToPolylineByArcLength(const AF_NURB *pNurb, double t0, double t1, int include_start, int count,
                                 int sub, double angle, double rel_height, double height, double max_length,
                                 AF_POLYLINE *pPolyline) {
  AF_CHECK(!(!pPolyline || pPolyline->dim < 0 || pPolyline->count < 0));
  AF_CHECK_NURB(pNurb);
  AF_CHECK(!(count < 1 || sub < 1 || (long long)count * sub > kPolylinePointLimit - 1));
  if (pPolyline->count == 0) pPolyline->dim = pNurb->dim;
  double lo, hi;
  CurveRange(pNurb, t0, t1, &lo, &hi);
  const int N = count * sub;
  double *t = (double *)AF_MeshMalloc(((size_t)N + 1) * sizeof(double));
  if (!t) {
    AF_REPORT_NO_MEMORY(t);
    return AF_OUT_OF_MEMORY;
  }
  int r = AF_MeshArcLengthParameters(pNurb, lo, hi, N, t);
  int hint = 0;
  if (!r && sub < 2) {
    if (include_start) r = AppendCurvePoint(pNurb, &hint, t[0], pPolyline);
    for (int k = 1; k <= N && !r; k++)
      if (t[k] > t[k - 1]) r = AppendCurvePoint(pNurb, &hint, t[k], pPolyline);
  } else {
    for (int g = 0; g < count && !r; g++) {
      AF_POLYLINE group;
      AF_InitPolyline(pNurb->dim, &group);
      for (int k = g * sub; k <= g * sub + sub && !r; k++) r = AppendCurvePoint(pNurb, &hint, t[k], &group);
      if (!r) {
        AF_SimplifyPolyline(angle, rel_height, height, max_length, 0, group.count, &group);
        r = AF_AppendPolyline(pPolyline, &group, (g == 0 && include_start) ? 0 : 1);
      }
      AF_FreePolyline(&group);
    }
  }
  free(t);
  return r;
}

/* Appends the polyline of a curve (dim 1 to 3) within the tolerances:
 * every Bezier span halved until flat enough, points across span joints
 * removed when the tolerances allow, and optionally resampled at even arc
 * length (count at least 1, or an evenness ratio of 1 or more that the
 * segments miss).  Returns 0 or the arc-length sampling's result;
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY when no Bezier buffer could be
 * allocated. */
int AF_NurbToPolyline(const AF_NURB *pNurb, double t0, double t1, int include_start, int count, int sub,
                      double angle, double rel_height, double ratio, double height, double max_length,
                      AF_POLYLINE *pPolyline) {
  AF_CHECK(!(!pPolyline || pPolyline->dim < 0 || pPolyline->count < 0));
  AF_CHECK_NURB(pNurb);
  AF_CHECK(!(pPolyline->dim > 0 && pPolyline->dim != pNurb->dim));
  AF_CHECK(!(pNurb->dim > 3));
  pPolyline->dim = pNurb->dim;
  if (count >= 1)
    return AF_NurbToPolylineByArcLength(pNurb, t0, t1, include_start, count, sub > 1 ? sub : 1, angle,
                                        rel_height, height, max_length, pPolyline);
  AF_POLYLINE_WORK MB;
  memset(&MB, 0, sizeof MB);
  for (int k = 0; k < 3 && !MB.B; k++) {
    MB.B = (double (*)[4])AF_MeshMalloc((size_t)kBezierBufferPoints[k] * 4 * sizeof(double));
    MB.Blength = kBezierBufferPoints[k];
  }
  if (!MB.B) {
    AF_REPORT_NO_MEMORY(MB.B);
    return AF_OUT_OF_MEMORY;
  }
  MB.cos_tol = (0.0 < angle && angle < AF_PI) ? cos(angle) : 0.0;
  MB.rel_tol2 = rel_height > 0.0 ? rel_height * rel_height : AF_UNSET_TOLERANCE2;
  MB.height_tol2 = height > 0.0 ? height * height : AF_UNSET_TOLERANCE2;
  MB.length_tol2 = max_length > 0.0 ? max_length * max_length : AF_UNSET_TOLERANCE2;
  MB.depth_limit = kPolylineDepthLimit;
  MB.point_limit = kPolylinePointLimit;
  MB.polyline = pPolyline;
  double lo, hi;
  CurveRange(pNurb, t0, t1, &lo, &hi);
  const int order = pNurb->order, dim = pNurb->dim, cvdim = dim + pNurb->is_rat;
  const double *knot = pNurb->knot;
  const int old = pPolyline->count;
  int first = 1, result = 0;
  for (int i = 0; i <= pNurb->cv_count - order; i++) {
    const double ks = knot[order - 2 + i], ke = knot[order - 1 + i];
    const double eps = (ke - ks) * AF_SQRT_EPSILON;
    if (ks + eps >= hi) break;
    if (!(ke > ks) || ke - eps <= lo) continue;
    for (int j = 0; j < order; j++) {
      const double *c = pNurb->cv + (size_t)(i + j) * cvdim;
      for (int d = 0; d < 3; d++) MB.B[j][d] = d < dim ? c[d] : 0.0;
      MB.B[j][3] = pNurb->is_rat ? c[dim] : 1.0;
    }
    const double sa = ks > lo ? ks : lo, sb = ke < hi ? ke : hi;
    if (AF_ConvertSpanToBezier(4, order, &MB.B[0][0], knot + i, sa, sb)) continue;
    const int r = AF_BezierSpanToPolyline(order, sa, sb, first && include_start, &MB);
    first = 0;
    if (r == AF_OUT_OF_MEMORY) {
      result = r;
      break;
    }
  }
  if (!result && pPolyline->count > old && order < pNurb->cv_count)
    AF_SimplifyPolyline(angle, rel_height, height, max_length, old, pPolyline->count, pPolyline);
  if (!result && ratio >= 1.0 && pPolyline->count > old) {
    const double r = ratio > kLeastRatio ? ratio : kLeastRatio;
    int shortest, longest;
    AF_PolylineExtremeSegments(pPolyline, &shortest, &longest);
    const double dmin = sqrt(SegmentLength2Of(pPolyline, shortest));
    const double dmax = sqrt(SegmentLength2Of(pPolyline, longest));
    if (dmin > 0.0 && dmin * r < dmax) {
      /* This curve's part of the polyline, from the point it joins. */
      const int from = (old > 0 && !include_start) ? old - 1 : old;
      double L = 0.0;
      if (pPolyline->count - from >= 2)
        AF_LengthPolygon(dim, 0, pPolyline->count - from, pPolyline->P + (size_t)from * dim, dim, &L);
      const double x = r >= 2.0 ? dmin * r : dmin;
      pPolyline->count = old;
      const double steps = ceil(L / x);
      const int n = steps < 1.0 ? 1 : steps > 1e6 ? 1000000 : (int)steps;
      result = AF_NurbToPolylineByArcLength(pNurb, lo, hi, include_start, n, (int)floor(r), angle, rel_height,
                                            height, max_length, pPolyline);
    }
  }
  free(MB.B);
  AF_ShrinkPolyline(pPolyline);
  return result;
}
