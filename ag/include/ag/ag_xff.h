/* ag_xff.h: the intersection of two trimmed faces: the public entry, its
 * set-up, the method choice of one face pair (coincident surfaces, the
 * closed forms of planes, cylinders, cones and spheres, the general
 * subdivision method), the merge of the faces' boundary crossings into the
 * traced point chains and their trimming to both faces, the new tedge
 * pairs made from the chains, and the piece record of the fitters of
 * intersection and offset lines. */
#ifndef AG_AG_XFF_H
#define AG_AG_XFF_H

#include "ag/ag_ssx.h"
#include "ag/ag_xff_finish.h"
#include "ag/ag_xff_segs.h"

/* ------------------------------------------------------------------------
 * Piece record of the line fitters
 * ------------------------------------------------------------------------ */
/* Parameter-curve shapes of a piece on one surface. */
enum { AG_XFF_SHAPE_CUBIC = 0, AG_XFF_SHAPE_LINE = 1, AG_XFF_SHAPE_CONIC = 2 };

/* The 1e-5 constant of the shape test: below ten of it (9.999999999999999e-05)
 * a piece is straight in the parameter plane; its tangent lines must lie
 * beyond it for a conic; the middle keeps AG_XFF_FITLL_GAP from chord
 * and tangents. */
#define AG_XFF_FITLL_K 9.999999999999999e-06
#define AG_XFF_FITLL_GAP 1e-6
/* Newton tolerance of the middle-point search (a hundredth of the distance
 * tolerance) and the number of trial splits (0.5, 0.25, 0.125, 0.0625). */
#define AG_XFF_FITLL_NEWTON_TOL 1e-8
#define AG_XFF_FITLL_TRIES 4

/* One piece between two known points.  Every vector is a pointer to the
 * caller's storage; the B slots are null when only one surface is
 * involved.  The layout is the cubic segment record's (AG_CUBSEG) with the
 * two shape words after the state word. */
struct AG_XFF_FITLL {
  int state;               /* set by ag_xff_fitll_npts */
  int shapeA;              /* parameter-curve shape on A (AG_XFF_SHAPE_*) */
  int shapeB;              /* on B */
  double *P0, *Pm, *P1;    /* start, middle, end (3 doubles) */
  double *T0, *Tm, *T1;    /* unit tangents */
  double *t0, *tm, *t1;    /* curve parameters */
  double *uvA0, *uvB0;     /* (u, v) on A and B at the start */
  double *uvAm, *uvBm;     /* in the middle */
  double *uvA1, *uvB1;     /* at the end */
  double *duvA0, *duvB0;   /* unit parameter directions at the start */
  double *duvAm, *duvBm;
  double *duvA1, *duvB1;
};

/* Stores the nine pointers (middle slots, t0, tm, t1). */
void ag_xff_fitll_set(double *Pm, double *Tm, double *uvAm, double *duvAm, double *uvBm,
                      double *duvBm, double *t0, double *tm, double *t1, AG_XFF_FITLL *rec);
/* Stores the seven middle pointers; t0 and t1 are left. */
void ag_xff_fitll_set2(double *Pm, double *Tm, double *uvAm, double *duvAm, double *uvBm,
                       double *duvBm, double *tm, AG_XFF_FITLL *rec);
/* Points the start slots at s's point, tangent and per-surface (u, v) and
 * direction, the end slots at e's. */
void ag_xff_fitll_ends(AG_SSX_END *s, AG_SSX_END *e, AG_XFF_FITLL *rec);
/* Control-polygon parameters: t0 = 0, t1 = |P0 Pm| + |Pm P1|, tm = t1/2. */
void ag_xff_fitll_clear(AG_XFF_FITLL *rec);
/* 1 when Pm lies within tol of the lines through P0 along T0 and through
 * P1 along T1, and P0 and P1 within tol of the line through Pm along Tm;
 * 0 as soon as one distance reaches tol. */
int ag_xff_fitll_is_line(const AG_XFF_FITLL *rec, double tol);
/* Sets and returns the state: mode + 1 when mode >= 1 and conic is set;
 * else 1 when the piece is straight (ag_xff_fitll_is_line); else 0. */
int ag_xff_fitll_npts(int mode, int conic, AG_XFF_FITLL *rec, double tol);
/* Sets the shape word of side 0 (A) or 1 (B) from the side's parameter
 * points and directions: AG_XFF_SHAPE_LINE, _CONIC or _CUBIC.  A chord too
 * short to normalise leaves the word 0 with *status -1 (the normaliser's
 * error). */
