/* ag_cubseg.cpp: conic-shaped rational cubic segments between two points
 * of a traced intersection chain: the segment record's set-up, the conic's
 * frame, its shoulder turned into the inner points and weights of a cubic,
 * the planar cubic blend of (u,v) points, and the tests that call a
 * segment degenerate or straight.  No state outside the records passed. */
#include <math.h>

#include "ag/ag.h"

// The record keeps pointers, so the caller's arrays must outlive it. The end points, their
// tangents and the state are not set here.
void ag_cubseg_init(double *Pm, double *Tm, double *uvAm, double *dAm, double *uvBm,
                    double *dBm, double *t0, double *tm, double *t1, AG_CUBSEG *rec) {
  ag_cubseg_init7(Pm, Tm, uvAm, dAm, uvBm, dBm, tm, rec);
  rec->t0 = t0;
  rec->t1 = t1;
}

// These slots are where ag_cubseg_check_mid writes the middle point it finds; t0 and t1 stay as
// they were, which lets ag_cubseg_split call this after ag_cubseg_copy.
void ag_cubseg_init7(double *Pm, double *Tm, double *uvAm, double *dAm, double *uvBm,
                     double *dBm, double *tm, AG_CUBSEG *rec) {
  rec->Pm = Pm;
  rec->Tm = Tm;
  rec->uvAm = uvAm;
  rec->dAm = dAm;
  rec->uvBm = uvBm;
  rec->dBm = dBm;
  rec->tm = tm;
}

// Splits src at its middle by sharing pointers, not values: first->t1 and second->t0 are both
// src->tm, so a write through one shows in the other. The halves' own middle slots stay unset
// until ag_cubseg_init7 supplies them.
void ag_cubseg_copy(const AG_CUBSEG *src, AG_CUBSEG *first, AG_CUBSEG *second) {
  first->state = second->state = 0;
  first->P0 = src->P0, first->T0 = src->T0, first->t0 = src->t0;
  first->uvA0 = src->uvA0, first->uvB0 = src->uvB0, first->dA0 = src->dA0, first->dB0 = src->dB0;
  first->P1 = src->Pm, first->T1 = src->Tm, first->t1 = src->tm;
  first->uvA1 = src->uvAm, first->uvB1 = src->uvBm, first->dA1 = src->dAm, first->dB1 = src->dBm;
  second->P0 = src->Pm, second->T0 = src->Tm, second->t0 = src->tm;
  second->uvA0 = src->uvAm, second->uvB0 = src->uvBm, second->dA0 = src->dAm;
  second->dB0 = src->dBm;
  second->P1 = src->P1, second->T1 = src->T1, second->t1 = src->t1;
  second->uvA1 = src->uvA1, second->uvB1 = src->uvB1, second->dA1 = src->dA1;
  second->dB1 = src->dB1;
}

// Needs Pm already found. With distances 3 and 5 the range becomes 0 to 8 and tm 4, the middle of
// the range rather than the length at Pm.
void ag_cubseg_len(AG_CUBSEG *rec) {
  *rec->t0 = 0.0;
  *rec->t1 = ag_v_dist(rec->P0, rec->Pm, 3) + ag_v_dist(rec->Pm, rec->P1, 3);
  *rec->tm = *rec->t1 * 0.5;
}

void ag_uv_cubic_pt(double s, const double *P0, const double *D0, const double *P1,
                    const double *D1, double *out) {
  // The handles are a third of the chord long. From (0, 0) to (3, 0) with D0 = (0, 1) and D1 = (0,
  // -1), the inner points are (0, 1) and (3, 1), and s = 0.5 gives (1.5, 0.75).
  const double h = ag_v_dist(P0, P1, 2) / 3.0;
  if (h < AG_XFIT_DIST_TOL) {
    ag_v_comb(1.0 - s, P0, s, P1, out, 2);
    return;
  }
  double Q[4][2];
  ag_v_copy(P0, Q[0], 2);
  ag_v_add_s(P0, h, D0, Q[1], 2);
  ag_v_sub_s(P1, h, D1, Q[2], 2);
  ag_v_copy(P1, Q[3], 2);
  // De Casteljau in place: k must rise, because each Q[k] is overwritten only after its old value
  // has been used.
  for (int pass = 3; pass > 0; pass--)
    for (int k = 0; k < pass; k++) ag_v_comb(1.0 - s, Q[k], s, Q[k + 1], Q[k], 2);
  ag_v_copy(Q[0], out, 2);
}

/* v normalised in place when it is at least machine epsilon long; false
 * (v unchanged) otherwise. */
static bool unit_or_short(double *v) {
  const double len = ag_v_len(v, 3);
  if (len < ag_mach_eps) return false;
  ag_v_scale(1.0 / len, v, v, 3);
  return true;
}

// M and N define the plane in which the middle point is sought. Returns 0 only when P0 and P1
// coincide; otherwise the chord direction stands in wherever no better normal exists.
int ag_conic_frame(const double *P0, const double *A, const double *S, const double *P1,
                   int mode, double *M, double *N) {
  double U[3];
  ag_v_sub(P1, P0, U, 3);
  const double L = ag_v_len(U, 3);
  if (L < ag_mach_eps) return 0;
  ag_v_scale(1.0 / L, U, U, 3);
  ag_v_mid(P0, P1, M, 3);
  if (mode != 1 && mode != 2) {
    ag_v_copy(U, N, 3);
    return 1;
  }
  double a[3], b[3];
  ag_v_sub(A, M, a, 3);
  if (mode == 1) {
    // The conic's plane holds a and the chord; N lies in it across a.
    double c[3], chord[3];
    ag_v_sub(P1, P0, chord, 3);
    ag_v_cross(chord, a, c);
    // The double product is the chord less its part along a, scaled, so the plane through M
    // contains the apex A.
    ag_v_cross(a, c, N);
  } else {
    ag_v_sub(S, M, b, 3);
    ag_v_cross(b, a, N);
  }
  if (!unit_or_short(N)) {
    ag_v_copy(U, N, 3);
    return 1;
  }
  // A plane almost parallel to the chord would not separate the two ends, so the chord direction
  // replaces its normal.
  if (fabs(ag_v_dot(N, U, 3)) < AG_CONIC_FRAME_MIN_COS) ag_v_copy(U, N, 3);
  return 1;
}

