/* AF_AG_BREP.cpp: a closed kernel shell as an IGES boundary representation:
 * the shared vertices and edges built from the twin pairs of trimmed
 * edges, then the vertex list (502), edge curves, edge list (504),
 * parameter curves, loops (508), surfaces, faces (510) and the shell (514).
 * The manifold solid (186) around it is written by AF_AG_IGESW.cpp. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "AF_AG_IGES_internal.h"

/* Cells of the end-point grid: at least this many per matching radius. */
static const double kBrepCellFloor = 1e-12;

/* ------------------------------------------------------------------------
 * Tables
 * ------------------------------------------------------------------------ */

namespace {

struct BrepEdge {
  AG_TEDGE *te;      /* the trimmed edge carrying the curve */
  AG_TEDGE *prev_tw; /* previous and next trimmed edge of its loop with a twin */
  AG_TEDGE *next_tw;
  double P[2][3];    /* start and end point */
  double tol;        /* e_tol + pe_tol of the edge and of its twin */
  int vtx[2];        /* vertex numbers from 1; 0 none yet */
  int curve_de;
  bool closed;
};

struct BrepVertex {
  double P[3];
  int count;
};

struct BrepUse {
  AG_TEDGE *te;
  int edge;   /* index into the edge table, -1 for none */
  int vertex; /* vertex number of a use without edge */
  int pcurve_de;
  int iso;
};

struct BrepLoop {
  AG_BOUNDARY *bnd;
  int first_use, use_count;
  int de;
};

struct BrepFace {
  AG_FACE *face;
  int first_loop, loop_count;
  int srf_de, de;
};

/* One edge end in the grid: its cell and its place (2 * edge + end). */
struct BrepEnd {
  long long cell[3];
  int id;
};

struct BrepTables {
  int F = 0, L = 0, U = 0, E = 0, V = 0;
  BrepFace *faces = nullptr;
  BrepLoop *loops = nullptr;
  BrepUse *uses = nullptr;
  BrepEdge *edges = nullptr;
  BrepVertex *vertices = nullptr;
  BrepEnd *ends = nullptr;              /* 2E ends sorted by cell */
  AG_TEDGE **by_te = nullptr;           /* carrying edges sorted by address */
  int *by_te_index = nullptr;
  int *candidates = nullptr;            /* work list of edge numbers */
  double cell = 0.0;
  double origin[3] = {0, 0, 0};
  BrepTables() = default;
  BrepTables(const BrepTables &) = delete;
  BrepTables &operator=(const BrepTables &) = delete;
  ~BrepTables() {
    free(faces);
    free(loops);
    free(uses);
    free(edges);
    free(vertices);
    free(ends);
    free(by_te);
    free(by_te_index);
    free(candidates);
  }
};

}  // namespace

/* ------------------------------------------------------------------------
 * Qualification
 * ------------------------------------------------------------------------ */

/* Walks a ring from head along next: the number of members, or -1 when a
 * link is null.  visit(member) may refuse a member with false (-1). */
template <typename T, typename Visit>
static int brep_ring(T *head, Visit visit) {
  int n = 0;
  T *x = head;
  do {
    if (!x || !visit(x)) return -1;
    n++;
    x = x->next;
  } while (x != head);
  return n;
}

/* Calls visit(te) for every trimmed edge of every loop of every face: false
 * from visit, or a broken ring, gives false. */
template <typename Visit>
static bool brep_each_te(AG_SHELL *sh, Visit visit) {
  return brep_ring(sh->f, [&](AG_FACE *face) {
           if (!face->ob) return true;  // a face without loops has no edges
           return brep_ring(face->ob, [&](AG_BOUNDARY *bnd) {
                    if (!bnd->te0) return true;
                    return brep_ring(bnd->te0, [&](AG_TEDGE *te) { return visit(te); }) >= 0;
                  }) >= 0;
         }) >= 0;
}

