// viewport_test.cpp: the standard viewports at start-up, their layout in
// the frame over a table of sizes, frame buffers and their failures, the
// viewport commands, and probes of the Top viewport's picture from the
// view's own formulas.
#include <math.h>

#include "af_malloc_fail.h"
#include "shell/mainwnd.h"
#include "viewport_fixture.h"

namespace {

TEST_F(ViewportTest, StartUpOpensTopPerspectiveAndFront) {
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Front", "Perspective", "Top"}));
  ASSERT_NE(g_ActiveViewport, nullptr);
  EXPECT_EQ(g_ActiveViewport, Named("Perspective"));
  const Viewport *p = Named("Perspective"), *f = Named("Front"), *t = Named("Top");
  EXPECT_EQ(p->projection, PROJECTION_PERSPECTIVE);
  EXPECT_DOUBLE_EQ(p->lens, 0.12);
  EXPECT_NEAR(p->tilt, M_PI / 3, 1e-15);
  EXPECT_NEAR(p->turn, M_PI / 6, 1e-15);
  EXPECT_EQ(f->cplane.yaxis[2], 1.0);
  EXPECT_NEAR(f->tilt, M_PI / 2, 1e-15);
  EXPECT_EQ(t->projection, VIEW_PARALLEL);
  for (const Viewport *vp : {p, f, t}) {
    EXPECT_TRUE(vp->bits) << "each viewport has been drawn";
    EXPECT_EQ(vp->stride % 4, 0);
    EXPECT_GE(vp->stride, vp->width);
    EXPECT_LT(vp->stride - vp->width, 4);
  }
}

// Where a viewport at these fractions lands in a W x H frame: the layout
// moves it one pixel up and left so its border leaves the frame, the 2 %
// snap keeps it on whole fractions, one pixel more at the right edge, and
// with the console on top a top row at -1 moves down to 0.
RECT Expected(const Viewport *vp, int W, int H) {
  const int l = RoundToInt(W * vp->leftFraction), t = RoundToInt(H * vp->topFraction);
  const int r = RoundToInt(W * vp->rightFraction), b = RoundToInt(H * vp->bottomFraction);
  RECT e = {l - 1, t - 1, r + (vp->rightFraction == 1.0 ? 1 : 0), b};
  if (g_ConsoleOnTop && e.top == -1) e.top = 0;
  return e;
}

TEST_F(ViewportTest, LayoutFollowsTheFractionsOverFrameSizes) {
  const struct {
    int w, h;
  } sizes[] = {{640, 480}, {801, 603}, {1023, 767}, {517, 419}};
  for (const auto &s : sizes) {
    MoveWindow(g_MainWindow, 0, 0, s.w, s.h, TRUE);
    Pump();
    RECT fr;
    GetClientRect(g_FrameWindow, &fr);
    for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
      RECT r;
      GetChildWindowRect(vp->window, &r);
      const RECT e = Expected(vp, fr.right, fr.bottom);
      EXPECT_EQ(r.left, e.left) << s.w << "x" << s.h;
      EXPECT_EQ(r.top, e.top) << s.w << "x" << s.h;
      EXPECT_EQ(r.right, e.right) << s.w << "x" << s.h;
      EXPECT_EQ(r.bottom, e.bottom) << s.w << "x" << s.h;
      // The frame buffer follows the client size.
      RECT c;
      GetClientRect(vp->window, &c);
      EXPECT_EQ(vp->width, c.right);
      EXPECT_EQ(vp->height, c.bottom);
    }
  }
}

TEST_F(ViewportTest, ADraggedViewportSnapsToTwoPercent) {
  Viewport *top = Named("Top");
  RECT fr;
  GetClientRect(g_FrameWindow, &fr);
  const int W = fr.right, H = fr.bottom;
  // Dragged by hand (not by the layout) to an odd place.
  MoveWindow(top->window, (int)(W * 0.113), (int)(H * 0.207), (int)(W * 0.3), (int)(H * 0.5), TRUE);
  EXPECT_NEAR(top->leftFraction, 0.12, 1e-12);
  EXPECT_NEAR(top->topFraction, 0.2, 1e-12);
  EXPECT_NEAR(fmod(top->rightFraction + 1e-9, 0.02), 0.0, 1e-6);
  EXPECT_NEAR(fmod(top->bottomFraction + 1e-9, 0.02), 0.0, 1e-6);
  // A resized frame puts it back at its stored fractions.
  MoveWindow(g_MainWindow, 0, 0, 700, 500, TRUE);
  Pump();
  GetClientRect(g_FrameWindow, &fr);
  RECT r;
  GetChildWindowRect(top->window, &r);
  EXPECT_EQ(r.left, Expected(top, fr.right, fr.bottom).left);
  EXPECT_EQ(r.right, Expected(top, fr.right, fr.bottom).right);
}

