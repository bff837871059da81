// Knot insertion speed: 1000 distinct knots into a 3D cubic of 100
// vertices, beside SISL (s1018, all knots in one call) and OCCT
// (Geom_BSplineCurve::InsertKnots) on the same curve and values.  Ours
// copies the curve into arrays with room for the result and inserts the
// values one call each, in rising order.
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>

#include <string.h>

#include <algorithm>
#include <vector>

#include "af/af.h"
#include "bench_curve.h"
#include "bench_knot_data.h"
#include "bench_util.h"

namespace {

using namespace knot_data;

struct Fixture : KnotCase {
  std::vector<double> work_cv, work_knot;

  Fixture() {
    work_cv.resize((size_t)(kCvCount + kInserted) * 3);
    work_knot.resize((size_t)(kOrder + kCvCount + kInserted - 2));
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

void Ours(benchmark::State &state) {
  Fixture &f = F();
  int count = 0;
  for (auto _ : state) {
    memcpy(f.work_cv.data(), f.cv.data(), f.cv.size() * sizeof(double));
    memcpy(f.work_knot.data(), f.knot.data(), f.knot.size() * sizeof(double));
    AF_NURB n;
    AF_InitNurb(3, 0, kOrder, kCvCount, f.work_cv.data(), f.work_knot.data(), &n);
    for (double t : f.values) AF_AddNurbKnot(&n, 0, 0, 1, t);
    count = n.cv_count;
    benchmark::DoNotOptimize(n.cv[n.cv_count * 3 / 2]);
  }
  KnotReport(state, f, count);
}

void Sisl(benchmark::State &state) { SislInsert(state, F()); }
void Occt(benchmark::State &state) { OcctInsert(state, F()); }

}  // namespace

BENCHMARK(Ours)->Name("Insert1000Knots/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("Insert1000Knots/sisl")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occt)->Name("Insert1000Knots/occt")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
