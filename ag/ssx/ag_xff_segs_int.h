/* ag_xff_segs_int.h: what the segment-node builders of the crossing
 * kinds share: the sides of a tedge pair in a crossing record, and the
 * filing of the nodes of one crossing all together. */
#ifndef AG_XFF_SEGS_INT_H
#define AG_XFF_SEGS_INT_H

#include "ag/ag.h"
#include "ag/ag_xff_segs.h"

/* The side of te in a record of its pair: 0 when te holds the 3D edge
 * (the record's uvA), 1 for the twin (uvB). */
inline int ag_xffs_side(const AG_TEDGE *te) { return te && te->edge ? 0 : 1; }
inline double *ag_xffs_uv(AG_TEFXD *r, int side) { return side ? r->uvB : r->uvA; }
inline double *ag_xffs_uv_of(AG_TEFXD *r, const AG_TEDGE *te) {
  return ag_xffs_uv(r, ag_xffs_side(te));
}
/* The parameter point of r on te's twin side. */
inline double *ag_xffs_uv_twin(AG_TEFXD *r, const AG_TEDGE *te) {
  return ag_xffs_uv(r, 1 - ag_xffs_side(te));
}
/* The tangency code of crossing point x on side. */
inline int ag_xffs_tan(const AG_TEFXD_PT *x, int side) { return side ? x->tanB : x->tanA; }

/* One ray to become a node: everything but the point's own data. */
struct AG_XFFS_RAY {
  int code;
  double D[3];
  AG_TEDGE *teA;
  double tA;
  AG_TEDGE *teB;
  double tB;
  int onA, onB;
  int revA, revB;
};
/* The point the rays of one crossing leave. */
struct AG_XFFS_AT {
  AG_FACE *fA, *fB;
  int id0, id1;
  double P[3];
  int tan;
  double uvA[2], uvB[2];
};
/* Fills the point record of a crossing. */
inline void ag_xffs_at(AG_XFFS_AT &at, AG_FACE *fA, AG_FACE *fB, int id0, int id1,
                       const double *P, int tan, const double *uvA, const double *uvB) {
  at.fA = fA;
  at.fB = fB;
  at.id0 = id0;
  at.id1 = id1;
  for (int i = 0; i < 3; i++) at.P[i] = P[i];
  at.tan = tan;
  at.uvA[0] = uvA[0];
  at.uvA[1] = uvA[1];
  at.uvB[0] = uvB[0];
  at.uvB[1] = uvB[1];
}
/* The reverse flags of a ray from its side values: face A's flipnorm,
 * inverted for side value -1; the inverse of face B's, inverted for -1. */
inline int ag_xffs_revA(const AG_FACE *fA, int sA) { return (fA->flipnorm != 0) != (sA == -1); }
inline int ag_xffs_revB(const AG_FACE *fB, int sB) { return (fB->flipnorm == 0) != (sB == -1); }

/* The n nodes of one crossing (n <= 8): each ray's parameter directions
 * on both faces (ag_ssx_set_dir on the faces' partials at the point), then
 * every node made and filed for (fA, fB).  Nothing is filed unless all
 * nodes are.
 * @return 0; 1 a direction solve set *status, a face cannot be evaluated
 *         (the error hook, AG_ERR_XFF_SEGS, AG_XFF_SEGS_ERR_EVAL) or a node
 *         cannot be made or filed (the error hook, AG_ERR_XFF_SEGS, error
 *         1). */
int ag_xffs_emit(const AG_XFFS_AT *at, const AG_XFFS_RAY *rays, int n, AG_FFX_HOLDER *holder,
                 int *status);
/* The vertex id of a crossing at the tedges te1 -> te2 (records r1, r2)
 * of list: the shared one, else ++*counter; written into both records. */
int ag_xffs_vid(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2, AG_TEFX *list,
                int *counter);
/* One vertex id for the four records where A's te1 -> te2 meets B's
 * o_in -> o_out: shared on A's side (listA), else on B's (listB, may be
 * null), else r_in's or r_out's, else ++*counter; written into all four. */
int ag_xffs_vid4(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2, AG_TEFX *listA,
                 AG_TEDGE *o_in, AG_TEFXD *r_in, AG_TEDGE *o_out, AG_TEFXD *r_out,
                 AG_TEFX *listB, int *counter);

#endif
