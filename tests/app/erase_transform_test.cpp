// Erase and restore over segment objects in the Top viewport, checked
// against a full redraw of what remains; the transform of the selection as
// one undo record of replaced headers, a skipped failing duplicate, and the
// Ctrl drag along the construction-plane normal.
#include <math.h>

#include "display/erase_restore.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "document/undo.h"
#include "pl_internal.h"
#include "shell/command.h"
#include "viewport_fixture.h"

namespace {

// Each test draws segments in the Top view, runs an erase or a transform on the objects flagged
// HEADER_SELECTED, and judges the result by the frame's bytes, the recorded draw calls or the
// segments' end points. The flag is set by hand on the header, so a test that depends on the
// selected look being on screen must redraw after setting it. Transforms run inside InCommand,
// which gives them one undo record.
class EraseTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    top_ = Named("Top");
    ASSERT_TRUE(top_);
    SetActiveViewport(top_);
    // With grid and axes off, a pixel that no segment covers holds the background index, which the
    // pixel checks below rely on.
    top_->showGrid = top_->showAxes = top_->showAxesIcon = 0;
  }
  ObjectHeader *Seg(double x0, double y0, double x1, double y1) {
    ObjectHeader *h = AddSegments({x0, y0, 0, x1, y1, 0});
    return h;
  }
  // Copies the bytes, because the next redraw writes into the same vp->bits and a kept pointer
  // would compare the frame with itself.
  std::vector<uint8_t> Frame(const Viewport *vp) { return std::vector<uint8_t>(vp->bits, vp->bits + vp->imageSize); }
  // The bounds come back as doubles and are rounded to whole pixels. The right and bottom values
  // are pixels inside the object, so two rects lie on neighbouring rows when one's bottom + 1
  // equals the other's top.
  static IntRect Rect(ObjectHeader *h, Viewport *vp) {
    double d[4];
    EXPECT_TRUE(HeaderClass(h)->GetScreenRect(h, vp, d));
    return {RoundToInt(d[0]), RoundToInt(d[1]), RoundToInt(d[2]), RoundToInt(d[3])};
  }
  // Counts only DrawNormal calls for this header in the Top view, since the other viewports may
  // draw it as well. The calls pile up in g_SlotCalls until a test clears it.
  static int DrawsOf(ObjectHeader *h) {
    int n = 0;
    for (const SlotCall &c : CallsOf("DrawNormal")) n += c.header == h && c.viewport == Named("Top");
    return n;
  }
  Viewport *top_ = nullptr;
};

TEST_F(EraseTest, WithNothingSelectedNothingChanges) {
  Seg(-3, -3, 3, 3);
  RedrawViewport(top_);
  const auto before = Frame(top_);
  EraseRestore();
  EXPECT_EQ(Frame(top_), before);
}

// The segments b and c cross a near the origin, so erasing a damages both and EraseRestore has to
// repair them. The erase comes before the delete because it finds what to erase by the selected
// flag on a header still in the model.
TEST_F(EraseTest, EraseThenDeleteEqualsAFullRedrawOfWhatRemains) {
  ObjectHeader *a = Seg(-5, -2, 5, 2), *b = Seg(-4, 3, 4, -3), *c = Seg(0, -6, 0.5, 6);
  Seg(8, 8, 9, 9);  // far from the others
  (void)b, (void)c;
  RedrawViewport(top_);
  a->flags |= HEADER_SELECTED;
  RedrawViewport(top_);
  EraseRestore();
  InCommand([&] { DeleteHeader(a); });
  // Taken before the redraw below, which overwrites the incremental result with the reference
  // picture.
  const auto erased = Frame(top_);
  RedrawViewport(top_);
  EXPECT_EQ(erased, Frame(top_));
}

TEST_F(EraseTest, AnObjectTouchingOnlyByItsLastRowIsRedrawnAndOneFurtherIsNot) {
  ObjectHeader *sel = Seg(-2, 1, 2, 1);
  RedrawViewport(top_);
  const IntRect t = Rect(sel, top_);
  // World y of the raster row r: the rows grow with y in a Top view.
  auto rowY = [&](int r) { return top_->target[1] + (r - top_->centreY) / top_->scale; };
  // If the selected segment's top row were 200, this one would lie in row 199 and the next in row
  // 198. Only the first is near enough to the erased rectangle to be drawn again.
  ObjectHeader *touching = Seg(-1, rowY(t.top - 1), 1, rowY(t.top - 1));
  ObjectHeader *apart = Seg(-1, rowY(t.top - 2), 1, rowY(t.top - 2));
  RedrawViewport(top_);
  // These two asserts prove the rounding from world to raster gave the intended rows; off by one,
  // the draw counts below would test nothing.
  ASSERT_EQ(Rect(touching, top_).bottom + 1, t.top);
  ASSERT_EQ(Rect(apart, top_).bottom + 2, t.top);
  sel->flags |= HEADER_SELECTED;
  // Drops the calls made by the redraws above, so that DrawsOf counts EraseRestore's work alone.
  g_SlotCalls.clear();
  EraseRestore();
  EXPECT_EQ(DrawsOf(touching), 1);
  EXPECT_EQ(DrawsOf(apart), 0);
  // The erased row is background again.
  const int x = (Rect(sel, top_).left + Rect(sel, top_).right) / 2;
  // The object is still selected and in the model, yet its row is empty: EraseRestore draws the
  // neighbours again but not the selection itself.
  EXPECT_EQ(Pixel(top_, x, t.top), g_BackgroundColorIndex);
}

