/* ag_xcc_int.h: internal to the kernel (and, privately, its tests): the
 * small helpers the curve/curve intersection files share: evaluation of a
 * one-span piece, its ends and control points, wrapper curves, and the
 * work ring of a closed-form producer. */
#ifndef AG_XCC_INT_H
#define AG_XCC_INT_H

#include "ag/ag.h"
#include "ag/ag_xcc.h"
#include "ag_ply_dat.h"

/* The parameter range of a one-span piece. */
inline double ag_xcc_t0(const AG_SPLINE *bs) { return *bs->node0->t; }
inline double ag_xcc_t1(const AG_SPLINE *bs) { return *bs->noden->t; }

/* The i-th control point of a one-span piece (its stored coordinates). */
inline double *ag_xcc_ctrl(const AG_SPLINE *bs, int i) {
  AG_CNODE *c = bs->node0;
  for (int k = 0; k < i && c; k++) c = c->next;
  return c ? c->Pw : nullptr;
}

/* Point and nd (at most 3) derivatives of the span at the cursor of bs
 * (node0 for a piece) at t, three coordinates each (the third 0 for a
 * plane piece): 0, or -1 when the evaluation fails. */
int ag_xcc_eval(AG_SPLINE *bs, double t, int nd, double D[4][3]);

/* The candidates of a one-span piece against a circle, refined by Newton
 * (6 steps) and kept inside the piece's range, into params (16m+4 of
 * them): their number; AG_XCC_TOO_BIG for a degree above
 * AG_XCC_MAX_DEGREE, AG_XCC_NO_MEMORY when a plane piece cannot be
 * lifted into space (the candidate services work in three dimensions). */
int ag_xcc_arc_params(AG_SPLINE *span, const double *centre, const double *normal, double radius,
                      double *params);

/* Presents a spline as a one-spline curve (only the fields the
 * intersection reads are set). */
void ag_xcc_wrap(AG_CURVE *w, AG_SPLINE *bs);

/* A work header on the stack: eps, the two curves, an empty ring. */
void ag_xcc_work_init(AG_XCC_HEADER *w, double eps, AG_CURVE *crvA, AG_CURVE *crvB);

/* A closed-form producer's state: its work header, cursor and samples. */
#define AG_XCC_SAMPLE_CAP (16 * AG_XCC_MAX_DEGREE + 32)
struct AG_XCC_COLLECT {
  AG_XCC_HEADER work;
  AG_CCXD *cursor;
  double params[AG_XCC_SAMPLE_CAP];
  double dists[AG_XCC_SAMPLE_CAP];
  AG_XCC_SAMPLES smp;
  int swap;
  int dim;
  double tol; /* a candidate becomes a record when its distance is below */
  int nomem;
};
void ag_xcc_collect_init(AG_XCC_COLLECT *c, AG_XCC_HEADER *xcch, int swap, int dim, double tol);
/* Samples (p on the first piece, q on the second, distance d) and keeps
 * it as a record when d is below the tolerance. */
void ag_xcc_collect(AG_XCC_COLLECT *c, double p, double q, const double *P, const double *Q,
                    double d, double rec_dist);
/* Classifies the work ring, sets from/to against the tolerance and moves
 * it into xcch: 0, or 1 when classification failed, AG_XCC_NO_MEMORY when
 * a record could not be made. */
int ag_xcc_collect_end(AG_XCC_COLLECT *c, AG_XCC_HEADER *xcch);

#endif
