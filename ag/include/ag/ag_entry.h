/* ag_entry.h: the kernel's public entry points, the calls through which
 * the commands and the bridge make and change kernel objects.
 *
 * Every entry follows one calling contract:
 *  -1   the address of the result pointer is null; nothing is touched;
 *  then every output is cleared;
 *  -2   a required input is null (or, where said, a radius or length is
 *       exactly zero of either sign);
 *  -3.. the entry's own refusals and builder failures, in the order listed;
 *  -99  result checking is on and ag_check rejected the result (deleted);
 *   0   success: the caller owns the result (ag_ob_delete).
 * A positive code (1) means a weaker result than asked for was built and
 * is returned.  Inputs are never consumed; every intermediate object is
 * deleted on every path.  Entries report through their codes only. */
#ifndef AG_AG_ENTRY_H
#define AG_AG_ENTRY_H

struct AG_OB;
struct AG_SPLINE;
struct AG_CURVE;
struct AG_CP_LIST;
struct AG_SURFACE;
struct AG_FACE;
struct AG_SHELL;
struct AG_LIST;
struct AG_MMBOX;

/* ------------------------------------------------------------------------
 * Conic builder
 * ------------------------------------------------------------------------ */
/* The one-span rational quadratic from P0 over the tangent meeting point Q
 * to P2 with shape ratio rho (middle weight rho / (1 - rho), end weights
 * 1), on [0, shoulder length], alone in its ring: ctype AG_PARABOLA with
 * rho taken as exactly 0.5 within ten machine epsilons of 0.5, AG_ELLIPSE
 * below, AG_HYPERBOLA above.  Null for missing points, rho outside (0, 1),
 * dim below 1 or a failed allocation. */
AG_SPLINE *ag_conic_rho(const double *P0, const double *Q, const double *P2, double rho,
                        int dim);

/* ------------------------------------------------------------------------
 * Curve constructors (three-dimensional)
 * ------------------------------------------------------------------------ */
/* The straight degree-1 spline from P0 to P1 on [0, |P1 - P0|].
 * -1 null result address; -2 a null point; -3 the points are closer than
 * 1e-6; -99 rejected by the result check. */
int ag_con_line(const double *P0, const double *P1, AG_SPLINE **out);
/* The circular arc about c from the direction of S (made perpendicular to
 * N), counter-clockwise about N from the smaller of the angles a0, a1
 * (degrees) to the larger, in one to four rational quadratic pieces; a
 * sweep within 1e-6 / radius of a full turn is the full circle.
 * -1; -2 null c, S or N; -3 a0 equals a1; -4 |S - c| not positive;
 * -5 the arc builder failed (radius below 1e-6, zero normal, tiny sweep);
 * -99. */
int ag_con_arc(const double *c, const double *S, const double *N, double a0, double a1,
               AG_SPLINE **out);
/* The full circle about c of radius r in the plane of N.
 * -1; -2 null c or N, or r exactly zero; -3 r at or below 1e-6 (negative
 * radii included); -4 N of zero length; -5 another builder failure; -99. */
int ag_con_circle(const double *c, double r, const double *N, AG_SPLINE **out);
/* A curve of one degree-1 spline through the n points P (3 doubles each),
 * consecutive coincident points (within 1e-6) dropped.
 * -1; -2 n is 0 or P null; -3 the point list was not built (n negative,
 * no memory); -4 fewer than 2 distinct points; -5 the curve was not
 * built; -99. */
int ag_con_polyline(int n, const double *P, AG_CURVE **out);
/* The conic span from P0 over T to P1 of shape ratio rho (ag_conic_rho).
 * -1; -2 a null point; -3 rho at least 1 (or not a number); -4 rho at
 * most 0; -5 no span was built; -99. */
int ag_con_conic(const double *P0, const double *T, const double *P1, double rho,
                 AG_SPLINE **out);
/* The conic span from P0 over T to P1 through the shoulder point S.
 * -1; -2 a null point; -3 no span (the control points are collinear);
 * -99. */
int ag_con_conic_pt(const double *P0, const double *T, const double *P1, const double *S,
                    AG_SPLINE **out);
/* The arc of the ellipse about O with semi-axes |A - O| and |B - O| (the
 * second axis made perpendicular to the first in their plane) from the
 * angle of Ps to that of Pe; equal angles give the whole ellipse
 * (ag_ellipse_arc).  -1; -2 a null point; -3 an axis of zero length, no
 * arc or a failed piece; -99. */
