// Tests of the frame-buffer writers: the pixel rule of every one-pixel
// writer against an independent formula in all octants, the guard border,
// the dashed, thick and clipped variants, the marker and the screen
// rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "display/raster.h"
#include "display/viewport.h"
#include "display_test_util.h"
#include "raster_fixture.h"

namespace {

void EnsureLineTable() {
  if (!LineRoutineTable) {
    ASSERT_EQ(InitLineRoutineTable(), 1);
  }
}

using Pixels = std::set<std::pair<int, int>>;

Pixels AsSet(const std::vector<std::pair<int, int>> &v) { return Pixels(v.begin(), v.end()); }

class RasterTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureLineTable(); }
};

// A one-pixel writer under test and which of the rule's pixels it must
// light: all of them, or all but the end point for lines that are neither
// horizontal nor vertical.
struct OnePixelWriter {
  const char *name;
  void (*draw)(const ScreenSegment *s);
  bool dropsSlantedEnd;
};

const IntRect kEverywhere = {0, 0, 1 << 20, 1 << 20};
void DrawLine(const ScreenSegment *s) { RasterLine(s); }
void DrawDashed1(const ScreenSegment *s) { RasterLineDashed(s, 1); }
void DrawInRect(const ScreenSegment *s) { RasterLineInRect(s, &kEverywhere); }

// Every extent up to 100 in both signs of both axes from one start point:
// each line must light exactly the rule's pixels.  Expected pixels are
// checked and cleared per line; anything else a line lit stays behind and
// is found by the scan of the whole picture after each row of cases.
TEST_F(RasterTest, OnePixelWritersFollowTheRuleInEveryOctant) {
  const OnePixelWriter writers[] = {{"RasterLine", DrawLine, false},
                                    {"RasterLineDashed(1)", DrawDashed1, false},
                                    {"RasterLineInRect", DrawInRect, true}};
  const int kReach = 100;
  FrameBuffer fb(2 * kReach + 3, 2 * kReach + 3);
  const int cx = kReach + 1, cy = kReach + 1;
  for (const OnePixelWriter &w : writers) {
    for (int dy = -kReach; dy <= kReach; dy++) {
      for (int dx = -kReach; dx <= kReach; dx++) {
        const ScreenSegment s = Seg(cx, cy, cx + dx, cy + dy);
        w.draw(&s);
        std::vector<std::pair<int, int>> want = RulePixels(cx, cy, cx + dx, cy + dy);
        if (w.dropsSlantedEnd && dx != 0 && dy != 0) want.pop_back();
        for (const auto &p : want) {
          ASSERT_EQ(fb.At(p.first, p.second), kInk)
              << w.name << " (" << dx << "," << dy << ") misses " << p.first << "," << p.second;
          fb.At(p.first, p.second) = 0;
        }
      }
      ASSERT_TRUE(fb.Lit().empty()) << w.name << " lit extra pixels in row dy = " << dy;
    }
    EXPECT_TRUE(fb.GuardIntact()) << w.name;
  }
}

TEST_F(RasterTest, ZeroLengthSegments) {
  FrameBuffer fb(8, 8);
  const ScreenSegment s = Seg(3, 4, 3, 4);
  RasterLine(&s);
  EXPECT_EQ(fb.Lit(), (Pixels{{3, 4}}));
  fb.Clear();
  RasterLineDashed(&s, 5);
  EXPECT_EQ(fb.Lit(), (Pixels{{3, 4}}));
  fb.Clear();
  const IntRect all = {0, 0, 7, 7};
  RasterLineThickInRect(&s, &all);
  EXPECT_TRUE(fb.Lit().empty());
}

