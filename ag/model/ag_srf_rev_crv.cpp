/* ag_srf_rev_crv.cpp: the surface of revolution of a curve between two
 * angles: the tensor product of the unit circle or arc of the turn (u)
 * with the curve (v), every control point the curve's turned by the
 * profile's (ag_rev_cp, with the revolved primitives in
 * ag/surface/ag_srf_rev.cpp). */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_srf_make.h"

static void srfrev_tensor_cp(void *data, const double *Pu, const double *Pv, double *out) {
  ag_rev_cp((const AG_REV_AXIS *)data, Pu, Pv, out);
}

/* The profile of the turn from a0 to a1 (degrees) in the plane. */
static AG_SPLINE *srfrev_profile(double a0, double a1) {
  double tol = AG_TOL_ANGLE_START;
  ag_tol_angle(&tol);
  const double sweep = fabs(a1 - a0);
  int status = 0;
  if (tol < sweep && sweep < 360.0 - tol) {
    const double m = 0.5 * (a0 + a1) + (a0 > a1 ? 180.0 : 0.0);
    const double r0 = a0 * AG_DEG_TO_RAD, rm = m * AG_DEG_TO_RAD, r1 = a1 * AG_DEG_TO_RAD;
    const double P0[2] = {cos(r0), sin(r0)}, P1[2] = {cos(rm), sin(rm)}, P2[2] = {cos(r1), sin(r1)};
    AG_SPLINE *arc = ag_bs_circle_bld(P0, P1, P2, 2, &status);
    if (arc && status > 0) ag_db_bs(&arc);
    return arc;
  }
  const double s = a1 >= a0 ? 1.0 : -1.0;
  const double Q1[2] = {s, 0.0}, Q2[2] = {0.0, 1.0}, Q3[2] = {-s, 0.0};
  AG_SPLINE *circle = ag_bs_arc_3pt(Q1, Q2, Q3, 2, &status);
  if (circle && status > 0) ag_db_bs(&circle);
  return circle;
}

int ag_srf_rev_crv(AG_SPLINE *crv, const double *A, const double *D, double a0, double a1,
                   double tol, AG_SURFACE **srf) {
  if (srf) *srf = nullptr;
  if (!crv || !A || !D || !srf || crv->dim != 3) return -1;
  AG_REV_AXIS axis;
  ag_v_copy(A, axis.A, 3);
  ag_v_copy(D, axis.D, 3);
  if (!ag_v_unit(axis.D, 3)) return -1;
  AG_SPLINE *profile = srfrev_profile(a0, a1);
  if (!profile) return -1;
  if (tol > 0.0) {
    int status = 0;
    AG_SPLINE *cubic = ag_crv_cub(profile, tol, &status);
    ag_db_bs(&profile);
    if (!cubic) return -1;
    profile = cubic;
  }
  AG_SURFACE *s = ag_srf_tensor_fn(profile, crv, srfrev_tensor_cp, &axis);
  ag_db_bs(&profile);
  if (!s) return -1;
  ag_srf_reparam_cp_len(s);
  ag_srf_box(s);
  *srf = s;
  return 0;
}
