// ag_test_command.cpp: "agtest", a check of trimmed-edge parameters.  A
// point slides along a picked trimmed edge's 3D curve while the matching
// point of the edge's parameter curve is drawn beside it and its parameter
// printed.
#include "kobject_internal.h"
#include "ag/ag_eval.h"
#include "ag/ag_topo.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/viewport.h"
#include "shell/console.h"

// The trimmed edge owning the record's constraint curve and the parameter
// of its p-curve matching the cursor's curve parameter.  Returns the edge
// (with *t); null when the record has no curve, the curve no owning edge,
// the edge no p-curve, or the parameter cannot be mapped.
static AG_TEDGE *PedgeAtCursor(const GETPOINT *gp, double *t) {
  AG_OB *curve = (AG_OB *)gp->object;
  if (!curve || ag_type(curve) != AG_ID_CURVE) return NULL;
  AG_OB *owner = ag_ob_owner(curve);
  if (!owner || ag_type(owner) != AG_ID_TEDGE) return NULL;
  AG_TEDGE *te = (AG_TEDGE *)owner;
  if (!te->pedge) return NULL;
  if (ag_te_pcrv_params(te, gp->curve_t, t, NULL) != 0) return NULL;
  return te;
}

int32_t DrawPedgePoints(Viewport *vp, void *data) {
  const GETPOINT *gp = (const GETPOINT *)data;
  if (!vp || !gp) return 1;
  double t = 0.0;
  AG_TEDGE *te = PedgeAtCursor(gp, &t);
  if (!te) return 1;
  // The p-curve lives in the surface's (u, v) plane: its point is drawn
  // at height 0.
  double uv[3] = {0.0, 0.0, 0.0};
  if (ag_eval_crv_pt(t, te->pedge, uv) < 0) return 1;
  uv[2] = 0.0;
  DrawGripPoint(vp, uv);
  DrawGripPoint(vp, gp->point);
  ConsolePrint("Pedge t = %g\n", t);
  return 1;
}

int32_t AgTestDynamicDraw(GETPOINT *gp) {
  DrawInAllViewports(gp->viewport, DrawPedgePoints, gp);
  return 1;
}

int32_t AgTestCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 2;  // trimmed edges only
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *picked = (AG_OB *)go.picked;
  if (!picked || ag_type(picked) != AG_ID_TEDGE) return 0;
  AG_TEDGE *te = (AG_TEDGE *)picked;
  AG_CURVE *curve = ag_te_edge(te);
  if (!curve) return 0;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_OBJECT;
  gp.object = curve;
  gp.draw_hook = AgTestDynamicDraw;
  if (GetPoint(&gp) != PICK_POINT) return 0;
  double s = 0.0;
  (void)ag_te_pcrv_params(te, gp.curve_t, &s, NULL);
  return 1;
}
