// Tests of the packed DIBs: layout and sizes, refused sizes, pixel reads at
// every depth, copies, fills, the flood fill and the stretches.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "af_malloc_fail.h"
#include "display/dib.h"

namespace {

// Builds small DIBs, writes raw bytes into their colour tables and rows through Table and Row, and
// checks what the library reads, copies, fills or stretches from them. A created DIB is one block
// of header, colour table and rows, so a DIBPtr releases it with a single free. Arrays from
// DIBRowPointers are separate blocks that point into a DIB, and the tests free them by hand. Many
// checks rely on a new DIB being all zero: refused calls must leave it so.
struct DIBDeleter {
  void operator()(DIBHeader *d) const { free(d); }
};
using DIBPtr = std::unique_ptr<DIBHeader, DIBDeleter>;

// The table starts biSize bytes into the block. The number of entries is not checked, so the
// caller must stay within the depth's colours.
DIBColor *Table(DIBHeader *d) { return (DIBColor *)((uint8_t *)d + d->biSize); }

// Row 0 comes first in memory, and the step includes the padding. y is not checked.
uint8_t *Row(DIBHeader *d, int y) { return DIBBits(d) + y * DIBRowBytes(d); }

TEST(DIBLayout, SizesAndDepths) {
  // Odd depths move to a supported one: 2 becomes 4, 16 becomes 24, 32 becomes 8 and -3 becomes 1.
  // Rows pad to 4 bytes: 33 one-bit pixels need 5 bytes and take 8, and five 24-bit pixels need 15
  // and take 16. The palette has 4 bytes per colour, so 16 colours take 64.
  const struct {
    int w, h, bits;
    int wantBits;
    int64_t rowBytes, palette;
  } cases[] = {{3, 2, 8, 8, 4, 1024},  {3, 2, 24, 24, 12, 0}, {3, 2, 32, 8, 4, 1024},
               {3, 2, 2, 4, 4, 64},    {33, 1, 1, 1, 8, 8},   {5, 5, 16, 24, 16, 0},
               {1, 1, -3, 1, 4, 8}};
  for (const auto &c : cases) {
    DIBPtr d(CreateDIB(c.w, c.h, c.bits));
    ASSERT_TRUE(d) << c.bits;
    EXPECT_EQ(DIBBitCount(d.get()), c.wantBits);
    EXPECT_EQ(DIBRowBytes(d.get()), c.rowBytes) << c.w << "x" << c.bits;
    EXPECT_EQ(DIBPaletteSize(d.get()), c.palette);
    EXPECT_EQ(DIBTotalSize(d.get()), 40 + c.palette + c.rowBytes * c.h);
    EXPECT_EQ(DIBBits(d.get()), (uint8_t *)d.get() + 40 + c.palette);
    EXPECT_EQ(d->biSize, 40u);
    EXPECT_EQ(d->biPlanes, 1);
    EXPECT_EQ(d->biSizeImage, 0u);
  }
  DIBPtr d(CreateDIB(3, 2, 8));
  EXPECT_EQ(DIBTotalSize(d.get()), 40 + 1024 + 8);
  EXPECT_EQ(DIBWidth(d.get()), 3);
  EXPECT_EQ(DIBHeight(d.get()), 2);
}

TEST(DIBLayout, RefusedSizes) {
  EXPECT_EQ(CreateDIB(0, 5, 8), nullptr);
  EXPECT_EQ(CreateDIB(5, 0, 8), nullptr);
  EXPECT_EQ(CreateDIB(-4, 5, 8), nullptr);
  EXPECT_EQ(CreateDIB(5, -4, 24), nullptr);
  EXPECT_EQ(CreateDIB(100000, 100000, 24), nullptr);  // 30 GB
  EXPECT_EQ(CreateDIB(INT32_MAX, INT32_MAX, 24), nullptr);
  // A foreign header with a huge colour count cannot make the sizes wrap.
  DIBHeader h;
  // Only a header, with no rows behind it, so nothing but the size functions may be called on it.
  InitDIBInfoHeader(&h, INT32_MAX, INT32_MAX, 24);
  h.biClrUsed = 0xFFFFFFFFu;
  EXPECT_EQ(DIBPaletteSize(&h), 4 * (int64_t)0xFFFFFFFFu);
  // Three bytes for each of INT32_MAX squared pixels is about 1.4e19, beyond the int64_t limit of
  // about 9.2e18. A plain 64-bit product would turn negative and fail here; the total has to stay
  // above 4.6e18.
  EXPECT_GT(DIBTotalSize(&h), (int64_t)INT32_MAX * INT32_MAX);
}

TEST(DIBLayout, RowsAndFlips) {
  DIBPtr d(CreateDIB(5, 3, 24));
  uint8_t **rows = DIBRowPointers(d.get());
  ASSERT_NE(rows, nullptr);
  for (int y = 0; y < 3; y++) EXPECT_EQ(rows[y], DIBBits(d.get()) + 16 * y);
  free(rows);
  {
    MallocFailure fail(1);
    // When the allocation fails the caller gets null, so a result must be tested before use.
    EXPECT_EQ(DIBRowPointers(d.get()), nullptr);
  }
  int32_t y = 0;
  EXPECT_EQ(DIBFlipY(d.get(), &y), 1);
  // A row y becomes height - 1 - y, here 3 - 1 - 0 = 2.
  EXPECT_EQ(y, 2);
  IntRect r = {0, 0, 4, 1};
  // Both edges flip as row numbers, 0 to 2 and 1 to 1, and then trade places so that top stays
  // above bottom.
  DIBFlipRectY(d.get(), &r);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.bottom, 2);
  DoubleRect dr = {0, 0.5, 4, 1.5};
  // The same rule maps 0.5 to 1.5 and 1.5 to 0.5, so after the swap this rectangle lands on
  // itself. Flipping with height - y would give 1.5 and 2.5.
  DIBFlipRectYDouble(d.get(), &dr);
  EXPECT_DOUBLE_EQ(dr.top, 0.5);
  EXPECT_DOUBLE_EQ(dr.bottom, 1.5);
  EXPECT_EQ(DIBPointInside(d.get(), 4, 2), 1);
  EXPECT_EQ(DIBPointInside(d.get(), 5, 2), 0);
  EXPECT_EQ(DIBPointInside(d.get(), 0, -1), 0);
}

