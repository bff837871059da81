// direction_commands.cpp: Dir (arrows along a curve or over a face or a
// shell, one more under the cursor, a kept arrow size and, for objects
// that stand alone, a flip that replaces the object by its reverse),
// Partials (a surface's first partials under the cursor) and ShowDer (a
// curve's first and second derivatives at true length).  Nothing but a
// flip changes the model.
#include <string.h>

#include "ag/ag_ops.h"
#include "ag/ag_topo.h"
#include "commands/sketch_commands.h"
#include "commands/surface_commands.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/view.h"
#include "display/viewport.h"
#include "shell/prompt.h"

double DirArrowSize = 50.0;
int32_t DirShownFlip = 0;

// Faces of a shell nearer the pick than this are found for it, pixels.
static const double kFacePickPixels = 100.0;
// Typed arrow sizes at or below this are ignored.
static const double kArrowSizeMin = 1e-6;
// The grid of Dir's face arrows.
static const int32_t kDirFaceGrid = 5;

// What the overlay and the cursor arrow of one Dir run draw.
struct DirDisplay {
  AG_OB *object;   // the curve, face or shell
  AG_OB *current;  // the face the cursor runs on (shells)
  int32_t flip;    // the run's flip flag
};

static void DirOverlay(Viewport *vp, void *data) {
  const DirDisplay *d = (const DirDisplay *)data;
  SetRasterTarget(vp);
  SetRasterColor(255);
  const int type = ag_type(d->object);
  if (type == AG_ID_CURVE) {
    DrawCurveDirectionArrows(d->object, 1, DirArrowSize, DirShownFlip, vp);
  } else if (type == AG_ID_FACE) {
    DrawSurfaceDirectionArrows(d->object, kDirFaceGrid, DirArrowSize, DirShownFlip, vp);
  } else if (type == AG_ID_SHELL) {
    AG_FACE *f0 = ((AG_SHELL *)d->object)->f;
    for (AG_FACE *f = f0; f; f = f->next == f0 ? NULL : f->next)
      DrawSurfaceDirectionArrows(f, kDirFaceGrid, DirArrowSize, DirShownFlip, vp);
  }
}

struct CursorArrow {
  double seg[2][3];
};

static int32_t DrawCursorArrow(Viewport *vp, void *data) {
  const CursorArrow *a = (const CursorArrow *)data;
  HGDIOBJ old = SelectObject(vp->windowDC, GetStockObject(WHITE_PEN));
  DrawArrow(vp, a->seg, DRAW_WINDOW, DirArrowSize);
  SelectObject(vp->windowDC, old);
  DrawGripPoint(vp, a->seg[0]);
  return 1;
}

int32_t DirCursorArrow(AG_OB *object, const GETPOINT *gp, double seg[2][3]) {
  double V[3];
  if (ag_type(object) == AG_ID_FACE) {
    if (ag_eval2_pt_nrm(gp->surface_u, gp->surface_v, object, 1, seg[0], V) < 0) return 0;
    if (((AG_FACE *)object)->flipnorm) VecNegate(V);
  } else {
    if (ag_eval1_geom(gp->curve_t, object, 0, seg[0], V, NULL) < 0) return 0;
  }
  if (DirShownFlip) VecNegate(V);
  PointAddVec(seg[0], V, seg[1]);
  return 1;
}

static int32_t DirCursorPreview(GETPOINT *gp) {
  CursorArrow a;
  if (!DirCursorArrow((AG_OB *)gp->object, gp, a.seg)) {
    EraseDynamicDraw();
    return 1;
  }
  DrawInAllViewports(gp->viewport, DrawCursorArrow, &a);
  return 1;
}

// The face of the shell nearest the window point of the pick; null when
// none of its faces lies within reach.
static AG_OB *ShellFaceNear(AG_OB *shell, Viewport *vp, const double screen[2]) {
  if (!vp) return NULL;
  double q[2] = {screen[0], screen[1]};
  FlipScreenPointY(vp, q);
  HangerRecord *r = FindNearestFaceInPickBox(q, kFacePickPixels, vp, NULL);
  if (!r || ag_type(r->object) != AG_ID_FACE || (AG_OB *)((AG_FACE *)r->object)->owner != shell) return NULL;
  return r->object;
}

// The display loop of one object; offerFlip adds the option.
static void ShowDirection(DirDisplay *d, int32_t offerFlip) {
  SetDynamicDraw(DirOverlay, d);
  for (;;) {
    DirShownFlip = d->flip;
    RedrawAllViewports();
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.mode = GP_MODE_OBJECT;
    gp.object = d->current;
    gp.flags |= GP_ENTER | GP_NUMBER;
    if (ag_type(d->object) == AG_ID_SHELL) gp.flags |= GP_EMPTY_CLICK;
    gp.options = offerFlip ? "Flip" : NULL;
    gp.draw_hook = DirCursorPreview;
    const int32_t r = GetPoint(&gp);
    if (r == PICK_NUMBER) {
      if (gp.number > kArrowSizeMin) DirArrowSize = gp.number;
      continue;
    }
    if (r == PICK_OPTION) {
      d->flip = !d->flip;
      continue;
    }
    if (ag_type(d->object) == AG_ID_SHELL && (r == PICK_POINT || r == PICK_EMPTY_CLICK)) {
      if (AG_OB *f = ShellFaceNear(d->object, gp.viewport, gp.screen)) d->current = f;
      continue;
    }
    break;
  }
  DirShownFlip = 0;
  ClearDynamicDraw();
  RedrawAllViewports();
}

