/* ag_srf_rev.cpp: surfaces of revolution and the revolved primitives
 * (cone, cylinder, sphere, spherical patch, torus, thick tube).  A profile
 * spline and a circle or arc of radius 1 make a tensor product: each
 * surface point turns one profile point by the arc point (x, y): (0, 1)
 * keeps it, (1, 0) turns it a quarter turn counterclockwise about the
 * axis.  Without a tolerance the results are exact rational surfaces that
 * carry their analytic type; with one the circle is first approximated by
 * a cubic and the surface stays untyped. */
#include <math.h>

#include "ag/ag_srf_make.h"
#include "ag_o_srf.h"

/* Radii and lengths below this count as zero. */
#define AG_REV_ZERO 1e-10
/* Sweeps within this of a full turn close the angular direction. */
#define AG_REV_FULL_TOL 1e-6
/* Radii closer than this make a cone a cylinder. */
#define AG_REV_CYL_TOL 1e-6

struct REV_AXIS {
  double Q[3]; /* a point of the axis */
  double a[3]; /* unit direction */
};

int ag_rev_cp(const AG_REV_AXIS *axis, const double *cs, const double *P, double *out) {
  double F[3], R[3], DR[3];
  const double h = ag_v_dot_diff(P, axis->A, axis->D, 3);
  ag_v_add_s(axis->A, h, axis->D, F, 3);
  ag_v_sub(P, F, R, 3);
  ag_v_cross(axis->D, R, DR);
  for (int i = 0; i < 3; i++) out[i] = F[i] + cs[0] * R[i] + cs[1] * DR[i];
  return 0;
}

/* The tensor callback: profile point P turned by the arc point (x, y),
 * whose y is the cosine here. */
static void rev_turn_cp(void *data, const double *P, const double *xy, double *out) {
  const REV_AXIS *ax = (const REV_AXIS *)data;
  AG_REV_AXIS axis;
  ag_v_copy(ax->Q, axis.A, 3);
  ag_v_copy(ax->a, axis.D, 3);
  const double cs[2] = {xy[1], xy[0]};
  ag_rev_cp(&axis, cs, P, out);
}

/* The distance of the profile's point at t from the axis. */
static double axis_dist(AG_SPLINE *bs, double t, const REV_AXIS *ax) {
  double P[3], F[3];
  ag_eval1_0(t, bs, P);
  ag_v_add_s(ax->Q, ag_v_dot_diff(P, ax->Q, ax->a, 3), ax->a, F, 3);
  return ag_v_dist(P, F, 3);
}

/* The radius whose length the angular parameter measures: the mean end
 * distance from the axis; for a profile with both ends on the axis the
 * distance of its middle point; for one wholly on the axis its domain
 * length over 2 pi. */
static double angular_scale(AG_SPLINE *bs, const REV_AXIS *ax) {
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  double r = 0.5 * (axis_dist(bs, t0, ax) + axis_dist(bs, t1, ax));
  // The middle of the domain (the Part's "half the domain length" is the
  // middle only for a domain starting at 0; elsewhere it could lie off the
  // profile).
  if (r < AG_REV_ZERO) r = axis_dist(bs, t0 + 0.5 * (t1 - t0), ax);
  if (r < AG_REV_ZERO) r = (t1 - t0) / (2.0 * AG_PI);
  return r;
}

/* The tensor product of the profile with the arc (angle sweep), the arc's
 * parameter mapped onto [0, r sweep]; transposed on request.  Consumes
 * arc.  Null on failure. */
static AG_SURFACE *revolve_arc(AG_SPLINE *bs, const REV_AXIS *ax, AG_SPLINE *arc, double sweep,
                               int transpose) {
  const double r = angular_scale(bs, ax);
  ag_bs_reparam(arc, 0.0, sweep);
  AG_SURFACE *s = ag_srf_tensor_fn(bs, arc, rev_turn_cp, (void *)ax);
  ag_db_bs(&arc);
  if (!s) return nullptr;
  if (r != 1.0) ag_srf_reparam_v(s, 0.0, r * sweep);
  if (transpose) ag_srf_transpose(s);
  return s;
}

/* The axis record: 0 when the direction cannot be normalised. */
static int make_axis(const double *P, const double *D, REV_AXIS *ax) {
  ag_v_copy(P, ax->Q, 3);
  ag_v_copy(D, ax->a, 3);
  return ag_v_unit(ax->a, 3);
}

/* A positive tolerance replaces the arc by its cubic approximation:
 * the arc (or null with *status set, the arc freed). */
static AG_SPLINE *approximate(AG_SPLINE *arc, double tol, int fail, int *status) {
  if (tol <= 0.0) return arc;
  int st = 0;
  AG_SPLINE *cub = ag_crv_cub(arc, tol, &st);
  ag_db_bs(&arc);
  if (!cub) *status = fail;
  return cub;
}

