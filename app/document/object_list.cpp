// object_list.cpp: the model list and the list of headers held by undo,
// the document operations every command uses (create, delete, free, draw
// in every viewport) and the thin wrappers over a header's class slots.
// The undo records themselves live in undo.cpp.
#include <stdlib.h>
#include <string.h>

#include "document/document.h"
#include "document_internal.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

ObjectHeader *FirstHeader;
ObjectHeader *UndoHeader;
DOCUMENT_VIEWPORTS g_DocumentViewports;
DOCUMENT_KERNEL_OBJECTS g_DocumentKernelObjects;

struct Viewport *FirstDocumentViewport(void) {
  return g_DocumentViewports.first ? g_DocumentViewports.first() : NULL;
}

struct Viewport *NextDocumentViewport(struct Viewport *vp) {
  return vp && g_DocumentViewports.next ? g_DocumentViewports.next(vp) : NULL;
}

int32_t DocumentViewportHidden(struct Viewport *vp) {
  return g_DocumentViewports.is_hidden ? g_DocumentViewports.is_hidden(vp) : 0;
}

void RedrawDocumentViewports(void) {
  if (g_DocumentViewports.redraw_all) g_DocumentViewports.redraw_all();
}

void FlushDocumentViewports(void) {
  if (g_DocumentViewports.flush_all) g_DocumentViewports.flush_all();
}

void BlitDocumentViewports(void) {
  if (g_DocumentViewports.blit_all) g_DocumentViewports.blit_all();
}

int32_t FindPointerInList(const List *list, const void *ptr) {
  const void *const *items = (const void *const *)list->data;
  for (int32_t i = 0; i < list->count; i++)
    if (items[i] == ptr) return i;
  return -1;
}

void NullPointerInList(List *list, const void *ptr) {
  void **items = (void **)list->data;
  for (int32_t i = 0; i < list->count; i++)
    if (items[i] == ptr) items[i] = NULL;
}

ObjectHeader *HeaderInList(const List *list, int32_t i) {
  return ((ObjectHeader *const *)list->data)[i];
}

void DocumentMessageBox(const char *text) { MessageBoxA(g_MainWindow, text, NULL, MB_OK); }

void InitHeader(ObjectHeader *h, int32_t classId, void *objectData) {
  if (!h) return;
  memset(h, 0, sizeof *h);
  h->classId = (uint16_t)classId;
  h->layer = CurrentLayer;
  memset(h->color, HEADER_NEW_COLOR, sizeof h->color);
  h->shine = HEADER_NEW_SHINE;
  h->objectData = objectData;
}

void LinkAtHead(ObjectHeader **head, ObjectHeader *h) {
  // Only a shorter layer table can then leave strays on the lists.
  ObjectLayerIndex(h);
  h->next = *head;
  if (*head) (*head)->prev = h;
  *head = h;
}

void HookupHeader(ObjectHeader *h) {
  if (!h) return;
  if (h->next || h->prev) {
    ConsolePrint("Error - hookup object - prev or next is not NULL\n");
    return;
  }
  LinkAtHead(&FirstHeader, h);
}

void UnhookHeader(ObjectHeader *h) {
  if (!h) return;
  ObjectHeader **head = (h->flags & HEADER_IN_UNDO) ? &UndoHeader : &FirstHeader;
  if (h->prev) h->prev->next = h->next;
  else if (*head == h) *head = h->next;
  if (h->next) h->next->prev = h->prev;
  h->next = h->prev = NULL;
}

// The running record's lists are indexed for the duplicate checks of
// CreateHeader and DeleteHeader (n^2/2 compares for a command making n
// objects otherwise): only these two functions append to the running
// record, so each index follows its list by the block and count it last
// saw and is rebuilt when anything else changed them (a new command, a
// filed record).
static RecordListIndex s_createdIndex, s_deletedIndex;

static size_t IndexSlot(const RecordListIndex *x, const void *key) {
  const uint64_t v = (uint64_t)(uintptr_t)key * 0x9E3779B97F4A7C15ull;
  return (size_t)(v >> 32) & (x->capacity - 1);
}

static void IndexInsert(RecordListIndex *x, const void *key) {
  size_t i = IndexSlot(x, key);
  while (x->slots[i] && x->slots[i] != key) i = (i + 1) & (x->capacity - 1);
  if (!x->slots[i]) {
    x->slots[i] = key;
    x->used++;
  }
}

// 1 when the index holds key (an index with a table).
static int32_t IndexHolds(const RecordListIndex *x, const void *key) {
  size_t i = IndexSlot(x, key);
  while (x->slots[i] && x->slots[i] != key) i = (i + 1) & (x->capacity - 1);
  return x->slots[i] != NULL;
}

