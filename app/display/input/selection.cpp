// selection.cpp: selecting objects in the viewports: by click (with the
// chooser between near ties and the drag of the selection), by window,
// crossing or combo rectangle, by lasso; the selection a command asks for
// (GetSelectedObjects) and its pending unselect; the screen segment tests
// the object classes use; the selection words and commands.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "display/geom_util.h"
#include "display/input.h"
#include "display/objects.h"
#include "input_internal.h"
#include "display/redraw.h"
#include "display/view.h"
#include "document/layer.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/settings.h"
#include "shell/token.h"

// Decides which objects or control points a click, rectangle or lasso takes, and changes their
// selection. A click collects candidates, sorts them by distance, drops those already selected,
// keeps the near ties and asks through a chooser when several remain; a click on nothing becomes a
// rectangle selection. GetSelectedObjects loops over picks and typed options until Enter finds
// something selected. s_ClickBusy, s_ClickCandidates and s_Chooser hold the state of a single
// pick, so a nested click is turned away. Points taken with FetchPoints must go back through
// GiveBackPoints, which also carries changed selection flags to the object's class.
double g_SelectPickRadius = 5.5;
// Set to 1 when GetSelectedObjects had to ask for a selection, and to 0 when one was already
// there. UnselectAllPending clears the selection just in the first case, so what the user had
// selected beforehand survives.
int32_t g_PendingUnselect = 0;

static const int32_t CLICK_CANDIDATES_GROWTH = 50;
static const int32_t LASSO_POINTS_GROWTH = 1000;
// Candidates this much farther than the nearest still tie with it.
static const double SELECT_TIE_PIXELS = 2.0;
// Below this squared length a segment counts as its first end.
static const double SEGMENT_MIN_LENGTH_SQ = 1e-15;
// The chooser uses the small dialog on screens narrower than this.
static const int32_t SMALL_SCREEN_WIDTH = 800;

// 1 while a click's candidate search and choice run: the candidates, the
// segment matching and the chooser are one pick's state, so a click that
// arrives from a message dispatched meanwhile finds nothing.
static int32_t s_ClickBusy = 0;

// Click, rectangle and lasso selection each apply this test, so an object on a hidden or frozen
// layer is passed over by all three.
static int32_t Selectable(ObjectHeader *h) {
  return ObjectLayerIsVisible(h) && !ObjectLayerIsFrozen(h);
}

int32_t CountSelectedObjects(void) {
  int32_t n = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) ++n;
  return n;
}

// An object with its points shown is judged by its points and not by its header flag. It counts
// once however many of its points are selected, and not at all when countPoints is 0.
int32_t CountSelectedItems(int32_t countPoints) {
  int32_t n = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (ObjectPointsAreOn(h)) {
      if (countPoints && CountSelectedPoints(h) > 0) ++n;
    } else if (h->flags & HEADER_SELECTED) {
      ++n;
    }
  }
  return n;
}

// ---- Segment tests ----

static int32_t OutCode(double x, double y, double x0, double y0, double x1, double y1) {
  // Each bit names a side the point lies beyond, and a point on the border counts as inside. For a
  // rectangle from 0 to 10 both ways, (12, -3) gives 2 | 4 = 6. Two ends that share a bit lie
  // beyond the same side, so the segment between them cannot touch the rectangle.
  return (x < x0 ? 1 : 0) | (x > x1 ? 2 : 0) | (y < y0 ? 4 : 0) | (y > y1 ? 8 : 0);
}

