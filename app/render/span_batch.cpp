// span_batch.cpp: opaque spans of objects shaded by the headlight alone or
// by one spotlight, four pixels at a time on processors with AVX2: first
// the depths of the span's pixels and their test, the pixels that pass
// gathered with their depth and stepped normal, then their unit normals
// and shades.  Every value comes from the same correctly rounded
// operations in the same order as the pixel-by-pixel path of
// render_triangle.cpp and pixel_shade.cpp (no fused multiply-adds: the
// functions ask for AVX2 only), so the pictures keep their bits; what
// changes is that the divides and roots of four pixels overlap instead of
// waiting on each other.  Mapped and transparent objects keep that path.
#include <immintrin.h>
#include <math.h>
#include <string.h>

#include "render/full_render.h"
#include "render_internal.h"

#define ZT_SPAN_AVX2 __attribute__((target("avx2")))

int32_t g_SpanBatches = -1;

int32_t SpanBatchesApply(void) {
  static const int32_t supported = __builtin_cpu_supports("avx2") ? 1 : 0;
  return g_SpanBatches == 0 ? 0 : supported;
}

namespace {

// d held to -1 .. 1 as CosOf holds it (a NaN stays).
ZT_SPAN_AVX2 inline __m256d Clamp1x4(__m256d d) {
  const __m256d lo = _mm256_set1_pd(-1.0), hi = _mm256_set1_pd(1.0);
  d = _mm256_blendv_pd(d, lo, _mm256_cmp_pd(d, lo, _CMP_LT_OQ));
  return _mm256_blendv_pd(d, hi, _mm256_cmp_pd(d, hi, _CMP_GT_OQ));
}

// (a0 b0 + a1 b1) + a2 b2, as CosOf and PlaneDistanceOf sum.
ZT_SPAN_AVX2 inline __m256d Dot3x4(__m256d a0, __m256d a1, __m256d a2, __m256d b0, __m256d b1, __m256d b2) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a0, b0), _mm256_mul_pd(a1, b1)), _mm256_mul_pd(a2, b2));
}

// One component of UnitOrZero: zero where the whole vector is tiny, times
// 1 / |v| where its squared length allows, else as it was.
ZT_SPAN_AVX2 inline __m256d Unit4(__m256d c, __m256d tiny, __m256d scaled, __m256d k) {
  return _mm256_andnot_pd(tiny, _mm256_blendv_pd(c, _mm256_mul_pd(c, k), scaled));
}

// Four copies of a pair's value (both its lanes hold it: MakeSpotPairInputs
// makes every pair with _mm_set1_pd), by one broadcast load.
ZT_SPAN_AVX2 inline __m256d Set4(const __m128d &pair) { return _mm256_broadcast_sd((const double *)&pair); }

// The headlight's diffuse shade of four unit normals (ShadeHeadlightDiffuse).
ZT_SPAN_AVX2 void ShadeHeadlight4(const PixelSpanSetup &q, const SpanBatch &b, int32_t first, int32_t lanes,
                                  __m256d n0, __m256d n1, __m256d n2) {
  const double *D = q.headlight;
  __m256d I = Clamp1x4(Dot3x4(n0, n1, n2, _mm256_set1_pd(D[0]), _mm256_set1_pd(D[1]), _mm256_set1_pd(D[2])));
  I = _mm256_andnot_pd(_mm256_cmp_pd(I, _mm256_setzero_pd(), _CMP_LT_OQ), I);
  const __m256d top = _mm256_set1_pd(255.0), half = _mm256_set1_pd(0.5);
  const __m128i lo = _mm_setzero_si128(), hi = _mm_set1_epi32(255);
  alignas(16) int32_t out[3][4];
  for (int c = 0; c < 3; ++c) {
    __m256d v = _mm256_add_pd(_mm256_set1_pd(q.AK[c]), _mm256_mul_pd(_mm256_set1_pd(q.K[c]), I));
    v = _mm256_blendv_pd(v, top, _mm256_cmp_pd(v, top, _CMP_GT_OQ));
    const __m128i r = _mm256_cvttpd_epi32(_mm256_add_pd(v, half));
    _mm_store_si128((__m128i *)out[c], _mm_min_epi32(_mm_max_epi32(r, lo), hi));
  }
  for (int32_t i = 0; i < lanes; ++i) {
    uint8_t *o = b.row[first + i] + 3 * (size_t)b.x[first + i];
    o[0] = (uint8_t)out[2][i], o[1] = (uint8_t)out[1][i], o[2] = (uint8_t)out[0][i];
  }
}

