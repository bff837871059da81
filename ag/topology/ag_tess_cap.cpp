/* ag_tess_cap.cpp: the choice of the apex that closes the next triangle
 * on a front edge of the advancing-front fill, in the plane of the first
 * two vertex coordinates.  The front is the run of flagged edges along
 * the edge ring; the candidates are the run of flagged vertices along
 * the vertex ring.  The fill itself is ag_tess_fill.cpp. */
#include <math.h>

#include <algorithm>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"

void ag_edge2_frame(const double *p, const double *q, double *mx, double *my, double *nx,
                    double *ny) {
  *mx = 0.5 * (p[0] + q[0]);
  *my = 0.5 * (p[1] + q[1]);
  *nx = p[1] - q[1];
  *ny = q[0] - p[0];
}

void ag_box2_of_pts(const double *p, const double *q, double *box) {
  box[0] = fmin(p[0], q[0]);
  box[1] = fmin(p[1], q[1]);
  box[2] = fmax(p[0], q[0]);
  box[3] = fmax(p[1], q[1]);
}

int ag_box2_overlap(const double *a, const double *b) {
  return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

/* (r - M) . N */
static inline double side_of(const double *r, const double *M, const double *N) {
  return (r[0] - M[0]) * N[0] + (r[1] - M[1]) * N[1];
}

AG_MESHVERTEX *ag_front_nbr(const AG_MESHVERTEX *V, const double *Vpt, int which,
                            const double *M, const double *N, double h, const double *dir) {
  AG_MESHVERTEX *best = nullptr;
  double far = 0.0;
  for (unsigned i = 0; i < V->edgecnt; i++) {
    const AG_MESHEDGE *e = V->edge[i];
    if (!e || !e->flag) continue;
    // Edges ending at A (which 0) give their start, edges starting at B
    // their end.
    if (e->vertex[which ? 0 : 1] != V) continue;
    AG_MESHVERTEX *o = e->vertex[which ? 1 : 0];
    const double *r = o->coordinates;
    if (!(side_of(r, M, N) >= h)) continue;
    const double along = (r[0] - Vpt[0]) * dir[0] + (r[1] - Vpt[1]) * dir[1];
    if (!best || along > far) {
      best = o;
      far = along;
    }
  }
  return best;
}

int ag_tri_angle_score(double best, const double *a, const double *b, const double *v,
                       double *score) {
  const double ax = a[0] - v[0], ay = a[1] - v[1], bx = b[0] - v[0], by = b[1] - v[1];
  const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
  if (la == 0.0 || lb == 0.0)
    *score = -1.0;
  else
    *score = 1.0 - (ax * bx + ay * by) / sqrt(la * lb);
  return *score >= best;
}

/* Whether the segments s (p -> q) and f (f0 -> f1) cross strictly. */
static bool crosses(const double *p, const double *q, const double *f0, const double *f1,
                    double tol) {
  double M[2], N[2];
  ag_edge2_frame(p, q, &M[0], &M[1], &N[0], &N[1]);
  // Side values are distances times the segment's length; the tolerance
  // is the segment's length times tol.
  const double hs = (N[0] * N[0] + N[1] * N[1]) * tol;
  const double d0 = side_of(f0, M, N), d1 = side_of(f1, M, N);
  if (!((d0 > hs && d1 < -hs) || (d0 < -hs && d1 > hs))) return false;
  double Mf[2], Nf[2];
  ag_edge2_frame(f0, f1, &Mf[0], &Mf[1], &Nf[0], &Nf[1]);
  const double Lf2 = Nf[0] * Nf[0] + Nf[1] * Nf[1];
  const double hf = Lf2 * tol;
  const double e0 = side_of(p, Mf, Nf), e1 = side_of(q, Mf, Nf);
  return (e0 > hf && e1 < -hf) || (e0 < -hf && e1 > hf);
}

int ag_tri_front_clear(const AG_MESHVERTEX *v, const double *vpt, const AG_MESHEDGE *E,
                       const AG_MESHVERTEX *A, const double *a, const AG_MESHVERTEX *B,
                       const double *b, double tol) {
  const double *ends[2] = {a, b};
  const AG_MESHVERTEX *endv[2] = {A, B};
  for (int s = 0; s < 2; s++) {
    double box[4];
    ag_box2_of_pts(ends[s], vpt, box);
    for (const AG_MESHEDGE *f = E->next; f && f != E && f->flag; f = f->next) {
      const AG_MESHVERTEX *f0 = f->vertex[0], *f1 = f->vertex[1];
      // Only an edge sharing an end with this side cannot cross it.  The
      // front edges at the far end of E must be tested: when the front
      // runs nearly straight through A (or B) the new side from B (or A)
      // can cut across the front edge there.
      if (f0 == v || f1 == v || f0 == endv[s] || f1 == endv[s]) continue;
      double fb[4];
      ag_box2_of_pts(f0->coordinates, f1->coordinates, fb);
      if (!ag_box2_overlap(box, fb)) continue;
      if (crosses(ends[s], vpt, f0->coordinates, f1->coordinates, tol)) return 0;
    }
  }
  return 1;
}

namespace {

/* What every candidate of one front edge is measured against. */
struct CapEdge {
  const double *a, *b;
  double M[2], N[2], h, L;
  AG_MESHVERTEX *P, *Q;
  double Mp[2], Np[2], hp, Mq[2], Nq[2], hq;
};

/* The frame of E and its front neighbours; true when the neighbours meet
 * (the answer is then P). */
bool cap_setup(CapEdge &c, AG_MESHVERTEX *A, AG_MESHVERTEX *B, double tol) {
  c.a = A->coordinates;
  c.b = B->coordinates;
  const double *a = c.a, *b = c.b;
  ag_edge2_frame(a, b, &c.M[0], &c.M[1], &c.N[0], &c.N[1]);
  // The height an apex needs is at most a small share of the edge's own
  // length: a height tolerance fixed by the loop's box would rule out every
  // near neighbour once the front edges grow short against the box, and a
  // fine front would stay open.
  c.L = sqrt(c.N[0] * c.N[0] + c.N[1] * c.N[1]);
  tol = fmin(tol, AG_CAP_HEIGHT_REL * c.L);
  c.h = tol * c.L;
  const double ab[2] = {b[0] - a[0], b[1] - a[1]}, ba[2] = {-ab[0], -ab[1]};
  c.P = ag_front_nbr(A, a, 0, c.M, c.N, c.h, ab);
  c.Q = ag_front_nbr(B, b, 1, c.M, c.N, c.h, ba);
  if (c.P && c.P == c.Q) return true;
  c.Mp[0] = c.Mp[1] = c.Np[0] = c.Np[1] = c.hp = 0.0;
  c.Mq[0] = c.Mq[1] = c.Nq[0] = c.Nq[1] = c.hq = 0.0;
  if (c.P) {
    ag_edge2_frame(c.P->coordinates, a, &c.Mp[0], &c.Mp[1], &c.Np[0], &c.Np[1]);
    c.hp = tol * sqrt(c.Np[0] * c.Np[0] + c.Np[1] * c.Np[1]);
  }
  if (c.Q) {
    ag_edge2_frame(b, c.Q->coordinates, &c.Mq[0], &c.Mq[1], &c.Nq[0], &c.Nq[1]);
    c.hq = tol * sqrt(c.Nq[0] * c.Nq[0] + c.Nq[1] * c.Nq[1]);
  }
  return false;
}

/* Whether v, at r, lies left of E and of the neighbours' edges by
 * enough. */
inline bool cap_sides_ok(const CapEdge &c, const AG_MESHVERTEX *v, const double *r) {
  return side_of(r, c.M, c.N) >= c.h && (!c.P || v == c.P || side_of(r, c.Mp, c.Np) >= c.hp) &&
         (!c.Q || v == c.Q || side_of(r, c.Mq, c.Nq) >= c.hq);
}

/* The squared distance of r from E's midpoint. */
inline double cap_dist2(const CapEdge &c, const double *r) {
  const double x = r[0] - c.M[0], y = r[1] - c.M[1];
  return x * x + y * y;
}

/* The squared reach of the apex search when the nearest vertex that can
 * close E lies at the squared distance d2 from its midpoint. */
inline double cap_reach2(const CapEdge &c, double d2) {
  return AG_CAP_REACH * AG_CAP_REACH * fmax(c.L * c.L, d2);
}

}  // namespace

/* The apex is the vertex of the widest angle (the latest in the run among
 * equal ones) among those within reach of E's midpoint that pass every
 * test.  Without the reach, a front whose vertices all see E at about the
 * same angle (a circle, where they all see it at exactly the same one)
 * leaves every vertex in contention for every edge, and no index could
 * answer faster than this scan; within reach, the widest angle is still
 * the one the whole front would give wherever a vertex near E sees it at
 * a fair angle. */
AG_MESHVERTEX *ag_cap_mesh_loop(AG_MESHEDGE *E, AG_MESHVERTEX *A, AG_MESHVERTEX *B,
                                AG_MESHVERTEX *K, double tol) {
  if (!E || !A || !B) return nullptr;
  CapEdge c;
  if (cap_setup(c, A, B, tol)) return c.P;
  if (!K || !K->flag) return nullptr;
  // The nearest vertex that passes every test sets the reach.
  double near2 = HUGE_VAL;
  AG_MESHVERTEX *v = K;
  do {
    if (v != A && v != B && cap_sides_ok(c, v, v->coordinates)) {
      const double d2 = cap_dist2(c, v->coordinates);
      if (d2 < near2 && ag_tri_front_clear(v, v->coordinates, E, A, c.a, B, c.b, AG_CAP_CROSS_REL))
        near2 = d2;
    }
    v = v->next;
  } while (v && v != K && v->flag);
  if (near2 == HUGE_VAL) return nullptr;
  const double reach2 = cap_reach2(c, near2);
  AG_MESHVERTEX *best = nullptr;
  double best_score = -1.0;
  v = K;
  do {
    if (v != A && v != B) {
      const double *r = v->coordinates;
      double score;
      if (cap_sides_ok(c, v, r) && cap_dist2(c, r) <= reach2 &&
          ag_tri_angle_score(best_score, c.a, c.b, r, &score) &&
          ag_tri_front_clear(v, r, E, A, c.a, B, c.b, AG_CAP_CROSS_REL)) {
        best = v;
        best_score = score;
      }
    }
    v = v->next;
  } while (v && v != K && v->flag);
  return best;
}

/* ------------------------------------------------------------------------
 * The indexed apex search.  The scan above visits every live candidate
 * for every front edge and walks the whole front for every candidate that
 * improves on the best, so a front of n vertices costs about n^2 visits.
 * The index buckets the candidates and the front edges in a uniform grid
 * of the plane and gives exactly the scan's answer.  Candidates are
 * gathered ring by ring of cells about the edge's midpoint M.  Until the
 * reach is known they are tested nearest first: the first to pass every
 * test, once every vertex nearer has been gathered, sets it.  Then the
 * answer is the candidate within reach of the largest score among those
 * that pass every test (the latest in the run among equal scores), so the
 * gathered ones are tested in the order of (score, run position), best
 * first; the gathering stops at the reach, or sooner once no vertex
 * farther out can score as high.  A vertex at distance d >= L/2 from M
 * (L = |b - a|) sees a and b at an angle of at most 2 atan(L / 2d), so its
 * score 1 - cos is at most 2 L^2 / (L^2 + 4 d^2).
 * ------------------------------------------------------------------------ */

namespace {

/* A candidate in a cell: the vertex, its place in the run and a copy of
 * its point (read without touching the vertex). */
struct CapCand {
  AG_MESHVERTEX *v;
  long rank;
  double p[2];
};

/* A front edge in a cell's list, with its end vertices and copies of
 * their points (so that the crossing test reads no vertex). */
struct CapEdgeRef {
  AG_MESHEDGE *e;
  const AG_MESHVERTEX *f0, *f1;
  double p0[2], p1[2];
  int32_t next; /* next entry of the cell's list, -1 at the end */
};

/* A gathered candidate that passed the side tests: its score, squared
 * distance from M, place in the run, and whether it is known to pass the
 * crossing test too. */
struct CapPending {
  double score, d2;
  long rank;
  AG_MESHVERTEX *v;
  bool clear;
};

/* Orders pending candidates best first: higher score, then later in the
 * run. */
bool pending_before(const CapPending &x, const CapPending &y) {
  if (x.score != y.score) return x.score > y.score;
  return x.rank > y.rank;
}

/* The heap order: the best pending candidate on top. */
bool pending_heap_less(const CapPending &x, const CapPending &y) { return pending_before(y, x); }

/* Grows an array of n used elements to hold at least need: 0, or -1
 * (the array unchanged). */
template <typename T>
int grow(T **a, long *cap, long n, long need) {
  if (need <= *cap) return 0;
  long c = *cap > 0 ? *cap : 16;
  while (c < need) c *= 2;
  T *b = static_cast<T *>(ag_mem_alloc((size_t)c * sizeof(T)));
  if (!b) return -1;
  for (long i = 0; i < n; i++) b[i] = (*a)[i];
  ag_mem_free(a);
  *a = b;
  *cap = c;
  return 0;
}

/* Pushes p onto the heap h of n entries (capacity *cap) kept by less:
 * 0, or -1 (the heap unchanged). */
int heap_push(CapPending **h, long *n, long *cap, const CapPending &p,
              bool (*less)(const CapPending &, const CapPending &)) {
  if (grow(h, cap, *n, *n + 1) != 0) return -1;
  (*h)[(*n)++] = p;
  std::push_heap(*h, *h + *n, less);
  return 0;
}

}  // namespace

/* The grid: cells of side cs from (x0, y0), nx by ny; the candidates in
 * cell order (cell c holds cand[cstart[c] .. cend[c] - 1]; the order in
 * a cell does not matter, each entry carries its run position); per
 * cell a list of front edges whose box meets the cell (entries of edges
 * that have left the front are skipped when read). */
struct AG_CAP_INDEX {
  double x0, y0, cs;
  long nx, ny;
  int32_t *cstart;
  int32_t *cend; /* end of the cell's entries not yet found retired */
  CapCand *cand;
  int32_t *ehead;
  CapEdgeRef *eref;
  long nref, capref;
  CapPending *pend; /* best first by (score, run position) */
  long npend, cappend;
  CapPending *near; /* gathered while the reach is unknown */
  long nnear, capnear;
  long built;  /* the candidates it was made with */
  bool broken; /* an allocation failed: the scan answers from then on */
};

void ag_cap_index_free(AG_CAP_INDEX **x) {
  if (!x || !*x) return;
  ag_mem_free(&(*x)->cstart);
  ag_mem_free(&(*x)->cend);
  ag_mem_free(&(*x)->cand);
  ag_mem_free(&(*x)->ehead);
  ag_mem_free(&(*x)->eref);
  ag_mem_free(&(*x)->pend);
  ag_mem_free(&(*x)->near);
  ag_mem_free(x);
}

/* The cell column (row) of a coordinate, clamped to the grid (NaN to 0). */
static long cell_of(double p, double p0, double cs, long n) {
  const double f = (p - p0) / cs;  // truncation is the floor from 0 up
  return !(f >= 0.0) ? 0 : f >= (double)n ? n - 1 : (long)f;
}
static long cell_x(const AG_CAP_INDEX *x, double px) { return cell_of(px, x->x0, x->cs, x->nx); }
static long cell_y(const AG_CAP_INDEX *x, double py) { return cell_of(py, x->y0, x->cs, x->ny); }

/* Calls f(cell) for every cell the segment p-q passes through: each
 * column of cells it spans, over its height range there, widened by a
 * margin far above rounding.  Two segments that cross meet in a cell
 * both visit. */
template <typename F>
bool segment_cells(const AG_CAP_INDEX *x, const double *p, const double *q, F f) {
  const double margin = 1e-6 * x->cs;
  double box[4];
  ag_box2_of_pts(p, q, box);
  const long i0 = cell_x(x, box[0] - margin), i1 = cell_x(x, box[2] + margin);
  const double dx = q[0] - p[0], dy = q[1] - p[1];
  for (long i = i0; i <= i1; i++) {
    // The segment's y range over this column's x range.
    double ylo = box[1], yhi = box[3];
    if (dx != 0.0) {
      const double xa = fmax(box[0], x->x0 + (double)i * x->cs);
      const double xb = fmin(box[2], x->x0 + (double)(i + 1) * x->cs);
      const double ya = p[1] + dy * ((xa - p[0]) / dx), yb = p[1] + dy * ((xb - p[0]) / dx);
      ylo = fmax(box[1], fmin(ya, yb));
      yhi = fmin(box[3], fmax(ya, yb));
      if (ylo > yhi) ylo = yhi = 0.5 * (ylo + yhi);
    }
    const long j0 = cell_y(x, ylo - margin), j1 = cell_y(x, yhi + margin);
    for (long j = j0; j <= j1; j++)
      if (!f(j * x->nx + i)) return false;
  }
  return true;
}

/* Lists the front edge e, from f0 at p to f1 at q, in every cell it
 * passes through: true, or false when an allocation fails. */
static bool add_ref(AG_CAP_INDEX *x, AG_MESHEDGE *e, const AG_MESHVERTEX *f0,
                    const AG_MESHVERTEX *f1, const double *p, const double *q) {
  return segment_cells(x, p, q, [&](long c) {
    // Entries are numbered in 32 bits, like the cells.
    if (x->nref >= INT32_MAX || grow(&x->eref, &x->capref, x->nref, x->nref + 1) != 0)
      return false;
    x->eref[x->nref] = {e, f0, f1, {p[0], p[1]}, {q[0], q[1]}, x->ehead[c]};
    x->ehead[c] = (int32_t)x->nref++;
    return true;
  });
}

int ag_cap_index_add_edge(AG_CAP_INDEX *x, AG_MESHEDGE *e) {
  if (!x || x->broken) return -1;
  if (!e || !e->vertex[0] || !e->vertex[1]) return 0;
  if (!add_ref(x, e, e->vertex[0], e->vertex[1], e->vertex[0]->coordinates,
               e->vertex[1]->coordinates)) {
    x->broken = true;
    return -1;
  }
  return 0;
}

namespace {

/* A front edge copied for the index's making. */
struct CapFront {
  AG_MESHEDGE *e;
  const AG_MESHVERTEX *f0, *f1;
  double p0[2], p1[2];
};

/* The copies the index is made from: the candidates in run order, the
 * front edges in ring order. */
struct CapCopies {
  CapCand *cand = nullptr;
  long nc = 0, capc = 0;
  CapFront *front = nullptr;
  long ne = 0, cape = 0;
  ~CapCopies() {
    ag_mem_free(&cand);
    ag_mem_free(&front);
  }
};

}  // namespace

/* The index of the copied candidates (in run order) and front edges: the
 * grid over the candidates' box (the ends of front edges are candidates,
 * so the edges' midpoints lie in it), with cells sized by the candidates'
 * spread and the front edges' mean length. */
static AG_CAP_INDEX *index_make(CapCopies &cp) {
  double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
  for (long r = 0; r < cp.nc; r++)
    for (int k = 0; k < 2; k++) {
      lo[k] = fmin(lo[k], cp.cand[r].p[k]);
      hi[k] = fmax(hi[k], cp.cand[r].p[k]);
    }
  double len = 0.0;
  for (long i = 0; i < cp.ne; i++) {
    const double *p = cp.front[i].p0, *q = cp.front[i].p1;
    len += sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]));
  }
  const long nc = cp.nc;
  const double w = hi[0] - lo[0], h = hi[1] - lo[1];
  if (!(w >= 0.0 && h >= 0.0) || !isfinite(w) || !isfinite(h) || nc < 1) return nullptr;
  double cs = w > 0.0 && h > 0.0 ? sqrt(w * h / (double)nc) : fmax(w, h) / (double)nc;
  // Candidates strung along a front (no points inside it) lie far closer
  // than their share of the box: cells of a few front edges keep the
  // search near the edge, within the cap on cells below.
  if (cp.ne > 0 && len > 0.0) cs = fmin(cs, AG_CAP_CELL_EDGES * len / (double)cp.ne);
  if (!(cs > 0.0)) return nullptr;
  // No more than about AG_CAP_CELLS_PER cells per candidate.  (Counted in
  // doubles: a box far thinner than long could overflow.)
  while ((floor(w / cs) + 1.0) * (floor(h / cs) + 1.0) > AG_CAP_CELLS_PER * (double)nc + 64.0)
    cs *= 1.25;
  const long nx = (long)(w / cs) + 1, ny = (long)(h / cs) + 1;
  // Cells and entries are numbered in 32 bits.
  if ((double)nx * (double)ny >= (double)INT32_MAX || nc >= INT32_MAX) return nullptr;
  AG_CAP_INDEX *x = static_cast<AG_CAP_INDEX *>(ag_mem_zalloc(sizeof(AG_CAP_INDEX)));
  if (!x) return nullptr;
  x->x0 = lo[0];
  x->y0 = lo[1];
  x->cs = cs;
  x->nx = nx;
  x->ny = ny;
  x->built = nc;
  const long cells = nx * ny;
  x->cstart = static_cast<int32_t *>(ag_mem_zalloc((size_t)(cells + 1) * sizeof(int32_t)));
  x->cand = static_cast<CapCand *>(ag_mem_alloc((size_t)nc * sizeof(CapCand)));
  x->ehead = static_cast<int32_t *>(ag_mem_alloc((size_t)cells * sizeof(int32_t)));
  x->cend = static_cast<int32_t *>(ag_mem_alloc((size_t)cells * sizeof(int32_t)));
  if (!x->cstart || !x->cand || !x->ehead || !x->cend) {
    ag_cap_index_free(&x);
    return nullptr;
  }
  // Candidates by cell, in run order within each cell.
  for (long r = 0; r < nc; r++) {
    const double *p = cp.cand[r].p;
    x->cstart[cell_y(x, p[1]) * nx + cell_x(x, p[0]) + 1]++;
  }
  for (long c = 0; c < cells; c++) x->cstart[c + 1] += x->cstart[c];
  for (long c = 0; c < cells; c++) x->ehead[c] = x->cstart[c];  // fill cursors
  for (long r = 0; r < nc; r++) {
    const double *p = cp.cand[r].p;
    x->cand[x->ehead[cell_y(x, p[1]) * nx + cell_x(x, p[0])]++] = cp.cand[r];
  }
  for (long c = 0; c < cells; c++) {
    x->ehead[c] = -1;
    x->cend[c] = x->cstart[c + 1];
  }
  // Room for the front edges of a fill of about this many vertices.
  if (grow(&x->eref, &x->capref, 0, 2 * nc + 64) != 0) {
    ag_cap_index_free(&x);
    return nullptr;
  }
  for (long i = 0; i < cp.ne; i++) {
    const CapFront &f = cp.front[i];
    if (!add_ref(x, f.e, f.f0, f.f1, f.p0, f.p1)) {
      ag_cap_index_free(&x);
      return nullptr;
    }
  }
  return x;
}

