/* ag_smat_shape.h: the storage shape of AG_SMAT rows (internal to the
 * kernel): which rows are entry lists or trees, which hold only the lower
 * triangle, and the split of the hybrid kind. */
#ifndef AG_SMAT_SHAPE_H
#define AG_SMAT_SHAPE_H

#include <stddef.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_smat.h"

/* Cleared storage through ag_mem_alloc (the compiler may turn a malloc and
 * memset pair in one function into calloc, which the tests' allocation
 * counter does not see). */
static inline void *ag_smat_zalloc(size_t size) {
  void *p = ag_mem_alloc(size);
  if (p) memset(p, 0, size);
  return p;
}

/* Rows below this index of a hybrid matrix are dense. */
static inline int ag_smat_split(const AG_SMAT *mat) { return mat->order / 2; }

/* True when row i is held as entries (list or tree). */
static inline bool ag_smat_sparse_row(const AG_SMAT *mat, int i) {
  return mat->kind == AG_SMAT_LIST || mat->kind == AG_SMAT_TREE ||
         (mat->kind == AG_SMAT_HYBRID && i >= ag_smat_split(mat));
}

/* True when row i holds only columns 0..i. */
static inline bool ag_smat_lower_row(const AG_SMAT *mat, int i) {
  return mat->kind == AG_SMAT_LOWER || mat->kind == AG_SMAT_LOWER_ROWS ||
         (mat->kind == AG_SMAT_HYBRID && i < ag_smat_split(mat));
}

/* Values in a lower triangle of r rows. */
static inline size_t ag_smat_triangle(size_t r) { return r * (r + 1) / 2; }

/* Makes sure the free list holds at least count entries, so that the
 * next count ag_smat_entry_new calls cannot fail: 0, or -1 when memory
 * runs out (the free list then holds what it held). */
int ag_smat_reserve(AG_SMAT *mat, long count);

#endif
