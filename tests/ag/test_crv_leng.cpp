// Romberg integration and curve length: exactness rows and evaluation
// counts of the scalar integrator, the box integrator's weights in one,
// two and three variables, the length cache and its failure count, and
// closed-form lengths of lines and circles.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"

namespace {

struct Counted {
  int calls = 0;
  unsigned long long state = 12345;
};

double Cubic(double x, void *data) {
  static_cast<Counted *>(data)->calls++;
  return 1 + x + x * x + x * x * x;
}

// Values spread over [0, 1e6): the extrapolations keep differing by more
// than the machine epsilon.
double Noise(double, void *data) {
  Counted *c = static_cast<Counted *>(data);
  c->calls++;
  c->state = c->state * 6364136223846793005ULL + 1442695040888963407ULL;
  return 1e6 * (double)(c->state >> 11) / 9007199254740992.0;
}

TEST(Integration, CubicIsExactAtRowThree) {
  Counted c;
  double r = -1;
  ASSERT_EQ(ag_integ_fn(Cubic, &c, 0.0, 2.0, 1e-12, &r), 0);
  EXPECT_NEAR(r, 2 + 2 + 8.0 / 3 + 4, 1e-13);
  EXPECT_EQ(c.calls, 5);  // rows 1 to 3: 2 + 1 + 2 points
}

TEST(Integration, NoiseRunsEveryRowAndFails) {
  Counted c;
  double r = -1;
  EXPECT_EQ(ag_integ_fn(Noise, &c, 0.0, 1.0, 0.0, &r), 1);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(c.calls, (1 << 19) + 1);
}

struct BoxCase {
  const char *name;
  int nvar;
  double lo[3], hi[3];
  double (*f)(const double *x);
  double exact;
};

double Seven(const double *) { return 7.0; }
double XY(const double *x) { return x[0] * x[1]; }
double XYZ(const double *x) { return x[0] * x[1] * x[2]; }
double OnePlusX(const double *x) { return 1.0 + x[0]; }

void BoxF(const double *x, void *data, double *out) {
  out[0] = reinterpret_cast<double (*)(const double *)>(data)(x);
}

TEST(Integration, BoxRombergWeights) {
  const BoxCase cases[] = {
      {"constant, rectangle", 2, {1, 0, 0}, {3, 0.5, 0}, Seven, 7.0},
      {"xy, unit square", 2, {0, 0, 0}, {1, 1, 0}, XY, 0.25},
      {"constant, interval", 1, {-1, 0, 0}, {2, 0, 0}, Seven, 21.0},
      {"constant, unit cube", 3, {0, 0, 0}, {1, 1, 1}, Seven, 7.0},
      {"xyz, unit cube", 3, {0, 0, 0}, {1, 1, 1}, XYZ, 0.125},
      {"1 + x, unit cube", 3, {0, 0, 0}, {1, 1, 1}, OnePlusX, 1.5},
  };
  for (const BoxCase &k : cases) {
    double r = -1, e = -1;
    const double abs_tol = 1e-9, rel_tol = 1e-9;
    ASSERT_EQ(ag_integ_adapt(BoxF, reinterpret_cast<void *>(k.f), k.lo, k.hi, k.nvar, 1,
                             &abs_tol, &rel_tol, 20, &r, &e),
              0)
        << k.name;
    EXPECT_NEAR(r, k.exact, 1e-14) << k.name;
    EXPECT_LE(e, 1e-14) << k.name;
  }
}

struct Recorder {
  int calls = 0;
};
void XYCount(const double *x, void *data, double *out) {
  static_cast<Recorder *>(data)->calls++;
  out[0] = x[0] * x[1];
  out[1] = 2.0;
}

TEST(Integration, TwoVariablesConvergeAtLevelTwo) {
  Recorder rec;
  const double lo[2] = {0, 0}, hi[2] = {1, 1}, at[2] = {1e-12, 1e-12}, rt[2] = {0, 0};
  double r[2], e[2];
  ASSERT_EQ(ag_integ_adapt(XYCount, &rec, lo, hi, 2, 2, at, rt, 20, r, e), 0);
  EXPECT_DOUBLE_EQ(r[0], 0.25);
  EXPECT_EQ(e[0], 0.0);
  EXPECT_DOUBLE_EQ(r[1], 2.0);
  // The two corners, then 5 and 16 new points: levels 1 and 2 only.
  EXPECT_EQ(rec.calls, 2 + 5 + 16);
}

TEST(Integration, Chains) {
  AG_CHAIN *chain = ag_chain_new(2.5);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->key, 2.5);
  EXPECT_EQ(chain->head, nullptr);
  int a = 1, b = 2;
  chain->head = ag_chain_add(nullptr, &a);
  ASSERT_TRUE(chain->head);
  EXPECT_EQ(chain->head->next, chain->head);
  AG_CHAIN_NODE *x = ag_chain_add(chain->head, &b);
  EXPECT_EQ(chain->head->next, x);
  EXPECT_EQ(x->next, chain->head);
  EXPECT_EQ(chain->head->prev, x);
  ag_free_chain(&chain);
  EXPECT_EQ(chain, nullptr);
  ag_free_chain(&chain);
}

