// curve_prep.h: DupEdge (an edge's 3-D curve as a curve object), the
// prompt for a list of curves that are all open or all closed, PrepCurves
// (curves refitted to one control-point count, seams and directions of
// closed ones adjusted first) and OldCurveEdit (one point of a copy of a
// curve dragged with the kernel's curve editing).
#ifndef ZT_COMMANDS_CURVE_PREP_H
#define ZT_COMMANDS_CURVE_PREP_H

#include <stdint.h>

#include "ag/ag.h"
#include "ag/ag_crv_build.h"

// Growth of the curve and pick-point lists of GetCurveList.
constexpr int32_t CURVE_LIST_GROWTH = 100;
// PrepCurves' first control-point count.
constexpr int32_t PREP_CURVES_DEFAULT_COUNT = 10;
// The refit's angle for periodic closed curves: 5 degrees.
constexpr double PREP_CURVES_ANGLE_TOL = 0.08726646259971647;
// The seam move's tolerance (the kernel's 1e-6).
constexpr double PREP_CURVES_SEAM_TOL = 1e-6;

// The delete-inputs policy the geometry-interface layer keeps (its
// GI_AskDeleteInputs), installed by that layer at start-up: 0 keep, 1
// delete.  Null (the layer absent) keeps the inputs.
extern int32_t (*g_CommandAskDeleteInputs)(int32_t ask);

// The count PrepCurves offers next (PREP_CURVES_DEFAULT_COUNT at start).
extern int32_t g_PrepCurvesCount;

// OldCurveEdit's working record, zeroed before use.
struct CurveEditState {
  AG_OB *copy;                 // the curve being edited
  AG_CRV_EDIT_HANDLE *handle;  // the kernel's edit
  int editable[3];             // point, first and second tangent
  double point[3];             // at the picked parameter
  double derivative[3];
  double further[3];           // the edit's second tangent, filled by the drag
};

// "Choose a curve" until Enter: curves all open or all closed ("Can only
// use all open or all closed curves.\n" refuses a mixed one and asks
// again).  Returns 0 with at least one curve: *curves (the caller frees
// it), *points (the pick points, the caller frees them) and *count; either
// array pointer may be null (that list is freed).  -1 when cancelled, when
// no curve was picked or memory failed (the curves are unselected).
int32_t GetCurveList(AG_OB ***curves, double (**points)[3], int32_t *count);

// DupEdge: a trimmed edge; a copy of its 3-D curve (its twin's when it has
// none) is added.  Returns AddAgObject's result; 0 when cancelled or the
// edge has no curve.
int32_t DupEdgeCommand(void);
// PrepCurves: curves, the seams of closed ones, then "Number of control
// points to use:"; each is refitted through that many points evenly spaced
// by arc length, and the refits are added (the inputs removed when the
// policy says so).  Returns 0 when the curve list is cancelled or empty;
// else 1, also when the seam step or the count is cancelled or a refit
// fails ("Unable to recompute a curve. Bailing out.\n"), which replace
// nothing.
int32_t PrepCurvesCommand(void);
// OldCurveEdit: a curve, a point on it, then the point it is dragged to; a
// new curve through that point is added, the picked one stays.  Returns 1
// when added; 0 when cancelled or the kernel refuses the edit.
int32_t OldCurveEditCommand(void);

#endif
