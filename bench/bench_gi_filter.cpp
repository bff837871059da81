// bench_gi_filter.cpp: the object filter as picks run it for every
// candidate under the cursor, over 10^4 mixed curves (lines, closed
// quadratic loops and 50-point planar cubics; one spline each, and again
// in the one-span pieces the model keeps), with
// the masks planar (0x4), straight (0x8) and closed planar (0x1 | 0x4);
// the filter reads each spline's packed points, and in the node-walk rows
// follows the node lists as it does for edited splines.  The built-in-a-row
// rows read copies of the curves made one after another with nothing
// between them: the best layout the heap gives.
// The peer is OCCT's ShapeAnalysis_Curve::IsPlanar (and IsClosed) on the
// same control points.  Allocations inside the filter are counted through
// the wrapped allocator and must stay 0.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <Geom_BSplineCurve.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "bench_util.h"
#include "display/ag_object.h"

namespace {

long g_FilterAllocations;
bool g_FilterCounting;

constexpr int kCurves = 10000;
constexpr int kCubicPoints = 50;

// One curve of the set: the kernel's curve of one spline, the same curve
// in one-span pieces as the model keeps it, and the peer's control points
// and curve.
struct FilterCase {
  AG_CURVE *curve;
  AG_CURVE *pieces;
  std::vector<gp_Pnt> points;
  Handle(Geom_BSplineCurve) peer;
};

// Control points of a line, a circle's polygon or a wavy cubic in a
// tilted plane, by the case's index.
void CaseControlPoints(int i, std::vector<gp_Pnt> *pts, int *degree) {
  const double c = 0.1 * (i % 97), s = 0.05 * (i % 31);
  switch (i % 3) {
    case 0:  // a line
      pts->push_back(gp_Pnt(c, s, 0));
      pts->push_back(gp_Pnt(c + 3, s + 1, 2));
      *degree = 1;
      return;
    case 1: {  // a closed square control polygon of degree 2 (circle-like)
      const double r = 1 + 0.01 * (i % 13);
      const double xy[9][2] = {{r, 0}, {r, r}, {0, r}, {-r, r}, {-r, 0}, {-r, -r}, {0, -r}, {r, -r}, {r, 0}};
      for (const auto &p : xy) pts->push_back(gp_Pnt(c + p[0], s + p[1], 1));
      *degree = 2;
      return;
    }
    default:  // a planar cubic through a tilted plane
      for (int k = 0; k < kCubicPoints; k++) {
        const double u = 0.2 * k, v = sin(0.7 * k + 0.01 * i);
        pts->push_back(gp_Pnt(c + u, s + v, 0.5 * u - 0.25 * v));
      }
      *degree = 3;
  }
}

std::vector<FilterCase> *MakeCases() {
  ag_init();
  auto *cases = new std::vector<FilterCase>();
  cases->reserve(kCurves);
  for (int i = 0; i < kCurves; i++) {
    FilterCase fc;
    int degree = 1;
    CaseControlPoints(i, &fc.points, &degree);
    const int n = (int)fc.points.size();
    AF_NURB nurb = {3, 0, degree + 1, n, nullptr, nullptr};
    AllocNurbsCurve(&nurb);
    for (int k = 0; k < n; k++) {
      const double p[3] = {fc.points[k].X(), fc.points[k].Y(), fc.points[k].Z()};
      SetNurbsControlPoint(&nurb, k, p);
    }
    MakeClampedUniformKnots(nurb.knot, nurb.order, n);
    AG_SPLINE *bs = NurbsToAgCurve(&nurb);
    fc.curve = bs ? ag_crv_from_bs(bs) : nullptr;
    fc.pieces = NurbsToAgCurveAtKnots(&nurb);
    // The peer's curve on the same control points and knots.
    TColgp_Array1OfPnt poles(1, n);
    for (int k = 0; k < n; k++) poles.SetValue(k + 1, fc.points[k]);
    const int spans = n - degree;
    TColStd_Array1OfReal knots(1, spans + 1);
    TColStd_Array1OfInteger mults(1, spans + 1);
    for (int k = 0; k <= spans; k++) {
      knots.SetValue(k + 1, k);
      mults.SetValue(k + 1, (k == 0 || k == spans) ? degree + 1 : 1);
    }
    fc.peer = new Geom_BSplineCurve(poles, knots, mults, degree);
    FreeNurbsCurve(&nurb);
    if (fc.curve && fc.pieces) cases->push_back(fc);
  }
  return cases;
}

std::vector<FilterCase> &Cases() {
  static std::vector<FilterCase> *cases = MakeCases();
  return *cases;
}

// The same curves of one spline built again one after another, with no
// other allocation between them: the layout a model read from a file in
// one go has, and the best the heap gives the filter.
std::vector<AG_CURVE *> *MakeCurvesInARow() {
  auto *curves = new std::vector<AG_CURVE *>();
  curves->reserve(Cases().size());
  for (const FilterCase &c : Cases()) {
    AG_CURVE *copy = ag_crv_copy(c.curve, nullptr);
    if (copy) curves->push_back(copy);
  }
  return curves;
}

std::vector<AG_CURVE *> &CurvesInARow() {
  static std::vector<AG_CURVE *> *curves = MakeCurvesInARow();
  return *curves;
}

// The first `count` cases (all of them for 0): a few hundred stay in the
// cache, which separates the filter's own work from the memory it reads.
size_t CaseCount(size_t count) { return count && count < Cases().size() ? count : Cases().size(); }

// Marks every spline of the set as not packed (walk) or checks them again
// (the builders packed their points; the filter then reads the blocks).
void SetPacked(bool packed) {
  for (FilterCase &c : Cases()) {
    for (AG_CURVE *crv : {c.curve, c.pieces}) {
      AG_SPLINE *bs = crv->bs0;
      for (int i = 0; bs && i < crv->nbs; i++, bs = bs->next) {
        if (packed)
          ag_bs_pts_check(bs);
        else
          ag_bs_pts_drop(bs);
      }
    }
  }
}

// The counters of a filter row: curves passed per pass over the set, and
// allocations per curve.  The count is read here and nowhere else after
// the loop: benchmark::DoNotOptimize's in-out form on it made g++ 12 read
// a stale stack slot for the counter (nonsense in the passed column); the
// calls it sums are opaque to the compiler and stay without it.
void SetFilterCounters(benchmark::State &state, long passed, size_t n, bool allocations = true) {
  state.SetItemsProcessed(state.iterations() * (int64_t)n);
  state.counters["passed"] = (double)passed / (double)state.iterations();
  if (allocations)
    state.counters["allocs_per_curve"] =
        (double)g_FilterAllocations / ((double)state.iterations() * (double)n);
}

void BM_Filter(benchmark::State &state, uint32_t mask, bool pieces, size_t count = 0, bool walk = false) {
  std::vector<FilterCase> &cases = Cases();
  const size_t n = CaseCount(count);
  if (walk) SetPacked(false);
  long passed = 0;
  g_FilterAllocations = 0;
  g_FilterCounting = true;
  for (auto _ : state) {
    for (size_t i = 0; i < n; i++) passed += FilterAGObject(mask, pieces ? cases[i].pieces : cases[i].curve);
  }
  g_FilterCounting = false;
  if (walk) SetPacked(true);
  SetFilterCounters(state, passed, n);
}

void BM_FilterInARow(benchmark::State &state, uint32_t mask) {
  std::vector<AG_CURVE *> &curves = CurvesInARow();
  long passed = 0;
  g_FilterAllocations = 0;
  g_FilterCounting = true;
  for (auto _ : state) {
    for (AG_CURVE *c : curves) passed += FilterAGObject(mask, c);
  }
  g_FilterCounting = false;
  SetFilterCounters(state, passed, curves.size());
}

void BM_Straight(benchmark::State &state) {
  std::vector<FilterCase> &cases = Cases();
  long straight = 0;
  g_FilterAllocations = 0;
  g_FilterCounting = true;
  for (auto _ : state) {
    for (const FilterCase &c : cases) straight += IsAGObjectStraight(c.curve, 1e-6);
  }
  g_FilterCounting = false;
  benchmark::DoNotOptimize(straight);
  state.SetItemsProcessed(state.iterations() * (int64_t)cases.size());
  state.counters["allocs_per_curve"] =
      (double)g_FilterAllocations / ((double)state.iterations() * (double)cases.size());
}

// The peer: planarity of the control points, and with closed the curve's
// closedness first.  The points are copies packed one curve after another
// just before the run, or (own_poles) the pole arrays the peer's curves
// keep, made among the rest of the set as the kernel's curves are.
void BM_Occt(benchmark::State &state, bool closed, size_t count = 0, bool own_poles = false) {
  std::vector<FilterCase> &cases = Cases();
  const size_t n = CaseCount(count);
  std::vector<TColgp_Array1OfPnt> arrays;
  std::vector<const TColgp_Array1OfPnt *> points;
  arrays.reserve(n);
  for (size_t i = 0; i < n; i++) {
    const FilterCase &c = cases[i];
    if (own_poles) {
      points.push_back(&c.peer->Poles());
      continue;
    }
    arrays.emplace_back(1, (int)c.points.size());
    for (size_t k = 0; k < c.points.size(); k++) arrays.back().SetValue((int)k + 1, c.points[k]);
    points.push_back(&arrays.back());
  }
  long passed = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < n; i++) {
      if (closed && !ShapeAnalysis_Curve::IsClosed(cases[i].peer, 1e-6)) continue;
      gp_XYZ normal;
      passed += ShapeAnalysis_Curve::IsPlanar(*points[i], normal, 1e-6) ? 1 : 0;
    }
  }
  SetFilterCounters(state, passed, n, false);
}

