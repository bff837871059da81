/* ag_xcf.h: curve/face crossings and clipping.  The crossing records of a
 * curve (a uv curve in a face's parameter space, with its optional 3D
 * image) against the face's trimmed edges, found in space and in
 * parameter space and merged into one ring ordered along the uv curve; the
 * classification of the stretches between crossings; and the clipping of
 * curves and surface/surface segments to faces, delivered as rings of
 * AG_TEDL records (ag_xres.h) holding one new trimmed edge per inside
 * piece.
 *
 * Codes of a record's `from` (what precedes it along the uv curve) and
 * `to` (what follows): 0 coincident with the boundary up to the
 * neighbour, 1 inside, -1 outside (or no neighbour on that side), -3 / 3
 * the uv curve's start / end, -2 / 2 a crossing at the start / end of the
 * curve, 5 at an end of the curve, -4 / 4 at the start / end of the edge's
 * curve, -6 / 6 both at once. */
#ifndef AG_AG_XCF_H
#define AG_AG_XCF_H

#include "ag/ag_xres.h"

struct AG_CURVE;
struct AG_SURFACE;
struct AG_FACE;
struct AG_TEDGE;
struct AG_CRVS_LIST;
struct AG_XCC_HEADER;

/* The value of a parameter that is absent or was not computed. */
#define AG_XCF_NONE 99999.0
/* Parameters of a crossing within this distance of an edge curve's end
 * are moved onto that end. */
#define AG_XCF_END_SNAP 1e-9
/* The smallest distance tolerance of the clipping operations. */
#define AG_XCF_MIN_TOL 1e-6

/* One place where the curve meets (or starts or ends at) the boundary. */
struct AG_XCF_NODE {
  AG_XCF_NODE *next;
  AG_XCF_NODE *prev;
  AG_FACE *face;
  AG_TEDGE *tedge;  /* the edge met; null at the curve's own ends */
  double t3;        /* parameter on the 3D curve */
  double P[3];      /* point on the face (zeros when absent) */
  double t;         /* parameter on the uv curve; the ring's order */
  double uv[2];     /* the uv curve's point at t */
  double te_t;      /* parameter on the edge's 3D curve (AG_XCF_NONE) */
  double E[3];      /* the edge's 3D point */
  double pe_t;      /* parameter on the edge's p-curve (AG_XCF_NONE) */
  double pe_uv[2];  /* its point */
  double tw_t;      /* parameter on the twin's p-curve (AG_XCF_NONE) */
  double tw_uv[2];  /* its point (AG_XCF_NONE twice when absent) */
  double dist;      /* |P - E| (0 at curve ends) */
  double uv_dist;   /* |uv - pe_uv| (AG_XCF_NONE when absent) */
  int to;
  int from;
  int uv_origin;    /* 1 from the parameter-space intersection, 0 space */
};

/* ------------------------------------------------------------------------
 * Records and rings
 * ------------------------------------------------------------------------ */
/* A new record linked at the end of the ring *ring (an empty ring gets it
 * as its head, a ring of itself).  Null points are stored as zeros, a null
 * tw_uv as AG_XCF_NONE.  Null when it cannot be allocated (nothing
 * linked). */
AG_XCF_NODE *ag_bld_xcf_node(AG_XCF_NODE **ring, AG_FACE *face, AG_TEDGE *tedge, double t3,
                             const double *P, double t, const double *uv, double te_t,
                             const double *E, double pe_t, const double *pe_uv, double tw_t,
                             const double *tw_uv, double dist, double uv_dist, int from,
                             int to, int uv_origin);
/* Frees every record of the ring and nulls *ring; nothing for null. */
void ag_xcf_free_ring(AG_XCF_NODE **ring);
/* The number of records of the ring (0 for null). */
int ag_xcf_count(const AG_XCF_NODE *ring);

/* ------------------------------------------------------------------------
 * A curve against one trimmed edge
 * ------------------------------------------------------------------------ */
/* The crossings of the uv curve (dimension 2, in te's face's parameter
 * space) and its optional 3D image crv with the trimmed edge te, within
 * the distance tol, ordered by the uv curve's parameter.  Null when there
 * are none, or when no curve is given, te has no p-curve, or its loop,
 * face or surface is missing. */
