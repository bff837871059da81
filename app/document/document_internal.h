// document_internal.h: helpers shared by the document layer's sources and,
// privately, its tests.
#ifndef ZT_DOCUMENT_INTERNAL_H
#define ZT_DOCUMENT_INTERNAL_H

#include <stdint.h>

#include "document/object.h"
#include "document/undo.h"
#include "shell/list.h"

// The first and the next viewport of the display layer's list (null when
// the display layer set no list).
struct Viewport *FirstDocumentViewport(void);
struct Viewport *NextDocumentViewport(struct Viewport *vp);
// 1 when the viewport is hidden (0 when no hook says so).
int32_t DocumentViewportHidden(struct Viewport *vp);
// The display layer's redraw, flush and blit of every viewport; nothing
// when it set none.
void RedrawDocumentViewports(void);
void FlushDocumentViewports(void);
void BlitDocumentViewports(void);

// ValidateLayers as the end of a command runs it: the headers are searched
// for strays only when the layer table got shorter since the last search.
void ValidateLayersAfterCommand(void);

// Links a header that is on no list at the head of the list *head, with
// its layer moved into the table (0) when it is out of it.
void LinkAtHead(ObjectHeader **head, ObjectHeader *h);

// The index of ptr in a List of pointers; -1 when it is not there.
int32_t FindPointerInList(const List *list, const void *ptr);
// Replaces every entry equal to ptr in a List of pointers by null.
void NullPointerInList(List *list, const void *ptr);
// The header pointer at index i of a List of header pointers.
ObjectHeader *HeaderInList(const List *list, int32_t i);
// Adds delta to the undoRefs of every header a record names: +1 when the
// record is filed on a stack, -1 when it leaves it.
void CountRecordRefs(const UndoRecord *r, int32_t delta);
// Takes element 0 (the newest record) off an undo or redo stack into
// *out without moving the others.  Returns 1; 0 when the stack is empty.
int32_t StackPopFront(List *stack, UndoRecord *out);

// A membership index over a List of header pointers, so that asking
// whether a header is in it costs O(1) rather than a walk of the list.
// The list stays the truth: the index takes in the entries added since it
// last looked (rebuilt when the list's block changed or it got shorter),
// and a hit is confirmed against the list, whose entries may since have
// been nulled in place.  Zero-initialised it is empty.
typedef struct RecordListIndex {
  const void *data;    // the list block last seen
  int32_t seen;        // entries of the list taken in
  size_t capacity;     // slots, a power of two; 0 for no table
  size_t used;         // slots holding a key
  const void **slots;  // open addressing, linear probing; null is empty
} RecordListIndex;
// 1 when h is an entry of list (h not null), else 0; an index that cannot
// get memory falls back to the walk.
int32_t IsInRecordList(RecordListIndex *x, const List *list, const ObjectHeader *h);
// Frees the index's table; the index is empty afterwards.
void FreeRecordListIndex(RecordListIndex *x);
// Without the confirmation: 1 when h is an entry of list as the index
// sees it (exact for a list nothing nulled or shortened since the index
// first looked at it), 0 when not, -1 when the index has no memory.
int32_t IndexedInList(RecordListIndex *x, const List *list, const ObjectHeader *h);
// Nulls the entries of both lists of r that the List of headers holds: 1,
// or 0 (r unchanged) when there is no memory for the index.
int32_t NullListedInRecord(UndoRecord *r, const List *headers);
// Frees the headers of a List of distinct, non-null headers as FreeHeader
// frees each, in order, nulling the references of the undo records and the
// running record in one pass (one walk per header without memory).
void FreeHeaderList(const List *headers);

// The message box of the document's consistency errors: owned by the main
// window, the system's caption, an OK button.
void DocumentMessageBox(const char *text);

#endif
