// scan_fill.cpp: the quick renderer's fixed-point filler: the reciprocal
// table, Gouraud spans with the depth test, and triangles and convex
// polygons filled row by row.  Clipping is in poly_clip.cpp.
#include "render/scan_fill.h"

#include <math.h>
#include <stddef.h>
#include <stdlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "display/vec_math.h"
#include "display/viewport.h"

int32_t *g_ReciprocalTable;
int32_t g_ReciprocalTableSize;

static const Viewport *s_FillTarget;

int32_t FixedMul(int32_t a, int32_t b) {
  return (int32_t)(((int64_t)a * (int64_t)b + FIXED_HALF) >> FIXED_SHIFT);
}

// The rounded integer of a 16.16 value, in 64 bits so that a depth near
// the top of the range cannot wrap while it is rounded.
static inline int32_t FixedRound(int32_t v) {
  return (int32_t)(((int64_t)v + FIXED_HALF) >> FIXED_SHIFT);
}

// A per-row or per-pixel step: reciprocal times a 64-bit difference, so
// that a 16.16 x difference cannot overflow before it is scaled.
static inline int32_t FixedStep(int32_t recip, int64_t delta) {
  return (int32_t)(((int64_t)recip * delta + FIXED_HALF) >> FIXED_SHIFT);
}

int32_t ReserveReciprocalTable(int32_t n) {
  if (n <= g_ReciprocalTableSize) return 1;
  int32_t *t = (int32_t *)malloc(sizeof *t * (size_t)n);
  if (!t) return 0;
  t[0] = 0;
  for (int32_t i = 1; i < n; ++i) t[i] = (int32_t)(65536.0 / i);
  free(g_ReciprocalTable);
  g_ReciprocalTable = t;
  g_ReciprocalTableSize = n;
  return 1;
}

int32_t InitReciprocalTable(void) { return ReserveReciprocalTable(RECIPROCAL_TABLE_SIZE); }

void FreeReciprocalTable(void) {
  free(g_ReciprocalTable);
  g_ReciprocalTable = NULL;
  g_ReciprocalTableSize = 0;
}

int32_t ReciprocalOf(int32_t n) {
  const int64_t a = n < 0 ? -(int64_t)n : (int64_t)n;
  if (a < g_ReciprocalTableSize) return g_ReciprocalTable[a];
  return a == 0 ? 0 : (int32_t)(65536.0 / (double)a);
}

void SetScanFillTarget(const Viewport *vp) { s_FillTarget = vp; }
const Viewport *ScanFillTarget(void) { return s_FillTarget; }

int32_t ScreenClipCode(double sx, double sy, int32_t width, int32_t height, int32_t *x, int32_t *y) {
  *x = *y = 0;
  if (!isfinite(sx) || !isfinite(sy)) return CLIP_SCREEN_BITS;
  if (fabs(sx) <= SCREEN_COORD_LIMIT && fabs(sy) <= SCREEN_COORD_LIMIT) {
    *x = RoundToInt(sx);
    *y = RoundToInt(sy);
    return (*x < 0 ? CLIP_LEFT : 0) | (*x >= width ? CLIP_RIGHT : 0) | (*y < 0 ? CLIP_BELOW : 0) |
           (*y >= height ? CLIP_ABOVE : 0);
  }
  return (sx < 0 ? CLIP_LEFT : 0) | (sx > width - 1 ? CLIP_RIGHT : 0) | (sy < 0 ? CLIP_BELOW : 0) |
         (sy > height - 1 ? CLIP_ABOVE : 0);
}

// 1/|n| in 16.16 on the hot path: the table, or computed past its end.
static inline int32_t FastReciprocal(int32_t n) {
  const uint32_t a = n < 0 ? 0u - (uint32_t)n : (uint32_t)n;
  if (a < (uint32_t)g_ReciprocalTableSize) return g_ReciprocalTable[a];
  return ReciprocalOf(n);
}

// The span's pixel range and its steps: pixels xs .. xs + n - 1, colour
// and depth stepped per pixel from their rounded starting values.
struct SpanSetup {
  int32_t xs, n;
  uint32_t c, z, dc, dz;
};

static inline bool SetUpSpan(SpanSetup *s, int32_t xLeft, int32_t xRight, int32_t cLeft, int32_t cRight,
                             int32_t zLeft, int32_t zRight) {
  s->xs = FixedRound(xLeft);
  s->n = FixedRound(xRight) - s->xs;
  if (s->n <= 0) return false;
  const int32_t r = FastReciprocal(s->n);
  s->dc = (uint32_t)FixedStep(r, (int64_t)cRight - cLeft);
  s->dz = (uint32_t)FixedStep(r, (int64_t)zRight - zLeft);
  s->c = (uint32_t)cLeft + FIXED_HALF;
  s->z = (uint32_t)zLeft + FIXED_HALF;
  return true;
}

// Pixels from..n-1 of the span one at a time, both buffers written
// without a branch (a failed test writes back what was there).  Depths
// are never negative, so their rounding needs no sign.
static inline void ScalarSpan(uint8_t *p, uint16_t *d, const SpanSetup &s, int32_t from) {
  uint32_t c = s.c + (uint32_t)from * s.dc, z = s.z + (uint32_t)from * s.dz;
  for (int32_t i = from; i < s.n; ++i) {
    const uint16_t z16 = (uint16_t)(z >> FIXED_SHIFT), old = d[i];
    const bool pass = z16 <= old;
    d[i] = pass ? z16 : old;
    p[i] = pass ? (uint8_t)(c >> FIXED_SHIFT) : p[i];
    c += s.dc;
    z += s.dz;
  }
}

#if defined(__SSE2__)
// Eight pixels a step.  Depths are compared as signed 16-bit values
// biased by 0x8000: the running depth carries the bias in its top bit
// (2^31 added), so an arithmetic shift gives the biased 16-bit depth and
// a signed pack keeps it exactly.  The colour's low 8 bits are kept as
// the scalar loop's cast keeps them.  A step whose lanes pass the span's
// end writes those lanes back unchanged, so it needs eight readable and
// writable pixels in both rows; the last step of a span that reaches
// within eight pixels of the row's end goes pixel by pixel instead.
static inline void VectorSpan(uint8_t *p, uint16_t *d, const SpanSetup &s, int32_t room) {
  const __m128i dz = _mm_set1_epi32((int32_t)s.dz), dc = _mm_set1_epi32((int32_t)s.dc);
  const __m128i dz4 = _mm_slli_epi32(dz, 2), dc4 = _mm_slli_epi32(dc, 2);
  const __m128i dz8 = _mm_slli_epi32(dz, 3), dc8 = _mm_slli_epi32(dc, 3);
  // Lanes 0..3 start at i steps from the first pixel (wrapping as the
  // scalar sums wrap), lanes 4..7 four steps on.
  __m128i z0 = _mm_add_epi32(_mm_set1_epi32((int32_t)(s.z ^ 0x80000000u)),
                     _mm_setr_epi32(0, (int32_t)s.dz, (int32_t)(2u * s.dz), (int32_t)(3u * s.dz)));
  __m128i c0 = _mm_add_epi32(_mm_set1_epi32((int32_t)s.c),
                             _mm_setr_epi32(0, (int32_t)s.dc, (int32_t)(2u * s.dc), (int32_t)(3u * s.dc)));
  __m128i z1 = _mm_add_epi32(z0, dz4), c1 = _mm_add_epi32(c0, dc4);
  const __m128i bias16 = _mm_set1_epi16((short)0x8000), low8 = _mm_set1_epi32(0xFF);
  const __m128i ramp = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  int32_t i = 0;
  for (; i < s.n; i += 8) {
    const int32_t left = s.n - i;
    if (left < 8 && room - i < 8) break;
    const __m128i zb = _mm_packs_epi32(_mm_srai_epi32(z0, FIXED_SHIFT), _mm_srai_epi32(z1, FIXED_SHIFT));
    const __m128i old = _mm_loadu_si128((const __m128i *)(d + i));
    // Lanes kept as they were: a failed depth test, or past the end.
    __m128i keep = _mm_cmpgt_epi16(zb, _mm_xor_si128(old, bias16));
    if (left < 8) keep = _mm_or_si128(keep, _mm_cmpgt_epi16(ramp, _mm_set1_epi16((short)(left - 1))));
    const __m128i z16 = _mm_xor_si128(zb, bias16);
    _mm_storeu_si128((__m128i *)(d + i), _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, z16)));
    const __m128i c16 = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(c0, FIXED_SHIFT), low8),
                                        _mm_and_si128(_mm_srli_epi32(c1, FIXED_SHIFT), low8));
    const __m128i c8 = _mm_packus_epi16(c16, c16), keep8 = _mm_packs_epi16(keep, keep);
    const __m128i oldc = _mm_loadl_epi64((const __m128i *)(p + i));
    _mm_storel_epi64((__m128i *)(p + i), _mm_or_si128(_mm_and_si128(keep8, oldc), _mm_andnot_si128(keep8, c8)));
    z0 = _mm_add_epi32(z0, dz8);
    z1 = _mm_add_epi32(z1, dz8);
    c0 = _mm_add_epi32(c0, dc8);
    c1 = _mm_add_epi32(c1, dc8);
  }
  if (i < s.n) ScalarSpan(p, d, s, i);
}
#endif

// Spans shorter than this go pixel by pixel: setting up the eight lanes
// costs more than one or two pixels (measured on triangles of at most 8
// pixels, whose rows are mostly this short).
constexpr int32_t SCALAR_SPAN_LIMIT = 3;

// A span of rows whose length is not known: pixel by pixel.
static inline void DepthSpan(uint8_t *row, uint16_t *depthRow, int32_t xLeft, int32_t xRight, int32_t cLeft,
                             int32_t cRight, int32_t zLeft, int32_t zRight) {
  SpanSetup s;
  if (SetUpSpan(&s, xLeft, xRight, cLeft, cRight, zLeft, zRight)) ScalarSpan(row + s.xs, depthRow + s.xs, s, 0);
}

