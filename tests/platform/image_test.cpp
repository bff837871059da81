// Bitmap files: round trips through every format, byte-exact save-read-save
// for BMP, TGA and PCX, files exchanged with ImageMagick both ways, and
// damaged files refused before anything large is allocated.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

// The common form in which the tests compare pictures, whatever file or depth they came through. A
// picture of 0 by 0 stands for a failed read, which max_diff then reports as a size mismatch.
struct Picture {
  int w, h;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
};

// An odd-width picture of at most 200 colours (so that it fits a palette).
Picture pattern(int w, int h) {
  Picture p{w, h, std::vector<uint32_t>((size_t)w * h)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The colour depends on i alone, which runs from 0 to 199, so a palette of 256 entries is
      // enough. At x = 1, y = 1, i is 20 and the colour is red 100, green 235, blue 620 % 256 =
      // 108.
      int i = (x * 7 + y * 13) % 200;
      p.rgb[(size_t)y * w + x] = ((uint32_t)(i * 5 % 256) << 16) | ((uint32_t)(255 - i) << 8) | (uint32_t)((i * 31) % 256);
    }
  return p;
}

// A smooth picture for the lossy format.
Picture gradient(int w, int h) {
  Picture p{w, h, std::vector<uint32_t>((size_t)w * h)};
  // Dividing by w - 1 and h - 1 lets the last column and row reach exactly 255, so both sides must
  // be at least 2.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.rgb[(size_t)y * w + x] = ((uint32_t)(x * 255 / (w - 1)) << 16) | ((uint32_t)(y * 255 / (h - 1)) << 8) | 128u;
  return p;
}

// A packed DIB of the picture: 24 bits, or 8 bits with a palette.
std::vector<uint8_t> to_dib(const Picture &p, int bpp) {
  // DIB rows are padded to four bytes. A width of 37 at 24 bits is 888 bits: (888 + 31) / 32 = 28
  // words, or 112 bytes for 111 bytes of pixels.
  int stride = ((p.w * bpp + 31) / 32) * 4;
  std::vector<uint32_t> pal;
  // At 8 bits the table always has 256 entries, however few are used, so the rows start at a fixed
  // offset of 40 + 1024 bytes.
  int ncol = bpp == 8 ? 256 : 0;
  std::vector<uint8_t> d(40 + (size_t)ncol * 4 + (size_t)stride * p.h);
  BITMAPINFOHEADER h = {};
  h.biSize = 40;
  h.biWidth = p.w;
  h.biHeight = p.h;
  h.biPlanes = 1;
  h.biBitCount = (WORD)bpp;
  h.biClrUsed = (DWORD)ncol;
  memcpy(d.data(), &h, 40);
  uint8_t *rows = d.data() + 40 + ncol * 4;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      uint32_t c = p.rgb[(size_t)y * p.w + x];
      // A positive biHeight means bottom-up storage, so picture row 0 goes into the last stored
      // row.
      uint8_t *q = rows + (size_t)(p.h - 1 - y) * stride;
      if (bpp == 24) {
        q[3 * x] = (uint8_t)c;
        q[3 * x + 1] = (uint8_t)(c >> 8);
        q[3 * x + 2] = (uint8_t)(c >> 16);
      } else {
        // Entries are numbered in the order in which their colours first appear. The picture may
        // have no more than 256 colours, since the index is one byte and the table has room for no
        // more.
        size_t k = 0;
        while (k < pal.size() && pal[k] != c) ++k;
        if (k == pal.size()) pal.push_back(c);
        q[x] = (uint8_t)k;
      }
    }
  // The table can only be filled in now, because the loop above was still finding colours. Unused
  // entries and each fourth byte keep the zeros the vector started with.
  for (size_t k = 0; k < pal.size(); ++k) {
    uint8_t *e = d.data() + 40 + 4 * k;
    e[0] = (uint8_t)pal[k];
    e[1] = (uint8_t)(pal[k] >> 8);
    e[2] = (uint8_t)(pal[k] >> 16);
  }
  return d;
}

