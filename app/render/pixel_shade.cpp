// pixel_shade.cpp: the colour of one visible pixel of the full render:
// the object's colour or its texel, the normal bent by the bump map, then
// the headlight or every spotlight whose cone holds the point, with its
// falloff, shadow fraction and highlight, and the ambient colour.
#include <emmintrin.h>
#include <math.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/view.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_internal.h"
#include "shell/console.h"

// The texel of (u, v) clamped to the unit square.  Returns 0 when it lies
// outside the bitmap.
static int32_t TexelAt(const DIBHeader *d, double u, double v, int32_t *tx, int32_t *ty) {
  // Scaling by the size less one puts 0 on the first texel and 1 on the last: with a width of 256,
  // u = 1.3 is clamped to 1 and gives column 255.
  u = u < 0 ? 0 : u > 1 ? 1 : u;
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  *tx = RoundToInt((DIBWidth(d) - 1) * u);
  *ty = RoundToInt((DIBHeight(d) - 1) * v);
  return DIBPointInside(d, *tx, *ty);
}

// A texel's height 0 .. 1: its channels' mean.
static double TexelHeight(const DIBHeader *d, int32_t x, int32_t y) {
  uint8_t r = 0, g = 0, b = 0;
  GetDIBPixelRGBAt(d, x, y, &r, &g, &b);
  // 765 is three times 255, so a grey of 128 gives 384 / 765, about 0.502.
  return (r + g + b) / 765.0;
}

// The ambient colour's channels divided by 255, remade when the setting
// changes (so that the shade needs no division per pixel).
const double *RenderAmbientFractions(void) {
  // Both arrays start at zero, so they already agree for a black ambient colour and no first-time
  // flag is needed. The returned pointer leads to this static storage, whose contents change with
  // the setting.
  static uint8_t seen[3];
  static double fraction[3];
  if (memcmp(seen, AmbientColor, sizeof seen) != 0) {
    memcpy(seen, AmbientColor, sizeof seen);
    for (int c = 0; c < 3; ++c) fraction[c] = AmbientColor[c] / 255.0;
  }
  return fraction;
}

