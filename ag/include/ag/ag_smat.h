/* ag_smat.h: the kernel's square matrix AG_SMAT in seven storage kinds,
 * from dense blocks to rows of entries held as sorted lists or balanced
 * trees, with a per-matrix entry allocator, kind conversions, row merges
 * and the pivoted in-place solve of the constrained least-squares fit. */
#ifndef AG_AG_SMAT_H
#define AG_AG_SMAT_H

/* Storage kinds. */
#define AG_SMAT_LIST 1       /* rows: entry lists sorted by column */
#define AG_SMAT_TREE 2       /* rows: height-balanced entry trees */
#define AG_SMAT_DENSE 3      /* one block of n*n values */
#define AG_SMAT_LOWER 4      /* one block of the lower triangle */
#define AG_SMAT_ROWS 5       /* rows of n values made on demand */
#define AG_SMAT_LOWER_ROWS 6 /* rows of i+1 values made on demand */
#define AG_SMAT_HYBRID 7     /* rows below n/2 as kind 4, the rest trees */

/* Progress owner of the solve. */
#define AG_SMAT_SOLVE_OWNER 2405

/* One entry of a sparse row; while free, left links the free list.  An
 * entry block begins with a header entry: height the slot count (header
 * included), left (first block only) the free list, next the next block. */
struct AG_SMAT_ENTRY {
  int height;           /* subtree height in tree rows; a leaf has 1 */
  AG_SMAT_ENTRY *left;  /* left child, or the next free entry */
  AG_SMAT_ENTRY *next;  /* next entry of a list row, right child in a tree */
  int col;
  double value;
};

/* A row: the head entry of a sparse row or the values of a dense one. */
union AG_SMAT_ROW {
  AG_SMAT_ENTRY *e;
  double *d;
};

struct AG_SMAT {
  int kind;
  int nused;          /* rows in use, set by the client */
  int order;          /* n */
  AG_SMAT_ROW *rows;  /* n rows; null when n is 0 */
  AG_SMAT_ENTRY *blocks;
  int block_size;     /* entries per new block; 0 means n */
};

/* ------------------------------------------------------------------------
 * Matrices
 * ------------------------------------------------------------------------ */
/* A zero matrix of order n and the kind: null for a kind outside 1..7, a
 * negative n, a size beyond memory or a failed allocation. */
AG_SMAT *ag_smat_new(int n, int kind);
/* Frees every block, row and entry and the header; *mat becomes null;
 * nothing for null. */
void ag_smat_free(AG_SMAT **mat);
/* Back to all zeros keeping every block and row: sparse rows emptied into
 * the free list, dense values cleared. */
void ag_smat_zero(AG_SMAT *mat);
/* Address of the value (i, j), or null when it is not stored: i or j
 * outside 0..n-1, j > i in lower-triangular storage (kinds 4 and 6, the
 * dense rows of kind 7), an absent sparse entry, an unmade row of kind 5
 * or 6. */
double *ag_smat_get(AG_SMAT *mat, int i, int j);
/* Address of the value (i, j), made with value 0 when absent (a sparse
 * entry inserted in order, a row of kind 5 or 6 allocated); null for i or
 * j outside 0..n-1, j > i in lower-triangular storage, or a failed
 * allocation. */
double *ag_smat_set(AG_SMAT *mat, int i, int j);
/* The entry of column j in sparse row i (kinds 1, 2 and the rows from n/2
 * of kind 7), or null: absent, i outside 0..n-1, or a dense row. */
AG_SMAT_ENTRY *ag_smat_find(AG_SMAT *mat, int i, int j);
/* The first entry of column >= j of a list row, or null when none. */
AG_SMAT_ENTRY *ag_smat_list_find(AG_SMAT_ENTRY *head, int j);
/* The entry of column j of a tree row, or null. */
AG_SMAT_ENTRY *ag_smat_tree_find(AG_SMAT_ENTRY *root, int j);
/* The entry of column j in the row whose head is *slot (a list row for
 * kind 1, else a tree row), inserted with value 0 when absent (*inserted
 * 1, else 0); null when an entry cannot be allocated (*inserted 0). */
AG_SMAT_ENTRY *ag_smat_row_set(AG_SMAT_ENTRY **slot, int j, AG_SMAT *mat,
                               int *inserted);

/* ------------------------------------------------------------------------
 * Entries
 * ------------------------------------------------------------------------ */
/* A free entry (fields cleared, height 1); a new block of block_size (or
 * n, at least 1) entries is made when the free list is empty.  Null when
 * the block cannot be allocated. */
AG_SMAT_ENTRY *ag_smat_entry_new(AG_SMAT *mat);
/* Gives an entry back to the free list (nothing when the matrix has no
 * block yet or entry is null). */
void ag_smat_entry_free(AG_SMAT *mat, AG_SMAT_ENTRY *entry);
/* Unlinks and frees the first entry of list row i (nothing when empty). */
void ag_smat_pop_row_head(AG_SMAT *mat, int i);
/* Frees every entry of list row i and empties it. */
void ag_smat_clear(AG_SMAT *mat, int i);

/* ------------------------------------------------------------------------
 * Rows (list kind)
 * ------------------------------------------------------------------------ */
/* Row r += s * row k of one list matrix (sorted merge): 0, nothing done
 * when |s| < ag_mach_eps or row k is empty; -1 when an entry cannot be
 * allocated (row r then holds the merge up to that column). */
