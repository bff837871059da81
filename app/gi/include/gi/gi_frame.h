// gi_frame.h: the frame every geometry-interface command stands in: the
// command and help tables and their registration (each keyword also under
// "am" + keyword), the action bracket, the console print of the set, the
// fitting-tolerance switch, the validity report of kernel objects, and the
// hooks the commands call that have no effect here.
#ifndef ZT_GI_GI_FRAME_H
#define ZT_GI_GI_FRAME_H

#include <stdint.h>

#include "ag/ag.h"
#include "shell/app.h"

// Results of the services of the set.  Command handlers return 1 done, 0
// cancelled or failed.
constexpr int32_t GI_OK = 0;
constexpr int32_t GI_FAIL = -1;
constexpr int32_t GI_CANCEL = -2;
constexpr int32_t GI_ENTER = 1;   // Enter, where a prompt allows it
constexpr int32_t GI_OPTION = 3;  // an option word was chosen

// The set's command table: keyword and handler in registration order.  A
// null handler has not been built yet and is not registered.
typedef int32_t (*GiCommandHandler)(void);
struct GiCommandEntry {
  const char *keyword;
  GiCommandHandler handler;
};
constexpr int32_t GI_COMMAND_COUNT = 118;
extern GiCommandEntry g_GiCommandTable[GI_COMMAND_COUNT];
// Fills the handler of a keyword of the table from a layer above this one
// (the exchange layer's writers), before the commands are registered.
// Returns 0; -1 for a keyword the table does not hold or a null handler.
int32_t GI_SetCommandHandler(const char *keyword, GiCommandHandler handler);

// One row of the help table: name, description, category.
struct GiHelpRow {
  const char *name;
  const char *description;
  const char *category;
};
// The help rows in registration order (sorted in place the first time they
// are listed), closed by a row whose name is null.
extern GiHelpRow GI_HelpTable[GI_COMMAND_COUNT + 1];

// Registers every entry that has a handler under its keyword and under
// "am" + keyword.  Called first inside RegisterCommands, so that a like
// name of the program's own set hides the plain keyword.
void GI_RegisterCommands(void);

// The layer record zt_main adds after the commands layer: the set's
// registration, the delete-inputs policy set to "ask" as the last step of
// the settings, and the program's bad-object debug commands.
extern const APP_LAYER g_GiLayer;

// The action bracket: GI_BeginAction keeps the math-error and library-error
// counts; GI_EndAction prints a warning for each that grew, clears every
// highlight of kernel objects and, when any was set, updates the viewports.
void GI_BeginAction(void);
void GI_EndAction(void);

// Runs a command's body between GI_BeginAction and GI_EndAction; when the
// body answers 0 (cancelled or failed) "*Cancel*" is printed before the
// bracket closes.  Returns the body's answer.
int32_t GI_RunAction(int32_t (*body)(void));
// A command's two ways out of its action: "*Cancel*" printed, the action
// ended, 0; the action ended, 1.
int32_t GI_CancelAction(void);
int32_t GI_DoneAction(void);
// The kernel's distance tolerance as it stands.
double GI_DistanceTolerance(void);

// Formats the text (printf rules) and prints it with a line feed on the
// console.  Returns 0; -1 for a null format or a text longer than
// GI_PRINTF_MAX characters (nothing is printed: a text is never cut).
constexpr int32_t GI_PRINTF_MAX = 1022;
int32_t GI_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The flush hook of GI_Printf.  Returns 0.
int32_t GI_FlushOutput(void);

// The fitting-tolerance switch (1 at start): while it is non-zero the curve
// commands that may ask for a fitting tolerance ask.  GI_SetAskFittingTolerance
// returns the value held before.
int32_t GI_AskFittingTolerance(void);
int32_t GI_SetAskFittingTolerance(int32_t ask);

// The validity report: 0 when the object is valid; -1 when it is not,
// after printing the fault of the object and, indented beneath it, of each
// part the fault blames.  A trimmed edge whose only fault is its parameter
// curve, and a surface whose only fault is coincident inner control
// points, count as valid.
int32_t GI_CheckObjectData(AG_OB *ob);

// Hooks that draw or show nothing here.
void GI_DrawTempLine(const double p0[3], const double p1[3], int32_t colour, int32_t flags);
// Returns 0.
int32_t GI_DrawTempPoint(const double p[3], int32_t colour, int32_t flags);
// Returns -1 when the direction has zero length, else 0.
int32_t GI_DrawDirectionMark(const double p[3], const double dir[3], int32_t reverse);
void GI_ShowDebugPoint(int32_t kind, const double p[3]);

// The point prompt with a previous point, and the choice between picked
// candidates.  In the product both answer -1 (the prompt is not offered,
// no choice is made) and every caller treats that as a failed pick.  Tests
// of those callers replace the answer through the seams below.
typedef int32_t (*GiGetPointExFn)(const char *prompt, const char *options, const double previous[3],
                                  int32_t enter, double out[3], int32_t word1, int32_t word2);
typedef int32_t (*GiChooseCandidateFn)(int32_t count, int32_t flag1, int32_t flag2, int32_t *index,
                                       AG_OB **object);
int32_t GI_GetPointEx(const char *prompt, const char *options, const double previous[3],
                      int32_t enter, double out[3], int32_t word1, int32_t word2);
int32_t GI_ChooseCandidate(int32_t count, int32_t flag1, int32_t flag2, int32_t *index,
                           AG_OB **object);
// Install a replacement (null puts the product's answer back); each returns
// the function installed before.
GiGetPointExFn GI_SetGetPointExSeam(GiGetPointExFn fn);
GiChooseCandidateFn GI_SetChooseCandidateSeam(GiChooseCandidateFn fn);

#endif
