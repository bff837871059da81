// raster.h: the 8-bit frame-buffer rasteriser: the selected raster target
// and colour, the pixel, marker and line writers, the screen-rectangle
// operations, and the table of fixed-slope routines for short lines.
//
// Raster coordinates: x along a row, y selects the row through the row table
// (row 0 is the bottom of the picture).  One pixel rule serves every
// one-pixel writer: for dx = x1 - x0, dy = y1 - y0, major = max(|dx|, |dy|)
// and minor = min(|dx|, |dy|), step i = 0 .. major advances the major
// coordinate i times and the minor one floor((2*i*minor + major) /
// (2*major)) times, so exact halves go one step further toward the end.
// The writers do not clip: callers keep segments inside the target.
#ifndef ZT_DISPLAY_RASTER_H
#define ZT_DISPLAY_RASTER_H

#include <stdint.h>

#include "display/display_const.h"

struct Viewport;

// A line from (x0, y0) to (x1, y1) in raster coordinates.
struct ScreenSegment {
  int16_t x0, y0, x1, y1;
};

// Empty when right and bottom are both 0, whatever left and top hold.
struct ScreenRect {
  int16_t left, top, right, bottom, valid;
};

// An int32 rectangle {left, top, right, bottom}; as a clip rectangle all
// four bounds are inclusive.
struct IntRect {
  int32_t left, top, right, bottom;
};

// ---- Raster target (one for the whole program) ----

extern uint8_t **g_RasterRows;  // row table of the selected frame buffer
extern int32_t g_RasterStride;  // bytes from one row to the next
extern int32_t g_RasterWidth;
extern int32_t g_RasterHeight;
extern uint8_t g_RasterColor;  // palette index every writer writes

// Selects the viewport's frame buffer (rows, stride, width, height) and
// resets the colour to 0.
void SetRasterTarget(const Viewport *vp);
// Sets the colour that every writer writes.
void SetRasterColor(uint8_t index);

// ---- Writers (none returns anything) ----

// Writes the colour at (pt[0], pt[1]); no bounds test.
void RasterPixel(const int16_t pt[2]);
// A 5 x 5 square centred on the point: border in the colour, 3 x 3 interior
// in MARKER_FILL_INDEX.  Nothing unless the point is at least 3 pixels from
// every edge of the target.
void RasterPointMarker(const int16_t pt[2]);
// The one-pixel line, both ends included (inline below).
inline void RasterLine(const ScreenSegment *s);
// Only the pixels whose step number along the major axis is a multiple of
// n (step 0 is the start), the end included when its step is one; n = 1 is
// a solid line; n < 1 writes the start pixel alone.
void RasterLineDashed(const ScreenSegment *s, int32_t n);
// A two-pixel line: each pixel with a second one to its right (vertical,
// diagonal and y-major lines) or above it (horizontal and x-major lines)
// where that lies inside the target; lines that are neither straight nor
// diagonal stop before their end point.
void RasterLineThick(const ScreenSegment *s);
// The one-pixel line restricted to the clip rectangle; vertical and
// horizontal lines include their end point, others stop before it.
void RasterLineInRect(const ScreenSegment *s, const IntRect *clip);
// The two-pixel line restricted to the clip rectangle (second pixel above
// for |dy| <= |dx|, to the right otherwise), stopping before the end point;
// a zero-length segment draws nothing.
void RasterLineThickInRect(const ScreenSegment *s, const IntRect *clip);

// ---- Screen rectangles ----

// 1 when right and bottom are both 0, else 0.
int ScreenRectIsEmpty(const ScreenRect *r);
// 1 when one rectangle lies wholly left, right, above or below the other;
// 0 when they overlap or touch.
int ScreenRectsDisjoint(const ScreenRect *a, const ScreenRect *b);
// {x - w/2 - m, y - h/2 - m, x + w/2 + m + 1, y + h/2 + m + 1} with integer
// halves.
void RectAroundScreenPoint(const int16_t pt[2], int32_t w, int32_t h, int32_t m, IntRect *out);
// With X, Y, S the values truncated toward zero: {X - S - 1, Y - S - 1,
// X + S + 1, Y + S + 1}, held to the int16 range; out->valid is untouched.
void PickBoxAroundPoint(const double pt[2], double halfSize, ScreenRect *out);
// A copy of b when a is empty, of a when b is empty, else the smallest
// rectangle holding both with valid = 1.
void UnionScreenRect(const ScreenRect *a, const ScreenRect *b, ScreenRect *out);
// {min x, min y, max x, max y} of the points; all 0 for count <= 0.
void BoundsOfScreenPoints(const int16_t (*pts)[2], int32_t count, IntRect *out);
// Bounds of both ends of every segment (all 0 for count <= 0); valid = 1.
void BoundsOfScreenLines(const ScreenSegment *segs, int32_t count, ScreenRect *out);

// ---- Fixed-slope line routines ----

// Draws one short line of fixed extents: start is the first pixel, the low
// byte of colour the index written, xStep +1 or -1 (ignored for vertical
// lines), rowStride the signed distance to the next row in the line's
// direction (ignored for horizontal lines).
typedef void (*LineRoutine)(uint8_t *start, int32_t colour, int32_t xStep, int32_t rowStride);

