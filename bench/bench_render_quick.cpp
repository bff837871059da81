// Quick-render fill speed: ScanFillTriangle into a 1024 x 768 frame
// buffer with its 16-bit depth buffer, for triangles of at most 8, about
// 64 and about 256 pixels (triangles and pixels per second), beside a
// plain float-z Gouraud scan-line filler written here and the memset rate
// of the same 8- and 16-bit buffers (one core's fill rate).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "display/viewport.h"
#include "render/scan_fill.h"

namespace {

const int kWidth = 1024, kHeight = 768, kTriangles = 4096;

struct QuickFrame {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t *> rows;
  std::vector<uint16_t> depth;
  Viewport vp{};
  QuickFrame() : pixels((size_t)kWidth * kHeight), rows(kHeight), depth((size_t)kWidth * kHeight, 65535) {
    for (int y = 0; y < kHeight; y++) rows[y] = pixels.data() + (size_t)y * kWidth;
    vp.width = kWidth;
    vp.height = kHeight;
    vp.stride = kWidth;
    vp.rows = rows.data();
    vp.zBuffer = depth.data();
    vp.zWidth = kWidth;
    vp.zHeight = kHeight;
  }
};

struct Tri {
  ScanVertex v[3];
};

// The peer: floats throughout, one division per row edge, the z test on
// the float depth rounded per pixel.
void PlainGouraud(QuickFrame &f, const Tri &t) {
  const ScanVertex *p[3] = {&t.v[0], &t.v[1], &t.v[2]};
  std::sort(p, p + 3, [](const ScanVertex *a, const ScanVertex *b) { return a->y < b->y; });
  const float x0 = (float)p[0]->x, y0 = (float)p[0]->y, x1 = (float)p[1]->x, y1 = (float)p[1]->y,
              x2 = (float)p[2]->x, y2 = (float)p[2]->y;
  const float c0 = p[0]->colour / 65536.0f, c1 = p[1]->colour / 65536.0f, c2 = p[2]->colour / 65536.0f;
  const float z0 = p[0]->depth / 65536.0f, z1 = p[1]->depth / 65536.0f, z2 = p[2]->depth / 65536.0f;
  for (int y = p[0]->y; y < p[2]->y; ++y) {
    const float tl = (y - y0) / (y2 - y0);
    float xa = x0 + tl * (x2 - x0), ca = c0 + tl * (c2 - c0), za = z0 + tl * (z2 - z0);
    float xb, cb, zb;
    if (y < p[1]->y) {
      const float t = (y - y0) / (y1 - y0);
      xb = x0 + t * (x1 - x0), cb = c0 + t * (c1 - c0), zb = z0 + t * (z1 - z0);
    } else {
      const float t = (y - y1) / (y2 - y1);
      xb = x1 + t * (x2 - x1), cb = c1 + t * (c2 - c1), zb = z1 + t * (z2 - z1);
    }
    if (xb < xa) std::swap(xa, xb), std::swap(ca, cb), std::swap(za, zb);
    const int xs = (int)(xa + 0.5f), xe = (int)(xb + 0.5f);
    const float inv = xe > xs ? 1.0f / (xe - xs) : 0.0f, dc = (cb - ca) * inv, dz = (zb - za) * inv;
    uint8_t *row = f.rows[y];
    uint16_t *zr = f.depth.data() + (size_t)y * kWidth;
    float c = ca, z = za;
    for (int x = xs; x < xe; ++x, c += dc, z += dz) {
      const uint16_t z16 = (uint16_t)(z + 0.5f);
      if (z16 <= zr[x]) {
        zr[x] = z16;
        row[x] = (uint8_t)(c + 0.5f);
      }
    }
  }
}

// Random triangles inside the frame that fill lo .. hi pixels each, with
// their total pixel count, sorted as a mesh's neighbouring faces come.
struct TriSet {
  std::vector<Tri> tris;
  int64_t pixels = 0;
};

TriSet MakeSet(unsigned seed, int reach, int lo, int hi) {
  std::mt19937 rng(seed);
  TriSet s;
  QuickFrame f;
  SetScanFillTarget(&f.vp);
  while ((int)s.tris.size() < kTriangles) {
    Tri t;
    const int cx = reach + (int)(rng() % (kWidth - 2 * reach)), cy = reach + (int)(rng() % (kHeight - 2 * reach));
    for (ScanVertex &v : t.v) {
      memset(&v, 0, sizeof v);
      v.x = cx + (int)(rng() % (2 * reach + 1)) - reach;
      v.y = cy + (int)(rng() % (2 * reach + 1)) - reach;
      v.colour = (10 + (int)(rng() % 64)) * FIXED_ONE;
      v.depth = (int32_t)(rng() % 30000) * FIXED_ONE;
    }
    // The triangle lies within reach of (cx, cy): only that square is
    // cleared and counted.
    int n = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (int y = cy - reach; y <= cy + reach; ++y) {
        uint8_t *row = f.rows[y] + cx - reach;
        if (pass == 0) {
          std::fill(row, row + 2 * reach + 1, 0);
          std::fill_n(f.depth.data() + (size_t)y * kWidth + cx - reach, 2 * reach + 1, 65535);
        } else {
          n += (int)std::count_if(row, row + 2 * reach + 1, [](uint8_t p) { return p != 0; });
        }
      }
      if (pass == 0) ScanFillTriangle(&t.v[0], &t.v[1], &t.v[2]);
    }
    if (n < lo || n > hi) continue;
    s.tris.push_back(t);
    s.pixels += n;
  }
  SetScanFillTarget(nullptr);
  // In the order a mesh's faces come, neighbours near each other: rows of
  // 32-pixel bands, left to right.
  std::sort(s.tris.begin(), s.tris.end(), [](const Tri &a, const Tri &b) {
    const int ab = a.v[0].y / 32, bb = b.v[0].y / 32;
    return ab != bb ? ab < bb : a.v[0].x < b.v[0].x;
  });
  return s;
}