TEST_F(EraseTest, EraseRectRefusesXBeyondTheFrameAndClampsANegativeCorner) {
  RedrawViewport(top_);
  // Fills the frame with a marker value, so that an untouched pixel can be told from an erased
  // one.
  memset(top_->bits, 7, (size_t)top_->imageSize);
  const int32_t xmax = (int32_t)top_->screenBounds[2];
  ASSERT_EQ(PlatformSetScript("answer ok\n"), 0);
  // One column too far refuses the whole call: the message box uses up the queued answer and pixel
  // (0, 0) keeps its marker.
  EraseRect(top_, 0, 0, xmax + 1, 3);
  EXPECT_FALSE(PlatformScriptPending()) << "the message box took the answer";
  EXPECT_EQ(Pixel(top_, 0, 0), 7);
  // The corner is clamped to (0, 0) and the far corner is inclusive, so columns and rows 0 to 2
  // are erased and column 3 is not.
  EraseRect(top_, -5, -5, 2, 2);
  EXPECT_EQ(Pixel(top_, 0, 0), g_BackgroundColorIndex);
  EXPECT_EQ(Pixel(top_, 2, 2), g_BackgroundColorIndex);
  EXPECT_EQ(Pixel(top_, 3, 2), 7);
  const int32_t ymax = (int32_t)top_->screenBounds[3];
  ASSERT_EQ(PlatformSetScript("answer ok\nanswer ok\n"), 0);
  // Too large a y is treated differently from too large an x: both queued answers are used up, yet
  // the rectangle is still erased down to the last row, ymax.
  EraseRect(top_, 0, ymax - 1, 1, ymax + 2);
  EXPECT_FALSE(PlatformScriptPending());
  EXPECT_EQ(Pixel(top_, 1, ymax), g_BackgroundColorIndex);
}

// ---- Transforms ----

static void Shift(const double *in, double *out, void *context) {
  // The context must point to three doubles, the offset along x, y and z.
  const double *d = (const double *)context;
  for (int k = 0; k < 3; k++) out[k] = in[k] + d[k];
}

// A flat copy of the end points, x, y, z for each: index 2 is the first end's z, 3 the second
// end's x and 5 the second end's z.
static std::vector<double> Ends(ObjectHeader *h) {
  const SegmentObject *s = (const SegmentObject *)h;
  return std::vector<double>(s->ends, s->ends + 3 * s->endCount);
}

TEST_F(EraseTest, MovingTwoObjectsIsOneRecordOfReplacedHeadersAndUndoRestoresThem) {
  ObjectHeader *a = Seg(0, 0, 1, 0), *b = Seg(0, 2, 1, 2), *c = Seg(5, 5, 6, 6);
  RedrawViewport(top_);
  a->flags |= HEADER_SELECTED;
  b->flags |= HEADER_SELECTED;
  const auto ea = Ends(a), eb = Ends(b);
  const int32_t records = g_UndoStack.count;
  double d[3] = {1, 2, 3};
  InCommand([&] {
    // The counts are read inside the command, while its record is still the current one;
    // afterwards it shows only as one more entry on g_UndoStack. Two created and two deleted means
    // each moved object is replaced by a new header, not edited in place.
    TransformSelected(Shift, d, TRANSFORM_RIGID, 0);
    EXPECT_EQ(g_CurrentUndo.created.count, 2);
    EXPECT_EQ(g_CurrentUndo.deleted.count, 2);
  });
  ASSERT_EQ(g_UndoStack.count, records + 1);
  int moved = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    EXPECT_NE(h, a);
    EXPECT_NE(h, b);
    // The unselected segment keeps z = 0 and is not selected, so the checks for moved objects do
    // not apply to it.
    if (h == c) continue;
    const auto e = Ends(h);
    EXPECT_TRUE(h->flags & HEADER_SELECTED);
    EXPECT_EQ(e[2], 3.0);
    moved++;
  }
  EXPECT_EQ(moved, 2);
  ASSERT_EQ(UndoCommand(), 1);
  std::vector<ObjectHeader *> left;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) left.push_back(h);
  EXPECT_EQ(left.size(), 3u);
  // Undo brings back the very same headers, so the old pointers a and b are valid again and are
  // looked up by address. Their order in the list is not checked.
  EXPECT_NE(std::find(left.begin(), left.end(), a), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), b), left.end());
  EXPECT_EQ(Ends(a), ea);
  EXPECT_EQ(Ends(b), eb);
}

