// mesh_projection.cpp: what both renderers do to a mesh before its faces
// are filled: the depth range of the view, back-face culling, headlight
// intensities and the projection of the points with their clip codes.
#include <math.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/view.h"
#include "render/quick_render.h"
#include "render_internal.h"
#include "shell/console.h"

// Fits the depth scale to the visible scene, sorts faces by the side they show, lights vertices
// and projects them, with the results passed through arrays the caller owns. Culling sets a mark
// on each vertex of a face turned to the viewer, and the marked projection reads marks of that
// form, so culling comes first when the two are paired. Both projections share one per-point
// routine and clear the clip codes beforehand, so a vertex skipped for want of a mark keeps code 0
// although its position was not written.
int32_t ComputeViewDepthRange(Viewport *vp, double depthMax) {
  double dir[3];
  VecFromTo(vp->camera, vp->target, dir);
  if (!VecUnitizeOrZero(dir)) return 0;
  PlaneEquation eye;
  PlaneFromPointNormal(vp->camera, dir, &eye);
  BoundingBox box;
  if (!ExtentsOfVisibleObjects(&box)) return 0;
  double corners[8][3];
  BoxCorners(&box, corners);
  double nearD = PointPlaneDistance(corners[0], &eye), farD = nearD;
  for (const double *c : corners) {
    const double d = PointPlaneDistance(c, &eye);
    if (d < nearD) nearD = d;
    if (d > farD) farD = d;
  }
  // In perspective the part of the range behind the eye is cut off: distances -5 to 20 become 0 to
  // 20, while -9 to -2 become 0 to 0 and the view fails. A parallel view keeps negative distances.
  if (vp->projection == PROJECTION_PERSPECTIVE) {
    if (nearD < 0.0) nearD = 0.0;
    if (farD < 0.0) farD = 0.0;
    if (farD == 0.0) {
      ConsolePrint("no objects, or all objects are behind viewpoint.\n");
      return 0;
    }
  }
  // When the scene is flat across the view, farD equals nearD and the divisor below is just twice
  // the margin.
  farD += DEPTH_RANGE_MARGIN;
  nearD -= DEPTH_RANGE_MARGIN;
  vp->depthOffset = nearD;
  vp->depthScale = depthMax / (farD - nearD);
  return 1;
}

// The unit direction from a to b; 0 when they coincide.
static int32_t UnitFromTo(const double a[3], const double b[3], double out[3]) {
  VecFromTo(a, b, out);
  const double len = sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (len == 0.0) return 0;
  VecScale(out, 1.0 / len);
  return 1;
}

// Each face has four indices, and all four must lie below pointCount because each one may set a
// mark. A flag left at 0 means the face is turned to the viewer.
void CullBackFaces(const Viewport *vp, const double *points, const int32_t *faces,
                   const double *faceNormals, int32_t faceCount, int32_t pointCount,
                   uint8_t *faceFlags, uint8_t *vertexMarks) {
  memset(vertexMarks, 0, (size_t)pointCount);
  memset(faceFlags, 0, (size_t)faceCount);
  const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
  double toViewer[3] = {0, 0, 0};
  if (!persp) UnitFromTo(vp->target, vp->camera, toViewer);
  for (int32_t f = 0; f < faceCount; ++f) {
    const int32_t *idx = faces + 4 * (size_t)f;
    // In perspective the direction differs per face and is taken from the first corner. An eye
    // exactly on that corner gives no direction, so the face counts as degenerate.
    if (persp && !UnitFromTo(points + 3 * (size_t)idx[0], vp->camera, toViewer)) {
      faceFlags[f] = FACE_DEGENERATE;
      continue;
    }
    const double *n = faceNormals + 3 * (size_t)f;
    if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) {
      faceFlags[f] = FACE_DEGENERATE;
      continue;
    }
    // A face seen edge-on, cosine 0, is kept. No mark is cleared again, so a vertex shared with a
    // face turned away stays marked.
    if (VecCosAngle(toViewer, n) >= 0.0) {
      for (int32_t k = 0; k < 4; ++k) vertexMarks[idx[k]] = 1;
    } else {
      faceFlags[f] = FACE_AWAY;
    }
  }
}

