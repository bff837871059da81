// Sparse matrices: the storage shapes of the seven kinds, access bounds,
// sorted list rows and single-rotation tree rows, the entry allocator
// (zeroing and refilling allocates nothing), conversions between every
// pair of kinds against a dense oracle, symmetrisation, pivot choice, and
// the solve checked by residuals of random systems.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_util.h"

namespace {

struct SmatDeleter {
  void operator()(AG_SMAT *m) const { ag_smat_free(&m); }
};
typedef std::unique_ptr<AG_SMAT, SmatDeleter> SmatPtr;

bool LowerKind(int kind, int i, int n) {
  return kind == AG_SMAT_LOWER || kind == AG_SMAT_LOWER_ROWS ||
         (kind == AG_SMAT_HYBRID && i < n / 2);
}

/* A dense n by n oracle. */
struct Dense {
  int n;
  std::vector<double> a;
  explicit Dense(int order) : n(order), a((size_t)order * order, 0.0) {}
  double &at(int i, int j) { return a[(size_t)i * n + j]; }
};

/* Random values at about a third of the positions the kind can hold. */
Dense RandomFill(AG_SMAT *mat, std::mt19937_64 &rng) {
  const int n = mat->order;
  Dense d(n);
  std::uniform_real_distribution<double> value(-3, 3), coin(0, 1);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      if (LowerKind(mat->kind, i, n) && j > i) continue;
      if (coin(rng) > 0.35) continue;
      double *p = ag_smat_set(mat, i, j);
      EXPECT_NE(p, nullptr) << i << " " << j;
      if (p) *p = d.at(i, j) = value(rng);
    }
  mat->nused = n;
  return d;
}

/* Every value of the matrix equals the oracle (absent entries as 0);
 * positions above the diagonal of triangular rows give null. */
void ExpectMatches(AG_SMAT *mat, Dense &d, const char *what) {
  for (int i = 0; i < d.n; i++)
    for (int j = 0; j < d.n; j++) {
      double *p = ag_smat_get(mat, i, j);
      if (LowerKind(mat->kind, i, d.n) && j > i) {
        EXPECT_EQ(p, nullptr) << what;
        continue;
      }
      EXPECT_EQ(p ? *p : 0.0, d.at(i, j)) << what << " at " << i << "," << j;
    }
}

/* The columns of list row i in order. */
std::vector<int> RowColumns(AG_SMAT *mat, int i) {
  std::vector<int> cols;
  for (AG_SMAT_ENTRY *e = mat->rows[i].e; e; e = e->next) cols.push_back(e->col);
  return cols;
}

TEST(Smat, ShapesOfTheKinds) {
  SmatPtr empty(ag_smat_new(0, AG_SMAT_LIST));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->rows, nullptr);
  EXPECT_EQ(ag_smat_new(3, 0), nullptr);
  EXPECT_EQ(ag_smat_new(3, 8), nullptr);
  EXPECT_EQ(ag_smat_new(-1, AG_SMAT_DENSE), nullptr);
  EXPECT_EQ(ag_smat_new(INT_MAX, AG_SMAT_DENSE), nullptr) << "n*n beyond memory";

  // Kind 4 of order 3: 6 values, row 2 from the fourth.
  SmatPtr lower(ag_smat_new(3, AG_SMAT_LOWER));
  ASSERT_NE(lower, nullptr);
  double *base = lower->rows[0].d;
  EXPECT_EQ(lower->rows[1].d, base + 1);
  EXPECT_EQ(lower->rows[2].d, base + 3);
  EXPECT_EQ(ag_smat_get(lower.get(), 2, 2), base + 5);

  // Kind 7 of order 5: rows 0 and 1 dense (3 values), rows 2 to 4 trees.
  SmatPtr hybrid(ag_smat_new(5, AG_SMAT_HYBRID));
  ASSERT_NE(hybrid, nullptr);
  EXPECT_EQ(hybrid->rows[1].d, hybrid->rows[0].d + 1);
  EXPECT_EQ(ag_smat_get(hybrid.get(), 1, 1), hybrid->rows[0].d + 2);
  for (int i = 2; i < 5; i++) EXPECT_EQ(hybrid->rows[i].e, nullptr);
  EXPECT_EQ(ag_smat_get(hybrid.get(), 3, 4), nullptr);
  ASSERT_NE(ag_smat_set(hybrid.get(), 3, 4), nullptr);
  EXPECT_EQ(hybrid->rows[3].e->col, 4);
  EXPECT_EQ(ag_smat_find(hybrid.get(), 3, 4), hybrid->rows[3].e);
  EXPECT_EQ(ag_smat_find(hybrid.get(), 1, 0), nullptr) << "dense row";
}

