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
// The curves of the offset of curve in the construction plane of vp (the
// active viewport when null) by d toward pick, or through pick when d is
// 0: one, or several where the offset falls apart, the longest first, in
// a list that owns them.  Returns 0 with *result; a negative code of
// ag_crv_offset_pick with *result null.
int32_t OffsetCurveThroughPick(AG_OB *curve, const Viewport *vp, double d, const double pick[3],
                               AG_LIST **result);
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

// ---- Direction and derivative display ----

// The Dir arrows' size in pixels (50.0 at start) and the flip state the
// overlay draws with; kept between runs.
extern double DirArrowSize;
extern int32_t DirShownFlip;
// The display loops of Dir: arrows over the object, one more under the
// cursor, typed sizes above 1e-6 kept; with flip given the option "Flip"
// toggles *flip.  Each returns 1.
int32_t ShowCurveDirection(AG_OB *curve, int32_t *flip);
int32_t ShowFaceDirection(AG_OB *face, int32_t *flip);
int32_t ShowShellDirection(AG_OB *shell, AG_OB *face, int32_t *flip);
// The cursor arrow of a pick on the curve (curve_t) or face (surface_u,
// surface_v): from the point one unit along the tangent or the face normal
// (the face's flip flag and DirShownFlip applied).  Returns 1; 0 when the
// point cannot be evaluated.
int32_t DirCursorArrow(AG_OB *object, const struct GETPOINT *gp, double seg[2][3]);
// The point and first partials of the face's surface at (u, v): 1; 0 when
// the evaluation fails.
int32_t PartialsAt(AG_OB *face, double u, double v, double P[3], double Pu[3], double Pv[3]);
// Dir (0 when the pick is cancelled, else 1), Partials and ShowDer (1 when
// a point was picked, else 0).
int32_t DirCommand(void);
int32_t PartialsCommand(void);
int32_t ShowDerCommand(void);

// ---- Sketches ----

// Kept samples of a stroke are at least this many pixels apart.
constexpr double SKETCH_SAMPLE_SPACING = 10.0;
// The view rays of CurveSketchSrf reach this far each way.
constexpr double SKETCH_RAY_LENGTH = 1.0e5;
// The stroke of a sketch in its own message loop: the button-down point
// and then every mouse position at least spacing pixels from the last kept
// one (window pixels, 2 doubles each, into *samples made here), and the
// stroke's viewport.  Returns 1 with at least 3 samples; 0 on Escape, a
// quit (posted again) or fewer samples (the list freed).
int32_t CollectSketchSamples(struct List *samples, double spacing, Viewport **vp);
// The fit tolerance of sketched points: their polyline's length / count / 3.
double SketchFitTolerance(const double *points, int32_t count, int32_t dim);
// The cubic through count points of dim doubles within tol (square-root
// chord spacing).  Returns a new spline; null when the fit fails.
AG_SPLINE *FitSketchPoints(const double *points, int32_t count, int32_t dim, double tol, int32_t closed);
// The curve on the face's surface of the (u, v) points fitted in the
// parameter space (tol 0: (u, v) length / (count - 1) / 3; points equal
// within 1e-4 dropped) and followed within 0.01.  Null with fewer than 3
// points left or when a step fails.
AG_CURVE *SketchUvToSurfaceCurve(double tol, const double (*uv)[2], int32_t count, int32_t closed,
                                 struct AG_FACE *face);
// The same, extended at the start and/or end to the face's boundary (open
// curves only) and fitted again through the extended ends.  Null when a
// step fails.
AG_CURVE *SketchUvCurveOnFace(const double (*uv)[2], int32_t count, int32_t closed, int32_t extendStart,
                              int32_t extendEnd, struct AG_FACE *face);
// CurveSketch: 1 when the fit gave a curve.  CurveSketchSrf: 1 when the
// whole stroke lay on the face and its curve was added, else 0 (also when
// pieces were added).
int32_t CurveSketchCommand(void);
int32_t CurveSketchSrfCommand(void);

// ---- Depth-buffer commands ----

// A screen rectangle (first corner clicked, the other dragged) and the
// depth grid of every step-th pixel in it (ZBufferGridPoints with fill).
// Returns 1 with the viewport and the grid (*points, caller frees, nx
// columns by ny rows); 0 on a cancel, a rectangle thinner than 2 pixels or
// no depth in it.
int32_t ZBufferRectPoints(int32_t step, Viewport **vp, double (**points)[3], int32_t *nx, int32_t *ny,
                          int32_t fill);
// The surface whose control point (i, j) is grid point (column i, row j),
// clamped uniform knots, order 4 (or the sample count where fewer than 4).
// Null for fewer than 2 samples in a direction or a failed conversion.
AG_SURFACE *DepthGridSurface(const double (*pts)[3], int32_t nx, int32_t ny);
// ZBufferSketch (1 unless the stroke was cancelled), ZBufferPoints and
// ZBufferSrf (0 when nothing was made).
int32_t ZBufferSketchCommand(void);
int32_t ZBufferPointsCommand(void);
int32_t ZBufferSrfCommand(void);

// ---- Handle bars ----

// One HBar run: the current curve in in-house form (edited in place by
// the bar), the bar, its three grips and the curve in the model.
struct HandleBarState {
  AF_NURB curve;
  AF_HANDLEBAR_INFO *bar;
  double left[3];
  double middle[3];
  double right[3];
  AG_OB *current;
};
// The bar while waiting for a click (data the state), into the frame
// buffer: both handle lines and the three grips.
void DrawHandleBar(Viewport *vp, void *data);
// The click prompt's point hook: a grip within 15 pixels of the cursor
// becomes the point exactly.  Returns 1 then, else 0.
int32_t SnapToHandleBarGrip(struct GETPOINT *gp);
// The drag previews of the left, middle and right grip: the curve with the
// grip at the cursor, then the bar put back.  Each returns 1.
int32_t DragHandleBarLeft(struct GETPOINT *gp);
int32_t DragHandleBarMiddle(struct GETPOINT *gp);
int32_t DragHandleBarRight(struct GETPOINT *gp);
// The curve, the handle lines, the grips and a grip point at the middle,
// onto the window.  Returns 1; 0 (nothing drawn) when input is pending.
int32_t DrawHandleBarPreview(Viewport *vp, void *data);
// HBar: 0 when the first pick is cancelled, else 1.
int32_t HBarCommand(void);

#endif
