/* ag_bs_rev.cpp: moving and turning parameters of splines and curves:
 * shifting to a new start, reversing (domain [t0, t1] to [-t1, -t0]) and
 * flipping (reversal that keeps the domain), the negative shift that
 * undoes a curve reversal's domain change, putting the lowest piece
 * first, and the linear knot maps onto [0, 1] and onto [a, b]. */
#include "ag_o_crv.h"

/* ------------------------------------------------------------------------
 * Shifts
 * ------------------------------------------------------------------------ */

void ag_bs_set_start(double t, AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->node0->t) return;
  const double d = t - ag_bs_t0(bs);
  if (d == 0.0) return;
  ag_prop_free_all(&bs->prop);
  ag_bs_map_knots(bs, [d](double k) { return k + d; });
}

void ag_crv_set_start(double t, AG_CURVE *crv) {
  if (!crv || !crv->bs0) return;
  AG_SPLINE *x = crv->bs0;
  ag_bs_set_start(t, x);
  for (int i = 1; i < crv->nbs && x->next && x->next != crv->bs0; i++) {
    ag_bs_set_start(ag_bs_t1(x), x->next);
    x = x->next;
  }
}

void ag_crv_dom_negshift(AG_CURVE *crv) {
  if (!crv || !crv->bs0 || !crv->bs0->prev) return;
  const double s = ag_bs_t1(crv->bs0->prev) + ag_bs_t0(crv->bs0);
  AG_SPLINE *x = crv->bs0;
  for (int i = 0; x && i < crv->nbs; i++, x = x->next)
    ag_bs_map_knots(x, [s](double k) { return k - s; });
}

/* ------------------------------------------------------------------------
 * Reversal
 * ------------------------------------------------------------------------ */

void ag_bs_reverse(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return;
  ag_prop_free_all(&bs->prop);
  // Packed points are swapped in place, so that they stay packed.
  const int packed = bs->pts_stride, w = bs->dim + (bs->rat ? 1 : 0);
  // Negating every distinct double once and then mirroring the pointers
  // keeps each run contiguous and shared.
  ag_bs_map_knots(bs, [](double k) { return -k; });
  AG_CNODE *a = ag_bs_first_node(bs), *b = ag_bs_last_node(bs);
  const int pairs = bs->m + (bs->n - 1) / 2;
  for (int i = 0; i < pairs && a && b; i++, a = a->next, b = b->prev) {
    double *t = a->t;
    a->t = b->t;
    b->t = t;
  }
  a = bs->node0;
  b = ag_bs_last_node(bs);
  for (int i = 0; i < (bs->m + bs->n) / 2 && a && b; i++, a = a->next, b = b->prev) {
    if (packed) {
      for (int k = 0; k < w; k++) {
        const double c = a->Pw[k];
        a->Pw[k] = b->Pw[k];
        b->Pw[k] = c;
      }
      continue;
    }
    double *P = a->Pw;
    a->Pw = b->Pw;
    b->Pw = P;
  }
  if (packed) ag_bs_pts_check(bs);
  bs->node = bs->node0;
}

void ag_bs_flip(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->node0->t) return;
  const double t0 = ag_bs_t0(bs);
  ag_bs_reverse(bs);
  ag_bs_set_start(t0, bs);
}

AG_OB *ag_crv_reverse(AG_CURVE *crv) {
  if (!crv) return nullptr;
  AG_SPLINE *const first = crv->bs0;
  if (!first) return crv;
  AG_SPLINE *x = first;
  do {
    AG_SPLINE *next = x->next;
    ag_bs_reverse(x);
    x->next = x->prev;
    x->prev = next;
    x = next;
  } while (x && x != first);
  crv->bs0 = first->next;  // the old last piece
  crv->bs = crv->bs0;
  return first;
}

void ag_crv_flip(AG_CURVE *crv) {
  double dom[2];
  if (ag_crv_domain(crv, dom) != 0) return;
  ag_crv_reverse(crv);
  ag_crv_set_start(dom[0], crv);
}

int ag_crv_lowest_first(AG_CURVE *crv) {
  if (!crv || crv->form < 0 || crv->nbs < 2 || !crv->bs0) return 0;
  AG_SPLINE *low = crv->bs0, *x = crv->bs0->next;
  for (int i = 1; x && i < crv->nbs; i++, x = x->next)
    if (ag_bs_t0(x) < ag_bs_t0(low)) low = x;
  if (low == crv->bs0) return 0;
  crv->bs0 = crv->bs = low;
  return 1;
}

/* ------------------------------------------------------------------------
 * Linear knot maps
 * ------------------------------------------------------------------------ */

/* Maps knots by t -> (t - t0) s + a and sets the ends exactly. */
static void affine_knots(AG_SPLINE *bs, double t0, double s, double a, double b) {
  ag_bs_map_knots(bs, [=](double k) { return (k - t0) * s + a; });
  *bs->node0->t = a;
  *bs->noden->t = b;
}

void ag_bs_reparam01(AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden) return;
  const double t0 = ag_bs_t0(bs);
  double L = ag_bs_t1(bs) - t0;
  if (L < ag_mach_eps) L = 1.0;
  affine_knots(bs, t0, 1.0 / L, 0.0, 1.0);
}

void ag_bs_reparam(AG_SPLINE *bs, double a, double b) {
  if (!bs || !bs->node0 || !bs->noden) return;
  const double t0 = ag_bs_t0(bs), L = ag_bs_t1(bs) - t0;
  if (!(L > 0.0)) return;
  affine_knots(bs, t0, (b - a) / L, a, b);
}

void ag_bs_set_dom_ends(AG_SPLINE *bs, double a, double b) {
  if (!bs || !bs->node0 || !bs->noden) return;
  affine_knots(bs, 0.0, b - a, a, b);
}
