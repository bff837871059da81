/* ag_xss.h: surface/surface intersection in closed form and its working
 * records: the engine's point records and work record with their releases,
 * the pair class, the relation classifiers of analytic surface pairs, the
 * coincidence test, the sphere/plane, sphere/sphere, sphere/cylinder and
 * cylinder/cylinder solvers, the cylinder/plane and cone/plane sections
 * and the cone pairs by angle, the plane/plane segments and the segment and
 * vertex services of the three-curve driver.  The result headers
 * themselves are in ag_xres.h. */
#ifndef AG_AG_XSS_H
#define AG_AG_XSS_H

#include "ag/ag_srf_type.h"
#include "ag/ag_xfit.h"
#include "ag/ag_xres.h"
#include "ag/ag_drv.h"

struct AG_SBX_NODE;   /* a surface subdivision tree (engine, ag_ssx.h) */
struct AG_SSX_XCACHE; /* boundary-event cache of the engine's first step */
struct AG_SSX_END;    /* end of a curve piece in a patch pair (ag_ssx.h) */
struct AG_SSX_PNODE;  /* boundary point of a patch pair (ag_ssx.h) */

/* Tolerances of the closed-form solvers: the distance tolerance they pass
 * to the classifiers and the inversions, and the floor of the widened
 * tolerance t = max(AG_XSS_TIGHT / (k S), AG_XSS_TOL). */
#define AG_XSS_TOL 1e-6
#define AG_XSS_TIGHT 1e-12
/* Sine and cosine of half a degree. */
#define AG_SIN_HALF_DEG 0.008726535498373935
#define AG_COS_HALF_DEG 0.9999619230641713

/* ------------------------------------------------------------------------
 * Engine point records, pair class and work record
 * ------------------------------------------------------------------------ */
/* A point of the engine, kept in rings per patch pair. */
struct AG_SSX_PT {
  AG_SSX_PT *next;
  AG_SSX_PT *prev;
  int tag;          /* the caller's; 0 in an empty record */
  int index;        /* -1 in an empty record */
  double P[3];      /* on surface A */
  double Q[3];      /* the matching point on B */
  double D1[3];     /* unit normal of A at P */
  double D2[3];     /* unit normal of B at Q */
  double uvA[2];    /* (u, v) of P on A */
  double uvB[2];    /* of Q on B */
  double uvA0[2];   /* where the engine started on A */
  double uvB0[2];   /* and on B */
  AG_MMBOX *boxA;   /* 2D parameter boxes, null until made */
  AG_MMBOX *boxB;
  int same_dir;     /* 1 when D1 . D2 > 0 */
  double offset;    /* (Q - P) . D1; -1.0 in an empty record */
};

/* Which point classification the engine's second step uses: mode 0 the
 * analytic pairwise method, -1 the general one (1: pts holds a ring). */
struct AG_SSX_PCLASS {
  int mode;
  AG_SSX_PT *pts;
};

/* A plain ring node: the further rings of a pair record are released
 * node by node without looking inside. */
struct AG_XSS_RNODE {
  AG_XSS_RNODE *next;
  AG_XSS_RNODE *prev;
};

struct AG_SSX_WORK;
struct AG_SBX_PATCH;

/* One pair of overlapping patches with what was found in it. */
struct AG_SBX_PAIR {
  AG_SBX_PAIR *next;
  AG_SBX_PAIR *prev;
  AG_SBX_PATCH *owner;
  AG_SNODE *corner;        /* B's patch corner node */
  AG_SSX_END *ends;        /* end records located in this pair */
  AG_SSX_PT *contacts;     /* contact points, each with its two boxes */
  AG_XSS_RNODE *ring3;     /* released with the record */
  AG_SSX_PNODE *bpts;      /* boundary points */
  AG_XSS_RNODE *ring5;     /* released with the record */
};

/* One patch of A paired with patches of B. */
struct AG_SBX_PATCH {
  AG_SBX_PATCH *next;
  AG_SBX_PATCH *prev;
  AG_SSX_WORK *owner;
  AG_SNODE *corner;        /* A's patch corner node */
  AG_SBX_PAIR *pairs;
};

/* The work record of one surface/surface run. */
struct AG_SSX_WORK {
  AG_SURFACE *srfA;        /* not owned */
  AG_SURFACE *srfB;
  double tol;              /* working intersection tolerance */
  double ftol;             /* fitting tolerance */
  AG_SBX_PATCH *patches;   /* sorted ring of A's patches */
  AG_SBX_NODE *treeA;      /* subdivision trees (engine) */
  AG_SBX_NODE *treeB;
  AG_SSX_XCACHE *xcache;   /* freed by the driver after the first step */
  AG_SSX_PCLASS *pclass;   /* made once by ag_ssx_pair_class */
  AG_SSX_END *ends;        /* end records not yet on a chain */
};

/* A new empty record (tag 0, index -1, vectors zero, no boxes, flag 0,
 * offset -1.0) before `before` (at its ring's end) or a ring of one; null
 * when it cannot be allocated. */
AG_SSX_PT *ag_bld_ssx_pt(AG_SSX_PT *before);
/* Appends an empty record to the ring *head (made when null): the record,
 * or null when it cannot be allocated (the ring unchanged). */
AG_SSX_PT *ag_ssx_pt_append(AG_SSX_PT **head);
/* The same for the ring of a pair-class record (mode untouched); null
 * also for a null record. */
AG_SSX_PT *ag_ssx_pt_add_to(AG_SSX_PCLASS *rec);
/* A filled record (boxes null; same_dir and offset computed); any null
 * vector reads as zeros.  Null when it cannot be allocated. */
AG_SSX_PT *ag_bld_ssx_pt_data(AG_SSX_PT *before, int tag, int index, const double *P,
                              const double *Q, const double *D1, const double *D2,
                              const double *uvA, const double *uvB, const double *uvA0,
                              const double *uvB0);
/* Gives a record without boxes a zero-size 2D box at uvA and one at uvB:
 * 1; 0 when a box cannot be allocated (the record keeps what it had). */
int ag_ssx_patch_box(AG_SSX_PT *pt);
/* Copies everything but the tag and the links from `from` to `to`, the
 * box corners included (both records get boxes first): 1; 0 when a box
 * cannot be allocated or an argument is null. */
