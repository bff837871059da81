/* CIRCLE.cpp: exact rational quadratic circles, ellipses and circular arcs,
 * and the small circle questions of the importers and commands: sweep
 * angles, centres from three points or from a chord, arc midpoints.
 * Points are never projected onto the circle: callers pass points on it. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* 1/sqrt(2): the weight of a corner of a quarter-circle span. */
static const double kCornerWeight = 0.7071067811865475;

/* Sweep bounds of one and two spans: a quarter and a half turn rounded up
 * to single precision, so that a sweep a rounding above a quarter turn
 * still takes one span. */
static const double kOneSpanSweep = 1.570796373608275;
static const double kTwoSpanSweep = 3.14159274721655;

/* A centre solve whose pivot ratio is at most this is ill-conditioned. */
static const double kIllConditionedPivotRatio = 0.0001;

/* Allocates the arrays of a rational quadratic record that are missing:
 * knot_count knots and cv_count cvs of dim + 1 doubles.  Returns 0, or
 * AF_OUT_OF_MEMORY (reported) with the record as it was. */
static int AllocateQuadraticArrays(int dim, int cv_count, int knot_count,
                                   AF_NURB *pNurb) {
  double *cv = pNurb->cv, *knot = pNurb->knot;
  if (!cv) {
    cv = static_cast<double *>(malloc((size_t)cv_count * ((size_t)dim + 1) * sizeof(double)));
    if (!cv) {
      AF_REPORT_NO_MEMORY(pNurb->cv);
      return AF_OUT_OF_MEMORY;
    }
  }
  if (!knot) {
    knot = static_cast<double *>(malloc((size_t)knot_count * sizeof(double)));
    if (!knot) {
      if (cv != pNurb->cv) free(cv);
      AF_REPORT_NO_MEMORY(pNurb->knot);
      return AF_OUT_OF_MEMORY;
    }
  }
  pNurb->cv = cv;
  pNurb->knot = knot;
  return 0;
}

/* The closed ellipse Center + cos(s) Axis0 + sin(s) Axis1 as 9 cvs with
 * knots proportional to the angle (arc length for a circle).  Existing
 * arrays of the record are reused (9 x (dim + 1) and 10 doubles).  Returns 0,
 * AF_OUT_OF_MEMORY or AF_ILLEGAL_INPUT. */