void DrawDepthSpan(uint8_t *row, uint16_t *depthRow, int32_t xLeft, int32_t xRight,
                   int32_t cLeft, int32_t cRight, int32_t zLeft, int32_t zRight) {
  DepthSpan(row, depthRow, xLeft, xRight, cLeft, cRight, zLeft, zRight);
}

// One polygon edge stepped row by row: x, colour and depth in 16.16.
struct FixedEdge {
  int32_t x, dx, c, dc, z, dz;
};

// r is the reciprocal of the edge's row count.
static inline void SetupFixedEdgeWith(FixedEdge *e, const ScanVertex *from, const ScanVertex *to, int32_t r) {
  e->x = (int32_t)((int64_t)from->x * FIXED_ONE);
  e->dx = FixedStep(r, (int64_t)(to->x - from->x) * FIXED_ONE);
  e->c = from->colour;
  e->dc = FixedStep(r, (int64_t)to->colour - from->colour);
  e->z = from->depth;
  e->dz = FixedStep(r, (int64_t)to->depth - from->depth);
}

static inline void SetupFixedEdge(FixedEdge *e, const ScanVertex *from, const ScanVertex *to) {
  SetupFixedEdgeWith(e, from, to, FastReciprocal(to->y - from->y));
}

// One row on, each sum wrapping in 32 bits as the span's sums do.
static inline int32_t WrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

static inline void StepFixedEdge(FixedEdge *e) {
  e->x = WrapAdd(e->x, e->dx);
  e->c = WrapAdd(e->c, e->dc);
  e->z = WrapAdd(e->z, e->dz);
}

// The target's buffers, read once per polygon.
struct FillBuffers {
  uint8_t **rows;
  uint16_t *depth;
  size_t depthWidth;
  int32_t width, height;
};

static inline bool TakeFillBuffers(FillBuffers *b) {
  const Viewport *vp = s_FillTarget;
  if (!vp || !vp->rows || !vp->zBuffer) return false;
  b->rows = vp->rows;
  b->depth = vp->zBuffer;
  b->depthWidth = (size_t)vp->zWidth;
  b->width = vp->width < vp->zWidth ? vp->width : vp->zWidth;
  b->height = vp->height < vp->zHeight ? vp->height : vp->zHeight;
  return true;
}

// GCC 12's 512-bit intrinsics pass an undefined vector as the unused
// merge source, which its uninitialised-value warnings report wherever
// the kernels are inlined (the templates below are instantiated at the
// end of the file); the value is never read.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// ---- Kernels: one span of one row, p and d at its first pixel, room
// pixels from there to the end of both rows (room >= s.n), s.n >= 0. ----

// Pixel by pixel: the plain form, for processors without vector units and
// for the tests that hold the vector forms to it.
struct ScalarKernel {
  static inline void Run(uint8_t *p, uint16_t *d, int32_t, const SpanSetup &s) { ScalarSpan(p, d, s, 0); }
};

#if defined(__SSE2__)
struct Sse2Kernel {
  static inline void Run(uint8_t *p, uint16_t *d, int32_t room, const SpanSetup &s) {
    if (s.n < SCALAR_SPAN_LIMIT) ScalarSpan(p, d, s, 0);
    else VectorSpan(p, d, s, room);
  }
};
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define ZT_FILL_AVX2 __attribute__((target("avx2")))

// Sixteen pixels a step in one 256-bit register of depths.  Every step
// loads and stores sixteen whole pixels of both rows, the window moved
// left where it would pass the row's end (rows of at least
// AVX2_SPAN_LANES pixels), and its lanes outside the span written back
// as they were: a short span costs one step with no head or tail loop.
// Lane k of a step holds the span's start plus (its pixel - the first)
// steps, wrapping as repeated 32-bit adds wrap.  The 32-bit lanes hold
// pixels 0-3 and 8-11 in one register and 4-7 and 12-15 in the other,
// the order in which an unsigned pack of the two gives pixels 0-15.
constexpr int32_t AVX2_SPAN_LANES = 16;

struct Avx2Kernel {
  ZT_FILL_AVX2 static inline void Run(uint8_t *p, uint16_t *d, int32_t room, const SpanSetup &s) {
    const __m256i dcv = _mm256_set1_epi32((int32_t)s.dc), dzv = _mm256_set1_epi32((int32_t)s.dz);
    const __m256i order = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
    const __m256i dcLo = _mm256_mullo_epi32(dcv, order), dzLo = _mm256_mullo_epi32(dzv, order);
    const __m256i dcHi = _mm256_add_epi32(dcLo, _mm256_slli_epi32(dcv, 2));
    const __m256i dzHi = _mm256_add_epi32(dzLo, _mm256_slli_epi32(dzv, 2));
    const __m256i ramp = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i low8 = _mm256_set1_epi16(0xFF);
    int32_t done = 0;
    do {
      const int32_t base = done < room - AVX2_SPAN_LANES ? done : room - AVX2_SPAN_LANES;
      const int32_t left = s.n - done < AVX2_SPAN_LANES ? s.n - done : AVX2_SPAN_LANES;
      // Lane k is pixel done + k + (base - done) of the span.
      const __m256i j = _mm256_add_epi16(ramp, _mm256_set1_epi16((short)(base - done)));
      const __m256i in = _mm256_andnot_si256(_mm256_cmpgt_epi16(_mm256_setzero_si256(), j),
                                             _mm256_cmpgt_epi16(_mm256_set1_epi16((short)left), j));
      const __m256i c0 = _mm256_set1_epi32((int32_t)(s.c + (uint32_t)base * s.dc));
      const __m256i z0 = _mm256_set1_epi32((int32_t)(s.z + (uint32_t)base * s.dz));
      const __m256i z16 = _mm256_packus_epi32(_mm256_srli_epi32(_mm256_add_epi32(z0, dzLo), FIXED_SHIFT),
                                              _mm256_srli_epi32(_mm256_add_epi32(z0, dzHi), FIXED_SHIFT));
      const __m256i c16 = _mm256_and_si256(
          _mm256_packus_epi32(_mm256_srli_epi32(_mm256_add_epi32(c0, dcLo), FIXED_SHIFT),
                              _mm256_srli_epi32(_mm256_add_epi32(c0, dcHi), FIXED_SHIFT)),
          low8);
      const __m256i old = _mm256_loadu_si256((const __m256i *)(d + base));
      // Written: inside the span and not farther than what is there.
      const __m256i write = _mm256_and_si256(in, _mm256_cmpeq_epi16(_mm256_min_epu16(z16, old), z16));
      _mm256_storeu_si256((__m256i *)(d + base), _mm256_blendv_epi8(old, z16, write));
      const __m256i oldp = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i *)(p + base)));
      const __m256i px = _mm256_blendv_epi8(oldp, c16, write);
      const __m256i px8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(px, px), 0x08);
      _mm_storeu_si128((__m128i *)(p + base), _mm256_castsi256_si128(px8));
      done += AVX2_SPAN_LANES;
    } while (done < s.n);
  }
};

// Sixteen pixels a step under a lane mask: masked lanes are neither read
// nor written, so a step may reach past the row's end and needs no
// window or tail, and an empty span costs one step that writes nothing.
// Lane k holds the span's start plus k steps; the rounded depth and
// colour are bytes 2-3 and byte 2 of each 32-bit lane, gathered by one
// permutation each.
#define ZT_FILL_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,bmi2")))
constexpr int32_t AVX512_SPAN_LANES = 16;

