/* ag_xcs_sub.h: internal to the kernel (and, privately, its tests): the
 * simultaneous subdivision of a curve and a surface for their
 * intersection, its leaf record and the leaf assembler that the
 * surface/surface engine shares. */
#ifndef AG_XCS_SUB_H
#define AG_XCS_SUB_H

#include "ag/ag.h"
#include "ag/ag_spa.h"
#include "ag_bsrep.h"
#include "ag_ply_dat.h"

/* One leaf pair (on its caller's stack): eps the header's plus 1e-6, the
 * curve's Bezier span and the surface's bi-Bezier patch, and the points
 * found, ascending in t. */
struct AG_CSX_LEAF {
  double eps;
  AG_PLY_DAT *span;
  AG_BSREP *patch;
  AG_CSXD *ring;
};

/* Working side codes of this path (ag_xcs_conv_codes turns them into the
 * finished codes): span end, within, above, below; 99 unknown. */
#define AG_CSX_SPAN_END (-4)
#define AG_CSX_IN4 4
#define AG_CSX_ABOVE3 3
#define AG_CSX_BELOW3 (-3)
#define AG_CSX_UNKNOWN 99
/* Depth limit of the split of one leaf pair. */
#define AG_CSX_MAX_DEPTH 16

/* Counters the tests read: pairs rejected by the straight-span hull test,
 * Newton solves started, leaf splits. */
struct AG_CSX_STATS {
  long hull_rejects;
  long newton_runs;
  long splits;
  long leaves;
};
extern AG_CSX_STATS ag_csx_stats;

/* The point at (t, u, v) of the leaf's span and patch, ring of one with
 * from = to = 99: t snapped to the span's ends, u and v to the patch's
 * (flags set), (u, v) moved off collapsed sides first.  Null only when
 * memory or an evaluation fails. */
AG_CSXD *ag_bld_csxd_pt2(double t, double u, double v, AG_CSX_LEAF *leaf);
/* 1 when p was linked into the leaf ring in order of t; 0 when a point
 * with t, u and v each within 1e-10 absorbed it (the caller frees it). */
int ag_csxd_insert(AG_CSXD *p, AG_CSX_LEAF *leaf);

/* The whole subdivision of the header's curve against its surface: trees
 * taken from the holders when they hold one (and handed back there when
 * keep is set, the holder cleared otherwise).  *status nonzero on a kernel
 * error (points found before it stay). */
void ag_csxd_subdiv(AG_XCS_HEADER *h, AG_SCV_NODE **ctree, AG_SPA_NODE **stree, int keep_c,
                    int keep_s, int *status);
void ag_csxd_subdiv_pair(AG_SCV_NODE *cn, AG_SPA_NODE *sn, int keep_c, int keep_s,
                         AG_XCS_HEADER *h, int *status);
/* One leaf pair: records made (boxes tightened), hull test, solve. */
void ag_csxd_leaf(AG_SCV_NODE *cn, AG_SPA_NODE *sn, AG_SURFACE *srf, AG_CSX_LEAF *leaf,
                  int *status);
/* 0 when a straight, non-rational span's line provably stays farther than
 * tol from the patch's control net; 1 undecided. */
int ag_line_patch_hull(AG_SPLINE *span, AG_SURFACE *patch, double tol);
/* The same against a boundary curve's control polygon. */
int ag_line_edge_hull(AG_SPLINE *span, AG_SPLINE *edge, double tol);
void ag_csxd_leaf_solve(AG_CSX_LEAF *leaf, int *status);
/* Crossings (span parameter s, side parameter t) of the span with side
 * 0..3 of the patch (0 v = vmin, 1 u = umax, 2 v = vmax, 3 u = umin; the
 * side parameter is u on sides 0 and 2, v on 1 and 3). */
void ag_csxd_patch_side_x(AG_CSX_LEAF *leaf, int side, AG_CCXD **crossings, int *status);
/* The leaf assembler: side crossings, end inversions (null: none), then
 * the closed forms (closed_form set: the patch's analytic type) or the
 * general solver, the side codes and the thinning. */
void ag_csxd_leaf_pts(AG_CSX_LEAF *leaf, const double *start_uv, const double *end_uv,
                      AG_CCXD *const *crossings, int closed_form, int *status);
void ag_csxd_side_pts(AG_CCXD *crossings, int side, AG_CSX_LEAF *leaf);
void ag_csxd_end_pt(const double *uv, double t, AG_CSX_LEAF *leaf);
void ag_csxd_leaf_general(AG_CSX_LEAF *leaf, int *status);
int ag_csxd_on_patch(AG_CSX_LEAF *leaf, int *status);
void ag_csxd_leaf_subdiv(AG_CSX_LEAF *leaf, AG_SSX_TNODE *sn, AG_PTREE *pn, int depth,
                         int *status);
int ag_csxd_pair_kind(const AG_SSX_TNODE *sn, const AG_PTREE *pn, double eps);
void ag_csxd_newton_mid(AG_CSX_LEAF *leaf, const AG_SSX_TNODE *sn, const AG_PTREE *pn);
void ag_csxd_newton3(AG_CSX_LEAF *leaf, const AG_SSX_TNODE *sn, const AG_PTREE *pn);
void ag_csxd_leaf_codes(AG_CSX_LEAF *leaf);
/* The run of points from p with t within 1e-10 of p's: its last point in
 * *last; 1 when the run ends the ring. */
int ag_csxd_same_t_run(AG_CSXD *ring, AG_CSXD *p, AG_CSXD **last);
/* Writes code into from (mode 0) or to (mode 1) of first..last. */
void ag_csxd_set_codes(int mode, int code, AG_CSXD *first, AG_CSXD *last);

/* 1 when the segment P0 P1 comes within tol of the box (slab clipping). */
int ag_xcs_seg_near_box(const double *P0, const double *P1, const AG_MMBOX *box, double tol);
/* Points where the span crosses the surface's knot lines (the domain
 * edges included, a collapsed side skipped): each knot's iso-curve, typed
 * as a line (degree 1) or circle, against the span by the curve/curve
 * closed forms, added to h.  *flag 1 when an iso-curve or a closed form
 * failed. */
void ag_xcs_iso_knots(AG_SPLINE *span, AG_XCS_HEADER *h, int *flag);

#endif
