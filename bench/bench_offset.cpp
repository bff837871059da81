// Planar offset speed: the offset at distance 0.1 of a 2D non-rational cubic
// wave with 50 spans, beside SISL's offset-curve approximation s1360 on the
// same curve with the same tolerance 1e-4.  Each row also reports the
// achieved error ("max_error"): the largest gap between the distance to
// the wave and 0.1 over dense samples of the result, measured with SISL's
// evaluator.  The "matched" case asks our offset for SISL's achieved error
// as its tolerance, so that both are timed at the same accuracy.
#include <sisl.h>
#include <string.h>

#include <algorithm>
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
/* Dense samples of the wave per span, and of each result piece. */
const int kWaveSamples = 200;
const int kPieceSamples = 64;

struct Fixture {
  std::vector<double> cv, knot, full_knot;
  AF_NURB nurb;
  SISLCurve *sisl = nullptr;
  std::vector<double> wave_xy; /* dense samples, x increasing */
  double sisl_error = 0.0;     /* SISL's achieved error at kTolerance */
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
    for (int i = 0; i <= kSpans * kWaveSamples; i++) {
      double p[2];
      WavePoint((double)i / kWaveSamples, p);
      wave_xy.insert(wave_xy.end(), {p[0], p[1]});
    }
  }
  ~Fixture() { freeCurve(sisl); }

  void WavePoint(double t, double *p) const {
    int left = 0, stat = 0;
    s1221(sisl, 0, t, &left, p, &stat);
  }
  double WaveGap2(double t, const double *q) const {
    double p[2];
    WavePoint(t, p);
    return (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]);
  }
  // |distance from q to the wave - kDistance|: the nearest dense sample
  // within reach (the wave is a graph in x), refined by golden sections.
  double Error(const double *q) const {
    const int n = (int)wave_xy.size() / 2;
    const double reach = 2.0 * kDistance;
    int lo = 0, hi = n;
    while (lo < hi) {
      const int m = (lo + hi) / 2;
      if (wave_xy[2 * m] < q[0] - reach) lo = m + 1; else hi = m;
    }
    int best = lo;
    double best_d = INFINITY;
    for (int i = lo; i < n && wave_xy[2 * i] <= q[0] + reach; i++) {
      const double dx = wave_xy[2 * i] - q[0], dy = wave_xy[2 * i + 1] - q[1];
      if (dx * dx + dy * dy < best_d) {
        best_d = dx * dx + dy * dy;
        best = i;
      }
    }
    double a = (double)std::max(0, best - 1) / kWaveSamples;
    double b = (double)std::min(n - 1, best + 1) / kWaveSamples;
    const double g = 0.5 * (sqrt(5.0) - 1.0);
    double x1 = b - g * (b - a), x2 = a + g * (b - a), f1 = WaveGap2(x1, q), f2 = WaveGap2(x2, q);
    for (int k = 0; k < 60; k++) {
      if (f1 < f2) {
        b = x2, x2 = x1, f2 = f1, x1 = b - g * (b - a), f1 = WaveGap2(x1, q);
      } else {
        a = x1, x1 = x2, f1 = f2, x2 = a + g * (b - a), f2 = WaveGap2(x2, q);
      }
    }
    return fabs(sqrt(std::min(best_d, std::min(f1, f2))) - kDistance);
  }
  double ErrorOf(const AF_OFFSET_STATE &os) const {
    double worst = 0.0;
    for (int s = 0; s < os.count; s++)
      for (int i = 0; i <= kPieceSamples; i++) {
        double p[4];
        AF_EvBezier(&os.BezSeg[s], (double)i / kPieceSamples, p);
        worst = std::max(worst, Error(p));
      }
    return worst;
  }
  double ErrorOf(SISLCurve *c) const {
    double worst = 0.0;
    const double t0 = c->et[c->ik - 1], t1 = c->et[c->in];
    const int n = kPieceSamples * (c->in - c->ik + 1);
    for (int i = 0; i <= n; i++) {
      double p[2];
      int left = 0, stat = 0;
      s1221(c, 0, t0 + (t1 - t0) * i / n, &left, p, &stat);
      worst = std::max(worst, Error(p));
    }
    return worst;
  }
};

SISLCurve *SislOffset(const Fixture &f) {
  double normal[3] = {0, 0, 1};
  SISLCurve *out = nullptr;
  int stat = 0;
  s1360(f.sisl, kDistance, kTolerance, normal, 0.0, 2, &out, &stat);
  return out;
}

Fixture &Shared() {
  static Fixture f;
  static bool measured = false;
  if (!measured) {
    SISLCurve *out = SislOffset(f);
    if (out) f.sisl_error = f.ErrorOf(out);
    freeCurve(out);
    measured = true;
  }
  return f;
}

// range(0): 0 our offset at kTolerance, 1 at SISL's achieved error.
void BM_OffsetZento(benchmark::State &state) {
  Fixture &f = Shared();
  AF_OFFSET_STATE os;
  memset(&os, 0, sizeof os);
  os.distance = kDistance;
  os.tolerance = state.range(0) ? f.sisl_error : kTolerance;
  os.plane_normal[2] = 1.0;
  for (auto _ : state) {
    AF_FreeOffsetState(&os);
    AF_OffsetCurve(&f.nurb, 0, kSpans, &os);
    benchmark::DoNotOptimize(os.BezSeg);
  }
  state.counters["segments"] = os.count;
  state.counters["tolerance"] = os.tolerance;
  state.counters["max_error"] = f.ErrorOf(os);
  AF_FreeOffsetState(&os);
  state.SetItemsProcessed(state.iterations());
}

void BM_OffsetSisl(benchmark::State &state) {
  Fixture &f = Shared();
  int cvs = 0;
  for (auto _ : state) {
    SISLCurve *out = SislOffset(f);
    if (out) cvs = out->in;
    freeCurve(out);
  }
  state.counters["cvs"] = cvs;
  state.counters["tolerance"] = kTolerance;
  state.counters["max_error"] = f.sisl_error;
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_OffsetZento)->Name("offset_wave/zento")->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OffsetSisl)->Name("offset_wave/sisl")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OffsetZento)->Name("offset_wave_matched/zento")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OffsetSisl)->Name("offset_wave_matched/sisl")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
