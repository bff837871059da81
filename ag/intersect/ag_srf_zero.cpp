/* ag_srf_zero.cpp: the zero-set curves of a level function on a surface:
 * the engine's steps run in their one order on a work header (boundary
 * roots, cells, curve fitting, release), and the curves handed to the
 * caller's result header.  The level functions themselves are
 * ag_srf_level.cpp's. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_ssx.h"
#include "ag/ag_zero.h"

/* A delivered curve closes when its first and last control points agree
 * within this in every stored (homogeneous) coordinate. */
#define AG_ZERO_CLOSE_TOL 1e-6

/* Form 1 for a curve whose first control point of its first piece equals
 * the last control point of its last piece in each stored coordinate. */
static void zero_close_if_met(AG_CURVE *crv) {
  if (!crv || !crv->bs0) return;
  const AG_SPLINE *a = crv->bs0, *b = crv->bs0->prev;
  const AG_CNODE *na = a->node0, *nb = ag_bs_last_node(b);
  if (!na || !nb || !na->Pw || !nb->Pw || a->dim != b->dim || !a->rat != !b->rat) return;
  const int n = a->dim + (a->rat ? 1 : 0);
  for (int k = 0; k < n; k++)
    if (fabs(na->Pw[k] - nb->Pw[k]) > AG_ZERO_CLOSE_TOL) return;
  crv->form = 1;
}

int ag_srf_zero_run(AG_XSS_HEADER *work, AG_ZERO_FITTER fit, int mode, int *status) {
  int local = 0;
  if (!status) status = &local;
  if (!work || !fit) return 0;
  int made = 0;
  const int r = ag_zero_rslv_entry(work, work->eps);
  if (r == -2 || (r == 0 && ag_zero_rslv_cells(work) == -2)) {
    ag_error_hook(AG_ERR_ZERO_RSLV, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  } else if (r == 0) {
    made = fit(work, mode, status);
  }
  ag_zero_rslv_release();
  return made;
}

int ag_srf_zero_steps(AG_XSS_HEADER *work, int mode, int *status) {
  return ag_srf_zero_run(work, ag_zero_fit_entry, mode, status);
}

AG_SURFACE *ag_srf_zero_homog_copy(AG_SURFACE *given, int *status) {
  AG_SURFACE *copy = ag_srf_copy(given, nullptr);
  if (!copy || ag_srf_make_rat(copy) < 0) {
    ag_db_srf(&copy);
    ag_error_hook(AG_ERR_ZERO_RSLV, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return nullptr;
  }
  ag_srf_to_homog(copy);
  return copy;
}

void ag_srf_zero_crvs(AG_XSS_3D_HEADER *res, AG_ZERO_FN fn, void *data, int mode, int *status) {
  int local = 0;
  if (!status) status = &local;
  if (!res || !res->srfB || !fn) return;
  AG_SURFACE *given = res->srfB;
  AG_SURFACE *copy = ag_srf_zero_homog_copy(given, status);
  if (!copy) return;
  res->srfB = copy;
  AG_ZERO_FN_REC rec = {fn, data};
  AG_XSS_HEADER *work =
      ag_bld_xssh(nullptr, copy, res->ftol, res->ftol, nullptr, nullptr, nullptr);
  if (!work) {
    ag_error_hook(AG_ERR_ZERO_RSLV, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  } else {
    work->zero_fn = &rec;
    ag_srf_zero_steps(work, mode, status);
    if (!*status) {
      if (ag_xss_out_crvs(res, work, 0) != 0) {
        ag_error_hook(AG_ERR_ZERO_RSLV, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
      } else if (res->x_crvs) {
        for (AG_CRVS *c = res->x_crvs->crvs0; c;) {
          zero_close_if_met(c->crv);
          c = c->next == res->x_crvs->crvs0 ? nullptr : c->next;
        }
      }
    }
    work->zero_fn = nullptr;
    ag_ob_delete_as(&work);
  }
  ag_db_srf(&copy);
  res->srfB = given;
}