AG_XCF_NODE *ag_x_crv_tedge(AG_CURVE *uvc, AG_CURVE *crv, AG_TEDGE *te, double tol);
/* Tidies the ring of a curve/edge result (crvA the curve, crvB the edge
 * curve) before it becomes crossing records: seam duplicates of a closed
 * edge curve removed (dir 1 near its start, -1 near its end, 0 none),
 * coincident stretches settled, end codes 5, +-4, +-6 set, runs at the
 * curve's ends and short stretches collapsed to one record. */
void ag_xcc_edge_fix(AG_XCC_HEADER *xcch, int dir);
/* Crossing records from the space result x3 (crv against te's 3D curve)
 * and the parameter-space result x2 (uvc against te's p-curve), either
 * null or empty: one ring, the parameter-space records winning where both
 * found a place.  Null when neither gives a record. */
AG_XCF_NODE *ag_xcf_from_xcc(AG_CURVE *crv, AG_XCC_HEADER *x3, AG_CURVE *uvc, AG_XCC_HEADER *x2,
                             AG_TEDGE *te);
/* One record from c (uv_origin 1: uvc against te's p-curve; 0: crv against
 * te's 3D curve) appended to *ring.  1 added; 0 refused (a failed
 * evaluation or parameter search, or t and t3 disagree about lying at an
 * end of the uv curve); -1 out of memory. */
int ag_xcf_add_ccxd(AG_XCF_NODE **ring, AG_CCXD *c, AG_CURVE *crv, AG_CURVE *uvc, AG_TEDGE *te,
                    int uv_origin, double eps);

/* ------------------------------------------------------------------------
 * Merging, tolerances, classification, snapping
 * ------------------------------------------------------------------------ */
/* Merges every record of *nring (consumed; null afterwards) into *ring: a
 * record with to 0 and its successor as a stretch, others one by one,
 * each with the tolerance ag_xcf_t_tol at its t. */
void ag_xcf_merge_ring(AG_XCF_NODE **nring, AG_XCF_NODE **ring, AG_CURVE *uvc,
                       AG_SURFACE *srf, double tol);
/* Merges the detached record *rec (a ring of itself) into *ring at its
 * place; a record within tol of another is one place with it and the one
 * nearer the edge in parameter space survives.  *rec is null afterwards
 * (linked or freed). */
void ag_xcf_merge_pt(AG_XCF_NODE **rec, AG_XCF_NODE **ring, double tol);
/* Merges the stretch *pair (a ring of two: start, end) into *ring: every
 * record of *ring inside [start - tol0, end + tol1] is freed and the pair
 * linked in its place, joining stretches that run into it.  *pair is null
 * afterwards; a ring of one record is freed. */
void ag_xcf_merge_seg(AG_XCF_NODE **pair, AG_XCF_NODE **ring, double tol0, double tol1);
/* The parameter tolerance along uvc at t for the space tolerance tol: tol
 * over the space speed of the uv curve's image on srf, or 100 when that
 * speed is below tol / 100 (also when an evaluation fails). */
double ag_xcf_t_tol(double t, AG_CURVE *uvc, double tol, AG_SURFACE *srf);
/* The parameter-space tolerance of the space tolerance tol along uvc on
 * srf: tol over the largest surface speed sampled along uvc, at least
 * sqrt(eps_m).  *flag 1 (and tol itself, at least sqrt(eps_m)) when uvc is
 * not 2D, srf is missing or the speed vanishes; else 0. */
double ag_crv_uv_tol(AG_CURVE *uvc, AG_SURFACE *srf, double tol, int *flag);
/* Marks each stretch between a record with nonzero `to` and its successor
 * inside (1) or outside (-1) the face, in the record's `to` and the
 * successor's `from`.  0; -2 when the point-in-face test stayed undecided
 * at every probe of some stretch (counted outside). */
int ag_xcf_classify_gaps(AG_XCF_NODE *ring, AG_CURVE *uvc, AG_FACE *face);
/* Moves the edge data (te_t, E, pe_t, pe_uv, tw_t, tw_uv) of a record at
 * an end of its edge's 3D curve exactly onto that end: te_t or pe_t within
 * AG_XCF_END_SNAP of the end, or E within tol of its point.  1 the start,
 * 2 the end, 0 neither (or no edge). */
