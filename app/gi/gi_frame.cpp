// gi_frame.cpp: the bracket around every geometry-interface command, the
// set's console print, the fitting-tolerance switch, the validity report
// of kernel objects and the hooks without effect.  The command and help
// tables are in gi_command_table.cpp.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "af/af.h"
#include "display/ag_object.h"
#include "display/viewport.h"
#include "gi/gi_frame.h"
#include "shell/console.h"

// ---- The action bracket ----

static uint32_t s_MathErrorsAtStart;
// The snapshots exist once for the whole program, so brackets cannot nest: a GI_BeginAction inside
// another action overwrites the outer starting values, and the outer end then counts from the
// inner start.
static uint32_t s_LibraryErrorsAtStart;

void GI_BeginAction(void) {
  s_MathErrorsAtStart = AF_GetMathErrorCount();
  s_LibraryErrorsAtStart = AF_GetErrorCount();
}

// Warns for each total that has moved since GI_BeginAction: with 12 library errors at the start
// and 15 now, the second warning reports 3. A command that leaves early must still come through
// here, or the warnings and the unhighlighting are skipped.
void GI_EndAction(void) {
  const uint32_t math = AF_GetMathErrorCount(), library = AF_GetErrorCount();
  if (math != s_MathErrorsAtStart)
    ConsolePrint("\nWARNING: This action generated %lu floating point error signals.\n",
                 (unsigned long)(math - s_MathErrorsAtStart));
  if (library != s_LibraryErrorsAtStart)
    ConsolePrint("\nWARNING: This action generated %lu math library error signals.\n",
                 (unsigned long)(library - s_LibraryErrorsAtStart));
  if (UnhighlightAllAgObjects()) FlushAllViewports();
}

// The body returns nonzero for done and must leave the bracket alone, since this function opens
// and closes it. The body's value is handed back unchanged.
int32_t GI_RunAction(int32_t (*body)(void)) {
  GI_BeginAction();
  const int32_t done = body();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}

// For a command that called GI_BeginAction itself: it closes the bracket and returns the 0 that
// stands for not done, so the command can return this call directly.
int32_t GI_CancelAction(void) {
  GI_Printf("*Cancel*");
  GI_EndAction();
  return 0;
}

int32_t GI_DoneAction(void) {
  GI_EndAction();
  return 1;
}

double GI_DistanceTolerance(void) {
  // The variable already holds AG_TOL_DIST before the kernel call, so the result is defined even
  // if the call leaves it untouched.
  double t = AG_TOL_DIST;
  ag_tol_dist(&t);
  return t;
}

// ---- Printing ----

int32_t GI_FlushOutput(void) { return 0; }

int32_t GI_Printf(const char *format, ...) {
  if (!format) return -1;
  char text[GI_PRINTF_MAX + 1];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the length the full text needs, so a larger value means the text was cut,
  // and nothing is printed then. Exactly GI_PRINTF_MAX characters still fit, because the buffer
  // has one more place for the terminator.
  if (n < 0 || n > GI_PRINTF_MAX) return -1;
  ConsolePrint("%s\n", text);
  GI_FlushOutput();
  return 0;
}

// ---- The fitting-tolerance switch ----

static int32_t s_AskFittingTolerance = 1;

int32_t GI_AskFittingTolerance(void) { return s_AskFittingTolerance; }

// Returns the former setting, so a caller can change the switch for a while and then put it back.
int32_t GI_SetAskFittingTolerance(int32_t ask) {
  const int32_t old = s_AskFittingTolerance;
  s_AskFittingTolerance = ask;
  return old;
}

// ---- The validity report ----

// Deepest indent of a nested report line.
static const int32_t GI_CHECK_MAX_INDENT = 40;
// The check numbers of the faults the report passes over, and the faults
// whose blame it follows into the parts.
enum : int {
  CHECK_TEDGE_BAD_PCURVE = 16,
  CHECK_SURFACE_COINCIDENT_POINTS = 51,
  CHECK_CURVE_BAD_SPLINE_FIRST = 8,
  CHECK_CURVE_BAD_SPLINE_LAST = 10,
  CHECK_TEDGE_BAD_EDGE = 13,
  CHECK_BAD_PART = 2,  // boundary: a tedge; face: a boundary; part, assembly
  CHECK_FACE_BAD_SURFACE = 11,
};

// Declared ahead because CheckObjectPart and CheckEachPart call each other on the way down.
static int32_t CheckObjectPart(AG_OB *ob, int32_t depth, const char *label, int32_t index);

// Reports every part of ob from its first along the ring, at most its count.
static void CheckEachPart(AG_OB *ob, int32_t depth, const char *label) {
  const int count = ag_ob_count(ob);
  AG_OB *part = ag_ob_get(ob, 0);
  // The count is what ends the walk, since a ring leads back to its first part; the null test
  // covers an object without parts.
  for (int i = 0; part && i < count; i++, part = ag_ob_next(part)) CheckObjectPart(part, depth, label, i);
}

static int ShellBlamesAFace(int code) {
  return (code >= 2 && code <= 6) || (code >= 15 && code <= 17);
}

