// ag_snaps.cpp: the object snaps on kernel curves: the nearest point of a
// curve to a click, curve ends and knots, middles, intersections, centres
// of curvature, tangent and perpendicular points from a base point, and
// the same snaps restricted to one given curve.  Every search goes only
// through what is drawn near the cursor.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "kobject_internal.h"
#include "display/bezier_screen.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "document/layer.h"
#include "shell/list.h"

static const int32_t CURVE_END_LIST_GROWTH = 5000;
static const int32_t KNOT_LIST_GROWTH = 100;
// Knots this near the parameter are taken at once.
static const double KNOT_MATCH_TOL = 1e-10;

// ---- The nearest point of a curve to a pick ----

struct NearestChord {
  // The pick point and radius are compared with tessellated chords, so both are in raster units,
  // not model units.
  double q[2];
  double radius;
  double t0, t1;  // the span's knot interval
  int32_t found;
  // Distance of the nearest chord so far; it has no meaning until found is set, which is why the
  // callback tests found first.
  double best;
  double t;
};

static int NearestChordCallback(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double u0,
                                double u1, void *user) {
  NearestChord *n = (NearestChord *)user;
  const ScreenSegment s = {(int16_t)x0, (int16_t)y0, (int16_t)x1, (int16_t)y1};
  const double d = DistanceToScreenSegment(&s, n->q);
  // An equal distance is rejected too, so among equally near chords the first one met wins.
  if (d > n->radius || (n->found && d >= n->best)) return 0;
  double f = ScreenSegmentClosestParam(&s, n->q);
  // The closest point of the infinite line may lie beyond the chord, so the fraction is held
  // between its two ends.
  f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
  const double u = u0 + f * (u1 - u0);
  n->found = 1;
  n->best = d;
  // The chord's u runs over 0 to 1 within the span and is mapped to the span's knots. On a span
  // from 2 to 4, a hit halfway along a chord from 0.25 to 0.5 has u = 0.375 and t = 2.75.
  n->t = n->t0 + u * (n->t1 - n->t0);
  return 0;
}

struct SpanWalk {
  NearestChord *chord;
  const Viewport *vp;
};

static int NearestSpan(void *user, int, double t0, double t1, int order, const double *piece) {
  SpanWalk *w = (SpanWalk *)user;
  // The interval has to be stored before tessellating, because the chord callback reads it to turn
  // its fraction into a curve parameter.
  w->chord->t0 = t0;
  w->chord->t1 = t1;
  TessellateBezier(piece, order, w->vp, w->vp->rasterTransform, REGEN_PIXEL_TOLERANCE,
                   NearestChordCallback, w->chord);
  return 0;
}

// The curve is searched as it appears on screen, piece by piece and span by span, with one
// NearestChord carrying the best hit through both levels. The point returned is evaluated on the
// curve itself at that parameter, so it does not lie on the drawn chord.
int32_t NearestAgCurvePointToPick(AG_OB *curve, Viewport *vp, const double q[2], double radius,
                                  double *t, double p[3]) {
  if (ag_type(curve) != AG_ID_CURVE || !vp) return 0;
  NearestChord n = {{q[0], q[1]}, radius, 0.0, 0.0, 0, 0.0, 0.0};
  SpanWalk w = {&n, vp};
  AG_CURVE *c = (AG_CURVE *)curve;
  AG_SPLINE *bs = c->bs0;
  // Pieces in ring order; a later piece is taken only when strictly nearer.
  for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next) {
    AF_NURB nurb;
    memset(&nurb, 0, sizeof nurb);
    // A piece that cannot be converted is passed over, and the others can still give a hit.
    if (!AgToNurbsCurve(&nurb, bs)) continue;
    AF_ForEachHomogeneousBezierSpan(&nurb, &w, NearestSpan);
    FreeNurbsCurve(&nurb);
  }
  if (!n.found) return 0;
  *t = n.t;
  return ag_eval1_0(n.t, curve, p) >= 0 ? 1 : 0;
}

