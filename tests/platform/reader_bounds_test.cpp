// Picture readers on hostile files: each answer (an error or the picture)
// comes at once and within a memory bound, whatever the file declares; and
// the most compressible honest files still read, so the bounds refuse only
// what no file of that size can hold.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <jpeglib.h>

#include <string>
#include <vector>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
const double kBoundsMaxSeconds = 1.0;
#else
const double kBoundsMaxSeconds = 0.1;
#endif
const long kBoundsMaxKb = 64 * 1024;

std::vector<uint8_t> bounds_file(const std::string &name) {
  std::vector<uint8_t> b;
  FILE *f = fopen((std::string(ZT_TEST_DATA_DIR) + "/" + name).c_str(), "rb");
  if (!f) return b;
  int c;
  while ((c = fgetc(f)) != EOF) b.push_back((uint8_t)c);
  fclose(f);
  return b;
}

// A field of /proc/self/status in kB, -1 when absent.
long bounds_status_kb(const char *key) {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long v = -1;
  size_t n = strlen(key);
  while (fgets(line, sizeof line, f))
    if (strncmp(line, key, n) == 0) v = atol(line + n);
  fclose(f);
  return v;
}

struct BoundsCost {
  double seconds;
  long peak_kb;  // growth of the peak resident size, -1 when not measurable
};

// Loads the bytes into the handle, timing the call and measuring how far the
// resident size rises above where it stood (the peak is reset first).
int bounds_load(const std::vector<uint8_t> &bytes, void *handle, BoundsCost *cost) {
  FILE *reset = fopen("/proc/self/clear_refs", "w");
  bool measurable = reset && fputs("5", reset) >= 0;
  if (reset && fclose(reset) != 0) measurable = false;
  long before = bounds_status_kb("VmRSS:");
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int r = ImageMemoryLoad(bytes.data(), bytes.size(), handle);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  long peak = bounds_status_kb("VmHWM:");
  cost->seconds = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  cost->peak_kb = measurable && before >= 0 && peak >= 0 ? peak - before : -1;
  return r;
}

// Width, height and bits of the handle's picture.
void bounds_shape(void *handle, int *w, int *h, int *bpp) {
  *w = *h = *bpp = 0;
  HGLOBAL g = ImageToDIB(handle);
  if (!g) return;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)GlobalLock(g);
  *w = bi->biWidth;
  *h = bi->biHeight;
  *bpp = bi->biBitCount;
  GlobalUnlock(g);
  GlobalFree(g);
}

class ReaderBoundsTest : public PlatformTest {};

// Each found or made input of tests/data (origins in SOURCES.md): its answer,
// and for the one that reads, the picture.
TEST_F(ReaderBoundsTest, HostileFilesAnswerAtOnceWithinTheMemoryBound) {
  struct Hostile {
    const char *file;
    int want;
    int w, h;
  } cases[] = {
      {"platform_hostile_itxt.png", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_text_time.png", IMAGE_SUCCESS, 32, 32},
      {"platform_hostile_big.png", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_tall.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_03488dac.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_15c20772.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_2d5118b3.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_2d717043.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_4d2c9e3e.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_c47c8393.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_d1697b81.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_e3ebdd87.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_fuzz_e93b4ed0.jpg", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_big.bmp", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_big.tga", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_big_rle.tga", IMAGE_ERR_FORMAT, 0, 0},
      {"platform_hostile_big.pcx", IMAGE_ERR_FORMAT, 0, 0},
  };
  for (const Hostile &c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes = bounds_file(c.file);
    ASSERT_FALSE(bytes.empty());
    alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
    BoundsCost cost;
    int r = bounds_load(bytes, handle, &cost);
    EXPECT_EQ(r, c.want);
    EXPECT_LT(cost.seconds, kBoundsMaxSeconds);
    if (cost.peak_kb >= 0) {
      EXPECT_LT(cost.peak_kb, kBoundsMaxKb);
    }
    if (r != IMAGE_SUCCESS) continue;
    int w, h, bpp;
    bounds_shape(handle, &w, &h, &bpp);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    ImageFree(handle);
  }
}

// The text and time chunks are skipped, the picture itself is whole: grey
// 8 x in every row.
TEST_F(ReaderBoundsTest, SkippedChunksLeaveThePictureWhole) {
  std::vector<uint8_t> bytes = bounds_file("platform_hostile_text_time.png");
  PlDib d;
  ASSERT_EQ(pl_read_png(bytes.data(), bytes.size(), &d), IMAGE_SUCCESS);
  ASSERT_EQ(d.h.biBitCount, 8);
  size_t stride = pl_dib_stride(32, 8);
  int wrong = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t v = d.rows[(size_t)y * stride + (size_t)x];
      if (d.pal[v].rgbRed != (uint8_t)(x * 8) || d.pal[v].rgbBlue != (uint8_t)(x * 8)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  pl_dib_free(&d);
}

// A uniform grey picture as a JPEG written by libjpeg: progressive or not,
// optimized Huffman tables (one-bit codes), and an optional scan script.
std::vector<uint8_t> bounds_jpeg(int w, int h, int progressive, const std::vector<jpeg_scan_info> &script) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *mem = NULL;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = (JDIMENSION)w;
  c.image_height = (JDIMENSION)h;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  c.optimize_coding = TRUE;
  if (progressive) jpeg_simple_progression(&c);
  if (!script.empty()) {
    c.scan_info = script.data();
    c.num_scans = (int)script.size();
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row((size_t)w, 200);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

// A grey scan script: the DC scan, then every AC coefficient alone (at one
// bit less when refined), then, with refine, each coefficient's last bit.
std::vector<jpeg_scan_info> bounds_script(int refine) {
  std::vector<jpeg_scan_info> s;
  s.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) s.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, k, k, 0, refine});
  if (refine)
    for (int k = 1; k < 64; ++k) s.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, k, k, 1, 0});
  return s;
}

