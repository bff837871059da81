// shadow_map.cpp: a spotlight's depth map of the scene seen from its apex,
// and the tests that look a world point up in it: 3 x 3 filtered
// ("Normal") and over the pixel's footprint on its tangent plane ("Best").
#include <math.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/view.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_internal.h"

// Draws one mesh into the map: culled and projected from the apex, each
// face as one or two triangles unless its clip codes reject it.
static void ShadowMesh(Viewport *view, const RenderMeshInfo &mesh) {
  if (!FitRenderBuffers(mesh.pointCount, mesh.faceCount)) return;
  const RenderBuffers &b = g_RenderBuffers;
  CullBackFaces(view, mesh.points, mesh.faces, mesh.faceNormals, mesh.faceCount, mesh.pointCount,
                b.faceFlags, b.vertexMarks);
  if (SkipBackFaces)
    ProjectMarkedMeshVertices(view, mesh.pointCount, mesh.points, b.screenPoints, b.screenDoubles, NULL,
                              b.viewDepths, b.clipCodes, view->depthOffset, view->depthScale, b.vertexMarks);
  else
    ProjectMeshVertices(view, mesh.pointCount, mesh.points, b.screenPoints, b.screenDoubles, NULL,
                        b.viewDepths, b.clipCodes, view->depthOffset, view->depthScale);
  for (int32_t f = 0; f < mesh.faceCount; ++f) {
    const int32_t flag = b.faceFlags[f];
    if (flag == FACE_DEGENERATE || (flag == FACE_AWAY && SkipBackFaces)) continue;
    const int32_t *idx = mesh.faces + 4 * (size_t)f;
    ShadowVertex v[4];
    for (int32_t k = 0; k < 4; ++k)
      SetupRenderVertex(&v[k], idx[k], b.screenDoubles, b.viewDepths, b.clipCodes, mesh.points, NULL, NULL);
    // Corners behind the apex have no raster position; their codes are
    // recomputed from the doubles only for those in front.
    for (ShadowVertex &s : v)
      if (!(s.clipCode & CLIP_BEHIND))
        s.clipCode = (s.sx < 0 ? CLIP_LEFT : 0) | (s.sx > view->zWidth - 1 ? CLIP_RIGHT : 0) |
                     (s.sy < 0 ? CLIP_BELOW : 0) | (s.sy > view->zHeight - 1 ? CLIP_ABOVE : 0);
    const int32_t abc = v[0].clipCode & v[1].clipCode & v[2].clipCode;
    if (idx[2] == idx[3]) {
      if (!abc) ShadowTriangle(&v[0], &v[1], &v[2]);
      continue;
    }
    if (abc & v[3].clipCode) continue;
    if (!abc) ShadowTriangle(&v[0], &v[1], &v[2]);
    if (!(v[0].clipCode & v[2].clipCode & v[3].clipCode)) ShadowTriangle(&v[0], &v[2], &v[3]);
  }
}

int32_t RenderShadowDepthMap(Viewport *view, RenderObjectRecord *objects, int32_t count) {
  if (!view->zBuffer) return 0;
  SetShadowTarget(view);
  memset(view->zBuffer, 0xFF, sizeof *view->zBuffer * (size_t)view->zWidth * (size_t)view->zHeight);
  if (!ComputeViewDepthRange(view, FULL_DEPTH_MAX)) return 0;
  for (int32_t i = 0; i < count; ++i) ShadowMesh(view, objects[i].mesh);
  SetShadowTarget(NULL);
  return 1;
}

// The test depth of a point at light depth w: ShadowOffset nearer, less
// SHADOW_TEST_STEPS, as a signed 16-bit number.
static int32_t ShadowTestDepth(double w, double depthNear, double depthScale) {
  const double t = trunc((w - ShadowOffset - depthNear) * depthScale) - SHADOW_TEST_STEPS;
  if (t < INT16_MIN) return INT16_MIN;
  return (int16_t)(t > INT16_MAX ? INT16_MAX : (int32_t)t);
}

