// The imaging library's calls over packed DIBs: load from file or memory
// (format by content), to-DIB, from-DIB, save by format code and free, with
// the picture kept behind a handle that fits the caller's zeroed block.
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#define PL_IMAGE_MAGIC 0x494D4731u  // "IMG1"
#define PL_IMAGE_MAX_FILE ((size_t)512 << 20)

// Lives inside the caller's block, so only a pointer to the picture is stored there and the PlDib
// itself is on the heap, owned by the handle. The magic tells a filled block from one that is
// still zeroed or was freed.
struct PlImageHandle {
  uint32_t magic;
  int format;
  PlDib *dib;
};
static_assert(sizeof(PlImageHandle) <= PL_IMAGE_HANDLE_BYTES, "image handle must fit the caller's block");

// Bytes in one row, rounded up to a multiple of four as DIB rows require. A 5 pixel row at 24 bits
// is 120 bits: (120 + 31) / 32 gives 4 words, so 16 bytes. The product is taken in 64 bits so that
// a wide row does not overflow an int.
size_t pl_dib_stride(int w, int bpp) { return (size_t)((((int64_t)w * bpp + 31) / 32) * 4); }

int pl_image_check_size(int64_t w, int64_t h) {
  if (w <= 0 || h <= 0) return IMAGE_ERR_FORMAT;
  // The sides are tested before the product, so w * h is only computed for values already known to
  // be bounded.
  if (w > PL_IMAGE_MAX_SIDE || h > PL_IMAGE_MAX_SIDE || w * h > (int64_t)PL_IMAGE_MAX_PIXELS) return IMAGE_ERR_TOOLARGE;
  return IMAGE_SUCCESS;
}

// Fills in the header and allocates zeroed rows; the palette entries are left zero for the caller
// to set. The struct is cleared before the first check, so rows is NULL after every failure and
// pl_dib_free may still be called.
int pl_dib_alloc(PlDib *d, int w, int h, int bpp, int ncolors) {
  memset(d, 0, sizeof *d);
  int r = pl_image_check_size(w, h);
  if (r != IMAGE_SUCCESS) return r;
  if (ncolors < 0 || ncolors > 256) return IMAGE_ERR_FORMAT;
  size_t stride = pl_dib_stride(w, bpp);
  d->size = stride * (size_t)h;
  d->rows = (uint8_t *)calloc(1, d->size ? d->size : 1);
  if (!d->rows) return IMAGE_ERR_NOMEMORY;
  d->h.biSize = 40;
  d->h.biWidth = w;
  d->h.biHeight = h;
  d->h.biPlanes = 1;
  d->h.biBitCount = (WORD)bpp;
  d->h.biCompression = BI_RGB;
  d->h.biSizeImage = (DWORD)d->size;
  d->h.biClrUsed = bpp <= 8 ? (DWORD)ncolors : 0;
  d->ncolors = ncolors;
  return IMAGE_SUCCESS;
}

// Releases the rows only, since the PlDib may be a local variable. Clearing the pointer makes a
// second call harmless.
void pl_dib_free(PlDib *d) {
  free(d->rows);
  d->rows = NULL;
}