// One step: the lanes in of the pixels at p and depths at d take the
// rounded colours and depths of c and z where they pass the depth test.
ZT_FILL_AVX512 static inline void Avx512SpanStep(uint8_t *p, uint16_t *d, __mmask16 in, __m512i c, __m512i z) {
  const __m512i highWords = _mm512_setr_epi32(0x00030001, 0x00070005, 0x000B0009, 0x000F000D, 0x00130011,
                                              0x00170015, 0x001B0019, 0x001F001D, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m512i thirdBytes = _mm512_setr_epi32(0x0E0A0602, 0x1E1A1612, 0x2E2A2622, 0x3E3A3632, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0);
  const __m256i z16 = _mm512_castsi512_si256(_mm512_permutexvar_epi16(highWords, z));
  const __m256i old = _mm256_maskz_loadu_epi16(in, d);
  const __mmask16 write = _mm256_mask_cmple_epu16_mask(in, z16, old);
  _mm256_mask_storeu_epi16(d, write, z16);
  _mm_mask_storeu_epi8(p, write, _mm512_castsi512_si128(_mm512_permutexvar_epi8(thirdBytes, c)));
}

struct Avx512Kernel {
  ZT_FILL_AVX512 static inline void Run(uint8_t *p, uint16_t *d, int32_t, const SpanSetup &s) {
    const __m512i order = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i dcv = _mm512_set1_epi32((int32_t)s.dc), dzv = _mm512_set1_epi32((int32_t)s.dz);
    __m512i c = _mm512_add_epi32(_mm512_set1_epi32((int32_t)s.c), _mm512_mullo_epi32(dcv, order));
    __m512i z = _mm512_add_epi32(_mm512_set1_epi32((int32_t)s.z), _mm512_mullo_epi32(dzv, order));
    int32_t left = s.n;
    for (;;) {
      // bzhi reads only the low byte of its count: held to 16.
      const __mmask16 in =
          (__mmask16)_bzhi_u32(0xFFFFu, (uint32_t)(left < AVX512_SPAN_LANES ? left : AVX512_SPAN_LANES));
      Avx512SpanStep(p, d, in, c, z);
      left -= AVX512_SPAN_LANES;
      if (left <= 0) break;
      c = _mm512_add_epi32(c, _mm512_slli_epi32(dcv, 4));
      z = _mm512_add_epi32(z, _mm512_slli_epi32(dzv, 4));
      p += AVX512_SPAN_LANES;
      d += AVX512_SPAN_LANES;
    }
  }
};
#endif

// ---- Row walkers, shared by every kernel. ----

// The span between the edges a and c in row y of the buffers at rows and
// depthRow, the edge of smaller x on the left.  Unchecked: the caller
// knows that the row and both ends lie in the target and that the
// reciprocal table holds the span's length.
template <class Kernel>
static inline void RowSpan(uint8_t *row, uint16_t *depthRow, int32_t width, const FixedEdge &a, const FixedEdge &c) {
  const bool aLeft = a.x <= c.x;
  const int32_t xl = aLeft ? a.x : c.x, xr = aLeft ? c.x : a.x;
  const int32_t cl = aLeft ? a.c : c.c, cr = aLeft ? c.c : a.c;
  const int32_t zl = aLeft ? a.z : c.z, zr = aLeft ? c.z : a.z;
  SpanSetup s;
  s.xs = FixedRound(xl);
  s.n = FixedRound(xr) - s.xs;
  if (s.n <= 0) return;
  const int32_t r = g_ReciprocalTable[s.n];
  s.dc = (uint32_t)FixedStep(r, (int64_t)cr - cl);
  s.dz = (uint32_t)FixedStep(r, (int64_t)zr - zl);
  s.c = (uint32_t)cl + FIXED_HALF;
  s.z = (uint32_t)zl + FIXED_HALF;
  Kernel::Run(row + s.xs, depthRow + s.xs, width - s.xs, s);
}

// The same with every check: rows and columns outside the target are
// never written, and spans past the table compute their reciprocal.
template <class Kernel>
static inline void CheckedRowSpan(const FillBuffers &b, int32_t y, const FixedEdge &a, const FixedEdge &c) {
  if ((uint32_t)y >= (uint32_t)b.height) return;
  const bool aLeft = a.x <= c.x;
  const FixedEdge &l = aLeft ? a : c, &r = aLeft ? c : a;
  if (FixedRound(l.x) < 0 || FixedRound(r.x) > b.width) return;
  SpanSetup s;
  if (!SetUpSpan(&s, l.x, r.x, l.c, r.c, l.z, r.z)) return;
  Kernel::Run(b.rows[y] + s.xs, b.depth + (size_t)y * b.depthWidth + s.xs, b.width - s.xs, s);
}

// Rows y .. y + count - 1 between the edges a and c, both stepped on.
// With fast set, every corner lies in the target, which is narrower than
// the reciprocal table and at most SCAN_FAST_ROWS_MAX high: an edge then
// never strays half a pixel past its corners (its step is the exact one
// cut toward zero, plus at most half a unit of rounding per row), so no
// span leaves the target and no row needs a check.
constexpr int32_t SCAN_FAST_ROWS_MAX = 32767;

// Rows of the fast case one by one.
template <class Kernel>
struct RowByRow {
  __attribute__((always_inline)) static inline void Segment(const FillBuffers &b, int32_t y, int32_t count, FixedEdge &a, FixedEdge &c) {
    FixedEdge ea = a, ec = c;
    uint8_t *const *row = b.rows + y;
    uint16_t *depthRow = b.depth + (size_t)y * b.depthWidth;
    for (int32_t i = 0; i < count; ++i) {
      RowSpan<Kernel>(row[i], depthRow, b.width, ea, ec);
      depthRow += b.depthWidth;
      StepFixedEdge(&ea);
      StepFixedEdge(&ec);
    }
    a = ea;
    c = ec;
  }
  // A triangle's rows: m rows between the long and the upper edge, then
  // count - m between the long and the lower edge.
  __attribute__((always_inline)) static inline void Triangle(const FillBuffers &b, int32_t y, int32_t m,
                                                             int32_t count, FixedEdge &lng, FixedEdge &upper,
                                                             FixedEdge &lower) {
    if (m > 0) Segment(b, y, m, lng, upper);
    if (count > m) Segment(b, y + m, count - m, lng, lower);
  }
};

// The fast case's edges of a triangle whose corners are ordered by row.
// Each edge runs down no more rows than the target has, and the table is
// longer than that.
static inline void FastTriangleEdges(const ScanVertex *top, const ScanVertex *mid, const ScanVertex *bot,
                                     FixedEdge *lng, FixedEdge *upper, FixedEdge *lower) {
  const int32_t *recip = g_ReciprocalTable;
  SetupFixedEdgeWith(lng, top, bot, recip[bot->y - top->y]);
  SetupFixedEdgeWith(upper, top, mid, recip[mid->y - top->y]);
  SetupFixedEdgeWith(lower, mid, bot, recip[bot->y - mid->y]);
}

// How a kernel fills the rows of the fast case: row by row unless it
// says otherwise.
template <class Kernel>
struct FastRows : RowByRow<Kernel> {
  __attribute__((always_inline)) static inline void Corners(const FillBuffers &b, const ScanVertex *top,
                                                            const ScanVertex *mid, const ScanVertex *bot) {
    FixedEdge lng, upper, lower;
    FastTriangleEdges(top, mid, bot, &lng, &upper, &lower);
    FastRows::Triangle(b, top->y, mid->y - top->y, bot->y - top->y, lng, upper, lower);
  }
};

template <class Kernel>
static inline void FillRows(const FillBuffers &b, bool fast, int32_t y, int32_t count, FixedEdge &a, FixedEdge &c) {
  if (count <= 0) return;
  if (fast) {
    FastRows<Kernel>::Segment(b, y, count, a, c);
    return;
  }
  for (int32_t i = 0; i < count; ++i, ++y) {
    CheckedRowSpan<Kernel>(b, y, a, c);
    StepFixedEdge(&a);
    StepFixedEdge(&c);
  }
}

static inline bool FastTarget(const FillBuffers &b) {
  return b.width < g_ReciprocalTableSize && b.height < g_ReciprocalTableSize && b.width <= SCAN_FAST_ROWS_MAX &&
         b.height <= SCAN_FAST_ROWS_MAX;
}

static inline bool Inside(const FillBuffers &b, const ScanVertex *v) {
  return ((uint32_t)v->x < (uint32_t)b.width) & ((uint32_t)v->y < (uint32_t)b.height);
}

// Triangles with a corner outside the target, or targets too large for
// the fast case: every row checked.  Kept out of line so that the fast
// case compiles as a small function of its own.
template <class Kernel>
__attribute__((noinline)) static void CheckedTriangleRows(const FillBuffers &buf, const ScanVertex *top,
                                                          const ScanVertex *mid, const ScanVertex *bot) {
  FixedEdge lng, upper, lower;
  SetupFixedEdge(&lng, top, bot);
  SetupFixedEdge(&upper, top, mid);
  SetupFixedEdge(&lower, mid, bot);
  FillRows<Kernel>(buf, false, top->y, mid->y - top->y, lng, upper);
  FillRows<Kernel>(buf, false, mid->y, bot->y - mid->y, lng, lower);
}

// The rows of a triangle whose corners are ordered by row.
template <class Kernel>
static inline void OrderedTriangleRows(const FillBuffers &buf, const ScanVertex *top, const ScanVertex *mid,
                                       const ScanVertex *bot) {
  if (!(FastTarget(buf) && (Inside(buf, top) & Inside(buf, mid) & Inside(buf, bot)))) {
    CheckedTriangleRows<Kernel>(buf, top, mid, bot);
    return;
  }
  FastRows<Kernel>::Corners(buf, top, mid, bot);
}

template <class Kernel>
static inline void PolygonRows(const FillBuffers &buf, const ScanVertex *v, int32_t count) {
  int32_t top = 0, maxY = v[0].y;
  for (int32_t i = 1; i < count; ++i) {
    if (v[i].y < v[top].y) top = i;
    if (v[i].y > maxY) maxY = v[i].y;
  }
  if (maxY == v[top].y) return;
  bool fast = FastTarget(buf);
  for (int32_t i = 0; i < count; ++i) fast = fast && Inside(buf, &v[i]);
  // Chain a walks to decreasing indices, chain b to increasing ones.
  int32_t ia = top, na = (top + count - 1) % count, ib = top, nb = (top + 1) % count;
  FixedEdge ea, eb;
  SetupFixedEdge(&ea, &v[ia], &v[na]);
  SetupFixedEdge(&eb, &v[ib], &v[nb]);
  int32_t y = v[top].y;
  // Each pass advances at least one chain, and neither passes the last row:
  // at most count passes per chain.
  for (int32_t guard = 0; guard < 2 * count + 2; ++guard) {
    const int32_t stop = v[na].y < v[nb].y ? v[na].y : v[nb].y;
    FillRows<Kernel>(buf, fast, y, stop - y, ea, eb);
    if (stop > y) y = stop;
    if (stop >= maxY) return;
    if (v[na].y == stop) {
      ia = na;
      na = (na + count - 1) % count;
      SetupFixedEdge(&ea, &v[ia], &v[na]);
    }
    if (v[nb].y == stop) {
      ib = nb;
      nb = (nb + 1) % count;
      SetupFixedEdge(&eb, &v[ib], &v[nb]);
    }
  }
}

// Edge e stepped count rows on at once.
static inline void SkipRows(FixedEdge *e, int32_t count) {
  const uint32_t k = (uint32_t)count;
  e->x = (int32_t)((uint32_t)e->x + k * (uint32_t)e->dx);
  e->c = (int32_t)((uint32_t)e->c + k * (uint32_t)e->dc);
  e->z = (int32_t)((uint32_t)e->z + k * (uint32_t)e->dz);
}

#if defined(__x86_64__) && defined(__GNUC__)
// ---- The span set-ups of eight rows at a time in AVX2 lanes. ----

// A corner's x, y, colour and depth, read as one 16-byte vector.
static_assert(offsetof(ScanVertex, x) == 0 && offsetof(ScanVertex, y) == 4 && offsetof(ScanVertex, colour) == 8 &&
                  offsetof(ScanVertex, depth) == 12,
              "corner fields out of order");

// An edge's x (16.16), colour and depth in lanes 0, 2 and 3 of e (lane 1
// holds the corner's row and is never read) and their steps in the same
// lanes of d: FixedStep of r and each 64-bit difference, x's difference
// in 16.16.  The product r x difference is made modulo 2^64 from the two
// 32-bit halves of the difference, and bits 16..47 of it plus FIXED_HALF
// are the step, as FixedStep's arithmetic shift and cut give them.
ZT_FILL_AVX2 static inline void Avx2Edge(__m128i *e, __m128i *d, const ScanVertex *from, const ScanVertex *to,
                                         int32_t r) {
  const __m128i f = _mm_loadu_si128((const __m128i *)from), t = _mm_loadu_si128((const __m128i *)to);
  *e = _mm_blend_epi32(f, _mm_slli_epi32(f, FIXED_SHIFT), 1);
  __m256i diff = _mm256_sub_epi64(_mm256_cvtepi32_epi64(t), _mm256_cvtepi32_epi64(f));
  diff = _mm256_blend_epi32(diff, _mm256_slli_epi64(diff, FIXED_SHIFT), 0x03);
  const __m256i rv = _mm256_set1_epi64x(r);
  const __m256i prod = _mm256_add_epi64(_mm256_mul_epu32(rv, diff),
                                        _mm256_slli_epi64(_mm256_mul_epu32(rv, _mm256_srli_epi64(diff, 32)), 32));
  const __m256i step = _mm256_srli_epi64(_mm256_add_epi64(prod, _mm256_set1_epi64x(FIXED_HALF)), FIXED_SHIFT);
  *d = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(step, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}


constexpr int32_t AVX2_FEW_ROWS = 4;

// An edge's value after the lanes' row counts, start and step in every
// lane (wrapping as the repeated adds wrap).
ZT_FILL_AVX2 static inline __m256i Avx2Lanes(__m256i rows, __m256i start, __m256i step) {
  return _mm256_add_epi32(start, _mm256_mullo_epi32(rows, step));
}

// As Avx2Lanes, lane by lane of the edge (start 1, step 1) where use1 is
// set, else of (start 2, step 2): the start and step are picked before
// the one product, which gives the same wrapped sums.
ZT_FILL_AVX2 static inline __m256i Avx2EitherLanes(__m256i rows, __m256i use1, __m256i start1, __m256i step1,
                                                   __m256i start2, __m256i step2) {
  return Avx2Lanes(rows, _mm256_blendv_epi8(start2, start1, use1), _mm256_blendv_epi8(step2, step1, use1));
}

// (recip x (right - left) + FIXED_HALF) >> 16, low 32 bits, for eight
// spans whose difference fits in 32 bits (Avx2Overflows says where it
// does not): the even and the odd lanes'
// 64-bit products, shifted (the low 32 bits of a logical and of an
// arithmetic shift by 16 agree).
ZT_FILL_AVX2 static inline __m256i Avx2Steps(__m256i recip, __m256i left, __m256i right) {
  const __m256i half = _mm256_set1_epi64x(FIXED_HALF);
  const __m256i d = _mm256_sub_epi32(right, left);
  const __m256i even = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epi32(recip, d), half), FIXED_SHIFT);
  const __m256i odd = _mm256_srli_epi64(
      _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(recip, 32), _mm256_srli_epi64(d, 32)), half), FIXED_SHIFT);
  return _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
}

