/* ag_zero_int.h: the zero-set resolution's cell pairing, internal to the
 * kernel (and its tests, which build cells of their own). */
#ifndef AG_ZERO_INT_H
#define AG_ZERO_INT_H

#include "ag/ag_zero.h"

/* Pairs two entering records A[0], A[1] with two leaving records B[0],
 * B[1] of the cell along the chord between perimeter-gap midpoints that
 * crosses no zero of the cell's patch: 1 paired; 0 when the chord crosses
 * the zero set, or when a record lies on none of the cell's edges (then
 * reported through the error hook, AG_ERR_ZERO_RSLV error 2, with a null
 * status word, and printed). */
int ag_zero_cell_pair4(AG_ZERO_CELL *c, AG_ZERO_LINK **A, AG_ZERO_LINK **B);

/* A one-span Bezier patch held flat for the zero-set searches: degrees,
 * stored width (the dimension, one more for a rational patch, whose points
 * are then held homogeneous), the parameter rectangle as origin and
 * inverse length, and the coefficients of P(i, j), i along u, at
 * (i (mv + 1) + j) w. */
#define AG_ZERO_BEZ_MAX 256
struct AG_ZERO_BEZ {
  int mu, mv, w, dim;
  int rat;
  double u0, su, v0, sv;
  double c[AG_ZERO_BEZ_MAX];
};
/* Loads the first (mu+1)(mv+1) control points of a one-span patch whose
 * node0 and noden carry the rectangle's corners: 1, or 0 (b unusable) when
 * the patch is not one span, the net is short or it holds more than
 * AG_ZERO_BEZ_MAX doubles. */
int ag_zero_bez_load(const AG_SURFACE *S, AG_ZERO_BEZ *b);
/* The value and first partials of a scalar (dimension 1, polynomial) flat
 * patch at (u, v); any output may be null. */
void ag_zero_bez_d1(const AG_ZERO_BEZ *b, double u, double v, double *f, double *fu, double *fv);
/* The point and first partials (dim values each) of a flat patch at
 * (u, v), the weight divided out when rational: 0, or -1 at a zero
 * weight. */
int ag_zero_bez_pt_d1(const AG_ZERO_BEZ *b, double u, double v, double *P, double *Pu,
                      double *Pv);

#endif
