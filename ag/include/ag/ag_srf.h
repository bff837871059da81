/* ag_srf.h: the kernel's tensor-product B-spline surface (AG_SURFACE, a
 * rectangular grid of linked AG_SNODEs carrying shared knot doubles and
 * control points), its class operations, its evaluation and node-grid
 * walkers, the surface list (AG_SRFS_LIST), the rational tensor-product
 * basis derivatives and the parameter direction of a tangent. */
#ifndef AG_AG_SRF_H
#define AG_AG_SRF_H

#include "ag/ag_class.h"
#include "ag/ag_point.h"

struct AG_MMBOX;
struct AG_PROP;
struct AG_SPLINE;

/* One node of a surface's grid.  All nodes of a column share one u double,
 * all nodes of a row one v double; columns (rows) of a repeated knot share
 * the same double, so multiplicity is pointer identity. */
struct AG_SNODE {
  AG_SNODE *unext; /* right neighbour, null at the row's end */
  AG_SNODE *uprev; /* left neighbour */
  AG_SNODE *vnext; /* upper neighbour, null at the column's end */
  AG_SNODE *vprev; /* lower neighbour */
  double *Pw;      /* control point, null on knot-only nodes */
  double *u;       /* knot of the node's column */
  double *v;       /* knot of the node's row */
};

/* A surface of degrees (mu, mv) with (nu, nv) spans: a grid of nu+2mu-1
 * columns by nv+2mv-1 rows; node0 at column mu-1, row mv-1 (the domain's
 * lower-left corner), noden nu columns right and nv rows above it; the
 * (nu+mu) x (nv+mv) nodes from node0 rightwards and upwards carry the
 * control points (dim doubles, dim+1 with the weight last when ratu or
 * ratv is not 0). */
struct AG_SURFACE : AG_OB {
  int dim;
  int stype;      /* surface type code 0..255 (AG_SRF_... below) */
  int mu, mv;     /* degrees */
  int nu, nv;     /* spans, zero-length ones included */
  int ratu, ratv; /* 0 polynomial, -1 homogeneous, 1 non-homogeneous */
  int formu, formv; /* 0 open, 1 closed, 2 periodic */
  int poleu;      /* 1 umin side collapsed, 2 umax side, 3 both */
  int polev;      /* 1 vmin side collapsed, 2 vmax side, 3 both */
  AG_SNODE *node0;
  AG_SNODE *noden;
  AG_SNODE *node; /* cursor: start node of the span last located */
  AG_MMBOX *box;
  AG_PROP *prop;
};

/* stype values (AG_C2_CUBIC and the power and Bezier codes 101 to 105 are
 * shared with splines, ag_spline.h). */
#define AG_SRF_PLANE 1
#define AG_SRF_CYLINDER 2
#define AG_SRF_CONE 3
#define AG_SRF_SPHERE 4
#define AG_SRF_TORUS 5
#define AG_SRF_REV 6
#define AG_SRF_TAB_CYL 7
#define AG_SRF_RULED 8
#define AG_SRF_GEN_QUAD 9
#define AG_SRF_PLNQUAD 21
#define AG_SRF_TRISRF 30

/* Limits of surfaces read from outside input: the dimension, the degrees
 * (the range the evaluation work arrays are sized for once), the number of
 * grid nodes and the number of control-point doubles. */
#define AG_SRF_MAX_DIM 16
#define AG_SRF_MAX_DEGREE 32
#define AG_SRF_MAX_NODES (1 << 20)
#define AG_SRF_MAX_DOUBLES (1 << 23)
/* Distinct neighbouring knots and parameters on a knot: this fraction of
 * the domain length. */
#define AG_SRF_KNOT_TOL 1e-10
/* The highest derivative order the evaluators accept in either direction. */
#define AG_SRF_MAX_ORDER 64

/* ------------------------------------------------------------------------
 * Class operations (AG_SURFACE, id 20)
 * ------------------------------------------------------------------------ */
/* 0 when sound, else the number (1 to 60) of the first failed test in the
 * check's order (1, 54, 2..15, 60, 16..49, 56, 57, 51, 53, 55; 55, the G1
 * test, only for dimension 3). */
int ag_srf_check(AG_OB *srf);
/* 0 equal; 1 one node0 null or a grid shorter than its degrees promise;
 * 2..13 the first differing field (dim, stype, mu, mv, nu, nv, ratu, ratv,
 * formu, formv, poleu, polev); 16 rows of different lengths; 17 different
 * numbers of rows; 18 control points; 19 u knots; 20 v knots.  Boxes are
 * never compared. */
int ag_srf_compare(AG_OB *a, AG_OB *b);
/* Frees box, nodes, control points and each knot double once; *srf becomes
 * null; 0. */
int ag_srf_delete(AG_OB **srf);
/* The surface's text: level 0 nothing, 1 the fields, 2 box and knot
 * vectors, 3 the control points row by row from the top.  0; -1 when the
 * grid cannot be walked as its fields promise. */