// Two rows' spans at once, eight pixels of each a step: row A in the low
// 128-bit half of every register, row B in the high half, so that the
// lane-wise packs of AVX2 give each row's eight depths and colours in its
// own half.  pick selects the two rows' lanes of the eight-row set-up
// vectors (A's lane in 32-bit lanes 0-3, B's in 4-7); live holds, per
// 32-bit lane, whether its row is drawn.  Every step loads and stores
// eight whole pixels of both rows, the lanes outside a span written back
// as they were; the caller makes sure that both rows have them.  Row B
// is stored before row A, so that a row B standing in for a missing one
// (the same addresses as A, no lane live) leaves A's pixels.
ZT_FILL_AVX2 static inline void Avx2RowPair(uint8_t *pa, uint16_t *da, uint8_t *pb, uint16_t *db, int32_t steps,
                                            __m256i pick, __m256i live, __m256i len, __m256i c0, __m256i z0,
                                            __m256i dc, __m256i dz) {
  const __m256i quad = _mm256_setr_epi32(0, 1, 2, 3, 0, 1, 2, 3);
  const __m256i n = _mm256_and_si256(_mm256_permutevar8x32_epi32(len, pick), live);
  const __m256i dcp = _mm256_permutevar8x32_epi32(dc, pick), dzp = _mm256_permutevar8x32_epi32(dz, pick);
  // Pixels 0-3 of each row in lo, 4-7 in hi.
  __m256i cLo = _mm256_add_epi32(_mm256_permutevar8x32_epi32(c0, pick), _mm256_mullo_epi32(dcp, quad));
  __m256i zLo = _mm256_add_epi32(_mm256_permutevar8x32_epi32(z0, pick), _mm256_mullo_epi32(dzp, quad));
  __m256i cHi = _mm256_add_epi32(cLo, _mm256_slli_epi32(dcp, 2));
  __m256i zHi = _mm256_add_epi32(zLo, _mm256_slli_epi32(dzp, 2));
  const __m256i dc8 = _mm256_slli_epi32(dcp, 3), dz8 = _mm256_slli_epi32(dzp, 3);
  // Each row's span length in its eight 16-bit lanes, and the lanes'
  // pixel numbers: both below 2^15, as the steps stay inside rows of at
  // most SCAN_FAST_ROWS_MAX pixels.
  const __m256i n16 = _mm256_packs_epi32(n, n);
  __m256i k16 = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i eight = _mm256_set1_epi16(8), low8 = _mm256_set1_epi16(0xFF);
  for (int32_t step = 0;;) {
    const __m256i in = _mm256_cmpgt_epi16(n16, k16);
    const __m256i z16 =
        _mm256_packus_epi32(_mm256_srli_epi32(zLo, FIXED_SHIFT), _mm256_srli_epi32(zHi, FIXED_SHIFT));
    const __m256i c16 = _mm256_and_si256(
        _mm256_packus_epi32(_mm256_srli_epi32(cLo, FIXED_SHIFT), _mm256_srli_epi32(cHi, FIXED_SHIFT)), low8);
    const __m256i old = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)da)),
                                                _mm_loadu_si128((const __m128i *)db), 1);
    const __m128i oldp8 =
        _mm_unpacklo_epi64(_mm_loadl_epi64((const __m128i *)pa), _mm_loadl_epi64((const __m128i *)pb));
    // Written: inside its row's span and not farther than what is there.
    const __m256i write = _mm256_and_si256(in, _mm256_cmpeq_epi16(_mm256_min_epu16(z16, old), z16));
    const __m256i depth = _mm256_blendv_epi8(old, z16, write);
    const __m256i px = _mm256_blendv_epi8(_mm256_cvtepu8_epi16(oldp8), c16, write);
    const __m256i px8 = _mm256_packus_epi16(px, px);
    _mm_storeu_si128((__m128i *)db, _mm256_extracti128_si256(depth, 1));
    _mm_storel_epi64((__m128i *)pb, _mm256_extracti128_si256(px8, 1));
    _mm_storeu_si128((__m128i *)da, _mm256_castsi256_si128(depth));
    _mm_storel_epi64((__m128i *)pa, _mm256_castsi256_si128(px8));
    if (++step == steps) break;
    cLo = _mm256_add_epi32(cLo, dc8);
    cHi = _mm256_add_epi32(cHi, dc8);
    zLo = _mm256_add_epi32(zLo, dz8);
    zHi = _mm256_add_epi32(zHi, dz8);
    k16 = _mm256_add_epi16(k16, eight);
    pa += 8;
    pb += 8;
    da += 8;
    db += 8;
  }
}

// One row's step over the sixteen columns at p and d: column j takes
// cb + j x dc and zb + j x dz where lo <= j < hi and it passes the depth
// test.  The 32-bit lanes hold columns 0-3 and 8-11 in one register and
// 4-7 and 12-15 in the other, as in Avx2Kernel.
ZT_FILL_AVX2 static inline void Avx2WindowRow(uint8_t *p, uint16_t *d, int32_t cb, int32_t dc, int32_t zb, int32_t dz,
                                              int32_t lo, int32_t hi) {
  const __m256i order = _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11);
  const __m256i ramp = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i dcv = _mm256_set1_epi32(dc), dzv = _mm256_set1_epi32(dz);
  const __m256i cLo = _mm256_add_epi32(_mm256_set1_epi32(cb), _mm256_mullo_epi32(dcv, order));
  const __m256i zLo = _mm256_add_epi32(_mm256_set1_epi32(zb), _mm256_mullo_epi32(dzv, order));
  const __m256i cHi = _mm256_add_epi32(cLo, _mm256_slli_epi32(dcv, 2));
  const __m256i zHi = _mm256_add_epi32(zLo, _mm256_slli_epi32(dzv, 2));
  const __m256i z16 = _mm256_packus_epi32(_mm256_srli_epi32(zLo, FIXED_SHIFT), _mm256_srli_epi32(zHi, FIXED_SHIFT));
  const __m256i c16 = _mm256_and_si256(
      _mm256_packus_epi32(_mm256_srli_epi32(cLo, FIXED_SHIFT), _mm256_srli_epi32(cHi, FIXED_SHIFT)),
      _mm256_set1_epi16(0xFF));
  const __m256i in = _mm256_andnot_si256(_mm256_cmpgt_epi16(_mm256_set1_epi16((short)lo), ramp),
                                         _mm256_cmpgt_epi16(_mm256_set1_epi16((short)hi), ramp));
  const __m256i old = _mm256_loadu_si256((const __m256i *)d);
  const __m256i write = _mm256_and_si256(in, _mm256_cmpeq_epi16(_mm256_min_epu16(z16, old), z16));
  _mm256_storeu_si256((__m256i *)d, _mm256_blendv_epi8(old, z16, write));
  const __m256i oldp = _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i *)p));
  const __m256i px = _mm256_blendv_epi8(oldp, c16, write);
  const __m256i px8 = _mm256_permute4x64_epi64(_mm256_packus_epi16(px, px), 0x08);
  _mm_storeu_si128((__m128i *)p, _mm256_castsi256_si128(px8));
}

