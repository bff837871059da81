// The full render over mesh objects and spotlights in the viewports of
// zt_main's start-up: sizes and bands, messages, the private viewport
// copy, flat shades and silhouettes, lights and shadows, textures and bump
// maps, transparency, lines, anti-aliasing against numpy, and pictures.
#include <math.h>
#include <stdio.h>

#include <array>
#include <random>

#include "af_malloc_fail.h"
#include "render_command_fixture.h"
#include "display/bitmap_files.h"
#include "display/palette.h"
#include "kobject_fixtures.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_fixtures.h"
#include "shell/mainwnd.h"

using namespace render_fixtures;

namespace {

// The internal picture assembled band by band, with the render's view.
Picture g_Internal;
// A copy by value of the render's view, taken at the first band, so a test can go on projecting
// points with it after the render has returned.
Viewport g_InternalView;
// Counts the bands of the current render. Zero also tells CollectBand to start a new picture, so
// it must be reset before each render.
int32_t g_BandsSeen;
// Called with the zero-based band index once that band's pixels are in g_Internal; null means no
// call.
void (*g_AfterBand)(int32_t band);

// The render calls this through g_RenderBandHook for each finished band. Neighbouring bands can
// share rows, in which case the later band overwrites the shared row with its own pixels.
void CollectBand(const RenderBandRange *b) {
  const FullRenderState &r = g_FullRender;
  // Size and view are read from the live render state here, since the state is filled in by the
  // time a band is handed over. Without the fresh picture, a render of another size would index
  // the former one's pixels.
  if (g_BandsSeen == 0) {
    g_Internal = Picture();
    g_Internal.w = r.internalWidth, g_Internal.h = r.internalHeight;
    g_Internal.px.assign((size_t)g_Internal.w * g_Internal.h, {0, 0, 0});
    g_InternalView = *r.vp;
  }
  // The end row is inclusive. Band rows are counted from the band's own start and picture rows
  // from zero: in a band 760..960, row 760 is read from bandRows[0] and row 960 from
  // bandRows[200].
  for (int32_t y = b->ystart; y <= b->yend; ++y)
    for (int32_t x = 0; x < r.internalWidth; ++x) {
      // A band pixel is three bytes in the order blue, green, red; the picture keeps red first,
      // hence the reversal.
      const uint8_t *p = r.bandRows[y - b->ystart] + 3 * x;
      g_Internal.px[(size_t)y * g_Internal.w + x] = {p[2], p[1], p[0]};
    }
  // The callback runs before the count grows, so the first band is reported as 0.
  if (g_AfterBand) g_AfterBand(g_BandsSeen);
  ++g_BandsSeen;
}

// Compares channel by channel, with tol as the largest difference allowed in each. The bytes are
// widened to int before the subtraction, so a negative difference does not wrap.
bool Near(const std::array<uint8_t, 3> &c, int r, int g, int b, int tol = 0) {
  return abs(c[0] - r) <= tol && abs(c[1] - g) <= tol && abs(c[2] - b) <= tol;
}

// IsBackground asks for exact equality with this colour, so a pixel that blends a surface with the
// background counts as covered.
const int kBg[3] = {3, 200, 7};
bool IsBackground(const std::array<uint8_t, 3> &c) { return Near(c, kBg[0], kBg[1], kBg[2]); }

}  // namespace

// Routes each render's bands through CollectBand: a test gets the finished picture as the result
// of Render and can look at the larger internal one in g_Internal and g_InternalView.
class FullRenderTest : public RenderCommandTest {
 protected:
  // The base set-up runs first, so that the values assigned after it are the ones in force when
  // the test body starts.
  void SetUp() override {
    RenderCommandTest::SetUp();
    // A background no lit surface here has.
    RenderBackgroundColor[0] = kBg[0], RenderBackgroundColor[1] = kBg[1], RenderBackgroundColor[2] = kBg[2];
    g_RenderBandHook = CollectBand;
    g_BandsSeen = 0;
    g_AfterBand = nullptr;
  }
  // The callback is dropped before the base class tears down, so that a test's lambda, which may
  // touch windows and viewports, cannot run from then on.
  void TearDown() override {
    g_AfterBand = nullptr;
    RenderCommandTest::TearDown();
  }
  // Hides the base class's Render in order to reset the band count first. A render that gives up
  // before its first band leaves g_Internal and g_InternalView as the previous render set them.
  Picture Render(Viewport *vp, int32_t *result = nullptr) {
    g_BandsSeen = 0;
    return RenderCommandTest::Render(vp, result);
  }
  // The world point of internal raster (x, y) on the plane z = h of a
  // Top render.
  static void TopWorld(double x, double y, double out[3]) {
    // Relies on g_InternalView, so a render of Top at the same size must have gone before;
    // otherwise the points belong to another picture.
    const Viewport &v = g_InternalView;
    // Undoes the projection: the pixel offset from the view's centre, times the world units per
    // pixel, gives the distance along each view axis. The result lies in the camera's plane, and
    // callers take x and y from it and choose their own height.
    const double a = (x - v.centreX) * v.unitsPerPixel, b = (y - v.centreY) * v.unitsPerPixel;
    PointAddScaled2(v.camera, v.viewX, a, v.viewY, b, out);
  }
};

