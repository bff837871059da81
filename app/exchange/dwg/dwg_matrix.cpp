// dwg_matrix.cpp: the vector and 4 by 4 matrix helpers of the flattener
// (row-major, applied to column vectors), the object coordinate system of
// an extrusion direction and the block insertion matrix.
#include "dwg/dwg_internal.h"

#include <math.h>
#include <string.h>

// Below this a vector counts as zero.
static const double kDwgZeroLength = 1e-10;
// The arbitrary-axis rule's threshold: normals this close to world z take
// world y for their x axis.
static const double kDwgArbitraryAxisBound = 1.0 / 64.0;

void DwgIdentity(double m[4][4]) {
  // The size is spelled as an array type because the parameter m is only a pointer; its 128 bytes
  // are a multiple of 16, so DwgZero writes nothing past the matrix.
  DwgZero(m, sizeof(double[4][4]));
  for (int i = 0; i < 4; i++) m[i][i] = 1.0;
}

// The product is built in r and copied last, so out may be a or b, as DwgApplyOcs needs. With
// column vectors, b acts first and a second.
void DwgMultiply(const double a[4][4], const double b[4][4], double out[4][4]) {
  double r[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double s = 0.0;
      for (int k = 0; k < 4; k++) s += a[i][k] * b[k][j];
      r[i][j] = s;
    }
  memcpy(out, r, sizeof r);
}

// The offset sits in the fourth column, which DwgTransformPoint adds and DwgTransformVector leaves
// out.
void DwgTranslation(const double *v, double m[4][4]) {
  DwgIdentity(m);
  for (int i = 0; i < 3; i++) m[i][3] = v[i];
}

void DwgScaling(double sx, double sy, double sz, double m[4][4]) {
  DwgIdentity(m);
  m[0][0] = sx;
  m[1][1] = sy;
  m[2][2] = sz;
}

// Radians about x, y or z for axis 0, 1 or 2; another axis leaves the identity.
void DwgCoordRotation(double angle, int32_t axis, double m[4][4]) {
  DwgIdentity(m);
  if (axis < 0 || axis > 2) return;
  // The two other axes in cyclic order keep the turn's sense alike for all three: axis 1 gives a =
  // 2, b = 0, so -s lands in m[2][0] and s in m[0][2].
  const int a = (axis + 1) % 3, b = (axis + 2) % 3;
  const double c = cos(angle), s = sin(angle);
  m[a][a] = c;
  m[a][b] = -s;
  m[b][a] = s;
  m[b][b] = c;
}

void DwgAxisRotation(double *axis, double angle, double m[4][4]) {
  DwgIdentity(m);
  // Normalizes in place, so the caller's axis comes back with unit length; one too short stays
  // unchanged and m stays the identity.
  if (DwgNormalize(axis, axis) != 0) return;
  const double x = axis[0], y = axis[1], z = axis[2];
  const double c = cos(angle), s = sin(angle), t = 1.0 - c;
  m[0][0] = t * x * x + c;
  m[0][1] = t * x * y - s * z;
  m[0][2] = t * x * z + s * y;
  m[1][0] = t * x * y + s * z;
  m[1][1] = t * y * y + c;
  m[1][2] = t * y * z - s * x;
  m[2][0] = t * x * z - s * y;
  m[2][1] = t * y * z + s * x;
  m[2][2] = t * z * z + c;
}

void DwgArbitraryAxis(const double *normal, double *out) {
  static const double kWorldY[3] = {0.0, 1.0, 0.0};
  static const double kWorldZ[3] = {0.0, 0.0, 1.0};
  double x[3];
  // Crossing with the world axis that is not nearly parallel to the normal keeps the product well
  // away from zero: normal (0, 0, -1) takes world y and gives (-1, 0, 0), normal (1, 0, 0) takes
  // world z and gives (0, 1, 0).
  if (fabs(normal[0]) < kDwgArbitraryAxisBound && fabs(normal[1]) < kDwgArbitraryAxisBound)
    DwgCross(kWorldY, normal, x);
  else
    DwgCross(kWorldZ, normal, x);
  if (DwgNormalize(x, out) != 0) out[0] = 1.0, out[1] = 0.0, out[2] = 0.0;
}

