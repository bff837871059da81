/* ag_smat.cpp: the AG_SMAT square matrix: creation in its seven storage
 * kinds, the per-matrix entry blocks and free list, access to values, and
 * the sorted-list and balanced-tree rows.  Conversions, row merges and the
 * solve are in ag_smat_solve.cpp. */
#include <stdint.h>
#include <string.h>

#include "ag/ag.h"
#include "ag_smat_shape.h"

/* ------------------------------------------------------------------------
 * Shapes
 * ------------------------------------------------------------------------ */

/* Values of the one dense block of kinds 3, 4 and 7; 0 for the others. */
static size_t dense_block_count(const AG_SMAT *mat) {
  const size_t n = (size_t)mat->order;
  switch (mat->kind) {
    case AG_SMAT_DENSE: return n * n;
    case AG_SMAT_LOWER: return ag_smat_triangle(n);
    case AG_SMAT_HYBRID: return ag_smat_triangle((size_t)ag_smat_split(mat));
    default: return 0;
  }
}

AG_SMAT *ag_smat_new(int n, int kind) {
  if (kind < AG_SMAT_LIST || kind > AG_SMAT_HYBRID || n < 0) return nullptr;
  // n*n doubles must be addressable (n is an int, so n*n fits in 64 bits).
  if ((uint64_t)n * (uint64_t)n > SIZE_MAX / sizeof(double)) return nullptr;
  AG_SMAT *mat = (AG_SMAT *)ag_smat_zalloc(sizeof(AG_SMAT));
  if (!mat) return nullptr;
  mat->kind = kind;
  mat->order = n;
  if (n == 0) return mat;
  mat->rows = (AG_SMAT_ROW *)ag_smat_zalloc((size_t)n * sizeof(AG_SMAT_ROW));
  if (!mat->rows) {
    ag_mem_free(&mat);
    return nullptr;
  }
  const size_t count = dense_block_count(mat);
  if (count == 0) return mat;
  double *block = (double *)ag_smat_zalloc(count * sizeof(double));
  if (!block) {
    ag_smat_free(&mat);
    return nullptr;
  }
  const int dense = kind == AG_SMAT_HYBRID ? ag_smat_split(mat) : n;
  for (int i = 0; i < dense; i++)
    mat->rows[i].d = block + (kind == AG_SMAT_DENSE ? (size_t)i * n : ag_smat_triangle(i));
  return mat;
}

/* Frees the dense storage of kinds 3 to 7 and nulls the dense rows. */
static void free_dense(AG_SMAT *mat) {
  if (!mat->rows) return;
  switch (mat->kind) {
    case AG_SMAT_DENSE:
    case AG_SMAT_LOWER:
      ag_mem_free(&mat->rows[0].d);
      memset(mat->rows, 0, (size_t)mat->order * sizeof(AG_SMAT_ROW));
      break;
    case AG_SMAT_ROWS:
    case AG_SMAT_LOWER_ROWS:
      for (int i = 0; i < mat->order; i++) ag_mem_free(&mat->rows[i].d);
      break;
    case AG_SMAT_HYBRID:
      if (ag_smat_split(mat) > 0) ag_mem_free(&mat->rows[0].d);
      for (int i = 0; i < ag_smat_split(mat); i++) mat->rows[i].d = nullptr;
      break;
    default: break;
  }
}

void ag_smat_free(AG_SMAT **mat) {
  if (!mat || !*mat) return;
  AG_SMAT *m = *mat;
  free_dense(m);
  for (AG_SMAT_ENTRY *block = m->blocks; block;) {
    AG_SMAT_ENTRY *next = block->next;
    ag_mem_free(&block);
    block = next;
  }
  ag_mem_free(&m->rows);
  ag_mem_free(mat);
}

void ag_smat_zero(AG_SMAT *mat) {
  if (!mat) return;
  const int n = mat->order;
  for (int i = 0; i < n; i++)
    if (ag_smat_sparse_row(mat, i)) mat->rows[i].e = nullptr;
  // Every entry of every block goes back on one free list.
  AG_SMAT_ENTRY *free_list = nullptr;
  for (AG_SMAT_ENTRY *block = mat->blocks; block; block = block->next)
    for (int k = block->height - 1; k >= 1; k--) {
      block[k].left = free_list;
      free_list = &block[k];
    }
  if (mat->blocks) mat->blocks->left = free_list;
  const size_t count = dense_block_count(mat);
  if (count > 0) memset(mat->rows[0].d, 0, count * sizeof(double));
  if (mat->kind == AG_SMAT_ROWS || mat->kind == AG_SMAT_LOWER_ROWS)
    for (int i = 0; i < n; i++)
      if (mat->rows[i].d)
        memset(mat->rows[i].d, 0,
               (size_t)(mat->kind == AG_SMAT_ROWS ? n : i + 1) * sizeof(double));
}

