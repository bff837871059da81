// dib_layout.cpp: the packed DIB's header, its size accessors, creation,
// row tables, row flips and the 256-entry colour-table copies.
#include <stdlib.h>
#include <string.h>

#include "dib_internal.h"
#include "display/dib.h"

// Treats a bitmap as one block of header, colour table and pixel rows, and works out sizes and
// addresses from the header fields. DIBNumColors sets the table size, which DIBBits adds to reach
// the pixels and DIBTotalSize adds to size the block that CreateDIB allocates. A change to biSize,
// biClrUsed or biBitCount in an existing block therefore moves its pixels.
static int32_t NormalisedBitCount(int32_t bits) {
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  if (bits <= 24) return 24;
  // A depth above 24 becomes 8, so a request for 32 yields an 8-bit bitmap with 256 colours.
  return 8;
}

void InitDIBInfoHeader(DIBHeader *h, int32_t width, int32_t height, int32_t bits) {
  memset(h, 0, sizeof *h);
  h->biSize = sizeof(DIBHeader);
  h->biWidth = width;
  h->biHeight = height;
  h->biPlanes = 1;
  h->biBitCount = (uint16_t)NormalisedBitCount(bits);
}

DIBHeader *CreateDIB(int32_t width, int32_t height, int32_t bits) {
  if (width <= 0 || height <= 0) return nullptr;
  DIBHeader h;
  InitDIBInfoHeader(&h, width, height, bits);
  const int64_t total = DIBTotalSize(&h);
  if (total > DIB_MAX_BYTES) return nullptr;
  // Zeroed memory makes the colour table and pixels start out black, and a single free releases
  // everything.
  DIBHeader *dib = (DIBHeader *)calloc(1, (size_t)total);
  if (!dib) return nullptr;
  *dib = h;
  return dib;
}

int32_t DIBBitCount(const DIBHeader *dib) { return dib->biBitCount; }
int32_t DIBWidth(const DIBHeader *dib) { return dib->biWidth; }
int32_t DIBHeight(const DIBHeader *dib) { return dib->biHeight; }

int64_t DIBNumColors(const DIBHeader *dib) {
  // A nonzero biClrUsed wins over the depth, even at 24 bits.
  if (dib->biClrUsed != 0) return dib->biClrUsed;
  switch (dib->biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int64_t DIBPaletteSize(const DIBHeader *dib) { return DIBNumColors(dib) * 4; }

uint8_t *DIBBits(const DIBHeader *dib) {
  return (uint8_t *)dib + dib->biSize + DIBPaletteSize(dib);
}

int64_t DIBRowBytes(const DIBHeader *dib) {
  if (dib->biWidth < 0) return 0;
  // Rows are padded to 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 units,
  // hence 16 bytes.
  return ((int64_t)dib->biBitCount * dib->biWidth + 31) / 32 * 4;
}

// Sizes from a header written elsewhere may not fit 64 bits: they saturate.
static int64_t SaturatedProduct(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  // Dividing first detects the overflow without causing it.
  return a > INT64_MAX / b ? INT64_MAX : a * b;
}

static int64_t SaturatedSum(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

int64_t DIBImageSize(const DIBHeader *dib) {
  if (dib->biHeight < 0) return 0;
  return SaturatedProduct(dib->biHeight, DIBRowBytes(dib));
}

int64_t DIBTotalSize(const DIBHeader *dib) {
  return SaturatedSum((int64_t)dib->biSize + DIBPaletteSize(dib), DIBImageSize(dib));
}

// The caller frees the array, whose pointers lead into dib and die with it.
uint8_t **DIBRowPointers(const DIBHeader *dib) {
  const int32_t h = dib->biHeight;
  if (h <= 0) return nullptr;
  uint8_t **rows = (uint8_t **)malloc(sizeof(uint8_t *) * (size_t)h);
  if (!rows) return nullptr;
  for (int32_t y = 0; y < h; y++) rows[y] = DIBRow(dib, y);
  return rows;
}

int DIBPointInside(const DIBHeader *dib, int32_t x, int32_t y) {
  return x >= 0 && x < dib->biWidth && y >= 0 && y < dib->biHeight;
}

int DIBFlipY(const DIBHeader *dib, int32_t *y) {
  *y = (int32_t)((int64_t)dib->biHeight - 1 - *y);
  return 1;
}

void DIBFlipRectY(const DIBHeader *dib, IntRect *r) {
  // The edges trade places, so both are read before either is written: at height 100, top 10 and
  // bottom 20 become 79 and 89.
  const int64_t top = r->top, bottom = r->bottom, h = dib->biHeight;
  r->top = (int32_t)(h - bottom - 1);
  r->bottom = (int32_t)(h - top - 1);
}

void DIBFlipRectYDouble(const DIBHeader *dib, DoubleRect *r) {
  const double top = r->top, bottom = r->bottom, h = dib->biHeight;
  r->top = h - bottom - 1;
  r->bottom = h - top - 1;
}

void GetDIBColorTable256(const DIBHeader *dib, DIBColor out[256]) {
  if (Has256Colors(dib)) memcpy(out, DIBColorTableOf(dib), 256 * sizeof(DIBColor));
}

void SetDIBColorTable256(DIBHeader *dib, const DIBColor colors[256]) {
  if (Has256Colors(dib)) memcpy(DIBColorTableOf(dib), colors, 256 * sizeof(DIBColor));
}

// Replaces the colours with 16-bit indices, the form DIB_PAL_COLORS reads, which fill the first
// 512 of the table's 1024 bytes.
void SetDIBPalIndexTable(DIBHeader *dib) {
  if (!Has256Colors(dib)) return;
  uint8_t *table = (uint8_t *)DIBColorTableOf(dib);
  memset(table, 0, 256 * sizeof(DIBColor));
  for (int i = 0; i < 256; i++) {
    const uint16_t index = (uint16_t)i;
    memcpy(table + 2 * i, &index, sizeof index);
  }
}
