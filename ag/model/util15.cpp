/* util15.cpp: whether a straight segment meets a box grown by a
 * tolerance, by clipping the segment against one slab per axis; the
 * curve/surface intersection uses it to drop span pairs early. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_entry.h"

int ag_box_seg_ovlp(const AG_MMBOX *box, const double *P0, const double *P1, int n, double tol) {
  if (!box || !box->min || !box->max || !P0 || !P1) return 0;
  double enter = 0.0, leave = 1.0;
  for (int i = 0; i < n; i++) {
    const double lo = box->min[i] - tol, hi = box->max[i] + tol;
    if ((P0[i] <= lo && P1[i] <= lo) || (P0[i] >= hi && P1[i] >= hi)) return 0;
    const double d = P1[i] - P0[i];
    // A segment nearly parallel to the slab has passed the test above.
    if (fabs(d) < ag_mach_eps_sqrt) continue;
    double a = (lo - P0[i]) / d, b = (hi - P0[i]) / d;
    if (a > b) {
      const double t = a;
      a = b;
      b = t;
    }
    if (a > leave || b < enter) return 0;
    if (a > enter) enter = a;
    if (b < leave) leave = b;
  }
  return 1;
}
