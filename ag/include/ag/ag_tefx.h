/* ag_tefx.h: trimmed-edge/face intersection and what rests on it: the
 * crossing records (AG_TEFX, AG_TEFX_NODE, AG_TEFXD, AG_TEFXD_PT), tedge
 * evaluation and the Newton iterations along tedges, point classification
 * against a face, the tedge/face and tedge/boundary intersections, and the
 * shell queries built on them (orientation, point in shell, nesting, naked
 * edges, face removal).  Not here: loop orientation by parameter lines. */
#ifndef AG_AG_TEFX_H
#define AG_AG_TEFX_H

#include "ag/ag_topo.h"

struct AG_CURVE;
struct AG_SURFACE;
struct AG_CRVS_LIST;

/* Values not yet known in crossing records and points. */
#define AG_TEFX_UNSET 1e11
#define AG_TEFX_UNSET_TAN 11111
/* The value ag_bld_te_bnd_x stores for a point or parameter pair it is not
 * given. */
#define AG_TEFX_NONE 1e20
/* Side code of an unsettled side (records of ag_x_te_bnd). */
#define AG_TEFX_SIDE_OPEN 100

/* ------------------------------------------------------------------------
 * Crossing records.  Plain kernel-allocator blocks in circular doubly
 * linked rings (a ring of one links to itself).
 * ------------------------------------------------------------------------ */
struct AG_TEFXD_PT;

/* One branch of a surface/surface intersection leaving a pole: a node of
 * a doubly linked chain (null-terminated), zeroed when new. */
struct AG_XSS_SING {
  double T[3];      /* unit 3D direction of the branch */
  double uvA[2];
  double uvB[2];
  double duvA[2];
  double duvB[2];
  double NA[3];
  double NB[3];
  AG_XSS_SING *next;
  AG_XSS_SING *prev;
  int cross;
  int kind;
  int degenerate;
  int zero_kind;
  int reserved;
  int afterA, beforeA;
  int afterB, beforeB;
  int ucodeA, vcodeA, ucodeB, vcodeB;
};
/* A zeroed node between prev and next (either may be null); null when
 * prev's next is not next, next's prev is not prev, or no memory. */
AG_XSS_SING *ag_xss_sing_node_new(AG_XSS_SING *prev, AG_XSS_SING *next);
/* 1 for a null node; else unlinks and frees it, *node null, 0. */
int ag_xss_sing_node_free(AG_XSS_SING **node);
/* 1 for null; else frees the whole chain (from its first node), *chain
 * null, 0. */
int ag_xss_sing_chain_free(AG_XSS_SING **chain);

/* One meeting of a tedge's edge with a face. */
struct AG_TEFXD {
  AG_TEFXD *next;
  AG_TEFXD *prev;
  AG_XSS_SING *sing; /* pole branch node (owned), or null */
  int state;         /* producer's working code; 0 on returned records */
  double P[3];       /* the point on the tedge's edge */
  double V[3];       /* zero */
  double uvA[2];     /* on the tedge's own face's surface */
  double uvB[2];     /* on the twin's face's surface */
  double N[3];       /* pole branch direction, else zero */
  double W[3];       /* zero */
  double t;          /* on the 3D edge (a pole tedge: on the pedge) */
  double tA;         /* on the own pedge */
  double tB;         /* on the twin's pedge */
  int mark;
  AG_TEFXD_PT *pts;  /* ring of crossing points, owned */
  int vid;           /* vertex id in the face/face set-up, 0 until given */
  AG_TEDGE *piece;   /* the piece of the split tedge holding the point, or
                        null (not owned) */
  AG_TEFXD_PT *cur;  /* the crossing point being served (one of pts) */
};

/* The crossing as a point of the intersected face. */
struct AG_TEFXD_PT {
  AG_TEFXD_PT *next;
  AG_TEFXD_PT *prev;
  AG_FACE *face;  /* not owned */
  double uv[2];
  double D[3];
  int tanA;       /* 0 cross, +-1 parallel normals, +-2 coincident, 11111 */
  int tanB;
  int side0;      /* before the point: +-1 above/below, +-2 touching or */
  int side1;      /* tangent, 3 in the surface, 4 along a boundary tedge,
                     0 none, 100 open */
  AG_TEDGE *bte;  /* boundary tedge of the face through the point, or null */
  double dist;    /* signed closeness to the boundary (positive inside) */
  double bt;      /* parameter on bte's edge */
};

