/* ag_constr.h: the kernel's constructors of curves and surfaces from
 * other geometry: elliptic arcs as conic chains, the meeting point of a
 * spline's end tangents, ruled and four-curve surfaces, curves cut where
 * an object meets them, extension pieces and extrusions of curves, the
 * best plane of a point set. */
#ifndef AG_AG_CONSTR_H
#define AG_AG_CONSTR_H

#include "ag/ag_spline.h"
#include "ag/ag_srf.h"

struct AG_LIST;

/* ------------------------------------------------------------------------
 * Conic spans and elliptic arcs
 * ------------------------------------------------------------------------ */
/* Sweeps at or below this many radians build no arc; sweeps up to this
 * above a quarter-turn multiple still fit in fewer spans. */
#define AG_ELL_SWEEP_MIN 1e-10
/* Pieces of at most this sweep are cut from a wider conic. */
#define AG_ELL_SMALL_SWEEP 0.05
/* The widening on each side of such a small piece. */
#define AG_ELL_SMALL_WIDEN 0.5
/* Two end angles closer than this make a full ellipse. */
#define AG_ELL_FULL_TOL 1e-6

/* For a rational degree-2 spline whose end weights w0, w2 are not both
 * exactly 1: the middle weight becomes w1 / sqrt(w0 w2) and the end
 * weights 1 (coordinates unchanged).  Nothing for null, another degree,
 * a polynomial spline or non-positive end weights. */
void ag_conic_norm_weights(AG_SPLINE *bs);

/* The arc of the ellipse O + a cos(th) U + b sin(th) V (U, V unit and
 * orthogonal) from the angle of Ps to the angle of Pe, towards smaller
 * angles when the end angle is smaller; equal angles (within 1e-6) give
 * the full ellipse, periodic.  Null for a null argument or a failed
 * piece; *status (may be null) 0, or 1 when a piece failed. */
AG_SPLINE *ag_ellipse_arc(const double *O, const double *U, double a, const double *V,
                          double b, const double *Ps, const double *Pe, int dim, int *status);
/* The arc O + cos(th) A + sin(th) B from th0 to th1 as a chain of one to
 * four conic spans (quarter turns at most; a sweep past 2 pi is cut back
 * to one turn).  Null for a sweep of at most 1e-10 or when no piece was
 * built; *status 1 when a piece failed (the others are still joined). */
AG_SPLINE *ag_ellipse_arc_split(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status);
/* One conic span of the arc from th0 to th1 (sweep at most a quarter
 * turn); sweeps of at most 0.05 go to ag_ellipse_arc_small.  Null when a
 * tangent has no direction or the span cannot be built; *status 0, or
 * ag_ellipse_arc_small's. */
AG_SPLINE *ag_ellipse_arc_piece(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status);
/* The span of a sweep of at most 0.05, cut from a wider conic so that its
 * middle control point stays well placed; ends closer than 1e-6 give a
 * straight span.  Null with *status 1 when an end is not found on the
 * wider conic. */
AG_SPLINE *ag_ellipse_arc_small(const double *O, const double *A, const double *B, double th0,
                                double th1, int dim, int *status);

/* Where the tangent lines at the two ends of a spline meet, into out (dim
 * doubles): 1; a one-span spline gives its second control point.  0 for
 * a null spline or a tangent without direction. */
int ag_bs_end_tans_x(AG_SPLINE *bs, double *out);

/* ------------------------------------------------------------------------
 * Ruled and four-curve surfaces
 * ------------------------------------------------------------------------ */
/* The average approximate length of the iso-curves running in u (dir 0)
 * or v (dir 1) at count evenly spaced interior parameters of the other
 * direction (count below 1 counts as 1); 0 for a null surface. */
double ag_srf_avg_iso_len(AG_SURFACE *srf, int dir, int count);
/* The ruled surface between two compatible splines of dimension 3 (same
 * degree, spans, rational flag and knots within 1e-10).  dir 0: u is the
 * ruling, v runs along bs0 (row u = 0 holds bs0); dir 1: u runs along
 * bs0, v is the ruling.  The ruling's domain is [t0, t1], or [0, L] when
 * t0 == t1 with L the average length of 4 rulings.  Null for a missing
 * spline, another dimension, dir not 0 or 1, t1 < t0, splines that are
 * not compatible or a failed allocation. */
AG_SURFACE *ag_srf_rul(AG_SPLINE *bs0, AG_SPLINE *bs1, double t0, double t1, int dir);
/* The ruled surface of the lines from apex through bs (dimension 3): u
 * along bs, v linear with P(i, 0) = apex + s0 (A(i) - apex) and P(i, 1) =
 * apex + s1 (A(i) - apex), weights bs's; v domain [t0, t1], or [0, L] as
 * in ag_srf_rul when t0 == t1.  Null for a missing spline or apex,
 * another dimension, t1 < t0 or a failed allocation. */