// ---- Curve ends and knots ----

static int32_t PickableAgHeader(ObjectHeader *h) {
  return AgTopRecord(h) && ObjectLayerIsVisible(h) && !ObjectLayerIsFrozen(h);
}

struct EndCollect {
  // Parallel lists: entry i of owners is the curve that end point i belongs to, so the two must
  // grow together.
  List *points, *owners;
};

static void AppendEnd(EndCollect *c, AG_OB *bs, AG_OB *owner, int32_t end) {
  double p[3];
  // The test comes before both appends, so an end that cannot be evaluated adds to neither list
  // and the indices stay in step.
  if ((end ? ag_ob_end_pt(bs, p) : ag_ob_start_pt(bs, p)) != 0) return;
  ListAppend(c->points, p);
  // The list elements are pointers, so the address of owner is passed, not owner itself.
  ListAppend(c->owners, &owner);
}

// Next sibling first, then child, then the record.
static void CollectAgEndPoints(HangerRecord *r, EndCollect *c) {
  HangerRecord *last = r;
  while (last->next) last = last->next;
  // The siblings are walked backwards from the last to r. The explicit stop at r matters when r
  // has earlier siblings, which are not part of this call.
  for (HangerRecord *x = last; x; x = x == r ? NULL : x->prev) {
    if (x->child) CollectAgEndPoints(x->child, c);
    if (ag_type(x->object) != AG_ID_CURVE) continue;
    AG_CURVE *crv = (AG_CURVE *)x->object;
    AG_SPLINE *bs = crv->bs0;
    for (int32_t i = 0; bs && i < crv->nbs; i++, bs = bs->next) {
      // Both ends of a piece are taken, so a joint between two pieces appears twice, with the same
      // owner.
      AppendEnd(c, bs, crv, 0);
      AppendEnd(c, bs, crv, 1);
    }
  }
}

// Both lists are initialised here and belong to the caller, which has to release them with
// ListFree even when they are empty.
void CollectCurveEndPoints(List *points, List *owners) {
  InitList(points, (int32_t)(3 * sizeof(double)), CURVE_END_LIST_GROWTH);
  InitList(owners, (int32_t)sizeof(AG_OB *), CURVE_END_LIST_GROWTH);
  EndCollect c = {points, owners};
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (PickableAgHeader(h)) CollectAgEndPoints(AgTopRecord(h), &c);
}

// Calls f on every knot of every piece, in order; stops when f returns 1.
template <typename F>
static void ForEachCurveKnot(AG_CURVE *c, F f) {
  AG_SPLINE *bs = c->bs0;
  for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next) {
    double *previous = NULL;
    for (AG_CNODE *n = bs->node0; n; n = n->next) {
      // Nodes that share a knot point to the same stored value, so comparing addresses skips the
      // repeats. The memory is per piece, so a knot at a joint can be reported once for either
      // side. The return ends the whole walk, not just this piece.
      if (n->t && n->t != previous && f(*n->t)) return;
      previous = n->t;
      if (n == bs->noden) break;
    }
  }
}

void CollectCurveKnotPoints(AG_OB *curve, List *points, List *parameters) {
  // Either list may be left out with a null pointer. Those given are initialised before the type
  // check, so they are valid to free even when the object is not a curve.
  if (points) InitList(points, (int32_t)(3 * sizeof(double)), KNOT_LIST_GROWTH);
  if (parameters) InitList(parameters, (int32_t)sizeof(double), KNOT_LIST_GROWTH);
  if (ag_type(curve) != AG_ID_CURVE) return;
  ForEachCurveKnot((AG_CURVE *)curve, [&](double k) {
    double p[3];
    if (points && ag_eval1_0(k, curve, p) >= 0) ListAppend(points, p);
    if (parameters) ListAppend(parameters, &k);
    return false;
  });
}

