// ag_records.cpp: the in-house curve and surface records and the small
// toolbox between them and kernel objects: allocation, conversions, curves
// from points, domain, frame and point queries, and edits of kernel curves.
// Drawing the records is elsewhere (hanger_tree.cpp, display_list.h).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/ag_object.h"
#include "display/vec_math.h"
#include "af_ag/af_ag.h"
#include "shell/console.h"

// Doubles of count items of width doubles, 0 when the size overflows.
static size_t RecordDoubles(int64_t count, int64_t width) {
  // Dividing the largest double count by width avoids a multiplication that could itself overflow,
  // so the later product times sizeof(double) still fits in size_t. A zero or negative count gives
  // 0 as well, which the allocators turn into a NULL buffer.
  if (count <= 0 || width <= 0 || count > (int64_t)(SIZE_MAX / sizeof(double)) / width) return 0;
  return (size_t)(count * width);
}

// The sizes come from dim, is_rat, order and cv_count, so these must be set first. Old buffers are
// overwritten without being freed, and a failed or refused allocation shows only as a NULL cv or
// knot, which the caller has to test.
void AllocNurbsCurve(AF_NURB *c) {
  const size_t cvs = RecordDoubles(c->cv_count, c->dim + c->is_rat);
  const size_t knots = RecordDoubles((int64_t)c->order + c->cv_count - 2, 1);
  c->cv = cvs ? (double *)malloc(cvs * sizeof(double)) : NULL;
  c->knot = knots ? (double *)malloc(knots * sizeof(double)) : NULL;
}

void AllocNurbsSurface(AF_NURB_SRF *s) {
  // The cast comes before the multiplication so that the product of the two control point counts
  // is formed in 64 bits.
  const size_t cvs = RecordDoubles((int64_t)s->cv_count[0] * s->cv_count[1], s->dim + s->is_rat);
  s->cv = cvs ? (double *)malloc(cvs * sizeof(double)) : NULL;
  for (int i = 0; i < 2; i++) {
    const size_t k = RecordDoubles((int64_t)s->order[i] + s->cv_count[i] - 2, 1);
    s->knot[i] = k ? (double *)malloc(k * sizeof(double)) : NULL;
  }
}

void FreeNurbsCurve(AF_NURB *c) {
  if (!c) return;
  free(c->cv);
  free(c->knot);
  // Zeroing the record clears the freed pointers and the counts, so a second call on the same
  // record frees only NULL.
  memset(c, 0, sizeof *c);
}

void FreeNurbsSurface(AF_NURB_SRF *s) {
  if (!s) return;
  free(s->cv);
  free(s->knot[0]);
  free(s->knot[1]);
  memset(s, 0, sizeof *s);
}

// There are order + cvCount - 2 knots, without the extra knot at either end that some libraries
// store. Order 4 with 6 control points gives 0 0 0 1 2 3 3 3: three zeros, two interior knots and
// three copies of 3. With fewer points than the order nothing is written.
void MakeClampedUniformKnots(double *knots, int32_t order, int32_t cvCount) {
  if (cvCount < order) return;
  int32_t k = 0;
  for (int32_t i = 0; i < order - 1; i++) knots[k++] = 0.0;
  for (int32_t i = 1; i <= cvCount - order; i++) knots[k++] = (double)i;
  for (int32_t i = 0; i < order - 1; i++) knots[k++] = (double)(cvCount - order + 1);
}

// In this knot layout the domain runs from index order - 2 to index cv_count - 1. For order 4 and
// 6 control points these are knots 2 and 5, which the clamped knots above set to 0 and 3.
double NurbsDomainStart(const AF_NURB *c) { return c->knot[c->order - 2]; }
double NurbsDomainEnd(const AF_NURB *c) { return c->knot[c->cv_count - 1]; }

