// list.cpp: List, the growable array of equally sized elements.  Sizes are
// computed in checked 64-bit arithmetic so that a growth can never wrap.
// Nothing here prints.
#include <stdlib.h>
#include <string.h>

#include "shell/list.h"

// Keeps elements of one fixed byte size packed in a single heap block that is enlarged by realloc.
// Append and insert ask for room first, and the size arithmetic passes through one checked helper
// before the block changes size. Elements are moved as raw bytes, so whatever an element points to
// stays the caller's business. A pointer into the block holds only until the next growth,
// compaction or free.
#define LIST_DEFAULT_GROWTH 10

// The block size of capacity elements, or -1 when it does not fit size_t
// or the element size is negative.
static int64_t BlockBytes(int64_t capacity, int32_t elementSize) {
  // Dividing the limit before multiplying tests for overflow without causing it; an element size
  // of 0 skips the division and gives 0 bytes.
  if (capacity < 0 || elementSize < 0) return -1;
  if (elementSize > 0 && capacity > INT64_MAX / elementSize) return -1;
  return capacity * elementSize;
}

// Overwrites the record without freeing anything, so a list that already holds a block must go
// through ListFree first.
void InitList(List *list, int32_t elementSize, int32_t growBy) {
  if (!list) return;
  memset(list, 0, sizeof *list);
  list->elementSize = elementSize;
  list->growBy = growBy;
}

int32_t ListGrow(List *list, int32_t n) {
  if (!list || n < 0) return 0;
  // A growBy of 0 means the default step: a full list of capacity 20 grows to 30. A negative step
  // was refused above, so such a list cannot grow.
  if (n == 0) n = LIST_DEFAULT_GROWTH;
  const int64_t capacity = (int64_t)list->capacity + n;
  if (capacity > INT32_MAX) return 0;
  const int64_t bytes = BlockBytes(capacity, list->elementSize);
  if (bytes < 0 || (uint64_t)bytes > SIZE_MAX) return 0;
  // At least 1 byte is requested because realloc with size 0 may free the block and return null,
  // which would look like a failure. On a real failure the old block and capacity stay valid.
  void *data = realloc(list->data, bytes > 0 ? (size_t)bytes : 1);
  if (!data) return 0;
  list->data = data;
  list->capacity = (int32_t)capacity;
  return 1;
}

int32_t ListCompact(List *list) {
  if (!list) return 0;
  if (list->count == list->capacity) return 1;
  // An empty list gives its block back entirely; the next append starts again from a null pointer,
  // which realloc accepts.
  if (list->count == 0) {
    free(list->data);
    list->data = NULL;
    list->capacity = 0;
    return 1;
  }
  const int64_t bytes = BlockBytes(list->count, list->elementSize);
  void *data = realloc(list->data, bytes > 0 ? (size_t)bytes : 1);
  if (!data) return 0;
  list->data = data;
  list->capacity = list->count;
  return 1;
}

// Makes room for one more element.
static int32_t RoomForOne(List *list) {
  if (list->count < list->capacity) return 1;
  return ListGrow(list, list->growBy);
}

// The element must lie outside the list's own block, since growing may free that block before the
// copy is made.
int32_t ListAppend(List *list, const void *element) {
  if (!list || !element || !RoomForOne(list)) return 0;
  memcpy((char *)list->data + (size_t)list->count * (size_t)list->elementSize, element,
         (size_t)list->elementSize);
  list->count++;
  return 1;
}

int32_t ListInsertAt(List *list, const void *element, int32_t i) {
  if (!list || !element || i < 0 || i > list->count) return 0;
  if (i == list->count) return ListAppend(list, element);
  if (!RoomForOne(list)) return 0;
  const size_t es = (size_t)list->elementSize;
  char *base = (char *)list->data;
  // The regions overlap, hence memmove. With count 5 and i 2, elements 2 to 4 move to 3 to 5 and
  // slot 2 is free for the copy.
  memmove(base + ((size_t)i + 1) * es, base + (size_t)i * es, (size_t)(list->count - i) * es);
  memcpy(base + (size_t)i * es, element, es);
  list->count++;
  return 1;
}

void ListRemoveAt(List *list, int32_t i) {
  if (!list || i < 0 || i >= list->count) return;
  const size_t es = (size_t)list->elementSize;
  char *base = (char *)list->data;
  // With count 5 and i 1, three elements move down; for the last element the length is 0. Capacity
  // is kept.
  memmove(base + (size_t)i * es, base + ((size_t)i + 1) * es, (size_t)(list->count - i - 1) * es);
  list->count--;
}

void *ListItem(const List *list, int32_t i) {
  if (!list || i < 0 || i >= list->count) return NULL;
  return (char *)list->data + (size_t)i * (size_t)list->elementSize;
}

// The element size and growth step survive, so the list can be filled again without InitList.
void ListFree(List *list) {
  if (!list) return;
  free(list->data);
  list->data = NULL;
  list->count = 0;
  list->capacity = 0;
}

int32_t ListReverse(List *list) {
  if (!list || list->count <= 0 || list->elementSize <= 0) return 0;
  const size_t es = (size_t)list->elementSize, n = (size_t)list->count;
  char *tmp = (char *)malloc(n * es);
  if (!tmp) return 0;
  const char *src = (const char *)list->data;
  // Built in a second block, so a failed allocation leaves the order untouched: element 0 of 3
  // lands in slot 2.
  for (size_t k = 0; k < n; ++k) memcpy(tmp + (n - 1 - k) * es, src + k * es, es);
  memcpy(list->data, tmp, n * es);
  free(tmp);
  return 1;
}

// Rotates to the left, making element n the first: A B C D E with n 2 becomes C D E A B.
int32_t ListRotate(List *list, int32_t n) {
  if (!list || list->count <= 0 || list->elementSize <= 0 || n < 0 || n >= list->count) return 0;
  if (n == 0) return 1;
  const size_t es = (size_t)list->elementSize, count = (size_t)list->count, k = (size_t)n;
  char *tmp = (char *)malloc(count * es);
  if (!tmp) return 0;
  const char *src = (const char *)list->data;
  memcpy(tmp, src + k * es, (count - k) * es);
  memcpy(tmp + (count - k) * es, src, k * es);
  memcpy(list->data, tmp, count * es);
  free(tmp);
  return 1;
}
