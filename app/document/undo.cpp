// undo.cpp: undo records and the two stacks: how a finished command's
// record is filed, how a header moves to the undo list, and how records
// that fall off a stack free what only they held.  The commands over the
// stacks are in undo_commands.cpp.
#include <stdint.h>
#include <stdlib.h>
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

// ---- Stack storage ----
// A stack's newest record is its element 0, and records are filed and
// undone at that end.  So that neither moves the rest of the stack, each
// stack's block keeps free room in front of element 0: filing steps data
// back one record into that room, undoing steps it forward.  The block
// (s_StackBlock) is owned here; element i stays ListItem(stack, i) and
// capacity counts the records from data to the end of the block.  When
// the room is used up the block is replaced by one with as much room in
// front as the stack holds, so that filing costs amortised constant time.
static const int32_t k_StackMinRoom = UNDO_STACK_GROWTH;
struct StackBlock {
  const List *stack;
  char *block;  // the allocation; data lies inside it
};
static StackBlock s_StackBlock[2] = {{&g_UndoStack, NULL}, {&g_RedoStack, NULL}};

static char **StackBlockOf(const List *stack) {
  for (StackBlock &b : s_StackBlock)
    if (b.stack == stack) return &b.block;
  return NULL;
}

// Records of free room in front of element 0.
static size_t StackRoomInFront(const List *stack, char *const *block) {
  if (!*block || !stack->data) return 0;
  return (size_t)((char *)stack->data - *block) / sizeof(UndoRecord);
}

// Moves the stack into a new block with room in front.  Returns 1; 0 when
// memory fails (the stack is unchanged).
static int32_t RegrowStackBlock(List *stack, char **block) {
  const size_t es = sizeof(UndoRecord), count = (size_t)stack->count;
  const size_t room = count > (size_t)k_StackMinRoom ? count : (size_t)k_StackMinRoom;
  if (count > (size_t)INT32_MAX - room) return 0;
  char *fresh = (char *)malloc((room + count) * es);
  if (!fresh) return 0;
  if (count) memcpy(fresh + room * es, stack->data, count * es);
  free(*block ? *block : stack->data);
  *block = fresh;
  stack->data = fresh + room * es;
  stack->capacity = (int32_t)count;
  return 1;
}

// Files a copy of r as element 0.  Returns 1; 0 when memory fails (the
// stack is unchanged).
static int32_t StackPushFront(List *stack, const UndoRecord *r) {
  char **block = StackBlockOf(stack);
  if (!block) return ListInsertAt(stack, r, 0);
  // A block the generic list code allocated is taken over as it is.
  if (!*block && stack->data) *block = (char *)stack->data;
  if (StackRoomInFront(stack, block) == 0 && !RegrowStackBlock(stack, block)) return 0;
  stack->data = (char *)stack->data - sizeof(UndoRecord);
  memcpy(stack->data, r, sizeof *r);
  stack->count++;
  stack->capacity++;
  return 1;
}

int32_t StackPopFront(List *stack, UndoRecord *out) {
  if (stack->count <= 0) return 0;
  memcpy(out, stack->data, sizeof *out);
  char **block = StackBlockOf(stack);
  if (!block) {
    ListRemoveAt(stack, 0);
    return 1;
  }
  if (!*block) *block = (char *)stack->data;
  stack->data = (char *)stack->data + sizeof(UndoRecord);
  stack->count--;
  stack->capacity--;
  return 1;
}

static void FreeStackBlock(List *stack) {
  char **block = StackBlockOf(stack);
  free(block && *block ? *block : stack->data);
  if (block) *block = NULL;
  stack->data = NULL;
  stack->count = 0;
  stack->capacity = 0;
}

void InitUndoStacks(void) {
  InitList(&g_UndoStack, (int32_t)sizeof(UndoRecord), UNDO_STACK_GROWTH);
  InitList(&g_RedoStack, (int32_t)sizeof(UndoRecord), UNDO_STACK_GROWTH);
  for (StackBlock &b : s_StackBlock) b.block = NULL;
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
  if (StackPushFront(stack, r)) {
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
  FreeStackBlock(&g_UndoStack);
  FreeStackBlock(&g_RedoStack);
  FreeRecordLists(&g_CurrentUndo);
}
