/* AFNRODE.cpp: the adaptive Runge-Kutta integrator (embedded Cash-Karp
 * steps) and its uses: arc length of Bezier pieces and curves with tables
 * and their inversion, and rotation-minimising frames along a rail. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "core_internal.h"
#include "solve3_internal.h"

/* Systems up to this size keep their scratch on the stack. */
static const int kStackSystem = 5;

/* Step-size control: safety factor, growth and shrink exponents of a
 * fifth-order step, at most fivefold growth (below this error ratio the
 * growth formula would exceed it) and at most tenfold shrinking. */
static const double kSafety = 0.9;
static const double kGrowPower = -0.2;
static const double kShrinkPower = -0.25;
static const double kMaxGrowthErrorRatio = 0.000189;
static const double kMaxGrowth = 5.0;
static const double kMaxShrink = 0.1;

/* Floor of the scale term absolute_tol / fractional_tol. */
static const double kTinyScale = 1e-30;
/* Default relative tolerance of the integrator. */
static const double kDefaultFractionalTol = 1e-08;
/* Steps between polls of the cancel hook. */
static const int kCancelPollSteps = 16;

/* Arc length: absolute tolerance per unit of parameter and of polygon
 * length (a quarter of the rounding step), points of the refinement
 * tables, refinement passes, and the smallest table capacity. */
static const double kLengthAbsoluteTol = 5.551115123125783e-17;
static const int kRefineTablePoints = 25;
static const int kMaxRefinements = 100;
static const int kMinLengthTable = 100;
/* Integrations of length and frames may take this many steps. */
static const int kMaxSteps = 10000;
/* Bezier scratch below this many doubles stays on the stack. */
static const int kStackBezier = 51;

/* Rotation-minimising frame tolerances. */
static const double kFrameFractionalTol = 1e-06;
static const double kFrameAbsoluteTol = AF_SQRT_EPSILON;

/* The Cash-Karp embedded pair: nodes c, stage coefficients a, fifth-order
 * weights b and the differences from the embedded fourth-order weights. */
static const double kC2 = 0.2, kC3 = 0.3, kC4 = 0.6, kC5 = 1.0, kC6 = 0.875;
static const double kA21 = 0.2;
static const double kA31 = 3.0 / 40.0, kA32 = 9.0 / 40.0;
static const double kA41 = 0.3, kA42 = -0.9, kA43 = 1.2;
static const double kA51 = -11.0 / 54.0, kA52 = 2.5, kA53 = -70.0 / 27.0, kA54 = 35.0 / 27.0;
static const double kA61 = 1631.0 / 55296.0, kA62 = 175.0 / 512.0, kA63 = 575.0 / 13824.0,
                    kA64 = 44275.0 / 110592.0, kA65 = 253.0 / 4096.0;
static const double kB1 = 37.0 / 378.0, kB3 = 250.0 / 621.0, kB4 = 125.0 / 594.0,
                    kB6 = 512.0 / 1771.0;
static const double kE1 = kB1 - 2825.0 / 27648.0, kE3 = kB3 - 18575.0 / 48384.0,
                    kE4 = kB4 - 13525.0 / 55296.0, kE5 = -277.0 / 14336.0, kE6 = kB6 - 0.25;

/* One Cash-Karp step of size h from (t, Y) with dY/dt given: the
 * fifth-order solution in Yout and its difference from the embedded
 * fourth-order one in Yerr.  Returns 0; -1 when eval failed (reported);
 * AF_OUT_OF_MEMORY (reported) for a large system whose scratch failed. */
