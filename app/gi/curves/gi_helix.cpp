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
static double g_HelixTurns = 1.0;
static double g_HelixStartRadius = 1.0;
static double g_HelixEndRadius = 1.0;

double GI_HelixFittingTolerance(double r0, double r1) {
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  const double tol = GI_HELIX_TOLERANCE_FRACTION * fmax(fabs(r0), fabs(r1));
  return d > tol ? d : tol;
}

static int32_t Helix(void) {
  double O[3], Z[3], D[3];
  if (GI_GetPoint("Axis start", NULL, 0, O, NULL, NULL) != 0) return 0;
  if (GI_GetDirection(0, O, 0, 0, Z) != 0) return 0;
  if (GI_GetDirection(0, O, 0, 0, D) != 0) return 0;
  const double S[3] = {O[0] + D[0], O[1] + D[1], O[2] + D[2]};
  double pitch = g_HelixPitch;
  if (GI_GetDistance("Pitch (0 for a spiral)", NULL, GI_BOUND_NONE, 0.0, GI_BOUND_NONE, 0.0, 0, 1, &pitch) != 0)
    return 0;
  g_HelixPitch = pitch;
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
  if (GI_AskFittingTolerance()) {
    double small = AG_TOL_SMALL;
    ag_tol_small(&small);
    if (GI_GetNumber("Fitting tolerance", GI_BOUND_INCLUSIVE, small, GI_BOUND_NONE, 0.0, 0, 0, 1, &tol) != 0)
      return 0;
  }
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
