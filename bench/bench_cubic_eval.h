// bench_cubic_eval.h: the case of the curve evaluation benchmarks: a 3D
// non-rational cubic with 1000 spans of random vertices (knots at the
// integers, or unevenly spaced) and 10^6 parameters in order and at random,
// with the loops that evaluate point and first derivative through the
// in-house library, SISL and OCCT.
#ifndef ZT_BENCH_BENCH_CUBIC_EVAL_H
#define ZT_BENCH_BENCH_CUBIC_EVAL_H

#include <GeomAdaptor_Curve.hxx>

#include <random>
#include <vector>

#include "af/af.h"
#include "bench_curve.h"
#include "bench_util.h"

struct CubicEvalCase : BenchCurve {
  static const int kSpans = 1000;
  static const int kOrder = 4;
  static const int kCvCount = kSpans + kOrder - 1;
  static const int kParams = 1000000;

  std::vector<double> in_order, random;
  Handle(Geom_BSplineCurve) occt;

  CubicEvalCase() : CubicEvalCase(std::mt19937_64(7), false) {}
  // uneven: breakpoints 0 .. kSpans with gaps drawn between 0.2 and 1.8 of
  // the mean, where a span search cannot take a uniform-spacing shortcut.
  CubicEvalCase(std::mt19937_64 rng, bool uneven)
      : BenchCurve(kOrder, Vertices(rng), uneven ? UnevenBreaks() : UniformBreaks(kSpans)) {
    occt = Occt();
    std::uniform_real_distribution<double> param(0.0, kSpans);
    for (int i = 0; i < kParams; i++) {
      in_order.push_back((double)kSpans * i / (kParams - 1));
      random.push_back(param(rng));
    }
  }
  // The parameters of a benchmark: argument 0 in order, 1 at random.
  const std::vector<double> &Params(const benchmark::State &state) const {
    return state.range(0) ? random : in_order;
  }

 private:
  static std::vector<double> Vertices(std::mt19937_64 &rng) {
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    std::vector<double> cv;
    for (int i = 0; i < kCvCount * 3; i++) cv.push_back(coord(rng));
    return cv;
  }
  static std::vector<double> UnevenBreaks() {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> gap(0.2, 1.8);
    std::vector<double> b = {0.0};
    for (int i = 0; i < kSpans; i++) b.push_back(b.back() + gap(rng));
    const double scale = kSpans / b.back();
    for (double &x : b) x *= scale;
    b.back() = kSpans;
    return b;
  }
};

/* Runs eval(u, P, D) over the parameters and counts them as items. */
template <typename Eval>
inline void EvalLoop(benchmark::State &state, const std::vector<double> &t, Eval eval) {
  double P[3], D[3], sum = 0.0;
  for (auto _ : state) {
    for (double u : t) {
      eval(u, P, D);
      sum += P[0] + D[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

inline void EvalInHouse(benchmark::State &state, const CubicEvalCase &c) {
  int hint = 0;
  EvalLoop(state, c.Params(state), [&](double u, double *P, double *D) {
    double *out[2] = {P, D};
    hint = AF_EvNurbDer(&c.nurb, hint, u, 1, 1, out);
  });
}

inline void EvalSisl(benchmark::State &state, const CubicEvalCase &c) {
  int left = 0, stat = 0;
  EvalLoop(state, c.Params(state), [&](double u, double *P, double *D) {
    double der[6];
    s1221(c.sisl, 1, u, &left, der, &stat);
    P[0] = der[0];
    D[1] = der[4];
  });
}

inline void EvalOcct(benchmark::State &state, const CubicEvalCase &c) {
  GeomAdaptor_Curve adaptor(c.occt);
  EvalLoop(state, c.Params(state), [&](double u, double *P, double *D) {
    gp_Pnt p;
    gp_Vec v;
    adaptor.D1(u, p, v);
    P[0] = p.X();
    D[1] = v.Y();
  });
}

#endif
