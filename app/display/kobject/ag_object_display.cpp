// ag_object_display.cpp: the drawing, picking and selection slots of
// kernel objects over their hanger records: regeneration of each record's
// display list, drawing in the layer or selection colour, drawing while
// dragged, picks at a point and in a rectangle, and the selection words.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "kobject_internal.h"
#include "display/bezier_screen.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/palette.h"
#include "display/view.h"
#include "document/document.h"
#include "shell/console.h"
#include "shell/prompt.h"

// ---- Screen tessellation ----

struct ChordSink {
  DisplayList *dl;
  int32_t failed;
};

// Called once per chord with the ChordSink passed as user. The ends are narrowed to the 16 bits
// that ScreenSegment stores, so they must already lie between -32768 and 32767. The curve
// parameters of the chord aren't needed here.
static int AddChord(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double, double, void *user) {
  ChordSink *s = (ChordSink *)user;
  const ScreenSegment seg = {(int16_t)x0, (int16_t)y0, (int16_t)x1, (int16_t)y1};
  if (!AddDisplayLine(s->dl, &seg)) s->failed = 1;
  return 0;
}

void TessellateBezierToScreen(DisplayList *dl, const AF_BEZIER *b, Viewport *vp,
                              const double xf[16], double tolerance) {
  // Only rational 3D pieces are handled, because the control points are read as four doubles each.
  // Any other piece adds no lines.
  if (!dl || !b || b->dim != 3 || !b->is_rat) return;
  ChordSink s = {dl, 0};
  TessellateBezier(b->cv, b->order, vp, xf, tolerance, AddChord, &s);
}

// ---- Regeneration ----

// Records whose extras (direction arrows, control points) may reach
// anywhere cover the whole viewport.
static int32_t CoversViewport(const HangerRecord *r) {
  // The arrows and the control polygon are drawn straight to the raster by DrawHangerDisplayList
  // and are not lines of the list, so a box measured from the lines would miss them.
  const int type = ag_type(r->object);
  return (type == AG_ID_TEDGE && r->edgeDirection) || (type == AG_ID_FACE && r->faceDirection) ||
         r->pointsMode;
}

// Refills one record's list for one viewport. The children must already have been regenerated for
// the same viewport, since their boxes are merged into this one at the end.
static int32_t RegenRecord(HangerRecord *r, Viewport *vp) {
  DisplayList *dl = GetOrCreateDisplayList(&r->lists, vp, REGEN_LIST_LINES, 0);
  if (!dl) {
    ConsolePrint("Can't allocate display list\n");
    return 0;
  }
  // The counts go to zero before the layer test, so a record on an invisible layer ends with an
  // empty list and not with the lines of an earlier regeneration.
  dl->lineCount = dl->pointCount = 0;
  if (ObjectLayerIsVisible(r->header)) {
    for (int32_t i = 0; i < r->bezlist.count; i++) {
      // The poll comes once per REGEN_POLL_PIECES pieces and not before the first. An interrupt
      // keeps the lines made so far; the list is still trimmed and boxed, and the function returns
      // 1 as for a complete one.
      if (i > 0 && i % REGEN_POLL_PIECES == 0 && ViewportInterrupt()) break;
      TessellateBezierToScreen(dl, &r->bezlist.pieces[i], vp, vp->rasterTransform,
                               REGEN_PIXEL_TOLERANCE);
    }
  }
  TrimDisplayList(dl);
  if (CoversViewport(r)) {
    // The bounds are inclusive pixels: a viewport 800 wide and 600 high gives 0, 0, 799, 599.
    dl->screenBox = {0, 0, (int16_t)(vp->width - 1), (int16_t)(vp->height - 1), 1};
  } else {
    BoundsOfScreenLines(dl->lines, dl->lineCount, &dl->screenBox);
  }
  // Widening by the children makes a record's box speak for its subtree. AgObjectGetScreenRect
  // relies on this, as it reads the top record's box alone.
  for (HangerRecord *c = r->child; c; c = c->next) {
    const DisplayList *cl = FindDisplayList(c->lists, vp);
    if (!cl) break;
    ScreenRect u;
    UnionScreenRect(&dl->screenBox, &cl->screenBox, &u);
    dl->screenBox = u;
  }
  return 1;
}

