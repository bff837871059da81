// bench_ag_objects.cpp: kernel objects in one viewport of about 1000 x 800
// of the application started headless: regeneration of the display lists
// of 10^4 cubic curves and 10^3 trimmed (ring) faces, beside OCCT's
// GCPnts_TangentialDeflection on the same curves and BRepMesh_IncrementalMesh
// on the same faces at the same chord error (half a pixel in world units);
// and one click's pick over all of them (CollectPickCandidates), whose
// allocations once warm are counted and must be 0.  Items are objects
// (regeneration) and clicks (pick).
#include <benchmark/benchmark.h>
#include <string.h>

#include <random>
#include <vector>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepTools.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include "../tests/app/kobject_fixtures.h"
#include "bench_app.h"
#include "bench_util.h"
#include "display/ag_object.h"
#include "display/redraw.h"
#include "display/view.h"
#include "shell/mainwnd.h"

namespace {

constexpr int kCurves = 10000;
constexpr int kFaces = 1000;
// World units. The grid step of the rings, 28 / 31 or about 0.90, is wider than a ring's diameter
// of 0.8, so neighbours do not overlap.
constexpr double kRingRadius = 0.4, kHoleRadius = 0.15;

// Counted by the malloc wrapper at the end, and only while g_Counting is set.
long g_Allocations;
bool g_Counting;

// The drawn objects together with the plain numbers they were made from, so that OCCT's side can
// build the same shapes. headers holds the curves first, then the faces; chord is in world units.
struct Scene {
  Viewport *vp = nullptr;
  std::vector<ObjectHeader *> headers;
  std::vector<std::vector<double>> curves;  // 4 control points each
  std::vector<std::pair<double, double>> rings;
  double chord = 0.0;
};

// Starts the application and fills it once; later calls return the same scene. made is set before
// any step that can fail and vp near the end, so a failed start is remembered and gives null again
// instead of being retried.
Scene *TheScene() {
  static Scene s;
  static bool made = false;
  if (made) return s.vp ? &s : nullptr;
  made = true;
  if (!StartBenchApplication("/tmp/zt_bench_ag_objects")) return nullptr;
  LayOutBenchViewports();
  // The fixed seed gives the same curves in each run, which keeps timings comparable.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-14, 14), d(-0.6, 0.6);
  for (int k = 0; k < kCurves; ++k) {
    const double x = u(rng), y = u(rng);
    std::vector<double> cv;
    for (int j = 0; j < 4; j++) {
      // The points advance by 0.3 in x with a jitter of up to 0.6 either way, so a curve may
      // double back. z stays 0.
      cv.push_back(x + 0.3 * j + d(rng));
      cv.push_back(y + d(rng));
      cv.push_back(0.0);
    }
    s.curves.push_back(cv);
    ObjectHeader *h = NewAgObject(kobject_fixtures::CubicSpline(3, cv));
    if (!h) return nullptr;
    HookupHeader(h);
    s.headers.push_back(h);
  }
  for (int k = 0; k < kFaces; ++k) {
    // A grid 32 wide over -14 to 14. Face 999 has column 999 % 32 = 7 and row 999 / 32 = 31, so it
    // lies at x = -14 + 28 * 7 / 31, about -7.68, and y = 14.
    const double x = -14 + 28.0 * (k % 32) / 31.0, y = -14 + 28.0 * (k / 32) / 31.0;
    s.rings.push_back({x, y});
    ObjectHeader *h = NewAgObject(kobject_fixtures::AnnulusFace(x, y, kRingRadius, kHoleRadius));
    if (!h) return nullptr;
    HookupHeader(h);
    s.headers.push_back(h);
  }
  s.vp = NamedViewport("Top");
  if (!s.vp) return nullptr;
  g_RedrawInterruptMode = 1;
  RedrawAllViewports();
  // The pixel tolerance turned into world units at this viewport's scale; OCCT is given the same
  // figure.
  s.chord = REGEN_PIXEL_TOLERANCE * s.vp->unitsPerPixel;
  return &s;
}

void BM_Regenerate(benchmark::State &state) {
  Scene *s = TheScene();
  if (!s) {
    state.SkipWithError("the application or the scene did not start");
    return;
  }
  long segments = 0;
  for (auto _ : state) {
    for (ObjectHeader *h : s->headers) AgObjectRegenerate(h, s->vp);
  }
  // Counts the line segments after the timing. The stack holds heads of sibling lists: next is
  // followed in place and each child list is pushed, so nested records are counted too.
  for (ObjectHeader *h : s->headers) {
    std::vector<HangerRecord *> stack = {AgTopRecord(h)};
    while (!stack.empty()) {
      HangerRecord *r = stack.back();
      stack.pop_back();
      for (; r; r = r->next) {
        const DisplayList *dl = FindDisplayList(r->lists, s->vp);
        if (dl) segments += dl->lineCount;
        if (r->child) stack.push_back(r->child);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)s->headers.size());
  state.counters["objects"] = (double)s->headers.size();
  state.counters["segments"] = (double)segments;
  state.counters["chord"] = s->chord;
}

void BM_RegenerateOcct(benchmark::State &state) {
  Scene *s = TheScene();
  if (!s) {
    state.SkipWithError("the application or the scene did not start");
    return;
  }
  // OCCT's curves and faces are made before the loop, so only their discretisation is timed.
  std::vector<Handle(Geom_BSplineCurve)> curves;
  for (const std::vector<double> &cv : s->curves) {
    TColgp_Array1OfPnt poles(1, 4);
    for (int j = 0; j < 4; j++) poles.SetValue(j + 1, gp_Pnt(cv[3 * j], cv[3 * j + 1], cv[3 * j + 2]));
    // Two knots of multiplicity 4 make a clamped cubic of one span, as 4 poles + 3 + 1 = 8 knots
    // require.
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 4);
    mults.SetValue(2, 4);
    curves.push_back(new Geom_BSplineCurve(poles, knots, mults, 3));
  }
  std::vector<TopoDS_Face> faces;
  for (const auto &c : s->rings) {
    const gp_Ax2 axis(gp_Pnt(c.first, c.second, 0), gp::DZ());
    TopoDS_Wire outer = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, kRingRadius)));
    TopoDS_Wire hole = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(axis, kHoleRadius)));
    // A hole's wire must run against the outer one for the face to lie between the two circles.
    hole.Reverse();
    BRepBuilderAPI_MakeFace mf(gp_Pln(axis), outer);
    mf.Add(hole);
    faces.push_back(mf.Face());
  }
  long points = 0;
  for (auto _ : state) {
    for (const Handle(Geom_BSplineCurve) &c : curves) {
      GeomAdaptor_Curve a(c);
      // 0.5 is the angular limit in radians; the chord error is the second limit, and both must
      // hold.
      GCPnts_TangentialDeflection t(a, 0.5, s->chord);
      points += t.NbPoints();
    }
    for (TopoDS_Face &f : faces) {
      // Drops the triangulation of the previous pass. Otherwise the mesher would find one that
      // already meets the deflection and have little to do.
      BRepTools::Clean(f);
      // The first Standard_False makes the deflection absolute, not relative to edge size; the
      // second keeps the mesher on one thread.
      BRepMesh_IncrementalMesh mesher(f, s->chord, Standard_False, 0.5, Standard_False);
    }
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)(curves.size() + faces.size()));
  // Points of the curves only; the triangles of the faces are not in this figure.
  state.counters["points_per_pass"] = (double)points / (double)state.iterations();
}

