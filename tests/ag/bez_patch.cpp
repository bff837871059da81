/* bez_patch.cpp: test patches and their Bernstein sums (bez_patch.h). */
#include "bez_patch.h"

#include <math.h>

// Builds a patch by writing a flat list into the kernel's node grid, then sums it directly as a
// check on the kernel. NodeAt walks i steps in u and j in v from node0 without a bounds test, so
// indices must stay within the degrees.
static AG_SNODE *NodeAt(AG_SURFACE *S, int i, int j) {
  AG_SNODE *x = S->node0;
  for (int k = 0; k < i; k++) x = x->unext;
  for (int k = 0; k < j; k++) x = x->vnext;
  return x;
}

static int Width(const AG_SURFACE *S) { return S->dim + ((S->ratu || S->ratv) ? 1 : 0); }

AG_SURFACE *MakeBezPatch(int dim, int mu, int mv, int rat, const std::vector<double> &cps) {
  AG_SURFACE *S = ag_bld_bez_srf(dim, 0, mu, mv, rat, rat, 0, 0);
  if (!S) return nullptr;
  const int c = Width(S);
  // With mv = 2 and four values per point, P(1, 0) starts at index 12. The length of cps is not
  // checked.
  for (int i = 0; i <= mu; i++)
    for (int j = 0; j <= mv; j++)
      for (int k = 0; k < c; k++) NodeAt(S, i, j)->Pw[k] = cps[(size_t)((i * (mv + 1) + j) * c + k)];
  ag_srf_box(S);
  return S;
}

std::vector<double> PatchCp(AG_SURFACE *S, int i, int j) {
  const double *p = NodeAt(S, i, j)->Pw;
  return std::vector<double>(p, p + Width(S));
}

// The loop builds the binomial factor: n = 3, i = 2 gives 2, then 3.
static double Bern(int n, int i, double t) {
  if (i < 0 || i > n) return 0.0;
  double b = 1.0;
  for (int k = 0; k < i; k++) b = b * ((double)(n - i) + k + 1.0) / (k + 1.0);
  return b * pow(t, i) * pow(1.0 - t, n - i);
}

std::vector<double> BezRaw(AG_SURFACE *S, double u, double v) {
  const int c = Width(S);
  std::vector<double> out((size_t)c, 0.0);
  for (int i = 0; i <= S->mu; i++)
    for (int j = 0; j <= S->mv; j++) {
      const double b = Bern(S->mu, i, u) * Bern(S->mv, j, v);
      const double *p = NodeAt(S, i, j)->Pw;
      for (int k = 0; k < c; k++) out[(size_t)k] += b * p[k];
    }
  return out;
}
