// dib_pixels.cpp: reading and writing single pixels of packed DIBs, the
// conversion to 24 bits, duplication, whole fills and the flood fill of
// the button bitmap editor.
#include <stdlib.h>
#include <string.h>

#include "dib_internal.h"
#include "display/dib.h"

int GetDIBPixelRGB(const DIBHeader *dib, const uint8_t *row, int32_t x, uint8_t *r, uint8_t *g,
                   uint8_t *b) {
  if (x < 0 || x >= dib->biWidth) return 0;
  int64_t index;
  switch (dib->biBitCount) {
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 0x0F; break;
    case 8: index = row[x]; break;
    case 24:
      *b = row[3 * (int64_t)x];
      *g = row[3 * (int64_t)x + 1];
      *r = row[3 * (int64_t)x + 2];
      return 1;
    default: return 1;
  }
  // An index beyond a short colour table would read into the pixel rows or
  // past the block: such pixels read as black.
  if (index >= DIBNumColors(dib)) {
    *r = *g = *b = 0;
    return 1;
  }
  const DIBColor &c = DIBColorTableOf(dib)[index];
  *r = c.rgbRed;
  *g = c.rgbGreen;
  *b = c.rgbBlue;
  return 1;
}

int GetDIBPixelRGBAt(const DIBHeader *dib, int32_t x, int32_t y, uint8_t *r, uint8_t *g,
                     uint8_t *b) {
  if (y < 0 || y >= dib->biHeight) return 0;
  return GetDIBPixelRGB(dib, DIBRow(dib, y), x, r, g, b);
}

void SetRowPixelRGB(int32_t x, uint8_t *row, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t *p = row + 3 * (int64_t)x;
  p[0] = b;
  p[1] = g;
  p[2] = r;
}

void SetDIBPixelRGB(DIBHeader *dib, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  if (IsDIB24(dib) && DIBPointInside(dib, x, y)) SetRowPixelRGB(x, DIBRow(dib, y), r, g, b);
}

DIBHeader *DIBTo24Bit(const DIBHeader *dib) {
  DIBHeader *out = CreateDIB(dib->biWidth, dib->biHeight, 24);
  if (!out) return nullptr;
  for (int32_t y = 0; y < dib->biHeight; y++) {
    const uint8_t *src = DIBRow(dib, y);
    uint8_t *dst = DIBRow(out, y);
    for (int32_t x = 0; x < dib->biWidth; x++) {
      uint8_t r = 0, g = 0, b = 0;
      GetDIBPixelRGB(dib, src, x, &r, &g, &b);
      SetRowPixelRGB(x, dst, r, g, b);
    }
  }
  return out;
}

DIBHeader *DuplicateDIB(const DIBHeader *dib) {
  DIBHeader *out = CreateDIB(dib->biWidth, dib->biHeight, dib->biBitCount);
  if (!out) return nullptr;
  // The copy's own header decides the depth; a header with an unusual depth
  // or colour count is normalised, so copy only what both rows hold.
  const int64_t rowBytes = DIBRowBytes(dib) < DIBRowBytes(out) ? DIBRowBytes(dib) : DIBRowBytes(out);
  for (int32_t y = 0; y < dib->biHeight; y++)
    memcpy(DIBRow(out, y), DIBRow(dib, y), (size_t)rowBytes);
  return out;
}

void FillDIB(DIBHeader *dib, uint8_t r, uint8_t g, uint8_t b) {
  if (!IsDIB24(dib)) return;
  for (int32_t y = 0; y < dib->biHeight; y++) {
    uint8_t *row = DIBRow(dib, y);
    for (int32_t x = 0; x < dib->biWidth; x++) SetRowPixelRGB(x, row, r, g, b);
  }
}

namespace {

struct Seed {
  int32_t x, y;
};

// The fill's work list on the heap; a failed growth ends the fill.
struct SeedStack {
  Seed *items = nullptr;
  size_t count = 0, capacity = 0;
  bool Push(int32_t x, int32_t y) {
    if (count == capacity) {
      const size_t grown = capacity ? 2 * capacity : 64;
      Seed *bigger = (Seed *)realloc(items, grown * sizeof(Seed));
      if (!bigger) return false;
      items = bigger;
      capacity = grown;
    }
    items[count++] = Seed{x, y};
    return true;
  }
};

bool SameColor(const uint8_t *p, const uint8_t c[3]) {
  return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
}

}  // namespace

void FloodFillDIB(DIBHeader *dib, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
  if (!IsDIB24(dib) || !DIBPointInside(dib, x, y)) return;
  const uint8_t fill[3] = {b, g, r};
  uint8_t old[3];
  memcpy(old, DIBRow(dib, y) + 3 * (int64_t)x, 3);
  if (SameColor(old, fill)) return;
  const int32_t w = dib->biWidth, h = dib->biHeight;
  // Scan-line fill: each seed fills its run of old colour along the row and
  // seeds one point per run of old colour in the rows above and below.
  SeedStack stack;
  bool ok = stack.Push(x, y);
  while (ok && stack.count > 0) {
    const Seed s = stack.items[--stack.count];
    uint8_t *row = DIBRow(dib, s.y);
    if (!SameColor(row + 3 * (int64_t)s.x, old)) continue;
    int32_t lo = s.x, hi = s.x;
    while (lo > 0 && SameColor(row + 3 * (int64_t)(lo - 1), old)) lo--;
    while (hi < w - 1 && SameColor(row + 3 * (int64_t)(hi + 1), old)) hi++;
    for (int32_t i = lo; i <= hi; i++) memcpy(row + 3 * (int64_t)i, fill, 3);
    for (int32_t ny = s.y - 1; ny <= s.y + 1 && ok; ny += 2) {
      if (ny < 0 || ny >= h) continue;
      const uint8_t *next = DIBRow(dib, ny);
      bool inRun = false;
      for (int32_t i = lo; i <= hi && ok; i++) {
        const bool match = SameColor(next + 3 * (int64_t)i, old);
        if (match && !inRun) ok = stack.Push(i, ny);
        inRun = match;
      }
    }
  }
  free(stack.items);
}

DIBHeader *WidenDIB(const DIBHeader *dib, int32_t n, uint8_t r, uint8_t g, uint8_t b) {
  if (!IsDIB24(dib) || n < 0 || (int64_t)dib->biWidth + n > INT32_MAX) return nullptr;
  DIBHeader *out = CreateDIB(dib->biWidth + n, dib->biHeight, 24);
  if (!out) return nullptr;
  if (r != 0 || g != 0 || b != 0) FillDIB(out, r, g, b);
  DIBBlt(out, 0, 0, dib->biWidth, dib->biHeight, dib, 0, 0);
  return out;
}
