// ag_pick.cpp: the kernel-object half of object picking: the raw hits a
// click finds in the records' screen segments, their lifting to the kind
// of topology the caller asked for, the chooser between candidates that
// lie equally near, and the nearest curve or face around a click.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kobject_internal.h"
#include "display/bezier_screen.h"
#include "display/erase_restore.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/view.h"
#include "document/layer.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/list.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"

// Pick radius of a GetObj click, and how much farther than the nearest a
// candidate may lie to be offered beside it, in pixels.
static const double GETOBJ_PICK_RADIUS = 10.0;
// The gap is measured from the nearest candidate, not from the previous one: with the nearest at 3
// pixels, one at 4.5 is offered beside it and one at 5 is not.
static const double PICK_TIE_PIXELS = 1.8;
// Radius of the curve and face picks around a click.
static const double NEAR_PICK_RADIUS = 100.0;
// Screens narrower than this get the small chooser.
static const int32_t CHOOSER_SMALL_SCREEN = 800;
static const int32_t PICK_LIST_GROWTH = 10;

// ---- Raw hits ----

// The Bezier parameters of the display segment a hit found, caught while
// the pieces are tessellated again.
struct SegmentMatch {
  // Copied from the display list; its integer end points are what the callback looks for.
  ScreenSegment seg;
  int32_t found;
  // ta belongs to (x0, y0) of seg and tb to (x1, y1), so ta is the larger of the two when the
  // segment was met in the opposite direction.
  double ta, tb;
};

// Compares both end points exactly, in either direction; a reversed match swaps u0 and u1 so that
// ta stays with the start of seg. The return value is 0 in every case: found is what tells the
// caller to stop, and it also keeps a later match from replacing the first.
static int MatchScreenSegmentCallback(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double u0,
                                      double u1, void *user) {
  SegmentMatch *m = (SegmentMatch *)user;
  if (m->found) return 0;
  const ScreenSegment &s = m->seg;
  if (s.x0 == x0 && s.y0 == y0 && s.x1 == x1 && s.y1 == y1) {
    m->found = 1;
    m->ta = u0;
    m->tb = u1;
  } else if (s.x0 == x1 && s.y0 == y1 && s.x1 == x0 && s.y1 == y0) {
    m->found = 1;
    m->ta = u1;
    m->tb = u0;
  }
  return 0;
}

// What one click looks for, handed down the record trees. The box serves only to reject a display
// list early; the radius decides. The hits list belongs to the caller.
struct HitSearch {
  double q[2];
  double radius;
  Viewport *vp;
  ScreenRect box;
  List *hits;
};

// Adds at most one hit per record. The nearest display segment carries no curve parameter, so the
// record's Bezier pieces are tessellated again until that same segment turns up, and its
// parameters then give the point in space.
static void HitRecord(HangerRecord *r, HitSearch *s) {
  const DisplayList *dl = FindDisplayList(r->lists, s->vp);
  if (!dl || ScreenRectIsEmpty(&dl->screenBox) || ScreenRectsDisjoint(&dl->screenBox, &s->box))
    return;
  double d2 = 0.0;
  const int32_t i = HitTestScreenSegments(s->q, s->radius, dl->lines, dl->lineCount, 1, &d2);
  if (i < 0) return;
  SegmentMatch m = {dl->lines[i], 0, 0.0, 0.0};
  const double d = DistanceToScreenSegment(&m.seg, s->q);
  const AF_BEZIER *piece = NULL;
  // The callback compares whole pixel coordinates, so this tessellation must repeat the one behind
  // dl->lines. With another tolerance or transform the end points would differ, no piece would
  // match and the hit would be dropped with the message below.
  for (int32_t k = 0; k < r->bezlist.count && !m.found; k++) {
    TessellateBezier(r->bezlist.pieces[k].cv, r->bezlist.pieces[k].order, s->vp,
                     s->vp->rasterTransform, REGEN_PIXEL_TOLERANCE, MatchScreenSegmentCallback, &m);
    if (m.found) piece = &r->bezlist.pieces[k];
  }
  if (!piece) {
    ConsolePrint("Couldn't find a dline that was supposed to be there.\n");
    return;
  }
  double f = ScreenSegmentClosestParam(&m.seg, s->q);
  // Beyond either end of the segment the end itself counts: 1.3 becomes 1, so the parameter stays
  // between ta and tb.
  f = f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f);
  PickCandidate hit;
  hit.object = r->object;
  hit.distance = d;
  // The point is taken on the curve, not on the straight segment drawn for it. For a reversed
  // segment with ta = 0.5 and tb = 0.25, f = 0.2 gives the parameter 0.45.
  if (!EvaluateBezier(piece, m.ta + f * (m.tb - m.ta), hit.point)) {
    ConsolePrint("Couldn't evaluate bezier\n");
    return;
  }
  ListAppend(s->hits, &hit);
}

