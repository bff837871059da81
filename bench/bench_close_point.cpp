// ClosePoint's pruned search over 10^3 and 10^4 faces (spheres, bicubic
// patches and squares trimmed by a round hole, scattered in a box), from
// points inside and outside the cloud, beside the brute force over every
// face and OCCT's BRepExtrema_DistShapeShape from a vertex to a compound
// of the same faces.  The answers are compared once before the runs; the
// number of exact evaluations and the ratios are printed after them.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <benchmark/benchmark.h>
#include <gp_Ax2d.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_topo_ops.h"
#include "commands/close_point.h"
#include "commands/shapes.h"

namespace {

// A bicubic patch about 1.2 by 0.9 with a wavy net, moved by (dx, dy, dz).
void PatchNet(double P[4][4][3], double dx, double dy, double dz) {
  // The x and y terms spread the net evenly, with y waved by row; z alternates by the parity of i
  // + j and gains a twist from i * j. For i = j = 3 the vertex lies at dx + 1.2 and dz - 0.15 +
  // 0.54 = dz + 0.39.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      P[i][j][0] = dx + i / 3.0 * 1.2;
      P[i][j][1] = dy + j / 3.0 * 0.9 + 0.09 * sin(1.7 * i);
      P[i][j][2] = dz + ((i + j) % 2 ? 0.24 : -0.15) + 0.06 * i * j;
    }
}

// A square of side 2h about (x, y) in the plane z with a hole of radius r,
// trimmed by 3-D edges.
AG_FACE *AgHoledSquare(double x, double y, double z, double h, double r) {
  // The first corner is repeated as the fifth point, which closes the polyline.
  const double pts[5][3] = {{x - h, y - h, z}, {x + h, y - h, z}, {x + h, y + h, z},
                            {x - h, y + h, z}, {x - h, y - h, z}};
  AG_OB *outer = PolylineCurveFromPoints(pts, 5);
  const double c[3] = {x, y, z}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *inner = ag_crv_circle_crn(c, r, n, 3, &status);
  // A missing boundary skips the face builder and gives a null face; both curves are released
  // afterwards in either case.
  AG_FACE *f = outer && inner ? ag_face_planar_2crv((AG_CURVE *)outer, inner, 1e-6, 1e-8, &status) : nullptr;
  ag_ob_delete(&outer);
  ag_ob_delete_as(&inner);
  return f;
}

TopoDS_Face OcctHoledSquare(double x, double y, double z, double h, double r) {
  BRepBuilderAPI_MakeWire outer;
  const gp_Pnt c[4] = {gp_Pnt(x - h, y - h, z), gp_Pnt(x + h, y - h, z), gp_Pnt(x + h, y + h, z),
                       gp_Pnt(x - h, y + h, z)};
  // The modulo joins the last corner back to the first, so the four edges form a closed wire.
  for (int i = 0; i < 4; i++) outer.Add(BRepBuilderAPI_MakeEdge(c[i], c[(i + 1) % 4]).Edge());
  BRepBuilderAPI_MakeFace face(gp_Pln(gp_Pnt(x, y, z), gp_Dir(0, 0, 1)), outer.Wire());
  // The circle's axis points down while the plane's normal points up, so this wire runs against
  // the counter-clockwise outer one and bounds a hole instead of a second region.
  gp_Circ circ(gp_Ax2(gp_Pnt(x, y, z), gp_Dir(0, 0, -1)), r);
  face.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circ).Edge()).Wire());
  return face.Face();
}

AG_FACE *AgPatch(const double P[4][4][3]) {
  AG_SURFACE *s = ag_bld_bez_srf(3, 0, 3, 3, 0, 0, 0, 0);
  if (!s) return nullptr;
  AG_SNODE *row = s->node0;
  // Rows follow vnext with j and nodes follow unext with i, so the first index of P runs along u,
  // as it does in OcctPatch.
  for (int j = 0; j < 4; j++, row = row->vnext) {
    AG_SNODE *n = row;
    for (int i = 0; i < 4; i++, n = n->unext)
      for (int d = 0; d < 3; d++) n->Pw[d] = P[i][j][d];
  }
  // The box depends on the vertices, so it is updated only after all 16 have been written.
  ag_box_update(s);
  return ag_face_from_srf(s);
}

