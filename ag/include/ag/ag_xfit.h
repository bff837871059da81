/* ag_xfit.h: support of the intersection engines: level-function patches
 * (plane sections, silhouettes, reflection lines) built exactly from a
 * bi-Bezier patch, and the monotone pieces of a spline along a direction.
 * The engines reach these directly; nothing here calls the error hook
 * unless its comment says so. */
#ifndef AG_AG_XFIT_H
#define AG_AG_XFIT_H

struct AG_SURFACE;
struct AG_SPLINE;
struct AG_CNODE;
struct AG_SRFD;

/* The kernel distance tolerance of these routines: control values, points
 * and chords closer than this are one. */
#define AG_XFIT_DIST_TOL 1e-6

/* ------------------------------------------------------------------------
 * Level-function patches.  Each reads the first (mu+1)(mv+1) control
 * points of a surface (coordinates dim, dim + 1 with the weight last when
 * rational; a rational patch is read as homogeneous) and answers a new
 * one-span Bezier patch on [0, 1]^2 that the caller deletes; null when an
 * input is missing, the grid is short, or an allocation fails.  Cursors
 * are left at node0.
 * ------------------------------------------------------------------------ */
/* Every control point of S becomes a copy of x (all its stored doubles). */
void ag_srf_set_all_cp(AG_SURFACE *S, const double *x);

/* The hodograph in u: P(i+1, j) - P(i, j) over every stored coordinate,
 * the u derivative divided by mu, of degrees (mu - 1, mv) (kept at 1 when
 * mu is 1, the difference line then doubled); S's dimension and rational
 * flags.  ag_srf_dv the same in v. */
AG_SURFACE *ag_srf_du(AG_SURFACE *S);
AG_SURFACE *ag_srf_dv(AG_SURFACE *S);

/* Adds s times the Bernstein product of A's component ia and B's component
 * ib into Q's component iq; a component index at or beyond a patch's
 * coordinates stands for the constant 1.  Nothing when Q's degrees are not
 * the sums of A's and B's or iq is beyond Q. */
void ag_srf_bez_prod_acc(AG_SURFACE *A, int ia, AG_SURFACE *B, int ib, double s,
                         AG_SURFACE *Q, int iq);

/* A polynomial 3D patch whose value is (Su x Sv)/(mu mv) for a polynomial
 * S and W^4 (xu x xv)/(mu mv) for a rational one (x the rational point):
 * a positive multiple of the normal.  Null unless S has dimension 3. */
AG_SURFACE *ag_srf_nrm_srf(AG_SURFACE *S);

/* The scalar patch plane . P(i, j) over all stored coordinates, S's
 * degrees: for a homogeneous S and (n, -n.p) the weight times the signed
 * distance to the plane through p with unit normal n. */
AG_SURFACE *ag_srf_plane_dist_srf(AG_SURFACE *S, const double *plane);

/* The silhouette function for e = (e0, e1, e2, e3), a view direction
 * (e3 = 0) or an eye point (e3 = 1): with X the point part and W the weight
 * (1 when polynomial), e.(W (Xu x Xv) + Wv (X x Xu) + Wu (Xv x X)) -
 * e3 X.(Xu x Xv) over mu mv.  Degrees (2mu - 1, 2mv - 1) for a polynomial
 * S with e3 = 0, else (3mu - 1, 3mv - 1).  Null unless S has dimension 3. */
AG_SURFACE *ag_srf_horizon_fn_srf(AG_SURFACE *S, const double *e);

/* The record of the reflection-line function. */
struct AG_SRF_REFLECT {
  const double *view;    /* view direction, 3 doubles */
  const double *light;   /* light direction, 3 doubles */
  const double *cosine;  /* cosine c of the reflected angle */
};
/* 2 (N.V)(N.L) - (V.L + c)|N|^2 with N the normal patch and V, L the unit
 * view and light directions, its box set.  Null (nothing allocated) when
 * either direction is too short to normalise, and as above. */