/* ------------------------------------------------------------------------
 * Entries
 * ------------------------------------------------------------------------ */

AG_SMAT_ENTRY *ag_smat_entry_new(AG_SMAT *mat) {
  AG_SMAT_ENTRY *head = mat->blocks;
  if (!head || !head->left) {
    int count = mat->block_size > 0 ? mat->block_size : mat->order;
    if (count < 1) count = 1;
    AG_SMAT_ENTRY *block =
        (AG_SMAT_ENTRY *)ag_smat_zalloc(((size_t)count + 1) * sizeof(AG_SMAT_ENTRY));
    if (!block) return nullptr;
    block->height = count + 1;
    // A new block goes second in the chain; the first keeps the free list.
    if (head) {
      block->next = head->next;
      head->next = block;
    } else {
      mat->blocks = head = block;
    }
    for (int k = count; k >= 1; k--) {
      block[k].left = head->left;
      head->left = &block[k];
    }
  }
  AG_SMAT_ENTRY *entry = head->left;
  head->left = entry->left;
  entry->height = 1;
  entry->left = entry->next = nullptr;
  entry->col = 0;
  entry->value = 0.0;
  return entry;
}

int ag_smat_reserve(AG_SMAT *mat, long count) {
  AG_SMAT_ENTRY *taken = nullptr;
  int result = 0;
  for (long k = 0; k < count; k++) {
    AG_SMAT_ENTRY *e = ag_smat_entry_new(mat);
    if (!e) {
      result = -1;
      break;
    }
    e->next = taken;
    taken = e;
  }
  while (taken) {
    AG_SMAT_ENTRY *next = taken->next;
    ag_smat_entry_free(mat, taken);
    taken = next;
  }
  return result;
}

void ag_smat_entry_free(AG_SMAT *mat, AG_SMAT_ENTRY *entry) {
  if (!mat->blocks || !entry) return;
  entry->next = nullptr;
  entry->left = mat->blocks->left;
  mat->blocks->left = entry;
}

void ag_smat_pop_row_head(AG_SMAT *mat, int i) {
  AG_SMAT_ENTRY *head = mat->rows[i].e;
  if (!head) return;
  mat->rows[i].e = head->next;
  ag_smat_entry_free(mat, head);
}

void ag_smat_clear(AG_SMAT *mat, int i) {
  while (mat->rows[i].e) ag_smat_pop_row_head(mat, i);
}

/* ------------------------------------------------------------------------
 * List rows
 * ------------------------------------------------------------------------ */

AG_SMAT_ENTRY *ag_smat_list_find(AG_SMAT_ENTRY *head, int j) {
  while (head && head->col < j) head = head->next;
  return head;
}

/* The list entry of column j, inserted in order when absent. */
static AG_SMAT_ENTRY *list_set(AG_SMAT_ENTRY **slot, int j, AG_SMAT *mat,
                               int *inserted) {
  while (*slot && (*slot)->col < j) slot = &(*slot)->next;
  if (*slot && (*slot)->col == j) return *slot;
  AG_SMAT_ENTRY *entry = ag_smat_entry_new(mat);
  if (!entry) return nullptr;
  entry->col = j;
  entry->next = *slot;
  *slot = entry;
  *inserted = 1;
  return entry;
}

/* ------------------------------------------------------------------------
 * Tree rows: height-balanced by single rotations only
 * ------------------------------------------------------------------------ */

static inline int height(const AG_SMAT_ENTRY *e) { return e ? e->height : 0; }

static inline void set_height(AG_SMAT_ENTRY *e) {
  const int l = height(e->left), r = height(e->next);
  e->height = 1 + (l > r ? l : r);
}

/* One single rotation where one side is more than one level taller; the
 * new root of the subtree. */
static AG_SMAT_ENTRY *rebalance(AG_SMAT_ENTRY *x) {
  const int l = height(x->left), r = height(x->next);
  if (l + 1 < r) {
    AG_SMAT_ENTRY *y = x->next;
    x->next = y->left;
    y->left = x;
    set_height(x);
    set_height(y);
    return y;
  }
  if (r + 1 < l) {
    AG_SMAT_ENTRY *y = x->left;
    x->left = y->next;
    y->next = x;
    set_height(x);
    set_height(y);
    return y;
  }
  return x;
}

AG_SMAT_ENTRY *ag_smat_tree_find(AG_SMAT_ENTRY *root, int j) {
  while (root && root->col != j) root = j < root->col ? root->left : root->next;
  return root;
}

/* The tree entry of column j below *slot, inserted as a leaf when absent;
 * the heights on the way back up are recomputed and rebalanced. */
