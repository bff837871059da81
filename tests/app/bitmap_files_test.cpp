// Bitmap files: BMP headers written byte for byte, read back (rows after
// the table when bfOffBits is 0), refused for every header the reader must
// not trust, and checked against ImageMagick both ways; the imaging calls,
// the save dialog's extension, the Display command and "zbuffer".
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "display/bitmap_files.h"
#include "display/dib.h"
#include "viewport_fixture.h"

namespace {

// A file that can't be opened gives an empty vector rather than an error, so a size check has to
// come before indexing into the result.
std::vector<uint8_t> Bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Opening the stream truncates, so one name such as bad.bmp can be rewritten for case after case
// without old bytes trailing behind.
void Put(const std::string &path, const std::vector<uint8_t> &b) {
  std::ofstream f(path, std::ios::binary);
  f.write((const char *)b.data(), (std::streamsize)b.size());
}
// Reads little-endian, as BMP stores its fields. The top byte is cast first because a uint8_t
// promotes to int, and a value of 0x80 or more shifted by 24 would reach the sign bit. The caller
// must ensure that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t> &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}
void SetU32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}
// The shell's "command -v" exits with 0 only when it finds the name, so tests can skip when a tool
// is not installed.
bool HaveProgram(const char *name) { return system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// Pattern and ReadBMPFile hand back one heap block holding header, table and rows, which the test
// releases with a single free().
class BitmapTest : public ViewportTest {
 protected:
  std::string Path(const char *name) { return folder_ + "/" + name; }
  // A DIB with a pattern every pixel of which differs from its neighbours.
  static DIBHeader *Pattern(int32_t w, int32_t h, int32_t bits) {
    DIBHeader *d = CreateDIB(w, h, bits);
    EXPECT_TRUE(d);
    if (bits == 8) {
      // The colour table starts right behind the info header, biSize bytes from the start of the
      // block.
      DIBColor *t = (DIBColor *)((uint8_t *)d + d->biSize);
      for (int i = 0; i < 256; i++) t[i] = {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 7), 0};
    }
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) {
        // Rows are stepped by DIBRowBytes and not by the width, since DIB rows are padded to a
        // multiple of 4 bytes: 13 pixels at 8 bits take 16 bytes.
        uint8_t *row = DIBBits(d) + y * DIBRowBytes(d);
        if (bits == 8) row[x] = (uint8_t)(x * 13 + y * 7);
        else SetRowPixelRGB(x, row, (uint8_t)(x * 20), (uint8_t)(y * 30), (uint8_t)(x + y));
      }
    return d;
  }
  // Compares colours, not stored bytes, so an 8-bit DIB can be matched with its 24-bit copy. A
  // failed ASSERT leaves only this helper; the calling test carries on.
  static void ExpectSamePixels(const DIBHeader *a, const DIBHeader *b) {
    ASSERT_EQ(DIBWidth(a), DIBWidth(b));
    ASSERT_EQ(DIBHeight(a), DIBHeight(b));
    for (int32_t y = 0; y < DIBHeight(a); y++)
      for (int32_t x = 0; x < DIBWidth(a); x++) {
        uint8_t r0, g0, b0, r1, g1, b1;
        GetDIBPixelRGBAt(a, x, y, &r0, &g0, &b0);
        GetDIBPixelRGBAt(b, x, y, &r1, &g1, &b1);
        ASSERT_EQ(r0, r1) << x << "," << y;
        ASSERT_EQ(g0, g1) << x << "," << y;
        ASSERT_EQ(b0, b1) << x << "," << y;
      }
  }
};

// Case is ignored, but only exact spellings count: d.JPG gives 10, while f.jpeg gives -1 just like
// a name with no extension.
TEST_F(BitmapTest, ImageTypesComeFromTheExtensionInAnyCase) {
  const struct {
    const char *name;
    int32_t code;
  } cases[] = {{"a.bmp", 6}, {"b.PCX", 1}, {"c.tga", 4}, {"d.JPG", 10}, {"e.png", 75}, {"f.jpeg", -1}, {"noext", -1}};
  for (auto &c : cases) EXPECT_EQ(ImageTypeFromExtension(c.name), c.code) << c.name;
}