int rkck(const double *Y, const double *dYdt, int n, double t, double h,
         double *Yout, double *Yerr, AF_ODE_EVAL eval, void *context) {
  AF_ScratchArray<double, 6 * kStackSystem> scratch(6 * (size_t)n);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "rkck: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *k2 = scratch.data(), *k3 = k2 + n, *k4 = k3 + n, *k5 = k4 + n, *k6 = k5 + n,
         *y = k6 + n;
  int rc;
  for (int i = 0; i < n; i++) y[i] = Y[i] + h * kA21 * dYdt[i];
  if ((rc = eval(context, t + kC2 * h, y, k2)) >= 0) {
    for (int i = 0; i < n; i++) y[i] = Y[i] + h * (kA31 * dYdt[i] + kA32 * k2[i]);
    rc = eval(context, t + kC3 * h, y, k3);
  }
  if (rc >= 0) {
    for (int i = 0; i < n; i++) y[i] = Y[i] + h * (kA41 * dYdt[i] + kA42 * k2[i] + kA43 * k3[i]);
    rc = eval(context, t + kC4 * h, y, k4);
  }
  if (rc >= 0) {
    for (int i = 0; i < n; i++)
      y[i] = Y[i] + h * (kA51 * dYdt[i] + kA52 * k2[i] + kA53 * k3[i] + kA54 * k4[i]);
    rc = eval(context, t + kC5 * h, y, k5);
  }
  if (rc >= 0) {
    for (int i = 0; i < n; i++)
      y[i] = Y[i] + h * (kA61 * dYdt[i] + kA62 * k2[i] + kA63 * k3[i] + kA64 * k4[i] +
                         kA65 * k5[i]);
    rc = eval(context, t + kC6 * h, y, k6);
  }
  if (rc < 0) {
    AF_Error(__FILE__, __LINE__, "rkck: eval() failed.");
    return -1;
  }
  for (int i = 0; i < n; i++) {
    Yout[i] = Y[i] + h * (kB1 * dYdt[i] + kB3 * k3[i] + kB4 * k4[i] + kB6 * k6[i]);
    Yerr[i] = h * (kE1 * dYdt[i] + kE3 * k3[i] + kE4 * k4[i] + kE5 * k5[i] + kE6 * k6[i]);
  }
  return 0;
}

/* Step control shared by the two steppers: with errmax the error over its
 * allowance, either accept (1; *h_next grown) or give the shrunk retry step
 * in *h (0). */
static int AcceptOrShrink(double errmax, double *h, double *h_next) {
  if (errmax <= 1.0) {
    *h_next = errmax > kMaxGrowthErrorRatio ? kSafety * *h * pow(errmax, kGrowPower)
                                            : kMaxGrowth * *h;
    return 1;
  }
  const double trial = kSafety * *h * pow(errmax, kShrinkPower);
  *h = *h >= 0.0 ? fmax(trial, kMaxShrink * *h) : fmin(trial, kMaxShrink * *h);
  return 0;
}

/* General adaptive step: Cash-Karp steps, shrinking h until every
 * component's error is within fractional_tol times its scale.  Returns 0;
 * -1 when the Cash-Karp step failed; -2 when the step underflows against t
 * (both reported); AF_OUT_OF_MEMORY for a large system. */
int rkqs(double *Y, const double *dYdt, int n, double *t, double h_try,
         double fractional_tol, const double *scale, double *h_did,
         double *h_next, AF_ODE_EVAL eval, void *context) {
  AF_ScratchArray<double, 2 * kStackSystem> scratch(2 * (size_t)n);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "rkqs: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *trial = scratch.data(), *err = trial + n;
  double h = h_try;
  for (;;) {
    const int rc = rkck(Y, dYdt, n, *t, h, trial, err, eval, context);
    if (rc == AF_OUT_OF_MEMORY) return rc;
    if (rc < 0) {
      AF_Error(__FILE__, __LINE__, "rkqs: rkck() failed.");
      return -1;
    }
    double errmax = 0.0;
    for (int i = 0; i < n; i++) errmax = fmax(errmax, fabs(err[i] / scale[i]));
    errmax /= fractional_tol;
    const double h_used = h;
    if (AcceptOrShrink(errmax, &h, h_next)) {
      *h_did = h_used;
      *t += h_used;
      memcpy(Y, trial, (size_t)n * sizeof(double));
      return 0;
    }
    if (fabs(h) <= fabs(*t + h) * AF_EPSILON) {
      AF_Error(__FILE__, __LINE__, "rkqs: stepsize too small");
      return -2;
    }
  }
}