// Returns the index of a segment within r of q, or -1. With nearest at 0 the first hit ends the
// search; otherwise the closest wins, and the earlier one on equal distance. *d2 receives the
// squared distance and is left alone when nothing is hit.
int32_t HitTestScreenSegments(const double q[2], double r, const ScreenSegment *segs, int32_t n,
                              int32_t nearest, double *d2) {
  const double x0 = q[0] - r, y0 = q[1] - r, x1 = q[0] + r, y1 = q[1] + r;
  const double rr = r * r;
  int32_t best = -1;
  double bestD = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const ScreenSegment &s = segs[i];
    // A cheap rejection against the square around q, before any division.
    if (OutCode(s.x0, s.y0, x0, y0, x1, y1) & OutCode(s.x1, s.y1, x0, y0, x1, y1)) continue;
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double len2 = dx * dx + dy * dy;
    double t = 0.0;
    // t is the foot of the perpendicular from q, clamped to the segment. For (0, 0) to (10, 0) and
    // q = (12, 1), t = 1.2 becomes 1 and the squared distance is 4 + 1 = 5, a hit when r = 3. A
    // segment of almost no length keeps t = 0, which avoids dividing by zero.
    if (len2 >= SEGMENT_MIN_LENGTH_SQ) t = std::min(1.0, std::max(0.0, ((q[0] - s.x0) * dx + (q[1] - s.y0) * dy) / len2));
    const double ex = s.x0 + t * dx - q[0], ey = s.y0 + t * dy - q[1];
    const double d = ex * ex + ey * ey;
    if (d > rr) continue;
    if (!nearest) {
      if (d2) *d2 = d;
      return i;
    }
    if (best < 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  if (best >= 0 && d2) *d2 = bestD;
  return best;
}

// Returns the index of the first segment that touches the rectangle, or -1. The corners must be
// ordered, lo not above hi in either coordinate, for the side codes to mean anything.
int32_t SegmentsCrossRect(const double lo[2], const double hi[2], const ScreenSegment *segs,
                          int32_t n) {
  const double edges[4][4] = {{lo[0], lo[1], hi[0], lo[1]},
                              {hi[0], lo[1], hi[0], hi[1]},
                              {hi[0], hi[1], lo[0], hi[1]},
                              {lo[0], hi[1], lo[0], lo[1]}};
  for (int32_t i = 0; i < n; ++i) {
    const ScreenSegment &s = segs[i];
    const int32_t c0 = OutCode(s.x0, s.y0, lo[0], lo[1], hi[0], hi[1]);
    const int32_t c1 = OutCode(s.x1, s.y1, lo[0], lo[1], hi[0], hi[1]);
    if (c0 & c1) continue;
    if (c0 == 0 || c1 == 0) return i;
    const double seg[4] = {(double)s.x0, (double)s.y0, (double)s.x1, (double)s.y1};
    // Both ends are outside but not beyond a common side, so the segment may still pass through.
    // For a rectangle from 0 to 10, the segment (-5, 5) to (15, 5) has codes 1 and 2, and just the
    // edge test shows that it crosses.
    for (const auto &e : edges)
      if (Segments2dIntersect(seg, e)) return i;
  }
  return -1;
}

// ---- Click candidates ----

// The points of an object whose points are shown (with flags when asked);
// 0 when it has none.
struct EditPoints {
  // Three doubles for each point, so point i starts at points + 3 * i.
  double *points;
  // One byte for each point, nonzero when it is selected; NULL when the flags were not asked for.
  uint8_t *flags;
  int32_t count;
};

// On success the caller owes a GiveBackPoints for the same object. On failure there is nothing to
// give back.
static int32_t FetchPoints(ObjectHeader *h, EditPoints *e, int32_t withFlags) {
  memset(e, 0, sizeof *e);
  const ObjectClass *c = HeaderClass(h);
  if (!c) return 0;
  const int32_t ok = c->GetEditPoints(h, &e->points, withFlags ? &e->flags : NULL, &e->count);
  if (!ok) return 0;
  return 1;
}

static void GiveBackPoints(ObjectHeader *h, EditPoints *e) {
  const ObjectClass *c = HeaderClass(h);
  // The class gets the arrays back before they are freed, which is how flags changed by a caller
  // reach the object. The pointers go by address and whatever they hold afterwards is freed below,
  // so a class that keeps a block has to clear its pointer.
  if (c) c->PutEditPoints(h, &e->points, &e->flags, &e->count);
  free(e->points);
  free(e->flags);
  memset(e, 0, sizeof *e);
}

// A quick test that spares fetching the points of objects far from the click. An object without a
// class or a screen rectangle counts as missed.
static int32_t ObjectBoxMissesPick(Viewport *vp, ObjectHeader *h, const double q[2]) {
  double p[2] = {q[0], q[1]};
  // The object's rectangle uses the opposite y direction to the click, so a copy of the click is
  // flipped before the two are compared.
  FlipScreenPointY(vp, p);
  Box2d pick;
  MakePickRect(p, g_SelectPickRadius, &pick);
  double r[4];
  const ObjectClass *c = HeaderClass(h);
  if (!c || !c->GetScreenRect(h, vp, r)) return 1;
  const Box2d box = {r[0], r[1], r[2], r[3]};
  return Boxes2dDisjoint(&pick, &box);
}

static void AddCandidate(List *list, ObjectHeader *h, double d, int32_t point) {
  const ClickCandidate c = {h, d, point};
  ListAppend(list, &c);
}

// The control points of h under the click.
static void CollectPointCandidates(List *list, ObjectHeader *h, const double q[2], Viewport *vp) {
  EditPoints e;
  if (!FetchPoints(h, &e, 0)) return;
  double p[2] = {q[0], q[1]};
  FlipScreenPointY(vp, p);
  const int32_t i = PickClosestPoint(p, g_SelectPickRadius, vp, (const double(*)[3])e.points, e.count, NULL);
  double s[2];
  // The point is projected while e.points is still held, because GiveBackPoints frees the array
  // and clears the record.
  const int32_t projected = i >= 0 && WorldToScreen(e.points + 3 * i, s, vp);
  GiveBackPoints(h, &e);
  double d2;
  if (!projected || !PickControlPoint(s, vp, p, g_SelectPickRadius, &d2)) return;
  AddCandidate(list, h, d2, i);
  // The second fetch asks for the flags. Besides the closest point, points under the click that
  // are already selected become candidates too, so that a click can find the selected one among
  // points lying close together.
  if (!FetchPoints(h, &e, 1)) return;
  for (int32_t j = 0; j < e.count; ++j) {
    if (j == i || !e.flags || !e.flags[j]) continue;
    if (PointNearScreenPoint(e.points + 3 * j, vp, q, g_SelectPickRadius, &d2)) AddCandidate(list, h, d2, j);
  }
  GiveBackPoints(h, &e);
}

void CollectObjectsUnderCursor(List *list, const double q[2], Viewport *vp) {
  // A list of candidates already keeps its block, so that a click
  // allocates nothing once the list has grown.
  if (list->elementSize != (int32_t)sizeof(ClickCandidate))
    InitList(list, (int32_t)sizeof(ClickCandidate), CLICK_CANDIDATES_GROWTH);
  // Drops the previous click's candidates but keeps the memory for this one.
  list->count = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!Selectable(h)) continue;
    const ObjectClass *c = HeaderClass(h);
    if (!c) continue;
    // With its points off, an object is picked as a whole and its candidate carries point 0. With
    // its points shown, just the points can be picked, and a click on the body elsewhere finds
    // nothing.
    if (!ObjectPointsAreOn(h)) {
      double d = 0.0;
      if (c->PickAtPoint(h, vp, q, g_SelectPickRadius, &d)) AddCandidate(list, h, d, 0);
    } else if (!ObjectBoxMissesPick(vp, h, q)) {
      CollectPointCandidates(list, h, q, vp);
    }
  }
}