// Builds the same patch as AgPatch: two knots of multiplicity 4 at degree 3 leave one Bezier span,
// with 8 - 4 = 4 poles each way. OCCT's arrays count from 1, hence the shifted indices.
TopoDS_Face OcctPatch(const double P[4][4][3]) {
  TColgp_Array2OfPnt poles(1, 4, 1, 4);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) poles.SetValue(i + 1, j + 1, gp_Pnt(P[i][j][0], P[i][j][1], P[i][j][2]));
  TColStd_Array1OfReal knots(1, 2);
  TColStd_Array1OfInteger mults(1, 2);
  knots.SetValue(1, 0.0), knots.SetValue(2, 1.0);
  mults.SetValue(1, 4), mults.SetValue(2, 4);
  Handle(Geom_BSplineSurface) s = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
  return BRepBuilderAPI_MakeFace(s, 0, 1, 0, 1, 1e-7).Face();
}

// One cloud of faces in a box and the points it is searched from.
struct Cloud {
  // An entry is null when its surface or boundary could not be made.
  std::vector<AG_FACE *> faces;
  // Holds the OCCT twins of the faces, added in the same order from the same numbers.
  TopoDS_Compound peer;
  std::vector<std::array<double, 3>> inside, outside;
};

// Builds the cloud of n faces at the first request and returns that same one afterwards.
// References stay valid when another size is added, because std::map does not move its elements.
Cloud &CloudOf(int n) {
  static std::map<int, Cloud> clouds;
  auto found = clouds.find(n);
  if (found != clouds.end()) return found->second;
  ag_init();
  Cloud &c = clouds[n];
  // The same density for both sizes: a box of side 10 n^(1/3).
  const double side = 10.0 * cbrt((double)n);
  // The seed depends on n alone, so a given size gets the same cloud in every run.
  std::mt19937 rng(57 + n);
  std::uniform_real_distribution<double> U(0.0, side), R(0.2, 0.6);
  BRep_Builder b;
  b.MakeCompound(c.peer);
  for (int i = 0; i < n; i++) {
    const double x = U(rng), y = U(rng), z = U(rng);
    // The kinds take turns by index: 0 a patch, 1 a sphere, 2 a holed square. For n = 1000 that
    // makes 334, 333 and 333.
    if (i % 3 == 2) {
      // h falls between 0.6 and 1.0 and the radius is half of it, so the hole stays clear of the
      // sides.
      const double h = 0.4 + R(rng), r = 0.5 * h;
      c.faces.push_back(AgHoledSquare(x, y, z, h, r));
      b.Add(c.peer, OcctHoledSquare(x, y, z, h, r));
    } else if (i % 3 == 1) {
      const double r = R(rng), centre[3] = {x, y, z};
      int status = 0;
      AG_SURFACE *s = ag_srf_sphere(centre, r, &status);
      c.faces.push_back(s ? ag_face_from_srf(s) : nullptr);
      b.Add(c.peer, BRepPrimAPI_MakeSphere(gp_Pnt(x, y, z), r).Shape());
    } else {
      double P[4][4][3];
      PatchNet(P, x, y, z);
      c.faces.push_back(AgPatch(P));
      b.Add(c.peer, OcctPatch(P));
    }
  }
  for (int k = 0; k < 4; k++) {
    c.inside.push_back({U(rng), U(rng), U(rng)});
    // x lies half a side before the box and z at or above its top. For n = 1000 the side is 100,
    // giving x = -50 and z from 100 to 130.
    c.outside.push_back({-0.5 * side, U(rng), side + 0.3 * U(rng)});
  }
  return c;
}

List Candidates(const Cloud &c) {
  List l;
  InitList(&l, (int32_t)sizeof(ClosePointCandidate), CLOSE_POINT_LIST_GROWTH);
  ListGrow(&l, (int32_t)c.faces.size());
  for (AG_FACE *f : c.faces) {
    ClosePointCandidate k;
    // Only the face is set; the rest starts at zero, so no result of an earlier search is carried
    // over.
    memset(&k, 0, sizeof k);
    k.face = f;
    ListAppend(&l, &k);
  }
  return l;
}

// Returns the distance the pruned search finds, or -1 when it reports none. The candidate list is
// built anew per call, so the timed runs pay for that too.
double Search(const Cloud &c, const double P[3], int32_t *exact) {
  List l = Candidates(c);
  List evaluated;
  InitList(&evaluated, (int32_t)sizeof(AG_FACE *), 64);
  ClosePointCandidate best;
  // The list of evaluated faces is passed only when the caller wants the count; best is read only
  // after success.
  const double d = ClosePointSearch(&l, P, &best, exact ? &evaluated : nullptr) ? best.exactDistance : -1;
  if (exact) *exact = evaluated.count;
  ListFree(&evaluated);
  return d;
}

double Brute(const Cloud &c, const double P[3]) {
  // Starting from infinity lets the first face's distance win; a cloud without faces would return
  // HUGE_VAL.
  double d = HUGE_VAL;
  for (AG_FACE *f : c.faces) {
    ClosePointCandidate k;
    memset(&k, 0, sizeof k);
    k.face = f;
    ComputeFaceClosestPoint(&k, P);
    d = fmin(d, k.exactDistance);
  }
  return d;
}