int32_t ShadowMapOccludes(int32_t x, int32_t y, int32_t testDepth, const Viewport *view) {
  if (x < 0 || y < 0 || x >= view->zWidth || y >= view->zHeight || !view->zBuffer) return 0;
  return view->zBuffer[(size_t)y * (size_t)view->zWidth + (size_t)x] < testDepth;
}

double ShadowTestFiltered(const double P[3], const Viewport *view, double depthNear, double depthScale) {
  const double w = PointPlaneDistance(P, &view->depthRow);
  if (!(w > 0.0)) return 0.0;
  const double sx = view->scale * PointPlaneDistance(P, &view->xRow) / w + view->centreX;
  const double sy = view->scale * PointPlaneDistance(P, &view->yRow) / w + view->centreY;
  const int32_t ix = RoundToInt(sx), iy = RoundToInt(sy), n = view->zWidth;
  if (ix - 1 < 0 || ix + 1 >= n || iy - 1 < 0 || iy + 1 >= view->zHeight || !view->zBuffer) return 0.0;
  const int32_t t = ShadowTestDepth(w, depthNear, depthScale);
  int32_t lit = 0;
  for (int32_t y = iy - 1; y <= iy + 1; ++y)
    for (int32_t x = ix - 1; x <= ix + 1; ++x) lit += view->zBuffer[(size_t)y * n + x] >= t;
  return lit / 9.0;
}

double ShadowTestArea(const double P[3], const double N[3], const Viewport *vp, const Viewport *view,
                      double sampleOffset, double depthNear, double depthScale) {
  double s[2];
  if (!WorldToScreen(P, s, vp)) return 0.0;
  const double corners[4][2] = {{s[0] - sampleOffset, s[1] - sampleOffset},
                                {s[0] - sampleOffset, s[1] + sampleOffset},
                                {s[0] + sampleOffset, s[1] - sampleOffset},
                                {s[0] + sampleOffset, s[1] + sampleOffset}};
  PlaneEquation tangent;
  PlaneFromPointNormal(P, N, &tangent);
  double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
  for (const double *c : corners) {
    double pt[2] = {c[0], c[1]}, q[3], onPlane[3];
    ScreenToViewPlane(pt, vp, q);
    LineRecord line;
    if (vp->projection == PROJECTION_PERSPECTIVE) {
      LineFromPoints(vp->camera, q, &line);
      if (RayPlaneIntersection(&tangent, &line, onPlane) != 0) return 0.0;
    } else {
      memcpy(line.point, q, sizeof line.point);
      memcpy(line.direction, vp->viewDir, sizeof line.direction);
      if (LinePlaneIntersection(&tangent, &line, onPlane) != 0) return 0.0;
    }
    double m[2];
    if (!WorldToScreen(onPlane, m, view)) return 0.0;
    xmin = fmin(xmin, m[0]), xmax = fmax(xmax, m[0]);
    ymin = fmin(ymin, m[1]), ymax = fmax(ymax, m[1]);
  }
  int32_t nx = (int32_t)(floor(xmax + 0.5) - floor(xmin + 0.5) + 1), ny = (int32_t)(floor(ymax + 0.5) - floor(ymin + 0.5) + 1);
  nx = nx > 4 ? 4 : nx < 1 ? 1 : nx;
  ny = ny > 4 ? 4 : ny < 1 ? 1 : ny;
  const double stepx = (xmax - xmin) / nx, stepy = (ymax - ymin) / ny;
  const double w = PointPlaneDistance(P, &view->depthRow);
  if (!(w > 0.0)) return 0.0;
  const int32_t t = ShadowTestDepth(w, depthNear, depthScale);
  int32_t occluded = 0;
  for (int32_t j = 0; j < ny; ++j)
    for (int32_t i = 0; i < nx; ++i)
      occluded += ShadowMapOccludes((int32_t)floor(xmin + i * stepx + 0.5), (int32_t)floor(ymin + j * stepy + 0.5), t, view);
  return (double)(nx * ny - occluded) / (nx * ny);
}