int ag_con_ellipse(const double *O, const double *A, const double *B, const double *Ps,
                   const double *Pe, AG_SPLINE **out);

/* ------------------------------------------------------------------------
 * Plane, box and primitive solid constructors
 * ------------------------------------------------------------------------ */
/* The parallelogram patch with corners P0, P1, P1 + P2 - P0, P2.
 * -1; -2 a null point; -3 two points within 1e-6 or the triangle too
 * small; -4 the points are collinear within the angle tolerance; -5 the
 * patch was not built; -99. */
int ag_con_plane(const double *P0, const double *P1, const double *P2, AG_SURFACE **out);
/* The closed box over the base with corners P0..P3 (ag_con_srf_4pt)
 * extruded along H (ag_face_from_ob_dir).
 * -1; -2 a null argument; -3 |H| exactly 0; -4 the base surface was not
 * built; -5 the extrusion was refused; -99. */
int ag_con_box(const double *P0, const double *P1, const double *P2, const double *P3,
               const double *H, AG_SHELL **out);
/* The closed box of six planar faces from corner over the signed extents
 * E (a negative extent runs back from the corner).
 * -1; -2 a null argument; -3 |E| at most 1e-6; -4, -5, -6 |E| at most
 * 1e-6 along z, y, x; -7 the box was not built; -99. */
int ag_con_box_xyz(const double *corner, const double *E, AG_SHELL **out);
/* The closed shell swept by a surface-like object along V, its bottom face
 * turned so that its normal (at the middle of the domain) agrees with V.
 * -1; -2 null object or V; -3 |V| exactly 0; -4 no normal at the middle;
 * -5 the normal is perpendicular to V; -6 no face or no extrusion; -99. */
int ag_face_from_ob_dir(AG_OB *ob, const double *V, AG_SHELL **out);
/* The cylinder of radius r from base centre B to top centre T; capped into
 * an AG_SHELL when cap is nonzero, else the open AG_SURFACE.
 * 1 capping failed: the open surface is returned; -1; -2 null B or T or r
 * exactly zero; -3 the surface was not built; -99 (whichever object is
 * returned). */
int ag_con_cylinder(const double *B, const double *T, double r, int cap, AG_OB **out);
/* The cone (or frustum) from base centre B, radius r0, to top centre T,
 * radius r1 (0: pointed); capped as ag_con_cylinder.
 * 1 capping failed; -1; -2 null B or T; -3 r0 at or below 1e-6; -4 r1
 * negative; -5 B and T within 1e-6; -6 the surface was not built; -99. */
int ag_con_cone(const double *B, const double *T, double r0, double r1, int cap,
                AG_OB **out);
/* The torus about c and axis with inner rim radius a and tube radius b
 * (major radius a + b).
 * -1; -2 null c or axis, a or b exactly zero; -3 |axis| below 1e-6; -4 the
 * surface was not built; -99. */
int ag_con_torus(const double *c, const double *axis, double a, double b, AG_SURFACE **out);
/* The thick-walled tube from A to B of inner radius r and wall thickness
 * t, profile variant 0, 1 or 2 (other values count as 0).
 * -1; -2 null A or B, r or t exactly zero; -3 the surfaces were not built;
 * -4 the shell was not built; -99. */
int ag_con_tube(const double *A, const double *B, double r, double t, int variant,
                AG_SHELL **out);
/* The sphere as a closed shell of two congruent trimmed patches joined
 * along one seam.  radius exactly 0 gives the table radius sqrt(2); a
 * negative radius its absolute value turned inside out (both faces
 * flipped, outer -1).  Placed at centre when it is given and not the
 * origin.  Null only when memory is exhausted. */
AG_SHELL *ag_sh_conic(const double *centre, double radius);

/* ------------------------------------------------------------------------
 * Surface constructors from points and curves
 * ------------------------------------------------------------------------ */
/* The bilinear patch on the corners P0..P3, their order mended when given
 * crosswise; one collapsed side is allowed (flagged singular).
 * -1; -2 a null point; -3 the corners collapse onto each other; -4 no
 * corner order is consistent; -5 the patch was not built; -99. */
int ag_con_srf_4pt(const double *P0, const double *P1, const double *P2, const double *P3,
                   AG_SURFACE **out);
