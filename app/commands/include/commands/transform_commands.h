// transform_commands.h: the point maps of the basic transforms with their
// data blocks, and the commands Move (and M), Copy, Rotate, Scale and
// Stretch.  A point map writes the image of in to out (the two may be the
// same point); objects never receive a matrix.  Map kinds: 1 similarity
// (every class takes part), 2 general affine (spotlights do not).
#ifndef ZT_COMMANDS_TRANSFORM_COMMANDS_H
#define ZT_COMMANDS_TRANSFORM_COMMANDS_H

#include <stdint.h>

#include "display/vec_math.h"

struct MoveData {
  double base[3];
  double current[3];
  double displacement[3];  // current - base
};

struct RotateData {
  double center[3];
  double first[3];    // first reference point
  double current[3];  // second reference point or cursor
  PlaneFrame plane;   // the reference plane, through the centre
  double angle;       // radians, counter-clockwise about the axis
  FramePairXform rotation;
};

struct ScaleData {
  double origin[3];
  double first[3];
  double second[3];
  double factor;
};

struct StretchData {
  double origin[3];
  double first[3];
  double directionPoint[3];
  double factor;
  int32_t fixedFactor;  // 1 when the factor was typed
  double plane[4];      // a x + b y + c z + d = 0 through the origin, normal u
  double direction[3];  // u, unit
};

// p + displacement.
void TranslatePointMap(const double *in, double *out, void *data);
// p turned about the axis of the block's rotation (right-hand rule).
void RotatePointMap(const double *in, double *out, void *data);
// origin + factor (p - origin).
void ScalePointMap(const double *in, double *out, void *data);
// p + (factor - 1) t u, t the signed distance of p from the plane.
void StretchPointMap(const double *in, double *out, void *data);

// The block's rotation from its centre, first reference point, plane and
// the second point, about the plane's normal.  Returns 1; 0 when either
// reference point equals the centre or a point lies off the plane.
int32_t RotationFromPoints(RotateData *d, const double second[3]);
// factor = |second - origin| / |first - origin|.  Returns 1; 0 (factor 0)
// when either distance is below SHAPE_ZERO_LENGTH.
int32_t ScaleFromPoints(ScaleData *d, const double second[3]);
// The unit direction from the origin to point, its plane and (unless
// fixed) factor = |point - origin| / |first - origin|.  Returns 1; 0 when
// the direction or the reference distance is below SHAPE_ZERO_LENGTH.
int32_t StretchFromPoints(StretchData *d, const double point[3]);

// The commands; each returns 1 when it ran to its end (Enter included)
// and 0 when the selection or a prompt was cancelled or a point pair
// failed (Rotate silently, Scale with "Invalid Scale Factor.\n").
// Stretch returns 1 without change when its direction fails.
int32_t MoveCommand(void);
int32_t CopyCommand(void);
int32_t RotateCommand(void);
int32_t ScaleCommand(void);
int32_t StretchCommand(void);

#endif
