// Flow and Sculpt per point over a selection of 10^4 points.  Flow maps a
// point from a 20-span cubic backbone (a planar wave along x) onto another
// (a rising wave): the closest source parameter, the arc length to it, the
// target parameter at the same fraction and both frames (our backbones'
// length and frame tables are built once).  OCCT does the same with
// GeomAPI_ProjectPointOnCurve, GCPnts_AbscissaPoint (length and inverse)
// and frames from D1 with a fixed up direction.  Sculpt pushes a point
// along the reversed drag onto a 20-span planar blade: our map meets the
// drag segment with the blade's spans prepared at the first point; OCCT
// intersects the 2-D segment with the blade by Geom2dAPI_InterCurveCurve.
// Before timing, the largest difference of each engine's images from the
// other's is printed, and the allocations both our maps make over 1,000
// points after the first (the goal is none).
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom2d_Line.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <math.h>
#include <stdio.h>

#include <vector>

#include "ag/ag.h"
#include "bench_alloc_count.h"
#include "bench_util.h"
#include "commands/deform_commands.h"
#include "commands/flow_command.h"

namespace {

const int kPoles = 23;
const int kSpans = kPoles - 3;
const int kPoints = 10000;

// A clamped uniform cubic through the poles, as a kernel curve.
AG_OB *KernelCubic(const std::vector<double> &cv) {
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, kSpans, 0, 0, 1);
  AG_CNODE *n = bs->node0;
  for (int i = 0; i < kPoles; i++, n = n->next) ag_v_copy(&cv[3 * i], n->Pw, 3);
  AG_CURVE *crv = ag_bld_crv(3);
  crv->bs0 = crv->bs = bs;
  crv->nbs = 1;
  return crv;
}

void UniformKnots(TColStd_Array1OfReal &k, TColStd_Array1OfInteger &m) {
  for (int i = 0; i <= kSpans; i++) {
    k.SetValue(i + 1, i);
    m.SetValue(i + 1, (i == 0 || i == kSpans) ? 4 : 1);
  }
}

Handle(Geom_BSplineCurve) OcctCubic(const std::vector<double> &cv) {
  TColgp_Array1OfPnt poles(1, kPoles);
  for (int i = 0; i < kPoles; i++) poles.SetValue(i + 1, gp_Pnt(cv[3 * i], cv[3 * i + 1], cv[3 * i + 2]));
  TColStd_Array1OfReal k(1, kSpans + 1);
  TColStd_Array1OfInteger m(1, kSpans + 1);
  UniformKnots(k, m);
  return new Geom_BSplineCurve(poles, k, m, 3);
}

struct Fixture {
  FlowState flow{};
  SculptData sculpt{};
  AG_OB *blade = nullptr;
  Handle(Geom_BSplineCurve) occtSource, occtTarget;
  Handle(Geom2d_BSplineCurve) occtBlade;
  double sourceLength = 0, targetLength = 0;
  std::vector<gp_Pnt> points, bladePoints;