int ag_ssx_pt_copy(const AG_SSX_PT *from, AG_SSX_PT *to);
/* Frees a ring of records with their boxes and nulls the head. */
void ag_db_sbx_ring(AG_SSX_PT **first);
/* Frees a plain ring node by node and nulls the head. */
void ag_xss_free_ring(AG_XSS_RNODE **first);

/* The pair class of the work record's surfaces, made on the first call
 * (mode 0 for the analytic pairs the engine classifies pairwise, else -1)
 * and kept: the record; null for a null work record or when it cannot be
 * allocated. */
AG_SSX_PCLASS *ag_ssx_pair_class(AG_SSX_WORK *work);
/* Frees the pair-class record with its ring and nulls the pointer. */
void ag_db_xss_pclass(AG_SSX_PCLASS **rec);
/* Frees a ring of pair records, each with its five rings. */
void ag_db_xss_pairs(AG_SBX_PAIR **first);
/* Frees a ring of patch records with their pairs. */
void ag_db_xss_groups(AG_SBX_PATCH **first);
/* Frees what the work record holds: the patch records with their pairs,
 * both subdivision trees, the first step's boundary-event cache, the loose
 * ends and the pair-class record.  The record itself is the caller's.
 * Nothing for null. */
void ag_db_xss_segs(AG_SSX_WORK *work);
/* Frees the boundary-event cache of the first step (every entry of every
 * level popped, then the root) and nulls *cache; nothing for null. */
void ag_xss_free_stack(AG_SSX_XCACHE **cache);

/* ------------------------------------------------------------------------
 * Relation classifiers of analytic pairs.  Records come from
 * ag_srf_type_data; tol is a distance tolerance (the solvers pass
 * AG_XSS_TOL).  Outputs are written only for the codes that name them.
 * ------------------------------------------------------------------------ */
/* Planes: -1 degenerate (a zero cross product or a singular system), 0 no
 * meeting, 1 a line through point along unit dir, 2 coincident (*dist the
 * largest corner distance).  *status 0, or 1 when a record is missing. */
int ag_pln_pln_rel(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol, double *point,
                   double *dir, double *dist, int *status);
/* Cylinders: 0 none, 1 general curve, 2 a touching point (pt), 3 or 4 one
 * tangent line (line 1; 3 when the normals agree along it), 5 two lines
 * running opposite ways, 6 coincident (*dist). */
int ag_cyl_cyl_rel(AG_SURFACE *srfA, AG_SURFACE *srfB, const AG_CYL_DATA *a,
                   const AG_CYL_DATA *b, double tol, double *s1, double *e1, double *d1,
                   double *s2, double *e2, double *d2, double *pt, double *dist);
/* Spheres: 0 none (concentric or nested), 1 apart, 2 internal touching,
 * 3 external touching (the point in centre), 4 coincident (*dist), 5 a
 * circle (centre, unit axis, radius, its kinds on A and B). */
int ag_sph_sph_rel(AG_SURFACE *srfA, AG_SURFACE *srfB, const AG_SPH_DATA *a,
                   const AG_SPH_DATA *b, double tol, double *dist, double *centre,
                   double *axis, double *radius, int *kindA, int *kindB);
/* Sphere and plane: 0 none, 1 to 3 a circle of that kind (radius), 4 a
 * touching point; centre always gets the foot of the sphere's centre. */
int ag_sph_pln_rel(AG_SURFACE *pln, AG_SURFACE *sph, const AG_PLN_DATA *p,
                   const AG_SPH_DATA *s, double tol, double *centre, double *radius);
/* The kind of a circle on a sphere: 1 general, 2 a parallel (within the
 * angular tolerance, whose sine is s_ang, and within tol of the circle of
 * that radius), 3 a meridian (both poles within tol of its plane). */
int ag_sph_circ_kind(AG_SURFACE *sph, const AG_SPH_DATA *s, const double *centre,
                     const double *axis, double radius, double tol, double s_ang);
/* Sphere and cylinder: 0 none, 1 general, 2 touching point (pt), 3 or 4
 * the sphere inscribed (one circle at c1; 3 when the senses agree), 5 the
 * first parallel only (c1), 6 the second only (c2), 7 both. */
int ag_sph_cyl_rel(AG_SURFACE *cyl, AG_SURFACE *sph, const AG_CYL_DATA *c,
                   const AG_SPH_DATA *s, double tol, double *c1, double *c2, double *pt);
/* Cylinder and plane: -1 degenerate, 0 none, 1 ellipse, 2 circle (centre),
 * 3 or 4 one tangent line (line 1), 5 two lines. */
int ag_cyl_pln_rel(AG_SURFACE *pln, AG_SURFACE *cyl, const AG_PLN_DATA *p,
                   const AG_CYL_DATA *c, double tol, double *s1, double *e1, double *d1,
                   double *s2, double *e2, double *d2, double *centre);
/* Cone and plane: -1 degenerate, 0 none, 1 ellipse, 2 circle, 3 parabola,
 * 4 hyperbola, 5 or 6 one line, 7 two lines, 8 the apex only, 9 one
 * touching point; pt the point of the code (centre, apex, touch). */
int ag_cne_pln_rel(AG_SURFACE *pln, AG_SURFACE *cne, const AG_PLN_DATA *p,
                   const AG_CNE_DATA *c, double tol, double *s1, double *e1, double *d1,
                   double *s2, double *e2, double *d2, double *pt);
/* An end circle of a cone against a plane, d the centre's signed height:
 * parallel 1 (d > tol), 0 (|d| <= tol), 2 (d < -tol); missing 3 / -1 / 7;
 * touching 4 / -1 / 6 (the point in both slots); crossing 5 (pts holds
 * two points, 6 doubles). */
int ag_cne_circ_pln_rel(const double *centre, const double *axis, double radius,
                        const double *P, const double *N, double tol, double s_ang,
                        double *pts);
/* A circle against a plane: 0 none, 1 touching (pts[0..2]), 2 crossing
 * (pts holds two points); stol the sagitta tolerance. */
int ag_circ_pln_pts(const double *centre, const double *axis, double r, const double *P,
                    const double *N, double stol, double tol, double *pts);

/* ------------------------------------------------------------------------
 * Coincidence
 * ------------------------------------------------------------------------ */
/* 1 when the two analytic surfaces are the same within tol (*dist the
 * distance measured, when the test gives one), 0 when not or for kinds
 * compared nowhere (surfaces of revolution, mixed pairs); -1 for a
 * surface that is not analytic (a type outside 1 to 6 and 21).  *status set when a record cannot be had (answer 0). */
