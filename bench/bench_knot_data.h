// bench_knot_data.h: the test case of the knot insertion benchmarks: a 3D
// cubic of 100 random vertices on [0, 97] with uniform integer knots, and
// 1000 distinct random values inside its spans (none on a knot), rising;
// and the two peers' runs on it: SISL's s1018 (all knots in one call) and
// OCCT's Geom_BSplineCurve::InsertKnots on a copy.
#ifndef ZT_BENCH_BENCH_KNOT_DATA_H
#define ZT_BENCH_BENCH_KNOT_DATA_H

#include <benchmark/benchmark.h>
#include <math.h>

#include <random>
#include <set>
#include <vector>

#include "bench_curve.h"

namespace knot_data {

const int kOrder = 4;
const int kCvCount = 100;
const int kSpans = kCvCount - kOrder + 1;
const int kInserted = 1000;

inline std::vector<double> RandomVertices() {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  std::vector<double> cv;
  for (int i = 0; i < kCvCount * 3; i++) cv.push_back(coord(rng));
  return cv;
}

inline std::vector<double> InsertedValues() {
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> param(0.0, kSpans);
  std::set<double> distinct;
  while ((int)distinct.size() < kInserted) {
    const double t = param(rng);
    if (t != floor(t)) distinct.insert(t);
  }
  return std::vector<double>(distinct.begin(), distinct.end());
}

/* The curve as the peers hold it, with the values to insert. */
struct KnotCase : BenchCurve {
  std::vector<double> values;
  Handle(Geom_BSplineCurve) occt;
  TColStd_Array1OfReal occt_values{1, kInserted};
  TColStd_Array1OfInteger occt_mults{1, kInserted};

  KnotCase() : BenchCurve(kOrder, RandomVertices()), values(InsertedValues()) {
    for (int i = 0; i < kInserted; i++) {
      occt_values.SetValue(i + 1, values[i]);
      occt_mults.SetValue(i + 1, 1);
    }
    occt = Occt();
  }
};

/* Reports the vertex count after insertion and counts the inserted values
 * of every iteration as items. */
inline void KnotReport(benchmark::State &state, const KnotCase &f, int count) {
  state.counters["cv_count"] = count;
  state.SetItemsProcessed(state.iterations() * (int64_t)f.values.size());
}

inline void SislInsert(benchmark::State &state, const KnotCase &f) {
  int count = 0;
  for (auto _ : state) {
    SISLCurve *added = nullptr;
    int stat = 0;
    s1018(f.sisl, const_cast<double *>(f.values.data()), (int)f.values.size(), &added, &stat);
    count = added->in;
    benchmark::DoNotOptimize(added->ecoef[count * 3 / 2]);
    freeCurve(added);
  }
  KnotReport(state, f, count);
}

inline void OcctInsert(benchmark::State &state, const KnotCase &f) {
  int count = 0;
  for (auto _ : state) {
    Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(f.occt->Copy());
    c->InsertKnots(f.occt_values, f.occt_mults, 0.0, Standard_True);
    count = c->NbPoles();
    benchmark::DoNotOptimize(c->Pole(count / 2).X());
  }
  KnotReport(state, f, count);
}

}  // namespace knot_data

#endif
