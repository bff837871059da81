/* af.h: the public face of the in-house NURBS library: its status codes and
 * constants, its records and the prototypes of the routines that other
 * layers call, in sections that follow the library's source files.  The
 * library holds no state beyond its error counters; every record belongs
 * to its caller.  It calls nothing of the application except through the
 * hooks declared here.
 *
 * Results: the AF_ status codes below, or the small plain codes a routine
 * lists (-1, -2, ... for distinct failures, 1 and 2 for partial outcomes);
 * a negative result is a failure unless the routine says otherwise.
 * AF_ILLEGAL_INPUT is a failed argument check, reported through AF_Error as
 * "ILLEGAL INPUT: (<condition>) failed", unless the routine says otherwise;
 * the checks come before any work (a routine may clear its outputs first,
 * as it says).  AF_OUT_OF_MEMORY leaves the caller's records as they were
 * unless the routine says otherwise. */
#ifndef AF_AF_H
#define AF_AF_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* ------------------------------------------------------------------------
 * Status codes and constants
 * ------------------------------------------------------------------------ */
#define AF_SUCCESS 0
#define AF_FAILURE (-32100)
#define AF_ILLEGAL_INPUT (-32101)
#define AF_CANCEL (-32102)
#define AF_OUT_OF_MEMORY (-32103)
#define AF_ILLEGAL_KNOTS (-32110)
#define AF_ILLEGAL_CVS (-32111)
#define AF_ILLEGAL_NURB (-32112)
#define AF_UNABLE_TO_WRITE (-32130)
#define AF_UNABLE_TO_READ (-32131)
#define AF_UNABLE_TO_SEEK (-32132)
#define AF_END_OF_FILE (-32133)
#define AF_CRC_FAILED (-32134)
#define AF_UNEXPECTED_VALUE (-32135)
#define AF_NOT_ASCII_FILE (-32136)
#define AF_NOT_SUPPORTED (-32137)

/* Relative tolerances used throughout the library. AF_SQRT_EPSILON is the
 * decimal constant as written, not a computed square root. */
#define AF_EPSILON 2.220446049250313e-16
#define AF_SQRT_EPSILON 1.490116119385e-08

/* A knot span shorter than this share of its knot vector's domain is
 * degenerate: derivatives inside it are rounding noise.  4096 rounding
 * units, above the 1e-16 to 4e-13 by which files written elsewhere miss
 * their own knots, far below any span a designer means. */
#define AF_SPAN_TOLERANCE (4096.0 * AF_EPSILON)

/* pi, twice and half of it: the doubles nearest to them. */
#define AF_PI 3.141592653589793
#define AF_TWO_PI 6.283185307179586
#define AF_HALF_PI 1.5707963267948966

/* The squared tolerance that stands for "no limit" in the mesher's and the
 * polylines' settings. */
#define AF_UNSET_TOLERANCE2 1e300

/* Angle unit codes carried by callers' parameter records (any other value
 * means radians). */
#define AF_ANGLE_DEGREES 1
#define AF_ANGLE_GRADS 2

/* ------------------------------------------------------------------------
 * Records shared by every topic
 * ------------------------------------------------------------------------ */

/* NURBS curve.  cv: cv_count vertices of dim+is_rat doubles (homogeneous,
 * weight last); knot: order+cv_count-2 values; domain
 * [knot[order-2], knot[cv_count-1]]. */
typedef struct AF_NURB {
  int dim;
  int is_rat;
  int order;
  int cv_count;
  double *cv;
  double *knot;
} AF_NURB;

/* Tensor-product NURBS surface; index 0 is u, 1 is v.  Control point (i,j)
 * starts at element (i*cv_count[1]+j)*(dim+is_rat). */
typedef struct AF_NURB_SRF {
  int dim;
  int is_rat;
  int order[2];
  int cv_count[2];
  double *knot[2];
  double *cv;
  int reserved; /* copied with the record, cleared by the constructors */
} AF_NURB_SRF;

/* Bezier piece on [0,1]: order vertices of dim+is_rat doubles. */
typedef struct AF_BEZIER {
  int dim;
  int is_rat;
  int order;
  double *cv;
} AF_BEZIER;

/* 4 x 4 transform acting on column vectors: a point (x, y, z) is taken as
 * (x, y, z, 1) and multiplied from the left, the translation sits in column
 * 3 and the product A B applies B first.  Rows are stored one after another:
 * xform[row][column]. */
typedef double AF_XFORM[4][4];

/* ========================================================================
 * AFERR.cpp: the two reporters and their counters, the cancel poll, the
 * math-error hook and its wrappers, and the library's two hooks
 * ======================================================================== */

/* The math library's exception record as the math-error hook receives it. */
typedef struct AF_MATH_EXCEPTION {
  int type;         /* 1 domain .. 6 partial loss of significance */
  const char *name; /* failing function's name */
  double arg1;
  double arg2;
  double retval; /* the result the failing function will return */
} AF_MATH_EXCEPTION;

#define AF_MATH_DOMAIN 1
#define AF_MATH_SING 2
#define AF_MATH_OVERFLOW 3
#define AF_MATH_UNDERFLOW 4
#define AF_MATH_TLOSS 5
#define AF_MATH_PLOSS 6

/* The error reporter: adds 1 to the error count and hands the unformatted
 * report to the message observer, if one is installed.  No result. */
void AF_Error(const char *file, int line, const char *message, ...);
/* The warning reporter, for oddities a routine recovers from: adds 1 to
 * the warning count and tells the observer.  No result. */
void AF_Warning(const char *file, int line, const char *message, ...);
/* The cancel poll of long routines: 0 to go on, nonzero to stop.  Always 0
 * in this system. */
int AF_CheckCancel(void);
/* Adds 1 to the math error count (the type text and the function name are
 * not kept).  No result. */
void AF_CountMathError(const char *type_text, const char *function_name);
/* The process-wide counters, from 0, never reset.  The math errors counted
 * by the hook and the wrappers: */
uint32_t AF_GetMathErrorCount(void);
/* The floating-point signals: always 0, nothing raises it. */
uint32_t AF_GetFloatSignalCount(void);
/* The AF_Error reports. */
uint32_t AF_GetErrorCount(void);
/* The AF_Warning reports. */
uint32_t AF_GetWarningCount(void);
/* The math-error hook: sets exception_record->retval and errno by the error
 * type, repairs sqrt of a negative, pow(0, 0), atan2 of signed zeros and
 * log of zero, and counts every type but underflow.  Always returns 1
 * ("handled"). */
int AF_MathErrorHandler(AF_MATH_EXCEPTION *exception_record);

/* The math functions with the hook's repairs, since glibc has no
 * matherr-style hook: each failing case goes through AF_MathErrorHandler
 * and returns its result, any other the plain function's.  sqrt: a
 * negative x gives sqrt(-x). */
double AF_Sqrt(double x);
/* pow: 0 to the power 0 gives 1; a negative x to a fractional power NaN. */
double AF_Pow(double x, double y);
/* atan2 of signed zeros: +0 or pi with the sign of y. */
double AF_Atan2(double y, double x);
/* log: zero gives minus infinity, a negative x NaN. */
double AF_Log(double x);
/* log10: the same. */
double AF_Log10(double x);

/* Message observer: receives every AF_Error (is_warning 0) and AF_Warning
 * (is_warning 1) report with its unformatted arguments.  Null by default;
 * tests install one to see the exact texts. */
typedef void (*AF_MESSAGE_OBSERVER)(int is_warning, const char *file, int line,
                                    const char *message, va_list args);
/* Installs the observer (null: none).  Returns the one it replaces. */
AF_MESSAGE_OBSERVER AF_SetMessageObserver(AF_MESSAGE_OBSERVER observer);

/* Console print hook: the few routines that print (the banded solver's
 * self-check) go through it.  The default prints nothing; the application
 * installs its console print. */
typedef int (*AF_PRINT_HOOK)(const char *format, va_list args);
/* Installs the print hook (null: none).  Returns the one it replaces. */
AF_PRINT_HOOK AF_SetPrintHook(AF_PRINT_HOOK hook);
/* Prints through the hook.  Returns the hook's result, or 0 without one. */
int AF_Print(const char *format, ...);

/* ========================================================================
 * NURB.cpp: the curve record and copies of curves, Bezier pieces and
 * surfaces; arrays of records in one heap block
 * ======================================================================== */

/* Fills the six fields of *pNurb (the arrays are taken, not copied).  No
 * checks, no result. */
void AF_InitNurb(int dim, int is_rat, int order, int cv_count, double *cv,
                 double *knot, AF_NURB *pNurb);
/* Copies the counts and then the vertices and knots into the destination's
 * own arrays (a null one is allocated, a held one reused: it must be large
 * enough).  Returns 0, or AF_OUT_OF_MEMORY (no report) when an array could
 * not be allocated; the destination then has the source's counts and a
 * null array. */
int AF_CopyNurb(const AF_NURB *source, AF_NURB *destination);
/* One heap block of count pointers (padded to 16 bytes) followed by the
 * count records they point to, zeroed when zero_flag; *papStructure is
 * nulled first.  Returns 0, AF_ILLEGAL_INPUT (null address, count < 1,
 * struct_size < 1) or AF_OUT_OF_MEMORY (reported). */
int AF_AllocateStructArray(int count, size_t struct_size, int zero_flag,
                           void ***papStructure);
/* AF_AllocateStructArray for AF_NURB records, with its results. */
int AF_AllocateNurbArray(int count, int zero_flag, AF_NURB ***papNurb);
/* Frees the knot and cv arrays of each of the count records, last first,
 * then the block, and nulls *papNurb; a null address or block is ignored. */
void AF_FreeNurbArray(int count, AF_NURB ***papNurb);
/* Copies dim, is_rat and order, then the vertices into the destination's
 * array (allocated when null, else reused: it must be large enough).
 * Returns 0, or AF_OUT_OF_MEMORY (no report). */
int AF_CopyBezier(const AF_BEZIER *source, AF_BEZIER *destination);
/* Copies every field but the array pointers, which the destination keeps,
 * then the net and both knot vectors (null destination arrays allocated,
 * others reused).  Returns 0, or AF_OUT_OF_MEMORY (no report). */
int AF_CopyNurbSrf(const AF_NURB_SRF *source, AF_NURB_SRF *destination);

/* ========================================================================
 * KNOT.cpp: knot-vector conventions: interval and span search, domains,
 * multiplicities, knot tolerance, periodic and closed tests.  Knot vectors
 * hold order+cv_count-2 values (no end knots).
 * ======================================================================== */

/* Stores knot[order-2] in *t0 and knot[cv_count-1] in *t1 (either may be
 * null).  No checks; returns 0. */
int AF_GetKnotDomain(int order, int cv_count, const double *knot, double *t0,
                     double *t1);
/* The curve's domain as AF_GetKnotDomain.  Returns 0 or AF_ILLEGAL_INPUT
 * for a null record. */
int AF_GetNurbDomain(const AF_NURB *pNurb, double *t0, double *t1);
/* Maps the knots linearly so that the domain becomes [t0, t1] (t0 > t1
 * reverses the parameter); each end is mapped exactly.  Returns 0, or
 * AF_ILLEGAL_INPUT for t0 == t1, bad counts, no knots or an empty domain. */
int AF_SetKnotDomain(double t0, double t1, int order, int cv_count,
                     double *knot);
/* The curve's knots mapped onto [t0, t1]; the vertices are not touched.
 * Returns 0, or AF_ILLEGAL_INPUT for t0 >= t1, a null record or an empty
 * domain. */
int AF_SetNurbDomain(double t0, double t1, AF_NURB *pNurb);

/* Interval search in a non-decreasing array: the index i of the last of a
 * run of equal values with a[i] <= t < a[i+1]; -1 below the array,
 * count-1 at its last value, count beyond it. */
int AF_FindArrayInterval(const double *a, int count, double t);
/* Writes into *span_index the span containing t: side >= 0 takes the span
 * that starts at a knot equal to t, side < 0 the one that ends there; the
 * hint (an earlier span index) only shortens the search.  No checks; always
 * returns 0. */
int AF_GetKnotSpan(int order, int cv_count, const double *knot, double t,
                   int side, int hint, int *span_index);
/* The number of values equal to knot[index] in the run holding it; 0 when
 * index lies outside 0 .. count-1. */
int AF_GetKnotMultiplicity(int count, const double *knot, int index);
/* The number of places where a rises above the largest value met so far
 * (distinct values minus one for a sorted array); 0 when count < 2. */
int AF_CountIncreases(const double *a, int count);
/* The number of non-empty spans of the domain, or AF_ILLEGAL_INPUT for bad
 * counts or no knots. */
int AF_GetKnotSpanCount(int order, int cv_count, const double *knot);
/* Tolerance for comparing knots of one vector: the largest relative
 * rounding step over the distinct neighbour pairs.  Returns 0; -1 for a
 * decreasing vector; -2 when all knots are equal; AF_ILLEGAL_INPUT. */
int AF_GetKnotTolerance(int order, int cv_count, const double *aKnot,
                        double *pTolerance);

/* 1 when the knot spacing is periodic, 0 when not, or AF_ILLEGAL_INPUT. */
int AF_IsPeriodicKnotVector(int order, int cv_count, const double *aKnot);
/* 1 when the last order-1 vertices (of cv_dim doubles) repeat the first
 * order-1, 0 when not, or AF_ILLEGAL_INPUT. */
int AF_IsPeriodicCvList(int cv_dim, int order, int cv_count, const double *cv);
/* 1 closed and clamped (end vertices nearly equal), 2 periodic, 0 open, or
 * AF_ILLEGAL_INPUT for a record that breaks the validity rule. */
int AF_IsNurbClosed(const AF_NURB *pNurb);
/* Rewrites the knots outside the domain so that the vector is periodic.
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_MakePeriodicKnots(int order, int cv_count, double *aKnot);
/* Copies the first order-1 vertices over the last order-1.  Returns 0, or
 * AF_ILLEGAL_INPUT (also for order < 3 or cv_count < 2 (order - 1)). */
int AF_MakePeriodicCvs(int cv_dim, int order, int cv_count, double *cv);

/* ========================================================================
 * BINOM.cpp: binomial coefficients and the transpose of a matrix
 * ======================================================================== */

/* The binomial coefficient (i+j choose i) as a double; 0.0 when i or j is
 * negative. */
double AF_Binomial(int i, int j);
/* Transposes a row-major row_count x column_count matrix of element_size
 * byte elements; source and destination may coincide.  Returns 0,
 * AF_ILLEGAL_INPUT, or AF_OUT_OF_MEMORY (matrix unchanged). */
int AF_TransposeMatrix(int row_count, int column_count, size_t element_size,
                       const void *pSource, void *pDestination);

/* ========================================================================
 * MATH.cpp: points and vectors of any dimension, row-pointer matrices,
 * coincidence tests, curvature, Bezier end formulas, boxes, polygons and
 * angle units
 * ======================================================================== */

/* A row_count x column_count matrix in one block: row pointers, then the
 * values; free it with AF_FreeMatrix.  Null (reported) for a count below 1
 * or out of memory. */
double **AF_AllocateMatrix(int row_count, int column_count);
/* Frees a matrix of AF_AllocateMatrix and nulls *matrix_addr; a null
 * address or matrix is reported and ignored. */
void AF_FreeMatrix(double ***matrix_addr);
/* |Q - P|^2. */
double AF_DistanceSquared(int dim, const double *P, const double *Q);
/* |V|^2. */
double AF_VectorLengthSquared(int dim, const double *V);
/* |V|, scaled against overflow for dims 2 and 3. */
double AF_VectorLength(int dim, const double *V);
/* |Q - P|, scaled as AF_VectorLength. */
double AF_Distance(int dim, const double *P, const double *Q);
/* |Centre - (P0 + P1) / 2|, scaled as AF_VectorLength. */
double AF_CentreToChordMidpoint(int dim, const double *Centre,
                                const double *P0, const double *P1);
/* U = V / |V| (U may be V).  Returns 0, or -1 with a warning for a zero
 * vector (U untouched). */
int AF_UnitVector(int dim, const double *V, double *U);
/* A . B. */
double AF_DotProduct(int dim, const double *A, const double *B);
/* V . (P - Q). */
double AF_DotDifference(int dim, const double *V, const double *P,
                        const double *Q);
/* Out = A x B (3D), formed from the unit vectors and rescaled; sine (may be
 * null) gets |A x B| / (|A| |B|).  Returns 0, or 1 (A zero), 2 (B zero), 3
 * (both zero) with a zero result. */
int AF_CrossProduct(const double *A, const double *B, double *Out,
                    double *sine);
/* Out = the component-wise minimum of A and B. */
void AF_MinCoords(int dim, const double *A, const double *B, double *Out);
/* Out = the component-wise maximum of A and B. */
void AF_MaxCoords(int dim, const double *A, const double *B, double *Out);
/* 1 when |P - Q|^2 <= tolerance_squared, else 0 (also for a negative
 * tolerance). */
int AF_PointsCoincide(int dim, const double *P, const double *Q,
                      double tolerance_squared);
/* 1 when P and Q agree within AF_SQRT_EPSILON relative to their largest
 * coordinate (at least 1), else 0. */
int AF_PointsNearlyEqual(int dim, const double *P, const double *Q);
/* Reverses the order of count points in place.  Returns 0, or -1 for dim
 * or count below 1 or a null array. */
int AF_ReversePoints(int dim, int count, double *P);
/* Length of the polygon through count points stride doubles apart
 * (rational points divided by their weights).  Returns 0; -1 on a zero
 * weight (reported); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY for scratch beyond
 * the stack. */
int AF_LengthPolygon(int dim, int is_rat, int count, const double *P,
                     int stride, double *length);
/* Signed area of the closed 2D polygon (x, y of each point, stride 0 means
 * dim + is_rat), positive counter-clockwise; 0 for count < 2.  Returns 0,
 * or -1 on a zero weight. */
int AF_GetPolygonArea2d(int count, int dim, int is_rat, int stride,
                        const double *P, double *area);
/* Greville abscissae g[0 .. cv1-cv0] of cvs cv0..cv1, snapped to the
 * middle knot where the mean is within rounding of it.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_GetGrevilleAbscissae(int order, int cv_count, const double *knot,
                            int cv0, int cv1, double *g);
/* min and max of V . (corner - P) over the eight corners of the 3D box
 * [A, B]. */
void AF_GetBoxRangeAlongVector(const double *P, const double *V,
                               const double *A, const double *B, double *min,
                               double *max);
/* Distances from P to the nearest and farthest points of a box.  Returns 0
 * inside, 1 on the box's boundary in every coordinate (a corner), 2
 * outside; AF_OUT_OF_MEMORY when the scratch for a dim above 16 cannot be
 * had. */
int AF_PointToBoxDistances(int dim, const double *P, const double *BoxMin,
                           const double *BoxMax, double *nearest,
                           double *farthest);
/* Whether the first fundamental form E, F, G is singular: 1 when E G - F^2
 * is negligible or E and G are far apart in size, else 0; determinant (may
 * be null) gets E G - F^2. */
int AF_IsGramSingular(double E, double F, double G, double *determinant);
/* Normal where the first partials are zero or parallel, from the
 * derivative of Su x Sv along the quadrant's direction.  Returns 0 (regular
 * normal), 1 (normal from second derivatives) or -1 (no normal). */
int AF_EvSingularNormal(int quadrant, const double *Su, const double *Sv,
                        const double *Suu, const double *Suv,
                        const double *Svv, double *N);
/* Unit tangent T and curvature vector K from the first two derivatives.
 * Returns 0; -2 when D1 is zero and D2 not (T along D2, K zero); -1 when
 * both are zero. */
int AF_EvCurvature(int dim, const double *D1, const double *D2, double *T,
                   double *K);
/* D2 = (D1 . D1) K, the second derivative with curvature K.  Returns 0. */
int AF_CurvatureToSecondDer(int dim, const double *D1, const double *K,
                            double *D2);
/* The second Bezier cv from the end derivative: P1 = P0 + D1 / (order -
 * 1).  Returns 0. */
int AF_BezierCv1FromDer(int dim, int order, const double *P0,
                        const double *D1, double *P1);
/* The third from the second derivative: P2 = 2 P1 - P0 + D2 / ((order -
 * 2)(order - 1)).  Returns 0. */
int AF_BezierCv2FromDer(int dim, int order, const double *P0,
                        const double *P1, const double *D2, double *P2);
/* P2 such that the Bezier's curvature vector at P0 is K.  Returns 0, or
 * AF_OUT_OF_MEMORY (reported) when the scratch for a dim above 16 cannot
 * be had. */
int AF_SetBezierEndCurvature(int dim, int order, const double *P0,
                             const double *P1, const double *K, double *P2);
/* M = the n x n identity (row-major); nothing for n < 1 or a null M. */
void AF_IdentityMatrix(int n, double *M);
/* Weights of the power coefficients in the Bezier cvs for degrees 1 to 3.
 * Returns 0, or AF_ILLEGAL_INPUT (M cleared) for another degree. */
int AF_PowerToBezierMatrix(int degree, double M[4][4]);
/* Foot of the perpendicular from P (null: the origin) on the plane
 * a x + b y + c z + d = 0.  Returns 0, or AF_ILLEGAL_INPUT (no report) for
 * a zero normal. */
int AF_ProjectPointToPlane(const double plane[4], const double *P,
                           double *Out);
/* angle x pi/180. */
double AF_DegreesToRadians(double angle);
/* angle x pi/200. */
double AF_GradiansToRadians(double angle);
/* Normal curvature vector Kn = (K . N) N of a surface in the tangent
 * direction T = du Su + dv Sv (3D, N unit), K the curvature of the surface
 * curve with that velocity.  Returns AF_EvCurvature's result, or the
 * negative code of the tangent decomposition (Kn cleared). */
int AF_EvSrfNormalCurvature(const double *Su, const double *Sv,
                            const double *Suu, const double *Suv,
                            const double *Svv, const double *N,
                            const double *T, double *Kn);

/* ========================================================================
 * POLYCRV.cpp: the 2D polycurve record of the drawing importers, its
 * arrays, and its conversion into one NURBS curve
 * ======================================================================== */

/* 2D polycurve: points[0] starts the curve and each segment consumes the
 * points after the current one by its type code: 0 line (its end), 1
 * circular arc (centre, midpoint, end), 2 / 3 full circle counter-clockwise /
 * clockwise about the next point (the centre), 4 rational quadratic piece,
 * 0x80 and above a non-rational piece of degree code - 0x7f; 5 to 0x7f are
 * illegal.  The capacities size the arrays that AF_CreatePolycrv makes. */
typedef struct AF_POLYCRV {
  double value[3]; /* not read or written by the polycurve routines */
  int segment_count;
  int point_count;
  int type_capacity;
  int point_capacity;
  double *points;              /* (x, y) pairs */
  unsigned char *segment_type; /* one code per segment */
} AF_POLYCRV;

/* Allocates, or reallocates to the capacities when already present, the
 * type codes and the points (each only when its capacity is above 0).
 * Returns 0, AF_OUT_OF_MEMORY (reported; a refused array keeps its old
 * block) or AF_ILLEGAL_INPUT. */
int AF_CreatePolycrv(AF_POLYCRV *pCrv);
/* Frees both arrays and nulls them.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_FreePolycrv(AF_POLYCRV *pCrv);
/* Sets dim, is_rat, order and cv_count of pNurb for the curve the polycurve
 * converts to: 2D, rational when an arc or rational piece occurs, of the
 * highest order a segment needs, with one cv plus those of each segment.
 * Returns 0; -1 for an illegal type code or a count beyond an int (both
 * reported); AF_ILLEGAL_INPUT. */
int AF_GetPolycrvPointCount(const AF_POLYCRV *pCrv, AF_NURB *pNurb);
/* Upper bound of the cvs that AF_PolycrvToNurb writes for a polycurve:
 * order - 1 per line and 4 (order - 1) per arc or circle, plus one; the
 * knots then number order + capacity - 2.  Returns 0; -1 for an illegal
 * segment code or a count beyond an int (reported); AF_ILLEGAL_INPUT. */
