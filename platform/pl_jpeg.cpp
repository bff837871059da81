// JPEG through libjpeg: grey pictures read into 8-bit DIBs with a grey
// ramp, colour into 24-bit; written as baseline colour (quality 90) or grey.
// The setjmp recovery lives in functions that own no C++ objects.  The work
// of a read is bounded by the file: blocks by its bits, scans by a count,
// and libjpeg's whole-picture buffers by what the picture itself needs.
#include "pl_internal.h"

#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <jerror.h>

#define PL_JPEG_QUALITY 90
// Scans read from one file: progressive files have about ten; each further
// scan makes libjpeg pass over every block of its components once more.
#define PL_JPEG_MAX_SCANS 100
// Huffman data give every 8 x 8 block of every component at least one bit
// (its first DC code), so a file of n bytes holds at most 8 n blocks.
#define PL_JPEG_BLOCKS_PER_BYTE 8
// Bytes libjpeg keeps per block of a buffered (multi-scan) picture.
#define PL_JPEG_BLOCK_BYTES ((int64_t)sizeof(JBLOCK))
// libjpeg's own tables and row buffers besides the buffered picture: a fixed
// part and a part per sample of the widest row.
#define PL_JPEG_WORK_FIXED ((int64_t)8 << 20)
#define PL_JPEG_WORK_PER_ROW_SAMPLE 128

struct PlJpegErr {
  struct jpeg_error_mgr mgr;
  jmp_buf jump;
  int code;  // the IMAGE_ERR_ code of the failure
};

static void jpeg_fail(j_common_ptr c) {
  PlJpegErr *e = (PlJpegErr *)c->err;
  e->code = c->err->msg_code == JERR_OUT_OF_MEMORY ? IMAGE_ERR_NOMEMORY
          : c->err->msg_code == JERR_NO_BACKING_STORE ? IMAGE_ERR_TOOLARGE
                                                      : IMAGE_ERR_FORMAT;
  longjmp(e->jump, 1);
}
static void jpeg_quiet(j_common_ptr, int) {}

// Called between rows and while scans are taken in: ends the read after too
// many scans (a few bytes each can send libjpeg over the whole picture).
static void jpeg_scan_guard(j_common_ptr c) {
  if (c->is_decompressor && ((j_decompress_ptr)c)->input_scan_number > PL_JPEG_MAX_SCANS) {
    c->err->msg_code = JERR_NOT_COMPILED;  // any code but the memory ones
    c->err->error_exit(c);
  }
}

// The blocks of every component and the bytes libjpeg buffers for them when
// the file has several scans (padded to whole MCUs, as libjpeg pads).
static void jpeg_block_counts(const struct jpeg_decompress_struct *c, int64_t *blocks, int64_t *buffered) {
  *blocks = *buffered = 0;
  for (int i = 0; i < c->num_components; ++i) {
    const jpeg_component_info *k = &c->comp_info[i];
    int64_t w = k->width_in_blocks, h = k->height_in_blocks;
    int64_t hs = k->h_samp_factor > 0 ? k->h_samp_factor : 1, vs = k->v_samp_factor > 0 ? k->v_samp_factor : 1;
    *blocks += w * h;
    *buffered += (w + hs - 1) / hs * hs * ((h + vs - 1) / vs * vs) * PL_JPEG_BLOCK_BYTES;
  }
}

