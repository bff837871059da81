// surface_blend.cpp: SrfBlend.  The user picks a chain of face edges on
// each side; the chains become the two rails of a sweep whose sections
// are quintic Beziers that leave each face along its tangent plane with
// the face's normal curvature.
#include <math.h>
#include <string.h>

#include "ag/ag_entry.h"
#include "commands/blend_edges.h"
#include "commands/curve_seam.h"
#include "commands/inputs.h"
#include "commands/surface_blend.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/vec_math.h"
#include "display/viewport.h"
#include "shell/console.h"

// ---- The record ----

void InitBlendSides(BlendSides *s) {
  // Zeroing makes both sides open, sets the current side to 0 and leaves the full curves null,
  // which JoinBlendChains and FreeBlendSides can then delete without a special case.
  memset(s, 0, sizeof *s);
  InitList(&s->chain[0], (int32_t)sizeof(BlendChainEdge), 10);
  InitList(&s->chain[1], (int32_t)sizeof(BlendChainEdge), 10);
}

// The result points into the list's storage, so it must not be kept across an append or insert
// that may move that storage.
static BlendChainEdge *Element(List *l, int32_t i) { return (BlendChainEdge *)ListItem(l, i); }

// The record owns the element curves and the joined curves but only borrows the faces. The final
// zeroing also wipes the list setup, so InitBlendSides has to run again before the record is
// reused.
void FreeBlendSides(BlendSides *s) {
  for (int side = 0; side < 2; side++) {
    ag_ob_delete_as(&s->full[side]);
    for (int32_t i = 0; i < s->chain[side].count; i++) ag_ob_delete_as(&Element(&s->chain[side], i)->curve);
    ListFree(&s->chain[side]);
  }
  memset(s, 0, sizeof *s);
}

// ---- Chains ----

static void FlipCurve(AG_CURVE **c) {
  AG_OB *o = *c;
  ag_ob_flip(&o);
  *c = (AG_CURVE *)o;
}

// The element of the edge: its face, a copy of its curve running with the
// edge.  False when the edge lacks a 3-D or a parameter-space curve.
static bool MakeElement(AG_TEDGE *te, BlendChainEdge *e) {
  AG_CURVE *curve = ag_te_edge(te);
  AG_FACE *face = ag_te_face(te);
  if (!curve || !ag_te_pedge(te) || !face) return false;
  // The reversed flag starts at 0 even if the copy is flipped just below: it counts only turns
  // made later relative to the edge's own direction.
  memset(e, 0, sizeof *e);
  e->face = face;
  e->curve = (AG_CURVE *)ag_ob_copy(curve);
  if (!e->curve) return false;
  if (te->revedge == 1) FlipCurve(&e->curve);
  e->isoparametric = EdgeIsIsoparametric(face, ag_te_pedge(te));
  return true;
}

// Curve and flag change together, so turning an element twice restores both.
static void Reverse(BlendChainEdge *e) {
  FlipCurve(&e->curve);
  e->reversed = !e->reversed;
}

// The first edge fixes the direction of its side. A curve that is closed by itself completes the
// side at once; an open one is turned so that the chain begins at the end nearer the pick, because
// the two rails are later matched start to start.
int32_t StartBlendChain(BlendSides *s, int32_t side, AG_TEDGE *te, const double pick[3]) {
  if (s->closed[side]) return 0;
  BlendChainEdge e;
  if (!MakeElement(te, &e)) return 0;
  if (ag_q_crv_open(e.curve) == 0) {
    s->closed[side] = 1;
  } else if (PickNearerDomainEnd(e.curve, pick)) {
    Reverse(&e);
  }
  if (!ListAppend(&s->chain[side], &e)) {
    ag_ob_delete_as(&e.curve);
    return 0;
  }
  return 1;
}

