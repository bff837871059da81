/* ag_zero.h: zero sets of a scalar function on a surface.  The function is
 * given span by span as a scalar Bezier patch (a dimension-1 surface) made
 * by a callback from the surface's 3D span patch; its zero set is resolved
 * into chains of oriented root records on the span edges and cut lines,
 * the chains are fitted into 3D curves, and the module state is released.
 * The four calls always run in that order: ag_zero_rslv_entry,
 * ag_zero_rslv_cells, a fitter (ag_zero_fit_entry), ag_zero_rslv_release.
 * One thread; the resolution keeps process-wide state and is not
 * re-entrant. */
#ifndef AG_AG_ZERO_H
#define AG_AG_ZERO_H

struct AG_SURFACE;
struct AG_SNODE;
struct AG_SRFD;
struct AG_XSS_HEADER;
struct AG_XSS_3D_HEADER;
struct AG_XSS_PSEG;

/* The level function: a new scalar patch (dimension 1) over the same
 * parameter rectangle as the 3D span patch given, whose control values are
 * the Bernstein coefficients of the function there; null when it cannot be
 * built.  The caller deletes the patch. */
typedef AG_SURFACE *(*AG_ZERO_FN)(AG_SURFACE *patch, void *data);
/* The function record a zero-set work header points at (not owned). */
struct AG_ZERO_FN_REC {
  AG_ZERO_FN fn;
  void *data;
};

/* One half-branch at a root point.  The two records of one root are made
 * together as a ring of two sharing P, T, uv and duv, their kinds of
 * opposite signs; a record of positive kind leaves its point along duv,
 * one of negative kind along -duv.  Allocated with the kernel allocator;
 * freed with its chain (the pseg node) by ag_db_xss_data. */
struct AG_ZERO_ROOT {
  AG_ZERO_ROOT *next;
  AG_ZERO_ROOT *prev;
  AG_XSS_PSEG *pseg;   /* the chain */
  AG_SURFACE *span;    /* scalar patch of the span the piece starting here runs
                          on; set on the departing record, else null */
  int word0;           /* 0 */
  int kind;            /* +1 / -1 regular; +1 / -2 and +2 / -1 at a saddle */
  double P[3];         /* point on the surface */
  double T[3];         /* unit 3D tangent of the zero curve */
  int used;            /* 1 once connected */
  int word1;           /* not set */
  AG_SNODE *node;      /* first control node of the scalar patch where found */
  double uv[2];
  double duv[2];       /* unit direction of the zero curve in (u,v) */
  double words[3];     /* 0 */
};

/* A cell's root list entry. */
struct AG_ZERO_LINK {
  AG_ZERO_LINK *next;
  int state;           /* 0 */
  double perim;        /* position on the cell's perimeter (four-root pairing) */
  AG_ZERO_ROOT *root;
};

/* A parameter rectangle being resolved, with the function on it. */
struct AG_ZERO_CELL {
  double u_lo, v_lo, u_hi, v_hi;
  AG_SURFACE *F;       /* scalar patch restricted to the rectangle, owned */
  AG_ZERO_LINK *roots; /* pushed at the front */
  int span;            /* index i nv + j of the top-level span holding it */
};

/* Routine ids reported through the error hook (category 904, severity 2):
 * the resolution (error 1 out of memory, 2 a root on no cell edge, the
 * latter with a null status word) and the fitter's middle-point search
 * (error 1 a direction that cannot be normalised). */
#define AG_ERR_ZERO_RSLV 7625
#define AG_ERR_ZERO_FIT 7626
/* Cells are split at most this many levels deep; at most this many records
 * of each sign are counted in a cell. */
#define AG_ZERO_MAX_LEVEL 10
#define AG_ZERO_MAX_ROOTS 10