int ag_srf_print(AG_OB *srf, int level);
/* Fills an empty surface from the stream: 0; -1 at a short read or a value
 * out of range (dim 1..AG_SRF_MAX_DIM, forms 0..2, degrees
 * 1..AG_SRF_MAX_DEGREE, spans >= 1, rational flags -1..1, pole flags 0..3,
 * multiplicities 1..degree adding up to the node count, knots finite and
 * increasing, a grid within AG_SRF_MAX_NODES and AG_SRF_MAX_DOUBLES, a box
 * of no or the surface's dimension); on failure nothing stays allocated
 * and node0, noden and node are null. */
int ag_srf_read(void *stream, AG_OB *srf);
/* Writes the surface's fields: 0; -1 for a field out of range (forms
 * -1..2), a missing node0 or noden, a knot run longer than the degree, a
 * knot vector of the wrong length, a missing control point or a short
 * write (what went out stays in the stream). */
int ag_srf_write(AG_OB *srf, void *stream);
/* Bytes held by the surface (record, box, nodes, knot doubles, control
 * points). */
long ag_srf_mem_size(AG_OB *srf);
/* {u, v of node0, u, v of noden}: 0; -1 when a node or knot is missing. */
int ag_srf_domain(AG_OB *srf, double *d);
/* The numbers of spans of positive length in u and v (null outputs
 * skipped): 0. */
int ag_srf_nknots(AG_OB *srf, int *ku, int *kv);
/* The distinct knots of the domain, increasing (ku+1 and kv+1 values;
 * null outputs skipped): 0. */
int ag_srf_knots(AG_OB *srf, double *uk, double *vk);
/* Registration (id 20). */
void ag_reg_surface(AG_CLASS_RECORD **table);

/* A new node with the given fields; each non-null neighbour is linked back
 * to it.  Null when it cannot be allocated (nothing is linked). */
AG_SNODE *ag_bld_snode(AG_SNODE *unext, AG_SNODE *uprev, AG_SNODE *vnext,
                       AG_SNODE *vprev, double *Pw, double *u, double *v);

/* ------------------------------------------------------------------------
 * Builders, copies, node freeing and knot vectors
 * ------------------------------------------------------------------------ */
/* Failure codes the builders write through their optional status word (0
 * on success): a dimension, degree or span count below 1; a degree above
 * AG_SRF_MAX_BLD_DEGREE (the form conversions index the binomial table by
 * degree) or a grid whose node or double count overflows an int; an
 * allocation that failed. */
#define AG_SRF_BLD_BAD_SIZE 1
#define AG_SRF_BLD_TOO_BIG 2
#define AG_SRF_BLD_NO_MEMORY 3
#define AG_SRF_MAX_BLD_DEGREE 65

/* A new surface with the ten fields, pole flags 0, no properties, an empty
 * box of dimension dim and the whole grid of nu+2mu-1 by nv+2mv-1 nodes;
 * control points (dim doubles, dim+1 when ratu or ratv is not 0) are
 * allocated, unset, at the nodes from node0 rightwards and upwards; knot
 * pointers are null for the caller to fill; node = node0.  Null, with
 * *status set (when status is given), for a size out of range or a failed
 * allocation (nothing is left allocated). */
AG_SURFACE *ag_bld_srf(int dim, int stype, int mu, int mv, int nu, int nv,
                       int ratu, int ratv, int formu, int formv,
                       int *status = nullptr);
/* A one-span surface with standard knots (0 shared by the first mu
 * columns, 1 by the last mu; likewise in v); control points unset.  Null
 * with *status as ag_bld_srf. */
AG_SURFACE *ag_bld_bez_srf(int dim, int stype, int mu, int mv, int ratu,
                           int ratv, int formu, int formv,
                           int *status = nullptr);
/* A surface of stype 0 with bsu's degree, spans, rational flag, form and
 * knots in u and bsv's in v (new doubles shared as the splines share
 * theirs); control points unset.  Null for a null spline (status
 * AG_SRF_BLD_BAD_SIZE) and as ag_bld_srf. */
AG_SURFACE *ag_bld_srf_kn2bs(int dim, const AG_SPLINE *bsu,
                             const AG_SPLINE *bsv, int *status = nullptr);
/* The copy of srf: into dst when given (dst keeps its knot sharing and
 * gets srf's values, fields, points, pole flags and box; its property list
 * is dropped); otherwise into a cached bi-Bezier record when srf is one
 * clamped span each way, else into a new surface with one double per
 * distinct knot double of srf.  Cached analytic data are not copied.
 * Null for a null srf, a dst whose degrees, spans, point width or knot
 * sharing differ from srf's (dst is then untouched), or a failed
 * allocation. */
