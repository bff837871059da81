/* ag_spline.h: the kernel's B-spline (AG_SPLINE, a node list of AG_CNODEs
 * carrying shared knot doubles and control points) and composite curve
 * (AG_CURVE, a ring of splines): records, class operations, builders,
 * copies, the parameter slots and the small queries they rely on.
 * Evaluation is in ag_eval.h. */
#ifndef AG_AG_SPLINE_H
#define AG_AG_SPLINE_H

#include "ag/ag_class.h"
#include "ag/ag_ops.h"

struct AG_MMBOX;
struct AG_PROP;
struct AG_BS_SPAN_INDEX;

/* One node of a spline's node list. */
struct AG_CNODE {
  AG_CNODE *next; /* null at the last node */
  AG_CNODE *prev; /* null at the first node */
  double *Pw;     /* dim doubles (weight last when rational), or null */
  double *t;      /* the knot; the nodes of one repeated knot share it */
};

/* A spline of degree m with n spans: 2m+n-1 nodes, m-1 of them before
 * node0, noden the n-th after node0, m-1 after noden; the m+n nodes from
 * node0 on carry the control points. */
struct AG_SPLINE : AG_OB {
  AG_SPLINE *next; /* ring of splines; a lone spline is a ring of itself */
  AG_SPLINE *prev;
  int ctype;       /* curve type, AG_LINE .. AG_POWER_STD */
  int dim;
  int m;           /* degree */
  int n;           /* spans, zero-length ones included */
  int rat;         /* 0 polynomial, -1 homogeneous, 1 non-homogeneous */
  int form;        /* 0 open, 1 closed, 2 periodic */
  AG_CNODE *node0; /* start of the domain */
  AG_CNODE *noden; /* end of the domain */
  AG_CNODE *node;  /* cursor: start node of the span last located */
  AG_MMBOX *box;   /* read through ag_bs_box or ag_box: it may be pending */
  AG_PROP *prop;
  /* Kernel-internal caches of the span search and the point projection;
   * null until first needed.  Never written, never copied. */
  AG_BS_SPAN_INDEX *span_index;
  /* The control points the whole-spline builders make in one block of
   * pts_len doubles (null for splines made node by node).  A node's point
   * that lies inside the block belongs to the block: it is never freed
   * alone, and the block goes with the spline.  pts_stride is the point
   * width while node k from node0 (k < m+n) holds pts + k * pts_stride,
   * so that readers may take the points from the block directly; 0 once
   * an edit may have broken that (every change marking drops it, and
   * ag_bs_changed sets it again when it holds).  Never written, never
   * copied. */
  double *pts;
  long pts_len;
  int pts_stride;
  /* 1 when the record was made with a block right after it (the builders'
   * home block) and a slot for a curve record just before it: the three
   * are then one allocation. */
  int pts_home;
};

/* A composite curve: a ring of nbs splines from bs0. */
struct AG_CURVE : AG_OB {
  AG_OB *owner;   /* the owning object (a trimmed edge), or null */
  int dim;
  int nbs;
  int form;       /* -1 pieces do not join, 0 open, 1 closed, 2 periodic */
  /* 1 when the record lies in the curve slot just before a spline's
   * record (one allocation with that spline's record and points). */
  int in_slot;
  AG_SPLINE *bs0;
  AG_SPLINE *bs;  /* current piece */
  AG_MMBOX *box;
};

/* ctype values. */
#define AG_LINE 1
#define AG_PARABOLA 2
#define AG_CIRCLE 3
#define AG_ELLIPSE 4
#define AG_HYPERBOLA 5
#define AG_C2_CUBIC 10
#define AG_POWER 101
#define AG_POWER01 102
#define AG_BEZIER 103
#define AG_BEZIER01 104
#define AG_POWER_STD 105

/* Limits of splines read from outside input. */
#define AG_BS_MAX_DIM 16
#define AG_BS_MAX_DEGREE 65
#define AG_BS_MAX_SPANS (1 << 24)

/* Parameters and knots closer than this fraction of the domain are one;
 * end points within this squared distance meet. */
#define AG_BS_KNOT_TOL 1e-10
#define AG_BS_POINT_TOL 1e-6

/* ------------------------------------------------------------------------
 * Class operations (AG_SPLINE, id 11)
 * ------------------------------------------------------------------------ */
/* 0, or the number (1 to 31) of the first failed test of the spline's
 * check table. */
int ag_bs_check(AG_OB *bs);
/* The check number of a spline of degree 2 or more that is not
 * tangent-continuous ("31: bspline is not G1 and has degree >= 2"). */
#define AG_BS_CHECK_NOT_G1 31
/* 0, or the number (1 to 12) of the first difference of a against b. */
int ag_bs_compare(AG_OB *a, AG_OB *b);
/* A new independent spline alone in its ring (knot sharing, control
 * points and box copied; no property list); null on failure. */