static ClickCandidate *Candidates(const List *l) { return (ClickCandidate *)l->data; }

// For an object with its points shown, this reads the flag of the candidate's own point. The
// points are fetched anew each time, so the index is checked against the present count, and a
// failed fetch counts as not selected.
static int32_t PickedItemIsSelected(const ClickCandidate *c) {
  if (!ObjectPointsAreOn(c->header)) return (c->header->flags & HEADER_SELECTED) != 0;
  EditPoints e;
  if (!FetchPoints(c->header, &e, 1)) return 0;
  const int32_t sel = c->point >= 0 && c->point < e.count && e.flags && e.flags[c->point];
  GiveBackPoints(c->header, &e);
  return sel;
}

static void DropSelectedCandidates(List *l) {
  int32_t k = 0;
  ClickCandidate *c = Candidates(l);
  // Compacts the list in place: k cannot pass i, so no unread entry is overwritten. The order is
  // kept, which TrimCandidatesToTies relies on.
  for (int32_t i = 0; i < l->count; ++i)
    if (!PickedItemIsSelected(&c[i])) c[k++] = c[i];
  l->count = k;
}

static void TrimCandidatesToTies(List *l) {
  ClickCandidate *c = Candidates(l);
  int32_t k = 0;
  while (k < l->count && c[k].distance - c[0].distance <= SELECT_TIE_PIXELS) ++k;
  l->count = k;
}

static int32_t AnyCandidateSelected(const List *l) {
  for (int32_t i = 0; i < l->count; ++i)
    if (PickedItemIsSelected(&Candidates(l)[i])) return 1;
  return 0;
}

static void SortCandidates(List *l) {
  // A stable sort leaves equally distant candidates in document order, so the chooser numbers them
  // the same way at each click.
  std::stable_sort(Candidates(l), Candidates(l) + l->count,
                   [](const ClickCandidate &a, const ClickCandidate &b) { return a.distance < b.distance; });
}

// ---- The two-object chooser ----

struct Chooser {
  // Borrowed from the caller for the length of the choice; the pointer is cleared when the choice
  // ends.
  ClickCandidate *candidates;
  // current is the index of the candidate shown, or -1 after Cancel. result stays at -1 until a
  // candidate is accepted.
  int32_t count, current, result;
  // Becomes NULL when the dialog is destroyed, which is how the message loop learns that a button
  // ended the choice.
  HWND dialog;
  int32_t running;
};
static Chooser s_Chooser;
// The dialog's last place on the screen. The pair -100, -100 means that none is remembered yet,
// and the dialog is then centred.
static POINT s_ChooserPosition = {-100, -100};

enum { CHOOSER_PREV = 101, CHOOSER_NEXT = 102, CHOOSER_TEXT = 103 };

static const PL_DIALOG_ITEM s_ChooserItems[] = {
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 24, 36, 14},
    {"BUTTON", "Prev", CHOOSER_PREV, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 48, 24, 36, 14},
    {"BUTTON", "Next", CHOOSER_NEXT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 89, 24, 36, 14},
    {"STATIC", "Current Object:", CHOOSER_TEXT, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 118, 10}};
static const PL_DIALOG_TEMPLATE s_ChooserSmall = {
    "CHOOSE2OBJECT", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 132, 45, "Choose specific object",
    "MS Sans Serif", 8, NULL, 4, s_ChooserItems};
static const PL_DIALOG_TEMPLATE s_ChooserLarge = {
    "CHOOSE2OBJECTBAK", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 0, 132, 45,
    "Choose between multiple objects", "MS Sans Serif", 8, NULL, 4, s_ChooserItems};

static void UpdateChooseTwoObjectsDialog(HWND dlg, int32_t previous) {
  Chooser &c = s_Chooser;
  if (c.current >= 0) {
    char text[64];
    snprintf(text, sizeof text, "Object #%d of %d", (int)c.current + 1, (int)c.count);
    SetDlgItemTextA(dlg, CHOOSER_TEXT, text);
  }
  // Unselecting comes before selecting. With a single candidate, previous and current are the same
  // entry, and the other order would leave it unselected. A previous of -1, as at the start, has
  // nothing to undo.
  if (previous >= 0) UnselectObjectPoint(c.candidates[previous].header, c.candidates[previous].point);
  if (c.current >= 0) SelectObjectPoint(c.candidates[c.current].header, c.candidates[c.current].point);
  FlushAllViewports();
}

static INT_PTR CALLBACK ChooseTwoObjectsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  Chooser &c = s_Chooser;
  switch (msg) {
    case WM_INITDIALOG:
      if (s_ChooserPosition.x != -100 || s_ChooserPosition.y != -100)
        SetWindowPos(dlg, NULL, s_ChooserPosition.x, s_ChooserPosition.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      else CenterWindow(dlg);
      UpdateChooseTwoObjectsDialog(dlg, -1);
      return TRUE;
    case WM_COMMAND:
      if (ChooserDialogCommand(dlg, LOWORD(wp), CHOOSER_PREV, CHOOSER_NEXT, &c.current, c.count, &c.result,
                               UpdateChooseTwoObjectsDialog))
        return TRUE;
      break;
    case WM_CLOSE:
      // Closing the window takes the same path as Cancel, so the candidate shown is unselected
      // there as well.
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY: {
      RECT r;
      // The position has to be read here, while the window still exists.
      GetWindowRect(dlg, &r);
      s_ChooserPosition.x = r.left;
      s_ChooserPosition.y = r.top;
      c.dialog = NULL;
      return TRUE;
    }
  }
  return FALSE;
}