// Exact halves go toward the end point, so the pixels depend on which end
// starts, through the table and through the long-line loop alike.
TEST_F(RasterTest, HalvesGoTowardTheEndPoint) {
  FrameBuffer fb(100, 60);
  const ScreenSegment fwd = Seg(0, 0, 2, 1), back = Seg(2, 1, 0, 0);
  RasterLine(&fwd);
  EXPECT_EQ(fb.Lit(), (Pixels{{0, 0}, {1, 1}, {2, 1}}));
  fb.Clear();
  RasterLineDashed(&fwd, 1);
  EXPECT_EQ(fb.Lit(), (Pixels{{0, 0}, {1, 1}, {2, 1}}));
  fb.Clear();
  RasterLine(&back);
  EXPECT_EQ(fb.Lit(), (Pixels{{2, 1}, {1, 0}, {0, 0}}));
  fb.Clear();
  // The same slope at 45 times the size goes the long way.
  const ScreenSegment longFwd = Seg(0, 0, 90, 45), longBack = Seg(90, 45, 0, 0);
  RasterLine(&longFwd);
  EXPECT_EQ(fb.At(1, 1), kInk);
  EXPECT_EQ(fb.At(1, 0), 0);
  EXPECT_EQ(fb.At(89, 45), kInk);
  fb.Clear();
  RasterLine(&longBack);
  EXPECT_EQ(fb.At(89, 44), kInk);
  EXPECT_EQ(fb.At(89, 45), 0);
  EXPECT_EQ(fb.At(1, 0), kInk);
  EXPECT_EQ(fb.Lit(), AsSet(RulePixels(90, 45, 0, 0)));
}

// Long lines across the whole int16 range of a raster, both ways round:
// 2*i*minor exceeds 32 bits here, and the long-line loop must stay exact.
TEST_F(RasterTest, LongLinesMatchTheRuleAcrossTheInt16Range) {
  std::mt19937 rng(7);
  for (int tall = 0; tall < 2; tall++) {
    const int kLong = 32768, kShort = 40;
    FrameBuffer fb(tall ? kShort : kLong, tall ? kLong : kShort, 0);
    for (int k = 0; k < 12; k++) {
      const int a0 = (int)(rng() % 50), a1 = kLong - 1 - (int)(rng() % 50);
      const int b0 = (int)(rng() % kShort), b1 = (int)(rng() % kShort);
      ScreenSegment s = tall ? Seg(b0, a0, b1, a1) : Seg(a0, b0, a1, b1);
      if (k % 2) s = Seg(s.x1, s.y1, s.x0, s.y0);
      RasterLine(&s);
      ASSERT_EQ(fb.Lit(), AsSet(RulePixels(s.x0, s.y0, s.x1, s.y1))) << tall << " " << k;
      fb.Clear();
    }
  }
}

// Rows 1024, 2048 and 4096 bytes apart make the long lines that run more
// along y than x store in runs with waits between them: lengths around the
// run boundaries, vertical, diagonal and slanted, both ways, light exactly
// the rule's pixels (each checked and cleared; anything else stays lit).
TEST_F(RasterTest, SteepLongLinesMatchTheRuleOnPowerOfTwoStrides) {
  for (const int width : {1024, 2048, 4096}) {
    FrameBuffer fb(width, 70, 0);
    ASSERT_EQ(fb.stride(), width);
    for (const int len : {45, 47, 48, 49, 56, 63, 64, 65, 69}) {
      for (const int dx : {0, len, len / 3, -(len - 1)}) {
        ScreenSegment s = Seg(200, 0, 200 + dx, len);
        for (int back = 0; back < 2; back++, s = Seg(s.x1, s.y1, s.x0, s.y0)) {
          RasterLine(&s);
          for (const auto &p : RulePixels(s.x0, s.y0, s.x1, s.y1)) {
            ASSERT_EQ(fb.At(p.first, p.second), kInk)
                << width << " " << len << " " << dx << " " << back;
            fb.At(p.first, p.second) = 0;
          }
        }
      }
      ASSERT_TRUE(fb.Lit().empty()) << width << " " << len;
    }
  }
}

