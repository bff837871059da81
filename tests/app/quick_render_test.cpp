// The quick render over mesh objects in the viewports of zt_main's
// start-up: the work arrays, the depth range and the depth buffer left
// behind, culling and back faces, quad splitting, analytic silhouettes and
// flat shades, the QRender commands, and a frame larger than the
// reciprocal table.
#include <math.h>

#include <array>

#include "render_command_fixture.h"
#include "display/palette.h"
#include "display/redraw.h"
#include "display/view_commands.h"
#include "render/quick_render.h"
#include "render/render_options.h"
#include "render_fixtures.h"

using namespace render_fixtures;

class QuickRenderTest : public RenderCommandTest {
 protected:
  void SetUp() override {
    RenderCommandTest::SetUp();
    // The axes icon is drawn over each blitted picture; the pictures here
    // are the shading alone.
    for (Viewport *vp = FirstViewport; vp; vp = vp->next) vp->showAxesIcon = 0;
    // A background outside the grey ramp, so that a shaded pixel is never
    // taken for it.
    background_ = g_BackgroundColorIndex;
    g_BackgroundColorIndex = 250;
  }
  void TearDown() override {
    SetQuickRenderMode(0);
    g_BackgroundColorIndex = background_;
    RenderCommandTest::TearDown();
  }
  // A fresh quick render of the viewport over its background.
  int32_t Shade(Viewport *vp) {
    RedrawViewport(vp);
    memset(vp->bits, g_BackgroundColorIndex, (size_t)vp->imageSize);
    return QuickRenderViewport(vp, nullptr);
  }
  static double Screen(const Viewport *vp, const double p[3], int k) {
    double s[2];
    WorldToScreen(p, s, vp);
    return s[k];
  }
  int32_t Grey(int32_t level) const { return NumStaticColors() + level; }
  bool Background(const Viewport *vp, int32_t x, int32_t y) const {
    return vp->rows[y][x] == g_BackgroundColorIndex;
  }
  uint8_t background_ = 0;
};

TEST_F(QuickRenderTest, AMeshLargerThanTheWorkArraysRefitsThemExactly) {
  double *pts = (double *)malloc(sizeof(double) * 300);
  for (int i = 0; i < 100; ++i) pts[3 * i] = i % 10, pts[3 * i + 1] = i / 10, pts[3 * i + 2] = 0;
  int32_t *faces = (int32_t *)malloc(sizeof(int32_t) * 4 * 60000);
  for (int f = 0; f < 60000; ++f) {
    const int a = f % 89;
    faces[4 * f] = a, faces[4 * f + 1] = a + 1, faces[4 * f + 2] = a + 11, faces[4 * f + 3] = a + 11;
  }
  Add(NewMeshObject(100, 60000, pts, faces));
  EXPECT_EQ(Shade(top_), 1);
  int32_t maxV = 0, maxF = 0;
  GetRenderBuffers(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxV, &maxF);
  EXPECT_EQ(maxV, 100);
  EXPECT_EQ(maxF, 60000);
}

TEST_F(QuickRenderTest, ObjectsBehindThePerspectiveEyeGiveTheMessageAndNothing) {
  RedrawViewport(persp_);
  double c[3];
  PointAddScaled(persp_->camera, persp_->viewDir, -50.0, c);
  Add(SphereMesh(c, 2.0, 16));
  const size_t before = Lines().size();
  EXPECT_EQ(Shade(persp_), 0);
  EXPECT_TRUE(Shows("no objects, or all objects are behind viewpoint."));
  EXPECT_GT(Lines().size(), before - 1);
  for (int32_t y = 0; y < persp_->height; y += 7)
    for (int32_t x = 0; x < persp_->width; x += 7) EXPECT_EQ(persp_->zBuffer[y * persp_->zWidth + x], 65535);
}

TEST_F(QuickRenderTest, UncoveredPixelsKeepTheEmptyDepth) {
  const double c[3] = {0, 0, 0};
  Add(SphereMesh(c, 3.0, 24));
  ASSERT_EQ(Shade(top_), 1);
  int32_t empty = 0, full = 0;
  for (int32_t y = 0; y < top_->height; ++y)
    for (int32_t x = 0; x < top_->width; ++x) {
      const uint16_t z = top_->zBuffer[y * top_->zWidth + x];
      if (Background(top_, x, y)) EXPECT_EQ(z, 65535) << x << " " << y;
      else EXPECT_LE(z, 32767);
      (z == 65535 ? empty : full)++;
    }
  EXPECT_GT(empty, 0);
  EXPECT_GT(full, 0);
}