// The cast drops the fraction and negative values are kept: with scale 255, cosine 0.5 gives 127
// and -0.5 gives -127. Without normals, each vertex gets the full scale.
void ComputeHeadlightIntensities(const Viewport *vp, int32_t pointCount, const double *vertexNormals,
                                 int32_t *intensities, double scale) {
  double light[3] = {0, 0, 0};
  UnitFromTo(vp->target, vp->camera, light);
  for (int32_t i = 0; i < pointCount; ++i)
    intensities[i] = vertexNormals ? (int32_t)(VecCosAngle(light, vertexNormals + 3 * (size_t)i) * scale)
                                   : (int32_t)scale;
}

// One point: view depth, buffer depth, raster position and clip code.
static void ProjectOnePoint(const Viewport *vp, bool persp, const double *p, int32_t i,
                            int16_t (*screenPoints)[2], double (*screenDoubles)[2], int32_t *depths,
                            double *viewDepths, uint8_t *clipCodes, double depthNear,
                            double depthScale) {
  const double d = PointPlaneDistance(p, &vp->depthRow);
  if (viewDepths) viewDepths[i] = d;
  // Leaving here avoids a divide by a zero or negative depth. The view depth is already stored,
  // but buffer depth and raster position keep whatever the arrays held, so callers must check the
  // clip code.
  if (persp && d < vp->nearClipDepth) {
    clipCodes[i] = CLIP_BEHIND;
    return;
  }
  if (depths) depths[i] = FixedDepthOf(d, depthNear, depthScale);
  const double w = persp ? d : 1.0;
  // With scale 400, row distance 2, depth 4 and centre 320, sx is 400 * 2 / 4 + 320 = 520. In a
  // parallel view w is 1 and depth has no effect.
  const double sx = vp->scale * PointPlaneDistance(p, &vp->xRow) / w + vp->centreX;
  const double sy = vp->scale * g_ScreenYSign * PointPlaneDistance(p, &vp->yRow) / w + vp->centreY;
  if (screenDoubles) {
    screenDoubles[i][0] = sx;
    screenDoubles[i][1] = sy;
  }
  int32_t x, y;
  clipCodes[i] = (uint8_t)ScreenClipCode(sx, sy, vp->width, vp->height, &x, &y);
  screenPoints[i][0] = (int16_t)x;
  screenPoints[i][1] = (int16_t)y;
}

void ProjectMeshVertices(const Viewport *vp, int32_t pointCount, const double *points,
                         int16_t (*screenPoints)[2], double (*screenDoubles)[2], int32_t *depths,
                         double *viewDepths, uint8_t *clipCodes, double depthNear, double depthScale) {
  memset(clipCodes, 0, (size_t)pointCount);
  const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
  for (int32_t i = 0; i < pointCount; ++i)
    ProjectOnePoint(vp, persp, points + 3 * (size_t)i, i, screenPoints, screenDoubles, depths,
                    viewDepths, clipCodes, depthNear, depthScale);
}

void ProjectMarkedMeshVertices(const Viewport *vp, int32_t pointCount, const double *points,
                               int16_t (*screenPoints)[2], double (*screenDoubles)[2],
                               int32_t *depths, double *viewDepths, uint8_t *clipCodes,
                               double depthNear, double depthScale, const uint8_t *marks) {
  memset(clipCodes, 0, (size_t)pointCount);
  const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
  for (int32_t i = 0; i < pointCount; ++i)
    if (marks[i])
      ProjectOnePoint(vp, persp, points + 3 * (size_t)i, i, screenPoints, screenDoubles, depths,
                      viewDepths, clipCodes, depthNear, depthScale);
}