/* Builds the top-level cells (one per span of work->srfB), their scalar
 * patches through work->zero_fn and every boundary root, each pair of
 * records a new chain in work->pseg0.  Where a span's side collapses to
 * one point and its patch vanishes along that side, the patch is divided
 * by the distance parameter from the side (as often as the side still
 * vanishes): the same zero set inside the span, without the side itself.
 * State left by an earlier entry that was never released is released
 * first.  The tolerance argument does not enter: every test uses the
 * kernel distance tolerance.  0; -1 for a null work record, surface or
 * function; -2 when memory runs out or the callback gives no patch (the
 * state is then released; chains made so far stay in the work record). */
int ag_zero_rslv_entry(AG_XSS_HEADER *work, double tol);
/* Resolves every top-level cell (j outer, i inner), merging and closing
 * the chains of the work record's pseg ring.  0; -1 without a built state;
 * -2 when memory runs out (the state is then released). */
int ag_zero_rslv_cells(AG_XSS_HEADER *work);
/* Releases the module state: the remaining list entries, the cells with
 * their scalar patches, the 3D span patches and the arrays.  Root records
 * and pseg nodes stay with the work record.  Nothing when idle. */
void ag_zero_rslv_release(void);
/* The chain records of a pseg node (null for null or another kind). */
AG_ZERO_ROOT *ag_zero_pseg_first(const AG_XSS_PSEG *p);
AG_ZERO_ROOT *ag_zero_pseg_last(const AG_XSS_PSEG *p);

/* Fits every chain of work->pseg0 into a 3D curve filed as a cseg node in
 * work->cseg0 (emptied first), pieces refined when refine is set.  The
 * number of curves made; when a chain fit sets *status (the error hook,
 * AG_ERR_ZERO_FIT) the count made so far at once, those curves kept. */
int ag_zero_fit_entry(AG_XSS_HEADER *work, int refine, int *status);
/* Moves rec's uv from uv onto F = 0 along d (rec->srf the scalar patch,
 * rec->S, Su, Sv receiving F and its partials at the final uv): the number
 * of evaluations when the last met |F| < tol (1 to 17), else 0 (no
 * convergence or a failed evaluation).  Once |F| < tol, Newton steps
 * along d go on to the zero set itself (at most 4, while they move the
 * point by more than rounding and lower |F|): tol is in F's units, and
 * on a function of small slope it alone leaves the point far off. */
int ag_zero_fit_step(AG_SRFD *rec, const double *uv, const double *d, double tol);
/* The bias end of the middle-point search (0 at load; each search flips
 * it first).  For tests. */
double ag_zero_fit_bias(void);
void ag_zero_fit_bias_reset(void);

/* The zero-set curves of fn on the surface res->srfB (a rational,
 * homogeneous copy stands in for it meanwhile), fitted within res->ftol
 * (mode the fitter's refine flag), appended to res->x_crvs; a curve whose
 * first and last control points agree within 1e-6 in every stored
 * coordinate gets form 1.  On a kernel error *status is set and no curve
 * is added; the result header keeps its surface either way.  Nothing for
 * a null header, surface or function. */
void ag_srf_zero_crvs(AG_XSS_3D_HEADER *res, AG_ZERO_FN fn, void *data, int mode, int *status);
/* The engine's steps on a work header: entry with its eps, cells, the fit
 * with mode, release.  Returns the number of curves fitted; a failure of
 * the resolution reaches *status through the error hook
 * (AG_ERR_ZERO_RSLV, error 1). */
int ag_srf_zero_steps(AG_XSS_HEADER *work, int mode, int *status);
/* The same steps with another fitter in the place of ag_zero_fit_entry
 * (its third argument the mode).  0 curves for a null work record or
 * fitter. */
typedef int (*AG_ZERO_FITTER)(AG_XSS_HEADER *work, int mode, int *status);
int ag_srf_zero_run(AG_XSS_HEADER *work, AG_ZERO_FITTER fit, int mode, int *status);
/* A rational, homogeneous copy of a surface for the zero-set engine: null,
 * with the error hook (AG_ERR_ZERO_RSLV, error 1) through *status, when it
 * cannot be made. */
AG_SURFACE *ag_srf_zero_homog_copy(AG_SURFACE *given, int *status);

#endif
