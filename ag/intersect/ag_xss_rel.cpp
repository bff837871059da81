/* ag_xss_rel.cpp: how two analytic surfaces meet, decided in closed form
 * from their cached records: not at all, in a touching point, in lines, in
 * a circle, in a curve the general engine must trace, or coincidently.
 * The classifiers allocate nothing and report no kernel errors; trimming
 * the answers to the patches is the solvers' business. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xss.h"

/* The widened tolerance of touching tests: a tight relative tolerance on
 * large radii, never below the kernel distance. */
static double widened(double k, double S) {
  // AG_XSS_TIGHT acts as a squared length here. A plane that sinks by g into a circle of radius R
  // cuts a chord whose square is about 8 R g, so with k = 8 and S = R the result is the depth at
  // which the squared chord reaches AG_XSS_TIGHT.
  const double t = S > 0.0 ? AG_XSS_TIGHT / (k * S) : AG_XSS_TOL;
  return t > AG_XSS_TOL ? t : AG_XSS_TOL;
}

// Finds the corners by walking the node links from node0, giving them in order round the net (00,
// 10, 11, 01), not row by row. A walk also ends where the chain does, so the step count is an
// upper bound.
void ag_srf_net_corners(const AG_SURFACE *srf, double P[4][3]) {
  const AG_SNODE *n00 = srf->node0, *n10 = n00, *n01 = n00;
  for (int i = 0; i < srf->nu + srf->mu - 1 && n10->unext; i++) n10 = n10->unext;
  for (int j = 0; j < srf->nv + srf->mv - 1 && n01->vnext; j++) n01 = n01->vnext;
  const AG_SNODE *n11 = n10;
  for (int j = 0; j < srf->nv + srf->mv - 1 && n11->vnext; j++) n11 = n11->vnext;
  const AG_SNODE *c[4] = {n00, n10, n11, n01};
  const int rat = srf->ratu || srf->ratv;
  for (int k = 0; k < 4; k++) {
    const double *Pw = c[k]->Pw;
    // Coordinates are divided by the weight when the surface is rational and neither flag is 1;
    // otherwise they are taken as they stand. A zero weight also leaves them undivided.
    const double w = rat && srf->ratu != 1 && srf->ratv != 1 ? Pw[3] : 1.0;
    for (int i = 0; i < 3; i++) P[k][i] = w != 0.0 ? Pw[i] / w : Pw[i];
  }
}

/* Lowest and highest signed height of the four corners over the plane. */
static void corner_span(double C[4][3], const double *O, const double *n, double *lo,
                        double *hi) {
  *lo = *hi = ag_v_dot_diff(C[0], O, n, 3);
  for (int k = 1; k < 4; k++) {
    const double d = ag_v_dot_diff(C[k], O, n, 3);
    if (d < *lo) *lo = d;
    if (d > *hi) *hi = d;
  }
}

// Returns 2 for coincident, 1 for a line, 0 for no meeting and -1 for failure. point and dir are
// written with 1 alone, dist in the near-parallel case alone. A -1 with status still 0 means the
// normals gave no usable direction.
int ag_pln_pln_rel(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol, double *point,
                   double *dir, double *dist, int *status) {
  int st = 0;
  if (status) *status = 0;
  const AG_PLN_DATA *a = (const AG_PLN_DATA *)ag_srf_type_data(srfA, &st);
  const AG_PLN_DATA *b = a ? (const AG_PLN_DATA *)ag_srf_type_data(srfB, &st) : nullptr;
  if (!a || !b) {
    if (status) *status = st ? st : 1;
    return -1;
  }
  double CA[4][3], CB[4][3], loA, hiA, loB, hiB;
  ag_srf_net_corners(srfA, CA);
  ag_srf_net_corners(srfB, CB);
  corner_span(CA, b->origin, b->normal, &loA, &hiA);
  corner_span(CB, a->origin, a->normal, &loB, &hiB);
  // The absolute value lets planes facing opposite ways count as parallel. The planes then
  // coincide if all eight corners lie within tol of the other plane; measuring both ways catches a
  // small patch beside a large, slightly tilted one.
  if (fabs(ag_v_dot(a->normal, b->normal, 3)) > AG_COS_HALF_DEG) {
    double d = fmax(fmax(fabs(loA), fabs(hiA)), fmax(fabs(loB), fabs(hiB)));
    if (dist) *dist = d;
    return d < tol ? 2 : 0;
  }
  // A product below zero means the corners lie strictly on both sides of the other plane. One such
  // patch is enough to go on, and the line returned is then that of the unbounded planes. A patch
  // that just touches with an edge gives zero and does not count as crossing.
  if (loA * hiA >= 0.0 && loB * hiB >= 0.0) return 0;
  double d[3], w[3];
  ag_v_cross(b->normal, a->normal, d);
  if (ag_v_len(d, 3) < ag_mach_eps10) return -1;
  ag_v_unit(d, 3);
  ag_v_cross(a->normal, d, w);
  const double den = ag_v_dot(b->normal, w, 3);
  if (fabs(den) < ag_mach_eps10) return -1;
  // w lies in plane A at right angles to the line, so one step k along it from A's origin reaches
  // plane B. For A: z = 0 and B: x = 3 with normals +z and +x, d is (0,-1,0), w is (1,0,0), k is 3
  // and the point (3,0,0).
  const double k = ag_v_dot_diff(b->origin, a->origin, b->normal, 3) / den;
  ag_v_add_s(a->origin, k, w, point, 3);
  ag_v_copy(d, dir, 3);
  return 1;
}

