/* ag_face_side.h: a face evaluated with its orientation (the surface
 * normal reversed where the face's flipnorm is set), its derivative frame,
 * curve derivatives turned with a flag, and the tests of which side of a
 * face a direction at a boundary crossing points to. */
#ifndef AG_AG_FACE_SIDE_H
#define AG_AG_FACE_SIDE_H

#include "ag/ag_drv.h"
#include "ag/ag_topo.h"

/* Routine ids the side tests report through the error hook (category
 * AG_ERR_CATEGORY, severity AG_ERR_SEVERE), and their error numbers. */
#define AG_ERR_FACE_DIR_SIDE 6877
#define AG_ERR_FACE_DIR_SIDE1 6878
#define AG_ERR_FACE_DIR_SIDE2 6879
#define AG_SIDE_ERR_EVAL 1  /* the face F cannot be evaluated at its point */
#define AG_SIDE_ERR_CURV 2  /* a normal curvature cannot be evaluated */
#define AG_SIDE_ERR_POLE 3  /* 6877, 6878: a parameter point on a pole;
                               6879: a direction that cannot be formed in a
                               parameter plane */

/* Point P, first partials Su and Sv (each may be null) and unit normal N
 * of the face's surface at (u, v), N reversed when the face's flipnorm is
 * set; points and partials are never changed by the orientation.
 * @return 0 sound normal; 1 from the collapsed-side fallback of a
 *           degenerate cross product;
 * @return -1 no face, no surface, a failed evaluation or no normal. */
int ag_eval_face_nrm(double u, double v, AG_FACE *face, double *P, double *Su, double *Sv,
                     double *N);
/* ag_eval_face_nrm without the partials.  @return as ag_eval_face_nrm. */
int ag_eval_face_pn(double u, double v, AG_FACE *face, double *P, double *N);
/* The surface's order-2 frame at uv into the frame whose S node is given
 * (linked by ag_frame_init_o2 or ag_frame_list6: S, Su, Sv, Suu, Suv, Svv)
 * and the face's unit normal N (reversed for a flipped face).
 * @return 1 done; 0 no face, no frame, a failed evaluation or no normal. */
int ag_face_frame(const double *uv, AG_FACE *face, AG_DRV_NODE *frame, double *N);
/* The first derivative D of the curve (any one-parameter object) at t,
 * negated in the curve's dimension when flag is not 0.
 * @return the evaluation's result (negative when it failed; D is then
 *           not negated). */
int ag_crv_d1_neg_if(int flag, double t, AG_OB *crv, double *D);

/* ------------------------------------------------------------------------
 * Direction-side tests.  Each decides whether the unit direction d at a
 * crossing on face F lies on the inner side (1) or not (0) with respect
 * to reference directions; a tie in first order is decided by second-
 * order terms k(G, p, v): the normal curvature of face G (its normal,
 * flipnorm honoured) at its parameter point p along the direction N x v
 * in which a curve through p across v leaves.  s-tests use the tolerance
 * sqrt(machine epsilon), curvature differences the distance tolerance
 * AG_SIDE_CURV_TOL.  Without a face F each returns 1.  A failure calls the
 * error hook with the routine's id and error number (status last) and
 * gives 0.
 * ------------------------------------------------------------------------ */
#define AG_SIDE_CURV_TOL 1e-6

/* Side of d against the reference direction w on face F (n its normal at
 * pF): (d x n).w below -sqrt(eps) 1, above sqrt(eps) 0; otherwise with w
 * on the normal's back side (w.n <= 0) 1 when k(Y, pY, d) + k(F, pF, -d)
 * > 0; else by diff = k(X, pX, -d) - k(F, pF, -d): 1 above the tolerance,
 * 0 below minus it, and flag (0 or 1) in between.
 * @return 1 or 0; 0 also after AG_SIDE_ERR_EVAL, AG_SIDE_ERR_CURV or
 *           AG_SIDE_ERR_POLE (routine AG_ERR_FACE_DIR_SIDE1). */
int ag_face_dir_side1(int flag, const double *d, const double *w, AG_FACE *X, AG_FACE *Y,
                      AG_FACE *F, const double *pX, const double *pY, const double *pF,
                      int *status);
/* Side of d within the sector of the edge directions e1 (in) and e2 (out)
 * on face F: by a = (d x e1).e2, b = (d x n).e2 and b1 = (d x n).e1, with
 * the curvature terms of faces Y (along d) and X (along -d) against F's
 * where b or b1 vanish; flag decides a curvature tie.
 * @return 1 or 0; 0 also after an error (routine AG_ERR_FACE_DIR_SIDE). */
int ag_face_dir_side(int flag, const double *d, const double *e1, const double *e2,
                     AG_FACE *X, AG_FACE *Y, AG_FACE *F, const double *pX, const double *pY,
                     const double *pF, int *status);
/* Side of d at a tangential crossing of the other face X and the own
 * face Y (unit normals NX, NY there, their order-2 frames fX, fY at the
 * crossing) against the twin face F at pF: by the normal curvatures kY of
 * Y along NY x d and kX of X along d x NX (each resolved in its parameter
 * plane from its frame) and kF = k(F, pF, -d); flag decides a tie.
 * @return 1 or 0; 0 also after an error (routine AG_ERR_FACE_DIR_SIDE2;
 *           AG_SIDE_ERR_POLE for a direction that cannot be formed,
 *           a missing face X or Y or frame included). */
int ag_face_dir_side2(int flag, const double *d, const double *NX, const double *NY,
                      AG_FACE *X, AG_FACE *Y, AG_FACE *F, AG_DRV_NODE *fX, AG_DRV_NODE *fY,
                      const double *pF, int *status);

#endif
