/* Loop orientation by parameter lines. */
#include "ag/ag_bnd_orient.h"

#include "ag/ag_box.h"
#include "ag/ag_eval.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_topo_ops.h"

namespace {

const double kLineAt = 0.65717610598;
const double kBoxTol = 1e-9;
const int kMaxLines = 20;

/* The loop's 2D box; made from the p-curves' boxes when the loop has no
 * usable one.  0 when no p-curve has a box either. */
int loop_box(AG_BOUNDARY *bnd, double *min, double *max) {
  // A box whose min exceeds its max in either coordinate counts as unusable, and the p-curves are
  // asked instead.
  if (bnd->box && bnd->box->min && bnd->box->max && bnd->box->min[0] <= bnd->box->max[0] &&
      bnd->box->min[1] <= bnd->box->max[1]) {
    for (int i = 0; i < 2; i++) {
      min[i] = bnd->box->min[i];
      max[i] = bnd->box->max[i];
    }
    return 1;
  }
  int any = 0;
  AG_TEDGE *te = bnd->te0;
  if (!te) return 0;
  do {
    AG_MMBOX *b = te->pedge ? ag_box((AG_OB *)te->pedge) : nullptr;
    if (b && b->min && b->max) {
      for (int i = 0; i < 2; i++) {
        // The first box found seeds min and max, so the caller's starting values never enter the
        // union.
        if (!any || b->min[i] < min[i]) min[i] = b->min[i];
        if (!any || b->max[i] > max[i]) max[i] = b->max[i];
      }
      any = 1;
    }
    te = te->next;
  } while (te && te != bnd->te0);
  return any;
}

// Each error code returns 1, a value a decided loop can also give, so the return value alone does
// not tell them apart.
int report(int error, int *status) {
  ag_error_hook(AG_ERR_BND_ORIENT, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  return 1;
}

}  // namespace

// Crosses the loop with a parameter line and reads the orientation from the p-curve's derivative
// there; -2 (no loop) and -1 (no box or no crossing) return without the error hook.
int ag_bnd_orient_lines(AG_BOUNDARY *bnd, int *status) {
  if (!bnd) return -2;
  double min[2] = {0, 0}, max[2] = {0, 0};
  if (!loop_box(bnd, min, max)) return -1;
  double du = max[0] - min[0], dv = max[1] - min[1];
  for (int k = 0; k < kMaxLines; k++) {
    const int vline = du <= dv;
    const double line = vline ? min[1] + kLineAt * dv : min[0] + kLineAt * du;
    double bound = vline ? max[0] + 1.0 : max[1] + 1.0;
    AG_TEDGE *te = nullptr;
    double param = 0.0;
    int touch = 0, undecided = 0;
    const int hit = vline
                        ? ag_x_bnd_vline_near(line, bnd, 0.0, &bound, &te, &param, &touch, &undecided)
                        : ag_x_bnd_uline_near(line, bnd, 0.0, &bound, &te, &param, &touch, &undecided);
    int result = -3; /* no answer from this line */
    if (undecided) {
      result = -4;
    } else if (hit != 1 || !te) {
      result = -1;
    } else if (touch) {
      // A touch gives no orientation, so the extent shrinks towards min and the loop tries again:
      // with du = dv = 1 the line v = 0.657 leaves dv = 0.657, and the next line is u = 0.657, as
      // du now exceeds dv.
      if (vline)
        dv = line - min[1];
      else
        du = line - min[0];
    } else {
      double P[3], D[3];
      if (ag_eval_crv_d1(param, (AG_OB *)te->pedge, P, D) < 0) {
        result = -4;
      } else if (vline) {
        result = D[1] >= 0.0 ? 1 : 0;
      } else {
        result = D[0] <= 0.0 ? 1 : 0;
      }
    }
    // Tested before the result is used, so a box tiny both ways reports 2 even if this line gave
    // an answer.
    if (du < kBoxTol && dv < kBoxTol) return report(2, status);
    if (result == -4) return report(1, status);
    if (result != -3) return result;
  }
  return report(3, status);
}

int ag_bnd_orient(AG_BOUNDARY *bnd) {
  int status = 0;
  return ag_bnd_orient_lines(bnd, &status);
}
