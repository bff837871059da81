/* ag_srf_bld.cpp: building surface records and their node grids, standard
 * and copied knot vectors, the deep copy of a surface, and the freeing of
 * single nodes and whole node lines.  Reading a surface from a stream is
 * the class module's (ag_o_srf.cpp); the bi-Bezier cache is in
 * ag_get_bibez.cpp. */
#include <limits.h>

#include "ag_o_srf.h"

/* ------------------------------------------------------------------------
 * Builders
 * ------------------------------------------------------------------------ */

static void set_status(int *status, int code) {
  if (status) *status = code;
}

/* 0 when the sizes make a grid the kernel can hold, else the failure code.
 * Counts are taken in 64 bits: the grid walks index nodes and doubles by
 * int. */
static int grid_size_code(int dim, int mu, int mv, int nu, int nv, int w) {
  if (dim < 1 || mu < 1 || mv < 1 || nu < 1 || nv < 1) return AG_SRF_BLD_BAD_SIZE;
  if (mu > AG_SRF_MAX_BLD_DEGREE || mv > AG_SRF_MAX_BLD_DEGREE) return AG_SRF_BLD_TOO_BIG;
  const int64_t cols = (int64_t)nu + 2 * (int64_t)mu - 1;
  const int64_t rows = (int64_t)nv + 2 * (int64_t)mv - 1;
  if (cols > INT_MAX || rows > INT_MAX || cols * rows > INT_MAX) return AG_SRF_BLD_TOO_BIG;
  const int64_t points = ((int64_t)nu + mu) * ((int64_t)nv + mv);
  if (points > INT_MAX / w) return AG_SRF_BLD_TOO_BIG;
  return 0;
}

void ag_srf_free_grid_nodes(AG_SNODE *corner) {
  ag_srf_grid_changed();
  for (AG_SNODE *row = corner; row;) {
    AG_SNODE *above = row->vnext;
    for (AG_SNODE *x = row; x;) {
      AG_SNODE *right = x->unext;
      ag_mem_free(&x->Pw);
      ag_mem_free(&x);
      x = right;
    }
    row = above;
  }
}

AG_SNODE *ag_srf_bld_grid(int cols, int rows, int mu, int mv, int w, double *const *ut,
                          double *const *vt) {
  AG_SNODE *corner = nullptr, *below = nullptr;
  for (int j = 0; j < rows; j++) {
    AG_SNODE *left = nullptr, *first = nullptr, *b = below;
    for (int i = 0; i < cols; i++) {
      double *Pw = nullptr;
      if (w > 0 && i >= mu - 1 && j >= mv - 1 &&
          !(Pw = (double *)ag_mem_alloc((size_t)w * sizeof(double)))) {
        ag_srf_free_grid_nodes(corner);
        return nullptr;
      }
      AG_SNODE *x = ag_bld_snode(nullptr, left, nullptr, b, Pw, ut ? ut[i] : nullptr,
                                 vt ? vt[j] : nullptr);
      if (!x) {
        ag_mem_free(&Pw);
        ag_srf_free_grid_nodes(corner);
        return nullptr;
      }
      if (!first) first = x;
      if (!corner) corner = x;
      left = x;
      if (b) b = b->unext;
    }
    below = first;
  }
  return corner;
}

