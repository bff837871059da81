// vec_basic.cpp: scalar rounding and snapping, and the 3-D and 2-D vector
// operations with their fixed zero and equality tolerances.  Planes, frames,
// boxes and rotations are in vec_plane.cpp and vec_box.cpp.
#include <math.h>

#include "display/vec_math.h"
#include "shell/console.h"
#include "vec_internal.h"

// Step 0.5 and value 1.3 give lo 1.0 and hi 1.5, and 1.5 is nearer. A tie takes hi, so 1.25 also
// becomes 1.5. With a negative step hi lies below lo, and a tie then goes downwards.
double SnapToStep(double step, double value) {
  // The step check also keeps a zero step out of the division below; a caller passing one gets
  // 0.0, not its value back.
  if (fabs(value) < SNAP_VALUE_MIN || fabs(step) < SNAP_STEP_MIN) return 0.0;
  const double lo = floor(value / step) * step;
  const double hi = lo + step;
  return fabs(value - lo) >= fabs(value - hi) ? hi : lo;
}

void VecFromTo(const double a[3], const double b[3], double out[3]) {
  out[0] = b[0] - a[0];
  out[1] = b[1] - a[1];
  out[2] = b[2] - a[2];
}

void VecAdd(const double a[3], const double b[3], double out[3]) {
  out[0] = a[0] + b[0];
  out[1] = a[1] + b[1];
  out[2] = a[2] + b[2];
}

void PointAddVec(const double a[3], const double b[3], double out[3]) { VecAdd(a, b, out); }

void VecAdd3(const double a[3], const double b[3], const double c[3], double out[3]) {
  out[0] = a[0] + b[0] + c[0];
  out[1] = a[1] + b[1] + c[1];
  out[2] = a[2] + b[2] + c[2];
}

// Each component is written from inputs of the same index only, so out may be the same array as p
// or v; NormalizeExtent depends on this.
void PointAddScaled(const double p[3], const double v[3], double t, double out[3]) {
  out[0] = p[0] + t * v[0];
  out[1] = p[1] + t * v[1];
  out[2] = p[2] + t * v[2];
}

void PointAddScaled2(const double p[3], const double u[3], double s, const double v[3],
                     double t, double out[3]) {
  out[0] = p[0] + s * u[0] + t * v[0];
  out[1] = p[1] + s * u[1] + t * v[1];
  out[2] = p[2] + s * u[2] + t * v[2];
}

void PointAddScaled3(const double p[3], const double u[3], double a, const double v[3],
                     double b, const double w[3], double c, double out[3]) {
  out[0] = p[0] + a * u[0] + b * v[0] + c * w[0];
  out[1] = p[1] + a * u[1] + b * v[1] + c * w[1];
  out[2] = p[2] + a * u[2] + b * v[2] + c * w[2];
}

void VecScale(double v[3], double s) {
  v[0] *= s;
  v[1] *= s;
  v[2] *= s;
}

void VecNegate(double v[3]) {
  v[0] = -v[0];
  v[1] = -v[1];
  v[2] = -v[2];
}

// Here out must be a separate array from a and b, because components already written would be read
// again for the later ones. Swapping a and b reverses the result.
void VecCross(const double a[3], const double b[3], double out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Lengths under the threshold come back as exactly 0.0, so a caller can compare with zero
// directly.
double VecLength(const double v[3]) {
  const double sq = Dot3(v, v);
  return sq < VEC_LENGTH_MIN_SQ ? 0.0 : sqrt(sq);
}

// Works in place and returns 0 for a vector with no usable direction, which is then not unit
// length; callers that have not checked the vector beforehand must look at the result.
int VecUnitize(double v[3]) {
  double sq = Dot3(v, v);
  // A finite vector whose squared length overflows (a component past about
  // 1e154) is brought down by its largest component first.
  if (isinf(sq)) {
    // For (3e200, 4e200, 0) m is 4e200, v becomes (0.75, 1, 0) and sq 1.5625, which leads to (0.6,
    // 0.8, 0).
    const double m = fmax(fabs(v[0]), fmax(fabs(v[1]), fabs(v[2])));
    // With an infinite component there is no finite scale to divide by, so v is left alone and the
    // check below rejects it.
    if (isfinite(m)) {
      VecScale(v, 1.0 / m);
      sq = Dot3(v, v);
    }
  }
  // Written as a negated >= so that a NaN sum is rejected too; a plain < would let it through.
  if (!(sq >= VEC_UNITIZE_MIN_SQ) || !isfinite(sq)) {
    ConsolePrint("normalize failure 1 - dist = %g x %g y %g z %g", sq, v[0], v[1], v[2]);
    return 0;
  }
  VecScale(v, 1.0 / sqrt(sq));
  return 1;
}

int VecUnitizeOrZero(double v[3]) {
  // The zero test comes first so that ordinary null vectors are zeroed without the console message
  // that VecUnitize prints.
  if (VecIsZero(v) || !VecUnitize(v)) {
    v[0] = v[1] = v[2] = 0.0;
    return 0;
  }
  return 1;
}

// Rounding can push the dot product of two unit vectors slightly past 1, for which acos returns
// NaN.
static double ClampCos(double c) { return c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c); }

