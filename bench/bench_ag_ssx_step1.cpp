// Speed of the first surface/surface step: two bicubic sheets of 8 x 8
// spans over [0, 1]^2 (z = 0.02 sin 2 pi x cos 2 pi y against a tilted
// sheet crossing it along one curve, and against a trough crossing it along
// two).  One iteration runs ag_ssx_step1 on the subdivided pair and frees
// its event cache (the patch and edge records stay between iterations, as
// within one intersection).  OCCT's GeomAPI_IntCS runs over the same list
// of (side edge, partner patch) pairs.  Before timing, the crossings found
// by both and the events computed against those requested are printed.
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <set>
#include <vector>

#include "ag/ag.h"
#include "ag_ssx_xcache.h"
#include "bench_util.h"

namespace {

// Spans per direction of both sheets, so each has 8 + 3 = 11 poles per direction and 64 one-span
// patches.
const int kSpans = 8;
const double kTol = 1e-6;

// Maps the knots from [0, n] to [0, 1] by dividing them in place. Nodes can point to the same knot
// value, so the distinct pointers are gathered first; dividing node by node would scale a shared
// knot several times.
void ScaleKnots(AG_SPLINE *bs, double n) {
  std::set<double *> seen;
  // Nodes can precede node0, and their knots must be scaled too, so the walk starts at the head of
  // the list.
  AG_CNODE *first = bs->node0;
  while (first->prev) first = first->prev;
  for (AG_CNODE *c = first; c; c = c->next) seen.insert(c->t);
  for (double *t : seen)
    if (t) *t /= n;
  ag_bs_changed(bs);
}

/* The bicubic graph of f over [0, 1]^2 with its control points at the
 * Greville abscissae. */
AG_SURFACE *Sheet(const std::function<double(double, double)> &f) {
  AG_SPLINE *b = ag_bld_bs_kn(1, nullptr, nullptr, 0, 3, kSpans, 0, 0, 1);
  ScaleKnots(b, kSpans);
  AG_SURFACE *s = ag_bld_srf_kn2bs(3, b, b);
  ag_db_bs(&b);
  const int P = kSpans + 3;
  std::vector<double> g;
  // The Greville abscissa of pole i is the mean of three successive knots clamped to [0, 8],
  // divided by 8. Pole 0 gives 0, pole 1 gives (0 + 0 + 1) / 24, pole 2 gives (0 + 1 + 2) / 24 =
  // 1/8 and pole 10 gives 24 / 24 = 1. With these poles x equals u and y equals v exactly, while z
  // only approximates f.
  for (int i = 0; i < P; i++) {
    const double a = fmax(0.0, i - 2.0), c = fmin((double)kSpans, i + 0.0);
    const double m = fmin((double)kSpans, fmax(0.0, i - 1.0));
    g.push_back((a + m + c) / (3.0 * kSpans));
  }
  AG_SNODE *row = s->node0;
  for (int j = 0; j < P; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int i = 0; i < P; i++, x = x->unext) {
      const double p[3] = {g[i], g[j], f(g[i], g[j])};
      ag_v_copy(p, x->Pw, 3);
    }
  }
  // The poles were written straight into the nodes, so this call has to follow the last of them.
  ag_srf_box(s);
  return s;
}

/* A one-span patch (non-rational) as OCCT holds it. */
Handle(Geom_BSplineSurface) OcctPatch(AG_SURFACE *p) {
  // One span has degree + 1 poles per direction. They are copied without dividing by a weight,
  // which holds only for non-rational patches.
  const int cu = p->mu + 1, cv = p->mv + 1;
  TColgp_Array2OfPnt poles(1, cu, 1, cv);
  AG_SNODE *row = p->node0;
  for (int j = 0; j < cv; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int i = 0; i < cu; i++, x = x->unext)
      poles.SetValue(i + 1, j + 1, gp_Pnt(x->Pw[0], x->Pw[1], x->Pw[2]));
  }
  double d[4];
  ag_srf_domain(p, d);
  TColStd_Array1OfReal ku(1, 2), kv(1, 2);
  TColStd_Array1OfInteger mu(1, 2), mv(1, 2);
  // The domain array is ordered u start, v start, u end, v end, hence indices 0 and 2 for u.
  ku.SetValue(1, d[0]);
  ku.SetValue(2, d[2]);
  kv.SetValue(1, d[1]);
  kv.SetValue(2, d[3]);
  // End knots of multiplicity degree + 1 make the single span a Bezier patch: for a cubic 4 + 4 =
  // 8 = 4 poles + degree 3 + 1, the sum OCCT requires.
  mu.SetValue(1, cu);
  mu.SetValue(2, cu);
  mv.SetValue(1, cv);
  mv.SetValue(2, cv);
  return new Geom_BSplineSurface(poles, ku, kv, mu, mv, p->mu, p->mv);
}

// Builds the curve counterpart of OcctPatch from a one-span, non-rational edge, keeping its
// parameter range.
Handle(Geom_BSplineCurve) OcctEdge(AG_SPLINE *bez) {
  const int m = bez->m;
  TColgp_Array1OfPnt cp(1, m + 1);
  AG_CNODE *n = bez->node0;
  for (int i = 0; i <= m; i++, n = n->next) cp.SetValue(i + 1, gp_Pnt(n->Pw[0], n->Pw[1], n->Pw[2]));
  TColStd_Array1OfReal k(1, 2);
  TColStd_Array1OfInteger mult(1, 2);
  k.SetValue(1, *bez->node0->t);
  k.SetValue(2, *bez->noden->t);
  mult.SetValue(1, m + 1);
  mult.SetValue(2, m + 1);
  return new Geom_BSplineCurve(cp, k, mult, m);
}