void ag_xff_fitll_line(int side, AG_XFF_FITLL *rec, int *status);
/* The middle point on the intersection of the two records' surfaces:
 * Newton (ag_srfsrf_newton in the plane through Q normal to N, tolerance
 * AG_XFF_FITLL_NEWTON_TOL) from the points at s = 0.5, 0.25, 0.125, 0.0625
 * of the planar cubics between the ends on each surface (written into the
 * records' (u, v) slots); the first that converges fills Pm, Tm =
 * unit(NB x NA), uvAm, uvBm, duvAm, duvBm and tm = t0 + s (t1 - t0).
 * @return 1 found; 0 no trial converges, a normal cannot be had, the
 *         normals are parallel, or a direction cannot be mapped (only this
 *         last sets *status, the direction setter's). */
int ag_xff_fitll_mid(const double *Q, const double *N, AG_SRFD *A, AG_SRFD *B,
                     AG_XFF_FITLL *rec, int *status);
/* Calls of ag_srfsrf_newton made by ag_xff_fitll_mid since load. */
extern long ag_xff_fitll_newton_calls;
/* The inflection of the span at bs's cursor seen along D (degree 3 or
 * more): with Q0..Q3 the span's first four control points, the curvature
 * of its projection k0 (1-r)^2 + 2 k1 r (1-r) + k2 r^2 must change sign
 * (|k0|, |k2| at least sqrt(eps)); the root by the quadratic (polynomial
 * spline) or Brent's method on det(D, S', S'') from the span's middle
 * (rational).  1 with the point *P and parameter *t; 0 none (nothing
 * written). */
int ag_xff_fitll_bs(AG_SPLINE *bs, const double *D, double *P, double *t);

/* ------------------------------------------------------------------------
 * Merge of the boundary crossings into the traced chains
 * ------------------------------------------------------------------------ */
/* Error-hook routines of the general method: the merge found no place for
 * a segment node (error 2), could not trim the chains (error 3), or no
 * curve came of the pair though a boundary crosses the other face's
 * inside (a segment node on neither face's tedge; error 4); the
 * subdivision left a surface without tree (error 1). */
#define AG_XFF_ERR_MERGE 5891
#define AG_XFF_ERR_TREE 5892
/* Chains were left inside both faces but none gave a tedge pair (a run
 * that cannot be fitted within ag_xff_chord_limit): error 1; a sphere
 * pair's circle piece whose parameter curve cannot be made on the circle:
 * error 2. */
#define AG_XFF_ERR_FIT 5893
/* Two ends are one: tangents' dot product above AG_XFF_MERGE_COS, points
 * within the distance tolerance.  A node with no piece near takes the
 * nearest ordinary end within AG_XFF_NEAR_DIST with tangents above
 * AG_XFF_NEAR_COS.  Chain points closer than AG_XFF_SAME_FRAC distance
 * tolerances give no Bezier of the plane search. */
#define AG_XFF_MERGE_COS 0.99999
#define AG_XFF_NEAR_COS 0.999
#define AG_XFF_NEAR_DIST 1.0
#define AG_XFF_SAME_FRAC 0.01

/* A new end record (a ring of one) for segment node seg on surfaces A and
 * B: id the node's id0, branch its tangency code, code its code (negated
 * with flip), point, tangent (negated with flip), per surface the node's
 * (u, v) brought into the domain with the span holding it and its
 * parameter direction (negated with flip); no pair.  Null without memory. */
AG_SSX_END *ag_ffseg_to_end(const AG_FFSEG *seg, AG_SURFACE *srfA, AG_SURFACE *srfB, int flip);
/* The first end record of the header's chains that matches e (code -2..2
 * of e's sign, tangents and points agreeing): *boundary 0; else the first
 * of code +-3 of the opposite sign agreeing the same way: *boundary 1;
 * else null. */
AG_SSX_END *ag_xff_end_match(AG_XSS_HEADER *xh, const AG_SSX_END *e, int *boundary);
/* The ordinary end (code -2..2) of e's sign nearest to e's point below
 * AG_XFF_NEAR_DIST with tangents above AG_XFF_NEAR_COS; null for none. */
AG_SSX_END *ag_xff_end_nearest(AG_XSS_HEADER *xh, const AG_SSX_END *e);
/* The points of the cubic Bezier P[0..3] (3 doubles each) on the plane
 * through c normal to n, into out (3 doubles each, at most 3): their
 * number. */
