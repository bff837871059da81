// bench_bicubic_srf.h: the case of the surface evaluation benchmarks: a 3D
// non-rational bicubic with 20 x 20 spans of random vertices, as SISL and
// OCCT hold it, with a 1000 x 1000 grid and 10^6 random parameter pairs,
// and the loops that evaluate point and both first partials through the
// peers.  Each benchmark builds its own surface from cv and knot.
#ifndef ZT_BENCH_BENCH_BICUBIC_SRF_H
#define ZT_BENCH_BENCH_BICUBIC_SRF_H

#include <GeomAdaptor_Surface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <benchmark/benchmark.h>
#include <sisl.h>

#include <random>
#include <vector>

struct BicubicSrfCase {
  static const int kSpans = 20;
  static const int kOrder = 4;
  static const int kCvCount = kSpans + kOrder - 1;
  static const int kGrid = 1000;

  // cv: kCvCount x kCvCount points, u outer; knot: the knots of either
  // direction without the two end ones.
  std::vector<double> cv, knot, full_knot, sisl_cv, grid_u, grid_v, random_u, random_v;
  SISLSurf *sisl = nullptr;
  Handle(Geom_BSplineSurface) occt;

  BicubicSrfCase() {
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> coord(-10.0, 10.0);
    for (int i = 0; i < kCvCount * kCvCount * 3; i++) cv.push_back(coord(rng));
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(0.0);
    for (int i = 0; i <= kSpans; i++) knot.push_back(i);
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(kSpans);

    full_knot.push_back(0.0);
    full_knot.insert(full_knot.end(), knot.begin(), knot.end());
    full_knot.push_back(kSpans);
    // SISL runs the first parameter fastest.
    for (int j = 0; j < kCvCount; j++)
      for (int i = 0; i < kCvCount; i++)
        for (int d = 0; d < 3; d++) sisl_cv.push_back(cv[(i * kCvCount + j) * 3 + d]);
    sisl = newSurf(kCvCount, kCvCount, kOrder, kOrder, full_knot.data(), full_knot.data(),
                   sisl_cv.data(), 1, 3, 1);

    TColgp_Array2OfPnt poles(1, kCvCount, 1, kCvCount);
    for (int i = 0; i < kCvCount; i++)
      for (int j = 0; j < kCvCount; j++) {
        const double *c = &cv[(i * kCvCount + j) * 3];
        poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
      }
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, i);
      mults.SetValue(i + 1, (i == 0 || i == kSpans) ? kOrder : 1);
    }
    occt = new Geom_BSplineSurface(poles, knots, knots, mults, mults, kOrder - 1, kOrder - 1);

    std::uniform_real_distribution<double> param(0.0, kSpans);
    for (int i = 0; i < kGrid; i++) grid_u.push_back((double)kSpans * i / (kGrid - 1));
    grid_v = grid_u;
    for (int i = 0; i < kGrid * kGrid; i++) {
      random_u.push_back(param(rng));
      random_v.push_back(param(rng));
    }
  }
  ~BicubicSrfCase() { freeSurf(sisl); }
  BicubicSrfCase(const BicubicSrfCase &) = delete;
  BicubicSrfCase &operator=(const BicubicSrfCase &) = delete;

  // Calls eval(u, v) over the grid (u outer, v inner) for argument 0, or
  // over the random pairs for argument 1.
  template <typename EVAL>
  void Sweep(const benchmark::State &state, EVAL eval) const {
    if (state.range(0) == 0) {
      for (double u : grid_u)
        for (double v : grid_v) eval(u, v);
    } else {
      for (size_t k = 0; k < random_u.size(); k++) eval(random_u[k], random_v[k]);
    }
  }
};

/* Counts the parameter pairs of every iteration as items. */
inline void SrfCountItems(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations() * (int64_t)BicubicSrfCase::kGrid *
                          BicubicSrfCase::kGrid);
}

/* Runs eval(u, v, P, Su, Sv) over the case's parameters, calling start()
 * before each sweep (to reset span hints), and counts them as items. */
template <typename START, typename EVAL>
inline void SrfEvalLoop(benchmark::State &state, const BicubicSrfCase &c, START start,
                        EVAL eval) {
  double P[3], Su[3], Sv[3], sum = 0.0;
  for (auto _ : state) {
    start();
    c.Sweep(state, [&](double u, double v) {
      eval(u, v, P, Su, Sv);
      sum += P[0] + Su[1] + Sv[2];
    });
  }
  benchmark::DoNotOptimize(sum);
  SrfCountItems(state);
}

/* SISL's s1421, its span hints kept through one sweep. */
inline void SrfEvalSisl(benchmark::State &state, const BicubicSrfCase &c) {
  double der[9], normal[3], sum = 0.0;
  for (auto _ : state) {
    int left1 = 0, left2 = 0, stat = 0;
    c.Sweep(state, [&](double u, double v) {
      double uv[2] = {u, v};
      s1421(c.sisl, 1, uv, &left1, &left2, der, normal, &stat);
      sum += der[0] + der[4] + der[8];
    });
  }
  benchmark::DoNotOptimize(sum);
  SrfCountItems(state);
}

/* OCCT's D1 through any evaluator with D1(u, v, P, Du, Dv). */
template <typename Surface>
inline void SrfEvalOcct(benchmark::State &state, const BicubicSrfCase &c,
                        const Surface &surface) {
  gp_Pnt P;
  gp_Vec Du, Dv;
  double sum = 0.0;
  for (auto _ : state) {
    c.Sweep(state, [&](double u, double v) {
      surface.D1(u, v, P, Du, Dv);
      sum += P.X() + Du.Y() + Dv.Z();
    });
  }
  benchmark::DoNotOptimize(sum);
  SrfCountItems(state);
}

/* Through GeomAdaptor_Surface, which caches one span. */
inline void SrfEvalOcctAdaptor(benchmark::State &state, const BicubicSrfCase &c) {
  SrfEvalOcct(state, c, GeomAdaptor_Surface(c.occt));
}

/* Through Geom_BSplineSurface itself. */
inline void SrfEvalOcctBSpline(benchmark::State &state, const BicubicSrfCase &c) {
  SrfEvalOcct(state, c, *c.occt);
}

#endif