AG_CAP_INDEX *ag_cap_index_new(AG_MESH *m, AG_MESHVERTEX *K, AG_MESHEDGE *E) {
  if (!m || !K || !K->flag) return nullptr;
  // One walk of each run (their records lie anywhere in memory): the
  // candidates' points, the front edges' ends.
  CapCopies cp;
  AG_MESHVERTEX *v = K;
  do {
    if (grow(&cp.cand, &cp.capc, cp.nc, cp.nc + 1) != 0) return nullptr;
    const double *r = v->coordinates;
    cp.cand[cp.nc] = {v, cp.nc, {r[0], r[1]}};
    cp.nc++;
    v = v->next;
  } while (v && v != K && v->flag);
  for (AG_MESHEDGE *e = E; e && e->flag; e = e->next) {
    const AG_MESHVERTEX *f0 = e->vertex[0], *f1 = e->vertex[1];
    if (f0 && f1) {
      if (grow(&cp.front, &cp.cape, cp.ne, cp.ne + 1) != 0) return nullptr;
      const double *p = f0->coordinates, *q = f1->coordinates;
      cp.front[cp.ne++] = {e, f0, f1, {p[0], p[1]}, {q[0], q[1]}};
    }
    if (e->next == E) break;
  }
  return index_make(cp);
}