// A chooser dialog's buttons: OK takes the candidate shown, Cancel takes
// none, the previous and next buttons step round the candidates.  1 when
// the command was one of them.
int32_t ChooserDialogCommand(HWND dlg, int32_t id, int32_t prev_id, int32_t next_id, int32_t *current,
                             int32_t count, int32_t *result, void (*update)(HWND dialog, int32_t previous)) {
  // Kept because update needs both the old and the new index. Stepping wraps at both ends: with 3
  // candidates, Prev goes from 0 to 2 and Next from 2 to 0.
  const int32_t previous = *current;
  if (id == IDOK) {
    *result = *current;
    DestroyWindow(dlg);
  } else if (id == IDCANCEL) {
    *current = -1;
    // With *current at -1 the update just unselects the candidate shown. It runs while the dialog
    // still exists.
    update(dlg, previous);
    *result = -1;
    DestroyWindow(dlg);
  } else if (id == prev_id) {
    *current = *current > 0 ? *current - 1 : count - 1;
    update(dlg, previous);
  } else if (id == next_id) {
    *current = *current + 1 < count ? *current + 1 : 0;
    update(dlg, previous);
  } else {
    return 0;
  }
  return 1;
}

// One message of a chooser's loop: 0 ends it.  A click in a viewport takes
// the candidate shown, Escape or a quit ends with none, a right click that
// does not start a drag shows the next candidate; the rest goes to the dialog
// or its window.
int32_t ChooserLoopMessage(MSG &m, HWND *dialog, int32_t *current, int32_t count, int32_t *result,
                           void (*update)(HWND dialog, int32_t previous)) {
  if (m.message == WM_QUIT) {
    // The message has already been taken from the queue, so it is posted again for the outer loop
    // to see and end on.
    PostQuitMessage((int)m.wParam);
    return 0;
  }
  // Leaves *result as it was, at -1. ChooseTwoObjectsDialog then unselects the candidate that was
  // on show.
  if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return 0;
  if (m.message == WM_LBUTTONDOWN && IsViewportWindow(m.hwnd)) {
    *result = *current;
    return 0;
  }
  if (m.message == WM_RBUTTONDOWN) {
    // The casts through int16_t keep negative coordinates negative; LOWORD and HIWORD alone would
    // turn -1 into 65535.
    const double p[2] = {(double)(int16_t)LOWORD(m.lParam), (double)(int16_t)HIWORD(m.lParam)};
    if (WaitForRightDragStart(p, RIGHT_DRAG_THRESHOLD)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    } else if (*dialog) {
      const int32_t previous = *current;
      *current = *current + 1 < count ? *current + 1 : 0;
      update(*dialog, previous);
    }
    return 1;
  }
  // Handling the message can run a button command that destroys the dialog, so *dialog is read
  // again to decide whether the loop goes on.
  if (*dialog && IsDialogMessageA(*dialog, &m)) return *dialog != NULL;
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return *dialog != NULL;
}

static int32_t ChooserMessage(MSG &m) {
  Chooser &c = s_Chooser;
  return ChooserLoopMessage(m, &c.dialog, &c.current, c.count, &c.result, UpdateChooseTwoObjectsDialog);
}

// Returns the index of the accepted candidate, or -1 when none was accepted or the dialog could
// not be created. The dialog is modeless, and this function runs its own message loop until the
// choice ends, so other windows keep receiving messages. A second call during that time is
// refused.
int32_t ChooseTwoObjectsDialog(ClickCandidate *candidates, int32_t n) {
  if (n < 1 || !candidates || s_Chooser.running) return -1;
  Chooser &c = s_Chooser;
  c.candidates = candidates;
  c.count = n;
  c.current = 0;
  c.result = -1;
  c.running = 1;
  // Raised for the length of the choice. Each path past this point leads to the decrement below,
  // and an early return added in between would break the balance.
  g_CommandDepth++;
  PlatformRegisterDialog(&s_ChooserSmall);
  PlatformRegisterDialog(&s_ChooserLarge);
  const char *name = GetSystemMetrics(SM_CXSCREEN) < SMALL_SCREEN_WIDTH ? "CHOOSE2OBJECT" : "CHOOSE2OBJECTBAK";
  c.dialog = CreateDialogParamA(g_hInstance, name, g_MainWindow, ChooseTwoObjectsDlgProc, 0);
  int32_t go = c.dialog != NULL;
  while (go) {
    WaitUnlessPending(0);
    MSG m;
    while (go && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) go = ChooserMessage(m);
    // The dialog can also go away without the message loop reporting it, so the handle is checked
    // once more after the queue is drained.
    if (!c.dialog) go = 0;
  }
  // Escape and WM_QUIT end the choice as Cancel does: the candidate the
  // dialog showed selected is unselected again.
  if (c.result < 0 && c.current >= 0 && c.dialog) {
    // The Cancel button has already set current to -1, so this step is not repeated after it.
    const int32_t previous = c.current;
    c.current = -1;
    UpdateChooseTwoObjectsDialog(c.dialog, previous);
  }
  // A viewport click, Escape and WM_QUIT end the loop with the dialog still open; OK and Cancel
  // have destroyed it already.
  if (c.dialog) DestroyWindow(c.dialog);
  c.dialog = NULL;
  g_CommandDepth--;
  c.running = 0;
  c.candidates = NULL;
  return c.result;
}

