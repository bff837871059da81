// geom_util.h: the second layer of the application's small geometry, on top
// of vec_math.h: distances and projections against lines, planes and frames,
// circles, arcs and regular polygons from picked points, the records the
// primitive commands fill, 2-D screen helpers, corner classification, and
// the growable buffer in which mesh readers gather points and faces.
//
// Constructors return 1, or 0 for the degenerate inputs listed (their
// output is then undefined); "zero" means every component below
// VEC_ZERO_TOL.  Nothing here prints.
#ifndef ZT_DISPLAY_GEOM_UTIL_H
#define ZT_DISPLAY_GEOM_UTIL_H

#include <stdint.h>

#include "display/raster.h"
#include "display/vec_math.h"

struct SegmentRecord {
  double start[3];
  double end[3];
};

// A circle; frame.origin is the centre, frame.xaxis points to where its
// parameter starts.
struct CircleRecord {
  PlaneFrame frame;
  double radius;
};

// A circle and the sweep in radians from its x axis towards its y axis.
struct ArcRecord {
  CircleRecord circle;
  double angle;
};

// A regular polygon: centre, x axis towards the first vertex, y axis,
// radius to the vertices and the number of sides.
struct PolygonRecord {
  PlaneFrame frame;
  double radius;
  int32_t sides;
};

struct RectangleRecord {
  PlaneFrame frame;
  double width, height;
};

// width along x, length along y, height along the frame's normal.
struct BoxRecord {
  PlaneFrame frame;
  double width, length, height;
};

// Base centre and axes in the frame.
struct ConeRecord {
  PlaneFrame frame;
  double radius, height;
};

struct CylinderRecord {
  PlaneFrame frame;
  double radius, height;
};

struct TruncatedConeRecord {
  PlaneFrame frame;
  double radius1, radius2, height;
};

struct Box2d {
  double x0, y0, x1, y1;
};

// Growable point and face arrays; the buffer owns both.
struct MeshBuffer {
  double (*points)[3];
  int32_t (*faces)[4];  // four point indices per face
  int32_t pointCount, faceCount;
  int32_t pointCapacity, faceCapacity;
};

// Elements added to an array that is about to fill up.
constexpr int32_t MESH_BUFFER_GROWTH = 1000;

// ---- MeshBuffer ----

// Gives both arrays room for capacity elements, counts 0.  Returns 1, or 0
// with the buffer emptied when capacity is negative or too large or either
// array cannot be allocated.
int InitMeshBuffer(MeshBuffer *b, int32_t capacity);
// Stores a point (a face), first growing the array by MESH_BUFFER_GROWTH
// when capacity - 2 <= count.  Returns 1, or 0 when the buffer has no array
// or growing fails (what was gathered is kept).
int MeshBufferAddPoint(MeshBuffer *b, const double p[3]);
int MeshBufferAddFace(MeshBuffer *b, const int32_t f[4]);
// Grows the array by n elements.  Returns 1, or 0 with the old array kept
// when n is negative, the size would overflow or the reallocation fails.
int GrowMeshBufferPoints(MeshBuffer *b, int32_t n);
int GrowMeshBufferFaces(MeshBuffer *b, int32_t n);
// Shrinks the array to its count; an empty array is freed (null, capacity
// 0).  Returns 1, or 0 with the old array kept when reallocation fails.
int TrimMeshBufferPoints(MeshBuffer *b);
int TrimMeshBufferFaces(MeshBuffer *b);
// Frees both arrays and zeroes the record.
void FreeMeshBuffer(MeshBuffer *b);

// ---- Distances, projections and tests ----

