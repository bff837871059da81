/* ag_xcs.h: curve/surface intersection and the small plane services around
 * it: a line against a plane, the line where two planes meet, and the
 * crossing of a parameter curve's surface image with a plane.  The result
 * records themselves (AG_XCS_HEADER, AG_CSXD) live in ag_xres.h. */
#ifndef AG_AG_XCS_H
#define AG_AG_XCS_H

struct AG_SURFACE;
struct AG_SPLINE;
struct AG_CURVE;
struct AG_OB;
struct AG_CSXD;
struct AG_XCS_HEADER;
struct AG_SCV_NODE;
struct AG_SPA_NODE;

/* ------------------------------------------------------------------------
 * Curve/surface point records
 * ------------------------------------------------------------------------ */
/* A new header naming the curve and surface (neither owned) with the
 * tolerance and the ring from first (taken over; may be null); null when
 * it cannot be allocated. */
AG_XCS_HEADER *ag_bld_xcsh(AG_CURVE *crv, AG_SURFACE *srf, double eps, AG_CSXD *first);
/* Deletes the header and its points (never the curve or surface); *h is
 * null afterwards.  0. */
int ag_db_xcsh(AG_XCS_HEADER **h);
/* The point at curve parameter t on the piece bs and (u, v) on srf, as a
 * ring of one with from = to = -2: parameters within 1e-10 of a knot or an
 * end are snapped to it and flagged.  *not_analytic (when not null) is set
 * to 1 when srf has no analytic type (its perpendicularity flags are then
 * 0).  Null for t outside the piece, (u, v) outside the domain, a failed
 * evaluation or allocation. */
AG_CSXD *ag_bld_csxd_pt(double t, double u, double v, AG_SPLINE *bs, AG_SURFACE *srf,
                        int *not_analytic);
/* Adds a lone point to the header's ring in order of t after making side
 * codes at the same place agree.
 * @return 1 the point was linked;
 * @return 0 it was merged into an existing point (the caller frees it). */
int ag_csxd_add(AG_CSXD *p, AG_XCS_HEADER *h);
/* Moves every point of *ring into the header by ag_csxd_add, freeing
 * those merged; *ring is null afterwards. */
void ag_csxd_add_ring(AG_XCS_HEADER *h, AG_CSXD **ring);
/* from = -2 at points within 1e-10 of the curve's start, to = -2 at its
 * end. */
void ag_csxd_mark_ends(AG_XCS_HEADER *h);
/* Final duplicate removal: coincident points merge (edge and end codes
 * and much smaller distances win), interior points of runs along the
 * surface go, and on closed surfaces seam edge codes at touching runs take
 * the run's side codes. */
void ag_csxd_merge_pts(AG_XCS_HEADER *h);
/* Thins the ring of one curve piece's points against srf: drops interior
 * points of monotone runs along the surface and the farther of two near
 * points between which the curve stays on the surface.  A ring of one is
 * left as it is. */
void ag_csxd_thin(AG_SPLINE *bs, AG_SURFACE *srf, AG_CSXD **ring, double eps);
/* 1 when every flag set in b (at_*_knot, md_*, parallel) is set in a. */
int ag_csxd_flags_cover(const AG_CSXD *a, const AG_CSXD *b);
/* 1 when a <= b <= c with a >= 0 or c <= 0, or a >= b >= c with c >= 0 or
 * a <= 0. */
int ag_dist_monotone3(double a, double b, double c);
/* Frees every point of a ring and nulls the head. */
void ag_csxd_free_ring(AG_CSXD **first);
/* Unlinks one point from its neighbours and frees it; *node is null
 * afterwards; nothing for null. */
void ag_dll_unlink_free(AG_CSXD **node);
/* Moves a (u, v) on a collapsed side to the middle of the parameter that
 * runs along that side.
 * @return 1; 0 for a null surface or one without a domain. */
int ag_srf_pole_uv(AG_SURFACE *srf, double *uv);

