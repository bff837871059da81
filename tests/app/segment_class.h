// A test-only object class, "TestSegments": an object holding world line
// segments whose end points are its control points, drawn through one
// display list per viewport.  Tests register it after start-up and watch
// the slot calls the document and the redraw make; it is never part of the
// product.
#ifndef TESTS_APP_SEGMENT_CLASS_H
#define TESTS_APP_SEGMENT_CLASS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "display/display_list.h"
#include "document/document.h"

struct SegmentObject {
  ObjectHeader header;  // first: the class reaches the object from it
  int32_t endCount;     // 2 per segment
  double *ends;         // endCount points of 3 doubles
  uint8_t *endFlags;    // selection byte per end point
  int32_t pointsOn;     // 1 while the control points are shown
  int32_t refuse;       // 1: Select and PointsOn refuse
  DisplayList *lists;   // one per viewport that has a frame buffer
};

// One call of a slot: its name, the header, the viewport (or null) and,
// for DrawNormal, the palette index of the object's layer.
struct SlotCall {
  std::string slot;
  ObjectHeader *header;
  struct Viewport *viewport;
  int32_t colorIndex;
};
extern std::vector<SlotCall> g_SlotCalls;
// Headers the Free slot has freed.
extern int32_t g_SegmentFrees;
// The class id of "TestSegments", -1 until registered.
extern int32_t SegmentClassId;

// Registers the class (after AllocObjectClassTable).  Returns its id.
int32_t RegisterSegmentClass(const char *name = "TestSegments");
// A new object of n segments on no list (points x0..: 6 doubles a
// segment), or null when memory fails.
ObjectHeader *NewSegmentObject(const double *segments, int32_t n);
// One segment from (x, 0, 0) to (x, 1, 0).
ObjectHeader *NewSegmentAt(double x);
// The calls of one slot recorded so far.
std::vector<SlotCall> CallsOf(const char *slot);

#endif
