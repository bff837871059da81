// list_object.cpp: the slots that the mesh and spotlight classes share,
// since both keep exactly one display list per viewport in the header's
// object data, and the trivial slots of classes without control points.
#include <math.h>

#include "display/input.h"
#include "display/raster.h"
#include "display/view.h"
#include "objects_internal.h"
#include "shell/console.h"

// Works on the one display list an object keeps for a viewport, found through the header by
// ObjectList or ObjectListChain. A class fills that list when it regenerates; the slots here empty
// or free it, report its bounding box, test its segments against a point or rectangle, and draw
// them. Picks therefore see only what was last regenerated. The remaining slots serve classes
// without control points and set or clear the selected bit in the header.
int32_t ListObjectDropViewportData(ObjectHeader *h, Viewport *vp) {
  FreeViewportDisplayList(ObjectListChain(h), vp);
  return 1;
}

int32_t ListObjectResetDisplay(ObjectHeader *h, Viewport *vp) {
  DisplayList *dl = ObjectList(h, vp);
  // Only the counts and the box are cleared; the list and its arrays stay for the next
  // regeneration.
  if (dl) {
    dl->lineCount = 0;
    dl->pointCount = 0;
    dl->screenBox = ScreenRect{0, 0, 0, 0, 0};
  }
  return 1;
}

int32_t ListObjectScreenRect(ObjectHeader *h, Viewport *vp, double rect[4]) {
  const DisplayList *dl = ObjectList(h, vp);
  if (!dl) return 0;
  rect[0] = dl->screenBox.left;
  rect[1] = dl->screenBox.top;
  rect[2] = dl->screenBox.right;
  rect[3] = dl->screenBox.bottom;
  return 1;
}

int32_t ListObjectPickAtPoint(ObjectHeader *h, Viewport *vp, const double point[2], double radius,
                              double *distance) {
  const DisplayList *dl = ObjectList(h, vp);
  if (!dl || dl->lineCount == 0) return 0;
  // The caller's point is const, so a copy is flipped into the y direction of the stored segments.
  double q[2] = {point[0], point[1]};
  FlipScreenPointY(vp, q);
  const ScreenRect &b = dl->screenBox;
  // A cheap test first: with the box ending at x 100 and a radius of 5, a point at x 108 is
  // refused because 100 is less than 103.
  if (b.right < q[0] - radius || b.left > q[0] + radius || b.bottom < q[1] - radius ||
      b.top > q[1] + radius)
    return 0;
  double d2 = 0.0;
  if (HitTestScreenSegments(q, radius, dl->lines, dl->lineCount, 1, &d2) < 0) return 0;
  if (distance) *distance = sqrt(d2);
  return 1;
}

int32_t ListObjectPickInRect(ObjectHeader *h, Viewport *vp, const double corner0[2],
                             const double corner1[2], const char *noListMessage) {
  const DisplayList *dl = ObjectList(h, vp);
  if (!dl) {
    if (noListMessage) ConsolePrint("%s", noListMessage);
    return 0;
  }
  double r[4] = {corner0[0], corner0[1], corner1[0], corner1[1]};
  FlipScreenRectY(vp, r);
  // The corners may come in any order, and the flip can swap top and bottom, so the limits are
  // sorted here.
  const double lo[2] = {fmin(r[0], r[2]), fmin(r[1], r[3])};
  const double hi[2] = {fmax(r[0], r[2]), fmax(r[1], r[3])};
  return SegmentsCrossRect(lo, hi, dl->lines, dl->lineCount) >= 0;
}

void DrawObjectListSegments(const DisplayList *dl, Viewport *vp, uint8_t color) {
  SetRasterTarget(vp);
  SetRasterColor(color);
  for (int32_t i = 0; i < dl->lineCount; i++) RasterLine(&dl->lines[i]);
}

void FillNoPointsSlots(ObjectClass *c) {
  c->PointsOn = NoPointsSlot;
  c->PointsOff = NoPointsSlot;
  c->PointsAreOn = NoPointsSlot;
  c->GetEditPoints = NoEditPointsSlot;
  c->PutEditPoints = NoEditPointsSlot;
  c->Select = SetSelectedBitSlot;
  c->Unselect = ClearSelectedBitSlot;
}

int32_t NoPointsSlot(ObjectHeader *) { return 0; }

int32_t NoEditPointsSlot(ObjectHeader *, double **points, uint8_t **flags, int32_t *count) {
  // Outputs are cleared so that a caller who frees them or loops over them finds nothing; each
  // pointer may be null.
  if (points) *points = NULL;
  if (flags) *flags = NULL;
  if (count) *count = 0;
  return 0;
}

int32_t SetSelectedBitSlot(ObjectHeader *h) {
  h->flags |= HEADER_SELECTED;
  return 1;
}

int32_t ClearSelectedBitSlot(ObjectHeader *h) {
  h->flags &= ~HEADER_SELECTED;
  return 1;
}