// A special evaluator: the point (0, 0) and a first derivative of
// pseudo-random length up to 1e12, too rough for the extrapolations to
// settle.
int NoisyEval(double, int nd, AG_SPLINE *, double **out) {
  static unsigned long long state = 99;
  if (out[0]) ag_v_set2(out[0], 0.0, 0.0);
  if (nd >= 1 && out[1]) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    ag_v_set2(out[1], 1e12 * (double)(state >> 11) / 9007199254740992.0, 0.0);
  }
  return 0;
}

const AG_LENG_REC *LengthRecord(AG_SPLINE *bs) {
  return static_cast<const AG_LENG_REC *>(ag_prop_get(&bs->prop, AG_PROP_LENGTH));
}

TEST(Length, CirclesAndLinesInClosedForm) {
  const double c[3] = {1, 2, 3}, N[3] = {0, 1, 1};
  int status = 0;
  for (double r : {1.0, 7.5}) {
    CurvePtr crv(ag_crv_circle_crn(c, r, N, 3, &status));
    ASSERT_TRUE(crv);
    for (double tol : {1e-3, 1e-9}) {
      int fails = -1;
      ag_prop_free_all(&crv->bs0->prop);
      EXPECT_NEAR(ag_leng_crv_tol(crv.get(), tol, &fails), 2 * AG_PI * r, 4e-16 * 2 * AG_PI * r);
      EXPECT_EQ(fails, 0);
    }
  }
  SplinePtr line(MakeLine(3, {0, 0, 0}, {1, 2, 2}, 0, 1));
  EXPECT_DOUBLE_EQ(ag_leng_bs_tol(line.get(), 1e-3, nullptr), 3.0);
  const double A[2] = {0, 0}, B[2] = {1, 0}, Q[2] = {3, 0};
  EXPECT_DOUBLE_EQ(ag_leng_arc3(A, B, Q, 2), 3.0);
  EXPECT_EQ(ag_leng_arc3(A, A, Q, 2), 0.0);
  const double E[2] = {1, 0}, F[2] = {0, 1}, G[2] = {-1, 0};
  EXPECT_NEAR(ag_leng_arc3(E, F, G, 2), AG_PI, 1e-15);
}

