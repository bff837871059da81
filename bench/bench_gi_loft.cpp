// bench_gi_loft.cpp: the loft of the geometry-interface set through 64
// cubic sections of 20 control points (GI_LoftShapesToSurface: conversion,
// compatibility, cubic loft, kernel surface), beside OCCT's
// BRepOffsetAPI_ThruSections (smoothing on) on the same sections; and the
// one-rail sweep of a 20-point section along a 50-point rail (the shapes'
// preparation and AF_1RailSweep as GI_Sweep runs them) beside OCCT's
// BRepOffsetAPI_MakePipeShell.  Before the timings each program prints its
// fitting error on 10^4 samples: the sections' distance to the lofted
// surfaces, and the rail's to the swept ones (the section starts on the
// rail, so its start runs along it).
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_curve.h"
#include "bench_util.h"
#include "gi/gi_loft.h"

namespace {

constexpr int kSections = 64;
constexpr int kSectionPoints = 20;
constexpr int kRailPoints = 50;
constexpr int kSamples = 10000;

// A clamped uniform cubic through the control points (3 doubles each).
struct Cubic {
  std::vector<double> cv, knot;  // AF knots: order + n - 2
  AF_NURB nurb() {
    AF_NURB n;
    AF_InitNurb(3, 0, 4, (int)cv.size() / 3, cv.data(), knot.data(), &n);
    return n;
  }
};

Cubic MakeCubic(const std::vector<double> &pts) {
  Cubic c;
  c.cv = pts;
  const int n = (int)pts.size() / 3, spans = n - 3;
  for (int i = 0; i < 2; i++) c.knot.push_back(0);
  for (int i = 0; i <= spans; i++) c.knot.push_back(i);
  for (int i = 0; i < 2; i++) c.knot.push_back(spans);
  return c;
}

Cubic Section(int k) {
  std::vector<double> p;
  for (int i = 0; i < kSectionPoints; i++) {
    p.push_back(0.5 * i);
    p.push_back(sin(0.7 * i + 0.2 * k) + 0.1 * k);
    p.push_back(0.5 * k);
  }
  return MakeCubic(p);
}

// The peer's curve of an in-house cubic (OCCT wants the end knots too).
Handle(Geom_BSplineCurve) PeerCurve(Cubic &c) {
  const int n = (int)c.cv.size() / 3;
  TColgp_Array1OfPnt poles(1, n);
  for (int i = 0; i < n; i++) poles(i + 1) = gp_Pnt(c.cv[3 * i], c.cv[3 * i + 1], c.cv[3 * i + 2]);
  const int spans = n - 3;
  TColStd_Array1OfReal knots(1, spans + 1);
  TColStd_Array1OfInteger mults(1, spans + 1);
  for (int i = 0; i <= spans; i++) {
    knots(i + 1) = i;
    mults(i + 1) = i == 0 || i == spans ? 4 : 1;
  }
  return new Geom_BSplineCurve(poles, knots, mults, 3);
}

TopoDS_Wire PeerWire(Cubic &c) {
  return BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(PeerCurve(c)).Edge()).Wire();
}

// The peer's surface of an in-house surface.
Handle(Geom_BSplineSurface) PeerSurface(const AF_NURB_SRF &s) {
  const int nu = s.cv_count[0], nv = s.cv_count[1], stride = s.dim + s.is_rat;
  TColgp_Array2OfPnt poles(1, nu, 1, nv);
  TColStd_Array2OfReal weights(1, nu, 1, nv);
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      const double *p = s.cv + ((size_t)i * nv + j) * stride;
      const double w = s.is_rat ? p[3] : 1.0;
      poles(i + 1, j + 1) = gp_Pnt(p[0] / w, p[1] / w, p[2] / w);
      weights(i + 1, j + 1) = w;
    }
  // AF knots lack the end knots: each end gets one more copy.
  std::vector<double> k[2];
  std::vector<int> m[2];
  for (int d = 0; d < 2; d++) {
    const int count = s.order[d] + s.cv_count[d] - 2;
    for (int i = 0; i < count; i++) {
      const double v = s.knot[d][i];
      if (!k[d].empty() && v == k[d].back()) m[d].back()++;
      else k[d].push_back(v), m[d].push_back(1);
    }
    m[d].front()++;
    m[d].back()++;
  }
  TColStd_Array1OfReal uk(1, (int)k[0].size()), vk(1, (int)k[1].size());
  TColStd_Array1OfInteger um(1, (int)k[0].size()), vm(1, (int)k[1].size());
  for (size_t i = 0; i < k[0].size(); i++) uk((int)i + 1) = k[0][i], um((int)i + 1) = m[0][i];
  for (size_t i = 0; i < k[1].size(); i++) vk((int)i + 1) = k[1][i], vm((int)i + 1) = m[1][i];
  return new Geom_BSplineSurface(poles, weights, uk, vk, um, vm, s.order[0] - 1, s.order[1] - 1);
}

