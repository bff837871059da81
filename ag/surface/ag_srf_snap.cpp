/* ag_srf_snap.cpp: widening a (u, v) rectangle on a surface to bounds
 * aligned with its knot spans, so that a sub-surface cut to the rectangle
 * does not keep slivers of spans. */
#include "ag/ag.h"

/* Rectangle sides this fraction of the domain (at least of 1) apart are
 * one. */
#define AG_SNAP_TOL 1e-10

/* The span [a, b] of distinct knots along node0's row (u) or column (v)
 * holding x strictly inside: true, false when x lies on a knot or
 * outside. */
static bool span_of(const AG_SURFACE *srf, int in_u, double x, double *a, double *b) {
  const AG_SNODE *n = srf->node0;
  while (n) {
    const double *k = in_u ? n->u : n->v;
    const AG_SNODE *m = n;
    do m = in_u ? m->unext : m->vnext;
    while (m && (in_u ? m->u : m->v) == k);
    if (!m || !k) return false;
    const double lo = *k, hi = in_u ? *m->u : *m->v;
    if (x > lo && x < hi) {
      *a = lo;
      *b = hi;
      return true;
    }
    if (x <= lo) return false;
    if (m == srf->noden || (in_u ? m->u == srf->noden->u : m->v == srf->noden->v)) return false;
    n = m;
  }
  return false;
}

/* Moves a lower side down (or an upper side up) to a quarter or eighth
 * of its span, or to the span's end near it. */
static void snap_side(const AG_SURFACE *srf, int in_u, int upper, double tol, double *x) {
  double a = 0.0, b = 0.0;
  if (!span_of(srf, in_u, *x, &a, &b)) return;
  const double L = b - a;
  if (!upper) {
    if (L <= tol || *x <= a + 0.25 * L) *x = a;
    else if (*x >= a + 0.875 * L) *x = a + 0.75 * L;
    else *x -= 0.125 * L;
  } else {
    if (L <= tol || *x >= a + 0.75 * L) *x = b;
    else if (*x <= a + 0.125 * L) *x = a + 0.25 * L;
    else *x += 0.125 * L;
  }
}

int ag_srf_snap_rect(AG_SURFACE *srf, double *ulo, double *uhi, double *vlo, double *vhi) {
  double d[4];
  if (!srf || !ulo || !uhi || !vlo || !vhi || ag_srf_domain(srf, d) != 0) return -1;
  const double tu = AG_SNAP_TOL * (d[2] - d[0] > 1.0 ? d[2] - d[0] : 1.0);
  const double tv = AG_SNAP_TOL * (d[3] - d[1] > 1.0 ? d[3] - d[1] : 1.0);
  if (*ulo < d[0]) *ulo = d[0];
  if (*vlo < d[1]) *vlo = d[1];
  if (*uhi > d[2]) *uhi = d[2];
  if (*vhi > d[3]) *vhi = d[3];
  if (*uhi - *ulo <= tu || *vhi - *vlo <= tv) return -1;
  snap_side(srf, 1, 0, tu, ulo);
  snap_side(srf, 0, 0, tv, vlo);
  snap_side(srf, 1, 1, tu, uhi);
  snap_side(srf, 0, 1, tv, vhi);
  return 0;
}
