// spotlight_object.cpp: the class "Spotlight": a light cone of the
// renderer kept as a model object and drawn as a wireframe of 34 segments
// (30 chords of the base circle, 4 lines to the apex), with SetHotspot.
// The Spotlight command itself asks for a cone with the cone input of the
// primitive commands.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/objects.h"
#include "display/palette.h"
#include "display/previews.h"
#include "display/transform_selected.h"
#include "display/view.h"
#include "document/layer.h"
#include "objects_internal.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "shell/settings.h"

// Keeps a light cone in two forms: the cone record with its hotspot, and a model-space wireframe
// made from it at creation. Regenerate projects the wireframe into a display list per viewport,
// and the two draw slots paint that list, so it has to exist before drawing. Drag previews and the
// bounding box work from the cone record instead. A transform therefore has to change both forms
// together, and rigid maps are the only kind accepted. Chunks and value arrays lead to the same
// constructor as duplicates.
SpotlightObject *SpotlightOf(ObjectHeader *h) {
  return h && SpotlightObjectClassId >= 0 && h->classId == SpotlightObjectClassId ? (SpotlightObject *)h
                                                                                   : NULL;
}

// Takes a cone by pointer and copies it, so the caller's record is left alone. Returns NULL if
// either allocation fails, with nothing leaked. The hotspot starts at the default; callers that
// have another value set it afterwards.
ObjectHeader *NewSpotlightObject(const ConeRecord *cone) {
  SpotlightObject *s = (SpotlightObject *)calloc(1, sizeof *s);
  if (!s) return NULL;
  s->wireframe = (double(*)[2][3])calloc(SPOTLIGHT_SEGMENTS, sizeof *s->wireframe);
  if (!s->wireframe) {
    free(s);
    return NULL;
  }
  InitHeader(&s->header, SpotlightObjectClassId, NULL);
  s->cone = *cone;
  // A cone given downwards is stored upwards with the x axis reversed: the
  // normal x cross y turns round with it, so the apex stays where it was.
  if (!(s->cone.height >= 0.0)) {
    // With origin 0, x axis (1,0,0), y axis (0,1,0) and height -5, the apex is (0,0,-5). Stored as
    // height 5 and x axis (-1,0,0), the normal becomes (0,0,-1) and the apex is again (0,0,-5).
    s->cone.height = fabs(s->cone.height);
    VecNegate(s->cone.frame.xaxis);
  }
  s->hotspot = SPOTLIGHT_DEFAULT_HOTSPOT;
  // The wireframe from the cone as given.
  const PlaneFrame *f = &cone->frame;
  const double r = cone->radius, h = cone->height;
  double n[3], apex[3];
  VecCross(f->xaxis, f->yaxis, n);
  VecUnitizeOrZero(n);
  PointAddScaled(f->origin, n, h, apex);
  CircleToSegments(f, r, s->wireframe, SPOTLIGHT_CIRCLE_SEGMENTS);
  // Plane coordinates of the four base points, a quarter turn apart, from which the side lines
  // rise to the apex.
  const double side[4][2] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
  for (int32_t i = 0; i < 4; i++) {
    // The side lines follow the circle's chords in the array, so with 30 chords they fill slots 30
    // to 33.
    double (*seg)[3] = s->wireframe[SPOTLIGHT_CIRCLE_SEGMENTS + i];
    PointAddScaled2(f->origin, f->xaxis, side[i][0], f->yaxis, side[i][1], seg[0]);
    memcpy(seg[1], apex, sizeof apex);
  }
  s->segmentCount = SPOTLIGHT_SEGMENTS;
  return &s->header;
}

static int32_t SpotlightObjectFree(ObjectHeader *h) {
  SpotlightObject *s = (SpotlightObject *)h;
  UnhookHeader(h);
  // The display lists and the wireframe are separate blocks reached through the object, so both go
  // before the object itself.
  FreeDisplayLists(ObjectListChain(h));
  free(s->wireframe);
  free(s);
  return 1;
}

static int32_t WholeObjectGoes(ObjectHeader *) { return 1; }

// The constructor resets the hotspot and leaves layer, colour and shine unset, so these are
// carried over here. Display lists are not copied; the duplicate gets its own when it is
// regenerated.
static ObjectHeader *SpotlightObjectDuplicate(ObjectHeader *h) {
  SpotlightObject *s = (SpotlightObject *)h;
  ObjectHeader *c = NewSpotlightObject(&s->cone);
  if (!c) return NULL;
  // The copy is made from the stored cone, so its wireframe matches the
  // source's even after transforms.
  memcpy(((SpotlightObject *)c)->wireframe, s->wireframe, SPOTLIGHT_SEGMENTS * sizeof *s->wireframe);
  c->flags |= h->flags & HEADER_SELECTED;
  c->layer = h->layer;
  memcpy(c->color, h->color, sizeof c->color);
  c->shine = h->shine;
  ((SpotlightObject *)c)->hotspot = s->hotspot;
  return c;
}