// The picture held by a handle, as RGB.
Picture from_handle(void *handle) {
  Picture p{0, 0, {}};
  HGLOBAL g = ImageToDIB(handle);
  if (!g) return p;
  const uint8_t *d = (const uint8_t *)GlobalLock(g);
  BITMAPINFOHEADER h;
  memcpy(&h, d, 40);
  // A biClrUsed of zero means a full table, such as 1 << 4 = 16 entries at 4 bits. Above 8 bits
  // the rows are taken to follow the header directly.
  int ncol = h.biBitCount <= 8 ? (h.biClrUsed ? (int)h.biClrUsed : 1 << h.biBitCount) : 0;
  const uint8_t *pal = d + 40, *rows = d + 40 + ncol * 4;
  int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
  p.w = h.biWidth;
  p.h = h.biHeight;
  p.rgb.resize((size_t)p.w * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const uint8_t *r = rows + (size_t)(p.h - 1 - y) * stride;
      uint32_t c;
      if (h.biBitCount == 24) {
        c = ((uint32_t)r[3 * x + 2] << 16) | ((uint32_t)r[3 * x + 1] << 8) | r[3 * x];
      } else {
        // Packed pixels run from the high bits down. At 4 bits an even x is the upper half of its
        // byte; at 1 bit, x = 10 is in byte 1, shifted right by 5.
        int i = h.biBitCount == 8 ? r[x] : h.biBitCount == 4 ? ((x & 1) ? r[x >> 1] & 15 : r[x >> 1] >> 4)
                                                              : (r[x >> 3] >> (7 - (x & 7))) & 1;
        const uint8_t *e = pal + 4 * i;
        c = ((uint32_t)e[2] << 16) | ((uint32_t)e[1] << 8) | e[0];
      }
      p.rgb[(size_t)y * p.w + x] = c;
    }
  // The DIB belongs to the caller of ImageToDIB and is freed here; the image handle itself stays
  // with whoever passed it in.
  GlobalUnlock(g);
  GlobalFree(g);
  return p;
}

Picture load(const std::string &file, int *result = NULL) {
  // The image state lives in a block supplied by the caller. A zeroed block counts as an empty
  // handle, which other calls refuse with IMAGE_ERR_BADHANDLE.
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  int r = ImageFileLoad(file.c_str(), handle, 0, 1);
  // The picture alone shows a failure only as 0 by 0; callers that need the reason pass result.
  if (result) *result = r;
  Picture p{0, 0, {}};
  if (r == IMAGE_SUCCESS) p = from_handle(handle);
  ImageFree(handle);
  return p;
}

int save(const std::vector<uint8_t> &dib, const std::string &file, int format) {
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  const BITMAPINFO *bi = (const BITMAPINFO *)dib.data();
  // Unlike in from_handle, biClrUsed is taken as it stands, so a palette DIB must give its real
  // count, as to_dib does. A zero would make the pixel pointer below land on the palette.
  int ncol = bi->bmiHeader.biBitCount <= 8 ? (int)bi->bmiHeader.biClrUsed : 0;
  int r = ImageFromDIB(handle, bi, dib.data() + 40 + ncol * 4);
  if (r != IMAGE_SUCCESS) return r;
  r = ImageFileSave(file.c_str(), handle, format, 0, 2);
  ImageFree(handle);
  return r;
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Returns the largest difference in any one colour channel, not an average. Sizes that differ give
// 1000, more than the 255 a channel can reach, so no tolerance lets them pass.
int max_diff(const Picture &a, const Picture &b) {
  if (a.w != b.w || a.h != b.h) return 1000;
  int m = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i)
    for (int s = 0; s < 24; s += 8) {
      int d = abs((int)((a.rgb[i] >> s) & 255) - (int)((b.rgb[i] >> s) & 255));
      if (d > m) m = d;
    }
  return m;
}

struct Format {
  const char *ext;
  int code;
  int exact;  // 1: lossless and byte-exact on a second save
};
// With exact at 0, PNG must still return equal pixels after the second save, but its bytes are not
// compared. JPEG is lossy and has its own test.
const Format k_formats[] = {{"bmp", IMAGE_FORMAT_BMP, 1}, {"tga", IMAGE_FORMAT_TGA, 1}, {"pcx", IMAGE_FORMAT_PCX, 1},
                            {"png", IMAGE_FORMAT_PNG, 0}};

class ImageTest : public PlatformTest {};

