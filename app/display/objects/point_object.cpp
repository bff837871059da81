// point_object.cpp: the class "Point": a single point of the model, drawn
// straight from its position in every overlay pass (it keeps no display
// list), shown as a marker, or as an annotation dot or arrow when its user
// data carries the annotation keys; and the Point command.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag_point.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/palette.h"
#include "display/view.h"
#include "document/layer.h"
#include "objects_internal.h"
#include "shell/console.h"
#include "shell/settings.h"

// Implements a point as a bare position in the object table, with no cached screen lines.
// InitPointClass registers the slots that FillPointClass collects, and those slots cast the header
// straight to PointObject, while outside callers go through PointOf, which yields NULL for other
// classes. Drawing, boxes and picking project the stored position anew on each call, so a
// transform has just the one triple to change. The kernel point is a side copy, refreshed on
// request.
PointObject *PointOf(ObjectHeader *h) {
  return h && PointObjectClassId >= 0 && h->classId == PointObjectClassId ? (PointObject *)h : NULL;
}

// The zeroed allocation matters: pickPoint starts as NULL, which is how PointObjectKernelPoint
// knows that no kernel point has been built yet. Returns NULL when memory runs out. The new object
// is not in the document; the caller adds it.
ObjectHeader *NewPointHeader(const double p[3]) {
  PointObject *o = (PointObject *)calloc(1, sizeof *o);
  if (!o) return NULL;
  InitHeader(&o->header, PointObjectClassId, NULL);
  memcpy(o->point, p, sizeof o->point);
  return &o->header;
}

// Builds the kernel point on first use and keeps it for later calls. The coordinates are copied on
// every call, because PointObjectTransform changes the position without touching this copy. The
// object owns the result and deletes it in PointObjectFree, so callers must not free it or hold it
// beyond the object's life.
AG_POINT *PointObjectKernelPoint(ObjectHeader *h) {
  PointObject *o = PointOf(h);
  if (!o) return NULL;
  if (!o->pickPoint) o->pickPoint = ag_bld_pnt(3, NULL);
  if (o->pickPoint && o->pickPoint->array) memcpy(o->pickPoint->array, o->point, sizeof o->point);
  return o->pickPoint;
}

static int32_t PointObjectFree(ObjectHeader *h) {
  // The header is unhooked while its memory is still valid; the kernel point goes next, since its
  // pointer lives inside the block freed last.
  UnhookHeader(h);
  AG_OB *pick = ((PointObject *)h)->pickPoint;
  if (pick) ag_ob_delete(&pick);
  free(h);
  return 1;
}

static int32_t PointNothing(ObjectHeader *) { return 1; }
static int32_t PointNothingInViewport(ObjectHeader *, Viewport *) { return 1; }
static int32_t PointDrawNothing(ObjectHeader *, Viewport *, InterruptFunction) { return 1; }

// Copies the position, layer, colour, shine and the selected flag, no other flag. The kernel point
// is left NULL in the copy, so the two objects cannot delete the same one.
static ObjectHeader *PointObjectDuplicate(ObjectHeader *h) {
  ObjectHeader *c = NewPointHeader(((PointObject *)h)->point);
  if (!c) return NULL;
  c->layer = h->layer;
  memcpy(c->color, h->color, sizeof c->color);
  c->shine = h->shine;
  c->flags |= h->flags & HEADER_SELECTED;
  return c;
}

// DrawAnnotateArrow: the arrow of a point's "ZtAnnotateArrow" value (a
// vector of 3 doubles) from the point to the point plus the vector.  A
// value too short to hold the vector draws nothing.
void DrawAnnotateArrow(ObjectHeader *h, Viewport *vp, int32_t target, double size) {
  PointObject *o = PointOf(h);
  ObjectUserData *u = o ? FindUserData(h, ANNOTATE_ARROW_KEY) : NULL;
  if (!u || !u->value || u->size < ANNOTATE_ARROW_MIN_BYTES) return;
  double v[3], tip[3];
  memcpy(v, u->value, sizeof v);
  PointAddVec(o->point, v, tip);
  DrawAnnotationArrowHead(vp, o->point, tip, target, size);
}

