/* ag_cnor.cpp: contact candidates of two analytic surfaces in closed form:
 * the pairs of points lying on one common normal line of both surfaces,
 * found from their generating elements (centres, axes, centre circles,
 * plane normals), computed once per run into the pair-class record and
 * handed to each patch pair inside its rectangles.  The general finder of
 * arbitrary surfaces is in ag_ssx_seeds.cpp. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag_sbx_grid.h"

/* Residual limits of the roots of the circle and cone conditions, and the
 * length below which a vector has no direction here. */
#define AG_CNOR_RES_TOL 1e-7
#define AG_CNOR_CONE_RES_TOL 1e-6
#define AG_CNOR_SHORT 1e-12
#define AG_CNOR_ON_TOL 1e-7
/* A candidate whose normals or chord miss a common line by more than this
 * is no common normal (the generous candidate sets of the cone pairs). */
#define AG_CNOR_LINE_TOL 1e-6
/* Room for the angles of a degree-6 trigonometric condition. */
#define AG_CNOR_MAX_ANGLES 32

/* ------------------------------------------------------------------------
 * Small vector and list helpers
 * ------------------------------------------------------------------------ */
static void ag_cnor_axpy(const double *P, double s, const double *d, double *out) {
  for (int i = 0; i < 3; i++) out[i] = P[i] + s * d[i];
}

/* Appends (a, b) to the lists; a failure sets the status. */
static void ag_cnor_add(AG_CP_LIST *la, AG_CP_LIST *lb, const double *a, const double *b,
                        int *status) {
  if (ag_cpl_add(la, a, 3) || ag_cpl_add(lb, b, 3)) *status = AG_SSX_NO_MEMORY;
}

/* The four pairs (P +- ra v, Q +- rb v), signs of P outer. */
static void ag_cnor_add4(AG_CP_LIST *la, AG_CP_LIST *lb, const double *P, double ra,
                         const double *Q, double rb, const double *v, int *status) {
  for (int i = 0; i < 4 && !*status; i++) {
    double a[3], b[3];
    ag_cnor_axpy(P, i < 2 ? ra : -ra, v, a);
    ag_cnor_axpy(Q, (i % 2) == 0 ? rb : -rb, v, b);
    ag_cnor_add(la, lb, a, b, status);
  }
}

/* The unit vector of a or the status. */
static int ag_cnor_unit(const double *a, double *u, int *status) {
  int err = 0;
  ag_v_unit_safe(a, u, 3, &err);
  if (err) *status = AG_SSX_NO_MEMORY + 1;
  return !err;
}

/* The foot of X on the line P + t D (D unit). */
static void ag_cnor_foot(const double *X, const double *P, const double *D, double *F) {
  double w[3];
  ag_v_sub(X, P, w, 3);
  ag_cnor_axpy(P, ag_v_dot(w, D, 3), D, F);
}

/* The cone's apex O, unit axis A (from P1 to P2), k (apex to P2) and the
 * sine and cosine of its half-angle. */
struct AG_CNOR_CONE {
  double O[3], A[3], k, r2, sin_a, cos_a;
};
static void ag_cnor_cone(const AG_CNE_DATA *c, AG_CNOR_CONE *out) {
  ag_v_copy(c->axis, out->A, 3);
  if (c->r1 >= ag_mach_eps) {
    out->k = c->height * c->r2 / (c->r2 - c->r1);
    ag_cnor_axpy(c->C2, -out->k, out->A, out->O);
  } else {
    ag_v_copy(c->C1, out->O, 3);
    out->k = c->height;
  }
  out->r2 = c->r2;
  const double l = sqrt(c->r2 * c->r2 + out->k * out->k);
  out->sin_a = c->r2 / l;
  out->cos_a = out->k / l;
}

/* ------------------------------------------------------------------------
 * Trigonometric polynomials p(c) + s q(c), c = cos t, s = sin t
 * ------------------------------------------------------------------------ */
#define AG_CNOR_TP_N 9
struct AG_CNOR_TP {
  double p[AG_CNOR_TP_N], q[AG_CNOR_TP_N];
};
static AG_CNOR_TP ag_tp_const(double a) {
  AG_CNOR_TP t;
  memset(&t, 0, sizeof(t));
  t.p[0] = a;
  return t;
}
/* a0 + ac c + as s. */
static AG_CNOR_TP ag_tp_lin(double a0, double ac, double as) {
  AG_CNOR_TP t = ag_tp_const(a0);
  t.p[1] = ac;
  t.q[0] = as;
  return t;
}
static AG_CNOR_TP ag_tp_add(const AG_CNOR_TP &a, const AG_CNOR_TP &b, double sb) {
  AG_CNOR_TP t;
  for (int i = 0; i < AG_CNOR_TP_N; i++) {
    t.p[i] = a.p[i] + sb * b.p[i];
    t.q[i] = a.q[i] + sb * b.q[i];
  }
  return t;
}
/* The product, with s^2 = 1 - c^2; terms past the room are dropped (the
 * callers stay within degree 8). */
