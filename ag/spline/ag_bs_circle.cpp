/* ag_bs_circle.cpp: exact circles and circular arcs as rational quadratic
 * splines of one to four Bezier pieces (each at most a quarter turn), from
 * three points, from centre, radius and normal, from centre, start and end
 * direction, and from centre, radius and two angles; and the curves that
 * hold them.  The knot increments are the pieces' two-chord lengths, so the
 * parameter runs close to arc length. */
#include <math.h>

#include "ag/ag.h"

namespace {

/* A piece covers at most a quarter turn plus this much in its cosine. */
const double kQuarterCos = 0.7071067811865476;

/* Control points of a circular spline being built: k pieces, end points E
 * (k + 1) and middle points D (k) in three coordinates, middle weights w. */
struct ArcPieces {
  int k = 0;
  double E[5][3];
  double D[4][3];
  double w[4];
};

}  // namespace

/* The rational quadratic spline of the pieces: knots 0 and the running
 * two-chord lengths, every interior knot doubled, cursor at node0, box
 * computed.  Null when it cannot be allocated. */
static AG_SPLINE *arc_spline(const ArcPieces &a, int dim, int form) {
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, AG_CIRCLE, 2, 2 * a.k - 1, 1, form);
  if (!bs) return nullptr;
  double t = 0.0;
  int fail = ag_set_node0(bs, t, a.E[0], 1.0);
  for (int i = 0; i < a.k && !fail; i++) {
    t += ag_conic_shoulder_len(a.E[i], a.D[i], a.E[i + 1], a.w[i], dim);
    fail = ag_set_node_next(bs, &t, a.D[i], a.w[i]) || ag_set_node_next(bs, nullptr, a.E[i + 1], 1.0);
  }
  if (fail) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);
  return bs;
}

/* Middle points and weights of every piece by the tangent-line rule about
 * centre c: 0, or 3 when a piece is degenerate (weight 1 there). */
static int tangent_middles(ArcPieces &a, const double *c) {
  int status = 0;
  for (int i = 0; i < a.k; i++) {
    int err = 0;
    a.w[i] = 1.0;
    ag_v_mid(a.E[i], a.E[i + 1], a.D[i], 3);
    ag_arc_apex_wt(a.E[i], a.E[i + 1], c, a.D[i], &a.w[i], &err);
    if (err) status = 3;
  }
  return status;
}

/* p = c + r unit(v), three coordinates. */
static void on_circle(const double *c, double r, const double *v, double *p) {
  double u[3];
  ag_v_copy(v, u, 3);
  ag_v_unit(u, 3);
  ag_v_add_s(c, r, u, p, 3);
}

/* The three points of a circle in three coordinates (z = 0 for 2-D). */
static void lift3(const double *P, int dim, double *Q) {
  ag_v_set3(Q, 0.0, 0.0, 0.0);
  ag_v_copy(P, Q, dim);
}

/* The three points in three coordinates and the circle through them:
 * 0; 1 for dim not 2 or 3; 2 when no circle passes them. */
static int circle_through(const double *P0, const double *P1, const double *P2, int dim,
                          double *A, double *B, double *K, double *c, double *r, double *N) {
  if (dim != 2 && dim != 3) return 1;
  lift3(P0, dim, A);
  lift3(P1, dim, B);
  lift3(P2, dim, K);
  ag_v_set3(c, 0.0, 0.0, 0.0);
  return ag_cen_rad(A, B, K, 3, c, r, N) != 0 ? 2 : 0;
}

AG_SPLINE *ag_bs_circle_bld(const double *P0, const double *P1, const double *P2, int dim,
                            int *status) {
  double A[3], B[3], K[3], c[3], N[3], r = 0.0;
  if ((*status = circle_through(P0, P1, P2, dim, A, B, K, c, &r, N)) != 0) return nullptr;
  double chord[3], Y[3], d[3];
  ag_v_sub(K, A, chord, 3);
  ag_v_cross(N, chord, Y);
  ag_v_sub(K, c, d, 3);
  if (!ag_v_unit(Y, 3) || !ag_v_unit(d, 3)) {
    *status = 2;
    return nullptr;
  }
  const double q = ag_v_dot(Y, d, 3), tau = ag_mach_eps_sqrt;
  ArcPieces a;
  a.k = q > kQuarterCos - tau ? 1 : q > -tau ? 2 : q > -kQuarterCos - tau ? 3 : 4;
  ag_v_copy(A, a.E[0], 3);
  ag_v_copy(K, a.E[a.k], 3);
  double M[3], NY[3], v[3];
  ag_v_add_s(c, r, Y, M, 3);
  ag_v_cross(N, Y, NY);
  if (a.k == 2) {
    ag_v_copy(M, a.E[1], 3);
  } else if (a.k == 3) {
    const double phi = acos(ag_clamp(q, -1.0, 1.0)) / 3.0;
    ag_v_comb(cos(phi), Y, sin(phi), NY, v, 3);
    ag_v_add_s(c, r, v, a.E[1], 3);
    ag_v_comb(cos(phi), Y, -sin(phi), NY, v, 3);
    ag_v_add_s(c, r, v, a.E[2], 3);
  } else if (a.k == 4) {
    ag_v_copy(M, a.E[2], 3);
    ag_v_sub(M, A, v, 3);
    ag_v_cross(N, v, chord);
    on_circle(c, r, chord, a.E[1]);
    ag_v_sub(K, M, v, 3);
    ag_v_cross(N, v, chord);
    on_circle(c, r, chord, a.E[3]);
  }
  *status = tangent_middles(a, c);
  AG_SPLINE *bs = arc_spline(a, dim, 0);
  if (!bs) *status = 2;
  return bs;
}

