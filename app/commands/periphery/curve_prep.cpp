// curve_prep.cpp: DupEdge, GetCurveList, PrepCurves and OldCurveEdit.  The
// refit of PrepCurves converts every result to a kernel curve before any
// input leaves the model, so that a failure replaces nothing.
#include <stdlib.h>
#include <string.h>

#include "ag/ag_entry.h"
#include "ag/ag_ops.h"
#include "ag/ag_topo.h"
#include "commands/curve_prep.h"
#include "commands/curve_seam.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/list.h"
#include "shell/prompt.h"

// Asked by PrepCurves once every refit exists. Only an answer of 1 removes the input curves; while
// the pointer is null they stay in the document beside the refits.
int32_t (*g_CommandAskDeleteInputs)(int32_t ask);
// The count PrepCurves offers as its default. Each accepted answer replaces it, so the next run
// starts from the last one used.
int32_t g_PrepCurvesCount = PREP_CURVES_DEFAULT_COUNT;

// Highlights off and the viewports shown; the command's result.
static int32_t EndCurveCommand(int32_t result) {
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

// ---- DupEdge ----

int32_t DupEdgeCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose an edge to duplicate as a curve";
  go.kinds = 2;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  UnhighlightAllAgObjects();
  // The pick is read as a trimmed edge, and the curve to copy is the one it refers to. A null here
  // ends the command with nothing added.
  AG_CURVE *edge = ag_te_edge((const AG_TEDGE *)go.picked);
  AG_OB *copy = edge ? ag_ob_copy((AG_OB *)edge) : NULL;
  if (!copy) return EndCurveCommand(0);
  // AddAgObject disposes of the copy when it fails.
  const int32_t added = AddAgObject(copy);
  FlushAllViewports();
  return added;
}

// ---- GetCurveList ----

int32_t GetCurveList(AG_OB ***curves, double (**points)[3], int32_t *count) {
  // The two lists run in parallel: item i of at is the point where curve i was picked. On success
  // the return is 0 and the caller owns and must free the arrays it asked for. On -1, from a
  // cancel, a failed append or Enter with nothing picked, none of the outputs are written.
  List picked, at;
  InitList(&picked, (int32_t)sizeof(AG_OB *), CURVE_LIST_GROWTH);
  InitList(&at, (int32_t)(3 * sizeof(double)), CURVE_LIST_GROWTH);
  int32_t open = -1, cancelled = 0;
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Choose a curve";
    go.kinds = 1;
    go.flags = GP_ENTER;
    const int32_t rc = GetObj(&go);
    if (rc == PICK_ENTER) break;
    if (rc != PICK_POINT || !go.picked) {
      cancelled = 1;
      break;
    }
    AG_OB *curve = (AG_OB *)go.picked;
    const int32_t isOpen = ag_q_crv_open(curve) == 1;
    // The first curve passes whatever it is and sets the kind; later ones must match it.
    // PrepCurves relies on this when it tests only curves[0] to learn whether the whole set is
    // closed.
    if (picked.count > 0 && isOpen != open) {
      // Only the refused curve loses its highlight; those already accepted stay lit and the loop
      // asks again.
      GI_UnhighlightObject(curve);
      ConsolePrint("Can only use all open or all closed curves.\n");
      continue;
    }
    open = isOpen;
    // If the second append fails the lists differ in length, so the whole selection is given up
    // rather than returned out of step.
    if (!ListAppend(&picked, &curve) || !ListAppend(&at, go.picked_point)) {
      cancelled = 1;
      break;
    }
  }
  if (!cancelled && picked.count > 0) {
    *count = picked.count;
    // The list's storage itself is handed over, so it must not be freed here; a list the caller
    // passed NULL for is freed instead.
    if (curves) *curves = (AG_OB **)picked.data;
    else ListFree(&picked);
    if (points) *points = (double(*)[3])at.data;
    else ListFree(&at);
    return 0;
  }
  for (int32_t i = 0; i < picked.count; i++) UnselectAgTree(*(AG_OB **)ListItem(&picked, i));
  FlushAllViewports();
  ListFree(&picked);
  ListFree(&at);
  return -1;
}

// ---- PrepCurves ----

