/* ag_quadric_axes.cpp: principal axes and moments of inertia of a point
 * set or body from its ten moments, moved to a chosen point; and the
 * widest pair among the consecutive point pairs of a point list. */
#include "ag/ag.h"

void ag_quadric_axes(const double *c, const double *P, const double *Q,
                     double tol, double *X1, double *X2, double *X3,
                     double *m1, double *m2, double *m3, int *status) {
  double d[3];
  ag_v_sub(Q, P, d, 3);
  // Second moments about Q (the parallel-axis shift of each product).
  const double c0 = c[0];
  const double sxx = c[4] - 2.0 * c[1] * d[0] + c0 * d[0] * d[0];
  const double syy = c[5] - 2.0 * c[2] * d[1] + c0 * d[1] * d[1];
  const double szz = c[6] - 2.0 * c[3] * d[2] + c0 * d[2] * d[2];
  const double syz = c[7] - c[2] * d[2] - c[3] * d[1] + c0 * d[1] * d[2];
  const double sxz = c[8] - c[1] * d[2] - c[3] * d[0] + c0 * d[0] * d[2];
  const double sxy = c[9] - c[1] * d[1] - c[2] * d[0] + c0 * d[0] * d[1];
  double a[3][3] = {{syy + szz, -sxy, -sxz},
                    {-sxy, sxx + szz, -syz},
                    {-sxz, -syz, sxx + syy}};
  double v[3][3];
  double *A[3] = {a[0], a[1], a[2]}, *V[3] = {v[0], v[1], v[2]};
  int failure = 0;
  ag_m_jacobi_eigen(A, V, 3, AG_QUADRIC_AXES_ROTATIONS, tol, &failure);
  *status = failure;
  // Eigenvectors as rows, then the signed permutation nearest the axes:
  // axis i takes eigenvector perm[i] with sign signs[i].
  ag_m_transpose(V, 3, 3, V);
  int perm[3], signs[3];
  ag_m_axis_perm(V, perm, signs);
  double *X[3] = {X1, X2, X3}, *moment[3] = {m1, m2, m3};
  for (int i = 0; i < 3; i++) {
    ag_v_scale((double)signs[i], V[perm[i]], X[i], 3);
    *moment[i] = A[perm[i]][perm[i]];
  }
}

int ag_cpl_max_pair_gap(AG_CP_LIST *list, double *P1, double *P2, double bound) {
  if (!list || list->n < 2 || list->n % 2 != 0) return 0;
  const int dim = list->dim;
  double widest = 0.0;
  bool written = false;
  AG_CPOINT *a = list->cp1;
  for (int k = 0; k + 1 < list->n && a && a->next; k += 2) {
    AG_CPOINT *b = a->next;
    const double d2 = ag_v_dist2(a->P, b->P, dim);
    if (d2 > widest) {
      widest = d2;
      ag_v_copy(a->P, P1, dim);
      ag_v_copy(b->P, P2, dim);
      written = true;
    }
    a = b->next;
  }
  return written && widest >= bound ? 1 : 0;
}
