// Area, volume and centroid, and curve lengths: ag_sh_area and
// ag_volume_centroid at relative 1e-8 on a sphere, a torus and a plate
// with a hole (fan integration), beside OCCT's BRepGProp SurfaceProperties,
// VolumeProperties and VolumePropertiesGK on the same shapes; ag_leng_crv_tol
// at 1e-10 on a circle, an ellipse and a 50-span cubic beside
// GCPnts_AbscissaPoint::Length (the circle twice: against OCCT's analytic
// circle and against the same rational spline as OCCT's B-spline).  Before the runs each case prints both
// actual errors against the exact value and our bound; after them the time
// ratios (ours over OCCT's).
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Shape.hxx>
#include <benchmark/benchmark.h>
#include <gp_Ax2.hxx>
#include <math.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "face_near_fixtures.h"

namespace {

// The area calls take this as it stands, while the volume call takes it times the case's size.
// OCCT's mass properties get the same figure as their relative tolerance.
const double kMassRel = 1e-8;
const double kLengTol = 1e-10;

// One solid held both as our part and as an OCCT shape, with its exact area and volume from closed
// formulas. size is the largest extent: 4 for the sphere of radius 2, 12 for the torus, 2 * (5 +
// 1), and 10 for the plate.
struct BenchMassCase {
  const char *name;
  AG_PART *part;
  TopoDS_Shape occt;
  double area, volume, size;
};

// Each step runs only if the one before gave an object, so a null surface comes out as a null
// part. The face boxes are computed before the part is built around the shell.
AG_PART *BenchPartOf(AG_SURFACE *srf) {
  AG_FACE *f = srf ? ag_face_from_srf(srf) : nullptr;
  AG_SHELL *sh = f ? ag_bld_sh(nullptr, nullptr, nullptr, 1, f) : nullptr;
  if (sh) ag_sh_box_faces(sh);
  return sh ? ag_bld_part(nullptr, nullptr, nullptr, sh) : nullptr;
}

// Extrudes a 10 x 10 plate with a hole of radius 2 at (5, 5) by one unit along z, which matches
// the box minus cylinder on OCCT's side.
AG_PART *BenchPlate() {
  AG_FACE *face = NearHoledPlate(10, 10, {{5, 5, 2}});
  const double V[3] = {0, 0, 1};
  AG_SHELL *sh = face ? ag_face_extrude_sh(&face, V) : nullptr;
  if (!sh) return nullptr;
  // A negative outer marks a shell turned the wrong way round for a solid, so it is flipped and
  // marked 1 before it goes into the part.
  if (sh->outer < 0) {
    ag_sh_flip(sh);
    sh->outer = 1;
  }
  ag_sh_box_faces(sh);
  return ag_bld_part(nullptr, nullptr, nullptr, sh);
}

// Built on the first call and kept, so references into the vector stay valid for the whole run.
// The order matters: the benchmarks pick a case by its index, 0 to 2.
std::vector<BenchMassCase> &MassCasesBench() {
  static std::vector<BenchMassCase> cases;
  if (!cases.empty()) return cases;
  const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
  int st = 0;
  TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 10, 1).Shape();
  // The cylinder runs from z = -1 to z = 2, past both faces of the plate (z from 0 to 1), so the
  // cut has no coincident end faces to resolve.
  TopoDS_Shape hole =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(5, 5, -1), gp_Dir(0, 0, 1)), 2.0, 3.0).Shape();
  // Exact values: 4 pi r^2 and 4/3 pi r^3 with r = 2.
  cases.push_back({"sphere", BenchPartOf(ag_srf_sphere(O, 2.0, &st)),
                   BRepPrimAPI_MakeSphere(2.0).Shape(), 16 * M_PI, 32 * M_PI / 3, 4});
  // Exact values: 4 pi^2 R r and 2 pi^2 R r^2 with R = 5 and r = 1.
  cases.push_back({"torus", BenchPartOf(ag_srf_torus(O, Z, 5.0, 1.0, &st)),
                   BRepPrimAPI_MakeTorus(5.0, 1.0).Shape(), 20 * M_PI * M_PI, 10 * M_PI * M_PI,
                   12});
  // Area: two faces of 100 - 4 pi, four sides of 10 and the hole's wall of 2 pi * 2 * 1, which
  // gives 240 - 8 pi + 4 pi = 240 - 4 pi.
  cases.push_back({"plate_hole", BenchPlate(), BRepAlgoAPI_Cut(box, hole).Shape(), 240 - 4 * M_PI,
                   100 - 4 * M_PI, 10});
  return cases;
}

