// view_extents.cpp: the world box of what the views show, the objects on
// visible layers or the selected ones, from their classes' box operation.
#include "display/view.h"
#include "document/document.h"

// The union of the boxes of the objects keep() accepts.
template <typename Keep>
static int32_t ExtentsOf(BoundingBox *box, Keep keep) {
  box->valid = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    const ObjectClass *c = HeaderClass(h);
    if (!c || !keep(h)) continue;
    BoundingBox b = {};
    c->GetBox(h, &b);
    if (!b.valid) continue;
    GrowBoxByPoint(box, b.min);
    GrowBoxByPoint(box, b.max);
  }
  return box->valid ? 1 : 0;
}

int32_t ExtentsOfVisibleObjects(BoundingBox *box) {
  return ExtentsOf(box, [](ObjectHeader *h) { return ObjectLayerIsVisible(h) != 0; });
}

int32_t ExtentsOfSelectedObjects(BoundingBox *box) {
  return ExtentsOf(box, [](ObjectHeader *h) { return (h->flags & HEADER_SELECTED) != 0; });
}
