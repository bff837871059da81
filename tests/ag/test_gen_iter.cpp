/* test_gen_iter.cpp: the span-local Newton driver (step fractions, span
 * limits and crossings, wrapping, the polish budget, failures) on scripted
 * problems, and the contact sphere against exact answers. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

/* A scripted one-parameter problem: proposals add `step` to the current
 * value; merits come from a table (the last entry repeats); every
 * evaluation records the parameter and its span's lower knot. */
struct Script {
  double step = 1.0;
  std::vector<double> merits;
  std::vector<double> seen_t, seen_lo;
  int fail_at = -1;
};

double span_lo(AG_ITER_CTX *c) {
  if (c->nbs) return *c->bs[0]->node->t;
  return *c->srf[0]->node->u;
}

double &param(AG_ITER_CTX *c) { return c->nbs ? c->bs_t[0] : c->srf_u[0]; }

void script_eval(AG_ITER_CTX *c) {
  Script *s = (Script *)c->data;
  const size_t k = s->seen_t.size();
  if ((int)k == s->fail_at) {
    c->status = 3;
    return;
  }
  s->seen_t.push_back(param(c));
  s->seen_lo.push_back(span_lo(c));
  c->merit = s->merits[k < s->merits.size() ? k : s->merits.size() - 1];
}

void script_propose(AG_ITER_CTX *c) {
  Script *s = (Script *)c->data;
  if (c->nbs) c->bs_t_new[0] = c->bs_t[0] + s->step;
  if (c->nsrf) {
    c->srf_u_new[0] = c->srf_u[0] + s->step;
    c->srf_v_new[0] = c->srf_v[0];
  }
}

/* A context over one spline parameter. */
struct SplineProblem {
  SplinePtr bs;
  AG_SPLINE *objs[1];
  double t[1], t_new[1];
  int closed[1] = {0};
  Script script;
  AG_ITER_CTX c = {};

  SplineProblem(const std::vector<double> &knots, const std::vector<double> &pts, double t0) {
    bs.reset(MakeSpline(1, 1, knots, pts));
    objs[0] = bs.get();
    t[0] = t0;
    c.nbs = 1;
    c.bs = objs;
    c.bs_closed = closed;
    c.bs_t = t;
    c.bs_t_new = t_new;
    c.propose = script_propose;
    c.evaluate = script_eval;
    c.data = &script;
    c.max_steps = 1;
    c.polish = 100;
  }
};

TEST(GenIterate, HalvesRejectedTrialsAndAcceptsTheFifth) {
  SplineProblem p({0, 10}, {0, 10}, 5.0);
  p.script.merits = {100.0};  // never lower
  EXPECT_EQ(ag_gen_iterate(&p.c), 1);
  // The first evaluation is the start; then trials at fractions 1, 1/2,
  // 1/4, 1/8 (rejected) and 1/16, kept although no better.
  const std::vector<double> want = {5.0, 6.0, 5.5, 5.25, 5.125, 5.0625};
  ASSERT_EQ(p.script.seen_t.size(), want.size());
  for (size_t k = 0; k < want.size(); k++) EXPECT_DOUBLE_EQ(p.script.seen_t[k], want[k]) << k;
  EXPECT_DOUBLE_EQ(p.t[0], 5.0625);
}

TEST(GenIterate, CutsAtTheSpanEndThenCrossesOnTheNextProposal) {
  SplineProblem p({0, 1, 2}, {0, 1, 2}, 0.5);
  p.script.step = 2.0;
  p.script.merits = {100, 90, 80, 70, 60};
  p.c.max_steps = 3;
  ag_gen_iterate(&p.c);
  ASSERT_EQ(p.script.seen_t.size(), 4u);
  // Cut to 1.001 and clamped to the end of [0, 1]; then into [1, 2] at its
  // lower knot; then clamped at the end of that span.
  EXPECT_DOUBLE_EQ(p.script.seen_t[1], 1.0);
  EXPECT_DOUBLE_EQ(p.script.seen_lo[1], 0.0);
  EXPECT_DOUBLE_EQ(p.script.seen_t[2], 1.0);
  EXPECT_DOUBLE_EQ(p.script.seen_lo[2], 1.0);
  EXPECT_DOUBLE_EQ(p.script.seen_t[3], 2.0);
  // The fraction that ends 0.001 of the span beyond it.
  double f = 1.0;
  ag_gen_iter_limit(0.5, 2.5, 0.0, 1.0, &f);
  EXPECT_DOUBLE_EQ(0.5 + f * 2.0, 1.001);
}

