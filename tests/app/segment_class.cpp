// The test-only object class "TestSegments" (see segment_class.h).
#include "segment_class.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/input.h"
#include "display/palette.h"
#include "display/view.h"
#include "display/vec_math.h"

// Implements an object class as a table of slot functions over SegmentObject, so that tests can
// see which slots get called. Creation fills the end points, Regenerate turns them into a
// viewport's display list, and the drawing, picking and screen-rectangle slots then work from that
// list alone. The viewport slots append to g_SlotCalls, which grows until a caller empties it.
// Registration has to come before creation, because new headers take the id held in
// SegmentClassId.
std::vector<SlotCall> g_SlotCalls;
int32_t g_SegmentFrees;
int32_t SegmentClassId = -1;

// The cast holds only because the header is the first member of SegmentObject; moving it would
// break each slot.
static SegmentObject *Seg(ObjectHeader *h) { return (SegmentObject *)h; }

static void Log(const char *slot, ObjectHeader *h, struct Viewport *vp, int32_t color = -1) {
  g_SlotCalls.push_back({slot, h, vp, color});
}

// Unhooking comes first, while the header is still readable. The last free releases the whole
// SegmentObject, since the header sits at its start, so the arrays and lists must go before it.
static int32_t SegFree(ObjectHeader *h) {
  UnhookHeader(h);
  FreeDisplayLists(&Seg(h)->lists);
  free(Seg(h)->ends);
  free(Seg(h)->endFlags);
  free(h);
  g_SegmentFrees++;
  return 1;
}

static int32_t SegDropViewportData(ObjectHeader *h, struct Viewport *vp) {
  Log("DropViewportData", h, vp);
  FreeViewportDisplayList(&Seg(h)->lists, vp);
  return 1;
}

static int32_t SegDeleteSelected(ObjectHeader *) { return 1; }

// Builds a fresh object from the same end points, then overlays the source's header to carry over
// its attributes. Point flags, pointsOn, refuse and the display lists are not carried over: the
// copy starts with none set.
static ObjectHeader *SegDuplicate(ObjectHeader *h) {
  SegmentObject *s = Seg(h);
  ObjectHeader *copy = NewSegmentObject(s->ends, s->endCount / 2);
  if (!copy) return NULL;
  // Saved because the overlay replaces objectData with the source's pointer; restoring it keeps
  // the copy tied to its own arrays.
  ObjectHeader keep = *copy;
  *copy = *h;
  // The copy is on no list, and clearing the other pointers keeps two headers from owning the same
  // memory.
  copy->next = copy->prev = NULL;
  copy->userData = NULL;
  copy->spareText = copy->textureFile = copy->bumpFile = NULL;
  copy->objectData = keep.objectData;
  return copy;
}

// The list keeps its memory: a redraw after the first allocates nothing.
static int32_t SegResetDisplay(ObjectHeader *h, struct Viewport *vp) {
  Log("ResetDisplay", h, vp);
  DisplayList *dl = FindDisplayList(Seg(h)->lists, vp);
  if (dl) dl->lineCount = dl->pointCount = 0;
  return 1;
}

// Viewports without a frame buffer (the document tests' stand-ins) get no
// list.
static int32_t SegRegenerate(ObjectHeader *h, struct Viewport *vp) {
  Log("Regenerate", h, vp);
  // The call is logged before this test, so tests see it even for a viewport that gets no list.
  if (!vp->rows) return 1;
  SegmentObject *s = Seg(h);
  DisplayList *dl = GetOrCreateDisplayList(&s->lists, vp, 0, 0);
  if (!dl) return 0;
  // Emptied first so that regenerating twice does not leave the segments in the list twice.
  dl->lineCount = 0;
  if (!AddWorldSegmentsToDisplayList(dl, (const double(*)[2][3])s->ends, s->endCount / 2)) return 0;
  BoundsOfScreenLines(dl->lines, dl->lineCount, &dl->screenBox);
  return 1;
}

static void DrawList(ObjectHeader *h, struct Viewport *vp, uint8_t color) {
  const DisplayList *dl = FindDisplayList(Seg(h)->lists, vp);
  if (!dl || !vp->rows) return;
  SetRasterTarget(vp);
  SetRasterColor(color);
  DrawDisplayList(dl);
}

// An interrupt returns 0 before anything is logged. A selected object returns 1 without drawing or
// logging, leaving it to SegDrawSelected, so one redraw pass through both slots paints it once.
static int32_t SegDrawNormal(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt) {
  if (interrupt && interrupt()) return 0;
  if (!(h->flags & HEADER_SELECTED)) {
    Log("DrawNormal", h, vp, ObjectLayerPaletteIndex(h));
    DrawList(h, vp, (uint8_t)ObjectLayerPaletteIndex(h));
  }
  return 1;
}

