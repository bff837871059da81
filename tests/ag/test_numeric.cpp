// The kernel's small numeric services: progress ticks against a recording
// callback, the heap sort against std::sort, and the small solvers against
// numpy and scipy solutions and exact cases.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ag/ag.h"

namespace {

/* ------------------------------------------------------------------------
 * Progress ticks
 * ------------------------------------------------------------------------ */

struct TickCall {
  // The two arguments of one callback call, kept in the order received so that a test can check
  // each call by its index.
  int count, total;
};
// The callback is a plain function without a context argument, so what it records has to live at
// namespace scope. SetUp clears it, otherwise calls from an earlier test would shift the indices.
std::vector<TickCall> tick_calls;
// What RecordTick returns. ag_tick turns it round: answer 0 makes ag_tick return 1 (go on), answer
// 1 makes it return 0 (stop).
int tick_answer = 0;
// Records before answering, so a call that is answered with a stop still shows up in tick_calls.
int RecordTick(int count, int total) {
  tick_calls.push_back({count, total});
  return tick_answer;
}

/* Installs the recording callback for one test and leaves no run open. */
class Ticks : public ::testing::Test {
 protected:
  // The order matters: the callback is removed first so that the begin which drops a leftover run
  // isn't recorded, and the list and the answer are reset only after that.
  void SetUp() override {
    ag_tick_callback = nullptr;
    ag_tick_begin(1, 1);  // without a callback: drops any open run
    ag_tick_callback = RecordTick;
    tick_calls.clear();
    tick_answer = 0;
  }
  // Leaves no callback installed, since the tests outside this fixture share the same global
  // pointer.
  void TearDown() override {
    ag_tick_callback = nullptr;
    ag_tick_begin(1, 1);
  }
};

// Without a callback the arguments aren't judged: begin(0, 0) gives 0 here, while a zero owner or
// a zero total gives -1 once a callback is installed.
TEST(TicksNoCallback, BeginTickEnd) {
  ag_tick_callback = nullptr;
  EXPECT_EQ(ag_tick_begin(7, 10), 0);
  EXPECT_EQ(ag_tick(7), 1);
  ag_tick_end(7);  // nothing to reach, nothing to crash
  EXPECT_EQ(ag_tick_begin(0, 0), 0);
}

// Four calls must arrive: begin (0, 10), two ticks and the closing (0, 0). Index 2 is the tick
// that was answered with a stop; the run stays open after it, so the owner still has to end it.
TEST_F(Ticks, RunReportsBeginTicksAndEnd) {
  EXPECT_EQ(ag_tick_begin(4711, 10), 0);
  EXPECT_EQ(ag_tick(4711), 1);
  tick_answer = 1;
  EXPECT_EQ(ag_tick(4711), 0);  // the callback asks to stop
  ag_tick_end(12);              // not the owner: nothing
  ag_tick_end(4711);
  ag_tick_end(4711);  // already closed: nothing
  ASSERT_EQ(tick_calls.size(), 4u);
  EXPECT_EQ(tick_calls[0].count, 0);
  EXPECT_EQ(tick_calls[0].total, 10);
  // Nothing advances the count; the total is the run's.
  EXPECT_EQ(tick_calls[1].count, 0);
  EXPECT_EQ(tick_calls[1].total, 10);
  EXPECT_EQ(tick_calls[3].count, 0);
  EXPECT_EQ(tick_calls[3].total, 0);
}

// Each of the two arguments is made zero in turn, and the refusal has to come before the callback
// is reached.
TEST_F(Ticks, BadBeginGivesMinusOneWithoutCallback) {
  EXPECT_EQ(ag_tick_begin(0, 10), -1);
  EXPECT_EQ(ag_tick_begin(5, 0), -1);
  EXPECT_TRUE(tick_calls.empty());
}

// A begin inside an open run returns 0 like a good one, yet it closes run 3 and opens none for 4.
// Only the first begin is recorded, and the third one, with nothing open, brings the count to 2.
TEST_F(Ticks, SecondBeginDropsTheRun) {
  EXPECT_EQ(ag_tick_begin(3, 10), 0);
  EXPECT_EQ(ag_tick_begin(4, 20), 0);
  ASSERT_EQ(tick_calls.size(), 1u);  // the second begin reports nothing
  ag_tick_end(3);
  ag_tick_end(4);
  EXPECT_EQ(tick_calls.size(), 1u);  // neither owner reaches the callback
  // With no run open, a new one starts normally.
  EXPECT_EQ(ag_tick_begin(4, 20), 0);
  EXPECT_EQ(tick_calls.size(), 2u);
}

/* ------------------------------------------------------------------------
 * Heap sort
 * ------------------------------------------------------------------------ */

TEST(HeapSort, SmallArrays) {
  // Three elements in mixed order, then lengths 1 and 0 on the same array, where the sort must
  // leave the value alone.
  double v[] = {3, 1, 2};
  ag_heap_sort_d(v, 3);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 3);
  double one[] = {5};
  ag_heap_sort_d(one, 1);
  EXPECT_EQ(one[0], 5);
  ag_heap_sort_d(one, 0);
  EXPECT_EQ(one[0], 5);
}

