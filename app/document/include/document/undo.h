// undo.h: undo records, the undo and redo stacks with their limits, the
// rules by which a finished command's record is filed, and the commands
// Undo, Redo, NumUndo, ClearUndo and PrintUndo.
#ifndef ZT_DOCUMENT_UNDO_H
#define ZT_DOCUMENT_UNDO_H

#include <stdint.h>

#include "document/object.h"
#include "shell/list.h"

// What one command created and deleted: Lists of ObjectHeader pointers
// (entries may be null: FreeHeader nulls references to what it frees).
typedef struct UndoRecord {
  List created;
  List deleted;
} UndoRecord;

// The record of the running command.
extern UndoRecord g_CurrentUndo;
// Lists of UndoRecords by value; index 0 is the newest.  Their storage
// belongs to the undo module (free room is kept in front of element 0):
// read them with ListItem, change them only through the calls below.
extern List g_UndoStack;
extern List g_RedoStack;
// The most records each stack keeps; numundo 0 turns undo off.
extern int32_t numundo;
extern int32_t numredo;

// Zeroes the record and sets up both lists (nothing is freed first).
void InitUndoRecord(UndoRecord *r);
// Empty stacks of UndoRecords, the limits UNDO_DEFAULT_LIMIT, an empty
// UndoHeader and a fresh g_CurrentUndo (start-up; frees nothing).
void InitUndoStacks(void);
// Moves a header that is on no list to the head of UndoHeader, marks it
// HEADER_IN_UNDO and drops its display data in every viewport, hidden ones
// included.  A linked header is refused with "Error - AddUndoHeader - prev
// or next is not NULL\n".  Null is ignored.
void AddUndoHeader(ObjectHeader *h);
// Files a finished record: an empty one is dropped (the redo stack stays);
// headers both created and deleted are freed; a record left with entries
// goes to the head of the undo stack, clearing the redo stack when
// clearRedo is set, then PurgeUndo.  Frees the record's lists when it is
// dropped; the record is taken over otherwise.
void CommitUndoRecord(UndoRecord *r, int32_t clearRedo);
// Puts the inverse of an undone command at the head of the redo stack
// (dropping an empty one), then PurgeUndo.
void PushRedoRecord(UndoRecord *r);
// Trims both stacks to numundo and numredo, freeing what falls off (and
// the headers of its deleted lists).  numundo 0 clears both stacks.
void PurgeUndo(void);
// Free every record of one stack and the headers of its deleted lists.
void ClearUndoList(void);
void ClearRedoList(void);
// Shutdown: both stacks cleared ("Failed to clear undo/redo lists" when
// UndoHeader is still not empty), their storage and g_CurrentUndo's freed.
void FreeUndoRedo(void);

// Command "Undo" (and "U").  Returns 1; 0 after "Nothing to undo.\n".
int32_t UndoCommand(void);
// Command "Redo".  Returns 1; 0 after "Nothing to redo.\n".
int32_t RedoCommand(void);
// Command "NumUndo": asks the two limits (a negative answer counts as 0).
// Returns 1; 0 when a question is cancelled (the limits then stay).
int32_t NumUndoCommand(void);
// Command "ClearUndo": clears both stacks.  Returns 1.
int32_t ClearUndoCommand(void);
// Command "PrintUndo": lists every undo record's entries.  Returns 1.
int32_t PrintUndoCommand(void);

#endif
