/* ag_mass.h: measurements of trimmed geometry with error bounds: the
 * surface area of a face or a shell, and the volume and centroid of a part
 * made of closed shells, each integrated over the faces' trimmed regions
 * in parameter space.  Second moments are not measured here.
 *
 * Status of every measurement: 0 the error bound meets the tolerance; 1 a
 * value was computed but its bound does not meet the tolerance (or an
 * integration stopped unconverged: its level cap or its budget of
 * evaluations was reached); 2 failure (an evaluation failed, a volume of
 * zero or a volume estimate that is not positive).  Error bounds are sums
 * of the absolute error estimates of the pieces. */
#ifndef AG_AG_MASS_H
#define AG_AG_MASS_H

struct AG_BOUNDARY;
struct AG_FACE;
struct AG_SHELL;
struct AG_PART;

/* The deepest level of every integration of a measurement. */
#define AG_MASS_MAX_LEVEL 20
/* Evaluations one integration may spend: the level cap of an
 * integration over n parameters is lowered so that its full grid of
 * (2^level + 1)^n points stays within this many. */
#define AG_MASS_EVAL_BUDGET (1L << 24)
/* Relative tolerances below this (ten machine epsilons) are raised to it. */
#define AG_MASS_REL_MIN 2.220446049250313e-15
/* Components of the volume integrand: three moments, then T. */
#define AG_MASS_VOL_COMP 4

/* An integrand of the Romberg integrator: its value at the point x. */
typedef double (*AG_ROMB_FN)(const double *x, void *data);

/* The integral of f over the box [lo, hi] of n parameters (1 or 2) by
 * Romberg extrapolation of the product trapezoidal rule, started from two
 * opposite corners, every level evaluating only its new grid points.  The
 * error of level k is the larger of |R(k,k) - R(k,k-1)| and |R(k,k) -
 * R(k-1,k-1)|; converged at level k >= 2 when it is at most abs_tol or
 * rel_tol |R(k,k)| (rel_tol raised to AG_MASS_REL_MIN); from level 5 on it
 * stops when the error is below 1e-6 |R(k,k)| and no longer halves.
 * max_level is raised to 2, lowered to AG_MASS_MAX_LEVEL and to what
 * AG_MASS_EVAL_BUDGET allows.  Not re-entrant.
 * @return 0 converged: *value the estimate, *error its error
 * @return 1 not converged (stall, level cap or budget): the last estimate
 *         and error; also for n out of range or a null f (both 0) */
int ag_integ_romberg(AG_ROMB_FN f, void *data, const double *lo, const double *hi, int n,
                     double abs_tol, double rel_tol, int max_level, double *value,
                     double *error);

/* The convergence test of one value: 0 when error <= abs_tol or error <=
 * |value| rel_tol, else 1.  The vector form tests n components and
 * answers 1 when any of them fails. */
int ag_integ_conv(double value, double error, double abs_tol, double rel_tol);
int ag_integ_conv_v(const double *value, const double *error, const double *abs_tol,
                    const double *rel_tol, int n);

/* The number of non-empty knot spans of the parameter curves of all the
 * loop's trimmed edges: the pieces a fan integration shares its
 * tolerance among (0 for null). */
int ag_sh_count_edges(AG_BOUNDARY *bnd);

/* The area of a face: its loops share a positive abs_tol evenly (0 or
 * less is passed on as it is); a loop that runs around its surface's
 * parameter rectangle, or once around a rectangle of parameter lines
 * inside it, is integrated knot cell by knot cell (clipped to the
 * rectangle), any other as a fan from the first control point of its
 * first parameter curve, each non-empty span of its parameter curves one
 * integral.
 * @return 0, 1 or 2 as above; *area and *error the sums (so far, on 2) */
int ag_face_area(AG_FACE *face, double abs_tol, double rel_tol, double *area, double *error);
/* The area of a shell: its faces share a positive abs_tol evenly.
 * @return 0 (also at once for a shell without faces, area 0), 1 or 2 */
int ag_sh_area(AG_SHELL *sh, double abs_tol, double rel_tol, double *area, double *error);

/* The integrals over all shells of the part of (T (S-Q)x, T (S-Q)y,
 * T (S-Q)z, T) with T = (Su x Sv) . (S - Q): 4V times the centroid's
 * offset from Q, and 3V.  Shells, faces and loops share the four
 * absolute tolerances evenly; faces with flipnorm count negated.
 * @return 0 (also for a part without shells: all 0), 1, or 2 when an
 *         evaluation fails (the sums so far) */
int ag_sh_vol_integ(AG_PART *part, const double *Q, const double *abs_tol,
                    const double *rel_tol, double *integ, double *error);
/* From the integrals and errors of ag_sh_vol_integ about Q: *volume =
 * I_T / 3 (negative for shells facing inward), centroid = Q + 0.75
 * (I_x, I_y, I_z) / I_T, and bounds[0..2] the centroid errors per axis,
 * bounds[3] the volume error.
 * @return 0; 1 for a volume of 0 (outputs untouched) */
int ag_vol_centroid_fin(const double *integ, const double *Q, const double *error,
                        double *centroid, double *volume, double *bounds);
/* The volume and centroid of a part made of closed shells, about the
 * centre of its first shell's box, to a centroid accuracy (a length): a
 * first pass with tolerances from the box, a second from the first
 * pass's estimates when its centroid error exceeds accuracy.
 * *centroid_error is the sum of the three axis bounds.
 * @return 0 the centroid error is at most accuracy
 * @return 1 a usable result whose centroid error exceeds accuracy
 * The volume keeps its sign: negative for a part whose shells face
 * inward.
 * @return 2 no part or shell, a zero-volume box, a zero volume, a volume
 *         estimate whose magnitude is not positive, or a failed
 *         evaluation */
int ag_volume_centroid(AG_PART *part, double accuracy, double *centroid, double *volume,
                       double *centroid_error, double *volume_error);

#endif
