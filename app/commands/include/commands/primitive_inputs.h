// primitive_inputs.h: the interactive inputs of the primitive commands:
// rectangles (two corners, upright, three points) and their rounded-corner
// curves, the primitive solids, ellipses, ellipsoids and regular polygons.
// Each input fills a ShapeInput (display/previews.h) and returns 1 when the
// record is complete, 0 when the user cancelled or the input was degenerate
// (the record is then left as it was).  None prints, except where noted.
#ifndef ZT_COMMANDS_PRIMITIVE_INPUTS_H
#define ZT_COMMANDS_PRIMITIVE_INPUTS_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/input.h"
#include "display/previews.h"
#include "shell/list.h"

// Either extent of a two-corner rectangle below this counts as zero.
constexpr double RECTANGLE_EXTENT_MIN = 1e-10;

// ---- Rectangles (frame, extents a along X and b along Y) ----

// "First corner", then GetRectangleOtherCorner: signed extents, the frame
// reported with the second pick moved to the first corner.
int32_t GetRectangleInput(ShapeInput *out);
// "Other corner" with the first corner given; 0 when the point equals it
// or an extent is below RECTANGLE_EXTENT_MIN.
int32_t GetRectangleOtherCorner(const double first[3], ShapeInput *out);
// The line (GetLineInput), then "Height of rectangle" along the normal of
// the line's plane: X along the line, Y that normal, b signed (below
// SHAPE_ZERO_LENGTH in magnitude fails).
int32_t GetVRectangleInput(ShapeInput *out);
// "First point", "Second point", "Third point": a, b >= SHAPE_ZERO_LENGTH;
// 0 for a third point on the line of the first edge.
int32_t Get3PtRectangleInput(ShapeInput *out);

// The corner style of rounded rectangles, kept until the program ends:
// 0 circular (at start), 1 conic.
extern int32_t g_RoundedCornerStyle;
// "Choose a point in the corner to define roundness" (option "Conic" or
// "Circular") for the normalised rectangle: a point or a typed radius
// (rho for conic corners).  Returns the new curve, null when cancelled (the
// style is then not stored).
AG_OB *GetRoundedRectangle(const ShapeInput *rect);
// Rectangle curves of a normalised rectangle with rounded corners.  Never
// null while the kernel makes curves: whatever fails gives the plain
// rectangle.  Radius R (limited to half the shorter side); the radius from
// a point in a corner; conic corners through a point (point non-null) or
// of the given rho.
AG_OB *ArcCornerRectangle(const ShapeInput *rect, double R);
AG_OB *ArcCornerRectangleFromPoint(const ShapeInput *rect, const double P[3]);
AG_OB *ConicCornerRectangle(const ShapeInput *rect, const double *P, double rho);

// ---- Primitive solids ----

// Sphere: centre frame, radius a.  "Center point", "Radius" (a typed
// number or a point; below SHAPE_ZERO_LENGTH fails); "First point",
// "Second point" (the diameter); "First point", "Second point", "Third
// point" (the equator).
int32_t GetSphereInput(ShapeInput *out);
int32_t GetSphere2PtInput(ShapeInput *out);
int32_t GetSphere3PtInput(ShapeInput *out);
// Base frame, radius a, height b (cylinder, cone): "Base point" (option
// "Vertical"), "Radius", then the top (apex).  The vertical variants stand
// on the circle's plane with the height along its normal; a negative
// height is made positive with the x axis reversed.
int32_t GetCylinderInput(ShapeInput *out);
int32_t GetVerticalCylinderInput(ShapeInput *out);
int32_t GetConeInput(ShapeInput *out);
int32_t GetVerticalConeInput(ShapeInput *out);
// Truncated cone (radii a, b, height c; 0 when both radii are below
// SHAPE_ZERO_LENGTH) and tube (a the smaller radius, b the larger).
int32_t GetTruncatedConeInput(ShapeInput *out);
int32_t GetVerticalTruncatedConeInput(ShapeInput *out);
int32_t GetTubeInput(ShapeInput *out);
int32_t GetVerticalTubeInput(ShapeInput *out);
// Box: corner frame, width a, depth b, height c (a negative height puts
// the origin on the lower face).  Two corners and the height, or three
// points and "Height".
int32_t GetBoxInput(ShapeInput *out);
int32_t GetBox3PtInput(ShapeInput *out);
// Torus: centre frame, radius a of the tube centres, tube radius b (no
// threshold on b).
int32_t GetTorusInput(ShapeInput *out);
// With the base point given: "Radius" and the top (cylinder fields), or
// "Radius", "Second radius" and the top (truncated-cone fields).
int32_t GetCircleAndHeight(const double base[3], ShapeInput *out);
int32_t GetTwoRadiiAndHeight(const double base[3], ShapeInput *out);

