// Kernel curve evaluation speed: point and first derivative of the 3D
// non-rational cubic with 1000 spans of bench_nurb_eval.cpp at its 10^6
// parameters, in order and at random, through the kernel's located
// evaluation (ag_eval_crv_w: node cursor and span index) and through the
// generic dispatcher (ag_eval1_1), beside the in-house library
// (AF_EvNurbDer), SISL (s1221) and OCCT (GeomAdaptor_Curve::D1).
#include "ag/ag.h"
#include "bench_cubic_eval.h"

namespace {

/* The case's curve as a kernel spline: its node knots are the in-house
 * knot vector, its control points the vertices. */
AG_SPLINE *KernelSpline(const BenchCurve &c) {
  AG_SPLINE *bs = ag_bld_bs(3, nullptr, nullptr, 0, CubicEvalCase::kOrder - 1,
                            CubicEvalCase::kSpans, 0, 0);
  AG_CNODE *x = ag_bs_first_node(bs);
  for (size_t i = 0; i < c.knot.size(); i++, x = x->next) {
    if (i > 0 && c.knot[i] == c.knot[i - 1]) {
      x->t = x->prev->t;
    } else {
      x->t = (double *)ag_mem_alloc(sizeof(double));
      *x->t = c.knot[i];
    }
  }
  x = bs->node0;
  for (int i = 0; i < CubicEvalCase::kCvCount; i++, x = x->next)
    ag_v_copy(&c.cv[3 * i], x->Pw, 3);
  return bs;
}

struct Fixture : CubicEvalCase {
  AG_SPLINE *bs;
  Fixture() {
    ag_init();
    bs = KernelSpline(*this);
  }
};

const Fixture &F() {
  static Fixture f;
  return f;
}

void Located(benchmark::State &state) {
  AG_CPOINT p = {}, d1 = {};
  p.next = &d1;
  d1.prev = &p;
  EvalLoop(state, F().Params(state), [&](double u, double *P, double *D) {
    p.P = P;
    d1.P = D;
    ag_eval_crv_w(u, 1, F().bs, &p);
  });
}

void Generic(benchmark::State &state) {
  EvalLoop(state, F().Params(state),
           [&](double u, double *P, double *D) { ag_eval1_1(u, F().bs, P, D); });
}

void InHouse(benchmark::State &state) { EvalInHouse(state, F()); }
void Sisl(benchmark::State &state) { EvalSisl(state, F()); }
void Occt(benchmark::State &state) { EvalOcct(state, F()); }

}  // namespace

// The kernel's two paths are two cases, each beside the same three peers,
// so that the ratio table shows both.
#define ZT_CASE(name, arg)                                                               \
  BENCHMARK(InHouse)->Name(name "/af")->Arg(arg)->Unit(benchmark::kMillisecond);         \
  BENCHMARK(Sisl)->Name(name "/sisl")->Arg(arg)->Unit(benchmark::kMillisecond);          \
  BENCHMARK(Occt)->Name(name "/occt")->Arg(arg)->Unit(benchmark::kMillisecond)
BENCHMARK(Located)->Name("CubicD1_InOrder_Located/zento")->Arg(0)->Unit(benchmark::kMillisecond);
ZT_CASE("CubicD1_InOrder_Located", 0);
BENCHMARK(Generic)->Name("CubicD1_InOrder_Generic/zento")->Arg(0)->Unit(benchmark::kMillisecond);
ZT_CASE("CubicD1_InOrder_Generic", 0);
BENCHMARK(Located)->Name("CubicD1_Random_Located/zento")->Arg(1)->Unit(benchmark::kMillisecond);
ZT_CASE("CubicD1_Random_Located", 1);
BENCHMARK(Generic)->Name("CubicD1_Random_Generic/zento")->Arg(1)->Unit(benchmark::kMillisecond);
ZT_CASE("CubicD1_Random_Generic", 1);

ZT_BENCHMARK_MAIN();