AG_CURVE *ag_bs_circle(const double *P0, const double *P1, const double *P2, int dim,
                       int *status) {
  AG_SPLINE *bs = ag_bs_circle_bld(P0, P1, P2, dim, status);
  if (*status > 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) ag_db_bs(&bs);
  return crv;
}

AG_SPLINE *ag_bs_arc_3pt(const double *Q1, const double *Q2, const double *Q3, int dim,
                         int *status) {
  double A[3], B[3], K[3], c[3], N[3], r = 0.0;
  if ((*status = circle_through(Q1, Q2, Q3, dim, A, B, K, c, &r, N)) != 0) return nullptr;
  double d[3], e[3];
  ag_v_sub(c, A, d, 3);
  ag_v_cross(N, d, e);
  if (!ag_v_unit(d, 3) || !ag_v_unit(e, 3)) {
    *status = 2;
    return nullptr;
  }
  ArcPieces a;
  a.k = 4;
  ag_v_copy(A, a.E[0], 3);
  ag_v_add_s(c, r, e, a.E[1], 3);
  ag_v_add_s(c, r, d, a.E[2], 3);
  ag_v_sub_s(c, r, e, a.E[3], 3);
  ag_v_copy(A, a.E[4], 3);
  *status = tangent_middles(a, c);
  AG_SPLINE *bs = arc_spline(a, dim, 1);
  if (!bs) {
    *status = 2;
    return nullptr;
  }
  bs->form = ag_crv_form(bs, AG_BS_KNOT_TOL, AG_BS_POINT_TOL);
  return bs;
}

/* A curve holding bs with the spline's form; null (bs deleted) when it
 * cannot be made or for a null bs. */
static AG_CURVE *circle_curve(AG_SPLINE *bs) {
  if (!bs) return nullptr;
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) {
    ag_db_bs(&bs);
    return nullptr;
  }
  crv->form = bs->form;
  return crv;
}

AG_CURVE *ag_crv_arc_3pt(const double *Q1, const double *Q2, const double *Q3, int dim,
                         int *status) {
  return circle_curve(ag_bs_arc_3pt(Q1, Q2, Q3, dim, status));
}

AG_SPLINE *ag_bs_circle_crn(const double *c, double r, const double *N, int dim,
                            int *status) {
  *status = 0;
  if (!(r > AG_CIRCLE_MIN_RADIUS)) {
    *status = 1;
    return nullptr;
  }
  if (dim != 2 && dim != 3) {
    *status = 4;
    return nullptr;
  }
  double n[3] = {0.0, 0.0, 1.0};
  if (dim == 3) {
    ag_v_copy(N, n, 3);
    if (!ag_v_unit(n, 3)) {
      *status = 2;
      return nullptr;
    }
  }
  // u across n in the plane of n's two largest components, v = n x u.
  int k = 0;
  for (int i = 1; i < 3; i++)
    if (fabs(n[i]) > fabs(n[k])) k = i;
  const int j = (k + 1) % 3;
  const double s = sqrt(n[j] * n[j] + n[k] * n[k]);
  double u[3] = {0.0, 0.0, 0.0}, v[3];
  u[k] = -n[j] / s;
  u[j] = n[k] / s;
  ag_v_cross(n, u, v);
  double C[3], Q1[3], Q2[3], Q3[3];
  lift3(c, dim, C);
  ag_v_add_s(C, r, v, Q1, 3);
  ag_v_add_s(C, r, u, Q2, 3);
  ag_v_sub_s(C, r, u, Q3, 3);
  AG_SPLINE *bs = ag_bs_arc_3pt(Q1, Q2, Q3, dim, status);
  if (*status) *status = 3;
  return bs;
}

AG_CURVE *ag_crv_circle_crn(const double *c, double r, const double *N, int dim,
                            int *status) {
  return circle_curve(ag_bs_circle_crn(c, r, N, dim, status));
}