static AG_SMAT_ENTRY *tree_set(AG_SMAT_ENTRY **slot, int j, AG_SMAT *mat,
                               int *inserted) {
  AG_SMAT_ENTRY *node = *slot;
  if (!node) {
    AG_SMAT_ENTRY *entry = ag_smat_entry_new(mat);
    if (!entry) return nullptr;
    entry->col = j;
    *slot = entry;
    *inserted = 1;
    return entry;
  }
  if (node->col == j) return node;
  AG_SMAT_ENTRY *found =
      tree_set(j < node->col ? &node->left : &node->next, j, mat, inserted);
  if (*inserted) {
    set_height(node);
    *slot = rebalance(node);
  }
  return found;
}

AG_SMAT_ENTRY *ag_smat_row_set(AG_SMAT_ENTRY **slot, int j, AG_SMAT *mat,
                               int *inserted) {
  *inserted = 0;
  if (mat->kind == AG_SMAT_LIST) return list_set(slot, j, mat, inserted);
  return tree_set(slot, j, mat, inserted);
}

/* In-order flattening: appends the subtree at *tail and moves the tail. */
static void flatten(AG_SMAT_ENTRY *node, AG_SMAT_ENTRY ***tail) {
  while (node) {
    AG_SMAT_ENTRY *right = node->next;
    flatten(node->left, tail);
    node->left = node->next = nullptr;
    node->height = 1;
    **tail = node;
    *tail = &node->next;
    node = right;
  }
}

void ag_smat_tree_to_list(AG_SMAT_ENTRY **slot) {
  AG_SMAT_ENTRY *root = *slot;
  *slot = nullptr;
  AG_SMAT_ENTRY **tail = slot;
  flatten(root, &tail);
}

/* Takes count entries from the list at *cursor as a balanced subtree:
 * the middle one (position count/2) is the root. */
static AG_SMAT_ENTRY *build_tree(AG_SMAT_ENTRY **cursor, int count) {
  if (count <= 0 || !*cursor) return nullptr;
  AG_SMAT_ENTRY *left = build_tree(cursor, count / 2);
  AG_SMAT_ENTRY *root = *cursor;
  if (!root) return left;
  *cursor = root->next;
  root->left = left;
  root->next = build_tree(cursor, count - count / 2 - 1);
  set_height(root);
  return root;
}

void ag_smat_list_to_tree(AG_SMAT_ENTRY **slot, int count) {
  if (count <= 0) {
    count = 0;
    for (AG_SMAT_ENTRY *e = *slot; e; e = e->next) count++;
  }
  AG_SMAT_ENTRY *cursor = *slot;
  *slot = build_tree(&cursor, count);
}

/* ------------------------------------------------------------------------
 * Access
 * ------------------------------------------------------------------------ */

/* True when (i, j) can be stored at all in the matrix's kind. */
static bool in_shape(const AG_SMAT *mat, int i, int j) {
  if (!mat || i < 0 || j < 0 || i >= mat->order || j >= mat->order) return false;
  return !(ag_smat_lower_row(mat, i) && j > i);
}

AG_SMAT_ENTRY *ag_smat_find(AG_SMAT *mat, int i, int j) {
  if (!in_shape(mat, i, j) || !ag_smat_sparse_row(mat, i)) return nullptr;
  if (mat->kind == AG_SMAT_LIST) {
    AG_SMAT_ENTRY *e = ag_smat_list_find(mat->rows[i].e, j);
    return e && e->col == j ? e : nullptr;
  }
  return ag_smat_tree_find(mat->rows[i].e, j);
}

double *ag_smat_get(AG_SMAT *mat, int i, int j) {
  if (!in_shape(mat, i, j)) return nullptr;
  if (ag_smat_sparse_row(mat, i)) {
    AG_SMAT_ENTRY *e = ag_smat_find(mat, i, j);
    return e ? &e->value : nullptr;
  }
  double *row = mat->rows[i].d;
  return row ? row + j : nullptr;
}

double *ag_smat_set(AG_SMAT *mat, int i, int j) {
  if (!in_shape(mat, i, j)) return nullptr;
  if (ag_smat_sparse_row(mat, i)) {
    int inserted = 0;
    AG_SMAT_ENTRY *e = ag_smat_row_set(&mat->rows[i].e, j, mat, &inserted);
    return e ? &e->value : nullptr;
  }
  if (!mat->rows[i].d) {
    // Only the on-demand kinds have rows still to make.
    const size_t count = mat->kind == AG_SMAT_ROWS ? (size_t)mat->order : (size_t)i + 1;
    mat->rows[i].d = (double *)ag_smat_zalloc(count * sizeof(double));
    if (!mat->rows[i].d) return nullptr;
  }
  return mat->rows[i].d + j;
}
