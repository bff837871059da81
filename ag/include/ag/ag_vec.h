/* ag_vec.h: the kernel's small numeric routines: n-vector arithmetic,
 * normalisation, cross products and frames, homogeneous conversion, scalar
 * routines, segment and rectangle distances, and square matrices held as
 * arrays of row pointers.
 *
 * Vector routines take the dimension n last, check nothing, allocate
 * nothing and do nothing for n below 1; outputs may alias inputs.  A
 * homogeneous point of dimension n is n weighted coordinates, weight last. */
#ifndef AG_AG_VEC_H
#define AG_AG_VEC_H

/* ------------------------------------------------------------------------
 * Element-wise arithmetic
 * ------------------------------------------------------------------------ */
void ag_v_add(const double *a, const double *b, double *c, int n);  /* c = a + b */
void ag_v_sub(const double *a, const double *b, double *c, int n);  /* c = a - b */
void ag_v_add_s(const double *a, double s, const double *b, double *c, int n); /* c = a + s b */
void ag_v_sub_s(const double *a, double s, const double *b, double *c, int n); /* c = a - s b */
void ag_v_scale(double s, const double *a, double *b, int n);       /* b = s a */
void ag_v_inc_s(double s, const double *a, double *b, int n);       /* b += s a */
void ag_v_dec_s(double s, const double *a, double *b, int n);       /* b -= s a */
void ag_v_comb(double s, const double *a, double t, const double *b, double *c,
               int n);                                              /* c = s a + t b */
void ag_v_comb_diff(double s, const double *a, double t, const double *b,
                    double *c, int n);                              /* c = s a - t b */
void ag_v_scale_add(double s, const double *a, const double *b, double *c,
                    int n);                                         /* c = s a + b */
void ag_v_scale_sub(double s, const double *a, const double *b, double *c,
                    int n);                                         /* c = s a - b */
void ag_v_add_comb(const double *a, double s, const double *b, double t,
                   const double *c, double *d, int n);              /* d = a + s b + t c */
void ag_v_comb_add(double s, const double *a, double t, const double *b,
                   const double *c, double *d, int n);              /* d = s a + t b + c */
void ag_v_comb_sub(double s, const double *a, double t, const double *b,
                   const double *c, double *d, int n);              /* d = s a + t b - c */
void ag_v_comb3(double s, const double *a, double t, const double *b, double u,
                const double *c, double *d, int n);                 /* d = s a + t b + u c */
void ag_v_comb4(double s, const double *a, double t, const double *b, double u,
                const double *c, double w, const double *d, double *e,
                int n);                                     /* e = s a + t b + u c + w d */
void ag_v_mid(const double *a, const double *b, double *c, int n);  /* c = (a + b) / 2 */
void ag_v_neg(const double *a, double *b, int n);                   /* b = -a */
void ag_v_mul(const double *a, const double *b, double *c, int n);  /* c[i] = a[i] b[i] */
void ag_v_mul_s(double s, const double *a, const double *b, double *c,
                int n);                                             /* c[i] = s a[i] b[i] */
void ag_v_copy(const double *a, double *b, int n);                  /* b = a */
void ag_v_swap(double *a, double *b, int n);                        /* exchange */
void ag_v_set_zero(double *a, int n);                               /* a = 0 */
void ag_v_set2(double *a, double x, double y);
void ag_v_set3(double *a, double x, double y, double z);
/* b[i] = 0 where |a[i]| < ag_mach_eps, else a[i]. */
void ag_v_chop(const double *a, double *b, int n);
/* b[i] = a[i] / a[n] for i < n, b[n] = a[n]. */
void ag_v_hom_to_euc(const double *a, double *b, int n);
/* b[i] = a[i] a[n] for i < n, b[n] = a[n]. */
void ag_v_euc_to_hom(const double *a, double *b, int n);

/* ------------------------------------------------------------------------
 * Scalars from vectors
 * ------------------------------------------------------------------------ */
