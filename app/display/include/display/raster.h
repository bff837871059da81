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
// line, and every line while the offsets are not for the current stride,
// goes to RasterTableOrLongLine.
#define RASTER_SHORT_EXTENT 8
// One short line of given signed extents: its major extent (the number of
// pixels less one) and the byte offsets of pixels 1 .. 8 from the start,
// pixels past the end repeating the end pixel, so that at[7] is always the
// end pixel.  32 bytes, so that a line reads one cache line of the table.
struct alignas(32) RasterShortLine {
  int16_t major;
  int16_t at[RASTER_SHORT_EXTENT];
};
// Rows of 32 records (17 used), so that a record's address is two shifts
// and an addition of the biased extents.
#define RASTER_SHORT_ROW 32
struct RasterShortLineOffsets {
  // [dy + 8][dx + 8]
  RasterShortLine line[2 * RASTER_SHORT_EXTENT + 1][RASTER_SHORT_ROW];
  int32_t stride;  // the row stride the offsets are for
};
extern RasterShortLineOffsets g_ShortLineOffsets;
// 2 * RASTER_SHORT_EXTENT + 1 while the offsets are for the target's
// stride, else 0 (SetRasterTarget, the only writer of the stride, sets it).
extern uint32_t g_ShortLineLimit;
void RasterTableOrLongLine(const ScreenSegment *s);

inline void RasterLine(const ScreenSegment *s) {
  const int32_t x0 = s->x0, y0 = s->y0;
  const int32_t dx = (int32_t)s->x1 - x0, dy = (int32_t)s->y1 - y0;
  const int32_t E = RASTER_SHORT_EXTENT;
  const uint32_t ux = (uint32_t)(dx + E), uy = (uint32_t)(dy + E);
  // Both extents within E, and offsets for this target: one test.
  if ((ux > uy ? ux : uy) < g_ShortLineLimit) {
    // Everything the first pixels need is read before the first pixel is
    // written: a pixel store may alias any object, so a read after it
    // would be made again.  The line's length comes from its record, not
    // from the extents, and its end pixel from the record's last offset.
    const RasterShortLine *const l =
        &g_ShortLineOffsets.line[0][0] + ((uintptr_t)uy * RASTER_SHORT_ROW + (uintptr_t)ux);
    uint8_t *const p = g_RasterRows[y0] + x0;
    const uint8_t c = g_RasterColor;
    const int32_t M = l->major, last = l->at[E - 1];
    // The end pixels, then each inner pixel after one test of the length:
    // no pixel is stored twice (a repeated store costs as much as another
    // pixel while the frame's line is on its way into the cache), and the
    // inner offsets are read only by lines that have them.  With every line
    // of one length the tests are always guessed right.
    *p = c;
    p[last] = c;
    if (M > 1) {
      p[l->at[0]] = c;
      if (M > 2) {
        p[l->at[1]] = c;
        if (M > 3) {
          p[l->at[2]] = c;
          if (M > 4) {
            p[l->at[3]] = c;
            if (M > 5) {
              p[l->at[4]] = c;
              if (M > 6) {
                p[l->at[5]] = c;
                if (M > 7) p[l->at[6]] = c;
              }
            }
          }
        }
      }
    }
    return;
  }
  RasterTableOrLongLine(s);
}

#endif
