/* ag_x_pln_pln.cpp: two planar patches in closed form.  A planar patch
 * is the bilinear patch of the four corners of its surface's net.  Two
 * patches crossing each other meet in at most one straight segment (the
 * planes' line clipped to both patches); two coplanar patches overlap in
 * a convex polygon whose sides are delivered as one overlap curve. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xcs.h"
#include "ag/ag_xss.h"

/* Distance tolerance of the clipping and of the segments' clean-up. */
#define AG_PLN_PLN_TOL 1e-6

namespace {

/* One patch: corners in loop order (P00, P10, P11, P01) and unit normal. */
struct Patch {
  double C[4][3];
  double n[3];
};

double l1(const double *a) { return fabs(a[0]) + fabs(a[1]) + fabs(a[2]); }

double l1_dist(const double *a, const double *b) {
  return fabs(a[0] - b[0]) + fabs(a[1] - b[1]) + fabs(a[2] - b[2]);
}

int same_pt(const double *a, const double *b) { return l1_dist(a, b) < AG_PLN_PLN_TOL; }

/* Corners and normal; the normal at P00, or at P11 when P00's edges are
 * degenerate.  0 when neither gives a normal. */
int make_patch(AG_SURFACE *srf, Patch *p) {
  double N[4][3];
  ag_srf_net_corners(srf, N);
  for (int k = 0; k < 4; k++) ag_v_copy(N[k], p->C[k], 3);
  double e1[3], e2[3];
  ag_v_sub(p->C[1], p->C[0], e1, 3);
  ag_v_sub(p->C[3], p->C[0], e2, 3);
  ag_v_cross(e1, e2, p->n);
  if (ag_v_len(p->n, 3) < AG_PLN_PLN_TOL) {
    // (P01 - P11) x (P10 - P11) turns the same way as the corner at P00.
    ag_v_sub(p->C[3], p->C[2], e1, 3);
    ag_v_sub(p->C[1], p->C[2], e2, 3);
    ag_v_cross(e1, e2, p->n);
  }
  return ag_v_unit_tol(p->n, p->n, 3, 0.0);
}

/* The parameter range [*lo, *hi] of P + t E clipped to the patch's four
 * half-planes: 0 when nothing is left. */
int clip(const double *P, const double *E, const Patch &q, double *lo, double *hi) {
  for (int k = 0; k < 4; k++) {
    const double *Q = q.C[k], *R = q.C[(k + 1) % 4];
    double e[3], m[3];
    ag_v_sub(R, Q, e, 3);
    ag_v_cross(e, q.n, m);  // outward within the plane
    const double num = ag_v_dot_diff(Q, P, m, 3), den = ag_v_dot(E, m, 3);
    if (fabs(den) < AG_PLN_PLN_TOL) {
      if (num < -AG_PLN_PLN_TOL) return 0;
      continue;
    }
    const double t = num / den;
    if (den <= 0.0) {
      if (t > *lo) *lo = t;
    } else if (t < *hi) {
      *hi = t;
    }
    if (*hi < *lo) return 0;
  }
  return 1;
}

/* The segment P + t E over [lo, hi] appended: n grows. */
void put(AG_PLN_SEG *seg, int *n, const double *P, const double *E, double lo, double hi) {
  ag_v_add_s(P, lo, E, seg[*n].S, 3);
  ag_v_add_s(P, hi, E, seg[*n].E, 3);
  ++*n;
}

/* The pieces of a's edges lying in b. */
void edges_in(const Patch &a, const Patch &b, AG_PLN_SEG *seg, int *n) {
  for (int k = 0; k < 4; k++) {
    double E[3], lo = 0.0, hi = 1.0;
    ag_v_sub(a.C[(k + 1) % 4], a.C[k], E, 3);
    if (clip(a.C[k], E, b, &lo, &hi)) put(seg, n, a.C[k], E, lo, hi);
  }
}

/* Drops point segments while two or more remain, repeated segments, and
 * puts each segment's successor (the first later one starting at its
 * end) directly behind it. */
int clean_up(AG_PLN_SEG *seg, int n) {
  for (int i = 0; i < n && n >= 2;)
    if (same_pt(seg[i].S, seg[i].E))
      seg[i] = seg[--n];
    else
      i++;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n;)
      if (same_pt(seg[i].S, seg[j].S) && same_pt(seg[i].E, seg[j].E))
        seg[j] = seg[--n];
      else
        j++;
  for (int i = 0; i + 1 < n; i++)
    for (int j = i + 1; j < n; j++)
      if (same_pt(seg[j].S, seg[i].E)) {
        const AG_PLN_SEG s = seg[j];
        for (int k = j; k > i + 1; k--) seg[k] = seg[k - 1];
        seg[i + 1] = s;
        break;
      }
  return n;
}

}  // namespace