/* ------------------------------------------------------------------------
 * Closed-form root finders: one Bezier span (a one-span spline of
 * dimension 3) against an implicit surface.  List A receives the span
 * parameters where it meets the surface, list B those where its distance
 * function is stationary, ascending, each count -1 when its polynomial
 * vanishes along the whole span (the span lies in the surface).  Lists
 * hold 8m + 2 values for a span of degree m.
 * @return 0; AG_XCC_TOO_BIG for a degree above AG_XCC_MAX_DEGREE, another
 *         dimension, no span, or a cone of height 0 (nothing found).
 * ------------------------------------------------------------------------ */
/* Tolerance and step bound of the torus's stationary-point polish. */
#define AG_XCS_TOR_POLISH_TOL 1e-9
#define AG_XCS_TOR_POLISH_STEPS 6
/* Plane through O with normal N: f = (P - O).N. */
int ag_xcs_pln_roots(AG_SPLINE *span, const double *O, const double *N, double *A, int *nA,
                     double *B, int *nB);
/* Cylinder about the unit axis through O, radius r. */
int ag_xcs_cyl_roots(AG_SPLINE *span, const double *O, const double *axis, double r,
                     double *A, int *nA, double *B, int *nB);
/* Cone about the unit axis from the end centre O, radius R at O and its
 * apex H along the axis from O. */
int ag_xcs_cone_roots(AG_SPLINE *span, const double *O, const double *axis, double R,
                      double H, double *A, int *nA, double *B, int *nB);
/* Torus about the unit axis through M, major radius R, minor radius r;
 * the stationary points are polished against the core circle. */
int ag_xcs_tor_roots(AG_SPLINE *span, const double *M, const double *axis, double R,
                     double r, double *A, int *nA, double *B, int *nB);

/* The type workers: the surface's cached analytic record (ag_srf_type_data)
 * gives the implicit surface for the root finders above.  A cone whose
 * end radii differ by at most hdr->eps runs as a cylinder of its smaller
 * radius.  *flag is set to 1 (lists empty) when the record cannot be had.
 * @return the root finder's result (0 when the record was missing). */
int ag_xcs_pln(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag);
int ag_xcs_cyl(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag);
int ag_xcs_cone(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
                int *flag);
int ag_xcs_sph(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag);
int ag_xcs_tor(AG_SPLINE *span, AG_XCS_HEADER *hdr, double *A, int *nA, double *B, int *nB,
               int *flag);

/* ------------------------------------------------------------------------
 * Points from candidates, span ends and edge codes
 * ------------------------------------------------------------------------ */
/* The flag the point builders below and ag_xcs_classify set when an
 * evaluation failed: what they added may be missing or wrong. */
#define AG_XCS_FLAG_EVAL 5
/* Adds to h a point for every parameter of A (nA values) and then of B
 * whose span point the surface holds within h->eps (ag_pt_on_srf_tol),
 * freeing those merged.  *flag becomes 2 when the surface has no analytic
 * type, 1 when its record could not be had and AG_XCS_FLAG_EVAL when an
 * evaluation failed; otherwise it is untouched. */
void ag_xcs_add_cands(AG_SPLINE *span, AG_XCS_HEADER *h, int nA, const double *A, int nB,
                      const double *B, int *flag);
/* The same for the span's two end parameters. */
void ag_xcs_piece_ends(AG_SPLINE *span, AG_XCS_HEADER *h, int *flag);
/* Edge exits: at a point with parallel set lying within 1e-10 of a domain
 * edge, the unit tangent T against Su (edges u = umin, umax) or Sv (v =
 * vmin, vmax) sets from or to to 2 where the curve lies beyond the edge;
 * with keep_sides a code already +-1 is not replaced.
 * @return 1 when a code was set, else 0. */
int ag_xcs_edge_codes(AG_CSXD *p, const double *T, AG_SURFACE *srf, int keep_sides);
/* The subdivision path's working codes -3, 3, 4, -4 become -1, 1, 0, -2
 * on every point of h's ring; then the edge exits (keeping +-1 codes). */
void ag_xcs_conv_codes(AG_XCS_HEADER *h);

/* ------------------------------------------------------------------------
 * The entry for analytic surfaces
 * ------------------------------------------------------------------------ */