// The next sibling's subtree, then the first child's, then the record.
static void PickHangerTree(HangerRecord *r, HitSearch *s) {
  // Starting from the last sibling gives the order above with recursion for children only, so the
  // stack grows with the depth of the tree and not with the number of siblings.
  HangerRecord *last = r;
  while (last->next) last = last->next;
  // The walk ends at r itself without following r->prev, so it covers r and the siblings after it.
  for (HangerRecord *x = last; x; x = x == r ? NULL : x->prev) {
    if (x->child) PickHangerTree(x->child, s);
    HitRecord(x, s);
  }
}

// Also vouches for a top record: the callers pass AgTopRecord(h) on without testing it again.
static int32_t PickableHeader(ObjectHeader *h) {
  return AgTopRecord(h) && ObjectLayerIsVisible(h) && !ObjectLayerIsFrozen(h);
}

// A list of candidates, made on first use and emptied (its block kept)
// on every later one.
static void ResetPickList(List *l) {
  // The element size doubles as the mark of an initialized list, so a list handed in for the first
  // time must be zeroed, as the static ones below are.
  if (l->elementSize != (int32_t)sizeof(PickCandidate)) InitList(l, (int32_t)sizeof(PickCandidate), PICK_LIST_GROWTH);
  l->count = 0;
}

// Replaces the contents of hits with one entry per record reached, in the order of the walk:
// neither sorted by distance nor filtered by kind.
void CollectPickHits(const double q[2], double radius, Viewport *vp, List *hits) {
  ResetPickList(hits);
  HitSearch s = {{q[0], q[1]}, radius, vp, {0, 0, 0, 0, 0}, hits};
  // One pixel wider than the radius, so that the early box test does not cut off a segment lying
  // right at the limit.
  PickBoxAroundPoint(q, radius + 1.0, &s.box);
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (PickableHeader(h)) PickHangerTree(AgTopRecord(h), &s);
}

// The raw hits of the last click and the candidates of GetObj's last
// click: scratch kept between picks, so that a pick allocates nothing once
// the lists have grown (FreeAgPickLists at shutdown).
static List s_PickHits;
// GetObj reads this list again by index after the chooser closes, so it must not be refilled while
// the dialog is up.
static List s_PickCandidates;

void FreeAgPickLists(void) {
  ListFree(&s_PickHits);
  ListFree(&s_PickCandidates);
}

// ---- Lifting hits to topology ----

int32_t TopologyMatchesFilter(AG_OB *x, int32_t kinds, uint32_t attributes, int32_t typedKind,
                              int32_t allowSelected) {
  // For each type: its bit in kinds, its number in typedKind, and whether an existing selection
  // can rule it out. Boundaries are exempt from the selection test.
  static const struct {
    int type, bit, typed, selectable;
  } k_Kinds[] = {{AG_ID_CURVE, 1, 1, 1},
                 {AG_ID_TEDGE, 2, 2, 1},
                 {AG_ID_BOUNDARY, 4, 3, 0},
                 {AG_ID_FACE, 8, 4, 1},
                 {AG_ID_SHELL, 16, 5, 1}};
  const int type = ag_type(x);
  for (const auto &k : k_Kinds) {
    if (k.type != type) continue;
    // Zero means no restriction, and both tests must pass. With kinds = 10 (2 + 8) trimmed edges
    // and faces get through; typedKind = 4 on top of that leaves faces only.
    if (kinds != 0 && !(kinds & k.bit)) return 0;
    if (typedKind != 0 && typedKind != k.typed) return 0;
    if (k.selectable && !allowSelected) {
      // An object without a record counts as not selected.
      HangerRecord *r = HangerOf(x);
      if (r && r->selection) return 0;
    }
    return attributes == 0 || FilterAGObject(attributes, x);
  }
  // Types outside the table are refused, whatever the filter says.
  return 0;
}

