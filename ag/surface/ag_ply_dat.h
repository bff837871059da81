/* ag_ply_dat.h: internal to the kernel (and, privately, its tests): the
 * record of one Bezier piece of a curve in the forms the intersection and
 * point-on code need (non-homogeneous, homogeneous, power, capsule tree),
 * each made on first request, and the point-on test over its capsules. */
#ifndef AG_PLY_DAT_H
#define AG_PLY_DAT_H

#include "ag_ssx_util.h"

/* One piece: bez with non-homogeneous weights, hbez homogeneous (the same
 * spline as bez when polynomial), pow the power form, tree the capsule
 * tree; keep is the count the cached tree holds for the record (1 at
 * creation; 0 hands each tree to the caller). */
struct AG_PLY_DAT {
  int dim;
  AG_SPLINE *bez;
  AG_SPLINE *hbez;
  AG_SPLINE *pow;
  AG_SSX_TNODE *tree;
  int keep;
};

/* A span of a spline with a box to hand on: flag set gives the box. */
struct AG_BS_SPAN_REC {
  AG_SPLINE *bs;
  AG_CNODE *node;
  int flag;
};

/* Points this close (squared) to the piece lie on it; a Newton step this
 * short settles; capsules are grown by AG_PLY_CAPSULE_TOL and split while
 * their bend is at least AG_PLY_SPLIT_BEND. */
#define AG_PLY_ON_TOL2 1e-12
#define AG_PLY_STEP_TOL 1e-10
#define AG_PLY_CAPSULE_TOL 1e-6
#define AG_PLY_SPLIT_BEND 0.1
#define AG_PLY_BOX_TOL 1e-12

/* A new record of dimension dim, no forms, keep 1; null when memory is
 * exhausted. */
AG_PLY_DAT *ag_ply_dat_new(int dim);
/* Gives the forms back to the Bezier cache (a shared bez and hbez once),
 * lowers the cached tree's count by keep and releases it, frees the
 * record, nulls *rec; nothing for null. */
void ag_ply_dat_free(AG_PLY_DAT **rec);
/* The forms, made on demand from one the record holds; null for a null
 * record, a record with no form, or a failed copy. */
AG_SPLINE *ag_ply_dat_bs(AG_PLY_DAT *rec);
AG_SPLINE *ag_ply_dat_hbs(AG_PLY_DAT *rec);
AG_SPLINE *ag_ply_dat_pow(AG_PLY_DAT *rec);
/* The capsule tree root over the piece's domain (its capsule fitted with
 * the range widened by 1 each way), cached with its count set to keep, or
 * handed over with keep 0; null with *status 1 when it cannot be made. */
AG_SSX_TNODE *ag_ply_dat_poly(AG_PLY_DAT *rec, int *status);
/* A new record in *out holding the Bezier piece (ctype AG_BEZIER) of the
 * span at span->node; with span->flag set the box is copied into the
 * piece's box and the flag cleared: 1.  0 otherwise, and 0 with *out null
 * when the piece cannot be had. */
int ag_ply_dat_from_span(AG_BS_SPAN_REC *span, const AG_MMBOX *box, AG_PLY_DAT **out);
/* 1 when P lies on the piece (within sqrt(AG_PLY_ON_TOL2)), *t its
 * parameter; else 0.  *status 0; 1 when the capsule tree cannot be made,
 * 2 when a capsule split fails. */
int ag_ply_dat_pt_on(AG_PLY_DAT *rec, const double *P, double *t, int *status);
/* The search below *node (released on the way unless held): 1 found. */
int ag_ply_dat_pt_on_rec(AG_PLY_DAT *rec, AG_SSX_TNODE **node, const double *P, double *t,
                         int *status);
/* Newton on the distance from P over [t0, t1] from *t (up to 10 steps,
 * whole-interval steps where the Newton step would leave it): *t gets the
 * last iterate; 1 when it lies on the piece. */
int ag_ply_dat_pt_near(AG_PLY_DAT *rec, const double *P, double t0, double t1, double *t);

#endif
