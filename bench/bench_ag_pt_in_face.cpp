// Point in face and nearest point of a shell: ag_pt_in_face over 10 000
// fixed (u, v) of a plate with 20 circular holes and of a bicubic face
// with three (u, v) circle holes, beside OCCT's BRepClass_FaceClassifier on
// the same faces; ag_face_bnd_near_pt from 1 000 points about a box, a
// sphere and the 200-face prism (bench_prism200.h), beside
// BRepExtrema_DistShapeShape from a vertex to the same shells.  The
// classifications and distances are compared once before the runs; the
// ratios (ours over OCCT's, per point) are printed after them.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <benchmark/benchmark.h>
#include <gp_Ax2d.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>
#include <math.h>
#include <stdio.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "bench_prism200.h"
#include "face_near_fixtures.h"

namespace {

/* ------------------------------------------------------------------------
 * Faces
 * ------------------------------------------------------------------------ */

struct FaceCase {
  const char *name = "";
  AG_FACE *face = nullptr;
  TopoDS_Face occ;
  // Parallel to occ_uv: the pair uv[2k], uv[2k + 1] and occ_uv[k] name the same point, so both
  // lists must be filled together.
  std::vector<double> uv;      // ours, 2 per point
  std::vector<gp_Pnt2d> occ_uv;  // the same points in OCCT's parameters
};

/* A circle hole of the given centre and radius in OCCT's parameter plane
 * of surf, clockwise. */
TopoDS_Wire OcctUvHole(const Handle(Geom_Surface) & surf, const NearHole &h) {
  // The circle lives in the (u, v) plane of surf, so on a curved surface the hole is round in
  // parameters, not in space.
  Handle(Geom2d_Circle) c = new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(h.cx, h.cy), gp_Dir2d(1, 0)), h.r);
  TopoDS_Edge e = BRepBuilderAPI_MakeEdge(c, surf).Edge();
  TopoDS_Wire w = BRepBuilderAPI_MakeWire(e).Wire();
  // An edge made from a 2D curve and a surface has no 3D curve yet; this adds one to the edges of
  // w before the wire bounds a face.
  BRepLib::BuildCurves3d(w);
  // The circle runs counterclockwise; reversing the wire makes it bound a hole, with the face's
  // material outside it.
  return TopoDS::Wire(w.Reversed());
}

/* 20 holes of radius 0.6 on a 5 x 4 grid in the 10 x 8 plate. */
std::vector<NearHole> PlateHoles() {
  std::vector<NearHole> h;
  // Centres fall on x = 1, 3, 5, 7, 9 and y = 1, 3, 5, 7. Neighbouring holes stay 2 - 1.2 = 0.8
  // apart and the outer ones 1 - 0.6 = 0.4 from the plate's edge, so no loops touch.
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 4; j++) h.push_back({1.0 + 2.0 * i, 1.0 + 2.0 * j, 0.6});
  return h;
}

/* A bicubic Bezier patch over [0, 1]^2 with a wavy net, for both kernels. */
void BicubicNet(double P[4][4][3]) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      // i runs along u and j along v. Both kernels read their poles from this one net, so a change
      // here keeps the two surfaces equal. x depends on i alone, in equal steps of 4/3, while y
      // and z carry the waves.
      P[i][j][0] = i / 3.0 * 4.0;
      P[i][j][1] = j / 3.0 * 3.0 + 0.3 * sin(1.7 * i);
      P[i][j][2] = ((i + j) % 2 ? 0.8 : -0.5) + 0.2 * i * j;
    }
}

AG_SURFACE *AgBicubic() {
  double P[4][4][3];
  BicubicNet(P);
  AG_SURFACE *s = ag_bld_bez_srf(3, 0, 3, 3, 0, 0, 0, 0);
  if (!s) return nullptr;
  // The poles form a linked grid: vnext steps to the next j and unext to the next i. Swapping the
  // two would exchange u and v against the OCCT surface, and the holes would no longer match.
  AG_SNODE *row = s->node0;
  for (int j = 0; j < 4; j++, row = row->vnext) {
    AG_SNODE *n = row;
    for (int i = 0; i < 4; i++, n = n->unext)
      for (int d = 0; d < 3; d++) n->Pw[d] = P[i][j][d];
  }
  // The poles were written after the surface was built, so its box has to be brought up to date
  // here.
  ag_box_update(s);
  return s;
}

