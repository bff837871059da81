/* ag_mvs.h: shape modification by constrained least squares: new control
 * points for splines and surfaces that meet linear conditions on their
 * points and derivatives at parameters, some exactly (hard rows, by
 * Lagrange multipliers) and the rest in the weighted least-squares sense
 * (soft rows), with chosen variables held fixed; and the sample iterator
 * that walks cell centres patch by patch over a surface.
 *
 * Use: ag_mvs_bld; ag_mvs_fix_ends / ag_mvs_fix_var; ag_mvs_setup; rows
 * (the point forms close their own rows; ag_mvs_t_cnstrs rows are closed
 * by ag_mvs_finish or ag_mvs_finish_w); ag_mvs_apply; ag_mvs_db.  Every
 * operation clears *err first and reports only through it. */
#ifndef AG_AG_MVS_H
#define AG_AG_MVS_H

struct AG_OB;
struct AG_SMAT;
struct AG_SMAT_KKT;
struct AG_SURFACE;
struct AG_SNODE;

/* Variable statuses: free before set-up, fixed (its value moves to the
 * right-hand side); j >= 0 before set-up ties to the earlier variable j,
 * after set-up it is the variable's column. */
#define AG_MVS_FREE (-2)
#define AG_MVS_FIXED (-1)
/* Most parameter directions of an object. */
#define AG_MVS_MAX_PARAMS 2
/* Drop threshold factor of a closed row (times machine epsilon). */
#define AG_MVS_DROP_FACTOR 1000.0
/* A negative derivative order takes the span left of t - (|t| 1e-10 +
 * 1e-9). */
#define AG_MVS_LEFT_REL 1e-10
#define AG_MVS_LEFT_ABS 1e-9

/* One object of a problem. */
struct AG_MVS_OBJECT {
  int npar;            /* 1 spline, 2 surface */
  int dim;
  int rat;             /* 1 when rational (a surface: either direction) */
  int homog;           /* control points stored times their weight */
  int deg[AG_MVS_MAX_PARAMS];
  int nspan[AG_MVS_MAX_PARAMS];
  int ncp[AG_MVS_MAX_PARAMS];    /* deg + nspan */
  int periodic[AG_MVS_MAX_PARAMS];
  double *kstore[AG_MVS_MAX_PARAMS]; /* nspan + 2 deg - 1 knots */
  double *knots[AG_MVS_MAX_PARAMS];  /* kstore + deg - 1: index 0 starts
                                        the domain, down to -(deg - 1) */
  double **cp;         /* control points; surface (i, j) at i * ncp[1] + j */
  int ncps;            /* number of control points */
  AG_OB *ob;
};

/* The linear system made by set-up. */
struct AG_MVS_SYSTEM {
  AG_SMAT *mat;        /* 2 ncols rows, kind 7: normal equations, then the
                          hard rows from ncols on */
  double *rhs;         /* 2 ncols vectors of width doubles */
  int *pos;            /* column -> place in the open row, -1 absent */
  int *cols;           /* columns of the open row in order of first use */
  double *coef;        /* their coefficients */
  int count;           /* entries of the open row */
  double *row_rhs;     /* the open row's right-hand side (width doubles) */
  int next_hard;       /* next hard row, from ncols */
  int *first;          /* per normal row: its least stored column */
  AG_SMAT_KKT *kkt;    /* factors kept by ag_mvs_apply_keep, else null */
  int hard_used;       /* hard rows of the kept solve (from ncols) */
  int correcting;      /* 1: rows feed only the right-hand sides */
};

struct AG_MVS_PROBLEM {
  int mode;            /* 0 a variable per coordinate, 1 per control point */
  int nobj;
  int aux;             /* auxiliary flag: 0, nothing sets it */
  int dim;             /* of the first object */
  int width;           /* right-hand-side width: 1 or dim */
  int nvar;
  int *status;         /* nvar statuses */
  AG_MVS_OBJECT *obj;
  int *nvars;          /* per object */
  int *offset;         /* per object: its first variable */
  int ncols;           /* after set-up */
  AG_MVS_SYSTEM *sys;  /* after set-up, else null */
};