// The index array starts as -1 throughout, so the sort has to fill in the starting indices itself.
// Only index[0] is fixed, because the two 0.5 values at 0 and 2 may come out in either order;
// sorting a copy then shows that each index occurs once.
TEST(HeapSort, IndexLeavesValues) {
  const double v[] = {0.5, -1, 0.5};
  int index[3] = {-1, -1, -1};
  ag_heap_sort_dx(v, index, 3);
  EXPECT_EQ(index[0], 1);
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[1], -1);
  EXPECT_EQ(v[2], 0.5);
  std::vector<int> sorted(index, index + 3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
}

TEST(HeapSort, RandomArraysAgreeWithStdSort) {
  // A fixed seed gives the same engine output on each run, so a failure can be repeated.
  std::mt19937 rng(23);
  for (int n : {2, 3, 4, 7, 16, 33, 100, 1001}) {
    std::uniform_int_distribution<int> key(-20, 20);  // many ties
    std::vector<double> d(n);
    std::vector<int> k(n);
    for (int i = 0; i < n; i++) {
      k[i] = key(rng);
      // The small offset depends on i % 3 and stays far below the key step of 0.25, so different
      // keys never change places while equal keys tie only in part. Key 3 at i = 4 gives 0.75 +
      // 0.001 = 0.751.
      d[i] = k[i] * 0.25 + (i % 3) * 1e-3;
    }
    std::vector<double> expect = d;
    std::sort(expect.begin(), expect.end());
    std::vector<double> got = d;
    ag_heap_sort_d(got.data(), n);
    // Exact equality is right here, since sorting moves values and computes none.
    EXPECT_EQ(got, expect) << n;

    std::vector<int> index(n);
    ag_heap_sort_dx(d.data(), index.data(), n);
    // Values are compared through the index rather than the indices themselves, because tied
    // elements have no fixed order.
    for (int i = 0; i < n; i++) EXPECT_EQ(d[index[i]], expect[i]) << n;
    // The value check alone would accept one index used twice for two equal values, so the index
    // must also be a permutation of 0 to n - 1.
    std::vector<int> perm = index;
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < n; i++) ASSERT_EQ(perm[i], i);

    std::vector<int> ikeys = k;
    std::sort(ikeys.begin(), ikeys.end());
    // The index array still holds the order of d from the call above, so the integer version must
    // not rely on a fresh array.
    ag_heap_sort_ix(k.data(), index.data(), n);
    for (int i = 0; i < n; i++) EXPECT_EQ(k[index[i]], ikeys[i]) << n;
  }
}

/* ------------------------------------------------------------------------
 * Small solvers
 * ------------------------------------------------------------------------ */

