// render_triangle.cpp: the full render's triangles: the cut at the near
// plane, Sutherland-Hodgman clipping to the picture in screen space, and
// the scan conversion into the band with perspective-correct depth and
// texture coordinates, the depth test and the shader (or the transparency
// store).  Shadow depth maps are filled by the same walk.
#include <emmintrin.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/view.h"
#include "render/full_render.h"
#include "render/scan_fill.h"
#include "render_internal.h"
#include "shell/console.h"

namespace {

// Where a triangle goes: the view it was projected with, the size it is
// clipped to, the rows it may fill, and whether it fills a shadow map.
struct TriangleTarget {
  const Viewport *vp;
  int32_t width, height;
  int32_t ystart, yend;
  bool shadow;
  // The current object's span setup when made already; null: each
  // polygon makes its own.
  const PixelSpanSetup *setup;
};

TriangleTarget RenderTarget(const PixelSpanSetup *setup = NULL) {
  const FullRenderState &r = g_FullRender;
  return {r.vp, r.internalWidth, r.internalHeight, r.ystart, r.yend, false, setup};
}

bool Perspective(const TriangleTarget &t) { return t.vp->projection == PROJECTION_PERSPECTIVE; }

int32_t CodeOf(double sx, double sy, const TriangleTarget &t) {
  return (sx < 0 ? CLIP_LEFT : 0) | (sx > t.width - 1 ? CLIP_RIGHT : 0) | (sy < 0 ? CLIP_BELOW : 0) |
         (sy > t.height - 1 ? CLIP_ABOVE : 0);
}

int32_t NearCut(const TriangleTarget &t, const RenderVertex *a, const RenderVertex *b, RenderVertex *out) {
  const Viewport *vp = t.vp;
  LineRecord line;
  LineFromPoints(a->world, b->world, &line);
  double s = 0.0;
  if (!GetIntersectLinePlaneParam(&vp->nearPlane, &line, &s)) return 0;
  s = s < 0.0 ? 0.0 : s > 1.0 ? 1.0 : s;
  double P[3];
  PointAddScaled(a->world, line.direction, s, P);
  const double d = PointPlaneDistance(P, &vp->depthRow);
  if (!(d >= vp->nearClipDepth)) return 0;
  memset(out, 0, sizeof *out);
  memcpy(out->world, P, sizeof P);
  out->sx = vp->scale * PointPlaneDistance(P, &vp->xRow) / d + vp->centreX;
  out->sy = vp->scale * g_ScreenYSign * PointPlaneDistance(P, &vp->yRow) / d + vp->centreY;
  out->x = RoundToInt(out->sx);
  out->y = RoundToInt(out->sy);
  out->clipCode = CodeOf(out->sx, out->sy, t);
  out->depth = d;
  for (int k = 0; k < 3; ++k) out->normal[k] = a->normal[k] + s * (b->normal[k] - a->normal[k]);
  VecUnitizeOrZero(out->normal);
  out->u = a->u + s * (b->u - a->u);
  out->v = a->v + s * (b->v - a->v);
  return 1;
}

int32_t ScreenCut(const TriangleTarget &t, const RenderVertex *p, const RenderVertex *q, int32_t side,
                  RenderVertex *out) {
  const double dx = q->sx - p->sx, dy = q->sy - p->sy;
  double s;
  switch (side) {
    case CLIP_LEFT: s = (0.0 - p->sx) / dx; break;
    case CLIP_RIGHT: s = (t.width - 1 - p->sx) / dx; break;
    case CLIP_BELOW: s = (0.0 - p->sy) / dy; break;
    default: s = (t.height - 1 - p->sy) / dy; break;
  }
  if (!(s >= 0.0)) s = 0.0;
  if (s > 1.0) s = 1.0;
  memset(out, 0, sizeof *out);
  out->sx = p->sx + s * dx;
  out->sy = p->sy + s * dy;
  out->x = RoundToInt(out->sx);
  out->y = RoundToInt(out->sy);
  // A cut that rounds onto the border keeps exactly the border, not a
  // hair outside it.
  if (out->x == 0 || out->x == t.width - 1) out->sx = out->x;
  if (out->y == 0 || out->y == t.height - 1) out->sy = out->y;
  out->clipCode = CodeOf(out->sx, out->sy, t);
  if (out->clipCode & side) {
    if (t.shadow)
      ConsolePrint("CalcClipInt screwup! side = %d x = %d y = %d\n", side, (int)out->x, (int)out->y);
    else
      ConsolePrint("CalcClipInt screwup! side = %d x = %g y = %g  fx = %g fy = %g xmax = %g ymax = %g\n", side,
                   out->x, out->y, out->sx, out->sy, (double)(t.width - 1), (double)(t.height - 1));
    return 0;
  }
  if (!Perspective(t)) {
    out->depth = p->depth + s * (q->depth - p->depth);
    out->u = p->u + s * (q->u - p->u);
    out->v = p->v + s * (q->v - p->v);
    for (int k = 0; k < 3; ++k) out->normal[k] = p->normal[k] + s * (q->normal[k] - p->normal[k]);
  } else {
    const double wp = Reciprocal(p->depth), wq = Reciprocal(q->depth);
    out->depth = Reciprocal(wp + s * (wq - wp));
    const auto lerp = [&](double a, double b) { return ((b * wq - a * wp) * s + a * wp) * out->depth; };
    out->u = lerp(p->u, q->u);
    out->v = lerp(p->v, q->v);
    for (int k = 0; k < 3; ++k) out->normal[k] = lerp(p->normal[k], q->normal[k]);
  }
  return 1;
}

int32_t ClipToScreen(const TriangleTarget &t, const RenderVertex *in, int32_t n, RenderVertex *out,
                     int32_t *outCount) {
  *outCount = 0;
  static const int32_t kSides[4] = {CLIP_LEFT, CLIP_RIGHT, CLIP_BELOW, CLIP_ABOVE};
  RenderVertex lists[2][RENDER_CLIP_MAX_VERTICES];
  const RenderVertex *src = in;
  for (int32_t s = 0; s < 4; ++s) {
    if (n == 0) return 1;
    const int32_t side = kSides[s];
    RenderVertex *dst = lists[s & 1];
    int32_t m = 0;
    RenderVertex cut;
    const auto push = [&](const RenderVertex &v) {
      if (m >= RENDER_CLIP_MAX_VERTICES) return false;
      dst[m++] = v;
      return true;
    };
    if (!(src[0].clipCode & side) && !push(src[0])) return 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
      const RenderVertex &p = src[i], &q = src[i + 1];
      const bool pIn = !(p.clipCode & side), qIn = !(q.clipCode & side);
      if (pIn && qIn) {
        if (!push(q)) return 0;
      } else if (pIn != qIn) {
        if (!ScreenCut(t, &p, &q, side, &cut) || !push(cut)) return 0;
        if (qIn && !push(q)) return 0;
      }
    }
    if ((src[n - 1].clipCode ^ src[0].clipCode) & side) {
      if (!ScreenCut(t, &src[n - 1], &src[0], side, &cut) || !push(cut)) return 0;
    }
    src = dst;
    n = m;
  }
  memcpy(out, src, sizeof *out * (size_t)n);
  *outCount = n;
  for (int32_t i = 0; i < n; ++i)
    if (out[i].clipCode) return 0;
  return 1;
}

