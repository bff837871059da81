// dib_copy.cpp: rectangle copies and fills of 24-bit DIBs and the
// nearest-pixel stretch between 8-bit DIBs.  None of them clips: requests
// reaching outside a bitmap are refused (copies, fills) or cut short per
// row (stretches).
#include <string.h>

#include "dib_internal.h"
#include "display/dib.h"
#include "display/vec_math.h"
#include "shell/console.h"

// 0 <= pos < size and pos + len <= size with len >= 0, in 64 bits.
static bool SpanInside(int32_t pos, int32_t len, int32_t size) {
  return pos >= 0 && pos < size && len >= 0 && (int64_t)pos + len <= size;
}

void DIBBlt(DIBHeader *target, int32_t x, int32_t y, int32_t w, int32_t h,
            const DIBHeader *source, int32_t sx, int32_t sy) {
  if (w == 0 || h == 0) return;
  if (!IsDIB24(target) || !IsDIB24(source)) {
    ConsolePrint("Can only DIBBlt between 24 bit DIBs right now.\n");
    return;
  }
  // Each range that fails says so.
  const bool inside[4] = {SpanInside(x, w, target->biWidth), SpanInside(y, h, target->biHeight),
                          SpanInside(sx, w, source->biWidth), SpanInside(sy, h, source->biHeight)};
  bool ok = true;
  for (bool in : inside)
    if (!in) {
      ConsolePrint("DIBBlt - blit request is out of bounds - DIBBlt doesn't do clipping.\n");
      ok = false;
    }
  if (!ok) return;
  for (int32_t j = 0; j < h; j++)
    memmove(DIBRow(target, y + j) + 3 * (int64_t)x, DIBRow(source, sy + j) + 3 * (int64_t)sx,
            3 * (size_t)w);
}

void SetDIBColorRect(DIBHeader *dib, const IntRect *rect, uint8_t r, uint8_t g, uint8_t b) {
  if (!IsDIB24(dib)) return;
  const int32_t w = dib->biWidth, h = dib->biHeight;
  // Both messages begin with a backspace, which takes back the character
  // before them on the console line.
  const bool xOut = rect->left < 0 || rect->left >= w || rect->right < 0 || rect->right > w;
  const bool yOut = rect->top < 0 || rect->top >= h || rect->bottom < 0 || rect->bottom > h;
  if (xOut)
    ConsolePrint("\bRect left or right out of bounds in SetDIBColorRect! l = %d r = %d\n",
                 (int)rect->left, (int)rect->right);
  if (yOut) ConsolePrint("\bRect top or bottom out of bounds in SetDIBColorRect!\n");
  if (xOut || yOut) return;
  for (int32_t y = rect->top; y < rect->bottom; y++) {
    uint8_t *row = DIBRow(dib, y);
    for (int32_t x = rect->left; x < rect->right; x++) SetRowPixelRGB(x, row, r, g, b);
  }
}

// One target row of a stretch: columns dx0 .. dx1 from source row r, the
// source column starting at sx0 and growing by xs.  The row ends at the
// first source pixel outside the source, which the console is told of.
static void StretchRow(const DIBHeader *src, uint8_t *const *srcRows, int32_t r,
                       const DIBHeader *dst, uint8_t *tr, double sx0, double xs, int32_t dx0,
                       int32_t dx1, bool invert) {
  double sx = sx0;
  for (int64_t dx = dx0; dx <= dx1; dx++, sx += xs) {
    const int32_t c = RoundToInt(sx);
    if (c < 0 || c >= src->biWidth || r < 0 || r >= src->biHeight) {
      ConsolePrint(invert ? "InvertStretchDIB() source out of bounds  %d %d   w = %d h = %d\n"
                          : "StretchDIB() source out of bounds  %d %d   w = %d h = %d\n",
                   (int)c, (int)r, (int)src->biWidth, (int)src->biHeight);
      return;
    }
    if (dx >= 0 && dx < dst->biWidth) tr[dx] = srcRows[r][c];
  }
}

// Target rows dy0 .. dy1 (taken from dy1 down when inverted), each from the
// source row nearest to the source coordinate, which starts at sy0 and
// grows by ys per row.  Rows outside the target are skipped.
static void StretchRows(const DIBHeader *src, uint8_t *const *srcRows, const DIBHeader *dst,
                        uint8_t *const *dstRows, double sx0, double sy0, double sx1, double sy1,
                        int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, bool invert) {
  if (src->biBitCount != 8 || dst->biBitCount != 8) return;
  const double xs = (sx1 - sx0) / ((double)dx1 - dx0), ys = (sy1 - sy0) / ((double)dy1 - dy0);
  double sy = sy0;
  for (int64_t i = 0; i <= (int64_t)dy1 - dy0; i++, sy += ys) {
    const int64_t dy = invert ? dy1 - i : dy0 + i;
    if (dy < 0 || dy >= dst->biHeight) continue;
    StretchRow(src, srcRows, RoundToInt(sy), dst, dstRows[dy], sx0, xs, dx0, dx1, invert);
  }
}

void StretchDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                uint8_t *const *dstRows, double sx0, double sy0, double sx1, double sy1,
                int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
  StretchRows(src, srcRows, dst, dstRows, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, false);
}

void InvertStretchDIB(const DIBHeader *src, uint8_t *const *srcRows, DIBHeader *dst,
                      uint8_t *const *dstRows, double sx0, double sy0, double sx1, double sy1,
                      int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1) {
  StretchRows(src, srcRows, dst, dstRows, sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, true);
}