// ---- Click selection ----

static int32_t SelectOrDragLocked(Viewport *vp, const double q[2], int32_t keep, int32_t noDrag, List *l) {
  // Returns 0 when the click was dealt with and -1 when the chooser or the rectangle was
  // cancelled. SelectOrDrag holds the busy flag around the call, because the candidate list must
  // not be refilled while the chooser still points into it.
  CollectObjectsUnderCursor(l, q, vp);
  if (l->count == 0) {
    if (!keep) UnselectAllObjectsAndFlush(1);
    // A click on empty space begins a rectangle. keep is passed as 1 because the old selection has
    // been dealt with just above.
    return SelectInScreenRect(vp, q, 1, g_SelectRectMode);
  }
  SortCandidates(l);
  int32_t done = 0;
  if (ShiftKeyDown()) {
    // With Shift down, a click on a selected item unselects it, unless the mouse then moves far
    // enough to drag the whole selection. Just the nearest candidate decides this.
    if (PickedItemIsSelected(&Candidates(l)[0])) {
      if (!noDrag && WaitForDragThreshold(q, SELECT_DRAG_THRESHOLD)) {
        DragSelectedObjects(vp, q);
        return 0;
      }
      UnselectObjectPoint(Candidates(l)[0].header, Candidates(l)[0].point);
      FlushAllViewports();
      return 0;
    }
  } else {
    // Without Shift, one selected candidate anywhere under the cursor is enough to drag the
    // selection, even when an unselected one is nearer.
    if (!noDrag && AnyCandidateSelected(l)) {
      if (WaitForDragThreshold(q, SELECT_DRAG_THRESHOLD)) {
        DragSelectedObjects(vp, q);
        return 0;
      }
      // The wait for a drag has already ended without one, so the wait at the end of the function
      // is skipped.
      done = 1;
    }
    if (!keep) UnselectAllObjectsAndFlush(0);
  }
  // With keep or Shift the earlier selection still stands, so items already selected leave the
  // list and the click can reach what lies beside them. This comes before the trim, which measures
  // ties from the nearest item that remains.
  DropSelectedCandidates(l);
  TrimCandidatesToTies(l);
  if (l->count == 0) {
    FlushAllViewports();
    return 0;
  }
  int32_t chosen = 0;
  if (l->count >= 2) {
    chosen = ChooseTwoObjectsDialog(Candidates(l), l->count);
    if (chosen < 0) {
      FlushAllViewports();
      return -1;
    }
    // A choice made in the dialog is not followed by a drag.
    done = 1;
  }
  SelectObjectPoint(Candidates(l)[chosen].header, Candidates(l)[chosen].point);
  FlushAllViewports();
  // Lets one press both select a fresh item and start dragging it.
  if (!noDrag && !done && WaitForDragThreshold(q, SELECT_DRAG_THRESHOLD)) DragSelectedObjects(vp, q);
  return 0;
}

// The click's candidates, kept between clicks (FreeClickCandidates).
static List s_ClickCandidates;

void FreeClickCandidates(void) { ListFree(&s_ClickCandidates); }

int32_t SelectOrDrag(Viewport *vp, const double q[2], int32_t keep, int32_t noDrag) {
  // A nested click returns 0, just as a finished one does, and changes nothing.
  if (s_ClickBusy) return 0;
  s_ClickBusy = 1;
  const int32_t r = SelectOrDragLocked(vp, q, keep, noDrag, &s_ClickCandidates);
  s_ClickBusy = 0;
  return r;
}

// ---- Rectangle selection ----

static int32_t ScreenRectOf(ObjectHeader *h, Viewport *vp, Box2d *out) {
  double r[4];
  const ObjectClass *c = HeaderClass(h);
  if (!c || !c->GetScreenRect(h, vp, r)) return 0;
  *out = {r[0], r[1], r[2], r[3]};
  return 1;
}

// Just sets flags, so points outside the rectangle keep their selection. The changed flags take
// effect when the points are given back.
static void SelectControlPointsInRect(ObjectHeader *h, Viewport *vp, const double lo[2], const double hi[2]) {
  EditPoints e;
  if (!ObjectPointsAreOn(h) || !FetchPoints(h, &e, 1)) return;
  for (int32_t i = 0; i < e.count; ++i)
    if (e.flags && PointProjectsIntoRect(vp, e.points + 3 * i, lo, hi)) e.flags[i] = 1;
  GiveBackPoints(h, &e);
}

// 1 when h is selectable and its screen rectangle meets r.
static int32_t MeetsRect(ObjectHeader *h, Viewport *vp, const Box2d &r) {
  Box2d box;
  return Selectable(h) && ScreenRectOf(h, vp, &box) && !Boxes2dDisjoint(&box, &r);
}

