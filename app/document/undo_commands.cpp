// undo_commands.cpp: the commands over the undo and redo stacks: Undo and
// Redo move the headers of the newest record between the model and the
// undo list; NumUndo sets the limits; ClearUndo and PrintUndo.
#include "document/document.h"
#include "document_internal.h"
#include "shell/console.h"
#include "shell/prompt.h"

// Takes record 0 of from, moves its created headers out of the model and
// its deleted headers back in, and returns the inverse record in *inverse.
// 0 when from is empty.
static int32_t ReverseNewestRecord(List *from, UndoRecord *inverse) {
  UndoRecord taken;
  if (!StackPopFront(from, &taken)) return 0;
  CountRecordRefs(&taken, -1);
  InitUndoRecord(inverse);
  for (int32_t i = 0; i < taken.created.count; i++) {
    ObjectHeader *h = HeaderInList(&taken.created, i);
    if (!h) continue;
    UnhookHeader(h);
    AddUndoHeader(h);
    if (!ListAppend(&inverse->deleted, &h))
      ConsolePrint("Error - out of memory recording an undone object.\n");
  }
  for (int32_t i = 0; i < taken.deleted.count; i++) {
    ObjectHeader *h = HeaderInList(&taken.deleted, i);
    if (!h) continue;
    UnhookHeader(h);
    h->flags &= ~HEADER_IN_UNDO;
    HookupHeader(h);
    if (g_DocumentKernelObjects.from_undo) g_DocumentKernelObjects.from_undo(h);
    if (!ListAppend(&inverse->created, &h))
      ConsolePrint("Error - out of memory recording an undone object.\n");
  }
  ListFree(&taken.created);
  ListFree(&taken.deleted);
  return 1;
}

int32_t UndoCommand(void) {
  UndoRecord inverse;
  if (!ReverseNewestRecord(&g_UndoStack, &inverse)) {
    ConsolePrint("Nothing to undo.\n");
    return 0;
  }
  PushRedoRecord(&inverse);
  RedrawDocumentViewports();
  PurgeUndo();
  return 1;
}

// The inverse is filed without clearing the redo stack, so the rest of it
// stays redoable.
int32_t RedoCommand(void) {
  UndoRecord inverse;
  if (!ReverseNewestRecord(&g_RedoStack, &inverse)) {
    ConsolePrint("Nothing to redo.\n");
    return 0;
  }
  CommitUndoRecord(&inverse, 0);
  RedrawDocumentViewports();
  PurgeUndo();
  return 1;
}

// The limits count records from 0 up: a negative answer counts as 0.
int32_t NumUndoCommand(void) {
  int32_t undos = numundo;
  if (GetInteger("Number of undos (0 to disable undo)", 1, &undos) != 0) return 0;
  if (undos < 0) undos = 0;
  int32_t redos = 0;
  if (undos != 0) {
    redos = numredo;
    if (GetInteger("Number of redos", 1, &redos) != 0) return 0;
    if (redos < 0) redos = 0;
  }
  numundo = undos;
  numredo = redos;
  PurgeUndo();
  return 1;
}

int32_t ClearUndoCommand(void) {
  ConsolePrint("Clearing undo and redo lists.\n");
  ClearUndoList();
  ClearRedoList();
  if (UndoHeader) ConsolePrint("Error - UndoHeader != NULL - failed to clear undo pool\n");
  return 1;
}

int32_t PrintUndoCommand(void) {
  for (int32_t i = 0; i < g_UndoStack.count; i++) {
    const UndoRecord *r = (const UndoRecord *)ListItem(&g_UndoStack, i);
    ConsolePrint("Undo %d\n", i);
    for (int32_t j = 0; j < r->deleted.count; j++)
      ConsolePrint("   Undodata   %d = %p\n", j, (void *)HeaderInList(&r->deleted, j));
    for (int32_t j = 0; j < r->created.count; j++)
      ConsolePrint("   Activedata %d = %p\n", j, (void *)HeaderInList(&r->created, j));
  }
  return 1;
}
