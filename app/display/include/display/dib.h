// dib.h: packed device-independent bitmaps in ordinary heap memory: the
// 40-byte header, the colour table and the bottom-up pixel rows in one
// block, with accessors, row tables, pixel access, depth conversion, copies,
// fills, flood fill and nearest-pixel stretching.
//
// A packed DIB is owned by whoever created it and freed with free().  Row y
// (0 at the bottom) starts at DIBBits + y * DIBRowBytes.  Sizes are
// computed in 64-bit arithmetic and saturate, so a header written elsewhere
// cannot make them wrap.
#ifndef ZT_DISPLAY_DIB_H
#define ZT_DISPLAY_DIB_H

#include <stdint.h>

#include "display/raster.h"

// The bitmap header, in the layout of the desktop platform's bitmap-info
// header (40 bytes, no padding).
struct DIBHeader {
  uint32_t biSize;  // 40
  int32_t biWidth;
  int32_t biHeight;  // positive: rows bottom-up
  uint16_t biPlanes;  // 1
  uint16_t biBitCount;  // 1, 4, 8 or 24
  uint32_t biCompression;  // 0
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;  // 0: the depth's default count
  uint32_t biClrImportant;
};
static_assert(sizeof(DIBHeader) == 40, "the bitmap header is 40 bytes");

