// object_commands.cpp: commands over the objects of every class: showing,
// hiding and restoring control points, selecting by class, growing a point
// selection to its neighbours, Delete and DeleteAll.  The bulk selection
// commands All, None, Invert, w, c and lasso are with the input commands.
#include <stdlib.h>
#include <string.h>

#include "display/ag_object.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "shell/command.h"

// Commands walk the linked list from FirstHeader, pick headers by class, layer state, selected
// flag or whether control points are on, change them and then redraw. Type-specific work goes
// through the class's slots or the mesh and kernel records, so the loops stay the same for the
// different kinds of object. Commands that change selection or point display redraw object by
// object and finish with a flush, while hiding points, showing them and deleting everything redraw
// all viewports. A command returns 1 when it has run and 0 when getting the selection ended it
// early. The last function serves a zoom window, reporting what one object adds to a box.
static int32_t ObjectSelectable(ObjectHeader *h) {
  return HeaderClass(h) && ObjectLayerIsVisible(h) && !ObjectLayerIsFrozen(h);
}

// ---- Control points ----

int32_t PointsOnCommand(void) {
  // A nonzero result ends the command before any object or display state has changed.
  if (GetSelectedObjects(1) != 0) return 0;
  EraseRestore();
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) ObjectPointsOn(h);
  DrawSelectedInViewports();
  DrawSelectedObjectOverlays();
  FlushAllViewports();
  return 1;
}

int32_t PointsOffCommand(void) {
  EraseRestore();
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    // Points go off on any object that has them on, selected or not. A selected object without
    // points only gets its overlays drawn again.
    if (ObjectPointsAreOn(h)) {
      ObjectPointsOff(h);
      DrawObjectInViewports(h);
      DrawObjectOverlays(h);
    } else if (h->flags & HEADER_SELECTED) {
      DrawObjectOverlays(h);
    }
  }
  FlushAllViewports();
  return 1;
}

// A selected point becomes hidden (flag 1, selection 0); hide = 0 shows
// every point again.
static void HideOrShowPoints(uint8_t *selected, uint8_t *hidden, int32_t n, int32_t hide) {
  // Hiding adds to what is already hidden: with point 2 hidden and point 5 selected, both end up
  // hidden and 5 is no longer selected. Showing leaves the selection flags alone.
  for (int32_t i = 0; i < n; i++) {
    if (!hide) {
      hidden[i] = 0;
    } else if (selected[i]) {
      hidden[i] = 1;
      selected[i] = 0;
    }
  }
}

static void HideOrShowObjectPoints(ObjectHeader *h, int32_t hide) {
  if (MeshObject *m = MeshOf(h)) {
    HideOrShowPoints(m->pointSelected, m->pointHidden, m->pointCount, hide);
  } else if (HangerRecord *r = AgTopRecord(h)) {
    // A kernel record may lack either array, and then there is nothing to hide or show.
    if (r->pointSelected && r->pointHidden) HideOrShowPoints(r->pointSelected, r->pointHidden, r->pointCount, hide);
  }
}

int32_t HidePointsCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if ((h->flags & HEADER_SELECTED) && ObjectPointsAreOn(h)) HideOrShowObjectPoints(h, 1);
  RedrawAllViewports();
  return 1;
}

int32_t ShowPointsCommand(void) {
  // Unlike hiding, this ignores the selected flag and reaches any object whose points are on.
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (ObjectPointsAreOn(h)) HideOrShowObjectPoints(h, 0);
  RedrawAllViewports();
  return 1;
}

// ---- Selection by class ----

// Selects every selectable header the test accepts; 1.
static int32_t SelectWhere(int32_t (*accept)(ObjectHeader *h)) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    // The selectable test comes first because it also proves the class is not null, which the
    // Select call below relies on. Nothing is deselected, so matches add to the current selection.
    if (!ObjectSelectable(h) || !accept(h)) continue;
    HeaderClass(h)->Select(h);
    DrawObjectOverlays(h);
  }
  FlushAllViewports();
  return 1;
}

static int32_t IsShownMesh(ObjectHeader *h) { return MeshOf(h) && !ObjectPointsAreOn(h); }
static int32_t IsPointObject(ObjectHeader *h) { return PointOf(h) != NULL; }
static int32_t IsSpotlight(ObjectHeader *h) { return SpotlightOf(h) != NULL; }
// The null test must stay ahead of ag_type. Objects with their points on are passed over, as they
// are for meshes.
static int32_t IsKernelType(ObjectHeader *h, int type) {
  AG_OB *ob = GetHeaderAgObject(h);
  return ob && !ObjectPointsAreOn(h) && ag_type(ob) == type;
}
static int32_t IsCurveObject(ObjectHeader *h) { return IsKernelType(h, AG_ID_CURVE); }
static int32_t IsFaceObject(ObjectHeader *h) { return IsKernelType(h, AG_ID_FACE); }
static int32_t IsShellObject(ObjectHeader *h) { return IsKernelType(h, AG_ID_SHELL); }

int32_t SelMeshCommand(void) { return SelectWhere(IsShownMesh); }
int32_t SelPointCommand(void) { return SelectWhere(IsPointObject); }
int32_t SelCurveCommand(void) { return SelectWhere(IsCurveObject); }
int32_t SelSurfaceCommand(void) { return SelectWhere(IsFaceObject); }
int32_t SelSolidCommand(void) { return SelectWhere(IsShellObject); }
int32_t SelLightCommand(void) { return SelectWhere(IsSpotlight); }

// ---- Growing a point selection ----

