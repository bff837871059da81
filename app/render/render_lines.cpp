// render_lines.cpp: black one-pixel lines of the full render, drawn into
// the band with the depth test and pulled toward the viewer by
// ShadowOffset: the Bezier pieces of kernel objects' curves and the
// triangle edges of render meshes, and the three toggles that ask for them.
#include <math.h>
#include <stdlib.h>

#include "display/ag_object.h"
#include "display/bezier_screen.h"
#include "display/geom_util.h"
#include "display/view.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render/segment_clip.h"
#include "render_internal.h"
#include "shell/console.h"

// Draws black depth-tested lines into the band that g_FullRender holds. RenderMeshEdges and
// RenderModelCurves first record the view, depth scale and band rows in s_Line, which every later
// step reads. Mesh edges are clipped and projected by RenderEdgeSegment, while curves arrive from
// the tessellator already in screen pixels; both end in RenderLine, which steps along the longer
// axis and hands each pixel to LinePoint. The three commands only flip their flags, which the
// drawing functions here do not test.
int32_t RenderCurvesOn, RenderEdgesOn, RenderAGEdgesOn;

// The band the lines go to.
struct LineState {
  const Viewport *vp;
  DIBHeader *band;
  double depthNear, depthScale;
  // Both rows are inclusive, and ystart is row 0 of the band's depth and colour rows.
  int32_t ystart, yend;
};
static LineState s_Line;
// Curve pieces are tessellated to this many pixels.
constexpr double CURVE_TOLERANCE_PIXELS = 0.5;

// The state stays set after the caller returns, so RenderLine or RenderEdgeSegment called alone
// draws with the last view and band; before the first call vp is null and both return at once.
static void SetLineState(const Viewport *vp, DIBHeader *band, double depthNear, double depthScale,
                         int32_t ystart, int32_t yend) {
  s_Line = {vp, band, depthNear, depthScale, ystart, yend};
}

// One point of a line: depth-tested, pulled forward by ShadowOffset.
static void LinePoint(int32_t x, int32_t y, double z, const char *message) {
  // A line that crosses several bands is walked in full for each, and each keeps only its own
  // rows. With ystart 64 and yend 127, y = 64 goes to row 0 and y = 128 is dropped.
  if (y < s_Line.ystart || y > s_Line.yend) return;
  const FullRenderState &r = g_FullRender;
  // RenderLine does not clip in x, so this test keeps the writes inside the row: x = -1 would
  // otherwise land on the last pixel of the row before.
  if (x < 0 || x >= r.internalWidth) {
    ConsolePrint(message, x);
    return;
  }
  const int32_t row = y - s_Line.ystart;
  uint16_t *d = r.depthBand + (size_t)row * r.internalWidth + x;
  // The offset lets a line win over the surface it lies on. With near 1, scale 10 and offset 0.25,
  // a line at z = 5 gets trunc(37.5) = 37 against the surface's 40.
  const uint16_t b = (uint16_t)DepthStepsOf(z - ShadowOffset, s_Line.depthNear, s_Line.depthScale);
  // Equal depth loses, so the first of two equal points stays. An untouched pixel holds 65535 and
  // loses to any line, whose depth is at most 32767.
  if (!(b < *d)) return;
  *d = b;
  uint8_t *p = r.bandRows[row] + 3 * (size_t)x;
  p[0] = p[1] = p[2] = 0;
}

void RenderLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double z0, double z1) {
  if (!s_Line.vp || !g_FullRender.depthBand) return;
  // The ends are put in order of rising y, depths along with them, because the band test below and
  // the steep loop both take y0 as the smaller row.
  if (y0 > y1) {
    int32_t t = y0;
    y0 = y1, y1 = t;
    t = x0, x0 = x1, x1 = t;
    const double tz = z0;
    z0 = z1, z1 = tz;
  }
  if (y1 < s_Line.ystart || y0 > s_Line.yend) return;
  const int32_t dx = x1 - x0, dy = y1 - y0;
  // A line whose ends round to the same pixel draws nothing, not even that pixel.
  if (dx == 0 && dy == 0) return;
  const bool persp = s_Line.vp->projection == PROJECTION_PERSPECTIVE;
  const int32_t n = abs(dy) <= abs(dx) ? abs(dx) : abs(dy);
  const double rn = SafeReciprocal(n);
  // In perspective the reciprocal of depth, not depth, is linear across the screen. Halfway
  // between depths 2 and 6 the mean of 1/2 and 1/6 is 1/3, so the depth is 3 and not 4.
  const double w0 = SafeReciprocal(z0), w1 = SafeReciprocal(z1);
  const auto depthAt = [&](int32_t i) {
    return persp ? SafeReciprocal(w0 + (w1 - w0) * i * rn) : z0 + (z1 - z0) * i * rn;
  };
  // Stepping along the longer axis leaves no gaps: from (0, 0) to (6, 2) there are seven points,
  // and i = 2 gives y = 0.67, rounded to 1.
  if (abs(dy) <= abs(dx)) {
    const int32_t sx = dx < 0 ? -1 : 1;
    for (int32_t i = 0; i <= n; ++i)
      LinePoint(x0 + i * sx, RoundToInt(y0 + i * dy * rn), depthAt(i), "Error - x is out of bounds in RenderLine2 x = %d\n");
  } else {
    for (int32_t y = y0; y <= y1; ++y)
      LinePoint(RoundToInt(x0 + (y - y0) * dx * rn), y, depthAt(y - y0), "Error - x is out of bounds in RenderLine1 x = %d\n");
  }
}

void RenderEdgeSegment(const double P0[3], const double P1[3]) {
  const Viewport *vp = s_Line.vp;
  if (!vp) return;
  double seg[2][3] = {{P0[0], P0[1], P0[2]}, {P1[0], P1[1], P1[2]}};
  const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
  // The near-plane clip must come before projection, where the division by depth fails for points
  // at or behind the eye. It shortens seg in place, so the depths below belong to the clipped
  // ends.
  if (persp && !ClipSegmentToPlane(seg, &vp->nearPlane)) return;
  double s0[2], s1[2];
  if (!WorldToScreen(seg[0], s0, vp) || !WorldToScreen(seg[1], s1, vp)) return;
  const double z0 = PointPlaneDistance(seg[0], &vp->depthRow), z1 = PointPlaneDistance(seg[1], &vp->depthRow);
  const double s[4] = {s0[0], s0[1], s1[0], s1[1]};
  double t0, t1;
  const FullRenderState &r = g_FullRender;
  // The rectangle is the whole picture, not the band; LinePoint sorts out the rows. t0 and t1 are
  // fractions of the segment as measured on the screen.
  if (!ClipSegment2dToRect(s, 0, 0, r.internalWidth - 1, r.internalHeight - 1, &t0, &t1)) return;
  if (t0 == 0.0 && t1 == 1.0) {
    RenderLine(RoundToInt(s0[0]), RoundToInt(s0[1]), RoundToInt(s1[0]), RoundToInt(s1[1]), z0, z1);
    return;
  }
  // Since t runs along the screen, perspective again needs reciprocals: for depths 2 and 6 at t =
  // 0.25, 1/2 - 0.25 x 1/3 = 5/12, a depth of 2.4.
  const auto depthAt = [&](double t) {
    return persp ? SafeReciprocal(SafeReciprocal(z0) + t * (SafeReciprocal(z1) - SafeReciprocal(z0)))
                 : z0 + t * (z1 - z0);
  };
  RenderLine(RoundToInt(s[0] + t0 * (s[2] - s[0])), RoundToInt(s[1] + t0 * (s[3] - s[1])),
             RoundToInt(s[0] + t1 * (s[2] - s[0])), RoundToInt(s[1] + t1 * (s[3] - s[1])), depthAt(t0),
             depthAt(t1));
}

