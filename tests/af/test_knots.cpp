// Tests of the curve record conventions: span search, domains, knot
// multiplicities and tolerances, periodic and closed tests, binomials,
// transposes and record arrays.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"

namespace {

// Checks the functions that search, rescale and repair knot vectors, vertex lists and AF_NURB
// records, using small inputs whose results can be worked out by hand. A knot vector here holds
// order + cv_count - 2 values, and its domain runs from knot[order-2] to knot[cv_count-1]; the
// expected numbers rest on that layout. A record set up by AF_InitNurb refers to the test's own
// arrays, so some tests alter an array between two calls and expect the record to follow. The
// tests share no state, but steps inside one test often build on the step before. Refusals are
// checked by return code and mostly also by the last text that MessageCapture holds.
struct SpanCase {
  const char *name;
  int order, cv_count;
  std::vector<double> knot;
  double t;
  // Matters when t equals an interior knot: 1 takes the non-empty span that starts there, -1 the
  // one that ends there.
  int side;
  // Counted from knot[order-2], empty spans included, so span i is [knot[order-2+i],
  // knot[order-1+i]].
  int span;
};

TEST(KnotSpan, TieBreaksAndEnds) {
  const std::vector<double> uniform = {0, 0, 0, 1, 2, 3, 4, 4, 4};
  // The triple knot at 1 makes spans 1 and 2 empty, so the answer at t = 1 jumps from 0 on the
  // left to 3 on the right.
  const std::vector<double> triple = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  const SpanCase cases[] = {
      {"interior knot right", 4, 7, uniform, 2.0, 1, 2},
      {"interior knot left", 4, 7, uniform, 2.0, -1, 1},
      {"inside span", 4, 7, uniform, 2.5, -1, 2},
      {"domain end right", 4, 7, uniform, 4.0, 1, 3},
      {"domain end left", 4, 7, uniform, 4.0, -1, 3},
      {"beyond end", 4, 7, uniform, 9.0, 1, 3},
      {"beyond end left", 4, 7, uniform, 9.0, -1, 3},
      {"below start", 4, 7, uniform, -3.0, 1, 0},
      {"below start left", 4, 7, uniform, -3.0, -1, 0},
      {"domain start", 4, 7, uniform, 0.0, 1, 0},
      {"domain start left", 4, 7, uniform, 0.0, -1, 0},
      {"triple knot right", 4, 7, triple, 1.0, 1, 3},
      {"triple knot left", 4, 7, triple, 1.0, -1, 0},
      {"triple inside second", 4, 7, triple, 1.5, 1, 3},
      // Empty first span: the domain start goes to the first non-empty one.
      {"empty first span", 3, 5, {0, 0, 0, 1, 2, 3}, 0.0, 1, 1},
      {"empty first span left", 3, 5, {0, 0, 0, 1, 2, 3}, 0.0, -1, 0},
      // Empty last span at the domain end is still the result.
      {"empty last span", 4, 6, {0, 0, 0, 1, 2, 2, 2, 3}, 2.0, 1, 2},
      {"single span", 2, 2, {0, 1}, 0.5, 1, 0},
      {"single span end", 2, 2, {0, 1}, 1.0, -1, 0},
  };
  for (const SpanCase &c : cases) {
    // A row with too few knots would make the search read past the vector, so the test stops here
    // instead.
    ASSERT_EQ((size_t)(c.order + c.cv_count - 2), c.knot.size()) << c.name;
    // -7 is no valid span, so a call that leaves the output unwritten cannot pass by accident.
    int s = -7;
    EXPECT_EQ(0, AF_GetKnotSpan(c.order, c.cv_count, c.knot.data(), c.t, c.side, 0, &s));
    EXPECT_EQ(c.span, s) << c.name;
  }
}

// The hint only shortens the search: a whole sweep over every knot value
// and the points between them, with every possible hint, gives the same
// spans as the search without a hint.
TEST(KnotSpan, HintNeverChangesTheResult) {
  const std::vector<std::vector<double>> vectors = {
      {0, 0, 0, 1, 2, 3, 4, 4, 4},
      {0, 0, 0, 1, 1, 1, 2, 2, 2},
      {-1, 0, 0, 0.5, 0.5, 3, 3, 3, 7, 8, 9},
      {0, 0, 0, 1, 2, 2, 2, 3},
  };
  for (const auto &kv : vectors) {
    // Solves size = order + cv_count - 2 for cv_count: 9 knots at order 4 give 7 vertices.
    const int order = 4, cv_count = (int)kv.size() - order + 2;
    std::vector<double> ts;
    for (size_t i = 0; i < kv.size(); i++) {
      ts.push_back(kv[i]);
      // Between equal knots the midpoint is the knot itself, which merely repeats a value;
      // elsewhere it lies inside a span.
      if (i + 1 < kv.size()) ts.push_back(0.5 * (kv[i] + kv[i + 1]));
    }
    // One value before and one after the whole vector cover the clamping to the first and last
    // spans.
    ts.push_back(kv.front() - 1.0);
    ts.push_back(kv.back() + 1.0);
    for (double t : ts)
      for (int side : {-1, 1}) {
        int ref;
        AF_GetKnotSpan(order, cv_count, kv.data(), t, side, 0, &ref);
        // Valid spans are 0 to cv_count - order, so this range also feeds in hints that are
        // negative or too large. With 7 vertices at order 4, hints run from -2 to 8 while spans
        // end at 3.
        for (int hint = -2; hint <= cv_count + 1; hint++) {
          int s;
          AF_GetKnotSpan(order, cv_count, kv.data(), t, side, hint, &s);
          EXPECT_EQ(ref, s) << "t=" << t << " side=" << side << " hint=" << hint;
        }
      }
  }
}

// Results outside the array tell the two sides apart: -1 before the first value, the length (5)
// beyond the last. A value equal to the last one gives the last index, 4, and a value inside a run
// gives the end of that run.
TEST(KnotSpan, FindArrayInterval) {
  const double a[] = {0, 1, 1, 1, 2};
  EXPECT_EQ(3, AF_FindArrayInterval(a, 5, 1.0));
  EXPECT_EQ(-1, AF_FindArrayInterval(a, 5, -0.5));
  EXPECT_EQ(4, AF_FindArrayInterval(a, 5, 2.0));
  EXPECT_EQ(5, AF_FindArrayInterval(a, 5, 2.5));
  EXPECT_EQ(0, AF_FindArrayInterval(a, 5, 0.5));
  EXPECT_EQ(3, AF_FindArrayInterval(a, 5, 1.5));
  // Long arrays with runs: the result is the last of its run with
  // a[i] <= t < a[i+1].
  std::vector<double> v;
  // Gives runs of three, 0 0 0 1 1 1 and so on, with 66 at the end only twice.
  for (int i = 0; i < 200; i++) v.push_back(floor(i / 3.0));
  // Steps of 0.5 from 0.25 land on quarters and three quarters, exact in binary, so t never equals
  // an entry. Staying below 66 keeps v[i + 1] inside the array.
  for (double t = 0.25; t < 66.0; t += 0.5) {
    const int i = AF_FindArrayInterval(v.data(), (int)v.size(), t);
    ASSERT_GE(i, 0);
    ASSERT_LT(i + 1, (int)v.size());
    EXPECT_LE(v[i], t);
    EXPECT_LT(t, v[i + 1]);
  }
  for (int k = 1; k < 66; k++) {
    const int i = AF_FindArrayInterval(v.data(), (int)v.size(), (double)k);
    // Together with the next check this pins the index to the last of its run: k = 1 must give 5,
    // not 3 or 4.
    EXPECT_EQ((double)k, v[i]);
    EXPECT_GT(v[i + 1], v[i]);
  }
}

TEST(KnotSpan, MultiplicityAndCounts) {
  const double k[] = {0, 0, 0, 1, 2, 2, 3, 3, 3};
  // The index may point anywhere in a run; 1 is the middle of the three zeros and still counts all
  // three. Indices outside the vector count 0.
  EXPECT_EQ(3, AF_GetKnotMultiplicity(9, k, 1));
  EXPECT_EQ(1, AF_GetKnotMultiplicity(9, k, 3));
  EXPECT_EQ(2, AF_GetKnotMultiplicity(9, k, 5));
  EXPECT_EQ(0, AF_GetKnotMultiplicity(9, k, 9));
  EXPECT_EQ(0, AF_GetKnotMultiplicity(9, k, -1));
  EXPECT_EQ(3, AF_CountIncreases(k, 9));
  const double bumpy[] = {0, 2, 1, 3};
  // Only the steps 0 to 2 and 1 to 3 go up; the drop from 2 to 1 is not counted.
  EXPECT_EQ(2, AF_CountIncreases(bumpy, 4));
  EXPECT_EQ(0, AF_CountIncreases(k, 1));
  // Only the domain knots k[2] to k[6], which are 0 1 2 2 3, matter here, and the repeated 2 adds
  // no span.
  EXPECT_EQ(3, AF_GetKnotSpanCount(4, 7, k));
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetKnotSpanCount(1, 7, k));
  EXPECT_EQ("ILLEGAL INPUT: (!(order<2 || cv_count<order || !knot)) failed", cap.Last());
}