int AF_QuadraticNurbEllipse(int dim, const double *Center, const double *Axis0,
                            const double *Axis1, AF_NURB *pNurb) {
  AF_CHECK(!(dim < 2 || !Axis0 || !Axis1 || !pNurb));
  const double r0 = AF_VectorLength(dim, Axis0), r1 = AF_VectorLength(dim, Axis1);
  AF_CHECK(!(r0 == 0.0 || r1 == 0.0));
  const int rc = AllocateQuadraticArrays(dim, 9, 10, pNurb);
  if (rc) return rc;
  pNurb->dim = dim;
  pNurb->is_rat = 1;
  pNurb->order = 3;
  pNurb->cv_count = 9;
  /* Multiples of Axis0 and Axis1 around the ring, starting at +Axis0. */
  static const double a[9] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
  static const double b[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
  for (int k = 0; k < 9; k++) {
    double *p = pNurb->cv + (size_t)k * (dim + 1);
    const double w = (k & 1) ? kCornerWeight : 1.0;
    for (int i = 0; i < dim; i++) {
      const double q = Center ? Center[i] : 0.0;
      p[i] = w * (q + a[k] * Axis0[i] + b[k] * Axis1[i]);
    }
    p[dim] = w;
  }
  const double L = AF_PI * (r0 + r1);
  const double knots[10] = {0.0, 0.0, 0.25 * L, 0.25 * L, 0.5 * L, 0.5 * L, 0.75 * L, 0.75 * L, L, L};
  memcpy(pNurb->knot, knots, sizeof knots);
  return 0;
}

/* Worker of AF_Quadratic3dNurbArc for 3D points, without checks: writes the
 * 2n + 1 cvs and 2n + 2 knots of the arc (n = 1, 2 or 4 spans by the sweep)
 * into the arrays that the record holds.  A null normal is z, or -z for a
 * negative angle; a null centre is the origin.  Returns 0. */
int AF_ArcCvsFromFrame(const double *pNormal, const double *pCenter,
                       double radius, const double *pStart,
                       const double *pMidpoint, const double *pEnd,
                       double angle, AF_NURB *pNurb) {
  /* Copies first: the points may lie in the arrays being written. */
  double N[3] = {0.0, 0.0, angle < 0.0 ? -1.0 : 1.0}, Q[3] = {0.0, 0.0, 0.0};
  double S[3], M[3], E[3];
  if (pNormal) memcpy(N, pNormal, sizeof N);
  if (pCenter) memcpy(Q, pCenter, sizeof Q);
  memcpy(S, pStart, sizeof S);
  memcpy(M, pMidpoint, sizeof M);
  memcpy(E, pEnd, sizeof E);
  angle = fabs(angle);
  const int n = angle <= kOneSpanSweep ? 1 : angle <= kTwoSpanSweep ? 2 : 4;
  const int count = 2 * n + 1;
  double *cv = pNurb->cv;
  pNurb->dim = 3;
  pNurb->is_rat = 1;
  pNurb->order = 3;
  pNurb->cv_count = count;
  /* First the points on the arc, then the weights. */
  memcpy(cv, S, sizeof S);
  memcpy(cv + 4 * n, M, sizeof M);
  memcpy(cv + 4 * (count - 1), E, sizeof E);
  if (n == 1) {
    memcpy(cv + 4, M, sizeof M);
  } else if (n == 4) {
    AF_CircleFrom3Points(cv, cv + 16, Q, N, cv + 8);
    AF_CircleFrom3Points(cv + 16, cv + 32, Q, N, cv + 24);
  }
  if (n > 1)
    for (int k = 1; k < count; k += 2)
      AF_CircleFrom3Points(cv + 4 * (k - 1), cv + 4 * (k + 1), Q, N, cv + 4 * k);
  const double a = angle / n, c = cos(0.5 * a);
  for (int k = 0; k < count; k++) {
    double *p = cv + 4 * k;
    if (k & 1) {
      /* c times the tangent intersection Q + (p - Q) / c. */
      for (int i = 0; i < 3; i++) p[i] += (c - 1.0) * Q[i];
      p[3] = c;
    } else {
      p[3] = 1.0;
    }
  }
  const double step = radius > 0.0 ? a * radius : a;
  for (int k = 0; k <= n; k++) {
    pNurb->knot[2 * k] = k * step;
    pNurb->knot[2 * k + 1] = k * step;
  }
  return 0;
}

/* The arc of the given sweep (radians) from pStart through pMidpoint to pEnd
 * about pCenter (null: origin) and pNormal (null: z), parametrised by arc
 * length when radius > 0, else by angle.  Existing arrays are reused (10
 * knots and 9 x (dim + 1) cvs suffice for any arc).  Returns 0,
 * AF_OUT_OF_MEMORY (reported; the record as it was) or AF_ILLEGAL_INPUT. */
int AF_Quadratic3dNurbArc(int dim, const double *pNormal,
                          const double *pCenter, double radius,
                          const double *pStart, const double *pMidpoint,
                          const double *pEnd, double angle, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb || dim < 2 || dim > 3 || !pStart || !pMidpoint || !pEnd || angle <= 0.0 || radius < 0.0));
  if (pNormal) {
    AF_CHECK(!(pNormal[0] == 0.0 && pNormal[1] == 0.0 && pNormal[2] == 0.0));
    AF_CHECK(!(dim == 2 && (pNormal[0] != 0.0 || pNormal[1] != 0.0)));
  }
  const int rc = AllocateQuadraticArrays(dim, 9, 10, pNurb);
  if (rc) return rc;
  pNurb->dim = pNurb->is_rat = pNurb->order = pNurb->cv_count = 0;
  if (dim == 3)
    return AF_ArcCvsFromFrame(pNormal, pCenter, radius, pStart, pMidpoint, pEnd, angle, pNurb);

  /* Planar arc: built in 3D with z = 0, then z is dropped. */
  double S[3] = {pStart[0], pStart[1], 0.0}, M[3] = {pMidpoint[0], pMidpoint[1], 0.0},
         E[3] = {pEnd[0], pEnd[1], 0.0};
  double Q[3] = {0.0, 0.0, 0.0};
  if (pCenter) {
    Q[0] = pCenter[0];
    Q[1] = pCenter[1];
  }
  double cv3[9 * 4], knot3[10];
  AF_NURB arc;
  AF_InitNurb(0, 0, 0, 0, cv3, knot3, &arc);
  AF_ArcCvsFromFrame(pNormal, Q, radius, S, M, E, angle, &arc);
  for (int k = 0; k < arc.cv_count; k++) {
    pNurb->cv[3 * k + 0] = cv3[4 * k + 0];
    pNurb->cv[3 * k + 1] = cv3[4 * k + 1];
    pNurb->cv[3 * k + 2] = cv3[4 * k + 3];
  }
  memcpy(pNurb->knot, knot3, (size_t)(arc.cv_count + 1) * sizeof(double));
  pNurb->dim = 2;
  pNurb->is_rat = arc.is_rat;
  pNurb->order = arc.order;
  pNurb->cv_count = arc.cv_count;
  return 0;
}