void RenderMeshEdges(const Viewport *vp, DIBHeader *band, double depthNear, double depthScale,
                     int32_t ystart, int32_t yend, const RenderObjectRecord *record) {
  SetLineState(vp, band, depthNear, depthScale, ystart, yend);
  const RenderMeshInfo &m = record->mesh;
  for (int32_t f = 0; f < m.faceCount; ++f) {
    // Each face takes four indices, of which the first three are its triangle; face 2 starts at
    // index 8. An edge shared by two triangles is visited once for each.
    const int32_t *i = m.faces + 4 * (size_t)f;
    const double *a = m.points + 3 * (size_t)i[0], *b = m.points + 3 * (size_t)i[1], *c = m.points + 3 * (size_t)i[2];
    RenderEdgeSegment(a, b);
    RenderEdgeSegment(b, c);
    RenderEdgeSegment(c, a);
  }
}

// One tessellated piece of the Bezier in user: drawn with the depths of
// its two ends.
static int RenderCurvePiece(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double t0, double t1, void *user) {
  // Pieces wholly above or below the band are dropped before the two costlier curve evaluations.
  if ((y0 < s_Line.ystart && y1 < s_Line.ystart) || (y0 > s_Line.yend && y1 > s_Line.yend)) return 0;
  const AF_BEZIER *b = (const AF_BEZIER *)user;
  double p0[3], p1[3];
  // The tessellator passes screen pixels and parameters only, so the depths are found by
  // evaluating the curve again at t0 and t1.
  if (!EvaluateBezier(b, t0, p0) || !EvaluateBezier(b, t1, p1)) return 0;
  RenderLine(x0, y0, x1, y1, PointPlaneDistance(p0, &s_Line.vp->depthRow), PointPlaneDistance(p1, &s_Line.vp->depthRow));
  return 0;
}

// Next sibling first, then the first child, then the node itself; the
// depth of the walk is the tree's, a few levels.
static void RenderHangerCurves(const HangerRecord *h) {
  // Siblings are taken by the loop and only children by recursion, so long sibling lists cost no
  // stack; a null h ends the walk.
  for (; h; h = h->next) {
    RenderHangerCurves(h->child);
    for (int32_t i = 0; i < h->bezlist.count; ++i) {
      const AF_BEZIER *b = &h->bezlist.pieces[i];
      // Pieces that are not rational and three-dimensional, or have no control points, are passed
      // over; order 2 is the least that makes a line.
      if (b->dim == 3 && b->is_rat && b->cv && b->order >= 2)
        TessellateBezier(b->cv, b->order, s_Line.vp, s_Line.vp->rasterTransform, CURVE_TOLERANCE_PIXELS,
                         RenderCurvePiece, (void *)b);
    }
  }
}

void RenderModelCurves(const Viewport *vp, DIBHeader *band, double depthNear, double depthScale,
                       int32_t ystart, int32_t yend) {
  SetLineState(vp, band, depthNear, depthScale, ystart, yend);
  // While the class id is negative nothing is drawn, even if a header carries the same negative
  // number.
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (AgObjectClassId >= 0 && h->classId == AgObjectClassId) RenderHangerCurves(AgTopRecord(h));
}

// The flag must hold 0 or 1 for 1 - flag to swap the two; the message reports the state after the
// change.
static int32_t Toggle(int32_t *flag, const char *format) {
  *flag = 1 - *flag;
  ConsolePrint(format, *flag ? "On" : "Off");
  return 1;
}

int32_t RenderCurvesCommand(void) { return Toggle(&RenderCurvesOn, "Curve Rendering is now %s"); }
int32_t RenderEdgesCommand(void) { return Toggle(&RenderEdgesOn, "Edge Rendering is now %s"); }
int32_t RenderAGEdgesCommand(void) { return Toggle(&RenderAGEdgesOn, "AG Edge Rendering is now %s"); }
