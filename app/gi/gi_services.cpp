// gi_services.cpp: the geometry-interface services over the document:
// adding kernel objects (lists, one-face shells and points unwrapped),
// deleting and highlighting them, planarity, the bounded distance prompt
// and the delete-inputs policy.  The prompts of numbers, words and points
// are in gi_prompts.cpp, the file dialogs in gi_files.cpp.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "display/ag_object.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "gi/gi_services.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/shell_const.h"
#include "shell/token.h"

// ---- Adding and deleting ----

static int32_t AddHeaderToModel(ObjectHeader *h) {
  if (!h) return -1;
  CreateHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
  return 0;
}

// Takes the first member out of the list; null when it is empty.
static AG_OB *TakeFirstListMember(AG_LIST *list) {
  // An empty list can show as a null first link or as a zero length, so both are tested before the
  // link is read.
  AG_LINK *k = list->link0;
  if (!k || list->length <= 0) return NULL;
  AG_OB *ob = k->ob;
  k->flag = 0;  // borrowed: removing the link leaves the member alone
  // The removal call names no link; the list's current link is set to the first one to tell it
  // which to take.
  list->link = k;
  ag_list_remove(list);
  return ob;
}

// AddObjectToModel; with asGiven nothing is turned outward (the word
// GI_ADD_AS_GIVEN of GI_AddObject).
static int32_t AddObjectToModelAs(AG_OB *ob, int32_t asGiven) {
  if (!ob) return -1;
  switch (ag_type(ob)) {
    case AG_ID_LIST: {
      AG_LIST *list = (AG_LIST *)ob;
      // Members are taken out one by one before the list is deleted, and a nested list is
      // unwrapped by the recursion. The first failure ends the walk, while the members added
      // before it stay in the model.
      while (AG_OB *member = TakeFirstListMember(list))
        if (AddObjectToModelAs(member, asGiven) != 0) return -1;
      ag_ob_delete(&ob);
      return 0;
    }
    case AG_ID_SHELL: {
      AG_SHELL *sh = (AG_SHELL *)ob;
      AG_FACE *f = sh->f;
      // The faces form a ring, so a face that is its own successor is the shell's only one. A
      // shell of two or more faces is added whole below.
      if (f && f->next == f) {
        // The face must leave the shell first, or deleting the shell would take it along.
        ag_sh_remove_face(sh, f);
        ag_ob_delete(&ob);
        return AddObjectToModelAs(f, asGiven);
      }
      break;
    }
    case AG_ID_POINT: {
      AG_POINT *pt = (AG_POINT *)ob;
      ObjectHeader *h = NULL;
      // The header is made from the coordinates, so the kernel point is deleted only afterwards. A
      // point that is not three-dimensional leaves h null: it is still deleted, and the result is
      // -1.
      if (pt->dim == 3 && pt->array) h = NewPointHeader(pt->array);
      ag_ob_delete(&ob);
      return AddHeaderToModel(h);
    }
    default:
      break;
  }
  return AddHeaderToModel(asGiven ? NewAgObjectAsGiven(ob) : NewAgObject(ob));
}

int32_t AddObjectToModel(AG_OB *ob) { return AddObjectToModelAs(ob, 0); }

// Takes the object over: the caller's pointer is nulled before the add, so it is null after a
// failure too.
int32_t GI_AddObject(AG_OB **ob, int32_t word) {
  if (!ob) return -1;
  AG_OB *o = *ob;
  *ob = NULL;
  const int32_t r = AddObjectToModelAs(o, (word & GI_ADD_AS_GIVEN) != 0);
  FlushAllViewports();
  return r;
}

int32_t GI_DeleteObject(AG_OB **ob) {
  if (!ob || !*ob) return -1;
  if (RemoveObjectFromModel(ob) != 0) return -1;
  RedrawAllViewports();
  return 0;
}

// An object that fails is passed over and the rest are still added; the result is 0 either way. A
// null count means no objects.
int32_t GI_AddObjects(const int32_t *count, AG_OB **objects) {
  const int32_t n = count ? *count : 0;
  for (int32_t i = 0; objects && i < n; i++) {
    AG_OB *ob = objects[i];
    objects[i] = NULL;
    AddObjectToModel(ob);
  }
  FlushAllViewports();
  return 0;
}

// Unlike GI_AddObjects, the first failure ends the loop. The failing entry is already null, the
// entries after it keep their pointers and stay the caller's, and the result is still 0.
int32_t GI_AddObjectsUntilError(int32_t count, AG_OB **objects) {
  for (int32_t i = 0; objects && i < count; i++) {
    AG_OB *ob = objects[i];
    objects[i] = NULL;
    if (AddObjectToModel(ob) != 0) break;
  }
  FlushAllViewports();
  return 0;
}