/* The curve of an arc record, parametrised by arc length.  Returns the
 * result of AF_Quadratic3dNurbArc, or AF_ILLEGAL_INPUT. */
int AF_ArcToNurb(const AF_ARC *pArc, AF_NURB *pNurb) {
  AF_CHECK(!(!pArc || !pNurb));
  const int dim = pArc->dim;
  AF_CHECK(!(dim < 2 || dim > 3));
  const double radius = AF_Distance(dim, pArc->center, pArc->midpoint);
  const double sweep = AF_ArcSweepAngle(dim, pArc->end_point, pArc->midpoint, pArc->center);
  return AF_Quadratic3dNurbArc(dim, pArc->normal, pArc->center, radius, pArc->start_point,
                               pArc->midpoint, pArc->end_point, sweep, pNurb);
}

/* Sweep of the arc whose end is A and whose midpoint is B about Centre:
 * four times the half-angle of the chord A-B.  A midpoint opposite the end
 * gives a full turn; a vanishing chord gives 0. */
double AF_ArcSweepAngle(int dim, const double *A, const double *B,
                        const double *Centre) {
  const double h = 0.5 * AF_Distance(dim, A, B);
  const double d = AF_CentreToChordMidpoint(dim, Centre, A, B);
  if (d < 1.0 && d * 1.7976931348623157e308 <= h) return AF_TWO_PI;
  if (d > 1.0 && h <= d * 2.2250738585072014e-308) return 0.0;
  return 4.0 * atan(h / d);
}

/* Centre of the 2D circle through three points: the intersection of the
 * perpendicular bisectors of P0-P1 and P1-P2.  Returns 0; 1 when the three
 * distances from the centre differ by more than AF_SQRT_EPSILON relative;
 * 2 when the solve was ill-conditioned; -1 for collinear points (Center as
 * the solver left it). */
int AF_CircleCenter2dFrom3Points(const double *P0, const double *P1,
                                  const double *P2, double *Center) {
  const double a0 = P0[0] - P1[0], a1 = P0[1] - P1[1];
  const double c0 = P1[0] - P2[0], c1 = P1[1] - P2[1];
  const double b0 = 0.5 * (a0 * (P0[0] + P1[0]) + a1 * (P0[1] + P1[1]));
  const double b1 = 0.5 * (c0 * (P1[0] + P2[0]) + c1 * (P1[1] + P2[1]));
  double pivot_ratio = 0.0;
  if (AF_Solve2x2(a0, a1, c0, c1, b0, b1, &Center[0], &Center[1], &pivot_ratio) != 0) return -1;
  const double r0 = AF_Distance(2, Center, P0), r1 = AF_Distance(2, Center, P1),
               r2 = AF_Distance(2, Center, P2);
  const double rmax = fmax(r0, fmax(r1, r2)), rmin = fmin(r0, fmin(r1, r2));
  if (rmax - rmin > rmax * AF_SQRT_EPSILON) return 1;
  return pivot_ratio > kIllConditionedPivotRatio ? 0 : 2;
}