TEST(RenderBands, SizesAndBandsOfTheInternalPicture) {
  int32_t w, h, b;
  // Level 1 doubles each side and adds one sample: 640 * 2 + 1 = 1281 and 480 * 2 + 1 = 961. Level
  // 2 uses a factor of four: 640 * 4 + 1 = 2561.
  ASSERT_EQ(RenderInternalSize(640, 480, 1, &w, &h, &b), 1);
  EXPECT_EQ(w, 1281);
  EXPECT_EQ(h, 961);
  EXPECT_EQ(b, 201);
  ASSERT_EQ(RenderInternalSize(640, 480, 2, &w, &h, &b), 1);
  EXPECT_EQ(w, 2561);
  EXPECT_EQ(b, 301);
  // Sizes that are zero or negative are refused with 0, and so is one whose enlarged width no
  // longer fits 32 bits, such as INT32_MAX times four.
  EXPECT_EQ(RenderInternalSize(0, 480, 1, &w, &h, &b), 0);
  EXPECT_EQ(RenderInternalSize(-5, 480, 0, &w, &h, &b), 0);
  EXPECT_EQ(RenderInternalSize(INT32_MAX, 10, 2, &w, &h, &b), 0);
  struct Case {
    int32_t height, band, aa;
    // Each entry is the first and last internal row of a band, both inclusive, then its first
    // output row and its number of output rows.
    std::vector<std::array<int32_t, 4>> bands;
  };
  // Bands run from the highest row down and share their border row. With 961 rows at level 1, band
  // 760..960 holds 201 rows and yields 100 output rows from 760 / 2 = 380; the next ends on 760
  // again. The last band, 0..160, gives the remaining 80, for 480 in total. Without anti-aliasing
  // an output row is an internal row, so 250 rows give 150..249, 51..150 and 0..51.
  const Case cases[] = {
      {961, 201, 1, {{760, 960, 380, 100}, {560, 760, 280, 100}, {360, 560, 180, 100}, {160, 360, 80, 100}, {0, 160, 0, 80}}},
      {250, 100, 0, {{150, 249, 150, 100}, {51, 150, 51, 100}, {0, 51, 0, 52}}},
      {199, 100, 0, {{99, 198, 99, 100}, {0, 99, 0, 100}}},
  };
  for (const Case &c : cases) {
    RenderBandRange plan[16];
    const int32_t n = RenderBandPlan(c.height, c.band, c.aa, plan, 16);
    ASSERT_EQ(n, (int32_t)c.bands.size()) << c.height;
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(plan[i].ystart, c.bands[i][0]) << c.height << " " << i;
      EXPECT_EQ(plan[i].yend, c.bands[i][1]) << c.height << " " << i;
      EXPECT_EQ(plan[i].outFirst, c.bands[i][2]) << c.height << " " << i;
      EXPECT_EQ(plan[i].outCount, c.bands[i][3]) << c.height << " " << i;
    }
  }
}