AG_SURFACE *ag_srf_copy(AG_SURFACE *srf, AG_SURFACE *dst);
/* Deletes *srf through the generic delete and nulls it; 0. */
int ag_db_srf(AG_SURFACE **srf);
/* Unlinks *node (its u neighbours joined, its v neighbours joined), frees
 * its control point, its u and v doubles and the node, nulls *node;
 * nothing for null.  Null a shared knot field first. */
void ag_free_cnode(AG_SNODE **node);
/* Frees the whole row (along_u nonzero) or column through node, the node
 * and the control points included, not the knot doubles; the neighbouring
 * lines keep dangling links for the caller to mend. */
void ag_free_snode_line(AG_SNODE *node, int along_u, int ncoord);
/* Standard knots in u (v): a new double for the first column and for each
 * column 1..nu, values 0, 1, 2, ..; the others share the latest.  The old
 * doubles are freed.  0; -1 for a null or knotless grid or a failed
 * allocation (the old knots stay). */
int ag_kn_srf_u(AG_SURFACE *srf);
int ag_kn_srf_v(AG_SURFACE *srf);
/* dst's u (v) knots become src's values, one new double per distinct
 * double of src, shared as src's are; dst's old doubles are freed.  0; -1
 * for a null surface, other degrees or spans in that direction, a broken
 * grid or a failed allocation (dst keeps its knots). */
int ag_srf_copy_knots_u(const AG_SURFACE *src, AG_SURFACE *dst);
int ag_srf_copy_knots_v(const AG_SURFACE *src, AG_SURFACE *dst);

/* ------------------------------------------------------------------------
 * The bi-Bezier cache: one-span surfaces by (mu, mv, kind), kind = dim + 1
 * when rational, recycled below AG_BEZ_CACHE_DEGREES and
 * AG_BEZ_CACHE_KINDS, at most AG_BEZ_CACHE_PER_LIST per list.
 * ------------------------------------------------------------------------ */
/* A one-span surface of those degrees, flags and dimension, knots 0 at
 * node0 and 1 at noden, an empty box, no properties, stype, forms and pole
 * flags 0, node = node0; control points unset.  Null for sizes below 1 or
 * a failed allocation. */
AG_SURFACE *ag_get_bibez(int mu, int mv, int ratu, int ratv, int dim);
/* Gives *srf back to the cache (properties freed, box returned) or deletes
 * it when it does not fit; *srf becomes null. */
void ag_ret_bibez(AG_SURFACE **srf);
/* Deletes every cached surface, then every cached box: 0. */
int ag_bibez_cache_free(void);
/* Empties the lists without freeing; clears the needs-initialisation flag. */
void ag_bibez_cache_init(void);
/* The clean-up function: frees the cache, clears its registered flag; 0. */
int ag_bibez_cache_exit(void);
/* Surfaces cached for (mu, mv, kind); 0 outside the limits. */
int ag_bibez_cache_count(int mu, int mv, int kind);

/* ------------------------------------------------------------------------
 * Boxes and derived flags.  After editing a net callers run, in this
 * order, ag_srf_box, ag_srf_set_props and ag_srf_set_sing.
 * ------------------------------------------------------------------------ */
/* Makes the box when missing and fills it with the bounds of the control
 * points (a homogeneous surface's points divided by their weights, a zero
 * weight taken as stored); then frees the property list, whose cached data
 * describe the old net.  0; -1 for a null surface, dim < 1 or a failed
 * allocation. */
int ag_srf_box(AG_SURFACE *srf);
/* The box of the (mu+1) x (mv+1) points from the cursor (node0 when null),
 * into box or into a new box when box is null; null for a null surface, no
 * points or a failed allocation. */
AG_MMBOX *ag_srf_patch_box(AG_SURFACE *srf, AG_MMBOX *box);
/* poleu = 2 (side 1 collapsed) + 1 (side 3), polev = 1 (side 0) + 2 (side
 * 2), from ag_srf_side_collapsed with the flags cleared first.  0; -1 for
 * a null surface. */
int ag_srf_set_sing(AG_SURFACE *srf);
/* Three-dimensional surfaces: formu (formv) from the corner and mid-side
 * points: 1 closed, 2 closed with an unclamped start and degree above 1,
 * 0 open; a form already 2 stays; then the planar type.  Nothing when both
 * forms are 2.  The cursor is restored. */
void ag_srf_set_props(AG_SURFACE *srf);
/* A flat bilinear one-span patch (stype 0, not rational, open) becomes
 * AG_SRF_PLANE when its opposite sides have equal squared lengths within
 * 1e-6, else AG_SRF_PLNQUAD. */
void ag_srf_set_planar_type(AG_SURFACE *srf);
/* Each side (bottom, left, right, top in turn) whose consecutive points all
 * match within tol is snapped to their average; then box, forms and flags
 * are recomputed.  The last side snapped: 1 bottom, 4 left, 2 right, 3 top;
 * 0 for none. */
int ag_srf_collapse_sides(AG_SURFACE *srf, double tol);