// Adds an edge at whichever end of the chain it touches, turned so that the chain runs on in one
// direction. Returns 0, with the copied curve released, when it touches neither end.
int32_t ExtendBlendChain(BlendSides *s, int32_t side, AG_TEDGE *te) {
  List *l = &s->chain[side];
  if (s->closed[side] || l->count == 0) return 0;
  BlendChainEdge e;
  if (!MakeElement(te, &e)) return 0;
  if (ag_q_crv_open(e.curve) == 0) {
    ag_ob_delete_as(&e.curve);
    return 0;
  }
  double S[3], E[3], a[3], b[3];
  ag_crv_end_pt(Element(l, 0)->curve, 0, S);
  ag_crv_end_pt(Element(l, l->count - 1)->curve, 1, E);
  ag_crv_end_pt(e.curve, 0, a);
  ag_crv_end_pt(e.curve, 1, b);
  int32_t ok = 0;
  // The points a and b were read before any turn. For a chain from (0,0,0) to (1,0,0) and an edge
  // from (2,0,0) to (1,0,0), b meets E, so the edge is turned and appended, and a becomes the
  // chain's new end. That is why the closing test there compares a with S.
  if (PointsEqual(a, E)) {
    ok = ListAppend(l, &e);
    s->closed[side] = PointsEqual(b, S);
  } else if (PointsEqual(b, E)) {
    Reverse(&e);
    ok = ListAppend(l, &e);
    s->closed[side] = PointsEqual(a, S);
  } else if (PointsEqual(b, S)) {
    // Inserting at the front moves the chain's start away from the edge that was picked first.
    ok = ListInsertAt(l, &e, 0);
    s->closed[side] = PointsEqual(a, E);
  } else if (PointsEqual(a, S)) {
    Reverse(&e);
    ok = ListInsertAt(l, &e, 0);
    s->closed[side] = PointsEqual(b, E);
  }
  if (!ok) ag_ob_delete_as(&e.curve);
  return ok;
}

// Sends each edge to a side. Once the second side has an edge the first gets no more, and a closed
// second side takes nothing further.
int32_t AddBlendEdge(BlendSides *s, AG_TEDGE *te, const double pick[3]) {
  if (s->closed[1]) return 0;
  if (s->chain[0].count == 0) return StartBlendChain(s, 0, te, pick);
  if (s->chain[1].count == 0 && (s->current == 1 || s->closed[0])) return StartBlendChain(s, 1, te, pick);
  // An edge that does not touch the first chain starts the second one without Enter being pressed.
  // Enter is needed only when the second side's first edge also touches the first chain.
  if (s->chain[1].count == 0) return ExtendBlendChain(s, 0, te) ? 1 : StartBlendChain(s, 1, te, pick);
  return ExtendBlendChain(s, 1, te);
}

// Lays the elements of a side end to end from 0, so domains of length 2 and 3 become 0 to 2 and 2
// to 5. One parameter then identifies both the element and the point on it. Must run before
// JoinBlendChains and again after the order changes.
void ChainBlendParameters(BlendSides *s) {
  for (int side = 0; side < 2; side++) {
    double t = 0.0;
    for (int32_t i = 0; i < s->chain[side].count; i++) {
      AG_CURVE *c = Element(&s->chain[side], i)->curve;
      ag_crv_set_start(t, c);
      t = AgDomainEnd(c);
    }
  }
}

int32_t JoinBlendChains(BlendSides *s) {
  for (int side = 0; side < 2; side++) {
    List *l = &s->chain[side];
    ag_ob_delete_as(&s->full[side]);
    if (l->count == 0) continue;
    // The joined curve is made from copies, since the elements are still needed one by one to find
    // the face beside a given parameter.
    AG_CURVE *full = (AG_CURVE *)ag_ob_copy(Element(l, 0)->curve);
    for (int32_t i = 1; full && i < l->count; i++) {
      AG_CURVE *next = (AG_CURVE *)ag_ob_copy(Element(l, i)->curve);
      if (!next) continue;
      // Chain ends were matched only by PointsEqual, so they are merged before the curves are
      // concatenated.
      MergeCurveEndPoints(full, next);
      ag_crv_concat(full, next);
      ag_ob_delete_as(&next);
    }
    s->full[side] = full;
  }
  return 1;
}

// ---- Closed chains ----

static int32_t BlendChainEdgeIndex(BlendSides *s, int32_t side, double t) {
  if (t < 0) return -1;
  for (int32_t i = 0; i < s->chain[side].count; i++) {
    AG_CURVE *c = Element(&s->chain[side], i)->curve;
    // Both ends count, so the last parameter of the chain is still found and a joint goes to the
    // earlier element: with 0 to 2 and 2 to 5, t = 2 gives index 0 and t = 5 gives 1.
    if (AgDomainStart(c) <= t && t <= AgDomainEnd(c)) return i;
  }
  return -1;
}