// x and y are raster coordinates and z is the view depth. N is bent in place by a bump map, so the
// caller's normal changes. When a texel lies outside its bitmap, the function returns without
// writing the pixel.
void ShadeRenderPixel(uint8_t *pixel, double N[3], double x, double y, double z, double u, double v) {
  const FullRenderState &r = g_FullRender;
  const RenderShadingInputs &in = r.shading;
  const Viewport *vp = r.vp;
  double K[3] = {in.colour[0], in.colour[1], in.colour[2]};
  int32_t tx, ty;
  if (in.texture) {
    if (!TexelAt(in.texture, u, v, &tx, &ty)) {
      ConsolePrint("out of texture bounds.\n");
      return;
    }
    uint8_t cr = 0, cg = 0, cb = 0;
    GetDIBPixelRGBAt(in.texture, tx, ty, &cr, &cg, &cb);
    K[0] = cr, K[1] = cg, K[2] = cb;
  }
  if (in.bump) {
    if (!TexelAt(in.bump, u, v, &tx, &ty)) {
      ConsolePrint("out of bump map bounds.\n");
      return;
    }
    const int32_t w = DIBWidth(in.bump), h = DIBHeight(in.bump);
    // A texel on the bitmap's border lacks a neighbour on one side, so the normal stays unbent
    // there.
    if (tx > 0 && tx < w - 1 && ty > 0 && ty < h - 1) {
      // The slope is half the difference of the two neighbours: heights 0.6 and 0.2 give 0.2. The
      // texel's own height plays no part.
      const double du = (TexelHeight(in.bump, tx + 1, ty) - TexelHeight(in.bump, tx - 1, ty)) * 0.5;
      const double dv = (TexelHeight(in.bump, tx, ty + 1) - TexelHeight(in.bump, tx, ty - 1)) * 0.5;
      double A[3], B[3];
      NormalToAxes(N, A, B);
      for (int k = 0; k < 3; ++k) N[k] += du * A[k] + dv * B[k];
      // Adding the sideways parts changes the length of N, and the cosines below need a unit
      // vector.
      UnitOrZero(N);
    }
  }
  const double s = in.shine;
  // first is null for an empty list. The headlight test checks the count before it reads first, so
  // that order must stay.
  const LightRecord *lights = (const LightRecord *)r.lights.data, *first = r.lights.count ? lights : NULL;
  const bool headlight = r.lights.count == 1 && first->kind == LIGHT_HEAD;
  // The world point when a spotlight needs it, the view vector when a
  // highlight does.
  const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
  double P[3] = {0, 0, 0}, V[3] = {0, 0, 0};
  // A matte surface under the headlight needs neither the point nor the view vector, so both stay
  // zero and the work is saved.
  if (!headlight || s != 0) {
    double xv = (x - vp->centreX) * vp->unitsPerPixel, yv = (y - vp->centreY) * vp->unitsPerPixel;
    // In perspective unitsPerPixel is the pixel size at depth 1, so offsets grow with depth: 100
    // pixels at 0.002 are 0.2, and at z = 5 they are 1.0. A parallel view uses the offset as it
    // is.
    if (persp) xv *= z, yv *= z;
    for (int k = 0; k < 3; ++k) P[k] = vp->camera[k] + xv * vp->viewX[k] + yv * vp->viewY[k] + z * vp->viewDir[k];
    if (s != 0 && persp) {
      for (int k = 0; k < 3; ++k) V[k] = vp->camera[k] - P[k];
      UnitOrZero(V);
    } else if (s != 0) {
      // All points of a parallel view share one direction to the viewer, opposite to viewDir.
      for (int k = 0; k < 3; ++k) V[k] = -vp->viewDir[k];
    }
  }
  int32_t out[3];
  if (headlight) {
    const double *D = first->headlightDirection;
    const double *A = RenderAmbientFractions();
    if (s == 0) {
      const double AK[3] = {A[0] * K[0], A[1] * K[1], A[2] * K[2]};
      ShadeHeadlightDiffuse(pixel, N, D, K, AK);
      return;
    }
    double I = CosOf(N, D);
    I = I < 0 ? 0 : I;
    double q[3];
    for (int c = 0; c < 3; ++c) q[c] = A[c] * K[c] + K[c] * I;
    double R[3];
    // D is mirrored about N. The highlight depends on how closely this mirrored direction agrees
    // with the view vector.
    for (int k = 0; k < 3; ++k) R[k] = 2 * I * N[k] - D[k];
    UnitOrZero(R);
    const double e = CosOf(R, V);
    // A negative cosine means the reflection points away from the viewer, and a negative base with
    // a fractional exponent would make pow return NaN. With e = 0.9 and s = 10, the highlight adds
    // about 0.349 * 255 = 89 to each channel.
    if (e >= 0)
      for (double &c : q) c += pow(e, s) * 255.0;
    for (int c = 0; c < 3; ++c) out[c] = RoundByte(q[c] > 255 ? 255 : q[c]);
  } else {
    const double *A = RenderAmbientFractions();
    // The ambient part enters once, before the loop, so it does not grow with the number of
    // lights. A point outside all cones keeps just this.
    for (int c = 0; c < 3; ++c) out[c] = RoundByte(A[c] * K[c]);
    for (int32_t i = 0; i < r.lights.count; ++i) {
      const LightRecord *L = lights + i;
      if (L->kind != LIGHT_SPOT) continue;
      double Ld[3] = {L->apex[0] - P[0], L->apex[1] - P[1], L->apex[2] - P[2]};
      UnitOrZero(Ld);
      const double c = CosOf(Ld, L->axis);
      // A point exactly on the cone's edge gets no light.
      if (!(c > L->coneCos)) continue;
      double d = CosOf(N, Ld);
      d = d < 0 ? 0 : d;
      double f = 1.0;
      if (c < L->hotspotCos) {
        // t runs from 0 at the cone's edge to 1 at the hotspot, because falloff is the reciprocal
        // of that cosine span. The cubic flattens both ends: t = 0.25 gives 2.5 * 0.0625 = 0.156
        // and t = 0.5 gives 0.5.
        const double t = (c - L->coneCos) * L->falloff;
        f = (3 - 2 * t) * t * t;
      }
      // Turned from the light (d 0), the point takes no light whatever the
      // shadow test says: the test is skipped.
      const bool test = d != 0 && L->lightView.zBuffer;
      if (test && ShadowMode == 1)
        f *= FilteredShadowOf(P, &L->lightView, L->depthNear, L->depthScale, ShadowMapTiles(L));
      else if (test && ShadowMode == 2)
        f *= ShadowTestArea(P, N, vp, &L->lightView, r.shadowSampleOffset, L->depthNear, L->depthScale);
      const double dd = d * f;
      // A negative h marks "no highlight", since a computed one is never below zero.
      double h = -1.0;
      if (s != 0) {
        double R[3];
        for (int k = 0; k < 3; ++k) R[k] = 2 * dd * N[k] - Ld[k];
        UnitOrZero(R);
        const double e = CosOf(R, V);
        if (e >= 0) h = pow(e, s) * 255.0;
      }
      for (int k = 0; k < 3; ++k) {
        const double lc = L->colourFraction[k];
        // Each light's share is rounded on its own and the running sum is clamped: 200 plus 100
        // becomes 255 before the next light is added.
        out[k] += RoundByte(lc * K[k] * dd + (h >= 0 ? h * lc : 0.0));
        out[k] = ClampByte(out[k]);
      }
    }
  }
  // out is in red, green, blue order while the pixel is stored blue first, hence the swapped
  // indices.
  pixel[0] = (uint8_t)ClampByte(out[2]);
  pixel[1] = (uint8_t)ClampByte(out[1]);
  pixel[2] = (uint8_t)ClampByte(out[0]);
}