int ag_smat_put_new(AG_SMAT *mat, double s, int k, int r);
/* Row r of target += s * row i of source, both list matrices: as
 * ag_smat_put_new. */
int ag_smat_add_row(double s, AG_SMAT *source, int i, AG_SMAT *target, int r);
/* Row r of target becomes a copy of row i of source (list matrices): 0;
 * -1 when an entry cannot be allocated (the copy is then partial). */
int ag_smat_copy_row(AG_SMAT *source, int i, AG_SMAT *target, int r);
/* The pivot measure of a list row at column k: |a_rk| / max_j |a_rj|;
 * 0 for an empty row, a first column other than k, or an all-zero row. */
double ag_smat_row_value(AG_SMAT_ENTRY *first, int k);

/* ------------------------------------------------------------------------
 * Conversions and the solve
 * ------------------------------------------------------------------------ */
/* Zeroes target and copies every stored value of source's rows 0..m-1
 * (m = source's nused) into it; target's nused becomes m.  Values of
 * triangular sources are read over columns 0..i of row i; a triangular
 * target keeps what lies on and below the diagonal.  0; 0 with nothing
 * done for source == target; 0 with target's nused 0 when its order is
 * below m; -1 when a value cannot be stored for want of memory. */
int ag_smat_copy(AG_SMAT *source, AG_SMAT *target);
/* Converts the matrix in place to the kind: 0; -1 for a kind outside 1..7
 * or a failed allocation (the matrix is then as it was, except that a
 * conversion between lists and trees may have done some rows). */
int ag_smat_solve(AG_SMAT *mat, int kind);
/* Solves mat X = B in place over the m = nused rows by elimination with
 * partial pivoting (the matrix is converted to lists and consumed); B
 * holds m pointers to right-hand-side rows of d values and receives X.
 * Progress is reported under AG_SMAT_SOLVE_OWNER (ag_tick_begin with a
 * total of 1, an ag_tick before each pivot, ag_tick_end on every return).
 * *status: 0 solved; 1 singular (best pivot measure at most ag_mach_eps);
 * 2 the progress callback asked to stop; -1 a failed allocation.  On 1, 2
 * and -1 the matrix and B are left partly eliminated. */
void ag_smat_backsolve(AG_SMAT *mat, double **B, int d, int *status);
/* Solves the constrained least-squares system [N A^T; A 0] X = B held in
 * a kind-7 matrix of order 2n: N symmetric in the dense lower rows 0..n-1,
 * row i stored from column first[i] on (nothing left of it), and m hard
 * rows A in the entry rows n..n+m-1.  N is factored by Cholesky within
 * its envelope and the hard rows through their Schur complement, with one
 * step of iterative refinement; progress as ag_smat_backsolve.  rhs holds
 * n + m rows of d values and receives X when the answer is kept.  The
 * matrix is only read.  Returns 0 solved; 1 not solved here (N or the
 * Schur complement not positive definite to rounding, an unusable
 * envelope, more hard rows than it holds, or a residual above rounding
 * level: the pivoted elimination is the way); 2 the progress callback
 * asked to stop; -1 a failed allocation.  rhs is changed only on 0. */
int ag_smat_kkt_solve(const AG_SMAT *mat, int n, int m, const int *first, double *rhs, int d);
/* The same solve in two steps, for a system solved again with other
 * right-hand sides: the factors of N and of the Schur complement, kept
 * while the matrix and first stay as they are.  0 with *out set; 1, 2, -1
 * as ag_smat_kkt_solve, *out null. */
struct AG_SMAT_KKT;
int ag_smat_kkt_factor(const AG_SMAT *mat, int n, int m, const int *first, AG_SMAT_KKT **out);
/* The same factors for N held as row pointers: row i addressed by column
 * over first[i]..i, and m hard rows given as entries hstart[r] ..
 * hstart[r + 1] - 1 of hcol (increasing) and hval.  The rows must stay
 * as they are while the factors are kept; the hard rows are copied.
 * Returns as ag_smat_kkt_factor. */
int ag_smat_kkt_factor_rows(const double *const *rows, int n, const int *first, int m,
                            const int *hstart, const int *hcol, const double *hval,
                            AG_SMAT_KKT **out);
/* Solves with kept factors (one refinement step, the residual check):
 * 0 solved, rhs replaced; 1 a residual above rounding level or no
 * factors; -1 a failed allocation; rhs changed only on 0. */
int ag_smat_kkt_apply(const AG_SMAT_KKT *f, double *rhs, int d);
/* Frees kept factors; *f null.  Nothing for a null *f. */
void ag_smat_kkt_free(AG_SMAT_KKT **f);
/* Turns a list matrix holding its lower triangle into the full symmetric
 * matrix (every entry below the diagonal mirrored): 0; -1 when an entry
 * cannot be allocated or the matrix is not of list kind. */
int ag_smat_symmetrize(AG_SMAT *mat);
/* Flattens a tree row in column order into a list (linked by next). */
void ag_smat_tree_to_list(AG_SMAT_ENTRY **slot);
/* Builds a balanced tree from a sorted list of count entries (0: counted
 * first). */
void ag_smat_list_to_tree(AG_SMAT_ENTRY **slot, int count);

#endif
