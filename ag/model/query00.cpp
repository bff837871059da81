/* query00.cpp: whether a curve-like object is open, the query the extend
 * and join entries ask first.  Its one side effect mends a stale form
 * flag of a curve whose ends have come apart. */
#include "ag/ag.h"
#include "ag/ag_entry.h"

int ag_q_crv_open(AG_OB *ob) {
  if (!ob) return -1;
  const int id = ag_type(ob);
  if (id == AG_ID_BOUNDARY) return 0;
  if (id != AG_ID_SPLINE && id != AG_ID_CURVE && id != AG_ID_TEDGE) return -2;
  double d[4], S[AG_BS_MAX_DIM], E[AG_BS_MAX_DIM];
  const int dim = ag_dim(ob);
  if (dim < 1 || dim > AG_BS_MAX_DIM || ag_domain(ob, d) < 0 || ag_eval1_0(d[0], ob, S) < 0 ||
      ag_eval1_0_left(d[1], ob, E) < 0)
    return 0;
  const int open = ag_v_dist(S, E, dim) > ag_zero_6;
  if (open && id == AG_ID_SPLINE && static_cast<AG_SPLINE *>(ob)->form != 0)
    ag_bs_set_form(static_cast<AG_SPLINE *>(ob));
  if (open && id == AG_ID_CURVE && static_cast<AG_CURVE *>(ob)->form != 0) {
    // A curve marked closed is settled afresh from its pieces.
    static_cast<AG_CURVE *>(ob)->form = 0;
    ag_crv_set_form(static_cast<AG_CURVE *>(ob));
  }
  return open;
}
