/* ag_o_srf.h: helpers of the surface modules (internal to the kernel):
 * the record cast, the control-point width and the grid walks that the
 * class module, the evaluators and the surface list share. */
#ifndef AG_O_SRF_H
#define AG_O_SRF_H

#include "ag/ag.h"

inline AG_SURFACE *Srf(AG_OB *ob) { return static_cast<AG_SURFACE *>(ob); }

/* The number of doubles of a control point. */
inline int ag_srf_width(const AG_SURFACE *s) {
  return s->dim + ((s->ratu || s->ratv) ? 1 : 0);
}

/* One direction of the grid as a flag: along nonzero is u (columns, the
 * unext/uprev links and the u knots), 0 is v.  They let one routine serve
 * both directions. */
inline AG_SNODE *ag_sn_next(const AG_SNODE *x, int along) {
  return along ? x->unext : x->vnext;
}
inline AG_SNODE *ag_sn_prev(const AG_SNODE *x, int along) {
  return along ? x->uprev : x->vprev;
}
inline double *&ag_sn_knot(AG_SNODE *x, int along) { return along ? x->u : x->v; }
inline const double *ag_sn_knot(const AG_SNODE *x, int along) {
  return along ? x->u : x->v;
}
/* Writable links of one direction. */
inline AG_SNODE *&ag_sn_next_ref(AG_SNODE *x, int along) { return along ? x->unext : x->vnext; }
inline AG_SNODE *&ag_sn_prev_ref(AG_SNODE *x, int along) { return along ? x->uprev : x->vprev; }
/* The surface's fields of one direction (along nonzero: u). */
inline int &ag_srf_deg(AG_SURFACE *s, int along) { return along ? s->mu : s->mv; }
inline int &ag_srf_spans(AG_SURFACE *s, int along) { return along ? s->nu : s->nv; }
inline int &ag_srf_rat_of(AG_SURFACE *s, int along) { return along ? s->ratu : s->ratv; }
inline int &ag_srf_form_of(AG_SURFACE *s, int along) { return along ? s->formu : s->formv; }
/* The first node of x's row (along nonzero) or column. */
inline AG_SNODE *ag_sn_first(AG_SNODE *x, int along) {
  while (ag_sn_prev(x, along)) x = ag_sn_prev(x, along);
  return x;
}
/* The surface node generation: changed whenever a surface grid node is
 * made or freed, relinked, or given another control point or knot double
 * (make, free, reverse, transpose, rational form, transforms, reading).
 * Evaluation keeps the control-point and knot pointers of the last span it
 * gathered and takes them again only while the generation is unchanged, so
 * code that edits the links, Pw or knot pointers of a grid in place must
 * call ag_srf_grid_changed (node builders, deleters and
 * ag_sn_set_line_knot do). */
extern unsigned long ag_snode_generation;
inline void ag_srf_grid_changed(void) { ag_snode_generation++; }

/* The eval slot's walk from the cursor (s->node, node0 when null): into
 * the domain's columns and rows, then to the span holding (u, v), at the
 * last node of a repeated knot.  The slot takes a kept index instead where
 * that gives the same node (tests compare the two). */
AG_SNODE *ag_srf_slot_walk(AG_SURFACE *s, double u, double v);

/* The slots of ag_o_srf_pt.cpp.  pt_on: 1 with (u, v) in uv when P lies
 * on the surface within tol, 0 when it does not, -1 without a grid or box
 * or when a span's patch, bound or solve fails.  iso: the iso spline at
 * u = t (direction 1) or v = t (any other), null as ag_srf_iso_bs.
 * visit: the default iso visit, then the four sides; -1 when the domain
 * or a side's visit fails, else the default's result. */
int ag_srf_pt_on(AG_OB *ob, const double *P, double tol, double *uv);
AG_OB *ag_srf_iso(AG_OB *ob, double t, int direction);
int ag_srf_visit(AG_OB *ob);

/* Sets the knot pointer of every node of x's column (along nonzero, the
 * u knots) or row (the v knots). */
inline void ag_sn_set_line_knot(AG_SNODE *x, int along, double *t) {
  ag_srf_grid_changed();
  for (AG_SNODE *y = ag_sn_first(x, !along); y; y = ag_sn_next(y, !along))
    ag_sn_knot(y, along) = t;
}

/* The node du columns right (left when negative) and dv rows up (down)
 * of x; null when a link is missing on the way. */
AG_SNODE *ag_srf_walk(AG_SNODE *x, int du, int dv);
/* The bottom-left node of the grid (mu-1 left of and mv-1 below node0);
 * null without node0 or when a link is missing. */
AG_SNODE *ag_srf_corner(const AG_SURFACE *srf);
/* Frees a whole grid from its corner: each knot double once (the runs of
 * the bottom row and the left column), every control point and node;
 * nothing for null. */
void ag_srf_free_grid(AG_SNODE *corner);
/* Frees the nodes of a grid from its bottom-left node (a partly built last
 * row included) and their control points; the knot doubles stay with
 * their owner. */
void ag_srf_free_grid_nodes(AG_SNODE *corner);

/* Builds a cols x rows grid, rows from the bottom and each row from the
 * left, every node linked to its left and lower neighbours, column i
 * taking the knot ut[i] and row j vt[j] (null tables: null knots), and a
 * control point of w doubles at the nodes from column mu-1 and row mv-1 on
 * (none for w = 0).  The bottom-left node, or null after freeing the nodes
 * and points made (the knot doubles stay with the caller). */
AG_SNODE *ag_srf_bld_grid(int cols, int rows, int mu, int mv, int w, double *const *ut,
                          double *const *vt);

/* Side helpers of the queries and flags (sides 0 bottom, 1 right, 2 top,
 * 3 left): the side's first node and direction with its node count (0 for
 * a bad side or a broken grid); the side's pole flag; the squared box
 * diagonal (0 without a kept, non-empty box); the Euclidean point of a
 * control point into P (1 when divided by a homogeneous weight, else 0
 * with the stored coordinates copied). */
int ag_srf_side_walk(const AG_SURFACE *s, int side, AG_SNODE **first, int *along);
int ag_srf_side_pole_flag(const AG_SURFACE *s, int side);
int ag_srf_box_diag2(const AG_SURFACE *s, double *d2);
int ag_srf_euclid_pt(const AG_SURFACE *s, const double *Pw, double *P);
/* 1 when the quadrilateral P00 P10 P11 P01 has opposite sides of equal
 * squared length within 1e-6. */
int ag_srf_quad_parallelogram(const double *P00, const double *P10, const double *P11,
                              const double *P01, int dim);

/* The core evaluator's general loops, taken for every surface and order
 * (ag_eval_srf_core takes fixed-bound copies of them for polynomial 3-D
 * surfaces of degrees up to 3 at orders (0,0) and (1,1), which give the
 * same values bit for bit); results as ag_eval_srf_core. */
int ag_eval_srf_core_plain(double u, double v, int nu, int nv, AG_SURFACE *S, double **D);

#endif
