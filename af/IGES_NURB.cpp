/* IGES_NURB.cpp: conversion of the IGES arc (100), conic (104) and line
 * (110) entities to NURBS curves in their definition plane.  Reports name
 * IGESR.cpp, as the reader's do. */
#define AF_REPORT_FILE AF_IGESR_SOURCE

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "igesr_internal.h"

/* Relative radius mismatch and end-point gap an arc tolerates. */
static const double kArcRelativeTolerance = 0.0001;
/* Values of a conic at its end points beyond (largest coefficient + 1)
 * times this are worth a warning. */
static const double kConicResidualWarning = 100000.0;
/* Relative size below which a conic's term counts as zero in a parabola. */
static const double kParabolaTermTolerance = 0.0001;

/* Angle of P about O brought into [0, 2 pi). */
static double ArcAngle(const double *O, const double *P) {
  double a = atan2(P[1] - O[1], P[0] - O[0]);
  if (a < 0.0) a += AF_TWO_PI;
  if (a >= AF_TWO_PI) a -= AF_TWO_PI;
  if (a < 0.0) a = 0.0;
  return a;
}

/* The circular arc 100 as a rational quadratic, its domain its angle
 * range (a full circle from +x when start and end coincide, [0, 2 pi]).
 * Returns 0, AF_ILLEGAL_INPUT (also for unequal radii), or the failure of
 * the arc or ellipse routine. */
int AF_IGES_100ToNurb(double z, const double *Center, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->is_rat = 1;
  pNurb->order = 3;
  pNurb->cv_count = 0;
  pNurb->dim = dim;
  AF_CHECK(!(dim < 2 || dim > 3));
  AF_CHECK(!(!Center || !StartPoint || !EndPoint));
  const double O[3] = {Center[0], Center[1], z}, S[3] = {StartPoint[0], StartPoint[1], z},
               E[3] = {EndPoint[0], EndPoint[1], z}, N[3] = {0.0, 0.0, 1.0};
  const double r0 = AF_Distance(2, O, S), r1 = AF_Distance(2, O, E);
  const double a0 = ArcAngle(O, S);
  double a1 = ArcAngle(O, E);
  if (a1 < a0) a1 += AF_TWO_PI;
  const double r = 0.5 * (r0 + r1);
  if (fabs(r0 - r1) > kArcRelativeTolerance * r) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_100ToNurb: |StartPoint - Center| != |EndPoint - Center|");
    return AF_ILLEGAL_INPUT;
  }
  const double gap = kArcRelativeTolerance * r;
  int rc;
  if (!AF_PointsCoincide(3, S, E, gap * gap)) {
    const double am = 0.5 * (a0 + a1);
    const double M[3] = {O[0] + r * cos(am), O[1] + r * sin(am), z};
    rc = AF_Quadratic3dNurbArc(dim, N, O, r, S, M, E, a1 - a0, pNurb);
    if (!rc) rc = AF_SetNurbDomain(a0, a1, pNurb);
    if (rc) AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_100ToNurb: AF_Quadratic3dNurbArc() failed");
    return rc;
  }
  const double X[3] = {r, 0.0, 0.0}, Y[3] = {0.0, r, 0.0};
  rc = AF_QuadraticNurbEllipse(dim, O, X, Y, pNurb);
  if (!rc) rc = AF_SetNurbDomain(0.0, AF_TWO_PI, pNurb);
  if (rc) AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_100ToNurb: AF_QuadraticNurbEllipse() failed");
  return rc;
}