/* The index of what is still live in x: its candidates that have not
 * left the run (in the order of their run positions, which stay) and its
 * front edges still flagged, each once.  Read from x's own copies, with
 * no walk of the rings. */
AG_CAP_INDEX *ag_cap_index_renew(AG_CAP_INDEX *x) {
  if (!x || x->broken) return nullptr;
  CapCopies cp;
  // Every candidate has one entry (those found retired lie past their
  // cell's live end); set in run order by their run positions, then
  // numbered anew.
  if (grow(&cp.cand, &cp.capc, 0, x->built) != 0) return nullptr;
  for (long k = 0; k < x->built; k++) cp.cand[k].v = nullptr;
  for (long k = 0; k < x->built; k++)
    if (x->cand[k].v->flag) cp.cand[x->cand[k].rank] = x->cand[k];
  for (long k = 0; k < x->built; k++)
    if (cp.cand[k].v) {
      cp.cand[cp.nc] = cp.cand[k];
      cp.cand[cp.nc].rank = cp.nc;
      cp.nc++;
    }
  if (cp.nc < 1) return nullptr;
  // An edge's entries lie together, in the order it was listed.
  const AG_MESHEDGE *last = nullptr;
  for (long i = 0; i < x->nref; i++) {
    const CapEdgeRef &r = x->eref[i];
    if (r.e == last) continue;
    last = r.e;
    if (!r.e->flag) continue;
    if (grow(&cp.front, &cp.cape, cp.ne, cp.ne + 1) != 0) return nullptr;
    cp.front[cp.ne++] = {r.e, r.f0, r.f1, {r.p0[0], r.p0[1]}, {r.p1[0], r.p1[1]}};
  }
  return index_make(cp);
}