// Three doubles are copied as they stand and the index is not checked. On a rational curve of
// dimension 3 the weight is left alone, so p must already be multiplied by it.
void SetNurbsControlPoint(AF_NURB *c, int32_t index, const double p[3]) {
  memcpy(c->cv + (size_t)index * (size_t)(c->dim + c->is_rat), p, 3 * sizeof(double));
}

// The first three and last three control points are copied, so at least three must exist. With
// four points the groups overlap, as indices 0 1 2 and 1 2 3. Coordinates of a rational curve come
// out still multiplied by their weights.
void GetNurbsEndControlPoints(const AF_NURB *c, double p[6][3]) {
  const int32_t stride = c->dim + c->is_rat;
  const int32_t index[6] = {0, 1, 2, c->cv_count - 3, c->cv_count - 2, c->cv_count - 1};
  for (int i = 0; i < 6; i++) memcpy(p[i], c->cv + (size_t)index[i] * (size_t)stride, 3 * sizeof(double));
}

int ForEachBezierSpan(const AF_NURB *c, void *context, AF_HOMOGENEOUS_SPAN_CALLBACK callback) {
  return AF_ForEachHomogeneousBezierSpan(c, context, callback);
}

// The AF calls report failure with a negative value; this and the wrappers below turn that into 0,
// and success into 1.
int32_t EvaluateNurbsPoint(const AF_NURB *c, double t, double p[3]) {
  return AF_EvNurbPoint(c, 0, t, p) >= 0 ? 1 : 0;
}

int32_t EvaluateBezier(const AF_BEZIER *b, double t, double p[3]) {
  return AF_EvBezier(b, t, p) >= 0 ? 1 : 0;
}

int32_t BezierToNurbsCurve(const AF_BEZIER *b, AF_NURB *c) {
  // The record is cleared without freeing what it held, so c must not own buffers on entry. On
  // success the caller owns the new ones and releases them with FreeNurbsCurve.
  memset(c, 0, sizeof *c);
  c->dim = b->dim;
  c->is_rat = b->is_rat;
  c->order = b->order;
  c->cv_count = b->order;
  AllocNurbsCurve(c);
  if (!c->cv || !c->knot) {
    FreeNurbsCurve(c);
    return 0;
  }
  memcpy(c->cv, b->cv, (size_t)b->order * (size_t)(b->dim + b->is_rat) * sizeof(double));
  // A Bezier piece is a clamped curve with no interior knots and domain 0 to 1. Order 4 gets the
  // six knots 0 0 0 1 1 1, filled here from both halves in one pass.
  for (int32_t i = 0; i < b->order - 1; i++) {
    c->knot[i] = 0.0;
    c->knot[b->order - 1 + i] = 1.0;
  }
  return 1;
}

// The curve is changed in place and the same pointer is returned, so no second curve has to be
// freed. The scale applies to the local coordinates before the frame's axes and origin, and so
// does not move the origin.
AF_NURB *PlaceNurbsInFrame(AF_NURB *c, const PlaneFrame *frame, double scale) {
  double z[3];
  VecCross(frame->xaxis, frame->yaxis, z);
  VecUnitize(z);
  const int32_t stride = c->dim + c->is_rat;
  for (int32_t i = 0; i < c->cv_count; i++) {
    double *p = c->cv + (size_t)i * (size_t)stride;
    // Rational control points are stored multiplied by their weight, so it is divided out before
    // the move and multiplied back after. A stored x of 4 with weight 2 means 2; scaled by 3 and
    // shifted by an origin of 1 along x it becomes 7, stored as 14.
    const double w = c->is_rat ? p[c->dim] : 1.0;
    double q[3] = {0, 0, 0};
    for (int k = 0; k < c->dim && k < 3; k++) q[k] = p[k] / w * scale;
    for (int k = 0; k < 3; k++)
      p[k] = (frame->origin[k] + q[0] * frame->xaxis[k] + q[1] * frame->yaxis[k] + q[2] * z[k]) * w;
  }
  return c;
}

