// circle_commands.cpp: Circle, 2Circle, 3Circle, Arc, 3Arc and DirArc, each
// an input routine, a converter and AddAgObject (a converter the kernel
// refuses adds nothing and the command still counts as done); and
// CircleTTT, the circle tangent to three picked curves.
#include "ag/ag.h"
#include "ag/ag_tan_solve.h"
#include "commands/curve_commands.h"
#include "commands/inputs.h"
#include "commands/shapes.h"
#include "display/ag_object.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/viewport.h"
#include "shell/console.h"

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

// CircleTTT: three picked curves, the plane of the pick points and the
// kernel's tangent-circle solver started from the picks.
static int32_t CircleTTTFailure(void) {
  ConsolePrint("Unable to calculate circle tangent to those 3 curves.\n");
  FlushAllViewports();
  return 0;
}

int32_t CircleTTTCommand(void) {
  static const char *const prompts[3] = {"Choose first curve", "Choose second curve",
                                         "Choose third curve"};
  AG_CURVE *c[3];
  double t[3], picks[3][3];
  for (int i = 0; i < 3; i++) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = prompts[i];
    go.kinds = 1;
    if (i > 0) go.flags = GO_ALLOW_SELECTED;
    if (GetObj(&go) != PICK_POINT || !go.picked) {
      if (i > 0) {
        UnhighlightAllAgObjects();
        FlushAllViewports();
      }
      return 0;
    }
    c[i] = (AG_CURVE *)go.picked;
    for (int k = 0; k < 3; k++) picks[i][k] = go.picked_point[k];
    if (ag_pt_crv_param((AG_OB *)go.picked, go.picked_point, 0, &t[i]) < 0)
      t[i] = AgDomainStart((AG_OB *)go.picked);
  }
  UnhighlightAllAgObjects();
  PlaneFrame frame;
  if (!PlaneFrameFrom3Points(picks[0], picks[1], picks[2], &frame)) return CircleTTTFailure();
  double n[3];
  FrameNormal(&frame, n);
  double radius = 0.0, centre[3] = {0.0, 0.0, 0.0};
  if (ag_cir_tan_3crv(c[0], &t[0], c[1], &t[1], c[2], &t[2], n, &radius, centre) != 0)
    return CircleTTTFailure();
  ShapeInput s;
  s.frame = frame;
  for (int k = 0; k < 3; k++) s.frame.origin[k] = centre[k];
  s.a = radius;
  s.b = 0.0;
  s.c = 0.0;
  AddAgObject(CircleFromInput(&s));
  return 1;
}
