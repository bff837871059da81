// gi_iges.h: what IGES import keeps of a file and how it tidies what it
// keeps, shared by the Open/Merge front end and the readiges command: the
// directory entries that are converted, each converted kernel object's
// parameters put in order before it joins the model, and the parts the
// two import journals have in common (the journal's name beside the file,
// the sorted directory listing).
#ifndef ZT_GI_GI_IGES_H
#define ZT_GI_GI_IGES_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "af/af.h"
#include "ag/ag.h"

// Parts of the directory-entry status word.
constexpr int32_t IGES_SUBORDINATE_SHIFT = 4;
constexpr int32_t IGES_ENTITY_USE_SHIFT = 8;
constexpr int32_t IGES_STATUS_FIELD_MASK = 0xF;
// The tolerance of the curves' reparametrisation.
constexpr double IGES_TIDY_TOLERANCE = 0.01;

// 1 when the entry is converted: not of type 0, 124 (a transformation) or
// 300 to 399 (annotation), of entity use 0 (geometry) or 3, and
// independent (subordinate switch 0); else 0 (also for null).
int32_t IgesEntryIsImported(const AF_IGES_DE *de);

// The entries a kept group (402) or solid assembly (184) converts with it,
// which are therefore not converted again on their own: a new array of
// DE_count flags (1 for the entry of DE pointer 2i + 1); free it.  Null
// when no kept entry is such a container, or memory fails.
uint8_t *IgesGroupedEntries(AF_IGESR_FILE *r);
// 1 when the entry of DE pointer de is flagged in grouped (null: none).
int32_t IgesEntryIsGrouped(const uint8_t *grouped, const AF_IGESR_FILE *r, int64_t de);

// Tidies a converted object in place by class: splines and curves
// reparametrised by control-polygon length (knot intervals rescaled, no
// knot removed), surfaces to control-polygon-length domains, a face's
// surface cut to its first loop's snapped parameter box and the face
// reparametrised the same way; other classes (points included) are left
// as they are.  Nothing for null.
void TidyIgesObject(AG_OB *ob);

// The journal's name: the path with its extension replaced by ".log"
// (appended when it has none) into out.  Returns 1; 0 when it does not
// fit in size (out is then not a usable name).
int32_t IgesJournalPath(const char *path, char *out, size_t size);
// The journals' rule: 78 "=" and a line feed.
void IgesJournalRule(FILE *journal);
// The current date and time as the journals show it, into when (at least
// IGES_JOURNAL_TIME_SIZE bytes).
constexpr size_t IGES_JOURNAL_TIME_SIZE = 32;
void IgesJournalNow(char *when);
// The journal's directory listing: the header line, then one line per
// entry sorted by blank status, entity use, subordinate switch, level,
// colour, type and form, and DE pointer.  Returns 0; -1 when the entries
// cannot be sorted (memory), after the header.
int32_t IgesJournalDirectory(AF_IGESR_FILE *r, FILE *journal);

// ---- The readiges command ----

// The journal's line writer: the text and a line feed when the file is
// open (file is a FILE *), else nothing.
void GI_IgesJournalLine(void *file, const char *text);
// The object callback of readiges: counts the object in *(int32_t *)
// counter, tidies it and adds it to the model on the current layer.
// Returns 0 (also for a null object, which is not counted).
int GI_AddIgesObject(AF_IGESR_FILE *file, void *counter, AF_IGES_DE *attributes, AF_IGES_DE *entry, int level,
                     const float *colour, AG_OB *ob);
// The import: the file, the journal and the questions, then every kept
// entry converted.  Returns 0 when the file was read; -2 when a dialog or
// question was cancelled; -1 when a file could not be opened or the
// file's sections could not be read.
int32_t GI_ReadIgesFile(void);

#endif