static PickCandidate *CandidateAt(const List *l, int32_t i) { return (PickCandidate *)ListItem(l, i); }

// Keeps one entry per object, the nearest, together with its point: a face reached through two
// edges at 4 and 2.5 pixels ends up with 2.5 and the point on the second edge. Returns 1 whenever
// the object was already listed, even if nothing changed; on 0 the caller has to append.
int32_t MergePickCandidate(List *list, const PickCandidate *c) {
  for (int32_t i = 0; i < list->count; i++) {
    PickCandidate *e = CandidateAt(list, i);
    if (e->object != c->object) continue;
    if (c->distance < e->distance) *e = *c;
    return 1;
  }
  return 0;
}

struct ResolveFilter {
  int32_t kinds;
  uint32_t attributes;
  int32_t typedKind;
  int32_t allowSelected;
};

// Offers x: 1 when it passed the filter (merged or appended).
static int32_t Offer(List *list, const PickCandidate *hit, AG_OB *x, const ResolveFilter &f) {
  if (!TopologyMatchesFilter(x, f.kinds, f.attributes, f.typedKind, f.allowSelected)) return 0;
  // Only the object is exchanged. The lifted candidate keeps the distance and the point of the raw
  // hit, so a shell is reported with the point on the curve that was clicked.
  PickCandidate c = *hit;
  c.object = x;
  if (!MergePickCandidate(list, &c)) ListAppend(list, &c);
  return 1;
}

// 1 when x is of the class; otherwise the warning is printed.
static int32_t Expect(AG_OB *x, int type, const char *warning) {
  if (ag_type(x) == type) return 1;
  ConsolePrint("%s", warning);
  return 0;
}

// Climbs from the curve to its trimmed edge, boundary, face and shell, and across to the twin edge
// with its own boundary and face. The levels are then offered from the largest down, so the filter
// decides how far up the pick lands. A free curve has no parent record and falls through to the
// last line.
static void ResolveCurveHit(List *list, const PickCandidate *hit, HangerRecord *r,
                            const ResolveFilter &f) {
  AG_OB *e = r->parent ? r->parent->object : NULL;
  AG_OB *b = e ? ag_ob_owner(e) : NULL;
  AG_OB *face = b ? ag_ob_owner(b) : NULL;
  AG_OB *shell = face ? ag_ob_owner(face) : NULL;
  AG_OB *e2 = e ? ag_ob_get(e, 2) : NULL;
  AG_OB *b2 = e2 ? ag_ob_owner(e2) : NULL;
  AG_OB *f2 = b2 ? ag_ob_owner(b2) : NULL;
  if (shell) {
    if (!Expect(shell, AG_ID_SHELL, "Warning thought it was a shell.\n")) return;
    if (Offer(list, hit, shell, f)) return;
  }
  if (face) {
    if (!Expect(face, AG_ID_FACE, "Warning thought it was a face.\n")) return;
    // With a twin face present the search goes on after an accepted face, so that both neighbours
    // are offered. They share one distance, and the tie brings up the chooser. Boundaries and
    // edges follow the same pattern.
    if (Offer(list, hit, face, f) && !f2) return;
  }
  if (f2) {
    if (!Expect(f2, AG_ID_FACE, "Warning thought twinface was a face.\n")) return;
    // If both sides of the edge lie on the same face, f2 is that face again and merging leaves a
    // single entry.
    if (Offer(list, hit, f2, f)) return;
  }
  if (b) {
    if (!Expect(b, AG_ID_BOUNDARY, "Warning - thought it was a boundary\n")) return;
    if (Offer(list, hit, b, f) && !b2) return;
  }
  if (b2) {
    if (!Expect(b2, AG_ID_BOUNDARY, "Warning - thought twinbnd was a boundary\n")) return;
    if (Offer(list, hit, b2, f)) return;
  }
  if (e) {
    if (!Expect(e, AG_ID_TEDGE, "Warning - thought it was a tedge.\n")) return;
    if (Offer(list, hit, e, f) && !e2) return;
  }
  if (e2) {
    if (!Expect(e2, AG_ID_TEDGE, "Warning - thought twinedge was a tedge\n.")) return;
    if (Offer(list, hit, e2, f)) return;
  }
  // Reached by free curves, and by edge curves when no larger level ended the search.
  if (!Expect(hit->object, AG_ID_CURVE, "Warning - thought it was a curve.\n")) return;
  Offer(list, hit, hit->object, f);
}

