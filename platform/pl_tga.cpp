// Targa files: colour-mapped, true-colour and grey pictures, plain or RLE,
// either origin, read into 8- or 24-bit DIBs; written uncompressed (8-bit
// colour-mapped or 24-bit), top-left origin.
#include "pl_bytes.h"
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>

// Pixels of one RLE packet at most.
#define PL_TGA_RUN_MAX 128

// Reads pixel bytes of the image stream, expanding RLE packets.
struct TgaStream {
  // The pixel bytes are borrowed from the file buffer, which must outlive the stream.
  const uint8_t *p;
  // i is the next unread offset; a copy is made only after checking that it ends within n.
  size_t n, i;
  int rle, bytes;
  // At most one of the two counters is non-zero; when both are zero, the next byte is a packet
  // header.
  int run_left, raw_left;
  uint8_t run[4];
};

// Fills px and returns 1, or returns 0 when the data ends. The packet state stays in s between
// calls, so a packet may run on from one row into the next.
static int tga_next(TgaStream *s, uint8_t *px) {
  if (!s->rle) {
    if (s->i + (size_t)s->bytes > s->n) return 0;
    memcpy(px, s->p + s->i, (size_t)s->bytes);
    s->i += (size_t)s->bytes;
    return 1;
  }
  if (s->run_left == 0 && s->raw_left == 0) {
    if (s->i >= s->n) return 0;
    uint8_t h = s->p[s->i++];
    // The low seven bits hold the count less one: 0x85 is a run of 6 equal pixels, 0x05 announces
    // 6 raw ones.
    int count = (h & (PL_TGA_RUN_MAX - 1)) + 1;
    if (h & 0x80) {
      if (s->i + (size_t)s->bytes > s->n) return 0;
      memcpy(s->run, s->p + s->i, (size_t)s->bytes);
      s->i += (size_t)s->bytes;
      s->run_left = count;
    } else {
      s->raw_left = count;
    }
  }
  if (s->run_left) {
    memcpy(px, s->run, (size_t)s->bytes);
    s->run_left--;
    return 1;
  }
  // Raw pixels are checked and copied one per call, so a packet cut short still yields the pixels
  // that are there.
  if (s->i + (size_t)s->bytes > s->n) return 0;
  memcpy(px, s->p + s->i, (size_t)s->bytes);
  s->i += (size_t)s->bytes;
  s->raw_left--;
  return 1;
}

// Two-byte entries hold five bits a channel, red highest, and the top bit is ignored. Scaling maps
// 31 to 255 and 16 to 131. In the other depths a fourth byte is ignored.
static void tga_color(const uint8_t *e, int bits, uint8_t *b, uint8_t *g, uint8_t *r) {
  if (bits == 15 || bits == 16) {
    unsigned v = (unsigned)(e[0] | (e[1] << 8));
    *r = (uint8_t)(((v >> 10) & 31) * 255 / 31);
    *g = (uint8_t)(((v >> 5) & 31) * 255 / 31);
    *b = (uint8_t)((v & 31) * 255 / 31);
  } else {
    *b = e[0];
    *g = e[1];
    *r = e[2];
  }
}

