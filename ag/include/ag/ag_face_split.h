/* ag_face_split.h: cutting a trimmed face along a 3D curve lying on its
 * surface: the ring of curve parameters where the curve meets the face's
 * edges, the chains of new edges made for the pieces inside the face,
 * their insertion into the face's loops (new faces, islands, bridges and
 * slits), and the edge operations at the chains' ends (a boundary edge
 * split at a point, the boundary edge ending where a chain ends, the
 * sector test at a vertex). */
#ifndef AG_AG_FACE_SPLIT_H
#define AG_AG_FACE_SPLIT_H

#include "ag/ag_tefx.h"
#include "ag/ag_topo.h"

struct AG_CCXD;

/* Routine ids of the error reports (severity 2). */
#define AG_ERR_SPLIT_SEGS 6189    /* 1 ring, 2 curve preparation, 3 chain (904) */
#define AG_ERR_TE_SPLIT_PT 6958   /* 1 t outside, 2 no 3D edge (909) */
#define AG_ERR_SPLIT_KNOTS 7449   /* 1 an end point failed to evaluate (904) */

/* Two curve parameters closer than this are one place on the curve. */
#define AG_SPLIT_PAR_TOL 1e-10
/* Two points closer than this are one vertex (3D and parameter plane). */
#define AG_SPLIT_PT_TOL 1e-6

/* Classes of the segment that starts at a record of a complete ring. */
#define AG_SPLIT_IN 0
#define AG_SPLIT_ALONG 1
#define AG_SPLIT_OUT 2

/* One parameter of the cutting curve where something happens; the ring
 * runs by increasing s and the curve between a record and its successor
 * is a segment. */
struct AG_SPLIT_SEG {
  AG_SPLIT_SEG *next;
  AG_SPLIT_SEG *prev;
  double s;           /* parameter on the cutting curve */
  double t;           /* parameter on the crossed edge's 3D curve */
  AG_TEDGE *te;       /* the boundary edge crossed; null at the curve's ends */
  double dist;        /* distance of the two curves at the crossing */
  int cls;            /* while building 1 when the curves run together after
                         s; then the class of the segment from here */
  AG_BOUNDARY *chain; /* the new edges of an inside segment, owned; or null */
};

/* A record linked between prev and next (both null: a ring of one), chain
 * null; null when memory runs out. */
AG_SPLIT_SEG *ag_bld_split_seg(AG_SPLIT_SEG *next, AG_SPLIT_SEG *prev, double s, double t,
                               AG_TEDGE *te, double dist, int cls);
/* Frees the ring with the chains it still owns; *segs null. */
void ag_db_split_segs(AG_SPLIT_SEG **segs);

/* Merges the crossings of the cutting curve with te's 3D curve (the ring
 * from cc) into the sorted ring: a record within 1e-10 in s takes over a
 * crossing that runs along the edge after it (when its own class is 0),
 * one within tl while it has no edge, or one nearer than its own; a new s
 * becomes a new record, class 1 when the curves run together after it;
 * a crossing where the cutting curve is smooth that is not a foot both
 * ways is kept only inside te's edge with a foot from the edge and a
 * distance below tl.  The number of records added; -1 out of memory. */
int ag_split_segs_insert(AG_CURVE *crv, AG_SPLIT_SEG *segs, AG_CCXD *cc, double tl,
                         AG_TEDGE *te);
/* The classified ring of the cutting curve on the face: records at the
 * curve's ends and at its crossings with every edge (curve/curve
 * intersection within e_tol + tol, at least 1e-6), each segment marked
 * inside, along the boundary or outside by its middle point.  Null for
 * bad input, a failed intersection or allocation. */
AG_SPLIT_SEG *ag_split_segs_build(AG_FACE *face, AG_CURVE *crv, double tol, int *status);
/* Makes the cutting curve pass exactly through the boundary points of the
 * records that bound inside segments (the records taking the curve
 * parameter nearest there): 0; -1 with error 7449/1 when an edge point
 * cannot be evaluated. */
