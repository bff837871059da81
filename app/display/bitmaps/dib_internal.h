// dib_internal.h: address helpers shared by the packed-DIB sources of the
// display layer (rows and the colour table); not part of its public face.
#ifndef ZT_DISPLAY_DIB_INTERNAL_H
#define ZT_DISPLAY_DIB_INTERNAL_H

#include "display/dib.h"

// The colour table, right after the header.
static inline DIBColor *DIBColorTableOf(const DIBHeader *dib) {
  return (DIBColor *)((uint8_t *)dib + dib->biSize);
}

// Row y of the pixel block.
static inline uint8_t *DIBRow(const DIBHeader *dib, int32_t y) {
  return DIBBits(dib) + (int64_t)y * DIBRowBytes(dib);
}

static inline bool IsDIB24(const DIBHeader *dib) { return dib->biBitCount == 24; }

// The colour-table operations work only on tables of 256 entries.
static inline bool Has256Colors(const DIBHeader *dib) { return DIBNumColors(dib) == 256; }

#endif