TEST(KnotDomain, SetDomainGivesExactEnds) {
  std::vector<double> k = {0, 0, 0, 0.3, 1.7, 3, 3, 3};
  // The old domain is [k[2], k[5]] = [0, 3], so 0.3 maps to 0.1. The ends are compared exactly,
  // because later code may test t against them with ==, while the interior knots may carry
  // rounding.
  ASSERT_EQ(0, AF_SetKnotDomain(0.0, 1.0, 4, 6, k.data()));
  EXPECT_EQ(0.0, k[2]);
  EXPECT_EQ(1.0, k[5]);
  EXPECT_NEAR(0.1, k[3], 1e-15);
  EXPECT_NEAR(1.7 / 3.0, k[4], 1e-15);
  // Awkward ends are still hit exactly, and a reversed domain is accepted.
  ASSERT_EQ(0, AF_SetKnotDomain(0.1, 0.7, 4, 6, k.data()));
  EXPECT_EQ(0.1, k[2]);
  EXPECT_EQ(0.7, k[5]);
  ASSERT_EQ(0, AF_SetKnotDomain(5.0, -2.0, 4, 6, k.data()));
  EXPECT_EQ(5.0, k[2]);
  EXPECT_EQ(-2.0, k[5]);
  double t0, t1;
  AF_NURB n;
  double cv[18] = {};
  AF_InitNurb(3, 0, 4, 6, cv, k.data(), &n);
  // The knots still run downwards from 5 to -2 after the previous call; this one turns them round
  // again through the record.
  ASSERT_EQ(0, AF_SetNurbDomain(-1.0, 2.0, &n));
  ASSERT_EQ(0, AF_GetNurbDomain(&n, &t0, &t1));
  EXPECT_EQ(-1.0, t0);
  EXPECT_EQ(2.0, t1);
  MessageCapture cap;
  // The record version refuses a reversed domain, unlike AF_SetKnotDomain above, which refuses
  // only equal ends.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SetNurbDomain(2.0, 1.0, &n));
  EXPECT_EQ("ILLEGAL INPUT: (!(t0 >= t1 || !pNurb)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SetKnotDomain(1.0, 1.0, 4, 6, k.data()));
  EXPECT_EQ("ILLEGAL INPUT: (!(t0 == t1 || order < 2 || cv_count < order || !knot)) failed",
            cap.Last());
  // With all knots equal the old domain has zero width, so there is nothing to scale from.
  std::vector<double> flat = {1, 1, 1, 1};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SetKnotDomain(0.0, 1.0, 3, 3, flat.data()));
  EXPECT_EQ("ILLEGAL INPUT: (!(k0 == k1)) failed", cap.Last());
}

