// bench_gi_patch.cpp: the patch fitting engine (GI_FitPatch: sampling,
// parameters, starting patch, the kernel's fitter) on the four edges of a
// saddle hole, at N = 600 with 40 x 40 spans and at the defaults (80, 6 x
// 6), beside OCCT's BRepOffsetAPI_MakeFilling on the same four edges with
// their face as G1 support.  Before the timings it prints, for both, the
// largest distance from the boundary edges and the largest angle to the
// saddle's normals, measured on 10^4 samples along the edges.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <gp_Vec.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include "ag/ag.h"
#include "ag/ag_invert.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "bench_util.h"
#include "gi/gi_patch.h"

namespace {

constexpr int kSamples = 10000;
const double kCorners[4][3] = {{-1, -1, 1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, -1}};

// The bilinear saddle through the corners, as a kernel face (its four
// sides are the hole's edges) and as an OCCT face.
AG_FACE *SaddleFace() {
  AG_SURFACE *s = ag_srf_4pt(kCorners[0], kCorners[1], kCorners[2], kCorners[3]);
  return s ? ag_face_from_srf(s) : nullptr;
}

// The pole count is read at run time: with a constant one the compiler's
// bound checks misread OCCT's row table.
volatile int g_Two = 2;

TopoDS_Face PeerSaddle() {
  const int n = g_Two;
  TColgp_Array2OfPnt poles(1, n, 1, n);
  poles.SetValue(1, 1, gp_Pnt(kCorners[0][0], kCorners[0][1], kCorners[0][2]));
  poles.SetValue(n, 1, gp_Pnt(kCorners[1][0], kCorners[1][1], kCorners[1][2]));
  poles.SetValue(n, n, gp_Pnt(kCorners[2][0], kCorners[2][1], kCorners[2][2]));
  poles.SetValue(1, n, gp_Pnt(kCorners[3][0], kCorners[3][1], kCorners[3][2]));
  TColStd_Array1OfReal knots(1, 2);
  knots.SetValue(1, 0);
  knots.SetValue(2, 1);
  TColStd_Array1OfInteger mults(1, 2);
  mults.SetValue(1, 2);
  mults.SetValue(2, 2);
  Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 1, 1);
  return BRepBuilderAPI_MakeFace(s, 1e-7);
}

struct Fixture {
  AG_FACE *face = nullptr;
  AG_OB *edges[4] = {nullptr, nullptr, nullptr, nullptr};
  TopoDS_Face peer;
  Fixture() {
    ag_init();
    face = SaddleFace();
    int n = 0;
    AG_TEDGE *t0 = face ? face->ob->te0 : nullptr;
    for (AG_TEDGE *t = t0; t && n < 4; t = t->next == t0 ? nullptr : t->next) edges[n++] = t;
    peer = PeerSaddle();
  }
};
Fixture &F() {
  static Fixture f;
  return f;
}

void SetParameters(int points, int spans) {
  g_PatchParameters = GI_PATCH_DEFAULTS;
  g_PatchParameters.totalPoints = points;
  g_PatchParameters.spansU = g_PatchParameters.spansV = spans;
}

AG_SURFACE *FitOnce() {
  AG_SURFACE *srf = nullptr;
  if (GI_FitPatch(&srf, 4, F().edges) != 0 && srf) {
    AG_OB *ob = srf;
    ag_ob_delete(&ob);
    srf = nullptr;
  }
  return srf;
}

TopoDS_Face PeerFill() {
  BRepOffsetAPI_MakeFilling fill;
  for (TopExp_Explorer e(F().peer, TopAbs_EDGE); e.More(); e.Next())
    fill.Add(TopoDS::Edge(e.Current()), F().peer, GeomAbs_G1);
  fill.Build();
  return fill.IsDone() ? TopoDS::Face(fill.Shape()) : TopoDS_Face();
}

