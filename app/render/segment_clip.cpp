// segment_clip.cpp: segments clipped parametrically to screen ranges and
// rectangles, to a plane, and the side planes of a window's view volume.
#include "render/segment_clip.h"

#include <math.h>

#include "display/geom_util.h"
#include "display/view.h"

// Clips segments in two ways and builds the planes bounding a screen rectangle's view volume. The
// 2D entry points put their limits into one bounds array and share a routine that yields
// parameters t0 and t1 along the segment, leaving its ends as they are. The plane clip instead
// moves an end in place. Bit i of a region code belongs to entry i of the bounds, so the values
// and the array order must change together.
enum { SEG_LOW_X = 1, SEG_HIGH_X = 2, SEG_LOW_Y = 4, SEG_HIGH_Y = 8 };

// The region code of (x, y) against the bounds {xLow, xHigh, yLow, yHigh},
// restricted to the sides in mask.
static int32_t RegionCode(double x, double y, const double b[4], int32_t mask) {
  return ((x < b[0] ? SEG_LOW_X : 0) | (x > b[1] ? SEG_HIGH_X : 0) | (y < b[2] ? SEG_LOW_Y : 0) |
          (y > b[3] ? SEG_HIGH_Y : 0)) & mask;
}

static int32_t ClipSegment2d(const double s[4], const double b[4], int32_t mask, double *t0,
                             double *t1) {
  const int32_t c0 = RegionCode(s[0], s[1], b, mask), c1 = RegionCode(s[2], s[3], b, mask);
  // Both ends lie beyond the same side, so nothing between them can be inside. Past this test, a
  // side has at most one end outside it.
  if (c0 & c1) return 0;
  if (!c0 && !c1) {
    *t0 = 0.0, *t1 = 1.0;
    return 1;
  }
  double lo = 0.0, hi = 1.0;
  const double dx = s[2] - s[0], dy = s[3] - s[1];
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t side = 1 << i;
    if (!((c0 | c1) & side)) continue;
    const bool xSide = side & (SEG_LOW_X | SEG_HIGH_X);
    const double diff = xSide ? dx : dy;
    // The ends straddle this bound but almost level with it, so the segment is dropped rather than
    // divided by a tiny extent.
    if (fabs(diff) < SEGMENT_CLIP_MIN_EXTENT) return 0;
    const double t = (b[i] - (xSide ? s[0] : s[1])) / diff;
    // With the start outside, the crossing is an entry and raises lo; otherwise it is an exit and
    // lowers hi. For x from 0 to 10 against 2..6, lo becomes 0.2 and hi 0.6.
    if (c0 & side) {
      if (t > lo) lo = t;
    } else if (t < hi) {
      hi = t;
    }
  }
  // Passing a corner outside enters after leaving: (-1, 0.5) to (0.5, 2) against 0..1 gives lo
  // 0.67, hi 0.33. t0 and t1 stay unwritten.
  if (hi <= lo) return 0;
  *t0 = lo, *t1 = hi;
  return 1;
}

int32_t ClipSegment2dToRect(const double seg[4], double xLow, double yLow, double xHigh,
                            double yHigh, double *t0, double *t1) {
  const double b[4] = {xLow, xHigh, yLow, yHigh};
  return ClipSegment2d(seg, b, SEG_LOW_X | SEG_HIGH_X | SEG_LOW_Y | SEG_HIGH_Y, t0, t1);
}

int32_t ClipSegment2dToXRange(const double seg[4], double low, double high, double *t0, double *t1) {
  // The zero y bounds have no effect, because the mask drops their bits.
  const double b[4] = {low, high, 0.0, 0.0};
  return ClipSegment2d(seg, b, SEG_LOW_X | SEG_HIGH_X, t0, t1);
}

int32_t ClipSegment2dToYRange(const double seg[4], double low, double high, double *t0, double *t1) {
  const double b[4] = {0.0, 0.0, low, high};
  return ClipSegment2d(seg, b, SEG_LOW_Y | SEG_HIGH_Y, t0, t1);
}

int32_t ClipSegmentToPlane(double seg[2][3], const PlaneEquation *plane) {
  // An end exactly on the plane counts as inside.
  const bool out0 = PointPlaneDistance(seg[0], plane) < 0.0, out1 = PointPlaneDistance(seg[1], plane) < 0.0;
  if (out0 && out1) return 0;
  if (!out0 && !out1) return 1;
  LineRecord line;
  LineFromPoints(seg[0], seg[1], &line);
  double p[3];
  if (LinePlaneIntersection(plane, &line, p) != 0) return 0;
  double *end = out0 ? seg[0] : seg[1];
  end[0] = p[0], end[1] = p[1], end[2] = p[2];
  return 1;
}

// The plane through p with the unit cross product a x b as normal.
// Returns 0 when the product is zero.
static int32_t PlaneThroughCross(const double p[3], const double a[3], const double b[3],
                                 PlaneEquation *out) {
  double n[3];
  VecCross(a, b, n);
  if (VecIsZero(n)) return 0;
  VecUnitize(n);
  PlaneFromPointNormal(p, n, out);
  return 1;
}

int32_t RectFrustumPlanes(const Viewport *vp, const double p[2], const double q[2],
                          PlaneEquation planes[4]) {
  const double corners[4][2] = {{p[0], p[1]}, {q[0], p[1]}, {p[0], q[1]}, {q[0], q[1]}};
  LineRecord lines[4];
  double d[4][3];
  for (int32_t i = 0; i < 4; ++i) {
    ScreenToWorldLine(corners[i], vp, &lines[i]);
    for (int32_t k = 0; k < 3; ++k) d[i][k] = lines[i].direction[k];
    if (!VecUnitizeOrZero(d[i])) return 0;
  }
  if (vp->projection == PROJECTION_PERSPECTIVE) {
    // Each pair of corner rays spans one side, and swapping a pair would flip that normal. A zero
    // product stops the chain, leaving earlier planes written.
    return PlaneThroughCross(vp->camera, d[2], d[0], &planes[0]) &&
           PlaneThroughCross(vp->camera, d[1], d[3], &planes[1]) &&
           PlaneThroughCross(vp->camera, d[3], d[2], &planes[2]) &&
           PlaneThroughCross(vp->camera, d[0], d[1], &planes[3]);
  }
  double minusX[3] = {-vp->viewX[0], -vp->viewX[1], -vp->viewX[2]};
  double minusY[3] = {-vp->viewY[0], -vp->viewY[1], -vp->viewY[2]};
  // Corners 1 and 2 are diagonal opposites, so together they touch all four sides.
  PlaneFromPointNormal(lines[2].point, vp->viewX, &planes[0]);
  PlaneFromPointNormal(lines[1].point, minusX, &planes[1]);
  PlaneFromPointNormal(lines[2].point, vp->viewY, &planes[2]);
  PlaneFromPointNormal(lines[1].point, minusY, &planes[3]);
  return 1;
}
