/* ag_smat_solve.cpp: work on whole AG_SMAT rows and matrices: sorted row
 * merges, row copies, the pivot measure, copies and conversions between
 * the storage kinds, symmetrisation of a lower triangle, and the in-place
 * solve by elimination with partial pivoting on sorted lists. */
#include <math.h>

#include "ag/ag.h"
#include "ag_smat_shape.h"

/* ------------------------------------------------------------------------
 * Rows
 * ------------------------------------------------------------------------ */

/* s * q's value added at *slot, the first entry of the row at or past
 * q's column: into it when its column is q's, as a new entry before it
 * otherwise.  0, or -1 when the entry cannot be allocated. */
static inline int add_at(AG_SMAT *target, AG_SMAT_ENTRY **slot, const AG_SMAT_ENTRY *q, double s) {
  if (*slot && (*slot)->col == q->col) {
    (*slot)->value += s * q->value;
    return 0;
  }
  AG_SMAT_ENTRY *e = ag_smat_entry_new(target);
  if (!e) return -1;
  e->col = q->col;
  e->value = s * q->value;
  e->next = *slot;
  *slot = e;
  return 0;
}

/* Row *slot of target += s * the list from q (sorted merge); new entries
 * come from target.  0, or -1 when an entry cannot be allocated. */
static int merge_row(AG_SMAT *target, AG_SMAT_ENTRY **slot, AG_SMAT_ENTRY *q,
                     double s) {
  if (fabs(s) < ag_mach_eps) return 0;
  for (; q; q = q->next) {
    while (*slot && (*slot)->col < q->col) slot = &(*slot)->next;
    if (add_at(target, slot, q, s) != 0) return -1;
    slot = &(*slot)->next;
  }
  return 0;
}

int ag_smat_put_new(AG_SMAT *mat, double s, int k, int r) {
  return merge_row(mat, &mat->rows[r].e, mat->rows[k].e, s);
}

int ag_smat_add_row(double s, AG_SMAT *source, int i, AG_SMAT *target, int r) {
  return merge_row(target, &target->rows[r].e, source->rows[i].e, s);
}

int ag_smat_copy_row(AG_SMAT *source, int i, AG_SMAT *target, int r) {
  ag_smat_clear(target, r);
  AG_SMAT_ENTRY **tail = &target->rows[r].e;
  for (AG_SMAT_ENTRY *q = source->rows[i].e; q; q = q->next) {
    AG_SMAT_ENTRY *e = ag_smat_entry_new(target);
    if (!e) return -1;
    e->col = q->col;
    e->value = q->value;
    *tail = e;
    tail = &e->next;
  }
  return 0;
}

double ag_smat_row_value(AG_SMAT_ENTRY *first, int k) {
  if (!first || first->col != k) return 0.0;
  double largest = 0.0;
  for (AG_SMAT_ENTRY *e = first; e; e = e->next)
    if (fabs(e->value) > largest) largest = fabs(e->value);
  return largest == 0.0 ? 0.0 : fabs(first->value) / largest;
}

/* ------------------------------------------------------------------------
 * Copies and conversions
 * ------------------------------------------------------------------------ */

/* Stores v at (i, j) of target: nothing for 0 or, in a triangular row, a
 * column above the diagonal; -1 when it cannot be stored. */
static int store(AG_SMAT *target, int i, int j, double v) {
  if (v == 0.0) return 0;
  if (i < target->order && ag_smat_lower_row(target, i) && j > i) return 0;
  double *p = ag_smat_set(target, i, j);
  if (!p) return -1;
  *p = v;
  return 0;
}

/* Stores every entry of a tree row (in column order) or of a list row. */
static int store_tree(AG_SMAT *target, int i, const AG_SMAT_ENTRY *node) {
  for (; node; node = node->next) {
    if (store_tree(target, i, node->left) != 0) return -1;
    if (store(target, i, node->col, node->value) != 0) return -1;
  }
  return 0;
}

int ag_smat_copy(AG_SMAT *source, AG_SMAT *target) {
  if (source == target) return 0;
  ag_smat_zero(target);
  const int m = source->nused;
  if (target->order < m) {
    target->nused = 0;
    return 0;
  }
  target->nused = m;
  for (int i = 0; i < m && i < source->order; i++) {
    if (ag_smat_sparse_row(source, i)) {
      // A list row is a tree without left children.
      if (store_tree(target, i, source->rows[i].e) != 0) return -1;
      continue;
    }
    const double *row = source->rows[i].d;
    if (!row) continue;
    const int last = ag_smat_lower_row(source, i) ? i : source->order - 1;
    for (int j = 0; j <= last; j++)
      if (store(target, i, j, row[j]) != 0) return -1;
  }
  return 0;
}