TEST_F(ViewportTest, FrameBufferStrideIsTheMultipleOfFourAtOrAboveTheWidth) {
  Viewport *vp = Named("Top");
  const int widths[] = {1, 2, 3, 4, 5, 99, 100, 101, 102, 103};
  for (int w : widths) {
    vp->width = w;
    vp->height = 7;
    ASSERT_EQ(CreateViewportFrameBuffer(vp), 1);
    EXPECT_EQ(vp->stride, (w + 3) / 4 * 4) << w;
    EXPECT_EQ(vp->zWidth, vp->stride);
    EXPECT_EQ(vp->zRowBytes, 2 * vp->stride);
    EXPECT_EQ(vp->zHeight, 7);
    EXPECT_EQ(vp->imageSize, vp->stride * 7);
    EXPECT_EQ(vp->rows[6], vp->bits + 6 * vp->stride);
  }
  // No frame buffer at all for a zero size.
  vp->width = 0;
  EXPECT_EQ(CreateViewportFrameBuffer(vp), 1);
  EXPECT_EQ(vp->bits, nullptr);
}

TEST_F(ViewportTest, AFrameBufferThatCannotBeMadeLeavesNoneAndRedrawFails) {
  Viewport *vp = Named("Top");
  int failures = 0;
  for (int n = 1; n < 40; ++n) {
    vp->width = 0;  // the next projection remakes the buffer
    int32_t made;
    {
      MallocFailure fail(n);
      made = UpdateViewportProjection(vp);
      if (!fail.fired()) break;
    }
    if (made) continue;
    ++failures;
    EXPECT_EQ(vp->bits, nullptr) << n;
    EXPECT_EQ(vp->rows, nullptr) << n;
    EXPECT_EQ(vp->zBuffer, nullptr) << n;
    EXPECT_EQ(vp->dibSection, nullptr) << n;
    EXPECT_EQ(vp->dibHeader, nullptr) << n;
    vp->width = 0;
    MallocFailure fail(n);
    EXPECT_EQ(RedrawViewport(vp), 0) << n;
  }
  EXPECT_GE(failures, 3) << "the header copy, the row table and the z-buffer";
  EXPECT_EQ(RedrawViewport(vp), 1);
  EXPECT_TRUE(vp->bits);
}

TEST_F(ViewportTest, AViewportWhoseGridCannotBeHadIsNotCreated) {
  const int before = CountViewports();
  {
    MallocFailure fail(1);
    EXPECT_EQ(CreateViewport(), nullptr);
  }
  EXPECT_EQ(CountViewports(), before);
  EXPECT_TRUE(Shows("Error allocating grid memory"));
}

TEST_F(ViewportTest, TheLastViewportCannotBeClosed) {
  while (CountViewports() > 1) SendMessageA(FirstViewport->window, WM_CLOSE, 0, 0);
  EXPECT_EQ(g_ActiveViewport, FirstViewport);
  EXPECT_FALSE(Shows("Can't close the last viewport."));
  SendMessageA(FirstViewport->window, WM_CLOSE, 0, 0);
  EXPECT_EQ(CountViewports(), 1);
  EXPECT_TRUE(Shows("Can't close the last viewport."));
}

TEST_F(ViewportTest, NextAndPrevViewportWrapAround) {
  SetActiveViewport(LastViewport());
  ASSERT_EQ(NextViewportCommand(), 1);
  EXPECT_EQ(g_ActiveViewport, FirstViewport);
  ASSERT_EQ(PrevViewportCommand(), 1);
  EXPECT_EQ(g_ActiveViewport, LastViewport());
  ASSERT_EQ(PrevViewportCommand(), 1);
  EXPECT_EQ(g_ActiveViewport, LastViewport()->prev);
}

