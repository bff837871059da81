// pipe_command.h: Pipe, a surface of circular section swept along a rail
// curve with a radius going smoothly from the beginning to the end,
// capped into a solid or made a thick-walled tube.
#ifndef ZT_COMMANDS_PIPE_COMMAND_H
#define ZT_COMMANDS_PIPE_COMMAND_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "display/previews.h"

// The kept settings (life of the process): radii negative when none is
// remembered; Cap on and Thick off at start.
struct PipeSettings {
  double beginRadius;
  double secondBeginRadius;
  double endRadius;
  double secondEndRadius;
  int32_t cap;
  int32_t thick;
};
extern PipeSettings g_PipeSettings;
// Radii below this count as zero; a closed pipe below it is refused.
constexpr double PIPE_ZERO_RADIUS = 1e-6;
// The rail is fitted within this in the sweep.
constexpr double PIPE_SWEEP_TOL = 0.01;

// The circle of the record (frame and radius a) into c: the rational
// quadratic circle, or for radius 0 one collapsed into the centre (every
// control point the centre with weight 1).  Returns CircleNurbFromInput's
// code.
int PipeCircleNurb(ShapeInput *circle, AF_NURB *c);
// The face swept along the rail from the first circle to the second; with
// no second circle, the first one alone along the whole rail (closed when
// the rail is).  Null when the sweep fails, or for a single circle of
// radius 0.
AG_FACE *PipeFaceFromCircles(ShapeInput *first, ShapeInput *second, const AF_NURB *rail);

// Pipe.  Returns 1 when it made something, 0 when cancelled or refused.
int32_t PipeCommand(void);

#endif