TEST_F(ImageTest, EveryFormatKeepsThePixelsAndLosslessOnesSaveByteExact) {
  Picture src = pattern(37, 23);
  for (int bpp : {8, 24}) {
    std::vector<uint8_t> dib = to_dib(src, bpp);
    for (const Format &f : k_formats) {
      SCOPED_TRACE(std::string(f.ext) + " " + std::to_string(bpp));
      std::string a = tmp_path("rt" + std::to_string(bpp) + "a." + f.ext), b = tmp_path("rt" + std::to_string(bpp) + "b." + f.ext);
      ASSERT_EQ(save(dib, a, f.code), IMAGE_SUCCESS);
      Picture back = load(a);
      EXPECT_EQ(max_diff(src, back), 0);
      // Save what was read: the same bytes again.
      alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
      // The loaded handle is saved directly, without passing through Picture, so any header field,
      // palette entry or padding byte that changes shows up in the byte comparison.
      ASSERT_EQ(ImageFileLoad(a.c_str(), handle, 0, 1), IMAGE_SUCCESS);
      ASSERT_EQ(ImageFileSave(b.c_str(), handle, f.code, 0, 2), IMAGE_SUCCESS);
      ImageFree(handle);
      if (f.exact) EXPECT_EQ(slurp(a), slurp(b));
      else EXPECT_EQ(max_diff(src, load(b)), 0);
    }
  }
}

TEST_F(ImageTest, JpegKeepsASmoothPictureWithinASmallTolerance) {
  Picture src = gradient(64, 48);
  std::string f = tmp_path("grad.jpg");
  // The gradient has 64 * 48 = 3072 different colours, too many for a palette, so it goes in at 24
  // bits.
  ASSERT_EQ(save(to_dib(src, 24), f, IMAGE_FORMAT_JPG), IMAGE_SUCCESS);
  EXPECT_LE(max_diff(src, load(f)), 12);
}

TEST_F(ImageTest, HandlesAndCodesReportTheirErrors) {
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  // The failed load must leave the block an empty handle, because the next two calls use it and
  // expect to be refused.
  EXPECT_EQ(ImageFileLoad(tmp_path("missing.bmp").c_str(), handle, 0, 1), IMAGE_ERR_OPEN);
  EXPECT_EQ(ImageFileSave(tmp_path("x.bmp").c_str(), handle, IMAGE_FORMAT_BMP, 0, 2), IMAGE_ERR_BADHANDLE);
  EXPECT_EQ(ImageToDIB(handle), (HGLOBAL)NULL);
  std::vector<uint8_t> dib = to_dib(pattern(5, 5), 24);
  ASSERT_EQ(ImageFromDIB(handle, (const BITMAPINFO *)dib.data(), dib.data() + 40), IMAGE_SUCCESS);
  // The handle is valid by now, so these two errors can only come from the format code and from
  // the path.
  EXPECT_EQ(ImageFileSave(tmp_path("x.gif").c_str(), handle, 2, 0, 2), IMAGE_ERR_FORMAT);
  EXPECT_EQ(ImageFileSave("/nonexistent-dir/x.bmp", handle, IMAGE_FORMAT_BMP, 0, 2), IMAGE_ERR_OPEN);
  // The first free must also mark the block as empty, or the second one could not report a bad
  // handle.
  EXPECT_EQ(ImageFree(handle), IMAGE_SUCCESS);
  EXPECT_EQ(ImageFree(handle), IMAGE_ERR_BADHANDLE);
}

TEST_F(ImageTest, APictureIsPrintedAsAnInlineImageOfItsRows) {
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  EXPECT_EQ(ImagePrint(handle, 0, 0, 0, 0, 1), IMAGE_ERR_BADHANDLE);
  // Two by two: red, green over blue, white (top row first).
  Picture p{2, 2, {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu}};
  std::vector<uint8_t> dib = to_dib(p, 24);
  ASSERT_EQ(ImageFromDIB(handle, (const BITMAPINFO *)dib.data(), dib.data() + 40), IMAGE_SUCCESS);
  // The printer writes into the current folder.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string folder = tmp_path("");
  ASSERT_EQ(chdir(folder.c_str()), 0);
  // These arguments return in the expected matrix: 900 wide, 450 high, and 600 + 450 = 1050 as the
  // y of the image's bottom edge. The negative height brings its top edge back to 600.
  const int r = ImagePrint(handle, 300, 600, 900, 450, 0);
  const std::string pdf = slurp(PL_IMAGE_PRINT_DOCUMENT ".pdf");
  remove(PL_IMAGE_PRINT_DOCUMENT ".pdf");
  // Nothing between the two folder changes uses ASSERT, since that would leave the test early and
  // keep later tests in the temporary folder. The result r is therefore checked only afterwards.
  EXPECT_EQ(chdir(cwd), 0);
  ASSERT_EQ(r, IMAGE_SUCCESS);
  // Placed at (300, 600), 900 by 450 printer pixels (upright on the page
  // turned for pixels), its rows top first.
  EXPECT_NE(pdf.find("q 900 0 0 -450 300 1050 cm\nBI /W 2 /H 2 /CS /RGB /BPC 8 /F /AHx ID\nff000000ff000000ffffffff>\nEI Q"),
            std::string::npos)
      << pdf;
  EXPECT_EQ(ImageFree(handle), IMAGE_SUCCESS);
}

