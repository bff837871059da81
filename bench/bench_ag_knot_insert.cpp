// Kernel knot insertion speed: the 1000 distinct knots of the knot
// insertion benchmark into its 100-vertex 3D cubic, one ag_kn_insert(t, 1,
// S, 1e-10) call each in rising order on a fresh copy of the spline (its
// box computed, as a live spline's is), beside SISL (s1018, all knots in
// one call) and OCCT (Geom_BSplineCurve::InsertKnots) in the same run.
// Each kernel call also keeps the spline's box up to date.  The copy and
// its deletion are not timed.
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>

#include <vector>

#include "ag/ag.h"
#include "bench_curve.h"
#include "bench_knot_data.h"
#include "bench_util.h"

namespace {

using namespace knot_data;

struct Fixture : KnotCase {
  AG_SPLINE *spline = nullptr;

  Fixture() {
    ag_init();
    spline = ag_bld_bs_kn(3, nullptr, nullptr, 0, kOrder - 1, kSpans, 0, 0, 1);
    AG_CNODE *x = spline->node0;
    for (int i = 0; i < kCvCount; i++, x = x->next) ag_v_copy(&cv[3 * (size_t)i], x->Pw, 3);
    ag_bs_changed(spline);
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
    state.PauseTiming();
    AG_SPLINE *S = ag_bs_copy(f.spline, nullptr, nullptr);
    state.ResumeTiming();
    for (double t : f.values) ag_kn_insert(t, 1, S, 1e-10);
    state.PauseTiming();
    count = S->m + S->n;
    benchmark::DoNotOptimize(S->box->max[0]);
    ag_db_bs(&S);
    state.ResumeTiming();
  }
  KnotReport(state, f, count);
}

void Sisl(benchmark::State &state) { SislInsert(state, F()); }
void Occt(benchmark::State &state) { OcctInsert(state, F()); }

}  // namespace

BENCHMARK(Ours)->Name("AgInsert1000Knots/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("AgInsert1000Knots/sisl")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occt)->Name("AgInsert1000Knots/occt")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