// What the rectangle holds of h: 1 inside, 2 crossing it, 0 neither.
static int32_t RectHolds(ObjectHeader *h, Viewport *vp, const Box2d &rect, int32_t crossing) {
  Box2d box;
  if (!ScreenRectOf(h, vp, &box) || Boxes2dDisjoint(&box, &rect)) return 0;
  // An object whose rectangle lies wholly inside needs no closer test. One that merely overlaps
  // counts for a crossing selection alone, and its class then decides from the real geometry.
  if (Box2dContains(&box, &rect)) return 1;
  if (!crossing) return 0;
  // PickInRect takes window corners.
  double w[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
  FlipScreenRectY(vp, w);
  const double c0[2] = {w[0], w[1]}, c1[2] = {w[2], w[3]};
  return HeaderClass(h)->PickInRect(h, vp, c0, c1) ? 2 : 0;
}

// Works in two passes. The first just looks, and returns 0 at the first unselected item so that
// nothing has been changed by then; the second unselects. A result of 1 tells the caller that the
// rectangle has been used up.
int32_t UnselectInRectIfAllSelected(Viewport *vp, const double rect[4], int32_t crossing) {
  const Box2d r = {rect[0], rect[1], rect[2], rect[3]};
  const double lo[2] = {rect[0], rect[1]}, hi[2] = {rect[2], rect[3]};
  int32_t any = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!MeetsRect(h, vp, r)) continue;
    if (ObjectPointsAreOn(h)) {
      EditPoints e;
      if (!FetchPoints(h, &e, 1)) continue;
      int32_t unselected = 0;
      for (int32_t i = 0; i < e.count; ++i)
        if (PointProjectsIntoRect(vp, e.points + 3 * i, lo, hi)) {
          any = 1;
          if (!e.flags || !e.flags[i]) unselected = 1;
        }
      // The points go back before the early return below, so their arrays are freed on that path
      // too.
      GiveBackPoints(h, &e);
      if (unselected) return 0;
    } else if (RectHolds(h, vp, r, crossing)) {
      any = 1;
      if (!(h->flags & HEADER_SELECTED)) return 0;
    }
  }
  // A rectangle that holds nothing is not treated as fully selected, and the caller carries on
  // with ordinary selection.
  if (!any) return 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!MeetsRect(h, vp, r)) continue;
    if (ObjectPointsAreOn(h)) {
      EditPoints e;
      if (!FetchPoints(h, &e, 1)) continue;
      for (int32_t i = 0; i < e.count; ++i)
        if (e.flags && PointProjectsIntoRect(vp, e.points + 3 * i, lo, hi)) e.flags[i] = 0;
      GiveBackPoints(h, &e);
    } else if (RectHolds(h, vp, r, crossing)) {
      HeaderClass(h)->Unselect(h);
    }
    DrawObjectOverlays(h);
  }
  FlushAllViewports();
  return 1;
}

int32_t SelectInScreenRect(Viewport *vp, const double s[2], int32_t keep, int32_t mode) {
  // The old selection is cleared before the rectangle is tracked, so cancelling the rectangle does
  // not bring it back.
  if (!keep && UnselectAllObjects()) FlushAllViewports();
  double c1[2] = {s[0], s[1]}, c2[2];
  // mode is passed by address, so the tracking can change it; the value it leaves decides below
  // whether crossing objects count.
  if (TrackRubberRect(vp, c1, c2, &mode) != 0) return -1;
  // The corners in the screen sense of the objects' rectangles.
  double rect[4] = {c1[0], c1[1], c2[0], c2[1]};
  FlipScreenRectY(vp, rect);
  // With Shift down, a rectangle whose contents are already selected unselects them. If at least
  // one item is unselected, the rectangle adds to the selection as usual.
  if (ShiftKeyDown() && UnselectInRectIfAllSelected(vp, rect, mode)) return 0;
  const Box2d r = {rect[0], rect[1], rect[2], rect[3]};
  const double lo[2] = {rect[0], rect[1]}, hi[2] = {rect[2], rect[3]};
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!MeetsRect(h, vp, r)) continue;
    if (ObjectPointsAreOn(h)) {
      SelectControlPointsInRect(h, vp, lo, hi);
      DrawObjectOverlays(h);
    } else if (RectHolds(h, vp, r, mode)) {
      HeaderClass(h)->Select(h);
      DrawObjectOverlays(h);
    }
  }
  FlushAllViewports();
  return 0;
}

int32_t SelectByWindow(int32_t keep, int32_t crossing) {
  PickRectRecord pr;
  InitGetPickRect(&pr);
  pr.flags = PR_NO_VIEW_NAVIGATION | PR_DROP_UNMATCHED;
  if (GetPickRect(&pr) != PICK_POINT) return -1;
  // Shift is read after the pick, so holding it at the first corner is enough to keep the
  // selection.
  if (!keep) keep = ShiftKeyDown();
  return SelectInScreenRect(pr.viewport, pr.screen, keep, crossing);
}

// ---- Lasso ----

static void AppendLassoPoint(List *l, int32_t x, int32_t y) {
  const int16_t p[2] = {(int16_t)x, (int16_t)y};
  if (l->count > 0) {
    const int16_t *last = (const int16_t *)ListItem(l, l->count - 1);
    // A repeat of the last position is skipped, so clicking twice on one spot does not add to the
    // count that TrackLasso checks.
    if (last[0] == p[0] && last[1] == p[1]) return;
  }
  ListAppend(l, p);
}

