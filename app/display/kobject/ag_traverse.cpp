// ag_traverse.cpp: kernel objects drawn straight from their geometry, with
// no hanger records: splines and curves, and the traversal that draws a
// whole object through the kernel's visit hooks (a dragged face's copy).
#include "kobject_internal.h"

// Draws kernel geometry by turning each spline into a temporary NURBS curve that is freed once
// drawn. DrawAgCurve and DrawAgSpline do this directly, while TraverseAgObjectForDisplay puts its
// own visit hooks into the kernel and lets them walk from shell down to spline. The hooks receive
// only an object, so viewport, flags and interrupt reach them through static variables set before
// the visit.
void DrawAgSpline(Viewport *vp, AG_SPLINE *bs, int32_t flags) {
  AF_NURB c = {0, 0, 0, 0, NULL, NULL};
  if (!AgToNurbsCurve(&c, bs)) return;
  DrawNurbCurve(vp, &c, flags);
  FreeNurbsCurve(&c);
}

void DrawAgCurve(Viewport *vp, AG_CURVE *crv, int32_t flags) {
  AG_SPLINE *bs = crv ? crv->bs0 : NULL;
  for (int32_t i = 0; bs && i < crv->nbs; i++, bs = bs->next) DrawAgSpline(vp, bs, flags);
}

// The traversal's state for one call (it is not re-entrant).
static Viewport *s_TraverseViewport;
static int32_t s_TraverseFlags;
static InterruptFunction s_TraverseInterrupt;
static int32_t s_TraverseStopped;

// Once the interrupt has fired the answer stays 1 without asking it again, so the levels above
// unwind too.
static int32_t TraverseShouldStop(void) {
  if (s_TraverseStopped) return 1;
  if (s_TraverseInterrupt && s_TraverseInterrupt()) s_TraverseStopped = 1;
  return s_TraverseStopped;
}

static int TraverseShell(AG_OB *ob) {
  AG_SHELL *sh = (AG_SHELL *)ob;
  for (AG_FACE *f = sh->f; f; f = f->next) {
    if (TraverseShouldStop()) return -1;
    if (ag_ob_visit(f) != 0) return -1;
    if (f->next == sh->f) break;
  }
  return 0;
}

static int TraverseTedge(AG_OB *ob) {
  AG_TEDGE *te = (AG_TEDGE *)ob;
  return te->edge ? ag_ob_visit(te->edge) : 0;
}

static int TraverseCurve(AG_OB *ob) {
  AG_OB *first = ag_ob_get(ob, 0);
  for (AG_OB *s = first; s; s = ag_ob_next(s)) {
    if (ag_ob_visit(s) != 0) return -1;
    if (ag_ob_next(s) == first) break;
  }
  return 0;
}

static int TraverseSpline(AG_OB *ob) {
  if (TraverseShouldStop()) return -1;
  AF_NURB c = {0, 0, 0, 0, NULL, NULL};
  if (!AgToNurbsCurve(&c, (AG_SPLINE *)ob)) return -1;
  DrawNurbCurve(s_TraverseViewport, &c, s_TraverseFlags);
  FreeNurbsCurve(&c);
  return 0;
}

int32_t TraverseAgObjectForDisplay(Viewport *vp, AG_OB *ob, int32_t flags,
                                   InterruptFunction interrupt) {
  if (!vp || !ob) return 1;
  s_TraverseViewport = vp;
  s_TraverseFlags = flags;
  s_TraverseInterrupt = interrupt;
  s_TraverseStopped = 0;
  ag_class_set_visit(AG_ID_SHELL, TraverseShell);
  ag_class_set_visit(AG_ID_FACE, ag_face_visit);
  ag_class_set_visit(AG_ID_TEDGE, TraverseTedge);
  ag_class_set_visit(AG_ID_CURVE, TraverseCurve);
  ag_class_set_visit(AG_ID_SPLINE, TraverseSpline);
  ag_ob_visit(ob);
  // The hooks belong to the kernel classes and outlast this call, so the record-building ones go
  // back in, even after a stopped visit.
  InstallHangerCallbacks();
  // Only an interrupt gives 0; a spline that fails to convert still gives 1.
  return s_TraverseStopped ? 0 : 1;
}