/* Hybrid to lists: the tree rows are flattened, then the dense lower
 * triangle's values above eps^2 in magnitude become entries.  The entries
 * are reserved first, so that nothing changes when memory runs out. */
static int hybrid_to_list(AG_SMAT *mat) {
  const int h = ag_smat_split(mat);
  double *block = h > 0 ? mat->rows[0].d : nullptr;
  long needed = 0;
  for (size_t k = 0; k < ag_smat_triangle((size_t)h); k++)
    if (fabs(block[k]) > ag_mach_eps_sq) needed++;
  if (ag_smat_reserve(mat, needed) != 0) return -1;
  for (int i = 0; i < h; i++) mat->rows[i].e = nullptr;
  mat->kind = AG_SMAT_LIST;
  for (int i = h; i < mat->order; i++) ag_smat_tree_to_list(&mat->rows[i].e);
  for (int i = 0; i < h; i++) {
    const double *row = block + ag_smat_triangle((size_t)i);
    // From the diagonal down: each entry goes in at the row's head.
    for (int j = i; j >= 0; j--)
      if (fabs(row[j]) > ag_mach_eps_sq) *ag_smat_set(mat, i, j) = row[j];
  }
  ag_mem_free(&block);
  return 0;
}

int ag_smat_solve(AG_SMAT *mat, int kind) {
  if (!mat || kind < AG_SMAT_LIST || kind > AG_SMAT_HYBRID) return -1;
  if (mat->kind == kind) return 0;
  const bool entries = mat->kind <= AG_SMAT_TREE && kind <= AG_SMAT_TREE;
  if (entries) {
    // Every row, not only those in use: a row left in the other form
    // would be misread later.
    for (int i = mat->order - 1; i >= 0; i--) {
      if (kind == AG_SMAT_LIST)
        ag_smat_tree_to_list(&mat->rows[i].e);
      else
        ag_smat_list_to_tree(&mat->rows[i].e, 0);
    }
    mat->kind = kind;
    return 0;
  }
  if (mat->kind == AG_SMAT_HYBRID && kind == AG_SMAT_LIST) return hybrid_to_list(mat);
  AG_SMAT *other = ag_smat_new(mat->order, kind);
  if (!other) return -1;
  other->block_size = mat->block_size;
  if (ag_smat_copy(mat, other) != 0) {
    ag_smat_free(&other);
    return -1;
  }
  const AG_SMAT held = *mat;
  *mat = *other;
  *other = held;
  ag_smat_free(&other);
  return 0;
}

/* ------------------------------------------------------------------------
 * Symmetrisation
 * ------------------------------------------------------------------------ */

int ag_smat_symmetrize(AG_SMAT *mat) {
  if (!mat || mat->kind != AG_SMAT_LIST) return -1;
  const int m = mat->nused < mat->order ? mat->nused : mat->order;
  if (m <= 0) return 0;
  long below = 0;
  for (int i = 0; i < m; i++)
    for (AG_SMAT_ENTRY *e = mat->rows[i].e; e && e->col < i; e = e->next) below++;
  AG_SMAT_ENTRY ***tails =
      (AG_SMAT_ENTRY ***)ag_mem_alloc((size_t)m * sizeof(AG_SMAT_ENTRY **));
  if (!tails) return -1;
  if (ag_smat_reserve(mat, below) != 0) {
    ag_mem_free(&tails);
    return -1;
  }
  for (int i = 0; i < m; i++) tails[i] = &mat->rows[i].e;
  for (int i = 0; i < m; i++) {
    AG_SMAT_ENTRY **slot = &mat->rows[i].e;
    for (; *slot && (*slot)->col < i; slot = &(*slot)->next) {
      AG_SMAT_ENTRY *mirror = ag_smat_entry_new(mat);
      const int j = (*slot)->col;
      mirror->col = i;
      mirror->value = (*slot)->value;
      *tails[j] = mirror;
      tails[j] = &mirror->next;
    }
    if (*slot && (*slot)->col == i) slot = &(*slot)->next;
    // What lay above the diagonal gives way to the mirrored entries.
    while (*slot) {
      AG_SMAT_ENTRY *dropped = *slot;
      *slot = dropped->next;
      ag_smat_entry_free(mat, dropped);
    }
    tails[i] = slot;
  }
  ag_mem_free(&tails);
  return 0;
}

/* ------------------------------------------------------------------------
 * Solve
 * ------------------------------------------------------------------------ */

/* Exchanges rows k and r of the matrix and of the right-hand sides. */
static void swap_rows(AG_SMAT *mat, double **B, int d, int k, int r) {
  if (r == k) return;
  const AG_SMAT_ROW row = mat->rows[k];
  mat->rows[k] = mat->rows[r];
  mat->rows[r] = row;
  ag_v_swap(B[k], B[r], d);
}