TEST(DIBPixels, ReadsEveryDepth) {
  uint8_t r, g, b;
  DIBPtr four(CreateDIB(3, 1, 4));
  Table(four.get())[0xA] = DIBColor{1, 2, 3, 0};
  Table(four.get())[0x5] = DIBColor{4, 5, 6, 0};
  Row(four.get(), 0)[0] = 0xA5;
  ASSERT_EQ(GetDIBPixelRGB(four.get(), Row(four.get(), 0), 0, &r, &g, &b), 1);
  EXPECT_EQ(r, 3);  // x = 0: high nibble
  EXPECT_EQ(b, 1);
  ASSERT_EQ(GetDIBPixelRGB(four.get(), Row(four.get(), 0), 1, &r, &g, &b), 1);
  EXPECT_EQ(r, 6);  // x = 1: low nibble
  // x = 3 would fall in byte 1, which exists as padding, so the refusal has to come from the width
  // and not from the row's bytes.
  EXPECT_EQ(GetDIBPixelRGB(four.get(), Row(four.get(), 0), 3, &r, &g, &b), 0);

  DIBPtr one(CreateDIB(10, 2, 1));
  Table(one.get())[1] = DIBColor{255, 255, 255, 0};
  Row(one.get(), 1)[1] = 0x40;  // x = 9: bit 6 of byte 1
  ASSERT_EQ(GetDIBPixelRGBAt(one.get(), 9, 1, &r, &g, &b), 1);
  EXPECT_EQ(g, 255);
  // Bit 7 of the same byte is clear, so x = 8 takes entry 0, which is still black.
  ASSERT_EQ(GetDIBPixelRGBAt(one.get(), 8, 1, &r, &g, &b), 1);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(GetDIBPixelRGBAt(one.get(), 0, 2, &r, &g, &b), 0);

  DIBPtr full(CreateDIB(2, 2, 24));
  SetDIBPixelRGB(full.get(), 1, 1, 10, 20, 30);
  SetDIBPixelRGB(full.get(), 2, 1, 99, 99, 99);  // outside: nothing
  ASSERT_EQ(GetDIBPixelRGBAt(full.get(), 1, 1, &r, &g, &b), 1);
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);
  // Pixel 1 starts 3 bytes into the row.
  EXPECT_EQ(Row(full.get(), 1)[3], 30);  // stored blue first
}