TEST(KnotTolerance, LargestRoundingStep) {
  const double k[] = {0, 0, 0, 1, 2, 4, 4, 4};
  double tol = -1;
  ASSERT_EQ(0, AF_GetKnotTolerance(4, 6, k, &tol));
  // Twice the spacing of doubles at 4, the largest knot, since that spacing is 4 * 2^-52.
  EXPECT_EQ(8.0 * 2.220446049250313e-16, tol);
  MessageCapture cap;
  const double dec[] = {0, 0, 2, 1, 3, 3};
  EXPECT_EQ(-1, AF_GetKnotTolerance(3, 5, dec, &tol));
  EXPECT_EQ("AF_GetKnotTolerance: decreasing knot vector.", cap.Last());
  // The failed call also resets the output, so the tolerance from the earlier success does not
  // linger.
  EXPECT_EQ(0.0, tol);
  const double eq[] = {2, 2, 2, 2};
  EXPECT_EQ(-2, AF_GetKnotTolerance(3, 3, eq, &tol));
  EXPECT_EQ("AF_GetKnotTolerance: all knots are equal.", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_GetKnotTolerance(3, 3, eq, nullptr));
}

// A periodic cubic: uniform knots, last three vertices repeat the first.
struct PeriodicCubic {
  std::vector<double> knot, cv;
  AF_NURB n;
  explicit PeriodicCubic(int cv_count) {
    // Starting at -2 puts knot[2], the domain start, at 0; with 8 vertices the knots run from -2
    // to 7 and the domain is [0, 5].
    for (int i = 0; i < cv_count + 2; i++) knot.push_back(i - 2.0);
    // Only cv_count - 3 vertices are distinct, spread evenly round the unit circle: five of them
    // for cv_count 8.
    for (int i = 0; i < cv_count - 3; i++) {
      const double a = 2 * M_PI * i / (cv_count - 3);
      cv.insert(cv.end(), {cos(a), sin(a), 0.0});
    }
    for (int i = 0; i < 9; i++) cv.push_back(cv[i]);
    // Must come after both vectors are filled, since growing one can move its storage and leave
    // the record pointing at the old block. For the same reason a copy of this struct would still
    // refer to the original's arrays.
    AF_InitNurb(3, 0, 4, cv_count, cv.data(), knot.data(), &n);
  }
};