// The most compressible honest files: a uniform picture costs about one bit
// per 8 x 8 block in a progressive JPEG and about a thousandth of its bytes
// in a PNG.  They read whole; a file with more scans than any encoder's
// script is refused before libjpeg passes over the picture again and again.
TEST_F(ReaderBoundsTest, HonestDenseFilesReadAndTooManyScansAreRefused) {
  struct Dense {
    const char *what;
    std::vector<uint8_t> bytes;
    int want, w, h;
    int near_edge;  // within half again of the smallest size the bound admits
  } cases[] = {
      {"progressive", bounds_jpeg(2048, 2048, 1, {}), IMAGE_SUCCESS, 2048, 2048, 0},
      {"sequential", bounds_jpeg(2048, 2048, 0, {}), IMAGE_SUCCESS, 2048, 2048, 0},
      {"64 scans", bounds_jpeg(2048, 2048, 1, bounds_script(0)), IMAGE_SUCCESS, 2048, 2048, 1},
      {"127 scans", bounds_jpeg(256, 256, 1, bounds_script(1)), IMAGE_ERR_FORMAT, 0, 0, 0},
  };
  for (const Dense &c : cases) {
    SCOPED_TRACE(c.what);
    // One bit per block: a file of 64 x 64 blocks needs 512 bytes at least.
    if (c.near_edge) {
      EXPECT_LT(c.bytes.size(), (size_t)c.w * c.h / 64 / 8 * 3 / 2);
    }
    alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
    BoundsCost cost;
    ASSERT_EQ(bounds_load(c.bytes, handle, &cost), c.want);
    if (c.want != IMAGE_SUCCESS) {
      EXPECT_LT(cost.seconds, kBoundsMaxSeconds);
      continue;
    }
    PlDib d;
    ASSERT_EQ(pl_read_jpeg(c.bytes.data(), c.bytes.size(), &d), IMAGE_SUCCESS);
    EXPECT_EQ(d.h.biWidth, c.w);
    EXPECT_EQ(d.h.biHeight, c.h);
    int off = 0;
    for (size_t i = 0; i < d.size; i += 97)
      if (abs((int)d.rows[i] - 200) > 1) ++off;
    EXPECT_EQ(off, 0);
    pl_dib_free(&d);
    ImageFree(handle);
  }
  // A black 8-bit picture of 4096 x 4096 written as PNG: deflate near its
  // largest ratio, still inside the bound.
  const int side = 4096;
  std::vector<uint8_t> dib(40 + 256 * 4 + (size_t)side * side, 0);
  BITMAPINFOHEADER bh = {};
  bh.biSize = 40;
  bh.biWidth = side;
  bh.biHeight = side;
  bh.biPlanes = 1;
  bh.biBitCount = 8;
  bh.biClrUsed = 256;
  memcpy(dib.data(), &bh, 40);
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  ASSERT_EQ(ImageFromDIB(handle, (const BITMAPINFO *)dib.data(), dib.data() + 40 + 256 * 4), IMAGE_SUCCESS);
  std::string png = tmp_path("dense.png");
  ASSERT_EQ(ImageFileSave(png.c_str(), handle, IMAGE_FORMAT_PNG, 0, 0), IMAGE_SUCCESS);
  ImageFree(handle);
  ASSERT_EQ(ImageFileLoad(png.c_str(), handle, 0, 0), IMAGE_SUCCESS);
  int w, h, bpp;
  bounds_shape(handle, &w, &h, &bpp);
  EXPECT_EQ(w, side);
  EXPECT_EQ(h, side);
  ImageFree(handle);
}

}  // namespace