// True when ShadeRenderPixel would come down to one spotlight on a plain matte surface, without
// bitmaps or area shadows. The count is tested before L->kind so that an empty list is not read.
int32_t SpotPixelPairsApply(void) {
  const FullRenderState &r = g_FullRender;
  const RenderShadingInputs &in = r.shading;
  const LightRecord *L = (const LightRecord *)r.lights.data;
  return !in.texture && !in.bump && !in.transparency && in.shine == 0 && r.lights.count == 1 &&
         L->kind == LIGHT_SPOT && ShadowMode != 2;
}

namespace {

// a . b of three lane pairs, summed as CosOf and PlaneDistanceOf do.
inline __m128d Dot3(const __m128d a[3], __m128d b0, __m128d b1, __m128d b2) {
  // Floating-point sums depend on their grouping, so regrouping this one could make paired pixels
  // differ in the last bit from single ones.
  return _mm_add_pd(_mm_add_pd(_mm_mul_pd(a[0], b0), _mm_mul_pd(a[1], b1)), _mm_mul_pd(a[2], b2));
}

}  // namespace

// Copies each value the pair shading needs into both lanes, once for many pixels. The light list
// must hold a light, and the inputs have to be made again when the view, light, colour or shadow
// settings change.
void MakeSpotPairInputs(SpotPairInputs *s) {
  const FullRenderState &r = g_FullRender;
  const RenderShadingInputs &in = r.shading;
  const Viewport *vp = r.vp;
  const LightRecord *L = (const LightRecord *)r.lights.data;
  s->centreX = _mm_set1_pd(vp->centreX), s->unitsPerPixel = _mm_set1_pd(vp->unitsPerPixel);
  s->centreY = _mm_set1_pd(vp->centreY);
  s->perspective = vp->projection == PROJECTION_PERSPECTIVE;
  for (int k = 0; k < 3; ++k) {
    s->camera[k] = _mm_set1_pd(vp->camera[k]), s->viewX[k] = _mm_set1_pd(vp->viewX[k]);
    s->viewY[k] = _mm_set1_pd(vp->viewY[k]), s->viewDir[k] = _mm_set1_pd(vp->viewDir[k]);
    s->apex[k] = _mm_set1_pd(L->apex[k]), s->axis[k] = _mm_set1_pd(L->axis[k]);
  }
  const Viewport *view = &L->lightView;
  // Without mode 1 or a depth map the light's rows are still copied, but ShadeSpotPixelsWith does
  // not use them and tiles is null.
  s->maps = ShadowMode == 1 && view->zBuffer;
  const PlaneEquation *rows[3] = {&view->depthRow, &view->xRow, &view->yRow};
  __m128d *out[3] = {s->depthRow, s->xRow, s->yRow};
  for (int j = 0; j < 3; ++j) {
    out[j][0] = _mm_set1_pd(rows[j]->a), out[j][1] = _mm_set1_pd(rows[j]->b);
    out[j][2] = _mm_set1_pd(rows[j]->c), out[j][3] = _mm_set1_pd(rows[j]->d);
  }
  s->scale = _mm_set1_pd(view->scale);
  s->mapCentreX = _mm_set1_pd(view->centreX), s->mapCentreY = _mm_set1_pd(view->centreY);
  s->tiles = s->maps ? ShadowMapTiles(L) : NULL;
  const double *A = RenderAmbientFractions();
  for (int c = 0; c < 3; ++c) {
    s->K[c] = in.colour[c];
    // The same rounded ambient start as in ShadeRenderPixel's spotlight branch.
    s->base[c] = RoundByte(A[c] * s->K[c]);
  }
}

// Rebuilds the inputs on each call. A loop over many pixels can make them once and call
// ShadeSpotPixelsWith directly.
void ShadeSpotPixelPair(uint8_t *pixel, const double N0[3], const double N1[3], int32_t x, int32_t y, double z0,
                        double z1) {
  SpotPairInputs s;
  MakeSpotPairInputs(&s);
  ShadeSpotPixelsWith(s, pixel, N0, N1, x, y, z0, z1, 2);
}

void ShadeSpotPixel(uint8_t *pixel, const double N[3], int32_t x, int32_t y, double z) {
  SpotPairInputs s;
  MakeSpotPairInputs(&s);
  // The normal and depth fill both lanes, but a count of 1 means only the first result is written.
  ShadeSpotPixelsWith(s, pixel, N, N, x, y, z, z, 1);
}