static void MoveBlendChainSeam(BlendSides *s, int32_t side, double t) {
  List *l = &s->chain[side];
  int32_t at = -1;
  for (int32_t i = 0; i < l->count && at < 0; i++) {
    AG_CURVE *c = Element(l, i)->curve;
    // Here the upper end is excluded, so a seam placed on a joint selects the element that starts
    // there.
    if (AgDomainStart(c) <= t && t < AgDomainEnd(c)) at = i;
  }
  if (at < 0) return;
  BlendChainEdge *e = Element(l, at);
  AG_CURVE *before = ag_crv_split(e->curve, t);
  int32_t first = at;
  if (before && before != e->curve) {
    // The split keeps the part from t in the element's curve; the part
    // before t stays in place and the new start follows it.
    BlendChainEdge part = *e;
    // The new element inherits the face and flags of the one it was cut from and differs only in
    // its curve.
    part.curve = e->curve;
    e->curve = before;
    if (ListInsertAt(l, &part, at + 1)) first = at + 1;
    else e->curve = part.curve;  // could not grow: keep the element whole
  }
  // With domains 0 to 2 and 2 to 5 and t = 3, the list becomes 0-2, 2-3, 3-5 and first is 2.
  // Rotating gives 3-5, 0-2, 2-3, whose parameters are out of order until ChainBlendParameters
  // runs again.
  ListRotate(l, first);
}

// Turning the curves alone would break the joints, so the order of the elements is reversed as
// well.
static void ReverseBlendChain(BlendSides *s, int32_t side) {
  List *l = &s->chain[side];
  for (int32_t i = 0; i < l->count; i++) Reverse(Element(l, i));
  ListReverse(l);
}

static int32_t AdjustClosedBlendSeams(BlendSides *s) {
  AG_OB *curves[2] = {s->full[0], s->full[1]};
  // Starting from the present seams lets the loop below tell which of them were moved.
  double params[2] = {AgDomainStart(curves[0]), AgDomainStart(curves[1])};
  int32_t flips[2] = {0, 0};
  if (!AdjustCurveConnections(2, curves, params, flips)) return 0;
  for (int side = 0; side < 2; side++)
    if (params[side] != AgDomainStart(curves[side])) MoveBlendChainSeam(s, side, params[side]);
  // Reversal comes after the seam moves because the chosen parameters refer to the curves before
  // they are turned.
  for (int side = 0; side < 2; side++)
    if (flips[side]) ReverseBlendChain(s, side);
  ag_ob_delete_as(&s->full[0]);
  ag_ob_delete_as(&s->full[1]);
  ChainBlendParameters(s);
  JoinBlendChains(s);
  return 1;
}

// ---- Rails and sections ----

static double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

static void Cross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// A zero vector is left as it is instead of being divided by zero.
static void Unit(double v[3]) {
  const double n = sqrt(Dot(v, v));
  if (n > 0)
    for (int k = 0; k < 3; k++) v[k] /= n;
}

// Collects what a section needs at one rail point: position, tangent, normal, the direction across
// the edge, and the surface derivatives. Returns 0 if the parameter lies outside the chain or an
// evaluation fails.
static int32_t SampleBlendRail(BlendSectionContext *c, double t, BlendRailSample *out, int32_t side) {
  const int32_t i = BlendChainEdgeIndex(c->sides, side, t);
  if (i < 0) return 0;
  BlendChainEdge *e = Element(&c->sides->chain[side], i);
  memset(out, 0, sizeof *out);
  if (ag_eval1_geom(t, e->curve, 1, out->point, out->tangent, NULL) < 0) return 0;
  // Undoes the turn made for the chain, so the tangent again follows the edge's own direction. The
  // cross product below then points to the same side of the face whichever way the chain runs.
  if (e->reversed)
    for (int k = 0; k < 3; k++) out->tangent[k] = -out->tangent[k];
  AG_SURFACE *srf = e->face->srf;
  // The rail is a space curve, so the surface parameters of its point have to be found before the
  // surface can be evaluated there.
  if (ag_pt_srf_param(srf, out->point, 0, out->uv) < 0) return 0;
  if (ag_eval2_nrm(out->uv[0], out->uv[1], srf, 0, out->normal) < 0) return 0;
  // The face may use its surface with the opposite normal, and the sign of the normal also decides
  // the sign of the cross direction.
  if (e->face->flipnorm)
    for (int k = 0; k < 3; k++) out->normal[k] = -out->normal[k];
  Cross(out->tangent, out->normal, out->cross);
  Unit(out->cross);
  double P[3];
  return ag_eval2_2(out->uv[0], out->uv[1], srf, P, out->Su, out->Sv, out->Suu, out->Suv, out->Svv) >= 0;
}