// The caller owns the returned spline and deletes it with ag_ob_delete_as, as
// NurbsToAgCurveAtKnots does. NULL means that the conversion failed.
AG_SPLINE *NurbsToAgCurve(const AF_NURB *c) {
  AG_SPLINE *bs = NULL;
  if (AF_ConvertNurbToAG_SPLINE(c, &bs) < 0) return NULL;
  return bs;
}

AG_SURFACE *NurbsToAgSurface(const AF_NURB_SRF *s) {
  AG_SURFACE *srf = NULL;
  if (AF_ConvertNurbSrfToAG_SURFACE(s, &srf) < 0) return NULL;
  return srf;
}

int32_t AgToNurbsCurve(AF_NURB *c, const AG_SPLINE *bs) {
  return AF_ConvertAG_SPLINEToNurb(bs, c) >= 0 ? 1 : 0;
}

// The object is first reduced to one temporary spline, which is deleted again before returning, so
// only c survives. As c is cleared at the start, it must not own buffers on entry.
int32_t AgCurveToNurbs(AF_NURB *c, AG_OB *ob) {
  memset(c, 0, sizeof *c);
  AG_SPLINE *bs = NULL;
  if (ag_ob_to_bs(ob, &bs) < 0 || !bs) return 0;
  const int32_t ok = AgToNurbsCurve(c, bs);
  ag_ob_delete_as(&bs);
  return ok;
}

AG_CURVE *NurbsToAgCurveAtKnots(const AF_NURB *c) {
  AG_SPLINE *bs = NurbsToAgCurve(c);
  if (!bs) return NULL;
  bs->ctype = 0;
  bs->form = 0;
  ag_bs_changed(bs);
  AG_CURVE *crv = NULL;
  // ag_ob_to_crv cuts every piece at each knot inside its domain.
  if (ag_ob_to_crv(bs, &crv) < 0) crv = NULL;
  // The spline is only a stepping stone and is deleted whether or not the conversion to a curve
  // worked.
  ag_ob_delete_as(&bs);
  return crv;
}

AG_SPLINE *BezierToAgCurve(const AF_BEZIER *b) {
  AF_NURB c;
  if (!BezierToNurbsCurve(b, &c)) return NULL;
  AG_SPLINE *bs = NurbsToAgCurve(&c);
  FreeNurbsCurve(&c);
  return bs;
}

// The curve's counts and knots for n control points: order 2, 3 or 4.
static void SetControlPointCurve(AF_NURB *c, int32_t n) {
  c->dim = 3;
  c->is_rat = 0;
  c->cv_count = n;
  // Two points give a straight line of order 2, three a quadratic, and four or more a cubic, so
  // the order never exceeds the number of control points.
  c->order = n >= 4 ? 4 : n;
  MakeClampedUniformKnots(c->knot, c->order, n);
}

// The caller allocates c->cv and c->knot beforehand, because the counts are set only here. The
// closed case needs the larger room: count + 2 points of three doubles and count + 4 knots.
int32_t CurveFromControlPoints(const double (*points)[3], int32_t count, int32_t closed,
                               AF_NURB *c) {
  if (!points || !c || !c->cv || !c->knot || count < 2) return 0;
  if (closed && count >= 4 && PointsEqualLoose(points[0], points[count - 1])) {
    // The distinct points rotated by one so that the last distinct point
    // comes first, and three points more for the periodic cubic.
    const int32_t distinct = count - 1;
    const int32_t n = count + 2;
    for (int32_t i = 0; i < n; i++) {
      // With count 5 there are 4 distinct points and n is 7, so the sources run 3 0 1 2 3 0 1. The
      // last three control points thus repeat the first three, as a periodic cubic requires.
      const int32_t src = (i + distinct - 1) % distinct;
      memcpy(c->cv + 3 * i, points[src], 3 * sizeof(double));
    }
    SetControlPointCurve(c, n);
    // The order and count have to be set before this call, which takes them as arguments. It
    // replaces the clamped knots that SetControlPointCurve has just written.
    if (AF_MakePeriodicKnots(c->order, n, c->knot) < 0) return 0;
    return AF_MakePeriodicCvs(3, c->order, n, c->cv) < 0 ? 0 : 1;
  }
  for (int32_t i = 0; i < count; i++) memcpy(c->cv + 3 * i, points[i], 3 * sizeof(double));
  SetControlPointCurve(c, count);
  return 1;
}

