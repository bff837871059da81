// poly_clip.cpp: the quick renderer's clipping of faces that cross the
// near plane or a screen edge: the near cut in 3-D, the Sutherland-Hodgman
// passes in screen space, and the console reports of a failed clip.
#include <math.h>
#include <string.h>

#include "display/vec_math.h"
#include "display/geom_util.h"
#include "display/view.h"
#include "render/scan_fill.h"
#include "render_internal.h"
#include "shell/console.h"

// Cuts faces that reach past the near plane or a screen side and hands what is left to the scan
// filler. A triangle with corners behind the near plane is first cut in 3-D into a polygon of
// three or four corners, then goes through up to four screen passes, one for each side. The
// viewport is taken from ScanFillTarget, so that target must be set before a clip. The near cut
// works from world points and the side passes from the unrounded screen positions, so corners must
// arrive with both filled in. A face whose clip fails is dropped after a console message.
int32_t ZClipPolygon(const ScanVertex *a, const ScanVertex *b, ScanVertex *out, double depthNear,
                     double depthScale) {
  const Viewport *vp = ScanFillTarget();
  if (!vp) return 0;
  const double pa[3] = {a->wx, a->wy, a->wz}, pb[3] = {b->wx, b->wy, b->wz};
  LineRecord line;
  LineFromPoints(pa, pb, &line);
  double t = 0.0;
  if (!GetIntersectLinePlaneParam(&vp->nearPlane, &line, &t)) {
    ConsolePrint("GetIntersectLinePlaneParam failure!\n");
    return 0;
  }
  // t is the fraction of the way from a to b; the clamp keeps the new point on the edge when
  // rounding puts t just outside 0..1.
  t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
  double p[3];
  PointAddScaled(pa, line.direction, t, p);
  // d divides both projections below, so the new point is measured again and refused when it is
  // nearer than nearClipDepth.
  const double d = PointPlaneDistance(p, &vp->depthRow);
  if (d < vp->nearClipDepth) {
    ConsolePrint("Error - didn't clip in z properly!\n");
    return 0;
  }
  memset(out, 0, sizeof *out);
  out->wx = p[0], out->wy = p[1], out->wz = p[2];
  out->sx = vp->scale * PointPlaneDistance(p, &vp->xRow) / d + vp->centreX;
  out->sy = vp->scale * g_ScreenYSign * PointPlaneDistance(p, &vp->yRow) / d + vp->centreY;
  out->clipCode = ScreenClipCode(out->sx, out->sy, vp->width, vp->height, &out->x, &out->y);
  out->colour = (int32_t)(a->colour + t * ((double)b->colour - a->colour));
  // Depth comes from the new point's own distance, not from a blend as in CalcClipInt, because one
  // end of the edge lies behind the near plane.
  out->depth = FixedDepthOf(d, depthNear, depthScale);
  return 1;
}

// Finds where the edge p -> q meets one side and blends position, colour and depth by the same t.
// With w = 640, p at x 600 and q at x 700, CLIP_RIGHT gives t = (639 - 600) / 100 = 0.39 and a new
// x of 639. The world point stays that of p, as the side passes don't read it.
void CalcClipInt(const ScanVertex *p, const ScanVertex *q, int32_t side, ScanVertex *out) {
  const Viewport *vp = ScanFillTarget();
  const int32_t w = vp ? vp->width : 0, h = vp ? vp->height : 0;
  const double dx = q->sx - p->sx, dy = q->sy - p->sy;
  double t = 0.0;
  switch (side) {
    case CLIP_LEFT: t = (0.0 - p->sx) / dx; break;
    case CLIP_RIGHT: t = (w - 1 - p->sx) / dx; break;
    case CLIP_BELOW: t = (0.0 - p->sy) / dy; break;
    default: t = (h - 1 - p->sy) / dy; break;
  }
  // A zero difference (the two codes came from integers and doubles)
  // gives no parameter: the start point is kept.
  if (!(t >= 0.0)) t = 0.0;
  // The test above also catches the NaN of 0 / 0, which fails every comparison; here plus infinity
  // becomes 1, so t ends as a finite weight.
  if (t > 1.0) t = 1.0;
  *out = *p;
  out->sx = p->sx + t * dx;
  out->sy = p->sy + t * dy;
  out->clipCode = ScreenClipCode(out->sx, out->sy, w, h, &out->x, &out->y);
  // A corner still outside is reported but kept; the last loop of SutherlandHodgmanClip decides
  // whether the face fails.
  if (out->clipCode & side)
    ConsolePrint("CalcClipInt screwup! side = %d x = %d y = %d\n", side, out->x, out->y);
  // The difference is taken in double because two int32_t values can differ by more than an
  // int32_t holds.
  out->colour = (int32_t)(p->colour + t * ((double)q->colour - p->colour));
  out->depth = (int32_t)(p->depth + t * ((double)q->depth - p->depth));
}