/* ------------------------------------------------------------------------
 * Queries.  Sides: 0 v minimum, 1 u maximum, 2 v maximum, 3 u minimum.
 * ------------------------------------------------------------------------ */
/* The number of knot changes in nu (nv) steps from node0; 0 for null. */
int ag_srf_nkn_u(const AG_SURFACE *srf);
int ag_srf_nkn_v(const AG_SURFACE *srf);
/* 1 when both end knots have full multiplicity (always for degree 1); 0
 * otherwise and for null. */
int ag_srf_clamped_u(const AG_SURFACE *srf);
int ag_srf_clamped_v(const AG_SURFACE *srf);
/* 1 when the form is 2 and neither end knot is repeated beyond the
 * domain; else 0. */
int ag_srf_periodic_u(const AG_SURFACE *srf);
int ag_srf_periodic_v(const AG_SURFACE *srf);
/* The multiplicity of the knot across the side; 0 for null or a bad side. */
int ag_srf_side_kn_mult(const AG_SURFACE *srf, int side);
/* 1 when the side collapses to a point: from the pole flags when either is
 * set, else when the knot across has full multiplicity and every point of
 * the side (homogeneous ones divided by their weights) lies within the box
 * diagonal times sqrt(2^-52) (1e-6 without a box) of the first; 0
 * otherwise, for a bad side or null. */
int ag_srf_side_collapsed(const AG_SURFACE *srf, int side);
/* 1 when a side the pole flags leave regular has two consecutive points
 * within tol of each other, or (homogeneous) a weight below 2^-52 in
 * magnitude; else 0. */
int ag_srf_side_sing_test(const AG_SURFACE *srf, int side, double tol);
/* ag_srf_side_sing_test with tol the box diagonal times 2^-52 (1e-6
 * without a box). */
int ag_srf_side_sing_tol(const AG_SURFACE *srf, int side);
/* 1 when the pole flags mark the side, or its knot across has full
 * multiplicity and its first two or last two points coincide within the
 * box diagonal times 2^-52 (1e-6 without a box); else 0. */
int ag_srf_side_degen(const AG_SURFACE *srf, int side);
/* The collapsed side (tested 0 to 3) that (u, v) lies on within 10 times
 * 2^-52 times the domain length; -1 for none or null. */
int ag_srf_pt_pole_side(const AG_SURFACE *srf, double u, double v);
/* Sets flags[k] (sides 0 v min, 1 u max, 2 v max, 3 u min) when the pole
 * flags mark side k collapsed and uv lies on it within 1e-10; on a closed
 * direction a flag on one end also sets the other end's.  1 when any flag
 * is set; 0 otherwise, and for a null argument (flags all 0). */
int ag_srf_pole_sides(const AG_SURFACE *srf, const double uv[2], int flags[4]);
/* 0 for null or both pole flags 0; else by ag_srf_pt_pole_side: side 0
 * -1, side 1 2, side 2 -2, side 3 1, none 0. */
int ag_srf_pole_code(const AG_SURFACE *srf, double u, double v);
/* 1 when u (v) lies within 1e-10 of a knot of the span holding it; 0
 * inside a span or beyond the domain by more than 1e-10. */
int ag_srf_u_at_knot(double u, const AG_SURFACE *srf);
int ag_srf_v_at_knot(double v, const AG_SURFACE *srf);
/* 1 when every control point lies within tol of the tangent plane at the
 * centre of the domain (point and unit normal returned); 0 when the
 * evaluation fails, a point is farther, dim is not 3 or srf is null.  The
 * cursor is restored. */
int ag_srf_is_planar(AG_SURFACE *srf, double tol, double *point, double *normal);
/* 1 when |(P - point) . normal| <= tol over the first three coordinates of
 * every control point, and for a surface without nodes; 0 otherwise, for
 * dim below 3 and for null. */
int ag_srf_cp_in_plane(const AG_SURFACE *srf, double tol, const double *point,
                       const double *normal);
/* 1 when the corner points of node0's span (node0, its unext and their
 * vnexts) have opposite sides of equal squared length within 1e-6. */
int ag_srf_cp_parallelogram(const AG_SURFACE *srf);
/* 1 for one span each way with stype AG_BEZIER01, or with another stype
 * than AG_POWER and AG_POWER01 and clamped knots both ways; else 0. */
int ag_srf_is_bezier(const AG_SURFACE *srf);
/* Compares the normal curvatures kA of srfA at uvA and kB of srfB at uvB
 * along the tangent of the intersection direction (ag_srf_isect_dir with
 * dirdata and the flags; srfB from side 1 when fwd <= 0).  With s = kB - kA
 * (fwd > 0) or kB + kA: *code1 2 for s <= -1e-6, -2 for s >= 1e-6, 3 (fwd >
 * 0) or -3 for a tie.  *code2 the same after evaluating again from the
 * other side at a point on a knot line (equal to *code1 off knot lines).
 * *status 1 (srfA) or 2 (srfB) when an evaluation fails. */