// The fitter's end conditions and parameter spacing.
enum { INTERP_END_NATURAL = 0, INTERP_END_PERIODIC = 2, INTERP_SPACING_CHORD = 2 };

static int32_t InterpolateDim(const double *points, int32_t count, int32_t dim, int32_t isClosed,
                              AF_NURB *c) {
  if (!points || !c || count < 2) return 0;
  // In a closed list the last point repeats the first, and the periodic end condition joins the
  // curve by itself. Five points are therefore fitted as four; keeping the repeat would leave a
  // chord of zero length.
  const int32_t n = isClosed ? count - 1 : count;
  const int end = isClosed ? INTERP_END_PERIODIC : INTERP_END_NATURAL;
  return AF_InterpolatePoints(dim, n, points, end, NULL, NULL, INTERP_SPACING_CHORD, c) >= 0 ? 1 : 0;
}

// The curve is fitted as closed only when the caller asks for it, at least four points are given
// and the ends coincide loosely. Otherwise the request falls back to an open fit through the
// points, without an error.
int32_t InterpolatePoints3d(const double (*points)[3], int32_t count, int32_t closed, AF_NURB *c) {
  const int32_t isClosed =
      closed && count >= 4 && points && PointsEqualLoose(points[0], points[count - 1]);
  return InterpolateDim((const double *)points, count, 3, isClosed, c);
}

int32_t InterpolatePoints2d(const double (*points)[2], int32_t count, int32_t closed, AF_NURB *c) {
  const int32_t isClosed =
      closed && count >= 4 && points && Points2dEqual(points[0], points[count - 1]);
  return InterpolateDim((const double *)points, count, 2, isClosed, c);
}

// The result of ag_domain is not looked at; d starts at zero so that a call which leaves it unset
// yields 0 rather than an undefined value.
double AgDomainStart(AG_OB *ob) {
  double d[2] = {0, 0};
  ag_domain(ob, d);
  return d[0];
}

double AgDomainEnd(AG_OB *ob) {
  double d[2] = {0, 0};
  ag_domain(ob, d);
  return d[1];
}

int32_t AgCurveIsClosed(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_CURVE) return ag_crv_is_closed((AG_CURVE *)ob) ? 1 : 0;
  if (ag_type(ob) == AG_ID_SPLINE) return ag_bs_is_closed((AG_SPLINE *)ob) ? 1 : 0;
  return 0;
}

// A circle counts only as a curve made of a single piece whose type is AG_CIRCLE. One joined from
// several arcs is answered with 0, even if they trace a full circle.
int32_t AgCurveIsCircle(AG_OB *ob) {
  if (ag_type(ob) != AG_ID_CURVE) return 0;
  const AG_CURVE *c = (const AG_CURVE *)ob;
  return c->nbs == 1 && c->bs0 && c->bs0->ctype == AG_CIRCLE;
}

// The length is measured on a temporary NURBS copy over its whole domain. Failure and objects
// other than curves also give 0, so a caller cannot tell them from a curve of no length.
double AgCurveLength(AG_OB *ob) {
  if (ag_type(ob) != AG_ID_CURVE) return 0.0;
  AF_NURB c;
  if (!AgCurveToNurbs(&c, ob)) return 0.0;
  double length = 0.0;
  if (AF_LengthNurb(&c, NurbsDomainStart(&c), NurbsDomainEnd(&c), CURVE_LENGTH_TOL, NULL, NULL,
                    NULL, &length) < 0)
    length = 0.0;
  FreeNurbsCurve(&c);
  return length;
}

