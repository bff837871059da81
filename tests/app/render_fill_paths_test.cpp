// Every instruction set of the quick renderer's triangle and polygon fill
// against a plain pixel-by-pixel transcription of the fill written here:
// 16.16 edges stepped per row, per-span steps from the reciprocal table,
// colour and depth stepped per pixel, the rounded depth compared and
// written.  Pixels and depths must agree bit for bit on random triangles
// and polygons, with corners on the target's border, degenerate rows,
// spans longer than one vector step, wrapping colour and depth sums and
// targets narrower than a vector.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <math.h>
#include <memory>
#include <random>
#include <vector>

#include "display/viewport.h"
#include "render/scan_fill.h"

namespace {

// A target whose frame-buffer rows are separate heap blocks of exactly
// the width (a read or write past a row's end is a sanitizer error) and
// whose depth rows are zStride apart in one block, the gap between them
// holding a pattern that must stay as it was.
struct RowTarget {
  int32_t w, h, zStride;
  std::vector<std::unique_ptr<uint8_t[]>> pix;
  std::vector<uint8_t *> rows;
  std::vector<uint16_t> depth;
  Viewport *vp;
  RowTarget(int32_t width, int32_t height, int32_t gap)
      : w(width), h(height), zStride(width + gap), depth((size_t)(width + gap) * height) {
    for (int32_t y = 0; y < h; ++y) {
      pix.emplace_back(new uint8_t[(size_t)w]);
      rows.push_back(pix.back().get());
    }
    vp = (Viewport *)calloc(1, sizeof *vp);
    vp->hidden = 1;
    vp->width = w;
    vp->height = h;
    vp->stride = w;
    vp->rows = rows.data();
    vp->zBuffer = depth.data();
    vp->zWidth = zStride;
    vp->zHeight = h;
    vp->zRowBytes = 2 * zStride;
  }
  ~RowTarget() {
    if (ScanFillTarget() == vp) SetScanFillTarget(nullptr);
    free(vp);
  }
  RowTarget(const RowTarget &) = delete;
  RowTarget &operator=(const RowTarget &) = delete;
  uint8_t &Pixel(int32_t x, int32_t y) { return rows[(size_t)y][x]; }
  uint16_t &Depth(int32_t x, int32_t y) { return depth[(size_t)y * zStride + x]; }
  void CopyFrom(const RowTarget &o) {
    for (int32_t y = 0; y < h; ++y) memcpy(rows[(size_t)y], o.rows[(size_t)y], (size_t)w);
    depth = o.depth;
  }
};

// ---- The transcription: pixel by pixel, 32-bit wrapping sums. ----

int32_t Recip(int32_t n) {
  const int32_t a = n < 0 ? -n : n;
  return a == 0 ? 0 : (int32_t)(65536.0 / a);
}

int32_t Mul(int32_t recip, int64_t delta) { return (int32_t)((recip * delta + 32768) >> 16); }

int64_t Round16(int32_t v) { return ((int64_t)v + 32768) >> 16; }

int32_t Add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }

struct Edge {
  int32_t x, dx, c, dc, z, dz;
};

Edge MakeEdge(const ScanVertex &from, const ScanVertex &to) {
  const int32_t r = Recip(to.y - from.y);
  return {from.x * 65536,
          Mul(r, (int64_t)(to.x - from.x) * 65536),
          from.colour,
          Mul(r, (int64_t)to.colour - from.colour),
          from.depth,
          Mul(r, (int64_t)to.depth - from.depth)};
}

void Step(Edge &e) {
  e.x = Add(e.x, e.dx);
  e.c = Add(e.c, e.dc);
  e.z = Add(e.z, e.dz);
}

// Pixels of spans that passed and failed the depth test, and spans
// longer than one 16-pixel vector step.
struct Tally {
  int64_t passed = 0, failed = 0, longSpans = 0;
} g_Tally;

// One row: the edge of smaller x is the left end; rows and spans that
// would leave the target draw nothing.
void Span(RowTarget &t, int32_t y, const Edge &a, const Edge &b) {
  if (y < 0 || y >= t.h) return;
  const Edge &l = a.x <= b.x ? a : b, &r = a.x <= b.x ? b : a;
  const int64_t xs = Round16(l.x), xe = Round16(r.x);
  if (xs < 0 || xe > t.w || xe <= xs) return;
  const int32_t n = (int32_t)(xe - xs), rn = Recip(n);
  const int32_t dc = Mul(rn, (int64_t)r.c - l.c), dz = Mul(rn, (int64_t)r.z - l.z);
  int32_t c = l.c, z = l.z;
  g_Tally.longSpans += n > 16;
  for (int32_t x = (int32_t)xs; x < (int32_t)xe; ++x) {
    const uint16_t z16 = (uint16_t)Round16(z);
    if (z16 <= t.Depth(x, y)) {
      t.Depth(x, y) = z16;
      t.Pixel(x, y) = (uint8_t)Round16(c);
      ++g_Tally.passed;
    } else {
      ++g_Tally.failed;
    }
    c = Add(c, dc);
    z = Add(z, dz);
  }
}