BENCHMARK_CAPTURE(BM_Filter, planar, 0x4u, false)->Name("filter_planar_1e4/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, planar, false)->Name("filter_planar_1e4/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, planar_own_poles, false, 0, true)
    ->Name("filter_planar_1e4/occt_own_poles")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, straight, 0x8u, false)->Name("filter_straight_1e4/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, straight, false)->Name("filter_straight_1e4/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, straight_own_poles, false, 0, true)
    ->Name("filter_straight_1e4/occt_own_poles")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, closed_planar, 0x5u, false)
    ->Name("filter_closed_planar_1e4/zento")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, closed_planar, true)
    ->Name("filter_closed_planar_1e4/occt")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, closed_planar_own_poles, true, 0, true)
    ->Name("filter_closed_planar_1e4/occt_own_poles")
    ->Unit(benchmark::kMicrosecond);
// The same rows over the first 300 curves, which stay in the cache.
BENCHMARK_CAPTURE(BM_Filter, planar_hot, 0x4u, false, 300)->Name("filter_planar_300_in_cache/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, planar_hot, false, 300)->Name("filter_planar_300_in_cache/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, straight_hot, 0x8u, false, 300)->Name("filter_straight_300_in_cache/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, straight_hot, false, 300)->Name("filter_straight_300_in_cache/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, closed_planar_hot, 0x5u, false, 300)
    ->Name("filter_closed_planar_300_in_cache/zento")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Occt, closed_planar_hot, true, 300)
    ->Name("filter_closed_planar_300_in_cache/occt")
    ->Unit(benchmark::kMicrosecond);
