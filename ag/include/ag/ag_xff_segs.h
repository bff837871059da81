/* ag_xff_segs.h: the segment nodes of a face/face (or shell/shell)
 * set-up, made from the crossings of each side's tedges with the other
 * side's faces: one node per ray along which an intersection curve leaves
 * a crossing into both faces (or runs along a boundary), filed in the
 * holder by face pair.  Transversal crossings, tangential ones (one or
 * two branches through the point), tedges lying on the other surface,
 * tedges on collapsed sides; and the wedge tests of a direction at a
 * boundary corner. */
#ifndef AG_AG_XFF_SEGS_H
#define AG_AG_XFF_SEGS_H

#include "ag/ag_ffx.h"
#include "ag/ag_tef_rays.h"

/* Progress tick id polled after every crossing record. */
#define AG_XFF_SEGS_TICK 6880
/* Routine id of the error hook when a node cannot be allocated or filed
 * (error 1) or a face cannot be evaluated at a crossing (error
 * AG_XFF_SEGS_ERR_EVAL). */
#define AG_ERR_XFF_SEGS 6880
#define AG_XFF_SEGS_ERR_EVAL 2
/* A crossing inside the other face with no matching record on the other
 * side gives nodes only when its closeness to the other face's boundary
 * exceeds -AG_XFF_SEGS_CLOSE machine epsilons. */
#define AG_XFF_SEGS_CLOSE 10.0

/* Case numbers of the builders, as ag_xff_segs reports them. */
enum {
  AG_XFF_CASE_FACE = 1,     /* inside a tedge, inside the other face */
  AG_XFF_CASE_EDGE_EDGE = 3,/* two tedges crossing inside both */
  AG_XFF_CASE_EDGE_VTX = 4, /* inside a tedge at a vertex of the other face */
  AG_XFF_CASE_VTX_IN = 5,   /* a vertex inside the other face */
  AG_XFF_CASE_PAIR = 6,     /* two vertices meeting */
  AG_XFF_CASE_SING = 7      /* a tedge without a 3D edge */
};

/* Where the last failing builder of ag_xff_segs_ex is kept. */
struct AG_XFF_SEGS_FAIL {
  int kase;   /* its case number, 0 when every builder succeeded */
  int status; /* the status word it left (the error hook's value: the
                 routine id under the default hook) */
  int count;  /* the number of builders that failed */
};

/* The segment nodes of every crossing of list A (A's tedges against B's
 * faces) and list B (B's against A's) into holder, vertex ids handed out
 * as ++*counter; both set serves both sides of every tedge pair (shell
 * operations), else only the side on the tedge's own face unless the twin
 * lies on the same face.  A builder's failure is recorded, its status
 * cleared, and the work goes on with the next record; afterwards the
 * points of the nodes sharing an id are averaged (ag_ffseg_avg_ends).
 * @return 0 every builder succeeded;
 * @return the case number (AG_XFF_CASE_*) of the last failing builder;
 * @return 99 the progress callback asked to stop at tick
 *         AG_XFF_SEGS_TICK (the nodes made so far stay in the holder, not
 *         averaged). */
int ag_xff_segs(AG_TEFX *listA, AG_TEFX *listB, int *counter, AG_FFX_HOLDER *holder,
                int both);
/* ag_xff_segs keeping the last failure in *fail (may be null). */
int ag_xff_segs_ex(AG_TEFX *listA, AG_TEFX *listB, int *counter, AG_FFX_HOLDER *holder,
                   int both, AG_XFF_SEGS_FAIL *fail);

/* ------------------------------------------------------------------------
 * Builders.  Each serves one crossing record r of tedge te (a tedge of
 * list A for the _a builders, of list B for _b; the sides of a tedge pair
 * are side 0, the tedge holding the 3D edge, with r's uvA, and side 1,
 * its twin, with uvB) and adds its nodes for (face A, face B); all nodes
 * of one crossing are added together or not at all.  A missing record or
 * crossing point, a face that cannot be evaluated or parallel normals end
 * a builder quietly; the errors of the ray decisions, the tangential
 * workers and the direction solve (ag_ssx_set_dir) are left in *status.
 * ------------------------------------------------------------------------ */
/* Inside te at r, inside face B (or with no matching record of B). */
void ag_tef_seg_face_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, int *counter,
                       AG_FFX_HOLDER *holder, int *status);
/* The same for a tedge te of face B inside face A. */
void ag_tef_seg_face_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listB, int *counter,
                       AG_FFX_HOLDER *holder, int *status);
/* Inside te at r and inside B's tedge o2 at its record r2. */
void ag_tef_seg_edge_edge(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, AG_TEDGE *o2,
                          AG_TEFXD *r2, int *counter, AG_FFX_HOLDER *holder, int both,
                          int *status);
/* Inside te (of list own) at a vertex of the other face (tedges of list
 * other); _b for a tedge of face B at a vertex of face A. */
void ag_tef_seg_edge_vtx_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, AG_TEFX *listB,
                           int *counter, AG_FFX_HOLDER *holder, int both, int *status);
void ag_tef_seg_edge_vtx_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listB, AG_TEFX *listA,
                           int *counter, AG_FFX_HOLDER *holder, int both, int *status);
/* r at a vertex of te, inside the other face: served from the tedge that
 * ends there (one side at most). */
void ag_tef_vtx_in_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, int *counter,
                     AG_FFX_HOLDER *holder, int both, int *status);
