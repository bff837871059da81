// annotations.h: text dots and arrows placed in the model as point objects
// with a user-data entry the point class draws, and the three measurements
// printed on the console (distance, angle of two lines, radius of a curve).
#ifndef ZT_COMMANDS_ANNOTATIONS_H
#define ZT_COMMANDS_ANNOTATIONS_H

#include <stdint.h>

// The longest text a dot carries, in characters (the entry holds it with
// its terminating zero).
constexpr size_t ANNOTATE_DOT_MAX_TEXT = 199;
// The arrowhead's vector: a direction only, this long.
constexpr double ANNOTATE_ARROWHEAD_LENGTH = 1e-5;
// Angle: a direction whose every coordinate is below this is no line.
constexpr double ANGLE_ZERO_TOL = 1e-10;

// AnnotateDot: "Text to display", then a point; a point object carrying
// "ZtAnnotateDot" with the text and its zero.  Returns 1; 0 when cancelled
// or memory fails.
int32_t AnnotateDotCommand(void);
// AnnotateArrow: a segment; a point object at its start carrying
// "ZtAnnotateArrow" with end - start (a zero vector too).  Returns 1; 0
// when cancelled or memory fails.
int32_t AnnotateArrowCommand(void);
// AnnotateArrowhead: a curve; a point object at its end nearer the pick
// carrying a vector of ANNOTATE_ARROWHEAD_LENGTH pointing out of the curve.
// Returns 1; 0 when cancelled, the curve cannot be evaluated or memory
// fails.
int32_t AnnotateArrowheadCommand(void);
// Distance: two points; prints "Distance = %g".  Returns 1; 0 when
// cancelled.
int32_t DistanceCommand(void);
// Angle: two lines; prints "Angle is %g\n" in degrees between the drawn
// directions.  Returns 1; 0 when cancelled or a line has zero length
// (silently).
int32_t AngleCommand(void);
// Radius: a curve; prints the radius of curvature at the pick.  Returns 1
// when printed; 0 when cancelled or the curve is straight there ("Can't
// determine radius from line segment.\n").
int32_t RadiusCommand(void);

#endif
