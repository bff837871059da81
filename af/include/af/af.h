/* af.h: public face of the in-house NURBS library: records, status codes
 * and the prototypes of every library routine.  The library holds no state
 * beyond its error counters; every record belongs to its caller.
 * It calls nothing of the application except through the hooks declared here. */
#ifndef AF_AF_H
#define AF_AF_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* ------------------------------------------------------------------------
 * Status codes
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

/* pi, twice and half of it: the doubles nearest to them. */
#define AF_PI 3.141592653589793
#define AF_TWO_PI 6.283185307179586
#define AF_HALF_PI 1.5707963267948966

/* The squared tolerance that stands for "no limit" in the mesher's and the
 * polylines' settings. */
#define AF_UNSET_TOLERANCE2 1e300

/* Angle unit codes carried by callers' parameter records. */
#define AF_ANGLE_DEGREES 1
#define AF_ANGLE_GRADS 2

/* ------------------------------------------------------------------------
 * Records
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

/* ========================================================================
 * Return codes, argument checks and error counters (AF_ERR)
 * ======================================================================== */
void AF_Error(const char *file, int line, const char *message, ...);
void AF_Warning(const char *file, int line, const char *message, ...);
int AF_CheckCancel(void);
void AF_CountMathError(const char *type_text, const char *function_name);
uint32_t AF_GetMathErrorCount(void);
uint32_t AF_GetFloatSignalCount(void);
uint32_t AF_GetErrorCount(void);
uint32_t AF_GetWarningCount(void);
int AF_MathErrorHandler(AF_MATH_EXCEPTION *exception_record);

/* Thin wrappers that apply the math-error repairs where glibc has no
 * matherr-style hook: they detect the failing cases themselves. */
double AF_Sqrt(double x);
double AF_Pow(double x, double y);
double AF_Atan2(double y, double x);
double AF_Log(double x);
double AF_Log10(double x);

/* Message observer: receives every AF_Error (is_warning 0) and AF_Warning
 * (is_warning 1) report with its unformatted arguments.  Null by default;
 * tests install one to see the exact texts. */
typedef void (*AF_MESSAGE_OBSERVER)(int is_warning, const char *file, int line,
                                    const char *message, va_list args);
AF_MESSAGE_OBSERVER AF_SetMessageObserver(AF_MESSAGE_OBSERVER observer);

/* Console print hook: the few routines that print (the banded solver's
 * self-check) go through it.  The default prints nothing; the application
 * installs its console print. */
typedef int (*AF_PRINT_HOOK)(const char *format, va_list args);
AF_PRINT_HOOK AF_SetPrintHook(AF_PRINT_HOOK hook);
int AF_Print(const char *format, ...);

/* ========================================================================
 * NURBS curve record, knot vectors and domains (NURB, KNOT, BINOM)
 * ======================================================================== */
void AF_InitNurb(int dim, int is_rat, int order, int cv_count, double *cv,
                 double *knot, AF_NURB *pNurb);
int AF_CopyNurb(const AF_NURB *source, AF_NURB *destination);
int AF_AllocateStructArray(int count, size_t struct_size, int zero_flag,
                           void ***papStructure);
int AF_AllocateNurbArray(int count, int zero_flag, AF_NURB ***papNurb);
void AF_FreeNurbArray(int count, AF_NURB ***papNurb);

int AF_GetKnotDomain(int order, int cv_count, const double *knot, double *t0,
                     double *t1);
int AF_GetNurbDomain(const AF_NURB *pNurb, double *t0, double *t1);
int AF_SetKnotDomain(double t0, double t1, int order, int cv_count,
                     double *knot);
int AF_SetNurbDomain(double t0, double t1, AF_NURB *pNurb);

int AF_FindArrayInterval(const double *a, int count, double t);
int AF_GetKnotSpan(int order, int cv_count, const double *knot, double t,
                   int side, int hint, int *span_index);
int AF_GetKnotMultiplicity(int count, const double *knot, int index);
int AF_CountIncreases(const double *a, int count);
int AF_GetKnotSpanCount(int order, int cv_count, const double *knot);
int AF_GetKnotTolerance(int order, int cv_count, const double *aKnot,
                        double *pTolerance);

int AF_IsPeriodicKnotVector(int order, int cv_count, const double *aKnot);
int AF_IsPeriodicCvList(int cv_dim, int order, int cv_count, const double *cv);
int AF_IsNurbClosed(const AF_NURB *pNurb);
int AF_MakePeriodicKnots(int order, int cv_count, double *aKnot);
int AF_MakePeriodicCvs(int cv_dim, int order, int cv_count, double *cv);

double AF_Binomial(int i, int j);
int AF_TransposeMatrix(int row_count, int column_count, size_t element_size,
                       const void *pSource, void *pDestination);

/* ========================================================================
 * Vector math, matrices and angle units (MATH)
 * ======================================================================== */
double **AF_AllocateMatrix(int row_count, int column_count);
void AF_FreeMatrix(double ***matrix_addr);
double AF_DistanceSquared(int dim, const double *P, const double *Q);
double AF_VectorLengthSquared(int dim, const double *V);
double AF_VectorLength(int dim, const double *V);
double AF_Distance(int dim, const double *P, const double *Q);
double AF_CentreToChordMidpoint(int dim, const double *Centre,
                                const double *P0, const double *P1);
int AF_UnitVector(int dim, const double *V, double *U);
double AF_DotProduct(int dim, const double *A, const double *B);
double AF_DotDifference(int dim, const double *V, const double *P,
                        const double *Q);
int AF_CrossProduct(const double *A, const double *B, double *Out,
                    double *sine);
void AF_MinCoords(int dim, const double *A, const double *B, double *Out);
void AF_MaxCoords(int dim, const double *A, const double *B, double *Out);
int AF_PointsCoincide(int dim, const double *P, const double *Q,
                      double tolerance_squared);
int AF_PointsNearlyEqual(int dim, const double *P, const double *Q);
int AF_ReversePoints(int dim, int count, double *P);
int AF_LengthPolygon(int dim, int is_rat, int count, const double *P,
                     int stride, double *length);
int AF_GetPolygonArea2d(int count, int dim, int is_rat, int stride,
                        const double *P, double *area);
int AF_GetGrevilleAbscissae(int order, int cv_count, const double *knot,
                            int cv0, int cv1, double *g);
void AF_GetBoxRangeAlongVector(const double *P, const double *V,
                               const double *A, const double *B, double *min,
                               double *max);
int AF_PointToBoxDistances(int dim, const double *P, const double *BoxMin,
                           const double *BoxMax, double *nearest,
                           double *farthest);
int AF_IsGramSingular(double E, double F, double G, double *determinant);
int AF_EvSingularNormal(int quadrant, const double *Su, const double *Sv,
                        const double *Suu, const double *Suv,
                        const double *Svv, double *N);
int AF_EvCurvature(int dim, const double *D1, const double *D2, double *T,
                   double *K);
int AF_CurvatureToSecondDer(int dim, const double *D1, const double *K,
                            double *D2);
int AF_BezierCv1FromDer(int dim, int order, const double *P0,
                        const double *D1, double *P1);
int AF_BezierCv2FromDer(int dim, int order, const double *P0,
                        const double *P1, const double *D2, double *P2);
int AF_SetBezierEndCurvature(int dim, int order, const double *P0,
                             const double *P1, const double *K, double *P2);
void AF_IdentityMatrix(int n, double *M);
int AF_PowerToBezierMatrix(int degree, double M[4][4]);
int AF_ProjectPointToPlane(const double plane[4], const double *P,
                           double *Out);
double AF_DegreesToRadians(double angle);
double AF_GradiansToRadians(double angle);

/* ========================================================================
 * NURBS curve evaluation (NURB_EV)
 * ======================================================================== */
double AF_EvBasisFunction(int degree, int i, const double *knot, double t);
int AF_EvNurbBasis(int order, const double *knot, double t, double *N);
int AF_EvNurbBasisDer(int order, const double *knot, int der_count, double *N);
int AF_EvNurbSpanDer(int dim, int is_rat, int order, const double *cv,
                     const double *knot, double t, int der_count, double **P);
int AF_EvNurbDer(const AF_NURB *pNurb, int hint, double t, int der_count,
                 int side, double **P);
int AF_EvNurbPoint(const AF_NURB *pNurb, int hint, double t, double *P);
int AF_EvNurb1Der(const AF_NURB *pNurb, int hint, double t, int side,
                  double *P, double *D1);
int AF_EvNurb2Der(const AF_NURB *pNurb, int hint, double t, int side,
                  double *P, double *D1, double *D2);
int AF_EvNurbStart(const AF_NURB *nurb, double *P);
int AF_EvNurbEnd(const AF_NURB *nurb, double *P);
int AF_EvNurbUnitTangent(const AF_NURB *pNurb, int hint, double t, int side,
                         double *P, double *T);
int AF_EvQuotientRule(int dim, int der_count, double *v);
int AF_EvdeBoor(int cv_dim, int order, double *cv, const double *knot,
                int side, double end_knot, double t);
int AF_ConvertSpanToBezier(int cv_dim, int order, double *cv,
                           const double *knot, double t0, double t1);

/* ========================================================================
 * Bezier records and evaluation (BEZ_EV, BEZ)
 * ======================================================================== */
int AF_CopyBezier(const AF_BEZIER *source, AF_BEZIER *destination);
int AF_EvBezierDer(int dim, int is_rat, int order, const double *cv, double a,
                   double b, double t, int der_count, double **P);
int AF_EvBezier(const AF_BEZIER *pBez, double t, double *Point);
int AF_EvBezierStart(const AF_BEZIER *pBez, double *Point);
int AF_EvBezierEnd(const AF_BEZIER *pBez, double *Point);
int AF_EvBezier1Der(const AF_BEZIER *pBez, double t, double *Point,
                    double *D1);
int AF_EvBezier2Der(const AF_BEZIER *pBez, double t, double *Point,
                    double *D1, double *D2);
int AF_EvBezierUnitTangent(const AF_BEZIER *pBez, double t, double *Point,
                           double *Tangent);
int AF_EvPolynomialPoint(int dim, int is_rat, int order, const double *cv,
                         double t, double *Point);
int AF_EvPolynomial1Der(int dim, int is_rat, int order, const double *cv,
                        double t, double *Point, double *Der);
void AF_BezierToPolynomial(int cvdim, int order, double *cv);
int AF_TrimBezier(double t, int side, int cvdim, int order, double *pBezCV);
void AF_TrimBezierCvs(int cvdim, int order, int side, double *cv, int stride,
                      double t);
int AF_SplitBezierCvs(int cvdim, int order, const double *cv, double t,
                      double *left, double *right);
void AF_IncreaseBezierDegree(int cvdim, int order, const double *cv,
                             double *new_cv);
int AF_ChangeBezierOrder(int cvdim, int order, double *aBezCV, int new_order);
int AF_ChangeBezierDim(int dim, int is_rat, int order, double *aBezCV,
                       int new_dim);
void AF_AddUnitWeights(int dim, int count, double *cv);
int AF_ReweightBezier(int cvdim, int order, double *cv, int i0, double w0,
                      int i1, double w1);
void AF_ScaleBezierByPowers(double c, int cvdim, int order, double *cv);
int AF_IsBezierMonotoneAlongChord(const AF_BEZIER *pBez);
int AF_FixBezierZeroWeight(int dim, int order, double *rows);

