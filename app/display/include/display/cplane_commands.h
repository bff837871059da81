// cplane_commands.h: the commands that set the active viewport's
// construction plane (world planes, the view plane, a picked origin, the
// six quarter turns) and its grid settings.  Each returns 1 when done and
// 0 without an active viewport or when the user cancelled.
#ifndef ZT_DISPLAY_CPLANE_COMMANDS_H
#define ZT_DISPLAY_CPLANE_COMMANDS_H

#include <stdint.h>

#include "display/viewport.h"

// The quarter turns of RotatedCplane, N = unit(X x Y): X {X, N}, Y {-N, Y},
// Z {Y, -X}, NegX {X, -N}, NegY {N, Y}, NegZ {-Y, X}.
constexpr int32_t CPLANE_TURN_X = 0, CPLANE_TURN_Y = 1, CPLANE_TURN_Z = 2;
constexpr int32_t CPLANE_TURN_NEG_X = 3, CPLANE_TURN_NEG_Y = 4, CPLANE_TURN_NEG_Z = 5;

// The plane c turned a quarter about one of its axes; origin kept.
void RotatedCplane(const PlaneFrame *c, int32_t which, PlaneFrame *out);

int32_t CplaneTopCommand(void);
int32_t CplaneFrontCommand(void);
int32_t CplaneRightCommand(void);
int32_t CplaneViewCommand(void);
// The plane of a picked planar curve or face (origin, its first direction,
// y = unit(normal x x)).  0 when the pick gives no object or the kernel
// finds no plane.
int32_t CplaneObjectCommand(void);
// 0 also when the pick gives no point.
int32_t CplaneOriginCommand(void);
// RotatedCplane of the active viewport's plane, then its grid rebuilt.
int32_t RotateCplaneXCommand(void);
int32_t RotateCplaneYCommand(void);
int32_t RotateCplaneZCommand(void);
int32_t RotateCplaneNegXCommand(void);
int32_t RotateCplaneNegYCommand(void);
int32_t RotateCplaneNegZCommand(void);
// Without an active viewport prints "There is no active viewport. Aborting
// GridSize.\n"; a size at or below 1e-6 keeps the old one (still 1).
int32_t GridSizeCommand(void);
// Absolute values above 1 are taken; 1 also when the value was refused.
int32_t GridSectionsCommand(void);
int32_t GridThickCommand(void);
// Flips grid, axes and axes icon, each on its own.
int32_t ShowGridCommand(void);

#endif