  Fixture() {
    ag_init();
    std::vector<double> a, b, c;
    for (int i = 0; i < kPoles; i++) {
      a.insert(a.end(), {(double)i, sin(0.4 * i), 0.0});
      b.insert(b.end(), {0.8 * i, 2 * cos(0.3 * i), 0.25 * i});
      c.insert(c.end(), {10 + 0.6 * sin(0.7 * i), (double)i, 0.0});
    }
    flow.source.curve = KernelCubic(a);
    flow.target.curve = KernelCubic(b);
    if (!PrepareFlowBackbone(&flow.source) || !PrepareFlowBackbone(&flow.target)) printf("backbones failed\n");
    blade = KernelCubic(c);
    sculpt.blade = blade;
    sculpt.P0[0] = 10;
    sculpt.P1[0] = 13;
    occtSource = OcctCubic(a);
    occtTarget = OcctCubic(b);
    TColgp_Array1OfPnt2d poles(1, kPoles);
    for (int i = 0; i < kPoles; i++) poles.SetValue(i + 1, gp_Pnt2d(c[3 * i], c[3 * i + 1]));
    TColStd_Array1OfReal k(1, kSpans + 1);
    TColStd_Array1OfInteger m(1, kSpans + 1);
    UniformKnots(k, m);
    occtBlade = new Geom2d_BSplineCurve(poles, k, m, 3);
    GeomAdaptor_Curve sa(occtSource), ta(occtTarget);
    sourceLength = GCPnts_AbscissaPoint::Length(sa, 1e-10 * 20);
    targetLength = GCPnts_AbscissaPoint::Length(ta, 1e-10 * 20);
    // Points near the source backbone, and points in the blade's plane
    // beside it (some the drag sweeps, some it misses).
    unsigned s = 12345;
    auto rnd = [&s] {
      s = s * 1103515245u + 12345u;
      return ((s >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < kPoints; i++) {
      const double x = 0.5 + 19 * rnd();
      points.push_back(gp_Pnt(x, sin(0.4 * x) + rnd() - 0.5, rnd() - 0.5));
      bladePoints.push_back(gp_Pnt(9 + 5 * rnd(), 0.5 + 19 * rnd(), 0));
    }
    Report();
    CountAllocs();
  }
  // Allocations per point over 1,000 points after the first of each map.
  void CountAllocs() {
    double out[3];
    const double first[3] = {points[0].X(), points[0].Y(), points[0].Z()};
    FlowMapPoint(first, out, &flow);
    const double bfirst[3] = {bladePoints[0].X(), bladePoints[0].Y(), 0};
    SculptPointMap(bfirst, out, &sculpt);
    int64_t counts[2] = {0, 0};
    for (int m = 0; m < 2; m++) {
      g_Allocations = 0;
      g_Counting = true;
      for (int i = 1; i <= 1000; i++) {
        const gp_Pnt &q = m == 0 ? points[i] : bladePoints[i];
        const double in[3] = {q.X(), q.Y(), q.Z()};
        if (m == 0) FlowMapPoint(in, out, &flow);
        else SculptPointMap(in, out, &sculpt);
      }
      g_Counting = false;
      counts[m] = g_Allocations;
    }
    printf("allocations in 1000 points after the first: flow %lld, sculpt %lld\n", (long long)counts[0],
           (long long)counts[1]);
    fflush(stdout);
  }

  void FlowOurs(const gp_Pnt &p, double out[3]) {
    const double in[3] = {p.X(), p.Y(), p.Z()};
    FlowMapPoint(in, out, &flow);
  }
  // The frame of the curve at t from its tangent and the fixed up z.
  static void OcctFrame(const Handle(Geom_BSplineCurve) &c, double t, gp_Pnt &o, gp_Dir axes[3]) {
    gp_Vec d;
    c->D1(t, o, d);
    axes[0] = gp_Dir(d);
    axes[1] = gp_Dir(gp_Vec(0, 0, 1).Crossed(gp_Vec(axes[0])));
    axes[2] = axes[0].Crossed(axes[1]);
  }
  void FlowOcct(const gp_Pnt &p, double out[3]) {
    GeomAPI_ProjectPointOnCurve proj(p, occtSource);
    if (proj.NbPoints() == 0) return;
    const double t = proj.LowerDistanceParameter();
    GeomAdaptor_Curve sa(occtSource), ta(occtTarget);
    const double along = GCPnts_AbscissaPoint::Length(sa, sa.FirstParameter(), t, 1e-10 * 20);
    const double f = fmin(1.0, fmax(0.0, along / sourceLength));
    GCPnts_AbscissaPoint inv(1e-10 * 20, ta, f * targetLength, ta.FirstParameter());
    const double t2 = inv.Parameter();
    gp_Pnt o, o2;
    gp_Dir a[3], b[3];
    OcctFrame(occtSource, t, o, a);
    OcctFrame(occtTarget, t2, o2, b);
    const gp_Vec v(o, p);
    gp_Vec q = gp_Vec(o2.XYZ());
    for (int k = 0; k < 3; k++) q += v.Dot(gp_Vec(a[k])) * gp_Vec(b[k]);
    out[0] = q.X(), out[1] = q.Y(), out[2] = q.Z();
  }
  void SculptOurs(const gp_Pnt &p, double out[3]) {
    const double in[3] = {p.X(), p.Y(), p.Z()};
    SculptPointMap(in, out, &sculpt);
  }
  void SculptOcct(const gp_Pnt &p, double out[3]) {
    out[0] = p.X(), out[1] = p.Y(), out[2] = p.Z();
    const gp_Pnt2d a(p.X(), p.Y());
    const gp_Vec2d d(sculpt.P0[0] - sculpt.P1[0], sculpt.P0[1] - sculpt.P1[1]);
    Handle(Geom2d_TrimmedCurve) seg = new Geom2d_TrimmedCurve(new Geom2d_Line(a, gp_Dir2d(d)), 0, d.Magnitude());
    Geom2dAPI_InterCurveCurve x(seg, occtBlade, 2e-10);
    if (x.NbPoints() == 0) return;
    const gp_Pnt2d X = x.Point(1);
    out[0] = X.X() - d.X(), out[1] = X.Y() - d.Y();
  }

  // The target parameter of a flowed point's foot: both engines put the
  // image in the normal plane of the target at the parameter they found.
  double TargetFoot(const double p[3]) {
    GeomAPI_ProjectPointOnCurve proj(gp_Pnt(p[0], p[1], p[2]), occtTarget);
    return proj.NbPoints() ? proj.LowerDistanceParameter() : -1;
  }

  void Report() {
    double flowGap = 0, sculptGap = 0;
    int moved = 0;
    for (int i = 0; i < 200; i++) {
      double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
      FlowOurs(points[i], a);
      FlowOcct(points[i], b);
      flowGap = fmax(flowGap, fabs(TargetFoot(a) - TargetFoot(b)));
      double c[3], d[3];
      SculptOurs(bladePoints[i], c);
      SculptOcct(bladePoints[i], d);
      sculptGap = fmax(sculptGap, sqrt((c[0] - d[0]) * (c[0] - d[0]) + (c[1] - d[1]) * (c[1] - d[1])));
      moved += fabs(c[0] - bladePoints[i].X()) > 1e-12;
    }
    printf("flow: largest difference of the target parameter, zento - occt: %.3g\n", flowGap);
    printf("sculpt: %d of 200 points pushed; largest difference zento - occt: %.3g\n", moved, sculptGap);
    fflush(stdout);
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

template <typename Q>
void Loop(benchmark::State &state, const std::vector<gp_Pnt> &pts, Q q) {
  double out[3] = {0, 0, 0}, sum = 0;
  size_t i = 0;
  for (auto _ : state) {
    q(pts[i], out);
    sum += out[0];
    if (++i == pts.size()) i = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void FlowZento(benchmark::State &state) {
  Loop(state, F().points, [](const gp_Pnt &p, double *o) { F().FlowOurs(p, o); });
}
void FlowOcct(benchmark::State &state) {
  Loop(state, F().points, [](const gp_Pnt &p, double *o) { F().FlowOcct(p, o); });
}
void SculptZento(benchmark::State &state) {
  Loop(state, F().bladePoints, [](const gp_Pnt &p, double *o) { F().SculptOurs(p, o); });
}
void SculptOcct(benchmark::State &state) {
  Loop(state, F().bladePoints, [](const gp_Pnt &p, double *o) { F().SculptOcct(p, o); });
}

}  // namespace

BENCHMARK(FlowZento)->Name("FlowMapPoint/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(FlowOcct)->Name("FlowMapPoint/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK(SculptZento)->Name("SculptMapPoint/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(SculptOcct)->Name("SculptMapPoint/occt")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