AG_SURFACE *ag_srf_reflect_fn_srf(AG_SURFACE *S, const AG_SRF_REFLECT *rec);

/* ------------------------------------------------------------------------
 * Monotone pieces of a spline along a direction D: where h(t) = D.X(t)
 * turns or a stretch of constant h begins or ends.
 * ------------------------------------------------------------------------ */
/* Direction codes of a turn record. */
enum {
  AG_EXT_UP = 1,          /* increasing, from a span's first or last difference */
  AG_EXT_DOWN = -1,       /* decreasing, the same */
  AG_EXT_UP_EXT = 2,      /* increasing, from the values at interior extrema */
  AG_EXT_DOWN_EXT = -2,   /* decreasing, the same */
  AG_EXT_FLAT = 0,        /* constant */
  AG_EXT_OPEN_END = 3,    /* no side: an end of an open spline */
  AG_EXT_SEAM = -3,       /* the seam of a closed spline */
  AG_EXT_NO_SIDE = -4     /* no side at a span end or at the end of a flat stretch */
};
/* Control values within AG_XFIT_DIST_TOL are equal; an extremum this close
 * to a span end that is flat already is that end. */
#define AG_EXT_END_ROOT 1e-5

/* One turn: ring of records in increasing parameter order. */
struct AG_EXT_REC {
  AG_EXT_REC *next;
  AG_EXT_REC *prev;
  AG_SPLINE *bs;
  int before;      /* direction code before t */
  int after;       /* after t */
  AG_CNODE *node;  /* start node of the span holding t */
  double t;
};

/* The ring of turn records of bs along D into *ring (null when none);
 * degree 1 goes to ag_ext_bs_merge.  An open spline yields at least its
 * two end records.  When a span's Bezier form cannot be had, *failed is 1
 * and no ring is returned.  bs is not changed; its cursor is restored. */
void ag_ext_bs(const double *D, AG_SPLINE *bs, AG_EXT_REC **ring, int *failed);
/* The degree-1 case, from the control-value differences alone. */
void ag_ext_bs_merge(const double *D, AG_SPLINE *bs, AG_EXT_REC **ring);
/* The candidates of one Bezier span along D into t, before and after
 * (room for 2m + 2 each): the span's start, the extrema of h inside it,
 * the span's end, with their codes; *n their number.  The span is turned
 * into its power form.  0; -1 for a missing span or direction or when the
 * power form cannot be had. */
int ag_ext_bs_span(AG_SPLINE *bez, const double *D, double *t, int *before, int *after,
                   int *n);
/* A new record linked between prev and next (either null: a ring of one
 * on that side), made the head when *head is null; null when it cannot be
 * allocated. */
AG_EXT_REC *ag_ext_rec_new(AG_EXT_REC **head, AG_EXT_REC *next, AG_EXT_REC *prev,
                           AG_SPLINE *bs, int before, int after, AG_CNODE *node, double t);
/* Unlinks and frees rec, moving or clearing *head when it was the head. */
void ag_ext_rec_free(AG_EXT_REC **head, AG_EXT_REC *rec);
/* Frees a whole ring and nulls *ring. */
void ag_ext_bs_free(AG_EXT_REC **ring);
/* Coordinate k of every control point of a Bezier span into out, and its
 * degree into *deg (-1 for a missing span). */
void ag_ext_bs_coord(AG_SPLINE *bez, int k, double *out, int *deg);
/* The parameters of the extrema of h inside a Bezier span (open interval,
 * room for 2m entries), ascending; their number.  The span is turned into
 * its power form. */
int ag_bez_extrema_dir(AG_SPLINE *bez, const double *D, double *t);
/* Inserts a knot at each extremum of h inside each span: the number of
 * knots actually added (0 for a spline already split there). */
int ag_bs_knots_at_extrema(AG_SPLINE *bs, const double *D);