// Covers r and the siblings after it; the s == r test ends the backward walk there even if r has
// earlier siblings. The first record that can't get a list stops the whole walk with 0, and
// records already done keep their new lists.
int32_t regenobject(HangerRecord *r, Viewport *vp) {
  // Siblings, then children, then the record, so that a record's children
  // have their rectangles when it widens its own.
  HangerRecord *last = r;
  while (last && last->next) last = last->next;
  for (HangerRecord *s = last; s; s = s == r ? NULL : s->prev) {
    if (s->child && !regenobject(s->child, vp)) return 0;
    if (!RegenRecord(s, vp)) return 0;
  }
  return 1;
}

int32_t AgObjectRegenerate(ObjectHeader *h, struct Viewport *vp) {
  HangerRecord *top = AgTopRecord(h);
  // An object without hanger records has nothing to regenerate, which counts as success.
  if (!top) return 1;
  if (!regenobject(top, vp)) {
    ConsolePrint("regenobject returned FALSE\n");
    return 0;
  }
  return 1;
}

static void ResetRecordList(HangerRecord *r, void *vp) {
  DisplayList *dl = FindDisplayList(r->lists, (Viewport *)vp);
  if (!dl) return;
  // The list stays attached to the record, empty, for the next regeneration to fill;
  // DropRecordList is the one that removes it.
  dl->lineCount = dl->pointCount = 0;
  dl->screenBox = {0, 0, 0, 0, 0};
}

int32_t AgObjectResetDisplay(ObjectHeader *h, struct Viewport *vp) {
  if (!h) return 0;
  ForEachHangerRecord(AgTopRecord(h), ResetRecordList, vp);
  return 1;
}

static void DropRecordList(HangerRecord *r, void *vp) {
  FreeViewportDisplayList(&r->lists, (Viewport *)vp);
}

int32_t AgObjectDropViewportData(ObjectHeader *h, struct Viewport *vp) {
  ForEachHangerRecord(AgTopRecord(h), DropRecordList, vp);
  return 1;
}

// Fills rect as left, top, right, bottom. Without a list for the viewport it returns 0 and leaves
// rect untouched.
int32_t AgObjectGetScreenRect(ObjectHeader *h, struct Viewport *vp, double rect[4]) {
  HangerRecord *top = AgTopRecord(h);
  const DisplayList *dl = top ? FindDisplayList(top->lists, vp) : NULL;
  if (!dl) return 0;
  rect[0] = dl->screenBox.left;
  rect[1] = dl->screenBox.top;
  rect[2] = dl->screenBox.right;
  rect[3] = dl->screenBox.bottom;
  return 1;
}

int32_t GetHangerDisplayList(HangerRecord *r, Viewport *vp, ScreenRect *rect) {
  const DisplayList *dl = r ? FindDisplayList(r->lists, vp) : NULL;
  if (!dl) return 0;
  *rect = dl->screenBox;
  return 1;
}

// ---- Drawing ----

int32_t DrawHangerDisplayList(HangerRecord *r, Viewport *vp, InterruptFunction interrupt) {
  // A hidden viewport, an invisible layer or missing rows count as drawn, so that a tree walk goes
  // on to the next record. A result of 0 is kept for a missing list or an interrupt.
  if (vp->hidden || !ObjectLayerIsVisible(r->header)) return 1;
  const DisplayList *dl = FindDisplayList(r->lists, vp);
  if (!dl) return 0;
  if (!vp->rows) return 1;
  SetRasterTarget(vp);
  // Any nonzero selection word gives the selection colour; its separate bits make no difference
  // here.
  SetRasterColor(r->selection ? g_SelectColorIndex : (uint8_t)ObjectLayerPaletteIndex(r->header));
  for (int32_t i = 0; i < dl->lineCount; i++) {
    if (i > 0 && i % DRAW_POLL_SEGMENTS == 0 && interrupt && interrupt()) return 0;
    RasterLine(&dl->lines[i]);
  }
  const int type = ag_type(r->object);
  if (type == AG_ID_TEDGE && r->edgeDirection) DrawEdgeDirectionArrows(r->object, 5, 40.0, vp);
  if (type == AG_ID_FACE && r->faceDirection) DrawSurfaceDirectionArrows(r->object, 6, 3.0, 0, vp);
  if (r->pointsMode && g_AgPointEditor.drawControlPolygon) g_AgPointEditor.drawControlPolygon(r->object, vp);
  return 1;
}