int32_t GI_AddLine(const double p0[3], const double p1[3]) {
  if (!p0 || !p1) return -1;
  double tol[3] = {0, 0, 0};
  ag_tol_dist(tol);
  // The distance itself against the tolerance: a squared distance refused
  // every line shorter than about 0.22.
  if (ag_v_dist(p0, p1, 3) <= GI_LINE_MIN_TOLERANCES * tol[0]) return -1;
  AG_OB *line = ag_line_crv(p0, p1, 3);
  if (!line) return -1;
  return GI_AddObject(&line, 0);
}

int32_t GI_DeleteObjects(int32_t count, AG_OB **objects) {
  if (count < 1 || !objects) return -1;
  // The status of each deletion is ignored, so a null entry does not stop the others.
  for (int32_t i = 0; i < count; i++) GI_DeleteObject(&objects[i]);
  return 0;
}

// Returns 0 whether the inputs were deleted or kept; -1 only means that there was nothing to work
// on.
int32_t GI_DeleteInputObjects(int32_t count, AG_OB **objects) {
  if (count < 1 || !objects) return -1;
  if (GI_AskDeleteInputs(1)) GI_DeleteObjects(count, objects);
  return 0;
}

int32_t GI_DeleteInputObject(AG_OB **ob) {
  if (!ob || !*ob) return -1;
  return GI_DeleteInputObjects(1, ob);
}

int32_t GI_UnhighlightObjects(int32_t count, AG_OB **objects) {
  if (count < 1 || !objects) return -1;
  for (int32_t i = count - 1; i >= 0; i--) GI_UnhighlightObject(objects[i]);
  return 0;
}

void GI_HighlightObjects(int32_t count, AG_OB **objects) {
  for (int32_t i = count - 1; objects && i >= 0; i--) GI_HighlightObject(objects[i]);
}

int32_t GI_CopyAttributes(AG_OB *old, void *work) {
  (void)old, (void)work;
  return 0;
}

// ---- Planarity ----

static double PlanarTolerance(double tol) {
  // A zero or negative tolerance asks for the kernel's distance tolerance instead.
  if (tol > 0.0) return tol;
  double t[3] = {0, 0, 0};
  ag_tol_dist(t);
  return t[0];
}

// 1 with the face's plane when its surface is planar within tol.
static int32_t FacePlane(AG_FACE *f, double tol, double P[3], double N[3]) {
  return f && f->srf && ag_srf_is_planar(f->srf, tol, P, N) == 1;
}