static int32_t SegDrawSelected(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt) {
  if (interrupt && interrupt()) return 0;
  if (h->flags & HEADER_SELECTED) {
    Log("DrawSelected", h, vp);
    DrawList(h, vp, g_SelectColorIndex);
  }
  return 1;
}

// Records the call only; no pixels are drawn.
static int32_t SegDynamicDraw(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt,
                              PointMapFunction, void *, int32_t, void *) {
  if (interrupt && interrupt()) return 0;
  Log("DynamicDraw", h, vp);
  return 1;
}

static int32_t SegGetBox(ObjectHeader *h, struct BoundingBox *box) {
  SegmentObject *s = Seg(h);
  // The first point seeds both corners, as valid stays 0 until its three coordinates are stored.
  // An object from NewSegmentAt(5) gives min (5, 0, 0) and max (5, 1, 0); one without points
  // leaves the box invalid.
  box->valid = 0;
  for (int32_t i = 0; i < s->endCount; i++) {
    const double *p = s->ends + 3 * i;
    for (int k = 0; k < 3; k++) {
      if (!box->valid || p[k] < box->min[k]) box->min[k] = p[k];
      if (!box->valid || p[k] > box->max[k]) box->max[k] = p[k];
    }
    box->valid = 1;
  }
  return 1;
}

static int32_t SegGetScreenRect(ObjectHeader *h, struct Viewport *vp, double *rect) {
  const DisplayList *dl = FindDisplayList(Seg(h)->lists, vp);
  if (!dl) return 0;
  const ScreenRect &b = dl->screenBox;
  rect[0] = b.left, rect[1] = b.top, rect[2] = b.right, rect[3] = b.bottom;
  return 1;
}

static int32_t SegCanTransform(ObjectHeader *, PointMapFunction, void *, int32_t, int32_t) {
  return 1;
}

static int32_t SegTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t,
                            int32_t) {
  SegmentObject *s = Seg(h);
  // Each point is mapped in place, so the map receives the same address for input and output.
  // Display lists keep the old positions until Regenerate runs.
  for (int32_t i = 0; i < s->endCount; i++) map(s->ends + 3 * i, s->ends + 3 * i, context);
  return 1;
}

// The class has no chunk of the old scene files.
static ObjectHeader *SegReadChunk(ObjectHeader *, const uint8_t *, size_t) { return NULL; }

static int32_t SegGetPlane(ObjectHeader *, struct PlaneFrame *) { return 0; }

static int32_t SegGetRenderMesh(ObjectHeader *, struct RenderMeshInfo *) { return 0; }

static int32_t SegPointsOn(ObjectHeader *h) {
  if (Seg(h)->refuse) return 0;
  Seg(h)->pointsOn = 1;
  return 1;
}

static int32_t SegPointsOff(ObjectHeader *h) {
  Seg(h)->pointsOn = 0;
  // Clears the point selection, so showing the points again starts with none selected.
  memset(Seg(h)->endFlags, 0, (size_t)Seg(h)->endCount);
  return 1;
}

static int32_t SegPointsAreOn(ObjectHeader *h) { return Seg(h)->pointsOn; }

// Hands out malloc'd copies that the caller owns until SegPutEditPoints takes them back. Any of
// the three outputs may be null, and 0 with nothing written means the points are off.
static int32_t SegGetEditPoints(ObjectHeader *h, double **points, uint8_t **flags,
                                int32_t *count) {
  SegmentObject *s = Seg(h);
  if (!s->pointsOn) return 0;
  if (points) {
    *points = (double *)malloc(sizeof(double) * 3 * (size_t)s->endCount);
    memcpy(*points, s->ends, sizeof(double) * 3 * (size_t)s->endCount);
  }
  if (flags) {
    *flags = (uint8_t *)malloc((size_t)s->endCount);
    memcpy(*flags, s->endFlags, (size_t)s->endCount);
  }
  if (count) *count = s->endCount;
  return 1;
}

// Stores the edited flags, then frees both arrays and nulls the caller's pointers. The coordinates
// are released without being read, so s->ends stays as it was.
static int32_t SegPutEditPoints(ObjectHeader *h, double **points, uint8_t **flags,
                                int32_t *count) {
  SegmentObject *s = Seg(h);
  if (flags && *flags) memcpy(s->endFlags, *flags, (size_t)s->endCount);
  if (points) {
    free(*points);
    *points = NULL;
  }
  if (flags) {
    free(*flags);
    *flags = NULL;
  }
  if (count) *count = 0;
  return 1;
}

