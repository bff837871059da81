// bezier_screen.h: turns one rational Bezier span into integer screen
// chords: transformed once into homogeneous screen space, split at
// parameter midpoints until flat within a tolerance in pixels, clipped
// against the eye (perspective views) and the viewport's clip rectangle.
//
// All levels share one static work buffer of BEZIER_WORK_POINTS points, so
// the tessellation is not re-entrant: a call made while one is running
// (from a chord callback) draws nothing.
#ifndef ZT_DISPLAY_BEZIER_SCREEN_H
#define ZT_DISPLAY_BEZIER_SCREEN_H

#include <stdint.h>

#include "display/display_const.h"
#include "display/viewport.h"

// Receives one chord: (x0, y0) is the end with the smaller y (on a tie the
// second end comes first), u0 and u1 the span parameters of the two ends.
// Its result is not used.
typedef int (*BezierChordCallback)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double u0,
                                   double u1, void *user);

// Tessellates the span of order n with homogeneous control points cv (four
// doubles x, y, z, w each, parameter interval [0, 1]) through the 4 x 4
// row-major screen transform xf, calling cb for every visible chord.  Spans
// whose first subdivision level does not fit the work buffer (order above
// 333) produce nothing, as do orders below 2 and nested calls.
void TessellateBezier(const double *cv, int32_t n, const Viewport *vp, const double xf[16],
                      double tolerance, BezierChordCallback cb, void *user);

// The recursive step over the work buffer: the piece of order n whose
// control points are at src .. src+n-1, for parameters t0 .. t1, subdivided
// into the triangle at dst.  TessellateBezier calls it with depth 0, src 0,
// dst n.  A call from outside a tessellation works on what the buffer
// holds; it does nothing when a tessellation is running or when the piece
// or its first triangle would lie outside the buffer.
void SubdivideBezierToScreen(int32_t depth, int32_t n, int32_t src, int32_t dst,
                             double tolerance, const Viewport *vp, double t0, double t1,
                             BezierChordCallback cb, void *user);

#endif
