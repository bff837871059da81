// render_internal.h: helpers the render layer's sources share and no
// other layer sees.
#ifndef ZT_RENDER_INTERNAL_H
#define ZT_RENDER_INTERNAL_H

#include <emmintrin.h>
#include <math.h>
#include <stdint.h>

#include "display/display_const.h"
#include "display/geom_util.h"
#include "display/viewport.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render/scan_fill.h"

// Buffer depths run from 0 to this (65535 means nothing drawn).
constexpr double RENDER_DEPTH_STEPS_MAX = 32767.0;

// The buffer depth of view depth d in steps: trunc((d - near) x scale),
// held to 0 .. RENDER_DEPTH_STEPS_MAX so that a stray value cannot wrap.
static inline int32_t DepthStepsOf(double d, double depthNear, double depthScale) {
  double steps = trunc((d - depthNear) * depthScale);
  if (!(steps >= 0.0)) steps = 0.0;
  if (steps > RENDER_DEPTH_STEPS_MAX) steps = RENDER_DEPTH_STEPS_MAX;
  return (int32_t)steps;
}

// The same in 16.16.
static inline int32_t FixedDepthOf(double d, double depthNear, double depthScale) {
  return DepthStepsOf(d, depthNear, depthScale) * FIXED_ONE;
}

// n x size bytes in 64 bits; 0 when the product is negative or passes
// what the heap can be asked for.
static inline size_t CheckedBytes(int64_t n, int64_t size) {
  if (n < 0 || size <= 0 || n > (int64_t)(INT64_MAX / 4) / size) return 0;
  return (size_t)(n * size);
}

// VecUnitizeOrZero on the per-pixel path, inline: a vector whose every
// component is below VEC_ZERO_TOL becomes zero (0); otherwise it is made
// unit length when that can be done (1).
static inline int UnitOrZero(double v[3]) {
  if (fabs(v[0]) < VEC_ZERO_TOL && fabs(v[1]) < VEC_ZERO_TOL && fabs(v[2]) < VEC_ZERO_TOL) {
    v[0] = v[1] = v[2] = 0.0;
    return 0;
  }
  const double l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (l2 >= VEC_UNITIZE_MIN_SQ) {
    const double k = 1.0 / sqrt(l2);
    v[0] *= k, v[1] *= k, v[2] *= k;
  }
  return 1;
}

// SafeReciprocal and VecCosAngle on the per-pixel path, inline.
static inline double Reciprocal(double x) { return x == 0.0 ? 0.0 : 1.0 / x; }
static inline double CosOf(const double a[3], const double b[3]) {
  const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return d < -1.0 ? -1.0 : d > 1.0 ? 1.0 : d;
}

// PointPlaneDistance on the per-pixel path, inline.
static inline double PlaneDistanceOf(const double p[3], const PlaneEquation &pl) {
  return pl.a * p[0] + pl.b * p[1] + pl.c * p[2] + pl.d;
}

// RoundToInt of a value known to lie in 0 .. 255.
static inline int32_t RoundByte(double v) { return (int32_t)(v + 0.5); }

static inline int32_t ClampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The ambient colour's channels divided by 255 (remade when the setting
// changes).
const double *RenderAmbientFractions(void);

// The headlight's shade without a highlight: ambient plus Lambert, the
// ambient part A x K given made (it is the same for every pixel of an
// object), written blue, green, red.
static inline void ShadeHeadlightDiffuse(uint8_t *pixel, const double N[3], const double D[3], const double K[3],
                                         const double AK[3]) {
  double I = CosOf(N, D);
  I = I < 0 ? 0 : I;
  int32_t out[3];
  for (int c = 0; c < 3; ++c) {
    const double q = AK[c] + K[c] * I;
    out[c] = RoundByte(q > 255 ? 255 : q);
  }
  pixel[0] = (uint8_t)ClampByte(out[2]);
  pixel[1] = (uint8_t)ClampByte(out[1]);
  pixel[2] = (uint8_t)ClampByte(out[0]);
}

// What ShadeSpotPixelPair reads that stays fixed while one object's faces
// are drawn, each number in both lanes.
struct SpotPairInputs {
  __m128d centreX, unitsPerPixel, centreY;
  int32_t perspective, maps;
  __m128d camera[3], viewX[3], viewY[3], viewDir[3], apex[3], axis[3];
  __m128d depthRow[4], xRow[4], yRow[4];  // the light view's a, b, c, d
  __m128d scale, mapCentreX, mapCentreY;
  const uint16_t *tiles;  // the map's tiles, or null
  double K[3];
  int32_t base[3];  // the rounded ambient colour
};
// The inputs of the current object under the render's one spotlight
// (SpotPixelPairsApply).
void MakeSpotPairInputs(SpotPairInputs *s);
// ShadeSpotPixelPair with the inputs made, for count (1 or 2) pixels: one
// pixel is x at z0 with N0 (lane 1 is worked and dropped).
void ShadeSpotPixelsWith(const SpotPairInputs &s, uint8_t *pixel, const double N0[3], const double N1[3],
                         int32_t x, int32_t y, double z0, double z1, int32_t count);

