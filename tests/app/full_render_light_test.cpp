// The full render's lights, shadows, textures, bump maps and lines over
// mesh objects and spotlights, the SetBumpFactor and line-toggle
// commands, anti-aliasing against numpy, and the golden pictures of the
// fixtures' scene on 32-bit and 8-bit screens.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <vector>

#include "render_command_fixture.h"
#include "display/bitmap_files.h"
#include "display/palette.h"
#include "display/view_commands.h"
#include "kobject_fixtures.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_fixtures.h"
#include "shell/mainwnd.h"

using namespace render_fixtures;

namespace {

Viewport g_LitView;  // the render's view, kept at its first band
void KeepView(const RenderBandRange *) {
  if (g_FullRender.vp) g_LitView = *g_FullRender.vp;
}

}  // namespace

class FullRenderLightTest : public RenderCommandTest {
 protected:
  void SetUp() override {
    RenderCommandTest::SetUp();
    g_RenderBandHook = KeepView;
  }
  // The floor point under raster (x, y) of the kept Top view.
  static void FloorPoint(int32_t x, int32_t y, double out[3]) {
    const Viewport &v = g_LitView;
    PointAddScaled2(v.camera, v.viewX, (x - v.centreX) * v.unitsPerPixel, v.viewY, (y - v.centreY) * v.unitsPerPixel, out);
    out[2] = 0;
  }
};

TEST_F(FullRenderLightTest, TheLightListFollowsTheSpotlightsAndTheShadowMode) {
  Add(Plane(-10, -10, 10, 10, 0));
  RenderObjectRecord *objs = nullptr;
  int32_t n = 0;
  ASSERT_EQ(CollectRenderObjects(&objs, &n), 1);
  RedrawViewport(top_);
  List lights;
  for (int32_t mode : {0, 1, 2}) {
    ASSERT_EQ(BuildLightList(top_, mode, objs, n, &lights), 1);
    ASSERT_EQ(lights.count, 1);
    const LightRecord *L = (const LightRecord *)ListItem(&lights, 0);
    EXPECT_EQ(L->kind, LIGHT_HEAD);
    EXPECT_EQ(L->lightView.zBuffer, nullptr);
    EXPECT_EQ(L->colour[0] & L->colour[1] & L->colour[2], 255);
    EXPECT_NEAR(L->headlightDirection[2], 1.0, 1e-12);
    FreeLightList(&lights);
  }
  ObjectHeader *s = Spot(9, 14, 1.5);
  ASSERT_EQ(BuildLightList(top_, 0, objs, n, &lights), 1);
  ASSERT_EQ(lights.count, 1);
  const LightRecord *L = (const LightRecord *)ListItem(&lights, 0);
  EXPECT_EQ(L->kind, LIGHT_SPOT);
  EXPECT_EQ(L->lightView.zBuffer, nullptr);
  EXPECT_DOUBLE_EQ(L->hotspot, 1.0);
  EXPECT_DOUBLE_EQ(L->hotspotCos, L->coneCos);
  EXPECT_EQ(L->falloff, 0.0);
  EXPECT_NEAR(L->coneCos, 14 / sqrt(14.0 * 14 + 81), 1e-12);
  FreeLightList(&lights);
  SpotlightOf(s)->hotspot = 0.5;
  ASSERT_EQ(BuildLightList(top_, 1, objs, n, &lights), 1);
  L = (const LightRecord *)ListItem(&lights, 0);
  ASSERT_NE(L->lightView.zBuffer, nullptr);
  EXPECT_EQ(L->lightView.zWidth, 1000);
  EXPECT_EQ(L->lightView.zHeight, 1000);
  // The base circle touches the map's edges; the corners lie outside it.
  for (int k = 0; k < 8; ++k) {
    const double a = 2 * M_PI * k / 8, rim[3] = {9 * cos(a), 9 * sin(a), 0};
    double m[2];
    ASSERT_TRUE(WorldToScreen(rim, m, &L->lightView));
    EXPECT_NEAR(hypot(m[0] - 500, m[1] - 500), 500, 1e-6);
  }
  FreeLightList(&lights);
  ShadowMapSize = 0;
  EXPECT_EQ(BuildLightList(top_, 1, objs, n, &lights), 0);
  EXPECT_EQ(lights.count, 0);
  free(objs);
}

// The spotlight's depth map through a light list as a render makes it.
// fresh: every kept map is dropped first, so the map is drawn anew.
static std::vector<uint16_t> SpotMap(Viewport *vp, bool fresh) {
  if (fresh) FreeShadowMapCache();
  RenderObjectRecord *objs = nullptr;
  int32_t n = 0;
  std::vector<uint16_t> map;
  if (!CollectRenderObjects(&objs, &n)) return map;
  RedrawViewport(vp);
  List lights;
  if (BuildLightList(vp, 1, objs, n, &lights)) {
    const LightRecord *L = (const LightRecord *)ListItem(&lights, 0);
    if (L->lightView.zBuffer)
      map.assign(L->lightView.zBuffer, L->lightView.zBuffer + (size_t)L->lightView.zWidth * L->lightView.zHeight);
    FreeLightList(&lights);
  }
  free(objs);
  return map;
}

