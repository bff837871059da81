// PCX files (version 5, RLE): 1-bit and 4-plane 16-colour, 8-bit with the
// 256-colour palette at the end, and 3- or 4-plane true colour on reading;
// 8-bit with a palette or 24-bit in three planes on writing.
#include "pl_bytes.h"
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>

#define PL_PCX_HEADER 128
// Bytes of one run at most (its count has six bits).
#define PL_PCX_RUN_MAX 63

int pl_read_pcx(const uint8_t *p, size_t n, PlDib *out) {
  memset(out, 0, sizeof *out);
  if (n < PL_PCX_HEADER || p[0] != 10 || p[2] != 1) return IMAGE_ERR_FORMAT;
  int bpp = p[3];
  int xmin = pl_rd16(p + 4), ymin = pl_rd16(p + 6), xmax = pl_rd16(p + 8), ymax = pl_rd16(p + 10);
  int planes = p[65], bpl = pl_rd16(p + 66);
  // Both corners are inside the picture: 0 to 319 is 320 wide. Corners in the wrong order give
  // zero or less, which goes to the size check as it is.
  int64_t w = (int64_t)xmax - xmin + 1, h = (int64_t)ymax - ymin + 1;
  int r = pl_image_check_size(w, h);
  if (r != IMAGE_SUCCESS) return r;
  int kind;  // 1: mono, 2: 16 colours in planes, 3: 8-bit palette, 4: true colour
  if (bpp == 1 && planes == 1) kind = 1;
  else if (bpp == 1 && planes == 4) kind = 2;
  else if (bpp == 8 && planes == 1) kind = 3;
  else if (bpp == 8 && (planes == 3 || planes == 4)) kind = 4;
  else return IMAGE_ERR_FORMAT;
  // A plane's line must hold w samples; the unpacking below relies on this to stay inside its
  // plane. Ten 1-bit pixels need a bpl of at least 2.
  if ((int64_t)bpl * 8 < w * bpp || bpl == 0) return IMAGE_ERR_FORMAT;
  // Every scan line is read from the file: its bytes must hold them before
  // the picture is made (a run, two bytes, gives at most PL_PCX_RUN_MAX).
  uint64_t decoded = (uint64_t)planes * (uint64_t)bpl * (uint64_t)h;
  // 64000 decoded bytes need at least 1016 runs, so 2032 bytes of file. The subtraction cannot
  // wrap, since n was checked against the header size above.
  if ((decoded + PL_PCX_RUN_MAX - 1) / PL_PCX_RUN_MAX * 2 > n - PL_PCX_HEADER) return IMAGE_ERR_FORMAT;
  int outbpp = kind == 1 ? 1 : kind == 2 ? 4 : kind == 3 ? 8 : 24;
  int ncol = kind == 1 ? 2 : kind == 2 ? 16 : kind == 3 ? 256 : 0;
  r = pl_dib_alloc(out, (int)w, (int)h, outbpp, ncol);
  if (r != IMAGE_SUCCESS) return r;
  if (kind == 1) {
    out->pal[1].rgbRed = out->pal[1].rgbGreen = out->pal[1].rgbBlue = 255;
  } else if (kind == 2) {
    for (int i = 0; i < 16; ++i) {
      out->pal[i].rgbRed = p[16 + 3 * i];
      out->pal[i].rgbGreen = p[17 + 3 * i];
      out->pal[i].rgbBlue = p[18 + 3 * i];
    }
  } else if (kind == 3) {
    // The palette is the last 768 bytes, with a marker byte of 12 before them. The length test
    // keeps the marker out of the header. Without a palette the indexes are shown as greys.
    if (n >= PL_PCX_HEADER + 769 && p[n - 769] == 12) {
      const uint8_t *pal = p + n - 768;
      for (int i = 0; i < 256; ++i) {
        out->pal[i].rgbRed = pal[3 * i];
        out->pal[i].rgbGreen = pal[3 * i + 1];
        out->pal[i].rgbBlue = pal[3 * i + 2];
      }
    } else {
      for (int i = 0; i < 256; ++i) out->pal[i].rgbRed = out->pal[i].rgbGreen = out->pal[i].rgbBlue = (uint8_t)i;
    }
  }
  // A scan line holds its planes one after another, and all of them are decoded in one go.
  size_t line = (size_t)planes * (size_t)bpl;
  uint8_t *buf = (uint8_t *)malloc(line);
  if (!buf) { pl_dib_free(out); return IMAGE_ERR_NOMEMORY; }
  size_t stride = pl_dib_stride((int)w, outbpp);
  size_t i = PL_PCX_HEADER;
  int count = 0;
  uint8_t value = 0;
  for (int64_t y = 0; y < h; ++y) {
    // Runs may continue from one scan line into the next.
    for (size_t k = 0; k < line; ++k) {
      if (count == 0) {
        if (i >= n) { free(buf); pl_dib_free(out); return IMAGE_ERR_FORMAT; }
        uint8_t b = p[i++];
        // Both top bits set mark a run, with its count in the low six: 0xC5 0x20 stands for five
        // bytes of 0x20.
        if ((b & 0xC0) == 0xC0) {
          count = b & PL_PCX_RUN_MAX;
          if (i >= n) { free(buf); pl_dib_free(out); return IMAGE_ERR_FORMAT; }
          value = p[i++];
          // A run of zero length fills nothing, so k steps back to cancel the loop's increment. At
          // k = 0 it wraps and the increment brings it back to 0.
          if (count == 0) { --k; continue; }
        } else {
          count = 1;
          value = b;
        }
      }
      buf[k] = value;
      --count;
    }
    // PCX stores the top line first, the DIB the bottom line.
    uint8_t *d = out->rows + (size_t)(h - 1 - y) * stride;
    switch (kind) {
      case 1:
      // Copies only the bytes that hold pixels and drops the rest of bpl.
      case 3: memcpy(d, buf, (size_t)((w * bpp + 7) / 8)); break;
      case 2:
        for (int64_t x = 0; x < w; ++x) {
          int v = 0;
          // Plane pl supplies bit pl of the index, the leftmost pixel being the top bit of its
          // byte. An even x assigns the whole byte, so the odd x after it can simply OR in its low
          // half.
          for (int pl = 0; pl < 4; ++pl) v |= ((buf[(size_t)pl * bpl + (size_t)(x >> 3)] >> (7 - (x & 7))) & 1) << pl;
          if (x & 1) d[x >> 1] |= (uint8_t)v;
          else d[x >> 1] = (uint8_t)(v << 4);
        }
        break;
      case 4:
        for (int64_t x = 0; x < w; ++x) {
          // The planes are red, green, blue and the DIB wants blue first. A fourth plane is
          // decoded but not used.
          d[3 * x + 2] = buf[x];
          d[3 * x + 1] = buf[(size_t)bpl + (size_t)x];
          d[3 * x + 0] = buf[2 * (size_t)bpl + (size_t)x];
        }
        break;
    }
  }
  free(buf);
  return IMAGE_SUCCESS;
}

