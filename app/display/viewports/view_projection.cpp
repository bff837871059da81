// view_projection.cpp: the eye frame, projection rows, screen scale and
// screen transforms of a viewport, and world-to-screen point conversions.
// Segment clipping is in view_clip.cpp, screen-to-world in view_convert.cpp.
#include <math.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/view.h"

// Derives a viewport's camera, projection rows and scale from its target, distance, angles and
// lens, and projects world points with them. UpdateViewportProjection follows the window's size
// while SetupViewportForOutput uses the size already stored; both finish through the same clamps
// and frame computation. SetupViewportTransforms then stores two matrices that differ in the
// direction of screen y. That direction is a global shared by every viewport, so code that changes
// it for one projection must put it back.
double g_ScreenYSign = 1.0;

void ResetScreenYSign(void) { g_ScreenYSign = 1.0; }

// (x, y) of p rotated by angle about the axis whose other two coordinates
// are i and j.
static void RotatePair(double p[3], int32_t i, int32_t j, double angle) {
  const double c = cos(angle), s = sin(angle);
  // Both results need the old pair, so neither is stored until both are known.
  const double a = p[i] * c - p[j] * s, b = p[i] * s + p[j] * c;
  p[i] = a;
  p[j] = b;
}

// Carries the camera position and two points one unit to its right and above it through the same
// rotations; their differences then give the view axes.
void ComputeViewFrame(Viewport *vp) {
  double pts[3][3] = {{0, 0, vp->distance}, {1, 0, vp->distance}, {0, 1, vp->distance}};
  for (double *p : pts) {
    // Rotations don't commute: the twist must come first, while the view axis still lies along z,
    // then the tilt about x and the turn about z.
    if (vp->twist != 0.0) RotatePair(p, 0, 1, vp->twist);
    if (vp->tilt != 0.0) RotatePair(p, 1, 2, vp->tilt);
    if (vp->turn != 0.0) RotatePair(p, 0, 1, vp->turn);
  }
  VecFromTo(pts[0], pts[1], vp->viewX);
  VecUnitize(vp->viewX);
  VecFromTo(pts[0], pts[2], vp->viewY);
  VecUnitize(vp->viewY);
  // This order of factors points viewDir from the camera to the target: with all angles 0, (0,1,0)
  // x (1,0,0) is (0,0,-1).
  VecCross(vp->viewY, vp->viewX, vp->viewDir);
  VecUnitize(vp->viewDir);
  PointAddVec(vp->target, pts[0], vp->camera);
  PointAddVec(vp->camera, vp->viewDir, vp->viewPoint);
  // All three planes pass through the camera, so evaluating them at a point gives its offset to
  // the right, its depth and its offset upward.
  PlaneFromPointNormal(vp->camera, vp->viewX, &vp->xRow);
  PlaneFromPointNormal(vp->camera, vp->viewDir, &vp->depthRow);
  PlaneFromPointNormal(vp->camera, vp->viewY, &vp->yRow);
}

// Needs width and height set beforehand. The smaller half becomes halfSize, so the lens value
// spans the shorter side of the screen.
void SetViewportScreenSize(Viewport *vp) {
  vp->centreX = (vp->width - 1) / 2.0 - VIEW_CENTRE_OFFSET;
  vp->centreY = (vp->height - 1) / 2.0 - VIEW_CENTRE_OFFSET;
  vp->halfSize = vp->centreX < vp->centreY ? vp->centreX : vp->centreY;
  vp->sizeX = vp->width;
  vp->sizeY = vp->height;
  // The bounds are the first and last pixel indices, hence the - 1.
  const double bounds[4] = {0, 0, (double)(vp->width - 1), (double)(vp->height - 1)};
  memcpy(vp->screenBounds, bounds, sizeof bounds);
  memcpy(vp->clipRect, bounds, sizeof bounds);
}

// The clamps and derived values every projection update ends with.
static void FinishProjection(Viewport *vp) {
  // Both clamps come before the divisions that they protect. With halfSize 200 and lens 0.5, scale
  // is 400 pixels per unit and unitsPerPixel is 0.0025.
  if (vp->lens < VIEW_LENS_MIN) vp->lens = VIEW_LENS_MIN;
  if (vp->halfSize < VIEW_HALF_SIZE_MIN) vp->halfSize = VIEW_HALF_SIZE_MIN;
  vp->scale = vp->halfSize / vp->lens;
  vp->unitsPerPixel = vp->lens / vp->halfSize;
  if (vp->nearDistance < VIEW_NEAR_MIN) vp->nearDistance = VIEW_NEAR_MIN;
  // Set off from nearDistance by a margin, so that segment ends cut exactly at nearDistance still
  // pass the depth test despite rounding.
  vp->nearClipDepth = vp->nearDistance - VIEW_NEAR_CLIP_MARGIN;
  ComputeViewFrame(vp);
  double p[3];
  PointAddScaled(vp->camera, vp->viewDir, vp->nearDistance + VIEW_NEAR_CLIP_MARGIN, p);
  PlaneFromPointNormal(p, vp->viewDir, &vp->nearPlane);
}

// Returns 0 without touching the projection when there is no viewport, no client area, an empty
// one, or no frame buffer.
int32_t UpdateViewportProjection(Viewport *vp) {
  RECT r;
  if (!vp || !GetClientRect(vp->window, &r)) return 0;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return 0;
  // The frame buffer is replaced only for a new size or when there is none, while the projection
  // is refreshed on every successful call.
  if (w != vp->width || h != vp->height || !vp->bits) {
    vp->width = w;
    vp->height = h;
    if (!CreateViewportFrameBuffer(vp)) return 0;
    SetViewportScreenSize(vp);
  }
  FinishProjection(vp);
  return 1;
}