/* The triangle P0, P1, P2 as a planar face: the parallelogram patch of
 * the three points cut along the line from P1 to P2, the piece at P0 kept.
 * -1; -2 a null point; -3 the patch was not built; -4 the cut was refused;
 * -5 no first piece; -99. */
int ag_con_srf_3pt(const double *P0, const double *P1, const double *P2, AG_FACE **out);
/* The translational surface S(u, v) = A(u) + B(v) - B(start) of the shape
 * A and the path B, each converted to one spline (a spline that is not
 * tangent-continuous is taken).  Planar within 1e-6 it is returned as the
 * AG_SURFACE, else as an AG_SHELL of one face.
 * -1; -2 a null input; -3 the shape, -4 the path not convertible; -5 the
 * surface was not built; -6 the shell was not built; -99. */
int ag_con_srf_sum(AG_OB *shape, AG_OB *path, AG_OB **out);
/* The patch bounded by four (three) edge curves in any order and
 * direction (ag_srf_4crv_chk), planar as the AG_SURFACE, else an AG_SHELL
 * of one face.  -1; -2 a null curve; -3 a boundary loop given; -4 .. -7
 * (-4 .. -6) the first .. last curve not convertible; -8 (-7) no surface
 * (the loop does not close); -9 (-8) the shell was not built; -99. */
int ag_con_srf_4crv(AG_OB *c0, AG_OB *c1, AG_OB *c2, AG_OB *c3, AG_OB **out);
int ag_con_srf_3crv(AG_OB *c0, AG_OB *c1, AG_OB *c2, AG_OB **out);
/* The ruled surface from the curve scaled about P by t0 (v = 0) to the
 * curve scaled by t1 (v = 1), the two swapped when t1 < t0 (so scale 0
 * reaches P); planar as the AG_SURFACE, else an AG_SHELL.  -1; -2 a null
 * curve or point; -3 t0 == t1; -4 the curve not convertible; -5 no
 * surface (not of dimension 3); -6 the shell was not built; -99. */
int ag_con_srf_crv_pt(AG_OB *crv, const double *P, double t0, double t1, AG_OB **out);
/* The planar face bounded by a closed planar curve-like object.
 * -1; -2 null input; -3 not convertible to a curve; -4 the curve is not
 * closed; -5 not planar (also straight or degenerate); -6 the face was not
 * built; -99. */
int ag_con_planar_srf(AG_OB *ob, AG_FACE **out);

/* ------------------------------------------------------------------------
 * Converters and queries (the converters to faces, shells, curves and
 * splines are declared with their classes: ag_ob_to_face and ag_ob_to_sh
 * in ag_topo_ops.h, ag_ob_to_crv and ag_ob_to_bs in ag_curve.h)
 * ------------------------------------------------------------------------ */
/* Whether a spline, curve or trimmed edge is open: its start and end
 * points are farther apart than 1e-6.  An open spline or curve whose form
 * says closed gets its form settled again.
 * 1 open; 0 closed (always for a boundary loop, and when the ends cannot
 * be evaluated); -1 null object; -2 another class. */
int ag_q_crv_open(AG_OB *ob);
/* The runs of a curve whose pieces do not connect (form -1): a run ends
 * where the squared gap to the next piece exceeds the small tolerance.
 * Each run is appended to a new AG_LIST in order, as a copy (one spline
 * as an AG_SPLINE, several as an AG_CURVE); the curve is unchanged.  The
 * empty list is stored in *out before any test.
 * -1 null out; -2 null curve (empty list); -3 not an AG_CURVE of form -1
 * with at least two pieces, a failed copy (empty list), or no list could
 * be allocated (*out null); -99 the list failed the result check (*out
 * null); 0 done. */
int ag_crv_cut_open_bs(AG_OB *ob, AG_LIST **out);
/* Whether the segment from P0 to P1 meets the box grown by tol in each of
 * the first n coordinates (slab clipping): 1 it does, 0 it does not (also
 * when both ends lie at or beyond the same grown face, or for null
 * input). */
int ag_box_seg_ovlp(const AG_MMBOX *box, const double *P0, const double *P1, int n,
                    double tol);

/* ------------------------------------------------------------------------
 * Trim, cut, extend and split (ag_split_crv_at is in ag_trim.h)
 * ------------------------------------------------------------------------ */