static int put_run(FILE *f, uint8_t v, int count) {
  // A single byte with both top bits set would read back as a run count, so it is written as a run
  // of one: 0xC5 becomes 0xC1 0xC5.
  if (count == 1 && (v & 0xC0) != 0xC0) return pl_wr8(f, v);
  return pl_wr8(f, 0xC0u | (unsigned)count) && pl_wr8(f, v);
}

// One plane's scan line, runs of at most 63 that stay inside it.
static int put_plane(FILE *f, const uint8_t *s, int n) {
  int i = 0;
  while (i < n) {
    int j = i + 1;
    while (j < n && s[j] == s[i] && j - i < 63) ++j;
    // 200 equal bytes come out as runs of 63, 63, 63 and 11.
    if (!put_run(f, s[i], j - i)) return 0;
    i = j;
  }
  return 1;
}

int pl_write_pcx(const PlDib *d, FILE *f) {
  int w = d->h.biWidth, h = d->h.biHeight;
  int truecolor = d->h.biBitCount == 24;
  int planes = truecolor ? 3 : 1;
  // Rounded up to an even count: a width of 5 gives 6.
  int bpl = (w + 1) & ~1;
  int ok = pl_wr8(f, 10) && pl_wr8(f, 5) && pl_wr8(f, 1) && pl_wr8(f, 8) && pl_wr16(f, 0) && pl_wr16(f, 0) &&
           pl_wr16(f, (unsigned)(w - 1)) && pl_wr16(f, (unsigned)(h - 1)) && pl_wr16(f, 72) && pl_wr16(f, 72);
  for (int i = 0; ok && i < 48; ++i) ok = pl_wr8(f, 0);
  ok = ok && pl_wr8(f, 0) && pl_wr8(f, (unsigned)planes) && pl_wr16(f, (unsigned)bpl) && pl_wr16(f, 1) &&
       pl_wr16(f, 0) && pl_wr16(f, 0);
  // The padding brings the header to PL_PCX_HEADER: 16 bytes, 48 of palette, 10 of fields and
  // these 54.
  for (int i = 0; ok && i < 54; ++i) ok = pl_wr8(f, 0);
  // Zeroed because an odd width never writes the last byte of each line, which is still encoded.
  uint8_t *buf = (uint8_t *)calloc(1, (size_t)bpl * 3);
  if (!buf) return IMAGE_ERR_NOMEMORY;
  size_t stride = pl_dib_stride(w, d->h.biBitCount);
  for (int y = 0; ok && y < h; ++y) {
    const uint8_t *row = d->rows + (size_t)(h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      if (truecolor) {
        buf[x] = row[3 * x + 2];
        buf[bpl + x] = row[3 * x + 1];
        buf[2 * bpl + x] = row[3 * x];
      } else {
        // 4-bit and 1-bit pixels are widened to a byte each, since the header promises 8 bits for
        // every picture.
        int v = d->h.biBitCount == 8 ? row[x]
              : d->h.biBitCount == 4 ? ((x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4))
                                      : ((row[x >> 3] >> (7 - (x & 7))) & 1);
        buf[x] = (uint8_t)v;
      }
    }
    for (int pl = 0; ok && pl < planes; ++pl) ok = put_plane(f, buf + (size_t)pl * bpl, bpl);
  }
  free(buf);
  // The marker and 256 entries make the 769 bytes pl_read_pcx looks for at the end; entries the
  // DIB lacks are written black.
  if (ok && !truecolor) {
    ok = pl_wr8(f, 12);
    for (int i = 0; ok && i < 256; ++i) {
      RGBQUAD c = i < d->ncolors ? d->pal[i] : RGBQUAD{0, 0, 0, 0};
      ok = pl_wr8(f, c.rgbRed) && pl_wr8(f, c.rgbGreen) && pl_wr8(f, c.rgbBlue);
    }
  }
  return ok ? IMAGE_SUCCESS : IMAGE_ERR_WRITE;
}
