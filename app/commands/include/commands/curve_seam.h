// curve_seam.h: where closed curves start and which way they run.  The
// seam of a closed curve moves to a chosen parameter (MoveCurveSeam, the
// CurveSeam command); AdjustCurveConnections lets the user slide the
// start point of each of several curves along it and flip its direction,
// for the commands that match curves start to start.
#ifndef ZT_COMMANDS_CURVE_SEAM_H
#define ZT_COMMANDS_CURVE_SEAM_H

#include <stdint.h>

#include "ag/ag.h"

// A connection is picked within this many pixels of the click or cursor.
constexpr double CONNECTION_PICK_PIXELS = 50.0;
// The direction arrow at each connection point is this many pixels long.
constexpr double CONNECTION_ARROW_PIXELS = 30.0;

// The working state of AdjustCurveConnections.  curves are the caller's
// and never changed; params and flips are the caller's arrays, read and
// written in place; points (heap, count of them) are the curves at their
// params; cursor and arrow belong to the slide of connection current.
struct CurveConnectionState {
  int32_t count;
  AG_OB *const *curves;
  double *params;
  int32_t *flips;
  double (*points)[3];
  int32_t current;
  double cursor[3];
  double arrow[2][3];
};

// A new curve copied from curve (a curve or a spline) with its start at
// t: on a closed curve the copy runs from t past the old seam back to t;
// on an open one it has the input's shape with a break at t.  An
// unchanged copy when t lies at an end.  Null for a null or unconvertible
// object or a failed copy.  The input never changes.
AG_CURVE *MoveCurveSeam(AG_OB *curve, double t);

// CurveSeam: "Choose a closed curve", then "Choose new seam point" on it;
// the curve is replaced by its copy starting there.  Returns 1 when
// replaced, 0 when cancelled or no curve resulted (the curve stays).
int32_t CurveSeamCommand(void);

// Shows each curve's connection point (params[i]) and direction (flipped
// where flips[i] is 1) and lets the user slide and flip them.  Returns 1
// when accepted with Enter: params[i] is then curve i's chosen parameter
// and flips[i] 1 where it is to be reversed.  Returns 0 for fewer than 2
// curves, a failed allocation, or a cancel (the arrays may then hold
// partial changes).  The overlay is gone on every way out.
int32_t AdjustCurveConnections(int32_t count, AG_OB *const *curves, double *params,
                               int32_t *flips);

#endif