// One edge's depth, texture and normal starts and steps per row, with r
// the reciprocal of its row count.  In perspective z, u and v step divided
// by the depth: wFrom and wTo are the corners' reciprocal depths (not read
// in a parallel view).
__attribute__((always_inline)) inline void SetupEdgeSums(const TriangleTarget &t, ScanEdgeState *s,
                                                         const RenderVertex *from, const RenderVertex *to,
                                                         double wFrom, double wTo, double r) {
  if (!Perspective(t)) {
    s->z = from->depth;
    s->dz = (to->depth - from->depth) * r;
    s->u = from->u, s->v = from->v;
    s->du = (to->u - from->u) * r;
    s->dv = (to->v - from->v) * r;
  } else {
    s->z = wFrom;
    s->dz = (wTo - s->z) * r;
    s->u = from->u * s->z, s->v = from->v * s->z;
    s->du = (to->u * wTo - s->u) * r;
    s->dv = (to->v * wTo - s->v) * r;
  }
  for (int k = 0; k < 3; ++k) {
    s->normal[k] = from->normal[k];
    s->dnormal[k] = (to->normal[k] - from->normal[k]) * r;
  }
}

// One edge's start and steps per row (x and the sums above).
__attribute__((always_inline)) inline void SetupEdgeWith(const TriangleTarget &t, ScanEdgeState *s, const RenderVertex *from, const RenderVertex *to,
                   double wFrom, double wTo) {
  const double r = Reciprocal(to->y - from->y);
  s->x = from->x;
  s->dx = (to->x - from->x) * r;
  SetupEdgeSums(t, s, from, to, wFrom, wTo, r);
}

void SetupEdge(const TriangleTarget &t, ScanEdgeState *s, const RenderVertex *from, const RenderVertex *to) {
  const bool persp = Perspective(t);
  SetupEdgeWith(t, s, from, to, persp ? Reciprocal(from->depth) : 0.0, persp ? Reciprocal(to->depth) : 0.0);
}

// SetupEdgeWith in perspective for a shadow map, whose rows read only x
// and the reciprocal depth: the same numbers for those, nothing else.
void SetupDepthEdge(ScanEdgeState *s, const RenderVertex *from, const RenderVertex *to, double wFrom, double wTo) {
  const double r = Reciprocal(to->y - from->y);
  s->x = from->x;
  s->dx = (to->x - from->x) * r;
  s->z = wFrom;
  s->dz = (wTo - s->z) * r;
}