// An 8-bit DIB whose header claims a short colour table: indices beyond it
// must not read past the table.
TEST(DIBPixels, IndicesBeyondAShortTableReadBlack) {
  DIBPtr d(CreateDIB(4, 1, 8));
  // Set before DIBBits is called, because the rows follow the table and its size follows this
  // count: they now start at 40 + 2 * 4 = 48. The block keeps its full allocation.
  d->biClrUsed = 2;
  Table(d.get())[1] = DIBColor{9, 9, 9, 0};
  uint8_t *row = DIBBits(d.get());
  row[0] = 1;
  row[1] = 200;
  uint8_t r = 1, g = 1, b = 1;
  GetDIBPixelRGB(d.get(), row, 0, &r, &g, &b);
  EXPECT_EQ(r, 9);
  GetDIBPixelRGB(d.get(), row, 1, &r, &g, &b);
  // The variables held 9 from the read before, so a sum of 0 shows that black was really written.
  EXPECT_EQ(r + g + b, 0);
}

TEST(DIBConvert, To24BitDuplicateAndWiden) {
  DIBPtr pal(CreateDIB(3, 2, 8));
  Table(pal.get())[7] = DIBColor{1, 2, 3, 0};
  Row(pal.get(), 1)[2] = 7;
  DIBPtr full(DIBTo24Bit(pal.get()));
  ASSERT_TRUE(full);
  EXPECT_EQ(DIBBitCount(full.get()), 24);
  uint8_t r, g, b;
  GetDIBPixelRGBAt(full.get(), 2, 1, &r, &g, &b);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(b, 1);

  DIBPtr dup(DuplicateDIB(pal.get()));
  ASSERT_TRUE(dup);
  EXPECT_EQ(memcmp(DIBBits(dup.get()), DIBBits(pal.get()), (size_t)DIBImageSize(pal.get())), 0);
  EXPECT_EQ(Table(dup.get())[7].rgbRed, 0);  // the table is not copied

  // The two new columns go on the right, at x = 3 and 4, and take the given colour; the old pixels
  // keep their places.
  DIBPtr wide(WidenDIB(full.get(), 2, 50, 60, 70));
  ASSERT_TRUE(wide);
  EXPECT_EQ(DIBWidth(wide.get()), 5);
  GetDIBPixelRGBAt(wide.get(), 2, 1, &r, &g, &b);
  EXPECT_EQ(r, 3);
  GetDIBPixelRGBAt(wide.get(), 4, 0, &r, &g, &b);
  EXPECT_EQ(g, 60);
  DIBPtr black(WidenDIB(full.get(), 1, 0, 0, 0));
  ASSERT_TRUE(black);
  GetDIBPixelRGBAt(black.get(), 3, 1, &r, &g, &b);
  EXPECT_EQ(r + g + b, 0);
  // Only 24-bit sources can be widened, and a negative amount is refused.
  EXPECT_EQ(WidenDIB(pal.get(), 2, 1, 1, 1), nullptr);
  EXPECT_EQ(WidenDIB(full.get(), -1, 1, 1, 1), nullptr);
}

TEST(DIBColorTables, CopiesAndIndexTable) {
  DIBPtr d(CreateDIB(2, 2, 8));
  DIBColor colors[256], back[256];
  for (int i = 0; i < 256; i++) colors[i] = DIBColor{(uint8_t)i, (uint8_t)(255 - i), 7, 0};
  SetDIBColorTable256(d.get(), colors);
  GetDIBColorTable256(d.get(), back);
  EXPECT_EQ(memcmp(colors, back, sizeof colors), 0);
  // Replaces the colours with 16-bit palette indices, each equal to its position. Index 200 sits
  // at bytes 400 and 401, low byte first, and all 256 fill only the first 512 of the table's 1024
  // bytes.
  SetDIBPalIndexTable(d.get());
  const uint8_t *t = (const uint8_t *)Table(d.get());
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[2 * 200], 200);
  EXPECT_EQ(t[2 * 200 + 1], 0);
  EXPECT_EQ(t[1023], 0);
  DIBPtr small(CreateDIB(2, 2, 4));
  Table(small.get())[3] = DIBColor{5, 5, 5, 5};
  SetDIBPalIndexTable(small.get());  // not 256 colours: left alone
  EXPECT_EQ(Table(small.get())[3].rgbBlue, 5);
}

