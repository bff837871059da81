/* ag_xqd_int.h: the angle scheme shared by the quadric section solvers
 * (internal to the kernel): the per-call work arrays, the angle list with
 * its valid lists per branch, the on-surface tests, the curve-end and
 * isolated points, the straight lines of the degenerate cases and the
 * delivery of the solver's curve. */
#ifndef AG_XQD_INT_H
#define AG_XQD_INT_H

#include "ag/ag.h"
#include "ag/ag_xss.h"

/* How the scheme reaches a solver: one frame per branch (nbr 1 or 2) and
 * the point at an angle on a frame's branch (1, or 0 for no point). */
struct AG_XQD_OPS {
  void *frame[2];
  int nbr;
  int (*at)(double t, const void *frame, double *P);
  AG_SURFACE *s1, *s2;
};

/* 1 when P lies on both surfaces within AG_XQD_ON_TOL, 0 when not, -1
 * after a kernel error (*status set). */
int ag_xqd_on_both(AG_SURFACE *a, AG_SURFACE *b, const double *P, int *status);
/* Room for n angles and valid indices: 1; 0 when it cannot be had. */
int ag_xqd_reserve(AG_XQD_WORK *w, int n);
/* Normalise, sort, merge, close and validate the work's angles. */
int ag_xqd_sort(AG_XQD_WORK *w, const AG_XQD_OPS *ops, int *status);
/* Appends P to the work's points when it lies farther than 1e-6 from
 * every point from index `from` on: 1 added, 0 already there, -1 no
 * memory. */
int ag_xqd_add_new_pt(AG_XQD_WORK *w, int from, const double *P);
/* For every merged angle and branch, the point when it exists, lies on
 * both surfaces and is new among the points from w->nchar on; the points
 * so added (after index nend) are appended to x_pts.  1; 0 with *status. */
int ag_xqd_isolated(AG_XSS_3D_HEADER *xh, AG_XQD_WORK *w, const AG_XQD_OPS *ops, int nend,
                    int *status);
/* The indices 0 .. n-1 ordered by ang (ascending, stable). */
void ag_xqd_order(const double *ang, int n, int *idx);
/* Appends the straight line P to Q to crv: 1; 0 for coincident points;
 * -1 when it cannot be made. */
int ag_xqd_line(AG_CURVE *crv, const double *P, const double *Q);
/* Delivers the solver's curve: deleted when empty, else started after
 * its gap when it has one (so that an arc across the angle 0 is one run),
 * its form settled (1 when its pieces chain and close, 0 when they chain,
 * -1 with more gaps) and appended to x_crvs.  *crv is null afterwards.  1; 0 with *status 1 when
 * the list cannot take it. */
int ag_xqd_deliver(AG_XSS_3D_HEADER *xh, AG_CURVE **crv, int *status);

#endif