Handle(Geom_BSplineSurface) OcctBicubic() {
  double P[4][4][3];
  BicubicNet(P);
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) poles.SetValue(i + 1, j + 1, gp_Pnt(P[i][j][0], P[i][j][1], P[i][j][2]));
  TColStd_Array1OfReal knots(1, 2);
  TColStd_Array1OfInteger mults(1, 2);
  knots.SetValue(1, 0.0), knots.SetValue(2, 1.0);
  // Multiplicity 4 (degree 3 plus 1) at both end knots leaves a single Bezier span on [0, 1], and
  // 4 + 4 = 4 poles + 3 + 1 as OCCT requires.
  mults.SetValue(1, 4), mults.SetValue(2, 4);
  return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

// Given in (u, v) and used for both kernels and for LoopGap. The circles must stay apart and
// inside the unit square: the third, the closest to an edge, reaches v = 0.75 + 0.18 = 0.93.
const std::vector<NearHole> kBicubicHoles = {{0.3, 0.3, 0.15}, {0.7, 0.4, 0.12}, {0.5, 0.75, 0.18}};

std::vector<FaceCase> &FaceCases() {
  static std::vector<FaceCase> cases;
  // Built on the first call and unchanged afterwards, so references to its elements stay valid
  // between benchmarks. The position in the list is the benchmark argument.
  if (!cases.empty()) return cases;
  ag_init();
  // One generator with a fixed seed serves both cases in turn, so each run of the program gets the
  // same points, but changing the plate's draws also moves the bicubic's.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  const int n = 10000;
  {
    FaceCase c;
    c.name = "plate, 20 holes";
    c.face = NearHoledPlate(10, 8, PlateHoles());
    BRepBuilderAPI_MakePolygon poly(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 8, 0),
                                    gp_Pnt(0, 8, 0), Standard_True);
    BRepBuilderAPI_MakeFace mf(gp_Pln(), poly.Wire());
    for (const NearHole &h : PlateHoles()) {
      TopoDS_Edge e = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(h.cx, h.cy, 0), gp_Dir(0, 0, 1)), h.r)).Edge();
      // The outer polygon and the circles both run counterclockwise about +z, hence the reversal
      // for holes.
      mf.Add(TopoDS::Wire(BRepBuilderAPI_MakeWire(e).Wire().Reversed()));
    }
    c.occ = mf.Face();
    for (int k = 0; k < n; k++) {
      // Points reach 0.5 beyond the plate on each side, so about a fifth of them (1 - 80/99) lie
      // outside its rectangle and test the outer loop too.
      const double P[3] = {-0.5 + 11 * U(rng), -0.5 + 9 * U(rng), 0};
      double uv[2] = {0, 0};
      int st = 0;
      ag_pt_on_bs_srf(c.face->srf, P, uv, &st);
      if (P[0] < 0 || P[0] > 10 || P[1] < 0 || P[1] > 8) {
        // Beyond the patch: its (u, v) by the plane's linear map.
        double P0[3], Pu[3], Pv[3];
        ag_eval_srf_d1(0.5, 0.5, c.face->srf, P0, Pu, Pv);
        // A plane has constant derivatives, so one evaluation in the middle gives the map
        // everywhere. Dividing by Pu[0] and Pv[1] alone needs u along x and v along y. If u spans
        // [0, 1] over the width 10, x = -0.5 gives 0.5 + (-0.5 - 5) / 10 = -0.05.
        uv[0] = 0.5 + (P[0] - P0[0]) / Pu[0];
        uv[1] = 0.5 + (P[1] - P0[1]) / Pv[1];
      }
      c.uv.push_back(uv[0]), c.uv.push_back(uv[1]);
      // The default gp_Pln is the xy plane with its origin at 0, so OCCT's parameters are x and y
      // themselves.
      c.occ_uv.emplace_back(P[0], P[1]);
    }
    cases.push_back(c);
  }
  {
    FaceCase c;
    c.name = "bicubic, 3 holes";
    c.face = NearUvHoledFace(AgBicubic(), kBicubicHoles);
    Handle(Geom_BSplineSurface) s = OcctBicubic();
    BRepBuilderAPI_MakeFace mf(s, 0, 1, 0, 1, 1e-7);
    for (const NearHole &h : kBicubicHoles) mf.Add(OcctUvHole(s, h));
    c.occ = mf.Face();
    for (int k = 0; k < n; k++) {
      const double u = -0.05 + 1.1 * U(rng), v = -0.05 + 1.1 * U(rng);
      c.uv.push_back(u), c.uv.push_back(v);
      // Both bicubics have the domain [0, 1] in u and v, so here the same pair serves both
      // kernels.
      c.occ_uv.emplace_back(u, v);
    }
    cases.push_back(c);
  }
  return cases;
}

/* Distance in the plane from (x, y) to the loops of a case (the outer
 * rectangle and the holes), to leave out points on a boundary. */
