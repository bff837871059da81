// Offset surface evaluation beside OCCT in the same run: the special
// offset surface of a smooth 20 x 20-span bicubic (ag_off_srf with the
// exact flag clear) evaluated by ag_off_srf_eval for the point alone and
// the point with both first partials at random (u, v), beside
// Geom_OffsetSurface D0 and D1 on the same base.  The largest deviation
// from OCCT relative to the value's size is printed as a counter.
#include <Geom_BSplineSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <random>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_off_srf.h"
#include "bench_util.h"

namespace {

const int kSpans = 20;
const int kPairs = 1000;
const double kD = 0.2;

/* A gentle height field on [0, 20]^2 (the offset stays a surface at d =
 * 0.2), in the kernel and in OCCT, its special offset, and random pairs. */
struct Case {
  Handle(Geom_BSplineSurface) occt;
  Handle(Geom_OffsetSurface) occt_off;
  AG_SURFACE *srf = nullptr, *off = nullptr;
  std::vector<double> us, vs;
  Case() {
    ag_init();
    const int ncv = kSpans + 3;
    std::vector<double> cv;
    for (int i = 0; i < ncv; i++)
      for (int j = 0; j < ncv; j++) {
        const double x = kSpans * i / (double)(ncv - 1), y = kSpans * j / (double)(ncv - 1);
        cv.insert(cv.end(), {x, y, 0.6 * sin(0.7 * x) * cos(0.5 * y)});
      }
    // The kernel's surface from its object stream.
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    fwrite("AG_SURFACE", 1, 11, f);
    const int fields[12] = {3, 0, 0, 0, 3, 3, kSpans, kSpans, 0, 0, 0, 0};
    for (int x : fields) ag_write_int(x, f);
    for (int dir = 0; dir < 2; dir++)
      for (int i = 0; i <= kSpans; i++) {
        ag_write_int((i == 0 || i == kSpans) ? 3 : 1, f);
        ag_write_dbl(i, f);
      }
    for (int j = 0; j < ncv; j++)
      for (int i = 0; i < ncv; i++) ag_write_dbls(&cv[(i * ncv + j) * 3], 3, f);
    ag_write_int(0, f);
    fclose(f);
    FILE *in = fmemopen(buffer, size, "rb");
    srf = static_cast<AG_SURFACE *>(ag_ob_read(in));
    fclose(in);
    free(buffer);
    int st = 0;
    off = ag_off_srf(srf, kD, 0, &st);
    TColgp_Array2OfPnt poles(1, ncv, 1, ncv);
    for (int i = 0; i < ncv; i++)
      for (int j = 0; j < ncv; j++) {
        const double *c = &cv[(i * ncv + j) * 3];
        poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
      }
    TColStd_Array1OfReal knots(1, kSpans + 1);
    TColStd_Array1OfInteger mults(1, kSpans + 1);
    for (int i = 0; i <= kSpans; i++) {
      knots.SetValue(i + 1, i);
      mults.SetValue(i + 1, (i == 0 || i == kSpans) ? 4 : 1);
    }
    occt = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    occt_off = new Geom_OffsetSurface(occt, kD);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> p(0.0, kSpans);
    for (int k = 0; k < kPairs; k++) {
      us.push_back(p(rng));
      vs.push_back(p(rng));
    }
  }
};

Case &TheCase() {
  static Case c;
  return c;
}

/* The largest |ours - OCCT| / max(1, |OCCT|) over the pairs, for order 1. */
double Deviation(Case &c) {
  double worst = 0;
  for (int k = 0; k < kPairs; k++) {
    double P[3], Su[3], Sv[3];
    double *D[3] = {P, Su, Sv};
    ag_off_srf_eval(c.us[k], c.vs[k], 1, 1, c.off, D);
    gp_Pnt Q;
    gp_Vec Qu, Qv;
    c.occt_off->D1(c.us[k], c.vs[k], Q, Qu, Qv);
    const double want[3][3] = {{Q.X(), Q.Y(), Q.Z()}, {Qu.X(), Qu.Y(), Qu.Z()},
                               {Qv.X(), Qv.Y(), Qv.Z()}};
    for (int q = 0; q < 3; q++) {
      double d = 0, l = 0;
      for (int i = 0; i < 3; i++) {
        d += (D[q][i] - want[q][i]) * (D[q][i] - want[q][i]);
        l += want[q][i] * want[q][i];
      }
      worst = std::fmax(worst, std::sqrt(d) / std::fmax(1.0, std::sqrt(l)));
    }
  }
  return worst;
}

void Ours(benchmark::State &state) {
  Case &c = TheCase();
  const int order = (int)state.range(0);
  double P[3], Su[3], Sv[3], sum = 0;
  double *D[3] = {P, Su, Sv};
  for (auto _ : state)
    for (int k = 0; k < kPairs; k++) {
      ag_off_srf_eval(c.us[k], c.vs[k], order, order, c.off, D);
      sum += P[0] + (order ? Su[1] + Sv[2] : 0.0);
    }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kPairs);
  state.counters["rel_dev_vs_occt"] = Deviation(c);
}

void Occt(benchmark::State &state) {
  Case &c = TheCase();
  const int order = (int)state.range(0);
  gp_Pnt P;
  gp_Vec Du, Dv;
  double sum = 0;
  for (auto _ : state)
    for (int k = 0; k < kPairs; k++) {
      if (order == 0) {
        c.occt_off->D0(c.us[k], c.vs[k], P);
        sum += P.X();
      } else {
        c.occt_off->D1(c.us[k], c.vs[k], P, Du, Dv);
        sum += P.X() + Du.Y() + Dv.Z();
      }
    }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kPairs);
}

}  // namespace

BENCHMARK(Ours)->Name("OffSrfD0_Random/zento")->Arg(0);
BENCHMARK(Occt)->Name("OffSrfD0_Random/occt")->Arg(0);
BENCHMARK(Ours)->Name("OffSrfD1_Random/zento")->Arg(1);
BENCHMARK(Occt)->Name("OffSrfD1_Random/occt")->Arg(1);

ZT_BENCHMARK_MAIN();
