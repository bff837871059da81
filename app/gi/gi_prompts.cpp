// gi_prompts.cpp: the prompts of the geometry-interface set over the
// shell's token prompts and the display's point and object picks:
// numbers, option words, yes/no questions, points, points on objects,
// directions, the candidate chooser and the multiple object pick.  The
// distance prompt is in gi_services.cpp, the file dialogs in gi_files.cpp.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commands/inputs.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/input.h"
#include "display/vec_math.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"
#include "shell/shell_const.h"
#include "shell/token.h"

// ---- Numbers ----

// How near an integer a value must be to be taken as one, and the nudge
// that turns it into that integer.
static const double GI_INTEGER_TOL = 1e-6;
// The nudge is larger than the tolerance, so floor lands on the right integer from either side of
// zero: 7.0000005 becomes 7.1250005 and then 7, and -3.0000005 becomes -2.8750005 and then -3.
static const double GI_INTEGER_ROUNDING = 0.125;

// The reason a number is refused, printed; 0 when it is taken.
static int32_t RefuseNumber(double v, int32_t lowMode, double low, int32_t highMode, double high,
                            int32_t noZero, int32_t integer) {
  // The tests form one chain, so a number gets a single message, for the first rule it breaks. A
  // mode that is neither inclusive nor strict leaves that side open.
  if (lowMode == GI_BOUND_INCLUSIVE && v < low) {
    ConsolePrint("Number %g is not valid.\nNumber must be greater than or equal to %g.\nPlease choose another number.\n", v, low);
  } else if (lowMode == GI_BOUND_STRICT && v <= low) {
    ConsolePrint("Number %g is not valid.\nNumber must be greater than %g.\nPlease choose another number.\n", v, low);
  } else if (highMode == GI_BOUND_INCLUSIVE && v > high) {
    // The full stop after the line feed is the message as users know it.
    ConsolePrint("Number %g is not valid.\nNumber must be less than or equal to %g.\nPlease choose another number\n.", v, high);
  } else if (highMode == GI_BOUND_STRICT && v >= high) {
    ConsolePrint("Number %g is not valid.\nNumber must be less than %g.\nPlease choose another number.\n", v, high);
  } else if (noZero && v == 0.0) {
    ConsolePrint("Can't use a zero value here. Please choose another number.\n");
  } else if (integer && fabs(fmod(v, 1.0)) > GI_INTEGER_TOL) {
    ConsolePrint("Number must be an integer. Please choose another number.\n");
  } else {
    return 0;
  }
  return 1;
}

// Asks until a number passes RefuseNumber, then stores it and returns 0. A cancel or a null value
// pointer returns -2. With defaultMode 1 the value on entry is shown in the prompt and offered as
// the default, so it must be set before the call.
int32_t GI_GetNumber(const char *prompt, int32_t lowMode, double low, int32_t highMode, double high,
                     int32_t noZero, int32_t integer, int32_t defaultMode, double *value) {
  if (!value) return -2;
  const char *head = prompt ? prompt : "Choose a Number";
  for (;;) {
    char text[PROMPT_TOKEN_SIZE];
    if (defaultMode == 1 && integer) snprintf(text, sizeof text, "%s <%d>: ", head, (int)*value);
    else if (defaultMode == 1) snprintf(text, sizeof text, "%s <%g>: ", head, *value);
    else snprintf(text, sizeof text, "%s: ", head);
    SetCommandPrompt(text);
    // Works on a copy, so a refused number or a cancel leaves the caller's value alone and the
    // next round offers the same default again.
    double v = *value;
    const int32_t got = defaultMode == 1 ? WaitForDoubleOrDefault(&v) : WaitForDouble(&v);
    if (!got) return -2;
    if (RefuseNumber(v, lowMode, low, highMode, high, noZero, integer)) continue;
    *value = integer ? floor(v + GI_INTEGER_ROUNDING) : v;
    return 0;
  }
}

// ---- Words and questions ----

