// Compares two pictures pixel for pixel.  Usage: zt_imgdiff expected actual
// [diff.png].  Exit 0 when equal; 1 when they differ (the difference picture,
// red where pixels differ over a grey copy of the expected one, is written);
// 2 when a file cannot be read.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "platform/platform.h"

// Loads both pictures into one common form, rows from the top down with each pixel as 0xRRGGBB, so
// that files of different bit depths can be compared by plain equality. The main function checks
// the sizes, counts the unequal pixels and, when a third argument is given, builds a 24-bit bitmap
// in memory and saves it as PNG.
struct Pic {
  int w = 0, h = 0;
  std::vector<uint32_t> rgb;
};

static bool load(const char *file, Pic &p) {
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  if (ImageFileLoad(file, handle, 0, 1) != IMAGE_SUCCESS) return false;
  HGLOBAL g = ImageToDIB(handle);
  // The bitmap is a separate block, so the image is released here, before the null check, and both
  // paths are covered.
  ImageFree(handle);
  if (!g) return false;
  const uint8_t *d = (const uint8_t *)GlobalLock(g);
  BITMAPINFOHEADER h;
  memcpy(&h, d, 40);
  // A zero biClrUsed means a full table, 256 entries at 8 bits; 24-bit pictures have none.
  int ncol = h.biBitCount <= 8 ? (h.biClrUsed ? (int)h.biClrUsed : 1 << h.biBitCount) : 0;
  const uint8_t *pal = d + 40, *rows = pal + 4 * ncol;
  // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
  int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
  p.w = h.biWidth;
  p.h = h.biHeight;
  p.rgb.resize((size_t)p.w * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // The bitmap stores its bottom row first, so row 0 of the result comes from the last stored
      // row.
      const uint8_t *r = rows + (size_t)(p.h - 1 - y) * stride;
      const uint8_t *c = h.biBitCount == 24 ? r + 3 * x : pal + 4 * (h.biBitCount == 8 ? r[x] : 0);
      p.rgb[(size_t)y * p.w + x] = ((uint32_t)c[2] << 16) | ((uint32_t)c[1] << 8) | c[0];
    }
  GlobalUnlock(g);
  GlobalFree(g);
  return true;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: zt_imgdiff expected actual [diff.png]\n");
    return 2;
  }
  Pic a, b;
  if (!load(argv[1], a) || !load(argv[2], b)) {
    fprintf(stderr, "zt_imgdiff: cannot read %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  // Must come before the count, which indexes b with a's size.
  if (a.w != b.w || a.h != b.h) {
    fprintf(stderr, "zt_imgdiff: sizes differ: %dx%d and %dx%d\n", a.w, a.h, b.w, b.h);
    return 1;
  }
  long bad = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) bad += a.rgb[i] != b.rgb[i];
  if (!bad) return 0;
  fprintf(stderr, "zt_imgdiff: %ld of %zu pixels differ\n", bad, a.rgb.size());
  if (argc > 3) {
    int stride = (a.w * 3 + 3) & ~3;
    std::vector<uint8_t> dib(40 + (size_t)stride * a.h);
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = a.w;
    h.biHeight = a.h;
    h.biPlanes = 1;
    h.biBitCount = 24;
    memcpy(dib.data(), &h, 40);
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x) {
        size_t i = (size_t)y * a.w + x;
        uint8_t *q = dib.data() + 40 + (size_t)(a.h - 1 - y) * stride + 3 * x;
        uint32_t c = a.rgb[i];
        // Dividing the sum by 6 halves the average; adding 64 keeps the grey between 64 for black
        // and 191 for white, so the red stands out.
        int grey = (int)(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 6 + 64;
        if (a.rgb[i] != b.rgb[i]) q[0] = 0, q[1] = 0, q[2] = 255;
        else q[0] = q[1] = q[2] = (uint8_t)grey;
      }
    alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
    if (ImageFromDIB(handle, (const BITMAPINFO *)dib.data(), dib.data() + 40) == IMAGE_SUCCESS)
      ImageFileSave(argv[3], handle, IMAGE_FORMAT_PNG, 0, 2);
    ImageFree(handle);
  }
  return 1;
}
