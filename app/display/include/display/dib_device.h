// dib_device.h: packed DIBs meeting the platform: conversion to and from
// device bitmaps on the screen context, and the clipboard's DIB format.
#ifndef ZT_DISPLAY_DIB_DEVICE_H
#define ZT_DISPLAY_DIB_DEVICE_H

#include "display/dib.h"
#include "platform/platform.h"

// The packed DIB seen as the platform's BITMAPINFO (same 40-byte header,
// colour table right after it).
const BITMAPINFO *DIBInfo(const DIBHeader *dib);

// A device bitmap of the screen context's format holding the DIB's pixels,
// made with the palette (when not null) selected and realised.  Null when
// the screen context, the bitmap or the pixel transfer fails.
HBITMAP DIBToBitmap(const DIBHeader *dib, HPALETTE palette);
// DIBToBitmap, except that a 24-bit DIB on an 8-bit display is first
// quantized into an 8-bit DIB of the viewport palette, shown with
// g_ViewportPalette.  Null on the failures of DIBToBitmap and when the
// 8-bit copy cannot be allocated.
HBITMAP DIBToDisplayBitmap(const DIBHeader *dib, HPALETTE palette);
// A new packed DIB of the device bitmap's pixels (1, 4, 8 or 24 bits after
// its depth), read with the palette (or the default one) on the screen
// context.  Null for a bad bitmap, a size CreateDIB would refuse, or a
// failed allocation or transfer.
DIBHeader *BitmapToDIB(HBITMAP bitmap, HPALETTE palette);

// A movable, zeroed global block holding a copy of the packed DIB; null
// when the allocation fails.
HGLOBAL CopyDIBToGlobalMemory(const DIBHeader *dib);
// Replaces the clipboard's contents with a copy of the DIB (CF_DIB), owned
// by the main window.  Returns 1, or 0 when the copy cannot be made or the
// clipboard cannot be opened or take it.
int CopyDIBToClipboard(const DIBHeader *dib);
// A new heap copy of the clipboard's DIB.  Null when there is none, the
// clipboard cannot be opened, its block's header is not a plain 1, 4, 8
// or 24-bit bottom-up DIB whose colour table and rows fit in the block,
// or the allocation fails.
DIBHeader *PasteDIBFromClipboard(void);

#endif
