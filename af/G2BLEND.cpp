/* G2BLEND.cpp: the cubic that joins two points with matching tangents and
 * curvature vectors, as the blend command between curves asks for it.  The
 * tangent handles follow a length rule; the curvature comes from the end
 * derivatives. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fit_internal.h"

/* Below this |cos| the chord and the tangent count as perpendicular, and
 * below this |q| the handle rule's quadratic as linear. */
static const double kPerpendicularCosine = 1e-06;
static const double kLinearQuadratic = 1e-06;

static const int kBlendCvCount = 6;
static const int kBlendOrder = 4;
/* The interior knots are these decimal values, not thirds. */
static const double kBlendKnots[8] = {0.0, 0.0, 0.0, 0.33, 0.67, 1.0, 1.0, 1.0};

/* Returns 0, or -1 when the handle rule has no real root (or P = Q). */
int AF_G2BlendTangentCv(int n, double a, double b, const double *P,
                        const double *Q, const double *T, double *Out,
                        double *length) {
  double D[3];
  for (int i = 0; i < 3; i++) D[i] = Q[i] - P[i];
  const double L0 = AF_VectorLength(3, D);
  if (!(L0 > 0.0)) return -1;
  const double h = (double)(n - 1) / (double)n;
  const double c = AF_DotProduct(3, D, T) / L0;
  double Wv[3];
  for (int i = 0; i < 3; i++) Wv[i] = T[i] - c * D[i] / L0;
  const double w = AF_VectorLength(3, Wv);
  double x = h;
  if (fabs(c) >= kPerpendicularCosine) {
    const double e = c * h * a, q = 2.0 * e - w;
    if (fabs(q) < kLinearQuadratic) {
      x = 0.5 * h;
    } else {
      const double k = 2.0 * (w - e);
      const double disc = k * k + 4.0 * w * h * q;
      if (disc < 0.0) return -1;
      const double s = sqrt(disc);
      const double r1 = (s - k) / (2.0 * q), r2 = -(s + k) / (2.0 * q);
      const bool in1 = r1 >= 0.0 && r1 <= 1.0, in2 = r2 >= 0.0 && r2 <= 1.0;
      if (!in1)
        x = r2;
      else if (!in2)
        x = r1;
      else
        x = ((c < 0.0 && r1 < h) || (c > 0.0 && r1 > h)) ? r1 : r2;
    }
  }
  const double u = 2.0 * x - x * x - h, v = 2.0 * h * a * (x - x * x);
  const double L = sqrt(u * u + v * v);
  if (Out)
    for (int i = 0; i < 3; i++) Out[i] = P[i] + T[i] * L0 * L * b;
  if (length) *length = L;
  return 0;
}

/* The smoothstep of the tangent-line ratio, shifted and scaled. */
static double AdjustmentFactor(double r, double bias, double gain) {
  return ((3.0 - 2.0 * r) * r * r - bias) * gain;
}

/* Returns 0, or -1 when the tangent rule or the end derivatives fail. */
int AF_G2BlendEnd(AF_G2_BLEND_INPUT *pInput, int side) {
  AF_NURB *c = pInput->pNurb;
  const int other = 1 - side;
  const double *E = pInput->point[side], *T = pInput->tangent[side];
  const double *K = pInput->curvature[side];
  const double *F = pInput->point[other], *U = pInput->tangent[other];
  /* This end's cvs, outermost first: 0, 1, 2 or 5, 4, 3. */
  double *cv0 = c->cv + (side ? 5 : 0) * 3;
  double *cv1 = c->cv + (side ? 4 : 1) * 3;
  double *cv2 = c->cv + (side ? 3 : 2) * 3;

  double s = 0.0, t = 0.0, m0 = 1.0, m1 = 1.0;
  if (AF_LineLineClosestPoints(E, T, F, U, &s, &t, nullptr) == 0) {
    m0 = fabs(s);
    m1 = fabs(t);
  }
  /* Tangent lines meeting at both ends give no ratio: treat them alike. */
  const double r = m0 + m1 > 0.0 ? m0 / (m0 + m1) : 0.5;
  memcpy(cv0, E, 3 * sizeof(double));
  if (AF_G2BlendTangentCv(kBlendCvCount, pInput->shape_factor, pInput->length_factor, E, F, T,
                          cv1, nullptr))
    return -1;
  if (pInput->tangent_adjust) {
    const double f = AdjustmentFactor(r, pInput->tangent_bias, pInput->tangent_gain);
    if (f != 0.0)
      for (int i = 0; i < 3; i++) cv1[i] += f * (cv1[i] - cv0[i]);
  }
  double P[3], D1[3], D2[3];
  const double te = side ? 1.0 : 0.0;
  if (AF_EvNurb1Der(c, 0, te, side ? -1 : 1, P, D1) < 0) return -1;
  AF_CurvatureToSecondDer(3, D1, K, D2);
  if (AF_SetNurbEndDerivatives(E, D1, D2, side ? 1 : -1, c)) return -1;
  if (pInput->curvature_adjust) {
    const double f = AdjustmentFactor(r, pInput->curvature_bias, pInput->curvature_gain);
    if (f != 0.0)
      for (int i = 0; i < 3; i++) cv2[i] += f * (cv1[i] - cv0[i]);
  }
  return 0;
}

/* Returns 0; -1 when a held array does not fit or an end fails (arrays
 * made here are freed); AF_OUT_OF_MEMORY (reported). */
int AF_G2BlendCurve(AF_G2_BLEND_INPUT *pInput) {
  AF_NURB *c = pInput->pNurb;
  if (c->cv && c->cv_count != kBlendCvCount) return -1;
  if (c->knot && c->order != kBlendOrder) return -1;
  double *own_cv = nullptr, *own_knot = nullptr;
  if (!c->cv) {
    own_cv = static_cast<double *>(malloc(kBlendCvCount * 3 * sizeof(double)));
    if (!own_cv) {
      AF_REPORT_NO_MEMORY(pNurb->cv);
      return AF_OUT_OF_MEMORY;
    }
  }
  if (!c->knot) {
    own_knot = static_cast<double *>(malloc(sizeof kBlendKnots));
    if (!own_knot) {
      free(own_cv);
      AF_REPORT_NO_MEMORY(pNurb->knot);
      return AF_OUT_OF_MEMORY;
    }
  }
  if (own_cv) c->cv = own_cv;
  if (own_knot) c->knot = own_knot;
  c->dim = 3;
  c->is_rat = 0;
  c->order = kBlendOrder;
  c->cv_count = kBlendCvCount;
  memcpy(c->knot, kBlendKnots, sizeof kBlendKnots);
  /* The inner cvs are cleared: an end's evaluation multiplies the cvs it
   * does not yet own by zero basis values. */
  for (int i = 3; i < 5 * 3; i++) c->cv[i] = 0.0;
  if (AF_G2BlendEnd(pInput, 0) || AF_G2BlendEnd(pInput, 1)) {
    if (own_cv) {
      free(own_cv);
      c->cv = nullptr;
    }
    if (own_knot) {
      free(own_knot);
      c->knot = nullptr;
    }
    return -1;
  }
  return 0;
}