// Row block: LineRoutineTable[|dy|][|dx|] draws the line of those extents,
// for both below LINE_ROUTINE_LIMIT.  Null until built and after a failure.
extern LineRoutine **LineRoutineTable;
// Flat block of the LINE_ROUTINE_COUNT entries, row-major; the rows point
// into it.
extern LineRoutine *LineRoutineEntries;

// Allocates both blocks and fills them.  Returns 1, or 0 with both left
// null when either allocation fails (the other is freed).
int32_t InitLineRoutineTable(void);
// Frees the row block, then the flat block, and nulls both.
void FreeLineRoutineTables(void);

// ---- RasterLine's short lines ----
//
// Lines whose longer extent is at most RASTER_SHORT_EXTENT are drawn in
// the caller, from byte offsets made for the target's row stride by
// SetRasterTarget (the same pixels as the line's table routine): a drawing
// loop pays no call and no table look-up per short line.  Every other
// line, and every line whose offsets do not fit in 16 bits at the target's
// stride, goes to RasterTableOrLongLine.
#define RASTER_SHORT_EXTENT 20
// One short line of given signed extents: its pixel count (major extent
// plus one; 0 sends the line to RasterTableOrLongLine, so that a record
// left zero is never drawn from) and the byte offsets of pixels 1 .. 20
// from the start, pixels past the end repeating the end pixel, so that
// at[19] is always the end pixel.  One cache line per record.
struct alignas(64) RasterShortLine {
  int16_t pixels;
  int16_t at[RASTER_SHORT_EXTENT];
};
// Records are keyed by both extents plus 20, each taken from 0 to 63: the
// key test is then one mask, and lines of extents 21 to 43 that pass it
// find records of no pixels, as do lines whose offsets for the target's
// stride do not fit in 16 bits.
#define RASTER_SHORT_KEYS 64
struct RasterShortLineOffsets {
  // [dy + 20][dx + 20]; made for the target's stride, or all without
  // pixels before the first target.  One spare record per row, so that the
  // records of one column do not all fall into one set of the data cache.
  RasterShortLine line[RASTER_SHORT_KEYS][RASTER_SHORT_KEYS + 1];
};
extern RasterShortLineOffsets g_ShortLineOffsets;
void RasterTableOrLongLine(const ScreenSegment *s);

// The segment's extents plus 20, dx + 20 in the low half of the word and
// dy + 20 in the high half, from one subtraction of the end points each
// packed into a word (the compiler reads each as one 32-bit value).  For end
// points inside a target (coordinates 0 .. 32767) the low half cannot wrap,
// and it borrows from the high half only when dx + 20 < 0, which leaves the
// low half above 63; so "both halves at most 63" holds exactly when
// -20 <= dx, dy <= 43.
inline uint32_t RasterShortLineKey(const ScreenSegment *s) {
  const uint32_t p0 = (uint32_t)(uint16_t)s->x0 | (uint32_t)(uint16_t)s->y0 << 16;
  const uint32_t p1 = (uint32_t)(uint16_t)s->x1 | (uint32_t)(uint16_t)s->y1 << 16;
  return p1 - p0 + ((uint32_t)RASTER_SHORT_EXTENT << 16 | RASTER_SHORT_EXTENT);
}

// Inner pixels K .. RASTER_SHORT_EXTENT - 1 of a line of n pixels, each
// after one test of the count: no pixel is stored twice (a repeated store
// costs as much as another pixel while the frame's line is on its way into
// the cache), and the inner offsets are read only by lines that have them.
// With every line of one length the tests are always guessed right.
template <int K>
__attribute__((always_inline)) inline void RasterShortLineInner(uint8_t *p, uint8_t c,
                                                                const RasterShortLine *l,
                                                                int32_t n) {
  if constexpr (K < RASTER_SHORT_EXTENT) {
    if (n > K + 1) {
      p[l->at[K - 1]] = c;
      RasterShortLineInner<K + 1>(p, c, l, n);
    }
  }
}

inline void RasterLine(const ScreenSegment *s) {
  const int32_t E = RASTER_SHORT_EXTENT;
  const uint32_t key = RasterShortLineKey(s);
  if ((key & ~((uint32_t)(RASTER_SHORT_KEYS - 1) << 16 | (RASTER_SHORT_KEYS - 1))) == 0) {
    const RasterShortLine *const l =
        &g_ShortLineOffsets.line[key >> 16][key & (RASTER_SHORT_KEYS - 1)];
    const int32_t n = l->pixels;
    if (n > 0) {
      // Everything the first pixels need is read before the first pixel is
      // written: a pixel store may alias any object, so a read after it
      // would be made again.  The end pixel comes from the record's last
      // offset.
      uint8_t *const p = g_RasterRows[s->y0] + s->x0;
      const uint8_t c = g_RasterColor;
      const int32_t last = l->at[E - 1];
      *p = c;
      p[last] = c;
      RasterShortLineInner<1>(p, c, l, n);
      return;
    }
  }
  RasterTableOrLongLine(s);
}

#endif