TEST_F(BitmapTest, AnEightBitBmpHasItsTableBeforeTheRowsAndReadsBack) {
  DIBHeader *d = Pattern(13, 5, 8);
  const std::string p = Path("eight.bmp");
  ASSERT_EQ(WriteBMPFile(d, p.c_str()), 1);
  const auto b = Bytes(p);
  // The two headers take 14 + 40 = 54 bytes, so the fixed offsets read below are in range.
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // bfOffBits at offset 10: 14 bytes of file header, 40 of info header and 256 table entries of 4
  // bytes make 1078.
  EXPECT_EQ(U32(b, 10), 1078u);
  EXPECT_EQ(U32(b, 2), (uint32_t)DIBTotalSize(d) + 14);
  EXPECT_EQ(b.size(), (size_t)DIBTotalSize(d) + 14);
  // biSizeImage lies 20 bytes into the info header, which itself starts at 14.
  EXPECT_EQ(U32(b, 14 + 20), (uint32_t)DIBImageSize(d));
  DIBHeader h;
  EXPECT_EQ(ReadBMPHeader(p.c_str(), &h), 1);
  EXPECT_EQ(h.biWidth, 13);
  DIBHeader *back = ReadBMPFile(p.c_str());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->biClrUsed, 256u);
  ExpectSamePixels(d, back);
  free(back);
  // bfOffBits 0: the rows follow the colour table.
  auto z = b;
  SetU32(z, 10, 0);
  Put(Path("zero.bmp"), z);
  back = ReadBMPFile(Path("zero.bmp").c_str());
  ASSERT_TRUE(back);
  ExpectSamePixels(d, back);
  free(back);
  // A claimed image size larger than the rows read is not kept.
  auto big = b;
  SetU32(big, 14 + 20, 0x7FFFFFF0u);
  Put(Path("bigsize.bmp"), big);
  back = ReadBMPFile(Path("bigsize.bmp").c_str());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->biSizeImage, (uint32_t)DIBImageSize(d));
  free(back);
  free(d);
}

TEST_F(BitmapTest, EveryUntrustworthyHeaderIsRefusedBeforeAllocating) {
  DIBHeader *d = Pattern(6, 4, 8);
  ASSERT_EQ(WriteBMPFile(d, Path("good.bmp").c_str()), 1);
  free(d);
  const auto good = Bytes(Path("good.bmp"));
  struct Case {
    const char *name;
    // Offset from the start of the file. The info header begins at 14, so its width is at 18,
    // height at 22, planes at 26, bit count at 28, compression at 30 and colours used at 46.
    size_t at;
    int width;  // 2 or 4 bytes
    uint32_t value;
  } cases[] = {{"magic", 0, 2, 0x4D43},        {"biSize 124", 14, 4, 124},     {"planes", 26, 2, 2},
               {"16 bits", 28, 2, 16},         {"compressed", 30, 4, 1},       {"width 0", 18, 4, 0},
               {"height -1", 22, 4, 0xFFFFFFFFu}, {"257 colours", 46, 4, 257}, {"huge width", 18, 4, 0x7FFFFFFF},
               {"offset in header", 10, 4, 40}, {"offset past rows", 10, 4, (uint32_t)good.size() - 10},
               {"width past file", 18, 4, 1000}};
  for (const Case &c : cases) {
    // Each case damages one field of a fresh copy, so a refusal can only come from that field. For
    // "width past file", 4 rows of 1000 bytes need 4000 bytes, far more than the file holds.
    auto b = good;
    // Planes and bit count are adjacent 2-byte fields, so a 4-byte write at 26 would also change
    // the bit count at 28. The low byte goes first: 0x4D43 puts "CM" where "BM" belongs.
    if (c.width == 2) b[c.at] = (uint8_t)c.value, b[c.at + 1] = (uint8_t)(c.value >> 8);
    else SetU32(b, c.at, c.value);
    Put(Path("bad.bmp"), b);
    DIBHeader h;
    EXPECT_EQ(ReadBMPHeader(Path("bad.bmp").c_str(), &h), 0) << c.name;
    EXPECT_EQ(ReadBMPFile(Path("bad.bmp").c_str()), nullptr) << c.name;
  }
  // Cut files.
  for (size_t n : {size_t(0), size_t(30), size_t(54), good.size() - 1}) {
    // The lengths stand for an empty file, a cut inside the info header, headers without a colour
    // table, and one missing byte at the end. That last byte is only row padding (6 pixels in 8
    // bytes), yet the file must still be refused.
    Put(Path("cut.bmp"), std::vector<uint8_t>(good.begin(), good.begin() + (long)n));
    EXPECT_EQ(ReadBMPFile(Path("cut.bmp").c_str()), nullptr) << n;
  }
  // Huge width and height at 24 bits: their product must not overflow.
  auto huge = good;
  SetU32(huge, 18, 0x7FFFFFFFu);
  SetU32(huge, 22, 0x7FFFFFFFu);
  // At 3 bytes a pixel these dimensions ask for about 1.4e19 bytes, which exceeds even a signed
  // 64-bit integer.
  huge[28] = 24;
  huge[29] = 0;
  Put(Path("huge.bmp"), huge);
  DIBHeader hh;
  EXPECT_EQ(ReadBMPHeader(Path("huge.bmp").c_str(), &hh), 0);
  EXPECT_EQ(ReadBMPFile(Path("huge.bmp").c_str()), nullptr);
  EXPECT_EQ(ReadBMPFile(Path("missing.bmp").c_str()), nullptr);
}

