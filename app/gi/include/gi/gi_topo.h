// gi_topo.h: the geometry-interface commands that repair a model's
// topology and derive curves and points from it: the edge tools (ejoin,
// emerge, esplit, enaked, eshow, ebroken), split, trim and untrim, face
// extraction and duplication (xtra, dup), contours and section cuts,
// reflection, horizon and border curves, measure and divide, projection
// onto a face, and the two debugging commands testcp and testaddkn.
// Handlers return 1 done, 0 cancelled or failed (after "*Cancel*").
#ifndef ZT_GI_GI_TOPO_H
#define ZT_GI_GI_TOPO_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// ---- Replacing a holding object by a changed copy ----

// The top-level object that holds ob (ag_ob_top_owner), a copy of it, and
// the object at ob's owner path in the copy.  Returns 0 with *top, *copy
// (the caller's) and *inCopy; -1 for null arguments, a path that cannot be
// recorded or followed, or a failed copy (nothing is kept).
int32_t GI_CopyHoldingObject(AG_OB *ob, AG_OB **top, AG_OB **copy, AG_OB **inCopy);
// Puts *copy in place of old in the model: attributes carried, the copy
// added and the old object deleted, both in the running undo record.
// *copy is nulled.  Returns 0; -1 when the copy cannot be added (old then
// stays in the model).
int32_t GI_ReplaceByCopy(AG_OB *old, AG_OB **copy);

// ---- Edge tools ----

// The smallest join tolerance ejoin starts from.
constexpr double GI_EJOIN_MIN_TOLERANCE = 1e-6;
// ejoin proposes this multiple of the measured distance.
constexpr double GI_EJOIN_PROPOSAL = 1.1;
// esplit accepts a point this many distance tolerances off the edge.
constexpr double GI_ESPLIT_NEAR_TOLERANCES = 10.0;
// Samples of the shorter edge ejoin measures the distance with.
constexpr int32_t GI_EJOIN_DISTANCE_SAMPLES = 17;

// The largest distance from samples of the shorter edge's 3-D curve to the
// other edge's.  -1 when an edge has no curve or a projection fails.
double GI_EdgeDistance(AG_TEDGE *a, AG_TEDGE *b);

int32_t GI_EjoinCommand(void);
int32_t GI_EmergeCommand(void);
int32_t GI_EsplitCommand(void);
// enaked, eshow and ebroken leave their highlights on after they end.
int32_t GI_EnakedCommand(void);
int32_t GI_EshowCommand(void);
int32_t GI_EbrokenCommand(void);

// ---- Split, trim, untrim ----

constexpr int32_t GI_SPLIT_MAX_CUTTERS = 64;
constexpr int32_t GI_TRIM_MAX_OBJECTS = 32;
// The pieces a trim keeps without allocating.
constexpr int32_t GI_TRIM_LOCAL_PIECES = 32;

// The pieces of a trim's result: the members of a list taken out of it
// (the list deleted), or the single object.  *pieces is local (room for
// GI_TRIM_LOCAL_PIECES) or, for more, a new array (*allocated set; free
// it).  Returns the count; -1 when the array cannot be had (the result is
// deleted).
int32_t GI_TakeTrimPieces(AG_OB **result, AG_OB **local, AG_OB ***pieces, int32_t *allocated);

int32_t GI_SplitCommand(void);
int32_t GI_TrimCommand(void);
int32_t GI_UntrimCommand(void);

// ---- Face extraction and duplication ----

constexpr int32_t GI_XTRA_MAX_FACES = 64;
int32_t GI_XtraCommand(void);
int32_t GI_DupCommand(void);

// ---- Contours and sections ----

constexpr int32_t GI_SECTION_MAX_OBJECTS = 64;
// contour's interval is at least this many distance tolerances.
constexpr double GI_CONTOUR_MIN_INTERVAL_TOLERANCES = 10.0;
// From this many planes on contour asks before it starts.
constexpr double GI_CONTOUR_ASK_PLANES = 100.0;
// An interval below 1 on coordinates of this multiple of it is too small.
constexpr double GI_CONTOUR_RANGE_LIMIT = 1e300;