AG_SURFACE *ag_srf_rul_ext(AG_SPLINE *bs, const double *apex, double t0, double t1, double s0,
                           double s1);

/* The four-sided patch bounded by four splines (b3 null: three, side v =
 * 1 shrunk to the common end of two of them), taken in any order and
 * direction: corners at the curves' ends, each side reproducing its
 * curve, the interior the bilinearly blended (Coons) patch.  A missing
 * one of b0..b2 is replaced by b3.  The inputs are not changed.  Null for
 * fewer than three splines, another dimension than 3, a loop that does
 * not close within 1e-8, or a failed step. */
AG_SURFACE *ag_srf_4crv(AG_SPLINE *b0, AG_SPLINE *b1, AG_SPLINE *b2, AG_SPLINE *b3);
/* ag_srf_4crv on the curves, each merged into one spline first. */
AG_SURFACE *ag_srf_4crv_chk(AG_CURVE *c0, AG_CURVE *c1, AG_CURVE *c2, AG_CURVE *c3);

/* ------------------------------------------------------------------------
 * Offsets of surfaces and faces
 * ------------------------------------------------------------------------ */
struct AG_FACE;
/* The offset of srf by d along Su x Sv within tol (ag_srf_off_typed).
 * With flag 1 a surface other than a sphere whose sides collapse is cut
 * back one tenth of its end span from each such side, offset, and carried
 * back (ag_srf_extend_side...), the carried sides snapped onto one point
 * within max(1e-6, tol).  Pole flags settled.  *status as
 * ag_srf_off_typed's (1 also for a null surface); null on failure. */
AG_SURFACE *ag_srf_off_bld(AG_SURFACE *srf, double d, double tol, int flag, int *status);
/* The offset of the trimmed face by d: the offset surface (ag_srf_off_bld
 * with otol, flag 0) with the face's loops rebuilt on it.  The offset runs
 * on the base's parameters, so the loops keep their p-curves, each edge
 * becoming the offset's side along a side of the domain and the p-curve's
 * image on the exact offset (ag_pcrv_fit with ftol) elsewhere, with its
 * largest distance from the surface along the p-curve as its tolerances.
 * Where that distance passes otol + ftol, or a loop has edges without
 * their own 3-D curve or with twins, the images are cut from the untrimmed
 * offset instead (ag_face_split with 2 ftol) and the pieces outside the
 * face dropped.  The face keeps the given face's flipnorm.  ptol is
 * unused.
 * @return the offset face (a face of a ring of pieces), *out_status 0;
 *         the untrimmed offset face with *out_status 3 when a trimmed face
 *         could not be cut;
 * @return null with *err set: ag_srf_off_bld's status, 1 for a null face
 *         or memory, 2 a boundary fit failed or no piece lies inside. */
AG_FACE *ag_face_offset(AG_FACE *face, double d, double otol, double ftol, double ptol,
                        int *out_status, int *err);
AG_FACE *ag_face_offset_ex(AG_FACE *face, double d, double otol, double ftol, double ptol,
                           int *out_status, int *err);
/* The offset face of a smooth face-like object (a surface, a face, or a
 * list or shell of one face) by d toward the face's normal, within the
 * kernel distance tolerance, into *result: the edges fitted within it,
 * the offset surface within a tenth of it (an edge then lies within about
 * the tolerance of its surface).
 * @return 0 with the face; -1 null result address; -2 null object; -3 a
 *         zero distance (either sign); -4 the object is not smooth; -5 it
 *         is not a face; -6 the face offset failed, left its face
 *         untrimmed, or gave a face of no area; -7 the offset face is not
 *         smooth; -99 it fails its check.  *result is null on every
 *         failure. */
int ag_offset_object(AG_OB *ob, double d, AG_FACE **result);
/* The same at the distance tolerance tol in place of the kernel's (-6
 * also for a tolerance not above 0). */
int ag_offset_object_tol(AG_OB *ob, double d, double tol, AG_FACE **result);

/* ------------------------------------------------------------------------
 * Tubes about rails on surfaces
 * ------------------------------------------------------------------------ */
/* The tube of radius r (or rfunc's first coordinate over u) about the
 * rail, a 2-D spline in base's parameter space (or, without one, side 0
 * to 3 of base's domain), from angle a0 to a1 about the rail: at angle 0
 * in the base's tangent plane on the T x N side, pi / 2 along the base's
 * normal Su x Sv.  u is the rail's parameter, v the angle (one span for a
 * sweep below pi + 0.001, else two).  The tube holds its own copies of
 * base, rail and rfunc.  Null for a bad side without a rail, a base not
 * of dimension 3, or a failed step. */
AG_SURFACE *ag_tube_srf(AG_SURFACE *base, AG_SPLINE *rail, int side, AG_SPLINE *rfunc,
                        double r, double a0, double a1);
