// raster_target.cpp: the selected raster target and colour, the single
// pixel, the point marker and the one-pixel line (through the fixed-slope
// table for short lines, a fixed run of stores for the shortest, its own
// loops for long ones).
#include <stdint.h>
#include <string.h>
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include "display/raster.h"
#include "display/viewport.h"
#include "raster_walk.h"

uint8_t **g_RasterRows = nullptr;
int32_t g_RasterStride = 0;
int32_t g_RasterWidth = 0;
int32_t g_RasterHeight = 0;
uint8_t g_RasterColor = 0;
uint32_t g_ShortLineLimit = 0;

static void MakeShortLineOffsets(int32_t stride);

void SetRasterTarget(const Viewport *vp) {
  g_RasterRows = vp->rows;
  g_RasterStride = vp->stride;
  g_RasterWidth = vp->width;
  g_RasterHeight = vp->height;
  g_RasterColor = 0;
  MakeShortLineOffsets(vp->stride);
}

void SetRasterColor(uint8_t index) { g_RasterColor = index; }

void RasterPixel(const int16_t pt[2]) { PutPixel(pt[0], pt[1]); }

void RasterPointMarker(const int16_t pt[2]) {
  // The margin is 3, one more than the square needs.  The tests run in
  // 32 bits so that points near the int16 limits cannot wrap inside.
  const int32_t x = pt[0], y = pt[1];
  if (x - 3 < 0 || y - 3 < 0 || x + 3 >= g_RasterWidth || y + 3 >= g_RasterHeight) return;
  const uint8_t c = g_RasterColor;
  for (int32_t j = -2; j <= 2; j++) {
    uint8_t *row = g_RasterRows[y + j] + x;
    const bool edgeRow = j == -2 || j == 2;
    for (int32_t i = -2; i <= 2; i++)
      row[i] = (edgeRow || i == -2 || i == 2) ? c : (uint8_t)MARKER_FILL_INDEX;
  }
}

// Lines that run more along y than along x store every pixel to another
// row.  When the row stride is a multiple of 1024 bytes, the rows of such a
// line fall into only 4096 / gcd(stride, 4096) of the data cache's sets (at
// most four), and a long run of those stores, fetched ahead of their turn,
// evicts its own lines before they are written: each pixel then costs a
// second trip to the next cache level.  Holding the stores back to a few
// per set at a time keeps them apart.  PixelRunBetweenFences gives the
// number of such stores between two waits, or 0 where the stride spreads
// the rows over enough sets to need none.
static inline int32_t PixelRunBetweenFences(int32_t stride) {
#if defined(__x86_64__) || defined(__i386__)
  const uint32_t s = (uint32_t)(stride < 0 ? -(int64_t)stride : stride) & 4095u;
  if ((s & 1023u) != 0) return 0;
  // 4 stores per set: 16 for four sets (1024), 8 for two, 4 for one.
  return s == 0 ? 4 : (s & 2047u) == 0 ? 8 : 16;
#else
  (void)stride;
  return 0;
#endif
}

// Waits until the stores before it have taken their addresses.
static inline void FenceStores(void) {
#if defined(__x86_64__) || defined(__i386__)
  _mm_lfence();
#endif
}

// Lines that are neither straight nor diagonal and too long for the table.
// Pixel i sits at major offset i and minor offset floor(i*m/M + 1/2),
// computed as the top bits of a 64-bit accumulator: 1/2 plus i times m/M
// rounded up in 47 fraction bits.  The rounding-up error stays below
// i / 2^47 < 1/(2M) for extents below 2^23, smaller than the distance of
// i*m/M + 1/2 to the next integer, so the floor is exact (ties included)
// and matches the error-term loop while each pixel's address depends only
// on its own index.  A nonzero run waits after every run pixels.
static void RasterLineSlanted(uint8_t *p, int32_t majorStep, int32_t minorStep, int32_t M,
                              int32_t m, int32_t run) {
  const uint8_t c = g_RasterColor;
  const uint64_t slope = (((uint64_t)m << 47) + (uint64_t)M - 1) / (uint64_t)M;
  uint64_t acc = (uint64_t)1 << 46;
  const intptr_t ms = minorStep;
  if (run == 0) run = M;
  for (int32_t i = 0; i < M;) {
    const int32_t end = M - i > run ? i + run : M;
    for (; i < end; i++) {
      p[(intptr_t)(acc >> 47) * ms] = c;
      p += majorStep;
      acc += slope;
    }
    if (end < M) FenceStores();
  }
  p[(intptr_t)(acc >> 47) * ms] = c;
}

// The vertical and diagonal lines: a pointer walk of fixed step.
static void RasterLineStraight(uint8_t *p, intptr_t step, int32_t M, int32_t run) {
  const uint8_t c = g_RasterColor;
  if (run == 0) run = M;
  for (int32_t i = 0; i < M;) {
    const int32_t end = M - i > run ? i + run : M;
    for (; i < end; i++, p += step) *p = c;
    if (end < M) FenceStores();
  }
  *p = c;
}