// One Sutherland-Hodgman pass against one side.  Returns 0 when the
// result would pass SCAN_CLIP_MAX_VERTICES.
static int32_t ClipAgainstSide(const ScanVertex *v, int32_t n, int32_t side, ScanVertex *out,
                               int32_t *outCount) {
  int32_t m = 0;
  bool room = true;
  auto push = [&](const ScanVertex &s) {
    // A full list stops the writing but not the loop, so m never passes the limit and the caller
    // learns of it from the return value.
    if (m >= SCAN_CLIP_MAX_VERTICES) room = false;
    else out[m++] = s;
  };
  ScanVertex cut;
  // The loop emits only the end of each edge, so the first corner has to be placed here.
  if (!(v[0].clipCode & side)) push(v[0]);
  for (int32_t i = 1; i < n; ++i) {
    const bool prevIn = !(v[i - 1].clipCode & side), curIn = !(v[i].clipCode & side);
    if (prevIn && curIn) {
      push(v[i]);
    } else if (prevIn) {
      CalcClipInt(&v[i - 1], &v[i], side, &cut);
      push(cut);
    } else if (curIn) {
      CalcClipInt(&v[i - 1], &v[i], side, &cut);
      push(cut);
      push(v[i]);
    }
  }
  // Closing edge, last corner to first. Only a crossing is added, since v[0] is already in the
  // list. A triangle in, in, out thus gives v0, v1, a cut and this second cut.
  if ((v[0].clipCode ^ v[n - 1].clipCode) & side) {
    CalcClipInt(&v[n - 1], &v[0], side, &cut);
    push(cut);
  }
  *outCount = m;
  return room;
}

int32_t SutherlandHodgmanClip(const ScanVertex *in, int32_t count, ScanVertex *out,
                              int32_t *outCount) {
  *outCount = 0;
  if (count <= 0) return 1;
  if (count > SCAN_CLIP_MAX_VERTICES) return 0;
  static const int32_t kSides[4] = {CLIP_LEFT, CLIP_RIGHT, CLIP_BELOW, CLIP_ABOVE};
  ScanVertex lists[2][SCAN_CLIP_MAX_VERTICES];
  const ScanVertex *src = in;
  int32_t n = count;
  for (int32_t s = 0; s < 4; ++s) {
    // ClipAgainstSide reads v[0] untested, so an empty list must stop here; a polygon clipped away
    // entirely counts as success with no corners.
    if (n == 0) return 1;
    // The two lists take turns, so a pass never writes the list it reads: passes 0 and 2 fill
    // lists[0], passes 1 and 3 fill lists[1].
    ScanVertex *dst = lists[s & 1];
    int32_t m = 0;
    if (!ClipAgainstSide(src, n, kSides[s], dst, &m)) return 0;
    src = dst;
    n = m;
  }
  memcpy(out, src, sizeof *out * (size_t)n);
  *outCount = n;
  // The count is already stored, so on failure the caller can still print the corners that came
  // out.
  for (int32_t i = 0; i < n; ++i)
    if (out[i].clipCode) return 0;
  return 1;
}