AG_SURFACE *ag_bld_srf(int dim, int stype, int mu, int mv, int nu, int nv, int ratu,
                       int ratv, int formu, int formv, int *status) {
  const int w = dim + ((ratu || ratv) ? 1 : 0);
  if (const int code = grid_size_code(dim, mu, mv, nu, nv, w > 0 ? w : 1)) {
    set_status(status, code);
    return nullptr;
  }
  AG_SURFACE *s = Srf(ag_ob_new(AG_ID_SURFACE));
  AG_MMBOX *box = s ? ag_bld_mmbox(dim) : nullptr;
  AG_SNODE *corner =
      box ? ag_srf_bld_grid(nu + 2 * mu - 1, nv + 2 * mv - 1, mu, mv, w, nullptr, nullptr)
          : nullptr;
  if (!corner) {
    ag_db_mmbox(&box, dim);
    if (s) ag_ob_delete_as(&s);
    set_status(status, AG_SRF_BLD_NO_MEMORY);
    return nullptr;
  }
  s->dim = dim;
  s->stype = stype;
  s->mu = mu;
  s->mv = mv;
  s->nu = nu;
  s->nv = nv;
  s->ratu = ratu;
  s->ratv = ratv;
  s->formu = formu;
  s->formv = formv;
  s->poleu = s->polev = 0;
  s->prop = nullptr;
  s->box = box;
  s->node0 = s->node = ag_srf_walk(corner, mu - 1, mv - 1);
  s->noden = ag_srf_walk(s->node0, nu, nv);
  set_status(status, 0);
  return s;
}

AG_SURFACE *ag_bld_bez_srf(int dim, int stype, int mu, int mv, int ratu, int ratv,
                           int formu, int formv, int *status) {
  AG_SURFACE *s = ag_bld_srf(dim, stype, mu, mv, 1, 1, ratu, ratv, formu, formv, status);
  if (s && (ag_kn_srf_u(s) != 0 || ag_kn_srf_v(s) != 0)) {
    ag_db_srf(&s);
    set_status(status, AG_SRF_BLD_NO_MEMORY);
  }
  return s;
}

int ag_db_srf(AG_SURFACE **srf) {
  if (srf && *srf) ag_ob_delete_as(srf);
  return 0;
}

/* ------------------------------------------------------------------------
 * Knot vectors
 * ------------------------------------------------------------------------ */

/* Replaces the knots of one direction of the grid from corner: column
 * (row) k gets fresh[which[k]] for k = 0 .. count-1, after the old doubles
 * (each once along the edge) are freed. */
static void replace_knots(AG_SNODE *corner, int along, double **fresh, const int *which,
                          int count) {
  AG_SNODE *x = corner;
  for (int k = 0; k < count && x; k++) {
    AG_SNODE *next = ag_sn_next(x, along);
    double *old = ag_sn_knot(x, along);
    if (old && (!next || ag_sn_knot(next, along) != old)) ag_mem_free(&old);
    x = next;
  }
  x = corner;
  for (int k = 0; k < count && x; k++, x = ag_sn_next(x, along))
    ag_sn_set_line_knot(x, along, fresh[which[k]]);
}

/* Allocates n doubles with the given values into fresh: 0, or -1 after
 * freeing those made. */
static int alloc_knots(double **fresh, const double *values, int n) {
  for (int k = 0; k < n; k++) {
    fresh[k] = (double *)ag_mem_alloc(sizeof(double));
    if (!fresh[k]) {
      for (int i = 0; i < k; i++) ag_mem_free(&fresh[i]);
      return -1;
    }
    *fresh[k] = values[k];
  }
  return 0;
}

/* The knots of one direction from a pattern: which[k] the index of the
 * value of line k, values[0 .. n-1] the distinct values.  0 or -1 (nothing
 * changed). */
static int set_knots(AG_SNODE *corner, int along, const int *which, const double *values,
                     int count, int n) {
  double **fresh = (double **)ag_mem_alloc((size_t)n * sizeof(double *));
  if (!fresh) return -1;
  if (alloc_knots(fresh, values, n) != 0) {
    ag_mem_free(&fresh);
    return -1;
  }
  replace_knots(corner, along, fresh, which, count);
  ag_mem_free(&fresh);
  return 0;
}

/* Standard knots: line k (from the first) takes the value max(0, k-m+1)
 * capped at n, so the first m lines share 0 and the last m share n. */
