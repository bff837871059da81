// gi_patch.h: faces fitted through curves, edges and points (the patch
// fitting engine with its parameter set, and the patch, corner, srfcloud
// and ffc commands), the intersection commands (int, ssx, ffx) and the
// mass-property commands (volume, polyvolume, area, length).  Results
// follow the set's convention (gi/gi_frame.h); handlers return 1 done and
// 0 cancelled or failed.
#ifndef ZT_GI_GI_PATCH_H
#define ZT_GI_GI_PATCH_H

#include <stdint.h>

#include "ag/ag.h"
#include "ag/ag_xres.h"

// ---- Patch fitting engine ----

// The process-wide parameter set of the patch fitting engine (never saved).
struct PatchParameters {
  int32_t totalPoints;    // N, 3 to 600
  int32_t spansU;         // 1 to 40
  int32_t spansV;         // 1 to 40
  int32_t showPoints;     // show the sampled points
  int32_t autoTrim;       // trim the fitted surface to the inputs' loop
  double pointWeight;     // 0 to 10
  double normalWeight;    // 0 to 10
  double tension;         // at most 10
  double rigidity;        // at most 10
  double antiTwist;       // at most 10
  int32_t exactPoints;    // the ends of the edges are met exactly
  int32_t exactNormals;   // the normals there too
};
extern PatchParameters g_PatchParameters;
// The defaults of the set.
extern const PatchParameters GI_PATCH_DEFAULTS;

constexpr int32_t GI_PATCH_POINTS_MIN = 3;
constexpr int32_t GI_PATCH_POINTS_MAX = 600;
constexpr int32_t GI_PATCH_SPANS_MAX = 40;
constexpr double GI_PATCH_WEIGHT_MAX = 10.0;
// The per-coordinate distance under which two end samples are one corner.
constexpr double GI_PATCH_CORNER_TOL = 0.01;
// The tolerance of the lengths that share the samples out.
constexpr double GI_PATCH_LENGTH_TOL = 0.01;

// The kernel's distance tolerance (0.01 unless changed).
double GI_PatchDistanceTolerance(void);
// 1 when every coordinate of a and b differs by less than tol, else 0.
int32_t GI_PointsNear(const double a[3], const double b[3], double tol);

// The lengths of the k curves and trimmed edges (an edge's 3-D curve) into
// lengths, and the unit direction D from the start of the longest to its
// end (its middle when the ends coincide).  Returns 0; -1 for bad
// arguments or when no object has a length or a direction.
int32_t GI_PatchCurveLengths(int32_t k, AG_OB **objects, double *lengths, double D[3]);

// The samples of one fit, capacity entries per array (the exact arrays
// only when there are objects).  Each normal is fitted at the parameter of
// the point sampled with it: fitNSrc[i] and exactNSrc[i] name that point,
// fit point j as j and exact point j as -(j + 1).  With both exact
// switches on or both off, fit normal i pairs with fit point i.
struct GiPatchSamples {
  int32_t capacity;
  double (*fitP)[3];
  double (*fitN)[3];
  double (*fitUV)[2];
  double (*fitNUV)[2];
  int32_t *fitNSrc;
  double (*exactP)[3];
  double (*exactN)[3];
  double (*exactUV)[2];
  double (*exactNUV)[2];
  int32_t *exactNSrc;
  int32_t F, G, X, Y;  // fit points, fit normals, exact points, exact normals
};
// Samples the k objects over their lengths (GI_PatchCurveLengths) by
// g_PatchParameters: trimmed edges first (points and normals of their
// faces, the ends exact by the switches, a shared corner once), then
// curves (points only); at most n fit points.  Returns 0; -1 for bad
// arguments.
int32_t GI_SamplePatchCurves(int32_t n, int32_t exactPoints, int32_t exactNormals, int32_t k,
                             AG_OB **objects, const double *lengths, GiPatchSamples *s);
// (u, v) of every fit point and exact point in the least-squares plane of
// the fit points, with v along normal x D.  Returns 0; -1 when the plane
// cannot be fitted or has no normal (no parameters are set).
int32_t GI_ParamsFromPlane(GiPatchSamples *s, const double D[3]);
// The flat starting patch of the spans over the rectangle of the n
// parameters, widened by a tenth of its width at each end; null when the
// rectangle is empty in u or v (or there are no parameters).
AG_SURFACE *GI_PatchStartSurface(int32_t n, const double (*uv)[2], int32_t spansU, int32_t spansV);
// Fits a surface through the k curves and trimmed edges (see the header of
// gi_patch_fit.cpp).  *srf holds a starting surface (kept, never freed) or
// null; on return the new surface, owned by the caller also when the fit
// failed, or null when no starting surface could be built.  Returns 0; -1
// no memory or no starting surface; else the fitter's nonzero result.
int32_t GI_FitPatch(AG_SURFACE **srf, int32_t k, AG_OB **objects);
// The parameter menu of the patch command.  Returns the last prompt's
// result (the callers ignore it).
int32_t GI_PatchParameterMenu(void);
// The spans setter ("Surface Spans in u", then "Surface Spans in v").
void GI_SetPatchSpans(void);