/* ========================================================================
 * Chunked file layer with CRC-16 (AF_IO)
 * ======================================================================== */
typedef void (*AF_START_TEXT_CALLBACK)(const char *text);

int AF_Write(size_t count, const void *data, gooheader *header);
int AF_Read(size_t count, void *data, gooheader *header);
int AF_ReadInt(int32_t *value, gooheader *header);
int AF_ReadArray(int count, void *data, gooheader *header);
int AF_WriteString(const char *text, gooheader *header);
int AF_Skip(long count, gooheader *header);
int AF_BeginWriteChunk(uint32_t typecode, int32_t length, gooheader *header,
                       FILE *file);
int AF_EndWriteChunk(gooheader *header);
int AF_BeginReadChunk(gooheader *header, FILE *file);
int AF_SkipChunk(gooheader *gooheader);
int AF_BeginChunkCRC(gooheader *header);
int AF_WriteChunkCRC(gooheader *header);
void AF_AugmentCRC(uint16_t *crc);
uint16_t AF_UpdateCRC(uint16_t crc, size_t count, const unsigned char *data);
int AF_ReadChunkCRC(gooheader *header);
int AF_WriteFileStart(int units, const char *interface_text, const char *notes,
                      int contact_flag, FILE *file);
int AF_ReadFileStart(int *version_number, AF_START_TEXT_CALLBACK callback,
                     FILE *file);

/* ========================================================================
 * Return-code names, units and times (AFI)
 * ======================================================================== */
const char *AF_ReturnCodeName(int code);
int AF_GetCurrentTime(int *year, int *month, int *day, int *hour, int *minute,
                      int *second);
int AF_FormatTime(int year, int month, int date, int hour, int minute,
                  int second, char *sTime);
int AF_GetUnitName(int capitalised, int singular, int unit_code,
                   char *sUnitName);

/* ========================================================================
 * Singular value decomposition and heap sort
 * ======================================================================== */
/* [SVD_HSORT begin] */
/* A = U diag(w) V^T for an m x n row-pointer matrix (AF_AllocateMatrix);
 * a becomes U, w gets n unsorted singular values >= 0, v (n x n) the right
 * singular vectors as columns; callers pass max_it 30.  Returns 0; -1 for
 * m < 2 or n < 2 (nothing touched); -2 when a value does not converge;
 * AF_OUT_OF_MEMORY when its scratch cannot be allocated (nothing touched). */
int AF_NRsvd(int max_it, int m, int n, double **a, double *w, double **v);
/* Frees *vector_addr (any object pointer) and nulls it; a null address or
 * pointer is ignored. */
void AF_FreeVector(void *vector_addr);

/* Comparisons: negative when the first operand sorts before the second. */
typedef int (*AF_HEAP_INDEX_COMPARE)(void *context, int i, int j);
typedef int (*AF_HEAP_RECORD_COMPARE)(const void *a, const void *b);
/* index[0..count-1] = 0..count-1 ordered ascending by compare (heap sort,
 * not stable) for every method; method 1 also counts a warning. */
void AF_HeapSortIndex(int method, void *context, int *index, int count,
                      AF_HEAP_INDEX_COMPARE compare);
/* In-place heap sort of count records of record_size bytes.  Returns 0, or
 * AF_OUT_OF_MEMORY (records untouched) when the temporary record of more
 * than 64 bytes cannot be allocated. */
int AF_HeapSort(void *base, unsigned count, unsigned record_size,
                AF_HEAP_RECORD_COMPARE compare);
/* [SVD_HSORT end] */

/* ========================================================================
 * Brent minimisation with derivatives
 * ======================================================================== */
/* [BRENT begin] */
/* One-dimensional minimisation callback: stores f(t) and f'(t); returns 0
 * to go on, a positive value to stop at once (target met), a negative value
 * on failure. */
typedef int (*AF_DBRENT_FUNC)(void *ctx, double t, double *f, double *df);
/* Brent's minimisation with derivatives from the bracket (ax, bx, cx).
 * Returns 0 converged; 2 after max_it iterations (best abscissa kept); the
 * callback's non-zero result; AF_ILLEGAL_INPUT for a null t_addr,
 * max_it < 2, tol outside (0, 1) or zeps <= 0.  *t_addr = bx first. */
int AF_NRdbrent(AF_DBRENT_FUNC func, void *ctx, double ax, double bx,
                double cx, double tol, double zeps, int max_it,
                double *t_addr);
/* [BRENT end] */

/* ========================================================================
 * Linear solvers and small geometric solves
 * ======================================================================== */
/* [SOLVE begin] */
/* Small dense solvers; the pivot ratio is the smallest pivot magnitude over
 * the largest.  2x2: 0; -1 all coefficients zero; -2 singular.  3x3 (rows
 * R0..R2): 0; -1, -2, -3 singular at the first, second, third pivot.
 * Vector combination a A + b B = V: 0; -1 A and B zero; -2 parallel. */
int AF_Solve2x2(double m00, double m01, double m10, double m11, double b0,
                double b1, double *x, double *y, double *pivot_ratio);
int AF_Solve3x3(const double *R0, const double *R1, const double *R2,
                double b0, double b1, double b2, double *x, double *y,
                double *z, double *pivot_ratio);
int AF_SolveVectorCombination(const double *A, const double *B, double v0,
                              double v1, double v2, double *a, double *b,
                              double *residual, double *pivot_ratio);
/* Banded (optionally periodic) Gauss-Jordan solve in place of rhs (n rows
 * of rhs_count values, rhs_stride apart).  0; AF_ILLEGAL_INPUT on a zero
 * pivot.  Entries left off the identity are printed through AF_Print. */
int AF_SolveBandedSystem(int rhs_count, int rhs_stride, int n, int band_width,
                         int is_periodic, double **matrix, double *rhs);

/* Triangle normal: 0; 1 residual above AF_SQRT_EPSILON; -1 collinear. */
int AF_NormalTo3Points(const double *P0, const double *P1, const double *P2,
                       double *N);
int AF_GetCentroid(int dim, int is_rat, int count, int stride,
                   const double *points, double *centroid);
/* Least-squares hyperplane (a, d) with a unit and d = -a . centroid:
 * 0; 1 degenerate (collinear or coincident points); -2 decomposition
 * failed; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT. */
int AF_FitPlaneToPoints(int dim, int is_rat, int count, int point_stride,
                        const double *pPoints, double *pEquation);
/* 1 all points within tolerance of the line; 0 not; -1 zero weight or
 * P0 = P1; AF_ILLEGAL_INPUT.  max_distance optional. */
int AF_PointsNearLine(int dim, int is_rat, int count, const double *points,
                      const double *P0, const double *P1, double tolerance,
                      double *max_distance);
/* 1 all 3D points within tolerance of their fitted plane; 0 not; -1 no
 * plane; AF_ILLEGAL_INPUT.  plane_point, plane_normal optional. */
int AF_PointsNearPlane(int is_rat, int count, const double *points,
                       double tolerance, double *plane_point,
                       double *plane_normal);
/* Fitted plane's unit normal and the centroid's foot (both optional):
 * the fit's 0 or 1 (0 when a plane point is asked for); -1 no plane. */
int AF_GetPolygonNormal(int is_rat, int count, int stride,
                        const double *points, double *plane_point,
                        double *normal);
int AF_DistanceToLine(const double *P0, const double *D, int dim, int is_rat,
                      const double *Q, double *distance);
/* Foot parameter of Q on P0 + t (P1 - P0): 0; -1 degenerate (t = 0.5). */
int AF_ClosestPointOnLine(int dim, const double *P0, const double *P1,
                          const double *Q, double *t);
int AF_ClosestPointOnSegment(int dim, const double *P0, const double *P1,
                             const double *Q, double *t);
/* 0 off, 1 inside, 2 at P0, 3 at P1; t optional. */
int AF_PointOnSegment(int dim, const double *P0, const double *P1,
                      const double *Q, double tolerance_squared, double *t);
/* 0; 1 nearly parallel; negative: the 2x2 solver's code. */
int AF_LineLineClosestPoints(const double *P0, const double *V0,
                             const double *P1, const double *V1, double *s,
                             double *t, double *midpoint);
/* Perpendiculars: 0; -1 for a zero vector (or dim < 2). */
int AF_GetPerpendicularVector(const double *V, double *X);
int AF_GetVectorPerpendicular(int dim, const double *V, double *Out);
int AF_GetPerpendicularPair(const double *N, double *X, double *Y);
/* [SOLVE end] */

/* ========================================================================
 * Transforms
 * ======================================================================== */
/* [XFORM begin] */
/* 4 x 4 transform acting on column vectors: a point (x, y, z) is taken as
 * (x, y, z, 1) and multiplied from the left, the translation sits in column
 * 3 and the product A B applies B first.  Rows are stored one after another:
 * xform[row][column]. */
typedef double AF_XFORM[4][4];

int AF_IsIdentityXform(const AF_XFORM xform);
int AF_IsZeroXform(const AF_XFORM xform);
int AF_IdentityXform(AF_XFORM xform);
int AF_MultiplyXform(const AF_XFORM A, const AF_XFORM B, AF_XFORM Product);
int AF_InvertXform(const AF_XFORM xform, AF_XFORM inverse);
int AF_Invert3x3Matrix(const double *M, double *inverse);

int AF_TranslationXform(const double *Delta, AF_XFORM xform);
int AF_RotationXform(const double *Axis, const double *Center, double sine,
                     double cosine, AF_XFORM xform);
int AF_ScaleXform(double scale, const double *Center, AF_XFORM xform);
int AF_GetNonuniformScaleXform(double s0, const double *Dir0, double s1,
                               const double *Dir1, double s2,
                               const double *Dir2, const double *Base,
                               AF_XFORM xform);
int AF_GetAlignVectorsXform(const double *UnitV0, const double *UnitV1,
                            AF_XFORM xform);
int AF_GetAlignXform(const double *A0, const double *A1, const double *B0,
                     const double *B1, double tolerance, AF_XFORM xform);
int AF_GetSkewProjectionXform(const double *PlaneEqn, const double *Vector,
                              AF_XFORM xform);

int AF_Xform3DPoint(const AF_XFORM xform, const double *pPoint0,
                    double *pPoint1);
int AF_XformPointPair(const AF_XFORM xform, const double *pPoint0,
                      double *pPoint1);
int AF_Xform3DVector(const AF_XFORM xform, const double *pVector0,
                     double *pVector1);
int AF_XformPoints(const AF_XFORM xform, int dim, int is_rat, int count,
                   int stride0, const double *pPoint0, int stride1,
                   double *pPoint1);
int AF_TranslatePoints(const double *Delta, int dim, int is_rat, int count,
                       double *Points);

int AF_XformBezier(const AF_XFORM xform, AF_BEZIER *pBez);
int AF_XformNurb(const AF_XFORM xform, AF_NURB *pNurb);
int AF_XformNurbSrf(const AF_XFORM xform, AF_NURB_SRF *pNurbSrf);
/* [XFORM end] */

/* ========================================================================
 * Circles and arcs
 * ======================================================================== */
/* [CIRCLE begin] */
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

int AF_QuadraticNurbEllipse(int dim, const double *Center, const double *Axis0,
                            const double *Axis1, AF_NURB *pNurb);
int AF_Quadratic3dNurbArc(int dim, const double *pNormal,
                          const double *pCenter, double radius,
                          const double *pStart, const double *pMidpoint,
                          const double *pEnd, double angle, AF_NURB *pNurb);