static int standard_knots(AG_SURFACE *s, int along) {
  AG_SNODE *corner = s ? ag_srf_corner(s) : nullptr;
  if (!corner) return -1;
  const int m = along ? s->mu : s->mv, n = along ? s->nu : s->nv, count = n + 2 * m - 1;
  int *which = (int *)ag_mem_alloc((size_t)count * sizeof(int));
  double *values = (double *)ag_mem_alloc((size_t)(n + 1) * sizeof(double));
  int r = -1;
  if (which && values) {
    for (int k = 0; k < count; k++) {
      const int i = k - (m - 1);
      which[k] = i < 0 ? 0 : (i > n ? n : i);
    }
    for (int k = 0; k <= n; k++) values[k] = (double)k;
    r = set_knots(corner, along, which, values, count, n + 1);
  }
  ag_mem_free(&which);
  ag_mem_free(&values);
  return r;
}

int ag_kn_srf_u(AG_SURFACE *srf) { return standard_knots(srf, 1); }
int ag_kn_srf_v(AG_SURFACE *srf) { return standard_knots(srf, 0); }

/* The sharing pattern and distinct values of a chain of knot pointers
 * (get(k) for k = 0 .. count-1): which[k] and values; the number of
 * distinct values, or -1 for a missing knot. */
template <typename Get>
static int knot_pattern(Get get, int count, int *which, double *values) {
  int n = 0;
  const double *last = nullptr;
  for (int k = 0; k < count; k++) {
    const double *t = get(k);
    if (!t) return -1;
    if (t != last) values[n++] = *t;
    which[k] = n - 1;
    last = t;
  }
  return n;
}

/* dst's knots of one direction from a chain of count knot pointers. */
template <typename Get>
static int copy_knot_chain(AG_SNODE *dst_corner, int along, int count, Get get) {
  int *which = (int *)ag_mem_alloc((size_t)count * sizeof(int));
  double *values = (double *)ag_mem_alloc((size_t)count * sizeof(double));
  int r = -1;
  if (which && values) {
    const int n = knot_pattern(get, count, which, values);
    if (n > 0) r = set_knots(dst_corner, along, which, values, count, n);
  }
  ag_mem_free(&which);
  ag_mem_free(&values);
  return r;
}

/* The count knot pointers along one edge from first, into a table; -1 when
 * the edge is short. */
static int edge_knots(const AG_SNODE *first, int along, int count, const double **out) {
  const AG_SNODE *x = first;
  for (int k = 0; k < count; k++, x = ag_sn_next(x, along)) {
    if (!x) return -1;
    out[k] = ag_sn_knot(x, along);
  }
  return 0;
}

static int copy_knots(const AG_SURFACE *src, AG_SURFACE *dst, int along) {
  if (!src || !dst) return -1;
  const int m = along ? src->mu : src->mv, n = along ? src->nu : src->nv;
  if (m != (along ? dst->mu : dst->mv) || n != (along ? dst->nu : dst->nv)) return -1;
  const AG_SNODE *sc = ag_srf_corner(src);
  AG_SNODE *dc = ag_srf_corner(dst);
  if (!sc || !dc) return -1;
  const int count = n + 2 * m - 1;
  const double **knots = (const double **)ag_mem_alloc((size_t)count * sizeof(double *));
  if (!knots) return -1;
  int r = edge_knots(sc, along, count, knots);
  if (r == 0) r = copy_knot_chain(dc, along, count, [&](int k) { return knots[k]; });
  ag_mem_free(&knots);
  return r;
}

int ag_srf_copy_knots_u(const AG_SURFACE *src, AG_SURFACE *dst) {
  return copy_knots(src, dst, 1);
}
int ag_srf_copy_knots_v(const AG_SURFACE *src, AG_SURFACE *dst) {
  return copy_knots(src, dst, 0);
}

