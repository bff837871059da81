/* ag_srf_zero.cpp: the zero-set engine's steps run in their one order on a
 * work header: boundary-root resolution, cell resolution, curve fitting
 * and the release of the engine's state.  The level functions themselves
 * are ag_srf_level.cpp's. */
#include "ag/ag.h"
#include "ag/ag_zero.h"

int ag_srf_zero_steps(AG_XSS_HEADER *work, int mode, int *status) {
  int local = 0;
  if (!status) status = &local;
  if (!work) return 0;
  int made = 0;
  const int r = ag_zero_rslv_entry(work, work->eps);
  if (r == -2 || (r == 0 && ag_zero_rslv_cells(work) == -2)) {
    ag_error_hook(AG_ERR_ZERO_RSLV, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  } else if (r == 0) {
    made = ag_zero_fit_entry(work, mode, status);
  }
  ag_zero_rslv_release();
  return made;
}