// The constructor does the whole computation, so making the vertex and setting up the solver count
// in the timing; -1 means it did not finish.
double Occt(const Cloud &c, const double P[3]) {
  BRepExtrema_DistShapeShape dss(BRepBuilderAPI_MakeVertex(gp_Pnt(P[0], P[1], P[2])).Vertex(), c.peer);
  return dss.IsDone() ? dss.Value() : -1;
}

const std::vector<std::array<double, 3>> &Points(const Cloud &c, int where) {
  return where ? c.outside : c.inside;
}

const char *Label(int where) { return where ? "outside" : "inside"; }

void BM_ClosePointSearch(benchmark::State &state) {
  // Fetched ahead of the timed loop, so building the cloud is not measured. One iteration covers
  // all four points.
  const Cloud &c = CloudOf((int)state.range(0));
  const auto &pts = Points(c, (int)state.range(1));
  for (auto _ : state)
    for (const auto &p : pts) benchmark::DoNotOptimize(Search(c, p.data(), nullptr));
  // The label, such as "1000 inside", is half of the key by which main pairs the three benchmarks,
  // so all three must write it alike.
  state.SetLabel(std::to_string(state.range(0)) + " " + Label((int)state.range(1)));
}

void BM_ClosePointBruteForce(benchmark::State &state) {
  const Cloud &c = CloudOf((int)state.range(0));
  const auto &pts = Points(c, (int)state.range(1));
  for (auto _ : state)
    for (const auto &p : pts) benchmark::DoNotOptimize(Brute(c, p.data()));
  state.SetLabel(std::to_string(state.range(0)) + " " + Label((int)state.range(1)));
}

void BM_OcctDistShapeShape(benchmark::State &state) {
  const Cloud &c = CloudOf((int)state.range(0));
  const auto &pts = Points(c, (int)state.range(1));
  for (auto _ : state)
    for (const auto &p : pts) benchmark::DoNotOptimize(Occt(c, p.data()));
  state.SetLabel(std::to_string(state.range(0)) + " " + Label((int)state.range(1)));
}

// Two sizes by two point sets give four runs per benchmark, each a single pass over its points.
#define CLOSE_POINT_ARGS ->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1)
BENCHMARK(BM_ClosePointSearch) CLOSE_POINT_ARGS;
BENCHMARK(BM_ClosePointBruteForce) CLOSE_POINT_ARGS;
BENCHMARK(BM_OcctDistShapeShape) CLOSE_POINT_ARGS;

// The answers of the three, once, with the search's exact evaluations.
void CheckAnswers() {
  for (int n : {1000, 10000})
    for (int where = 0; where < 2; where++) {
      const Cloud &c = CloudOf(n);
      for (const auto &p : Points(c, where)) {
        int32_t exact = 0;
        const double s = Search(c, p.data(), &exact), b = Brute(c, p.data()), o = Occt(c, p.data());
        // Differences are taken against the search: a positive one means the search found the
        // shorter distance.
        printf("%5d %-7s  search %.12f  brute %+.1e  OCCT %+.1e  exact evaluations %d of %d\n", n,
               Label(where), s, b - s, o - s, exact, n);
      }
    }
}

// Prints as the console reporter does and also keeps each run's time for the ratios main prints.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by name up to the first slash plus label, as in "BM_ClosePointSearch|1000 inside". Times
  // are in the run's own unit, here milliseconds; the ratios hold because all three benchmarks
  // share it.
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      ns[r.benchmark_name().substr(0, r.benchmark_name().find('/')) + "|" + r.report_label] =
          r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Comes before the runs and builds both clouds, which the benchmarks then reuse.
  CheckAnswers();
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  printf("\nratios of the search (below 1: ahead)\n");
  for (auto &kv : rep.ns) {
    // 19 is the length of the name compared, so only the search's rows lead a line of ratios.
    if (kv.first.compare(0, 19, "BM_ClosePointSearch") != 0) continue;
    const std::string label = kv.first.substr(kv.first.find('|') + 1);
    auto brute = rep.ns.find("BM_ClosePointBruteForce|" + label);
    auto occt = rep.ns.find("BM_OcctDistShapeShape|" + label);
    // A peer that was not run, for instance because of a filter, shows as -1. Otherwise 2 ms
    // against 8 ms prints 0.2500.
    printf("%-14s  / brute force %.4f   / OCCT %.4f\n", label.c_str(),
           brute != rep.ns.end() ? kv.second / brute->second : -1.0,
           occt != rep.ns.end() ? kv.second / occt->second : -1.0);
  }
  benchmark::Shutdown();
  return 0;
}