void BM_Area(benchmark::State &state) {
  BenchMassCase &c = MassCasesBench()[(size_t)state.range(0)];
  // The label is more than display: the reporter pairs our run with OCCT's by it, so both sides
  // must set the same one.
  state.SetLabel(c.name);
  for (auto _ : state) {
    double A, E;
    benchmark::DoNotOptimize(ag_sh_area(c.part->oshell, 0.0, kMassRel, &A, &E));
  }
}

void BM_OcctArea(benchmark::State &state) {
  BenchMassCase &c = MassCasesBench()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) {
    GProp_GProps p;
    benchmark::DoNotOptimize(BRepGProp::SurfaceProperties(c.occt, p, kMassRel));
  }
}

void BM_Volume(benchmark::State &state) {
  BenchMassCase &c = MassCasesBench()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) {
    double G[3], V, Ge, Ve;
    // The tolerance scales with the solid: 4e-8 for the sphere, 1.2e-7 for the torus and 1e-7 for
    // the plate.
    benchmark::DoNotOptimize(ag_volume_centroid(c.part, kMassRel * c.size, G, &V, &Ge, &Ve));
  }
}

void BM_OcctVolume(benchmark::State &state) {
  BenchMassCase &c = MassCasesBench()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) {
    GProp_GProps p;
    // Standard_True restricts OCCT to closed shells, the ones that bound a volume.
    benchmark::DoNotOptimize(BRepGProp::VolumeProperties(c.occt, p, kMassRel, Standard_True));
  }
}

void BM_OcctVolumeGK(benchmark::State &state) {
  BenchMassCase &c = MassCasesBench()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) {
    GProp_GProps p;
    // The adaptive Gauss-Kronrod variant, timed as a second peer for the same volume run of ours.
    benchmark::DoNotOptimize(BRepGProp::VolumePropertiesGK(c.occt, p, kMassRel, Standard_True));
  }
}

/* ------------------------------------------------------------------------
 * Lengths
 * ------------------------------------------------------------------------ */

struct BenchLengCase {
  // Also the label that joins our run to its peer in the ratio table.
  const char *name;
  AG_CURVE *crv;
  Handle(Geom_Curve) occt;
  double exact; /* 0: none (the peer is the reference) */
};