/* ------------------------------------------------------------------------
 * Conic-shaped rational cubic segments between two chain points.  Every
 * pointer of the record borrows the caller's storage.
 * ------------------------------------------------------------------------ */
/* Segment states. */
enum {
  AG_CUBSEG_GENERAL = 0,
  AG_CUBSEG_STRAIGHT = 1,   /* straight or degenerate */
  AG_CUBSEG_CONIC = 2,      /* a conic whose end tangent lines meet */
  AG_CUBSEG_CONIC_SKEW = 3  /* a conic whose end tangent lines are skew */
};
/* The square of AG_XFIT_DIST_TOL for coincident points, and the smallest
 * |N.U| a conic frame's normal keeps before the chord takes its place. */
#define AG_CUBSEG_PT_TOL2 1e-12
#define AG_CONIC_FRAME_MIN_COS 0.25

struct AG_CUBSEG {
  int state;
  double *P0, *Pm, *P1;  /* points (3 doubles) */
  double *T0, *Tm, *T1;  /* unit tangents */
  double *t0, *tm, *t1;  /* curve parameters */
  double *uvA0, *uvB0;   /* (u,v) of P0 on surfaces A and B */
  double *uvAm, *uvBm;
  double *uvA1, *uvB1;
  double *dA0, *dB0;     /* (u,v) directions of the curve at P0 */
  double *dAm, *dBm;
  double *dA1, *dB1;
};

/* Store the middle pointers (and t0, t1) in the record. */
void ag_cubseg_init(double *Pm, double *Tm, double *uvAm, double *dAm, double *uvBm,
                    double *dBm, double *t0, double *tm, double *t1, AG_CUBSEG *rec);
void ag_cubseg_init7(double *Pm, double *Tm, double *uvAm, double *dAm, double *uvBm,
                     double *dBm, double *tm, AG_CUBSEG *rec);
/* Splits src's pointer set at its middle: first runs from src's start to
 * its middle, second from its middle to its end (middles left to set). */
void ag_cubseg_copy(const AG_CUBSEG *src, AG_CUBSEG *first, AG_CUBSEG *second);
/* Control-polygon length parameters: t0 = 0, t1 = |P0 Pm| + |Pm P1|,
 * tm = t1 / 2. */
void ag_cubseg_len(AG_CUBSEG *rec);

/* The point at s of the planar cubic Bezier P0, P0 + h D0, P1 - h D1, P1
 * with h = |P1 - P0| / 3; the straight blend when h is below
 * AG_XFIT_DIST_TOL. */
void ag_uv_cubic_pt(double s, const double *P0, const double *D0, const double *P1,
                    const double *D1, double *out);
/* The frame of a conic from P0 to P1 with apex points A, S and apex mode
 * (0 none, 1 the tangent lines meet at A, 2 skew with nearest points A and
 * S): M the chord's midpoint, N the unit normal of the plane through M in
 * which the conic's middle is sought.  0 when the chord is shorter than
 * machine epsilon, else 1. */
int ag_conic_frame(const double *P0, const double *A, const double *S, const double *P1,
                   int mode, double *M, double *N);
/* The inner control points and weights of the rational cubic that is the
 * conic of shoulder parameter a split at s: on entry Q1, Q2 hold the apex
 * points, on return the inner points. */
void ag_conic_cubic_tan(double a, double s, const double *P0, double *Q1, double *Q2,
                        const double *P1, double *w1, double *w2);
/* 1 when the segment is a point or straight within tol (P0, Pm, P1 on one
 * line along both end tangents, Pm strictly inside), else 0. */
int ag_cubseg_degen(const AG_CUBSEG *rec, double tol);
/* 1 when Pm lies within tol of both end tangent lines and both ends within
 * tol of the middle tangent line, else 0. */
int ag_cubseg_is_line(const AG_CUBSEG *rec, double tol);
/* Sets rec->state: straight when ag_cubseg_degen holds (its result is
 * returned), mode + 1 when an apex exists (mode >= 1) and a shoulder was
 * found (returned), else general (mode returned). */
