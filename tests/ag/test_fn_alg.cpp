// Spline-function algebra: the continuity test at knots (codes, resuming
// from the cursor after each jump, parametric against tangent continuity,
// homogeneous coordinates) and the control-point combination.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>
#include <vector>

#include "ag/ag.h"
#include "af_malloc_fail.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

/* A polyline with corners at 1 and 2 and a straight joint at 3. */
SplinePtr Polyline() {
  // One control point per knot, so each span's velocity is the difference of its end points:
  // (1,0), (0,1), (1,0), (1,0). It jumps at 1 and at 2 and stays equal across 3.
  return SplinePtr(MakeSpline(2, 1, {0, 1, 2, 3, 4}, {0, 0, 1, 0, 1, 1, 2, 1, 3, 1}));
}

/* Two quadratic Bezier pieces joined at 1 (double knot); P2 lies on the
 * segment P1 P3 at the fraction f: C1 for f = 1/2, G1 otherwise. */
SplinePtr Joined(double f, int rat = 0) {
  // The derivative just before the joint is 2(P2 - P1) = 2f(2,1), and just after it 2(P3 - P2) =
  // 2(1-f)(2,1). For f = 0.5 both are (2,1); for f = 0.3 they are (1.2,0.6) and (2.8,1.4), so the
  // direction is the same but the speed differs.
  const double P1[2] = {1, 1}, P3[2] = {3, 2};
  const double P2[2] = {P1[0] + f * (P3[0] - P1[0]), P1[1] + f * (P3[1] - P1[1])};
  std::vector<double> pts = {0, 0, P1[0], P1[1], P2[0], P2[1], P3[0], P3[1], 4, 0};
  if (rat) {
    std::vector<double> w;
    // With unit weights, plain and weight-multiplied coordinates are the same numbers, so one
    // point list serves both rational storages.
    for (size_t k = 0; k < pts.size(); k += 2) w.insert(w.end(), {pts[k], pts[k + 1], 1.0});
    pts = w;
  }
  return SplinePtr(MakeSpline(2, 2, {0, 0, 1, 1, 2, 2}, pts, rat));
}

TEST(BsContAtKnots, Codes) {
  SplinePtr p = Polyline();
  // A tolerance out of range gives -2. It may not be negative, and in mode 1, where it is an
  // angle, it must stay below a right angle.
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), -1e-9, 0), -2);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0.5 * AG_PI, 1), -2);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 2.0, 1), -2);
  // The accepted modes are -1, 0 and 1; the nearest values outside them, 2 and -2, give -3.
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 2), -3);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, -2), -3);
  // The search looks at knots after the cursor, so a cursor already on the last node leaves
  // nothing to test.
  p->node = p->noden;
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), -1) << "cursor at the end";
  // Unclamped cubic: the node before node0 lies before the domain.
  SplinePtr u(MakeSpline(1, 3, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 0, 1, 0}));
  ASSERT_NE(u, nullptr);
  u->node = u->node0->prev;
  EXPECT_EQ(ag_bs_cont_at_knots(u.get(), 0, 0), -1);
  // A null cursor is valid, unlike one outside the domain, and makes the search start at the
  // beginning.
  u->node = nullptr;
  EXPECT_EQ(ag_bs_cont_at_knots(u.get(), 0, 0), 1) << "simple knots of a cubic";
  SplinePtr one(MakeClamped(2, 2, {0, 0, 1, 1, 2, 0}));
  EXPECT_EQ(ag_bs_cont_at_knots(one.get(), 0, 0), 1) << "one span";
}

// A result of 0 leaves the cursor on the knot of the jump, so repeating the same call steps
// through the corners one by one. Once no jump is left the result is 1 and the cursor goes back to
// where that call found it, here the corner at 2.
TEST(BsContAtKnots, ResumesFromTheCursorAtEachJump) {
  SplinePtr p = Polyline();
  p->node = nullptr;
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), 0);
  EXPECT_EQ(*p->node->t, 1.0);
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), 0);
  EXPECT_EQ(*p->node->t, 2.0);
  AG_CNODE *at = p->node;
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 0, 0), 1) << "straight at 3";
  EXPECT_EQ(p->node, at) << "the cursor is restored";
  // A tolerance that covers the corners' jumps (|(1,0) - (0,1)|^2 = 2).
  p->node = p->node0;
  // The jump has length sqrt(2), about 1.414, which is below 1.5, while its square 2 is above it.
  // The expected 1 therefore also pins down that the tolerance is a length and not a squared
  // length.
  EXPECT_EQ(ag_bs_cont_at_knots(p.get(), 1.5, 0), 1);
}

TEST(BsContAtKnots, ParametricAgainstTangent) {
  struct Case {
    double f;
    int rat;
    int mode;
    double tol;
    int result;
  };
  // Columns are f, storage, mode, tolerance and expected result. With f = 0.3 mode 0 sees the
  // velocity jump (1.6,0.8) and fails, while mode 1 compares directions only and passes. Mode -1
  // works on homogeneous coordinates, and because the weights are 1 it must agree with mode 0; it
  // also has to accept a polynomial spline.
  const Case cases[] = {
      {0.5, 0, 0, 0, 1},   {0.3, 0, 0, 0, 0},     {0.3, 0, 1, 1e-3, 1},
      {0.5, 1, 0, 0, 1},   {0.5, -1, -1, 0, 1},   {0.3, -1, -1, 0, 0},
      {0.3, 1, 1, 1e-3, 1}, {0.5, 0, -1, 0, 1},
  };
  for (const Case &c : cases) {
    SplinePtr s = Joined(c.f, c.rat);
    s->node = s->node0;
    EXPECT_EQ(ag_bs_cont_at_knots(s.get(), c.tol, c.mode), c.result)
        << "f " << c.f << " rat " << c.rat << " mode " << c.mode;
    // The dimension and the storage flag must read the same after the call, in the homogeneous
    // mode as well.
    EXPECT_EQ(s->dim, 2);
    EXPECT_EQ(s->rat, c.rat);
  }
  // A corner of 0.1 radians passes an angle tolerance of 0.2, not of 0.05.
  const double a = 0.1;
  SplinePtr k(MakeSpline(2, 1, {0, 1, 2}, {0, 0, 1, 0, 1 + cos(a), sin(a)}));
  EXPECT_EQ(ag_bs_cont_at_knots(k.get(), 0.2, 1), 1);
  // The cursor is set back so that the second call tests the same knot at 1 as the first.
  k->node = k->node0;
  EXPECT_EQ(ag_bs_cont_at_knots(k.get(), 0.05, 1), 0);
}

