// edit_internal.h: what Fillet and Chamfer share inside the edits folder:
// the working copy of a picked curve (lengthened by straight tangent
// pieces so that a corner may lie beyond its ends), the candidates that
// reach a point beyond an end, and the distance prompt with a default.
#ifndef ZT_COMMANDS_EDIT_INTERNAL_H
#define ZT_COMMANDS_EDIT_INTERNAL_H

#include <stdint.h>

#include "ag/ag.h"
#include "ag/ag_spline.h"

// The tangent pieces are this many times the diagonal of the box around
// both picked curves.
constexpr double WORKING_COPY_EXTENSION_FACTOR = 10.0;

// How a working copy was made.
enum WorkingCopyKind { kWorkClosed = 0, kWorkArc = 1, kWorkExtended = 2 };

// One picked curve and its working copy.
struct WorkingCurve {
  AG_OB *curve;        // the picked curve (in the model)
  double pick[3];      // its point nearest the click
  int32_t kind;        // WorkingCopyKind
  AG_CURVE *work;      // the working copy (owned)
  double t0, t1;       // the curve's own domain on the working copy
  double tPick;        // the pick's parameter on the working copy
};

// The extension length for two picked curves: ten box diagonals.  Returns
// 0 when a box is missing.
double WorkingExtensionLength(AG_OB *a, AG_OB *b);
// The working copy of w->curve: closed curves copied, one circular arc
// rebuilt through its ends and middle (when arcs is set), any other curve
// copied and lengthened at both ends by L, reparametrised from 0.
// Returns 1; 0 when a step fails (nothing is left allocated).
int32_t MakeWorkingCopy(WorkingCurve *w, double L, int32_t arcs);
void FreeWorkingCopy(WorkingCurve *w);
// The straight tangent piece of length L that carries the curve on at its
// start (atEnd 0) or end (1), as a new curve; null on failure.
AG_CURVE *CurveTangentPiece(AG_OB *curve, double L, int32_t atEnd);
// The curve lengthened by L at its start (atEnd 0) or end (1) as a new
// curve; null on failure.
AG_CURVE *CurveLengthened(AG_OB *curve, double L, int32_t atEnd);
// The first of the curve, the curve lengthened at its start and at its
// end on which P lies (PointIsOnAgCurve), as a new curve; *which is 0, 1
// or 2 for the three.  Null when P lies on none.
AG_CURVE *CandidateThroughPoint(AG_OB *curve, double L, const double P[3], int32_t *which);
// The distance prompt "<prompt><%g> " with the value as its default: a
// typed number, two picked points, or Enter keeping the value.  Returns 1
// with *value set; 0 when cancelled.
int32_t AskDistance(const char *prompt, double *value);
// One curve pick of Fillet and Chamfer with their settings as options and
// typed numbers accepted: PICK_POINT with the curve and its pick point in
// w; otherwise GetObj's result (go holds the number or the option).
int32_t PickCurveWithOptions(const char *prompt, const char *options, WorkingCurve *w,
                             struct GETOBJ *go);
// Clears the highlights and shows the viewports; the command's result.
int32_t EndEditCommand(int32_t result);
// Both curves in one plane: 1 with its normal; 0 otherwise.
int32_t CurvePairPlane(AG_OB *a, AG_OB *b, double normal[3]);

#endif
