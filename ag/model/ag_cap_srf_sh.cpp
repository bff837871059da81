/* ag_cap_srf_sh.cpp: the cap entry point: a surface-like object made
 * into a shell whose naked loops are closed with planar faces. */
#include "ag/ag.h"
#include "ag/ag_face_edit.h"

int ag_cap_srf_sh(AG_OB *ob, AG_SHELL **out) {
  if (!out) return AG_RES_NO_OUTPUT;
  *out = nullptr;
  if (!ob) return AG_RES_BAD_INPUT;
  AG_SHELL *sh = nullptr;
  if (ag_ob_to_sh(ob, &sh) != 0 || !sh) return AG_RES_FAILED;
  double tol = 0;
  ag_tol_dist(&tol);
  if (ag_sh_cap_planar(sh, tol, tol) <= 0) {
    ag_ob_delete_as(&sh);
    return AG_CAP_NONE;
  }
  AG_OB *res = sh;
  const int r = ag_result_check(&res);
  if (r != 0) return r;
  *out = sh;
  return 0;
}