TEST_F(FullRenderLightTest, AKeptShadowMapIsDrawnAgainWhenAnythingItShowsChanges) {
  Add(Plane(-10, -10, 10, 10, 0));
  ObjectHeader *square = Add(Plane(-1, -1, 1, 1, 4));
  // Facing the floor: drawn into the map only while back faces are.
  Add(render_fixtures::QuadsMesh({{{{2, 2, 3}, {2, 3, 3}, {3, 3, 3}, {3, 2, 3}}}}));
  ObjectHeader *spot = Spot(9, 14);
  ShadowMapSize = 200;
  RenderMeshInfo mesh;
  ASSERT_EQ(HeaderClass(square)->GetRenderMesh(square, &mesh), 1);
  struct Change {
    const char *name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a point moved in place", [&] { mesh.points[2] = 6; }},
      {"the spotlight moved", [&] { SpotlightOf(spot)->cone.frame.origin[0] += 0.5; }},
      {"back faces skipped", [] { SkipBackFaces = 1; }},
      {"an object added", [&] { Add(Plane(4, -6, 6, -4, 2)); }},
      {"another map size", [] { ShadowMapSize = 150; }},
  };
  for (const Change &c : changes) {
    const std::vector<uint16_t> before = SpotMap(top_, false);
    ASSERT_EQ(SpotMap(top_, false), before) << c.name;
    c.apply();
    const std::vector<uint16_t> kept = SpotMap(top_, false), fresh = SpotMap(top_, true);
    ASSERT_FALSE(fresh.empty()) << c.name;
    EXPECT_NE(fresh, before) << c.name;
    EXPECT_EQ(kept, fresh) << c.name;
  }
  // Two light lists at once: the second draws a map of its own.
  RenderObjectRecord *objs = nullptr;
  int32_t n = 0;
  ASSERT_EQ(CollectRenderObjects(&objs, &n), 1);
  List a, b;
  ASSERT_EQ(BuildLightList(top_, 1, objs, n, &a), 1);
  ASSERT_EQ(BuildLightList(top_, 1, objs, n, &b), 1);
  const Viewport &va = ((const LightRecord *)ListItem(&a, 0))->lightView;
  const Viewport &vb = ((const LightRecord *)ListItem(&b, 0))->lightView;
  EXPECT_NE(va.zBuffer, vb.zBuffer);
  EXPECT_EQ(memcmp(va.zBuffer, vb.zBuffer, sizeof(uint16_t) * 150 * 150), 0);
  FreeLightList(&a);
  FreeLightList(&b);
  free(objs);
  SkipBackFaces = 0;
}

// A map keeps the nearest depth at each texel, whatever order the faces
// come in; a face that lies behind what the map holds under it need not be
// drawn.  Each scene's map equals the map of its objects, and of each
// object's faces, taken the other way round: squares a few dozen texels
// across under a square nearer the light (inside it, a texel past each
// side, larger), and closed boxes whose far faces the near ones hide.
TEST_F(FullRenderLightTest, AShadowMapIsTheSameInEveryDrawingOrder) {
  using Quads = std::vector<std::array<std::array<double, 3>, 4>>;
  const auto square = [](double x0, double y0, double x1, double y1, double z) {
    return Quads{{{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}}};
  };
  const auto box = [](double x0, double y0, double z0, double x1, double y1, double z1) {
    const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    return render_fixtures::BoxQuads(lo, hi);
  };
  const Quads top = square(-1, -1, 1, 1, 4);
  // The map is 200 texels across the cone's base, 9 units from its
  // centre at 14 below the apex: the top square's edges are 15.6 texels
  // from the centre (rounded corners at 84 and 116), the lower square's at
  // 1.216 are 17.2 (corners at 83 and 117), so that it shows in just the
  // one column or row past the top square's (the right end is never
  // drawn).
  struct Scene {
    const char *name;
    std::vector<Quads> objects;
  };
  const Scene scenes[] = {
      {"below, inside", {top, square(-0.8, -0.8, 0.8, 0.8, 3)}},
      {"below, a texel past the right", {top, square(-0.8, -0.8, 1.216, 0.8, 3)}},
      {"below, a texel past the left", {top, square(-1.216, -0.8, 0.8, 0.8, 3)}},
      {"below, a texel past the top", {top, square(-0.8, -0.8, 0.8, 1.216, 3)}},
      {"below, a texel past the bottom", {top, square(-0.8, -1.216, 0.8, 0.8, 3)}},
      {"below, larger", {top, square(-1.5, -1.5, 1.5, 1.5, 3)}},
      {"the same height", {top, square(-0.8, -0.8, 0.8, 0.8, 4)}},
      {"closed boxes", {box(-1, -1, 2, 1, 1, 4), box(2, -1, 1, 3, 1, 2)}},
  };
  Spot(9, 14);
  ShadowMapSize = 200;
  for (const Scene &sc : scenes) {
    std::vector<uint16_t> maps[2];
    for (int32_t k = 0; k < 2; ++k) {
      std::vector<ObjectHeader *> added;
      for (size_t i = 0; i < sc.objects.size(); ++i) {
        Quads q = sc.objects[k ? sc.objects.size() - 1 - i : i];
        if (k) std::reverse(q.begin(), q.end());
        added.push_back(Add(render_fixtures::QuadsMesh(q)));
      }
      maps[k] = SpotMap(top_, true);
      for (ObjectHeader *h : added) InCommand([h] { DeleteHeader(h); });
    }
    ASSERT_FALSE(maps[0].empty()) << sc.name;
    EXPECT_NE(std::count(maps[0].begin(), maps[0].end(), 0xFFFF), (ptrdiff_t)maps[0].size()) << sc.name;
    EXPECT_EQ(maps[0], maps[1]) << sc.name;
  }
}

TEST_F(FullRenderLightTest, TheSquaresShadowIsItsProjectionFromTheApex) {
  Add(Plane(-10, -10, 10, 10, 0));
  Add(Plane(-1, -1, 1, 1, 4));
  Spot(9, 14);
  for (int32_t mode : {1, 2}) {
    ShadowMode = mode;
    const Picture p = Render(top_);
    ASSERT_GT(p.w, 0);
    int32_t shadowed = 0, lit = 0, bad = 0;
    for (int32_t y = 0; y < p.h; ++y)
      for (int32_t x = 0; x < p.w; ++x) {
        double P[3];
        FloorPoint(x, y, P);
        const double m = fmax(fabs(P[0]), fabs(P[1]));
        // The square hides [-1, 1]^2; its shadow reaches 14 / 10 = 1.4.
        if (m < 1.1 || fabs(m - 1.4) < 0.15 || hypot(P[0], P[1]) > 5) continue;
        const bool dark = p.At(x, y)[0] == 0 && p.At(x, y)[1] == 0 && p.At(x, y)[2] == 0;
        if (m < 1.4) {
          ++shadowed;
          bad += !dark;
        } else {
          ++lit;
          bad += dark;
        }
      }
    EXPECT_EQ(bad, 0) << mode;
    EXPECT_GT(shadowed, 50) << mode;
    EXPECT_GT(lit, 50) << mode;
  }
}