// Callback for the combination tests; data points to the scale factor. The form is linear in (a,
// b) jointly, so applying it to control points gives the same curve as applying it to curve
// values, which CallbackAndRefusals depends on.
void Halve(const double *a, const double *b, void *data, double *out) {
  const double s = *(const double *)data;
  out[0] = s * (a[0] + b[0]);
  out[1] = s * (a[1] - b[1]);
}

TEST(BsFnCombCps, ModesOverTheControlPoints) {
  SplinePtr a(MakeClamped(2, 1, {1, 2, 3, 4})), b(MakeClamped(2, 1, {10, 20, 30, 40}));
  // The result overwrites the control points of a, so the three calls build on each other and
  // their order matters. The sum turns (1,2), (3,4) into (11,22), (33,44), and the difference
  // brings back (1,2), (3,4).
  ASSERT_EQ(ag_bs_fn_comb_cps(a.get(), b.get(), AG_FN_COMB_SUM, nullptr, nullptr), 0);
  EXPECT_EQ(ControlPoint(a.get(), 1)[1], 44);
  ag_bs_fn_comb_cps(a.get(), b.get(), AG_FN_COMB_DIFF, nullptr, nullptr);
  EXPECT_EQ(ControlPoint(a.get(), 1)[0], 3);
  double half = 0.5;
  ag_bs_fn_comb_cps(a.get(), b.get(), AG_FN_COMB_CALLBACK, Halve, &half);
  // Starting from the restored points: 0.5 * (1 + 10) = 5.5 in the first coordinate of point 0,
  // and 0.5 * (4 - 40) = -18 in the second coordinate of point 1.
  EXPECT_EQ(ControlPoint(a.get(), 0)[0], 5.5);
  EXPECT_EQ(ControlPoint(a.get(), 1)[1], -18);
}

}  // namespace

/* ------------------------------------------------------------------------
 * Weights, reciprocals and products against pointwise results
 * ------------------------------------------------------------------------ */
namespace {

// Returns dim coordinates with the weight already divided out, so results of different storages
// can be compared directly. A failed evaluation is recorded as a test failure, but the caller
// still gets a vector of the right size.
std::vector<double> Eval(AG_SPLINE *s, double t) {
  std::vector<double> P(s->dim);
  EXPECT_GE(ag_eval1_0(t, s, P.data()), 0) << t;
  return P;
}

/* Every node knot and stored coordinate, in order. */
std::vector<double> Snapshot(const AG_SPLINE *s) {
  // Tests compare a snapshot from before a call with one from after it, exactly, to show that an
  // operand was not changed. The degree and the cursor are not part of it.
  std::vector<double> v = NodeKnots(s);
  const int w = s->dim + (s->rat ? 1 : 0);
  for (const AG_CNODE *x = s->node0; x; x = x->next)
    if (x->Pw) v.insert(v.end(), x->Pw, x->Pw + w);
  return v;
}

/* Dense samples of the domain. */
std::vector<double> Samples(AG_SPLINE *s, int count = 97) {
  // Gives count + 1 parameters with both domain ends included. On [0, 2] the default count skips
  // the interior break 1, since i would have to be 48.5.
  double dom[2];
  ag_bs_domain(s, dom);
  std::vector<double> t;
  for (int i = 0; i <= count; i++) t.push_back(dom[0] + (dom[1] - dom[0]) * i / count);
  return t;
}

/* A scalar cubic with positive values over [0, 3] in the given storage. */
SplinePtr PositiveScalar(int rat) {
  // Six control points of degree 3 make three spans. All values and weights are positive, and a
  // spline stays within the range of its control points, so the function has no zero and its
  // reciprocal exists everywhere.
  const std::vector<double> x = {1, 3, 0.5, 2, 4, 1.5};
  const std::vector<double> w = {1, 0.5, 2, 1.5, 0.7, 1};
  std::vector<double> pts;
  for (size_t i = 0; i < x.size(); i++) {
    // Storage -1 holds the coordinate times the weight, storage 1 the plain coordinate; in both
    // the weight follows. The second point is stored as (1.5, 0.5) or (3, 0.5), and both describe
    // the same function.
    pts.push_back(rat == -1 ? x[i] * w[i] : x[i]);
    if (rat) pts.push_back(w[i]);
  }
  return SplinePtr(MakeClamped(1, 3, pts, rat));
}

/* A planar curve of two quadratic spans; rational ones in the storage. */
SplinePtr Curve(int dim, int rat) {
  // Every rational curve made here gets the same four weights, whatever its dimension or storage.
  // Tests that need operands with different weight functions must change them afterwards. Four
  // points of degree 2 give the domain [0, 2] with a simple knot at 1.
  const std::vector<double> w = {1, 0.6, 1.3, 0.9};
  std::vector<double> pts;
  for (int i = 0; i < 4; i++) {
    for (int c = 0; c < dim; c++) {
      const double x = 0.5 * i + c * (i % 2 ? 1.0 : -0.5) + 0.25 * c * c;
      pts.push_back(rat == -1 ? x * w[i] : x);
    }
    if (rat) pts.push_back(w[i]);
  }
  return SplinePtr(MakeClamped(dim, 2, pts, rat));
}

TEST(BsFnAlg, WeightFunction) {
  for (int rat : {0, 1, -1}) {
    SplinePtr f = PositiveScalar(rat);
    std::vector<double> before = Snapshot(f.get());
    SplinePtr w(ag_bs_fn_weight(f.get()));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->rat, 0);
    EXPECT_EQ(w->dim, 1);
    EXPECT_EQ(NodeKnots(w.get()), NodeKnots(f.get()));
    // The weights become the control points of an ordinary scalar polynomial spline, and 0.5 is
    // the second weight of PositiveScalar. A polynomial input counts as having weight 1
    // everywhere.
    EXPECT_EQ(ControlPoint(w.get(), 1)[0], rat ? 0.5 : 1.0);
    EXPECT_EQ(Snapshot(f.get()), before);
  }
}

