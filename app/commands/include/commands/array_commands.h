// array_commands.h: Array, ArrayPolar, ArrayCurve and ArraySurface, which
// place copies of the selected objects in a box grid, around a centre,
// along a path curve in its moving frame and over a surface's parameter
// grid standing on its normals.  Each copy is made with its own
// similarity (kind 1) map; the selected objects stay as they are and stay
// selected, the copies are unselected, and objects showing their control
// points are left out.  The counts live between runs as the prompts'
// defaults; a typed count is stored at once, also when it is refused.
#ifndef ZT_COMMANDS_ARRAY_COMMANDS_H
#define ZT_COMMANDS_ARRAY_COMMANDS_H

#include <stdint.h>

#include "display/vec_math.h"

// The kept counts (start values 1, 1, 1; 1 and 360 degrees; 1; 2 and 2).
extern int32_t g_ArrayCountX, g_ArrayCountY, g_ArrayCountZ;
extern int32_t g_ArrayPolarCount;
extern double g_ArrayPolarAngle;
extern int32_t g_ArrayCurveCount;
extern int32_t g_ArraySurfaceCountU, g_ArraySurfaceCountV;

// Arc-length tolerance (a fraction of the path's length) of the elements
// along an ArrayCurve path: far inside the 0.001 the elements may be off
// by, so that a straight path spaces its copies exactly.
constexpr double ARRAY_CURVE_LENGTH_TOL = 1e-10;

// ---- Point maps ----

// p + offset.
struct ArrayOffset {
  double offset[3];
};
void ArrayTranslatePointMap(const double *in, double *out, void *data);
// TransformPointByFramePair with a FramePairXform as data.
void ArrayRotatePointMap(const double *in, double *out, void *data);

// From a source frame to a target frame: the signed distances c1, c2, c3
// of p from the planes through the source origin with the source axes as
// normals become target origin + c1 axis1 + c2 axis2 + c3 axis3.
struct ArrayFrameMap {
  PlaneEquation planes[3];
  FullFrame target;
};
void SetArrayFrameMap(ArrayFrameMap *m, const FullFrame *source, const FullFrame *target);
void ArrayFramePointMap(const double *in, double *out, void *data);

// ---- Pattern arithmetic ----

// The number of copies, objects (nx ny nz - 1), in checked 64-bit
// arithmetic.  Returns 1 with *copies; 0 when a count is below 1 or the
// number passes INT32_MAX.
int32_t ArrayCopyCount(int64_t nx, int64_t ny, int64_t nz, int64_t objects, int64_t *copies);
// The angle between polar elements (radians) for count elements filling
// angle degrees: angle / count for a full 360, else angle / (count - 1).
// Returns 1 with *step; 0 (no step, no copy) for a count below 2.
int32_t ArrayPolarStep(double angleDegrees, int32_t count, double *step);
// The parameter of element i of n evenly over [lo, hi]; lo for n = 1.
double ArrayGridParameter(double lo, double hi, int32_t i, int32_t n);

// ---- Commands: 1 when done (also with no copy to make), 0 when
// cancelled or a count was refused ----

int32_t ArrayCommand(void);
int32_t ArrayPolarCommand(void);
int32_t ArrayCurveCommand(void);
int32_t ArraySurfaceCommand(void);

#endif
