/* ag_xcf_int.h: internals shared by the curve/face crossing sources
 * (ag_xcf_node.cpp, ag_x_crv_te.cpp, ag_x_crv_face.cpp): the machine
 * tolerance and the ring surgery on crossing records. */
#ifndef AG_XCF_INT_H
#define AG_XCF_INT_H

#include "ag/ag_xcf.h"

/* The square root of the machine epsilon: parameters this close are one. */
#define AG_XCF_SQRT_EPS 1.4901161193847656e-08
#define AG_XCF_EPS_M 2.220446049250313e-16

/* Takes n out of the ring *ring (the head moves on when it is n); n is
 * left a ring of itself. */
void ag_xcf_unlink(AG_XCF_NODE **ring, AG_XCF_NODE *n);
/* Unlinks and frees *n; *n null. */
void ag_xcf_free_node(AG_XCF_NODE **ring, AG_XCF_NODE **n);
/* Links the lone record n before q (at the end for null q; as the new
 * head when q is the head). */
void ag_xcf_insert_before(AG_XCF_NODE **ring, AG_XCF_NODE *n, AG_XCF_NODE *q);

#endif
