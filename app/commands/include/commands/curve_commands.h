// curve_commands.h: the commands that make circles, arcs and free-form
// curves.  Each is a handler of the command registry: no arguments, 1 when
// it ran to its end (also when it made nothing), 0 when cancelled.
#ifndef ZT_COMMANDS_CURVE_COMMANDS_H
#define ZT_COMMANDS_CURVE_COMMANDS_H

#include <stdint.h>

// Circle, 2Circle, 3Circle, DirArc, 3Arc: 1 when the input succeeded
// (whether or not the kernel made the curve), 0 when it was cancelled or
// degenerate.  Arc: 1 also when cancelled.
int32_t CircleCommand(void);
int32_t Circle2PtCommand(void);
int32_t Circle3PtCommand(void);
int32_t CircleTTTCommand(void);
int32_t ArcCommand(void);
int32_t Arc3PtCommand(void);
int32_t DirArcCommand(void);
// InterpCrv (a cubic through the picked points) and Curve (the picked
// points as control points): 1 when the points were given (also with too
// few to make a curve: nothing is added), 0 when cancelled.
int32_t InterpCrvCommand(void);
int32_t CurveCommand(void);

#endif