double ag_v_dot(const double *a, const double *b, int n);
/* (a - b) . c */
double ag_v_dot_diff(const double *a, const double *b, const double *c, int n);
double ag_v_len(const double *a, int n);
double ag_v_len2(const double *a, int n);
double ag_v_len_l1(const double *a, int n);  /* sum of |a[i]| */
double ag_v_sum(const double *a, int n);
double ag_v_dist(const double *a, const double *b, int n);
double ag_v_dist2(const double *a, const double *b, int n);
double ag_v_dist_l1(const double *a, const double *b, int n);
/* a . (b x c), three-dimensional. */
double ag_v_triple(const double *a, const double *b, const double *c);
/* a[0] b[1] - a[1] b[0]. */
double ag_v_cross2(const double *a, const double *b);
/* ag_v_cross2(b, c) for n = 2, else ag_v_triple(a, b, c). */
double ag_v_det(const double *a, const double *b, const double *c, int n);
/* Index of the largest / smallest of n values (the first on ties); -1 for
 * n < 1. */
int ag_v_max_index(const double *values, int n);
int ag_v_min_index(const double *values, int n);

/* ------------------------------------------------------------------------
 * Normalisation, cross products, frames
 * ------------------------------------------------------------------------ */
/* Normalises a in place: 1; when a . a < ag_mach_eps_sq a becomes the zero
 * vector and the result is 0. */
int ag_v_unit(double *a, int n);
/* b = a / |a|: 1 when |a| >= tol and |a| >= ag_mach_eps; otherwise b = a
 * and 0. */
int ag_v_unit_tol(const double *a, double *b, int n, double tol);
/* b = a normalised and *error = 0; when that fails b = (0, ..., 0, 1) and
 * *error = -1. */
void ag_v_unit_safe(const double *a, double *b, int n, int *error);
/* c = a x b, three-dimensional. */
void ag_v_cross(const double *a, const double *b, double *c);
/* c = a x b with a class: 1 when |a| <= ag_mach_eps10 |b|, plus 2 when
 * |b| <= ag_mach_eps10 |a| (3: both zero); otherwise 4 when |c| <=
 * ag_mach_eps_sqrt |a| |b| (parallel); else 0. */
int ag_v_cross_par(const double *a, const double *b, double *c);
/* c = a x b normalised: 0 when |a x b| exceeds sqrt(eps); otherwise c is
 * the zero vector and the result 1 when a . b > 0 (parallel), -1 when a . b
 * <= 0 (antiparallel, or a zero vector). */
int ag_v_unit_cross(const double *a, const double *b, double *c);
/* An orthonormal frame from a: u = a normalised, v perpendicular to u
 * (third entry 0 in u's frame of its two largest components), w = u x v;
 * all three zero when a cannot be normalised. */
void ag_v_frame(const double *a, double *u, double *v, double *w);
/* n = 3: b = normal x a (negated when flag is set); other n: b = (-a[1],
 * a[0]), or (a[1], -a[0]) when flag is set. */
void ag_v_perp(const double *normal, int flag, const double *a, double *b,
               int n);
/* Without rational: c[i] = t a[i] + s b[i] (i < n).  With it: W = t a[n] +
 * s b[n], s' = s b[n] / W, c[n] = W and c[i] = (1 - s') a[i] + s' b[i]. */
void ag_v_comb_rat(double s, double t, const double *a, const double *b,
                   double *c, int rational, int n);

/* ------------------------------------------------------------------------
 * Scalar routines
 * ------------------------------------------------------------------------ */
/* x to the integer power k (1 for k = 0, 1 over the power for k < 0): fixed
 * products up to |k| = 7, repeated squaring above. */
double ag_pow_int(double x, int k);
/* lo when x < lo; x when x <= hi; else hi. */
double ag_clamp(double x, double lo, double hi);
/* *x <= lo: *x = lo and -1; *x < hi: 0; else *x = hi and 1. */
int ag_v_clamp_in(double *x, double lo, double hi);
/* x when lo <= x < hi; else lo + fmod(x - lo, hi - lo), moved up by the
 * period when negative. */
double ag_param_wrap(double x, double lo, double hi);
/* Leaves *t in [lo, hi] alone; otherwise wraps it, except that a t at or
 * above hi that wraps within (hi - lo) ag_mach_eps of lo becomes hi. */
void ag_param_periodic(double lo, double hi, double *t);
/* The unset marker of ag_lerp_param. */
#define AG_PARAM_UNSET 1e15
/* *t = (1 - t) a + t b and 0; 1 (nothing done) for a null address or the
 * unset marker. */