// FilteredShadowAt of the lanes set in tested (each w > 0, or 0), 1 in the others:
// the map's edge, a test depth of 0 or less and the tiles' least and
// greatest depths decided four at a time; the texels counted one lane at
// a time where the tile cannot tell (or the test depth is not a number).
ZT_SPAN_AVX2 __m256d ShadowFractions4(const SpotPairInputs &s, const LightRecord *L, int32_t tested, const double *ws,
                                      const double *sxs, const double *sys) {
  const Viewport *view = &L->lightView;
  const __m256d w = _mm256_load_pd(ws), one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5);
  const __m256d ax = _mm256_add_pd(_mm256_load_pd(sxs), half), ay = _mm256_add_pd(_mm256_load_pd(sys), half);
  const __m256d inMap =
      _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(w, _mm256_setzero_pd(), _CMP_GT_OQ),
                                  _mm256_and_pd(_mm256_cmp_pd(ax, one, _CMP_GE_OQ),
                                                _mm256_cmp_pd(ax, _mm256_set1_pd(view->zWidth - 1.0), _CMP_LT_OQ))),
                    _mm256_and_pd(_mm256_cmp_pd(ay, one, _CMP_GE_OQ),
                                  _mm256_cmp_pd(ay, _mm256_set1_pd(view->zHeight - 1.0), _CMP_LT_OQ)));
  // ShadowTestDepth: truncated, less SHADOW_TEST_STEPS, held to 16 bits.
  const __m256d tt = _mm256_sub_pd(
      _mm256_round_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_sub_pd(w, _mm256_set1_pd(ShadowOffset)), _mm256_set1_pd(L->depthNear)),
                                    _mm256_set1_pd(L->depthScale)),
                      _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
      _mm256_set1_pd((double)SHADOW_TEST_STEPS));
  const int32_t nan = _mm256_movemask_pd(_mm256_cmp_pd(tt, tt, _CMP_UNORD_Q));
  const __m128i t = _mm256_cvttpd_epi32(
      _mm256_min_pd(_mm256_max_pd(tt, _mm256_set1_pd((double)INT16_MIN)), _mm256_set1_pd((double)INT16_MAX)));
  const int32_t inside = _mm256_movemask_pd(inMap) & tested;
  const int32_t allLit = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(1), t))) & inside & ~nan;
  int32_t lit4 = allLit, open = inside & ~allLit;
  if (s.tiles && (open & ~nan)) {
    const __m128i ix = _mm256_cvttpd_epi32(ax), iy = _mm256_cvttpd_epi32(ay);
    const __m128i tile = _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(iy, SHADOW_TILE_SHIFT), _mm_set1_epi32(ShadowTilesPerRow(view->zWidth))),
                                       _mm_srai_epi32(ix, SHADOW_TILE_SHIFT));
    const int32_t gathered = open & ~nan;
    // Four loads of the lanes asked for (a gather waits longer here), put
    // together in registers.
    alignas(16) int32_t at[4];
    _mm_store_si128((__m128i *)at, tile);
    const auto bound = [&](int32_t i) {
      uint32_t v = 0;
      if (gathered >> i & 1) memcpy(&v, s.tiles + 2 * (size_t)at[i], sizeof v);
      return (int)v;
    };
    const __m128i bounds = _mm_setr_epi32(bound(0), bound(1), bound(2), bound(3));
    const __m128i least = _mm_and_si128(bounds, _mm_set1_epi32(0xFFFF)), greatest = _mm_srli_epi32(bounds, 16);
    const int32_t under = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_add_epi32(least, _mm_set1_epi32(1)), t))) & gathered;
    const int32_t over = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(t, greatest))) & gathered;
    lit4 |= under;
    open &= ~(under | over);
  }
  const auto fraction = [&](int32_t i) {
    if (!(tested >> i & 1)) return 1.0;
    if (open >> i & 1) return FilteredShadowAt(ws[i], sxs[i], sys[i], view, L->depthNear, L->depthScale, s.tiles);
    return lit4 >> i & 1 ? 1.0 : 0.0;
  };
  return _mm256_setr_pd(fraction(0), fraction(1), fraction(2), fraction(3));
}

