// gi_helix.cpp: the helix command: a (tapered) helix about a straight axis
// or a flat spiral, fitted as a cubic within a tolerance by the in-house
// fitter and added as a kernel curve.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// The last answers, kept for the next run.
static double g_HelixPitch = 1.0;
// The sign gives the handedness: negative turns make a left-handed helix.
static double g_HelixTurns = 1.0;
static double g_HelixStartRadius = 1.0;
static double g_HelixEndRadius = 1.0;

// The larger of the kernel's distance tolerance and a fixed fraction of the bigger radius, so
// large helices are not fitted needlessly tightly. Radii count by size: -3 and 2 give 3 times the
// fraction.
double GI_HelixFittingTolerance(double r0, double r1) {
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  const double tol = GI_HELIX_TOLERANCE_FRACTION * fmax(fabs(r0), fabs(r1));
  return d > tol ? d : tol;
}

// Collects the axis, start direction, pitch, radii and turns, then fits an in-house curve and
// converts it to a kernel spline. Each answer is stored once accepted, so a later cancel still
// leaves it as the next default.
static int32_t Helix(void) {
  double O[3], Z[3], D[3];
  if (GI_GetPoint("Axis start", NULL, 0, O, NULL, NULL) != 0) return 0;
  if (GI_GetDirection(0, O, 0, 0, Z) != 0) return 0;
  if (GI_GetDirection(0, O, 0, 0, D) != 0) return 0;
  // The fitter takes a point, not a direction: with O at (1,0,0) and D (0,1,0), S is (1,1,0). The
  // radii go to it separately.
  const double S[3] = {O[0] + D[0], O[1] + D[1], O[2] + D[2]};
  double pitch = g_HelixPitch;
  if (GI_GetDistance("Pitch (0 for a spiral)", NULL, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &pitch) != 0)
    return 0;
  g_HelixPitch = pitch;
  // Both radii are stored before the pair is tested, so a refused pair comes back as the default
  // of the next round. Equal radii are refused only at pitch 0; 2 and 2 with pitch 1 pass as an
  // untapered helix.
  for (;;) {
    double r0 = g_HelixStartRadius, r1 = g_HelixEndRadius;
    if (GI_GetDistance("Start radius", O, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &r0) != 0) return 0;
    g_HelixStartRadius = r0;
    if (GI_GetDistance("End radius", O, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &r1) != 0) return 0;
    g_HelixEndRadius = r1;
    if (pitch == 0.0 && r0 == r1) {
      GI_Printf("Spirals must have different starting and ending radii.");
      continue;
    }
    if (r0 == 0.0 && r1 == 0.0) {
      GI_Printf("At least one radius must be nonzero.");
      continue;
    }
    break;
  }
  for (;;) {
    // Read afresh from the stored value in each round; a refused 0 is not stored, so it does not
    // become the default.
    double turns = g_HelixTurns;
    if (GI_GetNumber("Number of turns (<0 for left handed)", GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1,
                     &turns) != 0)
      return 0;
    if (turns == 0.0) {
      GI_Printf("The number of turns must be nonzero.");
      continue;
    }
    g_HelixTurns = turns;
    break;
  }
  double tol = GI_HelixFittingTolerance(g_HelixStartRadius, g_HelixEndRadius);
  // Without this question the tolerance worked out from the radii stands.
  if (GI_AskFittingTolerance()) {
    double small = AG_TOL_SMALL;
    ag_tol_small(&small);
    if (GI_GetNumber("Fitting tolerance", GI_BOUND_INCLUSIVE, small, GI_BOUND_NONE, 0.0, 0, 0, 1, &tol) != 0)
      return 0;
  }
  // Zeroed first because FreeNurbsCurve also runs on it when the fit fails.
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  if (AF_NurbFitToHelix(O, Z, S, pitch, g_HelixTurns, g_HelixStartRadius, g_HelixEndRadius, tol, &nurb) < 0) {
    FreeNurbsCurve(&nurb);
    return 0;
  }
  AG_SPLINE *bs = NULL;
  const int rc = AF_ConvertNurbToAG_SPLINE(&nurb, &bs);
  FreeNurbsCurve(&nurb);
  if (rc != 0 || !bs) return 0;
  AG_OB *add = bs;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_HelixCommand(void) {
  GI_BeginAction();
  const int32_t done = Helix();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// ---- torhelix ----

// The unit vector of v, or 0 when it has no length to speak of.
static int32_t UnitOrZero(const double v[3], double u[3]) {
  // The inverted comparison also turns away a length that is not a number, which a plain "less
  // than" test would let through.
  const double len = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len > GI_TORHELIX_MIN_LENGTH)) return 0;
  return AF_UnitVector(3, v, u) == 0;
}