int ag_xss_spec_same(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol, double *dist,
                     int *status);
int ag_cne_cne_same(const AG_CNE_DATA *a, const AG_CNE_DATA *b, double tol, double *dist);
int ag_tor_tor_same(const AG_TOR_DATA *a, const AG_TOR_DATA *b, double tol, double *dist);

/* ------------------------------------------------------------------------
 * Closed-form solvers.  Each appends to the header's lists and returns 1
 * when the pair is handled (also with an empty answer), 0 when it is not
 * or a kernel error set *status.  With swap 1 the first surface of the
 * solver's name is srfB.
 * ------------------------------------------------------------------------ */
int ag_x_sph_pln(AG_XSS_3D_HEADER *xh, int swap, int *status);
int ag_x_sph_sph(AG_XSS_3D_HEADER *xh, int *status);
int ag_x_sph_cyl(AG_XSS_3D_HEADER *xh, int swap, int *status);
/* Also 0 after appending the touching point of two skew cylinders: the
 * general engine must still run (and must not add that point again). */
int ag_x_cyl_cyl(AG_XSS_3D_HEADER *xh, int *status);

/* Crossings of the circle with the planes of the surface's knot iso-lines
 * that lie on the surface, appended to the 4D list (point, angle 0)
 * unless one lies within 1e-6 already: 0; *status from the inversion. */
int ag_sph_bnd_pts(AG_SURFACE *srf, const double *centre, const double *axis, double r,
                   double stol, AG_CP_LIST *list, int *status);
/* The plane of the iso-line at knot value t running across direction
 * dir (0: the iso-line u = t, 1: v = t): 1 with point and unit normal; 0
 * when it cannot be formed. */
int ag_iso_pln(AG_SURFACE *srf, int dir, double t, double *point, double *normal);
/* The circle from start over `total` radians about axis, split at the
 * list's crossings (their angles written): a new curve of circle pieces,
 * null on failure. */
AG_CURVE *ag_sph_circ_arcs(const double *centre, const double *axis, double r,
                           const double *start, double total, AG_CP_LIST *list);
/* Appends the spans of the circle spline lying on both surfaces to x_crvs
 * as connected runs and the isolated junctions on both to x_pts: 1; 0
 * with *status set on a kernel error. */
int ag_sph_keep_arcs(AG_XSS_3D_HEADER *xh, AG_SPLINE *circ, int *status);
/* Radial projection onto the sphere / the cylinder's side: 1, or 0 when P
 * lies within 1e-6 of the centre / the axis. */
int ag_pt_to_sph(const double *P, const AG_SPH_DATA *s, double *out);
int ag_pt_to_cyl(const double *P, const AG_CYL_DATA *c, double *out);

/* ------------------------------------------------------------------------
 * Planar patches
 * ------------------------------------------------------------------------ */
/* The four corner control points of a surface's net (P00, P10, P11, P01)
 * in Euclidean form. */
void ag_srf_net_corners(const AG_SURFACE *srf, double P[4][3]);

/* One straight segment of two planar patches, from S to E. */
struct AG_PLN_SEG {
  double S[3];
  double E[3];
};
#define AG_PLN_SEGS_MAX 8

/* The segments where the bilinear patches of the two surfaces' corner
 * nets meet (seg holds AG_PLN_SEGS_MAX): crossing patches give at most
 * one, running along nA x nB with B's normal turned to agree with A's;
 * coplanar patches the pieces of each one's sides inside the other,
 * without point pieces (one is kept when nothing else is) and repeats,
 * each followed by the piece starting where it ends.  The count, also in
 * *count; two (a shared side and its opposite copy) is reported as one. */
int ag_pln_pln_segs(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_PLN_SEG *seg, int *count);
/* Two planar patches: no segment adds nothing, a point segment its
 * middle to x_pts, one segment a line curve to x_crvs, more one curve of
 * line pieces in order (closed when it closes) to x_crvs_ov.  1; 0 for a
 * null header; *status 1 when something cannot be made or stored. */
int ag_x_pln_pln(AG_XSS_3D_HEADER *xh, int *status);

/* ------------------------------------------------------------------------
 * Parameter curves of curves lying on a surface, span by span
 * ------------------------------------------------------------------------ */
/* 1 when the one-span curve bez lies on one patch of srf: its points at
 * the start (unless it lies on a pole), a quarter, a half, three quarters
 * and the end of its range are located on srf (the closed-form inversion
 * within tol, else the patch search) and one of their spans, widened by
 * 1e-10, holds them all; srf's cursor is left at that span.  0 otherwise
 * (*status set by the inversions). */
int ag_bez_span_patch(AG_SURFACE *srf, AG_SPLINE *bez, double tol, int *status);
/* The parameter spline of the one-span 3D spline on the surface or face
 * within tol, *flag 1; null and *flag -1 when the pull gives none, its
 * fitter failed, or it meets tol at no depth up to 16 (a fit stopped at
 * its depth limit is refitted deeper, never taken). */
AG_SPLINE *ag_pln_post_pcrv(AG_OB *srf, AG_SPLINE *bez, double tol, int *flag);
/* The parameter curve on srf of the whole 3D curve lying on it: fitted in
 * the curve's own parameter, its image at every t within tol of the
 * curve's point at t, cut at srf's seams into separate splines.  Where
 * that fit cannot be had (the curve through or next to a pole), one
 * spline when its pieces join: every span of the curve is placed on one
 * patch (ag_bez_span_patch) and pulled on that patch; a span crossing
 * patch boundaries is cut where it crosses each (up to 8 cuts a span) and
 * its parts pulled on their patches (the image follows the curve's points
 * within tol, not its parameter).  Also in *out when given.  Null when a
 * part lies on no single patch or cannot be pulled (*status 0), or on a
 * kernel error or a failed allocation (*status set). */
AG_CURVE *ag_f_pln_post(double tol, AG_SURFACE *srf, AG_CURVE **out, AG_CURVE *crv,
                        int *status);

/* ------------------------------------------------------------------------
 * Overlap of coincident surfaces
 * ------------------------------------------------------------------------ */
/* 1 when the two splines are the same curve within tol running the same
 * way, -1 reversed, 0 not (or *status set by the projection or the
 * curve/curve intersection).  The second also reports the largest
 * deviation seen in *dev. */
