// shapes.h: the shape record's converters, which turn a filled ShapeInput
// (display/previews.h) into one new kernel object, and the small curve
// builders other commands share.  Nothing here adds to the document: the
// caller owns every result (ag_ob_delete it or hand it to AddAgObject).
// The kernel's own result codes are not reported; a null result means the
// kernel refused the data.
#ifndef ZT_COMMANDS_SHAPES_H
#define ZT_COMMANDS_SHAPES_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "display/previews.h"

// Lengths, radii, extents and heights below this count as zero in the
// interactive inputs.
constexpr double SHAPE_ZERO_LENGTH = 1e-6;
// The world frame (origin, x axis, y axis) converters map from.
extern const double k_WorldFrame[9];

// ---- Converters (each returns a new kernel object, or null) ----

// The plane surface spanning the rectangle (a normalised copy of s):
// ag_con_plane through O, O + a X, O + b Y.
AG_OB *PlaneFromRectangleInput(const ShapeInput *s);
// The closed spherical shell of radius a about O (the axes unused).
AG_OB *SphereFromInput(const ShapeInput *s);
// The sphere surface of radius a with its poles on the frame's x axis.
AG_OB *PolarSphereFromInput(const ShapeInput *s);
// Closed solids on the base centre O along N: cylinder radius a height b;
// cone radius a apex at height b; truncated cone radii a, b height c.
// When capping fails the open side surface is returned.
AG_OB *CylinderFromInput(const ShapeInput *s);
AG_OB *ConeFromInput(const ShapeInput *s);
AG_OB *TruncatedConeFromInput(const ShapeInput *s);
// The box on the corners O, O + aX, O + aX + bY, O + bY grown by c N.
AG_OB *BoxFromInput(const ShapeInput *s);
// The arc of radius a from the x axis through b radians about N.
AG_OB *ArcFromInput(const ShapeInput *s);
// The closed ellipse of half-axes a along X and b along Y about O,
// starting at O + a X.
AG_OB *EllipseFromInput(const ShapeInput *s);
// The ellipsoid of half-axes a, b, c along X, Y and N about O.
AG_OB *EllipsoidFromInput(const ShapeInput *s);
// The closed regular polygon of s->sides corners on the circle of radius a,
// the first on the x axis.  Null without any kernel call for fewer than 3
// sides, and when the corner array cannot be allocated.
AG_OB *PolygonFromInput(const ShapeInput *s);
// The closed polyline O, O + aX, O + aX + bY, O + bY, O (extents as given).
AG_OB *RectangleCurveFromInput(const ShapeInput *s);
// The circle of radius a about O; it runs clockwise about N (the kernel's
// circle about the world z axis, reversed, mapped into the frame).
AG_OB *CircleFromInput(const ShapeInput *s);
// An in-house rational quadratic circle of radius a about O into c (its
// six words cleared first; the caller frees its arrays).  Returns
// AF_SUCCESS, or AF_QuadraticNurbEllipse's error code.
int CircleNurbFromInput(const ShapeInput *s, AF_NURB *c);
// The torus whose tube centres lie on the circle of radius a about N and
// whose tube radius is b.
AG_OB *TorusFromInput(const ShapeInput *s);
// The tube from O to c along N, between the smaller and the larger of a
// and b.
AG_OB *TubeFromInput(const ShapeInput *s);

// ---- The primitive command pattern ----

typedef int32_t (*ShapeInputRoutine)(ShapeInput *out);
typedef AG_OB *(*ShapeConverter)(const ShapeInput *s);
// Runs the input routine, converts a complete record and hands the result
// to AddAgObject (which adds nothing for null).  Returns 1 after a complete
// input, whether or not the kernel made the object; cancelled (the
// family's value, 0 or 1) when the input was cancelled or degenerate.
int32_t RunShapeCommand(ShapeInputRoutine input, ShapeConverter convert, int32_t cancelled);

// ---- Curve builders (each returns a new kernel curve, or null) ----

// The straight line from pts[0..2] to pts[3..5].
AG_OB *AddLineCurve(const double pts[6]);
// The polyline through count points in order.
AG_OB *PolylineCurveFromPoints(const double (*pts)[3], int32_t count);
// The cubic Bezier of the four control points on [0, 1].
AG_OB *CubicCurveFrom4Points(const double p[4][3]);
// The quadratic Bezier of three control points on [t, t + 1].
AG_OB *QuadraticCurveFrom3Points(const double p[3][3], double t);
// The line of two control points on [t, t + 1].
AG_OB *LinearCurveFrom2Points(const double p[2][3], double t);

#endif