// P0, P1, P2 (or P5, P4, P3) from the sample along direction D with the
// curvature K.
static void SetEnd(AF_NURB *section, int32_t atEnd, const double P0[3], const double D[3], double leg,
                   const double K[3]) {
  // The six control points are filled from both ends inwards: the start uses 0, 1, 2 and the far
  // end 5, 4, 3, at offsets 15, 12 and 9 in the array.
  double *p0 = section->cv + 3 * (atEnd ? 5 : 0), *p1 = section->cv + 3 * (atEnd ? 4 : 1),
         *p2 = section->cv + 3 * (atEnd ? 3 : 2);
  for (int k = 0; k < 3; k++) {
    p0[k] = P0[k];
    p1[k] = P0[k] + leg * D[k];
  }
  // Comes last because p2 is derived from p0 and p1 as well as from the curvature.
  AF_SetBezierEndCurvature(3, 6, p0, p1, K, p2);
}

// Leaves the face at right angles to the edge, with the surface's normal curvature in that
// direction.
static void NormalEnd(const BlendRailSample &s, double leg, AF_NURB *section, int32_t atEnd) {
  double K[3] = {0, 0, 0};
  AF_EvSrfNormalCurvature(s.Su, s.Sv, s.Suu, s.Suv, s.Svv, s.normal, s.cross, K);
  SetEnd(section, atEnd, s.point, s.cross, leg, K);
}

// Leaves the face along the surface's own parameter line instead of strictly at right angles to
// the edge, taking both direction and curvature from that line.
static void IsoEnd(const BlendRailSample &s, double leg, AF_NURB *section, int32_t atEnd) {
  double u[3], v[3];
  memcpy(u, s.Su, sizeof u);
  memcpy(v, s.Sv, sizeof v);
  Unit(u);
  Unit(v);
  const double a = Dot(u, s.cross), b = Dot(v, s.cross);
  double D1[3], D2[3];
  // The parameter direction closer to the cross direction is used. On an edge running along u,
  // with v at right angles, a is 0 and b is 1 or -1, so the v line is chosen.
  if (fabs(a) <= fabs(b)) {
    for (int k = 0; k < 3; k++) {
      // The first derivative is turned to leave on the cross side. The second keeps its sign,
      // because running along a curve backwards changes only the first.
      D1[k] = b < 0 ? -s.Sv[k] : s.Sv[k];
      D2[k] = s.Svv[k];
    }
  } else {
    for (int k = 0; k < 3; k++) {
      D1[k] = a < 0 ? -s.Su[k] : s.Su[k];
      D2[k] = s.Suu[k];
    }
  }
  double T[3], K[3] = {0, 0, 0};
  AF_EvCurvature(3, D1, D2, T, K);
  double D[3];
  // The unit direction goes into a copy, since the curvature above had to be computed from the
  // derivative at its full length.
  memcpy(D, D1, sizeof D);
  Unit(D);
  SetEnd(section, atEnd, s.point, D, leg, K);
}

// Keeps the section in the plane through the two rail points that contains planeDirection. M and G
// are normal to that plane, so G x normal lies both in it and in the face's tangent plane. With
// planeDirection and normal (0,0,1) and W (1,0,0), G is (0,1,0) and D is (1,0,0), straight towards
// the other rail.
static void PlanarEnd(const BlendSectionContext *c, const BlendRailSample &s, const BlendRailSample &other,
                      double leg, AF_NURB *section, int32_t atEnd) {
  double W[3], M[3], G[3], D[3];
  for (int k = 0; k < 3; k++) W[k] = other.point[k] - s.point[k];
  Unit(W);
  Cross(c->planeDirection, W, M);
  Unit(M);
  if (Dot(M, s.tangent) < 0)
    for (int k = 0; k < 3; k++) M[k] = -M[k];
  const double wm = Dot(W, M);
  for (int k = 0; k < 3; k++) G[k] = M[k] - wm * W[k];
  Unit(G);
  if (Dot(G, s.tangent) < 0)
    for (int k = 0; k < 3; k++) G[k] = -G[k];
  Cross(G, s.normal, D);
  Unit(D);
  // The cross product leaves the sign of D open, so the cross direction settles which way the
  // section leaves the face.
  if (Dot(s.cross, D) < 0)
    for (int k = 0; k < 3; k++) D[k] = -D[k];
  double K[3] = {0, 0, 0};
  AF_EvSrfNormalCurvature(s.Su, s.Sv, s.Suu, s.Suv, s.Svv, s.normal, D, K);
  // tangentFactor is applied only here; the other two kinds of section use the leg as given.
  SetEnd(section, atEnd, s.point, D, c->tangentFactor * leg, K);
}