// Each test checks the length before it reads a byte, so empty data gives 0. The order matters:
// TGA is matched on loose header values and must come after the formats with firmer marks.
int ImageFormatOfData(const void *data, size_t n) {
  const uint8_t *p = (const uint8_t *)data;
  if (n >= 2 && p[0] == 'B' && p[1] == 'M') return IMAGE_FORMAT_BMP;
  if (n >= 8 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return IMAGE_FORMAT_PNG;
  if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return IMAGE_FORMAT_JPG;
  if (n >= 128 && p[0] == 10 && p[2] == 1) return IMAGE_FORMAT_PCX;
  // TGA has no magic: a plausible header.
  if (n >= 18 && p[1] <= 1 && (p[2] == 1 || p[2] == 2 || p[2] == 3 || p[2] == 9 || p[2] == 10 || p[2] == 11))
    return IMAGE_FORMAT_TGA;
  return 0;
}

static PlImageHandle *handle_of(void *h) {
  PlImageHandle *ih = (PlImageHandle *)h;
  return ih && ih->magic == PL_IMAGE_MAGIC && ih->dib ? ih : NULL;
}

// Moves a picture into the handle, replacing what it held.
static int keep_in_handle(void *handle, PlDib *d, int fmt) {
  // Allocated before the old picture is released, so running out of memory leaves the handle as it
  // was. The rows of d are taken over or freed here either way, and the caller must not free them.
  PlDib *keep = (PlDib *)malloc(sizeof(PlDib));
  if (!keep) {
    pl_dib_free(d);
    return IMAGE_ERR_NOMEMORY;
  }
  *keep = *d;
  // A block that holds no picture yet makes this return an error without touching it, so the
  // result is ignored.
  ImageFree(handle);
  PlImageHandle *ih = (PlImageHandle *)handle;
  ih->magic = PL_IMAGE_MAGIC;
  ih->format = fmt;
  ih->dib = keep;
  return IMAGE_SUCCESS;
}

int ImageMemoryLoad(const void *data, size_t n, void *handle) {
  if (!handle || (!data && n)) return IMAGE_ERR_BADARG;
  const uint8_t *p = (const uint8_t *)data;
  int fmt = ImageFormatOfData(data, n);
  PlDib d;
  // Cleared so that pl_dib_free below has a NULL to work with when a reader fails before it
  // allocates rows.
  memset(&d, 0, sizeof d);
  int r;
  switch (fmt) {
    case IMAGE_FORMAT_BMP: r = pl_read_bmp(p, n, &d); break;
    case IMAGE_FORMAT_PNG: r = pl_read_png(p, n, &d); break;
    case IMAGE_FORMAT_JPG: r = pl_read_jpeg(p, n, &d); break;
    case IMAGE_FORMAT_PCX: r = pl_read_pcx(p, n, &d); break;
    case IMAGE_FORMAT_TGA: r = pl_read_tga(p, n, &d); break;
    default: return IMAGE_ERR_FORMAT;
  }
  if (r != IMAGE_SUCCESS) {
    pl_dib_free(&d);
    return r;
  }
  return keep_in_handle(handle, &d, fmt);
}

int ImageFileLoad(const char *file, void *handle, int, int) {
  if (!file || !handle) return IMAGE_ERR_BADARG;
  FILE *f = fopen(file, "rb");
  if (!f) return IMAGE_ERR_OPEN;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || st.st_size < 0) {
    fclose(f);
    return IMAGE_ERR_OPEN;
  }
  if ((uint64_t)st.st_size > PL_IMAGE_MAX_FILE) {
    fclose(f);
    return IMAGE_ERR_TOOLARGE;
  }
  size_t n = (size_t)st.st_size;
  // An empty file still gets one byte, so that NULL can only mean a lack of memory; it is then
  // refused as an unknown format.
  uint8_t *buf = (uint8_t *)malloc(n ? n : 1);
  if (!buf) {
    fclose(f);
    return IMAGE_ERR_NOMEMORY;
  }
  size_t got = fread(buf, 1, n, f);
  fclose(f);
  // Passes the count really read, which may be less than the size if the file shrank. The buffer
  // is freed next, so a picture must not keep pointers into it.
  int r = ImageMemoryLoad(buf, got, handle);
  free(buf);
  return r;
}

// Builds one movable block of header, palette and rows, which the caller owns. An 8-bit 10 x 10
// picture with 256 colours takes 40 + 1024 + 12 * 10 = 1184 bytes.
HGLOBAL ImageToDIB(void *handle) {
  PlImageHandle *ih = handle_of(handle);
  if (!ih) return NULL;
  const PlDib *d = ih->dib;
  size_t pal = (size_t)d->ncolors * 4;
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 40 + pal + d->size);
  if (!g) return NULL;
  uint8_t *p = (uint8_t *)GlobalLock(g);
  memcpy(p, &d->h, 40);
  memcpy(p + 40, d->pal, pal);
  memcpy(p + 40 + pal, d->rows, d->size);
  GlobalUnlock(g);
  return g;
}

