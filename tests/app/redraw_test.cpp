// redraw_test.cpp: the wireframe redraw over segment objects: hidden
// viewports, interruption by a queued key (and its switch), selected parts
// over unselected wireframes, the dynamic-draw overlay, the partial blits
// of a long redraw on a clock the test drives, and objects forgetting a
// closed viewport; point objects are drawn by the second pass only.
#include <math.h>

#include "pl_internal.h"
#include "display/objects.h"
#include "viewport_fixture.h"

namespace {

// A horizontal and a vertical segment crossing at (x, y).
std::vector<double> Cross(double x, double y) {
  return {x - 3, y, 0, x + 3, y, 0, x, y - 3, 0, x, y + 3, 0};
}

// The raster pixel of a world point of the Top view.
void TopPixel(const Viewport *vp, double x, double y, int *px, int *py) {
  const double p[3] = {x, y, 0};
  double s[2];
  WorldToScreen(p, s, vp);
  *px = (int)floor(s[0] + 0.5);
  *py = (int)floor(s[1] + 0.5);
}

uint8_t g_OverlayColor = 201;
void Overlay(Viewport *vp, void *) {
  SetRasterColor(g_OverlayColor);
  const ScreenSegment s = {10, 10, 10, 40};
  (void)vp;
  RasterLine(&s);
}

TEST_F(ViewportTest, AHiddenViewportIsNotDrawn) {
  Viewport *top = Named("Top");
  top->hidden = 1;
  EXPECT_EQ(RedrawViewport(top), 0);
  top->hidden = 0;
  EXPECT_EQ(RedrawViewport(top), 1);
}

TEST_F(ViewportTest, SelectedPartsLieOverUnselectedWireframes) {
  Viewport *top = Named("Top");
  // The selected object is the older one, so the first pass draws the
  // unselected one over it; the second pass must draw it again on top.
  ObjectHeader *sel = AddSegments(Cross(2.5, 2.5));
  AddSegments(Cross(2.5, 2.5));
  sel->flags |= HEADER_SELECTED;
  ASSERT_EQ(RedrawViewport(top), 1);
  int x, y;
  TopPixel(top, 2.5, 2.5, &x, &y);
  EXPECT_EQ(Pixel(top, x, y), g_SelectColorIndex);
  TopPixel(top, 2.5, 2.8, &x, &y);
  EXPECT_EQ(Pixel(top, x, y), g_SelectColorIndex);
  sel->flags &= ~HEADER_SELECTED;
  ASSERT_EQ(RedrawViewport(top), 1);
  TopPixel(top, 2.5, 2.8, &x, &y);
  EXPECT_EQ(Pixel(top, x, y), ObjectLayerPaletteIndex(FirstHeader));
}

TEST_F(ViewportTest, AQueuedEscapeInterruptsBeforeTheFirstObject) {
  Viewport *top = Named("Top");
  AddSegments(Cross(2.5, 2.5));
  SetDynamicDraw(Overlay, nullptr);
  Pump();
  pl_key_event(VK_ESCAPE, 1, 27, 0);
  g_SlotCalls.clear();
  EXPECT_EQ(RedrawViewport(top), 0);
  EXPECT_TRUE(CallsOf("DrawNormal").empty());
  int x, y;
  TopPixel(top, 2.5, 2.8, &x, &y);
  EXPECT_EQ(Pixel(top, x, y), g_BackgroundColorIndex);
  TopPixel(top, 2.5, 0, &x, &y);
  EXPECT_EQ(Pixel(top, x, y), g_GridXAxisColorIndex);
  EXPECT_EQ(Pixel(top, 10, 20), g_OverlayColor);
  // The key is still queued for the caller's loop.
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.wParam, (WPARAM)VK_ESCAPE);
  // Without interruption the same redraw completes.
  g_RedrawInterruptMode = 1;
  pl_key_event(VK_ESCAPE, 1, 27, 0);
  EXPECT_EQ(RedrawViewport(top), 1);
  ASSERT_TRUE(PeekMessageA(&m, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  TopPixel(top, 2.5, 2.8, &x, &y);
  EXPECT_EQ(Pixel(top, x, y), ObjectLayerPaletteIndex(FirstHeader));
  ClearDynamicDraw();
  ASSERT_EQ(RedrawViewport(top), 1);
  EXPECT_NE(Pixel(top, 10, 20), g_OverlayColor);
}

// The test's clock: it reads g_ClockStart when the redraw starts, and
// 250 ms pass with each object drawn.
int g_TickCalls;
uint32_t g_ClockStart;
uint32_t DrawingClock(void) {
  ++g_TickCalls;
  uint32_t drawn = 0;
  for (const SlotCall &c : g_SlotCalls) drawn += c.slot == "DrawNormal" || c.slot == "DrawSelected";
  return g_ClockStart + 250u * drawn;
}

TEST_F(ViewportTest, ALongRedrawShowsItsPartialPictureOncePerSecond) {
  Viewport *top = Named("Top");
  // Ten objects at 250 ms each: 2.5 s of drawing.
  for (int i = 0; i < 10; ++i) AddSegments(Cross(i, 0));
  // From the start of the count, and 0.6 s before it wraps (49.7 days up).
  for (uint32_t start : {0u, UINT32_MAX - 600u}) {
    uint32_t (*saved)(void) = g_RedrawTickCount;
    g_RedrawTickCount = DrawingClock;
    g_ClockStart = start;
    g_SlotCalls.clear();
    g_TickCalls = 0;
    const int32_t done = RedrawViewport(top);
    g_RedrawTickCount = saved;
    EXPECT_EQ(done, 1) << start;
    // The clock is read at the start, once after each object of both
    // passes and once more after each partial picture: two of them, at
    // 1.25 s and at 2.5 s.
    const int resets = (int)CallsOf("ResetDisplay").size();
    EXPECT_EQ(resets, 10) << start;
    const int drawn = 10 + 10;  // the two passes
    EXPECT_EQ(g_TickCalls - 1 - drawn, 2) << start;
  }
}

TEST_F(ViewportTest, ExtentsCoverVisibleOrSelectedObjects) {
  BoundingBox box;
  EXPECT_EQ(ExtentsOfVisibleObjects(&box), 0);
  EXPECT_EQ(box.valid, 0);
  ObjectHeader *a = AddSegments({-1, 2, 0, 3, 4, 5});
  AddSegments({7, -2, 1, 8, 0, 1});
  ASSERT_EQ(ExtentsOfVisibleObjects(&box), 1);
  EXPECT_EQ(box.valid, 1);
  EXPECT_EQ(box.min[0], -1.0);
  EXPECT_EQ(box.min[1], -2.0);
  EXPECT_EQ(box.max[0], 8.0);
  EXPECT_EQ(box.max[2], 5.0);
  EXPECT_EQ(ExtentsOfSelectedObjects(&box), 0);
  a->flags |= HEADER_SELECTED;
  ASSERT_EQ(ExtentsOfSelectedObjects(&box), 1);
  EXPECT_EQ(box.max[0], 3.0);
  EXPECT_EQ(box.min[1], 2.0);
}

TEST_F(ViewportTest, ClosingAViewportDropsItsDisplayLists) {
  ObjectHeader *h = AddSegments(Cross(1, 1));
  Viewport *front = Named("Front");
  RedrawAllViewports();
  SegmentObject *s = (SegmentObject *)h;
  ASSERT_NE(FindDisplayList(s->lists, front), nullptr);
  g_SlotCalls.clear();
  SendMessageA(front->window, WM_CLOSE, 0, 0);
  ASSERT_EQ(CallsOf("DropViewportData").size(), 1u);
  EXPECT_EQ(FindDisplayList(s->lists, front), nullptr);
  EXPECT_NE(FindDisplayList(s->lists, Named("Top")), nullptr);
}

}  // namespace

// ---- Point objects ----

namespace {
int s_PointRegenerates, s_PointDrawsNormal, s_PointDrawsSelected;
int32_t (*s_PointRegenerate)(ObjectHeader *, Viewport *);
int32_t (*s_PointDrawNormal)(ObjectHeader *, Viewport *, InterruptFunction);
int32_t (*s_PointDrawSelected)(ObjectHeader *, Viewport *, InterruptFunction);
int32_t CountPointRegenerate(ObjectHeader *h, Viewport *vp) {
  s_PointRegenerates++;
  return s_PointRegenerate(h, vp);
}
int32_t CountPointDrawNormal(ObjectHeader *h, Viewport *vp, InterruptFunction f) {
  s_PointDrawsNormal++;
  return s_PointDrawNormal(h, vp, f);
}
int32_t CountPointDrawSelected(ObjectHeader *h, Viewport *vp, InterruptFunction f) {
  s_PointDrawsSelected++;
  return s_PointDrawSelected(h, vp, f);
}
}  // namespace

TEST_F(ViewportTest, PointObjectsAreDrawnInTheSecondPassOnly) {
  Viewport *top = Named("Top");
  ASSERT_NE(top, nullptr);
  ASSERT_GE(PointObjectClassId, 0);
  const double p[3] = {2.5, 2.5, 0};
  ObjectHeader *point = NewPointHeader(p);
  ASSERT_NE(point, nullptr);
  InCommand([&] { CreateHeader(point); });
  AddSegments(Cross(2.5, 2.5));
  ObjectClass *c = &g_ObjectClasses[PointObjectClassId];
  s_PointRegenerate = c->Regenerate;
  s_PointDrawNormal = c->DrawNormal;
  s_PointDrawSelected = c->DrawSelected;
  c->Regenerate = CountPointRegenerate;
  c->DrawNormal = CountPointDrawNormal;
  c->DrawSelected = CountPointDrawSelected;
  s_PointRegenerates = s_PointDrawsNormal = s_PointDrawsSelected = 0;
  const int32_t done = RedrawViewport(top);
  c->Regenerate = s_PointRegenerate;
  c->DrawNormal = s_PointDrawNormal;
  c->DrawSelected = s_PointDrawSelected;
  EXPECT_EQ(done, 1);
  EXPECT_EQ(s_PointRegenerates, 0);
  EXPECT_EQ(s_PointDrawsNormal, 0);
  EXPECT_EQ(s_PointDrawsSelected, 1);
}