// One message of the lasso: -1 cancel, 0 done, 1 go on.
static int32_t LassoMessage(Viewport *vp, const MSG &m, List *l, int16_t rubber[2]) {
  switch (m.message) {
    case WM_KEYDOWN:
      if (m.wParam == VK_SHIFT || m.wParam == VK_CONTROL) return 1;
      // Another key cancels the lasso but is passed on to the main window, so the keystroke is not
      // lost. Escape just cancels.
      if (m.wParam != VK_ESCAPE) PostMessageA(g_MainWindow, m.message, m.wParam, m.lParam);
      return -1;
    case WM_QUIT:
      PostQuitMessage((int)m.wParam);
      return -1;
    case WM_MOUSEMOVE: {
      // Moving into another viewport cancels, because the points are coordinates of this
      // viewport's window.
      if (IsViewportWindow(m.hwnd) && ViewportOfWindow(m.hwnd) != vp) return -1;
      const int16_t p[2] = {(int16_t)LOWORD(m.lParam), (int16_t)HIWORD(m.lParam)};
      const int16_t *last = (const int16_t *)ListItem(l, l->count - 1);
      const int16_t from[2] = {last[0], last[1]};
      if (m.wParam & MK_LBUTTON) {
        // With the button held the lasso is drawn freehand: each new position is joined to the
        // last and stored.
        if (p[0] != from[0] || p[1] != from[1]) {
          DrawXorLine(vp, from, p);
          AppendLassoPoint(l, p[0], p[1]);
        }
      } else {
        // The rubber line from the last point follows the cursor.
        if (rubber[0] != INT16_MIN) DrawXorLine(vp, from, rubber);
        // Drawing an XOR line a second time removes it, which is how the previous rubber line was
        // just erased. The new end is stored so that the next move can do the same; INT16_MIN in
        // rubber[0] means that no line is on the screen.
        DrawXorLine(vp, from, p);
        rubber[0] = p[0];
        rubber[1] = p[1];
      }
      return 1;
    }
    case WM_LBUTTONDOWN:
      if (rubber[0] != INT16_MIN) {
        const int16_t *last = (const int16_t *)ListItem(l, l->count - 1);
        const int16_t from[2] = {last[0], last[1]};
        DrawXorLine(vp, from, rubber);
        rubber[0] = INT16_MIN;
      }
      AppendLassoPoint(l, (int16_t)LOWORD(m.lParam), (int16_t)HIWORD(m.lParam));
      return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      // A right button message in this viewport finishes the lasso; in another window it is
      // swallowed.
      if (ViewportOfWindow(m.hwnd) == vp) return 0;
      return 1;
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return 1;
}

// Returns -1 on cancel and 0 otherwise. On 0, out holds either at least three points, which the
// caller must free, or nothing. It is cleared first, so it is a valid empty list on each other
// path.
int32_t TrackLasso(Viewport *vp, const double s[2], List *out) {
  memset(out, 0, sizeof *out);
  if (!vp || !s) return -1;
  // The previous state is kept and put back at the end, so the call can run inside another wait
  // for input.
  const int32_t waiting = SetWaitingForInput(1);
  ClipCursorToViewport(vp);
  SetCapture(vp->window);
  SetFocus(vp->window);
  List l;
  InitList(&l, (int32_t)(2 * sizeof(int16_t)), LASSO_POINTS_GROWTH);
  AppendLassoPoint(&l, (int32_t)s[0], (int32_t)s[1]);
  int16_t rubber[2] = {INT16_MIN, 0};
  int32_t r = l.count > 0 ? 1 : -1;
  while (r > 0) {
    WaitUnlessPending(0);
    MSG m;
    while (r > 0 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) {
      // Losing the focus cancels the lasso, and the message taken at that moment is not handled.
      r = GetFocus() != vp->window ? -1 : LassoMessage(vp, m, &l, rubber);
    }
  }
  // Cursor clip, capture, focus and waiting state are restored here for each way out of the loop,
  // before the result is looked at.
  SetWaitingForInput(waiting);
  ClipCursor(NULL);
  ReleaseCapture();
  FlushViewport(vp);
  SetFocus(g_MainWindow);
  // Fewer than three points enclose no area. That is reported as a success with an empty list and
  // not as a cancel.
  if (r < 0 || l.count < 3) {
    ListFree(&l);
    return r < 0 ? -1 : 0;
  }
  *out = l;
  return 0;
}

// Nearest whole pixel, halves away from zero.
static int32_t LassoPixel(double v) { return RoundToInt(v); }

int32_t LassoSelect(Viewport *vp, const double s[2], int32_t keep) {
  if (!keep && UnselectAllObjects()) FlushAllViewports();
  List l;
  if (TrackLasso(vp, s, &l) != 0) return -1;
  if (l.count == 0) return 0;
  POINT *pts = (POINT *)malloc(sizeof(POINT) * (size_t)l.count);
  HRGN rgn = NULL;
  if (pts) {
    for (int32_t i = 0; i < l.count; ++i) {
      const int16_t *p = (const int16_t *)ListItem(&l, i);
      pts[i].x = p[0];
      pts[i].y = p[1];
    }
    // WINDING decides what counts as inside when the outline crosses itself: a loop drawn twice
    // round in the same direction stays inside, where ALTERNATE would leave a hole.
    rgn = CreatePolygonRgn(pts, l.count, WINDING);
  }
  free(pts);
  // Reached both when the array could not be allocated and when the region could not be made; the
  // lasso points still have to be freed.
  if (!rgn) {
    ListFree(&l);
    return -1;
  }
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!Selectable(h)) continue;
    // A point object is selected by its location.
    if (const PointObject *o = PointOf(h)) {
      double w[2];
      if (WorldToWindowPoint(o->point, w, vp) && PtInRegion(rgn, LassoPixel(w[0]), LassoPixel(w[1])))
        HeaderClass(h)->Select(h);
      DrawObjectOverlays(h);
      continue;
    }
    // Apart from point objects, the lasso selects control points, so an object whose points are
    // off is passed over.
    if (!ObjectPointsAreOn(h)) continue;
    EditPoints e;
    if (!FetchPoints(h, &e, 1)) continue;
    for (int32_t i = 0; i < e.count; ++i) {
      double w[2];
      // The region was built from raw window coordinates, so points are converted to window
      // coordinates here, without the flip that the rectangle code needs.
      if (e.flags && WorldToWindowPoint(e.points + 3 * i, w, vp) &&
          PtInRegion(rgn, LassoPixel(w[0]), LassoPixel(w[1])))
        e.flags[i] = 1;
    }
    GiveBackPoints(h, &e);
    DrawObjectOverlays(h);
  }
  DeleteObject(rgn);
  ListFree(&l);
  FlushAllViewports();
  return 0;
}

