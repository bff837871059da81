// bench_gi_contour.cpp: contour's work on a torus (R = 3, r = 1, axis z)
// cut by 100 planes across it along z: each plane's section of the face
// (ag_ob_plane_section at the model's distance tolerance, the command's
// call) with the pieces chained (ag_crvs_chain at twice the tolerance, as
// the command chains them before adding), beside OCCT's BRepAlgoAPI_Section
// of the same rational B-spline torus by the same planes.
//
// Before timing it prints, for each side, the curve count and the
// Hausdorff distance between its curves and the exact sections (at height
// h the circles of radius 3 -+ sqrt(1 - h^2)): the largest distance of a
// curve sample from the nearer circle, and of a circle sample from the
// curves (their polylines of 8000 points, whose chords stay within 2e-7 of
// them).
#include <math.h>
#include <stdio.h>

#include <vector>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_entry.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_list.h"
#include "ag/ag_topo_ops.h"
#include "bench_util.h"

namespace {

constexpr int kPlanes = 100;
constexpr double kR = 3, kr = 1;
constexpr int kSamples = 500;     // measured per curve
constexpr int kPolyline = 8000;   // polyline points per curve (chords within 2e-7 of it)
constexpr int kExact = 200;       // per exact circle

double Level(int k) { return -kr + 2 * kr * (k + 0.5) / kPlanes; }

typedef std::vector<double> Polyline;  // x, y, z triples

struct Fixture {
  AG_FACE *face = nullptr;
  double tol = AG_TOL_DIST;
  TopoDS_Face peer;
  Fixture() {
    ag_init();
    ag_tol_dist(&tol);
    const double C[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
    AG_SURFACE *srf = nullptr;
    // The inner rim radius R - r and the tube radius r.
    if (ag_con_torus(C, Z, kR - kr, kr, &srf) != 0 || !srf) return;
    AF_NURB_SRF n;
    if (AF_ConvertAG_SURFACEToNurbSrf(srf, &n) == 0) {
      peer = PeerFace(n);
      free(n.knot[0]);
      free(n.knot[1]);
      free(n.cv);
    }
    face = ag_face_from_srf(srf);
  }
  // The same rational net as an OCCT face.
  static TopoDS_Face PeerFace(const AF_NURB_SRF &n) {
    const int w = n.dim + n.is_rat;
    TColgp_Array2OfPnt poles(1, n.cv_count[0], 1, n.cv_count[1]);
    TColStd_Array2OfReal weights(1, n.cv_count[0], 1, n.cv_count[1]);
    for (int i = 0; i < n.cv_count[0]; i++)
      for (int j = 0; j < n.cv_count[1]; j++) {
        const double *h = n.cv + (i * n.cv_count[1] + j) * w, wt = n.is_rat ? h[3] : 1.0;
        poles.SetValue(i + 1, j + 1, gp_Pnt(h[0] / wt, h[1] / wt, h[2] / wt));
        weights.SetValue(i + 1, j + 1, wt);
      }
    std::vector<double> kd[2];
    std::vector<int> km[2];
    for (int d = 0; d < 2; d++) {
      for (int i = 0; i < n.order[d] + n.cv_count[d] - 2; i++) {
        if (!kd[d].empty() && kd[d].back() == n.knot[d][i]) {
          km[d].back()++;
        } else {
          kd[d].push_back(n.knot[d][i]);
          km[d].push_back(1);
        }
      }
      km[d].front()++;
      km[d].back()++;
    }
    TColStd_Array1OfReal ku(1, (int)kd[0].size()), kv(1, (int)kd[1].size());
    TColStd_Array1OfInteger mu(1, (int)km[0].size()), mv(1, (int)km[1].size());
    for (size_t i = 0; i < kd[0].size(); i++) ku.SetValue((int)i + 1, kd[0][i]), mu.SetValue((int)i + 1, km[0][i]);
    for (size_t i = 0; i < kd[1].size(); i++) kv.SetValue((int)i + 1, kd[1][i]), mv.SetValue((int)i + 1, km[1][i]);
    Handle(Geom_BSplineSurface) s =
        new Geom_BSplineSurface(poles, weights, ku, kv, mu, mv, n.order[0] - 1, n.order[1] - 1);
    return BRepBuilderAPI_MakeFace(s, 1e-7);
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

// One plane: the section's curves chained, as the command has them before
// adding.  The chains are handed back (owned by the caller) when asked.
int OurPlane(int k, std::vector<AG_CURVE *> *keep) {
  const double P[3] = {0, 0, Level(k)}, N[3] = {0, 0, 1};
  AG_LIST *list = nullptr;
  ag_ob_plane_section(F().face, P, N, F().tol, &list);
  std::vector<AG_CURVE *> curves;
  AG_LINK *l = list ? list->link0 : nullptr;
  for (int i = 0; l && i < list->length; i++, l = l->next) {
    if (ag_type(l->ob) == AG_ID_CURVE && l->flag) {
      curves.push_back((AG_CURVE *)l->ob);
      l->flag = 0;
    }
    if (l->next == list->link0) break;
  }
  int chains = 0;
  if (!curves.empty()) chains = ag_crvs_chain((int)curves.size(), curves.data(), 2 * F().tol, 0);
  for (AG_CURVE *c : curves) {
    if (!c) continue;
    if (keep) {
      keep->push_back(c);
    } else {
      AG_OB *o = c;
      ag_ob_delete(&o);
    }
  }
  AG_OB *o = list;
  if (o) ag_ob_delete(&o);
  return chains;
}

int PeerPlane(int k, std::vector<TopoDS_Edge> *keep) {
  BRepAlgoAPI_Section sec(F().peer, gp_Pln(gp_Pnt(0, 0, Level(k)), gp_Dir(0, 0, 1)));
  int edges = 0;
  for (TopExp_Explorer e(sec.Shape(), TopAbs_EDGE); e.More(); e.Next(), edges++)
    if (keep) keep->push_back(TopoDS::Edge(e.Current()));
  return edges;
}

void BM_Contour_Zento(benchmark::State &state) {
  int chains = 0;
  for (auto _ : state)
    for (int k = 0; k < kPlanes; k++) chains += OurPlane(k, nullptr);
  benchmark::DoNotOptimize(chains);
  state.SetItemsProcessed(state.iterations() * kPlanes);
}

void BM_Contour_Occt(benchmark::State &state) {
  int edges = 0;
  for (auto _ : state)
    for (int k = 0; k < kPlanes; k++) edges += PeerPlane(k, nullptr);
  benchmark::DoNotOptimize(edges);
  state.SetItemsProcessed(state.iterations() * kPlanes);
}

// ---- Accuracy ----

// The distance from X to the exact section at height h.
double ExactDistance(const double X[3], double h) {
  const double s = sqrt(fmax(0.0, kr * kr - h * h)), rho = hypot(X[0], X[1]);
  const double d = fmin(fabs(rho - (kR - s)), fabs(rho - (kR + s)));
  return hypot(d, X[2] - h);
}

// The distance from X to the nearest segment of the polylines.
double ToPolylines(const double X[3], const std::vector<Polyline> &lines) {
  double best = 1e300;
  for (const Polyline &p : lines)
    for (size_t i = 0; i + 5 < p.size(); i += 3) {
      const double *A = &p[i], *B = &p[i + 3];
      double AB[3], AX[3], ab = 0, t = 0;
      for (int d = 0; d < 3; d++) AB[d] = B[d] - A[d], AX[d] = X[d] - A[d], ab += AB[d] * AB[d], t += AB[d] * AX[d];
      t = ab > 0 ? fmin(1.0, fmax(0.0, t / ab)) : 0.0;
      double d2 = 0;
      for (int d = 0; d < 3; d++) d2 += (AX[d] - t * AB[d]) * (AX[d] - t * AB[d]);
      best = fmin(best, d2);
    }
  return sqrt(best);
}

// The Hausdorff distance of one plane's curves (their samples and dense
// polylines) to its exact circles.
double Hausdorff(int k, const std::vector<Polyline> &samples, const std::vector<Polyline> &lines) {
  const double h = Level(k), s = sqrt(kr * kr - h * h);
  double worst = 0;
  for (const Polyline &p : samples)
    for (size_t i = 0; i < p.size(); i += 3) worst = fmax(worst, ExactDistance(&p[i], h));
  for (double rho : {kR - s, kR + s})
    for (int i = 0; i < kExact; i++) {
      const double a = 2 * M_PI * (i + 0.3) / kExact, X[3] = {rho * cos(a), rho * sin(a), h};
      worst = fmax(worst, ToPolylines(X, lines));
    }
  return worst;
}

template <typename Eval>
Polyline Sample(double t0, double t1, int n, Eval eval) {
  Polyline p;
  for (int i = 0; i <= n; i++) {
    double X[3];
    eval(t0 + (t1 - t0) * i / n, X);
    p.insert(p.end(), X, X + 3);
  }
  return p;
}

void PrintAccuracy() {
  double ours = 0, peer = 0;
  size_t ourCurves = 0, peerEdges = 0;
  for (int k = 0; k < kPlanes; k++) {
    std::vector<AG_CURVE *> chains;
    OurPlane(k, &chains);
    std::vector<Polyline> samples, lines;
    for (AG_CURVE *c : chains) {
      double d[2];
      ag_domain(c, d);
      auto eval = [c](double t, double *X) { ag_eval1_0(t, c, X); };
      samples.push_back(Sample(d[0], d[1], kSamples, eval));
      lines.push_back(Sample(d[0], d[1], kPolyline, eval));
      AG_OB *o = c;
      ag_ob_delete(&o);
    }
    ourCurves += lines.size();
    ours = fmax(ours, lines.empty() ? 1e300 : Hausdorff(k, samples, lines));
    std::vector<TopoDS_Edge> edges;
    PeerPlane(k, &edges);
    samples.clear();
    lines.clear();
    for (const TopoDS_Edge &e : edges) {
      BRepAdaptor_Curve c(e);
      auto eval = [&c](double t, double *X) {
        const gp_Pnt p = c.Value(t);
        X[0] = p.X(), X[1] = p.Y(), X[2] = p.Z();
      };
      samples.push_back(Sample(c.FirstParameter(), c.LastParameter(), kSamples, eval));
      lines.push_back(Sample(c.FirstParameter(), c.LastParameter(), kPolyline, eval));
    }
    peerEdges += lines.size();
    peer = fmax(peer, lines.empty() ? 1e300 : Hausdorff(k, samples, lines));
  }
  printf("torus R = 3, r = 1, %d planes along z, tolerance %g\n", kPlanes, F().tol);
  printf("zento: %zu chained curves, Hausdorff distance to the exact sections %.3g\n", ourCurves, ours);
  printf("occt BRepAlgoAPI_Section: %zu edges, Hausdorff distance to the exact sections %.3g\n", peerEdges, peer);
}

}  // namespace

BENCHMARK(BM_Contour_Zento)->Name("contour_torus_100_planes/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contour_Occt)->Name("contour_torus_100_planes/occt")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!F().face || F().peer.IsNull()) {
    fprintf(stderr, "the torus could not be made\n");
    return 1;
  }
  PrintAccuracy();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