// Turns one raw hit into candidates appended to or merged into list, which is not emptied here, so
// the hits of one click can be gathered by repeated calls. A hit whose object has no record adds
// nothing.
void ResolvePickedTopology(List *list, const PickCandidate *hit, int32_t kinds, uint32_t attributes,
                           int32_t typedKind, int32_t allowSelected) {
  HangerRecord *r = HangerOf(hit->object);
  if (!r) return;
  const ResolveFilter f = {kinds, attributes, typedKind, allowSelected};
  // The object of the whole header stands in for whatever was hit, but still has to pass the
  // filter.
  if (attributes & GO_WHOLE_OBJECT) {
    Offer(list, hit, GetHeaderAgObject(r->header), f);
    return;
  }
  switch (ag_type(hit->object)) {
    // The larger object comes first here too: the face itself is offered only when its parent's
    // object is refused.
    case AG_ID_FACE:
      if (r->parent && Offer(list, hit, r->parent->object, f)) return;
      Offer(list, hit, hit->object, f);
      return;
    case AG_ID_CURVE:
      ResolveCurveHit(list, hit, r, f);
      return;
    default:
      ConsolePrint("Error - was expecting to find a curve here.\n");
      return;
  }
}

// Point objects on visible, thawed layers whose marker the raster point q
// reaches; each is offered as its kernel stand-in at its location.
static void CollectPointObjects(const double q[2], double radius, Viewport *vp, int32_t allowSelected,
                                List *candidates) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    PointObject *o = PointOf(h);
    if (!o || !ObjectLayerIsVisible(h) || ObjectLayerIsFrozen(h)) continue;
    // Points do not go through TopologyMatchesFilter, so the selection is tested here, on the
    // header's flag.
    if (!allowSelected && (h->flags & HEADER_SELECTED)) continue;
    double s[2], d2 = 0.0;
    if (!WorldToScreen(o->point, s, vp) || !PickControlPoint(s, vp, q, radius, &d2)) continue;
    // PickControlPoint yields a squared distance; the root makes it comparable with the pixel
    // distances of the other candidates.
    PickCandidate c = {PointObjectKernelPoint(h), {o->point[0], o->point[1], o->point[2]}, sqrt(d2)};
    if (c.object) ListAppend(candidates, &c);
  }
}