/* One tedge's crossings in a list keyed by tedge pointer. */
struct AG_TEFX_NODE {
  AG_TEFX_NODE *next;
  AG_TEFX_NODE *prev;
  AG_TEDGE *te;
  AG_TEFXD *xd; /* owned ring */
};

struct AG_TEFX {
  AG_TEFX_NODE *first; /* null when empty */
};

/* A new head holding first; null when it cannot be allocated. */
AG_TEFX *ag_bld_tefx(AG_TEFX_NODE *first);
/* Frees every node (the successors of the first, the first last) and the
 * head; *head null.  0 (also for a null address or head). */
int ag_db_tefx(AG_TEFX **head);
/* A new node linked at the end of ring (a ring of one for null); null when
 * it cannot be allocated. */
AG_TEFX_NODE *ag_bld_tefx_pair(AG_TEFX_NODE *ring, AG_TEDGE *te, AG_TEFXD *xd);
/* Frees the node's record ring, unlinks and frees it; *node null.  0. */
int ag_db_tefx_pair(AG_TEFX_NODE **node);
/* A new record at the end of ring (or a ring of one): sing null, vid 0,
 * no piece, cur at pts, V, N, W zero, AG_TEFX_NONE in every coordinate of P (null P) or uvA and uvB
 * (null uv, else uvA = uv[0..1], uvB = uv[2..3]).  Null when it cannot be
 * allocated. */
AG_TEFXD *ag_bld_te_bnd_x(AG_TEFXD *ring, int state, const double *P, const double *uv,
                          double t, double tA, double tB, int mark, AG_TEFXD_PT *pts);
/* A new point at the end of ring (or a ring of one); D zero, dist 0.  Null
 * when it cannot be allocated. */
AG_TEFXD_PT *ag_bld_tefxd_pt(AG_TEFXD_PT *ring, AG_FACE *face, const double *uv,
                             const int *tan, const int *side, AG_TEDGE *bte, double bt);
/* Frees sing and the point ring, unlinks the record (its neighbours
 * relinked) and frees it; *xd null.  0. */
int ag_db_tefxd(AG_TEFXD **xd);
/* Frees every record of the ring; *xd null.  0. */
int ag_db_tefxd_ring(AG_TEFXD **xd);
/* Unlinks and frees one point; *pt null.  0. */
int ag_db_tefxd_pt(AG_TEFXD_PT **pt);
/* The number of records (points) in a ring; 0 for null. */
int ag_tefxd_count(const AG_TEFXD *ring);
int ag_tefxd_pt_count(const AG_TEFXD_PT *ring);

/* ------------------------------------------------------------------------
 * Tedge evaluation and iterations along tedges
 * ------------------------------------------------------------------------ */
/* How a tedge is best evaluated: 1 on its 3D edge (accurate, or no face),
 * 2 own pedge on the own surface (own pedge accurate), 3 the twin's pedge
 * (twin pedge accurate), 4 own pedge and surface (twin unusable or smooth
 * pair), 5 twin's (own face unusable), 6 both faces meeting at a crease.
 * 1 for a null tedge. */
int ag_te_eval_mode(AG_TEDGE *te);
/* The tedge at edge parameter t with n (0 to 2) derivatives into D
 * (3 (n + 1) doubles: point, first, second).  mode 0 chooses with
 * ag_te_eval_mode (used negated: parameters on the pedges are found from
 * the edge point); a positive mode 2 or 3 takes t as the pedge parameter.
 * Optional outputs (null: not asked): uvA, uvB the parameter points on the
 * own and twin faces, tA, tB the pedge parameters.  *fail: 0; 3 mode
 * outside 1..6 or n outside 0..2; 4 a needed curve, face or surface
 * missing, or an evaluation failed.  *status carries unit-vector failures.
 * Modes 2 and 3 give the surface along the pedge (ag_drv_srf_pcrv); a
 * chosen one re-expresses them in the edge's parameter (the image point
 * kept in the edge's normal plane).  Modes 4 and 5 give the closest-point
 * curve of the edge on the surface (ag_drv_srf_pcrv2).
 * Mode 6 takes the point midway between both surfaces where they meet in
 * the plane through the edge point across their meeting, with the
 * derivatives along the meeting; when no meeting is found the mode is
 * chosen again as for a smooth pair. */
