/* ag_o_srf_geo.cpp: the geometric slots of the AG_SURFACE class: the eval
 * slot with its quadrant rule and output order, the four transforms of the
 * control net, and the knot skeletons of a surface as splines.  The record
 * side of the class is in ag_o_srf.cpp. */
#include <math.h>

#include "ag_o_srf.h"
#include "ag_work.h"

/* The matrix work vector and the reordered output table stay on the
 * stack up to these sizes. */
#define AG_SRF_MATRIX_STACK 10
#define AG_SRF_EVAL_STACK 15

/* ------------------------------------------------------------------------
 * Eval slot
 * ------------------------------------------------------------------------ */

/* The start of the last span in u (along = 1) or v. */
static AG_SNODE *last_span(const AG_SURFACE *s, int along) {
  AG_SNODE *x = along ? s->noden->uprev : s->noden->vprev;
  if (along)
    while (x->uprev && x->unext->u == x->u) x = x->uprev;
  else
    while (x->vprev && x->vnext->v == x->v) x = x->vprev;
  return x;
}

AG_SNODE *ag_srf_slot_walk(AG_SURFACE *s, double u, double v) {
  AG_SNODE *n0 = s->node0, *nn = s->noden;
  AG_SNODE *X = s->node ? s->node : n0;
  const double *lu = nn->uprev->u, *lv = nn->vprev->v;
  while (X->unext && *X->u < *n0->u) X = X->unext;
  while (X->uprev && *X->u > *lu) X = X->uprev;
  while (X->vnext && *X->v < *n0->v) X = X->vnext;
  while (X->vprev && *X->v > *lv) X = X->vprev;
  while (X->unext && X->unext->u != nn->u && *X->unext->u <= u) X = X->unext;
  while (X->vnext && X->vnext->v != nn->v && *X->vnext->v <= v) X = X->vnext;
  while (X->uprev && X->u != n0->u && *X->u > u) X = X->uprev;
  while (X->vprev && X->v != n0->v && *X->v > v) X = X->vprev;
  while (X->unext && X->unext->u == X->u) X = X->unext;
  while (X->vnext && X->vnext->v == X->v) X = X->vnext;
  return X;
}

/* ------------------------------------------------------------------------
 * The kept grid index of the slot's walk
 * ------------------------------------------------------------------------ */

/* Grids of up to this many columns and rows of the domain get an index
 * (fixed storage: the eval slot allocates nothing). */
#define AG_SRF_SLOT_INDEX_MAX 64

/* The nodes the slot's walk can end on, for the last surface walked: the
 * columns from node0's to the one before noden's knot, and likewise the
 * rows, with their knot records and the node at each crossing.  It is
 * made only where those knots strictly increase and every node of a
 * column (row) shares its knot record; there the walk from any node of
 * the table ends on the last column whose knot is at most u (node0's
 * column below the domain) and the last such row, whatever the start, so
 * two bisections give its node.  The walk is still taken from a cursor
 * outside the table, for a NaN parameter, and when the live knots no
 * longer bracket the parameter (knot values edited in place).  Valid for
 * the node generation, surface and corner nodes it was made with. */
struct AG_SRF_SLOT_INDEX {
  const AG_SURFACE *S;
  unsigned long generation;
  const AG_SNODE *n0, *nn;
  bool usable;
  int C, R; /* the last column and row of the table */
  const double *ku[AG_SRF_SLOT_INDEX_MAX];
  const double *kv[AG_SRF_SLOT_INDEX_MAX];
  double u[AG_SRF_SLOT_INDEX_MAX], v[AG_SRF_SLOT_INDEX_MAX]; /* their values then */
  AG_SNODE *T[AG_SRF_SLOT_INDEX_MAX * AG_SRF_SLOT_INDEX_MAX]; /* c (R + 1) + r */
  const AG_SNODE *last; /* the node the index (or a walk onto it) gave last */
  int lc, lr;           /* its column and row */
  const AG_SURFACE *seen; /* the surface and generation of the last search */
  unsigned long seen_generation;
};

static AG_SRF_SLOT_INDEX slot_index;

/* Makes the index for s: usable, or not when the grid does not fit its
 * conditions. */