void FreeRecordListIndex(RecordListIndex *x) {
  free(x->slots);
  x->slots = NULL;
  x->capacity = x->used = 0;
  x->seen = 0;
  x->data = NULL;
}

// Brings the index up to the list: 1 when it covers every entry, 0 when
// it has no memory (the caller walks the list).
static int32_t SyncRecordIndex(RecordListIndex *x, const List *list) {
  if (list->data != x->data || list->count < x->seen) {
    if (x->slots) memset(x->slots, 0, x->capacity * sizeof *x->slots);
    x->used = 0;
    x->seen = 0;
    x->data = list->data;
  }
  // Load at most one half: grow to the smallest power of two above twice
  // the entries, re-inserting what is held.
  const size_t need = 2 * (size_t)list->count + 2;
  if (x->capacity < need) {
    size_t capacity = 16;
    while (capacity < need) capacity *= 2;
    const void **slots = (const void **)calloc(capacity, sizeof *slots);
    if (!slots) {
      FreeRecordListIndex(x);
      return 0;
    }
    const void **old = x->slots;
    const size_t oldCapacity = x->capacity;
    x->slots = slots;
    x->capacity = capacity;
    x->used = 0;
    for (size_t i = 0; i < oldCapacity; i++)
      if (old[i]) IndexInsert(x, old[i]);
    free(old);
  }
  for (; x->seen < list->count; x->seen++)
    if (const ObjectHeader *h = HeaderInList(list, x->seen)) IndexInsert(x, h);
  return 1;
}

int32_t IsInRecordList(RecordListIndex *x, const List *list, const ObjectHeader *h) {
  if (SyncRecordIndex(x, list) && !IndexHolds(x, h)) return 0;
  return FindPointerInList(list, h) >= 0;
}

// Appends h to the list, the index following: 0 when the list cannot grow
// (list unchanged).
static int32_t AppendToRecordList(RecordListIndex *x, List *list, ObjectHeader *h) {
  if (!ListAppend(list, &h)) return 0;
  // The block may have moved: the index still holds every entry before h.
  if (x->slots && x->seen == list->count - 1) {
    x->data = list->data;
    x->seen = list->count;
    IndexInsert(x, h);
  }
  return 1;
}

void CreateHeader(ObjectHeader *h) {
  if (!h) return;
  if (h->next || h->prev) DocumentMessageBox("Error - CreateHeader - next or prev != NULL");
  HookupHeader(h);
  if (IsInRecordList(&s_createdIndex, &g_CurrentUndo.created, h)) {
    DocumentMessageBox("Same Header Created twice in one command!");
    return;
  }
  if (!AppendToRecordList(&s_createdIndex, &g_CurrentUndo.created, h))
    ConsolePrint("Error - out of memory recording a new object for undo.\n");
}

// A header the running record already names as deleted is on UndoHeader
// for good: moving it again would be harmless, but a second entry would
// free it twice when the record is filed or falls off the stack.
void DeleteHeader(ObjectHeader *h) {
  if (!h) return;
  if (IsInRecordList(&s_deletedIndex, &g_CurrentUndo.deleted, h)) {
    DocumentMessageBox("Same Header Deleted twice in one command!");
    return;
  }
  // Room first: a header out of the model that no record names would
  // never be freed.
  if (!AppendToRecordList(&s_deletedIndex, &g_CurrentUndo.deleted, h)) {
    ConsolePrint("Error - out of memory recording a deleted object for undo.\n");
    return;
  }
  UnhookHeader(h);
  AddUndoHeader(h);
}

void AddObjectToDocument(ObjectHeader *h) {
  if (!h) return;
  CreateHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
  BlitDocumentViewports();
}

static void NullInStack(List *stack, const ObjectHeader *h) {
  for (int32_t i = 0; i < stack->count; i++) {
    UndoRecord *r = (UndoRecord *)ListItem(stack, i);
    NullPointerInList(&r->created, h);
    NullPointerInList(&r->deleted, h);
  }
}

// Everything of FreeHeader but the nulling of the records' references.
static void ReleaseHeader(ObjectHeader *h) {
  free(h->spareText);
  free(h->textureFile);
  free(h->bumpFile);
  FreeUserData(h);
  h->spareText = h->textureFile = h->bumpFile = NULL;
  // Free unhooks too; unhooking first keeps the lists whole whatever the
  // class does, and a second unhook of an unlinked header changes nothing.
  UnhookHeader(h);
  const ObjectClass *c = HeaderClass(h);
  if (c) c->Free(h);
}