TEST(Length, ArcsOfEveryTurnAreRadiusTimesAngle) {
  // Arcs from S about c counter-clockwise to E's direction, in the plane
  // and tilted in space, reversed too: r times the angle, to rounding.
  const double c[3] = {1, 2, 3};
  for (double deg : {1.0, 30.0, 90.0, 135.0, 200.0, 300.0, 359.0}) {
    for (int tilted = 0; tilted < 2; tilted++) {
      SCOPED_TRACE(deg + 1000 * tilted);
      const double r = 2.5, a = deg * AG_PI / 180;
      double N[3] = {0, 0, 1}, S[3], E[3];
      const double u[3] = {1, 0, 0}, v[3] = {0, tilted ? sqrt(0.5) : 1.0, tilted ? -sqrt(0.5) : 0};
      if (tilted) N[1] = N[2] = sqrt(0.5);
      for (int k = 0; k < 3; k++) {
        S[k] = c[k] + r * u[k];
        E[k] = c[k] + r * (cos(a) * u[k] + sin(a) * v[k]);
      }
      int status = 0;
      SplinePtr arc(ag_bs_arc_cse(c, S, E, N, 3, &status));
      ASSERT_TRUE(arc);
      EXPECT_NEAR(ag_leng_bs_tol(arc.get(), 1e-9, nullptr), r * a, 1e-14 * r * 2 * AG_PI);
      ag_bs_reverse(arc.get());
      ag_prop_free_all(&arc->prop);
      EXPECT_NEAR(ag_leng_bs_tol(arc.get(), 1e-9, nullptr), r * a, 1e-14 * r * 2 * AG_PI);
    }
  }
  // A full circle run clockwise.
  const double N[3] = {0, 0, -1};
  int status = 0;
  CurvePtr crv(ag_crv_circle_crn(c, 3.0, N, 3, &status));
  ASSERT_TRUE(crv);
  EXPECT_NEAR(ag_leng_crv_tol(crv.get(), 1e-10, nullptr), 6 * AG_PI, 1e-15 * 6 * AG_PI);
}

/* A spline of circular pieces about the origin of radius r in z = 0,
 * each piece from angle a[i] to a[i + 1] (degrees, less than a half turn
 * apart), in Bezier form as the circle builders make them. */
AG_SPLINE *ArcPieces(double r, const std::vector<double> &a) {
  const int k = (int)a.size() - 1;
  AG_SPLINE *bs = ag_bld_bs(3, nullptr, nullptr, AG_CIRCLE, 2, 2 * k - 1, 1, 0);
  if (!bs) return nullptr;
  auto at = [&](double deg, double scale, double *P) {
    const double t = deg * AG_PI / 180;
    P[0] = scale * r * cos(t), P[1] = scale * r * sin(t), P[2] = 0;
  };
  double E[3], D[3], t = 0;
  at(a[0], 1, E);
  int fail = ag_set_node0(bs, t, E, 1.0);
  for (int i = 0; i < k && !fail; i++) {
    const double half = 0.5 * (a[(size_t)i + 1] - a[(size_t)i]) * AG_PI / 180;
    at(0.5 * (a[(size_t)i] + a[(size_t)i + 1]), 1 / cos(half), D);
    t += 1;
    fail = ag_set_node_next(bs, &t, D, cos(half));
    at(a[(size_t)i + 1], 1, E);
    if (!fail) fail = ag_set_node_next(bs, nullptr, E, 1.0);
  }
  if (fail) ag_db_bs(&bs);
  if (bs) ag_bs_changed(bs);
  return bs;
}

TEST(Length, ClosedCircularSplinesAreOneTurnOnlyWhenTheyTurnOnceOneWay) {
  // Every row closes on its start; only the first three turn once one way
  // (2 pi r); the others are the sum of their pieces.
  struct Row {
    const char *what;
    std::vector<double> angles;
    double turns;  // length / (2 pi r)
  };
  const Row rows[] = {{"three pieces", {0, 120, 240, 360}, 1},
                      {"four quarters", {0, 90, 180, 270, 360}, 1},
                      {"four unequal pieces", {10, 100, 170, 290, 370}, 1},
                      {"two turns in eight quarters", {0, 90, 180, 270, 360, 450, 540, 630, 720}, 2},
                      {"out along a third and back", {0, 60, 120, 60, 0}, 2.0 / 3},
                      {"a quarter there and back", {0, 90, 0}, 0.5}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const double r = 1.75;
    SplinePtr bs(ArcPieces(r, row.angles));
    ASSERT_TRUE(bs);
    EXPECT_NEAR(ag_leng_bs_tol(bs.get(), 1e-10, nullptr), row.turns * 2 * AG_PI * r, 1e-14 * 2 * AG_PI * r);
  }
}