// The knots are expected in ascending order. With knots 0, 1 and 3 and t = 1.4, the walk remembers
// 1, stops at 3 and picks between those two.
int32_t NearestKnotOfCurve(AG_OB *curve, double t, double *knot) {
  double p[3];
  if (ag_type(curve) != AG_ID_CURVE || ag_eval1_0(t, curve, p) < 0) return 0;
  int32_t found = 0, first = 1;
  double before = 0.0;
  ForEachCurveKnot((AG_CURVE *)curve, [&](double k) {
    if (fabs(k - t) < KNOT_MATCH_TOL) {
      *knot = k;
      found = 1;
      return true;
    }
    if (k > t && !first) {
      double a[3], b[3];
      // The choice is made by distance between points on the curve, not by difference in
      // parameter, because the speed along the curve can vary. A tie goes to the earlier knot.
      if (ag_eval1_0(before, curve, a) < 0 || ag_eval1_0(k, curve, b) < 0) return true;
      *knot = PointDistance(a, p) <= PointDistance(b, p) ? before : k;
      found = 1;
      return true;
    }
    first = 0;
    before = k;
    return false;
  });
  return found;
}

// ---- Snaps over the drawn curves ----

// The nearest drawn curve to the raster point, or null.
static AG_OB *NearestCurve(const double q[2], double distance, Viewport *vp, HangerRecord *excluded,
                           HangerRecord **record) {
  HangerRecord *r = FindNearestCurveInPickBox(q, distance, vp, excluded);
  if (record) *record = r;
  return r ? r->object : NULL;
}

static int32_t PointAt(AG_OB *curve, double t, double out[3]) {
  return ag_eval1_0(t, curve, out) >= 0 ? 1 : 0;
}

int32_t SnapToEnd(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object) {
  List points, owners;
  CollectCurveEndPoints(&points, &owners);
  // The index returned applies to both lists, so it gives the point and then its owner; a negative
  // index means no end within reach.
  const int32_t i =
      PickClosestPoint(q, distance, vp, (const double(*)[3])points.data, points.count, NULL);
  int32_t ok = 0;
  if (i >= 0) {
    memcpy(out, ListItem(&points, i), 3 * sizeof(double));
    if (object) *object = *(AG_OB **)ListItem(&owners, i);
    ok = 1;
  }
  ListFree(&points);
  ListFree(&owners);
  return ok;
}

int32_t SnapToMid(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object) {
  AG_OB *c = NearestCurve(q, distance, vp, NULL, NULL);
  double d[2];
  // This is the middle of the parameter range, which on a curve of uneven speed is not the middle
  // of its length.
  if (!c || ag_domain(c, d) < 0 || !PointAt(c, (d[0] + d[1]) * 0.5, out)) return 0;
  if (object) *object = c;
  return 1;
}

// The snap goes in three steps: the nearest drawn curve, the parameter on it under the cursor, and
// the knot nearest to that parameter. The knot itself may therefore lie farther from the cursor
// than distance.
int32_t SnapToKnot(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object) {
  AG_OB *c = NearestCurve(q, distance, vp, NULL, NULL);
  double t, p[3], k;
  if (!c || !NearestAgCurvePointToPick(c, vp, q, distance, &t, p)) return 0;
  if (!NearestKnotOfCurve(c, t, &k) || !PointAt(c, k, out)) return 0;
  if (object) *object = c;
  return 1;
}

