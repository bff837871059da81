/* ag_entry_int.h: what the entry-point files share inside the kernel: the
 * last step of the calling contract (the result check on a typed result)
 * and the kernel distance tolerance the entries test their inputs with. */
#ifndef AG_MODEL_AG_ENTRY_INT_H
#define AG_MODEL_AG_ENTRY_INT_H

#include "ag/ag.h"

/* Hands res to *out through the result check: 0, or AG_RES_CHECK_FAILED
 * with res deleted and *out null. */
template <typename T>
inline int ag_entry_finish(T *res, T **out) {
  AG_OB *ob = res;
  const int rc = ag_result_check(&ob);
  *out = static_cast<T *>(ob);
  return rc;
}

/* 1 when the 3-vector has length exactly zero (either sign of zero). */
inline int ag_entry_zero_vec(const double *V) {
  return V[0] == 0.0 && V[1] == 0.0 && V[2] == 0.0;
}

#endif