/* The twin structure of a B-rep: twins name each other back; an edge with
 * a curve has a twin without one; two edges without curves are no pair. */
static bool brep_twins_ok(AG_TEDGE *te) {
  if (te->twin && te->twin->twin != te) return false;
  // Every curve must be one the writers can write.
  if (!te->pedge || te->pedge->dim != 2 || AF_AG_RingCount(te->pedge) < 1) return false;
  if (te->edge && (te->edge->dim != 3 || AF_AG_RingCount(te->edge) < 1)) return false;
  if (te->edge) return te->twin && !te->twin->edge;
  return !(te->twin && !te->twin->edge);
}

/* ------------------------------------------------------------------------
 * Normalisation: every curve carried by the trimmed edge that runs along it
 * ------------------------------------------------------------------------ */

static bool brep_needs_unflip(AG_SHELL *sh) {
  bool needed = false;
  AG_FACE *face = sh->f;
  do {
    if (face->flipnorm) needed = true;
    face = face->next;
  } while (face != sh->f);
  if (needed) return true;
  brep_each_te(sh, [&](AG_TEDGE *te) {
    if (te->edge && te->revedge) needed = true;
    return true;
  });
  return needed;
}

/* Moves every curve of a reversed carrier to its twin: true, or false when
 * a twin pair has both or neither edge reversed. */
static bool brep_move_curves(AG_SHELL *sh) {
  return brep_each_te(sh, [](AG_TEDGE *te) {
    if (!te->edge) return true;
    AG_TEDGE *tw = te->twin;
    if (!tw || (te->revedge ? 1 : 0) == (tw->revedge ? 1 : 0)) return false;
    if (te->revedge) {
      tw->edge = te->edge;
      te->edge = nullptr;
      tw->edge->owner = tw;
    }
    return true;
  });
}

/* ------------------------------------------------------------------------
 * Building the tables
 * ------------------------------------------------------------------------ */

/* The next (prev) trimmed edge after te in its loop that has a twin; te
 * itself when there is none. */
static AG_TEDGE *brep_twinned_neighbour(AG_TEDGE *te, bool forward) {
  for (AG_TEDGE *x = forward ? te->next : te->prev; x && x != te; x = forward ? x->next : x->prev)
    if (x->twin) return x;
  return te;
}

/* The edge index of a carrying trimmed edge, or -1. */
static int brep_edge_of(const BrepTables &T, const AG_TEDGE *te) {
  if (!te) return -1;
  AG_TEDGE **end = T.by_te + T.E;
  AG_TEDGE **p = std::lower_bound(T.by_te, end, te, [](const AG_TEDGE *a, const AG_TEDGE *b) {
    return a < b;
  });
  return (p != end && *p == te) ? T.by_te_index[p - T.by_te] : -1;
}

/* Counts faces, loops, uses and edges, allocates the tables and fills the
 * face, loop, use and edge records: 0, -1 when an edge's ends cannot be
 * evaluated, AF_OUT_OF_MEMORY. */