/* Row *slot += s * the list from q as merge_row does (the same sums in
 * the same order), walking on to the row's end for its largest magnitude,
 * which goes to *largest.  0, or -1 when an entry cannot be allocated. */
static int merge_row_largest(AG_SMAT *target, AG_SMAT_ENTRY **slot, AG_SMAT_ENTRY *q, double s,
                             double *largest) {
  double big = 0.0;
  if (fabs(s) >= ag_mach_eps) {
    for (; q; q = q->next) {
      for (; *slot && (*slot)->col < q->col; slot = &(*slot)->next)
        if (fabs((*slot)->value) > big) big = fabs((*slot)->value);
      if (add_at(target, slot, q, s) != 0) return -1;
      if (fabs((*slot)->value) > big) big = fabs((*slot)->value);
      slot = &(*slot)->next;
    }
  }
  for (AG_SMAT_ENTRY *e = *slot; e; e = e->next)
    if (fabs(e->value) > big) big = fabs(e->value);
  *largest = big;
  return 0;
}

/* The largest magnitude of a list row (0 for an empty one). */
static double row_largest(const AG_SMAT_ENTRY *e) {
  double big = 0.0;
  for (; e; e = e->next)
    if (fabs(e->value) > big) big = fabs(e->value);
  return big;
}

/* One elimination step at pivot k: 0, 1 singular, -1 out of memory.  With
 * largest (each row's largest magnitude, kept up to date here) the pivot
 * measure of ag_smat_row_value is had without walking the rows. */
static int eliminate(AG_SMAT *mat, double **B, int d, int k, int m, double *largest) {
  auto measure = [&](int r) {
    const AG_SMAT_ENTRY *first = mat->rows[r].e;
    if (!largest) return ag_smat_row_value(mat->rows[r].e, k);
    if (!first || first->col != k || largest[r] == 0.0) return 0.0;
    return fabs(first->value) / largest[r];
  };
  int best_row = k;
  double best = measure(k);
  for (int r = k + 1; r < m; r++) {
    const double v = measure(r);
    if (v > best) {
      best = v;
      best_row = r;
    }
  }
  if (best <= ag_mach_eps) return 1;
  swap_rows(mat, B, d, k, best_row);
  if (largest) {
    const double t = largest[k];
    largest[k] = largest[best_row];
    largest[best_row] = t;
  }
  const double q = 1.0 / mat->rows[k].e->value;
  ag_smat_pop_row_head(mat, k);
  for (AG_SMAT_ENTRY *e = mat->rows[k].e; e; e = e->next) e->value *= q;
  ag_v_scale(q, B[k], B[k], d);
  for (int r = k + 1; r < m; r++) {
    AG_SMAT_ENTRY *first = mat->rows[r].e;
    if (!first || first->col != k) continue;
    const double f = first->value;
    ag_smat_pop_row_head(mat, r);
    ag_v_dec_s(f, B[k], B[r], d);
    if (largest) {
      if (merge_row_largest(mat, &mat->rows[r].e, mat->rows[k].e, -f, &largest[r]) != 0) return -1;
    } else if (ag_smat_put_new(mat, -f, k, r) != 0) {
      return -1;
    }
  }
  return 0;
}

void ag_smat_backsolve(AG_SMAT *mat, double **B, int d, int *status) {
  ag_tick_begin(AG_SMAT_SOLVE_OWNER, 1);
  *status = 0;
  if (ag_smat_solve(mat, AG_SMAT_LIST) != 0) {
    *status = -1;
    ag_tick_end(AG_SMAT_SOLVE_OWNER);
    return;
  }
  const int m = mat->nused < mat->order ? mat->nused : mat->order;
  // Each row's largest magnitude, kept through the elimination (without
  // the room the pivots are measured by walking the rows).
  double *largest = m > 0 ? (double *)ag_mem_alloc(sizeof(double) * (size_t)m) : nullptr;
  for (int r = 0; largest && r < m; r++) largest[r] = row_largest(mat->rows[r].e);
  for (int k = 0; k < m; k++) {
    const int r = ag_tick(AG_SMAT_SOLVE_OWNER) ? eliminate(mat, B, d, k, m, largest) : 2;
    if (r != 0) {
      *status = r;
      ag_mem_free(&largest);
      ag_tick_end(AG_SMAT_SOLVE_OWNER);
      return;
    }
  }
  ag_mem_free(&largest);
  for (int k = m - 1; k >= 0; k--)
    for (AG_SMAT_ENTRY *e = mat->rows[k].e; e; e = e->next)
      if (e->col < m) ag_v_dec_s(e->value, B[e->col], B[k], d);
  ag_tick_end(AG_SMAT_SOLVE_OWNER);
}