// p becomes its foot on the line; unchanged when direction . direction <
// GEOM_DEGENERATE_TOL.
void ProjectPointOntoLine(double p[3], const LineRecord *line);
// The same for the line {start, end - start}.
void ProjectPointOntoSegmentLine(double p[3], const SegmentRecord *seg);
// Distance of p from the line; 0 when direction . direction <
// GEOM_DEGENERATE_TOL.
double PointLineDistance(const double p[3], const LineRecord *line);
// The same for the line through the segment.
double PointToSegmentLineDistance(const double p[3], const SegmentRecord *seg);
// 1 when both ends of seg lie closer than tol to the line through a and b.
int SegmentOnLine(const double a[3], const double b[3], const SegmentRecord *seg, double tol);
// p becomes its foot on the 2-D line, or the line's point when the
// direction's squared length is below GEOM_DEGENERATE_TOL.
void ProjectPoint2dOntoLine(const LineRecord2d *line, double p[2]);
// Parameter of p's nearest point on the segment's infinite line; 0 when the
// squared length is below GEOM_DEGENERATE_TOL.
double ScreenSegmentClosestParam(const ScreenSegment *s, const double p[2]);
// Distance of p from the segment (parameter clamped to [0, 1]); a segment
// shorter than sqrt(VEC_LENGTH_MIN_SQ) counts as its first end.
double DistanceToScreenSegment(const ScreenSegment *s, const double p[2]);
// Moves p along the frame's unit normal onto its plane.
void ProjectPointToFramePlane(double p[3], const PlaneFrame *f);
// unit(xaxis x yaxis).
void FrameNormal(const PlaneFrame *f, double out[3]);
// a*x + b*y + c*z + d.
double PointPlaneDistance(const double p[3], const PlaneEquation *pl);
// Signed distance of p from the frame's plane.
double FramePlaneDistance(const double p[3], const PlaneFrame *f);
// (p - q) . n; n is not unitized, so its length scales the result.
double PointNormalPlaneDistance(const double p[3], const double q[3], const double n[3]);
// p's x (y) coordinate in the frame: (p - origin) . xaxis (yaxis).
double FrameXPlaneDistance(const double p[3], const PlaneFrame *f);
double FrameYPlaneDistance(const double p[3], const PlaneFrame *f);
// (x, y, z) of p in the frame: along the x axis, the y axis and the normal.
void WorldToFrameCoords(const PlaneFrame *f, const double p[3], double out[3]);
// The point with the same coordinates in b as p has in a.
void MapPointFrameToFrame(const PlaneFrame *a, const double p[3], const PlaneFrame *b,
                          double out[3]);
// origin + u*xaxis + v*yaxis.
void FrameUVToPoint(double u, double v, const PlaneFrame *f, double out[3]);
// Shifts the origin along the unit normal so that the plane passes through p.
void MoveFramePlaneThroughPoint(PlaneFrame *f, const double p[3]);
// p projected onto the plane through seg.start perpendicular to the
// segment.  Returns 1; 0 (p unchanged) when end - start, p - start or their
// cross product is zero.
int ProjectPointToLineNormalPlane(const SegmentRecord *seg, double p[3]);
// 1 when both ends lie within PLANE_ON_TOL of the frame's plane.
int SegmentInFramePlane(const SegmentRecord *seg, const PlaneFrame *f);
// 1 when (p - q) . n >= 0.
int PointOnPositiveSide(const double q[3], const double n[3], const double p[3]);
// A point p with negative signed distance d is moved by -2d along n.
void MirrorPointToPositiveSide(const double q[3], const double n[3], double p[3]);
// 1 when inner lies within outer (edges may coincide).
int Box2dContains(const Box2d *inner, const Box2d *outer);
// 1 when the boxes are apart; 0 when they overlap or touch.
int Boxes2dDisjoint(const Box2d *a, const Box2d *b);
// {p - h, p + h}.
void MakePickRect(const double p[2], double h, Box2d *out);
// The smallest rectangle holding a and b.
void MergeScreenRects(const IntRect *a, const IntRect *b, IntRect *out);
// 1/x, and 0 for x = 0.
double SafeReciprocal(double x);
// (x, y) becomes (-y, x).
void Vec2Perpendicular(double v[2]);
// out = (a + b) / 2.
void MidPoint(const double a[3], const double b[3], double out[3]);
// Rotates v in place by angle about axis through the origin.
void VecRotateAboutAxis(double v[3], const double axis[3], double angle);
// The part of the segment's line that crosses the box, with a margin of 2
// at each end.  Returns 1; 0 when the segment has no direction.
int LineSegmentThroughBox(const BoundingBox *box, const SegmentRecord *seg, SegmentRecord *out);

// ---- Frames and records ----

// origin p0, x towards p1, y in the plane on p2's side.  0 when p1 or p2
// equals p0 or the three are collinear.
int PlaneFrameFrom3Points(const double p0[3], const double p1[3], const double p2[3],
                          PlaneFrame *out);
// origin p1, x towards p2, y on p0's side.  0 when degenerate.
int PlaneFrameFromOriginAndPoints(const double p0[3], const double p1[3], const double p2[3],
                                  PlaneFrame *out);
// origin base, axes from NormalToAxes(unit(top - base)).  0 when top = base.
int FrameFromAxisPoints(const double base[3], const double top[3], PlaneFrame *out);
// The same, and the distance from base to top.
int AxisFrameAndLength(const double base[3], const double top[3], PlaneFrame *out,
                       double *length);
// origin c0 and the frame's axes, signed width and height to c1.  0 when
// either corner lies off the frame's plane by more than PLANE_ON_TOL.
int RectangleFrom2Corners(const double c0[3], const double c1[3], const PlaneFrame *f,
                          RectangleRecord *out);
