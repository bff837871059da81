// Curve/surface intersection speed: the wavy bicubic of 20 x 20 spans of
// the meshing benchmarks against a non-rational cubic of 40 control
// points (0.05 + 0.9k/39, 0.1 + 0.8k/39, 0.25 sin 1.3k), k = 0..39, on
// clamped uniform knots over [0, 1], which crosses the surface 16 times,
// all transversally.  One iteration builds a header, runs ag_x_cs_eps and
// ag_csxd_merge_pts with eps 1e-6 and deletes the header; SISL (s1858)
// and OCCT (GeomAPI_IntCS) intersect the same pair.  A second row
// intersects 100 copies of the curve shifted in height, our side keeping
// the surface's patch tree between the calls.  Before timing, the number
// of points, the largest distance and the agreement with the peers (curve
// parameters within 1e-8) are printed.
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <math.h>
#include <sisl.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <set>
#include <vector>

#include "ag/ag.h"
#include "bench_mesh_case.h"
#include "bench_util.h"

namespace {

const double kEps = 1e-6;
const int kCurvePoles = 40;
const int kCurveSpans = kCurvePoles - 3;
const int kCopies = 100;
const int kWant = 16;

/* Divides every distinct knot double of the spline by n (uniform 0..n
 * becomes 0..1). */
void ScaleKnots(AG_SPLINE *bs, double n) {
  std::set<double *> seen;
  AG_CNODE *first = bs->node0;
  while (first->prev) first = first->prev;
  for (AG_CNODE *c = first; c; c = c->next) seen.insert(c->t);
  for (double *t : seen)
    if (t) *t /= n;
  ag_bs_changed(bs);
}

struct Fixture {
  MeshBicubicCase mesh;
  AG_SURFACE *srf = nullptr;
  SISLSurf *ssrf = nullptr;
  Handle(Geom_BSplineSurface) osrf;
  std::vector<AG_CURVE *> crv;  // crv[0] the curve, then the shifted copies
  std::vector<SISLCurve *> scrv;
  std::vector<Handle(Geom_BSplineCurve)> ocrv;
  AG_SPA_NODE *tree = nullptr;

  Fixture() {
    ag_init();
    const int P = MeshBicubicCase::kPoles, N = MeshBicubicCase::kSpans;
    AG_SPLINE *bu = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, N, 0, 0, 1);
    ScaleKnots(bu, N);
    srf = ag_bld_srf_kn2bs(3, bu, bu);
    ag_db_bs(&bu);
    AG_SNODE *row = srf->node0;
    for (int j = 0; j < P; j++, row = row->vnext) {
      AG_SNODE *x = row;
      for (int i = 0; i < P; i++, x = x->unext) ag_v_copy(&mesh.cv[3 * (i * P + j)], x->Pw, 3);
    }
    ag_srf_box(srf);
    // SISL: u runs fastest in its coefficient array.
    std::vector<double> sk(4, 0.0), scv;
    for (int i = 1; i < N; i++) sk.push_back((double)i / N);
    sk.insert(sk.end(), 4, 1.0);
    for (int j = 0; j < P; j++)
      for (int i = 0; i < P; i++) scv.insert(scv.end(), &mesh.cv[3 * (i * P + j)],
                                             &mesh.cv[3 * (i * P + j)] + 3);
    ssrf = newSurf(P, P, 4, 4, sk.data(), sk.data(), scv.data(), 1, 3, 1);
    {
      TColgp_Array2OfPnt poles(1, P, 1, P);
      for (int i = 0; i < P; i++)
        for (int j = 0; j < P; j++) {
          const double *c = &mesh.cv[3 * (i * P + j)];
          poles.SetValue(i + 1, j + 1, gp_Pnt(c[0], c[1], c[2]));
        }
      TColStd_Array1OfReal k(1, N + 1);
      TColStd_Array1OfInteger m(1, N + 1);
      for (int i = 0; i <= N; i++) {
        k.SetValue(i + 1, (double)i / N);
        m.SetValue(i + 1, (i == 0 || i == N) ? 4 : 1);
      }
      osrf = new Geom_BSplineSurface(poles, k, k, m, m, 3, 3);
    }
    for (int c = 0; c <= kCopies; c++) AddCurve(c == 0 ? 0.0 : 0.0008 * (c - kCopies / 2));
    Report();
  }
  ~Fixture() {
    ag_spa_tree_free(&tree);
    for (AG_CURVE *&c : crv) ag_db_crv(&c);
    for (SISLCurve *c : scrv) freeCurve(c);
    freeSurf(ssrf);
    ag_ob_delete_as(&srf);
  }

  void AddCurve(double dz) {
    std::vector<double> cv;
    for (int k = 0; k < kCurvePoles; k++)
      cv.insert(cv.end(), {0.05 + 0.9 * k / 39, 0.1 + 0.8 * k / 39, 0.25 * sin(1.3 * k) + dz});
    AG_SPLINE *bs = ag_bld_bs_kn(3, nullptr, nullptr, 0, 3, kCurveSpans, 0, 0, 1);
    AG_CNODE *n = bs->node0;
    for (int i = 0; i < kCurvePoles; i++, n = n->next) ag_v_copy(&cv[3 * i], n->Pw, 3);
    ScaleKnots(bs, kCurveSpans);
    AG_CURVE *c = ag_bld_crv(3);
    c->bs0 = c->bs = bs;
    c->nbs = 1;
    crv.push_back(c);
    std::vector<double> sk(4, 0.0);
    for (int i = 1; i < kCurveSpans; i++) sk.push_back((double)i / kCurveSpans);
    sk.insert(sk.end(), 4, 1.0);
    scrv.push_back(newCurve(kCurvePoles, 4, sk.data(), cv.data(), 1, 3, 1));
    TColgp_Array1OfPnt poles(1, kCurvePoles);
    for (int i = 0; i < kCurvePoles; i++)
      poles.SetValue(i + 1, gp_Pnt(cv[3 * i], cv[3 * i + 1], cv[3 * i + 2]));
    TColStd_Array1OfReal k(1, kCurveSpans + 1);
    TColStd_Array1OfInteger m(1, kCurveSpans + 1);
    for (int i = 0; i <= kCurveSpans; i++) {
      k.SetValue(i + 1, (double)i / kCurveSpans);
      m.SetValue(i + 1, (i == 0 || i == kCurveSpans) ? 4 : 1);
    }
    ocrv.push_back(new Geom_BSplineCurve(poles, k, m, 3));
  }