/* The foot of P on the line through O along the unit vector a. */
static void line_foot(const double *P, const double *O, const double *a, double *F) {
  ag_v_add_s(O, ag_v_dot_diff(P, O, a, 3), a, F, 3);
}

/* A line from P0 to P1 shifted by s e, direction dir. */
static void shifted_line(const double *P0, const double *P1, double s, const double *e,
                         const double *dir, double *start, double *end, double *d) {
  ag_v_add_s(P0, s, e, start, 3);
  ag_v_add_s(P1, s, e, end, 3);
  ag_v_copy(dir, d, 3);
}

/* The direction along unit a in which the intersection of the surfaces
 * with normals NA and NB runs: the sign of (NB x NA) . a. */
static double run_sign(const double *NA, const double *NB, const double *a) {
  double c[3];
  ag_v_cross(NB, NA, c);
  // Parallel normals give a zero product, which counts as forward.
  return ag_v_dot(c, a, 3) >= 0.0 ? 1.0 : -1.0;
}

/* Unit normal of a cylinder with the given sense at X. */
static void cyl_normal(const AG_CYL_DATA *c, const double *X, double *N) {
  // X must lie off the axis, since the radial vector from its foot is normalised before the sense
  // is applied.
  double F[3];
  line_foot(X, c->C0, c->axis, F);
  ag_v_sub(X, F, N, 3);
  ag_v_unit(N, 3);
  ag_v_scale((double)c->sense, N, N, 3);
}

/* A straight intersection line running parallel to the axis a between P0
 * and P1, oriented by the two cylinders' normals at its middle. */
static void oriented_line(const AG_CYL_DATA *a, const AG_CYL_DATA *b, const double *P0,
                          const double *P1, double *start, double *end, double *dir) {
  double M[3], NA[3], NB[3];
  ag_v_mid(P0, P1, M, 3);
  cyl_normal(a, M, NA);
  cyl_normal(b, M, NB);
  const double s = run_sign(NA, NB, a->axis);
  // P0 to P1 must follow +axis. The ends are exchanged together with the sign of dir, so dir still
  // points from start to end.
  ag_v_copy(s > 0 ? P0 : P1, start, 3);
  ag_v_copy(s > 0 ? P1 : P0, end, 3);
  ag_v_scale(s, a->axis, dir, 3);
}