/* A problem on one spline (class 11) or surface (class 20).
 * *err: 0; 1 another class (or null) or no memory; 2 a mode other than 0
 * and 1.  Null on any error. */
AG_MVS_PROBLEM *ag_mvs_bld(AG_OB *ob, int mode, int *err);
/* A problem on n objects. *err: 0; 3 n below 1 or a mode other than 0/1;
 * 1 an object of another class (or null), or no memory; 2 mode 1 with
 * objects of differing dimension.  Null on any error. */
AG_MVS_PROBLEM *ag_mvs_bld_list(AG_OB **obs, int n, int mode, int *err);

/* Holds the boundary bands of surface object k fixed: a columns at low v
 * (j < a), b rows at high u, c columns at high v, d rows at low u; every
 * control point when c + a >= cv or b + d > cu.  *err 1 (nothing fixed)
 * for no problem, an index out of range, an object that is no surface or
 * a negative width; 0 otherwise. */
void ag_mvs_fix_ends(AG_MVS_PROBLEM *p, int k, int a, int b, int c, int d, int *err);
/* Holds one variable fixed: object k, control point idx (one index per
 * parameter direction), coordinate q (mode 0; ignored in mode 1).
 * @return its variable number; -1 with *err 1 (nothing written) for no
 *         problem, an object, index or coordinate out of range, or a call
 *         after set-up */
int ag_mvs_fix_var(AG_MVS_PROBLEM *p, int k, const int *idx, int q, int *err);
/* Numbers the columns and makes the system.  *err: 0; 1 a tie to a later
 * (or the same, or an out-of-range) variable, no problem, or no memory; 2
 * a tie to a fixed variable. */
void ag_mvs_setup(AG_MVS_PROBLEM *p, int *err);

/* Adds weight times the orders' derivative of coordinate q of object k at
 * the parameters to the open row (order -k: the k-th derivative from the
 * left at a knot).  *err: 0; 1 no set-up, an index or order out of range,
 * a failed rational basis or no memory. */
void ag_mvs_row_add(AG_MVS_PROBLEM *p, double weight, int k, const double *par,
                    const int *order, int q, int *err);
/* The span of t in direction dir of object k (periodic directions wrap t
 * into the domain first): 0 below the second knot, the last at or beyond
 * the last-but-one, else k_i <= t < k_i+1.  *t is the wrapped value. */
int ag_mvs_span_find(const AG_MVS_OBJECT *ob, int dir, double *t);
/* Adds c to variable v of the open row (a fixed variable moves c times its
 * value to the right-hand side; 0 is ignored).  *err 1 when v is out of
 * range or there is no set-up. */
void ag_mvs_coef_add(AG_MVS_PROBLEM *p, int v, double c, int *err);

/* A hard row: value (dim doubles) = weight times the derivative (mode 1:
 * one row; mode 0: one per coordinate).  *err: as ag_mvs_row_add, or as
 * ag_mvs_finish for the last row closed. */
void ag_mvs_uv_cnstr(AG_MVS_PROBLEM *p, double weight, const double *value, int k,
                     const double *par, const int *order, int *err);
/* The same as soft rows of row weight w. */
void ag_mvs_pt_cnstr(AG_MVS_PROBLEM *p, double weight, const double *value, int k,
                     const double *par, const int *order, double w, int *err);
/* ag_mvs_pt_cnstr of the point (weight 1, orders 0). */
void ag_mvs_pt_cnstr_w(AG_MVS_PROBLEM *p, const double *value, int k, const double *par,
                       double w, int *err);
/* Adds to the open row, for each coordinate q, f n[q] times the
 * derivative of coordinate q (for mode 0); the row stays open.  *err as
 * ag_mvs_row_add. */
void ag_mvs_t_cnstrs(AG_MVS_PROBLEM *p, double f, const double *n, int k, const double *par,
                     const int *order, int *err);
