// raster_walk.h: the integer walk of the pixel rule shared by the dashed,
// thick and in-rectangle writers (the plain line has its own faster loops).
// Internal to the display layer.
#ifndef ZT_DISPLAY_RASTER_WALK_H
#define ZT_DISPLAY_RASTER_WALK_H

#include <stdint.h>

#include "display/raster.h"

// Extents and directions of a segment.
struct LineWalk {
  int32_t x0, y0;   // start
  int32_t sx, sy;   // -1, 0 or 1 per axis
  int32_t adx, ady; // |dx|, |dy|
  int32_t major, minor;
  bool xMajor;      // |dx| >= |dy|: diagonals walk along x
};

static inline LineWalk MakeLineWalk(const ScreenSegment *s) {
  LineWalk w;
  w.x0 = s->x0;
  w.y0 = s->y0;
  const int32_t dx = (int32_t)s->x1 - s->x0, dy = (int32_t)s->y1 - s->y0;
  w.sx = (dx > 0) - (dx < 0);
  w.sy = (dy > 0) - (dy < 0);
  w.adx = dx < 0 ? -dx : dx;
  w.ady = dy < 0 ? -dy : dy;
  w.xMajor = w.adx >= w.ady;
  w.major = w.xMajor ? w.adx : w.ady;
  w.minor = w.xMajor ? w.ady : w.adx;
  return w;
}

// Calls plot(x, y) for the first `steps` pixels of the walk (steps =
// major + 1 includes the end point).  The error term starts at 2*minor -
// major; a step that finds it >= 0 also moves along the minor axis, which
// gives exactly the pixels of the rule.
template <class Plot>
static inline void WalkLine(const LineWalk &w, int32_t steps, Plot plot) {
  int32_t x = w.x0, y = w.y0;
  int32_t e = 2 * w.minor - w.major;
  for (int32_t i = 0; i < steps; i++) {
    plot(x, y);
    if (e >= 0) {
      if (w.xMajor)
        y += w.sy;
      else
        x += w.sx;
      e -= 2 * w.major;
    }
    if (w.xMajor)
      x += w.sx;
    else
      y += w.sy;
    e += 2 * w.minor;
  }
}

static inline void PutPixel(int32_t x, int32_t y) { g_RasterRows[y][x] = g_RasterColor; }

// Minor offset of pixel i of a line with major extent M and minor extent m:
// the pixel rule's floor((2*i*m + M) / (2*M)).
constexpr int MinorOffset(int i, int m, int M) { return M == 0 ? 0 : (2 * i * m + M) / (2 * M); }


#endif
