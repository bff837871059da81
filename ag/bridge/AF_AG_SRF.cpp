/* AF_AG_SRF.cpp: in-house surfaces (AF_NURB_SRF) to kernel surfaces and
 * back: the knot vectors along the grid's first row and column (node0's
 * when copying out), and the control net from node0, u outer.  Curves are
 * in AF_AG.cpp. */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "AF_AG_internal.h"

#define AF_AG_REPORT_NO_MEMORY(expr) AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, expr)

/* Degree and span count of a direction (0 u, 1 v). */
static int degree_of(const AG_SURFACE *srf, int dir) { return dir ? srf->mv : srf->mu; }
static int spans_of(const AG_SURFACE *srf, int dir) { return dir ? srf->nv : srf->nu; }

static const AG_SNODE *step_u(const AG_SNODE *x) { return x->unext; }
static const AG_SNODE *step_v(const AG_SNODE *x) { return x->vnext; }
static const double *knot_u(const AG_SNODE *x) { return x->u; }
static const double *knot_v(const AG_SNODE *x) { return x->v; }

/* ------------------------------------------------------------------------
 * In-house surface to kernel surface
 * ------------------------------------------------------------------------ */

static AG_SNODE *next_u(AG_SNODE *x) { return x->unext; }
static AG_SNODE *next_v(AG_SNODE *x) { return x->vnext; }
static double *&knot_ref_u(AG_SNODE *x) { return x->u; }
static double *&knot_ref_v(AG_SNODE *x) { return x->v; }

void AF_AG_SpreadSurfaceKnots(AG_SNODE *corner) {
  for (AG_SNODE *row = corner; row; row = row->vnext)
    for (AG_SNODE *nd = row; nd; nd = nd->unext) {
      if (nd->vprev) nd->u = nd->vprev->u;
      if (nd->uprev) nd->v = nd->uprev->v;
    }
}

/* A surface just filled with homogeneous points (flags -1) or polynomial
 * ones: weights made positive when the first is negative (the same
 * surface), the points stored non-homogeneous (flags 1); the box made. */
static void settle_net(AG_SURFACE *srf, int count) {
  if (!srf->ratu && !srf->ratv) {
    ag_srf_box(srf);
    return;
  }
  const int w = srf->dim + 1;
  if (srf->node0->Pw[srf->dim] < 0.0) {
    AG_SNODE *col = srf->node0;
    for (int i = 0; i < count; i++, col = col->unext)
      for (AG_SNODE *nd = col; nd; nd = nd->vnext)
        for (int c = 0; c < w; c++) nd->Pw[c] = -nd->Pw[c];
  }
  ag_srf_to_nonhomog(srf);
}

/* Lowers every interior knot of direction dir (0 u along node0's row, 1 v
 * along its column) whose multiplicity exceeds the degree to the degree,
 * without a deviation test; a removal that fails leaves its knot. */
static void lower_surface_multiplicities(AG_SURFACE *srf, int dir) {
  AG_SNODE *(*next)(AG_SNODE *) = dir ? next_v : next_u;
  double *&(*knot)(AG_SNODE *) = dir ? knot_ref_v : knot_ref_u;
  const int degree = dir ? srf->mv : srf->mu;
  AG_SNODE *nd = next(srf->node0);
  while (nd) {
    AG_SNODE *last = nd;
    while (next(last) && knot(next(last)) == knot(nd)) last = next(last);
    if (!next(last)) break;  // the run that reaches the last node
    int excess = ag_node_kn_mult(nd, dir) - degree;
    // The removal takes out the run's first line; the node before the run
    // stays and leads back into what is left of it.
    AG_SNODE *before = dir ? nd->vprev : nd->uprev;
    while (before && knot(before) == knot(nd)) before = dir ? before->vprev : before->uprev;
    if (excess > 0 && before) {
      for (; excess > 0; excess--) {
        int status = 0;
        srf->node = nd;
        ag_srf_kn_remove(srf, dir, -1, &status);
        if (status != 0) break;
        nd = next(before);
      }
      last = nd;
      while (next(last) && knot(next(last)) == knot(nd)) last = next(last);
    }
    nd = next(last);
  }
}

