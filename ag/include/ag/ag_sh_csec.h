/* ag_sh_csec.h: sections of one shell by another: A's side split off
 * along the chains of new tedges B cuts into it, the chains of both sides
 * kept (for the shell intersection worker), and the cut entry's branch
 * for curve cutters.  The shell booleans that share this front half are
 * in ag_sh_bool.h. */
#ifndef AG_AG_SH_CSEC_H
#define AG_AG_SH_CSEC_H

#include "ag/ag_sh_segs.h"

/* Error-hook routine of ag_sh_csec (category 904, severity 2) and its
 * errors. */
#define AG_ERR_SH_CSEC 7714
enum {
  AG_SH_CSEC_ERR_DATA = 1,    /* tedge x face data of either shell */
  AG_SH_CSEC_ERR_PAIRS = 3,   /* the face-pair intersections */
  AG_SH_CSEC_ERR_ENDS = 4,    /* A's tedges split at the chain ends */
  AG_SH_CSEC_ERR_REFINE = 5,  /* the chain ends re-pointed at the pieces */
  AG_SH_CSEC_ERR_ORDER = 6,   /* A's chains ordered and joined */
  AG_SH_CSEC_ERR_SPLIT = 7,   /* A's faces split along the chains */
  AG_SH_CSEC_ERR_CHECK = 8    /* the new shell fails its check or has a
                                 naked tedge neither on a chain nor naked
                                 in A before */
};

/* The section of A by B with tolerance tol: A's faces split along the
 * chains B cuts into them (no open chain end allowed) and A's remaining
 * faces, the side of each chain its direction keeps, as a new shell
 * (boxed, outer by ray parity when closed, continuity of its naked
 * tedges reset); A is left without faces.  B is not changed.  The new
 * shell must pass ag_check and have naked tedges only along the chains
 * or where A was naked already, whatever the checking switch says.
 * Null with *status untouched when A, B or status is null, the boxes lie
 * more than AG_SH_CSEC_BOX_TOL apart or no chain crosses A.  On a failure
 * null, the error hook called with AG_ERR_SH_CSEC and AG_SH_CSEC_ERR_*
 * (*status nonzero; inner routines report first, and a step during which
 * an evaluation failed fails with the evaluator's routine id and code
 * reported first) and A possibly split in part: callers work on copies. */
AG_SHELL *ag_sh_csec(AG_SHELL *A, AG_SHELL *B, double tol, int *status);
/* The last step of a section: A's faces split along *XA
 * (ag_sh_split_faces) and handed to a new shell (ag_sh_from_faces), A
 * left without faces.  After the split *XA is freed and null (its tedges
 * belong to A's faces).  Null when *XA is empty, when the split sets
 * *status, when A has no face left, or when the shell cannot be
 * allocated (A keeps its faces then). */
AG_SHELL *ag_sh_csec_finish(AG_SHELL *A, AG_FACE_TEDLS **XA, int *status);

/* Error-hook routine of ag_sh_sh_segs (category 904, severity 2). */
#define AG_ERR_SH_SH_SEGS 7720
enum {
  AG_SH_SH_SEGS_ERR_DATA = 1,   /* tedge x face data of either shell */
  AG_SH_SH_SEGS_ERR_PAIRS = 3,  /* the face-pair intersections */
  AG_SH_SH_SEGS_ERR_ORDER = 4   /* ordering either segment list */
};
/* Boxes of two shells farther apart than this give no section. */
#define AG_SH_CSEC_BOX_TOL 2e-6

/* The chains of new tedges that the faces of A and B cut into each other
 * (tolerance tol), filed face by face in *XA for A's faces and *XB for
 * B's, each list ordered and its chains joined at their vertices with
 * open ends allowed.  The shells' own tedges are not split.  *code:
 *   0  done: both lists may be empty (also when A or B is null, when a
 *      list is not empty on entry, nothing being done then, or when the
 *      boxes lie more than AG_SH_CSEC_BOX_TOL apart);
 *   1  tedges of one shell cross faces of the other but no segment was
 *      made (both lists empty);
 *  -1, -3, -4  the step AG_SH_SH_SEGS_ERR_* failed (also when an
 *      evaluation failed during it: the hook is first called with the
 *      evaluator's routine id and code): both lists freed with their
 *      tedges and the error hook called with AG_ERR_SH_SH_SEGS and the
 *      error on a status word of this routine's own (the caller's words
 *      are untouched).
 * Nothing for a null code address. */
void ag_sh_sh_segs(AG_SHELL *A, AG_SHELL *B, double tol, AG_FACE_TEDLS **XA,
                   AG_FACE_TEDLS **XB, int *code);

/* The cut of an object by a curve-like cutter (the cut entry's curve
 * branch).  No cut by a curve is defined, so nothing is made.
 * @return -1 null result address (nothing touched); -2 ob or crv null
 *         (*out cleared); -5 not cut by this cutter (*out null). */
int ag_cut_by_crv(AG_OB *ob, AG_CURVE *crv, AG_OB **out);

#endif