// Stretches a unit circle at the origin by 3 along x. An affine map of a spline is the same map of
// its control points, so the result is an exact ellipse with half axes 3 and 1.
AG_CURVE *BenchEllipse() {
  const double C[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  int st = 0;
  AG_CURVE *e = ag_crv_circle_crn(C, 1.0, N, 3, &st);
  if (!e) return nullptr;
  AG_SPLINE *bs = e->bs0;
  for (int p = 0; p < e->nbs; p++, bs = bs->next) {
    // Only x is scaled and the weight in Pw[3] stays, which is right whether or not the
    // coordinates are stored multiplied by the weight.
    for (AG_CNODE *x = bs->node0; x; x = x->next) x->Pw[0] *= 3;
    bs->ctype = 0;  // no longer circular arcs
    ag_bs_changed(bs);
  }
  return e;
}

/* The same spline as OCCT's own B-spline (poles, weights, knots with their
 * multiplicities), so that both sides measure one representation.  Curves
 * of one 3-D spline only; null otherwise. */
Handle(Geom_Curve) BenchOcctSpline(const AG_CURVE *crv) {
  if (!crv || crv->nbs != 1 || crv->dim != 3) return Handle(Geom_Curve)();
  const AG_SPLINE *bs = crv->bs0;
  // A spline of degree m with n spans has m + n control points, less than one Bezier set per span
  // because neighbours share them.
  const int m = bs->m, np = bs->m + bs->n;
  TColgp_Array1OfPnt poles(1, np);
  TColStd_Array1OfReal weights(1, np);
  int i = 1;
  for (const AG_CNODE *x = bs->node0; x && i <= np; x = x->next, i++) {
    // A negative rat means the coordinates are stored multiplied by the weight, so they are
    // divided by it, as OCCT wants plain poles: a stored x of 1 with w = 0.5 becomes 2. Otherwise
    // they are taken as they are.
    const double w = bs->rat ? x->Pw[3] : 1.0;
    const double k = bs->rat < 0 ? 1.0 / w : 1.0;
    poles.SetValue(i, gp_Pnt(x->Pw[0] * k, x->Pw[1] * k, x->Pw[2] * k));
    weights.SetValue(i, w);
  }
  // The node list ended before it gave np poles.
  if (i != np + 1) return Handle(Geom_Curve)();
  /* The node list holds 2m + n - 1 knots; the flat vector adds one more at
   * each end. */
  const AG_CNODE *first = bs->node0;
  // node0 carries the first control point, and m - 1 nodes that carry only knots come before it.
  // Stepping back over them reaches the start of the knot list.
  for (int k = 1; k < m && first->prev; k++) first = first->prev;
  std::vector<double> flat{*first->t};
  for (const AG_CNODE *x = first; x; x = x->next) flat.push_back(*x->t);
  flat.push_back(flat.back());
  // Checks the full count, poles + degree + 1. With degree 3 and 50 spans the list holds 55 knots,
  // the two added ends make 57, and 53 + 3 + 1 = 57.
  if ((int)flat.size() != np + m + 1) return Handle(Geom_Curve)();
  std::vector<double> kv;
  std::vector<int> mv;
  // Folds runs of equal knots into value and multiplicity: 0 0 0 0 1 becomes values 0, 1 with
  // counts 4, 1. The comparison is exact, so knots that differ by rounding stay apart.
  for (double t : flat) {
    if (!kv.empty() && t == kv.back())
      mv.back()++;
    else
      kv.push_back(t), mv.push_back(1);
  }
  TColStd_Array1OfReal knots(1, (int)kv.size());
  TColStd_Array1OfInteger mults(1, (int)kv.size());
  for (size_t j = 0; j < kv.size(); j++)
    knots.SetValue((int)j + 1, kv[j]), mults.SetValue((int)j + 1, mv[j]);
  // OCCT's constructor without weights makes a polynomial curve, so the weights are passed only
  // for a rational spline.
  if (bs->rat) return new Geom_BSplineCurve(poles, weights, knots, mults, m);
  return new Geom_BSplineCurve(poles, knots, mults, m);
}

std::vector<BenchLengCase> &LengCases() {
  static std::vector<BenchLengCase> cases;
  if (!cases.empty()) return cases;
  const double C[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  int st = 0;
  gp_Ax2 ax(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
  cases.push_back({"circle_r2", ag_crv_circle_crn(C, 2.0, N, 3, &st), new Geom_Circle(ax, 2.0),
                   4 * M_PI});
  // 4 a E(1 - b^2 / a^2) for a = 3, b = 1 (scipy.special.ellipe(8/9)).
  cases.push_back({"ellipse_3_1", BenchEllipse(), new Geom_Ellipse(ax, 3.0, 1.0),
                   12 * 1.1137411017129382});
  // Degree 3 on 50 spans needs 53 control points. The peer's 51 distinct knots, with 4 at each end
  // and 1 inside, sum to 4 + 49 + 4 = 57 = 53 + 3 + 1.
  AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, 50, 0, 0, 1);
  TColgp_Array1OfPnt poles(1, 53);
  TColStd_Array1OfReal knots(1, 51);
  TColStd_Array1OfInteger mults(1, 51);
  int i = 0;
  // One pass writes each point to our node and to OCCT's pole, so the two control polygons are
  // identical. s runs from 0 at the first point to 52 / 52 = 1 at the last.
  for (AG_CNODE *x = bs->node0; x; x = x->next, i++) {
    const double s = i / 52.0;
    x->Pw[0] = 10 * s, x->Pw[1] = sin(7 * s) + 0.3 * cos(23 * s), x->Pw[2] = 0.5 * s * s;
    poles.SetValue(i + 1, gp_Pnt(x->Pw[0], x->Pw[1], x->Pw[2]));
  }
  // Must follow the direct writes to the nodes, so that nothing derived from the old points is
  // kept.
  ag_bs_changed(bs);
  for (int k = 0; k <= 50; k++) {
    knots.SetValue(k + 1, k);
    mults.SetValue(k + 1, k == 0 || k == 50 ? 4 : 1);
  }
  // The exact length 0 sends BenchAccuracy to OCCT's own finer result for its reference.
  cases.push_back({"cubic_50_spans", ag_crv_from_bs(bs),
                   new Geom_BSplineCurve(poles, knots, mults, 3), 0.0});
  // The same circle with the peer on the same rational spline.
  AG_CURVE *circ = ag_crv_circle_crn(C, 2.0, N, 3, &st);
  Handle(Geom_Curve) circ_occt = BenchOcctSpline(circ);
  if (!circ_occt.IsNull()) cases.push_back({"circle_r2_spline", circ, circ_occt, 4 * M_PI});
  return cases;
}

/* Drops the kept lengths so that every run measures (only them: renewing
 * the whole spline, its box included, would time the box too). */
void BenchForget(AG_CURVE *crv) {
  AG_SPLINE *bs = crv->bs0;
  for (int p = 0; p < crv->nbs; p++, bs = bs->next) {
    // Taken off the spline's property list first, then freed. With no length kept, rec is null and
    // there is nothing to free.
    void *rec = ag_prop_take(&bs->prop, AG_PROP_LENGTH);
    if (rec) ag_prop_free(&rec, AG_PROP_LENGTH, (int)sizeof(AG_LENG_REC));
  }
}

void BM_Length(benchmark::State &state) {
  BenchLengCase &c = LengCases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) {
    // Inside the timed loop on purpose: without it the second iteration could return the kept
    // length instead of integrating.
    BenchForget(c.crv);
    benchmark::DoNotOptimize(ag_leng_crv_tol(c.crv, kLengTol, nullptr));
  }
}

void BM_OcctLength(benchmark::State &state) {
  BenchLengCase &c = LengCases()[(size_t)state.range(0)];
  state.SetLabel(c.name);
  // Built once outside the loop, so only the length computation is timed.
  GeomAdaptor_Curve ad(c.occt);
  for (auto _ : state) benchmark::DoNotOptimize(GCPnts_AbscissaPoint::Length(ad, kLengTol));
}

// The argument is the case index, and it makes names such as BM_Area/0, which the reporter cuts at
// the slash.
BENCHMARK(BM_Area)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctArea)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Volume)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctVolume)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OcctVolumeGK)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// Lengths have four cases, the last being the circle against OCCT's copy of the same spline.
BENCHMARK(BM_Length)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OcctLength)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