static int brep_fill(AG_SHELL *sh, BrepTables &T) {
  T.F = brep_ring(sh->f, [](AG_FACE *) { return true; });
  brep_ring(sh->f, [&](AG_FACE *face) {
    if (face->ob) T.L += brep_ring(face->ob, [](AG_BOUNDARY *) { return true; });
    return true;
  });
  brep_each_te(sh, [&](AG_TEDGE *te) {
    T.U++;
    if (te->edge) T.E++;
    return true;
  });
  T.faces = static_cast<BrepFace *>(calloc((size_t)T.F, sizeof(BrepFace)));
  T.loops = static_cast<BrepLoop *>(calloc((size_t)(T.L > 0 ? T.L : 1), sizeof(BrepLoop)));
  T.uses = static_cast<BrepUse *>(calloc((size_t)(T.U > 0 ? T.U : 1), sizeof(BrepUse)));
  const size_t E1 = (size_t)(T.E > 0 ? T.E : 1);
  T.edges = static_cast<BrepEdge *>(calloc(E1, sizeof(BrepEdge)));
  T.vertices = static_cast<BrepVertex *>(calloc(2 * E1, sizeof(BrepVertex)));
  T.ends = static_cast<BrepEnd *>(calloc(2 * E1, sizeof(BrepEnd)));
  T.by_te = static_cast<AG_TEDGE **>(calloc(E1, sizeof(AG_TEDGE *)));
  T.by_te_index = static_cast<int *>(calloc(E1, sizeof(int)));
  T.candidates = static_cast<int *>(calloc(2 * E1 + 2, sizeof(int)));
  if (!T.faces || !T.loops || !T.uses || !T.edges || !T.vertices || !T.ends || !T.by_te ||
      !T.by_te_index || !T.candidates) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, T.faces);
    return AF_OUT_OF_MEMORY;
  }
  int fi = 0, li = 0, ui = 0, ei = 0;
  bool evaluated = true;
  brep_ring(sh->f, [&](AG_FACE *face) {
    BrepFace &F = T.faces[fi++];
    F.face = face;
    F.first_loop = li;
    if (!face->ob) return true;
    brep_ring(face->ob, [&](AG_BOUNDARY *bnd) {
      BrepLoop &Lp = T.loops[li++];
      F.loop_count++;
      Lp.bnd = bnd;
      Lp.first_use = ui;
      if (!bnd->te0) return true;
      brep_ring(bnd->te0, [&](AG_TEDGE *te) {
        BrepUse &Us = T.uses[ui++];
        Lp.use_count++;
        Us.te = te;
        Us.edge = -1;
        if (!te->edge) return true;
        Us.edge = ei;
        BrepEdge &Ed = T.edges[ei++];
        Ed.te = te;
        Ed.prev_tw = brep_twinned_neighbour(te, false);
        Ed.next_tw = brep_twinned_neighbour(te, true);
        Ed.tol = te->e_tol + te->pe_tol + te->twin->e_tol + te->twin->pe_tol;
        Ed.closed = te->edge->form > 0 || Ed.next_tw == te;
        double d[2];
        if (ag_domain(te, d) < 0 || ag_eval1_0(d[0], te, Ed.P[0]) < 0 ||
            ag_eval1_0(d[1], te, Ed.P[1]) < 0)
          evaluated = false;
        return true;
      });
      return true;
    });
    return true;
  });
  if (!evaluated) return -1;
  // The carrying edges by address, for the uses of their twins.
  for (int i = 0; i < T.E; i++) T.by_te[i] = T.edges[i].te;
  std::sort(T.by_te, T.by_te + T.E);
  for (int i = 0; i < T.E; i++) {
    const AG_TEDGE *te = T.by_te[i];
    for (int k = 0; k < T.E; k++)
      if (T.edges[k].te == te) {
        T.by_te_index[i] = k;
        break;
      }
  }
  for (int u = 0; u < T.U; u++)
    if (T.uses[u].edge < 0 && T.uses[u].te->twin)
      T.uses[u].edge = brep_edge_of(T, T.uses[u].te->twin);
  return 0;
}

/* ------------------------------------------------------------------------
 * Vertices
 * ------------------------------------------------------------------------ */

/* The squared matching distance of two edges' ends. */
static double brep_match_tol2(const BrepEdge &a, const BrepEdge &b) {
  const double t = a.tol + b.tol;
  return 2.0 * t * t;
}

/* The end of edge m that meets end j of edge i (neighbour the trimmed edge
 * that neighbours that end in i's loop): 0 or 1, or -1 when none. */
static int brep_meeting_end(const BrepTables &T, int i, int j, AG_TEDGE *neighbour, int m) {
  const BrepEdge &Ei = T.edges[i], &Em = T.edges[m];
  if (Em.te == neighbour) return 1 - j;
  if (Em.te == neighbour->twin) return j;
  const double tol2 = brep_match_tol2(Ei, Em);
  for (int k = 0; k < 2; k++)
    if (AF_PointsCoincide(3, Ei.P[j], Em.P[k], tol2)) return k;
  return -1;
}