// Returns 0 for no meeting, 1 for a curve to trace, 2 for a touching point in pt, 3 or 4 for one
// touching line in s1, e1, d1 (3 when the surface normals agree there, 4 when they oppose), 5 for
// two lines and 6 for coincidence. dist is set for parallel axes that overlap lengthwise.
int ag_cyl_cyl_rel(AG_SURFACE *, AG_SURFACE *, const AG_CYL_DATA *a, const AG_CYL_DATA *b,
                   double tol, double *s1, double *e1, double *d1, double *s2, double *e2,
                   double *d2, double *pt, double *dist) {
  const double rA = a->radius, rB = b->radius, hA = a->height, hB = b->height;
  double params[4];
  int parallel = 0, unique = 0;
  const double gap2 =
      ag_seg_seg_dist2(a->C0, a->axis, hA, b->C0, b->axis, hB, params, &parallel, &unique, 3);
  // Each wall point lies within its radius of its axis segment, so segments farther apart than
  // both radii plus tol rule out a meeting before any case is chosen.
  if (gap2 > (tol + rA + rB) * (tol + rA + rB)) return 0;
  const double t = widened(4.0, rA + rB);
  const double cosab = ag_v_dot(a->axis, b->axis, 3);
  // Taking near-parallel axes here also keeps the divisor 1 - cosab^2 of the skew case away from
  // zero.
  if (fabs(cosab) > 1.0 - ag_mach_eps_sqrt) {
    double sB0 = ag_v_dot_diff(b->C0, a->C0, a->axis, 3);
    double sB1 = ag_v_dot_diff(b->C1, a->C0, a->axis, 3);
    // With opposed axes B's ends project in reverse order, and the overlap below needs them
    // ascending.
    if (sB0 > sB1) {
      const double x = sB0;
      sB0 = sB1;
      sB1 = x;
    }
    if (sB1 < -tol || sB0 > hA + tol) return 0;
    // The stretch of A's axis beside which both cylinders exist: with hA = 10 and B reaching from
    // 4 to 15 it is 4 to 10. Lines found below are cut to it.
    const double lo = fmax(0.0, sB0), hi = fmin(sB1, hA);
    double PA0[3], PA1[3], PB0[3], PB1[3];
    ag_v_add_s(a->C0, lo, a->axis, PA0, 3);
    ag_v_add_s(a->C0, hi, a->axis, PA1, 3);
    line_foot(PA0, b->C0, b->axis, PB0);
    line_foot(PA1, b->C0, b->axis, PB1);
    // The axes are parallel within a tolerance, so their distance is averaged over the two ends of
    // the stretch.
    const double d = 0.5 * (ag_v_dist(PA0, PB0, 3) + ag_v_dist(PA1, PB1, 3));
    const double dr = fabs(rA - rB);
    if (dist) *dist = dr + d;
    if (dr + d < tol) return 6;
    if (dr - t > d) return 0;
    double e[3];
    ag_v_sub(PB0, PA0, e, 3);
    // Coaxial cylinders whose radii differ by more than tol but within the
    // widened tolerance: nested, with no side to touch on.
    if (!ag_v_unit_tol(e, e, 3, AG_XSS_TIGHT)) return 0;
    const int same = a->sense == b->sense;
    // Inner touching: the axis distance equals the difference of radii. The line lies toward B
    // when A is larger, else on the side away from B. With rA = 3, rB = 5, d = 2 it is at -3,
    // where B's wall also is (2 - 5).
    if (dr + t > d) {
      shifted_line(PA0, PA1, rA > rB ? rA : -rA, e, a->axis, s1, e1, d1);
      return same ? 3 : 4;
    }
    // Outer touching puts the outward normals against each other, so equal senses give 4 here but
    // 3 for inner touching.
    if (rA + rB - t <= d) {
      if (rA + rB + t <= d) return 0;
      shifted_line(PA0, PA1, rA, e, a->axis, s1, e1, d1);
      return same ? 4 : 3;
    }
    // x is the distance from A's axis, toward B, to the plane holding both lines, and h is their
    // offset to either side of it. For rA = rB = 5 and d = 6, x is 3 and h is 4. Rounding can push
    // h2 below zero near touching, hence the clamp.
    const double x = 0.5 * d + (rA * rA - rB * rB) / (2.0 * d);
    const double h2 = rA * rA - x * x, h = h2 > 0.0 ? sqrt(h2) : 0.0;
    double b3[3], Q0[3], Q1[3];
    ag_v_cross(e, a->axis, b3);
    // Each line is oriented by the normals it lies between, which makes
    // the two run opposite ways.
    ag_v_add_s(PA0, x, e, Q0, 3);
    ag_v_add_s(PA1, x, e, Q1, 3);
    double L0[3], L1[3];
    ag_v_add_s(Q0, h, b3, L0, 3);
    ag_v_add_s(Q1, h, b3, L1, 3);
    oriented_line(a, b, L0, L1, s1, e1, d1);
    ag_v_add_s(Q0, -h, b3, L0, 3);
    ag_v_add_s(Q1, -h, b3, L1, 3);
    oriented_line(a, b, L0, L1, s2, e2, d2);
    return 5;
  }
  double w0[3];
  ag_v_sub(a->C0, b->C0, w0, 3);
  const double dA = ag_v_dot(a->axis, w0, 3), eB = ag_v_dot(b->axis, w0, 3);
  const double den = 1.0 - cosab * cosab;
  // Parameters of the closest points of the two unbounded axes, from the condition that their
  // connection is perpendicular to both.
  const double sA = (cosab * eB - dA) / den, sB = (eB - cosab * dA) / den;
  // When a closest point falls beyond an end, the distance of the axes no longer decides the case,
  // so it goes to the tracer.
  if (sA <= -tol || sA >= hA + tol || sB <= -tol || sB >= hB + tol) return 1;
  double PA[3], PB[3];
  ag_v_add_s(a->C0, sA, a->axis, PA, 3);
  ag_v_add_s(b->C0, sB, b->axis, PB, 3);
  const double d = ag_v_dist(PA, PB, 3);
  if (rA + rB - t > d) return 1;
  if (rA + rB + t <= d) return 0;
  // The point on the common perpendicular at rA from A's axis: with rA = 5, rB = 3, d = 8 the
  // weights are 3/8 and 5/8.
  ag_v_comb(1.0 - rA / d, PA, rA / d, PB, pt, 3);
  return 2;
}