int ag_bez_plane_pts(const double P[4][3], const double *c, const double *n, double *out);
/* Places end record e in the header's chains: a matching ordinary end
 * takes e's id and becomes a boundary end (e freed); beside a boundary
 * end e is linked in; else e goes between the two consecutive ends whose
 * Bezier passes nearest through e's plane (re-expressed in that pair's
 * patches; on a piece along a closed surface's seam read along the
 * chain, its code and directions turned, when its direction runs against
 * the chain's there and it is no tangent point); else
 * the nearest ordinary end takes e's data (e freed).
 * @return 1 placed (e belongs to the chains or is freed); 0 no place (e
 *         is still the caller's), also after a status. */
int ag_xff_place_end(AG_XSS_HEADER *xh, AG_SSX_WORK *work, AG_SSX_END *e, double tol,
                     int *status);
/* Inclusion of (u, v) in the face by ag_face_pt_class at the distance
 * tolerance: 1 inside (class 2 or more), -1 on the boundary (-1..1), 0
 * outside. */
int ag_xff_pt_in_face(AG_FACE *face, const double *uv);
/* The side of srf's domain a boundary node leaves or enters by: with
 * |du| > 0.5, 1 when u is nearer umax, else 3; otherwise 2 when v is
 * nearer vmax, else 0. */
int ag_xff_side_code(const AG_SURFACE *srf, const double *uv, const double *duv);
/* From *cursor (the chain's first end when null): *s the first end of
 * code -3, or -2 flagged and inside both faces; *e the next end after it
 * of code 3, or 2 flagged and inside both.  1 found (*cursor past *e,
 * null when *e is the chain's last); 0 none. */
int ag_xff_next_inside(AG_FACE *fA, AG_FACE *fB, AG_XSS_PSEG *chain, AG_SSX_END **cursor,
                       AG_SSX_END **s, AG_SSX_END **e);
/* 1 when the chain lies inside both faces: a chain of two ends by the
 * middle point fitted between them, a longer one by its end n/2 + 1. */
int ag_xff_chain_inside(AG_FACE *fA, AG_FACE *fB, AG_XSS_PSEG *chain, int *status);
/* Cuts every chain of the header down to its pieces inside both faces
 * (closed chains without boundary ends first turned to start at a
 * boundary end; a chain without boundary ends kept whole when inside).
 * @return 1; 0 only with *status set. */
int ag_xff_trim_chains(AG_FACE *fA, AG_FACE *fB, AG_XSS_HEADER *xh, int *status);
/* Unit normals of two surfaces touching at a point are parallel when the
 * absolute value of their dot product reaches this (the contact finder's
 * slack of 0.01 sqrt(machine epsilon)). */
#define AG_XFF_CONTACT_COS (1.0 - 0.01 * AG_SSX_SQRT_EPS)
/* 1 when segment node n lies where the pair's surfaces touch along a
 * line through it in its direction: the points on both surfaces within
 * max(tol, the distance tolerance), the normals parallel
 * (AG_XFF_CONTACT_COS) and one double branch direction (ag_ssx_sing_dirs)
 * along the node's tangent (AG_XFF_NEAR_COS).  0 otherwise, also after a
 * failed evaluation (*status 1). */
int ag_xff_node_on_contact(const AG_FFXD_NODE *pair, const AG_FFSEG *n, double tol, int *status);
/* The pair's segment nodes placed into the header's chains (those that
 * match an ordinary end first, then the others in ring order), the chains
 * trimmed to both faces and their ends moved onto the seam sides the
 * nodes lie on.
 * @return 0 done;
 * @return 1 no end record was made (never produced: closed chains
 *         without nodes stay);
 * @return 2 a segment node found no place in the chains (nodes that
 *         bound overlap pieces along a tedge running inside the other
 *         face need none: the finishing steps make those pieces; nor do
 *         nodes on a line where the surfaces touch,
 *         ag_xff_node_on_contact: it bounds nothing);
 * @return 3 the trim or a seam test failed.
 * Results 2 and 3 also go to the error hook (AG_XFF_ERR_MERGE, error =
 * the result) unless *status is already set. */
int ag_xff_merge_pieces(AG_FFXD_NODE *pair, AG_XSS_HEADER *xh, AG_SSX_WORK *work, double tol,
                        int *status);

/* ------------------------------------------------------------------------
 * Tedge pairs from the chains
 * ------------------------------------------------------------------------ */
/* A run is not fitted when its 3D fit tolerance exceeds this many times
 * the tolerance the segment fitter worked to (the intersection tolerance,
 * at least AG_XFF_FIT_MIN_TOL_FACTOR distance tolerances): a chord stands
 * in for the curve, or the fit failed. */
#define AG_XFF_FIT_CHORD_FACTOR 10.0
/* The fitters' second tolerance (1e-6 x 0.01). */
#define AG_XFF_TEDLS_TOL2 1e-8
/* The largest 3D fit tolerance a run fitted at intersection tolerance tol
 * may report. */