int AF_ArcCvsFromFrame(const double *pNormal, const double *pCenter,
                       double radius, const double *pStart,
                       const double *pMidpoint, const double *pEnd,
                       double angle, AF_NURB *pNurb);
int AF_ArcToNurb(const AF_ARC *pArc, AF_NURB *pNurb);
double AF_ArcSweepAngle(int dim, const double *A, const double *B,
                        const double *Centre);
int AF_CircleCenter2dFrom3Points(const double *P0, const double *P1,
                                  const double *P2, double *Center);
int AF_ArcCenterFromChord(const double *P0, const double *P1, double k,
                          double *Center);
int AF_ArcMidPoint2d(const double *P0, const double *P1, const double *Centre,
                     double *Out);
int AF_CircleFrom3Points(const double *P0, const double *P1,
                         const double *Centre, const double *Normal,
                         double *Out);
/* [CIRCLE end] */

/* ========================================================================
 * Polycurve and primitive solid records, bounding boxes
 * ======================================================================== */
/* [POLYCRV_BOX begin] */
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

/* Primitive solids.  Each begins with its placement, which maps the
 * primitive's own coordinates to model coordinates; angles are radians and
 * equal start and end angles mean a full circle. */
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

int AF_CreatePolycrv(AF_POLYCRV *pCrv);
int AF_FreePolycrv(AF_POLYCRV *pCrv);
int AF_GetPolycrvPointCount(const AF_POLYCRV *pCrv, AF_NURB *pNurb);

int AF_InitTorus(double min_radius, double maj_radius, AF_TORUS *pTorus);
int AF_XformBlock(const AF_XFORM xform, AF_BLOCK *pBlock);
int AF_XformWedge(const AF_XFORM xform, AF_WEDGE *pWedge);
int AF_XformSphere(const AF_XFORM xform, AF_SPHERE *pSphere);
int AF_XformTorus(const AF_XFORM xform, AF_TORUS *pTorus);
int AF_XformFrustrum(const AF_XFORM xform, AF_FRUSTRUM *pFrustrum);
int AF_XformSlab(const AF_XFORM xform, AF_SLAB *pSlab);

/* Boxes: BoxMin[i] <= BoxMax[i] over dim coordinates; rational points are
 * boxed after division by their weights; grow enlarges the box held. */
int AF_UnionBox(int dim, const double *Amin, const double *Amax,
                const double *Bmin, const double *Bmax, double *OutMin,
                double *OutMax);
int AF_GetPointsBox(int dim, int is_rat, int point_count, int point_stride,
                    const double *P, int grow, double *BoxMin, double *BoxMax);
int AF_GetBezierBox(const AF_BEZIER *pBez, int grow, double *BoxMin,
                    double *BoxMax);
int AF_GetRationalPointsBox(int depth, int dim, int order, const double *cv,
                            double *BoxMin, double *BoxMax);
int AF_GetNurbBox(const AF_NURB *pNurb, int grow, double *BoxMin,
                  double *BoxMax);
/* [POLYCRV_BOX end] */

/* ========================================================================
 * Span trees and closest points
 * ======================================================================== */
/* [TREE begin] */
/* Span trees and Bezier trees for closest-point searches.  Every node
 * starts with an AF_TREE_BASE: its kind code and its axis box (room for 3
 * coordinates, dim of them used).  Kinds with the bit of value 2 set have
 * children. */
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

/* Leaf of a span tree: one non-empty knot span [t0, t1] in Bezier form;
 * span is its index (the evaluation hint); subtree is a Bezier tree of the
 * span, made when a search first needs it. */
typedef struct AF_SPAN_LEAF {
  AF_TREE_BASE base;
  double t0, t1;
  double *cv;
  int span;
  AF_TREE_NODE *subtree;
} AF_SPAN_LEAF;

/* Head of a span tree (its root).  The tree points into pNurb, which must
 * stay unchanged and alive while the tree is used.  A search may build
 * span subtrees, so one tree serves one search at a time. */
typedef struct AF_NURB_TREE {
  AF_TREE_NODE node;
  int span_count;
  AF_SPAN_LEAF *leaves;
  int closed; /* AF_IsNurbClosed when the tree was built */
  const AF_NURB *pNurb;
} AF_NURB_TREE;

/* Closest point on a curve in [t0, t1] (cut to the domain).  method 0
 * walks from the start value *t; 1 searches a span tree built for the call;
 * 2 searches the prebuilt tree that pNurb then points to.  Returns 0; the
 * piece search's 2 (no convergence), 3 (bracket end chosen) or -1
 * (evaluation failed); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_EvNurbClosestPoint(int method, const void *pNurb, double t0, double t1,
                          const double *pPoint, double *t);
/* Closest point on one Bezier piece on [0,1] within [t0, t1]: mode 0 from
 * the start value *t, 1 global, 2 global on the Bezier tree pBez.  Same
 * results as AF_EvNurbClosestPoint. */
int AF_EvBezierClosestPoint(int mode, int dim, int is_rat, int order,
                            const void *pBez, double t0, double t1,
                            const double *P, double *t);
/* Builds the span tree of a curve of dim 1..3.  Returns 0; AF_ILLEGAL_INPUT
 * (also after "bad knot vector"); AF_OUT_OF_MEMORY.  *ppNurbTree is null on
 * failure. */
int AF_CreateNurbTree(const AF_NURB *pNurb, AF_NURB_TREE **ppNurbTree);
/* Frees the tree and its span subtrees and nulls *ppNurbTree. */
void AF_FreeNurbTree(AF_NURB_TREE **ppNurbTree);
/* Builds a Bezier tree of 2^depth leaves (depth < 1: a default from the
 * order) in one block that AF_FreeVector frees.  Returns 0;
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_CreateBezierTree(int dim, int is_rat, int order, const double *pBezCV,
                        int depth, AF_TREE_NODE **ppBezierTree);
/* Narrows [*t0, *t1] around a minimum of func with *t inside (max_it < 1:
 * 30 iterations from the midpoint).  Returns 0 (bracket found or
 * iterations used up), the callback's positive result, or -1 (empty
 * interval or a failed evaluation). */
int AF_BracketMinimum(AF_DBRENT_FUNC func, void *ctx, int max_it, double *t0,
                      double *t, double *t1);
/* [TREE end] */

/* ========================================================================
 * Cubic Bezier construction and fitting
 * ======================================================================== */
/* [CUBIC_BEZ begin] */
/* Cubics here are four separate dim-points P0..P3 on [0,1]. */
void AF_EvCubicBezier(int dim, const double *P0, const double *P1,
                      const double *P2, const double *P3, double t,
                      double *Point, double *Der);
void AF_QuadraticBezierThrough3Points(int dim, const double *P0,
                                      const double *P1, const double *P2,
                                      double *Q1);
void AF_CubicBezierThrough4Points(int dim, const double *P0, const double *P1,
                                  const double *P2, const double *P3,
                                  double *Q1, double *Q2);
/* Inner cvs from end points and unit end tangents.  Returns 0; 1 for a zero
 * chord (P1 = P0, P2 = P3); -1 for dim < 1. */
int AF_CubicBezierFromEndTangents(int dim, const double *P0, const double *T0,
                                  const double *P3, const double *T3,
                                  double *P1, double *P2);
/* Inner cvs of the end-tangent cubic with both handles scaled so that it
 * passes near Pm.  Returns 0; 1 nearly opposite tangents; 2 chord within
 * tol; -1 for dim < 1.  Outside 0 the end-tangent cvs are kept. */
int AF_CubicBezierFit(int dim, const double *P0, const double *T0,
                      const double *P3, const double *T3, const double *Pm,
                      double tol, double *P1, double *P2);
/* Least-squares factor s of both handles bringing the cubic at t nearest Q.
 * Returns 0, or -1 (s = 1) when the handles vanish at t. */
int AF_CubicHandleScale(int dim, const double *P0, const double *P1,
                        const double *P2, const double *P3, double t,
                        const double *Q, double *s);
/* Context of AF_BezierFitDistanceFunc: the cubic, the target and the
 * distance tolerance. */
typedef struct AF_BEZIER_FIT_CONTEXT {
  int dim;
  const double *P[4];
  const double *Q;
  double tol;
} AF_BEZIER_FIT_CONTEXT;
/* Parameter in *t of the cubic's point nearest Q, from the start value *t
 * strictly inside (t0, t1), 0 <= t0 < t1 <= 1.  Returns 0; 1 (Brent met its
 * target or ran out of iterations); -1 bad input or failure. */
int AF_BezierFitError(int dim, const double *P0, const double *P1,
                      const double *P2, const double *P3, double t0,
                      double t1, const double *Q, double tol, double ttol,
                      int max_it, double *t);
/* f = |B(t) - Q|^2 and its derivative; 1 when f <= tol^2, else 0. */
int AF_BezierFitDistanceFunc(void *ctx, double t, double *f, double *df);
/* Point (outputs[0]) and partial derivatives up to der_count of the torus
 * at the angles u (about its axis) and v (about the tube): for order n the
 * next n + 1 entries, d^n/du^n first; null entries are skipped.  Returns 0
 * or AF_ILLEGAL_INPUT for a null torus or output table. */
int AF_TorusPoint(const AF_TORUS *pTorus, double u, double v, int der_count,
                  double **outputs);
/* [CUBIC_BEZ end] */

/* ========================================================================
 * Box-constrained minimisation
 * ======================================================================== */
/* [BOXMIN begin] */
/* Value and gradient callbacks of AF_MinimizeInBox: 0 on success; AF_CANCEL
 * or any other non-zero value is a failure. */
typedef int (*AF_BOX_VALUE_FUNC)(void *ctx, const double *point, double *f);
typedef int (*AF_BOX_GRADIENT_FUNC)(void *ctx, const double *point,
                                    double *grad);
/* Line record of one AF_MinimizeInBox call, the line callback's context. */
typedef struct AF_LINE_MIN_RECORD {
  double f;  /* value at the last evaluated point */
  int dim;
  const double *x; /* current point */
  const double *d; /* search direction */
  double *point;   /* x + t d of the last evaluation */
  double *grad;
  AF_BOX_VALUE_FUNC fval;
  void *fval_ctx;
  AF_BOX_GRADIENT_FUNC fgrad;
  void *fgrad_ctx;
} AF_LINE_MIN_RECORD;
/* Minimises fval over the box [pmin, pmax] by projected Polak-Ribiere
 * conjugate gradients with bracketing and Brent line searches.  x gets the
 * point (always inside the box).  Returns 0 converged or stop value
 * reached; 1 iterations used up or a line search stopped early; AF_CANCEL;
 * -1 other callback failure; a negative Brent result; AF_ILLEGAL_INPUT. */
int AF_MinimizeInBox(int dim, const double *start, const double *pmin,
                     const double *pmax, AF_BOX_VALUE_FUNC fval,
                     void *fval_ctx, AF_BOX_GRADIENT_FUNC fgrad,
                     void *fgrad_ctx, double tol, double zeps, int max_it,
                     int use_stop, double stop_value, double *x);
/* Line callback: fval (and for df the gradient along d) at x + t d.
 * Returns the first non-zero callback result, else 0. */
int AF_LineMinimizeFunc(void *record, double t, double *f, double *df);
/* [BOXMIN end] */

/* ========================================================================
 * Interpolation through points
 * ======================================================================== */