long ag_cap_index_built(const AG_CAP_INDEX *x) { return x ? x->built : 0; }

/* ag_tri_front_clear over the front edges listed in the cells the new
 * sides pass through: an edge that crosses a side meets it in one of
 * them. */
static int index_front_clear(AG_CAP_INDEX *x, const AG_MESHVERTEX *v, const double *vpt,
                             const AG_MESHEDGE *E, const AG_MESHVERTEX *A, const double *a,
                             const AG_MESHVERTEX *B, const double *b) {
  const double *ends[2] = {a, b};
  const AG_MESHVERTEX *endv[2] = {A, B};
  for (int s = 0; s < 2; s++) {
    const double *p = ends[s], *q = vpt;
    const AG_MESHVERTEX *w = endv[s];
    double box[4];
    ag_box2_of_pts(p, q, box);
    if (!segment_cells(x, p, q, [&](long cell) {
          for (int32_t *link = &x->ehead[cell]; *link >= 0;) {
            const CapEdgeRef &ref = x->eref[*link];
            if (!ref.e->flag) {  // off the front for good: drop the entry
              *link = ref.next;
              continue;
            }
            link = &x->eref[*link].next;
            const AG_MESHVERTEX *f0 = ref.f0, *f1 = ref.f1;
            if (ref.e == E || f0 == v || f1 == v || f0 == w || f1 == w) continue;
            double fb[4];
            ag_box2_of_pts(ref.p0, ref.p1, fb);
            if (!ag_box2_overlap(box, fb)) continue;
            if (crosses(p, q, ref.p0, ref.p1, AG_CAP_CROSS_REL)) return false;
          }
          return true;
        }))
      return 0;
  }
  return 1;
}