int ag_cubseg_state(int mode, int found, AG_CUBSEG *rec, double tol);
/* The variant of the zero-set and parameter-curve fitters: a found conic
 * first, else straight by ag_cubseg_is_line, else general. */
void ag_cubseg_state_line(int mode, int found, AG_CUBSEG *rec, double tol);

/* ------------------------------------------------------------------------
 * Newton onto the intersection of two surfaces, and the cubic segments
 * fitted to it
 * ------------------------------------------------------------------------ */
#define AG_SSX_NEWTON_MAX_ITER 17
/* Moves the (u,v) of both work records onto the intersection curve within
 * the plane through Q with normal N; X the point reached.  The iteration
 * count (1 to 17) once both surface points lie within tol of X; 0 when it
 * does not converge, an evaluation fails or a normal vanishes; -1 parallel
 * tangent planes; -2 their common line parallel to the plane; -3 a
 * parameter step cannot be resolved. */
int ag_srfsrf_newton(AG_SRFD *A, AG_SRFD *B, const double *Q, const double *N, double *X,
                     double tol);

/* Error routine id of the middle check; its Newton tolerance (1/100 of the
 * kernel distance tolerance); the share of the fit tolerance within which
 * a half's middle keeps its parent's cubic; the fitters' third; the
 * deepest split. */
#define AG_ERR_CUBSEG_MID 5289
#define AG_CUBSEG_NEWTON_TOL 1e-8
#define AG_CUBSEG_KEEP 0.8
#define AG_CUBSEG_THIRD 0.3333333333
#define AG_CUBSEG_MAX_DEPTH 16

/* Finds the true intersection near the middle of rec on the plane (M, N):
 * for the trial splits 0.5, 0.45, 0.55, 0.4, 0.6, 0.25, 0.75, 0.125,
 * 0.875 the (u,v) on A and B are predicted by planar cubics and moved by
 * ag_srfsrf_newton; the first that converges sets Pm, Tm, uvAm, uvBm, dAm,
 * dBm and tm = t0 + s (t1 - t0).  1 found; 0 when no trial converges, or
 * after the error hook (5289, class 904, severity 2) for a missing normal
 * of A (1) or B (2) or parallel normals (3). */
int ag_cubseg_check_mid(const double *M, const double *N, AG_SRFD *A, AG_SRFD *B,
                        AG_CUBSEG *rec, int *status);
/* The first segment: a one-span rational cubic over [0, L] (L the
 * control-polygon length of P0, Pm, P1) shaped after the conic through the
 * ends and the found middle; null when the frame or the middle cannot be
 * had. */
AG_SPLINE *ag_cubseg_fit(AG_SRFD *A, AG_SRFD *B, AG_CUBSEG *rec, double tol, int *status);
/* The same segment appended after the end of bs (a rational cubic), its
 * parameters moved on from bs's end knot: 1 appended; 0 nothing changed
 * (another spline, no middle, no memory). */
int ag_cubseg_fit_pts(AG_SPLINE *bs, AG_SRFD *A, AG_SRFD *B, AG_CUBSEG *rec, double tol,
                      int *status);
/* The halving test of the span at bs's cursor with parent state ps: 1 the
 * span stands (or was made straight); 0 it was replaced by the two halves'
 * cubics, which still need checking; -1 a half's middle was not found, or
 * no memory. */
int ag_cubseg_half(AG_SPLINE *bs, int ps, AG_CUBSEG *first, AG_CUBSEG *second, AG_SRFD *A,
                   AG_SRFD *B, double tol, int *status);
/* Halves the span at bs's cursor recursively until every piece passes
 * (call with depth 0): 1 done; 0 on failure or past 16 levels. */
int ag_cubseg_split(int depth, AG_SPLINE *bs, AG_SRFD *A, AG_SRFD *B, double tol,
                    AG_CUBSEG *rec, int *status);

