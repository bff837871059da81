// launcher_dib.cpp: the launcher's palettes, the fields of a packed DIB and
// its conversion to a bitmap of the screen.
#include <stdlib.h>
#include <string.h>

#include "launcher/launcher.h"

// Builds the launcher's two palettes and turns a packed DIB, whose header, colour table and pixel
// rows lie in one block, into a screen-compatible bitmap. The field readers build on each other:
// the colour count gives the table's size, which gives the offset of the pixels that DibToBitmap
// copies. They read the header unchecked, so only DibToBitmap accepts null.
static const BITMAPINFOHEADER *DibHeader(const void *dib) { return (const BITMAPINFOHEADER *)dib; }

DWORD SplashDibColorCount(const void *dib) {
  const BITMAPINFOHEADER *h = DibHeader(dib);
  // A count of 0 means the full table for the depth; depths above 8 then have none.
  if (h->biClrUsed) return h->biClrUsed;
  switch (h->biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

DWORD SplashDibPaletteSize(const void *dib) { return SplashDibColorCount(dib) * (DWORD)sizeof(RGBQUAD); }

const uint8_t *SplashDibBits(const void *dib) {
  // For a 40-byte header at 8 bits with biClrUsed 0, the pixels start at 40 + 256 * 4 = 1064.
  return (const uint8_t *)dib + DibHeader(dib)->biSize + SplashDibPaletteSize(dib);
}

LONG SplashDibWidth(const void *dib) { return DibHeader(dib)->biWidth; }
LONG SplashDibHeight(const void *dib) { return DibHeader(dib)->biHeight; }

// A palette of n entries from the function, each with PC_NOCOLLAPSE.
static HPALETTE MakePalette(int32_t n, void (*entry)(int32_t i, PALETTEENTRY *e)) {
  LOGPALETTE *lp = (LOGPALETTE *)calloc(1, sizeof(LOGPALETTE) + (size_t)n * sizeof(PALETTEENTRY));
  if (!lp) return NULL;
  lp->palVersion = 0x300;
  lp->palNumEntries = (WORD)n;
  for (int32_t i = 0; i < n; i++) {
    entry(i, &lp->palPalEntry[i]);
    lp->palPalEntry[i].peFlags = PC_NOCOLLAPSE;
  }
  HPALETTE p = CreatePalette(lp);
  free(lp);
  return p;
}

HPALETTE MakeGreyPalette(void) {
  return MakePalette(GREY_PALETTE_SIZE, [](int32_t i, PALETTEENTRY *e) {
    // Spreads the levels evenly from 0 to 255; with 64 entries, entry 1 is 4 and entry 63 is 255.
    e->peRed = e->peGreen = e->peBlue = (BYTE)(i * 255 / (GREY_PALETTE_SIZE - 1));
  });
}

HPALETTE MakeRampPalette(void) {
  return MakePalette(RAMP_PALETTE_SIZE, [](int32_t i, PALETTEENTRY *e) {
    e->peRed = (BYTE)i;
    e->peGreen = e->peBlue = 0;
  });
}

HBITMAP DibToBitmap(const void *dib, HPALETTE palette) {
  if (!dib) return NULL;
  HDC screen = GetDC(NULL);
  if (!screen) return NULL;
  HPALETTE old = NULL;
  if (palette) {
    old = SelectPalette(screen, palette, FALSE);
    RealizePalette(screen);
  }
  const LONG w = SplashDibWidth(dib), h = SplashDibHeight(dib);
  // A negative height marks top-down rows; the bitmap's size and the line count need it positive.
  const LONG rows = h < 0 ? -h : h;
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, rows);
  if (bitmap) SetDIBits(screen, bitmap, 0, (UINT)rows, SplashDibBits(dib), (const BITMAPINFO *)dib, DIB_RGB_COLORS);
  // Deselects the caller's palette so that it can be deleted later.
  if (palette && old) SelectPalette(screen, old, FALSE);
  ReleaseDC(NULL, screen);
  return bitmap;
}
