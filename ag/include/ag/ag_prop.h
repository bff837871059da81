/* ag_prop.h: property lists of splines and surfaces (tagged data blocks
 * hung on a record), the special-evaluator record that turns a spline into
 * a procedural curve, the spline operations that go through it with their
 * sampling defaults, the capsule record of the surface-intersection code,
 * and the roots of a scalar function along a curve. */
#ifndef AG_AG_PROP_H
#define AG_AG_PROP_H

struct AG_SPLINE;
struct AG_CNODE;
struct AG_MMBOX;

/* One node of a property list; the node owns its data block. */
struct AG_PROP {
  AG_PROP *next; /* null at the end */
  int tag;       /* kind of property (AG_PROP_*) */
  int size;      /* bytes of the data block, as the maker stated */
  void *data;
};

/* Tags in use. */
#define AG_PROP_LENGTH 21     /* spline: length cache */
#define AG_PROP_SPEC_CRV 23   /* spline: special curve evaluator */
#define AG_PROP_PLANE 32      /* surface: analytic plane data */
#define AG_PROP_CYLINDER 33
#define AG_PROP_CONE 34
#define AG_PROP_SPHERE 35
#define AG_PROP_TORUS 36
#define AG_PROP_REVOLVE 37    /* surface: surface-of-revolution data */
#define AG_PROP_SPEC_SRF 38   /* surface: special surface evaluator */

/* A capsule around a piece of curve: the segment from start along the
 * unit axis for length, radius around it, and the largest squared sine of
 * the angle between the curve's tangent and the axis. */
struct AG_SSX_CAPSULE {
  double start[3];
  double axis[3];
  double length;
  double radius;
  double sin2max;
};

/* The callback slots of a special evaluator (seven, in table order). */
typedef void (*AG_SPEC_FN)(void);
#define AG_SPEC_SLOTS 7
#define AG_SPEC_CRV_EVAL 0
#define AG_SPEC_CRV_COPY 1
#define AG_SPEC_CRV_BOX 2
#define AG_SPEC_CRV_CAPSULE 3
#define AG_SPEC_CRV_PERP 4
#define AG_SPEC_CRV_XPLN 5
#define AG_SPEC_CRV_FREE 6

struct AG_SPEC_PROP;

/* Callbacks of a special spline.  eval writes the point and nd
 * derivatives into out[0..nd] (null entries skipped) and answers 0 on
 * success. */
typedef int (*AG_SPEC_EVAL_FN)(double t, int nd, AG_SPLINE *bs, double **out);
typedef int (*AG_SPEC_COPY_FN)(AG_SPLINE *source, AG_SPLINE *target, int flag);
typedef int (*AG_SPEC_BOX_FN)(AG_SPLINE *bs, int mode, AG_MMBOX *box);
typedef int (*AG_SPEC_CAPSULE_FN)(AG_SPLINE *bs, double t0, double t1,
                                  AG_SSX_CAPSULE *capsule);
typedef int (*AG_SPEC_PERP_FN)(const double *point, AG_SPLINE *bs, double t0,
                               double t1, double *params, int max_count);
typedef int (*AG_SPEC_XPLN_FN)(const double *point, const double *normal,
                               AG_SPLINE *bs, double *params, int max_count);
typedef void (*AG_SPEC_FREE_FN)(AG_SPEC_PROP *record);

/* The special-evaluator record.  The data belongs to the owner record;
 * copies share it, and the owner counts its users (itself included) so
 * that the data is freed with the last of them. */
struct AG_SPEC_PROP {
  void *object;        /* the spline or surface it belongs to; null once
                          the owner's holder has let it go */
  double parameter;
  int flag;
  AG_SPEC_PROP *owner; /* the record owning data (itself by default) */
  void *data;
  AG_SPEC_FN *table;   /* AG_SPEC_SLOTS callbacks, owned by this record */
  int users;           /* on the owner: records sharing its data */
};

/* A value callback of the sampling and root routines: f(spline, t, data,
 * out) writes the value(s) at t; 0 on success. */
typedef int (*AG_SPEC_VALUE_FN)(AG_SPLINE *bs, double t, void *data, double *out);
/* A scalar function along a curve: value(spline, t, data). */
typedef double (*AG_CRV_FN)(AG_SPLINE *bs, double t, void *data);

/* Sampling tolerances of the special-spline defaults: boxes, the capsule's
 * tangent spread and its radius. */
#define AG_SPEC_BOX_TOL 1e-6
#define AG_SPEC_SIN2_TOL 0.001
#define AG_SPEC_SIN2_BOUND 0.75
#define AG_SPEC_DIST2_TOL 1e-12
/* Capsule ends closer than this make no axis. */
#define AG_SPEC_AXIS_MIN 1e-6
/* Crossings this close to a domain end lie on it (times nothing: absolute). */
#define AG_SPEC_END_TOL 1e-10
/* Most crossings ag_bs_spec_x_pln_pts looks for. */
#define AG_SPEC_XPLN_PTS_MAX 5

/* ------------------------------------------------------------------------
 * Property list
 * ------------------------------------------------------------------------ */
/* The data of the first node with the tag; null when none (or no list). */
void *ag_prop_get(AG_PROP **head, int tag);
/* Pushes a node holding data at the head.  Modes 0 and 2 first free the
 * first node of the tag with its data; mode 1 adds nothing when the tag is
 * present; other modes add without looking.  1 added; 0 not added (mode 1
 * with the tag present, a null head address, or a node that cannot be
 * allocated; the data then stays the caller's). */
int ag_prop_add(AG_PROP **head, void *data, int tag, int size, int mode);
/* Unlinks the first node of the tag and returns its data (the node is
 * freed, the data is not); null when there is none. */