// Computes one section between parameter t0 on the first rail and t1 on the second. AF_2RailSweep
// calls it back through the context pointer, and BuildBlendSurface calls it directly for the first
// and last sections.
int BlendSectionCurve(void *context, double t0, double t1, AF_NURB *section) {
  BlendSectionContext *c = (BlendSectionContext *)context;
  // Storage is set up only for an empty section, so a section that is passed in again is
  // overwritten in place. Whoever owns the section frees it.
  if (!section->cv) {
    section->dim = 3;
    section->is_rat = 0;
    section->order = 6;
    section->cv_count = 6;
    AllocNurbsCurve(section);
    if (!section->cv || !section->knot) return -1;
    // A curve of order 6 with 6 control points has 6 + 6 - 2 = 10 knots in this form, five at each
    // end for a single Bezier span.
    const double knots[10] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    memcpy(section->knot, knots, sizeof knots);
  }
  BlendRailSample s[2];
  const bool ok0 = SampleBlendRail(c, t0, &s[0], 0), ok1 = SampleBlendRail(c, t1, &s[1], 1);
  // Both ends share a leg proportional to the gap, so sections keep their proportions where the
  // rails draw apart.
  const double leg = ok0 && ok1 ? BLEND_LEG_FRACTION * PointDistance(s[0].point, s[1].point) : 0.0;
  const double t[2] = {t0, t1};
  for (int side = 0; side < 2; side++) {
    if (!(side == 0 ? ok0 : ok1)) continue;
    int32_t kind = c->kind[side];
    if (kind == BLEND_SECTION_AUTO) {
      // The choice is made anew at each parameter, so one rail can change kind from one edge of
      // its chain to the next.
      const int32_t i = BlendChainEdgeIndex(c->sides, side, t[side]);
      if (i < 0) continue;
      kind = Element(&c->sides->chain[side], i)->isoparametric ? BLEND_SECTION_ISO : BLEND_SECTION_NORMAL;
    }
    if (kind == BLEND_SECTION_NORMAL) NormalEnd(s[side], leg, section, side);
    else if (kind == BLEND_SECTION_ISO) IsoEnd(s[side], leg, section, side);
    else PlanarEnd(c, s[side], s[1 - side], leg, section, side);
  }
  return 0;
}

// Expects parameters already chained and the full curves joined, because the sweep's rail
// parameters are looked up again in the chains. The caller keeps the sides and owns the surface
// returned, which is null on failure.
AG_SURFACE *BuildBlendSurface(BlendSides *s, double tangentFactor, const double planeDirection[3],
                              const int32_t kinds[2]) {
  BlendSectionContext c;
  memset(&c, 0, sizeof c);
  c.sides = s;
  c.tangentFactor = tangentFactor;
  // Without a direction the vector stays zero, which matters only to planar sections.
  if (planeDirection) memcpy(c.planeDirection, planeDirection, sizeof c.planeDirection);
  c.kind[0] = kinds[0];
  c.kind[1] = kinds[1];
  c.full[0] = s->full[0];
  c.full[1] = s->full[1];
  AF_NURB rail[2], shape[2];
  memset(rail, 0, sizeof rail);
  memset(shape, 0, sizeof shape);
  AG_SURFACE *out = NULL;
  if (AgCurveToNurbs(&rail[0], s->full[0]) == 1 && AgCurveToNurbs(&rail[1], s->full[1]) == 1) {
    const double p0[2] = {NurbsDomainStart(&rail[0]), NurbsDomainEnd(&rail[0])};
    const double p1[2] = {NurbsDomainStart(&rail[1]), NurbsDomainEnd(&rail[1])};
    BlendSectionCurve(&c, p0[0], p1[0], &shape[0]);
    BlendSectionCurve(&c, p0[1], p1[1], &shape[1]);
    if (shape[0].cv && shape[1].cv) {
      const double *cvs[2] = {shape[0].cv, shape[1].cv};
      double tol = 0.01;
      ag_tol_dist(&tol);
      AF_SWEEP_INPUT in;
      memset(&in, 0, sizeof in);
      in.shape_count = 2;
      in.shape_order = 6;
      in.shape_cv_count = 6;
      in.shape_knot = shape[0].knot;
      in.shape_cv = cvs;
      // The sweep closes only when both rails do.
      in.is_closed = ag_q_crv_open(s->full[0]) == 0 && ag_q_crv_open(s->full[1]) == 0;
      in.tolerance = 0.5 * tol;
      in.apRail[0] = &rail[0];
      in.apRail[1] = &rail[1];
      // Each rail lists its parameters at the two shapes, so p0[1] and p1[1] belong together at
      // the last section.
      in.aRailParameter[0] = p0;
      in.aRailParameter[1] = p1;
      AF_NURB_SRF srf;
      memset(&srf, 0, sizeof srf);
      if (AF_2RailSweep(&in, &c, BlendSectionCurve, &srf) >= 0) out = NurbsToAgSurface(&srf);
      FreeNurbsSurface(&srf);
    }
  }
  // Rails and shapes were zeroed at the start, so this loop serves the early failures as well.
  for (int k = 0; k < 2; k++) {
    FreeNurbsCurve(&rail[k]);
    FreeNurbsCurve(&shape[k]);
  }
  return out;
}

