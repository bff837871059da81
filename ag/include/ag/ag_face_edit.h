/* ag_face_edit.h: planar faces from one closed curve, and the trimmed
 * edge domains put back into their standard form after a reversal. */
#ifndef AG_AG_FACE_EDIT_H
#define AG_AG_FACE_EDIT_H

#include "ag/ag_topo.h"

/* Status codes of the planar-face builders. */
#define AG_PLANAR_NO_HOLE 3
#define AG_PLANAR_NOT_CLOSED 6
#define AG_PLANAR_NOT_PLANAR 7
/* Two fitted plane normals are parallel when the sine of their angle is
 * at most this. */
#define AG_PLANAR_PAIR_SIN 1e-6

/* A curve of a single piece clamped at both ends and marked closed;
 * nothing for null or several pieces. */
void ag_crv_clamp_closed(AG_CURVE *crv);
/* The curve (taken and deleted) as a new curve of one-span pieces, cut at
 * every interior knot whether smooth or not, its form settled; null for
 * null or a failed cut. */
AG_CURVE *ag_crv_span_pieces(AG_CURVE *crv);
/* A planar face bounded by a copy of the closed 3-D curve crv: the plane
 * normal is the negated fitted normal, the origin the curve's start, the
 * in-plane axes built from the normal's largest components; the copy
 * (clamped and closed when it is one piece) is projected onto the plane,
 * cut into one-span pieces at every interior knot and bounded by
 * ag_face_planar.  Null with *status 6 when the curve is not closed or not
 * 3-D, 7 when it is not planar; null for a failed step.  The tolerances
 * are those of the callers' other planar builders and not used here. */
AG_FACE *ag_face_planar_crv(AG_CURVE *crv, double tol, double petol, int *status);
/* A planar face from two 3-D curves.  A closed crv1: the curve with the
 * larger box diagonal (crv2 only when strictly larger) bounds the face
 * (ag_face_planar_crv) and a copy of the other (a single closed piece
 * clamped first) is trimmed in as a hole (ag_face_trim_crv with tol and
 * petol), reversed once when refused; refused again, *status 3 and the
 * face without the hole.  An open crv1: one loop of crv1, a line to the
 * start of crv2 reversed, crv2 reversed and a line back, starting at 0,
 * made into a face.  Null, with the status of ag_face_planar_crv where it
 * set one, when the bounding face cannot be made or a copy fails. */
AG_FACE *ag_face_planar_2crv(AG_CURVE *crv1, AG_CURVE *crv2, double tol, double petol,
                             int *status);
/* Closes the naked loops of the shell (ag_sh_naked_crvs) with planar
 * faces joined to it (ag_sh_add_face_join with tol): two loops in one
 * plane (fitted within tol, normals within AG_PLANAR_PAIR_SIN) get one
 * face with a hole, tried with the second loop as the outer one when the
 * first order gives none or status 3; otherwise, or when no such face
 * results, each loop its own face (ag_face_planar_crv; a face with a
 * status set is dropped).  A cap that joins no edge is deleted.  The
 * number of caps added (0 for no naked loop), the shell's box and outer
 * flag set again when any; -1 for a null shell. */
int ag_sh_cap_planar(AG_SHELL *sh, double tol, double petol);
/* A new shell, alone in its ring, owning the ring of faces (each gets it
 * as owner): its box the union of the faces' boxes, its outer flag set by
 * ray parity when the faces close it (ag_sh_set_outer), else 0.  Null for
 * no faces or a failed allocation (the faces stay with the caller). */
AG_SHELL *ag_sh_from_faces(AG_FACE *faces);
/* A new part, alone in its ring, owning the ring of shells (each gets it
 * as owner); an empty part for null shells.  Null when the part cannot be
 * allocated (the shells stay with the caller). */
AG_PART *ag_part_new(AG_SHELL *shells);
/* The result of ag_cap_srf_sh when no cap was added. */
#define AG_CAP_NONE (-4)
/* A closed shell from a surface-like object into *out: the object made a
 * shell (ag_ob_to_sh) whose naked loops are capped (ag_sh_cap_planar with
 * the kernel distance tolerance for both tolerances).  0; -1 null out;
 * -2 null object; -3 no shell could be made; -4 no cap was added (no
 * naked loop, or none could be capped; the shell is deleted); -99 the
 * shell failed the result check (deleted). */
int ag_cap_srf_sh(AG_OB *ob, AG_SHELL **out);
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