// The point is turned into a parameter and that parameter back into a point; p lies on the curve
// when the two points are closer than AG_DISTANCE_TOL.
int32_t PointIsOnAgCurve(const double p[3], AG_OB *curve) {
  if (!curve) return 0;
  double t = 0.0, q[3];
  if (ag_pt_crv_param(curve, p, 0, &t) < 0 || ag_eval1_0(t, curve, q) < 0) return 0;
  return PointDistance(p, q) < AG_DISTANCE_TOL ? 1 : 0;
}

// The answer is 1 for the end of the domain and 0 for its start, found by comparing the parameter
// with the middle. On a domain of 0 to 10, a parameter of 10 exceeds 5 and gives 1. Failure also
// gives 0.
int32_t PickNearerDomainEnd(AG_OB *curve, const double p[3]) {
  double t[2], pt[2][3];
  if (!CurveEndNearPoint(curve, p, t, pt)) return 0;
  return t[0] > 0.5 * (AgDomainStart(curve) + AgDomainEnd(curve)) ? 1 : 0;
}

// The middle point is taken at half the parameter range, which need not be half the length. The
// caller owns the arc returned.
AG_OB *ArcThroughCurveEnds(AG_OB *curve) {
  double d[2], a[3], m[3], b[3];
  if (ag_domain(curve, d) < 0) return NULL;
  if (ag_eval1_0(d[0], curve, a) < 0 || ag_eval1_0(0.5 * (d[0] + d[1]), curve, m) < 0 ||
      ag_eval1_0(d[1], curve, b) < 0)
    return NULL;
  int status = 0;
  AG_CURVE *arc = ag_crv_arc_3pt(a, m, b, 3, &status);
  // An arc may come back together with a bad status, so it is deleted here instead of being leaked
  // or handed on.
  if (status != 0 && arc) {
    ag_ob_delete_as(&arc);
    return NULL;
  }
  return arc;
}

// The parameter of the point on the curve, or t itself without a point.
static int32_t CurveParameterAt(AG_OB *curve, const double *p, double *t) {
  if (!p) return 1;
  return ag_pt_crv_param(curve, p, 0, t) < 0 ? 0 : 1;
}

int32_t InPlaneCurveNormal(const PlaneFrame *frame, AG_OB *curve, const double *p, double t,
                           double normal[3]) {
  if (!CurveParameterAt(curve, p, &t)) return 0;
  double tan[3], n[3];
  if (ag_eval1_tan(t, curve, tan) < 0) return 0;
  VecCross(frame->xaxis, frame->yaxis, n);
  // The order of the factors fixes the side. A tangent along x in the xy plane gives (1,0,0) x
  // (0,0,1) = (0,-1,0), to the right of the direction of travel. A tangent parallel to the plane's
  // normal gives a zero product, hence the test on VecUnitize.
  VecCross(tan, n, normal);
  return VecUnitize(normal) ? 1 : 0;
}

// The rotation-minimising frame at t carried from the start frame.
static int32_t FrameOnNurbs(const AF_NURB *c, double t, double gap, AF_FRAME *out) {
  const double t0 = NurbsDomainStart(c);
  double p[3], tan[3], x[3], y[3];
  if (AF_EvNurbUnitTangent(c, 0, t0, 1, p, tan) < 0) return 0;
  NormalToAxes(tan, x, y);
  // Close to the start the start frame is the answer itself, and the two rail parameters would
  // almost coincide. The gap is passed in because the two callers use different limits.
  if (fabs(t - t0) < gap) {
    memcpy(out->P, p, sizeof p);
    memcpy(out->X, x, sizeof x);
    memcpy(out->Y, y, sizeof y);
    memcpy(out->T, tan, sizeof tan);
    return 1;
  }
  // The first station only anchors the frame with x as its starting direction; the result is the
  // frame carried to the second station, frames[1].
  const double ts[2] = {t0, t};
  AF_FRAME frames[2];
  if (AF_Get1RailFrames(x, c, 2, ts, frames) < 0) return 0;
  *out = frames[1];
  return 1;
}