int32_t GI_ChooseWord(const char *prompt, int32_t n, const char *const *words, int32_t enterMode,
                      int32_t *index) {
  if (n < 1 || !words || !index) return -2;
  // One place for the terminator, and for each word its length plus one for a blank: "Yes" and
  // "No" give 1 + 4 + 3 = 8, enough for "Yes No" and its terminator.
  size_t size = 1;
  for (int32_t i = 0; i < n; i++) size += (words[i] ? strlen(words[i]) : 0) + 1;
  char *options = (char *)malloc(size);
  if (!options) return -2;
  options[0] = 0;
  for (int32_t i = 0; i < n; i++) {
    if (i) strcat(options, " ");
    if (words[i]) strcat(options, words[i]);
  }
  int32_t choice = *index;
  const int32_t r = GetOptionWord(prompt, options, enterMode, &choice);
  free(options);
  // The caller's index is written only after this test, so a cancel keeps the old choice.
  if (r < 0) return -2;
  *index = choice;
  return r;
}

// Returns 0 with the answer stored as 1 or 0, or -2 with the answer untouched. Mode -1 adds a
// Cancel button. Mode 1 makes No the default button when the answer on entry is 0, so a remembered
// answer is proposed again.
int32_t GI_AskYesNo(const char *question, int32_t mode, int32_t *answer) {
  if (!answer) return -2;
  UINT type = MB_YESNO;
  if (mode == -1) type = MB_YESNOCANCEL;
  else if (mode == 1 && *answer == 0) type |= MB_DEFBUTTON2;
  const int r = MessageBoxA(g_MainWindow, question ? question : "", " ", type);
  if (r == IDCANCEL) return -2;
  *answer = r == IDYES ? 1 : 0;
  return 0;
}

// ---- Points ----

// The rubber band of a point prompt with a base point.
struct GiRubberBand {
  double seg[2][3];
};

static int32_t DrawGiRubberBand(Viewport *vp, void *data) {
  // Gives up the drawing when the mouse interrupts, so a slow redraw does not hold up the next
  // position.
  if (MouseInterrupt()) return 0;
  const GiRubberBand *r = (const GiRubberBand *)data;
  DrawLine3d(vp, r->seg, DRAW_WINDOW);
  DrawPointMarker(vp, r->seg[0], DRAW_WINDOW);
  DrawGripPoint(vp, r->seg[1]);
  return 1;
}

static int32_t GiRubberBandHook(GETPOINT *gp) {
  GiRubberBand *r = (GiRubberBand *)gp->user_data;
  // Only the second end follows the cursor; the first stays at the base point that GI_GetPoint
  // stored.
  memcpy(r->seg[1], gp->point, sizeof r->seg[1]);
  DrawInAllViewports(gp->viewport, DrawGiRubberBand, r);
  return 1;
}

// The kernel object a pick snapped to, with its parameter; null when it
// is of another kind or the parameter cannot be found.
static AG_OB *SnappedObject(const GETPOINT *gp, double *param) {
  AG_OB *ob = (AG_OB *)gp->object;
  double uv[2];
  switch (ag_type(ob)) {
    case AG_ID_CURVE:
      // The parameter is computed from the picked point, one number for a curve and two for a
      // face, so a caller that accepts both kinds must give param room for two.
      if (ag_q_pt_crv_t(ob, gp->point, uv) < 0) return NULL;
      if (param) param[0] = uv[0];
      return ob;
    case AG_ID_FACE:
      if (ag_q_pt_face_uv(ob, gp->point, uv) < 0) return NULL;
      if (param) memcpy(param, uv, sizeof uv);
      return ob;
    default:
      return NULL;
  }
}

// Returns 0 for a point, 1 for Enter, -2 when the pick ended otherwise and -1 for bad arguments;
// out is written only for a point. Enter is enabled by mode -1 alone, while 0 and 1 are accepted
// without changing the pick.
int32_t GI_GetPoint(const char *prompt, const double *base, int32_t enterMode, double out[3],
                    AG_OB **object, double *param) {
  if (enterMode < -1 || enterMode > 1 || !out) return -1;
  if (object) *object = NULL;
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  if (enterMode == -1) gp.flags |= GP_ENTER;
  GiRubberBand band;
  if (base) {
    gp.has_base = 1;
    memcpy(gp.base, base, sizeof gp.base);
    memcpy(band.seg[0], base, sizeof band.seg[0]);
    // Both ends start at the base, so the band has no length until the hook moves the second one.
    // It may live on the stack because GetPoint is done before this function returns.
    memcpy(band.seg[1], base, sizeof band.seg[1]);
    gp.draw_hook = GiRubberBandHook;
    gp.user_data = &band;
  }
  const int32_t r = GetPoint(&gp);
  if (r == PICK_ENTER) return 1;
  if (r != PICK_POINT) return -2;
  memcpy(out, gp.point, sizeof gp.point);
  if (object) *object = SnappedObject(&gp, param);
  return 0;
}