static AG_CNOR_TP ag_tp_mul(const AG_CNOR_TP &a, const AG_CNOR_TP &b) {
  AG_CNOR_TP t = ag_tp_const(0);
  for (int i = 0; i < AG_CNOR_TP_N; i++)
    for (int j = 0; i + j < AG_CNOR_TP_N; j++) {
      t.p[i + j] += a.p[i] * b.p[j];
      t.q[i + j] += a.p[i] * b.q[j] + a.q[i] * b.p[j];
      const double qq = a.q[i] * b.q[j];
      t.p[i + j] += qq;
      if (i + j + 2 < AG_CNOR_TP_N) t.p[i + j + 2] -= qq;
    }
  return t;
}
/* A 3-vector of trigonometric polynomials. */
struct AG_CNOR_TV {
  AG_CNOR_TP x[3];
};
/* P + c U + s V. */
static AG_CNOR_TV ag_tv_circle(const double *P, const double *U, const double *V) {
  AG_CNOR_TV v;
  for (int i = 0; i < 3; i++) v.x[i] = ag_tp_lin(P[i], U[i], V[i]);
  return v;
}
static AG_CNOR_TP ag_tv_dot(const AG_CNOR_TV &a, const AG_CNOR_TV &b) {
  AG_CNOR_TP t = ag_tp_const(0);
  for (int i = 0; i < 3; i++) t = ag_tp_add(t, ag_tp_mul(a.x[i], b.x[i]), 1.0);
  return t;
}
static AG_CNOR_TP ag_tv_dot_c(const AG_CNOR_TV &a, const double *b) {
  AG_CNOR_TP t = ag_tp_const(0);
  for (int i = 0; i < 3; i++) t = ag_tp_add(t, a.x[i], b[i]);
  return t;
}
/* The angles where p + s q or p - s q vanishes (ag_xss_tang_pt), the
 * count; -1 when the condition vanishes everywhere. */
static int ag_tp_roots(const AG_CNOR_TP &t, double *angles) {
  int np = AG_CNOR_TP_N - 1, nq = AG_CNOR_TP_N - 1;
  while (np > 0 && t.p[np] == 0.0) np--;
  while (nq > 0 && t.q[nq] == 0.0) nq--;
  return ag_xss_tang_pt(t.p, np, t.q, nq, angles);
}

/* ------------------------------------------------------------------------
 * Pair workers
 * ------------------------------------------------------------------------ */
#define AG_CNOR_DATA(T, var, srf)                 \
  const T *var = (const T *)ag_srf_type_data(srf, status); \
  if (!var) {                                     \
    if (!*status) *status = 1;                    \
    return;                                       \
  }

void ag_cnor_sph_pln(AG_SURFACE *sph, AG_SURFACE *pln, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_SPH_DATA, s, sph);
  AG_CNOR_DATA(AG_PLN_DATA, p, pln);
  double w[3], F[3], a[3];
  ag_v_sub(p->origin, s->centre, w, 3);
  ag_cnor_axpy(s->centre, ag_v_dot(w, p->normal, 3), p->normal, F);
  for (int sg = 1; sg >= -1 && !*status; sg -= 2) {
    ag_cnor_axpy(s->centre, sg * s->radius, p->normal, a);
    ag_cnor_add(la, lb, a, F, status);
  }
}

void ag_cnor_sph_sph(AG_SURFACE *sa, AG_SURFACE *sb, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_SPH_DATA, a, sa);
  AG_CNOR_DATA(AG_SPH_DATA, b, sb);
  double d[3], w[3];
  ag_v_sub(a->centre, b->centre, d, 3);
  if (ag_v_len(d, 3) < AG_XSS_TOL || !ag_cnor_unit(d, w, status)) return;
  ag_cnor_add4(la, lb, a->centre, a->radius, b->centre, b->radius, w, status);
}

void ag_cnor_sph_cyl(AG_SURFACE *sph, AG_SURFACE *cyl, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_SPH_DATA, s, sph);
  AG_CNOR_DATA(AG_CYL_DATA, c, cyl);
  double F[3], d[3], w[3];
  ag_cnor_foot(s->centre, c->C0, c->axis, F);
  ag_v_sub(s->centre, F, d, 3);
  if (ag_v_len(d, 3) < AG_XSS_TOL || !ag_cnor_unit(d, w, status)) return;
  ag_cnor_add4(la, lb, s->centre, s->radius, F, c->radius, w, status);
}

void ag_cnor_cyl_cyl(AG_SURFACE *ca, AG_SURFACE *cb, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_CYL_DATA, a, ca);
  AG_CNOR_DATA(AG_CYL_DATA, b, cb);
  const double c = ag_v_dot(a->axis, b->axis, 3);
  if (fabs(1.0 - c * c) < AG_SSX_PAR_TOL) return;
  double d[3], FA[3], FB[3], e[3], n[3], x[3];
  ag_v_sub(b->C0, a->C0, d, 3);
  const double s = (ag_v_dot(d, a->axis, 3) - ag_v_dot(d, b->axis, 3) * c) / (1.0 - c * c);
  const double t = c * s - ag_v_dot(d, b->axis, 3);
  ag_cnor_axpy(a->C0, s, a->axis, FA);
  ag_cnor_axpy(b->C0, t, b->axis, FB);
  ag_v_sub(FA, FB, e, 3);
  if (fabs(ag_v_dot(e, a->axis, 3)) >= AG_CNOR_RES_TOL ||
      fabs(ag_v_dot(e, b->axis, 3)) >= AG_CNOR_RES_TOL)
    return;
  ag_v_cross(a->axis, b->axis, x);
  if (!ag_cnor_unit(x, n, status)) return;
  ag_cnor_add4(la, lb, FA, a->radius, FB, b->radius, n, status);
}

