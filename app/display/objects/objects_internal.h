// objects_internal.h: helpers the mesh, spotlight and point classes share
// inside the display layer: checked array allocation, the display-list
// chain kept in a header's object data, and the picks and slots that act
// on one display list per viewport.
#ifndef ZT_DISPLAY_OBJECTS_INTERNAL_H
#define ZT_DISPLAY_OBJECTS_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "display/display_list.h"
#include "document/object.h"

// count x elementSize bytes (zeroed for the calloc form), or null for a
// count of 0 or below, a size that overflows, or a failed allocation.
void *MeshAllocArray(int64_t count, size_t elementSize);
void *MeshCallocArray(int64_t count, size_t elementSize);

// The display-list chain kept in the header's object data.
inline DisplayList **ObjectListChain(ObjectHeader *h) {
  return reinterpret_cast<DisplayList **>(&h->objectData);
}
inline DisplayList *ObjectList(ObjectHeader *h, const Viewport *vp) {
  return FindDisplayList(static_cast<DisplayList *>(h->objectData), vp);
}

// The little-endian double at p (older scene chunks).
inline double LeDoubleAt(const uint8_t *p) {
  uint64_t u = 0;
  for (int i = 7; i >= 0; i--) u = u << 8 | p[i];
  double d;
  __builtin_memcpy(&d, &u, sizeof d);
  return d;
}

// Slots shared by the classes with one display list per viewport.
int32_t ListObjectDropViewportData(ObjectHeader *h, Viewport *vp);
int32_t ListObjectResetDisplay(ObjectHeader *h, Viewport *vp);
// The list's screen rectangle as doubles; 0 without a list.
int32_t ListObjectScreenRect(ObjectHeader *h, Viewport *vp, double rect[4]);
// The nearest segment within radius of the pick point (window orientation
// brought to the raster's); 0 without list or when the square around the
// point misses the list's rectangle.
int32_t ListObjectPickAtPoint(ObjectHeader *h, Viewport *vp, const double point[2], double radius,
                              double *distance);
// 1 when a segment lies in or crosses the rectangle; 0 otherwise or
// without a list (with the message when one is given).
int32_t ListObjectPickInRect(ObjectHeader *h, Viewport *vp, const double corner0[2],
                             const double corner1[2], const char *noListMessage);
// Draws every segment of the viewport's list in the colour.
void DrawObjectListSegments(const DisplayList *dl, Viewport *vp, uint8_t color);

// The slots 17 to 23 of a class without control points: no points, no
// edit points, the selected bit set and cleared.
void FillNoPointsSlots(ObjectClass *c);
// Slot helpers of classes without control points or display data.
int32_t NoPointsSlot(ObjectHeader *h);
int32_t NoEditPointsSlot(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count);
int32_t SetSelectedBitSlot(ObjectHeader *h);
int32_t ClearSelectedBitSlot(ObjectHeader *h);

#endif
