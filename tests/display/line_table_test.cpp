// Tests of the 45 x 45 fixed-slope line routines and their table: the
// listed pixel patterns, addresses in all four directions, ignored
// arguments, the table's shape, and the exhaustive comparison with the
// general line loop.
#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "display/raster.h"
#include "raster_fixture.h"

namespace {

using Offsets = std::set<std::pair<int, int>>;

class LineTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LineRoutineTable) {
      ASSERT_EQ(InitLineRoutineTable(), 1);
    }
  }
};

// The offsets (x, y) from the start that routine (r, c) writes, in units of
// x step and row stride, drawn with x step +1 and row stride +W.
Offsets DrawEntry(int r, int c, int32_t colour = kInk) {
  FrameBuffer fb(50, 50);
  LineRoutineTable[r][c](&fb.At(2, 2), colour, 1, fb.stride());
  Offsets out;
  for (const auto &p : fb.Lit()) out.insert({p.first - 2, p.second - 2});
  EXPECT_TRUE(fb.GuardIntact());
  return out;
}

Offsets Listed(std::initializer_list<std::pair<int, int>> px) { return Offsets(px); }

// Pixel i given by a rule on i, for the longer rows of the list.
template <class F>
Offsets Generated(int n, F pixel) {
  Offsets out;
  for (int i = 0; i <= n; i++) out.insert(pixel(i));
  return out;
}

TEST_F(LineTableTest, ListedEntriesDrawTheirPixels) {
  struct Case {
    int r, c;
    Offsets want;
  };
  const Case cases[] = {
      {0, 0, Listed({{0, 0}})},
      {0, 1, Listed({{0, 0}, {1, 0}})},
      {1, 0, Listed({{0, 0}, {0, 1}})},
      {1, 1, Listed({{0, 0}, {1, 1}})},
      {1, 2, Listed({{0, 0}, {1, 1}, {2, 1}})},
      {2, 1, Listed({{0, 0}, {1, 1}, {1, 2}})},
      {1, 3, Listed({{0, 0}, {1, 0}, {2, 1}, {3, 1}})},
      {2, 4, Listed({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}})},
      {4, 2, Listed({{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}})},
      {3, 5, Listed({{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}})},
      {5, 3, Listed({{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}})},
      {38, 19, Generated(38, [](int i) { return std::make_pair((i + 1) / 2, i); })},
      // x grows at steps 2, 5, 8, ..., 38: x = floor((i + 1) / 3).
      {39, 13, Generated(39, [](int i) { return std::make_pair((i + 1) / 3, i); })},
      {1, 44, Generated(44, [](int i) { return std::make_pair(i, i >= 22 ? 1 : 0); })},
      {0, 44, Generated(44, [](int i) { return std::make_pair(i, 0); })},
      {44, 0, Generated(44, [](int i) { return std::make_pair(0, i); })},
      {44, 44, Generated(44, [](int i) { return std::make_pair(i, i); })},
      {44, 43, Generated(44, [](int i) { return std::make_pair(i <= 22 ? i : i - 1, i); })},
      {43, 44, Generated(44, [](int i) { return std::make_pair(i, i <= 22 ? i : i - 1); })},
  };
  for (const Case &c : cases) EXPECT_EQ(DrawEntry(c.r, c.c), c.want) << c.r << "," << c.c;
  // The two ends of (39, 13) as listed.
  const Offsets e = DrawEntry(39, 13);
  for (const auto &p : Listed({{0, 1}, {1, 2}, {1, 4}, {2, 5}, {12, 37}, {13, 38}, {13, 39}}))
    EXPECT_EQ(e.count(p), 1u) << p.first << "," << p.second;
}

TEST_F(LineTableTest, EntryOneTwoInAllFourDirections) {
  FrameBuffer fb(16, 16);
  const int W = fb.stride();
  uint8_t *base = fb.Origin();
  struct Dir {
    int xs, rs;
  };
  for (const Dir d : {Dir{1, W}, Dir{-1, W}, Dir{1, -W}, Dir{-1, -W}}) {
    uint8_t *start = &fb.At(8, 8);
    LineRoutineTable[1][2](start, kInk, d.xs, d.rs);
    std::set<ptrdiff_t> lit;
    for (const auto &p : fb.Lit()) lit.insert(&fb.At(p.first, p.second) - base);
    const ptrdiff_t a = start - base;
    EXPECT_EQ(lit, (std::set<ptrdiff_t>{a, a + d.xs + d.rs, a + 2 * d.xs + d.rs}))
        << d.xs << " " << d.rs;
    fb.Clear();
  }
  // The same segment from its other end puts the middle pixel on A's row.
  uint8_t *A = &fb.At(4, 4);
  LineRoutineTable[1][2](A + 2 + W, kInk, -1, -W);
  EXPECT_EQ(fb.Lit(), (std::set<std::pair<int, int>>{{6, 5}, {5, 4}, {4, 4}}));
}

