// segment_clip.h: parametric clipping of 2-D segments against a coordinate
// range or a rectangle, of a 3-D segment against one plane, and the four
// side planes of the view volume through a window rectangle.
//
// A 2-D segment is {x0, y0, x1, y1} with t from 0 at (x0, y0) to 1 at
// (x1, y1).  A plane's positive side is inside.
#ifndef ZT_RENDER_SEGMENT_CLIP_H
#define ZT_RENDER_SEGMENT_CLIP_H

#include <stdint.h>

#include "display/vec_math.h"

struct Viewport;

// Below this extent along an axis a segment cannot be clipped on it.
constexpr double SEGMENT_CLIP_MIN_EXTENT = 1e-8;

// The visible parameter range of the segment in the rectangle.  Returns 1
// with t0 < t1 (0 and 1 when the segment lies inside); 0 when nothing is
// visible, when it only touches the rectangle at one point, or when it
// must be clipped on an axis along which it spans less than
// SEGMENT_CLIP_MIN_EXTENT.
int32_t ClipSegment2dToRect(const double seg[4], double xLow, double yLow, double xHigh,
                            double yHigh, double *t0, double *t1);
// The same against low <= x <= high only.
int32_t ClipSegment2dToXRange(const double seg[4], double low, double high, double *t0, double *t1);
// The same against low <= y <= high only.
int32_t ClipSegment2dToYRange(const double seg[4], double low, double high, double *t0, double *t1);
// Cuts the segment (two points, changed in place) to the plane's
// non-negative side.  Returns 1 when some part lies there (an end on the
// plane counts as inside); 0 when it lies wholly on the negative side or
// crosses a plane it is parallel to.
int32_t ClipSegmentToPlane(double seg[2][3], const PlaneEquation *plane);
// The left, right, bottom and top side planes of the view volume through
// the window rectangle from corner p (smaller x and y) to q: a world point
// inside the volume has a non-negative distance to all four.  Returns 1;
// 0 when a plane cannot be formed (a rectangle without width or height in
// a perspective view).
int32_t RectFrustumPlanes(const Viewport *vp, const double p[2], const double q[2],
                          PlaneEquation planes[4]);

#endif
