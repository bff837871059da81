// view_clip.cpp: world segments to clipped, rounded screen segments (cut at
// the near distance in perspective views, then clipped parametrically
// against the screen), and the out-code test of a box against the view.
#include <math.h>
#include <stdint.h>

#include "display/view.h"
#include "shell/mainwnd.h"

enum { OUT_LEFT = 1, OUT_RIGHT = 2, OUT_BELOW = 4, OUT_ABOVE = 8, OUT_BEHIND = 16 };

static inline double Plane(const PlaneEquation &pl, const double p[3]) {
  return pl.a * p[0] + pl.b * p[1] + pl.c * p[2] + pl.d;
}

static inline int32_t OutCode(const double *c, double x, double y) {
  return (x < c[0] ? OUT_LEFT : 0) | (x > c[2] ? OUT_RIGHT : 0) | (y < c[1] ? OUT_BELOW : 0) |
         (y > c[3] ? OUT_ABOVE : 0);
}

// Rounded and held inside the 16-bit range in floating point before the
// conversion (the clip leaves values just past the bounds at most).
static inline int16_t RoundToInt16(double v) {
  const double r = floor(v + 0.5);
  return (int16_t)(r < INT16_MIN ? INT16_MIN : r > INT16_MAX ? INT16_MAX : r);
}

static inline bool AllFinite(const double s[4]) {
  return isfinite(s[0]) && isfinite(s[1]) && isfinite(s[2]) && isfinite(s[3]);
}

// Clips the screen segment s0-s1 (out-codes c0, c1) parametrically against
// the screen bounds.  Returns 0 when nothing of it remains.
static int32_t ClipToBounds(const double *b, int32_t c0, int32_t c1, double s[4]) {
  const double dx = s[2] - s[0], dy = s[3] - s[1];
  double t0 = 0.0, t1 = 1.0;
  static const int32_t bits[4] = {OUT_LEFT, OUT_RIGHT, OUT_BELOW, OUT_ABOVE};
  // Bound of each bit: xmin, xmax, ymin, ymax of {xmin, ymin, xmax, ymax}.
  static const int32_t boundIndex[4] = {0, 2, 1, 3};
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t bit = bits[i];
    if (bit == OUT_ABOVE && !(t0 < t1)) return 0;
    if (!((c0 | c1) & bit)) continue;
    const bool alongX = i < 2;
    const double delta = alongX ? dx : dy, start = alongX ? s[0] : s[1];
    if (fabs(delta) < VIEW_CLIP_MIN_DELTA) return 0;
    const double t = (b[boundIndex[i]] - start) / delta;
    if (c0 & bit) {
      if (t > t0) t0 = t;
    } else if (t < t1) {
      t1 = t;
    }
  }
  if (!(t0 < t1)) return 0;
  const double x0 = s[0], y0 = s[1];
  s[0] = x0 + t0 * dx;
  s[1] = y0 + t0 * dy;
  s[2] = x0 + t1 * dx;
  s[3] = y0 + t1 * dy;
  return 1;
}

// View coordinates (x, depth, y) of one end.
static inline void ViewCoords(const Viewport *vp, const double p[3], double v[3]) {
  v[0] = Plane(vp->xRow, p);
  v[1] = Plane(vp->depthRow, p);
  v[2] = Plane(vp->yRow, p);
}

// Cuts the view-coordinate segment a-b at the near distance, replacing the
// end behind the eye.  Returns 0 when the segment is dropped.
static int32_t CutAtNear(const Viewport *vp, double a[3], double b[3], int32_t aBehind) {
  const double dd = b[1] - a[1];
  if (fabs(dd) < VIEW_CUT_MIN_DEPTH_CHANGE) return 0;
  const double t = (vp->nearDistance - a[1]) / dd;
  if (t < 0.0 || t > 1.0) return 0;
  double *end = aBehind ? a : b;
  const double c[3] = {a[0] + t * (b[0] - a[0]), vp->nearDistance, a[2] + t * (b[2] - a[2])};
  end[0] = c[0];
  end[1] = c[1];
  end[2] = c[2];
  return a[1] >= vp->nearClipDepth && b[1] >= vp->nearClipDepth;
}

void ProjectSegmentsToScreen(const Viewport *vp, const double (*segs)[2][3], int32_t count,
                             ScreenSegment *out, int32_t *outCount) {
  *outCount = 0;
  if (vp->width < 1 || vp->height < 1) {
    MessageBoxA(g_MainWindow, "bmwidth or bmheight <= 0", NULL, MB_OK);
    return;
  }
  const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
  const double sy = g_ScreenYSign * vp->scale, sx = vp->scale;
  const double cx = vp->centreX, cy = vp->centreY;
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    double a[3], b[3];
    ViewCoords(vp, segs[i][0], a);
    ViewCoords(vp, segs[i][1], b);
    double s[4];
    if (persp) {
      const int32_t aBehind = a[1] < vp->nearClipDepth, bBehind = b[1] < vp->nearClipDepth;
      if (aBehind && bBehind) continue;
      if ((aBehind || bBehind) && !CutAtNear(vp, a, b, aBehind)) continue;
      s[0] = a[0] / a[1] * sx + cx;
      s[1] = a[2] / a[1] * sy + cy;
      s[2] = b[0] / b[1] * sx + cx;
      s[3] = b[2] / b[1] * sy + cy;
    } else {
      s[0] = a[0] * sx + cx;
      s[1] = a[2] * sy + cy;
      s[2] = b[0] * sx + cx;
      s[3] = b[2] * sy + cy;
    }
    // A view scaled past the range of doubles projects nowhere.
    if (!AllFinite(s)) continue;
    const int32_t c0 = OutCode(vp->clipRect, s[0], s[1]), c1 = OutCode(vp->clipRect, s[2], s[3]);
    if (c0 & c1) continue;
    if ((c0 | c1) && !ClipToBounds(vp->screenBounds, c0, c1, s)) continue;
    ScreenSegment &o = out[n++];
    const int16_t x0 = RoundToInt16(s[0]), y0 = RoundToInt16(s[1]);
    const int16_t x1 = RoundToInt16(s[2]), y1 = RoundToInt16(s[3]);
    if (y0 < y1) {
      o.x0 = x0, o.y0 = y0, o.x1 = x1, o.y1 = y1;
    } else {
      o.x0 = x1, o.y0 = y1, o.x1 = x0, o.y1 = y0;
    }
  }
  *outCount = n;
}

int32_t ClipTestBoxInViewport(const Viewport *vp, const BoundingBox *box) {
  double corners[8][3];
  BoxCorners(box, corners);
  int32_t all = ~0, any = 0;
  for (const double *p : corners) {
    int32_t code;
    double s[2];
    if (vp->projection == PROJECTION_PERSPECTIVE && Plane(vp->depthRow, p) <= vp->nearClipDepth)
      code = OUT_BEHIND;
    else {
      WorldToScreen(p, s, vp);
      code = OutCode(vp->clipRect, s[0], s[1]);
    }
    all &= code;
    any |= code;
  }
  return all ? 2 : any ? 1 : 0;
}
