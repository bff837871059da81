/* SWEEP.cpp: frames along rails (planar, rotation-minimising, between two
 * rails) and the surfaces swept by placing shape curves in those frames.
 * Surfaces through given sections (lofts) live in LOFT.cpp. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "fit_internal.h"

/* A vector this short (or a cross product this small) counts as zero when a
 * frame axis is built from it. */
static const double kFrameZero = AF_SQRT_EPSILON;
/* Rails closer than this are taken to meet. */
static const double kRailsMeet = AF_SQRT_EPSILON;
/* A caller's start axis must have a length within this of 1 ... */
static const double kStartAxisLength = 0.0001;
/* ... and a cosine with the start tangent of at most this. */
static const double kStartAxisCosine = 0.001;
/* Bezier parameters closer than this to the previous one reuse its axis
 * instead of integrating across a vanishing stretch. */
static const double kSameBezierParameter = 1e-10;
/* A stretch that starts this close to a span end has nothing left to
 * integrate before the next span. */
static const double kSpanEndParameter = 0.9999999999;
/* Scratch Bezier values of the one-rail frames kept on the stack. */
static const int kStackBezierValues = 21;

static void Cross(const double *A, const double *B, double *C) {
  const double c0 = A[1] * B[2] - A[2] * B[1];
  const double c1 = A[2] * B[0] - A[0] * B[2];
  const double c2 = A[0] * B[1] - A[1] * B[0];
  C[0] = c0;
  C[1] = c1;
  C[2] = c2;
}

/* V made a unit vector in place; returns 0, or -1 (V untouched) when its
 * length is at most min_length. */
static int Unitize(double *V, double min_length) {
  const double len = AF_VectorLength(3, V);
  if (!(len > min_length)) return -1;
  for (int i = 0; i < 3; i++) V[i] /= len;
  return 0;
}

/* The argument checks of the frame lists: parameters present, the first
 * below the last, all of them inside the rail's domain ends. */
static int CheckRailParameters(const AF_NURB *rail, int t_count, const double *t) {
  AF_CHECK(t_count >= 1);
  AF_CHECK(!(t_count > 1 && t[0] >= t[t_count - 1]));
  AF_CHECK(!(t[0] < rail->knot[rail->order - 2]));
  AF_CHECK(!(t[t_count - 1] > rail->knot[rail->cv_count - 1]));
  return 0;
}

/* ------------------------------------------------------------------------
 * Planar frames
 * ------------------------------------------------------------------------ */

int AF_GetPlanarRailFrame(const double *D, const double *N, double *X,
                          double *Y, double *T) {
  if (AF_UnitVector(3, D, T) != 0) {
    memcpy(Y, N, 3 * sizeof(double));
    AF_GetPerpendicularPair(N, T, X);
    AF_Error(__FILE__, __LINE__, "AF_GetPlanarRailFrame: |rail derivative| = 0");
    return -1;
  }
  Cross(N, T, X);
  if (Unitize(X, 0.0) != 0) {
    AF_GetPerpendicularPair(T, X, Y);
    AF_Error(__FILE__, __LINE__, "AF_GetPlanarRailFrame: |Unit normal X rail derivative = 0");
    return -2;
  }
  Cross(T, X, Y);
  Unitize(Y, 0.0);
  return 0;
}

