/* ag_srf_edit_int.h: helpers shared by the surface edits (knots,
 * sub-surfaces, degrees, joins; internal to the kernel): the grid as a
 * matrix of node pointers along one direction, and the knot values of
 * node0's line. */
#ifndef AG_SRF_EDIT_INT_H
#define AG_SRF_EDIT_INT_H

#include "ag_o_srf.h"

/* The lines (rows for along nonzero, else columns) and the nodes per line
 * of a well-formed grid. */
inline int ag_srf_line_len(AG_SURFACE *s, int along) {
  return ag_srf_spans(s, along) + 2 * ag_srf_deg(s, along) - 1;
}
inline int ag_srf_line_count(AG_SURFACE *s, int along) { return ag_srf_line_len(s, !along); }

/* Fills M[j * cols + c] with the node of line j and position c (cols, lines
 * from ag_srf_line_len/_count): 1; 0 when the grid is broken. */
int ag_srf_node_matrix(AG_SURFACE *s, int along, AG_SNODE **M);

/* The knot values of the positions of node0's line along one direction
 * (ag_srf_line_len of them) into K: 1; 0 when the line is broken. */
int ag_srf_line_knots(AG_SURFACE *s, int along, double *K);

/* out = (1 - a) P + a Q over the point width w; with rat 1 (points stored
 * with their weight last, not multiplied) the weight is combined first and
 * the dim coordinates with a's share of the weight. */
void ag_srf_cp_comb(double a, const double *P, const double *Q, double *out, int dim, int w,
                    int rat);

#endif