int ag_bs_coincide(AG_SPLINE *A, AG_SPLINE *B, double tol, int *status);
int ag_bs_coincide2(AG_SPLINE *A, AG_SPLINE *B, double tol, double *dev, int *status);

/* A pair of coincident boundary pieces of A and B (code 1 the same way,
 * -1 reversed); the pieces belong to the boundary curves. */
struct AG_XSS_OVSEG {
  AG_XSS_OVSEG *next;
  AG_XSS_OVSEG *prev;
  int sideA;
  AG_SPLINE *a;   /* piece of A's 3D side curve */
  AG_SPLINE *a2;  /* its 2D partner */
  int sideB;
  AG_SPLINE *b;
  AG_SPLINE *b2;
  int code;
};

/* The four side curves of the parameter rectangle (3D iso-curves and 2D
 * lines over the same intervals), counter-clockwise, or clockwise with
 * reversed; a collapsed side (or one that cannot be made) stays null. */
void ag_srf_bnd_crvs(AG_SURFACE *srf, int reversed, AG_CURVE **c3, AG_CURVE **c2);
/* Orientation of B against A: 1 agreeing, -1 opposed (analytic pairs),
 * 0 opposed normals of general surfaces or no answer; *status from the
 * record lookups. */
int ag_srf_pair_sense(AG_SURFACE *A, AG_SURFACE *B, int *status);
/* Builds both side-curve sets (B's clockwise when the sense is 0, then
 * *reversed 1), breaks them at each other's corners and crossings and
 * pairs their coincident pieces: the ring of pairs, null when none or on
 * a status (*status from the projections, intersections and tests).  The
 * sets are the caller's to free (ag_xss_bnd_free), also on a status. */
AG_XSS_OVSEG *ag_xss_merge_ovlp(AG_SURFACE *A, AG_SURFACE *B, AG_CURVE **a3, AG_CURVE **b3,
                                AG_CURVE **a2, AG_CURVE **b2, double tol, int *reversed,
                                int *status);
/* Frees both sets of side curves and nulls them. */
void ag_xss_bnd_free(AG_CURVE **a3, AG_CURVE **a2, AG_CURVE **b3, AG_CURVE **b2);
/* The first pair whose A piece (mode 0) or B piece (mode 1) is piece with
 * the given code; null when none. */
AG_XSS_OVSEG *ag_xss_seg_find(AG_XSS_OVSEG *ring, const AG_SPLINE *piece, int mode, int code);
/* Frees the ring and nulls it. */
void ag_xss_seg_list_free(AG_XSS_OVSEG **ring);
/* 1 when P lies within tol of an end of a piece of one of the curves,
 * that end in Q and the 2D partner's end in Q2 (either may be null). */
int ag_xss_crv_end_near(const double *P, double tol, AG_CURVE **c3, AG_CURVE **c2, double *Q,
                        double *Q2);
/* 1 when P lies within tol of the start of a curve of the list or of the
 * end of any of its pieces; 0 for an empty or null list. */
int ag_xss_pt_at_crv_end(const double *P, double tol, AG_CRVS_LIST *list);
/* 1 when the spline's middle point (at the mean of its domain's ends)
 * lies on srf within tol and closer than tol; *status set by the test. */
int ag_bs_mid_on_srf(AG_SPLINE *piece, AG_SURFACE *srf, double tol, int *status);
/* The overlap of two coincident surfaces: boundary pieces of each lying
 * on the other go to x_crvs_ov as copies, ends where the surfaces only
 * touch to x_pts.  1; 0 with *status set when a step failed (what was
 * added stays; the temporary curves are freed on every path). */
int ag_xss_spec_finish(AG_XSS_3D_HEADER *xh, double tol, int *status);

/* ------------------------------------------------------------------------
 * Three-curve driver
 * ------------------------------------------------------------------------ */
/* The boundary pass: the side curves of both surfaces are broken where
 * they meet and paired (ag_xss_merge_ovlp, with the header's eps).  A
 * piece of A's side i paired with a piece of B's side j becomes a segment
 * (sides i and j; B's 2D piece turned to run with A's and given its
 * domain) when its parameter curve lies on B within ftol with parallel
 * normals at 5 samples.  With mode 0 an unpaired piece of either
 * surface's sides whose middle lies on the other within eps and which
 * passes the same test becomes a segment with side -1 on the other,
 * projected into its parameters within ftol (ag_f_pln_post).  Ends of
 * A's pieces touching ends of B's that are neither a vertex nor a
 * reference point yet become reference points.  The merge's reversal
 * flag is the segments' tangency argument and the points' ptype.  The
 * number of csegs added; *status set on a kernel error or a failed
 * allocation (what was linked stays). */
int ag_xss_bnd_pass(AG_XSS_HEADER *xh, int mode, int *status);
/* The driver of the three-curve surface/surface intersection: nothing
 * when the surfaces' boxes lie farther than eps apart; else the boundary
 * pass, whose segments, when it makes any, are the whole result;
 * otherwise the engine's subdivision (restricted to the hint box when
 * given), its four steps and ag_xss_psegs_to_csegs (mode handed on), then
 * the boundary touching points as refpts.  Callers pass a null hint and
 * mode 1.
 * @return 1 the header holds the whole result;
 * @return -1 a null header or surface, a missing box, or a kernel error
 *            (*status set: -1 a stopping progress callback, else the
 *            failing step's; what was linked stays in the header). */
int ag_xss_3cv(AG_XSS_HEADER *xh, AG_MMBOX *hint, int mode, int *status);

/* ------------------------------------------------------------------------
 * Three-curve driver services
 * ------------------------------------------------------------------------ */
/* Side codes of a point on srf against other: both cleared, then -10 or
 * 10 by the sign of the normals' product; side -1 (an interior curve)
 * sets both, a side number 0..3 only the one the tangent's left side
 * gives.  Both stay 0 when an evaluation fails. */
void ag_xss_side_codes(AG_SURFACE *srf, AG_SURFACE *other, int side, const double *uv,
                       const double *uvo, const double *T, int *lhs, int *rhs);
/* 1 when the parameter curve pcrv of srf lies on other within tol at n
 * samples with normals parallel within 1.5 angle tolerances (n < 1: 1);
 * 0 otherwise or when an evaluation fails. */
int ag_crv_on_srf_n(AG_SURFACE *srf, AG_SURFACE *other, double tol, AG_CURVE *crv,
                    AG_CURVE *pcrv, int n);