TEST_F(BitmapTest, ImageMagickReadsOurBmpsAndWeReadItsBmp3AndRefuseItsV5) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick (convert) is not installed";
  DIBHeader *d = Pattern(9, 7, 24);
  const std::string ours = Path("ours.bmp"), ppm = Path("ours.ppm");
  ASSERT_EQ(WriteBMPFile(d, ours.c_str()), 1);
  // "-depth 8" keeps the samples at one byte each, which the 255 in the expected header and the
  // 3-byte pixel step below rely on.
  ASSERT_EQ(system(("convert '" + ours + "' -depth 8 ppm:'" + ppm + "'").c_str()), 0);
  const auto p = Bytes(ppm);
  const std::string head = "P6\n9 7\n255\n";
  ASSERT_GE(p.size(), head.size() + 9 * 7 * 3);
  ASSERT_EQ(std::string(p.begin(), p.begin() + (long)head.size()), head);
  // PPM rows run from the top.
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 9; x++) {
      uint8_t r, g, b;
      // DIB row 0 is the bottom one, so PPM row y corresponds to DIB row 6 - y.
      GetDIBPixelRGBAt(d, x, 6 - y, &r, &g, &b);
      const size_t at = head.size() + 3 * (size_t)(y * 9 + x);
      ASSERT_EQ(p[at], r);
      ASSERT_EQ(p[at + 1], g);
      ASSERT_EQ(p[at + 2], b);
    }
  const std::string v3 = Path("magick3.bmp"), v5 = Path("magick5.bmp");
  // The bmp3: prefix asks for the 40-byte info header. Without it, as in the next call,
  // ImageMagick picks a newer and longer header, which the reader refuses by its biSize.
  ASSERT_EQ(system(("convert '" + ppm + "' bmp3:'" + v3 + "'").c_str()), 0);
  ASSERT_EQ(system(("convert '" + ppm + "' '" + v5 + "'").c_str()), 0);
  DIBHeader *back = ReadBMPFile(v3.c_str());
  ASSERT_TRUE(back);
  ExpectSamePixels(d, back);
  free(back);
  EXPECT_EQ(ReadBMPFile(v5.c_str()), nullptr);
  free(d);
}

