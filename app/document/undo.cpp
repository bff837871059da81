// undo.cpp: undo records and the two stacks: how a finished command's
// record is filed, how a header moves to the undo list, and how records
// that fall off a stack free what only they held.  The commands over the
// stacks are in undo_commands.cpp.
#include <string.h>

#include "document/document.h"
#include "document_internal.h"
#include "shell/console.h"

UndoRecord g_CurrentUndo;
List g_UndoStack;
List g_RedoStack;
int32_t numundo = UNDO_DEFAULT_LIMIT;
int32_t numredo = UNDO_DEFAULT_LIMIT;

void InitUndoRecord(UndoRecord *r) {
  memset(r, 0, sizeof *r);
  InitList(&r->created, (int32_t)sizeof(ObjectHeader *), UNDO_RECORD_GROWTH);
  InitList(&r->deleted, (int32_t)sizeof(ObjectHeader *), UNDO_RECORD_GROWTH);
}

void InitUndoStacks(void) {
  InitList(&g_UndoStack, (int32_t)sizeof(UndoRecord), UNDO_STACK_GROWTH);
  InitList(&g_RedoStack, (int32_t)sizeof(UndoRecord), UNDO_STACK_GROWTH);
  numundo = numredo = UNDO_DEFAULT_LIMIT;
  UndoHeader = NULL;
  InitUndoRecord(&g_CurrentUndo);
}

void AddUndoHeader(ObjectHeader *h) {
  if (!h) return;
  if (h->next || h->prev) {
    ConsolePrint("Error - AddUndoHeader - prev or next is not NULL\n");
    return;
  }
  LinkAtHead(&UndoHeader, h);
  h->flags |= HEADER_IN_UNDO;
  const ObjectClass *c = HeaderClass(h);
  if (!c) return;
  if (g_DocumentKernelObjects.to_undo) g_DocumentKernelObjects.to_undo(h);
  for (struct Viewport *vp = FirstDocumentViewport(); vp; vp = NextDocumentViewport(vp))
    c->DropViewportData(h, vp);
}

void CountRecordRefs(const UndoRecord *r, int32_t delta) {
  const List *lists[2] = {&r->created, &r->deleted};
  for (const List *l : lists)
    for (int32_t i = 0; i < l->count; i++)
      if (ObjectHeader *h = HeaderInList(l, i)) h->undoRefs += delta;
}

static void FreeRecordLists(UndoRecord *r) {
  ListFree(&r->created);
  ListFree(&r->deleted);
}

// A record that falls off a stack frees the headers only it held: those of
// its deleted list (its created headers are in the model), together, so
// that the other records are walked once for all of them.
static void FreeRecord(UndoRecord *r) {
  List gone;
  InitList(&gone, (int32_t)sizeof(ObjectHeader *), FREE_ALL_HEADERS_GROWTH);
  bool listed = true;
  for (int32_t j = 0; j < r->deleted.count && listed; j++)
    if (ObjectHeader *h = HeaderInList(&r->deleted, j)) listed = ListAppend(&gone, &h);
  if (listed) FreeHeaderList(&gone);
  else
    for (int32_t j = 0; j < r->deleted.count; j++) FreeHeader(HeaderInList(&r->deleted, j));
  ListFree(&gone);
  FreeRecordLists(r);
}

static int32_t RecordIsEmpty(const UndoRecord *r) {
  for (int32_t i = 0; i < r->created.count; i++)
    if (HeaderInList(&r->created, i)) return 0;
  for (int32_t i = 0; i < r->deleted.count; i++)
    if (HeaderInList(&r->deleted, i)) return 0;
  return 1;
}

// Frees the records from index keep on and leaves keep records.  The
// record leaves the stack (its count and its headers' references drop)
// before it is freed: FreeHeader walks the stacks to null references when
// another record still names a header, and must not meet a record whose
// lists are already gone.
static void TrimStack(List *stack, int32_t keep) {
  if (keep < 0) keep = 0;
  while (stack->count > keep) {
    UndoRecord r = *(UndoRecord *)ListItem(stack, stack->count - 1);
    stack->count--;
    CountRecordRefs(&r, -1);
    FreeRecord(&r);
  }
}