TEST_F(QuickRenderTest, BackFacesAreHiddenAndShowNegatedIntensityThroughAHole) {
  const double lo[3] = {-4, -4, 0}, hi[3] = {4, 4, 3};
  // The box without its top face, seen from above: the hole shows the
  // inside of the bottom face, a face turned away from the viewer.
  ObjectHeader *open = Add(QuadsMesh(BoxQuads(lo, hi, 5)));
  const double mid[3] = {0, 0, 0};
  const int32_t x = RoundToInt(Screen(top_, mid, 0)), y = RoundToInt(Screen(top_, mid, 1));
  SkipBackFaces = 1;
  Shade(top_);
  EXPECT_TRUE(Background(top_, x, y));
  SkipBackFaces = 0;
  Shade(top_);
  EXPECT_EQ(top_->rows[y][x], Grey(63));
  InCommand([open] { DeleteHeader(open); });
  // The closed box: back faces are drawn behind the front ones and never
  // show, so both settings give one picture.
  Add(QuadsMesh(BoxQuads(lo, hi)));
  SkipBackFaces = 1;
  Shade(top_);
  std::vector<uint8_t> skipped(top_->bits, top_->bits + top_->imageSize);
  SkipBackFaces = 0;
  Shade(top_);
  EXPECT_EQ(std::vector<uint8_t>(top_->bits, top_->bits + top_->imageSize), skipped);
}

TEST_F(QuickRenderTest, AFaceWithAZeroNormalIsNeverDrawn) {
  // The first three corners are collinear: the face normal is zero, though
  // the quad covers an area.
  Add(QuadsMesh({{{{-4, 0, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}}}}));
  Shade(top_);
  for (int32_t y = 0; y < top_->height; ++y)
    for (int32_t x = 0; x < top_->width; ++x) ASSERT_TRUE(Background(top_, x, y));
}

TEST_F(QuickRenderTest, BowTieAndReflexQuadsSplitAlongTheSeparatingDiagonal) {
  struct Case {
    const char *name;
    std::array<std::array<double, 3>, 4> quad;
    int tris[2][3];  // the two triangles expected, corner indices
  };
  const Case cases[] = {
      {"bow-tie", {{{-5, -5, 0}, {5, 5, 0}, {5, -5, 0}, {-5, 5, 0}}}, {{0, 1, 3}, {1, 2, 3}}},
      {"reflex at b", {{{-6, -4, 0}, {0, -1, 0}, {6, -4, 0}, {0, 5, 0}}}, {{0, 1, 3}, {1, 2, 3}}},
      {"reflex at a", {{{0, 1, 0}, {6, -5, 0}, {0, 6, 0}, {-6, -5, 0}}}, {{0, 1, 2}, {0, 2, 3}}},
  };
  for (const Case &c : cases) {
    // Reversed when needed so that the face points at the viewer.
    ObjectHeader *h = Add(QuadsMesh({c.quad}));
    MeshObject *m = MeshOf(h);
    if (m->faceNormals[2] < 0) {
      for (int k = 0; k < 3; ++k) m->faceNormals[k] = -m->faceNormals[k];
      for (int k = 0; k < 12; ++k) m->vertexNormals[k] = 0;
      for (int k = 0; k < 4; ++k) m->vertexNormals[3 * k + 2] = 1;
    }
    Shade(top_);
    double s[4][2];
    for (int k = 0; k < 4; ++k) {
      s[k][0] = RoundToInt(Screen(top_, c.quad[k].data(), 0));
      s[k][1] = RoundToInt(Screen(top_, c.quad[k].data(), 1));
    }
    int32_t bad = 0;
    for (int32_t y = 0; y < top_->height; ++y)
      for (int32_t x = 0; x < top_->width; ++x) {
        double margin = 1e300;
        bool in = false;
        for (const auto &t : c.tris) {
          std::vector<std::array<double, 2>> tri = {{{s[t[0]][0], s[t[0]][1]}}, {{s[t[1]][0], s[t[1]][1]}},
                                                    {{s[t[2]][0], s[t[2]][1]}}};
          double mg;
          if (InsideConvex(tri, x + 0.5, y, &mg)) in = true;
          margin = std::min(margin, mg);
        }
        if (in != !Background(top_, x, y) && margin > 1.0) ++bad;
      }
    EXPECT_EQ(bad, 0) << c.name;
    InCommand([h] { DeleteHeader(h); });
  }
}

