/* ag_box_misc.cpp: min/max boxes: construction, copy, size, print, union
 * and extension, measurement, containment, overlap, plane test, check and
 * compare.  The dimension comes from the caller; only the constructor and
 * destructor touch the heap. */
#include <math.h>

#include "ag/ag.h"

/* Boxes compare equal while their corners lie within this fraction of the
 * first box's squared diagonal (squared distances). */
#define AG_BOX_COMPARE_REL2 1e-4

// Treats a box as two corner arrays, min and max, and works through them axis by axis. A new box
// starts inverted, min 1 and max -1 on each axis, which marks it as empty until corners are
// written. Distances between boxes or to points come from the one-axis helpers ag_interval_excess,
// ag_interval_gap and ag_interval_sep, whose results are squared and summed, so callers compare
// against squared tolerances. The measuring and containment routines read their boxes without null
// tests.
AG_MMBOX *ag_bld_mmbox(int n) {
  if (n < 1) return nullptr;
  AG_MMBOX *box = (AG_MMBOX *)ag_mem_alloc(sizeof(AG_MMBOX));
  if (!box) return nullptr;
  box->min = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  box->max = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  if (!box->min || !box->max) {
    ag_db_mmbox(&box, n);
    return nullptr;
  }
  for (int i = 0; i < n; i++) {
    box->min[i] = 1.0;
    box->max[i] = -1.0;
  }
  return box;
}

void ag_db_mmbox(AG_MMBOX **box, int n) {
  (void)n;
  if (!box || !*box) return;
  // In the reverse of ag_bld_mmbox's order: the allocator's cache hands
  // the last released block out first, so the next box gets them alike.
  ag_mem_free(&(*box)->max);
  ag_mem_free(&(*box)->min);
  // The box itself goes last because both corner pointers are read through it.
  ag_mem_free(box);
}

void ag_box_copy(const AG_MMBOX *A, AG_MMBOX *R, int n) {
  if (!A || !R) return;
  ag_v_copy(A->min, R->min, n);
  ag_v_copy(A->max, R->max, n);
}

long ag_box_bytes(const AG_MMBOX *box, int n) {
  if (!box) return 0;
  long bytes = (long)sizeof(AG_MMBOX);
  const long corner = n > 0 ? (long)n * (long)sizeof(double) : 0;
  if (box->min) bytes += corner;
  if (box->max) bytes += corner;
  return bytes;
}

static void print_corner(const double *values, int n) {
  if (!values) {
    ag_print_fmt(" is NULL");
  } else {
    for (int i = 0; i < n; i++) ag_print_fmt(" %10g", values[i]);
  }
  ag_print_fmt("\n");
}

int ag_box_print(const AG_MMBOX *box, int n) {
  if (!box) {
    ag_print_fmt("bounding box is NULL\n");
    return 0;
  }
  ag_print_fmt("bounding box min");
  print_corner(box->min, n);
  ag_print_fmt("             max");
  print_corner(box->max, n);
  return 0;
}

// Inverts axis 0 only and leaves the others as they were; that is enough for ag_box_check to
// return 6. The box needs at least one dimension.
void ag_box_empty(AG_MMBOX *box) {
  if (!box || !box->min || !box->max) return;
  box->min[0] = 1.0;
  box->max[0] = -1.0;
}

/* ------------------------------------------------------------------------
 * Combination and measurement
 * ------------------------------------------------------------------------ */

void ag_box_union(const AG_MMBOX *A, const AG_MMBOX *B, AG_MMBOX *R, int n) {
  if (!R || (!A && !B) || n < 1) return;
  if (!A || !B) {
    ag_box_copy(A ? A : B, R, n);
    return;
  }
  // R may be A or B, since each entry is read before it is overwritten.
  for (int i = 0; i < n; i++) {
    R->min[i] = fmin(A->min[i], B->min[i]);
    R->max[i] = fmax(A->max[i], B->max[i]);
  }
}

void ag_box_add_pt(const AG_MMBOX *A, const double *P, AG_MMBOX *R, int n) {
  if (!R) return;
  if (!P) {
    ag_box_copy(A, R, n);
    return;
  }
  // With no box yet, the point becomes both corners, giving a box of zero size to grow from.
  if (!A) {
    ag_v_copy(P, R->min, n);
    ag_v_copy(P, R->max, n);
    return;
  }
  for (int i = 0; i < n; i++) {
    R->min[i] = fmin(A->min[i], P[i]);
    R->max[i] = fmax(A->max[i], P[i]);
  }
}

void ag_box_center(const AG_MMBOX *box, double *c, int n) {
  ag_v_mid(box->min, box->max, c, n);
}

// Reads exactly three axes, whatever dimension the box was built with. An inverted axis
// contributes a negative factor.
double ag_box_volume(const AG_MMBOX *box) {
  return (box->max[0] - box->min[0]) * (box->max[1] - box->min[1]) *
         (box->max[2] - box->min[2]);
}

int ag_box_translate(AG_MMBOX *box, const double *v, int n) {
  if (!box || !v || !box->min || !box->max || n < 1) return -1;
  ag_v_add(box->min, v, box->min, n);
  ag_v_add(box->max, v, box->max, n);
  return 0;
}

int ag_box_scale(AG_MMBOX *box, const double *centre, double s, int n) {
  if (!box || !centre || !box->min || !box->max || n < 1) return -1;
  // Each corner becomes s * corner + (1 - s) * centre: with centre 2 and s = 3, a corner at 4
  // moves to 12 - 4 = 8. A negative s would swap the order of min and max.
  ag_v_comb(s, box->min, 1.0 - s, centre, box->min, n);
  ag_v_comb(s, box->max, 1.0 - s, centre, box->max, n);
  return 0;
}