AG_SURFACE *ag_srf_rev_full(AG_SPLINE *bs, const double *P, const double *D, int transpose,
                            double tol, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  REV_AXIS ax;
  if (!bs || !P || !D || bs->dim != 3 || !make_axis(P, D, &ax)) {
    *status = 1;
    return nullptr;
  }
  const double E[2] = {1, 0}, N[2] = {0, 1}, S[2] = {0, -1};
  int st = 0;
  AG_SPLINE *circle = transpose ? ag_bs_arc_3pt(E, S, N, 2, &st) : ag_bs_arc_3pt(E, N, S, 2, &st);
  if (!circle || st) {
    ag_db_bs(&circle);
    *status = 1;
    return nullptr;
  }
  if (!(circle = approximate(circle, tol, 2, status))) return nullptr;
  AG_SURFACE *s = revolve_arc(bs, &ax, circle, 2.0 * AG_PI, 0);
  if (!s) {
    *status = 1;
    return nullptr;
  }
  if (tol <= 0.0) s->stype = AG_SRF_REV;
  s->formv = 1;
  if (transpose) ag_srf_transpose(s);
  return s;
}

AG_SURFACE *ag_srf_revolve(AG_SPLINE *bs, const double *P, const double *D, double a0,
                           double a1, int transpose, double tol, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  REV_AXIS ax;
  if (!bs || !P || !D || bs->dim != 3 || !make_axis(P, D, &ax)) {
    *status = 1;
    return nullptr;
  }
  // Angles from (0, 1) towards (-1, 0): the arc point at angle t is
  // (-sin t, cos t), the profile turned by t clockwise about the axis.
  const double origin[2] = {0, 0}, X[2] = {0, 1};
  AG_SPLINE *arc = ag_bs_arc_simple(origin, 1.0, X, a0, a1);
  if (!arc) {
    *status = 1;
    return nullptr;
  }
  if (!(arc = approximate(arc, tol, 2, status))) return nullptr;
  if (transpose) ag_bs_flip(arc);
  AG_SURFACE *s = revolve_arc(bs, &ax, arc, fabs(a1 - a0), 0);
  if (!s) {
    *status = 1;
    return nullptr;
  }
  if (tol <= 0.0) s->stype = AG_SRF_REV;
  s->formv = fabs(a1 - a0) > 2.0 * AG_PI - AG_REV_FULL_TOL ? 1 : 0;
  if (transpose) ag_srf_transpose(s);
  return s;
}

/* ------------------------------------------------------------------------
 * Primitives
 * ------------------------------------------------------------------------ */
static AG_SURFACE *cone(const double *A, const double *B, double rA, double rB, double tol,
                        int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  double d[3], a[3], x[3], y[3];
  ag_v_sub(B, A, d, 3);
  // A vanishing axis has no frame; refuse it whatever the radii.
  if (ag_v_len(d, 3) < AG_REV_CYL_TOL) {
    *status = AG_REV_SHORT_AXIS;
    return nullptr;
  }
  ag_v_frame(d, a, x, y);
  double P0[3], P1[3];
  ag_v_add_s(A, rA, x, P0, 3);
  ag_v_add_s(B, rB, x, P1, 3);
  AG_SPLINE *line = ag_bld_line_bs(P0, P1, 3);
  if (!line) {
    *status = 1;
    return nullptr;
  }
  AG_SURFACE *s = ag_srf_rev_full(line, A, a, 1, tol, status);
  ag_db_bs(&line);
  if (s && tol <= 0.0) s->stype = fabs(rA - rB) < AG_REV_CYL_TOL ? AG_SRF_CYLINDER : AG_SRF_CONE;
  return s;
}

AG_SURFACE *ag_srf_cone(const double *A, const double *B, double rA, double rB, int *status) {
  return cone(A, B, rA, rB, 0.0, status);
}

AG_SURFACE *ag_srf_cylinder(const double *A, const double *B, double r, int *status) {
  return cone(A, B, r, r, 0.0, status);
}

static AG_SURFACE *sphere(const double *M, double r, double tol, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (r < ag_mach_eps) {
    *status = 1;
    return nullptr;
  }
  double P0[3], P1[3], P2[3];
  const double X[3] = {1, 0, 0};
  ag_v_copy(M, P0, 3);
  ag_v_copy(M, P1, 3);
  ag_v_copy(M, P2, 3);
  P0[0] -= r;
  P1[1] += r;
  P2[0] += r;
  int st = 0;
  AG_SPLINE *half = ag_bs_circle_bld(P0, P1, P2, 3, &st);
  if (!half || st) {
    ag_db_bs(&half);
    *status = 2;
    return nullptr;
  }
  AG_SURFACE *s = ag_srf_rev_full(half, M, X, 1, tol, &st);
  ag_db_bs(&half);
  if (!s) {
    *status = st == 2 ? 3 : 2;
    return nullptr;
  }
  if (tol <= 0.0) s->stype = AG_SRF_SPHERE;
  return s;
}

AG_SURFACE *ag_srf_sphere(const double *centre, double r, int *status) {
  return sphere(centre, r, 0.0, status);
}