/* The two centre-circle points of the torus in the direction w (across
 * the axis) from its centre; 0 when w has no such part. */
static int ag_cnor_tor_pts(const AG_TOR_DATA *t, const double *w0, double Q[2][3]) {
  double w[3];
  ag_cnor_axpy(w0, -ag_v_dot(w0, t->axis, 3), t->axis, w);
  const double L = ag_v_len(w, 3);
  if (L < AG_CNOR_SHORT) return 0;
  ag_cnor_axpy(t->centre, t->R / L, w, Q[0]);
  ag_cnor_axpy(t->centre, -t->R / L, w, Q[1]);
  return 1;
}

void ag_cnor_tor_pln(AG_SURFACE *tor, AG_SURFACE *pln, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_TOR_DATA, t, tor);
  AG_CNOR_DATA(AG_PLN_DATA, p, pln);
  double Q[2][3];
  if (!ag_cnor_tor_pts(t, p->normal, Q)) return;
  for (int i = 0; i < 2 && !*status; i++) {
    double d[3], F[3], a[3];
    ag_v_sub(Q[i], p->origin, d, 3);
    ag_cnor_axpy(Q[i], -ag_v_dot(d, p->normal, 3), p->normal, F);
    for (int sg = 1; sg >= -1 && !*status; sg -= 2) {
      ag_cnor_axpy(Q[i], sg * t->r, p->normal, a);
      ag_cnor_add(la, lb, a, F, status);
    }
  }
}

void ag_cnor_tor_sph(AG_SURFACE *tor, AG_SURFACE *sph, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_TOR_DATA, t, tor);
  AG_CNOR_DATA(AG_SPH_DATA, s, sph);
  double w[3], Q[2][3];
  ag_v_sub(s->centre, t->centre, w, 3);
  if (!ag_cnor_tor_pts(t, w, Q)) return;
  for (int i = 0; i < 2 && !*status; i++) {
    double d[3], u[3];
    ag_v_sub(Q[i], s->centre, d, 3);
    if (!ag_cnor_unit(d, u, status)) return;
    ag_cnor_add4(la, lb, Q[i], t->r, s->centre, s->radius, u, status);
  }
}

/* The pairs of a centre-circle point Q (radius r about it) on the common
 * normal through the foot F on the other element (radius rf): v from F
 * to Q, or away from the torus centre M when Q lies on the element. */
static void ag_cnor_tor_foot_pairs(const double *Q, double r, const double *F, double rf,
                                   const double *M, AG_CP_LIST *la, AG_CP_LIST *lb,
                                   int *status) {
  double v[3], u[3];
  ag_v_sub(Q, F, v, 3);
  if (ag_v_len(v, 3) <= AG_XSS_TOL) ag_v_sub(Q, M, v, 3);
  if (!ag_cnor_unit(v, u, status)) return;
  ag_cnor_add4(la, lb, Q, r, F, rf, u, status);
}

void ag_cnor_tor_cyl(AG_SURFACE *tor, AG_SURFACE *cyl, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_TOR_DATA, t, tor);
  AG_CNOR_DATA(AG_CYL_DATA, c, cyl);
  double ax[3], e1[3], e2[3], w[3];
  ag_v_frame(t->axis, ax, e1, e2);
  ag_v_sub(c->C0, t->centre, w, 3);
  const double *D = c->axis, R = t->R;
  const double a = ag_v_dot(e1, D, 3), b = ag_v_dot(e2, D, 3), g = ag_v_dot(w, D, 3);
  const double p[3] = {R * a * b, g * b - ag_v_dot(w, e2, 3), -2.0 * R * a * b};
  const double q[2] = {ag_v_dot(w, e1, 3) - g * a, R * (a * a - b * b)};
  double ang[AG_CNOR_MAX_ANGLES];
  const int n = ag_xss_tang_pt(p, 2, q, 1, ang);
  for (int i = 0; i < n && !*status; i++) {
    double Q[3], T[3], F[3], d[3];
    for (int k = 0; k < 3; k++) {
      Q[k] = t->centre[k] + R * (cos(ang[i]) * e1[k] + sin(ang[i]) * e2[k]);
      T[k] = -sin(ang[i]) * e1[k] + cos(ang[i]) * e2[k];
    }
    ag_cnor_foot(Q, c->C0, D, F);
    ag_v_sub(Q, F, d, 3);
    if (fabs(ag_v_dot(d, T, 3)) >= AG_CNOR_RES_TOL || fabs(ag_v_dot(d, D, 3)) >= AG_CNOR_RES_TOL)
      continue;
    ag_cnor_tor_foot_pairs(Q, t->r, F, c->radius, t->centre, la, lb, status);
  }
}