/* The half tube's carrier of a tube: cubic along the rail through n
 * stations at equal steps of the tube's u (n held to at least 2), of
 * degree 1 across through m + 1 points at equal steps of its angle (m at
 * least 1), so that its u is the tube's u and its rows are chords of the
 * tube's arcs.  Null with *status: AG_TUBE_RAILS_BAD_INPUT (1) no tube or
 * a domain without length, AG_TUBE_RAILS_EVAL (2) a point of the tube
 * cannot be evaluated, AG_TUBE_RAILS_FIT (3) a row cannot be interpolated
 * (two stations meet) or the surface cannot be built; *status 0 with the
 * surface.  status may be null. */
#define AG_TUBE_RAILS_BAD_INPUT 1
#define AG_TUBE_RAILS_EVAL 2
#define AG_TUBE_RAILS_FIT 3
AG_SURFACE *ag_srf_blend_rails(AG_SURFACE *tube, int n, int m, int *status);
/* The same carrier from the tube's points already evaluated: pts holds the
 * m + 1 rows (row j at the angle ag_tube_rails_v(dom, m, j)) of n points
 * each (point i at ag_tube_rails_u(dom, n, i)), dom the tube's domain;
 * n at least 2 and m at least 1, else AG_TUBE_RAILS_BAD_INPUT. */
AG_SURFACE *ag_srf_blend_rails_pts(AG_SURFACE *tube, int n, int m, const double *pts, int *status);
/* The carrier's station i of n along u and its row j of m across. */
double ag_tube_rails_u(const double dom[4], int n, int i);
double ag_tube_rails_v(const double dom[4], int m, int j);
/* The tube's evaluator (the special-surface contract): partials up to
 * (nu, nv) into D in row order.  0 done; 1 refused: orders above 3, a
 * rail tangent or base normal that vanishes, no tube data. */
int ag_tube_eval(double u, double v, int nu, int nv, AG_SURFACE *srf, double **D);
/* The tube's frame at u (held to the domain): its centre C on the rail
 * and the vectors B and N of the radius's length, across the rail and
 * along the base's normal, so that the tube's point at v is
 * C + cos v B + sin v N, exactly as ag_tube_eval gives it.  0 done; 1 as
 * ag_tube_eval, or a null argument. */
int ag_tube_frame(AG_SURFACE *srf, double u, double C[3], double B[3], double N[3]);
/* The point at v (not held to the domain) of the frame ag_tube_frame gave. */
void ag_tube_frame_pt(const double C[3], const double B[3], const double N[3], double v, double P[3]);
/* The tube's box (mode 0 whole, 1 the span at the node cursor): the iso
 * curves at the arc's ends grown by the arc's sagitta.  0; 1 no tube
 * data or no iso curve. */
int ag_tube_box(AG_SURFACE *srf, int mode, AG_MMBOX *box);
/* Frees the tube data of the record at *word: 0. */
int ag_tube_free(void **word);
/* The side of X against the curve on the face (pcrv its parameter
 * curve): 0 on the N x T side (N the face's normal), 1 the other, 2 when
 * an evaluation fails; the _d entry also gives the distance from X to its
 * foot on the curve. */
int ag_pt_side_crv_face(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, const double *X);
int ag_pt_side_crv_face_d(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, const double *X,
                          double *dist);
/* The offset at distance d on the face of the curve crv lying on it (pcrv
 * its parameter curve): the face's surface met by the half tube of radius
 * d about pcrv (ag_xss_3cv), the meeting curve parameterised by the rail's
 * parameter and cut to the face's loops.  side_mode 0 or 1 picks the side
 * (0 the N x T side) and takes distance; 2 or more takes the side and the
 * distance from point.  *out_status 1 when the tube met the surface
 * nowhere.  The curve, or null (no piece inside, an evaluation failed, or
 * the intersection's errors in *status). */
AG_CURVE *ag_crv_face_offset(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, int side_mode,
                             const double *point, double distance, double tol, int *out_status,
                             int *status);
/* Carries the curve's start (end 0) or end (1), lying on the face, on to
 * the face's boundary along the face's section by the strip through the
 * end that holds the end tangent and the surface normal there (face/face
 * intersection within tol), *crv replaced by the joined curve.  0
 * extended, or the end lies outside the face (nothing changed); 1 nothing
 * to extend along (no section piece from the end, an end outside 0 and 1,
 * an end off the surface, a failed evaluation; nothing changed). */
int ag_crv_extend_on_face(AG_FACE *face, AG_CURVE **crv, int end, double tol, int *status);

/* ------------------------------------------------------------------------
 * Surface extension by side
 * ------------------------------------------------------------------------ */
/* Carry the surface's end spans on so that its domain ends at t: the u
 * end (ag_srf_extend_side), u start (_side2), v end (_side3) or v start
 * (_side4); the end control lines are recomputed on the end spans'
 * polynomials, the end knot line becomes t.  1 extended in place; 0 when
 * the domain already reaches t within 1e-10 (or for a null surface). */