int AF_GetPolycrvCvCapacity(const AF_POLYCRV *pCrv, int *cv_capacity);
/* The polycurve as one curve of the counted order, rational when it has
 * arcs, parametrised by accumulated length, with knots of multiplicity
 * order - 1 at the joints; 3-D (z = 0) when make_3d.  Arrays the record
 * holds are reused and must hold the capacity above; missing ones are
 * allocated.  Codes 4 and 0x80 and above are counted but add nothing.
 * Returns 0; -1 (an illegal code, reported); AF_ILLEGAL_INPUT (also when a
 * segment needs points beyond point_count); AF_OUT_OF_MEMORY (reported);
 * an arc's or degree raise's failure.  On failure the record gets back
 * its counts and the arrays it came with. */
int AF_PolycrvToNurb(const AF_POLYCRV *pCrv, int make_3d, AF_NURB *pNurb);

/* ========================================================================
 * Torus.cpp: the primitive solid records and the torus initialiser
 * ======================================================================== */

/* Primitive solids.  Each begins with its placement, which maps the
 * primitive's own coordinates to model coordinates; angles are radians and
 * equal start and end angles mean a full circle.  Their transforms are in
 * TRANSFRM.cpp, their surfaces in NSRF.cpp. */
typedef struct AF_BLOCK {
  AF_XFORM placement;
  double corner[8][3]; /* bottom face in order, then top corner i+4 above i */
} AF_BLOCK;

typedef struct AF_WEDGE {
  AF_XFORM placement;
  double corner[6][3]; /* bottom triangle, then top corner i+3 above i */
} AF_WEDGE;

typedef struct AF_SPHERE {
  AF_XFORM placement;
  double radius; /* centred at the origin */
  double start_longitude;
  double end_longitude;
  double start_latitude; /* latitudes from the xy-plane */
  double end_latitude;
} AF_SPHERE;

typedef struct AF_TORUS {
  AF_XFORM placement; /* axis along z through the origin */
  double maj_radius;
  double min_radius;
  double start_angle; /* about the z axis */
  double end_angle;
  double tube_start_angle; /* about the tube circle */
  double tube_end_angle;
} AF_TORUS;

typedef struct AF_FRUSTRUM {
  AF_XFORM placement;
  double height; /* along z from the origin */
  double rx[2];  /* radii along x at the base (0) and the top (1) */
  double ry[2];  /* radii along y */
  double start_angle;
  double end_angle;
  double start_height; /* fractions of the height; equal values mean 0, 1 */
  double end_height;
  double base_normal[3]; /* cut normals of the base and the top */
  double top_normal[3];
} AF_FRUSTRUM;

typedef struct AF_SLAB {
  AF_XFORM placement;
  double height;      /* not 0 */
  AF_POLYCRV profile; /* in the xy-plane, extruded along z by the height */
} AF_SLAB;

/* Fillet and chamfer pieces: the solid swept by the closed section of the
 * profile (from its start S to its end E), the segment E to the corner K
 * and the segment K to S, revolved about the placement's z axis by the
 * angle (radians) when revolve is set, else extruded along z by the
 * length.  An extruded piece starts in the plane through the origin with
 * normal N0 and ends in the plane through (0, 0, length) with normal N1;
 * N0 = (x, y, -1) and N1 = (x, y, 1), z components exactly -1 and 1, give
 * square ends. */
typedef struct AF_FILLET {
  AF_XFORM placement;
  double length_or_angle;
  double N0[3];
  double N1[3];
  double K[3];
  AF_NURB profile; /* the fillet's arc; arrays owned by the caller */
  int32_t revolve;
} AF_FILLET;

typedef struct AF_CHAMFER {
  AF_XFORM placement;
  double length_or_angle;
  double N0[3];
  double N1[3];
  double K[3];
  double A[3]; /* the profile segment's ends */
  double B[3];
  int32_t revolve;
} AF_CHAMFER;

/* Clears the record: a full torus about the z axis with the identity
 * placement and the given radii.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_InitTorus(double min_radius, double maj_radius, AF_TORUS *pTorus);

/* ========================================================================
 * TRANSFRM.cpp: the 4 x 4 transform: tests, product, inverse, builders and
 * their application to points, vectors, curves, surfaces and primitives.
 * Every applier returns 0 at once for the identity and 1, with nothing
 * changed, for the zero transform.
 * ======================================================================== */

/* 1 for the exact identity, else 0 (also for a null transform). */
int AF_IsIdentityXform(const AF_XFORM xform);
/* 1 when all sixteen entries are zero of either sign, else 0 (also for a
 * null transform). */
int AF_IsZeroXform(const AF_XFORM xform);
/* Sets the identity.  Returns 0, or AF_ILLEGAL_INPUT for a null
 * transform. */
int AF_IdentityXform(AF_XFORM xform);
/* Product = A B (B applied first); Product may be A or B.  Returns 0, or
 * AF_ILLEGAL_INPUT for a null argument. */
int AF_MultiplyXform(const AF_XFORM A, const AF_XFORM B, AF_XFORM Product);
/* The inverse by Gauss-Jordan elimination with partial pivoting; inverse
 * may be xform and is not written on failure.  Returns 0, -1 for a
 * singular matrix (reported), or AF_ILLEGAL_INPUT. */
int AF_InvertXform(const AF_XFORM xform, AF_XFORM inverse);
/* Inverse of a 3 x 3 matrix (row after row); M and inverse may coincide
 * and inverse is left as it was on failure.  Returns 0, -1 for a singular
 * matrix, or AF_ILLEGAL_INPUT. */
int AF_Invert3x3Matrix(const double *M, double *inverse);

/* Identity with column 3 = Delta.  Returns 0, or AF_ILLEGAL_INPUT (a null
 * Delta leaves the identity). */
int AF_TranslationXform(const double *Delta, AF_XFORM xform);
/* Counter-clockwise rotation about Axis (null: z; not normalised) through
 * Center (null: the origin) by the angle of the given sine and cosine.
 * Returns 0, or AF_ILLEGAL_INPUT for a null transform. */
int AF_RotationXform(const double *Axis, const double *Center, double sine,
                     double cosine, AF_XFORM xform);
/* Uniform scale about Center (null: the origin).  Returns 0, or
 * AF_ILLEGAL_INPUT (a zero scale leaves the identity). */
int AF_ScaleXform(double scale, const double *Center, AF_XFORM xform);
/* Scale by s0, s1, s2 along Dir0, Dir1, Dir2 (unit and mutually
 * perpendicular for a true scale; null counts as zero) through Base (null:
 * the origin).  Returns 0, or AF_ILLEGAL_INPUT (AF_ScaleXform's when the
 * three factors are equal). */
int AF_GetNonuniformScaleXform(double s0, const double *Dir0, double s1,
                               const double *Dir1, double s2,
                               const double *Dir2, const double *Base,
                               AF_XFORM xform);
/* Rotation about the origin that turns the unit vector UnitV0 into
 * UnitV1 (a half turn and a small turn for nearly opposite vectors).
 * Returns 0, or AF_ILLEGAL_INPUT for a null argument. */
int AF_GetAlignVectorsXform(const double *UnitV0, const double *UnitV1,
                            AF_XFORM xform);
/* Translation, uniform scale and rotation that carry the segment A0-A1
 * onto B0-B1.  Returns 0 (also when nothing moves); 1 when the target is
 * shorter than the tolerance and everything collapses to its midpoint; -1
 * when the source is shorter than the tolerance but the target is not;
 * AF_ILLEGAL_INPUT. */
int AF_GetAlignXform(const double *A0, const double *A1, const double *B0,
                     const double *B1, double tolerance, AF_XFORM xform);
/* Projection onto the plane a x + b y + c z + d = 0 (PlaneEqn) along
 * Vector (null: z).  Returns 0, -1 when Vector is zero or parallel to the
 * plane (reported; xform unchanged), or AF_ILLEGAL_INPUT. */
int AF_GetSkewProjectionXform(const double *PlaneEqn, const double *Vector,
                              AF_XFORM xform);

/* pPoint1 = the transformed 3D point.  Returns 0, -1 when the transformed
 * weight is 0 (reported; x', y', z' stored undivided), or AF_ILLEGAL_INPUT. */
int AF_Xform3DPoint(const AF_XFORM xform, const double *pPoint0,
                    double *pPoint1);
/* pPoint1 = xform times the homogeneous 4D point pPoint0, no divide.
 * Returns 0, or AF_ILLEGAL_INPUT. */
int AF_XformPointPair(const AF_XFORM xform, const double *pPoint0,
                      double *pPoint1);
/* pVector1 = the 3 x 3 block times the vector.  Returns 0, -1 when row 3
 * gives the vector a non-zero weight (reported; the output is written), or
 * AF_ILLEGAL_INPUT. */
int AF_Xform3DVector(const AF_XFORM xform, const double *pVector0,
                     double *pVector1);
/* Transforms count points of 1 to 3 coordinates (missing ones count as 0)
 * from pPoint0 into pPoint1, which may be the same array with the same
 * stride; rational points are multiplied as homogeneous vectors without a
 * divide.  Returns 0, -1 at a zero transformed weight of a non-rational
 * point (reported; the points before it are transformed), or
 * AF_ILLEGAL_INPUT. */
int AF_XformPoints(const AF_XFORM xform, int dim, int is_rat, int count,
                   int stride0, const double *pPoint0, int stride1,
                   double *pPoint1);
/* Adds Delta to count contiguous points (stride dim + is_rat) in place; a
 * rational point gets Delta times its weight.  Returns 0, or
 * AF_ILLEGAL_INPUT. */
int AF_TranslatePoints(const double *Delta, int dim, int is_rat, int count,
                       double *Points);

/* The control points of a Bezier piece (dim 1 to 3) transformed in place.
 * Returns 0, 1 for the zero transform, AF_XformPoints's -1, or
 * AF_ILLEGAL_INPUT. */
int AF_XformBezier(const AF_XFORM xform, AF_BEZIER *pBez);
/* The same for a curve's cvs (knots untouched); the same results. */
int AF_XformNurb(const AF_XFORM xform, AF_NURB *pNurb);
/* The same for a surface's net (knots untouched); the same results. */
int AF_XformNurbSrf(const AF_XFORM xform, AF_NURB_SRF *pNurbSrf);
/* The block's placement becomes xform x placement; nothing else changes.
 * Returns 0, 1 for the zero transform, or AF_ILLEGAL_INPUT for a null
 * transform or record. */
int AF_XformBlock(const AF_XFORM xform, AF_BLOCK *pBlock);
/* As AF_XformBlock for a wedge. */
int AF_XformWedge(const AF_XFORM xform, AF_WEDGE *pWedge);
/* As AF_XformBlock for a sphere. */
int AF_XformSphere(const AF_XFORM xform, AF_SPHERE *pSphere);
/* As AF_XformBlock for a torus. */
int AF_XformTorus(const AF_XFORM xform, AF_TORUS *pTorus);
/* As AF_XformBlock for a frustum. */
int AF_XformFrustrum(const AF_XFORM xform, AF_FRUSTRUM *pFrustrum);
/* As AF_XformBlock for a slab. */
int AF_XformSlab(const AF_XFORM xform, AF_SLAB *pSlab);

/* ========================================================================
 * bndbox.cpp: axis-aligned boxes of points, Bezier pieces and curves.
 * BoxMin[i] <= BoxMax[i] over dim coordinates; rational points are boxed
 * after division by their weights; grow enlarges the box held.
 * ======================================================================== */

/* OutMin / OutMax = the union of boxes A and B; a null side of one input
 * is taken from the other, a null output is skipped, outputs may be
 * inputs.  Returns 0, or -1 when both inputs of a requested output are
 * null. */
int AF_UnionBox(int dim, const double *Amin, const double *Amax,
                const double *Bmin, const double *Bmax, double *OutMin,
                double *OutMax);
/* Box of the points, started from the first point unless growing.
 * Returns 0; 1 when some weight was negative (the box is complete); -1 at
 * a zero weight (the box holds the points before it); AF_ILLEGAL_INPUT. */
int AF_GetPointsBox(int dim, int is_rat, int point_count, int point_stride,
                    const double *P, int grow, double *BoxMin, double *BoxMax);
/* Box of a Bezier piece (a piece with weights of mixed signs is halved
 * until each part's hull is its box).  Returns 0; -1 when the piece cannot
 * be boxed; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_GetBezierBox(const AF_BEZIER *pBez, int grow, double *BoxMin,
                    double *BoxMax);
/* Box of a rational Bezier of order homogeneous cvs (stride dim + 1),
 * halving while weights are not all positive; callers pass depth 0.
 * Returns 0; -1 when an end weight is zero, the end weights have opposite
 * signs (the curve runs through infinity) or the halving goes too deep;
 * AF_OUT_OF_MEMORY. */
int AF_GetRationalPointsBox(int depth, int dim, int order, const double *cv,
                            double *BoxMin, double *BoxMax);
/* Box of a curve: its cvs' box when that is final (non-rational, or all
 * weights positive), otherwise the union of its Bezier spans' boxes.
 * Returns 0; -1 or the first failure of a span; AF_OUT_OF_MEMORY;
 * AF_ILLEGAL_INPUT. */
int AF_GetNurbBox(const AF_NURB *pNurb, int grow, double *BoxMin,
                  double *BoxMax);

/* ========================================================================
 * NURB_EV.cpp: evaluation of curves and surfaces: basis functions and
 * their derivatives, span evaluators with the rational quotient rule, the
 * de Boor step, unit tangents and normals, span-to-Bezier conversion.
 *
 * Surface partials are ordered by total order, and within one total order
 * from the highest u order down: S, Su, Sv, Suu, Suv, Svv, Suuu, ...
 * ((der_count+1)(der_count+2)/2 vectors).  Quadrants choose the side at
 * knot lines: 1 (+u,+v), 2 (-u,+v), 3 (-u,-v), 4 (+u,-v); 0 counts as 1.
 * ======================================================================== */

/* The basis function of the given degree with support [knot[i-degree],
 * knot[i+1]) at t: 0 outside the half-open support and for degree < 0,
 * 1 inside for degree 0. */
double AF_EvBasisFunction(int degree, int i, const double *knot, double t);
/* Basis triangle of one span (knot points at its 2 order - 2 knots): row r
 * holds the degree order-1-r functions in columns r..order-1, row 0 the
 * full-degree values; an empty span gives zeros.  Returns 0, or
 * AF_OUT_OF_MEMORY when a huge order needs scratch the heap refused. */
int AF_EvNurbBasis(int order, const double *knot, double t, double *N);
/* Turns the basis triangle into derivatives 0..der_count of the
 * full-degree functions in place (row k the k-th derivatives).  Returns 0,
 * or AF_OUT_OF_MEMORY as AF_EvNurbBasis. */
int AF_EvNurbBasisDer(int order, const double *knot, int der_count, double *N);
/* Point and derivatives 0..der_count (P[k], dim + is_rat doubles each) on
 * one span from its order vertices and 2 order - 2 knots.  Returns 0, -1
 * for a zero weight (outputs undivided), or AF_OUT_OF_MEMORY for a huge
 * order or dimension whose scratch failed. */
int AF_EvNurbSpanDer(int dim, int is_rat, int order, const double *cv,
                     const double *knot, double t, int der_count, double **P);
/* The core evaluator: point and derivatives 0..der_count at t into P[k]
 * (side >= 0 the right-hand limit at a knot, side < 0 the left-hand one).
 * Returns the span index used (0 or more; pass it back as the next hint),
 * or AF_EvNurbSpanDer's negative result.  No checks: trusts its record. */
int AF_EvNurbDer(const AF_NURB *pNurb, int hint, double t, int der_count,
                 int side, double **P);
/* AF_EvNurbDer for the point alone (side +1); its results. */
int AF_EvNurbPoint(const AF_NURB *pNurb, int hint, double t, double *P);
/* AF_EvNurbDer with one derivative; its results. */
int AF_EvNurb1Der(const AF_NURB *pNurb, int hint, double t, int side,
                  double *P, double *D1);
/* AF_EvNurbDer with two derivatives; its results. */
int AF_EvNurb2Der(const AF_NURB *pNurb, int hint, double t, int side,
                  double *P, double *D1, double *D2);
/* The point at the domain's start (right-hand limit).  Returns 0,
 * AF_ILLEGAL_INPUT (no record or knots, order < 2), or the evaluator's
 * negative result. */
int AF_EvNurbStart(const AF_NURB *nurb, double *P);
/* The point at the domain's end (left-hand limit).  Returns 0,
 * AF_ILLEGAL_INPUT (no record or knots, cv_count < 2), or the evaluator's
 * negative result. */
int AF_EvNurbEnd(const AF_NURB *nurb, double *P);
/* Point (P may be null) and unit tangent; where D1 vanishes the tangent
 * comes from the Bezier piece at t.  Returns the span index; -3 when no
 * direction exists; the evaluator's negative result; AF_OUT_OF_MEMORY. */
int AF_EvNurbUnitTangent(const AF_NURB *pNurb, int hint, double t, int side,
                         double *P, double *T);
/* Rational quotient rule in place on der_count+1 homogeneous vectors of
 * dim + 1 doubles.  Returns 0, or -1 when the weight of v[0] is zero
 * (nothing changed). */
int AF_EvQuotientRule(int dim, int der_count, double *v);
/* In-place de Boor step on one span window: side >= 0 clamps the left end
 * at t (cv[0] becomes the point at t), side < 0 the right end
 * (cv[order-1]); side 2 / -2 state that all right / left knots equal
 * end_knot.  Returns 0, -1 for an empty span, AF_OUT_OF_MEMORY for a huge
 * order. */
int AF_EvdeBoor(int cv_dim, int order, double *cv, const double *knot,
                int side, double end_knot, double t);
/* Turns one span's order vertices in place into the Bezier vertices of
 * [t0, t1] (inside the span's closure).  Returns 0 or AF_EvdeBoor's
 * failure. */
int AF_ConvertSpanToBezier(int cv_dim, int order, double *cv,
                           const double *knot, double t0, double t1);

/* Point and partials of total order 0..der_count on the span pair
 * (span_u, span_v) into P (each entry null or room for dim doubles);
 * partials above a direction's degree are zero.  Trusts its record.
 * Returns 0; -1 for a zero weight (outputs homogeneous); AF_OUT_OF_MEMORY
 * only for orders above 17 or huge dimensions whose scratch failed. */
int AF_EvNurbSrfDer(const AF_NURB_SRF *pSrf, int span_u, int span_v, double u,
                    double v, int der_count, double **P);
/* Finds the span pair of (u, v) on the quadrant's side of knot lines and
 * evaluates there; hint (may be null) is a pair of span indices, read and
 * updated.  Returns AF_EvNurbSrfDer's result. */
int AF_EvNurbSrfDerSided(const AF_NURB_SRF *pSrf, int *hint, double u,
                         double v, int der_count, int quadrant, double **P);
/* Quotient rule on homogeneous surface partials of any total order, in
 * place.  Returns 0, or -1 when the weight of S is zero (nothing
 * changed). */
int AF_EvSrfQuotientRule(int dim, int der_count, double *v);
/* Point, first partials (Su, Sv may be null) and unit normal of a 3D
 * surface; at a pole or apex the normal comes from second derivatives.
 * Returns 0; -1 when the evaluation failed (N zero); -2 for a zero normal
 * with regular (parallel) partials; -3 when the singular-point normal
 * failed. */
int AF_EvNurbSrfNormal(const AF_NURB_SRF *pSrf, int *hint, double u, double v,
                       int quadrant, double *P, double *Su, double *Sv,
                       double *N);

/* ========================================================================
 * EDIT.cpp: in-place edits of one curve that keep its shape, cut it or
 * extend it: reversal, clamping, dimension and rational changes, degree
 * raise, joins, extension, kinks, end derivatives, knot insertion, trims
 * and closed-curve seams.  Routines that add vertices or knots take grow
 * flags: nonzero makes the routine reallocate that array of the record
 * itself, zero means the caller has already given it room for the result.
 * ======================================================================== */

/* Mirrors the knot vector in place: knot'[i] = -knot[n-1-i], n the knot
 * count.  Returns 0 or AF_ILLEGAL_INPUT (no knots, or n < 1). */
int AF_ReverseKnots(int order, int cv_count, double *aKnot);
/* Reverses the direction: the vertex order and the knots; the domain
 * [a, b] becomes [-b, -a].  Returns 0 or AF_ILLEGAL_INPUT for an invalid
 * record. */
int AF_ReverseNurb(AF_NURB *pNurb);
/* Clamps the start (side < 0) or the end (side > 0) without changing the
 * curve (one de Boor step on the end span).  Order 2, clamped ends, records
 * that cannot be read and ends whose span is empty are left alone.  No
 * result. */
void AF_ClampNurbEnd(int side, AF_NURB *pNurb);
/* Changes the number of coordinates in place: extra ones dropped, new ones
 * zero, weights kept; the array is reallocated only when the dimension
 * grows and grow_flag is set.  Returns 0, AF_ILLEGAL_INPUT or
 * AF_OUT_OF_MEMORY (record unchanged). */
int AF_ChangeNurbDim(AF_NURB *pNurb, int grow_flag, int dim);
/* Makes a polynomial curve rational with unit weights (the array grows
 * when grow_flag is set).  Returns 0 (also when already rational),
 * AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY (reported; record unchanged). */
int AF_MakeNurbRational(AF_NURB *pNurb, int grow_flag);
/* The knot count after raising the degree to degree (unchanged when degree
 * < order): each distinct knot of the domain, the ends included, gains the
 * increase in order.  Returns the count or AF_ILLEGAL_INPUT. */
int AF_GetRaisedKnotCount(const AF_NURB *pNurb, int degree);
/* Raises the degree exactly by interpolation at the Greville abscissae of
 * the raised knots; the result is clamped.  Returns 0; 1 when the curve
 * already has that degree; 2 when its degree is higher (nothing done);
 * AF_ILLEGAL_KNOTS for an inner knot of multiplicity order or more;
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY; AF_FAILURE when the interpolation
 * failed.  On failure the record is as it was. */
int AF_IncreaseNurbDegree(AF_NURB *pNurb, int grow_cv, int grow_knot,
                          int degree);
/* Joins the count curves of N end to end into pResult: one order, the
 * largest dimension, rational when any input is; each joint a knot of full
 * multiplicity through the later curve's first vertex; later pieces
 * shifted to start where the result ends.  pResult's arrays are allocated
 * when null, grown when present and flagged, else used as they are.
 * Returns 0; -2 on a zero weight at a joint (pResult holds the pieces
 * joined so far); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported; pResult
 * unchanged); a piece's degree-raise failure. */
int AF_JoinNurbs(int count, const AF_NURB *N, int grow_cv, int grow_knot,
                 AF_NURB *pResult);
/* Extends the start (side -1) or the end (side +1) by distance: method 1
 * with a straight span along the end tangent, method 0 by continuing the
 * end span's polynomial; C1 parametrisation at the joint.  Returns 0; -1
 * when the end derivative vanishes (or is negligible against the distance)
 * or the end cannot be evaluated; -2 when the distance is negligible
 * against the end speed (the curve is clamped, not extended);
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported). */
int AF_ExtendNurb(int method, double distance, int side, int grow_cv,
                  int grow_knot, AF_NURB *pNurb);
/* Knot index of the first kink in (t0, t1): a knot of full multiplicity
 * where the unit tangents of both sides have a dot product below
 * cos_tolerance.  Returns the index; 0 when there is none; a negative
 * evaluator result; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_GetNextNurbKink(const AF_NURB *pNurb, double t0, double t1,
                       double cos_tolerance);
/* Number of kinks in (t0, t1); their knot indices go to kinks (rising)
 * when it is not null.  Returns the count (0 when t1 <= t0) or a negative
 * result of AF_GetNextNurbKink. */