TEST(Length, CacheKeepsTheToleranceAndTheFailures) {
  SplinePtr bs(MakeClamped(3, 3, {0, 0, 0, 1, 2, 0, 3, -1, 1, 4, 0, 0, 6, 1, 2}));
  int fails = -1;
  const double L4 = ag_leng_bs_tol(bs.get(), 1e-4, &fails);
  EXPECT_EQ(fails, 0);
  ASSERT_TRUE(LengthRecord(bs.get()));
  EXPECT_EQ(LengthRecord(bs.get())->tol, 1e-4);
  EXPECT_EQ(ag_leng_bs_tol(bs.get(), 1e-3, &fails), L4);
  EXPECT_EQ(LengthRecord(bs.get())->tol, 1e-4);
  const double L5 = ag_leng_bs_tol(bs.get(), 1e-5, &fails);
  EXPECT_EQ(LengthRecord(bs.get())->tol, 1e-5);
  EXPECT_NEAR(L4, L5, 1e-4);
  // Spans in order with their nodes.
  const AG_LENG_REC *rec = LengthRecord(bs.get());
  double sum = 0;
  int spans = 0;
  const AG_LENG_SPAN *e = rec->spans;
  do {
    sum += e->length;
    spans++;
    e = e->next;
  } while (e != rec->spans);
  EXPECT_EQ(spans, 2);
  EXPECT_DOUBLE_EQ(sum, L5);
  EXPECT_EQ(rec->spans->node, bs->node0);
  // A change drops the record.
  ag_bs_changed(bs.get());
  EXPECT_EQ(LengthRecord(bs.get()), nullptr);

  // A special spline whose speed is noise cannot reach any tolerance: the
  // span fails, and a cached answer says so too.
  SplinePtr noisy(MakeClamped(2, 3, {0, 0, 1, 3, 2, -2, 5, 1}));
  AG_SPEC_PROP *spec = ag_spec_prop_new(noisy.get(), 0.0, 0, nullptr, nullptr, NoisyEval, nullptr);
  ASSERT_TRUE(spec);
  ASSERT_EQ(ag_prop_add(&noisy->prop, spec, AG_PROP_SPEC_CRV, (int)sizeof(*spec), 0), 1);
  const double L = ag_leng_bs_tol(noisy.get(), 1e-6, &fails);
  EXPECT_EQ(fails, 1);
  EXPECT_EQ(L, 0.0);
  int again = -1;
  EXPECT_EQ(ag_leng_bs_tol(noisy.get(), 1e-3, &again), L);
  EXPECT_EQ(again, 1);
  int crv_fails = -1;
  CurvePtr crv(MakeCurve(2, {noisy.release()}));
  ag_leng_crv_tol(crv.get(), 1e-3, &crv_fails);
  EXPECT_EQ(crv_fails, 1);
}

TEST(Length, ZeroToleranceSharesTheFloorOverThePieces) {
  std::vector<AG_SPLINE *> pieces;
  for (int i = 0; i < 4; i++)
    pieces.push_back(MakeClamped(2, 3, {i * 3.0, 0, i * 3.0 + 1, 1, i * 3.0 + 2, -1, i * 3.0 + 3, 0}));
  CurvePtr crv(MakeCurve(2, pieces));
  ag_crv_set_start(0.0, crv.get());
  int fails = -1;
  ag_leng_crv_tol(crv.get(), 0.0, &fails);
  EXPECT_EQ(fails, 0);
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < 4; i++, bs = bs->next) {
    ASSERT_TRUE(LengthRecord(bs));
    EXPECT_DOUBLE_EQ(LengthRecord(bs)->tol, 2.5e-7);
  }
}

}  // namespace
