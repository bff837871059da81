// render_internal.h: helpers the render layer's sources share and no
// other layer sees.
#ifndef ZT_RENDER_INTERNAL_H
#define ZT_RENDER_INTERNAL_H

#include <emmintrin.h>
#include <math.h>
#include <stdint.h>

#include "display/display_const.h"
#include "display/geom_util.h"
#include "render/scan_fill.h"

// Buffer depths run from 0 to this (65535 means nothing drawn).
constexpr double RENDER_DEPTH_STEPS_MAX = 32767.0;

// The buffer depth of view depth d in steps: trunc((d - near) x scale),
// held to 0 .. RENDER_DEPTH_STEPS_MAX so that a stray value cannot wrap.
static inline int32_t DepthStepsOf(double d, double depthNear, double depthScale) {
  double steps = trunc((d - depthNear) * depthScale);
  if (!(steps >= 0.0)) steps = 0.0;
  if (steps > RENDER_DEPTH_STEPS_MAX) steps = RENDER_DEPTH_STEPS_MAX;
  return (int32_t)steps;
}

// The same in 16.16.
static inline int32_t FixedDepthOf(double d, double depthNear, double depthScale) {
  return DepthStepsOf(d, depthNear, depthScale) * FIXED_ONE;
}

// n x size bytes in 64 bits; 0 when the product is negative or passes
// what the heap can be asked for.
static inline size_t CheckedBytes(int64_t n, int64_t size) {
  if (n < 0 || size <= 0 || n > (int64_t)(INT64_MAX / 4) / size) return 0;
  return (size_t)(n * size);
}

// VecUnitizeOrZero on the per-pixel path, inline: a vector whose every
// component is below VEC_ZERO_TOL becomes zero (0); otherwise it is made
// unit length when that can be done (1).
static inline int UnitOrZero(double v[3]) {
  if (fabs(v[0]) < VEC_ZERO_TOL && fabs(v[1]) < VEC_ZERO_TOL && fabs(v[2]) < VEC_ZERO_TOL) {
    v[0] = v[1] = v[2] = 0.0;
    return 0;
  }
  const double l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  if (l2 >= VEC_UNITIZE_MIN_SQ) {
    const double k = 1.0 / sqrt(l2);
    v[0] *= k, v[1] *= k, v[2] *= k;
  }
  return 1;
}

// SafeReciprocal and VecCosAngle on the per-pixel path, inline.
static inline double Reciprocal(double x) { return x == 0.0 ? 0.0 : 1.0 / x; }
static inline double CosOf(const double a[3], const double b[3]) {
  const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  return d < -1.0 ? -1.0 : d > 1.0 ? 1.0 : d;
}

// PointPlaneDistance on the per-pixel path, inline.
static inline double PlaneDistanceOf(const double p[3], const PlaneEquation &pl) {
  return pl.a * p[0] + pl.b * p[1] + pl.c * p[2] + pl.d;
}

// RoundToInt of a value known to lie in 0 .. 255.
static inline int32_t RoundByte(double v) { return (int32_t)(v + 0.5); }

static inline int32_t ClampByte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The ambient colour's channels divided by 255 (remade when the setting
// changes).
const double *RenderAmbientFractions(void);

// The headlight's shade without a highlight: ambient plus Lambert, the
// ambient part A x K given made (it is the same for every pixel of an
// object), written blue, green, red.
static inline void ShadeHeadlightDiffuse(uint8_t *pixel, const double N[3], const double D[3], const double K[3],
                                         const double AK[3]) {
  double I = CosOf(N, D);
  I = I < 0 ? 0 : I;
  int32_t out[3];
  for (int c = 0; c < 3; ++c) {
    const double q = AK[c] + K[c] * I;
    out[c] = RoundByte(q > 255 ? 255 : q);
  }
  pixel[0] = (uint8_t)ClampByte(out[2]);
  pixel[1] = (uint8_t)ClampByte(out[1]);
  pixel[2] = (uint8_t)ClampByte(out[0]);
}

// What ShadeSpotPixelPair reads that stays fixed while one object's faces
// are drawn, each number in both lanes.
struct SpotPairInputs {
  __m128d centreX, unitsPerPixel, centreY;
  int32_t perspective, maps;
  __m128d camera[3], viewX[3], viewY[3], viewDir[3], apex[3], axis[3];
  __m128d depthRow[4], xRow[4], yRow[4];  // the light view's a, b, c, d
  __m128d scale, mapCentreX, mapCentreY;
  double K[3];
  int32_t base[3];  // the rounded ambient colour
};
// The inputs of the current object under the render's one spotlight
// (SpotPixelPairsApply).
void MakeSpotPairInputs(SpotPairInputs *s);
void ShadeSpotPixelPairWith(const SpotPairInputs &s, uint8_t *pixel, const double N0[3], const double N1[3],
                            int32_t x, int32_t y, double z0, double z1);

// What every span of one object's polygon reads, fixed while the object's
// faces are drawn: made once per object (FillPixelSpanSetup), not per
// triangle.
struct PixelSpanSetup {
  int32_t persp, mapped, transparent;
  // Opaque, lit by the headlight alone, without a highlight or map: the
  // span shades its pixels itself (ShadeRenderPixel gives the same bits).
  int32_t diffuseHeadlight;
  // Lit by one spotlight without a map, highlight or "Best" shadows: two
  // pixels at a time (ShadeSpotPixelPair).
  int32_t spotPairs;
  SpotPairInputs spot;  // set when spotPairs
  int32_t width;
  double depthNear, depthScale;
  const double *headlight;
  double K[3], AK[3];
};
// The setup of the current object (g_FullRender's shading inputs, lights
// and view copy), filled in place.
void FillPixelSpanSetup(PixelSpanSetup *q);
// RenderTriangle with the current object's setup made already.
void RenderTriangleWith(const PixelSpanSetup &q, const struct RenderVertex *a, const struct RenderVertex *b,
                        const struct RenderVertex *c);

#endif
