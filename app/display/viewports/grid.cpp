// grid.cpp: building, projecting and drawing a viewport's construction-plane
// grid, and snapping points to it.  The plane itself is set by the view
// commands; this file only follows it.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/grid.h"
#include "display/view.h"
#include "shell/console.h"

// Holds a grid as world-space segment arrays, each paired with a screen array of the same length.
// BuildGrid allocates and fills the world side from the viewport's plane and settings, ProjectGrid
// clips it into the screen side and records how many segments survived, and drawing reads just
// those results. A changed plane or setting therefore needs a rebuild, and a changed view needs a
// new projection before the next draw. Snapping uses none of the arrays: it works directly from
// the plane and snapSize.
uint8_t g_GridColorIndex;
uint8_t g_ThickGridColorIndex;
uint8_t g_GridXAxisColorIndex;
uint8_t g_GridYAxisColorIndex;

// Clearing the pointers and counts makes a second call harmless and leaves an empty grid for
// ProjectGrid and the drawing code. On entry the pointers must be NULL or heap blocks, because
// BuildGrid calls this before it allocates anything.
void FreeGrid(Viewport *vp) {
  free(vp->thinLines);
  free(vp->thinScreen);
  free(vp->thickLines);
  free(vp->thickScreen);
  vp->thinLines = vp->thickLines = NULL;
  vp->thinScreen = vp->thickScreen = NULL;
  vp->thinCount = vp->thickCount = vp->thinVisible = vp->thickVisible = 0;
}

// Testing k first avoids a division by zero and makes 0 mean no thick lines. The remainder is also
// 0 for negative multiples, so k = 5 marks -10, -5, 0, 5 and 10 alike.
static bool IsThick(int32_t i, int32_t k) { return k != 0 && i % k == 0; }

// The settings a grid can be built from (counted in 64 bits below).
static bool GridSettingsDrawable(const Viewport *vp) {
  return vp->gridSections >= 0 && vp->gridSections <= GRID_SECTIONS_MAX && vp->gridThickEvery >= 0 &&
         vp->gridThickEvery <= GRID_THICK_EVERY_MAX && isfinite(vp->gridSpacing) &&
         fabs(vp->gridSpacing) <= GRID_SPACING_MAX;
}

// Returns 1 on success. On either failure it returns 0 with the old grid already freed, so callers
// can't fall back on the previous lines.
int32_t BuildGrid(Viewport *vp) {
  const PlaneFrame &f = vp->cplane;
  VecCross(f.xaxis, f.yaxis, vp->cplaneNormal);
  FreeGrid(vp);
  if (!GridSettingsDrawable(vp)) {
    ConsolePrint("Error allocating grid memory\n");
    return 0;
  }
  const int32_t n = vp->gridSections, k = vp->gridThickEvery;
  const double s = vp->gridSpacing;
  int64_t thick = 0;
  // Every thick index stands for two lines, one in each direction. With n = 10 and k = 5 the five
  // marked indices give thick = 10, leaving thin = 2 * 21 - 10 = 32.
  for (int32_t i = -n; i <= n; ++i) thick += IsThick(i, k) ? 2 : 0;
  const int64_t thin = 2 * (2 * (int64_t)n + 1) - thick;
  // Either count may be 0 (thick when the frequency is 0).
  double(*thinLines)[2][3] = (double(*)[2][3])malloc(sizeof *thinLines * (size_t)(thin ? thin : 1));
  // Asking for at least one element avoids malloc(0), which may return NULL and would then be
  // taken for a failure below.
  ScreenSegment *thinScreen = (ScreenSegment *)malloc(sizeof *thinScreen * (size_t)(thin ? thin : 1));
  double(*thickLines)[2][3] = (double(*)[2][3])malloc(sizeof *thickLines * (size_t)(thick ? thick : 1));
  ScreenSegment *thickScreen = (ScreenSegment *)malloc(sizeof *thickScreen * (size_t)(thick ? thick : 1));
  // The four blocks stay in locals until all have succeeded, so the viewport never holds a partly
  // allocated grid.
  if (!thinLines || !thinScreen || !thickLines || !thickScreen) {
    free(thinLines);
    free(thinScreen);
    free(thickLines);
    free(thickScreen);
    ConsolePrint("Error allocating grid memory\n");
    return 0;
  }
  vp->thinLines = thinLines;
  vp->thinScreen = thinScreen;
  vp->thickLines = thickLines;
  vp->thickScreen = thickScreen;
  // Lines parallel to Y, then lines parallel to X.
  const double *across[2] = {f.xaxis, f.yaxis}, *along[2] = {f.yaxis, f.xaxis};
  for (int32_t d = 0; d < 2; ++d)
    for (int32_t i = -n; i <= n; ++i) {
      // The counts zeroed by FreeGrid serve as write positions. They end at exactly thin and thick
      // because IsThick decides here as it did in the counting loop.
      double(*seg)[3] = IsThick(i, k) ? vp->thickLines[vp->thickCount++] : vp->thinLines[vp->thinCount++];
      // With n = 10 and s = 0.5, line i = 3 lies 1.5 from the origin and runs from -5 to 5.
      PointAddScaled2(f.origin, across[d], i * s, along[d], -n * s, seg[0]);
      PointAddScaled2(f.origin, across[d], i * s, along[d], n * s, seg[1]);
    }
  // The axis lines start at the origin and cover just the positive half of the grid.
  memcpy(vp->xAxisLine[0], f.origin, sizeof vp->xAxisLine[0]);
  PointAddScaled(f.origin, f.xaxis, n * s, vp->xAxisLine[1]);
  memcpy(vp->yAxisLine[0], f.origin, sizeof vp->yAxisLine[0]);
  PointAddScaled(f.origin, f.yaxis, n * s, vp->yAxisLine[1]);
  return 1;
}