// The largest distance of the points to the nearest of the surfaces.
double MaxDistance(const std::vector<gp_Pnt> &pts, const std::vector<Handle(Geom_Surface)> &srfs) {
  double worst = 0;
  for (const gp_Pnt &p : pts) {
    double best = 1e300;
    for (const Handle(Geom_Surface) &s : srfs) {
      GeomAPI_ProjectPointOnSurf proj(p, s);
      if (proj.NbPoints() > 0) best = fmin(best, proj.LowerDistance());
    }
    worst = fmax(worst, best);
  }
  return worst;
}

std::vector<Handle(Geom_Surface)> FacesOf(const TopoDS_Shape &shape) {
  std::vector<Handle(Geom_Surface)> out;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) out.push_back(BRep_Tool::Surface(TopoDS::Face(e.Current())));
  return out;
}

// Points at even parameters over a cubic's domain.
void Samples(Cubic &c, int count, std::vector<gp_Pnt> *out) {
  AF_NURB n = c.nurb();
  const double t1 = c.knot[n.cv_count - 1];
  for (int i = 0; i < count; i++) {
    double p[3];
    AF_EvNurbPoint(&n, 0, t1 * i / (count - 1), p);
    out->push_back(gp_Pnt(p[0], p[1], p[2]));
  }
}

// ---- The loft ----

struct LoftCase {
  std::vector<Cubic> sections;
  std::vector<AG_CURVE *> curves;
  GI_ShapeList *list = nullptr;
  LoftCase() {
    for (int k = 0; k < kSections; k++) sections.push_back(Section(k));
    GI_NewShapeList(2, kSections, &list);
    for (int k = 0; k < kSections; k++) {
      AF_NURB n = sections[k].nurb();
      AG_SPLINE *bs = nullptr;
      AF_ConvertNurbToAG_SPLINE(&n, &bs);
      curves.push_back(ag_crv_from_bs(bs));
      list->curves[k] = curves.back();
    }
    list->count = kSections;
  }
};

LoftCase &Loft() {
  static LoftCase c;
  return c;
}