/* ------------------------------------------------------------------------
 * Segment middles of the callback-curve fitters
 * ------------------------------------------------------------------------ */
/* The callback of a fitted curve: the point at t (the fitter's dimension)
 * and, when T is not null, the tangent (unit when it can be). */
typedef int (*AG_PCRV_EVAL_FN)(double t, void *data, double *P, double *T);

/* One span being fitted, parameterised by chord length: state (as
 * AG_CUBSEG's), its three points and unit tangents, its span parameters,
 * and the conic shape that places its inner control points. */
struct AG_PCRV_SEG {
  int state;
  double P0[3], Pm[3], P1[3];
  double T0[3], Tm[3], T1[3];
  double s0, sm, s1;
  int mode;          /* apex mode of the conic */
  double A[3], S[3]; /* apex points */
  double a, s;       /* shoulder and split parameters */
};

/* The reversed-direction flag of the fitters: while it is set every
 * tangent taken from a callback is negated.  Not re-entrant. */
void ag_pcrv_fit_rev_set(int flag);
int ag_pcrv_fit_rev(void);
/* The two halves of seg: first from (P0, T0, s0) to (Pm, Tm, sm), second
 * from there to (P1, T1, s1); each half's sm is the middle of its span
 * parameters, its state 0. */
void ag_pcrv_fit_halves(const AG_PCRV_SEG *seg, AG_PCRV_SEG *first, AG_PCRV_SEG *second);
/* Where the callback curve crosses the plane through Q with normal N over
 * dim coordinates between t0 and t1: an end whose distance is below
 * machine epsilon, else Brent's root of a sign change.  1 with *t, P and T
 * (T may be null; negated while reversed) set; 0 when the ends lie on one
 * side or an input is missing. */
int ag_pcrv_fit_plane_root(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                           const double *Q, const double *N, int dim, double *t, double *P,
                           double *T);
/* The middle of a 3D span on the plane (Q, N) into seg->Pm, seg->Tm
 * (unit) and *tm: 1 when the crossing lies at least machine epsilon
 * inside (t0, t1) and its tangent can be normalised, else 0. */
int ag_pcrv_fit_mid(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, const double *Q,
                    const double *N, double *tm, AG_PCRV_SEG *seg);
/* ag_pcrv_fit_mid of the segment's own span: its ends seg->P0 at t0 and
 * seg->P1 at t1 stand for the callback's points there (not evaluated
 * again), and the crossing is taken within about xtol of the plane (0:
 * to rounding). */
int ag_pcrv_fit_mid_seg(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, const double *Q,
                        const double *N, double xtol, double *tm, AG_PCRV_SEG *seg);

/* The conic span P0, Q, P2 with weights 1, w, 1 (rational degree 2, form
 * 0, cursor at node0) over [t0 or 0, t1 or t0 + its shoulder length]; a
 * negative type classifies by w (hyperbola above 1 + 10 eps, ellipse below
 * 1 - 10 eps, parabola between; w is kept); null for missing points, dim
 * below 1 or a failed allocation. */
AG_SPLINE *ag_bld_conic_bs(const double *P0, const double *Q, const double *P2, double w,
                           const double *t0, const double *t1, int dim, int type);

/* ------------------------------------------------------------------------
 * The curves of one branch of an analytic face/face intersection, given
 * by three callbacks of the branch parameter (AG_PCRV_EVAL_FN, a nonzero
 * answer being a failure): the point and tangent in space, and the (u,v)
 * point and direction on face A and on face B.
 * ------------------------------------------------------------------------ */
struct AG_FACE;
struct AG_CUBSEG;
struct AG_PCRV_SEG;

/* Error routine id of the parameter-curve segment check. */
#define AG_ERR_FIT_CNC_SEG 6754

/* What the refinement checks against: the fit tolerance three times (the
 * first for the 3D curve), the largest squared errors found (3D, face A,
 * face B; 0 at start), the plane Newton's tolerance, the fit tolerance
 * squared, and the faces. */