void ag_cnor_tor_tor(AG_SURFACE *ta, AG_SURFACE *tb, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_TOR_DATA, a, ta);
  AG_CNOR_DATA(AG_TOR_DATA, b, tb);
  // Circle B at angle t: QB = CB + RB (c f1 + s f2), tangent TB.  For a
  // given QB the points of circle A nearest and farthest lie along w, QB's
  // offset from CA across A's axis; the common perpendicular also needs
  // (QA - QB) . TB = 0, i.e. ((CA - CB) . TB) |w| = -+ RA (w . TB), which
  // squared is a trigonometric condition of degree 4 in t.
  double ax[3], f1[3], f2[3], U[3], V[3], W0[3], zero[3] = {0, 0, 0};
  ag_v_frame(b->axis, ax, f1, f2);
  ag_v_scale(b->R, f1, U, 3);
  ag_v_scale(b->R, f2, V, 3);
  ag_v_sub(b->centre, a->centre, W0, 3);
  AG_CNOR_TV off = ag_tv_circle(W0, U, V);  // QB - CA
  AG_CNOR_TP along = ag_tv_dot_c(off, a->axis);
  AG_CNOR_TV w;
  for (int k = 0; k < 3; k++) w.x[k] = ag_tp_add(off.x[k], along, -a->axis[k]);
  double mf1[3];
  ag_v_scale(-1.0, f1, mf1, 3);
  AG_CNOR_TV T = ag_tv_circle(zero, f2, mf1);  // -s f1 + c f2
  double d0[3];
  ag_v_sub(a->centre, b->centre, d0, 3);
  const AG_CNOR_TP dT = ag_tv_dot_c(T, d0), wT = ag_tv_dot(w, T), ww = ag_tv_dot(w, w);
  const AG_CNOR_TP E = ag_tp_add(ag_tp_mul(ag_tp_mul(dT, dT), ww),
                                 ag_tp_mul(wT, wT), -a->R * a->R);
  double ang[AG_CNOR_MAX_ANGLES];
  const int n = ag_tp_roots(E, ang);
  double last = -10.0;
  for (int i = 0; i < n && !*status; i++) {
    if (ang[i] - last < AG_SSX_PAR_TOL) continue;
    last = ang[i];
    const double c = cos(ang[i]), s = sin(ang[i]);
    double QB[3], TB[3], wv[3];
    for (int k = 0; k < 3; k++) {
      QB[k] = b->centre[k] + c * U[k] + s * V[k];
      TB[k] = -s * f1[k] + c * f2[k];
    }
    ag_v_sub(QB, a->centre, wv, 3);
    ag_cnor_axpy(wv, -ag_v_dot(wv, a->axis, 3), a->axis, wv);
    const double L = ag_v_len(wv, 3);
    if (L < AG_CNOR_SHORT) continue;
    for (int sg = 1; sg >= -1 && !*status; sg -= 2) {
      double QA[3], TA[3], rA[3], v[3], u[3];
      ag_cnor_axpy(a->centre, sg * a->R / L, wv, QA);
      ag_v_sub(QA, a->centre, rA, 3);
      ag_v_cross(a->axis, rA, TA);
      ag_v_scale(1.0 / a->R, TA, TA, 3);
      ag_v_sub(QA, QB, v, 3);
      if (fabs(ag_v_dot(v, TA, 3)) >= AG_CNOR_RES_TOL || fabs(ag_v_dot(v, TB, 3)) >= AG_CNOR_RES_TOL)
        continue;
      if (ag_v_len(v, 3) <= AG_XSS_TOL) {
        double ca[3], cb[3], x1[3], x2[3];
        ag_v_sub(a->centre, QA, ca, 3);
        ag_v_sub(b->centre, QB, cb, 3);
        ag_v_cross(ca, a->axis, x1);
        ag_v_cross(cb, b->axis, x2);
        ag_v_cross(x1, x2, v);
        if (ag_v_len(v, 3) <= AG_XSS_TOL) continue;
      }
      if (!ag_cnor_unit(v, u, status)) return;
      ag_cnor_add4(la, lb, QA, a->r, QB, b->r, u, status);
    }
  }
}

/* The foot of X on the generator of the cone in X's meridian plane on
 * side sg, and that generator's unit direction; 0 when X lies on the
 * axis. */
static int ag_cnor_cone_foot(const AG_CNOR_CONE *k, const double *X, int sg, double *F,
                             double *g) {
  double x[3], h[3];
  ag_v_sub(X, k->O, x, 3);
  const double z = ag_v_dot(x, k->A, 3);
  ag_cnor_axpy(x, -z, k->A, h);
  const double rho = ag_v_len(h, 3);
  if (rho < AG_CNOR_SHORT) return 0;
  for (int i = 0; i < 3; i++) g[i] = k->cos_a * k->A[i] + sg * k->sin_a * h[i] / rho;
  ag_cnor_axpy(k->O, ag_v_dot(x, g, 3), g, F);
  return 1;
}