// Collects raw hits, lifts each to the wanted topology, adds point objects and sorts by distance.
// The list keeps every candidate, but the return value counts only the leading ones that tie with
// the nearest; 0 means nothing was found.
int32_t CollectPickCandidates(const double q[2], double radius, Viewport *vp, int32_t kinds,
                              uint32_t attributes, int32_t typedKind, int32_t allowSelected,
                              List *candidates) {
  CollectPickHits(q, radius, vp, &s_PickHits);
  ResetPickList(candidates);
  for (int32_t i = 0; i < s_PickHits.count; i++)
    ResolvePickedTopology(candidates, CandidateAt(&s_PickHits, i), kinds, attributes, typedKind,
                          allowSelected);
  // Points must be asked for by their bit: kinds = 0, which admits every type in the filter table,
  // does not bring them in.
  if ((kinds & GO_KIND_POINT) && typedKind == 0)
    CollectPointObjects(q, radius, vp, allowSelected != 0, candidates);
  PickCandidate *c = candidates->count ? CandidateAt(candidates, 0) : NULL;
  if (!c) return 0;
  // Insertion sort: stable, in place, and the candidates are few.
  for (int32_t i = 1; i < candidates->count; i++) {
    // A copy, because the shifting below overwrites slot i. The strict comparison leaves equal
    // distances in the order they were found.
    const PickCandidate x = c[i];
    int32_t j = i;
    for (; j > 0 && c[j - 1].distance > x.distance; j--) c[j] = c[j - 1];
    c[j] = x;
  }
  // Distances of 2, 3.5 and 4 pixels give 2: the second lies 1.5 from the first, the third 2.
  int32_t n = 1;
  while (n < candidates->count && c[n].distance - c[0].distance <= PICK_TIE_PIXELS) n++;
  return n;
}

// ---- The chooser ----

enum { CHOOSE_PREV = 101, CHOOSE_NEXT = 102, CHOOSE_CURRENT = 103, CHOOSE_COUNT = 104 };

static const PL_DIALOG_ITEM s_ChooseObjectItems[] = {
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 34, 36, 14},
    {"BUTTON", "Prev", CHOOSE_PREV, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 48, 34, 36, 14},
    {"BUTTON", "Next", CHOOSE_NEXT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 89, 34, 36, 14},
    {"STATIC", "Current Object:", CHOOSE_CURRENT, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 118, 10},
    {"STATIC", "#x of xx", CHOOSE_COUNT, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 19, 118, 10}};
// Both templates share the item table, and the 5 in each must follow the number of its entries.
static const PL_DIALOG_TEMPLATE s_ChooseObjectSmall = {
    "CHOOSEOBJECT", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 132, 55,
    "Choose specific object", "MS Sans Serif", 8, NULL, 5, s_ChooseObjectItems};
static const PL_DIALOG_TEMPLATE s_ChooseObjectLarge = {
    "CHOOSEOBJECTBAK", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 132, 55,
    "Choose between multiple objects", "MS Sans Serif", 8, NULL, 5, s_ChooseObjectItems};

// State of the one chooser that can be open, static because the dialog procedure and the update
// callback reach it directly.
struct ObjectChooser {
  // Borrowed from the caller for the length of the call; non-null also marks the chooser as busy.
  AG_OB **objects;
  // current is the index on display, result the index to return, -1 until a choice is made.
  int32_t count, current, result;
  HWND dialog;
};
static ObjectChooser s_ObjectChooser;
static POINT s_ObjectChooserPosition;
// Zero until a chooser has been destroyed once; from then on the next one opens at the stored
// position instead of centered.
static int32_t s_ObjectChooserPlaced;

// A trimmed edge whose record shows its direction stops showing it.
static void ClearEdgeDirection(AG_OB *ob) {
  HangerRecord *r = HangerOf(ob);
  // Leaves early unless a direction is really showing, so stepping between other objects does not
  // force the backgrounds to be redrawn.
  if (ag_type(ob) != AG_ID_TEDGE || !r || !r->edgeDirection) return;
  r->edgeDirection = 0;
  RedrawViewportBackgrounds();
}

