// Tests of trimming in place, seam moves of closed curves and the two span
// walks (homogeneous display pieces, Bezier records over a range with the
// monotone split), each against the untouched curve.
#include <math.h>

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "curve_fixtures.h"
#include "shape_check.h"

namespace {

TEST(Trim, KeepsEitherSideClampedAtT) {
  std::mt19937_64 rng(31);
  const struct {
    const char *name;
    int dim, is_rat, order;
    std::vector<double> interior;
    double t;
    int side;
  } cases[] = {
      {"inside a span, right", 3, 0, 4, {0.3, 0.6}, 0.45, 1},
      {"inside a span, left", 3, 1, 4, {0.3, 0.6}, 0.45, -1},
      {"at a simple knot, right", 2, 1, 3, {0.3, 0.6}, 0.6, 1},
      {"at a simple knot, left", 2, 0, 5, {0.3, 0.6}, 0.3, -1},
      {"at a triple knot, left", 3, 0, 4, {0.5, 0.5, 0.5}, 0.5, -1},
      {"domain end, left", 1, 0, 4, {0.5}, 1.0, -1},
      {"domain start, right", 3, 1, 6, {0.5}, 0.0, 1},
      {"line", 2, 0, 2, {0.2, 0.7}, 0.5, 1},
  };
  for (const auto &c : cases) {
    OwnedNurb base = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    HeapCurve h(base.n);
    ASSERT_EQ(0, AF_TrimNurb(c.t, c.side, &h.n)) << c.name;
    double a, b;
    AF_GetNurbDomain(&h.n, &a, &b);
    EXPECT_EQ(c.side > 0 ? c.t : 0.0, a) << c.name;
    EXPECT_EQ(c.side > 0 ? 1.0 : c.t, b) << c.name;
    EXPECT_TRUE(KnotsNonDecreasing(h.n)) << c.name;
    ExpectSameShape(base.n, h.n, a, b, c.order - 1, c.name);
    // Clamped at t: the end vertex there is the curve point.
    const int cvdim = c.dim + c.is_rat;
    const double *v = c.side > 0 ? h.n.cv : h.n.cv + (h.n.cv_count - 1) * cvdim;
    std::vector<double> P(c.dim);
    ASSERT_GE(AF_EvNurbPoint(&base.n, 0, c.t, P.data()), 0);
    for (int d = 0; d < c.dim; d++)
      EXPECT_NEAR(P[d], v[d] / (c.is_rat ? v[c.dim] : 1.0), 1e-13 * 10) << c.name;
  }
}

TEST(Trim, AtAFullKnotKeepsTheVertices) {
  std::mt19937_64 rng(32);
  OwnedNurb base = RandomCurve(rng, 3, 1, 4, {0.25, 0.5, 0.5, 0.5, 0.75});
  HeapCurve h(base.n);
  ASSERT_EQ(0, AF_TrimNurb(0.5, 1, &h.n));
  // Vertices from the one at the triple knot (index 4) on, untouched.
  ASSERT_EQ(base.n.cv_count - 4, h.n.cv_count);
  std::vector<double> tail(base.cv.begin() + 4 * 4, base.cv.end());
  EXPECT_EQ(tail, h.Cvs());
}

TEST(Trim, RefusesOutsideTheDomain) {
  std::mt19937_64 rng(33);
  OwnedNurb base = RandomCurve(rng, 3, 0, 4, {0.5});
  const struct {
    double t;
    int side;
    const char *text;
  } cases[] = {
      {0.5, 0, "ILLEGAL INPUT: (!(side == 0)) failed"},
      {-0.1, 1, "ILLEGAL INPUT: (!(t < t0)) failed"},
      {1.1, -1, "ILLEGAL INPUT: (!(t > t1)) failed"},
      {0.0, -1, "ILLEGAL INPUT: (!(t == t0 && side < 0)) failed"},
      {1.0, 1, "ILLEGAL INPUT: (!(t == t1 && side > 0)) failed"},
  };
  for (const auto &c : cases) {
    MessageCapture mc;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TrimNurb(c.t, c.side, &base.n));
    EXPECT_EQ(c.text, mc.Last());
    EXPECT_EQ(1u, mc.errors());
  }
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_TrimNurb(0.5, 1, nullptr));
  EXPECT_EQ(
      "ILLEGAL INPUT: (pNurb&&pNurb->knot&&pNurb->cv&&pNurb->dim>0 &&pNurb->is_rat>=0&&pNurb->is_rat<=1&&pNurb->order>=2&&pNurb->cv_count>=pNurb->order) failed",
      mc.Last());
}

