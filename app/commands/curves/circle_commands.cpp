// circle_commands.cpp: Circle, 2Circle, 3Circle, Arc, 3Arc and DirArc, each
// an input routine, a converter and AddAgObject.  A converter the kernel
// refuses adds nothing and the command still counts as done.
#include "commands/curve_commands.h"
#include "commands/inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"

int32_t RunShapeCommand(ShapeInputRoutine input, ShapeConverter convert, int32_t cancelled) {
  ShapeInput s;
  if (!input(&s)) return cancelled;
  AddAgObject(convert(&s));
  return 1;
}

static int32_t CircleInputDefaults(ShapeInput *out) { return GetCircleInput(out, NULL, NULL, 0); }

int32_t CircleCommand(void) { return RunShapeCommand(CircleInputDefaults, CircleFromInput, 0); }
int32_t Circle2PtCommand(void) { return RunShapeCommand(GetCircle2PtInput, CircleFromInput, 0); }
int32_t Circle3PtCommand(void) { return RunShapeCommand(GetCircle3PtInput, CircleFromInput, 0); }
int32_t ArcCommand(void) { return RunShapeCommand(GetArcInput, ArcFromInput, 1); }
int32_t Arc3PtCommand(void) { return RunShapeCommand(GetArc3PtInput, ArcFromInput, 0); }
int32_t DirArcCommand(void) { return RunShapeCommand(GetDirArcInput, ArcFromInput, 0); }
