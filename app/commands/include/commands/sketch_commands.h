// sketch_commands.h: the hands-on curve tools: planar offsets, circles
// tangent to two curves and object intersections, arcs continuing a curve
// end, end editing (bulge, attach, fix, divide), blends between curve ends,
// direction and derivative display, handle-bar editing, freehand sketches
// and the depth-buffer commands.  Every handler takes no arguments; the
// command loop ignores its result (1 done, 0 cancelled unless noted).
#ifndef ZT_COMMANDS_SKETCH_COMMANDS_H
#define ZT_COMMANDS_SKETCH_COMMANDS_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "display/viewport.h"

// ---- Offset ----

// The last distance given (1.0 at start) and whether the distance mode is
// on (0 at start: Through); kept between runs.
extern double OffsetDistance;
extern int32_t OffsetByDistance;
// The curve offset in the construction plane of vp (the active viewport
// when null) by d toward pick, or through pick when d is 0.  Returns 0
// with *result; a negative code of ag_crv_offset_pick with *result null.
int32_t OffsetCurveThroughPick(AG_OB *curve, const Viewport *vp, double d, const double pick[3],
                               AG_OB **result);
// Offset: asks the distance or Through, then offsets picked curves until
// the pick is ended.  Returns 0 always.
int32_t OffsetCommand(void);

// ---- Tangent circles and intersections ----

// The kept radii of CircleTTR and ArcTTR (1.0 each at start).
extern double CircleTTRRadius;
extern double ArcTTRRadius;
// The picks and the radius of both tangent commands: the touching points
// P1 and P2, the circle's point T between them and its opposite Tp.
// Returns 1; 0 when cancelled, not coplanar ("Curves are not coplanar.\n")
// or when no circle of that radius touches both.
int32_t TangentCircleThreePoints(double *radius, double P1[3], double T[3], double P2[3],
                                 double Tp[3]);
// CircleTTR, ArcTTR: 1 when the radius and the construction went through.
int32_t CircleTTRCommand(void);
int32_t ArcTTRCommand(void);
// IntersectCrv: 1 when two different objects were picked.
int32_t IntersectCrvCommand(void);

// ---- Arc continuation ----

// The working state of CArc and CArcPt: the curve, the end continued (t,
// atEnd 1 for the domain end), its point S, the unit tangent there
// pointing away from the curve, the last cursor point and the centre.
struct ArcContinuation {
  AG_OB *curve;
  double t;
  int32_t atEnd;
  double start[3];
  double tangent[3];
  double cursor[3];
  double centre[3];
};
// The unit perpendicular tangent x N of the end, N the normal of vp's
// construction plane (the active viewport when null).  Returns 1; 0 when
// the tangent lies along N.
int32_t ArcContinuationPerpendicular(const ArcContinuation *a, const Viewport *vp, double P[3]);
// The arc from the end along its tangent to end, as a shape record.
// Returns 1; 0 when no arc fits (end on the tangent line or at S).
int32_t ArcContinuationToPoint(const ArcContinuation *a, const double end[3], struct ShapeInput *out);
// CArc, CArcPt: 0 when the pick was cancelled or the curve is closed,
// else 1 (also when no arc resulted).
int32_t CArcCommand(void);
int32_t CArcPtCommand(void);

// ---- Curve blends ----

// The six control points of the degree-5 blend from P1 (outward unit
// tangent T1, curvature vector K1) to P2 (T2, K2): B1 and B4 a fifth of
// the ends' distance out along the tangents, B2 and B3 giving the ends'
// curvature.  Returns 1; 0 when the curvature points cannot be set.
int32_t CurveBlendControlPoints(const double P1[3], const double T1[3], const double K1[3],
                                const double P2[3], const double T2[3], const double K2[3],
                                double B[6][3]);
// The unit direction in which CurveBlendPerp leaves the curve at t (point
// P) toward other: in the face's surface at right angles to the curve for
// a face's edge curve, else the part of the direction to other at right
// angles to the tangent.  Returns 1; -1 when the tangent points along the
// line to other (free curve); 0 when an evaluation fails.
int32_t PerpBlendDirection(AG_OB *curve, double t, const double P[3], const double other[3],
                           double V[3]);
// CurveBlend, CurveBlendPerp: 1 when the blend was added, else 0
// ("This command only works on open curves.\n", "Unable to construct a
// blend there.\n").
int32_t CurveBlendCommand(void);
int32_t CurveBlendPerpCommand(void);

// ---- Curve end editing ----

// One EndBulge run: the picked curve after its degree raise, the copy
// being edited, the reference's unit tangents at the start and (negated,
// pointing back into the curve) at the end, its curvature vectors there,
// the end control point chosen (1-4 of the six end points 0-5), where it
// goes, and whether the pick overlay drew since the last bulge prompt.
struct EndBulgeState {
  AF_NURB reference;
  AF_NURB working;
  double startTangent[3];
  double endTangent[3];
  double startCurvature[3];
  double endCurvature[3];
  int32_t chosen;
  double newPoint[3];
  int32_t drawn;
};
// The six end control points of the record as point markers (style 1
// frame buffer, 2 window).
void DrawEndBulgePoints(Viewport *vp, const AF_NURB *c, int32_t style);
// Moves end point s->chosen of c to s->newPoint; for 1 and 4 the end's
// point, first derivative and the reference's curvature are then set
// again.  Returns 1; 0 when an evaluation or the end setter fails.
int32_t ApplyEndBulge(EndBulgeState *s, AF_NURB *c);
// The pick phase's dynamic draw (data the state) and the bulge prompt's
// preview.
void EndBulgePickOverlay(Viewport *vp, void *data);
int32_t EndBulgePreview(struct GETPOINT *gp);
// The piece's end (atEnd: its domain end) given point P, the tangent line
// along T and the curvature vector K; the piece is raised to degree 5
// first when it is of degree 1 or 2, 3 with fewer than 4 spans or 4 with
// fewer than 3.  Returns 1 with *piece a new spline (the old one is the
// caller's); 0 when a step fails.
int32_t AttachSplineEnd(AG_SPLINE **piece, int32_t atEnd, const double P[3], const double T[3],
                        const double K[3]);
// Divide's kept answers: method (0 NumSegments, 1 ByLength), count and
// length, 0 at start.
extern int32_t DivideMethod;
extern int32_t DivideSegments;
extern double DivideLength;
// EndBulge, AttachEnd, Attach, FixCurveEnd and Divide.
int32_t EndBulgeCommand(void);
int32_t AttachEndCommand(void);
int32_t AttachCommand(void);
int32_t FixCurveEndCommand(void);
int32_t DivideCommand(void);

#endif