/* The number of a pseg vertex of the header within eps of P, or 0. */
int ag_xss_vtx_find(const double *P, double eps, const AG_XSS_HEADER *xh);
/* A vertex at the start (end 0) or end (end 1) of the three curves; side
 * numbers -1 for an interior curve.  Null when it cannot be allocated or
 * the curves cannot be evaluated. */
AG_XSS_VTX *ag_bld_xss_vtx(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CURVE *crv,
                           AG_CURVE *pcrvA, AG_CURVE *pcrvB, int sideA, int sideB, int end,
                           int V_id, int tangency);
/* Adds a segment (pseg with two new vertices, cseg owning the curves) at
 * the ends of the header's loops, numbering its vertices from *counter:
 * the cseg; null when something cannot be made (nothing linked, the
 * curves still the caller's). */
AG_XSS_CSEG *ag_xss_add_seg(AG_XSS_HEADER *xh, AG_CURVE *crv, AG_CURVE *pcrvA,
                            AG_CURVE *pcrvB, int sideA, int sideB, int *counter,
                            int tangency);
/* Covering of a traced pseg p by a reference pseg q whose start lies on
 * a boundary side of A (else of B): the side surface's point (kind 0:
 * normals of both surfaces parallel within cosine and the point within
 * tol of the side surface; kind 1: three samples along the side from q's
 * start toward the point lie within tol of the other surface).  1 or 0;
 * 0 also when q's start lies on no side. */
int ag_xss_pt_along(int kind, AG_SURFACE *srfA, AG_SURFACE *srfB, const AG_XSS_PSEG *q,
                    const AG_XSS_VTX *pt, double tol, double cosine);
/* 1 when every point of p's ring passes (the first with kind 0) with
 * the cosine of one degree. */
int ag_xss_pseg_along(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol, const AG_XSS_PSEG *q,
                      const AG_XSS_PSEG *p);
/* 1 when one of the first n psegs from first (p itself aside) covers p
 * within 2 ftol. */
int ag_xss_pseg_covered(AG_SURFACE *srfA, AG_SURFACE *srfB, double ftol,
                        const AG_XSS_PSEG *first, int n, const AG_XSS_PSEG *p);

/* ------------------------------------------------------------------------
 * Special-case dispatch of surface pairs
 * ------------------------------------------------------------------------ */
/* 1 when the surfaces can meet within tol: their stored boxes overlap
 * within tol in every coordinate and, where one of them is planar within
 * AG_XSS_TOL, its plane comes within tol + AG_XSS_TOL of the other's box;
 * else 0.  A surface without a box cannot be rejected (1); 0 for null. */
int ag_srf_box_ovlp(AG_SURFACE *srfA, AG_SURFACE *srfB, double tol);
/* Offers the header's pair to the closed-form solvers.  The boxes are
 * tested first (before any type is looked up), then coincidence with
 * AG_XSS_TOL (ag_xss_spec_ovl), then the pair table.
 * @return nonzero: handled, the answer (possibly empty) is appended to the
 *         header and the general engine must not run;
 * @return 0: not a closed-form pair, declined by its solver, boxes apart,
 *         or a kernel error (*status set). */
int ag_xss_spec(AG_XSS_3D_HEADER *xh, double tol, int *status);
/* Coincident analytic surfaces (planar with planar, else the same kind
 * among cylinder, cone, sphere and torus): the overlap boundary appended
 * by ag_xss_spec_finish.
 * @return 1 the surfaces coincide and their overlap is written;
 * @return 0 a null header, boxes apart, kinds that cannot coincide, not
 *         the same surface, or a kernel error (*status set). */
int ag_xss_spec_ovl(AG_XSS_3D_HEADER *xh, double tol, int *status);

/* ------------------------------------------------------------------------
 * Surface pair point utilities
 * ------------------------------------------------------------------------ */
/* A growable array of 3D points (3 doubles each) from the kernel
 * allocator; {null, 0, 0} is an empty array. */
struct AG_PT3_ARRAY {
  double *P;
  int n;    /* points stored */
  int cap;  /* points there is room for */
};
/* Room for at least n points (contents kept): 1; 0 when it cannot be
 * allocated (the array unchanged). */
int ag_pt3_array_reserve(AG_PT3_ARRAY *a, int n);
/* Frees the storage and empties the array. */
void ag_pt3_array_free(AG_PT3_ARRAY *a);
/* Two points closer than this are the same point of a set. */
#define AG_VEC_SAME_TOL 1e-6
/* 1 when point n of the array (3 doubles each) lies at least
 * AG_VEC_SAME_TOL from each of the points 0 .. n - 1 (squared distance
 * not below its square), and for n < 1; 0 when it repeats one of them. */
int ag_vec_zero(const double *pts, int n);
/* Appends the curve point C of every member of the header's ring that is
 * new to the array (ag_vec_zero), then frees the ring: 1; 0 when the array
 * cannot grow (the points that fitted are kept, the ring is freed). */
int ag_xcs_pts_collect(AG_XCS_HEADER *h, AG_PT3_ARRAY *pts);
/* The characteristic points of two quadrics: every distinct-knot iso-curve
 * of each surface (pole knots left out) intersected with the other surface
 * (ag_x_cs_eps, eps AG_XSS_TOL), the new points appended to pts.  The
 * number of points in the array; 0 after a kernel error or a failed
 * allocation (*status set; the points stored so far are kept). */
int ag_xss_qd_crv(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_PT3_ARRAY *pts, int *status);
/* The angles t in [0, 2 pi), ascending, at which
 * a(cos t)^2 - sin(t)^2 b(cos t)^2 vanishes; a (degree na) and b (degree
 * nb) are power-basis polynomials in c = cos t.  angles must hold
 * 2 max(2 na, 2 nb + 2) doubles.
 * @return the number of angles;
 * @return -1 the polynomial is zero (coefficients' absolute sum at most
 *         AG_XSS_TOL) or degrees are negative. */
int ag_xss_tang_pt(const double *a, int na, const double *b, int nb, double *angles);
/* Whether srfA at uvA and srfB at uvB coincide: the analytic coincidence
 * test with tol decides when it can; otherwise a planar A holding all of
 * B's control points within tol coincides.
 * @return 1 coincident;
 * @return 0 not, undecided or a kernel error (*status set);
 * @return < 0 the second-order contact analysis (ag_srf_tan_class) found
 *         the two surfaces alike to second order at the points. */
