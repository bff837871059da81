// curvature_commands.cpp: the osculating circle of a curve at a parameter
// as a shape record, the Curvature command that shows it along a curve and
// adds it on a click, and QCurvature's report on how two curve ends meet.
// Only kernel curves are analysed; nothing here changes a curve.
#include <math.h>
#include <string.h>

#include "ag/ag_ops.h"
#include "commands/curvature.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/prompt.h"

int32_t CurvatureFromDerivatives(const double P[3], const double T[3], const double K[3],
                                 ShapeInput *out) {
  const double k = VecLength(K);
  if (!(k >= CURVATURE_STRAIGHT_TOL)) return 0;
  PlaneFrame *f = &out->frame;
  PointAddScaled(P, K, 1.0 / (k * k), f->origin);
  memcpy(f->xaxis, K, sizeof f->xaxis);
  memcpy(f->yaxis, T, sizeof f->yaxis);
  VecUnitizeOrZero(f->xaxis);
  VecUnitizeOrZero(f->yaxis);
  out->a = PointDistance(P, f->origin);
  return 1;
}

int32_t CurvatureAtParameter(AG_OB *curve, double t, ShapeInput *out) {
  double P[3], T[3], K[3];
  if (!curve || ag_eval1_geom(t, curve, 1, P, T, K) < 0) return 0;
  return CurvatureFromDerivatives(P, T, K, out);
}

// ---- Curvature ----

// What one preview draws: the circle, the cursor and the tangent guide.
struct CurvaturePreview {
  AG_OB *circle;
  const GETPOINT *gp;
};

static int32_t DrawCurvaturePreview(Viewport *vp, void *data) {
  const CurvaturePreview *p = (const CurvaturePreview *)data;
  if (p->gp->show_tangent_line) {
    HGDIOBJ old = SelectObject(vp->windowDC, GetStockObject(WHITE_PEN));
    DrawLine3d(vp, p->gp->tangent_line, DRAW_WINDOW);
    SelectObject(vp->windowDC, old);
  }
  HGDIOBJ old = SelectObject(vp->windowDC, GetStockObject(BLACK_PEN));
  const int32_t done = TraverseAgObjectForDisplay(vp, p->circle, DRAW_WINDOW, MouseInterrupt);
  SelectObject(vp->windowDC, old);
  if (!done) return 0;
  DrawGripPoint(vp, p->gp->point);
  return 1;
}

int32_t CurvatureCirclePreview(GETPOINT *gp) {
  ShapeInput s;
  memset(&s, 0, sizeof s);
  if (!CurvatureAtParameter((AG_OB *)gp->object, gp->curve_t, &s)) {
    EraseDynamicDraw();
    return 1;
  }
  CurvaturePreview p = {CircleFromInput(&s), gp};
  if (!p.circle) {
    EraseDynamicDraw();
    return 1;
  }
  DrawInAllViewports(gp->viewport, DrawCurvaturePreview, &p);
  ag_ob_delete(&p.circle);
  return 1;
}

// Highlights off and the viewports shown; the command's result.
static int32_t EndCurvature(int32_t result) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

int32_t CurvatureCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_OBJECT;
  gp.object = go.picked;
  gp.show_perp_line = 1;
  gp.show_tangent_line = 1;
  gp.draw_hook = CurvatureCirclePreview;
  if (GetPoint(&gp) != PICK_POINT) return EndCurvature(0);
  ShapeInput s;
  memset(&s, 0, sizeof s);
  if (!CurvatureAtParameter((AG_OB *)go.picked, gp.curve_t, &s)) return EndCurvature(0);
  UnhighlightAllAgObjects();
  AddAgObject(CircleFromInput(&s));
  FlushAllViewports();
  return 1;
}

// ---- QCurvature ----

// One curve picked; its unit tangent and curvature vector at the domain end
// nearer the pick.  Returns 1; 0 when cancelled or not evaluable.
static int32_t PickCurveEndDerivatives(double T[3], double K[3]) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  go.flags = GO_ALLOW_SELECTED;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *curve = (AG_OB *)go.picked;
  double d[2];
  if (ag_domain(curve, d) < 0) return 0;
  const double t = PickNearerDomainEnd(curve, go.picked_point) ? d[1] : d[0];
  return ag_eval1_geom(t, curve, 1, NULL, T, K) >= 0;
}

int32_t QCurvatureCommand(void) {
  double T1[3], K1[3], T2[3], K2[3];
  if (!PickCurveEndDerivatives(T1, K1) || !PickCurveEndDerivatives(T2, K2)) return EndCurvature(0);
  VecUnitizeOrZero(T1);
  VecUnitizeOrZero(T2);
  double c = T1[0] * T2[0] + T1[1] * T2[1] + T1[2] * T2[2];
  c = fmax(-1.0, fmin(1.0, c));
  const double a = acos(c);
  const int32_t tangent = a < TANGENCY_ANGLE_TOL || a > TANGENCY_OPPOSITE_ANGLE;
  const int32_t curvature = PointsEqual(K1, K2);
  if (tangent && curvature) ConsolePrint("Curves share tangency and curvature. (G2)\n");
  else if (tangent) ConsolePrint("Curves share tangency but not curvature. (G1)\n");
  else if (curvature) ConsolePrint("Curves don't share tangency, but have the same curvature.\n");
  else ConsolePrint("Curves have different tangents and different curvatures.\n");
  return EndCurvature(1);
}