TEST(BsFnAlg, ReciprocalTimesFunctionIsOne) {
  for (int rat : {0, 1, -1}) {
    SplinePtr f = PositiveScalar(rat);
    std::vector<double> before = Snapshot(f.get());
    SplinePtr r(ag_bs_fn_recip_hom(f.get()));
    ASSERT_NE(r, nullptr);
    // With f = N/W the reciprocal is W/N, which needs a weight even when f is polynomial, so the
    // result is homogeneous for every input storage.
    EXPECT_EQ(r->rat, -1);
    SplinePtr one(ag_bs_fn_prod(f.get(), r.get(), AG_FN_PROD_SCALAR, nullptr, nullptr, 0));
    ASSERT_NE(one, nullptr) << rat;
    EXPECT_EQ(one->next, nullptr);
    EXPECT_EQ(one->prev, nullptr);
    for (double t : Samples(f.get())) {
      EXPECT_NEAR(Eval(r.get(), t)[0], 1.0 / Eval(f.get(), t)[0], 1e-13) << rat << " " << t;
      EXPECT_NEAR(Eval(one.get(), t)[0], 1.0, 1e-13) << rat << " " << t;
    }
    EXPECT_EQ(Snapshot(f.get()), before);
  }
  SplinePtr c = Curve(2, 0);
  EXPECT_EQ(ag_bs_fn_recip_hom(c.get()), nullptr) << "not one-dimensional";
}

