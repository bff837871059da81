/* ag_sh_csec.h: sections of one shell by another: the chains of new
 * tedges that the faces of two shells cut into each other (both sides
 * kept, for the shell intersection worker), and the cut entry's branch
 * for curve cutters.  The shell booleans that share this front half are
 * in ag_sh_bool.h. */
#ifndef AG_AG_SH_CSEC_H
#define AG_AG_SH_CSEC_H

#include "ag/ag_sh_segs.h"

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
 *  -1, -3, -4  the step AG_SH_SH_SEGS_ERR_* failed: both lists freed with
 *      their tedges and the error hook called with AG_ERR_SH_SH_SEGS and
 *      the error on a status word of this routine's own (the caller's
 *      words are untouched).
 * Nothing for a null code address. */
void ag_sh_sh_segs(AG_SHELL *A, AG_SHELL *B, double tol, AG_FACE_TEDLS **XA,
                   AG_FACE_TEDLS **XB, int *code);

/* The cut of an object by a curve-like cutter (the cut entry's curve
 * branch).  No cut by a curve is defined, so nothing is made.
 * @return -1 null result address (nothing touched); -2 ob or crv null
 *         (*out cleared); -5 not cut by this cutter (*out null). */
int ag_cut_by_crv(AG_OB *ob, AG_CURVE *crv, AG_OB **out);

#endif