int ag_srf_extend_side(AG_SURFACE *srf, double t);
int ag_srf_extend_side2(AG_SURFACE *srf, double t);
int ag_srf_extend_side3(AG_SURFACE *srf, double t);
int ag_srf_extend_side4(AG_SURFACE *srf, double t);
/* The ruled strip of width w that leaves side (0 v start, 1 u end, 2 v
 * end, 3 u start) along the surface's outward cross direction, its
 * parameter across continuing the surface's ([v0 - w, v0], [u1, u1 + w],
 * [v1, v1 + w], [u0 - w, u0]).  Null for a null surface, another
 * dimension than 3, a side outside 0..3, w not positive, a cross
 * direction of zero mean length or a failed step. */
AG_SURFACE *ag_srf_extend_seg(AG_SURFACE *srf, int side, double w);
/* *srf joined with its strip on side: 0 with *srf replaced by the
 * extended surface (the old one deleted); 1 when no strip was made or the
 * two could not be joined (*srf unchanged). */
int ag_srf_extend_by_seg(AG_SURFACE **srf, int side, double w);

/* ------------------------------------------------------------------------
 * Extension pieces and extrusion of curves
 * ------------------------------------------------------------------------ */
/* An end whose circle of curvature would turn by at most this over the
 * extension is continued by a straight line. */
#define AG_EXT_ARC_MIN_TURN 1e-12
/* Extrusion distances below this in size are refused. */
#define AG_EXTRUDE_MIN_DIST 1e-6

/* The answer of the curve trims when their work arrays or result list
 * cannot be allocated. */
#define AG_TRIM_CRV_NO_MEMORY (-6)
/* A new list in *list (cleared first) of the pieces of the spline or
 * curve A between its domain ends and the points where B meets it, in
 * order along A; pieces between equal parameters (a meeting point at an
 * end, or two at one place) are dropped, as are pieces that fail their
 * check with result checking on.  B: a spline, curve or tedge
 * (ag_isect_crv_crv), surface (ag_isect_crv_srf), face (ag_isect_crv_face),
 * shell (ag_isect_crv_shell) or curve list (ag_isect_crv_crv with each
 * member, the points of all members that gave any).  Stretches where B
 * runs along A are not pieces of their own: only the points count.
 * 0 (the list may be empty); -1 null list address; -2 A or B null; -3 A
 * neither spline nor curve; -4 B of another class (a loop among them); -5
 * no meeting point (also when the intersection failed, or every member of
 * a curve-list cutter missed); AG_TRIM_CRV_NO_MEMORY. */
int ag_trim_crv_by_obj(AG_OB *A, AG_OB *B, AG_LIST **list);
/* A new list in *list of copies of the pieces ag_trim_crv_by_obj makes of
 * every member of the curve list L in index order (a member that cannot
 * be cut gives none; an empty L an empty list).
 * 0; -1 null list address; -2 L or B null; -3 L is not a curve list;
 * AG_TRIM_CRV_NO_MEMORY. */
int ag_trim_crvs_by_obj(AG_OB *L, AG_OB *B, AG_LIST **list);
/* qsort comparison of two doubles: -1 when a < b, 1 when a > b, else 0. */
int ag_dbl_cmp_asc(const void *a, const void *b);
/* The piece that extends crv before its start (end 0) or after its end
 * (any other end) by continuing the end span's polynomial over a parameter
 * step length / |C'(t)|, in the curve's own parametrisation; a new spline,
 * a ring of one, in *piece.
 * 0; -1 no piece pointer; -2 no curve; -3 length at most 1e-10; -4 no
 * domain; -5 the end does not evaluate; -6 the end speed is at most
 * machine epsilon; -7 (-8) the end (start) span cannot be moved; -9 no
 * first span, or no piece after the split; -10 no last span; -99 the
 * piece failed its check. */
int ag_extend_crv_span(AG_CURVE *crv, double length, int end, AG_SPLINE **piece);
/* The piece that extends crv at that end by an arc of arc length length
 * on the end's circle of curvature (a straight line when the curvature
 * turns by at most AG_EXT_ARC_MIN_TURN over it), on [t1, t1 + length] at
 * the end or [t0 - length, t0] at the start.
 * 0; -1 no piece pointer; -2 no curve or length exactly 0; -3 length at
 * most 1e-10; -4 no domain, the end does not evaluate or the curve is not
 * of dimension 3; -6 no arc; -7 no line; -8 the arc would turn 2 pi or
 * more; -99 the piece failed its check. */
int ag_extend_crv_arc(AG_CURVE *crv, double length, int end, AG_SPLINE **piece);
/* The curve swept by dist along the unit of dir: the ruled surface (v from
 * 0 to the larger of |dist| and 10 distance tolerances) when it is smooth,
 * else an AG_SHELL of it.
 * 0; -1 no result pointer; -2 curve or direction missing, or the curve not
 * of dimension 3; -3 |dist| below 1e-6 or a zero direction; -4 the curve
 * gives no single spline; -5 no surface (or shell); -99 the result failed
 * its check. */
