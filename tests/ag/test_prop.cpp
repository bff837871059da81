// Property lists and special (procedural) splines: adding and replacing
// properties, copies that share a special evaluator's data (and survive
// their source), evaluation through the evaluator, and the sampling and
// root-finding defaults of the special-spline operations.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

namespace {

/* The evaluator's private data: a circle of a radius, with counters. */
struct Circle {
  double radius;
  int frees;
  int fail;
};

int CircleEval(double t, int nd, AG_SPLINE *bs, double **out) {
  AG_SPEC_PROP *r = ag_bs_spec_prop(bs);
  const Circle *c = static_cast<const Circle *>(r->data);
  if (c->fail) return 5;
  for (int k = 0; k <= nd; k++) {
    if (!out[k]) continue;
    // k-th derivative of R (cos t, sin t, 0).
    const double a = t + k * M_PI / 2;
    out[k][0] = c->radius * cos(a);
    out[k][1] = c->radius * sin(a);
    out[k][2] = 0;
  }
  return 0;
}

int free_calls;
void CircleFree(AG_SPEC_PROP *record) {
  static_cast<Circle *>(record->data)->frees++;
  free_calls++;
}

/* A carrier cubic over [0, pi] made special with the circle evaluator. */
AG_SPLINE *SpecialArc(Circle *data) {
  AG_SPLINE *bs = MakeSpline(3, 3, {0, 0, 0, M_PI, M_PI, M_PI},
                             {1, 0, 0, 1, 1, 0, -1, 1, 0, -1, 0, 0});
  AG_SPEC_PROP *r = ag_spec_prop_new(bs, 0.0, 1, nullptr, data, CircleEval, CircleFree);
  EXPECT_EQ(ag_prop_add(&bs->prop, r, AG_PROP_SPEC_CRV, (int)sizeof(*r), 2), 1);
  return bs;
}

TEST(PropertyList, ModeOneKeepsTheFirstModeTwoReplacesIt) {
  AG_PROP *head = nullptr;
  double *first = (double *)ag_mem_alloc(sizeof(double));
  double *second = (double *)ag_mem_alloc(sizeof(double));
  ASSERT_EQ(ag_prop_add(&head, first, 32, 8, 1), 1);
  EXPECT_EQ(ag_prop_add(&head, second, 32, 8, 1), 0);
  EXPECT_EQ(ag_prop_get(&head, 32), first);
  // Mode 2: the first block is freed (the leak checker watches) and the
  // new one found.
  EXPECT_EQ(ag_prop_add(&head, second, 32, 8, 2), 1);
  EXPECT_EQ(ag_prop_get(&head, 32), second);
  EXPECT_EQ(ag_prop_take(&head, 32), second);
  EXPECT_EQ(ag_prop_get(&head, 32), nullptr);
  ag_mem_free(&second);
  EXPECT_EQ(ag_prop_add(&head, ag_mem_alloc(4), 40, 4, 5), 1);
  EXPECT_EQ(ag_prop_add(&head, ag_mem_alloc(4), 40, 4, 5), 1) << "other modes add blindly";
  ag_prop_free_all(&head);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(ag_prop_add(nullptr, nullptr, 1, 0, 0), 0);
}

TEST(SpecialSpline, EvaluatesThroughItsEvaluatorAndFailsWithIt) {
  Circle data = {2.0, 0, 0};
  SplinePtr bs(SpecialArc(&data));
  EXPECT_EQ(ag_bs_has_eval(bs.get()), 1);
  double P[3], D[3];
  ASSERT_GE(ag_eval1_1(M_PI / 3, bs.get(), P, D), 0);
  EXPECT_NEAR(P[0], 1.0, 1e-15);
  EXPECT_NEAR(P[1], sqrt(3.0), 1e-15);
  EXPECT_NEAR(D[0], -sqrt(3.0), 1e-15);
  data.fail = 1;
  double *out[1] = {P};
  bs->node = bs->node0;
  EXPECT_EQ(ag_eval_bs_core(1.0, 0, bs.get(), out), -3);
  EXPECT_LT(ag_eval1_0(1.0, bs.get(), P), 0);
  SplinePtr plain(MakeSpline(1, 1, {0, 1}, {0, 1}));
  EXPECT_EQ(ag_bs_prop_eval(0.5, 0, plain.get(), out), 2);
}

TEST(SpecialSpline, CopiesShareTheDataAndOutliveTheirSource) {
  for (int free_source_first : {1, 0}) {
    Circle data = {1.5, 0, 0};
    free_calls = 0;
    AG_SPLINE *src = SpecialArc(&data);
    AG_SPLINE *copy = ag_bs_copy_bez(src, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_bs_has_eval(copy), 1);
    for (double t : {0.0, 0.7, 2.0}) {
      double P[3], Q[3];
      ASSERT_GE(ag_eval1_0(t, src, P), 0);
      ASSERT_GE(ag_eval1_0(t, copy, Q), 0);
      for (int c = 0; c < 3; c++) EXPECT_EQ(P[c], Q[c]);
    }
    AG_SPLINE *first = free_source_first ? src : copy;
    AG_SPLINE *second = free_source_first ? copy : src;
    ag_db_bs(&first);
    EXPECT_EQ(data.frees, 0) << "the other still reads the data";
    double P[3];
    ASSERT_GE(ag_eval1_0(M_PI / 2, second, P), 0);
    EXPECT_NEAR(P[1], 1.5, 1e-15);
    if (second == copy) {
      ag_ret_bez(&second);
    } else {
      ag_db_bs(&second);
    }
    EXPECT_EQ(data.frees, 1) << "freed with the last user";
    EXPECT_EQ(free_calls, 1);
  }
}

TEST(SpecialSpline, BoxFromSamplingHoldsTheCurve) {
  Circle data = {1.0, 0, 0};
  SplinePtr bs(SpecialArc(&data));
  ag_bs_changed(bs.get());
  const AG_MMBOX *box = bs->box;
  ASSERT_NE(box, nullptr);
  EXPECT_GT(box->max[0], box->min[0]);
  for (int i = 0; i <= 200; i++) {
    double P[3];
    ag_eval1_0(M_PI * i / 200, bs.get(), P);
    for (int c = 0; c < 3; c++) {
      EXPECT_LE(box->min[c], P[c] + 1e-15);
      EXPECT_GE(box->max[c], P[c] - 1e-15);
    }
  }
  // The carrier's points say (-1..1, 0..1); the arc's top is y = 1 too,
  // but its box comes from the evaluator, padded by the sampling.
  EXPECT_NEAR(box->max[1], 1.0, 1e-3);
  EXPECT_NEAR(box->min[1], 0.0, 1e-3);
  AG_SPLINE *none = nullptr;
  EXPECT_EQ(ag_bs_box_spec(none, 0, bs->box), 1);
}

TEST(SpecialSpline, CapsuleOfAnArc) {
  Circle data = {1.0, 0, 0};
  SplinePtr bs(SpecialArc(&data));
  AG_SSX_CAPSULE cap = {};
  ASSERT_EQ(ag_bs_spec_poly(bs.get(), 0.0, M_PI / 2, &cap), 0);
  EXPECT_NEAR(cap.length, sqrt(2.0), 1e-15);
  EXPECT_NEAR(cap.axis[0], -sqrt(0.5), 1e-15);
  // The arc's distance from its chord reaches 1 - cos(pi/4).
  EXPECT_GE(cap.radius, 1 - sqrt(0.5));
  EXPECT_LT(cap.radius, 1 - sqrt(0.5) + 1e-3);
  // The tangent turns 45 degrees either way of the chord: sin^2 = 1/2.
  EXPECT_GE(cap.sin2max, 0.5 - 1e-9);
  EXPECT_EQ(ag_bs_spec_poly(bs.get(), 1.0, 1.0, &cap), 1) << "no axis";
}

TEST(SpecialSpline, SideOfAPlane) {
  Circle data = {1.0, 0, 0};
  SplinePtr bs(SpecialArc(&data));  // the upper half circle
  const double N[3] = {0, 1, 0};
  struct Row {
    double y;
    int end_mode, side;
  } rows[] = {
      {-0.5, 0, 1},  // wholly above
      {2.0, 0, -1},  // wholly below
  };
  for (const Row &r : rows) {
    const double P[3] = {0, r.y, 0};
    EXPECT_EQ(ag_bs_spec_x_pln_pts(P, N, bs.get(), r.end_mode), r.side) << r.y;
  }
  // A plane through the start only (x = 1).
  const double P[3] = {1, 0, 0}, X[3] = {1, 0, 0};
  EXPECT_EQ(ag_bs_spec_x_pln_pts(P, X, bs.get(), -1), -1);
  EXPECT_EQ(ag_bs_spec_x_pln_pts(P, X, bs.get(), 0), 0);
  EXPECT_EQ(ag_bs_spec_x_pln_pts(P, X, bs.get(), 1), 0);
  SplinePtr plain(MakeSpline(3, 1, {0, 1}, {0, -1, 0, 0, 1, 0}));
  double roots[4];
  EXPECT_EQ(ag_bs_spec_x_pln(P, N, plain.get(), roots, 4), 0) << "no property";
}

TEST(SpecialSpline, PerpendicularFeetAndRefresh) {
  Circle data = {1.0, 0, 0};
  SplinePtr bs(SpecialArc(&data));
  // From (0, 3) the only foot on the upper half circle is its top.
  const double P[3] = {0, 3, 0};
  double t[4];
  ASSERT_EQ(ag_bs_spec_pt_perp(P, bs.get(), 0.0, M_PI, t, 4), 1);
  EXPECT_NEAR(t[0], M_PI / 2, 1e-7);
  ASSERT_EQ(ag_bs_spec_refresh(bs.get()), 0);
  // node0 carries knot 0, the three nodes from noden knot pi.
  EXPECT_NEAR(ControlPoint(bs.get(), 0)[0], 1.0, 1e-15);
  for (int i = 1; i < 4; i++) EXPECT_NEAR(ControlPoint(bs.get(), i)[0], -1.0, 1e-15);
}

double Cosine(AG_SPLINE *, double t, void *) { return cos(t); }

TEST(CurveRoots, RootsComeInOrder) {
  SplinePtr bs(MakeSpline(1, 1, {0, 10}, {0, 1}));
  double t[10];
  const int n = ag_crv_fn_roots(bs.get(), Cosine, nullptr, 0.0, 10.0, 10, t);
  ASSERT_EQ(n, 3);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(t[i], M_PI / 2 + i * M_PI, 1e-7);
  // Without a callback the first coordinate: the line x = t/10 - 0.3.
  SplinePtr line(MakeSpline(1, 1, {0, 1}, {-0.3, 0.7}));
  ASSERT_EQ(ag_crv_fn_roots(line.get(), nullptr, nullptr, 0.0, 1.0, 3, t), 1);
  EXPECT_NEAR(t[0], 0.3, 1e-8);
}

}  // namespace
