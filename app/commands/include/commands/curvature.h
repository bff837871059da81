// curvature.h: the osculating circle of a curve at a parameter, shared by
// the commands that need a curve's circle of curvature, and the two
// analysis commands built on it: Curvature (the circle follows the cursor
// along a curve and a click adds it) and QCurvature (the continuity of two
// curve ends reported on the console).
#ifndef ZT_COMMANDS_CURVATURE_H
#define ZT_COMMANDS_CURVATURE_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/input.h"
#include "display/previews.h"

// Curvatures below this count as a straight spot: no circle.
constexpr double CURVATURE_STRAIGHT_TOL = 1e-6;
// QCurvature: tangents closer than this angle (or farther than pi less it)
// count as shared; the upper bound is the literal pi - 1e-6 written out,
// so the comparison is strict at exactly that angle.
constexpr double TANGENCY_ANGLE_TOL = 1e-6;
constexpr double TANGENCY_OPPOSITE_ANGLE = 3.141591653589793;

// The circle of curvature from the curve point P, its unit tangent T and
// curvature vector K into *out: the frame's origin at the centre
// P + K / |K|^2, x axis towards the centre, y axis along T, the radius in
// out->a.  Returns 1 when filled; 0 when |K| is below
// CURVATURE_STRAIGHT_TOL (straight or inflecting: *out untouched).
int32_t CurvatureFromDerivatives(const double P[3], const double T[3], const double K[3],
                                 ShapeInput *out);
// The circle of curvature of the kernel curve at t (evaluated from the
// right).  Returns 1 when filled; 0 when the evaluation fails or the curve
// is straight there (*out untouched).
int32_t CurvatureAtParameter(AG_OB *curve, double t, ShapeInput *out);
// The Curvature command's dynamic draw: the circle at the cursor's curve
// parameter, the tangent guide and a grip at the cursor; the last drawing
// is erased where there is no circle.  Returns 1.
int32_t CurvatureCirclePreview(GETPOINT *gp);

// Curvature: a curve, then a point on it; the circle there is added.
// Returns 1 when added; 0 when cancelled or the curve is straight there.
int32_t CurvatureCommand(void);
// QCurvature: two curves picked near the ends that meet; one console line
// says whether they share tangency and curvature there.  Returns 1 when
// reported; 0 when cancelled or an end cannot be evaluated.
int32_t QCurvatureCommand(void);

#endif
