/* ag_sh_sh_segs.cpp: the chains of new tedges two shells cut into each
 * other, with both sides kept and the shells' own tedges left whole (the
 * shell intersection worker reads them as curves); and the cut entry's
 * branch for curve cutters.  Splitting a shell along its chains is the
 * section's and the boolean's, not this file's. */
#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_sh_csec.h"
#include "ag/ag_xff_segs.h"

/* Frees what a failed or finished call still holds. */
static void sss_free(AG_TEFX **TA, AG_TEFX **TB, AG_FFX_HOLDER **holder) {
  ag_db_tefx(TA);
  ag_db_tefx(TB);
  ag_db_holder(holder);
}

void ag_sh_sh_segs(AG_SHELL *A, AG_SHELL *B, double tol, AG_FACE_TEDLS **XA,
                   AG_FACE_TEDLS **XB, int *code) {
  if (!code) return;
  *code = 0;
  if (!A || !B || !XA || !XB || *XA || *XB) return;
  AG_MMBOX *ba = ag_box(A), *bb = ag_box(B);
  if (!ba || !bb || !ag_box_overlap_tol(ba, bb, AG_SH_CSEC_BOX_TOL, 3)) return;
  int status = 0, error = 0, counter = 0;
  AG_TEFX *TA = ag_bld_tefx(nullptr), *TB = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = nullptr;
  // A step during which an evaluation failed fails, naming the evaluator,
  // as the booleans' stages do: what its routines made after passing over
  // the failure may rest on a point they never had.
  long evals_failed = ag_eval_last_fail()->count;
  // (A step that stopped with a status names the evaluator too, on a word
  // of its own, leaving the status as the step left it.)
  auto failed = [&]() {
    if (!status) return ag_sh_bool_eval_check(&evals_failed, &status) != 0;
    int own = 0;
    ag_sh_bool_eval_check(&evals_failed, &own);
    return true;
  };
  do {
    error = AG_SH_SH_SEGS_ERR_DATA;
    if (!TA || !TB) break;
    ag_tef_get_data(A, B, tol, 0.0, 0, TA, &status);
    if (!status) ag_tef_get_data(B, A, tol, 0.0, 0, TB, &status);
    if (failed()) break;
    ag_tef_link_ends(TA, TB);
    // The segment nodes; a builder that fails leaves its crossing without
    // a node and the others go on, as in every shell operation.
    error = AG_SH_SH_SEGS_ERR_PAIRS;
    holder = ag_bld_holder(nullptr);
    if (!holder) break;
    ag_xff_segs(TA, TB, &counter, holder, 1);
    const int crossed = TA->first || TB->first;
    if (crossed && !holder->head) *code = 1;
    ag_db_tefx(&TA);
    ag_db_tefx(&TB);
    ag_te_newseg(A, B, holder, &counter, tol, XA, XB, &status);
    ag_db_holder(&holder);
    if (failed()) break;
    // Both sides keep every chain, open ends included.
    error = AG_SH_SH_SEGS_ERR_ORDER;
    int open = 1;
    ag_segs_upd(XA, &open, &status);
    if (!status) {
      open = 1;
      ag_segs_upd(XB, &open, &status);
    }
    if (failed()) break;
    error = 0;
  } while (false);
  sss_free(&TA, &TB, &holder);
  if (!error) return;
  ag_db_ffseg_list(XA, 1);
  ag_db_ffseg_list(XB, 1);
  *code = -error;
  int own = 0;
  ag_error_hook(AG_ERR_SH_SH_SEGS, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, &own);
}

int ag_cut_by_crv(AG_OB *ob, AG_CURVE *crv, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob || !crv) return -2;
  // A curve splits no object into parts: the cut is refused rather than
  // answered as a success with nothing in it.
  return -5;
}