/* The grid cell of a point. */
static void brep_cell_of(const BrepTables &T, const double *P, long long *cell) {
  for (int c = 0; c < 3; c++) {
    double x = floor((P[c] - T.origin[c]) / T.cell);
    // Far-out points share the border cells: still found, as neighbours.
    if (!(x > -4e18)) x = -4e18;
    if (x > 4e18) x = 4e18;
    cell[c] = (long long)x;
  }
}

static bool brep_cell_less(const BrepEnd &a, const BrepEnd &b) {
  for (int c = 0; c < 3; c++)
    if (a.cell[c] != b.cell[c]) return a.cell[c] < b.cell[c];
  return a.id < b.id;
}

/* Puts every edge end into the grid; the cell is at least the largest
 * matching radius, so all ends that can meet lie in neighbouring cells. */
static void brep_index_ends(BrepTables &T) {
  double tmax = 0.0, lo[3] = {0, 0, 0};
  for (int i = 0; i < T.E; i++) {
    tmax = fmax(tmax, T.edges[i].tol);
    for (int j = 0; j < 2; j++)
      for (int c = 0; c < 3; c++)
        lo[c] = (i == 0 && j == 0) ? T.edges[i].P[j][c] : fmin(lo[c], T.edges[i].P[j][c]);
  }
  memcpy(T.origin, lo, sizeof lo);
  T.cell = fmax(2.0 * M_SQRT2 * tmax * (1.0 + 1e-12), kBrepCellFloor);
  for (int i = 0; i < T.E; i++)
    for (int j = 0; j < 2; j++) {
      BrepEnd &e = T.ends[2 * i + j];
      e.id = 2 * i + j;
      brep_cell_of(T, T.edges[i].P[j], e.cell);
    }
  std::sort(T.ends, T.ends + 2 * T.E, brep_cell_less);
}

/* The edges other than i that may meet end j of i: those with an end in
 * the 27 cells around it, and the edges of the loop neighbour, in number
 * order without repeats, into T.candidates: their count. */
static int brep_candidates(BrepTables &T, int i, int j, AG_TEDGE *neighbour) {
  int n = 0;
  long long c0[3];
  brep_cell_of(T, T.edges[i].P[j], c0);
  for (int dx = -1; dx <= 1; dx++)
    for (int dy = -1; dy <= 1; dy++)
      for (int dz = -1; dz <= 1; dz++) {
        BrepEnd key;
        const long long d[3] = {dx, dy, dz};
        for (int c = 0; c < 3; c++) key.cell[c] = c0[c] + d[c];
        key.id = -1;
        BrepEnd *p = std::lower_bound(T.ends, T.ends + 2 * T.E, key, brep_cell_less);
        for (; p < T.ends + 2 * T.E && memcmp(p->cell, key.cell, sizeof key.cell) == 0; p++) {
          const int m = p->id / 2;
          if (m == i) continue;
          if (n > 0 && T.candidates[n - 1] == m) continue;
          if (n >= 2 * T.E) break;
          T.candidates[n++] = m;
        }
      }
  const int topo[2] = {brep_edge_of(T, neighbour), brep_edge_of(T, neighbour->twin)};
  for (int m : topo)
    if (m >= 0 && m != i) T.candidates[n++] = m;
  std::sort(T.candidates, T.candidates + n);
  return (int)(std::unique(T.candidates, T.candidates + n) - T.candidates);
}

/* Gives end j of edge m the vertex v (and its other end when m is
 * closed) and adds its point to the vertex: false when an end already has
 * a vertex. */