// After the seam move the curve on [t, t1] is the old one there, and on
// [t1, t + period] the old one a period earlier.
void ExpectRotated(const AF_NURB &old_curve, const AF_NURB &moved, double t, double t0, double t1,
                   const std::string &name) {
  double a, b;
  AF_GetNurbDomain(&moved, &a, &b);
  EXPECT_EQ(t, a) << name;
  EXPECT_NEAR(t + (t1 - t0), b, 1e-14 * (1 + fabs(b))) << name;
  EXPECT_EQ(1, AF_IsNurbClosed(&moved)) << name;
  ExpectSameShape(old_curve, moved, t, t1, 2, name + " before the old seam");
  ExpectSameShape(old_curve, moved, t0, t, 2, name + " after the old seam",
                  t1 - t0);
}

TEST(Seam, MovesTheStartOfClosedCurves) {
  std::mt19937_64 rng(34);
  const struct {
    const char *name;
    int is_rat, order, cv_count;
    double t;
  } cases[] = {
      {"periodic cubic", 0, 4, 9, 2.5},
      {"periodic rational cubic at a knot", 1, 4, 10, 3.0},
      {"periodic quadratic", 0, 3, 8, 0.7},
      {"periodic quintic", 1, 6, 12, 4.2},
  };
  for (const auto &c : cases) {
    OwnedNurb base = PeriodicCurve(rng, 3, c.is_rat, c.order, c.cv_count);
    double t0, t1;
    AF_GetNurbDomain(&base.n, &t0, &t1);
    HeapCurve h(base.n);
    ASSERT_EQ(0, AF_SetClosedNurbStart(c.t, 0.0, 1, 1, &h.n)) << c.name;
    EXPECT_EQ(base.n.cv_count + c.order - 1 - (c.t == floor(c.t) ? 1 : 0), h.n.cv_count)
        << c.name;
    ExpectRotated(base.n, h.n, c.t, t0, t1, c.name);
  }
  // The exact circle, clamped and closed: the new start is on the circle.
  OwnedNurb circle = UnitCircle();
  HeapCurve h(circle.n);
  ASSERT_EQ(0, AF_SetClosedNurbStart(1.0, 0.0, 1, 1, &h.n));
  ExpectRotated(circle.n, h.n, 1.0, 0.0, 2 * M_PI, "circle");
  double P[3];
  ASSERT_EQ(0, AF_EvNurbStart(&h.n, P));
  EXPECT_NEAR(cos(1.0), P[0], 0.07);  // the rational parametrisation is not by angle
  EXPECT_NEAR(1.0, hypot(P[0], P[1]), 1e-15 * 4);
}