// Returns 2 when the circle is a parallel of the sphere, 3 when it is a meridian and 1 otherwise.
// s_ang is the sine of the angular tolerance, so 1 - s_ang^2 / 2 stands for its cosine. The
// surface argument is unused and callers here pass null.
int ag_sph_circ_kind(AG_SURFACE *, const AG_SPH_DATA *s, const double *centre,
                     const double *axis, double radius, double tol, double s_ang) {
  const double k = fabs(ag_v_dot(s->axis, axis, 3));
  // A parallel within the angular tolerance, and within tol of the
  // circle: a circle tilted from it rises and falls by its radius times
  // the sine of the tilt, which its parameter line would not follow.
  if (k > 1.0 - 0.5 * s_ang * s_ang && radius * sqrt(fmax(0.0, 1.0 - k * k)) < tol) return 2;
  if (k >= s_ang) return 1;
  // The circle's plane holds the sphere's axis: a meridian when it holds
  // both poles.
  double N[3], S[3];
  ag_v_add_s(s->centre, s->radius, s->axis, N, 3);
  ag_v_add_s(s->centre, -s->radius, s->axis, S, 3);
  if (fabs(ag_v_dot_diff(N, centre, axis, 3)) >= tol ||
      fabs(ag_v_dot_diff(S, centre, axis, 3)) >= tol)
    return 1;
  return 3;
}

// Returns 0 for nested spheres, 1 for separate ones, 2 or 3 for a touching point left in centre, 4
// for coincidence and 5 for a circle. axis, radius and the two kinds are written with 5 alone.
int ag_sph_sph_rel(AG_SURFACE *, AG_SURFACE *, const AG_SPH_DATA *a, const AG_SPH_DATA *b,
                   double tol, double *dist, double *centre, double *axis, double *radius,
                   int *kindA, int *kindB) {
  const double rA = a->radius, rB = b->radius;
  double v[3];
  ag_v_sub(b->centre, a->centre, v, 3);
  const double d = ag_v_len(v, 3);
  if (dist) *dist = fabs(rB - rA) + d;
  if (fabs(rB - rA) + d < tol) return 4;
  // Must come before the division by d: concentric spheres have no direction between centres, and
  // unequal radii keep them apart.
  if (d < tol) return 0;
  ag_v_scale(1.0 / d, v, v, 3);
  const double t = widened(4.0, rA + rB);
  if (fabs(rA - rB) - t > d) return 0;
  if (fabs(rA - rB) + t > d) {
    // Inner touching lies on A's far side from B's centre when A is the
    // smaller sphere.
    ag_v_add_s(a->centre, rA > rB ? rA : -rA, v, centre, 3);
    return 2;
  }
  if (rA + rB - t <= d) {
    if (rA + rB + t <= d) return 1;
    ag_v_add_s(a->centre, rA, v, centre, 3);
    return 3;
  }
  // al is the distance from A's centre to the circle's plane. For rA = 13, rB = 15, d = 14 it is
  // (196 - 56) / 28 = 5, and rho2 is 18 * 8 = 144, a radius of 12. The factored differences of
  // squares lose less to rounding when the factors are close.
  const double al = (d * d + (rA - rB) * (rA + rB)) / (2.0 * d);
  const double rho2 = (rA + al) * (rA - al);
  if (rho2 >= AG_XSS_TIGHT) {
    ag_v_add_s(a->centre, al, v, centre, 3);
    *radius = sqrt(rho2);
    // Makes the circle run along NB x NA, the same rule as run_sign. With equal senses that is a
    // right-handed turn about the direction from B to A.
    ag_v_scale(a->sense == b->sense ? -1.0 : 1.0, v, axis, 3);
    *kindA = ag_sph_circ_kind(nullptr, a, centre, axis, *radius, tol, AG_SIN_HALF_DEG);
    *kindB = ag_sph_circ_kind(nullptr, b, centre, axis, *radius, tol, AG_SIN_HALF_DEG);
    return 5;
  }
  ag_v_add_s(a->centre, rA, v, centre, 3);
  return d <= al ? 3 : 2;
}