TEST(Smat, AccessBoundsInEveryKind) {
  for (int kind = AG_SMAT_LIST; kind <= AG_SMAT_HYBRID; kind++) {
    SmatPtr m(ag_smat_new(4, kind));
    ASSERT_NE(m, nullptr);
    const int outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {4, 4}};
    for (const auto &ij : outside) {
      EXPECT_EQ(ag_smat_set(m.get(), ij[0], ij[1]), nullptr) << kind;
      EXPECT_EQ(ag_smat_get(m.get(), ij[0], ij[1]), nullptr) << kind;
    }
    // Above the diagonal of triangular rows: row 1 (dense in kind 7 too).
    const bool lower = LowerKind(kind, 1, 4);
    EXPECT_EQ(ag_smat_set(m.get(), 1, 3) == nullptr, lower) << kind;
    ASSERT_NE(ag_smat_set(m.get(), 1, 1), nullptr);
    EXPECT_EQ(*ag_smat_get(m.get(), 1, 1), 0.0);
  }
  // Rows made on demand: absent before the first set.
  SmatPtr rows(ag_smat_new(3, AG_SMAT_LOWER_ROWS));
  EXPECT_EQ(ag_smat_get(rows.get(), 2, 0), nullptr);
  *ag_smat_set(rows.get(), 2, 0) = 4;
  EXPECT_EQ(*ag_smat_get(rows.get(), 2, 2), 0.0);
  EXPECT_EQ(*ag_smat_get(rows.get(), 2, 0), 4.0);
}

TEST(Smat, ListRowsStaySorted) {
  SmatPtr m(ag_smat_new(6, AG_SMAT_LIST));
  EXPECT_EQ(ag_smat_get(m.get(), 2, 3), nullptr);
  for (int j : {5, 1, 3, 0, 4}) {
    double *p = ag_smat_set(m.get(), 2, j);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0.0);
    *p = j + 0.5;
  }
  EXPECT_EQ(RowColumns(m.get(), 2), (std::vector<int>{0, 1, 3, 4, 5}));
  EXPECT_EQ(*ag_smat_set(m.get(), 2, 3), 3.5) << "an existing entry is kept";
  EXPECT_EQ(ag_smat_list_find(m->rows[2].e, 2)->col, 3);
  EXPECT_EQ(ag_smat_list_find(m->rows[2].e, 6), nullptr);
  ag_smat_pop_row_head(m.get(), 2);
  EXPECT_EQ(RowColumns(m.get(), 2), (std::vector<int>{1, 3, 4, 5}));
  ag_smat_clear(m.get(), 2);
  EXPECT_EQ(m->rows[2].e, nullptr);
}

/* Checks heights and search order of a tree; its entry count. */
int CheckTree(const AG_SMAT_ENTRY *e, int lo, int hi) {
  if (!e) return 0;
  EXPECT_GT(e->col, lo);
  EXPECT_LT(e->col, hi);
  const int l = e->left ? e->left->height : 0, r = e->next ? e->next->height : 0;
  EXPECT_EQ(e->height, 1 + (l > r ? l : r));
  return 1 + CheckTree(e->left, lo, e->col) + CheckTree(e->next, e->col, hi);
}

