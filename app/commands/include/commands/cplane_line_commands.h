// cplane_line_commands.h: the construction-plane commands that take their
// plane from a line given by two points.
#ifndef ZT_COMMANDS_CPLANE_LINE_COMMANDS_H
#define ZT_COMMANDS_CPLANE_LINE_COMMANDS_H

#include <stdint.h>

// "CplaneZ": "Origin point", "Z axis direction"; the plane through the
// first point normal to the direction.  "CplaneX": "Origin point", "X axis
// direction"; the plane through the first point with that x axis.  Each
// returns 1 when the active viewport's plane was set; 0 without an active
// viewport, when cancelled or when the points coincide (plane unchanged).
int32_t CplaneZCommand(void);
int32_t CplaneXCommand(void);

#endif