/* Side codes of the points of one span's ring (ascending t), from the
 * surface's signed distance at the nearest samples before and after each
 * point (candidate lists A and B sorted, counts -1 read as empty), the
 * span ends, and the edge exits.  *flag 1 when a distance could not be had,
 * AG_XCS_FLAG_EVAL when an evaluation failed. */
void ag_xcs_classify(AG_CSXD **ring, double eps, AG_SPLINE *span, AG_SURFACE *srf,
                     const double *A, int nA, const double *B, int nB, int *flag);
/* One Bezier span against the analytic surface of hdr: candidates, span
 * ends and side codes in a local ring, then moved into hdr and thinned.
 * *flag nonzero when a worker, a distance or an allocation failed. */
void ag_xcs_piece_analytic(AG_SPLINE *span, AG_XCS_HEADER *hdr, int *flag);
/* Every distinct span of bs whose box comes within hdr->eps + 1e-6 of the
 * surface's box through ag_xcs_piece_analytic; the cursor is left at the
 * first node. */
void ag_xcs_piece_spans(AG_SPLINE *bs, AG_XCS_HEADER *hdr, int *flag);
/* Intersects hdr's curve with its surface to hdr->eps, adding points to
 * the ring with their side codes, curve ends marked.  Planes, cylinders,
 * cones, spheres, tori and planar quads are solved span by span in closed
 * form; every other surface (and an analytic one none of whose splines
 * comes near it) by simultaneous subdivision of curve and surface.  The
 * holders (either may be null) keep the subdivision trees between calls:
 * a tree found there is reused, and the tree used is left there.
 * *status (when given): 0; 1 when a span's surface data or a distance
 * could not be had or an evaluation failed; 2 when the subdivision met a
 * kernel error (points found before it stay).
 * @return 1 when the ring holds points, else 0. */
int ag_x_bs_srf_eps(AG_XCS_HEADER *hdr, int *status, AG_SCV_NODE **ctree, AG_SPA_NODE **stree);
/* ag_x_bs_srf_eps without trees kept. */
int ag_x_cs_eps(AG_XCS_HEADER *hdr, int *status);

/* ------------------------------------------------------------------------
 * Lines and planes
 * ------------------------------------------------------------------------ */
/* Distance tolerance of the line and plane tests. */
#define AG_XCS_LINE_TOL 1e-6

/* Where the line P + s D meets the plane through Q with normal N (dim
 * coordinates each):
 * @return 1 out holds the meeting point (s taken as 0 when the plane lies
 *           within 1e-6 of P along N);
 * @return 0 the line is parallel to the plane (|D.N| < 1e-6) and off it;
 * @return -1 the line lies in the plane (out untouched). */
int ag_line_pln_x(const double *P, const double *D, const double *Q, const double *N,
                  double *out, int dim);

/* The line where the plane through P1 with normal N1 meets the plane
 * through P2 with normal N2: dir = N1 x N2 (not normalised) and pt, the
 * point where the line through P1 along N1 x dir meets plane 2.
 * @return 1 the planes meet in a line;
 * @return 0 they are parallel (|N1 x N2| below sqrt(machine epsilon)), or
 *           the point cannot be found. */
int ag_pln_pln_line(const double *P1, const double *N1, const double *P2, const double *N2,
                    double *pt, double *dir);

/* ------------------------------------------------------------------------
 * A parameter curve's surface image against a plane
 * ------------------------------------------------------------------------ */
/* Where S(c(t)), c a 2D parameter curve on srf, crosses the plane through
 * P0 with normal N, by Newton on f(t) = (P0 - S(c(t))).N from *t within
 * c's range, with restarts at the range ends and Brent's method once a
 * sign change is bracketed.  A closed or periodic curve may jump once from
 * one end of its range to the other.  uv and point receive c(t) and S(c(t))
 * at the last iterate in every case; *t is the last iterate.
 * @return 1..16 the number of iterations, on success (|f| < tol);
 * @return 0 no convergence, a vanishing derivative (|f'| < sqrt(eps)), the
 *           iterate leaving an open range twice at one end, or a failed
 *           evaluation. */
int ag_x_pebs_pln_entry(AG_SURFACE *srf, AG_CURVE *pcrv, double *t, const double *P0,
                        const double *N, double *uv, double *point, double tol);
