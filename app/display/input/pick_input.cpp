// pick_input.cpp: the object pick GetObj and its runs (GetObjectsNoDuplicates),
// the one-click pick GetPickRect, and the screen tests of single points
// that selection and the point class use.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "input_internal.h"
#include "display/view.h"
#include "document/object.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/settings.h"
#include "shell/shell_const.h"
#include "shell/token.h"

// Half size of the box a control point's marker must keep inside the
// viewport to be picked.
static const double CONTROL_POINT_MARGIN = 3.0;

// Clears the whole record before stamping it; GetObj refuses a record without the stamp.
GETOBJ *InitGetObj(GETOBJ *go) {
  memset(go, 0, sizeof *go);
  go->check = GETOBJ_CHECK;
  return go;
}

void InitGetPickRect(PickRectRecord *pr) {
  memset(pr, 0, sizeof *pr);
  pr->check = PICKRECT_CHECK;
}

static int32_t IsUndoWord(const char *t) {
  return CompareNoCase(t, "undo") == 0 || CompareNoCase(t, "u") == 0;
}

// Sets the kind the next click may take from a typed kind word.
static void TypedKindWord(GETOBJ *go, const char *t) {
  static const struct {
    const char *word;
    int32_t kind;
  } words[] = {{"curve", 1}, {"crv", 1}, {"c", 1},   {"edge", 2},  {"boundary", 3},
               {"bnd", 3},   {"face", 4}, {"f", 4},  {"shell", 5}, {"s", 5}};
  // A word that matches nothing leaves the kind as it was. GetObj clears the kind when the pick
  // ends.
  for (const auto &w : words)
    if (CompareNoCase(t, w.word) == 0) go->typed_kind = w.kind;
}

// Hands out static buffers in rotation, so a pick nested inside another does not overwrite the
// outer pick's token. A hook_token left in a record points into such a buffer and stays valid
// until the rotation comes round again. Callers must not free it.
char *NextPickTokenBuffer(void) {
  static char buffers[PICK_TOKEN_BUFFERS][PROMPT_TOKEN_SIZE];
  static int32_t next = 0;
  char *b = buffers[next];
  next = (next + 1) % PICK_TOKEN_BUFFERS;
  b[0] = 0;
  return b;
}

void ShowOptionPrompt(const char *prompt, const char *options) {
  char *text = BuildOptionPrompt(prompt, options);
  // With no text built, the prompt already shown stays.
  if (!text) return;
  SetCommandPrompt(text);
  free(text);
}

// Tries the meanings in a fixed order: cancel, enter, undo, number, hook, option. The first that
// applies wins, and -2 tells the caller that the token is still unclaimed.
int32_t CommonPickToken(char *token, int32_t flags, double *number, const char *options,
                        int32_t *optionIndex, PickTokenHook hook, void *record) {
  if (strcmp(token, CANCEL_TOKEN) == 0) return PICK_CANCEL;
  if (token[0] == ENTER_TOKEN_CHAR && (flags & GP_ENTER)) return PICK_ENTER;
  if ((flags & GP_UNDO) && IsUndoWord(token)) return PICK_UNDO;
  double v;
  // With GP_NUMBER set, a token that parses as a number reaches neither the hook nor the options.
  if ((flags & GP_NUMBER) && ParseDouble(token, &v)) {
    *number = v;
    return PICK_NUMBER;
  }
  if (hook && hook(record, token)) return PICK_TOKEN_HOOK;
  if (options && options[0]) {
    *optionIndex = MatchOption(token, options);
    if (*optionIndex >= 0) return PICK_OPTION;
  }
  return -2;
}

// The record's token hook, offered the token through hook_token.
static int32_t ObjTokenHook(void *record, char *token) {
  GETOBJ *go = (GETOBJ *)record;
  if (!go->token_hook) return 0;
  go->hook_token = token;
  return go->token_hook(go);
}

// One typed token of GetObj: the result, or -2 to go on.
static int32_t ObjToken(GETOBJ *go, char *token) {
  const int32_t r = CommonPickToken(token, go->flags, &go->number, go->options, &go->option_index,
                                    ObjTokenHook, go);
  if (r != -2) return r;
  TypedKindWord(go, token);
  RunTransparentCommand(token);
  return -2;
}