AG_SPLINE *ag_bs_arc_cse(const double *c, const double *S, const double *E, const double *N,
                         int dim, int *status) {
  *status = 0;
  if (dim != 2 && dim != 3) {
    *status = 1;
    return nullptr;
  }
  double C[3], s[3], e[3], n[3] = {0.0, 0.0, 1.0};
  lift3(c, dim, C);
  lift3(S, dim, s);
  lift3(E, dim, e);
  ag_v_sub(s, C, s, 3);
  ag_v_sub(e, C, e, 3);
  const double r = ag_v_len(s, 3);
  if (r < AG_CIRCLE_MIN_RADIUS) {
    *status = 2;
    return nullptr;
  }
  // An end off the circle only gives the direction.
  if (fabs(ag_v_len2(e, 3) - r * r) > AG_CRV_PT_TOL2) {
    const double le = ag_v_len(e, 3);
    if (le > 0.0) ag_v_scale(r / le, e, e, 3);
  }
  if (dim == 3 && N) ag_v_copy(N, n, 3);
  double x[3], M[3], mid[3], P0[3], P2[3];
  ag_v_cross(s, e, x);
  const double d = ag_v_dot(x, n, 3);
  ag_v_mid(s, e, M, 3);
  if (ag_v_len(M, 3) / r >= 0.01) {
    ag_v_unit(M, 3);
    ag_v_scale(d > 0.0 ? r : -r, M, mid, 3);
  } else if (d > 0.0) {
    ag_v_cross(n, s, mid);
  } else {
    ag_v_cross(s, n, mid);
  }
  ag_v_add(C, mid, mid, 3);
  ag_v_add(C, s, P0, 3);
  ag_v_add(C, e, P2, 3);
  return ag_bs_circle_bld(P0, mid, P2, dim, status);
}

AG_SPLINE *ag_bs_arc(const double *c, const double *N, double r, const double *X, double a0,
                     double a1, int dim) {
  if ((dim != 2 && dim != 3) || !(r >= AG_CIRCLE_MIN_RADIUS)) return nullptr;
  const double alpha = AG_CIRCLE_MIN_RADIUS / r, two_pi = 2.0 * AG_PI;
  double delta = a1 - a0;
  int form = 0;
  if (dim == 3 ? delta < alpha : fabs(delta) < alpha) return nullptr;
  if (fabs(delta) > two_pi - alpha) {
    delta = delta < 0.0 ? -two_pi : two_pi;
    form = 1;
  }
  double C[3], x[3], y[3] = {0.0, 0.0, 0.0}, v[3];
  lift3(c, dim, C);
  lift3(X, dim, v);
  ag_v_sub(v, C, v, 3);
  if (dim == 2) {
    ag_v_copy(v, x, 3);
    if (!ag_v_unit(x, 3)) return nullptr;
    ag_v_set3(y, -x[1], x[0], 0.0);
  } else {
    if (!N) return nullptr;
    ag_v_cross(N, v, y);
    if (!ag_v_unit(y, 3)) return nullptr;
    ag_v_cross(y, N, x);
    if (!ag_v_unit(x, 3)) return nullptr;
  }
  const double sweep = fabs(delta), half_pi = AG_PI / 2.0;
  ArcPieces a;
  a.k = sweep < half_pi + alpha ? 1 : sweep < AG_PI + alpha ? 2 : sweep < 3.0 * half_pi + alpha ? 3 : 4;
  const double step = delta / a.k, w = cos(step / 2.0);
  for (int i = 0; i <= a.k; i++) {
    const double angle = a0 + i * step;
    ag_v_add_comb(C, r * cos(angle), x, r * sin(angle), y, a.E[i], 3);
    ag_v_chop(a.E[i], a.E[i], 3);
  }
  if (form) ag_v_copy(a.E[0], a.E[a.k], 3);
  for (int i = 0; i < a.k; i++) {
    ag_v_mid(a.E[i], a.E[i + 1], v, 3);
    ag_v_sub(v, C, v, 3);
    ag_v_unit(v, 3);
    ag_v_add_s(C, r / w, v, a.D[i], 3);
    ag_v_chop(a.D[i], a.D[i], 3);
    a.w[i] = w;
  }
  AG_SPLINE *bs = arc_spline(a, dim, form);
  if (bs) bs->form = ag_crv_form(bs, AG_BS_KNOT_TOL, AG_BS_POINT_TOL);
  return bs;
}

AG_SPLINE *ag_bs_arc_simple(const double *c, double r, const double *X, double a0, double a1) {
  return ag_bs_arc(c, nullptr, r, X, a0, a1, 2);
}

AG_SPLINE *ag_bs_arc_w(const double *c, const double *N, double r, const double *X, double a0,
                       double a1) {
  return ag_bs_arc(c, N, r, X, a0, a1, 3);
}