/* The same on one parameter spline; leaving the range at one end moves the
 * iterate to that end the first time and to the other end after that.
 * @return as ag_x_pebs_pln_entry. */
int ag_x_pebs_pln_newton(AG_SURFACE *srf, AG_SPLINE *pbs, double *t, const double *P0,
                         const double *N, double *uv, double *point, double tol);
/* Brent's method for the root of f between t_lo and t_hi (f_lo, f_hi its
 * values there, of opposite signs) on a parameter curve or spline.
 * @return the root found within tol. */
double ag_x_pcrv_pln_brent(AG_SURFACE *srf, AG_CURVE *pcrv, double t_lo, double t_hi,
                           double f_lo, double f_hi, const double *P0, const double *N,
                           double tol);
double ag_x_pbs_pln_brent(AG_SURFACE *srf, AG_SPLINE *pbs, double t_lo, double t_hi,
                          double f_lo, double f_hi, const double *P0, const double *N,
                          double tol);

/* ------------------------------------------------------------------------
 * Curves on surfaces: small numerical services
 * ------------------------------------------------------------------------ */
/* |x| for n = 1, 2 or 3 without overflow or underflow of the squares. */
double ag_v_len_safe(int n, const double *x);
/* Gram test of two tangent vectors a, b with aa = a.a, ab = a.b, bb = b.b;
 * *det (when not null) receives aa bb - ab^2.
 * @return 1 one vector is negligible against the other, or they are
 *           parallel within sqrt(machine epsilon);
 * @return 0 otherwise. */
int ag_gram_degen(const double *a, const double *b, double aa, double ab, double bb,
                  double *det);
/* Unit surface normal N from the partials; at a degenerate point the unit
 * derivative of Su x Sv toward the inside of corner 1 (+u,+v), 2 (-u,+v),
 * 3 (-u,-v) or 4 (+u,-v).
 * @return 0 regular point; 1 degenerate point, normal from the second
 *           derivatives; -1 the normal cannot be normalised. */
int ag_srf_nrm_corner(int corner, const double *Su, const double *Sv, const double *Suu,
                      const double *Suv, const double *Svv, double *N);
/* Derivatives Nu, Nv of the unit normal.
 * @return 0; -1 at a degenerate point (both outputs zero). */
int ag_srf_nrm_derivs(const double *Su, const double *Sv, const double *Suu,
                      const double *Suv, const double *Svv, double *Nu, double *Nv);
/* Whether the spline's control polygon lies within tol of its chord and
 * within the chord's extent.
 * @return 1 straight within tol; 0 not, or a chord of zero length;
 * @return -1 null spline or dimension outside 1..16. */
int ag_bs_near_line(AG_SPLINE *bs, double tol);

/* ------------------------------------------------------------------------
 * Curves on surfaces: directions, poles, kinks and the pull
 * ------------------------------------------------------------------------ */
/* Least-squares (du, dv) with du Su + dv Sv nearest d.
 * @return 0 regular; 1 degenerate metric: the larger of |d.Su|, |d.Sv|
 *           (ties to u) decides the axis, the other component is 0. */
int ag_uv_dir_solve(const double *Su, const double *Sv, const double *d, double *du,
                    double *dv);
/* The unit parameter-plane direction duv of the 3D direction d at a point
 * at signed distance h off the surface (the offset surface's tangents are
 * used when h is not 0).
 * @return 0 regular; 1 a degenerate fallback was used; -1 the direction is
 *           zero. */
int ag_srf_dir_to_uv(const double *d, double h, const double *Su, const double *Sv,
                     const double *Suu, const double *Suv, const double *Svv, double *duv);
/* (u, v) of P (inverted with start flag s >= 0, or taken as given when
 * s < 0) and the unit parameter-plane direction duv of the 3D direction D
 * there; at a collapsed side the quadrant whose one-sided evaluation agrees
 * with the direction's signs decides.
 * @return 0 no pole; 1..4 the collapsed side holding the point (1 u = umin,
 *           2 v = vmax, 3 u = umax, 4 v = vmin);
 * @return 5 no pole and a degenerate direction;
 * @return -1 inversion or domain failure; -2 evaluation failure;
 * @return -3 no consistent direction. */