int ag_zero_2crv(const double *uvA, AG_SURFACE *srfA, const double *uvB, AG_SURFACE *srfB,
                 double tol, int *status);
/* The branch analysis of ag_ssx_sing_dirs on both surfaces evaluated to
 * second order at uvA and uvB: its answer (see there); -1 after a failed
 * evaluation (*status set). */
int ag_srf_tan_class(const double *uvA, AG_SURFACE *srfA, const double *uvB, AG_SURFACE *srfB,
                     int *status);

/* ------------------------------------------------------------------------
 * Tangential points: second-order terms and branch directions
 * ------------------------------------------------------------------------ */
/* The second derivatives hxx, hxy, hyy of the height m . S over the
 * tangent-plane coordinates (x, y) = (e1 . S, e2 . S) of a surface frame
 * of order 2 (S, Su, Sv, Suu, Suv, Svv nodes), e1, e2 and m unit and
 * orthogonal: 1; 0 with all three 0 when the map (u, v) -> (x, y) is
 * singular. */
int ag_ssx_sing_quad(const AG_DRV_NODE *frame, const double *e1, const double *e2,
                     const double *m, double *hxx, double *hxy, double *hyy);
/* The directions of the intersection branches of two surfaces touching at
 * a point, from the difference of their second-order terms over A's
 * tangent plane (frames of order 2 at the point).
 * @return 2 two branches (unit 3D directions dir1 and dir2);
 * @return 1 one branch (dir1 = dir2), also when two lie within half a
 *         degree of each other;
 * @return 0 an isolated touching point (zero vectors);
 * @return -1 the difference vanishes or A's frame has no normal (zero
 *         vectors; *status 1 for the latter). */
int ag_ssx_sing_dirs(const AG_DRV_NODE *frameA, const AG_DRV_NODE *frameB, double *dir1,
                     double *dir2, int *status);

/* ------------------------------------------------------------------------
 * Line/surface Newton
 * ------------------------------------------------------------------------ */
/* The caller's record of one line/surface iteration. */
struct AG_XSC_WORK {
  AG_SURFACE *srf;
  double *uv;          /* (u, v), updated in place */
  double *S;           /* surface point, written */
  double *Su;          /* first partials, written */
  double *Sv;
  double *N;           /* unit normal, written */
  int unused;
  const double *box;   /* (umin, vmin, umax, vmax) to clamp into, or null */
};
/* Moves (u, v) by Newton steps until S lies within tol of the line Q + s d;
 * uv, S, Su, Sv and N hold the last evaluated values.
 * @return k > 0: converged at iteration k (the second time the gap is
 *         below tol);
 * @return 0: 16 iterations did not converge;
 * @return -1: the line is parallel to the tangent plane;
 * @return -2: the parameter step cannot be solved;
 * @return -3: the surface cannot be evaluated there. */
int ag_xsc_newton(AG_XSC_WORK *w, const double *Q, const double *d, double tol);

/* ------------------------------------------------------------------------
 * Quadric sections by angle: cylinder/plane, cone/plane and the cone
 * pairs.  Each solver parametrises its section by the angle about the
 * cylinder's or cone's axis, cuts the angle range where the section
 * crosses the knot iso-lines of either surface, keeps the intervals whose
 * middle lies on both bounded surfaces and makes each one exact conic arc
 * (plane sections) or cubic pieces fitted within ftol (the quartic
 * pairs).  All work lives in a per-call AG_XQD_WORK, so the solvers are
 * re-entrant and take any number of points and angles.
 * ------------------------------------------------------------------------ */
/* On-surface tolerance of the angle lists, middle tests and isolated
 * points; angles closer than AG_XQD_ANG_TOL are one. */
#define AG_XQD_ON_TOL 1e-7
#define AG_XQD_ANG_TOL 1e-7

/* The work of one solver call: the characteristic points (then the curve
 * ends and isolated points behind them), the merged angle list with its
 * closing angle, the valid angle indices per branch (0: branch +1 or the
 * only one, 1: branch -1) and the current angle pair. */
struct AG_XQD_WORK {
  AG_PT3_ARRAY pts;
  int nchar;          /* characteristic points at the front of pts */
  double *ang;        /* angles (nang, room for cap) */
  int nang, cap;
  int *valid[2];      /* indices into ang (nvalid each, room for cap) */
  int nvalid[2];
  double pair[2];     /* current angle pair */
};
/* Releases the arrays of the work record and empties it. */
void ag_xqd_work_free(AG_XQD_WORK *w);
/* Appends an angle: 1; 0 when the list cannot grow. */
int ag_xqd_add_angle(AG_XQD_WORK *w, double a);

/* The frame of a cylinder or cone against a plane (world coordinates):
 * plane normal n with x, y completing it and origin O; the quadric's
 * reference point (cylinder base centre C0 or cone apex), its axis (the
 * cylinder's axis, or the cone's axis negated: from the large end toward
 * the apex) and u, w across it; k the cylinder radius or the cone's slope
 * (r1 - r2) / h. */
struct AG_XQP_FRAME {
  AG_SURFACE *qsrf;   /* the cylinder or cone */
  AG_SURFACE *psrf;   /* the plane */
  int cone;           /* 1 cone, 0 cylinder */
  double k;
  double n[3], x[3], y[3];
  double O[3];
  double ref[3];
  double axis[3];
  double u[3], w[3];
  AG_XQD_WORK *work;
};

/* The roles of the plane sections (cyl_* and cne_* alike):
 * set-up: fills the frame from both records and the characteristic points
 *   (ag_xss_qd_crv) with their angles into the frame's work; *degen 1 when
 *   the section is straight lines (axis parallel to the plane within 1e-7
 *   / apex on the plane within 1e-7), else the angle list is made.  1; 0
 *   on a kernel error or no memory (*status set).
 * at: the point at angle t; always 1.
 * tan: the unit tangent at t; 0 with *ok 1 when it has a length, else 1
 *   (*ok 0).
 * eval: the fitters' callback (P and T may be null); 0.
 * angles: the angles of n points (cone: a point within 1e-7 of the apex
 *   gets 0) into ang; *nout = n.
 * sort: normalises the work's angles into [0, 2 pi], sorts, merges within
 *   AG_XQD_ANG_TOL, closes with the first plus 2 pi and makes the valid
 *   list (points on both surfaces within AG_XQD_ON_TOL): 1; 0 with
 *   *status set on a kernel error or no memory.
 * mid_ok: 1 when the point at (a + b) / 2 lies on both surfaces; -1 on a
 *   kernel error.
 * pieces: one exact conic arc chain (ag_crv_conic) per valid interval
 *   whose middle lies on both surfaces, appended to crv in angle order,
 *   the arc ends added to the work's points: 1; 0 with *status set.
 * pts: merged angles whose point lies on both surfaces and is new go to
 *   x_pts: 1; 0 with *status set.
 * lines: the degenerate case's straight lines into crv (only lines whose
 *   two points exist): their number; -1 when a line cannot be made. */