std::vector<uint8_t> file_bytes(const std::string &p) {
  std::string s = slurp(p);
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(ImageTest, DamagedFilesAreRefused) {
  Picture src = pattern(20, 10);
  // One way to spoil a good file: hurt edits the saved bytes in place, by cutting the end off or
  // overwriting header fields, and want is the error the loader must give. For example, BMP bytes
  // 18 to 20 turn the width into 0x0FFFFF, or 1048575.
  struct Damage {
    const char *ext;
    int code;
    void (*hurt)(std::vector<uint8_t> &);
    int want;
  } cases[] = {
      {"bmp", IMAGE_FORMAT_BMP, [](std::vector<uint8_t> &b) { b.resize(b.size() - 50); }, IMAGE_ERR_FORMAT},
      {"bmp", IMAGE_FORMAT_BMP, [](std::vector<uint8_t> &b) { b[18] = 0xFF; b[19] = 0xFF; b[20] = 0x0F; }, IMAGE_ERR_TOOLARGE},
      {"bmp", IMAGE_FORMAT_BMP, [](std::vector<uint8_t> &b) { b[28] = 7; }, IMAGE_ERR_FORMAT},
      {"tga", IMAGE_FORMAT_TGA, [](std::vector<uint8_t> &b) { b.resize(b.size() - 30); }, IMAGE_ERR_FORMAT},
      {"tga", IMAGE_FORMAT_TGA, [](std::vector<uint8_t> &b) { b[5] = 0xFF; b[6] = 0xFF; }, IMAGE_ERR_FORMAT},
      {"pcx", IMAGE_FORMAT_PCX, [](std::vector<uint8_t> &b) { b[66] = 1; b[67] = 0; }, IMAGE_ERR_FORMAT},
      {"pcx", IMAGE_FORMAT_PCX, [](std::vector<uint8_t> &b) { b[8] = 0xFF; b[9] = 0xFF; b[10] = 0xFF; b[11] = 0xFF; }, IMAGE_ERR_TOOLARGE},
      {"png", IMAGE_FORMAT_PNG, [](std::vector<uint8_t> &b) { b.resize(b.size() / 2); }, IMAGE_ERR_FORMAT},
      {"jpg", IMAGE_FORMAT_JPG, [](std::vector<uint8_t> &b) { b.resize(40); }, IMAGE_ERR_FORMAT},
  };
  for (const Damage &c : cases) {
    SCOPED_TRACE(c.ext);
    std::string f = tmp_path(std::string("dmg.") + c.ext);
    // TGA is saved from the 8-bit DIB because one of its cases overwrites the colour map length,
    // in bytes 5 and 6.
    ASSERT_EQ(save(to_dib(src, c.code == IMAGE_FORMAT_TGA ? 8 : 24), f, c.code), IMAGE_SUCCESS);
    std::vector<uint8_t> bytes = file_bytes(f);
    c.hurt(bytes);
    alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
    EXPECT_EQ(ImageMemoryLoad(bytes.data(), bytes.size(), handle), c.want);
    // A refused load must leave nothing in the handle, which is also why no ImageFree follows.
    EXPECT_EQ(ImageToDIB(handle), (HGLOBAL)NULL);
  }
}

// PPM files are the plain exchange with ImageMagick.
void write_ppm(const Picture &p, const std::string &file) {
  FILE *f = fopen(file.c_str(), "wb");
  // Exactly one whitespace byte separates the header from the samples, and read_ppm relies on
  // that.
  fprintf(f, "P6\n%d %d\n255\n", p.w, p.h);
  for (uint32_t c : p.rgb) {
    fputc((int)(c >> 16) & 255, f);
    fputc((int)(c >> 8) & 255, f);
    fputc((int)c & 255, f);
  }
  fclose(f);
}

Picture read_ppm(const std::string &file) {
  Picture p{0, 0, {}};
  std::string s = slurp(file);
  int maxv = 0, n = 0;
  // %n stores the characters read so far and does not count towards the 3. For "P6", "37 23" and
  // "255" on separate lines, n is 12 and the samples start at 13. Whitespace in the format after
  // the last number would also swallow samples that look like blanks.
  if (sscanf(s.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &maxv, &n) != 3 || maxv != 255) return Picture{0, 0, {}};
  size_t off = (size_t)n + 1;
  if (s.size() < off + (size_t)p.w * p.h * 3) return Picture{0, 0, {}};
  p.rgb.resize((size_t)p.w * p.h);
  for (size_t i = 0; i < p.rgb.size(); ++i) {
    const unsigned char *q = (const unsigned char *)s.data() + off + 3 * i;
    p.rgb[i] = ((uint32_t)q[0] << 16) | ((uint32_t)q[1] << 8) | q[2];
  }
  return p;
}

TEST_F(ImageTest, ImageMagickReadsOurFilesWithTheSamePixels) {
  if (!have_program("convert")) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Picture src = pattern(37, 23);
  for (int bpp : {8, 24})
    for (const Format &f : k_formats) {
      SCOPED_TRACE(std::string(f.ext) + " " + std::to_string(bpp));
      std::string ours = tmp_path("ours" + std::to_string(bpp) + "." + f.ext), ppm = tmp_path("ours.ppm");
      ASSERT_EQ(save(to_dib(src, bpp), ours, f.code), IMAGE_SUCCESS);
      // Reading the file with another program catches mistakes that our saver and loader share and
      // that a round trip would hide. The depth of 8 gives the maximum value of 255 that read_ppm
      // insists on.
      ASSERT_TRUE(run("convert '" + ours + "' -depth 8 ppm:'" + ppm + "'"));
      EXPECT_EQ(max_diff(src, read_ppm(ppm)), 0);
    }
  std::string jpg = tmp_path("ours.jpg"), ppm = tmp_path("oursj.ppm");
  Picture g = gradient(64, 48);
  ASSERT_EQ(save(to_dib(g, 24), jpg, IMAGE_FORMAT_JPG), IMAGE_SUCCESS);
  ASSERT_TRUE(run("convert '" + jpg + "' -depth 8 ppm:'" + ppm + "'"));
  EXPECT_LE(max_diff(g, read_ppm(ppm)), 12);
}

TEST_F(ImageTest, WeReadImageMagickFiles) {
  if (!have_program("convert")) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  Picture src = pattern(37, 23);
  std::string ppm = tmp_path("src.ppm");
  write_ppm(src, ppm);
  struct Made {
    // args is placed directly before the quoted output name, so it ends either in a format prefix
    // such as BMP3: or in a space.
    const char *name, *args;
    int tolerance;
  } made[] = {{"im24.bmp", "-type TrueColor BMP3:", 0},   {"im8.bmp", "-type Palette BMP3:", 0},
              {"im4.bmp", "-type TrueColor BMP:", 0},     {"plain.tga", "-orient TopLeft -compress None ", 0},
              {"rle.tga", "-orient TopLeft -compress RLE ", 0},
              // ImageMagick writes rows top first whatever the origin flag says;
              // flipped, its bottom-left file shows the picture upright.
              {"bottomleft.tga", "-flip -compress None ", 0},
              {"bottomleftrle.tga", "-flip -compress RLE ", 0},           {"im.pcx", "", 0},
              {"im8.pcx", "-type Palette ", 0},           {"im.png", "", 0},
              {"im8.png", "-type Palette PNG8:", 0}};
  for (const Made &m : made) {
    SCOPED_TRACE(m.name);
    std::string out = tmp_path(m.name);
    ASSERT_TRUE(run("convert '" + ppm + "' " + m.args + "'" + out + "'"));
    int r;
    Picture back = load(out, &r);
    // The code is checked first, so that a refused file is reported by its error and not as a
    // pixel difference of 1000.
    ASSERT_EQ(r, IMAGE_SUCCESS);
    EXPECT_LE(max_diff(src, back), m.tolerance);
  }
  Picture g = gradient(64, 48);
  std::string gp = tmp_path("grad.ppm"), jpg = tmp_path("im.jpg");
  write_ppm(g, gp);
  ASSERT_TRUE(run("convert '" + gp + "' -quality 95 '" + jpg + "'"));
  EXPECT_LE(max_diff(g, load(jpg)), 12);
}

// The block must hold at least three pointers, 24 bytes on a 64-bit platform.
TEST_F(ImageTest, HandleFitsTheCallersBlock) { EXPECT_LE(sizeof(void *) * 3, (size_t)PL_IMAGE_HANDLE_BYTES); }

}  // namespace