AG_OB *ag_bs_copy_method(AG_OB *bs);
/* Frees box, property list, node list and record, unlinking the spline
 * from its ring; *bs becomes null; 0. */
int ag_bs_delete(AG_OB **bs);
/* The spline's text at level (1 fields, 2 box and end points, 3 all
 * control points): 0; -1 when its node list is damaged. */
int ag_bs_print(AG_OB *bs, int level);
/* Fills an empty spline from the stream: 0, or -1 at a short read or a
 * value out of range (dim 1..AG_BS_MAX_DIM, m 1..AG_BS_MAX_DEGREE, n
 * 1..AG_BS_MAX_SPANS, form -1..2, rat -1..1, multiplicities 1..m adding
 * to 2m+n-1, a box of no or the spline's dimension).  Nodes are made as
 * their knots are read. */
int ag_bs_read(void *stream, AG_OB *bs);
/* Writes the spline's fields: 0, or -1 for fields out of range, a damaged
 * node list or a short write. */
int ag_bs_write(AG_OB *bs, void *stream);
/* Bytes held by the spline (record, nodes, knot doubles, control points,
 * box). */
long ag_bs_mem_size(AG_OB *bs);
/* Switch the check's G1 test (message 31) off and on (on at start). */
void ag_bs_g1_check_off(void);
void ag_bs_g1_check_on(void);
/* Registration (id 11). */
void ag_reg_spline(AG_CLASS_RECORD **table);

/* ------------------------------------------------------------------------
 * Parameter slots
 * ------------------------------------------------------------------------ */
/* [knot of node0, knot of noden] ([0, 1] for AG_POWER01 and AG_BEZIER01):
 * 0; -1 when node0, noden or a knot is missing. */
int ag_bs_domain(AG_OB *bs, double *domain);
/* The number of non-empty spans (n, less the shared-knot pairs strictly
 * inside the domain, for n >= 3). */
int ag_bs_nknots(AG_OB *bs);
/* The distinct knots of the domain in increasing order; their number. */
int ag_bs_knots(AG_OB *bs, double *values);
/* 1 inside or for form > 0; 2 at an end within the tolerance; 3 just
 * outside within it; 0 outside; -1 without a domain. */
int ag_bs_param_locate(AG_OB *bs, double t);
/* Point and n derivatives at t from the side into P[0..n] (null entries
 * skipped): 0, 1 when t lies on a knot where the derivatives may differ,
 * -1 on failure (no domain, a zero-length span, a zero weight). */
int ag_bs_eval_slot(double t, AG_OB *bs, int side, int n, double **P);

/* ------------------------------------------------------------------------
 * Geometric slots and the Bezier-span walk
 * ------------------------------------------------------------------------ */
/* The box_of slot: the kept box, computed when empty: the control points'
 * box (homogeneous points divided by their weights; the property list is
 * dropped), the special evaluator's, or for homogeneous splines with a
 * weight of 0 or less the union of rational Bezier boxes.  Null for dim
 * below 1, power forms, a missing node list, or a box that cannot be had
 * (it is then left empty). */
AG_MMBOX *ag_bs_box_calc(AG_OB *bs);
/* The spline's box as its rule gives it now: a pending box is computed
 * first, any other is returned as kept (empty or not); null for a null
 * spline or one without a box record.  Every read of a spline's box goes
 * through here or ag_box. */
AG_MMBOX *ag_bs_box(AG_SPLINE *bs);
/* Leaves the box pending: editors that move many control points in a row
 * (knot insertion) mark it instead of recomputing it, and the next read
 * computes the control-point box of the points then (homogeneous points
 * divided by their weights).  Only for splines whose box is that rule's:
 * not special splines, power forms, or homogeneous ones with a weight of 0
 * or less.  The mark is kept in the box's own corners (they hold no box),
 * so a copy of the box is pending too and any write of the box ends it.
 * Nothing for a spline without a box record. */
void ag_bs_box_defer(AG_SPLINE *bs);
/* 1 when the spline's box is pending, else 0 (also for null). */
int ag_bs_box_pending(const AG_SPLINE *bs);
/* The parameter of the point closest to point (a polynomial one-span line
 * in closed form, every other spline by the global projection): 0; -1
 * when the projection finds nothing. */
int ag_bs_pt_param(AG_OB *bs, const double *point, double *t);
/* 1 when point lies within tol of the spline (with its parameter in *t
 * when t is given), 0 when not; -1 without a box, a span without a box,
 * or a span record that cannot be had.  Within tol of a curved span's box
 * the span's multi-representation point test decides, at its own
 * distance (sqrt of AG_PLY_ON_TOL2); a failure of that test gives 0. */
