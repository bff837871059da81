// Polyline speed: a 3D cubic of 1000 spans (a noisy helix) turned into a
// polyline within 1e-3 of the curve, beside SISL (s1613) on the same curve.
// Both write their points into an array; the point counts are reported.
#include <math.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "af/af.h"
#include "bench_curve.h"
#include "bench_util.h"

namespace {

const int kSpans = 1000;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;
const double kDeviation = 1e-3;

// Vertices on a helix of radius 5, with noise.
std::vector<double> HelixVertices() {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> noise(-0.3, 0.3);
  std::vector<double> cv;
  for (int i = 0; i < kCvCount; i++) {
    const double a = 0.25 * i;
    cv.insert(cv.end(), {5 * cos(a) + noise(rng), 5 * sin(a) + noise(rng), 0.1 * i + noise(rng)});
  }
  return cv;
}

BenchCurve &F() {
  static BenchCurve f(kOrder, HelixVertices());
  return f;
}

struct Points {
  std::vector<double> xyz, t;
  size_t count = 0;
};

int Keep(void *user, double t, const double *P) {
  Points *p = static_cast<Points *>(user);
  if (p->count * 3 + 3 > p->xyz.size()) {
    p->xyz.resize(p->xyz.size() * 2 + 3);
    p->t.resize(p->t.size() * 2 + 1);
  }
  double *q = &p->xyz[p->count * 3];
  q[0] = P[0];
  q[1] = P[1];
  q[2] = P[2];
  p->t[p->count++] = t;
  return 0;
}

// Largest distance of the curve from our chords, sampled between the
// parameters of each chord.
double Deviation(const Points &p) {
  double worst = 0.0;
  for (size_t i = 1; i < p.count; i++) {
    const double *A = &p.xyz[3 * (i - 1)], *B = &p.xyz[3 * i];
    double AB[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const double len2 = AB[0] * AB[0] + AB[1] * AB[1] + AB[2] * AB[2];
    for (int j = 1; j < 8; j++) {
      double Q[3];
      AF_EvNurbPoint(&F().nurb, 0, p.t[i - 1] + (p.t[i] - p.t[i - 1]) * j / 8, Q);
      double s = ((Q[0] - A[0]) * AB[0] + (Q[1] - A[1]) * AB[1] + (Q[2] - A[2]) * AB[2]) / len2;
      s = fmin(1.0, fmax(0.0, s));
      worst = fmax(worst, sqrt(pow(Q[0] - A[0] - s * AB[0], 2) + pow(Q[1] - A[1] - s * AB[1], 2) +
                               pow(Q[2] - A[2] - s * AB[2], 2)));
    }
  }
  return worst;
}

void Ours(benchmark::State &state) {
  Points p;
  p.xyz.resize(3 * 65536);
  p.t.resize(65536);
  for (auto _ : state) {
    p.count = 0;
    AF_TessellateNurb(&F().nurb, 0.0, 1e30, kDeviation, 1e10, 30, &p, Keep, Keep, nullptr);
    benchmark::DoNotOptimize(p.xyz[p.count]);
  }
  state.counters["points"] = (double)p.count;
  state.counters["max_dev"] = Deviation(p);
  state.SetItemsProcessed(state.iterations() * kSpans);
}

void Sisl(benchmark::State &state) {
  int count = 0;
  for (auto _ : state) {
    double *points = nullptr;
    int stat = 0;
    s1613(F().sisl, kDeviation, &points, &count, &stat);
    benchmark::DoNotOptimize(points[0]);
    free(points);
  }
  state.counters["points"] = count;
  state.SetItemsProcessed(state.iterations() * kSpans);
}

}  // namespace

BENCHMARK(Ours)->Name("Polyline1000Spans/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("Polyline1000Spans/sisl")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