/* [INTERP begin] */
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

/* Squared distance between items i and j of a caller's list. */
typedef double (*AF_ITEM_DISTANCE2_FUNC)(void *ctx, int i, int j);

/* Cubic through count packed dim-points; end_type 0 open, 1 closed, 2
 * periodic; knot_spacing 1 chord, 2 square root of chord, else uniform.
 * The record is cleared and gets new arrays.  Returns 0; -1 bad input;
 * -2 degenerate spacing or a zero pivot (arrays freed); AF_OUT_OF_MEMORY. */
int AF_InterpolatePoints(int dim, int count, const double *points,
                         int end_type, const double *start_tangent,
                         const double *end_tangent, int knot_spacing,
                         AF_NURB *nurb);
/* General cubic interpolant of an input record into pNurb (its knot and cv
 * arrays used when given).  Returns 0; -1, -2 from the solvers;
 * AF_ILLEGAL_INPUT (also for a zero weight); AF_OUT_OF_MEMORY (record as it
 * was). */
int AF_InterpolateNurb(const AF_INTERP_INPUT *pIn, AF_NURB *pNurb);
/* Re-solves cv[cv0..cv1] so that the curve passes through the targets they
 * hold at the abscissae gt[cv0..cv1].  Returns 0; -1 evaluation failed; -2
 * a row without free entries; -3 the banded solve failed; -4 zero weight;
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_GrevilleInterpolation(int dim, int is_rat, int order, int cv_count,
                             double *cv, const double *knot, int periodic,
                             int cv0, int cv1, const double *gt);
/* (value, derivative) pairs into the cvs of the C1 cubic on knot (double
 * interior knots), in place.  Returns 0 or -1 on bad input. */
int AF_CubicSpanCvs(int dim, int count, const double *knot, double *data);
/* Sets cv[1] (end 0), cv[cv_count-2] (end 1) or both (end > 1) of an
 * interpolant by end-condition method 0..7.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_ApplyInterpEndConditions(int end, int method, const double *aEndVector,
                                int cvdim, int cv_count, double *pCV,
                                const double *aKnot);
/* Solves cv[2..cv_count-3] of a clamped cubic through the points they hold.
 * Returns 0; -1 bad input; -2 zero pivot; AF_OUT_OF_MEMORY. */
int AF_CubicInterpolateOpen(int dim, int cv_count, const double *knot,
                            double *cv);
/* Solves the periodic cubic through the points in cv[1..cv_count-3].
 * Returns 0; -1 bad input; -2 zero pivot; AF_OUT_OF_MEMORY. */
int AF_CubicInterpolatePeriodic(int dim, int cv_count, const double *knot,
                                double *cv);
/* Tridiagonal solve (sub-diagonal a[i] in row i+1) for dim right-hand sides
 * point by point; x may be r; c is overwritten.  Returns 0; -1 bad input;
 * -2 zero pivot. */
int AF_SolveTridiagonal(int dim, int count, const double *a, const double *b,
                        double *c, const double *r, double *x);
/* Parameters by the distance rule: cumulative sums of distance^exponent,
 * |exponent| limited to [0.125, 32], uniform for |exponent| below
 * AF_SQRT_EPSILON; params gets count values (+1 when closed).  Returns 0
 * or AF_ILLEGAL_INPUT. */
int AF_GetParametersByDistance(int count, double exponent, int is_closed,
                               AF_ITEM_DISTANCE2_FUNC distance2, void *ctx,
                               double *params);
/* The distance rule over a point list.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetPointParameters(int dim, int is_rat, int stride, int count,
                          const double *points, double exponent,
                          int is_closed, double *params);
/* Squared Euclidean distance of two points, rational points divided by
 * their weights first (a zero weight counting as 1). */
double AF_HomogeneousDistanceSquared(int dim, int is_rat, const double *P,
                                     const double *Q);
/* [INTERP end] */

/* ========================================================================
 * NURBS curve editing
 * ======================================================================== */
/* [EDIT begin] */
/* Routines that add vertices or knots take grow flags: nonzero makes the
 * routine reallocate that array of the record itself, zero means the
 * caller has already given it room for the result. */
int AF_ReverseKnots(int order, int cv_count, double *aKnot);
int AF_ReverseNurb(AF_NURB *pNurb);
void AF_ClampNurbEnd(int side, AF_NURB *pNurb);
int AF_ChangeNurbDim(AF_NURB *pNurb, int grow_flag, int dim);
int AF_MakeNurbRational(AF_NURB *pNurb, int grow_flag);
int AF_GetRaisedKnotCount(const AF_NURB *pNurb, int degree);
int AF_IncreaseNurbDegree(AF_NURB *pNurb, int grow_cv, int grow_knot,
                          int degree);
int AF_JoinNurbs(int count, const AF_NURB *N, int grow_cv, int grow_knot,
                 AF_NURB *pResult);
int AF_ExtendNurb(int method, double distance, int side, int grow_cv,
                  int grow_knot, AF_NURB *pNurb);
int AF_GetNextNurbKink(const AF_NURB *pNurb, double t0, double t1,
                       double cos_tolerance);
int AF_GetNurbKinks(const AF_NURB *pNurb, double t0, double t1,
                    double cos_tolerance, int *kinks);
int AF_SetNurbEndDerivatives(const double *P, const double *D1,
                             const double *D2, int side, AF_NURB *pNurb);
/* [EDIT end] */

/* ========================================================================
 * Knot insertion
 * ======================================================================== */
/* [KNOT_INSERT begin] */
int AF_AddNurbKnotBohm(int cv_dim, int order, double *cv, double *knot,
                       double t);
int AF_AddNurbKnot(AF_NURB *pNurb, int grow_cv, int grow_knot,
                   int t_multiplicity, double t);
/* [KNOT_INSERT end] */

/* ========================================================================
 * Curve trimming, closed-curve seams and Bezier span walks
 * ======================================================================== */
/* [TRIM begin] */
/* Span flags passed to a homogeneous span callback. */
#define AF_SPAN_FIRST 1 /* the first span passed */
#define AF_SPAN_LAST 2  /* the span that ends at the domain end */

/* Receives one non-empty span as order homogeneous points (x, y, z, w). */
typedef int (*AF_HOMOGENEOUS_SPAN_CALLBACK)(void *user, int flags, double t0,
                                            double t1, int order,
                                            const double *piece);
/* Receives the Bezier form of the curve on [a, b]. */
typedef int (*AF_BEZIER_SPAN_CALLBACK)(void *user, const AF_NURB *pNurb,
                                       double a, double b,
                                       const AF_BEZIER *pBezier);

int AF_TrimNurb(double t, int side, AF_NURB *pNurb);
int AF_SetClosedNurbStart(double t, double tolerance, int grow_cv,
                          int grow_knot, AF_NURB *pNurb);
int AF_ForEachHomogeneousBezierSpan(const AF_NURB *pNurb, void *user,
                                    AF_HOMOGENEOUS_SPAN_CALLBACK callback);
int AF_VisitNurbBezierSpans(const AF_NURB *pNurb, double t0, double t1,
                            int monotone, void *user,
                            AF_BEZIER_SPAN_CALLBACK callback);
int AF_SplitBezierUntilMonotone(int depth, const AF_BEZIER *pBezier, double a,
                                double b, const AF_NURB *pNurb, void *user,
                                AF_BEZIER_SPAN_CALLBACK callback);
/* [TRIM end] */

/* ========================================================================
 * Adaptive polyline output of curves
 * ======================================================================== */
/* [CURVE_OUT begin] */
/* Polyline callbacks: a nonzero result stops the tessellation and becomes
 * its result.  The start point has the curve's own dim coordinates, the
 * segment ends have three. */
typedef int (*AF_TESS_POINT_CALLBACK)(void *user, double t,
                                      const double *point);
typedef int (*AF_TESS_END_CALLBACK)(void *user);

#define AF_TESS_CAPACITY 256 /* homogeneous points in the work array */

/* One tessellation in progress; lives on the caller's stack.  The
 * tolerances are kept squared. */
typedef struct AF_TESS_CONTEXT {
  double short_chord2;        /* a chord this short is one segment */
  double long_chord2;         /* a chord longer than this is always split */
  double deviation2;          /* allowed distance of the middle from the chord */
  double relative_deviation2; /* allowed ratio of that distance to the chord */
  int max_depth;              /* subdivision depth at which splitting stops */
  int capacity;               /* points the work array holds */
  double work[AF_TESS_CAPACITY][4];
  void *user;
  AF_TESS_POINT_CALLBACK start;
  AF_TESS_POINT_CALLBACK segment;
  AF_TESS_END_CALLBACK end;
} AF_TESS_CONTEXT;

int AF_TessellateNurb(const AF_NURB *pNurb, double short_chord,
                      double long_chord, double deviation,
                      double relative_deviation, int max_depth, void *user,
                      AF_TESS_POINT_CALLBACK start,
                      AF_TESS_POINT_CALLBACK segment,
                      AF_TESS_END_CALLBACK end);
int AF_TessellateSpan(void *context, int flags, double t0, double t1,
                      int order, const double *piece);
int AF_SubdivideDisplaySpan(double t0, double t1, AF_TESS_CONTEXT *context,
                            int order, int depth, int src, int dst);
/* [CURVE_OUT end] */

/* ========================================================================
 * NURBS surface record, evaluation and utilities
 * ======================================================================== */
/* [NSRF begin] */
/* Surface partials are ordered by total order, and within one total order
 * from the highest u order down: S, Su, Sv, Suu, Suv, Svv, Suuu, ...
 * ((der_count+1)(der_count+2)/2 vectors).  Quadrants choose the side at knot
 * lines: 1 (+u,+v), 2 (-u,+v), 3 (-u,-v), 4 (+u,-v); 0 counts as 1. */
int AF_CopyNurbSrf(const AF_NURB_SRF *source, AF_NURB_SRF *destination);
int AF_GetNurbSrfDomain(const AF_NURB_SRF *pNurbSrf, int direction, double *t0,
                        double *t1);
int AF_SetNurbSrfDomain(int direction, double t0, double t1,
                        AF_NURB_SRF *pNurbSrf);
int AF_EvNurbSrfIsoCvs(const AF_NURB_SRF *pNurbSrf, int dir, double t, int cv0,
                       int cv1, double *Out);
int AF_TransposeNurbSrf(AF_NURB_SRF *pNurbSrf);
int AF_ExtendNurbSrf(int method, double distance, int side, int grow_cvs,
                     int grow_knots, AF_NURB_SRF *pNurbSrf);
int AF_IsNurbSrfClosed(const AF_NURB_SRF *pNurbSrf, int direction);
int AF_IsNurbSrfSideSingular(const AF_NURB_SRF *pNurbSrf, int side);
int AF_LengthBezierPolygon(const AF_BEZIER *pBezier, double *length);
int AF_LengthNurbPolygon(const AF_NURB *pNurb, double *length);
int AF_EvSrfNormalCurvature(const double *Su, const double *Sv,
                            const double *Suu, const double *Suv,
                            const double *Svv, const double *N,
                            const double *T, double *Kn);

int AF_EvNurbSrfDer(const AF_NURB_SRF *pSrf, int span_u, int span_v, double u,
                    double v, int der_count, double **P);
int AF_EvNurbSrfDerSided(const AF_NURB_SRF *pSrf, int *hint, double u,
                         double v, int der_count, int quadrant, double **P);
