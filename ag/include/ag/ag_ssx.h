/* ag_ssx.h: the general surface/surface engine's own records and the
 * routines every step shares: the paired subdivision trees of both
 * surfaces with their partner links, the boundary-point and end records
 * filed per patch pair, the lookup of pair records, the parameter-point
 * routines on patch corners, the step-4 patch descriptors, end copies and
 * ring operations, and the intersection branches at a pole common to both
 * surfaces.  The work record, the pair records and their releases are in
 * ag_xss.h; the branch node and the pole-on-surface branches are with the
 * tedge/face code (ag_tefx.h). */
#ifndef AG_AG_SSX_H
#define AG_AG_SSX_H

#include "ag/ag_xss.h"
#include "ag/ag_tefx.h"

struct AG_BSREP;
struct AG_PLY_DAT;
struct AG_CSXD;
struct AG_MMBOX;

/* Knot-line membership: a parameter within ten machine epsilons of a
 * patch bound lies on it.  Parameter coincidence: 1e-10. */
#define AG_SSX_KNOT_TOL 2.220446049250313e-15
#define AG_SSX_PAR_TOL 1e-10
/* The status an engine routine leaves when one of its records cannot be
 * allocated. */
#define AG_SSX_NO_MEMORY 9

/* Patch sides and corners (the same numbering serves a surface's whole
 * parameter rectangle): side 0 v = v_lo, 1 u = u_hi, 2 v = v_hi, 3 u =
 * u_lo; corner c is where side c starts counter-clockwise: 0 (u_lo, v_lo),
 * 1 (u_hi, v_lo), 2 (u_hi, v_hi), 3 (u_lo, v_hi). */

/* ------------------------------------------------------------------------
 * Subdivision trees
 * ------------------------------------------------------------------------ */
struct AG_SBX_NODE;

/* One partner of a leaf: a leaf of the other tree whose patch may meet
 * this one's.  The links of a leaf form a null-terminated doubly linked
 * list. */
struct AG_SBX_LINK {
  AG_SBX_LINK *next;
  AG_SBX_LINK *prev;
  AG_SBX_NODE *partner;
  AG_CSXD *xres[4];      /* per side of this leaf: its edge against the
                            partner's patch (the first step's rings) */
};

/* One block of spans of a surface: an inner node has two children, a leaf
 * one span each way. */
struct AG_SBX_NODE {
  int nu, nv;            /* spans of the block (1 and 1 in a leaf) */
  int iu, iv;            /* index of its first span in u and v */
  AG_SNODE *corner;      /* grid node at (u_lo, v_lo), the last of its
                            knot run: its knots give the low bounds */
  int id;                /* creation number in the tree, pre-order from 1 */
  int mark;              /* build-time overlap mark; 0 after the build */
  AG_SBX_NODE *parent;   /* null at the root */
  AG_SBX_NODE *child[2]; /* null in a leaf; one may be missing where a
                            region pruned it */
  AG_MMBOX *box;         /* 3D box (a leaf with a patch: the patch's) */
  /* Leaf only, and only when its box met the other surface: */
  AG_BSREP *patch;       /* the span's bi-Bezier patch */
  AG_PLY_DAT *edge[4];   /* edge curve of each side, shared with the leaf
                            across it; null at a collapsed side */
  int own[4];            /* 1 when this leaf made (and frees) edge[s] */
  double *cp[4];         /* the patch's corner control points, corners 0..3 */
  AG_SBX_LINK *links;    /* partners, sorted by their corners (v, then u) */
};

/* Builds the trees of both surfaces, pairing the leaves whose patches may
 * meet within tol; with a region box, only blocks whose boxes meet it
 * within tol are kept.  On return every mark is 0 and both cursors are as
 * they were.  *treeA and *treeB are set only with status 0 (either may be
 * null when the region leaves nothing of its surface); on a failure both
 * trees are freed, the outputs stay as they were and *status holds the
 * patch builder's status, or AG_SSX_NO_MEMORY when a node, box, edge or
 * link cannot be allocated. */
void ag_xss_subdivide(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_MMBOX *region, double tol,
                      AG_SBX_NODE **treeA, AG_SBX_NODE **treeB, int *status);
/* The first leaf below node (node itself when it has no children); null
 * for null. */
AG_SBX_NODE *ag_sbx_first_leaf(AG_SBX_NODE *node);
/* The leaf after leaf in depth-first order; null after the last. */
AG_SBX_NODE *ag_sbx_next_leaf(AG_SBX_NODE *leaf);
/* The leaf of the tree whose corner is the grid node corner, also stored
 * in *leaf when leaf is given; null when there is none (a node that is
 * not a leaf's corner, a leaf pruned by the region, a null root). */
AG_SBX_NODE *ag_sbx_find_leaf(AG_SBX_NODE *root, const AG_SNODE *corner,
                              AG_SBX_NODE **leaf);
/* Frees a tree (each leaf's patch, the edges it owns and its links with
 * their rings, every box and node) and nulls *node; nothing for null. */
void ag_sbx_tree_free(AG_SBX_NODE **node);

/* ------------------------------------------------------------------------
 * Step 1: patch sides against the other surface
 * ------------------------------------------------------------------------ */
/* For every link of both trees and every side its leaf owns, the ring of
 * crossings of the side's edge with the partner's patch (dist set to the
 * distance of the curve and surface points) in the link's xres; events on
 * shared grid entities go through a new boundary-event cache in
 * work->xcache (a cache left there is freed first), which the caller frees
 * with ag_xss_free_stack.  Nothing for a null work record or a non-zero
 * *status on entry, and nothing (status 0) when tree A has no leaves.
 * *status -1 when the progress callback asks to stop, AG_SSX_NO_MEMORY
 * when a cache record cannot be allocated, else the status of the failing
 * point test, curve/curve or curve/surface solver. */
void ag_ssx_step1(AG_SSX_WORK *work, double tol, int *status);

/* ------------------------------------------------------------------------
 * Contact candidates of analytic surface pairs
 * ------------------------------------------------------------------------ */
/* The candidates of the work record's pair, computed once: the first call
 * turns the pair-class word 0 into 1 and fills its ring with one record
 * per pair of points on a common normal that lie on both surfaces within
 * 1e-7 (ids from ++*counter, normals, parameters also as the local ones,
 * orientation, gap |P - Q|, no boxes); later calls, and a class word other
 * than 0, do nothing.  *status AG_SSX_NO_MEMORY when a list or record
 * cannot be allocated, else the type-data request's status. */
void ag_cnor_dispatch(AG_SSX_WORK *work, int *counter, int *status);
/* Copies the candidates whose (u, v) on A lie in A's patch rectangle of
 * the pair and whose (u, v) on B in B's (closed) to the end of *ring: their
 * number; 0 after a status (AG_SSX_NO_MEMORY when a copy cannot be
 * made). */