// Moves the display from candidate previous to c.current; a negative index means there is none on
// that side, as on the first call. The old candidate is deselected before the new one is selected,
// since the two may share parts of a tree and the reverse order could clear the new highlight.
void UpdateChooseObjectDialog(HWND dlg, int32_t previous) {
  ObjectChooser &c = s_ObjectChooser;
  if (c.current >= 0) {
    char text[128];
    const char *name = ag_class_name(ag_type(c.objects[c.current]));
    snprintf(text, sizeof text, "Current Object: %s", name ? name : "");
    SetDlgItemTextA(dlg, CHOOSE_CURRENT, text);
    // Shown counting from 1: index 0 of three reads "#1 of 3".
    snprintf(text, sizeof text, "#%d of %d", (int)c.current + 1, (int)c.count);
    SetDlgItemTextA(dlg, CHOOSE_COUNT, text);
  }
  if (previous >= 0) {
    SetAgTreeSelection(c.objects[previous], 0);
    ClearEdgeDirection(c.objects[previous]);
  }
  if (c.current >= 0) {
    AG_OB *ob = c.objects[c.current];
    HangerRecord *r = HangerOf(ob);
    if (ag_type(ob) == AG_ID_TEDGE && r) r->edgeDirection = 1;
    SetAgTreeSelection(ob, 1);
  }
  FlushAllViewports();
}

INT_PTR CALLBACK ChooseObjectDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  ObjectChooser &c = s_ObjectChooser;
  switch (msg) {
    case WM_INITDIALOG:
      if (s_ObjectChooserPlaced)
        SetWindowPos(dlg, NULL, s_ObjectChooserPosition.x, s_ObjectChooserPosition.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
      else
        CenterWindow(dlg);
      UpdateChooseObjectDialog(dlg, -1);
      return TRUE;
    case WM_COMMAND:
      if (ChooserDialogCommand(dlg, LOWORD(wp), CHOOSE_PREV, CHOOSE_NEXT, &c.current, c.count, &c.result,
                               UpdateChooseObjectDialog))
        return TRUE;
      break;
    case WM_CLOSE:
      // The close box takes the same path as a cancel command, so there is one place where the
      // dialog is given up.
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    // The window rectangle can still be read here. Clearing c.dialog tells the loop in
    // ChooseObjectDialog that the window is gone and keeps it from destroying it a second time.
    case WM_DESTROY: {
      RECT r;
      GetWindowRect(dlg, &r);
      s_ObjectChooserPosition.x = r.left;
      s_ObjectChooserPosition.y = r.top;
      s_ObjectChooserPlaced = 1;
      c.dialog = NULL;
      return TRUE;
    }
  }
  return FALSE;
}

// The result tells the loop in ChooseObjectDialog whether to go on.
static int32_t ObjectChooserMessage(MSG &m) {
  ObjectChooser &c = s_ObjectChooser;
  return ChooserLoopMessage(m, &c.dialog, &c.current, c.count, &c.result, UpdateChooseObjectDialog);
}

// Runs a modeless dialog with its own message loop until a choice is made or the window goes, and
// returns the index chosen or -1. The array must stay valid until then.
int32_t ChooseObjectDialog(AG_OB **objects, int32_t n) {
  ObjectChooser &c = s_ObjectChooser;
  // Messages handled in the loop below could start another pick; the test on c.objects turns away
  // a second chooser that would overwrite the state of the first.
  if (n < 1 || !objects || c.objects) return -1;
  c.objects = objects;
  c.count = n;
  c.current = 0;
  c.result = -1;
  PlatformRegisterDialog(&s_ChooseObjectSmall);
  PlatformRegisterDialog(&s_ChooseObjectLarge);
  const char *name =
      GetSystemMetrics(SM_CXSCREEN) < CHOOSER_SMALL_SCREEN ? "CHOOSEOBJECT" : "CHOOSEOBJECTBAK";
  // WM_INITDIALOG arrives inside this call and already displays the first candidate, so objects,
  // count and current must be set before it. c.dialog is still NULL at that moment, which is why
  // the handlers use their own dlg.
  c.dialog = CreateDialogParamA(g_hInstance, name, g_MainWindow, ChooseObjectDlgProc, 0);
  int32_t go = c.dialog != NULL;
  while (go) {
    WaitUnlessPending(0);
    MSG m;
    while (go && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) go = ObjectChooserMessage(m);
    // Covers a window destroyed by some other route than a choice.
    if (!c.dialog) go = 0;
  }
  // The direction mark served only the chooser and goes whatever the outcome; the selection
  // highlight is not touched here.
  if (c.current >= 0) {
    HangerRecord *r = HangerOf(c.objects[c.current]);
    if (ag_type(c.objects[c.current]) == AG_ID_TEDGE && r && r->edgeDirection) {
      r->edgeDirection = 0;
      RedrawViewportBackgrounds();
      FlushAllViewports();
    }
  }
  // Sends WM_DESTROY before it returns, which stores the window position for the next time.
  if (c.dialog) DestroyWindow(c.dialog);
  c.dialog = NULL;
  // Releases the chooser for the next call and drops the pointer to an array the caller is about
  // to free.
  c.objects = NULL;
  return c.result;
}