int32_t SnapToIntersection(const double q[2], double distance, double out[3], Viewport *vp,
                           AG_OB **object) {
  HangerRecord *r1 = NULL;
  AG_OB *c1 = NearestCurve(q, distance, vp, NULL, &r1);
  // The first curve's record is excluded from the second search, which would otherwise find the
  // same curve again.
  AG_OB *c2 = c1 ? NearestCurve(q, distance, vp, r1, NULL) : NULL;
  if (!c2) return 0;
  double *pts = NULL;
  int32_t n = 0;
  IntersectCurveCurve(c1, c2, &pts, &n);
  const int32_t i = n > 0 ? PickClosestPoint(q, distance, vp, (const double(*)[3])pts, n, NULL) : -1;
  if (i >= 0) memcpy(out, pts + 3 * i, 3 * sizeof(double));
  // The points are released here on both outcomes, which is why the chosen one is copied out
  // first. A null pointer is harmless to free.
  free(pts);
  if (i < 0) return 0;
  if (object) *object = c1;
  return 1;
}

int32_t SnapToNear(const double q[2], double distance, double out[3], Viewport *vp, AG_OB **object) {
  AG_OB *c = NearestCurve(q, distance, vp, NULL, NULL);
  double t;
  if (!c || !NearestAgCurvePointToPick(c, vp, q, distance, &t, out)) return 0;
  if (object) *object = c;
  return 1;
}

int32_t SnapToCenter(const double q[2], double distance, double out[3], Viewport *vp) {
  AG_OB *c = NearestCurve(q, distance, vp, NULL, NULL);
  double t, p[3], k[3];
  if (!c || !NearestAgCurvePointToPick(c, vp, q, distance, &t, p)) return 0;
  if (ag_eval1_geom(t, c, 1, p, NULL, k) < 0) return 0;
  // The length of the curvature vector is one over the radius, so a zero length means a straight
  // stretch without a centre.
  const double len = VecLength(k);
  if (len <= 0.0) return 0;
  // Dividing by the squared length turns the curvature vector into one as long as the radius. For
  // k = (0, 0.5, 0) the length is 0.5, and k / 0.25 = (0, 2, 0) leads to the centre of a circle of
  // radius 2.
  for (int i = 0; i < 3; i++) out[i] = p[i] + k[i] / (len * len);
  return 1;
}

int32_t TangentFromSnap(const double q[2], double distance, double out[3], Viewport *vp,
                        AG_OB **object, const double base[3]) {
  AG_OB *c = NearestCurve(q, distance, vp, NULL, NULL);
  if (!c) return 0;
  double n[3] = {0, 0, 0}, start[3], t, p[3];
  // The snap is limited to curves for which a plane with a usable normal is found; others are
  // refused.
  if (ag_crv_planar((AG_CURVE *)c, n) != 1 || !VecUnitizeOrZero(n)) return 0;
  if (ag_ob_start_pt(c, start) != 0) return 0;
  PlaneEquation plane;
  PlaneFromPointNormal(start, n, &plane);
  const double b[1][3] = {{base[0], base[1], base[2]}};
  // The base point must lie in the curve's plane, here the one through its start point with normal
  // n; otherwise the snap fails before the cursor position is looked at.
  if (!PointsOnPlaneEquation(b, 1, &plane)) return 0;
  if (!NearestAgCurvePointToPick(c, vp, q, distance, &t, p)) return 0;
  if (ag_crv_pt_closest((AG_CURVE *)c, base, n, &t) != 0 || !PointAt(c, t, out)) return 0;
  if (object) *object = c;
  return 1;
}

int32_t PerpendicularFromSnap(const double q[2], double distance, double out[3], Viewport *vp,
                              AG_OB **object, const double base[3]) {
  AG_OB *c = NearestCurve(q, distance, vp, NULL, NULL);
  double t, p[3];
  if (!c || !NearestAgCurvePointToPick(c, vp, q, distance, &t, p)) return 0;
  int status = 0;
  // The point under the cursor goes in along with the base point. The result counts only if the
  // call succeeds and status is still zero.
  if (!ag_crv_pt_proj_exact((AG_CURVE *)c, base, p, &t, &status) || status) return 0;
  if (!PointAt(c, t, out)) return 0;
  if (object) *object = c;
  return 1;
}

