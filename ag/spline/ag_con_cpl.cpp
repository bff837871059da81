/* ag_con_cpl.cpp: point lists from flat coordinate arrays, the form in
 * which the bridge and the geometry interface hand polylines to the
 * kernel's fitters. */
#include "ag/ag.h"

int ag_con_cp_list(int dim, int n, const double *array, AG_CP_LIST **result) {
  if (!result) return -1;
  *result = nullptr;
  if (n < 1 || dim < 1 || !array) return -1;
  // n and dim come from the bridge's file data: a point wider than the
  // kernel's points or a coordinate count past the address range is
  // refused before anything is allocated or read.
  size_t bytes = 0;
  if (dim > AG_BS_MAX_DIM ||
      __builtin_mul_overflow((size_t)n, (size_t)dim * sizeof(double), &bytes))
    return -1;
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, n, dim);
  if (!list) return -1;
  const double *p = array;
  for (AG_CPOINT *cp = list->cp1; cp; cp = cp->next, p += dim) ag_v_copy(p, cp->P, dim);
  ag_cpl_reset_box(list);
  *result = list;
  return 0;
}
