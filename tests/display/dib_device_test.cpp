// Tests of packed DIBs meeting the platform: device bitmaps made from DIBs
// and read back, the quantized bitmaps of an 8-bit display, and the
// clipboard round trip with blocks that do not hold a sound DIB.
#include <gtest/gtest.h>
#include <string.h>

#include "display/dib_device.h"
#include "display/palette.h"
#include "platform_fixture.h"

namespace {

using DeviceTest = DisplayPlatformTest;

// The ASSERT leaves only this helper, so a refused read skips the three colour checks while the
// calling test goes on to its next pixel.
void ExpectPixel(const DIBHeader *d, int x, int y, int r, int g, int b) {
  uint8_t pr = 0, pg = 0, pb = 0;
  ASSERT_EQ(GetDIBPixelRGBAt(d, x, y, &pr, &pg, &pb), 1);
  EXPECT_EQ(pr, r) << x << "," << y;
  EXPECT_EQ(pg, g) << x << "," << y;
  EXPECT_EQ(pb, b) << x << "," << y;
}

// Red follows the column and green the row, with blue fixed at 7, so swapped channels, swapped
// axes or upside-down rows all change some pixel. (4, 2) gives (160, 120, 7). The casts keep the
// values whole up to x = 6 and y = 4, where both products are 240.
DIBPtr Pattern24(int w, int h) {
  DIBPtr d(CreateDIB(w, h, 24));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) SetDIBPixelRGB(d.get(), x, y, (uint8_t)(40 * x), (uint8_t)(60 * y), 7);
  return d;
}

TEST_F(DeviceTest, DIBToBitmapAndBackKeepsThePixels) {
  DIBPtr d = Pattern24(5, 3);
  HBITMAP bmp = DIBToBitmap(d.get(), NULL);
  ASSERT_TRUE(bmp);
  BITMAP bm;
  ASSERT_EQ(GetObject(bmp, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmHeight, 3);
  DIBPtr back(BitmapToDIB(bmp, NULL));
  ASSERT_TRUE(back);
  EXPECT_EQ(DIBBitCount(back.get()), 24);  // a 32-bit screen bitmap
  // CreateDIB leaves biSizeImage at 0, but a DIB read from the device has it filled in: at least 3
  // rows of 16 bytes here, 48 in all.
  EXPECT_GE(back->biSizeImage, (uint32_t)DIBImageSize(back.get()));
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) ExpectPixel(back.get(), x, y, 40 * x, 60 * y, 7);
  EXPECT_TRUE(DeleteObject(bmp));
  // Row 0 is the bottom row on the device too.
  HDC dc = CreateCompatibleDC(NULL);
  bmp = DIBToBitmap(d.get(), NULL);
  HGDIOBJ old = SelectObject(dc, bmp);
  // GetPixel counts y from the top, so y = 2 is DIB row 0 (green 0) and y = 0 is DIB row 2 (green
  // 120).
  EXPECT_EQ(GetPixel(dc, 4, 2), RGB(160, 0, 7));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(40, 120, 7));
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST_F(DeviceTest, PalettedDIBsGoThroughTheirColourTables) {
  DIBPtr d(CreateDIB(3, 2, 8));
  // DIBColor holds blue first, so this entry is red 10, green 20, blue 30.
  ColorTable(d.get())[200] = DIBColor{30, 20, 10, 0};
  // Three 8-bit pixels pad to a 4-byte row, so row 1 starts at offset 4.
  DIBBits(d.get())[4 + 1] = 200;  // (1, 1)
  HBITMAP bmp = DIBToBitmap(d.get(), NULL);
  ASSERT_TRUE(bmp);
  DIBPtr back(BitmapToDIB(bmp, NULL));
  ASSERT_TRUE(back);
  ExpectPixel(back.get(), 1, 1, 10, 20, 30);
  ExpectPixel(back.get(), 0, 1, 0, 0, 0);
  DeleteObject(bmp);
}

TEST_F(DeviceTest, BitmapDepthsBecomeDIBDepths) {
  const struct {
    UINT bpp;
    int want;
  } cases[] = {{1, 1}, {4, 4}, {8, 8}, {24, 24}, {32, 24}};
  for (const auto &c : cases) {
    // With no bits given the contents are undefined, so only depth and size are compared.
    HBITMAP bmp = CreateBitmap(6, 2, 1, c.bpp, NULL);
    ASSERT_TRUE(bmp) << c.bpp;
    DIBPtr d(BitmapToDIB(bmp, NULL));
    ASSERT_TRUE(d) << c.bpp;
    EXPECT_EQ(DIBBitCount(d.get()), c.want) << c.bpp;
    EXPECT_EQ(DIBWidth(d.get()), 6);
    EXPECT_EQ(DIBHeight(d.get()), 2);
    DeleteObject(bmp);
  }
  EXPECT_EQ(BitmapToDIB(NULL, NULL), nullptr);
  // A pen is a valid GDI handle of the wrong kind. Stock objects need no deleting.
  EXPECT_EQ(BitmapToDIB((HBITMAP)GetStockObject(WHITE_PEN), NULL), nullptr);
}