void ag_tef_vtx_in_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listB, int *counter,
                     AG_FFX_HOLDER *holder, int both, int *status);
/* The vertex te -> next (records r, r_next) inside the other face,
 * transversal. */
void ag_tef_seg_vtx_a(AG_TEDGE *te, AG_TEFXD *r, AG_TEDGE *next, AG_TEFXD *r_next,
                      AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status);
void ag_tef_seg_vtx_b(AG_TEDGE *te, AG_TEFXD *r, AG_TEDGE *next, AG_TEFXD *r_next,
                      AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status);
/* A vertex of face A (te at r) meeting a vertex of face B. */
void ag_tef_seg_pair(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *listA, AG_TEFX *listB, int *counter,
                     AG_FFX_HOLDER *holder, int both, int *status);
/* The crossings of a tedge without a 3D edge (on a collapsed side), from
 * the surface/surface point records its crossings carry; s = +1 for a
 * tedge of list A (own = A), -1 for list B.
 * @return 0 done; 1 s is not +-1; 2 a record without point record; 3 a
 *         point record whose flag is not 1; 4 a crossing naming a tedge
 *         of the other face whose record there does not meet the own face
 *         inside (a crossing that is so met is served from that record
 *         and skipped here);
 *         5 a nonzero side-0 tangency code; 6 a neighbour tedge without
 *         node; 7 a neighbour without records or whose end record does not
 *         lie at the point; 9 a direction code 0; 8 a node that cannot be
 *         made or filed (the nodes made before stay). */
int ag_tef_seg_sing(int s, AG_TEFX_NODE *node, int *counter, AG_TEFX *own, AG_TEFX *other,
                    AG_FFX_HOLDER *holder);

/* ------------------------------------------------------------------------
 * Tangential crossings and tedges lying on the other surface
 * ------------------------------------------------------------------------ */
/* Face A's boundary (arriving along te1 at r1, leaving along te2 at r2;
 * te2 = te1 inside a tedge) touching face B's interior tangentially: the
 * branches through the point, their rays by ag_tef_vtx_edge (one branch,
 * when both march-step answers are +-2) or ag_tef_vtx_face (two).  _b is
 * the same for face B's boundary in face A. */
void ag_tef_seg_turn_a(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                       AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status);
void ag_tef_seg_turn_b(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                       AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status);
/* A tangential crossing where face A's te1 -> te2 meets face B's
 * o_in -> o_out: the rays both faces accept. */
void ag_tef_seg_turn_ab(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                        AG_TEFX *list, AG_TEDGE *o_in, AG_TEFXD *r_in, AG_TEDGE *o_out,
                        AG_TEFXD *r_out, int *counter, AG_FFX_HOLDER *holder, int *status);
/* A vertex te -> next of face A inside face B where the tedges lie on B's
 * surface (tangency code 2; any other code makes nothing): a ray along
 * each tedge that runs into face B. */
void ag_tef_seg_vtx_other(AG_TEDGE *te, AG_TEFXD *r, AG_TEDGE *next, AG_TEFXD *r_next,
                          AG_TEFX *list, int *counter, AG_FFX_HOLDER *holder, int *status);
/* Tedges of both faces meeting on a common surface (tangency code 2 only):
 * a ray along te1 and one along te2 where each runs into the other face
 * (the wedge of o_in, o_out) or along its boundary. */
void ag_tef_seg_other_ab(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                         AG_TEFX *list, AG_TEDGE *o_in, AG_TEFXD *r_in, AG_TEDGE *o_out,
                         AG_TEFXD *r_out, int *counter, AG_FFX_HOLDER *holder, int *status);

/* Two branch directions whose triple product with the normal lies below
 * the sine of the angle tolerance are one branch. */

/* The wedge at a boundary corner is bounded by the ray -a (back along the
 * arriving curve) and the ray b (along the leaving curve); c is the ray
 * tested, with sense -1 (sense +1 tests -c).  Ka, Kb, Kc are curvature
 * vectors (each may be null; they decide only when all three are given),
 * N the normal of the plane (null: +z), dim 2 or 3.
 * @return 0 c outside; 1 inside; 2 along -a; 3 along b; 4 along both (a
 *         smooth boundary); -4 a dimension other than 2 or 3. */
int ag_dir_in_wedge(const double *a, const double *Ka, const double *b, const double *Kb,
                    const double *N, const double *c, const double *Kc, int sense, int dim);
/* The wedge test of the ray of curve crv at t (turned by rev; flag 1 the
 * curve leaves the point, 0 it arrives) against the corner of curve B1
 * (arriving at tB1) and B2 (leaving at tB2), each turned by its rev flag,
 * with the tangents and curvatures taken from the sides the curves lie
 * on.  *f1 / *f2 are 1 when the ray runs along B1 / B2.  The status word
 * is written directly (no error hook): 0; 1 the curves' dimensions differ,
 * 2 or 3 the dimension is below 2 or above 3; 11, 21, 31 the curve, B1 or
 * B2 cannot be evaluated; 15, 25, 35 (3D) its tangent is off the plane of
 * N by more than the angle tolerance (at least 0.01 in sine); 113 an
 * unexpected wedge answer.
 * @return 1 in the wedge or along a side; 0 outside; -1 on error. */
int ag_te_dir_in_wedge(int flag, const double *N, int rev, double t, AG_OB *crv, int revB1,
                       double tB1, AG_OB *crvB1, int revB2, double tB2, AG_OB *crvB2, int *f1,
                       int *f2, int *status);

#endif
