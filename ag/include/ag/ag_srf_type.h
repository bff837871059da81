/* ag_srf_type.h: analytic surface types confirmed against the control net
 * (plane, cylinder, cone, sphere, torus, surface of revolution) with their
 * cached records, the row views and conic spans they are built from, and
 * the iso-parameter and side curves of surfaces.  Inversion onto these
 * types is in ag_invert.h. */
#ifndef AG_AG_SRF_TYPE_H
#define AG_AG_SRF_TYPE_H

#include "ag/ag_box.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_spline.h"
#include "ag/ag_srf.h"

/* Conic-span records a generating row may fill (rows of five or more spans
 * are not recognised). */
#define AG_SRF_CONICS 5
/* Kernel distance tolerance of the recognition tests. */
#define AG_SRF_TYPE_TOL 1e-6

/* A row of a surface's control net seen as a spline: the nodes are the
 * caller's storage (one per grid node of the row), their point and knot
 * pointers point into the surface, nothing is copied.  It must not outlive
 * the surface, nor be freed as a spline; its box lives in the view. */
struct AG_ROW_VIEW {
  AG_SPLINE bs;
  AG_CNODE *nodes;
  AG_MMBOX box;
  double box_min[3];
  double box_max[3];
};

/* Plane (tag 32, types 1 and 21).  For type 21 the edges and products are
 * 0: only origin and normal mean anything. */
struct AG_PLN_DATA {
  AG_SURFACE *srf;
  int kind;         /* always 1 */
  int parallelogram;
  double origin[3];
  double uedge[3];
  double vedge[3];
  double normal[3];
  double uu, vv, uv;
  double det;       /* uv^2 - uu vv; 0 when the edges are parallel */
};

/* Cylinder (tag 33). */
struct AG_CYL_DATA {
  AG_SURFACE *srf;
  int ruling;       /* 1 rulings run in u (circles are v rows), 2 in v */
  int sense;        /* +1 normals point away from the axis, -1 toward it */
  int nspans;
  double C0[3];     /* centre of the generating circle */
  double C1[3];     /* C0 plus the ruling vector */
  double axis[3];
  double radius;
  double height;
  AG_CONIC_DATA conics[AG_SRF_CONICS];
};

/* Cone (tag 34). */
struct AG_CNE_DATA {
  AG_SURFACE *srf;
  int layout;       /* 0 circles in u, axis with v; 2 circles in u, axis
                       against v; 3 circles in v, axis with u; 1 circles in
                       v, axis against u */
  int sense;
  int nspans;
  double C1[3];     /* small end (the apex when that end is a pole) */
  double C2[3];     /* large end */
  double axis[3];   /* from C1 toward C2 */
  double r1, r2;    /* r1 <= r2 */
  double height;
  AG_CONIC_DATA conics[AG_SRF_CONICS]; /* the large end's row */
};

/* Sphere (tag 35). */
struct AG_SPH_DATA {
  AG_SURFACE *srf;
  int layout;       /* 1 u rows are parallels, v rows meridians; 2 the
                       other way round */
  int sense;
  int nuspans, nvspans;
  double centre[3];
  double axis[3];
  double ref[3];    /* unit, across the axis: longitude zero */
  double ucentre[3], vcentre[3];
  double radius;
  double uradius, vradius;
  AG_CONIC_DATA uconics[AG_SRF_CONICS];
  AG_CONIC_DATA vconics[AG_SRF_CONICS];
};

/* Torus (tag 36). */
struct AG_TOR_DATA {
  AG_SURFACE *srf;
  int layout;       /* 1 u rows are major circles, v rows tube circles; 2
                       the other way round */
  int sense;
  int nuspans, nvspans;
  double centre[3];
  double axis[3];
  double R, r;      /* major and tube radii */
  double ref[3];    /* unit, toward the first tube circle's centre */
  double ucentre[3], vcentre[3];
  double uradius, vradius;
  AG_CONIC_DATA uconics[AG_SRF_CONICS];
  AG_CONIC_DATA vconics[AG_SRF_CONICS];
};