int ag_bs_pt_on(AG_OB *bs, const double *point, double tol, double *t);
/* The Bezier-span callback: (order, points) with order points of four
 * doubles (w x, w y, w z, w); non-zero marks a failure. */
typedef int (*AG_BEZ_CALLBACK)(int order, double *points);
/* Installs the callback (null removes it); the one installed before. */
AG_BEZ_CALLBACK ag_set_bez_callback(AG_BEZ_CALLBACK fn);
/* -1 without a callback, else its result. */
int ag_call_bez_callback(int order, double *points);
/* The visit slot: every non-empty span to the callback as homogeneous
 * Bezier points (one-dimensional splines carry the parameter as first
 * coordinate, rational ones raised by a degree): 0; -1 without callback,
 * with dim, m or n below 1, a damaged node list, a failed work array, or
 * when a callback failed (the walk goes on). */
int ag_bs_visit(AG_OB *bs);

/* ------------------------------------------------------------------------
 * Nodes
 * ------------------------------------------------------------------------ */
/* A new node with the given fields, linked as next's predecessor and
 * prev's successor when given; null when it cannot be allocated. */
AG_CNODE *ag_bld_node(AG_CNODE *next, AG_CNODE *prev, double *Pw, double *t);
/* Unlinks and frees one node (its knot unless a neighbour shares it, its
 * control point) and nulls the pointer. */
void ag_db_node(AG_CNODE **node, int d);
/* Frees the whole list holding *node and nulls the pointer; each knot
 * double once. */
void ag_db_nodes(AG_CNODE **node, int d);
/* ag_db_node for a node of bs: a point inside bs's block stays with the
 * block; bs's packed points are dropped. */
void ag_bs_db_node(AG_SPLINE *bs, AG_CNODE **node);
/* Frees bs's whole node list (points inside its block skipped) and then
 * the block; node0, noden and node become null. */
void ag_bs_db_nodes(AG_SPLINE *bs);

/* ------------------------------------------------------------------------
 * The block of control points
 * ------------------------------------------------------------------------ */
/* 1 when Pw lies inside bs's block (it then belongs to the block), else 0
 * (also for null). */
int ag_bs_pts_owns(const AG_SPLINE *bs, const double *Pw);
/* Frees a node's point of bs unless the block holds it; *Pw becomes null
 * either way. */
void ag_bs_free_pt(AG_SPLINE *bs, double **Pw);
/* Marks the points as no longer laid out in the block (pts_stride 0). */
void ag_bs_pts_drop(AG_SPLINE *bs);
/* Sets pts_stride to the point width when node k from node0 (k < m+n)
 * holds pts + k * width inside the block, else to 0; returns 1 or 0 (0
 * also for null or a spline without block). */
int ag_bs_pts_check(AG_SPLINE *bs);
/* Gives every node from `from` to `to` (inclusive; to null: to the end of
 * the list) whose point lies in bs's block a copy of its own, so that the
 * nodes can leave bs; drops the packed points.  0, or -1 when a copy
 * cannot be allocated (the nodes copied so far keep their copies). */
int ag_bs_pts_unshare(AG_SPLINE *bs, AG_CNODE *from, AG_CNODE *to);
/* from's block (and any it took along) goes to `to`, after to's own;
 * for nodes of from that move to `to` and keep their points.  Drops to's
 * packed points. */
void ag_bs_pts_adopt(AG_SPLINE *to, AG_SPLINE *from);
/* Copies the points of the nodes from a to b (inclusive; b null: to the
 * end of the list), which are to become `to`'s, into one new block of
 * to's, in order (points outside from's block are freed); drops both
 * splines' packed points.  0, or -1 when the block cannot be allocated
 * (nothing changes). */
int ag_bs_pts_move(AG_SPLINE *from, AG_SPLINE *to, AG_CNODE *a, AG_CNODE *b);
/* Frees bs's blocks when no node's point lies in them any more. */
void ag_bs_pts_trim(AG_SPLINE *bs);
/* Frees the record of a spline whose nodes, box and blocks are gone; a
 * record made with a home block that another spline still holds stays
 * allocated until that spline lets go of the block.  *bs becomes null. */
void ag_bs_free_record(AG_SPLINE **bs);
/* A zeroed curve record (class id set, no box) in the curve slot before
 * bs's record, so that a curve of bs alone is read in one sweep with it;
 * null when bs has no slot, its slot is taken, or no curve class is
 * registered (the kernel not started). */
AG_CURVE *ag_bs_curve_slot(AG_SPLINE *bs);
/* Frees a curve record whose box and splines are gone; a record in a
 * spline's slot gives the slot back, and the allocation goes when its last
 * holder lets go.  *crv becomes null. */