double LoopGap(double x, double y, double w, double h, const std::vector<NearHole> &holes) {
  // For the plate, the point (1, 1) is 1 from the nearest side and 0.6 from the circle about it,
  // so the gap is 0.6.
  double g = fmin(fmin(fabs(x), fabs(x - w)), fmin(fabs(y), fabs(y - h)));
  for (const NearHole &k : holes) g = fmin(g, fabs(hypot(x - k.cx, y - k.cy) - k.r));
  return g;
}

/* Compares the classifications once; prints the count of differences. */
void CheckFaces() {
  // The library calls a benchmark function several times, for each argument and while it settles
  // the iteration count; the flag keeps the comparison to one pass.
  static bool done = false;
  if (done) return;
  done = true;
  for (FaceCase &c : FaceCases()) {
    // The first letter of the name selects the loops to measure against, so renaming a case can
    // break this choice.
    const bool plate = c.name[0] == 'p';
    int compared = 0, differ = 0;
    for (size_t k = 0; k < c.occ_uv.size(); k++) {
      const gp_Pnt2d &q = c.occ_uv[k];
      const double gap = plate ? LoopGap(q.X(), q.Y(), 10, 8, PlateHoles())
                               : LoopGap(q.X(), q.Y(), 1, 1, kBicubicHoles);
      // This close to a loop the tolerances of the two kernels decide the answer, so a difference
      // would tell nothing.
      if (gap < 1e-7) continue;
      int on = 0;
      const int ours = ag_pt_in_face(c.face, c.uv[2 * k], c.uv[2 * k + 1], &on);
      BRepClass_FaceClassifier cl(c.occ, q, 1e-9);
      // Only IN counts as inside; ON and OUT both become 0.
      const int theirs = cl.State() == TopAbs_IN ? 1 : 0;
      compared++;
      if (ours != theirs) differ++;
    }
    printf("%-18s %d points compared, %d classified differently\n", c.name, compared, differ);
  }
}

void BM_PtInFace(benchmark::State &state) {
  // Runs before the timed loop, so neither the comparison nor the building of the cases enters the
  // measurement.
  CheckFaces();
  FaceCase &c = FaceCases()[(size_t)state.range(0)];
  // RatioReporter pairs our run with OCCT's by this label, so both functions must set the same one
  // for the same argument.
  state.SetLabel(c.name);
  const size_t n = c.occ_uv.size();
  for (auto _ : state)
    for (size_t k = 0; k < n; k++) {
      int on = 0;
      benchmark::DoNotOptimize(ag_pt_in_face(c.face, c.uv[2 * k], c.uv[2 * k + 1], &on));
    }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)n);
}

void BM_OcctFaceClassify(benchmark::State &state) {
  FaceCase &c = FaceCases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state)
    for (const gp_Pnt2d &q : c.occ_uv) {
      // The classifier is constructed anew for each point, so its set-up is part of OCCT's time.
      BRepClass_FaceClassifier cl(c.occ, q, 1e-9);
      benchmark::DoNotOptimize(cl.State());
    }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)c.occ_uv.size());
}

/* ------------------------------------------------------------------------
 * Shells
 * ------------------------------------------------------------------------ */

struct ShellCase {
  const char *name = "";
  AG_SHELL *sh = nullptr;
  TopoDS_Shape occ;  // the shell itself, so that inside points see the faces
  std::vector<gp_Pnt> pts;
};

TopoDS_Shape FirstShell(const TopoDS_Shape &s) {
  // The explorer finds the first shell inside a solid; a shape without one is returned as it is.
  // From the centre of the sphere the shell is 1.5 away, whereas the solid would give 0.
  TopExp_Explorer ex(s, TopAbs_SHELL);
  return ex.More() ? ex.Current() : s;
}

std::vector<gp_Pnt> AboutBox(const double *lo, const double *hi, int n) {
  // Seeded on each call, so equal bounds give equal points: the box and the prism are queried at
  // the same places.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(0.0, 1.0);
  std::vector<gp_Pnt> p;
  for (int k = 0; k < n; k++)
    p.emplace_back(lo[0] + U(rng) * (hi[0] - lo[0]), lo[1] + U(rng) * (hi[1] - lo[1]),
                   lo[2] + U(rng) * (hi[2] - lo[2]));
  return p;
}