/* Frame step: the state is the unit X axis E of the frame (n = 3), kept
 * perpendicular to the rail's unit tangent and of unit length after each
 * trial step; the corrections count as error.  The context is the rail.
 * Never allocates.  Returns 0, or -1 (reported) on a failed step, a zero
 * axis or a step that underflows. */
int RPFrame_rkqs(double *Y, const double *dYdt, int n, double *t, double h_try,
                 double fractional_tol, const double *scale, double *h_did,
                 double *h_next, AF_ODE_EVAL eval, void *context) {
  (void)n;
  (void)scale;
  const AF_BEZIER *rail = static_cast<const AF_BEZIER *>(context);
  double h = h_try;
  for (;;) {
    double E[3], err[3], T[3], P[3];
    if (rkck(Y, dYdt, 3, *t, h, E, err, eval, context) != 0) {
      AF_Error(__FILE__, __LINE__, "rkck failed to compute E.");
      return -1;
    }
    if (AF_EvBezierUnitTangent(rail, *t + h, P, T) != 0) {
      AF_Error(__FILE__, __LINE__, "RPFrame_rkqs: rail tangent failed.");
      return -1;
    }
    const double d = -AF_DotProduct(3, T, E);
    if (d != 0.0)
      for (int i = 0; i < 3; i++) {
        E[i] += d * T[i];
        err[i] += fabs(d * T[i]);
      }
    const double L = AF_VectorLength(3, E);
    if (L == 0.0) {
      AF_Error(__FILE__, __LINE__, "|Etemp| = 0.");
      return -1;
    }
    const double r = 1.0 / L;
    for (int i = 0; i < 3; i++) {
      E[i] *= r;
      if (r > 1.0) err[i] *= r;
    }
    const double errmax = fmax(fabs(err[0]), fmax(fabs(err[1]), fabs(err[2]))) / fractional_tol;
    const double h_used = h;
    if (AcceptOrShrink(errmax, &h, h_next)) {
      *h_did = h_used;
      *t += h_used;
      memcpy(Y, E, sizeof E);
      return 0;
    }
    if (fabs(h) <= fabs(*t + h) * AF_EPSILON) {
      AF_Error(__FILE__, __LINE__, "stepsize too small in RPFrame_rkqs");
      return -1;
    }
  }
}

/* Integrates dY/dt = eval(t, Y) from t0 to t1 (either direction) with the
 * adaptive stepper ode_func.  With a table-count address and K >= 3, up to
 * K points (t0, points more than (t1 - t0)/(K - 1) apart, t1) are stored in
 * tab_t and tab_Y (n values a row).  Returns 0 (Y holds the end state); -1
 * eval failed; -2 ode_func failed; -3 step size too small; -4 too many
 * steps (each reported; Y unchanged); AF_CANCEL; AF_OUT_OF_MEMORY;
 * AF_ILLEGAL_INPUT. */
