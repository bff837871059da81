// Curve/curve intersection speed: two planar cubics of 60 control points
// on clamped uniform knots 0..57, A through (i, sin 0.85 i) and B through
// (i + 0.3, 0.5 sin(0.935 i + 1)), which cross 17 times, all
// transversally.  One iteration builds a header, runs ag_xcc_eps with eps
// 1e-6 and deletes the header; SISL (s1857) and OCCT
// (Geom2dAPI_InterCurveCurve) intersect the same pair.  Before timing,
// the number of records and the largest distance of a record's point to
// both curves are printed for each engine.
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <math.h>
#include <sisl.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "ag/ag.h"
#include "bench_util.h"

namespace {

const int kPoles = 60;
const int kSpans = kPoles - 3;
const double kEps = 1e-6;

struct Wave {
  double dx, amp, freq, phase;
};
const Wave kA = {0.0, 1.0, 0.85, 0.0}, kB = {0.3, 0.5, 0.935, 1.0};

struct Fixture {
  AG_CURVE *crv[2] = {nullptr, nullptr};
  SISLCurve *sisl[2] = {nullptr, nullptr};
  Handle(Geom2d_BSplineCurve) occt[2];
  std::vector<double> knots;

  Fixture() {
    ag_init();
    for (int k = 0; k < 4; k++) knots.push_back(0.0);
    for (int i = 1; i < kSpans; i++) knots.push_back(i);
    for (int k = 0; k < 4; k++) knots.push_back(kSpans);
    const Wave w[2] = {kA, kB};
    for (int c = 0; c < 2; c++) {
      std::vector<double> cv;
      for (int i = 0; i < kPoles; i++) {
        cv.push_back(i + w[c].dx);
        cv.push_back(w[c].amp * sin(w[c].freq * i + w[c].phase));
      }
      AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, kSpans, 0, 0, 1);
      AG_CNODE *n = bs->node0;
      for (int i = 0; i < kPoles; i++, n = n->next) ag_v_copy(&cv[2 * i], n->Pw, 2);
      crv[c] = ag_bld_crv(2);
      crv[c]->bs0 = crv[c]->bs = bs;
      crv[c]->nbs = 1;
      sisl[c] = newCurve(kPoles, 4, knots.data(), cv.data(), 1, 2, 1);
      TColgp_Array1OfPnt2d poles(1, kPoles);
      for (int i = 0; i < kPoles; i++) poles.SetValue(i + 1, gp_Pnt2d(cv[2 * i], cv[2 * i + 1]));
      TColStd_Array1OfReal k(1, kSpans + 1);
      TColStd_Array1OfInteger m(1, kSpans + 1);
      for (int i = 0; i <= kSpans; i++) {
        k.SetValue(i + 1, i);
        m.SetValue(i + 1, (i == 0 || i == kSpans) ? 4 : 1);
      }
      occt[c] = new Geom2d_BSplineCurve(poles, k, m, 3);
    }
    Report();
  }
  ~Fixture() {
    for (int c = 0; c < 2; c++) {
      ag_db_crv(&crv[c]);
      freeCurve(sisl[c]);
    }
  }

  /* The larger distance of the point (the mean of the two curve points
   * at s and t) to the two curves' points. */
  double Gap(double s, double t) {
    double A[3] = {0, 0, 0}, B[3] = {0, 0, 0}, M[3];
    ag_eval_crv_pt(s, crv[0], A);
    ag_eval_crv_pt(t, crv[1], B);
    ag_v_mid(A, B, M, 2);
    return fmax(ag_v_dist(M, A, 2), ag_v_dist(M, B, 2));
  }

  int Ours(double *worst) {
    int status = 0, n = 0;
    AG_XCC_HEADER *h = ag_bld_xcch(crv[0], crv[1], kEps, nullptr);
    ag_xcc_eps(h, &status);
    for (AG_CCXD *p = h->ccxd0; p; p = p->next == h->ccxd0 ? nullptr : p->next) {
      n++;
      if (worst) *worst = fmax(*worst, fmax(p->dist, Gap(p->s, p->t)));
    }
    ag_db_xcch(&h);
    return status ? -1 : n;
  }
  int Sisl(double *worst) {
    int jpt = 0, jcrv = 0, stat = 0;
    double *p1 = nullptr, *p2 = nullptr;
    SISLIntcurve **ic = nullptr;
    s1857(sisl[0], sisl[1], kEps, kEps, &jpt, &p1, &p2, &jcrv, &ic, &stat);
    if (worst)
      for (int i = 0; i < jpt; i++) *worst = fmax(*worst, 2.0 * Gap(p1[i], p2[i]));
    free(p1);
    free(p2);
    if (ic) freeIntcrvlist(ic, jcrv);
    return stat < 0 ? -1 : jpt;
  }
  int Occt(double *worst) {
    Geom2dAPI_InterCurveCurve x(occt[0], occt[1], kEps);
    const int n = x.NbPoints();
    if (worst)
      for (int i = 1; i <= n; i++) {
        const Geom2dInt_GInter &g = x.Intersector();
        const IntRes2d_IntersectionPoint &ip = g.Point(i);
        *worst = fmax(*worst, 2.0 * Gap(ip.ParamOnFirst(), ip.ParamOnSecond()));
      }
    return n;
  }

  void Report() {
    double w[3] = {0, 0, 0};
    const int n[3] = {Ours(&w[0]), Sisl(&w[1]), Occt(&w[2])};
    printf("records: zento %d (largest dist %.3g; goal 17 within 1e-10), sisl %d (%.3g), "
           "occt %d (%.3g)\n",
           n[0], w[0], n[1], w[1], n[2], w[2]);
    if (n[0] != 17 || !(w[0] <= 1e-10)) printf("zento MISSES THE GOAL: wrong records\n");
    fflush(stdout);
  }
};

Fixture &F() {
  static Fixture f;
  return f;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  F();
  int sum = 0;
  for (auto _ : state) sum += q();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void Ours(benchmark::State &state) { Loop(state, [] { return F().Ours(nullptr); }); }
void Sisl(benchmark::State &state) { Loop(state, [] { return F().Sisl(nullptr); }); }
void Occt(benchmark::State &state) { Loop(state, [] { return F().Occt(nullptr); }); }

}  // namespace

BENCHMARK(Ours)->Name("CrossWaves/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("CrossWaves/sisl")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occt)->Name("CrossWaves/occt")->Unit(benchmark::kMicrosecond);

ZT_BENCHMARK_MAIN();