// The dot: a black circle around the point's pixel as wide as the text
// plus the margin on each side, the text in white inside it.
static void DrawAnnotateDot(PointObject *o, Viewport *vp, const ObjectUserData *u) {
  int16_t px[2];
  const double sign = g_ScreenYSign;
  // The projection runs with the y sign forced to -1 because the pixel is used directly in GDI
  // calls on the memory DC. The global is restored before the early return below, or later
  // projections would inherit the forced sign.
  g_ScreenYSign = -1.0;
  const int32_t inside = WorldToScreenPixel(o->point, px, vp);
  g_ScreenYSign = sign;
  if (!inside) return;
  // The text is bounded by the value's size, never by a terminating zero
  // the file may not have given.
  const char *text = (const char *)u->value;
  size_t n = 0;
  while (text && n < u->size && text[n]) n++;
  HDC dc = vp->memoryDC;
  RECT r = {0, 0, 0, 0};
  // DT_CALCRECT measures the text into r without drawing it. The larger side then sizes the
  // circle: text 20 wide and 13 high gives a 20 by 20 square before the margin.
  DrawTextA(dc, text ? text : "", (int)n, &r, DT_CALCRECT | DT_CENTER);
  const int32_t w = r.right - r.left, hgt = r.bottom - r.top;
  const int32_t s = w > hgt ? w : hgt;
  IntRect circle;
  RectAroundScreenPoint(px, s, s, ANNOTATE_DOT_MARGIN, &circle);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, circle.left, circle.top, circle.right, circle.bottom);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  const COLORREF oldColor = SetTextColor(dc, RGB(255, 255, 255));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  IntRect box;
  RectAroundScreenPoint(px, w, hgt, 0, &box);
  RECT t = {box.left, box.top, box.right, box.bottom};
  DrawTextA(dc, text ? text : "", (int)n, &t, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldColor);
  SelectObject(dc, oldBrush);
}

// Draws selected and unselected points alike, as the DrawNormal slot does nothing; the flag
// decides just the colour. The raster target and colour are set before any drawing. A point with
// both annotation keys gets dot and arrow, and the plain marker appears when neither key is
// present.
int32_t PointObjectDrawSelected(ObjectHeader *h, Viewport *vp, InterruptFunction) {
  PointObject *o = (PointObject *)h;
  if (!ObjectLayerIsVisible(h) || vp->hidden) return 1;
  SetRasterTarget(vp);
  SetRasterColor((h->flags & HEADER_SELECTED) ? g_SelectColorIndex : (uint8_t)ObjectLayerPaletteIndex(h));
  const ObjectUserData *dot = FindUserData(h, ANNOTATE_DOT_KEY);
  const ObjectUserData *arrow = FindUserData(h, ANNOTATE_ARROW_KEY);
  if (dot) DrawAnnotateDot(o, vp, dot);
  if (arrow) {
    HGDIOBJ old = SelectObject(vp->memoryDC, GetStockObject(BLACK_BRUSH));
    DrawAnnotateArrow(h, vp, DRAW_RASTER, ANNOTATE_ARROW_SIZE);
    SelectObject(vp->memoryDC, old);
  }
  if (!dot && !arrow) DrawPointMarker(vp, o->point, DRAW_RASTER);
  return 1;
}

static int32_t PointObjectDynamicDraw(ObjectHeader *h, Viewport *vp, InterruptFunction,
                                      PointMapFunction map, void *context, int32_t, void *) {
  double p[3];
  // Works on a copy, so a drag preview leaves the stored position alone. A null map draws the
  // point where it is.
  memcpy(p, ((PointObject *)h)->point, sizeof p);
  if (map) map(p, p, context);
  HGDIOBJ oldPen = NULL, oldBrush = NULL;
  // In hard copy the DC keeps the pen and brush it already has; the old handles then stay NULL and
  // the restoring lines below are skipped.
  if (!g_HardCopyDrawing) {
    oldPen = SelectObject(vp->windowDC, (h->flags & HEADER_SELECTED) ? (HGDIOBJ)g_SelectPen
                                                                      : GetStockObject(BLACK_PEN));
    oldBrush = SelectObject(vp->windowDC, GetStockObject(WHITE_BRUSH));
  }
  DrawPointMarker(vp, p, DRAW_WINDOW);
  if (oldBrush) SelectObject(vp->windowDC, oldBrush);
  if (oldPen) SelectObject(vp->windowDC, oldPen);
  return 1;
}

// The box has no extent, min and max being the same point, yet it counts as valid so that the
// point takes part in the model's bounds.
static int32_t PointObjectGetBox(ObjectHeader *h, BoundingBox *box) {
  const double *p = ((PointObject *)h)->point;
  box->valid = 1;
  memcpy(box->min, p, sizeof box->min);
  memcpy(box->max, p, sizeof box->max);
  return 1;
}

// Returns 1 in every case; a point that can't be projected is reported by the all-zero rectangle,
// not by the result.
int32_t PointObjectGetScreenRect(ObjectHeader *h, Viewport *vp, double rect[4]) {
  double s[2];
  rect[0] = rect[1] = rect[2] = rect[3] = 0.0;
  if (!WorldToScreen(((PointObject *)h)->point, s, vp)) return 1;
  const double r[4] = {s[0] - POINT_SCREEN_HALF, s[1] - POINT_SCREEN_HALF, s[0] + POINT_SCREEN_HALF,
                       s[1] + POINT_SCREEN_HALF};
  const double w = vp->width - 1, hgt = vp->height - 1;
  // A square off the viewport leaves the rectangle empty: such a point is
  // never erased nor picked there.
  if (r[2] < 0 || r[0] > w || r[3] < 0 || r[1] > hgt) return 1;
  // The square is cut to the last pixel of the viewport. If the half size were 3 and the width
  // 640, a point at x = 638 would span 635 to 641 and be stored as 635 to 639.
  rect[0] = fmax(r[0], 0.0);
  rect[1] = fmax(r[1], 0.0);
  rect[2] = fmin(r[2], w);
  rect[3] = fmin(r[3], hgt);
  return 1;
}