int AF_NRodeint(int n, double *Y, double t0, double t1, double fractional_tol,
                double absolute_tol, double first_step_size,
                double min_step_size, int max_step, int *good_count,
                int *bad_count, AF_ODE_EVAL eval, void *context,
                AF_ODE_STEP ode_func, int K, double *tab_t, double *tab_Y,
                int *tab_count) {
  AF_CHECK(!(min_step_size < 0.0));
  AF_CHECK(!(min_step_size >= 0.01 * fabs(t1 - t0)));
  AF_CHECK(!(fabs(first_step_size) >= fabs(t1 - t0)));
  AF_CHECK(!(fabs(first_step_size) < min_step_size));
  AF_CHECK(!(t0 == t1 || !eval || !ode_func || !Y || max_step < 100 || n < 1));
  AF_CHECK(!(fractional_tol < 0.0 || absolute_tol < 0.0));
  AF_CHECK(!(fractional_tol == 0.0 && absolute_tol == 0.0));
  if (fabs(first_step_size) == min_step_size) first_step_size = 0.01 * (t1 - t0);

  AF_ScratchArray<double, 3 * kStackSystem> scratch(3 * (size_t)n);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_NRodeint: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *scale = scratch.data(), *y = scale + n, *dydt = y + n;

  if (!tab_count || !tab_t || !tab_Y) K = 0;
  if (tab_count) *tab_count = 0;
  if (K < 3) K = 0;
  const double spacing = K ? (t1 - t0) / (K - 1) : 0.0;
  int stored = 0;

  if (fractional_tol == 0.0) fractional_tol = kDefaultFractionalTol;
  if (absolute_tol == 0.0) absolute_tol = fractional_tol * kTinyScale;
  const double scale_term = fmax(absolute_tol / fractional_tol, kTinyScale);

  double h = fabs(first_step_size);
  if (t1 < t0) h = -h;
  int good = 0, bad = 0;
  memcpy(y, Y, (size_t)n * sizeof(double));
  double last_t = t0 - 2.0 * spacing;
  double t = t0;
  int rc = -4;
  for (int step = 0; step < max_step; step++) {
    if ((max_step - step) % kCancelPollSteps == 0 && AF_CheckCancel() != 0) {
      rc = AF_CANCEL;
      break;
    }
    if (eval(context, t, y, dydt) < 0) {
      AF_Error(__FILE__, __LINE__, "AF_NRodeint: eval failed.");
      rc = -1;
      break;
    }
    for (int i = 0; i < n; i++) scale[i] = fabs(y[i]) + fabs(dydt[i] * h) + scale_term;
    if (K && stored < K && fabs(t - last_t) > fabs(spacing)) {
      tab_t[stored] = t;
      memcpy(tab_Y + (size_t)stored * n, y, (size_t)n * sizeof(double));
      stored++;
      last_t = t;
    }
    if ((t + h - t0) * (t + h - t1) > 0.0) h = t1 - t;
    double h_did = 0.0, h_next = 0.0;
    if (ode_func(y, dydt, n, &t, h, fractional_tol, scale, &h_did, &h_next, eval, context) < 0) {
      AF_Error(__FILE__, __LINE__, "AF_NRodeint: ode_func() failed.");
      rc = -2;
      break;
    }
    if (h_did == h)
      good++;
    else
      bad++;
    if ((t - t1) * (t1 - t0) >= 0.0) {
      memcpy(Y, y, (size_t)n * sizeof(double));
      if (K && stored < K) {
        tab_t[stored] = t;
        memcpy(tab_Y + (size_t)stored * n, y, (size_t)n * sizeof(double));
        stored++;
      }
      if (tab_count && stored) *tab_count = stored;
      rc = 0;
      break;
    }
    if (fabs(h_next) <= min_step_size) {
      AF_Error(__FILE__, __LINE__, "AF_NRodeint: step size too small.");
      rc = -3;
      break;
    }
    h = h_next;
  }
  if (rc == -4) AF_Error(__FILE__, __LINE__, "AF_NRodeint: too many steps.");
  if (good_count) *good_count = good;
  if (bad_count) *bad_count = bad;
  return rc;
}

/* dS/dt = |C'(t)| of the power-basis piece in the context.  Returns 0, or
 * -1 (dS/dt = 0) when the derivative cannot be formed. */
int AF_ArcLengthOdeFunc(void *context, double t, const double *Y, double *dYdt) {
  (void)Y;
  AF_ARC_LENGTH_CONTEXT *c = static_cast<AF_ARC_LENGTH_CONTEXT *>(context);
  if (!c->is_rat && c->dim == 3 && c->order >= 1) {
    /* The plain 3D piece, by the same Horner steps as the general
     * evaluator takes (its division by the unit weight changes no bit of
     * the derivative's length). */
    const double *cv = c->cv;
    const int order = c->order;
    double v0 = cv[3 * (order - 1)], v1 = cv[3 * (order - 1) + 1], v2 = cv[3 * (order - 1) + 2];
    double d[3] = {0.0, 0.0, 0.0};
    for (int k = order - 2; k >= 0; k--) {
      const double *p = cv + 3 * k;
      d[0] = d[0] * t + v0;
      d[1] = d[1] * t + v1;
      d[2] = d[2] * t + v2;
      v0 = v0 * t + p[0];
      v1 = v1 * t + p[1];
      v2 = v2 * t + p[2];
    }
    dYdt[0] = AF_ScaledLength3(d);
    return 0;
  }
  if (AF_EvPolynomial1Der(c->dim, c->is_rat, c->order, c->cv, t, nullptr, c->der) != 0) {
    dYdt[0] = 0.0;
    return -1;
  }
  dYdt[0] = AF_VectorLength(c->dim, c->der);
  return 0;
}

