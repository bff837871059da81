/* ag_heap_sort.cpp: heap sort over items known only by index, driven by
 * the caller's swap and greater callbacks, and its three ready-made
 * variants (doubles in place, index arrays over doubles and over ints).
 * The variants hand their arrays to the callbacks through module words,
 * so a sort must not start another sort from inside its callbacks. */
#include "ag/ag.h"

/* Sift item i down the heap of size items. */
static void sift(AG_SORT_SWAP_FN swap, AG_SORT_GREATER_FN greater, int i,
                 int size) {
  for (;;) {
    int c = 2 * i + 1;
    if (c < size - 1 && greater(c + 1, c))
      c = c + 1;
    else if (c >= size)
      return;
    if (!greater(c, i)) return;
    swap(c, i);
    i = c;
  }
}

void ag_heap_sort(AG_SORT_SWAP_FN swap, AG_SORT_GREATER_FN greater, int n) {
  if (n < 2 || !swap || !greater) return;
  for (int i = (n - 2) / 2; i >= 0; i--) sift(swap, greater, i, n);
  for (int last = n - 1; last >= 1; last--) {
    swap(0, last);
    sift(swap, greater, 0, last);
  }
}

/* The arrays of the running ready-made sort. */
static double *sort_values = nullptr;
static const double *sort_keys_d = nullptr;
static const int *sort_keys_i = nullptr;
static int *sort_index = nullptr;

static void swap_d(int i, int j) {
  const double v = sort_values[i];
  sort_values[i] = sort_values[j];
  sort_values[j] = v;
}
/* True unless values[j] >= values[i]: a NaN compares greater. */
static int greater_d(int i, int j) { return !(sort_values[j] >= sort_values[i]); }

static void swap_index(int i, int j) {
  const int k = sort_index[i];
  sort_index[i] = sort_index[j];
  sort_index[j] = k;
}
static int greater_dx(int i, int j) {
  return sort_keys_d[sort_index[i]] > sort_keys_d[sort_index[j]];
}
static int greater_ix(int i, int j) {
  return sort_keys_i[sort_index[i]] > sort_keys_i[sort_index[j]];
}

static void index_fill(int *index, int n) {
  for (int k = n - 1; k >= 0; k--) index[k] = k;
}

void ag_heap_sort_d(double *values, int n) {
  if (!values) return;
  sort_values = values;
  ag_heap_sort(swap_d, greater_d, n);
  sort_values = nullptr;
}

void ag_heap_sort_dx(const double *values, int *index, int n) {
  if (!values || !index) return;
  index_fill(index, n);
  sort_keys_d = values;
  sort_index = index;
  ag_heap_sort(swap_index, greater_dx, n);
  sort_keys_d = nullptr;
  sort_index = nullptr;
}

void ag_heap_sort_ix(const int *keys, int *index, int n) {
  if (!keys || !index) return;
  index_fill(index, n);
  sort_keys_i = keys;
  sort_index = index;
  ag_heap_sort(swap_index, greater_ix, n);
  sort_keys_i = nullptr;
  sort_index = nullptr;
}