// One spotlight's shade of four pixels (ShadeSpotPixelsWith), inlined in
// the batch's loop so that the call and its set-up are not paid per four.
ZT_SPAN_AVX2 __attribute__((always_inline)) inline void ShadeSpot4(const SpotPairInputs &s, const SpanBatch &b,
                                                                   int32_t first, int32_t lanes, __m256d z, __m256d n0,
                                                                   __m256d n1, __m256d n2) {
  const LightRecord *L = (const LightRecord *)g_FullRender.lights.data;
  const __m256d upp = Set4(s.unitsPerPixel);
  const __m256d px = _mm256_cvtepi32_pd(_mm_load_si128((const __m128i *)(b.x + first)));
  const __m256d py = _mm256_cvtepi32_pd(_mm_load_si128((const __m128i *)(b.y + first)));
  __m256d xv = _mm256_mul_pd(_mm256_sub_pd(px, Set4(s.centreX)), upp);
  __m256d yv = _mm256_mul_pd(_mm256_sub_pd(py, Set4(s.centreY)), upp);
  if (s.perspective) xv = _mm256_mul_pd(xv, z), yv = _mm256_mul_pd(yv, z);
  __m256d P[3], Ld[3];
  for (int k = 0; k < 3; ++k) {
    P[k] = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(Set4(s.camera[k]), _mm256_mul_pd(xv, Set4(s.viewX[k]))),
                                       _mm256_mul_pd(yv, Set4(s.viewY[k]))),
                         _mm256_mul_pd(z, Set4(s.viewDir[k])));
    Ld[k] = _mm256_sub_pd(Set4(s.apex[k]), P[k]);
  }
  const __m256d sign = _mm256_set1_pd(-0.0), tol = _mm256_set1_pd(VEC_ZERO_TOL);
  const __m256d tiny = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, Ld[0]), tol, _CMP_LT_OQ),
                                                   _mm256_cmp_pd(_mm256_andnot_pd(sign, Ld[1]), tol, _CMP_LT_OQ)),
                                     _mm256_cmp_pd(_mm256_andnot_pd(sign, Ld[2]), tol, _CMP_LT_OQ));
  const __m256d l2 = Dot3x4(Ld[0], Ld[1], Ld[2], Ld[0], Ld[1], Ld[2]);
  const __m256d scaled = _mm256_cmp_pd(l2, _mm256_set1_pd(VEC_UNITIZE_MIN_SQ), _CMP_GE_OQ);
  const __m256d k = _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_sqrt_pd(l2));
  for (__m256d &c : Ld) c = Unit4(c, tiny, scaled, k);
  // FinishSpotPixel four at a time: the cone and facing cosines held to
  // -1 .. 1, the falloff where the cone cosine is below the hotspot's, the
  // shadow fraction looked up for each pixel that needs it.
  const __m256d zero = _mm256_setzero_pd(), c = Clamp1x4(Dot3x4(Ld[0], Ld[1], Ld[2], Set4(s.axis[0]), Set4(s.axis[1]), Set4(s.axis[2])));
  __m256d d = Clamp1x4(Dot3x4(n0, n1, n2, Ld[0], Ld[1], Ld[2]));
  d = _mm256_andnot_pd(_mm256_cmp_pd(d, zero, _CMP_LT_OQ), d);
  const __m256d coneCos = _mm256_set1_pd(L->coneCos);
  const __m256d inside = _mm256_cmp_pd(c, coneCos, _CMP_GT_OQ);
  const int32_t insideBits = _mm256_movemask_pd(inside) & ((1 << lanes) - 1);
  alignas(16) int32_t out[3][4];
  const __m128i base[3] = {_mm_set1_epi32(s.base[0]), _mm_set1_epi32(s.base[1]), _mm_set1_epi32(s.base[2])};
  if (!insideBits) {
    for (int ch = 0; ch < 3; ++ch) _mm_store_si128((__m128i *)out[ch], base[ch]);
  } else {
    const __m256d t = _mm256_mul_pd(_mm256_sub_pd(c, coneCos), _mm256_set1_pd(L->falloff));
    const __m256d smooth = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(_mm256_set1_pd(3.0), _mm256_mul_pd(_mm256_set1_pd(2.0), t)), t), t);
    __m256d f = _mm256_blendv_pd(_mm256_set1_pd(1.0), smooth, _mm256_cmp_pd(c, _mm256_set1_pd(L->hotspotCos), _CMP_LT_OQ));
    const int32_t tested = s.maps ? insideBits & _mm256_movemask_pd(_mm256_cmp_pd(d, zero, _CMP_NEQ_UQ)) : 0;
    if (tested) {
      // The points in the light's view, only where a shadow is read (a
      // quarter of the batches read none: outside the cone or facing
      // away, which saves their two divides).
      const __m256d w = _mm256_add_pd(
          Dot3x4(P[0], P[1], P[2], Set4(s.depthRow[0]), Set4(s.depthRow[1]), Set4(s.depthRow[2])), Set4(s.depthRow[3]));
      const __m256d dx = _mm256_add_pd(Dot3x4(P[0], P[1], P[2], Set4(s.xRow[0]), Set4(s.xRow[1]), Set4(s.xRow[2])),
                                       Set4(s.xRow[3]));
      const __m256d dy = _mm256_add_pd(Dot3x4(P[0], P[1], P[2], Set4(s.yRow[0]), Set4(s.yRow[1]), Set4(s.yRow[2])),
                                       Set4(s.yRow[3]));
      const __m256d scale = Set4(s.scale);
      // Each shadow fraction alone; 1 (f unchanged) where none is read.
      alignas(32) double ws[4], sxs[4], sys[4];
      _mm256_store_pd(ws, w);
      _mm256_store_pd(sxs, _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(scale, dx), w), Set4(s.mapCentreX)));
      _mm256_store_pd(sys, _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(scale, dy), w), Set4(s.mapCentreY)));
      f = _mm256_mul_pd(f, ShadowFractions4(s, L, tested, ws, sxs, sys));
    }
    const __m256d dd = _mm256_mul_pd(d, f), half = _mm256_set1_pd(0.5);
    const __m128i lo = _mm_setzero_si128(), hi = _mm_set1_epi32(255);
    const __m128i in4 = _mm256_cvtpd_epi32(_mm256_and_pd(inside, _mm256_set1_pd(-1.0)));  // -1 inside, 0 outside
    for (int ch = 0; ch < 3; ++ch) {
      const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(L->colourFraction[ch] * s.K[ch]), dd), zero);
      const __m128i lit = _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(base[ch], _mm256_cvttpd_epi32(_mm256_add_pd(v, half))), lo), hi);
      _mm_store_si128((__m128i *)out[ch], _mm_blendv_epi8(base[ch], lit, in4));
    }
  }
  for (int32_t i = 0; i < lanes; ++i) {
    uint8_t *o = b.row[first + i] + 3 * (size_t)b.x[first + i];
    o[0] = (uint8_t)out[2][i], o[1] = (uint8_t)out[1][i], o[2] = (uint8_t)out[0][i];
  }
}