int AF_EvSrfQuotientRule(int dim, int der_count, double *v);
int AF_EvNurbSrfNormal(const AF_NURB_SRF *pSrf, int *hint, double u, double v,
                       int quadrant, double *P, double *Su, double *Sv,
                       double *N);
/* [NSRF end] */

/* ========================================================================
 * Periodic curves, vertex removal and redundant knots
 * ======================================================================== */
/* [PERIODIC begin] */
int AF_MakeNurbPeriodic(AF_NURB *pN, double tolerance);
int AF_MakeNurbSrfPeriodic(AF_NURB_SRF *pS, int dir, double tolerance);
int AF_SmoothNurbKnots(AF_NURB *pN, int make_periodic, double tolerance);
int AF_MakeUniformClampedKnots(double delta, int order, int cv_count,
                               double *knot);
int AF_RemoveNurbCv(AF_NURB *pN, int is_closed, int cv_index);
int AF_RemoveKnotIfSmooth(int cv_dim, int order, int *pCvCount, double *cv,
                          double *knot, int *pMult);
int AF_RemoveRedundantKnots(AF_NURB *pNurb);
/* [PERIODIC end] */

/* ========================================================================
 * ODE integration, arc length and rotation-minimising frames
 * ======================================================================== */
/* [ODE begin] */
/* Right-hand side dY/dt of an ODE of n components; negative on failure. */
typedef int (*AF_ODE_EVAL)(void *context, double t, const double *Y,
                           double *dYdt);
/* One adaptive step from *t with the trial step h_try: Y and *t advance by
 * the step done (*h_did); *h_next is the step to try next.  Negative on
 * failure. */
typedef int (*AF_ODE_STEP)(double *Y, const double *dYdt, int n, double *t,
                           double h_try, double fractional_tol,
                           const double *scale, double *h_did,
                           double *h_next, AF_ODE_EVAL eval, void *context);

/* Context of the arc-length ODE: a Bezier piece in power-basis form
 * (AF_BezierToPolynomial) and room for one derivative of dim doubles. */
typedef struct AF_ARC_LENGTH_CONTEXT {
  int dim;
  int is_rat;
  int order;
  const double *cv;
  double *der;
} AF_ARC_LENGTH_CONTEXT;

int AF_NRodeint(int n, double *Y, double t0, double t1, double fractional_tol,
                double absolute_tol, double first_step_size,
                double min_step_size, int max_step, int *good_count,
                int *bad_count, AF_ODE_EVAL eval, void *context,
                AF_ODE_STEP ode_func, int K, double *tab_t, double *tab_Y,
                int *tab_count);
int rkqs(double *Y, const double *dYdt, int n, double *t, double h_try,
         double fractional_tol, const double *scale, double *h_did,
         double *h_next, AF_ODE_EVAL eval, void *context);
int RPFrame_rkqs(double *Y, const double *dYdt, int n, double *t,
                 double h_try, double fractional_tol, const double *scale,
                 double *h_did, double *h_next, AF_ODE_EVAL eval,
                 void *context);
int rkck(const double *Y, const double *dYdt, int n, double t, double h,
         double *Yout, double *Yerr, AF_ODE_EVAL eval, void *context);
int AF_ArcLengthOdeFunc(void *context, double t, const double *Y,
                        double *dYdt);
int AF_RPFrameOdeFunc(void *context, double t, const double *Y, double *dYdt);

int AF_LengthBezier(const AF_BEZIER *pBez, double t0, double t1,
                    double tolerance, int *tab_count, double *tab_t,
                    double *tab_s, double *length);
int AF_LengthNurb(const AF_NURB *nurb, double t0, double t1, double tolerance,
                  int *tab_count, double *tab_t, double *tab_s,
                  double *length);
int AF_ArcLengthPointsOnNurb(const AF_NURB *nurb, double t0, double t1,
                             int count, const double *s, double tolerance,
                             double *t, double *length);
int AF_ArcLengthPointOnNurb(const AF_NURB *nurb, double t0, double t1,
                            double s, double tolerance, double *t,
                            double *length);
int AF_EvBezierRPFrame(const AF_BEZIER *rail, double t0, double t1,
                       const double *X0, double *X1);
/* [ODE end] */

/* ========================================================================
 * Compatible knot vectors for several curves
 * ======================================================================== */
/* [COMPAT begin] */
/* The curves are an array of count records, changed in place. */
int AF_MakeNurbsDomainCompatible(double t0, double t1, int count, AF_NURB *N);
int AF_MakeNurbsRationalCompatible(int count, AF_NURB *N, int grow_cv);
int AF_MakeNurbsOrderCompatible(int count, AF_NURB *N, int grow_cv,
                                int grow_knot);
int AF_MakeNurbsKnotCompatible(double tolerance, int count, AF_NURB *N,
                               int grow_cv, int grow_knot);
int AF_MakeNurbsCompatible(double tolerance, int count, AF_NURB *N,
                           int grow_cv, int grow_knot);
int AF_MergeKnotVectors(int order, int cv_count0, const double *aKnot0,
                        int cv_count1, const double *aKnot1, double tolerance,
                        double *aKnotOut);
int AF_ReparamKnotsPiecewise(int kink_count, const int *kink_index,
                             const double *target, int order, int cv_count,
                             double *knot);
int AF_AlignNurbKinks(double cos_tolerance, int count, AF_NURB *N,
                      int *pKinkCount, double **pKinkParams);
/* [COMPAT end] */

/* ========================================================================
 * Surfaces of extrusion, revolution and the primitive solids
 * ======================================================================== */
/* [SRF_MAKE begin] */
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
 * control point S. */
typedef int (*AF_TENSOR_POINT_FUNC)(void *context, double rA, const double *A,
                                    double rB, const double *B, double *S);