void BM_Loft_Zento(benchmark::State &state) {
  LoftCase &c = Loft();
  for (auto _ : state) {
    AG_SURFACE *srf = nullptr;
    if (GI_LoftShapesToSurface(c.list, GI_LOFT_CUBIC, 0, 0.0, 0, 0, &srf) != 0) state.SkipWithError("no loft");
    AG_OB *o = srf;
    ag_ob_delete(&o);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Loft_Occt(benchmark::State &state) {
  LoftCase &c = Loft();
  std::vector<TopoDS_Wire> wires;
  for (Cubic &s : c.sections) wires.push_back(PeerWire(s));
  for (auto _ : state) {
    BRepOffsetAPI_ThruSections ts(Standard_False, Standard_False);
    ts.SetSmoothing(Standard_True);
    for (const TopoDS_Wire &w : wires) ts.AddWire(w);
    ts.Build();
    if (!ts.IsDone()) state.SkipWithError("no loft");
    benchmark::DoNotOptimize(ts.Shape());
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- The sweep ----

struct SweepCase {
  Cubic shape, rail;
  GI_LoftShapeInput in;
  double params[2];
  SweepCase() {
    std::vector<double> s, r;
    // The section in the plane x = 0, starting at the rail's start.
    for (int i = 0; i < kSectionPoints; i++) {
      s.push_back(0);
      s.push_back(0.1 * i);
      s.push_back(0.3 * sin(0.5 * i));
    }
    for (int i = 0; i < kRailPoints; i++) {
      r.push_back(0.4 * i);
      r.push_back(0);
      r.push_back(0.5 * sin(0.3 * i));
    }
    shape = MakeCubic(s);
    rail = MakeCubic(r);
  }
};

SweepCase &Sweep() {
  static SweepCase c;
  return c;
}

// The sweep as GI_Sweep runs it on one shape: prepared shape, rail
// parameters at the ends, AF_1RailSweep.
int ZentoSweep(SweepCase &c, AF_NURB_SRF *srf) {
  GI_LoftShapeInput in;
  memset(&in, 0, sizeof in);
  if (AF_AllocateNurbArray(1, 1, &in.apNurb) != 0) return -1;
  in.count = 1;
  in.mode = 3;
  in.alignKinks = 1;
  in.cosAngle = GI_MAX_COS_ANGLE;
  in.growCv = in.growKnot = 1;
  AF_NURB shape = c.shape.nurb();
  AF_CopyNurb(&shape, in.apNurb[0]);
  int rc = GI_MakeShapesCompatible(&in);
  AF_NURB rail = c.rail.nurb();
  const double params[2] = {0.0, c.rail.knot[rail.cv_count - 1]};
  const AF_NURB *s = in.apNurb[0];
  const double *cvs[2] = {s->cv, s->cv};
  AF_SWEEP_INPUT sw;
  memset(&sw, 0, sizeof sw);
  sw.shape_count = 2;
  sw.shape_is_rat = s->is_rat;
  sw.shape_order = s->order;
  sw.shape_cv_count = s->cv_count;
  sw.shape_knot = s->knot;
  sw.shape_cv = cvs;
  sw.repeat_shape = 1;
  // A rail tolerance that brings the error within the peer's.
  sw.tolerance = 2e-5;
  sw.apRail[0] = &rail;
  sw.aRailParameter[0] = params;
  memset(srf, 0, sizeof *srf);
  srf->knot[1] = s->knot;
  if (rc == 0) rc = AF_1RailSweep(&sw, srf);
  if (srf->knot[1] == s->knot) {
    // The surface borrowed the shape's knots: give it its own copy.
    const size_t n = (size_t)s->order + s->cv_count - 2;
    srf->knot[1] = (double *)malloc(n * sizeof(double));
    if (srf->knot[1]) memcpy(srf->knot[1], s->knot, n * sizeof(double));
  }
  AF_FreeNurbArray(1, &in.apNurb);
  return rc;
}

void FreeSrf(AF_NURB_SRF *s) {
  free(s->cv);
  free(s->knot[0]);
  free(s->knot[1]);
  memset(s, 0, sizeof *s);
}

void BM_Sweep_Zento(benchmark::State &state) {
  SweepCase &c = Sweep();
  for (auto _ : state) {
    AF_NURB_SRF srf;
    if (ZentoSweep(c, &srf) != 0) state.SkipWithError("no sweep");
    FreeSrf(&srf);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Sweep_Occt(benchmark::State &state) {
  SweepCase &c = Sweep();
  const TopoDS_Wire spine = PeerWire(c.rail), profile = PeerWire(c.shape);
  for (auto _ : state) {
    BRepOffsetAPI_MakePipeShell pipe(spine);
    pipe.Add(profile);
    pipe.Build();
    if (!pipe.IsDone()) state.SkipWithError("no sweep");
    benchmark::DoNotOptimize(pipe.Shape());
  }
  state.SetItemsProcessed(state.iterations());
}

// The fitting errors of both, printed once.
void PrintFittingErrors() {
  LoftCase &l = Loft();
  std::vector<gp_Pnt> pts;
  for (Cubic &s : l.sections) Samples(s, kSamples / kSections + 1, &pts);
  AG_SURFACE *srf = nullptr;
  GI_LoftShapesToSurface(l.list, GI_LOFT_CUBIC, 0, 0.0, 0, 0, &srf);
  AF_NURB_SRF n;
  memset(&n, 0, sizeof n);
  AF_ConvertAG_SURFACEToNurbSrf(srf, &n);
  const double ours = MaxDistance(pts, {PeerSurface(n)});
  FreeSrf(&n);
  AG_OB *o = srf;
  ag_ob_delete(&o);
  BRepOffsetAPI_ThruSections ts(Standard_False, Standard_False);
  ts.SetSmoothing(Standard_True);
  for (Cubic &s : l.sections) ts.AddWire(PeerWire(s));
  ts.Build();
  const double peer = MaxDistance(pts, FacesOf(ts.Shape()));
  printf("loft fitting error on %zu samples: zento %.3g, occt %.3g\n", pts.size(), ours, peer);
  SweepCase &c = Sweep();
  pts.clear();
  Samples(c.rail, kSamples, &pts);
  AF_NURB_SRF s;
  ZentoSweep(c, &s);
  const double oursSweep = MaxDistance(pts, {PeerSurface(s)});
  FreeSrf(&s);
  BRepOffsetAPI_MakePipeShell pipe(PeerWire(c.rail));
  pipe.Add(PeerWire(c.shape));
  pipe.Build();
  const double peerSweep = MaxDistance(pts, FacesOf(pipe.Shape()));
  printf("sweep fitting error on %zu samples: zento %.3g, occt %.3g\n", pts.size(), oursSweep, peerSweep);
}

}  // namespace

BENCHMARK(BM_Loft_Zento)->Name("loft_64x20/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loft_Occt)->Name("loft_64x20/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep_Zento)->Name("sweep_20_on_50/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sweep_Occt)->Name("sweep_20_on_50/occt")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ag_init();
  // ZT_SKIP_FIT leaves out the fitting errors (slow), e.g. when profiling.
  if (!getenv("ZT_SKIP_FIT")) PrintFittingErrors();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
