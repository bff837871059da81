// Curve evaluation speed: point and first derivative of a 3D non-rational
// cubic with 1000 spans at 10^6 parameters, in order and at random, beside
// SISL (s1221) and OCCT (GeomAdaptor_Curve::D1) on the same curve.
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <sisl.h>

#include <random>
#include <vector>

#include "af.h"
#include "bench_util.h"

namespace {

const int kSpans = 1000;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;
const int kParams = 1000000;

struct Fixture {
  std::vector<double> cv, knot, full_knot, in_order, random;
  AF_NURB nurb;
  SISLCurve *sisl = nullptr;
  Handle(Geom_BSplineCurve) occt;

  Fixture() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    for (int i = 0; i < kCvCount * 3; i++) cv.push_back(coord(rng));
    // Library convention: order+cv_count-2 knots, clamped ends.
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(0.0);
    for (int i = 0; i <= kSpans; i++) knot.push_back(i);
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(kSpans);
    AF_InitNurb(3, 0, kOrder, kCvCount, cv.data(), knot.data(), &nurb);
    full_knot.push_back(0.0);
    full_knot.insert(full_knot.end(), knot.begin(), knot.end());
    full_knot.push_back(kSpans);
    sisl = newCurve(kCvCount, kOrder, full_knot.data(), cv.data(), 1, 3, 1);

    TColgp_Array1OfPnt poles(1, kCvCount);
    for (int i = 0; i < kCvCount; i++)
      poles.SetValue(i + 1, gp_Pnt(cv[3 * i], cv[3 * i + 1], cv[3 * i + 2]));
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, i);
      mults.SetValue(i + 1, (i == 0 || i == kSpans) ? kOrder : 1);
    }
    occt = new Geom_BSplineCurve(poles, knots, mults, kOrder - 1);

    std::uniform_real_distribution<double> param(0.0, kSpans);
    for (int i = 0; i < kParams; i++) {
      in_order.push_back((double)kSpans * i / (kParams - 1));
      random.push_back(param(rng));
    }
  }
  ~Fixture() { freeCurve(sisl); }
};

Fixture &F() {
  static Fixture f;
  return f;
}

const std::vector<double> &Params(const benchmark::State &state) {
  return state.range(0) ? F().random : F().in_order;
}

void Ours(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  double P[3], D[3], sum = 0.0;
  for (auto _ : state) {
    int hint = 0;
    for (double u : t) {
      double *out[2] = {P, D};
      hint = AF_EvNurbDer(&F().nurb, hint, u, 1, 1, out);
      sum += P[0] + D[1];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

void Sisl(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  double der[6], sum = 0.0;
  for (auto _ : state) {
    int left = 0, stat = 0;
    for (double u : t) {
      s1221(F().sisl, 1, u, &left, der, &stat);
      sum += der[0] + der[4];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

void Occt(benchmark::State &state) {
  const std::vector<double> &t = Params(state);
  GeomAdaptor_Curve adaptor(F().occt);
  gp_Pnt P;
  gp_Vec V;
  double sum = 0.0;
  for (auto _ : state) {
    for (double u : t) {
      adaptor.D1(u, P, V);
      sum += P.X() + V.Y();
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)t.size());
}

}  // namespace

BENCHMARK(Ours)->Name("CubicD1_InOrder/zento")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_InOrder/sisl")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_InOrder/occt")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours)->Name("CubicD1_Random/zento")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl)->Name("CubicD1_Random/sisl")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("CubicD1_Random/occt")->Arg(1)->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