void Triangle(RowTarget &t, const ScanVertex &a, const ScanVertex &b, const ScanVertex &c) {
  const ScanVertex *top, *mid, *bot;
  if (a.y <= b.y && a.y <= c.y) {
    top = &a;
    mid = c.y < b.y ? &c : &b;
    bot = c.y < b.y ? &b : &c;
  } else if (b.y <= c.y) {
    top = &b;
    mid = c.y < a.y ? &c : &a;
    bot = c.y < a.y ? &a : &c;
  } else {
    top = &c;
    mid = b.y < a.y ? &b : &a;
    bot = b.y < a.y ? &a : &b;
  }
  Edge lng = MakeEdge(*top, *bot), upper = MakeEdge(*top, *mid), lower = MakeEdge(*mid, *bot);
  int32_t y = top->y;
  for (; y < mid->y; ++y, Step(lng), Step(upper)) Span(t, y, lng, upper);
  for (; y < bot->y; ++y, Step(lng), Step(lower)) Span(t, y, lng, lower);
}

void Polygon(RowTarget &t, const ScanVertex *v, int32_t count) {
  int32_t top = 0, maxY = v[0].y;
  for (int32_t i = 1; i < count; ++i) {
    if (v[i].y < v[top].y) top = i;
    if (v[i].y > maxY) maxY = v[i].y;
  }
  if (maxY == v[top].y) return;
  int32_t na = (top + count - 1) % count, nb = (top + 1) % count;
  Edge ea = MakeEdge(v[top], v[na]), eb = MakeEdge(v[top], v[nb]);
  int32_t y = v[top].y;
  for (int32_t pass = 0; pass < 2 * count + 2; ++pass) {
    const int32_t stop = std::min(v[na].y, v[nb].y);
    for (; y < stop; ++y, Step(ea), Step(eb)) Span(t, y, ea, eb);
    if (stop >= maxY) return;
    if (v[na].y == stop) {
      const int32_t from = na;
      na = (na + count - 1) % count;
      ea = MakeEdge(v[from], v[na]);
    }
    if (v[nb].y == stop) {
      const int32_t from = nb;
      nb = (nb + 1) % count;
      eb = MakeEdge(v[from], v[nb]);
    }
  }
}

// ---- Random cases. ----

struct Maker {
  std::mt19937 rng;
  int32_t w, h;
  explicit Maker(unsigned seed, int32_t width, int32_t height) : rng(seed), w(width), h(height) {}
  int32_t Uniform(int32_t lo, int32_t hi) { return lo + (int32_t)(rng() % (uint32_t)(hi - lo + 1)); }
  int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
  // Colours past 255 and depths up to the buffer's top, or now and then
  // any 32-bit values, whose sums wrap.
  void Shade(ScanVertex &v, bool wild) {
    v.colour = wild ? (int32_t)rng() : Uniform(0, 300 * 65536);
    v.depth = wild ? (int32_t)rng() : Uniform(0, 32767 * 65536);
  }
  ScanVertex Point(int32_t x, int32_t y, bool wild) {
    ScanVertex v;
    memset(&v, 0, sizeof v);
    v.x = Clamp(x, 0, w - 1);
    v.y = Clamp(y, 0, h - 1);
    Shade(v, wild);
    return v;
  }
  // A corner near (cx, cy), snapped to the border now and then.
  ScanVertex Near(int32_t cx, int32_t cy, int32_t reach, bool wild) {
    int32_t x = cx + Uniform(-reach, reach), y = cy + Uniform(-reach, reach);
    switch (rng() % 8) {
      case 0: x = 0; break;
      case 1: x = w - 1; break;
      case 2: y = 0; break;
      case 3: y = h - 1; break;
      default: break;
    }
    return Point(x, y, wild);
  }
  void Triangle(ScanVertex v[3]) {
    const bool wild = rng() % 6 == 0;
    const int32_t reach = std::max(w, h) >> (rng() % 5);
    const int32_t cx = Uniform(0, w - 1), cy = Uniform(0, h - 1);
    for (int k = 0; k < 3; ++k) v[k] = Near(cx, cy, reach, wild);
    switch (rng() % 10) {
      case 0: v[1].y = v[2].y = v[0].y; break;  // one row
      case 1: v[2].y = v[1].y; break;           // flat bottom or top
      case 2: v[2].x = v[1].x = v[0].x; break;  // one column
      case 3: v[2] = v[0], Shade(v[2], wild); break;
      case 4: {  // collinear: the middle corner on the long edge
        const int32_t dx = Uniform(-3, 3), dy = Uniform(1, 4), k = Uniform(1, 5);
        v[0] = Point(cx, cy, wild);
        v[1] = Point(cx + k * dx, cy + k * dy, wild);
        v[2] = Point(cx + 2 * k * dx, cy + 2 * k * dy, wild);
        break;
      }
      default: break;
    }
  }
  // A convex polygon of 3 to 8 corners, as the clipper hands them on.
  int32_t Polygon(ScanVertex *v) {
    const bool wild = rng() % 6 == 0;
    const int32_t count = Uniform(3, 8);
    const double cx = Uniform(0, w - 1), cy = Uniform(0, h - 1), r = 1 + Uniform(0, std::max(w, h) / 2);
    std::vector<double> angle((size_t)count);
    for (double &a : angle) a = (rng() % 100000) * (6.283185307179586 / 100000);
    std::sort(angle.begin(), angle.end());
    for (int32_t k = 0; k < count; ++k)
      v[k] = Point((int32_t)lround(cx + r * cos(angle[(size_t)k])), (int32_t)lround(cy + r * sin(angle[(size_t)k])),
                   wild);
    return count;
  }
  // What was drawn before: depths that the new face passes and fails.
  void Scribble(RowTarget &t) {
    for (int32_t y = 0; y < t.h; ++y)
      for (int32_t x = 0; x < t.w; ++x) t.Pixel(x, y) = (uint8_t)rng();
    for (int32_t y = 0; y < t.h; ++y)
      for (int32_t x = 0; x < t.w; ++x) t.Depth(x, y) = rng() % 4 == 0 ? 65535 : (uint16_t)(rng() % 40000);
  }
};