TEST(BsFnAlg, SelfDotIsTheSquaredLength) {
  for (int rat : {0, 1, -1}) {
    SplinePtr c = Curve(3, rat);
    std::vector<double> before = Snapshot(c.get());
    // The same object is passed as both factors, so the product has to cope with aliased operands
    // and still leave them unchanged. The degrees add up: 2 + 2 = 4.
    SplinePtr d(ag_bs_fn_prod(c.get(), c.get(), AG_FN_PROD_DOT, nullptr, nullptr, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m, 4);
    EXPECT_EQ(d->dim, 1);
    for (double t : Samples(c.get())) {
      std::vector<double> X = Eval(c.get(), t);
      EXPECT_NEAR(Eval(d.get(), t)[0], ag_v_len2(X.data(), 3), 1e-12) << rat << " " << t;
    }
    EXPECT_EQ(Snapshot(c.get()), before);
  }
  SplinePtr a = Curve(2, 0), b = Curve(3, 0);
  EXPECT_EQ(ag_bs_fn_prod(a.get(), b.get(), AG_FN_PROD_SCALAR, nullptr, nullptr, 0), nullptr)
      << "no one-dimensional factor";
  // The remaining refusals: a dot product needs equal dimensions (here 2 and 3), a cross product
  // needs dimension 3, and the callback mode needs a function.
  EXPECT_EQ(ag_bs_fn_prod(a.get(), b.get(), AG_FN_PROD_DOT, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(ag_bs_fn_prod(a.get(), a.get(), AG_FN_PROD_CROSS, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(ag_bs_fn_prod(a.get(), a.get(), AG_FN_PROD_CALLBACK, nullptr, nullptr, 2), nullptr);
}

/* A bilinear form for mode 0: (a0 b1 - a1 b0, a0 b0). */
void Wedge(const double *a, const double *b, void *data, double *out) {
  (void)data;
  // Both values are computed before out is written, so out may overlap a or b. Two coordinates are
  // read from each factor, which is why the callback mode is tried only with dimensions of at
  // least 2.
  const double x = a[0] * b[1] - a[1] * b[0], y = a[0] * b[0];
  out[0] = x;
  out[1] = y;
}

TEST(BsFnAlg, BezierProductsOfEveryModeAndDegree) {
  // One-span factors of different degrees over one span.
  struct Factor {
    int dim, m, rat;
  };
  const Factor factors[] = {{1, 2, 0}, {1, 3, -1}, {3, 1, 0}, {3, 2, 1}, {3, 3, -1}, {2, 2, 1}};
  auto make = [](const Factor &f, int seed) {
    std::vector<double> pts;
    for (int i = 0; i <= f.m; i++) {
      // The weights cycle through 0.7, 0.9 and 1.1 and stay positive. The seed shifts the cycle,
      // so the two factors of a pair do not share a weight function.
      const double w = f.rat ? 0.7 + 0.2 * ((i + seed) % 3) : 1.0;
      for (int c = 0; c < f.dim; c++) {
        const double x = sin(1.3 * i + 0.7 * c + seed) + 0.3;
        pts.push_back(f.rat == -1 ? x * w : x);
      }
      if (f.rat) pts.push_back(w);
    }
    // m knots at 0.5 followed by m at 2 make a single Bezier span over [0.5, 2], so an error in
    // scaling by the span length would not be hidden by a unit interval.
    std::vector<double> knots(2 * f.m, 0.5);
    for (int k = f.m; k < 2 * f.m; k++) knots[k] = 2.0;
    return SplinePtr(MakeSpline(f.dim, f.m, knots, pts, f.rat));
  };
  int checked = 0;
  for (const Factor &fa : factors)
    for (const Factor &fb : factors) {
      SplinePtr a = make(fa, 1), b = make(fb, 2);
      // The loop walks the mode constants as consecutive integers from the callback mode to the
      // componentwise mode.
      for (int mode = AG_FN_PROD_CALLBACK; mode <= AG_FN_PROD_COMPONENTS; mode++) {
        // Repeats the dimension rule of each mode, so that only valid pairs reach the product and
        // a null result is always an error.
        const bool fits = mode == AG_FN_PROD_SCALAR ? (fa.dim == 1 || fb.dim == 1)
                          : mode == AG_FN_PROD_CROSS ? (fa.dim == 3 && fb.dim == 3)
                          : mode == AG_FN_PROD_CALLBACK ? (fa.dim >= 2 && fb.dim >= 2)
                                                         : fa.dim == fb.dim;
        if (!fits) continue;
        SplinePtr p(ag_bs_fn_prod(a.get(), b.get(), mode, Wedge, nullptr, 2));
        ASSERT_NE(p, nullptr) << mode;
        EXPECT_EQ(p->m, fa.m + fb.m);
        // One rational factor is enough to make the product rational, and it is then stored
        // homogeneously even if that factor uses storage 1.
        EXPECT_EQ(p->rat, fa.rat || fb.rat ? -1 : 0);
        for (double t : Samples(a.get(), 31)) {
          std::vector<double> A = Eval(a.get(), t), B = Eval(b.get(), t), P = Eval(p.get(), t);
          std::vector<double> want(p->dim);
          if (mode == AG_FN_PROD_SCALAR) {
            // The scalar factor may stand on either side; if both factors have dimension 1 the
            // first is taken, which makes no difference to the product.
            const std::vector<double> &s = fa.dim == 1 ? A : B, &v = fa.dim == 1 ? B : A;
            for (int c = 0; c < p->dim; c++) want[c] = s[0] * v[c];
          } else if (mode == AG_FN_PROD_DOT) {
            want[0] = ag_v_dot(A.data(), B.data(), fa.dim);
          } else if (mode == AG_FN_PROD_CROSS) {
            ag_v_cross(A.data(), B.data(), want.data());
          } else if (mode == AG_FN_PROD_COMPONENTS) {
            for (int c = 0; c < p->dim; c++) want[c] = A[c] * B[c];
          } else {
            Wedge(A.data(), B.data(), nullptr, want.data());
          }
          for (int c = 0; c < p->dim; c++)
            EXPECT_NEAR(P[c], want[c], 1e-12) << "mode " << mode << " t " << t;
        }
        checked++;
      }
    }
  // Guards against a condition that silently skips most pairs. Over the 36 pairs the scalar mode
  // fits 20, the cross product 9, the callback 16, and the dot and componentwise modes 14 each, 73
  // in all.
  EXPECT_GT(checked, 40);
}

TEST(BsFnAlg, ProductsOfMultiSpanFactorsWithOneKnotVector) {
  // Degrees 2 and 3 over the breaks 0, 1, 2 (a double knot where it is
  // needed for the cubic to share the breaks).
  SplinePtr a = Curve(2, -1);
  SplinePtr s(MakeSpline(1, 3, {0, 0, 0, 1, 2, 2, 2}, {1, 2, -1, 0.5, 3}));
  ASSERT_NE(s, nullptr);
  SplinePtr p(ag_bs_fn_sprod(a.get(), s.get()));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m, 5);
  // The interior knot 1 occurs five times, and n counts the four empty intervals between its
  // copies as well as the two real spans. That gives n + m = 11 control points: two Bezier pieces
  // of degree 5 sharing one point.
  EXPECT_EQ(p->n, 1 + 5) << "one joint of full multiplicity";
  for (double t : Samples(a.get())) {
    std::vector<double> A = Eval(a.get(), t), S = Eval(s.get(), t), P = Eval(p.get(), t);
    for (int c = 0; c < 2; c++) EXPECT_NEAR(P[c], S[0] * A[c], 1e-12) << t;
  }
}

}  // namespace

/* ------------------------------------------------------------------------
 * Derivatives
 * ------------------------------------------------------------------------ */
namespace {

TEST(BsFnDeriv, CollinearEqualSpeedLinearIsOneConstantSpan) {
  // Each segment has velocity (1,2), the last one too: (2,4) over a parameter length of 2. The
  // derivative is a constant, stored with degree 1 and two equal control points, and the interior
  // knots vanish.
  SplinePtr p(MakeSpline(2, 1, {0, 1, 2, 4}, {0, 0, 1, 2, 2, 4, 4, 8}));
  std::vector<double> before = Snapshot(p.get());
  SplinePtr d(ag_bs_fn_deriv(p.get()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->n, 1);
  EXPECT_EQ(d->m, 1);
  EXPECT_EQ(NodeKnots(d.get()), (std::vector<double>{0, 4}));
  EXPECT_EQ(ControlPoint(d.get(), 0)[1], 2);
  EXPECT_EQ(ControlPoint(d.get(), 1)[0], 1);
  EXPECT_EQ(Snapshot(p.get()), before);
  EXPECT_EQ(d->next, nullptr);
}

TEST(BsFnDeriv, FullMultiplicityKnotWhereC1LosesOneNode) {
  // Two quadratic pieces joined C1 at 1 (P2 the midpoint of P1 and P3).
  SplinePtr s = Joined(0.5);
  SplinePtr d(ag_bs_fn_deriv(s.get()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m, 1);
  // Plain differencing would give 4 control points and 3 spans.
  EXPECT_EQ(d->n, 2);
  EXPECT_EQ(d->n + d->m, 3);
  EXPECT_EQ(d->next, nullptr) << "no split";
  for (double t : Samples(s.get())) {
    double P[2], D1[2];
    // Clearing the cursor keeps the position left by the previous sample out of this evaluation.
    s->node = nullptr;
    double *out[2] = {P, D1};
    ASSERT_GE(ag_eval1_side(t, s.get(), 1, 1, out), 0);
    std::vector<double> v = Eval(d.get(), t);
    EXPECT_NEAR(v[0], D1[0], 1e-13) << t;
    EXPECT_NEAR(v[1], D1[1], 1e-13) << t;
  }
}

TEST(BsFnDeriv, PolynomialDerivativesMatchEvaluation) {
  SplinePtr f = PositiveScalar(0);
  SplinePtr c = Curve(3, 0);
  for (AG_SPLINE *s : {f.get(), c.get()}) {
    SplinePtr d(ag_bs_fn_deriv(s));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m, s->m - 1);
    // The cubic is C2: its second derivative is one spline too.
    SplinePtr dd(s->m == 3 ? ag_bs_fn_deriv(d.get()) : nullptr);
    if (s->m == 3) {
      ASSERT_NE(dd, nullptr);
    }
    for (double t : Samples(s)) {
      std::vector<double> P(s->dim), D1(s->dim), D2(s->dim);
      double *out[3] = {P.data(), D1.data(), D2.data()};
      ASSERT_GE(ag_eval1_side(t, s, 1, 2, out), 0);
      std::vector<double> v = Eval(d.get(), t);
      for (int k = 0; k < s->dim; k++) EXPECT_NEAR(v[k], D1[k], 1e-12) << t;
      if (!dd) continue;
      std::vector<double> w = Eval(dd.get(), t);
      for (int k = 0; k < s->dim; k++) EXPECT_NEAR(w[k], D2[k], 1e-11) << t;
    }
  }
}

/* The chain's splines in order; checks the links both ways and the null
 * ends. */
std::vector<AG_SPLINE *> Chain(AG_SPLINE *d) {
  // The pointers are borrowed; ownership stays with the caller. The argument must be the head of
  // the chain and not null, since its prev link is read first.
  std::vector<AG_SPLINE *> v;
  EXPECT_EQ(d->prev, nullptr);
  for (AG_SPLINE *x = d; x; x = x->next) {
    if (!v.empty()) {
      EXPECT_EQ(x->prev, v.back());
    }
    v.push_back(x);
  }
  return v;
}

void DeleteChain(AG_SPLINE *d) {
  while (d) {
    // The successor is read before the spline is freed, and both links are cleared so that each
    // spline is released as a single, unlinked one. A null chain is accepted and does nothing.
    AG_SPLINE *next = d->next;
    d->next = d->prev = nullptr;
    ag_db_bs(&d);
    d = next;
  }
}

// Lets a smart pointer own a whole chain through its head, so the pieces are also freed when an
// ASSERT leaves the test early.
struct ChainDeleter {
  void operator()(AG_SPLINE *d) const { DeleteChain(d); }
};
typedef std::unique_ptr<AG_SPLINE, ChainDeleter> ChainPtr;

TEST(BsFnDeriv, PolylineWithCornersIsAChainOfConstantPieces) {
  // Corners at 1 and 2; straight and equally fast across 3.
  SplinePtr p = Polyline();
  std::vector<double> before = Snapshot(p.get());
  ChainPtr d(ag_bs_fn_deriv(p.get()));
  ASSERT_NE(d, nullptr);
  std::vector<AG_SPLINE *> c = Chain(d.get());
  ASSERT_EQ(c.size(), 3u);
  // Four spans give three pieces: the last two have the same velocity, so they merge into one
  // piece over [2, 4].
  const double dom[3][2] = {{0, 1}, {1, 2}, {2, 4}};
  const double vel[3][2] = {{1, 0}, {0, 1}, {1, 0}};
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(c[k]->m, 1);
    EXPECT_EQ(c[k]->n, 1) << k;
    EXPECT_EQ(NodeKnots(c[k]), (std::vector<double>{dom[k][0], dom[k][1]})) << k;
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) EXPECT_EQ(ControlPoint(c[k], i)[j], vel[k][j]) << k;
  }
  EXPECT_EQ(Snapshot(p.get()), before);
  // The snapshot does not cover the cursor, so its position is checked separately.
  EXPECT_EQ(p->node, p->node0);
}

// At the joint the derivative jumps from (1.2,0.6) to (2.8,1.4), which one continuous linear
// spline cannot represent. The result is therefore a chain with one piece per side, each keeping
// its own part of the parameter range.
TEST(BsFnDeriv, JumpingQuadraticIsCutIntoTwoPieces) {
  SplinePtr s = Joined(0.3);
  ChainPtr d(ag_bs_fn_deriv(s.get()));
  ASSERT_NE(d, nullptr);
  std::vector<AG_SPLINE *> c = Chain(d.get());
  ASSERT_EQ(c.size(), 2u);
  for (int k = 0; k < 2; k++) {
    EXPECT_EQ(c[k]->m, 1);
    double dom[2];
    ag_bs_domain(c[k], dom);
    EXPECT_EQ(dom[0], k);
    EXPECT_EQ(dom[1], k + 1);
    // Evaluated from inside the piece, so the side at the jump is its own.
    for (double t : Samples(c[k], 20)) {
      double P[2], D1[2];
      double *out[2] = {P, D1};
      s->node = nullptr;
      // The first piece is compared with the derivative from the left and the second with the one
      // from the right. At t = 1 this selects the value that belongs to the piece.
      ASSERT_GE(ag_eval1_side(t, s.get(), k == 0 ? -1 : 1, 1, out), 0);
      std::vector<double> v = Eval(c[k], t);
      EXPECT_NEAR(v[0], D1[0], 1e-13) << t;
      EXPECT_NEAR(v[1], D1[1], 1e-13) << t;
    }
  }
}

/* The quarter circle from (1, 0) to (0, 1) as one rational quadratic
 * span in the given storage, and its derivative in closed form. */
SplinePtr QuarterCircle(int rat) {
  // The middle control point (1,1) has weight sqrt(0.5). Storage 1 holds it as (1, 1, c), and
  // storage -1 as (c, c, c).
  const double c = sqrt(0.5);
  if (rat == 1) return SplinePtr(MakeClamped(2, 2, {1, 0, 1, 1, 1, c, 0, 1, 1}, 1));
  return SplinePtr(MakeClamped(2, 2, {1, 0, 1, c, c, c, 0, 1, 1}, -1));
}

void QuarterCircleDeriv(double t, double D[2]) {
  // Nx, Ny and W are the numerators and the weight in the Bernstein basis, and the quotient rule
  // does the rest. At t = 0: W = 1, dNx = dW = 2c - 2 and dNy = 2c, so D = (0, sqrt(2)), the
  // upward tangent at (1, 0).
  const double c = sqrt(0.5), u = 1 - t;
  const double Nx = u * u + 2 * c * t * u, Ny = 2 * c * t * u + t * t;
  const double W = u * u + 2 * c * t * u + t * t;
  const double dNx = -2 * u + 2 * c * (u - t), dNy = 2 * c * (u - t) + 2 * t;
  const double dW = -2 * u + 2 * c * (u - t) + 2 * t;
  D[0] = (dNx * W - Nx * dW) / (W * W);
  D[1] = (dNy * W - Ny * dW) / (W * W);
}

TEST(BsFnDeriv, RationalCircleArcIsHomogeneousOfDoubleDegree) {
  for (int rat : {1, -1}) {
    SplinePtr s = QuarterCircle(rat);
    std::vector<double> before = Snapshot(s.get());
    SplinePtr d(ag_bs_fn_deriv(s.get()));
    ASSERT_NE(d, nullptr) << rat;
    EXPECT_EQ(d->rat, -1);
    // The derivative (N'W - NW') / W^2 has the squared weight as its denominator, so degree 2
    // becomes 4.
    EXPECT_EQ(d->m, 4);
    EXPECT_EQ(d->dim, 2);
    EXPECT_EQ(d->next, nullptr);
    EXPECT_EQ(d->prev, nullptr);
    for (double t : Samples(s.get(), 40)) {
      double D[2];
      QuarterCircleDeriv(t, D);
      std::vector<double> v = Eval(d.get(), t), P = Eval(s.get(), t);
      EXPECT_NEAR(v[0], D[0], 1e-13) << t;
      EXPECT_NEAR(v[1], D[1], 1e-13) << t;
      EXPECT_NEAR(v[0] * P[0] + v[1] * P[1], 0.0, 1e-13) << "tangent of a circle";
    }
    EXPECT_EQ(Snapshot(s.get()), before);
  }
}

TEST(BsFnDeriv, RationalSplineOfTwoSpansMatchesEvaluation) {
  // The knot at 1 is simple and the weights are positive, so the derivative is continuous there
  // and the result is one spline, not a chain.
  SplinePtr s = Curve(3, 1);
  SplinePtr d(ag_bs_fn_deriv(s.get()));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->rat, -1);
  for (double t : Samples(s.get())) {
    std::vector<double> P(3), D1(3);
    double *out[2] = {P.data(), D1.data()};
    s->node = nullptr;
    ASSERT_GE(ag_eval1_side(t, s.get(), 1, 1, out), 0);
    std::vector<double> v = Eval(d.get(), t);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(v[k], D1[k], 1e-11) << t;
  }
}

/* Samples of a and b against their combination r, value by value:
 * r = a + b (op 1) or a - b (op 2). */
void ExpectCombination(AG_SPLINE *a, AG_SPLINE *b, AG_SPLINE *r, int op, double tol) {
  // Both operands must share a domain, because the parameters come from a alone. Any op other than
  // 1 is checked as a difference, which lets callers pass AG_FN_COMB_SUM or AG_FN_COMB_DIFF
  // directly.
  for (double t : Samples(a)) {
    std::vector<double> A = Eval(a, t), B = Eval(b, t), R = Eval(r, t);
    for (int k = 0; k < a->dim; k++)
      EXPECT_NEAR(R[k], op == 1 ? A[k] + B[k] : A[k] - B[k], tol) << t << " " << k;
  }
}

TEST(BsFnComb, SumsAndDifferencesOfDifferentKnotsDegreesAndWeights) {
  // Quadratic breaks 0, 1, 2 against cubic breaks 0, 0.5, 2.
  SplinePtr cubic(MakeSpline(2, 3, {0, 0, 0, 0.5, 2, 2, 2}, {0, 1, 1, 3, 2, -1, 3, 0, 4, 2}));
  ASSERT_NE(cubic, nullptr);
  struct Case {
    int rat_a, rat_b, op;
  };
  const Case cases[] = {{0, 0, 1}, {0, 0, 2}, {1, 0, 2}, {-1, 0, 1}, {0, -1, 2}, {1, -1, 2}};
  for (const Case &k : cases) {
    SplinePtr a = Curve(2, k.rat_a);
    SplinePtr other = Curve(2, k.rat_b == 0 ? 0 : k.rat_b);
    // A polynomial second operand is the cubic, so knots and degree differ from those of a. A
    // rational one is a second Curve, so only the weights differ.
    AG_SPLINE *b = k.rat_b == 0 ? cubic.get() : other.get();
    // A rational second operand gets weights of its own.
    if (k.rat_b) {
      int i = 0;
      for (AG_CNODE *x = b->node0; x; x = x->next, i++) {
        // All three homogeneous coordinates are scaled by 1, 1.2, 1.4, 1.6, which keeps the points
        // and changes the weights to 1, 0.72, 1.82, 1.44. Without this both rational operands
        // would have the same weight function. It relies on storage -1, the only rational storage
        // used for b in the table.
        const double w = 1.0 + 0.2 * i;
        for (int c = 0; c < 2; c++) x->Pw[c] *= w;
        x->Pw[2] *= w;
      }
    }
    std::vector<double> sa = Snapshot(a.get()), sb = Snapshot(b);
    SplinePtr r(ag_bs_fn_comb(a.get(), b, k.op, nullptr, nullptr));
    ASSERT_NE(r, nullptr) << k.rat_a << " " << k.rat_b;
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(r->prev, nullptr);
    EXPECT_EQ(r->rat, k.rat_a || k.rat_b ? -1 : 0);
    ExpectCombination(a.get(), b, r.get(), k.op, 1e-12);
    EXPECT_EQ(Snapshot(a.get()), sa);
    EXPECT_EQ(Snapshot(b), sb);
  }
}

TEST(BsFnComb, EqualWeightsCombineTheNumeratorsOnly) {
  SplinePtr a = Curve(2, -1), b = Curve(2, -1);
  // Adding twice the weight to the homogeneous y moves b up by 2 and keeps its weights, so a - b
  // is the constant (0, -2). With a common weight, N1/W - N2/W = (N1 - N2)/W needs no product and
  // the degree stays 2.
  for (AG_CNODE *x = b->node0; x; x = x->next) x->Pw[1] += 2 * x->Pw[2];
  SplinePtr r(ag_bs_fn_diff(a.get(), b.get()));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rat, -1);
  EXPECT_EQ(r->m, 2) << "no product by the weights";
  ExpectCombination(a.get(), b.get(), r.get(), 2, 1e-13);
}

/* Gives the homogeneous spline the weights w (one per control point),
 * its Cartesian points kept. */
void SetWeights(AG_SPLINE *bs, const std::vector<double> &w) {
  size_t i = 0;
  for (AG_CNODE *x = bs->node0; x && i < w.size(); x = x->next, i++) {
    // The old weight must still be in place here, as it is divided out, so the new one is stored
    // after the loop. A coordinate 0.3 with weight 0.6 becomes 0.65 when the weight is set to 1.3,
    // and the point stays at 0.5. This requires storage -1 and nonzero old weights.
    for (int c = 0; c < bs->dim; c++) x->Pw[c] *= w[i] / x->Pw[bs->dim];
    x->Pw[bs->dim] = w[i];
  }
}

TEST(BsFnComb, WeightsCoincideAsSplinesNotAsStoredKnots) {
  // b has a's weight function but one more knot: after the insertion its
  // knots and weights are stored differently, yet the weights coincide
  // once both operands have one knot vector, so only the numerators are
  // combined.
  SplinePtr a = Curve(2, -1), b = Curve(2, -1);
  for (AG_CNODE *x = b->node0; x; x = x->next) x->Pw[0] -= 1.5 * x->Pw[2];
  // The knot goes in at 0.3 * 2 = 0.6. It changes the stored control points and weights of b but
  // not its curve.
  ASSERT_EQ(ag_kn_insert(0.3 * *b->noden->t, 1, b.get(), 1e-10), 1);
  SplinePtr r(ag_bs_fn_comb(a.get(), b.get(), AG_FN_COMB_SUM, nullptr, nullptr));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->m, 2) << "no product by the weights";
  ExpectCombination(a.get(), b.get(), r.get(), 1, 1e-13);
}