void ag_eval_te_pt(double t, int n, AG_TEDGE *te, int mode, double *D, double *uvA,
                   double *uvB, double *tA, double *tB, int *fail, int *status);
/* Tedge/surface crossing (newton) and closest point (newton2) from
 * (*t, *u, *v) within the ranges trange, urange, vrange (2 doubles each):
 * 1 converged, 0 not converged or singular, -1 stopped at a parameter
 * bound.  E and S (3 doubles each, may be null) receive the tedge and
 * surface points at the result. */
int ag_te_srf_newton(AG_TEDGE *te, AG_SURFACE *srf, int maxit, const double *trange,
                     const double *urange, const double *vrange, double *t, double *u,
                     double *v, double *E, double *S, int *status);
int ag_te_srf_newton2(AG_TEDGE *te, AG_SURFACE *srf, int maxit, const double *trange,
                      const double *urange, const double *vrange, double *t, double *u,
                      double *v, double *E, double *S, int *status);
/* Newton on *t for the tedge point nearest X: 1 converged (or held at a
 * bound), 0 otherwise.  E (may be null) gets the tedge point. */
int ag_te_srf_step(const double *X, AG_TEDGE *te, int maxit, const double *trange, double *t,
                   double *E, int *status);
/* Closest points of two tedges from (*s, *t), at most 10 Newton steps, the
 * parameters clamped into the edges' domains; P1, P2 (may be null) get the
 * points.  0; -1 when a tedge cannot be evaluated. */
int ag_te_te_closest(AG_TEDGE *te1, AG_TEDGE *te2, double *s, double *t, double *P1,
                     double *P2, int *status);
/* Moves uvA on A and uvB on B onto the meeting of the two surfaces within
 * the plane through P across that meeting (its normal the line common to
 * the tangent planes at the start points).  The Newton steps used (1 to
 * 17) once both surface points lie within tol of the point reached; 0 no
 * convergence, a failed evaluation or a null argument; -1 parallel
 * tangent planes; -2 the meeting runs along the plane; -3 a parameter
 * step cannot be resolved. */
int ag_te_srf_uv_newton(AG_SURFACE *A, AG_SURFACE *B, double *uvA, double *uvB,
                        const double *P, double tol);
/* Moves *t to the foot of X on te, searched along te's pedge on its
 * face's surface: from *t, then span by span towards falling distance
 * (closed pedges wrap), Brent's method in the first span that brackets a
 * zero of the distance's derivative.  flag 0: *t is the edge parameter
 * (negated on the pedge for a reversed tedge); else the pedge's own.
 * 1 found (|derivative| within tol at the start, or bracketed); 0 the walk
 * left an open end of the pedge first (*t unchanged); -1 no pedge or
 * surface, or an evaluation failed. */
int ag_te_eval_nd(const double *X, AG_TEDGE *te, double *t, double tol, int flag);

/* ------------------------------------------------------------------------
 * Points against faces
 * ------------------------------------------------------------------------ */
/* Signed distance (P - foot) . N of P from the surface, the foot found by
 * Newton projection from (*u, *v) with tol (updated; foot may be null).
 * *err 0; 1 no foot found (0 returned); 2 the normal cannot be evaluated
 * (0 returned); 3 a degenerate normal (the distance still given). */
double ag_pt_srf_sdist(AG_SURFACE *srf, const double *P, double *foot, double *u, double *v,
                       double tol, int *err);
/* An inside point of the face along iso-lines: nonzero when found, (*u,
 * *v) set; *on_bnd 1 when an iso-line touched a boundary.  gap2 is the
 * least squared gap between an entry and an exit. */
int ag_face_inner_pt(AG_FACE *face, double *u, double *v, double gap2, int *on_bnd);
/* The class of the surface point at uv against the face: 3 / -3 inside /
 * outside by the ray test (no edge near), 2 / -2 beyond tol inside /
 * outside, 1 / -1 within tol on the inside / outside, 4 undecided, -4 the
 * surface or a boundary edge near the point cannot be evaluated (then
 * flag 2 for the edge).  Outputs (each may be null): Q the nearest
 * boundary point, bte its tedge, bt its edge parameter, pt (2 doubles) its
 * pedge parameters, dist the signed distance (+-1 beyond tol), flag 2 a
 * candidate search failed, 3 on a boundary by the ray test, 1 undecided. */