// The debug switches of the engine.
int32_t GI_ShowpointsCommand(void);
int32_t GI_AutotrimCommand(void);
int32_t GI_ExpointsCommand(void);
int32_t GI_ExnormalsCommand(void);

// ---- Patch, corner, point cloud ----

constexpr int32_t GI_PATCH_MAX_OBJECTS = 60;
constexpr int32_t GI_SRFCLOUD_MAX_POINTS = 32000;

// The points at both ends of the domain of a curve or trimmed edge.
// Returns 0; -1 when the object has no domain or cannot be evaluated.
int32_t GI_ObjectEnds(AG_OB *ob, double S[3], double E[3]);
// The objects that close up end to end, in chaining order, into a new
// AG_LIST that does not own them.  Returns 0 with *loop; -1 with a null
// *loop when they do not close.
int32_t GI_BuildBoundaryLoop(int32_t count, AG_OB **objects, AG_LIST **loop);
// The surface (taken from *srf, which is nulled) made a face and trimmed
// by the loop: *face the piece inside the loop, or the untrimmed face when
// no piece has exactly one boundary.  Returns the split's result (0
// success; nonzero with no face).
int32_t GI_TrimFittedSurface(AG_SURFACE **srf, AG_LIST *loop, AG_FACE **face);

// One face of the corner command.
struct CornerFaceRecord {
  AG_FACE *face;
  double pick[3];
  double uv[2];
  AG_TEDGE *edgeA, *edgeB;
  double cornerA[3], cornerB[3];
  AG_CURVE *cross;
  int32_t found;  // bit 1: A found, bit 2: B found
};
constexpr int32_t GI_CORNER_FOUND_A = 1;
constexpr int32_t GI_CORNER_FOUND_B = 2;
// The two corner points of every face: the points nearest the pick where
// its edges meet the other faces' edges.  Returns 0; -1 when a face lacks
// one.
int32_t GI_FindCornerPoints(CornerFaceRecord rec[3]);
// The cubic across the face from corner A to corner B, leaving and
// arriving in the face's tangent planes; null on failure.
AG_CURVE *GI_CornerCrossCurve(CornerFaceRecord *rec);
// The cubic from P0 to P1 along the chord projected into the tangent
// planes of the unit normals N0 and N1; null when a projected chord has no
// length or memory fails.
AG_SPLINE *GI_BlendBezierBetween(const double P0[3], const double N0[3], const double P1[3],
                                 const double N1[3]);
// The trimmed edge of the face's first boundary that runs between A and B
// (either way) within the distance tolerance; null when none does.
AG_TEDGE *GI_FindEdgeBetween(AG_FACE *face, const double A[3], const double B[3]);

// srfcloud's fit: the n points get the (u, v) of their nearest points on
// start, the flat starting patch of the set's spans spans their widened
// rectangle and the fitter pulls it through the points (fixed weights;
// prints the fitter's result).  Returns 0 with *out; -1 for bad arguments,
// no memory or no starting patch; else the fitter's result (no surface).
int32_t GI_FitPointCloud(int32_t n, const double (*points)[3], AG_SURFACE *start, AG_SURFACE **out);
int32_t GI_PatchCommand(void);
int32_t GI_CornerCommand(void);
int32_t GI_SrfcloudCommand(void);

// ---- Face from boundary curves ----

// The most loops of one ffc face: the outer curve and 15 holes.
constexpr int32_t GI_FFC_MAX_LOOPS = 16;
int32_t amfcrvs(void);

// ---- Intersections ----

// The surface/surface intersection of A and B with the accuracy and the
// fitting tolerance; null after printing the debug line when it fails.
AG_XSS_HEADER *GI_IntersectSurfaces(AG_SURFACE *A, AG_SURFACE *B, double accuracy, double ftol);
// Appends the ring *list2 to the end of *list1 and nulls *list2.
void GI_SpliceEdgeLists(AG_TEDL **list1, AG_TEDL **list2);
// The pieces of the record's curves on face A (list A) and on face B:
// the segments clipped to each face, or, when a segment runs along both
// surfaces (a side mark set), the pieces of each face's boundary lying on
// the other face.  The caller frees both rings (ag_db_tedl_ring).
void GI_FaceIntersectionPieces(AG_FACE *fA, AG_FACE *fB, AG_XSS_HEADER *xh, double ftol, AG_TEDL **listA,
                               AG_TEDL **listB);
int32_t GI_IntCommand(void);
int32_t GI_SsxCommand(void);
int32_t GI_FfxCommand(void);

// ---- Mass properties ----

// Adds a point object at p (a kernel point of dimension 3 handed to
// GI_AddObject).  Returns GI_AddObject's result; -1 when no point can be
// made.
int32_t GI_AddPointObject(const double p[3]);

int32_t GI_VolumeCommand(void);
int32_t GI_PolyvolumeCommand(void);
int32_t GI_AreaCommand(void);
int32_t GI_LengthCommand(void);

#endif
