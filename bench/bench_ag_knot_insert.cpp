// Kernel knot insertion speed: the 1000 distinct knots of the knot
// insertion benchmark into its 100-vertex 3D cubic, one ag_kn_insert(t, 1,
// S, 1e-10) call each in rising order on a fresh copy of the spline (its
// box computed, as a live spline's is), beside SISL (s1018, all knots in
// one call) and OCCT (Geom_BSplineCurve::InsertKnots) in the same run.
// Each kernel call leaves the spline's box pending, and the box is read
// once after the 1000 calls, within the timed stretch.  The copies and
// their deletion are not timed; an iteration runs kCopies copies, so its
// time is kCopies runs (per_run is one) and the ratio goes by items.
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

/* Copies made per timed stretch: the pause and resume of the timer (clock
 * reads that are system calls on some hosts) are shared by their inserts. */
const int kCopies = 2;

void Ours(benchmark::State &state) {
  Fixture &f = F();
  int count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    AG_SPLINE *S[kCopies];
    for (AG_SPLINE *&s : S) s = ag_bs_copy(f.spline, nullptr, nullptr);
    state.ResumeTiming();
    for (AG_SPLINE *s : S) {
      for (double t : f.values) ag_kn_insert(t, 1, s, 1e-10);
      // The box is read once: what the insertions left pending is timed.
      benchmark::DoNotOptimize(ag_bs_box(s)->max[0]);
    }
    state.PauseTiming();
    for (AG_SPLINE *&s : S) {
      count = s->m + s->n;
      ag_db_bs(&s);
    }
    state.ResumeTiming();
  }
  KnotReport(state, f, count);
  // An iteration times kCopies runs: the time of one run of 1000 inserts,
  // the peers' unit, is shown beside it.
  state.counters["per_run"] = benchmark::Counter(
      (double)state.iterations() * kCopies, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * kCopies * (int64_t)f.values.size());
}

void Sisl(benchmark::State &state) { SislInsert(state, F()); }
void Occt(benchmark::State &state) { OcctInsert(state, F()); }

}  // namespace

BENCHMARK(Ours)->Name("AgInsert1000Knots/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("AgInsert1000Knots/sisl")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occt)->Name("AgInsert1000Knots/occt")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
