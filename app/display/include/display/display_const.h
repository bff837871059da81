// display_const.h: the named constants of the display layer: the tolerances
// of its vector and geometry functions, the rasteriser's limits and the size
// of the Bezier work buffer.  Each value is defined here once.
#ifndef ZT_DISPLAY_DISPLAY_CONST_H
#define ZT_DISPLAY_DISPLAY_CONST_H

constexpr double DISPLAY_PI = 3.14159265358979323846;
constexpr double DISPLAY_TWO_PI = 2.0 * DISPLAY_PI;

// Vector math.  Zero and equality tests are per component (a box test).
constexpr double VEC_ZERO_TOL = 1e-10;        // VecIsZero, PointsEqual
constexpr double VEC_ZERO_LOOSE_TOL = 1e-6;   // VecIsZeroLoose
constexpr double POINT_EQUAL_LOOSE_TOL = 1e-4;  // PointsEqualLoose
constexpr double VEC_LENGTH_MIN_SQ = 1e-15;   // lengths below this squared are 0
constexpr double VEC_UNITIZE_MIN_SQ = 1e-23;  // smallest squared length unitized
constexpr double PLANE_ON_TOL = 1e-6;         // a point lies on a plane
constexpr double LINE_PLANE_PARALLEL_TOL = 1e-15;  // |n . direction| below: parallel
constexpr double DET2D_TOL = 1e-5;            // 2-D line determinants below: parallel
constexpr double SNAP_VALUE_MIN = 1e-9;       // SnapToStep: values below snap to 0
constexpr double SNAP_STEP_MIN = 1e-11;       // SnapToStep: steps below give 0

// Geometry utilities: degenerate directions, radii, angles and edges.
constexpr double GEOM_DEGENERATE_TOL = 1e-6;

// Rasteriser: lines with both extents below this go through the table of
// fixed-slope routines; it is also the table's row and column count.
constexpr int LINE_ROUTINE_LIMIT = 45;
constexpr int LINE_ROUTINE_COUNT = LINE_ROUTINE_LIMIT * LINE_ROUTINE_LIMIT;
// The colour of a point marker's interior (white in the viewport palette).
constexpr int MARKER_FILL_INDEX = 255;

// Bezier tessellation to screen.
constexpr int BEZIER_WORK_POINTS = 1000;   // homogeneous points in the work buffer
constexpr int BEZIER_MAX_DEPTH = 10;       // deeper pieces are emitted as chords
constexpr double BEZIER_CLIP_MIN_DELTA = 1e-7;  // chord components below: no clip
constexpr int PROJECTION_PERSPECTIVE = 2;  // Viewport.projection of a perspective view

#endif
