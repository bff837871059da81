// Windows BMP files of the imaging library: core, info and V4/V5 headers,
// 1 to 32 bits, RLE4/RLE8 and bit fields on reading; 40-byte info headers
// on writing.  Every size and offset is checked before it is used.
#include "pl_bytes.h"
#include "pl_internal.h"

#include <string.h>

// Reads a BMP held in memory into a PlDib and writes a PlDib to an open stream. The reader settles
// header, masks, palette and pixel position in that order, since each position can depend on the
// one before, and allocates the picture only after the size checks pass. Compressed pixels go
// through decode_rle; other rows are copied, or widened to 24 bits with mask_shift and
// scale_field. Rows are kept bottom-up in memory, so the writer can emit them as one block.
static int mask_shift(uint32_t m, int *bits) {
  int s = 0, b = 0;
  // A zero mask must leave here, because the next loop would never find a set bit. For 0x07E0 the
  // loops give shift 5 and 6 bits.
  if (!m) { *bits = 0; return 0; }
  while (!(m & 1)) { m >>= 1; ++s; }
  while (m & 1) { m >>= 1; ++b; }
  *bits = b;
  return s;
}

// Wide fields keep their top 8 bits; narrow ones are stretched with rounding so that full scale
// gives 255. With 5 bits, 16 becomes (16 * 255 + 15) / 31 = 132.
static uint8_t scale_field(uint32_t v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return (uint8_t)(v >> (bits - 8));
  uint32_t maxv = (1u << bits) - 1;
  return (uint8_t)((v * 255 + maxv / 2) / maxv);
}

// RLE8 / RLE4 into bottom-up rows; pixels outside the picture are dropped.
static int decode_rle(const uint8_t *p, size_t n, PlDib *d, int four) {
  int w = d->h.biWidth, h = d->h.biHeight;
  size_t stride = pl_dib_stride(w, d->h.biBitCount);
  int x = 0, y = 0;
  size_t i = 0;
  // Runs past the row's end (encoders pad rows to whole words) are dropped.
  auto put = [&](int v) -> int {
    // A dropped pixel counts as success and still advances x, so decoding stays in step with the
    // stream.
    if (x >= w || y >= h) {
      ++x;
      return 1;
    }
    uint8_t *row = d->rows + (size_t)y * stride;
    if (four) {
      if (x & 1) row[x >> 1] = (uint8_t)((row[x >> 1] & 0xF0) | (v & 15));
      else row[x >> 1] = (uint8_t)((row[x >> 1] & 0x0F) | ((v & 15) << 4));
    } else {
      row[x] = (uint8_t)v;
    }
    ++x;
    return 1;
  };
  while (i + 1 < n) {
    uint8_t c = p[i], v = p[i + 1];
    i += 2;
    if (c) {
      // In RLE4 the two nibbles alternate: count 5 with value 0x12 draws 1, 2, 1, 2, 1.
      for (int k = 0; k < c; ++k)
        if (!put(four ? ((k & 1) ? (v & 15) : (v >> 4)) : v)) return IMAGE_ERR_FORMAT;
    } else if (v == 0) {
      x = 0;
      ++y;
    } else if (v == 1) {
      return IMAGE_SUCCESS;
    } else if (v == 2) {
      if (i + 1 >= n) return IMAGE_ERR_FORMAT;
      x += p[i];
      y += p[i + 1];
      i += 2;
      // Landing exactly on x == w or y == h is allowed, as put drops whatever is drawn there.
      if (x > w || y > h) return IMAGE_ERR_FORMAT;
    } else {
      size_t bytes = four ? ((size_t)v + 1) / 2 : v;
      if (i + bytes > n) return IMAGE_ERR_FORMAT;
      for (int k = 0; k < v; ++k) {
        int val = four ? ((k & 1) ? (p[i + k / 2] & 15) : (p[i + k / 2] >> 4)) : p[i + k];
        if (!put(val)) return IMAGE_ERR_FORMAT;
      }
      // Literal blocks are padded to an even length: five RLE4 pixels take 3 bytes and advance i
      // by 4. Only the 3 are bounds-checked, so a missing final pad byte just ends the loop.
      i += (bytes + 1) & ~(size_t)1;
    }
  }
  return IMAGE_SUCCESS;  // files often end without the end-of-bitmap code
}