AG_SURFACE *ag_bld_srf_kn2bs(int dim, const AG_SPLINE *bsu, const AG_SPLINE *bsv,
                             int *status) {
  if (!bsu || !bsv) {
    set_status(status, AG_SRF_BLD_BAD_SIZE);
    return nullptr;
  }
  AG_SURFACE *s = ag_bld_srf(dim, 0, bsu->m, bsv->m, bsu->n, bsv->n, bsu->rat, bsv->rat,
                             bsu->form, bsv->form, status);
  if (!s) return nullptr;
  AG_SNODE *corner = ag_srf_corner(s);
  for (int along = 1; along >= 0; along--) {
    const AG_SPLINE *bs = along ? bsu : bsv;
    const int count = bs->n + 2 * bs->m - 1;
    const AG_CNODE *x = ag_bs_first_node(bs);
    // The spline's knot chain: the node list from its first node.
    const double **knots = (const double **)ag_mem_alloc((size_t)count * sizeof(double *));
    int r = knots ? 0 : -1;
    for (int k = 0; r == 0 && k < count; k++, x = x->next) {
      if (!x) r = -1;
      else knots[k] = x->t;
    }
    if (r == 0) r = copy_knot_chain(corner, along, count, [&](int k) { return knots[k]; });
    ag_mem_free(&knots);
    if (r != 0) {
      ag_db_srf(&s);
      set_status(status, AG_SRF_BLD_NO_MEMORY);
      return nullptr;
    }
  }
  return s;
}

/* ------------------------------------------------------------------------
 * Copy
 * ------------------------------------------------------------------------ */

/* Writes src's knot values into dst's doubles along dst's bottom row and
 * left column (same shape). */
static void copy_knot_values(const AG_SURFACE *src, AG_SURFACE *dst) {
  for (int along = 1; along >= 0; along--) {
    const AG_SNODE *a = ag_srf_corner(src);
    AG_SNODE *b = ag_srf_corner(dst);
    for (; a && b; a = ag_sn_next(a, along), b = ag_sn_next(b, along))
      if (ag_sn_knot(a, along) && ag_sn_knot(b, along))
        *ag_sn_knot(b, along) = *ag_sn_knot(a, along);
  }
}

/* 1 when dst's knots are shared exactly as src's along both edges from
 * their corners (same shape assumed). */
static int same_sharing(const AG_SURFACE *src, const AG_SURFACE *dst) {
  for (int along = 1; along >= 0; along--) {
    const AG_SNODE *a = ag_srf_corner(src), *b = ag_srf_corner(dst);
    for (; a && b; a = ag_sn_next(a, along), b = ag_sn_next(b, along)) {
      const AG_SNODE *na = ag_sn_next(a, along), *nb = ag_sn_next(b, along);
      if (!na != !nb) return 0;
      if (na && (ag_sn_knot(na, along) == ag_sn_knot(a, along)) !=
                    (ag_sn_knot(nb, along) == ag_sn_knot(b, along)))
        return 0;
    }
    if (a || b) return 0;
  }
  return 1;
}

/* Copies every control point of the (nu+mu) x (nv+mv) net, w doubles. */
static void copy_points(const AG_SURFACE *src, AG_SURFACE *dst, int w) {
  const AG_SNODE *ra = src->node0;
  AG_SNODE *rb = dst->node0;
  for (; ra && rb; ra = ra->vnext, rb = rb->vnext) {
    const AG_SNODE *a = ra;
    AG_SNODE *b = rb;
    for (; a && b; a = a->unext, b = b->unext)
      if (a->Pw && b->Pw) ag_v_copy(a->Pw, b->Pw, w);
  }
}

static int clamped_end(const AG_SNODE *end, int along, int m, int forward) {
  const AG_SNODE *x = end;
  for (int k = 0; k < m - 1; k++) {
    x = forward ? ag_sn_next(x, along) : ag_sn_prev(x, along);
    if (!x || ag_sn_knot(x, along) != ag_sn_knot(end, along)) return 0;
  }
  return 1;
}

/* One clamped span each way: the copy can come from the bi-Bezier cache. */
static int one_clamped_span(const AG_SURFACE *s) {
  return s->nu == 1 && s->nv == 1 && clamped_end(s->node0, 1, s->mu, 0) &&
         clamped_end(s->noden, 1, s->mu, 1) && clamped_end(s->node0, 0, s->mv, 0) &&
         clamped_end(s->noden, 0, s->mv, 1);
}