TEST_F(EraseTest, AnObjectWhoseDuplicateFailsKeepsItsSource) {
  ObjectHeader *a = Seg(0, 0, 1, 0);
  RedrawViewport(top_);
  a->flags |= HEADER_SELECTED;
  double d[3] = {1, 0, 0};
  // The class's duplicate fails for this call.
  ObjectClass *c = const_cast<ObjectClass *>(HeaderClass(a));
  // The slot belongs to the class, not to one object, so the saved pointer has to go back before
  // anything else duplicates a segment.
  ObjectHeader *(*duplicate)(ObjectHeader *) = c->Duplicate;
  c->Duplicate = [](ObjectHeader *) -> ObjectHeader * { return nullptr; };
  InCommand([&] { TransformSelectedHeaders(Shift, d, TRANSFORM_RIGID, 0); });
  c->Duplicate = duplicate;
  EXPECT_EQ(FirstHeader, a);
  EXPECT_EQ(Ends(a)[0], 0.0);
}

// The copy is found at the head of the object list. It carries the offset, z = 2, while the source
// keeps both its place and its selection.
TEST_F(EraseTest, CopiesAreUnselectedAndTheSourcesStay) {
  ObjectHeader *a = Seg(0, 0, 1, 0);
  RedrawViewport(top_);
  a->flags |= HEADER_SELECTED;
  double d[3] = {0, 0, 2};
  InCommand([&] { EXPECT_EQ(CopyTransformSelected(Shift, d, TRANSFORM_RIGID, 0), 1); });
  ASSERT_NE(FirstHeader, a);
  EXPECT_FALSE(FirstHeader->flags & HEADER_SELECTED);
  EXPECT_EQ(Ends(FirstHeader)[2], 2.0);
  EXPECT_TRUE(a->flags & HEADER_SELECTED);
  EXPECT_EQ(Ends(a)[2], 0.0);
}

// The ends start at z = 4 and z = -2, on either side of the plane, and both must land on 0 with x
// unchanged.
TEST_F(EraseTest, ProjCPFlattensTheSelectionOntoTheCplane) {
  ObjectHeader *a = AddSegments({0, 0, 4, 1, 1, -2});
  a->flags |= HEADER_SELECTED;
  InCommand([&] { ASSERT_EQ(FindCommand("ProjCP")->handler(), 1); });
  const auto e = Ends(FirstHeader);
  EXPECT_EQ(e[2], 0.0);
  EXPECT_EQ(e[5], 0.0);
  EXPECT_EQ(e[3], 1.0);
}

TEST_F(EraseTest, ACtrlDragMovesTheSelectionAlongTheCplaneNormalAsOneRecord) {
  Viewport *front = Named("Front");
  ASSERT_TRUE(front);
  ObjectHeader *a = Seg(0, 0, 1, 0);
  DrawObjectInViewports(a);
  a->flags |= HEADER_SELECTED;
  // The drag runs in the Front view while Top is active, and the selection moves along z, the
  // normal of the Top view.
  SetActiveViewport(top_);
  const int32_t records = g_UndoStack.count;
  const double p0[3] = {0.5, 0, 0}, p1[3] = {0.5, 0, 3};
  double s0[2], s1[2];
  ASSERT_TRUE(WorldToWindowPoint(p0, s0, front));
  ASSERT_TRUE(WorldToWindowPoint(p1, s1, front));
  // The key state changes when its message is dispatched.
  pl_key_event(VK_CONTROL, 1, 0, 0);
  MSG m;
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  ASSERT_TRUE(GetKeyState(VK_CONTROL) < 0);
  // Four moves, each a quarter of the way from s0 to s1, with the button released at the last. All
  // are queued beforehand because DragSelectedObjects does not return until the drag is over.
  for (int i = 1; i <= 4; i++) {
    POINT p = {(LONG)lround(s0[0]), (LONG)lround(s0[1] + (s1[1] - s0[1]) * i / 4)};
    ClientToScreen(front->window, &p);
    pl_input_mouse(WM_MOUSEMOVE, p);
    if (i == 4) pl_input_mouse(WM_LBUTTONUP, p);
  }
  pl_queue_wake();
  DragSelectedObjects(front, s0);
  // Releases Ctrl again, and the messages are dispatched after it because the key state changes
  // only then; otherwise later tests would run with the key held down.
  pl_key_event(VK_CONTROL, 0, 0, 0);
  while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  ASSERT_EQ(g_UndoStack.count, records + 1);
  ASSERT_NE(FirstHeader, a);
  const auto e = Ends(FirstHeader);
  EXPECT_NEAR(e[0], 0.0, 1e-12);
  EXPECT_NEAR(e[1], 0.0, 1e-12);
  // The mouse stops on whole pixels, so the height is only as exact as a few pixels' worth of
  // units, while x and y must not drift at all.
  EXPECT_NEAR(e[2], 3.0, 3 * front->unitsPerPixel);
  EXPECT_NEAR(e[5], e[2], 1e-12);
}

}  // namespace