namespace {

// Pixel pairs shaded side by side against ShadeRenderPixel of each, in the
// state of a render's band: random normals (some zero), rows, columns and
// depths across the view, so that pixels fall inside and outside the
// cone, in its falloff, in and out of the square's shadow and behind the
// light's view.
struct PairCheck {
  int32_t checked = 0, mismatched = 0, dark = 0, lit = 0;
};
PairCheck g_Pairs;

void CheckPairs(const RenderBandRange *band) {
  const FullRenderState &r = g_FullRender;
  if (!r.vp || !SpotPixelPairsApply()) return;
  std::mt19937 rng(17 + g_Pairs.checked);
  std::uniform_int_distribution<int32_t> X(0, r.internalWidth - 2), Y(band->ystart, band->yend);
  // Depths from just below the floor to above the square.
  const double origin[3] = {0, 0, 0}, floor = PointPlaneDistance(origin, &r.vp->depthRow);
  std::uniform_real_distribution<double> U(-1, 1), Z(floor - 7, floor + 1);
  for (int32_t i = 0; i < 4000; ++i) {
    double n[2][3];
    for (auto &v : n) {
      v[0] = U(rng) * 0.5, v[1] = U(rng) * 0.5, v[2] = U(rng) > -0.8 ? 1 : -1;
      if (i % 23 == 0) v[0] = v[1] = v[2] = 0;
      const double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (l > 0) v[0] /= l, v[1] /= l, v[2] /= l;
    }
    const int32_t x = X(rng), y = Y(rng);
    const double z0 = Z(rng), z1 = i % 3 ? z0 + 1e-3 * U(rng) : Z(rng);
    uint8_t one[6] = {}, two[6] = {};
    double a[3] = {n[0][0], n[0][1], n[0][2]}, b[3] = {n[1][0], n[1][1], n[1][2]};
    ShadeRenderPixel(one, a, x, y, z0, 0, 0);
    ShadeRenderPixel(one + 3, b, x + 1, y, z1, 0, 0);
    ShadeSpotPixelPair(two, n[0], n[1], x, y, z0, z1);
    // One pixel alone writes its own three bytes.
    uint8_t single[6] = {1, 2, 3, 4, 5, 6};
    ShadeSpotPixel(single, n[1], x + 1, y, z1);
    ++g_Pairs.checked;
    g_Pairs.mismatched += memcmp(one, two, sizeof one) != 0;
    g_Pairs.mismatched += memcmp(single, one + 3, 3) != 0 || single[3] != 4 || single[4] != 5 || single[5] != 6;
    for (int k = 0; k < 2; ++k) {
      const uint8_t *px = one + 3 * k;
      g_Pairs.dark += px[0] == 0 && px[1] == 0 && px[2] == 0;
      g_Pairs.lit += px[0] > 0;
    }
  }
}

}  // namespace

TEST_F(FullRenderLightTest, SpotlitPixelPairsShadeAsEachPixelAlone) {
  Add(Plane(-20, -20, 20, 20, 0));
  Add(Plane(-2, -2, 2, 2, 5));
  Spot(9, 14, 0.5);
  for (Viewport *vp : {top_, persp_})
    for (int32_t mode : {0, 1}) {
      ShadowMode = mode;
      g_Pairs = PairCheck();
      g_RenderBandHook = CheckPairs;
      const Picture p = Render(vp);
      g_RenderBandHook = nullptr;
      ASSERT_GT(p.w, 0);
      EXPECT_GT(g_Pairs.checked, 1000) << mode;
      EXPECT_EQ(g_Pairs.mismatched, 0) << mode;
      EXPECT_GT(g_Pairs.dark, 100) << mode;
      EXPECT_GT(g_Pairs.lit, 100) << mode;
    }
}

namespace {

// Random spans through ScanRenderSpan in the state of a render's band,
// pixel by pixel (g_SpanBatches 0) and four at a time, over a row of
// random depths and colours: both must leave the same bytes.  Spans start
// left of the picture and end past it, run longer than a batch of
// pixels, carry zero and tiny normals and normals turned from the light,
// and lie in and out of the cone, its falloff and the square's shadow.
struct SpanCheck {
  int32_t spans = 0, written = 0, mismatched = 0;
};
SpanCheck g_Spans;

void CheckSpans(const RenderBandRange *band) {
  const FullRenderState &r = g_FullRender;
  if (!r.vp) return;
  const int32_t W = r.internalWidth, was = g_SpanBatches;
  std::mt19937 rng(91 + g_Spans.spans);
  std::uniform_real_distribution<double> U(-1, 1), X(-40, W + 40), Len(0, 300);
  std::uniform_int_distribution<int32_t> Y(band->ystart, band->yend), Depth(0, 40000), Byte(0, 255);
  const bool persp = r.vp->projection == PROJECTION_PERSPECTIVE;
  const double origin[3] = {0, 0, 0}, floor = PointPlaneDistance(origin, &r.vp->depthRow);
  std::uniform_real_distribution<double> Z(floor - 7, floor + 1);
  for (int32_t i = 0; i < 200; ++i) {
    ScanEdgeState e[2];
    memset(e, 0, sizeof e);
    e[0].x = X(rng);
    e[1].x = e[0].x + (i % 5 ? Len(rng) : 4 * Len(rng));
    for (ScanEdgeState &s : e) {
      const double z = Z(rng);
      s.z = persp ? 1.0 / z : z;
      for (double &n : s.normal) n = U(rng);
      if (i % 7 == 0)
        for (double &n : s.normal) n *= 1e-11;  // every component below VEC_ZERO_TOL
      if (i % 11 == 0 && &s == e) s.normal[0] = s.normal[1] = s.normal[2] = 0;
    }
    std::vector<uint16_t> depths((size_t)W);
    std::vector<uint8_t> pixels(3 * (size_t)W);
    for (uint16_t &d : depths) d = (uint16_t)(i % 13 ? Depth(rng) : 65535);
    for (uint8_t &b : pixels) b = (uint8_t)Byte(rng);
    std::vector<uint16_t> depths4 = depths, before = depths;
    std::vector<uint8_t> pixels4 = pixels;
    const int32_t y = Y(rng);
    g_SpanBatches = 0;
    ScanRenderSpan(y, pixels.data(), depths.data(), &e[0], &e[1]);
    g_SpanBatches = 1;
    ScanRenderSpan(y, pixels4.data(), depths4.data(), &e[0], &e[1]);
    ++g_Spans.spans;
    g_Spans.mismatched += pixels != pixels4 || depths != depths4;
    for (int32_t x = 0; x < W; ++x) g_Spans.written += depths[(size_t)x] != before[(size_t)x];
  }
  g_SpanBatches = was;
}

}  // namespace