// Moves each closed record's seam to the parameter the user chose and
// reverses the flipped ones.  Returns 1; 0 when the user cancelled.
static int32_t AdjustSeams(int32_t n, AG_OB **curves, AF_NURB *recs) {
  double *params = (double *)calloc((size_t)n, sizeof(double));
  int32_t *flips = (int32_t *)calloc((size_t)n, sizeof(int32_t));
  int32_t ok = params && flips;
  // Each seam begins at the curve's own domain start, so a value still equal to it afterwards
  // means the seam was not moved. With a domain of 0 to 5, a result of 0 leaves the record alone
  // and 2 moves its start to 2.
  for (int32_t i = 0; ok && i < n; i++) params[i] = AgDomainStart(curves[i]);
  ok = ok && AdjustCurveConnections(n, curves, params, flips);
  for (int32_t i = 0; ok && i < n; i++) {
    if (params[i] != AgDomainStart(curves[i]))
      AF_SetClosedNurbStart(params[i], PREP_CURVES_SEAM_TOL, 1, 1, &recs[i]);
    // Reversal comes after the seam move because params[i] was given on the curve in its
    // unreversed direction.
    if (flips[i]) AF_ReverseNurb(&recs[i]);
  }
  free(params);
  free(flips);
  return ok;
}

// Every record refitted through count points evenly spaced by arc length
// and turned into a kernel curve into out.  Returns 1 when all gave a
// curve; 0 otherwise, with nothing left in out.
static int32_t RefitAll(int32_t n, const AF_NURB *recs, int32_t count, AG_SPLINE **out) {
  for (int32_t i = 0; i < n; i++) {
    AF_EDIT_POINT_FIT_INPUT in;
    memset(&in, 0, sizeof in);
    in.pNurb = &recs[i];
    in.edit_point_count = count;
    in.tolerance = 0.0;
    in.periodic_angle = PREP_CURVES_ANGLE_TOL;
    in.periodic_mode = 2;
    in.method[0] = in.method[1] = 2;
    // Zeroed first, so that FreeNurbsCurve below has a defined record to work on even when the fit
    // fails before filling it.
    AF_NURB fit;
    memset(&fit, 0, sizeof fit);
    out[i] = AF_EditPointFit(&in, &fit) == 0 ? NurbsToAgCurve(&fit) : NULL;
    FreeNurbsCurve(&fit);
    if (!out[i]) {
      // Slots 0 to i-1 hold finished curves and slot i is null. If the third of five fails, i is 2
      // and the first two are deleted. The array itself remains the caller's.
      for (int32_t j = 0; j <= i; j++)
        if (out[j]) ag_ob_delete((AG_OB **)&out[j]);
      return 0;
    }
  }
  return 1;
}

int32_t PrepCurvesCommand(void) {
  AG_OB **curves = NULL;
  int32_t n = 0;
  if (GetCurveList(&curves, NULL, &n) != 0) return 0;
  // Zeroed records let the cleanup loop at the end run over all n, including those a failed
  // conversion never reached.
  AF_NURB *recs = (AF_NURB *)calloc((size_t)n, sizeof(AF_NURB));
  AG_SPLINE **refits = (AG_SPLINE **)calloc((size_t)n, sizeof(AG_SPLINE *));
  int32_t ok = recs && refits;
  for (int32_t i = 0; ok && i < n; i++) ok = AgCurveToNurbs(&recs[i], curves[i]);
  // One closed curve has no partner to match its seam to.
  if (ok && n > 1 && ag_q_crv_open(curves[0]) == 0) ok = AdjustSeams(n, curves, recs);
  int32_t count = g_PrepCurvesCount;
  if (ok) ok = GetInteger("Number of control points to use:", 1, &count) == 0;
  if (ok) {
    // Stored only after the prompt is answered, so a cancelled prompt leaves the old default.
    g_PrepCurvesCount = count;
    UnhighlightAllAgObjects();
    if (!RefitAll(n, recs, count, refits)) {
      ConsolePrint("Unable to recompute a curve. Bailing out.\n");
    } else {
      if (g_CommandAskDeleteInputs && g_CommandAskDeleteInputs(1) == 1) {
        for (int32_t i = 0; i < n; i++) RemoveObjectFromModel(&curves[i]);
        RedrawAllViewports();
      }
      // AddAgObject takes over each refit, which is why only the pointer array is freed below.
      for (int32_t i = 0; i < n; i++) AddAgObject((AG_OB *)refits[i]);
    }
  }
  for (int32_t i = 0; recs && i < n; i++) FreeNurbsCurve(&recs[i]);
  free(recs);
  free(refits);
  // Frees the array from GetCurveList, not the curves, which belong to their document objects.
  free(curves);
  return EndCurveCommand(1);
}