TEST(DIBCopy, BltRangesAndFills) {
  DIBPtr src(CreateDIB(4, 4, 24)), dst(CreateDIB(4, 4, 24));
  FillDIB(src.get(), 10, 20, 30);
  const int64_t n = DIBImageSize(dst.get());
  // A snapshot of all the bytes, padding included, so a stray write anywhere in the rows shows up.
  std::vector<uint8_t> before(DIBBits(dst.get()), DIBBits(dst.get()) + n);
  auto unchanged = [&] { return memcmp(before.data(), DIBBits(dst.get()), (size_t)n) == 0; };
  DIBBlt(dst.get(), 0, 0, 0, 3, src.get(), 0, 0);
  EXPECT_TRUE(unchanged());
  DIBBlt(dst.get(), 1, 0, 4, 1, src.get(), 0, 0);  // one past the right edge
  EXPECT_TRUE(unchanged());
  // The source would need columns 3 and 4 of a picture 4 wide. The whole copy is refused; nothing
  // is clipped.
  DIBBlt(dst.get(), 0, 0, 2, 2, src.get(), 3, 0);  // source too narrow
  EXPECT_TRUE(unchanged());
  DIBBlt(dst.get(), 0, 0, -1, 2, src.get(), 0, 0);
  EXPECT_TRUE(unchanged());
  // 1 + 3 and 2 + 2 both come to 4, so this block just touches the far edges and must still be
  // copied.
  DIBBlt(dst.get(), 1, 2, 3, 2, src.get(), 0, 0);
  uint8_t r, g, b;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      GetDIBPixelRGBAt(dst.get(), x, y, &r, &g, &b);
      EXPECT_EQ(r, (x >= 1 && y >= 2) ? 10 : 0) << x << "," << y;
    }
  DIBPtr pal(CreateDIB(4, 4, 8));
  DIBBlt(pal.get(), 0, 0, 1, 1, src.get(), 0, 0);  // not 24-bit: nothing
  EXPECT_EQ(DIBBits(pal.get())[0], 0);

  const IntRect rect = {1, 1, 3, 2};  // right and bottom exclusive
  DIBPtr f(CreateDIB(4, 4, 24));
  SetDIBColorRect(f.get(), &rect, 1, 2, 3);
  int lit = 0;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      GetDIBPixelRGBAt(f.get(), x, y, &r, &g, &b);
      lit += r == 1;
    }
  // Columns 1 and 2 of row 1.
  EXPECT_EQ(lit, 2);
  // With exclusive edges 4 is the largest right or bottom allowed. A rectangle reaching 5 is
  // dropped whole, so even (0, 0) stays black.
  const IntRect tooWide = {0, 0, 5, 2}, tooTall = {0, 0, 2, 5}, fullRect = {0, 0, 4, 4};
  DIBPtr e(CreateDIB(4, 4, 24));
  SetDIBColorRect(e.get(), &tooWide, 1, 1, 1);
  SetDIBColorRect(e.get(), &tooTall, 1, 1, 1);
  GetDIBPixelRGBAt(e.get(), 0, 0, &r, &g, &b);
  EXPECT_EQ(r, 0);
  SetDIBColorRect(e.get(), &fullRect, 1, 1, 1);
  GetDIBPixelRGBAt(e.get(), 3, 3, &r, &g, &b);
  EXPECT_EQ(r, 1);
}

