// scan_fill.cpp: the quick renderer's fixed-point filler: the reciprocal
// table, Gouraud spans with the depth test, and triangles and convex
// polygons filled row by row.  Clipping is in poly_clip.cpp.
#include "render/scan_fill.h"

#include <math.h>
#include <stdlib.h>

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

// The span loop: every pixel is tested and both buffers are written
// without a branch (a failed test writes back what was there), so that a
// depth test that passes at random costs no mispredictions.  Depths are
// never negative, so their rounding needs no sign.
static inline void DepthSpan(uint8_t *row, uint16_t *depthRow, int32_t xLeft, int32_t xRight, int32_t cLeft,
                             int32_t cRight, int32_t zLeft, int32_t zRight) {
  const int32_t xs = FixedRound(xLeft), xe = FixedRound(xRight);
  const int32_t n = xe - xs;
  if (n <= 0) return;
  const int32_t r = FastReciprocal(n);
  const int32_t dc = FixedStep(r, (int64_t)cRight - cLeft), dz = FixedStep(r, (int64_t)zRight - zLeft);
  uint32_t c = (uint32_t)cLeft + FIXED_HALF, z = (uint32_t)zLeft + FIXED_HALF;
  uint8_t *p = row + xs;
  uint16_t *d = depthRow + xs;
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t z16 = (uint16_t)(z >> FIXED_SHIFT), old = d[i];
    const bool pass = z16 <= old;
    d[i] = pass ? z16 : old;
    p[i] = pass ? (uint8_t)(c >> FIXED_SHIFT) : p[i];
    c += (uint32_t)dc;
    z += (uint32_t)dz;
  }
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
  DepthSpan(b.rows[y], b.depth + (size_t)y * b.depthWidth, l->x, r->x, l->c, r->c, l->z, r->z);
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
