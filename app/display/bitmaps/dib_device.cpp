// dib_device.cpp: packed DIBs to and from the platform's device bitmaps on
// the screen context, and the DIB format of the clipboard.  Pixel work on
// the DIBs themselves stays in the other dib_ sources.
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "dib_internal.h"
#include "display/dib_convert.h"
#include "display/dib_device.h"
#include "display/palette.h"
#include "palette_internal.h"

// The packed DIB's header is the platform's bitmap-info header, field for
// field, so the block can be handed to the platform as it is.
#define ZT_SAME_FIELD(f)                                                             \
  static_assert(offsetof(DIBHeader, f) == offsetof(BITMAPINFOHEADER, f) &&         \
                    sizeof(DIBHeader::f) == sizeof(BITMAPINFOHEADER::f),           \
                "DIBHeader." #f " matches the platform header")
ZT_SAME_FIELD(biSize);
ZT_SAME_FIELD(biWidth);
ZT_SAME_FIELD(biHeight);
ZT_SAME_FIELD(biPlanes);
ZT_SAME_FIELD(biBitCount);
ZT_SAME_FIELD(biCompression);
ZT_SAME_FIELD(biSizeImage);
ZT_SAME_FIELD(biXPelsPerMeter);
ZT_SAME_FIELD(biYPelsPerMeter);
ZT_SAME_FIELD(biClrUsed);
ZT_SAME_FIELD(biClrImportant);
#undef ZT_SAME_FIELD
static_assert(sizeof(DIBHeader) == sizeof(BITMAPINFOHEADER), "same header size");
static_assert(offsetof(BITMAPINFO, bmiColors) == sizeof(BITMAPINFOHEADER),
              "the colour table follows the header");
static_assert(sizeof(DIBColor) == sizeof(RGBQUAD), "same colour-table entries");

const BITMAPINFO *DIBInfo(const DIBHeader *dib) { return (const BITMAPINFO *)(const void *)dib; }

static BITMAPINFO *DIBInfoOf(DIBHeader *dib) { return (BITMAPINFO *)(void *)dib; }

// Selects and realises the palette on the context; returns the one it had
// (null when nothing was selected).
static HPALETTE UsePalette(HDC dc, HPALETTE palette) {
  if (!palette) return NULL;
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  return old;
}

HBITMAP DIBToBitmap(const DIBHeader *dib, HPALETTE palette) {
  HDC dc = GetDC(NULL);
  if (!dc) return NULL;
  HPALETTE old = UsePalette(dc, palette);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, dib->biWidth, dib->biHeight);
  if (bitmap && SetDIBits(dc, bitmap, 0, (UINT)dib->biHeight, DIBBits(dib), DIBInfo(dib),
                          DIB_RGB_COLORS) == 0) {
    DeleteObject(bitmap);
    bitmap = NULL;
  }
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(NULL, dc);
  return bitmap;
}

HBITMAP DIBToDisplayBitmap(const DIBHeader *dib, HPALETTE palette) {
  if (!IsDIB24(dib) || !DisplayIs8Bit()) return DIBToBitmap(dib, palette);
  // An 8-bit display shows a true-colour picture through the viewport
  // palette: quantize it first.
  DIBHeader *dib8 = CreateDIB(dib->biWidth, dib->biHeight, 8);
  uint8_t **rows = DIBRowPointers(dib);
  uint8_t **rows8 = dib8 ? DIBRowPointers(dib8) : nullptr;
  HBITMAP bitmap = NULL;
  if (rows && rows8) {
    SetDIBViewportPalette(dib8);
    GrayQuantizeDIB(dib, rows, dib8, rows8);
    bitmap = DIBToBitmap(dib8, g_ViewportPalette);
  }
  free(rows);
  free(rows8);
  free(dib8);
  return bitmap;
}

// The DIB depth that holds a device bitmap of the given bits per pixel.
static int32_t DIBDepthOf(int32_t bits) {
  if (bits < 2) return 1;
  if (bits < 5) return 4;
  if (bits > 8) return 24;
  return 8;
}