TEST(BsFnComb, WeightsMatchingOnlyReversedAreNotOneFunction) {
  // The coincidence test matches these weight functions in the reverse
  // direction; over one of them the sum of the numerators would be wrong,
  // so the sum takes the products by the weights.
  SplinePtr a = Curve(2, -1), b = Curve(2, -1);
  SetWeights(a.get(), {1, 0.6, 1.3, 0.9});
  SetWeights(b.get(), {0.9, 1.3, 0.6, 1});
  SplinePtr w1(ag_bs_fn_weight(a.get())), w2(ag_bs_fn_weight(b.get()));
  // Establishes the condition this test depends on: b's weight at t equals a's weight at 2 - t,
  // and the comparison reports this as -1. Only a match in the same direction allows the two
  // weights to be treated as one.
  ASSERT_EQ(ag_bs_same_geom(w1.get(), w2.get(), 0.0, nullptr), -1);
  for (int op : {AG_FN_COMB_SUM, AG_FN_COMB_DIFF}) {
    SplinePtr r(ag_bs_fn_comb(a.get(), b.get(), op, nullptr, nullptr));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rat, -1);
    EXPECT_GT(r->m, 2) << "numerators times the other weights";
    ExpectCombination(a.get(), b.get(), r.get(), op, 1e-12);
  }
}