// Pass 0 draws the records whose selection word is zero, and any other pass those where it is
// nonzero. With one edge of a face marked, the normal pass leaves that edge out and the selected
// pass draws it alone. Children are visited whichever pass their parent belongs to, and a 0 from
// any record ends the walk.
int32_t DrawHangerTree(HangerRecord *r, Viewport *vp, InterruptFunction interrupt, int32_t pass) {
  HangerRecord *last = r;
  while (last && last->next) last = last->next;
  for (HangerRecord *s = last; s; s = s == r ? NULL : s->prev) {
    if (s->child && !DrawHangerTree(s->child, vp, interrupt, pass)) return 0;
    if ((s->selection != 0) == (pass != 0) && !DrawHangerDisplayList(s, vp, interrupt)) return 0;
  }
  return 1;
}

static int32_t DrawPass(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt,
                        int32_t pass) {
  HangerRecord *top = AgTopRecord(h);
  if (!top || !ObjectLayerIsVisible(h)) return 1;
  return DrawHangerTree(top, vp, interrupt, pass);
}

int32_t AgObjectDrawNormal(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt) {
  return DrawPass(h, vp, interrupt, 0);
}

int32_t AgObjectDrawSelected(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt) {
  return DrawPass(h, vp, interrupt, 1);
}

// ---- Drawing while dragged ----

// Each piece mapped through a work copy sized to its order (pieces too big
// for the tessellation draw nothing there anyway).
static int32_t DynamicDrawHangerTree(HangerRecord *r, Viewport *vp, InterruptFunction interrupt,
                                     PointMapFunction map, void *context) {
  // Each level of the recursion has its own buffer. The order test below keeps the writes inside
  // it.
  double work[4 * BEZIER_WORK_POINTS];
  for (; r; r = r->next) {
    for (int32_t i = 0; i < r->bezlist.count; i++) {
      if (interrupt && interrupt()) return 0;
      const AF_BEZIER *b = &r->bezlist.pieces[i];
      if (b->order > BEZIER_WORK_POINTS) continue;
      for (int32_t k = 0; k < b->order; k++) {
        const double *src = b->cv + 4 * k;
        const double w = src[3];
        double p[3] = {src[0], src[1], src[2]};
        // Control points are stored multiplied by their weight, so the map must be given the
        // divided position. For example (2, 4, 6) with weight 2 is the point (1, 2, 3); a map that
        // adds 1 to x gives (2, 2, 3), stored again as (4, 4, 6) with weight 2. A zero weight
        // can't be divided by, so those coordinates go to the map as they are.
        if (w != 0.0)
          for (double &c : p) c /= w;
        if (map) map(p, p, context);
        for (int j = 0; j < 3; j++) work[4 * k + j] = w != 0.0 ? p[j] * w : p[j];
        work[4 * k + 3] = w;
      }
      // The copy borrows the work buffer, which the next piece overwrites, so it serves for this
      // one draw only.
      const AF_BEZIER copy = {3, 1, b->order, work};
      DrawBezierSpan(vp, &copy, DRAW_WINDOW);
    }
    if (r->child && !DynamicDrawHangerTree(r->child, vp, interrupt, map, context)) return 0;
  }
  return 1;
}

int32_t AgObjectDynamicDraw(ObjectHeader *h, struct Viewport *vp, InterruptFunction interrupt,
                            PointMapFunction map, void *context, int32_t whole, void *) {
  if (interrupt && interrupt()) return 0;
  HangerRecord *top = AgTopRecord(h);
  if (!top) return 1;
  // Shown points are dragged by the control-point editor; without point
  // state it draws nothing either.
  if (top->pointsMode) {
    if (g_AgPointEditor.drawObjectPoints) g_AgPointEditor.drawObjectPoints(top->object, vp, map, context, interrupt);
    return 1;
  }
  // Curves, and faces or shells dragged whole, are drawn from the pieces in their records, with no
  // copy of the kernel object. A face not dragged whole takes the slower path below, and what
  // remains, such as a shell not dragged whole, draws nothing and returns 1.
  const int type = ag_type(top->object);
  if (type == AG_ID_CURVE || ((type == AG_ID_FACE || type == AG_ID_SHELL) && whole))
    return DynamicDrawHangerTree(top, vp, interrupt, map, context);
  if (type == AG_ID_FACE) {
    // The map is applied to a copy, so the document's face keeps its points during the drag. The
    // iso edges are rebuilt after the mapping because they have to follow the moved face. The copy
    // is deleted whatever the traversal returns.
    AG_OB *copy = ag_ob_copy(top->object);
    if (!copy) return 0;
    if (map) MapAgObjectPoints(copy, map, context);
    RebuildAgIsoEdges((AG_FACE *)copy);
    const int32_t ok = TraverseAgObjectForDisplay(vp, copy, DRAW_WINDOW, interrupt);
    ag_ob_delete(&copy);
    return ok ? 1 : 0;
  }
  return 1;
}

