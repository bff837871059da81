/* ag_ffx.h: face/face intersection between its set-up and the pair
 * routines: the segment node (AG_FFSEG, where an intersection curve meets
 * a face boundary), the face-pair node that groups a pair's segment
 * nodes, their builders and destroyers; the utilities the analytic pairs
 * share (classification, vertex ids, characteristic points, segment nodes
 * and their conversion into twin new edges); and the planar and analytic
 * face pairs themselves, which cut the closed-form section of the two
 * surfaces at the recorded crossings.  The new-edge records (AG_TEDL) and
 * the result header are in ag_xres.h.
 *
 * Every ring is closed and doubly linked; a destroyer takes the address of
 * the head and nulls it. */
#ifndef AG_AG_FFX_H
#define AG_AG_FFX_H

#include "ag/ag_xres.h"

struct AG_FACE;
struct AG_TEDGE;

/* One point where an intersection curve of a face pair starts or ends on
 * a face boundary. */
struct AG_FFSEG {
  AG_FFSEG *next;
  AG_FFSEG *prev;
  int id0;          /* vertex ids of the point (equal for one crossing) */
  int id1;
  double P[3];      /* the point */
  double T[3];      /* unit direction of the intersection curve there */
  int code;         /* < 0 a curve starts here, > 0 one ends; magnitude 2 on
                       an edge with a space curve, 3 on a collapsed side */
  int tan;          /* face/face tangency code (ff_tan0 / ff_tan1) */
  double uvA[2];    /* parameters on face A's surface */
  double uvB[2];    /* on face B's surface */
  double duvA[2];   /* parameter direction on A */
  double duvB[2];   /* on B */
  int revA;         /* the new edge of A / of B must be reversed */
  int revB;
  AG_TEDGE *teA;    /* existing edge of A / B holding the point, or null */
  AG_TEDGE *teB;
  double tA;        /* parameter of the point on teA / teB */
  double tB;
  int onA;          /* non-zero when the point lies on teA / teB */
  int onB;
};

/* The face-pair node: the segment nodes of one ordered pair of faces. */
struct AG_FFXD_NODE {
  AG_FFXD_NODE *next;
  AG_FFXD_NODE *prev;
  AG_FACE *fA;      /* first face, not owned */
  AG_FACE *fB;      /* second face, not owned */
  AG_FFSEG *segs;   /* owned ring of segment nodes, null when empty */
};

/* A new cleared new-edge record linked to itself (its end halves are
 * filled by the curve/face clipping); null when memory is exhausted. */
AG_TEDL *ag_bld_ffxd_ring(void);

/* A new segment node with the given fields; every vector argument may be
 * null (the field is then 0).  With a ring the node is inserted before the
 * ring's head (at its end); without, it forms a ring by itself.  Null when
 * memory is exhausted (the ring is then unchanged). */
AG_FFSEG *ag_bld_ffseg(AG_FFSEG *ring, int id0, int id1, const double P[3], const double T[3],
                       int code, int tan, const double uvA[2], const double uvB[2],
                       const double duvA[2], const double duvB[2], int revA, int revB,
                       AG_TEDGE *teA, AG_TEDGE *teB, double tA, double tB, int onA, int onB);

/* Frees every node of the ring at *ring and nulls the head; nothing for a
 * null address or an empty ring. */
void ag_db_ffseg_ring(AG_FFSEG **ring);

/* A new face-pair node for (fA, fB) owning the segment ring segs (may be
 * null), inserted before node at (at the end of its ring) or, when at is
 * null, a ring by itself.  Null when memory is exhausted. */
AG_FFXD_NODE *ag_bld_ffx_link(AG_FFXD_NODE *at, AG_FACE *fA, AG_FACE *fB, AG_FFSEG *segs);

/* Frees the node at *node with its segment ring, unlinking it from its
 * ring first, and nulls *node.
 * @return 1 when node or *node is null, else 0. */
int ag_db_ffxd_node(AG_FFXD_NODE **node);

