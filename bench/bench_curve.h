// bench_curve.h: the test curve of the curve benchmarks: a clamped 3D curve
// with uniform integer knots built from given vertices, held both as our
// record and as a SISL curve (whose knot vector keeps the two outer knots
// this library's convention drops).
#ifndef ZT_BENCH_BENCH_CURVE_H
#define ZT_BENCH_BENCH_CURVE_H

#include <sisl.h>

#include <vector>

#include "af.h"

struct BenchCurve {
  std::vector<double> cv, knot, full_knot;
  AF_NURB nurb;
  SISLCurve *sisl = nullptr;

  // cv holds the vertices, 3 doubles each; the domain is [0, spans].
  BenchCurve(int order, std::vector<double> vertices) : cv(std::move(vertices)) {
    const int cv_count = (int)cv.size() / 3, spans = cv_count - order + 1;
    for (int i = 0; i < order - 2; i++) knot.push_back(0.0);
    for (int i = 0; i <= spans; i++) knot.push_back(i);
    for (int i = 0; i < order - 2; i++) knot.push_back(spans);
    AF_InitNurb(3, 0, order, cv_count, cv.data(), knot.data(), &nurb);
    full_knot.push_back(0.0);
    full_knot.insert(full_knot.end(), knot.begin(), knot.end());
    full_knot.push_back(spans);
    sisl = newCurve(cv_count, order, full_knot.data(), cv.data(), 1, 3, 1);
  }
  BenchCurve(const BenchCurve &) = delete;
  BenchCurve &operator=(const BenchCurve &) = delete;
  ~BenchCurve() { freeCurve(sisl); }
};

#endif
