// view.h: a viewport's view as numbers (target, distance, three angles,
// lens, projection kind) turned into its eye frame, projection rows, screen
// scale and screen transforms, and every conversion between world, view,
// raster and window coordinates: projecting points, clipping and projecting
// segments, the world line under a screen point, box tests.
//
// Screen coordinates: parallel sx = centreX + scale x, sy = centreY +
// s scale y; perspective divides x and y by the depth first; s is
// g_ScreenYSign (1 raster, y up; -1 window, y down).
#ifndef ZT_DISPLAY_VIEW_H
#define ZT_DISPLAY_VIEW_H

#include <stdint.h>

#include "display/viewport.h"

constexpr double VIEW_LENS_MIN = 1e-6;
constexpr double VIEW_HALF_SIZE_MIN = 1e-6;
constexpr double VIEW_NEAR_MIN = 1e-5;
constexpr double VIEW_NEAR_CLIP_MARGIN = 1e-6;  // nearClipDepth = nearDistance - this
constexpr double VIEW_CENTRE_OFFSET = 0.01;     // centre = (size - 1) / 2 - this
constexpr double VIEW_CUT_MIN_DEPTH_CHANGE = 1e-8;  // near cut of a segment: below, dropped
constexpr double VIEW_CLIP_MIN_DELTA = 1e-6;   // screen clip: extents below, dropped
constexpr double VIEW_DEFAULT_LENS_PARALLEL = 16.0;
constexpr double VIEW_DEFAULT_LENS_PERSPECTIVE = 0.12;
constexpr double VIEW_DEFAULT_DISTANCE = 100.0;
constexpr double VIEW_OTHER_LENS_MIN = 1e-15;   // otherLens below: none kept yet
constexpr double VIEW_FRAME_AXIS_MIN = 1e-15;   // SetViewFromFrame: a vertical normal
constexpr double VIEW_PLAN_COS = 0.9999999;     // IsPlanView

// 1.0 except while a caller projects into window coordinates (-1.0).
extern double g_ScreenYSign;
void ResetScreenYSign(void);

// ---- Projection set-up ----

// Eye frame (camera, viewX, viewDir, viewY, viewPoint) and the three
// projection rows from target, distance, twist, tilt and turn.
void ComputeViewFrame(Viewport *vp);
// Reads the client size; on a change stores it and remakes the frame
// buffer, centre, half size, bounds and clip rectangle; then clamps lens,
// half size and near distance and recomputes scale, the eye frame and the
// near plane.  Returns 1; 0 for a zero client width or height, or when the
// frame buffer cannot be made.
int32_t UpdateViewportProjection(Viewport *vp);
// The same for the width and height the caller stored (printing), without
// the window or frame buffer, followed by both screen transforms.  Returns 1.
int32_t SetupViewportForOutput(Viewport *vp);
// One screen transform (4 x 4 row-major, world to screen with a divide by
// the fourth component) with the current g_ScreenYSign.  Returns 0; -1 for
// an unknown projection kind (xf untouched).
int32_t SetupViewProjection(const Viewport *vp, double xf[16]);
// rasterTransform with s = 1, windowTransform with s = -1, sign reset.
void SetupViewportTransforms(Viewport *vp);
// The derived fields of a frame of vp->width x vp->height: centre, half
// size, sizes, screen bounds and clip rectangle.
void SetViewportScreenSize(Viewport *vp);

// ---- World to screen ----

// Screen coordinates of p with the current g_ScreenYSign.  Returns 1; 0 in
// a perspective view when p's depth is below nearClipDepth.
int32_t WorldToScreen(const double p[3], double out[2], const Viewport *vp);
// The same, inline, for loops over every point of a large object.
static inline int32_t WorldToScreenInline(const double p[3], double out[2], const Viewport *vp) {
  const PlaneEquation &xr = vp->xRow, &yr = vp->yRow;
  double x = xr.a * p[0] + xr.b * p[1] + xr.c * p[2] + xr.d;
  double y = yr.a * p[0] + yr.b * p[1] + yr.c * p[2] + yr.d;
  if (vp->projection == PROJECTION_PERSPECTIVE) {
    const PlaneEquation &dr = vp->depthRow;
    const double depth = dr.a * p[0] + dr.b * p[1] + dr.c * p[2] + dr.d;
    if (depth < vp->nearClipDepth) return 0;
    x /= depth;
    y /= depth;
  }
  out[0] = vp->centreX + vp->scale * x;
  out[1] = vp->centreY + g_ScreenYSign * vp->scale * y;
  return 1;
}
// WorldToScreen in window coordinates (g_ScreenYSign -1 for the call).
int32_t WorldToWindowPoint(const double p[3], double out[2], const Viewport *vp);
// floor of WorldToScreen.  Returns 1 when p projects inside clipRect
// (bounds included), else 0.
int32_t WorldToScreenPixel(const double p[3], int16_t out[2], const Viewport *vp);
// With g_ScreenYSign positive, mirror y about the centre; else nothing.
void FlipScreenPointY(const Viewport *vp, double pt[2]);
void FlipScreenRectY(const Viewport *vp, double r[4]);
// y = 2 centreY - y.
void MirrorScreenY(const Viewport *vp, double pt[2]);
// Mirrors both corners, then orders y0 <= y1.
void MirrorScreenRectY(const Viewport *vp, double r[4]);