TEST(Periodic, KnotAndVertexTests) {
  PeriodicCubic p(8);
  EXPECT_EQ(1, AF_IsPeriodicKnotVector(4, 8, p.knot.data()));
  EXPECT_EQ(1, AF_IsPeriodicCvList(3, 4, 8, p.cv.data()));
  EXPECT_EQ(2, AF_IsNurbClosed(&p.n));
  p.knot[0] -= 0.5;  // spoil one outer spacing
  EXPECT_EQ(0, AF_IsPeriodicKnotVector(4, 8, p.knot.data()));
  EXPECT_EQ(0, AF_IsNurbClosed(&p.n));
  ASSERT_EQ(0, AF_MakePeriodicKnots(4, 8, p.knot.data()));
  EXPECT_EQ(1, AF_IsPeriodicKnotVector(4, 8, p.knot.data()));
  // The outer knot is rebuilt from the spacing inside the domain, which returns -2.5 to exactly
  // -2.
  EXPECT_EQ(-2.0, p.knot[0]);
  // This is the x of vertex 6, which repeats vertex 1, as vertices 5, 6 and 7 repeat 0, 1 and 2.
  p.cv[3 * 6] += 1e-3;
  EXPECT_EQ(0, AF_IsPeriodicCvList(3, 4, 8, p.cv.data()));
  ASSERT_EQ(0, AF_MakePeriodicCvs(3, 4, 8, p.cv.data()));
  EXPECT_EQ(1, AF_IsPeriodicCvList(3, 4, 8, p.cv.data()));
  // Too few vertices to be periodic.
  EXPECT_EQ(0, AF_IsPeriodicKnotVector(4, 5, p.knot.data()));
  MessageCapture cap;
  // A periodic cubic needs at least 2 * (4 - 1) = 6 vertices. The knot test above answers 0 for 5,
  // but the function that would write the vertices refuses.
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakePeriodicCvs(3, 4, 5, p.cv.data()));
  EXPECT_EQ("ILLEGAL INPUT: (!(order < 3 || cv_count < 2*(order-1))) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_IsPeriodicKnotVector(1, 5, p.knot.data()));
  EXPECT_EQ("ILLEGAL INPUT: (!(order <= 1 || cv_count < order || !aKnot)) failed", cap.Last());
}