// One pair of sheets with its subdivision, which Ours() reuses on each call. edges[i] and
// patches[i] form one OCCT problem, so the two vectors must grow together.
struct Case {
  AG_SURFACE *a = nullptr, *b = nullptr;
  AG_SSX_WORK w;
  std::vector<Handle(Geom_BSplineCurve)> edges;
  std::vector<Handle(Geom_BSplineSurface)> patches;

  Case(const char *name, const std::function<double(double, double)> &fb) {
    ag_init();
    a = Sheet([](double x, double y) { return 0.02 * sin(2 * M_PI * x) * cos(2 * M_PI * y); });
    b = Sheet(fb);
    memset(&w, 0, sizeof(w));
    w.srfA = a;
    w.srfB = b;
    w.tol = kTol;
    int st = 0;
    ag_xss_subdivide(a, b, nullptr, kTol, &w.treeA, &w.treeB, &st);
    // Visits the leaves of both trees, since edges of either surface meet patches of the other. An
    // edge is entered once per linked partner, so one with three partners gives three pairs.
    // Converting them here keeps that work out of Occt().
    for (AG_SBX_NODE *root : {w.treeA, w.treeB})
      for (AG_SBX_NODE *L = ag_sbx_first_leaf(root); L; L = ag_sbx_next_leaf(L))
        for (AG_SBX_LINK *l = L->links; l; l = l->next)
          for (int s = 0; s < 4; s++)
            if (L->edge[s] && L->own[s] == 1 && l->partner->patch) {
              edges.push_back(OcctEdge(ag_ply_dat_bs(L->edge[s])));
              patches.push_back(OcctPatch(ag_bsrep_first(l->partner->patch)));
            }
    // Cleared so that the printed counts cover exactly the one Ours() run below.
    ag_ssx_s1_stats = AG_SSX_S1_STATS();
    const int ours = Ours(), occt = Occt();
    const AG_SSX_S1_STATS &s = ag_ssx_s1_stats;
    printf("%s: status %d, %zu (edge, patch) pairs; crossings zento %d, occt %d; events "
           "computed/requested: corner on patch %ld/%ld, corner on edge %ld/%ld, edge/edge "
           "%ld/%ld\n",
           name, st, edges.size(), ours, occt, s.computed[0], s.requested[0], s.computed[1],
           s.requested[1], s.computed[2], s.requested[2]);
    fflush(stdout);
  }
  // The work record refers to both surfaces, so its contents are released before them.
  ~Case() {
    ag_db_xss_segs(&w);
    ag_ob_delete_as(&a);
    ag_ob_delete_as(&b);
  }

  int Ours() {
    int st = 0;
    ag_ssx_step1(&w, kTol, &st);
    // Freed before the status is tested, so a failed run leaves no cache either and the next call
    // computes its events afresh.
    ag_xss_free_stack(&w.xcache);
    if (st) return -1;
    int n = 0;
    for (AG_SBX_NODE *root : {w.treeA, w.treeB})
      for (AG_SBX_NODE *L = ag_sbx_first_leaf(root); L; L = ag_sbx_next_leaf(L))
        for (AG_SBX_LINK *l = L->links; l; l = l->next)
          for (AG_CSXD *r : l->xres)
            for (AG_CSXD *p = r; p; p = p->next == r ? nullptr : p->next) n++;
    return n;
  }
  int Occt() {
    int n = 0;
    for (size_t i = 0; i < edges.size(); i++) {
      // The constructor does the intersection; a pair that fails adds no points.
      GeomAPI_IntCS x(edges[i], patches[i]);
      if (x.IsDone()) n += x.NbPoints();
    }
    return n;
  }
};

Case &Once() {
  // The height difference vanishes near x = 0.45, shifted by at most about (0.05 + 0.02) / 0.4 =
  // 0.175, so the curve stays inside the domain in x.
  static Case c("once", [](double x, double y) { return 0.4 * (x - 0.45) + 0.05 * sin(2 * M_PI * y); });
  return c;
}
Case &Twice() {
  // Where the wavy sheet is at zero and y = 0, 1.5 (x - 0.5)^2 = 0.06 gives x = 0.3 and 0.7, one
  // on each curve.
  static Case c("twice", [](double x, double y) { return 1.5 * (x - 0.5) * (x - 0.5) - 0.06 + 0.01 * y; });
  return c;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  // Summing the counts and passing the sum to DoNotOptimize keeps the calls from being optimized
  // away.
  long sum = 0;
  for (auto _ : state) sum += q();
  benchmark::DoNotOptimize(sum);
  // An item is one pass over the whole pair of sheets, not one crossing.
  state.SetItemsProcessed(state.iterations());
}

void OnceOurs(benchmark::State &s) { Loop(s, [] { return Once().Ours(); }); }
void OnceOcct(benchmark::State &s) { Loop(s, [] { return Once().Occt(); }); }
void TwiceOurs(benchmark::State &s) { Loop(s, [] { return Twice().Ours(); }); }
void TwiceOcct(benchmark::State &s) { Loop(s, [] { return Twice().Occt(); }); }

}  // namespace

BENCHMARK(OnceOurs)->Name("Step1CrossingOnce/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(OnceOcct)->Name("Step1CrossingOnce/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(TwiceOurs)->Name("Step1CrossingTwice/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(TwiceOcct)->Name("Step1CrossingTwice/occt")->Unit(benchmark::kMillisecond);

ZT_BENCHMARK_MAIN();
