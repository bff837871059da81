// Tests of compatible knot vectors: merged vectors with multiplicities and
// tolerances, common domains and rationality with shapes unchanged, and
// kink alignment that puts corresponding corners on common parameters.
#include <math.h>
#include <string.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "curve_fixtures.h"

namespace {

// Picks the knots by position, between the two domain ends. A vector holds order + cv_count - 2
// knots and its domain runs from k[order-2] to k[cv_count-1], so order 4 with 6 vertices yields
// k[3] and k[4].
std::vector<double> Interior(int order, int cv_count, const double *k) {
  return std::vector<double>(k + order - 1, k + cv_count - 1);
}

// Each row wraps its interior knots in triple 0 and triple 1 ends, giving two cubics on [0, 1],
// and merges them twice: first to count, then to write. Two pairs that cannot be merged follow the
// table.
TEST(MergeKnots, UnionWithMultiplicitiesAndTolerance) {
  const double tol = 1e-6;
  const struct {
    const char *name;
    std::vector<double> a, b, want;
  } rows[] = {
      {"union", {0.5}, {0.25, 0.5}, {0.25, 0.5}},
      {"max multiplicity", {0.5, 0.5}, {0.5, 0.7}, {0.5, 0.5, 0.7}},
      {"within tolerance at the mean", {0.5}, {0.5 + 0.5e-6}, {0.5 + 0.25e-6}},
      {"disjoint", {0.1, 0.9}, {0.4}, {0.1, 0.4, 0.9}},
      {"one empty", {}, {0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}},
  };
  for (const auto &r : rows) {
    OwnedNurb a, b;
    a.knot = {0, 0, 0};
    a.knot.insert(a.knot.end(), r.a.begin(), r.a.end());
    a.knot.insert(a.knot.end(), {1, 1, 1});
    b.knot = {0, 0, 0};
    b.knot.insert(b.knot.end(), r.b.begin(), r.b.end());
    b.knot.insert(b.knot.end(), {1, 1, 1});
    // At order 4 a vector has cv_count + 2 knots, so the vertex count is the size less 2: interior
    // {0.5} makes 7 knots and 5 vertices.
    const int ca = (int)a.knot.size() - 2, cb = (int)b.knot.size() - 2;
    const int m = AF_MergeKnotVectors(4, ca, a.knot.data(), cb, b.knot.data(), tol, nullptr);
    // A cubic without interior knots has 4 vertices and each interior knot adds one, so the wanted
    // {0.5, 0.5, 0.7} must report 7.
    EXPECT_EQ(4 + (int)r.want.size(), m) << r.name;
    // Written over the first vector, which has room.
    std::vector<double> out = a.knot;
    // The count from the first call sizes the buffer. It has to grow before the second call, and
    // data() is read afterwards because resizing may move the array, which is both first input and
    // output there.
    out.resize(4 + m - 2);
    ASSERT_EQ(m, AF_MergeKnotVectors(4, ca, out.data(), cb, b.knot.data(), tol, out.data()));
    const std::vector<double> in = Interior(4, m, out.data());
    ASSERT_EQ(r.want.size(), in.size()) << r.name;
    for (size_t i = 0; i < in.size(); i++) EXPECT_NEAR(r.want[i], in[i], 1e-15) << r.name;
    EXPECT_EQ(0.0, out[0]);
    EXPECT_EQ(1.0, out.back());
  }
  MessageCapture cap;
  // The domain ends sit at index 3, where a has 1 and b has 2. Merging does not rescale, so
  // different domains are refused.
  const double a[] = {0, 0, 0, 1, 1, 1}, b[] = {0, 0, 0, 2, 2, 2};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MergeKnotVectors(4, 4, a, 4, b, tol, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(aKnot0[cv_count0-1] != aKnot1[cv_count1-1])) failed", cap.Last());
  // Here both domains are [0, 1]. The mismatch is in the outer knot at index 0, -1 against 0,
  // which gets past the domain check and is caught by the tolerance comparison.
  const double c[] = {-1, 0, 0, 1, 1, 1};
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MergeKnotVectors(4, 4, a, 4, c, tol, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(fabs(aKnot0[i0] - aKnot1[i1]) > tolerance)) failed", cap.Last());
}

// Points of a curve at n+1 parameters spread over its domain.
std::vector<std::vector<double>> Samples(const AF_NURB &c, int n = 50) {
  double t0, t1;
  AF_GetNurbDomain(&c, &t0, &t1);
  std::vector<std::vector<double>> out;
  // Samples are taken at fractions i/n of the domain, both ends included. Equal indices therefore
  // still name the same point after a linear change of domain, which lets curves be compared
  // before and after it.
  for (int i = 0; i <= n; i++) {
    std::vector<double> p(c.dim);
    AF_EvNurbPoint(&c, 0, t0 + (t1 - t0) * i / n, p.data());
    out.push_back(p);
  }
  return out;
}

void ExpectSameShape(const std::vector<std::vector<double>> &a,
                     const std::vector<std::vector<double>> &b, const char *name) {
  // A fatal assertion in a helper returns from the helper alone, which is enough here to keep the
  // loops from indexing past a shorter list.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++)
    for (size_t d = 0; d < a[i].size(); d++) EXPECT_NEAR(a[i][d], b[i][d], 1e-13) << name << i;
}

// Three curves of orders 4, 3 and 2, one of them rational, are brought to a common domain and then
// to common rationality. Their samples are recorded first and compared after each of the two
// stages.
TEST(CompatibleCurves, DomainAndRationality) {
  std::mt19937_64 rng(71);
  OwnedNurb c[3] = {RandomCurve(rng, 3, 0, 4, {0.5}), RandomCurve(rng, 3, 1, 3, {0.2}, 0.0, 4.0),
                    RandomCurve(rng, 3, 0, 2, {0.5}, 1.0, 2.0)};
  // These are shallow copies: their cv and knot pointers still lead to arrays owned by c, so c has
  // to outlive them and must not be resized meanwhile.
  AF_NURB N[3] = {c[0].n, c[1].n, c[2].n};
  std::vector<std::vector<std::vector<double>>> before;
  for (const AF_NURB &n : N) before.push_back(Samples(n));
  // Passing equal bounds requests no particular interval. The domains have lengths 1, 4 and 1, so
  // the second curve sets the result.
  ASSERT_EQ(0, AF_MakeNurbsDomainCompatible(0.0, 0.0, 3, N));  // the longest: [0, 4]
  for (const AF_NURB &n : N) {
    double t0, t1;
    AF_GetNurbDomain(&n, &t0, &t1);
    EXPECT_EQ(0.0, t0);
    EXPECT_EQ(4.0, t1);
  }
  ASSERT_EQ(0, AF_MakeNurbsDomainCompatible(-1.0, 1.0, 3, N));
  for (int i = 0; i < 3; i++) ExpectSameShape(before[i], Samples(N[i]), "domain");
  // Rationality: the polynomial curves get unit weights (grown arrays).
  AF_NURB H[3];
  for (int i = 0; i < 3; i++) {
    H[i] = N[i];
    // Vertices are packed with dim coordinates plus a weight if rational. The first curve has 5
    // vertices of 3 doubles, 15 in all, and needs 20 once weights are added.
    const size_t nc = (size_t)N[i].cv_count * (N[i].dim + N[i].is_rat);
    // The vertex array has to come from malloc because the routine may reallocate it, which would
    // be invalid for memory owned by a vector. The knot pointers stay shared with N.
    H[i].cv = static_cast<double *>(malloc(nc * sizeof(double)));
    memcpy(H[i].cv, N[i].cv, nc * sizeof(double));
  }
  ASSERT_EQ(0, AF_MakeNurbsRationalCompatible(3, H, 1));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(1, H[i].is_rat);
    ExpectSameShape(before[i], Samples(H[i]), "rational");
    free(H[i].cv);
  }
}