  /* Our points on curve c (the surface tree kept when keep is set): the
   * count, their parameters and largest distance when asked. */
  int Ours(int c, bool keep, std::vector<double> *ts, double *worst) {
    int status = 0, n = 0;
    AG_XCS_HEADER *h = ag_bld_xcsh(crv[c], srf, kEps, nullptr);
    ag_x_bs_srf_eps(h, &status, nullptr, keep ? &tree : nullptr);
    ag_csxd_merge_pts(h);
    for (AG_CSXD *p = h->csxd0; p; p = p->next == h->csxd0 ? nullptr : p->next) {
      n++;
      if (ts) ts->push_back(p->t);
      if (worst) *worst = fmax(*worst, p->dist);
    }
    ag_db_xcsh(&h);
    return status ? -1 : n;
  }
  int Sisl(int c, std::vector<double> *ts) {
    int jpt = 0, jcrv = 0, stat = 0;
    double *p1 = nullptr, *p2 = nullptr;
    SISLIntcurve **ic = nullptr;
    s1858(ssrf, scrv[c], kEps, kEps, &jpt, &p1, &p2, &jcrv, &ic, &stat);
    if (ts)
      for (int i = 0; i < jpt; i++) ts->push_back(p2[i]);
    free(p1);
    free(p2);
    if (ic) freeIntcrvlist(ic, jcrv);
    return stat < 0 ? -1 : jpt;
  }
  int Occt(int c, std::vector<double> *ts) {
    GeomAPI_IntCS x(ocrv[c], osrf);
    if (!x.IsDone()) return -1;
    const int n = x.NbPoints();
    if (ts)
      for (int i = 1; i <= n; i++) {
        double u, v, w;
        x.Parameters(i, u, v, w);
        ts->push_back(w);
      }
    return n;
  }

  /* How many of ours have a peer's parameter within 1e-8. */
  static int Matched(const std::vector<double> &a, std::vector<double> b) {
    int m = 0;
    for (double t : a)
      for (double s : b)
        if (fabs(t - s) <= 1e-8) {
          m++;
          break;
        }
    return m;
  }

  void Report() {
    std::vector<double> to, ts, tc;
    double w = 0;
    const int n[3] = {Ours(0, false, &to, &w), Sisl(0, &ts), Occt(0, &tc)};
    printf("points: zento %d (largest dist %.3g; goal %d within 1e-10), sisl %d, occt %d; "
           "zento's matched within 1e-8: sisl %d, occt %d\n",
           n[0], w, kWant, n[1], n[2], Matched(to, ts), Matched(to, tc));
    if (n[0] != kWant || !(w <= 1e-10) || Matched(to, ts) != kWant ||
        Matched(to, tc) != kWant)
      printf("zento MISSES THE GOAL: wrong points\n");
    long a = 0, b = 0, c = 0;
    for (int k = 1; k <= kCopies; k++) {
      a += Ours(k, true, nullptr, nullptr);
      b += Sisl(k, nullptr);
      c += Occt(k, nullptr);
    }
    printf("shifted copies: points zento %ld, sisl %ld, occt %ld\n", a, b, c);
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
  long sum = 0;
  for (auto _ : state) sum += q();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void Ours(benchmark::State &state) { Loop(state, [] { return F().Ours(0, false, nullptr, nullptr); }); }
void Sisl(benchmark::State &state) { Loop(state, [] { return F().Sisl(0, nullptr); }); }
void Occt(benchmark::State &state) { Loop(state, [] { return F().Occt(0, nullptr); }); }

template <typename Q>
long Copies(Q q) {
  long n = 0;
  for (int k = 1; k <= kCopies; k++) n += q(k);
  return n;
}
void Ours100(benchmark::State &state) {
  Loop(state, [] { return Copies([](int k) { return F().Ours(k, true, nullptr, nullptr); }); });
}
void Sisl100(benchmark::State &state) {
  Loop(state, [] { return Copies([](int k) { return F().Sisl(k, nullptr); }); });
}
void Occt100(benchmark::State &state) {
  Loop(state, [] { return Copies([](int k) { return F().Occt(k, nullptr); }); });
}

}  // namespace

BENCHMARK(Ours)->Name("WavyCubic/zento")->Unit(benchmark::kMicrosecond);
BENCHMARK(Sisl)->Name("WavyCubic/sisl")->Unit(benchmark::kMicrosecond);
BENCHMARK(Occt)->Name("WavyCubic/occt")->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours100)->Name("ShiftedCopies100/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(Sisl100)->Name("ShiftedCopies100/sisl")->Unit(benchmark::kMillisecond);
BENCHMARK(Occt100)->Name("ShiftedCopies100/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