static int jpeg_read_core(struct jpeg_decompress_struct *c, PlJpegErr *err, const uint8_t *p, size_t n,
                          PlDib *out, uint8_t **line, struct jpeg_progress_mgr *guard) {
  if (setjmp(err->jump)) return err->code;
  jpeg_create_decompress(c);
  guard->progress_monitor = jpeg_scan_guard;
  c->progress = guard;
  jpeg_mem_src(c, p, (unsigned long)n);
  if (jpeg_read_header(c, TRUE) != JPEG_HEADER_OK) return IMAGE_ERR_FORMAT;
  int r = pl_image_check_size(c->image_width, c->image_height);
  if (r != IMAGE_SUCCESS) return r;
  // A picture the file has not the bits for is refused before anything is
  // made for it; libjpeg's memory is held to what this picture needs.
  int64_t blocks, buffered;
  jpeg_block_counts(c, &blocks, &buffered);
  if (blocks > (int64_t)n * PL_JPEG_BLOCKS_PER_BYTE) return IMAGE_ERR_FORMAT;
  c->mem->max_memory_to_use = (long)(buffered + PL_JPEG_WORK_FIXED +
                                     (int64_t)c->image_width * c->num_components * PL_JPEG_WORK_PER_ROW_SAMPLE);
  int grey = c->num_components == 1;
  c->out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(c);
  if (c->output_components != (grey ? 1 : 3) || c->output_width > PL_IMAGE_MAX_SIDE) return IMAGE_ERR_FORMAT;
  int w = (int)c->output_width, h = (int)c->output_height;
  *line = (uint8_t *)malloc((size_t)w * 3);
  if (!*line) return IMAGE_ERR_NOMEMORY;
  if (pl_dib_alloc(out, w, h, grey ? 8 : 24, grey ? 256 : 0) != IMAGE_SUCCESS) return IMAGE_ERR_NOMEMORY;
  if (grey)
    for (int i = 0; i < 256; ++i) out->pal[i].rgbRed = out->pal[i].rgbGreen = out->pal[i].rgbBlue = (uint8_t)i;
  size_t stride = pl_dib_stride(w, grey ? 8 : 24);
  while (c->output_scanline < c->output_height) {
    int y = (int)c->output_scanline;
    JSAMPROW row = *line;
    if (jpeg_read_scanlines(c, &row, 1) != 1) return IMAGE_ERR_FORMAT;
    uint8_t *d = out->rows + (size_t)(h - 1 - y) * stride;
    if (grey) memcpy(d, row, (size_t)w);
    else
      for (int x = 0; x < w; ++x) {
        d[3 * x] = row[3 * x + 2];
        d[3 * x + 1] = row[3 * x + 1];
        d[3 * x + 2] = row[3 * x];
      }
  }
  jpeg_finish_decompress(c);
  return IMAGE_SUCCESS;
}

int pl_read_jpeg(const uint8_t *p, size_t n, PlDib *out) {
  memset(out, 0, sizeof *out);
  if (n < 3) return IMAGE_ERR_FORMAT;
  struct jpeg_decompress_struct c;
  PlJpegErr err;
  memset(&c, 0, sizeof c);
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  err.code = IMAGE_ERR_FORMAT;
  struct jpeg_progress_mgr guard;
  memset(&guard, 0, sizeof guard);
  uint8_t *line = NULL;  // made once the row width is known
  int r = jpeg_read_core(&c, &err, p, n, out, &line, &guard);
  jpeg_destroy_decompress(&c);
  free(line);
  if (r != IMAGE_SUCCESS) pl_dib_free(out);
  return r;
}

static int grey_palette(const PlDib *d) {
  if (d->h.biBitCount != 8 || d->ncolors != 256) return 0;
  for (int i = 0; i < 256; ++i)
    if (d->pal[i].rgbRed != i || d->pal[i].rgbGreen != i || d->pal[i].rgbBlue != i) return 0;
  return 1;
}

static int jpeg_write_core(struct jpeg_compress_struct *c, PlJpegErr *err, const PlDib *d, FILE *f,
                           uint8_t *line) {
  if (setjmp(err->jump)) return IMAGE_ERR_WRITE;
  jpeg_create_compress(c);
  jpeg_stdio_dest(c, f);
  int w = d->h.biWidth, h = d->h.biHeight, bpp = d->h.biBitCount, grey = grey_palette(d);
  c->image_width = (JDIMENSION)w;
  c->image_height = (JDIMENSION)h;
  c->input_components = grey ? 1 : 3;
  c->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, PL_JPEG_QUALITY, TRUE);
  jpeg_start_compress(c, TRUE);
  size_t stride = pl_dib_stride(w, bpp);
  for (int y = h - 1; y >= 0; --y) {
    const uint8_t *s = d->rows + (size_t)y * stride;
    for (int x = 0; x < w; ++x) {
      if (grey) {
        line[x] = s[x];
        continue;
      }
      RGBQUAD q;
      if (bpp == 24) q = RGBQUAD{s[3 * x], s[3 * x + 1], s[3 * x + 2], 0};
      else {
        int v = bpp == 8 ? s[x] : bpp == 4 ? ((x & 1) ? (s[x >> 1] & 15) : (s[x >> 1] >> 4)) : ((s[x >> 3] >> (7 - (x & 7))) & 1);
        q = v < d->ncolors ? d->pal[v] : RGBQUAD{0, 0, 0, 0};
      }
      line[3 * x] = q.rgbRed;
      line[3 * x + 1] = q.rgbGreen;
      line[3 * x + 2] = q.rgbBlue;
    }
    JSAMPROW row = line;
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return IMAGE_SUCCESS;
}

int pl_write_jpeg(const PlDib *d, FILE *f) {
  struct jpeg_compress_struct c;
  PlJpegErr err;
  memset(&c, 0, sizeof c);
  c.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  uint8_t *line = (uint8_t *)malloc((size_t)d->h.biWidth * 3 + 3);
  if (!line) return IMAGE_ERR_NOMEMORY;
  int r = jpeg_write_core(&c, &err, d, f, line);
  jpeg_destroy_compress(&c);
  free(line);
  return r;
}