/* The holder: a cell heading a ring of face-pair nodes kept in ascending
 * order of (first face, second face) by address; head null when empty. */
struct AG_FFX_HOLDER {
  AG_FFXD_NODE *head;
};
/* A new holder heading first (may be null); null when memory is
 * exhausted. */
AG_FFX_HOLDER *ag_bld_holder(AG_FFXD_NODE *first);
/* Frees every face-pair node of the holder's ring with its segments and
 * nulls the head; the cell itself stays.
 * @return 1 for a null holder, else 0. */
int ag_db_ffx_ring(AG_FFX_HOLDER *holder);
/* Frees the ring the holder heads (when not empty) and the cell, and
 * nulls *holder.
 * @return 1 when holder or *holder is null, else 0. */
int ag_db_holder(AG_FFX_HOLDER **holder);
/* The face-pair node of the ordered pair (fA, fB) in the holder's ring,
 * made and linked in order when missing (the head stays the smallest).
 * @return the node; null for a null holder or when memory is exhausted
 *         (the ring is then unchanged). */
AG_FFXD_NODE *ag_ffx_pair_node(AG_FACE *fA, AG_FACE *fB, AG_FFX_HOLDER *holder);
/* Files the segment node seg (a ring by itself) under the pair (fA, fB):
 * at the end of the pair's segment ring, or as that ring when it has none.
 * @return the pair node; null for a null seg or holder or when memory is
 *         exhausted (seg then stays the caller's). */
AG_FFXD_NODE *ag_ffx_add_seg(AG_FACE *fA, AG_FACE *fB, AG_FFSEG *seg, AG_FFX_HOLDER *holder);
/* Inserts the single node seg before the head of ring (at its end); a
 * null ring (or seg) leaves seg untouched. */
void ag_ffseg_ring_join(AG_FFSEG *seg, AG_FFSEG *ring);
/* Turns seg into the description of the same point with faces A and B
 * exchanged: ids exchanged, code negated, the A and B halves (uv, duv,
 * reverse, tedge, t, on-tedge) exchanged; with flag set the 3D direction
 * and both parameter directions are negated as well. */
void ag_ffseg_flip(AG_FFSEG *seg, int flag);
/* ag_srf_pole_sides within the distance tolerance: the flags of the
 * collapsed sides whose point at uv's other coordinate lies within
 * AG_XSS_TOL of the surface point at uv (a point a little beside a pole
 * is at it).  1 when any flag is set; 0 otherwise and for null. */
int ag_ffx_pole_sides_near(const AG_SURFACE *srf, const double uv[2], int flags[4]);

/* ------------------------------------------------------------------------
 * Utilities of the analytic face pairs: classification, vertex ids,
 * characteristic points, segment nodes, joining and conversion into
 * new-edge pairs.
 * ------------------------------------------------------------------------ */
/* Point evaluator of a piece of intersection curve: point and unit (or
 * at least non-zero) tangent at t; 0 on success.  Same shape as the
 * fitters' callbacks (AG_PCRV_EVAL_FN). */
typedef int (*AG_XFF_EVAL_FN)(double t, void *ctx, double *P, double *T);

/* Squared distance below which two end points are one vertex. */
#define AG_XFF_SAME_PT2 1e-12
/* |1 -+ nA . nB| below this: the normals are (anti-)parallel. */
#define AG_XFF_TAN_TOL 1e-7

/* A growing set of points with what the pair routines keep about each:
 * 3D point and tangent, vertex id, crossing code, (u, v) on both faces.
 * Start from a zeroed record; free with ag_xff_pts_free. */
struct AG_XFF_PTS {
  double *P;     /* 3 per point */
  double *T;     /* 3 per point */
  double *uvA;   /* 2 per point */
  double *uvB;
  int *id;
  int *code;
  int n;         /* points held */
  int cap;       /* room */
};
/* Room for at least n + 1 points: 1; 0 when memory is exhausted (the set
 * is unchanged). */
int ag_xff_pts_room(AG_XFF_PTS *s, int n);
/* Releases the arrays and empties the set. */
void ag_xff_pts_free(AG_XFF_PTS *s);

