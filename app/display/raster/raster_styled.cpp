// raster_styled.cpp: the dashed, thick and clipped line writers.  They walk
// the same pixel rule as RasterLine without the fixed-slope table; the
// thick ones add a second pixel beside each, the clipped ones write only
// inside an inclusive clip rectangle.
#include "display/raster.h"
#include "raster_walk.h"

void RasterLineDashed(const ScreenSegment *s, int32_t n) {
  const LineWalk w = MakeLineWalk(s);
  int32_t counter = 0;
  WalkLine(w, w.major + 1, [&](int32_t x, int32_t y) {
    if (counter == 0) PutPixel(x, y);
    if (++counter == n) counter = 0;
  });
}

void RasterLineThick(const ScreenSegment *s) {
  const LineWalk w = MakeLineWalk(s);
  const int32_t width = g_RasterWidth, height = g_RasterHeight;
  if (w.adx == 0) {  // vertical (and a single point)
    const bool pair = w.x0 + 1 < width;
    WalkLine(w, w.major + 1, [&](int32_t x, int32_t y) {
      PutPixel(x, y);
      if (pair) PutPixel(x + 1, y);
    });
  } else if (w.ady == 0) {  // horizontal
    const bool pair = w.y0 + 1 < height;
    WalkLine(w, w.major + 1, [&](int32_t x, int32_t y) {
      PutPixel(x, y);
      if (pair) PutPixel(x, y + 1);
    });
  } else if (w.adx == w.ady || !w.xMajor) {
    // Diagonal lines keep their end point; y-major lines stop before it.
    WalkLine(w, w.adx == w.ady ? w.major + 1 : w.major, [&](int32_t x, int32_t y) {
      PutPixel(x, y);
      if (x + 1 < width) PutPixel(x + 1, y);
    });
  } else {
    WalkLine(w, w.major, [&](int32_t x, int32_t y) {
      PutPixel(x, y);
      if (y + 1 < height) PutPixel(x, y + 1);
    });
  }
}

// Outcode of a point against the inclusive clip rectangle.
static int ClipOutcode(int32_t x, int32_t y, const IntRect *r) {
  return (x < r->left ? 1 : 0) | (x > r->right ? 2 : 0) | (y < r->top ? 4 : 0) |
         (y > r->bottom ? 8 : 0);
}

static bool InsideClip(int32_t x, int32_t y, const IntRect *r) {
  return x >= r->left && x <= r->right && y >= r->top && y <= r->bottom;
}

// True when both ends lie beyond one side of the clip rectangle.
static bool RejectedByClip(const ScreenSegment *s, const IntRect *r) {
  return (ClipOutcode(s->x0, s->y0, r) & ClipOutcode(s->x1, s->y1, r)) != 0;
}

void RasterLineInRect(const ScreenSegment *s, const IntRect *clip) {
  if (RejectedByClip(s, clip)) return;
  const LineWalk w = MakeLineWalk(s);
  int32_t steps = w.major;  // slanted lines stop before their end point
  if (w.adx == 0) {
    if (w.x0 < clip->left || w.x0 > clip->right) return;
    steps = w.major + 1;
  } else if (w.ady == 0) {
    if (w.y0 < clip->top || w.y0 > clip->bottom) return;
    steps = w.major + 1;
  }
  WalkLine(w, steps, [&](int32_t x, int32_t y) {
    if (InsideClip(x, y, clip)) PutPixel(x, y);
  });
}

void RasterLineThickInRect(const ScreenSegment *s, const IntRect *clip) {
  if (RejectedByClip(s, clip)) return;
  const LineWalk w = MakeLineWalk(s);
  // The second pixel is above for |dy| <= |dx| and to the right otherwise.
  const int32_t ox = w.xMajor ? 0 : 1, oy = w.xMajor ? 1 : 0;
  WalkLine(w, w.major, [&](int32_t x, int32_t y) {
    if (InsideClip(x, y, clip)) PutPixel(x, y);
    if (InsideClip(x + ox, y + oy, clip)) PutPixel(x + ox, y + oy);
  });
}