// Q1 and Q2 enter as the apex points and leave as inner control points. a must stay below 1, where
// r would divide by zero. With a = s = 0.5, r is 3, f and g are 1/3 and both weights 1, so each
// inner point lies two thirds of the way to its apex.
void ag_conic_cubic_tan(double a, double s, const double *P0, double *Q1, double *Q2,
                        const double *P1, double *w1, double *w2) {
  const double r = (1.0 + a) / (1.0 - a), k = r / 3.0, w = (1.0 - 2.0 * s) * a;
  const double F = (1.0 + w) * r + 2.0 * s * w;
  const double G = (1.0 - w) * r - 2.0 * w * (1.0 - s);
  const double e = a * s * (2.0 * (F * (1.0 - s) + G * s) / r + F + G) / G;
  const double f = 1.0 - e, g = (G / F) * f, h = (1.0 - s) * f + s * g;
  *w1 = k * f / h;
  *w2 = k * g / h;
  for (int i = 0; i < 3; i++) {
    Q1[i] = g * P0[i] + (1.0 - g) * Q1[i];
    Q2[i] = f * P1[i] + e * Q2[i];
  }
}

/* 1 when P + d T lies within tol of Q (squared distances against tol^2). */
static int foot_near(const double *P, double d, const double *T, const double *Q, double tol) {
  double X[3];
  ag_v_add_s(P, d, T, X, 3);
  return ag_v_dist2(X, Q, 3) < tol * tol;
}

int ag_cubseg_degen(const AG_CUBSEG *rec, double tol) {
  const double *P0 = rec->P0, *Pm = rec->Pm, *P1 = rec->P1;
  if (ag_v_dist2(P0, P1, 3) < AG_CUBSEG_PT_TOL2 && ag_v_dist2(P0, Pm, 3) < AG_CUBSEG_PT_TOL2 &&
      ag_v_dist2(P1, Pm, 3) < AG_CUBSEG_PT_TOL2)
    return 1;
  const double d0 = ag_v_dot_diff(Pm, P0, rec->T0, 3);
  // Pm must lie ahead of P0 along T0 and, below, behind P1 along T1. The negated comparison also
  // turns away a NaN.
  if (!(d0 >= AG_XFIT_DIST_TOL) || !foot_near(P0, d0, rec->T0, Pm, tol)) return 0;
  const double d1 = ag_v_dot_diff(Pm, P1, rec->T1, 3);
  if (!(d1 <= -AG_XFIT_DIST_TOL) || !foot_near(P1, d1, rec->T1, Pm, tol)) return 0;
  double U[3];
  ag_v_sub(P1, P0, U, 3);
  const double L2 = ag_v_len2(U, 3);
  if (L2 < AG_CUBSEG_PT_TOL2) return 1;
  const double L = sqrt(L2);
  ag_v_scale(1.0 / L, U, U, 3);
  // The foot of Pm must fall strictly inside the chord: for ends 10 apart, a foot at 4 passes and
  // one at -1 does not.
  const double d = ag_v_dot_diff(Pm, P0, U, 3);
  if (d < AG_XFIT_DIST_TOL || d > L - AG_XFIT_DIST_TOL) return 0;
  return foot_near(P0, d, U, Pm, tol);
}

// Tests distances from the three tangent lines only; unlike ag_cubseg_degen it does not ask
// whether Pm lies between the ends.
int ag_cubseg_is_line(const AG_CUBSEG *rec, double tol) {
  if (ag_dist_pt_ln(rec->Pm, rec->P0, rec->T0, 3) >= tol) return 0;
  if (ag_dist_pt_ln(rec->Pm, rec->P1, rec->T1, 3) >= tol) return 0;
  if (ag_dist_pt_ln(rec->P0, rec->Pm, rec->Tm, 3) >= tol) return 0;
  if (ag_dist_pt_ln(rec->P1, rec->Pm, rec->Tm, 3) >= tol) return 0;
  return 1;
}

int ag_cubseg_state(int mode, int found, AG_CUBSEG *rec, double tol) {
  rec->state = AG_CUBSEG_GENERAL;
  const int degen = ag_cubseg_degen(rec, tol);
  // Straightness outranks a conic that was found. Otherwise modes 1 and 2 become states 2 and 3,
  // and without a conic the state stays general while the mode is returned.
  if (degen) {
    rec->state = AG_CUBSEG_STRAIGHT;
    return degen;
  }
  if (mode >= 1 && found) {
    rec->state = mode + 1;
    return mode + 1;
  }
  return mode;
}

// Here the order is reversed: a conic that was found wins, and the line test runs only without
// one.
void ag_cubseg_state_line(int mode, int found, AG_CUBSEG *rec, double tol) {
  rec->state = AG_CUBSEG_GENERAL;
  if (mode >= 1 && found)
    rec->state = mode + 1;
  else if (ag_cubseg_is_line(rec, tol))
    rec->state = AG_CUBSEG_STRAIGHT;
}