TEST(DIBFlood, FillsTheFourConnectedRegion) {
  // A ring of white around the centre of a 7 x 7 black picture, with a
  // diagonal gap that a 4-connected fill must not pass.
  DIBPtr d(CreateDIB(7, 7, 24));
  // The gap is at (5, 5): it touches the inside pixel (4, 4) only at a corner, while its right and
  // lower neighbours belong to the outside.
  const char *picture[7] = {".......", ".WWWWW.", ".W...W.", ".W...W.", ".W...W.", ".WWWW..",
                            "......."};
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 7; x++)
      if (picture[y][x] == 'W') SetDIBPixelRGB(d.get(), x, y, 255, 255, 255);
  FloodFillDIB(d.get(), 3, 3, 200, 0, 0);
  uint8_t r, g, b;
  for (int y = 0; y < 7; y++)
    for (int x = 0; x < 7; x++) {
      GetDIBPixelRGBAt(d.get(), x, y, &r, &g, &b);
      const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      if (picture[y][x] == 'W')
        EXPECT_EQ(r, 255) << x << "," << y;
      else
        EXPECT_EQ(r, inside ? 200 : 0) << x << "," << y;
    }
  // The same colour again, or a point outside: nothing.
  FloodFillDIB(d.get(), 3, 3, 200, 0, 0);
  FloodFillDIB(d.get(), 7, 3, 1, 1, 1);
  FloodFillDIB(d.get(), 0, 0, 0, 0, 9);  // the outside, through the gap
  GetDIBPixelRGBAt(d.get(), 6, 5, &r, &g, &b);
  EXPECT_EQ(b, 9);
  GetDIBPixelRGBAt(d.get(), 3, 3, &r, &g, &b);
  // The middle keeps its (200, 0, 0), so the second fill did not cross the corner either.
  EXPECT_EQ(b, 0);
}

TEST(DIBStretch, NearestPixelScaling) {
  DIBPtr s(CreateDIB(2, 2, 8)), t(CreateDIB(4, 4, 8));
  uint8_t **sr = DIBRowPointers(s.get()), **tr = DIBRowPointers(t.get());
  sr[0][0] = 1, sr[0][1] = 2, sr[1][0] = 3, sr[1][1] = 4;
  // Source 0 .. 1 onto target 0 .. 3: columns 0, 1/3, 2/3, 1 round to
  // 0, 0, 1, 1.
  StretchDIB(s.get(), sr, t.get(), tr, 0, 0, 1, 1, 0, 0, 3, 3);
  const uint8_t want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(tr[y][x], want[y][x]) << x << "," << y;
  // The same rectangles with the rows upside down, so target row 0 now shows source row 1.
  InvertStretchDIB(s.get(), sr, t.get(), tr, 0, 0, 1, 1, 0, 0, 3, 3);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(tr[y][x], want[3 - y][x]) << x << "," << y;
  // A source column that rounds to the source width ends the row there.
  memset(DIBBits(t.get()), 0, (size_t)DIBImageSize(t.get()));
  StretchDIB(s.get(), sr, t.get(), tr, 0, 0, 2, 0, 0, 0, 3, 0);
  EXPECT_EQ(tr[0][0], 1);
  EXPECT_EQ(tr[0][1], 2);  // column 0.67 rounds to 1
  EXPECT_EQ(tr[0][2], 2);  // 1.33 rounds to 1
  EXPECT_EQ(tr[0][3], 0);  // 2.0 rounds to the width: the row ends
  // Target rectangles reaching outside the target skip those rows and
  // columns instead of writing past the picture.
  memset(DIBBits(t.get()), 0, (size_t)DIBImageSize(t.get()));
  // The target spans 7 steps from -2 to 5. Column 3 is 5 steps in, and 5/7 rounds to source column
  // 1; column 0 is 2 steps in, and 2/7 rounds to 0. Rows work the same way, giving 4 and 1: the
  // scale comes from the full rectangle, not from its visible part.
  StretchDIB(s.get(), sr, t.get(), tr, 0, 0, 1, 1, -2, -2, 5, 5);
  EXPECT_EQ(tr[3][3], 4);
  EXPECT_EQ(tr[0][0], 1);
  DIBPtr full(CreateDIB(2, 2, 24));
  StretchDIB(full.get(), sr, t.get(), tr, 0, 0, 1, 1, 0, 0, 3, 3);  // not 8-bit: nothing
  // Frees only the pointer arrays; the rows themselves belong to s and t.
  free(sr);
  free(tr);
}

}  // namespace