void BM_Patch_Zento(benchmark::State &state, int points, int spans) {
  SetParameters(points, spans);
  for (auto _ : state) {
    AG_SURFACE *s = FitOnce();
    benchmark::DoNotOptimize(s);
    AG_OB *ob = s;
    if (ob) ag_ob_delete(&ob);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Patch_Occt(benchmark::State &state) {
  for (auto _ : state) {
    TopoDS_Face f = PeerFill();
    benchmark::DoNotOptimize(f);
  }
  state.SetItemsProcessed(state.iterations());
}

// Samples along the four edges: points and the saddle's unit normals.
void EdgeSamples(std::vector<gp_Pnt> &pts, std::vector<gp_Dir> &normals) {
  AG_FACE *face = F().face;
  for (AG_OB *e : F().edges) {
    AG_TEDGE *te = (AG_TEDGE *)e;
    double d[2];
    ag_domain(te->pedge, d);
    for (int i = 0; i < kSamples / 4; i++) {
      double uv[3] = {0, 0, 0}, P[3], N[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * (i + 0.5) / (kSamples / 4), te->pedge, uv);
      ag_eval2_pt_nrm(uv[0], uv[1], face->srf, 1, P, N);
      pts.emplace_back(P[0], P[1], P[2]);
      normals.emplace_back(N[0], N[1], N[2]);
    }
  }
}

// The angle in degrees between two unit normals taken as lines, from the
// sine and cosine together: acos alone cannot tell angles below about
// 1e-8 rad from rounding.
double LineAngle(double cosine, double sine) { return atan2(sine, fabs(cosine)) * 180.0 / M_PI; }

// The largest distance and angle (degrees) of a peer surface to the samples.
void PeerErrors(const Handle(Geom_Surface) & s, const std::vector<gp_Pnt> &pts,
                const std::vector<gp_Dir> &normals, double *dist, double *angle) {
  *dist = *angle = 0;
  GeomAPI_ProjectPointOnSurf proj;
  for (size_t i = 0; i < pts.size(); i++) {
    proj.Init(pts[i], s);
    if (!proj.NbPoints()) continue;
    *dist = fmax(*dist, proj.LowerDistance());
    double u, v;
    proj.LowerDistanceParameters(u, v);
    GeomLProp_SLProps props(s, u, v, 1, 1e-9);
    if (!props.IsNormalDefined()) continue;
    *angle = fmax(*angle, LineAngle(props.Normal().Dot(normals[i]), gp_Vec(props.Normal()).Crossed(gp_Vec(normals[i])).Magnitude()));
  }
}

// Gauss-Newton steps on the foot of P, so that the distance measured is
// not the inversion's own tolerance.
void PolishFoot(AG_SURFACE *s, const double P[3], double uv[2]) {
  for (int it = 0; it < 4; it++) {
    double S[3], Su[3], Sv[3];
    ag_eval_srf_d1(uv[0], uv[1], s, S, Su, Sv);
    const double r[3] = {P[0] - S[0], P[1] - S[1], P[2] - S[2]};
    const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
    const double e = ag_v_dot(Su, r, 3), f = ag_v_dot(Sv, r, 3), det = a * c - b * b;
    if (!(fabs(det) > 0.0)) return;
    uv[0] += (c * e - b * f) / det;
    uv[1] += (a * f - b * e) / det;
  }
}

void OurErrors(AG_SURFACE *s, const std::vector<gp_Pnt> &pts, const std::vector<gp_Dir> &normals, double *dist,
               double *angle) {
  *dist = *angle = 0;
  for (size_t i = 0; i < pts.size(); i++) {
    const double P[3] = {pts[i].X(), pts[i].Y(), pts[i].Z()};
    double uv[2] = {0, 0}, Q[3], N[3];
    if (ag_pt_srf_param(s, P, 0, uv) < 0) continue;
    PolishFoot(s, P, uv);
    if (ag_eval2_pt_nrm(uv[0], uv[1], s, 1, Q, N) < 0) continue;
    *dist = fmax(*dist, ag_v_dist(P, Q, 3));
    const gp_Dir n(N[0], N[1], N[2]);
    *angle = fmax(*angle, LineAngle(n.Dot(normals[i]), gp_Vec(n).Crossed(gp_Vec(normals[i])).Magnitude()));
  }
}

void PrintErrors() {
  std::vector<gp_Pnt> pts;
  std::vector<gp_Dir> normals;
  EdgeSamples(pts, normals);
  const int cases[2][2] = {{600, 40}, {80, 6}};
  for (const auto &c : cases) {
    SetParameters(c[0], c[1]);
    AG_SURFACE *s = FitOnce();
    double d = -1, a = -1;
    if (s) OurErrors(s, pts, normals, &d, &a);
    printf("zento N = %d, %d x %d spans: largest distance %.3g, largest angle %.3g deg on %zu samples\n",
           c[0], c[1], c[1], d, a, pts.size());
    AG_OB *ob = s;
    if (ob) ag_ob_delete(&ob);
  }
  TopoDS_Face f = PeerFill();
  double d = -1, a = -1;
  if (!f.IsNull()) PeerErrors(BRep_Tool::Surface(f), pts, normals, &d, &a);
  printf("occt MakeFilling (G1 on the saddle): largest distance %.3g, largest angle %.3g deg\n", d, a);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Patch_Zento, n600_40, 600, 40)->Name("patch_saddle_n600_40x40/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch_Occt)->Name("patch_saddle_n600_40x40/occt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Patch_Zento, n80_6, 80, 6)->Name("patch_saddle_defaults/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Patch_Occt)->Name("patch_saddle_defaults/occt")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  F();
  // ZT_NO_ERRORS=1 leaves the error table out (for profiling the timed loops).
  if (!getenv("ZT_NO_ERRORS")) PrintErrors();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
