// Transform and box speed: a rigid motion applied to 10^5 3D points beside
// OCCT (gp_Trsf::Transforms), and the box of a rational 3D cubic with 1000
// spans beside OCCT (BndLib_Add3dCurve) and SISL (s1988).
#include <BndLib_Add3dCurve.hxx>
#include <Bnd_Box.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>
#include <sisl.h>

#include <random>
#include <vector>

#include "af/af.h"
#include "bench_util.h"

namespace {

// The sizes fix the curve's layout: a clamped cubic with simple interior knots has spans plus
// degree control vertices, here 1000 + 3 = 1003.
const int kPoints = 100000;
const int kSpans = 1000;
const int kOrder = 4;
const int kCvCount = kSpans + kOrder - 1;

// The axis has unit length (0.36 + 0.64 = 1), and the sine and cosine below satisfy 0.0784 +
// 0.9216 = 1, so the motion stays rigid.
const double kAxis[3] = {0.0, 0.6, 0.8}, kCentre[3] = {1.0, 2.0, 3.0};
const double kDelta[3] = {-4.0, 0.5, 2.0};
const double kSine = 0.28, kCosine = 0.96;

struct Fixture {
  std::vector<double> points;
  AF_XFORM xform;
  gp_Trsf trsf;

  std::vector<double> cv, knot, full_knot;
  AF_NURB nurb;
  Handle(Geom_BSplineCurve) occt;
  SISLCurve *sisl = nullptr;

  Fixture() {
    // The fixed seed gives the same points and curve on every run of one build, so timings can be
    // compared.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> coord(-10.0, 10.0), weight(0.5, 2.0);
    for (int i = 0; i < 3 * kPoints; i++) points.push_back(coord(rng));
    AF_XFORM R, T;
    AF_RotationXform(kAxis, kCentre, kSine, kCosine, R);
    AF_TranslationXform(kDelta, T);
    AF_MultiplyXform(T, R, xform);
    gp_Trsf rot, move;
    // OCCT takes an angle, so atan2 recovers it from the same sine and cosine.
    rot.SetRotation(gp_Ax1(gp_Pnt(kCentre[0], kCentre[1], kCentre[2]),
                           gp_Dir(kAxis[0], kAxis[1], kAxis[2])),
                    atan2(kSine, kCosine));
    move.SetTranslation(gp_Vec(kDelta[0], kDelta[1], kDelta[2]));
    // The right-hand factor acts first: rotate, then translate, matching the T, R order above.
    // Swapping one side only would rotate the translation as well and compare two different
    // motions.
    trsf = move * rot;

    // Rational cubic with positive weights, homogeneous cvs.
    TColgp_Array1OfPnt poles(1, kCvCount);
    TColStd_Array1OfReal weights(1, kCvCount);
    for (int i = 0; i < kCvCount; i++) {
      const double w = weight(rng), x = coord(rng), y = coord(rng), z = coord(rng);
      // Coordinates go in already multiplied by the weight, while OCCT gets the plain pole and the
      // weight separately. With w = 2 and x = 3, cv holds 6 and the pole holds 3.
      cv.insert(cv.end(), {x * w, y * w, z * w, w});
      poles.SetValue(i + 1, gp_Pnt(x, y, z));
      weights.SetValue(i + 1, w);
    }
    // This knot vector leaves out the outermost knot at each end: 2 + 1001 + 2 = 1005 values,
    // which is kCvCount + kOrder - 2.
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(0.0);
    for (int i = 0; i <= kSpans; i++) knot.push_back(i);
    for (int i = 0; i < kOrder - 2; i++) knot.push_back(kSpans);
    AF_InitNurb(3, 1, kOrder, kCvCount, cv.data(), knot.data(), &nurb);
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, i);
      // End multiplicity equal to the order clamps the curve; the sum 4 + 999 + 4 = 1007 must
      // equal poles plus order, or OCCT rejects the curve.
      mults.SetValue(i + 1, (i == 0 || i == kSpans) ? kOrder : 1);
    }
    occt = new Geom_BSplineCurve(poles, weights, knots, mults, kOrder - 1);
    // SISL wants kCvCount + kOrder = 1007 knots, so each end value is repeated once more.
    full_knot.push_back(0.0);
    full_knot.insert(full_knot.end(), knot.begin(), knot.end());
    full_knot.push_back(kSpans);
    sisl = newCurve(kCvCount, kOrder, full_knot.data(), cv.data(), 4, 3, 1);
  }
  ~Fixture() { freeCurve(sisl); }
};

// Built on the first call. Each benchmark calls this before its timing loop, so construction is
// not measured and the libraries work on the same data.
Fixture &F() {
  static Fixture f;
  return f;
}

void XformPointsZento(benchmark::State &state) {
  Fixture &f = F();
  std::vector<double> out(f.points.size());
  for (auto _ : state) {
    AF_XformPoints(f.xform, 3, 0, kPoints, 3, f.points.data(), 3, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void XformPointsOcct(benchmark::State &state) {
  Fixture &f = F();
  std::vector<double> out(f.points.size());
  for (auto _ : state) {
    for (int i = 0; i < kPoints; i++) {
      // Transforms overwrites its argument, so a copy is moved and the source points stay
      // unchanged for the next pass.
      gp_XYZ p(f.points[3 * i], f.points[3 * i + 1], f.points[3 * i + 2]);
      f.trsf.Transforms(p);
      out[3 * i] = p.X();
      out[3 * i + 1] = p.Y();
      out[3 * i + 2] = p.Z();
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void NurbBoxZento(benchmark::State &state) {
  Fixture &f = F();
  double lo[3], hi[3];
  for (auto _ : state) {
    AF_GetNurbBox(&f.nurb, 0, lo, hi);
    benchmark::DoNotOptimize(lo);
    benchmark::DoNotOptimize(hi);
  }
  // The rate counts control vertices, not boxes.
  state.SetItemsProcessed(state.iterations() * kCvCount);
}

void NurbBoxOcct(benchmark::State &state) {
  Fixture &f = F();
  GeomAdaptor_Curve curve(f.occt);
  for (auto _ : state) {
    // Add extends the box it is given, so each pass needs an empty one.
    Bnd_Box box;
    BndLib_Add3dCurve::Add(curve, 0.0, box);
    benchmark::DoNotOptimize(box);
  }
  state.SetItemsProcessed(state.iterations() * kCvCount);
}

void NurbBoxSisl(benchmark::State &state) {
  Fixture &f = F();
  for (auto _ : state) {
    double *emax = nullptr, *emin = nullptr;
    int stat = 0;
    s1988(f.sisl, &emax, &emin, &stat);
    benchmark::DoNotOptimize(emax);
    // s1988 allocates both arrays on each call, so the timing includes allocating and freeing
    // them.
    free(emax);
    free(emin);
  }
  state.SetItemsProcessed(state.iterations() * kCvCount);
}

}  // namespace

// The part before the slash is shared by rival libraries, so a benchmark filter on it runs one
// comparison.
BENCHMARK(XformPointsZento)->Name("xform_points_3d/zento");
BENCHMARK(XformPointsOcct)->Name("xform_points_3d/occt");
BENCHMARK(NurbBoxZento)->Name("nurb_box_rational_cubic/zento");
BENCHMARK(NurbBoxOcct)->Name("nurb_box_rational_cubic/occt");
BENCHMARK(NurbBoxSisl)->Name("nurb_box_rational_cubic/sisl");

ZT_BENCHMARK_MAIN();
