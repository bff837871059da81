// gi_conic.cpp: the ellipse and conic commands: an ellipse or elliptical
// arc from its centre and axis points, and a conic arc from its end
// points, the crossing of its end tangents and a shoulder point or rho.
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// Returns 1 when the command is finished and 0 for a cancelled prompt or a failed add, which
// GI_EllipseCommand reports as a cancel.
static int32_t Ellipse(void) {
  double O[3], A[3], B[3];
  if (GI_GetPoint("Ellipse center", NULL, 0, O, NULL, NULL) != 0) return 0;
  if (GI_GetPoint("Major axis point", O, 0, A, NULL, NULL) != 0) return 0;
  if (GI_GetPoint("Minor axis point", O, 0, B, NULL, NULL) != 0) return 0;
  double S[3], E[3];
  // Both ends begin at the major axis point, so an untrimmed ellipse reaches the kernel with equal
  // start and end points; the trim prompts overwrite them.
  memcpy(S, A, sizeof S);
  memcpy(E, A, sizeof E);
  int32_t trimmed = 0;
  if (GI_AskYesNo("Do you want a trimmed ellipse?", 1, &trimmed) != 0) return 0;
  if (trimmed) {
    if (GI_GetPoint("Starting point angle", O, 0, S, NULL, NULL) != 0) return 0;
    if (GI_GetPoint("End point angle", O, 0, E, NULL, NULL) != 0) return 0;
  }
  AG_SPLINE *bs = NULL;
  if (ag_con_ellipse(O, A, B, S, E, &bs) != 0 || !bs) {
    GI_Printf("These data do not define a valid ellipse.");
    // Counts as done, so no "*Cancel*" follows the message although nothing was added.
    return 1;
  }
  AG_OB *add = bs;
  return GI_AddObject(&add, 0) == 0;
}

// The prompts live in a separate function so that each of its early returns still passes
// GI_EndAction here.
int32_t GI_EllipseCommand(void) {
  GI_BeginAction();
  const int32_t done = Ellipse();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// P1 is where the two end tangents cross; the temporary lines show them while the remaining points
// are picked.
static int32_t Conic(void) {
  double P0[3], P1[3], P2[3], S[3];
  if (GI_GetPoint("Start of conic", NULL, 0, P0, NULL, NULL) != 0) return 0;
  if (GI_GetPoint("Middle control vertex", P0, 0, P1, NULL, NULL) != 0) return 0;
  GI_DrawTempLine(P0, P1, 0, 0);
  if (GI_GetPoint("End of conic", P1, 0, P2, NULL, NULL) != 0) return 0;
  GI_DrawTempLine(P2, P1, 0, 0);
  // The buffer works both ways: it offers the option word and is compared below with the word
  // chosen, so it must be a writable array.
  char options[GI_CONIC_OPTIONS_SIZE] = "Rho";
  const int32_t r = GI_GetPointEx("Rho/<Shoulder point>", options, P1, 1, S, 0, 0);
  AG_SPLINE *bs = NULL;
  if (r == 0) {
    ag_con_conic_pt(P0, P1, P2, S, &bs);
  } else if (r == 3 && strcmp(options, "Rho") == 0) {
    double rho = GI_CONIC_DEFAULT_RHO;
    // Both bounds are strict, so 0 and 1 themselves are refused.
    if (GI_GetNumber("rho", GI_BOUND_STRICT, 0.0, GI_BOUND_STRICT, 1.0, 1, 0, 1, &rho) != 0) return 0;
    ag_con_conic(P0, P1, P2, rho, &bs);
  } else {
    return 0;
  }
  // Either construction signals failure by leaving bs null, which is why it starts as null.
  if (!bs) {
    GI_Printf("These data do not define a valid conic.");
    GI_Printf("The start, middle and end points must form a triangle.");
    GI_Printf("Shoulder point must be inside this triangle.");
    GI_Printf("Rho values must be strictly between zero and one.");
    return 0;
  }
  AG_OB *add = bs;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_ConicCommand(void) {
  GI_BeginAction();
  const int32_t done = Conic();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