// Short lines store at byte offsets made for the row stride while those
// fit in 16 bits; on wider rows the table routines draw them.  On strides
// either side of that limit, rows listed top-down and bottom-up (negative
// stride), every extent up to 8 each way from the middle, the corners and
// the edges (so that lines reach the first and last rows and columns) lights
// exactly the rule's pixels.  Each line's pixels are checked and cleared and
// the square it can reach scanned at once; a pixel lit anywhere else stays
// behind for the scan of the whole picture after each start point, and the
// guard around the picture must stay untouched.  The targets alternate
// between strides, so the offsets are made again each time.
TEST_F(RasterTest, ShortLinesMatchTheRuleOnNarrowAndWideStrides) {
  struct Target {
    int width, height;
    bool bottomUp;
  };
  const Target targets[] = {{4092, 20, false}, {4096, 20, false}, {8192, 20, false},
                            {17, 17, false},   {4092, 20, true},  {30, 17, true},
                            {4092, 20, false}};
  const int E = RASTER_SHORT_EXTENT;
  for (const Target &t : targets) {
    FrameBuffer fb(t.width, t.height, 16, t.bottomUp);
    const std::string where = std::to_string(t.width) + (t.bottomUp ? " bottom-up" : "");
    const int W = t.width, H = t.height;
    const std::set<int> xs = {0, E - 1, W / 2, W - E, W - 1}, ys = {0, E - 1, H / 2, H - E, H - 1};
    for (const int x : xs)
      for (const int y : ys) {
        for (int dy = -E; dy <= E; dy++)
          for (int dx = -E; dx <= E; dx++) {
            if (x + dx < 0 || x + dx >= W || y + dy < 0 || y + dy >= H) continue;
            const ScreenSegment s = Seg(x, y, x + dx, y + dy);
            RasterLine(&s);
            for (const auto &p : RulePixels(s.x0, s.y0, s.x1, s.y1)) {
              ASSERT_EQ(fb.At(p.first, p.second), kInk)
                  << where << " from " << x << "," << y << " by " << dx << "," << dy;
              fb.At(p.first, p.second) = 0;
            }
            for (int v = std::max(0, y - E); v <= std::min(H - 1, y + E); v++)
              for (int u = std::max(0, x - E); u <= std::min(W - 1, x + E); u++)
                ASSERT_EQ(fb.At(u, v), 0) << where << " from " << x << "," << y << " by " << dx
                                          << "," << dy << ": " << u << "," << v;
          }
        ASSERT_TRUE(fb.Lit().empty()) << where << " from " << x << "," << y;
      }
    EXPECT_TRUE(fb.GuardIntact()) << where;
  }
}

TEST_F(RasterTest, DashedWritesEveryNthStep) {
  FrameBuffer fb(16, 4);
  const ScreenSegment s = Seg(0, 1, 10, 1);
  RasterLineDashed(&s, 4);
  EXPECT_EQ(fb.Lit(), (Pixels{{0, 1}, {4, 1}, {8, 1}}));
  fb.Clear();
  const ScreenSegment t = Seg(0, 1, 12, 1);
  RasterLineDashed(&t, 4);
  EXPECT_EQ(fb.Lit(), (Pixels{{0, 1}, {4, 1}, {8, 1}, {12, 1}}));
}

// The thick line, modelled pixel by pixel from the rule.
Pixels ThickModel(const ScreenSegment &s, int width, int height) {
  const int adx = abs(s.x1 - s.x0), ady = abs(s.y1 - s.y0);
  std::vector<std::pair<int, int>> px = RulePixels(s.x0, s.y0, s.x1, s.y1);
  const bool straight = adx == 0 || ady == 0 || adx == ady;
  if (!straight) px.pop_back();
  Pixels out;
  for (const auto &p : px) {
    out.insert(p);
    if (adx == 0) {
      if (s.x0 + 1 < width) out.insert({p.first + 1, p.second});
    } else if (ady == 0) {
      if (s.y0 + 1 < height) out.insert({p.first, p.second + 1});
    } else if (adx > ady && adx != ady) {
      if (p.second + 1 < height) out.insert({p.first, p.second + 1});
    } else if (p.first + 1 < width) {
      out.insert({p.first + 1, p.second});
    }
  }
  return out;
}

