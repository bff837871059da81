// view_zbuffer.cpp: world points recovered from the depths the quick
// renderer leaves in a viewport's z-buffer: one pixel, a grid of samples
// over a window rectangle, and the box of a rectangle.
#include <float.h>
#include <stdlib.h>

#include <algorithm>

#include "display/view.h"

// The world point of raster (x, y) at view depth d.
static void PointAtDepth(const Viewport *vp, int32_t x, int32_t y, double d, double out[3]) {
  double a = (x - vp->centreX) * vp->unitsPerPixel, b = (y - vp->centreY) * vp->unitsPerPixel;
  if (vp->projection == PROJECTION_PERSPECTIVE) a *= d, b *= d;
  PointAddScaled3(vp->camera, vp->viewX, a, vp->viewY, b, vp->viewDir, d, out);
}

// The depth at raster (x, y); 0 when outside or empty.
static int32_t DepthAt(const Viewport *vp, int32_t x, int32_t y, double *d) {
  if (!vp->zBuffer || x < 0 || y < 0 || x >= vp->zWidth || y >= vp->zHeight) return 0;
  const uint16_t v = vp->zBuffer[(size_t)y * (size_t)vp->zWidth + (size_t)x];
  if (v == ZBUFFER_EMPTY) return 0;
  *d = v / vp->depthScale + vp->depthOffset;
  return 1;
}

int32_t ZBufferPickPoint(const Viewport *vp, int32_t x, int32_t y, double out[3]) {
  double d;
  if (!DepthAt(vp, x, y, &d)) return 0;
  PointAtDepth(vp, x, y, d, out);
  return 1;
}

// The raster rectangle of two window corners, rounded and clamped to the
// frame, ordered.  Returns 0 when it has no width or height.
static int32_t RasterRect(const Viewport *vp, const double p0[2], const double p1[2],
                          int32_t r[4]) {
  double f[4] = {p0[0], p0[1], p1[0], p1[1]};
  FlipScreenRectY(vp, f);
  const int32_t lim[4] = {vp->width - 1, vp->height - 1, vp->width - 1, vp->height - 1};
  for (int32_t i = 0; i < 4; ++i) r[i] = std::max(0, std::min(RoundToInt(f[i]), lim[i]));
  if (r[0] > r[2]) std::swap(r[0], r[2]);
  if (r[1] > r[3]) std::swap(r[1], r[3]);
  return r[2] > r[0] && r[3] > r[1];
}

int32_t ZBufferGridPoints(const Viewport *vp, const double p0[2], const double p1[2],
                          int32_t step, double (**points)[3], int32_t *columns, int32_t *rows,
                          int32_t fill) {
  *points = NULL;
  *columns = *rows = 0;
  int32_t r[4];
  if (step < 1 || !RasterRect(vp, p0, p1, r)) return 0;
  r[2] -= (r[2] - r[0]) % step;
  r[3] -= (r[3] - r[1]) % step;
  const int32_t nc = (r[2] - r[0]) / step + 1, nr = (r[3] - r[1]) / step + 1;
  double(*pts)[3] = (double(*)[3])malloc(sizeof *pts * (size_t)nc * (size_t)nr);
  if (!pts) return 0;
  bool any = false;
  double deepest = -DBL_MAX;
  for (int32_t j = 0; j < nr; ++j)
    for (int32_t i = 0; i < nc; ++i) {
      double *p = pts[(size_t)j * nc + i], d;
      if (DepthAt(vp, r[0] + i * step, r[1] + j * step, &d)) {
        PointAtDepth(vp, r[0] + i * step, r[1] + j * step, d, p);
        any = true;
        deepest = std::max(deepest, d);
      } else {
        p[0] = p[1] = p[2] = DBL_MAX;
      }
    }
  if (!any) {
    free(pts);
    return 0;
  }
  if (fill)
    for (int32_t j = 0; j < nr; ++j)
      for (int32_t i = 0; i < nc; ++i) {
        double *p = pts[(size_t)j * nc + i];
        if (p[0] == DBL_MAX) PointAtDepth(vp, r[0] + i * step, r[1] + j * step, deepest, p);
      }
  *points = pts;
  *columns = nc;
  *rows = nr;
  return 1;
}

int32_t ZBufferBoundsInRect(const Viewport *vp, const double p0[2], const double p1[2],
                            BoundingBox *box) {
  box->valid = 0;
  int32_t r[4];
  if (!RasterRect(vp, p0, p1, r)) return 0;
  for (int32_t y = r[1]; y <= r[3]; ++y)
    for (int32_t x = r[0]; x <= r[2]; ++x) {
      double p[3];
      if (ZBufferPickPoint(vp, x, y, p)) GrowBoxByPoint(box, p);
    }
  return box->valid;
}