int ag_lerp_param(double a, double b, double *t);
/* n choose k as a double; 0 unless 0 <= k <= n. */
double ag_binom(int n, int k);
/* The middle weight of the rational quadratic with control points P0, P1,
 * P2 that passes through S (n = 2 or 3; normal is the plane's normal for
 * n = 3); 1 when the construction degenerates. */
double ag_conic_weight(const double *P0, const double *P1, const double *P2,
                       const double *S, const double *normal, int n);

/* ------------------------------------------------------------------------
 * Segment and rectangle distances (three-dimensional)
 * A segment is a start, a unit direction and a length; a rectangle a
 * corner, a unit normal, two unit edge directions and two edge lengths.
 * ------------------------------------------------------------------------ */
/* Squared distance of segments A and B.  params receives two (s, t) pairs
 * (s along A, t along B); *parallel is 1 for parallel segments; *unique is
 * 0 when an overlapping parallel pair has no single nearest pair (the two
 * pairs then bound the overlap), else 1.  n is accepted for the calling
 * convention; the routine is three-dimensional. */
double ag_seg_seg_dist2(const double *a, const double *u, double la,
                        const double *b, const double *v, double lb,
                        double *params, int *parallel, int *unique, int n);
/* Squared distance of segments A and B given their common unit normal m;
 * params receives (s, t). */
double ag_seg_seg_dist2_n(const double *a, const double *u, const double *v,
                          const double *m, double la, double lb,
                          const double *b, double *params);
/* Distance between a rectangle and a segment. */
double ag_rect_seg_dist(const double *corner, const double *normal,
                        const double *e1, const double *e2, double l1,
                        double l2, const double *start, const double *dir,
                        double len);

/* ------------------------------------------------------------------------
 * Row-pointer matrices
 * ------------------------------------------------------------------------ */
/* The n by n identity: 0; -1 for null rows, n < 1 or a null row (rows
 * before it are already set). */
int ag_m_identity(double **rows, int n);
/* P = A B with A n by m, B m by p, P n by p (P must not alias A or B). */
void ag_m_mult(double **A, double **B, double **P, int n, int m, int p);
/* out[i] = rows[i] . x (n entries) for count rows. */
void ag_m_vec(double **rows, const double *x, double *out, int n, int count);
/* The same with the two counts in the other order. */
void ag_m_vec_mult(double **rows, const double *x, double *out, int count,
                   int n);
/* out[i] = M[i] . p + M[i][n] for i < count. */
void ag_m_affine_pt(double **M, const double *p, double *out, int n,
                    int count);
/* out = the affine part divided by w = M[count] . p + M[count][n]: 0; -1
 * when w is zero (out then holds the undivided affine part). */
int ag_m_xform_pt(double **M, const double *p, double *out, int n, int count);
/* B = transpose of A (n rows, m columns); B may be A when square. */
void ag_m_transpose(double **A, int n, int m, double **B);
/* The 4 by 4 rotation by angle (radians, counter-clockwise looking down the
 * unit axis) about the axis through the origin. */
void ag_m_rot_axis(const double *axis, double angle, double **M);
/* The 4 by 4 rotation about the axis through point: T(p) R T(-p). */
void ag_m_rot_about(const double *point, const double *axis, double angle,
                    double **M);
/* One Jacobi rotation zeroing A[p][q] and A[q][p] of the symmetric n by n
 * A, accumulated into the columns of V. */
void ag_m_jacobi_rot(double **V, double **A, int p, int q, int n);
/* Jacobi eigenvalues of the symmetric A: the eigenvalues end on A's
 * diagonal, the eigenvectors in V's columns; *failure = 1 when more than
 * limit rotations were needed to bring every off-diagonal entry to at most
 * tol (it is not touched on success). */
void ag_m_jacobi_eigen(double **A, double **V, int n, int limit, double tol,
                       int *failure);
/* The signed axis permutation nearest to a 3 by 3 frame: perm[i] is the
 * row of column i's entry and signs[i] its sign, with determinant the
 * frame's sign. */
void ag_m_axis_perm(double **frame, int *perm, int *signs);
/* B = inverse of A by Gauss-Jordan elimination (A is destroyed): 0 with
 * the determinant; 1 when singular, with determinant 0. */
int ag_m_invert(double **A, int n, double **B, double *det);

#endif
