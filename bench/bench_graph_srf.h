// bench_graph_srf.h: bicubic graphs z = F(x, y) for the intersection
// benchmarks, held alike by the kernel and by OCCT (same poles and knots),
// and the distance of a point to an OCCT surface.
#ifndef ZT_BENCH_BENCH_GRAPH_SRF_H
#define ZT_BENCH_BENCH_GRAPH_SRF_H

#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <set>
#include <vector>

#include "ag/ag.h"

namespace {

/* The clamped cubic knots over n equal spans of [a, b], ends four times. */
std::vector<double> CubicKnots(double a, double b, int n) {
  std::vector<double> k(4, a);
  for (int i = 1; i < n; i++) k.push_back(a + (b - a) * i / n);
  for (int i = 0; i < 4; i++) k.push_back(b);
  return k;
}

/* The blossom of the cubic c at (x, y, z). */
double Blossom(const double *c, double x, double y, double z) {
  return c[0] + c[1] * (x + y + z) / 3.0 + c[2] * (x * y + x * z + y * z) / 3.0 + c[3] * x * y * z;
}

/* A bicubic graph z = F(x, y) over [x0, x1] x [y0, y1] in n x n spans:
 * its poles (u outer) and knots, in both libraries. */
struct Graph {
  int n;
  std::vector<double> ku, kv;
  std::vector<double> P;  // (n + 3)^2 points, u outer
  AG_SURFACE *ag = nullptr;
  Handle(Geom_BSplineSurface) occt;
};

/* z = g(x) + h(y) exactly (g, h cubics); or, with wave, sampled at the
 * Greville abscissae. */
Graph MakeGraph(const double *g, const double *h, double x0, double x1, double y0, double y1,
                int n, double (*wave)(double, double) = nullptr) {
  ag_init();
  Graph G;
  G.n = n;
  G.ku = CubicKnots(x0, x1, n);
  G.kv = CubicKnots(y0, y1, n);
  const int m = n + 3;
  const double one[4] = {0, 1, 0, 0};
  for (int i = 0; i < m; i++)
    for (int j = 0; j < m; j++) {
      const double *a = &G.ku[i + 1], *b = &G.kv[j + 1];
      const double x = Blossom(one, a[0], a[1], a[2]), y = Blossom(one, b[0], b[1], b[2]);
      const double z = wave ? wave(x, y) : Blossom(g, a[0], a[1], a[2]) + Blossom(h, b[0], b[1], b[2]);
      G.P.insert(G.P.end(), {x, y, z});
    }
  // The kernel surface: knots without the outermost ones, control points
  // row by row (v outer).
  AG_SPLINE *bu = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, n, 0, 0, 1);
  AG_SPLINE *bv = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, n, 0, 0, 1);
  // Its knots come as 0, 1, .., n: moved onto the ranges.
  AG_SPLINE *bs[2] = {bu, bv};
  const double lo[2] = {x0, y0}, hi[2] = {x1, y1};
  for (int d = 0; d < 2; d++) {
    std::set<double *> seen;
    AG_CNODE *c = bs[d]->node0;
    while (c->prev) c = c->prev;
    for (; c; c = c->next) seen.insert(c->t);
    for (double *t : seen)
      if (t) *t = lo[d] + (hi[d] - lo[d]) * *t / n;
    ag_bs_changed(bs[d]);
  }
  G.ag = ag_bld_srf_kn2bs(3, bu, bv);
  ag_db_bs(&bu);
  ag_db_bs(&bv);
  AG_SNODE *row = G.ag->node0;
  for (int j = 0; j < m; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int i = 0; i < m; i++, x = x->unext) ag_v_copy(&G.P[3 * (i * m + j)], x->Pw, 3);
  }
  ag_srf_box(G.ag);
  TColgp_Array2OfPnt poles(1, m, 1, m);
  for (int i = 0; i < m; i++)
    for (int j = 0; j < m; j++) {
      const double *p = &G.P[3 * (i * m + j)];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
    }
  TColStd_Array1OfReal ku(1, n + 1), kv(1, n + 1);
  TColStd_Array1OfInteger mu(1, n + 1), mv(1, n + 1);
  for (int k = 0; k <= n; k++) {
    ku.SetValue(k + 1, G.ku[k + 3]);
    kv.SetValue(k + 1, G.kv[k + 3]);
    mu.SetValue(k + 1, k == 0 || k == n ? 4 : 1);
    mv.SetValue(k + 1, k == 0 || k == n ? 4 : 1);
  }
  G.occt = new Geom_BSplineSurface(poles, ku, kv, mu, mv, 3, 3);
  return G;
}

/* Any kernel surface for OCCT: knots with multiplicities from node0's row
 * and column (one more at each clamped end, as the grid leaves the outer
 * knots out), poles and weights from node0 on.  The Graph takes the
 * surface (n 0: no graph net). */
inline Graph FromKernel(AG_SURFACE *s) {
  auto knots = [](const AG_SNODE *x, bool u, std::vector<double> &k, std::vector<int> &mult) {
    while (u ? x->uprev : x->vprev) x = u ? x->uprev : x->vprev;
    const double *last = nullptr;
    for (; x; x = u ? x->unext : x->vnext) {
      const double *t = u ? x->u : x->v;
      if (t == last) {
        mult.back()++;
      } else {
        k.push_back(*t);
        mult.push_back(1);
      }
      last = t;
    }
    mult.front()++;
    mult.back()++;
  };
  std::vector<double> uk, vk;
  std::vector<int> um, vm;
  knots(s->node0, true, uk, um);
  knots(s->node0, false, vk, vm);
  const int cu = s->nu + s->mu, cv = s->nv + s->mv;
  const bool rat = s->ratu || s->ratv, homog = s->ratu == -1 || s->ratv == -1;
  TColgp_Array2OfPnt poles(1, cu, 1, cv);
  TColStd_Array2OfReal weights(1, cu, 1, cv);
  const AG_SNODE *row = s->node0;
  for (int j = 0; j < cv; j++, row = row->vnext) {
    const AG_SNODE *x = row;
    for (int i = 0; i < cu; i++, x = x->unext) {
      const double w = rat ? x->Pw[3] : 1.0, q = homog ? 1.0 / w : 1.0;
      poles.SetValue(i + 1, j + 1, gp_Pnt(x->Pw[0] * q, x->Pw[1] * q, x->Pw[2] * q));
      weights.SetValue(i + 1, j + 1, w);
    }
  }
  TColStd_Array1OfReal UK(1, (int)uk.size()), VK(1, (int)vk.size());
  TColStd_Array1OfInteger UM(1, (int)um.size()), VM(1, (int)vm.size());
  for (size_t k = 0; k < uk.size(); k++) UK.SetValue((int)k + 1, uk[k]), UM.SetValue((int)k + 1, um[k]);
  for (size_t k = 0; k < vk.size(); k++) VK.SetValue((int)k + 1, vk[k]), VM.SetValue((int)k + 1, vm[k]);
  Graph G;
  G.n = 0;
  G.ag = s;
  ag_srf_box(s);
  if (rat) G.occt = new Geom_BSplineSurface(poles, weights, UK, VK, UM, VM, s->mu, s->mv);
  else G.occt = new Geom_BSplineSurface(poles, UK, VK, UM, VM, s->mu, s->mv);
  return G;
}

double Dist(const Handle(Geom_BSplineSurface) &s, const gp_Pnt &p) {
  GeomAPI_ProjectPointOnSurf pr(p, s);
  return pr.NbPoints() > 0 ? pr.LowerDistance() : 1e300;
}

}  // namespace

#endif