int ag_xcf_snap_te_end(AG_XCF_NODE *rec, double tol);
/* 1 when A(s) lies within eps of curve B near B(t); 0 when not, a curve
 * is null, s or t lies outside its domain by more than sqrt(eps_m), or a
 * search fails. */
int ag_crv_pt_on_crv(double s, AG_CURVE *A, double t, AG_CURVE *B, double eps);

/* ------------------------------------------------------------------------
 * Clipping curves to faces
 * ------------------------------------------------------------------------ */
/* The parts of a curve lying on the face's surface inside its loops, one
 * AG_TEDL per part (its tedge holding a 3D piece and a p-curve piece, both
 * with tolerance eps; its ends' ote, sa, t, sb, uv the crossed edge and
 * its pe_t, te_t, tw_t, tw_uv, or null and AG_XCF_NONE at a curve end).
 * pcrv (2D, the face's parameter space) or crv (3D) or both; both are
 * copied.  keep 1 uses a given 3D curve as it is, 0 rebuilds the 3D
 * pieces from the p-curve.  Null for no part.  *status 1 when no curve or
 * no face is given or a projection or rebuild failed (the other parts are
 * delivered), else 0. */
AG_TEDL *ag_x_crv_face(AG_FACE *face, AG_CURVE *pcrv, AG_CURVE *crv, double eps, int keep,
                       int *status);
/* ag_xcf_face_ring then ag_xcf_in_pieces on copies, spline pair by
 * spline pair when the two curves break at the same parameters. */
AG_TEDL *ag_x_crv_face_pieces(AG_FACE *face, AG_CURVE *pcrv, double eps, AG_CURVE *crv,
                              int keep, int *status);
/* The classified crossing ring of the curve with every edge of the face,
 * with records at the curve's start (from -3, or -2 on a crossing) and end
 * (to 3, or 2).  Null when a record cannot be allocated. */
AG_XCF_NODE *ag_xcf_face_ring(AG_FACE *face, AG_CURVE *pcrv, AG_CURVE *crv, double eps);
/* One AG_TEDL per inside stretch of the ring; consumes *ring, *pcrv and
 * *crv (all null afterwards).  *status 1 when a piece had to be dropped. */
AG_TEDL *ag_xcf_in_pieces(AG_XCF_NODE **ring, AG_FACE *face, AG_CURVE **pcrv, AG_CURVE **crv,
                          double eps, int keep, int *status);
/* A surface/surface segment (3D curve crv, p-curves pcA on fA and pcB on
 * fB) clipped to both faces into *resA and *resB, whose pieces break at
 * the same curve parameters.  *status 1 when a side failed (or an input
 * is missing), else 0. */
void ag_xss_seg_in_faces(AG_FACE *fA, AG_FACE *fB, AG_CURVE *crv, AG_CURVE *pcA, AG_CURVE *pcB,
                         double eps, AG_TEDL **resA, AG_TEDL **resB, int *status);
/* Gives both classified rings the union of their breakpoints (a place of
 * one within the 3D tolerance of a place of the other is shared).
 * Nothing but freeing the other when either ring is missing; both are
 * freed when memory runs short. */
void ag_xcf_merge_rings(AG_XCF_NODE **ringA, AG_XCF_NODE **ringB, AG_CURVE *pcA,
                        AG_CURVE *pcB, AG_CURVE *crv, double eps);
/* A record on face's p-curve pcrv at the curve parameter t with the 3D
 * point P: uv on pcrv, no edge, codes 1.  Null when uv cannot be had or
 * memory is short. */
AG_XCF_NODE *ag_xcf_node_from(AG_FACE *face, AG_CURVE *pcrv, double t, const double *P);
/* The parts of fB's boundary edges lying on fA's surface, clipped to fA.
 * *status 1 when an overlap search or a clip failed. */
AG_TEDL *ag_x_crvl_face(AG_FACE *fA, AG_FACE *fB, double eps, int *status);
/* The pieces of crv lying within eps of srf: each 3D piece appended to
 * *crvs and its p-curve to *pcrvs (lists made on the first piece).
 * @return the number of pieces (0 none);
 * @return -1 crv or srf missing; -2 the curve/surface intersection
 *         failed, or memory ran short (the lists may then not pair up). */
int ag_crv_srf_overlaps(AG_CURVE *crv, AG_SURFACE *srf, double eps, AG_CRVS_LIST **crvs,
                        AG_CRVS_LIST **pcrvs);

#endif