int32_t ShowCurveDirection(AG_OB *curve, int32_t *flip) {
  DirDisplay d = {curve, curve, flip ? *flip : 0};
  ShowDirection(&d, flip != NULL);
  if (flip) *flip = d.flip;
  return 1;
}

int32_t ShowFaceDirection(AG_OB *face, int32_t *flip) {
  DirDisplay d = {face, face, flip ? *flip : 0};
  ShowDirection(&d, flip != NULL);
  if (flip) *flip = d.flip;
  return 1;
}

int32_t ShowShellDirection(AG_OB *shell, AG_OB *face, int32_t *flip) {
  DirDisplay d = {shell, face ? face : (AG_OB *)((AG_SHELL *)shell)->f, flip ? *flip : 0};
  ShowDirection(&d, flip != NULL);
  if (flip) *flip = d.flip;
  return 1;
}

int32_t DirCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Choose object to show direction";
  go.kinds = 1 | GO_KIND_FACE | GO_KIND_SHELL;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  UnhighlightAllAgObjects();
  FlushAllViewports();
  int32_t flip = 0;
  const int type = ag_type(ob);
  if (type == AG_ID_CURVE) {
    ShowCurveDirection(ob, ag_ob_owner(ob) ? NULL : &flip);
  } else if (type == AG_ID_FACE) {
    ShowFaceDirection(ob, ag_ob_owner(ob) ? NULL : &flip);
  } else if (type == AG_ID_SHELL) {
    AG_OB *face = ShellFaceNear(ob, go.viewport, go.screen);
    ShowShellDirection(ob, face, ((AG_SHELL *)ob)->outer == 0 ? &flip : NULL);
  } else {
    return 1;
  }
  if (!flip) return 1;
  // The reversed copy first; the old object goes only for it.
  AG_OB *copy = ag_ob_copy(ob);
  if (!copy || ReverseAgObject(&copy) != 0) {
    ag_ob_delete(&copy);
    return 1;
  }
  ObjectHeader *h = NewAgObject(copy);
  if (!h) return 1;
  AddObjectToDocument(h);
  CopyAgObjectAttributes(ob, GetHeaderAgObject(h));
  RemoveObjectFromModel(&ob);
  RedrawAllViewports();
  FlushAllViewports();
  return 1;
}

// ---- Partials and ShowDer ----

struct DerivativeLines {
  double P[3];
  double ends[2][3];
  int32_t curve;  // 1: the second line in white and a grip at P
};

static int32_t DrawDerivativeLines(Viewport *vp, void *data) {
  if (MouseInterrupt()) return 0;
  const DerivativeLines *d = (const DerivativeLines *)data;
  double seg[2][3];
  memcpy(seg[0], d->P, sizeof seg[0]);
  HGDIOBJ old = SelectObject(vp->windowDC, GetStockObject(d->curve ? WHITE_PEN : BLACK_PEN));
  if (!d->curve) {
    memcpy(seg[1], d->ends[0], sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_WINDOW);
  }
  memcpy(seg[1], d->ends[1], sizeof seg[1]);
  DrawLine3d(vp, seg, DRAW_WINDOW);
  SelectObject(vp->windowDC, old);
  if (d->curve) {
    memcpy(seg[1], d->ends[0], sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_WINDOW);
    DrawGripPoint(vp, d->P);
  }
  return 1;
}

int32_t PartialsAt(AG_OB *face, double u, double v, double P[3], double Pu[3], double Pv[3]) {
  return ag_eval2_1(u, v, face, P, Pu, Pv) >= 0;
}

static int32_t PartialsPreview(GETPOINT *gp) {
  DerivativeLines d;
  double Su[3], Sv[3];
  d.curve = 0;
  if (!PartialsAt((AG_OB *)gp->object, gp->surface_u, gp->surface_v, d.P, Su, Sv)) {
    EraseDynamicDraw();
    return 1;
  }
  PointAddVec(d.P, Su, d.ends[0]);
  PointAddVec(d.P, Sv, d.ends[1]);
  DrawInAllViewports(gp->viewport, DrawDerivativeLines, &d);
  return 1;
}

static int32_t DerivativePreview(GETPOINT *gp) {
  DerivativeLines d;
  double D1[3], D2[3];
  d.curve = 1;
  if (ag_eval1_2(gp->curve_t, (AG_OB *)gp->object, d.P, D1, D2) < 0) {
    EraseDynamicDraw();
    return 1;
  }
  PointAddVec(d.P, D1, d.ends[0]);
  PointAddVec(d.P, D2, d.ends[1]);
  DrawInAllViewports(gp->viewport, DrawDerivativeLines, &d);
  return 1;
}

// One object of the kinds, then a point on it with the preview.
static int32_t ShowUnderCursor(int32_t kinds, GetPointHook preview) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = kinds;
  if (GetObj(&go) != PICK_POINT || !go.picked) return 0;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.mode = GP_MODE_OBJECT;
  gp.object = go.picked;
  gp.draw_hook = preview;
  const int32_t r = GetPoint(&gp);
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return r == PICK_POINT ? 1 : 0;
}

int32_t PartialsCommand(void) { return ShowUnderCursor(GO_KIND_FACE, PartialsPreview); }

int32_t ShowDerCommand(void) { return ShowUnderCursor(1, DerivativePreview); }