// The contour levels of an object range [lo, hi] along the normal at the
// interval s: the first and last level number (floor((lo - s) / s) and
// ceil((hi + s) / s)).  Returns 0; -1 when s is not above 0 or a level
// number does not fit in 64 bits.
int32_t GI_ContourLevels(double lo, double hi, double s, int64_t *first, int64_t *last);

int32_t GI_ContourCommand(void);
int32_t GI_SectCommand(void);

// ---- Reflection, horizon and border curves ----

// cob's border array starts with this many slots and doubles when full.
constexpr int32_t GI_COB_INITIAL_CAPACITY = 50;
int32_t GI_ReflCommand(void);
int32_t GI_HorizonCommand(void);
int32_t GI_CobCommand(void);
// The border curves of ob (copies of the 3-D curves of its naked edges
// that own one) appended to *curves (grown from GI_COB_INITIAL_CAPACITY,
// doubled; free the array and delete the curves).  Returns 0; -1 when the
// array cannot grow or a copy fails (what was gathered stays).
int32_t GI_CollectBorderCurves(AG_OB *ob, int32_t *count, int32_t *capacity, AG_CURVE ***curves);

// ---- Measure and divide ----

// The tolerance of measure's and divide's arc lengths.
constexpr double GI_MEASURE_TOLERANCE = 0.0001;
// The most points one run makes: a larger count is refused as one that
// cannot be allocated (every point is a document object of its own).
constexpr int64_t GI_MEASURE_MAX_POINTS = 1000000;
// The points measure and divide make of the curve: mode 1 measures from
// the end nearer the pick, 0 divides; the pick's option word switches.
// Returns 0 done, -2 cancelled, -1 failed (a count that cannot be
// allocated among them), or the pick's other result.
int32_t MeasureOrDivideCurve(int32_t mode);
// The number of fractions f, 2f, ... below 1 (the first always made),
// limited to max.  -1 for f not above 0 or not a number.
int64_t GI_MeasureFractionCount(double f, int64_t max);
int32_t GI_MeasureCommand(void);
int32_t GI_DivideCommand(void);

// ---- Projection onto a face ----

constexpr int32_t GI_PROJ_MAX_CURVES = 64;
// The projected-curve array grows by this many slots.
constexpr int32_t GI_PROJ_GROWTH = 100;
// The smallest and largest N . (corner - P) over the box's eight corners.
void BoxCornerRangeAlongDirection(const double min[3], const double max[3], const double P[3],
                                  const double N[3], double *lo, double *hi);
// Appends the curves of the projection of *bs (taken over and deleted,
// nulled) onto face along the unit direction N to *curves (count and
// capacity in and out, grown by GI_PROJ_GROWTH).  Returns 0 (also when
// the projection misses the face); -1 for null arguments, a ruled face
// that cannot be made, or an array that cannot grow (what was appended
// stays).
int32_t ProjectCurveToFace(AG_FACE *face, const double N[3], AG_SPLINE **bs, int32_t *count,
                           int32_t *capacity, AG_CURVE ***curves);
int32_t GI_ProjCommand(void);

// ---- Debugging commands ----

int32_t GI_TestcpCommand(void);
int32_t GI_TestaddknCommand(void);
// The knot multiplicities testaddkn inserts for a curve of the order: 1,
// then 2 and order - 1 where they lie below the order and differ (1 for a
// line, 1 2 3 for a cubic, 1 2 5 for a quintic).  Returns the count (at
// most 3) written to mult.
int32_t GI_TestaddknMultiplicities(int32_t order, int32_t mult[3]);
// A copy of the curve with t inserted to the multiplicity, as a new
// kernel spline in *out (also when the insertion fails: the unchanged
// copy; null only when no copy can be made).  Returns AF_AddNurbKnot's
// result, or AF_OUT_OF_MEMORY when the copy cannot be made.
int GI_AddKnotCopy(const AF_NURB *c, int32_t mult, double t, AG_SPLINE **out);
// Drops the curve testcp holds (nothing when none).
void GI_TestcpDropCurve(void);

#endif