// What every span of one object's polygon reads, fixed while the object's
// faces are drawn: made once per object (FillPixelSpanSetup), not per
// triangle.
struct PixelSpanSetup {
  int32_t persp, mapped, transparent;
  // Opaque, lit by the headlight alone, without a highlight or map: the
  // span shades its pixels itself (ShadeRenderPixel gives the same bits).
  int32_t diffuseHeadlight;
  // Lit by one spotlight without a map, highlight or "Best" shadows: two
  // pixels at a time (ShadeSpotPixelPair).
  int32_t spotPairs;
  SpotPairInputs spot;  // set when spotPairs
  // Either of the two above, on a processor that shades four pixels at
  // once (RenderSpanInBatches).
  int32_t batches;
  // Where the spans leave pixels that passed the depth test until they
  // are shaded (FlushSpanBatch), so that the pixels of many small spans
  // fill the groups of four; null: each span shades its own.
  struct SpanBatch *batch;
  int32_t width;
  double depthNear, depthScale;
  const double *headlight;
  double K[3], AK[3];
};
// The setup of the current object (g_FullRender's shading inputs, lights
// and view copy), filled in place.
void FillPixelSpanSetup(PixelSpanSetup *q);
// Pixels x .. end - 1 of row y of a span of an object with batches set:
// w, the normal N and their steps per pixel as the span stands at x.
// Depths are written at once; shades at once without q.batch, else when
// it fills or is flushed.
void RenderSpanInBatches(const PixelSpanSetup &q, int32_t y, uint8_t *pixels, uint16_t *depths, int32_t x,
                         int32_t end, double w, double dw, const double N[3], const double dN[3]);

// Pixels that passed the depth test, in the order they passed (a later
// one at the same place is shaded later), with their rows, depths and
// stepped normals.  Every writer of the band's colours after an object's
// faces (the next object's edges, the transparency pass, the band's copy
// to the picture) comes after the object's flush.
constexpr int32_t SPAN_BATCH_MAX = 128;
struct SpanBatch {
  int32_t count;
  alignas(32) int32_t x[SPAN_BATCH_MAX];
  alignas(32) int32_t y[SPAN_BATCH_MAX];
  alignas(32) double z[SPAN_BATCH_MAX];
  alignas(32) double n[3][SPAN_BATCH_MAX];  // stepped, not yet unit
  uint8_t *row[SPAN_BATCH_MAX];
};
// Shades the pixels q.batch holds and empties it (nothing without one).
void FlushSpanBatch(const PixelSpanSetup &q);
// RenderTriangle with the current object's setup made already.
void RenderTriangleWith(const PixelSpanSetup &q, const struct RenderVertex *a, const struct RenderVertex *b,
                        const struct RenderVertex *c);
// True when the n corners (3 or 4) of an opaque face, each inside the
// picture, lie behind what the band holds under their box, so that none
// of the face's pixels can pass the depth test (its triangles may be left
// out); false when that cannot be shown.
bool RenderFaceHidden(const PixelSpanSetup &q, const struct RenderVertex *const *corners, int32_t n);
// The same for the n corners (3 or 4) of a face drawn into the shadow map
// (SetShadowTarget): true when it is nearer at none of the map's texels,
// so that drawing it would leave the map as it is.
bool ShadowFaceHidden(const struct RenderVertex *corners, int32_t n);

// The test depth of a point at light depth w: ShadowOffset nearer, less
// SHADOW_TEST_STEPS, as a signed 16-bit number.
static inline int32_t ShadowTestDepth(double w, double depthNear, double depthScale) {
  const double t = trunc((w - ShadowOffset - depthNear) * depthScale) - SHADOW_TEST_STEPS;
  if (t < INT16_MIN) return INT16_MIN;
  return (int16_t)(t > INT16_MAX ? INT16_MAX : (int32_t)t);
}

// The tiles (BuildShadowTiles) of L's map as drawn for this render; null when it has none.
const uint16_t *ShadowMapTiles(const LightRecord *L);

