/* ag_join_sh.h: joins of shells and faces along their naked edges, the
 * merge of two successive naked edges of a loop, and taking a face out
 * of its shell.  The edge-level joins they rest on are in ag_te_join.h. */
#ifndef AG_AG_JOIN_SH_H
#define AG_AG_JOIN_SH_H

struct AG_OB;
struct AG_SHELL;
struct AG_FACE;
struct AG_TEDGE;

/* Copies of two shell-like objects sewn into one shell where their naked
 * edges meet within twice the distance tolerance (B tried as it is, then
 * turned inside out); the result's outer flag says whether it closed.
 * The inputs are not changed.
 * 0 with the joined shell in *out (the caller's); -1 null out, a missing
 * object, A equal to B, one the owner of the other, or one not
 * convertible to a shell; -2 no pair of edges joined; -99 result checking
 * is on and the shell failed its check (deleted). */
int ag_join_sh_sh(AG_OB *A, AG_OB *B, AG_SHELL **out);
/* A copy of the face-like A joined into a copy of the shell-like B (the
 * face tried as it is and with its normal turned); the codes of
 * ag_join_sh_sh, -1 also when A is not convertible to a face. */
int ag_join_face_sh(AG_OB *A, AG_OB *B, AG_SHELL **out);
/* Merges the naked edge *B into the naked edge A that it directly
 * follows in one loop: both made to run with their parameter curves, B's
 * parameters continued after A's, the junction moved to the midpoint of
 * the two ends (the distances moved widen the tolerances), the curves
 * joined, the larger tolerances kept, mono 1 only when both were, gcon
 * -1; B is unlinked and deleted, and the gap at the junction and along
 * the edge widens A's tolerances.
 * 0 (*B cleared); -1 when B does not directly follow A, either has a
 * twin, only one of them has a 3D curve, or a curve is missing (nothing
 * changed). */
int ag_edge_merge(AG_TEDGE *A, AG_TEDGE **B);
/* Takes the face out of its shell: the next face becomes the first when
 * it was, the face is left alone (no owner) and the shell open (outer 0);
 * every twin pair with another face is undone, the edge without a 3D
 * curve getting a copy of the shared one, both with gcon -1.  Twins
 * within the face stay.
 * 0; -1 for a null face, a face without shell or its shell's only face. */
int ag_face_extract(AG_FACE *F);

#endif
