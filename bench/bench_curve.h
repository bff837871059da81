// bench_curve.h: the test curve of the curve benchmarks: a clamped 3D curve
// built from given vertices, with uniform integer knots or given simple
// breakpoints, held both as our record and as a SISL curve (whose knot
// vector keeps the two outer knots this library's convention drops), and
// its OCCT twin on demand.
#ifndef ZT_BENCH_BENCH_CURVE_H
#define ZT_BENCH_BENCH_CURVE_H

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <sisl.h>

#include <random>
#include <vector>

#include "af/af.h"

struct BenchCurve {
  std::vector<double> cv, breaks, knot, full_knot;
  AF_NURB nurb;
  SISLCurve *sisl = nullptr;

  // cv holds the vertices, 3 doubles each; the domain is [0, spans] with a
  // knot at each integer.
  BenchCurve(int order, std::vector<double> vertices)
      : BenchCurve(order, vertices, UniformBreaks((int)vertices.size() / 3 - order + 1)) {}
  // The same with the given increasing breakpoints, spans + 1 of them, as
  // the simple interior knots and the clamped ends.
  BenchCurve(int order, std::vector<double> vertices, std::vector<double> breakpoints)
      : cv(std::move(vertices)), breaks(std::move(breakpoints)) {
    const int cv_count = (int)cv.size() / 3;
    for (int i = 0; i < order - 2; i++) knot.push_back(breaks.front());
    knot.insert(knot.end(), breaks.begin(), breaks.end());
    for (int i = 0; i < order - 2; i++) knot.push_back(breaks.back());
    AF_InitNurb(3, 0, order, cv_count, cv.data(), knot.data(), &nurb);
    full_knot.push_back(breaks.front());
    full_knot.insert(full_knot.end(), knot.begin(), knot.end());
    full_knot.push_back(breaks.back());
    sisl = newCurve(cv_count, order, full_knot.data(), cv.data(), 1, 3, 1);
  }
  BenchCurve(const BenchCurve &) = delete;
  BenchCurve &operator=(const BenchCurve &) = delete;
  ~BenchCurve() { freeCurve(sisl); }

  static std::vector<double> UniformBreaks(int spans) {
    std::vector<double> b;
    for (int i = 0; i <= spans; i++) b.push_back(i);
    return b;
  }

  // The same curve as an OCCT B-spline (knots with multiplicities).
  Handle(Geom_BSplineCurve) Occt() const {
    const int order = nurb.order, cv_count = nurb.cv_count, spans = cv_count - order + 1;
    TColgp_Array1OfPnt poles(1, cv_count);
    for (int i = 0; i < cv_count; i++)
      poles.SetValue(i + 1, gp_Pnt(cv[3 * i], cv[3 * i + 1], cv[3 * i + 2]));
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int i = 0; i <= spans; i++) {
      knots.SetValue(i + 1, breaks[i]);
      mults.SetValue(i + 1, (i == 0 || i == spans) ? order : 1);
    }
    return new Geom_BSplineCurve(poles, knots, mults, order - 1);
  }
};

// A wandering space curve's count vertices: each a small random step from
// the last (seeded), so that the curve stays in a bounded region and
// doubles back.
inline std::vector<double> WanderingVertices(int count, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  std::vector<double> cv;
  double p[3] = {0, 0, 0};
  for (int i = 0; i < count; i++)
    for (int k = 0; k < 3; k++) {
      p[k] = 0.9 * p[k] + step(rng);
      cv.push_back(p[k]);
    }
  return cv;
}

#endif