bool SameBuffers(RowTarget &a, RowTarget &b, const char *what, int32_t path, int32_t i) {
  for (int32_t y = 0; y < a.h; ++y)
    for (int32_t x = 0; x < a.w; ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        ADD_FAILURE() << what << " path " << path << " case " << i << ": pixel " << x << "," << y << " is "
                      << (int)a.Pixel(x, y) << ", want " << (int)b.Pixel(x, y);
        return false;
      }
  for (size_t k = 0; k < a.depth.size(); ++k)
    if (a.depth[k] != b.depth[k]) {
      ADD_FAILURE() << what << " path " << path << " case " << i << ": depth " << k % (size_t)a.zStride << ","
                    << k / (size_t)a.zStride << " is " << a.depth[k] << ", want " << b.depth[k];
      return false;
    }
  return true;
}

struct PathsGuard {
  ~PathsGuard() { SetScanFillPath(SCAN_FILL_BEST); }
};

}  // namespace

TEST(RenderScanFillPaths, EveryPathMatchesThePlainTranscription) {
  ASSERT_EQ(InitReciprocalTable(), 1);
  PathsGuard restore;
  // Widths below, at and past one 16-pixel vector step, and a depth
  // buffer wider than the frame.
  const struct {
    int32_t w, h, gap, cases;
  } sizes[] = {{7, 9, 0, 600}, {15, 20, 0, 600}, {16, 12, 3, 600}, {53, 40, 0, 600}, {100, 70, 5, 600},
               {2600, 6, 0, 120}};
  // The widest target (spans of hundreds of vector steps) needs a longer
  // table than the start-up one.
  ASSERT_EQ(ReserveReciprocalTable(2601), 1);
  int32_t tried = 0;
  g_Tally = Tally();
  for (int32_t path = 0; path < SCAN_FILL_PATHS; ++path) {
    if (!SetScanFillPath(path)) {
      printf("fill path %d: not on this processor, not tested\n", (int)path);
      continue;
    }
    ++tried;
    for (const auto &sz : sizes) {
      Maker make(1000u * (unsigned)sz.w + (unsigned)sz.h, sz.w, sz.h);
      RowTarget before(sz.w, sz.h, sz.gap), got(sz.w, sz.h, sz.gap), want(sz.w, sz.h, sz.gap);
      for (uint16_t &d : before.depth) d = 0x5A5A;  // the gaps between depth rows
      SetScanFillTarget(got.vp);
      for (int32_t i = 0; i < sz.cases; ++i) {
        make.Scribble(before);
        got.CopyFrom(before);
        want.CopyFrom(before);
        ScanVertex v[8];
        const bool polygon = i % 3 == 2;
        if (polygon) {
          const int32_t n = make.Polygon(v);
          ScanFillPolygon(v, n);
          Polygon(want, v, n);
        } else {
          make.Triangle(v);
          ScanFillTriangle(&v[0], &v[1], &v[2]);
          Triangle(want, v[0], v[1], v[2]);
        }
        ASSERT_TRUE(SameBuffers(got, want, polygon ? "polygon" : "triangle", path, i)) << sz.w << "x" << sz.h;
      }
    }
  }
  EXPECT_GE(tried, 2);  // the plain path and at least one vector path
  // Both outcomes of the depth test, and multi-step spans, met often.
  EXPECT_GT(g_Tally.passed, 100000);
  EXPECT_GT(g_Tally.failed, 100000);
  EXPECT_GT(g_Tally.longSpans, 1000);
}

