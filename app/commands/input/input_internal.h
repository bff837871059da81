// input_internal.h: helpers the commands layer's inputs share: the frame
// a pick reports with its point, and the rubber-band line preview.
#ifndef ZT_COMMANDS_INPUT_INTERNAL_H
#define ZT_COMMANDS_INPUT_INTERNAL_H

#include "display/input.h"

// The frame reported with the point of a finished pick: the plane the
// mode worked on (moved through the constraining point for through-point),
// else the construction plane of the viewport of the pick.
void PickedFrame(const GETPOINT *gp, PlaneFrame *out);
// The active viewport's construction plane (the world's xy plane without
// one).
void ActiveCplane(PlaneFrame *out);

// A two-point rubber band: the fixed point and the cursor.
struct RubberLine {
  double pts[2][3];
};
// The draw hook of a GETPOINT whose user_data is a RubberLine: the line
// from the first point to the cursor, a marker and a grip; erased while
// the cursor sits on the first point.
int32_t DrawRubberLineHook(GETPOINT *gp);
// Prepares gp for a pick after the point base: the base point set, the
// rubber band installed with line as its data (line->pts[0] = base).
void PrepareRubberPick(GETPOINT *gp, RubberLine *line, const double base[3], const char *prompt);

#endif
