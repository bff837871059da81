/* constr_util.cpp: sampling helpers shared by the construction tests. */
#include "constr_util.h"

namespace constr_test {

void Domain(AG_OB *ob, double *t0, double *t1) {
  double d[2] = {0, 0};
  ag_domain(ob, d);
  *t0 = d[0];
  *t1 = d[1];
}

void PointAt(AG_OB *ob, double t, double *P) {
  // Zeroed first because the evaluator's return code is dropped: a coordinate it leaves unwritten
  // reads 0.
  P[0] = P[1] = P[2] = 0;
  ag_eval1_0(t, ob, P);
}

std::vector<std::vector<double>> Samples(AG_OB *ob, int n) {
  double t0, t1;
  Domain(ob, &t0, &t1);
  std::vector<std::vector<double>> out;
  // Both ends are included, so n must be at least 1: domain [0, 2] with n = 4 samples 0, 0.5, 1,
  // 1.5 and 2.
  for (int i = 0; i <= n; i++) {
    std::vector<double> P(3, 0.0);
    PointAt(ob, t0 + (t1 - t0) * i / n, P.data());
    out.push_back(P);
  }
  return out;
}

void SrfAt(AG_SURFACE *s, double u, double v, double *P) {
  P[0] = P[1] = P[2] = 0;
  ag_eval2_0(u, v, s, P);
}

void SrfDom(AG_SURFACE *s, double *d) { ag_srf_domain(s, d); }

void Cp(AG_SPLINE *bs, int k, double *P, double *w) {
  AG_CNODE *nd = bs->node0;
  for (int i = 0; i < k && nd; i++) nd = nd->next;
  // The weight sits just after the dim coordinates; a non-rational spline counts as weight 1.
  const double wt = bs->rat ? nd->Pw[bs->dim] : 1.0;
  // Only rat == -1 stores coordinates multiplied by the weight: (2, 4) with weight 2 gives (1, 2).
  for (int c = 0; c < bs->dim; c++) P[c] = bs->rat == -1 ? nd->Pw[c] / wt : nd->Pw[c];
  if (w) *w = wt;
}

}  // namespace constr_test
