/* ag_ellipse_arc.cpp: elliptic arcs from centre and axes as chains of
 * conic spans of at most a quarter turn, the weight normalisation of a
 * cut conic span, and the meeting point of a spline's end tangents.
 * General conic spans from points are built in ag_pcrv_fit_seg.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"

/* The point and unit tangent direction of O + cos(th) A + sin(th) B. */
static void ell_arc_at(const double *O, const double *A, const double *B, double th, int dim,
                       double *P, double *T) {
  const double c = cos(th), s = sin(th);
  for (int i = 0; i < dim; i++) {
    P[i] = O[i] + c * A[i] + s * B[i];
    if (T) T[i] = -s * A[i] + c * B[i];
  }
}

void ag_conic_norm_weights(AG_SPLINE *bs) {
  if (!bs || bs->m != 2 || !bs->rat || !bs->node0 || !bs->node0->next ||
      !bs->node0->next->next)
    return;
  const int d = bs->dim;
  double *w0 = &bs->node0->Pw[d], *w1 = &bs->node0->next->Pw[d],
         *w2 = &bs->node0->next->next->Pw[d];
  if (*w0 == 1.0 && *w2 == 1.0) return;
  if (!(*w0 > 0.0) || !(*w2 > 0.0)) return;
  // Rescaling the parameter of a rational quadratic by a Moebius map
  // changes the weights to w0 c^2, w1 c, w2 with c free: c = sqrt(w2/w0)
  // and the overall factor 1/w2 make both ends 1.
  *w1 /= sqrt(*w0 * *w2);
  *w0 = *w2 = 1.0;
  ag_bs_changed(bs);
}

AG_SPLINE *ag_ellipse_arc_small(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status) {
  int st = 0;
  if (status) *status = 0;
  if (!O || !A || !B || dim < 2 || dim > 3) return nullptr;
  double P0[3], P2[3];
  ell_arc_at(O, A, B, th0, dim, P0, nullptr);
  ell_arc_at(O, A, B, th1, dim, P2, nullptr);
  if (ag_v_dist(P0, P2, dim) <= AG_BS_POINT_TOL) {
    double M[3];
    ag_v_mid(P0, P2, M, dim);
    return ag_bld_conic_bs(P0, M, P2, 1.0, nullptr, nullptr, dim, -1);
  }
  // A sweep towards smaller angles is cut from the same wider conic in
  // increasing order and turned round, so that it starts at th0.
  const int back = th1 < th0;
  const double lo = back ? th1 : th0, hi = back ? th0 : th1;
  AG_SPLINE *wide =
      ag_ellipse_arc_piece(O, A, B, lo - AG_ELL_SMALL_WIDEN, hi + AG_ELL_SMALL_WIDEN, dim, &st);
  if (!wide) {
    if (status) *status = 1;
    return nullptr;
  }
  const double *Plo = back ? P2 : P0, *Phi = back ? P0 : P2;
  double tlo = 0.0, thi = 0.0;
  int s1 = 0, s2 = 0;
  const int f1 = ag_pt_on_bez_conic(wide, nullptr, Plo, &tlo, 1e-7, &s1);
  const int f2 = ag_pt_on_bez_conic(wide, nullptr, Phi, &thi, 1e-7, &s2);
  if (!f1 || !f2 || s1 || s2 || !(tlo < thi)) {
    ag_db_bs(&wide);
    if (status) *status = 1;
    return nullptr;
  }
  ag_bs_move_start_knot(wide, tlo);
  ag_bs_move_end_knot(wide, thi);
  ag_conic_norm_weights(wide);
  if (wide->node0->next->Pw[dim] == 1.0) wide->ctype = AG_PARABOLA;
  if (back) ag_bs_flip(wide);
  ag_bs_changed(wide);
  return wide;
}

AG_SPLINE *ag_ellipse_arc_piece(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status) {
  if (status) *status = 0;
  if (!O || !A || !B || dim < 2 || dim > 3) return nullptr;
  if (fabs(th1 - th0) <= AG_ELL_SMALL_SWEEP)
    return ag_ellipse_arc_small(O, A, B, th0, th1, dim, status);
  double P0[3], P2[3], T0[3], T2[3], Q[3], M[3];
  ell_arc_at(O, A, B, th0, dim, P0, T0);
  ell_arc_at(O, A, B, th1, dim, P2, T2);
  if (ag_v_unit(T0, dim) != 1 || ag_v_unit(T2, dim) != 1) return nullptr;
  ag_x_ln_ln(P0, T0, P2, T2, Q, dim);
  ell_arc_at(O, A, B, 0.5 * (th0 + th1), dim, M, nullptr);
  return ag_conic_shoulder(P0, Q, P2, M, dim);
}