TEST_F(QuickRenderTest, SphereSilhouettesMatchTheirAnalyticRadii) {
  const int32_t n = 48;
  const double R = 4.0, c[3] = {0, 0, 0};
  Add(SphereMesh(c, R, n));
  for (Viewport *vp : {top_, persp_}) {
    RedrawViewport(vp);
    const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
    const double D = PointDistance(vp->camera, c);
    const double outer = persp ? vp->scale * R / sqrt(D * D - R * R) : R * vp->scale;
    const double inner = outer * cos(M_PI / n);
    Shade(vp);
    const double cx = Screen(vp, c, 0), cy = Screen(vp, c, 1);
    int32_t outside = 0, holes = 0;
    for (int32_t y = 0; y < vp->height; ++y)
      for (int32_t x = 0; x < vp->width; ++x) {
        const double r = hypot(x + 0.5 - cx, y - cy);
        const bool covered = !Background(vp, x, y);
        outside += covered && r > outer + 1.0;
        holes += !covered && r < inner - 1.0;
      }
    EXPECT_EQ(outside, 0) << persp;
    EXPECT_EQ(holes, 0) << persp;
  }
}

TEST_F(QuickRenderTest, APlaneTurnedSixtyDegreesIsOneFlatGrey) {
  const double a = M_PI / 3, cs = cos(a), sn = sin(a);
  // A square whose normal is (sin 60, 0, cos 60): 60 degrees from Top's
  // direction toward the viewer.
  Add(QuadsMesh({{{{-4 * cs, -4, 4 * sn}, {4 * cs, -4, -4 * sn}, {4 * cs, 4, -4 * sn}, {-4 * cs, 4, 4 * sn}}}}));
  Shade(top_);
  int32_t covered = 0;
  for (int32_t y = 0; y < top_->height; ++y)
    for (int32_t x = 0; x < top_->width; ++x)
      if (!Background(top_, x, y)) {
        ++covered;
        ASSERT_EQ(top_->rows[y][x], Grey((int32_t)(63 * 0.5))) << x << " " << y;
      }
  EXPECT_GT(covered, 100);
}

TEST_F(QuickRenderTest, DepthBufferPicksLieOnTheSphereWithinOneStep) {
  const int32_t n = 64;
  const double R = 4.0, c[3] = {1, -2, 0.5};
  Add(SphereMesh(c, R, n));
  for (Viewport *vp : {top_, persp_}) {
    Shade(vp);
    const bool persp = vp->projection == PROJECTION_PERSPECTIVE;
    const double step = 1.0 / vp->depthScale;  // (far - near) / 32767
    // A pixel's depth is the span's at its left edge, up to half a pixel
    // aside; where the sphere is flat (within 0.3 R of its centre on
    // screen) that moves the depth by less than half a pixel x 0.32.  The
    // facets lie inside the sphere by at most R (1 - cos^2(pi / n)).
    const double pixel = vp->unitsPerPixel * (persp ? PointDistance(vp->camera, c) : 1.0);
    const double sag = R * (1 - cos(M_PI / n) * cos(M_PI / n));
    const double cx = Screen(vp, c, 0), cy = Screen(vp, c, 1);
    const double rs = R * vp->scale / (persp ? PointDistance(vp->camera, c) : 1.0);
    int32_t picked = 0;
    for (int32_t y = 0; y < vp->height; ++y)
      for (int32_t x = 0; x < vp->width; ++x) {
        double p[3];
        if (hypot(x - cx, y - cy) > 0.3 * rs || !ZBufferPickPoint(vp, x, y, p)) continue;
        ++picked;
        const double d = PointDistance(p, c);
        EXPECT_LE(d, R + step + 0.5 * pixel * 0.32) << x << " " << y;
        EXPECT_GE(d, R - sag - step - 0.5 * pixel * 0.32) << x << " " << y;
      }
    EXPECT_GT(picked, 50);
  }
}

