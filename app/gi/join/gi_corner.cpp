// gi_corner.cpp: faces from points: ffp (a bilinear face through three or
// four corners, a triangle or a parallelogram completed from three) and
// fcone (the ruled face from a curve to an apex, or a band of it).  Both
// take their points from the option-word point prompt.
#include <string.h>

#include "af/af.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_constr.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_planar.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"

// The room the point prompt's option words need.
static const size_t GI_FFP_OPTIONS_SIZE = 64;
static const double GI_NORMALIZE_TOL = 1e-6;

enum { FFP_FREE, FFP_TRIANGLE, FFP_PARALLELOGRAM };

// 0 when the point may be corner k (from 1) after the earlier ones, after
// printing why not otherwise.
static int32_t RefusePoint(const double (*P)[3], int32_t n, const double p[3]) {
  double tol = AG_TOL_DIST, angle = AG_TOL_ANGLE_START;
  ag_tol_dist(&tol);
  ag_tol_angle(&angle);
  const double close2 = 4.0 * tol * tol;
  for (int32_t i = 0; i < n; i++)
    if (AF_PointsCoincide(3, p, P[i], close2)) {
      GI_Printf("Too close to point %d.", n + 1);
      return 1;
    }
  for (int32_t i = 0; i < n; i++)
    for (int32_t j = i + 1; j < n; j++)
      if (ag_3pt_degen(P[i], P[j], p, angle * AG_DEG_TO_RAD, tol, 3) > 0) {
        GI_Printf("Point is collinear with two other points.");
        return 1;
      }
  return 0;
}

int32_t GI_FfpCommand(void) {
  GI_BeginAction();
  double P[4][3];
  int32_t n = 0, mode = FFP_FREE;
  while (n < 4) {
    static const char *const kWords[] = {"", "Undo", "Undo", "Triangle Parallelogram Undo"};
    char options[GI_FFP_OPTIONS_SIZE];
    strcpy(options, kWords[n]);
    double p[3];
    const int32_t r = GI_GetPointEx("Point", n ? options : NULL, n ? P[n - 1] : NULL, n == 3, p, 0, 0);
    if (r == GI_ENTER && n == 3) {
      mode = FFP_TRIANGLE;
      break;
    }
    if (r == GI_OPTION && n > 0) {
      if (n == 3 && strcmp(options, "Triangle") == 0) {
        mode = FFP_TRIANGLE;
        break;
      }
      if (n == 3 && strcmp(options, "Parallelogram") == 0) {
        mode = FFP_PARALLELOGRAM;
        break;
      }
      if (strcmp(options, "Undo") == 0) {
        n--;
        if (n > 0) GI_DrawTempLine(P[n - 1], P[n], 0, 0);
        continue;
      }
    }
    if (r != 0) return GI_CancelAction();
    if (RefusePoint(P, n, p)) continue;
    if (n > 0) GI_DrawTempLine(P[n - 1], p, -1, 0);
    memcpy(P[n++], p, sizeof p);
  }
  if (mode != FFP_FREE)
    for (int i = 0; i < 3; i++) P[3][i] = P[2][i] + P[0][i] - P[1][i];
  AG_OB *result = NULL;
  if (mode == FFP_TRIANGLE) {
    // The face on the parallelogram's surface, bounded by P1, P2, P3.
    result = ag_face_tri(P[0], P[1], P[2]);
  } else {
    result = ag_srf_4pt(P[0], P[1], P[2], P[3]);
  }
  if (!result) return GI_CancelAction();
  GI_AddObject(&result, 0);
  return GI_DoneAction();
}

int32_t GI_FconeCommand(void) {
  GI_BeginAction();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1 | 2;
  if (GetObj(&go) != PICK_POINT) return GI_CancelAction();
  AG_OB *ob = (AG_OB *)go.picked;
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) != 0 || !bs) return GI_CancelAction();
  ag_bs_normalize(bs, 1, 1, 1, GI_NORMALIZE_TOL);
  GI_HighlightObject(ob);
  AG_OB *spline = bs;
  double apex[3], s = 0.0;
  if (GI_GetPointEx("Apex of cone", NULL, NULL, 0, apex, 0, 0) != 0) {
    ag_ob_delete(&spline);
    return GI_CancelAction();
  }
  GI_Printf("Parameter 0.0 is at the apex, 1.0 is at the curve.");
  if (GI_GetNumber("Starting parameter", GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1, &s) != 0) {
    ag_ob_delete(&spline);
    return GI_CancelAction();
  }
  double e = s >= 1.0 ? s + 1.0 : 1.0;
  if (GI_GetNumber("Ending parameter", GI_BOUND_STRICT, s, GI_BOUND_NONE, 0.0, 1, 0, 1, &e) != 0) {
    ag_ob_delete(&spline);
    return GI_CancelAction();
  }
  AG_SURFACE *srf = ag_srf_rul_ext(bs, apex, 0.0, 0.0, s, e);
  ag_ob_delete(&spline);
  if (!srf) return GI_CancelAction();
  GI_DeleteInputObject(&ob);
  GI_AddSurfaceResult(&srf);
  return GI_DoneAction();
}
