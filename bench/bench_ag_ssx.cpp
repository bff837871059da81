// Speed of the whole surface/surface intersection (ag_x_surf_surf, stored
// types cleared so that the general engine runs) beside OCCT's
// GeomAPI_IntSS on the same Geom_BSplineSurfaces (poles and knots), both
// with tolerance 1e-6.  The pairs are exact bicubic graphs: a cubic sheet
// crossed once by a plane, a parabolic trough crossed twice, a cap with a
// loop inside one patch and over 4 x 4 patches, a saddle on its tangent
// plane (the branch point) and a 20 x 20-span wavy sheet against a tilted
// one; and rational nets: two equal cylinders on perpendicular axes
// (Steinmetz), a torus and its bitangent plane through the centre
// (Villarceau) and a sphere against the plane through both poles.  Before timing, each row prints the curve counts, each library's
// largest deviation from both surfaces (200 samples per curve, projected
// with GeomAPI_ProjectPointOnSurf) and the share of the engine's stages.
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "bench_graph_srf.h"
#include "bench_util.h"

namespace {

const double kTol = 1e-6;

struct Row {
  const char *name;
  Graph a, b;
  Row(const char *n, Graph ga, Graph gb) : name(n), a(ga), b(gb) {
    double st[4] = {0, 0, 0, 0};
    memcpy(st, ag_ssx_stats.stage, sizeof(st));
    int status = 0;
    const int ours = Ours(&status);
    double share[4], total = 0;
    for (int k = 0; k < 4; k++) total += (share[k] = ag_ssx_stats.stage[k] - st[k]);
    const int occt = Occt();
    printf("%s: status %d; curves zento %d, occt %d; largest deviation zento %.2e, occt %.2e; "
           "stages: subdivision %.0f%%, steps 1-3 %.0f%%, step 4 %.0f%%, builder %.0f%%\n",
           name, status, ours, occt, dev_ours, dev_occt, 100 * share[0] / total,
           100 * share[1] / total, 100 * share[2] / total, 100 * share[3] / total);
    fflush(stdout);
  }
  double dev_ours = 0, dev_occt = 0;
  int Ours(int *status = nullptr) {
    AG_XSS_3D_HEADER *xh = ag_bld_xss3dh(a.ag, b.ag, nullptr, nullptr, nullptr, kTol);
    int st = 0;
    ag_x_surf_surf(xh, kTol, nullptr, 1, &st);
    if (status) *status = st;
    const int n = xh->x_crvs ? xh->x_crvs->n : 0;
    if (status)
      for (AG_CRVS *c = xh->x_crvs ? xh->x_crvs->crvs0 : nullptr; c; c = c->next) {
        double d[2];
        ag_crv_domain(c->crv, d);
        for (int k = 0; k <= 200; k++) {
          double P[3];
          ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 200.0, c->crv, P);
          const gp_Pnt p(P[0], P[1], P[2]);
          dev_ours = fmax(dev_ours, fmax(Dist(a.occt, p), Dist(b.occt, p)));
        }
      }
    ag_db_xss3dh(&xh);
    return n;
  }
  int Occt() {
    GeomAPI_IntSS x(a.occt, b.occt, kTol);
    if (!x.IsDone()) return -1;
    for (int i = 1; i <= x.NbLines() && dev_occt == 0; i++)
      for (int j = 1; j <= x.NbLines(); j++) {
        Handle(Geom_Curve) c = x.Line(j);
        const double t0 = c->FirstParameter(), t1 = c->LastParameter();
        for (int k = 0; k <= 200; k++) {
          const gp_Pnt p = c->Value(t0 + (t1 - t0) * k / 200.0);
          dev_occt = fmax(dev_occt, fmax(Dist(a.occt, p), Dist(b.occt, p)));
        }
      }
    return x.NbLines();
  }
};

const double kZ[4] = {0, 0, 0, 0};
double Wave(double x, double y) { return 0.1 * sin(3 * x) * cos(2 * y); }
double Tilt(double x, double y) { return 0.05 * x - 0.04 * y + 0.01; }

