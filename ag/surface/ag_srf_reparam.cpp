/* ag_srf_reparam.cpp: in-place edits of a surface's parametrisation that
 * keep its shape: linear maps of a knot vector (reparametrise, shift),
 * reversal of one direction and the exchange of u and v (which flips the
 * normal).  Each drops the cached properties, which describe the old
 * parametrisation; control points move only in the reversals. */
#include "ag_o_srf.h"

int ag_srf_get_domain(const AG_SURFACE *srf, double *urange, double *vrange) {
  if (!srf || !srf->node0 || !srf->noden || !srf->node0->u || !srf->node0->v ||
      !srf->noden->u || !srf->noden->v)
    return -1;
  urange[0] = *srf->node0->u;
  urange[1] = *srf->noden->u;
  vrange[0] = *srf->node0->v;
  vrange[1] = *srf->noden->v;
  return 0;
}

/* ------------------------------------------------------------------------
 * Linear maps
 * ------------------------------------------------------------------------ */

static int reparam(AG_SURFACE *s, double a, double b, int along) {
  ag_srf_grid_changed();
  if (!s || !s->node0 || !s->noden) return 0;
  double *lo = ag_sn_knot(s->node0, along), *hi = ag_sn_knot(s->noden, along);
  const double t0 = *lo, len = *hi - t0;
  // An empty domain has no linear map onto [a, b].
  if (!(len != 0.0)) return 0;
  ag_prop_free_all(&s->prop);
  const double *last = nullptr;
  for (AG_SNODE *x = ag_sn_first(s->node0, along); x; x = ag_sn_next(x, along)) {
    double *t = ag_sn_knot(x, along);
    if (t == last) continue;
    const double r = (*t - t0) / len;
    *t = a * (1.0 - r) + b * r;
    last = t;
  }
  *lo = a;
  *hi = b;
  return 1;
}

int ag_srf_reparam_u(AG_SURFACE *srf, double a, double b) { return reparam(srf, a, b, 1); }
int ag_srf_reparam_v(AG_SURFACE *srf, double a, double b) { return reparam(srf, a, b, 0); }
int ag_srf_reparam_dir(AG_SURFACE *srf, int dir, double a, double b) {
  return reparam(srf, a, b, dir == 0 ? 1 : 0);
}

static int shift(double start, AG_SURFACE *s, int along) {
  if (!s || !s->node0 || !s->noden) return 0;
  const double len = *ag_sn_knot(s->noden, along) - *ag_sn_knot(s->node0, along);
  return reparam(s, start, start + len, along);
}

int ag_srf_shift_u(double ustart, AG_SURFACE *srf) { return shift(ustart, srf, 1); }
int ag_srf_shift_v(double vstart, AG_SURFACE *srf) { return shift(vstart, srf, 0); }

/* ------------------------------------------------------------------------
 * Reversal
 * ------------------------------------------------------------------------ */

/* Reverses one direction: in node0's line (row for u) the knot pointers
 * are exchanged from the outside in and each double negated once; every
 * other line takes them over; in every line from node0's the control
 * points of positions i and n+m-1-i are exchanged. */
static void reverse(AG_SURFACE *s, int along) {
  ag_srf_grid_changed();
  if (!s || !s->node0 || !s->noden) return;
  ag_prop_free_all(&s->prop);
  const int across = !along;
  AG_SNODE *first = ag_sn_first(s->node0, along), *last = first;
  while (ag_sn_next(last, along)) last = ag_sn_next(last, along);
  for (AG_SNODE *a = first, *b = last; a != b && ag_sn_prev(a, along) != b;
       a = ag_sn_next(a, along), b = ag_sn_prev(b, along)) {
    double *t = ag_sn_knot(a, along);
    ag_sn_knot(a, along) = ag_sn_knot(b, along);
    ag_sn_knot(b, along) = t;
  }
  const double *prev = nullptr;
  for (AG_SNODE *x = first; x; x = ag_sn_next(x, along)) {
    double *t = ag_sn_knot(x, along);
    if (t != prev) *t = -*t;
    prev = t;
  }
  // Every line across takes its knot from node0's line.
  for (AG_SNODE *x = first; x; x = ag_sn_next(x, along))
    ag_sn_set_line_knot(x, along, ag_sn_knot(x, along));
  // The control points: the lines from node0's on, positions 0 .. n+m-1.
  const int count = along ? s->nu + s->mu : s->nv + s->mv;
  for (AG_SNODE *line = s->node0; line; line = ag_sn_next(line, across)) {
    AG_SNODE *a = line, *b = line;
    for (int k = 0; k < count - 1 && b; k++) b = ag_sn_next(b, along);
    for (int k = 0; k < count / 2 && a && b; k++) {
      double *P = a->Pw;
      a->Pw = b->Pw;
      b->Pw = P;
      a = ag_sn_next(a, along);
      b = ag_sn_prev(b, along);
    }
  }
  int &pole = along ? s->poleu : s->polev;
  if (pole == 1 || pole == 2) pole = 3 - pole;
}

void ag_srf_rev_u(AG_SURFACE *srf) { reverse(srf, 1); }
void ag_srf_rev_v(AG_SURFACE *srf) { reverse(srf, 0); }

/* ------------------------------------------------------------------------
 * Transposition
 * ------------------------------------------------------------------------ */

template <typename T>
static void swap_fields(T &a, T &b) {
  T t = a;
  a = b;
  b = t;
}

void ag_srf_transpose(AG_SURFACE *srf) {
  if (!srf) return;
  ag_srf_grid_changed();
  AG_SNODE *corner = ag_srf_corner(srf);
  for (AG_SNODE *row = corner; row;) {
    AG_SNODE *above = row->vnext;
    for (AG_SNODE *x = row; x;) {
      AG_SNODE *right = x->unext;
      swap_fields(x->unext, x->vnext);
      swap_fields(x->uprev, x->vprev);
      swap_fields(x->u, x->v);
      x = right;
    }
    row = above;
  }
  swap_fields(srf->mu, srf->mv);
  swap_fields(srf->nu, srf->nv);
  swap_fields(srf->ratu, srf->ratv);
  swap_fields(srf->formu, srf->formv);
  swap_fields(srf->poleu, srf->polev);
  ag_prop_free_all(&srf->prop);
}