/* Unit normal of srf at (u, v), negated when neg is set and the
 * evaluation succeeded: the evaluator's result (0 or 1 sound, -1 none). */
int ag_srf_nrm_sense(double u, double v, AG_SURFACE *srf, int neg, double *N);

/* Classifies the piece of curve from t0 to t1 against the faces' surfaces
 * (normals not flipped by the faces): ff_tan0 / ff_tan1 are 1 where the
 * normals at the start / end are parallel, -1 anti-parallel, else 0; the
 * side codes follow the sign of [nA, nB, T] at the middle (<= 0: lhs -1,
 * rhs 1; else 1, -1).  t1 < t0 runs the piece backward.
 * @return 1 a transversal piece;
 * @return 0 the surfaces touch in the middle (*mid 1), or a point does not
 *         invert or evaluate (all outputs 0; *status set on a kernel error). */
int ag_xff_seg_class(double t0, double t1, AG_XFF_EVAL_FN eval, void *ctx, AG_FACE *fA,
                     AG_FACE *fB, int *ff_tan0, int *ff_tan1, int *lhs, int *rhs, int *mid,
                     int *status);
/* ag_xff_seg_class over the spline's own domain. */
int ag_xff_crv_class(AG_SPLINE *bs, AG_FACE *fA, AG_FACE *fB, int *ff_tan0, int *ff_tan1,
                     int *lhs, int *rhs, int *mid, int *status);

/* Index of the first of the first n points of pts (3 doubles each) within
 * squared distance AG_XFF_SAME_PT2 of point n, or n. */
int ag_xff_pt_find(const double *pts, int n);
/* 1 when point n differs from all earlier ones by that test. */
int ag_xff_pt_new(const double *pts, int n);
/* End vertex ids of the piece t0..t1: each end is added to the set when
 * it is new there, with a fresh id (++*idc); otherwise it takes the id of
 * the point it meets.
 * @return 1; 0 when the set cannot grow or the piece cannot be evaluated
 *         (*V_id0, *V_id1 0). */
int ag_xff_seg_vids(double t0, double t1, AG_XFF_EVAL_FN eval, void *ctx, AG_XFF_PTS *set,
                    int *idc, int *V_id0, int *V_id1);
/* The crossing points of the node's segment ring added to the set when
 * new, with direction (negated when the faces' normal-flip words differ),
 * code and (u, v) on both faces (ag_xff_add_xcs_pts: points only).
 * @return the number of points in the set; -1 when it cannot grow. */
int ag_xff_xcs_pts_dirs(const AG_FFXD_NODE *node, AG_XFF_PTS *set);
int ag_xff_add_xcs_pts(const AG_FFXD_NODE *node, AG_XFF_PTS *set);
/* Characteristic points: where the knot iso-curves of each surface meet
 * the other surface inside the other face's loops (the node's faces are
 * on srfA and srfB), added to the set when new in point and both (u, v).
 * @return the number added; -1 when the set cannot grow or on a kernel
 *         error (*status set then). */
int ag_xff_iso_pts(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_XFF_PTS *set,
                   const AG_FFXD_NODE *node, int *status);

/* One piece of intersection curve with its parameter curves, ready to
 * become a pair of new edges. */
struct AG_XFF_SEG {
  AG_XFF_SEG *next;
  AG_SPLINE *bs;    /* 3D spline, owned */
  AG_SPLINE *bsA;   /* parameter spline on face A, owned */
  AG_SPLINE *bsB;   /* on face B */
  int V_id0, V_id1;
  int ff_tan0, ff_tan1;
  int lhs, rhs;     /* face A's side codes; face B gets their negatives */
  int gcon;         /* continuity code of the new edges */
  double e_tol;     /* tolerance of the 3D curve */
  double tolA;      /* of the parameter curves on A and B */
  double tolB;
};
/* A new node pushed at the head of *list, taking the splines over; null
 * when memory is exhausted (the splines stay the caller's). */