TEST(Smat, TreeRowsRotateOnInsertion) {
  SmatPtr m(ag_smat_new(8, AG_SMAT_TREE));
  for (int j = 1; j <= 5; j++) ASSERT_NE(ag_smat_set(m.get(), 0, j), nullptr);
  const AG_SMAT_ENTRY *root = m->rows[0].e;
  EXPECT_EQ(root->col, 2);
  EXPECT_EQ(root->height, 3);
  EXPECT_EQ(root->left->col, 1);
  EXPECT_EQ(root->next->col, 4);
  EXPECT_EQ(CheckTree(root, -1, 99), 5);
  EXPECT_EQ(ag_smat_tree_find(m->rows[0].e, 4), root->next);
  EXPECT_EQ(ag_smat_tree_find(m->rows[0].e, 6), nullptr);

  // Flattening gives the sorted list; rebuilding takes the middle entry
  // as the root (two entries: the second is the root).
  ag_smat_tree_to_list(&m->rows[0].e);
  EXPECT_EQ(RowColumns(m.get(), 0), (std::vector<int>{1, 2, 3, 4, 5}));
  ag_smat_list_to_tree(&m->rows[0].e, 0);
  EXPECT_EQ(m->rows[0].e->col, 3);
  EXPECT_EQ(CheckTree(m->rows[0].e, -1, 99), 5);
  SmatPtr two(ag_smat_new(3, AG_SMAT_LIST));
  *ag_smat_set(two.get(), 0, 0) = 1;
  *ag_smat_set(two.get(), 0, 2) = 1;
  ag_smat_list_to_tree(&two->rows[0].e, 2);
  EXPECT_EQ(two->rows[0].e->col, 2);
  EXPECT_EQ(two->rows[0].e->height, 2);
  EXPECT_EQ(two->rows[0].e->left->col, 0);
}

TEST(Smat, ZeroAndRefillAllocatesNothing) {
  std::mt19937_64 rng(7);
  for (int kind : {AG_SMAT_LIST, AG_SMAT_TREE, AG_SMAT_DENSE, AG_SMAT_ROWS,
                   AG_SMAT_LOWER_ROWS, AG_SMAT_HYBRID}) {
    SmatPtr m(ag_smat_new(9, kind));
    m->block_size = 4;  // several blocks
    RandomFill(m.get(), rng);
    ag_smat_zero(m.get());
    for (int i = 0; i < 9; i++)
      for (int j = 0; j < 9; j++) {
        double *p = ag_smat_get(m.get(), i, j);
        EXPECT_TRUE(!p || *p == 0.0) << kind;
      }
    std::mt19937_64 again(7);
    RandomFill(m.get(), again);  // makes the rows of the refill's pattern
    ag_smat_zero(m.get());
    std::mt19937_64 third(7);
    MallocFailure count(INT_MAX);
    Dense d = RandomFill(m.get(), third);
    EXPECT_EQ(count.calls(), 0) << "kind " << kind;
    ExpectMatches(m.get(), d, "refilled");
  }
}

TEST(Smat, EveryConversionKeepsTheValues) {
  std::mt19937_64 rng(11);
  for (int from = AG_SMAT_LIST; from <= AG_SMAT_HYBRID; from++)
    for (int to = AG_SMAT_LIST; to <= AG_SMAT_HYBRID; to++) {
      for (int n : {1, 5, 8}) {
        SmatPtr m(ag_smat_new(n, from));
        ASSERT_NE(m, nullptr);
        Dense d = RandomFill(m.get(), rng);
        ASSERT_EQ(ag_smat_solve(m.get(), to), 0) << from << " to " << to;
        EXPECT_EQ(m->kind, to);
        EXPECT_EQ(m->nused, n);
        // A triangular target keeps the lower triangle.
        for (int i = 0; i < n; i++)
          for (int j = i + 1; j < n; j++)
            if (LowerKind(to, i, n)) d.at(i, j) = 0;
        ExpectMatches(m.get(), d, "converted");
      }
    }
}

TEST(Smat, CopyLimits) {
  SmatPtr a(ag_smat_new(4, AG_SMAT_DENSE)), small(ag_smat_new(2, AG_SMAT_LIST));
  *ag_smat_set(a.get(), 3, 0) = 2;
  a->nused = 4;
  small->nused = 9;
  EXPECT_EQ(ag_smat_copy(a.get(), small.get()), 0);
  EXPECT_EQ(small->nused, 0) << "target too small";
  EXPECT_EQ(ag_smat_copy(a.get(), a.get()), 0);
  EXPECT_EQ(*ag_smat_get(a.get(), 3, 0), 2.0) << "self copy does nothing";
  // Rows past nused are not copied.
  SmatPtr b(ag_smat_new(4, AG_SMAT_TREE));
  a->nused = 3;
  EXPECT_EQ(ag_smat_copy(a.get(), b.get()), 0);
  EXPECT_EQ(ag_smat_get(b.get(), 3, 0), nullptr);
}