void ag_cnor_tor_cne(AG_SURFACE *tor, AG_SURFACE *cne, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_TOR_DATA, t, tor);
  AG_CNOR_DATA(AG_CNE_DATA, c, cne);
  AG_CNOR_CONE k;
  ag_cnor_cone(c, &k);
  // QA(t) on the centre circle; the cone's normals through QA meet its
  // generators g in QA's meridian plane at the feet F = O + (X . g) g,
  // X = QA - O.  The condition (QA - F) . TA = 0 reads, with z = X . A,
  // h = X - z A and rho = |h|: rho L = +- sin cos (z (h . T) + rho^2 (A . T))
  // for L = X . T - z cos^2 (A . T) - sin^2 (h . T); squared, degree 6.
  double ax[3], e1[3], e2[3], U[3], V[3], X0[3], zero[3] = {0, 0, 0};
  ag_v_frame(t->axis, ax, e1, e2);
  ag_v_scale(t->R, e1, U, 3);
  ag_v_scale(t->R, e2, V, 3);
  ag_v_sub(t->centre, k.O, X0, 3);
  const AG_CNOR_TV X = ag_tv_circle(X0, U, V);
  double me1[3];
  ag_v_scale(-1.0, e1, me1, 3);
  const AG_CNOR_TV T = ag_tv_circle(zero, e2, me1);
  const AG_CNOR_TP z = ag_tv_dot_c(X, k.A), XT = ag_tv_dot(X, T), AT = ag_tv_dot_c(T, k.A);
  const AG_CNOR_TP hT = ag_tp_add(XT, ag_tp_mul(z, AT), -1.0);
  const AG_CNOR_TP rho2 = ag_tp_add(ag_tv_dot(X, X), ag_tp_mul(z, z), -1.0);
  const double c2 = k.cos_a * k.cos_a, s2 = k.sin_a * k.sin_a, sc = k.sin_a * k.cos_a;
  const AG_CNOR_TP L = ag_tp_add(ag_tp_add(XT, ag_tp_mul(z, AT), -c2), hT, -s2);
  const AG_CNOR_TP Rt = ag_tp_add(ag_tp_mul(z, hT), ag_tp_mul(rho2, AT), 1.0);
  const AG_CNOR_TP E = ag_tp_add(ag_tp_mul(rho2, ag_tp_mul(L, L)), ag_tp_mul(Rt, Rt), -sc * sc);
  double ang[AG_CNOR_MAX_ANGLES];
  const int n = ag_tp_roots(E, ang);
  double last = -10.0;
  for (int i = 0; i < n && !*status; i++) {
    if (ang[i] - last < AG_SSX_PAR_TOL) continue;
    last = ang[i];
    double Q[3], Ta[3];
    for (int j = 0; j < 3; j++) {
      Q[j] = t->centre[j] + cos(ang[i]) * U[j] + sin(ang[i]) * V[j];
      Ta[j] = -sin(ang[i]) * e1[j] + cos(ang[i]) * e2[j];
    }
    for (int sg = 1; sg >= -1 && !*status; sg -= 2) {
      double F[3], g[3], d[3];
      if (!ag_cnor_cone_foot(&k, Q, sg, F, g)) continue;
      ag_v_sub(Q, F, d, 3);
      if (fabs(ag_v_dot(d, Ta, 3)) >= AG_CNOR_CONE_RES_TOL) continue;
      double v[3], u[3];
      if (ag_v_len(d, 3) > AG_XSS_TOL) {
        ag_v_copy(d, v, 3);
      } else {
        // Q on the cone: the cone's normal there, across the generator.
        double x[3];
        ag_v_sub(Q, k.O, x, 3);
        ag_cnor_axpy(x, -ag_v_dot(x, g, 3), g, v);
        if (ag_v_len(v, 3) <= AG_CNOR_SHORT) continue;
      }
      if (!ag_cnor_unit(v, u, status)) return;
      for (int sr = 1; sr >= -1 && !*status; sr -= 2) {
        double a[3];
        ag_cnor_axpy(Q, sr * t->r, u, a);
        ag_cnor_add(la, lb, a, F, status);
      }
    }
  }
}

void ag_cnor_sph_cne(AG_SURFACE *sph, AG_SURFACE *cne, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_SPH_DATA, s, sph);
  AG_CNOR_DATA(AG_CNE_DATA, c, cne);
  AG_CNOR_CONE k;
  ag_cnor_cone(c, &k);
  double x[3], F0[3], h[3];
  ag_v_sub(s->centre, k.O, x, 3);
  const double a = ag_v_dot(x, k.A, 3);
  ag_cnor_axpy(k.O, a, k.A, F0);
  ag_v_sub(s->centre, F0, h, 3);
  const double d = ag_v_len(h, 3);
  if (d < AG_XSS_TOL) return;
  const double sigma = sqrt(k.r2 * k.r2 + k.k * k.k);
  for (int gen = 0; gen < 2 && !*status; gen++) {
    const double tg = gen == 0 ? a + d * k.r2 / k.k : a - d * k.r2 / k.k;
    double F[3], w[3], u[3], b[3], p[3];
    ag_cnor_axpy(k.O, tg, k.A, F);
    ag_v_sub(s->centre, F, w, 3);
    if (!ag_cnor_unit(w, u, status)) return;
    const double rho = (k.r2 / sigma) * tg;
    ag_cnor_axpy(F, gen == 0 ? rho : -rho, u, b);
    for (int sg = 1; sg >= -1 && !*status; sg -= 2) {
      ag_cnor_axpy(s->centre, sg * s->radius, u, p);
      ag_cnor_add(la, lb, p, b, status);
    }
  }
}

int ag_cnor_cyl_dirs(const double *D, double dirs[4][3], double sin_a) {
  double ax[3], e1[3], e2[3];
  ag_v_frame(D, ax, e1, e2);
  const double a = e1[2], b = e2[2], n = a * a + b * b;
  if (n < 10.0 * ag_mach_eps) return 0;
  const double q = sqrt(fabs(n - sin_a * sin_a));
  int m = 0;
  for (int sg = 1; sg >= -1; sg -= 2) {
    const double s = sg * sin_a;
    // x e1 + y e2 with x a + y b = s and x^2 + y^2 = 1.
    for (int i = 0; i < 3; i++) {
      dirs[m][i] = ((a * s + b * q) * e1[i] + (b * s - a * q) * e2[i]) / n;
      dirs[m + 1][i] = ((a * s - b * q) * e1[i] + (b * s + a * q) * e2[i]) / n;
    }
    m += 2;
  }
  return 4;
}