static void slot_index_build(AG_SURFACE *s) {
  AG_SRF_SLOT_INDEX &x = slot_index;
  x.S = s;
  x.generation = ag_snode_generation;
  x.n0 = s->node0;
  x.nn = s->noden;
  x.usable = false;
  x.last = nullptr;
  AG_SNODE *n0 = s->node0, *nn = s->noden;
  int C = 0, R = 0;
  for (AG_SNODE *y = n0; y->unext && y->unext->u != nn->u; y = y->unext)
    if (++C >= AG_SRF_SLOT_INDEX_MAX) return;
  for (AG_SNODE *y = n0; y->vnext && y->vnext->v != nn->v; y = y->vnext)
    if (++R >= AG_SRF_SLOT_INDEX_MAX) return;
  AG_SNODE *row = n0;
  for (int r = 0; r <= R; r++, row = row->vnext) {
    if (!row) return;
    AG_SNODE *y = row;
    for (int c = 0; c <= C; c++, y = y->unext) {
      if (!y || !y->u || !y->v) return;
      if (r == 0) x.ku[c] = y->u;
      if (c == 0) x.kv[r] = y->v;
      if (y->u != x.ku[c] || y->v != x.kv[r]) return;
      if (c > 0 && !(*x.ku[c - 1] < *y->u)) return;
      if (r > 0 && !(*x.kv[r - 1] < *y->v)) return;
      x.T[c * (R + 1) + r] = y;
    }
  }
  for (int c = 0; c <= C; c++) x.u[c] = *x.ku[c];
  for (int r = 0; r <= R; r++) x.v[r] = *x.kv[r];
  x.C = C;
  x.R = R;
  x.usable = true;
}

/* The last index of the rising knots k[0..n] at most t (0 below k[0]),
 * without a branch per step. */
static inline int slot_bisect(const double *k, int n, double t) {
  int lo = 0;
  for (int len = n + 1; len > 1;) {
    const int half = len / 2;
    lo = k[lo + half] <= t ? lo + half : lo;
    len -= half;
  }
  return lo;
}

/* True when the live knots around index i bracket t as the walk's
 * stopping rules want. */
static inline bool slot_brackets(const double *const *k, int n, int i, double t) {
  return (i == 0 || *k[i] <= t) && (i == n || *k[i + 1] > t);
}

/* The node the walk from s's cursor ends on, from the index; null when
 * the walk must be taken. */
static AG_SNODE *slot_index_find(AG_SURFACE *s, double u, double v) {
  AG_SRF_SLOT_INDEX &x = slot_index;
  if (x.S != s || x.generation != ag_snode_generation || x.n0 != s->node0 ||
      x.nn != s->noden) {
    // Made on the second search of a surface in a row with the grid
    // unchanged: searches alternating between surfaces, or between grid
    // edits, keep walking instead of remaking it each time.
    const bool again = x.seen == s && x.seen_generation == ag_snode_generation;
    x.seen = s;
    x.seen_generation = ag_snode_generation;
    if (!again) return nullptr;
    slot_index_build(s);
  }
  if (!x.usable || !x.last || s->node != x.last || u != u || v != v) return nullptr;
  // Most searches stay in the cursor's span (grid evaluation).
  if (slot_brackets(x.ku, x.C, x.lc, u) && slot_brackets(x.kv, x.R, x.lr, v))
    return s->node;
  // The kept values place the parameters; the live knots must confirm.
  const int c = slot_bisect(x.u, x.C, u), r = slot_bisect(x.v, x.R, v);
  if (!slot_brackets(x.ku, x.C, c, u) || !slot_brackets(x.kv, x.R, r, v)) return nullptr;
  x.lc = c;
  x.lr = r;
  return x.T[c * (x.R + 1) + r];
}

/* Notes the node the walk ended on as the index's when it is a node of
 * the table, so that the next search from it can take the index. */
static void slot_index_note(const AG_SURFACE *s, AG_SNODE *X) {
  AG_SRF_SLOT_INDEX &x = slot_index;
  x.last = nullptr;
  if (x.S != s || x.generation != ag_snode_generation || !x.usable || !X->u || !X->v) return;
  const int c = slot_bisect(x.u, x.C, *X->u), r = slot_bisect(x.v, x.R, *X->v);
  if (x.T[c * (x.R + 1) + r] != X) return;
  x.last = X;
  x.lc = c;
  x.lr = r;
}

/* The slot's walk from the cursor (or the index's node where it gives the
 * walk's), then the quadrant rule; u and v may move by a period.  Leaves
 * the node in S->node. */