Row &Once() {
  const double x3[4] = {0, 0, 0, 1}, c[4] = {0.2, 0, 0, 0};
  static Row r("crossing once", MakeGraph(x3, kZ, -1, 1, -1, 1, 4), MakeGraph(c, kZ, -2, 2, -2, 2, 1));
  return r;
}
Row &Twice() {
  const double x2[4] = {0, 0, 1, 0}, c[4] = {0.25, 0, 0, 0};
  static Row r("crossing twice", MakeGraph(x2, kZ, -1, 1, -1, 1, 4), MakeGraph(c, kZ, -2, 2, -2, 2, 1));
  return r;
}
Row &LoopIn() {
  const double cx[4] = {1, 0, -1, 0}, cy[4] = {0, 0, -1, 0}, c[4] = {0.75, 0, 0, 0};
  static Row r("loop inside one patch", MakeGraph(cx, cy, -1, 1, -1, 1, 1),
               MakeGraph(c, kZ, -2, 2, -2, 2, 1));
  return r;
}
Row &LoopAcross() {
  const double cx[4] = {1, 0, -1, 0}, cy[4] = {0, 0, -1, 0}, c[4] = {0.5, 0, 0, 0};
  static Row r("loop across patches", MakeGraph(cx, cy, -1, 1, -1, 1, 4),
               MakeGraph(c, kZ, -2, 2, -2, 2, 1));
  return r;
}
Row &Saddle() {
  const double x2[4] = {0, 0, 1, 0}, my2[4] = {0, 0, -1, 0};
  static Row r("saddle branch", MakeGraph(x2, my2, -1, 1, -1, 1, 2), MakeGraph(kZ, kZ, -2, 2, -2, 2, 1));
  return r;
}
Row &Big() {
  static Row r("20 x 20 spans against a tilted sheet", MakeGraph(kZ, kZ, 0, 2, 0, 2, 20, Wave),
               MakeGraph(kZ, kZ, 0, 2, 0, 2, 4, Tilt));
  return r;
}
/* A kernel surface with its stored type cleared, so that the general
 * engine meets it. */
Graph Untyped(AG_SURFACE *s) {
  if (!s) abort();
  s->stype = 0;
  return FromKernel(s);
}
Row &Steinmetz() {
  ag_init();
  const double X0[3] = {-2, 0, 0}, X1[3] = {2, 0, 0}, Y0[3] = {0, -2, 0}, Y1[3] = {0, 2, 0};
  int st = 0;
  static Row r("Steinmetz", Untyped(ag_srf_cylinder(X0, X1, 1, &st)),
               Untyped(ag_srf_cylinder(Y0, Y1, 1, &st)));
  return r;
}
Row &Villarceau() {
  ag_init();
  // R 2, r 1 about z; the plane z = x tan 30 degrees touches the tube twice.
  const double C[3] = {0, 0, 0}, Z[3] = {0, 0, 1}, t[4] = {0, tan(M_PI / 6), 0, 0};
  AG_SURFACE *tor = nullptr;
  if (ag_con_torus(C, Z, 1, 1, &tor) != 0) abort();
  static Row r("Villarceau", Untyped(tor), MakeGraph(t, kZ, -4, 4, -4, 4, 1));
  return r;
}
Row &SpherePoles() {
  ag_init();
  const double C[3] = {0, 0, 0};
  int st = 0;
  AG_SURFACE *sph = ag_srf_sphere(C, 1, &st);
  if (!sph) abort();
  // The poles: the surface's two collapsed sides, at the ends of its
  // domain in one direction; the plane holds both and the point (1, 1, 1)
  // turned off their axis.
  double P[2][3], uv[2][2] = {{*sph->node0->u, *sph->node0->v}, {*sph->noden->u, *sph->noden->v}};
  for (int k = 0; k < 2; k++) ag_eval_srf_pt(uv[k][0], uv[k][1], sph, P[k]);
  double A[3], Q[3] = {1, 1, 1}, N[3], E[3];
  ag_v_sub(P[1], P[0], A, 3);
  ag_v_unit(A, 3);
  ag_v_cross(A, Q, N);
  ag_v_unit(N, 3);
  ag_v_cross(N, A, E);
  // A square of side 6 about the centre in the plane of A and E.
  double c[4][3];
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < 3; i++) c[k][i] = 3 * ((k & 1 ? 1 : -1) * A[i] + (k & 2 ? 1 : -1) * E[i]);
  AG_SURFACE *pln = nullptr;
  if (ag_con_plane(c[0], c[1], c[2], &pln) != 0 || !pln) abort();
  static Row r("sphere and the plane through both poles", Untyped(sph), Untyped(pln));
  return r;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  long sum = 0;
  for (auto _ : state) sum += q();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

// The row is made (and its deviations measured) before the timing starts.
#define ZT_SSX_ROW(fn, label)                                                   \
  void fn##Ours(benchmark::State &s) { fn(); Loop(s, [] { return fn().Ours(); }); } \
  void fn##Occt(benchmark::State &s) { fn(); Loop(s, [] { return fn().Occt(); }); } \
  BENCHMARK(fn##Ours)->Name(label "/zento")->Unit(benchmark::kMillisecond);     \
  BENCHMARK(fn##Occt)->Name(label "/occt")->Unit(benchmark::kMillisecond);

ZT_SSX_ROW(Once, "SsxCrossingOnce")
ZT_SSX_ROW(Twice, "SsxCrossingTwice")
ZT_SSX_ROW(LoopIn, "SsxLoopInOnePatch")
ZT_SSX_ROW(LoopAcross, "SsxLoopAcrossPatches")
ZT_SSX_ROW(Saddle, "SsxSaddleBranch")
ZT_SSX_ROW(Big, "SsxBicubic20x20")
ZT_SSX_ROW(Steinmetz, "SsxSteinmetz")
ZT_SSX_ROW(Villarceau, "SsxVillarceau")
ZT_SSX_ROW(SpherePoles, "SsxSphereMeridianPlane")

}  // namespace

ZT_BENCHMARK_MAIN();