/* The names the extend entries and commands know these pieces by: the
 * arc continuing the end's tangent and curvature, and the end span's
 * polynomial carried on. */
inline int ag_extend_crv_smooth(AG_CURVE *crv, double length, int end, AG_SPLINE **piece) {
  return ag_extend_crv_arc(crv, length, end, piece);
}
inline int ag_extend_crv_line(AG_CURVE *crv, double length, int end, AG_SPLINE **piece) {
  return ag_extend_crv_span(crv, length, end, piece);
}
int ag_extrude_crv(AG_OB *crv, const double *dir, double dist, AG_OB **result);

/* ------------------------------------------------------------------------
 * Inflections
 * ------------------------------------------------------------------------ */
/* Bisection tolerance (on the unit parameter) of a rational span's
 * inflection. */
#define AG_BEZ_INFLECT_TOL 1e-8
/* The inflection of a one-span Bezier of degree 3 or more in the plane of
 * the normal: 1 with its parameter *t and point P (dim doubles; either may
 * be null); 0 for a degree below 3, a null argument, or when the first and
 * last control-leg turns (det(N, d0, d1), det(N, d1, d2)) are below the
 * square root of machine epsilon or of one sign, or no root lies on the
 * span.  Polynomial spans solve the sign quadratic of the first three
 * legs; rational spans bisect the sign of det(N, C', C''). */
int ag_bez_inflection(AG_SPLINE *bez, const double *normal, double *P, double *t);

/* ------------------------------------------------------------------------
 * Points
 * ------------------------------------------------------------------------ */
/* The plane that best fits n points (3 doubles each): their centroid and
 * the unit normal along which they spread least.  *status 0; 1 when the
 * spread does not settle a plane (the product of the largest and
 * smallest second moments reaches the square of the middle one: points
 * collinear, coincident or spread evenly; a second moment below
 * AG_PTS_PLANE_SPREAD_EPS times the total counts as none); -1 for bad arguments or when
 * the principal frame cannot be computed (outputs then unset). */
#define AG_PTS_PLANE_SPREAD_EPS 1e-14
/* A point this close to its foot lies on the surface. */
#define AG_SRFL_ON_SRF_TOL 1e-6
/* 1 when P lies on one of the list's surfaces (within 1e-6 of its foot)
 * or on the normal line at its foot (the unit direction from the foot
 * within tol of either sense of the unit normal), taking the surfaces in
 * order; foot (may be null) then holds the foot on that surface.  0 for a
 * missing or empty list or when no surface matches; surfaces whose
 * inversion fails are skipped. */
int ag_srfl_pt_on_nrm(const double *P, AG_SRFS_LIST *list, double *foot, double tol);

void ag_pts_best_plane(int n, const double *const *pts, double *centroid, double *normal,
                       int *status);

/* ------------------------------------------------------------------------
 * Offsets of planar curves
 *
 * The offset of a point P with tangent D lies at P + d u / |u|, u the
 * offset direction ag_v_perp(normal, side, D): normal x D (negated for
 * side 1) in space, D turned by +90 degrees (side 0) or -90 degrees
 * (side 1) in the plane.  A negative distance offsets to the other side.
 * ------------------------------------------------------------------------ */
/* Same-point tolerance of the offset's ends and kinks. */
#define AG_OFF_PT_TOL 1e-5
/* Corner midpoints closer than this to the corner are cusps; curvatures
 * within this are equal. */
#define AG_OFF_CURV_TOL 1e-6
/* A corner that cannot be rounded is welded when its ends are closer. */
#define AG_OFF_WELD_GAP 0.1
/* A refined span passes within this fraction of the record's tolerance;
 * its foot search stops at this fraction. */
#define AG_OFF_OK_FRAC 0.8
#define AG_OFF_FOOT_FRAC 0.08
/* Steps of the foot search. */
#define AG_OFF_FOOT_STEPS 17
/* The refinement halves a span at most this often, and never below this
 * fraction of the span's parameter range. */
#define AG_OFF_MAX_HALVINGS 30
#define AG_OFF_MIN_IVAL 1e-10
/* Error hook routine of a source span of degree above 3. */
#define AG_OFF_ROUTINE_DEGREE 1263

/* Segment node types: a regular run, a reversed run (the offset runs
 * against its source where the distance exceeds the radius of
 * curvature), a convex and a concave corner arc, the ring's head. */
#define AG_OFFSEG_RUN 1
#define AG_OFFSEG_REVERSED (-1)
#define AG_OFFSEG_CONVEX 2
#define AG_OFFSEG_CONCAVE (-2)
#define AG_OFFSEG_HEAD 0

/* One node of the ring that maps stretches of an offset to their source.
 * Run nodes carry equal source and offset parameters (the offset spans
 * keep their source spans' parameters as built); a corner node carries
 * the corner's source parameter at both ends and the arc's first and last
 * knots as offset parameters.  Later pieces of the finished curve may have
 * been shifted in parameter. */