// The sign bit of each 32-bit lane set where right - left overflows 32 bits.
ZT_FILL_AVX2 static inline __m256i Avx2OverflowSigns(__m256i left, __m256i right) {
  const __m256i d = _mm256_sub_epi32(right, left);
  return _mm256_and_si256(_mm256_xor_si256(right, left), _mm256_xor_si256(right, d));
}

// As Avx512Rows, eight rows a step, their spans filled two rows at a time
// (Avx2RowPair) where every step of the eight rows stays inside them and
// no span's difference overflows 32 bits, else one by one.
// The edges of Avx2Rows, each value in every lane: a, b1 and b2 pulled
// back m rows, their x, colour and depth starts (x0 c0 z0) and steps.
struct Avx2RowEdges {
  __m256i ax0, adx, ac0, adc, az0, adz;
  __m256i b1x0, b1dx, b1c0, b1dc, b1z0, b1dz;
  __m256i b2x0, b2dx, b2c0, b2dc, b2z0, b2dz;
};

ZT_FILL_AVX2 static inline void Avx2Rows(const FillBuffers &b, int32_t y, int32_t count, int32_t m,
                                         const Avx2RowEdges &e, int32_t window) {
  alignas(32) int32_t xs[8], n[8];
  const __m256i order = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i half = _mm256_set1_epi32(FIXED_HALF);
  const __m256i pairOrder = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
  uint8_t *const *rows = b.rows + y;
  uint16_t *depthRow = b.depth + (size_t)y * b.depthWidth;
  const size_t dw = b.depthWidth;
  for (int32_t first = 0; first < count; first += 8) {
    const __m256i i = _mm256_add_epi32(order, _mm256_set1_epi32(first));
    const __m256i upper = _mm256_cmpgt_epi32(_mm256_set1_epi32(m), i);
    const __m256i ax = Avx2Lanes(i, e.ax0, e.adx), ac = Avx2Lanes(i, e.ac0, e.adc), az = Avx2Lanes(i, e.az0, e.adz);
    const __m256i bx = Avx2EitherLanes(i, upper, e.b1x0, e.b1dx, e.b2x0, e.b2dx);
    const __m256i bc = Avx2EitherLanes(i, upper, e.b1c0, e.b1dc, e.b2c0, e.b2dc);
    const __m256i bz = Avx2EitherLanes(i, upper, e.b1z0, e.b1dz, e.b2z0, e.b2dz);
    // The left end is b where a.x > b.x.
    const __m256i bLeft = _mm256_cmpgt_epi32(ax, bx);
    const __m256i xl = _mm256_blendv_epi8(ax, bx, bLeft), xr = _mm256_blendv_epi8(bx, ax, bLeft);
    const __m256i cl = _mm256_blendv_epi8(ac, bc, bLeft), cr = _mm256_blendv_epi8(bc, ac, bLeft);
    const __m256i zl = _mm256_blendv_epi8(az, bz, bLeft), zr = _mm256_blendv_epi8(bz, az, bLeft);
    const __m256i s = _mm256_srai_epi32(_mm256_add_epi32(xl, half), FIXED_SHIFT);
    const __m256i len = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_add_epi32(xr, half), FIXED_SHIFT), s);
    const int32_t here = count - first < 8 ? count - first : 8;
    const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(here), order);
    // The table's trunc(65536 / len) by one division, as in Avx512Rows,
    // rather than a gather of eight loads; 0 for an empty span.
    const __m256i r = _mm256_and_si256(
        _mm256_and_si256(live, _mm256_cmpgt_epi32(len, _mm256_setzero_si256())),
        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_set1_ps(65536.0f), _mm256_cvtepi32_ps(len))));
    const __m256i c0 = _mm256_add_epi32(cl, half), z0 = _mm256_add_epi32(zl, half);
    const __m256i dc = Avx2Steps(r, cl, cr), dz = Avx2Steps(r, zl, zr);
    if (window >= 0) {
      // Every span of the block in the sixteen columns from window, and
      // no difference past 32 bits: each row is one step over those
      // columns, the same address in every row, its lanes outside the
      // span written back.  Column j holds the span's start plus
      // (j - its first column) steps: the value at the window's first
      // column, cb, is the start less that many steps, wrapping.
      const __m256i lenLive = _mm256_and_si256(len, live);
      const __m256i off = _mm256_sub_epi32(s, _mm256_set1_epi32(window));
      const __m256i end = _mm256_add_epi32(off, lenLive);
      const __m256i outside = _mm256_and_si256(
          _mm256_cmpgt_epi32(lenLive, _mm256_setzero_si256()),
          _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), off),
                          _mm256_cmpgt_epi32(end, _mm256_set1_epi32(AVX2_SPAN_LANES))));
      const __m256i wraps =
          _mm256_and_si256(live, _mm256_or_si256(Avx2OverflowSigns(cl, cr), Avx2OverflowSigns(zl, zr)));
      if (!_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(outside, wraps)))) {
        alignas(32) int32_t cb[8], zb[8], dcs[8], dzs[8], los[8], his[8];
        _mm256_store_si256((__m256i *)cb, _mm256_sub_epi32(c0, _mm256_mullo_epi32(off, dc)));
        _mm256_store_si256((__m256i *)zb, _mm256_sub_epi32(z0, _mm256_mullo_epi32(off, dz)));
        _mm256_store_si256((__m256i *)dcs, dc);
        _mm256_store_si256((__m256i *)dzs, dz);
        _mm256_store_si256((__m256i *)los, off);
        _mm256_store_si256((__m256i *)his, end);
        for (int32_t k = 0; k < here; ++k)
          Avx2WindowRow(rows[first + k] + window, depthRow + (size_t)k * dw + window, cb[k], dcs[k], zb[k], dzs[k],
                        los[k], his[k]);
        depthRow += 8 * dw;
        continue;
      }
    }
    _mm256_store_si256((__m256i *)xs, s);
    _mm256_store_si256((__m256i *)n, len);
    // Rows 2j and 2j + 1 are filled together, (most + 7) / 8 steps of
    // eight pixels from each row's start, most the longer of the two
    // spans (the last row of an odd count pairs with one that is not
    // live, of length 0).  The block takes the pairs where every live
    // row's steps stay inside it and no difference overflows.
    const __m256i lenLive = _mm256_and_si256(len, live);
    const __m256i pairSteps =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_max_epi32(lenLive, _mm256_shuffle_epi32(lenLive, 0xB1)),
                                           _mm256_set1_epi32(7)),
                          3);
    const __m256i reach = _mm256_add_epi32(s, _mm256_slli_epi32(pairSteps, 3));
    const __m256i bad = _mm256_and_si256(
        live, _mm256_or_si256(_mm256_cmpgt_epi32(reach, _mm256_set1_epi32(b.width)),
                              _mm256_or_si256(Avx2OverflowSigns(cl, cr), Avx2OverflowSigns(zl, zr))));
    if (!_mm256_movemask_ps(_mm256_castsi256_ps(bad))) {
      alignas(32) int32_t steps[8];
      _mm256_store_si256((__m256i *)steps, pairSteps);
      uint8_t *const *rp = rows + first;
      uint16_t *dp = depthRow;
      __m256i pick = pairOrder;
      const __m256i both = _mm256_set1_epi32(-1), two = _mm256_set1_epi32(2);
      int32_t k = 0;
      for (; k + 1 < here; k += 2) {
        if (steps[k] > 0)
          Avx2RowPair(rp[k] + xs[k], dp + xs[k], rp[k + 1] + xs[k + 1], dp + dw + xs[k + 1], steps[k], pick, both,
                      len, c0, z0, dc, dz);
        pick = _mm256_add_epi32(pick, two);
        dp += 2 * dw;
      }
      // The last of an odd count stands in for its own second row.
      if (k < here && steps[k] > 0)
        Avx2RowPair(rp[k] + xs[k], dp + xs[k], rp[k] + xs[k], dp + xs[k], steps[k], pick,
                    _mm256_cmpgt_epi32(pairOrder, both), len, c0, z0, dc, dz);
    } else {
      // Near the row's end, or colours or depths too far apart for the
      // lanes' 32-bit differences: one row at a time, the steps in 64
      // bits and the kernel's window moved left.
      alignas(32) int32_t lc[8], rc[8], lz[8], rz[8];
      _mm256_store_si256((__m256i *)lc, cl);
      _mm256_store_si256((__m256i *)rc, cr);
      _mm256_store_si256((__m256i *)lz, zl);
      _mm256_store_si256((__m256i *)rz, zr);
      for (int32_t k = 0; k < here; ++k) {
        if (n[k] <= 0) continue;
        const int32_t rn = g_ReciprocalTable[n[k]];
        const SpanSetup span = {xs[k],
                                n[k],
                                (uint32_t)lc[k] + FIXED_HALF,
                                (uint32_t)lz[k] + FIXED_HALF,
                                (uint32_t)FixedStep(rn, (int64_t)rc[k] - lc[k]),
                                (uint32_t)FixedStep(rn, (int64_t)rz[k] - lz[k])};
        Avx2Kernel::Run(rows[first + k] + span.xs, depthRow + (size_t)k * dw + span.xs, b.width - span.xs, span);
      }
    }
    depthRow += 8 * dw;
  }
}