AG_XFF_SEG *ag_xff_seg_new(AG_SPLINE *bs, AG_SPLINE *bsA, AG_SPLINE *bsB, int V_id0,
                           int V_id1, int ff_tan0, int ff_tan1, int lhs, int rhs, int gcon,
                           double e_tol, double tolA, double tolB, AG_XFF_SEG **list);
/* Frees a list of nodes with their splines and nulls the head. */
void ag_xff_segs_free(AG_XFF_SEG **list);
/* Merges each run of nodes that continue one another (shared vertex id,
 * no tangency at the join, same degree and rational flag, parameter
 * curves meeting within 1e-10) into its first node: the joined list. */
AG_XFF_SEG *ag_xff_segs_join(AG_XFF_SEG *list);
/* Turns every node into twin new edges (A's holding the 3D curve) and two
 * records pushed at the front of *ringA and *ringB; the list is consumed.
 * @return 1; 0 when memory is exhausted (the nodes not yet converted are
 *         freed, the records made stay in the rings). */
int ag_xff_segs_to_tedls(AG_XFF_SEG *list, AG_TEDL **ringA, AG_TEDL **ringB);

/* Keeps the first value of the ascending array and each value exceeding
 * the last kept one by more than 1e-7; *n becomes the number kept. */
void ag_xff_params_dedup(double *t, int *n);
/* Orders two crossings along the first one's direction (flag 0: against
 * it): *first is r2 when (P2 - P1) . T1 (negated for flag 0) <= 0. */
void ag_xff_order_pts(int flag, AG_FFSEG *r1, AG_FFSEG *r2, AG_FFSEG **first,
                      AG_FFSEG **second);
/* Key of a crossing point for sorting. */
typedef double (*AG_XFF_KEY_FN)(void *ctx, const double *P);
/* Sorts the n records by increasing key of their points; the context is
 * the caller's, so nested and concurrent sorts do not meet.
 * @return 1; 0 when the keys cannot be held (the array unchanged). */
int ag_xff_sort_by_key(AG_FFSEG **recs, AG_XFF_KEY_FN key, void *ctx, int n);

/* The view one parameter curve's fitter or evaluator has of a branch
 * piece on one face: pointers into the caller's storage for the piece's
 * start, middle and end parameters and the (u, v) point and direction at
 * each.  The first word is the caller's own; ag_pqd_fill leaves it. */
struct AG_PQD_CTX {
  int word;
  double *t0, *tm, *t1;   /* branch parameters */
  double *uv0, *d0;       /* (u, v) and direction at the start */
  double *uvm, *dm;       /* at the middle */
  double *uv1, *d1;       /* at the end */
};
/* Stores the nine pointers, in order, into rec after its first word. */
void ag_pqd_fill(double *t0, double *tm, double *t1, double *uv0, double *d0, double *uvm,
                 double *dm, double *uv1, double *d1, AG_PQD_CTX *rec);

/* ------------------------------------------------------------------------
 * Small geometric services of the face pairs
 * ------------------------------------------------------------------------ */
/* The unit (u, v) direction of a curve with 3D tangent p on a surface with
 * first partials a and b (negated when flip is set), by the Gram system;
 * near-zero components (below 10 eps) become 0, and a direction shorter
 * than 10 eps leaves out unchanged.  Where the partials are dependent the
 * axis direction of the longer partial signed by p.  *status 0. */
void ag_uv_tan_from_form(int flip, const double *p, const double *a, const double *b,
                         double *out, int *status);
/* out = unit(a x b): 0.  Degenerate cross product: out = 0 and 2 when a
 * and b are not parallel (or one has no direction), 1 when they are
 * parallel with b . a > 0, -1 when opposite. */
int ag_v_unit_normal(const double *a, const double *b, double *out);
/* For id = 1, 2, ... in turn: every segment node of every face pair of the
 * holder with id0 equal to id takes the average of all such nodes'
 * points; the loop stops at the first id no node carries. */