void ag_crv_free_record(AG_CURVE **crv);
/* The bytes of bs's blocks (0 without). */
long ag_bs_pts_bytes(const AG_SPLINE *bs);
/* The first and the last node of the list; null for a null spline. */
AG_CNODE *ag_bs_first_node(const AG_SPLINE *bs);
AG_CNODE *ag_bs_last_node(const AG_SPLINE *bs);
AG_CNODE *ag_bs_tail_node(const AG_SPLINE *bs);

/* ------------------------------------------------------------------------
 * Splines
 * ------------------------------------------------------------------------ */
/* The record alone (no nodes) with an empty box, placed in the ring given
 * by next and prev (both null: a ring of itself); null when it cannot be
 * allocated. */
AG_SPLINE *ag_bs_alloc(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype,
                       int m, int n, int rat, int form);
/* ag_bld_bs_kn without knots. */
AG_SPLINE *ag_bld_bs(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype,
                     int m, int n, int rat, int form);
/* The record and its 2m+n-1 nodes with control-point arrays from node0
 * on; with knot_flag, uniform knots 0..n clamped at both ends (form 2:
 * continued by steps of 1).  Null for dim, m or n below 1, a failed
 * allocation (nothing is left behind), or a kernel not started (no spline
 * class registered, as ag_ob_new). */
AG_SPLINE *ag_bld_bs_kn(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype,
                        int m, int n, int rat, int form, int knot_flag);
/* A spline with model's m, n and knots (knots within tol of a run's first
 * value joined into the run), its own dim, ctype, rat and form, no box;
 * control points not filled.  Null for a null model or a failed
 * allocation. */
AG_SPLINE *ag_bld_bs_like(const AG_SPLINE *model, int dim, AG_SPLINE *next,
                          AG_SPLINE *prev, int ctype, int rat, int form,
                          double tol);
/* ag_ob_delete on the spline. */
int ag_db_bs(AG_SPLINE **bs);
/* Deletes every object of the ring headed by *head (records with next and
 * prev ring links, such as splines): the ring is cut before the head and
 * each object's links are cleared before its delete.  0, or -1 when a
 * delete failed (the rest are deleted all the same); *head becomes null. */
template <typename T>
inline int ag_ob_ring_delete(T **head) {
  if (!head || !*head) return 0;
  int result = 0;
  if ((*head)->prev) (*head)->prev->next = nullptr;
  for (T *ob = *head; ob;) {
    T *next = ob->next;
    ob->next = ob->prev = nullptr;
    if (ag_ob_delete_as(&ob) != 0) result = -1;
    ob = next;
  }
  *head = nullptr;
  return result;
}
/* An independent copy in the ring given by next and prev; null for a null
 * spline or a failed allocation. */
AG_SPLINE *ag_bs_copy(const AG_SPLINE *bs, AG_SPLINE *next, AG_SPLINE *prev);
/* a takes over b's contents (a's old ones freed); b is deleted and
 * nulled.  Nothing for a null a. */
void ag_bs_take(AG_SPLINE *a, AG_SPLINE **b);
/* Copies every spline of bs's ring into a new ring; the copy of bs, or
 * null (nothing left behind). */
AG_SPLINE *ag_bs_ring_copy(const AG_SPLINE *bs);
/* Gives B's nodes new knot doubles holding A's values, shared exactly
 * where A's are (B's old doubles are not freed): 0; -1 when a double
 * cannot be allocated (B keeps the doubles made so far and its old ones
 * for the rest) or the lists are shorter than B's 2m+n-1 nodes. */
int ag_bs_copy_knots(const AG_SPLINE *A, AG_SPLINE *B);
/* Drops the spline's cached span index and projection span boxes and
 * marks its packed points as unchecked (pts_stride 0); every edit of a
 * node list calls it (or ag_bs_changed, which does). */
void ag_bs_span_index_drop(AG_SPLINE *bs);

/* ------------------------------------------------------------------------
 * Queries
 * ------------------------------------------------------------------------ */
/* 1 when the end (0 start, 1 end) has a knot of multiplicity m (1 for
 * degree below 2), else 0; 0 for null. */
int ag_bs_end_clamped(const AG_SPLINE *bs, int end);
/* 1 when both ends are clamped; 0 for null or a spline without nodes. */
int ag_bs_ends_clamped(const AG_SPLINE *bs);
/* 1 when the spline is one Bezier span (one span, and a Bezier ctype or
 * clamped ends; power forms give 0), else 0. */
int ag_bs_is_bez(const AG_SPLINE *bs);
/* 2 periodic, 1 closed, 0 open, for a one-parameter object with knot
 * tolerance kt and distance tolerance dt. */
int ag_crv_form(AG_OB *ob, double kt, double dt);

/* ------------------------------------------------------------------------
 * Curves
 * ------------------------------------------------------------------------ */
/* The temporary curve that presents one spline as a curve (one record
 * per thread, refilled by every call of that thread); null for null. */
AG_CURVE *ag_crv_tmp_wrap(AG_SPLINE *bs);

#endif