// Avx2Rows' edges from a, b1 and b2 stepped by row.
ZT_FILL_AVX2 static inline void Avx2FixedRowEdges(Avx2RowEdges *e, int32_t m, const FixedEdge &a, const FixedEdge &b1,
                                                  const FixedEdge &b2) {
  const uint32_t back = (uint32_t)m;
  e->ax0 = _mm256_set1_epi32(a.x);
  e->adx = _mm256_set1_epi32(a.dx);
  e->ac0 = _mm256_set1_epi32(a.c);
  e->adc = _mm256_set1_epi32(a.dc);
  e->az0 = _mm256_set1_epi32(a.z);
  e->adz = _mm256_set1_epi32(a.dz);
  e->b1x0 = _mm256_set1_epi32(b1.x);
  e->b1dx = _mm256_set1_epi32(b1.dx);
  e->b1c0 = _mm256_set1_epi32(b1.c);
  e->b1dc = _mm256_set1_epi32(b1.dc);
  e->b1z0 = _mm256_set1_epi32(b1.z);
  e->b1dz = _mm256_set1_epi32(b1.dz);
  e->b2x0 = _mm256_set1_epi32((int32_t)((uint32_t)b2.x - back * (uint32_t)b2.dx));
  e->b2dx = _mm256_set1_epi32(b2.dx);
  e->b2c0 = _mm256_set1_epi32((int32_t)((uint32_t)b2.c - back * (uint32_t)b2.dc));
  e->b2dc = _mm256_set1_epi32(b2.dc);
  e->b2z0 = _mm256_set1_epi32((int32_t)((uint32_t)b2.z - back * (uint32_t)b2.dz));
  e->b2dz = _mm256_set1_epi32(b2.dz);
}

// Lanes 0, 2 and 3 of an Avx2Edge pair as x, colour and depth starts and
// steps in every lane.
ZT_FILL_AVX2 static inline void Avx2SpreadEdge(__m128i e, __m128i d, __m256i *x0, __m256i *dx, __m256i *c0,
                                               __m256i *dc, __m256i *z0, __m256i *dz) {
  const __m256i e2 = _mm256_broadcastsi128_si256(e), d2 = _mm256_broadcastsi128_si256(d);
  *x0 = _mm256_shuffle_epi32(e2, 0x00);
  *dx = _mm256_shuffle_epi32(d2, 0x00);
  *c0 = _mm256_shuffle_epi32(e2, 0xAA);
  *dc = _mm256_shuffle_epi32(d2, 0xAA);
  *z0 = _mm256_shuffle_epi32(e2, 0xFF);
  *dz = _mm256_shuffle_epi32(d2, 0xFF);
}