struct Sets {
  TriSet small, medium, large;
  Sets() {
    InitReciprocalTable();
    small = MakeSet(1, 3, 1, 8);
    medium = MakeSet(2, 9, 48, 80);
    large = MakeSet(3, 18, 200, 312);
  }
};

const Sets &GetSets() {
  static const Sets sets;
  return sets;
}

void Count(benchmark::State &state, const TriSet &s) {
  state.SetItemsProcessed(state.iterations() * s.pixels);
  state.counters["triangles_per_s"] =
      benchmark::Counter((double)state.iterations() * (double)s.tris.size(), benchmark::Counter::kIsRate);
}

// Every pass resets the depth buffer only when it must: the depth test
// keeps the nearest, so later passes write less; the buffer is refilled
// between passes outside the timing.
void FillZento(benchmark::State &state, const TriSet *s, int32_t path) {
  if (!SetScanFillPath(path)) {
    state.SkipWithError("this processor lacks the instruction set");
    return;
  }
  QuickFrame f;
  SetScanFillTarget(&f.vp);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(f.depth.begin(), f.depth.end(), 65535);
    state.ResumeTiming();
    for (const Tri &t : s->tris) ScanFillTriangle(&t.v[0], &t.v[1], &t.v[2]);
    benchmark::ClobberMemory();
  }
  SetScanFillTarget(nullptr);
  SetScanFillPath(SCAN_FILL_BEST);
  Count(state, *s);
}

void FillPlain(benchmark::State &state, const TriSet *s) {
  QuickFrame f;
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(f.depth.begin(), f.depth.end(), 65535);
    state.ResumeTiming();
    for (const Tri &t : s->tris) PlainGouraud(f, t);
    benchmark::ClobberMemory();
  }
  Count(state, *s);
}

