/* ag_xss_qd.cpp: point utilities of the closed-form quadric pairs: a
 * growable point set with its "is this point new" test, the
 * characteristic points where each surface's knot iso-curves meet the
 * other, the angle roots of a trigonometric polynomial, and whether two
 * surfaces coincide at a pair of points.  The solvers that use them are
 * in the ag_x_*.cpp files. */
#include <math.h>
#include <string.h>

#include <algorithm>

#include "ag/ag.h"
#include "ag/ag_xcs.h"
#include "ag/ag_xss.h"

/* ------------------------------------------------------------------------
 * Point sets
 * ------------------------------------------------------------------------ */
int ag_pt3_array_reserve(AG_PT3_ARRAY *a, int n) {
  if (!a || n < 0) return 0;
  if (n <= a->cap) return 1;
  int cap = a->cap > 0 ? a->cap : 16;
  while (cap < n) {
    if (cap > (1 << 28)) return 0;
    cap *= 2;
  }
  double *P = (double *)ag_mem_alloc(sizeof(double) * 3 * (size_t)cap);
  if (!P) return 0;
  if (a->n > 0) memcpy(P, a->P, sizeof(double) * 3 * (size_t)a->n);
  ag_mem_release(a->P);
  a->P = P;
  a->cap = cap;
  return 1;
}

void ag_pt3_array_free(AG_PT3_ARRAY *a) {
  if (!a) return;
  ag_mem_free(&a->P);
  a->n = a->cap = 0;
}

int ag_vec_zero(const double *pts, int n) {
  if (n < 1) return 1;
  const double *P = pts + 3 * n;
  for (int k = 0; k < n; k++)
    if (ag_v_dist2(P, pts + 3 * k, 3) < AG_VEC_SAME_TOL * AG_VEC_SAME_TOL) return 0;
  return 1;
}

int ag_xcs_pts_collect(AG_XCS_HEADER *h, AG_PT3_ARRAY *pts) {
  if (!h) return 1;
  int ok = 1;
  AG_CSXD *first = h->csxd0, *p = first;
  while (p && ok) {
    if (!ag_pt3_array_reserve(pts, pts->n + 1)) {
      ok = 0;
      break;
    }
    ag_v_copy(p->C, pts->P + 3 * pts->n, 3);
    if (ag_vec_zero(pts->P, pts->n)) pts->n++;
    p = p->next;
    if (p == first) break;
  }
  ag_csxd_free_ring(&h->csxd0);
  return ok;
}

/* The iso-curves of `iso` at its distinct knots in one direction (dir 0:
 * u = const, 1: v = const), pole knots left out, each intersected with
 * the header's surface.  0, or the nonzero status of a failure. */
static int iso_pass(AG_XCS_HEADER *h, AG_SURFACE *iso, int dir, AG_PT3_ARRAY *pts) {
  int ku = 0, kv = 0;
  ag_srf_nknots(iso, &ku, &kv);
  const int k = dir == 0 ? ku : kv;
  // ag_srf_knots writes both directions: u first, then v.
  double local[64];
  const size_t need = (size_t)(ku + kv + 2);
  double *knots = need <= 64 ? local : (double *)ag_mem_alloc(sizeof(double) * need);
  if (!knots) return 1;
  ag_srf_knots(iso, knots, knots + ku + 1);
  const double *own = dir == 0 ? knots : knots + ku + 1;
  const int pole = dir == 0 ? iso->poleu : iso->polev;
  // poleu 1 collapses the first u side, 2 the last, 3 both (v likewise).
  const int from = (pole == 1 || pole == 3) ? 1 : 0;
  const int to = (pole == 2 || pole == 3) ? k - 1 : k;
  int status = 0;
  for (int i = from; i <= to && !status; i++) {
    AG_CURVE *crv = dir == 0 ? ag_srf_iso_crv_u(own[i], iso, nullptr)
                             : ag_srf_iso_crv_v(own[i], iso, nullptr);
    if (!crv) {
      status = 1;
      break;
    }
    h->crv = crv;
    ag_x_cs_eps(h, &status);
    if (!status && !ag_xcs_pts_collect(h, pts)) status = 1;
    ag_csxd_free_ring(&h->csxd0);
    h->crv = nullptr;
    ag_db_crv(&crv);
  }
  if (knots != local) ag_mem_release(knots);
  return status;
}

