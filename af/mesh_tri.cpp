/* mesh_tri.cpp: turning a parameter-space mesh into faces: the plain quads
 * and fans of the cells wholly inside the trim, then the front fill that
 * grows one triangle on every edge side still without a face, with the apex
 * chosen by the largest angle among nearby front vertices; compaction of a
 * finished mesh; and the stand-alone triangulation of a planar polygon. */
#include <math.h>
#include <string.h>

#include "mesh_internal.h"

/* Relative slack of an apex candidate's projection onto the edge line. */
static const double kProjectionSlack = AF_SQRT_EPSILON;
/* Residue allowance of the 2D side test over the largest residue of points
 * built on the line. */
static const double kLineResidueFactor = 1.01;
/* Cancel polls during the front fill: every this many edges. */
static const int kCancelPollEdges = 256;
/* Depth of the spatial index of the front edges. */
static const int kIndexDepth = 24;

/* ------------------------------------------------------------------------
 * 2D lines and angles
 * ------------------------------------------------------------------------ */

static double Residue(const AF_LINE_2D *l, double x, double y) {
  return fabs(l->a * x + l->b * y + l->c);
}

/* Returns 0. */
int AF_LineThrough2Points2d(const double *P0, const double *P1, AF_LINE_2D *line) {
  const double x0 = P0[0], y0 = P0[1], x1 = P1[0], y1 = P1[1];
  line->a = y0 - y1;
  line->b = x1 - x0;
  line->c = x0 * y1 - x1 * y0;
  double tol = Residue(line, x0, y0);
  const double pts[5][2] = {{x1, y1},
                            {(x0 + 2 * x1) / 3, (y0 + 2 * y1) / 3},
                            {(2 * x0 + x1) / 3, (2 * y0 + y1) / 3},
                            {100 * x0 - 99 * x1, 100 * y0 - 99 * y1},
                            {100 * x1 - 99 * x0, 100 * y1 - 99 * y0}};
  for (const auto &p : pts) {
    const double r = Residue(line, p[0], p[1]);
    if (r > tol) tol = r;
  }
  line->tol = kLineResidueFactor * tol;
  return 0;
}

/* +1 left of the line's direction, -1 right, 0 on it within its residue. */
int AF_SideOfLine2d(const double *P, const AF_LINE_2D *line) {
  const double d = line->a * P[0] + line->b * P[1] + line->c;
  return d > line->tol ? 1 : d < -line->tol ? -1 : 0;
}

/* Length of a 2D vector without overflow or underflow. */
static double SafeLength2(double x, double y) {
  const double ax = fabs(x), ay = fabs(y), m = ax > ay ? ax : ay;
  if (m == 0.0) return 0.0;
  const double sx = x / m, sy = y / m;
  return m * sqrt(sx * sx + sy * sy);
}

/* Cosine of the angle at V between P1 and P2; 3.0 when P1 is V, 4.0 when
 * P2 is V. */
double AF_CosAngle2d(const double *P1, const double *P2, const double *V) {
  const double x1 = P1[0] - V[0], y1 = P1[1] - V[1], x2 = P2[0] - V[0], y2 = P2[1] - V[1];
  const double l1 = SafeLength2(x1, y1), l2 = SafeLength2(x2, y2);
  if (l1 == 0.0) return 3.0;
  if (l2 == 0.0) return 4.0;
  return (x1 / l1) * (x2 / l2) + (y1 / l1) * (y2 / l2);
}

static inline void UV(const AF_MESH *m, int vertex, double out[2]) {
  out[0] = m->vtx[vertex].u;
  out[1] = m->vtx[vertex].v;
}

static int SideOfVertex(const AF_MESH *m, int vertex, const AF_LINE_2D *line) {
  double p[2];
  UV(m, vertex, p);
  return AF_SideOfLine2d(p, line);
}

static void LineOfVertices(const AF_MESH *m, int a, int b, AF_LINE_2D *line) {
  double p[2], q[2];
  UV(m, a, p);
  UV(m, b, q);
  AF_LineThrough2Points2d(p, q, line);
}

/* ------------------------------------------------------------------------
 * Edges and faces
 * ------------------------------------------------------------------------ */

/* The edge from va to vb (flip 0), else from vb to va (flip 1), else a new
 * edge from va to vb (flip 0).  Returns the edge, or AF_OUT_OF_MEMORY. */
int AF_MeshGetEdge(AF_MESH *pMesh, int va, int vb, int *flip) {
  int e = AF_MeshFindEdge(pMesh, va, vb);
  if (e) {
    *flip = 0;
    return e;
  }
  e = AF_MeshFindEdge(pMesh, vb, va);
  if (e) {
    *flip = 1;
    return e;
  }
  *flip = 0;
  return AF_MeshAddEdge(pMesh, va, vb);
}

/* Adds the face through vertices v[0..n-1] (n 3 or 4, counter-clockwise
 * in (u, v)).  Returns the face index, 0 when a corner has no point, or
 * AF_OUT_OF_MEMORY. */
static int AddPolygon(AF_MESH *m, int n, const int *v) {
  int e[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0};
  for (int k = 0; k < n; k++) {
    e[k] = AF_MeshGetEdge(m, v[k], v[(k + 1) % n], &d[k]);
    if (e[k] < 0) return e[k];
  }
  return AF_MeshAddFace(m, e[0], e[1], e[2], n == 4 ? e[3] : 0, d[0], d[1], d[2], d[3]);
}

static int Tri(AF_MESH *m, int a, int b, int c) {
  const int v[3] = {a, b, c};
  const int r = AddPolygon(m, 3, v);
  return r < 0 ? r : 0;
}

static int Quad(AF_MESH *m, int a, int b, int c, int d) {
  const int v[4] = {a, b, c, d};
  const int r = AddPolygon(m, 4, v);
  return r < 0 ? r : 0;
}

static const int kCornerBits[4] = {AF_MESH_CELL_CORNER_NE, AF_MESH_CELL_CORNER_NW,
                                   AF_MESH_CELL_CORNER_SW, AF_MESH_CELL_CORNER_SE};

/* The faces of one leaf that carries no culling mark: a quad, or a fan
 * around the midpoints of split neighbours' sides; a cell with a corner
 * bit leaves the triangle at that corner to the front fill.  Returns 0 or
 * AF_OUT_OF_MEMORY. */
