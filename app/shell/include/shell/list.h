// list.h: List, the application's one growable array of equally sized
// elements copied in by value.  No operation prints or aborts.
#ifndef ZT_SHELL_LIST_H
#define ZT_SHELL_LIST_H

#include <stdint.h>

// Elements stored contiguously from index 0; the list owns only its block.
typedef struct List {
  void *data;          // capacity x element size bytes, or null
  int32_t count;       // elements in use
  int32_t capacity;    // elements the block holds
  int32_t elementSize; // bytes per element
  int32_t growBy;      // elements added when full; 0 means 10
} List;

// Zeroes all five fields, then sets the element size and growth; allocates
// nothing.
void InitList(List *list, int32_t elementSize, int32_t growBy);
// Adds n elements of capacity (10 when n is 0).  Returns 1; 0 when list is
// null, n is negative, the new capacity or its byte size overflows, or the
// resize fails (the list is then unchanged).
int32_t ListGrow(List *list, int32_t n);
// Shrinks the capacity to the count (count 0 frees the block).  Returns 1;
// 0 only when the shrinking resize fails.
int32_t ListCompact(List *list);
// Copies one element to the end, growing by growBy when full.  Returns 1;
// 0 when the growth fails (the list is unchanged).
int32_t ListAppend(List *list, const void *element);
// Places a copy of the element at index i, moving later ones up.  Returns
// 1; 0 when i < 0 or i > count, or when the growth fails (count and
// contents unchanged).
int32_t ListInsertAt(List *list, const void *element, int32_t i);
// Removes element i, keeping the order of the others; nothing when i is
// out of range.  The capacity stays.
void ListRemoveAt(List *list, int32_t i);
// The address of element i; null when i < 0 or i >= count.
void *ListItem(const List *list, int32_t i);
// Frees the block; data, count and capacity become 0, the element size and
// growth stay so that the list can be reused.
void ListFree(List *list);
// Reverses the elements in place.  Returns 1; 0 when the list is empty,
// the element size is 0, or working memory fails.
int32_t ListReverse(List *list);
// Rotates so that element n becomes element 0.  Returns 1 (n = 0 changes
// nothing); 0 when the list is empty, the element size is 0, n < 0 or
// n >= count, or working memory fails.
int32_t ListRotate(List *list, int32_t n);

#endif