int ag_pt_srf_uv_pole(const double *P, const double *D, AG_SURFACE *srf, int s, double *uv,
                      double *duv);
/* The first kink of a spline or curve strictly inside (a, b): a full-
 * multiplicity knot or a joint whose unit tangents differ by more than
 * 3 degrees.  *tk is b when there is none (a when b <= a).
 * @return 1 a kink was found at *tk; 0 none (also for other classes). */
int ag_crv_find_kink(AG_OB *crv, double a, double b, double *tk);
/* The 2D non-rational cubic in the (u, v) plane of the surface (an
 * AG_SURFACE, or an AG_FACE's surface) whose image follows the 3D curve
 * (spline or curve) over [t0, t1] within tol, split at kinks.  Start and
 * end (u, v) and unit directions may be given (null: computed).  *out
 * receives the spline (also with a nonzero fitter code; the caller owns
 * it); a straight spline between the end (u, v) stands in when the fitter
 * delivers nothing.
 * @return 0 success; the fitter's nonzero code (1 a span accepted at the
 *           depth limit, negative fitter failures, AF_CANCEL);
 * @return -1 bad input (null output, other classes, dimension not 3,
 *           empty range after clamping to the curve) or a failed
 *           evaluation, inversion or allocation (no spline). */
int ag_pcrv_from_crv(AG_OB *srf, AG_OB *crv, double t0, const double *uv0, const double *dir0,
                     double t1, const double *uv1, const double *dir1, double tol,
                     int max_depth, AG_SPLINE **out);
/* The subdivision depth of the loop pull-back below. */
#define AG_BND_PCRV_DEPTH 10
/* Gives every trimmed edge of the loop a new p-curve on srf: its 3D curve
 * (its own or its twin's) pulled back over its whole domain within tol
 * (ag_pcrv_from_crv), revedge 0, pe_tol tol and mono 0 (for
 * ag_bnd_make_mono once the loop is a face's); the loop's box renewed.
 * @return 0; -1 for a null loop or surface, a loop without edges, tol not
 *         above 0, an edge without 3D curve or a failed pull-back (the loop
 *         is then left as it was). */
int ag_bnd_pcrv_te(struct AG_BOUNDARY *bnd, struct AG_SURFACE *srf, double tol);
/* The 3D non-rational cubic that follows the image on the surface of the
 * 2D parameter curve (spline or curve) over [t0, t1] within tol, split at
 * the parameter curve's kinks.  Start and end points and unit tangents
 * may be given (null: computed from the surface).  *out receives the
 * spline (also with a nonzero fitter code; the caller owns it); a
 * straight spline between the end points stands in when the fitter
 * delivers nothing.
 * @return 0 success; the fitter's nonzero code (1 a span accepted at the
 *           depth limit, negative fitter failures, AF_CANCEL);
 * @return -1 bad input (null output or curve, a parameter curve not 2D,
 *           a surface not 3D, [t0, t1] empty or outside the parameter
 *           curve's domain), a zero tangent at an end or the middle, or a
 *           failed evaluation or allocation (no spline). */
int ag_crv_from_pcrv(AG_OB *pcrv, AG_SURFACE *srf, double t0, const double *P0,
                     const double *T0, double t1, const double *P1, const double *T1,
                     double tol, int max_depth, AG_SPLINE **out);
/* The parameter *t on the 2D parameter curve pcrv (spline or curve) of
 * srf nearest, in (u, v), to the inversion of the 3D point P on srf.  With
 * n 0 both searches are global; otherwise the curve's (u, v) at the
 * incoming *t starts them, with start flag 20 for n up to 20 and n itself
 * above.
 * @return 0 found (1 should the curve projection answer a positive code);
 * @return -1 the parameter curve cannot be evaluated at *t;
 * @return -2 P cannot be inverted on srf; -3 the curve projection failed
 *           (*t is then unspecified). */
int ag_crv_pt_on_srf(const double *P, AG_SURFACE *srf, AG_OB *pcrv, int n, double *t);

#endif