void ag_ss_curv_cmp(const double *dirdata, double fwd, int flagA, double *uvA,
                    AG_SURFACE *srfA, int flagB, double *uvB, AG_SURFACE *srfB,
                    int *code1, int *code2, int *status);

/* ------------------------------------------------------------------------
 * Domain edits (the property list is freed; shapes are kept)
 * ------------------------------------------------------------------------ */
/* urange = the u knots of node0 and noden, vrange their v knots: 0; -1
 * when a node or knot is missing. */
int ag_srf_get_domain(const AG_SURFACE *srf, double *urange, double *vrange);
/* Maps the u (v) knots linearly onto [a, b] (each double once; the end
 * knots become a and b exactly): 1; 0 for null or an empty domain. */
int ag_srf_reparam_u(AG_SURFACE *srf, double a, double b);
int ag_srf_reparam_v(AG_SURFACE *srf, double a, double b);
/* ag_srf_reparam_u for dir 0, ag_srf_reparam_v otherwise. */
int ag_srf_reparam_dir(AG_SURFACE *srf, int dir, double a, double b);
/* The domain moved to start at ustart (vstart), its length kept: 1; 0 as
 * above. */
int ag_srf_shift_u(double ustart, AG_SURFACE *srf);
int ag_srf_shift_v(double vstart, AG_SURFACE *srf);
/* Reverses u (v): the domain [a, b] becomes [-b, -a], S'(u, v) = S(-u, v);
 * pole flags 1 and 2 exchange.  Nothing for null. */
void ag_srf_rev_u(AG_SURFACE *srf);
void ag_srf_rev_v(AG_SURFACE *srf);
/* Exchanges u and v in every node and field pair (degrees, spans,
 * rational flags, forms, pole flags); the normal changes sign. */
void ag_srf_transpose(AG_SURFACE *srf);

/* ------------------------------------------------------------------------
 * Forms: span patches, power basis, homogeneous and rational storage
 * ------------------------------------------------------------------------ */
/* The bi-Bezier patch of the span at the cursor (node0 when null), in bez
 * when given or in a new record: knots the span's, forms the surface's for
 * one span else 0, pole flags of the sides the span touches, rational data
 * as the surface stores them, the box filled unless homogeneous.  *status
 * 0; null for a null surface or an empty span (status 0), dim below 1 or a
 * failed allocation (status 1), a bez of other degrees, spans or point
 * width, or a cursor whose block of points leaves the net (status 3, bez
 * unchanged). */
AG_SURFACE *ag_srf_span_bibez(AG_SURFACE *srf, AG_SURFACE *bez, int *status);
/* A one-span Bezier surface's points in place become power coefficients
 * (stype AG_POWER01 from AG_BEZIER01, else AG_POWER), homogeneous when
 * rational; srf, or null (nothing done) when it is not one span. */
AG_SURFACE *ag_srf_bez_to_pow(AG_SURFACE *srf);
/* The inverse (stype AG_BEZIER); a non-homogeneous rational patch gets its
 * Euclidean points back.  Nothing unless srf is one span. */
void ag_srf_pow_to_bez(AG_SURFACE *srf);
/* Divides control point (i, j) by B(mu, i) B(mv, j), the first step of
 * ag_srf_pow_to_bez.  Nothing unless srf is one span. */
void ag_srf_scale_binom(AG_SURFACE *srf);
/* Homogeneous (flags -1) to non-homogeneous (flags 1): coordinates divided
 * by weights other than 1 and 0; the box is recomputed.  Nothing unless a
 * flag is -1. */
void ag_srf_to_nonhomog(AG_SURFACE *srf);
/* Non-homogeneous to homogeneous: coordinates multiplied by weights other
 * than 1; flags 1 become -1.  Nothing unless a flag is 1. */
void ag_srf_to_homog(AG_SURFACE *srf);
/* A polynomial surface gets weight 1 at every point and flags 1: 0; 0
 * with nothing done when already rational or null; -1 when the new points
 * cannot be allocated (the surface is unchanged). */
int ag_srf_make_rat(AG_SURFACE *srf);

/* ------------------------------------------------------------------------
 * Geometric slots (eval, transforms) and knot skeletons
 * ------------------------------------------------------------------------ */
/* Fills outputs P[0 .. (n+1)(n+2)/2 - 1] in the order S, Su, Sv, Suu, Suv,
 * Svv, ... (null entries skipped) from the quadrant (1 (+u,+v), 2 (-u,+v),
 * 3 (-u,-v), 4 (+u,-v)); the span used stays in node.  0; -1 without a
 * domain, for n < 0 or above AG_SRF_MAX_ORDER, when work storage cannot
 * be had, or for a parameter that is not a number. */
int ag_srf_eval_slot(double u, double v, AG_OB *srf, int quadrant, int n,
                     double **P);