// Returns 0 for a miss, 4 for touching, otherwise the kind from ag_sph_circ_kind. centre receives
// the foot of the sphere's centre on the plane in every case, radius just for a circle: R = 5 and
// h = 3 give 4.
int ag_sph_pln_rel(AG_SURFACE *, AG_SURFACE *, const AG_PLN_DATA *p, const AG_SPH_DATA *s,
                   double tol, double *centre, double *radius) {
  const double R = s->radius;
  const double h = ag_v_dot_diff(p->origin, s->centre, p->normal, 3);
  const double t = widened(8.0, R);
  ag_v_add_s(s->centre, h, p->normal, centre, 3);
  if (h < -(R + t) || h >= R + t) return 0;
  if (h < t - R || h >= R - t) return 4;
  *radius = sqrt(R * R - h * h);
  return ag_sph_circ_kind(nullptr, s, centre, p->normal, *radius, tol, AG_SIN_HALF_DEG);
}

// Returns 0 for no meeting, 1 for a curve to trace, 2 for a touching point in pt, 3 or 4 for a
// touching circle centred at c1 (equal or opposed senses), 5 for a circle at c1, 6 for one at c2
// and 7 for both.
int ag_sph_cyl_rel(AG_SURFACE *, AG_SURFACE *, const AG_CYL_DATA *c, const AG_SPH_DATA *s,
                   double tol, double *c1, double *c2, double *pt) {
  const double R = s->radius, r = c->radius, h = c->height;
  const double z = ag_v_dot_diff(s->centre, c->C0, c->axis, 3);
  double F[3];
  ag_v_add_s(c->C0, z, c->axis, F, 3);
  const double d = ag_v_dist(F, s->centre, 3);
  if (d > R + r + tol) return 0;
  if (d < tol) {
    if (fabs(R - r) < tol) {
      if (z < -tol || z > h + tol) return 0;
      ag_v_copy(F, c1, 3);
      return c->sense == s->sense ? 3 : 4;
    }
    if (r >= R) return 0;
    // On a common axis the circles lie w above and below the sphere's centre. R = 5, r = 3, z = 10
    // give w = 4 and circles at 14 and 6; c1 takes 14 when the senses agree and 6 otherwise.
    const double w = sqrt(R * R - r * r);
    const double z1 = c->sense == s->sense ? z + w : z - w;
    const double z2 = c->sense == s->sense ? z - w : z + w;
    const int in1 = z1 > -tol && z1 < h + tol, in2 = z2 > -tol && z2 < h + tol;
    // A centre is written just when its circle falls on the cylinder's height; the return code
    // tells the caller which ones to read.
    if (in1) ag_v_add_s(c->C0, z1, c->axis, c1, 3);
    if (in2) ag_v_add_s(c->C0, z2, c->axis, c2, 3);
    return in1 && in2 ? 7 : in1 ? 5 : in2 ? 6 : 0;
  }
  if (z >= -tol && z <= h + tol) {
    // Touching from outside (d = R + r) or from within (R + d = r). Both contacts lie at r from
    // the axis toward the sphere's centre, so one formula serves them.
    if (R + r - tol < d || fabs(R - r + d) < tol) {
      ag_v_comb(1.0 - r / d, F, r / d, s->centre, pt, 3);
      return 2;
    }
    return R + d >= r - tol ? 1 : 0;
  }
  const double zz = z > h ? z - h : z;
  // Beyond an end the nearest wall point is on the rim, r - d across and zz along. With R = 3, r =
  // 3, d = 1, z = -2 the squared distance is 8 against 9, so they meet. The sign of zz is lost in
  // squaring.
  return (R + tol) * (R + tol) >= (r - d) * (r - d) + zz * zz ? 1 : 0;
}

