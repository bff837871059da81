/* AF_AG_SRF.cpp: kernel surfaces to in-house surfaces (AF_NURB_SRF): the
 * knot vectors along node0's row and column, and the control net, u
 * outer. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "AF_AG_internal.h"

#define AF_AG_CHECK(...) AF_AG_CHECK_AS(AF_AG_SOURCE, __VA_ARGS__)
#define AF_AG_REPORT_NO_MEMORY(expr) AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, expr)

/* Degree and span count of a direction (0 u, 1 v). */
static int degree_of(const AG_SURFACE *srf, int dir) { return dir ? srf->mv : srf->mu; }
static int spans_of(const AG_SURFACE *srf, int dir) { return dir ? srf->nv : srf->nu; }

static const AG_SNODE *step_u(const AG_SNODE *x) { return x->unext; }
static const AG_SNODE *step_v(const AG_SNODE *x) { return x->vnext; }
static const double *knot_u(const AG_SNODE *x) { return x->u; }
static const double *knot_v(const AG_SNODE *x) { return x->v; }

// Returns the number of knots and hands the caller a malloc'd array to free, or returns 0 with
// *knot null on bad input, a failed allocation or a broken node chain.
int AF_CopyAG_SURFACEKnots(const AG_SURFACE *srf, int dir, double **knot) {
  if (!knot) return 0;
  *knot = nullptr;
  if (!srf || (dir != 0 && dir != 1) || !srf->node0 || !srf->noden) return 0;
  const int m = degree_of(srf, dir), n = spans_of(srf, dir);
  const double *t0 = dir ? srf->node0->v : srf->node0->u;
  const double *t1 = dir ? srf->noden->v : srf->noden->u;
  // Degree 3 with 2 spans gives 2*3 + 2 - 1 = 7 knots. The sum is taken in 64 bits so that the
  // INT_MAX test below sees the true value.
  const long long count = 2LL * m + n - 1;
  if (m < 1 || n < 1 || !t0 || !t1 || count > INT_MAX) return 0;
  double *K = static_cast<double *>(malloc((size_t)count * sizeof(double)));
  if (!K) {
    AF_AG_REPORT_NO_MEMORY(K);
    return 0;
  }
  // A single span of these types gets its knots from its two end parameters; if that is declined,
  // the node walk below fills K instead. The range test depends on the order of the AG_ type
  // constants.
  const bool special = n == 1 && srf->stype >= AG_POWER && srf->stype <= AG_BEZIER01;
  if (!special || !AF_AG_OneSpanKnots(srf->stype, m, *t0, *t1, K)) {
    // The first knot lies m - 1 nodes before node0: for degree 3 and 2 spans, two nodes back, then
    // seven knots forward.
    const AG_SNODE *nd = srf->node0;
    for (int i = 1; i < m && nd; i++) nd = dir ? nd->vprev : nd->uprev;
    const bool ok = dir ? AF_AG_CopyKnotWalk(nd, (int)count, step_v, knot_v, K)
                        : AF_AG_CopyKnotWalk(nd, (int)count, step_u, knot_u, K);
    if (!ok) {
      free(K);
      return 0;
    }
  }
  *knot = K;
  return (int)count;
}

// Returns the number of control points, with v varying fastest: point (i, j) starts at (i *
// counts[1] + j) * w. On failure it returns 0, *cv is null and counts is left untouched.
int AF_CopyAG_SURFACECVs(const AG_SURFACE *srf, int *counts, double **cv) {
  if (!cv) return 0;
  *cv = nullptr;
  if (!srf || srf->dim < 1 || srf->mu < 1 || srf->nu < 1 || srf->mv < 1 || srf->nv < 1 ||
      !srf->node0)
    return 0;
  const long long cu = (long long)srf->mu + srf->nu, cvn = (long long)srf->mv + srf->nv;
  const int dim = srf->dim, w = dim + ((srf->ratu || srf->ratv) ? 1 : 0);
  if (cu * cvn * w > INT_MAX) return 0;
  // Plain coordinates when the first non-zero flag is positive.
  const int rat = srf->ratu ? srf->ratu : srf->ratv;
  double *P = static_cast<double *>(malloc((size_t)(cu * cvn * w) * sizeof(double)));
  if (!P) {
    AF_AG_REPORT_NO_MEMORY(P);
    return 0;
  }
  double *dst = P;
  const AG_SNODE *col = srf->node0;
  for (long long i = 0; i < cu; i++, col = col->unext) {
    const AG_SNODE *nd = col;
    for (long long j = 0; j < cvn; j++, nd = nd->vnext, dst += w) {
      // Testing here, before either loop steps on, keeps a short row or column from being followed
      // through a null node.
      if (!col || !nd || !nd->Pw) {
        free(P);
        return 0;
      }
      memcpy(dst, nd->Pw, (size_t)w * sizeof(double));
      // The output holds weighted coordinates: (2, 4, 0) with weight 0.5 becomes (1, 2, 0, 0.5).
      // Other nets are copied as stored.
      if (rat > 0)
        for (int c = 0; c < dim; c++) dst[c] *= dst[dim];
    }
  }
  if (counts) {
    counts[0] = (int)cu;
    counts[1] = (int)cvn;
  }
  *cv = P;
  return (int)(cu * cvn);
}

int AF_ConvertAG_SURFACEToNurbSrf(const AG_SURFACE *srf, AF_NURB_SRF *pNurbSrf) {
  AF_AG_CHECK(!(!pNurbSrf));
  // Clearing comes first so that every later failure leaves null arrays, which callers can free;
  // arrays the record already held are not released.
  memset(pNurbSrf, 0, sizeof *pNurbSrf);
  AF_AG_CHECK(!(!srf));
  AF_AG_CHECK(!(srf->mu < 1 || srf->nu < 1 || srf->mv < 1 || srf->nv < 1 || srf->dim < 1));
  double *ku = nullptr, *kv = nullptr, *cv = nullptr;
  // The expected count is at least 2, so a 0 from the copy also fails here.
  if (AF_CopyAG_SURFACEKnots(srf, 0, &ku) != 2 * srf->mu + srf->nu - 1) {
    free(ku);
    return -2;
  }
  if (AF_CopyAG_SURFACEKnots(srf, 1, &kv) != 2 * srf->mv + srf->nv - 1) {
    free(kv);
    free(ku);
    return -2;
  }
  int counts[2] = {0, 0};
  if (AF_CopyAG_SURFACECVs(srf, counts, &cv) < 1 || counts[0] != srf->mu + srf->nu ||
      counts[1] != srf->mv + srf->nv) {
    free(cv);
    free(kv);
    free(ku);
    return -3;
  }
  // Filled only once all three copies have succeeded; the record now owns the arrays.
  pNurbSrf->dim = srf->dim;
  pNurbSrf->is_rat = (srf->ratu || srf->ratv) ? 1 : 0;
  pNurbSrf->order[0] = srf->mu + 1;
  pNurbSrf->order[1] = srf->mv + 1;
  pNurbSrf->cv_count[0] = counts[0];
  pNurbSrf->cv_count[1] = counts[1];
  pNurbSrf->knot[0] = ku;
  pNurbSrf->knot[1] = kv;
  pNurbSrf->cv = cv;
  return 0;
}