TEST(Solve3x3, CramerAndZeroDeterminant) {
  // a, b and c are the columns of the system, not its rows: d = x[0] * a + x[1] * b + x[2] * c.
  // The determinant is 24 - 0 - 1 = 23.
  const double a[3] = {2, 0, 1}, b[3] = {1, 3, 0}, c[3] = {0, -1, 4};
  const double x_true[3] = {0.5, -2, 1.25};
  double d[3], x[3], det = 0;
  for (int i = 0; i < 3; i++) d[i] = x_true[0] * a[i] + x_true[1] * b[i] + x_true[2] * c[i];
  EXPECT_EQ(ag_solve_3x3(a, b, c, d, x, &det), 0);
  EXPECT_DOUBLE_EQ(det, 2 * 12 - 0 * 4 + 1 * (-1));
  for (int i = 0; i < 3; i++) EXPECT_NEAR(x[i], x_true[i], 1e-15);
  const double c2[3] = {3, 3, 1};  // a + b: singular
  // Here 0 means solved and 1 means singular. x still holds the earlier solution, so the zeros
  // below prove that it is overwritten.
  EXPECT_EQ(ag_solve_3x3(a, b, c2, d, x, &det), 1);
  EXPECT_EQ(det, 0.0);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[2], 0.0);
}

TEST(Solve2x2, GrowthBound) {
  double xy[2];
  // The arguments go equation by equation: 2x + y = 5 and x + 3y = 10, so x = 1 and y = 3. Success
  // is 1 here, the reverse of ag_solve_3x3.
  EXPECT_EQ(ag_solve_2x2(xy, 2, 1, 5, 1, 3, 10), 1);
  EXPECT_DOUBLE_EQ(xy[0], 1);
  EXPECT_DOUBLE_EQ(xy[1], 3);
  // Nearly singular: the solution would pass 1e10.
  EXPECT_EQ(ag_solve_2x2(xy, 1, 1, 1, 1, 1 + 1e-12, 2), 0);
  // The determinant is about 1e-12, so y would be about 1e12. The refusal also clears the (1, 3)
  // left from the first call.
  EXPECT_EQ(xy[0], 0.0);
  EXPECT_EQ(xy[1], 0.0);
  EXPECT_EQ(ag_solve_2x2(xy, 1, 2, 0, 2, 4, 0), 0);  // D = 0, N = 0
}

TEST(Lsq2Dir, Cases) {
  const double Q[3] = {1, 1, 1};
  double ab[2];
  {  // independent directions: exact components
    // P - Q is (-1, -3, 0), which is 2 * A - 3 * B.
    const double A[3] = {1, 0, 0}, B[3] = {1, 1, 0}, P[3] = {1 + 2 - 3, 1 - 3, 1};
    EXPECT_EQ(ag_lsq_2dir(P, Q, A, B, ab), 1);
    EXPECT_NEAR(ab[0], 2, 1e-14);
    EXPECT_NEAR(ab[1], -3, 1e-14);
  }
  {  // parallel, A longer
    // P - Q is (4, 1, 0). The longer direction takes the whole component, 4 / 2 = 2, the other
    // gets 0, and the 1 in y can't be reached by either.
    const double A[3] = {2, 0, 0}, B[3] = {1, 0, 0}, P[3] = {5, 2, 1};
    EXPECT_EQ(ag_lsq_2dir(P, Q, A, B, ab), 1);
    EXPECT_DOUBLE_EQ(ab[0], 2);
    EXPECT_EQ(ab[1], 0);
  }
  {  // parallel, equal lengths: B
    const double A[3] = {0, -1, 0}, B[3] = {0, 1, 0}, P[3] = {1, 4, 1};
    EXPECT_EQ(ag_lsq_2dir(P, Q, A, B, ab), 1);
    EXPECT_EQ(ab[0], 0);
    EXPECT_DOUBLE_EQ(ab[1], 3);
  }
  {  // both degenerate
    // A length of 1e-9 already counts as no direction, so nothing is left to solve for.
    const double A[3] = {0, 0, 0}, B[3] = {1e-9, 0, 0}, P[3] = {5, 2, 1};
    EXPECT_EQ(ag_lsq_2dir(P, Q, A, B, ab), 0);
  }
}

/* An n by n matrix held by row pointers. */
struct Rows {
  std::vector<double> v;
  // Pointers into v, so a Rows must be used in place: a copy would still point at the values of
  // the original.
  std::vector<double *> r;
  Rows(int n, std::vector<double> values) : v(values), r(n) {
    // Row i starts at element i * n; with n = 4, row 2 starts at v[8].
    for (int i = 0; i < n; i++) r[i] = &v[(size_t)i * n];
  }
};