/* The line 110 of two cvs with knots 0 and 1; arrays are allocated when the
 * record has none.  Returns 0; 1 when the points coincide (the curve is
 * built all the same); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_IGES_110ToNurb(const double *Point0, const double *Point1, int dim, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->dim = dim;
  pNurb->is_rat = 0;
  pNurb->order = 2;
  pNurb->cv_count = 2;
  AF_CHECK(!(dim < 2 || dim > 3 || !Point0 || !Point1));
  if (!pNurb->cv) pNurb->cv = static_cast<double *>(malloc(2 * (size_t)dim * sizeof(double)));
  if (!pNurb->knot) pNurb->knot = static_cast<double *>(malloc(2 * sizeof(double)));
  if (!pNurb->cv || !pNurb->knot) {
    AF_REPORT_NO_MEMORY(pNurb->cv);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(pNurb->cv, Point0, (size_t)dim * sizeof(double));
  memcpy(pNurb->cv + dim, Point1, (size_t)dim * sizeof(double));
  pNurb->knot[0] = 0.0;
  pNurb->knot[1] = 1.0;
  return AF_PointsCoincide(dim, Point0, Point1, AF_EPSILON) ? 1 : 0;
}

static double ConicValue(const double c[6], const double *p) {
  return c[0] * p[0] * p[0] + c[1] * p[0] * p[1] + c[2] * p[1] * p[1] + c[3] * p[0] + c[4] * p[1] + c[5];
}

/* Sets coefficients of magnitude up to m * AF_SQRT_EPSILON to 0. */
static void DropSmallTerms(double *c, const int *which, int count, double m) {
  for (int k = 0; k < count; k++)
    if (fabs(c[which[k]]) <= m * AF_SQRT_EPSILON) c[which[k]] = 0.0;
}

/* Cuts the full ellipse in pNurb to the arc from S to E (its own frame),
 * joining two pieces at a double knot when the arc runs through the seam.
 * owned: the record's arrays were allocated here and may grow.  Returns 0,
 * 1 when the ellipse is left whole, or a failure. */