struct AG_OFFSEG {
  AG_OFFSEG *next; /* ring links; a lone node points to itself */
  AG_OFFSEG *prev;
  int type;        /* AG_OFFSEG_* */
  AG_SPLINE *src_a, *off_a;
  double src_ta, off_ta;
  AG_SPLINE *src_b, *off_b;
  double src_tb, off_tb;
};

/* The offset record. */
struct AG_OFFCRV_REC {
  double normal[3];    /* unit normal of the curve's plane; zero if none given */
  int side;            /* 0 or 1 */
  double distance;     /* signed */
  double tolerance;    /* of the refinement */
  AG_OFFSEG *segments; /* the ring's head node, or null */
  /* 0 (as built): freeform spans are refined as conics.  Above 0: they are
   * fitted by polynomial pieces of degree AG_OFF_FIT_DEGREE that match
   * the true offset's point and first three derivatives at both ends,
   * halved until they lie within this distance of the true offset at the
   * same parameter (conics where such a piece cannot be had). */
  double fit_tol;
};
/* The degree of the pieces fitted when fit_tol is set, and the halvings
 * of one span it allows. */
#define AG_OFF_FIT_DEGREE 7
#define AG_OFF_FIT_HALVINGS 12

/* A new offset record (normal copied and normalised; zero when null or
 * of no length); null when it cannot be allocated. */
AG_OFFCRV_REC *ag_bld_offcrv_rec(const double *normal, int side, double distance,
                                 double tolerance, AG_OFFSEG *segments);
/* Frees the record's segment ring, then the record; *rec becomes null.
 * Nothing for a null address or record. */
void ag_db_offcrv_rec(AG_OFFCRV_REC **rec);
/* Unlinks and frees every node of the ring; *ring becomes null. */
void ag_db_offseg_ring(AG_OFFSEG **ring);
/* Unlinks and frees one node; *node becomes null. */
void ag_db_offseg(AG_OFFSEG **node);
/* A new node appended at the end of the ring (just before its head), or a
 * one-node ring when ring is null: the node, or null when it cannot be
 * allocated. */
AG_OFFSEG *ag_bld_offseg(AG_OFFSEG *ring, int type, AG_SPLINE *src_a, AG_SPLINE *off_a,
                         double src_ta, double off_ta, AG_SPLINE *src_b, AG_SPLINE *off_b,
                         double src_tb, double off_tb);
/* The offset of a planar curve by the record: lines and conic spans
 * through exact offset points, refined until they lie within 0.8 times
 * the record's tolerance of the true offset; corner arcs of radius
 * |distance| about corners (between splines, at kinks inside a spline,
 * and closing a closed curve whose offset ends are 0.1 or more apart);
 * circular arcs collapsing into their centre dropped; cubic spans split
 * at an inflection.  A three-dimensional curve without a normal in the
 * record is offset in its own plane (a non-planar one fails).  Consecutive
 * pieces continue each other's parameters.  Status 0 with the curve; null
 * with 1 (a corner could not be rounded with its ends 0.1 or more apart)
 * or 2 (a piece could not be offset - a span without direction, a source
 * degree above 3 (error hook 1263, error 1), a refinement that did not
 * settle within its bound - or nothing was produced).  The record's
 * segment ring (created when null) is filled on success and freed, its
 * pointer nulled, on failure.  The source is not changed; a result of one
 * piece may still have form -1 for the caller to settle. */
AG_CURVE *ag_crv_off(AG_CURVE *crv, AG_OFFCRV_REC *rec, int *status);
/* Replaces each convex corner arc of the record's ring that is a piece of
 * the offset curve by a sharp corner at the arc's apex: the number
 * replaced, or -1 when an apex cannot be found.  Concave arcs stay.  The
 * ring no longer describes the curve afterwards. */
int ag_crv_off_sharpen(AG_CURVE *off, AG_OFFCRV_REC *rec);
/* Projects every control point of the offset curve along the record's
 * normal onto the plane through the curve's first control point: 0; -1
 * for a null argument, another dimension than 3 or a record without a
 * normal. */
int ag_crv_off_plane(AG_CURVE *off, AG_OFFCRV_REC *rec);

/* ------------------------------------------------------------------------
 * Blend surfaces between rails
 *
 * Each rail is a section that evaluates the middle of its piece, tests
 * whether its end data describe the piece, splits itself and frees
 * itself; a middle section turns the end data of each accepted piece into
 * rows of control points.  Split pieces point at their parents' end and
 * middle data, so a parent outlives its pieces.
 * ------------------------------------------------------------------------ */
/* Section operation codes. */
#define AG_SECT_ACCEPT 0
#define AG_SECT_EVAL 1
#define AG_SECT_CHECK 2
#define AG_SECT_FREE 3
#define AG_SECT_SPLIT 4
/* Pieces made at this level are accepted without a test (1/512 of the
 * rail). */
