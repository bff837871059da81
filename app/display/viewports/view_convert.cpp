// view_convert.cpp: from the screen back into the world (the line under a
// window point and its crossings with the construction plane, a parallel
// plane or a line), and the view settings: plan test, perspective toggle,
// view copies, a view square to a frame, aspect fitting.
#include <math.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/view.h"

// Turns a window point into a world line and meets it with a plane or another line; the remaining
// routines test, copy or derive view settings. The line is built from the camera, view axes and
// unitsPerPixel, so the projection must be up to date first. The plane crossings share
// ScreenToPlane, and ScreenToLinePoint reaches it by briefly replacing the construction plane.
// Success is reported differently between them: ScreenToCplanePoint returns 0 for a hit,
// ScreenToCplanePointSimple returns 1.
void ScreenToWorldLine(const double pt[2], const Viewport *vp, LineRecord *out) {
  // Pixels from the centre become view-plane units: with centreX = 100 and unitsPerPixel = 0.02, x
  // = 150 gives a = 1. The y offset is negated because window y grows downward while viewY points
  // up.
  const double a = vp->unitsPerPixel * (pt[0] - vp->centreX);
  const double b = -vp->unitsPerPixel * (pt[1] - vp->centreY);
  double q[3];
  PointAddScaled2(vp->viewPoint, vp->viewX, a, vp->viewY, b, q);
  if (vp->projection == PROJECTION_PERSPECTIVE) {
    LineFromPoints(vp->camera, q, out);
  } else {
    // Sight lines are all parallel here, so a start point one viewDir behind q supplies the
    // direction.
    double start[3];
    PointAddScaled(q, vp->viewDir, -1.0, start);
    LineFromPoints(start, q, out);
  }
}

// The crossing of the line under pt with the plane: the ray from the eye
// in a perspective view, the whole line in a parallel one.
static int32_t ScreenToPlane(double out[3], const double pt[2], const Viewport *vp,
                             const PlaneEquation *pl) {
  LineRecord line;
  ScreenToWorldLine(pt, vp, &line);
  if (vp->projection == PROJECTION_PERSPECTIVE) return RayPlaneIntersection(pl, &line, out);
  return LinePlaneIntersection(pl, &line, out);
}

int32_t ScreenToCplanePoint(double out[3], const double pt[2], const Viewport *vp) {
  double n[3];
  FrameNormal(&vp->cplane, n);
  PlaneEquation pl;
  PlaneFromPointNormal(vp->cplane.origin, n, &pl);
  return ScreenToPlane(out, pt, vp, &pl);
}

int32_t ScreenToCplanePointSimple(const double pt[2], const Viewport *vp, double out[3]) {
  PlaneEquation pl;
  FramePlaneEquation(&vp->cplane, &pl);
  return ScreenToPlane(out, pt, vp, &pl) == 0;
}

int32_t ScreenToPlaneParallelToCplane(double out[3], const double pt[2], const Viewport *vp,
                                      const double q[3]) {
  double n[3];
  FrameNormal(&vp->cplane, n);
  PlaneEquation pl;
  PlaneFromPointNormal(q, n, &pl);
  return ScreenToPlane(out, pt, vp, &pl);
}

// Returns -3 when the camera sits on P, -4 when V is zero or points straight at the camera, or
// else the plane crossing's code. The outputs are written only when the result is 0.
int32_t ScreenToLinePoint(double out[3], double *t, const double pt[2], Viewport *vp,
                          const double P[3], const double V[3]) {
  double w[3];
  VecFromTo(P, vp->camera, w);
  if (!VecUnitize(w)) return -3;
  double n[3];
  // n is perpendicular to both the line and the direction to the eye, so the plane spanned by n
  // and V is turned towards the eye as far as the line allows.
  VecCross(V, w, n);
  if (!VecUnitize(n)) return -4;
  // A plane holding the line and facing the eye stands in for the
  // construction plane for the one crossing.
  const PlaneFrame saved = vp->cplane;
  PlaneFrame f;
  memcpy(f.origin, P, sizeof f.origin);
  memcpy(f.xaxis, n, sizeof f.xaxis);
  memcpy(f.yaxis, V, sizeof f.yaxis);
  vp->cplane = f;
  double hit[3];
  const int32_t rc = ScreenToCplanePoint(hit, pt, vp);
  // Restored before the result is tested, so a failed crossing also leaves the viewport's own
  // plane in place.
  vp->cplane = saved;
  if (rc != 0) return rc;
  // The distance along V then scales V itself, so the two agree when V has unit length.
  const double s = FrameYPlaneDistance(hit, &f);
  PointAddScaled(P, V, s, out);
  if (t) *t = s;
  return 0;
}

// Overwrites pt with view-plane units, so a caller that still needs the pixels must keep a copy.
// Unlike ScreenToWorldLine it doesn't negate y, and so expects y growing upward.
void ScreenToViewPlane(double pt[2], const Viewport *vp, double out[3]) {
  pt[0] = (pt[0] - vp->centreX) / vp->scale;
  pt[1] = (pt[1] - vp->centreY) / vp->scale;
  PointAddScaled2(vp->viewPoint, vp->viewX, pt[0], vp->viewY, pt[1], out);
}

