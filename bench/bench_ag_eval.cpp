// Kernel curve evaluation speed: point and first derivative of the 3D
// non-rational cubic with 1000 spans of bench_nurb_eval.cpp at its 10^6
// parameters, in order and at random, through the kernel's located
// evaluation (ag_eval_crv_w: node cursor and span index) and through the
// generic dispatcher (ag_eval1_1), beside the in-house library
// (AF_EvNurbDer), SISL (s1221) and OCCT (GeomAdaptor_Curve::D1).
#include "ag/ag.h"
#include "bench_ag_curve.h"
#include "bench_cubic_eval.h"

namespace {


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