void ag_ffseg_avg_ends(struct AG_FFX_HOLDER *holder);
/* The conic from P0 to P2 tangent to P0Q and P2Q through S (dim 2 or 3),
 * typed ellipse, parabola (w exactly 1 within 10 eps) or hyperbola, over
 * [0, shoulder length]; null when P0, Q, P2 span no plane or memory is
 * exhausted. */
AG_SPLINE *ag_conic_shoulder(const double *P0, const double *Q, const double *P2,
                             const double *S, int dim);

/* ------------------------------------------------------------------------
 * Two planar faces
 * ------------------------------------------------------------------------ */
/* The line where two planes meet: 0 with a point and unit direction
 * unit(nB x nA); -1 when they are parallel (point = OA). */
int ag_pln_pln_int_line(const double *OA, const double *NA, const double *OB,
                        const double *NB, double *P, double *d);
/* 1 when the crossing lies on the line (P, d) within tol (relative beyond
 * unit distance) and runs along it within the cosine tolerance; *s its
 * parameter on the line. */
int ag_f_pln_pln_on_line(const AG_FFSEG *r, const double *P, const double *d, double tol,
                         double ctol, double *s);
/* The leaving crossing on the line nearest beyond the entering one (by
 * more than 1e-6), *s its parameter; null when none. */
AG_FFSEG *ag_f_pln_pln_mate(const AG_FFSEG *enter, const double *P, const double *d,
                            double tol, double ctol, const AG_FFXD_NODE *node, double *s);
/* The twin edges of the straight segment from enter to leave, appended to
 * the rings with the given side codes.
 * @return 1 built; 0 the segment is shorter than 1e-6; -1 a curve or
 *         record cannot be made (nothing is left behind). */
int ag_f_pln_pln_edge(const AG_FFSEG *enter, const AG_FFSEG *leave, int gcon, int lhsA,
                      int rhsA, int lhsB, int rhsB, const AG_FFXD_NODE *node, AG_TEDL **ringA,
                      AG_TEDL **ringB);
/* Every segment of the line from an entering crossing on it to its mate.
 * @return the number of segments built; -1 when one cannot be made. */
int ag_f_pln_pln_segs(const AG_FFXD_NODE *node, const double *P, const double *d, double tol,
                      double ctol, int gcon, int lhsA, int rhsA, int lhsB, int rhsB,
                      AG_TEDL **ringA, AG_TEDL **ringB);
/* Two planar faces (types 1 and 21): the segments of their common line
 * between the node's crossings, side codes 1/-1 on A and -1/1 on B.
 * @return the number of segments; 0 also for a node without crossings or
 *         a surface that is not planar; -1 when something cannot be made. */
int ag_f_pln_pln(const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA, AG_TEDL **ringB);
/* The exact parameter curve on a planar quadrilateral patch of the 3D
 * segment P0..P1 over [t0, t1] between (u, v) uv0 and uv1: a rational
 * quadratic whose middle maps to the segment's middle, or a straight line
 * when the patch's relation is linear.  Null when neither explicit form
 * holds over the segment, the middle does not invert or memory is
 * exhausted. */
AG_CURVE *ag_f_pln_pln_line(AG_SURFACE *srf, const double *P0, const double *P1, double t0,
                            double t1, const double *uv0, const double *uv1);

/* ------------------------------------------------------------------------
 * Analytic face pairs.  Each entry empties both rings first, numbers new
 * vertices from *idc and ends at once on a set *status.  Geometric
 * failures (no curve, a point that does not invert, a parameter curve that
 * cannot be made) give fewer pieces; memory or kernel errors set *status.
 * ------------------------------------------------------------------------ */
/* The largest of 1e-6 and the edge and parameter-curve tolerances of the
 * crossing's two existing edges. */
double ag_f_seg_tol(const AG_FFSEG *r);
/* 1 when the crossing lies on the circle frame (K; X, Y in its plane, Z
 * its normal) within the tolerances, *ang its angle in [0, 2 pi). */
int ag_f_pt_on_arcseg(const AG_FFSEG *r, const double *K, const double *X, const double *Y,
                      const double *Z, double dtol, double atol, double *ang);
