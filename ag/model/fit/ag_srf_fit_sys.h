/* ag_srf_fit_sys.h: the surface fitter's system held apart by parts, so
 * that a fit solved again and again with other smoothing weights (its
 * refining solves) assembles once: the wishes' normal equations D and
 * right-hand side b, the hard rows H, and the smoothing matrix K of the
 * sample grid, made from the tensor form of its rows (each term a product
 * of two one-direction Gram matrices).  A solve with the smoothing
 * scaled by s factors D + s K within the band of the control net and
 * keeps the factors for corrections.  For one non-rational surface; the
 * fitter takes the general shape-modification solve for the rest. */
#ifndef AG_SRF_FIT_SYS_H
#define AG_SRF_FIT_SYS_H

#include <stddef.h>

struct AG_MVS_PROBLEM;
struct AG_MVS_OBJECT;
struct AG_SMAT_KKT;
struct AG_SURFACE;

struct AG_FIT_SYS {
  AG_MVS_PROBLEM *p;   /* the surface's record and the fixed variables */
  AG_MVS_OBJECT *o;
  int per;             /* variables per control point: dim (mode 0) or 1 */
  int width;           /* right-hand-side width: 1 or dim */
  int ncols;           /* free variables */
  int *col;            /* per variable: its column, -1 fixed */
  int *first;          /* per column: the least column it meets */
  size_t *off;         /* per column: its row's place in D and M */
  double *D;           /* the wishes' normal equations, lower envelope */
  double *M;           /* D + s K of the last solve */
  const double **Mrows;
  double *b;           /* ncols x width: the wishes' right-hand side */
  int ku, kv;          /* K's stencil half-widths (the degrees) */
  double *K;           /* per control point, (2 ku + 1)(2 kv + 1) entries */
  /* The hard rows: entries hstart[r]..hstart[r + 1] - 1, values hrhs. */
  int nh, hcap, hecap;
  int *hstart, *hcol;
  double *hval, *hrhs;
  double *rhs;         /* (ncols + nh) x width: the solve's */
  double *z;           /* scratch, one value per variable and width */
  AG_SMAT_KKT *kkt;    /* the last solve's factors */
  int kept_hard;       /* hard rows of the kept factors */
  int correcting;      /* rows feed only the change's right-hand side */
  int next_hard;       /* hard rows given in this correction */
  int nomem;           /* a row or the smoothing could not be stored */
  /* The open row. */
  int count;
  int *rcol;
  double *rcoef;
  double rrhs[4];
};

/* Builds the system of srf (mode 0 a variable per coordinate, 1 per
 * control point) with its side bands fixed as ag_mvs_fix_ends does
 * (fixed null or all below 1: none): 0; 1 a surface or fixing it does
 * not take (rational, more than 4 coordinates, a bad side count, no free
 * variable); -1 no memory for the system; -2 the surface's record could
 * not be built.  The record is cleared on failure. */
int ag_fitsys_build(AG_FIT_SYS *fs, AG_SURFACE *srf, const int *fixed, int mode);
void ag_fitsys_free(AG_FIT_SYS *fs);

/* A point row (mode 0: one row per coordinate; mode 1: one row) of the
 * derivative order at uv meeting value, soft of weight w (soft 1) or
 * hard: 0; 1 an empty row (not kept), an order beyond the degree or a
 * row that cannot be stored (nomem set). */
int ag_fitsys_point(AG_FIT_SYS *fs, const double *value, const double *uv, const int *order,
                    int soft, double w);
/* The tangency row n . dS = res (0 without res) of the derivative order
 * at uv, soft of weight w or hard: as ag_fitsys_point. */
int ag_fitsys_tangent(AG_FIT_SYS *fs, const double *n, const double *uv, const int *order,
                      const double *res, int soft, double w);
/* The smoothing matrix of the sample grid: bending (second derivatives),
 * third derivatives and twist at the weights, as the fitter's smoothing
 * rows at every sample of the surface's default grid would make it. */
void ag_fitsys_smoothing(AG_FIT_SYS *fs, double wbend, double wd3, double wtwist);
/* Solves the wishes with the smoothing times s, the smoothing's targets
 * the current surface's own derivatives (stage 1) or zero (stage 0), and
 * writes the control points: 0; 1 the banded factors cannot take the
 * system (nothing written); -1 no memory. */
int ag_fitsys_solve(AG_FIT_SYS *fs, double s, int stage);
/* A correction with the last solve's factors: begin, then the wishes'
 * rows again with the current residuals as their values (fixed
 * variables add nothing), then apply, which adds the change to the
 * control points: 0; 1 no factors or a hard row count other than the
 * solve's, or a change not had to rounding (nothing written). */
int ag_fitsys_correct_begin(AG_FIT_SYS *fs);
int ag_fitsys_correct_apply(AG_FIT_SYS *fs);

#endif