template <>
struct FastRows<Avx2Kernel> {
  ZT_FILL_AVX2 static inline void Segment(const FillBuffers &b, int32_t y, int32_t count, FixedEdge &a,
                                          FixedEdge &c) {
    if (count <= AVX2_FEW_ROWS) {
      RowByRow<Avx2Kernel>::Segment(b, y, count, a, c);
      return;
    }
    Avx2RowEdges e;
    Avx2FixedRowEdges(&e, count, a, c, c);
    Avx2Rows(b, y, count, count, e, -1);
    SkipRows(&a, count);
    SkipRows(&c, count);
  }
  // The edges of a triangle of more than a few rows are set up in vector
  // lanes, each in one register (Avx2Edge), and spread from there.
  ZT_FILL_AVX2 static inline void Corners(const FillBuffers &b, const ScanVertex *top, const ScanVertex *mid,
                                          const ScanVertex *bot) {
    const int32_t count = bot->y - top->y, m = mid->y - top->y;
    if (count <= AVX2_FEW_ROWS) {
      FixedEdge lng, upper, lower;
      FastTriangleEdges(top, mid, bot, &lng, &upper, &lower);
      RowByRow<Avx2Kernel>::Triangle(b, top->y, m, count, lng, upper, lower);
      return;
    }
    const int32_t *recip = g_ReciprocalTable;
    __m128i lng, dLng, upper, dUpper, lower, dLower;
    Avx2Edge(&lng, &dLng, top, bot, recip[count]);
    Avx2Edge(&upper, &dUpper, top, mid, recip[m]);
    Avx2Edge(&lower, &dLower, mid, bot, recip[count - m]);
    // The lower edge pulled back m rows, wrapping as the scalar sums do.
    lower = _mm_sub_epi32(lower, _mm_mullo_epi32(dLower, _mm_set1_epi32(m)));
    Avx2RowEdges e;
    Avx2SpreadEdge(lng, dLng, &e.ax0, &e.adx, &e.ac0, &e.adc, &e.az0, &e.adz);
    Avx2SpreadEdge(upper, dUpper, &e.b1x0, &e.b1dx, &e.b1c0, &e.b1dc, &e.b1z0, &e.b1dz);
    Avx2SpreadEdge(lower, dLower, &e.b2x0, &e.b2dx, &e.b2c0, &e.b2dc, &e.b2z0, &e.b2dz);
    // A triangle at most AVX2_SPAN_LANES columns wide fills the same
    // sixteen columns in every row, moved left where they would pass the
    // row's end.
    const int32_t x0 = top->x, x1 = mid->x, x2 = bot->x;
    const int32_t lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
    const int32_t left = lo < x2 ? lo : x2, right = hi > x2 ? hi : x2;
    int32_t window = -1;
    if (right - left <= AVX2_SPAN_LANES) window = left < b.width - AVX2_SPAN_LANES ? left : b.width - AVX2_SPAN_LANES;
    Avx2Rows(b, top->y, count, m, e, window);
  }
};
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Lane i of each: edge e after i rows (its start plus i steps, wrapping
// as the repeated adds wrap).
struct Avx512EdgeLanes {
  __m512i x, c, z;
};

ZT_FILL_AVX512 static inline __m512i Avx512Lanes(__m512i rows, int32_t start, int32_t step) {
  return _mm512_add_epi32(_mm512_set1_epi32(start), _mm512_mullo_epi32(rows, _mm512_set1_epi32(step)));
}

// 16.16 steps of sixteen spans: (recip x (right - left) + FIXED_HALF) >> 16
// with a 64-bit product of the 64-bit difference, as FixedStep.
ZT_FILL_AVX512 static inline __m512i Avx512Steps(__m512i recip, __m512i left, __m512i right) {
  const __m512i half = _mm512_set1_epi64(FIXED_HALF);
  __m256i out[2];
  for (int k = 0; k < 2; ++k) {
    const __m512i r = _mm512_cvtepi32_epi64(k ? _mm512_extracti64x4_epi64(recip, 1) : _mm512_castsi512_si256(recip));
    const __m512i l = _mm512_cvtepi32_epi64(k ? _mm512_extracti64x4_epi64(left, 1) : _mm512_castsi512_si256(left));
    const __m512i h = _mm512_cvtepi32_epi64(k ? _mm512_extracti64x4_epi64(right, 1) : _mm512_castsi512_si256(right));
    const __m512i prod = _mm512_mullo_epi64(r, _mm512_sub_epi64(h, l));
    out[k] = _mm512_cvtepi64_epi32(_mm512_srai_epi64(_mm512_add_epi64(prod, half), FIXED_SHIFT));
  }
  return _mm512_inserti64x4(_mm512_castsi256_si512(out[0]), out[1], 1);
}

constexpr int32_t AVX512_FEW_ROWS = 4;

// Rows y .. y + count - 1 of the fast case, sixteen at a time: the span
// set-ups of sixteen rows are made in the lanes of a few registers (row i
// between edge a and edge b1 when i < m, else b2 pulled back m rows, so
// that lane i holds b2 after i - m rows), then the spans are filled one
// by one, a span of at most one step without the kernel's loop.  Every
// value equals the one the row-by-row walk reaches.
ZT_FILL_AVX512 static inline void Avx512Rows(const FillBuffers &b, int32_t y, int32_t count, int32_t m,
                                             const FixedEdge &a, const FixedEdge &b1, const FixedEdge &b2) {
  alignas(64) int32_t xs[16], n[16], masks[16];
  alignas(64) uint32_t c0[16], z0[16], dc[16], dz[16];
  const __m512i order = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i half = _mm512_set1_epi32(FIXED_HALF);
  const uint32_t back = (uint32_t)m;
  uint8_t *const *rows = b.rows + y;
  uint16_t *depthRow = b.depth + (size_t)y * b.depthWidth;
  for (int32_t first = 0; first < count; first += 16) {
    const __m512i i = _mm512_add_epi32(order, _mm512_set1_epi32(first));
    const __mmask16 upper = _mm512_cmplt_epi32_mask(i, _mm512_set1_epi32(m));
    const __m512i ax = Avx512Lanes(i, a.x, a.dx), ac = Avx512Lanes(i, a.c, a.dc), az = Avx512Lanes(i, a.z, a.dz);
    const __m512i bx = _mm512_mask_blend_epi32(upper, Avx512Lanes(i, (int32_t)((uint32_t)b2.x - back * (uint32_t)b2.dx), b2.dx),
                                               Avx512Lanes(i, b1.x, b1.dx));
    const __m512i bc = _mm512_mask_blend_epi32(upper, Avx512Lanes(i, (int32_t)((uint32_t)b2.c - back * (uint32_t)b2.dc), b2.dc),
                                               Avx512Lanes(i, b1.c, b1.dc));
    const __m512i bz = _mm512_mask_blend_epi32(upper, Avx512Lanes(i, (int32_t)((uint32_t)b2.z - back * (uint32_t)b2.dz), b2.dz),
                                               Avx512Lanes(i, b1.z, b1.dz));
    // The left end is a where a.x <= b.x.
    const __mmask16 aLeft = _mm512_cmple_epi32_mask(ax, bx);
    const __m512i xl = _mm512_mask_blend_epi32(aLeft, bx, ax), xr = _mm512_mask_blend_epi32(aLeft, ax, bx);
    const __m512i cl = _mm512_mask_blend_epi32(aLeft, bc, ac), cr = _mm512_mask_blend_epi32(aLeft, ac, bc);
    const __m512i zl = _mm512_mask_blend_epi32(aLeft, bz, az), zr = _mm512_mask_blend_epi32(aLeft, az, bz);
    const __m512i s = _mm512_srai_epi32(_mm512_add_epi32(xl, half), FIXED_SHIFT);
    const __m512i len = _mm512_sub_epi32(_mm512_srai_epi32(_mm512_add_epi32(xr, half), FIXED_SHIFT), s);
    const int32_t here = count - first < 16 ? count - first : 16;
    const __mmask16 live = (__mmask16)_bzhi_u32(0xFFFFu, (uint32_t)here);
    // The table's trunc(65536 / len), by one division rather than a
    // gather of sixteen loads: a quotient that is not whole lies at least
    // 1/len from the next integer, farther than the float division's
    // rounding reaches for any len below 2^24, so it truncates the same.
    const __m512i r = _mm512_maskz_cvttps_epi32(
        _mm512_mask_cmpgt_epi32_mask(live, len, _mm512_setzero_si512()),
        _mm512_div_ps(_mm512_set1_ps(65536.0f), _mm512_cvtepi32_ps(len)));
    _mm512_store_si512((__m512i *)xs, s);
    _mm512_store_si512((__m512i *)n, len);
    // The lane masks of the sixteen spans, made at once and loaded
    // straight into mask registers (a span longer than one step takes
    // the kernel's loop).
    const __m512i lanes =
        _mm512_min_epi32(_mm512_max_epi32(len, _mm512_setzero_si512()), _mm512_set1_epi32(AVX512_SPAN_LANES));
    const __m512i one = _mm512_set1_epi32(1);
    _mm512_store_si512((__m512i *)masks, _mm512_sub_epi32(_mm512_sllv_epi32(one, lanes), one));
    // Each row's starting values and steps are broadcast from memory: a
    // load each, where a permutation of the lanes would take the shuffle
    // unit that the span step needs.
    _mm512_store_si512((__m512i *)c0, _mm512_add_epi32(cl, half));
    _mm512_store_si512((__m512i *)z0, _mm512_add_epi32(zl, half));
    _mm512_store_si512((__m512i *)dc, Avx512Steps(r, cl, cr));
    _mm512_store_si512((__m512i *)dz, Avx512Steps(r, zl, zr));
    for (int32_t k = 0; k < here; ++k) {
      if (n[k] > AVX512_SPAN_LANES) {
        const SpanSetup span = {xs[k], n[k], c0[k], z0[k], dc[k], dz[k]};
        Avx512Kernel::Run(rows[first + k] + span.xs, depthRow + span.xs, 0, span);
      } else {
        const __m512i c = _mm512_add_epi32(_mm512_set1_epi32((int32_t)c0[k]),
                                           _mm512_mullo_epi32(_mm512_set1_epi32((int32_t)dc[k]), order));
        const __m512i z = _mm512_add_epi32(_mm512_set1_epi32((int32_t)z0[k]),
                                           _mm512_mullo_epi32(_mm512_set1_epi32((int32_t)dz[k]), order));
        Avx512SpanStep(rows[first + k] + xs[k], depthRow + xs[k], (__mmask16)masks[k], c, z);
      }
      depthRow += b.depthWidth;
    }
  }
}

template <>
struct FastRows<Avx512Kernel> {
  // A few rows are set up row by row: the lanes' set-up costs more than
  // it saves there.
  ZT_FILL_AVX512 static inline void Segment(const FillBuffers &b, int32_t y, int32_t count, FixedEdge &a,
                                            FixedEdge &c) {
    if (count <= AVX512_FEW_ROWS) {
      RowByRow<Avx512Kernel>::Segment(b, y, count, a, c);
      return;
    }
    Avx512Rows(b, y, count, count, a, c, c);
    SkipRows(&a, count);
    SkipRows(&c, count);
  }
  ZT_FILL_AVX512 static inline void Corners(const FillBuffers &b, const ScanVertex *top, const ScanVertex *mid,
                                            const ScanVertex *bot) {
    FixedEdge lng, upper, lower;
    FastTriangleEdges(top, mid, bot, &lng, &upper, &lower);
    const int32_t count = bot->y - top->y, m = mid->y - top->y;
    if (count > AVX512_FEW_ROWS) {
      Avx512Rows(b, top->y, count, m, lng, upper, lower);
      return;
    }
    RowByRow<Avx512Kernel>::Triangle(b, top->y, m, count, lng, upper, lower);
  }
};
#endif

#if defined(__SSE2__)
// ---- Triangles of a few rows, filled in ScanFillTriangle itself. ----

// One pixel: the depth test and both writes without a branch.
static inline void SpanPixel(uint8_t *p, uint16_t *d, uint32_t c, uint32_t z) {
  const uint16_t z16 = (uint16_t)(z >> FIXED_SHIFT), old = *d;
  const bool pass = z16 <= old;
  *d = pass ? z16 : old;
  *p = pass ? (uint8_t)(c >> FIXED_SHIFT) : *p;
}

// Row y between the edges a and b, with every check when checked is
// set.  Most rows of a mesh's smallest faces are empty or one or two
// pixels long: an empty row costs no reciprocal and a one-pixel row no
// steps (its only pixel takes the left end's values).
template <bool checked>
static inline void FewRowSpan(const FillBuffers &buf, int32_t y, const FixedEdge &a, const FixedEdge &b) {
  if (checked && (uint32_t)y >= (uint32_t)buf.height) return;
  const bool aLeft = a.x <= b.x;
  const FixedEdge &l = aLeft ? a : b, &r = aLeft ? b : a;
  const int32_t xs = FixedRound(l.x), xe = FixedRound(r.x), n = xe - xs;
  if (n <= 0 || (checked && (xs < 0 || xe > buf.width))) return;
  uint8_t *p = buf.rows[y] + xs;
  uint16_t *d = buf.depth + (size_t)y * buf.depthWidth + xs;
  SpanSetup s;
  s.xs = xs;
  s.n = n;
  s.c = (uint32_t)l.c + FIXED_HALF;
  s.z = (uint32_t)l.z + FIXED_HALF;
  if (n == 1) {
    SpanPixel(p, d, s.c, s.z);
    return;
  }
  const int32_t rn = FastReciprocal(n);
  s.dc = (uint32_t)FixedStep(rn, (int64_t)r.c - l.c);
  s.dz = (uint32_t)FixedStep(rn, (int64_t)r.z - l.z);
  if (n == 2) {
    SpanPixel(p, d, s.c, s.z);
    SpanPixel(p + 1, d + 1, s.c + s.dc, s.z + s.dz);
    return;
  }
  VectorSpan(p, d, s, buf.width - xs);
}

// The corners' rows as ScanFillTriangle's contract orders them; an edge
// with no rows is never set up.
template <bool checked>
static inline void FewRowsWalk(const FillBuffers &buf, const ScanVertex *top, const ScanVertex *mid,
                                   const ScanVertex *bot) {
  FixedEdge lng, upper, lower;
  SetupFixedEdge(&lng, top, bot);
  int32_t y = top->y;
  if (y < mid->y) {
    SetupFixedEdge(&upper, top, mid);
    for (; y < mid->y; ++y) {
      FewRowSpan<checked>(buf, y, lng, upper);
      StepFixedEdge(&lng);
      StepFixedEdge(&upper);
    }
  }
  if (y < bot->y) {
    SetupFixedEdge(&lower, mid, bot);
    for (; y < bot->y; ++y) {
      FewRowSpan<checked>(buf, y, lng, lower);
      StepFixedEdge(&lng);
      StepFixedEdge(&lower);
    }
  }
}
// Corners outside the target, which the clipper never hands on: kept out
// of line, so that the unchecked walk has the registers to itself.
__attribute__((noinline)) static void CheckedFewRowsWalk(const FillBuffers &buf, const ScanVertex *top,
                                                         const ScanVertex *mid, const ScanVertex *bot) {
  FewRowsWalk<true>(buf, top, mid, bot);
}

// With every corner in a target of at most SCAN_FAST_ROWS_MAX columns
// (16.16 x never wraps), an edge of at most SCAN_FEW_ROWS steps strays far
// less than half a pixel past its corners: no row or span leaves the
// target, and the walk needs no checks.  Out of line, so that
// ScanFillTriangle needs no stack frame of its own.
__attribute__((noinline)) static void FewRowsTriangle(const FillBuffers &buf, const ScanVertex *top,
                                                      const ScanVertex *mid, const ScanVertex *bot) {
  if ((buf.width <= SCAN_FAST_ROWS_MAX) & Inside(buf, top) & Inside(buf, mid) & Inside(buf, bot))
    FewRowsWalk<false>(buf, top, mid, bot);
  else
    CheckedFewRowsWalk(buf, top, mid, bot);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// ---- The unchecked few-rows walk with each edge in one register. ----

// Spans of three pixels or more, out of line: rarer than the shorter ones,
// and their registers would crowd the walk's.
ZT_FILL_AVX2 __attribute__((noinline)) static void Avx2LongFewRowSpan(uint8_t *p, uint16_t *d, const SpanSetup &s,
                                                                      int32_t room) {
  VectorSpan(p, d, s, room);
}

// One row between the edges a and b, unchecked, as FewRowSpan.
ZT_FILL_AVX2 static inline void Avx2FewRowSpan(uint8_t *row, uint16_t *depthRow, int32_t width, __m128i a, __m128i b) {
  // b is the left end where a.x > b.x.
  const __m128i bLeft = _mm_shuffle_epi32(_mm_cmpgt_epi32(a, b), 0);
  const __m128i l = _mm_blendv_epi8(a, b, bLeft), r = _mm_blendv_epi8(b, a, bLeft);
  const __m128i ends = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi32(l, r), _mm_set1_epi32(FIXED_HALF)), FIXED_SHIFT);
  const int32_t xs = _mm_cvtsi128_si32(ends), n = _mm_extract_epi32(ends, 1) - xs;
  if (n <= 0) return;
  uint8_t *p = row + xs;
  uint16_t *d = depthRow + xs;
  SpanSetup s;
  s.xs = xs;
  s.n = n;
  const __m128i lh = _mm_add_epi32(l, _mm_set1_epi32(FIXED_HALF));
  s.c = (uint32_t)_mm_extract_epi32(lh, 2);
  s.z = (uint32_t)_mm_extract_epi32(lh, 3);
  if (n == 1) {
    SpanPixel(p, d, s.c, s.z);
    return;
  }
  const int32_t rn = g_ReciprocalTable[n];
  s.dc = (uint32_t)FixedStep(rn, (int64_t)_mm_extract_epi32(r, 2) - _mm_extract_epi32(l, 2));
  s.dz = (uint32_t)FixedStep(rn, (int64_t)_mm_extract_epi32(r, 3) - _mm_extract_epi32(l, 3));
  if (n == 2) {
    SpanPixel(p, d, s.c, s.z);
    SpanPixel(p + 1, d + 1, s.c + s.dc, s.z + s.dz);
    return;
  }
  Avx2LongFewRowSpan(p, d, s, width - xs);
}