// Makes a negative width (height) positive, moving the origin to keep the
// same rectangle.
void NormalizeRectangleFrame(RectangleRecord *r);
// The same for width (x), length (y) and height (normal).
void NormalizeBoxFrame(BoxRecord *b);
// origin, origin + w*x, origin + w*x + h*y, origin + h*y.
void RectangleCorners(const RectangleRecord *r, double out[4][3]);
// The box around the cone's base circle, as tall as the cone.
void ConeBaseBoxFrame(const ConeRecord *cone, BoxRecord *out);
// The bounding box of the box record's eight corners.
void BoxFrameBoundingBox(const BoxRecord *b, BoundingBox *out);
// origin + h * unit normal.
void PointAlongFrameNormal(const PlaneFrame *f, double h, double out[3]);
// The apex or top centre: PointAlongFrameNormal with the record's height.
void ConeApex(const ConeRecord *cone, double out[3]);
void CylinderTopCenter(const CylinderRecord *cyl, double out[3]);
void TruncatedConeTopCenter(const TruncatedConeRecord *tc, double out[3]);
// Three segments {origin, origin + axes[i]}.
void FrameAxesToSegments(const double origin[3], const double axes[3][3], SegmentRecord out[3]);
// Segments from the origin along x, y and the unit normal; each output may
// be null.
void FrameAxisLines(const PlaneFrame *f, SegmentRecord *x, SegmentRecord *y,
                    SegmentRecord *normal);

// ---- Circles, arcs and polygons ----

// Centre the midpoint, x towards p2, y = unit(normal x x).  0 when p1 and
// p2 are equal.
int CircleFromDiameter(const double p1[3], const double p2[3], const double normal[3],
                       CircleRecord *out);
// The same with the given y axis.
int CircleFromDiameterYAxis(const double p1[3], const double p2[3], const double yaxis[3],
                            CircleRecord *out);
// Radius the distance, x towards point, in the frame's plane orientation.
// 0 when the radius is below GEOM_DEGENERATE_TOL.
int CircleFromCenterAndPoint(const double center[3], const double point[3],
                             const PlaneFrame *f, CircleRecord *out);
// The circle through three points, x towards p0, running p0, p1, p2
// counterclockwise.  0 for coincident or collinear points or a radius
// below GEOM_DEGENERATE_TOL.
int CircleFrom3Points(const double p0[3], const double p1[3], const double p2[3],
                      CircleRecord *out);
// Frame and sweep of the arc about arc->circle.frame.origin (filled by the
// caller) from start counterclockwise about normal to end; the radius is
// not written.  0 when start or end equals the centre or the sweep is below
// GEOM_DEGENERATE_TOL.
int ArcFromCenterStartEnd(const double start[3], const double end[3], const double normal[3],
                          ArcRecord *arc);
// The arc from start through mid to end.  0 when the circle fails, end
// equals the centre or the sweep is below GEOM_DEGENERATE_TOL.
int ArcFrom3Points(const double start[3], const double mid[3], const double end[3],
                   ArcRecord *out);
// The arc tangent at start to the direction towards dirPoint and ending at
// end; its x axis points to end and it sweeps from there to start.  0 for
// zero chord, tangent or normal, a tangent along the chord, or a radius or
// sweep below GEOM_DEGENERATE_TOL.
int ArcFromStartTangentEnd(const double start[3], const double end[3], const double dirPoint[3],
                           ArcRecord *out);
// n points origin + r cos(a) x + r sin(a) y for a = 0, 2*pi/n, ...; none for
// n <= 0.
void RegularPolygonPoints(const PlaneFrame *f, int32_t n, double r, double (*out)[3]);
// The polygon about center whose edge midpoint is m, in the frame's plane.
// 0 when m is closer than GEOM_DEGENERATE_TOL to the centre, sides < 1 or
// cos(pi/sides) < GEOM_DEGENERATE_TOL.
int CircumscribedPolygonFrame(const double center[3], const double m[3], const PlaneFrame *f,
                              int32_t sides, PolygonRecord *out);
// The polygon with edge p0-p1 (vertex 0 at p0): flag 0 puts it in the
// frame's plane on the left of p0 -> p1, otherwise its centre lies above
// the edge along the frame's normal.  0 for an edge shorter than
// GEOM_DEGENERATE_TOL or sides < 1.
int PolygonFrameFromEdge(const double p0[3], const double p1[3], const PlaneFrame *f, int flag,
                         int32_t sides, PolygonRecord *out);

// ---- Corners (a point c with two directions a and b) ----

// Where p lies around the corner: 0 between a and b, 1 between -a and b,
// 2 between -a and -b, 3 between a and -b; also 0 when a, b or a x b is zero.
int CornerQuadrant(const double c[3], const double a[3], const double b[3], const double p[3]);
// Negates a and/or b in place so that p lies between them.
void OrientCornerDirections(const double c[3], double a[3], double b[3], const double p[3]);
// After orienting: 0 when p lies outside the parallelogram spanned by a and
// b at c (or a direction or a x b is zero), 1 when it lies on c's side of
// the chord from c + a to c + b, else 2.
int ClassifyPointInCorner(const double c[3], const double a[3], const double b[3],
                          const double p[3]);

#endif