/* The ending crossing on the circle nearest counter-clockwise about Z
 * after start (the start's own vertex id counts as 2 pi), *ang its angle;
 * null (*ang 0) when none. */
AG_FFSEG *ag_f_find_arcseg(const AG_FFSEG *start, const double *K, const double *X,
                           const double *Y, const double *Z, double dtol, double atol,
                           const AG_FFXD_NODE *node, double *ang);
/* Drops from every face-pair node of the ring the crossings lying on an
 * existing edge (either on-edge word set) unless their code is 3 or -3,
 * and the nodes left empty; *ring null when none remains. */
void ag_xff_prune_segs(AG_FFXD_NODE **ring);
/* Sphere (face A) against sphere, plane or cylinder (face B).
 * @return 1 handled; ag_f_sph_cyl 0 when the general method must run
 *         (a general quartic, or face roles that do not hold);
 *         ag_f_sph_pln 0 when a crossing lies on a pole of the sphere and
 *         the circle is no meridian, or a piece ending at a pole cannot be
 *         placed (both rings then empty). */
int ag_f_sph_sph(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
int ag_f_sph_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
int ag_f_sph_cyl(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
/* Circle parameters of a section piece's end within this fraction of the
 * period of a seam lie on it. */
#define AG_FFX_SEAM_FRAC 1e-9
/* Cylinder or cone (face A) against a plane (face B): exact conic pieces
 * or straight lines between the crossings.  A conic piece runs from its
 * beginning crossing the way that crossing's direction goes; one that
 * goes over the seam of a closed cylinder or cone becomes two pieces
 * meeting at the seam, with a new vertex id from *idc there.  Always
 * handled: 1. */
int ag_f_cyl_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
int ag_f_cne_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
/* Two cylinders: 1 handled (lines or nothing); 0 a general quartic. */
int ag_f_cyl_cyl(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);

/* A sphere (face A) whose centre lies on a cone's axis (face B, within
 * 1e-6): the two meet in circles about the axis (none, one circle of
 * tangency for an inscribed sphere, or two).  Each circle is cut at the
 * crossings lying on it and the arcs whose middle lies in both faces
 * become twin edges; a circle without crossings inside both faces
 * becomes one closed piece with a new vertex id from *idc.  Where the
 * seam of a face whose iso-line the circle is cuts it, the circle is cut
 * too (a new vertex id), so that straight parameter lines stay inside the
 * domains.  The work lives in a per-call context.
 * @return 1 handled (also when the circles miss the faces); 0 the centre
 *         is off the axis, the sphere does not reach the cone, or face
 *         roles that do not hold (the general method must run). */
int ag_f_sph_cne(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
/* A torus (face A) and a plane across its axis (face B, the normal along
 * the axis within a sine of 1e-12): the plane at height h cuts the tube in
 * the circles about the axis of radii R +- sqrt(r^2 - h^2), iso-lines of
 * the torus, cut at the crossings and at the torus's seam like the sphere
 * and cone circles; the parameter curves are straight on the torus and
 * exact on a plane of type 1 (fitted on a quadrilateral).
 * @return 1 handled; 0 another pair, the plane tilted, or touching the
 *         tube (|h| within the distance tolerance of r): the general
 *         method runs. */
int ag_f_tor_pln(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
/* Two cones (face A the first) in special position: common apex or each
 * apex on the other cone (straight pieces along the common rulings
 * between crossings), or coaxial (circular pieces, the last closing the
 * circle at 2 pi, cut also at the faces' seams with new ids from *idc).
 * Vertex ids come from the crossings; the work lives in a per-call
 * context.
 * @return 1 handled; 0 general position (the general method must run) or
 *         face roles that do not hold. */
int ag_f_cne_cne(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);
/* A cylinder (face A) and a cone in the special position where they share
 * a ruling: straight pieces between consecutive crossings along it.
 * @return 1 handled; 0 not special, a crossing at the cone's apex, or
 *         face roles that do not hold. */
int ag_f_cyl_cne(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                 AG_TEDL **ringB, int *status);

#endif