// Four pixels at a time against one at a time: the same bytes in random
// spans of every light and view, and the same pictures of a lit sphere
// over a floor at each anti-alias level.
TEST_F(FullRenderLightTest, SpansShadedFourAtATimeKeepEveryByte) {
  const int32_t was = g_SpanBatches;
  g_SpanBatches = 1;
  const bool batches = SpanBatchesApply() != 0;
  g_SpanBatches = was;
  if (!batches) GTEST_SKIP() << "no AVX2: spans are shaded one pixel at a time only";
  UseViewportResolution = 0;
  CustomRenderWidth = 160, CustomRenderHeight = 120;
  Add(Plane(-20, -20, 20, 20, 0));
  Add(Plane(-2, -2, 2, 2, 5));
  for (int32_t light : {0, 1, 2}) {
    if (light == 1) Spot(9, 14, 0.5);
    ShadowMode = light == 2;
    for (Viewport *vp : {top_, persp_}) {
      g_Spans = SpanCheck();
      g_RenderBandHook = CheckSpans;
      const Picture p = Render(vp);
      g_RenderBandHook = nullptr;
      ASSERT_GT(p.w, 0);
      EXPECT_GT(g_Spans.written, 10000) << light;
      EXPECT_EQ(g_Spans.mismatched, 0) << light << " of " << g_Spans.spans;
    }
  }
  // The planes' edges drawn over the faces before them, the sphere's
  // under its own.
  const double c[3] = {1, -1, 3};
  Add(SphereMesh(c, 3, 24));
  for (int32_t skip : {0, 1})
    for (int32_t aa : {0, 1})
      for (Viewport *vp : {top_, persp_}) {
        SkipBackFaces = skip, AntiAliasLevel = aa, RenderEdgesOn = skip;
        g_SpanBatches = 0;
        const Picture one = Render(vp);
        g_SpanBatches = 1;
        const Picture four = Render(vp);
        g_SpanBatches = was;
        ASSERT_GT(one.w, 0);
        EXPECT_TRUE(one.w == four.w && one.h == four.h && one.px == four.px) << skip << aa;
      }
}

TEST_F(FullRenderLightTest, TheSpotFallsOffSmoothlyAndTheAmbientStaysOutside) {
  memset(AmbientColor, 51, sizeof AmbientColor);
  ShadowMode = 0;
  Add(Plane(-20, -20, 20, 20, 0));
  Spot(9, 14);
  const Picture p = Render(top_);
  ASSERT_GT(p.w, 0);
  const double apex[3] = {0, 0, 14};
  const double coneCos = 14 / sqrt(14.0 * 14 + 81), hotCos = 14 / sqrt(14.0 * 14 + 4.5 * 4.5);
  int32_t inside = 0, outside = 0, falloff = 0;
  for (int32_t y = 0; y < p.h; y += 3)
    for (int32_t x = 0; x < p.w; x += 3) {
      double P[3], L[3];
      FloorPoint(x, y, P);
      // The last column and row are never filled (the span and row rule).
      if (fabs(P[0]) > 19 || fabs(P[1]) > 19 || x == p.w - 1 || y == p.h - 1) continue;
      VecFromTo(P, apex, L);
      VecUnitize(L);
      const double c = L[2];
      int expect = 51;
      if (c > coneCos) {
        double f = 1;
        if (c < hotCos) {
          const double t = (c - coneCos) / (hotCos - coneCos);
          f = (3 - 2 * t) * t * t;
          ++falloff;
        }
        expect += RoundToInt(255 * c * f);
        ++inside;
      } else {
        ++outside;
      }
      if (expect > 255) expect = 255;
      EXPECT_NEAR(p.At(x, y)[0], expect, 1) << x << " " << y;
    }
  EXPECT_GT(inside, 50);
  EXPECT_GT(outside, 50);
  EXPECT_GT(falloff, 20);
}

TEST_F(FullRenderLightTest, AHighlightIsWhiteUnderTheHeadlightAndTheLightsColourUnderASpot) {
  const double c[3] = {0, 0, 2};
  Add(Painted(SphereMesh(c, 2, 48), 200, 0, 0, 50, 0, nullptr));
  Picture p = Render(top_);
  int32_t green = 0;
  for (const auto &px : p.px) green = std::max<int32_t>(green, px[1]);
  EXPECT_GT(green, 200);  // the highlight adds to every channel
  ObjectHeader *s = Spot(6, 14);
  s->color[0] = 255, s->color[1] = 0, s->color[2] = 0;
  FirstHeader->next->color[0] = 0, FirstHeader->next->color[2] = 255;  // the sphere turns blue
  ShadowMode = 0;
  p = Render(top_);
  int32_t red = 0, other = 0;
  for (const auto &px : p.px)
    if (!(px[0] == 160 && px[1] == 160 && px[2] == 160)) red = std::max<int32_t>(red, px[0]), other = std::max<int32_t>(other, std::max(px[1], px[2]));
  EXPECT_GT(red, 200);
  EXPECT_EQ(other, 0);
}