int ag_x_cyl_pln_setup(AG_SURFACE *cyl, AG_SURFACE *pln, AG_XQP_FRAME *f, int *degen,
                       int *status);
int ag_x_cne_pln_setup(AG_SURFACE *cne, AG_SURFACE *pln, AG_XQP_FRAME *f, int *degen,
                       int *status);
int ag_x_cyl_pln_at(double t, const AG_XQP_FRAME *f, double *P);
int ag_x_cne_pln_at(double t, const AG_XQP_FRAME *f, double *P);
int ag_x_cyl_pln_tan(double t, const AG_XQP_FRAME *f, double *T, int *ok);
int ag_x_cne_pln_tan(double t, const AG_XQP_FRAME *f, double *T, int *ok);
int ag_x_cyl_pln_eval(double t, void *frame, double *P, double *T);
int ag_x_cne_pln_eval(double t, void *frame, double *P, double *T);
void ag_x_cyl_pln_angles(const AG_XQP_FRAME *f, const double *pts, int n, double *ang,
                         int *nout);
void ag_x_cne_pln_angles(const AG_XQP_FRAME *f, const double *pts, int n, double *ang,
                         int *nout);
int ag_x_cyl_pln_sort(AG_SURFACE *cyl, AG_SURFACE *pln, AG_XQP_FRAME *f, int *status);
int ag_x_cne_pln_sort(AG_SURFACE *cne, AG_SURFACE *pln, AG_XQP_FRAME *f, int *status);
int ag_x_cyl_pln_mid_ok(const AG_XQP_FRAME *f, double a, double b, int *status);
int ag_x_cne_pln_mid_ok(const AG_XQP_FRAME *f, double a, double b, int *status);
int ag_x_cyl_pln_pieces(AG_PCRV_EVAL_FN eval, AG_XQP_FRAME *f, AG_CURVE *crv, int *status);
int ag_x_cne_pln_pieces(AG_PCRV_EVAL_FN eval, AG_XQP_FRAME *f, AG_CURVE *crv, int *status);
int ag_x_cyl_pln_pts(AG_XSS_3D_HEADER *xh, AG_XQP_FRAME *f, AG_SURFACE *cyl, AG_SURFACE *pln,
                     int *status);
int ag_x_cne_pln_pts(AG_XSS_3D_HEADER *xh, AG_XQP_FRAME *f, AG_SURFACE *cne, AG_SURFACE *pln,
                     int *status);
int ag_x_cyl_pln_lines(AG_XQP_FRAME *f, AG_CURVE *crv);
int ag_x_cne_pln_lines(AG_XQP_FRAME *f, AG_CURVE *crv);
/* A cylinder (type 2) or cone (type 3) against a plane (type 1); with
 * swap 1 the plane is srfA.
 * @return 1 handled: at most one curve (all pieces in angle order; form 1
 *         when it closes) appended to x_crvs and isolated points to x_pts;
 * @return 0 the roles do not hold, or a kernel error (*status set). */
int ag_x_cyl_pln(AG_XSS_3D_HEADER *xh, int swap, int *status);
int ag_x_cne_pln(AG_XSS_3D_HEADER *xh, int swap, int *status);

/* The frame of a cone parametrised against another quadric (world
 * coordinates): the cone's apex A, its axis negated d (toward the apex)
 * and x, y across it, slope k; the other quadric as the implicit form
 * (P - X)^T M (P - X) = rho (sphere: M = I, rho = R^2; cylinder:
 * M = I - a a^T, rho = r^2; cone about its apex: M = I - (1 + kB^2) a a^T,
 * rho = 0) with its size (R, r or kB).  The generator at angle t is
 * A + s g(t), g = d + k (sin t x + cos t y); along it
 * qa s^2 + 2 qb s + qc = 0 and the branch b takes s = (b sqrt(D) - qb) / qa
 * with D = qb^2 - qa qc. */
struct AG_XQQ_FRAME {
  AG_SURFACE *cne;    /* the parametrised cone */
  AG_SURFACE *other;
  double k;
  double size;
  double A[3], d[3], x[3], y[3];
  double M[9], X[3], rho;
  int branch;         /* +1 or -1 */
  int other_cone;     /* 1: the zero-discriminant threshold is 1e-12 max(1, qa) */
  double dzero;       /* otherwise the threshold itself */
  double apex_tol;    /* points this close to the cone's axis get no angle */
  AG_XQD_WORK *work;
};
/* The discriminant D at angle t. */
double ag_x_qd_disc(double t, const AG_XQQ_FRAME *f);
/* The point at angle t on branch b: 1; 0 when the generator misses the
 * other quadric (D < -1e-8, or a root at infinity). */
int ag_x_qd_at(double t, const AG_XQQ_FRAME *f, double *P, int b);
/* The unit tangent at t on branch b (toward increasing t): 1; 0 when
 * there is no point or no direction.  At a branch point (|D| < 1e-8) the
 * one-sided direction at the start or end of the work's current angle
 * pair: along the generator where D crosses zero, with the one-sided
 * slope of sqrt(D) where it only touches zero. */
int ag_x_qd_tan(double t, const AG_XQQ_FRAME *f, double *T, int b);
/* The angles where the two branches meet (D = 0: the generator touches
 * the other quadric), appended to the work's angle list: their number;
 * -1 when the list cannot grow. */
int ag_x_qd_branch(const AG_XQQ_FRAME *f);
/* The generators through the cone's apex that run in the plane normal to
 * q (the other quadric's gradient at the apex, when the apex lies on it):
 * the angles ag_xss_tang_pt gives for a(cos t)^2 - sin^2 t b(cos t)^2 = 0
 * with a = -(dir . q) + k (y . q) cos t and b = k (x . q), dir the cone's
 * axis (small end toward large), i.e. g(t) . q = 0 and its mirror roots.
 * They are written to ang[*count] on (room for 4 more needed), *count
 * grows; the first two also in *a1, *a2 (kept when there are fewer).  The
 * number written. */
