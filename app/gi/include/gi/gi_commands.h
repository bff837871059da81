// gi_commands.h: the command handlers of the geometry-interface set built
// so far (each returns 1 done, 0 cancelled or failed, after "*Cancel*"),
// the pick-two-and-apply routine of the booleans, the ordinal words, the
// help listing, and the program's bad-object debug commands that rest on
// the validity report.
#ifndef ZT_GI_GI_COMMANDS_H
#define ZT_GI_GI_COMMANDS_H

#include <stdint.h>
#include <stdio.h>

#include "ag/ag.h"

// ---- Booleans ----

// A boolean of two objects into *result (the result only is used).
typedef int (*GiBooleanFn)(AG_OB *first, AG_OB *second, AG_OB **result);
// Picks two shells (a face alone also passes; top-level objects only),
// highlighting each, refusing the first as the second ("You already
// selected this object."), and applies op.  A result that is a part
// (several shells) is deleted and counts as none.  With a result the
// inputs whose flags are set are deleted and the result added.  Returns 0
// done; -1 no usable result (failure printed, model unchanged); otherwise
// the code of the pick that did not give an object.
int32_t GI_PickTwoAndApply(const char *firstPrompt, const char *secondPrompt,
                           const char *failure, GiBooleanFn op, int32_t deleteFirst,
                           int32_t deleteSecond);
// bu, bi, bd and bt: two shells picked, the kernel's union, intersection,
// difference or trim applied; the inputs are deleted (bt keeps the
// trimming object) and the result added.  1 done; 0 cancelled, or no
// usable result (the command's message, then "*Cancel*"; the model is
// unchanged).
int32_t GI_BuCommand(void);
int32_t GI_BiCommand(void);
int32_t GI_BdCommand(void);
int32_t GI_BtCommand(void);
// "First" .. "Tenth" for 0 .. 9, "Next" from 10 on, "First" below 0.
const char *GI_OrdinalWord(int32_t index);

// ---- Help ----

// Sorts the help table once: category, then name, then description, byte
// by byte.
void GI_SortHelpTable(void);
// Lists the commands by category: on the console (file null) without the
// "DEBUG" categories, or every row into the file.
void GI_ListFunctions(FILE *file);
int32_t GI_HelpCommand(void);
int32_t GI_WriteHelpCommand(void);

// ---- Small commands ----

int32_t GI_ExplodeCommand(void);
int32_t GI_PrintCommand(void);
// The print hook of the print command: the kernel's text to the console
// unchanged.  Returns 0.
int GI_PrintHook(const char *text);
int32_t GI_CheckCommand(void);
int32_t GI_MeshCommand(void);
int32_t GI_UnmeshCommand(void);
int32_t GI_WriteStlCommand(void);
int32_t GI_TestFilterCommand(void);

// ---- Exchange ----

// readiges: an IGES file chosen by dialog, with an optional journal
// chosen the same way, imported into the model; the questions' answers
// are offered again on the next run.  1 done; 0 cancelled or failed
// ("*Cancel*").
int32_t GI_ReadigesCommand(void);
// writeslc: a closed shell or face sliced parallel to the construction
// plane into an SLC contour file.  1 when written (also with no contour);
// 0 when cancelled, or when a write failed (no file is left) or a section
// was cancelled (the file keeps what was written).
int32_t GI_WriteslcCommand(void);

// ---- The program's debug commands over the validity report ----

// Selects every kernel object that fails the report; redraws.  Returns 1.
int32_t SelectBadObjectsCommand(void);
// Writes every failing kernel object to "c:\bad%d.ag" (0, 1, ...), "Wrote
// bad object to %s\n"; a file that cannot be made is skipped.  Returns 1.
int32_t WriteBadObjectsCommand(void);
// Reports every curve, face and shell; another kernel object beeps with
// "Bogus object id = %d\n".  Returns 1.
int32_t DebugDatabaseCommand(void);

#endif