#define AG_SECT_MAX_LEVEL 8
/* Rows the middle section starts with; the arrays then double. */
#define AG_SECT_ROWS_START 256
/* Doubles of the caller's end-data block of a rail on a surface (P0, P1,
 * D0, D1, X0, X1, then uv0, uv1, duv0, duv1) and of a space curve (P0,
 * P1, D0, D1). */
#define AG_RAIL_ENDS 26
#define AG_CRV_ENDS 12

struct AG_SECT_LIST;
/* (code, list, index, out_left, out_right): acts on the section in that
 * slot.  Accept, evaluate, free and split give 0 (middle sections answer
 * 1 to evaluate and check), or -1 when an evaluation, a row or an
 * allocation fails; check gives non-zero when the piece needs no more
 * splitting; other codes 0. */
typedef int (*AG_SECT_OP)(int code, AG_SECT_LIST *list, int index, void **out_left,
                          void **out_right);
struct AG_SECT_LIST {
  int count;
  void **sect; /* count sections, each starting with its AG_SECT_OP */
};
/* A rail on a surface: its parameter curve in the surface's (u, v)
 * space.  At t: D = u' Su + v' Sv along the rail, X = v' Su - u' Sv
 * across it. */
struct AG_RAIL_SECT {
  AG_SECT_OP op;
  double t0, tm, t1;
  double *P0, *P1, *D0, *D1, *X0, *X1, *uv0, *uv1, *duv0, *duv1;
  AG_SURFACE *srf;
  AG_CURVE *pcrv;
  double tol;
  double uvm[2], duvm[2], Pm[3], Dm[3], Xm[3];
};
/* A rail that is a space curve. */
struct AG_CRV_SECT {
  AG_SECT_OP op;
  double t0, tm, t1;
  double *P0, *P1, *D0, *D1;
  double Pm[3], Dm[3];
  AG_CURVE *crv;
  double tol;
};
/* The rows of control points (width points of 3 doubles each) and the v
 * knots (count + 2 used of capacity + 2). */
struct AG_SECT_ROWS {
  double *pts;
  double *knots;
  int width;
  int count;
  int capacity;
};
/* The middle section: the rows (owned by the section the builder made,
 * shared by its split copies), the slots of sections A and B, the side
 * flags, an angle the construction does not use, and the round switch
 * (1: the inner control points at the circular arc's distance, see
 * ag_bld_round_blend_srf; 0: a third of the rail distance). */
struct AG_MID_SECT {
  AG_SECT_OP op;
  AG_SECT_ROWS *rows;
  int a, b;
  int owner;
  int flag_a, flag_b;
  double angle;
  int round;
};

/* A list of n empty slots; null for n below 1 or without memory. */
AG_SECT_LIST *ag_sect_list_new(int n);
/* Stores the section in the slot (a negative index in slot 0; an index
 * past the count is ignored). */
void ag_sect_list_set(AG_SECT_LIST *list, int index, void *section);
/* Frees every section (code 3), then the list. */
void ag_sect_list_free(AG_SECT_LIST *list);
/* Every section evaluates its middle, then the list is subdivided: 0, or
 * -1 when an operation failed. */
int ag_sect_list_run(AG_SECT_LIST *list);
/* Splits every section, evaluates and tests both halves (below level 8),
 * recurses into both half lists when a test failed, else accepts the
 * halves left then right: 0, or non-zero when an operation failed. */
int ag_sect_list_subdiv(int level, AG_SECT_LIST *list);
/* The sections' constructors: both ends evaluated into the caller's block
 * (AG_RAIL_ENDS or AG_CRV_ENDS doubles, living as long as the section).
 * Null for a missing argument, a curve without domain, a failed
 * evaluation or no memory. */
AG_RAIL_SECT *ag_sect_rail_new(AG_SURFACE *srf, AG_CURVE *pcrv, double tol, double *ends);
AG_CRV_SECT *ag_sect_crv_new(AG_CURVE *crv, double tol, double *ends);
/* The middle sections over slots a and b of the list (both set); rows of
 * four points (two rails) or three (curve and rail); null for a bad slot
 * or no memory. */
AG_MID_SECT *ag_sect_mid_new(AG_SECT_LIST *list, int a, int b, int flag_a, int flag_b,
                             double angle);
AG_MID_SECT *ag_sect_mid1_new(AG_SECT_LIST *list, int a, int b, int flag_b, double angle);
/* The operations. */
int ag_sect_rail_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right);
int ag_sect_crv_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right);
int ag_sect_mid_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right);
int ag_sect_mid1_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right);
/* The blend between rails on two surfaces, cubic across: u from A's rail
 * (u = 0) to B's, v along the rails; the inner control points a third of
 * the rail distance along each cross tangent, to its side (flag 0) or the
 * other (flag 1).  A rail piece is accepted when its middle lies within
 * tol of the point its ends predict.  Null when a section cannot be made
 * or evaluated, a cross tangent has no length (a rail through a pole) or
 * the surface cannot be built. */