int ImageFromDIB(void *handle, const BITMAPINFO *dib, const void *bits) {
  if (!handle || !dib || !bits) return IMAGE_ERR_BADARG;
  const BITMAPINFOHEADER &h = dib->bmiHeader;
  if (h.biSize != 40 || h.biCompression != BI_RGB || h.biPlanes != 1) return IMAGE_ERR_BADARG;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24) return IMAGE_ERR_BADARG;
  // Widened before negating, because the lowest 32-bit height has no positive int. That height
  // becomes 0 in the allocation call and is refused there.
  int64_t hh = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
  // A zero biClrUsed means the full palette, so 4 bits give 16 colours.
  int ncol = h.biBitCount <= 8 ? (h.biClrUsed ? (int)h.biClrUsed : 1 << h.biBitCount) : 0;
  if (ncol > (1 << 8) || (h.biBitCount <= 8 && ncol > (1 << h.biBitCount))) return IMAGE_ERR_BADARG;
  PlDib d;
  int r = pl_dib_alloc(&d, h.biWidth, (int)(hh > INT32_MAX ? 0 : hh), h.biBitCount, ncol);
  if (r != IMAGE_SUCCESS) return r == IMAGE_ERR_FORMAT ? IMAGE_ERR_BADARG : r;
  memcpy(d.pal, dib->bmiColors, (size_t)ncol * 4);
  size_t stride = pl_dib_stride(h.biWidth, h.biBitCount);
  for (int64_t y = 0; y < hh; ++y) {
    // Top-down sources are turned bottom-up.
    int64_t sy = h.biHeight < 0 ? hh - 1 - y : y;
    // With three top-down rows, stored row 0 comes from source row 2.
    memcpy(d.rows + (size_t)y * stride, (const uint8_t *)bits + (size_t)sy * stride, stride);
  }
  return keep_in_handle(handle, &d, IMAGE_FORMAT_BMP);
}

int ImageFileSave(const char *file, void *handle, int format, int, int) {
  PlImageHandle *ih = handle_of(handle);
  if (!ih) return IMAGE_ERR_BADHANDLE;
  if (!file) return IMAGE_ERR_BADARG;
  int (*writer)(const PlDib *, FILE *) = NULL;
  switch (format) {
    case IMAGE_FORMAT_BMP: writer = pl_write_bmp; break;
    case IMAGE_FORMAT_TGA: writer = pl_write_tga; break;
    case IMAGE_FORMAT_PCX: writer = pl_write_pcx; break;
    case IMAGE_FORMAT_PNG: writer = pl_write_png; break;
    case IMAGE_FORMAT_JPG: writer = pl_write_jpeg; break;
    // An unknown format is refused before the open below, which would empty an existing file.
    default: return IMAGE_ERR_FORMAT;
  }
  FILE *f = fopen(file, "wb");
  if (!f) return IMAGE_ERR_OPEN;
  int r = writer(ih->dib, f);
  // Buffered bytes may only reach the disk at the close, so its failure counts as a write error,
  // but an earlier error from the writer is kept.
  if (fclose(f) != 0 && r == IMAGE_SUCCESS) r = IMAGE_ERR_WRITE;
  if (r != IMAGE_SUCCESS) remove(file);
  return r;
}