int ag_xss_qd_crv(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_PT3_ARRAY *pts, int *status) {
  *status = 0;
  if (!srfA || !srfB || !pts) return 0;
  AG_XCS_HEADER *h = ag_bld_xcsh(nullptr, srfA, AG_XSS_TOL, nullptr);
  if (!h) {
    *status = 1;
    return 0;
  }
  // B's iso-curves against A, then A's against B.
  int st = iso_pass(h, srfB, 0, pts);
  if (!st) st = iso_pass(h, srfB, 1, pts);
  h->srf = srfB;
  if (!st) st = iso_pass(h, srfA, 0, pts);
  if (!st) st = iso_pass(h, srfA, 1, pts);
  ag_db_xcsh(&h);
  if (st) {
    *status = st;
    return 0;
  }
  return pts->n;
}

/* ------------------------------------------------------------------------
 * Angle roots
 * ------------------------------------------------------------------------ */
int ag_xss_tang_pt(const double *a, int na, const double *b, int nb, double *angles) {
  if (na < 0 || nb < 0) return -1;
  const int n = std::max(2 * na, 2 * nb + 2);
  double local[66];
  double *f = n + 1 <= 33 ? local : (double *)ag_mem_zalloc(sizeof(double) * 2 * (size_t)(n + 2));
  if (!f) return -1;
  double *roots = f + n + 1;
  for (int i = 0; i <= n; i++) f[i] = 0.0;
  // f = a a - (1 - c^2) b b in powers of c.
  for (int i = 0; i <= na; i++)
    for (int j = 0; j <= na; j++) f[i + j] += a[i] * a[j];
  for (int i = 0; i <= nb; i++)
    for (int j = 0; j <= nb; j++) {
      const double bb = b[i] * b[j];
      f[i + j] -= bb;
      f[i + j + 2] += bb;
    }
  double sum = 0.0;
  for (int i = 0; i <= n; i++) sum += fabs(f[i]);
  int count = -1;
  if (sum > AG_XSS_TOL) {
    int deg = n;
    while (deg > 0 && f[deg] == 0.0) deg--;
    const int nr = deg > 0 ? ag_poly_roots(f, deg, -1.0, 1, 1.0, 1, roots) : 0;
    // The finder's own interval tolerance: a root this close to +-1 is
    // the single angle 0 or pi.
    const double rtol = 2.0 * (deg + 1) * ag_mach_eps;
    count = 0;
    for (int i = 0; i < nr; i++) {
      const double c = fmax(-1.0, fmin(1.0, roots[i]));
      const double t = acos(c);
      angles[count++] = t;
      if (fabs(c * c - 1.0) > rtol) angles[count++] = 2.0 * AG_PI - t;
    }
    std::sort(angles, angles + count);
  }
  if (f != local) ag_mem_release(f);
  return count;
}

/* ------------------------------------------------------------------------
 * Coincidence at a pair of points
 * ------------------------------------------------------------------------ */
int ag_srf_tan_class(const double *uvA, AG_SURFACE *srfA, const double *uvB, AG_SURFACE *srfB,
                     int *status) {
  *status = 0;
  AG_FRAME_O2 fa, fb;
  AG_DRV_NODE *a = ag_frame_init_o2(&fa), *b = ag_frame_init_o2(&fb);
  if (ag_eval_srf(uvA[0], uvA[1], 2, 2, srfA, a) < 0 ||
      ag_eval_srf(uvB[0], uvB[1], 2, 2, srfB, b) < 0) {
    *status = 1;
    return -1;
  }
  double d1[3], d2[3];
  const int k = ag_ssx_sing_dirs(a, b, d1, d2, status);
  return *status ? -1 : k;
}

int ag_zero_2crv(const double *uvA, AG_SURFACE *srfA, const double *uvB, AG_SURFACE *srfB,
                 double tol, int *status) {
  *status = 0;
  double dist = 0.0;
  const int same = ag_xss_spec_same(srfA, srfB, tol, &dist, status);
  if (*status) return 0;
  if (same >= 0) return same;
  double P[3], N[3];
  if (ag_srf_is_planar(srfA, tol, P, N) && ag_srf_cp_in_plane(srfB, tol, P, N)) return 1;
  const int k = ag_srf_tan_class(uvA, srfA, uvB, srfB, status);
  if (*status) return 0;
  return k < 0 ? k : 0;
}