int32_t SetupViewportForOutput(Viewport *vp) {
  SetViewportScreenSize(vp);
  FinishProjection(vp);
  SetupViewportTransforms(vp);
  return 1;
}

// Row r of xf = k * plane (a, b, c, d), added to what the row holds.
static void AddPlaneRow(double xf[16], int32_t r, const PlaneEquation *pl, double k) {
  xf[4 * r + 0] += k * pl->a;
  xf[4 * r + 1] += k * pl->b;
  xf[4 * r + 2] += k * pl->c;
  xf[4 * r + 3] += k * pl->d;
}

// Fills a row-major matrix for column points (x, y, z, 1). An unknown projection returns -1 and
// leaves xf as it was.
int32_t SetupViewProjection(const Viewport *vp, double xf[16]) {
  if (vp->projection != VIEW_PARALLEL && vp->projection != PROJECTION_PERSPECTIVE) return -1;
  const double s = g_ScreenYSign;
  memset(xf, 0, 16 * sizeof(double));
  AddPlaneRow(xf, 0, &vp->xRow, vp->scale);
  AddPlaneRow(xf, 1, &vp->yRow, s * vp->scale);
  AddPlaneRow(xf, 2, &vp->depthRow, 1.0);
  if (vp->projection == VIEW_PARALLEL) {
    xf[3] += vp->centreX;
    xf[7] += vp->centreY;
    xf[15] = 1.0;
  } else {
    // The later division by w, which is the depth, would shrink a constant centre, so the centre
    // is multiplied by depth beforehand. With x = 2, depth 4, scale 100 and centreX 50: (200 +
    // 200) / 4 = 100, the same as 100 * 2 / 4 + 50.
    AddPlaneRow(xf, 0, &vp->depthRow, vp->centreX);
    AddPlaneRow(xf, 1, &vp->depthRow, vp->centreY);
    // Makes the third row zero at the near distance.
    xf[11] -= vp->nearDistance;
    AddPlaneRow(xf, 3, &vp->depthRow, 1.0);
  }
  return 0;
}

// Leaves the sign at 1.0 whatever it was on entry, unlike WorldToWindowPoint, which restores the
// caller's value.
void SetupViewportTransforms(Viewport *vp) {
  g_ScreenYSign = 1.0;
  SetupViewProjection(vp, vp->rasterTransform);
  g_ScreenYSign = -1.0;
  SetupViewProjection(vp, vp->windowTransform);
  ResetScreenYSign();
}

int32_t WorldToScreen(const double p[3], double out[2], const Viewport *vp) {
  return WorldToScreenInline(p, out, vp);
}

int32_t WorldToWindowPoint(const double p[3], double out[2], const Viewport *vp) {
  const double old = g_ScreenYSign;
  g_ScreenYSign = -1.0;
  const int32_t ok = WorldToScreen(p, out, vp);
  g_ScreenYSign = old;
  return ok;
}

// Returns 0 and leaves out unwritten when the projection fails or the point is off the screen. The
// bounds are inclusive, and coordinates are floored, not rounded.
int32_t WorldToScreenPixel(const double p[3], int16_t out[2], const Viewport *vp) {
  double s[2];
  if (!WorldToScreen(p, s, vp)) return 0;
  const double *c = vp->clipRect;
  if (s[0] < c[0] || s[0] > c[2] || s[1] < c[1] || s[1] > c[3]) return 0;
  out[0] = (int16_t)floor(s[0]);
  out[1] = (int16_t)floor(s[1]);
  return 1;
}

// Reflects about centreY, so a second call undoes the first: with centreY = 99.5, 10 becomes 189
// and 189 becomes 10.
void MirrorScreenY(const Viewport *vp, double pt[2]) { pt[1] = 2.0 * vp->centreY - pt[1]; }

void MirrorScreenRectY(const Viewport *vp, double r[4]) {
  MirrorScreenY(vp, r);
  MirrorScreenY(vp, r + 2);
  // Mirroring turns the lower bound into the upper one, so the two are exchanged to keep r[1] <=
  // r[3].
  if (r[1] > r[3]) {
    const double t = r[1];
    r[1] = r[3];
    r[3] = t;
  }
}

// Does nothing when the sign is negative, as such coordinates already grow downward.
void FlipScreenPointY(const Viewport *vp, double pt[2]) {
  if (g_ScreenYSign > 0) MirrorScreenY(vp, pt);
}

void FlipScreenRectY(const Viewport *vp, double r[4]) {
  if (g_ScreenYSign > 0) MirrorScreenRectY(vp, r);
}

void SaveViewToRecord(const Viewport *vp, ViewRecord *r) {
  r->projection = vp->projection;
  r->used = 1;
  memcpy(r->target, vp->target, sizeof r->target);
  r->twist = vp->twist;
  r->tilt = vp->tilt;
  r->turn = vp->turn;
  r->lens = vp->lens;
  r->distance = vp->distance;
}

// Restores the settings alone; the camera, rows and scale stay stale until the projection is
// updated. The record's used flag isn't checked here.
void LoadViewFromRecord(Viewport *vp, const ViewRecord *r) {
  vp->projection = r->projection;
  memcpy(vp->target, r->target, sizeof vp->target);
  vp->twist = r->twist;
  vp->tilt = r->tilt;
  vp->turn = r->turn;
  vp->lens = r->lens;
  vp->distance = r->distance;
}