ZT_FILL_AVX2 __attribute__((flatten)) static void Avx2Triangle(const FillBuffers &buf, const ScanVertex *top,
                                                               const ScanVertex *mid, const ScanVertex *bot);

// Triangles of a few rows wider than this many columns have rows of
// several pixels, which the AVX2 row set-up fills two rows at a time for
// less than this walk spends on them one by one.
constexpr int32_t AVX2_FEW_ROWS_WIDTH = 8;

// The fast case of FewRowsTriangle with every corner in a target
// narrower than the reciprocal table, for the paths that have AVX2: both
// edges of a row in two registers rather than twelve, so that nothing of
// the walk is kept on the stack.  With wideToRows, wide triangles go to
// the AVX2 row set-up instead.
template <bool wideToRows>
ZT_FILL_AVX2 __attribute__((noinline)) static void Avx2FewRowsWalk(const FillBuffers &buf, const ScanVertex *top,
                                                                   const ScanVertex *mid, const ScanVertex *bot) {
  if (wideToRows) {
    const int32_t x0 = top->x, x1 = mid->x, x2 = bot->x;
    const int32_t lo = x0 < x1 ? x0 : x1, hi = x0 < x1 ? x1 : x0;
    if ((hi > x2 ? hi : x2) - (lo < x2 ? lo : x2) > AVX2_FEW_ROWS_WIDTH) {
      Avx2Triangle(buf, top, mid, bot);
      return;
    }
  }
  const int32_t *recip = g_ReciprocalTable;
  const int32_t width = buf.width;
  const size_t dw = buf.depthWidth;
  int32_t y = top->y;
  const int32_t ym = mid->y, yb = bot->y;
  uint8_t *const *row = buf.rows + y;
  uint16_t *depthRow = buf.depth + (size_t)y * dw;
  __m128i lng, dLng, e, dE;
  Avx2Edge(&lng, &dLng, top, bot, recip[yb - y]);
  if (y < ym) {
    Avx2Edge(&e, &dE, top, mid, recip[ym - y]);
    do {
      Avx2FewRowSpan(*row++, depthRow, width, lng, e);
      depthRow += dw;
      lng = _mm_add_epi32(lng, dLng);
      e = _mm_add_epi32(e, dE);
    } while (++y < ym);
  }
  if (y < yb) {
    Avx2Edge(&e, &dE, mid, bot, recip[yb - y]);
    do {
      Avx2FewRowSpan(*row++, depthRow, width, lng, e);
      depthRow += dw;
      lng = _mm_add_epi32(lng, dLng);
      e = _mm_add_epi32(e, dE);
    } while (++y < yb);
  }
}
#endif

// ---- One triangle and one polygon function per kernel. ----

static void ScalarTriangle(const FillBuffers &buf, const ScanVertex *top, const ScanVertex *mid,
                           const ScanVertex *bot) {
  OrderedTriangleRows<ScalarKernel>(buf, top, mid, bot);
}

static void ScalarPolygon(const FillBuffers &buf, const ScanVertex *v, int32_t count) {
  PolygonRows<ScalarKernel>(buf, v, count);
}

#if defined(__SSE2__)
static void Sse2Triangle(const FillBuffers &buf, const ScanVertex *top, const ScanVertex *mid,
                                const ScanVertex *bot) {
  OrderedTriangleRows<Sse2Kernel>(buf, top, mid, bot);
}

static void Sse2Polygon(const FillBuffers &buf, const ScanVertex *v, int32_t count) {
  PolygonRows<Sse2Kernel>(buf, v, count);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The kernels inline into these, which carry their instruction sets.
ZT_FILL_AVX2 __attribute__((flatten)) static void Avx2Triangle(const FillBuffers &buf, const ScanVertex *top,
                                                               const ScanVertex *mid, const ScanVertex *bot) {
  OrderedTriangleRows<Avx2Kernel>(buf, top, mid, bot);
}

ZT_FILL_AVX2 __attribute__((flatten)) static void Avx2Polygon(const FillBuffers &buf, const ScanVertex *v,
                                                              int32_t count) {
  PolygonRows<Avx2Kernel>(buf, v, count);
}

ZT_FILL_AVX512 __attribute__((flatten)) static void Avx512Triangle(const FillBuffers &buf, const ScanVertex *top,
                                                                   const ScanVertex *mid, const ScanVertex *bot) {
  OrderedTriangleRows<Avx512Kernel>(buf, top, mid, bot);
}

ZT_FILL_AVX512 __attribute__((flatten)) static void Avx512Polygon(const FillBuffers &buf, const ScanVertex *v,
                                                                  int32_t count) {
  PolygonRows<Avx512Kernel>(buf, v, count);
}
#endif

// The fill functions of one instruction set.
struct FillPath {
  // A triangle's corners come ordered by row: top, middle, bottom.
  void (*triangle)(const FillBuffers &, const ScanVertex *, const ScanVertex *, const ScanVertex *);
  void (*polygon)(const FillBuffers &, const ScanVertex *, int32_t);
  int32_t minWidth;  // narrower targets take the plain path
};

static const FillPath s_FillPaths[SCAN_FILL_PATHS] = {
    {ScalarTriangle, ScalarPolygon, 0},
#if defined(__SSE2__)
    {Sse2Triangle, Sse2Polygon, 0},
#else
    {ScalarTriangle, ScalarPolygon, 0},
#endif
#if defined(__x86_64__) && defined(__GNUC__)
    {Avx2Triangle, Avx2Polygon, AVX2_SPAN_LANES},
    {Avx512Triangle, Avx512Polygon, 0},
#else
    {ScalarTriangle, ScalarPolygon, 0},
    {ScalarTriangle, ScalarPolygon, 0},
#endif
};

static int32_t ScanFillPathSupported(int32_t path) {
  switch (path) {
    case SCAN_FILL_SCALAR: return 1;
#if defined(__SSE2__)
    case SCAN_FILL_SSE2: return 1;
#endif
#if defined(__x86_64__) && defined(__GNUC__)
    case SCAN_FILL_AVX2: return __builtin_cpu_supports("avx2") ? 1 : 0;
    case SCAN_FILL_AVX512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                     __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                     __builtin_cpu_supports("bmi2")
                 ? 1
                 : 0;
#endif
    default: return 0;
  }
}

static int32_t BestScanFillPath(void) {
  for (int32_t p = SCAN_FILL_PATHS - 1; p > 0; --p)
    if (ScanFillPathSupported(p)) return p;
  return SCAN_FILL_SCALAR;
}

static const FillPath *s_FillPath;

static inline const FillPath *CurrentFillPath(void) {
  if (!s_FillPath) s_FillPath = &s_FillPaths[BestScanFillPath()];
  return s_FillPath;
}

int32_t SetScanFillPath(int32_t path) {
  if (path == SCAN_FILL_BEST) path = BestScanFillPath();
  if (path < 0 || path >= SCAN_FILL_PATHS || !ScanFillPathSupported(path)) return 0;
  s_FillPath = &s_FillPaths[path];
  return 1;
}

int32_t ScanFillPath(void) { return (int32_t)(CurrentFillPath() - s_FillPaths); }

// Triangles of at most this many rows are filled here, row by row with
// every check (FewRowSpan), whatever the vector path: a mesh's smallest
// faces cost less so than through the call into a wider path and its
// set-up.
constexpr int32_t SCAN_FEW_ROWS = 8;

void ScanFillTriangle(const ScanVertex *a, const ScanVertex *b, const ScanVertex *c) {
  FillBuffers buf;
  if (!TakeFillBuffers(&buf)) return;
  const FillPath *f = CurrentFillPath();
  if (buf.width < f->minWidth) f = &s_FillPaths[SCAN_FILL_SCALAR];
  // The corners by row, ties broken as the contract says: the first of a,
  // b, c that lies on the top row is the top; of the other two the later
  // is the middle only when strictly above.  Ordered once, here, and by
  // branches: a mesh drawn again and again gives the same orders, which
  // the processor learns, where selects would hold back everything after
  // them.
  const ScanVertex *top, *mid, *bot;
  if (a->y <= b->y && a->y <= c->y) {
    top = a;
    mid = c->y < b->y ? c : b;
    bot = c->y < b->y ? b : c;
  } else if (b->y <= c->y) {
    top = b;
    mid = c->y < a->y ? c : a;
    bot = c->y < a->y ? a : c;
  } else {
    top = c;
    mid = b->y < a->y ? b : a;
    bot = b->y < a->y ? a : b;
  }
#if defined(__SSE2__)
  if (f != &s_FillPaths[SCAN_FILL_SCALAR] && (int64_t)bot->y - top->y <= SCAN_FEW_ROWS) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (f >= &s_FillPaths[SCAN_FILL_AVX2] && (buf.width < g_ReciprocalTableSize) &
        (SCAN_FEW_ROWS < g_ReciprocalTableSize) & (buf.width <= SCAN_FAST_ROWS_MAX) & Inside(buf, top) &
        Inside(buf, mid) & Inside(buf, bot)) {
      if (f == &s_FillPaths[SCAN_FILL_AVX2])
        Avx2FewRowsWalk<true>(buf, top, mid, bot);
      else
        Avx2FewRowsWalk<false>(buf, top, mid, bot);
      return;
    }
#endif
    FewRowsTriangle(buf, top, mid, bot);
    return;
  }
#endif
  f->triangle(buf, top, mid, bot);
}

void ScanFillPolygon(const ScanVertex *v, int32_t count) {
  FillBuffers buf;
  if (count < 3 || !TakeFillBuffers(&buf)) return;
  const FillPath *f = CurrentFillPath();
  if (buf.width < f->minWidth) f = &s_FillPaths[SCAN_FILL_SCALAR];
  f->polygon(buf, v, count);
}
