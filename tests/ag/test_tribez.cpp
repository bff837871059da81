// Triangular Bezier patches: corners and derivatives of exact patches,
// points and derivatives of degrees 1 to 6 (polynomial and rational)
// against the Bernstein sum done in sympy (tests/data/tribez_sympy.txt),
// the limit at a vanishing weight, iso curves in three directions against
// the patch, the box, the visit, and the stream with its golden bytes and
// its refusals of outside input.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"

namespace {

// The patch gets its own copy of the net, so the vector may die after the call. The size of P is
// not checked against the other arguments: it must be (d + 1)(d + 2) / 2 points of dim + rat
// doubles each. A polynomial cubic in 3-D has 10 points and needs 30 doubles, the rational one 40.
AG_TRIBEZIER *NewPatch(int d, int dim, int rat, const std::vector<double> &P) {
  AG_TRIBEZIER *p = static_cast<AG_TRIBEZIER *>(ag_ob_new(AG_ID_TRIBEZIER));
  p->degree = (unsigned)d;
  p->dim = (unsigned)dim;
  p->rat = (unsigned)rat;
  p->P = (double *)ag_mem_alloc(P.size() * sizeof(double));
  memcpy(p->P, P.data(), P.size() * sizeof(double));
  return p;
}

// Owns one patch for the length of a test. ASSERT_ macros return from the test in the middle, and
// the destructor still deletes the patch then. Copying is disabled because two owners would delete
// the same object twice.
struct PatchPtr {
  AG_TRIBEZIER *p;
  explicit PatchPtr(AG_TRIBEZIER *q) : p(q) {}
  ~PatchPtr() { ag_ob_delete_as(&p); }
  PatchPtr(const PatchPtr &) = delete;
  PatchPtr &operator=(const PatchPtr &) = delete;
  AG_TRIBEZIER *get() const { return p; }
};

/* A cubic in 3-D whose point P(i, j, l) is (j + 2 l, l * l - i, i + j * l). */
std::vector<double> CubicNet() {
  std::vector<double> P;
  // Row n holds the points with j + l = n, and l rises within the row, so P(i, j, l) is point n(n
  // + 1) / 2 + l. The corners of a cubic are therefore points 0, 6 and 9, which the corner test
  // relies on.
  for (int n = 0; n <= 3; n++)
    for (int l = 0; l <= n; l++) {
      const int j = n - l, i = 3 - n;
      P.push_back(j + 2.0 * l);
      P.push_back(l * l - (double)i);
      P.push_back(i + (double)j * l);
    }
  return P;
}

// Lays the six output vectors end to end in out, three doubles apart: the point, the u and v
// derivatives, then the three second derivatives. This stride fits 3-D patches; a patch of another
// dimension needs its own pointers, as the sympy test builds them. n is the highest derivative
// order asked for, and the evaluator's own return code is passed on.
int Eval(AG_OB *ob, double u, double v, int n, double *out /* 6 x 3 */) {
  double *P[6];
  for (int i = 0; i < 6; i++) P[i] = out + 3 * i;
  return ag_eval2_side(u, v, ob, 1, n, P);
}

TEST(TriBezier, CubicCornersAndFirstPartial) {
  PatchPtr p(NewPatch(3, 3, 0, CubicNet()));
  const std::vector<double> net = CubicNet();
  double S[18];
  struct Row {
    double u, v;
    int index;
  };
  // Each row pairs a corner of the parameter triangle with the net point it must reproduce: u = 1
  // gives P(0,3,0), point 6, and v = 1 gives P(0,0,3), point 9.
  for (const Row &r : {Row{0, 0, 0}, Row{1, 0, 6}, Row{0, 1, 9}}) {
    ASSERT_EQ(Eval(p.get(), r.u, r.v, 0, S), 0);
    for (int x = 0; x < 3; x++) EXPECT_DOUBLE_EQ(S[x], net[3 * r.index + x]);
  }
  // With this net P0 is (0, -3, 3) and P1 is (1, -2, 2), so Su must be 3 (1, 1, -1) = (3, 3, -3).
  ASSERT_EQ(Eval(p.get(), 0, 0, 1, S), 0);
  // Su(0, 0) = 3 (P(2,1,0) - P(3,0,0)); P(2,1,0) is point 1.
  for (int x = 0; x < 3; x++) EXPECT_DOUBLE_EQ(S[3 + x], 3 * (net[3 + x] - net[x]));
  // Orders above 2 are refused, as six output vectors have no room for third derivatives.
  EXPECT_EQ(Eval(p.get(), 0.2, 0.2, 3, S), -1);
}

TEST(TriBezier, LinearPatchIsItsTriangle) {
  const std::vector<double> net = {1, 0, 0, 3, 1, 0, 0, 2, 5};  // P0, P(0,1,0), P(0,0,1)
  PatchPtr p(NewPatch(1, 3, 0, net));
  double S[18];
  // The barycentric weights are 1 - u - v, u and v, here 0.25, 0.25 and 0.5. In a linear patch the
  // first derivatives are plain edge vectors and all second derivatives must be exactly zero,
  // hence EXPECT_EQ without a tolerance.
  ASSERT_EQ(Eval(p.get(), 0.25, 0.5, 2, S), 0);
  for (int x = 0; x < 3; x++) {
    EXPECT_DOUBLE_EQ(S[x], 0.25 * net[x] + 0.25 * net[3 + x] + 0.5 * net[6 + x]);
    EXPECT_DOUBLE_EQ(S[3 + x], net[3 + x] - net[x]);
    EXPECT_DOUBLE_EQ(S[6 + x], net[6 + x] - net[x]);
    EXPECT_EQ(S[9 + x], 0.0);
    EXPECT_EQ(S[12 + x], 0.0);
    EXPECT_EQ(S[15 + x], 0.0);
  }
}

TEST(TriBezier, UnitWeightsEvaluateAsThePolynomial) {
  const std::vector<double> net = CubicNet();
  std::vector<double> hom;
  // Rational points are stored homogeneous with the weight last. With weight 1 the coordinates
  // stay as they are, so both patches describe the same surface.
  for (size_t i = 0; i < net.size(); i += 3) hom.insert(hom.end(), {net[i], net[i + 1], net[i + 2], 1.0});
  PatchPtr poly(NewPatch(3, 3, 0, net)), rat(NewPatch(3, 3, 1, hom));
  double A[18], B[18];
  ASSERT_EQ(Eval(poly.get(), 0.3, 0.45, 2, A), 0);
  // The return codes differ although the surfaces agree: at order 2 the polynomial patch answers 0
  // and the rational one 2.
  ASSERT_EQ(Eval(rat.get(), 0.3, 0.45, 2, B), 2);
  for (int i = 0; i < 18; i++) EXPECT_NEAR(A[i], B[i], 1e-12) << i;
}

/* One patch of tribez_sympy.txt with its rows. */
struct SympyCase {
  int degree = 0, dim = 0, rat = 0;
  std::string label;
  std::vector<double> P;
  // One "at" line: the parameters, the expected return code and the expected outputs, stored one
  // vector after another with dim numbers each.
  struct Row {
    double u, v;
    int result;
    std::vector<double> values;
  };
  std::vector<Row> rows;
};

std::vector<SympyCase> SympyCases() {
  const Bytes bytes = DataFile("tribez_sympy.txt");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<SympyCase> cases;
  std::string line;
  // Each line is read by its first word, and lines with another tag are skipped. A "case" line
  // opens a new entry that the following "P" and "at" lines fill, so it must come before them:
  // cases.back() needs an entry to exist.
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "case") {
      cases.emplace_back();
      words >> cases.back().degree >> cases.back().dim >> cases.back().rat >> cases.back().label;
    } else if (tag == "P") {
      for (double x; words >> x;) cases.back().P.push_back(x);
    } else if (tag == "at") {
      SympyCase::Row r;
      words >> r.u >> r.v >> r.result;
      // Reads numbers up to the end of the line, so the count is not stored in the file. The test
      // compares it with the count it expects.
      for (double x; words >> x;) r.values.push_back(x);
      cases.back().rows.push_back(r);
    }
  }
  return cases;
}