double ag_xff_chord_limit(double tol);
/* One new tedge pair per chain of the header: each run of consecutive
 * ends in one pair of leaves fitted (whole domains, else the leaves'
 * ranges), the runs of a chain concatenated; where the parameter points
 * jump across a closed surface's seam the chain is cut, both pieces
 * sharing the vertex id there.  A chain with a run that cannot be fitted,
 * or fitted only beyond ag_xff_chord_limit, gives nothing.
 * Face A's tedge owns the 3D curve, face B's is its twin (sides 1/-1 and
 * -1/1).  Periodic forms read as closed meanwhile.
 * @return the number of pairs made (the lists emptied first); *status
 *         -1 on a cancel, AG_SSX_NO_MEMORY. */
int ag_xff_tedls(AG_FACE *fA, AG_FACE *fB, AG_SSX_WORK *work, AG_XSS_HEADER *xh,
                 AG_TEDL **listA, AG_TEDL **listB, int *status);

/* ------------------------------------------------------------------------
 * Entry, set-up and method choice
 * ------------------------------------------------------------------------ */
/* Intersects h->fA with h->fB into h->nteAdp / h->nteBdp (entry k of one
 * paired with entry k of the other).  Nothing (lists and status untouched)
 * for a null header, the same face twice, or boxes farther apart than
 * max(2e-6, ftol).  *status 0 success; 1 the progress callback asked to
 * stop; -1 a face is not a face; else the failing step's (a builder's
 * status word, AG_XFF_ERR_MERGE, AG_XFF_ERR_TREE, AG_SSX_NO_MEMORY, ...).
 * When an evaluation failed during the call (ag_eval_last_fail) the error
 * hook is called with the evaluator's routine id and code, both lists are
 * emptied and *status is nonzero: the hook's value (1 when it stores
 * none) where the steps left 0 or 1, else the step's own.
 * The caller deletes the header with its lists. */
void ag_x_face_face(AG_XFF_HEADER *h, int *status);
/* The set-up of ag_x_face_face; cross set adds the crossing segments of
 * the boundaries lying in the other face. */
void ag_xff_setup(AG_XFF_HEADER *h, int cross, int *status);
/* Gives the segment nodes of every pair of holder that lie at one point
 * (within the distance tolerance) one vertex id, the smallest among them:
 * crossings found apart on tedges through one point (the two sides of a
 * seam, the curves through a cone's apex) are one vertex.  The tedge
 * crossing records of TA and TB (either may be null) that carry a renamed
 * id take the new one, so that later steps find the vertex by it. */
void ag_xff_unify_ids(AG_FFX_HOLDER *holder, AG_TEFX *TA, AG_TEFX *TB);
/* The intersection of the pair's two faces (pair->fA first) into the two
 * lists: coincident surfaces, a closed form, or the general method, then
 * orientation and finishing.  Vertex ids from ++*idc.  *status is the
 * failing step's; when an evaluation failed during the call and no step
 * set it, the error hook gets the evaluator's routine id and code
 * (ag_eval_last_fail), *status its value (1 when it stores none) and
 * both lists are emptied. */
void ag_xff_main(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status);
/* The general method: subdivision, the four steps, the merge and the
 * tedge pairs.  Both lists emptied first.  *status AG_XFF_ERR_MERGE,
 * AG_XFF_ERR_TREE or AG_XFF_ERR_FIT (error hook) besides the steps'. */
void ag_xff_general(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA,
                    AG_TEDL **listB, int *status);
/* 1 when a segment node of the pair lies on a collapsed side of face A's
 * or face B's surface. */
int ag_xff_pole_ends(const AG_FFXD_NODE *pair);
/* Exchanges the pair's faces and flips every segment node (flag 1). */
void ag_xff_swap_faces(AG_FFXD_NODE *pair);
/* The closed forms for the kind orders without a routine of their own:
 * the pair swapped, the opposite routine run into (listB, listA), every
 * curve pair reversed, the pair swapped back.  The first two always
 * handle the pair (1); the last four return the called routine's
 * handled value (0 when the status is set). */
int ag_f_pln_cyl(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status);
int ag_f_pln_cne(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status);
int ag_f_pln_sph(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status);
int ag_f_cyl_sph(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status);
int ag_f_cne_cyl(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status);
int ag_f_cne_sph(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status);

/* Which method the last ag_xff_main ran (for tests and benchmarks): 0
 * none yet, 1 coincident surfaces, 2 a closed form, 3 the general method. */
extern int ag_xff_last_method;

#endif