/* The piece of a curve-like object from t0 to t1 as a new curve.  With
 * t0 equal to t1 both come from the closest points to P0 and P1.  An open
 * curve takes the parameters in either order; a closed curve keeps the
 * order, t0 > t1 asking for the piece through its end and start.
 * -1; -2 null object; -3 not convertible; -4 t0 equals t1 and a point is
 * missing (or not projected); -5 still equal after projection; -6 a
 * parameter outside the domain; -7 nothing left; -99. */
int ag_trim_crv_t(AG_OB *ob, const double *P0, const double *P1, double t0, double t1,
                  AG_CURVE **out);
/* A cut into the two parts of A on either side of a surface, face or
 * shell B: a new list of A's section by B (ag_sh_csec), then of its
 * section by B turned inside out, both shells.
 * -1; -2 null A or B; -3 A not convertible to a shell (or a curve cutter
 * not convertible); -4 B not convertible to a shell; -5 B is a curve or
 * of another class: not cut by this cutter (ag_cut_by_crv); -6 A not
 * convertible the second time; -7 no section: B misses A (or leaves
 * nothing on one side); -8 a section failed (its report came first) or
 * the list could not be made; -99 a part failed its check. */
int ag_cut_ob(AG_OB *A, AG_OB *B, AG_LIST **out);
/* The face of a face-like object A split along a cutting curve (a curve
 * cutter converted, or the one curve of A's intersection with a surface,
 * face or shell cutter): the pieces as copies in a new list in ring order.
 * The number of pieces (at least 1) on success; -1; -2 null A or B; -3 the
 * curve cutter not convertible; -4 curve lists are refused; -5 no single
 * intersection curve (ag_isect_srf_face, ag_isect_shell); -6 a cutter of
 * another class; -8 A not convertible to a face; -9 the split failed or
 * changed nothing; -99. */
int ag_cut_face_by_ob(AG_OB *A, AG_OB *B, AG_LIST **out);
/* The straight piece that continues a curve at its end (1) or start (0)
 * along the end's unit tangent for length L, on [t1, t1 + L] or
 * [t0 - L, t0] so that it continues the curve's parameters.
 * -1; -2 null object; -3 L not positive; -4 no domain; -5 the end not
 * evaluated; -6 the line was not built; -99. */
int ag_crv_end_tan_line(AG_OB *ob, double L, int end, AG_SPLINE **out);
/* The extension of an open curve at its end (1) or start (0) by length L:
 * kind 0 the straight tangent piece (ag_crv_end_tan_line), 1 the arc on
 * the end's circle of curvature (ag_extend_crv_arc), 2 the end span's
 * polynomial carried on (ag_extend_crv_span).
 * -1; -2 null object or L exactly zero; -3 L negative; -4 kind outside
 * 0..2; -5 the curve is closed; -6 kind 0 failed; -7, -8 the builder of
 * kind 1, 2 failed (or the object gives no curve); -99. */
int ag_extend_crv(AG_OB *ob, int kind, double L, int end, AG_SPLINE **out);
/* The extension of an open curve at its end (1) or start (0) by kind
 * (ag_extend_crv) up to the boundary object B: the extension, long enough
 * to pass B from anywhere on the curve (the diagonal of the two boxes'
 * farthest separations), cut where B meets it (ag_trim_crv_by_obj); when
 * it meets nothing and a direction is given, B swept along it by that
 * length (ag_extrude_crv) cuts instead.  The piece from the curve's end
 * to the first crossing (start: from the last crossing to the start),
 * on the curve's parameters shifted to start at 0.
 * -1; -2 null curve or B; -3 the curve is closed; -4 not convertible to a
 * curve; -5 the extension was not made; -6 no crossing; -99. */
int ag_extend_crv_to_ob(AG_OB *crv_ob, AG_OB *B, int kind, int end, const double *dir,
                        AG_CURVE **out);
/* An open curve extended (or shortened) at its start (0), end (1) or both
 * (2; other values count as 2) onto the boundary of a face.
 * -1; -2 null argument; -3 the curve is not open; -4 not convertible to a
 * curve; -5 not convertible to a face; -6 no requested end could be
 * extended; -99.  The trim onto the face's boundary is not in this kernel
 * yet, so every request gives -6 until it is. */