// Evaluates every patch at its listed parameters and compares return code and values. The counts
// of cases and of checked rows are asserted too, because a data file that parsed to nothing would
// otherwise pass with no comparison made.
TEST(TriBezier, MatchesTheBernsteinSumOfSympy) {
  const std::vector<SympyCase> cases = SympyCases();
  ASSERT_EQ(cases.size(), 15u);
  int checked = 0;
  for (const SympyCase &c : cases) {
    PatchPtr p(NewPatch(c.degree, c.dim, c.rat, c.P));
    for (const SympyCase::Row &r : c.rows) {
      // Rows expecting 1 are asked for first derivatives alone, and their data hold three vectors
      // (S, Su, Sv) instead of six. The other rows are evaluated to order 2.
      const int n = r.result == 1 ? 1 : 2;
      std::vector<double> out(6 * (size_t)c.dim, 0.0);
      double *P[6];
      for (int i = 0; i < 6; i++) P[i] = out.data() + i * c.dim;
      ASSERT_EQ(ag_eval2_side(r.u, r.v, p.get(), 1, n, P), r.result)
          << c.label << " d " << c.degree << " at " << r.u << " " << r.v;
      const size_t count = (size_t)(n == 1 ? 3 : 6) * (size_t)c.dim;
      ASSERT_EQ(r.values.size(), count);
      for (size_t i = 0; i < count; i++) {
        // The tolerance is relative for values above 1 and absolute below: an expected 250 allows
        // an error of 2.5e-9, an expected 0.01 allows 1e-11.
        const double scale = fabs(r.values[i]) > 1 ? fabs(r.values[i]) : 1.0;
        EXPECT_NEAR(out[i], r.values[i], 1e-11 * scale)
            << c.label << " d " << c.degree << " rat " << c.rat << " at " << r.u << " "
            << r.v << " output " << i / c.dim;
      }
      checked++;
    }
    // At the vanishing weight the second derivatives are not available.
    if (c.label == "zero_corner") {
      std::vector<double> out(6 * (size_t)c.dim, 0.0);
      double *P[6];
      for (int i = 0; i < 6; i++) P[i] = out.data() + i * c.dim;
      EXPECT_EQ(ag_eval2_side(0, 0, p.get(), 1, 2, P), -1);
    }
  }
  // Twelve cases of seven rows and three of two make the fifteen cases and 90 rows.
  EXPECT_EQ(checked, 12 * 7 + 3 * 2);
}