TEST_F(BitmapTest, TheSaveDialogAppendsTheFilterExtensionAndUnknownExtensionsAreRefused) {
  g_BitmapSaveFilterIndex = 5;
  const std::string pic = Path("pic");
  // The scripted answer must be queued before the dialog call that consumes it. It has no
  // extension, so the ".png" expected below has to come from filter index 5.
  ASSERT_EQ(PlatformSetScript(("answer " + pic + "\n").c_str()), 0);
  char name[BITMAP_NAME_SIZE];
  ASSERT_EQ(ChooseBitmapSaveFile(NULL, NULL, name), 1);
  EXPECT_EQ(std::string(name), pic + ".png");
  // The index is a global that outlives this test, so the 5 must not stay behind.
  g_BitmapSaveFilterIndex = 1;
  DIBHeader *d = Pattern(4, 4, 24);
  EXPECT_EQ(SaveDIBAsImageFile(d, Path("x.gif").c_str()), IMAGE_ERR_FORMAT);
  EXPECT_TRUE(Shows("Unable to save file " + Path("x.gif") + " : unknown file extension."));
  // Saving leaves the DIB with the caller, refused or not: it is saved again here, compared below
  // and freed at the end.
  EXPECT_EQ(SaveDIBAsImageFile(d, Path("x.png").c_str()), 1);
  DIBHeader *back = LoadImageFileAsDIB(Path("x.png").c_str());
  ASSERT_TRUE(back);
  ExpectSamePixels(d, back);
  free(back);
  free(d);
  EXPECT_EQ(LoadImageFileAsDIB(Path("none.png").c_str()), nullptr);
  EXPECT_TRUE(Shows("Couldn't read bitmap " + Path("none.png")));
}

// The picture of the newest Display window.
static DisplayWindowData *ShownPicture() {
  HWND w = PlatformFindWindowByTitle("Display Window");
  // The data is borrowed from the window's user-data slot, so tests read it while the window is
  // open and don't free it.
  return w ? (DisplayWindowData *)GetWindowLongPtrA(w, GWLP_USERDATA) : nullptr;
}

TEST_F(BitmapTest, DisplayShowsAnEightBitBmpAtTwentyFourBits) {
  DIBHeader *d = Pattern(10, 6, 8);
  const std::string p = Path("show.bmp");
  ASSERT_EQ(WriteBMPFile(d, p.c_str()), 1);
  ASSERT_EQ(PlatformSetScript(("answer " + p + "\n").c_str()), 0);
  ASSERT_EQ(DisplayCommand(), 1);
  DisplayWindowData *shown = ShownPicture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(DIBBitCount(shown->dib24), 24);
  ExpectSamePixels(d, shown->dib24);
  // SendMessageA returns only after the window has handled WM_CLOSE, so the lookup that follows
  // can expect it gone. The pixels are compared before this point.
  SendMessageA(PlatformFindWindowByTitle("Display Window"), WM_CLOSE, 0, 0);
  EXPECT_EQ(PlatformFindWindowByTitle("Display Window"), (HWND)NULL);
  free(d);
}

