// flow_command.cpp: Flow along a backbone curve: the two backbones (picked
// curves or typed lines), the point map that carries a point from its
// place along the first to the same place along the second, and the
// console spinner shown while it runs.  No preview: the map is a search
// and two arc-length integrations per point (over the backbones' length
// tables, built once).
#include <string.h>

#include "commands/flow_command.h"
#include "commands/inputs.h"
#include "display/ag_object.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "display/viewport.h"
#include "platform/platform.h"
#include "shell/console.h"

static ConsoleSpinner g_FlowSpinner = {0, 0};

const char *ConsoleSpinnerStep(ConsoleSpinner *s, uint32_t now) {
  static const char *const kSteps[4] = {"-", "\\", "|", "/"};
  if (now - s->lastTick <= SPINNER_STEP_MS) return NULL;
  const char *step = kSteps[s->index & 3];
  s->index = (s->index + 1) & 3;
  s->lastTick = now;
  return step;
}

int32_t PrepareFlowBackbone(FlowBackbone *b) {
  memset(&b->nurb, 0, sizeof b->nurb);
  if (AgCurveToNurbs(&b->nurb, b->curve) != 1) return 0;
  b->domain[0] = NurbsDomainStart(&b->nurb);
  b->domain[1] = NurbsDomainEnd(&b->nurb);
  b->length = 0.0;
  if (!BuildFlowLengthTable(&b->nurb, &b->table)) return 0;
  b->length = FlowLengthTo(&b->table, b->domain[1]);
  return b->length > 0.0;
}

void FreeFlowBackbone(FlowBackbone *b) {
  FreeFlowLengthTable(&b->table);
  FreeNurbsCurve(&b->nurb);
  if (b->curve) ag_ob_delete(&b->curve);
}

// The frame at t: origin, tangent and first normal axis.
static int32_t BackboneFrame(const FlowBackbone *b, double t, PlaneFrame *f) {
  double frame[4][3];
  if (!FlowFrameAt(&b->table, t, frame)) return 0;
  memcpy(f->origin, frame[0], sizeof f->origin);
  memcpy(f->xaxis, frame[1], sizeof f->xaxis);
  memcpy(f->yaxis, frame[2], sizeof f->yaxis);
  return 1;
}

void FlowMapPoint(const double *in, double *out, void *state) {
  const FlowState *s = (const FlowState *)state;
  const FlowBackbone *a = &s->source, *b = &s->target;
  double p[3];
  memcpy(p, in, sizeof p);
  memcpy(out, p, sizeof p);
  double t;
  if (ag_pt_crv_param(a->curve, p, 0, &t) != 0) return;
  if (t < a->domain[0]) t = a->domain[0];
  if (t > a->domain[1]) t = a->domain[1];
  double f = FlowLengthTo(&a->table, t) / a->length;
  if (f < 0.0) f = 0.0;
  if (f >= 1.0) f = 1.0;
  double t2;
  if (!FlowParameterAtLength(&b->table, f * b->length, &t2)) return;
  PlaneFrame from, to;
  if (BackboneFrame(a, t, &from) && BackboneFrame(b, t2, &to)) MapPointFrameToFrame(&from, p, &to, out);
  const char *step = ConsoleSpinnerStep(&g_FlowSpinner, GetTickCount());
  if (step) ConsolePrint("\b%s", step);
}

// One backbone: a curve picked near its start (a copy, reversed when
// picked nearer its end) or a typed line.  Returns 1 with b filled, 0 on
// a cancel or anything else.
static int32_t PickBackbone(const char *prompt, FlowState *s, FlowBackbone *b) {
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = prompt;
    go.options = s->copyMode ? "Line" : "Line Copy";
    go.kinds = 1;
    go.flags |= GO_KEEP_SELECTION | GP_ENTER;
    const int32_t r = GetObj(&go);
    if (r == PICK_POINT && go.picked) {
      b->object = (AG_OB *)go.picked;
      b->curve = ag_ob_copy(b->object);
      if (!b->curve) return 0;
      if (PickNearerDomainEnd(b->object, go.picked_point)) ag_ob_flip(&b->curve);
      return 1;
    }
    if (r == PICK_OPTION && go.option_index == 1) {
      s->copyMode = 1;
      continue;
    }
    if (r == PICK_ENTER || (r == PICK_OPTION && go.option_index == 0)) {
      double pts[6];
      if (!GetLineSegment(pts, NULL, NULL)) return 0;
      b->object = NULL;
      b->curve = ag_line_crv(pts, pts + 3, 3);
      return b->curve != NULL;
    }
    return 0;
  }
}

static void UnselectBackbone(const FlowBackbone *b) {
  if (b->object) SetAgTreeSelection(b->object, 0);
}

int32_t FlowCommand(void) {
  FlowState s;
  memset(&s, 0, sizeof s);
  if (GetSelectedObjects(1) == -1) return 0;
  if (!PickBackbone("Original backbone curve - pick near one end", &s, &s.source)) return 0;
  if (!PickBackbone("New backbone curve - pick near one end", &s, &s.target)) {
    UnselectBackbone(&s.source);
    FlushAllViewports();
    FreeFlowBackbone(&s.source);
    return 0;
  }
  UnselectBackbone(&s.source);
  UnselectBackbone(&s.target);
  FlushAllViewports();
  if (PrepareFlowBackbone(&s.source) && PrepareFlowBackbone(&s.target)) {
    HCURSOR previous = SetCursor(LoadCursorA(NULL, IDC_WAIT));
    ConsolePrint("\nWorking...  ");
    if (s.copyMode) CopyTransformSelected(FlowMapPoint, &s, TRANSFORM_DEFORM, 0);
    else TransformSelected(FlowMapPoint, &s, TRANSFORM_DEFORM, 0);
    ConsolePrint("\n");
    SetCursor(previous);
  }
  FreeFlowBackbone(&s.source);
  FreeFlowBackbone(&s.target);
  return 1;
}