TEST_F(FullRenderTest, MessagesTellWhatTheRenderDid) {
  // Starts at -1, a value that neither outcome checked here returns, so a result that was not
  // written shows up.
  int32_t rc = -1;
  Render(top_, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(Shows("Nothing to render."));
  // A render with nothing to draw returns 0 before any display window is opened.
  EXPECT_EQ(FindWindowA(g_RenderDisplayClassName, "Display Window"), nullptr);
  const double c[3] = {0, 0, 0};
  Add(SphereMesh(c, 3, 16));
  const size_t before = Lines().size();
  Render(top_, &rc);
  EXPECT_EQ(rc, 1);
  std::string text;
  // Reading starts one line early, so that text the render appends to the line already last is
  // included. The test for zero keeps the unsigned index from wrapping.
  for (size_t i = before ? before - 1 : 0; i < Lines().size(); ++i) text += Lines()[i] + "\n";
  // The scene has no spotlight and no texture, so neither preparation stage may announce itself.
  // The transparency line is still expected, although nothing in the scene is transparent.
  EXPECT_EQ(text.find("Creating light and shadow data."), std::string::npos);
  EXPECT_EQ(text.find("Loading textures."), std::string::npos);
  EXPECT_NE(text.find("Rendering...\nTransparency used 0.06 megabytes.\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" seconds elapsed"), std::string::npos) << text;
  ConeRecord cone;
  memset(&cone, 0, sizeof cone);
  cone.frame.xaxis[0] = 1, cone.frame.yaxis[1] = 1, cone.radius = 6, cone.height = 10;
  Add(NewSpotlightObject(&cone));
  // A bitmap that cannot be read is reported twice, first by the bitmap reader and then by the
  // texture loading, in that order and straight after the stage's own line.
  Add(Painted(Plane(-5, -5, 5, 5, -1), 255, 255, 255, 0, 0, "no_such_texture.bmp"));
  const size_t again = Lines().size();
  Render(top_, &rc);
  text.clear();
  for (size_t i = again - 1; i < Lines().size(); ++i) text += Lines()[i] + "\n";
  EXPECT_NE(text.find("Creating light and shadow data.\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Loading textures.\nCouldn't read bitmap no_such_texture.bmp\nCould not load texture no_such_texture.bmp\n"),
            std::string::npos)
      << text;
}

TEST_F(FullRenderTest, FlatShadesFollowTheHeadlightAndTheAmbient) {
  struct Case {
    const char *name;
    double angle;  // between the plane's normal and the view
    uint8_t ambient;
    int r, g, b;
  };
  // The shade is the colour times the cosine of the angle plus the ambient share. At sixty degrees
  // the cosine is 0.5, so 200, 100, 50 becomes 100, 50, 25. Facing the light with ambient 51 / 255
  // = 0.2, the factor is 1.2, which gives 240, 120, 60.
  const Case cases[] = {
      {"sixty degrees", M_PI / 3, 0, 100, 50, 25},
      {"facing, ambient 51", 0.0, 51, 240, 120, 60},
  };
  for (const Case &c : cases) {
    memset(AmbientColor, c.ambient, sizeof AmbientColor);
    const double cs = cos(c.angle), sn = sin(c.angle);
    // The square is turned about the y axis: its corners lie at x = 4 cos and z = -4 sin of the
    // angle, which makes its normal (sin, 0, cos). The cosine with Top's view direction is then
    // the cosine of the case's angle.
    ObjectHeader *h = Add(Painted(
        QuadsMesh({{{{-4 * cs, -4, 4 * sn}, {4 * cs, -4, -4 * sn}, {4 * cs, 4, -4 * sn}, {-4 * cs, 4, 4 * sn}}}}), 200,
        100, 50, 0, 0, nullptr));
    const Picture p = Render(top_);
    ASSERT_GT(p.w, 0);
    int32_t covered = 0;
    // The outermost pixels are left out so that the four neighbours exist. Edge pixels may be
    // blended with the background and would not show the pure shade.
    for (int32_t y = 1; y + 1 < p.h; ++y)
      for (int32_t x = 1; x + 1 < p.w; ++x) {
        if (IsBackground(p.At(x, y))) continue;
        // Interior: all four neighbours covered too.
        if (IsBackground(p.At(x - 1, y)) || IsBackground(p.At(x + 1, y)) ||
            IsBackground(p.At(x, y - 1)) || IsBackground(p.At(x, y + 1)))
          continue;
        ++covered;
        ASSERT_TRUE(Near(p.At(x, y), c.r, c.g, c.b)) << c.name << " " << x << " " << y << " " << (int)p.At(x, y)[0];
      }
    // Keeps the case from passing with no pixel compared.
    EXPECT_GT(covered, 100) << c.name;
    // The square has to go before the next case, or both would be in the picture.
    InCommand([h] { DeleteHeader(h); });
  }
  // A plane along the headlight, seen from the side in perspective: ambient
  // only.
  memset(AmbientColor, 51, sizeof AmbientColor);
  RedrawViewport(persp_);
  double side[3], a[3], b[3], cc[3], d[3], dir[3];
  // Points from the target towards the camera, so a plane spanned by this direction and viewY has
  // its normal along viewX and gets nothing from the headlight.
  VecFromTo(persp_->target, persp_->camera, dir);
  VecUnitize(dir);
  // Moving the plane six units off the view axis lets the perspective eye see its face; on the
  // axis it would be seen edge-on.
  PointAddScaled(persp_->target, persp_->viewX, -6, side);
  PointAddScaled2(side, persp_->viewY, -3, dir, -3, a);
  PointAddScaled2(side, persp_->viewY, 3, dir, -3, b);
  PointAddScaled2(side, persp_->viewY, 3, dir, 3, cc);
  PointAddScaled2(side, persp_->viewY, -3, dir, 3, d);
  Add(Painted(QuadsMesh({{{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {cc[0], cc[1], cc[2]}, {d[0], d[1], d[2]}}}}), 200,
              100, 50, 0, 0, nullptr));
  SetActiveViewport(persp_);
  const Picture p = Render(persp_);
  int32_t ambient = 0;
  // Ambient light alone gives 200 * 0.2 = 40, 20 and 10. One step of tolerance allows for
  // rounding.
  for (const auto &px : p.px) ambient += Near(px, 40, 20, 10, 1);
  EXPECT_GT(ambient, 50);
}

TEST_F(FullRenderTest, SphereSilhouettesHoldAtEveryAntiAliasLevel) {
  const int32_t n = 48;
  const double R = 4.0, c[3] = {0, 0, 0};
  Add(SphereMesh(c, R, n));
  for (int32_t a = 0; a <= 2; ++a) {
    AntiAliasLevel = a;
    for (Viewport *vp : {top_, persp_}) {
      SetActiveViewport(vp);
      Render(vp);
      // At least one band must have arrived, otherwise g_InternalView would still describe an
      // earlier render.
      ASSERT_GT(g_BandsSeen, 0);
      const Viewport &v = g_InternalView;
      const bool persp = v.projection == PROJECTION_PERSPECTIVE;
      const double D = PointDistance(v.camera, c);
      // In perspective the outline is where the lines of sight touch the sphere. For a sphere on
      // the view axis at distance D, the tangent of that angle is R / sqrt(D * D - R * R), larger
      // than R / D.
      const double outer = persp ? v.scale * R / sqrt(D * D - R * R) : R * v.scale;
      // The mesh has its corners on the sphere, so its outline is a polygon inside the circle.
      // With 48 sides its edge midpoints come in to cos(pi / 48), about 0.998 of the radius;
      // between the two radii a pixel may be either covered or not.
      const double inner = outer * cos(M_PI / n);
      double s[2];
      ASSERT_TRUE(WorldToScreen(c, s, &v));
      int32_t outside = 0, holes = 0;
      for (int32_t y = 0; y < g_Internal.h; ++y)
        for (int32_t x = 0; x < g_Internal.w; ++x) {
          // A pixel is sampled half a column to the right but exactly on its row, hence the 0.5 on
          // x alone. One pixel of slack on both limits takes up the rounding.
          const double r = hypot(x + 0.5 - s[0], y - s[1]);
          const bool covered = !IsBackground(g_Internal.At(x, y));
          outside += covered && r > outer + 1.0;
          holes += !covered && r < inner - 1.0;
        }
      EXPECT_EQ(outside, 0) << a << " " << persp;
      EXPECT_EQ(holes, 0) << a << " " << persp;
    }
  }
}

TEST_F(FullRenderTest, ACustomResolutionLeavesTheViewportAsItWas) {
  const double c[3] = {0, 0, 0};
  Add(SphereMesh(c, 3, 24));
  RedrawViewport(top_);
  // Fills the viewport's depth buffer first, so that there are contents a full render could
  // damage.
  QuickRenderViewport(top_, nullptr);
  // This copies the zBuffer pointer and not what it points to, so the depths themselves are saved
  // separately in the vector below.
  Viewport before = *top_;
  std::vector<uint16_t> depth(top_->zBuffer, top_->zBuffer + (size_t)top_->zWidth * top_->zHeight);
  UseViewportResolution = 0;
  CustomRenderWidth = 300;
  CustomRenderHeight = 200;
  AntiAliasLevel = 1;
  // Paint messages queued for every viewport, and again after each band:
  // the repaints run while the render goes on.
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) InvalidateRect(vp->window, NULL, FALSE);
  g_AfterBand = [](int32_t) {
    for (Viewport *vp = FirstViewport; vp; vp = vp->next) InvalidateRect(vp->window, NULL, FALSE);
  };
  const Picture p = Render(top_);
  EXPECT_EQ(p.w, 300);
  EXPECT_EQ(p.h, 200);
  // Level 1 turns 300 by 200 into 601 by 401 internally, while the picture handed back keeps the
  // size asked for.
  EXPECT_EQ(g_Internal.w, 601);
  EXPECT_EQ(g_Internal.h, 401);
  EXPECT_EQ(top_->width, before.width);
  EXPECT_EQ(top_->height, before.height);
  EXPECT_EQ(top_->scale, before.scale);
  EXPECT_EQ(top_->centreX, before.centreX);
  // The same pointer shows that the buffer was not replaced; the comparison of the contents at the
  // end shows that it was not written with other depths.
  EXPECT_EQ(top_->zBuffer, before.zBuffer);
  EXPECT_EQ(top_->zWidth, before.zWidth);
  EXPECT_EQ(top_->depthOffset, before.depthOffset);
  EXPECT_EQ(top_->depthScale, before.depthScale);
  EXPECT_EQ(memcmp(top_->rasterTransform, before.rasterTransform, sizeof before.rasterTransform), 0);
  EXPECT_EQ(std::vector<uint16_t>(top_->zBuffer, top_->zBuffer + depth.size()), depth);
}

TEST_F(FullRenderTest, EscapeBetweenBandsKeepsTheBandsDone) {
  Add(Plane(-20, -20, 20, 20, 0));
  // The key is posted as soon as band 0 is done, so the render finds it in the message queue
  // before the second band.
  g_AfterBand = [](int32_t band) {
    if (band == 0) PostMessageA(g_MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  };
  int32_t rc = 0;
  const size_t before = Lines().size();
  const Picture p = Render(top_, &rc);
  // A render stopped by the user still counts as done, with its band kept and its closing messages
  // printed.
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(g_BandsSeen, 1);
  ASSERT_GT(p.h, 100);
  // The top band is rendered; the rows below it are the new picture's.
  EXPECT_FALSE(Near(p.At(p.w / 2, p.h - 1), 0, 0, 0));
  // Row 0 belongs to the last band, which was not reached. It is black and not the background
  // colour, since the background is part of a band's rendering.
  EXPECT_TRUE(Near(p.At(p.w / 2, 0), 0, 0, 0));
  std::string text;
  for (size_t i = before - 1; i < Lines().size(); ++i) text += Lines()[i] + "\n";
  EXPECT_NE(text.find("Transparency used 0.06 megabytes."), std::string::npos);
  EXPECT_NE(text.find("seconds elapsed"), std::string::npos);
}

TEST_F(FullRenderTest, TransparentFragmentsBlendInDepthOrder) {
  // A white wall facing the viewer, lit fully by the headlight.
  Add(Painted(Plane(-10, -10, 10, 10, 0), 255, 255, 255, 0, 0, nullptr));
  const double mid[3] = {0, 0, 0};
  RedrawViewport(top_);
  double s[2];
  WorldToScreen(mid, s, top_);
  // The output pixel over the world origin, which lies inside the wall and inside each of the
  // layers.
  const int32_t x = RoundToInt(s[0]), y = RoundToInt(s[1]);
  struct Layer {
    uint8_t r, g, b;
    uint32_t t;
    double z;
  };
  struct Case {
    const char *name;
    std::vector<Layer> layers;  // in drawing order
    double expect[3];
  };
  // A transparency of 128 leaves an opacity of a = 127 / 255, about 0.498, and lets k = 128 / 255,
  // about 0.502, through from behind.
  const double a = 127.0 / 255, k = 1 - a;
  // Half-transparent black over white leaves 255 * k = 128. Red over green over white gives red
  // 255 * (a + k * k) = 191, green 255 * (a * k + k * k) = 128 and blue 255 * k * k = 64. Both
  // drawing orders expect these numbers, because the height and not the order decides which layer
  // is in front.
  const Case cases[] = {
      {"half over white", {{0, 0, 0, 128, 1}}, {255 * k, 255 * k, 255 * k}},
      {"invisible", {{0, 0, 0, 255, 1}}, {255, 255, 255}},
      {"red in front of green", {{255, 0, 0, 128, 2}, {0, 255, 0, 128, 1}}, {255 * (a + k * k), 255 * (a * k + k * k), 255 * k * k}},
      {"drawn the other way", {{0, 255, 0, 128, 1}, {255, 0, 0, 128, 2}}, {255 * (a + k * k), 255 * (a * k + k * k), 255 * k * k}},
      {"behind the wall", {{0, 0, 0, 128, -1}}, {255, 255, 255}},
  };
  for (const Case &c : cases) {
    std::vector<ObjectHeader *> added;
    for (const Layer &l : c.layers) added.push_back(Add(Painted(Plane(-5, -5, 5, 5, l.z), l.r, l.g, l.b, 0, l.t, nullptr)));
    const Picture p = Render(top_);
    ASSERT_GT(p.w, 0);
    EXPECT_TRUE(Near(p.At(x, y), RoundToInt(c.expect[0]), RoundToInt(c.expect[1]), RoundToInt(c.expect[2]), 1))
        << c.name << ": " << (int)p.At(x, y)[0] << " " << (int)p.At(x, y)[1] << " " << (int)p.At(x, y)[2];
    for (ObjectHeader *h : added) InCommand([h] { DeleteHeader(h); });
  }
}

// A face drawn after another need not be scanned where it lies wholly
// behind what the band holds; the picture must be the one of any drawing
// order (the first drawn keeps a tie).  Small squares, given in internal
// pixels, in a picture of two bands (rows 50..149 and 0..50) that most of
// them cross; two anchors fix the depth range, so that a step is known.
TEST_F(FullRenderTest, FacesBehindWhatIsDrawnLeaveThePictureOfEveryDrawingOrder) {
  // The size is set before the first render below, since TopWorld and the rows named in the cases
  // depend on it.
  UseViewportResolution = 0;
  CustomRenderWidth = 96, CustomRenderHeight = 150;
  struct Square {
    double x0, y0, x1, y1, z;  // internal pixels; z a height, or steps over the first square's
    bool stepped;
  };
  // Places a square by its internal pixels. The minimum and maximum put the world corners in
  // ascending order whichever way the view axes run. A stepped height is 1.0 plus that many depth
  // steps: 2.5 steps lie just above the front square.
  const auto add = [&](const Square &q, uint8_t r, uint8_t g, uint8_t b, double step) {
    double lo[3], hi[3];
    TopWorld(q.x0, q.y0, lo);
    TopWorld(q.x1, q.y1, hi);
    const double z = q.stepped ? 1.0 + q.z * step : q.z;
    return Add(Painted(Plane(fmin(lo[0], hi[0]), fmin(lo[1], hi[1]), fmax(lo[0], hi[0]), fmax(lo[1], hi[1]), z), r,
                       g, b, 0, 0, nullptr));
  };
  // Their heights, 0 and 2, enclose those of the test squares, so adding or removing a square
  // leaves the depth range and the step size alone. They sit in opposite corners, clear of the
  // tested pixels.
  const Square anchors[2] = {{2.3, 2.3, 6.3, 6.3, 0.0, false}, {88.3, 140.3, 92.3, 144.3, 2.0, false}};
  struct Case {
    const char *name;
    Square first, second;
    bool tie;  // same depth: the picture of the first alone
  };
  // Spans rows 40 to 60 and so crosses row 50, where the two bands meet.
  const Square front = {30.3, 40.3, 50.3, 60.3, 1.0, false};
  // The cases named after a column or row reach just over one pixel beyond the front square, such
  // as 51.6 against 50.3. That one strip stays visible, so a face may not be skipped because it is
  // nearly hidden.
  const Case cases[] = {
      {"lower, inside", front, {33.3, 43.3, 47.3, 57.3, 0.5, false}, false},
      {"lower, a column past the right", front, {33.3, 43.3, 51.6, 57.3, 0.5, false}, false},
      {"lower, a column past the left", front, {29.1, 43.3, 47.3, 57.3, 0.5, false}, false},
      {"lower, a row past the top", front, {33.3, 43.3, 47.3, 61.6, 0.5, false}, false},
      {"lower, a row past the bottom", front, {33.3, 39.1, 47.3, 57.3, 0.5, false}, false},
      {"lower, in one band", {30.3, 100.3, 50.3, 120.3, 1.0, false}, {33.3, 103.3, 47.3, 117.3, 0.5, false}, false},
      {"lower, larger than the first", front, {20.3, 30.3, 60.3, 70.3, 0.5, false}, false},
      {"two and a half steps higher", front, {33.3, 43.3, 47.3, 57.3, 2.5, true}, false},
      {"a step and a half higher", front, {33.3, 43.3, 47.3, 57.3, 1.5, true}, false},
      {"the same height", front, {33.3, 43.3, 47.3, 57.3, 1.0, false}, true},
  };
  // The render's view of the picture, and the depth steps per unit of
  // height, from the anchors alone (they set the depth range).
  std::vector<ObjectHeader *> fixed;
  // This first render serves to fill g_InternalView at the custom size, which add needs for
  // placing the anchors. The probe is removed before the range that counts is measured.
  ObjectHeader *probe = Add(Painted(Plane(-1, -1, 1, 1, 0.0), 1, 2, 3, 0, 0, nullptr));
  Render(top_);
  InCommand([probe] { DeleteHeader(probe); });
  for (const Square &a : anchors) fixed.push_back(add(a, 90, 90, 90, 0.0));
  Render(top_);
  // depthScale is the number of depth values per unit of height, so its inverse is the height of
  // one depth value.
  const double step = 1.0 / g_InternalView.depthScale;
  for (const Case &c : cases) {
    Picture orders[2];
    // The first red, the second green: drawn in order, then the other way
    // (or, for a tie, the first alone).  A new object goes to the head of
    // the model, which is drawn from its head: the last added is drawn
    // first.
    for (int32_t k = 0; k < 2; ++k) {
      std::vector<ObjectHeader *> added;
      added.push_back(k ? add(c.first, 255, 0, 0, step) : add(c.second, 0, 255, 0, step));
      // In a tie both squares are drawn with red first, and the first drawn must win. The second
      // picture therefore holds red alone, and the two must match.
      if (k == 0 || !c.tie) added.push_back(k ? add(c.second, 0, 255, 0, step) : add(c.first, 255, 0, 0, step));
      orders[k] = Render(top_);
      for (ObjectHeader *h : added) InCommand([h] { DeleteHeader(h); });
    }
    ASSERT_EQ(orders[0].w, 96) << c.name;
    int32_t differ = 0;
    // Pixels are compared exactly: skipping a hidden face may not change a single byte.
    for (size_t i = 0; i < orders[0].px.size(); ++i) differ += orders[0].px[i] != orders[1].px[i];
    EXPECT_EQ(differ, 0) << c.name;
  }
  for (ObjectHeader *h : fixed) InCommand([h] { DeleteHeader(h); });
}

TEST_F(FullRenderTest, InvisibleFragmentsAreStillCounted) {
  // A transparency of 255 adds nothing to the colour, yet its fragments must be stored: the report
  // has to rise well above the 0.06 megabytes given for a scene without transparency.
  Add(Painted(Plane(-16, -16, 16, 16, 1), 0, 0, 0, 0, 255, nullptr));
  const size_t before = Lines().size();
  Render(top_);
  std::string text;
  for (size_t i = before - 1; i < Lines().size(); ++i) text += Lines()[i] + "\n";
  const size_t at = text.find("Transparency used ");
  ASSERT_NE(at, std::string::npos);
  double mb = 0;
  sscanf(text.c_str() + at, "Transparency used %lf", &mb);
  // Every covered pixel stored one fragment: many blocks of 5000.
  EXPECT_GT(mb, 0.2);
}

TEST_F(FullRenderTest, BadSizesAndFailedAllocationsLeaveNothingBehind) {
  Add(Painted(Plane(-6, -6, 6, 6, 0), 255, 255, 255, 0, 0, nullptr));
  Add(Painted(Plane(-4, -4, 4, 4, 1), 0, 0, 255, 0, 128, nullptr));
  RedrawViewport(top_);
  const Viewport before = *top_;
  struct Case {
    const char *name;
    int32_t width, height, mapSize, aa;
  };
  // Each case is refused on its own ground. At level 2, 600000000 becomes 2400000001, more than a
  // signed 32-bit number holds. The shadow map size matters because the scene has a spotlight,
  // added below.
  const Case cases[] = {
      {"zero width", 0, 200, 1000, 1},
      {"negative height", 300, -5, 1000, 0},
      {"internal picture too large", 600000000, 600000000, 1000, 2},
      {"shadow map too large", 100, 100, 2000000000, 0},
  };
  ConeRecord cone;
  memset(&cone, 0, sizeof cone);
  cone.frame.xaxis[0] = 1, cone.frame.yaxis[1] = 1, cone.radius = 6, cone.height = 10;
  Add(NewSpotlightObject(&cone));
  for (const Case &c : cases) {
    UseViewportResolution = 0;
    CustomRenderWidth = c.width;
    CustomRenderHeight = c.height;
    ShadowMapSize = c.mapSize;
    AntiAliasLevel = c.aa;
    int32_t rc = -1;
    const Picture p = Render(top_, &rc);
    EXPECT_EQ(rc, 0) << c.name;
    // A width of 0 means that no picture came out. The viewport's size and depth buffer are
    // checked too, since a refusal must leave them alone.
    EXPECT_EQ(p.w, 0) << c.name;
    EXPECT_EQ(top_->width, before.width);
    EXPECT_EQ(top_->zBuffer, before.zBuffer);
  }
  SetRenderOptionDefaults();
  // Restoring the default options overwrites the background as well, so the test's own colour is
  // set again.
  RenderBackgroundColor[0] = kBg[0], RenderBackgroundColor[1] = kBg[1], RenderBackgroundColor[2] = kBg[2];
  UseViewportResolution = 0;
  CustomRenderWidth = 60;
  CustomRenderHeight = 250;
  AntiAliasLevel = 0;
  ShadowMapSize = 64;
  // Without the hook, the test's collecting of bands adds no allocations to those being counted.
  g_RenderBandHook = nullptr;
  int32_t calls = 0;
  {
    // The failing call lies far beyond the number made, so nothing fails and the object just
    // counts the render's allocations.
    MallocFailure none(1 << 30);
    RenderViewport(top_);
    calls = none.calls();
  }
  // RenderViewport is called directly here and leaves its display window open. The loop closes
  // such windows until none is found, so they do not pile up over the runs.
  for (HWND w; (w = FindWindowA(g_RenderDisplayClassName, "Display Window"));) DestroyWindow(w);
  ASSERT_GT(calls, 5);
  // Every allocation of the render fails once: the render gives up (0) or
  // goes on with what it has (1), and the viewport is as it was.
  for (int32_t n = 1; n <= calls; ++n) {
    int32_t rc;
    {
      // The inner block ends the failure before the checks and the window clean-up run, so those
      // can allocate normally.
      MallocFailure fail(n);
      rc = RenderViewport(top_);
    }
    EXPECT_TRUE(rc == 0 || rc == 1) << n;
    EXPECT_EQ(top_->width, before.width) << n;
    EXPECT_EQ(top_->zBuffer, before.zBuffer) << n;
    for (HWND w; (w = FindWindowA(g_RenderDisplayClassName, "Display Window"));) DestroyWindow(w);
  }
}

TEST_F(FullRenderTest, APolygonScannedBandByBandGivesThePixelsOfOneScan) {
  // The render's state set up by hand over Top's view: one band of the
  // whole picture, then bands of 37 rows sharing none.
  RedrawViewport(top_);
  // Works on a copy, so the depth mapping set below does not reach the real viewport.
  Viewport view = *top_;
  const int32_t W = view.width, H = view.height;
  ComputeViewDepthRange(&view, FULL_DEPTH_MAX);
  // With no offset and a scale of 100, the corner depths of 4 to 6 become 400 to 600, far from
  // both ends of the 16-bit range.
  view.depthOffset = 0.0, view.depthScale = 100.0;
  FullRenderState &r = g_FullRender;
  // Clears whatever an earlier render left. The fields this scan uses are then filled in one by
  // one, as no render does it here.
  memset(&r, 0, sizeof r);
  r.vp = &view;
  r.internalWidth = W, r.internalHeight = H;
  LightRecord head;
  memset(&head, 0, sizeof head);
  head.kind = LIGHT_HEAD;
  head.headlightDirection[2] = 1;
  memset(head.colour, 255, 3);
  InitList(&r.lights, (int32_t)sizeof head, 10);
  ListAppend(&r.lights, &head);
  r.shading.colour[0] = 200, r.shading.colour[1] = 120, r.shading.colour[2] = 40;
  std::mt19937 rng(9);
  // Corners may fall up to 20 pixels outside the picture, so that clipping can take part as well
  // as scanning.
  std::uniform_real_distribution<double> X(-20, W + 20), Y(-20, H + 20), N(-1, 1);
  RenderVertex v[3];
  for (RenderVertex &c : v) {
    memset(&c, 0, sizeof c);
    c.sx = X(rng), c.sy = Y(rng);
    c.x = RoundToInt(c.sx), c.y = RoundToInt(c.sy);
    c.depth = 5 + N(rng);
    c.normal[0] = N(rng) * 0.3, c.normal[1] = N(rng) * 0.3, c.normal[2] = 1;
    // The corners do not come from a projection, so their clip codes are set by hand, against the
    // first and last column and row.
    c.clipCode = (c.sx < 0 ? CLIP_LEFT : 0) | (c.sx > W - 1 ? CLIP_RIGHT : 0) | (c.sy < 0 ? CLIP_BELOW : 0) |
                 (c.sy > H - 1 ? CLIP_ABOVE : 0);
  }
  // Draws the same triangle once per band, each time into a fresh image and a depth buffer set to
  // the farthest value, and copies the rows into one picture. The rows are copied singly because a
  // bitmap row may be longer than its pixels.
  const auto scan = [&](int32_t bandRows) {
    std::vector<uint8_t> picture((size_t)W * H * 3, 0);
    for (int32_t y0 = 0; y0 < H; y0 += bandRows) {
      r.bandHeight = bandRows;
      // The last band is cut off at the picture's top row when the height is no multiple of the
      // band height.
      r.ystart = y0, r.yend = std::min(H - 1, y0 + bandRows - 1);
      DIBHeader *band = CreateDIB(W, bandRows, 24);
      r.bandImage = band;
      r.bandRows = DIBRowPointers(band);
      std::vector<uint16_t> depth((size_t)W * bandRows, 65535);
      r.depthBand = depth.data();
      RenderTriangle(&v[0], &v[1], &v[2]);
      for (int32_t y = r.ystart; y <= r.yend; ++y)
        memcpy(&picture[(size_t)y * W * 3], r.bandRows[y - y0], (size_t)W * 3);
      free(r.bandRows);
      free(band);
    }
    return picture;
  };
  const std::vector<uint8_t> once = scan(H), banded = scan(37);
  int32_t covered = 0;
  for (size_t i = 0; i < once.size(); i += 3) covered += once[i] || once[i + 1] || once[i + 2];
  EXPECT_GT(covered, 100);
  // Equality holds only if the values on a row do not depend on the row where the band began, for
  // instance through increments summed from a different start.
  EXPECT_EQ(once, banded);
  // The list is freed before the state is cleared, which would lose the pointer to its storage.
  ListFree(&r.lights);
  memset(&r, 0, sizeof r);
}

// A triangle inside the picture takes the walk made for three corners;
// the same corners as a polygon take the walk of any corner count.  Both
// must leave the same bytes, in parallel and perspective views, with and
// without a texture, pixel by pixel and four at a time, for triangles of
// a few pixels (most of a fine mesh), corners sharing a row, and long
// thin ones.
TEST_F(FullRenderTest, ATriangleInsideThePictureScansAsItsCornersAsAPolygon) {
  RedrawViewport(top_);
  RedrawViewport(persp_);
  // Each texel has its own colour, so a wrong texel shows in the bytes. The odd width gives rows
  // of 15 bytes that are padded to 16.
  DIBHeader *texture = CreateDIB(5, 3, 24);
  ASSERT_NE(texture, nullptr);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) SetDIBPixelRGB(texture, x, y, (uint8_t)(40 * x), (uint8_t)(90 * y), 200);
  LightRecord head;
  memset(&head, 0, sizeof head);
  head.kind = LIGHT_HEAD;
  head.headlightDirection[2] = 1;
  memset(head.colour, 255, 3);
  // The batching setting is global, so it is put back at the end for the tests that follow.
  const int32_t batchesWas = g_SpanBatches;
  const struct {
    Viewport *view;
    bool mapped;
    int32_t batches;
  } cases[] = {{top_, false, 0}, {top_, false, -1}, {top_, true, 0},
               {persp_, false, 0}, {persp_, false, -1}, {persp_, true, 0}};
  for (const auto &c : cases) {
    Viewport view = *c.view;
    const int32_t W = view.width, H = view.height;
    ComputeViewDepthRange(&view, FULL_DEPTH_MAX);
    view.depthOffset = 0.0, view.depthScale = 100.0;
    FullRenderState &r = g_FullRender;
    memset(&r, 0, sizeof r);
    r.vp = &view;
    r.internalWidth = W, r.internalHeight = H, r.bandHeight = H;
    r.ystart = 0, r.yend = H - 1;
    InitList(&r.lights, (int32_t)sizeof head, 10);
    ListAppend(&r.lights, &head);
    r.shading.colour[0] = 200, r.shading.colour[1] = 120, r.shading.colour[2] = 40;
    r.shading.texture = c.mapped ? texture : nullptr;
    g_SpanBatches = c.batches;
    DIBHeader *band = CreateDIB(W, H, 24);
    ASSERT_NE(band, nullptr);
    r.bandImage = band;
    r.bandRows = DIBRowPointers(band);
    std::vector<uint16_t> depth((size_t)W * H);
    r.depthBand = depth.data();
    // Random bytes under every draw, and depths a third of them near.
    std::mt19937 fill(5);
    std::vector<uint16_t> depthUnder((size_t)W * H);
    // Two thirds of the depths are the farthest value and the others lie below 1000. The triangles
    // have depths of 400 to 600, so within one triangle some pixels pass the depth test and some
    // fail it.
    for (uint16_t &d : depthUnder) d = (uint16_t)(fill() % 3 ? 65535 : fill() % 1000);
    std::vector<uint8_t> under((size_t)W * H * 3);
    for (uint8_t &b : under) b = (uint8_t)fill();
    int32_t drawn = 0;  // draws that wrote a depth
    // The band's picture and depths after one triangle drawn over them.
    const auto draw = [&](const RenderVertex *v, bool asPolygon) {
      // Both walks must start from the same bytes. Assigning a vector of equal size reuses the
      // storage, so the pointer held in r.depthBand stays valid.
      depth = depthUnder;
      for (int32_t y = 0; y < H; ++y) memcpy(r.bandRows[y], &under[(size_t)y * W * 3], (size_t)W * 3);
      if (asPolygon) RenderScanPolygon(v, 3);
      else RenderTriangle(&v[0], &v[1], &v[2]);
      std::vector<uint8_t> bytes((size_t)W * H * 3);
      for (int32_t y = 0; y < H; ++y) memcpy(&bytes[(size_t)y * W * 3], r.bandRows[y], (size_t)W * 3);
      drawn += depth != depthUnder;
      return std::make_pair(bytes, depth);
    };
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> U(0, 1), N(-1, 1);
    for (int32_t i = 0; i < 150; ++i) {
      // Every corner inside the picture, within a box of a few pixels, a
      // third of the picture, or all of it.
      const double size = i % 3 == 0 ? 6 : i % 3 == 1 ? W / 3.0 : W;
      // The start leaves room for the whole box: for a box as wide as the picture, the range
      // shrinks to zero and x0 is 0. The minimum with the last column and row below then keeps the
      // corners inside.
      const double x0 = U(rng) * (W - 1 - std::min(size, W - 1.0)), y0 = U(rng) * (H - 1 - std::min(size, H - 1.0));
      RenderVertex v[3];
      for (RenderVertex &k : v) {
        memset(&k, 0, sizeof k);
        k.sx = std::min(W - 1.0, x0 + U(rng) * size), k.sy = std::min(H - 1.0, y0 + U(rng) * size);
        if (i % 7 == 0 && &k != v) k.sy = v[0].sy;  // two corners on one row
        // Rounded after the last change to sx and sy, so that the whole-pixel position matches
        // them. The clip code stays 0 from the memset, which is right for a corner inside the
        // picture.
        k.x = RoundToInt(k.sx), k.y = RoundToInt(k.sy);
        k.depth = 5 + N(rng);
        // Texture coordinates run from -1.5 to 1.5, so positions outside the unit square are
        // looked up too.
        k.u = 1.5 * N(rng), k.v = 1.5 * N(rng);
        k.normal[0] = N(rng) * 0.3, k.normal[1] = N(rng) * 0.3, k.normal[2] = 1;
      }
      const auto asTriangle = draw(v, false), asPolygon = draw(v, true);
      ASSERT_EQ(asTriangle.first, asPolygon.first) << "case " << (&c - cases) << " triangle " << i;
      ASSERT_EQ(asTriangle.second, asPolygon.second) << "case " << (&c - cases) << " triangle " << i;
    }
    // Each of the 150 triangles is drawn twice, so more than half of the 300 draws must have
    // changed a depth. This keeps the comparison from passing on triangles that left nothing.
    EXPECT_GT(drawn, 150) << "case " << (&c - cases);
    free(r.bandRows);
    free(band);
    ListFree(&r.lights);
    memset(&r, 0, sizeof r);
  }
  g_SpanBatches = batchesWas;
  free(texture);
}

TEST_F(FullRenderTest, TextureNamesAreDataAndOverlongOnesAreRefused) {
  // One character over the limit. The name is refused, and the message shows its beginning
  // followed by dots.
  const std::string longName(TEXTURE_NAME_MAX + 1, 'a');
  // The percent signs must come out in the message as they are; used as a format string, the name
  // would make the printing read arguments that are not there.
  Add(Painted(Plane(-4, -4, 4, 4, 0), 200, 100, 50, 0, 0, "%n%s%x.bmp"));
  Add(Painted(Plane(-3, -3, 3, 3, 1), 200, 100, 50, 0, 0, longName.c_str()));
  const Picture p = Render(top_);
  EXPECT_TRUE(Shows("Could not load texture %n%s%x.bmp"));
  EXPECT_TRUE(Shows("Could not load texture " + longName.substr(0, TEXTURE_NAME_SHOWN) + "..."));
  ASSERT_GT(p.w, 0);
  // A surface whose texture fails to load is drawn in its plain colour, here at full headlight.
  EXPECT_TRUE(Near(p.At(p.w / 2, p.h / 2), 200, 100, 50));
}

TEST_F(FullRenderTest, ScreenCutsThatRoundOntoTheBorderKeepItExactly) {
  RedrawViewport(top_);
  Viewport view = *top_;
  FullRenderState &r = g_FullRender;
  memset(&r, 0, sizeof r);
  r.vp = &view;
  // The last column is 49 and the last row 39, the exact values the cuts below must land on.
  r.internalWidth = 50, r.internalHeight = 40;
  RenderVertex p, q, out;
  memset(&p, 0, sizeof p);
  memset(&q, 0, sizeof q);
  p.sx = -10.3, p.sy = 7.25, p.depth = q.depth = 3;
  q.sx = 30.7, q.sy = 33.9;
  ASSERT_EQ(ScreenClipRenderEdge(&p, &q, CLIP_LEFT, &out), 1);
  // Compared without tolerance: an interpolated value such as -1e-15 would still lie outside and
  // keep a clip code, so the cut coordinate has to be the border itself.
  EXPECT_EQ(out.sx, 0.0);
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(out.clipCode, 0);
  p.sx = 70.2;
  ASSERT_EQ(ScreenClipRenderEdge(&p, &q, CLIP_RIGHT, &out), 1);
  EXPECT_EQ(out.sx, 49.0);
  EXPECT_EQ(out.clipCode, 0);
  p.sx = 20, p.sy = 55.5;
  ASSERT_EQ(ScreenClipRenderEdge(&p, &q, CLIP_ABOVE, &out), 1);
  EXPECT_EQ(out.sy, 39.0);
  // A polygon wholly left of the picture leaves nothing.
  RenderVertex in[3];
  for (int k = 0; k < 3; ++k) {
    memset(&in[k], 0, sizeof in[k]);
    in[k].sx = -5 - k, in[k].sy = 5 + 10 * k, in[k].clipCode = CLIP_LEFT, in[k].depth = 3;
  }
  RenderVertex res[RENDER_CLIP_MAX_VERTICES];
  int32_t n = -1;
  // An empty result is a success, told apart from a failure by the return value. The count starts
  // at -1, so the 0 must have been written by the call.
  EXPECT_EQ(ClipRenderPolygonToScreen(in, 3, res, &n), 1);
  EXPECT_EQ(n, 0);
  memset(&r, 0, sizeof r);
}

TEST_F(FullRenderTest, FacesThroughTheEyeAreCutAtTheNearPlane) {
  SetActiveViewport(persp_);
  RedrawViewport(persp_);
  const Viewport *vp = persp_;
  struct Case {
    const char *name;
    double c[3][3];  // right, up, depth; behind = depth < 0
    size_t corners;  // of the cut polygon
  };
  // Depths 6, -2, -1 leave one corner and two cuts, which makes a triangle. Depths 5, 7, -2 leave
  // two corners and two cuts, which makes a quadrilateral. With no depth in front nothing remains.
  const Case cases[] = {
      {"two behind", {{-0.5, -0.3, 6}, {-3, 0.5, -2}, {1, 2, -1}}, 3},
      {"one behind", {{-1, -0.5, 5}, {1.5, -0.2, 7}, {0.5, 1.5, -2}}, 4},
      {"three behind", {{-1, -1, -1}, {1, -1, -2}, {0, 1, -3}}, 0},
  };
  for (const Case &k : cases) {
    double w[3][3];
    // Building the corners from the camera and its axes means their right, up and depth values are
    // known exactly, so the expected outline needs no help from the renderer.
    for (int i = 0; i < 3; ++i)
      PointAddScaled3(vp->camera, vp->viewX, k.c[i][0], vp->viewY, k.c[i][1], vp->viewDir, k.c[i][2], w[i]);
    // Something in front of the eye, so that the depth range exists.
    const double c[3] = {0, 0, 0};
    ObjectHeader *ball = Add(SphereMesh(c, 0.2, 8));
    // The mesh helper takes four corners, so the triangle is given with its last corner repeated.
    ObjectHeader *h = Add(QuadsMesh({{{{w[0][0], w[0][1], w[0][2]}, {w[1][0], w[1][1], w[1][2]},
                                       {w[2][0], w[2][1], w[2][2]}, {w[2][0], w[2][1], w[2][2]}}}}));
    const Picture p = Render(persp_);
    ASSERT_GT(p.w, 0) << k.name;
    const Viewport &v = g_InternalView;
    const double cut = v.nearDistance + 1e-6;
    std::vector<std::array<double, 2>> poly;
    // Cuts the triangle against the near plane independently of the renderer: a corner in front is
    // kept, and an edge with its ends on opposite sides adds the point where it crosses.
    for (int i = 0; i < 3; ++i) {
      const double *a = k.c[i], *b = k.c[(i + 1) % 3];
      const auto add = [&](const double q[3]) {
        // Perspective division around the view's centre. The depth is at least that of the cut
        // here, so no corner behind the eye is divided.
        poly.push_back({{v.centreX + v.scale * q[0] / q[2], v.centreY + v.scale * q[1] / q[2]}});
      };
      if (a[2] >= cut) add(a);
      if ((a[2] >= cut) != (b[2] >= cut)) {
        // The two ends lie on different sides of the cut, so their depths differ and the division
        // has no zero.
        const double t = (cut - a[2]) / (b[2] - a[2]);
        const double q[3] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), cut};
        add(q);
      }
    }
    EXPECT_EQ(poly.size(), k.corners) << k.name;
    double ballS[2];
    WorldToScreen(c, ballS, &v);
    int32_t bad = 0, covered = 0;
    for (int32_t y = 0; y < p.h; ++y)
      for (int32_t x = 0; x < p.w; ++x) {
        // Leaves out the ball's own pixels, with a radius of 0.3 for a ball of 0.2 and three
        // pixels more.
        if (hypot(x - ballS[0], y - ballS[1]) < 0.3 * v.scale / PointDistance(v.camera, c) + 3) continue;
        double margin = 1e300;
        // With fewer than three corners the helper is not called and the margin keeps its huge
        // start value, so a pixel drawn anywhere inside the border counts as bad.
        const bool in = poly.size() >= 3 && InsideConvex(poly, x + 0.5, y, &margin) && x + 0.5 < p.w - 1 &&
                        y < p.h - 1;
        const double border = std::min({x + 0.5, p.w - 1.5 - x, (double)y, p.h - 1.0 - y});
        const bool drawn = !IsBackground(p.At(x, y));
        covered += drawn;
        // Pixels within one unit of the outline or of the picture's border may go either way
        // through rounding and are not counted.
        if (in != drawn && margin > 1.0 && border > 1.0) ++bad;
      }
    EXPECT_EQ(bad, 0) << k.name;
    if (k.corners == 0) EXPECT_EQ(covered, 0) << k.name;
    else EXPECT_GT(covered, 100) << k.name;
    // The face and the ball are removed together, so the next case starts from an empty model.
    InCommand([h, ball] {
      DeleteHeader(h);
      DeleteHeader(ball);
    });
  }
}
