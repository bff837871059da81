// gi_vrb_settings.cpp: the mode word of the variable-radius sweep (its
// section mode and what it makes) with the questions that set it, the
// debug flags that show the engine's half tubes and rails, and the
// commands vrbmode and vrbdebug.
#include <math.h>

#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_vrb_internal.h"

// Keeps the process-wide settings of the variable-radius sweep and asks the user for them. One
// word carries the section mode in its low bits and a bit for each thing to make, extend or trim;
// a second carries the debug flags. The two commands fill these words through yes/no questions,
// while getters and setters give other code direct access. Two separate first-use switches start
// set: one installs the default mode before the first questions, the other is read and cleared in
// one call.
static uint32_t s_VrbMode = 0;
static uint32_t s_VrbDebugFlags = 0;
static int32_t s_VrbModeFirstUse = 1;
static int32_t s_VrbfsFirstUse = 1;

int32_t GI_VrbfsTakeFirstUse(void) {
  const int32_t first = s_VrbfsFirstUse;
  s_VrbfsFirstUse = 0;
  return first;
}

uint32_t GI_VrbMode(void) { return s_VrbMode; }
void GI_SetVrbMode(uint32_t mode) { s_VrbMode = mode; }
uint32_t GI_VrbDebugFlags(void) { return s_VrbDebugFlags; }
void GI_SetVrbDebugFlags(uint32_t flags) { s_VrbDebugFlags = flags; }

void GI_VrbResetSettings(void) {
  s_VrbMode = 0;
  s_VrbDebugFlags = 0;
  s_VrbModeFirstUse = 1;
  s_VrbfsFirstUse = 1;
}

// One yes/no question on a bit of the mode word.  Returns its result.
static int32_t AskBit(const char *question, uint32_t bit) {
  // The present state of the bit is offered as the default answer, and a non-zero result leaves
  // the mode word alone.
  int32_t answer = (s_VrbMode & bit) ? 1 : 0;
  const int32_t r = GI_AskYesNo(question, 1, &answer);
  if (r == 0) s_VrbMode = answer ? (s_VrbMode | bit) : (s_VrbMode & ~bit);
  return r;
}

int32_t GI_VrbAskMode(void) {
  if (s_VrbModeFirstUse) {
    // Just the bits asked about below are reset, so other bits set through GI_SetVrbMode survive.
    s_VrbMode &= ~(GI_VRB_SECTION_MODE | GI_VRB_MAKE_SURFACE | GI_VRB_MAKE_RAILS | GI_VRB_MAKE_SHAPES |
                   GI_VRB_EXTEND_RAILS | GI_VRB_TRIM_RAILS | GI_VRB_TRIM_FACES);
    s_VrbMode |= GI_VRB_MAKE_SURFACE | GI_VRB_EXTEND_RAILS | GI_VRB_TRIM_RAILS;
    s_VrbModeFirstUse = 0;
  }
  double value = (double)(s_VrbMode & GI_VRB_SECTION_MODE);
  if (GI_GetNumber("VRB Mode: ", GI_BOUND_INCLUSIVE, 0.0, GI_BOUND_INCLUSIVE, 2.0, 0, 1, 1, &value) == 0)
    s_VrbMode = (s_VrbMode & ~GI_VRB_SECTION_MODE) | ((uint32_t)lround(value) & GI_VRB_SECTION_MODE);
  static const struct {
    const char *question;
    uint32_t bit;
  } kQuestions[] = {{"Make surface", GI_VRB_MAKE_SURFACE},
                    {"Make rails", GI_VRB_MAKE_RAILS},
                    {"Make shapes", GI_VRB_MAKE_SHAPES},
                    {"Extend rails", GI_VRB_EXTEND_RAILS}};
  // Only -2 ends the round here; bits answered before it stay changed.
  for (const auto &q : kQuestions)
    if (AskBit(q.question, q.bit) == -2) return -2;
  if (!(s_VrbMode & GI_VRB_EXTEND_RAILS)) {
    if (AskBit("Trim rails", GI_VRB_TRIM_RAILS) == -2) return -2;
  } else {
    // Extended rails can run past the face's boundary, so trimming is switched on without a
    // question.
    s_VrbMode |= GI_VRB_TRIM_RAILS;
  }
  return AskBit("Trim faces", GI_VRB_TRIM_FACES);
}

int32_t GI_VrbModeCommand(void) {
  GI_BeginAction();
  if (GI_VrbAskMode() != 0) return GI_CancelAction();
  return GI_DoneAction();
}

int32_t GI_VrbDebugCommand(void) {
  GI_BeginAction();
  // An abandoned round clears the flags again, so they hold either a full set of answers or zero.
  s_VrbDebugFlags = 0;
  static const struct {
    const char *question;
    uint32_t flag;
  } kQuestions[] = {{"Show tube A", GI_VRB_SHOW_TUBE_A},
                    {"Show tube B", GI_VRB_SHOW_TUBE_B},
                    {"Show rail A", GI_VRB_SHOW_RAIL_A},
                    {"Show rail B", GI_VRB_SHOW_RAIL_B}};
  int32_t r = 0;
  for (const auto &q : kQuestions) {
    int32_t yes = 1;
    r = GI_AskYesNo(q.question, 1, &yes);
    if (r != 0) break;
    if (yes) s_VrbDebugFlags |= q.flag;
  }
  if (r != 0) {
    s_VrbDebugFlags = 0;
    return GI_CancelAction();
  }
  return GI_DoneAction();
}