double ag_interval_excess(double x, double lo, double hi) {
  if (x < lo) return lo - x;
  if (x > hi) return x - hi;
  return 0.0;
}

double ag_interval_gap(double loA, double hiA, double loB, double hiB) {
  if (loB > hiA) return loB - hiA;
  if (hiB >= loA) return 0.0;
  return loA - hiB;
}

// Largest distance between a point of one interval and a point of the other: for [0, 2] and [5,
// 7], max(-3, 7) = 7, where ag_interval_gap gives 3.
double ag_interval_sep(double loA, double hiA, double loB, double hiB) {
  return fmax(hiA - loB, hiB - loA);
}

double ag_box_pt_dist2(const AG_MMBOX *box, const double *P, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    const double e = ag_interval_excess(P[i], box->min[i], box->max[i]);
    s += e * e;
  }
  return s;
}

int ag_box_pt_near(const AG_MMBOX *box, const double *P, double tol2, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    const double e = ag_interval_excess(P[i], box->min[i], box->max[i]);
    s += e * e;
    // The sum never shrinks, so the remaining axes cannot bring it back under tol2. A distance
    // exactly at the tolerance still counts as near.
    if (s > tol2) return 0;
  }
  return 1;
}

double ag_box_box_dist2(const AG_MMBOX *A, const AG_MMBOX *B, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    const double g = ag_interval_gap(A->min[i], A->max[i], B->min[i], B->max[i]);
    s += g * g;
  }
  return s;
}

double ag_box_box_dist2_max(const AG_MMBOX *A, const AG_MMBOX *B, int n) {
  double s = 0.0;
  for (int i = 0; i < n; i++) {
    const double g = ag_interval_sep(A->min[i], A->max[i], B->min[i], B->max[i]);
    s += g * g;
  }
  return s;
}

int ag_box_pt_in(const double *P, const AG_MMBOX *box, int n) {
  for (int i = n - 1; i >= 0; i--)
    if (P[i] < box->min[i] || P[i] > box->max[i]) return 0;
  return 1;
}

int ag_box_in_box(const AG_MMBOX *A, const AG_MMBOX *B, int n) {
  for (int i = n - 1; i >= 0; i--)
    if (A->min[i] < B->min[i] || A->max[i] > B->max[i]) return 0;
  return 1;
}

// The tolerance applies to each axis separately, not to the distance: gaps of 3 on two axes pass
// with tol 3, though the boxes are sqrt(18) apart.
int ag_box_overlap_tol(const AG_MMBOX *A, const AG_MMBOX *B, double tol,
                       int n) {
  for (int i = 0; i < n; i++)
    if (B->min[i] - A->max[i] > tol || A->min[i] - B->max[i] > tol) return 0;
  return 1;
}

int ag_box_eq_tol(const AG_MMBOX *A, const AG_MMBOX *B, double tol, int n) {
  return ag_v_eq_tol_l1(A->min, B->min, tol, n) &&
         ag_v_eq_tol_l1(A->max, B->max, tol, n);
}

int ag_box_plane_meet(const double *point, const double *normal,
                      const AG_MMBOX *box, double d) {
  // Offset of the lower corner along the normal, scaled by the normal's length; d is measured on
  // that same scale.
  const double s = ag_v_dot_diff(box->min, point, normal, 3);
  if (s > d) {
    // The lower corner lies above the plane: reach down along the axes
    // whose normal component is negative.
    double t = s - d;
    for (int i = 0; i < 3; i++)
      if (normal[i] < 0.0) {
        t += (box->max[i] - box->min[i]) * normal[i];
        // With ordered corners each step only lowers t, so stopping early is sound. For normal
        // (-1, 0, 0), x from -3 to 1, the point at the origin and d = 0.5, s is 3, t starts at 2.5
        // and drops to -1.5: they meet.
        if (t <= 0.0) return 1;
      }
    return 0;
  }
  if (s >= -d) return 1;
  // Mirror case below the band: t starts negative, and only positive normal components can raise
  // it.
  double t = s + d;
  for (int i = 0; i < 3; i++)
    if (normal[i] > 0.0) {
      t += (box->max[i] - box->min[i]) * normal[i];
      if (t >= 0.0) return 1;
    }
  return 0;
}

int ag_box_check(const AG_MMBOX *box, int n) {
  if (!box) return 0;
  if (n < 0) return 1;
  // A box of dimension zero must own no corner arrays.
  if (n == 0) {
    if (box->min) return 2;
    if (box->max) return 3;
    return 0;
  }
  if (!box->min) return 4;
  if (!box->max) return 5;
  for (int i = n - 1; i >= 0; i--)
    if (box->max[i] < box->min[i]) return 6;
  return 0;
}

int ag_box_compare(const AG_MMBOX *A, const AG_MMBOX *B, int n) {
  if (!A || !B || n == 0) return 0;
  if (n < 0) return 3;
  // Scaled by A alone, so swapping the arguments can change the answer. A diagonal of 10 gives
  // tol2 = 0.01, letting each corner move by 0.1; a zero diagonal demands equal corners.
  const double tol2 = AG_BOX_COMPARE_REL2 * ag_v_dist2(A->min, A->max, n);
  if (ag_v_dist2(A->min, B->min, n) > tol2) return 4;
  if (ag_v_dist2(A->max, B->max, n) > tol2) return 5;
  return 0;
}