// ---- OldCurveEdit ----

static int32_t DrawEditedCurve(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  AG_OB *copy = (AG_OB *)data;
  // Anything that is not an AG_ID_CURVE is drawn as a spline.
  if (ag_type(copy) == AG_ID_CURVE) DrawAgCurve(vp, (AG_CURVE *)copy, DRAW_WINDOW);
  else DrawAgSpline(vp, (AG_SPLINE *)copy, DRAW_WINDOW);
  return 1;
}

// The drag: the edited point follows the cursor and the copy is drawn.
static int32_t CurveEditDrag(GETPOINT *gp) {
  // The state is the one OldCurveEditCommand puts in user_data, with its handle already begun.
  CurveEditState *s = (CurveEditState *)gp->user_data;
  double P[3];
  memcpy(P, gp->point, sizeof P);
  ag_crv_edit_move(s->handle, 0, P, s->derivative, s->further);
  DrawInAllViewports(gp->viewport, DrawEditedCurve, s->copy);
  return 1;
}

// The copy deleted, highlights off, the viewports shown; 0.
static int32_t EndCurveEdit(CurveEditState *s) {
  // The copy is still null when the point pick is cancelled before it is made.
  if (s->copy) ag_ob_delete(&s->copy);
  return EndCurveCommand(0);
}

// Edits a copy and adds it as a new object; the picked curve is left as it was. Every failure
// after the copy is made deletes it through EndCurveEdit.
int32_t OldCurveEditCommand(void) {
  CurveEditState s;
  memset(&s, 0, sizeof s);
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose a curve to edit";
  go.kinds = 1;
  go.attributes = GO_WHOLE_OBJECT;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_OBJECT;
  gp.object = go.picked;
  gp.show_tangent_line = 1;
  if (GetPoint(&gp) != PICK_POINT) return EndCurveEdit(&s);
  // Taken from the pick on the original and used on the copy, which shares its parameters. It must
  // be saved now, since gp is initialised again for the drag.
  const double t = gp.curve_t;
  s.copy = ag_ob_copy((AG_OB *)go.picked);
  if (!s.copy) {
    UnhighlightAllAgObjects();
    FlushAllViewports();
    ConsolePrint("couldn't get a copy of the curve\n");
    return 0;
  }
  double d[2];
  if (ag_domain(s.copy, d) < 0) {
    ConsolePrint("ag_domain() error\n");
    return EndCurveEdit(&s);
  }
  if (ag_check(s.copy) != 0) {
    ConsolePrint("ag_check failure\n");
    return EndCurveEdit(&s);
  }
  const int rc = ag_eval1_1(t, s.copy, s.point, s.derivative);
  ConsolePrint("ag_eval1_1 rc %d t %lf   %lf %lf %lf   %lf %lf %lf\n", rc, t, s.point[0], s.point[1],
               s.point[2], s.derivative[0], s.derivative[1], s.derivative[2]);
  if (rc < 0) return EndCurveEdit(&s);
  ConsolePrint("Editing the curve at t = %lf domain = %lf to %lf\n", t, d[0], d[1]);
  const int begin =
      ag_crv_edit_begin(s.copy, t, &s.handle, s.editable, s.point, s.derivative, s.further);
  if (begin != 0) {
    ConsolePrint("Can't edit this curve at that point.. rc = %d\n", begin);
    return EndCurveEdit(&s);
  }
  if (!s.editable[0]) {
    ConsolePrint("Can't edit curve at that point.. editable[0] == FALSE\n");
    // The edit was begun even though the point cannot move, so the handle has to be ended before
    // the copy is deleted.
    ag_crv_edit_end(&s.handle);
    return EndCurveEdit(&s);
  }
  InitGetPoint(&gp);
  gp.draw_hook = CurveEditDrag;
  gp.user_data = &s;
  const int32_t picked = GetPoint(&gp);
  // The last cursor move may not have reached the drop point.
  if (picked == PICK_POINT) ag_crv_edit_move(s.handle, 0, gp.point, s.derivative, s.further);
  // Ends the edit on both paths, before the copy is either deleted or handed to the document.
  ag_crv_edit_end(&s.handle);
  if (picked != PICK_POINT) return EndCurveEdit(&s);
  UnhighlightAllAgObjects();
  const int32_t added = AddAgObject(s.copy);
  FlushAllViewports();
  return added;
}