int pl_read_tga(const uint8_t *p, size_t n, PlDib *out) {
  memset(out, 0, sizeof *out);
  if (n < 18) return IMAGE_ERR_FORMAT;
  int idlen = p[0], cmtype = p[1], type = p[2];
  int cmfirst = pl_rd16(p + 3), cmlen = pl_rd16(p + 5), cmbits = p[7];
  int w = pl_rd16(p + 12), h = pl_rd16(p + 14), depth = p[16], desc = p[17];
  int base = type & 7, rle = (type & 8) != 0;
  // The full type is tested because the masked base alone would let others through: 17 & 7 is 1,
  // yet 17 is refused.
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return IMAGE_ERR_FORMAT;
  if (cmtype > 1) return IMAGE_ERR_FORMAT;
  int r = pl_image_check_size(w, h);
  if (r != IMAGE_SUCCESS) return r;
  if (base == 1 && (cmtype != 1 || depth != 8)) return IMAGE_ERR_FORMAT;
  if (base == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return IMAGE_ERR_FORMAT;
  if (base == 3 && depth != 8) return IMAGE_ERR_FORMAT;
  int cmbytes = (cmbits + 7) / 8;
  if (cmtype == 1 && cmbits != 15 && cmbits != 16 && cmbits != 24 && cmbits != 32) return IMAGE_ERR_FORMAT;
  uint64_t pos = 18 + (uint64_t)idlen;
  // A colour map may also precede a true-colour or grey picture; its size must count so that pos
  // lands on the pixels.
  uint64_t cmsize = cmtype == 1 ? (uint64_t)cmlen * (uint64_t)cmbytes : 0;
  if (pos + cmsize > n) return IMAGE_ERR_FORMAT;
  const uint8_t *cmap = p + pos;
  pos += cmsize;
  // Entry i is stored at palette index cmfirst + i, so the sum must stay within 256.
  if (base == 1 && (cmfirst + cmlen > 256 || cmlen == 0)) return IMAGE_ERR_FORMAT;
  // Every pixel is read from the file: its bytes must hold them before the
  // picture is made (an RLE packet, a header and one pixel, gives at most
  // PL_TGA_RUN_MAX of them).
  uint64_t px_bytes = (uint64_t)(depth + 7) / 8, left = n - pos, pixels = (uint64_t)w * (uint64_t)h;
  // For 300 RLE pixels of 24 bits this asks for 3 packets of 4 bytes, 12 in all.
  uint64_t need = rle ? (pixels + PL_TGA_RUN_MAX - 1) / PL_TGA_RUN_MAX * (1 + px_bytes) : pixels * px_bytes;
  if (need > left) return IMAGE_ERR_FORMAT;
  int outbpp = base == 2 ? 24 : 8;
  r = pl_dib_alloc(out, w, h, outbpp, outbpp == 8 ? 256 : 0);
  if (r != IMAGE_SUCCESS) return r;
  if (base == 1) {
    for (int i = 0; i < cmlen; ++i)
      tga_color(cmap + (size_t)i * cmbytes, cmbits, &out->pal[cmfirst + i].rgbBlue, &out->pal[cmfirst + i].rgbGreen,
                &out->pal[cmfirst + i].rgbRed);
  } else if (base == 3) {
    // A grey ramp makes each pixel value its own palette index.
    for (int i = 0; i < 256; ++i) out->pal[i].rgbBlue = out->pal[i].rgbGreen = out->pal[i].rgbRed = (uint8_t)i;
  }
  TgaStream s;
  memset(&s, 0, sizeof s);
  s.p = p + pos;
  s.n = n - (size_t)pos;
  s.rle = rle;
  s.bytes = (depth + 7) / 8;
  int top = (desc & 0x20) != 0, right = (desc & 0x10) != 0;
  size_t stride = pl_dib_stride(w, outbpp);
  uint8_t px[4];
  for (int row = 0; row < h; ++row) {
    int y = top ? h - 1 - row : row;  // DIB rows are bottom-up
    uint8_t *d = out->rows + (size_t)y * stride;
    for (int col = 0; col < w; ++col) {
      // The size test above is only a lower bound for RLE, so the stream can still run dry here;
      // the picture is then released.
      if (!tga_next(&s, px)) { pl_dib_free(out); return IMAGE_ERR_FORMAT; }
      int x = right ? w - 1 - col : col;
      if (outbpp == 8) d[x] = px[0];
      else tga_color(px, depth, &d[3 * x], &d[3 * x + 1], &d[3 * x + 2]);
    }
  }
  return IMAGE_SUCCESS;
}

// y counts stored rows, so 0 is the bottom one. Leftmost pixels sit in the high bits: at 1 bit, x
// = 10 is byte 1 shifted right by 5.
static int dib_index(const PlDib *d, int x, int y) {
  const uint8_t *row = d->rows + (size_t)y * pl_dib_stride(d->h.biWidth, d->h.biBitCount);
  switch (d->h.biBitCount) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
    default: return row[x];
  }
}

int pl_write_tga(const PlDib *d, FILE *f) {
  int w = d->h.biWidth, h = d->h.biHeight;
  int pal = d->h.biBitCount <= 8;
  // The chain writes the 18-byte header and stops at the first failed write. The closing 0x20
  // declares the top-left origin that the row loop keeps to.
  int ok = pl_wr8(f, 0) && pl_wr8(f, pal ? 1 : 0) && pl_wr8(f, pal ? 1 : 2) && pl_wr16(f, 0) &&
           pl_wr16(f, pal ? 256 : 0) && pl_wr8(f, pal ? 24 : 0) && pl_wr16(f, 0) && pl_wr16(f, 0) &&
           pl_wr16(f, (unsigned)w) && pl_wr16(f, (unsigned)h) && pl_wr8(f, pal ? 8 : 24) && pl_wr8(f, 0x20);
  if (pal)
    for (int i = 0; ok && i < 256; ++i) {
      // The header promises 256 entries, so a shorter palette is filled up with black.
      RGBQUAD c = i < d->ncolors ? d->pal[i] : RGBQUAD{0, 0, 0, 0};
      ok = pl_wr8(f, c.rgbBlue) && pl_wr8(f, c.rgbGreen) && pl_wr8(f, c.rgbRed);
    }
  size_t stride = pl_dib_stride(w, d->h.biBitCount);
  // Rows top first (origin top-left), which every reader shows upright.
  for (int y = h - 1; ok && y >= 0; --y) {
    if (pal) {
      for (int x = 0; ok && x < w; ++x) ok = pl_wr8(f, (unsigned)dib_index(d, x, y));
    } else {
      // Only the w * 3 pixel bytes are written; the padding of the DIB stride stays out.
      ok = fwrite(d->rows + (size_t)y * stride, 1, (size_t)w * 3, f) == (size_t)w * 3;
    }
  }
  return ok ? IMAGE_SUCCESS : IMAGE_ERR_WRITE;
}
