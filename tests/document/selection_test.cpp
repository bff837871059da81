// The per-object selection operations: unselecting one or all objects and
// the selection of single control points.
#include <gtest/gtest.h>

#include "document_fixture.h"

using SelectionTest = DocumentTest;

// Whether the object's points are shown decides what SelectObjectPoint does: with them off it sets
// HEADER_SELECTED on the object, with them on it marks a single end in endFlags.
TEST_F(SelectionTest, PointSelectionWithPointsShownAndWholeObjectsOtherwise) {
  ObjectHeader *a = CreateOne(1);
  // The count -1 means the points are off, as opposed to 0 further down, where they are on but
  // none is selected.
  EXPECT_EQ(CountSelectedPoints(a), -1);
  EXPECT_EQ(SelectObjectPoint(a, 1), 1);  // points off: the whole object
  EXPECT_NE(a->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(UnselectObjectPoint(a, 1), 1);
  EXPECT_EQ(a->flags & HEADER_SELECTED, 0u);
  ASSERT_NE(ObjectPointsOn(a), 0);
  EXPECT_EQ(CountSelectedPoints(a), 0);
  g_SlotCalls.clear();
  EXPECT_EQ(SelectObjectPoint(a, 1), 1);
  EXPECT_EQ(CountSelectedPoints(a), 1);
  EXPECT_EQ(((SegmentObject *)a)->endFlags[0], 0);
  EXPECT_EQ(((SegmentObject *)a)->endFlags[1], 1);
  EXPECT_FALSE(CallsOf("DrawSelected").empty());  // redrawn
  // A segment's valid indices are 0 and 1, so 2 and -1 are the nearest misses on either side.
  EXPECT_EQ(SelectObjectPoint(a, 2), 0);          // beyond its two ends
  EXPECT_EQ(SelectObjectPoint(a, -1), 0);
  EXPECT_EQ(UnselectObjectPoint(a, 1), 1);
  EXPECT_EQ(CountSelectedPoints(a), 0);
  EXPECT_EQ(SelectObjectPoint(nullptr, 0), 0);
  ObjectHeader *refusing = CreateOne(2);
  ((SegmentObject *)refusing)->refuse = 1;
  EXPECT_EQ(SelectObjectPoint(refusing, 0), 0);
}

TEST_F(SelectionTest, UnselectAllReportsWhetherAnythingWasSelectedAndFlushesOnRequest) {
  ObjectHeader *a = CreateOne(1), *b = CreateOne(2);
  // With nothing selected the result is 0, and the requested flush is skipped.
  EXPECT_EQ(UnselectAllObjectsAndFlush(1), 0);
  EXPECT_EQ(flushes_, 0);
  a->flags |= HEADER_SELECTED;
  EXPECT_EQ(UnselectAllObjectsAndFlush(0), 1);
  EXPECT_EQ(flushes_, 0);
  a->flags |= HEADER_SELECTED;
  b->flags |= HEADER_SELECTED;
  g_SlotCalls.clear();
  EXPECT_EQ(UnselectAllObjectsAndFlush(1), 1);
  // One flush serves both objects; it is not repeated per object.
  EXPECT_EQ(flushes_, 1);
  EXPECT_EQ(a->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(b->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(CallsOf("DrawNormal").size(), 4u);  // both redrawn in two viewports
  b->flags |= HEADER_SELECTED;
  EXPECT_EQ(UnselectObject(b), 1);
  EXPECT_EQ(UnselectObject(nullptr), 0);
}
