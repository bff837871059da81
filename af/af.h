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
 * not stable).  Method 1 counts the warning "quick sort not implemented -
 * using heap sort." and sorts all the same. */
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
/* [TREE end] */

/* ========================================================================
 * Cubic Bezier construction and fitting
 * ======================================================================== */
/* [CUBIC_BEZ begin] */
/* [CUBIC_BEZ end] */

/* ========================================================================
 * Box-constrained minimisation
 * ======================================================================== */
/* [BOXMIN begin] */
/* [BOXMIN end] */

/* ========================================================================
 * Interpolation through points
 * ======================================================================== */
/* [INTERP begin] */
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
/* [NSRF end] */

/* ========================================================================
 * Periodic curves, vertex removal and redundant knots
 * ======================================================================== */
/* [PERIODIC begin] */
/* [PERIODIC end] */

/* ========================================================================
 * ODE integration, arc length and rotation-minimising frames
 * ======================================================================== */
/* [ODE begin] */
/* [ODE end] */

/* ========================================================================
 * Compatible knot vectors for several curves
 * ======================================================================== */
/* [COMPAT begin] */
/* [COMPAT end] */

/* ========================================================================
 * Surfaces of extrusion, revolution and the primitive solids
 * ======================================================================== */
/* [SRF_MAKE begin] */
/* [SRF_MAKE end] */

/* ========================================================================
 * Mesh record and its operations
 * ======================================================================== */
/* [MESH begin] */
/* [MESH end] */

/* ========================================================================
 * Surface meshing
 * ======================================================================== */
/* [MESH_SRF begin] */
/* [MESH_SRF end] */

/* ========================================================================
 * Mesh boundaries
 * ======================================================================== */
/* [MESH_BOUNDARY begin] */
/* [MESH_BOUNDARY end] */

/* ========================================================================
 * Sorting and closing open mesh boundaries
 * ======================================================================== */
/* [MESH_SORT begin] */
/* [MESH_SORT end] */

/* ========================================================================
 * Trim-boundary walking and culling
 * ======================================================================== */
/* [MESH_CULL begin] */
/* [MESH_CULL end] */

/* ========================================================================
 * Mesh finishing and triangulation
 * ======================================================================== */
/* [MESH_FINISH begin] */
/* [MESH_FINISH end] */

/* ========================================================================
 * Polylines and adaptive curve polylines
 * ======================================================================== */
/* [POLYLINE begin] */
/* [POLYLINE end] */

/* ========================================================================
 * NURBS surface mesh set-up
 * ======================================================================== */
/* [MESH_NURB begin] */
/* [MESH_NURB end] */

/* ========================================================================
 * STL writer
 * ======================================================================== */
/* [STL begin] */
/* [STL end] */

/* ========================================================================
 * IGES reader
 * ======================================================================== */
/* [IGESR begin] */
/* [IGESR end] */

/* ========================================================================
 * IGES import journal reports
 * ======================================================================== */
/* [IGES_JOURNAL begin] */
/* [IGES_JOURNAL end] */

/* ========================================================================
 * IGES writer
 * ======================================================================== */
/* [IGESW begin] */
/* [IGESW end] */

/* ========================================================================
 * SLC writer
 * ======================================================================== */
/* [SLC begin] */
/* [SLC end] */

/* ========================================================================
 * AutoCAD colours and object coordinate systems
 * ======================================================================== */
/* [ACAD begin] */
/* [ACAD end] */

/* ========================================================================
 * Rail frames
 * ======================================================================== */
/* [FRAME begin] */
/* [FRAME end] */

/* ========================================================================
 * Recursive cubic fitting to evaluators
 * ======================================================================== */
/* [FIT begin] */
/* [FIT end] */

/* ========================================================================
 * Sweep surfaces
 * ======================================================================== */
/* [SWEEP begin] */
/* [SWEEP end] */

/* ========================================================================
 * Lofting through section curves
 * ======================================================================== */
/* [LOFT begin] */
/* [LOFT end] */

/* ========================================================================
 * Edit-point refitting and fairing
 * ======================================================================== */
/* [FAIR begin] */
/* [FAIR end] */

/* ========================================================================
 * Point editing of curves and surfaces
 * ======================================================================== */
/* [POINT_EDIT begin] */
/* [POINT_EDIT end] */

/* ========================================================================
 * Planar curve offset, corners, gaps and self-crossings
 * ======================================================================== */
/* [OFFSET begin] */
/* [OFFSET end] */

/* ========================================================================
 * Polycurve to NURBS conversion
 * ======================================================================== */
/* [POLYCRV_CONV begin] */
/* [POLYCRV_CONV end] */

/* ========================================================================
 * G2 blend curve
 * ======================================================================== */
/* [BLEND begin] */
/* [BLEND end] */

#endif /* AF_AF_H */
