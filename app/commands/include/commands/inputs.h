// inputs.h: the interactive inputs of the modeling commands: the
// option-word prompt, the two-point line inputs, and the circle and arc
// inputs that fill a ShapeInput (display/previews.h).  Every point pick
// prepares a fresh GETPOINT; each routine returns 1 when its input is
// complete and 0 when the user cancelled or the input was degenerate,
// writing its outputs only on 1.  A null prompt selects the default.
#ifndef ZT_COMMANDS_INPUTS_H
#define ZT_COMMANDS_INPUTS_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/previews.h"
#include "display/vec_math.h"

// ---- Option words ----

// Asks question (may be null) with the option list ("Line Arc Smooth":
// words separated by blanks or commas) and reads one token.  An exact word
// (any case) or the one word it begins stores that word's index in *choice.
// Returns 0 on a match; 0 for Enter with enterMode 1 (*choice kept); 1 for
// Enter with enterMode -1 (*choice = -1); -1 for a null list or choice, a
// cancel (Escape, "!", quit) or when the prompt text cannot be allocated
// (*choice kept).  Anything else asks again; several words beginning with
// the token print "Ambiguous input - please uniquely identify an option.\n".
int32_t GetOptionWord(const char *question, const char *options, int32_t enterMode,
                      int32_t *choice);

// ---- Two-point inputs (pts: first point, then second) ----

// Each returns 1 when both points were given and differ, 0 otherwise.
// "Beginning point of line", then "End point of line" through the first
// point's plane; frame: the one reported with the second point.
int32_t GetLineInput(double pts[6], PlaneFrame *frame, const char *prompt1, const char *prompt2);
// "Beginning point of line", then "Ending point of line", both free.
int32_t GetLineSegment(double pts[6], const char *prompt1, const char *prompt2);
// "Beginning point of line" on the active plane, then "End point of line"
// on the first pick's plane; frame: the one reported with the first point.
int32_t GetAlongLineConstrained(double pts[6], PlaneFrame *frame, const char *prompt1,
                                const char *prompt2);
// The first point given; "Second Point", free.
int32_t GetLineSecondPoint(double pts[6], const char *prompt);
// The first point given; "Second Point" through the first point's plane;
// frame: the one reported with the second point.
int32_t GetEllipseAxisEnd(double pts[6], PlaneFrame *frame, const char *prompt);

// ---- Circles (frame and radius a) ----

// "Radius" about centre: a pick (axes of the plane it was picked in, radius
// the distance) or a typed number (axes of the active viewport's plane,
// the number as it is).  A radius below SHAPE_ZERO_LENGTH fails unless
// allowZero.
int32_t GetCircleRadius(const double centre[3], ShapeInput *out, const char *prompt,
                        int32_t allowZero);
// "Center of circle", then GetCircleRadius.
int32_t GetCircleCenterAndRadius(ShapeInput *out, const char *prompt1, const char *prompt2,
                                 int32_t allowZero);
// "Center of circle" with the options "Vertical OnCurve", then the radius
// (or the variant's own steps).
int32_t GetCircleInput(ShapeInput *out, const char *prompt1, const char *prompt2,
                       int32_t allowZero);
// "Center of circle", "Radius Point": the circle standing upright on the
// construction plane of the second pick (y axis its normal).
int32_t GetVerticalCircleInput(ShapeInput *out, const char *prompt1, const char *prompt2,
                               int32_t allowZero);
// "Center of circle" with the near snap (unless a persistent snap is set)
// on a curve, then GetCircleAroundCurve; "Didn't find a curve there.\n"
// and 0 when the pick is on no curve.
int32_t GetCircleOnCurveInput(ShapeInput *out, const char *prompt1, const char *prompt2,
                              int32_t allowZero);
// The radius of a circle perpendicular to the curve at its point nearest
// pick: a pick in that plane or a typed number (its absolute value).
int32_t GetCircleAroundCurve(AG_OB *curve, const double pick[3], ShapeInput *out,
                             const char *prompt, int32_t allowZero);
// The same, and a point on the circle: the pick itself, or after a typed
// radius a point held on the circle (prompt2).
int32_t GetCircleAroundCurveAndPoint(AG_OB *curve, const double pick[3], ShapeInput *out,
                                     double point[3], const char *prompt1, const char *prompt2,
                                     int32_t allowZero);
// A point held on the circle.
int32_t GetPointOnCircle(const ShapeInput *circle, const char *prompt, double out[3]);
// "First point" (option "Vertical"), "Second point": the circle on that
// diameter.
int32_t GetCircle2PtInput(ShapeInput *out);
// "First point", "Second point", "Third point": the circle through them;
// 0 for collinear points.
int32_t GetCircle3PtInput(ShapeInput *out);
// A first radius (allowZero), then "Second radius" in its plane: two
// circles with one frame; no threshold on either radius.
int32_t GetSecondRadius(const double centre[3], ShapeInput *first, ShapeInput *second,
                        const char *prompt1, const char *prompt2);
int32_t GetCenterAndTwoRadii(ShapeInput *first, ShapeInput *second, const char *prompt0,
                             const char *prompt1, const char *prompt2);

// ---- Arcs (frame, radius a, sweep b in radians about the frame normal) ----

// "Center point", "Start of arc" (GetLineInput), then GetArcSweep.
int32_t GetArcInput(ShapeInput *out);
// "End point or angle" about the centre pts[0..2] from the start pts[3..5]
// in the plane of frame.  A typed angle (degrees) turns the way the cursor
// last crossed the start ray (clockwise: the sweep is negative); a point
// gives the counter-clockwise sweep to it (from it on the clockwise side).
int32_t GetArcSweep(const double pts[6], const PlaneFrame *frame, ShapeInput *out);
// "First point", "Second point", "Third point": the arc through them.
int32_t GetArc3PtInput(ShapeInput *out);
// "Start point", "End point", "Direction": the arc leaving the start
// towards the direction point and ending at the end point.
int32_t GetDirArcInput(ShapeInput *out);

#endif