TEST(BsFnComb, CallbackAndRefusals) {
  SplinePtr a = Curve(2, 0), b(MakeSpline(2, 3, {0, 0, 0, 0.5, 2, 2, 2},
                                          {0, 1, 1, 3, 2, -1, 3, 0, 4, 2}));
  double half = 0.5;
  SplinePtr r(ag_bs_fn_comb(a.get(), b.get(), AG_FN_COMB_CALLBACK, Halve, &half));
  ASSERT_NE(r, nullptr);
  for (double t : Samples(a.get())) {
    std::vector<double> A = Eval(a.get(), t), B = Eval(b.get(), t), R = Eval(r.get(), t);
    EXPECT_NEAR(R[0], 0.5 * (A[0] + B[0]), 1e-12) << t;
    EXPECT_NEAR(R[1], 0.5 * (A[1] - B[1]), 1e-12) << t;
  }
  SplinePtr c3 = Curve(3, 0);
  // Each call breaks one rule: unequal dimensions, an unknown mode, the callback mode without a
  // function, and a null operand. All must return null.
  EXPECT_EQ(ag_bs_fn_comb(a.get(), c3.get(), AG_FN_COMB_SUM, nullptr, nullptr), nullptr);
  EXPECT_EQ(ag_bs_fn_comb(a.get(), b.get(), 3, nullptr, nullptr), nullptr);
  EXPECT_EQ(ag_bs_fn_comb(a.get(), b.get(), AG_FN_COMB_CALLBACK, nullptr, nullptr), nullptr);
  EXPECT_EQ(ag_bs_fn_diff(nullptr, b.get()), nullptr);
}

