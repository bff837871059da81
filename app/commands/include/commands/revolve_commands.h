// revolve_commands.h: surfaces of revolution (Rev with its dialog "rev")
// and closed curves made periodic (MakeCurvePeriodic).
#ifndef ZT_COMMANDS_REVOLVE_COMMANDS_H
#define ZT_COMMANDS_REVOLVE_COMMANDS_H

#include <stdint.h>

#include "ag/ag.h"

// The settings of the dialog "rev" (life of the process).
struct RevSettings {
  int32_t form;          // 0 exact, 1 deformable
  int32_t controlPoints; // of the deformable circle; at least 3 after OK
  double startAngle;     // degrees
  double endAngle;       // degrees
  int32_t deleteProfile; // remove the picked curve
};
extern RevSettings g_RevSettings;
// The fewest control points of the deformable circle.
constexpr int32_t REV_MIN_CONTROL_POINTS = 3;
// A piece of the profile lies on the axis when it is planar within this
// and both its ends lie within AG_DISTANCE_TOL of the axis line.
constexpr double REV_AXIS_PIECE_PLANAR_TOL = 1e-5;
// The deformable circle's refit keeps its end tangents within 5 degrees.
constexpr double REV_FIT_ANGLE_TOL = 0.08726646259971647;

// The knot smoothing of a curve made periodic works within this.
constexpr double PERIODIC_SMOOTH_TOL = 0.01;

// The results of RemoveAxisSegment.
enum { REV_PROFILE_KEPT = 0, REV_PROFILE_OPENED = 1, REV_PROFILE_REFUSED = -1 };
// The profile spline with a piece lying on the axis (from axis[0..2] to
// axis[3..5]) taken out.  REV_PROFILE_KEPT: none lies on it, *out null.
// REV_PROFILE_OPENED: a closed profile had one; *out is the new open
// spline that starts at the piece after it.  REV_PROFILE_REFUSED: an open
// profile has one, or any profile has two or more, or a step failed.
int32_t RemoveAxisSegment(AG_SPLINE *profile, const double axis[6], AG_SPLINE **out);
// The 2-D unit circle of the revolution from start to end degrees
// (counter-clockwise from the start; a full turn within the kernel's
// angle tolerance), refitted with count points in the deformable form.
// Null when no circle can be made.
AG_SPLINE *RevolutionCircle(double startDegrees, double endDegrees, int32_t deformable, int32_t count);
// The surface of the profile spline turned about the axis along the
// circle: the surface itself when planar, else a shell of it.  Null on
// failure.  Neither input changes.
AG_OB *RevolveProfile(AG_SPLINE *profile, const double axis[6], AG_SPLINE *circle);

// Rev: "Choose a profile curve to revolve", the axis, the dialog.
// Returns 1 when made, else 0.
int32_t RevCommand(void);
// MakeCurvePeriodic: the picked closed curve made a smooth periodic cubic
// in its place ("Unable to make curve periodic.\n" when it cannot be).
// Returns 0 on cancel, else 1.
int32_t MakeCurvePeriodicCommand(void);
// MakeSurfacePeriodic: "Choose an edge to make periodic"; the face's
// surface made periodic across that natural edge, in its place.  A face
// of a shell of several faces, an edge that is no side of the surface and
// a surface that cannot be made periodic are refused with their messages.
// Returns 0 always.
int32_t MakeSurfacePeriodicCommand(void);
// Registers the dialog "rev" with the platform.  Returns 1, 0 on failure.
int32_t RegisterRevDialog(void);

#endif