int AF_ConvertNurbSrfToAG_SURFACE(const AF_NURB_SRF *pNurbSrf, AG_SURFACE **srf_addr) {
  AF_AG_CHECK(!(!srf_addr));
  *srf_addr = nullptr;
  AF_AG_CHECK(pNurbSrf&&pNurbSrf->knot[0]&&pNurbSrf->knot[1]&&pNurbSrf->cv &&pNurbSrf->dim>0&&pNurbSrf->is_rat>=0&&pNurbSrf->is_rat<=1&&pNurbSrf->order[0]>=2&&pNurbSrf->order[1]>=2 &&pNurbSrf->cv_count[0]>=pNurbSrf->order[0]&&pNurbSrf->cv_count[1]>=pNurbSrf->order[1]);
  const AF_NURB_SRF *S = pNurbSrf;
  const int mu = S->order[0] - 1, mv = S->order[1] - 1;
  const int nu = S->cv_count[0] - S->order[0] + 1, nv = S->cv_count[1] - S->order[1] + 1;
  const int rat = S->is_rat ? -1 : 0;
  int status = 0;
  AG_SURFACE *srf = ag_bld_srf(S->dim, 0, mu, mv, nu, nv, rat, rat, 0, 0, &status);
  if (!srf) {
    if (status != AG_SRF_BLD_NO_MEMORY) return AF_ILLEGAL_INPUT;
    AF_AG_REPORT_NO_MEMORY(srf);
    return AF_OUT_OF_MEMORY;
  }
  AG_SNODE *corner = ag_snode_corner(srf, 0, 0);
  int rc = AF_AG_ShareKnots(corner, S->knot[0], 2 * mu + nu - 1, next_u, knot_ref_u);
  if (rc == 0) rc = AF_AG_ShareKnots(corner, S->knot[1], 2 * mv + nv - 1, next_v, knot_ref_v);
  if (rc != 0) {
    ag_db_srf(&srf);
    return rc;
  }
  AF_AG_SpreadSurfaceKnots(corner);
  // The net from node0, u outer, as the in-house array holds it.
  const int w = S->dim + S->is_rat;
  const double *cv = S->cv;
  AG_SNODE *col = srf->node0;
  for (int i = 0; i < S->cv_count[0]; i++, col = col->unext) {
    AG_SNODE *nd = col;
    for (int j = 0; j < S->cv_count[1]; j++, nd = nd->vnext, cv += w)
      memcpy(nd->Pw, cv, (size_t)w * sizeof(double));
  }
  settle_net(srf, S->cv_count[0]);
  lower_surface_multiplicities(srf, 0);
  lower_surface_multiplicities(srf, 1);
  ag_srf_set_sing(srf);
  ag_srf_set_props(srf);
  srf->node = srf->node0;
  *srf_addr = srf;
  return 0;
}

/* ------------------------------------------------------------------------
 * Kernel surface to in-house surface
 * ------------------------------------------------------------------------ */

int AF_CopyAG_SURFACEKnots(const AG_SURFACE *srf, int dir, double **knot) {
  if (!knot) return 0;
  *knot = nullptr;
  if (!srf || (dir != 0 && dir != 1) || !srf->node0 || !srf->noden) return 0;
  const int m = degree_of(srf, dir), n = spans_of(srf, dir);
  const double *t0 = dir ? srf->node0->v : srf->node0->u;
  const double *t1 = dir ? srf->noden->v : srf->noden->u;
  const long long count = 2LL * m + n - 1;
  if (m < 1 || n < 1 || !t0 || !t1 || count > INT_MAX) return 0;
  double *K = static_cast<double *>(malloc((size_t)count * sizeof(double)));
  if (!K) {
    AF_AG_REPORT_NO_MEMORY(K);
    return 0;
  }
  const bool special = n == 1 && srf->stype >= AG_POWER && srf->stype <= AG_BEZIER01;
  if (!special || !AF_AG_OneSpanKnots(srf->stype, m, *t0, *t1, K)) {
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
      if (!col || !nd || !nd->Pw) {
        free(P);
        return 0;
      }
      memcpy(dst, nd->Pw, (size_t)w * sizeof(double));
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
  memset(pNurbSrf, 0, sizeof *pNurbSrf);
  AF_AG_CHECK(!(!srf));
  AF_AG_CHECK(!(srf->mu < 1 || srf->nu < 1 || srf->mv < 1 || srf->nv < 1 || srf->dim < 1));
  double *ku = nullptr, *kv = nullptr, *cv = nullptr;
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