// ---- Picks ----

struct PointPick {
  Viewport *vp;
  // The pick point after FlipScreenPointY, in the same y direction as the display lists.
  double q[2];
  double radius;
  Box2d box;
  double best;  // -1 while nothing is held
};

static void PickRecord(HangerRecord *r, PointPick *p) {
  const DisplayList *dl = FindDisplayList(r->lists, p->vp);
  if (!dl || dl->lineCount == 0) return;
  const ScreenRect &b = dl->screenBox;
  // A cheap rejection before the segments are tested. Children and extras may have made the box
  // wider than the record's own lines, so passing it doesn't yet mean a hit. Boxes that only touch
  // are kept.
  if (b.right < p->box.x0 || b.left > p->box.x1 || b.bottom < p->box.y0 || b.top > p->box.y1)
    return;
  double d2 = 0.0;
  // A negative result means no segment lies within the radius. The distance comes back squared, so
  // 25 becomes 5, in the same units as the radius.
  if (HitTestScreenSegments(p->q, p->radius, dl->lines, dl->lineCount, 1, &d2) < 0) return;
  const double d = sqrt(d2);
  // Equal distances keep the record visited first.
  if (p->best < 0.0 || d < p->best) p->best = d;
}

// Children subtrees of every sibling first, then the siblings from the
// last back to r.
static void PickHangerTreeAtPoint(HangerRecord *r, PointPick *p) {
  HangerRecord *last = r;
  for (HangerRecord *s = r; s; s = s->next) {
    if (s->child) PickHangerTreeAtPoint(s->child, p);
    last = s;
  }
  for (HangerRecord *s = last; s; s = s == r ? NULL : s->prev) PickRecord(s, p);
}

// A hit on any record counts for the whole object, and which record it was isn't reported. The
// nearest distance is written only on a hit, and distance may be null.
int32_t AgObjectPickAtPoint(ObjectHeader *h, struct Viewport *vp, const double point[2],
                            double radius, double *distance) {
  HangerRecord *top = AgTopRecord(h);
  if (!top) return 0;
  PointPick p = {vp, {point[0], point[1]}, radius, {0, 0, 0, 0}, -1.0};
  // The flip must come before MakePickRect, because the pick box is compared with screen boxes in
  // the lists' y direction.
  FlipScreenPointY(vp, p.q);
  MakePickRect(p.q, radius, &p.box);
  PickHangerTreeAtPoint(top, &p);
  if (p.best < 0.0) return 0;
  if (distance) *distance = p.best;
  return 1;
}

// Stops at the first record with a crossing segment. A record without a list is passed over, but
// its children are still tested.
static int32_t HangerTreeCrossesRect(HangerRecord *r, Viewport *vp, const double lo[2],
                                     const double hi[2]) {
  for (; r; r = r->next) {
    const DisplayList *dl = FindDisplayList(r->lists, vp);
    if (dl && SegmentsCrossRect(lo, hi, dl->lines, dl->lineCount) >= 0) return 1;
    if (r->child && HangerTreeCrossesRect(r->child, vp, lo, hi)) return 1;
  }
  return 0;
}

int32_t AgObjectPickInRect(ObjectHeader *h, struct Viewport *vp, const double corner0[2],
                           const double corner1[2]) {
  HangerRecord *top = AgTopRecord(h);
  if (!top) return 0;
  double r[4] = {corner0[0], corner0[1], corner1[0], corner1[1]};
  FlipScreenRectY(vp, r);
  // The corners may come in any order and the flip can reverse the y pair, so the sorting must
  // follow it. For x values 300 and 100, lo gets 100 and hi gets 300.
  const double lo[2] = {fmin(r[0], r[2]), fmin(r[1], r[3])};
  const double hi[2] = {fmax(r[0], r[2]), fmax(r[1], r[3])};
  return HangerTreeCrossesRect(top, vp, lo, hi);
}

// ---- Selection ----

static void SetRecordSelection(HangerRecord *r, void *value) { r->selection = *(uint32_t *)value; }

// The child, its following siblings and all their descendants.
static void SetHangerChildrenSelection(HangerRecord *child, uint32_t value) {
  ForEachHangerRecord(child, SetRecordSelection, &value);
}