// One row of a shadow map: the nearest depth per column.
void ShadowSpan(const TriangleTarget &t, int32_t y, const ScanEdgeState *l, const ScanEdgeState *r) {
  const Viewport *v = t.vp;
  if (y < 0 || y >= v->zHeight) return;
  uint16_t *row = v->zBuffer + (size_t)y * (size_t)v->zWidth;
  double w = l->z;
  const double dw = (r->z - l->z) * Reciprocal(r->x - l->x);
  // The conversion truncates toward zero as trunc does (without SSE4.1
  // trunc is a dozen instructions a row, and most rows are short).
  const int32_t xs = (int32_t)l->x, xe = (int32_t)r->x;
  const int32_t end = xe < v->zWidth ? xe : v->zWidth;
  const double depthNear = v->depthOffset, depthScale = v->depthScale;
  int32_t x = xs;
  if (dw == 0.0) {
    // One depth along the whole span (a face square to the light's axis):
    // each column's sum is w itself.
    const uint16_t d = (uint16_t)DepthStepsOf(Reciprocal(w), depthNear, depthScale);
    for (x = xs < 0 ? 0 : xs; x < end; ++x) row[x] = d < row[x] ? d : row[x];
    return;
  }
  // Columns left of the map still step the depth, by the same sums.
  for (; x < 0 && x < xe; ++x) w += dw;
  // Two columns a step: their depths by the same sums, the reciprocals
  // and buffer steps of both at once (one correctly rounded divide for
  // two), held to 0 .. RENDER_DEPTH_STEPS_MAX before truncation, which
  // gives DepthStepsOf's numbers (a NaN becomes 0 in the first bound).
  const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd(), nearest = _mm_set1_pd(depthNear),
                scale = _mm_set1_pd(depthScale), top = _mm_set1_pd(RENDER_DEPTH_STEPS_MAX);
  for (; x + 1 < end; x += 2) {
    const double w0 = w, w1 = w0 + dw;
    w = w1 + dw;
    const __m128d ww = _mm_set_pd(w1, w0);
    const __m128d r = _mm_andnot_pd(_mm_cmpeq_pd(ww, zero), _mm_div_pd(one, ww));
    const __m128d steps = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_sub_pd(r, nearest), scale), zero), top);
    const __m128i d = _mm_cvttpd_epi32(steps);
    const uint16_t d0 = (uint16_t)_mm_cvtsi128_si32(d), d1 = (uint16_t)_mm_cvtsi128_si32(_mm_srli_si128(d, 4));
    // The nearer kept without a branch: a sphere's front and back faces
    // come in no order the predictor could learn.
    row[x] = d0 < row[x] ? d0 : row[x];
    row[x + 1] = d1 < row[x + 1] ? d1 : row[x + 1];
  }
  for (; x < end; ++x, w += dw) {
    const uint16_t d = (uint16_t)DepthStepsOf(Reciprocal(w), depthNear, depthScale);
    row[x] = d < row[x] ? d : row[x];
  }
}