static int32_t SpotlightObjectRegenerate(ObjectHeader *h, Viewport *vp) {
  SpotlightObject *s = (SpotlightObject *)h;
  DisplayList *dl = GetOrCreateDisplayList(ObjectListChain(h), vp, SPOTLIGHT_SEGMENTS, 0);
  if (!dl) {
    ConsolePrint("Couldn't get a dlist for a cone object.\n");
    return 0;
  }
  // Emptied before the visibility test, so an object on a hidden layer ends with an empty list and
  // not the lines of an earlier view. The bounds are then taken from whatever count results.
  dl->lineCount = 0;
  if (ObjectLayerIsVisible(h) && dl->lineCapacity >= s->segmentCount)
    ProjectSegmentsToScreen(vp, s->wireframe, s->segmentCount, dl->lines, &dl->lineCount);
  BoundsOfScreenLines(dl->lines, dl->lineCount, &dl->screenBox);
  return 1;
}

// Relies on a list already made by SpotlightObjectRegenerate for this viewport; without one it
// prints a message and draws nothing.
void DrawSpotlightLines(ObjectHeader *h, Viewport *vp) {
  const DisplayList *dl = ObjectList(h, vp);
  if (!dl) {
    ConsolePrint("Couldn't find  dlist to paint a spotlight\n");
    return;
  }
  const uint8_t color =
      (h->flags & HEADER_SELECTED) ? g_SelectColorIndex : (uint8_t)ObjectLayerPaletteIndex(h);
  DrawObjectListSegments(dl, vp, color);
}

// This test and the one in SpotlightObjectDrawSelected are opposites on the selected flag, so a
// visible spotlight is painted in exactly one of the two passes.
static int32_t SpotlightObjectDrawNormal(ObjectHeader *h, Viewport *vp, InterruptFunction) {
  if (ObjectLayerIsVisible(h) && !(h->flags & HEADER_SELECTED)) DrawSpotlightLines(h, vp);
  return 1;
}

static int32_t SpotlightObjectDrawSelected(ObjectHeader *h, Viewport *vp, InterruptFunction) {
  if (ObjectLayerIsVisible(h) && (h->flags & HEADER_SELECTED)) DrawSpotlightLines(h, vp);
  return 1;
}

// The cone mapped as the transform slot maps it.
static void MapCone(ConeRecord *cone, PointMapFunction map, void *context, int32_t mirror) {
  // Radius and height travel as an array because the transform may write back both, along with the
  // frame.
  double extents[2] = {cone->radius, cone->height};
  TransformConeFrame(&cone->frame, extents, map, context, mirror);
  cone->radius = extents[0];
  cone->height = extents[1];
}

static int32_t SpotlightObjectDynamicDraw(ObjectHeader *h, Viewport *vp, InterruptFunction interrupt,
                                          PointMapFunction map, void *context, int32_t whole,
                                          void *) {
  // A drag of points (not of whole objects) has nothing of a spotlight to
  // show.
  if (whole != 1) return 1;
  // Asked before any pen is selected, so stopping here leaves the window DC as it was.
  if (interrupt && interrupt()) return 0;
  SpotlightObject *s = (SpotlightObject *)h;
  // The map is applied to a copy; the stored cone changes in SpotlightObjectTransform alone.
  ConeRecord cone = s->cone;
  if (map) MapCone(&cone, map, context, 0);
  HGDIOBJ old = NULL;
  if (!g_HardCopyDrawing)
    old = SelectObject(vp->windowDC, (h->flags & HEADER_SELECTED) ? (HGDIOBJ)g_SelectPen
                                                                   : GetStockObject(BLACK_PEN));
  // The preview is drawn from the mapped cone as a ShapeInput, without touching the wireframe or
  // the display lists.
  ShapeInput shape = {};
  shape.frame = cone.frame;
  shape.a = cone.radius;
  shape.b = cone.height;
  DrawCone3d(vp, &shape, DRAW_WINDOW);
  if (old) SelectObject(vp->windowDC, old);
  return 1;
}

static int32_t SpotlightObjectGetBox(ObjectHeader *h, BoundingBox *box) {
  BoxRecord b;
  ConeBaseBoxFrame(&((SpotlightObject *)h)->cone, &b);
  BoxFrameBoundingBox(&b, box);
  return 1;
}

// A cone record has one radius and one height, so it can't describe what a general map such as a
// shear would make of it.
static int32_t SpotlightObjectCanTransform(ObjectHeader *, PointMapFunction, void *, int32_t kind,
                                           int32_t) {
  return kind == TRANSFORM_RIGID;
}