void *ag_prop_take(AG_PROP **head, int tag);
/* Frees a data block by its tag (tag 23 through ag_spec_prop_free_crv,
 * tag 38 through ag_spec_prop_free_srf, every other tag as one block) and
 * nulls *data; nothing for null. */
void ag_prop_free(void **data, int tag, int size);
/* Frees every node and its data and nulls *head. */
void ag_prop_free_all(AG_PROP **head);

/* ------------------------------------------------------------------------
 * Special-evaluator records
 * ------------------------------------------------------------------------ */
/* A new record for a spline: owner itself unless owner is given (the new
 * record then shares owner's data and counts as one of its users), the
 * evaluate callback in slot 0, the free callback in slot 6, slots 1 to 5
 * empty.  Null when it cannot be allocated. */
AG_SPEC_PROP *ag_spec_prop_new(void *object, double parameter, int flag,
                               AG_SPEC_PROP *owner, void *data,
                               AG_SPEC_EVAL_FN eval, AG_SPEC_FREE_FN free_fn);
/* Frees the record of a tag-23 data word and nulls it: its table and the
 * record; the shared data (through the owner's free callback) and the
 * owner record go with the last user.  0. */
int ag_spec_prop_free_crv(void **data);
/* The same for a tag-38 data word; the owner's free callback (slot 6 of a
 * special surface) gets the address of a word holding the owner record.
 * 0. */
int ag_spec_prop_free_srf(void **data);
/* The free callback of a special surface's record. */
typedef void (*AG_SPEC_SRF_FREE_FN)(void **word);
/* The callback in slot i of a record's table; null when empty. */
AG_SPEC_FN ag_spec_prop_slot(const AG_SPEC_PROP *record, int i);
/* Stores a callback in slot i (0 to 6) of the record's table. */
void ag_spec_prop_set_slot(AG_SPEC_PROP *record, int i, AG_SPEC_FN fn);
/* The spline's special-evaluator record (its first tag-23 property), or
 * null. */
AG_SPEC_PROP *ag_bs_spec_prop(const AG_SPLINE *bs);
/* 1 when the spline has a tag-23 property, else 0 (also for null). */
int ag_bs_has_eval(const AG_SPLINE *bs);
/* The evaluate callback's result (0 success, non-zero failure); 2 when the
 * spline has no tag-23 property. */
int ag_bs_prop_eval(double t, int nd, AG_SPLINE *bs, double **out);
/* Carries the source's special evaluator over to the target: 1 when the
 * source has none; the copy callback's result when the source's table has
 * one; otherwise 0 after adding to the target (mode 2) a record sharing
 * the source's data, and -1 when that record cannot be made. */
int ag_bs_copy_spec_prop(AG_SPLINE *source, AG_SPLINE *target, int flag);

/* ------------------------------------------------------------------------
 * Special-spline operations
 * ------------------------------------------------------------------------ */
/* Samples a curve (value null: its points, dim = the spline's dimension)
 * or a value callback over [t0, t1] into box (dim coordinates) in passes
 * of 1, 2, 4, 8, 16 pieces, pads it by the pass estimates, and with check
 * set stops as soon as a box minimum falls below a flagged lower bound or
 * a maximum rises above a flagged upper bound.  node, when given, becomes
 * the spline's cursor.  0 done; 1 an evaluation failed, a bound was
 * crossed, or the work arrays could not be had. */
int ag_bs_spec_sample(AG_SPLINE *bs, AG_CNODE *node, double t0, double t1,
                      int dim, AG_SPEC_VALUE_FN value, void *data, double tol,
                      AG_MMBOX *box, int check, const int *lower_flags,
                      const int *upper_flags, const double *lower,
                      const double *upper);
/* Box of a special spline (mode 0 the whole spline, 1 the span at the
 * cursor, other values from the cursor's span to the end): 0 done; 1 no
 * property, an empty starting span or domain, or a failed sampling; the
 * box callback's result when the record has one. */
int ag_bs_box_spec(AG_SPLINE *bs, int mode, AG_MMBOX *box);
/* Capsule of the piece [t0, t1] (clamped to the domain): 0 done; 1 no
 * property, ends closer than 1e-6, or a failed sampling; the capsule
 * callback's result when the record has one. */
int ag_bs_spec_poly(AG_SPLINE *bs, double t0, double t1, AG_SSX_CAPSULE *capsule);
/* Feet of the perpendiculars from point on [t0, t1]: the number found (at
 * most max_count) through the callback or the roots of (X - P) . X'. */
int ag_bs_spec_pt_perp(const double *point, AG_SPLINE *bs, double t0, double t1,
                       double *params, int max_count);
/* Crossings of the plane over the whole domain: their number; 0 for a
 * spline without property. */
int ag_bs_spec_x_pln(const double *point, const double *normal, AG_SPLINE *bs,
                     double *params, int max_count);
/* The side of the plane the spline lies on: +1 or -1, with a crossing
 * within 1e-10 of the domain start (end) allowed for end mode -1 (1); 0
 * when it crosses. */
int ag_bs_spec_x_pln_pts(const double *point, const double *normal,
                         AG_SPLINE *bs, int end_mode);
/* Replaces every carrier control point from node0 by the curve point at
 * its node's knot: 0; -1 when an evaluation fails (the points before it
 * are replaced). */
int ag_bs_spec_refresh(AG_SPLINE *bs);
/* Roots of value (or, for null, of the first coordinate of the curve
 * point) on [t0, t1], in 5 to 10 equal pieces, each searched by two
 * halvings and Brent's method; the number found (at most max_count) in
 * increasing order. */
int ag_crv_fn_roots(AG_SPLINE *bs, AG_CRV_FN value, void *data, double t0,
                    double t1, int max_count, double *params);

#endif
