/* transf04.cpp: mirroring an object across a plane, in place when the
 * caller's handle already holds it, else on a copy that leaves the
 * caller's object as it was. */
#include "ag/ag.h"
#include "ag/ag_entry.h"

int ag_mirror_ob(AG_OB *ob, const double *P, const double *N, AG_OB **handle) {
  if (!handle) return -1;
  if (!ob || !P || !N) return -2;
  double n[3] = {N[0], N[1], N[2]};
  if (!ag_v_unit(n, 3)) return -2;
  const int copied = *handle != ob;
  if (copied) {
    *handle = ag_ob_copy(ob);
    if (!*handle) return -3;
  }
  if (ag_mirror(*handle, P, n) < 0) {
    if (copied) ag_ob_delete(handle);
    return -3;
  }
  // A copy made here that fails the check goes; an object mirrored in
  // place stays with its owner.
  if (copied) return ag_result_check(handle);
  if (ag_check_enabled() && ag_check(*handle) != 0) return AG_RES_CHECK_FAILED;
  return 0;
}