void ProjectGrid(Viewport *vp) {
  // Zeroing first means that a hidden or unbuilt grid leaves nothing to draw from an earlier
  // projection.
  vp->thinVisible = vp->thickVisible = 0;
  if (vp->showGrid) {
    if (vp->thinLines)
      ProjectSegmentsToScreen(vp, vp->thinLines, vp->thinCount, vp->thinScreen, &vp->thinVisible);
    if (vp->thickLines)
      ProjectSegmentsToScreen(vp, vp->thickLines, vp->thickCount, vp->thickScreen,
                              &vp->thickVisible);
  }
  vp->xAxisVisible = vp->yAxisVisible = 0;
  if (vp->showAxes) {
    ProjectSegmentsToScreen(vp, &vp->xAxisLine, 1, &vp->xAxisScreen, &vp->xAxisVisible);
    ProjectSegmentsToScreen(vp, &vp->yAxisLine, 1, &vp->yAxisScreen, &vp->yAxisVisible);
  }
}

// The grid with one thin-line and one thick-line writer: the whole frame
// or a rectangle of it.
template <typename Thin, typename Thick>
static void DrawGridWith(Viewport *vp, Thin thinLine, Thick thickLine) {
  SetRasterTarget(vp);
  if (vp->showGrid) {
    SetRasterColor(g_GridColorIndex);
    for (int32_t i = 0; i < vp->thinVisible; ++i) thinLine(&vp->thinScreen[i]);
    SetRasterColor(g_ThickGridColorIndex);
    for (int32_t i = 0; i < vp->thickVisible; ++i) thickLine(&vp->thickScreen[i]);
  }
  // The axes come last so that they overwrite the grid lines they coincide with.
  if (vp->showAxes) {
    SetRasterColor(g_GridXAxisColorIndex);
    if (vp->xAxisVisible) thickLine(&vp->xAxisScreen);
    SetRasterColor(g_GridYAxisColorIndex);
    if (vp->yAxisVisible) thickLine(&vp->yAxisScreen);
  }
}

void DrawGrid(Viewport *vp) { DrawGridWith(vp, RasterLine, RasterLineThick); }

void DrawGridInRect(Viewport *vp, const IntRect *rect) {
  DrawGridWith(
      vp, [rect](const ScreenSegment *s) { RasterLineInRect(s, rect); },
      [rect](const ScreenSegment *s) { RasterLineThickInRect(s, rect); });
}

// Splits p into two in-plane coordinates and a height, snaps the ones whose flag is nonzero, and
// rebuilds p in place from all three.
void SnapPointToGrid(const Viewport *vp, double p[3], int32_t snapX, int32_t snapY,
                     int32_t snapZ) {
  const PlaneFrame &f = vp->cplane;
  double n[3];
  VecCross(f.xaxis, f.yaxis, n);
  // Unit length is needed so that w is a true distance and n can carry it back in the rebuild.
  VecUnitize(n);
  double u = FrameXPlaneDistance(p, &f), v = FrameYPlaneDistance(p, &f);
  double w = PointNormalPlaneDistance(p, f.origin, n);
  if (snapX) u = SnapToStep(vp->snapSize, u);
  if (snapY) v = SnapToStep(vp->snapSize, v);
  if (snapZ) w = SnapToStep(vp->snapSize, w);
  PointAddScaled3(f.origin, f.xaxis, u, f.yaxis, v, n, w, p);
}

void SnapPointToGridAll(const Viewport *vp, double p[3]) { SnapPointToGrid(vp, p, 1, 1, 1); }

// Slides p along the line from base, so its direction from base survives, to where that line meets
// the grid row or column through p's snapped position. For base (0,0), p (3.2,1.6) and snapped
// position (3,2), the crossings are (4,2) and (3,1.5); the second is nearer to p and wins.
void SnapOrthoPointToGrid(const Viewport *vp, const double base[3], double p[3]) {
  const PlaneFrame &f = vp->cplane;
  const double bx = FrameXPlaneDistance(base, &f), by = FrameYPlaneDistance(base, &f);
  const double px = FrameXPlaneDistance(p, &f), py = FrameYPlaneDistance(p, &f);
  const double h = FramePlaneDistance(p, &f);
  const double gx = SnapToStep(vp->snapSize, px), gy = SnapToStep(vp->snapSize, py);
  const double line[4] = {bx, by, px, py};
  // The + 1 merely gives each line a second point and so a direction; it is unrelated to the snap
  // size.
  const double alongX[4] = {gx, gy, gx + 1, gy}, alongY[4] = {gx, gy, gx, gy + 1};
  double cx[2], cy[2];
  const int32_t hx = Line2dIntersection(line, alongX, cx);
  const int32_t hy = Line2dIntersection(line, alongY, cy);
  // With no crossing at all, p keeps its value.
  if (!hx && !hy) return;
  const double here[2] = {px, py};
  const double *c = !hy ? cx : !hx ? cy
                    : Point2dDistanceSquared(cx, here) < Point2dDistanceSquared(cy, here) ? cx
                                                                                          : cy;
  double n[3];
  FrameNormal(&f, n);
  // The height h is added back unsnapped, so the point moves only parallel to the plane.
  PointAddScaled3(f.origin, f.xaxis, c[0], f.yaxis, c[1], n, h, p);
}