static bool brep_assign(BrepTables &T, int m, int k, int v, bool add) {
  BrepEdge &Em = T.edges[m];
  if (Em.vtx[k]) return false;
  Em.vtx[k] = v;
  if (Em.closed) {
    if (Em.vtx[1 - k]) return false;
    Em.vtx[1 - k] = v;
  }
  if (add) {
    BrepVertex &V = T.vertices[v - 1];
    for (int c = 0; c < 3; c++) V.P[c] += Em.P[k][c];
    V.count++;
  }
  return true;
}

/* The shared vertices of the edge ends, by the loop neighbours and by
 * distance; grid chooses the indexed search of the candidates over the
 * plain one through every edge (both give the same tables).  0, or -1
 * when an end would get two vertices or a closed edge's ends disagree. */
static int brep_vertices(BrepTables &T, bool grid) {
  if (grid) brep_index_ends(T);
  for (int i = 0; i < T.E; i++)
    for (int j = 0; j < 2; j++) {
      BrepEdge &Ei = T.edges[i];
      if (Ei.vtx[j]) continue;
      if (Ei.closed && Ei.vtx[1 - j]) return -1;
      const int v = ++T.V;
      BrepVertex &V = T.vertices[v - 1];
      memcpy(V.P, Ei.P[j], sizeof V.P);
      V.count = 1;
      Ei.vtx[j] = v;
      AG_TEDGE *neighbour = j == 0 ? Ei.prev_tw : Ei.next_tw;
      const int n = grid ? brep_candidates(T, i, j, neighbour) : T.E;
      for (int c = 0; c < n; c++) {
        const int m = grid ? T.candidates[c] : c;
        if (m == i) continue;
        const int k = brep_meeting_end(T, i, j, neighbour, m);
        if (k < 0) continue;
        if (!brep_assign(T, m, k, v, true)) return -1;
      }
      if (Ei.closed) Ei.vtx[1 - j] = v;
      if (V.count > 1)
        for (int c = 0; c < 3; c++) V.P[c] /= V.count;
    }
  // Uses without an edge take the vertex where the next edge of their
  // loop starts (its end, when that use runs against its curve).
  for (int l = 0; l < T.L; l++) {
    const BrepLoop &Lp = T.loops[l];
    for (int u = 0; u < Lp.use_count; u++) {
      BrepUse &Us = T.uses[Lp.first_use + u];
      if (Us.edge >= 0) continue;
      int found = -1;
      for (int s = 1; s <= Lp.use_count && found < 0; s++) {
        const BrepUse &Nx = T.uses[Lp.first_use + (u + s) % Lp.use_count];
        if (Nx.edge >= 0) found = T.edges[Nx.edge].vtx[Nx.te->revedge ? 1 : 0];
      }
      if (found <= 0) return -1;
      Us.vertex = found;
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Writing
 * ------------------------------------------------------------------------ */

/* A written sub-entity's result inside the B-rep: its DE pointer, or the
 * failure; nothing written there counts as a failure too, since entities
 * before it are already in the file. */
static int brep_sub(int rc) {
  if (AF_AG_Written(rc)) return rc;
  return rc < 0 ? rc : AF_FAILURE;
}

/* An edge or parameter curve of the B-rep: as the one spline its pieces
 * join into when they do, else as the curve.  A reader joins the pieces of
 * a composite curve in a loop itself, and may only approximate the join
 * (OCCT's to about 1e-5); the joined spline is exact. */
static int brep_write_curve(AG_CURVE *crv, AF_IGES_DE *de, AF_IGESW_FILE *f) {
  if (crv->nbs > 1 && crv->form >= 0) {
    AG_SPLINE *one = ag_crv_to_bs(crv);
    if (one && one->next == one) {
      const int rc = AF_WriteAG_SPLINEToIGES(one, 0, 0, de, f);
      ag_ob_delete_as(&one);
      return rc;
    }
    // Pieces that do not join come back as a ring: written as they are.
    if (one) ag_ob_ring_delete(&one);
  }
  return AF_WriteAG_CURVEToIGES(crv, 0, 0, de, f);
}

/* A structural template of the B-rep: type, form 1, subordinate, and
 * hierarchy 1 (the entities' own attributes) when asked. */
static void brep_de(AF_IGES_DE *de, int type, int hierarchy) {
  AF_AG_FreshDE(de, 1, 0, 0, nullptr);
  de->type = type;
  de->form = 1;
  if (hierarchy) de->status |= 1 << AF_AG_STATUS_HIERARCHY_SHIFT;
}

static int brep_write(BrepTables &T, AF_IGES_DE *shell_de, AF_IGESW_FILE *f) {
  // Vertex list.
  AF_IGES_DE de;
  brep_de(&de, 502, 0);
  AF_AG_PARAMS pd(f);
  pd.Int(502);
  pd.Int(T.V);
  for (int v = 0; v < T.V; v++) pd.Reals(3, T.vertices[v].P);
  const int vl = brep_sub(AF_AG_FinishDE(pd.End(), &de, f));
  if (vl < 0) return vl;
  // Edge curves and the edge list.
  for (int i = 0; i < T.E; i++) {
    AF_AG_FreshDE(&de, 1, 0, 0, nullptr);
    const int rc = brep_sub(brep_write_curve(T.edges[i].te->edge, &de, f));
    if (rc < 0) return rc;
    T.edges[i].curve_de = rc;
  }
  brep_de(&de, 504, 1);
  AF_AG_PARAMS pe(f);
  pe.Int(504);
  pe.Int(T.E);
  for (int i = 0; i < T.E; i++) {
    const int item[5] = {T.edges[i].curve_de, vl, T.edges[i].vtx[0], vl, T.edges[i].vtx[1]};
    pe.Ints(5, item);
  }
  const int el = brep_sub(AF_AG_FinishDE(pe.End(), &de, f));
  if (el < 0) return el;
  // Parameter curves of the uses.
  for (int u = 0; u < T.U; u++) {
    BrepUse &Us = T.uses[u];
    AF_AG_FreshDE(&de, 1, AF_IGES_USE_PARAMETRIC, 0, nullptr);
    const int rc = brep_sub(brep_write_curve(Us.te->pedge, &de, f));
    if (rc < 0) return rc;
    Us.pcurve_de = rc;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    Us.iso = AF_AG_CurveCvBox(Us.te->pedge, lo, hi) && (lo[0] == hi[0] || lo[1] == hi[1]);
  }
  // Loops.
  for (int l = 0; l < T.L; l++) {
    BrepLoop &Lp = T.loops[l];
    brep_de(&de, 508, 1);
    AF_AG_PARAMS pl(f);
    pl.Int(508);
    pl.Int(Lp.use_count);
    for (int u = 0; u < Lp.use_count; u++) {
      const BrepUse &Us = T.uses[Lp.first_use + u];
      if (Us.edge >= 0) {
        const int head[3] = {0, el, Us.edge + 1};
        pl.Ints(3, head);
      } else {
        const int head[3] = {1, vl, Us.vertex};
        pl.Ints(3, head);
      }
      const int tail[4] = {Us.te->revedge ? 0 : 1, 1, Us.iso, Us.pcurve_de};
      pl.Ints(4, tail);
    }
    const int rc = brep_sub(AF_AG_FinishDE(pl.End(), &de, f));
    if (rc < 0) return rc;
    Lp.de = rc;
  }
  // Surfaces and faces.
  for (int k = 0; k < T.F; k++) {
    BrepFace &Fc = T.faces[k];
    AF_AG_FreshDE(&de, 1, 0, 0, nullptr);
    const int srf = brep_sub(AF_WriteAG_SURFACEToIGES(Fc.face->srf, 0, 0, 0, &de, f));
    if (srf < 0) return srf;
    Fc.srf_de = srf;
  }
  for (int k = 0; k < T.F; k++) {
    BrepFace &Fc = T.faces[k];
    brep_de(&de, 510, 0);
    AF_AG_PARAMS pf(f);
    const int head[4] = {510, Fc.srf_de, Fc.loop_count, 1};
    pf.Ints(4, head);
    for (int l = 0; l < Fc.loop_count; l++) pf.Int(T.loops[Fc.first_loop + l].de);
    const int rc = brep_sub(AF_AG_FinishDE(pf.End(), &de, f));
    if (rc < 0) return rc;
    Fc.de = rc;
  }
  // The shell, with the caller's template.
  shell_de->type = 514;
  shell_de->form = 1;
  shell_de->structure = 0;
  shell_de->status |= 1 << AF_AG_STATUS_SUBORDINATE_SHIFT;
  AF_AG_PARAMS ps(f);
  ps.Int(514);
  ps.Int(T.F);
  for (int k = 0; k < T.F; k++) {
    ps.Int(T.faces[k].de);
    ps.Int(1);
  }
  return brep_sub(AF_AG_FinishDE(ps.End(), shell_de, f));
}

/* ------------------------------------------------------------------------
 * Entry
 * ------------------------------------------------------------------------ */

/* Qualifies the shell, normalises a copy when needed and builds the
 * tables: 0 with *work the shell to write (sh or the copy, which the
 * caller deletes), 0 with *work null when the shell does not qualify, -1
 * when its topology gives no vertices and edges, AF_OUT_OF_MEMORY. */
static int brep_prepare(AG_SHELL *sh, int closed, BrepTables &T, bool grid, AG_SHELL **work,
                        AG_SHELL **copy) {
  *work = *copy = nullptr;
  if (!sh || !sh->f) return 0;
  if (!((sh->outer == 1 && closed) || (sh->outer == -1 && !closed))) return 0;
  if (brep_ring(sh->f, [](AG_FACE *face) { return face->srf && face->srf->dim == 3; }) < 0)
    return 0;
  if (!brep_each_te(sh, brep_twins_ok)) return 0;
  AG_SHELL *w = sh;
  if (brep_needs_unflip(sh)) {
    *copy = static_cast<AG_SHELL *>(ag_ob_copy(sh));
    if (!*copy) {
      AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, copy);
      return AF_OUT_OF_MEMORY;
    }
    ag_sh_unflip_faces(*copy);
    if (!brep_move_curves(*copy)) return -1;
    w = *copy;
  }
  int rc = brep_fill(w, T);
  if (!rc) rc = brep_vertices(T, grid);
  if (!rc) *work = w;
  return rc;
}

int AF_WriteAG_SHELLToIGESBrep(AG_SHELL *sh, int closed, AF_IGES_DE *de,
                               AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!de || !pIGESfile));
  BrepTables T;
  AG_SHELL *work = nullptr, *copy = nullptr;
  int rc = brep_prepare(sh, closed, T, true, &work, &copy);
  if (!rc && work) rc = brep_write(T, de, pIGESfile);
  ag_ob_delete_as(&copy);
  return rc;
}

int AF_AG_BrepTopology(AG_SHELL *sh, int closed, int indexed, int *vertex_count,
                       double *vertices, int *edge_vertices) {
  BrepTables T;
  AG_SHELL *work = nullptr, *copy = nullptr;
  int rc = brep_prepare(sh, closed, T, indexed != 0, &work, &copy);
  if (!rc && work) {
    if (vertex_count) *vertex_count = T.V;
    for (int v = 0; vertices && v < T.V; v++) memcpy(vertices + 3 * v, T.vertices[v].P, 3 * sizeof(double));
    for (int i = 0; edge_vertices && i < T.E; i++) {
      edge_vertices[2 * i] = T.edges[i].vtx[0];
      edge_vertices[2 * i + 1] = T.edges[i].vtx[1];
    }
    rc = T.E;
  }
  ag_ob_delete_as(&copy);
  return rc;
}