// The marks on the twins' edge curves can fall outside r's own subtree, so clearing a face has to
// pass through here with 0 as well. The twin's own record isn't marked by this loop.
void SetFaceChildSelection(HangerRecord *r, uint32_t value) {
  // r is a face's first trimmed edge: each trimmed edge's twin's edge curve
  // is marked too.
  for (HangerRecord *te = r; te; te = te->next)
    if (te->twin && te->twin->child) te->twin->child->selection = value;
  SetHangerChildrenSelection(r, value);
}

// Only sets the words and draws nothing, unlike SetAgTreeSelection, which redraws as it goes.
void SetHangerTreeSelection(HangerRecord *r, uint32_t value) {
  if (!r) return;
  r->selection = value;
  if (!r->child) return;
  if (ag_type(r->object) == AG_ID_FACE)
    SetFaceChildSelection(r->child, value);
  else
    SetHangerChildrenSelection(r->child, value);
}

void SetAgHeaderSelected(ObjectHeader *h, uint32_t value) {
  // The header takes only bit 0 of value, while the records take the whole word. A value of 2
  // would therefore mark the records but leave the header unselected.
  h->flags = (h->flags & ~HEADER_SELECTED) | (value & 1u);
  SetHangerTreeSelection(AgTopRecord(h), value);
}

void SetAgObjectSelection(AG_OB *ob, uint32_t value) { SetHangerTreeSelection(HangerOf(ob), value); }

static void RedrawRecord(HangerRecord *r) {
  for (Viewport *vp = FirstViewport; vp; vp = vp->next)
    if (!vp->hidden) DrawHangerDisplayList(r, vp, NULL);
}

static void MarkAndRedraw(HangerRecord *r, uint32_t value) {
  if (!r) return;
  r->selection = value;
  RedrawRecord(r);
}

// Marks by kernel object type and redraws at once in the viewports that aren't hidden. The
// header's selected flag isn't touched, so this is highlighting and not document selection.
void SetAgTreeSelection(AG_OB *ob, uint32_t value) {
  HangerRecord *r = HangerOf(ob);
  switch (ag_type(ob)) {
    case AG_ID_BOUNDARY: {
      AG_BOUNDARY *b = (AG_BOUNDARY *)ob;
      for (AG_TEDGE *te = b->te0; te; te = te->next) {
        SetAgTreeSelection(te, value);
        // The trimmed edges may form a ring, so the loop stops when the next one is the first
        // again; a list that ends in null is stopped by the loop condition.
        if (te->next == b->te0) break;
      }
      break;
    }
    case AG_ID_TEDGE:
      if (!r) break;
      MarkAndRedraw(r, value);
      MarkAndRedraw(r->child, value);
      if (r->twin) {
        // The twin itself is marked without a redraw; its edge curve is both marked and redrawn.
        r->twin->selection = value;
        MarkAndRedraw(r->twin->child, value);
      }
      break;
    case AG_ID_CURVE:
      MarkAndRedraw(r, value);
      break;
    case AG_ID_FACE:
      if (!r) break;
      MarkAndRedraw(r, value);
      // Going through each child's object, and not just its record, brings every trimmed edge to
      // the case above, which also reaches its twin.
      for (HangerRecord *c = r->child; c; c = c->next) SetAgTreeSelection(c->object, value);
      break;
    case AG_ID_SHELL:
      if (!r) break;
      r->selection = value;
      for (HangerRecord *c = r->child; c; c = c->next) SetAgTreeSelection(c->object, value);
      break;
    default:
      break;
  }
}

void SelectAgTree(AG_OB *ob) { SetAgTreeSelection(ob, AgSelectionMark()); }
void UnselectAgTree(AG_OB *ob) { SetAgTreeSelection(ob, 0); }

// Clears children before their parent and redraws only records that were marked. The result tells
// whether anything changed.
static int32_t ClearHangerTreeSelection(HangerRecord *r) {
  int32_t any = 0;
  for (; r; r = r->next) {
    if (r->child) any |= ClearHangerTreeSelection(r->child);
    if (r->selection) {
      r->selection = 0;
      RedrawRecord(r);
      any = 1;
    }
  }
  return any;
}

int32_t UnhighlightAllAgObjects(void) {
  int32_t any = 0;
  // With |= the call is made for every header, even after one has reported a change; a
  // short-circuiting || would leave later objects marked. The headers' selected flags stay as they
  // are.
  for (ObjectHeader *h = FirstHeader; h; h = h->next) any |= ClearHangerTreeSelection(AgTopRecord(h));
  return any;
}