int32_t DwgOcsIsWorld(const double *normal) { return DwgWorldNormal(normal); }

// The columns are the object's axes in world terms, so m takes object coordinates to world ones.
// The third is the normal as passed: the result is a pure rotation only for a unit normal.
void DwgOcsMatrix(const double *normal, double m[4][4]) {
  DwgIdentity(m);
  if (DwgOcsIsWorld(normal)) return;
  double x[3], y[3], ny[3];
  DwgArbitraryAxis(normal, x);
  DwgCross(normal, x, ny);
  if (DwgNormalize(ny, y) != 0) return;  // a zero normal keeps the identity
  for (int r = 0; r < 3; r++) {
    m[r][0] = x[r];
    m[r][1] = y[r];
    m[r][2] = normal[r];
  }
}

void DwgApplyOcs(const double *normal, double m[4][4]) {
  if (DwgOcsIsWorld(normal)) return;  // the identity leaves m as it is
  double ocs[4][4];
  DwgOcsMatrix(normal, ocs);
  // Multiplied on the right, so points go through the object system first and then through the old
  // m.
  DwgMultiply(m, ocs, m);
}

// Scales, then turns about z, then moves: with scales (2, 3, 1), a quarter turn and point (10, 0,
// 0), (1, 0, 0) goes to (10, 2, 0).
void DwgInsertMatrix(double m[4][4], const double *point, const double *scales, double rotation) {
  // The product written out: rows (c sx, -s sy, 0, x), (s sx, c sy, 0, y),
  // (0, 0, sz, z), (0, 0, 0, 1).
  const double c = rotation == 0.0 ? 1.0 : cos(rotation);
  // Passing a zero rotation through keeps its sign, as sin would.
  const double s = rotation == 0.0 ? rotation : sin(rotation);
  DwgIdentity(m);
  m[0][0] = c * scales[0];
  m[0][1] = -s * scales[1];
  m[1][0] = s * scales[0];
  m[1][1] = c * scales[1];
  m[2][2] = scales[2];
  for (int i = 0; i < 3; i++) m[i][3] = point[i];
}

// The bottom row is taken as (0, 0, 0, 1), with no divide; out may be p.
void DwgTransformPoint(const double m[4][4], const double *p, double *out) {
  double r[3];
  for (int i = 0; i < 3; i++) r[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
  memcpy(out, r, sizeof r);
}

void DwgTransformVector(const double m[4][4], const double *v, double *out) {
  double r[3];
  for (int i = 0; i < 3; i++) r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  memcpy(out, r, sizeof r);
}

void DwgAdd(const double *a, const double *b, double *out) {
  for (int i = 0; i < 3; i++) out[i] = a[i] + b[i];
}
void DwgSubtract(const double *a, const double *b, double *out) {
  for (int i = 0; i < 3; i++) out[i] = a[i] - b[i];
}
void DwgScaleVector(const double *v, double s, double *out) {
  for (int i = 0; i < 3; i++) out[i] = v[i] * s;
}
double DwgDot(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// All components are computed before the copy, so out may be a or b.
void DwgCross(const double *a, const double *b, double *out) {
  const double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
  memcpy(out, r, sizeof r);
}
double DwgLength(const double *v) { return sqrt(DwgDot(v, v)); }
double DwgDistanceSquared(const double *a, const double *b) {
  double d[3];
  DwgSubtract(a, b, d);
  return DwgDot(d, d);
}
double DwgDistance(const double *a, const double *b) { return sqrt(DwgDistanceSquared(a, b)); }
void DwgCopyVector(double *dest, const double *src, int32_t n) {
  // A negative n would turn into a huge size_t, so it counts as 0; memmove allows overlapping
  // ranges.
  memmove(dest, src, sizeof(double) * (size_t)(n > 0 ? n : 0));
}
// On -1 out is left unwritten, so callers choose their own fallback.
int32_t DwgNormalize(const double *v, double *out) {
  const double length = DwgLength(v);
  // Negated so that a NaN length, which fails every comparison, is refused too.
  if (!(length >= kDwgZeroLength)) return -1;
  for (int i = 0; i < 3; i++) out[i] = v[i] / length;
  return 0;
}