TEST(GenIterate, ClosedSurfaceWrapsPastItsLastKnot) {
  SrfPtr S = ReadSurface(GridSpec(3, 1, 1, {0, 1, 2}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  }));
  ASSERT_TRUE(S);
  AG_SURFACE *objs[1] = {S.get()};
  double u[1] = {1.9}, v[1] = {0.5}, un[1], vn[1];
  const int cu[1] = {1}, cv[1] = {0};
  Script script;
  script.merits = {100, 90, 80, 70};
  AG_ITER_CTX c = {};
  c.nsrf = 1;
  c.srf = objs;
  c.srf_closed_u = cu;
  c.srf_closed_v = cv;
  c.srf_u = u;
  c.srf_v = v;
  c.srf_u_new = un;
  c.srf_v_new = vn;
  c.propose = script_propose;
  c.evaluate = script_eval;
  c.data = &script;
  c.max_steps = 2;
  c.polish = 10;
  ag_gen_iterate(&c);
  ASSERT_EQ(script.seen_t.size(), 3u);
  EXPECT_DOUBLE_EQ(script.seen_t[1], 2.0);
  EXPECT_DOUBLE_EQ(script.seen_t[2], 0.0);
  EXPECT_DOUBLE_EQ(script.seen_lo[2], 0.0);
  // Open, it stays at the end.
  const int open[1] = {0};
  c.srf_closed_u = open;
  u[0] = 1.9;
  v[0] = 0.5;
  script.seen_t.clear();
  script.seen_lo.clear();
  ag_gen_iterate(&c);
  ASSERT_EQ(script.seen_t.size(), 3u);
  EXPECT_DOUBLE_EQ(script.seen_t[2], 2.0);
}

TEST(GenIterate, PolishCountsTrialsOnceBelowOne) {
  struct Case {
    std::vector<double> merits;
    size_t evaluations;
    int result;
  };
  const Case cases[] = {
      {{0.5, 0.4, 0.3}, 2, 0},          // below 1 from the start: one trial
      {{5, 3, 0.5, 0.4, 0.3}, 4, 0},    // best falls below 1 after trial 2
      {{5, 4, 3, 2, 1.5, 1.2, 1.1}, 7, 1},  // never below 1: budget of 6
  };
  for (const Case &k : cases) {
    SplineProblem p({0, 100}, {0, 100}, 1.0);
    p.script.step = 0.01;
    p.script.merits = k.merits;
    p.c.max_steps = 6;
    p.c.polish = 1;
    EXPECT_EQ(ag_gen_iterate(&p.c), k.result);
    EXPECT_EQ(p.script.seen_t.size(), k.evaluations);
  }
}

TEST(GenIterate, CallbackFailureGivesMinusOne) {
  for (int at : {0, 2}) {
    SplineProblem p({0, 10}, {0, 10}, 5.0);
    p.script.merits = {10, 5, 2};
    p.script.fail_at = at;
    p.c.max_steps = 5;
    EXPECT_EQ(ag_gen_iterate(&p.c), -1);
    EXPECT_NE(p.c.status, 0);
  }
}

TEST(GenIterate, LocateClassifiesAgainstTheSpan) {
  SplinePtr bs(MakeSpline(1, 1, {0, 1, 2}, {0, 1, 2}));
  struct Case {
    double t, want_t, lo;
    int side;
  };
  const Case cases[] = {
      {2.5, 2.0, 1.0, 1}, {-1.0, 0.0, 0.0, -1}, {1.0 + 5e-11, 1.0 + 5e-11, 1.0, -1},
      {1.5, 1.5, 1.0, 0}, {2.0 - 5e-11, 2.0 - 5e-11, 1.0, 1},
  };
  for (const Case &k : cases) {
    double t = k.t;
    int side = 7;
    ag_gen_iter_locate_crv(bs.get(), &t, &side);
    EXPECT_DOUBLE_EQ(t, k.want_t) << k.t;
    EXPECT_EQ(side, k.side) << k.t;
    EXPECT_DOUBLE_EQ(*bs->node->t, k.lo) << k.t;
  }
}

/* ------------------------------------------------------------------------
 * Contact spheres
 * ------------------------------------------------------------------------ */

/* The plane of coordinate `axis` = 0 over [-1, 3]^2 in the other two. */
SrfPtr CoordinatePlane(int axis) {
  return ReadSurface(GridSpec(3, 1, 1, {-1, 3}, {-1, 3}, [axis](int i, int j) {
    std::vector<double> P(3, 0.0);
    P[(axis + 1) % 3] = i ? 3.0 : -1.0;
    P[(axis + 2) % 3] = j ? 3.0 : -1.0;
    return P;
  }));
}

TEST(SrfIter, BallOfRadiusOneInTheCornerOfThreePlanes) {
  SrfPtr A = CoordinatePlane(0), B = CoordinatePlane(1), C = CoordinatePlane(2);
  AG_SURFACE *srf[3] = {A.get(), B.get(), C.get()};
  double u[3] = {0.7, 1.3, 0.8}, v[3] = {1.2, 0.6, 1.4};
  double centre[3] = {1.2, 0.9, 1.1}, radius = 1.0, residual = -1;
  int result = 9;
  const int r = ag_srf_iter(srf, u, v, 3, nullptr, nullptr, 0, nullptr, 0, &radius, centre,
                            1e-9, &residual, 6, 16, &result);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(result, 0);
  for (int c = 0; c < 3; c++) EXPECT_NEAR(centre[c], 1.0, 1e-9);
  EXPECT_NEAR(radius, 1.0, 1e-12);
  EXPECT_NEAR(residual, 0.0, 1e-12);
  // Each foot is the centre's projection onto its plane.
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(u[k], 1.0, 1e-9);
    EXPECT_NEAR(v[k], 1.0, 1e-9);
  }
}

