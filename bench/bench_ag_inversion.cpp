// Surface point inversion speed: the nearest point of the wavy 20 x 20
// span bicubic (control points (x, y, 0.15 sin 4x cos 3y + 0.1 xy) on a
// 23 x 23 grid over the unit square) to 10^4 points near it, through the
// kernel's general inversion (ag_pt_on_bs_srf), beside OCCT
// (GeomAPI_ProjectPointOnSurf, LowerDistance) and SISL (s1954, the
// nearest of its answers) on the same surface.  Before timing, every
// engine's distances are compared query by query and the queries where
// the kernel lands farther than a peer by more than 1e-12 are counted.
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <math.h>
#include <sisl.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "bench_util.h"

namespace {

// Both directions use this count, which also fixes the knot spacing at 1/20.
const int kSpans = 20;
// A cubic with simple interior knots has as many control points per direction as spans plus
// degree: 20 + 3 = 23.
const int kPoles = kSpans + 3;
const int kQueries = 10000;

double Height(double x, double y) { return 0.15 * sin(4 * x) * cos(3 * y) + 0.1 * x * y; }

struct Fixture {
  std::vector<double> cv, sisl_cv, full_knot, points;
  AG_OB *srf = nullptr;
  SISLSurf *sisl = nullptr;
  Handle(Geom_BSplineSurface) occt;