// Spans of every length a fast target can hold, from empty to its whole
// width, on every path: quads whose right side leans one pixel a row,
// filled as polygons and as two triangles, over depths that half pass.
// A path that makes its per-span reciprocals other than by the table
// must agree with the table at every length.
TEST(RenderScanFillPaths, EverySpanLengthMatchesThePlainTranscription) {
  ASSERT_EQ(InitReciprocalTable(), 1);
  PathsGuard restore;
  const int32_t w = 2600, h = 64;
  ASSERT_EQ(ReserveReciprocalTable(w + 1), 1);
  RowTarget before(w, h, 0), got(w, h, 0), want(w, h, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      before.Pixel(x, y) = (uint8_t)(x + y);
      before.Depth(x, y) = (uint16_t)((x * 7919 + y * 104729) % 40000);
    }
  std::mt19937 rng(77);
  for (int32_t path = 0; path < SCAN_FILL_PATHS; ++path) {
    if (!SetScanFillPath(path)) continue;
    SetScanFillTarget(got.vp);
    for (int32_t first = 0; first + 1 < w; first += h) {
      const int32_t last = std::min(first + h - 1, w - 1);
      ScanVertex q[4];
      memset(q, 0, sizeof q);
      q[0].x = 0, q[0].y = 0;
      q[1].x = first, q[1].y = 0;
      q[2].x = last, q[2].y = last - first;
      q[3].x = 0, q[3].y = last - first;
      for (ScanVertex &v : q) {
        v.colour = (int32_t)(rng() % (256u * 65536u));
        v.depth = (int32_t)(rng() % (32767u * 65536u));
      }
      for (int32_t shape = 0; shape < 2; ++shape) {
        got.CopyFrom(before);
        want.CopyFrom(before);
        if (shape == 0) {
          ScanFillPolygon(q, 4);
          Polygon(want, q, 4);
        } else {
          ScanFillTriangle(&q[0], &q[1], &q[2]);
          ScanFillTriangle(&q[0], &q[2], &q[3]);
          Triangle(want, q[0], q[1], q[2]);
          Triangle(want, q[0], q[2], q[3]);
        }
        ASSERT_TRUE(SameBuffers(got, want, shape ? "triangles" : "polygon", path, first));
      }
    }
  }
}

// Corners past the target's sides (which the clipper never hands on):
// rows and spans that would leave the target draw nothing, as in the
// transcription, and no write lands outside a row (the rows are exact
// heap blocks).  Small faces of a few rows and larger ones, every path.
TEST(RenderScanFillPaths, CornersOutsideTheTargetDrawOnlyInside) {
  ASSERT_EQ(InitReciprocalTable(), 1);
  PathsGuard restore;
  const struct {
    int32_t reach, cases;
  } kinds[] = {{4, 3000}, {20, 600}};
  const int32_t w = 24, h = 18;
  for (int32_t path = 0; path < SCAN_FILL_PATHS; ++path) {
    if (!SetScanFillPath(path)) continue;
    for (const auto &kind : kinds) {
      Maker make(31u * (unsigned)kind.reach + (unsigned)path, w, h);
      RowTarget before(w, h, 2), got(w, h, 2), want(w, h, 2);
      for (uint16_t &d : before.depth) d = 0x5A5A;
      SetScanFillTarget(got.vp);
      for (int32_t i = 0; i < kind.cases; ++i) {
        make.Scribble(before);
        got.CopyFrom(before);
        want.CopyFrom(before);
        ScanVertex v[3];
        const int32_t cx = make.Uniform(-2, w + 1), cy = make.Uniform(-2, h + 1);
        for (ScanVertex &p : v) {
          memset(&p, 0, sizeof p);
          p.x = cx + make.Uniform(-kind.reach, kind.reach);
          p.y = cy + make.Uniform(-kind.reach, kind.reach);
          make.Shade(p, i % 6 == 0);
        }
        ScanFillTriangle(&v[0], &v[1], &v[2]);
        Triangle(want, v[0], v[1], v[2]);
        ASSERT_TRUE(SameBuffers(got, want, "triangle", path, i)) << "reach " << kind.reach;
      }
    }
  }
}