// One core's fill rate: memset over the whole 8-bit buffer and a 16-bit
// fill over the whole depth buffer, in pixels per second.
void Memset8(benchmark::State &state) {
  QuickFrame f;
  int v = 0;
  for (auto _ : state) {
    memset(f.pixels.data(), ++v & 0xFF, f.pixels.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)f.pixels.size());
}

void Memset16(benchmark::State &state) {
  QuickFrame f;
  uint16_t v = 0;
  for (auto _ : state) {
    std::fill_n(f.depth.data(), f.depth.size(), ++v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)f.depth.size());
}

// With ZT_RENDER_FINGERPRINTS set, one row fills each set once on every
// instruction set the processor has and prints a 64-bit FNV-1a hash of
// the pixels and depths, to be compared before and after a change.
uint64_t BufferHash(const QuickFrame &f) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t p : f.pixels) h = (h ^ p) * 1099511628211ull;
  for (uint16_t d : f.depth) h = ((h ^ (d & 0xFF)) * 1099511628211ull ^ (d >> 8)) * 1099511628211ull;
  return h;
}

void Fingerprints(benchmark::State &state) {
  const Sets &sets = GetSets();
  const struct {
    const char *name;
    const TriSet *set;
  } cases[] = {{"tri_upto8px", &sets.small}, {"tri_about64px", &sets.medium}, {"tri_about256px", &sets.large}};
  for (const auto &c : cases) {
    int64_t rows = 0;
    for (const Tri &t : c.set->tris)
      rows += std::max({t.v[0].y, t.v[1].y, t.v[2].y}) - std::min({t.v[0].y, t.v[1].y, t.v[2].y});
    const double n = (double)c.set->tris.size();
    printf("set %-16s %.0f triangles, %.2f rows and %.1f pixels a triangle, %.2f pixels a row\n", c.name, n,
           rows / n, c.set->pixels / n, (double)c.set->pixels / (double)rows);
  }
  for (auto _ : state)
    for (int32_t path = 0; path < SCAN_FILL_PATHS; ++path) {
      if (!SetScanFillPath(path)) continue;
      for (const auto &c : cases) {
        QuickFrame f;
        SetScanFillTarget(&f.vp);
        for (const Tri &t : c.set->tris) ScanFillTriangle(&t.v[0], &t.v[1], &t.v[2]);
        SetScanFillTarget(nullptr);
        printf("fingerprint %-16s path %d  %016llx\n", c.name, (int)path, (unsigned long long)BufferHash(f));
      }
    }
  SetScanFillPath(SCAN_FILL_BEST);
}

int RegisterAll() {
  if (getenv("ZT_RENDER_FINGERPRINTS")) {
    benchmark::RegisterBenchmark("pictures/fingerprints", Fingerprints)->Iterations(1);
    return 0;
  }
  const Sets &sets = GetSets();
  const struct {
    const char *name;
    const TriSet *set;
  } cases[] = {{"tri_upto8px", &sets.small}, {"tri_about64px", &sets.medium}, {"tri_about256px", &sets.large}};
  for (const auto &c : cases) {
    const std::string n = c.name;
    benchmark::RegisterBenchmark((n + "/zento").c_str(), FillZento, c.set, (int32_t)SCAN_FILL_BEST);
    // The narrower instruction sets, for processors without the widest.
    benchmark::RegisterBenchmark((n + "/zento_sse2").c_str(), FillZento, c.set, (int32_t)SCAN_FILL_SSE2);
    benchmark::RegisterBenchmark((n + "/zento_avx2").c_str(), FillZento, c.set, (int32_t)SCAN_FILL_AVX2);
    benchmark::RegisterBenchmark((n + "/plain_float").c_str(), FillPlain, c.set);
    benchmark::RegisterBenchmark((n + "/memset8").c_str(), Memset8);
    benchmark::RegisterBenchmark((n + "/memset16").c_str(), Memset16);
  }
  return 0;
}

const int kRegistered = RegisterAll();

}  // namespace

ZT_BENCHMARK_MAIN()
