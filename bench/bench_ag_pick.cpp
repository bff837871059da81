// Picking on a surface through one context: the wavy bicubic of 20 x 20
// spans of the meshing benchmarks and 1000 pick lines from above it (a
// fan of directions through a grid of eye points), all cast through one
// AG_PICK_CTX, against OCCT's GeomAPI_IntCS of a Geom_Line with the same
// Geom_BSplineSurface (its nearest point ahead of the line's start taken
// as the first hit).  Before timing the hits are compared: the same lines
// must hit, at the same points within 1e-9.
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Line.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <math.h>
#include <stdio.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_pick.h"
#include "bench_mesh_case.h"
#include "bench_util.h"

namespace {

const int kLines = 1000;

struct PickFixture {
  MeshBicubicCase mesh;
  AG_SURFACE *srf = nullptr;
  AG_PICK_CTX *ctx = nullptr;
  Handle(Geom_BSplineSurface) osrf;
  std::vector<double> P0, P1;  // 3 doubles per line

  PickFixture() {
    ag_init();
    const int P = MeshBicubicCase::kPoles, N = MeshBicubicCase::kSpans;
    AG_SPLINE *bu = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, N, 0, 0, 1);
    ag_bs_reparam(bu, 0.0, 1.0);
    srf = ag_bld_srf_kn2bs(3, bu, bu);
    ag_db_bs(&bu);
    AG_SNODE *row = srf->node0;
    for (int j = 0; j < P; j++, row = row->vnext) {
      AG_SNODE *x = row;
      for (int i = 0; i < P; i++, x = x->unext) ag_v_copy(&mesh.cv[3 * (i * P + j)], x->Pw, 3);
    }
    ag_srf_box(srf);
    ag_pick_ctx_new(srf, &ctx);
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
    // Eye points over the patch, each line leaning a little: a view's fan.
    for (int n = 0; n < kLines; n++) {
      const double x = 0.05 + 0.9 * ((n * 37) % 1000) / 999.0, y = 0.05 + 0.9 * (n % 40) / 39.0;
      const double lean = 0.1 * sin(0.37 * n);
      P0.insert(P0.end(), {x, y, 2.0});
      P1.insert(P1.end(), {x + lean, y - 0.5 * lean, -2.0});
    }
    Report();
  }
  ~PickFixture() {
    ag_pick_ctx_free(&ctx);
    ag_db_srf(&srf);
  }

  int Ours(int n, double *Q) {
    return ag_pick_ctx_ray_hit(&P0[3 * n], &P1[3 * n], 0, ctx, nullptr, nullptr, Q);
  }
  int Occt(int n, double *Q) {
    const double *a = &P0[3 * n], *b = &P1[3 * n];
    Handle(Geom_Line) line =
        new Geom_Line(gp_Pnt(a[0], a[1], a[2]), gp_Dir(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
    GeomAPI_IntCS x(line, osrf);
    if (!x.IsDone()) return 0;
    double best = 1e300;
    for (int i = 1; i <= x.NbPoints(); i++) {
      double u, v, w;
      x.Parameters(i, u, v, w);
      if (w >= 0.0 && w < best) {
        best = w;
        if (Q) {
          const gp_Pnt p = x.Point(i);
          Q[0] = p.X(), Q[1] = p.Y(), Q[2] = p.Z();
        }
      }
    }
    return best < 1e300 ? 1 : 0;
  }

  void Report() {
    int hits = 0, both = 0, disagree = 0;
    double worst = 0.0;
    for (int n = 0; n < kLines; n++) {
      double A[3] = {0, 0, 0}, B[3] = {0, 0, 0};
      const int a = Ours(n, A), b = Occt(n, B);
      hits += a;
      if (a != b) disagree++;
      if (a && b) {
        both++;
        worst = fmax(worst, fabs(A[0] - B[0]) + fabs(A[1] - B[1]) + fabs(A[2] - B[2]));
      }
    }
    printf("pick lines: %d, zento hits %d, both %d, hit/miss disagreements %d, largest first-hit "
           "difference %.3g (goal 1e-9)\n",
           kLines, hits, both, disagree, worst);
    if (disagree || !(worst <= 1e-9)) printf("zento MISSES THE GOAL: different first hits\n");
  }
};

PickFixture &F() {
  static PickFixture f;
  return f;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  F();
  long sum = 0;
  for (auto _ : state)
    for (int n = 0; n < kLines; n++) sum += q(n);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kLines);
}

void Ours(benchmark::State &state) {
  Loop(state, [](int n) {
    double Q[3];
    return F().Ours(n, Q);
  });
}
void Occt(benchmark::State &state) {
  Loop(state, [](int n) {
    double Q[3];
    return F().Occt(n, Q);
  });
}

}  // namespace

BENCHMARK(Ours)->Name("PickLines1000/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(Occt)->Name("PickLines1000/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