// The batch's unit normals (UnitOrZero with the span's 1 / |n|) and shades.
ZT_SPAN_AVX2 void ShadeBatch(const PixelSpanSetup &q, SpanBatch &b) {
  // Lanes past the count repeat the first pixel (worked and dropped).
  for (int32_t i = b.count; i % 4; ++i) {
    b.x[i] = b.x[0], b.y[i] = b.y[0], b.z[i] = b.z[0], b.row[i] = b.row[0];
    for (int k = 0; k < 3; ++k) b.n[k][i] = b.n[k][0];
  }
  const __m256d sign = _mm256_set1_pd(-0.0), tol = _mm256_set1_pd(VEC_ZERO_TOL), one = _mm256_set1_pd(1.0),
                minSq = _mm256_set1_pd(VEC_UNITIZE_MIN_SQ);
  for (int32_t i = 0; i < b.count; i += 4) {
    const __m256d N0 = _mm256_load_pd(b.n[0] + i), N1 = _mm256_load_pd(b.n[1] + i), N2 = _mm256_load_pd(b.n[2] + i);
    const __m256d l2 = Dot3x4(N0, N1, N2, N0, N1, N2);
    const __m256d k = _mm256_div_pd(one, _mm256_sqrt_pd(l2));
    const __m256d tiny = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, N0), tol, _CMP_LT_OQ),
                                                     _mm256_cmp_pd(_mm256_andnot_pd(sign, N1), tol, _CMP_LT_OQ)),
                                       _mm256_cmp_pd(_mm256_andnot_pd(sign, N2), tol, _CMP_LT_OQ));
    const __m256d scaled = _mm256_cmp_pd(l2, minSq, _CMP_GE_OQ);
    const int32_t lanes = b.count - i < 4 ? b.count - i : 4;
    if (q.diffuseHeadlight)
      ShadeHeadlight4(q, b, i, lanes, Unit4(N0, tiny, scaled, k), Unit4(N1, tiny, scaled, k), Unit4(N2, tiny, scaled, k));
    else
      ShadeSpot4(q.spot, b, i, lanes, _mm256_load_pd(b.z + i), Unit4(N0, tiny, scaled, k), Unit4(N1, tiny, scaled, k), Unit4(N2, tiny, scaled, k));
  }
  b.count = 0;
}

}  // namespace