// The same masks over the model's one-span pieces (about three times the
// points for the cubics); no peer keeps curves this way.
BENCHMARK_CAPTURE(BM_Filter, planar_pieces, 0x4u, true)
    ->Name("filter_planar_1e4_model_pieces")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, closed_planar_pieces, 0x5u, true)
    ->Name("filter_closed_planar_1e4_model_pieces")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Straight)->Name("IsAGObjectStraight_1e4")->Unit(benchmark::kMicrosecond);
// The 10^4 rows over the copies built in a row.
BENCHMARK_CAPTURE(BM_FilterInARow, planar_row, 0x4u)
    ->Name("filter_planar_1e4_built_in_a_row")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilterInARow, straight_row, 0x8u)
    ->Name("filter_straight_1e4_built_in_a_row")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FilterInARow, closed_planar_row, 0x5u)
    ->Name("filter_closed_planar_1e4_built_in_a_row")
    ->Unit(benchmark::kMicrosecond);
// The 10^4 rows again with every spline marked as not packed: the node
// walk that edited splines fall back to.
BENCHMARK_CAPTURE(BM_Filter, planar_walk, 0x4u, false, 0, true)
    ->Name("filter_planar_1e4_node_walk")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, straight_walk, 0x8u, false, 0, true)
    ->Name("filter_straight_1e4_node_walk")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Filter, closed_planar_walk, 0x5u, false, 0, true)
    ->Name("filter_closed_planar_1e4_node_walk")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Every allocation while the filter runs is counted.
extern "C" void *__real_malloc(size_t n);
extern "C" void *__wrap_malloc(size_t n) {
  if (g_FilterCounting) ++g_FilterAllocations;
  return __real_malloc(n);
}
extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__wrap_calloc(size_t n, size_t size) {
  if (g_FilterCounting) ++g_FilterAllocations;
  return __real_calloc(n, size);
}
extern "C" void *__real_realloc(void *p, size_t n);
extern "C" void *__wrap_realloc(void *p, size_t n) {
  if (g_FilterCounting) ++g_FilterAllocations;
  return __real_realloc(p, n);
}

ZT_BENCHMARK_MAIN()