int AF_ExtrudeNurb(const AF_EXTRUDE_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
int AF_ConeNurb(const AF_CONE_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
int AF_ConeCvCallback(const double *point, int side, AF_NURB_SRF *pNurbSrf);
int AF_TensorProduct(const AF_NURB *A, const AF_NURB *B, void *context,
                     AF_TENSOR_POINT_FUNC f, AF_NURB_SRF *pNurbSrf);
int AF_RevolveNurb(const AF_REVOLVE_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
int AF_RevolveCvCallback(void *context, double rA, const double *A, double rB,
                         const double *B, double *S);
int AF_GetRevolveArc(int dim, const double *centre, double radius,
                     double start_angle, double end_angle, double *sweep,
                     AF_NURB *arc);
int AF_SwingNurb(const AF_SWING_INPUT *pInput, AF_NURB_SRF *pNurbSrf);
int AF_SwingCvCallback(void *context, double rA, const double *A, double rB,
                       const double *B, double *S);
int AF_NurbTorus(const AF_TORUS *pTorus, AF_NURB_SRF *pNurbSrf);
int AF_NurbSphere(const AF_SPHERE *pSphere, AF_NURB_SRF *pNurbSrf);
int AF_NurbFrustrum(const AF_FRUSTRUM *pFrustrum, AF_NURB_SRF *pNurbSrf);
/* [SRF_MAKE end] */

/* ========================================================================
 * Mesh record and its operations
 * ======================================================================== */
/* [MESH begin] */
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
  double u, v;
} AF_MESH_VERTEX;

typedef struct AF_MESH_EDGE {
  int index;
  int next_out; /* next edge with the same start */
  int next_in;  /* next edge with the same end */
  int start, end;
  int face[2];  /* left face (runs start to end) and right face */
  uint32_t flags;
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
/* Stores point and normal of grid point (i, j) (AF_MeshCornerVertex). */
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

/* Allocation filter of the mesher: when installed, every allocation of the
 * mesh, polyline and STL code asks it first and fails when it answers
 * nonzero.  Tests use it to exercise the out-of-memory paths; null (the
 * default) lets every allocation through.  Returns the previous filter. */
typedef int (*AF_MESH_ALLOC_FILTER)(size_t size);
AF_MESH_ALLOC_FILTER AF_SetMeshAllocFilter(AF_MESH_ALLOC_FILTER filter);

int AF_MeshAddVertex(AF_MESH *pMesh, int point, int normal, double u,
                     double v);
int AF_MeshAddParamVertex(AF_MESH *pMesh, int point, int normal, double u,
                          double v, AF_MESH_CELL *cell);
int AF_MeshFindVertexAtParam(const AF_MESH *pMesh, double u, double v);
int AF_MeshAddEdge(AF_MESH *pMesh, int start, int end);
int AF_MeshFindEdge(const AF_MESH *pMesh, int start, int end);
int AF_MeshLinkEdgeVertex(AF_MESH *pMesh, int ei, int which, int vi);
int AF_MeshUnlinkEdgeVertex(AF_MESH *pMesh, int ei, int vi);
int AF_MeshAddFace(AF_MESH *pMesh, int e0, int e1, int e2, int e3, int d0,
                   int d1, int d2, int d3);
int AF_MeshQuadDiagonal(const AF_MESH *pMesh, int c0, int c1, int c2, int c3);
int AF_MeshAddPoint(AF_MESH *pMesh, const double *P);
int AF_MeshAddNormal(AF_MESH *pMesh, const double *N);
AF_MESH_CELL *AF_MeshNewCell(AF_MESH *pMesh);
typedef int (*AF_MESH_CELL_FUNCTION)(AF_MESH *pMesh, AF_MESH_CELL *cell,
                                     void *arg);
int AF_MeshForEachCell(AF_MESH *pMesh, void *arg, AF_MESH_CELL_FUNCTION fn);
int AF_MeshCellCorners(const AF_MESH *pMesh, const AF_MESH_CELL *cell,
                       double box[4], double P[4][3], double N[4][3]);
int AF_MeshCellHangingVertices(const AF_MESH_CELL *cell, int mid[4]);
int AF_GetMeshDomain(const AF_MESH *pMesh, int dir, double *start,
                     double *end);
double AF_ElapsedSeconds(void);
int AF_FlipMesh(AF_MESH *pMesh);
void AF_DestroyMesh(AF_MESH **ppMesh);
void AF_MeshFreeCellPool(AF_MESH *pMesh);
int AF_MeshFindGridCell(const AF_MESH *pMesh, double u, double v, int *iu,
                        int *iv);
int AF_MeshFindCell(double u, double v, const AF_MESH *pMesh,
                    AF_MESH_CELL **ppQuad, int *flags);
void AF_FreeMeshBoundary(AF_MESH_BOUNDARY *pBoundary);
/* [MESH end] */

/* ========================================================================
 * Surface meshing
 * ======================================================================== */
/* [MESH_SRF begin] */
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
  AF_MESH_SUBDIVIDE subdivide; /* null: AF_MeshSurfaceRefine */
  int no_clean;                /* mark the new mesh as cleaned */
  double prepare_time;
} AF_MESH_PARAMS;

int AF_MeshSurface(const AF_MESH_PARAMS *params, AF_MESH **ppMesh);
int AF_MeshSurfaceRefine(void *user_data, AF_MESH *mesh, AF_MESH_CELL *cell);
int AF_MeshSplitCell(AF_MESH *mesh, AF_MESH_CELL *cell);
int AF_MeshRefineAll(AF_MESH *mesh);
int AF_MeshRefinePass(AF_MESH *mesh);
int AF_MeshRefineCell(AF_MESH *mesh, AF_MESH_CELL *cell);
int AF_MeshCornerVertex(AF_MESH *mesh, int i, int j, const double *P,
                        const double *N);
int AF_MeshEvaluateGrid(void *user_data, const int grid_count[2],
                        double *const grid[2], AF_MESH *mesh);
int AF_MeshSplitVertex(AF_MESH *mesh, AF_MESH_CELL *cell, int point,
                       int normal, double u, double v);
int AF_MeshTakeCellVertex(AF_MESH *mesh, AF_MESH_CELL *cell, double u,
                          double v);
int AF_MeshBalanceSeams(AF_MESH *mesh);
/* [MESH_SRF end] */

/* ========================================================================
 * Mesh boundaries
 * ======================================================================== */
/* [MESH_BOUNDARY begin] */
int AF_AddMeshBoundary(AF_MESH *pMesh, int inner, int refine, int vcnt,
                       const int *vi, const int *ei);
int AF_AddMeshTrimBoundary(AF_MESH *pMesh, int inner, int vcnt, const int *vi,
                           const int *ei);
int AF_AddMeshBoundaryRange(AF_MESH *pMesh, int inner, int i0, int i1,
                            int vcnt, const int *vi, const int *ei);
int AF_MeshCellSideFlags(double u, double v, const AF_MESH *pMesh,
                         const AF_MESH_CELL *cell);
int AF_MeshRefineNearBoundaryPoint(double u, double v, double size,
                                   int direction, int max_splits,
                                   AF_MESH *pMesh, AF_MESH_CELL **ppQuad);
int AF_JoinMeshBoundaries(AF_MESH *pMesh, int first, int second, double utol,
                          double vtol);
/* [MESH_BOUNDARY end] */

/* ========================================================================
 * Sorting and closing open mesh boundaries
 * ======================================================================== */
/* [MESH_SORT begin] */
/* Open end of an outer piece on the domain's border, for sorting the ends
 * counter-clockwise around the border. */
typedef struct AF_MESH_OPEN_END {
  int boundary;
  int which;    /* 0 its start, 1 its end */
  int position; /* border position of its side code, from the NE corner */
  int vertex;
  double u, v;
} AF_MESH_OPEN_END;

int SortBoundarySegments(AF_MESH *pMesh);
int AF_CompareBoundarySegments(const void *a, const void *b);
int FinishOuterBoundary(AF_MESH *pMesh, int bnd0, int bnd1);
int AF_MeshAddDomainBorder(AF_MESH *pMesh);
AF_MESH_CELL *AF_MeshCellNeighbour(const AF_MESH *pMesh,
                                   const AF_MESH_CELL *cell, int side);
int AF_MeshNextSide(int code);
int AF_MeshTurnTest(const AF_MESH *pMesh, int a, int b, int c);
void AF_MeshSkipBoundary(AF_MESH *pMesh, int b);
void AF_MeshDetachBoundary(AF_MESH *pMesh, int b);
void AF_MeshSkipOuterBoundaries(AF_MESH *pMesh);
/* [MESH_SORT end] */

/* ========================================================================
 * Trim-boundary walking and culling
 * ======================================================================== */
/* [MESH_CULL begin] */
/* Quadrant bits of a crossing (the quadrants around it that lie in the
 * kept region) and the mark of a crossing inside a boundary segment. */
#define AF_CROSSING_NE 1
#define AF_CROSSING_NW 2
#define AF_CROSSING_SW 4
#define AF_CROSSING_SE 8
#define AF_CROSSING_SEGMENT 0x10
/* Kinds: the span after the crossing is outside, inside, or the boundary
 * runs along the line from here. */
#define AF_CROSSING_OUT 0
#define AF_CROSSING_IN 1
#define AF_CROSSING_ALONG 2

typedef struct AF_MESH_CROSSING {
  double param; /* u on a line of constant v, v on a line of constant u */
  int marked;   /* at a vertex of the boundary's border range */
  int kind;
  int quadrants;
} AF_MESH_CROSSING;

typedef struct AF_MESH_CROSSING_LIST {
  double t;
  int direction; /* 0: the line u = t; 1: the line v = t */
  int capacity, count;
  AF_MESH_CROSSING *crossing; /* owned */
} AF_MESH_CROSSING_LIST;

#define AF_MESH_CROSSING_CACHE_SLOTS 8
typedef struct AF_MESH_CROSSING_CACHE {
  AF_MESH *mesh;
  AF_MESH_CROSSING_LIST list[AF_MESH_CROSSING_CACHE_SLOTS];
  int valid[AF_MESH_CROSSING_CACHE_SLOTS];
  /* Work arrays of the sweeps (owned): a run of leaves along one line and
   * the cells waiting to be swept. */
  AF_MESH_CELL **run;
  int run_capacity;
  AF_MESH_CELL **pending;
  int pending_count, pending_capacity;
} AF_MESH_CROSSING_CACHE;

int AF_CullMesh(AF_MESH *pMesh);
int AF_MeshLineCrossings(AF_MESH *pMesh, int direction, double t,
                         AF_MESH_CROSSING_LIST *list);
AF_MESH_CROSSING_LIST *AF_GetLineCrossings(AF_MESH_CROSSING_CACHE *cache,
                                           int direction, double t);
int AF_BoundaryLineCrossings(AF_MESH *pMesh, int boundary, int direction,
                             double t, AF_MESH_CROSSING_LIST *list);
int AF_GetBoundaryPieces(AF_MESH *pMesh, int boundary, double box_min[2],
                         double box_max[2]);
double AF_BoundaryVertexCoord(const AF_MESH *pMesh, int boundary, int k,
                              int coordinate);
void AF_SegmentLineCrossing(double t, double c0, double o0, double c1,
                            double o1, AF_MESH_CROSSING *crossing);
void AF_VertexLineCrossing(double t, double x, double xa, double ya,
                           double xb, double yb, AF_MESH_CROSSING *crossing);
void AF_PrevBoundaryPoint(const AF_MESH *pMesh, int boundary, int k,
                          double uv[2]);
void AF_NextBoundaryPoint(const AF_MESH *pMesh, int boundary, int k,
                          double uv[2]);
int AF_AppendCrossing(AF_MESH_CROSSING_LIST *list,
                      const AF_MESH_CROSSING *crossing);
int AF_CompareCrossings(const void *a, const void *b);
int AF_MeshMarkBoundaryVertexCells(AF_MESH *pMesh);
void AF_MeshCellsAroundCorner(AF_MESH_CELL *cell, int corner,
                              AF_MESH_CELL *around[3]);
void AF_MeshCheckCellCorners(AF_MESH_CELL *cell);
int AF_CullRow(int pass, AF_MESH_CROSSING_CACHE *cache, AF_MESH_CELL *cell);
int AF_CullColumn(int pass, AF_MESH_CROSSING_CACHE *cache,
                  AF_MESH_CELL *cell);
AF_MESH_CELL *AF_MeshAlignedNeighbour(const AF_MESH *pMesh,
                                      const AF_MESH_CELL *cell, int side);
double AF_CullCellCoord(const AF_MESH *pMesh, const AF_MESH_CELL *cell,
                        int coordinate, int corner);
/* [MESH_CULL end] */

/* ========================================================================
 * Mesh finishing and triangulation
 * ======================================================================== */
/* [MESH_FINISH begin] */
/* The line a x + b y + c = 0 through two 2D points (not normalised) with
 * the arithmetic residue tol of points on it: left of the direction P0 to
 * P1 is a x + b y + c > tol. */
typedef struct AF_LINE_2D {
  double a, b, c, tol;
} AF_LINE_2D;

/* State of the apex search for one edge side. */
typedef struct AF_APEX_SEARCH {
  AF_MESH *mesh;
  int *marks;         /* front marks, one per vertex */
  int edge;           /* the edge whose side is filled */
  int A, B;           /* the open side lies left of A to B */
  AF_LINE_2D AB;
  int P, N;           /* front vertices before A and after B, 0 when none */
  int edge_P, edge_N; /* the front edges A-P and B-N */
  AF_LINE_2D PA, BN;
  int best;           /* best apex so far, 0 when none */
  double score;       /* its cosine of the angle A T B; 2.0 initially */
  AF_LINE_2D TA, BT;  /* lines of the candidate under test */
  double box[4];      /* umin, vmin, umax, vmax */
  int use_box;
  void *front_index;  /* spatial index of the front edges */
} AF_APEX_SEARCH;

int AF_FinishMesh(AF_MESH *pMesh);
int AF_CleanMesh(AF_MESH **ppMesh);
int AF_BuildMeshFaces(AF_MESH *pMesh);
int AF_MeshCellFaces(AF_MESH *pMesh, AF_MESH_CELL *cell, void *arg);
int AF_MeshGetEdge(AF_MESH *pMesh, int va, int vb, int *flip);
int AF_FillEdgeSide(AF_MESH *pMesh, int *marks, int ei, int flip);
int AF_FindFrontEdge(AF_APEX_SEARCH *search, int at_B);
int AF_TryApexVertex(AF_APEX_SEARCH *search, int T);
int AF_ClassifyApexVertex(const AF_APEX_SEARCH *search, int T);
int AF_SearchCellForApex(AF_APEX_SEARCH *search, AF_MESH_CELL *cell);
void AF_SetBestApex(AF_APEX_SEARCH *search, int T, double score);
double AF_ApexAngleCos(const AF_APEX_SEARCH *search, int T);
void AF_UpdateFrontMarks(const AF_MESH *pMesh, int *marks, int face);
int AF_LineThrough2Points2d(const double *P0, const double *P1,
                            AF_LINE_2D *line);
int AF_SideOfLine2d(const double *P, const AF_LINE_2D *line);
double AF_CosAngle2d(const double *P1, const double *P2, const double *V);
int AF_TriangulatePolygon(int point_count, int point_stride, const double *P,
                          int tri_stride, int *triangle);
int AF_TriangulatePolygonIndices(int point_count, int point_stride,
                                 const double *P, int tri_stride,
                                 int *triangle);
int AF_TriangulatePolygonRecursive(int count, const int *index,
                                   const double *P, int point_stride,
                                   int *triangle, int tri_stride,
                                   int *triangle_count);
int AF_IsConvexQuad2d(const int *index, const double *P, int point_stride);
/* [MESH_FINISH end] */

/* ========================================================================
 * Polylines and adaptive curve polylines
 * ======================================================================== */
/* [POLYLINE begin] */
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

/* Work record of the curve-to-polyline conversion, shared by the span
 * routines: squared tolerances (unset ones 1e300), the recursion depth and
 * point count limits, and the Bezier buffer of homogeneous points (x, y,
 * z, w) in which each halving level is written behind the one above. */
typedef struct AF_POLYLINE_WORK {
  double cos_tol;     /* cosine of the turning-angle tolerance */
  double rel_tol2;    /* squared deviation / chord length */
  double height_tol2; /* squared deviation */
  double length_tol2; /* squared segment length */
  int depth_limit;
  int point_limit;
  int Blength;    /* points the buffer holds */
  double (*B)[4]; /* the Bezier buffer */
  AF_POLYLINE *polyline;
} AF_POLYLINE_WORK;

int AF_InitPolyline(int dim, AF_POLYLINE *pPolyline);
int AF_ReservePolyline(int capacity, AF_POLYLINE *pPolyline);
int AF_AppendPolylinePoint(const double *t, const double *P, const double *T,
                           AF_POLYLINE *pPolyline);
int AF_FreePolyline(AF_POLYLINE *pPolyline);
int AF_PolylineLength(const AF_POLYLINE *pPolyline, double *length);
int AF_PolylineExtremeSegments(const AF_POLYLINE *pPolyline, int *shortest,
                               int *longest);
int AF_AppendPolyline(AF_POLYLINE *p1, const AF_POLYLINE *p2, int skip);
int AF_ShrinkPolyline(AF_POLYLINE *pPolyline);
int AF_SimplifyPolyline(double angle, double rel_height, double height,
                        double max_length, int first, int last,
                        AF_POLYLINE *pPolyline);
int AF_NurbToPolyline(const AF_NURB *pNurb, double t0, double t1,
                      int include_start, int count, int sub, double angle,
                      double rel_height, double ratio, double height,
                      double max_length, AF_POLYLINE *pPolyline);
int AF_NurbToPolylineByArcLength(const AF_NURB *pNurb, double t0, double t1,
                                 int include_start, int count, int sub,
                                 double angle, double rel_height,
                                 double height, double max_length,
                                 AF_POLYLINE *pPolyline);
int AF_BezierSpanToPolyline(int order, double ta, double tb,
                            int include_start, AF_POLYLINE_WORK *pMB);
int AF_SubdivideBezierToPolyline(double ta, double tb, const double *Pa,
                                 const double *Pb, const double *Ta,
                                 const double *Tb, AF_POLYLINE_WORK *pMB,
                                 int order, int depth, int src, int dst);
/* [POLYLINE end] */

/* ========================================================================
 * NURBS surface mesh set-up
 * ======================================================================== */
/* [MESH_NURB begin] */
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

int AF_MeshNurbSrf(const AF_NURB_SRF *pSrf, double ustart, double uend,
                   double vstart, double vend, const AF_MESH_OPTIONS *options,
                   AF_MESH_PARAMS **ppInput);
AF_MESH_PARAMS *AF_MeshNurbSrfGrid(int count_v, int count_u, double ustart,
                                   double uend, double vstart, double vend,
                                   const double *ugrid, const double *vgrid,
                                   const AF_NURB_SRF *pSrf);
int AF_MeshNurbSrfTolerances(const AF_MESH_OPTIONS *options,
                             AF_MESH_PARAMS *params);
int AF_MeshNurbSrfEvaluator(void *user_data, double u, double v, int quadrant,
                            double *P, double *N);
int AF_MeshNurbSrfEvaluateGrid(void *user_data, const int grid_count[2],
                               double *const grid[2], AF_MESH *mesh,
                               AF_MESH_STORE store);
int AF_MeshIsoPolylineSize(const AF_POLYLINE *polyline, double *length,
                           int *count);
/* [MESH_NURB end] */

/* ========================================================================
 * STL writer
 * ======================================================================== */
/* [STL begin] */
/* STL writer record; the caller opens and closes the file (open for
 * writing with seeking, binary mode for binary STL). */
typedef struct AF_STL_FILE {
  FILE *pFile;
  int binary;      /* 0 text, 1 binary */
  int facet_count; /* facets written so far */
  int has_xform;
  AF_XFORM xform; /* stored with the record; identity when none is given */
} AF_STL_FILE;

int AF_STLW_Begin(int binary, FILE *pFile, int has_xform, const AF_XFORM xform,
                  AF_STL_FILE *pSTLFile);
int AF_STLW_WriteFacet(const double *P0, const double *P1, const double *P2,
                       AF_STL_FILE *pSTLFile);
int AF_STLW_End(AF_STL_FILE *pSTLFile);
int AF_STLW_WriteInt32(uint32_t value, FILE *pFile);
int AF_STLW_WriteFloats(const double *values, int count, FILE *pFile);
/* [STL end] */

/* ========================================================================
 * IGES reader
 * ======================================================================== */
/* [IGESR begin] */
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
} AF_IGES_DE;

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
} AF_IGESR_FILE;