AG_SPLINE *ag_ellipse_arc_split(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status) {
  if (status) *status = 0;
  if (!O || !A || !B) return nullptr;
  const double slack = AG_ELL_SWEEP_MIN;
  double D = fabs(th0 - th1);
  if (D <= slack) return nullptr;
  int pieces = 4;
  if (D <= 0.5 * AG_PI + slack)
    pieces = 1;
  else if (D <= AG_PI + slack)
    pieces = 2;
  else if (D <= 1.5 * AG_PI + slack)
    pieces = 3;
  else if (D > 2.0 * AG_PI)
    th1 = th0 + (th1 > th0 ? 2.0 * AG_PI : -2.0 * AG_PI);
  AG_SPLINE *arc = nullptr;
  const double step = (th1 - th0) / pieces;
  for (int k = 0; k < pieces; k++) {
    const double a = th0 + k * step, b = k + 1 == pieces ? th1 : th0 + (k + 1) * step;
    int st = 0;
    AG_SPLINE *piece = ag_ellipse_arc_piece(O, A, B, a, b, dim, &st);
    if (st && status) *status = 1;
    if (!piece) continue;
    if (!arc) {
      arc = piece;
      continue;
    }
    if (ag_bs_append(arc, &piece) == 1) arc->form = 1;
    if (piece) ag_db_bs(&piece);
  }
  if (!arc) return nullptr;
  if (arc->form == 1) arc->form = 2;
  arc->node = arc->node0;
  ag_bs_changed(arc);
  return arc;
}

/* The angle of P on the ellipse, in [0, 2 pi). */
static double ell_arc_angle(const double *O, const double *U, double a, const double *V, double b,
                            const double *P, int dim) {
  double d[3];
  ag_v_sub(P, O, d, dim);
  double th = atan2(a * ag_v_dot(d, V, dim), b * ag_v_dot(d, U, dim));
  if (th < 0.0) th += 2.0 * AG_PI;
  if (th >= 2.0 * AG_PI) th -= 2.0 * AG_PI;
  return th;
}

AG_SPLINE *ag_ellipse_arc(const double *O, const double *U, double a, const double *V,
                          double b, const double *Ps, const double *Pe, int dim, int *status) {
  if (status) *status = 0;
  if (!O || !U || !V || !Ps || !Pe || dim < 2 || dim > 3) return nullptr;
  const double ts = ell_arc_angle(O, U, a, V, b, Ps, dim);
  double te = ell_arc_angle(O, U, a, V, b, Pe, dim);
  if (fabs(te - ts) < AG_ELL_FULL_TOL) te = ts + 2.0 * AG_PI;
  double A[3], B[3];
  ag_v_scale(a, U, A, dim);
  ag_v_scale(b, V, B, dim);
  return ag_ellipse_arc_split(O, A, B, ts, te, dim, status);
}

int ag_bs_end_tans_x(AG_SPLINE *bs, double *out) {
  if (!bs || !out || !bs->node0 || !bs->node0->next) return 0;
  const int d = bs->dim;
  AG_CNODE *first = bs->node0;
  AG_CNODE *last = first;
  while (last->next && last != bs->noden) last = last->next;
  for (int k = 1; k < bs->m && last->next; k++) last = last->next;
  if (bs->n == 1) {
    ag_v_copy(first->next->Pw, out, d);
    return 1;
  }
  if (!last->prev || d > AG_BS_MAX_DIM) return 0;
  double D0[AG_BS_MAX_DIM], D1[AG_BS_MAX_DIM];
  ag_v_sub(first->next->Pw, first->Pw, D0, d);
  ag_v_sub(last->prev->Pw, last->Pw, D1, d);
  if (ag_v_unit(D0, d) != 1 || ag_v_unit(D1, d) != 1) return 0;
  ag_x_ln_ln(first->Pw, D0, last->Pw, D1, out, d);
  return 1;
}
