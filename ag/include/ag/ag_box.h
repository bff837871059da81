/* ag_box.h: the kernel's min/max boxes (AG_MMBOX) and the operations on
 * them, the tolerance predicates on vectors, the parallel tests, rectangle
 * proximity and the closest-point parameter entry points.  The dimension
 * of a box is not stored: every routine takes it from its caller. */
#ifndef AG_AG_BOX_H
#define AG_AG_BOX_H

struct AG_OB;

/* A box owns its two arrays; it is empty when min[0] > max[0]. */
struct AG_MMBOX {
  double *min;
  double *max;
};

/* True when the box is a spline's pending box (ag_bs_box_defer): first
 * corners +inf and -inf, which no computed or emptied box holds. */
static inline bool ag_box_is_pending(const AG_MMBOX *box) {
  return box && box->min && box->max && box->min[0] == __builtin_huge_val() &&
         box->max[0] == -__builtin_huge_val();
}

/* ------------------------------------------------------------------------
 * Construction and life
 * ------------------------------------------------------------------------ */
/* A new empty box of dimension n (every minimum 1, every maximum -1); null
 * for n < 1 or a failed allocation. */
AG_MMBOX *ag_bld_mmbox(int n);
/* Frees both arrays and the record and nulls *box; nothing for a null
 * address or box. */
void ag_db_mmbox(AG_MMBOX **box, int n);
/* Copies A's corners into R's arrays; nothing when either box is null. */
void ag_box_copy(const AG_MMBOX *A, AG_MMBOX *R, int n);
/* Bytes of a box: 0 for null, else the record plus n doubles for each
 * corner array present. */
long ag_box_bytes(const AG_MMBOX *box, int n);
/* Prints "bounding box min", " %10g" per minimum (" is NULL" for a missing
 * array), "\n", "             max" and the maxima likewise, "\n"; for a
 * null box "bounding box is NULL\n".  0. */
int ag_box_print(const AG_MMBOX *box, int n);
/* Makes the box empty again (first minimum 1, first maximum -1); nothing
 * for a null box. */
void ag_box_empty(AG_MMBOX *box);

/* ------------------------------------------------------------------------
 * Combination and measurement
 * ------------------------------------------------------------------------ */
/* R = the box enclosing A and B; a copy of the one given when the other is
 * null; nothing when R is null, both are null or n < 1.  An empty box is
 * not neutral: its 1 and -1 take part like any corner. */
void ag_box_union(const AG_MMBOX *A, const AG_MMBOX *B, AG_MMBOX *R, int n);
/* R = the box enclosing A and the point P; both corners P when A is null;
 * a copy of A when P is null. */
void ag_box_add_pt(const AG_MMBOX *A, const double *P, AG_MMBOX *R, int n);
/* Another name of ag_box_add_pt used by callers that box point sets. */
inline void ag_box_of_pts(const AG_MMBOX *A, const double *P, AG_MMBOX *R,
                          int n) {
  ag_box_add_pt(A, P, R, n);
}
/* c = (min + max) / 2. */
void ag_box_center(const AG_MMBOX *box, double *c, int n);
/* Product of the three extents of a three-dimensional box. */
double ag_box_volume(const AG_MMBOX *box);
/* min += v, max += v: 0; -1 for a null box, vector or corner, or n < 1. */
int ag_box_translate(AG_MMBOX *box, const double *v, int n);
/* Scales both corners about the centre by s: 0; -1 as above. */
int ag_box_scale(AG_MMBOX *box, const double *centre, double s, int n);
/* lo - x below lo, x - hi above hi, else 0. */
double ag_interval_excess(double x, double lo, double hi);
/* The gap between [loA, hiA] and [loB, hiB]; 0 when they overlap. */
double ag_interval_gap(double loA, double hiA, double loB, double hiB);
/* The larger of hiA - loB and hiB - loA. */
double ag_interval_sep(double loA, double hiA, double loB, double hiB);
/* Sum of the squared excesses of P over the box's intervals (0 inside). */
double ag_box_pt_dist2(const AG_MMBOX *box, const double *P, int n);
/* 1 when that sum stays at most tol2 (1 for n < 1), else 0. */
int ag_box_pt_near(const AG_MMBOX *box, const double *P, double tol2, int n);
/* Sum of the squared interval gaps (0 when the boxes overlap). */
double ag_box_box_dist2(const AG_MMBOX *A, const AG_MMBOX *B, int n);
/* Sum of the squared interval separations. */
double ag_box_box_dist2_max(const AG_MMBOX *A, const AG_MMBOX *B, int n);
/* 1 when min[i] <= P[i] <= max[i] for every coordinate, else 0. */
int ag_box_pt_in(const double *P, const AG_MMBOX *box, int n);
/* 1 when A lies inside B (closed intervals), else 0. */
int ag_box_in_box(const AG_MMBOX *A, const AG_MMBOX *B, int n);
/* 0 when the boxes lie more than tol apart along some axis, else 1 (1 for
 * n < 1). */
