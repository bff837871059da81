// surface_commands.h: commands that build one surface, face or closed shell
// from picked points or curves, and the orientation reversal they share.
// Each returns 1 when an object was made and 0 when cancelled or the
// kernel made nothing (with the command's message where it has one).
#ifndef ZT_COMMANDS_SURFACE_COMMANDS_H
#define ZT_COMMANDS_SURFACE_COMMANDS_H

#include <stdint.h>

#include "ag/ag.h"

// Reverses the object's orientation: curves through ag_ob_flip, a surface
// by reversing its u direction (replacing *ob), a face or every face of a
// shell by turning its normal (flipnorm).  Returns 0; -1 for null or when
// the object cannot be reversed (*ob unchanged).
int32_t ReverseAgObject(AG_OB **ob);

// Three or four corner points ("Unable to create a surface with that
// input.\n"); Enter or a right click at the fourth makes the triangle.
int32_t SrfPointsCommand(void);
// "Choose 3 or 4 edge curves" (the pick ends by itself at the fourth,
// Enter after the third; a curve picked twice is refused with "Duplicate
// object selected."): the surface bounded by them (no message when none).
int32_t EdgeSrfCommand(void);
// "Choose a curve to extrude", then the apex point: the ruled surface from
// the curve to the apex, reversed (no message when none).
int32_t ExtrudeCrvToPtCommand(void);
// "Choose the shape curve", "Choose the path curve": the shape translated
// along the path, run from the end at which it was picked ("Unable to
// construct a surface with that input\n").
int32_t SrfSumCommand(void);
int32_t OldSweepCommand(void);
// "Choose a closed, planar curve": the planar face inside it, reversed
// ("Unable to construct a surface there.\n").
int32_t Srf1CrvCommand(void);
// "Choose a curve or face to extrude", a base point and "Choose a
// distance" along the normal of the base point's construction plane.
int32_t ExtrudeCommand(void);

#endif
