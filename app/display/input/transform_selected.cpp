// transform_selected.cpp: the selected objects mapped through a point
// function.  A transform changes an object in place, which an undo record
// cannot express, so the mapping works on a duplicate: the source is
// deleted into the undo record and the mapped duplicate created.
#include <string.h>

#include "display/erase_restore.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/transform_selected.h"
#include "shell/command.h"

void TransformSelectedHeaders(PointMapFunction map, void *context, int32_t kind, int32_t mirror) {
  ObjectHeader *next;
  for (ObjectHeader *h = FirstHeader; h; h = next) {
    next = h->next;
    const ObjectClass *c = HeaderClass(h);
    if (!c || !(h->flags & HEADER_SELECTED) || !c->CanTransform(h, map, context, kind, mirror)) continue;
    ObjectHeader *d = c->Duplicate(h);
    // Without a duplicate the source stays rather than vanishing.
    if (!d) continue;
    DeleteHeader(h);
    CreateHeader(d);
    HeaderClass(d)->Transform(d, map, context, kind, mirror);
  }
}

void TransformSelected(PointMapFunction map, void *context, int32_t kind, int32_t mirror) {
  EraseRestore();
  TransformSelectedHeaders(map, context, kind, mirror);
  DrawSelectedInViewports();
  DrawSelectedObjectOverlays();
  FlushAllViewports();
}

int32_t CopyTransformSelected(PointMapFunction map, void *context, int32_t kind, int32_t mirror) {
  // Copies are linked at the head, behind the walk, so none is visited.
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    const ObjectClass *c = HeaderClass(h);
    if (!c || !(h->flags & HEADER_SELECTED) || !c->CanTransform(h, map, context, kind, mirror)) continue;
    ObjectHeader *d = c->Duplicate(h);
    if (!d) continue;
    const ObjectClass *dc = HeaderClass(d);
    dc->Transform(d, map, context, kind, mirror);
    dc->Unselect(d);
    if (ObjectPointsAreOn(h)) d->flags = (d->flags & ~HEADER_SELECTED) | (h->flags & HEADER_SELECTED);
    else d->flags &= ~HEADER_SELECTED;
    CreateHeader(d);
    DrawObjectInViewports(d);
    DrawObjectOverlays(d);
  }
  PrepAndBlitAllViewports();
  return 1;
}

void ProjectToCplanePoint(const double *in, double *out, void *context) {
  double p[3] = {in[0], in[1], in[2]};
  ProjectPointToFramePlane(p, (const PlaneFrame *)context);
  memcpy(out, p, sizeof p);
}

int32_t ProjCPCommand(void) {
  if (GetSelectedObjects(1) != 0 || !g_ActiveViewport) return 0;
  PlaneFrame plane = g_ActiveViewport->cplane;
  TransformSelected(ProjectToCplanePoint, &plane, TRANSFORM_SHEAR, 0);
  return 1;
}


// ---- Frame records ----

// The frame mapped as TransformPlaneRecord; each of the two extents along
// its axis (the x axis, then axis2 of the source frame) becomes the
// distance from the new origin to its mapped end.
static void TransformFrameWithExtents(PlaneFrame *f, double extents[2], const double axis2[3],
                                      PointMapFunction map, void *context, int32_t swap) {
  double ends[2][3];
  PointAddScaled(f->origin, f->xaxis, extents[0], ends[0]);
  PointAddScaled(f->origin, axis2, extents[1], ends[1]);
  TransformPlaneRecord(f, map, context, swap);
  for (int i = 0; i < 2; i++) {
    map(ends[i], ends[i], context);
    extents[i] = PointDistance(f->origin, ends[i]);
  }
}

void TransformConeFrame(PlaneFrame *frame, double extents[2], PointMapFunction map, void *context,
                        int32_t swap) {
  double n[3];
  VecCross(frame->xaxis, frame->yaxis, n);
  VecUnitizeOrZero(n);
  TransformFrameWithExtents(frame, extents, n, map, context, swap);
}

void TransformSizedPlaneRecord(PlaneFrame *frame, double extents[2], PointMapFunction map,
                               void *context, int32_t swap) {
  const double y[3] = {frame->yaxis[0], frame->yaxis[1], frame->yaxis[2]};
  TransformFrameWithExtents(frame, extents, y, map, context, swap);
}
