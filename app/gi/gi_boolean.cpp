// gi_boolean.cpp: the pick-two-and-apply routine the boolean commands
// share (two top-level shells or free faces picked and highlighted, the
// operation applied, a part or nothing refused with the command's message)
// and the ordinal words prompts use to name the n-th shape.
#include "ag/ag_bool.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// Returns 0 once the result has been added, -1 for a null op or an operation that gave nothing
// usable, and otherwise whatever code GetObj gave when a pick ended without an object.
// GiBooleanCommand treats each nonzero value alike, as a cancel.
int32_t GI_PickTwoAndApply(const char *firstPrompt, const char *secondPrompt,
                           const char *failure, GiBooleanFn op, int32_t deleteFirst,
                           int32_t deleteSecond) {
  if (!op) return -1;
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = firstPrompt;
  go.kinds = GO_KIND_SHELL;
  int32_t r = GetObj(&go);
  if (r != PICK_POINT) return r;
  AG_OB *first = (AG_OB *)go.picked;
  GI_HighlightObject(first);
  AG_OB *second = NULL;
  for (;;) {
    InitGetObj(&go);
    go.prompt = secondPrompt;
    go.kinds = GO_KIND_SHELL;
    // The first object stays pickable, so that picking it again is told.
    go.flags |= GO_ALLOW_SELECTED | GO_KEEP_SELECTION;
    r = GetObj(&go);
    if (r != PICK_POINT) return r;
    second = (AG_OB *)go.picked;
    // Identity is decided by comparing object pointers. Picking the first object again prints a
    // message and prompts once more, so op is not called with one object in both roles.
    if (second != first) break;
    GI_Printf("You already selected this object.");
    GI_HighlightObject(first);
  }
  GI_HighlightObject(second);
  AG_OB *result = NULL;
  // The operation's own return value is not looked at. Success is judged by result alone, which is
  // why it starts as null.
  op(first, second, &result);
  GI_UnhighlightObject(first);
  GI_UnhighlightObject(second);
  // A part is discarded through the address of result, and the null test that follows relies on
  // that call clearing the pointer. Both kinds of failure then share one message.
  if (result && ag_type(result) == AG_ID_PART) ag_ob_delete(&result);
  if (!result) {
    GI_Printf("%s", failure ? failure : "");
    return -1;
  }
  // This reads from first, so it has to stay ahead of the deletions.
  GI_CopyAttributes(first, NULL);
  if (deleteFirst) GI_DeleteObject(&first);
  if (deleteSecond) GI_DeleteObject(&second);
  GI_AddObject(&result, 0);
  return 0;
}

static const char *const k_OrdinalWords[] = {
    "First", "Second", "Third", "Fourth", "Fifth", "Sixth",
    "Seventh", "Eighth", "Ninth", "Tenth", "Next",
};
// With eleven words this is 10, the index of "Next". A new word placed before "Next" moves the
// limit by itself.
static const int32_t GI_ORDINAL_LAST = (int32_t)(sizeof k_OrdinalWords / sizeof k_OrdinalWords[0]) - 1;

// Indexes count from zero and are clamped: 0 gives "First", 9 gives "Tenth", 10 or 25 gives
// "Next", and -3 gives "First".
const char *GI_OrdinalWord(int32_t index) {
  if (index < 0) index = 0;
  if (index > GI_ORDINAL_LAST) index = GI_ORDINAL_LAST;
  return k_OrdinalWords[index];
}

// ---- The four commands ----

static int32_t GiBooleanCommand(const char *firstPrompt, const char *secondPrompt, const char *failure,
                                GiBooleanFn op, int32_t deleteSecond) {
  // Both ways out below call GI_EndAction, so a new early return must do so too.
  GI_BeginAction();
  if (GI_PickTwoAndApply(firstPrompt, secondPrompt, failure, op, 1, deleteSecond) != 0) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  GI_EndAction();
  return 1;
}

int32_t GI_BuCommand(void) {
  return GiBooleanCommand("Select first object", "Select second object",
                          "Unable to perform boolean union.  Slightly move one object and try again.", ag_bool_union,
                          1);
}

int32_t GI_BiCommand(void) {
  return GiBooleanCommand("Select first object", "Select second object",
                          "Unable to perform boolean intersection.  Slightly move one object and try again.",
                          ag_bool_intersect, 1);
}

int32_t GI_BdCommand(void) {
  return GiBooleanCommand("Select first object", "Select object to subtract",
                          "Unable to perform boolean difference.  Slightly move one object and try again.",
                          ag_bool_difference, 1);
}

// The last argument is 0, unlike in the other three commands, so the trimming object stays in the
// model while the trimmed one is replaced by the result.
int32_t GI_BtCommand(void) {
  return GiBooleanCommand("Select object to trim", "Select trimming object",
                          "Unable to perform boolean trim.  Try using amtrim.", ag_bool_trim, 0);
}