TEST(LinSolveN, MatchesNumpyAcrossScales) {
  // The largest entries of the rows run from 3e6 down to 4e-4, so the pivots can only be judged
  // relative to their own row.
  Rows A(4, {2e6, -1e6, 3e6, 5e5, 1e-4, 4e-4, -2e-4, 1e-4, 3, 1, -2, 7, 0.5, -6, 1, 2});
  double rhs[4] = {1e6, 3e-4, 2, -1}, x[4];
  ASSERT_EQ(ag_lin_solve_n(A.r.data(), rhs, x, 4), 1);
  // numpy.linalg.solve
  const double expect[4] = {2.450236966824643, -0.18483412322274853,
                            -1.1824644549763024, -1.0758293838862552};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(x[i], expect[i], 1e-13);
}

TEST(LinSolveN, FailuresBeforeAndDuringElimination) {
  {  // a zero row: refused in the scaling, before any elimination
    Rows A(3, {0, 0, 0, 1, 2, 3, 4, 5, 7});
    double rhs[3] = {1, 2, 3}, x[3];
    EXPECT_EQ(ag_lin_solve_n(A.r.data(), rhs, x, 3), 0);
    EXPECT_EQ(A.v[3], 1);  // the rows after it are untouched
    // The row pointer is unchanged too, so no rows were exchanged before the refusal.
    EXPECT_EQ(A.r[0], &A.v[0]);
  }
  {  // singular: the pivot test fails
    // Row 1 is twice row 0, but no row is zero, so the scaling passes and the elimination has to
    // find the dependence.
    Rows A(3, {1, 2, 3, 2, 4, 6, 4, 5, 7});
    double rhs[3] = {1, 2, 3}, x[3];
    EXPECT_EQ(ag_lin_solve_n(A.r.data(), rhs, x, 3), 0);
  }
  {  // right-hand side out of scale
    Rows A(2, {1, 0, 0, 1});
    // The matrix is the identity, so only the size of 1e17 against a row maximum of 1 can cause
    // the refusal.
    double rhs[2] = {1e17, 0}, x[2];
    EXPECT_EQ(ag_lin_solve_n(A.r.data(), rhs, x, 2), 0);
  }
}

TEST(BandSolve, MatchesScipySolveBanded) {
  const int n = 6, lower = 1, upper = 2;
  const double M[6][6] = {{4.610006, 0.615882, 0.030651, 0, 0, 0},
                          {-0.428397, 3.107861, -0.233262, -0.183054, 0, 0},
                          {0, -0.90945, 3.097515, 0.998352, 0.304738, 0},
                          {0, 0, -0.53098, 3.869895, 0.948372, 0.795355},
                          {0, 0, 0, 0.688462, 3.784809, -0.013954},
                          {0, 0, 0, 0, 0.353379, 3.121605}};
  double B[6][2] = {{0.222384, -0.914194}, {1.518605, -1.743142}, {0.716726, 1.480354},
                    {-1.090726, 1.581793}, {1.488782, -1.925931}, {0.829982, -1.995201}};
  // scipy.linalg.solve_banded((1, 2), ...)
  const double X[6][2] = {{-0.021244694848507047, -0.1291967769308758},
                          {0.49753720569191673, -0.525250414448577},
                          {0.45342603516483865, 0.15974006014217346},
                          {-0.3769074844402118, 0.7037428706250825},
                          {0.46270437985664076, -0.6389597758921929},
                          {0.2135029861083129, -0.5668257301468292}};
  std::vector<std::vector<double>> diags(lower + upper + 1, std::vector<double>(n, 0.0));
  std::vector<double *> dp;
  for (int d = -lower; d <= upper; d++) {
    // Diagonal d is indexed by row: entry i holds M[i][i + d], so d = 1, i = 2 goes to diags[2][2]
    // = 0.998352. Places that fall outside the matrix keep their 0.
    for (int i = 0; i < n; i++)
      if (i + d >= 0 && i + d < n) diags[d + lower][i] = M[i][i + d];
    dp.push_back(diags[d + lower].data());
  }
  // The solver works in place through these row pointers, so B holds the solution afterwards.
  double *rhs[6];
  for (int i = 0; i < n; i++) rhs[i] = B[i];
  // Preset to a value other than 0, so that success has to be written.
  int status = 5;
  ag_band_solve(n, dp.data(), lower, upper, rhs, 2, &status);
  EXPECT_EQ(status, 0);
  for (int i = 0; i < n; i++)
    for (int k = 0; k < 2; k++) EXPECT_NEAR(B[i][k], X[i][k], 1e-14);
}