TEST(Seam, StartEndAndTolerance) {
  OwnedNurb circle = UnitCircle();
  HeapCurve h(circle.n);
  EXPECT_EQ(1, AF_SetClosedNurbStart(0.0, 0.0, 1, 1, &h.n));
  EXPECT_EQ(2, AF_SetClosedNurbStart(2 * M_PI, 0.0, 1, 1, &h.n));
  // A point within the tolerance of the start counts as the start.
  EXPECT_EQ(1, AF_SetClosedNurbStart(1e-4, 1e-3, 1, 1, &h.n));
  EXPECT_EQ(circle.cv, h.Cvs());
  EXPECT_EQ(circle.knot, h.Knots());
  MessageCapture mc;
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SetClosedNurbStart(7.0, 0.0, 1, 1, &h.n));
  EXPECT_EQ("ILLEGAL INPUT: (!(t < t0 || t > t1 || tolerance < 0.0)) failed", mc.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_SetClosedNurbStart(1.0, -1.0, 1, 1, &h.n));
  // With room given in advance and no growth, the same result.
  HeapCurve grown(circle.n), roomy(circle.n, 2, 2);
  ASSERT_EQ(0, AF_SetClosedNurbStart(2.0, 0.0, 1, 1, &grown.n));
  ASSERT_EQ(0, AF_SetClosedNurbStart(2.0, 0.0, 0, 0, &roomy.n));
  EXPECT_EQ(grown.Cvs(), roomy.Cvs());
  EXPECT_EQ(grown.Knots(), roomy.Knots());
}

// ------------------------------------------------------------------------
// Span walks

struct Piece {
  int flags;
  double t0, t1;
  std::vector<double> h;  // order points of (x, y, z, w)
};

int CollectPiece(void *user, int flags, double t0, double t1, int order, const double *piece) {
  static_cast<std::vector<Piece> *>(user)->push_back(
      {flags, t0, t1, std::vector<double>(piece, piece + 4 * order)});
  return 0;
}

// Point of a homogeneous Bezier piece at u in [0, 1] by de Casteljau.
std::vector<double> PiecePoint(const std::vector<double> &h, double u) {
  std::vector<double> p = h;
  const int n = (int)h.size() / 4;
  for (int k = 1; k < n; k++)
    for (int i = 0; i < n - k; i++)
      for (int d = 0; d < 4; d++) p[i * 4 + d] = (1 - u) * p[i * 4 + d] + u * p[(i + 1) * 4 + d];
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

TEST(SpanWalk, HomogeneousPiecesTraceTheCurve) {
  std::mt19937_64 rng(35);
  const struct {
    int dim, is_rat, order;
    std::vector<double> interior;
    int pieces;
  } cases[] = {
      {3, 1, 4, {0.3, 0.3, 0.3, 0.6}, 3},  // the triple knot's empty spans are skipped
      {2, 0, 3, {0.5}, 2},
      {3, 0, 30, {}, 1},  // above the stack bound of the work array
      {5, 1, 3, {0.4}, 2},  // shown by its first three coordinates
  };
  for (const auto &c : cases) {
    OwnedNurb base = RandomCurve(rng, c.dim, c.is_rat, c.order, c.interior);
    std::vector<Piece> pieces;
    ASSERT_EQ(0, AF_ForEachHomogeneousBezierSpan(&base.n, &pieces, CollectPiece));
    ASSERT_EQ((size_t)c.pieces, pieces.size());
    for (size_t i = 0; i < pieces.size(); i++) {
      const Piece &p = pieces[i];
      EXPECT_EQ((i == 0 ? AF_SPAN_FIRST : 0) | (i + 1 == pieces.size() ? AF_SPAN_LAST : 0),
                p.flags);
      if (i > 0) {
        EXPECT_EQ(pieces[i - 1].t1, p.t0);
      }
      for (int j = 0; j <= 20; j++) {
        const double u = j / 20.0, t = p.t0 + (p.t1 - p.t0) * u;
        std::vector<double> want(c.dim);
        AF_EvNurbPoint(&base.n, 0, t, want.data());
        const std::vector<double> got = PiecePoint(p.h, u);
        for (int d = 0; d < 3; d++)
          EXPECT_NEAR(d < c.dim ? want[d] : 0.0, got[d], 1e-12 * 10) << "order " << c.order;
      }
      if (!c.is_rat) {
        for (int k = 0; k < c.order; k++) EXPECT_EQ(1.0, p.h[k * 4 + 3]);
      }
    }
    EXPECT_EQ(0.0, pieces.front().t0);
    EXPECT_EQ(1.0, pieces.back().t1);
  }
  // A curve of dim 1 is shown as its graph (t, f(t), 0).
  OwnedNurb f = RandomCurve(rng, 1, 0, 4, {0.5});
  std::vector<Piece> pieces;
  ASSERT_EQ(0, AF_ForEachHomogeneousBezierSpan(&f.n, &pieces, CollectPiece));
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(0.5, pieces[0].h[3 * 4]);
  EXPECT_EQ(1.0, pieces[1].h[3 * 4]);
  for (int j = 0; j <= 10; j++) {
    const double u = j / 10.0;
    double want;
    AF_EvNurbPoint(&f.n, 0, 0.5 + 0.5 * u, &want);
    const std::vector<double> got = PiecePoint(pieces[1].h, u);
    EXPECT_NEAR(0.5 + 0.5 * u, got[0], 1e-15);
    EXPECT_NEAR(want, got[1], 1e-13);
    EXPECT_EQ(0.0, got[2]);
  }
}

int StopAtSecond(void *user, int, double, double, int, const double *) {
  return ++*static_cast<int *>(user) == 2 ? 17 : 0;
}

TEST(SpanWalk, CallbackResultStopsTheWalk) {
  std::mt19937_64 rng(36);
  OwnedNurb base = RandomCurve(rng, 3, 0, 4, {0.2, 0.4, 0.6});
  int calls = 0;
  EXPECT_EQ(17, AF_ForEachHomogeneousBezierSpan(&base.n, &calls, StopAtSecond));
  EXPECT_EQ(2, calls);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ForEachHomogeneousBezierSpan(nullptr, &calls, StopAtSecond));
}