// The report of a failed screen clip: the corners given and the corners
// that came out (zclipped < 0: the polygon was not cut at the near plane).
static void ReportClipFailure(const ScanVertex *in, int32_t n, const ScanVertex *out, int32_t m,
                              int32_t zclipped) {
  const bool z = zclipped >= 0;
  if (z) ConsolePrint("SutherlandHodgmanClip failure after zclip! numzclipped = %d\n", zclipped);
  else ConsolePrint("SutherlandHodgmanClip failure!\n");
  for (int32_t i = 0; i < n; ++i)
    ConsolePrint(z ? "Orig pt %d: clip %d x %d y %d " : "Orig pt %d: clip %d x %d y %d", i,
                 in[i].clipCode, in[i].x, in[i].y);
  ConsolePrint("\n");
  for (int32_t i = 0; i < m; ++i)
    ConsolePrint(z ? "New pt  %d: clip %d x %d y %d " : "New  pt %d: clip %d x %d y %d", i,
                 out[i].clipCode, out[i].x, out[i].y);
  ConsolePrint("\n");
}

// Screen clip and fill of a polygon that lies in front of the eye.
static void ClipAndFill(const ScanVertex *v, int32_t n, int32_t zclipped, int32_t minCorners) {
  ScanVertex out[SCAN_CLIP_MAX_VERTICES];
  int32_t m = 0;
  if (!SutherlandHodgmanClip(v, n, out, &m)) {
    ReportClipFailure(v, n, out, m, zclipped);
    return;
  }
  if (m >= minCorners) ScanFillPolygon(out, m);
}

void FillClippedTriangle(const ScanVertex *a, const ScanVertex *b, const ScanVertex *c,
                         int32_t flag, double depthNear, double depthScale) {
  (void)flag;
  const ScanVertex *v[3] = {a, b, c};
  int32_t behind = 0;
  for (const ScanVertex *p : v) behind += (p->clipCode & CLIP_BEHIND) != 0;
  if (behind == 0) {
    const ScanVertex tri[3] = {*a, *b, *c};
    ClipAndFill(tri, 3, -1, 3);
    return;
  }
  if (behind == 3) return;
  ScanVertex poly[4];
  int32_t n = 0;
  // One corner in front: it stays, and the cuts on its two edges complete a smaller triangle.
  if (behind == 2) {
    int32_t k = 0;
    while (v[k]->clipCode & CLIP_BEHIND) ++k;
    poly[0] = *v[k];
    if (!ZClipPolygon(v[k], v[(k + 1) % 3], &poly[1], depthNear, depthScale) ||
        !ZClipPolygon(v[k], v[(k + 2) % 3], &poly[2], depthNear, depthScale))
      return;
    n = 3;
  } else {
    // One corner behind leaves a quad, listed in order round its outline. For k = 1 that is the
    // cut on 1-2, corner 2, corner 0 and the cut on 0-1; another order would make the outline
    // cross itself.
    int32_t k = 0;
    while (!(v[k]->clipCode & CLIP_BEHIND)) ++k;
    if (!ZClipPolygon(v[k], v[(k + 1) % 3], &poly[0], depthNear, depthScale)) return;
    poly[1] = *v[(k + 1) % 3];
    poly[2] = *v[(k + 2) % 3];
    if (!ZClipPolygon(v[(k + 2) % 3], v[k], &poly[3], depthNear, depthScale)) return;
    n = 4;
  }
  ClipAndFill(poly, n, behind, 3);
}

// There is no near cut here, so all four corners must lie in front of the eye; DrawQuickFace
// splits a quad with a corner behind into triangles instead.
void ClipAndFillPolygon2d(const ScanVertex *a, const ScanVertex *b, const ScanVertex *c,
                          const ScanVertex *d, int32_t flag, double depthNear, double depthScale) {
  (void)flag, (void)depthNear, (void)depthScale;
  const ScanVertex quad[4] = {*a, *b, *c, *d};
  ClipAndFill(quad, 4, -1, 3);
}