TEST(Periodic, ClampedCurveClosedOnlyByEndPoints) {
  // Clamped with periodic-looking knots but different ends: 0, not 2.
  std::vector<double> knot = {0, 0, 0, 1, 2, 3, 3, 3};
  std::vector<double> cv = {0, 0, 1, 0, 1, 1, 0, 1, 0.5, 0.5, 0.2, 0.3};
  AF_NURB n;
  AF_InitNurb(2, 0, 4, 6, cv.data(), knot.data(), &n);
  EXPECT_EQ(0, AF_IsNurbClosed(&n));
  // Both ends are clamped, so the curve ends at its last vertex; moving that onto the first, (0,
  // 0), closes the curve without making it periodic.
  cv[10] = 0;
  cv[11] = 1e-17;  // near the origin the test is absolute, about 2.2e-16
  EXPECT_EQ(1, AF_IsNurbClosed(&n));
}

TEST(Binomial, TableRecursionAndEdges) {
  // AF_Binomial(i, j) is binom(i + j, i), so the arguments are the two parts and not the total:
  // (3, 2) is binom(5, 3) = 10. A negative part gives 0.
  EXPECT_EQ(495918532948104.0, AF_Binomial(26, 26));
  EXPECT_EQ(0.0, AF_Binomial(-1, 3));
  EXPECT_EQ(0.0, AF_Binomial(3, -1));
  EXPECT_EQ(1.0, AF_Binomial(0, 9));
  EXPECT_EQ(12.0, AF_Binomial(1, 11));
  EXPECT_EQ(6.0, AF_Binomial(2, 2));
  EXPECT_EQ(10.0, AF_Binomial(3, 2));
  // Every value against exact integer arithmetic (exact in doubles up to
  // a total of 56 or so).
  for (int n = 0; n <= 56; n++) {
    unsigned long long c = 1;  // binom(n, k) built incrementally
    for (int k = 0; k <= n; k++) {
      // Multiplying before dividing keeps the division exact, because the product is k times the
      // next coefficient. For n up to 56 the product stays far below the 64-bit limit.
      if (k > 0) c = c * (unsigned long long)(n - k + 1) / (unsigned long long)k;
      // Doubles hold every integer up to 2^53. The largest value here, binom(56, 28), is about
      // 7.6e15 and still below it.
      if (c < (1ull << 53)) {
        EXPECT_EQ((double)c, AF_Binomial(k, n - k)) << n << " " << k;
      }
    }
  }
  // Beyond the table: binom(54, 27) by the recursion.
  EXPECT_EQ(1946939425648112.0, AF_Binomial(27, 27));
  // The allowance is about 1e-15 of the value, some five or six steps between neighbouring doubles
  // at this size.
  EXPECT_NEAR(1.0089134454556419e29, AF_Binomial(50, 50), 1e14);
}

