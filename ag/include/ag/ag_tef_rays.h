/* ag_tef_rays.h: which rays of a face/face intersection curve leave a
 * point where one face's boundary crosses the other face's surface, for
 * one face at a time: the ray triples of a transversal crossing, the
 * sense of a direction along the other face's boundary tedge, and the
 * small direction tests the tangential cases share. */
#ifndef AG_AG_TEF_RAYS_H
#define AG_AG_TEF_RAYS_H

#include "ag/ag_drv.h"
#include "ag/ag_tefx.h"

/* Routine ids reported through the error hook (category AG_ERR_CATEGORY,
 * severity AG_ERR_SEVERE). */
#define AG_ERR_TEF_VTX_CASE 6866
#define AG_ERR_TE_DIR_SENSE 6858

/* Error numbers of AG_ERR_TEF_VTX_CASE. */
#define AG_VTXC_ERR_PARALLEL 1  /* the two normals are parallel */
#define AG_VTXC_ERR_TURN 2      /* the boundary's turn is degenerate */
#define AG_VTXC_ERR_TAN1 3      /* te1's tangent cannot be evaluated */
#define AG_VTXC_ERR_TAN2 5      /* te2's tangent cannot be evaluated */
#define AG_VTXC_ERR_PERP1 7     /* te1's tangent is off the own tangent plane */
#define AG_VTXC_ERR_PERP2 8     /* te2's tangent is off the own tangent plane */
#define AG_VTXC_ERR_KIND 10     /* a kind code outside -2..4 */
#define AG_VTXC_ERR_EDGE1 13    /* te1 has no 3D edge (own or twin's) */
#define AG_VTXC_ERR_EDGE2 14    /* te2 has no 3D edge */

/* A ray triple: present (1 the ray belongs to this face's part of the
 * intersection), on-tedge (1 the ray starts on the face's boundary) and
 * side (+1 or -1 when the ray runs along a tedge lying on the other
 * surface, else 0). */
enum { AG_RAY_PRESENT = 0, AG_RAY_ON_TEDGE = 1, AG_RAY_SIDE = 2 };

/* The rays of the intersection line at a transversal crossing of one
 * face's boundary with the other face's surface.  The boundary arrives
 * along te1 at record r1 and leaves along te2 at r2 (te2 = te1, r2 = r1
 * inside a tedge); each record's current crossing point (cur) is the
 * one met on the other face.  N_own and N_other are the unit oriented
 * normals of this face and the other face there; the intersection
 * direction is D = unit(N_other x N_own).  first gets the triple of the
 * ray +D, second of -D; both are cleared on entry.  side (0 a tedge of
 * face A, 1 of face B) is handed to the twin-face side test.  Pieces of
 * the boundary lying along the other face's boundary are settled by
 * ag_tef_bnd_sense; when that test fails (its codes 2 to 5) the call ends
 * with both triples empty and the status untouched: this face gives the
 * crossing no rays, and the crossing is not failed.
 * @return 0 triples decided;
 * @return 1 triples empty: a failed boundary-sense test (status left), or
 *         an error passed to the hook under AG_ERR_TEF_VTX_CASE (the
 *         AG_VTXC_ERR_* numbers; the default hook stores the routine id
 *         in *status), or a twin-face side test that set the status. */
int ag_tef_vtx_case(int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                    const double *N_own, const double *N_other, int first[3], int second[3],
                    int *status);

/* The sense of direction T against the boundary tedge the crossing point
 * x lies on (x->bte at x->bt), that tedge taken in face's orientation.
 * @return +1 along it, -1 against it;
 * @return 2 the tedge has no 3D edge (own or twin's), 3 it does not lie
 *         on face, 4 its edge cannot be evaluated, 5 T is perpendicular to
 *         it (or x has no tedge: 2). */
int ag_tef_bnd_sense(const double *T, AG_FACE *face, const AG_TEFXD_PT *x);

/* The sense of direction T against tedge te at edge parameter t in its
 * face's orientation: -1 when T . tau <= 0, else +1 (tau the edge's first
 * derivative, negated when the face's flipnorm differs from te's revedge).
 * @return +1 or -1; 0 when te, its face or its 3D edge (own or twin's) is
 *         missing or the edge cannot be evaluated: the error hook is then
 *         called with AG_ERR_TE_DIR_SENSE, error 1. */
int ag_te_dir_sense(const double *T, double t, AG_TEDGE *te, int *status);

/* 1 when X lies strictly inside the angle that turns positively about N
 * from A to B, else 0; a direction within sqrt(eps) of collinear with A
 * (or B) counts when it points the same way as A (or B). */
int ag_dir_between(const double *X, const double *A, const double *B, const double *N);

/* ------------------------------------------------------------------------
 * Tangential crossings: the rays of one branch (ag_tef_vtx_edge) or of two
 * branches (ag_tef_vtx_face) of the intersection through a point where
 * the two surfaces touch, for one face whose boundary passes the point
 * (te1 arriving at r1, te2 leaving at r2; te2 = te1, r2 = r1 inside a
 * tedge).  A triple here has a signed present value: +1 or -1 the ray runs
 * along that multiple of the branch direction, 0 no ray.  fown and fother
 * are the order-2 frames of this face's and the other face's surfaces at
 * the point (for the twin-face test); N_own, N_other their unit oriented
 * normals.  All triples are cleared on entry.
 * ------------------------------------------------------------------------ */
#define AG_ERR_TEF_VTX_EDGE 6869
#define AG_ERR_TEF_VTX_FACE 6870
/* Error numbers of both routines. */
#define AG_TANR_ERR_KIND 1   /* a kind code 0 left unresolved (6870 only) */
#define AG_TANR_ERR_TURN 2   /* the boundary's turn cannot be found */
#define AG_TANR_ERR_SIDE 3   /* the twin-face test set the status */
#define AG_TANR_ERR_SENSE 4  /* a boundary-sense test failed */

/* One branch along D.  m1, m2 are the march-step answers of the two
 * surfaces (ag_ss_march_step: each +2 or -2).  first gets the ray that
 * arrives along te1's side (a node of code +2 on face A), second the one
 * along te2's side (code -2).  Where the march answers differ in sign,
 * they are read as for an other face keeping its surface's normal (sg
 * negated when that face is turned over), so that turning either face
 * over keeps the rays where the intersection runs.
 * @return 0; 1 after an error passed to the hook under
 *         AG_ERR_TEF_VTX_EDGE (AG_TANR_ERR_*; a missing record, crossing
 *         point or face counts as AG_TANR_ERR_TURN).  Triples written
 *         before an error stay written. */
int ag_tef_vtx_edge(int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                    const double *D, int m1, int m2, const double *N_own,
                    const double *N_other, AG_DRV_NODE *fown, AG_DRV_NODE *fother,
                    int first[3], int second[3], int *status);

/* Two branches D1 and D2.  out1 gets the two triples of rays along D1
 * (nodes of code +2 from te1), out2 those along D2 (code -2 from te2);
 * out1[k] and out2[k] are paired under one vertex id.
 * @return 0; 1 after an error passed to the hook under
 *         AG_ERR_TEF_VTX_FACE (AG_TANR_ERR_*). */
int ag_tef_vtx_face(int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                    const double *D1, const double *D2, const double *N_own,
                    const double *N_other, AG_DRV_NODE *fown, AG_DRV_NODE *fother,
                    int out1[2][3], int out2[2][3], int *status);

#endif