AG_SURFACE *ag_bld_blend_srf(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CURVE *pcrvA,
                             AG_CURVE *pcrvB, int flagA, int flagB, double tol, double angle);
/* The same blend with each section's inner control points d / (3
 * cos^2(theta / 4)) along the cross tangents instead of d / 3, where d is
 * the rail distance and theta the angle the section turns through from
 * A's cross tangent to B's: between symmetric tangents the cubic then
 * follows the circular arc (within 2.7e-4 of its radius at 90 degrees),
 * as a rolling ball's section does; at theta = 0 it is the third. */
AG_SURFACE *ag_bld_round_blend_srf(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CURVE *pcrvA,
                                   AG_CURVE *pcrvB, int flagA, int flagB, double tol,
                                   double angle);
/* The blend from a space curve (u = 0, no tangency) to a rail on srfB,
 * quadratic across. */
AG_SURFACE *ag_bld_blend_srf1(AG_CURVE *crv, AG_SURFACE *srfB, AG_CURVE *pcrvB, int flagB,
                              double tol, double angle);

/* ------------------------------------------------------------------------
 * Faces from boundary curves
 *
 * A boundary is a spline (used through a copy), a composite curve (merged
 * into one spline) or a trimmed edge (its parameter curve on its face's
 * surface).  Between two boundaries u runs across (0 at the first, 1 at
 * the second) and v along them; next to plain curves the surface is
 * ruled, next to trimmed edges it is a blend leaving the edge's face
 * tangentially (the kernel distance and angle tolerances).  Ends match
 * within the kernel's small tolerance.
 * ------------------------------------------------------------------------ */
/* Tangent sums smaller than this (three times the sine of half a degree)
 * leave the sense of two curves undecided. */
#define AG_FFC_ORIENT_MIN 0.026179060948297

/* A face bounded by two curves meeting end to end (a lens), c1 read from
 * its end when flip is set: 0 with a surface when it is smooth across its
 * knot lines, else a shell; -1 for a missing out, c1 or c2 (out cleared
 * only when all three are given); -2 when c1 has no domain or end points
 * or no surface results; -99 when result checking rejects it (deleted). */
int ag_face_from_2crvs(int flip, AG_OB *c1, AG_OB *c2, AG_OB **out);
/* A face bounded by four curves chained end to end in any order and
 * direction: 0; -1 without out; -2 for a missing curve, c1 without domain
 * or end points, or a chain that breaks or does not close; -3 when a cross
 * surface cannot be built or the two cannot be made compatible. */
int ag_face_from_4crvs(int flip, AG_OB *c1, AG_OB *c2, AG_OB *c3, AG_OB *c4, AG_OB **out);
/* 0 when the curve's start lies within sqrt(tol2) of P (P becomes its
 * end), 1 when its end does (P becomes its start), -1 otherwise or when
 * the curve cannot be evaluated.  The start is tested first. */
int ag_crv_end_at_pt(double *P, AG_OB *crv, double tol2);
/* 1 when the curves run the same way, 0 opposite, 2 undecided, -1 for a
 * missing curve or a failed evaluation (tangents at start, middle and end
 * paired with the nearest samples of the other curve). */
int ag_ffc_crv_orient(AG_OB *c1, AG_OB *c2);
/* The surface between two boundaries, c1 reversed when rev1 is set, c2
 * when keep2 is 0; null when a boundary is of another class or a builder
 * fails. */
AG_SURFACE *ag_ffc_srf_2crvs(AG_OB *c1, AG_OB *c2, int rev1, int keep2);
/* The ruled surface between two splines (reversed as asked, mapped to
 * [0, 1], made compatible; they are changed): ruling in u, v along s1. */
AG_SURFACE *ag_ffc_ruled(AG_SPLINE *s1, int rev1, AG_SPLINE *s2, int rev2);
/* The blend from the spline s to the parameter curve p on srf (p is
 * reversed and re-parameterised in place; s stays the caller's). */
AG_SURFACE *ag_ffc_blend_crv_te(AG_SPLINE *s, int rev_s, AG_CURVE *p, int rev_p,
                                AG_SURFACE *srf, double tol, double angle);
/* The blend between two parameter curves on their surfaces (both changed
 * in place as asked). */
AG_SURFACE *ag_ffc_blend_te_te(AG_CURVE *p1, int rev1, AG_SURFACE *srf1, AG_CURVE *p2, int rev2,
                               AG_SURFACE *srf2, double tol, double angle);
/* Rewrites S1's control net from four compatible surfaces: the two outer
 * rows at v = 0 from S1 and at v = 1 from S3, the two outer columns at
 * u = 0 from S4 and at u = 1 from S2, the four inner corners half and
 * half, every other point a weighted sum. */
void ag_ffc_merge_nets(AG_SURFACE *S1, AG_SURFACE *S2, AG_SURFACE *S3, AG_SURFACE *S4);

#endif