struct Visit {
  double a, b;
  std::vector<double> cv;
  int monotone;
};

int CollectVisit(void *user, const AF_NURB *, double a, double b, const AF_BEZIER *bez) {
  const int n = bez->order * (bez->dim + bez->is_rat);
  static_cast<std::vector<Visit> *>(user)->push_back(
      {a, b, std::vector<double>(bez->cv, bez->cv + n), AF_IsBezierMonotoneAlongChord(bez)});
  return 0;
}

// The visited pieces cover the range in order, each the curve on its
// interval.
void ExpectCover(const AF_NURB &c, const std::vector<Visit> &v, double t0, double t1) {
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(t0, v.front().a);
  EXPECT_EQ(t1, v.back().b);
  for (size_t i = 0; i < v.size(); i++) {
    if (i > 0) {
      EXPECT_EQ(v[i - 1].b, v[i].a);
    }
    std::vector<double> cv = v[i].cv;
    AF_BEZIER bez = {c.dim, c.is_rat, c.order, cv.data()};
    for (int j = 0; j <= 10; j++) {
      const double u = j / 10.0;
      std::vector<double> want(c.dim), got(c.dim);
      AF_EvNurbPoint(&c, 0, v[i].a + (v[i].b - v[i].a) * u, want.data());
      ASSERT_EQ(0, AF_EvBezier(&bez, u, got.data()));
      for (int d = 0; d < c.dim; d++) EXPECT_NEAR(want[d], got[d], 1e-12 * 10);
    }
  }
}