/* dE/dt = ((E . P'') / -|P'|^2) P': the turn of the frame axis E that keeps
 * it perpendicular to the rail's tangent without spinning about it.  The
 * context is the 3D rail on [0, 1].  Returns 0, or -1 (dE/dt = 0) where the
 * rail has no tangent or cannot be evaluated. */
int AF_RPFrameOdeFunc(void *context, double t, const double *Y, double *dYdt) {
  const AF_BEZIER *rail = static_cast<const AF_BEZIER *>(context);
  double P[3], D1[3], D2[3];
  double *out[3] = {P, D1, D2};
  dYdt[0] = dYdt[1] = dYdt[2] = 0.0;
  if (AF_EvBezierDer(3, rail->is_rat, rail->order, rail->cv, 0.0, 1.0, t, 2, out) != 0) return -1;
  const double q = -AF_DotProduct(3, D1, D1);
  if (q == 0.0) return -1;
  const double f = AF_DotProduct(3, Y, D2) / q;
  for (int i = 0; i < 3; i++) dYdt[i] = f * D1[i];
  return 0;
}

/* The frame's X axis carried from t0 to t1 along a 3D rail without turning
 * about the tangent: X0 is first projected perpendicular to the tangent at
 * t0 and made a unit vector.  Returns 0; AF_ILLEGAL_INPUT (reported) when
 * the rail has no tangent at t0 or X0 is along it; the integrator's
 * negative result (reported; X1 then holds the projected start axis). */
int AF_EvBezierRPFrame(const AF_BEZIER *rail, double t0, double t1,
                       const double *X0, double *X1) {
  AF_CHECK(!(!rail || !X0 || !X1 || rail->dim != 3));
  double P[3], T[3];
  memcpy(X1, X0, 3 * sizeof(double));
  if (AF_EvBezierUnitTangent(rail, t0, P, T) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_EvBezierRPFrame: Evalution of rail tangent at t0 failed.");
    return AF_ILLEGAL_INPUT;
  }
  const double d = AF_DotProduct(3, X1, T);
  for (int i = 0; i < 3; i++) X1[i] -= d * T[i];
  const double len = AF_VectorLength(3, X1);
  if (len == 0.0) {
    AF_Error(__FILE__, __LINE__, "AF_EvBezierRPFrame: UnitE0 not perp to rail'(t0)");
    return AF_ILLEGAL_INPUT;
  }
  for (int i = 0; i < 3; i++) X1[i] /= len;
  const double min_step = AF_EPSILON * fmax(fabs(t0), fmax(fabs(t1), fabs(t1 - t0)));
  const int rc = AF_NRodeint(3, X1, t0, t1, kFrameFractionalTol, kFrameAbsoluteTol,
                             0.01 * (t1 - t0), min_step, kMaxSteps, nullptr, nullptr,
                             AF_RPFrameOdeFunc, const_cast<AF_BEZIER *>(rail), RPFrame_rkqs, 0,
                             nullptr, nullptr, nullptr);
  if (rc < 0) {
    AF_Error(__FILE__, __LINE__, "AF_EvBezierRPFrame: AF_NRodeint() failed");
    return rc;
  }
  return 0;
}

/* Table capacity from an optional count: below 3 means none; the count is
 * cleared. */
static int TakeTableCapacity(int *tab_count) {
  int cap = tab_count ? *tab_count : 0;
  if (tab_count) *tab_count = 0;
  return cap < 3 ? 0 : cap;
}

/* Arc length of a Bezier piece from t0 to t1 (either order), with an
 * optional table of (t, s) pairs: *tab_count in is the capacity (below 3:
 * none), out the points stored.  Returns 0; -1 when the integration failed
 * (reported); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported) when a large
 * piece's scratch cannot be allocated. */
