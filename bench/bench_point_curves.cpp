// bench_point_curves.cpp: one preview step of the curve through picked
// points (InterpCrv interpolates again on every cursor move): the cubic
// through 10, 100 and 1000 points (InterpolatePoints3d) beside OCCT's
// GeomAPI_Interpolate on the same points and the same parameters (square
// roots of the chord lengths), and the whole step, interpolation and the
// curve drawn to the Top viewport's window (DrawNurbCurve), for its growth
// with the point count.  Items are points.
#include <benchmark/benchmark.h>
#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <GeomAPI_Interpolate.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include "bench_app.h"
#include "bench_util.h"
#include "display/ag_object.h"
#include "display/display_list.h"

namespace {

// Points along a wave across the Top view, as a hand would pick them.
std::vector<double> Picks(int n) {
  std::vector<double> p;
  for (int i = 0; i < n; i++) {
    const double t = (double)i / (n - 1);
    p.push_back(-12 + 24 * t);
    p.push_back(6 * sin(9 * t) + 0.5 * cos(31 * t));
    p.push_back(0.0);
  }
  return p;
}

void BM_Interpolate(benchmark::State &state) {
  const int n = (int)state.range(0);
  const std::vector<double> p = Picks(n);
  for (auto _ : state) {
    AF_NURB c;
    memset(&c, 0, sizeof c);
    if (!InterpolatePoints3d((const double(*)[3])p.data(), n, 1, &c)) {
      state.SkipWithError("interpolation failed");
      return;
    }
    benchmark::DoNotOptimize(c.cv);
    FreeNurbsCurve(&c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_InterpolateOcct(benchmark::State &state) {
  const int n = (int)state.range(0);
  const std::vector<double> p = Picks(n);
  Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
  Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, n);
  double t = 0.0;
  for (int i = 0; i < n; i++) {
    if (i > 0) {
      const double dx = p[3 * i] - p[3 * i - 3], dy = p[3 * i + 1] - p[3 * i - 2];
      t += sqrt(sqrt(dx * dx + dy * dy));
    }
    pts->SetValue(i + 1, gp_Pnt(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
    params->SetValue(i + 1, t);
  }
  for (auto _ : state) {
    GeomAPI_Interpolate interp(pts, params, Standard_False, 1e-9);
    interp.Perform();
    if (!interp.IsDone()) {
      state.SkipWithError("OCCT interpolation failed");
      return;
    }
    Handle(Geom_BSplineCurve) c = interp.Curve();
    benchmark::DoNotOptimize(c.get());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_PreviewStep(benchmark::State &state) {
  static bool started = StartBenchApplication("/tmp/zt_bench_point_curves");
  Viewport *vp = started ? NamedViewport("Top") : nullptr;
  if (!vp) {
    state.SkipWithError("no application");
    return;
  }
  static bool laidOut = false;
  if (!laidOut) {
    LayOutBenchViewports();
    laidOut = true;
  }
  const int n = (int)state.range(0);
  const std::vector<double> p = Picks(n);
  for (auto _ : state) {
    AF_NURB c;
    memset(&c, 0, sizeof c);
    if (!InterpolatePoints3d((const double(*)[3])p.data(), n, 1, &c)) {
      state.SkipWithError("interpolation failed");
      return;
    }
    DrawNurbCurve(vp, &c, DRAW_WINDOW);
    FreeNurbsCurve(&c);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

int main(int argc, char **argv) {
  // One case per point count, so that the ratio is printed for each.
  for (int n : {10, 100, 1000}) {
    const std::string c = "interpolate" + std::to_string(n);
    benchmark::RegisterBenchmark((c + "/zento").c_str(), BM_Interpolate)->Arg(n);
    benchmark::RegisterBenchmark((c + "/occt").c_str(), BM_InterpolateOcct)->Arg(n);
    benchmark::RegisterBenchmark(("preview_step" + std::to_string(n)).c_str(), BM_PreviewStep)->Arg(n);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