int ag_cnor_patch_pts(AG_SSX_WORK *work, AG_SBX_PAIR *pair, AG_SSX_PT **ring, int *counter,
                      int *status);
/* The pair workers: the candidate pairs of (first, second) appended to
 * the two lists, the point on first to la.  *status from the type data
 * (1 when a record is missing), AG_SSX_NO_MEMORY when a list cannot grow,
 * AG_SSX_NO_MEMORY + 1 when a direction cannot be normalised. */
void ag_cnor_tor_tor(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_tor_cyl(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_tor_cne(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_tor_sph(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_tor_pln(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_sph_pln(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_sph_sph(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_sph_cyl(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_cyl_cyl(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_sph_cne(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_cyl_cne(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
void ag_cnor_cne_cne(AG_SURFACE *a, AG_SURFACE *b, AG_CP_LIST *la, AG_CP_LIST *lb, int *status);
/* The four unit vectors perpendicular to D (in a frame whose third axis
 * is the cone's) with third component +sin_a (the first two) and -sin_a:
 * 4; 0 when D is (nearly) along the third axis. */
int ag_cnor_cyl_dirs(const double *D, double dirs[4][3], double sin_a);
/* The points X = P + t V (cone frame) with c^2 (X_h . V_h)^2 = V_z^2
 * |X_h|^2 (h: the first two components): their number 0, 1 (a double
 * root within 1e-8) or 2. */
int ag_cnor_axis_roots(const double *P, const double *V, double c, double X[2][3]);

/* ------------------------------------------------------------------------
 * Step 2: contact points
 * ------------------------------------------------------------------------ */
/* For each link of tree A: the pair record, the contact candidates of the
 * pair (the general seeds when the pair class is -1, else the analytic
 * candidates), treated by ag_ssx_contact_add_to_pair with the fitting
 * tolerance raised to 1e-6, and freed.  The pair class is made first.
 * Nothing for a null argument or a non-zero *status on entry.  *status
 * AG_SSX_NO_MEMORY when a record cannot be allocated, else the finder's,
 * an evaluation's or a normalisation's. */
void ag_ssx_step2(AG_SSX_WORK *work, AG_XSS_HEADER *xh, double tol, int *counter, int *status);
/* For each candidate of ring not yet in the pair's contacts: its class; a
 * touching point (1) or a tangential point with branches (2) gives a
 * reference point (id, both points and parameters, gap as dist, ptype 1
 * for agreeing normals, else -1), a tangential point its four branch ends
 * in work->ends; every candidate is filed.  *status as ag_ssx_step2. */
void ag_ssx_contact_add_to_pair(AG_SSX_PT *ring, AG_SBX_PAIR *pair, AG_SSX_WORK *work,
                                AG_XSS_HEADER *xh, double ftol, int *status);
/* The class of a contact point: 0 leave it (|gap| above 1e-6, no branch
 * answer, or branches with a gap of 1e-7 or more), 1 an isolated touching
 * point, 2 a tangential point with branches (*ends its four branch ends).
 * *status 1 when an evaluation fails, or the branch analysis's or the
 * branch ends' status. */
int ag_ssx_contact_class(AG_SSX_WORK *work, const AG_SSX_PT *p, AG_SSX_END **ends, int *status);
/* The four branch ends along d1, -d1 (code 2), d2, -d2 (code -2) at the
 * point (order-2 frames dA, dB at uvA, uvB), id and branch 1 each; the
 * ring reads d1, -d2, d2, -d1 from its head.  Null with *status -1 when a
 * direction cannot be normalised or has no parameter image,
 * AG_SSX_NO_MEMORY when a record cannot be allocated. */
AG_SSX_END *ag_ssx_branch_ends(AG_SURFACE *A, AG_SURFACE *B, const AG_DRV_NODE *dA,
                               const AG_DRV_NODE *dB, const double *uvA, const double *uvB,
                               const double *d1, const double *d2, int id, int *status);
/* The parameter-plane components (du, dv) of the tangent direction d on
 * the frame's surface (du Su + dv Sv = d for d in the tangent plane), of
 * unit length when normalise is set: 1; 0 with *status -1 when the
 * partials are parallel or the image is zero. */
int ag_ssx_uv_dir(const AG_DRV_NODE *frame, const double *d, double *duv, int normalise,
                  int *status);
/* Copies p into the contacts of every pair of a patch of A holding its
 * (u, v) on A with a patch of B holding its (u, v) on B, the copies'
 * boxes and local parameters set to the point's parameters in those
 * patches: the number of copies; -1 when one cannot be allocated. */
int ag_ssx_contact_file(AG_SSX_WORK *work, AG_SSX_PT *p);
/* The patches of srf holding (u, v) of the patch at node (its own; across
 * the side it lies on; at a corner the two across its sides and the
 * diagonal one), the parameters re-expressed in each: their number, 1 to
 * 4. */
int ag_ssx_pt_patches(const AG_SURFACE *srf, AG_SNODE *node, const double *uv,
                      double uvs[4][2], AG_SNODE *nodes[4]);
/* 1 when the ring holds p: the same (u, v) on A or on B within 1e-10, or
 * both points within ftol; else 0. */
int ag_ssx_contact_known(const AG_SSX_PT *p, const AG_SSX_PT *ring, double ftol);

/* The general finder: Newton onto the intersection from every side
 * crossing of the pair's two patches, their centres and the plane-grid
 * seeds, keeping new points with parallel normals and the gap along them
 * (ids from the counter): their number, the ring in *out (null when none).
 * 0 with the ring made so far when a callee set *status. */
int ag_ssx_contact_seeds(AG_SSX_WORK *work, AG_SBX_PAIR *pair, AG_SSX_PT **out, int *counter,
                         int *status);
/* The crossing ring of side k of surface i's (0 A, 1 B) patch of the pair
 * from its leaf's link to the other patch; a side the leaf does not own
 * through the neighbour that owns it.  Null when there is none. */
AG_CSXD *ag_ssx_side_xlist(AG_SSX_WORK *work, AG_SBX_PAIR *pair, int i, int k,
                           AG_SBX_NODE *leaf);
/* Contact points from each crossing of list: their number. */
int ag_ssx_side_seeds(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SNODE *nodeA,
                      const AG_SNODE *nodeB, AG_CSXD *list, int i, int k, AG_SSX_PT **ring,
                      int *counter);
/* The next crossing of the ring after *cursor (the head when null) with
 * its parameters: 1; 0 after the last. */
int ag_ssx_xlist_next(const AG_SNODE *nodeA, const AG_SNODE *nodeB, int i, int k, AG_CSXD *head,
                      AG_CSXD **cursor, double *uvA, double *uvB);
/* The parameters on A and B of crossing x of side k of surface i's
 * patch. */
void ag_ssx_xrec_params(const AG_SNODE *nodeA, const AG_SNODE *nodeB, int i, int k,
                        const AG_CSXD *x, double *uvA, double *uvB);
/* One contact point from the start (pA, pB) on the patches: 1 added to
 * the ring (id ++*counter); 0 when the iteration fails, the normals are
 * not parallel, the gap is not along them, or the ring holds it. */
int ag_ssx_contact_add(AG_SURFACE *SA, AG_SURFACE *SB, const double *pA, const double *pB,
                       AG_SSX_PT **ring, int *counter);
/* 1 when the two patches' normal cones may hold parallel normals, 0 when
 * not; -1 when a patch tree cannot be had (*status set). */
int ag_ssx_cones_meet(AG_BSREP *cA, AG_BSREP *cB, int *status);
/* The seeds of a patch pair: the centres (seed 0) and, when one patch is
 * planar, the plane-grid seeds of the other: their number (at least 1);
 * 0 when a status was set.  The arrays hold 1024 entries. */
int ag_ssx_plane_seeds(AG_SURFACE *SA, AG_SURFACE *SB, double *uA, double *vA, double *uB,
                       double *vB, int *status);
/* The seeds of the free-form patch F from the interior net points lying
 * lowest or highest above the plane (X0, n) of the planar patch P, after
 * seed 0: the count including seed 0, never beyond 1024.  *status from a
 * plane inversion. */
int ag_ssx_plane_grid(AG_SURFACE *F, AG_SURFACE *P, const double *X0, const double *n,
                      double *uF, double *vF, double *uP, double *vP, int *status);

/* ------------------------------------------------------------------------
 * Boundary-point and end records
 * ------------------------------------------------------------------------ */
/* A point where the intersection meets a patch boundary, in the bpts ring
 * of its pair. */
struct AG_SSX_PNODE {
  AG_SSX_PNODE *next;
  AG_SSX_PNODE *prev;
  AG_SBX_PAIR *pair;     /* the owning pair */
  int id;                /* point id */
  double PA[3];          /* on A */
  double PB[3];          /* on B */
  double uvA[2];
  double uvB[2];
  double dist;           /* |PA - PB| */
  int cornerA, sideA;    /* ag_sbx_pt_side codes on A's patch, -1 none */
  int cornerB, sideB;    /* on B's patch */
  int poleA, poleB;      /* 1 on a collapsed side of that surface */
  int kind;              /* 1 to 5, as the boundary step sets it */
};

/* What an end record knows on one surface. */
struct AG_SSX_END_SRF {
  AG_SNODE *node;        /* corner node of the patch holding the point */
  double uv[2];
  double duv[2];         /* unit direction of the curve in (u, v) */
  int bnd;               /* non-zero for an end on a collapsed side */
  int dir;               /* direction code: |du| > |dv| gives +1 (du > 0)
                            or -1, else +2 (dv > 0) or -2; 0 until set */
  int lhs, rhs;          /* side codes of the piece on this surface */
};

/* The end of an intersection-curve piece at a point of a patch pair.  An
 * end always belongs to exactly one ring. */
struct AG_SSX_END {
  AG_SSX_END *next;
  AG_SSX_END *prev;
  AG_SBX_PAIR *pair;     /* the pair holding the point, or null */
  int id;                /* point id; the ends at one point share it */
  int branch;            /* 1 for the branch ends of a tangential point */
  int code;              /* sign: +1 leaving the pair along the curve, -1
                            entering; magnitude 1 interior side, 2 surface
                            boundary or pole, 3 degenerate side; 4
                            undetermined */
  double P[3];           /* midpoint of the two surface points */
  double T[3];           /* unit tangent, along NB x NA */
  int flag;              /* cleared by the builders */
  AG_SSX_END_SRF A;
  AG_SSX_END_SRF B;
};

/* ------------------------------------------------------------------------
 * Pair lookup and parameter points
 * ------------------------------------------------------------------------ */
/* The pair record of A's patch at cornerA with B's at cornerB, made when
 * missing (the patch record too): work->patches stays sorted by (u, then
 * v) of A's corners and each patch's pairs by B's corners.  The record,
 * also stored in *pair when pair is given; null when a record cannot be
 * allocated (nothing is changed) or an argument is null. */
AG_SBX_PAIR *ag_sbx_pair_find(AG_SSX_WORK *work, AG_SNODE *cornerA, AG_SNODE *cornerB,
                              AG_SBX_PAIR **pair);
/* A new boundary point appended to pair's bpts ring (a ring of one for a
 * null pair), with dist = |PA - PB| and the pole flags of uvA on srfA and
 * uvB on srfB; null when it cannot be allocated. */
AG_SSX_PNODE *ag_ssx_bld_pnode(AG_SSX_WORK *work, int id, const double *PA,
                               const double *PB, const double *uvA, const double *uvB,
                               int cornerA, int sideA, int cornerB, int sideB, int kind,
                               AG_SBX_PAIR *pair);
/* Where (u, v) lies on the patch at corner: *c the corner (0 to 3) it sits
 * at and *s -1, or *s the side it lies on and *c -1, or both -1 inside.
 * Bounds are met within AG_SSX_KNOT_TOL; u_lo is tested first. */
void ag_sbx_pt_side(const AG_SNODE *corner, double u, double v, int *c, int *s);
/* The parameters of the middle of side s, of corner c, and of the point
 * at t along side s (t is u on sides 0 and 2, v on 1 and 3). */
void ag_sbx_side_mid(const AG_SNODE *corner, int s, double *u, double *v);
void ag_sbx_corner_uv(const AG_SNODE *corner, int c, double *u, double *v);
void ag_sbx_side_uv(const AG_SNODE *corner, int s, double t, double *uv);
/* The patch across side s of the patch at corner: 1 with its corner in
 * *nbr and the side it shares in *opp ((s + 2) mod 4); 0 at the surface's
 * boundary in an open direction (a closed direction wraps) and for a bad
 * side. */
int ag_sbx_side_nbr(const AG_SURFACE *srf, const AG_SNODE *corner, int s, AG_SNODE **nbr,
                    int *opp);
/* Where the contact point's uvA and uvB lie against A's patch at cornerA
 * and B's at cornerB (within AG_SSX_PAR_TOL): 0 outside both, 1 inside
 * A's only, 2 inside B's only, 3 inside both but on or near a border, 4
 * strictly inside both. */
int ag_ssx_pt_in_patches(const AG_SSX_PT *pt, const AG_SNODE *cornerA,
                         const AG_SNODE *cornerB);

/* ------------------------------------------------------------------------
 * Rings of ends, boundary points and the like: circular doubly linked
 * records; a record whose links are null counts as a ring of one.
 * ------------------------------------------------------------------------ */
/* Appends node and the ring it belongs to at the end of the ring *head
 * (before the head); with an empty ring, node becomes the head. */
template <typename T>
inline void ag_sbx_ring_add(T **head, T *node) {
  if (!head || !node) return;
  if (!node->next || !node->prev) node->next = node->prev = node;
  if (!*head) {
    *head = node;
    return;
  }
  T *h = *head, *tail = h->prev, *last = node->prev;
  tail->next = node;
  node->prev = tail;
  last->next = h;
  h->prev = last;
}
/* Takes the run first..last (along next) out of its ring and closes it
 * into a ring of its own.  When the run holds *head, the head moves to the
 * record after the run, or becomes null when the run was the whole ring. */
template <typename T>
inline void ag_sbx_ring_cut(T **head, T *first, T *last) {
  if (!first || !last || !first->next || !last->next) return;
  int holds = 0;
  for (T *p = first;; p = p->next) {
    if (head && p == *head) holds = 1;
    if (p == last) break;
    if (p->next == first || !p->next) return;  // last is not on the way
  }
  T *before = first->prev, *after = last->next;
  if (after == first) {
    if (holds) *head = nullptr;
    return;
  }
  before->next = after;
  after->prev = before;
  last->next = first;
  first->prev = last;
  if (holds) *head = after;
}

/* Appends end to pair's ends ring and sets end->pair. */
void ag_ssx_end_add(AG_SSX_END *end, AG_SBX_PAIR *pair);
/* 1 when an end of the ring carries id, else 0. */
int ag_ssx_end_has_id(const AG_SSX_END *ring, int id);
/* Moves the ends carrying id (only the first one when all is 0) from the
 * ring *ring to the end of the ring *out, in ring order: how many moved. */
int ag_ssx_end_take(AG_SSX_END **ring, int id, int all, AG_SSX_END **out);
/* A copy of end in a ring of one; null when it cannot be allocated. */
AG_SSX_END *ag_ssx_end_copy(const AG_SSX_END *end);
/* Copies every field of end but the ring links into target. */
void ag_ssx_end_copy_into(const AG_SSX_END *end, AG_SSX_END *target);

/* ------------------------------------------------------------------------
 * Patch descriptors of the patch-pair recursion
 * ------------------------------------------------------------------------ */
/* One patch of the recursion, held by value in the caller's frame. */
struct AG_SSX_PATCH {
  int split;             /* 1 on the lower half a split made, else 0 */
  int split_dir;         /* that split's direction: 0 u, 1 v; else -1 */
  AG_SURFACE *srf;       /* surface A or B */
  AG_SNODE *node;        /* the span node the patch lies in */
  AG_SURFACE *patch;     /* the patch as a one-span non-homogeneous
                            surface with its box */
  AG_SURFACE *hpatch;    /* its homogeneous form (rational surfaces, made
                            on demand), else null */
};
/* Clears the descriptor (split 0, split_dir -1, no patches) and stores
 * srf and node. */
void ag_ssx_patch_init(AG_SURFACE *srf, AG_SNODE *node, AG_SSX_PATCH *patch);
/* Returns patch and hpatch to the bi-Bezier cache and nulls them (a leaf
 * descriptor's patch belongs to its leaf: detach it first). */
void ag_ssx_patch_free(AG_SSX_PATCH *patch);

/* ------------------------------------------------------------------------
 * Intersection branches at a pole common to both surfaces
 * ------------------------------------------------------------------------ */
/* The direction spline of a side: over the side's free parameter, with
 * its degree and spans, polynomial, whose values are positive multiples of
 * the surface's derivative across the side taken inward (control point i:
 * Qh - (wQ / wP) Ph for the side's control point P and its neighbour Q one
 * row inward, homogeneous; Q - P for a polynomial surface).  Null for a side
 * outside 0..3, a broken grid or a failed allocation. */
AG_SPLINE *ag_xss_side_dir_bs(AG_SURFACE *srf, int side);
/* The perspective projection of bs by coordinate i: a homogeneous
 * rational spline of one dimension less whose coordinates are bs's other
 * coordinates over coordinate i (which becomes the weight; a rational bs
 * is taken in homogeneous form), all negated when the weight at the start
 * is negative.  Null for i outside 0..dim-1, dim below 2 or a failed
 * allocation. */
AG_SPLINE *ag_bs_coord_proj(const AG_SPLINE *bs, int i);
/* The branches of the intersection of A and B that leave the pole where
 * side a of A and side b of B collapse to one point: a chain of nodes of
 * kind 2 (one per common direction of the two tangent cones and per span
 * pair around a knot), or null.  Both cursors are kept.  Status 0 (null
 * also when the cones share no direction), 1 side a of A is not
 * collapsed, 2 side b of B is not, 3 the common directions could not be
 * found (an intersection failed, a degenerate direction spline, no
 * memory). */
AG_XSS_SING *ag_xss_sing_poles(AG_SURFACE *A, int a, AG_SURFACE *B, int b, int *status);

/* ------------------------------------------------------------------------
 * Step 3: boundary points and curve ends
 * ------------------------------------------------------------------------ */
/* One crossing of the first step as the third step sees it: flag 1 for a
 * side of A against a patch of B, 0 for a side of B against A; the leaf
 * owning the edge, its link, the side, the crossing and its kind. */
struct AG_SSX_SEED {
  int flag;
  AG_SBX_NODE *leaf;
  AG_SBX_LINK *link;
  int side;
  AG_CSXD *x;
  int kind;
};

/* Boundary points of A's sides, of B's sides, then ends from A's sides and
 * from B's.  Nothing for a null argument or a non-zero *status on entry.
 * *status AG_SSX_NO_MEMORY when a record cannot be allocated, else an
 * evaluation's, a normalisation's or a pole solver's. */
void ag_ssx_step3(AG_SSX_WORK *work, double tol, int *counter, int *status);
/* The kind of a crossing: 1 at a corner of both patches, 2 at a corner of
 * the edge's patch on a side of the other or inside the edge on a corner
 * of the other, 3 at a corner of the edge's patch only, 4 inside the edge
 * on a side of the other, 5 tangential (flagged parallel, or the edge's
 * tangent within 1e-4 of the other's tangent plane), else 0. */
int ag_ssx_xing_kind(AG_SSX_WORK *work, const AG_SSX_SEED *seed);
/* The boundary points of one kind from the crossings of one side within
 * 1e-6, unless the pair holds one of kind 1..kind or a touching contact
 * point (10 x 1e-6) there already; *status AG_SSX_NO_MEMORY. */
void ag_ssx_bnd_pts(AG_SSX_WORK *work, int *counter, int flag, int side, int kind,
                    AG_SBX_PAIR *pair, AG_SBX_NODE *leaf, AG_SBX_LINK *link, int *status);
/* Files the seed's boundary point in every pair of the patches of A and
 * of B holding it (at a pole all patches along the collapsed sides there;
 * poles on both surfaces make it kind 1): the number filed; -1 when a
 * record cannot be allocated. */
int ag_ssx_bld_bnd_pt(AG_SSX_WORK *work, const AG_SSX_SEED *seed, int id);
/* The end records of one crossing within 1e-7 (none near a touching
 * contact point): at a boundary point the pole ends or a refined pair of
 * opposite ends in work->ends (once per id), else one end in each pair of
 * the 1 or 2 patches of the edge's surface holding it. */
void ag_ssx_trace_start(AG_SSX_WORK *work, AG_SBX_PAIR *pair, const AG_SSX_SEED *seed,
                        int *counter, int *status);
/* An end record (ring of one) at (uvA, uvB) of the patches: P the middle
 * of the two points, T unit(nB x nA), the parameter directions of T;
 * code 4 without a side (flag -1), else ag_ssx_end_code.  Null when a
 * partial stays degenerate or the normals are parallel (nothing set), or
 * with *status set when T cannot be normalised (-1) or mapped (the
 * direction setter's), AG_SSX_NO_MEMORY. */
AG_SSX_END *ag_ssx_end_make(AG_SURFACE *A, AG_SURFACE *B, AG_SNODE *patchA, AG_SNODE *patchB,
                            int flag, int side, const AG_CSXD *x, const double *uvA,
                            const double *uvB, AG_SBX_PAIR *pair, int id, int *status);
/* The code of the curve at crossing x of side `side` (flag 1 a side of A):
 * 3 at an end of the edge or on a degenerate side, 1 leaving the patch,
 * -1 entering, 4 undetermined. */
int ag_ssx_end_code(AG_SURFACE *A, AG_SURFACE *B, const AG_SNODE *patchA,
                    const AG_SNODE *patchB, int flag, int side, const AG_CSXD *x);
/* The same at the edge point uv itself (a split line inside a span, where
 * the span's side lies elsewhere): 3 on a degenerate side, 1, -1 or 4. */
int ag_ssx_end_code_uv(AG_SURFACE *A, AG_SURFACE *B, int flag, int side, const double *uv,
                       const AG_CSXD *x);
/* Curves along which the surfaces touch (parallel normals all along, the
 * gap within tol): each followed from a boundary or contact point of the
 * work record where the gap's second derivative vanishes in one direction,
 * added to the header as a segment (3D curve only, ids from *counter);
 * segments and reference points of the header lying on such a curve are
 * removed.  The number of curves added; *status AG_SSX_NO_MEMORY when one
 * cannot be recorded. */
int ag_ssx_contact_lines(AG_SSX_WORK *work, AG_XSS_HEADER *xh, double tol, int *counter,
                         int *status);
/* code raised to +-2 from +-1 when the seed's side lies on its surface's
 * boundary; other codes unchanged. */
int ag_ssx_end_code_bnd(const AG_SSX_WORK *work, const AG_SSX_SEED *seed, int code);
/* 1 when the seed's side lies on its surface's boundary (side 0 on the
 * first v knot, 1 on the last u knot, 2 the last v knot, 3 the first u
 * knot). */
int ag_ssx_seed_on_bnd(const AG_SSX_WORK *work, const AG_SSX_SEED *seed);
/* The 1 or 2 patches of the edge's surface holding the crossing (the
 * edge's own, and the one across the side), with the side in each and
 * the parameters on the edge's surface in each; PE, PO the crossing's
 * points on the edge's and the other surface, uvO its parameters on the
 * other: their number. */
int ag_ssx_seed_eval(AG_SSX_WORK *work, const AG_SSX_SEED *seed, AG_SNODE *patch[2],
                     double *PE, double *PO, double uvE[2][2], double *uvO, int sides[2]);
/* Newton onto the intersection from the middle of PA and PB (parameters
 * uvA, uvB), tolerance 1e-8: the iteration's result (at least 1 on
 * success), then the parameters and both points refined and *dist the
 * distance of A's point to the found point. */
int ag_ssx_refine(AG_SURFACE *A, AG_SURFACE *B, double *uvA, double *uvB, double *PA,
                  double *PB, double *dist);
/* The ends of the branches at the pole where side sideA of A and side
 * sideB of B collapse to one point: one end of code -2 (entering along
 * T) or 2 per common branch, the boundary flag on both sub-records; null
 * when none.  *status the branch solver's or AG_SSX_NO_MEMORY. */
AG_SSX_END *ag_ssx_pole_ends(AG_SURFACE *A, AG_SURFACE *B, int sideA, int sideB, int id,
                             int *status);
/* The same at a pole of one surface (side `side` of pole) lying on the
 * other at uv of its patch at node; a_is_pole 1 when the pole surface is
 * A.  Directions already among have (of the same sign) are skipped. */
AG_SSX_END *ag_ssx_pole_end1(AG_SURFACE *pole, AG_SURFACE *other, int a_is_pole, int side,
                             AG_SNODE *node, const double *uv, int id, AG_SSX_END *have,
                             int *status);
/* Nearest records to a crossing (between midpoints of the two surface
 * points): a boundary point of kind 1..kind, a contact point with |gap|
 * below 1e-6, an end record; null when the ring has none (*dist 0). */
AG_SSX_PNODE *ag_ssx_pnode_near(AG_SSX_PNODE *ring, int kind, const AG_CSXD *x, double *dist);
AG_SSX_PT *ag_ssx_contact_near(AG_SSX_PT *ring, const AG_CSXD *x, double *dist);
AG_SSX_END *ag_ssx_end_at_xing(AG_SSX_END *ring, const AG_CSXD *x, double *dist);
/* 1 when an end of the ring (of the sign of mode; any for 0) runs along T
 * within half a degree. */
int ag_ssx_dir_known(const double *T, const AG_SSX_END *ring, int mode);

/* ------------------------------------------------------------------------
 * Curves from point chains
 * ------------------------------------------------------------------------ */
/* The engine's point chains are AG_XSS_PSEG records whose two vertex words
 * hold the first and the last end record of the chain's ring of ends (the
 * header's release frees the ring with the segment).  A new chain before
 * `before` (or a ring of one); null when it cannot be allocated. */
AG_XSS_PSEG *ag_ssx_pseg_bld(AG_XSS_PSEG *before, AG_SSX_END *first, AG_SSX_END *last,
                             int lhsA, int rhsA, int lhsB, int rhsB);
/* The chain's first and last end records; null for null. */
AG_SSX_END *ag_ssx_pseg_first(const AG_XSS_PSEG *p);
AG_SSX_END *ag_ssx_pseg_last(const AG_XSS_PSEG *p);
/* One curve segment per point chain of the header that gives a curve
 * (ids and branch flags of its first and last ends, the chain's side
 * codes), appended to cseg0; periodic forms of both surfaces read as
 * closed meanwhile and restored.  The number made; *status
 * AG_SSX_NO_MEMORY when a segment cannot be allocated, else a fitter's
 * (the segments made so far stay). */
int ag_ssx_build_crvs(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int *counter, int check,
                      int *status);
/* The curve of one chain: each run of consecutive ends in one patch pair
 * fitted (on the surfaces, else on the patches' power forms), the pieces
 * joined; a run of one end stops the curve.  Null when no piece was made
 * or on a status. */
AG_CURVE *ag_ssx_chain_crv(AG_SSX_WORK *work, double ftol, AG_XSS_PSEG *chain, int check,
                           int *status);
/* The spline fitted from first to last: a segment per consecutive pair of
 * ends, each after the first appended; with check every segment must pass
 * the halving test (16 levels).  It passes over an end of code 0, or of
 * code 1 followed by one of -1; any other code gives the run up.  Mode 0
 * the surfaces, 1 the leaves' power forms.  Null when a fit or a test
 * fails or on a status. */
AG_SPLINE *ag_ssx_fit_piece(AG_SURFACE *A, AG_SURFACE *B, AG_SBX_NODE *leafA, AG_SBX_NODE *leafB,
                            AG_SSX_END *first, AG_SSX_END *last, double ftol, int check,
                            int mode, int *status);
/* Points the segment record at the points, tangents, parameters and
 * parameter directions of e (start) and e2 (end). */
void ag_ssx_seg_set(AG_SSX_END *e, AG_SSX_END *e2, AG_CUBSEG *seg);


/* ------------------------------------------------------------------------
 * Step 4: patch-pair recursion, split choice, resolution, link-up, seams
 * ------------------------------------------------------------------------ */
#define AG_SSX_MACH_EPS 2.220446049250313e-16
#define AG_SSX_SQRT_EPS 1.4901161193847656e-08
#define AG_SSX_SEED_MAX 1024
/* Two ends on one iso-line: coordinates within this share of the other's
 * distance, directions within this of +-1. */
#define AG_SSX_ISO_TOL 0.001
/* A split value closer than this share of the range to a point's
 * coordinate does not clear it; a contact point scoring above
 * AG_SSX_CONTACT_SCORE is split through. */
#define AG_SSX_CLEAR_FRAC 1e-4
#define AG_SSX_CONTACT_SCORE 0.001
/* The contact search: margin inside both rectangles, steps per variant. */
#define AG_SSX_SEARCH_MARGIN 1e-5
#define AG_SSX_SEARCH_STEPS 20
/* Ends connected at once when this close (10 x 1e-6) and this parallel. */
#define AG_SSX_SAME_DIR 0.99999
/* Chord cosines of the resolution (strict, with branch ends; loose, four
 * ordinary ends), the dominance margin 1 - sqrt(0.9695382580213291), the
 * largest set of ends paired at once, and the link-up's cosines. */
#define AG_SSX_STRICT_COS 0.25
#define AG_SSX_LOOSE_COS 0.71
#define AG_SSX_DOM_MARGIN 0.015348661697284327
#define AG_SSX_CONNECT_MAX 4
#define AG_SSX_LINK_COS 0.5
/* Seam sides: within this share of the parameter range of a domain end. */
#define AG_SSX_SEAM_FRAC 0.001
/* A walk along a chain or the node grid gives up after this many steps. */
#define AG_SSX_CHAIN_MAX 100000
/* Absolute depth limit of the recursion. */
#define AG_SSX_DEPTH_MAX 16
/* Routine ids of the error hook: split parameter outside the span (error
 * 1); end split with a bad surface (1) or direction (2). */
#define AG_SSX_ERR_SPLIT 5880
#define AG_SSX_ERR_ENDS_SPLIT 5878
#define AG_SSX_STEP4_TICK 904
/* Boundary points whose normals agree this well are not reported. */
#define AG_XSS_TANGENT_COS 0.999

/* Counters the tests and benchmarks read: recursion levels entered,
 * splits through a contact point; seconds spent per driver stage
 * (subdivision, steps 1 to 3, step 4, curve builder). */
struct AG_SSX_STATS {
  long levels;
  long contact_splits;
  double stage[4];
};
extern AG_SSX_STATS ag_ssx_stats;

/* 2 g (+1 when any of the four rational flags is set), g the largest
 * degree of both surfaces, 5 when either has a special-surface
 * property. */
int ag_ssx_max_depth(const AG_SURFACE *A, const AG_SURFACE *B);
/* Resolves every leaf pair of the work record (ag_tick per link: -1 when
 * it asks to stop, with no link-up and no seam pass), then links the loose
 * ends up and joins the chains across seams.  The chains go to xh->pseg0.
 * *status -1, AG_SSX_NO_MEMORY, AG_SSX_ERR_SPLIT / AG_SSX_ERR_ENDS_SPLIT
 * (or what the error hook stores), else a callee's. */
void ag_ssx_step4(AG_SSX_WORK *work, AG_XSS_HEADER *xh, double tol, int *counter, int *status);
/* One level of the recursion at depth + 1: *code 0 resolved (or both
 * halves were), 1 a half was not, 2 nothing to split, 6 the depth limit.
 * The ends of a half left unresolved go to work->ends.  On a status the
 * halves are freed and their ends moved to work->ends. */
void ag_ssx_patch_recurse(int depth, int maxd, AG_SSX_WORK *work, AG_XSS_HEADER *xh,
                          AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring, double tol,
                          AG_SSX_PT **contacts, AG_XSS_PSEG **psegs, AG_SBX_PAIR *pair,
                          int *counter, int *code, int *status);
/* Splits A (which 0) or B's patch at t along u (dir 0) or v into lower and
 * upper (lower: split 1, split_dir dir), boxes made.  t must lie inside
 * the span and the patch by more than 1e-10 (the error hook with routine
 * AG_SSX_ERR_SPLIT, error 1, otherwise); AG_SSX_NO_MEMORY. */
void ag_ssx_patch_split(int which, int dir, double t, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                        AG_SSX_PATCH *lower, AG_SSX_PATCH *upper, int *status);
/* Empties the ring into the two lists by the ends' coordinate dir on
 * surface which; an end within 1e-10 of t goes to lower and a copy to
 * upper.  Error hook AG_SSX_ERR_ENDS_SPLIT, error 1 a bad which, 2 a bad
 * dir (nothing moved); AG_SSX_NO_MEMORY for a copy. */
void ag_ssx_ends_split(int which, int dir, double t, AG_SSX_END **ring, AG_SSX_END **lower,
                       AG_SSX_END **upper, int *status);
/* New ends where the intersection crosses the split line (one per half
 * sharing one new id), unless a contact point (10 x 1e-6) or an end of
 * either list (1e-6) lies there or the crossing is at an end of the line
 * or a bound of the other patch; contact seeds from each crossing and from
 * each half against the other patch. */
void ag_ssx_split_line_ends(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int which, int dir, double t,
                            AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_PATCH *lower,
                            AG_SSX_PATCH *upper, AG_SSX_END **lo_ends, AG_SSX_END **up_ends,
                            AG_SBX_PAIR *pair, int *counter, double tol, int *status);

/* Split choice.  The patch rectangle {u_lo, u_hi, v_lo, v_hi} of a
 * one-span patch surface. */
void ag_ssx_patch_rect(const AG_SURFACE *patch, double *r);
double ag_ssx_pt_param(const AG_SSX_PT *p, int srf, int c);
double ag_ssx_pnode_param(const AG_SSX_PNODE *p, int srf, int c);
/* mode 0 (u, v), 1 (du, dv); coordinate c; surface srf (0 A, 1 B). */
double ag_ssx_end_param(int mode, int c, int srf, const AG_SSX_END *e);
void ag_dbl_minmax(int n, const double *a, double *mn, double *mx);
/* The cubic Hermite curve from p0 (tangent t0) to p1 (t1) at s. */
void ag_hermite_eval(int n, double s, const double *p0, const double *t0, const double *p1,
                     const double *t1, double *out);
/* 0 nothing to split, 1 split (which, dir, t), 2 split through an
 * interior elliptic contact point.  *status from the direction setter. */
int ag_ssx_split_choose(const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, const AG_SBX_PAIR *pair,
                        AG_SSX_END *const *ring, int *which, int *dir, double *t, int *status);
void ag_ssx_split_propose(int which, const AG_SSX_PATCH *A, const AG_SSX_PATCH *B,
                          AG_SSX_END *const *ring, const AG_SBX_PAIR *pair, int ne, int nc, int nb,
                          int *dir, double *score, double *t);
void ag_ssx_split_by_gaps(int which, const AG_SSX_PATCH *A, const AG_SSX_PATCH *B,
                          AG_SSX_END *const *ring, const AG_SBX_PAIR *pair, int dir, double *score,
                          double *t);
/* The best-scoring elliptic contact point of the pair, or null. */
AG_SSX_PT *ag_ssx_contact_find(const AG_SBX_PAIR *pair, AG_SSX_END *const *ring,
                               const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, int *which, int *dir,
                               double *score);
/* 1 with the best (which, dir, score) of splitting through cp; 0 when cp
 * lies outside a patch, at a corner of A's, or nothing clears. */
int ag_ssx_contact_score(const AG_SSX_PT *cp, const AG_SBX_PAIR *pair, AG_SSX_END *const *ring,
                         const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, int *which, int *dir,
                         double *score);
/* 1 when the surfaces touch at cp like two convex caps. */
int ag_ssx_contact_elliptic(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SSX_PT *cp);
/* 1 when no end, contact point or boundary point of the pair has its
 * coordinate within 1e-4 of the range (at least 1e-9) of t. */
int ag_ssx_split_clear(int which, int dir, double t, const AG_SBX_PAIR *pair,
                       AG_SSX_END *const *ring, const AG_SSX_PATCH *A, const AG_SSX_PATCH *B);
void ag_ssx_pair_counts(const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, AG_SSX_END *const *ring,
                        const AG_SBX_PAIR *pair, int *ne, int *nc, int *nb);
int ag_ssx_pnode_in_pair(const AG_SSX_PNODE *p, const AG_SURFACE *PA, const AG_SURFACE *PB);
/* Newton from (uvA, uvB) inside both rectangles: 3 a stationary distance
 * (variant 0), 2 a contact with parallel normals (1), 1 an intersection
 * point (2), 3 also for the best point when no run converged; 0 when all
 * runs left the rectangles or the point lies within 1e-5 of a side. */
int ag_ssx_contact_search(AG_SURFACE *SA, double *uvA, const double *loA, const double *hiA,
                          AG_SURFACE *SB, double *uvB, const double *loB, const double *hiB,
                          double tol, int max_steps);

/* End tests and point chains. */
/* -1 a start end (codes -1..-3), 1 a finish end (1..3), 0 otherwise. */
int ag_sbx_code_sign(const AG_SSX_END *e);
/* Tangents normalised; a, b the cosines of the unit chord s -> f with the
 * tangents, c between them: 0; 1, 2 a degenerate tangent, 3 chord. */
int ag_ssx_chord_cos(AG_SSX_END *s, AG_SSX_END *f, double *a, double *b, double *c);
int ag_ssx_ends_iso(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SSX_END *e1, const AG_SSX_END *e2,
                    int *codeA, int *codeB, int *status);
int ag_ssx_ends_iso1(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SSX_END *e1, const AG_SSX_END *e2,
                     int i, int c, int *status);
/* The nearest end of the ring of the opposite sense ahead of e; null. */
AG_SSX_END *ag_ssx_end_nearest(AG_SSX_END *e, AG_SSX_END *ring);
int ag_ssx_uv_in_patch(double u, double v, const AG_SURFACE *patch, double tol);
/* Sets e's pair and re-expresses e in the patches across seams and
 * poles: 1, or 0 (parameters unchanged) when it cannot. */
int ag_ssx_end_fix(AG_SURFACE *SA, AG_SURFACE *SB, AG_SURFACE *PA, AG_SURFACE *PB, AG_SSX_END *e,
                   AG_SBX_PAIR *pair, double tol, int *status);
void ag_ssx_end_dir_code(AG_SSX_END *e, int i, int flag);
/* Cuts s..f out of the ring and hands the run to the chains: 1. */
int ag_ssx_connect(AG_SSX_END **ring, AG_SSX_END *s, AG_SSX_END *f, AG_XSS_PSEG **psegs);
void ag_ssx_pseg_add(AG_XSS_PSEG **ring, AG_SSX_END *s);
int ag_ssx_pseg_touch(int mode, AG_SSX_END *s, AG_XSS_PSEG *p, double *dist);
int ag_ssx_chain_sides(AG_SSX_END *s, int *lhsA, int *lhsB, int *rhsA, int *rhsB);
int ag_ssx_pseg_find(AG_XSS_PSEG *ring, int id1, int id2, AG_XSS_PSEG **pseg, AG_SSX_END **end1,
                     AG_SSX_END **end2);
void ag_ssx_ends_release(AG_SSX_END **ring, AG_SSX_END **loose);
/* Moves x from *from to the end of *to. */
void ag_ssx_end_move_to(AG_SSX_END **from, AG_SSX_END *x, AG_SSX_END **to);

/* Resolution by ends: non-zero settled. */
int ag_ssx_pair_resolve(int depth, int maxd, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                        AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                        int *counter, int *status);
int ag_ssx_resolve0(int depth, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                    int *counter, int *status);
int ag_ssx_resolve1(int depth, int maxd, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                    int *status);
int ag_ssx_resolve2(int depth, int maxd, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                    int *status);
int ag_ssx_resolve2_contact(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                            AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                            int *status);
int ag_ssx_resolve3(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring,
                    double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs, int *status);
int ag_ssx_resolve4(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring,
                    double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs, int *status);
int ag_ssx_resolve_side(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring,
                        double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs, int *counter,
                        int *status);
int ag_ssx_connect2(AG_SSX_WORK *work, int deeper, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, AG_XSS_PSEG **psegs, int *status);
int ag_ssx_connect_n(int n, int strict, AG_SSX_WORK *work, AG_SBX_PAIR *pair, AG_SSX_PATCH *A,
                     AG_SSX_PATCH *B, AG_SSX_END **ring, double tol, AG_XSS_PSEG **psegs,
                     int *status);
AG_SSX_END *ag_ssx_pnode_partner(AG_SSX_WORK *work, AG_SSX_END *e, AG_SSX_PATCH *A,
                                 AG_SSX_PATCH *B, AG_SBX_PAIR *pair);
AG_SSX_END *ag_ssx_contact_partner(AG_SSX_WORK *work, AG_SSX_END *e, AG_SSX_PATCH *A,
                                   AG_SSX_PATCH *B, AG_SBX_PAIR *pair);
void ag_ssx_pnodes_by_side(AG_SSX_PNODE *bpts, int *countA, int *countB,
                           AG_SSX_PNODE *(*rangeA)[2], AG_SSX_PNODE *(*rangeB)[2]);
void ag_ssx_pnode_side_count(AG_SSX_PNODE *p, int srf, int *count, AG_SSX_PNODE *(*range)[2],
                             double (*key)[2]);
void ag_ssx_pnode_side_range(AG_SSX_PNODE *p, int side, int where, double x, int *count,
                             AG_SSX_PNODE *(*range)[2], double (*key)[2]);

/* Link-up and seams. */
void ag_ssx_link_loose_ends(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int *status);
AG_SSX_END *ag_ssx_end_pair_link(AG_SSX_END **list, AG_SSX_END **loose, AG_SSX_END *e,
                                 AG_SSX_END *f);
void ag_ssx_end_pair_fix(AG_SSX_END *e, AG_SSX_END *f, AG_SSX_WORK *work, int *status);
void ag_ssx_psegs_join(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int *status);
void ag_ssx_pseg_seam_sides(AG_SURFACE *SA, AG_SURFACE *SB, AG_XSS_PSEG *p, int *sA, int *sB,
                            int *status);
void ag_ssx_end_seam_sides(AG_SURFACE *SA, AG_SURFACE *SB, AG_SSX_END *e1, AG_SSX_END *e2,
                           int *sA, int *sB, int *status);
void ag_ssx_pseg_to_seam(AG_SSX_WORK *work, AG_XSS_PSEG *p, int i, int k);
void ag_pseg_unlink(AG_XSS_PSEG *p, AG_XSS_PSEG **ring);
void ag_pseg_append(AG_XSS_PSEG *p, AG_XSS_PSEG **ring);
void ag_pseg_merge(AG_XSS_PSEG *q, AG_XSS_PSEG **ring);
int ag_pseg_abut(const AG_XSS_PSEG *q, const AG_XSS_PSEG *r);

/* ------------------------------------------------------------------------
 * Entry, driver and hand-over
 * ------------------------------------------------------------------------ */
/* Intersects xh->srfA with xh->srfB: nothing (status 0) for a null or
 * same-surface pair, a negative tol or boxes farther apart than tol +
 * 1e-6; else the closed forms, a coplanar planar pair, or the general
 * driver; the curve lists are then regrouped into connected runs.
 * *status -1 when the progress callback asked to stop, else a failing
 * step's (the lists then hold what was added before). */
void ag_x_surf_surf(AG_XSS_3D_HEADER *xh, double tol, AG_MMBOX *region, int check, int *status);
/* Set-up, subdivision, steps 1 to 4, curve builder, boundary points and
 * hand-over on a local work record and header, both freed on every
 * path. */
void ag_xss_driver(AG_XSS_3D_HEADER *xh, double tol, AG_MMBOX *region, int check, int *status);
void ag_xss_setup(AG_XSS_3D_HEADER *xh, double tol, AG_SSX_WORK *work, AG_XSS_HEADER *xsh);
/* 1 when A is planar and B lies in its plane (both within 1e-6): the
 * overlap finisher ran; 0 otherwise. */
int ag_xss_plane_pair(AG_XSS_3D_HEADER *xh, double tol, int *status);
/* Reference points for the boundary points at patch corners on an open
 * surface boundary that lie on no chain: 0; -1 without memory. */
int ag_xss_out_pts(AG_XSS_HEADER *xh, AG_SSX_WORK *work);
int ag_sbx_on_open_bnd(const AG_SURFACE *srf, const AG_SNODE *corner);
int ag_sbx_pt_on_open_bnd(const AG_SURFACE *srf, const AG_SNODE *corner, int open, int c, int s,
                          int pole);
/* 1 a reference point added or replaced, 0 nothing, -1 without memory. */
int ag_xss_add_bnd_pt(const AG_SSX_PNODE *p, AG_XSS_HEADER *xh);
/* The segments' curves (copies when copy is set, else taken: the
 * segment's curve is cleared) appended to x_crvs_ov (a side code +-10)
 * or x_crvs, the lists made when missing; x_pts replaced by the
 * reference points' Va when there is at least one.  0; -1 when a copy or
 * a list cannot be allocated (what was handed over stays). */
int ag_xss_out_crvs(AG_XSS_3D_HEADER *xh, AG_XSS_HEADER *xsh, int copy);


/* The three-curve driver's segments from the engine's chains: the chains
 * leave the header's pseg loop, the boundary pass runs (mode 0), and each
 * chain its segments do not cover (every end along one of them within 2
 * ftol) is fitted by ag_xss_pseg_fit and added with its two vertices
 * (ag_xss_add_seg, sides -1).  Periodic and closed forms read as open
 * meanwhile.  The number added; *status AG_SSX_NO_MEMORY, else a
 * fitter's. */
int ag_xss_psegs_to_csegs(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int mode, int *status);
/* The three curves of a chain: each run of ends in one patch pair by
 * ag_xss_fit_group, the runs' pieces joined.  1 made; 0 when a run gives
 * nothing (no curves) or on a status. */
int ag_xss_pseg_fit(AG_SSX_WORK *work, double eps, double ftol, AG_XSS_PSEG *pseg,
                    AG_CURVE **crv, AG_CURVE **pcrvA, AG_CURVE **pcrvB, int *status);
/* One run from first to last: the space curve's segments appended to one
 * spline ring entry of rings[0], the parameter curves' pieces to rings[1]
 * (A) and rings[2] (B); on the surfaces, else once more on the leaves'
 * power forms.  1 made; 0 otherwise. */
int ag_xss_fit_group(AG_SURFACE *A, AG_SURFACE *B, AG_SBX_NODE *leafA, AG_SBX_NODE *leafB,
                     AG_SSX_END *first, AG_SSX_END *last, double eps, double ftol, double fit_tol,
                     AG_SPLINE *rings[3], int *status);

#endif