int AF_LengthBezier(const AF_BEZIER *pBez, double t0, double t1,
                    double tolerance, int *tab_count, double *tab_t,
                    double *tab_s, double *length) {
  AF_CHECK(!(!pBez || !pBez->cv || !length || pBez->dim < 1 || pBez->order < 1));
  *length = 0.0;
  int cap = TakeTableCapacity(tab_count);
  const int cvdim = pBez->dim + pBez->is_rat;
  AF_ScratchArray<double, kStackBezier> scratch((size_t)pBez->dim + (size_t)cvdim * pBez->order);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_LengthBezier: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  double *poly = scratch.data();
  memcpy(poly, pBez->cv, (size_t)cvdim * pBez->order * sizeof(double));
  AF_BezierToPolynomial(cvdim, pBez->order, poly);
  AF_ARC_LENGTH_CONTEXT ctx = {pBez->dim, pBez->is_rat, pBez->order, poly,
                               poly + (size_t)cvdim * pBez->order};
  double polygon = 0.0;
  if (pBez->order >= 2 && AF_LengthBezierPolygon(pBez, &polygon) != 0) polygon = 0.0;
  const double span = fabs(t1 - t0);
  double S = 0.0;
  const int rc = AF_NRodeint(1, &S, t0, t1, tolerance, kLengthAbsoluteTol * span * polygon,
                             0.01 * span, AF_EPSILON * fmax(fabs(t0), fmax(fabs(t1), span)),
                             kMaxSteps, nullptr, nullptr, AF_ArcLengthOdeFunc, &ctx, rkqs, cap,
                             tab_t, tab_s, cap ? tab_count : nullptr);
  if (rc < 0) {
    AF_Error(__FILE__, __LINE__, "AF_LengthBezier: AF_NRodeint() failed.");
    return -1;
  }
  *length = S;
  return 0;
}

/* Arc length of a curve from t0 to t1 (t0 < t1, inside the domain), span by
 * span, with an optional (t, s) table as in AF_LengthBezier.  Returns 0; 1
 * when the table is too short for 2 (spans) + 1 points (warned; length
 * still computed, no table); -3 when a span's length failed (reported);
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported) for a large span's
 * scratch. */