void FlushSpanBatch(const PixelSpanSetup &q) {
  if (q.batch && q.batch->count) ShadeBatch(q, *q.batch);
}

namespace {

// For each set of passing lanes (bit i: lane i passed), the lanes in order
// packed to the front: as 32-bit halves of doubles for a permute, and as
// lane numbers.  Lanes past the count are lane 0 again (stored, not counted).
struct PackTables {
  int32_t halves[16][8];
  int32_t lanes[16][4];
};

constexpr PackTables MakePackTables() {
  PackTables t{};
  for (int32_t m = 0; m < 16; ++m) {
    int32_t n = 0;
    for (int32_t i = 0; i < 4; ++i)
      if (m >> i & 1) {
        t.lanes[m][n] = i, t.halves[m][2 * n] = 2 * i, t.halves[m][2 * n + 1] = 2 * i + 1;
        ++n;
      }
  }
  return t;
}

constexpr PackTables kPack = MakePackTables();

// The doubles of v in the order of a packing (kPack.halves).
ZT_SPAN_AVX2 inline __m256d PackLanes(__m256d v, __m256i order) {
  return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), order));
}

}  // namespace

ZT_SPAN_AVX2 void RenderSpanInBatches(const PixelSpanSetup &q, int32_t y, uint8_t *pixels, uint16_t *depths,
                                      int32_t x, int32_t end, double w, double dw, const double N[3],
                                      const double dN[3]) {
  SpanBatch own;
  own.count = 0;
  SpanBatch &b = q.batch ? *q.batch : own;
  // The running sums (w, n0, n1, n2) as one vector: each step adds the
  // same steps to each as the scalar sums would, one pixel after another.
  __m256d V = _mm256_setr_pd(w, N[0], N[1], N[2]);
  const __m256d D = _mm256_setr_pd(dw, dN[0], dN[1], dN[2]);
  const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd(), nearest = _mm256_set1_pd(q.depthNear),
                scale = _mm256_set1_pd(q.depthScale), top = _mm256_set1_pd(RENDER_DEPTH_STEPS_MAX);
  const __m256i rowPointer = _mm256_set1_epi64x((long long)(intptr_t)pixels);
  const __m128i rowNumber = _mm_set1_epi32(y);
  while (x < end) {
    const int32_t lanes = end - x < 4 ? end - x : 4;
    // Four pixels' sums (steps past the span's end are never read), then
    // one vector per quantity.
    const __m256d V0 = V, V1 = _mm256_add_pd(V0, D), V2 = _mm256_add_pd(V1, D), V3 = _mm256_add_pd(V2, D);
    V = _mm256_add_pd(V3, D);
    const __m256d t0 = _mm256_unpacklo_pd(V0, V1), t1 = _mm256_unpackhi_pd(V0, V1);
    const __m256d t2 = _mm256_unpacklo_pd(V2, V3), t3 = _mm256_unpackhi_pd(V2, V3);
    const __m256d ww = _mm256_permute2f128_pd(t0, t2, 0x20), n0 = _mm256_permute2f128_pd(t1, t3, 0x20);
    const __m256d n1 = _mm256_permute2f128_pd(t0, t2, 0x31), n2 = _mm256_permute2f128_pd(t1, t3, 0x31);
    const __m256d z = q.persp ? _mm256_andnot_pd(_mm256_cmp_pd(ww, zero, _CMP_EQ_OQ), _mm256_div_pd(one, ww)) : ww;
    // DepthStepsOf: held to 0 .. RENDER_DEPTH_STEPS_MAX (a NaN becomes
    // 0), then truncated.
    const __m256d steps = _mm256_min_pd(_mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(z, nearest), scale), zero), top);
    const __m128i bs = _mm256_cvttpd_epi32(steps);
    // The depth test of each pixel against its own buffer depth (0 .. 65535
    // as 32-bit numbers): passing pixels take their depth.
    int32_t pass;
    if (lanes == 4) {
      const __m128i old = _mm_loadl_epi64((const __m128i *)(depths + x));
      const __m128i bs16 = _mm_packus_epi32(bs, bs);
      pass = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(_mm_cvtepu16_epi32(old), bs)));
      _mm_storel_epi64((__m128i *)(depths + x), _mm_min_epu16(old, bs16));
    } else {
      alignas(16) int32_t bv[4];
      _mm_store_si128((__m128i *)bv, bs);
      pass = 0;
      for (int32_t i = 0; i < lanes; ++i) {
        const uint16_t d = depths[x + i], v = (uint16_t)bv[i];
        pass |= (v < d) << i;
        depths[x + i] = v < d ? v : d;
      }
    }
    // The passing pixels packed to the batch's end, in order.
    const int32_t j = b.count;
    const __m256i order = _mm256_loadu_si256((const __m256i *)kPack.halves[pass]);
    _mm256_storeu_pd(b.z + j, PackLanes(z, order));
    _mm256_storeu_pd(b.n[0] + j, PackLanes(n0, order));
    _mm256_storeu_pd(b.n[1] + j, PackLanes(n1, order));
    _mm256_storeu_pd(b.n[2] + j, PackLanes(n2, order));
    _mm_storeu_si128((__m128i *)(b.x + j),
                     _mm_add_epi32(_mm_set1_epi32(x), _mm_loadu_si128((const __m128i *)kPack.lanes[pass])));
    _mm_storeu_si128((__m128i *)(b.y + j), rowNumber);
    _mm256_storeu_si256((__m256i *)(b.row + j), rowPointer);
    b.count += __builtin_popcount((unsigned)pass);
    x += lanes;
    if (b.count > SPAN_BATCH_MAX - 4) ShadeBatch(q, b);
  }
  if (&b == &own && b.count) ShadeBatch(q, b);
}