TEST_F(RasterTest, ThickLines) {
  FrameBuffer fb(20, 12);
  // Along the top row the second pixel would leave the target.
  const ScreenSegment top = Seg(2, 11, 9, 11);
  RasterLineThick(&top);
  EXPECT_EQ(fb.Lit(), AsSet(RulePixels(2, 11, 9, 11)));
  fb.Clear();
  const ScreenSegment s = Seg(0, 0, 10, 3);
  RasterLineThick(&s);
  const Pixels lit = fb.Lit();
  EXPECT_EQ(lit.size(), 20u);
  EXPECT_EQ(lit.count({10, 3}), 0u);
  EXPECT_EQ(lit, ThickModel(s, fb.width(), fb.height()));
  fb.Clear();
  // Random segments against the model, the right and top edges included.
  std::mt19937 rng(11);
  for (int k = 0; k < 400; k++) {
    const ScreenSegment r = Seg((int)(rng() % 20), (int)(rng() % 12), (int)(rng() % 20),
                                (int)(rng() % 12));
    RasterLineThick(&r);
    ASSERT_EQ(fb.Lit(), ThickModel(r, fb.width(), fb.height()))
        << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1;
    fb.Clear();
  }
  EXPECT_TRUE(fb.GuardIntact());
}

bool Inside(const std::pair<int, int> &p, const IntRect &r) {
  return p.first >= r.left && p.first <= r.right && p.second >= r.top && p.second <= r.bottom;
}

// An in-rectangle line is the unclipped line (less its end point unless it
// is horizontal or vertical) cut to the rectangle; the thick one the thick
// walk of the major pixels before the end point, each pixel and its
// neighbour tested on their own, unless both ends lie beyond one side.
TEST_F(RasterTest, InRectLinesAreTheLinesCutToTheRectangle) {
  FrameBuffer fb(40, 30);
  std::mt19937 rng(5);
  for (int k = 0; k < 1500; k++) {
    IntRect r;
    r.left = (int)(rng() % 39);
    r.right = r.left + (int)(rng() % (39 - r.left));
    r.top = (int)(rng() % 29);
    r.bottom = r.top + (int)(rng() % (29 - r.top));
    const int x0 = (int)(rng() % 39), y0 = (int)(rng() % 29);
    // Many straight lines, the edge cases of the clipped walk.
    const int x1 = k % 5 == 0 ? x0 : (int)(rng() % 39), y1 = k % 5 == 1 ? y0 : (int)(rng() % 29);
    const ScreenSegment s = Seg(x0, y0, x1, y1);
    std::vector<std::pair<int, int>> line = RulePixels(x0, y0, x1, y1);
    const bool straight = x0 == x1 || y0 == y1;
    Pixels want;
    for (size_t i = 0; i < line.size(); i++)
      if ((straight || i + 1 < line.size()) && Inside(line[i], r)) want.insert(line[i]);
    RasterLineInRect(&s, &r);
    ASSERT_EQ(fb.Lit(), want) << k;
    fb.Clear();

    // The thick walk is skipped when both ends lie beyond one side, even
    // if the second pixels would reach in.
    auto outcode = [&](int x, int y) {
      return (x < r.left) | (x > r.right) << 1 | (y < r.top) << 2 | (y > r.bottom) << 3;
    };
    const bool rejected = (outcode(x0, y0) & outcode(x1, y1)) != 0;
    const bool xMajor = abs(x1 - x0) >= abs(y1 - y0);
    Pixels thick;
    for (size_t i = 0; !rejected && i + 1 < line.size(); i++) {
      const std::pair<int, int> beside =
          xMajor ? std::make_pair(line[i].first, line[i].second + 1)
                 : std::make_pair(line[i].first + 1, line[i].second);
      if (Inside(line[i], r)) thick.insert(line[i]);
      if (Inside(beside, r)) thick.insert(beside);
    }
    RasterLineThickInRect(&s, &r);
    ASSERT_EQ(fb.Lit(), thick) << k << ": " << x0 << "," << y0 << " " << x1 << "," << y1 << " in " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    fb.Clear();
  }
  EXPECT_TRUE(fb.GuardIntact());
}