int AF_MeshCellFaces(AF_MESH *pMesh, AF_MESH_CELL *cell, void *arg) {
  (void)arg;
  AF_MESH *m = pMesh;
  if (cell->flags & AF_MESH_CELL_CULLED) return 0;
  if (cell->child[0]) {
    for (int k = 0; k < 4; k++) {
      const int r = AF_MeshCellFaces(m, cell->child[k], arg);
      if (r) return r;
    }
    return 0;
  }
  const int *V = cell->corner;
  int M[4];
  AF_MeshCellHangingVertices(cell, M);
  auto v = [&](int k) { return V[((k % 4) + 4) % 4]; };
  auto mid = [&](int k) { return M[((k % 4) + 4) % 4]; };
  for (int c = 0; c < 4; c++) {
    if (!(cell->flags & kCornerBits[c])) continue;
    const int a = v(c + 1), b = v(c + 2), d = v(c + 3), Mb = mid(c + 2), Md = mid(c + 3);
    int r;
    if (Mb && Md) {
      if (!(r = Tri(m, Mb, b, Md))) r = Quad(m, a, Mb, Md, d);
    } else if (Mb) {
      if (!(r = Tri(m, a, Mb, d))) r = Tri(m, Mb, b, d);
    } else if (Md) {
      if (!(r = Tri(m, a, b, Md))) r = Tri(m, a, Md, d);
    } else {
      r = Tri(m, a, b, d);
    }
    return r;
  }
  int count = 0;
  for (int k = 0; k < 4; k++) count += M[k] != 0;
  int r = 0;
  switch (count) {
    case 0:
      return Quad(m, V[0], V[1], V[2], V[3]);
    case 1:
      for (int k = 0; k < 4; k++)
        if (M[k]) {
          if (!(r = Tri(m, M[k], v(k), v(k + 1))) && !(r = Tri(m, v(k + 1), v(k + 2), M[k])))
            r = Tri(m, v(k + 2), v(k + 3), M[k]);
          return r;
        }
      return 0;
    case 2:
      for (int k = 0; k < 4; k++) {
        if (!M[k]) continue;
        if (k < 2 && mid(k + 2)) {
          if (!(r = Quad(m, M[k], v(k), v(k + 1), mid(k + 2))))
            r = Quad(m, mid(k + 2), v(k + 2), v(k + 3), M[k]);
          return r;
        }
        if (mid(k + 1)) {
          const int a = M[k], b = mid(k + 1);
          if (!(r = Tri(m, a, v(k), b)) && !(r = Tri(m, b, v(k + 1), v(k + 2))) &&
              !(r = Tri(m, v(k + 2), v(k + 3), a)))
            r = Tri(m, a, b, v(k + 2));
          return r;
        }
      }
      return 0;
    case 3:
      for (int k = 0; k < 4; k++)
        if (!M[k]) {
          if (!(r = Tri(m, mid(k + 1), v(k + 1), mid(k + 2))) &&
              !(r = Tri(m, mid(k + 2), v(k + 2), mid(k + 3))) &&
              !(r = Tri(m, mid(k + 1), mid(k + 2), mid(k + 3))))
            r = Quad(m, mid(k + 3), v(k + 3), v(k), mid(k + 1));
          return r;
        }
      return 0;
    default:
      for (int k = 0; k < 4 && !r; k++) r = Tri(m, M[k], v(k), mid(k + 1));
      if (!r) r = Quad(m, M[0], M[1], M[2], M[3]);
      return r;
  }
}

/* ------------------------------------------------------------------------
 * Spatial index of the front edges
 * ------------------------------------------------------------------------ */

/* A loose quad tree over the domain: each front edge sits in the deepest
 * node no smaller than its box, chosen by the box's centre, and a node's
 * region reaches half its size beyond its cell, so that it holds the box
 * of every edge in it.  Edges that leave the front (use count 2) are
 * dropped lazily.  It keeps the conflict test of an apex candidate to the
 * edges near the candidate triangle, whatever the cells' lines. */
struct FrontNode {
  int child[4];
  int items;
};
struct FrontItem {
  int edge, next;
};
struct FrontIndex {
  AF_MESH *m;
  double u0, v0, su, sv; /* domain origin and reciprocal extents */
  FrontNode *node;
  int node_count, node_cap;
  FrontItem *item;
  int item_count, item_cap;
};

static int IsFrontEdge(const AF_MESH *m, int e) {
  const AF_MESH_EDGE *p = &m->edge[e];
  return p->start && p->end && !(p->flags & AF_MESH_EDGE_REMOVED) && AF_EdgeUseCount(p) <= 1;
}

static void EdgeBox(const AF_MESH *m, int e, double box[4]) {
  const AF_MESH_VERTEX &a = m->vtx[m->edge[e].start], &b = m->vtx[m->edge[e].end];
  box[0] = a.u < b.u ? a.u : b.u;
  box[1] = a.v < b.v ? a.v : b.v;
  box[2] = a.u < b.u ? b.u : a.u;
  box[3] = a.v < b.v ? b.v : a.v;
}

/* Both arrays keep element 0 for "none": node 1 is the root. */
static const int kIndexRoot = 1;
static const int kIndexFirstCapacity = 256;

/* Room for one more element of an index array.  Returns 0 or
 * AF_OUT_OF_MEMORY (reported). */
static int IndexGrow(void **array, int *cap, int *count, size_t size) {
  if (AF_MeshGrowArray(array, cap, count, size, 1, kIndexFirstCapacity)) {
    AF_REPORT_NO_MEMORY(front index);
    return AF_OUT_OF_MEMORY;
  }
  return 0;
}

static int IndexNewNode(FrontIndex *x) {
  if (IndexGrow((void **)&x->node, &x->node_cap, &x->node_count, sizeof(FrontNode))) return -1;
  memset(&x->node[x->node_count], 0, sizeof(FrontNode));
  return x->node_count++;
}

static int IndexInit(FrontIndex *x, AF_MESH *m) {
  memset(x, 0, sizeof *x);
  x->m = m;
  double u1, v1;
  AF_GetMeshDomain(m, 0, &x->u0, &u1);
  AF_GetMeshDomain(m, 1, &x->v0, &v1);
  x->su = u1 > x->u0 ? 1.0 / (u1 - x->u0) : 1.0;
  x->sv = v1 > x->v0 ? 1.0 / (v1 - x->v0) : 1.0;
  if (IndexGrow((void **)&x->item, &x->item_cap, &x->item_count, sizeof(FrontItem)))
    return AF_OUT_OF_MEMORY;
  return IndexNewNode(x) == kIndexRoot ? 0 : AF_OUT_OF_MEMORY;
}

static void IndexFree(FrontIndex *x) {
  AF_FreeVector(&x->node);
  AF_FreeVector(&x->item);
}

/* A box in the unit square of the domain. */
static void Normalised(const FrontIndex *x, const double b[4], double n[4]) {
  n[0] = (b[0] - x->u0) * x->su;
  n[1] = (b[1] - x->v0) * x->sv;
  n[2] = (b[2] - x->u0) * x->su;
  n[3] = (b[3] - x->v0) * x->sv;
}

static int IndexInsert(FrontIndex *x, int e) {
  double box[4], b[4];
  EdgeBox(x->m, e, box);
  Normalised(x, box, b);
  const double extent = b[2] - b[0] > b[3] - b[1] ? b[2] - b[0] : b[3] - b[1];
  const double cu = 0.5 * (b[0] + b[2]), cv = 0.5 * (b[1] + b[3]);
  double lo[2] = {0, 0}, size = 1.0;
  int n = kIndexRoot;
  for (int depth = 0; depth < kIndexDepth && extent <= 0.5 * size; depth++) {
    size *= 0.5;
    const int qu = cu >= lo[0] + size, qv = cv >= lo[1] + size;
    lo[0] += qu ? size : 0;
    lo[1] += qv ? size : 0;
    const int q = qu | (qv << 1);
    int c = x->node[n].child[q];
    if (!c) {
      if ((c = IndexNewNode(x)) < 0) return AF_OUT_OF_MEMORY;
      x->node[n].child[q] = c;
    }
    n = c;
  }
  if (IndexGrow((void **)&x->item, &x->item_cap, &x->item_count, sizeof(FrontItem)))
    return AF_OUT_OF_MEMORY;
  const int it = x->item_count++;
  x->item[it].edge = e;
  x->item[it].next = x->node[n].items;
  x->node[n].items = it;
  return 0;
}

/* Calls test(edge) for every front edge whose box meets the query box;
 * stops at the first nonzero answer and returns it. */