/* Closes the open row as a hard row.  Coefficients at most (sum |c| + sum
 * |rhs| + eps) eps 1000 are dropped.  *err: 0 stored; 1 nothing left and
 * a zero right-hand side (redundant); 2 nothing left, a non-zero
 * right-hand side (inconsistent); 3 ncols hard rows are stored already;
 * 1 also without set-up.  The open row is cleared in every case. */
void ag_mvs_finish(AG_MVS_PROBLEM *p, int *err);
/* Closes the open row as a soft row of weight w into the normal
 * equations.  *err: 0; 1 and 2 as ag_mvs_finish; 1 also without set-up or
 * memory. */
void ag_mvs_finish_w(AG_MVS_PROBLEM *p, double w, int *err);
/* Solves over ncols plus the stored hard rows and writes the solution
 * into the control points (tied variables alike); the changed splines and
 * surfaces have their boxes renewed.  *err: 0; 1 no set-up or no memory;
 * 2 a singular system (nothing written). */
void ag_mvs_apply(AG_MVS_PROBLEM *p, int *err);
/* As ag_mvs_apply through the banded factors only, which are kept (with
 * the matrix) for corrections; rows then go only to the right-hand sides
 * (see ag_mvs_correct_begin).  A system the factors cannot take (see
 * ag_smat_kkt_solve) is not solved: nothing written, *err 2, nothing
 * kept.
 * @return 1 when solved and the factors kept; 0 otherwise */
int ag_mvs_apply_keep(AG_MVS_PROBLEM *p, int *err);
/* Starts a correction of the solution written by ag_mvs_apply_keep: the
 * right-hand sides are cleared, and the rows added next (with the
 * current residuals as their values) make the right-hand side of the
 * change.  The rows must be the soft and hard rows of the solve, hard
 * rows in their order; fixed variables add nothing.  *err: 0; 1 no kept
 * factors. */
void ag_mvs_correct_begin(AG_MVS_PROBLEM *p, int *err);
/* Solves for the change with the kept factors and adds it to the control
 * points.  *err: 0; 1 no correction begun; 2 the hard rows given differ in
 * number from the solve's, or the change cannot be had to rounding
 * (nothing written). */
void ag_mvs_correct_apply(AG_MVS_PROBLEM *p, int *err);
/* Sets the open row's right-hand side (width doubles).  *err 1 without
 * set-up or value. */
void ag_mvs_row_rhs(AG_MVS_PROBLEM *p, const double *value, int *err);
/* Frees the problem and the shared row-ordering scratch; *p null.  *err 0;
 * 1 when freeing reported a problem.  Nothing for a null *p. */
void ag_mvs_db(AG_MVS_PROBLEM **p, int *err);

/* ------------------------------------------------------------------------
 * Sample iterator: samples at the centres of an nu x nv grid of cells in
 * each patch, v fastest, patches along u then rows of patches in v.
 * ------------------------------------------------------------------------ */
struct AG_SRF_GRID_ITER {
  double uv[2];        /* the current sample (first, so that the record
                          can stand for a parameter point) */
  int word;            /* the caller's word */
  int state;           /* -1 before the first sample, 0 running, 1 done */
  AG_SURFACE *srf;
  AG_SNODE *patch;     /* start node of the current patch */
  AG_SNODE *row;       /* start node of the current row of patches */
  double *uend, *vend; /* knot records of the domain end */
  double du, dv;
  double v0;           /* first v sample of the patch */
  int i, j;            /* sample indices in the patch */
  int nu, nv;          /* samples per patch */
};

/* Sets the iterator on the surface: a request of 0 gives (spans + degree -
 * 1) / (non-empty spans) + 1 samples per patch, -r gives degree + r, a
 * positive one is used as it is.
 * @return 0; -1 for a null surface or iterator, or a surface without
 *         non-empty spans (the iterator then answers 0 at once) */
int ag_srf_grid_init(AG_SURFACE *srf, int nu, int nv, AG_SRF_GRID_ITER *it, int word);
/* Moves to the next sample.
 * @return -1 the first sample of the first (or a new) patch; 1 another
 *         sample of the same patch; 0 done (and on every later call) */
int ag_srf_grid_next(AG_SRF_GRID_ITER *it);

#endif
