/* ag_o_bs.h: slots of the AG_SPLINE class that have no public name
 * (internal to the kernel). */
#ifndef AG_O_BS_H
#define AG_O_BS_H

#include "ag/ag.h"

/* The dim slot: the spline's dimension. */
int ag_bs_dim(AG_OB *ob);

/* Box slots: update (drops the property list, recomputes the box: 0), get
 * (-1 when no box can be had, else 0), set (0; -1 when no box can be
 * made). */
int ag_bs_box_update(AG_OB *ob);
int ag_bs_box_get(AG_OB *ob, double *min, double *max);
int ag_bs_box_set(AG_OB *ob, const double *min, const double *max);
/* Transform slots: 0, or -1 for a spline without dimension, control
 * points or a point, and (matrix) an affine map whose last entry is 0. */
int ag_bs_mirror(AG_OB *ob, const double *point, const double *normal);
int ag_bs_scale(AG_OB *ob, const double *centre, double factor);
int ag_bs_matrix(AG_OB *ob, double **rows);
int ag_bs_translate(AG_OB *ob, const double *vector);

/* The box of a Bezier of degree p with p+1 points of d+1 doubles (weight
 * last, homogeneous; weights ignored for rat 0) into min and max: 0; -1
 * when the end weights' product is 0 or less (in this piece or one of its
 * halves); -2 past 64 levels of subdivision or without work arrays.  On
 * failure the box is emptied. */
int ag_bez_rat_box(int d, int rat, int p, const double *pts, double *min, double *max);

#endif
