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

// Prepares gp for a pick held on the line through origin along dir (the
// signed distance comes back in line_t), with origin as base point.
void PrepareAlongLinePick(GETPOINT *gp, const double origin[3], const double dir[3],
                          const char *prompt);
// A point pick through the point through (the plane of the viewport moved
// through it) with through as base point.
void PrepareThroughPointPick(GETPOINT *gp, const double through[3], const char *prompt);

// a . b of two 3-vectors.
inline double CmdDot(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Every preview of a GETPOINT draws through this: erased while valid is 0,
// else draw in every viewport with data.
void ShowPreview(GETPOINT *gp, int32_t valid, FeedbackFunction draw, void *data);

#endif