TEST_F(FullRenderLightTest, TexturesClampAndBumpMapsOfOneColourChangeNothing) {
  const std::string tex = std::string(ZT_TEST_TMP_DIR) + "/render_stripes.bmp";
  DIBHeader *d = CreateDIB(4, 1, 24);
  SetDIBPixelRGB(d, 0, 0, 255, 0, 0);
  SetDIBPixelRGB(d, 1, 0, 0, 255, 0);
  SetDIBPixelRGB(d, 2, 0, 0, 0, 255);
  SetDIBPixelRGB(d, 3, 0, 0, 255, 255);
  ASSERT_EQ(WriteBMPFile(d, tex.c_str()), 1);
  free(d);
  // u runs from 0 to 1.3 across the plane from x = -6 to x = 7.
  ObjectHeader *h = Add(Painted(Plane(-6, -3, 7, 3, 0), 255, 255, 255, 0, 0, tex.c_str()));
  MeshObject *m = MeshOf(h);
  m->textureCoords[2] = m->textureCoords[4] = 1.3;
  const Picture p = Render(top_);
  ASSERT_GT(p.w, 0);
  int32_t last = 0, first = 0;
  for (int32_t y = 0; y < p.h; y += 2)
    for (int32_t x = 0; x < p.w; x += 2) {
      double P[3];
      FloorPoint(x, y, P);
      if (fabs(P[1]) > 2.5 || P[0] < -5.5 || P[0] > 6.5) continue;
      const double u = (P[0] + 6) / 10.0;  // 1.3 at x = 7
      if (u > 1.02) {
        ++last;
        EXPECT_TRUE(p.At(x, y)[0] == 0 && p.At(x, y)[1] == 255 && p.At(x, y)[2] == 255) << u;
      }
      if (u < 0.1) {
        ++first;
        EXPECT_TRUE(p.At(x, y)[0] == 255 && p.At(x, y)[1] == 0) << u;
      }
    }
  EXPECT_GT(last, 10);
  EXPECT_GT(first, 10);
  // Bump maps on a plane turned 60 degrees: one colour leaves the shade as
  // it was; a ramp bends it.
  InCommand([h] { DeleteHeader(h); });
  const double cs = cos(M_PI / 3), sn = sin(M_PI / 3);
  ObjectHeader *t = Add(Painted(QuadsMesh({{{{-4 * cs, -4, 4 * sn}, {4 * cs, -4, -4 * sn}, {4 * cs, 4, -4 * sn}, {-4 * cs, 4, 4 * sn}}}}, true),
                                200, 200, 200, 0, 0, nullptr));
  const Picture plain = Render(top_);
  const std::string flat = std::string(ZT_TEST_TMP_DIR) + "/render_flat_bump.bmp";
  const std::string ramp = std::string(ZT_TEST_TMP_DIR) + "/render_ramp_bump.bmp";
  DIBHeader *f = CreateDIB(8, 8, 24), *r = CreateDIB(8, 8, 24);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) SetDIBPixelRGB(f, x, y, 90, 90, 90), SetDIBPixelRGB(r, x, y, (uint8_t)(x * 30), (uint8_t)(x * 30), (uint8_t)(x * 30));
  ASSERT_EQ(WriteBMPFile(f, flat.c_str()), 1);
  ASSERT_EQ(WriteBMPFile(r, ramp.c_str()), 1);
  free(f);
  free(r);
  t->bumpFile = strdup(flat.c_str());
  EXPECT_EQ(Render(top_).px, plain.px);
  free(t->bumpFile);
  t->bumpFile = strdup(ramp.c_str());
  EXPECT_NE(Render(top_).px, plain.px);
}

TEST_F(FullRenderLightTest, AFileNamedInTwoCasesLoadsOnceAndAMissingOneIsLeftOut) {
  const std::string tex = std::string(ZT_TEST_TMP_DIR) + "/render_case.bmp";
  DIBHeader *d = CheckerDIB();
  ASSERT_EQ(WriteBMPFile(d, tex.c_str()), 1);
  free(d);
  std::string upper = tex;
  for (char &ch : upper) ch = (char)toupper((unsigned char)ch);
  ObjectHeader *a = Painted(Plane(0, 0, 1, 1, 0), 255, 255, 255, 0, 0, tex.c_str());
  ObjectHeader *b = Painted(Plane(0, 0, 1, 1, 0), 255, 255, 255, 0, 0, upper.c_str());
  ObjectHeader *c = Painted(Plane(0, 0, 1, 1, 0), 200, 100, 50, 0, 0, "missing_render_texture.bmp");
  b->bumpFile = strdup(tex.c_str());
  RenderObjectRecord rec[3] = {};
  ObjectHeader *hs[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    rec[i].header = hs[i];
    ASSERT_EQ(HeaderClass(hs[i])->GetRenderMesh(hs[i], &rec[i].mesh), 1);
  }
  const size_t before = Lines().size();
  List table;
  ASSERT_EQ(LoadRenderTextures(&table, rec, 3), 1);
  EXPECT_EQ(table.count, 4);
  EXPECT_EQ(rec[0].textureIndex, 0);
  EXPECT_EQ(rec[1].textureIndex, 0);
  EXPECT_EQ(rec[1].bumpIndex, 0);
  EXPECT_EQ(rec[2].textureIndex, -1);
  int32_t loaded = 0;
  for (int32_t i = 0; i < table.count; ++i) loaded += ((RenderTextureEntry *)ListItem(&table, i))->image != nullptr;
  EXPECT_EQ(loaded, 1);
  std::string text;
  for (size_t i = before - 1; i < Lines().size(); ++i) text += Lines()[i] + "\n";
  EXPECT_EQ(text.find("Loaded a texture: "), text.rfind("Loaded a texture: "));
  EXPECT_NE(text.find("Couldn't read bitmap missing_render_texture.bmp\nCould not load texture missing_render_texture.bmp\n"),
            std::string::npos);
  FreeRenderTextures(&table);
  for (ObjectHeader *h : hs) FreeHeader(h);
  // The object without its file renders in its own colour.
  Add(Painted(Plane(-4, -4, 4, 4, 0), 200, 100, 50, 0, 0, "missing_render_texture.bmp"));
  const Picture p = Render(top_);
  EXPECT_TRUE(p.At(p.w / 2, p.h / 2)[0] == 200 && p.At(p.w / 2, p.h / 2)[1] == 100 && p.At(p.w / 2, p.h / 2)[2] == 50);
}