// Fits the curve on a torus in its own frame, turns it to the picked directions and then shifts it
// onto the picked start. The direction checks come after the fit, so their failures must free
// nurb.
static int32_t Torhelix(void) {
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  double K[3], S[3], U[3];
  if (GI_GetPoint("Torus center", NULL, 0, K, NULL, NULL) != 0) return 0;
  double Rs = 0.0;
  for (;;) {
    if (GI_GetPoint("Start of toridal helix", NULL, 0, S, NULL, NULL) != 0) return 0;
    Rs = AF_Distance(3, K, S);
    // The diameter asked for next must lie strictly between 2d and Rs; a start any nearer would
    // leave that range empty.
    if (Rs > 2 * d) break;
    GI_Printf("Start is too close to center.");
  }
  double diameter = 0.0;
  if (GI_GetDistance("Helix diameter", S, GI_BOUND_STRICT, 2 * d, GI_BOUND_STRICT, Rs, 0, 0, &diameter) != 0)
    return 0;
  // The start lies on the outer rim, at R + r = Rs. With Rs 10 and diameter 4, r is 2 and R is 8.
  // As the diameter is below Rs, R stays greater than r.
  const double r = diameter / 2, R = Rs - r;
  if (GI_GetPoint("Point above center (\"up\" direction)", K, 0, U, NULL, NULL) != 0) return 0;
  double turns = 1.0;
  if (GI_GetNumber("Turn count", GI_BOUND_INCLUSIVE, 1.0, GI_BOUND_INCLUSIVE, GI_TORHELIX_MAX_TURNS, 0, 1, 0, &turns) !=
      0)
    return 0;
  AF_TORUS torus;
  memset(&torus, 0, sizeof torus);
  if (AF_InitTorus(r, R, &torus) < 0) {
    GI_Printf("Unable to create torus.");
    return 0;
  }
  AF_NURB nurb;
  memset(&nurb, 0, sizeof nurb);
  if (AF_NurbFitToToroidalHelix(&torus, (int)turns, d, &nurb) < 0) {
    FreeNurbsCurve(&nurb);
    GI_Printf("Unable to create toridal helix.");
    return 0;
  }
  double X[3], W[3], Y[3], Z[3];
  const double KS[3] = {S[0] - K[0], S[1] - K[1], S[2] - K[2]}, KU[3] = {U[0] - K[0], U[1] - K[1], U[2] - K[2]};
  const char *fault = NULL;
  if (!UnitOrZero(KS, X)) {
    fault = "Center and Start point are too close together.";
  } else if (!UnitOrZero(KU, W)) {
    fault = "Center and Up point are too close together.";
  } else {
    // Takes the part along X out of the up direction, so Z is square to X. With X (1,0,0) and W
    // (0.6,0,0.8), wx is 0.6, z is (0,0,0.8) and Z is (0,0,1). An up point on the line through
    // centre and start leaves no length and is refused.
    const double wx = AF_DotProduct(3, W, X);
    const double z[3] = {W[0] - wx * X[0], W[1] - wx * X[1], W[2] - wx * X[2]};
    if (!UnitOrZero(z, Z)) fault = "Line from Center to Start is too close to Up point.";
  }
  if (fault) {
    FreeNurbsCurve(&nurb);
    GI_Printf("%s", fault);
    return 0;
  }
  // Z cross X, which makes X, Y, Z right-handed: Z (0,0,1) and X (1,0,0) give (0,1,0).
  const double y[3] = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2], Z[0] * X[1] - Z[1] * X[0]};
  AF_UnitVector(3, y, Y);
  AF_XFORM rot;
  AF_IdentityXform(rot);
  for (int i = 0; i < 3; i++) {
    rot[i][0] = X[i];
    rot[i][1] = Y[i];
    rot[i][2] = Z[i];
  }
  AF_XformNurb(rot, &nurb);
  // The curve starts exactly at the picked start.
  double P[3];
  AF_EvNurbStart(&nurb, P);
  // Measured after the turn, so this one shift both carries the curve to the picked place and
  // takes up any error of the fit at its start.
  const double delta[3] = {S[0] - P[0], S[1] - P[1], S[2] - P[2]};
  AF_XFORM move;
  AF_TranslationXform(delta, move);
  AF_XformNurb(move, &nurb);
  AG_SPLINE *bs = NULL;
  const int rc = AF_ConvertNurbToAG_SPLINE(&nurb, &bs);
  FreeNurbsCurve(&nurb);
  if (rc != 0 || !bs) return 0;
  AG_OB *add = bs;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_TorhelixCommand(void) {
  GI_BeginAction();
  const int32_t done = Torhelix();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