static void slot_search(AG_SURFACE *s, double *u, double *v, int quadrant,
                        const double *d) {
  AG_SNODE *n0 = s->node0;
  AG_SNODE *X = slot_index_find(s, *u, *v);
  if (X) {
    slot_index.last = X;
  } else {
    X = ag_srf_slot_walk(s, *u, *v);
    slot_index_note(s, X);
  }
  const double lenu = d[2] - d[0], lenv = d[3] - d[1];
  if ((quadrant == 2 || quadrant == 3) && fabs(*X->u - *u) < AG_SRF_KNOT_TOL * lenu) {
    if (X->u != n0->u) {
      X = X->uprev;
      while (X->uprev && X->unext->u == X->u) X = X->uprev;
    } else if (s->formu > 0) {
      const double *target = last_span(s, 1)->u;
      while (X->unext && X->u != target) X = X->unext;
      while (X->unext && X->unext->u == X->u) X = X->unext;
      *u += lenu;
    }
  }
  if ((quadrant == 3 || quadrant == 4) && fabs(*X->v - *v) < AG_SRF_KNOT_TOL * lenv) {
    if (X->v != n0->v) {
      X = X->vprev;
      while (X->vprev && X->vnext->v == X->v) X = X->vprev;
    } else if (s->formv > 0) {
      const double *target = last_span(s, 0)->v;
      while (X->vnext && X->v != target) X = X->vnext;
      while (X->vnext && X->vnext->v == X->v) X = X->vnext;
      *v += lenv;
    }
  }
  s->node = X;
}

int ag_srf_eval_slot(double u, double v, AG_OB *ob, int quadrant, int n, double **P) {
  AG_SURFACE *s = Srf(ob);
  if (n < 0 || n > AG_SRF_MAX_ORDER || !P) return -1;
  if (n == 0 && ag_srf_is_plane_quad(s)) {
    if (u != u || v != v) return ag_eval_note_fail(AG_EVAL_ERR_SRF, -1);
    if (P[0]) ag_eval_plnquad_pt(u, v, s, P[0]);
    return 0;
  }
  double d[4];
  if (ag_srf_domain(ob, d) != 0) return -1;
  if (s->formu > 0) ag_param_periodic(d[0], d[2], &u);
  if (s->formv > 0) ag_param_periodic(d[1], d[3], &v);
  slot_search(s, &u, &v, quadrant, d);
  if (n <= 1) return ag_eval_srf_core(u, v, n, n, s, P) == 0 ? 0 : -1;
  if (n == 2) {
    double *D[6] = {P[0], P[1], P[3], P[2], P[4], P[5]};
    return ag_eval_srf_core(u, v, 2, 2, s, D) == 0 ? 0 : -1;
  }
  const size_t count = (size_t)(n + 1) * (size_t)(n + 2) / 2;
  AG_WORK<double *, AG_SRF_EVAL_STACK> D(count);
  if (!D.ok()) return -1;
  size_t e = 0;
  for (int k = 0; k <= n; k++)
    for (int j = 0; j <= k; j++, e++)
      D[(size_t)(j * (n + 1) - j * (j - 1) / 2 + (k - j))] = P[e];
  return ag_eval_srf_core(u, v, n, n, s, D.p) == 0 ? 0 : -1;
}

/* ------------------------------------------------------------------------
 * Transforms
 * ------------------------------------------------------------------------ */

/* Calls fn on every control point of the (nu+mu) x (nv+mv) net from node0:
 * 0; -1 at once at a missing point; -1 after the walk when a row or column
 * ended early. */
template <typename F>
static int each_point(AG_SURFACE *s, F fn) {
  ag_srf_grid_changed();
  int result = 0;
  AG_SNODE *row = s->node0;
  for (int j = 0; j < s->nv + s->mv; j++) {
    if (!row) {
      result = -1;
      break;
    }
    AG_SNODE *x = row;
    for (int i = 0; i < s->nu + s->mu; i++) {
      if (!x) {
        result = -1;
        break;
      }
      if (!x->Pw) return -1;
      fn(x->Pw);
      x = x->unext;
    }
    row = row->vnext;
  }
  return result;
}

/* Marks a kept box empty so that the next box request recomputes it. */
static void srf_box_update_empty(AG_SURFACE *s) {
  if (s->box) ag_box_empty(s->box);
}

/* The shared preconditions of the transforms; when they hold, the cached
 * derived data (the whole property list) goes before any point moves. */
static bool transformable(AG_SURFACE *s) {
  if (!(s->dim >= 1 && s->node0 && s->nu + s->mu >= 2 && s->nv + s->mv >= 2)) return false;
  ag_prop_free_all(&s->prop);
  return true;
}