int ag_cnor_axis_roots(const double *P, const double *V, double c, double X[2][3]) {
  // c^2 ((P_h + t V_h) . V_h)^2 - V_z^2 |P_h + t V_h|^2 = 0, a quadratic.
  const double pv = P[0] * V[0] + P[1] * V[1], vv = V[0] * V[0] + V[1] * V[1];
  const double pp = P[0] * P[0] + P[1] * P[1], vz2 = V[2] * V[2], c2 = c * c;
  const double A = c2 * vv * vv - vz2 * vv, B = 2.0 * (c2 * pv * vv - vz2 * pv),
               C = c2 * pv * pv - vz2 * pp;
  double t[2];
  int n = 0;
  if (fabs(A) < AG_CNOR_SHORT) {
    if (fabs(B) < AG_CNOR_SHORT) return 0;
    t[n++] = -C / B;
  } else {
    const double disc = B * B - 4.0 * A * C;
    if (disc < -1e-8) return 0;
    if (disc <= 1e-8) {
      t[n++] = -B / (2.0 * A);
    } else {
      const double r = sqrt(disc);
      t[n++] = (-B - r) / (2.0 * A);
      t[n++] = (-B + r) / (2.0 * A);
    }
  }
  for (int i = 0; i < n; i++) ag_cnor_axpy(P, t[i], V, X[i]);
  return n;
}

/* x with x0 c0 + x1 c1 + x2 c2 = r: 1; 0 when the columns are (nearly)
 * coplanar. */
static int ag_cnor_solve3(const double *c0, const double *c1, const double *c2, const double *r,
                          double *x) {
  double k[3];
  ag_v_cross(c1, c2, k);
  const double det = ag_v_dot(c0, k, 3);
  if (fabs(det) < AG_CNOR_SHORT) return 0;
  x[0] = ag_v_dot(r, k, 3) / det;
  ag_v_cross(r, c2, k);
  x[1] = ag_v_dot(c0, k, 3) / det;
  ag_v_cross(c1, r, k);
  x[2] = ag_v_dot(c0, k, 3) / det;
  return 1;
}

/* The cone's frame at its apex: e1, e2 across the axis, components below
 * the machine epsilon chopped. */
static void ag_cnor_cone_frame(AG_CNOR_CONE *k, double *e1, double *e2) {
  ag_v_chop(k->O, k->O, 3);
  ag_v_chop(k->A, k->A, 3);
  double ax[3];
  ag_v_frame(k->A, ax, e1, e2);
}

void ag_cnor_cyl_cne(AG_SURFACE *cyl, AG_SURFACE *cne, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_CYL_DATA, cy, cyl);
  AG_CNOR_DATA(AG_CNE_DATA, c, cne);
  AG_CNOR_CONE k;
  ag_cnor_cone(c, &k);
  double e1[3], e2[3];
  ag_cnor_cone_frame(&k, e1, e2);
  const double rc = cy->radius;
  double Df[3];
  Df[0] = ag_v_dot(cy->axis, e1, 3);
  Df[1] = ag_v_dot(cy->axis, e2, 3);
  Df[2] = ag_v_dot(cy->axis, k.A, 3);
  double dirs[4][3], d[4][3];
  if (ag_cnor_cyl_dirs(Df, dirs, k.sin_a) != 4) return;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 3; j++) d[i][j] = dirs[i][0] * e1[j] + dirs[i][1] * e2[j] + dirs[i][2] * k.A[j];
  // Each direction's common normal is the line along it meeting both
  // axes: P + t D + l d = O + s A.  (The cone-frame roots of
  // ag_cnor_axis_roots paired with every direction miss these lines where
  // the foot of the root is not the line's, so the lines are solved
  // directly.)
  for (int i = 0; i < 4 && !*status; i++) {
    double r[3], mA[3], x3[3], F[3], G[3], g[3], Fc[3];
    ag_v_sub(k.O, cy->C0, r, 3);
    ag_v_scale(-1.0, k.A, mA, 3);
    if (!ag_cnor_solve3(cy->axis, mA, d[i], r, x3)) continue;
    ag_cnor_axpy(cy->C0, x3[0], cy->axis, F);
    ag_cnor_axpy(k.O, x3[1], k.A, G);
    ag_v_sub(G, k.O, g, 3);
    ag_cnor_axpy(G, -ag_v_dot(g, d[i], 3), d[i], Fc);
    for (int sg = -1; sg <= 1 && !*status; sg += 2) {
      double a[3];
      ag_cnor_axpy(F, sg * rc, d[i], a);
      ag_cnor_add(la, lb, a, Fc, status);
    }
  }
}

