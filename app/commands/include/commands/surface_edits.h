// surface_edits.h: commands that rebuild untrimmed surfaces (SrfMerge,
// LooseLoft, SrfSmooth, TransposeSrf, UpDegSrf) and the two-surface steps
// that make a pair compatible along one direction for the merge.
#ifndef ZT_COMMANDS_SURFACE_EDITS_H
#define ZT_COMMANDS_SURFACE_EDITS_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// SrfMerge's joining tolerance (life of the process; 0.01 at start).
extern double g_JoiningTolerance;
constexpr double DEFAULT_JOINING_TOLERANCE = 0.01;
// A side's parameter range is widened by this much, in parameter units,
// when a point found near it is tested to belong to it.
constexpr double SIDE_PARAMETER_WIDENING = 0.01;
// A side matches when this many interior samples (k / 10 along it) lie
// on the other surface's side.
constexpr int32_t SIDE_MATCH_SAMPLES = 9;
// The smoothing weight of each of the four neighbours of a control point
// (the point and its neighbours averaged).
constexpr double SMOOTH_NEIGHBOUR_WEIGHT = 0.2;

// ---- Two-surface steps: each may replace *a and *b with new surfaces
// (the old ones deleted); direction 0 is u, 1 is v. ----

// Both reparametrised in the direction to run from 0 to the larger of
// their two widths there.
void MatchSurfaceWidths(AG_SURFACE **a, AG_SURFACE **b, int32_t direction);
// The lower degree in the direction raised one step at a time to the
// higher.  Returns 1; 0 when a raise fails (the surfaces then hold the
// steps made).
int32_t MatchSurfaceDegrees(AG_SURFACE **a, AG_SURFACE **b, int32_t direction);
// A polynomial surface made rational when the other one is, and each
// rational flag set in one copied into the other.  Returns 1; 0 when the
// weights cannot be allocated.
int32_t MatchSurfaceRational(AG_SURFACE *a, AG_SURFACE *b);
// Widths, degrees, then each surface's interior knots in the direction
// inserted into the other.  Returns 1; 0 on a failed degree raise.
int32_t MatchSurfacesInDirection(AG_SURFACE **a, AG_SURFACE **b, int32_t direction);
// MatchSurfaceRational, then MatchSurfacesInDirection.  Returns 1 or 0
// as they do.
int32_t MakeSurfacesCompatible(AG_SURFACE **a, AG_SURFACE **b, int32_t direction);
// An unclamped knot vector clamped at node0's and noden's knots, a
// periodic form turned closed: in u, in v, and u then v.
void ClampSurfaceU(AG_SURFACE *srf);
void ClampSurfaceV(AG_SURFACE *srf);
void ClampSurface(AG_SURFACE *srf);

// ---- The merge ----

// 1 when the point lies within tolerance of the surface (equal passes)
// at parameters inside the side's range widened by
// SIDE_PARAMETER_WIDENING on each end in u and in v; 0 otherwise.
int32_t PointOnSurfaceSide(AG_SURFACE *srf, int32_t side, const double point[3], double tolerance);
// 1 when side a of A and side b of B share their corners (start to start,
// or start to end for the reversed test) within tolerance and the nine
// interior samples of A's side lie on B's side; 0 otherwise.
int32_t SidesMatchSameDirection(AG_SURFACE *a, AG_SURFACE *b, int32_t sideA, int32_t sideB, double tolerance);
int32_t SidesMatchReversed(AG_SURFACE *a, AG_SURFACE *b, int32_t sideA, int32_t sideB, double tolerance);
// One new surface of A and B joined along the first pair of sides that
// match within tolerance, A's part first along v.  Null when no sides
// match or a step fails.  The inputs are not changed.
AG_SURFACE *MergeSurfaces(AG_SURFACE *a, AG_SURFACE *b, double tolerance);
// The runs of equal interior v knots of the surface spread: the first
// knot of a run moves half way back to its predecessor and the last half
// way on to its successor; control points stay.  A new surface; null when
// the conversion fails.
AG_SURFACE *SpreadSeamKnots(AG_SURFACE *srf);

// ---- Lofts and edits ----

// The surface whose control net is the curves' control points, curve j's
// point i at (i, j) with its weight: u as the first curve (order, count,
// knots), v of order min(count, 4) with clamped uniform knots.  The
// curves must be compatible.  Null for fewer than two curves or a failed
// conversion.
AG_SURFACE *LooseLoftSurface(int32_t count, const AF_NURB *curves);
// One smoothing pass over the interior control points, in place in row
// order (visited neighbours enter with their new values); borders and
// weights stay.  A new surface; null when the conversion fails.
AG_SURFACE *SmoothSurfaceCVs(AG_SURFACE *srf);

// ---- Commands ----

// SrfMerge: two untrimmed faces sharing a side become one.  Returns 1
// when merged, else 0.
int32_t SrfMergeCommand(void);
// LooseLoft: curves picked near the end they start from, until Enter.
// Returns 0.
int32_t LooseLoftCommand(void);
// SrfSmooth: the selected untrimmed faces, or one picked.  Returns 1 when
// anything was smoothed, else 0.
int32_t SrfSmoothCommand(void);
// TransposeSrf: u and v of a picked untrimmed face exchanged.  Returns 1;
// 0 for a trimmed face or a cancel.
int32_t TransposeSrfCommand(void);
// UpDegSrf: the degrees of a picked face raised to typed values.
// Returns 1 when done, else 0.
int32_t UpDegSrfCommand(void);

#endif
