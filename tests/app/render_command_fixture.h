// render_command_fixture.h: the application as zt_main starts it for the
// full render's tests: Top active, the render settings at their defaults
// (no anti-aliasing, no line toggles), helpers that add mesh objects and
// spotlights in commands of their own, and a render that hands back the
// Display window's picture.  Every Display window goes at the end.
#ifndef TESTS_APP_RENDER_COMMAND_FIXTURE_H
#define TESTS_APP_RENDER_COMMAND_FIXTURE_H

#include "command_fixture.h"
#include "display/bitmap_files.h"
#include "display/palette.h"
#include "render/full_render.h"
#include "render/render_options.h"
#include "render_fixtures.h"
#include "shell/mainwnd.h"

class RenderCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    top_ = Named("Top");
    persp_ = Named("Perspective");
    ASSERT_TRUE(top_ && persp_);
    SetActiveViewport(top_);
    SetRenderOptionDefaults();
    AntiAliasLevel = 0;
    RenderCurvesOn = RenderEdgesOn = RenderAGEdgesOn = 0;
  }
  void TearDown() override {
    g_RenderBandHook = nullptr;
    SetRenderOptionDefaults();
    RenderCurvesOn = RenderEdgesOn = RenderAGEdgesOn = 0;
    BumpFactor = BUMP_FACTOR_DEFAULT;
    g_DisplayBitsPerPixel = bits_;
    CloseDisplayWindows();
    CommandTest::TearDown();
  }
  static void CloseDisplayWindows() {
    for (HWND w; (w = FindWindowA(g_RenderDisplayClassName, "Display Window"));) DestroyWindow(w);
  }
  ObjectHeader *Add(ObjectHeader *h) {
    EXPECT_NE(h, nullptr);
    if (h) InCommand([h] { CreateHeader(h); });
    return h;
  }
  // The data of the Display window the last render opened, or null.
  static const DisplayWindowData *Shown() {
    HWND w = FindWindowA(g_RenderDisplayClassName, "Display Window");
    return w ? (const DisplayWindowData *)GetWindowLongPtrA(w, GWLP_USERDATA) : nullptr;
  }
  // Renders vp after a redraw; the output picture (empty without a
  // window) and the render's result.
  render_fixtures::Picture Render(Viewport *vp, int32_t *result = nullptr) {
    CloseDisplayWindows();
    RedrawViewport(vp);
    const int32_t rc = RenderViewport(vp);
    if (result) *result = rc;
    const DisplayWindowData *d = Shown();
    return d ? render_fixtures::PictureOf(d->dib24) : render_fixtures::Picture();
  }
  // A square with texture coordinates, facing +z.
  static ObjectHeader *Plane(double x0, double y0, double x1, double y1, double z) {
    return render_fixtures::QuadsMesh({{{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}}}, true);
  }
  // A spotlight over the origin, shining down.
  ObjectHeader *Spot(double radius, double height, double hotspot = SPOTLIGHT_DEFAULT_HOTSPOT) {
    ConeRecord cone;
    memset(&cone, 0, sizeof cone);
    cone.frame.xaxis[0] = 1, cone.frame.yaxis[1] = 1, cone.radius = radius, cone.height = height;
    ObjectHeader *h = Add(NewSpotlightObject(&cone));
    if (h) SpotlightOf(h)->hotspot = hotspot;
    return h;
  }
  Viewport *top_ = nullptr, *persp_ = nullptr;
  int32_t bits_ = g_DisplayBitsPerPixel;
};

#endif