// ---- Ellipses, ellipsoids and polygons ----

// Ellipse: centre frame, half-axes a along X and b along Y.
int32_t GetEllipseInput(ShapeInput *out);
int32_t GetVerticalEllipseInput(ShapeInput *out);
// Prints "Didn't find a curve there.\n" when the centre is on no curve.
int32_t GetEllipseOnCurveInput(ShapeInput *out);
// The second axis of the ellipse about centre with the first-axis end
// given, in the frame's plane (vertical 0) or along its normal (1).
int32_t GetEllipseSecondAxis(const double centre[3], const double end[3], const PlaneFrame *frame,
                             int32_t vertical, ShapeInput *out);
int32_t GetEllipseEndsInput(ShapeInput *out);
// Ellipsoid: the ellipse and c = |height| >= SHAPE_ZERO_LENGTH.
int32_t GetEllipsoidInput(ShapeInput *out);
// The side counts Polygon and PolygonEdge offer next, each 4 at start.
extern int32_t g_PolygonSides;
extern int32_t g_PolygonEdgeSides;
// Polygon: centre frame (x towards the first corner), corner radius a,
// side count in sides.
int32_t GetPolygonInput(ShapeInput *out);
int32_t GetPolygonEdgeInput(ShapeInput *out);

// ---- Conics, helices and spirals ----

// The turns of the next helix and of the next spiral, each 1 at start.
extern double g_HelixTurns;
extern double g_SpiralTurns;
// The rho step of a conic from S over the apex A to E: a typed rho (0 <
// rho < 1, else "Rho values for a conic should be strictly between zero
// and one.\n") or a point the conic passes through.  Returns the new
// conic; null when cancelled, refused or the kernel made none.
AG_OB *GetConicByRho(const double S[3], const double A[3], const double E[3]);
// The conic through P with S, A, E moved in place so that P lies inside
// their corner (the apex to the parallelogram's far corner when P lies
// beyond the chord).  Null when P lies outside the corner or the kernel
// refuses.
AG_OB *ConicThroughPoint(double S[3], double A[3], double E[3], const double P[3]);
// Helix (cylinder fields: radius a, height b) and spiral (radii a to b,
// height c) about the shape's axis with the signed turns; null when the
// fit fails.
AG_OB *HelixFromShape(const ShapeInput *s, double turns);
AG_OB *SpiralFromShape(const ShapeInput *s, double turns);
// The helix or spiral swept around a picked curve from its nearer end;
// null when cancelled, both spiral radii are 0 or the fit fails.
AG_OB *HelixAroundCurve(double turns);
AG_OB *SpiralAroundCurve(double turns);

// ---- Polylines ----

// The chain of picked points ("Choose a point", "Undo", "Close", a click
// on the first point, the hidden word "noclose").  Returns 1 with at least
// 2 points in *out (the caller frees it with ListFree); 0 when cancelled
// or with fewer points (nothing to free).
int32_t GetPolylinePoints(List *out);
// The point pick's position hook while a chain of at least 3 points
// (user_data, a List of 3-double points) is open: the first point when it
// projects within 10 pixels of the cursor (1), else 0.
int32_t SnapToPolylineStart(GETPOINT *gp);

#endif