// Lines whose longer extent is at most kShortExtent, drawn without the
// call through the table: with random lines its target changes from line
// to line, and the mispredicted call cost more than the line's stores.
// Both follow the same pixel rule, so the pixels are the routine's (the
// table holds the built-in routines from start-up to shutdown and never
// changes in between).
constexpr int32_t kShortExtent = RASTER_SHORT_EXTENT;
constexpr int32_t kShortPixels = kShortExtent + 1;

// x and y offsets (magnitudes) of pixel i of the short line of extents
// |dx| = c, |dy| = r; pixels past the end repeat the end pixel, so that
// every line is kShortPixels stores with no test.
struct ShortLineSteps {
  int8_t x[kShortPixels][kShortPixels][kShortPixels];  // [r][c][i]
  int8_t y[kShortPixels][kShortPixels][kShortPixels];
};

constexpr ShortLineSteps MakeShortLineSteps() {
  ShortLineSteps t{};
  for (int r = 0; r < kShortPixels; r++)
    for (int c = 0; c < kShortPixels; c++) {
      const bool xMajor = c >= r;
      const int M = xMajor ? c : r, m = xMajor ? r : c;
      for (int i = 0; i < kShortPixels; i++) {
        const int k = i < M ? i : M;
        const int minor = MinorOffset(k, m, M);
        t.x[r][c][i] = (int8_t)(xMajor ? k : minor);
        t.y[r][c][i] = (int8_t)(xMajor ? minor : k);
      }
    }
  return t;
}

constexpr ShortLineSteps kShortLineSteps = MakeShortLineSteps();

// The byte offsets of those pixels for every (dx, dy) with both extents at
// most kShortExtent, indexed by dy + kShortExtent and dx + kShortExtent so
// that the signed extents select the line directly, made for one row stride by
// SetRasterTarget; RasterLine uses them only while the stride is that one
// (kNoShortLineStride, which no raster has, before they are made).
constexpr int32_t kNoShortLineStride = INT32_MIN;
RasterShortLineOffsets g_ShortLineOffsets = {{}, kNoShortLineStride};

static void MakeShortLineOffsets(int32_t stride) {
  RasterShortLineOffsets &o = g_ShortLineOffsets;
  if (o.stride == stride) return;
  o.stride = kNoShortLineStride;
  g_ShortLineLimit = 0;
  // Offsets up to 8 rows must fit in 16 bits (half the bytes to keep in
  // the cache beside the frame); otherwise the table routines draw every
  // short line.
  if (stride > (INT16_MAX - kShortExtent) / kShortExtent ||
      stride < -((INT16_MAX - kShortExtent) / kShortExtent))
    return;
  for (int dy = -kShortExtent; dy <= kShortExtent; dy++)
    for (int dx = -kShortExtent; dx <= kShortExtent; dx++) {
      const int32_t xs = dx < 0 ? -1 : 1, ys = dy < 0 ? -stride : stride;
      const int r = dy < 0 ? -dy : dy, c = dx < 0 ? -dx : dx;
      RasterShortLine &l = o.line[dy + kShortExtent][dx + kShortExtent];
      l.major = (int16_t)(r > c ? r : c);
      for (int i = 1; i < kShortPixels; i++)
        l.at[i - 1] = (int16_t)(kShortLineSteps.x[r][c][i] * xs + kShortLineSteps.y[r][c][i] * ys);
    }
  o.stride = stride;
  g_ShortLineLimit = 2 * kShortExtent + 1;
}

// Lines too long for the table: straight runs and the slanted loop, kept
// out of RasterLine so that the short lines' path saves no registers.
__attribute__((noinline)) static void RasterLongLine(uint8_t *p, int32_t dx, int32_t dy,
                                                     int32_t sx, int32_t rs, int32_t adx,
                                                     int32_t ady) {
  const int32_t run = PixelRunBetweenFences(g_RasterStride);
  if (dy == 0) {
    memset(sx > 0 ? p : p - adx, g_RasterColor, (size_t)adx + 1);
  } else if (dx == 0) {
    RasterLineStraight(p, rs, ady, run);
  } else if (adx == ady) {
    RasterLineStraight(p, (intptr_t)sx + rs, adx, run);
  } else if (adx > ady) {
    RasterLineSlanted(p, sx, rs, adx, ady, 0);
  } else {
    RasterLineSlanted(p, rs, sx, ady, adx, run);
  }
}

// Every line but the short ones drawn from the offsets.
void RasterTableOrLongLine(const ScreenSegment *s) {
  const int32_t x0 = s->x0, y0 = s->y0;
  const int32_t dx = (int32_t)s->x1 - x0, dy = (int32_t)s->y1 - y0;
  const int32_t sx = (dx > 0) - (dx < 0);
  const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int32_t rs = dy < 0 ? -g_RasterStride : g_RasterStride;
  uint8_t *p = g_RasterRows[y0] + x0;
  if (adx < LINE_ROUTINE_LIMIT && ady < LINE_ROUTINE_LIMIT) {
    LineRoutineTable[ady][adx](p, g_RasterColor, sx, rs);
    return;
  }
  RasterLongLine(p, dx, dy, sx, rs, adx, ady);
}