// The span steps only what its pixels read (x is not read, u and v only
// with a map), each by the same sums as StepScanState.
// xs and xe are the rounded ends, RoundToInt(left->x) and
// RoundToInt(right->x).
inline void RenderSpanOf(const PixelSpanSetup &q, int32_t y, uint8_t *pixels, uint16_t *depths,
                         const ScanEdgeState *left, const ScanEdgeState *right, int32_t xs, int32_t xe) {
  const int32_t width = q.width;
  // Pixels xs .. xe - 1 that lie in the picture; none is common in small
  // triangles.
  if (xe <= xs || xe <= 0 || xs >= width) return;
  if (q.batches) {
    // Opaque and unmapped: only the depth and the normal are stepped, by
    // SetupScanSpan's steps and StepScanState's sums.
    const double r = Reciprocal(right->x - left->x);
    const double dz = (right->z - left->z) * r;
    const double dN[3] = {(right->normal[0] - left->normal[0]) * r, (right->normal[1] - left->normal[1]) * r,
                          (right->normal[2] - left->normal[2]) * r};
    double w = left->z, N[3] = {left->normal[0], left->normal[1], left->normal[2]};
    int32_t x = xs;
    for (; x < 0; ++x) {
      w += dz;
      for (int k = 0; k < 3; ++k) N[k] += dN[k];
    }
    RenderSpanInBatches(q, y, pixels, depths, x, xe < width ? xe : width, w, dz, N, dN);
    return;
  }
  const bool persp = q.persp, mapped = q.mapped, transparent = q.transparent;
  ScanEdgeState s;
  SetupScanSpan(&s, left, right);
  const double depthNear = q.depthNear, depthScale = q.depthScale;
  // One pixel whose view depth z, buffer depth b and normal n are known;
  // k is 1 / |n| (used as UnitOrZero would).
  const auto unit = [](const double N[3], double l2, double k, double n[3]) {
    n[0] = N[0], n[1] = N[1], n[2] = N[2];
    if (fabs(n[0]) < VEC_ZERO_TOL && fabs(n[1]) < VEC_ZERO_TOL && fabs(n[2]) < VEC_ZERO_TOL) {
      n[0] = n[1] = n[2] = 0.0;
    } else if (l2 >= VEC_UNITIZE_MIN_SQ) {
      n[0] *= k, n[1] *= k, n[2] *= k;
    }
  };
  const auto pixel = [&](int32_t x, double z, uint16_t b, const double N[3], double l2, double k, double su,
                         double sv) {
    if (!transparent && !(b < depths[x])) return;
    double n[3];
    unit(N, l2, k, n);
    if (q.diffuseHeadlight) {
      depths[x] = b;
      ShadeHeadlightDiffuse(pixels + 3 * (size_t)x, n, q.headlight, q.K, q.AK);
      return;
    }
    if (q.spotPairs) {
      depths[x] = b;
      ShadeSpotPixelsWith(q.spot, pixels + 3 * (size_t)x, n, n, x, y, z, z, 1);
      return;
    }
    double u = 0, v = 0;
    if (mapped) u = persp ? su * z : su, v = persp ? sv * z : sv;
    if (transparent) {
      AddTransparentFragment(n, x, y, z, b, u, v);
    } else {
      depths[x] = b;
      ShadeRenderPixel(pixels + 3 * (size_t)x, n, x, y, z, u, v);
    }
  };
  double w = s.z, su = s.u, sv = s.v, N[3] = {s.normal[0], s.normal[1], s.normal[2]};
  const auto step = [&] {
    w += s.dz;
    if (mapped) su += s.du, sv += s.dv;
    for (int k = 0; k < 3; ++k) N[k] += s.dnormal[k];
  };
  const auto one = [&](int32_t x) {
    const double z = persp ? Reciprocal(w) : w;
    const uint16_t b = (uint16_t)DepthStepsOf(z, depthNear, depthScale);
    if (transparent || b < depths[x]) {
      const double l2 = N[0] * N[0] + N[1] * N[1] + N[2] * N[2];
      pixel(x, z, b, N, l2, 1.0 / sqrt(l2), su, sv);
    }
  };
  int32_t x = xs;
  for (; x < xe && x < 0; ++x) step();
  // Two pixels a step inside the picture: their depths, reciprocals,
  // buffer steps and normal lengths both at once (the same correctly
  // rounded divides and roots), each then tested and shaded alone.  The
  // buffer steps are held to 0 .. RENDER_DEPTH_STEPS_MAX before they are
  // truncated, which gives DepthStepsOf's numbers.
  const int32_t end = xe < width ? xe : width;
  const __m128d one1 = _mm_set1_pd(1.0), zero = _mm_setzero_pd(), nearest = _mm_set1_pd(depthNear),
                scale = _mm_set1_pd(depthScale), top = _mm_set1_pd(RENDER_DEPTH_STEPS_MAX);
  for (; x + 1 < end; x += 2) {
    const double w0 = w, su0 = su, sv0 = sv, N0[3] = {N[0], N[1], N[2]};
    step();
    const double w1 = w, su1 = su, sv1 = sv, N1[3] = {N[0], N[1], N[2]};
    step();
    const __m128d ww = _mm_set_pd(w1, w0);
    const __m128d z = persp ? _mm_andnot_pd(_mm_cmpeq_pd(ww, zero), _mm_div_pd(one1, ww)) : ww;
    const __m128d steps = _mm_min_pd(_mm_max_pd(_mm_mul_pd(_mm_sub_pd(z, nearest), scale), zero), top);
    const __m128i bb = _mm_cvttpd_epi32(steps);
    const uint16_t b0 = (uint16_t)_mm_cvtsi128_si32(bb), b1 = (uint16_t)_mm_cvtsi128_si32(_mm_srli_si128(bb, 4));
    if (!transparent && !(b0 < depths[x]) && !(b1 < depths[x + 1])) continue;
    const __m128d l2 = _mm_set_pd(N1[0] * N1[0] + N1[1] * N1[1] + N1[2] * N1[2], N0[0] * N0[0] + N0[1] * N0[1] + N0[2] * N0[2]);
    const __m128d k = _mm_div_pd(one1, _mm_sqrt_pd(l2));
    double zs[2], l2s[2], ks[2];
    _mm_storeu_pd(zs, z);
    _mm_storeu_pd(l2s, l2);
    _mm_storeu_pd(ks, k);
    if (q.spotPairs && b0 < depths[x] && b1 < depths[x + 1]) {
      double n0[3], n1[3];
      unit(N0, l2s[0], ks[0], n0);
      unit(N1, l2s[1], ks[1], n1);
      depths[x] = b0, depths[x + 1] = b1;
      ShadeSpotPixelsWith(q.spot, pixels + 3 * (size_t)x, n0, n1, x, y, zs[0], zs[1], 2);
      continue;
    }
    pixel(x, zs[0], b0, N0, l2s[0], ks[0], su0, sv0);
    pixel(x + 1, zs[1], b1, N1, l2s[1], ks[1], su1, sv1);
  }
  for (; x < xe; ++x) {
    if (x < width) one(x);
    step();
  }
}

inline void RenderSpan(const PixelSpanSetup &q, int32_t y, uint8_t *pixels, uint16_t *depths,
                       const ScanEdgeState *left, const ScanEdgeState *right) {
  RenderSpanOf(q, y, pixels, depths, left, right, RoundToInt(left->x), RoundToInt(right->x));
}

// An edge of a polygon being scanned into the picture.  Only x and its
// step are made when the edge is reached; the depth, texture and normal
// sums are made when a row first draws a span (most rows of a triangle of
// a few pixels draw none, and many such triangles draw no row at all) and
// then brought up to the row by the steps they missed, one by one, so
// that they hold the same sums as when stepped with every row.
struct LazyEdge {
  ScanEdgeState s;
  double r;  // the reciprocal of the edge's row count
  int32_t from, to;
  int32_t pending;  // rows stepped in x only since the sums were last current
  bool made;        // the sums are set up
};

