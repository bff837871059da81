// dib_convert.h: turning pictures into palette indices: grey conversion into
// the viewport palette's 64 greys, ordered dithering into the render
// palette's 6 x 6 x 6 cube, and quantizing into the viewport palette without
// dithering.  Each takes the source and the 8-bit target with their row
// tables (DIBRowPointers); rectangles are inclusive, in row coordinates.
#ifndef ZT_DISPLAY_DIB_CONVERT_H
#define ZT_DISPLAY_DIB_CONVERT_H

#include <stdint.h>

#include "display/dib.h"

// The ordered-dither thresholds, indexed [y mod 8][x mod 8]: four times the
// transpose of the recursive 8 x 8 Bayer matrix.
extern const uint8_t kDitherMatrix[8][8];

// Every pixel the source can be read at (any depth) becomes the viewport
// grey n + ((r + g + b) / 3) * 63 / 255, in integer arithmetic.  Nothing
// unless both have the same size and the target has 8 bits.
void DIBToGrayIndexRows(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                        uint8_t *const *dstRows);

// The rectangle of a 24-bit source becomes viewport greys n +
// RoundToInt(((b + g + r) / 3) * 63 / 255) in the 8-bit target of the same
// size.  Nothing for other sizes, and nothing but a console message for
// other depths; rows and columns outside the picture are skipped with one
// warning (after MessageBeep(0)) for the rows and one for the columns.
void GrayScaleDIBRect(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                      uint8_t *const *dstRows, const IntRect *rect);
// The same rectangle dithered into render-palette cube indices: per
// component the level c * 5 / 255, raised by one where the threshold of
// the pixel's matrix cell is below 5 * (c - 51 * level).
void OrderedDitherDIBRect(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                          uint8_t *const *dstRows, const IntRect *rect);
// The same rectangle quantized into the viewport palette for 10 static
// colours: greys n + RoundToInt(r * 63 / 255), the six dark static colours
// (one component 128, the others 0 or 128) at their own indices 1 .. 6,
// all others the cube index 74 + 25 R + 5 G + B.  Other depths are left
// without a message.
void GrayQuantizeDIBRect(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                         uint8_t *const *dstRows, const IntRect *rect);
// The three above over the whole source picture.
void GrayScaleDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                  uint8_t *const *dstRows);
void OrderedDitherDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                      uint8_t *const *dstRows);
void GrayQuantizeDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                     uint8_t *const *dstRows);

// A new 8-bit DIB of width x height with the render cube's colour table,
// showing the colour ordered-dithered.  Null when a size is refused by
// CreateDIB or an allocation fails.
DIBHeader *CreateDitheredSwatch(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b);

#endif