TEST(Smat, SymmetrizeMirrorsTheLowerTriangle) {
  std::mt19937_64 rng(5);
  SmatPtr m(ag_smat_new(7, AG_SMAT_LOWER));
  Dense d = RandomFill(m.get(), rng);
  ASSERT_EQ(ag_smat_solve(m.get(), AG_SMAT_LIST), 0);
  ASSERT_EQ(ag_smat_symmetrize(m.get()), 0);
  for (int i = 0; i < 7; i++)
    for (int j = i + 1; j < 7; j++) d.at(i, j) = d.at(j, i);
  ExpectMatches(m.get(), d, "symmetric");
  for (int i = 0; i < 7; i++) {
    std::vector<int> cols = RowColumns(m.get(), i);
    EXPECT_TRUE(std::is_sorted(cols.begin(), cols.end())) << "row " << i;
  }
  SmatPtr tree(ag_smat_new(3, AG_SMAT_TREE));
  EXPECT_EQ(ag_smat_symmetrize(tree.get()), -1) << "lists only";
}

TEST(Smat, PivotMeasure) {
  SmatPtr m(ag_smat_new(4, AG_SMAT_LIST));
  *ag_smat_set(m.get(), 0, 1) = -2;
  *ag_smat_set(m.get(), 0, 3) = 4;
  EXPECT_EQ(ag_smat_row_value(m->rows[0].e, 1), 0.5);
  EXPECT_EQ(ag_smat_row_value(m->rows[0].e, 0), 0.0) << "first entry not at k";
  EXPECT_EQ(ag_smat_row_value(nullptr, 0), 0.0);
  *ag_smat_set(m.get(), 1, 0) = 0;
  EXPECT_EQ(ag_smat_row_value(m->rows[1].e, 0), 0.0) << "all-zero row";
}

/* A list matrix from dense rows (zeros skipped); nused n. */
SmatPtr ListFrom(const std::vector<std::vector<double>> &rows, int kind = AG_SMAT_LIST) {
  const int n = (int)rows.size();
  SmatPtr m(ag_smat_new(n, kind));
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      if (rows[i][j] != 0) *ag_smat_set(m.get(), i, j) = rows[i][j];
  m->nused = n;
  return m;
}