// Only the tangent of the frame is handed back in v. When p is given, its parameter on the curve
// replaces t; with a null p, t is used as passed.
int32_t AgCurveFrameAtPoint(AG_OB *curve, const double *p, double t, double v[3]) {
  if (ag_type(curve) != AG_ID_CURVE || !CurveParameterAt(curve, p, &t)) return 0;
  AF_NURB c;
  if (!AgCurveToNurbs(&c, curve)) return 0;
  AF_FRAME f;
  const int32_t ok = FrameOnNurbs(&c, t, CURVE_FRAME_START_GAP, &f);
  FreeNurbsCurve(&c);
  if (ok) memcpy(v, f.T, sizeof f.T);
  return ok;
}

int32_t NurbsFrameAt(const AF_NURB *c, double t, double frame[4][3]) {
  AF_FRAME f;
  if (!FrameOnNurbs(c, t, NURBS_FRAME_START_GAP, &f)) return 0;
  // Point, tangent, then the two axes: the second vector is the tangent
  // that the callers of AgCurveFrameAtPoint track along.
  memcpy(frame[0], f.P, sizeof f.P);
  memcpy(frame[1], f.T, sizeof f.T);
  memcpy(frame[2], f.X, sizeof f.X);
  memcpy(frame[3], f.Y, sizeof f.Y);
  return 1;
}

int32_t NurbsFrameAxesAt(const AF_NURB *c, double t, double axes[3][3]) {
  double frame[4][3];
  if (!NurbsFrameAt(c, t, frame)) return 0;
  // The nine doubles are the first three rows of the frame, that is the point, the tangent and the
  // X axis; the Y axis is dropped.
  memcpy(axes, frame, sizeof(double) * 9);
  return 1;
}

int32_t RebuildAgIsoEdges(AG_FACE *face) {
  return ag_face_update_side_edges(face, SIDE_EDGE_TOL) < 0 ? 0 : 1;
}

// The links form a ring, so the walk stops on the stored length, on a null link or on coming back
// to link0, whichever is first. The type must be checked by the caller, since the cast here is
// blind.
static void SetListOwnership(AG_OB *list, int flag) {
  AG_LIST *l = (AG_LIST *)list;
  AG_LINK *k = l->link0;
  for (int32_t i = 0; k && i < l->length; i++, k = k->next) {
    k->flag = flag;
    if (k->next == l->link0) break;
  }
}

void clear_list_ownership(AG_OB *list) {
  if (ag_type(list) != AG_ID_LIST) {
    ConsolePrint("clear_list_ownership error - not an AG_LIST\n");
    return;
  }
  SetListOwnership(list, 0);
}

void set_list_ownership(AG_OB *list) {
  if (ag_type(list) == AG_ID_LIST) SetListOwnership(list, 1);
}

void SetAgCurveEndPoint(AG_CURVE *c, int32_t atStart, const double p[3]) {
  if (!c || !c->bs0) return;
  // The pieces form a ring, so the piece before the first is the last one.
  AG_SPLINE *bs = atStart ? c->bs0 : c->bs0->prev;
  // The m + n nodes from node0 carry the control points.
  AG_CNODE *node = atStart ? bs->node0 : bs->noden;
  // From noden another m - 1 steps lead to the last control point; with m = 3 that is two links
  // on. At the start node0 already holds the first one, so the loop does not run.
  for (int32_t i = 1; !atStart && node && i < bs->m; i++) node = node->next;
  if (!node || !node->Pw) return;
  const int32_t dim = bs->dim < 3 ? bs->dim : 3;
  // When rat is -1 the stored coordinates are multiplied by the weight that follows them, so the
  // new position is too. The weight itself keeps its value.
  const double w = bs->rat == -1 ? node->Pw[bs->dim] : 1.0;
  for (int32_t k = 0; k < dim; k++) node->Pw[k] = p[k] * w;
  ag_bs_changed(bs);
  ag_crv_changed(c);
}