// Here distance is measured in model space from p, with no viewport involved, and a point exactly
// at the limit still counts. Of equally near ends the first collected is taken.
int32_t SnapToNearestCurveEnd(const double p[3], double distance, double out[3], AG_OB **object) {
  List points, owners;
  CollectCurveEndPoints(&points, &owners);
  int32_t best = -1;
  double bestDistance = 0.0;
  for (int32_t i = 0; i < points.count; i++) {
    const double d = PointDistance(p, (const double *)ListItem(&points, i));
    // Testing best first lets the initial point in, since bestDistance starts at 0 and no distance
    // could be below it.
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  const int32_t ok = best >= 0 && bestDistance <= distance;
  if (ok) {
    memcpy(out, ListItem(&points, best), 3 * sizeof(double));
    if (object) *object = *(AG_OB **)ListItem(&owners, best);
  }
  ListFree(&points);
  ListFree(&owners);
  return ok;
}

// ---- Snaps on one given curve ----

int32_t CurveEndSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp, double out[3],
                     double *t) {
  double d[2], ends[2][3];
  if (ag_domain(curve, d) < 0 || !PointAt(curve, d[0], ends[0]) || !PointAt(curve, d[1], ends[1]))
    return 0;
  // Only the two domain ends are candidates, so the index chosen serves for both the point and its
  // parameter.
  const int32_t i = PickClosestPoint(q, distance, vp, ends, 2, NULL);
  if (i < 0) return 0;
  memcpy(out, ends[i], sizeof ends[i]);
  *t = d[i];
  return 1;
}

// The pick, its radius and the viewport are unused, so the snap succeeds wherever the cursor is,
// as long as the curve can be evaluated.
int32_t CurveMidSnap(AG_OB *curve, const double *, double, Viewport *, double out[3], double *t) {
  double d[2];
  if (ag_domain(curve, d) < 0) return 0;
  *t = (d[0] + d[1]) * 0.5;
  return PointAt(curve, *t, out);
}

int32_t CurveKnotSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp, double out[3],
                      double *t) {
  double p[3], k;
  // Here t first receives the parameter under the cursor, which the knot search then takes as its
  // input, so t may be changed even when the snap fails.
  if (!NearestAgCurvePointToPick(curve, vp, q, distance, t, p) || !NearestKnotOfCurve(curve, *t, &k))
    return 0;
  *t = k;
  return PointAt(curve, k, out);
}

int32_t CurvePointSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp, double out[3],
                       double *t) {
  double p[3];
  // The snapped point need not lie on the curve. It is reduced to a parameter, and the result is
  // the curve's own point there, not the point that was snapped to.
  if (!SnapToPoint(q, distance, p, vp) || ag_pt_crv_param(curve, p, 0, t) < 0) return 0;
  return PointAt(curve, *t, out);
}

int32_t CurveIntersectionSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp,
                              double out[3], double *t) {
  // The curve's own record is excluded, so the search yields another curve to intersect with.
  AG_OB *other = NearestCurve(q, distance, vp, HangerOf(curve), NULL);
  if (!other) return 0;
  double *pts = NULL;
  int32_t n = 0;
  IntersectCurveCurve(curve, other, &pts, &n);
  const int32_t i = n > 0 ? PickClosestPoint(q, distance, vp, (const double(*)[3])pts, n, NULL) : -1;
  int32_t ok = 0;
  // A hit is accepted only if its parameter on the given curve can be found as well. Unlike
  // CurvePointSnap, out receives the intersection point itself, not a fresh evaluation.
  if (i >= 0 && ag_pt_crv_param(curve, pts + 3 * i, 0, t) >= 0) {
    memcpy(out, pts + 3 * i, 3 * sizeof(double));
    ok = 1;
  }
  free(pts);
  return ok;
}

int32_t CurveNearestSnap(AG_OB *curve, const double q[2], double distance, Viewport *vp,
                         double out[3], double *t) {
  return NearestAgCurvePointToPick(curve, vp, q, distance, t, out);
}