// A convex polygon's rows into a shadow map, from its lowest corner up,
// two edges at a time: only x and the reciprocal depth.
void ScanShadowPolygon(const TriangleTarget &t, const RenderVertex *const *v, int32_t n, int32_t start,
                       double endRow) {
  const auto before = [n](int32_t i) { return i == 0 ? n - 1 : i - 1; };
  const auto after = [n](int32_t i) { return i + 1 == n ? 0 : i + 1; };
  double wLocal[RENDER_CLIP_MAX_VERTICES];
  const bool kept = n <= RENDER_CLIP_MAX_VERTICES && Perspective(t);
  if (kept)
    for (int32_t i = 0; i < n; ++i) wLocal[i] = Reciprocal(v[i]->depth);
  const auto edge = [&](ScanEdgeState *e, int32_t from, int32_t to) {
    // An edge within one row steps no row: it is never read.
    if (v[to]->y == v[from]->y) return;
    if (kept) SetupDepthEdge(e, v[from], v[to], wLocal[from], wLocal[to]);
    else SetupEdge(t, e, v[from], v[to]);
  };
  int32_t c1 = start, n1 = before(start), c2 = start, n2 = after(start);
  ScanEdgeState e1, e2;
  edge(&e1, c1, n1);
  edge(&e2, c2, n2);
  int32_t y = (int32_t)v[start]->y;
  for (int32_t guard = 0; guard < 2 * n + 2; ++guard) {
    const int32_t stop = (int32_t)(v[n1]->y < v[n2]->y ? v[n1]->y : v[n2]->y);
    if (stop < y) {
      ConsolePrint("Error - y > ystop y = %d ystop = %d\n", y, stop);
      return;
    }
    for (; y < stop; ++y) {
      if (y >= t.ystart && y <= t.yend) ShadowSpan(t, y, e1.x <= e2.x ? &e1 : &e2, e1.x <= e2.x ? &e2 : &e1);
      // A shadow row reads only x and the depth.
      e1.x += e1.dx, e1.z += e1.dz;
      e2.x += e2.dx, e2.z += e2.dz;
    }
    if (stop >= endRow) return;
    const double y1 = v[n1]->y, y2 = v[n2]->y;
    if (y1 <= y2) {
      c1 = n1;
      n1 = before(n1);
      edge(&e1, c1, n1);
    }
    if (y2 <= y1) {
      c2 = n2;
      n2 = after(n2);
      edge(&e2, c2, n2);
    }
  }
}

// The depth steps by which a triangle's pixels may fall short of its
// nearest corner's: its stepped sums stay within its corners' up to their
// rounding, far less than a step; two are allowed.
constexpr int32_t HIDDEN_MARGIN_STEPS = 2;
// The most depths of a triangle's box read to find it hidden (a box past
// it is scanned as it is).
constexpr int32_t HIDDEN_BOX_MAX = 1024;

// True when an opaque triangle or quad inside the target passes the depth
// test at none of its pixels (or, in a shadow map, is nearer at none of
// its texels), so that scanning it would leave the target as it is: every
// depth held under its box (its corners' rows, their columns and one
// either side) is at or below the least buffer depth its pixels can have
// (its nearest corner's, less the margin).  The depth test passes only
// below the depth held, so an equal depth is hidden too; a map keeps the
// nearer depth, so an equal one changes nothing.  False when that cannot
// be shown (a depth above, a corner not a number or outside the target, a
// large box); most faces drawn over the background fail at the first
// depth read.  Back faces behind a closed mesh's front are the common
// case.  rows is the target's row t.ystart, stride depths apart.
bool HiddenInBand(const TriangleTarget &t, double depthNear, double depthScale, const uint16_t *rows, int32_t stride,
                  const RenderVertex *const *v, int32_t n) {
  double nearest = v[0]->depth, x0 = v[0]->x, x1 = x0, y0 = v[0]->y, y1 = y0;
  for (int32_t i = 1; i < n; ++i) {
    nearest = v[i]->depth < nearest ? v[i]->depth : nearest;
    x0 = v[i]->x < x0 ? v[i]->x : x0, x1 = v[i]->x > x1 ? v[i]->x : x1;
    y0 = v[i]->y < y0 ? v[i]->y : y0, y1 = v[i]->y > y1 ? v[i]->y : y1;
  }
  // DepthStepsOf the nearest corner (truncated by the conversion, which
  // is trunc for numbers held to 0 .. RENDER_DEPTH_STEPS_MAX), less the
  // margin; a number in the picture for every corner, or no answer.
  double steps = (nearest - depthNear) * depthScale;
  if (!(steps >= 0.0 && x0 >= 0.0 && x1 <= t.width - 1 && y0 >= 0.0 && y1 <= t.height - 1)) return false;
  const int32_t least = (int32_t)(steps < RENDER_DEPTH_STEPS_MAX ? steps : RENDER_DEPTH_STEPS_MAX) - HIDDEN_MARGIN_STEPS;
  if (least < 0) return false;
  const int32_t r0 = (int32_t)y0 > t.ystart ? (int32_t)y0 : t.ystart, r1 = (int32_t)y1 < t.yend ? (int32_t)y1 : t.yend;
  const int32_t c0 = (int32_t)x0 > 0 ? (int32_t)x0 - 1 : 0, c1 = (int32_t)x1 < t.width - 1 ? (int32_t)x1 + 1 : t.width - 1;
  if (r1 < r0 || (int64_t)(r1 - r0 + 1) * (c1 - c0 + 1) > HIDDEN_BOX_MAX) return false;
  const int32_t w = t.width;
  // Eight depths a step: a depth above the least leaves something after
  // the saturating subtraction; columns past the box are masked off, and
  // steps that would read past the row are taken one depth at a time.
  const __m128i bound = _mm_set1_epi16((short)least), lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t y = r0; y <= r1; ++y) {
    const uint16_t *d = rows + (size_t)(y - t.ystart) * (size_t)stride;
    for (int32_t x = c0; x <= c1; x += 8) {
      if (x + 8 > w) {
        for (; x <= c1; ++x)
          if (d[x] > least) return false;
        break;
      }
      const __m128i in = _mm_cmplt_epi16(lane, _mm_set1_epi16((short)(c1 + 1 - x)));
      const __m128i above = _mm_and_si128(_mm_subs_epu16(_mm_loadu_si128((const __m128i *)(d + x)), bound), in);
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF) return false;
    }
  }
  return true;
}