// The four end points are read before anything is moved, so two curves that meet at both ends get
// two independent midpoints. Ends meeting at (0,0,0) and (0,0,e) both move to (0,0,e/2).
void MergeCurveEndPoints(AG_CURVE *a, AG_CURVE *b) {
  double as[3], ae[3], bs[3], be[3];
  ag_crv_end_pt(a, 0, as);
  ag_crv_end_pt(a, 1, ae);
  ag_crv_end_pt(b, 0, bs);
  ag_crv_end_pt(b, 1, be);
  struct {
    const double *pa, *pb;
    int32_t aStart, bStart;
  } pairs[4] = {{as, be, 1, 0}, {as, bs, 1, 1}, {ae, bs, 0, 1}, {ae, be, 0, 0}};
  for (const auto &q : pairs) {
    if (!PointsEqual(q.pa, q.pb)) continue;
    double mid[3];
    for (int k = 0; k < 3; k++) mid[k] = 0.5 * (q.pa[k] + q.pb[k]);
    SetAgCurveEndPoint(a, q.aStart, mid);
    SetAgCurveEndPoint(b, q.bStart, mid);
  }
}

int CompareDoubles(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The values must be in ascending order, since only neighbours are compared. On a domain of 0 to
// 10, the list 0 0 4 10 10 becomes 0 4 10, and values within tolerance of a domain end are set
// exactly to it.
void CleanCurveParameters(double *values, int32_t *count, AG_OB *curve) {
  double d[2];
  if (!values || !count || *count < 1 || ag_domain(curve, d) < 0) return;
  const double last = values[*count - 1];
  if (fabs(values[0] - d[0]) < AG_PARAMETER_TOL) values[0] = d[0];
  int32_t kept = 1;
  double runStart = values[0];
  for (int32_t i = 1; i < *count; i++) {
    // The comparison is with the first value of the run, not the previous value, so a long chain
    // of tiny steps cannot be swallowed as one duplicate.
    if (fabs(values[i] - runStart) < AG_PARAMETER_TOL) continue;
    runStart = values[i];
    values[kept++] = values[i];
  }
  // The last kept value takes the original last one, so the list still ends where it did. If the
  // whole list collapses to one value, that is the last and not the first.
  values[kept - 1] = fabs(last - d[1]) < AG_PARAMETER_TOL ? d[1] : last;
  *count = kept;
}

void RemoveDuplicate2dPoints(double (*points)[2], int32_t *count) {
  if (!points || !count || *count < 1) return;
  // The last point is saved first because the compaction below writes into the same array. It is
  // put back over the last kept point, so the end of the polyline stays exact.
  const double last[2] = {points[*count - 1][0], points[*count - 1][1]};
  int32_t kept = 1;
  int32_t runStart = 0;
  for (int32_t i = 1; i < *count; i++) {
    if (fabs(points[i][0] - points[runStart][0]) <= POINTS_CLOSE_LOOSE_TOL &&
        fabs(points[i][1] - points[runStart][1]) <= POINTS_CLOSE_LOOSE_TOL)
      continue;
    // Only neighbouring points are dropped, so a closed outline keeps its final point equal to the
    // first one.
    runStart = i;
    points[kept][0] = points[i][0];
    points[kept][1] = points[i][1];
    kept++;
  }
  points[kept - 1][0] = last[0];
  points[kept - 1][1] = last[1];
  *count = kept;
}

// The curve is split into Bezier pieces, which are drawn in order and then released; the list owns
// them only for this call.
void TessellateNurbsToScreen(const AF_NURB *c, DisplayList *dl, Viewport *vp, const double xf[16],
                             double tolerance) {
  BezierList pieces = {NULL, 0, 0};
  CollectBezierSpans(&pieces, c);
  for (int32_t i = 0; i < pieces.count; i++)
    TessellateBezierToScreen(dl, &pieces.pieces[i], vp, xf, tolerance);
  FreeBezierList(&pieces);
}