TEST(BsFnAlg, ProductsOfFactorsWithDifferentKnots) {
  SplinePtr a = Curve(2, -1);
  SplinePtr s(MakeSpline(1, 3, {0, 0, 0, 0.5, 1.5, 2, 2, 2}, {1, 2, -1, 0.5, 3, 2}));
  ASSERT_NE(s, nullptr);
  std::vector<double> sa = Snapshot(a.get()), ss = Snapshot(s.get());
  for (int mode : {AG_FN_PROD_SCALAR, AG_FN_PROD_COMPONENTS}) {
    SplinePtr v = Curve(2, 0);
    // In scalar mode the second factor has breaks 0.5 and 1.5 against the single break 1 of a. In
    // componentwise mode it is a polynomial curve with the same knots as a, multiplied by a
    // rational one.
    AG_SPLINE *second = mode == AG_FN_PROD_SCALAR ? s.get() : v.get();
    SplinePtr p(ag_bs_fn_prod(a.get(), second, mode, nullptr, nullptr, 0));
    ASSERT_NE(p, nullptr) << mode;
    EXPECT_EQ(p->rat, -1);
    for (double t : Samples(a.get())) {
      std::vector<double> A = Eval(a.get(), t), B = Eval(second, t), P = Eval(p.get(), t);
      for (int c = 0; c < 2; c++)
        EXPECT_NEAR(P[c], A[c] * B[mode == AG_FN_PROD_SCALAR ? 0 : c], 1e-12) << t;
    }
  }
  // Domains that differ are both mapped to [0, 1].
  SplinePtr u(MakeSpline(1, 2, {5, 5, 6, 9, 9}, {1, -2, 0.5, 2}));
  ASSERT_NE(u, nullptr);
  SplinePtr q(ag_bs_fn_sprod(u.get(), a.get()));
  ASSERT_NE(q, nullptr);
  double dom[2];
  ag_bs_domain(q.get(), dom);
  EXPECT_EQ(dom[0], 0);
  EXPECT_EQ(dom[1], 1);
  for (int i = 0; i <= 50; i++) {
    const double x = i / 50.0;
    // The product's parameter x corresponds to 2x on a's domain [0, 2] and to 5 + 4x on u's domain
    // [5, 9]; x = 0.25 pairs 0.5 with 6. The operands keep their own domains, as the snapshot of a
    // confirms below.
    std::vector<double> A = Eval(a.get(), 2 * x), U = Eval(u.get(), 5 + 4 * x),
                        Q = Eval(q.get(), x);
    for (int c = 0; c < 2; c++) EXPECT_NEAR(Q[c], U[0] * A[c], 1e-12) << x;
  }
  EXPECT_EQ(Snapshot(a.get()), sa);
  EXPECT_EQ(Snapshot(s.get()), ss);
}