int pl_read_bmp(const uint8_t *p, size_t n, PlDib *out) {
  memset(out, 0, sizeof *out);
  if (n < 14 + 12 || p[0] != 'B' || p[1] != 'M') return IMAGE_ERR_FORMAT;
  uint32_t off = pl_rd32(p + 10);
  uint32_t hsize = pl_rd32(p + 14);
  // 64-bit sizes let a height of -2147483648 be negated without overflow before the size check.
  int64_t w, h;
  int bpp, planes;
  uint32_t comp = BI_RGB, clr = 0;
  int palsize = 4;
  if (hsize == 12) {
    w = pl_rd16(p + 18);
    h = (int16_t)pl_rd16(p + 20);
    planes = pl_rd16(p + 22);
    bpp = pl_rd16(p + 24);
    palsize = 3;
  } else if (hsize == 40 || hsize == 52 || hsize == 56 || hsize == 108 || hsize == 124) {
    if (n < 14 + (size_t)hsize) return IMAGE_ERR_FORMAT;
    w = (int32_t)pl_rd32(p + 18);
    h = (int32_t)pl_rd32(p + 22);
    planes = pl_rd16(p + 26);
    bpp = pl_rd16(p + 28);
    comp = pl_rd32(p + 30);
    clr = pl_rd32(p + 46);
  } else {
    return IMAGE_ERR_FORMAT;
  }
  if (planes != 1) return IMAGE_ERR_FORMAT;
  int top_down = h < 0;
  if (h < 0) h = -h;
  int r = pl_image_check_size(w, h);
  if (r != IMAGE_SUCCESS) return r;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return IMAGE_ERR_FORMAT;
  if (comp == BI_RLE8 && bpp != 8) return IMAGE_ERR_FORMAT;
  if (comp == BI_RLE4 && bpp != 4) return IMAGE_ERR_FORMAT;
  if (comp == BI_BITFIELDS && bpp != 16 && bpp != 32) return IMAGE_ERR_FORMAT;
  if (comp > BI_BITFIELDS) return IMAGE_ERR_FORMAT;
  if ((comp == BI_RLE8 || comp == BI_RLE4) && top_down) return IMAGE_ERR_FORMAT;
  uint64_t palpos = 14 + (uint64_t)hsize;
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32) { masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF; }
  if (comp == BI_BITFIELDS) {
    // A 40-byte header is followed by the masks, which push the palette position on by 12; longer
    // headers hold them inside, at the same file offset 54.
    uint64_t mpos = hsize == 40 ? palpos : 14 + 40;
    if (mpos + 12 > n) return IMAGE_ERR_FORMAT;
    for (int i = 0; i < 3; ++i) masks[i] = pl_rd32(p + mpos + 4 * i);
    if (hsize == 40) palpos += 12;
  }
  int ncol = 0;
  if (bpp <= 8) {
    uint32_t maxc = 1u << bpp;
    // A colour count of zero means the full table, such as 256 entries at 8 bits.
    ncol = (int)(clr ? clr : maxc);
    if (clr > maxc) return IMAGE_ERR_FORMAT;
    if (palpos + (uint64_t)ncol * palsize > n) return IMAGE_ERR_FORMAT;
  }
  uint64_t data = off ? off : palpos + (uint64_t)ncol * palsize;
  if (data > n) return IMAGE_ERR_FORMAT;
  size_t avail = n - (size_t)data;
  // Plain rows must all be in the file before the picture is made for them.
  // (RLE pictures may end early by design and are left blank past the end.)
  uint64_t sstride = (((uint64_t)w * bpp + 31) / 32) * 4;
  int rle = comp == BI_RLE8 || comp == BI_RLE4;
  if (!rle && sstride * (uint64_t)h > avail) return IMAGE_ERR_FORMAT;
  int outbpp = bpp <= 8 ? bpp : 24;
  r = pl_dib_alloc(out, (int)w, (int)h, outbpp, ncol);
  if (r != IMAGE_SUCCESS) return r;
  for (int i = 0; i < ncol; ++i) {
    const uint8_t *e = p + palpos + (uint64_t)i * palsize;
    out->pal[i].rgbBlue = e[0];
    out->pal[i].rgbGreen = e[1];
    out->pal[i].rgbRed = e[2];
    out->pal[i].rgbReserved = 0;
  }
  const uint8_t *src = p + data;
  if (rle) {
    r = decode_rle(src, avail, out, comp == BI_RLE4);
    if (r != IMAGE_SUCCESS) pl_dib_free(out);
    return r;
  }
  size_t dstride = pl_dib_stride((int)w, outbpp);
  int sh[3], bits[3];
  for (int i = 0; i < 3; ++i) sh[i] = mask_shift(masks[i], &bits[i]);
  for (int64_t y = 0; y < h; ++y) {
    // Output row 0 is the bottom one, so a top-down picture with h = 3 fills it from file row 2.
    const uint8_t *s = src + (size_t)(top_down ? (h - 1 - y) : y) * sstride;
    uint8_t *d = out->rows + (size_t)y * dstride;
    if (bpp <= 8 || bpp == 24) {
      // The copy length is the output stride, so it has to equal sstride at these depths.
      memcpy(d, s, dstride);
    } else {
      for (int64_t x = 0; x < w; ++x) {
        uint32_t v = bpp == 16 ? pl_rd16(s + 2 * x) : pl_rd32(s + 4 * x);
        d[3 * x + 2] = scale_field((v & masks[0]) >> sh[0], bits[0]);
        d[3 * x + 1] = scale_field((v & masks[1]) >> sh[1], bits[1]);
        d[3 * x + 0] = scale_field((v & masks[2]) >> sh[2], bits[2]);
      }
    }
  }
  return IMAGE_SUCCESS;
}