// ShadowTestFilteredAt on the per-pixel path, inline: the lit fraction of
// the 3 x 3 map texels about the rounded (sx, sy), 0 where they pass the
// map's edge.  With the map's tiles, a test depth at or below its tile's
// least depth lights all nine and one above its greatest lights none,
// without reading the texels.
static inline double FilteredShadowAt(double w, double sx, double sy, const Viewport *view, double depthNear,
                                      double depthScale, const uint16_t *tiles = NULL) {
  // lit / 9.0, looked up.
  static const double kNinths[10] = {0 / 9.0, 1 / 9.0, 2 / 9.0, 3 / 9.0, 4 / 9.0,
                                     5 / 9.0, 6 / 9.0, 7 / 9.0, 8 / 9.0, 9 / 9.0};
  const int32_t n = view->zWidth;
  // RoundToInt(sx) is trunc(sx + 0.5) where that is positive (the sum
  // rounded as it rounds there: 0.5 less an ulp gives 1), and never more
  // than 0 elsewhere, so 1 <= RoundToInt(sx) <= n - 2 holds exactly for
  // sx + 0.5 in [1, n - 1) (a NaN fails); the same for sy.
  const double ax = sx + 0.5, ay = sy + 0.5;
  if (!(ax >= 1.0 && ax < n - 1.0 && ay >= 1.0 && ay < view->zHeight - 1.0) || !view->zBuffer) return 0.0;
  const int32_t ix = (int32_t)ax, iy = (int32_t)ay;
  const int32_t t = ShadowTestDepth(w, depthNear, depthScale);
  // Depths are never negative: a test depth of 0 or less lights all nine.
  if (t <= 0) return 1.0;
  if (tiles) {
    const size_t tile = (size_t)(iy >> SHADOW_TILE_SHIFT) * (size_t)ShadowTilesPerRow(n) + (size_t)(ix >> SHADOW_TILE_SHIFT);
    const uint16_t *b = tiles + 2 * tile;
    if (t <= b[0]) return 1.0;
    if (t > b[1]) return 0.0;
  }
  const uint16_t *row = view->zBuffer + (size_t)(iy - 1) * (size_t)n;
  if (ix < 2) {
    int32_t lit = 0;
    for (int32_t y = 0; y < 3; ++y, row += n)
      for (int32_t x = ix - 1; x <= ix + 1; ++x) lit += row[x] >= t;
    return kNinths[lit];
  }
  // The three rows four texels at a time from column ix - 2 (which the
  // mask drops): a texel is lit when t - depth saturates to 0 (t is 1 ..
  // 32767, so the unsigned difference is exact), one per lit lane summed.
  const __m128i T = _mm_set1_epi16((short)t), zero = _mm_setzero_si128();
  const __m128i keep = _mm_setr_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i r0 = _mm_loadl_epi64((const __m128i *)(row + ix - 2));
  const __m128i r1 = _mm_loadl_epi64((const __m128i *)(row + n + ix - 2));
  const __m128i r2 = _mm_loadl_epi64((const __m128i *)(row + 2 * (size_t)n + ix - 2));
  const auto lit = [&](__m128i d) { return _mm_srli_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(T, d), zero), 15); };
  // r2's upper lanes are 0, below every t: never lit.
  const __m128i ones = _mm_and_si128(_mm_add_epi16(lit(_mm_unpacklo_epi64(r0, r1)), lit(r2)), keep);
  const __m128i sums = _mm_sad_epu8(ones, zero);
  return kNinths[_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4)];
}

// ShadowTestFiltered on the per-pixel path, inline, with the map's tiles
// or null.
static inline double FilteredShadowOf(const double P[3], const Viewport *view, double depthNear, double depthScale,
                                      const uint16_t *tiles) {
  const double w = PlaneDistanceOf(P, view->depthRow);
  if (!(w > 0.0)) return 0.0;
  const double sx = view->scale * PlaneDistanceOf(P, view->xRow) / w + view->centreX;
  const double sy = view->scale * PlaneDistanceOf(P, view->yRow) / w + view->centreY;
  return FilteredShadowAt(w, sx, sy, view, depthNear, depthScale, tiles);
}

// The rest of one spotlit pixel once its cone cosine, facing cosine and
// light-view position (w, sx, sy: read only with a map) are made: cone
// and falloff, the filtered shadow, the light's colour over the rounded
// ambient, written blue, green, red.
static inline void FinishSpotPixel(const SpotPairInputs &s, const LightRecord *L, uint8_t *o, double cone,
                                   double facing, double w, double sx, double sy) {
  const auto clamp1 = [](double d) { return d < -1.0 ? -1.0 : d > 1.0 ? 1.0 : d; };
  int32_t out[3] = {s.base[0], s.base[1], s.base[2]};
  const double c = clamp1(cone);
  if (c > L->coneCos) {
    double d = clamp1(facing);
    d = d < 0 ? 0 : d;
    double f = 1.0;
    if (c < L->hotspotCos) {
      const double t = (c - L->coneCos) * L->falloff;
      f = (3 - 2 * t) * t * t;
    }
    if (d != 0 && s.maps)
      f *= w > 0.0 ? FilteredShadowAt(w, sx, sy, &L->lightView, L->depthNear, L->depthScale, s.tiles) : 0.0;
    const double dd = d * f;
    for (int k = 0; k < 3; ++k) {
      out[k] += RoundByte(L->colourFraction[k] * s.K[k] * dd + 0.0);
      out[k] = ClampByte(out[k]);
    }
  }
  o[0] = (uint8_t)ClampByte(out[2]);
  o[1] = (uint8_t)ClampByte(out[1]);
  o[2] = (uint8_t)ClampByte(out[0]);
}

#endif
