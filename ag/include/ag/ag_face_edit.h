/* ag_face_edit.h: planar faces from one closed curve, and the trimmed
 * edge domains put back into their standard form after a reversal. */
#ifndef AG_AG_FACE_EDIT_H
#define AG_AG_FACE_EDIT_H

#include "ag/ag_topo.h"

/* Status codes of the planar-face builders. */
#define AG_PLANAR_NO_HOLE 3
#define AG_PLANAR_NOT_CLOSED 6
#define AG_PLANAR_NOT_PLANAR 7

/* A planar face bounded by a copy of the closed 3-D curve crv: the plane
 * normal is the negated fitted normal, the origin the curve's start, the
 * in-plane axes built from the normal's largest components; the copy
 * (clamped and closed when it is one piece) is projected onto the plane,
 * cut into one-span pieces at every interior knot and bounded by
 * ag_face_planar.  Null with *status 6 when the curve is not closed or not
 * 3-D, 7 when it is not planar; null for a failed step.  The tolerances
 * are those of the callers' other planar builders and not used here. */
AG_FACE *ag_face_planar_crv(AG_CURVE *crv, double tol, double petol, int *status);
/* After a face is reversed: its p-curves made monotone (on failure the
 * face is left), then for every edge with a 3-D curve a reversed edge
 * without twin gets its curve reversed and revedge cleared; the 3-D curve
 * starts at 0; the p-curve starts at 0, or ends at 0 for a reversed edge;
 * the twin's p-curve likewise by its own revedge. */
void ag_face_norm_te_domains(AG_FACE *face, int *status);

/* Junction order at a point where three curves of one dimension meet at
 * t1, t2, t3, seen along N (2-D curves: along +z, N not read): C1 taken
 * leaving the point (f1 0: its tangent from the right; 1: from the left,
 * negated), C2 arriving (f2 0: from the left; 1: from the right,
 * negated), C3 leaving (as C1 with f3).  1 when C1 leaves inside the
 * sector that turns counter-clockwise about N from C3's leaving direction
 * to C2's arriving one reversed (the inside of a loop at a vertex where
 * C2 arrives and C3 leaves), 0 when outside.  Tangents within the angular
 * tolerance of a side are told apart by the chords to the points a
 * thousandth of the domain along; *a (*b) is 1 when that was needed on
 * C3's (C2's) side.  -1 with *status 1 dimensions differ, 2 below 2, 3
 * above 3, 11/21/31 evaluating C1/C2/C3 failed, 15/25/35 that tangent is
 * not perpendicular to N within min(sin 0.5 degree, 0.01), 113 no
 * decision (or a mode other than 0). */
int ag_x_pln_crv_seg(int mode, const double *N, int f1, double t1, AG_CURVE *C1, int f2,
                     double t2, AG_CURVE *C2, int f3, double t3, AG_CURVE *C3, int *a, int *b,
                     int *status);

/* A loop of edges from a 3-D curve lying on the face's surface, owned by
 * the face but not linked into its loops: each spline piece is projected
 * onto the surface (ag_prj_bs_srf with tol and petol) and becomes an edge
 * with a copy of the piece as 3-D curve (e_tol tol; pe_tol petol where
 * the projection was fitted, else 0), the p-curves welded end to start
 * and made monotone.  A closed curve whose p-curve ends lie within a
 * quarter of the surface's u and v ranges is welded shut with btype -2;
 * otherwise btype -1.  A curve of negative form gives a ring of one-edge
 * loops, one per piece (btype -1).  Null when a projection or monotone
 * pass fails (everything built is deleted). */
AG_BOUNDARY *ag_bnd_from_crv_on_face(AG_CURVE *crv, AG_FACE *face, double tol, double petol,
                                     int *status);
/* Adds a hole to the face from a closed curve on its surface: 0 added (a
 * clockwise loop, btype 1, linked last); 1 the loop could not be built or
 * the status word was set; 2 the loop runs counter-clockwise (deleted); 3
 * the face has no loop; 0 also for a null face or curve. */
int ag_face_trim_crv(AG_CURVE *crv, AG_FACE *face, double tol, double petol, int *status);

#endif