// One colour-table entry: blue, green, red, reserved.
struct DIBColor {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
static_assert(sizeof(DIBColor) == 4, "a colour-table entry is 4 bytes");

struct DoubleRect {
  double left, top, right, bottom;
};

// Largest packed DIB CreateDIB makes: its sizes must fit the header's
// 32-bit fields.
constexpr int64_t DIB_MAX_BYTES = INT32_MAX;

// ---- Header and accessors ----

// Fills a 40-byte header for width x height at the normalised depth (<= 1
// gives 1, 2..4 gives 4, 5..8 gives 8, 9..24 gives 24, above 24 gives 8);
// the fields after biBitCount are 0.
void InitDIBInfoHeader(DIBHeader *h, int32_t width, int32_t height, int32_t bits);
// A zero-filled packed DIB with that header, its colour table and rows.
// Null when width or height is not positive, the total would exceed
// DIB_MAX_BYTES or the allocation fails.
DIBHeader *CreateDIB(int32_t width, int32_t height, int32_t bits);
int32_t DIBBitCount(const DIBHeader *dib);
int32_t DIBWidth(const DIBHeader *dib);
int32_t DIBHeight(const DIBHeader *dib);
// biClrUsed, or when that is 0: 2, 16, 256 for 1, 4, 8 bits and 0 otherwise.
int64_t DIBNumColors(const DIBHeader *dib);
// Bytes of the colour table: colours x 4.
int64_t DIBPaletteSize(const DIBHeader *dib);
// Address of row 0: the block + biSize + the colour table.
uint8_t *DIBBits(const DIBHeader *dib);
// ((bits x width + 31) / 32) x 4; 0 for a negative width.
int64_t DIBRowBytes(const DIBHeader *dib);
// height x row bytes; 0 for a negative height.
int64_t DIBImageSize(const DIBHeader *dib);
// biSize + colour table + image.
int64_t DIBTotalSize(const DIBHeader *dib);
// A new table of height row addresses (free() it).  Null when the height is
// not positive or the allocation fails.
uint8_t **DIBRowPointers(const DIBHeader *dib);
// 1 when 0 <= x < width and 0 <= y < height, else 0.
int DIBPointInside(const DIBHeader *dib, int32_t x, int32_t y);
// *y = height - 1 - *y (between bottom-up rows and top-down lines).  Returns 1.
int DIBFlipY(const DIBHeader *dib, int32_t *y);
// top = height - bottom - 1 and bottom = height - top - 1.
void DIBFlipRectY(const DIBHeader *dib, IntRect *r);
void DIBFlipRectYDouble(const DIBHeader *dib, DoubleRect *r);

// ---- Colour tables (only DIBs with 256 colours; others are left alone) ----

void GetDIBColorTable256(const DIBHeader *dib, DIBColor out[256]);
void SetDIBColorTable256(DIBHeader *dib, const DIBColor colors[256]);
// Clears the table and writes the 16-bit indices 0 .. 255 at its start, for
// drawing with palette-relative colours.
void SetDIBPalIndexTable(DIBHeader *dib);

// ---- Pixels ----

// The colour of pixel x of the given row.  Returns 0 when x is outside
// 0 .. width-1, else 1; at 1, 4 and 8 bits the pixel's colour-table entry
// (black when the index lies beyond the table), at 24 bits blue, green, red
// at 3x.  At other depths it returns 1 and leaves the outputs as they are.
int GetDIBPixelRGB(const DIBHeader *dib, const uint8_t *row, int32_t x, uint8_t *r, uint8_t *g,
                   uint8_t *b);
// The same for pixel (x, y).  Returns 0 when y is outside the rows.
int GetDIBPixelRGBAt(const DIBHeader *dib, int32_t x, int32_t y, uint8_t *r, uint8_t *g,
                     uint8_t *b);
// Writes pixel (x, y) of a 24-bit DIB when it lies inside; nothing otherwise.
void SetDIBPixelRGB(DIBHeader *dib, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
// Writes blue, green, red at 3x of a 24-bit row.
void SetRowPixelRGB(int32_t x, uint8_t *row, uint8_t r, uint8_t g, uint8_t b);

// ---- Conversions, copies and fills ----

// A new 24-bit DIB of the same size with every pixel's colour; null when
// the allocation fails.
DIBHeader *DIBTo24Bit(const DIBHeader *dib);
// A new DIB of the same size and depth with the rows copied (the colour
// table stays zero); null when the allocation fails.
DIBHeader *DuplicateDIB(const DIBHeader *dib);
// Every pixel of a 24-bit DIB gets the colour; other depths are left alone.
void FillDIB(DIBHeader *dib, uint8_t r, uint8_t g, uint8_t b);
// Copies w x h pixels row by row from (sx, sy) of source to (x, y) of
// target, both 24-bit.  Nothing when w or h is 0; nothing but a console
// message when either is not 24-bit, or when the rectangle does not lie
// wholly inside both (no clipping): one message for each of the four
// ranges (target x, target y, source x, source y) that fails.
void DIBBlt(DIBHeader *target, int32_t x, int32_t y, int32_t w, int32_t h,
            const DIBHeader *source, int32_t sx, int32_t sy);
// Fills rows top .. bottom-1 and columns left .. right-1 (right and bottom
// exclusive) of a 24-bit DIB; nothing when left is outside 0 .. width-1,
// right outside 0 .. width, top outside 0 .. height-1 or bottom outside
// 0 .. height, which the console is told of (each text after a backspace).
void SetDIBColorRect(DIBHeader *dib, const IntRect *rect, uint8_t r, uint8_t g, uint8_t b);
// A new 24-bit DIB n pixels wider with the picture at the left and the new
// columns in the colour (left zero when it is black).  Null for other
// depths, a negative n, a size CreateDIB refuses or a failed allocation.
DIBHeader *WidenDIB(const DIBHeader *dib, int32_t n, uint8_t r, uint8_t g, uint8_t b);
// Gives the colour to every pixel 4-connected to (x, y) through pixels of
// its old colour, in a 24-bit DIB.  Nothing when the point is outside or
// already has the colour; a failed allocation stops the fill early.
void FloodFillDIB(DIBHeader *dib, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b);
// Nearest-pixel scaling between 8-bit DIBs through their row tables: source
// rectangle (sx0, sy0)-(sx1, sy1), target rectangle (dx0, dy0)-(dx1, dy1)
// inclusive.  A source pixel outside the source ends that target row;
// target rows and columns outside the target are skipped.  Nothing unless
// both DIBs have 8 bits.  The console is told of each row ended early.
void StretchDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                uint8_t *const *dstRows, double sx0, double sy0, double sx1, double sy1,
                int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1);
// The same with the target rows taken from dy1 down to dy0 (upside down).
void InvertStretchDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                      uint8_t *const *dstRows, double sx0, double sy0, double sx1, double sy1,
                      int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1);

#endif