TEST(CompatibleCurves, PiecewiseReparametrisation) {
  // Cubic with knots 0 0 0 1 1 1 3 3 3 (a kink run ending at index 4):
  // map the kink to 2 and the end to 5.
  double knot[] = {0, 0, 0, 1, 1, 1, 3, 3, 3};
  const int kinks[] = {4};
  // There is one target per kink and a last one for the domain end, so this list is one longer
  // than the list of kinks.
  const double target[] = {2.0, 5.0};
  ASSERT_EQ(0, AF_ReparamKnotsPiecewise(1, kinks, target, 4, 7, knot));
  // The pieces stretch separately: [0, 1] becomes [0, 2] and [1, 3] becomes [2, 5]. The run of
  // equal knots moves as a block and keeps its multiplicity.
  const double want[] = {0, 0, 0, 2, 2, 2, 5, 5, 5};
  for (int i = 0; i < 9; i++) EXPECT_EQ(want[i], knot[i]) << i;
  // Interior knots of each piece map linearly; the start shifts to 0.
  double k2[] = {1, 1, 1.5, 2, 2, 3, 4, 4};  // order 3, 7 vertices
  const int kk[] = {4};
  const double tt[] = {4.0, 10.0};
  ASSERT_EQ(0, AF_ReparamKnotsPiecewise(1, kk, tt, 3, 7, k2));
  // The piece [1, 2] goes to [0, 4], taking 1.5 to 2, and [2, 4] goes to [4, 10], taking 3 to 7.
  const double w2[] = {0, 0, 2, 4, 4, 7, 10, 10};
  for (int i = 0; i < 8; i++) EXPECT_NEAR(w2[i], k2[i], 1e-15) << i;
}

