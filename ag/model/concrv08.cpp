/* concrv08.cpp: the curve constructor entries: lines, circular arcs,
 * circles, polylines, the two conic spans and elliptic arcs.  They validate, call the
 * spline builders and run the result check; the geometry is the builders'. */
#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_entry.h"
#include "ag_entry_int.h"

int ag_con_line(const double *P0, const double *P1, AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !P1) return -2;
  AG_SPLINE *bs = ag_bld_line_bs(P0, P1, 3);
  if (!bs) return -3;
  return ag_entry_finish(bs, out);
}

int ag_con_arc(const double *c, const double *S, const double *N, double a0, double a1,
               AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!c || !S || !N) return -2;
  if (a1 == a0) return -3;
  if (a1 < a0) {
    const double t = a0;
    a0 = a1;
    a1 = t;
  }
  a0 *= AG_DEG_TO_RAD;
  a1 *= AG_DEG_TO_RAD;
  double X[3];
  ag_v_sub(S, c, X, 3);
  const double r = ag_v_len(X, 3);
  if (!(r > 0.0)) return -4;
  // Angle 0 lies along the start point seen from the centre, made
  // perpendicular to the normal by the builder.
  AG_SPLINE *bs = ag_bs_arc(c, N, r, S, a0, a1, 3);
  if (!bs) return -5;
  return ag_entry_finish(bs, out);
}

int ag_con_circle(const double *c, double r, const double *N, AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!c || !N || r == 0.0) return -2;
  int status = 0;
  AG_SPLINE *bs = ag_bs_circle_crn(c, r, N, 3, &status);
  if (status != 0 || !bs) {
    ag_ob_delete_as(&bs);
    return status == 1 ? -3 : status == 2 ? -4 : -5;
  }
  return ag_entry_finish(bs, out);
}

int ag_con_polyline(int n, const double *P, AG_CURVE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (n == 0 || !P) return -2;
  AG_CP_LIST *list = nullptr;
  if (ag_bld_cpl_pts(n, P, &list) != 0 || !list) return -3;
  ag_cpl_rm_dups(list);
  if (list->n < 2) {
    ag_ob_delete_as(&list);
    return -4;
  }
  AG_CURVE *crv = ag_crv_polyline(list);
  ag_ob_delete_as(&list);
  if (!crv) return -5;
  return ag_entry_finish(crv, out);
}

int ag_con_conic(const double *P0, const double *T, const double *P1, double rho,
                 AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !T || !P1) return -2;
  if (!(rho < 1.0)) return -3;  // a ratio that is not a number is refused here too
  if (rho <= 0.0) return -4;
  AG_SPLINE *bs = ag_conic_rho(P0, T, P1, rho, 3);
  if (!bs) return -5;
  return ag_entry_finish(bs, out);
}

int ag_con_conic_pt(const double *P0, const double *T, const double *P1, const double *S,
                    AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!P0 || !T || !P1 || !S) return -2;
  AG_SPLINE *bs = ag_conic_shoulder(P0, T, P1, S, 3);
  if (!bs) return -3;
  return ag_entry_finish(bs, out);
}

int ag_con_ellipse(const double *O, const double *A, const double *B, const double *Ps,
                   const double *Pe, AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!O || !A || !B || !Ps || !Pe) return -2;
  double U[3], V[3], W[3];
  ag_v_sub(A, O, U, 3);
  ag_v_sub(B, O, V, 3);
  const double r1 = ag_v_len(U, 3), r2 = ag_v_len(V, 3);
  if (ag_v_unit(U, 3) != 1 || ag_v_unit(V, 3) != 1) return -3;
  // The second direction is taken perpendicular to the first in the plane
  // of the axis points, and made unit again (W is shorter than 1 unless
  // they are perpendicular as given); axis points along one line give no
  // plane.
  ag_v_cross(U, V, W);
  ag_v_cross(W, U, V);
  if (ag_v_unit(V, 3) != 1) return -3;
  int status = 0;
  AG_SPLINE *bs = ag_ellipse_arc(O, U, r1, V, r2, Ps, Pe, 3, &status);
  if (!bs || status != 0) {
    ag_db_bs(&bs);
    return -3;
  }
  ag_bs_set_form(bs);
  return ag_entry_finish(bs, out);
}