// ---- Screen to world ----

// The world line under the window point: from the camera (perspective) or
// along viewDir through the view plane (parallel).
void ScreenToWorldLine(const double pt[2], const Viewport *vp, LineRecord *out);
// The construction-plane point under the window point.  Returns 0; -1 when
// the line is parallel to the plane; -2 (perspective) when the plane lies
// behind the eye.
int32_t ScreenToCplanePoint(double out[3], const double pt[2], const Viewport *vp);
// As ScreenToCplanePoint.  Returns 1 on success, 0 on failure.
int32_t ScreenToCplanePointSimple(const double pt[2], const Viewport *vp, double out[3]);
// The point under the window point on the plane through q parallel to the
// construction plane.  Returns 0, -1 or -2 as ScreenToCplanePoint.
int32_t ScreenToPlaneParallelToCplane(double out[3], const double pt[2], const Viewport *vp,
                                      const double q[3]);
// The point of the line P + t V under the window point.  Returns 0 with
// out (and *t when t is not null); -3 when P is the camera; -4 when V is
// parallel to the direction from P to the camera; else -1 or -2 as
// ScreenToCplanePoint.
int32_t ScreenToLinePoint(double out[3], double *t, const double pt[2], Viewport *vp,
                          const double P[3], const double V[3]);
// Rewrites the raster point to view-plane units and returns the world
// point one unit in front of the eye under it.
void ScreenToViewPlane(double pt[2], const Viewport *vp, double out[3]);
// Unit vector from p to the active viewport's camera.  Returns 0; -1 when
// p is the camera or there is no active viewport.
int32_t DirectionToCamera(const double p[3], double out[3]);

// ---- Segments and boxes ----

// Projects, clips (eye, then clipRect) and rounds count world segments
// into out, appending only what is visible; *outCount is set to 0 first.
// A frame of zero width or height shows "bmwidth or bmheight <= 0" and
// projects nothing.
void ProjectSegmentsToScreen(const Viewport *vp, const double (*segs)[2][3], int32_t count,
                             ScreenSegment *out, int32_t *outCount);
// 0 box inside clipRect, 1 partly outside, 2 wholly outside one side.
int32_t ClipTestBoxInViewport(const Viewport *vp, const BoundingBox *box);

// The union of the boxes of the objects on visible layers.  Returns 1 with
// box->valid 1; 0 with box->valid 0 when no object lies on a visible layer.
int32_t ExtentsOfVisibleObjects(BoundingBox *box);
// The same over the selected objects, on any layer.  Returns 0 when none is
// selected.
int32_t ExtentsOfSelectedObjects(BoundingBox *box);

// ---- Z-buffer conversions (after a quick render filled the z-buffer) ----

// The world point of raster pixel (x, y) at its z-buffer depth (value /
// depthScale + depthOffset).  Returns 1; 0 when the pixel lies outside the
// z-buffer or holds ZBUFFER_EMPTY.
int32_t ZBufferPickPoint(const Viewport *vp, int32_t x, int32_t y, double out[3]);
// The world points of every step-th pixel of the rectangle between the
// window corners p0 and p1 (clamped to the frame), row by row from the
// bottom left, in a new array (*points, caller frees) of *rows x *columns;
// an empty pixel gives (DBL_MAX, DBL_MAX, DBL_MAX), or with fill the point
// at that pixel on the largest depth found.  Returns 1; 0 with the outputs
// 0 and null when the rectangle has no width or height, step is below 1,
// no pixel holds a depth, or memory fails.
int32_t ZBufferGridPoints(const Viewport *vp, const double p0[2], const double p1[2],
                          int32_t step, double (**points)[3], int32_t *columns, int32_t *rows,
                          int32_t fill);
// The box of the world points of every pixel of the rectangle that holds a
// depth.  Returns 1; 0 (box->valid 0) when none does.
int32_t ZBufferBoundsInRect(const Viewport *vp, const double p0[2], const double p1[2],
                            BoundingBox *box);

// ---- View settings ----

// 1 when the view looks straight down the construction plane's normal.
int32_t IsPlanView(const Viewport *vp);
// The other projection kind, swapping lens and otherLens (the other kind's
// default when none is kept).
void ToggleViewportPerspective(Viewport *vp);
// Projection, target, angles, lens, distance, cplane and grid settings;
// nearDistance becomes 0.001.
void CopyViewportView(Viewport *dst, const Viewport *src);
// Looks straight at the frame's plane from its normal side, the frame's x
// axis pointing right.
void SetViewFromFrame(Viewport *vp, const PlaneFrame *f);
// The factor that fits the aspect of w1 x h1 into w2 x h2.
double AspectFitScale(double w1, double h1, double w2, double h2);

// ---- View records ----

void SaveViewToRecord(const Viewport *vp, ViewRecord *r);
// Sets projection, target, the three angles, lens and distance.
void LoadViewFromRecord(Viewport *vp, const ViewRecord *r);

#endif