void ag_cnor_cne_cne(AG_SURFACE *ca, AG_SURFACE *cb, AG_CP_LIST *la, AG_CP_LIST *lb,
                     int *status) {
  AG_CNOR_DATA(AG_CNE_DATA, ea, ca);
  AG_CNOR_DATA(AG_CNE_DATA, eb, cb);
  AG_CNOR_CONE a, b;
  ag_cnor_cone(ea, &a);
  ag_cnor_cone(eb, &b);
  // A normal of a cone is a line meeting its axis at the angle 90 degrees
  // less the half-angle (d . A = +- sin), and every such line is one.  The
  // directions meeting both cones' conditions are the crossings of two
  // circles on the unit sphere; each with the line meeting both axes.
  const double kab = ag_v_dot(a.A, b.A, 3);
  double x[3];
  ag_v_cross(a.A, b.A, x);
  const double x2 = ag_v_len2(x, 3);
  if (x2 < 10.0 * ag_mach_eps) return;
  for (int s1 = 1; s1 >= -1; s1 -= 2)
    for (int s2 = 1; s2 >= -1; s2 -= 2) {
      const double ra = s1 * a.sin_a, rb = s2 * b.sin_a;
      const double det = 1.0 - kab * kab;
      const double al = (ra - kab * rb) / det, be = (rb - kab * ra) / det;
      double m[3];
      for (int i = 0; i < 3; i++) m[i] = al * a.A[i] + be * b.A[i];
      const double rest = 1.0 - ag_v_len2(m, 3);
      if (rest < -1e-12) continue;
      const double ga = sqrt(fmax(0.0, rest) / x2);
      for (int sg = 1; sg >= (ga > 0 ? -1 : 1); sg -= 2) {
        double d[3];
        ag_cnor_axpy(m, sg * ga, x, d);
        // O_a + t A_a + l d = O_b + u A_b.
        double r[3], mb[3], x3[3];
        ag_v_sub(b.O, a.O, r, 3);
        ag_v_scale(-1.0, b.A, mb, 3);
        if (!ag_cnor_solve3(a.A, mb, d, r, x3)) continue;
        const double t = x3[0], u = x3[1];
        double Ga[3], Gb[3], Fa[3], Fb[3], wa[3], wb[3];
        ag_cnor_axpy(a.O, t, a.A, Ga);
        ag_cnor_axpy(b.O, u, b.A, Gb);
        ag_v_sub(Ga, a.O, wa, 3);
        ag_v_sub(Gb, b.O, wb, 3);
        ag_cnor_axpy(Ga, -ag_v_dot(wa, d, 3), d, Fa);
        ag_cnor_axpy(Gb, -ag_v_dot(wb, d, 3), d, Fb);
        ag_cnor_add(la, lb, Fa, Fb, status);
        if (*status) return;
      }
    }
}

/* ------------------------------------------------------------------------
 * Dispatch and hand-out
 * ------------------------------------------------------------------------ */
typedef void (*AG_CNOR_FN)(AG_SURFACE *, AG_SURFACE *, AG_CP_LIST *, AG_CP_LIST *, int *);

/* The pair table in its test order: (first type, second type, worker,
 * swapped). */
struct AG_CNOR_ROW {
  int a, b;
  AG_CNOR_FN fn;
  int swap;
};
static const AG_CNOR_ROW ag_cnor_table[] = {
    {AG_SRF_TORUS, AG_SRF_TORUS, ag_cnor_tor_tor, 0},
    {AG_SRF_TORUS, AG_SRF_CYLINDER, ag_cnor_tor_cyl, 0},
    {AG_SRF_CYLINDER, AG_SRF_TORUS, ag_cnor_tor_cyl, 1},
    {AG_SRF_TORUS, AG_SRF_CONE, ag_cnor_tor_cne, 0},
    {AG_SRF_CONE, AG_SRF_TORUS, ag_cnor_tor_cne, 1},
    {AG_SRF_TORUS, AG_SRF_SPHERE, ag_cnor_tor_sph, 0},
    {AG_SRF_SPHERE, AG_SRF_TORUS, ag_cnor_tor_sph, 1},
    {AG_SRF_TORUS, AG_SRF_PLANE, ag_cnor_tor_pln, 0},
    {AG_SRF_PLANE, AG_SRF_TORUS, ag_cnor_tor_pln, 1},
    {AG_SRF_SPHERE, AG_SRF_PLANE, ag_cnor_sph_pln, 0},
    {AG_SRF_PLANE, AG_SRF_SPHERE, ag_cnor_sph_pln, 1},
    {AG_SRF_TORUS, AG_SRF_PLNQUAD, ag_cnor_tor_pln, 0},
    {AG_SRF_PLNQUAD, AG_SRF_TORUS, ag_cnor_tor_pln, 1},
    {AG_SRF_SPHERE, AG_SRF_PLNQUAD, ag_cnor_sph_pln, 0},
    {AG_SRF_PLNQUAD, AG_SRF_SPHERE, ag_cnor_sph_pln, 1},
    {AG_SRF_SPHERE, AG_SRF_SPHERE, ag_cnor_sph_sph, 0},
    {AG_SRF_SPHERE, AG_SRF_CYLINDER, ag_cnor_sph_cyl, 0},
    {AG_SRF_CYLINDER, AG_SRF_CYLINDER, ag_cnor_cyl_cyl, 0},
    {AG_SRF_CYLINDER, AG_SRF_SPHERE, ag_cnor_sph_cyl, 1},
    {AG_SRF_SPHERE, AG_SRF_CONE, ag_cnor_sph_cne, 0},
    {AG_SRF_CONE, AG_SRF_SPHERE, ag_cnor_sph_cne, 1},
    {AG_SRF_CYLINDER, AG_SRF_CONE, ag_cnor_cyl_cne, 0},
    {AG_SRF_CONE, AG_SRF_CYLINDER, ag_cnor_cyl_cne, 1},
    {AG_SRF_CONE, AG_SRF_CONE, ag_cnor_cne_cne, 0},
};