// ---- The pick of GetObj ----

int32_t PickObjectAtGetObjPoint(GETOBJ *go) {
  // A copy, so that flipping y for the comparison with the display lists leaves go->screen as it
  // was.
  double q[2] = {go->screen[0], go->screen[1]};
  FlipScreenPointY(go->viewport, q);
  List &l = s_PickCandidates;
  const int32_t n = CollectPickCandidates(q, GETOBJ_PICK_RADIUS, go->viewport, go->kinds,
                                          go->attributes, go->typed_kind,
                                          (go->flags & GO_ALLOW_SELECTED) != 0, &l);
  // 0: an object was picked; 1: nothing lay within the radius; 2: several tied and none was
  // chosen, or there was no memory for the chooser's array.
  int32_t result = 1;
  if (n == 1) {
    PickCandidate *c = CandidateAt(&l, 0);
    // Needed for a single candidate only: with several, the chooser highlights the one on display.
    if (!(go->flags & GO_NO_HIGHLIGHT)) {
      SetAgTreeSelection(c->object, 1);
      FlushAllViewports();
    }
    go->picked = c->object;
    memcpy(go->picked_point, c->point, sizeof go->picked_point);
    result = 0;
  } else if (n > 1) {
    AG_OB **objects = (AG_OB **)malloc((size_t)n * sizeof *objects);
    int32_t chosen = -1;
    if (objects) {
      for (int32_t i = 0; i < n; i++) objects[i] = CandidateAt(&l, i)->object;
      chosen = ChooseObjectDialog(objects, n);
      free(objects);
    }
    if (chosen < 0 || chosen >= n) {
      result = 2;
    } else {
      // objects was filled in list order, so the chosen index fits the candidate list as well and
      // finds the point that goes with the object.
      go->picked = CandidateAt(&l, chosen)->object;
      memcpy(go->picked_point, CandidateAt(&l, chosen)->point, sizeof go->picked_point);
      result = 0;
    }
  }
  return result;
}

// ---- The nearest curve or face ----

struct NearSearch {
  double q[2];
  double radius;
  Viewport *vp;
  ScreenRect box;
  // Only this record itself is passed over; its children are still searched.
  HangerRecord *excluded;
  int32_t faces;  // 1: any record but free curves; 0: curves only
  // NULL while nothing has been found, and bestDistance means nothing until it is set.
  HangerRecord *best;
  double bestDistance;
};

static void NearRecord(HangerRecord *r, NearSearch *s) {
  const int type = ag_type(r->object);
  if (r == s->excluded) return;
  // In face mode a curve with a parent stays in, because it can lead up to a face, while a free
  // curve cannot. In curve mode only curves count, free or on an edge.
  if (s->faces ? (type == AG_ID_CURVE && !r->parent) : type != AG_ID_CURVE) return;
  const DisplayList *dl = FindDisplayList(r->lists, s->vp);
  if (!dl || ScreenRectsDisjoint(&dl->screenBox, &s->box)) return;
  double d2 = 0.0;
  const int32_t i = HitTestScreenSegments(s->q, s->radius, dl->lines, dl->lineCount, 1, &d2);
  if (i < 0) return;
  const double d = DistanceToScreenSegment(&dl->lines[i], s->q);
  // The strict comparison lets the record visited first win a tie, and as children are visited
  // before their parent, an edge curve wins over the face it belongs to.
  if (!s->best || d < s->bestDistance) {
    s->best = r;
    s->bestDistance = d;
  }
}