int ag_split_crv_knots(AG_CURVE *crv, AG_SPLIT_SEG *segs, double tol, int *status);
/* The ring of ag_split_segs_build with a chain (ag_bnd_from_crv_on_face)
 * for every inside segment, built on a copy of the curve prepared by
 * ag_split_crv_knots when mode is 1.  Null for a curve of negative form
 * or, with error 6189 reported, 1 the ring failed, 2 the preparation
 * failed, 3 a chain failed. */
AG_SPLIT_SEG *ag_split_segs_chains(AG_FACE *face, AG_CURVE *crv, double tol, double petol,
                                   int mode, int *status);
/* Inserts the chains of the ring, one after the other, into the face and
 * the faces split off from it (which follow it in its ring), counting
 * new faces, bridges and slits (cleared first).  The number of new faces;
 * -1 when all three counts are 0; 0 at once when a step set the status
 * word: -1 when a chain whose face was found only by a boundary edge
 * through its start touches the boundary with both ends (the chains
 * before it stay inserted, and every face stays valid). */
int ag_split_face_loops(AG_FACE *face, AG_SPLIT_SEG *segs, int *nfaces, int *nbridges,
                        int *nslits, int *status);
/* Cuts the face along the curve on its surface: the number of new faces
 * (they follow the face in its ring with its owner, flipnorm and ftype);
 * 0 when the curve only bridged loops or made slits, or when the status
 * word was set; -1 when it changed nothing (or the ring could not be
 * built). */
int ag_face_split(AG_FACE *face, AG_CURVE *crv, double tol, double petol, int *status);

/* The face that holds the parameter point uv, among the face and the n
 * faces after it in its ring: the first whose loops hold uv (*way 1),
 * else the first whose loops hold both points a thousandth of its u range
 * to either side of uv (*way 2, for a point on an edge between faces);
 * null with *way 0 when none does. */
AG_FACE *ag_faces_holding_uv(AG_FACE *face, int n, const double *uv, int *way);

/* Splits the boundary edge te and its twin at the parameter t of its 3D
 * curve (own or twin's); the parts stay twins with the pair's continuity
 * code.  The edge of te's loop that now ends at that point: te after a
 * split, and without one (t within 1e-10 of an end) te or its
 * predecessor.  Null on failure: error 6958/1 when t lies more than 1e-10
 * outside the edge's domain, 6958/2 when there is no 3D curve; or the
 * split failed (nothing changed). */
AG_TEDGE *ag_te_split_at_pt(double t, AG_TEDGE *te, double tol, int *status);
/* After te was split: a record naming te whose parameter now lies before
 * te's 3D curve moves to te's predecessor (successor for revedge 1), one
 * beyond it to te's successor (predecessor). */
void ag_te_split_pick_side(AG_TEDGE *te, AG_TE_AT_PT *rec);
/* The boundary edge of the face whose p-curve ends within 1e-6 of the
 * start (end 0) or end (end 1) of the chain edge c's p-curve.  Mode 0:
 * the first found, with *status set to -1 (not reported); mode 1: the
 * first the sector test accepts.  Null when none; *status cleared first. */
AG_TEDGE *ag_face_te_ending_at(int mode, AG_FACE *face, AG_TEDGE *c, int end, int *status);
/* 1 when the chain edge c, leaving the vertex at te's end (c's start for
 * end 0, its end for end 1), runs into the face between te and te's
 * successor, seen along the surface normal there; 1 also at the tip of a
 * slit (te's successor is its twin with gcon -2); 0 otherwise or when the
 * test cannot decide. */
int ag_te_sector_ok(AG_TEDGE *te, AG_TEDGE *c, int end);

/* Moves the start (end 0) or end (end 1) of the curve onto P unless it
 * lies closer than dist to P (dist 0 always moves it): the end piece is
 * clamped there, its end control point set to P and the boxes renewed.
 * 1 moved; 0 left as it was (also for null input or a dimension above
 * 3). */
int ag_crv_snap_end(AG_CURVE *crv, int end, double dist, const double *P);

#endif
