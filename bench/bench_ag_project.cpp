// Point projection speed: the nearest point of a wandering 3D cubic with
// 200 spans to 1000 random points near it, through the kernel's global
// search (ag_pt_crv_param without a start value), beside OCCT
// (GeomAPI_ProjectPointOnCurve) and SISL (s1957).  Before timing, a
// reference answer per query (dense sampling refined by Newton steps) is
// computed, and each engine's answers are counted where they lie farther
// than the reference.
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <stdio.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "bench_ag_curve.h"
#include "bench_util.h"

namespace {

const int kSpans = 200;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;
const int kPoints = 1000;



double Dist2(AG_SPLINE *bs, double t, const double *P) {
  double X[3];
  ag_eval1_0(t, bs, X);
  return ag_v_dist2(X, P, 3);
}

// Dense samples (20 per span), then Newton on (c - P) . c' from the best
// few, kept inside the domain.
double Reference(AG_SPLINE *bs, const double *P) {
  const int n = 20 * kSpans;
  std::vector<std::pair<double, double>> s;
  for (int i = 0; i <= n; i++) {
    const double t = (double)kSpans * i / n;
    s.push_back({Dist2(bs, t, P), t});
  }
  std::partial_sort(s.begin(), s.begin() + 8, s.end());
  double best = s[0].first;
  for (int k = 0; k < 8; k++) {
    double t = s[k].second;
    for (int it = 0; it < 30; it++) {
      double X[3], D1[3], D2[3], R[3];
      ag_eval1_2(t, bs, X, D1, D2);
      ag_v_sub(X, P, R, 3);
      const double f = ag_v_dot(R, D1, 3), g = ag_v_dot(D1, D1, 3) + ag_v_dot(R, D2, 3);
      if (g <= 0) break;
      t = ag_clamp(t - f / g, 0.0, (double)kSpans);
    }
    best = fmin(best, Dist2(bs, t, P));
  }
  return best;
}

struct Fixture {
  BenchCurve curve{kOrder, WanderingVertices(kCvCount, 15)};
  AG_SPLINE *bs = nullptr;
  Handle(Geom_BSplineCurve) occt;
  std::vector<double> points, ref;

  Fixture() {
    ag_init();
    bs = KernelSpline(curve);
    occt = curve.Occt();
    std::mt19937_64 rng(16);
    std::uniform_real_distribution<double> near(-0.5, 0.5), t(0.0, (double)kSpans);
    for (int i = 0; i < kPoints; i++) {
      double X[3];
      ag_eval1_0(t(rng), bs, X);
      for (int k = 0; k < 3; k++) points.push_back(X[k] + near(rng));
    }
    for (int i = 0; i < kPoints; i++) ref.push_back(Reference(bs, &points[3 * i]));
    Report();
  }

  double Ours(int i) {
    double t = 0.0;
    ag_pt_crv_param(bs, &points[3 * i], 0, &t);
    return t;
  }
  double Occt(int i) {
    const double *p = &points[3 * i];
    GeomAPI_ProjectPointOnCurve proj(gp_Pnt(p[0], p[1], p[2]), occt);
    return proj.NbPoints() > 0 ? proj.LowerDistanceParameter() : 0.0;
  }
  double Sisl(int i) {
    double t = 0.0, dist = 0.0;
    int stat = 0;
    s1957(curve.sisl, &points[3 * i], 3, 1e-15, 1e-9, &t, &dist, &stat);
    return t;
  }

  // Answers farther than the reference (beyond 1e-9 relative).
  void Report() {
    int ours = 0, occt_far = 0, sisl = 0;
    for (int i = 0; i < kPoints; i++) {
      const double bound = ref[i] * (1 + 1e-9) + 1e-18;
      if (Dist2(bs, Ours(i), &points[3 * i]) > bound) ours++;
      if (Dist2(bs, Occt(i), &points[3 * i]) > bound) occt_far++;
      if (Dist2(bs, Sisl(i), &points[3 * i]) > bound) sisl++;
    }
    printf("answers farther than the reference, of %d: zento %d, occt %d, sisl %d\n", kPoints,
           ours, occt_far, sisl);
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  F();  // the fixture and its reference answers are made before timing
  double sum = 0.0;
  for (auto _ : state)
    for (int i = 0; i < kPoints; i++) sum += q(i);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kPoints);
}

void Ours(benchmark::State &state) { Loop(state, [](int i) { return F().Ours(i); }); }
void Occt(benchmark::State &state) { Loop(state, [](int i) { return F().Occt(i); }); }
void Sisl(benchmark::State &state) { Loop(state, [](int i) { return F().Sisl(i); }); }

}  // namespace

BENCHMARK(Ours)->Name("Project200Spans/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occt)->Name("Project200Spans/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("Project200Spans/sisl")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