void FreeHeader(ObjectHeader *h) {
  if (!h) return;
  const int32_t named = h->undoRefs > 0;
  ReleaseHeader(h);
  if (named) {
    NullInStack(&g_UndoStack, h);
    NullInStack(&g_RedoStack, h);
  }
  // The running command's record may name it too: a dangling entry there
  // would be filed on the undo stack.
  NullPointerInList(&g_CurrentUndo.created, h);
  NullPointerInList(&g_CurrentUndo.deleted, h);
}

// Nulls the entries of a record list that the index holds.
static void NullIndexedInList(List *list, const RecordListIndex *gone) {
  ObjectHeader **items = (ObjectHeader **)list->data;
  for (int32_t i = 0; i < list->count; i++)
    if (items[i] && IndexHolds(gone, items[i])) items[i] = NULL;
}

static void NullIndexedInStack(List *stack, const RecordListIndex *gone) {
  for (int32_t i = 0; i < stack->count; i++) {
    UndoRecord *r = (UndoRecord *)ListItem(stack, i);
    NullIndexedInList(&r->created, gone);
    NullIndexedInList(&r->deleted, gone);
  }
}

void FreeHeaderList(const List *headers) {
  RecordListIndex gone = {};
  int32_t named = 0;
  for (int32_t i = 0; i < headers->count && !named; i++) named = HeaderInList(headers, i)->undoRefs > 0;
  if (SyncRecordIndex(&gone, headers)) {
    // The stacks are walked only when a filed record names one of them.
    if (named) {
      NullIndexedInStack(&g_UndoStack, &gone);
      NullIndexedInStack(&g_RedoStack, &gone);
    }
    NullIndexedInList(&g_CurrentUndo.created, &gone);
    NullIndexedInList(&g_CurrentUndo.deleted, &gone);
    for (int32_t i = 0; i < headers->count; i++) ReleaseHeader(HeaderInList(headers, i));
  } else {
    for (int32_t i = 0; i < headers->count; i++) FreeHeader(HeaderInList(headers, i));
  }
  FreeRecordListIndex(&gone);
}

int32_t NullListedInRecord(UndoRecord *r, const List *headers) {
  RecordListIndex listed = {};
  if (!SyncRecordIndex(&listed, headers)) return 0;
  NullIndexedInList(&r->created, &listed);
  NullIndexedInList(&r->deleted, &listed);
  FreeRecordListIndex(&listed);
  return 1;
}

int32_t IndexedInList(RecordListIndex *x, const List *list, const ObjectHeader *h) {
  if (!SyncRecordIndex(x, list)) return -1;
  return IndexHolds(x, h);
}

// The whole model at once: the records' references to its headers are
// nulled in one pass over the records (through an index of the model),
// not one pass per header; without memory for the list, one by one.
void FreeAllHeaders(void) {
  List model;
  InitList(&model, (int32_t)sizeof(ObjectHeader *), FREE_ALL_HEADERS_GROWTH);
  bool listed = true;
  for (ObjectHeader *h = FirstHeader; h && listed; h = h->next) listed = ListAppend(&model, &h);
  if (listed) FreeHeaderList(&model);
  while (FirstHeader) FreeHeader(FirstHeader);
  ListFree(&model);
}

ObjectHeader *DuplicateObject(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  return c ? c->Duplicate(h) : NULL;
}

void DrawObjectInViewports(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  if (!c) return;
  for (struct Viewport *vp = FirstDocumentViewport(); vp; vp = NextDocumentViewport(vp))
    if (!DocumentViewportHidden(vp)) c->Regenerate(h, vp);
}

void DrawObjectOverlays(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  if (!c) return;
  for (struct Viewport *vp = FirstDocumentViewport(); vp; vp = NextDocumentViewport(vp))
    if (!DocumentViewportHidden(vp)) {
      c->DrawNormal(h, vp, NULL);
      c->DrawSelected(h, vp, NULL);
    }
}

void DrawSelectedInViewports(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) DrawObjectInViewports(h);
}

void DrawSelectedObjectOverlays(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->flags & HEADER_SELECTED) DrawObjectOverlays(h);
}

int32_t ObjectPointsAreOn(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  return c ? c->PointsAreOn(h) : 0;
}

int32_t ObjectPointsOff(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  return c ? c->PointsOff(h) : 0;
}

int32_t ObjectPointsOn(ObjectHeader *h) {
  const ObjectClass *c = HeaderClass(h);
  if (!c) return 0;
  const int32_t r = c->PointsOn(h);
  if (r) h->flags |= HEADER_SELECTED;
  return r;
}