void ag_face_pt_class(AG_FACE *face, const double *uv, double tol, int *cls, double *Q,
                      AG_TEDGE **bte, double *bt, double *pt, double *dist, int *flag);
/* One candidate tedge of the classification: the caller fills te, uv,
 * tol, face and srf; ag_te_near_pt fills the rest. */
struct AG_TE_NEAR {
  AG_TEDGE *te;
  double uv[2];     /* the query's parameters on srf */
  double tol;       /* the caller's tolerance */
  AG_FACE *face;
  AG_SURFACE *srf;
  double S[3];      /* the surface point at uv */
  double Q[3];      /* nearest point of te's edge */
  double t;         /* its edge parameter */
  double pt[2];     /* its parameters on te's and on the twin's p-curve */
  double T[3];      /* unit edge direction at Q in te's sense */
  int found;
  double dist;      /* |S - Q|, positive on the face's side of te */
};
/* The signed distance of the surface point at r->uv from r->te: the
 * nearest edge point (at an end, the end with its end-leg direction; on a
 * closed edge the end by (u, v)), the sign from the normal and the edge
 * direction (zero counts as positive).
 * @return (also in *status) 0 found; 2 no point of the edge found (or no
 *         edge or surface point); 3 an edge direction of zero length; 4 an
 *         evaluation failed (error hook AG_ERR_FACE_PT_CLASS: error 1 the
 *         edge, 2 the normal). */
int ag_te_near_pt(AG_TE_NEAR *r, int *status);
/* Routine id of the point classification's error reports: ag_te_near_pt's
 * errors 1 and 2, and error 3 from the callers that stop where the class
 * came out -4 (a failed evaluation). */
#define AG_ERR_FACE_PT_CLASS 4336
#define AG_FACE_PT_CLASS_ERR_EVAL 3
/* The parameters of the face's point closest to P into uv: the foot on
 * the surface when it lies inside the face, else the nearest point of the
 * face's edges mapped onto the face.
 * @return 1 found; 0 for a null face, a foot not found, no edge point or a
 *         failed mapping. */
int ag_face_closest_pt(AG_FACE *face, const double *P, double *uv);
/* The shell's point nearest P, face by face from *face (when in the shell;
 * else the face whose box centre lies nearest P), once round the ring,
 * faces whose box lies beyond the best skipped, ending at a best below
 * 1e-6.  Outputs (each may be null): the face, its (u, v), the point and
 * the distance.
 * @return 1 found; 0 for a null or empty shell or when no face gives a
 *         point. */
int ag_face_bnd_near_pt(AG_SHELL *sh, const double *P, AG_FACE **face, double *uv, double *Q,
                        double *dist);

/* ------------------------------------------------------------------------
 * Tedge/face intersection
 * ------------------------------------------------------------------------ */
/* Face/face tangency at a common point: 0 crossing (or a null argument),
 * 1 / -1 parallel normals of the same / opposite orientation, 2 / -2
 * coplanar planes of the same / opposite orientation.  n, no unit surface
 * normals at uv, uvo. */
int ag_te_te_cross(AG_FACE *face, const double *uv, const double *n, AG_FACE *other,
                   const double *uvo, const double *no);
/* The crossings of te's 3D edge with face as a ring of records in
 * increasing t (*ring, null for none).  tol is raised to 1e-6.  *flag 0; 1
 * for a null te or face.  *status set by a failing step (no ring then). */
void ag_x_te_fac(AG_TEDGE *te, AG_FACE *face, double tol, AG_TEFXD **ring, int *flag,
                 int *status);
/* The crossings of te's edge with the face's boundary tedges, sorted along
 * te (*ring).  *code 0; 2 after a failed intersection or evaluation (error
 * hook 4347). */
void ag_x_te_bnd(AG_TEDGE *te, AG_FACE *face, double tol, AG_TEFXD **ring, int *code,
                 int *status);

/* ------------------------------------------------------------------------
 * Shells
 * ------------------------------------------------------------------------ */