/* 1 when the two surface points lie on one common normal: the normals
 * parallel and, apart from a touching point, the chord along them. */
static int ag_cnor_on_one_normal(const double *P, const double *Q, const double *NA,
                                 const double *NB) {
  double x[3], d[3];
  ag_v_cross(NA, NB, x);
  if (ag_v_len(x, 3) > AG_CNOR_LINE_TOL) return 0;
  ag_v_sub(Q, P, d, 3);
  ag_v_cross(d, NA, x);
  return ag_v_len(x, 3) <= AG_CNOR_LINE_TOL * fmax(1.0, ag_v_len(d, 3));
}

void ag_cnor_dispatch(AG_SSX_WORK *work, int *counter, int *status) {
  AG_SSX_PCLASS *pc = work ? ag_ssx_pair_class(work) : nullptr;
  if (!pc) {
    if (work) *status = AG_SSX_NO_MEMORY;
    return;
  }
  if (pc->mode != 0) return;
  pc->mode = 1;
  const int ta = ag_srf_type(work->srfA), tb = ag_srf_type(work->srfB);
  AG_CP_LIST *la = ag_bld_cpl(nullptr, nullptr, 0, 3), *lb = ag_bld_cpl(nullptr, nullptr, 0, 3);
  if (!la || !lb) {
    *status = AG_SSX_NO_MEMORY;
  } else {
    for (const AG_CNOR_ROW &r : ag_cnor_table) {
      if (r.a != ta || r.b != tb) continue;
      if (r.swap) r.fn(work->srfB, work->srfA, lb, la, status);
      else r.fn(work->srfA, work->srfB, la, lb, status);
      break;
    }
  }
  AG_CPOINT *p = la && !*status ? la->cp1 : nullptr, *q = lb ? lb->cp1 : nullptr;
  for (; p && q && !*status; p = p == la->cpn ? nullptr : p->next, q = q->next) {
    double P[3], Q[3], uvA[2], uvB[2], NA[3], NB[3];
    ag_v_copy(p->P, P, 3);
    ag_v_copy(q->P, Q, 3);
    int st = 0;
    if (!ag_pt_on_srf_uv2(work->srfA, P, &uvA[0], &uvA[1], AG_CNOR_ON_TOL, &st) || st ||
        !ag_pt_on_srf_uv2(work->srfB, Q, &uvB[0], &uvB[1], AG_CNOR_ON_TOL, &st) || st)
      continue;
    if (ag_eval_srf_nrm_d1(uvA[0], uvA[1], work->srfA, P, NA) < 0 ||
        ag_eval_srf_nrm_d1(uvB[0], uvB[1], work->srfB, Q, NB) < 0)
      continue;
    if (!ag_cnor_on_one_normal(P, Q, NA, NB)) continue;
    AG_SSX_PT *pt = ag_ssx_pt_add_to(pc);
    if (!pt) {
      *status = AG_SSX_NO_MEMORY;
      break;
    }
    pt->index = ++*counter;
    ag_v_copy(P, pt->P, 3);
    ag_v_copy(Q, pt->Q, 3);
    ag_v_copy(NA, pt->D1, 3);
    ag_v_copy(NB, pt->D2, 3);
    ag_v_copy(uvA, pt->uvA, 2);
    ag_v_copy(uvB, pt->uvB, 2);
    ag_v_copy(uvA, pt->uvA0, 2);
    ag_v_copy(uvB, pt->uvB0, 2);
    pt->same_dir = ag_v_dot(NA, NB, 3) > 0.0;
    pt->offset = ag_v_dist(P, Q, 3);
  }
  ag_db_cpl(&la);
  ag_db_cpl(&lb);
}

int ag_cnor_patch_pts(AG_SSX_WORK *work, AG_SBX_PAIR *pair, AG_SSX_PT **ring, int *counter,
                      int *status) {
  if (!work || !pair || !ring || !pair->owner) return 0;
  ag_cnor_dispatch(work, counter, status);
  if (*status || !work->pclass || !work->pclass->pts) return 0;
  double a[4], b[4];
  ag_sbx_bounds(pair->owner->corner, a);
  ag_sbx_bounds(pair->corner, b);
  int n = 0;
  AG_SSX_PT *c = work->pclass->pts;
  do {
    if (c->uvA[0] >= a[0] && c->uvA[0] <= a[1] && c->uvA[1] >= a[2] && c->uvA[1] <= a[3] &&
        c->uvB[0] >= b[0] && c->uvB[0] <= b[1] && c->uvB[1] >= b[2] && c->uvB[1] <= b[3]) {
      AG_SSX_PT *copy = ag_ssx_pt_append(ring);
      if (!copy || !ag_ssx_pt_copy(c, copy)) {
        *status = AG_SSX_NO_MEMORY;
        return n;
      }
      copy->tag = c->tag;
      n++;
    }
    c = c->next;
  } while (c != work->pclass->pts);
  return n;
}