// Returns how many points the circle shares with the plane; pts needs room for six doubles.
// Parallel planes give 0 even if they coincide, so callers must treat that case first.
int ag_circ_pln_pts(const double *Q, const double *a, double r, const double *P,
                    const double *n, double stol, double tol, double *pts) {
  double w[3];
  ag_v_sub_s(n, ag_v_dot(a, n, 3), a, w, 3);
  const double lw = ag_v_len(w, 3);
  if (lw < stol) return 0;
  ag_v_scale(1.0 / lw, w, w, 3);
  // w is the part of n in the circle's plane, and s the signed distance along it from the centre
  // to the line where the planes meet. With r = 5 and s = 3 the points lie 4 to either side.
  const double s = ag_v_dot_diff(P, Q, n, 3) / ag_v_dot(w, n, 3);
  // The depth at which the chord has length tol, from chord^2 = 8 r g, with AG_XSS_TOL as floor.
  const double t = fmax(tol * tol / (8.0 * r), AG_XSS_TOL);
  if (r + t < fabs(s)) return 0;
  if (r - t >= fabs(s)) {
    double M[3], b[3];
    ag_v_add_s(Q, s, w, M, 3);
    ag_v_cross(a, w, b);
    const double hh = sqrt(r * r - s * s);
    // The first point is on the +(a x w) side. ag_cne_pln_rel relies on this order when it pairs
    // points of two circles and directs lines.
    ag_v_add_s(M, hh, b, pts, 3);
    ag_v_add_s(M, -hh, b, pts + 3, 3);
    return 2;
  }
  ag_v_add_s(Q, s > 0.0 ? r : -r, w, pts, 3);
  return 1;
}

// Places an end circle against the plane. Tilted circles get 3 wholly above, 4 touching from
// above, 5 crossing, 6 touching from below, 7 wholly below; parallel ones get 1 above, 2 below, 0
// in the plane. -1 means a centre within tol without a crossing.
int ag_cne_circ_pln_rel(const double *centre, const double *axis, double radius,
                        const double *P, const double *N, double tol, double s_ang,
                        double *pts) {
  const double d = ag_v_dot_diff(centre, P, N, 3);
  const int above = d > tol, below = d < -tol;
  if (fabs(ag_v_dot(axis, N, 3)) > 1.0 - 0.5 * s_ang * s_ang) return above ? 1 : below ? 2 : 0;
  const int k = ag_circ_pln_pts(centre, axis, radius, P, N, ag_mach_eps_sqrt, tol, pts);
  if (k == 2) return 5;
  if (k == 1) {
    // Fills both slots, so a touching point reads the same from either.
    ag_v_copy(pts, pts + 3, 3);
    return above ? 4 : below ? 6 : -1;
  }
  return above ? 3 : below ? 7 : -1;
}

// Returns 0 for a miss, 1 for an oblique section, 2 for a circle, 3 or 4 for one touching line
// (normals agreeing or opposed), 5 for two lines and -1 for a line without length. centre is meant
// for 1 and 2.
int ag_cyl_pln_rel(AG_SURFACE *, AG_SURFACE *, const AG_PLN_DATA *p, const AG_CYL_DATA *c,
                   double tol, double *s1, double *e1, double *d1, double *s2, double *e2,
                   double *d2, double *centre) {
  const double r = c->radius, h = c->height;
  const double *n = p->normal, *a = c->axis;
  const double d0 = ag_v_dot_diff(c->C0, p->origin, n, 3);
  const double d1v = ag_v_dot_diff(c->C1, p->origin, n, 3);
  if ((d0 > r + tol && d1v > r + tol) || (d0 < -(r + tol) && d1v < -(r + tol))) return 0;
  const double an = ag_v_dot(a, n, 3);
  // The second bound is the stricter one for radii below 1.
  if (fabs(an) <= ag_mach_eps_sqrt && fabs(an) <= ag_mach_eps_sqrt * r) {
    auto tangent = [&](double di) {
      const double g = fabs(r - fabs(di));
      // Compares the squared chord, about 8 r g: for r = 2 and an axis height of 1.99, g is 0.01
      // and the estimate 0.16, against 0.1596 exactly.
      return 8.0 * r * g < AG_XSS_TIGHT || g < AG_XSS_TOL;
    };
    if (tangent(d0) && tangent(d1v)) {
      const double q = d0 <= 0.0 ? r : -r;
      ag_v_add_s(c->C0, q, n, s1, 3);
      ag_v_add_s(c->C1, q, n, e1, 3);
      ag_v_sub(e1, s1, d1, 3);
      if (!ag_v_unit(d1, 3)) return -1;
      return (c->sense == 1) == (d0 < 0.0) ? 3 : 4;
    }
    double w[3], F0[3], F1[3];
    ag_v_cross(n, a, w);
    ag_v_add_s(c->C0, -d0, n, F0, 3);
    ag_v_add_s(c->C1, -d1v, n, F1, 3);
    const double q0 = r * r - d0 * d0, q1 = r * r - d1v * d1v;
    const double h0 = q0 > 0.0 ? sqrt(q0) : 0.0, h1 = q1 > 0.0 ? sqrt(q1) : 0.0;
    // The first line runs from the C0 end to the C1 end and the second back again, so they run
    // opposite ways; a sense of -1 reverses both.
    ag_v_add_s(F0, h0, w, s1, 3);
    ag_v_add_s(F1, h1, w, e1, 3);
    ag_v_add_s(F1, -h1, w, s2, 3);
    ag_v_add_s(F0, -h0, w, e2, 3);
    if (c->sense == -1) {
      ag_v_swap(s1, e1, 3);
      ag_v_swap(s2, e2, 3);
    }
    ag_v_sub(e1, s1, d1, 3);
    if (!ag_v_unit(d1, 3)) return -1;
    ag_v_neg(d1, d2, 3);
    return 5;
  }
  // an cannot be zero here, since zero passes both bounds of the parallel branch, which returns on
  // every path.
  const double t = -d0 / an;
  const int kind = fabs(an) <= 1.0 - ag_mach_eps_sqrt ? 1 : 2;
  if (t >= 0.0 && t <= h) {
    ag_v_add_s(c->C0, t, a, centre, 3);
    return kind;
  }
  if (t > h)
    ag_v_add_s(c->C1, -d1v, n, centre, 3);
  else
    ag_v_add_s(c->C0, -d0, n, centre, 3);
  double F[3];
  line_foot(centre, c->C0, a, F);
  return ag_v_dist(F, centre, 3) > r + tol ? 0 : kind;
}