struct AG_FIT_CNC_CHECK {
  double tol[3];
  double err2[3];
  double ntol;
  double tol2;
  AG_FACE *faceA;
  AG_FACE *faceB;
};

/* The refinement switch, on at load. */
void ag_fit_cnc_refine_set(int on);
int ag_fit_cnc_refine(void);

/* The branch between t0 and t1 (t1 < t0 runs it backwards: every tangent
 * and (u,v) direction is negated): *crv a chain of conic-shaped rational
 * cubics over chord length, *pcrvA and *pcrvB the parameter curves (a
 * degree-1 line where the branch is straight in (u,v), else rational
 * quadratic conic pieces) over the branch parameter, negated when
 * backwards, each refined until its image meets the branch within tol at
 * the middle of every half.  0; 1 with *status set on failure, the curves
 * made so far left to the caller. */
int ag_fit_cnc_branch(double t0, double t1, AG_PCRV_EVAL_FN f3, void *d3, AG_PCRV_EVAL_FN fa,
                      void *da, AG_PCRV_EVAL_FN fb, void *db, AG_SPLINE **crv,
                      AG_SPLINE **pcrvA, AG_SPLINE **pcrvB, AG_FACE *faceA, AG_FACE *faceB,
                      double tol, int *status);
/* The parameter curve of face k (0 A, 1 B) of rec over [*rec->t0,
 * *rec->t1]: the line of ag_fit_cnc_is_line (*line 1) or the conic through
 * the start, middle and end (u,v) with the end directions.  Null with
 * *status set when a direction or the conic fails. */
AG_SPLINE *ag_fit_cnc_pcrv(int k, int *line, AG_CUBSEG *rec, int *status);
/* A degree-1 spline over [t0, t1] from uv0 to uv1 when both directions
 * agree within tol and lie along the chord, else null; *status set when a
 * direction cannot be normalised. */
AG_SPLINE *ag_fit_cnc_is_line(const double *uv0, const double *d0, const double *uv1,
                              const double *d1, double t0, double t1, double tol, int dim,
                              int *status);
/* Fills the check record. */
void ag_fit_cnc_check_rec(AG_FACE *faceA, AG_FACE *faceB, double ntol, double tol,
                          AG_FIT_CNC_CHECK *check);
/* The recursive refinement over [ta, tb] with middle tm: crvs the 3D curve
 * and the two parameter curves (cursors at the span to refine), pass their
 * flags (1 passed or straight), seg3 the 3D span as its fitter knows it,
 * rec the branch's pointer set over [ta, tb].  1 done; 0 with *status set
 * on failure.  Refinement stops quietly below 16 levels. */
int ag_fit_cnc_rec(double ta, double tb, double tm, AG_PCRV_EVAL_FN f3, void *d3,
                   AG_PCRV_EVAL_FN fa, void *da, AG_PCRV_EVAL_FN fb, void *db,
                   AG_SPLINE *crvs[3], int pass[3], AG_PCRV_SEG *seg3,
                   AG_FIT_CNC_CHECK *check, AG_CUBSEG *rec, int *status);
/* The check of the conic piece of face k at the parameter curve's cursor:
 * with check_flag, where the curve's image crosses the plane through each
 * half's middle 3D point along its tangent (plane Newton to check->ntol
 * from the half's middle) must lie within tol of that point; then 1, the
 * largest squared errors raised.  Otherwise the piece is split at the
 * middle into the two halves' conics (two new nodes on one new knot) and
 * the answer is 0.  A failed crossing reports AG_ERR_FIT_CNC_SEG (error 1,
 * category 909, severity 2) and answers 0.  backwards: the curve runs
 * over the negated branch parameter. */
int ag_fit_cnc_pcrv_seg(int k, int check_flag, AG_SPLINE *pcrv, AG_CUBSEG *first,
                        AG_CUBSEG *second, AG_FACE *face, AG_FIT_CNC_CHECK *check,
                        int backwards, int *status);

