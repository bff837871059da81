// Planar offset speed: the offset at distance 0.1, within 1e-4, of a 2D
// non-rational cubic wave with 50 spans, beside SISL's offset-curve
// approximation s1360 on the same curve with the same tolerance.
#include <sisl.h>
#include <string.h>

#include <cmath>
#include <vector>

#include "af/af.h"
#include "bench_util.h"

namespace {

const int kSpans = 50;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;
const double kDistance = 0.1;
const double kTolerance = 1e-4;

struct Fixture {
  std::vector<double> cv, knot, full_knot;
  AF_NURB nurb;
  SISLCurve *sisl = nullptr;
  Fixture() {
    // A gentle wave: its curvature radius stays above the distance, so
    // both libraries offset the whole curve.
    for (int i = 0; i < kCvCount; i++) {
      cv.push_back(i);
      cv.push_back(0.5 * sin(0.7 * i));
    }
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(0.0);
    for (int i = 0; i <= kSpans; i++) knot.push_back(i);
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(kSpans);
    AF_InitNurb(2, 0, kOrder, kCvCount, cv.data(), knot.data(), &nurb);
    full_knot.push_back(0.0);
    full_knot.insert(full_knot.end(), knot.begin(), knot.end());
    full_knot.push_back(kSpans);
    sisl = newCurve(kCvCount, kOrder, full_knot.data(), cv.data(), 1, 2, 1);
  }
  ~Fixture() { freeCurve(sisl); }
};

Fixture &Shared() {
  static Fixture f;
  return f;
}

void BM_OffsetZento(benchmark::State &state) {
  Fixture &f = Shared();
  AF_OFFSET_STATE os;
  memset(&os, 0, sizeof os);
  os.distance = kDistance;
  os.tolerance = kTolerance;
  os.plane_normal[2] = 1.0;
  int segments = 0;
  for (auto _ : state) {
    AF_OffsetCurve(&f.nurb, 0, kSpans, &os);
    segments = os.count;
    benchmark::DoNotOptimize(os.BezSeg);
    AF_FreeOffsetState(&os);
  }
  state.counters["segments"] = segments;
  state.SetItemsProcessed(state.iterations());
}

void BM_OffsetSisl(benchmark::State &state) {
  Fixture &f = Shared();
  double normal[3] = {0, 0, 1};
  int cvs = 0;
  for (auto _ : state) {
    SISLCurve *out = nullptr;
    int stat = 0;
    s1360(f.sisl, kDistance, kTolerance, normal, 0.0, 2, &out, &stat);
    if (out) {
      cvs = out->in;
      freeCurve(out);
    }
  }
  state.counters["cvs"] = cvs;
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_OffsetZento)->Name("offset_wave/zento");
BENCHMARK(BM_OffsetSisl)->Name("offset_wave/sisl");

ZT_BENCHMARK_MAIN();