/* Sort key codes of AF_IGESR_SortEntities; a key list ends with 0. */
#define AF_IGES_SORT_TYPE_FORM 1
#define AF_IGES_SORT_LEVEL 2
#define AF_IGES_SORT_COLOR 3
#define AF_IGES_SORT_ENTITY_USE 4
#define AF_IGES_SORT_BLANK 5
#define AF_IGES_SORT_SUBORDINATE 6
#define AF_IGES_SORT_LABEL 7
#define AF_IGES_SORT_SEQUENCE 8


int AF_IGESR_Begin(AF_IGESR_FILE *pIGESRfile);
int AF_IGESR_End(AF_IGESR_FILE *pIGESRfile);
int AF_IGESR_GetDE(AF_IGESR_FILE *pIGESRfile, int DE_Pointer, AF_IGES_DE **ppDE);
int AF_IGESR_SortEntities(AF_IGESR_FILE *pIGESRfile, const int *keys, int *index);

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

/* Deepest nesting of entity reads through references (placements, axes,
 * lists); a longer chain is refused with AF_UNEXPECTED_VALUE. */
#define AF_IGESR_MAX_ENTITY_DEPTH 32

int AF_IGESR_GetEntity(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE, void **ppEntity);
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

/* Conversions of arcs (100), conics (104) and lines (110) to NURBS curves
 * in the entity's definition plane (z = the z displacement). */
int AF_IGES_100ToNurb(double z, const double *Center, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb);
int AF_IGES_104ToNurb(int form, const double *ConicCoeff, double z, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb);
int AF_IGES_110ToNurb(const double *Point0, const double *Point1, int dim, AF_NURB *pNurb);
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
/* [IGESR end] */

/* ========================================================================
 * IGES import journal reports
 * ======================================================================== */
/* [IGES_JOURNAL begin] */
/* Receives one finished journal line (without a line end). */
typedef void (*AF_IGES_LINE_WRITER)(void *context, const char *line);

int AF_IGESR_ReportStart(const AF_IGESR_FILE *pIGESRfile, void *context,
                         AF_IGES_LINE_WRITER line_writer);
int AF_IGESR_ReportGlobal(const AF_IGESR_FILE *pIGESRfile, void *context,
                          AF_IGES_LINE_WRITER line_writer);
int AF_IGESR_ReportDirectory(const AF_IGES_DE *pDE, const char *sFormat, char *s,
                             size_t s_capacity);
/* [IGES_JOURNAL end] */

/* ========================================================================
 * IGES writer
 * ======================================================================== */
/* [IGESW begin] */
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

int AF_IGESW_CreateTempFile(AF_IGESW_FILE *pIGESfile);
int AF_IGESW_Begin(AF_IGESW_FILE *pIGESfile);
int AF_IGESW_End(AF_IGESW_FILE *pIGESfile);
int AF_IGES_RGBToColorNumber(float r, float g, float b, int *number);
int AF_IGES_ColorNumberToRGB(int number, float *r, float *g, float *b);

int AF_IGESW_GetTolerance(const AF_IGESW_FILE *pIGESfile, double *tolerance);
int AF_IGESW_GetNurbProperties(const AF_NURB *pNurb, double tolerance, int *linear, int *planar,
                               int *closed, int *periodic, double *max_coord, double *normal);
