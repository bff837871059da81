/* ag_trim.h: the trim dispatcher that picks a worker by the class of the
 * object trimmed, the split of a curve at a point, and the split of a
 * trimmed edge in two within its loop. */
#ifndef AG_AG_TRIM_H
#define AG_AG_TRIM_H

#include "ag/ag_topo.h"

/* Trims A by B into *out (set to null first): -1 null out, -2 A or B
 * null, -3 A a point, -4 A a trimmed edge, -5 A a loop; a curve by a
 * point splits at the point's foot (ag_split_crv_at); a surface, a face
 * or a shell of one face is split by ag_cut_face_by_ob, another shell cut
 * by ag_cut_ob (the list of pieces in *out).  A worker's -99 is passed
 * on, its other failures give -6, success 0.  Curves by other objects and
 * curve lists go to the curve cutters, which this kernel does not have
 * yet: those rows answer -6 as a worker failure does.  Any other class
 * (splines among them) 0 with *out null. */
int ag_trim_obj(AG_OB *A, AG_OB *B, AG_OB **out);
/* Splits a copy of the curve at *t, or (t null) at the foot of P: a new
 * list holding the part before, then the part after (cursor on the
 * last), into *out.  0; -3 not a curve, -4 P not projected, -5 the
 * parameter not strictly inside the domain, -6 the copy or split failed,
 * -99 a part failed the result check (checking on). */
int ag_split_crv_at(AG_OB *crv, const double *P, const double *t, AG_OB **out);
/* Places the junction of two p-curve parts at the surface parameters of
 * the first control point of the later 3D part edge (knot there negated
 * when revedge is 1): the last knot and control point of before's last
 * piece and the first of after's first piece.  On a plane the point's
 * own plane parameters, else Newton from after's first point to 1e-8;
 * when that fails nothing changes. */
void ag_te_split_pcrv_fix(int revedge, AG_CURVE *edge, AG_CURVE *before, AG_CURVE *after,
                          AG_SURFACE *srf, int *status);
/* Splits te (owning its 3D curve) at 3D parameter t into two edges that
 * follow each other in the loop: with revedge 0 the new edge, holding the
 * parts before t, goes before te; with revedge 1 it goes after te and
 * holds the 3D part before t and the p-curve part after -t.  The new
 * edge copies te's owner, tolerances, revedge, gcon and mono, no twin.
 * The new edge; null when t is not strictly inside, te has no own 3D
 * curve or p-curve, or a split fails (nothing changed then). */
AG_TEDGE *ag_te_split(double t, AG_TEDGE *te, int *status);

#endif