int AF_GetPlanarRailFrames(const double *N, const AF_NURB *rail, int t_count,
                           const double *t, AF_FRAME *frame) {
  AF_CHECK(N && rail && t && frame);
  AF_CHECK(rail->dim == 3 && rail->knot && rail->cv);
  AF_CHECK(rail->order >= 2 && rail->cv_count >= rail->order);
  if (CheckRailParameters(rail, t_count, t) != 0) return AF_ILLEGAL_INPUT;
  int span = 0;
  for (int i = 0; i < t_count; i++) {
    double D[3];
    const int rc = AF_EvNurb1Der(rail, span, t[i], 1, frame[i].P, D);
    if (rc < 0) {
      AF_Error(__FILE__, __LINE__, "AF_GetPlanarRailFrames: rail evalution failed");
      return -1;
    }
    span = rc;
    if (AF_GetPlanarRailFrame(D, N, frame[i].X, frame[i].Y, frame[i].T) != 0) return -2;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Rotation-minimising frames along one rail
 * ------------------------------------------------------------------------ */

/* The rail's spans walked forwards in Bezier form.  span is the index of
 * the current span; [a, b] its parameter interval. */
struct RailWalk {
  const AF_NURB *rail;
  AF_BEZIER bez;
  int span;
  double a, b;
};

static void LoadSpan(RailWalk *w, int span) {
  const AF_NURB *r = w->rail;
  const int cvdim = r->dim + r->is_rat;
  w->span = span;
  w->a = r->knot[span + r->order - 2];
  w->b = r->knot[span + r->order - 1];
  memcpy(w->bez.cv, r->cv + (size_t)span * cvdim, (size_t)r->order * cvdim * sizeof(double));
  AF_ConvertSpanToBezier(cvdim, r->order, w->bez.cv, r->knot + span, w->a, w->b);
}

/* Moves to the next non-empty span; returns 0, or -1 at the last span. */
static int NextSpan(RailWalk *w) {
  const AF_NURB *r = w->rail;
  for (int s = w->span + 1; s <= r->cv_count - r->order; s++)
    if (r->knot[s + r->order - 2] < r->knot[s + r->order - 1]) {
      LoadSpan(w, s);
      return 0;
    }
  return -1;
}

/* Bezier parameter of t on the current span, exactly 0 at a and 1 at b. */
static double SpanParameter(const RailWalk *w, double t) {
  if (t == w->a) return 0.0;
  if (t == w->b) return 1.0;
  return (t - w->a) / (w->b - w->a);
}

/* X made perpendicular to T and unit; a perpendicular of T when the
 * projection vanishes. */
static void ProjectAxis(const double *T, double *X) {
  const double d = AF_DotProduct(3, X, T);
  for (int i = 0; i < 3; i++) X[i] -= d * T[i];
  if (Unitize(X, 0.0) != 0) AF_GetPerpendicularVector(T, X);
}

/* Start axis of the frames at Bezier parameter u: the caller's X0 after its
 * checks, else the principal normal, else a perpendicular of T.  Fills
 * P, T and X.  Returns 0 or a frame result code. */
static int StartFrame(const AF_BEZIER *bez, double u, const double *X0, double *P,
                      double *T, double *X) {
  double D1[3], D2[3], K[3];
  if (AF_EvBezier2Der(bez, u, P, D1, D2) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_Get1RailFrames");
    return -1;
  }
  if (AF_EvCurvature(3, D1, D2, T, K) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_Get1RailFrames: first derivative = 0");
    return -2;
  }
  if (X0) {
    if (fabs(AF_VectorLength(3, X0) - 1.0) > kStartAxisLength) {
      AF_Error(__FILE__, __LINE__, "AF_Get1RailFrames: |UnitFrameX0| != 1");
      return AF_ILLEGAL_INPUT;
    }
    if (fabs(AF_DotProduct(3, X0, T)) > kStartAxisCosine) {
      AF_Error(__FILE__, __LINE__, "AF_Get1RailFrames: |UnitFrameX0 o T| > 0.001");
      return AF_ILLEGAL_INPUT;
    }
    memcpy(X, X0, 3 * sizeof(double));
    return 0;
  }
  if (Unitize(K, kFrameZero) != 0) K[0] = K[1] = K[2] = 0.0;
  const double d = AF_DotProduct(3, K, T);
  for (int i = 0; i < 3; i++) X[i] = K[i] - d * T[i];
  if (Unitize(X, kFrameZero) == 0) return 0;
  if (AF_GetPerpendicularVector(T, X) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_Get1RailFrames: can't get valid initial condition");
    return -3;
  }
  return Unitize(X, 0.0) == 0 ? 0 : -3;
}

/* Carries X from Bezier parameter u0 to u1 on the current span; when the
 * frame ODE fails, reports why and projects X perpendicular to the tangent
 * at u1 instead. */
static void CarryAxis(const AF_BEZIER *bez, double u0, double u1, double *X,
                      const char *failure) {
  double X1[3];
  if (AF_EvBezierRPFrame(bez, u0, u1, X, X1) == 0) {
    memcpy(X, X1, sizeof X1);
    return;
  }
  AF_Error(__FILE__, __LINE__, "%s", failure);
  double P[3], T[3];
  if (AF_EvBezierUnitTangent(bez, u1, P, T) == 0) ProjectAxis(T, X);
}

int AF_Get1RailFrames(const double *X0, const AF_NURB *rail, int t_count,
                      const double *t, AF_FRAME *frame) {
  AF_CHECK(rail && t && frame);
  AF_CHECK(rail->dim == 3 && rail->knot && rail->cv);
  AF_CHECK(rail->is_rat == 0 || rail->is_rat == 1);
  AF_CHECK(rail->order >= 2 && rail->cv_count >= rail->order);
  if (CheckRailParameters(rail, t_count, t) != 0) return AF_ILLEGAL_INPUT;
  for (int i = 1; i < t_count; i++) AF_CHECK(t[i] >= t[i - 1]);

  const int order = rail->order;
  AF_ScratchArray<double, kStackBezierValues> scratch((size_t)order * (3 + rail->is_rat));
  if (!scratch.ok()) {
    AF_REPORT_NO_MEMORY(scratch);
    return AF_OUT_OF_MEMORY;
  }
  RailWalk w = {rail, {3, rail->is_rat, order, scratch.data()}, 0, 0.0, 0.0};
  const int last_span = rail->cv_count - order;
  int span = AF_FindArrayInterval(rail->knot + order - 2, last_span + 2, t[0]);
  if (span < 0) span = 0;
  if (span > last_span) span = last_span;
  /* The interval search lands on a non-empty span except at the domain
   * end, where the last non-empty span ends. */
  while (span > 0 && !(rail->knot[span + order - 2] < rail->knot[span + order - 1])) span--;
  LoadSpan(&w, span);

  double u_prev = SpanParameter(&w, t[0]);
  int rc = StartFrame(&w.bez, u_prev, X0, frame[0].P, frame[0].T, frame[0].X);
  if (rc != 0) return rc;
  for (int i = 1; i < t_count; i++) {
    if (t[i] == t[i - 1]) {
      /* The same parameter gives the same frame, bit for bit. */
      frame[i] = frame[i - 1];
      continue;
    }
    const double *X_prev = frame[i - 1].X;
    double X[3] = {X_prev[0], X_prev[1], X_prev[2]};
    double u = SpanParameter(&w, t[i]);
    while (u > 1.0) {
      if (u_prev < kSpanEndParameter)
        CarryAxis(&w.bez, u_prev, 1.0, X,
                  "AF_Get1RailFrames: partial bezier RPFrame ODE eval failed - inventing frame");
      if (NextSpan(&w) != 0) break;
      u_prev = 0.0;
      u = SpanParameter(&w, t[i]);
    }
    AF_FRAME *f = frame + i;
    if (AF_EvBezierUnitTangent(&w.bez, u, f->P, f->T) != 0) {
      AF_Error(__FILE__, __LINE__, "AF_Get1RailFrames: eval for P and T failed.");
      return -4;
    }
    if (u - kSameBezierParameter <= u_prev)
      ProjectAxis(f->T, X);
    else
      CarryAxis(&w.bez, u_prev, u, X,
                "AF_Get1RailFrames: full bezier RPFrame ODE eval failed - inventing frame");
    memcpy(f->X, X, sizeof X);
    u_prev = u;
  }
  for (int i = 0; i < t_count; i++) {
    Cross(frame[i].T, frame[i].X, frame[i].Y);
    Unitize(frame[i].Y, 0.0);
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Frames between two rails
 * ------------------------------------------------------------------------ */

int AF_Get2RailFrame(const double *P0, const double *D0, const double *P1,
                     const double *D1, double *half_width, double *origin,
                     double *X, double *Y, double *T) {
  for (int i = 0; i < 3; i++) {
    origin[i] = 0.5 * (P0[i] + P1[i]);
    X[i] = P1[i] - P0[i];
    T[i] = 0.5 * (D0[i] + D1[i]);
  }
  const double d = AF_VectorLength(3, X);
  if (half_width) *half_width = 0.5 * d;
  if (d > kRailsMeet) {
    for (int i = 0; i < 3; i++) X[i] /= d;
    Cross(T, X, Y);
    if (Unitize(Y, 0.0) != 0) {
      AF_GetPerpendicularPair(X, Y, T);
      AF_Error(__FILE__, __LINE__, "AF_Get2RailFrame: up = 0");
      return -1;
    }
    Cross(X, Y, T);
    if (AF_VectorLength(3, T) != 1.0) Unitize(T, 0.0);
    return 0;
  }
  if (half_width) *half_width = 0.0;
  if (Unitize(T, 0.0) != 0) {
    const double fixed[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    memcpy(X, fixed[0], sizeof fixed[0]);
    memcpy(Y, fixed[1], sizeof fixed[1]);
    memcpy(T, fixed[2], sizeof fixed[2]);
    AF_Error(__FILE__, __LINE__, "AF_Get2RailFrame: rails close together and forward = 0.");
    return -2;
  }
  Cross(D1, D0, Y);
  if (Unitize(Y, 0.0) != 0) {
    AF_GetPerpendicularPair(T, X, Y);
    AF_Error(__FILE__, __LINE__, "AF_Get2RailFrame: rails close together and (anti)parallel.");
    return -3;
  }
  const double c = AF_DotProduct(3, Y, T);
  for (int i = 0; i < 3; i++) Y[i] -= c * T[i];
  if (Unitize(Y, 0.0) != 0) {
    AF_GetPerpendicularPair(T, X, Y);
    return 1;
  }
  Cross(Y, T, X);
  Unitize(X, 0.0);
  return 1;
}

int AF_Get2RailFrames(const AF_NURB *rail0, const AF_NURB *rail1, int t_count,
                      const double *t0, const double *t1, double *half_width,
                      AF_FRAME *frame) {
  AF_CHECK(frame != NULL);
  AF_CHECK(rail0 && rail1 && t0 && t1);
  const AF_NURB *rails[2] = {rail0, rail1};
  const double *params[2] = {t0, t1};
  for (int r = 0; r < 2; r++) {
    const AF_NURB *rail = rails[r];
    AF_CHECK((rail->dim == 2 || rail->dim == 3) && rail->knot && rail->cv);
    AF_CHECK(rail->order >= 2 && rail->cv_count >= rail->order);
    if (CheckRailParameters(rail, t_count, params[r]) != 0) return AF_ILLEGAL_INPUT;
  }
  int span0 = 0, span1 = 0;
  for (int i = 0; i < t_count; i++) {
    double P0[3] = {0, 0, 0}, D0[3] = {0, 0, 0}, P1[3] = {0, 0, 0}, D1[3] = {0, 0, 0};
    int rc = AF_EvNurb1Der(rail0, span0, t0[i], 1, P0, D0);
    if (rc < 0) {
      AF_Error(__FILE__, __LINE__, "AF_Get2RailFrames: evaluation of first rail failed");
      return -1;
    }
    span0 = rc;
    rc = AF_EvNurb1Der(rail1, span1, t1[i], 1, P1, D1);
    if (rc < 0) {
      AF_Error(__FILE__, __LINE__, "AF_Get2RailFrames: evaluation of second rail failed");
      return -2;
    }
    span1 = rc;
    AF_FRAME *f = frame + i;
    rc = AF_Get2RailFrame(P0, D0, P1, D1, half_width ? half_width + i : nullptr, f->P, f->X,
                          f->Y, f->T);
    if (rc < 0) {
      AF_Error(__FILE__, __LINE__, "AF_Get2RailFrames:");
      return -3;
    }
    if (i == 0 && rc == 1)
      for (int k = 0; k < 3; k++) {
        f->X[k] = -f->X[k];
        f->Y[k] = -f->Y[k];
      }
  }
  return 0;
}

/* ========================================================================
 * Sweep surfaces
 * ======================================================================== */

/* Order of the sweep along the rails. */
static const int kSweepOrder = 4;
/* Length tolerance of the u knots and of the rails' arc-length division. */
static const double kSweepLengthTol = 0.0001;
/* Shape positions of up to this many shapes stay on the stack. */
static const int kStackShapes = 32;
/* The blending sharpness exponent is used within +-this. */
static const double kMaxTenacity = 5.0;
/* Section fractions of up to this many abscissae stay on the stack. */
static const int kStackFractions = 64;

/* Appends to a growing list of doubles.  Returns 0 or AF_OUT_OF_MEMORY. */
struct ValueList {
  double *v = nullptr;
  int count = 0, capacity = 0;
  ~ValueList() { free(v); }
  int Add(double x) {
    if (count == capacity) {
      const int grown = capacity < 16 ? 32 : 2 * capacity;
      if (grown < capacity) return AF_OUT_OF_MEMORY;
      double *bigger = static_cast<double *>(malloc((size_t)grown * sizeof(double)));
      if (!bigger) {
        AF_REPORT_NO_MEMORY(bigger);
        return AF_OUT_OF_MEMORY;
      }
      if (count) memcpy(bigger, v, (size_t)count * sizeof(double));
      free(v);
      v = bigger;
      capacity = grown;
    }
    v[count++] = x;
    return 0;
  }
};

static void FreeNurbArrays(AF_NURB *c) {
  free(c->cv);
  free(c->knot);
  c->cv = c->knot = nullptr;
}

static int CheckSweepRail(const AF_SWEEP_INPUT *pInput, int r) {
  const AF_NURB *pNurb = pInput->apRail[r];
  const double *t = pInput->aRailParameter[r];
  const int n = pInput->shape_count;
  AF_CHECK_NURB(pNurb);
  AF_CHECK(t != NULL);
  const double t0 = pNurb->knot[pNurb->order - 2], t1 = pNurb->knot[pNurb->cv_count - 1];
  AF_CHECK(t0 < t1);
  AF_CHECK(t[0] >= t0 && t[0] <= t1);
  AF_CHECK(t[n - 1] >= t0 && t[n - 1] <= t1);
  for (int i = 1; i < n; i++) AF_CHECK(t[i] > t[i - 1]);
  AF_CHECK(!(pInput->is_closed && (t[0] != t0 || t[n - 1] != t1)));
  return 0;
}

int CheckSweepInput(int rail_count, const AF_SWEEP_INPUT *pInput) {
  AF_CHECK(rail_count >= 1 && rail_count <= 2);
  AF_CHECK(pInput != NULL);
  AF_CHECK(pInput->shape_count >= 2);
  AF_CHECK(pInput->shape_cv != NULL);
  for (int i = 0; i < pInput->shape_count; i++) AF_CHECK(pInput->shape_cv[i] != NULL);
  AF_CHECK(pInput->shape_is_rat >= 0 && pInput->shape_is_rat <= 1);
  AF_CHECK(pInput->shape_order >= 2 && pInput->shape_order <= pInput->shape_cv_count);
  AF_CHECK(pInput->shape_knot != NULL);
  AF_CHECK(pInput->tolerance >= 0.0);
  AF_CHECK(pInput->blend_option >= 0 && pInput->blend_option <= 1);
  for (int r = 0; r < 2; r++) {
    if (r < rail_count) {
      if (CheckSweepRail(pInput, r) != 0) return AF_ILLEGAL_INPUT;
    } else {
      AF_CHECK(pInput->apRail[r] == NULL && pInput->aRailParameter[r] == NULL);
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Knots along the rails
 * ------------------------------------------------------------------------ */

/* The rail pieces between two shapes, parameterised by arc length; with two
 * rails they share one knot vector on the mean length. */
static int SweepPieces(const AF_NURB *rail0, const AF_NURB *rail1, double a0, double b0,
                       double a1, double b1, double h, AF_NURB piece[2]) {
  int rc = AF_RefitNurb(rail0, a0, b0, h, 0.0, 1, piece);
  if (rc >= 0 && rail1) rc = AF_RefitNurb(rail1, a1, b1, h, 0.0, 1, piece + 1);
  if (rc < 0) return rc == AF_OUT_OF_MEMORY ? rc : -1;
  if (!rail1) return 0;
  const double L = 0.5 * (piece[0].knot[piece[0].cv_count - 1] + piece[1].knot[piece[1].cv_count - 1]);
  AF_NURB family = {};
  /* The family fit raises a tolerance below its rounding floor. */
  rc = AF_NurbFitToNurbs(2, piece, nullptr, h > 0.0 ? h : AF_EPSILON * AF_EPSILON, 0.0, &family);
  if (rc < 0) return rc == AF_OUT_OF_MEMORY ? rc : -1;
  AF_SetKnotDomain(0.0, L, family.order, family.cv_count, family.knot);
  const int cv_count = family.cv_count, knots = cv_count + 2;
  rc = 0;
  for (int k = 0; k < 2 && rc == 0; k++) {
    const int dim = piece[k].dim, offset = k == 0 ? 0 : piece[0].dim;
    double *cv = static_cast<double *>(malloc((size_t)cv_count * dim * sizeof(double)));
    double *knot = static_cast<double *>(malloc((size_t)knots * sizeof(double)));
    if (!cv || !knot) {
      free(cv);
      free(knot);
      AF_REPORT_NO_MEMORY(cv);
      rc = AF_OUT_OF_MEMORY;
      break;
    }
    memcpy(knot, family.knot, (size_t)knots * sizeof(double));
    for (int i = 0; i < cv_count; i++)
      memcpy(cv + (size_t)i * dim, family.cv + (size_t)i * family.dim + offset,
             (size_t)dim * sizeof(double));
    FreeNurbArrays(piece + k);
    AF_InitNurb(dim, 0, family.order, cv_count, cv, knot, piece + k);
  }
  FreeNurbArrays(&family);
  return rc;
}

/* Arc length of the piece(s) from x0 to x1 (the mean of both pieces),
 * the parameter difference where the length fails. */
static double PieceLength(const AF_NURB piece[2], int pieces, double x0, double x1) {
  double sum = 0.0;
  for (int k = 0; k < pieces; k++) {
    double L = 0.0;
    if (AF_LengthNurb(piece + k, x0, x1, kSweepLengthTol, nullptr, nullptr, nullptr, &L) != 0)
      L = x1 - x0;
    sum += L;
  }
  return sum / pieces;
}

int GetSweepKnots(const AF_NURB *rail0, const AF_NURB *rail1, int shape_count,
                  const double *t0, const double *t1, double tolerance,
                  int is_closed, AF_NURB_SRF *pNurbSrf, double *U) {
  AF_CHECK(rail0 && t0 && pNurbSrf && U && shape_count >= 2);
  AF_CHECK(!(rail1 && !t1));
  const int order = pNurbSrf->order[0];
  AF_CHECK(order >= 2);
  const int pieces = rail1 ? 2 : 1;
  ValueList values;
  double value = 0.0;
  U[0] = 0.0;
  for (int j = 0; j + 1 < shape_count; j++) {
    AF_NURB piece[2] = {};
    int rc = SweepPieces(rail0, rail1, t0[j], t0[j + 1], rail1 ? t1[j] : 0.0,
                         rail1 ? t1[j + 1] : 0.0, tolerance, piece);
    if (rc == 0) {
      const double *K = piece[0].knot;
      const int po = piece[0].order, pc = piece[0].cv_count, knot_count = po + pc - 2;
      const int last_pair = j + 2 == shape_count;
      int m_prev = j == 0 ? (is_closed ? 2 : 1) : AF_GetKnotMultiplicity(knot_count, K, po - 2);
      double x_prev = K[po - 2];
      for (int i = po - 1; i <= pc - 1 && rc == 0;) {
        const int run = AF_GetKnotMultiplicity(knot_count, K, i);
        int m = run;
        if (last_pair && K[i] == K[pc - 1]) m = is_closed ? 2 : 1;
        if (m_prev + m >= 3) {
          /* The joint of two clamped or double knots is split so that the
           * u knots stay single there. */
          const int s = (m_prev == 3 || m == 3) ? 3 : 2;
          for (int k = 1; k < s && rc == 0; k++) {
            const double x = K[i - 1] + (k / (double)s) * (K[i] - K[i - 1]);
            value += PieceLength(piece, pieces, x_prev, x);
            x_prev = x;
            rc = values.Add(value);
          }
        }
        if (rc == 0) {
          value += PieceLength(piece, pieces, x_prev, K[i]);
          x_prev = K[i];
          rc = values.Add(value);
        }
        m_prev = m;
        i += run;
      }
    }
    FreeNurbArrays(piece);
    FreeNurbArrays(piece + 1);
    if (rc != 0) return rc == AF_OUT_OF_MEMORY ? rc : -1;
    U[j + 1] = value;
  }
  int cv_count = order - 1 + values.count;
  const int grow = is_closed && cv_count < order + 2 ? 2 : 0;
  double *knot = static_cast<double *>(malloc((size_t)(cv_count + grow + order - 2) * sizeof(double)));
  if (!knot) {
    AF_REPORT_NO_MEMORY(knot);
    return AF_OUT_OF_MEMORY;
  }
  int n = 0;
  for (int i = 0; i < order - 1; i++) knot[n++] = 0.0;
  const double L = value;
  if (grow) {
    /* A closed sweep needs room for a periodic vector: two more knots, in
     * thirds of an empty domain or halving the intervals beside its one
     * interior knot. */
    if (values.count < 2) {
      knot[n++] = L / 3.0;
      knot[n++] = 2.0 * L / 3.0;
    } else {
      const double k = values.v[0];
      knot[n++] = 0.5 * k;
      knot[n++] = k;
      knot[n++] = 0.5 * (k + L);
      for (int i = 1; i < values.count - 1; i++) knot[n++] = values.v[i];
    }
    knot[n++] = L;
  } else {
    for (int i = 0; i < values.count; i++) knot[n++] = values.v[i];
  }
  cv_count += grow;
  for (int i = 0; i < order - 2; i++) knot[n++] = L;
  if (is_closed) {
    AF_MakePeriodicKnots(order, cv_count, knot);
    if (order > 2 && AF_IsPeriodicKnotVector(order, cv_count, knot) != 1) {
      free(knot);
      AF_Error(__FILE__, __LINE__, "non-periodic sweep rail knots");
      return -2;
    }
  }
  free(pNurbSrf->knot[0]);
  pNurbSrf->knot[0] = knot;
  pNurbSrf->cv_count[0] = cv_count;
  return 0;
}

int AF_GetSweepGrevAb(const AF_NURB_SRF *pNurbSrf, int is_closed, int *first,
                      int *last, double *g) {
  AF_CHECK(pNurbSrf && first && last && g && pNurbSrf->knot[0]);
  const int order = pNurbSrf->order[0], cv_count = pNurbSrf->cv_count[0];
  const double *knot = pNurbSrf->knot[0];
  if (order < 2 || cv_count < order ||
      AF_GetGrevilleAbscissae(order, cv_count, knot, 0, cv_count - 1, g) != 0) {
    AF_Error(__FILE__, __LINE__, "AF_GetSweepGrevAb() bogus rail knots\n");
    return -1;
  }
  const double a = knot[order - 2], b = knot[cv_count - 1];
  int i0 = 0, i1 = cv_count - 1;
  if (is_closed) {
    i0 = order - 2;
    for (int i = 0; i < order - 2; i++)
      if (g[i] >= a) {
        i0 = i;
        break;
      }
    i1 = cv_count - order + i0;
  }
  *first = i0;
  *last = i1;
  if (g[i0] < a || g[i1] > b) {
    AF_Error(__FILE__, __LINE__, "2 rail sweep has gt[cv0] < s0 or gt[cv1] > s1");
    return -1;
  }
  if (is_closed && g[i0] == a && g[i1] == b) {
    AF_Error(__FILE__, __LINE__, "periodic 2 rail sweep has gt[cv0] == s0 and gt[cv1] == s1\n");
    return -1;
  }
  return 0;
}

void GetSweepFrameAb(const AF_NURB *rail0, const AF_NURB *rail1,
                     int shape_count, const double *t0, const double *t1,
                     int count, const double *g, const double *U,
                     double *out0, double *out1) {
  if (!rail0 || !t0 || !g || !U || !out0 || count < 1 || (rail1 && (!t1 || !out1))) return;
  AF_ScratchArray<double, kStackFractions> scratch((size_t)count);
  const AF_NURB *rails[2] = {rail0, rail1};
  const double *params[2] = {t0, t1};
  double *outs[2] = {out0, out1};
  int k = 0;
  for (int j = 0; j + 1 < shape_count && k < count; j++) {
    int last = count - 1;
    if (j + 2 < shape_count) {
      last = AF_FindArrayInterval(g, count, U[j + 1]);
      if (last > count - 1) last = count - 1;
      if (last < k) last = k;
    }
    const int m = last - k + 1;
    double *f = scratch.ok() ? scratch.data() : nullptr;
    const double width = U[j + 1] - U[j];
    for (int r = 0; r < 2 && rails[r]; r++) {
      const double p0 = params[r][j], p1 = params[r][j + 1];
      double *out = outs[r] + k;
      int rc = -1;
      if (f) {
        for (int i = 0; i < m; i++) {
          const double x = g[k + i] == U[j + 1] ? 1.0 : (g[k + i] - U[j]) / width;
          f[i] = x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x);
        }
        rc = AF_ArcLengthPointsOnNurb(rails[r], p0, p1, m, f, kSweepLengthTol, out, nullptr);
      }
      if (rc < 0) {
        AF_Warning(__FILE__, __LINE__,
                   r == 0 ? "GetSweepFrameAb(): AF_ArcLengthPointsOnNurb(rail0,...) failed - "
                            "using input parameterization"
                          : "GetSweepFrameAb(): AF_ArcLengthPointsOnNurb(rail1,...) failed - "
                            "using input parameterization");
        for (int i = 0; i < m; i++) {
          const double x = g[k + i] == U[j + 1] ? 1.0 : (g[k + i] - U[j]) / width;
          out[i] = p0 + x * (p1 - p0);
        }
      }
    }
    k = last + 1;
  }
}

/* ------------------------------------------------------------------------
 * Blending of the shapes
 * ------------------------------------------------------------------------ */

/* One weight function per shape, scalar cubics in sweep u on one knot
 * vector, or the two-shape linear blend. */
struct SweepBlend {
  int n = 0;
  int closed = 0;
  int linear = 0;    /* two shapes, global: 1 - sigma and sigma */
  int normalise = 0; /* the interpolating splines */
  double tenacity = 1.0;
  const double *U = nullptr;
  int cv_count = 0;
  double *knot = nullptr; /* cv_count + 2 values */
  double *cv = nullptr;   /* n functions of cv_count values */
  double *block = nullptr;
  ~SweepBlend() { free(block); }
};

/* Derivative at the first of three positions of the parabola through the
 * values there (positions relative to the first, for conditioning). */
static double ParabolaSlope(const double *U, const double *v, double at) {
  const double R0[3] = {1.0, U[0] - at, (U[0] - at) * (U[0] - at)};
  const double R1[3] = {1.0, U[1] - at, (U[1] - at) * (U[1] - at)};
  const double R2[3] = {1.0, U[2] - at, (U[2] - at) * (U[2] - at)};
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, pivot_ratio = 0.0;
  if (AF_Solve3x3(R0, R1, R2, v[0], v[1], v[2], &c0, &c1, &c2, &pivot_ratio) != 0) return 0.0;
  return c1;
}

/* Builds the weight functions.  Returns 0, a solver's negative code or
 * AF_OUT_OF_MEMORY. */
static int SetupBlend(const AF_SWEEP_INPUT *in, const double *U, SweepBlend *b) {
  const int n = in->shape_count;
  b->n = n;
  b->closed = in->is_closed != 0;
  b->U = U;
  double s = in->shape_tenacity;
  if (!(s >= -kMaxTenacity)) s = s > 0.0 ? kMaxTenacity : -kMaxTenacity;
  if (s > kMaxTenacity) s = kMaxTenacity;
  b->tenacity = s == 0.0 ? 1.0 : pow(2.0, s);
  const int local = in->blend_option == 0 || (b->closed && n == 3);
  if (!local && n == 2) {
    b->linear = 1;
    return 0;
  }
  b->cv_count = local ? 3 * n - 2 : n + 2;
  const size_t c = (size_t)b->cv_count;
  b->block = static_cast<double *>(malloc((c + 2 + (size_t)n * c) * sizeof(double)));
  if (!b->block) {
    AF_REPORT_NO_MEMORY(b->block);
    return AF_OUT_OF_MEMORY;
  }
  b->knot = b->block;
  b->cv = b->knot + c + 2;
  memset(b->cv, 0, (size_t)n * c * sizeof(double));
  if (local) {
    /* Each position a triple knot: between two positions only their two
     * shapes weigh, as 1 - (3s^2 - 2s^3) and 3s^2 - 2s^3. */
    for (int i = 0; i < n; i++) b->knot[3 * i] = b->knot[3 * i + 1] = b->knot[3 * i + 2] = U[i];
    for (int i = 0; i < n; i++) {
      if (b->closed && i == n - 1) break;
      double *f = b->cv + (size_t)i * c;
      for (int j = 3 * i - 1; j <= 3 * i + 1; j++)
        if (j >= 0 && j < b->cv_count) f[j] = 1.0;
    }
    if (b->closed) b->cv[c - 2] = b->cv[c - 1] = 1.0;
    return 0;
  }
  b->normalise = 1;
  for (int i = 0; i < n; i++) b->knot[2 + i] = U[i];
  if (b->closed) {
    AF_MakePeriodicKnots(kSweepOrder, b->cv_count, b->knot);
    for (int i = 0; i < n; i++) {
      double *f = b->cv + (size_t)i * c;
      if (i < n - 1) f[1 + i] = 1.0;
      const int rc = AF_CubicInterpolatePeriodic(1, b->cv_count, b->knot, f);
      if (rc != 0) return rc;
    }
    return 0;
  }
  b->knot[0] = b->knot[1] = U[0];
  b->knot[n + 2] = b->knot[n + 3] = U[n - 1];
  for (int i = 0; i < n; i++) {
    double *f = b->cv + (size_t)i * c;
    /* Values 1 at the shape's own position and 0 at the others. */
    double v[3];
    for (int k = 0; k < 3; k++) v[k] = (k == i) ? 1.0 : 0.0;
    const double D0 = i < 3 ? ParabolaSlope(U, v, U[0]) : 0.0;
    for (int k = 0; k < 3; k++) v[k] = (n - 3 + k == i) ? 1.0 : 0.0;
    const double D1 = i >= n - 3 ? ParabolaSlope(U + n - 3, v, U[n - 1]) : 0.0;
    f[0] = i == 0 ? 1.0 : 0.0;
    f[c - 1] = i == n - 1 ? 1.0 : 0.0;
    if (i >= 1 && i <= n - 2) f[i + 1] = 1.0;
    AF_ApplyInterpEndConditions(0, 4, &D0, 1, b->cv_count, f, b->knot);
    AF_ApplyInterpEndConditions(1, 4, &D1, 1, b->cv_count, f, b->knot);
    const int rc = AF_CubicInterpolateOpen(1, b->cv_count, b->knot, f);
    if (rc != 0) return rc;
  }
  return 0;
}

/* w_i -> sign(w_i) w_i^2 / sum w_j^2, so that the |w_i| sum to 1. */
static void NormaliseWeights(int n, double *w) {
  double sum = 0.0;
  for (int i = 0; i < n; i++) sum += w[i] * w[i];
  if (sum == 0.0) return;
  for (int i = 0; i < n; i++) w[i] = (w[i] < 0.0 ? -1.0 : 1.0) * w[i] * w[i] / sum;
}

static void EvalBlend(const SweepBlend *b, double u, double *w) {
  const int n = b->n;
  if (b->linear) {
    const double s = (u - b->U[0]) / (b->U[1] - b->U[0]);
    w[0] = b->closed ? 1.0 : 1.0 - s;
    w[1] = b->closed ? 0.0 : s;
  } else {
    for (int i = 0; i < n; i++) {
      AF_NURB f = {1, 0, kSweepOrder, b->cv_count, b->cv + (size_t)i * b->cv_count, b->knot};
      if (AF_EvNurbPoint(&f, 0, u, w + i) < 0) w[i] = 0.0;
    }
    if (b->normalise) NormaliseWeights(n, w);
  }
  if (b->tenacity != 1.0) {
    for (int i = 0; i < n; i++)
      if (w[i] != 0.0 && w[i] != 1.0 && w[i] != -1.0)
        w[i] = (w[i] < 0.0 ? -1.0 : 1.0) * pow(fabs(w[i]), b->tenacity);
    NormaliseWeights(n, w);
  }
}

/* ------------------------------------------------------------------------
 * Sections
 * ------------------------------------------------------------------------ */

/* p -> (scale_to / scale_from) F G^T (p - origin of G) + origin of F, with
 * G's Y axis reversed when flip is set; zero scales count as 1. */
static void PlacingXform(const AF_FRAME &G, double scale_from, const AF_FRAME &F,
                         double scale_to, int flip, AF_XFORM xform) {
  if (scale_from == 0.0) scale_from = 1.0;
  if (scale_to == 0.0) scale_to = 1.0;
  const double k = scale_to / scale_from, y = flip ? -1.0 : 1.0;
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++)
      xform[r][c] = k * (F.X[r] * G.X[c] + y * F.Y[r] * G.Y[c] + F.T[r] * G.T[c]);
    xform[r][3] = F.P[r] - (xform[r][0] * G.P[0] + xform[r][1] * G.P[1] + xform[r][2] * G.P[2]);
  }
  xform[3][0] = xform[3][1] = xform[3][2] = 0.0;
  xform[3][3] = 1.0;
}

/* Adds weight times the shape's cvs mapped by xform to out. */
static void AddPlacedShape(const AF_XFORM xform, int is_rat, int cv_count, const double *cv,
                           double weight, double *out) {
  const int cvdim = 3 + is_rat;
  for (int j = 0; j < cv_count; j++) {
    const double *p = cv + (size_t)j * cvdim;
    double q[4];
    if (is_rat) {
      for (int r = 0; r < 4; r++)
        q[r] = xform[r][0] * p[0] + xform[r][1] * p[1] + xform[r][2] * p[2] + xform[r][3] * p[3];
    } else {
      AF_Xform3DPoint(xform, p, q);
    }
    for (int d = 0; d < cvdim; d++) out[(size_t)j * cvdim + d] += weight * q[d];
  }
}

/* Everything the section builder needs about the placed shapes. */
struct SweepShapes {
  const AF_SWEEP_INPUT *in;
  const AF_FRAME *frame; /* shape frames */
  const double *scale;   /* half widths, or null for one rail */
  const double *last_cv; /* the cvs used for the last shape */
  const double *U;
};

static void BuildSection(const SweepShapes &sh, const SweepBlend &blend, double u,
                         const AF_FRAME &F, double scale, double *w, double *column) {
  const AF_SWEEP_INPUT *in = sh.in;
  const int n = in->shape_count, cvdim = 3 + in->shape_is_rat;
  EvalBlend(&blend, u, w);
  if (sh.scale) {
    /* Where the rails meet at an end shape, that shape is a point: its
     * weight passes to its neighbour once u leaves it. */
    if (sh.scale[0] == 0.0 && u > sh.U[0]) {
      w[1] += w[0];
      w[0] = 0.0;
    }
    if (sh.scale[n - 1] == 0.0 && u < sh.U[n - 1]) {
      w[n - 2] += w[n - 1];
      w[n - 1] = 0.0;
    }
  }
  memset(column, 0, (size_t)in->shape_cv_count * cvdim * sizeof(double));
  for (int i = 0; i < n; i++) {
    if (w[i] == 0.0) continue;
    AF_XFORM xform;
    PlacingXform(sh.frame[i], sh.scale ? sh.scale[i] : 1.0, F, scale, w[i] < 0.0, xform);
    const double *cv = i == n - 1 ? sh.last_cv : in->shape_cv[i];
    AddPlacedShape(xform, in->shape_is_rat, in->shape_cv_count, cv, fabs(w[i]), column);
  }
}

/* ------------------------------------------------------------------------
 * The sweeps
 * ------------------------------------------------------------------------ */

/* The work of one sweep: shape positions, the block of abscissae, frames,
 * parameters and half widths, and the blend. */
struct SweepWork {
  double U_stack[kStackShapes];
  double *U = U_stack;
  double *block = nullptr;
  double *g = nullptr, *param0 = nullptr, *param1 = nullptr, *width = nullptr;
  double *shape_width = nullptr, *weights = nullptr, *replacement = nullptr;
  AF_FRAME *frame = nullptr, *shape_frame = nullptr;
  ~SweepWork() {
    if (U != U_stack) free(U);
    free(block);
  }
  /* Returns 0 or AF_OUT_OF_MEMORY (reported). */
  int Allocate(const AF_SWEEP_INPUT *in, int cv_count0) {
    const size_t n = (size_t)in->shape_count, c = (size_t)cv_count0 + 2;
    const size_t shape = (size_t)in->shape_cv_count * (3 + in->shape_is_rat);
    const size_t doubles = c + 4 * c + 2 * n + shape;
    block = static_cast<double *>(malloc(doubles * sizeof(double) + (c + n) * sizeof(AF_FRAME)));
    if (!block) {
      AF_REPORT_NO_MEMORY(block);
      return AF_OUT_OF_MEMORY;
    }
    frame = reinterpret_cast<AF_FRAME *>(block);
    shape_frame = frame + c;
    g = reinterpret_cast<double *>(shape_frame + n);
    param0 = g + c;
    param1 = param0 + c;
    width = param1 + c;
    weights = width + c;
    shape_width = weights + n;
    replacement = shape_width + n;
    return 0;
  }
  int AllocateShapePositions(int n) {
    if (n <= kStackShapes) return 0;
    U = static_cast<double *>(malloc((size_t)n * sizeof(double)));
    if (U) return 0;
    U = U_stack;
    AF_REPORT_NO_MEMORY(U);
    return AF_OUT_OF_MEMORY;
  }
};

/* Clears the surface except knot[1] and fills the fields the sweep knows
 * from the start. */
static void StartSweepSurface(const AF_SWEEP_INPUT *in, AF_NURB_SRF *srf) {
  double *knot1 = srf->knot[1];
  memset(srf, 0, sizeof *srf);
  srf->knot[1] = knot1;
  srf->dim = 3;
  srf->is_rat = in->shape_is_rat;
  srf->order[0] = kSweepOrder;
  srf->order[1] = in->shape_order;
  srf->cv_count[1] = in->shape_cv_count;
}

/* Frees what the sweep gave the surface after its knots were built. */
static int FailSweep(AF_NURB_SRF *srf, int rc) {
  free(srf->cv);
  free(srf->knot[0]);
  srf->cv = srf->knot[0] = nullptr;
  srf->cv_count[0] = 0;
  return rc;
}

/* The surface's cvs after the knots: cv_count[0] sections of cv_count[1]
 * points.  Returns 0 or AF_OUT_OF_MEMORY. */
static int AllocateSweepCvs(AF_NURB_SRF *srf) {
  const size_t size = (size_t)srf->cv_count[0] * srf->cv_count[1] * (srf->dim + srf->is_rat);
  srf->cv = static_cast<double *>(malloc(size * sizeof(double)));
  if (srf->cv) return 0;
  AF_REPORT_NO_MEMORY(srf->cv);
  return AF_OUT_OF_MEMORY;
}

/* On success the surface gets its own copy of the shapes' knots.  Returns
 * 0 or AF_OUT_OF_MEMORY. */
static int FinishSweepKnots(const AF_SWEEP_INPUT *in, AF_NURB_SRF *srf) {
  const size_t count = (size_t)in->shape_order + in->shape_cv_count - 2;
  if (!srf->knot[1]) {
    srf->knot[1] = static_cast<double *>(malloc(count * sizeof(double)));
    if (!srf->knot[1]) {
      AF_REPORT_NO_MEMORY(srf->knot[1]);
      return AF_OUT_OF_MEMORY;
    }
  }
  if (srf->knot[1] != in->shape_knot)
    memcpy(srf->knot[1], in->shape_knot, count * sizeof(double));
  return 0;
}

/* The last shape of the sections: the first shape on a closed sweep, the
 * shape before it carried into its frame with repeat_shape, else itself. */
static const double *LastShape(const AF_SWEEP_INPUT *in, SweepWork &w) {
  const int n = in->shape_count;
  if (in->is_closed) return in->shape_cv[0];
  if (!in->repeat_shape) return in->shape_cv[n - 1];
  const int cvdim = 3 + in->shape_is_rat;
  memset(w.replacement, 0, (size_t)in->shape_cv_count * cvdim * sizeof(double));
  AF_XFORM xform;
  const double *s = w.shape_width;
  PlacingXform(w.shape_frame[n - 2], s ? s[n - 2] : 1.0, w.shape_frame[n - 1],
               s ? s[n - 1] : 1.0, 0, xform);
  AddPlacedShape(xform, in->shape_is_rat, in->shape_cv_count, in->shape_cv[n - 2], 1.0,
                 w.replacement);
  return w.replacement;
}

/* The sweep of one or two rails (hook only with two). */
static int Sweep(const AF_SWEEP_INPUT *in, int rails, void *hook_context,
                 AF_SWEEP_SECTION_HOOK hook, AF_NURB_SRF *srf) {
  StartSweepSurface(in, srf);
  const int n = in->shape_count, closed = in->is_closed != 0;
  const AF_NURB *rail0 = in->apRail[0], *rail1 = rails == 2 ? in->apRail[1] : nullptr;
  const double *p0 = in->aRailParameter[0], *p1 = rails == 2 ? in->aRailParameter[1] : nullptr;
  const double h = 0.5 * in->tolerance;
  const int planar = rails == 1 && in->frame_option == 1;
  double N[3] = {0.0, 0.0, 1.0};
  if (rails == 1) {
    double P[3], T[3];
    if (AF_EvNurbUnitTangent(rail0, 0, p0[0], 1, P, T) < 0) {
      AF_Error(__FILE__, __LINE__, "1RailSweep: can't evaluate rail.");
      return -1;
    }
    if (planar) {
      memcpy(N, in->plane_normal, sizeof N);
      if (N[0] == 0.0 && N[1] == 0.0 && N[2] == 0.0) {
        /* A rail of another dimension has no plane to fit: its frames are
         * refused below. */
        double plane[4] = {0.0, 0.0, 1.0, 0.0};
        if (rail0->dim == 3 &&
            AF_FitPlaneToPoints(3, rail0->is_rat, rail0->cv_count, 3 + rail0->is_rat, rail0->cv,
                                plane) != 0) {
          AF_Error(__FILE__, __LINE__, "AF_1RailSweep: can't invent planar frame normal.");
          return -2;
        }
        memcpy(N, plane, sizeof N);
      }
      if (Unitize(N, 0.0) != 0) {
        AF_Error(__FILE__, __LINE__, "AF_1RailSweep: can't invent planar frame normal.");
        return -2;
      }
    }
  }
  SweepWork w;
  if (w.AllocateShapePositions(n) != 0) return AF_OUT_OF_MEMORY;
  int rc = GetSweepKnots(rail0, rail1, n, p0, p1, h, closed, srf, w.U);
  if (rc != 0) {
    if (rc == AF_OUT_OF_MEMORY) return FailSweep(srf, rc);
    if (rails == 1) {
      AF_Error(__FILE__, __LINE__, "AF_1RailSweep: GetSweepKnots() failed.");
      return FailSweep(srf, -3);
    }
    AF_Error(__FILE__, __LINE__, "2 rail GetSweepKnots() failed.\n");
    return FailSweep(srf, -2);
  }
  if (AllocateSweepCvs(srf) != 0 || w.Allocate(in, srf->cv_count[0]) != 0)
    return FailSweep(srf, AF_OUT_OF_MEMORY);
  int i0 = 0, i1 = 0;
  if (AF_GetSweepGrevAb(srf, closed, &i0, &i1, w.g) != 0) return FailSweep(srf, -6);
  const int count = i1 - i0 + 1;

  /* Frames of the sections and of the shapes.  One-rail frames that are
   * carried along the rail start at the first shape, so that the shapes'
   * own frames agree with the sections'. */
  int front = 0, back = 0;
  if (rails == 1) {
    front = w.U[0] < w.g[i0];
    back = w.U[n - 1] > w.g[i1] && n == 2;
  }
  GetSweepFrameAb(rail0, rail1, n, p0, p1, count, w.g + i0, w.U, w.param0 + front,
                  rail1 ? w.param1 : nullptr);
  if (front) w.param0[0] = p0[0];
  if (back) w.param0[front + count] = p0[n - 1];
  const int frames = front + count + back;
  if (rails == 1) {
    rc = planar ? AF_GetPlanarRailFrames(N, rail0, frames, w.param0, w.frame)
                : AF_Get1RailFrames(nullptr, rail0, frames, w.param0, w.frame);
    if (rc == 0 && n > 2)
      rc = planar ? AF_GetPlanarRailFrames(N, rail0, n, p0, w.shape_frame)
                  : AF_Get1RailFrames(nullptr, rail0, n, p0, w.shape_frame);
    if (rc == 0 && n == 2) {
      w.shape_frame[0] = w.frame[0];
      w.shape_frame[1] = w.frame[frames - 1];
    }
    for (int i = 0; i < n; i++) w.shape_width[i] = 1.0;
    for (int k = 0; k < frames; k++) w.width[k] = 1.0;
    if (rc != 0) {
      AF_Error(__FILE__, __LINE__, "AF_1RailSweep: can't get frames.");
      return FailSweep(srf, rc == AF_OUT_OF_MEMORY ? rc : -4);
    }
  } else {
    rc = AF_Get2RailFrames(rail0, rail1, count, w.param0, w.param1, w.width, w.frame);
    if (rc == 0) rc = AF_Get2RailFrames(rail0, rail1, n, p0, p1, w.shape_width, w.shape_frame);
    if (rc != 0) {
      AF_Error(__FILE__, __LINE__, "AF_2RailSweep: can't get frames.");
      return FailSweep(srf, -3);
    }
  }

  SweepBlend blend;
  rc = SetupBlend(in, w.U, &blend);
  if (rc != 0) {
    AF_Error(__FILE__, __LINE__, "Sweep: shape blending functions failed.");
    return FailSweep(srf, rc == AF_OUT_OF_MEMORY ? rc : (rails == 1 ? -5 : -4));
  }
  const SweepShapes shapes = {in, w.shape_frame, rails == 2 ? w.shape_width : nullptr,
                              LastShape(in, w), w.U};
  const int cvdim = 3 + in->shape_is_rat;
  const size_t column = (size_t)in->shape_cv_count * cvdim;
  for (int k = 0; k < count; k++) {
    double *section = srf->cv + (size_t)(i0 + k) * column;
    BuildSection(shapes, blend, w.g[i0 + k], w.frame[front + k], w.width[front + k], w.weights,
                 section);
    if (hook) {
      AF_NURB curve;
      AF_InitNurb(3, in->shape_is_rat, in->shape_order, in->shape_cv_count, section,
                  const_cast<double *>(in->shape_knot), &curve);
      hook(hook_context, w.param0[k], w.param1[k], &curve);
    }
  }
  rc = AF_GrevilleInterpolation((int)column, 0, kSweepOrder, srf->cv_count[0], srf->cv,
                                srf->knot[0], closed, i0, i1, w.g);
  if (rc < 0) {
    if (rc == AF_OUT_OF_MEMORY) return FailSweep(srf, rc);
    if (rails == 1) {
      AF_Error(__FILE__, __LINE__, "AF_1RailSweep: Greville interpolation failed.");
      return FailSweep(srf, -5);
    }
    AF_Error(__FILE__, __LINE__, "G interp failed in 2 rail sweep\n");
    return FailSweep(srf, -4);
  }
  if (FinishSweepKnots(in, srf) != 0) {
    if (rails == 1) AF_Error(__FILE__, __LINE__, "AF_1RailSweep");
    return FailSweep(srf, AF_OUT_OF_MEMORY);
  }
  return 0;
}

int AF_1RailSweep(const AF_SWEEP_INPUT *pInput, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(pNurbSrf != NULL);
  if (CheckSweepInput(1, pInput) != 0) return AF_ILLEGAL_INPUT;
  return Sweep(pInput, 1, nullptr, nullptr, pNurbSrf);
}

int AF_2RailSweep(const AF_SWEEP_INPUT *pInput, void *hook_context,
                  AF_SWEEP_SECTION_HOOK hook, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(pNurbSrf != NULL);
  if (CheckSweepInput(2, pInput) != 0) return AF_ILLEGAL_INPUT;
  return Sweep(pInput, 2, hook_context, hook, pNurbSrf);
}