// A convex polygon's rows from its lowest corner up, two edges at a time.
// Corners is the corner count when known where it is called (3 for a
// triangle inside the picture, most of all triangles), 0 to read it from
// count.
template <int32_t Corners>
void ScanPolygonOf(const TriangleTarget &t, const RenderVertex *const *v, int32_t count) {
  const int32_t n = Corners ? Corners : count;
  if (n < 3) return;
  int32_t start = 0;
  double endRow = v[0]->y;
  for (int32_t i = 1; i < n; ++i) {
    if (v[i]->y < v[start]->y) start = i;
    if (v[i]->y > endRow) endRow = v[i]->y;
  }
  // Outside the rows, or every corner on one row: no row is filled.
  if (endRow < t.ystart || v[start]->y > t.yend || endRow == v[start]->y) return;
  if (t.shadow) {
    ScanShadowPolygon(t, v, n, start, endRow);
    return;
  }
  // The corners before and after a corner, round the polygon.
  const auto before = [n](int32_t i) { return i == 0 ? n - 1 : i - 1; };
  const auto after = [n](int32_t i) { return i + 1 == n ? 0 : i + 1; };
  const FullRenderState &r = g_FullRender;
  PixelSpanSetup own;
  const PixelSpanSetup *setup = t.setup;
  if (!setup) FillPixelSpanSetup(&own), setup = &own;
  const bool mapped = setup->mapped;
  // Each corner's reciprocal depth once, when the first edge's sums are
  // made (in perspective every edge from or to it steps it).
  double wLocal[RENDER_CLIP_MAX_VERTICES];
  const bool kept = n <= RENDER_CLIP_MAX_VERTICES && Perspective(t);
  bool wMade = false;
  const auto edge = [&](LazyEdge *e, int32_t from, int32_t to) {
    // An edge within one row steps no row: it is never read.
    if (v[to]->y == v[from]->y) return;
    // x and its step as SetupEdgeWith makes them.
    const double rr = Reciprocal(v[to]->y - v[from]->y);
    e->s.x = v[from]->x;
    e->s.dx = (v[to]->x - v[from]->x) * rr;
    e->r = rr;
    e->from = from, e->to = to, e->pending = 0, e->made = false;
  };
  // The edge's sums as StepScanState would have left them at this row (u
  // and v only for a mapped object: nothing else reads them).
  const auto current = [&](LazyEdge *e) {
    if (!e->made) {
      if (kept) {
        if (!wMade) {
          for (int32_t i = 0; i < n; ++i) wLocal[i] = Reciprocal(v[i]->depth);
          wMade = true;
        }
        SetupEdgeSums(t, &e->s, v[e->from], v[e->to], wLocal[e->from], wLocal[e->to], e->r);
      } else {
        const double x = e->s.x;
        SetupEdge(t, &e->s, v[e->from], v[e->to]);
        e->s.x = x;
      }
      e->made = true;
    }
    ScanEdgeState &s = e->s;
    // Each sum takes its own step once per row missed, in order.
    const int32_t missed = e->pending;
    for (int32_t i = 0; i < missed; ++i) {
      s.z += s.dz;
      for (int k = 0; k < 3; ++k) s.normal[k] += s.dnormal[k];
    }
    if (mapped)
      for (int32_t i = 0; i < missed; ++i) s.u += s.du, s.v += s.dv;
    e->pending = 0;
  };
  int32_t c1 = start, n1 = before(start), c2 = start, n2 = after(start);
  LazyEdge e1, e2;
  e1.pending = e2.pending = 0;
  e1.made = e2.made = true;
  edge(&e1, c1, n1);
  edge(&e2, c2, n2);
  int32_t y = (int32_t)v[start]->y;
  for (int32_t guard = 0; guard < 2 * n + 2; ++guard) {
    const int32_t stop = (int32_t)(v[n1]->y < v[n2]->y ? v[n1]->y : v[n2]->y);
    if (stop < y) {
      ConsolePrint("Error - y > ystop y = %d ystop = %d\n", y, stop);
      return;
    }
    for (; y < stop; ++y) {
      if (y >= t.ystart && y <= t.yend) {
        const bool leftFirst = e1.s.x <= e2.s.x;
        const ScanEdgeState *l = leftFirst ? &e1.s : &e2.s, *rr = leftFirst ? &e2.s : &e1.s;
        // A row of small triangles is often empty or off the picture:
        // RenderSpan's first test, made here.
        const int32_t xs = RoundToInt(l->x), xe = RoundToInt(rr->x);
        if (xe > xs && xe > 0 && xs < setup->width) {
          current(&e1);
          current(&e2);
          RenderSpanOf(*setup, y, r.bandRows[y - t.ystart], r.depthBand + (size_t)(y - t.ystart) * r.internalWidth, l,
                       rr, xs, xe);
        }
      }
      e1.s.x += e1.s.dx, ++e1.pending;
      e2.s.x += e2.s.dx, ++e2.pending;
    }
    if (stop >= endRow) return;
    const double y1 = v[n1]->y, y2 = v[n2]->y;
    if (y1 <= y2) {
      c1 = n1;
      n1 = before(n1);
      edge(&e1, c1, n1);
    }
    if (y2 <= y1) {
      c2 = n2;
      n2 = after(n2);
      edge(&e2, c2, n2);
    }
  }
}

