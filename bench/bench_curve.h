// bench_curve.h: the test curve of the curve benchmarks: a clamped 3D curve
// with uniform integer knots built from given vertices, held both as our
// record and as a SISL curve (whose knot vector keeps the two outer knots
// this library's convention drops), and its OCCT twin on demand.
#ifndef ZT_BENCH_BENCH_CURVE_H
#define ZT_BENCH_BENCH_CURVE_H

#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <sisl.h>

#include <vector>

#include "af/af.h"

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

  // The same curve as an OCCT B-spline (knots with multiplicities).
  Handle(Geom_BSplineCurve) Occt() const {
    const int order = nurb.order, cv_count = nurb.cv_count, spans = cv_count - order + 1;
    TColgp_Array1OfPnt poles(1, cv_count);
    for (int i = 0; i < cv_count; i++)
      poles.SetValue(i + 1, gp_Pnt(cv[3 * i], cv[3 * i + 1], cv[3 * i + 2]));
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int i = 0; i <= spans; i++) {
      knots.SetValue(i + 1, i);
      mults.SetValue(i + 1, (i == 0 || i == spans) ? order : 1);
    }
    return new Geom_BSplineCurve(poles, knots, mults, order - 1);
  }
};

#endif