void ClearUndoList(void) { TrimStack(&g_UndoStack, 0); }

void ClearRedoList(void) { TrimStack(&g_RedoStack, 0); }

void PurgeUndo(void) {
  if (numundo <= 0) {
    ClearUndoList();
    ClearRedoList();
    if (UndoHeader) ConsolePrint("Error - PurgeUndo - numundo == 0 and UndoHeader != NULL\n");
    return;
  }
  TrimStack(&g_UndoStack, numundo);
  if (numredo <= 0) ClearRedoList();
  else TrimStack(&g_RedoStack, numredo);
}

// Files the record at the head of a stack; a record the stack has no room
// for is freed as if it had fallen off at once.  Either way the caller's
// record is left empty, so that it never shares lists with a filed record
// (g_CurrentUndo lives on until the next command starts).
static void PushRecord(List *stack, UndoRecord *r) {
  if (ListInsertAt(stack, r, 0)) {
    CountRecordRefs(r, 1);
    InitUndoRecord(r);
  }
  else {
    ConsolePrint("Error - out of memory keeping an undo record.\n");
    FreeRecord(r);
  }
}

// The headers of r both created and deleted, in the deleted list's order:
// both entries nulled and each header freed.  The created list is indexed
// and the nulling is one pass over each list, so a command that makes and
// drops many objects files in linear time; without memory, entry by entry.
static void FreeCreatedAndDeletedOneByOne(UndoRecord *r) {
  for (int32_t j = 0; j < r->deleted.count; j++) {
    ObjectHeader *h = HeaderInList(&r->deleted, j);
    if (!h || FindPointerInList(&r->created, h) < 0) continue;
    NullPointerInList(&r->created, h);
    NullPointerInList(&r->deleted, h);
    FreeHeader(h);
  }
}

static void FreeCreatedAndDeleted(UndoRecord *r) {
  RecordListIndex created = {}, taken = {};
  List both;
  InitList(&both, (int32_t)sizeof(ObjectHeader *), FREE_ALL_HEADERS_GROWTH);
  int32_t ok = 1;
  for (int32_t j = 0; j < r->deleted.count && ok; j++) {
    ObjectHeader *h = HeaderInList(&r->deleted, j);
    const int32_t in = h ? IndexedInList(&created, &r->created, h) : 0;
    if (in <= 0) {
      ok = in == 0;
      continue;
    }
    // A header listed twice is freed once.
    const int32_t again = IndexedInList(&taken, &both, h);
    if (again < 0 || (again == 0 && !ListAppend(&both, &h))) ok = 0;
  }
  FreeRecordListIndex(&created);
  FreeRecordListIndex(&taken);
  if (ok && both.count > 0) ok = NullListedInRecord(r, &both);
  if (ok) FreeHeaderList(&both);
  ListFree(&both);
  // Without memory for the passes it is done entry by entry (nothing has
  // been nulled or freed then).
  if (!ok) FreeCreatedAndDeletedOneByOne(r);
}

void CommitUndoRecord(UndoRecord *r, int32_t clearRedo) {
  if (r->created.count == 0 && r->deleted.count == 0) {
    FreeRecordLists(r);
    return;
  }
  // A header both created and deleted by this command belongs to nothing
  // else: both entries go and the header is freed.
  FreeCreatedAndDeleted(r);
  if (RecordIsEmpty(r)) {
    FreeRecordLists(r);
    return;
  }
  PushRecord(&g_UndoStack, r);
  if (clearRedo) ClearRedoList();
  PurgeUndo();
}

void PushRedoRecord(UndoRecord *r) {
  if (r->created.count == 0 && r->deleted.count == 0) {
    FreeRecordLists(r);
    return;
  }
  PushRecord(&g_RedoStack, r);
  PurgeUndo();
}

void FreeUndoRedo(void) {
  ClearUndoList();
  ClearRedoList();
  if (UndoHeader) MessageBoxA(NULL, "Failed to clear undo/redo lists", NULL, MB_OK);
  ListFree(&g_UndoStack);
  ListFree(&g_RedoStack);
  FreeRecordLists(&g_CurrentUndo);
}
