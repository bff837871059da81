// selection.cpp: the per-object selection operations that picking and the
// layer rules use: unselect one or all objects, count and set the
// selection of an object's control points.  The selection commands come
// with the selection subsystem.
#include <stdlib.h>

#include "document/document.h"
#include "document_internal.h"

int32_t UnselectObject(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  if (!c) return 0;
  const int32_t r = c->Unselect(h);
  DrawObjectOverlays(h);
  return r;
}

int32_t UnselectAllObjects(void) {
  int32_t any = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) {
      UnselectObject(h);
      any = 1;
    }
  return any;
}

int32_t UnselectAllObjectsAndFlush(int32_t flush) {
  const int32_t any = UnselectAllObjects();
  if (any && flush) FlushDocumentViewports();
  return any;
}

int32_t CountSelectedPoints(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  if (!c || !c->PointsAreOn(h)) return -1;
  double *points = NULL;
  uint8_t *flags = NULL;
  int32_t count = 0;
  c->GetEditPoints(h, &points, &flags, &count);
  int32_t selected = 0;
  for (int32_t i = 0; flags && i < count; i++)
    if (flags[i]) selected++;
  c->PutEditPoints(h, &points, &flags, &count);
  return selected;
}

// With points shown the picked point's flag is set to value; otherwise the
// whole object is selected or unselected.
static int32_t SetObjectPoint(ObjectHeader *h, int32_t pointIndex, uint8_t value) {
  const ObjectClass *c = HeaderClass(h);
  if (!c) return 0;
  int32_t done = 1;
  if (c->PointsAreOn(h)) {
    double *points = NULL;
    uint8_t *flags = NULL;
    int32_t count = 0;
    c->GetEditPoints(h, &points, &flags, &count);
    if (flags && pointIndex >= 0 && pointIndex < count) flags[pointIndex] = value;
    else done = 0;
    c->PutEditPoints(h, &points, &flags, &count);
  } else if (value) {
    done = c->Select(h) != 0;
  } else {
    c->Unselect(h);
  }
  DrawObjectOverlays(h);
  return done;
}

int32_t SelectObjectPoint(ObjectHeader *h, int32_t pointIndex) {
  return SetObjectPoint(h, pointIndex, 1);
}

int32_t UnselectObjectPoint(ObjectHeader *h, int32_t pointIndex) {
  return SetObjectPoint(h, pointIndex, 0);
}