/* Sets outer of a closed shell that has none yet: 1 when a segment cast
 * from a face along its outward side meets the faces an odd number of
 * times or not at all, -1 an even nonzero number; 0 open or no faces; 2
 * after 21 ambiguous segments.  A nonzero value is kept while closed. */
void ag_sh_set_outer(AG_SHELL *sh);
/* 1 P inside the closed shell, -1 on it, 0 outside (also farther than tol
 * outside its box, open, no interior point found, or 21 ambiguous
 * segments). */
int ag_pt_in_sh(const double *P, AG_SHELL *sh, double tol);
/* 2 A inside B, 1 B inside A, 0 otherwise. */
int ag_sh_nested(AG_SHELL *A, AG_SHELL *B, double tol);
/* A point of the shell into P: 1; 0 when there is none. */
int ag_sh_any_pt(AG_SHELL *sh, double *P);
/* Naked tedges (an edge, no twin, not on a collapsed side): the count; with
 * stop nonzero 1 at the first.  0 also for a broken ring. */
int ag_face_naked_te(AG_FACE *face, int stop);
int ag_sh_naked_te(AG_SHELL *sh, int stop);
/* The shell's naked edges joined into connected curves; null for none. */
AG_CRVS_LIST *ag_sh_naked_crvs(AG_SHELL *sh);

/* Tedge through a point: the tedge and its (snapped) edge parameter. */
struct AG_TE_AT_PT {
  AG_TEDGE *te;
  double t;
};
/* The first tedge of the face's loops (of one loop) whose edge passes
 * within 1e-6 of P: 2 at an end of the edge, 1 inside, 0 none (or a set
 * status word). */
int ag_face_te_at_pt(const double *P, AG_FACE *face, AG_TE_AT_PT *out, int *status);
int ag_bnd_te_at_pt(const double *P, AG_BOUNDARY *bnd, AG_TE_AT_PT *out, int *status);
/* Unlinks face from its shell, giving every former twin its own edge and
 * resetting outer: 1; 0 when the face is not in the ring or is the only
 * face (then the shell's ring becomes empty and the face's owner null). */
int ag_sh_remove_face(AG_SHELL *sh, AG_FACE *face);


/* ------------------------------------------------------------------------
 * Tedge x face data of a face/face or shell/shell set-up: every tedge of
 * one side crossed with the faces of the other, the crossings of one
 * tedge merged into one record ring (ascending t) under the tedge's node,
 * their ends linked between the two lists, vertex ids, and the segment
 * nodes of tedge pieces lying in the other face.
 * ------------------------------------------------------------------------ */
struct AG_FFX_HOLDER;

/* Progress tick id of the collection, and its error-hook routine. */
#define AG_TEF_DATA_TICK 6891
#define AG_TEF_DATA_ERR 6896
/* Records of one tedge closer in t than this many parameter tolerances
 * are one crossing. */
#define AG_TEF_MERGE_PAR 1000.0
/* Steps after which a walk around a vertex gives up. */
#define AG_TEF_WALK_MAX 1000

/* The curve standing for te in the collection: its own 3D edge; else,
 * with twin set, its twin's edge when the twin lies on another face; else
 * null. */
AG_CURVE *ag_tef_edge_of(int twin, AG_TEDGE *te);
/* Adds to list the crossings of every tedge of A (a face or a shell) with
 * every face of B (the same), the faces and tedges screened by their
 * boxes.  tol and aux are handed to the tedge/face intersector (aux is
 * carried for it; the present one uses tol only).  Nothing when *status
 * is nonzero on entry.  *status: -1 A or B is neither a face nor a shell;
 * 1 the progress callback asked to stop (tick AG_TEF_DATA_TICK; what was
 * filed stays in the list); an intersector's or the merge's error code. */
void ag_tef_get_data(AG_OB *A, AG_OB *B, double tol, double aux, int twin, AG_TEFX *list,
                     int *status);
/* The per-tedge node keyed te in the list's sorted ring, made and linked
 * in order when missing.  Null for a null list or when memory is
 * exhausted. */