TEST_F(ViewportTest, SpeedTestsTimeTheActiveViewport) {
  ASSERT_EQ(TestRegenSpeedCommand(), 1);
  EXPECT_TRUE(ShowsPrefix("Time to prep regen 100 times ( no objects) = "));
  ASSERT_EQ(TestBlitSpeedCommand(), 1);
  EXPECT_TRUE(ShowsPrefix("Time to FlushViewport() 100 times = "));
  EXPECT_TRUE(ShowsPrefix("Time to PrepBlitViewport() 100 times = "));
  EXPECT_TRUE(ShowsPrefix("Time to BlitViewport(NULL) 100 times = "));
  g_ActiveViewport = nullptr;
  EXPECT_EQ(TestRegenSpeedCommand(), 0);
  EXPECT_EQ(TestBlitSpeedCommand(), 0);
  EXPECT_EQ(NextViewportCommand(), 0);
}

TEST_F(ViewportTest, FourViewReplacesTheSet) {
  ASSERT_NE(FindCommand("4View"), nullptr);
  RunCommand(FindCommand("4View"));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Perspective", "Right", "Front", "Top"}));
  EXPECT_EQ(g_ActiveViewport, Named("Perspective"));
  EXPECT_NEAR(Named("Right")->turn, M_PI / 2, 1e-15);
  EXPECT_EQ(Named("Right")->cplane.xaxis[1], 1.0);
  RunCommand(FindCommand("3View"));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Front", "Perspective", "Top"}));
}

TEST_F(ViewportTest, MaximizeShowsOneViewportAndRestoreTilesAgain) {
  Viewport *top = Named("Top");
  MaximizeViewport(top);
  EXPECT_EQ(g_MaximizedViewport, top);
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    EXPECT_EQ(vp->hidden, vp != top);
    EXPECT_EQ(IsWindowVisible(vp->window) != 0, vp == top);
  }
  // It covers the frame, one pixel past each side.
  RECT fr, r;
  GetClientRect(g_FrameWindow, &fr);
  GetChildWindowRect(top->window, &r);
  EXPECT_EQ(r.left, -1);
  EXPECT_EQ(r.right, fr.right + 1);
  EXPECT_EQ(RedrawViewport(Named("Front")), 0);
  RestoreMaximizedViewport();
  EXPECT_EQ(g_MaximizedViewport, nullptr);
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
    EXPECT_EQ(vp->hidden, 0);
    EXPECT_TRUE(IsWindowVisible(vp->window));
  }
  EXPECT_FALSE(Shows("Error - couldn't find the maximized viewport to restore"));
  RestoreMaximizedViewport();
  EXPECT_TRUE(Shows("Error - couldn't find the maximized viewport to restore"));
}

// The Top view's picture from its own formulas: the origin at the centre,
// grid lines every halfSize / 16 pixels (lens 16, spacing 1), the x axis
// to the right in its colour, the background between lines.
TEST_F(ViewportTest, TopViewProbesFollowTheViewFormulas) {
  Viewport *vp = Named("Top");
  ASSERT_EQ(RedrawViewport(vp), 1);
  const double step = vp->halfSize / 16.0;
  auto px = [&](double x) { return (int)floor(vp->centreX + x * step + 0.5); };
  auto py = [&](double y) { return (int)floor(vp->centreY + y * step + 0.5); };
  // The x axis (thick, drawn over the grid) right of the origin, the y axis
  // above it.
  EXPECT_EQ(Pixel(vp, px(2.5), py(0)), g_GridXAxisColorIndex);
  EXPECT_EQ(Pixel(vp, px(0), py(2.5)), g_GridYAxisColorIndex);
  // Left of the origin the x axis is an ordinary thick grid line.
  EXPECT_EQ(Pixel(vp, px(-2.5), py(0)), g_ThickGridColorIndex);
  // Thin lines at whole units, background half-way between them.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(Pixel(vp, px(k), py(2.5)), g_GridColorIndex) << k;
    EXPECT_EQ(Pixel(vp, px(k + 0.5), py(2.5)), g_BackgroundColorIndex) << k;
  }
  EXPECT_EQ(Pixel(vp, px(5), py(2.5)), g_ThickGridColorIndex);
}

}  // namespace