int32_t AgObjectSelect(ObjectHeader *h) {
  // While the points are shown, selection belongs to the single points, so the object as a whole
  // is refused.
  if (AgPointsMode(h)) return 0;
  SetHangerTreeSelection(AgTopRecord(h), AgSelectionMark());
  // The flag is set directly and not through SetAgHeaderSelected, where it would depend on bit 0
  // of the mark.
  h->flags |= HEADER_SELECTED;
  return 1;
}

int32_t AgObjectUnselect(ObjectHeader *h) {
  HangerRecord *top = AgTopRecord(h);
  if (top && top->pointsMode) {
    // In points mode only the per-point bytes are cleared, one for each point; the record words
    // and the header flag keep their values.
    if (top->pointSelected) memset(top->pointSelected, 0, (size_t)top->pointCount);
    return 1;
  }
  SetAgHeaderSelected(h, 0);
  return 1;
}

// ---- The zoom window's box ----

struct WindowBox {
  const AF_BEZIER *piece;
  BoundingBox *box;
  int32_t grew;
};

// The pixel ends are ignored. The chord's end parameters are evaluated on the piece instead, so
// the box grows by model-space points. An end that fails to evaluate is left out.
static int GrowByChord(int32_t, int32_t, int32_t, int32_t, double u0, double u1, void *user) {
  WindowBox *w = (WindowBox *)user;
  double p[3];
  if (AF_EvBezier(w->piece, u0, p) >= 0) GrowBoxByPoint(w->box, p);
  if (AF_EvBezier(w->piece, u1, p) >= 0) GrowBoxByPoint(w->box, p);
  w->grew = 1;
  return 0;
}

// Next sibling, then child, then the record's own pieces.
static int32_t BoxTreeInWindowRect(HangerRecord *r, Viewport *vp, BoundingBox *box) {
  // r must not be null, because the search for the last sibling reads r->next at once; both
  // callers check first.
  int32_t grew = 0;
  HangerRecord *last = r;
  while (last->next) last = last->next;
  for (HangerRecord *x = last; x; x = x == r ? NULL : x->prev) {
    if (x->child) grew |= BoxTreeInWindowRect(x->child, vp, box);
    for (int32_t i = 0; i < x->bezlist.count; i++) {
      WindowBox w = {&x->bezlist.pieces[i], box, 0};
      // The window transform is used here, not the raster one of regeneration, since the clip
      // rectangle set by the caller is in window coordinates.
      TessellateBezier(w.piece->cv, w.piece->order, vp, vp->windowTransform, CURVE_PIXEL_TOLERANCE,
                       GrowByChord, &w);
      grew |= w.grew;
    }
  }
  return grew;
}

int32_t AgObjectBoxInWindowRect(ObjectHeader *h, Viewport *vp, const double p0[2], const double p1[2],
                                BoundingBox *box) {
  HangerRecord *top = AgTopRecord(h);
  if (!top || !vp) return 0;
  // The pieces are clipped to the rectangle for the walk.
  double saved[4];
  // The clip rectangle is shared viewport state, so it is put back right after the walk. A return
  // added between the two copies would leave the viewport clipped to the zoom window.
  memcpy(saved, vp->clipRect, sizeof saved);
  vp->clipRect[0] = p0[0];
  vp->clipRect[1] = p0[1];
  vp->clipRect[2] = p1[0];
  vp->clipRect[3] = p1[1];
  int32_t grew = BoxTreeInWindowRect(top, vp, box);
  memcpy(vp->clipRect, saved, sizeof saved);
  if (ObjectPointsAreOn(h)) {
    double *pts = NULL;
    int32_t n = 0;
    // Every Get needs the matching Put below with the same array and count. The array holds three
    // doubles per point.
    AgObjectGetEditPoints(h, &pts, NULL, &n);
    for (int32_t i = 0; i < n; i++) {
      double w[2];
      // p0 must be the lower corner in both directions: with x limits 5 and 2 no point could pass.
      // Points on the border count as inside. Control points can lie off the curve, so they may
      // enlarge the box beyond the pieces.
      if (WorldToWindowPoint(pts + 3 * i, w, vp) && w[0] >= p0[0] && w[0] <= p1[0] && w[1] >= p0[1] &&
          w[1] <= p1[1]) {
        GrowBoxByPoint(box, pts + 3 * i);
        grew = 1;
      }
    }
    AgObjectPutEditPoints(h, &pts, NULL, &n);
  }
  return grew;
}