TEST_F(RasterTest, PointMarkerKeepsItsMargin) {
  FrameBuffer fb(12, 12);
  const int16_t nearEdge[2] = {2, 6};
  RasterPointMarker(nearEdge);
  EXPECT_TRUE(fb.Lit().empty());
  const int16_t inside[2] = {3, 6};
  RasterPointMarker(inside);
  Pixels want;
  for (int x = 1; x <= 5; x++)
    for (int y = 4; y <= 8; y++) want.insert({x, y});
  EXPECT_EQ(fb.Lit(), want);
  EXPECT_EQ(fb.At(1, 4), kInk);
  EXPECT_EQ(fb.At(3, 6), MARKER_FILL_INDEX);
  EXPECT_EQ(fb.At(4, 7), MARKER_FILL_INDEX);
  // Points near the int16 limits are refused, not wrapped into range.
  const int16_t farOut[2][2] = {{-32768, 6}, {32767, 6}};
  fb.Clear();
  for (const auto &p : farOut) RasterPointMarker(p);
  EXPECT_TRUE(fb.Lit().empty());
  EXPECT_TRUE(fb.GuardIntact());
}

TEST_F(RasterTest, SetRasterTargetResetsTheColour) {
  FrameBuffer fb(4, 4);
  SetRasterColor(9);
  fb.Select();  // selects and sets kInk
  EXPECT_EQ(g_RasterColor, kInk);
  Viewport vp{};
  vp.width = 4;
  vp.height = 4;
  SetRasterTarget(&vp);
  EXPECT_EQ(g_RasterColor, 0);
  EXPECT_EQ(g_RasterWidth, 4);
}

TEST(ScreenRect, EmptinessAndOverlap) {
  const ScreenRect empty = {5, 5, 0, 0, 0}, r = {1, 2, 8, 9, 1};
  EXPECT_EQ(ScreenRectIsEmpty(&empty), 1);
  EXPECT_EQ(ScreenRectIsEmpty(&r), 0);
  ScreenRect u;
  UnionScreenRect(&empty, &r, &u);
  EXPECT_EQ(memcmp(&u, &r, sizeof u), 0);
  UnionScreenRect(&r, &empty, &u);
  EXPECT_EQ(memcmp(&u, &r, sizeof u), 0);
  const ScreenRect s = {8, 0, 12, 3, 0};  // touches r's right edge
  EXPECT_EQ(ScreenRectsDisjoint(&r, &s), 0);
  const ScreenRect t = {9, 0, 12, 3, 0};
  EXPECT_EQ(ScreenRectsDisjoint(&r, &t), 1);
  UnionScreenRect(&r, &t, &u);
  ExpectRect(u, 1, 0, 12, 9);
  EXPECT_EQ(u.valid, 1);
}

TEST(ScreenRect, RectanglesAroundPoints) {
  const int16_t p[2] = {10, 20};
  IntRect r;
  RectAroundScreenPoint(p, 5, 4, 1, &r);
  ExpectRect(r, 10 - 2 - 1, 20 - 2 - 1, 10 + 2 + 1 + 1, 20 + 2 + 1 + 1);
  ScreenRect box = {0, 0, 0, 0, 7};
  const double q[2] = {10.9, -3.7};
  PickBoxAroundPoint(q, 2.9, &box);
  ExpectRect(box, 10 - 2 - 1, -3 - 2 - 1, 10 + 2 + 1, -3 + 2 + 1);
  EXPECT_EQ(box.valid, 7);
  const double huge[2] = {1e12, -1e12};
  PickBoxAroundPoint(huge, 1e9, &box);
  EXPECT_EQ(box.right, 32767);
  EXPECT_EQ(box.top, -32768);
}

TEST(ScreenRect, BoundsOfPointsAndLines) {
  const int16_t pts[3][2] = {{4, 9}, {-2, 3}, {7, 5}};
  IntRect r;
  BoundsOfScreenPoints(pts, 3, &r);
  ExpectRect(r, -2, 3, 7, 9);
  BoundsOfScreenPoints(pts, 0, &r);
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);
  const ScreenSegment segs[2] = {Seg(5, 5, 1, 8), Seg(3, -4, 9, 2)};
  ScreenRect b;
  BoundsOfScreenLines(segs, 2, &b);
  ExpectRect(b, 1, -4, 9, 8);
  EXPECT_EQ(b.valid, 1);
  BoundsOfScreenLines(segs, 0, &b);
  EXPECT_EQ(b.left | b.top | b.right | b.bottom, 0);
  EXPECT_EQ(b.valid, 1);
}

}  // namespace
