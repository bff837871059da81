// gi_services.cpp: the few services of the geometry-interface set that the
// kernel-object class and the pick call from below that set: the nearer
// end of a curve, highlighting one object, curve/curve intersection points
// and removing an object from the model.
#include <stdlib.h>
#include <string.h>

#include "kobject_internal.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "document/document.h"

int32_t CurveEndNearPoint(AG_OB *curve, const double p[3], double t[2], double pt[2][3]) {
  double d[2], a[3], b[3];
  if (!curve || ag_domain(curve, d) < 0) return 0;
  if (ag_eval1_0(d[0], curve, a) < 0 || ag_eval1_0(d[1], curve, b) < 0) return 0;
  // A tie goes to the start.
  const int32_t end = PointDistance(p, b) < PointDistance(p, a);
  t[0] = end ? d[1] : d[0];
  t[1] = end ? d[0] : d[1];
  memcpy(pt[0], end ? b : a, sizeof a);
  memcpy(pt[1], end ? a : b, sizeof a);
  return 1;
}

// Selects or unselects the object's whole tree and redraws its header.
static void HighlightObject(AG_OB *ob, uint32_t value) {
  ObjectHeader *h = GetAgObjectHeader(ob);
  if (!h) return;
  SetAgObjectSelection(ob, value);
  DrawObjectOverlays(h);
}

void GI_HighlightObject(AG_OB *ob) { HighlightObject(ob, AgSelectionMark()); }
void GI_UnhighlightObject(AG_OB *ob) { HighlightObject(ob, 0); }

int32_t IntersectCurveCurve(AG_OB *a, AG_OB *b, double **points, int32_t *count) {
  *points = NULL;
  *count = 0;
  if (ag_type(a) != AG_ID_CURVE || ag_type(b) != AG_ID_CURVE) return 0;
  AG_XCC_HEADER *x = ag_bld_xcch((AG_CURVE *)a, (AG_CURVE *)b, INTERSECT_CURVE_EPS, NULL);
  if (!x) return 0;
  int status = 0;
  ag_xcc_eps(x, &status);
  int32_t n = 0;
  for (AG_CCXD *c = x->ccxd0; c; c = c->next) {
    n++;
    if (c->next == x->ccxd0) break;
  }
  double *p = n > 0 ? (double *)malloc((size_t)n * 3 * sizeof(double)) : NULL;
  if (p) {
    int32_t i = 0;
    for (AG_CCXD *c = x->ccxd0; c && i < n; c = c->next, i++) memcpy(p + 3 * i, c->A, 3 * sizeof(double));
    *points = p;
    *count = n;
  }
  ag_db_xcch(&x);
  return *count;
}

int32_t RemoveObjectFromModel(AG_OB **ob) {
  if (!ob || !*ob) return -1;
  AG_OB *o = *ob;
  // A face that is the only face of its shell stands for the shell.
  if (ag_type(o) == AG_ID_FACE) {
    AG_FACE *f = (AG_FACE *)o;
    if (f->owner && ag_ob_count(f->owner) == 1) o = f->owner;
  }
  HangerRecord *r = HangerOf(o);
  if (!r || r->parent) return -1;
  ObjectHeader *h = r->header;
  if (!AgPointsMode(h)) SetHangerTreeSelection(r, (h->flags & HEADER_SELECTED) ? AgSelectionMark() : 0);
  *ob = NULL;
  DeleteHeader(h);
  return 0;
}