/* ------------------------------------------------------------------------
 * Curves from callbacks: conic chains and cubic fits
 * ------------------------------------------------------------------------ */
/* The callback of a conic chain: the point P at t and a vector T along
 * the first derivative (dimension 2 or 3); *err nonzero when t cannot be
 * evaluated. */
typedef void (*AG_CONIC_EVAL_FN)(double t, void *data, double *P, double *T, int *err);
/* Tangent lines are taken to meet when their normal-equation determinant
 * exceeds this (the square root of machine epsilon); a conic span of the
 * chain needs a weight above AG_CONIC_W_SPLIT. */
#define AG_CONIC_DET_MIN 1.4901161193847656e-08
#define AG_CONIC_W_SPLIT 0.3
/* Halvings of one interval before the chain gives up (status 4). */
#define AG_CONIC_MAX_HALVINGS 50
/* The chain of conic spans through the callback's curve on [t0, t1]: each
 * span the conic through its end points, tangent to the callback there and
 * through the middle point, halved until the middle lies inside the
 * tangent triangle with weight above AG_CONIC_W_SPLIT (or the piece is
 * straight); the knots are the callback's parameters.  A conic arc is
 * reproduced exactly.
 * @return the chain, *status 0;
 * @return null with *status 1 when an evaluation failed or the arguments
 *         are bad (t0 >= t1, dim not 2 or 3), 2 when the three points of
 *         the interval coincide, 3 when a span cannot be allocated, 4
 *         when an interval still does not fit after AG_CONIC_MAX_HALVINGS
 *         halvings (a curve with a jump); nothing built is left behind. */
AG_SPLINE *ag_crv_conic(double t0, double t1, AG_CONIC_EVAL_FN eval, void *data, int dim,
                        int *status);

/* The cubic spline (3D, chord-length parameters from 0) through the
 * callback's curve from t0 to t1 (t0 > t1 fits backwards, tangents
 * negated), within tol at every span's quarter points: the first span
 * shaped after the conic through the ends and the middle, then halved
 * until each span passes (at most AG_CUBSEG_MAX_DEPTH levels); a curve
 * whose ends meet is fitted in two halves and given form 1.
 * @return the spline with *err 0, or with a warning: 1 / 2 the start /
 *         end tangent could not be normalised, 7 a zero middle tangent,
 *         6 the refinement stopped short (the spline may be off by more
 *         than tol: callers that need tol drop it);
 * @return null: *err 5 no first span (or no callback), 3 / 4 a half of a
 *         closed curve failed, 0 the three points of a closed curve
 *         coincide. */
AG_SPLINE *ag_pcrv_fit_fn(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                          int *err);
/* Refines the span at bs's cursor (callback interval [t0, t1] with middle
 * tm, seg its record) in place until its quarter points lie within tol:
 * 1; 0 with *err 1 when a half's middle is not found, 2 / 3 when the
 * first / second half failed, 4 when a split had no memory or past
 * AG_CUBSEG_MAX_DEPTH levels. */
int ag_pcrv_fit_refine(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, double tol,
                       double tm, AG_PCRV_SEG *seg, AG_SPLINE *bs, int *err);

/* The conic fitter: rational quadratic spans through the callback's
 * curve from t0 to t1 (backwards when t0 > t1), in 3D in the plane of
 * normal, else in 2D, with chord-length span parameters from 0; each span
 * halved until its quarter points pass (at most AG_CUBSEG_MAX_DEPTH
 * levels); ends that meet give two halves of form 1.  A circular arc of
 * up to a quarter turn is one exact span.
 * @return the spline with *err 0, or with a warning: 4 a span could not
 *         be refined (it may lie off by more than tol);
 * @return null: *err 1 an end tangent is zero, 3 no first span, 2 a half
 *         of a closed curve failed; 0 the three points of a closed curve
 *         coincide. */
