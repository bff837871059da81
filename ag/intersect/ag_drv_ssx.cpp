/* ag_drv_ssx.cpp: derivatives of the meeting point of two surfaces as it
 * moves along a direction, and along an intersection tedge re-expressed
 * in the tedge's own parameter.  Not here: fitting curves to a meeting
 * (ag_cubseg_fit) or the Newton steps onto it (ag_ssx_newton). */
#include "ag/ag.h"

/* Su, Sv, Suu, Suv, Svv of an order-2 frame; false when a link is
 * missing (order 1 frames give null second partials). */
static bool frame_parts(AG_DRV_NODE *F, double **p, int order) {
  if (!F || !F->unext || !F->vnext) return false;
  p[0] = F->unext->P;
  p[1] = F->vnext->P;
  if (order < 2) return true;
  if (!F->unext->unext || !F->unext->vnext || !F->vnext->vnext) return false;
  p[2] = F->unext->unext->P;
  p[3] = F->unext->vnext->P;
  p[4] = F->vnext->vnext->P;
  return true;
}

/* The second derivative along the parameter direction w (2 doubles). */
static void quad_along(double *const *p, const double *w, double *Q) {
  for (int i = 0; i < 3; i++)
    Q[i] = p[2][i] * w[0] * w[0] + 2 * p[3][i] * w[0] * w[1] + p[4][i] * w[1] * w[1];
}

void ag_drv_ssx_crv(AG_DRV_NODE *A, AG_DRV_NODE *B, AG_DRV_CNODE *out, const double *d, int n,
                    int *status) {
  *status = 0;
  if (n < 1) {
    ag_v_comb(0.5, A->P, 0.5, B->P, out->P, 3);
    return;
  }
  double *a[5] = {}, *b[5] = {};
  if (!frame_parts(A, a, n) || !frame_parts(B, b, n) || !out->next || (n > 1 && !out->next->next)) {
    *status = 1;
    return;
  }
  /* Columns (Au, d.Au), (Av, d.Av), (-Bu, 0), (-Bv, 0): the point moves on
   * both surfaces and rises by one along d. */
  double m[4][4], inv[4][4];
  double *mr[4] = {m[0], m[1], m[2], m[3]}, *ir[4] = {inv[0], inv[1], inv[2], inv[3]};
  for (int i = 0; i < 3; i++) {
    m[i][0] = a[0][i];
    m[i][1] = a[1][i];
    m[i][2] = -b[0][i];
    m[i][3] = -b[1][i];
  }
  m[3][0] = ag_v_dot(d, a[0], 3);
  m[3][1] = ag_v_dot(d, a[1], 3);
  m[3][2] = m[3][3] = 0;
  double det = 0;
  int r = ag_m_invert(mr, 4, ir, &det);
  if (r) {
    *status = r;
    return;
  }
  ag_v_copy(A->P, out->P, 3);
  double x1[4];
  for (int i = 0; i < 4; i++) x1[i] = inv[i][3];
  double *D1 = out->next->P;
  ag_v_comb(x1[0], a[0], x1[1], a[1], D1, 3);
  if (n < 2) return;
  double QA[3], QB[3], rhs[4], x2[4];
  quad_along(a, x1, QA);
  quad_along(b, x1 + 2, QB);
  for (int i = 0; i < 3; i++) rhs[i] = QB[i] - QA[i];
  rhs[3] = -ag_v_dot(d, QA, 3);
  for (int i = 0; i < 4; i++) {
    x2[i] = 0;
    for (int j = 0; j < 4; j++) x2[i] += inv[i][j] * rhs[j];
  }
  double *D2 = out->next->next->P;
  for (int i = 0; i < 3; i++) D2[i] = QA[i] + a[0][i] * x2[0] + a[1][i] * x2[1];
}

void ag_drv_te_order(AG_DRV_NODE *A, AG_DRV_NODE *B, AG_DRV_CNODE *R, AG_DRV_CNODE *out, int n,
                     int *status) {
  *status = 0;
  if (n < 0 || n > 2) {
    *status = 2;
    return;
  }
  if (n == 0) {
    ag_drv_ssx_crv(A, B, out, nullptr, 0, status);
    return;
  }
  if (!R->next) {
    *status = 1;
    return;
  }
  AG_DRV_CNODE nodes[3];
  double v[9];
  AG_DRV_CNODE *local = ag_frame_chain_init(nodes, v, n, 3);
  ag_drv_ssx_crv(A, B, local, R->next->P, n, status);
  if (*status) return;
  ag_drv_compose2(local, R, out, n, 3, status);
}