// Child first, then the next sibling, recursively.
static void SearchNearTree(HangerRecord *r, NearSearch *s) {
  for (; r; r = r->next) {
    if (r->child) SearchNearTree(r->child, s);
    NearRecord(r, s);
  }
}

// Rejects whole objects by their screen box first, then searches the remaining trees one by one
// and keeps the nearest record of all. Of two objects at equal distance the earlier header wins.
static HangerRecord *FindNearestInPickBox(const double q[2], double radius, Viewport *vp,
                                          HangerRecord *excluded, int32_t faces) {
  NearSearch overall = {{q[0], q[1]}, radius, vp, {0, 0, 0, 0, 0}, excluded, faces, NULL, 0.0};
  PickBoxAroundPoint(q, radius + 1.0, &overall.box);
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!PickableHeader(h)) continue;
    ScreenRect rect;
    if (!GetHangerDisplayList(AgTopRecord(h), vp, &rect) || ScreenRectIsEmpty(&rect) ||
        ScreenRectsDisjoint(&rect, &overall.box))
      continue;
    // The copy carries over the click, box and exclusion; best is cleared so that each tree is
    // judged by itself.
    NearSearch one = overall;
    one.best = NULL;
    SearchNearTree(AgTopRecord(h), &one);
    if (one.best && (!overall.best || one.bestDistance < overall.bestDistance)) {
      overall.best = one.best;
      overall.bestDistance = one.bestDistance;
    }
  }
  return overall.best;
}

HangerRecord *FindNearestCurveInPickBox(const double q[2], double radius, Viewport *vp,
                                        HangerRecord *excluded) {
  return FindNearestInPickBox(q, radius, vp, excluded, 0);
}

// Settles on the nearest record first and converts it afterwards. If that record does not lead to
// a face the answer is NULL, even when a face lies a little farther away.
HangerRecord *FindNearestFaceInPickBox(const double q[2], double radius, Viewport *vp,
                                       HangerRecord *excluded) {
  HangerRecord *r = FindNearestInPickBox(q, radius, vp, excluded, 1);
  // An edge curve stands for its face: up to the trimmed edge, then the face.
  if (r && ag_type(r->object) == AG_ID_CURVE) {
    // Two steps: from curve to trimmed edge, from trimmed edge to face.
    for (int i = 0; i < 2 && r->parent; i++) r = r->parent;
  }
  return r && ag_type(r->object) == AG_ID_FACE ? r : NULL;
}

// Asks for a click and returns the nearest object of the wanted sort. NULL stands both for an
// abandoned prompt, which ends without a message, and for a miss, which prints none.
static AG_OB *PickNear(const char *prompt, const char *none, int32_t faces) {
  EraseDynamicDraw();
  ConsolePrint("%s", prompt);
  PickRectRecord pr;
  InitGetPickRect(&pr);
  if (GetPickRect(&pr) != 0) return NULL;
  double q[2] = {pr.screen[0], pr.screen[1]};
  FlipScreenPointY(pr.viewport, q);
  // The radius is ten times that of GetObj, so the click need only be near the object; no chooser
  // appears, the nearest simply wins.
  HangerRecord *r = faces ? FindNearestFaceInPickBox(q, NEAR_PICK_RADIUS, pr.viewport, NULL)
                          : FindNearestCurveInPickBox(q, NEAR_PICK_RADIUS, pr.viewport, NULL);
  if (!r) {
    ConsolePrint("%s", none);
    return NULL;
  }
  return r->object;
}

AG_OB *PickCurveNear(void) {
  return PickNear("Click near the curve:\n", "Couldn't find a curve there.\n", 0);
}

AG_OB *PickFaceNear(void) {
  return PickNear("Click near the face:\n", "Couldn't find a face there.\n", 1);
}