/* Surface of revolution (tag 37).  The two views own their node arrays;
 * ag_srf_rev_data_free releases them. */
struct AG_REV_DATA {
  AG_SURFACE *srf;
  int layout;       /* 1 u rows are the circles of revolution, 2 v rows */
  int unused;
  int nspans;
  double centre[3];
  double axis[3];
  double ref[3];
  double radius;
  AG_ROW_VIEW uview;
  AG_ROW_VIEW vview;
  AG_CONIC_DATA conics[AG_SRF_CONICS];
};

/* A type code and room for any of the six records. */
struct AG_SRF_TYPE_REC {
  int type;
  union {
    AG_PLN_DATA pln;
    AG_CYL_DATA cyl;
    AG_CNE_DATA cne;
    AG_SPH_DATA sph;
    AG_TOR_DATA tor;
    AG_REV_DATA rev;
  } data;
};

/* ------------------------------------------------------------------------
 * Recognition and the cached records
 * ------------------------------------------------------------------------ */
/* The surface's analytic type: 0 for null or a surface with a special
 * evaluator (tag 38); otherwise the stored code, for 1 to 6 and 21 only
 * once its record is cached (built now when missing): 0 when the build
 * fails (nothing is cached, the next call tries again).  Other codes come
 * back unchanged, without record. */
int ag_srf_type(AG_SURFACE *srf);
/* The cached record of the stored type (built and cached when missing), or
 * null: a code outside 1 to 6 and 21, a failed build, null srf.  *status
 * (when given) is set to 0 first.  The special evaluator is not looked at:
 * ask ag_srf_type first. */
void *ag_srf_type_data(AG_SURFACE *srf, int *status);
/* Builds the record of the stored type into rec (nothing cached): 1 done;
 * 0 for null arguments, other codes or a failed build.  A type-6 record
 * owns node arrays: free them with ag_srf_rev_data_free. */
int ag_srf_type_rec(AG_SURFACE *srf, AG_SRF_TYPE_REC *rec);
/* The builders: 1 when the surface is confirmed and rec filled, 0 when a
 * test fails (rec partly filled) or the stored code is not the builder's
 * (plane: 1 or 21). */
int ag_srf_pln_data(AG_SURFACE *srf, AG_PLN_DATA *rec);
int ag_srf_cyl_data(AG_SURFACE *srf, AG_CYL_DATA *rec);
int ag_srf_cne_data(AG_SURFACE *srf, AG_CNE_DATA *rec);
int ag_srf_sph_data(AG_SURFACE *srf, AG_SPH_DATA *rec);
int ag_srf_tor_data(AG_SURFACE *srf, AG_TOR_DATA *rec);
/* Also 0 when the views' node arrays cannot be allocated; on 0 the arrays
 * are already freed. */
int ag_srf_rev_data(AG_SURFACE *srf, AG_REV_DATA *rec);
/* Frees the two node arrays of a type-6 record and nulls them; nothing for
 * null. */
void ag_srf_rev_data_free(AG_REV_DATA *rec);
/* Fills view with the row through node along u (dir 1) or v (dir 2); the
 * view's nodes must hold ag_srf_nnodes_dir(srf, dir) entries.  1 done; 0
 * for null arguments, a bad dir or a row shorter than the degree wants. */
int ag_srf_row_bs(AG_SURFACE *srf, AG_SNODE *node, int dir, AG_ROW_VIEW *view);
/* Nodes of a row (dir 1) or column (dir 2) through the grid's cursor
 * (node0 when the cursor is null); 0 for null or a bad dir. */
int ag_srf_nnodes_dir(const AG_SURFACE *srf, int dir);
/* Conic records of the positive-length spans of a row view (at most
 * AG_SRF_CONICS), their count; 0 for a row of five or more spans.  The
 * view's cursor goes back to its first node. */