template <typename TEST>
static int IndexQuery(FrontIndex *x, const double box[4], TEST test) {
  double q[4];
  Normalised(x, box, q);
  struct Frame {
    int node;
    double lo[2], size;
  } stack[4 * 32];
  int top = 0;
  stack[top++] = {kIndexRoot, {0, 0}, 1.0};
  while (top > 0) {
    const Frame f = stack[--top];
    for (int *link = &x->node[f.node].items; *link;) {
      const FrontItem &it = x->item[*link];
      if (!IsFrontEdge(x->m, it.edge)) {
        *link = it.next; /* left the front for good */
        continue;
      }
      double b[4];
      EdgeBox(x->m, it.edge, b);
      if (b[0] <= box[2] && box[0] <= b[2] && b[1] <= box[3] && box[1] <= b[3]) {
        const int r = test(it.edge);
        if (r) return r;
      }
      link = &x->item[*link].next;
    }
    const double half = 0.5 * f.size;
    for (int c = 0; c < 4; c++) {
      const int child = x->node[f.node].child[c];
      if (!child) continue;
      const Frame g = {child, {f.lo[0] + ((c & 1) ? half : 0), f.lo[1] + ((c & 2) ? half : 0)}, half};
      /* The child's loose region: its cell and half its size around. */
      const double slack = 0.5 * half;
      if (g.lo[0] + half + slack < q[0] || g.lo[0] - slack > q[2] || g.lo[1] + half + slack < q[1] ||
          g.lo[1] - slack > q[3])
        continue;
      stack[top++] = g;
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Front fill
 * ------------------------------------------------------------------------ */

struct FrontFill {
  AF_MESH *m;
  int *marks;
  FrontIndex index;
};

/* Every vertex of the face whose edges all have two uses leaves the front. */
void AF_UpdateFrontMarks(const AF_MESH *pMesh, int *marks, int face) {
  const AF_MESH_FACE *f = &pMesh->face[face];
  for (int k = 0; k < 4 && f->edge[k]; k++) {
    const AF_MESH_EDGE *e = &pMesh->edge[f->edge[k]];
    const int ends[2] = {e->start, e->end};
    for (int vtx : ends) {
      int open = 0;
      for (int x = pMesh->vtx[vtx].first_out; x && !open; x = pMesh->edge[x].next_out)
        open = AF_EdgeUseCount(&pMesh->edge[x]) < 2;
      for (int x = pMesh->vtx[vtx].first_in; x && !open; x = pMesh->edge[x].next_in)
        open = AF_EdgeUseCount(&pMesh->edge[x]) < 2;
      if (!open) marks[vtx] = 0;
    }
  }
}

/* The front edge at A (at_B 0) or at B that bounds the open side next to
 * the edge: among the other front edges there whose far end lies strictly
 * on the open side, the one turning least from the edge.  Sets P (or N),
 * its edge and line; returns the far vertex, or 0 when there is none or it
 * cannot take the new triangle (reported). */
int AF_FindFrontEdge(AF_APEX_SEARCH *s, int at_B) {
  const AF_MESH *m = s->mesh;
  const int X0 = at_B ? s->B : s->A, Y0 = at_B ? s->A : s->B;
  double a[2], b[2], p0[2], p1[2];
  UV(m, s->A, a);
  UV(m, s->B, b);
  UV(m, X0, p0);
  UV(m, Y0, p1);
  const double nx = -(b[1] - a[1]), ny = b[0] - a[0]; /* left normal of A to B */
  const double dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  const double dl = SafeLength2(dx, dy);
  /* The smallest turn from the edge, as an angle: two neighbours a rounding
   * angle apart (a sliver) have the same cosine but not the same atan2. */
  double best = 4.0;
  int best_edge = 0, best_far = 0;
  for (int pass = 0; pass < 2; pass++) {
    for (int f = pass ? m->vtx[X0].first_in : m->vtx[X0].first_out; f;
         f = pass ? m->edge[f].next_in : m->edge[f].next_out) {
      const AF_MESH_EDGE *e = &m->edge[f];
      if (f == s->edge || AF_EdgeUseCount(e) > 1 || (e->flags & AF_MESH_EDGE_REMOVED)) continue;
      const int X = pass ? e->start : e->end;
      double x[2];
      UV(m, X, x);
      const double ex = x[0] - p0[0], ey = x[1] - p0[1];
      const double el = SafeLength2(ex, ey);
      if (el == 0.0 || dl == 0.0) continue;
      const double across = (ex / el) * nx + (ey / el) * ny;
      if (!(across > 0.0)) continue;
      const double along = (dx / dl) * (ex / el) + (dy / dl) * (ey / el);
      const double c = atan2(across, along * SafeLength2(nx, ny));
      if (c < best) {
        best = c;
        best_edge = f;
        best_far = X;
      }
    }
  }
  if (!best_edge) return 0;
  const AF_MESH_EDGE *e = &m->edge[best_edge];
  const int outgoing = e->start == X0;
  /* The new triangle lies on the right of an edge running out of A or into
   * B, where a boundary's outside is. */
  const int side = at_B ? (outgoing ? 0 : 1) : (outgoing ? 1 : 0);
  if (e->face[side] || (side == 1 && AF_EdgeBoundary(e))) {
    AF_Error(__FILE__, __LINE__, at_B ? "BOGUS OUTGOING EDGE" : "BOGUS INCOMING EDGE");
    return 0;
  }
  if (at_B) {
    s->N = best_far;
    s->edge_N = best_edge;
    LineOfVertices(m, s->B, best_far, &s->BN);
  } else {
    s->P = best_far;
    s->edge_P = best_edge;
    LineOfVertices(m, best_far, s->A, &s->PA);
  }
  return best_far;
}

int AF_ClassifyApexVertex(const AF_APEX_SEARCH *s, int T) {
  const AF_MESH *m = s->mesh;
  double p[2];
  UV(m, T, p);
  int code = 0;
  if (s->use_box) {
    if (p[0] > s->box[2]) code |= 8;
    if (p[1] > s->box[3]) code |= 16;
    if (p[0] < s->box[0]) code |= 32;
    if (p[1] < s->box[1]) code |= 64;
  }
  if (T == s->P || T == s->N) return code;
  const int left_of_ab = AF_SideOfLine2d(p, &s->AB) == 1;
  if (!left_of_ab) code |= 1;
  if (s->P ? AF_SideOfLine2d(p, &s->PA) == -1 : !left_of_ab) code |= 2;
  if (s->N ? AF_SideOfLine2d(p, &s->BN) == -1 : !left_of_ab) code |= 4;
  if (T == s->A || T == s->B) code |= 128;
  return code;
}

double AF_ApexAngleCos(const AF_APEX_SEARCH *s, int T) {
  double a[2], b[2], t[2];
  UV(s->mesh, s->A, a);
  UV(s->mesh, s->B, b);
  UV(s->mesh, T, t);
  return AF_CosAngle2d(a, b, t);
}

void AF_SetBestApex(AF_APEX_SEARCH *s, int T, double score) {
  s->best = T;
  s->score = score;
}

/* Does front edge f keep the triangle A, B, T from being added? */
static int EdgeConflicts(const AF_APEX_SEARCH *s, int T, int f) {
  const AF_MESH *m = s->mesh;
  const AF_MESH_EDGE *e = &m->edge[f];
  const int Q = e->start, R = e->end;
  if (f == s->edge || Q == s->A || Q == s->B || R == s->A || R == s->B) return 0;
  if (Q == T || R == T) {
    const int other = Q == T ? R : Q;
    return SideOfVertex(m, other, &s->TA) == 1 && SideOfVertex(m, other, &s->BT) == 1;
  }
  if (SideOfVertex(m, Q, &s->AB) != 1 && SideOfVertex(m, R, &s->AB) != 1) return 0;
  double t[2];
  UV(m, T, t);
  AF_LINE_2D par = s->AB;
  par.c = -(par.a * t[0] + par.b * t[1]);
  if (SideOfVertex(m, Q, &par) != -1 && SideOfVertex(m, R, &par) != -1) return 0;
  AF_LINE_2D L;
  LineOfVertices(m, Q, R, &L);
  const int ts = AF_SideOfLine2d(t, &L), as = SideOfVertex(m, s->A, &L), bs = SideOfVertex(m, s->B, &L);
  const int qa = SideOfVertex(m, Q, &s->TA), ra = SideOfVertex(m, R, &s->TA);
  const int qb = SideOfVertex(m, Q, &s->BT), rb = SideOfVertex(m, R, &s->BT);
  if ((ts == -1 && (as == 1 || bs == 1)) || (ts == 1 && (as == -1 || bs == -1)))
    return !((qa == -1 && ra == -1) || (qa == 1 && ra == 1 && qb == -1 && rb == -1));
  if (ts == 0)
    return ((as == 1 && bs == -1) || (as == -1 && bs == 1)) && qa != -1 && ra != -1 && qb != -1 &&
           rb != -1;
  return 0;
}

/* Tests the front edges near the triangle A, B, T (lines TA and BT set). */
static int TriangleBlocked(const AF_APEX_SEARCH *s, int T) {
  const AF_MESH *m = s->mesh;
  double q[4] = {m->vtx[T].u, m->vtx[T].v, m->vtx[T].u, m->vtx[T].v};
  const int ends[2] = {s->A, s->B};
  for (int x : ends) {
    if (m->vtx[x].u < q[0]) q[0] = m->vtx[x].u;
    if (m->vtx[x].v < q[1]) q[1] = m->vtx[x].v;
    if (m->vtx[x].u > q[2]) q[2] = m->vtx[x].u;
    if (m->vtx[x].v > q[3]) q[3] = m->vtx[x].v;
  }
  FrontIndex *x = static_cast<FrontIndex *>(s->front_index);
  return IndexQuery(x, q, [&](int f) { return EdgeConflicts(s, T, f); });
}

/* Can the triangle walk from a to b (on the left of that direction)?  An
 * existing edge between them must have that side free, and a boundary edge
 * must not be walked against its direction (its right side is outside). */
static int SideFree(const AF_MESH *m, int a, int b) {
  int e = AF_MeshFindEdge(m, a, b);
  if (e) return !m->edge[e].face[0];
  e = AF_MeshFindEdge(m, b, a);
  if (e) return !m->edge[e].face[1] && !AF_EdgeBoundary(&m->edge[e]);
  return 1;
}

/* Tries T as the apex of the new triangle: it must be on the front, not
 * tried yet for this edge, make an angle A T B at least as large as the
 * best so far, find the sides of existing edges B-T and T-A free, and
 * cross no front edge.  Returns 1 when it became the best. */
int AF_TryApexVertex(AF_APEX_SEARCH *s, int T) {
  if (T == s->A || T == s->B || s->marks[T] == 0 || s->marks[T] == s->edge) return 0;
  s->marks[T] = s->edge;
  if (SideOfVertex(s->mesh, T, &s->AB) != 1) return 0;
  const double score = AF_ApexAngleCos(s, T);
  if (score > s->score) return 0;
  if (!SideFree(s->mesh, s->B, T) || !SideFree(s->mesh, T, s->A)) return 0;
  LineOfVertices(s->mesh, T, s->A, &s->TA);
  LineOfVertices(s->mesh, s->B, T, &s->BT);
  if (TriangleBlocked(s, T)) return 0;
  AF_SetBestApex(s, T, score);
  return 1;
}

/* Searches a cell tree for apex candidates, skipping cells whose corners
 * all lie beyond one of the search's lines or box sides.  Returns 0. */
int AF_SearchCellForApex(AF_APEX_SEARCH *s, AF_MESH_CELL *cell) {
  const AF_MESH *m = s->mesh;
  int code[4];
  for (int k = 0; k < 4; k++) code[k] = AF_ClassifyApexVertex(s, cell->corner[k]);
  if (code[0] & code[1] & code[2] & code[3]) return 0;
  if (cell->child[0]) {
    for (int k = 0; k < 4; k++) AF_SearchCellForApex(s, cell->child[k]);
    return 0;
  }
  for (int k = 0; k < 4; k++) {
    const int vx = cell->corner[k];
    if (code[k]) continue;
    if ((cell->flags & kCornerBits[k]) && !m->vtx[vx].first_out && !m->vtx[vx].first_in) continue;
    AF_TryApexVertex(s, vx);
  }
  for (int x = cell->extra; x; x = m->vtx[x].next)
    if (!AF_ClassifyApexVertex(s, x)) AF_TryApexVertex(s, x);
  return 0;
}

/* Grid cells covering the box, widened while the outermost cell's outer
 * side does not lie beyond it. */
static void GridRange(const AF_MESH *m, const double box[4], int range[4]) {
  AF_MeshFindGridCell(m, box[0], box[1], &range[0], &range[1]);
  AF_MeshFindGridCell(m, box[2], box[3], &range[2], &range[3]);
  for (int d = 0; d < 2; d++) {
    const double *g = m->grid[d];
    while (range[d] > 0 && g[range[d]] >= box[d]) range[d]--;
    while (range[2 + d] < m->grid_count[d] - 1 && g[range[2 + d] + 1] <= box[2 + d]) range[2 + d]++;
  }
}

static void SearchRange(AF_APEX_SEARCH *s, const int range[4]) {
  for (int i = range[0]; i <= range[2]; i++)
    for (int j = range[1]; j <= range[3]; j++) AF_SearchCellForApex(s, &s->mesh->rows[i][j]);
}

static int CellHoldsBox(const AF_MESH *m, const AF_MESH_CELL *c, const double box[4]) {
  return AF_CellU0(m, c) <= box[0] && box[2] <= AF_CellU1(m, c) && AF_CellV0(m, c) <= box[1] &&
         box[3] <= AF_CellV1(m, c);
}

/* Searches the cells that meet the search box.  Within one grid cell the
 * search starts at the deepest cell that holds the whole box: the cells
 * around it lie outside the box, and the order of trying is the same. */
static void SearchBox(AF_APEX_SEARCH *s) {
  AF_MESH *m = s->mesh;
  int range[4];
  GridRange(m, s->box, range);
  if (range[0] != range[2] || range[1] != range[3] || !s->use_box) {
    SearchRange(s, range);
    return;
  }
  AF_MESH_CELL *c = &m->rows[range[0]][range[1]];
  while (c->child[0]) {
    AF_MESH_CELL *inside = NULL;
    for (int k = 0; k < 4 && !inside; k++)
      if (CellHoldsBox(m, c->child[k], s->box)) inside = c->child[k];
    if (!inside) break;
    c = inside;
  }
  AF_SearchCellForApex(s, c);
}

static void GrowBoxByPoint(double box[4], double u, double v) {
  if (u < box[0]) box[0] = u;
  if (v < box[1]) box[1] = v;
  if (u > box[2]) box[2] = u;
  if (v > box[3]) box[3] = v;
}

static void GrowBoxByCell(const AF_MESH *m, double box[4], const AF_MESH_CELL *c) {
  GrowBoxByPoint(box, AF_CellU0(m, c), AF_CellV0(m, c));
  GrowBoxByPoint(box, AF_CellU1(m, c), AF_CellV1(m, c));
}

/* Search for the apex: P and N, then the front vertices in the cells
 * around the edge.  When those give none, the box around the edge doubles
 * until an apex turns up (rather than searching whole rows of cells, which
 * would make the fill quadratic); an apex found that way is improved within
 * the circle through A, B and it, the only place where a larger angle can
 * be. */
static void FindApex(AF_APEX_SEARCH *s) {
  AF_MESH *m = s->mesh;
  double a[2], b[2];
  UV(m, s->A, a);
  UV(m, s->B, b);
  const double ab2 = (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]);
  const int ends[2] = {s->P, s->N};
  for (int i = 0; i < 2; i++) {
    const int T = ends[i];
    if (!T || ab2 == 0.0) continue;
    double t[2];
    UV(m, T, t);
    const double *from = i == 0 ? a : b, *to = i == 0 ? b : a;
    const double proj = ((t[0] - from[0]) * (to[0] - from[0]) + (t[1] - from[1]) * (to[1] - from[1])) / ab2;
    if (proj >= -kProjectionSlack && proj <= 1.0 + kProjectionSlack) AF_TryApexVertex(s, T);
  }
  double box[4] = {a[0], a[1], a[0], a[1]};
  GrowBoxByPoint(box, b[0], b[1]);
  if (s->best) GrowBoxByPoint(box, m->vtx[s->best].u, m->vtx[s->best].v);
  AF_MESH_CELL *ca = NULL, *cb = NULL;
  AF_MeshFindCell(a[0], a[1], m, &ca, NULL);
  AF_MeshFindCell(b[0], b[1], m, &cb, NULL);
  GrowBoxByCell(m, box, ca);
  GrowBoxByCell(m, box, cb);
  memcpy(s->box, box, sizeof box);
  s->use_box = 1;
  SearchBox(s);
  if (s->best) return;
  double dom[4];
  AF_GetMeshDomain(m, 0, &dom[0], &dom[2]);
  AF_GetMeshDomain(m, 1, &dom[1], &dom[3]);
  for (;;) {
    const int covers = s->box[0] <= dom[0] && s->box[1] <= dom[1] && s->box[2] >= dom[2] &&
                       s->box[3] >= dom[3];
    if (covers) {
      s->use_box = 0;
      const int all[4] = {0, 0, m->grid_count[0] - 1, m->grid_count[1] - 1};
      SearchRange(s, all);
      break;
    }
    for (int d = 0; d < 2; d++) {
      const double c = 0.5 * (s->box[d] + s->box[2 + d]);
      double h = s->box[2 + d] - s->box[d];
      if (h <= 0.0) h = dom[2 + d] - dom[d];
      s->box[d] = c - h;
      s->box[2 + d] = c + h;
    }
    SearchBox(s);
    if (s->best) break;
  }
  if (!s->best) return;
  /* The circle through A, B and the apex bounds every better candidate. */
  double t[2];
  UV(m, s->best, t);
  const double bx = b[0] - a[0], by = b[1] - a[1], cx = t[0] - a[0], cy = t[1] - a[1];
  const double d = 2.0 * (bx * cy - by * cx);
  if (d == 0.0) return;
  const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
  const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
  const double r = SafeLength2(ux, uy) * (1.0 + kProjectionSlack);
  const double circle[4] = {a[0] + ux - r, a[1] + uy - r, a[0] + ux + r, a[1] + uy + r};
  memcpy(s->box, circle, sizeof circle);
  s->use_box = 1;
  SearchBox(s);
}

/* Adds at most one triangle on side `flip` (0 left, 1 right) of edge ei.
 * Returns the new face, 0 when none was added, or AF_OUT_OF_MEMORY. */
static int FillSide(FrontFill *F, int ei, int flip) {
  AF_MESH *m = F->m;
  const AF_MESH_EDGE *e = &m->edge[ei];
  if ((e->flags & AF_MESH_EDGE_REMOVED) || !e->start || !e->end || e->face[flip]) return 0;
  AF_APEX_SEARCH s;
  memset(&s, 0, sizeof s);
  s.mesh = m;
  s.marks = F->marks;
  s.edge = ei;
  s.A = flip ? e->end : e->start;
  s.B = flip ? e->start : e->end;
  s.score = 2.0;
  s.front_index = &F->index;
  LineOfVertices(m, s.A, s.B, &s.AB);
  AF_FindFrontEdge(&s, 0);
  AF_FindFrontEdge(&s, 1);
  const int old_edges = m->edge_count;
  int face = 0;
  if (s.P && s.P == s.N) {
    /* The front closes in one triangle, unless something lies inside it. */
    LineOfVertices(m, s.P, s.A, &s.TA);
    LineOfVertices(m, s.B, s.P, &s.BT);
    if (SideOfVertex(m, s.P, &s.AB) == 1 && !TriangleBlocked(&s, s.P)) {
      const int dN = m->edge[s.edge_N].start == s.B ? 0 : 1;
      const int dP = m->edge[s.edge_P].start == s.P ? 0 : 1;
      face = AF_MeshAddFace(m, ei, s.edge_N, s.edge_P, 0, flip, dN, dP, 0);
    }
  }
  if (!face) {
    FindApex(&s);
    if (!s.best) return 0;
    int dT, dA;
    const int eBT = AF_MeshGetEdge(m, s.B, s.best, &dT);
    if (eBT < 0) return eBT;
    const int eTA = AF_MeshGetEdge(m, s.best, s.A, &dA);
    if (eTA < 0) return eTA;
    face = AF_MeshAddFace(m, ei, eBT, eTA, 0, flip, dT, dA, 0);
  }
  if (face < 0) return face;
  for (int k = old_edges; k < m->edge_count; k++) {
    const int r = IndexInsert(&F->index, k);
    if (r) return r;
  }
  if (face > 0) AF_UpdateFrontMarks(m, F->marks, face);
  return face;
}

static int BuildIndex(FrontFill *F) {
  int r = IndexInit(&F->index, F->m);
  for (int e = 1; e < F->m->edge_count && !r; e++)
    if (IsFrontEdge(F->m, e)) r = IndexInsert(&F->index, e);
  return r;
}

/* Adds at most one triangle on side `flip` of edge ei, apex chosen among
 * the front vertices (marks: -1 on the front, 0 off it).  Returns the new
 * face, 0 when none could be added, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_FillEdgeSide(AF_MESH *pMesh, int *marks, int ei, int flip) {
  AF_CHECK(!(!ei || flip < 0 || flip > 1));
  FrontFill F;
  F.m = pMesh;
  F.marks = marks;
  int r = BuildIndex(&F);
  if (!r) r = FillSide(&F, ei, flip);
  IndexFree(&F.index);
  return r;
}

/* The faces of the mesh: every unmarked leaf's own faces, then the front
 * fill over every edge side without a face.  Returns AF_SUCCESS,
 * AF_CANCEL (triangulated is then 2), or AF_OUT_OF_MEMORY. */
int AF_BuildMeshFaces(AF_MESH *pMesh) {
  if (pMesh->triangulated) return AF_SUCCESS;
  pMesh->triangulated = 1;
  AF_ElapsedSeconds();
  int r = AF_MeshForEachCell(pMesh, NULL, AF_MeshCellFaces);
  pMesh->cell_triangulate_time = AF_ElapsedSeconds();
  if (r) return r;
  if (pMesh->bnd_count < 2) return AF_SUCCESS;
  FrontFill F;
  F.m = pMesh;
  F.marks = (int *)AF_MeshCalloc((size_t)pMesh->vtx_count, sizeof(int));
  if (!F.marks) {
    AF_REPORT_NO_MEMORY(marks);
    return AF_OUT_OF_MEMORY;
  }
  for (int e = pMesh->edge_count - 1; e >= 1; e--) {
    const AF_MESH_EDGE *p = &pMesh->edge[e];
    if (AF_EdgeUseCount(p) < 2 && p->start && p->end) F.marks[p->start] = F.marks[p->end] = -1;
  }
  r = BuildIndex(&F);
  for (int e = 1; e < pMesh->edge_count && !r; e++) {
    if (e % kCancelPollEdges == 0 && AF_CheckCancel()) {
      pMesh->triangulated = 2;
      r = AF_CANCEL;
      break;
    }
    if (!pMesh->edge[e].face[0] && (r = FillSide(&F, e, 0)) > 0) r = 0;
    if (r) break;
    if (!pMesh->edge[e].face[1] && !AF_EdgeBoundary(&pMesh->edge[e]) && (r = FillSide(&F, e, 1)) > 0) r = 0;
  }
  IndexFree(&F.index);
  free(F.marks);
  pMesh->region_triangulate_time = AF_ElapsedSeconds();
  return r;
}

/* Finishes the mesh once: balances closed seams, sorts and closes the
 * boundaries, culls and builds the faces.  Returns AF_SUCCESS, AF_CANCEL or
 * AF_OUT_OF_MEMORY. */
int AF_FinishMesh(AF_MESH *pMesh) {
  if (pMesh->finished) return AF_SUCCESS;
  pMesh->finished = 1;
  /* Boundary refinement may have split cells on one side of a seam only. */
  int r = AF_MeshBalanceSeams(pMesh);
  if (r) return r;
  if (pMesh->bnd_count > 1) {
    r = SortBoundarySegments(pMesh);
    if (r == AF_OUT_OF_MEMORY) return r;
    if (AF_CheckCancel()) return AF_CANCEL;
    if ((r = AF_CullMesh(pMesh))) return r;
  }
  if (AF_CheckCancel()) return AF_CANCEL;
  return AF_BuildMeshFaces(pMesh);
}

/* ------------------------------------------------------------------------
 * Cleaning
 * ------------------------------------------------------------------------ */

/* Shrinks an element array to `count` elements; a refusal keeps it. */
static void ShrinkArray(void **array, int *capacity, int count, size_t size) {
  if (!*array || count < 1 || count >= *capacity) return;
  void *p = AF_MeshRealloc(*array, (size_t)count * size);
  if (!p) return;
  *array = p;
  *capacity = count;
}

/* Drops the vertices no edge, tag or domain corner uses, and the points
 * and normals nothing refers to, renumbering every reference.  Returns 0 or
 * AF_OUT_OF_MEMORY (nothing changed). */
static int CompactVertices(AF_MESH *m) {
  const int n = m->vtx_count;
  int *map = (int *)AF_MeshCalloc((size_t)n, sizeof(int));
  int *pmap = (int *)AF_MeshCalloc((size_t)(m->pt_count > 0 ? m->pt_count : 1), sizeof(int));
  int *nmap = (int *)AF_MeshCalloc((size_t)(m->nrm_count > 0 ? m->nrm_count : 1), sizeof(int));
  if (!map || !pmap || !nmap) {
    AF_REPORT_NO_MEMORY(compaction maps);
    free(map);
    free(pmap);
    free(nmap);
    return AF_OUT_OF_MEMORY;
  }
  AF_MESH_CELL *cell = &m->rows[0][0];
  int next = 1;
  for (int i = 1; i < n; i++) {
    const AF_MESH_VERTEX *p = &m->vtx[i];
    int used = p->tag || p->first_out || p->first_in;
    for (int k = 0; k < 4 && !used; k++) used = cell->corner[k] == i;
    map[i] = used ? next++ : 0;
  }
  if (next < n) {
    for (int i = 1; i < n; i++)
      if (map[i]) {
        m->vtx[map[i]] = m->vtx[i];
        m->vtx[map[i]].index = map[i];
      }
    m->vtx_count = next;
    for (int k = 0; k < 4; k++) cell->corner[k] = map[cell->corner[k]];
    for (int s = 0; s < 4; s++) m->side_vertex[s] = map[m->side_vertex[s]];
    for (int e = 1; e < m->edge_count; e++) {
      m->edge[e].start = map[m->edge[e].start];
      m->edge[e].end = map[m->edge[e].end];
    }
    for (int b = 1; b < m->bnd_count; b++) {
      AF_MESH_BOUNDARY *bd = &m->bnd[b];
      if (bd->skipped) continue;
      for (int k = 0; k < bd->count; k++) bd->vertex[k] = map[bd->vertex[k]];
    }
  }
  /* Points and normals that a vertex (or a face slot) refers to stay. */
  for (int i = 1; i < m->vtx_count; i++) {
    if (m->vtx[i].point > 0 && m->vtx[i].point < m->pt_count) pmap[m->vtx[i].point] = 1;
    if (m->vtx[i].normal > 0 && m->vtx[i].normal < m->nrm_count) nmap[m->vtx[i].normal] = 1;
  }
  for (int f = 1; f < m->face_count; f++)
    for (int k = 0; k < 4; k++)
      if (m->face[f].normal[k] > 0 && m->face[f].normal[k] < m->nrm_count) nmap[m->face[f].normal[k]] = 1;
  int kept_points = 1, kept_normals = 1;
  for (int i = 1; i < m->pt_count; i++)
    if (pmap[i]) {
      memmove(m->pt + 3 * (size_t)kept_points, m->pt + 3 * (size_t)i, 3 * sizeof(double));
      pmap[i] = kept_points++;
    }
  for (int i = 1; i < m->nrm_count; i++)
    if (nmap[i]) {
      memmove(m->nrm + 3 * (size_t)kept_normals, m->nrm + 3 * (size_t)i, 3 * sizeof(double));
      nmap[i] = kept_normals++;
    }
  if (m->pt_count > 0 && kept_points > 1) m->pt_count = kept_points;
  if (m->nrm_count > 0 && kept_normals > 1) m->nrm_count = kept_normals;
  for (int i = 1; i < m->vtx_count; i++) {
    AF_MESH_VERTEX *p = &m->vtx[i];
    if (kept_points > 1 && p->point > 0) p->point = pmap[p->point];
    if (kept_normals > 1 && p->normal > 0) p->normal = nmap[p->normal];
  }
  if (kept_normals > 1)
    for (int f = 1; f < m->face_count; f++)
      for (int k = 0; k < 4; k++)
        if (m->face[f].normal[k] > 0) m->face[f].normal[k] = nmap[m->face[f].normal[k]];
  free(map);
  free(pmap);
  free(nmap);
  return 0;
}

/* Finishes the mesh when that has not happened, releases the user data,
 * replaces the cell tree by one cell holding every vertex, drops skipped
 * boundaries, and compacts vertices, points and normals.  The record moves:
 * *ppMesh is updated.  Returns 0, -1 for a null address or mesh, the
 * failure of AF_FinishMesh, or AF_OUT_OF_MEMORY. */
int AF_CleanMesh(AF_MESH **ppMesh) {
  if (!ppMesh || !*ppMesh) return -1;
  AF_MESH *m = *ppMesh;
  if (m->cleaned) return 0;
  m->cleaned = 1;
  int r = AF_FinishMesh(m);
  if (r < 0) return r;
  AF_ElapsedSeconds();
  double *grid[2];
  grid[0] = (double *)AF_MeshMalloc(2 * sizeof(double));
  grid[1] = (double *)AF_MeshMalloc(2 * sizeof(double));
  if (!grid[0] || !grid[1]) {
    AF_REPORT_NO_MEMORY(grid);
    free(grid[0]);
    free(grid[1]);
    m->cleaned = 0;
    return AF_OUT_OF_MEMORY;
  }
  if (m->user_data && m->free_user_data) {
    m->free_user_data(m->user_data);
    m->user_data = NULL;
  }
  const int nu = m->grid_count[0], nv = m->grid_count[1];
  const int corner[4] = {m->rows[nu - 1][nv - 1].corner[AF_MESH_NE], m->rows[0][nv - 1].corner[AF_MESH_NW],
                         m->rows[0][0].corner[AF_MESH_SW], m->rows[nu - 1][0].corner[AF_MESH_SE]};
  AF_MeshFreeCellPool(m);
  const size_t bytes = sizeof(AF_MESH) + sizeof(AF_MESH_CELL *) + sizeof(AF_MESH_CELL);
  AF_MESH *shrunk = (AF_MESH *)AF_MeshRealloc(m, bytes);
  if (shrunk) m = shrunk; /* a refused shrink keeps the larger block */
  *ppMesh = m;
  m->rows = (AF_MESH_CELL **)(m + 1);
  AF_MESH_CELL *cell = (AF_MESH_CELL *)(m->rows + 1);
  m->rows[0] = cell;
  memset(cell, 0, sizeof *cell);
  for (int k = 0; k < 4; k++) cell->corner[k] = corner[k];
  m->grid_count[0] = m->grid_count[1] = 1;
  grid[0][0] = m->vtx[corner[AF_MESH_SW]].u;
  grid[0][1] = m->vtx[corner[AF_MESH_NE]].u;
  grid[1][0] = m->vtx[corner[AF_MESH_SW]].v;
  grid[1][1] = m->vtx[corner[AF_MESH_NE]].v;
  m->grid[0] = grid[0];
  m->grid[1] = grid[1];
  m->leaf_count = 1;
  for (int b = 1; b < m->bnd_count; b++) {
    AF_MESH_BOUNDARY *bd = &m->bnd[b];
    if (bd->skipped) {
      bd->count = 0;
      free(bd->vertex);
      free(bd->edge);
      bd->vertex = bd->edge = NULL;
    }
    bd->piece_count = 0;
    AF_FreeVector(&bd->piece_end);
  }
  ShrinkArray((void **)&m->bnd, &m->bnd_capacity, m->bnd_count, sizeof(AF_MESH_BOUNDARY));
  ShrinkArray((void **)&m->face, &m->face_capacity, m->face_count, sizeof(AF_MESH_FACE));
  ShrinkArray((void **)&m->edge, &m->edge_capacity, m->edge_count, sizeof(AF_MESH_EDGE));
  r = 0;
  if (m->bnd) r = CompactVertices(m);
  ShrinkArray((void **)&m->vtx, &m->vtx_capacity, m->vtx_count, sizeof(AF_MESH_VERTEX));
  ShrinkArray((void **)&m->pt, &m->pt_capacity, m->pt_count, 3 * sizeof(double));
  ShrinkArray((void **)&m->nrm, &m->nrm_capacity, m->nrm_count, 3 * sizeof(double));
  for (int i = 1; i < m->vtx_count; i++) m->vtx[i].next = i + 1 < m->vtx_count ? i + 1 : 0;
  cell->extra = m->vtx_count > 1 ? 1 : 0;
  m->clean_time = AF_ElapsedSeconds();
  return r;
}

/* ------------------------------------------------------------------------
 * Planar polygons
 * ------------------------------------------------------------------------ */

static const double *Pt2(const double *P, int stride, int i) { return P + (size_t)i * stride; }

static double Cross2(const double *o, const double *a, const double *b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

/* 1 when the quad I[0..3] makes no right turn at any corner. */
int AF_IsConvexQuad2d(const int *index, const double *P, int point_stride) {
  for (int k = 0; k < 4; k++)
    if (Cross2(Pt2(P, point_stride, index[k]), Pt2(P, point_stride, index[(k + 1) % 4]),
               Pt2(P, point_stride, index[(k + 2) % 4])) < 0.0)
      return 0;
  return 1;
}

static void Emit(int *triangle, int tri_stride, int *count, int a, int b, int c) {
  int *t = triangle + (size_t)*count * tri_stride;
  t[0] = a;
  t[1] = b;
  t[2] = c;
  (*count)++;
}

/* The apex of the sub-polygon I[0..n-1] over its edge I0-I1, or -1. */
static int PolygonApex(int n, const int *I, const double *P, int ps) {
  const double *A = Pt2(P, ps, I[0]), *B = Pt2(P, ps, I[1]);
  AF_LINE_2D AB, atA, atB, TA, BT;
  AF_LineThrough2Points2d(A, B, &AB);
  int have_a = 0, have_b = 0, apex = -1;
  double best = 2.0;
  const double *T = Pt2(P, ps, I[n - 1]);
  if (AF_SideOfLine2d(T, &AB) == 1) {
    AF_LineThrough2Points2d(T, A, &atA);
    have_a = 1;
    const double c = AF_CosAngle2d(A, B, T);
    if (c < best) best = c, apex = n - 1;
  }
  T = Pt2(P, ps, I[2]);
  if (AF_SideOfLine2d(T, &AB) == 1) {
    AF_LineThrough2Points2d(B, T, &atB);
    have_b = 1;
    const double c = AF_CosAngle2d(A, B, T);
    if (c < best) best = c, apex = 2;
  }
  for (int k = 3; k <= n - 2; k++) {
    T = Pt2(P, ps, I[k]);
    if (AF_SideOfLine2d(T, &AB) != 1) continue;
    if (have_a && AF_SideOfLine2d(T, &atA) != 1) continue;
    if (have_b && AF_SideOfLine2d(T, &atB) != 1) continue;
    const double c = AF_CosAngle2d(A, B, T);
    if (!(c < best)) continue;
    AF_LineThrough2Points2d(T, A, &TA);
    AF_LineThrough2Points2d(B, T, &BT);
    int ok = 1;
    for (int i = 2; i <= n - 2 && ok; i++) {
      if (i == k) continue;
      const double *Q = Pt2(P, ps, I[i]), *R = Pt2(P, ps, I[i + 1]);
      const int q = AF_SideOfLine2d(Q, &BT), r = AF_SideOfLine2d(R, &BT);
      const double *F, *S;
      if (q == -1) {
        F = Q, S = R;
      } else if (q == 1 && r == -1) {
        F = R, S = Q;
      } else {
        continue;
      }
      AF_LINE_2D FS;
      AF_LineThrough2Points2d(F, S, &FS);
      if (AF_SideOfLine2d(S, &TA) == -1 && AF_SideOfLine2d(T, &FS) == -1 &&
          AF_SideOfLine2d(A, &FS) == 1 && AF_SideOfLine2d(B, &FS) == 1)
        ok = 0;
    }
    if (ok) best = c, apex = k;
  }
  return apex;
}

/* Triangulates the counter-clockwise sub-polygon I[0..count-1]: the
 * triangle over I0-I1 with the apex of the largest angle that crosses no
 * edge, then the polygon before the apex and the one after it.  The work
 * runs on an explicit stack, so long polygons need no deep recursion; the
 * triangles come out in the same order.  Returns 0, -1 when a sub-polygon
 * has no admissible apex (triangles written so far stay), or
 * AF_OUT_OF_MEMORY. */
int AF_TriangulatePolygonRecursive(int count, const int *index, const double *P,
                                   int point_stride, int *triangle, int tri_stride,
                                   int *triangle_count) {
  /* Pending sub-polygons: their index lists one after another in `work`. */
  struct Pending {
    size_t offset;
    int n;
  };
  size_t work_cap = 4 * (size_t)count + 16, work_used = 0;
  int stack_cap = 64, top = 0;
  int *work = (int *)AF_MeshMalloc(work_cap * sizeof(int));
  Pending *stack = (Pending *)AF_MeshMalloc((size_t)stack_cap * sizeof(Pending));
  if (!work || !stack) {
    AF_REPORT_NO_MEMORY(polygon work);
    free(work);
    free(stack);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(work, index, (size_t)count * sizeof(int));
  work_used = (size_t)count;
  stack[top++] = {0, count};
  int result = 0;
  while (top > 0 && !result) {
    const Pending p = stack[--top];
    int *I = work + p.offset;
    const int n = p.n;
    if (n == 3) {
      Emit(triangle, tri_stride, triangle_count, I[0], I[1], I[2]);
    } else if (n == 4 && AF_IsConvexQuad2d(I, P, point_stride)) {
      const double *q0 = Pt2(P, point_stride, I[0]), *q1 = Pt2(P, point_stride, I[1]);
      const double *q2 = Pt2(P, point_stride, I[2]), *q3 = Pt2(P, point_stride, I[3]);
      const double d13 = (q3[0] - q1[0]) * (q3[0] - q1[0]) + (q3[1] - q1[1]) * (q3[1] - q1[1]);
      const double d02 = (q2[0] - q0[0]) * (q2[0] - q0[0]) + (q2[1] - q0[1]) * (q2[1] - q0[1]);
      if (d13 < d02) {
        Emit(triangle, tri_stride, triangle_count, I[1], I[2], I[3]);
        Emit(triangle, tri_stride, triangle_count, I[1], I[3], I[0]);
      } else {
        Emit(triangle, tri_stride, triangle_count, I[0], I[1], I[2]);
        Emit(triangle, tri_stride, triangle_count, I[0], I[2], I[3]);
      }
    } else {
      const int k = PolygonApex(n, I, P, point_stride);
      if (k < 0) {
        result = -1;
        break;
      }
      Emit(triangle, tri_stride, triangle_count, I[0], I[1], I[k]);
      /* The second sub-polygon waits below the first. */
      const size_t need = work_used + (size_t)(n - k + 1) + (size_t)k;
      if (need > work_cap || top + 2 > stack_cap) {
        const size_t wc = need > 2 * work_cap ? need : 2 * work_cap;
        const ptrdiff_t at = I - work;
        int *w = (int *)AF_MeshRealloc(work, wc * sizeof(int));
        Pending *st = (Pending *)AF_MeshRealloc(stack, (size_t)(2 * stack_cap) * sizeof(Pending));
        if (w) work = w, work_cap = wc;
        if (st) stack = st, stack_cap *= 2;
        if (!w || !st) {
          AF_REPORT_NO_MEMORY(polygon work);
          result = AF_OUT_OF_MEMORY;
          break;
        }
        I = work + at;
      }
      if (k < n - 1) {
        int *second = work + work_used;
        for (int i = k; i < n; i++) second[i - k] = I[i];
        second[n - k] = I[0];
        stack[top++] = {work_used, n - k + 1};
        work_used += (size_t)(n - k + 1);
      }
      if (k > 2) {
        int *first = work + work_used;
        for (int i = 1; i <= k; i++) first[i - 1] = I[i];
        stack[top++] = {work_used, k};
        work_used += (size_t)k;
      }
    }
    /* The sub-polygon just done was the last in the work buffer when the
     * stack is empty above it; reclaim what is no longer pending. */
    size_t end = 0;
    for (int i = 0; i < top; i++)
      if (stack[i].offset + (size_t)stack[i].n > end) end = stack[i].offset + (size_t)stack[i].n;
    work_used = end;
  }
  free(work);
  free(stack);
  return result;
}

/* Triangulates a simple 2D polygon of either orientation (point_stride
 * doubles from one point to the next); a clockwise one is triangulated
 * through its mirror image, so the triangles keep the polygon's winding.
 * Returns 0, -1 when a sub-polygon has no admissible apex, AF_ILLEGAL_INPUT
 * or AF_OUT_OF_MEMORY. */
int AF_TriangulatePolygonIndices(int point_count, int point_stride, const double *P,
                                 int tri_stride, int *triangle) {
  AF_CHECK(point_count >= 3 && P && point_stride >= 2 && triangle && tri_stride >= 3);
  if (point_count == 3) {
    triangle[0] = 0, triangle[1] = 1, triangle[2] = 2;
    return 0;
  }
  double area = 0.0;
  AF_GetPolygonArea2d(point_count, 2, 0, point_stride, P, &area);
  double *mirror = NULL;
  const double *Q = P;
  int stride = point_stride;
  if (area < 0.0) {
    mirror = (double *)AF_MeshMalloc(2 * (size_t)point_count * sizeof(double));
    if (!mirror) {
      AF_REPORT_NO_MEMORY(mirror);
      return AF_OUT_OF_MEMORY;
    }
    for (int i = 0; i < point_count; i++) {
      mirror[2 * i] = P[(size_t)i * point_stride + 1];
      mirror[2 * i + 1] = P[(size_t)i * point_stride];
    }
    Q = mirror;
    stride = 2;
  }
  int *index = (int *)AF_MeshMalloc((size_t)point_count * sizeof(int));
  if (!index) {
    AF_REPORT_NO_MEMORY(index);
    free(mirror);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < point_count; i++) index[i] = i;
  int written = 0;
  const int r = AF_TriangulatePolygonRecursive(point_count, index, Q, stride, triangle, tri_stride, &written);
  free(index);
  free(mirror);
  return r;
}

/* Triangulates a planar polygon of 3D points: projected onto its fitted
 * plane and handed to AF_TriangulatePolygonIndices.  Returns 0, -1 when no
 * admissible apex exists for some part or no plane fits, AF_ILLEGAL_INPUT
 * or AF_OUT_OF_MEMORY. */
int AF_TriangulatePolygon(int point_count, int point_stride, const double *P, int tri_stride,
                          int *triangle) {
  AF_CHECK(point_count >= 3 && P && point_stride >= 3);
  AF_CHECK(tri_stride >= 3 && triangle);
  if (point_count == 3) {
    triangle[0] = 0, triangle[1] = 1, triangle[2] = 2;
    return 0;
  }
  double N[3], c[3], X[3], Y[3];
  const int r = AF_GetPolygonNormal(0, point_count, point_stride, P, c, N);
  if (r < 0) return r == AF_OUT_OF_MEMORY ? r : -1;
  if (AF_GetPerpendicularPair(N, X, Y)) return -1;
  double *Q = (double *)AF_MeshMalloc(2 * (size_t)point_count * sizeof(double));
  if (!Q) {
    AF_REPORT_NO_MEMORY(projection);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < point_count; i++) {
    const double *p = P + (size_t)i * point_stride;
    Q[2 * i] = AF_DotDifference(3, X, p, c);
    Q[2 * i + 1] = AF_DotDifference(3, Y, p, c);
  }
  const int t = AF_TriangulatePolygonIndices(point_count, 2, Q, tri_stride, triangle);
  free(Q);
  return t;
}