int AF_GetNurbKinks(const AF_NURB *pNurb, double t0, double t1,
                    double cos_tolerance, int *kinks);
/* Replaces the three end vertices at the start (side below 1) or the end
 * so that the curve has point P and derivatives D1, D2 (dim doubles each)
 * there; weights are kept.  Returns 0; -1 when the end basis is singular
 * (order 2 or a singular matrix; the curve unchanged); AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY. */
int AF_SetNurbEndDerivatives(const double *P, const double *D1,
                             const double *D2, int side, AF_NURB *pNurb);
/* Inserts t once (Boehm) into a one-span window of order vertices and
 * 2 order - 2 knots, each with room for one more.  Returns 0 or
 * AF_ILLEGAL_INPUT (also for t outside the window's span). */
int AF_AddNurbKnotBohm(int cv_dim, int order, double *cv, double *knot,
                       double t);
/* Inserts t until it has multiplicity t_multiplicity (at most the degree)
 * without changing the curve; a t within rounding of a knot is that knot,
 * t on a domain end clamps that end.  Returns 0 when knots were inserted
 * or an end clamped; 1 when nothing was needed; -1 the span search failed;
 * -2 / -3 the domain start / end with a multiplicity below the degree; -4
 * a single insertion failed; AF_ILLEGAL_INPUT (also for t not a number);
 * AF_OUT_OF_MEMORY (the record keeps the arrays already grown). */
int AF_AddNurbKnot(AF_NURB *pNurb, int grow_cv, int grow_knot,
                   int t_multiplicity, double t);
/* Keeps the part after t (side > 0) or before t (side < 0) in place,
 * clamped at t; the arrays keep their size.  Returns 0, -1 (no domain), -2
 * (span or de Boor failure) or AF_ILLEGAL_INPUT. */
int AF_TrimNurb(double t, int side, AF_NURB *pNurb);
/* Makes t the start and end of a closed curve: both ends clamped, t
 * inserted to full multiplicity, vertices and knots rotated so that the
 * domain becomes [t, t + period]; a t whose point is within tolerance of
 * the start counts as the start.  Returns 0 when moved; 1 when t already
 * is the start; 2 when it is the end; -1 no domain; -2 evaluation failed;
 * -3 the knot could not be added (the curve is clamped and holds the knots
 * added); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_SetClosedNurbStart(double t, double tolerance, int grow_cv,
                          int grow_knot, AF_NURB *pNurb);

/* ========================================================================
 * AF_DISP.cpp: walks over the spans of a curve as Bezier pieces, and the
 * adaptive polyline output of curves for display
 * ======================================================================== */

/* Span flags passed to a homogeneous span callback. */
#define AF_SPAN_FIRST 1 /* the first span passed */
#define AF_SPAN_LAST 2  /* the span that ends at the domain end */

/* Receives one non-empty span as order homogeneous points (x, y, z, w); a
 * nonzero result stops the walk. */
typedef int (*AF_HOMOGENEOUS_SPAN_CALLBACK)(void *user, int flags, double t0,
                                            double t1, int order,
                                            const double *piece);
/* Receives the Bezier form of the curve on [a, b]; a nonzero result stops
 * the walk. */
typedef int (*AF_BEZIER_SPAN_CALLBACK)(void *user, const AF_NURB *pNurb,
                                       double a, double b,
                                       const AF_BEZIER *pBezier);

/* Calls callback(user, flags, t0, t1, order, piece) for each non-empty span
 * of a curve of dim 1 to 3, in order, with its homogeneous Bezier piece.
 * Returns 0, the first nonzero callback result, -1 when a span cannot be
 * converted, AF_ILLEGAL_INPUT, or AF_OUT_OF_MEMORY (orders above 25 or
 * more than three coordinates use the heap). */
int AF_ForEachHomogeneousBezierSpan(const AF_NURB *pNurb, void *user,
                                    AF_HOMOGENEOUS_SPAN_CALLBACK callback);
/* Calls callback(user, pNurb, a, b, pBezier) for each span overlapping
 * (t0, t1), [a, b] the overlap and pBezier the curve on it; with monotone
 * set, pieces not monotone along their chord are split first.  Returns 0,
 * the first nonzero callback result, -1 when a span cannot be converted or
 * split, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_VisitNurbBezierSpans(const AF_NURB *pNurb, double t0, double t1,
                            int monotone, void *user,
                            AF_BEZIER_SPAN_CALLBACK callback);

/* Polyline callbacks: a nonzero result stops the tessellation and becomes
 * its result.  The start point has the curve's own dim coordinates, the
 * segment ends have three. */
typedef int (*AF_TESS_POINT_CALLBACK)(void *user, double t,
                                      const double *point);
typedef int (*AF_TESS_END_CALLBACK)(void *user);

/* Turns the curve into line segments within the given tolerances (lengths)
 * and hands them out: start(user, t, point) once, segment(user, t, point)
 * with the end of every segment, end(user) at the end; a null callback is
 * skipped.  Returns 0, a callback's nonzero result, -1 when the start
 * cannot be evaluated or a span cannot be handled, AF_ILLEGAL_INPUT
 * (invalid record, more than 1024 coordinates) or AF_OUT_OF_MEMORY (orders
 * above 25). */
int AF_TessellateNurb(const AF_NURB *pNurb, double short_chord,
                      double long_chord, double deviation,
                      double relative_deviation, int max_depth, void *user,
                      AF_TESS_POINT_CALLBACK start,
                      AF_TESS_POINT_CALLBACK segment,
                      AF_TESS_END_CALLBACK end);

/* ========================================================================
 * PERIODIC.cpp: periodic curves and surface directions, knot smoothing,
 * vertex removal and the removal of redundant knots
 * ======================================================================== */

/* Replaces a closed curve by the periodic curve of the same order and
 * vertex count that interpolates it at the periodic Greville abscissae;
 * with tolerance > 0 the end spans' Bezier vertices must stay within it.
 * Returns 0; 1 when order < 3 (nothing done); -1 when cv_count < order +
 * 2; -2 the knots cannot be made periodic; -3 degenerate abscissae, a zero
 * weight or ends beyond the tolerance; -4 the interpolation failed;
 * AF_OUT_OF_MEMORY (reported); AF_ILLEGAL_INPUT.  The record is unchanged
 * on every failure. */
int AF_MakeNurbPeriodic(AF_NURB *pN, double tolerance);
/* Makes direction dir (0 u, 1 v) of a surface periodic, its rows treated
 * as one curve; the tolerance is not used.  Returns AF_MakeNurbPeriodic's
 * result (the surface changes only on 0), the transpose's failure,
 * AF_OUT_OF_MEMORY or AF_ILLEGAL_INPUT. */
int AF_MakeNurbSrfPeriodic(AF_NURB_SRF *pS, int dir, double tolerance);
/* Refits the curve with every inner run of degree or degree - 1 equal
 * knots reduced to one knot, interpolating it at the new Greville
 * abscissae (the result is polynomial); then, with make_periodic, tries
 * AF_MakeNurbPeriodic (its result ignored).  Returns 0; 1 when the degree
 * is below 3 (nothing done); the interpolation's failure or
 * AF_OUT_OF_MEMORY (reported; curve unchanged); AF_ILLEGAL_INPUT. */
int AF_SmoothNurbKnots(AF_NURB *pN, int make_periodic, double tolerance);
/* knot[order-2+j] = j delta for j = 0 .. cv_count-order+1, the order-2
 * knots beyond each end equal to that end.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_MakeUniformClampedKnots(double delta, int order, int cv_count,
                               double *knot);
/* Deletes vertex cv_index of an open (is_closed 0), closed clamped (1) or
 * periodic (2) curve, keeping it of its kind (a closed curve losing its
 * first vertex becomes periodic; arrays are not shrunk).  Returns 0; 1
 * when the curve is too small to lose a vertex (nothing done);
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported; curve unchanged). */
int AF_RemoveNurbCv(AF_NURB *pN, int is_closed, int cv_index);
/* On a window of a curve (its vertices and knots from some span on,
 * *pCvCount vertices) removes one copy of the first span's end knot and
 * the joint vertex when that knot has multiplicity order - 1 and the first
 * derivative does not jump there; *pMult gets the knot's multiplicity, or
 * order - 2 after a removal.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_RemoveKnotIfSmooth(int cv_dim, int order, int *pCvCount, double *cv,
                          double *knot, int *pMult);
/* Removes one copy of every full-multiplicity inner knot where the curve
 * is smooth (cv_count drops by the vertices removed).  Returns 0, the
 * first failure of AF_RemoveKnotIfSmooth, or AF_ILLEGAL_INPUT. */
int AF_RemoveRedundantKnots(AF_NURB *pNurb);

/* ========================================================================
 * COMPAT.cpp: one domain, order, rationality and knot vector for several
 * curves (given as an array of count records, changed in place), and
 * reparametrisation that brings their kinks onto common parameters
 * ======================================================================== */

/* Gives every curve the domain [t0, t1]; t1 <= t0 means the longest domain
 * among them (the first on ties).  Returns 0, the first failure of
 * AF_SetNurbDomain (a curve with an empty domain), or AF_ILLEGAL_INPUT. */
int AF_MakeNurbsDomainCompatible(double t0, double t1, int count, AF_NURB *N);
/* When the curves differ in rationality, the polynomial ones get unit
 * weights.  Returns 0, the first failure of AF_MakeNurbRational
 * (AF_OUT_OF_MEMORY with that curve unchanged), or AF_ILLEGAL_INPUT. */
int AF_MakeNurbsRationalCompatible(int count, AF_NURB *N, int grow_cv);
/* Raises every curve exactly to the largest order among them (a raise that
 * fails leaves its curve as it was).  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_MakeNurbsOrderCompatible(int count, AF_NURB *N, int grow_cv,
                                int grow_knot);
/* One order, one domain (the longest) and one knot vector for all curves:
 * the union of theirs, knots within the tolerance (at least each curve's
 * own knot tolerance) counted once, by exact knot insertion; periodic
 * curves whose outer knots agree stay periodic, others are clamped.
 * Returns 0; -1 the domains cannot be made equal or a curve does not reach
 * the merged count; -2 a knot tolerance failed; -3 all knots are equal; -4
 * a curve has distinct knots closer than twice the tolerance (each
 * reported); AF_OUT_OF_MEMORY (reported; earlier steps stay done);
 * AF_ILLEGAL_INPUT. */
int AF_MakeNurbsKnotCompatible(double tolerance, int count, AF_NURB *N,
                               int grow_cv, int grow_knot);
/* AF_MakeNurbsKnotCompatible, then AF_MakeNurbsRationalCompatible.
 * Returns 0, the first failure of either, or AF_ILLEGAL_INPUT. */
int AF_MakeNurbsCompatible(double tolerance, int count, AF_NURB *N,
                           int grow_cv, int grow_knot);
/* Merges two knot vectors of one order and domain: inner values within
 * tolerance count once (at their mean), a value present m0 and m1 times
 * occurs max(m0, m1) times.  Returns the merged cv_count (with aKnotOut,
 * its order + result - 2 knots are written there from the back, so
 * aKnotOut may be aKnot0 with room), or AF_ILLEGAL_INPUT for bad counts,
 * different domains or outer knots that disagree beyond the tolerance. */
int AF_MergeKnotVectors(int order, int cv_count0, const double *aKnot0,
                        int cv_count1, const double *aKnot1, double tolerance,
                        double *aKnotOut);
/* Maps the knots piecewise linearly: the domain start to 0, the knot at
 * kink_index[j] to target[j] (target holds kink_count + 1 values, the last
 * the new domain end).  Returns 0; -1 (reported) when a piece of the knots
 * or of the targets is empty; AF_ILLEGAL_INPUT. */
int AF_ReparamKnotsPiecewise(int kink_count, const int *kink_index,
                             const double *target, int order, int cv_count,
                             double *knot);
/* Reparametrises the curves so that their kinks (as AF_GetNurbKinks finds
 * them) fall on common parameters of one shared domain.  *pKinkCount gets
 * the largest kink count K; with pKinkParams and K > 0, *pKinkParams gets
 * a new array of the reference curve's kink parameters (the caller frees
 * it; null when it cannot be allocated).  Returns the final domain step's
 * result; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported) for the work
 * arrays; a negative kink search result. */
int AF_AlignNurbKinks(double cos_tolerance, int count, AF_NURB *N,
                      int *pKinkCount, double **pKinkParams);

/* ========================================================================
 * NSRF.cpp: utilities of a surface (domains, iso-curves, transpose,
 * extension, closed and collapsed sides, polygon lengths) and the surface
 * constructors: extrusion, cone, tensor product, revolution, swing and the
 * primitive solids' surfaces.  Evaluation lives in NURB_EV.cpp.
 * ======================================================================== */

/* The domain of one direction (0 u, 1 v); t0, t1 may be null.  Returns 0;
 * -1 when the knot domain cannot be read (reported); AF_ILLEGAL_INPUT. */
int AF_GetNurbSrfDomain(const AF_NURB_SRF *pNurbSrf, int direction, double *t0,
                        double *t1);
/* Maps one direction's knots linearly onto [t0, t1] (t0 > t1 reverses the
 * parameter); control points untouched.  Returns 0; -1 when the knots
 * refused (t0 = t1, empty domain; reported); AF_ILLEGAL_INPUT. */
int AF_SetNurbSrfDomain(int direction, double t0, double t1,
                        AF_NURB_SRF *pNurbSrf);
/* Homogeneous control points cv0..cv1 of the iso-curve running in
 * direction dir at parameter t of the other direction, one after another
 * in Out; its knots are the surface's of direction dir, and a t outside
 * the domain extrapolates from the end span.  Returns 0; AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY (reported) for a very large request. */
int AF_EvNurbSrfIsoCvs(const AF_NURB_SRF *pNurbSrf, int dir, double t, int cv0,
                       int cv1, double *Out);
/* Exchanges u and v: the net is transposed in place, then the orders,
 * counts and knot pointers swapped.  Returns 0, the transpose's failure
 * (record unchanged) or AF_ILLEGAL_INPUT. */
int AF_TransposeNurbSrf(AF_NURB_SRF *pNurbSrf);
/* Extends the surface beyond one side (1 v minimum, 2 u maximum, 3 v
 * maximum, 4 u minimum) by about distance, with AF_ExtendNurb of method
 * 0 or 1 over whole rows.  Returns AF_ExtendNurb's result, the transpose's
 * failure, or AF_ILLEGAL_INPUT. */
int AF_ExtendNurbSrf(int method, double distance, int side, int grow_cvs,
                     int grow_knots, AF_NURB_SRF *pNurbSrf);
/* 1 closed and clamped in that direction, 2 periodic there, 0 otherwise;
 * AF_ILLEGAL_INPUT. */
int AF_IsNurbSrfClosed(const AF_NURB_SRF *pNurbSrf, int direction);
/* 1 when every control point of a clamped side (1 u maximum, 2 v maximum,
 * 3 u minimum, 4 v minimum) is one point (a pole or collapsed edge); 0
 * when not or the side is not clamped; -1 on a zero weight;
 * AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_IsNurbSrfSideSingular(const AF_NURB_SRF *pNurbSrf, int side);
/* Length of the control polygon of a Bezier piece.  Returns 0; -1 when
 * the polygon length failed (reported); AF_ILLEGAL_INPUT. */
int AF_LengthBezierPolygon(const AF_BEZIER *pBezier, double *length);
/* The same for a curve's control polygon; the same results. */
int AF_LengthNurbPolygon(const AF_NURB *pNurb, double *length);

/* Inputs of the constructors.  The surfaces use u (index 0) for the
 * extrusion, apex or circular direction and v for the profile, whose knots
 * become knot[1] unchanged.  Output arrays are reused when not null (they
 * must be large enough) and allocated otherwise; the caller frees them. */
typedef struct AF_EXTRUDE_INPUT {
  double Direction[3];
  double unused; /* not read; callers clear it */
  AF_NURB *pProfileNurb;
} AF_EXTRUDE_INPUT;

typedef struct AF_CONE_INPUT {
  double apex[3];
  AF_NURB *pProfileNurb;
} AF_CONE_INPUT;

typedef struct AF_REVOLVE_INPUT {
  double Point0[3]; /* two points on the axis */
  double Point1[3];
  double start_angle; /* radians */
  double end_angle;
  AF_NURB *pProfileNurb;
} AF_REVOLVE_INPUT;

typedef struct AF_SWING_INPUT {
  double Point0[3];
  double Point1[3];
  double scale; /* 0 means 1 */
  AF_NURB *pProfileNurb;
  AF_NURB *pTrajectoryNurb;
} AF_SWING_INPUT;

/* Point function of AF_TensorProduct: from the reciprocal weight and
 * homogeneous control point of each curve, writes the Euclidean surface
 * control point S; its result is not used. */
typedef int (*AF_TENSOR_POINT_FUNC)(void *context, double rA, const double *A,
                                    double rB, const double *B, double *S);

/* Extrusion of a 2D or 3D profile along Direction: row 0 the profile
 * (z = 0 for a planar one), row 1 the profile moved; u knots {0,
 * |Direction|}.  Returns 0; -1 for a zero Direction (reported);
 * AF_OUT_OF_MEMORY (reported; record unchanged); AF_ILLEGAL_INPUT. */
