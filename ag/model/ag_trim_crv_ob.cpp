/* ag_trim_crv_ob.cpp: a curve (or every curve of a curve list) cut into
 * its pieces between the points where a cutting object meets it.  Only
 * the meeting points count: stretches where the cutter runs along the
 * curve are not pieces of their own.  The extension of a curve up to an
 * object, which uses these, is an entry (extend02.cpp). */
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_entry.h"
#include "ag/ag_isect.h"
#include "ag/ag_list.h"

/* The meeting points of A with every member of the curve list L, in
 * member order.  0 when any member gave points; else the last member's
 * code (0 for an empty list). */
static int tco_isect_crvl(AG_OB *A, AG_OB *L, int *n, double **pts) {
  const int m = static_cast<AG_CRVS_LIST *>(L)->n;
  int code = 0, found = 0;
  for (int i = 0; i < m; i++) {
    AG_OB *member = ag_ob_get(L, i);
    int mn = 0;
    double *mp = nullptr;
    AG_OB *mc = nullptr;
    code = member ? ag_isect_crv_crv(A, member, &mn, &mp, &mc) : -2;
    ag_ob_delete(&mc);
    if (mn > 0 && mp) {
      found = 1;
      if (!*pts) {
        *pts = mp;
        *n = mn;
        mp = nullptr;
      } else if (ag_isect_alloc(*n, pts, mn, &mp) == 0) {
        *n += mn;
      }
    }
    ag_mem_free(&mp);
  }
  return found ? 0 : code;
}

/* The meeting points of A with B by B's class; -4 for a class that is
 * not handled. */
static int tco_isect(AG_OB *A, AG_OB *B, int *n, double **pts) {
  AG_OB *crvs = nullptr;
  int rc;
  switch (ag_type(B)) {
    case AG_ID_SPLINE:
    case AG_ID_CURVE:
    case AG_ID_TEDGE:
      rc = ag_isect_crv_crv(A, B, n, pts, &crvs);
      break;
    case AG_ID_SURFACE:
      rc = ag_isect_crv_srf(A, B, n, pts, &crvs);
      break;
    case AG_ID_FACE:
      rc = ag_isect_crv_face(A, B, n, pts, &crvs);
      break;
    case AG_ID_SHELL:
      rc = ag_isect_crv_shell(A, B, n, pts, &crvs);
      break;
    case AG_ID_CRVS_LIST:
      return tco_isect_crvl(A, B, n, pts);
    default:
      return -4;
  }
  ag_ob_delete(&crvs);
  return rc;
}

int ag_trim_crv_by_obj(AG_OB *A, AG_OB *B, AG_LIST **list) {
  if (!list) return -1;
  *list = nullptr;
  if (!A || !B) return -2;
  if (ag_type(A) != AG_ID_SPLINE && ag_type(A) != AG_ID_CURVE) return -3;
  int n = 0;
  double *pts = nullptr;
  const int rc = tco_isect(A, B, &n, &pts);
  if (rc == -4) {
    ag_mem_free(&pts);
    return -4;
  }
  double d[2];
  if (rc != 0 || n <= 0 || !pts || ag_domain(A, d) != 0) {
    ag_mem_free(&pts);
    return -5;
  }
  // The domain's ends and the parameter of every meeting point, ascending.
  double *t = static_cast<double *>(ag_mem_alloc(sizeof(double) * (static_cast<size_t>(n) + 2)));
  AG_LIST *res = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  if (!t || !res) {
    ag_mem_free(&t);
    ag_mem_free(&pts);
    ag_ob_delete_as(&res);
    return AG_TRIM_CRV_NO_MEMORY;
  }
  int m = 0;
  t[m++] = d[0];
  for (int i = 0; i < n; i++) {
    double s;
    if (ag_q_pt_crv_t(A, pts + 3 * i, &s) == 0) t[m++] = s;
  }
  t[m++] = d[1];
  qsort(t, static_cast<size_t>(m), sizeof(double), ag_dbl_cmp_asc);
  // Equal neighbours (a point at an end, or two points at one place) give
  // no piece: the trim refuses a piece between equal parameters.
  for (int i = 0; i + 1 < m; i++) {
    AG_CURVE *piece = nullptr;
    if (ag_trim_crv_t(A, nullptr, nullptr, t[i], t[i + 1], &piece) != 0 || !piece) continue;
    if (ag_list_add(res, piece, 1) != 0) ag_db_crv(&piece);
  }
  ag_mem_free(&t);
  ag_mem_free(&pts);
  *list = res;
  return 0;
}

int ag_trim_crvs_by_obj(AG_OB *L, AG_OB *B, AG_LIST **list) {
  if (!list) return -1;
  *list = nullptr;
  if (!L || !B) return -2;
  if (ag_type(L) != AG_ID_CRVS_LIST) return -3;
  AG_LIST *res = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  if (!res) return AG_TRIM_CRV_NO_MEMORY;
  const int m = static_cast<AG_CRVS_LIST *>(L)->n;
  for (int i = 0; i < m; i++) {
    AG_LIST *pieces = nullptr;
    ag_trim_crv_by_obj(ag_ob_get(L, i), B, &pieces);
    const int k = pieces ? ag_ob_count(pieces) : 0;
    for (int j = 0; j < k; j++) {
      AG_OB *copy = ag_ob_copy(ag_ob_get(pieces, j));
      if (copy && ag_list_add(res, copy, 1) != 0) ag_ob_delete(&copy);
    }
    ag_ob_delete_as(&pieces);
  }
  *list = res;
  return 0;
}