int ag_box_overlap_tol(const AG_MMBOX *A, const AG_MMBOX *B, double tol,
                       int n);
/* 1 when both corners agree within tol in the sum of absolute
 * differences, else 0. */
int ag_box_eq_tol(const AG_MMBOX *A, const AG_MMBOX *B, double tol, int n);
/* 1 when the plane through point with the given normal comes within d of
 * the three-dimensional box, else 0. */
int ag_box_plane_meet(const double *point, const double *normal,
                      const AG_MMBOX *box, double d);
/* 0 good (also for a null box); 1 n < 0; 2 n = 0 with a minimum array; 3
 * n = 0 with a maximum array; 4 n > 0 without a minimum array; 5 without
 * a maximum array; 6 some max[i] < min[i]. */
int ag_box_check(const AG_MMBOX *box, int n);
/* 0 when either box is null or n = 0; 3 for n < 0; with tol2 = 1e-4 times
 * A's squared diagonal: 4 when the minima lie farther apart than tol2
 * (squared), 5 when the maxima do; else 0. */
int ag_box_compare(const AG_MMBOX *A, const AG_MMBOX *B, int n);

/* ------------------------------------------------------------------------
 * Tolerance predicates (each stops as soon as the bound is exceeded)
 * ------------------------------------------------------------------------ */
/* 1 when |a - b| <= tol. */
int ag_v_eq_tol(const double *a, const double *b, double tol, int n);
/* 1 when |a - b|^2 <= tol2. */
int ag_v_eq_tol2(const double *a, const double *b, double tol2, int n);
/* 1 when the sum of |a[i] - b[i]| <= tol. */
int ag_v_eq_tol_l1(const double *a, const double *b, double tol, int n);
/* 1 when |a| <= tol. */
int ag_v_is_zero_tol(const double *a, double tol, int n);
/* 1 when |a|^2 <= tol2. */
int ag_v_is_zero_sq(const double *a, double tol2, int n);
/* 1 when the sum of |a[i]| <= tol. */
int ag_v_is_zero_l1(const double *a, double tol, int n);
/* 1 when |a - b|^2 <= ag_mach_eps * max(a.a + b.b, n^2). */
int ag_v_eq_rel(const double *a, const double *b, int n);

/* 3 when |a| <= ag_mach_eps |b|; 2 when |b| <= ag_mach_eps |a|; otherwise,
 * with c the cosine of their angle, 1 when c >= 1 - tol, -1 when c <= tol
 * - 1, else 0. */
int ag_v_parallel_tol(const double *a, const double *b, double tol, int n);
/* ag_v_parallel_tol with tol = ag_sin2_ang_tol / 2. */
int ag_v_parallel(const double *a, const double *b, int n);

/* 1 when two three-dimensional rectangles (corner, two unit edge
 * directions, edge lengths, unit normal) come within d of each other. */
int ag_rect_rect_near(const double *c1, const double *e1a, const double *e1b,
                      double l1a, double l1b, const double *n1,
                      const double *c2, const double *e2a, const double *e2b,
                      double l2a, double l2b, const double *n2, double d);

/* ------------------------------------------------------------------------
 * Closest-point parameters
 * ------------------------------------------------------------------------ */
/* Entry point: the (u, v) of the point of a surface or face closest to
 * point (a face's inside its trim or on its edges, ag_face_closest_pt).
 * 0 for a surface or face (the inversion's own answer is not looked at);
 * -1 for a null output (else it is first set to 0, 0); -2 for a null
 * object or point; -3 for every other class. */
int ag_q_pt_face_uv(AG_OB *ob, const double *point, double *uv);
/* Entry point: the parameter t of the point of a curve closest to point.
 * 0 found; -1 for a null output (else t is first set to 0); -2 for a null
 * object or point; -3 when the spline projection finds nothing; -4 when
 * the curve projection finds nothing, for every other class, and for a
 * trimmed edge or boundary that gives no curve (ag_ob_to_crv).  A trimmed
 * edge's or boundary's t is that of the curve ag_ob_to_crv makes of it. */
int ag_q_pt_crv_t(AG_OB *ob, const double *point, double *t);

#endif