TEST_F(FullRenderLightTest, SetBumpFactorOffersTheFactorAndKeepsItOnEnter) {
  command_fixture::CommandRun r = Run({"SetBumpFactor", "enter"});
  EXPECT_TRUE(r.Printed("Bump Factor <0.2>: "));
  EXPECT_DOUBLE_EQ(BumpFactor, 0.2);
  EXPECT_EQ(SetBumpFactorCommand == nullptr, false);
  Run({"SetBumpFactor", "0.5"});
  EXPECT_DOUBLE_EQ(BumpFactor, 0.5);
  r = Run({"SetBumpFactor", "key Escape"});
  EXPECT_TRUE(r.Printed("Bump Factor <0.5>: "));
  EXPECT_DOUBLE_EQ(BumpFactor, 0.5);
}

TEST_F(FullRenderLightTest, TheLineTogglesSayWhatTheyDid) {
  struct Case {
    const char *command, *text;
    int32_t *flag;
  };
  const Case cases[] = {{"RenderCurves", "Curve Rendering is now ", &RenderCurvesOn},
                        {"RenderEdges", "Edge Rendering is now ", &RenderEdgesOn},
                        {"RenderAGEdges", "AG Edge Rendering is now ", &RenderAGEdgesOn}};
  for (const Case &c : cases) {
    EXPECT_TRUE(Run({c.command}).Printed(std::string(c.text) + "On")) << c.command;
    EXPECT_EQ(*c.flag, 1);
    EXPECT_TRUE(Run({c.command}).Printed(std::string(c.text) + "Off")) << c.command;
    EXPECT_EQ(*c.flag, 0);
  }
}

TEST_F(FullRenderLightTest, MeshEdgesShowOneDiagonalAndCurvesCrossBandBorders) {
  Add(Painted(Plane(-6, -6, 6, 6, 0), 255, 255, 255, 0, 0, nullptr));
  RenderEdgesOn = 1;
  Picture p = Render(top_);
  ASSERT_GT(p.w, 0);
  const auto black = [&](double wx, double wy) {
    double s[2];
    const double w[3] = {wx, wy, 0};
    WorldToScreen(w, s, &g_LitView);
    const int32_t x = RoundToInt(s[0]), y = RoundToInt(s[1]);
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        if (p.At(x + dx, y + dy) == std::array<uint8_t, 3>{0, 0, 0}) return true;
    return false;
  };
  // Corners a (-6,-6), b (6,-6), c (6,6), d (-6,6): a-b, b-c and c-a.
  EXPECT_TRUE(black(0, -6));
  EXPECT_TRUE(black(6, 0));
  EXPECT_TRUE(black(-3, -3));
  EXPECT_FALSE(black(0, 6));
  EXPECT_FALSE(black(-6, 0));
  EXPECT_FALSE(black(-3, 3));
  RenderEdgesOn = 0;
  // A kernel curve from the bottom of the picture to its top: every row
  // of every band has its pixel.
  const double a[3] = {2, -30, 0.5}, b[3] = {2.5, 30, 0.5};
  InCommand([&] {
    ObjectHeader *h = NewAgObject((AG_OB *)kobject_fixtures::LineCurve(a, b));
    ASSERT_NE(h, nullptr);
    AddObjectToDocument(h);
  });
  RenderCurvesOn = 1;
  p = Render(top_);
  ASSERT_GT(p.h, 150);
  int32_t rows = 0;
  for (int32_t y = 0; y < p.h; ++y) {
    bool any = false;
    for (int32_t x = 0; x < p.w; ++x) any |= p.At(x, y) == std::array<uint8_t, 3>{0, 0, 0};
    rows += any;
  }
  EXPECT_EQ(rows, p.h);
}