TEST(Smat, PivotChoice) {
  // Equal measures at column 0: the lower row index is the pivot, so the
  // first row after elimination holds 1/2 (not 1.5/2).
  {
    SmatPtr m = ListFrom({{2, 1}, {2, 1.5}});
    double b0[1] = {4}, b1[1] = {5}, *B[2] = {b0, b1};
    int status = -9;
    ag_smat_backsolve(m.get(), B, 1, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m->rows[0].e->value, 0.5);
    EXPECT_DOUBLE_EQ(b0[0], 1);
    EXPECT_DOUBLE_EQ(b1[0], 2);
  }
  // A row whose first entry lies past the pivot column is never chosen,
  // however large its values.
  {
    SmatPtr m = ListFrom({{1e-3, 1}, {0, 1e6}});
    double b0[1] = {1}, b1[1] = {1e6}, *B[2] = {b0, b1};
    int status = -9;
    ag_smat_backsolve(m.get(), B, 1, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(m->rows[0].e->col, 1);
    EXPECT_DOUBLE_EQ(m->rows[0].e->value, 1000.0) << "row 0 stayed the pivot";
    EXPECT_NEAR(b0[0], 0, 1e-9);
    EXPECT_DOUBLE_EQ(b1[0], 1);
  }
}

TEST(Smat, SingularSystem) {
  SmatPtr m = ListFrom({{1, 2, 0}, {2, 4, 0}, {0, 0, 1}});
  double b[3][1] = {{1}, {2}, {3}}, *B[3] = {b[0], b[1], b[2]};
  int status = 0;
  ag_smat_backsolve(m.get(), B, 1, &status);
  EXPECT_EQ(status, 1);
}

/* Progress callback recording its calls; it asks to stop at the fourth
 * (the opening of the run, then the third pivot's tick). */
std::vector<std::pair<int, int>> g_ticks;
int StopAtThird(int count, int total) {
  g_ticks.push_back({count, total});
  return g_ticks.size() == 4 ? 1 : 0;
}

TEST(Smat, StopAskedThroughTheProgressCallback) {
  SmatPtr m = ListFrom({{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 2}});
  double b[4][1] = {{1}, {2}, {3}, {4}}, *B[4] = {b[0], b[1], b[2], b[3]};
  g_ticks.clear();
  ag_tick_callback = StopAtThird;
  int status = 0;
  ag_smat_backsolve(m.get(), B, 1, &status);
  ag_tick_callback = nullptr;
  EXPECT_EQ(status, 2);
  ASSERT_EQ(g_ticks.size(), 5u);
  EXPECT_EQ(g_ticks.front(), std::make_pair(0, 1)) << "the run opens over 1 step";
  EXPECT_EQ(g_ticks.back(), std::make_pair(0, 0)) << "and is closed";
  EXPECT_DOUBLE_EQ(b[0][0], 0.5) << "two pivots were eliminated";
  EXPECT_EQ(b[3][0], 4) << "the rest untouched";
}

/* A random sparse system with a heavy diagonal, as a dense oracle. */
Dense RandomSystem(int n, std::mt19937_64 &rng, bool symmetric) {
  Dense d(n);
  std::uniform_real_distribution<double> value(-1, 1), coin(0, 1);
  for (int i = 0; i < n; i++)
    for (int j = 0; j <= (symmetric ? i : n - 1); j++) {
      if (i != j && coin(rng) > 0.3) continue;
      const double v = i == j ? 2.0 + value(rng) : value(rng);
      d.at(i, j) = v;
      if (symmetric) d.at(j, i) = v;
    }
  return d;
}

/* Max |A x - b| over the rows, with x from B. */
double Residual(Dense &A, const std::vector<std::vector<double>> &b,
                const std::vector<std::vector<double>> &x, int d) {
  double worst = 0;
  for (int i = 0; i < A.n; i++)
    for (int c = 0; c < d; c++) {
      double s = -b[i][c];
      for (int j = 0; j < A.n; j++) s += A.at(i, j) * x[j][c];
      worst = fmax(worst, fabs(s));
    }
  return worst;
}

TEST(Smat, RandomSystemsSolveInEveryAssemblyKind) {
  std::mt19937_64 rng(3);
  for (int kind : {AG_SMAT_LIST, AG_SMAT_TREE, AG_SMAT_HYBRID})
    for (int n : {1, 4, 13, 40}) {
      const bool sym = kind == AG_SMAT_HYBRID;
      Dense A = RandomSystem(n, rng, sym);
      SmatPtr m(ag_smat_new(n, kind));
      for (int i = 0; i < n; i++)
        for (int j = 0; j <= (sym ? i : n - 1); j++)
          if (A.at(i, j) != 0) *ag_smat_set(m.get(), i, j) = A.at(i, j);
      m->nused = n;
      if (sym) {
        ASSERT_EQ(ag_smat_solve(m.get(), AG_SMAT_LIST), 0);
        ASSERT_EQ(ag_smat_symmetrize(m.get()), 0);
      }
      const int d = 2;
      std::vector<std::vector<double>> b(n, std::vector<double>(d)), x;
      std::vector<double *> B(n);
      std::uniform_real_distribution<double> value(-5, 5);
      for (auto &row : b)
        for (double &v : row) v = value(rng);
      x = b;
      for (int i = 0; i < n; i++) B[i] = x[i].data();
      int status = -9;
      ag_smat_backsolve(m.get(), B.data(), d, &status);
      ASSERT_EQ(status, 0) << kind << " " << n;
      EXPECT_LT(Residual(A, b, x, d), 1e-11) << "kind " << kind << " n " << n;
    }
}

/* A constrained least-squares system in a kind-7 matrix of order 2n: N
 * (symmetric, lower rows 0..n-1) and hard rows from n on, with each normal
 * row's first column and the right-hand sides. */
struct KktSystem {
  int n, m, d = 2;
  SmatPtr mat;
  std::vector<int> first;
  std::vector<double> rhs;
  KktSystem(int order, int hard) : n(order), m(hard), mat(ag_smat_new(2 * order, AG_SMAT_HYBRID)) {
    for (int i = 0; i < n; i++) first.push_back(i);
    rhs.assign((size_t)(n + m) * d, 0.0);
  }
  void AddN(int i, int j, double v) {  // j <= i
    *ag_smat_set(mat.get(), i, j) += v;
    if (j < first[(size_t)i]) first[(size_t)i] = j;
  }
  void SetHard(int r, int j, double v) { *ag_smat_set(mat.get(), n + r, j) = v; }
  /* The pivoted elimination of the same system: its status and answer. */
  int Reference(std::vector<double> &x) {
    SmatPtr list(ag_smat_new(2 * n, AG_SMAT_LIST));
    mat->nused = n + m;
    EXPECT_EQ(ag_smat_copy(mat.get(), list.get()), 0);
    EXPECT_EQ(ag_smat_symmetrize(list.get()), 0);
    x = rhs;
    std::vector<double *> B;
    for (int i = 0; i < n + m; i++) B.push_back(x.data() + (size_t)i * d);
    int status = -9;
    ag_smat_backsolve(list.get(), B.data(), d, &status);
    return status;
  }
};

/* N = B^T B + 0.01 I of a random B with `band` entries per row, so that
 * N is banded and positive definite; random right-hand sides. */
void FillBanded(KktSystem &k, int band, std::mt19937_64 &rng) {
  std::uniform_real_distribution<double> value(-1, 1);
  for (int r = 0; r + band <= k.n; r++) {
    std::vector<double> b;
    for (int c = 0; c < band; c++) b.push_back(value(rng));
    for (int a = 0; a < band; a++)
      for (int c = 0; c <= a; c++) k.AddN(r + a, r + c, b[(size_t)a] * b[(size_t)c]);
  }
  for (int i = 0; i < k.n; i++) k.AddN(i, i, 0.01);
  for (double &v : k.rhs) v = value(rng);
}

TEST(Smat, KktSolveAgreesWithThePivotedEliminationOrLeavesItTheSystem) {
  struct Case {
    const char *name;
    int n, m;
    int expect;  // 0 solved here, 1 left to the pivoted elimination
  };
  const Case cases[] = {{"banded, soft rows only", 90, 0, 0},
                        {"banded, three hard rows", 90, 3, 0},
                        {"a column only a hard row holds", 40, 2, 1},
                        {"the same hard row twice", 40, 2, 1}};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> value(-1, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KktSystem k(c.n, c.m);
    FillBanded(k, 6, rng);
    const std::string name = c.name;
    if (name == "a column only a hard row holds") {
      // Column 17 leaves N (row and column zero); the first hard row fixes
      // it, so the whole system is regular while N is singular.
      for (int i = 0; i < c.n; i++) {
        const int lo = i < 17 ? i : 17, hi = i < 17 ? 17 : i;
        if (double *v = ag_smat_get(k.mat.get(), hi, lo)) *v = 0.0;
      }
      k.SetHard(0, 17, 1.0);
      k.SetHard(1, 3, 2.0);
      k.SetHard(1, 30, -1.0);
    } else if (name == "the same hard row twice") {
      for (int j : {5, 6, 30}) {
        const double v = value(rng);
        k.SetHard(0, j, v);
        k.SetHard(1, j, v);
      }
    } else {
      for (int r = 0; r < c.m; r++)
        for (int j : {5 + 20 * r, 6 + 20 * r, 40 + 9 * r}) k.SetHard(r, j, value(rng));
    }
    std::vector<double> ref;
    const int ref_status = k.Reference(ref);
    const std::vector<double> given = k.rhs;
    // The same system as row pointers and compressed hard rows: the same
    // status and answer.
    std::vector<const double *> rows;
    for (int i = 0; i < k.n; i++) rows.push_back(k.mat->rows[i].d);
    std::vector<int> hstart{0}, hcol;
    std::vector<double> hval;
    for (int r = 0; r < k.m; r++) {
      for (int j = 0; j < k.n; j++)
        if (double *v = ag_smat_get(k.mat.get(), k.n + r, j)) {
          hcol.push_back(j);
          hval.push_back(*v);
        }
      hstart.push_back((int)hcol.size());
    }
    std::vector<double> by_rows = given;
    AG_SMAT_KKT *f = nullptr;
    int st_rows = ag_smat_kkt_factor_rows(rows.data(), k.n, k.first.data(), k.m, hstart.data(),
                                          hcol.data(), hval.data(), &f);
    if (st_rows == 0) st_rows = ag_smat_kkt_apply(f, by_rows.data(), k.d);
    ag_smat_kkt_free(&f);
    EXPECT_EQ(st_rows, c.expect);
    int two = -1;  // a hard row of two entries or more
    for (int r = k.m - 1; r >= 0; r--)
      if (hstart[(size_t)r + 1] - hstart[(size_t)r] >= 2) two = r;
    if (c.expect == 0 && two >= 0) {
      // Hard-row columns out of order are refused.
      std::swap(hcol[(size_t)hstart[(size_t)two]], hcol[(size_t)hstart[(size_t)two] + 1]);
      EXPECT_EQ(1, ag_smat_kkt_factor_rows(rows.data(), k.n, k.first.data(), k.m, hstart.data(),
                                           hcol.data(), hval.data(), &f));
      EXPECT_EQ(nullptr, f);
      ag_smat_kkt_free(&f);
    }
    const int st = ag_smat_kkt_solve(k.mat.get(), k.n, k.m, k.first.data(), k.rhs.data(), k.d);
    ASSERT_EQ(st, c.expect);
    if (st == 0) {
      EXPECT_EQ(by_rows, k.rhs) << "the same factors and solves";
    }
    if (st != 0) {
      EXPECT_EQ(k.rhs, given) << "the right-hand sides are as given";
      EXPECT_EQ(ref_status, name == "the same hard row twice" ? 1 : 0);
      continue;
    }
    ASSERT_EQ(ref_status, 0);
    double worst = 0, scale = 0;
    for (size_t i = 0; i < (size_t)k.n * k.d; i++) {
      worst = fmax(worst, fabs(k.rhs[i] - ref[i]));
      scale = fmax(scale, fabs(ref[i]));
    }
    EXPECT_LT(worst, 1e-12 * scale) << "the same answer to rounding";
    for (int r = 0; r < c.m; r++)
      for (int q = 0; q < k.d; q++) {
        double s = 0;
        for (int j = 0; j < k.n; j++)
          if (double *v = ag_smat_get(k.mat.get(), k.n + r, j)) s += *v * k.rhs[(size_t)j * k.d + q];
        EXPECT_NEAR(s, given[(size_t)(k.n + r) * k.d + q], 1e-13) << "hard row " << r;
      }
  }
}

int StopAtOnce(int, int) { return 1; }

TEST(Smat, KktSolveStopsWhenAskedAndKeepsTheRightHandSides) {
  std::mt19937_64 rng(5);
  KktSystem k(30, 0);
  FillBanded(k, 4, rng);
  const std::vector<double> given = k.rhs;
  ag_tick_callback = StopAtOnce;
  const int st = ag_smat_kkt_solve(k.mat.get(), k.n, 0, k.first.data(), k.rhs.data(), k.d);
  ag_tick_callback = nullptr;
  EXPECT_EQ(st, 2);
  EXPECT_EQ(k.rhs, given);
}

TEST(Smat, FailedAllocationsLeaveNothingBehind) {
  for (int kind = AG_SMAT_LIST; kind <= AG_SMAT_HYBRID; kind++)
    for (int nth = 1; nth <= 3; nth++) {
      MallocFailure fail(nth);
      AG_SMAT *m = ag_smat_new(6, kind);
      if (fail.fired()) {
        EXPECT_EQ(m, nullptr) << kind << " " << nth;
      }
      ag_smat_free(&m);
    }
  // A set that cannot make its entry or row gives null.
  for (int kind : {AG_SMAT_LIST, AG_SMAT_TREE, AG_SMAT_ROWS, AG_SMAT_LOWER_ROWS}) {
    SmatPtr m(ag_smat_new(4, kind));
    MallocFailure fail(1);
    EXPECT_EQ(ag_smat_set(m.get(), 3, 2), nullptr) << kind;
  }
  // Conversions that run out of memory leave the matrix as it was.
  std::mt19937_64 rng(13);
  for (int from : {AG_SMAT_HYBRID, AG_SMAT_DENSE, AG_SMAT_TREE})
    for (int nth = 1; nth <= 4; nth++) {
      SmatPtr m(ag_smat_new(10, from));
      m->block_size = 3;
      Dense d = RandomFill(m.get(), rng);
      const int to = from == AG_SMAT_TREE ? AG_SMAT_DENSE : AG_SMAT_LIST;
      int result;
      {
        MallocFailure fail(nth);
        result = ag_smat_solve(m.get(), to);
        if (!fail.fired()) {
          EXPECT_EQ(result, 0);
        }
      }
      if (result != 0) {
        EXPECT_EQ(m->kind, from);
        ExpectMatches(m.get(), d, "after a failed conversion");
      } else {
        EXPECT_EQ(m->kind, to);
        ExpectMatches(m.get(), d, "converted");
      }
    }
}

}  // namespace