int32_t LassoPick(int32_t keep) {
  ConsolePrint("Click or drag left mouse button to lasso - right button to finish.");
  PickRectRecord pr;
  InitGetPickRect(&pr);
  pr.flags = PR_NO_VIEW_NAVIGATION | PR_DROP_UNMATCHED;
  // Anything but a picked point, including Enter, ends the command with -1.
  if (GetPickRect(&pr) != PICK_POINT) return -1;
  if (!keep) keep = ShiftKeyDown();
  return LassoSelect(pr.viewport, pr.screen, keep);
}

// ---- GetSelectedObjects ----

struct SelectionHookState {
  // What RunSelectionOption returned; -1 makes GetSelectedObjects give up.
  int32_t result;
};

static int32_t SelectionOptionHook(PickRectRecord *pr) {
  // Returning 0 leaves the word unhandled by this hook.
  if (!IsSelectionOption(pr->hook_token)) return 0;
  ((SelectionHookState *)pr->user_data)->result = RunSelectionOption(pr->hook_token, 1);
  return 1;
}

// Returns 0 once something is selected and -1 on cancel. An existing selection is accepted at
// once; otherwise the user is asked until Enter is pressed with something selected.
int32_t GetSelectedObjects(int32_t keepPoints) {
  // When the caller wants whole objects, shown points are switched off and those objects
  // unselected first, so that a leftover point selection cannot be counted as an object.
  if (!keepPoints) {
    int32_t any = 0;
    for (ObjectHeader *h = FirstHeader; h; h = h->next) {
      if (!ObjectPointsAreOn(h)) continue;
      ObjectPointsOff(h);
      HeaderClass(h)->Unselect(h);
      any = 1;
    }
    if (any) RedrawAllViewports();
  }
  if (CountSelectedItems(keepPoints) >= 1) {
    g_PendingUnselect = 0;
    return 0;
  }
  ConsolePrint("Pick some objects and press enter.\n");
  // Set before the first pick, so it stays set even if the user cancels, and UnselectAllPending
  // can then clear a partial selection.
  g_PendingUnselect = 1;
  for (;;) {
    PickRectRecord pr;
    InitGetPickRect(&pr);
    pr.flags = GP_ENTER;
    pr.token_hook = SelectionOptionHook;
    SelectionHookState state = {0};
    pr.user_data = &state;
    const int32_t r = GetPickRect(&pr);
    if (r == PICK_CANCEL) return -1;
    // A selection option that was cancelled, such as a window without a first corner, ends the
    // whole request.
    if (r == PICK_TOKEN_HOOK && state.result == -1) return -1;
    if (r == PICK_ENTER) {
      if (CountSelectedItems(keepPoints) > 0) return 0;
      ConsolePrint("You haven't selected anything yet. Press Enter after picking something.\n");
    } else if (r == PICK_POINT) {
      // keep is 1 so that picks add up from click to click, and noDrag is 1 so that a click here
      // does not move objects.
      SelectOrDrag(pr.viewport, pr.screen, 1, 1);
    }
  }
}

void UnselectAllPending(void) {
  if (!g_PendingUnselect) return;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) UnselectObject(h);
  FlushAllViewports();
  // Cleared last, so a second call does nothing until a new request sets it again.
  g_PendingUnselect = 0;
}

// ---- Selection words and commands ----

static const char *const SelectionWords[] = {"w", "c", "all", "none", "invert", "SelectLayer", "lasso"};

// Case is ignored. The word list has to agree with the chain in RunSelectionOption: a word found
// here but not there would return -1 and so end GetSelectedObjects.
int32_t IsSelectionOption(const char *word) {
  if (!word) return 0;
  for (const char *w : SelectionWords)
    if (CompareNoCase(word, w) == 0) return 1;
  return 0;
}

// Window, crossing and lasso use keep and return their own result, -1 on cancel. The other words
// ignore keep and return 0, and an unknown word returns -1.
int32_t RunSelectionOption(const char *word, int32_t keep) {
  if (CompareNoCase(word, "w") == 0) return SelectByWindow(keep, 0);
  if (CompareNoCase(word, "c") == 0) return SelectByWindow(keep, 1);
  if (CompareNoCase(word, "lasso") == 0) return LassoPick(keep);
  if (CompareNoCase(word, "all") == 0) SelectAllCommand();
  else if (CompareNoCase(word, "none") == 0) SelectNoneCommand();
  else if (CompareNoCase(word, "invert") == 0) InvertSelectionCommand();
  else if (CompareNoCase(word, "SelectLayer") == 0) SelectLayerCommand();
  else return -1;
  return 0;
}