std::vector<ShellCase> &ShellCases() {
  static std::vector<ShellCase> cases;
  if (!cases.empty()) return cases;
  ag_init();
  const double c[3] = {0, 0, 0}, e[3] = {2, 2, 2};
  const double blo[3] = {-0.5, -0.5, -0.5}, bhi[3] = {2.5, 2.5, 2.5};
  int st = 0;
  ShellCase box;
  box.name = "box";
  box.sh = ag_sh_box_pts(c, e);
  box.occ = BRepPrimAPI_MakeBox(2, 2, 2).Shell();
  box.pts = AboutBox(blo, bhi, 1000);
  cases.push_back(box);
  ShellCase sph;
  sph.name = "sphere";
  AG_SURFACE *s = ag_srf_sphere(c, 1.5, &st);
  sph.sh = ag_srf_to_sh(&s);
  sph.occ = FirstShell(BRepPrimAPI_MakeSphere(1.5).Shape());
  const double slo[3] = {-2, -2, -2}, shi[3] = {2, 2, 2};
  sph.pts = AboutBox(slo, shi, 1000);
  cases.push_back(sph);
  ShellCase pr;
  pr.name = "prism200";
  pr.sh = BenchPrism200();
  pr.occ = FirstShell(BenchOcctPrism200());
  pr.pts = AboutBox(blo, bhi, 1000);
  cases.push_back(pr);
  return cases;
}

double OcctDist(const TopoDS_Shape &s, const gp_Pnt &p) {
  BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(p).Vertex(), s);
  // The -1 for a failure shows up in CheckShells as a difference of at least 1, since the distance
  // it is compared with is not negative.
  return d.IsDone() ? d.Value() : -1;
}

void CheckShells() {
  static bool done = false;
  if (done) return;
  done = true;
  for (ShellCase &c : ShellCases()) {
    double worst = 0;
    int missed = 0;
    for (const gp_Pnt &p : c.pts) {
      const double P[3] = {p.X(), p.Y(), p.Z()};
      AG_FACE *f = nullptr;
      double d = 0;
      // A point without an answer is counted apart and leaves the largest difference untouched.
      if (!ag_face_bnd_near_pt(c.sh, P, &f, nullptr, nullptr, &d)) {
        missed++;
        continue;
      }
      worst = fmax(worst, fabs(d - OcctDist(c.occ, p)));
    }
    printf("%-10s %zu points, largest distance difference %.3g, %d without answer\n", c.name,
           c.pts.size(), worst, missed);
  }
}

void BM_FaceBndNearPt(benchmark::State &state) {
  CheckShells();
  ShellCase &c = ShellCases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state)
    for (const gp_Pnt &p : c.pts) {
      const double P[3] = {p.X(), p.Y(), p.Z()};
      AG_FACE *f = nullptr;
      double d = 0;
      benchmark::DoNotOptimize(ag_face_bnd_near_pt(c.sh, P, &f, nullptr, nullptr, &d));
    }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)c.pts.size());
}

void BM_OcctDistShapeShape(benchmark::State &state) {
  ShellCase &c = ShellCases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state)
    for (const gp_Pnt &p : c.pts) benchmark::DoNotOptimize(OcctDist(c.occ, p));
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)c.pts.size());
}

// The ranges are indices into FaceCases() (two entries) and, below, ShellCases() (three); a new
// case is not run until its range grows.
BENCHMARK(BM_PtInFace)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctFaceClassify)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceBndNearPt)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctDistShapeShape)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

/* Keeps each run's time per iteration by name and label for the ratios. */
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keys look like "BM_PtInFace|plate, 20 holes". Values are in the unit set at registration,
  // milliseconds for all four, so both members of a pair need the same unit for their ratio to
  // hold.
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run> &runs) override {
    // The name "BM_PtInFace/0" is cut at the slash, and a later run with the same key replaces the
    // earlier one.
    for (const Run &r : runs)
      ns[r.benchmark_name().substr(0, r.benchmark_name().find('/')) + "|" + r.report_label] =
          r.GetAdjustedRealTime();
    // The base class does the usual console printing, which would be lost without this call.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Ours first, OCCT's second; the strings must match the function names as registered.
  const char *pairs[2][2] = {{"BM_PtInFace", "BM_OcctFaceClassify"},
                             {"BM_FaceBndNearPt", "BM_OcctDistShapeShape"}};
  printf("\nratio ours / OCCT (below 1: ahead)\n");
  for (auto &pr : pairs)
    for (auto &kv : rep.ns) {
      const std::string name = kv.first.substr(0, kv.first.find('|'));
      if (name != pr[0]) continue;
      const std::string label = kv.first.substr(kv.first.find('|') + 1);
      auto peer = rep.ns.find(std::string(pr[1]) + "|" + label);
      // A filter on the command line may have left the peer out; then no ratio is printed. Both
      // sides pass over the same points in one iteration, so 2 ms against 8 ms gives 0.250 per
      // point as well.
      if (peer != rep.ns.end())
        printf("%-22s %-18s %.3f\n", pr[0], label.c_str(), kv.second / peer->second);
    }
  benchmark::Shutdown();
  return 0;
}
