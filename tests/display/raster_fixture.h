// raster_fixture.h: an 8-bit frame buffer for the rasteriser tests, with a
// guard border that no writer may touch, and the pixel rule computed on its
// own (not through the rasteriser's walks) for comparisons.
#ifndef ZT_TESTS_DISPLAY_RASTER_FIXTURE_H
#define ZT_TESTS_DISPLAY_RASTER_FIXTURE_H

#include <stdint.h>
#include <stdlib.h>

#include <set>
#include <utility>
#include <vector>

#include "display/raster.h"
#include "display/viewport.h"

constexpr uint8_t kGuardByte = 0xA5;
constexpr uint8_t kInk = 7;

// width x height pixels selected as the raster target, rows `stride` bytes
// apart, inside a block that has `guard` spare bytes and rows around it.
// Bottom-up, row 0 is the last row in memory and the target's stride is
// negative (the same block, rows listed the other way round).
class FrameBuffer {
 public:
  FrameBuffer(int32_t width, int32_t height, int32_t guard = 16, bool bottomUp = false)
      : width_(width), height_(height), guard_(guard) {
    stride_ = (width + 3) / 4 * 4;
    // Guard rows above and below, guard bytes before the first pixel and
    // after the last.
    block_.assign((size_t)(height + 2 * guard) * stride_ + 2 * guard, kGuardByte);
    rows_.resize(height);
    for (int32_t y = 0; y < height; y++) {
      rows_[y] = Origin() + (size_t)(bottomUp ? height - 1 - y : y) * stride_;
      for (int32_t x = 0; x < stride_; x++) rows_[y][x] = 0;
    }
    vp_.width = width;
    vp_.height = height;
    vp_.stride = bottomUp ? -stride_ : stride_;
    vp_.rows = rows_.data();
    vp_.projection = 1;
    vp_.clipRect[0] = vp_.clipRect[1] = 0;
    vp_.clipRect[2] = width - 1;
    vp_.clipRect[3] = height - 1;
    Select();
  }
  void Select() {
    SetRasterTarget(&vp_);
    SetRasterColor(kInk);
  }
  uint8_t &At(int32_t x, int32_t y) { return rows_[y][x]; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t stride() const { return stride_; }
  uint8_t *Origin() { return block_.data() + (size_t)guard_ * stride_ + guard_; }
  // Every pixel that is not 0, as (x, y) pairs.
  std::set<std::pair<int, int>> Lit() const {
    std::set<std::pair<int, int>> s;
    for (int32_t y = 0; y < height_; y++)
      for (int32_t x = 0; x < width_; x++)
        if (rows_[y][x] != 0) s.insert({x, y});
    return s;
  }
  void Clear() {
    for (int32_t y = 0; y < height_; y++)
      for (int32_t x = 0; x < width_; x++) rows_[y][x] = 0;
  }
  // True when no byte outside the pixels (guard and row padding) changed.
  bool GuardIntact() const {
    const uint8_t *origin = block_.data() + (size_t)guard_ * stride_ + guard_;
    for (size_t i = 0; i < block_.size(); i++) {
      const ptrdiff_t off = (ptrdiff_t)i - (origin - block_.data());
      const bool inPicture = off >= 0 && off < (ptrdiff_t)height_ * stride_;
      if (inPicture) {
        if (off % stride_ >= width_ && block_[i] != 0) return false;  // row padding
      } else if (block_[i] != kGuardByte) {
        return false;
      }
    }
    return true;
  }

 private:
  int32_t width_, height_, guard_, stride_;
  std::vector<uint8_t> block_;
  std::vector<uint8_t *> rows_;
  Viewport vp_{};
};

// The pixels of the rule for the segment, in walk order: step i advances
// the major axis i times and the minor one floor((2*i*minor + major) /
// (2*major)) times.
inline std::vector<std::pair<int, int>> RulePixels(int x0, int y0, int x1, int y1) {
  const int dx = x1 - x0, dy = y1 - y0;
  const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
  const int adx = abs(dx), ady = abs(dy);
  const int M = adx > ady ? adx : ady, m = adx > ady ? ady : adx;
  std::vector<std::pair<int, int>> px;
  for (int i = 0; i <= M; i++) {
    const int minor = M == 0 ? 0 : (int)(((int64_t)2 * i * m + M) / (2 * (int64_t)M));
    if (adx >= ady)
      px.push_back({x0 + sx * i, y0 + sy * minor});
    else
      px.push_back({x0 + sx * minor, y0 + sy * i});
  }
  return px;
}

inline ScreenSegment Seg(int x0, int y0, int x1, int y1) {
  return ScreenSegment{(int16_t)x0, (int16_t)y0, (int16_t)x1, (int16_t)y1};
}

#endif