static int32_t SpotlightObjectTransform(ObjectHeader *h, PointMapFunction map, void *context,
                                        int32_t kind, int32_t mirror) {
  if (kind != TRANSFORM_RIGID) return 0;
  SpotlightObject *s = (SpotlightObject *)h;
  // The cone and the wireframe are mapped by the same function so that they keep describing one
  // shape. The screen lines in the display lists are not updated here and stay old until the
  // object is regenerated.
  MapCone(&s->cone, map, context, mirror);
  for (int32_t i = 0; i < s->segmentCount; i++) {
    map(s->wireframe[i][0], s->wireframe[i][0], context);
    map(s->wireframe[i][1], s->wireframe[i][1], context);
  }
  return 1;
}

// The twelve values are the origin (0 to 2), x axis (3 to 5), y axis (6 to 8), radius (9), height
// (10) and hotspot (11). A negative height is allowed, as the constructor turns the cone round.
ObjectHeader *NewSpotlightFromValues(const double v[12]) {
  ConeRecord cone;
  memcpy(cone.frame.origin, v, 3 * sizeof(double));
  memcpy(cone.frame.xaxis, v + 3, 3 * sizeof(double));
  memcpy(cone.frame.yaxis, v + 6, 3 * sizeof(double));
  cone.radius = v[9];
  cone.height = v[10];
  ObjectHeader *h = NewSpotlightObject(&cone);
  if (h) ((SpotlightObject *)h)->hotspot = v[11];
  return h;
}

ObjectHeader *SpotlightObjectReadChunk(ObjectHeader *, const uint8_t *chunk, size_t size) {
  // Any other size is refused before reading, since the loop below goes up to the double at offset
  // 88 and so needs 96 bytes.
  if (size != OLD_SPOTLIGHT_CHUNK_BYTES) {
    ConsolePrint("Bogus Spotlight Chunk\n");
    return NULL;
  }
  double v[12];
  for (int i = 0; i < 12; i++) v[i] = LeDoubleAt(chunk + 8 * i);
  return NewSpotlightFromValues(v);
}

// Gives the plane of the base circle as stored, so its x axis is the reversed one if the cone was
// created with a negative height.
static int32_t SpotlightObjectGetPlane(ObjectHeader *h, PlaneFrame *plane) {
  *plane = ((SpotlightObject *)h)->cone.frame;
  return 1;
}

static int32_t NoRenderMesh(ObjectHeader *, RenderMeshInfo *) { return 0; }

static int32_t SpotlightObjectPickInRect(ObjectHeader *h, Viewport *vp, const double c0[2],
                                         const double c1[2]) {
  return ListObjectPickInRect(h, vp, c0, c1, NULL);
}

// The slots for picking, screen rectangle and dropping or resetting viewport data are the shared
// ones for objects with display lists.
void FillSpotlightClass(ObjectClass *c) {
  c->Free = SpotlightObjectFree;
  c->DropViewportData = ListObjectDropViewportData;
  c->DeleteSelected = WholeObjectGoes;
  c->Duplicate = SpotlightObjectDuplicate;
  c->ResetDisplay = ListObjectResetDisplay;
  c->Regenerate = SpotlightObjectRegenerate;
  c->DrawNormal = SpotlightObjectDrawNormal;
  c->DrawSelected = SpotlightObjectDrawSelected;
  c->DynamicDraw = SpotlightObjectDynamicDraw;
  c->GetBox = SpotlightObjectGetBox;
  c->GetScreenRect = ListObjectScreenRect;
  c->CanTransform = SpotlightObjectCanTransform;
  c->Transform = SpotlightObjectTransform;
  c->ReadChunk = SpotlightObjectReadChunk;
  c->GetPlane = SpotlightObjectGetPlane;
  c->GetRenderMesh = NoRenderMesh;
  FillNoPointsSlots(c);
  c->PickAtPoint = ListObjectPickAtPoint;
  c->PickInRect = SpotlightObjectPickInRect;
}

int32_t InitSpotlightClass(void) {
  ObjectClass c = {};
  FillSpotlightClass(&c);
  return RegisterObjectClass(SPOTLIGHT_CLASS_NAME, &c, &SpotlightObjectClassId) >= 0;
}

// The number is asked for once and given to every selected spotlight; if none is obtained, nothing
// changes. No redraw data needs rebuilding, because the hotspot plays no part in the wireframe.
int32_t SetHotspotCommand(void) {
  double value = 0.0;
  if (GetNumber("Set spotlight hotspot to what?", 0, &value) != 0) return 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if ((h->flags & HEADER_SELECTED) && SpotlightOf(h)) SpotlightOf(h)->hotspot = value;
  return 1;
}