int ag_srf_gen_conics(AG_ROW_VIEW *view, AG_CONIC_DATA *records);
/* The largest max[i] - min[i] over n coordinates; 0 for n < 1. */
double ag_box_extent(const double *min, const double *max, int n);
/* 1 when the surface is planar within tol (point and unit normal
 * returned, either may be null); 0 otherwise or for null. */
int ag_is_planar(AG_SURFACE *srf, double tol, double *point, double *normal);

/* ------------------------------------------------------------------------
 * Iso-parameter and side curves.  Sides: 0 bottom (v min, increasing u), 1
 * right (u max, increasing v), 2 top (v max, u max to u min), 3 left (u
 * min, v max to v min).
 * ------------------------------------------------------------------------ */
/* The iso-parameter spline at u = t (dir 0, running in v) or v = t (dir 1,
 * running in u), exact, into bs when given (it must have that shape) or a
 * new spline.  A periodic direction wraps t first; t within 1e-10 of a
 * knot is taken on it.  Null for null srf, t more than 1e-10 outside the
 * domain of an open direction, or a failed allocation. */
AG_SPLINE *ag_srf_iso_bs(int dir, double t, AG_SURFACE *srf, AG_SPLINE *bs);
AG_SPLINE *ag_srf_iso_bs_u(double u, AG_SURFACE *srf, AG_SPLINE *bs);
AG_SPLINE *ag_srf_iso_bs_v(double v, AG_SURFACE *srf, AG_SPLINE *bs);
/* The same wrapped in a new curve; null when there is no spline. */
AG_CURVE *ag_srf_iso_crv_u(double u, AG_SURFACE *srf, AG_SPLINE *bs);
AG_CURVE *ag_srf_iso_crv_v(double v, AG_SURFACE *srf, AG_SPLINE *bs);
/* The iso-curve of a one-span power-form surface (stype 101 or 102) as a
 * one-span power spline (ctype 101, or 102 for a 102 surface), into bez or
 * a cached one; null for null srf, a surface that is not one span each
 * way, or no spline to be had. */
AG_SPLINE *ag_srf_iso_bez_u(double u, AG_SURFACE *srf, AG_SPLINE *bez);
AG_SPLINE *ag_srf_iso_bez_v(double v, AG_SURFACE *srf, AG_SPLINE *bez);
/* A new 3D spline along the side (0-3); null for null srf, a bad side, a
 * collapsed side or a failed allocation. */
AG_SPLINE *ag_srf_side_bs(AG_SURFACE *srf, int side);
/* The side spline in a new curve (form and box set); null as above. */
AG_CURVE *ag_srf_side_crv(AG_SURFACE *srf, int side);
/* A new 2D degree-1 line (ctype 1) along the side in parameter space, box
 * set; null for null srf, a bad side or a failed allocation. */
AG_SPLINE *ag_srf_side_pbs(AG_SURFACE *srf, int side);
AG_CURVE *ag_srf_side_pcrv(AG_SURFACE *srf, int side);
/* The side (0-3) whose ends, in its running direction, are bit for bit
 * the ends of the 2D one-span line bs of ctype 1; -1 otherwise. */
int ag_pline_is_domain_side(const AG_SPLINE *bs, const AG_SURFACE *srf);
/* Copies the n+1 points of the row (along_u) or column from node into out
 * at a stride of 4, forward or from the last slot back; with rat each
 * stored point is made homogeneous (the weight at index dim). */
void ag_snode_line_get(int n, const AG_SNODE *node, int forward, int rat,
                       int along_u, double *out, int dim);
/* De Boor on deg+1 homogeneous stride-4 points pts for t at a knot of
 * multiplicity s; knots points at the span's left knot (deg knots on each
 * side are read).  The point into out, divided by its weight when rat
 * (a zero weight counts as 1).  pts is overwritten. */
void ag_deboor_line_pt(double t, int s, const double *knots, double *pts,
                       int deg, int rat, double *out, int dim);

#endif