/* Reflect in the plane through point with unit normal, scale about centre,
 * apply a (dim+1) x (dim+1) row-pointer matrix, translate.  Each frees the
 * property list first.  0; -1 for dim < 1, fewer than two control points
 * in a direction, a missing control point (the walk stops), a short row or
 * column (the walk goes on), and for matrix: an affine matrix with a zero
 * last diagonal entry on a non-rational surface (nothing moved) or unit
 * weights that cannot be allocated.  A projective matrix makes a
 * non-rational surface rational; non-homogeneous points are transformed in
 * homogeneous form and stored back non-homogeneous. */
int ag_srf_mirror(AG_OB *srf, const double *point, const double *normal);
int ag_srf_scale(AG_OB *srf, const double *centre, double factor);
int ag_srf_matrix(AG_OB *srf, double **M);
int ag_srf_translate(AG_OB *srf, const double *T);
/* A spline of dimension d (the surface's when 0) with the surface's u (v)
 * degree, spans, rational flag, form and knots (own doubles, shared like
 * the surface's); control points left unset.  Null for d < 0, a grid
 * without knots or a failed allocation. */
AG_SPLINE *ag_srf_u_row_crv(const AG_SURFACE *srf, int d);
AG_SPLINE *ag_srf_v_row_crv(const AG_SURFACE *srf, int d);

/* ------------------------------------------------------------------------
 * Span search and stepping
 * ------------------------------------------------------------------------ */
/* Sets S->node to the span holding (u, v), starting from the cursor: 1
 * inside the domain, 0 outside (the nearest span is set) and for null S. */
int ag_find_srf_span(double u, double v, AG_SURFACE *S);
/* ag_find_srf_span, then across a span boundary that (u, v) sits on when
 * (du, dv) leads over it: its result, or 0 when a step meets the domain's
 * edge. */
int ag_srf_span_step(double u, double v, double du, double dv, AG_SURFACE *S);
/* Wraps *u (formu > 0) and *v (formv > 0) into the domain, then
 * ag_find_srf_span: its result; 0 for null S. */
int ag_srf_uv_periodic(AG_SURFACE *S, double *u, double *v);

/* ------------------------------------------------------------------------
 * Evaluation.  Partials S(i,j) for orders (nu, nv) are the set i <= nu,
 * j <= nv, i + j <= max(nu, nv), in row order (j = 0, 1, ..; i = 0, 1, ..).
 * The entry points locate first and return the locate result: 1 inside, 0
 * outside the domain (the nearest span is extrapolated) or for null S; -1
 * when the orders exceed AG_SRF_MAX_ORDER, work storage cannot be had or u
 * or v is not a number.  Every failure here and in ag_srf_eval_slot is
 * counted in the evaluations' record (ag_eval_last_fail, AG_EVAL_ERR_SRF).
 * ------------------------------------------------------------------------ */
/* Into the grid: S(i,j) goes to the node i steps along unext and j along
 * vnext from grid (missing nodes skipped). */
int ag_eval_srf(double u, double v, int nu, int nv, AG_SURFACE *S,
                AG_SPOINT *grid);
int ag_eval_srf_pt(double u, double v, AG_SURFACE *S, double *P);
int ag_eval_srf_d1(double u, double v, AG_SURFACE *S, double *P, double *Su,
                   double *Sv);
int ag_eval_srf_d2(double u, double v, AG_SURFACE *S, double *P, double *Su,
                   double *Sv, double *Suu, double *Suv, double *Svv);
/* The core evaluator on the span at the cursor, no locate, no wrap: 0; -1
 * for null S, orders out of range, work storage that cannot be had or a
 * parameter that is not a number. */
int ag_eval_srf_at_node(double u, double v, int nu, int nv, AG_SURFACE *S,
                        AG_SPOINT *grid);
/* The core into destinations D in row order (null entries skipped): 0; -1
 * as ag_eval_srf_at_node. */
int ag_eval_srf_core(double u, double v, int nu, int nv, AG_SURFACE *S,
                     double **D);
/* Evaluation of a one-patch surface holding power-basis coefficients
 * (stype 101 on the domain, 102 on [0, 1]): 0; -1 as above. */
int ag_eval_srf_span(double u, double v, int nu, int nv, AG_SURFACE *S,
                     double **D);
/* Grows the work arrays to max(mu, mv) + 1 (at least 33) rows: 1 when they
 * grew, 0 when they were large enough, -1 when they cannot be allocated
 * (they are then empty). */
int ag_eval_srf_cache(int mu, int mv);
/* Frees the work arrays; 0. */
int ag_eval_srf_cache_free(void);
/* 1 when S is a plain bilinear quad (stype 1 or 21, one linear span each
 * way, not rational), else 0 (0 for null). */