int Ag_extend_crv_face_bnd(AG_OB *crv_ob, AG_OB *face_ob, int end, AG_CURVE **out);

/* ------------------------------------------------------------------------
 * Object/object intersection
 * ------------------------------------------------------------------------ */
/* A worker of ag_isect_obs for one pair of kinds: (A, B, address of the
 * point count, address of the point array, address of the curve result)
 * with the entry's output convention; 0 or its failure code. */
typedef int (*AG_ISECT_WORKER)(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs);
/* Intersects two objects of the curve (spline, curve, tedge, loop), list
 * (list, curve list), surface, face and shell kinds: the isolated points
 * (three doubles each in an ag_mem_alloc array the caller frees with
 * ag_mem_free) and the intersection curves (one curve, or an AG_LIST
 * owning several).  Every output is cleared before any input test.
 * 0 success (nothing for a pair of other classes); -1 an output address
 * null (nothing touched); -2 A or B null; -99 the curve result failed the
 * check (deleted); otherwise the worker's code: -3 A, -4 B not
 * convertible, -5 the intersection failed (shells: their boxes apart),
 * -6 nothing found, -10 the shell section failed, -11 it gave no curves;
 * the points then stay as the worker left them.  The workers are in
 * ag_isect.h; the surface/face and shell pairs give curves only. */
int ag_isect_obs(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs);

/* ------------------------------------------------------------------------
 * Joins, knots and mirroring
 * ------------------------------------------------------------------------ */
/* Joins two objects by the operation of their kinds (curve-like: spline,
 * curve, tedge; surface-like: surface, face; solid-like: shell, part,
 * assembly; a shell of one face counts as that face): two curve-like
 * objects end to end (ag_join_crv_crv), a surface-like object onto a
 * solid-like one in either order (ag_join_face_sh) and two solid-like
 * objects (ag_join_sh_sh), both in ag_join_sh.h.
 * -1; -2 A or B null or the same object; -3 a pair that cannot be joined;
 * otherwise the join operation's code (0 with its result). */
int ag_join(AG_OB *A, AG_OB *B, AG_OB **out);
/* Two open curve-like objects joined end to end into one new curve: ends
 * meeting within the small tolerance, B (or A, or both) reversed as
 * needed, A's domain kept and B's following it, stretched so that the
 * parametric speed is continuous at the joint; pieces merged where they
 * meet smoothly.  The joint is not snapped.
 * -1; -2 a null object or A equal to B; -4 an object is not convertible
 * to a curve; -5 the dimensions differ or exceed AG_BS_MAX_DIM; -6 an end
 * cannot be evaluated; -7 a curve is closed; -8 no pair of ends meets;
 * -9 a zero tangent at the joint; -99. */
int ag_join_crv_crv(AG_OB *A, AG_OB *B, AG_CURVE **out);
/* The members of the list in *handle joined pairwise (ag_join) until no
 * pair joins; each join goes to the end of the list and is met again.  An
 * AG_LIST is worked in place (joined members deleted when it owns them);
 * an AG_CRVS_LIST on a new list of copies (the curve list is kept).  A
 * single member left is handed back itself in *handle, the list deleted;
 * otherwise the list.
 * 0; -1 null or empty handle; -2 not a list; -3 fewer than two members;
 * -4 nothing left (or the copy list could not be made); -99 the result
 * failed the check (deleted, *handle null). */
int ag_join_list(AG_OB **handle);
/* Inserts t once (knot) or degree times (kink) into the spline of *ob
 * (a spline or the piece of a curve containing t, made current), in
 * place; no result check.
 * 0; -1 null address; -2 neither spline nor curve; -3 no spline contains
 * t; -4 the insertion failed (also when t is already a knot of full
 * multiplicity or a domain end). */
int ag_crv_add_knot(AG_OB **ob, double t);
int ag_crv_add_kink(AG_OB **ob, double t);
/* Mirrors ob across the plane through P with normal N: in place when
 * *handle already holds ob, else on a copy stored in *handle (ob left as
 * it was).
 * 0; -1 null handle; -2 null object, point or normal (or a zero normal);
 * -3 the mirror failed (a copy made here deleted); -99 the result failed
 * the check (a copy made here deleted and *handle null; an object
 * mirrored in place stays in *handle). */
int ag_mirror_ob(AG_OB *ob, const double *P, const double *N, AG_OB **handle);

#endif
