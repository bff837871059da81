// PNG through libpng: palette and grey pictures read into 8-bit DIBs (1-, 2-
// and 4-bit samples expanded), colour into 24-bit, alpha and 16-bit samples
// dropped.  The setjmp recovery lives in functions that own no C++ objects.
// Only the chunks the picture needs are decoded; the rest are skipped unread,
// so a file costs its bytes and its pixels and nothing more.
#include "pl_internal.h"

#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

struct PngSrc {
  const uint8_t *p;
  size_t n, i;
};

static void png_read_mem(png_structp png, png_bytep out, png_size_t len) {
  PngSrc *s = (PngSrc *)png_get_io_ptr(png);
  if (len > s->n - s->i) png_error(png, "truncated");
  memcpy(out, s->p + s->i, len);
  s->i += len;
}

// Ancillary chunks kept (none are asked for: a guard should that change).
#define PL_PNG_MAX_CACHED_CHUNKS 64
// Deflate's largest ratio: one 258-byte match in two bits.
#define PL_PNG_MAX_INFLATE 1032
// Longest chunk but image data accepted (the skipped ones included).
#define PL_PNG_MAX_CHUNK_ALLOC ((png_alloc_size_t)64 << 20)

static void png_quiet(png_structp, png_const_charp) {}
static void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Reads into out; *rows receives the row table, which the caller frees, so
// that nothing here needs freeing after a longjmp but the libpng structures.
static int png_read_core(png_structp png, png_infop info, PngSrc *src, PlDib *out, png_bytep **rows) {
  if (setjmp(png_jmpbuf(png))) return IMAGE_ERR_FORMAT;
  png_set_read_fn(png, src, png_read_mem);
  png_set_user_limits(png, PL_IMAGE_MAX_SIDE, PL_IMAGE_MAX_SIDE);
  png_set_chunk_malloc_max(png, PL_PNG_MAX_CHUNK_ALLOC);
  png_set_chunk_cache_max(png, PL_PNG_MAX_CACHED_CHUNKS);
  // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND (texts, times, profiles
  // and unknown ones) is skipped without being decompressed or stored.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, NULL, -1);
  // What libpng would pass over with a warning (a chunk over the size
  // limit, data after the last row) ends the read.
  png_set_benign_errors(png, 0);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int ct = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
  int r = pl_image_check_size(w, h);
  if (r != IMAGE_SUCCESS) return r;
  // The samples must fit what deflate can make of the file's bytes.
  int64_t bits = (int64_t)w * h * depth * png_get_channels(png, info);
  if (bits / 8 > (int64_t)src->n * PL_PNG_MAX_INFLATE) return IMAGE_ERR_FORMAT;
  *rows = (png_bytep *)malloc(sizeof(png_bytep) * h);
  if (!*rows) return IMAGE_ERR_NOMEMORY;
  if (depth == 16) png_set_strip_16(png);
  if (ct & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (depth < 8) png_set_packing(png);
  int outbpp, ncol = 0;
  if (ct == PNG_COLOR_TYPE_PALETTE) {
    outbpp = 8;
    png_colorp pal;
    int n = 0;
    if (!png_get_PLTE(png, info, &pal, &n) || n < 1 || n > 256) return IMAGE_ERR_FORMAT;
    ncol = n;
    if (pl_dib_alloc(out, (int)w, (int)h, 8, ncol) != IMAGE_SUCCESS) return IMAGE_ERR_NOMEMORY;
    for (int i = 0; i < n; ++i) {
      out->pal[i].rgbRed = pal[i].red;
      out->pal[i].rgbGreen = pal[i].green;
      out->pal[i].rgbBlue = pal[i].blue;
    }
  } else if (ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_GRAY_ALPHA) {
    outbpp = 8;
    ncol = 256;
    if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (pl_dib_alloc(out, (int)w, (int)h, 8, 256) != IMAGE_SUCCESS) return IMAGE_ERR_NOMEMORY;
    for (int i = 0; i < 256; ++i) out->pal[i].rgbRed = out->pal[i].rgbGreen = out->pal[i].rgbBlue = (uint8_t)i;
  } else {
    outbpp = 24;
    png_set_bgr(png);
    if (pl_dib_alloc(out, (int)w, (int)h, 24, 0) != IMAGE_SUCCESS) return IMAGE_ERR_NOMEMORY;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) > pl_dib_stride((int)w, outbpp)) return IMAGE_ERR_FORMAT;
  size_t stride = pl_dib_stride((int)w, outbpp);
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = out->rows + (size_t)(h - 1 - y) * stride;
  png_read_image(png, *rows);
  png_read_end(png, NULL);
  return IMAGE_SUCCESS;
}

int pl_read_png(const uint8_t *p, size_t n, PlDib *out) {
  memset(out, 0, sizeof *out);
  if (n < 8 || png_sig_cmp(p, 0, 8)) return IMAGE_ERR_FORMAT;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, png_fail, png_quiet);
  if (!png) return IMAGE_ERR_NOMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, NULL, NULL);
    return IMAGE_ERR_NOMEMORY;
  }
  png_bytep *rows = NULL;
  PngSrc src = {p, n, 0};
  int r = png_read_core(png, info, &src, out, &rows);
  png_destroy_read_struct(&png, &info, NULL);
  free(rows);
  if (r != IMAGE_SUCCESS) pl_dib_free(out);
  return r;
}

static void png_write_file(png_structp png, png_bytep data, png_size_t len) {
  FILE *f = (FILE *)png_get_io_ptr(png);
  if (fwrite(data, 1, len, f) != len) png_error(png, "write");
}
static void png_flush_file(png_structp) {}

static int png_write_core(png_structp png, png_infop info, const PlDib *d, FILE *f, png_colorp pal) {
  if (setjmp(png_jmpbuf(png))) return IMAGE_ERR_WRITE;
  png_set_write_fn(png, f, png_write_file, png_flush_file);
  int w = d->h.biWidth, h = d->h.biHeight, bpp = d->h.biBitCount;
  if (bpp <= 8) {
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, bpp, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    int n = d->ncolors > 0 ? d->ncolors : 1;
    for (int i = 0; i < n; ++i) {
      pal[i].red = d->pal[i].rgbRed;
      pal[i].green = d->pal[i].rgbGreen;
      pal[i].blue = d->pal[i].rgbBlue;
    }
    png_set_PLTE(png, info, pal, n);
  } else {
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  }
  png_write_info(png, info);
  if (bpp == 24) png_set_bgr(png);
  size_t stride = pl_dib_stride(w, bpp);
  for (int y = h - 1; y >= 0; --y) png_write_row(png, d->rows + (size_t)y * stride);
  png_write_end(png, info);
  return IMAGE_SUCCESS;
}

int pl_write_png(const PlDib *d, FILE *f) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, png_fail, png_quiet);
  if (!png) return IMAGE_ERR_NOMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, NULL);
    return IMAGE_ERR_NOMEMORY;
  }
  png_color pal[256];
  int r = png_write_core(png, info, d, f, pal);
  png_destroy_write_struct(&png, &info);
  return r;
}
