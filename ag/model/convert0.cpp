/* convert0.cpp: a curve whose pieces do not connect, cut into the runs of
 * pieces that do, for the commands that lay iso-curves over surfaces that
 * fall apart.  The other converters live with their classes. */
#include "ag/ag.h"
#include "ag/ag_entry.h"

/* A copy of the run of count splines from first: the spline itself for
 * one, else a curve of copies in order; null when a copy fails. */
static AG_OB *convert_run_copy(AG_SPLINE *first, int count) {
  if (count == 1) return ag_bs_copy(first, nullptr, nullptr);
  AG_CURVE *run = ag_bld_crv(first->dim);
  if (!run) return nullptr;
  AG_SPLINE *x = first;
  for (int i = 0; i < count; i++, x = x->next) {
    AG_SPLINE *c = ag_bs_copy(x, nullptr, nullptr);
    if (!c) {
      ag_ob_delete_as(&run);
      return nullptr;
    }
    ag_crv_add_bs(run, c);
  }
  run->bs = run->bs0;
  ag_crv_set_form(run);
  ag_crv_changed(run);
  return run;
}

int ag_crv_cut_open_bs(AG_OB *ob, AG_LIST **out) {
  if (!out) return -1;
  // The empty list is handed back at once, so that the refusals below
  // still leave the caller a list.
  AG_OB *made = ag_ob_new(AG_ID_LIST);
  *out = static_cast<AG_LIST *>(made);
  if (!*out) return -3;
  if (!ob) return -2;
  if (ag_type(ob) != AG_ID_CURVE) return -3;
  AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
  if (crv->form != -1 || crv->nbs < 2 || !crv->bs0) return -3;
  double small = AG_TOL_SMALL;
  ag_tol_small(&small);
  const int dim = crv->dim;
  if (dim < 1 || dim > AG_BS_MAX_DIM) return -3;
  AG_SPLINE *first = crv->bs0, *x = crv->bs0;
  int count = 0;
  for (int i = 0; i < crv->nbs; i++, x = x->next) {
    count++;
    bool ends = i == crv->nbs - 1;
    if (!ends) {
      double E[AG_BS_MAX_DIM], S[AG_BS_MAX_DIM];
      ag_bs_end_pt(x, 1, E);
      ag_bs_end_pt(x->next, 0, S);
      // The small tolerance bounds the squared gap.
      ends = ag_v_dist2(E, S, dim) > small;
    }
    if (!ends) continue;
    AG_OB *run = convert_run_copy(first, count);
    if (!run || ag_list_add(*out, run, 1) != 0) {
      ag_ob_delete(&run);
      ag_ob_delete_as(out);
      *out = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
      return -3;
    }
    first = x->next;
    count = 0;
  }
  AG_OB *res = *out;
  const int rc = ag_result_check(&res);
  *out = static_cast<AG_LIST *>(res);
  return rc;
}
