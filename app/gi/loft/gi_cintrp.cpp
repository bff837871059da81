// gi_cintrp.cpp: the command cintrp, a cubic through picked points with
// optional end directions, a knot spacing and, when the points close on
// themselves, a closure.  The interpolation is the in-house one.
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "gi/gi_frame.h"
#include "gi/gi_loft.h"
#include "gi/gi_services.h"

// The kernel's fixed distance within which the first and last points close
// the curve.
static const double GI_CINTRP_CLOSE_TOL = 1e-6;

// Asks one end direction: 0 with dir, 1 none, or the prompt's other answer.
static int32_t AskEndDirection(const char *prompt, const double base[3], double dir[3]) {
  GI_Printf("%s", prompt);
  return GI_GetDirection(0, base, 0, -1, dir);
}

static int32_t Cintrp(void) {
  int32_t n = 0;
  double(*pts)[3] = NULL;
  if (GI_GetPoints(NULL, &n, &pts) != 0) return 0;
  if (n < 2) {
    free(pts);
    return 0;
  }
  double start[3], end[3];
  const int32_t rs = AskEndDirection("Starting direction (RETURN for default)", pts[0], start);
  const int32_t re = rs == 0 || rs == 1 ? AskEndDirection("Ending direction (RETURN for default)", pts[n - 1], end)
                                        : rs;
  if ((rs != 0 && rs != 1) || (re != 0 && re != 1)) {
    free(pts);
    return 0;
  }
  for (int k = 0; k < 3; k++) end[k] = -end[k];
  static const char *const kSpacing[] = {"Uniform", "Chord", "Sqrt(chord)"};
  int32_t spacing = 1;
  if (GI_ChooseWord("Knot spacing", 3, kSpacing, 1, &spacing) != 0) {
    free(pts);
    return 0;
  }
  int32_t closure = 0;
  const double dx = pts[0][0] - pts[n - 1][0], dy = pts[0][1] - pts[n - 1][1], dz = pts[0][2] - pts[n - 1][2];
  if (n > 2 && dx * dx + dy * dy + dz * dz <= GI_CINTRP_CLOSE_TOL * GI_CINTRP_CLOSE_TOL) {
    static const char *const kClosure[] = {"Open", "Closed", "Periodic"};
    if (GI_ChooseWord(NULL, 3, kClosure, 1, &closure) != 0) {
      free(pts);
      return 0;
    }
  }
  AF_NURB c;
  memset(&c, 0, sizeof c);
  const int rc = AF_InterpolatePoints(3, n, &pts[0][0], closure, rs == 0 ? start : NULL, re == 0 ? end : NULL,
                                      spacing, &c);
  free(pts);
  if (rc != 0) return 0;
  AG_SPLINE *bs = NULL;
  const int converted = AF_ConvertNurbToAG_SPLINE(&c, &bs);
  free(c.cv);
  free(c.knot);
  if (converted != 0 || !bs) return 0;
  AG_OB *ob = bs;
  return GI_AddObject(&ob, 0) == 0 ? 1 : 0;
}

int32_t GI_CintrpCommand(void) {
  GI_BeginAction();
  const int32_t done = Cintrp();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