TEST_F(BitmapTest, TheDisplayWindowPrintsItsPictureFittedToAPage) {
  // A 40 x 20 picture of four coloured quarters, printed from the window's
  // menu onto the PDF printer's Letter page, read back by pdftoppm.
  if (!HaveProgram("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  DIBHeader *d = CreateDIB(40, 20, 24);
  ASSERT_TRUE(d);
  for (int32_t y = 0; y < 20; y++)
    for (int32_t x = 0; x < 40; x++) {
      // Rows are bottom-up: y < 10 is the lower half.
      const bool right = x >= 20, lower = y < 10;
      // All four quarters differ, so a flipped or mirrored page can't pass: upper left 0,0,200,
      // upper right 255,0,200, lower left 0,255,200, lower right 255,255,0.
      SetRowPixelRGB(x, DIBBits(d) + y * DIBRowBytes(d), right ? 255 : 0, lower ? 255 : 0, right && lower ? 0 : 200);
    }
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The PDF is written under a relative name, so the process moves into the test folder for the
  // printing.
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  HWND w = ShowDIBInDisplayWindow(d, 0);
  ASSERT_TRUE(w);
  SendMessageA(w, WM_COMMAND, DISPLAY_PRINT_ID, 0);
  const std::string pdf = Path(PL_IMAGE_PRINT_DOCUMENT ".pdf");
  const int rc = system(("pdftoppm -r 20 '" + pdf + "' '" + Path("page") + "' 2>&1").c_str());
  // The old folder is restored before rc is asserted, because a failing ASSERT returns at once and
  // would leave later tests in the wrong directory.
  EXPECT_EQ(chdir(cwd), 0);
  ASSERT_EQ(rc, 0) << "no readable " << pdf;
  // The page, 170 x 220 pixels at 20 dpi: the picture fills its width
  // (170 x 85, centred), each quarter in its colour.
  const std::vector<uint8_t> ppm = Bytes(Path("page-1.ppm"));
  int pw = 0, ph = 0, maxv = 0, n = 0;
  // %n stores how many characters were read and isn't counted in the result, hence 3 and not 4.
  ASSERT_EQ(sscanf((const char *)ppm.data(), "P6 %d %d %d%n", &pw, &ph, &maxv, &n), 3);
  ASSERT_EQ(pw, 170);
  ASSERT_EQ(ph, 220);
  auto at = [&](int x, int y) {
    // The 1 skips the single whitespace byte between the maximum value and the pixel data.
    const uint8_t *p = ppm.data() + n + 1 + 3 * ((size_t)y * pw + x);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Integer division gives 67, so the picture covers rows 67 to 151 and its halves meet near 109.
  // The probes at 87 and 132 fall well inside each half, those at 10 and 210 in the white margins.
  const int top = (220 - 85) / 2;
  struct Probe {
    int x, y;
    std::vector<int> rgb;
  };
  for (const Probe &q : {Probe{40, top + 20, {0, 0, 200}}, Probe{130, top + 20, {255, 0, 200}},
                         Probe{40, top + 65, {0, 255, 200}}, Probe{130, top + 65, {255, 255, 0}},
                         Probe{85, 10, {255, 255, 255}}, Probe{85, 210, {255, 255, 255}}}) {
    const std::vector<int> got = at(q.x, q.y);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], q.rgb[k], 2) << q.x << "," << q.y << " channel " << k;
  }
  SendMessageA(w, WM_CLOSE, 0, 0);
}

TEST_F(BitmapTest, TheZBufferShowsNearAsWhiteAndFarAsBlack) {
  Viewport *vp = Named("Top");
  ASSERT_TRUE(vp && vp->zBuffer);
  SetActiveViewport(vp);
  // Nearest, farthest and middle depth go into the first three samples, which the window shows as
  // pixels 0 to 2 of row 0.
  vp->zBuffer[0] = 0;
  vp->zBuffer[1] = 32767;
  vp->zBuffer[2] = 16384;
  ASSERT_EQ(FindCommand("zbuffer")->handler(), 1);
  DisplayWindowData *shown = ShownPicture();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->grey, 1);
  uint8_t r, g, b;
  GetDIBPixelRGBAt(shown->dib24, 0, 0, &r, &g, &b);
  EXPECT_EQ(r, 255);
  GetDIBPixelRGBAt(shown->dib24, 1, 0, &r, &g, &b);
  EXPECT_EQ(r, 0);
  GetDIBPixelRGBAt(shown->dib24, 2, 0, &r, &g, &b);
  // 16384 * 255 / 32767 truncates to 127, so the middle depth shows as 128.
  EXPECT_EQ(r, 255 - 16384 * 255 / 32767);
  EXPECT_EQ(g, r);
  SetActiveViewport(nullptr);
  // With no active viewport the command has no buffer to show and must return 0.
  g_ActiveViewport = nullptr;
  EXPECT_EQ(ZBufferCommand(), 0);
}

}  // namespace