TEST(SrfIter, TwoPointsFarApartGiveTheirMidpoint) {
  const double pts[6] = {0, 0, 0, 4, 0, 0};
  double centre[3] = {1, 5, 0}, radius = 1.5, residual;
  EXPECT_EQ(ag_srf_iter(nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, pts, 2, &radius,
                        centre, 1e-9, &residual, 4, 10, nullptr),
            0);
  EXPECT_DOUBLE_EQ(centre[0], 2.0);
  EXPECT_DOUBLE_EQ(centre[1], 0.0);
  EXPECT_DOUBLE_EQ(radius, 2.0);
  // Closer than 2 r0: the centre leaves the chord towards the given one.
  double c2[3] = {1, 5, 0}, r2 = 2.5;
  EXPECT_EQ(ag_srf_iter(nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, pts, 2, &r2, c2,
                        1e-9, &residual, 4, 10, nullptr),
            0);
  EXPECT_NEAR(ag_v_dist(c2, pts, 3), 2.5, 1e-12);
  EXPECT_NEAR(ag_v_dist(c2, pts + 3, 3), 2.5, 1e-12);
  EXPECT_GT(c2[1], 0.0);
  EXPECT_NEAR(residual, 0.0, 1e-12);
}

TEST(SrfIter, CurveFootWithAGivenCentre) {
  AG_SPLINE *line = MakeLine(3, {-5, 1, 0}, {5, 1, 0}, 0.0, 10.0);
  AG_CURVE *crv = MakeCurve(3, {line});
  AG_CURVE *crvs[1] = {crv};
  double t[1] = {2.0}, centre[3] = {0.3, 0, 0}, radius = 0, residual;
  EXPECT_EQ(ag_srf_iter(nullptr, nullptr, nullptr, 0, crvs, t, 1, nullptr, 0, &radius, centre,
                        1e-9, &residual, 1, 10, nullptr),
            0);
  EXPECT_NEAR(t[0], 5.3, 1e-9);
  EXPECT_NEAR(radius, 1.0, 1e-9);
  ag_db_crv(&crv);
}

TEST(SrfIter, BadKindOrCountGivesMinusTwo) {
  const double pts[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  struct Case {
    int kind, npts;
  };
  const Case cases[] = {{0, 1}, {9, 4}, {-3, 1}, {3, 1}, {8, 3}, {1, 2}, {6, 4}};
  for (const Case &k : cases) {
    double centre[3] = {0, 0, 0}, radius = 1, residual = 42;
    int result = 0;
    EXPECT_EQ(ag_srf_iter(nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, pts, k.npts,
                          &radius, centre, 1e-9, &residual, k.kind, 10, &result),
              -2)
        << k.kind;
    EXPECT_EQ(result, -2);
    EXPECT_EQ(residual, 42);  // nothing computed
  }
}

TEST(SphereFit, KindsAgainstExactSpheres) {
  // Points on the sphere of centre (1, 2, 3) and radius 2.
  const double Z[3] = {1, 2, 3};
  const double P[12] = {3, 2, 3, 1, 4, 3, 1, 2, 5, 1, 0, 3};
  double c[3], r;
  // Four points: the sphere itself.
  c[0] = c[1] = c[2] = 0;
  ASSERT_EQ(ag_sphere_fit_kind(P, c, &r, 8), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(c[k], Z[k], 1e-12);
  EXPECT_NEAR(r, 2.0, 1e-12);
  // Kind 6 with r0 below the circumradius: the circle's centre and radius.
  c[0] = c[1] = c[2] = 9;
  r = 0.1;
  ASSERT_EQ(ag_sphere_fit_kind(P, c, &r, 6), 0);
  EXPECT_NEAR(ag_v_dist(c, P, 3), r, 1e-12);
  EXPECT_NEAR(ag_v_dist(c, P + 3, 3), r, 1e-12);
  EXPECT_NEAR(ag_v_dist(c, P + 6, 3), r, 1e-12);
  // Kind 7: the circle's axis point nearest the given centre.
  ag_v_copy(Z, c, 3);
  ASSERT_EQ(ag_sphere_fit_kind(P, c, &r, 7), 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(c[k], Z[k], 1e-12);
  EXPECT_NEAR(r, 2.0, 1e-12);
  // Degenerate: coincident points, a point at the given centre, a bad kind.
  const double same[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  c[0] = c[1] = c[2] = 1;
  r = 1;
  EXPECT_EQ(ag_sphere_fit_kind(same, c, &r, 5), 1);
  EXPECT_EQ(ag_sphere_fit_kind(same, c, &r, 8), 1);
  c[0] = c[1] = c[2] = 1;
  EXPECT_EQ(ag_sphere_fit_kind(same, c, &r, 2), 1);
  EXPECT_EQ(ag_sphere_fit_kind(same, c, &r, 0), 1);
}

}  // namespace