// Any map is accepted, rigid or not, because a single position has no shape that a map could
// distort.
static int32_t PointCanTransform(ObjectHeader *, PointMapFunction, void *, int32_t, int32_t) { return 1; }

static int32_t PointObjectTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t,
                                    int32_t) {
  double *p = ((PointObject *)h)->point;
  // Source and destination are the same array, so a map must read its input before overwriting it.
  map(p, p, context);
  return 1;
}

ObjectHeader *PointObjectReadChunk(ObjectHeader *, const uint8_t *chunk, size_t size) {
  // The size is checked first because the reads below take 24 bytes, three doubles at offsets 0, 8
  // and 16.
  if (size != OLD_POINT_CHUNK_BYTES) {
    ConsolePrint("Bogus Point Chunk!\n");
    return NULL;
  }
  const double p[3] = {LeDoubleAt(chunk), LeDoubleAt(chunk + 8), LeDoubleAt(chunk + 16)};
  return NewPointHeader(p);
}

static int32_t PointNoPlane(ObjectHeader *, PlaneFrame *) { return 0; }
static int32_t PointNoMesh(ObjectHeader *, RenderMeshInfo *) { return 0; }

static int32_t PointObjectPickAtPoint(ObjectHeader *h, Viewport *vp, const double point[2],
                                      double radius, double *distance) {
  double s[2];
  if (!WorldToScreen(((PointObject *)h)->point, s, vp)) return 0;
  // The caller's position is const, so the y flip is done on a copy.
  double q[2] = {point[0], point[1]};
  FlipScreenPointY(vp, q);
  double d2 = 0.0;
  if (!PickControlPoint(s, vp, q, radius, &d2)) return 0;
  // PickControlPoint gives a squared distance, hence the root. The caller's value is written on a
  // hit alone, and may be NULL.
  if (distance) *distance = sqrt(d2);
  return 1;
}

static int32_t PointObjectPickInRect(ObjectHeader *h, Viewport *vp, const double c0[2],
                                     const double c1[2]) {
  double s[2];
  if (!WorldToScreen(((PointObject *)h)->point, s, vp)) return 0;
  double r[4] = {c0[0], c0[1], c1[0], c1[1]};
  FlipScreenRectY(vp, r);
  // The corners may come in any order, and the flip can swap top and bottom, so each axis is
  // sorted here. Corners at x = 50 and x = 10 accept 10 to 50, both edges included.
  return s[0] >= fmin(r[0], r[2]) && s[0] <= fmax(r[0], r[2]) && s[1] >= fmin(r[1], r[3]) &&
         s[1] <= fmax(r[1], r[3]);
}

// The viewport slots do nothing but report success, since a point holds no per-viewport data to
// drop, reset or rebuild.
void FillPointClass(ObjectClass *c) {
  c->Free = PointObjectFree;
  c->DropViewportData = PointNothingInViewport;
  c->DeleteSelected = PointNothing;
  c->Duplicate = PointObjectDuplicate;
  c->ResetDisplay = PointNothingInViewport;
  c->Regenerate = PointNothingInViewport;
  c->DrawNormal = PointDrawNothing;
  c->DrawSelected = PointObjectDrawSelected;
  c->DynamicDraw = PointObjectDynamicDraw;
  c->GetBox = PointObjectGetBox;
  c->GetScreenRect = PointObjectGetScreenRect;
  c->CanTransform = PointCanTransform;
  c->Transform = PointObjectTransform;
  c->ReadChunk = PointObjectReadChunk;
  c->GetPlane = PointNoPlane;
  c->GetRenderMesh = PointNoMesh;
  FillNoPointsSlots(c);
  c->PickAtPoint = PointObjectPickAtPoint;
  c->PickInRect = PointObjectPickInRect;
}

int32_t InitPointClass(void) {
  // Zeroed first, so a slot that is not filled is null and not stack garbage.
  ObjectClass c = {};
  FillPointClass(&c);
  return RegisterObjectClass(POINT_CLASS_NAME, &c, &PointObjectClassId) >= 0;
}

int32_t PointCommand(void) {
  GETPOINT gp;
  InitGetPoint(&gp);
  // A nonzero result means no point was obtained, and the command ends before anything is created.
  if (GetPoint(&gp) != 0) return 0;
  ObjectHeader *h = NewPointHeader(gp.point);
  if (!h) return 0;
  AddObjectToDocument(h);
  return 1;
}