int ag_srf_mirror(AG_OB *ob, const double *P0, const double *n) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  const bool homog = s->ratu == -1 || s->ratv == -1;
  const double pn = ag_v_dot(P0, n, d);
  const int r = each_point(s, [&](double *Pw) {
    const double k = homog ? 2.0 * (Pw[d] * pn - ag_v_dot(Pw, n, d))
                           : 2.0 * (pn - ag_v_dot(Pw, n, d));
    for (int c = 0; c < d; c++) Pw[c] += k * n[c];
  });
  srf_box_update_empty(s);
  return r;
}

int ag_srf_scale(AG_OB *ob, const double *c0, double f) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  const bool homog = s->ratu == -1 || s->ratv == -1;
  const int r = each_point(s, [&](double *Pw) {
    const double w = homog ? Pw[d] : 1.0;
    for (int c = 0; c < d; c++) Pw[c] = f * (Pw[c] - w * c0[c]) + w * c0[c];
  });
  if (s->box && s->box->max[0] >= s->box->min[0]) ag_box_scale(s->box, c0, f, d);
  return r;
}

int ag_srf_translate(AG_OB *ob, const double *T) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  const bool homog = s->ratu == -1 || s->ratv == -1;
  const int r = each_point(s, [&](double *Pw) {
    const double w = homog ? Pw[d] : 1.0;
    for (int c = 0; c < d; c++) Pw[c] += w * T[c];
  });
  if (s->box && s->box->max[0] >= s->box->min[0]) ag_box_translate(s->box, T, d);
  return r;
}

int ag_srf_matrix(AG_OB *ob, double **M) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  bool rat = s->ratu || s->ratv;
  double inv_h = 1.0;
  AG_WORK<double, AG_SRF_MATRIX_STACK> X((size_t)d + 1);
  if (!X.ok()) return -1;
  if (!rat) {
    bool affine = true;
    for (int c = 0; c < d; c++)
      if (M[d][c] != 0.0) affine = false;
    if (affine) {
      if (M[d][d] == 0.0) return -1;
      inv_h = 1.0 / M[d][d];
    } else {
      // A projective matrix makes weights: the surface gets unit weights
      // first.
      if (ag_srf_make_rat(s) != 0) return -1;
      rat = true;
    }
  }
  // Non-homogeneous storage goes through homogeneous form and back.
  const bool nonhomog = rat && s->ratu != -1 && s->ratv != -1;
  if (nonhomog) ag_srf_to_homog(s);
  const int r = each_point(s, [&](double *Pw) {
    for (int c = 0; c < d; c++) X[(size_t)c] = Pw[c];
    X[(size_t)d] = rat ? Pw[d] : 1.0;
    for (int i = d - 1; i >= 0; i--) Pw[i] = ag_v_dot(M[i], X.p, d + 1);
    if (rat) Pw[d] = ag_v_dot(M[d], X.p, d + 1);
    if (!rat && inv_h != 1.0)
      for (int c = 0; c < d; c++) Pw[c] *= inv_h;
  });
  srf_box_update_empty(s);
  if (nonhomog) ag_srf_to_nonhomog(s);
  return r;
}

/* ------------------------------------------------------------------------
 * Knot skeletons
 * ------------------------------------------------------------------------ */

static AG_SPLINE *row_crv(const AG_SURFACE *s, int d, int along) {
  if (d < 0 || !s->node0) return nullptr;
  if (d == 0) d = s->dim;
  const int m = along ? s->mu : s->mv, n = along ? s->nu : s->nv;
  AG_SPLINE *bs = ag_bld_bs(d, nullptr, nullptr, 0, m, n, along ? s->ratu : s->ratv,
                            along ? s->formu : s->formv);
  if (!bs) return nullptr;
  const AG_SNODE *x = s->node0;
  while (along ? x->uprev : x->vprev) x = along ? x->uprev : x->vprev;
  double *last = nullptr;
  const double *last_src = nullptr;
  for (AG_CNODE *c = ag_bs_first_node(bs); c; c = c->next) {
    const double *src = x ? (along ? x->u : x->v) : nullptr;
    if (!src) {
      ag_db_bs(&bs);
      return nullptr;
    }
    if (src != last_src) {
      last = (double *)ag_mem_alloc(sizeof(double));
      if (!last) {
        ag_db_bs(&bs);
        return nullptr;
      }
      *last = *src;
      last_src = src;
    }
    c->t = last;
    x = along ? x->unext : x->vnext;
  }
  return bs;
}

AG_SPLINE *ag_srf_u_row_crv(const AG_SURFACE *srf, int d) {
  return srf ? row_crv(srf, d, 1) : nullptr;
}

AG_SPLINE *ag_srf_v_row_crv(const AG_SURFACE *srf, int d) {
  return srf ? row_crv(srf, d, 0) : nullptr;
}