int ag_srf_is_plane_quad(const AG_SURFACE *S);
/* The bilinear point: 1 when (u, v) lies in the patch within 1e-10, else
 * 0; 0 for null S. */
int ag_eval_plnquad_pt(double u, double v, const AG_SURFACE *S, double *P);

/* ------------------------------------------------------------------------
 * Normals and curvature (three-dimensional surfaces)
 * ------------------------------------------------------------------------ */
/* Unit normal with the collapsed-side fallback: 0 sound, 1 from a
 * degenerate cross product (a factor negligible or the two parallel), -1
 * for null S or a zero normal (N is then zero).  Suv may be null. */
int ag_srf_nrm_degen(double u, double v, AG_SURFACE *S, const double *Su,
                     const double *Sv, const double *Suv, double *N);
/* Locate, evaluate and ag_srf_nrm_degen: its result; -1 for null S, dim
 * other than 3 or null N (null P, Su, Sv use scratch vectors). */
int ag_eval_srf_nrm_all(double u, double v, AG_SURFACE *S, double *P,
                        double *Su, double *Sv, double *N);
int ag_eval_srf_nrm(double u, double v, AG_SURFACE *S, double *N);
int ag_eval_srf_nrm_d1(double u, double v, AG_SURFACE *S, double *P,
                       double *N);
int ag_eval_srf_nrm_d2(double u, double v, AG_SURFACE *S, double *P,
                       double *Su, double *Sv, double *Suu, double *Suv,
                       double *Svv, double *N);
/* ag_eval_srf_nrm_d1 at the centre of the domain; -1 for null S. */
int ag_srf_mid_nrm(AG_SURFACE *S, double *P, double *N);
/* Normal curvature along the parameter direction (du, dv) from a partial
 * grid of order (2,2) (negated normal for flip != 0): writes *out and
 * returns 0; on failure *out = 0, the error hook (routine 4245) and *status
 * 1 (vanishing normal) or 2 (vanishing first fundamental form). */
int ag_ssx_tan_dir(double du, double dv, int flip, AG_SPOINT *grid,
                   double *out, int *status);
/* Normal curvature of S at *uv in the direction a curve with tangent N x d
 * (d x N for flip, reversed for side 1) leaves: *out; *status 1 when the
 * tangent cannot be resolved into (du, dv), 2 when the curvature fails. */
void ag_srf_isect_dir(double *uv, const double *d, int side, int flip,
                      AG_SURFACE *S, double *out, int *status);
/* The unit (du, dv) whose image du Su + dv Sv points along T: 0; on
 * failure the error hook (routine 5241) and *status 1 (no unit direction),
 * 2 (both partials vanish) or 3 (parallel partials). */
int ag_ssx_set_dir(const double *T, const double *Su, const double *Sv,
                   double *duv, int *status);
/* The direction of the section of the surface by the plane of unit normal
 * p through the point at uv: the unit tangent p x (Su x Sv) into T (null:
 * not wanted) and its parameter direction into duv (ag_ssx_set_dir).
 * 1: done.  0: the plane is tangent (|p . Su| and |p . Sv| below ten
 * machine epsilons), the direction cannot be resolved, null arguments or a
 * surface not of dimension 3 (outputs not written). */
int ag_ssx_dir_at(AG_SURFACE *srf, const double *p, const double *uv, double *duv, double *T);

/* ------------------------------------------------------------------------
 * Node-grid walkers and parameter maps
 * ------------------------------------------------------------------------ */
/* The unit square onto the domain. */
void ag_srf_span_uv(const double *st, const AG_SURFACE *S, double *uv);
/* The domain onto the unit square (a zero-length side gives 0.5): 1 when
 * a side has zero length, else 0. */
int ag_srf_span_st(double *st, const AG_SURFACE *S, const double *uv);
/* The number of control points of the sub-net covering the spans from a
 * to b (a not beyond b). */
int ag_srf_span_count(const double *a, const double *b, AG_SURFACE *S);
/* The last node of the grid. */
AG_SNODE *ag_snode_far(const AG_SURFACE *S);
/* base plus the nodes passed moving k distinct knots forward. */
int ag_snode_skip_u(const AG_SNODE *node, int k, int base);
int ag_snode_skip_v(const AG_SNODE *node, int k, int base);
/* The node selected by the corner codes (0 first, 1 node0's, 2 noden's,
 * 3 last column or row); null when a walk breaks. */
AG_SNODE *ag_snode_corner(const AG_SURFACE *S, int a, int b);
/* The start node of the next span of positive length in u (dir != 0) or v;
 * null when there is none. */
AG_SNODE *ag_snode_next(const AG_SURFACE *S, const AG_SNODE *node, int dir);
/* The node i columns and j rows from node0; null unless -mu < i < mu+nu
 * and -mv < j < mv+nv. */