  Fixture() {
    ag_init();
    for (int i = 0; i < kPoles; i++)
      for (int j = 0; j < kPoles; j++) {
        // Grid index i carries x and j carries y, with j running fastest in cv, so point (2, 5)
        // starts at (2 * 23 + 5) * 3 = 153. The readers of cv below rely on this layout.
        const double x = (double)i / (kPoles - 1), y = (double)j / (kPoles - 1);
        cv.insert(cv.end(), {x, y, Height(x, y)});
      }
    // The kernel's surface from its stream bytes: points row by row (v
    // outer).
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    // The 11 bytes are the ten letters and the terminating zero.
    fwrite("AG_SURFACE", 1, 11, f);
    const int fields[12] = {3, 0, 0, 0, 3, 3, kSpans, kSpans, 0, 0, 0, 0};
    for (int x : fields) ag_write_int(x, f);
    for (int dir = 0; dir < 2; dir++)
      for (int i = 0; i <= kSpans; i++) {
        // End knots have multiplicity 3 here, giving 3 + 19 + 3 = 25 knots, while the SISL and
        // OCCT surfaces below use 4 at each end, or 27 for the same 23 poles.
        ag_write_int((i == 0 || i == kSpans) ? 3 : 1, f);
        ag_write_dbl((double)i / kSpans, f);
      }
    for (int j = 0; j < kPoles; j++)
      for (int i = 0; i < kPoles; i++) ag_write_dbls(&cv[(i * kPoles + j) * 3], 3, f);
    ag_write_int(0, f);
    // open_memstream settles buffer and size only on a flush or close, so the stream is closed
    // before they are read.
    fclose(f);
    FILE *in = fmemopen(buffer, size, "rb");
    srf = ag_ob_read(in);
    fclose(in);
    // fmemopen reads straight from this buffer, so it is released only after the reader is closed.
    free(buffer);

    for (int k = 0; k < 4; k++) full_knot.push_back(0.0);
    for (int i = 1; i < kSpans; i++) full_knot.push_back((double)i / kSpans);
    for (int k = 0; k < 4; k++) full_knot.push_back(1.0);
    // SISL wants the first parameter running fastest, so the grid is transposed from cv's order.
    for (int j = 0; j < kPoles; j++)
      for (int i = 0; i < kPoles; i++)
        for (int d = 0; d < 3; d++) sisl_cv.push_back(cv[(i * kPoles + j) * 3 + d]);
    // Orders are 4 (degree plus one); the last three arguments ask for a non-rational surface in
    // dimension 3 with its arrays copied.
    sisl = newSurf(kPoles, kPoles, 4, 4, full_knot.data(), full_knot.data(), sisl_cv.data(), 1,
                   3, 1);

    TColgp_Array2OfPnt poles(1, kPoles, 1, kPoles);
    for (int i = 0; i < kPoles; i++)
      for (int j = 0; j < kPoles; j++) {
        const double *c = &cv[(i * kPoles + j) * 3];
        poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
      }
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, (double)i / kSpans);
      mults.SetValue(i + 1, (i == 0 || i == kSpans) ? 4 : 1);
    }
    occt = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);

    // The fixed seed gives every engine and every run of the same build the same queries, each
    // displaced vertically by at most 0.05.
    std::mt19937_64 rng(231);
    std::uniform_real_distribution<double> unit(0.0, 1.0), dz(-0.05, 0.05);
    for (int i = 0; i < kQueries; i++) {
      const double x = unit(rng), y = unit(rng);
      points.insert(points.end(), {x, y, Height(x, y) + dz(rng)});
    }
    // Runs last because it needs all three surfaces and the points. It calls the member functions
    // directly, since going through F() here would re-enter the static's own initialisation.
    Report();
  }
  ~Fixture() {
    ag_ob_delete(&srf);
    freeSurf(sisl);
  }

  // All engines' parameters are measured on the kernel's surface, so a difference in distance
  // comes from the parameters alone.
  double Dist(double u, double v, const double *P) {
    double X[3];
    ag_eval_srf_pt(u, v, (AG_SURFACE *)srf, X);
    return ag_v_dist(X, P, 3);
  }
  double Ours(int i, double *uv) {
    int status = 0;
    uv[0] = uv[1] = 0.0;
    ag_pt_on_bs_srf((AG_SURFACE *)srf, &points[3 * i], uv, &status);
    // The sum is only a value for the timing loop to consume; the answer itself is in uv.
    return uv[0] + uv[1];
  }
  double Occt(int i, double *uv) {
    const double *p = &points[3 * i];
    GeomAPI_ProjectPointOnSurf proj(gp_Pnt(p[0], p[1], p[2]), occt);
    uv[0] = uv[1] = 0.0;
    // Without a projection there is no lowest distance to ask for, so uv stays at (0, 0).
    if (proj.NbPoints() > 0) proj.LowerDistanceParameters(uv[0], uv[1]);
    return uv[0] + uv[1];
  }
  double Sisl(int i, double *uv) {
    int numpt = 0, numcrv = 0, stat = 0;
    double *par = nullptr;
    SISLIntcurve **crvs = nullptr;
    s1954(sisl, &points[3 * i], 3, 1e-15, 1e-9, &numpt, &par, &numcrv, &crvs, &stat);
    uv[0] = uv[1] = 0.0;
    // Starting at infinity lets the first answer win; with no point answers uv stays (0, 0).
    // Answers returned as curves are freed but not searched.
    double best = HUGE_VAL;
    for (int k = 0; k < numpt; k++) {
      // The nearest of SISL's answers (evaluated by s1421 as SISL would).
      double der[3], nrm[3];
      int left1 = 0, left2 = 0, st = 0;
      double par2[2] = {par[2 * k], par[2 * k + 1]};
      s1421(sisl, 0, par2, &left1, &left2, der, nrm, &st);
      const double d = ag_v_dist(der, &points[3 * i], 3);
      if (d < best) {
        best = d;
        uv[0] = par2[0];
        uv[1] = par2[1];
      }
    }
    if (par) free(par);
    if (crvs) freeIntcrvlist(crvs, numcrv);
    return uv[0] + uv[1];
  }

  void Report() {
    int vs_occt = 0, vs_sisl = 0;
    for (int i = 0; i < kQueries; i++) {
      const double *P = &points[3 * i];
      double a[2], b[2], c[2];
      Ours(i, a);
      Occt(i, b);
      Sisl(i, c);
      const double da = Dist(a[0], a[1], P), db = Dist(b[0], b[1], P), dc = Dist(c[0], c[1], P);
      // The margin is absolute and one-sided: a kernel distance 1e-13 larger counts as a tie, and
      // a smaller one is never counted.
      if (da > db + 1e-12) vs_occt++;
      if (da > dc + 1e-12) vs_sisl++;
    }
    printf("queries where zento lands farther by more than 1e-12, of %d: than occt %d, than "
           "sisl %d\n",
           kQueries, vs_occt, vs_sisl);
  }
};

Fixture &F() {
  // Built on the first call and shared by the three benchmarks, so the comparison is printed once.
  static Fixture f;
  return f;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  // Forces construction and the comparison before the timed loop, which would otherwise charge
  // them to whichever benchmark ran first.
  F();
  double sum = 0.0, uv[2];
  for (auto _ : state)
    for (int i = 0; i < kQueries; i++) sum += q(i, uv);
  // Keeps the accumulated results observable, so the compiler cannot drop the calls as unused.
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * (int64_t)kQueries);
}

void Ours(benchmark::State &state) { Loop(state, [](int i, double *uv) { return F().Ours(i, uv); }); }
void Occt(benchmark::State &state) { Loop(state, [](int i, double *uv) { return F().Occt(i, uv); }); }
void Sisl(benchmark::State &state) { Loop(state, [](int i, double *uv) { return F().Sisl(i, uv); }); }

}  // namespace

BENCHMARK(Ours)->Name("InvertWavy/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occt)->Name("InvertWavy/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("InvertWavy/sisl")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