void ScanPolygon(const TriangleTarget &t, const RenderVertex *const *v, int32_t n) { ScanPolygonOf<0>(t, v, n); }

// The same over an array of corners.
void ScanPolygonArray(const TriangleTarget &t, const RenderVertex *v, int32_t n) {
  if (n < 3) return;
  const RenderVertex *local[RENDER_CLIP_MAX_VERTICES] = {};
  const RenderVertex **p = local;
  if (n > RENDER_CLIP_MAX_VERTICES && !(p = (const RenderVertex **)malloc(sizeof *p * (size_t)n))) return;
  for (int32_t i = 0; i < n; ++i) p[i] = &v[i];
  ScanPolygon(t, p, n);
  if (p != local) free(p);
}

void Triangle(const TriangleTarget &t, const RenderVertex *a, const RenderVertex *b, const RenderVertex *c) {
  const int32_t orCodes = a->clipCode | b->clipCode | c->clipCode;
  if (orCodes == 0) {
    const RenderVertex *p[3] = {a, b, c};
    ScanPolygonOf<3>(t, p, 3);
    return;
  }
  const RenderVertex v[3] = {*a, *b, *c};
  RenderVertex poly[4];
  int32_t n = 3;
  if (orCodes & CLIP_BEHIND) {
    int32_t behind = 0, k = 0;
    for (int32_t i = 0; i < 3; ++i)
      if (v[i].clipCode & CLIP_BEHIND) ++behind, k = i;
    if (behind == 2) {
      k = 0;
      while (v[k].clipCode & CLIP_BEHIND) ++k;
      poly[0] = v[k];
      if (!NearCut(t, &v[k], &v[(k + 1) % 3], &poly[1]) || !NearCut(t, &v[k], &v[(k + 2) % 3], &poly[2])) return;
      n = 3;
    } else {
      const int32_t j = (k + 1) % 3, i = (k + 2) % 3;
      if (!NearCut(t, &v[k], &v[j], &poly[0])) return;
      poly[1] = v[j];
      poly[2] = v[i];
      if (!NearCut(t, &v[i], &v[k], &poly[3])) return;
      n = 4;
    }
  } else {
    memcpy(poly, v, sizeof v);
  }
  RenderVertex out[RENDER_CLIP_MAX_VERTICES];
  int32_t m = 0;
  if (!ClipToScreen(t, poly, n, out, &m) || m < 3) return;
  ScanPolygonArray(t, out, m);
}

}  // namespace

// Filled in place (a copy of the record, its flags just written byte by
// byte, would wait on the stores).
void FillPixelSpanSetup(PixelSpanSetup *qp) {
  PixelSpanSetup &q = *qp;
  const FullRenderState &r = g_FullRender;
  const RenderShadingInputs &in = r.shading;
  q.persp = r.vp->projection == PROJECTION_PERSPECTIVE;
  q.mapped = in.texture || in.bump;
  q.transparent = in.transparency != 0;
  q.width = r.internalWidth;
  q.depthNear = r.vp->depthOffset, q.depthScale = r.vp->depthScale;
  const LightRecord *light = (const LightRecord *)r.lights.data;
  q.diffuseHeadlight =
      !q.transparent && !q.mapped && in.shine == 0 && r.lights.count == 1 && light->kind == LIGHT_HEAD;
  q.headlight = q.diffuseHeadlight ? light->headlightDirection : NULL;
  q.spotPairs = SpotPixelPairsApply();
  if (q.spotPairs) MakeSpotPairInputs(&q.spot);
  q.batches = (q.diffuseHeadlight || q.spotPairs) && SpanBatchesApply();
  q.batch = NULL;
  for (int c = 0; c < 3; ++c) q.K[c] = q.AK[c] = 0.0;
  if (q.diffuseHeadlight) {
    const double *A = RenderAmbientFractions();
    for (int c = 0; c < 3; ++c) q.K[c] = in.colour[c], q.AK[c] = A[c] * q.K[c];
  }
}