// A true-colour display takes the DIB as it is; an 8-bit one shows a
// 24-bit picture through the viewport palette, quantized.
TEST_F(DeviceTest, DisplayBitmapsQuantizeOnEightBitDisplays) {
  DIBPtr d(CreateDIB(2, 2, 24));
  FillDIB(d.get(), 200, 30, 60);
  HDC dc = CreateCompatibleDC(NULL);
  HBITMAP direct = DIBToDisplayBitmap(d.get(), NULL);
  ASSERT_TRUE(direct);
  HGDIOBJ old = SelectObject(dc, direct);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(200, 30, 60));
  SelectObject(dc, old);
  DeleteObject(direct);

  // The display stays 8-bit from here on, so the direct case has to come first.
  UseEightBitDisplay();
  // Levels 3 and 1 of 0 to 4 turn back into 3 * 255 / 4 = 191 and 255 / 4 = 63 in whole numbers.
  HBITMAP quantized = DIBToDisplayBitmap(d.get(), NULL);
  ASSERT_TRUE(quantized);
  old = SelectObject(dc, quantized);
  // Cube levels round(200 * 4 / 255) = 3, 0 and 1: (191, 0, 63).
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(191, 0, 63));
  SelectObject(dc, old);
  DeleteObject(quantized);
  DeleteDC(dc);
}

TEST_F(DeviceTest, ClipboardRoundTrip) {
  EXPECT_EQ(PasteDIBFromClipboard(), nullptr);  // nothing there
  DIBPtr d = Pattern24(3, 2);
  HGLOBAL g = CopyDIBToGlobalMemory(d.get());
  ASSERT_TRUE(g);
  // 40 header bytes and two rows of 12 make 64; a 24-bit DIB has no colour table.
  EXPECT_EQ((int64_t)GlobalSize(g), DIBTotalSize(d.get()));
  EXPECT_EQ(memcmp(GlobalLock(g), d.get(), (size_t)DIBTotalSize(d.get())), 0);
  GlobalUnlock(g);
  // This block was never given to the clipboard, so the test still owns it.
  GlobalFree(g);

  ASSERT_EQ(CopyDIBToClipboard(d.get()), 1);
  DIBPtr back(PasteDIBFromClipboard());
  ASSERT_TRUE(back);
  EXPECT_EQ(memcmp(back.get(), d.get(), (size_t)DIBTotalSize(d.get())), 0);
  // The clipboard keeps its copy; a second paste gives another.
  DIBPtr again(PasteDIBFromClipboard());
  EXPECT_TRUE(again);
  // An open clipboard cannot be taken.
  ASSERT_TRUE(OpenClipboard(NULL));
  EXPECT_EQ(CopyDIBToClipboard(d.get()), 0);
  // The DIB copied above is still on the clipboard, so the null comes from failing to open it.
  EXPECT_EQ(PasteDIBFromClipboard(), nullptr);
  CloseClipboard();
}

// Puts size bytes, starting with the header h, on the clipboard as CF_DIB.
void PutBlock(const DIBHeader &h, size_t size) {
  // Clipboard data must be movable memory. GHND also zeroes it, so the bytes after the header are
  // black pixels.
  HGLOBAL g = GlobalAlloc(GHND, size);
  ASSERT_TRUE(g);
  // A block of 20 bytes gets only the first half of the header.
  memcpy(GlobalLock(g), &h, size < sizeof h ? size : sizeof h);
  GlobalUnlock(g);
  ASSERT_TRUE(OpenClipboard(NULL));
  EmptyClipboard();
  // Once this succeeds the system owns g, so it is not freed here.
  SetClipboardData(CF_DIB, g);
  CloseClipboard();
}

TEST_F(DeviceTest, PasteRefusesBlocksThatDoNotHoldTheirDIB) {
  DIBHeader good;
  InitDIBInfoHeader(&good, 3, 2, 24);
  const int64_t total = DIBTotalSize(&good);
  // The unedited header in a block of exactly its size must paste, or the refusals below would
  // prove nothing.
  PutBlock(good, (size_t)total);
  DIBPtr ok(PasteDIBFromClipboard());
  EXPECT_TRUE(ok);
  struct Case {
    const char *what;
    void (*edit)(DIBHeader *);
    int64_t size;
  };
  // Each case spoils one thing. The last claims 0xFFFFFFF0 colours of 4 bytes, about 16 GB; in 32
  // bits that product would wrap to -64 and seem to fit.
  const Case cases[] = {
      {"rows past the block", [](DIBHeader *) {}, total - 1},
      {"shorter than a header", [](DIBHeader *) {}, 20},
      {"header size below 40", [](DIBHeader *h) { h->biSize = 12; }, total},
      {"header size past the block", [](DIBHeader *h) { h->biSize = 1u << 30; }, total},
      {"huge picture", [](DIBHeader *h) { h->biWidth = h->biHeight = 1 << 30; }, total},
      {"top-down rows", [](DIBHeader *h) { h->biHeight = -2; }, total},
      {"zero width", [](DIBHeader *h) { h->biWidth = 0; }, total},
      {"compressed", [](DIBHeader *h) { h->biCompression = BI_RLE8; }, total},
      {"16 bits", [](DIBHeader *h) { h->biBitCount = 16; }, total},
      {"colour table past the block", [](DIBHeader *h) { h->biBitCount = 8, h->biClrUsed = 0xFFFFFFF0u; }, total + 1024},
  };
  for (const Case &c : cases) {
    DIBHeader h = good;
    c.edit(&h);
    PutBlock(h, (size_t)c.size);
    EXPECT_EQ(PasteDIBFromClipboard(), nullptr) << c.what;
  }
}

}  // namespace
