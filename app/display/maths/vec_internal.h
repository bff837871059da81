// vec_internal.h: small inline helpers shared by the display layer's own
// sources (dot products, a copy and a saturating double-to-int16 cast); not
// part of the layer's public face.
#ifndef ZT_DISPLAY_VEC_INTERNAL_H
#define ZT_DISPLAY_VEC_INTERNAL_H

#include <stdint.h>

static inline double Dot3(const double a[3], const double b[3]) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static inline double Dot2(const double a[2], const double b[2]) {
  return a[0] * b[0] + a[1] * b[1];
}

static inline void Copy3(const double a[3], double out[3]) {
  out[0] = a[0];
  out[1] = a[1];
  out[2] = a[2];
}

// Signed distance a*x + b*y + c*z + d of p from the plane's equation.
static inline double PlaneValue(double a, double b, double c, double d, const double p[3]) {
  return a * p[0] + b * p[1] + c * p[2] + d;
}

// A double truncated toward zero and held to the int16 range (NaN gives 0),
// so that screen values far off the raster never convert out of range.
static inline int16_t TruncToInt16(double v) {
  if (!(v > -32768.0)) return v != v ? 0 : (int16_t)-32768;
  if (!(v < 32767.0)) return 32767;
  return (int16_t)v;
}

// An int32 held to the int16 range.
static inline int16_t ClampToInt16(int32_t v) {
  return (int16_t)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// An int64 held to the int32 range.
static inline int32_t ClampToInt32(int64_t v) {
  return (int32_t)(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

#endif