int32_t IsAGObjectPlanar(AG_OB *ob, double tol) {
  if (!ob) return 0;
  tol = PlanarTolerance(tol);
  double P[3], N[3];
  switch (ag_type(ob)) {
    case AG_ID_CURVE: {
      const int r = ag_crv_planar_tol((AG_CURVE *)ob, tol, tol, P, N);
      return r == 1 || r == -1;
    }
    case AG_ID_FACE:
      return FacePlane((AG_FACE *)ob, tol, P, N);
    case AG_ID_SHELL: {
      // Every face planar, and all in the first face's plane.
      AG_FACE *f0 = ((AG_SHELL *)ob)->f;
      // A shell without faces ends here as not planar, since FacePlane refuses a null face.
      if (!FacePlane(f0, tol, P, N)) return 0;
      for (AG_FACE *f = f0->next; f && f != f0; f = f->next) {
        double Q[3], M[3], d[3], c[3];
        if (!FacePlane(f, tol, Q, M)) return 0;
        ag_v_sub(Q, P, d, 3);
        ag_v_cross(N, M, c);
        // The first test is the offset from the first plane, the second the tilt between the
        // normals. With P = (0,0,0), N = (0,0,1) and tol 0.001, a face at Q = (5,3,0.002) gives
        // 0.002 and is refused. A normal M = (0,0,-1) gives a zero cross product, so faces turned
        // opposite ways still count as coplanar.
        if (fabs(ag_v_dot(d, N, 3)) > tol || ag_v_len(c, 3) > tol) return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Distances ----

// The reason a distance is refused, printed; 0 when it is taken.
static int32_t RefuseDistance(double d, int32_t lowMode, double low, int32_t highMode,
                              double high, int32_t noZero) {
  static const char *const kTail = "Please choose another distance.\n";
  // A side whose mode is neither inclusive nor strict is not tested. With low = 1, a distance of 1
  // passes the inclusive mode and fails the strict one. Zero is tested last, so a zero outside the
  // bounds gets the bound's message.
  if (lowMode == GI_BOUND_INCLUSIVE && d < low) {
    ConsolePrint("Distance %g is not valid.\nDistance must be greater than or equal to %g.\n%s", d, low, kTail);
  } else if (lowMode == GI_BOUND_STRICT && d <= low) {
    ConsolePrint("Distance %g is not valid.\nDistance must be greater than %g.\n%s", d, low, kTail);
  } else if (highMode == GI_BOUND_INCLUSIVE && d > high) {
    ConsolePrint("Distance %g is not valid.\nDistance must be less than or equal to %g.\n%s", d, high, kTail);
  } else if (highMode == GI_BOUND_STRICT && d >= high) {
    ConsolePrint("Distance %g is not valid.\nDistance must be less than %g.\n%s", d, high, kTail);
  } else if (noZero && d == 0.0) {
    ConsolePrint("Can't use a zero value here. Please choose another distance.\n");
  } else {
    return 0;
  }
  return 1;
}

// Copies the index-th word of the list over the list (a word is never
// longer than the list).
static void KeepChosenWord(char *options, int32_t index) {
  const char *p = options;
  for (int32_t i = 0;; i++) {
    p = SkipSpaces(p);
    while (*p == ',') p = SkipSpaces(p + 1);
    const char *e = p;
    while (*e && !IsTokenSeparator((unsigned char)*e) && *e != ',') e++;
    // In "Both,Left,Right" index 1 stops at "Left". An index past the last word ends at the end of
    // the text instead of running on.
    if (i == index || !*e) {
      // Source and target share one buffer, hence memmove, and the terminator goes in after the
      // move: for "A,Left" and index 1, writing options[4] first would destroy the "f" of "Left".
      memmove(options, p, (size_t)(e - p));
      options[e - p] = 0;
      return;
    }
    p = e;
  }
}

// Returns 0 with a distance in *value, 1 for Enter without a default, 3 when an option word was
// chosen (options then holds just that word), and -2 for a null value or any other end of the
// prompt. The options buffer must therefore be writable.
int32_t GI_GetDistanceEx(const char *prompt, const double *base, int32_t lowMode, double low,
                         int32_t highMode, double high, int32_t noZero, int32_t defaultMode,
                         char *options, double *value) {
  if (!value) return -2;
  for (;;) {
    char text[PROMPT_TOKEN_SIZE];
    const char *head = prompt ? prompt : "Choose a distance";
    // Only mode 1 shows *value as the default, so the caller must have set it before the call.
    if (defaultMode == 1) snprintf(text, sizeof text, "%s<%g> ", head, *value);
    else snprintf(text, sizeof text, "%s", head);
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = text;
    gp.options = options;
    if (base) {
      gp.has_base = 1;
      memcpy(gp.base, base, sizeof gp.base);
    }
    if (defaultMode) gp.flags |= GP_ENTER;
    const int32_t r = GetPointDistance(&gp);
    // Enter in mode 1 leaves *value as it came in; the bounds are not applied to it.
    if (r == PICK_ENTER) return defaultMode == 1 ? 0 : 1;
    if (r == PICK_OPTION && options) {
      KeepChosenWord(options, gp.option_index);
      return 3;
    }
    if (r != 0) return -2;
    // A refused distance starts a fresh prompt; *value is not yet written, so the default offered
    // stays the same.
    if (RefuseDistance(gp.number, lowMode, low, highMode, high, noZero)) continue;
    *value = gp.number;
    return 0;
  }
}

int32_t GI_GetDistance(const char *prompt, const double *base, int32_t lowMode, double low,
                       int32_t highMode, double high, int32_t noZero, int32_t defaultMode,
                       double *value) {
  return GI_GetDistanceEx(prompt, base, lowMode, low, highMode, high, noZero, defaultMode, NULL,
                          value);
}

// ---- The delete-inputs policy ----

static int32_t s_DeleteInputsPolicy = 0;

// Returns the previous mode, so that a caller can restore it. A mode outside 0 to 2 changes
// nothing, which makes such a call a plain query.
int32_t GI_SetDeleteInputsMode(int32_t mode) {
  const int32_t old = s_DeleteInputsPolicy;
  if (mode >= 0 && mode <= 2) s_DeleteInputsPolicy = mode;
  return old;
}

int32_t GI_AskDeleteInputs(int32_t ask) {
  // Policies 0 and 1 are themselves the answer; only 2 leads to the question. With ask 0 the bare
  // policy comes back, which can be 2.
  if (!ask || s_DeleteInputsPolicy != 2) return s_DeleteInputsPolicy;
  // Yes and No, No the default button.
  int32_t answer = 0;
  // The prompt's status is not looked at; answer starts at 0, so the inputs are kept unless the
  // prompt sets it.
  GI_AskYesNo("Delete input objects?", 1, &answer);
  return answer;
}