int ag_x_qd_tang_pts(const double *q, double k, const double *x, const double *y,
                     const double *dir, double *ang, int *count, double *a1, double *a2);

/* The named roles of the three cone pairs are the generic ones above on
 * their frames: */
int ag_x_sph_cne_setup(AG_SURFACE *sph, AG_SURFACE *cne, AG_XQQ_FRAME f[2], int *apex_flag,
                       int *status);
int ag_x_cne_cne_setup(AG_SURFACE *cneA, AG_SURFACE *cneB, AG_XQQ_FRAME f[2], int *mode,
                       int *status);
int ag_x_cyl_cne_setup(AG_SURFACE *cyl, AG_SURFACE *cne, AG_XQQ_FRAME f[2], int *line_mode,
                       int *status);
int ag_x_sph_cne_at(double t, const AG_XQQ_FRAME *f, double *P, int b);
int ag_x_cne_cne_at(double t, const AG_XQQ_FRAME *f, double *P, int b);
int ag_x_cyl_cne_at(double t, const AG_XQQ_FRAME *f, double *P, int b);
int ag_x_sph_cne_tan(double t, const AG_XQQ_FRAME *f, double *T, int b);
int ag_x_cne_cne_tan(double t, const AG_XQQ_FRAME *f, double *T, int b);
int ag_x_cyl_cne_tan(double t, const AG_XQQ_FRAME *f, double *T, int b);
/* The fitter's callback on the frame's branch (P, T may be null): 0. */
int ag_x_sph_cne_eval(double t, void *frame, double *P, double *T);
int ag_x_cne_cne_eval(double t, void *frame, double *P, double *T);
int ag_x_cyl_cne_eval(double t, void *frame, double *P, double *T);
int ag_x_sph_cne_branch(const AG_XQQ_FRAME *f);
int ag_x_cne_cne_branch(const AG_XQQ_FRAME *f);
int ag_x_cyl_cne_branch(const AG_XQQ_FRAME *f);
double ag_x_sph_cne_disc(double t, const AG_XQQ_FRAME *f);
double ag_x_cne_cne_disc(double t, const AG_XQQ_FRAME *f);
double ag_x_cyl_cne_disc(double t, const AG_XQQ_FRAME *f);
/* Angles of n points about the cone's axis (a point within the frame's
 * apex_tol of the axis: skipped, or 0 for cone/cone) appended to the
 * work's list: 1; 0 when it cannot grow. */
int ag_x_sph_cne_angles(const AG_XQQ_FRAME *f, const double *pts, int n);
int ag_x_cne_cne_angles(const AG_XQQ_FRAME *f, const double *pts, int n);
int ag_x_cyl_cne_angles(const AG_XQQ_FRAME *f, const double *pts, int n);
/* The angle list with one valid list per branch: 1; 0 with *status. */
int ag_x_sph_cne_sort(AG_XQQ_FRAME f[2], int *status);
int ag_x_cne_cne_sort(AG_XQQ_FRAME f[2], int *status);
int ag_x_cyl_cne_sort(AG_XQQ_FRAME f[2], int *status);
/* 1 when the branch's point at (a + b) / 2 exists, is not the apex
 * (farther than 1e-7) and lies on both surfaces; -1 on a kernel error. */
int ag_x_sph_cne_mid_ok(const AG_XQQ_FRAME *f, double a, double b, int *status);
int ag_x_cne_cne_mid_ok(const AG_XQQ_FRAME *f, double a, double b, int *status);
int ag_x_cyl_cne_mid_ok(const AG_XQQ_FRAME *f, double a, double b, int *status);
/* Fitted pieces of one branch into crv: branch +1 from a to b over the
 * valid intervals in increasing angle, branch -1 from b to a in
 * decreasing angle, so that the branches join head to tail; a piece the
 * fitter cannot make within ftol is skipped.  1; 0 with *status. */
int ag_x_sph_cne_pieces(AG_XQQ_FRAME *f, double ftol, AG_CURVE *crv, int *status);
int ag_x_cne_cne_pieces(AG_XQQ_FRAME *f, double ftol, AG_CURVE *crv, int *status);
int ag_x_cyl_cne_pieces(AG_XQQ_FRAME *f, double ftol, AG_CURVE *crv, int *status);
/* Isolated points of both branches to x_pts: 1; 0 with *status. */
int ag_x_sph_cne_pts(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int *status);
int ag_x_cne_cne_pts(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int *status);
int ag_x_cyl_cne_pts(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int *status);
/* Sets the current angle pair of the work. */
void ag_x_sph_cne_span(AG_XQQ_FRAME *f, double a, double b);
/* Lines of the special configurations into crv (only lines whose two
 * points exist): their number; -1 when a line cannot be made.  Apex
 * lines: through the common apex of two cones; lines: the mode-3 pairs
 * sorted by angle; cylinder/cone: between the first two points in angle
 * order. */
int ag_x_cne_cne_apex_lines(AG_XQQ_FRAME *f, AG_CURVE *crv);
int ag_x_cne_cne_lines(AG_XQQ_FRAME *f, AG_CURVE *crv);
int ag_x_cyl_cne_lines(AG_XQQ_FRAME *f, AG_CURVE *crv);
/* 1 when the cone's apex lies on the infinite cylinder, the two axis
 * lines meet and the angle between them is the cone's half-angle (one
 * generator lies on the cylinder), else 0. */
int ag_x_cyl_cne_special(const AG_CYL_DATA *c, const AG_CNE_DATA *e);
/* A sphere, cone or cylinder against a cone (cone/cone: srfA's cone is
 * parametrised); with swap 1 the cone is srfA.
 * @return 1 handled: at most one curve of fitted cubic pieces (or lines)
 *         appended to x_crvs and isolated points to x_pts;
 * @return 0 the roles do not hold, a cone/cone pair with one's apex on the
 *         other cone (left to the general engine), or a kernel error
 *         (*status set). */
int ag_x_sph_cne(AG_XSS_3D_HEADER *xh, int swap, int *status);
int ag_x_cne_cne(AG_XSS_3D_HEADER *xh, int *status);
int ag_x_cyl_cne(AG_XSS_3D_HEADER *xh, int swap, int *status);

#endif