DIBHeader *BitmapToDIB(HBITMAP bitmap, HPALETTE palette) {
  BITMAP bm;
  if (GetObject(bitmap, sizeof bm, &bm) < (int)sizeof bm) return nullptr;
  const int32_t bits = DIBDepthOf((int32_t)bm.bmPlanes * bm.bmBitsPixel);
  DIBHeader *dib = CreateDIB(bm.bmWidth, bm.bmHeight, bits);
  if (!dib) return nullptr;
  HDC dc = GetDC(NULL);
  if (!dc) {
    free(dib);
    return nullptr;
  }
  HPALETTE old = UsePalette(dc, palette ? palette : (HPALETTE)GetStockObject(DEFAULT_PALETTE));
  // A first call without pixels lets the system fill in the image size and
  // the colour table; the rows then go into the block, which CreateDIB made
  // large enough for the header's rows.  Anything the first call changed
  // about the layout would make the rows miss the block: refuse it.
  const DIBHeader asked = *dib;
  const int height = (int)dib->biHeight;
  bool ok = GetDIBits(dc, bitmap, 0, (UINT)height, NULL, DIBInfoOf(dib), DIB_RGB_COLORS) != 0;
  ok = ok && dib->biWidth == asked.biWidth && dib->biHeight == asked.biHeight &&
       dib->biBitCount == asked.biBitCount && DIBTotalSize(dib) == DIBTotalSize(&asked);
  if (ok && dib->biSizeImage == 0) dib->biSizeImage = (uint32_t)DIBImageSize(dib);
  ok = ok && (int64_t)dib->biSizeImage <= DIBImageSize(dib) &&
       GetDIBits(dc, bitmap, 0, (UINT)height, DIBBits(dib), DIBInfoOf(dib), DIB_RGB_COLORS) != 0;
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(NULL, dc);
  if (ok) return dib;
  free(dib);
  return nullptr;
}

HGLOBAL CopyDIBToGlobalMemory(const DIBHeader *dib) {
  const int64_t size = DIBTotalSize(dib);
  if (size > DIB_MAX_BYTES) return NULL;
  HGLOBAL block = GlobalAlloc(GHND, (size_t)size);
  if (!block) return NULL;
  void *p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return NULL;
  }
  memcpy(p, dib, (size_t)size);
  GlobalUnlock(block);
  return block;
}

int CopyDIBToClipboard(const DIBHeader *dib) {
  HGLOBAL block = CopyDIBToGlobalMemory(dib);
  if (!block) return 0;
  if (!OpenClipboard(PlatformMainWindow())) {
    GlobalFree(block);
    return 0;
  }
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_DIB, block) != NULL;
  CloseClipboard();
  if (!taken) GlobalFree(block);
  return taken ? 1 : 0;
}

// True when the size bytes at p hold a packed DIB the display layer can
// read: a header of at least 40 bytes, a positive size, rows bottom-up and
// uncompressed at 1, 4, 8 or 24 bits, and the colour table and every row
// inside the block.  Another program's block is outside input.
static bool PackedDIBFits(const void *p, size_t size) {
  DIBHeader h;
  if (size < sizeof h) return false;
  memcpy(&h, p, sizeof h);
  if (h.biSize < sizeof h || h.biSize > size) return false;
  if (h.biWidth <= 0 || h.biHeight <= 0 || h.biCompression != BI_RGB) return false;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24)
    return false;
  return DIBTotalSize(&h) <= (int64_t)size && DIBTotalSize(&h) <= DIB_MAX_BYTES;
}

DIBHeader *PasteDIBFromClipboard(void) {
  if (!IsClipboardFormatAvailable(CF_DIB)) return nullptr;
  if (!OpenClipboard(PlatformMainWindow())) return nullptr;
  DIBHeader *copy = nullptr;
  HGLOBAL block = GetClipboardData(CF_DIB);
  const void *p = block ? GlobalLock(block) : nullptr;
  if (p) {
    const size_t size = GlobalSize(block);
    if (PackedDIBFits(p, size)) {
      copy = (DIBHeader *)malloc(size);
      if (copy) memcpy(copy, p, size);
    }
    GlobalUnlock(block);
  }
  CloseClipboard();
  return copy;
}
