// flow_command.h: Flow bends the selected objects from one backbone curve
// onto another: each point keeps how far along the first backbone it lies
// (as a fraction of the arc length) and where it sits in the moving frame
// there, and is put at the same place relative to the second.  A
// deformation (kind 0): closed shells and spotlights stay.  The console
// shows a spinner while the points are mapped.
#ifndef ZT_COMMANDS_FLOW_COMMAND_H
#define ZT_COMMANDS_FLOW_COMMAND_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// Arc-length tolerance (a fraction of the length) of the flow map: far
// inside the 0.001 a point may be off by, so that equal backbones leave
// every point where it is.
constexpr double FLOW_LENGTH_TOL = 1e-10;
// Milliseconds between two steps of the console spinner.
constexpr uint32_t SPINNER_STEP_MS = 200;

// A backbone prepared for arc length and frames, built once before the
// points are mapped: per non-empty span its parameter interval, the arc
// length from the domain start to the span's start and the span's own
// length, the rotation-minimising frame's first normal axis at the span's
// start (carried from the domain start as NurbsFrameAt carries it), and
// the span in power form on [0, 1] (order points of dim + is_rat doubles
// each, in poly).  The lengths are Gauss-Legendre sums refined until two
// levels agree, so a point's length, its inverse and its frame (carried
// from its span's start) need no allocation.
struct FlowLengthSpan {
  double t0, t1;
  double s0, length;
  double axis[3];
};
struct FlowLengthTable {
  const AF_NURB *curve;  // the backbone's in-house curve, not owned
  FlowLengthSpan *spans;
  double *poly;
  int32_t count;
  int32_t dim, is_rat, order;
};

// One backbone: the picked object (null for a typed line), an owned kernel
// copy of its curve (reversed when picked near its end), the same as an
// in-house curve, its domain, its whole arc length and its length table.
struct FlowBackbone {
  AG_OB *object;
  AG_OB *curve;
  AF_NURB nurb;
  double domain[2];
  double length;
  FlowLengthTable table;
};

// The table of nurb, a 3-D curve that must outlive it (the table is freed
// first when it holds one).  Returns 1; 0 when the curve has no span, its
// frames cannot be carried, or memory fails (the table then empty).
int32_t BuildFlowLengthTable(const AF_NURB *nurb, FlowLengthTable *table);
void FreeFlowLengthTable(FlowLengthTable *table);
// The arc length from the domain start to t (clamped to the domain), to
// within FLOW_LENGTH_TOL of the whole length.
double FlowLengthTo(const FlowLengthTable *table, double t);
// The parameter at arc length s from the domain start (s clamped to
// [0, the whole length]).  Returns 1 with *t set; 0 for an empty table.
int32_t FlowParameterAtLength(const FlowLengthTable *table, double s, double *t);
// NurbsFrameAt's frame of the table's curve at t (point, tangent, first and
// second normal axes), carried from the start of t's span.  Returns 1; 0
// when the curve cannot be evaluated there.
int32_t FlowFrameAt(const FlowLengthTable *table, double t, double frame[4][3]);

struct FlowState {
  FlowBackbone source;
  FlowBackbone target;
  int32_t copyMode;
};

// The backbone's in-house curve, domain, length table and length from its
// kernel copy.  Returns 1; 0 when the curve does not convert or has no
// length.
int32_t PrepareFlowBackbone(FlowBackbone *b);
// Frees the in-house curve and the length table and deletes the kernel
// copy.
void FreeFlowBackbone(FlowBackbone *b);
// The point map: the source parameter nearest the point, its arc-length
// fraction (clamped to [0, 1]), the target parameter at that fraction,
// and the point's coordinates in the source frame placed in the target
// frame (origin, tangent and the first normal axis of NurbsFrameAt).  A
// point whose step fails keeps its place.  Steps the console spinner.
void FlowMapPoint(const double *in, double *out, void *state);

// The spinner: the time of its last step and the index of the character
// shown next (0 to 3).
struct ConsoleSpinner {
  uint32_t lastTick;
  int32_t index;
};
// When more than SPINNER_STEP_MS have passed since the last step, the
// character to show ("-", "\\", "|" or "/" for index 0 to 3), the index
// advanced and the time stored; otherwise null and nothing changes.
const char *ConsoleSpinnerStep(ConsoleSpinner *s, uint32_t now);

// Flow: 1 when the objects were flowed, 0 on a cancel.
int32_t FlowCommand(void);

#endif