// Calls the quotient step directly with hand-made homogeneous vectors, three coordinates and then
// the weight. That reaches the return codes for poles and missing inputs without having to build a
// patch for each.
TEST(TriBezier, RationalLimitsAndPoles) {
  double S[3], Su[3], Sv[3];
  // A homogeneous point at infinity: weight 0, coordinates not.
  const double A[4] = {1, 0, 0, 0}, Au[4] = {0, 0, 0, 1}, Av[4] = {0, 0, 0, 0};
  EXPECT_EQ(ag_tribez_rat_derivs(3, A, Au, Av, nullptr, nullptr, nullptr, S, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            -2);
  // Weight and its derivatives all vanish: no limit.
  const double Z[4] = {0, 0, 0, 0};
  EXPECT_EQ(ag_tribez_rat_derivs(3, Z, Av, Av, nullptr, nullptr, nullptr, S, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            -1);
  // A limit along u; an output without its inputs gives 0.
  const double Bu[4] = {2, 4, 6, 2};
  // Su is asked for here, but at a vanishing weight it needs second derivatives, which are null.
  // The code is 0, yet S is still filled in with the limit.
  EXPECT_EQ(ag_tribez_rat_derivs(3, Z, Bu, nullptr, nullptr, nullptr, nullptr, S, Su,
                                 nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(S[1], 2.0);
  // The same input without the request for Su gives 1, so the code depends on which outputs are
  // asked for.
  EXPECT_EQ(ag_tribez_rat_derivs(3, Z, Bu, nullptr, nullptr, nullptr, nullptr, S, nullptr,
                                 nullptr, nullptr, nullptr, nullptr),
            1);
  // An ordinary weight of 2 gives S = (1, 2, 3). Sv is asked for without Av, so the code is 0
  // while S is still valid.
  const double W[4] = {2, 4, 6, 2};
  EXPECT_EQ(ag_tribez_rat_derivs(3, W, nullptr, nullptr, nullptr, nullptr, nullptr, S,
                                 nullptr, Sv, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(S[2], 3.0);
}

// ---------------------------------------------------------------------------
// Iso curves
// ---------------------------------------------------------------------------

/* The patch point of an iso curve's parameter s in direction dir at t. */
void PatchPointOfIso(AG_OB *p, int dir, double t, double s, double *S) {
  // Direction 1 holds u at t, direction 2 holds v at t, and direction 0 holds 1 - u - v at t with
  // v running. For dir 0, t = 0.3 and s = 0.2 the point is u = 0.5, v = 0.2.
  const double u = dir == 1 ? t : dir == 2 ? s : 1.0 - t - s;
  const double v = dir == 1 ? s : dir == 2 ? t : s;
  ag_eval2_0(u, v, p, S);
}

TEST(TriBezier, IsoCurvesFollowThePatch) {
  const std::vector<SympyCase> cases = SympyCases();
  for (const SympyCase &c : cases) {
    if (c.label != "bernstein") continue;
    PatchPtr p(NewPatch(c.degree, c.dim, c.rat, c.P));
    // One slot serves all nine curves of a case. The returned spline is the one in the slot, so
    // each curve must be used before the next call, and a single ag_ret_bez at the end gives it
    // back.
    AG_SPLINE *bs = nullptr;
    for (int dir = 0; dir < 3; dir++)
      for (double t : {0.0, 0.3, 0.75}) {
        AG_SPLINE *iso = ag_tribez_iso(p.get(), t, dir, &bs);
        ASSERT_NE(iso, nullptr);
        ASSERT_EQ(iso, bs);
        EXPECT_EQ(iso->m, c.degree);
        EXPECT_EQ(iso->rat, c.rat ? -1 : 0);
        double dom[2];
        ASSERT_EQ(ag_domain(iso, dom), 0);
        EXPECT_EQ(dom[0], 0.0);
        // Inside the triangle the running parameter stops at 1 - t, so at t = 0.75 the curve ends
        // at 0.25.
        EXPECT_DOUBLE_EQ(dom[1], 1.0 - t);
        for (double f : {0.0, 0.2, 0.5, 0.9, 1.0}) {
          // The fractions are scaled to that domain, so that both ends and the inside are sampled
          // for each t; f = 1 lands on the far edge of the triangle.
          const double s = f * (1.0 - t);
          double C[4] = {0, 0, 0, 0}, S[4] = {0, 0, 0, 0};
          ASSERT_GE(ag_eval1_0(s, iso, C), 0);
          PatchPointOfIso(p.get(), dir, t, s, S);
          for (int x = 0; x < c.dim; x++)
            EXPECT_NEAR(C[x], S[x], 1e-12 * (1 + fabs(S[x])))
                << "d " << c.degree << " rat " << c.rat << " dir " << dir << " t " << t;
        }
      }
    ag_ret_bez(&bs);
  }
}

TEST(TriBezier, IsoSlotAndLimits) {
  PatchPtr p(NewPatch(3, 3, 0, CubicNet()));
  // This goes through the general iso function instead of the slot version, and the curve is the
  // caller's to delete.
  AG_OB *iso = ag_iso_crv(p.get(), 0.3, 1);
  ASSERT_NE(iso, nullptr);
  double C[3], S[3];
  ASSERT_GE(ag_eval1_0(0.5, iso, C), 0);
  ag_eval2_0(0.3, 0.5, p.get(), S);
  for (int x = 0; x < 3; x++) EXPECT_NEAR(C[x], S[x], 1e-12);
  ag_ob_delete(&iso);
  // At t = 1 the curve would shrink to a corner with a domain of length zero, so no curve is
  // returned. The next two calls cover a direction outside 0 to 2 and a t just below 0.
  EXPECT_EQ(ag_iso_crv(p.get(), 1.0, 1), nullptr);
  EXPECT_EQ(ag_tribez_iso(p.get(), 0.5, 3, nullptr), nullptr);
  EXPECT_EQ(ag_tribez_iso(p.get(), -1e-9, 0, nullptr), nullptr);
  // A spline that does not fit is given back and replaced.
  AG_SPLINE *wrong = ag_get_bez(2, 0, AG_BEZIER, 3);
  AG_SPLINE *got = ag_tribez_iso(p.get(), 0.0, 2, &wrong);
  ASSERT_NE(got, nullptr);
  // The slot itself is updated to the replacement, so returning it once at the end is enough.
  EXPECT_EQ(got, wrong);
  EXPECT_EQ(got->m, 3);
  ag_ret_bez(&wrong);
}

TEST(TriBezier, VisitShowsBoundaryAndInteriorCurves) {
  PatchPtr p(NewPatch(2, 3, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 1, 1, 1, 1, 0, 2, 0}));
  // Static, because a lambda can become a plain function pointer only if it captures nothing, and
  // a static local needs no capture. It is set to zero by a separate statement so that a repeated
  // run starts fresh.
  static int spans;
  spans = 0;
  // Callback and iso mode outlive the test, so the earlier values are kept and put back at the
  // end. Curves of a degree 2 patch arrive with order 3, which is what the callback counts.
  AG_BEZ_CALLBACK before = ag_set_bez_callback([](int order, double *) {
    spans += order == 3;
    return 0;
  });
  const int mode = ag_get_iso_mode();
  ag_set_iso_mode(2);
  EXPECT_EQ(ag_ob_visit(p.get()), 0);
  EXPECT_EQ(spans, 9);  // three boundaries and two curves in each direction
  ag_set_iso_mode(0);
  spans = 0;
  EXPECT_EQ(ag_ob_visit(p.get()), 0);
  EXPECT_EQ(spans, 3);
  ag_set_iso_mode(mode);
  ag_set_bez_callback(before);
}

// ---------------------------------------------------------------------------
// Box, copy, compare, print
// ---------------------------------------------------------------------------

TEST(TriBezier, BoxCopyCompare) {
  // Rational: point 2 has weight 0 (counts as 1), point 1 weight 2.
  PatchPtr p(NewPatch(1, 3, 1, {1, -1, 0, 1, 4, 2, 6, 2, 5, 5, 5, 0}));
  double lo[3], hi[3];
  ASSERT_EQ(ag_box_get(p.get(), lo, hi), 0);
  EXPECT_EQ(lo[0], 1.0);
  EXPECT_EQ(lo[1], -1.0);
  EXPECT_EQ(hi[0], 5.0);
  EXPECT_EQ(hi[2], 5.0);
  const double m[3] = {-9, -9, -9};
  // Sets the lower corner by hand and passes null for the upper one. The stored box is then
  // returned as set, until ag_box_update computes it again from the points and lo[2] goes back to
  // 0.
  EXPECT_EQ(ag_box_set(p.get(), m, nullptr), 0);
  ASSERT_EQ(ag_box_get(p.get(), lo, hi), 0);
  EXPECT_EQ(lo[2], -9.0);
  EXPECT_EQ(ag_box_update(p.get()), 0);
  ASSERT_EQ(ag_box_get(p.get(), lo, hi), 0);
  EXPECT_EQ(lo[2], 0.0);
  AG_OB *c = ag_ob_copy(p.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ag_compare(c, p.get()), 0);
  // Changing a coordinate of the copy must leave the original alone. If they shared the points,
  // the comparison would still find them equal.
  static_cast<AG_TRIBEZIER *>(c)->P[5] += 1e-3;
  EXPECT_EQ(ag_compare(c, p.get()), AG_COMPARE_OFFSET + 5);
  // The points still differ, but the difference in type is the one reported, so it is found first.
  static_cast<AG_TRIBEZIER *>(c)->type = 7;
  EXPECT_EQ(ag_compare(c, p.get()), AG_COMPARE_OFFSET + 4);
  EXPECT_EQ(ag_check(c), 0);
  // The size counts the points as well: three points of four doubles.
  EXPECT_EQ(ag_ob_size(c), (long)sizeof(AG_TRIBEZIER) + 12 * (long)sizeof(double));
  ag_ob_delete(&c);
  EXPECT_STREQ(ag_class(AG_ID_TRIBEZIER)->messages->check[0],
               "0: 1 (number of valid AG_TRIBEZIER ag_check() messages)");
  EXPECT_STREQ(ag_message(AG_ID_TRIBEZIER, 505), "5: Different control point values");
}

TEST(TriBezier, PrintRowByRow) {
  PatchPtr p(NewPatch(1, 2, 0, {0, 0, 1.5, 0, 0, 2}));
  p.get()->type = 4;
  PrintCapture capture;
  ag_ob_print(p.get(), 2);
  const std::string &t = capture.text();
  EXPECT_NE(t.find("->dim             2\n->type            4\n->degree          1\n"
                   "->rat             0  (not rational)\n->P              "),
            std::string::npos)
      << t;
  // Points are printed one net row to a line, so line n has one point more than the line before
  // it.
  EXPECT_NE(t.find("\n[ 0 0 ]\n[ 1.5 0 ][ 0 2 ]\n"), std::string::npos) << t;
}

// ---------------------------------------------------------------------------
// Stream
// ---------------------------------------------------------------------------

TEST(TriBezier, StreamGoldenBytesAndRoundTrip) {
  PatchPtr p(NewPatch(1, 1, 0, {1.0, 2.0, -0.5}));
  p.get()->type = 200;
  bool ok = false;
  const Bytes bytes = StreamBytes(p.get(), &ok);
  ASSERT_TRUE(ok);
  const std::string head = "AG_TRIBEZIER";
  // The class name and its terminator take 13 bytes, the four integer fields 16 and the point data
  // 48, in all 77. The three doubles fill 24 of those 48 bytes and the rest is filler.
  ASSERT_EQ(bytes.size(), head.size() + 1 + 16 + 4 * 3 * 4);
  const Bytes fields(bytes.begin() + 13, bytes.begin() + 29);
  // Dim, degree, rat and type as 4-byte integers, high byte first; type 200 is C8.
  EXPECT_EQ(Hex(fields), "00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 C8");
  const Bytes first(bytes.begin() + 29, bytes.begin() + 37);
  EXPECT_EQ(Hex(first), "00 00 00 00 3F F0 00 00");  // 1.0, low half first
  EXPECT_EQ(bytes, DataFile("ag_tribez.ag"));
  ObPtr back = ReadStream(bytes);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(ag_compare(back.get(), p.get()), 0);
  // The memory image is a second way out and back, and must give an equal patch as well.
  ObPtr image = ReadImage(MemImage(p.get()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(ag_compare(image.get(), p.get()), 0);
  // A rational cubic in 3-D.
  std::vector<double> hom;
  const std::vector<double> net = CubicNet();
  for (size_t i = 0; i < net.size(); i += 3)
    hom.insert(hom.end(), {net[i] * 0.5, net[i + 1] * 0.5, net[i + 2] * 0.5, 0.5});
  PatchPtr r(NewPatch(3, 3, 1, hom));
  ObPtr rback = ReadStream(StreamBytes(r.get()));
  ASSERT_NE(rback, nullptr);
  EXPECT_EQ(ag_compare(rback.get(), r.get()), 0);
}

TEST(TriBezier, StreamRefusals) {
  AG_TRIBEZIER *zero = static_cast<AG_TRIBEZIER *>(ag_ob_new(AG_ID_TRIBEZIER));
  bool ok = true;
  // Writing an unfilled patch must report failure. ok starts as true, so the false has to come
  // from the call.
  const Bytes none = StreamBytes(zero, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(none.size(), 13u);  // the class name alone
  ag_ob_delete_as(&zero);
  const Bytes good = DataFile("ag_tribez.ag");
  ASSERT_FALSE(good.empty());
  // dim, degree, rat, type out of their fields.
  struct Row {
    size_t at;
    unsigned char value;
  };
  // The fields start at bytes 13, 17, 21 and 25. The rows make dim 0 and 16, degree 0 and 257 (01
  // 01), rat 2, type 456 (01 C8), and a type with its top bit set.
  for (const Row &r : {Row{16, 0}, Row{16, 16}, Row{20, 0}, Row{19, 1}, Row{24, 2},
                       Row{27, 1}, Row{25, 0x80}}) {
    Bytes b = good;
    b[r.at] = r.value;
    EXPECT_EQ(ReadStream(b), nullptr) << r.at << " " << (int)r.value;
  }
  // Truncated in the coordinates and in the filler.
  for (size_t cut : {good.size() - 1, good.size() - 12, (size_t)40})
    EXPECT_EQ(ReadStream(Bytes(good.begin(), good.begin() + (long)cut)), nullptr) << cut;
  // Degree 255 in 15 dimensions announces 4 MB of points but gives none.
  Bytes big(good.begin(), good.begin() + 29);
  big[16] = 15;
  big[20] = 255;
  EXPECT_EQ(ReadStream(big), nullptr);
}

}  // namespace