// Works on the active viewport, and gives -1 when there is none or when p coincides with its
// camera.
int32_t DirectionToCamera(const double p[3], double out[3]) {
  if (!g_ActiveViewport) return -1;
  VecFromTo(p, g_ActiveViewport->camera, out);
  return VecUnitize(out) ? 0 : -1;
}

// The vectors are compared with their signs, so a camera looking from the back of the plane gives
// a negative cosine.
int32_t IsPlanView(const Viewport *vp) {
  double d[3], n[3];
  VecFromTo(vp->target, vp->camera, d);
  if (VecIsZero(d)) return 0;
  FrameNormal(&vp->cplane, n);
  VecUnitize(d);
  VecUnitize(n);
  return VecCosAngle(d, n) >= VIEW_PLAN_COS;
}

void ToggleViewportPerspective(Viewport *vp) {
  vp->projection = vp->projection == PROJECTION_PERSPECTIVE ? VIEW_PARALLEL : PROJECTION_PERSPECTIVE;
  // The default depends on the new projection, so this has to follow the switch above. After the
  // swap, a second toggle brings back the earlier lens.
  if (fabs(vp->otherLens) < VIEW_OTHER_LENS_MIN)
    vp->otherLens = vp->projection == VIEW_PARALLEL ? VIEW_DEFAULT_LENS_PARALLEL
                                                    : VIEW_DEFAULT_LENS_PERSPECTIVE;
  const double t = vp->lens;
  vp->lens = vp->otherLens;
  vp->otherLens = t;
}

// Copies settings only. The grid lines and the projection values derived from them must be rebuilt
// for dst afterwards.
void CopyViewportView(Viewport *dst, const Viewport *src) {
  ViewRecord view;
  SaveViewToRecord(src, &view);
  LoadViewFromRecord(dst, &view);
  dst->cplane = src->cplane;
  dst->gridSpacing = src->gridSpacing;
  dst->gridSections = src->gridSections;
  dst->gridThickEvery = src->gridThickEvery;
  dst->showGrid = src->showGrid;
  dst->showAxes = src->showAxes;
  dst->nearDistance = 0.001;
}

void SetViewFromFrame(Viewport *vp, const PlaneFrame *f) {
  double n[3];
  VecCross(f->xaxis, f->yaxis, n);
  VecUnitize(n);
  memcpy(vp->target, f->origin, sizeof vp->target);
  // Rounding can leave n[2] slightly beyond 1, where acos would return NaN.
  vp->tilt = acos(n[2] > 1.0 ? 1.0 : n[2] < -1.0 ? -1.0 : n[2]);
  // A normal along the z axis has no heading in the xy plane, so there is nothing to measure a
  // turn from.
  if (fabs(n[0]) < VIEW_FRAME_AXIS_MIN && fabs(n[1]) < VIEW_FRAME_AXIS_MIN) {
    vp->turn = 0.0;
  } else {
    double u[2] = {n[0], n[1]};
    const double down[2] = {0.0, -1.0};
    Vec2Unitize(u);
    // Turn is measured from -y, where a tilted camera stands at turn 0. acos gives no sign, so
    // u[0] supplies it: normal (1,0,0) gives pi/2 and (-1,0,0) gives -pi/2.
    vp->turn = acos(Vec2CosAngle(u, down));
    if (u[0] < 0) vp->turn = -vp->turn;
  }
  vp->twist = 0.0;
  // Computed with zero twist so that the frame's x axis can be measured in untwisted view
  // coordinates; its angle there is the twist that makes it horizontal. The rows still hold the
  // untwisted frame on return, until the next projection update.
  ComputeViewFrame(vp);
  double p[3];
  PointAddVec(f->origin, f->xaxis, p);
  double v[2] = {PointPlaneDistance(p, &vp->xRow), PointPlaneDistance(p, &vp->yRow)};
  const double right[2] = {1.0, 0.0};
  const double py = v[1];
  Vec2Unitize(v);
  vp->twist = acos(Vec2CosAngle(v, right));
  if (py < 0) vp->twist = -vp->twist;
}

// Returns the ratio of the two aspect ratios, at most 1 for positive sizes: 200 by 100 against 150
// by 100 gives 1.5 / 2 = 0.75. When one is wide and the other tall, the first one's short side
// over its long side is used.
double AspectFitScale(double w1, double h1, double w2, double h2) {
  if (w1 >= h1 && w2 >= h2 && w2 / h2 < w1 / h1) return (w2 / h2) / (w1 / h1);
  if (w1 >= h1 && w2 < h2) return h1 / w1;
  if (w1 < h1 && w2 >= h2) return w1 / h1;
  if (w1 < h1 && w2 < h2 && h2 / w2 < h1 / w1) return (h2 / w2) / (h1 / w1);
  return 1.0;
}
