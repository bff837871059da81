// zbuffer_commands.cpp: geometry on the depth of the last quick render:
// ZBufferSketch (curves along the stretches of a stroke over rendered
// pixels), ZBufferPoints (a point at every 10th rendered pixel of a
// rectangle) and ZBufferSrf (a cubic surface through those depth points,
// empty ones at the largest depth found).  Nothing checks that a render
// was done: an unrendered viewport simply has no depth.
#include <float.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "commands/sketch_commands.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/vec_math.h"
#include "display/view.h"
#include "display/viewport.h"
#include "shell/console.h"
#include "shell/list.h"
#include "shell/prompt.h"

// Depth grids sample every this many pixels.
static const int32_t kDepthGridStep = 10;
// Rectangles thinner than this in either direction give nothing.
static const double kDepthRectMin = 2.0;
// The surface's order in each direction with enough samples.
static const int32_t kDepthSurfaceOrder = 4;

int32_t ZBufferRectPoints(int32_t step, Viewport **vp, double (**points)[3], int32_t *nx, int32_t *ny,
                          int32_t fill) {
  PickRectRecord pr;
  InitGetPickRect(&pr);
  SetCommandPrompt("Choose first corner: ");
  pr.flags |= PR_NO_VIEW_NAVIGATION | PR_DROP_UNMATCHED;
  if (GetPickRect(&pr) != PICK_POINT || !pr.viewport) return 0;
  SetCommandPrompt("Choose other corner: ");
  double c1[2] = {pr.screen[0], pr.screen[1]}, c2[2];
  int32_t style = 0;
  if (TrackRubberRect(pr.viewport, c1, c2, &style) != 0) return 0;
  if (c2[0] - c1[0] < kDepthRectMin || c2[1] - c1[1] < kDepthRectMin) return 0;
  if (!ZBufferGridPoints(pr.viewport, c1, c2, step, points, nx, ny, fill)) return 0;
  *vp = pr.viewport;
  return 1;
}

static int32_t IsEmptyDepthPoint(const double p[3]) {
  return p[0] == DBL_MAX || p[1] == DBL_MAX || p[2] == DBL_MAX;
}

int32_t ZBufferPointsCommand(void) {
  Viewport *vp = NULL;
  double (*pts)[3] = NULL;
  int32_t nx = 0, ny = 0;
  if (!ZBufferRectPoints(kDepthGridStep, &vp, &pts, &nx, &ny, 0)) return 0;
  for (int32_t i = 0; i < nx * ny; i++) {
    if (IsEmptyDepthPoint(pts[i])) continue;
    if (ObjectHeader *h = NewPointHeader(pts[i])) {
      CreateHeader(h);
      DrawObjectInViewports(h);
      DrawObjectOverlays(h);
    }
  }
  free(pts);
  FlushAllViewports();
  return 1;
}

AG_SURFACE *DepthGridSurface(const double (*pts)[3], int32_t nx, int32_t ny) {
  // Fewer than 4 samples in a direction lower the order there; a single
  // sample makes no surface.
  if (nx < 2 || ny < 2) return NULL;
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  s.dim = 3;
  s.is_rat = 0;
  s.order[0] = nx < kDepthSurfaceOrder ? nx : kDepthSurfaceOrder;
  s.order[1] = ny < kDepthSurfaceOrder ? ny : kDepthSurfaceOrder;
  s.cv_count[0] = nx;
  s.cv_count[1] = ny;
  AllocNurbsSurface(&s);
  if (!s.cv || !s.knot[0] || !s.knot[1]) {
    FreeNurbsSurface(&s);
    return NULL;
  }
  for (int32_t i = 0; i < nx; i++)
    for (int32_t j = 0; j < ny; j++)
      memcpy(s.cv + ((size_t)i * ny + j) * 3, pts[(size_t)j * nx + i], 3 * sizeof(double));
  MakeClampedUniformKnots(s.knot[0], s.order[0], nx);
  MakeClampedUniformKnots(s.knot[1], s.order[1], ny);
  AG_SURFACE *out = NULL;
  if (AF_ConvertNurbSrfToAG_SURFACE(&s, &out) != 0) out = NULL;
  FreeNurbsSurface(&s);
  return out;
}

int32_t ZBufferSrfCommand(void) {
  Viewport *vp = NULL;
  double (*pts)[3] = NULL;
  int32_t nx = 0, ny = 0;
  if (!ZBufferRectPoints(kDepthGridStep, &vp, &pts, &nx, &ny, 1)) return 0;
  for (int32_t i = 0; i < nx * ny; i++)
    if (IsEmptyDepthPoint(pts[i])) {
      free(pts);
      return 0;
    }
  AG_SURFACE *srf = DepthGridSurface(pts, nx, ny);
  free(pts);
  if (!srf) return 0;
  AddAgObject(srf);
  FlushAllViewports();
  return 1;
}

int32_t ZBufferSketchCommand(void) {
  ConsolePrint("Click and hold down the left mouse button to sketch a curve. Do a qrender first.\n");
  List samples;
  Viewport *vp = NULL;
  if (!CollectSketchSamples(&samples, SKETCH_SAMPLE_SPACING, &vp)) return 0;
  const int32_t n = samples.count;
  double (*pts)[3] = (double (*)[3])malloc(sizeof(double) * 3 * (size_t)n);
  int32_t *hit = (int32_t *)calloc((size_t)n, sizeof(int32_t));
  for (int32_t i = 0; pts && hit && i < n; i++) {
    double q[2];
    memcpy(q, ListItem(&samples, i), sizeof q);
    FlipScreenPointY(vp, q);
    hit[i] = ZBufferPickPoint(vp, RoundToInt(q[0]), RoundToInt(q[1]), pts[i]);
  }
  ListFree(&samples);
  for (int32_t i = 0; pts && hit && i < n;) {
    if (!hit[i] || i == n - 1) {
      i++;
      continue;
    }
    int32_t j = i;
    while (j + 1 < n && hit[j + 1]) j++;
    const int32_t m = j - i + 1;
    if (m >= 3) {
      AG_SPLINE *bs = FitSketchPoints(&pts[i][0], m, 3, SketchFitTolerance(&pts[i][0], m, 3), 0);
      if (bs) AddAgObject(bs);
    }
    i = j + 1;
  }
  free(pts);
  free(hit);
  FlushAllViewports();
  return 1;
}