// A polyline through the given 2D points, parametrised by index.
OwnedNurb Polyline(const std::vector<std::pair<double, double>> &p) {
  // At order 2 the knot count equals the vertex count, so each point gets one knot. Binding comes
  // last, when both arrays have their final size.
  OwnedNurb c;
  for (size_t i = 0; i < p.size(); i++) {
    c.cv.insert(c.cv.end(), {p[i].first, p[i].second});
    c.knot.push_back((double)i);
  }
  c.Bind(2, 0, 2);
  return c;
}

TEST(AlignKinks, CornersMeetCommonBreakpoints) {
  // Two open polylines with three corners each (sides of different
  // lengths), one with two corners, and a smooth circle.
  OwnedNurb a = Polyline({{0, 0}, {1, 0}, {1, 2}, {0, 2}, {0, 3}});
  OwnedNurb b = Polyline({{0, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 4}});
  OwnedNurb c = Polyline({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  OwnedNurb circle = UnitCircle();
  circle.n.dim = 3;
  AF_NURB N[4] = {a.n, b.n, c.n, circle.n};
  // Both outputs start at values the call must replace, so an untouched count or pointer shows up
  // in the assertions.
  int K = -1;
  double *params = nullptr;
  ASSERT_EQ(0, AF_AlignNurbKinks(0.99, 4, N, &K, &params));
  ASSERT_EQ(3, K);
  ASSERT_NE(nullptr, params);
  // Breakpoints from the longest pieces of a and b: 3, 2, 1, 3.
  const double targets[3] = {3, 5, 6};
  for (int j = 0; j < 3; j++) EXPECT_NEAR(targets[j], params[j], 1e-12);
  // The breakpoint array is handed to the caller, who releases it with free.
  free(params);
  for (const AF_NURB &n : N) {
    double t0, t1;
    AF_GetNurbDomain(&n, &t0, &t1);
    EXPECT_NEAR(0.0, t0, 1e-15);
    EXPECT_NEAR(9.0, t1, 1e-12);
  }
  for (int j = 0; j < 3; j++) {
    // At order 2 the knot at index j + 1 belongs to the vertex with that index, which is corner j
    // counted from the start.
    EXPECT_NEAR(targets[j], N[0].knot[j + 1], 1e-12);
    EXPECT_NEAR(targets[j], N[1].knot[j + 1], 1e-12);
  }
  // c's corners (scaled running lengths 2/6 and 4/6 of 9: 3 and 6) take the
  // breakpoints 3 and 6.
  EXPECT_NEAR(3.0, N[2].knot[1], 1e-12);
  EXPECT_NEAR(6.0, N[2].knot[2], 1e-12);
  // The corners themselves did not move.
  double P[2];
  // Parameter 5 is the second breakpoint, so evaluating b there must return its second corner, (3,
  // 1).
  AF_EvNurbPoint(&N[1], 0, 5.0, P);
  EXPECT_NEAR(3.0, P[0], 1e-12);
  EXPECT_NEAR(1.0, P[1], 1e-12);
  MessageCapture cap;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_AlignNurbKinks(0.99, 0, N, &K, nullptr));
  EXPECT_EQ("ILLEGAL INPUT: (!(count < 1 || !N)) failed", cap.Last());
}

// When both polylines have the same number of corners their knots must match bit for bit, hence
// the exact comparison. A null pointer for the breakpoints is accepted.
TEST(AlignKinks, AllLinesShareTheReferenceKnots) {
  OwnedNurb a = Polyline({{0, 0}, {1, 0}, {1, 1}});
  OwnedNurb b = Polyline({{0, 0}, {5, 0}, {5, 5}});
  // Equal sides with unequal knot spans of 10 and 20 cannot be matched by one linear scaling, so
  // the corner has to be moved on its own. Binding again attaches the record to the replaced
  // knots.
  b.knot = {0, 10, 30};
  b.Bind(2, 0, 2);
  AF_NURB N[2] = {a.n, b.n};
  int K = 0;
  ASSERT_EQ(0, AF_AlignNurbKinks(0.99, 2, N, &K, nullptr));
  EXPECT_EQ(1, K);
  for (int i = 0; i < 3; i++) EXPECT_EQ(N[0].knot[i], N[1].knot[i]);
}

}  // namespace