// Nothing is divided by the lengths, so both arguments must already be unit vectors for the result
// to be a cosine.
double VecCosAngle(const double a[3], const double b[3]) { return ClampCos(Dot3(a, b)); }

// The tolerance applies to each component separately, so a vector slightly longer than the
// tolerance can still count as zero.
int VecIsZero(const double v[3]) {
  return fabs(v[0]) < VEC_ZERO_TOL && fabs(v[1]) < VEC_ZERO_TOL && fabs(v[2]) < VEC_ZERO_TOL;
}

int VecIsZeroLoose(const double v[3]) {
  return fabs(v[0]) < VEC_ZERO_LOOSE_TOL && fabs(v[1]) < VEC_ZERO_LOOSE_TOL &&
         fabs(v[2]) < VEC_ZERO_LOOSE_TOL;
}

// Unlike VecLength this has no minimum, so very small distances are kept.
double PointDistance(const double a[3], const double b[3]) {
  double d[3];
  VecFromTo(a, b, d);
  const double sq = Dot3(d, d);
  return sq > 0.0 ? sqrt(sq) : 0.0;
}

// The comparison is strict and not transitive: a may match b and b match c while a and c differ by
// more than tol.
static int Within3(const double a[3], const double b[3], double tol) {
  return fabs(a[0] - b[0]) < tol && fabs(a[1] - b[1]) < tol && fabs(a[2] - b[2]) < tol;
}

int PointsEqual(const double a[3], const double b[3]) { return Within3(a, b, VEC_ZERO_TOL); }

int PointsEqualLoose(const double a[3], const double b[3]) {
  return Within3(a, b, POINT_EQUAL_LOOSE_TOL);
}

void Vec2FromTo(const double a[2], const double b[2], double out[2]) {
  out[0] = b[0] - a[0];
  out[1] = b[1] - a[1];
}

void Vec2Scale(double v[2], double s) {
  v[0] *= s;
  v[1] *= s;
}

double Vec2Length(const double v[2]) {
  const double sq = Dot2(v, v);
  return sq < VEC_LENGTH_MIN_SQ ? 0.0 : sqrt(sq);
}

void Vec2Unitize(double v[2]) {
  const double sq = Dot2(v, v);
  // A too-short vector is left as it was with no sign to the caller, so the length has to be
  // tested beforehand, as ApplyOrthoAngle does.
  if (sq < VEC_UNITIZE_MIN_SQ) return;
  const double len = sqrt(sq);
  if (len < VEC_UNITIZE_MIN_SQ) return;
  Vec2Scale(v, 1.0 / len);
}

double Vec2CosAngle(const double a[2], const double b[2]) { return ClampCos(Dot2(a, b)); }

void Vec2Rotate(double v[2], double angle) {
  const double c = cos(angle), s = sin(angle);
  // Both old components are saved because v[0] is overwritten before the second line needs it.
  // Positive angles turn counterclockwise: a quarter turn takes (1,0) to (0,1).
  const double x = v[0], y = v[1];
  v[0] = c * x - s * y;
  v[1] = s * x + c * y;
}

int Vec2IsZero(const double v[2]) { return fabs(v[0]) < VEC_ZERO_TOL && fabs(v[1]) < VEC_ZERO_TOL; }

int Vec2IsZeroLoose(const double v[2]) {
  return fabs(v[0]) < VEC_ZERO_LOOSE_TOL && fabs(v[1]) < VEC_ZERO_LOOSE_TOL;
}

double Point2dDistanceSquared(const double a[2], const double b[2]) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  return dx * dx + dy * dy;
}

double PointDistance2d(const double a[2], const double b[2]) {
  const double sq = Point2dDistanceSquared(a, b);
  return sq > 0.0 ? sqrt(sq) : 0.0;
}

int Points2dEqual(const double a[2], const double b[2]) {
  return fabs(a[0] - b[0]) < VEC_ZERO_TOL && fabs(a[1] - b[1]) < VEC_ZERO_TOL;
}

int Points2dEqualLoose(const double a[2], const double b[2]) {
  return fabs(a[0] - b[0]) < POINT_EQUAL_LOOSE_TOL && fabs(a[1] - b[1]) < POINT_EQUAL_LOOSE_TOL;
}