static int32_t SegSelect(ObjectHeader *h) {
  if (Seg(h)->refuse) return 0;
  h->flags |= HEADER_SELECTED;
  return 1;
}

static int32_t SegUnselect(ObjectHeader *h) {
  // While points are shown this clears only the point selection and leaves HEADER_SELECTED alone;
  // the object itself is unselected only with points off.
  if (Seg(h)->pointsOn) memset(Seg(h)->endFlags, 0, (size_t)Seg(h)->endCount);
  else h->flags &= ~HEADER_SELECTED;
  return 1;
}

// The window point taken to the raster sense of the display list.
static void ToRaster(const struct Viewport *vp, const double in[2], double out[2]) {
  out[0] = in[0];
  out[1] = in[1];
  FlipScreenPointY(vp, out);
}

static int32_t SegPickAtPoint(ObjectHeader *h, struct Viewport *vp, const double *point,
                              double radius, double *distance) {
  const DisplayList *dl = FindDisplayList(Seg(h)->lists, vp);
  if (!dl) return 0;
  double q[2], d2 = 0.0;
  ToRaster(vp, point, q);
  if (HitTestScreenSegments(q, radius, dl->lines, dl->lineCount, 1, &d2) < 0) return 0;
  // The hit test reports a squared distance, hence the root; a miss returns earlier and leaves
  // distance untouched.
  if (distance) *distance = sqrt(d2);
  return 1;
}

static int32_t SegPickInRect(ObjectHeader *h, struct Viewport *vp, const double *c0,
                             const double *c1) {
  const DisplayList *dl = FindDisplayList(Seg(h)->lists, vp);
  if (!dl) return 0;
  double a[2], b[2];
  ToRaster(vp, c0, a);
  ToRaster(vp, c1, b);
  // Sorted after the flip, because reversing y swaps which corner is lower, and the two corners
  // may come in either order.
  const double lo[2] = {fmin(a[0], b[0]), fmin(a[1], b[1])};
  const double hi[2] = {fmax(a[0], b[0]), fmax(a[1], b[1])};
  return SegmentsCrossRect(lo, hi, dl->lines, dl->lineCount) >= 0;
}

// Filled by position, so the entries must follow the member order of ObjectClass.
static const ObjectClass s_SegmentSlots = {
    NULL,           SegFree,          SegDropViewportData, SegDeleteSelected, SegDuplicate,
    SegResetDisplay, SegRegenerate,   SegDrawNormal,       SegDrawSelected,   SegDynamicDraw,
    SegGetBox,      SegGetScreenRect, SegCanTransform,     SegTransform,      SegReadChunk,
    SegGetPlane,    SegGetRenderMesh, SegPointsOn,         SegPointsOff,      SegPointsAreOn,
    SegGetEditPoints, SegPutEditPoints, SegSelect,         SegUnselect,       SegPickAtPoint,
    SegPickInRect};

int32_t RegisterSegmentClass(const char *name) {
  return RegisterObjectClass(name, &s_SegmentSlots, &SegmentClassId);
}

ObjectHeader *NewSegmentObject(const double *segments, int32_t n) {
  SegmentObject *s = (SegmentObject *)calloc(1, sizeof *s);
  if (!s) return NULL;
  s->endCount = 2 * n;
  s->ends = (double *)calloc((size_t)(3 * s->endCount), sizeof(double));
  // Asks for at least one byte, since calloc of zero may return null and would look like a memory
  // failure.
  s->endFlags = (uint8_t *)calloc((size_t)s->endCount ? (size_t)s->endCount : 1, 1);
  if (!s->ends || !s->endFlags) {
    free(s->ends);
    free(s->endFlags);
    free(s);
    return NULL;
  }
  // For n = 1 endCount is 2, so 6 doubles are copied; the caller keeps its own array.
  memcpy(s->ends, segments, sizeof(double) * 3 * (size_t)s->endCount);
  InitHeader(&s->header, SegmentClassId, s);
  return &s->header;
}

ObjectHeader *NewSegmentAt(double x) {
  const double seg[6] = {x, 0, 0, x, 1, 0};
  return NewSegmentObject(seg, 1);
}

std::vector<SlotCall> CallsOf(const char *slot) {
  std::vector<SlotCall> v;
  for (const SlotCall &c : g_SlotCalls)
    if (c.slot == slot) v.push_back(c);
  return v;
}