static int CutEllipse(const double *S, const double *E, int owned, AF_NURB *pNurb) {
  double t0, t1;
  int rc = AF_GetNurbDomain(pNurb, &t0, &t1);
  if (rc) return rc;
  AF_NURB_TREE *tree = nullptr;
  double tS = t0, tE = t0;
  int found = AF_CreateNurbTree(pNurb, &tree) == 0;
  if (found) {
    found = AF_EvNurbClosestPoint(2, tree, t0, t1, S, &tS) == 0 &&
            AF_EvNurbClosestPoint(2, tree, t0, t1, E, &tE) == 0;
  }
  AF_FreeNurbTree(&tree);
  const double tau = (t1 - t0) * AF_SQRT_EPSILON;
  if (tE <= tS) {
    if (fabs(tS - t1) <= tau) tS = t0;
    if (fabs(tE - t0) <= tau) tE = t1;
  }
  if (!found || fabs(tS - tE) <= tau) {
    AF_Warning(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: Can't trim ellipse; returning untrimmed ellipse.");
    return 1;
  }
  if (tE > tS) {
    if ((rc = AF_TrimNurb(tS, 1, pNurb))) return rc;
    return AF_TrimNurb(tE, -1, pNurb);
  }
  if (fabs(tE) <= AF_SQRT_EPSILON) return AF_TrimNurb(tS, 1, pNurb);
  AF_NURB second = {0, 0, 0, 0, nullptr, nullptr};
  if ((rc = AF_CopyNurb(pNurb, &second))) {
    AF_REPORT_NO_MEMORY(second.cv);
    free(second.cv);
    free(second.knot);
    return rc;
  }
  if (!(rc = AF_TrimNurb(tS, 1, pNurb)) && !(rc = AF_TrimNurb(tE, -1, &second))) {
    double a, b, c, d;
    AF_GetNurbDomain(pNurb, &a, &b);
    AF_GetNurbDomain(&second, &c, &d);
    rc = AF_SetNurbDomain(b, b + (d - c), &second);
  }
  const int cvdim = pNurb->dim + 1;
  const int n1 = pNurb->cv_count, n2 = second.cv_count;
  const int cvs = n1 - 1 + n2, knots = (n1 + 1) - 2 + (n2 + 1);
  if (!rc && owned) {
    double *cv = static_cast<double *>(realloc(pNurb->cv, (size_t)cvs * cvdim * sizeof(double)));
    if (cv) pNurb->cv = cv;
    double *kn = cv ? static_cast<double *>(realloc(pNurb->knot, (size_t)knots * sizeof(double))) : nullptr;
    if (kn) pNurb->knot = kn;
    if (!cv || !kn) {
      AF_REPORT_NO_MEMORY(pNurb->cv);
      rc = AF_OUT_OF_MEMORY;
    }
  }
  if (!rc) {
    memcpy(pNurb->cv + (size_t)(n1 - 1) * cvdim, second.cv, (size_t)n2 * cvdim * sizeof(double));
    memcpy(pNurb->knot + (n1 + 1) - 2, second.knot, (size_t)(n2 + 1) * sizeof(double));
    pNurb->cv_count = cvs;
  }
  free(second.cv);
  free(second.knot);
  return rc;
}

/* The conic arc 104 as a NURBS curve: ellipse arcs rational quadratic,
 * parabolas non-rational quadratic; hyperbolas are not converted.  Returns
 * 0; 1 when an ellipse is left uncut; AF_FAILURE for a hyperbola;
 * AF_ILLEGAL_INPUT for a degenerate conic or a failed check; or the code of
 * a failed inner routine. */
int AF_IGES_104ToNurb(int form, const double *ConicCoeff, double z, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->dim = dim;
  pNurb->is_rat = 0;
  pNurb->order = 2;
  pNurb->cv_count = 2;
  AF_CHECK(!(dim < 2 || dim > 3 || !ConicCoeff || !StartPoint || !EndPoint));
  double c[6];
  memcpy(c, ConicCoeff, sizeof c);
  double m = 0.0;
  for (int k = 0; k < 6; k++) m = fabs(c[k]) > m ? fabs(c[k]) : m;
  if (m == 0.0) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: All conic coefficients are zero.");
    return AF_ILLEGAL_INPUT;
  }
  double S[3] = {StartPoint[0], StartPoint[1], z}, E[3] = {EndPoint[0], EndPoint[1], z};
  double v0 = ConicValue(c, S), v1 = ConicValue(c, E);
  if (fabs(v0) > (m + 1.0) * kConicResidualWarning || fabs(v1) > (m + 1.0) * kConicResidualWarning)
    AF_Warning(AF_REPORT_FILE, __LINE__, "AF_IGES_104ToNurb: conic(p0) = %g and conic(p1) = %g", v0, v1);
  const int all[6] = {0, 1, 2, 3, 4, 5};
  DropSmallTerms(c, all, 6, m);
  double a = c[0], b = c[1], cc = c[2], d = c[3], e = c[4], f = c[5];
  double theta = 0.0;
  if (b != 0.0) {
    theta = a == cc ? 0.25 * AF_PI : 0.5 * atan(b / (a - cc));
    const double si = sin(theta), co = cos(theta);
    const double a2 = a * co * co + cc * si * si + b * co * si;
    const double c2 = a * si * si + cc * co * co - b * co * si;
    const double d2 = d * co + e * si, e2 = e * co - d * si;
    a = a2, cc = c2, d = d2, e = e2, b = 0.0;
  }
  double q[6] = {a, 0.0, cc, d, e, f};
  double m2 = 0.0;
  const int five[5] = {0, 2, 3, 4, 5};
  for (int k : five) m2 = fabs(q[k]) > m2 ? fabs(q[k]) : m2;
  DropSmallTerms(q, five, 5, m2);
  a = q[0], cc = q[2], d = q[3], e = q[4], f = q[5];
  if (a == 0.0 && cc == 0.0) {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: Conic has degree <= 1");
    return AF_ILLEGAL_INPUT;
  }
  if (fabs(a) < fabs(cc)) {
    if (form == 3 && fabs(a) <= kParabolaTermTolerance * fabs(d)) a = 0.0;
    if (a == 0.0) {
      theta += AF_HALF_PI;
      const double old_d = d;
      a = cc, cc = 0.0, d = e, e = -old_d;
    }
  }
  if (form == 3 && fabs(cc) <= kParabolaTermTolerance * fabs(e)) cc = 0.0;
  if (a < 0.0) a = -a, cc = -cc, d = -d, e = -e, f = -f;
  double x0 = 0.0, y0 = 0.0;
  if (a != 0.0 && d != 0.0) {
    x0 = -d / (2.0 * a);
    const double delta = (x0 * a + d) * x0;
    f += delta;
    if (fabs(f) <= (fabs(delta) + 1.0) * AF_SQRT_EPSILON) f = 0.0;
    d = 0.0;
  }
  if (cc != 0.0 && e != 0.0) {
    y0 = -e / (2.0 * cc);
    const double delta = (y0 * cc + e) * y0;
    f += delta;
    if (fabs(f) <= (fabs(delta) + 1.0) * AF_SQRT_EPSILON) f = 0.0;
    e = 0.0;
  }
  const double si = sin(theta), co = cos(theta);
  double *const ends[2] = {S, E};
  for (double *p : ends) {
    const double x = co * p[0] + si * p[1], y = -si * p[0] + co * p[1];
    p[0] = x - x0, p[1] = y - y0;
  }
  const double std_form[6] = {a, 0.0, cc, d, e, f};
  v0 = ConicValue(std_form, S), v1 = ConicValue(std_form, E);
  if (fabs(v0) > (m2 + 1.0) * kConicResidualWarning || fabs(v1) > (m2 + 1.0) * kConicResidualWarning)
    AF_Warning(AF_REPORT_FILE, __LINE__, "AF_IGES_104ToNurb: (after xform) conic(p0) = %g and conic(p1) = %g",
               v0, v1);
  const int owned = !pNurb->cv && !pNurb->knot;
  int rc = 0;
  if (a > 0.0 && cc > 0.0) {
    if (!(f < 0.0)) {
      AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate ellipse");
      return AF_ILLEGAL_INPUT;
    }
    if (form != 1) AF_Warning(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: conic is an ellipse and form != 1");
    const double O[3] = {0.0, 0.0, z}, X[3] = {sqrt(-f / a), 0.0, 0.0}, Y[3] = {0.0, sqrt(-f / cc), 0.0};
    if ((rc = AF_QuadraticNurbEllipse(dim, O, X, Y, pNurb))) {
      AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: AF_QuadraticNurbEllipse() failed.");
      return rc;
    }
    if (!AF_PointsCoincide(2, S, E, AF_EPSILON)) rc = CutEllipse(S, E, owned, pNurb);
    if (rc < 0) return rc;
  } else if (a > 0.0 && cc < 0.0) {
    if (f == 0.0) {
      AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate hyperbola");
      return AF_ILLEGAL_INPUT;
    }
    if (form != 2)
      AF_Warning(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: conic is a hyperbola and form != 2; continuing.");
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: hyperbolas are not converted.");
    return AF_FAILURE;
  } else if (a > 0.0 && cc == 0.0) {
    if (e == 0.0 || S[0] == E[0]) {
      AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate parabola");
      return AF_ILLEGAL_INPUT;
    }
    if (form != 3) AF_Warning(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: conic is a parabola and form != 3");
    /* Tangents of y = -(a x^2 + f) / e at the two ends: slope_i x - y = slope_i x_i - y_i. */
    const double k0 = -2.0 * a * S[0] / e, k1 = -2.0 * a * E[0] / e;
    const double y_s = -(a * S[0] * S[0] + f) / e, y_e = -(a * E[0] * E[0] + f) / e;
    double x, y, ratio;
    rc = AF_Solve2x2(k0, -1.0, k1, -1.0, k0 * S[0] - y_s, k1 * E[0] - y_e, &x, &y, &ratio);
    if (rc) {
      AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: parabola leads to poorly conditioned system of eqns.");
      return rc;
    }
    if (!pNurb->cv) pNurb->cv = static_cast<double *>(malloc(3 * (size_t)dim * sizeof(double)));
    if (!pNurb->knot) pNurb->knot = static_cast<double *>(malloc(4 * sizeof(double)));
    if (!pNurb->cv || !pNurb->knot) {
      AF_REPORT_NO_MEMORY(pNurb->cv);
      return AF_OUT_OF_MEMORY;
    }
    const double M[3] = {x, y, z};
    const double *pts[3] = {S, M, E};
    for (int k = 0; k < 3; k++) memcpy(pNurb->cv + (size_t)k * dim, pts[k], (size_t)dim * sizeof(double));
    const double s = S[0] < E[0] ? 1.0 : -1.0;
    pNurb->knot[0] = pNurb->knot[1] = s * S[0];
    pNurb->knot[2] = pNurb->knot[3] = s * E[0];
    pNurb->order = 3;
    pNurb->cv_count = 3;
  } else {
    AF_Error(AF_REPORT_FILE, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate conic");
    return AF_ILLEGAL_INPUT;
  }
  AF_XFORM back;
  AF_IdentityXform(back);
  back[0][0] = co, back[0][1] = -si, back[1][0] = si, back[1][1] = co;
  back[0][3] = co * x0 - si * y0;
  back[1][3] = si * x0 + co * y0;
  if (!AF_IsIdentityXform(back)) {
    const int xrc = AF_XformNurb(back, pNurb);
    if (xrc < 0) return xrc;
  }
  return rc;
}