void BM_Pick(benchmark::State &state) {
  Scene *s = TheScene();
  if (!s) {
    state.SkipWithError("the application or the scene did not start");
    return;
  }
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> x(0, s->vp->width - 1), y(0, s->vp->height - 1);
  // A power of two, so that k & 1023 below wraps round the clicks without a division.
  std::vector<std::pair<double, double>> clicks(1024);
  for (auto &c : clicks) c = {(double)x(rng), (double)y(rng)};
  List candidates;
  memset(&candidates, 0, sizeof candidates);
  double found = 0;
  for (auto &c : clicks) {  // warm: the lists reach their size
    const double q[2] = {c.first, c.second};
    CollectPickCandidates(q, 10.0, s->vp, 0, 0, 0, 1, &candidates);
  }
  // Reset after the warm pass over the same 1024 clicks, so growth of the candidate list is not
  // counted.
  g_Allocations = 0;
  g_Counting = true;
  size_t k = 0;
  for (auto _ : state) {
    const double q[2] = {clicks[k & 1023].first, clicks[k & 1023].second};
    ++k;
    found += CollectPickCandidates(q, 10.0, s->vp, 0, 0, 0, 1, &candidates);
  }
  // Switched off before the list is freed and the counters are written, since filling
  // state.counters may allocate.
  g_Counting = false;
  ListFree(&candidates);
  state.SetItemsProcessed(state.iterations());
  state.counters["objects"] = (double)s->headers.size();
  state.counters["candidates_per_click"] = found / (double)state.iterations();
  state.counters["allocs_per_click"] = (double)g_Allocations / (double)state.iterations();
}

BENCHMARK(BM_Regenerate)->Name("regenerate_1e4_curves_1e3_faces/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegenerateOcct)->Name("regenerate_1e4_curves_1e3_faces/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pick)->Name("CollectPickCandidates_11000/zento")->Unit(benchmark::kMicrosecond);

}  // namespace

extern "C" void *__real_malloc(size_t n);
// With the linker's --wrap=malloc, calls to malloc land here and __real_malloc names the real one.
// C linkage keeps both names as the linker expects them. The body must not allocate through malloc
// itself, or it would recurse.
extern "C" void *__wrap_malloc(size_t n) {
  if (g_Counting) ++g_Allocations;
  return __real_malloc(n);
}

ZT_BENCHMARK_MAIN()