AG_SPLINE *ag_cnc_fit_fn(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                         const double *normal, double tol, int *err);
/* The record's state from the in-plane unit perpendicular Np of its
 * chord: 1 straight (tangent lines and middle within tol of the chord), 2
 * a convex arc (both tangent lines and the middle on one side, the middle
 * inside), else 0.  Returns the state. */
int ag_cnc_fit_classify(AG_PCRV_SEG *seg, const double *Np, double tol, int dim);
/* The middle of the record's span: where the curve crosses the plane
 * through the chord's midpoint normal to the chord, into seg->Pm, Tm and
 * *tm; seg->sm the middle of s0 and s1; the state classified.  1; 0 with
 * *err 1 for a chord below 1e-6, 2 when no crossing is found. */
int ag_cnc_fit_mid(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, const double *normal,
                   double tol, double *tm, AG_PCRV_SEG *seg, int *err);
/* The first span (P0, T0, P1, T1 of seg filled): the middle, chord
 * parameters, and the conic through the middle (state 2) or the span with
 * the middle as its control point.  Null with *err 1 no middle, 2 the
 * conic fit failed. */
AG_SPLINE *ag_cnc_fit_seg(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                          const double *normal, double tol, double *tm, AG_PCRV_SEG *seg,
                          int *err);
/* The two-half test of span[0] (the span of seg over [t0, t1], middle
 * tm): the halves' middles (into first, second and tq).  1 accepted
 * (straight spans become two quadratic spans in span[0]); 0 split into
 * the conic halves span[0] and span[1], or with *err 1 when a half has no
 * middle (span[0] kept).  *err 2 a plane intersection failed (counted as
 * passing), 3 a half's conic fit failed (its middle point used). */
int ag_cnc_fit_halves(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                      const double *normal, double tol, double tm, AG_PCRV_SEG *seg,
                      AG_PCRV_SEG *first, AG_PCRV_SEG *second, double *tq, AG_SPLINE **span,
                      int *err);
/* Refines *bs (the one span of seg) into passing spans, *bs replaced by
 * the result: 1; 0 with *err 1 a two-half test failed (that span kept), 2
 * a deeper level failed or past AG_CUBSEG_MAX_DEPTH levels, 4 no spline or
 * a join failed. */
int ag_cnc_fit_refine(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                      const double *normal, double tol, double tm, AG_PCRV_SEG *seg,
                      AG_SPLINE **bs, int *err);

/* The 3-D curve of the parameter-space spline bs on srf, offset by d along
 * the unit normal (d 0: on srf itself), within tol, one fit per span
 * after cuts at bs's extremes in u and v (knots inserted into bs); a
 * degree-1 span on a plane is an exact line.  Without srf the spline is
 * refitted by conic spans (3D splines in the plane z = 0's normal).
 * @return the curve, *err 0, or with *err 1 the extremes could not be
 *         found, 2 a span's fit reported an error;
 * @return null for a missing spline, a negative form or no piece. */
AG_CURVE *ag_pcrv_fit(AG_SPLINE *bs, AG_SURFACE *srf, double tol, double d, int *err);
/* The callbacks of ag_pcrv_fit (data an AG_PCRV_FIT_CB): the point on the
 * surface, and on its offset; tangents unit unless at most 1e-6 long.  0;
 * 1 when an evaluation fails. */
struct AG_PCRV_FIT_CB {
  AG_SPLINE *span;
  AG_SURFACE *srf;
  double d;
};
int ag_pcrv_srf_eval_cb(double t, void *data, double *P, double *T);
int ag_pcrv_off_eval_cb(double t, void *data, double *P, double *T);

/* Moves (u,v) ends that lie exactly on a domain end of srf to the other
 * end where the piece leaves the domain there at its start (uv0 with
 * direction d0) or arrives from outside at its end (uv1, d1): on a closed
 * surface such a piece belongs to the far side of the seam. */
void ag_uv_snap_domain(AG_SURFACE *srf, double *uv0, const double *d0, double *uv1,
                       const double *d1);

#endif