static AG_SURFACE *sph_patch(const double *M, double r, const double *axis, const double *ref,
                             double m0, double m1, double rev_end, double rev_start, double tol,
                             int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (r < ag_mach_eps) {
    *status = 1;
    return nullptr;
  }
  double a[3], d[3], N[3];
  ag_v_copy(axis, a, 3);
  if (!ag_v_unit(a, 3)) {
    *status = 2;
    return nullptr;
  }
  // The meridian plane through the axis and the reference point; angles
  // from the axis towards N x axis, which points at the reference point.
  ag_v_sub(M, ref, d, 3);
  ag_v_cross(d, a, N);
  AG_SPLINE *mer = ag_v_unit(N, 3) ? ag_bs_arc_w(M, N, r, a, m0, m1) : nullptr;
  if (!mer) {
    *status = 3;
    return nullptr;
  }
  int st = 0;
  AG_SURFACE *s = ag_srf_revolve(mer, M, a, rev_start, rev_end, 1, tol, &st);
  ag_db_bs(&mer);
  if (!s) {
    *status = st == 2 ? 4 : 5;
    return nullptr;
  }
  if (tol <= 0.0) s->stype = AG_SRF_SPHERE;
  return s;
}

AG_SURFACE *ag_srf_sph_patch(const double *centre, double r, const double *axis,
                             const double *ref, double m0, double m1, double rev_end,
                             double rev_start, int *status) {
  return sph_patch(centre, r, axis, ref, m0, m1, rev_end, rev_start, 0.0, status);
}

static AG_SURFACE *torus(const double *M, const double *axis, double R, double r, double tol,
                         int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (R < ag_mach_eps || r < ag_mach_eps) {
    *status = 1;
    return nullptr;
  }
  double a[3], y[3], w[3];
  ag_v_frame(axis, a, y, w);
  if (ag_v_len(a, 3) == 0.0) {
    *status = 2;
    return nullptr;
  }
  double Q1[3], Q2[3], Q3[3];
  for (int i = 0; i < 3; i++) {
    Q1[i] = M[i] + R * y[i] - r * a[i];
    Q2[i] = M[i] + (R + r) * y[i];
    Q3[i] = M[i] + R * y[i] + r * a[i];
  }
  int st = 0;
  AG_SPLINE *minor = ag_bs_arc_3pt(Q1, Q2, Q3, 3, &st);
  if (!minor || st) {
    ag_db_bs(&minor);
    *status = 3;
    return nullptr;
  }
  AG_SURFACE *s = ag_srf_rev_full(minor, M, a, 1, tol, &st);
  ag_db_bs(&minor);
  if (!s) {
    *status = st == 2 ? 4 : 5;
    return nullptr;
  }
  if (tol <= 0.0) s->stype = AG_SRF_TORUS;
  s->formu = 1;
  return s;
}

AG_SURFACE *ag_srf_torus(const double *centre, const double *axis, double R, double r,
                         int *status) {
  return torus(centre, axis, R, r, 0.0, status);
}

AG_SURFACE *ag_bld_tube_srfs(const double *A, const double *B, double r1, double r2, int mode,
                             double tol, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (r1 < ag_mach_eps || r2 < ag_mach_eps || mode < 0 || mode > 2) {
    *status = 1;
    return nullptr;
  }
  double d[3], a[3], x[3], w[3];
  ag_v_sub(A, B, d, 3);
  ag_v_frame(d, a, x, w);
  if (ag_v_len(a, 3) == 0.0) {
    *status = 2;
    return nullptr;
  }
  const double R = r1 + r2, hole = 0.01 * r2;
  // (end, along the axis from it, out from the axis): the profile corners.
  struct Corner { int at_A; double up, out; };
  static const int kCount[3] = {5, 7, 7};
  Corner c[7];
  if (mode == 0) {
    const Corner m0[5] = {{0, 0, r1}, {0, 0, R}, {1, 0, R}, {1, 0, r1}, {0, 0, r1}};
    for (int i = 0; i < 5; i++) c[i] = m0[i];
  } else if (mode == 1) {
    const Corner m1[7] = {{0, 0, hole}, {0, 0, R},   {1, 0, R},   {1, 0, r1},
                          {0, r2, r1},  {0, r2, hole}, {0, 0, hole}};
    for (int i = 0; i < 7; i++) c[i] = m1[i];
  } else {
    const Corner m2[7] = {{1, -r2, hole}, {1, -r2, r1}, {0, 0, r1},   {0, 0, R},
                          {1, 0, R},      {1, 0, hole}, {1, -r2, hole}};
    for (int i = 0; i < 7; i++) c[i] = m2[i];
  }
  const int n = kCount[mode];
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, n, 3);
  if (!list) {
    *status = 3;
    return nullptr;
  }
  AG_CPOINT *p = list->cp1;
  for (int i = 0; i < n && p; i++, p = p->next)
    for (int k = 0; k < 3; k++)
      p->P[k] = (c[i].at_A ? A[k] : B[k]) + c[i].up * a[k] + c[i].out * x[k];
  AG_SPLINE *profile = ag_bs_polyline(list);
  ag_db_cpl(&list);
  int st = 0;
  AG_SURFACE *s = profile ? ag_srf_rev_full(profile, A, a, 1, tol, &st) : nullptr;
  ag_db_bs(&profile);
  if (!s) {
    *status = 3;
    return nullptr;
  }
  return s;
}