TEST(BandSolve, SmallPivotAndEmpty) {
  double d0[2] = {1e-20, 1};
  double *diag[1] = {d0};
  double r0[1] = {1}, r1[1] = {1};
  double *rhs[2] = {r0, r1};
  int status = 0;
  ag_band_solve(2, diag, 0, 0, rhs, 1, &status);
  EXPECT_EQ(status, 1);
  // With n = 0 there is nothing to solve, but the status must still be set.
  status = 3;
  ag_band_solve(0, diag, 0, 0, rhs, 1, &status);
  EXPECT_EQ(status, 0);
}

TEST(QuadRoots, Table) {
  struct Case {
    double a, b, c;
    // The number of roots, or -1 when all three coefficients are zero and any x is a root.
    int count;
    double r0, r1;
  } cases[] = {
      {1, -3, 2, 2, 1, 2},
      {0, 0, 0, -1, 0, 0},
      {0, 0, 1, 0, 0, 0},
      {0, 2, -4, 1, 2, 0},
      {1, 2, 1, 1, -1, 0},    // double root
      {1, 0, 1, 0, 0, 0},     // no real root
      {-2, 0, 8, 2, -2, 2},   // negative a: still ascending
      {1, -1e8, 1, 2, 1e-8, 1e8},  // the small root without cancellation
  };
  for (const Case &c : cases) {
    // An entry that isn't written stays NaN and fails EXPECT_NEAR.
    double r[2] = {NAN, NAN};
    ASSERT_EQ(ag_quad_roots(c.a, c.b, c.c, r), c.count) << c.a << " " << c.b << " " << c.c;
    if (c.count >= 1) {
      // The tolerance is absolute for small roots and relative for large ones. For 1, -1e8, 1 the
      // textbook formula would give about 7.45e-9 instead of 1e-8, far outside the 1e-15 allowed.
      EXPECT_NEAR(r[0], c.r0, 1e-15 * (1 + fabs(c.r0)));
    }
    if (c.count == 2) {
      EXPECT_NEAR(r[1], c.r1, 1e-15 * (1 + fabs(c.r1)));
    }
  }
}

TEST(QuadFormDirs, Table) {
  const double h = sqrt(0.5);
  struct Case {
    // The form is a x^2 + b xy + c y^2.
    double a, b, c;
    int count;
    double d1[2], d2[2];
  } cases[] = {
      {0, 1, 0, 2, {1, 0}, {0, 1}},
      {1, 0, 1, 0, {0, 0}, {0, 0}},
      {1, -2, 1, 1, {h, h}, {h, h}},
      {0, 0, 0, -1, {0, 0}, {0, 0}},
      {1, 0, -1, 2, {h, -h}, {h, h}},  // x^2 - y^2
      {1, 0, 0, 1, {0, 1}, {0, 1}},    // x^2: dominant a
  };
  for (const Case &c : cases) {
    // Both directions must be written for each count: zeros for 0 and -1, the same direction twice
    // for 1.
    double d1[2] = {NAN, NAN}, d2[2] = {NAN, NAN};
    ASSERT_EQ(ag_quad_form_dirs_eps(c.a, c.b, c.c, d1, d2), c.count)
        << c.a << " " << c.b << " " << c.c;
    for (int k = 0; k < 2; k++) {
      // Compared by component, so the sign and the order of the directions are fixed as well, not
      // just their lines.
      EXPECT_NEAR(d1[k], c.d1[k], 1e-15);
      EXPECT_NEAR(d2[k], c.d2[k], 1e-15);
    }
    // Every direction found is a zero of the form.
    if (c.count > 0) {
      for (const double *d : {d1, d2}) {
        EXPECT_NEAR(c.a * d[0] * d[0] + c.b * d[0] * d[1] + c.c * d[1] * d[1], 0, 1e-15);
      }
    }
  }
}

}  // namespace
