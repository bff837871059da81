// gi_bez.cpp: the bez command: one Bezier curve from 2 to 20 picked points,
// through all of them for 3 and 4 points, with them as control points
// otherwise.
#include <stdint.h>
#include <stdlib.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

static int32_t Bez(void) {
  int32_t n = 0;
  double(*pts)[3] = NULL;
  if (GI_GetPoints("Pick points to interpolate", &n, &pts) != 0) return 0;
  if (n < GI_BEZ_MIN_POINTS || n > GI_BEZ_MAX_POINTS) {
    GI_Printf("You must pick 2 to 20 points.");
    free(pts);
    return 0;
  }
  if (n == 3) AF_QuadraticBezierThrough3Points(3, pts[0], pts[1], pts[2], pts[1]);
  if (n == 4) {
    double q1[3], q2[3];
    AF_CubicBezierThrough4Points(3, pts[0], pts[1], pts[2], pts[3], q1, q2);
    for (int i = 0; i < 3; i++) {
      pts[1][i] = q1[i];
      pts[2][i] = q2[i];
    }
  }
  AG_SPLINE *bs = NULL;
  const int rc = AF_ConvertBezierToAG_SPLINE(3, 0, n, &pts[0][0], &bs);
  free(pts);
  if (rc != 0 || !bs) return 0;
  AG_OB *add = bs;
  return GI_AddObject(&add, 0) == 0;
}

int32_t GI_BezCommand(void) {
  GI_BeginAction();
  const int32_t done = Bez();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