namespace {

// A curve in malloc'd arrays that the compatibility routines may grow.
AF_NURB HeapCopy(const OwnedNurb &c) {
  // The caller owns both new arrays and must free them through the record, since a routine that
  // grows an array can change the pointer.
  AF_NURB n = c.n;  // counts only: the arrays are copied from the vectors
  n.cv = static_cast<double *>(malloc(c.cv.size() * sizeof(double)));
  n.knot = static_cast<double *>(malloc(c.knot.size() * sizeof(double)));
  memcpy(n.cv, c.cv.data(), c.cv.size() * sizeof(double));
  memcpy(n.knot, c.knot.data(), c.knot.size() * sizeof(double));
  return n;
}

// Runs the whole chain of order, domain, rationality and knots on heap copies, while the reference
// samples come from the untouched originals.
TEST(CompatibleCurves, KnotVectorsBecomeIdenticalAndShapesStay) {
  std::mt19937_64 rng(72);
  const struct {
    const char *name;
    double shape_tol;  // knots merged within the tolerance move the curve a little
    std::vector<OwnedNurb> curves;
  } rows[] = {
      {"two cubics", 1e-12, {RandomCurve(rng, 3, 0, 4, {0.5}), RandomCurve(rng, 3, 0, 4, {0.25, 0.5})}},
      {"orders, domains, rationality", 1e-12,
       {RandomCurve(rng, 3, 0, 3, {0.3, 0.3}), RandomCurve(rng, 3, 1, 4, {1.0, 2.0}, 0.0, 4.0),
        RandomCurve(rng, 3, 0, 2, {0.5, 0.9})}},
      {"nearly equal knots", 1e-7, {RandomCurve(rng, 2, 0, 4, {0.5}), RandomCurve(rng, 2, 0, 4, {0.5 + 1e-9})}},
  };
  for (const auto &r : rows) {
    const int count = (int)r.curves.size();
    std::vector<AF_NURB> N;
    std::vector<std::vector<std::vector<double>>> before;
    for (const OwnedNurb &c : r.curves) {
      // The rows hold copies: point their records at their own arrays.
      AF_NURB view = c.n;
      view.cv = const_cast<double *>(c.cv.data());
      view.knot = const_cast<double *>(c.knot.data());
      N.push_back(HeapCopy(c));
      before.push_back(Samples(view, 60));
    }
    ASSERT_EQ(0, AF_MakeNurbsCompatible(1e-6, count, N.data(), 1, 1)) << r.name;
    for (int i = 0; i < count; i++) {
      EXPECT_EQ(N[0].order, N[i].order) << r.name;
      ASSERT_EQ(N[0].cv_count, N[i].cv_count) << r.name;
      EXPECT_EQ(N[0].is_rat, N[i].is_rat) << r.name;
      // The comparison is exact although merging has a tolerance: 0.5 and 0.5 + 1e-9 must end up
      // as one stored value in both curves.
      for (int k = 0; k < N[0].order + N[0].cv_count - 2; k++)
        EXPECT_EQ(N[0].knot[k], N[i].knot[k]) << r.name << " knot " << k;
      const auto after = Samples(N[i], 60);
      for (size_t s = 0; s < after.size(); s++)
        for (size_t d = 0; d < after[s].size(); d++)
          EXPECT_NEAR(before[i][s][d], after[s][d], r.shape_tol) << r.name << " curve " << i;
    }
    for (AF_NURB &n : N) {
      free(n.cv);
      free(n.knot);
    }
  }
}

// With zero tolerance the curve with 5 vertices gains the knot 0.25 and reaches 6, the count the
// other one already has.
TEST(CompatibleCurves, TwoCubicsGetTheUnionOfTheirKnots) {
  std::mt19937_64 rng(73);
  OwnedNurb a = RandomCurve(rng, 3, 0, 4, {0.5}), b = RandomCurve(rng, 3, 0, 4, {0.25, 0.5});
  AF_NURB N[2] = {HeapCopy(a), HeapCopy(b)};
  ASSERT_EQ(0, AF_MakeNurbsKnotCompatible(0.0, 2, N, 1, 1));
  EXPECT_EQ(6, N[0].cv_count);
  EXPECT_EQ((std::vector<double>{0.25, 0.5}), Interior(4, 6, N[0].knot));
  for (AF_NURB &n : N) {
    free(n.cv);
    free(n.knot);
  }
}

// The two interior knots of b are 1e-7 apart, distinct but closer than the tolerance of 1e-6, so
// the merge cannot tell them apart and returns -4. An empty set and an order below 2 are refused
// next.
TEST(CompatibleCurves, Refusals) {
  std::mt19937_64 rng(74);
  OwnedNurb a = RandomCurve(rng, 3, 0, 4, {0.5}), b = RandomCurve(rng, 3, 0, 4, {0.3, 0.3 + 1e-7});
  AF_NURB N[2] = {HeapCopy(a), HeapCopy(b)};
  MessageCapture cap;
  EXPECT_EQ(-4, AF_MakeNurbsKnotCompatible(1e-6, 2, N, 1, 1));
  EXPECT_EQ("AF_MakeNurbsKnotCompatible: knots too close together.", cap.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeNurbsCompatible(1e-6, 0, N, 1, 1));
  EXPECT_EQ("ILLEGAL INPUT: (count >= 1 && N != NULL) failed", cap.Last());
  N[1].order = 1;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_MakeNurbsOrderCompatible(2, N, 1, 1));
  EXPECT_EQ("ILLEGAL INPUT: (N[i].order >= 2) failed", cap.Last());
  N[1].order = 4;
  for (AF_NURB &n : N) {
    free(n.cv);
    free(n.knot);
  }
}

}  // namespace