int AF_ExtrudeNurb(const AF_EXTRUDE_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
/* Cone from a profile to an apex: the profile extruded towards the apex,
 * the far row collapsed onto it.  Returns 0; -1 the profile cannot be
 * evaluated; -2 the extrusion failed (an apex on the profile's start
 * point), both reported; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_ConeNurb(const AF_CONE_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
/* Surface whose control point (i, j) is f of A's vertex i and B's vertex
 * j, with A's and B's orders, counts and knots (rational when either is);
 * the surface keeps its dim when at least 1, else gets 3.  Returns 0, or
 * AF_OUT_OF_MEMORY (reported; record as it was). */
int AF_TensorProduct(const AF_NURB *A, const AF_NURB *B, void *context,
                     AF_TENSOR_POINT_FUNC f, AF_NURB_SRF *pNurbSrf);
/* Surface of revolution of a 3D profile about the axis Point0 -> Point1
 * from the start to the end angle (equal angles: a full turn); the u
 * domain is [0, sweep x the largest distance of a control point from the
 * axis].  Returns 0; 1 when the profile lies on the axis (a degenerate
 * surface is still built); -1 for angles that give no arc;
 * AF_ILLEGAL_INPUT (also for Point0 = Point1, reported); AF_OUT_OF_MEMORY. */
int AF_RevolveNurb(const AF_REVOLVE_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
/* Swing surface: the profile revolved along a planar trajectory about the
 * axis Point0 -> Point1, each profile point's planar coordinates multiplied
 * as complex numbers by the trajectory point's and by the scale.  Returns
 * AF_TensorProduct's result, or AF_ILLEGAL_INPUT (also for Point0 =
 * Point1, reported). */
int AF_SwingNurb(const AF_SWING_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
/* Torus between its major and tube angles, then placed; both domains run
 * by arc length.  Returns 0; 1 when the tube reaches the axis (r >= R
 * within 1.5e-8 relative); -1 no minor arc; -2 the minor arc cannot be
 * reparametrised; -3 the revolution failed (each reported);
 * AF_ILLEGAL_INPUT. */
int AF_NurbTorus(const AF_TORUS *pTorus, AF_NURB_SRF *pNurbSrf);
/* Sphere between two longitudes and two latitudes (a latitude span of a
 * quarter turn or more, or none, is the whole sphere), then placed.
 * Returns 0; -1 no meridian; -2 the meridian cannot be reparametrised; -3
 * the revolution failed (each reported); AF_ILLEGAL_INPUT. */
int AF_NurbSphere(const AF_SPHERE *pSphere, AF_NURB_SRF *pNurbSrf);
/* Frustum (cone segment, cylinder or their elliptic forms) along z between
 * the fractions of its height, with oblique end cuts for a cylinder, then
 * placed.  Returns 0; 1 when a radius changes sign between base and top
 * (the surface passes through its axis); -3 the revolution or -4 the swing
 * failed (reported); AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_NurbFrustrum(const AF_FRUSTRUM *pFrustrum, AF_NURB_SRF *pNurbSrf);

/* ========================================================================
 * CIRCLE.cpp: exact rational quadratic circles, ellipses and arcs, and the
 * small circle questions: sweep angles, centres, arc midpoints
 * ======================================================================== */

/* Circular arc given by points: it runs counter-clockwise about normal from
 * start_point through midpoint (halfway along it) to end_point; dim (2 or 3)
 * says how many coordinates of each point are used. */
typedef struct AF_ARC {
  double center[3];
  double normal[3];
  double start_point[3];
  double midpoint[3];
  double end_point[3];
  int dim;
} AF_ARC;

/* The closed ellipse Center (null: the origin) + cos(s) Axis0 + sin(s)
 * Axis1 as 9 cvs, knots proportional to the angle; held arrays are reused
 * (9 x (dim + 1) and 10 doubles).  Returns 0, AF_OUT_OF_MEMORY or
 * AF_ILLEGAL_INPUT (also for a zero axis). */
int AF_QuadraticNurbEllipse(int dim, const double *Center, const double *Axis0,
                            const double *Axis1, AF_NURB *pNurb);
/* The arc of the given sweep (radians) from pStart through pMidpoint to
 * pEnd about pCenter (null: origin) and pNormal (null: z, or -z for a
 * negative sweep), parametrised by arc length when radius > 0, else by
 * angle; held arrays are reused (10 knots and 9 x (dim + 1) cvs suffice).
 * Returns 0, AF_OUT_OF_MEMORY (reported; record as it was) or
 * AF_ILLEGAL_INPUT. */
int AF_Quadratic3dNurbArc(int dim, const double *pNormal,
                          const double *pCenter, double radius,
                          const double *pStart, const double *pMidpoint,
                          const double *pEnd, double angle, AF_NURB *pNurb);
/* The worker of AF_Quadratic3dNurbArc for 3D points, without checks: writes
 * the 2n + 1 cvs and 2n + 2 knots (n = 1, 2 or 4 spans by the sweep) into
 * the arrays the record holds.  Returns 0. */
int AF_ArcCvsFromFrame(const double *pNormal, const double *pCenter,
                       double radius, const double *pStart,
                       const double *pMidpoint, const double *pEnd,
                       double angle, AF_NURB *pNurb);
/* The curve of an arc record, parametrised by arc length.  Returns
 * AF_Quadratic3dNurbArc's result, or AF_ILLEGAL_INPUT. */
int AF_ArcToNurb(const AF_ARC *pArc, AF_NURB *pNurb);
/* Sweep of the arc whose end is A and whose midpoint is B about Centre:
 * four times the half-angle of the chord A-B; 2 pi for a midpoint opposite
 * the end, 0 for a vanishing chord. */
double AF_ArcSweepAngle(int dim, const double *A, const double *B,
                        const double *Centre);
/* Centre of the 2D circle through three points.  Returns 0; 1 when the
 * three distances from the centre differ by more than AF_SQRT_EPSILON
 * relative; 2 when the solve was ill-conditioned; -1 for collinear points
 * (Center as the solver left it). */
int AF_CircleCenter2dFrom3Points(const double *P0, const double *P1,
                                  const double *P2, double *Center);
/* 2D centre of the arc on the chord P0-P1 whose distance from the chord is
 * k times half the chord, to the right of P0 -> P1 for k > 0.  Returns 0;
 * 1 for k = 0 (the chord midpoint); -1 for a zero-length chord (Center is
 * the midpoint too). */
int AF_ArcCenterFromChord(const double *P0, const double *P1, double k,
                          double *Center);
/* The 2D point halfway along the counter-clockwise arc from P0 to P1 about
 * Centre.  Returns 0; 1 when P1 coincides with P0 (a full circle) and -1
 * when P1 lies on the ray from Centre through P0, Out the point opposite
 * P0 in both; -1 also when P0 is the centre (Out the centre). */
int AF_ArcMidPoint2d(const double *P0, const double *P1, const double *Centre,
                     double *Out);
/* The 3D point halfway along the arc from P0 to P1 about Centre,
 * counter-clockwise about Normal.  Returns AF_ArcMidPoint2d's result in the
 * arc's plane, or -1 when P0 is the centre or Normal is parallel to
 * P0 - Centre (Out is then P0). */
int AF_CircleFrom3Points(const double *P0, const double *P1,
                         const double *Centre, const double *Normal,
                         double *Out);

/* ========================================================================
 * SOLVE.cpp: small dense solvers, the banded solver of interpolation, and
 * the geometric solves on them: normals, centroids, plane fits, near-line
 * and near-plane tests, closest points on lines, perpendiculars.  The
 * pivot ratio of a solve is its smallest pivot magnitude over the largest.
 * ======================================================================== */

/* m00 x + m01 y = b0, m10 x + m11 y = b1 by complete pivoting.  Returns 0;
 * -1 all four coefficients zero; -2 singular (x, y and the ratio 0). */
int AF_Solve2x2(double m00, double m01, double m10, double m11, double b0,
                double b1, double *x, double *y, double *pivot_ratio);
/* Ri . (x, y, z) = bi (i = 0, 1, 2) by complete pivoting.  Returns 0; -1,
 * -2, -3 when the first, second or third pivot is zero (outputs 0). */
int AF_Solve3x3(const double *R0, const double *R1, const double *R2,
                double b0, double b1, double b2, double *x, double *y,
                double *z, double *pivot_ratio);
/* a, b with a A + b B = V = (v0, v1, v2) from the two best-conditioned
 * equations; residual = what the third leaves over.  Returns 0; -1 A and
 * B both zero; -2 A and B parallel (a, b and the ratio 0, the residual the
 * largest double). */
int AF_SolveVectorCombination(const double *A, const double *B, double v0,
                              double v1, double v2, double *a, double *b,
                              double *residual, double *pivot_ratio);
/* Solves matrix X = rhs in place (n rows of rhs_count values, rhs_stride
 * apart) for a banded matrix (|i - j| < band_width), periodic ones also
 * filled in the last band_width rows and columns, by Gauss-Jordan without
 * pivoting; entries left off the identity are printed through AF_Print.
 * Returns 0, or AF_ILLEGAL_INPUT on a zero pivot (partly reduced). */
int AF_SolveBandedSystem(int rhs_count, int rhs_stride, int n, int band_width,
                         int is_periodic, double **matrix, double *rhs);

/* Unit normal of the triangle P0 P1 P2 (counter-clockwise seen from its
 * side).  Returns 0; 1 when a residual exceeds AF_SQRT_EPSILON; -1 for
 * collinear or coincident points (N zero). */
int AF_NormalTo3Points(const double *P0, const double *P1, const double *P2,
                       double *N);
/* Mean of the Euclidean points (a rational point of weight 0 counts with
 * weight 1).  Returns 0, or AF_ILLEGAL_INPUT for dim < 1, count < 1, a
 * null pointer, is_rat not 0 or 1, or stride < dim + is_rat. */
int AF_GetCentroid(int dim, int is_rat, int count, int stride,
                   const double *points, double *centroid);
/* Least-squares hyperplane a . x + d = 0 (a unit, d = -a . centroid) into
 * pEquation (dim + 1 values).  Returns 0; 1 degenerate (the points lie on
 * a flat of dimension dim - 2 or less: one plane of many); -2 the
 * decomposition failed; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT (also for
 * count < dim). */
int AF_FitPlaneToPoints(int dim, int is_rat, int count, int point_stride,
                        const double *pPoints, double *pEquation);
/* Whether all points lie within tolerance of the line P0 P1; max_distance
 * (optional) gets the largest distance seen (-1 unless the result is 0 or
 * 1).  Returns 1 all within; 0 not; -1 a zero weight or P0 = P1;
 * AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT (dim < 2, tolerance < 0, count < 1,
 * a null pointer). */
int AF_PointsNearLine(int dim, int is_rat, int count, const double *points,
                      const double *P0, const double *P1, double tolerance,
                      double *max_distance);
/* Whether every 3D point lies within tolerance of the plane fitted
 * through them; plane_point and plane_normal (optional) get that plane.
 * Returns 1 all within; 0 not; -1 no plane; AF_OUT_OF_MEMORY;
 * AF_ILLEGAL_INPUT (count < 3, null points, tolerance < 0). */
int AF_PointsNearPlane(int is_rat, int count, const double *points,
                       double tolerance, double *plane_point,
                       double *plane_normal);
/* Unit normal of the plane fitted through a polygon's 3D points (the fit's
 * sign, not the winding's) and, optionally, the foot of the centroid on
 * it.  Returns the fit's 0 or 1 (0 when a plane point is asked for); -1 no
 * plane; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_GetPolygonNormal(int is_rat, int count, int stride,
                        const double *points, double *plane_point,
                        double *normal);
/* Distance from Q (rational: homogeneous) to the line P0 + s D (D unit);
 * *distance is -1 first.  Returns 0, or AF_ILLEGAL_INPUT for a null
 * distance or a rational Q of weight 0. */
int AF_DistanceToLine(const double *P0, const double *D, int dim, int is_rat,
                      const double *Q, double *distance);
/* Parameter t of the foot of Q on the line P0 + t (P1 - P0).  Returns 0;
 * -1 for a degenerate line (t = 0.5, reported). */
int AF_ClosestPointOnLine(int dim, const double *P0, const double *P1,
                          const double *Q, double *t);
/* As AF_ClosestPointOnLine with t clamped into [0, 1]; the same results. */
int AF_ClosestPointOnSegment(int dim, const double *P0, const double *P1,
                             const double *Q, double *t);
/* Where Q lies against the segment P0 P1 within the distance whose square
 * is tolerance_squared; t (optional) gets the nearest segment parameter.
 * Returns 0 off, 1 inside, 2 at P0, 3 at P1. */
int AF_PointOnSegment(int dim, const double *P0, const double *P1,
                      const double *Q, double tolerance_squared, double *t);
/* Closest points P0 + s V0 and P1 + t V1 of two 3D lines and their
 * midpoint.  Returns 0; 1 nearly parallel (pivot ratio below
 * AF_SQRT_EPSILON); AF_Solve2x2's -1 or -2 for zero or parallel directions
 * (outputs untouched). */
int AF_LineLineClosestPoints(const double *P0, const double *V0,
                             const double *P1, const double *V1, double *s,
                             double *t, double *midpoint);
/* Unit vector X perpendicular to the 3D vector V.  Returns 0; -1 when V
 * is zero (X zero). */
int AF_GetPerpendicularVector(const double *V, double *X);
/* A vector perpendicular to V in dim dimensions: for dim 3 the unit vector
 * of AF_GetPerpendicularVector, otherwise V's two largest components
 * exchanged with one sign changed, the rest 0 (not unit).  Returns 0; -1
 * for dim below 2 or a zero V. */
int AF_GetVectorPerpendicular(int dim, const double *V, double *Out);
/* Unit X and Y = N x X / |N x X| perpendicular to N (not necessarily unit)
 * and to each other.  Returns 0; -1 when N is zero. */
int AF_GetPerpendicularPair(const double *N, double *X, double *Y);

/* ========================================================================
 * SVD.cpp: singular value decomposition, and the release function of the
 * library's heap scratch vectors
 * ======================================================================== */

/* A = U diag(w) V^T for an m x n row-pointer matrix (AF_AllocateMatrix):
 * a becomes U, w gets the n singular values (>= 0, unsorted), v (n x n)
 * the right singular vectors as columns; max_it bounds the QR steps per
 * value (callers pass 30).  Returns 0; -1 for m < 2 or n < 2 (nothing
 * touched); -2 when a value does not converge (a, w, v partial);
 * AF_OUT_OF_MEMORY when its scratch cannot be allocated (nothing
 * touched). */
int AF_NRsvd(int max_it, int m, int n, double **a, double *w, double **v);
/* Frees *vector_addr (the address of any object pointer) and nulls it; a
 * null address or pointer is ignored. */
void AF_FreeVector(void *vector_addr);

/* ========================================================================
 * HSORT.cpp: heap sorts of an index permutation and of records in place
 * (neither stable)
 * ======================================================================== */

/* Comparisons: negative when the first operand sorts before the second. */
typedef int (*AF_HEAP_INDEX_COMPARE)(void *context, int i, int j);
typedef int (*AF_HEAP_RECORD_COMPARE)(const void *a, const void *b);
/* index[0..count-1] = 0..count-1 ordered ascending by compare(context, i,
 * j) by heap sort for every method; method 1 (a quick sort, which is not
 * implemented) also counts the warning "quick sort not implemented - using
 * heap sort.".  Not stable.  No result. */
void AF_HeapSortIndex(int method, void *context, int *index, int count,
                      AF_HEAP_INDEX_COMPARE compare);
/* Sorts count records of record_size bytes at base ascending by compare.
 * Returns 0, or AF_OUT_OF_MEMORY (records untouched) when the temporary
 * record of more than 64 bytes cannot be allocated. */
int AF_HeapSort(void *base, unsigned count, unsigned record_size,
                AF_HEAP_RECORD_COMPARE compare);

/* ========================================================================
 * AFNRODE.cpp: arc length of Bezier pieces and curves with tables and
 * their inversion, and rotation-minimising frames along a rail, by an
 * adaptive Runge-Kutta integrator
 * ======================================================================== */

/* Arc length of a Bezier piece from t0 to t1 (either order), with an
 * optional table of (t, s) pairs: *tab_count in is the capacity (below 3:
 * none), out the points stored.  Returns 0; -1 when the integration failed
 * (reported); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported) for a large
 * piece. */
int AF_LengthBezier(const AF_BEZIER *pBez, double t0, double t1,
                    double tolerance, int *tab_count, double *tab_t,
                    double *tab_s, double *length);
/* Arc length of a curve from t0 to t1 (t0 < t1, inside the domain), span
 * by span, with an optional table as AF_LengthBezier's.  Returns 0; 1 when
 * the table is too short for 2 (spans) + 1 points (warned; the length is
 * still computed, no table); -3 when a span's length failed (reported);
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported). */
int AF_LengthNurb(const AF_NURB *nurb, double t0, double t1, double tolerance,
                  int *tab_count, double *tab_t, double *tab_s,
                  double *length);
/* Parameters t[i] at which the arc length from t0 reaches the fractions
 * s[i] (rising, in [0, 1]) of the length of [t0, t1]; length is optional.
 * Returns the number of values whose refinement ended without a table
 * point within length x tolerance (0 normally); -1 the length failed; -2
 * the table is corrupted; -3 a table interval crosses a span; -4 the
 * refinement lost its target; -5 a Bezier length failed (each reported);
 * AF_OUT_OF_MEMORY (reported); AF_ILLEGAL_INPUT. */
int AF_ArcLengthPointsOnNurb(const AF_NURB *nurb, double t0, double t1,
                             int count, const double *s, double tolerance,
                             double *t, double *length);
/* The parameter at one fraction s of the length.  Returns as
 * AF_ArcLengthPointsOnNurb; a negative result is also reported here. */
int AF_ArcLengthPointOnNurb(const AF_NURB *nurb, double t0, double t1,
                            double s, double tolerance, double *t,
                            double *length);
/* The frame's X axis carried from t0 to t1 along a 3D rail without turning
 * about the tangent (X0 is first made unit and perpendicular to the
 * tangent at t0).  Returns 0; AF_ILLEGAL_INPUT (reported) when the rail has
 * no tangent at t0 or X0 is along it; the integrator's negative result
 * (reported; X1 then holds the projected start axis). */
int AF_EvBezierRPFrame(const AF_BEZIER *rail, double t0, double t1,
                       const double *X0, double *X1);

/* ========================================================================
 * AFNRDBR.cpp: Brent's one-dimensional minimisation with derivatives
 * ======================================================================== */

/* One-dimensional minimisation callback: stores f(t) and f'(t); returns 0
 * to go on, a positive value to stop at once (target met), a negative value
 * on failure. */
typedef int (*AF_DBRENT_FUNC)(void *ctx, double t, double *f, double *df);
/* Brent's minimisation with derivatives from the bracket (ax, bx, cx) (bx
 * between the others, f(bx) below both ends); tol relative, zeps absolute;
 * *t_addr = bx first.  Returns 0 converged; 2 after max_it iterations (the
 * best abscissa kept); the callback's non-zero result (the last good
 * abscissa kept); AF_ILLEGAL_INPUT for a null t_addr, max_it < 2, tol
 * outside (0, 1) or zeps <= 0. */
int AF_NRdbrent(AF_DBRENT_FUNC func, void *ctx, double ax, double bx,
                double cx, double tol, double zeps, int max_it,
                double *t_addr);

/* ========================================================================
 * PTEDIT.cpp: interactive point editing: control-point and edit-point
 * sessions on curves, handle bars, and surface nets edited through rows
 * ======================================================================== */
/* Interactive edits follow Begin, Apply (or Move), End on a record reached
 * through a handle: Begin clears the handle first, End frees the record and
 * clears it.  is_closed is AF_IsNurbClosed's answer: 0 open, 1 closed (the
 * last cv repeats the first), 2 periodic (the last order-1 cvs repeat the
 * first).  Whatever an edit writes into an independent cv is copied onto
 * its repeats. */

/* One control-point or edit-point edit.  The curve fields copy the curve's
 * record; its cv and knot arrays are the curve's own and the edit writes
 * into them, so the curve must outlive the edit. */
typedef struct AF_EDIT_INFO {
  int dim;
  int is_rat;
  int order;
  int cv_count;
  double *knot;
  double *cv;
  int reserved; /* 0 */
  int is_closed;
  int point_count;
  /* Control points: point_count pointers to points of dim doubles.  Edit
   * points: a row-pointer matrix of point_count rows of dim + is_rat
   * doubles, the first dim the Euclidean point. */
  double **points;
  const double *t;  /* parameters of the edit points (the caller's array) */
  double *greville; /* abscissae owned by a Greville edit, else null */
  int cv0, cv1;     /* first and last free cv */
  double **solution; /* cv1-cv0+1 rows of point_count weights */
  int *range; /* per free cv the first and last point with a weight (-1, -2: none) */
  double *contribution; /* point_count x dim: minus the fixed cvs' share, or null */
} AF_EDIT_INFO;

/* Control points: *cp_count independent points of dim doubles, divided by
 * their weights, in one block with the record.  Returns 0; AF_ILLEGAL_INPUT
 * (bad closedness, a missing output or curve, order below 2 or above
 * cv_count, dim below 1, no cvs, a periodic flag on a curve too short to
 * repeat order-1 cvs); AF_OUT_OF_MEMORY (reported). */
int AF_BeginCvEdit(AF_NURB *nurb, int is_closed, AF_EDIT_INFO **edit_info_addr,
                   int *cp_count_addr, double ***cp_addr);
/* Writes the points back (times each cv's weight; a cv of weight 0 stays)
 * and refreshes the repeats.  A null record is ignored. */
void AF_ApplyCvEdit(AF_EDIT_INFO *edit_info);
/* Frees the record's block and clears the handle; a null handle is
 * ignored. */
void AF_EndCvEdit(AF_EDIT_INFO **edit_info_addr);

/* Least-squares edit of cvs cv0..cv1 so that the curve passes through
 * t_count points at the parameters t (kept by pointer: the array must
 * outlive the edit); w null or per-point row weights; tension and
 * stiffness must not be negative and are not otherwise used.  *cp_addr
 * receives the point rows (the curve's current points).  Returns 0,
 * AF_ILLEGAL_INPUT, AF_OUT_OF_MEMORY, -2 a rational curve whose weight
 * function vanishes at a parameter, -3 the decomposition failed, -4 every
 * singular value negligible. */
int AF_EditNurbPointsBegin(AF_NURB *nurb, int is_closed, int cv0, int cv1,
                           int t_count, const double *t, const double *w,
                           double tension, double stiffness,
                           AF_EDIT_INFO **edit_info_addr, double ***cp_addr);
/* Edit points at the Greville abscissae of the independent cvs.  Returns as
 * AF_EditNurbPointsBegin, and -5 for a periodic curve whose abscissae do
 * not fit its domain. */
int AF_BeginGrevilleEdit(AF_NURB *nurb, int is_closed,
                         AF_EDIT_INFO **edit_info_addr, int *cp_count_addr,
                         double ***cp_addr);
/* Re-solves the free cvs from the point rows, refreshes the repeats and
 * re-evaluates the rows from the changed curve.  0 or AF_ILLEGAL_INPUT. */
int AF_ApplyGrevilleEdit(AF_EDIT_INFO *edit_info);
/* Frees the record and everything it owns.  0 or AF_ILLEGAL_INPUT. */
int AF_EndGrevilleEdit(AF_EDIT_INFO **edit_info_addr);

/* Handle bar at a curve parameter: a point and two tangent handles whose
 * lengths are the derivative times left_scale and right_scale.  The six
 * dim-vectors live in the same block after the record. */
typedef struct AF_HANDLEBAR_INFO {
  double M[3][3];          /* inverse basis matrix of the moved cvs */
  double W, dW;            /* weight function and derivative, right side */
  double W_left, dW_left;  /* the same on the left side */
  double t_right, t_left;
  double left_scale, right_scale;
  double *point_contribution; /* minus the unmoved cvs' share of the point */
  double *right_contribution; /* ... of the right derivative */
  double *left_contribution;  /* ... of the left derivative */
  double *P;
  double *D_right;
  double *D_left;
  double *moved_cv[3];  /* two cvs, a third at a corner */
  double *repeat_cv[3]; /* their repeats in a closed or periodic curve */
  AF_NURB *pNurb;
  int span;   /* span index, the evaluation hint */
  int corner; /* 1 at a knot of full multiplicity with a left span */
  int dim;
} AF_HANDLEBAR_INFO;

/* Opens a handle bar at t; the handles are dim-vectors written by the call,
 * t_lo and t_hi (optional) the parameter range an edit can change.
 * Returns 0, AF_ILLEGAL_INPUT, AF_OUT_OF_MEMORY, or -1 when no usable cvs
 * exist at t or their matrix is singular. */
int AF_BeginHandleBarEdit(AF_NURB *pNurb, int is_closed, double t,
                          AF_HANDLEBAR_INFO **ppHandleBarInfo,
                          double *LeftHandle, double *MiddleHandle,
                          double *RightHandle, double *t_lo, double *t_hi);
/* what_changed: 0 nothing, 1 the left handle, 2 the middle point, 3 the
 * right handle; the moved cvs are re-solved and all three handles
 * re-evaluated.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_MoveHandleBar(AF_HANDLEBAR_INFO *pHandleBarInfo, int what_changed,
                     double *LeftHandle, double *MiddleHandle,
                     double *RightHandle);
/* Clears *ppHandleBarInfo and frees the record.  0 or AF_ILLEGAL_INPUT. */
int AF_EndHandleBarEdit(AF_HANDLEBAR_INFO **ppHandleBarInfo);
/* A surface seen as the curves through the rows of its net along the
 * second direction (the first after a transpose when dir is odd), placed
 * at the Greville abscissae of the first. */
typedef struct AF_SRF_ROW_EDIT {
  AF_NURB_SRF *srf;
  int transposed;
  int dim;
  int is_rat;
  int order[2];
  int cv_count[2];
  double *knot[2];
  int reserved;
  double *cv;       /* private copy of the net, transposed when flagged */
  int row_count;
  AF_NURB *rows;    /* own their cvs, share knot[1] */
  double *greville; /* abscissae of the first direction */
} AF_SRF_ROW_EDIT;

/* Returns 0, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY (nothing kept). */
int AF_BeginSrfRowEdit(AF_NURB_SRF *srf, int dir, AF_SRF_ROW_EDIT *edit);
/* Re-interpolates the net copy through the rows: AF_GrevilleInterpolation's
 * result, or AF_ILLEGAL_INPUT. */
int AF_ApplySrfRowEdit(AF_SRF_ROW_EDIT *edit);
/* Writes the net back into the surface and frees the edit's arrays.
 * Returns 0 (AF_ILLEGAL_INPUT for a null record). */
int AF_EndSrfRowEdit(AF_SRF_ROW_EDIT *edit);

/* ========================================================================
 * BEZ_EV.cpp: evaluation of Bezier pieces (de Casteljau with derivatives
 * and the rational quotient rule), of power-basis forms, of four-point
 * cubics and of the torus
 * ======================================================================== */

/* Point and derivatives 0..der_count (P[k]) at t of the piece whose order
 * cvs are given on [a, b]; t outside extrapolates.  Returns 0; -1 when a
 * rational point cannot be formed (at infinity); AF_ILLEGAL_INPUT when
 * a >= b; AF_OUT_OF_MEMORY. */
int AF_EvBezierDer(int dim, int is_rat, int order, const double *cv, double a,
                   double b, double t, int der_count, double **P);
/* The point at t on [0,1]; AF_EvBezierDer's results. */
int AF_EvBezier(const AF_BEZIER *pBez, double t, double *Point);
/* The point at 0; AF_EvBezierDer's results. */
int AF_EvBezierStart(const AF_BEZIER *pBez, double *Point);
/* The point at 1; AF_EvBezierDer's results. */
int AF_EvBezierEnd(const AF_BEZIER *pBez, double *Point);
/* The point and first derivative at t; AF_EvBezierDer's results. */
int AF_EvBezier1Der(const AF_BEZIER *pBez, double t, double *Point,
                    double *D1);
/* The point and two derivatives at t; AF_EvBezierDer's results. */
int AF_EvBezier2Der(const AF_BEZIER *pBez, double t, double *Point,
                    double *D1, double *D2);
/* Point and unit tangent (Tangent may be null).  Returns 0, -3 for a
 * zero-length derivative, or AF_EvBezierDer's failure. */
int AF_EvBezierUnitTangent(const AF_BEZIER *pBez, double t, double *Point,
                           double *Tangent);
/* Point of a power-basis form (AF_BezierToPolynomial).  Returns 0, -1 for
 * a zero weight, -2 when all coefficients vanish, or AF_ILLEGAL_INPUT. */
int AF_EvPolynomialPoint(int dim, int is_rat, int order, const double *cv,
                         double t, double *Point);
/* Point (may be null) and first derivative (null: the point alone) of a
 * power-basis form.  Returns as AF_EvPolynomialPoint, or
 * AF_OUT_OF_MEMORY for a large form. */
int AF_EvPolynomial1Der(int dim, int is_rat, int order, const double *cv,
                        double t, double *Point, double *Der);
/* Point and/or first derivative (either may be null) at t of the cubic
 * with the Bezier points P0..P3 (dim doubles each).  No result. */
void AF_EvCubicBezier(int dim, const double *P0, const double *P1,
                      const double *P2, const double *P3, double t,
                      double *Point, double *Der);
/* Point (outputs[0]) and partial derivatives up to der_count of the torus
 * at the angles u (about its axis) and v (about the tube), placed: for
 * order n the next n + 1 entries, d^n/du^n first; null entries are
 * skipped.  Returns 0, or AF_ILLEGAL_INPUT for a null torus or table. */
int AF_TorusPoint(const AF_TORUS *pTorus, double u, double v, int der_count,
                  double **outputs);

/* ========================================================================
 * BEZ.cpp: in-place operations on Bezier cv arrays, and cubics through
 * points or from end tangents
 * ======================================================================== */

/* In place: the order cvs become power-basis coefficients.  No result. */
void AF_BezierToPolynomial(int cvdim, int order, double *cv);
/* Keeps [0,t] (side < 0) or [t,1] (side > 0) of a Bezier in place,
 * reparametrised to [0,1].  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_TrimBezier(double t, int side, int cvdim, int order, double *pBezCV);
/* AF_TrimBezier's worker, without checks, for cvs stride doubles apart:
 * side >= 1 keeps [t,1], otherwise [0,t].  No result. */
void AF_TrimBezierCvs(int cvdim, int order, int side, double *cv, int stride,
                      double t);
/* left gets the cvs of [0,t], right those of [t,1], each reparametrised
 * to [0,1]; left may be cv and right may start at left's last cv.  Returns
 * 0 or AF_OUT_OF_MEMORY. */
int AF_SplitBezierCvs(int cvdim, int order, const double *cv, double t,
                      double *left, double *right);
/* Writes the order+1 cvs of the same piece; new_cv may be cv (with room
 * for order+1).  No result. */
void AF_IncreaseBezierDegree(int cvdim, int order, const double *cv,
                             double *new_cv);
/* Changes the order in place: raising exactly, lowering only to 2 (the
 * chord).  Returns 0; 1 when the order already is new_order; -99
 * (reported) for another lowering; AF_ILLEGAL_INPUT. */
int AF_ChangeBezierOrder(int cvdim, int order, double *aBezCV, int new_order);
/* Changes the number of coordinates in place (extra ones dropped, new ones
 * zero, weights kept).  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_ChangeBezierDim(int dim, int is_rat, int order, double *aBezCV,
                       int new_dim);
/* In place: count dim-points become homogeneous points of weight 1 (the
 * array needs room for count (dim + 1) doubles).  No result. */
void AF_AddUnitWeights(int dim, int count, double *cv);
/* Same curve with the weights of cvs i0 and i1 set to w0 and w1 (only the
 * parametrisation changes).  Returns 0, -2 for a non-positive factor, or
 * AF_ILLEGAL_INPUT. */
int AF_ReweightBezier(int cvdim, int order, double *cv, int i0, double w0,
                      int i1, double w1);
/* cv i (all cvdim values) multiplied by c^i; nothing when c = 1.  No
 * result. */
void AF_ScaleBezierByPowers(double c, int cvdim, int order, double *cv);
/* 1 when the inner cvs advance strictly along the chord, 0 when not or the
 * ends coincide, -1 when a point cannot be formed. */
int AF_IsBezierMonotoneAlongChord(const AF_BEZIER *pBez);

/* Cubics here are four separate dim-points P0..P3 on [0,1]. */
/* Middle cv Q1 of the quadratic from P0 to P2 through P1 at its
 * chord-length parameter (the chord midpoint when degenerate); Q1 may be
 * an input.  No result. */
void AF_QuadraticBezierThrough3Points(int dim, const double *P0,
                                      const double *P1, const double *P2,
                                      double *Q1);
/* Inner cvs Q1, Q2 of the cubic from P0 to P3 through P1 and P2 at their
 * chord-length parameters (degenerate inputs give the raised quadratic,
 * the straight cubic, or Q1 = P1, Q2 = P2).  No result. */
void AF_CubicBezierThrough4Points(int dim, const double *P0, const double *P1,
                                  const double *P2, const double *P3,
                                  double *Q1, double *Q2);
/* Inner cvs from the end points and unit end tangents.  Returns 0; 1 for a
 * zero chord (P1 = P0, P2 = P3); -1 for dim < 1. */
int AF_CubicBezierFromEndTangents(int dim, const double *P0, const double *T0,
                                  const double *P3, const double *T3,
                                  double *P1, double *P2);
/* Least-squares factor s of both handles bringing the cubic at t nearest
 * Q.  Returns 0, or -1 (s = 1) when the handles vanish at t. */
int AF_CubicHandleScale(int dim, const double *P0, const double *P1,
                        const double *P2, const double *P3, double t,
                        const double *Q, double *s);
/* Inner cvs of the end-tangent cubic with both handles scaled so that it
 * passes near Pm (within tol when it can).  Returns 0; 1 nearly opposite
 * tangents; 2 chord within tol; -1 for dim < 1.  Outside 0, and whenever
 * scaling does not help, the end-tangent cvs are kept. */
int AF_CubicBezierFit(int dim, const double *P0, const double *T0,
                      const double *P3, const double *T3, const double *Pm,
                      double tol, double *P1, double *P2);

/* ========================================================================
 * BEZ_CLP.cpp: one-dimensional and box-constrained minimisation around the
 * closest-point searches: bracketing, closest points on Bezier pieces and
 * on four-point cubics, and conjugate gradients in a box
 * ======================================================================== */

/* Narrows [*t0, *t1] around a minimum of func with *t inside (max_it < 1:
 * 30 iterations from the midpoint); the three always receive the current
 * bracket.  Returns 0 (f(t) below both ends, or the iterations used up),
 * the callback's positive result, or -1 (an empty interval, t the
 * midpoint, or a failed evaluation, reported). */
int AF_BracketMinimum(AF_DBRENT_FUNC func, void *ctx, int max_it, double *t0,
                      double *t, double *t1);
/* Closest point on one Bezier piece on [0,1] within [t0, t1]: mode 0 from
 * the start value *t (falling back to a tree search), 1 on a Bezier tree
 * built for the call, 2 on the Bezier tree pBez.  Returns 0; 2 no
 * convergence; 3 a bracket end was chosen; -1 an evaluation failed or a
 * line through infinity; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_EvBezierClosestPoint(int mode, int dim, int is_rat, int order,
                            const void *pBez, double t0, double t1,
                            const double *P, double *t);
/* Moves *t (strictly inside (t0, t1), 0 <= t0 < t1 <= 1) to the parameter
 * of the four-point cubic's point nearest Q.  Returns 0; 1 when Brent met
 * its target (within tol) or ran out of iterations; -1 for bad input (no
 * report) or a failure. */
int AF_BezierFitError(int dim, const double *P0, const double *P1,
                      const double *P2, const double *P3, double t0,
                      double t1, const double *Q, double tol, double ttol,
                      int max_it, double *t);

/* Value and gradient callbacks of AF_MinimizeInBox: 0 on success; AF_CANCEL
 * or any other non-zero value is a failure. */
typedef int (*AF_BOX_VALUE_FUNC)(void *ctx, const double *point, double *f);
typedef int (*AF_BOX_GRADIENT_FUNC)(void *ctx, const double *point,
                                    double *grad);
/* Minimises fval over the box [pmin, pmax] by projected Polak-Ribiere
 * conjugate gradients with bracketing and Brent line searches; with
 * use_stop a value at or below stop_value ends the call.  x gets the point
 * (always inside the box).  Returns 0 converged or stop value reached; 1
 * iterations used up or a line search stopped early; AF_CANCEL; -1 another
 * callback failure; a negative Brent result; AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY for a large dim. */
int AF_MinimizeInBox(int dim, const double *start, const double *pmin,
                     const double *pmax, AF_BOX_VALUE_FUNC fval,
                     void *fval_ctx, AF_BOX_GRADIENT_FUNC fgrad,
                     void *fgrad_ctx, double tol, double zeps, int max_it,
                     int use_stop, double stop_value, double *x);

/* ========================================================================
 * TREE.cpp: span trees of curves and Bezier trees of pieces, and the
 * pruned closest-point search over them
 * ======================================================================== */

/* Every tree node starts with an AF_TREE_BASE: its kind code and its axis
 * box (room for 3 coordinates, dim of them used).  Kinds with the bit of
 * value 2 set have children. */
#define AF_TREE_INTERIOR 2
#define AF_TREE_BEZIER_LEAF 9
#define AF_TREE_SPAN_LEAF 17
#define AF_TREE_NURB_HEAD 1030

typedef struct AF_TREE_BASE {
  int kind;
  double box_min[3];
  double box_max[3];
} AF_TREE_BASE;

/* Interior node; the left child covers the smaller parameters. */
typedef struct AF_TREE_NODE {
  AF_TREE_BASE base;
  AF_TREE_BASE *left;
  AF_TREE_BASE *right;
} AF_TREE_NODE;

/* Leaf of a Bezier tree: the part [t0, t1] of the piece's [0,1], its cvs
 * reparametrised to [0,1]. */
typedef struct AF_BEZIER_TREE_LEAF {
  AF_TREE_BASE base;
  double t0, t1;
  double *cv;
} AF_BEZIER_TREE_LEAF;

/* Leaf of a span tree: one non-empty knot span [t0, t1]; span is its index
 * (the evaluation hint).  cv is the span's slot for its Bezier cvs, which
 * hold them once bezier is 1: a span whose control points are boxed
 * safely (positive weights, order up to 16) is turned into Bezier form
 * only when a search first reaches it, and until then its box is that of
 * its B-spline control points.  subtree is a Bezier tree of the span, made
 * when a search first needs it. */
typedef struct AF_SPAN_LEAF {
  AF_TREE_BASE base;
  double t0, t1;
  double *cv;
  int span;
  int bezier;
  AF_TREE_NODE *subtree;
} AF_SPAN_LEAF;

/* Boxes and Bezier forms of the spans of a curve that is searched without
 * its leaves and interior nodes (TREE.cpp). */
struct AF_SPAN_CACHE;

/* Head of a span tree (its root).  The tree points into pNurb, which must
 * stay unchanged and alive while the tree is used.  A search may build
 * span subtrees, so one tree serves one search at a time.
 * Of a non-rational curve of order 3..8 with at most 1024 spans the
 * leaves and the interior nodes are made only by AF_CompleteNurbTree
 * (built 0 until then): its searches box blocks of spans and the spans
 * themselves once, as they first reach them, in cache. */
typedef struct AF_NURB_TREE {
  AF_TREE_NODE node;
  int span_count;
  AF_SPAN_LEAF *leaves;
  int closed; /* AF_IsNurbClosed when the tree was built */
  const AF_NURB *pNurb;
  int refined; /* leaf boxes searches have tightened since the interior
                * boxes were last made the unions of their children's */
  int built;   /* 1 once the leaves and interior nodes are made */
  struct AF_SPAN_CACHE *cache; /* the searches' boxes while built is 0 */
} AF_NURB_TREE;

/* Closest point on a curve in [t0, t1] (cut to the domain): method 0 walks
 * from the start value *t across spans; 1 searches a span tree built for
 * the call; 2 searches the prebuilt tree that pNurb then points to.
 * Returns 0; 2 no convergence; 3 a bracket end was chosen; -1 an
 * evaluation failed; AF_ILLEGAL_INPUT (null pointers, t0 > t1, a method
 * outside 0..2, an interval outside the domain, a tree of a curve above
 * dim 3); AF_OUT_OF_MEMORY. */
int AF_EvNurbClosestPoint(int method, const void *pNurb, double t0, double t1,
                          const double *pPoint, double *t);
/* Builds the span tree of a curve of dim 1..3 (one leaf per non-empty
 * span, in one structure that points into the curve).  Returns 0;
 * AF_ILLEGAL_INPUT (also after "bad knot vector" when the spans do not
 * match the knots); AF_OUT_OF_MEMORY.  *ppNurbTree is null on failure. */
int AF_CreateNurbTree(const AF_NURB *pNurb, AF_NURB_TREE **ppNurbTree);
/* Makes the leaves and interior nodes of a tree whose searches have gone
 * without them (nothing when built is 1).  Returns 0; AF_ILLEGAL_INPUT
 * for a null tree. */
int AF_CompleteNurbTree(AF_NURB_TREE *pNurbTree);
/* Frees the tree and its span subtrees and nulls *ppNurbTree; a null
 * address or tree does nothing. */
void AF_FreeNurbTree(AF_NURB_TREE **ppNurbTree);
/* Builds a Bezier tree of 2^depth leaves (depth < 1: a default from the
 * order) in one block that AF_FreeVector frees.  Returns 0;
 * AF_ILLEGAL_INPUT (null pointers, dim outside 1..3, order < 2, is_rat not
 * 0 or 1, depth above 20); AF_OUT_OF_MEMORY.  *ppBezierTree is null on
 * failure. */
int AF_CreateBezierTree(int dim, int is_rat, int order, const double *pBezCV,
                        int depth, AF_TREE_NODE **ppBezierTree);

/* ========================================================================
 * offset.cpp: offsets of planar curves at a signed distance as chains of
 * Bezier segments (corners, gaps and self-crossings are cleaned up in
 * offset_join.cpp)
 * ======================================================================== */
/* Per-segment cache of the offset's crossing tests: the box and the fat
 * line (the band about the chord that holds the control polygon) of one
 * segment, in the plane frame (x, y).  A cache whose last.cv differs from
 * its segment's cv is stale. */
typedef struct AF_SEGMENT_CACHE {
  double box_min[2], box_max[2];
  double corner[4][2]; /* S+hmin n, E+hmin n, E+hmax n, S+hmax n */
  double S[2], E[2];
  double L;      /* chord length */
  double ux, uy; /* chord direction */
  double a, b;   /* unit left normal (-uy, ux) */
  double c;      /* a x + b y + c = 0 on the chord line */
  double hmin, hmax;
  AF_BEZIER last; /* the segment record the cache was built from */
} AF_SEGMENT_CACHE;

/* Crossing flags: where the crossing lies on its two segments. */
#define AF_CROSSING_START_I 1
#define AF_CROSSING_END_I 2
#define AF_CROSSING_START_J 4
#define AF_CROSSING_END_J 8
#define AF_CROSSING_REMOVE 128

/* One self-crossing of an offset: segments i < j at si and sj. */
typedef struct AF_OFFSET_CROSSING {
  int i, j;
  double si, sj;
  int group; /* 0, or shared by the entries of one geometric crossing */
  int flags;
} AF_OFFSET_CROSSING;

/* Corner styles of outer corners. */
#define AF_CORNER_ARC 1
#define AF_CORNER_CUBIC 2
#define AF_CORNER_SHARP 3
#define AF_CORNER_CHORD 4

/* Offset state: settings first (the caller zeroes the record and sets
 * them), then the results that successive AF_OffsetCurve calls append.
 * Emptied by AF_FreeOffsetState. */
typedef struct AF_OFFSET_STATE {
  int bKeepZ;        /* 0: flatten a 3-D curve onto its plane */
  int bUseSidePoint; /* distance from side_point */
  double distance;   /* signed, positive to the left */
  double side_point[3];
  double rel_tolerance; /* with the side point: tolerance = |distance| x this */
  double tolerance;     /* largest error of a segment; <= 0 no check */
  double plane_origin[3];
  double plane_normal[3]; /* unit */
  int bRefining;          /* internal: a piece is being split for tolerance */
  int bNoGapBridging;
  int bNoKnotTrim;
  int bFindCrossings;
  int corner_style; /* AF_CORNER_..., anything else leaves corners open */
  int bToleranceChecked; /* out: a curved segment passed the tolerance test */
  double side_t;         /* out: parameter nearest side_point */
  int bLoopTrimmed;      /* out: a trim kept only a closed loop */
  int count;
  AF_BEZIER *BezSeg;
  double (*t)[2]; /* [t0, t1] of the curve that segment i offsets */
  int crossing_count;
  AF_OFFSET_CROSSING *crossings;
  int array_length; /* capacity of BezSeg, t and cache */
  int pending_length;
  int crossing_length;
  int pending_count;
  AF_BEZIER *pending; /* corner pieces waiting to be merged */
  double *pending_t;
  double start_t;
  double start_point[3], start_tangent[3];
  double end_t;
  double end_point[3], end_tangent[3];
  double gap_tolerance; /* cached; 0 not yet computed */
  int first_new;        /* first segment of the current call */
  AF_SEGMENT_CACHE *cache;
  int bPartial; /* out: a tight part could not be cut out, so part of a
                   curve has no offset */
} AF_OFFSET_STATE;

/* Offsets [t0, t1] of a planar curve of dim 2 or 3 in pOS's plane and
 * appends Bezier segments to pOS.  Returns 0 (a tight part that could not
 * be cut out sets bPartial), AF_ILLEGAL_INPUT, or AF_OUT_OF_MEMORY
 * (reported; the record as it was before the call). */
int AF_OffsetCurve(const AF_NURB *pNurb, double t0, double t1,
                   AF_OFFSET_STATE *pOS);
/* Frees every array and cv array of the record and zeroes its counts; the
 * settings stay.  A null record is ignored. */
void AF_FreeOffsetState(AF_OFFSET_STATE *pOS);

/* ========================================================================
 * NURB_FIT.cpp: curves through given points: cubic interpolation (open,
 * closed, periodic, eight end conditions), Greville interpolation of any
 * order, and Hermite pairs to C1 cubics
 * ======================================================================== */

/* Input of AF_InterpolateNurb, cleared by the caller and then filled. */
typedef struct AF_INTERP_INPUT {
  int dim;
  int is_rat;        /* 1: each point carries a weight after dim coordinates */
  int stride;        /* doubles from one point to the next */
  int count;         /* >= 2; >= 3 when closed */
  const double *P;
  double uniformity; /* parameter exponent 1 - uniformity */
  int bKnotsAreSet;  /* parameters already in the result's knot[2..] */
  int is_closed;     /* 0 open, 1 closed, 2 periodic */
  const double *aEndVector[2]; /* start, end: vectors of methods 3..7 */
  int method[2];               /* start, end: end conditions 0..7 */
} AF_INTERP_INPUT;

/* Cubic through count packed dim-points; end_type 0 open, 1 closed, 2
 * periodic; optional end tangents (derivatives); knot_spacing 1 chord, 2
 * square root of chord, else uniform.  The record is cleared and gets new
 * arrays.  Returns 0; -1 bad input (a null record or points, dim < 1,
 * count < 2, end_type outside 0..2, a closed curve through 2 points or
 * with an end tangent, a periodic one with a start tangent); -2 degenerate
 * spacing or a zero pivot (arrays freed, record cleared);
 * AF_OUT_OF_MEMORY. */
int AF_InterpolatePoints(int dim, int count, const double *points,
                         int end_type, const double *start_tangent,
                         const double *end_tangent, int knot_spacing,
                         AF_NURB *nurb);
/* General cubic interpolant of an input record into pNurb (its knot and cv
 * arrays used when given; dim, order 4 and cv_count = count + 2, +1 when
 * closed, set).  Returns the solver's 0, -1 or -2 (0 for two points);
 * AF_ILLEGAL_INPUT (also for a zero weight, or preset knots without a
 * knot array); AF_OUT_OF_MEMORY (reported; record as it was). */
int AF_InterpolateNurb(const AF_INTERP_INPUT *pIn, AF_NURB *pNurb);
/* Re-solves cv[cv0..cv1] so that the curve passes through the targets they
 * hold (the first dim coordinates; weights already in place) at the
 * abscissae gt[cv0..cv1]; periodic: cv0..cv1 is one period and the repeats
 * are copied.  Returns 0; -1 a basis evaluation failed; -2 a row without
 * free entries; -3 the banded solve failed; -4 a zero weight function;
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_GrevilleInterpolation(int dim, int is_rat, int order, int cv_count,
                             double *cv, const double *knot, int periodic,
                             int cv0, int cv1, const double *gt);
/* (value, derivative) pairs at the start knot, each double inner knot and
 * the end knot (count rows of dim doubles) into the cvs of the C1 cubic on
 * knot, in place.  Returns 0, or -1 for count < 4 or odd, dim < 1, a null
 * array or an empty span (nothing changed). */
int AF_CubicSpanCvs(int dim, int count, const double *knot, double *data);

/* ========================================================================
 * FITTER.cpp: C1 cubic approximation within a tolerance of anything that
 * can be evaluated, by recursive splitting, and its helix, refit, family
 * and swept-helix front ends
 * ======================================================================== */
/* Curve evaluator of the fitter: writes the point at t (dim doubles) into
 * P and, when D is not null, the derivative (derivative mode) or a tangent
 * direction (tangent mode) into D.  At the fitter's quarter parameters P
 * holds on entry the midpoint of the neighbouring known points, a starting
 * guess.  Negative on failure. */
typedef int (*AF_FIT_EVAL)(void *ctx, double t, double *P, double *D);
/* Difference test: nonzero when the fitted point P_fit is too far from the
 * evaluated point P_eval. */
typedef int (*AF_FIT_DIFFER)(void *ctx, const double *P_eval,
                             const double *P_fit);

/* One recursive fit, shared by every level of the recursion.  t holds the
 * current interval at its eighths; P and D the points and derivatives at
 * t[0], t[4] and t[8].  The result arrays grow as spans are appended; the
 * caller takes them over (and frees them). */
typedef struct AF_FIT_INFO {
  int dim;
  AF_FIT_EVAL func;
  AF_FIT_DIFFER differ; /* null: the points coincide within tolerance */
  void *ctx;            /* passed to func and differ */
  double t[9];
  double *P[3];
  double *D[3];
  double tolerance;
  int check_count;      /* extra parameters at which every span is tested */
  const double *check_t;
  int cv_count;
  int cv_capacity;
  double *knot; /* cv_capacity + 3 values */
  double *cv;   /* cv_capacity points of dim doubles */
  int depth;
  int max_depth; /* largest depth reached */
  int use_derivatives;
} AF_FIT_INFO;

/* Fits the interval of fit->t with C1 cubic spans appended to fit's result
 * (callers pass depth 0; an interval may be split while depth < max_it).
 * Returns 0 every span met the tolerance; 1 some span was accepted at the
 * depth limit without meeting it; -1 a Bezier fit failed; -2 an evaluation
 * failed; -3 a check failed; -4 a zero-length span; -5 no control points;
 * AF_CANCEL; AF_OUT_OF_MEMORY (work space or result arrays); and
 * AF_ILLEGAL_INPUT (parameters not strictly increasing).  At depth 0 a
 * negative result frees and clears the result arrays. */
int AF_CubicNurbFitter(AF_FIT_INFO *fit, int depth, int max_it);
/* Cubic fitted to an evaluator over the nine parameters t (increasing, or
 * decreasing for a reversed result), tested also at the optional
 * check_t[0..check_count-1].  nurb is cleared and gets new arrays.
 * Returns the fitter's result; -1 the evaluator failed at t[0], t[4] or
 * t[8]; AF_ILLEGAL_INPUT. */
int AF_NurbFitToFunction(int dim, AF_FIT_EVAL func, void *ctx,
                         int use_derivatives, const double *t, int max_it,
                         double tolerance, int check_count,
                         const double *check_t, AF_NURB *nurb);
/* Cubic within tolerance of the helix about the axis through StartPoint,
 * pitch per turn, radius from r0 to r1 over turn_count turns (negative:
 * the other way round).  Returns 0 or 1 as the fitter; -1 null nurb or a
 * degenerate helix (zero axis, start point on the axis); -2 the fit
 * failed; AF_CANCEL; AF_OUT_OF_MEMORY. */
int AF_NurbFitToHelix(const double *AxisStart, const double *AxisDirection,
                      const double *StartPoint, double pitch,
                      double turn_count, double r0, double r1,
                      double tolerance, AF_NURB *nurb);
/* Cubic within tolerance of the curve winding turn_count times around the
 * tube while going once around the torus.  Returns the fit's result or
 * AF_ILLEGAL_INPUT. */
int AF_NurbFitToToroidalHelix(const AF_TORUS *pTorus, int turn_count,
                              double tolerance, AF_NURB *pNurb);
/* Cubic within tolerance of nurb on [t0, t1] (either order), split at the
 * first kink of cosine below kink_cos (kink_cos <= -1: no kink search);
 * with arc_length the result is parameterised by length on [0, L].
 * nurbfit is cleared and gets new arrays.  Returns the fit's result; -1
 * the fit failed; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_RefitNurb(const AF_NURB *nurb, double t0, double t1, double tolerance,
                 double kink_cos, int arc_length, AF_NURB *nurbfit);
/* One cubic fitted to count curves at once on the common parameter [0, 1]:
 * its dimension is the sum of theirs, each curve's coordinates following
 * the previous curve's.  t is null (whole domains) or holds [t[2i],
 * t[2i+1]] of curve i.  Returns the fit's result; -1 the fit failed;
 * AF_ILLEGAL_INPUT. */
int AF_NurbFitToNurbs(int count, const AF_NURB *N, const double *t,
                      double tolerance, double angle_tolerance,
                      AF_NURB *nurbfit);
/* Cubic helix (and with pHelix2 the second strand half a turn apart)
 * wound around a rail on [rail_t0, rail_t1] (the whole domain when rail_t0
 * >= rail_t1; closed when that is the domain of a closed rail), by
 * interpolating points_per_turn points a turn on rotation-minimising
 * frames.  A zero turn_count is the rail length over the pitch.  Returns
 * the interpolation solver's code; the frames' negative code; -1 no rail
 * tangent at the start; -2 StartPoint on the rail; -3 StartPoint along
 * the tangent; -4 no rail length; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_NurbFitToSweptHelix(const AF_NURB *pRail, double rail_t0,
                           double rail_t1, const double *StartPoint,
                           double pitch, double turn_count, double radius0,
                           double radius1, int points_per_turn,
                           AF_NURB *pHelix, AF_NURB *pHelix2);

/* ========================================================================
 * SWEEP.cpp: frames along rails (planar, rotation-minimising, between two
 * rails) and the surfaces swept by placing shape curves in those frames
 * ======================================================================== */
/* One frame along a rail: origin P, then the unit axes X, Y, T with
 * X x Y = T.  T is the rail's unit tangent for one-rail and planar frames
 * and the forward direction between two rails. */
typedef struct AF_FRAME {
  double P[3];
  double X[3];
  double Y[3];
  double T[3];
} AF_FRAME;

/* Frame from a rail derivative D and a unit plane normal N: T along D,
 * X = N x T, Y = T x X (Y = N when D lies in the plane).  Returns 0; -1
 * for a zero D (Y = N); -2 for D parallel to N (X, Y perpendiculars of T);
 * the frame is complete in every case. */
int AF_GetPlanarRailFrame(const double *D, const double *N, double *X,
                          double *Y, double *T);
/* Planar frames of a 3D rail at t[0..t_count-1].  Returns 0; -1 a rail
 * evaluation failed; -2 a planar frame failed (frames before the failing
 * one are filled); AF_ILLEGAL_INPUT. */
int AF_GetPlanarRailFrames(const double *N, const AF_NURB *rail, int t_count,
                           const double *t, AF_FRAME *frame);
/* Rotation-minimising frames of a 3D rail at the non-decreasing t[]; the
 * start X axis X0 (unit, perpendicular to the start tangent) is optional:
 * without it X starts along the principal normal, or along a perpendicular
 * of a straight start.  Returns 0; -1 the start evaluation failed; -2 zero
 * start derivative; -3 no start axis; -4 a later evaluation failed;
 * AF_ILLEGAL_INPUT (also for a bad X0); AF_OUT_OF_MEMORY for a rail of
 * order above 5 whose scratch cannot be had. */
int AF_Get1RailFrames(const double *X0, const AF_NURB *rail, int t_count,
                      const double *t, AF_FRAME *frame);
/* Frame between a point P0 (derivative D0) of one rail and P1 (D1) of the
 * other: origin the midpoint, X from P0 to P1, T forward; half_width
 * (optional) gets |P1 - P0| / 2.  Returns 0 rails apart; 1 rails meet
 * (half width 0, axes from the derivatives); -1 forward along the chord;
 * -2 meeting rails with no forward direction (fixed axes); -3 meeting
 * rails with (anti)parallel derivatives.  The frame is complete in every
 * case. */
int AF_Get2RailFrame(const double *P0, const double *D0, const double *P1,
                     const double *D1, double *half_width, double *origin,
                     double *X, double *Y, double *T);
/* Two-rail frames at t0[i] on rail0 and t1[i] on rail1 (rails of dim 2 or
 * 3; 2D rails lie in z = 0); half_width (optional) gets t_count values.
 * When the first frame finds the rails meeting, its X and Y are negated.
 * Returns 0; -1, -2 evaluation of the first, second rail failed; -3 a
 * frame failed; AF_ILLEGAL_INPUT. */
int AF_Get2RailFrames(const AF_NURB *rail0, const AF_NURB *rail1, int t_count,
                      const double *t0, const double *t1, double *half_width,
                      AF_FRAME *frame);

/* Input of the sweeps, cleared by the caller and then filled.  The shapes
 * are compatible 3D curves (one order, cv count and knot vector), placed
 * at increasing parameters on the rail(s). */
typedef struct AF_SWEEP_INPUT {
  int shape_count; /* at least 2 */
  int shape_is_rat;
  int shape_order;
  int shape_cv_count;
  const double *shape_knot;        /* shape_order + shape_cv_count - 2 */
  const double *const *shape_cv;   /* shape_count cv arrays */
  int is_closed;   /* the sweep closes on itself along u */
  int repeat_shape; /* open sweep: the last shape is the one before it,
                       carried into the last shape's frame */
  double tolerance; /* rail fitting tolerance, >= 0 */
  const AF_NURB *apRail[2];            /* rail 1 null for one rail */
  const double *aRailParameter[2];     /* the shapes' rail parameters */
  double plane_normal[3]; /* planar frames; all zero: fitted to the rail */
  int frame_option;       /* 1 planar frames, else rotation-minimising */
  int blend_option;       /* 0 local, 1 global blending of the shapes */
  double shape_tenacity;  /* blending sharpness exponent, used in [-5, 5] */
} AF_SWEEP_INPUT;

/* Called for each section of a two-rail sweep in order of u with the
 * section's rail parameters and the section as a curve whose cvs are its
 * column of the surface; it may change them in place.  The result is not
 * used. */
typedef int (*AF_SWEEP_SECTION_HOOK)(void *context, double t0, double t1,
                                     AF_NURB *section);

/* One-rail sweep: u along the rail (cubic, by arc length), v the shapes'.
 * The record is cleared except for knot[1] (used when given).  Returns 0;
 * -1 no rail tangent at the first shape; -2 no plane for planar frames;
 * -3 no u knots; -4 no frames; -5 the interpolation failed; -6 no
 * Greville abscissae; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY.  On a failure
 * after the knots the surface's cv and knot[0] are freed and cleared. */
int AF_1RailSweep(const AF_SWEEP_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
/* Two-rail sweep: the shapes are placed between the rails and scaled by
 * their half distance; hook (optional) adjusts each section.  Returns 0;
 * -2 no u knots; -3 no frames; -4 the interpolation failed; -6 no
 * Greville abscissae; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_2RailSweep(const AF_SWEEP_INPUT *pInput, void *hook_context,
                  AF_SWEEP_SECTION_HOOK hook, AF_NURB_SRF *pNurbSrf);

/* ========================================================================
 * LOFT.cpp: ruled and cubic surfaces through a row of compatible section
 * curves
 * ======================================================================== */
/* Input of the lofts, cleared by the caller and then filled.  The
 * sections share one order, cv count, knot vector, dimension and rational
 * flag; only their control points are used. */
typedef struct AF_LOFT_INPUT {
  int count;        /* >= 2; >= 3 when closed */
  const AF_NURB *N; /* count sections in loft order */
  double uniformity; /* parameter exponent 1 - uniformity */
  int bKnotsAreSet;  /* the section parameters already in knot[0] */
  int is_closed;     /* 0 open, 1 closed; 2 periodic (cubic loft) */
  int method[2];     /* cubic loft end conditions 0..7, start and end */
  const double *aEndVector[2]; /* a whole row of control points each */
} AF_LOFT_INPUT;

/* Surface through the sections, straight between consecutive ones: order
 * 2 across them (index 0), cv_count[0] = count (+1 closed, the first
 * section repeated).  The caller's knot[0], knot[1] and cv arrays are used
 * when given (knot[1] may be the first section's own), the others
 * allocated.  Returns 0; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported;
 * the record's arrays as they were). */
int AF_LoftNurbsRuled(const AF_LOFT_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
/* Cubic through the sections: order 4 across them, cv_count[0] = count + 2
 * (+1 closed or periodic), with the end conditions of the interpolation.
 * Returns 0; the solver's -1 or -2; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_LoftNurbsCubic(const AF_LOFT_INPUT *pInput, AF_NURB_SRF *pNurbSrf);

/* ========================================================================
 * FAIR.cpp: rebuilding curves through points evenly spaced by arc length,
 * and fairing cubics in place
 * ======================================================================== */
/* Input of AF_EditPointFit, cleared by the caller and then filled. */
typedef struct AF_EDIT_POINT_FIT_INPUT {
  const AF_NURB *pNurb;
  int edit_point_count; /* points to pass through */
  double tolerance;     /* above 0 with fewer than 3 points: 32 points */
  double periodic_angle; /* radians, for periodic_mode 0 */
  int periodic_mode; /* closed input: 0 periodic when the end tangents agree
                        within periodic_angle, 2 always periodic, other
                        values clamped */
  int method[2];     /* end conditions 0..2 of a clamped rebuild */
} AF_EDIT_POINT_FIT_INPUT;

/* Fairing parameters. */
typedef struct AF_FAIR_PARAMS {
  double tolerance; /* total move of an inner Bezier point, 0 no limit */
  double angle_tol; /* validated, not used */
  int clamp_start;  /* cvs held after the first one */
  int clamp_end;    /* cvs held before the last one */
  int extra_passes; /* passes after the first; negative: none */
} AF_FAIR_PARAMS;

/* Uniform cubic through points spaced evenly by arc length along the
 * curve, into pFitNurb (its arrays used when not null).  Returns the
 * solver's 0, -1 or -2; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (pFitNurb as
 * it was). */
int AF_EditPointFit(const AF_EDIT_POINT_FIT_INPUT *pInput, AF_NURB *pFitNurb);
/* Fairs a curve of order 2 to 4 in place (orders 2 and 3 come back as
 * cubics when something moved).  Returns 0 something moved; 1 nothing
 * moved; -1 order above 4 or a failed degree raise; AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY. */
int AF_FairNurb(const AF_FAIR_PARAMS *pF, AF_NURB *pNurb);

/* ========================================================================
 * G2BLEND.cpp: the cubic joining two points with matching tangents and
 * curvature vectors
 * ======================================================================== */
/* Input of the G2 blend: two ends, each a point, a unit tangent pointing
 * from the end into the blend and the wanted curvature vector
 * (perpendicular to the tangent); index 0 the start, 1 the end. */
typedef struct AF_G2_BLEND_INPUT {
  const double *point[2];
  const double *tangent[2];
  const double *curvature[2];
  AF_NURB *pNurb;        /* the result */
  double shape_factor;   /* a of the tangent rule (1.2) */
  double tangent_bias;   /* c of the tangent adjustment (0.5) */
  double tangent_gain;   /* g of the tangent adjustment (1.5) */
  double length_factor;  /* b of the tangent rule (0.5) */
  double curvature_bias; /* c of the curvature adjustment (0.7) */
  double curvature_gain; /* g of the curvature adjustment (1.5) */
  double reserved;       /* not read by the blend */
  int tangent_adjust;    /* non-zero: adjust the tangent handles */
  int curvature_adjust;  /* non-zero: adjust the curvature handles */
} AF_G2_BLEND_INPUT;

/* The cubic of 6 cvs and knots 0 0 0 0.33 0.67 1 1 1 into pInput->pNurb
 * (arrays it holds are reused: 6 cvs of 3 doubles, 8 knots).  Returns 0;
 * -1 when a held array does not fit or an end has no solution (arrays the
 * call allocated are freed); AF_OUT_OF_MEMORY (reported). */
int AF_G2BlendCurve(AF_G2_BLEND_INPUT *pInput);

/* ========================================================================
 * polyline.cpp: the growable polyline record: appending, joining, length,
 * extreme segments and simplification by tolerances
 * ======================================================================== */
/* Growable polyline: count points of dim coordinates, with optional
 * parameters and unit tangents; the three arrays share one capacity and
 * which exist is decided by the first append. */
typedef struct AF_POLYLINE {
  int dim;      /* coordinates per point; 0 until set */
  int count;    /* points */
  int capacity; /* points the arrays can hold */
  double *t;    /* one parameter per point (owned, may be absent) */
  double *P;    /* dim coordinates per point (owned, may be absent) */
  double *T;    /* dim tangent components per point (owned, may be absent) */
} AF_POLYLINE;

/* Zeroes the record and sets dim.  Returns 0, or AF_ILLEGAL_INPUT. */
int AF_InitPolyline(int dim, AF_POLYLINE *pPolyline);
/* Grows the existing arrays (all three when the record has no capacity
 * yet) to hold capacity points.  Returns 0, or AF_OUT_OF_MEMORY (the record
 * keeps its capacity). */
int AF_ReservePolyline(int capacity, AF_POLYLINE *pPolyline);
/* Appends one point; t (one double), P and T (dim doubles) may be null.
 * The first append creates only the arrays whose input is given; an input
 * whose array does not exist fails.  Returns 0, AF_ILLEGAL_INPUT or
 * AF_OUT_OF_MEMORY (the polyline unchanged). */
int AF_AppendPolylinePoint(const double *t, const double *P, const double *T,
                           AF_POLYLINE *pPolyline);
/* Frees the arrays and zeroes the record.  Returns 0. */
int AF_FreePolyline(AF_POLYLINE *pPolyline);
/* Sum of the segment lengths (0 for fewer than two points).  Returns 0 or
 * AF_LengthPolygon's failure. */
int AF_PolylineLength(const AF_POLYLINE *pPolyline, double *length);
/* Indices of the shortest and the longest segment (the first of equal
 * ones; segment 0 for fewer than three points); either may be null.
 * Returns 0. */
int AF_PolylineExtremeSegments(const AF_POLYLINE *pPolyline, int *shortest,
                               int *longest);
/* Appends the points of p2 from index skip on to p1: the dims must agree
 * and each array exist in both or neither (a fresh p1 takes p2's).
 * Returns 0, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY (p1 unchanged). */
int AF_AppendPolyline(AF_POLYLINE *p1, const AF_POLYLINE *p2, int skip);
/* Shrinks the arrays to the point count, which becomes the capacity (a
 * refused shrink keeps the larger arrays).  Returns 0. */
int AF_ShrinkPolyline(AF_POLYLINE *pPolyline);
/* Removes the points between first and last that the tolerances allow
 * (angle, deviation over chord, deviation, segment length; 0 or less:
 * unset); only polylines of dim 2 or 3 change.  Returns the number
 * removed. */
int AF_SimplifyPolyline(double angle, double rel_height, double height,
                        double max_length, int first, int last,
                        AF_POLYLINE *pPolyline);

/* ========================================================================
 * Mesh.cpp: the parameter-space mesh record and its operations, the
 * mesher's parameter records, and the mesh set-up of NURBS surfaces
 * ======================================================================== */
/* Parameter-space mesh of a surface: a grid of quad-tree cells over the
 * domain whose corners are (u,v) vertices sharing 3D points and normals,
 * edges between vertices, faces made of edges, and trimming boundaries.
 * Every element array reserves index 0 for "none"; a count of n means
 * elements 1..n-1 exist. */

/* Side bits of cells and of the domain; corners are sums (3, 6, 12, 9). */
#define AF_MESH_EAST 1
#define AF_MESH_NORTH 2
#define AF_MESH_WEST 4
#define AF_MESH_SOUTH 8

/* Slots of a cell's corners and children (NE, NW, SW, SE) and of its
 * neighbours (east, north, west, south). */
#define AF_MESH_NE 0
#define AF_MESH_NW 1
#define AF_MESH_SW 2
#define AF_MESH_SE 3
#define AF_MESH_E 0
#define AF_MESH_N 1
#define AF_MESH_W 2
#define AF_MESH_S 3

/* Cell flags: evaluation quadrant, the final mark, the culling mark and
 * the marks of boundary vertices at the corners NE, NW, SW, SE. */
#define AF_MESH_CELL_QUADRANT 0x0F
#define AF_MESH_CELL_FINAL 0x10
#define AF_MESH_CELL_CULLED 0x20
#define AF_MESH_CELL_CORNER_NE 0x40
#define AF_MESH_CELL_CORNER_NW 0x80
#define AF_MESH_CELL_CORNER_SW 0x100
#define AF_MESH_CELL_CORNER_SE 0x200
#define AF_MESH_CELL_CORNERS 0x3C0

/* Edge flags: boundary index, position in that boundary, use count (one
 * for the boundary, one per face), the domain-border mark and the removed
 * mark of edges of skipped boundaries. */
#define AF_MESH_EDGE_BOUNDARY_MASK 0x7FFu
#define AF_MESH_EDGE_POSITION_SHIFT 11
#define AF_MESH_EDGE_POSITION_MASK 0x3FFFu
#define AF_MESH_EDGE_USE_SHIFT 25
#define AF_MESH_EDGE_USE_MASK 0xFu
#define AF_MESH_EDGE_BORDER 0x20000000u
/* Set by the owner on a shared edge whose two faces meet at a crease. */
#define AF_MESH_EDGE_CREASE 0x40000000u
#define AF_MESH_EDGE_REMOVED 0x80000000u

/* Face flags: bit k set when the face walks edge k from its end to its
 * start; the flipped mark; the triangle field (bits 5-6, 1 for a
 * triangle); the kind (bits 7-8). */
#define AF_MESH_FACE_FLIPPED 0x10u
#define AF_MESH_FACE_TRIANGLE_FIELD 0x20u
#define AF_MESH_FACE_KIND_SHIFT 7
#define AF_MESH_FACE_KIND_MASK 0x3u
#define AF_MESH_KIND_TRIANGLE 1 /* three edges */
#define AF_MESH_KIND_QUAD_02 2  /* quad split along corners 0-2 */
#define AF_MESH_KIND_QUAD_13 3  /* quad split along corners 1-3 */

/* Largest number of boundaries a mesh can hold: the boundary index of an
 * edge has 11 bits. */
#define AF_MESH_MAX_BOUNDARIES 2047

/* Cells below the grid come from pool blocks of this many cells. */
#define AF_MESH_POOL_BLOCK_CELLS 1000

typedef struct AF_MESH_BOUNDARY {
  int index;
  int closed;  /* 1 when the last vertex index equals the first */
  int inner;   /* 1 for a hole */
  int skipped; /* set when the mesher skips the boundary */
  int count;   /* vertex indices; a closed loop repeats its first one */
  int *vertex; /* count vertex indices (owned) */
  int *edge;   /* count-1 edge indices (owned); edge i joins vertex i, i+1 */
  int next;    /* boundary continuing this one at its end; 0 none */
  int prev;    /* boundary continuing this one at its start; 0 none */
  int start_side, end_side; /* side codes of the end vertices on the border */
  int mark_start, mark_end; /* edges [mark_start, mark_end) run along the border */
  int piece_count;          /* monotone pieces, filled by the culling */
  int *piece_end;           /* last vertex of each piece (owned) */
  double umin, vmin, umax, vmax; /* box, filled by the culling */
} AF_MESH_BOUNDARY;

typedef struct AF_MESH_VERTEX {
  int index;
  int first_out; /* first edge starting here; continues through next_out */
  int first_in;  /* first edge ending here; continues through next_in */
  int next;      /* next vertex in a cell's extra list */
  int point;     /* index into pt; 0 while not evaluated */
  int normal;    /* index into nrm; 0 for none */
  int tag;       /* caller's mark; a tagged vertex survives AF_CleanMesh */
  int shared_id; /* owner's id of a point shared with other meshes; 0 none */
  double u, v;
} AF_MESH_VERTEX;

typedef struct AF_MESH_EDGE {
  int index;
  int next_out; /* next edge with the same start */
  int next_in;  /* next edge with the same end */
  int start, end;
  int face[2];  /* left face (runs start to end) and right face */
  uint32_t flags;
  /* Set by the owner on an edge shared with another mesh: that mesh's
   * identifier and the matching edge's index there; 0 none. */
  int nbr_face, nbr_edge;
} AF_MESH_EDGE;

typedef struct AF_MESH_FACE {
  int index;
  int edge[4];   /* walking order; edge[3] is 0 for a triangle */
  int normal[4]; /* per-corner normal slots, created 0 */
  uint32_t flags;
} AF_MESH_FACE;

typedef struct AF_MESH_CELL {
  int flags;
  struct AF_MESH_CELL *parent;       /* null for a grid cell */
  struct AF_MESH_CELL *child[4];     /* NE, NW, SW, SE; null for a leaf */
  struct AF_MESH_CELL *neighbour[4]; /* same-level cells E, N, W, S */
  int corner[4];                     /* vertex indices NE, NW, SW, SE */
  int extra;                         /* head of the list of further vertices */
} AF_MESH_CELL;

typedef struct AF_MESH_CELL_BLOCK {
  struct AF_MESH_CELL_BLOCK *next;
  int used;   /* cells handed out */
  int serial; /* 1 for the first block */
  AF_MESH_CELL cell[AF_MESH_POOL_BLOCK_CELLS];
} AF_MESH_CELL_BLOCK;

struct AF_MESH;

/* Surface evaluation: point P and unit normal N at (u,v) from the side that
 * quadrant names (1 from increasing u and v, 2 decreasing u, 3 decreasing
 * both, 4 decreasing v; 0 none).  A zero normal means none. */
typedef int (*AF_MESH_EVALUATE)(void *user_data, double u, double v,
                                int quadrant, double *P, double *N);
/* Stores point and normal of grid point (i, j): the mesher's own store,
 * handed to an AF_MESH_EVALUATE_GRID; 0 or a negative failure. */
typedef int (*AF_MESH_STORE)(struct AF_MESH *mesh, int i, int j,
                             const double *P, const double *N);
/* Evaluates every grid point and stores each through store.  grid_count
 * holds the numbers of grid values in u and v. */
typedef int (*AF_MESH_EVALUATE_GRID)(void *user_data, const int grid_count[2],
                                     double *const grid[2],
                                     struct AF_MESH *mesh, AF_MESH_STORE store);
/* Positive: split the leaf cell; 0: leave it final; negative: stop. */
typedef int (*AF_MESH_SUBDIVIDE)(void *user_data, struct AF_MESH *mesh,
                                 AF_MESH_CELL *cell);
typedef void (*AF_MESH_FREE_USER_DATA)(void *user_data);

typedef struct AF_MESH {
  int id;               /* identifier word, free for the owner; 0 unset */
  int grid_count[2];    /* grid cells in u and v */
  AF_MESH_CELL **rows;  /* row i: the grid cells (i, 0 .. nv-1) */
  double *grid[2];      /* grid values, grid_count[d]+1 each (owned) */
  int leaf_count;
  int bnd_capacity, bnd_count;
  AF_MESH_BOUNDARY *bnd;
  int vtx_capacity, vtx_count;
  AF_MESH_VERTEX *vtx;
  int edge_capacity, edge_count;
  AF_MESH_EDGE *edge;
  int face_capacity, face_count;
  AF_MESH_FACE *face;
  int pt_capacity, pt_count;
  double *pt; /* three doubles per point */
  int nrm_capacity, nrm_count;
  double *nrm; /* three doubles per normal; normal 0 is zero */
  double cos_tol;         /* -2.0 when unset */
  double rel_height_tol2; /* 1.0 when unset */
  double length_tol2;     /* 1e300 when unset */
  double height_tol2;     /* 1e300 when unset */
  void *user_data;
  AF_MESH_SUBDIVIDE subdivide;
  AF_MESH_EVALUATE evaluate;
  AF_MESH_FREE_USER_DATA free_user_data;
  int closed[2];      /* 0 open, 1 seam shares points, 2 points and normals */
  int side_vertex[4]; /* first vertex of each collapsed side E, N, W, S */
  int triangulated;   /* 0 not yet, 1 built, 2 cancelled */
  int sorted, culled, finished, cleaned;
  AF_MESH_CELL_BLOCK *pool_first, *pool_last;
  AF_MESH_CELL_BLOCK *pass_block; /* where the next refinement pass starts */
  int pass_next;
  double prepare_time, grid_time, refine_time, boundary_time, sort_time,
      cull_time, cell_triangulate_time, region_triangulate_time, clean_time;
  int split_count;
} AF_MESH;

/* Appends a vertex and files it at the head of the extra list of the leaf
 * holding (u, v) (searched from cell, which may be null), clamped into
 * that leaf.  Returns the vertex index, or AF_OUT_OF_MEMORY. */
int AF_MeshAddParamVertex(AF_MESH *pMesh, int point, int normal, double u,
                          double v, AF_MESH_CELL *cell);
/* The corner or extra vertex of the leaf holding (u, v) at exactly that
 * parameter; 0 when none. */
int AF_MeshFindVertexAtParam(const AF_MESH *pMesh, double u, double v);
/* Appends a copy of the 3D point.  Returns its index, or
 * AF_OUT_OF_MEMORY. */
int AF_MeshAddPoint(AF_MESH *pMesh, const double *P);
/* Appends a copy of the 3D normal (normal 0 stays the zero vector).
 * Returns its index, or AF_OUT_OF_MEMORY. */
int AF_MeshAddNormal(AF_MESH *pMesh, const double *N);
/* First and last grid value in direction dir (0 u, 1 v); either output may
 * be null.  Returns 0, or AF_ILLEGAL_INPUT for a bad direction. */
int AF_GetMeshDomain(const AF_MESH *pMesh, int dir, double *start,
                     double *end);
/* Reverses every face and negates every normal.  Returns 0. */
int AF_FlipMesh(AF_MESH *pMesh);
/* Frees the mesh (releasing the user data through free_user_data) and
 * nulls the caller's pointer; a null address or pointer is ignored. */
void AF_DestroyMesh(AF_MESH **ppMesh);

/* Input of the adaptive surface mesher; the caller frees it after
 * AF_MeshSurface, which keeps copies of what it needs. */
typedef struct AF_MESH_PARAMS {
  int closed[2];     /* 0 open, 1 closed (shared points), 2 shared normals too */
  int singular[4];   /* side E, N, W, S collapses to one point */
  int grid_count[2]; /* grid values in u and v, at least 2 each */
  double *grid[2];   /* increasing grid values; the ends are the domain's */
  double length[2];  /* longest sampled iso-curve along u and v */
  double *iso_cv[2]; /* control points of those iso-curves */
  int pass_limit;    /* refinement depth limit; below 1 means 6 */
  int cell_limit;    /* leaf cell limit; below 1 means 500000 */
  void *user_data;
  AF_MESH_EVALUATE evaluate; /* required */
  AF_MESH_EVALUATE_GRID evaluate_grid; /* optional */
  AF_MESH_FREE_USER_DATA free_user_data; /* optional */
  double cos_tol;        /* set when 0 < value < 1 */
  double rel_height_tol; /* set when 0 < value < 1 */
  double length_tol;     /* set when 0 < value < 1e150 */
  double height_tol;     /* set when 0 < value < 1e150 */
  AF_MESH_SUBDIVIDE subdivide; /* null: the mesher's tolerance test */
  int no_clean;                /* mark the new mesh as cleaned */
  double prepare_time;
} AF_MESH_PARAMS;

/* The caller's mesh settings that AF_MeshNurbSrf reads (the application
 * fills them from its mesh dialog and the bridge adjusts them). */
typedef struct AF_MESH_OPTIONS {
  double aspect;     /* largest ratio of grid cell sizes; below 1 no limit */
  int unused_word;   /* a word of the callers', not read here */
  int min_cells;     /* smallest number of grid cells */
  int max_cells;     /* largest number, when positive and below max_triangles/2 */
  int uniform;       /* nonzero: no refinement, the grid is the mesh */
  int one_size;      /* the application's flag for one cell size across a solid */
  int max_triangles; /* above 1: the cell limit is half of it */
  int no_clean;      /* copied to the parameter record */
  int angle_unit;    /* AF_ANGLE_DEGREES, AF_ANGLE_GRADS, else radians */
  double angle;      /* largest angle between neighbouring normals */
  double rel_height; /* largest chord deviation over chord length */
  double max_height; /* largest deviation of the iso-curve polylines */
} AF_MESH_OPTIONS;

/* Builds the mesher's parameter record for a surface over its domain, or
 * over [ustart, uend] x [vstart, vend] where that lies inside it: the grid
 * sized from sampled iso-curves, collapsed and closed sides, the NURBS
 * evaluators and the options' tolerances.  *ppInput gets the record (the
 * caller frees it with free()), null on failure.  Returns AF_SUCCESS,
 * AF_ILLEGAL_INPUT (a null ppInput, surface or options, or a failed side
 * or closedness test) or AF_OUT_OF_MEMORY. */
int AF_MeshNurbSrf(const AF_NURB_SRF *pSrf, double ustart, double uend,
                   double vstart, double vend, const AF_MESH_OPTIONS *options,
                   AF_MESH_PARAMS **ppInput);

/* ========================================================================
 * MESHNURB.cpp: the adaptive surface mesher, and the polylines of curves
 * ======================================================================== */

/* Builds and refines the mesh of a surface given by callbacks into
 * *ppMesh, which from then on owns user_data.  Returns 0; AF_ILLEGAL_INPUT
 * for missing or non-increasing grids or a missing evaluator;
 * AF_OUT_OF_MEMORY (*ppMesh null, user_data not released).  A cancel from
 * the subdivision callback only ends the refinement. */
int AF_MeshSurface(const AF_MESH_PARAMS *params, AF_MESH **ppMesh);
/* Appends the polyline of a curve (dim 1 to 3) over [t0, t1] (the whole
 * domain unless t0 < t1 inside it; include_start adds the start point)
 * within the tolerances (angle, rel_height, height, max_length; 0 or less:
 * unset), optionally resampled at even arc length (count >= 1, or an
 * evenness ratio >= 1 that the segments miss).  Returns 0 or the
 * arc-length sampling's result; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_NurbToPolyline(const AF_NURB *pNurb, double t0, double t1,
                      int include_start, int count, int sub, double angle,
                      double rel_height, double ratio, double height,
                      double max_length, AF_POLYLINE *pPolyline);
/* Appends the curve sampled at count x sub equal arc-length steps over the
 * range; with sub >= 2 each group of sub steps is simplified by the
 * tolerances.  Returns 0, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_NurbToPolylineByArcLength(const AF_NURB *pNurb, double t0, double t1,
                                 int include_start, int count, int sub,
                                 double angle, double rel_height,
                                 double height, double max_length,
                                 AF_POLYLINE *pPolyline);

/* ========================================================================
 * MESH_BND.cpp: trimming boundaries of a parameter-space mesh
 * ======================================================================== */

/* Adds a trimming loop or piece of vcnt vertices vi (a closed loop repeats
 * its first vertex), inner nonzero for a hole; ei gives its existing edges
 * or null to create them; refine refines the cells around its vertices.
 * Returns AF_SUCCESS (also when a consistency check rejects the boundary:
 * reported, nothing added); AF_ILLEGAL_INPUT (bad arguments, a vertex
 * outside the domain, an inner vertex on its border); AF_FAILURE when the
 * mesh already holds AF_MESH_MAX_BOUNDARIES; AF_OUT_OF_MEMORY. */
int AF_AddMeshBoundary(AF_MESH *pMesh, int inner, int refine, int vcnt,
                       const int *vi, const int *ei);
/* AF_AddMeshBoundary with refinement around the vertices; its results. */
int AF_AddMeshTrimBoundary(AF_MESH *pMesh, int inner, int vcnt, const int *vi,
                           const int *ei);

/* ========================================================================
 * mesh_tri.cpp: turning a parameter-space mesh into faces, cleaning it,
 * and triangulating planar polygons
 * ======================================================================== */

/* Finishes the mesh once: balances closed seams, sorts and closes the
 * boundaries, culls the cells and builds the faces.  Returns AF_SUCCESS
 * (at once when already finished), AF_CANCEL or AF_OUT_OF_MEMORY. */
int AF_FinishMesh(AF_MESH *pMesh);
/* Finishes the mesh if needed, releases the user data, replaces the cell
 * tree by one cell holding every vertex, drops skipped boundaries and
 * compacts vertices, points and normals; the record moves (*ppMesh is
 * updated).  Returns 0; -1 for a null address or mesh; AF_FinishMesh's
 * failure; AF_OUT_OF_MEMORY. */
int AF_CleanMesh(AF_MESH **ppMesh);
/* Triangulates a planar polygon of point_count 3D points (point_stride
 * doubles apart) into 0-based index triples, triangle i at triangle + i x
 * tri_stride.  Returns 0; -1 when no plane fits or a part has no
 * admissible apex (the triangles written stay); AF_ILLEGAL_INPUT;
 * AF_OUT_OF_MEMORY. */
int AF_TriangulatePolygon(int point_count, int point_stride, const double *P,
                          int tri_stride, int *triangle);

/* ========================================================================
 * AF_IO.cpp: the chunked binary container of the model file: the 32-byte
 * file start and its start chunk, chunk headers with back-patched lengths,
 * raw reads and writes with the running CRC-16.  Integers are
 * little-endian on disk.
 * ======================================================================== */

/* The file start: this magic, then the version as eight characters. */
#define AF_FILE_MAGIC "3D Geometry File Format "
#define AF_FILE_START_SIZE 32

/* Chunk header record of the chunked file layer; one per chunk being
 * written or read, owned by the caller. */
typedef struct gooheader {
  uint32_t typecode;
  int32_t length;
  long length_position; /* file offset of the chunk's length word (writer) */
  FILE *file;
  int crc_flag;
  uint16_t crc;
} gooheader;

/* Receives the start chunk's text, terminated, for the call only. */
typedef void (*AF_START_TEXT_CALLBACK)(const char *text);

/* Writes count bytes (none for 0) and feeds them to the CRC when the
 * header's crc_flag is set.  Returns 0 or AF_UNABLE_TO_WRITE. */
int AF_Write(size_t count, const void *data, gooheader *header);
/* Reads count bytes, feeding the CRC as AF_Write.  Returns 0,
 * AF_END_OF_FILE (a 4-byte request at the end of the file) or
 * AF_UNABLE_TO_READ. */
int AF_Read(size_t count, void *data, gooheader *header);
/* Reads one little-endian 32-bit integer.  Returns 0 or AF_Read's code. */
int AF_ReadInt(int32_t *value, gooheader *header);
/* Reads count bytes; nothing for count < 1.  Returns 0 or AF_Read's
 * code. */
int AF_ReadArray(int count, void *data, gooheader *header);
/* Writes a 32-bit length, then the characters without terminator (a null
 * text is empty).  Returns 0 or AF_UNABLE_TO_WRITE (also for a text longer
 * than INT32_MAX). */
int AF_WriteString(const char *text, gooheader *header);
/* Moves count bytes on from the current position.  Returns 0 or
 * AF_UNABLE_TO_SEEK. */
int AF_Skip(long count, gooheader *header);
/* Clears the header and writes the typecode and the length word as given
 * (a long chunk passes 0 and lets AF_EndWriteChunk patch it; a short one,
 * typecode bit 31 set, its value).  Returns 0, AF_ILLEGAL_INPUT,
 * AF_UNABLE_TO_WRITE or AF_UNABLE_TO_SEEK. */
int AF_BeginWriteChunk(uint32_t typecode, int32_t length, gooheader *header,
                       FILE *file);
/* Back-patches the length word with the bytes written after it and returns
 * to the end.  Returns 0, AF_UNABLE_TO_SEEK or AF_UNABLE_TO_WRITE (also
 * for a chunk beyond 2 GiB). */
int AF_EndWriteChunk(gooheader *header);
/* Reads of file from here on are served from the size bytes at bytes, the
 * file's whole content, until AF_EndMemoryRead; bytes stays the caller's.
 * AF_Read, AF_Skip, AF_ReadFileStart and the calls below then never touch
 * the stream itself.  One stream at a time.  Returns 0, or
 * AF_ILLEGAL_INPUT while another stream has one. */
int AF_BeginMemoryRead(FILE *file, const void *bytes, size_t size);
/* Returns 0, or AF_ILLEGAL_INPUT when file has no memory read. */
int AF_EndMemoryRead(FILE *file);
/* ftell, fseek and fread (count bytes) of a stream, served from its memory
 * read or its memory image when it has one; a position may pass the end
 * as a file's may. */
long AF_Tell(FILE *file);
int AF_Seek(FILE *file, long offset, int whence);
size_t AF_ReadBytes(void *data, size_t count, FILE *file);
/* Chunks written to file from here on are composed in memory, so that
 * back-patching a length costs no seek of the stream; one stream at a
 * time.  Returns 0, AF_UNABLE_TO_SEEK when the stream cannot tell its
 * position, or AF_ILLEGAL_INPUT while another stream has one. */
int AF_BeginMemoryImage(FILE *file);
/* Writes file's memory image so far to the stream once it holds at least
 * least bytes, and starts it again empty; only between chunks, with none
 * open (a later back-patch into what was written fails with
 * AF_UNABLE_TO_SEEK).  Returns 0, AF_UNABLE_TO_WRITE, or AF_ILLEGAL_INPUT
 * when file has no image. */
int AF_FlushMemoryImage(FILE *file, size_t least);
/* Ends file's memory image: writes it to the stream when keep is set, and
 * frees it.  Returns 0, AF_UNABLE_TO_WRITE, or AF_ILLEGAL_INPUT when file
 * has no image. */
int AF_EndMemoryImage(FILE *file, int keep);
/* Reads a chunk's typecode and length into the header.  Returns 0,
 * AF_ILLEGAL_INPUT, AF_END_OF_FILE or AF_UNABLE_TO_READ. */
int AF_BeginReadChunk(gooheader *header, FILE *file);
/* Skips the data of a long chunk whose header was read (a short chunk has
 * none).  Returns 0; AF_ILLEGAL_INPUT for a null header or file, or
 * (unreported) a length below 1; AF_UNABLE_TO_SEEK. */
int AF_SkipChunk(gooheader *gooheader);
/* Starts the CRC of the chunk's data (register 1).  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_BeginChunkCRC(gooheader *header);
/* Writes the CRC, high byte first, so that the register ends at 0.
 * Returns 0, AF_UNABLE_TO_WRITE, AF_CRC_FAILED (the register is not 0
 * afterwards) or AF_ILLEGAL_INPUT. */
int AF_WriteChunkCRC(gooheader *header);
/* Feeds two zero bytes through the register (the augmented form).  No
 * result. */
void AF_AugmentCRC(uint16_t *crc);
/* The CCITT register after count bytes of data.  Returns the new value. */
uint16_t AF_UpdateCRC(uint16_t crc, size_t count, const unsigned char *data);
/* Reads the two CRC bytes; the register must then be 0.  Returns 0,
 * AF_CRC_FAILED, AF_Read's code or AF_ILLEGAL_INPUT. */
int AF_ReadChunkCRC(gooheader *header);
/* Writes the file start and the start chunk (typecode 1) with the time,
 * units, build, interface, optional contact lines and notes.  Returns 0,
 * the first failing write's code, or AF_ILLEGAL_INPUT. */
int AF_WriteFileStart(int units, const char *interface_text, const char *notes,
                      int contact_flag, FILE *file);
/* Checks the file start and the start chunk and passes the start text to
 * the callback when given.  Returns 0 (positioned at the chunk after the
 * start chunk), AF_UNEXPECTED_VALUE, AF_OUT_OF_MEMORY, a read code or
 * AF_ILLEGAL_INPUT. */
int AF_ReadFileStart(int *version_number, AF_START_TEXT_CALLBACK callback,
                     FILE *file);

/* ========================================================================
 * IGESR.cpp: the IGES reader's file layer: the reader record, the start,
 * global and directory sections read on opening, and closing
 * ======================================================================== */
/* One directory entry of an IGES file (two D records). */
typedef struct AF_IGES_DE {
  int type;            /* entity type number */
  int pdata;           /* first P record of the entity, 1-based in the P section */
  int structure;
  int line_font;
  int level;
  int view;
  int xform_pointer;   /* directory pointer of a transformation, 0 for none */
  int label_display;
  int status;          /* blank bits 0-3, subordinate 4-7, entity use 8-11, hierarchy 12-15 */
  int sequence_number; /* the entry's directory pointer (odd) */
  int line_weight;
  int color;
  int param_line_count;
  int form;
  char label[9];
  int subscript;
  void *pEntity;       /* entity record once read, owned by the entry */
  /* The reader's own bookkeeping: AF_IGES_READING while the entity's
   * parameters are being read, AF_IGES_READ_FAILED (with the result in
   * read_rc) once a read failed, else 0. */
  int read_state;
  int read_rc;
} AF_IGES_DE;

/* Values of read_state. */
#define AF_IGES_READING 1
#define AF_IGES_READ_FAILED 2

/* Entity-use value that marks a curve in a surface's parameter space. */
#define AF_IGES_USE_PARAMETRIC 5

/* Reader record.  The caller zeroes it, sets current_file_name, pFile (raw
 * bytes, seekable) and optionally pJournal, then calls AF_IGESR_Begin. */
typedef struct AF_IGESR_FILE {
  char current_file_name[1024];
  FILE *pFile;
  FILE *pJournal;
  char start_line[32][73];
  char param_delimiter;
  char record_delimiter;
  char sender_product_id[256];
  char sender_file_name[1024];
  char system_id[256];
  char preprocessor_version[256];
  int integer_bits;
  int float_max_power;
  int float_digits;
  int double_max_power;
  int double_digits;
  char receiver_product_id[256];
  double model_scale;
  int unit_flag;
  char unit_name[32];
  int line_weight_count;
  double max_line_width;
  int file_date[6]; /* year, month, day, hour, minute, second */
  double min_resolution;
  double max_coordinate;
  char author[256];
  char organization[256];
  int iges_version;
  int drafting_standard;
  int model_date[6];
  int DE_count;
  AF_IGES_DE *DE_table;
  int record_length;
  int line_columns; /* data columns of the current record: 72, or 64 on P */
  char section;     /* letter of the current section */
  char line[88];    /* the current record, terminated after column 80 */
  int column;       /* next column to parse, 0-based */
  long P_offset;    /* file offset of the first P record */
  int line_DE_pointer; /* directory pointer of the current P record, else 0 */
  /* The reader's own bookkeeping, set by AF_IGESR_Begin. */
  long long file_size;  /* bytes in the file, bounds every count read */
  int entity_depth;     /* nesting of AF_IGESR_GetEntity through references */
  int entity_pointer;   /* entry whose parameters are being read, else 0 */
} AF_IGESR_FILE;

/* Reads the start, global and directory sections (the reader record is
 * reset first, keeping current_file_name, pFile and pJournal).  Returns 0;
 * AF_ILLEGAL_INPUT; AF_UNABLE_TO_READ, AF_UNABLE_TO_SEEK; AF_NOT_ASCII_FILE
 * for control bytes; AF_UNEXPECTED_VALUE for any breach of the format;
 * AF_OUT_OF_MEMORY; or the code of a stop request from AF_CheckCancel. */
int AF_IGESR_Begin(AF_IGESR_FILE *pIGESRfile);
/* Frees every entity record and the directory table; closes no file.
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_End(AF_IGESR_FILE *pIGESRfile);

/* ========================================================================
 * IGESR_DIR.cpp: directory lookup and order
 * ======================================================================== */

/* Sort key codes of AF_IGESR_SortEntities; a key list ends with 0. */
#define AF_IGES_SORT_TYPE_FORM 1
#define AF_IGES_SORT_LEVEL 2
#define AF_IGES_SORT_COLOR 3
#define AF_IGES_SORT_ENTITY_USE 4
#define AF_IGES_SORT_BLANK 5
#define AF_IGES_SORT_SUBORDINATE 6
#define AF_IGES_SORT_LABEL 7
#define AF_IGES_SORT_SEQUENCE 8

/* Sets *ppDE (nulled first) to the entry with the directory pointer
 * DE_Pointer.  Returns 0, or AF_ILLEGAL_INPUT for a pointer below 1, even
 * or beyond the directory. */
int AF_IGESR_GetDE(AF_IGESR_FILE *pIGESRfile, int DE_Pointer, AF_IGES_DE **ppDE);
/* Fills index (DE_count ints) with the directory pointers of all entries in
 * the order of the key list (codes ending with 0; unknown codes skipped).
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_SortEntities(AF_IGESR_FILE *pIGESRfile, const int *keys, int *index);

/* ========================================================================
 * IGESR_ENT.cpp: entity records and the curve entities, read by
 * AF_IGESR_GetEntity
 * ======================================================================== */

/* Entity records of AF_IGESR_GetEntity.  Each is one zero-filled block
 * owned by its directory entry; it begins with the entity's placement (the
 * transformation its entry names, composed along the chain), followed by
 * the entity's fields as the file writes them (the placement is not
 * applied).  Arrays sized by the file follow the record in the same block. */
typedef struct AF_IGES_ENTITY_100 { /* circular arc */
  AF_XFORM xform;
  double center[2], start[2], end[2];
  double z;
} AF_IGES_ENTITY_100;

typedef struct AF_IGES_ENTITY_102 { /* composite curve */
  AF_XFORM xform;
  int count;
  int *curves; /* directory pointers of the members */
} AF_IGES_ENTITY_102;

typedef struct AF_IGES_ENTITY_104 { /* conic arc */
  AF_XFORM xform;
  double coefficients[6]; /* A x^2 + B x y + C y^2 + D x + E y + F = 0 */
  double start[2], end[2];
  double z;
} AF_IGES_ENTITY_104;

typedef struct AF_IGES_ENTITY_110 { /* line */
  AF_XFORM xform;
  double start[3], end[3];
} AF_IGES_ENTITY_110;

typedef struct AF_IGES_ENTITY_116 { /* point (116) and direction (123) */
  AF_XFORM xform;
  double point[3];
} AF_IGES_ENTITY_116;

typedef struct AF_IGES_ENTITY_124 { /* transformation matrix */
  AF_XFORM xform;
  AF_XFORM matrix; /* rows R11 R12 R13 T1 .. R31 R32 R33 T3, then 0 0 0 1 */
} AF_IGES_ENTITY_124;

typedef struct AF_IGES_ENTITY_130 { /* offset curve */
  AF_XFORM xform;
  int base_curve, distance_flag, function_curve, function_index, taper_type;
  double d1, d2, td1, td2, tt1, tt2;
  double normal[3]; /* unit normal of the offset plane */
} AF_IGES_ENTITY_130;

typedef struct AF_IGES_ENTITY_106 { /* copious data */
  AF_XFORM xform;
  int count;         /* points of a point list (forms 1 to 3), else 0 */
  double *points;    /* 3 doubles each */
  double *vectors;   /* form 3 only, 3 doubles each */
  AF_NURB *polyline; /* forms 11, 12 and 63 only */
} AF_IGES_ENTITY_106;

/* Parametric spline curve (112) and rational B-spline curve (126). */
typedef struct AF_IGES_ENTITY_126 {
  AF_XFORM xform;
  AF_NURB *nurb;
} AF_IGES_ENTITY_126;

/* Deepest nesting of entity reads through references (placements, axes,
 * lists); a longer chain is refused with AF_UNEXPECTED_VALUE. */
#define AF_IGESR_MAX_ENTITY_DEPTH 32

/* Reads the entity of pDE into a record that hangs on the entry (read once;
 * later calls return it) and sets *ppEntity to it, with its placement.  A
 * failed read is remembered: later calls return its result without reading
 * again (except after AF_OUT_OF_MEMORY).  A placement that names anything
 * but a transformation matrix (124) is ignored with a journal warning.
 * Returns 0; 1 when the record delimiter cut the parameters short where
 * defaults stand; -1 when the P data name another entity type and -2
 * another entry; AF_NOT_SUPPORTED for a type or form the reader does not
 * read; AF_ILLEGAL_INPUT for a type outside 100..999 or a failed check;
 * AF_UNEXPECTED_VALUE for a format breach, parameters that run into
 * another entry's P records, a pointer beyond the P section, a reference
 * back to an entity still being read, or a reference chain deeper than
 * AF_IGESR_MAX_ENTITY_DEPTH; AF_OUT_OF_MEMORY; or a read failure. */
int AF_IGESR_GetEntity(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE, void **ppEntity);

/* ========================================================================
 * IGESR_SRF.cpp: surface entity records
 * ======================================================================== */
/* Rational B-spline surface (128) and parametric spline surface (114). */
typedef struct AF_IGES_ENTITY_128 {
  AF_XFORM xform;
  AF_NURB_SRF *srf;
} AF_IGES_ENTITY_128;

/* Plane (108) and plane surface (190). */
typedef struct AF_IGES_PLANE {
  AF_XFORM xform;
  double frame[9];    /* x axis, y axis, unit normal */
  double origin[3];
  double equation[4]; /* a x + b y + c z + d = 0 */
  int bounding_curve; /* directory pointer, 0 for none */
  AF_NURB_SRF *srf;   /* a square of the plane around the origin */
} AF_IGES_PLANE;

typedef struct AF_IGES_ENTITY_118 { /* ruled surface */
  AF_XFORM xform;
  int curve1, curve2, direction_flag, developable_flag;
  int arc_length; /* 1 for form 0, 0 for form 1 */
} AF_IGES_ENTITY_118;

typedef struct AF_IGES_ENTITY_120 { /* surface of revolution */
  AF_XFORM xform;
  double axis_start[3], axis_end[3];
  double start_angle, end_angle;
  int generatrix;
} AF_IGES_ENTITY_120;

typedef struct AF_IGES_ENTITY_122 { /* tabulated cylinder */
  AF_XFORM xform;
  double end[3]; /* end point of the generatrix */
  int directrix;
} AF_IGES_ENTITY_122;

typedef struct AF_IGES_ENTITY_140 { /* offset surface */
  AF_XFORM xform;
  int surface;
  double distance;
} AF_IGES_ENTITY_140;

/* Room for parameter-space curve pointers inside a boundary item. */
#define AF_IGES_ITEM_CURVE_ROOM 16

/* One curve of a boundary (141), of a curve on a surface (142) or one edge
 * or vertex of a loop (508). */
typedef struct AF_IGES_BOUNDARY_ITEM {
  int curve;       /* model-space curve pointer */
  int reversed;    /* 1 when the curve runs against the boundary */
  int preference;  /* 0 unspecified, 1 model space, 2 parameter space, 3 equal */
  int vertex_flag; /* 1 for a vertex item of a loop */
  double vertex[3];
  int count;       /* parameter-space curves */
  int *curves;     /* curve_room, or a separate block when count > 16 */
  int curve_room[AF_IGES_ITEM_CURVE_ROOM];
} AF_IGES_BOUNDARY_ITEM;

typedef struct AF_IGES_ENTITY_141 { /* boundary */
  AF_XFORM xform;
  int surface;
  int count;
  AF_IGES_BOUNDARY_ITEM *items;
} AF_IGES_ENTITY_141;

typedef struct AF_IGES_ENTITY_142 { /* curve on a parametric surface */
  AF_XFORM xform;
  int surface;
  int zero;
  AF_IGES_BOUNDARY_ITEM item;
} AF_IGES_ENTITY_142;

/* Bounded surface (143), trimmed surface (144) and face (510). */
typedef struct AF_IGES_BOUNDED_SURFACE {
  AF_XFORM xform;
  int type;
  int surface;
  int outer_code; /* 143: 2; 144: N1 (0 or 1); 510: 1 outer loop first, else 2 */
  int count;
  int *boundaries;
} AF_IGES_BOUNDED_SURFACE;

typedef struct AF_IGES_FRUSTRUM_ENTITY { /* 154, 156, 192, 194 */
  AF_XFORM xform;
  AF_FRUSTRUM frustrum;
} AF_IGES_FRUSTRUM_ENTITY;

typedef struct AF_IGES_SPHERE_ENTITY { /* 158, 168, 196 */
  AF_XFORM xform;
  AF_SPHERE sphere;
} AF_IGES_SPHERE_ENTITY;

typedef struct AF_IGES_TORUS_ENTITY { /* 160, 198 */
  AF_XFORM xform;
  AF_TORUS torus;
} AF_IGES_TORUS_ENTITY;


/* ========================================================================
 * IGESR_SOL.cpp: solid, structure and B-rep entity records
 * ======================================================================== */
/* Solids, structure and B-rep entities.  Blocks (150) and wedges (152) are
 * AF_BLOCK records (placement and 8 corners); 154 and 156 are frustum, 158
 * and 168 sphere, 160 torus entities as above; 510 is a bounded surface. */
typedef struct AF_IGES_ENTITY_184 { /* solid assembly */
  AF_XFORM xform;
  int count;
  int *items;
  int *matrices; /* 0 for none */
} AF_IGES_ENTITY_184;

typedef struct AF_IGES_ENTITY_186 { /* manifold solid B-rep object */
  AF_XFORM xform;
  int count;     /* the outer shell, then the voids */
  int *shells;
  int *reversed; /* 1 when the file's orientation flag is 0 */
} AF_IGES_ENTITY_186;

typedef struct AF_IGES_ENTITY_308 { /* subfigure definition */
  AF_XFORM xform;
  int depth;
  int count;
  int *members;
  char *name; /* null when empty */
} AF_IGES_ENTITY_308;

typedef struct AF_IGES_ENTITY_314 { /* colour definition */
  AF_XFORM xform;
  float rgb[3]; /* fractions 0 to 1 */
  char *name;   /* null when none */
} AF_IGES_ENTITY_314;

typedef struct AF_IGES_ENTITY_402 { /* associativity instance */
  AF_XFORM xform;
  int count;
  int *members;
} AF_IGES_ENTITY_402;

typedef struct AF_IGES_ENTITY_408 { /* singular subfigure instance */
  AF_XFORM xform;
  int definition;
  double scale;
  double translation[3];
} AF_IGES_ENTITY_408;

typedef struct AF_IGES_ENTITY_502 { /* vertex list */
  AF_XFORM xform;
  int count;
  double *points; /* 3 doubles each */
} AF_IGES_ENTITY_502;

typedef struct AF_IGES_EDGE {
  int curve, start_list, start_index, end_list, end_index;
} AF_IGES_EDGE;

typedef struct AF_IGES_ENTITY_504 { /* edge list */
  AF_XFORM xform;
  int count;
  AF_IGES_EDGE *edges;
} AF_IGES_ENTITY_504;

typedef struct AF_IGES_ENTITY_508 { /* loop */
  AF_XFORM xform;
  int zero;
  int count;
  AF_IGES_BOUNDARY_ITEM *items;
} AF_IGES_ENTITY_508;

typedef struct AF_IGES_ENTITY_514 { /* shell */
  AF_XFORM xform;
  int count;
  int *faces;
  int zero;
  int *reversed;
} AF_IGES_ENTITY_514;


/* ========================================================================
 * IGES_NURB.cpp: arcs (100), conics (104) and lines (110) to NURBS curves
 * in the entity's definition plane (z = the z displacement)
 * ======================================================================== */

/* The circular arc as a rational quadratic whose domain is its angle range
 * (a full circle from +x when start and end coincide, [0, 2 pi]).  Returns
 * 0, AF_ILLEGAL_INPUT (also for unequal radii, reported), or the arc or
 * ellipse routine's failure. */
int AF_IGES_100ToNurb(double z, const double *Center, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb);
/* The conic arc: ellipse arcs rational quadratic, parabolas non-rational
 * quadratic; hyperbolas are not converted.  Returns 0; 1 when an ellipse
 * is left uncut; AF_FAILURE for a hyperbola; AF_ILLEGAL_INPUT for a
 * degenerate conic or a failed check; a failed inner routine's code. */
int AF_IGES_104ToNurb(int form, const double *ConicCoeff, double z, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb);
/* The line of two cvs with knots 0 and 1 (arrays allocated when the record
 * has none).  Returns 0; 1 when the points coincide (built all the same);
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_IGES_110ToNurb(const double *Point0, const double *Point1, int dim, AF_NURB *pNurb);

/* ========================================================================
 * IGESW.cpp: the IGES writer: fixed 80-column records of the S, G, D, P and
 * T sections, the line functions entity writers build their parameter data
 * with, and the rational B-spline curve (126) and surface (128) entities.
 * A write failure sticks in the record and ends the file with its code.
 * ======================================================================== */
/* IGES unit flags (global field 14); names in AF_GetUnitName. */
#define AF_NO_UNITS 0
#define AF_INCHES 1
#define AF_MILLIMETERS 2
#define AF_USER_UNITS 3
#define AF_FEET 4
#define AF_MILES 5
#define AF_METERS 6
#define AF_KILOMETERS 7
#define AF_MILS 8
#define AF_MICRONS 9
#define AF_CENTIMETERS 10
#define AF_MICROINCHES 11

/* Writer record.  The caller fills the fields up to tolerance and owns both
 * files; the writer keeps the rest. */
typedef struct AF_IGESW_FILE {
  char file_name[1024];      /* G4 */
  FILE *pFile;               /* output, open for writing with seeking */
  char temp_file_name[1024]; /* the caller's name for pTempFile; not used */
  FILE *pTempFile;           /* P records until the end, open for update */
  int line_end;              /* 1 CR LF, 2 CR, else LF */
  char sender_product_id[256];   /* G3 */
  char receiver_product_id[256]; /* G12 */
  char system_id[256];           /* G5 */
  char author[256];              /* G21 */
  char organization[256];        /* G22 */
  int year, month, date, hour, minute, second; /* G25; year 0: now */
  int unit_system;           /* AF_NO_UNITS .. AF_MICROINCHES */
  double scale;              /* G13 */
  double tolerance;          /* G19 */
  /* How the kernel-object writers of the bridge write solids and faces:
   * solid_setting 184, 186 or 402 (any other value: separate surfaces),
   * surface_setting 128, 144 or 143 (any other value: 143).  The writer
   * itself reads neither. */
  int solid_setting;
  int surface_setting;
  /* Kept by the writer. */
  FILE *pOut;                /* pFile for S, G, D and T, pTempFile for P */
  char param_delimiter;
  char record_delimiter;
  double max_coord;
  long max_coord_position;   /* file offset of the G record holding it */
  long max_coord_sequence;   /* its G sequence number */
  long S_count, G_count, D_count, P_count;
  long line_count;           /* records of the current section */
  long P_end_count;          /* P records at the end of the last entity */
  char section;
  int width;                 /* 72, or 64 in P */
  int column;
  char buffer[84];
  int write_error;           /* first failure of a record write, sticky */
} AF_IGESW_FILE;

/* Opens pTempFile as an anonymous temporary file that disappears when
 * closed.  Returns 0, AF_ILLEGAL_INPUT or AF_UNABLE_TO_WRITE. */
int AF_IGESW_CreateTempFile(AF_IGESW_FILE *pIGESfile);
/* Checks the caller's fields, writes the S and G sections and prepares D
 * and P.  Returns 0, AF_ILLEGAL_INPUT (also for a date field out of range,
 * a scale or tolerance not above 0 or an unknown unit system) or
 * AF_UNABLE_TO_WRITE. */
int AF_IGESW_Begin(AF_IGESW_FILE *pIGESfile);
/* Completes the file: patches the maximum coordinate, copies the P records
 * behind D and writes T.  Returns 0; AF_ILLEGAL_INPUT; AF_UNABLE_TO_WRITE;
 * AF_UNABLE_TO_READ; -1 after a section overflowed; or the first write
 * failure met since AF_IGESW_Begin. */
int AF_IGESW_End(AF_IGESW_FILE *pIGESfile);
/* Nearest IGES colour number 1..8 in squared RGB distance (the first
 * minimum wins).  Returns 1 when a component was clamped to [0, 1], else
 * 0; AF_ILLEGAL_INPUT without an output. */
int AF_IGES_RGBToColorNumber(float r, float g, float b, int *number);
/* The colour of an IGES colour number (outputs may be null).  Returns 0; 1
 * for a number below 1 and 2 for one above 8, both giving white. */
int AF_IGES_ColorNumberToRGB(int number, float *r, float *g, float *b);

/* The file's tolerance (G19).  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESW_GetTolerance(const AF_IGESW_FILE *pIGESfile, double *tolerance);
/* Properties of a curve written as 126 (every output may be null): linear
 * (cvs within tolerance of the chord, not for a closed curve), planar with
 * its normal, closed, periodic, and the largest coordinate.  Returns 0,
 * AF_ILLEGAL_INPUT, or the box's failure. */
int AF_IGESW_GetNurbProperties(const AF_NURB *pNurb, double tolerance, int *linear, int *planar,
                               int *closed, int *periodic, double *max_coord, double *normal);
/* Writes one rational B-spline curve (126) and its directory entry from the
 * template de.  Returns the DE pointer; 0 when the parameter data could
 * not be completed (the entry is written with type 0); AF_ILLEGAL_INPUT;
 * or the file's first write failure. */
int AF_IGESW_Write126(const AF_NURB *pNurb, int reversed, int swap_xy, int planar,
                      int closed, int periodic, double max_coord, const double *normal,
                      AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile);
/* Writes one rational B-spline surface (128) and its directory entry.
 * Returns as AF_IGESW_Write126. */
int AF_IGESW_WriteNurbSrf(const AF_NURB_SRF *pNurbSrf, const int reversed[2], int swap_uv,
                          int closed[2], int periodic[2], double max_coord, AF_IGES_DE *de,
                          AF_IGESW_FILE *pIGESfile);
/* Ends the entity's P data and writes the template's two D records with
 * the next sequence number, the P pointer and the line count.  Returns the
 * DE pointer (odd); AF_ILLEGAL_INPUT for a missing argument or a value too
 * wide for its 8 columns; -1 after a section overflow; AF_UNABLE_TO_WRITE;
 * the cancel poll's negative code. */
int AF_IGESW_WriteDE(AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile);
/* Raises the file's maximum coordinate to the largest |value| of dim.
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESW_UpdateMaxCoord(int dim, const double *values, AF_IGESW_FILE *pIGESfile);

/* Line functions: the current section's records, 72 (P: 64) data columns,
 * a full record flushed as it fills.  Each returns 0 or the flush's
 * failure (AF_UNABLE_TO_WRITE, or -1 when the section already has 10^7
 * records). */
/* One character. */
int AF_IGESW_PutChar(char character, AF_IGESW_FILE *pIGESfile);
/* The text's characters (nothing for a null text). */
int AF_IGESW_PutString(const char *text, AF_IGESW_FILE *pIGESfile);
/* count characters, continuing on the next records. */
int AF_IGESW_PutChars(int count, const char *text, AF_IGESW_FILE *pIGESfile);
/* One integer ("%d"), on a new record when it does not fit. */
int AF_IGESW_PutInt(int value, AF_IGESW_FILE *pIGESfile);
/* One real; AF_ILLEGAL_INPUT (nothing written) for a value not finite. */
int AF_IGESW_PutReal(double value, AF_IGESW_FILE *pIGESfile);
/* count reals separated by the parameter delimiter; as AF_IGESW_PutReal. */
int AF_IGESW_PutReals(int count, const double *values, AF_IGESW_FILE *pIGESfile);
/* "nH" and the text's characters up to its first control character;
 * nothing for an empty text or one over 32767 characters. */
int AF_IGESW_PutHollerith(const char *text, AF_IGESW_FILE *pIGESfile);
/* "13HYYMMDD.HHNNSS" on one record (out-of-range parts replaced). */
int AF_IGESW_PutDate(int year, int month, int day, int hour, int minute, int second,
                     AF_IGESW_FILE *pIGESfile);

/* ========================================================================
 * mesh_stl.cpp: the STL writer, text and binary: the header, one facet per
 * triangle with the normal of its corners, and the final facet count
 * ======================================================================== */
/* Binary facets the STL writer takes together for their normals. */
#define AF_STL_BATCH 16
/* Bytes of binary facets the STL writer gathers before it writes them
 * (82 batches of 16 facets of 50 bytes). */
#define AF_STL_BUFFER_BYTES 65600

/* STL writer record; the caller opens and closes the file (open for
 * writing with seeking, binary mode for binary STL).  Binary facets are
 * gathered in the record and reach the file a buffer at a time and at
 * AF_STLW_End, so nothing else may write to the file in between. */
typedef struct AF_STL_FILE {
  FILE *pFile;
  int binary;      /* 0 text, 1 binary */
  int facet_count; /* facets written so far */
  int has_xform;
  AF_XFORM xform; /* stored with the record; identity when none is given */
  /* The writer's own: the corners of up to AF_STL_BATCH binary facets that
   * wait for their normals (coordinate-major: P0 x y z, P1, P2), then the
   * laid-out facets that wait for the file. */
  int batched;
  int buffered;
  double corners[9][AF_STL_BATCH];
  unsigned char buffer[AF_STL_BUFFER_BYTES];
} AF_STL_FILE;

/* Fills the record and writes the header (binary: the 80 header bytes and
 * a count of 0; text: "solid OBJECT").  Returns 0, AF_UNABLE_TO_WRITE when
 * the header could not be written (reported), or AF_ILLEGAL_INPUT. */
int AF_STLW_Begin(int binary, FILE *pFile, int has_xform, const AF_XFORM xform,
                  AF_STL_FILE *pSTLFile);
/* Writes one facet with the unit normal of its plane (zero for collinear
 * or coincident corners) and counts it.  Returns 0, AF_UNABLE_TO_WRITE on a
 * write failure (not counted; the file holds part of it; binary: the stream
 * is in error or the gathered facets could not be written), or
 * AF_ILLEGAL_INPUT. */
int AF_STLW_WriteFacet(const double *P0, const double *P1, const double *P2,
                       AF_STL_FILE *pSTLFile);
/* Text: writes "endsolid OBJECT".  Binary: writes the gathered facets,
 * flushes, writes the facet count at byte 80 (also after a failed write)
 * and seeks back to the end.
 * Returns 0, AF_UNABLE_TO_WRITE or AF_UNABLE_TO_SEEK (each reported), or
 * AF_ILLEGAL_INPUT. */
int AF_STLW_End(AF_STL_FILE *pSTLFile);

/* ========================================================================
 * SLCIO.cpp: the SLC slice-contour writer: a text header, a binary
 * sampling table and layers of closed 2D contours at rising heights
 * ======================================================================== */
/* SLC slice-contour writer record.  The caller opens pFile (seekable) and
 * fills the settings; the writer keeps the rest. */
typedef struct AF_SLC_INFO {
  FILE *pFile;
  int unit;                  /* 2 millimetres, else inches */
  char package[32];          /* written when 1 to 30 characters long */
  double chord_deviation;    /* "-CHORDDEV" and the tessellation's deviation */
  double short_chord;        /* further tessellation settings */
  double long_chord;
  double relative_deviation;
  int max_depth;
  float extents[6];          /* min x, min y, min z, max x, max y, max z */
  int extents_set;
  long extents_position;     /* file offset of the "-EXTENTS" line */
  int table_size;            /* sampling-table entries written */
  long table_size_position;  /* file offset of the table-size byte, 0 once written */
  int boundary_count;        /* boundaries of the current layer */
  long offset_boundary_count; /* file offset of the current layer's count */
  int point_count;           /* points of AF_SLC_TessellateCurve */
  int point_capacity;
  float *points;             /* (x, y) pairs, owned */
  int write_error;           /* first failed write, returned by AF_SLC_Finish */
} AF_SLC_INFO;

/* Writes the text header ("-SLCVER 2.0", units, package, chord deviation,
 * extents), the reserved bytes and an empty sampling table.  Returns 0 or
 * AF_ILLEGAL_INPUT; write failures are kept for AF_SLC_Finish. */
int AF_SLC_WriteHeader(AF_SLC_INFO *pInfo);
/* Adds one sampling-table entry (the table size is patched).  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_SLC_AddSampling(double min_z, double layer_thickness, double line_width_compensation,
                       AF_SLC_INFO *pInfo);
/* Completes the previous layer (its boundary count patched) and starts one
 * at height z.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_SLC_BeginLayer(double z, AF_SLC_INFO *pInfo);
/* Writes one closed contour of vertex_count (x, y) pairs, the first pair
 * repeated at the end, and grows the extents.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_SLC_WriteBoundary(int vertex_count, const float *aVertex, AF_SLC_INFO *pInfo);
/* Completes the last layer, writes a last z and the end marker, rewrites
 * the extents and frees the point buffer.  Returns 0 or the first write
 * failure of the file (AF_UNABLE_TO_WRITE, AF_UNABLE_TO_SEEK). */
int AF_SLC_Finish(double z, AF_SLC_INFO *pInfo);
/* Fills the point buffer with one closed contour curve (tessellated by the
 * record's settings), its repeated last point dropped.  Returns the
 * tessellation's result or AF_ILLEGAL_INPUT. */
int AF_SLC_TessellateCurve(const AF_NURB *pNurb, AF_SLC_INFO *pInfo);

/* ========================================================================
 * AF_ACAD.cpp: AutoCAD colours and object coordinate systems
 * ======================================================================== */

/* The colour index nearest in squared RGB distance (the lowest index wins
 * a tie; black, entry 0, is the starting best); each component clamped to
 * 0..255.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_RGBToAutoCADColor(int red, int green, int blue, int *AutoCADcolor);
/* The colour of an index (outputs may be null).  Returns 0, or 1 below 0
 * and 2 above 255, both giving white. */
int AF_AutoCADColorToRGB(int index, int *red, int *green, int *blue);
/* The object coordinate system's x and y axes of the extrusion direction N
 * (the arbitrary axis rule; X and Y may be null).  Returns 0, or -1 for a
 * zero vector (AF_UnitVector's result). */
int AF_GetArbitraryAxis(const double *N, double *X, double *Y);
/* The transform from the OCS of extrusion N to world coordinates: columns
 * X, Y and N, or the identity for the world z axis and for a zero N.
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetOCSXform(const double *N, AF_XFORM xform);
/* The block insert transform T(insertion point) Rz(rotation) S(scale); the
 * point and the scale may be null.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetInsertXform(const double *insertion_point, const double *scale, double rotation,
                      AF_XFORM xform);

/* ========================================================================
 * AFI.cpp: return-code names, the time and its text, IGES unit names, and
 * the IGES import journal reports
 * ======================================================================== */

/* The name of a status code ("AF_SUCCESS" .. "AF_NOT_SUPPORTED"), or
 * "Unknown return code" for any other value. */
const char *AF_ReturnCodeName(int code);
/* The current UTC time; every output may be null.  Returns 0, or -1 when
 * the system gives no time (the outputs then hold 1970-01-01 00:00:00). */
int AF_GetCurrentTime(int *year, int *month, int *day, int *hour, int *minute,
                      int *second);
/* "18 Mar 1997 14:25:01" into sTime (room for 21 characters and the
 * terminator).  Returns 0 or AF_ILLEGAL_INPUT (a part out of range; sTime
 * left empty). */
int AF_FormatTime(int year, int month, int date, int hour, int minute,
                  int second, char *sTime);
/* Copies the name of an IGES unit code 0..11 (at most 12 characters;
 * capitalised or not, singular or plural); another code leaves sUnitName
 * unchanged.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetUnitName(int capitalised, int singular, int unit_code,
                   char *sUnitName);

/* Receives one finished journal line (without a line end). */
typedef void (*AF_IGES_LINE_WRITER)(void *context, const char *line);

/* Hands each kept start-section line to the line writer, up to the first
 * empty one.  Returns 0. */
int AF_IGESR_ReportStart(const AF_IGESR_FILE *pIGESRfile, void *context,
                         AF_IGES_LINE_WRITER line_writer);
/* Hands the lines of the global-section report to the line writer.
 * Returns 0. */
int AF_IGESR_ReportGlobal(const AF_IGESR_FILE *pIGESRfile, void *context,
                          AF_IGES_LINE_WRITER line_writer);
/* Expands sFormat for the entry pDE (or the column headers when it is
 * null) into s, at most s_capacity - 1 characters.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_IGESR_ReportDirectory(const AF_IGES_DE *pDE, const char *sFormat, char *s,
                             size_t s_capacity);

#endif /* AF_AF_H */