int AF_LengthNurb(const AF_NURB *nurb, double t0, double t1, double tolerance,
                  int *tab_count, double *tab_t, double *tab_s,
                  double *length) {
  AF_CHECK(!(!length));
  *length = 0.0;
  int cap = TakeTableCapacity(tab_count);
  if (!tab_t || !tab_s) cap = 0;
  AF_CHECK_NURB(nurb);
  const int order = nurb->order, cv_count = nurb->cv_count, cvdim = nurb->dim + nurb->is_rat;
  const double *knot = nurb->knot;
  AF_CHECK(!(t1 <= t0));
  AF_CHECK(!(t0 < knot[order - 2]));
  AF_CHECK(!(t1 > knot[cv_count - 1]));
  int span0 = 0, span1 = 0;
  AF_GetKnotSpan(order, cv_count, knot, t0, 1, 0, &span0);
  AF_GetKnotSpan(order, cv_count, knot, t1, -1, span0, &span1);
  AF_CHECK(knot[order + span0 - 2] <= t0 && t0 < knot[order + span0 - 1]);
  AF_CHECK(knot[order + span1 - 2] < t1 && t1 <= knot[order + span1 - 1]);
  AF_CHECK(span0 <= span1 && span0 >= 0 && span1 <= cv_count - order);
  int result = 0;
  int spans_left = AF_CountIncreases(knot + order - 2 + span0, span1 - span0 + 2);
  if (cap && 2 * spans_left + 1 > cap) {
    AF_Warning(__FILE__, __LINE__, "Tabulation arrays too short in AF_LengthNurb - no tabulation");
    cap = 0;
    result = 1;
  }
  AF_ScratchArray<double, kStackBezier> scratch((size_t)order * cvdim);
  if (!scratch.ok()) {
    AF_Error(__FILE__, __LINE__, "AF_LengthNurb: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  AF_BEZIER bez = {nurb->dim, nurb->is_rat, order, scratch.data()};
  int stored = 0;
  double total = 0.0;
  for (int s = span0; s <= span1; s++) {
    const double k0 = knot[s + order - 2], k1 = knot[s + order - 1];
    if (!(k0 < k1)) continue;
    const double a = fmax(k0, t0), b = fmin(k1, t1);
    memcpy(bez.cv, nurb->cv + (size_t)s * cvdim, (size_t)order * cvdim * sizeof(double));
    AF_ConvertSpanToBezier(cvdim, order, bez.cv, knot + s, a, b);
    int k = 0;
    if (cap) {
      k = (cap - stored) / spans_left;
      if (k < 3) k = 3;
    }
    double len = 0.0;
    if (AF_LengthBezier(&bez, 0.0, 1.0, tolerance, cap ? &k : nullptr,
                        cap ? tab_t + stored : nullptr, cap ? tab_s + stored : nullptr,
                        &len) != 0) {
      AF_Error(__FILE__, __LINE__, "AF_LengthNurb: AF_LengthBezier() failed.");
      *length = 0.0;
      return -3;
    }
    for (int i = 0; i + 1 < k; i++) {
      tab_t[stored] = a + tab_t[stored] * (b - a);
      tab_s[stored] += total;
      stored++;
    }
    total += len;
    spans_left--;
  }
  if (cap) {
    tab_t[stored] = t1;
    tab_s[stored] = total;
    *tab_count = stored + 1;
  }
  *length = total;
  return result;
}

/* Parameters at which the arc length from t0 reaches the fractions s[i] of
 * the length of [t0, t1] (s rising, in [0, 1]).  One tabulated length
 * integration serves all fractions; a value between table points is
 * refined on its span's Bezier piece until a table point lies within
 * length * tolerance of the target.  Returns the number of values whose
 * refinement ended without such a point (0 normally); -1 the length failed;
 * -2 the table is corrupted; -3 a table interval crosses a span; -4 the
 * refinement lost its target; -5 a Bezier length failed (each reported);
 * AF_OUT_OF_MEMORY (reported); AF_ILLEGAL_INPUT.  length is optional. */
int AF_ArcLengthPointsOnNurb(const AF_NURB *nurb, double t0, double t1,
                             int count, const double *s, double tolerance,
                             double *t, double *length) {
  if (length) *length = 0.0;
  AF_CHECK_NURB(nurb);
  AF_CHECK(!(!t));
  AF_CHECK(!(count < 1 || !s || s[0] < 0.0 || s[0] > 1.0));
  for (int i = 1; i < count; i++) AF_CHECK(s[i] > s[i - 1] && s[i] <= 1.0);
  int first = 0, last = count - 1;
  if (s[0] == 0.0) t[first++] = t0;
  if (last >= first && s[last] == 1.0) t[last--] = t1;
  if (last < first) {
    if (length) {
      double L = 0.0;
      if (AF_LengthNurb(nurb, t0, t1, tolerance, nullptr, nullptr, nullptr, &L) != 0) {
        AF_Error(__FILE__, __LINE__, "AF_ArcLengthPointsOnNurb: AF_LengthNurb() failed.");
        return -1;
      }
      *length = L;
    }
    return 0;
  }
  const int order = nurb->order, cv_count = nurb->cv_count, cvdim = nurb->dim + nurb->is_rat;
  const double *knot = nurb->knot;
  int cap = 2 * (cv_count + (last - first + 1)) + 3;
  if (cap < kMinLengthTable) cap = kMinLengthTable;
  const size_t bez_size = (size_t)order * cvdim;
  double *block = static_cast<double *>(
      malloc((bez_size + 2 * (size_t)cap + 2 * (size_t)kRefineTablePoints) * sizeof(double)));
  if (!block) {
    AF_REPORT_NO_MEMORY(block);
    return AF_OUT_OF_MEMORY;
  }
  double *bez_cv = block, *tab_t = bez_cv + bez_size, *tab_s = tab_t + cap;
  double *sub_t = tab_s + cap, *sub_s = sub_t + kRefineTablePoints;
  int n = cap;
  double L = 0.0;
  int rc = AF_LengthNurb(nurb, t0, t1, tolerance, &n, tab_t, tab_s, &L);
  if (rc != 0) {
    AF_Error(__FILE__, __LINE__, "AF_ArcLengthPointsOnNurb: AF_LengthNurb() failed.");
    free(block);
    return -1;
  }
  if (length) *length = L;
  const double e = L * tolerance;
  AF_BEZIER bez = {nurb->dim, nurb->is_rat, order, bez_cv};
  int unrefined = 0, j = 0, span = 0;
  rc = 0;
  for (int i = first; i <= last && rc == 0; i++) {
    const double target = L * s[i];
    const int r = AF_FindArrayInterval(tab_s + j, n - j, target);
    if (r < 0 || j + r >= n - 1) {
      AF_Error(__FILE__, __LINE__, "AF_ArcLengthPointsOnNurb: length table corrupted.");
      rc = -2;
      break;
    }
    j += r;
    const double ta = tab_t[j], tb = tab_t[j + 1], sa = tab_s[j], sb = tab_s[j + 1];
    if (fabs(sa - target) <= e) {
      t[i] = ta;
      continue;
    }
    if (fabs(sb - target) <= e) {
      t[i] = tb;
      continue;
    }
    AF_GetKnotSpan(order, cv_count, knot, ta, 1, span, &span);
    if (!(knot[span + order - 2] <= ta && tb <= knot[span + order - 1])) {
      AF_Error(__FILE__, __LINE__, "AF_ArcLengthPointsOnNurb: tab_t interval not in nurb span");
      rc = -3;
      break;
    }
    memcpy(bez_cv, nurb->cv + (size_t)span * cvdim, bez_size * sizeof(double));
    AF_ConvertSpanToBezier(cvdim, order, bez_cv, knot + span, ta, tb);
    /* x is the answer's Bezier parameter; [a, b] the Bezier interval still
     * holding the target, whose length from the table's point sa is base. */
    double x = (target - sa) / (sb - sa), a = 0.0, b = 1.0, base = sa;
    int found = 0;
    for (int pass = 0; pass < kMaxRefinements && !found; pass++) {
      if (target <= base) {
        AF_Error(__FILE__, __LINE__, "AF_ArcLengthPointsOnNurb: should never happen, but it did");
        rc = -4;
        break;
      }
      int k = kRefineTablePoints;
      double sub_len = 0.0;
      if (AF_LengthBezier(&bez, a, b, tolerance, &k, sub_t, sub_s, &sub_len) != 0) {
        AF_Error(__FILE__, __LINE__, "AF_ArcLengthPointsOnNurb: AF_LengthBezier() failed");
        rc = -5;
        break;
      }
      const int m = AF_FindArrayInterval(sub_s, k, target - base);
      if (m < 0 || m >= k - 1) break;
      if (fabs(sub_s[m] + base - target) <= e) {
        x = sub_t[m];
        found = 1;
      } else if (fabs(sub_s[m + 1] + base - target) <= e) {
        x = sub_t[m + 1];
        found = 1;
      } else {
        /* Narrow to the sub-interval and place the answer in it linearly. */
        const double f = (target - base - sub_s[m]) / (sub_s[m + 1] - sub_s[m]);
        base += sub_s[m];
        a = sub_t[m];
        b = sub_t[m + 1];
        x = a + f * (b - a);
      }
    }
    if (rc) break;
    if (!found) unrefined++;
    t[i] = ta + x * (tb - ta);
  }
  free(block);
  return rc ? rc : unrefined;
}

/* The parameter at one fraction s of the length.  Returns as
 * AF_ArcLengthPointsOnNurb; a negative result is also reported here. */
int AF_ArcLengthPointOnNurb(const AF_NURB *nurb, double t0, double t1,
                            double s, double tolerance, double *t,
                            double *length) {
  const int rc = AF_ArcLengthPointsOnNurb(nurb, t0, t1, 1, &s, tolerance, t, length);
  if (rc < 0) AF_Error(__FILE__, __LINE__, "AF_ArcLengthPointOnNurb");
  return rc;
}