// Marks with bit 1 the two face neighbours of every selected corner, over
// all faces first, so that the selection grows by one edge step whatever
// the face order.
static void GrowMeshSelection(MeshObject *m) {
  // Row c holds the corners before and after corner c. Triangles need their own table because
  // their q[3] repeats q[2]: the quad row for corner 2 would lead back to corner 2 instead of to
  // corner 0.
  static const int32_t quad[4][2] = {{3, 1}, {0, 2}, {1, 3}, {2, 0}};
  static const int32_t tri[3][2] = {{2, 1}, {0, 2}, {1, 0}};
  for (int32_t f = 0; f < m->faceCount; f++) {
    const int32_t *q = m->faces + 4 * (int64_t)f;
    const int32_t corners = q[2] == q[3] ? 3 : 4;
    for (int32_t c = 0; c < corners; c++) {
      // Testing the selected bit alone keeps points marked during this pass from spreading
      // further.
      if (!(m->pointSelected[q[c]] & MESH_POINT_SELECTED)) continue;
      const int32_t *nb = corners == 3 ? tri[c] : quad[c];
      m->pointSelected[q[nb[0]]] |= MESH_POINT_AFFECTED;
      m->pointSelected[q[nb[1]]] |= MESH_POINT_AFFECTED;
    }
  }
  // Folds both bits back to a plain 0 or 1, so a point marked 2 becomes selected and one holding 3
  // returns to 1.
  for (int32_t i = 0; i < m->pointCount; i++) m->pointSelected[i] = m->pointSelected[i] != 0;
}

// A curve's inner points spread to both neighbours; the ends spread round
// only on a closed curve.
static void GrowCurveSelection(uint8_t *flags, int32_t n, int32_t closed) {
  // On a closed curve the first and last points count as the same place, so the ends step to n - 2
  // and 1. With n = 5 and points 0 and 4 selected, 3 and 1 are marked, giving 0, 1, 3 and 4. The n
  // > 2 test keeps the index in range for a single point.
  for (int32_t i = 0; i < n; i++) {
    if (!(flags[i] & 1)) continue;
    if (i > 0) flags[i - 1] |= 2;
    else if (closed && n > 2) flags[n - 2] |= 2;
    if (i < n - 1) flags[i + 1] |= 2;
    else if (closed && n > 2) flags[1] |= 2;
  }
  for (int32_t i = 0; i < n; i++) flags[i] = flags[i] != 0;
}

int32_t SelectConnectedCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!ObjectSelectable(h) || !ObjectPointsAreOn(h)) continue;
    if (MeshObject *m = MeshOf(h)) {
      GrowMeshSelection(m);
    } else if (HangerRecord *r = AgTopRecord(h)) {
      if (!r->pointSelected) continue;
      // Growth along neighbours applies to curves; for other kernel types the flags are just
      // folded to 0 or 1.
      if (ag_type(r->object) == AG_ID_CURVE)
        GrowCurveSelection(r->pointSelected, r->pointCount, AgCurveIsClosed(r->object));
      else
        for (int32_t i = 0; i < r->pointCount; i++) r->pointSelected[i] = r->pointSelected[i] != 0;
    }
    DrawObjectOverlays(h);
  }
  FlushAllViewports();
  return 1;
}

// ---- Delete ----

int32_t DeleteCommand(void) {
  if (GetSelectedObjects(1) != 0) return 0;
  EraseRestore();
  for (ObjectHeader *h = FirstHeader, *next; h; h = next) {
    // The next pointer is read first because h may be deleted before the loop advances.
    next = h->next;
    const ObjectClass *c = HeaderClass(h);
    if (!c || !(h->flags & HEADER_SELECTED)) continue;
    // A nonzero result means the whole object goes; on zero the header stays and its overlays are
    // drawn again.
    if (c->DeleteSelected(h))
      DeleteHeader(h);
    else
      DrawObjectOverlays(h);
  }
  FlushAllViewports();
  return 1;
}

// Takes no account of selection, layer or class.
int32_t DeleteAllCommand(void) {
  for (ObjectHeader *h = FirstHeader, *next; h; h = next) {
    next = h->next;
    DeleteHeader(h);
  }
  RedrawAllViewports();
  return 1;
}

// ---- The zoom window's box ----

// Grows the box by p when its window projection lies in p0..p1.
static int32_t GrowByPointInRect(Viewport *vp, const double p[3], const double p0[2], const double p1[2],
                                 BoundingBox *box) {
  double w[2];
  // Edges count as inside, and p0 must hold the smaller coordinates or no point passes. A failed
  // projection returns before w is read.
  if (!WorldToWindowPoint(p, w, vp) || w[0] < p0[0] || w[0] > p1[0] || w[1] < p0[1] || w[1] > p1[1]) return 0;
  GrowBoxByPoint(box, p);
  return 1;
}

// The box is grown and not reset here, so a caller can gather several objects into one. For points
// and meshes, 0 means the box is unchanged; a mesh counts only while its points are on, and then
// only by those not hidden.
int32_t ObjectBoxInWindowRect(ObjectHeader *h, Viewport *vp, const double p0[2], const double p1[2],
                              BoundingBox *box) {
  if (h->classId == AgObjectClassId) return AgObjectBoxInWindowRect(h, vp, p0, p1, box);
  if (PointObject *p = PointOf(h)) return GrowByPointInRect(vp, p->point, p0, p1, box);
  int32_t grew = 0;
  if (MeshObject *m = MeshOf(h))
    if (m->pointsOn)
      for (int32_t i = 0; i < m->pointCount; i++)
        if (!m->pointHidden[i]) grew |= GrowByPointInRect(vp, m->points + 3 * (int64_t)i, p0, p1, box);
  return grew;
}