TEST_F(FullRenderLightTest, PerspectiveTexturesFollowTheRayAtAGrazingAngle) {
  const std::string tex = std::string(ZT_TEST_TMP_DIR) + "/render_grazing.bmp";
  DIBHeader *d = CheckerDIB();
  ASSERT_EQ(WriteBMPFile(d, tex.c_str()), 1);
  free(d);
  const double L = 40;
  Add(Painted(Plane(-L, -L, L, L, 0), 255, 255, 255, 0, 0, tex.c_str()));
  SetActiveViewport(persp_);
  // The eye 8 degrees above the floor, 60 units from its middle; the
  // ambient keeps the texels bright where the headlight grazes.
  memset(AmbientColor, 255, sizeof AmbientColor);
  persp_->tilt = (90 - 8) * M_PI / 180;
  persp_->distance = 60;
  persp_->lens = 0.4;
  const Picture p = Render(persp_);
  ASSERT_GT(p.w, 0);
  const Viewport &v = g_LitView;
  int32_t checked = 0, bad = 0;
  for (int32_t y = 0; y < p.h; y += 2)
    for (int32_t x = 0; x < p.w; x += 2) {
      // The floor point on the ray through the pixel.
      double dir[3];
      PointAddScaled2(v.viewDir, v.viewX, (x - v.centreX) * v.unitsPerPixel, v.viewY,
                      (y - v.centreY) * v.unitsPerPixel, dir);
      if (dir[2] >= -1e-9) continue;
      const double t = -v.camera[2] / dir[2];
      const double X = v.camera[0] + t * dir[0], Y = v.camera[1] + t * dir[1];
      if (fabs(X) > L * 0.95 || fabs(Y) > L * 0.95) continue;
      const double tu = (X + L) / (2 * L) * 15, tv = (Y + L) / (2 * L) * 15;
      // Within one texel of a square's border either colour may show.
      const double fu = fmod(tu + 0.5, 4.0), fv = fmod(tv + 0.5, 4.0);
      if (fu < 1 || fu > 3 || fv < 1 || fv > 3) continue;
      const bool light = (((int)((tu + 0.5) / 4)) + ((int)((tv + 0.5) / 4))) % 2 == 0;
      const auto c = p.At(x, y);
      ++checked;
      bad += light ? !(c[0] > 100 && c[1] > 100 && c[2] > 100) : !(c[0] < 100 && c[2] < 100);
    }
  EXPECT_NEAR(v.viewDir[2], -sin(8 * M_PI / 180), 1e-9);
  EXPECT_GT(checked, 200);
  EXPECT_EQ(bad, 0);
}

// The filtered test counts the nine map texels about the rounded point
// that lie at or beyond the test depth: maps of 3 to 40 columns, points
// on and a hair either side of each edge where the neighbourhood leaves
// the map, NaN, and test depths at, below and above the texels (with no
// offset, a zero near depth and unit scale the test depth is trunc(w) -
// SHADOW_TEST_STEPS).  Square maps are tested with their tiles too, on
// texels at random and in blocks of one depth that straddle the tiles (a
// tile's bounds must take in the ring of texels about it).
TEST(RenderShadowTest, TheFilteredTestCountsTheNineTexelsAboutTheRoundedPoint) {
  const double offsetWas = ShadowOffset;
  ShadowOffset = 0.0;
  std::mt19937 rng(7);
  const int32_t sizes[][2] = {{3, 3}, {4, 5}, {7, 5}, {40, 31}, {9, 9}, {41, 41}, {48, 48}};
  const int32_t batchesWas = g_SpanBatches;
  int64_t lit = 0, shaded = 0, outside = 0;
  for (const auto &size : sizes) {
    const int32_t n = size[0], h = size[1];
    std::vector<uint16_t> map((size_t)n * h);
    const int32_t nt = ShadowTilesPerRow(n);
    std::vector<uint16_t> tiles(2 * (size_t)nt * nt), plainTiles(tiles.size()), scratch(2 * (size_t)n);
    Viewport view;
    memset(&view, 0, sizeof view);
    view.zWidth = n, view.zHeight = h, view.zBuffer = map.data();
    std::vector<double> xs = {NAN, -0.5, 0.0, 0.5, n - 2.5, n - 1.5, n - 1.0, (double)n};
    std::vector<double> ys = {NAN, -0.5, 0.5, h - 1.5, (double)h};
    for (size_t i = 0, m = xs.size(); i < m; ++i)
      if (!isnan(xs[i])) xs.push_back(nextafter(xs[i], -1e9)), xs.push_back(nextafter(xs[i], 1e9));
    for (size_t i = 0, m = ys.size(); i < m; ++i)
      if (!isnan(ys[i])) ys.push_back(nextafter(ys[i], -1e9)), ys.push_back(nextafter(ys[i], 1e9));
    for (int32_t k = 0; k < 200; ++k) {
      xs.push_back(std::uniform_real_distribution<double>(-1, n + 1)(rng));
      ys.push_back(std::uniform_real_distribution<double>(-1, h + 1)(rng));
    }
    for (int32_t trial = 0; trial < 12; ++trial) {
      const int32_t t = trial == 0 ? -5 : trial == 1 ? 0 : 1 + (int32_t)(rng() % 32767);
      // Texels at the test depth, a step either side, the ends of the
      // range: each texel alone, or (from trial 3 on) in blocks of 11 x 11
      // at offsets that put their borders on and off the tiles' borders.
      std::vector<int32_t> blocks(64);
      for (int32_t &b : blocks) b = (int32_t)(rng() % 6);
      const int32_t ox = (int32_t)(rng() % 11), oy = (int32_t)(rng() % 11);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < n; ++x) {
          const int32_t pick[] = {t - 1, t, t + 1, 0, 65535, (int32_t)(rng() % 65536)};
          const int32_t v = pick[trial < 3 ? rng() % 6 : blocks[((x + ox) / 11) * 8 + (y + oy) / 11]];
          map[(size_t)y * n + x] = (uint16_t)(v < 0 ? 0 : v > 65535 ? 65535 : v);
        }
      const bool square = n == h;
      if (square) {
        // Built with and without the AVX2 path (the same where there is none).
        g_SpanBatches = 0;
        BuildShadowTiles(map.data(), n, plainTiles.data(), scratch.data());
        g_SpanBatches = batchesWas;
        BuildShadowTiles(map.data(), n, tiles.data(), scratch.data());
      }
      const double w = t + SHADOW_TEST_STEPS + 0.25;
      for (double sx : xs)
        for (double sy : ys) {
          const int32_t ix = RoundToInt(sx), iy = RoundToInt(sy);
          double expect = 0.0;
          if (!isnan(sx) && !isnan(sy) && ix >= 1 && ix + 1 < n && iy >= 1 && iy + 1 < h) {
            int32_t count = 0;
            for (int32_t y = iy - 1; y <= iy + 1; ++y)
              for (int32_t x = ix - 1; x <= ix + 1; ++x) count += map[(size_t)y * n + x] >= t;
            expect = count / 9.0;
            (count == 9 ? lit : shaded) += 1;
          } else {
            ++outside;
          }
          ASSERT_EQ(ShadowTestFilteredAt(w, sx, sy, &view, 0.0, 1.0), expect)
              << n << " x " << h << " at " << sx << ", " << sy << " test depth " << t;
          if (square) {
            ASSERT_EQ(ShadowTestFilteredAt(w, sx, sy, &view, 0.0, 1.0, tiles.data()), expect)
                << "tiled " << n << " x " << h << " at " << sx << ", " << sy << " test depth " << t;
            ASSERT_EQ(ShadowTestFilteredAt(w, sx, sy, &view, 0.0, 1.0, plainTiles.data()), expect)
                << "plain tiles " << n << " x " << h << " at " << sx << ", " << sy << " test depth " << t;
          }
        }
    }
  }
  ShadowOffset = offsetWas;
  EXPECT_GT(lit, 1000);
  EXPECT_GT(shaded, 1000);
  EXPECT_GT(outside, 1000);
}