// Points are collected in blocks of this many.
static const int64_t GI_POINTS_GROWTH = 100;

// Collects points until Enter and hands over a malloc block that the caller frees. On failure the
// count is 0 and the pointer null, and the points picked so far are dropped.
int32_t GI_GetPoints(const char *prompt, int32_t *count, double (**points)[3]) {
  if (!count || !points) return -2;
  *count = 0;
  *points = NULL;
  double(*pts)[3] = NULL;
  int64_t n = 0, capacity = 0;
  for (;;) {
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = prompt;
    gp.flags |= GP_ENTER;
    const int32_t r = GetPoint(&gp);
    // Enter before the first point falls through to the test below and counts as a cancel, so
    // success means at least one point.
    if (r == PICK_ENTER && n > 0) break;
    if (r != PICK_POINT || n >= INT32_MAX) {
      free(pts);
      return -2;
    }
    if (n == capacity) {
      const int64_t grown = capacity + GI_POINTS_GROWTH;
      void *more = realloc(pts, (size_t)grown * sizeof *pts);
      if (!more) {
        // A failed realloc leaves the old block allocated, so it has to be freed here.
        free(pts);
        return -2;
      }
      pts = (double(*)[3])more;
      capacity = grown;
    }
    memcpy(pts[n++], gp.point, sizeof gp.point);
  }
  *count = (int32_t)n;
  *points = pts;
  return 0;
}

// Takes one-member assemblies and parts and one-face shells apart.
static AG_OB *UnwrapSingleMember(AG_OB *ob) {
  // The order runs from the outside in, and each test sees the result of the one before: an
  // assembly of one part with one shell of one face comes out as the face. A container with
  // several members stops the descent.
  if (ag_type(ob) == AG_ID_ASSEMBLY && ag_ob_count(ob) == 1) ob = ag_ob_get(ob, 0);
  if (ag_type(ob) == AG_ID_PART && ag_ob_count(ob) == 1) ob = ag_ob_get(ob, 0);
  if (ag_type(ob) == AG_ID_SHELL && ag_ob_count(ob) == 1) ob = ag_ob_get(ob, 0);
  return ob;
}

// A point on the curve (edge: its 3-D curve, t negated when reversed).
static int32_t PointOnCurve(const char *prompt, AG_OB *curve, int32_t reversed, double *param,
                            char *options, double *point) {
  GETPOINT gp;
  InitGetPoint(&gp);
  gp.prompt = prompt;
  gp.mode = GP_MODE_OBJECT;
  gp.object = curve;
  gp.flags |= GP_ENTER;
  gp.options = options;
  const int32_t r = GetPoint(&gp);
  if (r == PICK_ENTER) return 1;
  // The chosen word replaces the option list in the caller's own buffer, which must therefore be
  // writable; 3 tells the caller to look there.
  if (r == PICK_OPTION && options) {
    GI_KeepWord(options, gp.option_index);
    return 3;
  }
  if (r != PICK_POINT) return -2;
  // A reversed edge runs against its curve: its own parameter is the
  // negated curve parameter, and its point is the curve's there.
  const double t = reversed ? -gp.curve_t : gp.curve_t;
  if (param) param[0] = t;
  // The curve is evaluated at its own parameter, not at the negated one. On a reversed edge picked
  // at 2.5 the caller gets -2.5 as parameter and the point at 2.5.
  if (point && ag_eval1_0(gp.curve_t, curve, point) < 0) return -1;
  return 0;
}