AG_SNODE *ag_snode_at(const AG_SURFACE *S, int i, int j);
/* Widens the rectangle [ulo, uhi] x [vlo, vhi] to knot-aligned bounds:
 * clamped to the domain, each lower side strictly inside a span [a, b]
 * moves to a (within a quarter of the span), to a + 3L/4 (past seven
 * eighths) or down by L/8; each upper side to b (past three quarters), a
 * + L/4 (within an eighth) or up by L/8.  0; -1 when a side pair lies
 * within 1e-10 max(domain length, 1) after clamping, or for null input. */
int ag_srf_snap_rect(AG_SURFACE *srf, double *ulo, double *uhi, double *vlo,
                     double *vhi);
/* Maps the u domain onto [0, Lu] and the v domain onto [0, Lv], Lu the
 * longest control-polygon length (first three coordinates as stored) of
 * the rows of the net along u, Lv that of its columns along v.  0; -1 for
 * null or when a direction's length is 0. */
int ag_srf_reparam_cp_len(AG_SURFACE *srf);

/* ------------------------------------------------------------------------
 * Surface lists (AG_SRFS_LIST, id 21)
 * ------------------------------------------------------------------------ */
struct AG_SRFS {
  AG_SRFS *next;
  AG_SRFS *prev;
  AG_SURFACE *srf; /* owned by the list */
};
struct AG_SRFS_LIST : AG_OB {
  int n;
  AG_SRFS *srfs0;
  AG_SRFS *srfs; /* current node or null */
};
/* A node with the links and surface; neighbours linked back.  Null when it
 * cannot be allocated. */
AG_SRFS *ag_bld_srfs(AG_SRFS *next, AG_SRFS *prev, AG_SURFACE *srf);
/* Appends srf: 0; -1 when the node cannot be allocated; nothing (0) for a
 * null list or surface. */
int ag_srfl_append(AG_SRFS_LIST *list, AG_SURFACE *srf);
void ag_reg_srfs_list(AG_CLASS_RECORD **table);

/* ------------------------------------------------------------------------
 * Rational tensor-product basis derivatives.  U and V point at the left
 * knot of the span (U[0], U[1] its ends); B[i][j][a][b] for orders i <=
 * nu, j <= nv; W[a][b] the span's weights.
 * ------------------------------------------------------------------------ */
/* The work record of one direction's basis derivatives. */
struct AG_BASIS_WORK {
  int p, q;       /* degree and order count, -1 when empty */
  double *knots;  /* 2p doubles */
  double **rows;  /* q+1 rows of p+1 doubles */
};
/* The work record of the rational basis of one span. */
struct AG_RAT_BASIS_WORK {
  int mu, mv, nu, nv; /* -1 when empty */
  double *uknots;     /* 2mu doubles */
  double *vknots;     /* 2mv doubles */
  double ****B;       /* (nu+1) x (nv+1) matrices of (mu+1) x (mv+1) */
  double **M;         /* one more matrix */
};
/* out[a][b] = the (nu, nv)-th partial of the rational basis function of
 * control point (a, b): 0; 1 after freeing the work record (mu = 0); -1
 * when called while running or for invalid sizes; -2 when the weighted
 * sum is zero (out then holds the plain products); -3 when work storage
 * cannot be had. */
int ag_eval_rat_srf_drv(const double *U, const double *V, double **W, int mu,
                        int mv, double u, double v, double **out, int nu,
                        int nv);
/* B[i][j][a][b] = N(a)^(i)(u) M(b)^(j)(v) for each non-null B[i][j]: 0;
 * -2 after freeing the work records (mu = 0); -1 when called while
 * running, for invalid sizes or when work storage cannot be had. */
int ag_bs_basis_prod(const double *U, const double *V, int mu, int mv,
                     double u, double v, double ****B, int nu, int nv);
/* Quotient rule from products A to rational-basis derivatives R (A and R
 * may be the same): 0; 1 when the weighted sum is zero (only order (0,0)
 * has been weighted); -1 when the table of weighted sums cannot be
 * allocated. */
int ag_rat_basis_drv(double ****A, double **W, double ****R, int mu, int mv,
                     int nu, int nv);
/* New empty work records; null when they cannot be allocated. */
AG_BASIS_WORK *ag_basis_work_new(void);
AG_RAT_BASIS_WORK *ag_rat_basis_work_new(void);
/* p = 0: frees the storage, -2; p > 0, q >= 0: grows when smaller, 0 (-3
 * when it cannot be allocated: the record is then empty); otherwise -1. */
int ag_basis_work_size(AG_BASIS_WORK *w, int p, int q);
/* mu = 0: frees, -2; mu, mv > 0 and nu, nv >= 0: grows, 0 (-3 as above);
 * otherwise -1. */
int ag_rat_basis_work_size(AG_RAT_BASIS_WORK *w, int mu, int nu, int mv,
                           int nv);
/* Clean-up functions: their routine with mu = 0; 0. */
int ag_bs_basis_prod_exit(void);
int ag_eval_rat_srf_drv_exit(void);

#endif