TEST_F(LineTableTest, UnusedArgumentsAndColourBytesHaveNoEffect) {
  FrameBuffer fb(60, 60);
  const int W = fb.stride();
  struct Probe {
    int r, c;
    int xs0, rs0, xs1, rs1;  // two argument sets that must draw alike
  };
  const Probe probes[] = {
      {0, 17, 1, W, 1, -123457},    // horizontal: row stride unused
      {17, 0, 1, W, 98765, W},      // vertical: x step unused
      {0, 0, 1, W, -4242, 77777},   // single pixel: both unused
  };
  for (const Probe &p : probes) {
    LineRoutineTable[p.r][p.c](&fb.At(20, 20), kInk, p.xs0, p.rs0);
    const auto first = fb.Lit();
    fb.Clear();
    LineRoutineTable[p.r][p.c](&fb.At(20, 20), kInk, p.xs1, p.rs1);
    EXPECT_EQ(fb.Lit(), first) << p.r << "," << p.c;
    fb.Clear();
  }
  LineRoutineTable[3][7](&fb.At(20, 20), 0x12345600 | kInk, 1, W);
  for (const auto &p : fb.Lit()) EXPECT_EQ(fb.At(p.first, p.second), kInk);
  EXPECT_EQ(fb.Lit().size(), 8u);
  // A colour whose low byte is 0 writes 0 over earlier ink.
  LineRoutineTable[3][7](&fb.At(20, 20), 0x7F00, 1, W);
  EXPECT_TRUE(fb.Lit().empty());
}

TEST_F(LineTableTest, TableShapeAndMirrorImages) {
  std::set<LineRoutine> seen;
  for (int i = 0; i < LINE_ROUTINE_LIMIT; i++) {
    EXPECT_EQ(LineRoutineTable[i], LineRoutineEntries + LINE_ROUTINE_LIMIT * i);
    for (int j = 0; j < LINE_ROUTINE_LIMIT; j++) {
      ASSERT_NE(LineRoutineTable[i][j], nullptr);
      seen.insert(LineRoutineTable[i][j]);
    }
  }
  EXPECT_EQ(seen.size(), (size_t)LINE_ROUTINE_COUNT);
  for (int r = 0; r < LINE_ROUTINE_LIMIT; r++)
    for (int c = r + 1; c < LINE_ROUTINE_LIMIT; c++) {
      Offsets mirrored;
      for (const auto &p : DrawEntry(c, r)) mirrored.insert({p.second, p.first});
      ASSERT_EQ(DrawEntry(r, c), mirrored) << r << "," << c;
    }
}

// Every short line, from every direction, through the table (RasterLine)
// and through the general loop (RasterLineDashed with n = 1 walks it
// without the table): the same pixels and nothing else.
TEST_F(LineTableTest, TableRoutinesEqualTheGeneralLoop) {
  const int kMax = LINE_ROUTINE_LIMIT - 1;
  FrameBuffer table(2 * kMax + 3, 2 * kMax + 3), loop(2 * kMax + 3, 2 * kMax + 3);
  const int c = kMax + 1;
  for (int dy = -kMax; dy <= kMax; dy++)
    for (int dx = -kMax; dx <= kMax; dx++) {
      const ScreenSegment s = Seg(c, c, c + dx, c + dy);
      table.Select();
      RasterLine(&s);
      loop.Select();
      RasterLineDashed(&s, 1);
      const auto lit = table.Lit();
      ASSERT_EQ(lit, loop.Lit()) << dx << "," << dy;
      ASSERT_EQ(lit.size(), (size_t)std::max(abs(dx), abs(dy)) + 1);
      table.Clear();
      loop.Clear();
    }
  EXPECT_TRUE(table.GuardIntact());
}

TEST(LineTableBuild, AFailedAllocationLeavesNoTable) {
  // Whichever block fails, the other is freed (the leak checker would see
  // it otherwise) and both handles end null.
  for (int nth = 1; nth <= 2; nth++) {
    {
      MallocFailure fail(nth);
      EXPECT_EQ(InitLineRoutineTable(), 0) << nth;
      EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(LineRoutineTable, nullptr);
    EXPECT_EQ(LineRoutineEntries, nullptr);
  }
  ASSERT_EQ(InitLineRoutineTable(), 1);
  FreeLineRoutineTables();
  EXPECT_EQ(LineRoutineTable, nullptr);
  EXPECT_EQ(LineRoutineEntries, nullptr);
  ASSERT_EQ(InitLineRoutineTable(), 1);
}

}  // namespace
