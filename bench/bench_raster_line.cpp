// 8-bit line drawing speed: RasterLine into a 1024 x 768 frame buffer for
// random long lines (both extents 45 or more, in pixels per second) and
// random short lines through the fixed-slope table (longest extent 8 or
// less, and each table length 1 .. 44, in lines per second), beside a plain
// Bresenham loop written here that must light the same pixels.  Each of
// those sets holds 4,096 lines drawn again and again, few enough for the
// branch predictor to learn the plain loop's turns; two more sets of 65,536
// random lines (longest extent up to 8, and up to 20) show both drawers on
// lines it cannot learn.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "display/raster.h"
#include "display/viewport.h"

namespace {

const int kWidth = 1024, kHeight = 768, kLines = 4096, kManyLines = 65536;

struct Frame {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t *> rows;
  Viewport vp{};
  Frame() : pixels((size_t)kWidth * kHeight), rows(kHeight) {
    for (int y = 0; y < kHeight; y++) rows[y] = pixels.data() + (size_t)y * kWidth;
    vp.width = kWidth;
    vp.height = kHeight;
    vp.stride = kWidth;
    vp.rows = rows.data();
  }
};

// The peer: the textbook error-term loop with a branch per pixel.
void PlainBresenham(uint8_t **rows, int stride, uint8_t c, const ScreenSegment &s) {
  int dx = s.x1 - s.x0, dy = s.y1 - s.y0;
  const int sx = dx < 0 ? -1 : 1, rs = dy < 0 ? -stride : stride;
  dx = abs(dx);
  dy = abs(dy);
  uint8_t *p = rows[s.y0] + s.x0;
  const bool xMajor = dx >= dy;
  const int M = xMajor ? dx : dy, m = xMajor ? dy : dx;
  const int majorStep = xMajor ? sx : rs, minorStep = xMajor ? rs : sx;
  int e = 2 * m - M;
  for (int i = 0; i < M; i++) {
    *p = c;
    if (e >= 0) {
      p += minorStep;
      e -= 2 * M;
    }
    p += majorStep;
    e += 2 * m;
  }
  *p = c;
}

// Random segments inside the frame whose extents satisfy `fits`.
template <class Fits>
std::vector<ScreenSegment> RandomLines(unsigned seed, Fits fits, int reach, int count = kLines) {
  std::mt19937 rng(seed);
  std::vector<ScreenSegment> out;
  while ((int)out.size() < count) {
    const int x0 = (int)(rng() % kWidth), y0 = (int)(rng() % kHeight);
    const int x1 = reach ? x0 + (int)(rng() % (2 * reach + 1)) - reach : (int)(rng() % kWidth);
    const int y1 = reach ? y0 + (int)(rng() % (2 * reach + 1)) - reach : (int)(rng() % kHeight);
    if (x1 < 0 || x1 >= kWidth || y1 < 0 || y1 >= kHeight) continue;
    if (!fits(abs(x1 - x0), abs(y1 - y0))) continue;
    out.push_back(ScreenSegment{(int16_t)x0, (int16_t)y0, (int16_t)x1, (int16_t)y1});
  }
  return out;
}

int64_t PixelCount(const std::vector<ScreenSegment> &lines) {
  int64_t n = 0;
  for (const ScreenSegment &s : lines) n += std::max(abs(s.x1 - s.x0), abs(s.y1 - s.y0)) + 1;
  return n;
}

// Both drawers light the same pixels for every line of the set, or the
// benchmark stops: a faster loop that draws something else counts for
// nothing.  After each line the two frames are compared and cleared over
// the line's bounding box; a pixel lit outside it stays behind, so it
// differs in the box of a later line or in the whole frames compared at the
// end.
void CheckSamePixels(const std::vector<ScreenSegment> &lines) {
  Frame a, b;
  SetRasterTarget(&a.vp);
  const auto differ = [](const ScreenSegment &s) {
    fprintf(stderr, "RasterLine and the plain loop differ on %d,%d - %d,%d\n", s.x0, s.y0, s.x1,
            s.y1);
    exit(1);
  };
  for (const ScreenSegment &s : lines) {
    SetRasterColor(1);
    RasterLine(&s);
    PlainBresenham(b.rows.data(), kWidth, 1, s);
    const int xl = std::min(s.x0, s.x1), xh = std::max(s.x0, s.x1);
    for (int y = std::min(s.y0, s.y1); y <= std::max(s.y0, s.y1); y++) {
      if (memcmp(a.rows[y] + xl, b.rows[y] + xl, (size_t)(xh - xl + 1)) != 0) differ(s);
      memset(a.rows[y] + xl, 0, (size_t)(xh - xl + 1));
      memset(b.rows[y] + xl, 0, (size_t)(xh - xl + 1));
    }
  }
  if (!lines.empty() && a.pixels != b.pixels) differ(lines.back());
}

struct Sets {
  std::vector<ScreenSegment> longLines, shortLines, manyUpTo8, manyUpTo20;
  std::vector<std::vector<ScreenSegment>> byLength;  // longest extent exactly L
  Sets() {
    if (!InitLineRoutineTable()) exit(1);
    longLines = RandomLines(1, [](int ax, int ay) { return ax >= 45 && ay >= 45; }, 0);
    shortLines = RandomLines(2, [](int ax, int ay) { return std::max(ax, ay) <= 8; }, 8);
    manyUpTo8 = RandomLines(3, [](int ax, int ay) { return std::max(ax, ay) <= 8; }, 8, kManyLines);
    manyUpTo20 = RandomLines(
        4, [](int ax, int ay) { return std::max(ax, ay) <= 20; }, 20, kManyLines);
    byLength.resize(LINE_ROUTINE_LIMIT);
    for (int L = 1; L < LINE_ROUTINE_LIMIT; L++)
      byLength[L] = RandomLines(100 + L, [L](int ax, int ay) { return std::max(ax, ay) == L; }, L);
    CheckSamePixels(longLines);
    CheckSamePixels(shortLines);
    CheckSamePixels(manyUpTo8);
    CheckSamePixels(manyUpTo20);
    for (int L = 1; L < LINE_ROUTINE_LIMIT; L++) CheckSamePixels(byLength[L]);
  }
};

const Sets &GetSets() {
  static const Sets sets;
  return sets;
}

// Counters: items/s are pixels/s for the long lines and lines/s for the
// short ones; every case also reports the time per line.
void Count(benchmark::State &state, const std::vector<ScreenSegment> &lines, bool perPixel) {
  const int64_t per = perPixel ? PixelCount(lines) : (int64_t)lines.size();
  state.SetItemsProcessed(state.iterations() * per);
  state.counters["per_line"] =
      benchmark::Counter((double)state.iterations() * (double)lines.size(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void DrawZento(benchmark::State &state, const std::vector<ScreenSegment> *lines, bool perPixel) {
  Frame f;
  SetRasterTarget(&f.vp);
  SetRasterColor(3);
  for (auto _ : state) {
    for (const ScreenSegment &s : *lines) RasterLine(&s);
    benchmark::ClobberMemory();
  }
  Count(state, *lines, perPixel);
}

void DrawPlain(benchmark::State &state, const std::vector<ScreenSegment> *lines, bool perPixel) {
  Frame f;
  for (auto _ : state) {
    for (const ScreenSegment &s : *lines) PlainBresenham(f.rows.data(), kWidth, 3, s);
    benchmark::ClobberMemory();
  }
  Count(state, *lines, perPixel);
}

// Names are "<case>/zento" and "<case>/bresenham" so that the report ends
// with the ratio of each pair.
int RegisterAll() {
  const Sets &sets = GetSets();
  struct Case {
    std::string name;
    const std::vector<ScreenSegment> *lines;
    bool perPixel;
  };
  std::vector<Case> cases = {{"long_lines_pixels", &sets.longLines, true},
                             {"short_lines_upto8", &sets.shortLines, false},
                             {"many_lines_upto8", &sets.manyUpTo8, false},
                             {"many_lines_upto20", &sets.manyUpTo20, false}};
  for (int L = 1; L < LINE_ROUTINE_LIMIT; L++)
    cases.push_back({"table_length_" + std::to_string(L), &sets.byLength[L], false});
  for (const Case &c : cases) {
    benchmark::RegisterBenchmark((c.name + "/zento").c_str(), DrawZento, c.lines, c.perPixel);
    benchmark::RegisterBenchmark((c.name + "/bresenham").c_str(), DrawPlain, c.lines, c.perPixel);
  }
  return 0;
}

const int kRegistered = RegisterAll();

}  // namespace

ZT_BENCHMARK_MAIN()