int ImagePrint(void *handle, int x, int y, int w, int h, int flags) {
  PlImageHandle *ih = handle_of(handle);
  if (!ih) return IMAGE_ERR_BADHANDLE;
  const PlDib *d = ih->dib;
  const int pw = d->h.biWidth, ph = d->h.biHeight < 0 ? -d->h.biHeight : d->h.biHeight;
  HDC dc = CreateDC(PL_PRINTER_DRIVER, PL_PRINTER_DEVICE, PL_PRINTER_PORT, NULL);
  if (!dc) return IMAGE_ERR_WRITE;
  if ((flags & 1) || w <= 0 || h <= 0) {
    // Fitted to the page, its aspect kept, centred.
    const int pageW = GetDeviceCaps(dc, HORZRES), pageH = GetDeviceCaps(dc, VERTRES);
    const double s = (double)pageW / pw < (double)pageH / ph ? (double)pageW / pw : (double)pageH / ph;
    // An 800 x 600 picture on a 2400 x 3000 page has ratios 3 and 5; the smaller fits both ways,
    // giving 2400 x 1800 at y = 600.
    w = (int)(pw * s);
    h = (int)(ph * s);
    x = (pageW - w) / 2;
    y = (pageH - h) / 2;
  }
  // Only the header and palette are packed, as StretchDIBits takes the rows through a separate
  // pointer.
  uint8_t *packed = (uint8_t *)malloc(40 + (size_t)d->ncolors * 4);
  int r = IMAGE_ERR_NOMEMORY;
  if (packed) {
    memcpy(packed, &d->h, 40);
    memcpy(packed + 40, d->pal, (size_t)d->ncolors * 4);
    DOCINFOA di;
    memset(&di, 0, sizeof di);
    di.cbSize = sizeof di;
    di.lpszDocName = PL_IMAGE_PRINT_DOCUMENT;
    r = IMAGE_ERR_WRITE;
    if (StartDoc(dc, &di) > 0) {
      const bool drawn = StartPage(dc) > 0 &&
                         StretchDIBits(dc, x, y, w, h, 0, 0, pw, ph, d->rows, (const BITMAPINFO *)packed,
                                       DIB_RGB_COLORS, SRCCOPY) > 0 &&
                         EndPage(dc) > 0;
      // The job is ended only when the whole page went through; a failed step, or a failed end,
      // aborts it.
      if (drawn && EndDoc(dc) > 0) r = IMAGE_SUCCESS;
      else AbortDoc(dc);
    }
    free(packed);
  }
  DeleteDC(dc);
  return r;
}

int ImageFree(void *handle) {
  PlImageHandle *ih = (PlImageHandle *)handle;
  if (!ih || ih->magic != PL_IMAGE_MAGIC) return IMAGE_ERR_BADHANDLE;
  if (ih->dib) {
    pl_dib_free(ih->dib);
    free(ih->dib);
  }
  // Zeroing lets the block be loaded again and makes a second free return IMAGE_ERR_BADHANDLE. The
  // block itself stays the caller's.
  memset(ih, 0, sizeof *ih);
  return IMAGE_SUCCESS;
}

// Returns 1 or 0, not an IMAGE code. A NULL rectangle means the whole surface, others are clipped
// to it, and an empty overlap fails before a file is created.
int pl_surface_snap_png(const PlSurface *s, const RECT *r, const char *file) {
  RECT full = {0, 0, s->w, s->h}, c;
  if (!IntersectRect(&c, r ? r : &full, &full)) return 0;
  PlDib d;
  if (pl_dib_alloc(&d, c.right - c.left, c.bottom - c.top, 24, 0) != IMAGE_SUCCESS) return 0;
  size_t stride = pl_dib_stride(d.h.biWidth, 24);
  for (int y = 0; y < d.h.biHeight; ++y) {
    // DIB rows run bottom-up, so the top line of the snapshot goes into the last row.
    uint8_t *dst = d.rows + (size_t)(d.h.biHeight - 1 - y) * stride;
    for (int x = 0; x < d.h.biWidth; ++x) {
      uint32_t p = pl_surface_get(s, c.left + x, c.top + y);
      // The low byte is stored first, giving the blue, green, red order of a 24-bit DIB; the top
      // byte is dropped.
      dst[3 * x] = (uint8_t)p;
      dst[3 * x + 1] = (uint8_t)(p >> 8);
      dst[3 * x + 2] = (uint8_t)(p >> 16);
    }
  }
  FILE *f = fopen(file, "wb");
  int ok = 0;
  if (f) {
    ok = pl_write_png(&d, f) == IMAGE_SUCCESS;
    if (fclose(f) != 0) ok = 0;
  }
  pl_dib_free(&d);
  return ok;
}
