/* HSORT.cpp: sorts of the library: an index permutation ordered by a
 * comparison of indices (heap sort, or quick sort on request), and
 * fixed-size records sorted in place by byte copies.  None is stable; all
 * run in O(count log count). */
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

/* Records up to this size are held on the stack while they are sifted. */
#define AF_HEAPSORT_STACK_RECORD 64

/* Sift the held index down the heap index[0..heap_size-1] from slot start:
 * the larger child moves up while the held value sorts before it. */
static void SiftIndex(void *context, int *index, size_t start,
                      size_t heap_size, int held,
                      AF_HEAP_INDEX_COMPARE compare) {
  size_t hole = start;
  for (size_t child = 2 * hole + 1; child < heap_size;
       child = 2 * hole + 1) {
    if (child + 1 < heap_size &&
        compare(context, index[child], index[child + 1]) < 0)
      child++;
    if (compare(context, held, index[child]) >= 0) break;
    index[hole] = index[child];
    hole = child;
  }
  index[hole] = held;
}

/* Heap sort of the n entries at a (built from n/2 - 1 down, then the
 * largest moved to the end of the shrinking heap). */
static void HeapSortIndexRange(void *context, int *a, size_t n,
                               AF_HEAP_INDEX_COMPARE compare) {
  if (n < 2) return;
  for (size_t i = n / 2; i-- > 0;) SiftIndex(context, a, i, n, a[i], compare);
  for (size_t end = n - 1; end > 0; end--) {
    const int held = a[end];
    a[end] = a[0];
    SiftIndex(context, a, 0, end, held, compare);
  }
}

/* Ranges of at most this many entries are finished by insertion. */
#define AF_QUICKSORT_SMALL 16

static void InsertionSortIndexRange(void *context, int *a, size_t n,
                                    AF_HEAP_INDEX_COMPARE compare) {
  for (size_t i = 1; i < n; i++) {
    const int held = a[i];
    size_t j = i;
    for (; j > 0 && compare(context, held, a[j - 1]) < 0; j--) a[j] = a[j - 1];
    a[j] = held;
  }
}

static inline void SwapIndex(int *a, size_t i, size_t j) {
  const int t = a[i];
  a[i] = a[j];
  a[j] = t;
}

/* Quick sort of the n entries at a: median-of-three pivot, Hoare
 * partition, the smaller side recursed and the larger one looped, so the
 * stack stays O(log n).  Past depth partitions the range goes to heap
 * sort, which keeps the worst case O(n log n) whatever the keys.  The
 * scans are bounded by the range, so a comparison that is not a strict
 * order (NaN keys) cannot step outside it. */
static void QuickSortIndexRange(void *context, int *a, size_t n, int depth,
                                AF_HEAP_INDEX_COMPARE compare) {
  while (n > AF_QUICKSORT_SMALL) {
    if (depth-- == 0) {
      HeapSortIndexRange(context, a, n, compare);
      return;
    }
    const size_t mid = n / 2, last = n - 1;
    if (compare(context, a[mid], a[0]) < 0) SwapIndex(a, mid, 0);
    if (compare(context, a[last], a[mid]) < 0) {
      SwapIndex(a, last, mid);
      if (compare(context, a[mid], a[0]) < 0) SwapIndex(a, mid, 0);
    }
    const int pivot = a[mid];
    size_t i = 0, j = last;
    for (;;) {
      while (i < last && compare(context, a[i], pivot) < 0) i++;
      while (j > 0 && compare(context, pivot, a[j]) < 0) j--;
      if (i >= j) break;
      SwapIndex(a, i, j);
      i++;
      j--;
    }
    /* [0, j] and [j + 1, n): both sides non-empty. */
    if (j >= last) j = last - 1;
    const size_t left = j + 1, right = n - left;
    if (left < right) {
      QuickSortIndexRange(context, a, left, depth, compare);
      a += left;
      n = right;
    } else {
      QuickSortIndexRange(context, a + left, right, depth, compare);
      n = left;
    }
  }
  InsertionSortIndexRange(context, a, n, compare);
}

/* Fill index with 0 .. count-1 ordered ascending by compare, which receives
 * context and two entries of index.  Method 1 sorts by quick sort (falling
 * back to heap sort on ranges that partition badly); every other method by
 * heap sort.  Neither is stable, so entries that compare equal may come in
 * another order under the two methods. */
void AF_HeapSortIndex(int method, void *context, int *index, int count,
                      AF_HEAP_INDEX_COMPARE compare) {
  if (count < 1) return;
  for (int i = 0; i < count; i++) index[i] = i;
  if (count < 2) return;
  const size_t n = (size_t)count;
  if (method == 1) {
    int depth = 0;
    for (size_t m = n; m > 1; m >>= 1) depth += 2;
    QuickSortIndexRange(context, index, n, depth, compare);
  } else {
    HeapSortIndexRange(context, index, n, compare);
  }
}

/* The record sort's view of its array: base, record size and comparison. */
struct RecordHeap {
  unsigned char *base;
  size_t size;
  AF_HEAP_RECORD_COMPARE compare;
  unsigned char *Record(size_t i) const { return base + i * size; }
};

/* Sift the record held in temp down the heap of heap_size records from
 * slot start, moving whole records by byte copies. */
static void SiftRecord(const RecordHeap &h, size_t start, size_t heap_size,
                       const unsigned char *temp) {
  size_t hole = start;
  for (size_t child = 2 * hole + 1; child < heap_size;
       child = 2 * hole + 1) {
    if (child + 1 < heap_size &&
        h.compare(h.Record(child), h.Record(child + 1)) < 0)
      child++;
    if (h.compare(temp, h.Record(child)) >= 0) break;
    memcpy(h.Record(hole), h.Record(child), h.size);
    hole = child;
  }
  memcpy(h.Record(hole), temp, h.size);
}

/* Sort count records of record_size bytes at base ascending by compare,
 * which receives pointers to two records (one possibly a temporary copy).
 * Returns 0, or AF_OUT_OF_MEMORY when the temporary record of a size above
 * 64 bytes cannot be allocated (the records are then left as they were). */
int AF_HeapSort(void *base, unsigned count, unsigned record_size,
                AF_HEAP_RECORD_COMPARE compare) {
  if (count < 2 || record_size == 0) return 0;
  AF_ScratchArray<unsigned char, AF_HEAPSORT_STACK_RECORD> temp(record_size);
  if (!temp.ok()) {
    AF_REPORT_NO_MEMORY(temp);
    return AF_OUT_OF_MEMORY;
  }
  const RecordHeap h = {static_cast<unsigned char *>(base), record_size,
                        compare};
  const size_t n = count;
  for (size_t i = n / 2; i-- > 0;) {
    memcpy(temp.data(), h.Record(i), h.size);
    SiftRecord(h, i, n, temp.data());
  }
  for (size_t end = n - 1; end > 0; end--) {
    memcpy(temp.data(), h.Record(end), h.size);
    memcpy(h.Record(end), h.Record(0), h.size);
    SiftRecord(h, 0, end, temp.data());
  }
  return 0;
}