int ag_pln_pln_segs(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_PLN_SEG *seg, int *count) {
  *count = 0;
  Patch a, b;
  if (!srfA || !srfB || !make_patch(srfA, &a) || !make_patch(srfB, &b)) return 0;
  double ea[3], fa[3], eb[3], fb[3];
  ag_v_sub(a.C[1], a.C[0], ea, 3);
  ag_v_sub(a.C[3], a.C[0], fa, 3);
  ag_v_sub(b.C[1], b.C[0], eb, 3);
  ag_v_sub(b.C[3], b.C[0], fb, 3);
  const double size = l1(ea) + l1(fa) + l1(eb) + l1(fb) + l1_dist(a.C[0], b.C[0]);
  if (ag_v_dot(a.n, b.n, 3) < 0.0) {
    // B's loop reversed so that both turn the same way.
    double T[3];
    ag_v_copy(b.C[1], T, 3);
    ag_v_copy(b.C[3], b.C[1], 3);
    ag_v_copy(T, b.C[3], 3);
    ag_v_neg(b.n, b.n, 3);
  }
  double X[3];
  ag_v_cross(a.n, b.n, X);
  const int parallel = l1(X) < AG_SIN_HALF_DEG;
  AG_PLN_SEG *s = seg;
  int n = 0;
  if (parallel && fabs(ag_v_dot_diff(a.C[0], b.C[0], a.n, 3)) < AG_PLN_PLN_TOL) {
    edges_in(a, b, s, &n);
    edges_in(b, a, s, &n);
  } else {
    double P[3], D[3];
    if (ag_pln_pln_line(a.C[0], a.n, b.C[0], b.n, P, D) && ag_v_unit_tol(D, D, 3, 0.0)) {
      double lo = -10.0 * size, hi = 10.0 * size;
      if (clip(P, D, b, &lo, &hi) && clip(P, D, a, &lo, &hi)) put(s, &n, P, D, lo, hi);
    }
  }
  n = clean_up(s, n);
  // A shared edge comes as two opposite copies: the first stands for both.
  *count = n == 2 ? 1 : n;
  return *count;
}

int ag_x_pln_pln(AG_XSS_3D_HEADER *xh, int *status) {
  *status = 0;
  if (!xh) return 0;
  AG_PLN_SEG seg[AG_PLN_SEGS_MAX];
  int n = 0;
  ag_pln_pln_segs(xh->srfA, xh->srfB, seg, &n);
  if (n == 0) return 1;
  if (n == 1 && same_pt(seg[0].S, seg[0].E)) {
    double M[3];
    ag_v_mid(seg[0].S, seg[0].E, M, 3);
    if (!xh->x_pts || ag_cpl_add(xh->x_pts, M, 3) != 0) *status = 1;
    return 1;
  }
  AG_CURVE *crv = ag_bld_crv(3);
  if (!crv) {
    *status = 1;
    return 1;
  }
  double t = 0.0;
  for (int i = 0; i < n; i++) {
    const double len = ag_v_dist(seg[i].S, seg[i].E, 3);
    AG_SPLINE *bs = ag_bld_line_bs_t(t, t + len, seg[i].S, seg[i].E, 3);
    if (!bs) {
      ag_db_crv(&crv);
      *status = 1;
      return 1;
    }
    ag_crv_add_bs(crv, bs);
    t += len;
  }
  ag_crv_set_form(crv);
  AG_CRVS_LIST *list = n == 1 ? xh->x_crvs : xh->x_crvs_ov;
  if (!list || ag_crvl_add(list, crv) != 0) {
    ag_db_crv(&crv);
    *status = 1;
  }
  return 1;
}