int AF_IGESW_IsPolynomial(int dim, int is_rat, int cv_count, const double *cv);
int AF_IGESW_Write126(const AF_NURB *pNurb, int reversed, int swap_xy, int planar,
                      int closed, int periodic, double max_coord, const double *normal,
                      AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_WriteNurbSrf(const AF_NURB_SRF *pNurbSrf, const int reversed[2], int swap_uv,
                          int closed[2], int periodic[2], double max_coord, AF_IGES_DE *de,
                          AF_IGESW_FILE *pIGESfile);
int AF_IGESW_WriteDE(AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_UpdateMaxCoord(int dim, const double *values, AF_IGESW_FILE *pIGESfile);

/* Line functions: the current section's records, 72 (P: 64) data columns. */
int AF_IGESW_PutChar(char character, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_PutString(const char *text, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_PutChars(int count, const char *text, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_PutInt(int value, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_PutReal(double value, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_PutReals(int count, const double *values, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_PutHollerith(const char *text, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_PutDate(int year, int month, int day, int hour, int minute, int second,
                     AF_IGESW_FILE *pIGESfile);
int AF_IGESW_BeginSection(char letter, AF_IGESW_FILE *pIGESfile);
int AF_IGESW_FlushLine(AF_IGESW_FILE *pIGESfile);
int AF_IGES_FixRealText(char *text);
int AF_IGES_FormatDate(int year, int month, int day, int hour, int minute, int second,
                       char *text);
/* [IGESW end] */

/* ========================================================================
 * SLC writer
 * ======================================================================== */
/* [SLC begin] */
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

int AF_SLC_WriteHeader(AF_SLC_INFO *pInfo);
int AF_SLC_AddSampling(double min_z, double layer_thickness, double line_width_compensation,
                       AF_SLC_INFO *pInfo);
int AF_SLC_BeginLayer(double z, AF_SLC_INFO *pInfo);
int AF_SLC_WriteBoundary(int vertex_count, const float *aVertex, AF_SLC_INFO *pInfo);
int AF_SLC_Finish(double z, AF_SLC_INFO *pInfo);
int AF_SLC_TessellateCurve(const AF_NURB *pNurb, AF_SLC_INFO *pInfo);
int AF_SLC_AddPoint(void *pInfo, double t, const double *point);
int AF_SLC_NoCancel(void *pInfo);
int AF_SLC_WriteByte(int count, const unsigned char *bytes, AF_SLC_INFO *pInfo);
int AF_SLC_WriteString(const char *s, AF_SLC_INFO *pInfo);
int AF_SLC_WriteNewline(AF_SLC_INFO *pInfo);
int AF_SLC_Seek(AF_SLC_INFO *pInfo, long offset, long *old);
int AF_SLC_WriteExtents(AF_SLC_INFO *pInfo);
/* [SLC end] */

/* ========================================================================
 * AutoCAD colours and object coordinate systems
 * ======================================================================== */
/* [ACAD begin] */
int AF_RGBToAutoCADColor(int red, int green, int blue, int *AutoCADcolor);
int AF_AutoCADColorToRGB(int index, int *red, int *green, int *blue);
int AF_GetArbitraryAxis(const double *N, double *X, double *Y);
int AF_GetOCSXform(const double *N, AF_XFORM xform);
int AF_GetInsertXform(const double *insertion_point, const double *scale, double rotation,
                      AF_XFORM xform);
/* [ACAD end] */

/* ========================================================================
 * Rail frames
 * ======================================================================== */
/* [FRAME begin] */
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
/* [FRAME end] */

/* ========================================================================
 * Recursive cubic fitting to evaluators
 * ======================================================================== */
/* [FIT begin] */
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

/* Helix about an axis: X towards the start point, Y = Z x X, Z along the
 * axis.  The point at t (in turns) is origin + r cos(a) X + r sin(a) Y +
 * pitch t Z with r = r0 + radius_rate t and a = angle_rate t. */
typedef struct AF_HELIX {
  double origin[3];
  double X[3];
  double Y[3];
  double Z[3];
  double pitch;
  double r0;
  double radius_rate; /* (r1 - r0) / |turn_count| */
  double angle_rate;  /* +2 pi for a positive turn count, -2 pi otherwise */
} AF_HELIX;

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
/* Returns 0; -1 degenerate frame (zero axis, start point on the axis);
 * AF_ILLEGAL_INPUT. */
int AF_SetupHelix(const double *AxisStart, const double *AxisDirection,
                  const double *StartPoint, double pitch, double turn_count,
                  double r0, double r1, AF_HELIX *helix);
/* Point and derivative of the AF_HELIX ctx at t.  Returns 0. */
int AF_HelixEvaluator(void *ctx, double t, double *P, double *D);
/* Cubic within tolerance of the helix.  Returns 0 or 1 as the fitter; -1
 * null nurb or no helix; -2 the fit failed. */
int AF_NurbFitToHelix(const double *AxisStart, const double *AxisDirection,
                      const double *StartPoint, double pitch,
                      double turn_count, double r0, double r1,
                      double tolerance, AF_NURB *nurb);
/* Context of AF_ToroidalHelixEvaluator. */
typedef struct AF_TOROIDAL_HELIX {
  const AF_TORUS *pTorus;
  int turn_count;
} AF_TOROIDAL_HELIX;
/* The torus point at u = 2 pi t / turn_count, v = 2 pi t and its
 * derivative in t.  Returns 0, or -1 when the torus point fails. */
int AF_ToroidalHelixEvaluator(void *ctx, double t, double *P, double *D);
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
/* [FIT end] */

/* ========================================================================
 * Sweep surfaces
 * ======================================================================== */
/* [SWEEP begin] */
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
/* 0, or AF_ILLEGAL_INPUT for the first failed check (rail_count 1 or 2). */
int CheckSweepInput(int rail_count, const AF_SWEEP_INPUT *pInput);
/* u knots of a sweep (order[0] set by the caller) into knot[0] (a new
 * array) and cv_count[0], and the shapes' u positions U[0..shape_count-1]
 * by arc length.  rail1 and t1 null for one rail.  Returns 0; -1 a rail
 * refit failed; -2 the closed knots are not periodic; AF_OUT_OF_MEMORY. */
int GetSweepKnots(const AF_NURB *rail0, const AF_NURB *rail1, int shape_count,
                  const double *t0, const double *t1, double tolerance,
                  int is_closed, AF_NURB_SRF *pNurbSrf, double *U);
/* Greville abscissae g[0..cv_count[0]-1] of the u knots and the range
 * first..last of the sections to build (one period when closed).
 * Returns 0 or -1 (reported). */
int AF_GetSweepGrevAb(const AF_NURB_SRF *pNurbSrf, int is_closed, int *first,
                      int *last, double *g);
/* Rail parameters out0[k] (and out1[k] with two rails) of the count
 * abscissae g[k], by arc length between the shapes around them. */
void GetSweepFrameAb(const AF_NURB *rail0, const AF_NURB *rail1,
                     int shape_count, const double *t0, const double *t1,
                     int count, const double *g, const double *U,
                     double *out0, double *out1);
/* [SWEEP end] */

/* ========================================================================
 * Lofting through section curves
 * ======================================================================== */
/* [LOFT begin] */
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
/* Section parameters by the distance rule over the largest control-point
 * displacement between consecutive sections: count values (+1 closed).
 * Returns 0 or a negative AF code. */
int AF_GetLoftParameters(int count, const AF_NURB *N, double exponent,
                         int is_closed, double *params);
/* [LOFT end] */

/* ========================================================================
 * Edit-point refitting and fairing
 * ======================================================================== */
/* [FAIR begin] */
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
/* Euclidean distance of two control points.  Returns 0, or -1 (distance
 * 0) at a zero weight. */
int AF_CvDistance(int dim, int is_rat, const double *A, const double *B,
                  double *dist);
/* Writes into out the point at distance max_dist from A towards B (the
 * weight moving by the same fraction); nothing at a zero weight or when A
 * and B coincide. */
void AF_LimitCvMove(double max_dist, int dim, int is_rat, const double *A,
                    const double *B, double *out);
/* [FAIR end] */

/* ========================================================================
 * Point editing of curves and surfaces
 * ======================================================================== */
/* [POINT_EDIT begin] */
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
 * their weights, in one block with the record.  Returns 0 or
 * AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY (reported) when the block is refused. */
int AF_BeginCvEdit(AF_NURB *nurb, int is_closed, AF_EDIT_INFO **edit_info_addr,
                   int *cp_count_addr, double ***cp_addr);
/* Writes the points back (times each cv's weight; a cv of weight 0 stays)
 * and refreshes the repeats.  A null record is ignored. */
void AF_ApplyCvEdit(AF_EDIT_INFO *edit_info);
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
/* One cleared block with M the identity and W, W_left 1.  Returns 0,
 * AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY (reported "OUT_OF_MEMORY: p = NULL"). */
int AF_AllocHandleBar(int dim, AF_HANDLEBAR_INFO **ppHB);
/* Frees and nulls.  0 or AF_ILLEGAL_INPUT (null address or record). */
int AF_FreeHandleBar(AF_HANDLEBAR_INFO **ppHB);
/* Point and handles from the curve.  Returns 0 or the evaluator's negative
 * result. */
int AF_EvHandleBar(AF_HANDLEBAR_INFO *pHB, double *LeftHandle,
                   double *MiddleHandle, double *RightHandle);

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
/* [POINT_EDIT end] */

/* ========================================================================
 * Planar curve offset, corners, gaps and self-crossings
 * ======================================================================== */
/* [OFFSET begin] */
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
/* The worker on a curve already in the plane frame.  Returns 0 for a zero
 * distance, the span walk's result (-1 a tight part could not be cut out),
 * AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_OffsetBezierSegments(const AF_NURB *pNurb, double t0, double t1,
                            AF_OFFSET_STATE *pOS);
/* Frees every array and cv array of the record and zeroes its counts; the
 * settings stay.  A null record is ignored. */
void AF_FreeOffsetState(AF_OFFSET_STATE *pOS);
/* Span callback of the walk (user is the offset state). */
int AF_OffsetSpanCallback(void *user, const AF_NURB *pNurb, double t0,
                          double t1, const AF_BEZIER *pBez);
/* Offsets one Bezier piece covering [t0, t1] of the curve.  Returns 0, -1
 * when a tight part cannot be cut out within the depth limit, or
 * AF_OUT_OF_MEMORY. */
int AF_OffsetBezierPiece(int depth, const AF_BEZIER *pBez, double t0,
                         double t1, AF_OFFSET_STATE *pOS);
/* Moves the legs of a control polygon (x and y only) by distance and makes
 * them meet again; bIsClosed joins the last point back to the first.
 * Returns 0, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_OffsetControlPolygon(double distance, int bIsClosed, int dim,
                            int is_rat, int count, int stride, double *P);
/* Grows the segment arrays (and the caches) by 128.  0 or
 * AF_OUT_OF_MEMORY (reported; the arrays as they were). */
int AF_GrowOffsetSegments(AF_OFFSET_STATE *pOS);

/* Corners, gaps and self-crossings of the segment list (plane frame). */
double AF_OffsetGapTolerance(AF_OFFSET_STATE *pOS);
/* 1 when the end of segment i and the start of segment j are more than the
 * gap tolerance apart, else 0. */
int AF_OffsetSegmentsApart(AF_OFFSET_STATE *pOS, int i, int j);
/* Queues corner pieces at the outer corners between consecutive segments
 * from first on.  0 or AF_OUT_OF_MEMORY. */
int AF_JoinOffsetCorners(AF_OFFSET_STATE *pOS, int first);
/* Queues the corner piece(s) from the end of segment i to the start of
 * segment j.  0 or AF_OUT_OF_MEMORY. */
int AF_JoinOffsetCorner(AF_OFFSET_STATE *pOS, int i, int j);
/* Appends a corner piece (its cv array moves into the list; freed on
 * failure) with curve parameter p.  0 or AF_OUT_OF_MEMORY. */
int AF_AddPendingJoin(AF_BEZIER *piece, double p, AF_OFFSET_STATE *pOS);
/* Trims the runs on both sides of every parameter hole from first on.
 * 0 or AF_OUT_OF_MEMORY. */
int AF_BridgeOffsetGaps(AF_OFFSET_STATE *pOS, int first);
/* Trims the runs a..b-1 and c..d-1 at their crossing.  Returns the index
 * of the segment after the cut; -1 bad ranges; -2 no gap between segments
 * b-1 and c; -3 no crossing; AF_OUT_OF_MEMORY. */
int AF_TrimOffsetRuns(int a, int b, int c, int d, AF_OFFSET_STATE *pOS);
/* Fills the crossing list for segments first..end-1 when bFindCrossings is
 * set.  0 or AF_OUT_OF_MEMORY. */
int AF_FindOffsetSelfIntersections(AF_OFFSET_STATE *pOS, int first, int end);
/* Build, fill the fat line of, and invalidate a segment cache.  Prepare
 * returns 0, or -1 when the segment cannot be evaluated. */
int AF_PrepareSegmentCache(const AF_BEZIER *pSeg, AF_SEGMENT_CACHE *pCache);
void AF_SetFatLine(const AF_BEZIER *pSeg, AF_SEGMENT_CACHE *pCache);
void AF_ClearSegmentCache(AF_SEGMENT_CACHE *pCache);
/* 0 when the two segments are surely more than tol apart, else 1. */
int AF_FatLinesOverlap(double tol, const AF_SEGMENT_CACHE *pA,
                       const AF_SEGMENT_CACHE *pB);
/* Crossing parameters of two cached segments.  0 found; 1 not within
 * tol; -1 rejected by the fat lines or parallel lines. */
int AF_IntersectOffsetSegments(double tol, const AF_SEGMENT_CACHE *pA,
                               const AF_SEGMENT_CACHE *pB, double *sA,
                               double *sB);
/* Crossing of P0 + s D0 and P1 + u D1 in 2-D.  0, or -1 when parallel (s
 * and u then 0.5). */
int AF_IntersectLines2D(const double *P0, const double *D0, const double *P1,
                        const double *D1, double *s, double *u);
/* |A(s) - B(u)|^2 over (s, u) and its gradient; ctx points at two
 * AF_BEZIER pointers.  Callbacks of AF_MinimizeInBox; 0 or -1. */
int AF_SegmentGapFunc(void *ctx, const double *point, double *f);
int AF_SegmentGapGradient(void *ctx, const double *point, double *grad);
/* [OFFSET end] */

/* ========================================================================
 * Polycurve to NURBS conversion
 * ======================================================================== */
/* [POLYCRV_CONV begin] */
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
/* Stores the 2-D point as cv number cv_count (z = 0 when make_3d, weight 1
 * when rational); the caller advances cv_count. */
void AF_PolycrvAddArcCvs(const double *point, int make_3d, AF_NURB *pNurb);
/* Stores t as knot[order + cv_count - 2], the knot of the cv about to be
 * added. */
void AF_PolycrvSetKnot(double t, AF_NURB *pNurb);
/* [POLYCRV_CONV end] */

/* ========================================================================
 * G2 blend curve
 * ======================================================================== */
/* [BLEND begin] */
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
/* The three cvs of one end (side 0 the start, 1 the end).  0 or -1. */
int AF_G2BlendEnd(AF_G2_BLEND_INPUT *pInput, int side);
/* Second cv of an end: P + b L |Q - P| T for n cvs; Out and length may be
 * null.  Returns 0, or -1 when the rule has no real solution (also for
 * P = Q). */
int AF_G2BlendTangentCv(int n, double a, double b, const double *P,
                        const double *Q, const double *T, double *Out,
                        double *length);
/* [BLEND end] */

#endif /* AF_AF_H */
