// test_commands.h: the developers' diagnostic commands: a near-clipping
// probe, curve and face frames at the cursor, an in-house refit of a
// curve, a trimmed edge's parameter width, the normal curvature across an
// edge, a polygon triangulation, a surface's in-house round trip and an
// experimental rational circle.
#ifndef ZT_COMMANDS_TEST_COMMANDS_H
#define ZT_COMMANDS_TEST_COMMANDS_H

#include <stdint.h>

#include "display/previews.h"

// TestZClip never sets a near distance below this (the viewport's own
// default), however close to the eye the cursor lies.
constexpr double TEST_ZCLIP_MIN_NEAR = 0.001;
// TestRefit's tolerance.
constexpr double TEST_REFIT_TOL = 0.05;
// TestCircle: 11 rational control points on the knots 0 .. 12.
constexpr int32_t TEST_CIRCLE_CV_COUNT = 11;

// The experimental circle of TestCircle in the frame of s, scaled by its
// radius s->a, into c (arrays allocated; the caller frees with
// FreeNurbsCurve).  Returns 1; 0 when memory fails.
int32_t TestCircleNurbs(const ShapeInput *s, AF_NURB *c);

// TestZClip (transparent): the near distance of the viewport under the
// cursor follows the cursor's depth.  Returns 1; 0 when cancelled.
int32_t TestZClipCommand(void);
// TestFrame: a curve or face, then the frame at the cursor on it drawn.
// Returns 1 when a point was picked; 0 otherwise.
int32_t TestFrameCommand(void);
// TestRefit: a curve replaced by its refit within TEST_REFIT_TOL ("Unable
// to fit to that curve.\n" keeps it).  Returns 1; 0 when cancelled.
int32_t TestRefitCommand(void);
// pcrvlen: a trimmed edge; prints "domain width = %g\n" of its parameter
// curve.  Returns 1; 0 when cancelled or the edge has none.
int32_t PcrvlenCommand(void);
// CurvaSrf: the normal curvature of a face across the edge under the
// cursor, drawn while the cursor moves.  Returns 1.
int32_t CurvaSrfCommand(void);
// TriangulatePolyline: a closed polyline of 3 or more corners becomes a
// mesh of its triangulation.  Returns 1; 0 when cancelled or refused
// ("Can only triangulate closed polylines.\n", "Can only triangulate a
// curve composed of straight line segments right now.\n", too few
// corners, a failed triangulation).
int32_t TriangulatePolylineCommand(void);
// Test: a face; its surface converted to an in-house surface and back is
// added.  Returns 1; 0 when cancelled or a conversion fails.
int32_t TestCommand(void);
// TestCircle: a circle input; the experimental circle is added.  Returns
// 1; 0 when cancelled.
int32_t TestCircleCommand(void);

#endif