TEST_F(QuickRenderTest, ANewDepthBufferHoldsNoDepth) {
  RedrawViewport(top_);
  ASSERT_TRUE(top_->zBuffer);
  double p[3];
  for (int32_t y = 0; y < top_->height; y += 5)
    for (int32_t x = 0; x < top_->width; x += 5) ASSERT_EQ(ZBufferPickPoint(top_, x, y, p), 0);
}

TEST_F(QuickRenderTest, QRender1KeepsTheWireframeWhereNothingCoversIt) {
  AddSegments({-10, -3, 0, 10, -3, 0});
  const double c[3] = {0, -3, 0};
  Add(SphereMesh(c, 1.5, 24));
  RedrawViewport(top_);
  const double far[3] = {-8, -3, 0};
  const int32_t x = RoundToInt(Screen(top_, far, 0)), y = RoundToInt(Screen(top_, far, 1));
  const uint8_t wire = top_->rows[y][x];
  ASSERT_NE(wire, g_BackgroundColorIndex);
  EXPECT_EQ(QRender1Command(), 1);
  EXPECT_EQ(top_->rows[y][x], wire);
  const int32_t cx = RoundToInt(Screen(top_, c, 0)), cy = RoundToInt(Screen(top_, c, 1));
  EXPECT_GE(top_->rows[cy][cx], Grey(0));
  EXPECT_LT(top_->rows[cy][cx], Grey(64));
  EXPECT_EQ(top_->quickRenderMode, 1);
}

TEST_F(QuickRenderTest, QRenderShadesUntilEnterAndRedrawsOnlyTheShadedViewports) {
  AddSegments({-10, -3, 0, 10, -3, 0});
  const double c[3] = {0, 0, 0};
  Add(SphereMesh(c, 2, 24));
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) RedrawViewport(vp);
  g_SlotCalls.clear();
  command_fixture::CommandRun r = Run({"QRender", "enter"});
  EXPECT_TRUE(r.Printed("Press the space bar to exit quick render mode."));
  EXPECT_EQ(QuickRenderMode, 0);
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    EXPECT_EQ(vp->quickRenderMode, 0);
    int32_t wire = 0;
    for (const SlotCall &s : CallsOf("DrawNormal")) wire += s.viewport == vp;
    EXPECT_EQ(wire, vp == top_ ? 1 : 0);
  }
}

TEST_F(QuickRenderTest, AFrameWiderThanTheReciprocalTableFillsSafely) {
  // A private frame of 3000 x 40 with Top's view: spans of up to 3000
  // pixels read past the start-up table's 2400 entries.
  FillTarget t(3000, 40);
  RedrawViewport(top_);
  Viewport *vp = t.vp;
  CopyViewportView(vp, top_);
  vp->lens = 4.0;
  vp->nearDistance = top_->nearDistance;
  SetViewportScreenSize(vp);
  vp->width = 3000, vp->height = 40;
  SetupViewportForOutput(vp);
  vp->zBuffer = t.depth.data();
  vp->zWidth = 3000;
  Add(QuadsMesh({{{{-500, -1, 0}, {500, -1, 0}, {500, 1, 0}, {-500, 1, 0}}}}));
  ASSERT_EQ(QuickRenderViewport(vp, nullptr), 1);
  int32_t row = 0;
  for (int32_t x = 0; x < 3000; ++x) row += t.At(x, 20) != 0;
  EXPECT_EQ(row, 2999);
  SetScanFillTarget(nullptr);
}