TEST(BsFnAlg, FailedAllocationsLeaveNothingBehind) {
  // Each allocation in turn fails: the result is null or right, the
  // operands keep their shape, and the sanitizer sees no leak.
  SplinePtr circle = QuarterCircle(1), poly = Polyline(), a = Curve(2, -1);
  SplinePtr cubic(MakeSpline(2, 3, {0, 0, 0, 0.5, 2, 2, 2}, {0, 1, 1, 3, 2, -1, 3, 0, 4, 2}));
  const std::vector<double> sc = Snapshot(circle.get()), sp = Snapshot(poly.get());
  for (int op = 0; op < 3; op++) {
    bool fired = true;
    // The failing allocation moves one further each round until a run finishes without reaching
    // it. That ends the loop, and the limit of 5000 only stops a run that never gets there, which
    // the check after the loop reports.
    for (int nth = 1; fired && nth < 5000; nth++) {
      AG_SPLINE *r = nullptr;
      {
        // The failure is armed only inside this block, so the checks that follow allocate
        // normally. Whether it fired has to be read before the object goes out of scope.
        MallocFailure fail(nth);
        if (op == 0) r = ag_bs_fn_deriv(circle.get());
        if (op == 1) r = ag_bs_fn_deriv(poly.get());
        if (op == 2) r = ag_bs_fn_diff(a.get(), cubic.get());
        fired = fail.fired();
      }
      // Null is an accepted outcome of a refused allocation. A result that is returned despite one
      // must be complete and correct.
      if (!r) continue;
      if (op == 2) {
        ExpectCombination(a.get(), cubic.get(), r, 2, 1e-12);
      } else if (op == 0) {
        double D[2];
        QuarterCircleDeriv(0.3, D);
        EXPECT_NEAR(Eval(r, 0.3)[0], D[0], 1e-13) << nth;
      } else {
        EXPECT_EQ(Chain(r).size(), 3u) << nth;
      }
      // The derivative of the polyline is a chain of three splines, so results are released as
      // chains; a single spline is a chain of one.
      DeleteChain(r);
    }
    EXPECT_FALSE(fired) << "op " << op;
  }
  EXPECT_EQ(Snapshot(circle.get()), sc);
  EXPECT_EQ(Snapshot(poly.get()), sp);
}

}  // namespace