TEST(RenderDownsample, TheBoxFilterMatchesNumpy) {
  if (system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy is not installed";
  // Seven output columns, and 300: past the 256 columns whose sums are
  // made in one pass, so the pass boundary is crossed.
  const int32_t cases[][2] = {{1, 7}, {2, 7}, {1, 300}, {2, 300}};
  for (const auto &kase : cases) {
    const int32_t level = kase[0], W = kase[1];
    const int32_t f = 2 * level, rows = 5, bw = f * W + 1, bh = f * rows + 1;
    DIBHeader *band = CreateDIB(bw, bh, 24), *out = CreateDIB(W, rows + 3, 24);
    std::mt19937 rng(level);
    const std::string raw = std::string(ZT_TEST_TMP_DIR) + "/render_band.raw";
    FILE *fp = fopen(raw.c_str(), "wb");
    ASSERT_TRUE(fp);
    for (int32_t y = 0; y < bh; ++y)
      for (int32_t x = 0; x < bw; ++x) {
        uint8_t c[3] = {(uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng()};
        SetDIBPixelRGB(band, x, y, c[0], c[1], c[2]);
        fwrite(c, 1, 3, fp);
      }
    fclose(fp);
    DownsampleAntialiasBand(out, 2, rows, band, level);
    const std::string ref = std::string(ZT_TEST_TMP_DIR) + "/render_band.ref";
    const std::string cmd = "/usr/bin/python3 -c \"import numpy as n; a=n.fromfile('" + raw + "',n.uint8).reshape(" +
                            std::to_string(bh) + "," + std::to_string(bw) + ",3).astype(float); f=" + std::to_string(f) +
                            "; k=f+1; o=n.array([[a[j*f:j*f+k,i*f:i*f+k].reshape(-1,3).mean(0) for i in range(" +
                            std::to_string(W) + ")] for j in range(" + std::to_string(rows) +
                            ")]); n.floor(o+0.5).astype(n.uint8).tofile('" + ref + "')\"";
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string expect = FileBytes(ref);
    ASSERT_EQ(expect.size(), (size_t)(W * rows * 3));
    for (int32_t j = 0; j < rows; ++j)
      for (int32_t i = 0; i < W; ++i) {
        uint8_t r, g, b;
        GetDIBPixelRGBAt(out, i, j + 2, &r, &g, &b);
        const uint8_t *e = (const uint8_t *)expect.data() + 3 * (j * W + i);
        EXPECT_EQ(r, e[0]) << level << " " << W << " " << i << " " << j;
        EXPECT_EQ(g, e[1]);
        EXPECT_EQ(b, e[2]);
      }
    // Rows outside firstRow .. firstRow + rowCount - 1 are not touched.
    uint8_t r, g, b;
    GetDIBPixelRGBAt(out, 3, 0, &r, &g, &b);
    EXPECT_EQ(r | g | b, 0);
    DownsampleAntialiasBand(out, 0, 1, band, 3);
    GetDIBPixelRGBAt(out, 3, 0, &r, &g, &b);
    EXPECT_EQ(r | g | b, 0);
    free(band);
    free(out);
  }
}

TEST_F(FullRenderLightTest, TheScenesPicturesOnThirtyTwoAndEightBitScreens) {
  for (ObjectHeader *h : SceneObjects()) {
    if (h->textureFile) {
      free(h->textureFile);
      h->textureFile = strdup((std::string(ZT_TEST_DATA_DIR) + "/" + kSceneTexture).c_str());
    }
    Add(h);
  }
  RenderEdgesOn = 1;
  AntiAliasLevel = 1;
  UseViewportResolution = 0;
  CustomRenderWidth = 320;
  CustomRenderHeight = 240;
  SetActiveViewport(persp_);
  RedrawViewport(persp_);
  ZoomExtentsCommand();
  persp_->lens *= 0.6;
  Render(persp_);
  const DisplayWindowData *d = Shown();
  ASSERT_TRUE(d && d->dib24);
  ExpectPictureGolden(d->dib24, "render_scene_aa1.png");
  for (int32_t grey : {1, 0}) {
    g_DisplayBitsPerPixel = 8;
    QuantizeGrays = grey;
    Render(persp_);
    g_DisplayBitsPerPixel = bits_;
    d = Shown();
    ASSERT_TRUE(d && d->dib8);
    // The indices with the layout's colours of a screen that is not 8-bit.
    DIBHeader *copy = CreateDIB(DIBWidth(d->dib8), DIBHeight(d->dib8), 8);
    memcpy(DIBBits(copy), DIBBits(d->dib8), (size_t)DIBImageSize(d->dib8));
    if (grey) SetDIBViewportPalette(copy);
    else SetDIBColorCubePalette(copy);
    ExpectPictureGolden(copy, grey ? "render_scene_grey8.png" : "render_scene_dither8.png");
    free(copy);
  }
}