/* A line from P to Q (from Q to P when exchange is set) with its unit
 * direction; 0 when it has no length. */
static int make_line(const double *P, const double *Q, int exchange, double *s, double *e,
                     double *d) {
  ag_v_copy(exchange ? Q : P, s, 3);
  ag_v_copy(exchange ? P : Q, e, 3);
  ag_v_sub(e, s, d, 3);
  return ag_v_unit(d, 3);
}

// Returns 0 for no meeting, 1, 3 or 4 for an ellipse, parabola or hyperbola, 2 for a circle, 5 or
// 6 for a touching line (normals agreeing or opposed), 7 for two lines, 8 for the apex, 9 for a
// touching point and -1 for an undecided case.
int ag_cne_pln_rel(AG_SURFACE *, AG_SURFACE *, const AG_PLN_DATA *p, const AG_CNE_DATA *c,
                   double tol, double *s1, double *e1, double *d1, double *s2, double *e2,
                   double *d2, double *pt) {
  if (c->r1 < tol && c->r2 < tol) return -1;
  // From here S is the end with the smaller radius, L the other, and a runs from S to L, so an
  // apex can occur at S alone. swap is kept because reversing the axis also reverses line
  // directions.
  const int swap = c->r2 <= c->r1;
  double S[3], L[3], a[3];
  ag_v_copy(swap ? c->C2 : c->C1, S, 3);
  ag_v_copy(swap ? c->C1 : c->C2, L, 3);
  ag_v_scale(swap ? -1.0 : 1.0, c->axis, a, 3);
  const double rS = swap ? c->r2 : c->r1, rL = swap ? c->r1 : c->r2, h = c->height;
  const double *n = p->normal;
  const double an = ag_v_dot(a, n, 3);
  const double dS = ag_v_dot_diff(S, p->origin, n, 3);
  const int plus = c->sense == 1;
  if (fabs(an) > AG_COS_HALF_DEG) {
    double t = -dS / an;
    if (t < -tol || t > h + tol) return 0;
    t = ag_clamp(t, 0.0, h);
    ag_v_add_s(S, t, a, pt, 3);
    if (t < tol && rS < tol) return 8;
    if (t <= h - tol) return 2;
    return rL < tol ? 8 : 2;
  }
  double PL[6], PS[6];
  const int cL = ag_cne_circ_pln_rel(L, a, rL, p->origin, n, tol, AG_SIN_HALF_DEG, PL);
  int cS;
  if (rS >= tol) {
    cS = ag_cne_circ_pln_rel(S, a, rS, p->origin, n, tol, AG_SIN_HALF_DEG, PS);
  } else if (fabs(dS) < tol) {
    ag_v_copy(S, pt, 3);
    // The plane passes through the apex. With the large end wholly on one side, the apex is all
    // they share.
    if (cL == 3 || cL == 7) return 8;
    if (cL == 4 || cL == 6) {
      if (!make_line(S, PL, swap, s1, e1, d1)) return -1;
      return (cL == 4) == plus ? 6 : 5;
    }
    if (cL == 5) {
      // Negating a flips a x w and so exchanges the two points in PL; ex therefore weighs the
      // sense against swap.
      const int ex = plus != !swap;
      if (!make_line(PL, S, ex, s1, e1, d1) || !make_line(S, PL + 3, ex, s2, e2, d2)) return -1;
      return 7;
    }
    return -1;
  } else {
    // An apex off the plane gets the code of a circle wholly on its side. PS stays unset, which is
    // harmless because it is read for codes 4 to 6 or when rS >= tol.
    cS = dS <= -tol ? 7 : 3;
  }
  if (cL < 3 || cL > 7 || cS < 3 || cS > 7) return -1;
  if ((cS == 3 && cL == 3) || (cS == 7 && cL == 7)) return 0;
  auto touch = [](int k) { return k == 4 || k == 6; };
  if (touch(cS) && cL == cS - 1) {
    ag_v_copy(PS, pt, 3);
    return 9;
  }
  if (touch(cL) && cS == cL - 1) {
    ag_v_copy(PL, pt, 3);
    return 9;
  }
  if (touch(cS) && touch(cL)) {
    if (!make_line(PS, PL, swap, s1, e1, d1)) return -1;
    return (cL == 4) == plus ? 6 : 5;
  }
  if (cS == 5 && cL == 5) {
    // The crossings of the two ends lie on common generators when each
    // small-end point lies in the plane through the axis and its large-end
    // partner, on the same side of the axis.
    auto on_generator = [&](const double *PLk, const double *PSk) -> int {
      double r[3], m[3], rs[3];
      ag_v_sub(PLk, L, r, 3);
      ag_v_cross(a, r, m);
      if (!ag_v_unit(m, 3)) return 0;
      ag_v_sub(PSk, S, rs, 3);
      return fabs(ag_v_dot_diff(PSk, L, m, 3)) < tol && ag_v_dot(rs, r, 3) > 0.0;
    };
    int first = on_generator(PL, PS), second = on_generator(PL + 3, PS + 3);
    // Tries the crosswise pairing when the direct one fails. After the exchange PS matches PL
    // point for point, as the lines below require.
    if (!(first && second) && on_generator(PL, PS + 3) && on_generator(PL + 3, PS)) {
      ag_v_swap(PS, PS + 3, 3);
      first = second = 1;
    }
    if (first && second) {
      const int ex = plus != !swap;
      if (!make_line(PL, PS, ex, s1, e1, d1) || !make_line(PS + 3, PL + 3, ex, s2, e2, d2))
        return -1;
      return 7;
    }
  }
  const double t = -dS / an;
  // an is tested first because it may be zero, which leaves t infinite or not a number.
  if (fabs(an) > AG_SIN_HALF_DEG && t > -ag_mach_eps10 && t <= h + ag_mach_eps10) {
    ag_v_add_s(S, ag_clamp(t, 0.0, h), a, pt, 3);
  } else {
    double sum[3] = {0, 0, 0};
    int k = 0;
    // Without a usable axis point, pt becomes the mean of the end circles' crossings. A touching
    // circle adds one point, since its second slot is a copy. Fewer than two points in all give no
    // reference.
    auto take = [&](int code, const double *P2) {
      if (code == 4 || code == 6) {
        ag_v_inc_s(1.0, P2, sum, 3);
        k++;
      } else if (code == 5) {
        ag_v_inc_s(1.0, P2, sum, 3);
        ag_v_inc_s(1.0, P2 + 3, sum, 3);
        k += 2;
      }
    };
    take(cL, PL);
    if (rS >= tol) take(cS, PS);
    if (k < 2) return -1;
    ag_v_scale(1.0 / k, sum, pt, 3);
  }
  const double slope = (rL - rS) / h;
  // The squared eccentricity of the section. With slope 1, an = 0.8 gives 2 * 0.36 = 0.72, an
  // ellipse; an^2 = 0.5 gives 1, a parabola; an = 0 gives 2, a hyperbola. The parabola needs a
  // narrow band because rounding rarely yields exactly 1.
  const double e = (1.0 + slope * slope) * (1.0 - an * an);
  if (e < 1.0 - ag_mach_eps10) return 1;
  if (e <= 1.0 + ag_mach_eps10) return 3;
  return 4;
}