/* Both actual errors and our bound, once per case. */
void BenchAccuracy() {
  printf("%-16s %-8s %12s %12s %12s %12s\n", "case", "measure", "our error", "our bound",
         "OCCT error", "OCCT GK err");
  for (BenchMassCase &c : MassCasesBench()) {
    if (!c.part) continue;
    double A, E, G[3], V, Ge, Ve;
    ag_sh_area(c.part->oshell, 0.0, kMassRel, &A, &E);
    ag_volume_centroid(c.part, kMassRel * c.size, G, &V, &Ge, &Ve);
    GProp_GProps sp, vp, gk;
    BRepGProp::SurfaceProperties(c.occt, sp, kMassRel);
    BRepGProp::VolumeProperties(c.occt, vp, kMassRel, Standard_True);
    BRepGProp::VolumePropertiesGK(c.occt, gk, kMassRel, Standard_True);
    printf("%-16s %-8s %12.3e %12.3e %12.3e %12s\n", c.name, "area", fabs(A - c.area), E,
           fabs(sp.Mass() - c.area), "");
    printf("%-16s %-8s %12.3e %12.3e %12.3e %12.3e\n", c.name, "volume", fabs(V - c.volume), Ve,
           fabs(vp.Mass() - c.volume), fabs(gk.Mass() - c.volume));
  }
  for (BenchLengCase &c : LengCases()) {
    BenchForget(c.crv);
    const double ours = ag_leng_crv_tol(c.crv, kLengTol, nullptr);
    GeomAdaptor_Curve ad(c.occt);
    const double theirs = GCPnts_AbscissaPoint::Length(ad, kLengTol);
    // Where no exact length is known, both errors are measured against OCCT at 1e-14, so they show
    // agreement with OCCT and not true error.
    const double ref = c.exact > 0 ? c.exact : GCPnts_AbscissaPoint::Length(ad, 1e-14);
    printf("%-16s %-8s %12.3e %12s %12.3e\n", c.name, "length", fabs(ours - ref), "",
           fabs(theirs - ref));
  }
}

/* Keeps each run's time per iteration by name and label for the ratios. */
class BenchMassReporter : public benchmark::ConsoleReporter {
 public:
  // Keys look like BM_Area|sphere. Despite the name, the times are in each benchmark's own display
  // unit, so a ratio holds only between two benchmarks registered with the same Unit.
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs)
      ns[r.benchmark_name().substr(0, r.benchmark_name().find('/')) + "|" + r.report_label] =
          r.GetAdjustedRealTime();
    // Passes the runs on, so the usual console table is still printed.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Has to come before BenchAccuracy, which builds the kernel objects of both case lists.
  ag_init();
  BenchAccuracy();
  BenchMassReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // BM_Volume stands twice, once for each of OCCT's two volume integrators.
  const char *pairs[4][2] = {{"BM_Area", "BM_OcctArea"},
                             {"BM_Volume", "BM_OcctVolume"},
                             {"BM_Volume", "BM_OcctVolumeGK"},
                             {"BM_Length", "BM_OcctLength"}};
  printf("\nratio ours / OCCT (below 1: ahead)\n");
  for (auto &pr : pairs)
    for (auto &kv : rep.ns) {
      const std::string name = kv.first.substr(0, kv.first.find('|'));
      if (name != pr[0]) continue;
      const std::string label = kv.first.substr(kv.first.find('|') + 1);
      auto peer = rep.ns.find(std::string(pr[1]) + "|" + label);
      // A peer left out of the run, by a name filter for instance, has no entry, and its ratio is
      // skipped.
      if (peer != rep.ns.end())
        printf("%-10s / %-16s %-16s %.3f\n", pr[0], pr[1], label.c_str(), kv.second / peer->second);
    }
  benchmark::Shutdown();
  return 0;
}