AG_TEFX_NODE *ag_tef_node(AG_TEDGE *te, AG_TEFX *list);
/* Files the ring *ring (ascending t; cleared on return, its records now
 * the list's) under te's node: records within AG_TEF_MERGE_PAR parameter
 * tolerances of an existing one are merged into it (crossing points
 * moved, the record freed), the others inserted in order.  Every record
 * filed has cur at its first crossing point.  When no node can be made,
 * the error hook (AG_TEF_DATA_ERR, error 1) sets *status and the ring is
 * freed. */
void ag_tef_merge_recs(AG_TEDGE *te, AG_TEFXD **ring, AG_TEFX *list, int *status);
/* Makes crossings found at tedge ends agree between the lists: records at
 * an end of their tedge's edge domain that lie at an end of the other
 * face's tedge pull every record of the other list at that point to the
 * ends of the domains (ag_tef_snap_ends), A against B and B against A. */
void ag_tef_link_ends(AG_TEFX *listA, AG_TEFX *listB);
/* For the crossing point x of a record at P on a tedge of face: when x
 * lies at an end of its tedge's domain, every record of list at P (within
 * the distance tolerance) gets t at the nearer end of its tedge's domain,
 * and each of its points on face gets its tedge parameter at the nearer
 * end of that tedge's domain. */
void ag_tef_snap_ends(const AG_TEFXD_PT *x, const double *P, AG_TEFX *list, AG_FACE *face);
/* Writes id into every record with id 0 of both lists (either may be
 * null) whose point lies within the distance tolerance of P. */
void ag_tef_set_vid(AG_TEFX *X, AG_TEFX *Y, const double *P, int id);
/* The segment nodes of the pieces of X's tedges lying in a face of the
 * other side (a crossing opening kind 3, or kind 4 on side 0 along a
 * tedge with an edge, closed by the next record): one node at each end,
 * with vertex ids from ++*counter, filed in holder under (F, G) for side
 * 0 (X holds face A's tedges) or flipped under (G, F) for side 1.
 * *status: set by the direction solve (ag_ssx_set_dir), or the error hook
 * (AG_TEF_DATA_ERR, error 2) when an evaluation fails or a node cannot be
 * made or filed. */
void ag_tef_cross_segs(AG_TEFX *X, AG_TEFX *Y, int *counter, AG_FFX_HOLDER *holder, int side,
                       int *status);

/* The node of te: keyed by te's twin when te has a twin and no edge of its
 * own, else by te; null when the list has none. */
AG_TEFX_NODE *ag_tef_ring_find(AG_TEDGE *te, AG_TEFX *list);
/* The node's first record whose t lies within the parameter tolerance of
 * t; null for none. */
AG_TEFXD *ag_tef_rec_at_t(AG_TEFX_NODE *node, double t);
/* For r (on te) whose first crossing point names a tedge e2: the record
 * of e2 in list at that point's parameter holding a point that names te
 * with its parameter within AG_TEF_MERGE_PAR parameter tolerances of r's
 * t (that point is made the record's first); null otherwise. */
AG_TEFXD *ag_tef_edge_rec(AG_TEDGE *te, AG_TEFXD *r, AG_TEFX *list);
/* The first record of te's node, or its last when (side 1 and te's face's
 * flipnorm differs from te's revedge) or (side 0 and they are equal); null
 * when te has no node or no face. */
AG_TEFXD *ag_tef_edge_seg(int side, AG_TEDGE *te, AG_TEFX *list);
/* The first crossing point of r on face; on a surface closed in u or v
 * its (u, v) must also lie within the parameter tolerance of uv (sum of
 * absolute differences).  Null for none. */
AG_TEFXD_PT *ag_tef_face_entry(AG_FACE *face, const double *uv, AG_TEFXD *r);
/* The vertex id two crossings at one vertex share: r1's, else r2's; when
 * both are 0 (and te1, r1 differ from te2, r2) the tedges around the
 * vertex are walked from te1 backwards (the previous edge of each twin,
 * their side-0 records), then from te2 forwards (side 1), taking only a
 * record at r1's point (r2's when r1 is null).  A walk stops on
 * reaching the other tedge, at a missing twin or edge, on coming back to
 * its start, or after AG_TEF_WALK_MAX steps (open shells and model data
 * whose other tedge lies at another vertex end there).
 * @return the id found; 0 for none. */
int ag_tef_shared_id(AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2, AG_TEFX *list);

#endif
