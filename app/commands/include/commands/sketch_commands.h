// sketch_commands.h: the hands-on curve tools: planar offsets, circles
// tangent to two curves and object intersections, arcs continuing a curve
// end, end editing (bulge, attach, fix, divide), blends between curve ends,
// direction and derivative display, handle-bar editing, freehand sketches
// and the depth-buffer commands.  Every handler takes no arguments; the
// command loop ignores its result (1 done, 0 cancelled unless noted).
#ifndef ZT_COMMANDS_SKETCH_COMMANDS_H
#define ZT_COMMANDS_SKETCH_COMMANDS_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/viewport.h"

// ---- Offset ----

// The last distance given (1.0 at start) and whether the distance mode is
// on (0 at start: Through); kept between runs.
extern double OffsetDistance;
extern int32_t OffsetByDistance;
// The curve offset in the construction plane of vp (the active viewport
// when null) by d toward pick, or through pick when d is 0.  Returns 0
// with *result; a negative code of ag_crv_offset_pick with *result null.
int32_t OffsetCurveThroughPick(AG_OB *curve, const Viewport *vp, double d, const double pick[3],
                               AG_OB **result);
// Offset: asks the distance or Through, then offsets picked curves until
// the pick is ended.  Returns 0 always.
int32_t OffsetCommand(void);

// ---- Tangent circles and intersections ----

// The kept radii of CircleTTR and ArcTTR (1.0 each at start).
extern double CircleTTRRadius;
extern double ArcTTRRadius;
// The picks and the radius of both tangent commands: the touching points
// P1 and P2, the circle's point T between them and its opposite Tp.
// Returns 1; 0 when cancelled, not coplanar ("Curves are not coplanar.\n")
// or when no circle of that radius touches both.
int32_t TangentCircleThreePoints(double *radius, double P1[3], double T[3], double P2[3],
                                 double Tp[3]);
// CircleTTR, ArcTTR: 1 when the radius and the construction went through.
int32_t CircleTTRCommand(void);
int32_t ArcTTRCommand(void);
// IntersectCrv: 1 when two different objects were picked.
int32_t IntersectCrvCommand(void);

#endif
