// scan_fill.cpp: the quick renderer's fixed-point filler: the reciprocal
// table, Gouraud spans with the depth test, and triangles and convex
// polygons filled row by row.  Clipping is in poly_clip.cpp.
#include "render/scan_fill.h"

#include <math.h>
#include <stdlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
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

// One span of a row of the target: room is the number of pixels from xs
// to the end of the shorter of the two rows.
static inline void DepthSpanInRow(uint8_t *row, uint16_t *depthRow, int32_t rowWidth, int32_t xLeft,
                                  int32_t xRight, int32_t cLeft, int32_t cRight, int32_t zLeft, int32_t zRight) {
  SpanSetup s;
  if (!SetUpSpan(&s, xLeft, xRight, cLeft, cRight, zLeft, zRight)) return;
#if defined(__SSE2__)
  if (s.n < SCALAR_SPAN_LIMIT) ScalarSpan(row + s.xs, depthRow + s.xs, s, 0);
  else VectorSpan(row + s.xs, depthRow + s.xs, s, rowWidth - s.xs);
#else
  (void)rowWidth;
  ScalarSpan(row + s.xs, depthRow + s.xs, s, 0);
#endif
}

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

static inline void SetupFixedEdge(FixedEdge *e, const ScanVertex *from, const ScanVertex *to) {
  const int32_t r = FastReciprocal(to->y - from->y);
  e->x = (int32_t)((int64_t)from->x * FIXED_ONE);
  e->dx = FixedStep(r, (int64_t)(to->x - from->x) * FIXED_ONE);
  e->c = from->colour;
  e->dc = FixedStep(r, (int64_t)to->colour - from->colour);
  e->z = from->depth;
  e->dz = FixedStep(r, (int64_t)to->depth - from->depth);
}

static inline void StepFixedEdge(FixedEdge *e) {
  e->x += e->dx;
  e->c += e->dc;
  e->z += e->dz;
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

// The span of row y between two edges, the one of smaller x on the left.
// Rows and columns outside the target are never written (the clipping
// keeps every filled corner inside; this guards the frame buffer anyway).
static inline void FillRowSpan(const FillBuffers &b, int32_t y, const FixedEdge *a, const FixedEdge *c) {
  if ((uint32_t)y >= (uint32_t)b.height) return;
  const FixedEdge *l = a->x <= c->x ? a : c, *r = a->x <= c->x ? c : a;
  if (FixedRound(l->x) < 0 || FixedRound(r->x) > b.width) return;
  DepthSpanInRow(b.rows[y], b.depth + (size_t)y * b.depthWidth, b.width, l->x, r->x, l->c, r->c, l->z, r->z);
}

void ScanFillTriangle(const ScanVertex *a, const ScanVertex *b, const ScanVertex *c) {
  FillBuffers buf;
  if (!TakeFillBuffers(&buf)) return;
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
  FixedEdge lng, upper, lower;
  SetupFixedEdge(&lng, top, bot);
  SetupFixedEdge(&upper, top, mid);
  SetupFixedEdge(&lower, mid, bot);
  int32_t y = top->y;
  for (; y < mid->y; ++y) {
    FillRowSpan(buf, y, &lng, &upper);
    StepFixedEdge(&lng);
    StepFixedEdge(&upper);
  }
  for (; y < bot->y; ++y) {
    FillRowSpan(buf, y, &lng, &lower);
    StepFixedEdge(&lng);
    StepFixedEdge(&lower);
  }
}

void ScanFillPolygon(const ScanVertex *v, int32_t count) {
  FillBuffers buf;
  if (count < 3 || !TakeFillBuffers(&buf)) return;
  int32_t top = 0, maxY = v[0].y;
  for (int32_t i = 1; i < count; ++i) {
    if (v[i].y < v[top].y) top = i;
    if (v[i].y > maxY) maxY = v[i].y;
  }
  if (maxY == v[top].y) return;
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
    for (; y < stop; ++y) {
      FillRowSpan(buf, y, &ea, &eb);
      StepFixedEdge(&ea);
      StepFixedEdge(&eb);
    }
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