int32_t GI_GetPointOnObject(const char *prompt, AG_OB *ob, double *param, char *options,
                            double *point) {
  if (!ob || (!param && !point)) return -1;
  ob = UnwrapSingleMember(ob);
  switch (ag_type(ob)) {
    case AG_ID_CURVE:
      return PointOnCurve(prompt, ob, 0, param, options, point);
    case AG_ID_TEDGE: {
      AG_TEDGE *te = (AG_TEDGE *)ob;
      AG_CURVE *edge = ag_te_edge(te);
      if (!edge) return -1;
      return PointOnCurve(prompt, edge, te->revedge ? 1 : 0, param, options, point);
    }
    case AG_ID_FACE: {
      GETPOINT gp;
      InitGetPoint(&gp);
      gp.prompt = prompt;
      gp.mode = GP_MODE_OBJECT;
      gp.object = ob;
      // Options and Enter are not enabled for faces, so an outcome other than a point gives -1.
      // The param array needs two places here, against one for a curve.
      if (GetPoint(&gp) != PICK_POINT) return -1;
      if (param) {
        param[0] = gp.surface_u;
        param[1] = gp.surface_v;
      }
      if (point) memcpy(point, gp.point, sizeof gp.point);
      return 0;
    }
    default: {
      const char *name = ag_class_name(ag_type(ob));
      char text[256];
      snprintf(text, sizeof text, "GI_GetPointOnObject() - %s is unsupported at this time.",
               name ? name : "");
      MessageBoxA(g_MainWindow, text, "GI_GetPointOnObject()", MB_OK);
      return -1;
    }
  }
}

int32_t GI_GetPointOnObjectDefault(const char *prompt, AG_OB *ob, double *param, double *point) {
  return GI_GetPointOnObject(prompt, ob, param, NULL, point);
}

int32_t GI_GetPointOnFace(const char *prompt, int32_t word, double *point, AG_FACE **face,
                          double *uv) {
  (void)word;
  if (!face) return -2;
  // PickFaceNear shows the record's prompt: the caller's.
  if (prompt) SetCommandPrompt(prompt);
  *face = (AG_FACE *)PickFaceNear();
  if (!*face) return -1;
  // The face stays set for the caller even if this second pick fails, so the return value decides
  // whether point and uv are usable.
  return GI_GetPointOnObjectDefault("Point on face", *face, uv, point);
}

int32_t GI_GetDirection(int32_t word1, const double *base, int32_t word2, int32_t mode,
                        double dir[3]) {
  (void)word1, (void)word2;
  if (!dir || mode < -1 || mode > 1) return -1;
  if (mode == 1 && !VecUnitizeOrZero(dir)) return -1;
  dir[0] = dir[1] = dir[2] = 0.0;
  if (!base) return -1;
  for (;;) {
    double p[3];
    const int32_t r = GI_GetPoint("Direction", base, mode, p, NULL, NULL);
    if (r != 0) return r;
    double d[3] = {p[0] - base[0], p[1] - base[1], p[2] - base[2]};
    // A point on top of the base has no direction, so the question is asked again. From base
    // (1,1,0) a pick at (1,4,0) gives (0,3,0), which is stored as (0,1,0).
    if (VecUnitizeOrZero(d)) {
      memcpy(dir, d, sizeof d);
      return 0;
    }
  }
}

// The count goes in as the number of candidates and comes out as the chosen index, negative when
// nothing was chosen, so the caller must keep the number elsewhere if it is needed later.
int32_t GI_ChooseOne(int32_t *count, AG_OB **candidates) {
  if (!count) return -1;
  const int32_t i = ChooseObjectDialog(candidates, *count);
  *count = i;
  return i < 0 ? -1 : 0;
}

int32_t GI_GetObjects(int32_t kinds, uint32_t conditions, int32_t *count, AG_OB ***objects) {
  if (!count || !objects) return -2;
  *count = 0;
  *objects = NULL;
  // Allocated at full size up front because the pick writes straight into it, with max_count set
  // to the same limit. On success the array passes to the caller, who frees it.
  AG_OB **picked = (AG_OB **)calloc((size_t)GI_GET_OBJECTS_MAX, sizeof *picked);
  if (!picked) return -2;
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = kinds;
  go.attributes = conditions;
  go.min_count = 1;
  go.max_count = GI_GET_OBJECTS_MAX;
  go.objects = (void **)picked;
  if (GetObjects(&go) != 0 || go.count < 1) {
    free(picked);
    return -2;
  }
  *count = go.count;
  *objects = picked;
  return 0;
}

// ---- Words of a text ----

void GI_KeepWord(char *text, int32_t n) {
  if (!text) return;
  char word[GI_WORD_MAX + 1];
  // The word goes through a local buffer because source and target are the same text, and memcpy
  // must not be given overlapping ranges. The length plus one brings the terminator along.
  CopyNthWord(word, sizeof word, text, n);
  memcpy(text, word, strlen(word) + 1);
}

int32_t GI_ClearText(int32_t word, char *text) {
  (void)word;
  if (text) text[0] = 0;
  return 0;
}