/* 2D centre of the arc on the chord P0-P1 whose distance from the chord is
 * k times half the chord, to the right of P0 -> P1 for k > 0.  Returns 0;
 * 1 for k = 0 (the chord midpoint); -1 for a zero-length chord (Center is
 * then the midpoint too). */
int AF_ArcCenterFromChord(const double *P0, const double *P1, double k,
                          double *Center) {
  const double dx = P1[0] - P0[0], dy = P1[1] - P0[1];
  Center[0] = 0.5 * (P0[0] + P1[0]);
  Center[1] = 0.5 * (P0[1] + P1[1]);
  if (dx == 0.0 && dy == 0.0) return -1;
  if (k == 0.0) return 1;
  Center[0] += 0.5 * k * dy;
  Center[1] -= 0.5 * k * dx;
  return 0;
}

/* The 2D point halfway along the counter-clockwise arc from P0 to P1 about
 * Centre (radius |P0 - Centre|).  Returns 0; 1 when P1 coincides with P0 (a
 * full circle) and -1 when P1 lies on the ray from Centre through P0, Out
 * being the point opposite P0 in both; -1 also when P0 is the centre (Out
 * is then the centre). */
int AF_ArcMidPoint2d(const double *P0, const double *P1, const double *Centre,
                     double *Out) {
  const double ux0 = P0[0] - Centre[0], uy0 = P0[1] - Centre[1];
  const double d0[2] = {ux0, uy0};
  const double r = AF_VectorLength(2, d0);
  const double tol = (r + 1.0) * AF_SQRT_EPSILON;
  if (AF_PointsCoincide(2, P0, P1, tol * tol)) {
    Out[0] = 2.0 * Centre[0] - P0[0];
    Out[1] = 2.0 * Centre[1] - P0[1];
    return 1;
  }
  if (r == 0.0) {
    Out[0] = Centre[0];
    Out[1] = Centre[1];
    return -1;
  }
  const double ux = ux0 / r, uy = uy0 / r;
  const double vx = (P1[0] - Centre[0]) / r, vy = (P1[1] - Centre[1]) / r;
  const double c = ux * vx + uy * vy, s = ux * vy - uy * vx;
  if (fabs(s) <= AF_SQRT_EPSILON && c >= -0.9) {
    Out[0] = 2.0 * Centre[0] - P0[0];
    Out[1] = 2.0 * Centre[1] - P0[1];
    return -1;
  }
  double theta = atan2(s, c);
  if (theta < 0.0) theta += AF_TWO_PI;
  const double ch = cos(0.5 * theta), sh = sin(0.5 * theta);
  Out[0] = Centre[0] + r * (ux * ch - uy * sh);
  Out[1] = Centre[1] + r * (ux * sh + uy * ch);
  return 0;
}

/* The 3D point halfway along the arc from P0 to P1 about Centre,
 * counter-clockwise about Normal.  Returns the result of AF_ArcMidPoint2d in
 * the arc's plane, or -1 when P0 is the centre or Normal is parallel to
 * P0 - Centre (Out is then P0). */
int AF_CircleFrom3Points(const double *P0, const double *P1,
                         const double *Centre, const double *Normal,
                         double *Out) {
  double X[3] = {P0[0] - Centre[0], P0[1] - Centre[1], P0[2] - Centre[2]};
  const double r = AF_VectorLength(3, X);
  double Y[3];
  AF_CrossProduct(Normal, X, Y, nullptr);
  const double ly = AF_VectorLength(3, Y);
  if (r == 0.0 || ly == 0.0) {
    memmove(Out, P0, 3 * sizeof(double));
    return -1;
  }
  for (int i = 0; i < 3; i++) {
    X[i] /= r;
    Y[i] /= ly;
  }
  const double d1[3] = {P1[0] - Centre[0], P1[1] - Centre[1], P1[2] - Centre[2]};
  const double p0[2] = {r, 0.0}, p1[2] = {AF_DotProduct(3, d1, X), AF_DotProduct(3, d1, Y)};
  const double origin[2] = {0.0, 0.0};
  double o[2];
  const int rc = AF_ArcMidPoint2d(p0, p1, origin, o);
  for (int i = 0; i < 3; i++) Out[i] = Centre[i] + o[0] * X[i] + o[1] * Y[i];
  return rc;
}