int pl_write_bmp(const PlDib *d, FILE *f) {
  size_t pal = (size_t)d->ncolors * 4;
  // With 256 colours the pixels start at 14 + 40 + 1024 = 1078.
  uint32_t off = (uint32_t)(14 + 40 + pal);
  int ok = pl_wr8(f, 'B') && pl_wr8(f, 'M') && pl_wr32(f, (uint32_t)(off + d->size)) && pl_wr16(f, 0) &&
           pl_wr16(f, 0) && pl_wr32(f, off);
  ok = ok && pl_wr32(f, 40) && pl_wr32(f, (uint32_t)d->h.biWidth) && pl_wr32(f, (uint32_t)d->h.biHeight) &&
       pl_wr16(f, 1) && pl_wr16(f, d->h.biBitCount) && pl_wr32(f, BI_RGB) && pl_wr32(f, (uint32_t)d->size) &&
       pl_wr32(f, 0) && pl_wr32(f, 0) && pl_wr32(f, d->h.biBitCount <= 8 ? (uint32_t)d->ncolors : 0) &&
       pl_wr32(f, 0);
  for (int i = 0; ok && i < d->ncolors; ++i)
    ok = pl_wr8(f, d->pal[i].rgbBlue) && pl_wr8(f, d->pal[i].rgbGreen) && pl_wr8(f, d->pal[i].rgbRed) &&
         pl_wr8(f, 0);
  // Any earlier failure has left ok at 0, which skips the pixels; the stream stays open for the
  // caller either way.
  if (ok && d->size && fwrite(d->rows, 1, d->size, f) != d->size) ok = 0;
  return ok ? IMAGE_SUCCESS : IMAGE_ERR_WRITE;
}