// ---- The command ----

static int32_t EndBlend(BlendSides *s, int32_t result) {
  FreeBlendSides(s);
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

int32_t SrfBlendCommand(void) {
  BlendSides s;
  InitBlendSides(&s);
  int32_t planar = 0;
  double direction[3] = {0, 0, 0};
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Choose an edge - pick near one end";
    go.kinds = 2;
    go.flags = GP_ENTER;
    // The option is offered until a plane direction has been set, and applies to both sides.
    go.options = planar ? NULL : "PlanarSections";
    const int32_t r = GetObj(&go);
    if (r == PICK_POINT && go.picked && ag_type((AG_OB *)go.picked) == AG_ID_TEDGE) {
      // A rejected edge is only unhighlighted; the chains picked so far stay and the prompt
      // returns.
      if (!AddBlendEdge(&s, (AG_TEDGE *)go.picked, go.picked_point)) {
        ConsolePrint("Couldn't use that edge.\n");
        GI_UnhighlightObject((AG_OB *)go.picked);
      }
      if (s.closed[1]) break;
      continue;
    }
    if (r == PICK_ENTER) {
      // The first Enter ends the first chain and the next ends the second. Enter before any edge
      // is picked simply prompts again.
      if (s.chain[0].count > 0 && s.chain[1].count > 0) break;
      if (s.chain[0].count > 0) s.current = 1;
      continue;
    }
    if (r == PICK_OPTION && !planar) {
      double pts[6];
      if (!GetLineSegment(pts, "Choose a direction vertical to the blend - first point",
                          "Second point to define plane orientation"))
        return EndBlend(&s, 0);
      for (int k = 0; k < 3; k++) direction[k] = pts[3 + k] - pts[k];
      Unit(direction);
      planar = 1;
      continue;
    }
    return EndBlend(&s, 0);
  }
  UnhighlightAllAgObjects();
  ChainBlendParameters(&s);
  // Joining has to follow the chaining, so that the full curves and their elements share the same
  // parameters.
  JoinBlendChains(&s);
  if (s.closed[0] != s.closed[1]) {
    ConsolePrint("Can't blend between a closed and open thing yet.\n");
    FlushAllViewports();
    FreeBlendSides(&s);
    return 0;
  }
  // Open chains already got their starting ends from the picks; closed ones have no ends, so their
  // seams and directions are matched here.
  if (s.closed[0] && !AdjustClosedBlendSeams(&s)) {
    FlushAllViewports();
    FreeBlendSides(&s);
    return 0;
  }
  const int32_t kinds[2] = {planar ? BLEND_SECTION_PLANAR : BLEND_SECTION_AUTO,
                            planar ? BLEND_SECTION_PLANAR : BLEND_SECTION_AUTO};
  AG_SURFACE *srf = BuildBlendSurface(&s, 1.0, direction, kinds);
  if (srf) AddAgObject(srf);
  FlushAllViewports();
  FreeBlendSides(&s);
  return 1;
}