void SetupRenderVertex(RenderVertex *out, int32_t index, const double (*screenDoubles)[2],
                       const double *viewDepths, const uint8_t *clipCodes, const double *points,
                       const double *vertexNormals, const double *textureCoords) {
  // Every field set (no clearing pass first: this runs for every corner
  // of every face in every band).
  out->sx = screenDoubles[index][0];
  out->sy = screenDoubles[index][1];
  out->x = RoundToInt(out->sx);
  out->y = RoundToInt(out->sy);
  out->depth = viewDepths[index];
  out->clipCode = clipCodes[index];
  memcpy(out->world, points + 3 * (size_t)index, sizeof out->world);
  if (vertexNormals) memcpy(out->normal, vertexNormals + 3 * (size_t)index, sizeof out->normal);
  else out->normal[0] = out->normal[1] = out->normal[2] = 0.0;
  if (textureCoords) out->u = textureCoords[2 * (size_t)index], out->v = textureCoords[2 * (size_t)index + 1];
  else out->u = out->v = 0.0;
}

void RenderTriangle(const RenderVertex *a, const RenderVertex *b, const RenderVertex *c) {
  if (!g_FullRender.vp) return;
  Triangle(RenderTarget(), a, b, c);
}

void RenderTriangleWith(const PixelSpanSetup &q, const RenderVertex *a, const RenderVertex *b,
                        const RenderVertex *c) {
  if (!g_FullRender.vp) return;
  Triangle(RenderTarget(&q), a, b, c);
}

bool RenderFaceHidden(const PixelSpanSetup &q, const RenderVertex *const *corners, int32_t n) {
  if (!g_FullRender.vp || q.transparent || n < 3) return false;
  for (int32_t i = 0; i < n; ++i)
    if (corners[i]->clipCode) return false;
  const FullRenderState &r = g_FullRender;
  return HiddenInBand(RenderTarget(&q), q.depthNear, q.depthScale, r.depthBand, r.internalWidth, corners, n);
}

int32_t NearClipRenderEdge(const RenderVertex *a, const RenderVertex *b, RenderVertex *out) {
  return g_FullRender.vp ? NearCut(RenderTarget(), a, b, out) : 0;
}

int32_t ClipRenderPolygonToScreen(const RenderVertex *in, int32_t n, RenderVertex *out, int32_t *outCount) {
  *outCount = 0;
  if (!g_FullRender.vp || n > RENDER_CLIP_MAX_VERTICES) return 0;
  return ClipToScreen(RenderTarget(), in, n, out, outCount);
}

int32_t ScreenClipRenderEdge(const RenderVertex *p, const RenderVertex *q, int32_t side, RenderVertex *out) {
  return g_FullRender.vp ? ScreenCut(RenderTarget(), p, q, side, out) : 0;
}

void RenderScanPolygon(const RenderVertex *v, int32_t n) {
  if (g_FullRender.vp) ScanPolygonArray(RenderTarget(), v, n);
}

void SetupScanEdge(ScanEdgeState *s, const RenderVertex *from, const RenderVertex *to) {
  if (g_FullRender.vp) SetupEdge(RenderTarget(), s, from, to);
}

void SetupScanSpan(ScanEdgeState *s, const ScanEdgeState *left, const ScanEdgeState *right) {
  const double r = Reciprocal(right->x - left->x);
  s->x = left->x;
  s->dx = 1.0;
  s->z = left->z, s->dz = (right->z - left->z) * r;
  s->u = left->u, s->du = (right->u - left->u) * r;
  s->v = left->v, s->dv = (right->v - left->v) * r;
  for (int k = 0; k < 3; ++k) {
    s->normal[k] = left->normal[k];
    s->dnormal[k] = (right->normal[k] - left->normal[k]) * r;
  }
}

void StepScanState(ScanEdgeState *s) {
  s->x += s->dx;
  s->z += s->dz;
  s->u += s->du;
  s->v += s->dv;
  for (int k = 0; k < 3; ++k) s->normal[k] += s->dnormal[k];
}

void ScanRenderSpan(int32_t y, uint8_t *pixels, uint16_t *depths, const ScanEdgeState *left,
                    const ScanEdgeState *right) {
  PixelSpanSetup q;
  FillPixelSpanSetup(&q);
  RenderSpan(q, y, pixels, depths, left, right);
}

static const Viewport *s_ShadowTarget;

void SetShadowTarget(const Viewport *view) { s_ShadowTarget = view; }

bool ShadowFaceHidden(const ShadowVertex *corners, int32_t n) {
  const Viewport *view = s_ShadowTarget;
  if (!view || !view->zBuffer || n < 3 || n > 4) return false;
  const RenderVertex *v[4];
  for (int32_t i = 0; i < n; ++i) {
    if (corners[i].clipCode) return false;
    v[i] = &corners[i];
  }
  const TriangleTarget t = {view, view->zWidth, view->zHeight, 0, view->zHeight - 1, true, NULL};
  return HiddenInBand(t, view->depthOffset, view->depthScale, view->zBuffer, view->zWidth, v, n);
}

void ShadowTriangle(const ShadowVertex *a, const ShadowVertex *b, const ShadowVertex *c) {
  const Viewport *view = s_ShadowTarget;
  if (!view || !view->zBuffer) return;
  const TriangleTarget t = {view, view->zWidth, view->zHeight, 0, view->zHeight - 1, true, NULL};
  Triangle(t, a, b, c);
}