TEST(BezierVisit, RangesAndMonotoneSplit) {
  std::mt19937_64 rng(37);
  OwnedNurb base = RandomCurve(rng, 3, 1, 4, {0.2, 0.4, 0.4, 0.4, 0.7});
  const struct {
    double t0, t1;
    size_t count;
  } ranges[] = {{0.0, 1.0, 4}, {0.1, 0.5, 3}, {0.25, 0.3, 1}, {0.4, 2.0, 2}, {-1.0, 0.2, 1}};
  for (const auto &r : ranges) {
    std::vector<Visit> v;
    ASSERT_EQ(0, AF_VisitNurbBezierSpans(&base.n, r.t0, r.t1, 0, &v, CollectVisit));
    EXPECT_EQ(r.count, v.size()) << r.t0 << " " << r.t1;
    ExpectCover(base.n, v, fmax(r.t0, 0.0), fmin(r.t1, 1.0));
  }
  std::vector<Visit> none;
  ASSERT_EQ(0, AF_VisitNurbBezierSpans(&base.n, 0.6, 0.6, 0, &none, CollectVisit));
  EXPECT_TRUE(none.empty());

  // A cubic span that doubles back along its chord is split until each
  // part runs monotonically.
  OwnedNurb hook;
  hook.knot = {0, 0, 0, 1, 1, 1};
  hook.cv = {0, 0, 3, 1, -2, 1, 1, 0};
  hook.Bind(2, 0, 4);
  std::vector<Visit> v;
  ASSERT_EQ(0, AF_VisitNurbBezierSpans(&hook.n, 0.0, 1.0, 1, &v, CollectVisit));
  EXPECT_GT(v.size(), 2u);
  for (const Visit &p : v) EXPECT_EQ(1, p.monotone) << p.a << " " << p.b;
  ExpectCover(hook.n, v, 0.0, 1.0);
  std::vector<Visit> whole;
  ASSERT_EQ(0, AF_VisitNurbBezierSpans(&hook.n, 0.0, 1.0, 0, &whole, CollectVisit));
  EXPECT_EQ(1u, whole.size());
  EXPECT_EQ(0, whole[0].monotone);
}

// Large records and high orders take their work arrays from the heap; a
// refusal is reported and leaves the curve a valid copy of itself.
TEST(TrimMemory, RefusedWorkArrays) {
  std::mt19937_64 rng(38);
  OwnedNurb base = PeriodicCurve(rng, 3, 1, 4, 40);  // 160 doubles of vertices
  double t0, t1;
  AF_GetNurbDomain(&base.n, &t0, &t1);
  HeapCurve h(base.n, 3, 3);
  MessageCapture mc;
  {
    MallocFailure fail;
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_SetClosedNurbStart(10.5, 0.0, 0, 0, &h.n));
    EXPECT_TRUE(fail.fired());
  }
  EXPECT_EQ("AF_SetClosedNurbStart", mc.Last());
  // Clamped, with the knot added, the same shape.
  EXPECT_EQ(1, AF_IsNurbClosed(&h.n));
  ExpectSameShape(base.n, h.n, t0, t1, 2, "after the refused seam move");

  OwnedNurb high = RandomCurve(rng, 4, 1, 30, {});  // 150 doubles a span
  std::vector<Piece> pieces;
  std::vector<Visit> visits;
  mc.Clear();
  {
    MallocFailure fail;
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_ForEachHomogeneousBezierSpan(&high.n, &pieces, CollectPiece));
  }
  {
    MallocFailure fail;
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_VisitNurbBezierSpans(&high.n, 0, 1, 0, &visits, CollectVisit));
  }
  EXPECT_EQ(2u, mc.errors());
  EXPECT_EQ("OUT_OF_MEMORY: work = NULL", mc.Last());
  // The halves of splitting a large piece (12 vertices of 6 doubles: the
  // work array fits the stack, the two halves do not).
  OwnedNurb hook;
  hook.knot.assign(11, 0.0);
  hook.knot.resize(22, 1.0);
  hook.cv.assign(12 * 6, 0.0);
  for (int i = 0; i < 12; i++) {
    hook.cv[i * 6] = (i % 2) ? -1.0 * i : 1.0 * i;  // doubles back along the chord
    hook.cv[i * 6 + 5] = 1.0;
  }
  hook.Bind(5, 1, 12);
  {
    MallocFailure fail;
    visits.clear();
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_VisitNurbBezierSpans(&hook.n, 0, 1, 1, &visits, CollectVisit));
    EXPECT_TRUE(fail.fired());
  }
  EXPECT_EQ("OUT_OF_MEMORY: halves = NULL", mc.Last());
  EXPECT_TRUE(pieces.empty());
  EXPECT_TRUE(visits.empty());
}

}  // namespace