// 1 valid, 0 invalid (reported).
static int32_t CheckObjectPart(AG_OB *ob, int32_t depth, const char *label, int32_t index) {
  const int code = ag_check(ob);
  if (code == 0) return 1;
  const int type = ag_type(ob);
  // Counts as valid here, so no line is printed for it. A boundary that led to this tedge has
  // already printed its own line and stays invalid.
  if (type == AG_ID_TEDGE && code == CHECK_TEDGE_BAD_PCURVE) return 1;
  if (type == AG_ID_SURFACE && code == CHECK_SURFACE_COINCIDENT_POINTS) return 1;
  const char *text = ag_message(type, code);
  if (depth == 0) {
    const char *name = ag_class_name(type);
    ConsolePrint("\nERROR IN %s DATA: %s\n", name ? name : "", text);
  } else {
    const int32_t blanks = depth < GI_CHECK_MAX_INDENT ? depth : GI_CHECK_MAX_INDENT;
    if (index >= 0) ConsolePrint("%*s%s %d: %s\n", (int)blanks, "", label, (int)index, text);
    else ConsolePrint("%*s%s: %s\n", (int)blanks, "", label, text);
  }
  const int32_t deeper = depth + 2;
  // The descent follows the codes that blame a part. A face with code 2 reports its boundaries at
  // depth 2, a boundary with code 2 its tedges at depth 4, and a tedge with code 13 its edge curve
  // at depth 6.
  switch (type) {
    case AG_ID_CURVE:
      if (code >= CHECK_CURVE_BAD_SPLINE_FIRST && code <= CHECK_CURVE_BAD_SPLINE_LAST)
        CheckEachPart(ob, deeper, "Bspline");
      break;
    case AG_ID_TEDGE:
      if (code == CHECK_TEDGE_BAD_EDGE) {
        AG_OB *edge = ag_te_edge((AG_TEDGE *)ob);
        if (edge) CheckObjectPart(edge, deeper, "3D Edge", -1);
      }
      break;
    case AG_ID_BOUNDARY:
      if (code == CHECK_BAD_PART) CheckEachPart(ob, deeper, "Tedge");
      break;
    case AG_ID_FACE: {
      AG_FACE *f = (AG_FACE *)ob;
      // Code 11 leads to the surface alone; code 2 looks at the surface first and then at the
      // boundaries as well.
      if (code == CHECK_BAD_PART || code == CHECK_FACE_BAD_SURFACE) {
        if (f->srf) CheckObjectPart(f->srf, deeper, "Surface", -1);
      }
      if (code == CHECK_BAD_PART) CheckEachPart(ob, deeper, "Boundary");
      break;
    }
    case AG_ID_SHELL:
      if (ShellBlamesAFace(code)) CheckEachPart(ob, deeper, "Face");
      break;
    case AG_ID_PART:
      if (code == CHECK_BAD_PART) CheckEachPart(ob, deeper, "Shell");
      break;
    case AG_ID_ASSEMBLY:
      if (code == CHECK_BAD_PART) CheckEachPart(ob, deeper, "Part");
      break;
    default:
      break;
  }
  return 0;
}

int32_t GI_CheckObjectData(AG_OB *ob) { return CheckObjectPart(ob, 0, "", -1) ? 0 : -1; }

// ---- Hooks without effect ----

void GI_DrawTempLine(const double p0[3], const double p1[3], int32_t colour, int32_t flags) {
  (void)p0, (void)p1, (void)colour, (void)flags;
}

int32_t GI_DrawTempPoint(const double p[3], int32_t colour, int32_t flags) {
  (void)p, (void)colour, (void)flags;
  return 0;
}

int32_t GI_DrawDirectionMark(const double p[3], const double dir[3], int32_t reverse) {
  (void)p, (void)reverse;
  // Nothing is drawn, but the direction is still checked, so a null or zero vector gives the
  // caller -1.
  if (!dir || (dir[0] == 0.0 && dir[1] == 0.0 && dir[2] == 0.0)) return -1;
  return 0;
}

void GI_ShowDebugPoint(int32_t kind, const double p[3]) { (void)kind, (void)p; }

// ---- The point prompt with a previous point and the candidate choice ----

static int32_t NoPointEx(const char *, const char *, const double *, int32_t, double *, int32_t,
                         int32_t) {
  return -1;
}
static int32_t NoCandidate(int32_t, int32_t, int32_t, int32_t *, AG_OB **) { return -1; }

// Neither pointer is ever null: both start at a default that answers -1, and the setters put that
// default back when given null. The calls below rely on this and do not test.
static GiGetPointExFn s_GetPointEx = NoPointEx;
static GiChooseCandidateFn s_ChooseCandidate = NoCandidate;

int32_t GI_GetPointEx(const char *prompt, const char *options, const double previous[3],
                      int32_t enter, double out[3], int32_t word1, int32_t word2) {
  return s_GetPointEx(prompt, options, previous, enter, out, word1, word2);
}

int32_t GI_ChooseCandidate(int32_t count, int32_t flag1, int32_t flag2, int32_t *index,
                           AG_OB **object) {
  return s_ChooseCandidate(count, flag1, flag2, index, object);
}

GiGetPointExFn GI_SetGetPointExSeam(GiGetPointExFn fn) {
  const GiGetPointExFn old = s_GetPointEx;
  s_GetPointEx = fn ? fn : NoPointEx;
  return old;
}

GiChooseCandidateFn GI_SetChooseCandidateSeam(GiChooseCandidateFn fn) {
  const GiChooseCandidateFn old = s_ChooseCandidate;
  s_ChooseCandidate = fn ? fn : NoCandidate;
  return old;
}