AG_MESHVERTEX *ag_cap_index_find(AG_CAP_INDEX *x, AG_MESHEDGE *E, AG_MESHVERTEX *A,
                                 AG_MESHVERTEX *B, AG_MESHVERTEX *K, double tol) {
  if (!x || x->broken) return ag_cap_mesh_loop(E, A, B, K, tol);
  if (!E || !A || !B) return nullptr;
  CapEdge c;
  if (cap_setup(c, A, B, tol)) return c.P;
  if (!K || !K->flag) return nullptr;
  // The run from K holds the live candidates the index was made with, in
  // their order there: the fill only takes candidates out.
  const double mx = c.M[0], my = c.M[1];
  if (!(mx >= x->x0 && my >= x->y0 && mx <= x->x0 + x->cs * (double)x->nx &&
        my <= x->y0 + x->cs * (double)x->ny))
    return ag_cap_mesh_loop(E, A, B, K, tol);
  const long ci = cell_x(x, mx), cj = cell_y(x, my);
  const long rmax = std::max(std::max(ci, x->nx - 1 - ci), std::max(cj, x->ny - 1 - cj));
  const double L2 = c.L * c.L;
  x->npend = 0;
  x->nnear = 0;
  // The squared reach, negative until the nearest candidate that passes
  // every test is known.
  double reach2 = -1.0;
  // The best candidate within reach found to pass every test so far: a
  // candidate that orders below it can no longer be the answer.
  CapPending champ = {-HUGE_VAL, 0.0, -1, nullptr, true};
  for (long r = 0; r <= rmax; r++) {
    const long j0 = std::max(cj - r, 0L), j1 = std::min(cj + r, x->ny - 1);
    const long i0 = std::max(ci - r, 0L), i1 = std::min(ci + r, x->nx - 1);
    for (long j = j0; j <= j1; j++) {
      // Only the ring's own cells: the whole of its first and last rows,
      // the two end cells of the rows between.
      const bool full = j == cj - r || j == cj + r;
      for (long i = full ? i0 : ci - r; i <= (full ? i1 : ci + r); i += full ? 1 : 2 * r) {
        if (i < 0 || i >= x->nx) continue;
        const long cell = j * x->nx + i;
        for (long k = x->cstart[cell]; k < x->cend[cell]; k++) {
          AG_MESHVERTEX *v = x->cand[k].v;
          const double *p = x->cand[k].p;
          if (v == A || v == B || !cap_sides_ok(c, v, p)) continue;
          const double d2 = cap_dist2(c, p);
          if (reach2 >= 0.0 && !(d2 <= reach2)) continue;
          if (!v->flag) {  // retired for good: swapped past the cell's live end
            std::swap(x->cand[k--], x->cand[--x->cend[cell]]);
            continue;
          }
          double score;
          ag_tri_angle_score(-1.0, c.a, c.b, p, &score);
          if (!(score >= -1.0)) continue;
          const CapPending cand = {score, d2, x->cand[k].rank, v, false};
          int got;
          if (reach2 < 0.0) {
            got = grow(&x->near, &x->capnear, x->nnear, x->nnear + 1);
            if (got == 0) x->near[x->nnear++] = cand;
          } else {
            if (champ.v && !pending_before(cand, champ)) continue;
            got = heap_push(&x->pend, &x->npend, &x->cappend, cand, pending_heap_less);
          }
          if (got != 0) {
            x->broken = true;
            return ag_cap_mesh_loop(E, A, B, K, tol);
          }
        }
      }
    }
    // Every candidate nearer to M than this has been gathered (a margin
    // for rounding); all of them after the last ring.
    const double seen = r < rmax ? (double)r * x->cs * (1.0 - 1e-9) : HUGE_VAL;
    if (reach2 < 0.0) {
      // Nearest first: the first to pass the crossing test sets the reach;
      // those within it wait for the score order.  (Few are gathered
      // before the reach is known: a plain search for the nearest.)
      while (reach2 < 0.0) {
        long k = -1;
        for (long i = 0; i < x->nnear; i++)
          if (x->near[i].d2 <= seen * seen && (k < 0 || x->near[i].d2 < x->near[k].d2)) k = i;
        if (k < 0) break;
        CapPending &top = x->near[k];
        if (index_front_clear(x, top.v, top.v->coordinates, E, A, c.a, B, c.b)) {
          reach2 = cap_reach2(c, top.d2);
          top.clear = true;
        } else {
          top = x->near[--x->nnear];  // fails whatever is gathered next
        }
      }
      if (reach2 < 0.0) continue;
      for (long k = 0; k < x->nnear; k++)
        if (x->near[k].d2 <= reach2 &&
            heap_push(&x->pend, &x->npend, &x->cappend, x->near[k], pending_heap_less) != 0) {
          x->broken = true;
          return ag_cap_mesh_loop(E, A, B, K, tol);
        }
      x->nnear = 0;
    }
    // The highest score a candidate outside the rings so far can have,
    // with a margin for rounding; none is left after the last ring.
    double bound = -HUGE_VAL;
    if (r < rmax) {
      const double d = (double)r * x->cs * (1.0 - 1e-9);
      bound = 2.0 * d < c.L ? HUGE_VAL : 2.0 * L2 / (L2 + 4.0 * d * d) + 1e-9;
    }
    // Best first: the first to pass is the champion, the rest order
    // below it; those that fail fail whatever is gathered next.
    while (x->npend > 0) {
      const CapPending top = x->pend[0];
      std::pop_heap(x->pend, x->pend + x->npend, pending_heap_less);
      x->npend--;
      if (top.clear || index_front_clear(x, top.v, top.v->coordinates, E, A, c.a, B, c.b)) {
        champ = top;
        x->npend = 0;
      }
    }
    if (champ.v && (champ.score > bound || seen * seen > reach2)) return champ.v;
  }
  return champ.v;
}