// Shades pixel x and, when count is 2, its right neighbour x + 1 on the same row. Lane 0 belongs
// to x, and pixel needs room for 3 * count bytes.
void ShadeSpotPixelsWith(const SpotPairInputs &s, uint8_t *pixel, const double N0[3], const double N1[3],
                         int32_t x, int32_t y, double z0, double z1, int32_t count) {
  const FullRenderState &r = g_FullRender;
  const LightRecord *L = (const LightRecord *)r.lights.data;
  // _mm_set_pd takes the high lane first, so z0 lands in lane 0.
  const __m128d z = _mm_set_pd(z1, z0);
  // The world points, as ShadeRenderPixel makes each.
  __m128d xv = _mm_mul_pd(_mm_sub_pd(_mm_set_pd((double)(x + 1), (double)x), s.centreX), s.unitsPerPixel);
  __m128d yv = _mm_mul_pd(_mm_sub_pd(_mm_set1_pd((double)y), s.centreY), s.unitsPerPixel);
  if (s.perspective) xv = _mm_mul_pd(xv, z), yv = _mm_mul_pd(yv, z);
  __m128d P[3], Ld[3];
  for (int k = 0; k < 3; ++k) {
    P[k] = _mm_add_pd(_mm_add_pd(_mm_add_pd(s.camera[k], _mm_mul_pd(xv, s.viewX[k])), _mm_mul_pd(yv, s.viewY[k])),
                      _mm_mul_pd(z, s.viewDir[k]));
    Ld[k] = _mm_sub_pd(s.apex[k], P[k]);
  }
  // UnitOrZero of both light directions: zero where every component is
  // below VEC_ZERO_TOL, scaled where the squared length allows.
  const __m128d sign = _mm_set1_pd(-0.0), tol = _mm_set1_pd(VEC_ZERO_TOL);
  // Clearing the sign bit gives the absolute value, so a lane is tiny only when all three
  // components are close to zero.
  const __m128d tiny = _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, Ld[0]), tol),
                                             _mm_cmplt_pd(_mm_andnot_pd(sign, Ld[1]), tol)),
                                  _mm_cmplt_pd(_mm_andnot_pd(sign, Ld[2]), tol));
  const __m128d l2 = Dot3(Ld, Ld[0], Ld[1], Ld[2]);
  const __m128d scaled = _mm_cmpge_pd(l2, _mm_set1_pd(VEC_UNITIZE_MIN_SQ));
  // A lane of zero length divides by zero here and gets infinity. No branch is taken; the masks
  // below discard such a product.
  const __m128d k = _mm_div_pd(_mm_set1_pd(1.0), _mm_sqrt_pd(l2));
  for (__m128d &c : Ld) {
    const __m128d v = _mm_or_pd(_mm_and_pd(scaled, _mm_mul_pd(c, k)), _mm_andnot_pd(scaled, c));
    c = _mm_andnot_pd(tiny, v);
  }
  const __m128d cone = Dot3(Ld, s.axis[0], s.axis[1], s.axis[2]);
  const __m128d facing = _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set_pd(N1[0], N0[0]), Ld[0]),
                                               _mm_mul_pd(_mm_set_pd(N1[1], N0[1]), Ld[1])),
                                    _mm_mul_pd(_mm_set_pd(N1[2], N0[2]), Ld[2]));
  // The points in the light's view, both divides at once.
  __m128d w = _mm_setzero_pd(), sx = w, sy = w;
  // Without maps, w, sx and sy stay zero and are passed on that way.
  if (s.maps) {
    const auto dist = [&](const __m128d *pl) { return _mm_add_pd(Dot3(P, pl[0], pl[1], pl[2]), pl[3]); };
    w = dist(s.depthRow);
    sx = _mm_add_pd(_mm_div_pd(_mm_mul_pd(s.scale, dist(s.xRow)), w), s.mapCentreX);
    sy = _mm_add_pd(_mm_div_pd(_mm_mul_pd(s.scale, dist(s.yRow)), w), s.mapCentreY);
  }
  // Plain double arrays need not be 16-byte aligned, hence the unaligned stores.
  double cones[2], facings[2], ws[2], sxs[2], sys[2];
  _mm_storeu_pd(cones, cone);
  _mm_storeu_pd(facings, facing);
  _mm_storeu_pd(ws, w);
  _mm_storeu_pd(sxs, sx);
  _mm_storeu_pd(sys, sy);
  for (int i = 0; i < count; ++i)
    FinishSpotPixel(s, L, pixel + 3 * i, cones[i], facings[i], ws[i], sxs[i], sys[i]);
}