TEST_F(QuickRenderTest, FacesThroughTheEyeAreCutAtTheNearPlane) {
  RedrawViewport(persp_);
  const Viewport *vp = persp_;
  // Corners in view coordinates (right, up, depth); behind = depth < 0.
  struct Case {
    const char *name;
    double c[3][3];
  };
  const Case cases[] = {
      {"two behind", {{-0.5, -0.3, 6}, {-3, 0.5, -2}, {1, 2, -1}}},
      {"one behind", {{-1, -0.5, 5}, {1.5, -0.2, 7}, {0.5, 1.5, -2}}},
      {"three behind", {{-1, -1, -1}, {1, -1, -2}, {0, 1, -3}}},
  };
  for (const Case &k : cases) {
    double w[3][3];
    for (int i = 0; i < 3; ++i)
      PointAddScaled3(vp->camera, vp->viewX, k.c[i][0], vp->viewY, k.c[i][1], vp->viewDir, k.c[i][2], w[i]);
    ObjectHeader *h = Add(QuadsMesh({{{{w[0][0], w[0][1], w[0][2]}, {w[1][0], w[1][1], w[1][2]},
                                       {w[2][0], w[2][1], w[2][2]}, {w[2][0], w[2][1], w[2][2]}}}}));
    // The test's own cut: the part of the triangle at or beyond the near
    // plane, projected.
    const double cut = vp->nearDistance + 1e-6;
    std::vector<std::array<double, 2>> poly;
    for (int i = 0; i < 3; ++i) {
      const double *p = k.c[i], *q = k.c[(i + 1) % 3];
      const auto add = [&](const double v[3]) {
        double s[2] = {vp->centreX + vp->scale * v[0] / v[2], vp->centreY + vp->scale * v[1] / v[2]};
        poly.push_back({{s[0], s[1]}});
      };
      if (p[2] >= cut) add(p);
      if ((p[2] >= cut) != (q[2] >= cut)) {
        const double t = (cut - p[2]) / (q[2] - p[2]);
        const double v[3] = {p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), cut};
        add(v);
      }
    }
    Shade(persp_);
    int32_t bad = 0, covered = 0;
    for (int32_t y = 0; y < vp->height; ++y)
      for (int32_t x = 0; x < vp->width; ++x) {
        double margin = 1e300;
        const bool in = poly.size() >= 3 && InsideConvex(poly, x + 0.5, y, &margin) && x + 0.5 < vp->width - 1 &&
                        y < vp->height - 1;
        const double border = std::min({x + 0.5, vp->width - 1.5 - x, (double)y, vp->height - 1.0 - y});
        const bool drawn = !Background(vp, x, y);
        covered += drawn;
        if (in != drawn && margin > 1.0 && border > 1.0) ++bad;
      }
    EXPECT_EQ(bad, 0) << k.name;
    if (poly.size() < 3) EXPECT_EQ(covered, 0) << k.name;
    else EXPECT_GT(covered, 100) << k.name;
    EXPECT_EQ(poly.size(), strcmp(k.name, "two behind") == 0 ? 3u : strcmp(k.name, "one behind") == 0 ? 4u : 0u);
    InCommand([h] { DeleteHeader(h); });
  }
}

TEST_F(QuickRenderTest, TheScenesQuickRenderOnThirtyTwoAndEightBitScreens) {
  for (ObjectHeader *h : SceneObjects()) Add(h);
  SetActiveViewport(persp_);
  RedrawViewport(persp_);
  ZoomExtentsCommand();
  persp_->lens *= 0.6;
  Shade(persp_);
  const std::vector<uint8_t> wide(persp_->bits, persp_->bits + persp_->imageSize);
  // The frame buffer with the viewport palette's colours as its table.
  DIBHeader *dib = CreateDIB(persp_->width, persp_->height, 8);
  ASSERT_NE(dib, nullptr);
  SetDIBSystemColors(dib);
  SetDIBViewportPalette(dib);
  for (int y = 0; y < persp_->height; y++) memcpy(DIBBits(dib) + y * DIBRowBytes(dib), persp_->rows[y], (size_t)persp_->width);
  ExpectPictureGolden(dib, "render_quick_perspective.png");
  free(dib);
  // An 8-bit screen keeps its static colours at each end: the greys start
  // at NumStaticColors there too, and this display reserves the ten.
  const int32_t bits = g_DisplayBitsPerPixel;
  g_DisplayBitsPerPixel = 8;
  Shade(persp_);
  g_DisplayBitsPerPixel = bits;
  EXPECT_EQ(std::vector<uint8_t>(persp_->bits, persp_->bits + persp_->imageSize), wide);
}