TEST(Transpose, InPlaceAndCopyForAnyElementSize) {
  const int rows = 37, cols = 53;  // more than 8192 bytes of doubles
  std::vector<double> a(rows * cols), b(rows * cols);
  for (int i = 0; i < rows * cols; i++) a[i] = i;
  ASSERT_EQ(0, AF_TransposeMatrix(rows, cols, sizeof(double), a.data(), b.data()));
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < cols; c++) ASSERT_EQ(a[r * cols + c], b[c * rows + r]);
  // Source and target are the same array. The copy in b was checked element by element just
  // before, so it can serve as the reference.
  ASSERT_EQ(0, AF_TransposeMatrix(rows, cols, sizeof(double), a.data(), a.data()));
  EXPECT_EQ(b, a);
  char s[] = "abcdef";  // 2 x 3 of single bytes, in place on the stack path
  // The rows abc and def become ad, be and cf. Only six bytes take part, so the terminator stays
  // in place for the string compare.
  ASSERT_EQ(0, AF_TransposeMatrix(2, 3, 1, s, s));
  EXPECT_STREQ("adbecf", s);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TransposeMatrix(0, 3, 1, s, s));
}

TEST(RecordArrays, AllocateZeroAndFree) {
  AF_NURB **a = nullptr;
  ASSERT_EQ(0, AF_AllocateNurbArray(5, 1, &a));
  ASSERT_NE(nullptr, a);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(0, a[i]->order);
    EXPECT_EQ(0u, (uintptr_t)a[i] % alignof(AF_NURB));
    if (i) {
      // The records lie back to back in one block, so a single record cannot be freed on its own.
      EXPECT_EQ((char *)a[i - 1] + sizeof(AF_NURB), (char *)a[i]);
    }
  }
  // Gives some records an array and leaves the others null, so the free call meets both kinds.
  // Nothing below frees these arrays; the test leaves that to AF_FreeNurbArray.
  a[2]->cv = (double *)malloc(8 * sizeof(double));
  a[4]->knot = (double *)malloc(3 * sizeof(double));
  AF_FreeNurbArray(5, &a);
  EXPECT_EQ(nullptr, a);
  AF_FreeNurbArray(5, &a);  // no-op
  MessageCapture cap;
  // Any non-null value will do, as it is never dereferenced; it shows that a refused call sets the
  // output to null.
  void **p = (void **)&cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AllocateStructArray(0, 8, 0, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ("ILLEGAL INPUT: (!(count < 1)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AllocateStructArray(2, 0, 0, &p));
  EXPECT_EQ("ILLEGAL INPUT: (!(struct_size < 1)) failed", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AllocateStructArray(2, 4, 0, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(!papStructure)) failed", cap.Last());
}

TEST(CopyNurb, AllocatesOrReusesArrays) {
  std::vector<double> knot = {0, 0, 1, 1};
  std::vector<double> cv = {0, 0, 2, 1, 1, 1, 3, 0, 1};
  AF_NURB src, dst;
  AF_InitNurb(2, 1, 3, 3, cv.data(), knot.data(), &src);
  // Starts the target with null arrays, so the first copy has to allocate its own.
  AF_InitNurb(0, 0, 0, 0, nullptr, nullptr, &dst);
  ASSERT_EQ(0, AF_CopyNurb(&src, &dst));
  EXPECT_EQ(3, dst.cv_count);
  EXPECT_EQ(1, dst.is_rat);
  EXPECT_NE(src.cv, dst.cv);
  EXPECT_EQ(0, memcmp(dst.cv, cv.data(), cv.size() * sizeof(double)));
  EXPECT_EQ(0, memcmp(dst.knot, knot.data(), knot.size() * sizeof(double)));
  double *old_cv = dst.cv;
  // src still refers to this vector, so the second copy must carry the new value into the block
  // dst already has.
  cv[0] = 42;
  ASSERT_EQ(0, AF_CopyNurb(&src, &dst));
  EXPECT_EQ(old_cv, dst.cv);
  EXPECT_EQ(42.0, dst.cv[0]);
  // dst owns the arrays allocated by the first copy; those of src belong to the vectors and must
  // not be freed here.
  free(dst.cv);
  free(dst.knot);
}

}  // namespace