AG_SURFACE *ag_srf_copy(AG_SURFACE *srf, AG_SURFACE *dst) {
  if (!srf || !srf->node0 || !srf->noden) return nullptr;
  const int w = ag_srf_width(srf);
  AG_SURFACE *c = dst;
  if (dst) {
    // A target of another shape would be written past its grid; one whose
    // knots are shared otherwise would get equal values in separate
    // doubles, which the grid counts as distinct knots.
    if (dst->mu != srf->mu || dst->mv != srf->mv || dst->nu != srf->nu ||
        dst->nv != srf->nv || ag_srf_width(dst) != w || !dst->node0 ||
        !same_sharing(srf, dst))
      return nullptr;
    if (srf->box && !dst->box && !(dst->box = ag_bld_mmbox(srf->dim))) return nullptr;
    dst->ratu = srf->ratu;
    dst->ratv = srf->ratv;
    dst->formu = srf->formu;
    dst->formv = srf->formv;
    dst->stype = srf->stype;
    dst->dim = srf->dim;
    copy_knot_values(srf, dst);
    // The target's cached data describe the net it had.
    ag_prop_free_all(&dst->prop);
  } else if (one_clamped_span(srf)) {
    c = ag_get_bibez(srf->mu, srf->mv, srf->ratu, srf->ratv, srf->dim);
    if (!c) return nullptr;
    c->formu = srf->formu;
    c->formv = srf->formv;
    c->stype = srf->stype;
    *c->node0->u = *srf->node0->u;
    *c->node0->v = *srf->node0->v;
    *c->noden->u = *srf->noden->u;
    *c->noden->v = *srf->noden->v;
  } else {
    c = ag_bld_srf(srf->dim, srf->stype, srf->mu, srf->mv, srf->nu, srf->nv, srf->ratu,
                   srf->ratv, srf->formu, srf->formv);
    if (!c) return nullptr;
    if (ag_srf_copy_knots_u(srf, c) != 0 || ag_srf_copy_knots_v(srf, c) != 0) {
      ag_db_srf(&c);
      return nullptr;
    }
  }
  c->poleu = srf->poleu;
  c->polev = srf->polev;
  copy_points(srf, c, w);
  if (srf->box) {
    if (!c->box && !(c->box = ag_bld_mmbox(srf->dim))) {
      ag_db_srf(&c);
      return nullptr;
    }
    ag_box_copy(srf->box, c->box, srf->dim);
  }
  // A special surface's copy evaluates through the same (shared) data.
  if (ag_srf_has_prop(srf) && ag_srf_copy_spec(srf, c, 0) < 0) {
    if (c != dst) ag_db_srf(&c);
    return nullptr;
  }
  return c;
}

/* ------------------------------------------------------------------------
 * Freeing nodes
 * ------------------------------------------------------------------------ */

void ag_free_cnode(AG_SNODE **node) {
  if (!node || !*node) return;
  AG_SNODE *x = *node;
  ag_srf_grid_changed();
  if (x->unext) x->unext->uprev = x->uprev;
  if (x->uprev) x->uprev->unext = x->unext;
  if (x->vnext) x->vnext->vprev = x->vprev;
  if (x->vprev) x->vprev->vnext = x->vnext;
  ag_mem_free(&x->Pw);
  ag_mem_free(&x->u);
  ag_mem_free(&x->v);
  ag_mem_free(node);
}

void ag_free_snode_line(AG_SNODE *node, int along_u, int ncoord) {
  (void)ncoord;
  if (!node) return;
  AG_SNODE *x = ag_sn_prev(node, along_u);
  while (x) {
    AG_SNODE *prev = ag_sn_prev(x, along_u);
    ag_mem_free(&x->Pw);
    ag_mem_free(&x);
    x = prev;
  }
  for (x = node; x;) {
    AG_SNODE *next = ag_sn_next(x, along_u);
    ag_mem_free(&x->Pw);
    ag_mem_free(&x);
    x = next;
  }
}