// One message of GetObj: the result, or -2 to go on.
static int32_t ObjMessage(GETOBJ *go, MSG &m) {
  if (m.message == WM_QUIT) {
    // PeekMessageA has already removed the quit message, so it is posted again for the outer
    // message loops to end too.
    PostQuitMessage((int)m.wParam);
    return PICK_CANCEL;
  }
  if (m.message == WM_KEYDOWN) {
    // Tested before the key hook, so a hook cannot swallow Escape.
    if (m.wParam == VK_ESCAPE) return PICK_CANCEL;
    if (go->key_hook) {
      go->hook_key = (int32_t)m.wParam;
      if (go->key_hook(go)) return PICK_KEY_HOOK;
    }
  } else if (m.message == WM_LBUTTONDOWN && ViewportOfWindow(m.hwnd)) {
    Viewport *vp = ViewportOfWindow(m.hwnd);
    go->viewport = vp;
    // Made active even when it already is (its caption is drawn again).
    if (vp == g_ActiveViewport) g_ActiveViewport = NULL;
    SetActiveViewport(vp);
    // The cast keeps the sign of coordinates left of or above the client area: 0xFFFE becomes -2,
    // not 65534.
    go->screen[0] = (int16_t)LOWORD(m.lParam);
    go->screen[1] = (int16_t)HIWORD(m.lParam);
    // 0 is a hit and 2 a cancel. Any other result is a miss, which ends the pick only under
    // GP_EMPTY_CLICK and otherwise goes on to normal dispatch.
    const int32_t r = PickObjectAtGetObjPoint(go);
    if (r == 0) return PICK_POINT;
    if (r == 2) return PICK_CANCEL;
    if (go->flags & GP_EMPTY_CLICK) return PICK_EMPTY_CLICK;
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return -2;
}

int32_t GetObj(GETOBJ *go) {
  // A request for shells alone is widened to faces taken as whole objects. The change stays in the
  // caller's record after the return.
  if (go && go->kinds == GO_KIND_SHELL) {
    go->kinds |= GO_KIND_FACE;
    go->attributes |= GO_WHOLE_OBJECT;
  }
  if (!FirstViewport) {
    ConsolePrint("Must have a viewport open to pick an object.\n");
    return PICK_CANCEL;
  }
  if (!g_ActiveViewport) SetActiveViewport(FirstViewport);
  if (!go || go->check != GETOBJ_CHECK) {
    MessageBoxA(g_MainWindow,
                "GETOBJ structure not initialized properly.\nUse InitGetObj(&go); before every use.",
                NULL, MB_OK);
    return PICK_CANCEL;
  }
  // The former state is kept and restored at the end, so a nested pick does not end the outer
  // one's waiting.
  const int32_t waiting = SetWaitingForInput(1);
  // Runs on each call, so a loop over GetObj clears the selection before every pick unless
  // GO_KEEP_SELECTION is set.
  if (!(go->flags & GO_KEEP_SELECTION)) UnselectAllObjectsAndFlush(1);
  ShowOptionPrompt(go->prompt ? go->prompt : "Choose an object", go->options);
  int32_t r = -2;
  char *token = NextPickTokenBuffer();
  while (r == -2) {
    // Each pass drains the window messages first and then takes at most one typed token. Once a
    // result is set, the remaining messages stay queued for whoever reads next.
    WaitUnlessPending(1);
    MSG m;
    while (r == -2 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) r = ObjMessage(go, m);
    if (r == -2 && g_CommandQueue && g_CommandQueue[0]) {
      NextCommandToken(token, PROMPT_TOKEN_SIZE);
      r = ObjToken(go, token);
    }
  }
  // A typed kind holds for one pick only.
  go->typed_kind = 0;
  SetWaitingForInput(waiting);
  EraseDynamicDraw();
  return r;
}

// Collects picks until max_count is reached or Enter is given with at least min_count. The same
// object can be stored twice; GetObjectsNoDuplicates is the variant that refuses this.
int32_t GetObjects(GETOBJ *go) {
  go->flags |= GP_ENTER;
  for (;;) {
    const int32_t r = GetObj(go);
    if (r == PICK_POINT) {
      if (go->objects && go->count < go->max_count) go->objects[go->count++] = go->picked;
      if (go->count >= go->max_count) return PICK_POINT;
    } else if (r == PICK_ENTER) {
      // An early Enter is ignored: with min_count 2 and one object held, the loop asks again.
      if (go->count >= go->min_count) return PICK_POINT;
    } else {
      if (r == PICK_CANCEL) {
        // Only a cancel clears the highlights; other results, such as an option, leave them and
        // the objects collected so far.
        UnhighlightAllAgObjects();
        FlushAllViewports();
      }
      return r;
    }
  }
}

static int32_t IndexOfObject(const GETOBJ *go, const void *o) {
  for (int32_t i = 0; i < go->count; ++i)
    if (go->objects[i] == o) return i;
  return -1;
}

// Objects already in the array count as picked, so a caller can resume a run. There must be room
// for at least one more, otherwise the call is cancelled at once.
int32_t GetObjectsNoDuplicates(GETOBJ *go) {
  if (go->min_count < 0 || go->max_count < 1 || go->max_count < go->min_count ||
      go->max_count <= go->count || !go->objects)
    return PICK_CANCEL;
  for (int32_t i = 0; i < go->count; ++i) GI_HighlightObject((AG_OB *)go->objects[i]);
  for (int32_t i = go->count; i < go->max_count; ++i) go->objects[i] = NULL;
  for (;;) {
    // Undo is offered only while something is held, which keeps the index count - 1 valid in the
    // undo branch. Enter is offered only from min_count on, so PICK_ENTER needs no further check.
    // With min 2 and max 3, the first pick enables undo, the second enables Enter, and the third
    // returns.
    if (go->count > 0) go->flags |= GP_UNDO;
    else go->flags &= ~GP_UNDO;
    if (go->count >= go->min_count) go->flags |= GP_ENTER;
    else go->flags &= ~GP_ENTER;
    const int32_t r = GetObj(go);
    if (r == PICK_POINT) {
      if (IndexOfObject(go, go->picked) >= 0) {
        ConsolePrint("Duplicate object selected.");
        continue;
      }
      // Must come before the count is raised, so that a point and its object share one index.
      if (go->points) memcpy(go->points[go->count], go->picked_point, sizeof go->picked_point);
      go->objects[go->count++] = go->picked;
      if (go->count >= go->max_count) return PICK_POINT;
    } else if (r == PICK_ENTER) {
      return PICK_POINT;
    } else if (r == PICK_UNDO) {
      GI_UnhighlightObject((AG_OB *)go->objects[go->count - 1]);
      go->objects[--go->count] = NULL;
    } else {
      return r;
    }
  }
}

static int32_t PickRectTokenHook(void *record, char *token) {
  PickRectRecord *pr = (PickRectRecord *)record;
  if (!pr->token_hook) return 0;
  pr->hook_token = token;
  return pr->token_hook(pr);
}

// One token of GetPickRect: the result or -2.
static int32_t PickRectToken(PickRectRecord *pr, char *token) {
  const int32_t r = CommonPickToken(token, pr->flags, &pr->number, pr->options, &pr->option_index,
                                    PickRectTokenHook, pr);
  // PR_DROP_UNMATCHED discards an unclaimed token; without it the token is tried as a transparent
  // command.
  if (r == -2 && !(pr->flags & PR_DROP_UNMATCHED)) RunTransparentCommand(token);
  return r;
}

static int32_t PickRectMessage(PickRectRecord *pr, MSG &m) {
  if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return PICK_CANCEL;
  if (m.message == WM_QUIT) {
    PostQuitMessage((int)m.wParam);
    return PICK_CANCEL;
  }
  Viewport *vp = ViewportOfWindow(m.hwnd);
  // Moves and presses both record viewport and position, so the draw hook and the caller read the
  // same fields.
  if (vp && (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONDOWN)) {
    pr->viewport = vp;
    pr->screen[0] = (int16_t)LOWORD(m.lParam);
    pr->screen[1] = (int16_t)HIWORD(m.lParam);
    if (m.message == WM_LBUTTONDOWN) return PICK_POINT;
    // A record with its own cursor swallows the move here: the draw hook is not called and the
    // message is not dispatched, so the window procedure does not handle it.
    if (pr->cursor) {
      SetCursor(pr->cursor);
      return -2;
    }
    if (pr->draw_hook) pr->draw_hook(pr);
  }
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return -2;
}

int32_t GetPickRect(PickRectRecord *pr) {
  if (!FirstViewport) {
    ConsolePrint("Must have a viewport open to pick a point.\n");
    return PICK_CANCEL;
  }
  if (!g_ActiveViewport) SetActiveViewport(FirstViewport);
  const int32_t waiting = SetWaitingForInput(1);
  const int32_t noNav = (pr->flags & PR_NO_VIEW_NAVIGATION) != 0;
  // The old navigation state is saved only when the record asks for navigation off, and is
  // restored under the same condition.
  const int32_t nav = noNav ? SetViewNavigationEnabled(0) : 0;
  if (pr->cursor && CursorInViewport()) SetCursor(pr->cursor);
  if (pr->prompt) ShowOptionPrompt(pr->prompt, pr->options);
  int32_t r = -2;
  char *token = NextPickTokenBuffer();
  while (r == -2) {
    WaitUnlessPending(1);
    MSG m;
    while (r == -2 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) r = PickRectMessage(pr, m);
    if (r == -2 && g_CommandQueue && g_CommandQueue[0]) {
      NextCommandToken(token, PROMPT_TOKEN_SIZE);
      r = PickRectToken(pr, token);
    }
  }
  SetWaitingForInput(waiting);
  if (noNav) SetViewNavigationEnabled(nav);
  return r;
}

// Takes q in window coordinates and flips a copy to match the projected point. *d2 receives the
// squared distance even when the point is too far to hit, but stays untouched when the point is
// out of view.
int32_t PointNearScreenPoint(const double P[3], const Viewport *vp, const double q[2], double r,
                             double *d2) {
  double s[2];
  if (!WorldToScreen(P, s, vp)) return 0;
  double w[2] = {q[0], q[1]};
  FlipScreenPointY(vp, w);
  if (s[0] < 0.0 || s[1] < 0.0 || s[0] > vp->clipRect[2] || s[1] > vp->clipRect[3]) return 0;
  const double d = Point2dDistanceSquared(s, w);
  if (d2) *d2 = d;
  // Compares squares to avoid a root: with r = 5, a squared distance of 25 still hits.
  return r * r >= d;
}

// Unlike PointNearScreenPoint, p is already a screen point, and nothing is flipped, so p and q
// must share one y direction.
int32_t PickControlPoint(const double p[2], const Viewport *vp, const double q[2], double r,
                         double *d2) {
  // In a viewport 100 wide, p[0] may run from 3 up to but not including 97.
  if (p[0] - CONTROL_POINT_MARGIN < 0.0 || p[1] - CONTROL_POINT_MARGIN < 0.0 ||
      p[0] + CONTROL_POINT_MARGIN >= vp->width || p[1] + CONTROL_POINT_MARGIN >= vp->height)
    return 0;
  const double m = g_GdiMarkerHalfSize;
  // A cursor on the marker itself counts as distance 0 and hits whatever r is.
  if (q[0] >= p[0] - m && q[0] <= p[0] + m && q[1] >= p[1] - m && q[1] <= p[1] + m) {
    if (d2) *d2 = 0.0;
    return 1;
  }
  const double c[2] = {q[0] >= p[0] - m ? p[0] + m : p[0] - m, q[1] >= p[1] - m ? p[1] + m : p[1] - m};
  const double d = Point2dDistanceSquared(c, q);
  if (d2) *d2 = d;
  return r * r >= d;
}

// Bounds are inclusive and lo must not exceed hi on either axis. The rectangle is compared with
// the projected point as it stands, so it must use the y direction of WorldToScreen.
int32_t PointProjectsIntoRect(const Viewport *vp, const double P[3], const double lo[2],
                              const double hi[2]) {
  double s[2];
  if (!WorldToScreen(P, s, vp)) return 0;
  return s[0] >= lo[0] && s[0] <= hi[0] && s[1] >= lo[1] && s[1] <= hi[1];
}
