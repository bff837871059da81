/* ag_xss_same.cpp: whether two analytic surfaces describe the same
 * geometry, so that every intersection must treat them as an overlap.
 * Decided from the cached records and the relation classifiers; trimming
 * to the patches is left to the overlap finishing. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xss.h"

/* The start (larger end) of a cone, its radius there and the unit axis
 * from it toward the other end, with the other end's radius. */
struct ConeRun {
  double start[3];
  double axis[3];
  double r0, r1, h;
};

static void cone_run(const AG_CNE_DATA *c, ConeRun *k) {
  const int big2 = c->r2 >= c->r1;
  ag_v_copy(big2 ? c->C2 : c->C1, k->start, 3);
  ag_v_scale(big2 ? -1.0 : 1.0, c->axis, k->axis, 3);
  k->r0 = big2 ? c->r2 : c->r1;
  k->r1 = big2 ? c->r1 : c->r2;
  k->h = c->height;
}

/* The radius of the run at s along its axis. */
static double run_radius(const ConeRun *k, double s) {
  return k->h > 0.0 ? k->r0 + (k->r1 - k->r0) * s / k->h : k->r0;
}

int ag_cne_cne_same(const AG_CNE_DATA *a, const AG_CNE_DATA *b, double tol, double *dist) {
  ConeRun A, B;
  cone_run(a, &A);
  cone_run(b, &B);
  if (fabs(ag_v_dot(A.axis, B.axis, 3)) < 1.0 - ag_mach_eps_sqrt) return 0;
  double endB[3];
  ag_v_add_s(B.start, B.h, B.axis, endB, 3);
  double s0 = ag_v_dot_diff(B.start, A.start, A.axis, 3);
  double s1 = ag_v_dot_diff(endB, A.start, A.axis, 3);
  if (s0 > s1) {
    const double x = s0;
    s0 = s1;
    s1 = x;
  }
  if (s1 < -tol || s0 > A.h + tol) return 0;
  const double at[2] = {fmax(0.0, s0), fmin(s1, A.h)};
  double worst = 0.0;
  for (double s : at) {
    double PA[3], PB[3];
    ag_v_add_s(A.start, s, A.axis, PA, 3);
    const double sb = ag_v_dot_diff(PA, B.start, B.axis, 3);
    ag_v_add_s(B.start, sb, B.axis, PB, 3);
    const double d = ag_v_dist(PA, PB, 3) + fabs(run_radius(&A, s) - run_radius(&B, sb));
    if (d > worst) worst = d;
  }
  if (dist) *dist = worst;
  return worst < tol;
}

int ag_tor_tor_same(const AG_TOR_DATA *a, const AG_TOR_DATA *b, double tol, double *dist) {
  if (fabs(ag_v_dot(a->axis, b->axis, 3)) < 1.0 - ag_mach_eps_sqrt) return 0;
  const double d = ag_v_dist(a->centre, b->centre, 3) + fabs(a->R - b->R) + fabs(a->r - b->r);
  if (dist) *dist = d;
  return d < tol;
}

/* Surfaces of revolution are recognised but never compared. */
static int known_type(int t) {
  return (t >= AG_SRF_PLANE && t <= AG_SRF_REV) || t == AG_SRF_PLNQUAD;
}

static int planar_type(int t) { return t == AG_SRF_PLANE || t == AG_SRF_PLNQUAD; }

int ag_xss_spec_same(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol, double *dist,
                     int *status) {
  if (status) *status = 0;
  const int tA = ag_srf_type(srfA), tB = ag_srf_type(srfB);
  if (!known_type(tA) || !known_type(tB)) return -1;
  if (tA == AG_SRF_REV || tB == AG_SRF_REV) return 0;
  if (planar_type(tA) != planar_type(tB) || (!planar_type(tA) && tA != tB)) return 0;
  if (planar_type(tA)) {
    double P[3], D[3];
    return ag_pln_pln_rel(srfA, srfB, tol, P, D, dist, status) == 2;
  }
  int st = 0;
  void *ra = ag_srf_type_data(srfA, &st);
  void *rb = ra ? ag_srf_type_data(srfB, &st) : nullptr;
  if (!ra || !rb) {
    if (status) *status = st ? st : 1;
    return 0;
  }
  double pts[9];
  double axis[3], radius = 0.0;
  int kA = 0, kB = 0;
  switch (tA) {
    case AG_SRF_CYLINDER:
      return ag_cyl_cyl_rel(srfA, srfB, (AG_CYL_DATA *)ra, (AG_CYL_DATA *)rb, tol, pts, pts,
                            pts, pts, pts, pts, pts, dist) == 6;
    case AG_SRF_CONE:
      return ag_cne_cne_same((AG_CNE_DATA *)ra, (AG_CNE_DATA *)rb, tol, dist);
    case AG_SRF_SPHERE:
      return ag_sph_sph_rel(srfA, srfB, (AG_SPH_DATA *)ra, (AG_SPH_DATA *)rb, tol, dist, pts,
                            axis, &radius, &kA, &kB) == 4;
    default:
      return ag_tor_tor_same((AG_TOR_DATA *)ra, (AG_TOR_DATA *)rb, tol, dist);
  }
}
