// Rays and parameter lines against face loops: the vertex rules (a crossing
// through a vertex once, a touch never, runs along the line decided by
// their neighbours), quadratic junctions, the span search of higher
// degrees, point-in-face parity against a brute-force polygon test, the
// u and v line crossing and touch lists, the lowest crossing under a bound
// and the clamp into the domain.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

typedef std::vector<std::vector<double>> Poly;

/* A loop of straight p-curves through the points (closed back to the
 * first), `per_edge` segments to each edge, on no face. */
AG_BOUNDARY *PolyLoop(const Poly &pts, int btype = 0, int per_edge = 1) {
  AG_TEDGE *first = nullptr;
  const size_t n = pts.size();
  for (size_t i = 0; i < n; i += per_edge) {
    std::vector<AG_SPLINE *> pieces;
    for (int k = 0; k < per_edge && i + k < n; k++)
      pieces.push_back(MakeLine(2, pts[i + k], pts[(i + k + 1) % n], k, k + 1));
    AG_CURVE *pedge = MakeCurve(2, pieces);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, nullptr, 0, -1, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, btype, first);
  ag_bnd_set_box(bnd);
  return bnd;
}

/* A face on the unit plane patch holding the loops (the first outer). */
FacePtr FaceOf(std::vector<AG_BOUNDARY *> loops) {
  AG_BOUNDARY *head = nullptr;
  for (AG_BOUNDARY *b : loops) {
    if (!head) {
      head = b;
      continue;
    }
    b->next = head;
    b->prev = head->prev;
    head->prev->next = b;
    head->prev = b;
  }
  return FacePtr(ag_bld_face(nullptr, nullptr, nullptr, PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                             0, 0, head));
}

/* The crossings of the loop counted edge by edge, as the inside test
 * does: -1 when any edge reports the point on it. */
int RayCount(AG_BOUNDARY *bnd, double u, double v, int *undecided = nullptr) {
  int total = 0, any = 0;
  AG_TEDGE *te = bnd->te0;
  do {
    int und = 0;
    const int n = ag_x_bnd_ray(u, v, te, &und);
    any |= und;
    if (n < 0) return n;
    total += n;
    te = te->next;
  } while (te != bnd->te0);
  if (undecided) *undecided = any;
  return total;
}

std::vector<double> Values(AG_CP_LIST *list) {
  std::vector<double> out;
  if (!list) return out;
  for (AG_CPOINT *p = list->cp1; p; p = p->next) out.push_back(p->P[0]);
  return out;
}

void Free(AG_CP_LIST **a, AG_CP_LIST **b) {
  if (*a) ag_db_cpl(a);
  if (*b) ag_db_cpl(b);
}

const Poly kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(BndRay, StraightEdgeAboveBelowAndThrough) {
  // A slanted edge through (0.5, 1).
  CurvePtr top(MakeCurve(2, {MakeLine(2, {0, 0.5}, {1, 1.5}, 0, 1)}));
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, -1, -1, 1, top.release(), 0,
                           nullptr);
  struct Row {
    double v;
    int count;
  } rows[] = {{0.5, 1}, {1.5, 0}, {1 + 1e-11, -1}, {1 - 1e-11, -1}, {1 - 1e-9, 1}};
  for (const Row &r : rows) {
    int und = 7;
    EXPECT_EQ(ag_x_bnd_ray(0.5, r.v, te, &und), r.count) << r.v;
    EXPECT_EQ(und, 0);
  }
  ag_db_te(&te);
  // A level edge: its box decides unless the point is at its height.
  AG_TEDGE *level = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, -1, -1, 1,
                              MakeCurve(2, {MakeLine(2, {1, 1}, {0, 1}, 0, 1)}), 0, nullptr);
  int und = 0;
  EXPECT_EQ(ag_x_bnd_ray(0.5, 1, level, &und), -1);
  EXPECT_EQ(ag_x_bnd_ray(0.5, 0.5, level, &und), 1);
  EXPECT_EQ(ag_x_bnd_ray(0.5, 1.5, level, &und), 0);
  ag_db_te(&level);
}

TEST(BndRay, VertexRulesAndRunsAlongTheLine) {
  struct Row {
    const char *name;
    Poly pts;
    double u, v;
    int count;
  } rows[] = {
      // The loop passes across u = 0.5 at the vertex (0.5, 2): once.
      {"vertex across", {{0, 0}, {1, 0}, {1, 1}, {0.5, 2}, {0, 1}}, 0.5, 0.5, 1},
      // A notch whose tip touches the line and turns back: not at all,
      // so only the top side counts.
      {"vertex touch", {{0, 0}, {1, 0}, {1, 2}, {0.5, 2.5}, {1, 3}, {1, 4}, {0, 4}}, 0.5, 0.5, 1},
      {"on the vertex", {{0, 0}, {1, 0}, {1, 1}, {0.5, 2}, {0, 1}}, 0.5, 2, -1},
      // A side along the line: its neighbours pass across (1) or turn
      // back (0, plus the top side).
      {"run across", {{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.5, 2}, {0, 2}}, 0.5, 0.5, 1},
      {"run back",
       {{0, 0}, {1, 0}, {1, 2}, {0.5, 2}, {0.5, 3}, {1, 3}, {1, 4}, {0, 4}},
       0.5,
       0.5,
       1},
      {"on the run", {{0, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.5, 2}, {0, 2}}, 0.5, 1.5, -1},
      {"outside below a vertex", {{0, 0}, {1, 0}, {1, 1}, {0.5, 2}, {0, 1}}, 0.5, -1, 2},
  };
  for (const Row &r : rows) {
    for (int per : {1, 2}) {
      AG_BOUNDARY *bnd = PolyLoop(r.pts, 0, per);
      EXPECT_EQ(RayCount(bnd, r.u, r.v), r.count) << r.name << " per edge " << per;
      ag_db_bnd(&bnd);
    }
  }
}

TEST(BndRay, BoxAboveCountsWithoutEvaluation) {
  // The middle control points are not numbers: only the end box is read.
  AG_SPLINE *bs = MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {0, 2, NAN, NAN, NAN, NAN, 1, 3});
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, -1, -1, 1, MakeCurve(2, {bs}),
                           0, nullptr);
  int und = 0;
  EXPECT_EQ(ag_x_bnd_ray(0.5, 1, te, &und), 1);
  EXPECT_EQ(ag_x_bnd_ray(0.5, 4, te, &und), 0);  // box top below the point
  ag_db_te(&te);
}

TEST(BndRay, QuadraticJunctionDecidedOnItsPoint) {
  // Two quadratic spans joining at E = (1, 2).
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 0.5, 1, 1}, {0, 1, 0.5, 1.5, 1.5, 2.5, 2, 3}));
  int err = 0;
  EXPECT_EQ(ag_x_bnd_ray_bs(1, 1.5, bs.get(), &err), 1);
  EXPECT_EQ(ag_x_bnd_ray_bs(1, 2 + 1e-11, bs.get(), &err), -1);
  EXPECT_EQ(ag_x_bnd_ray_bs(1, 2.5, bs.get(), &err), 0);
  EXPECT_EQ(err, 0);
  // Away from the junction against the curve itself.
  for (double u : {0.2, 0.7, 1.3, 1.9}) {
    double s = 0.5, lo = 0, hi = 1, P[2];
    for (int i = 0; i < 200; i++) {
      s = (lo + hi) / 2;
      ag_eval1_0(s, bs.get(), P);
      (P[0] < u ? lo : hi) = s;
    }
    ag_eval1_0(s, bs.get(), P);
    EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1] - 1e-6, bs.get(), &err), 1) << u;
    EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1] + 1e-6, bs.get(), &err), 0) << u;
  }
}

TEST(BndRay, SpanSearchThatKeepsTurningIsUndecided) {
  // A cubic of three Bezier spans whose knot points run u = 0, 1, 0.5, 3:
  // for u = 2 the first span says "further on" and the second "further
  // back", for ever.
  std::vector<double> pts = {0, 0, 2.5, 0.5, 2.5, 0.7, 1, 1, 0.9, 1.2,
                             0.6, 1.4, 0.5, 1.6, 1.5, 2, 2.5, 2.5, 3, 3};
  AG_SPLINE *bs = MakeSpline(2, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}, pts);
  int err = 0;
  EXPECT_EQ(ag_x_bnd_ray_bs(2, 0.1, bs, &err), 0);
  EXPECT_EQ(err, 3);
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, -1, -1, 1, MakeCurve(2, {bs}),
                           0, nullptr);
  int und = 0;
  EXPECT_EQ(ag_x_bnd_ray(2, 0.1, te, &und), 0);
  EXPECT_EQ(und, 1);
  ag_db_te(&te);
}

/* The point of a Bezier of any degree by de Casteljau (independent of the
 * kernel's evaluators). */
void Casteljau(const std::vector<double> &pts, double s, double *P) {
  std::vector<double> w = pts;
  const int n = (int)w.size() / 2;
  for (int r = 1; r < n; r++)
    for (int i = 0; i < n - r; i++)
      for (int c = 0; c < 2; c++) w[2 * i + c] = (1 - s) * w[2 * i + c] + s * w[2 * (i + 1) + c];
  P[0] = w[0];
  P[1] = w[1];
}

TEST(BndRay, HighDegreesAgreeWithTheCurve) {
  // Monotone Bezier pieces of degrees 3 to 14 (11 and above use allocated
  // work arrays).
  for (int m = 3; m <= 14; m++) {
    std::vector<double> pts;
    for (int i = 0; i <= m; i++) {
      const double s = (double)i / m;
      pts.push_back(2 * s + 0.3 * s * s);
      pts.push_back(1 + 3 * s * s);
    }
    std::vector<double> knots(2 * m, 0.0);
    for (int i = m; i < 2 * m; i++) knots[i] = 1;
    SplinePtr bs(MakeSpline(2, m, knots, pts));
    for (double u : {0.15, 0.8, 1.55, 2.1}) {
      double lo = 0, hi = 1, P[2];
      for (int i = 0; i < 200; i++) {
        Casteljau(pts, (lo + hi) / 2, P);
        (P[0] < u ? lo : hi) = (lo + hi) / 2;
      }
      Casteljau(pts, lo, P);
      int err = 0;
      EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1] - 1e-7, bs.get(), &err), 1) << m << " " << u;
      EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1] + 1e-7, bs.get(), &err), 0) << m << " " << u;
      EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1], bs.get(), &err), -1) << m << " " << u;
      EXPECT_EQ(err, 0);
    }
  }
}

/* The point of a rational Bezier at s: de Casteljau on the weighted
 * points (x w, y w, w), given as (x, y, w) triples. */
void RationalCasteljau(const std::vector<double> &pts, double s, double *P) {
  std::vector<double> w;
  for (size_t i = 0; i < pts.size(); i += 3)
    w.insert(w.end(), {pts[i] * pts[i + 2], pts[i + 1] * pts[i + 2], pts[i + 2]});
  const int n = (int)w.size() / 3;
  for (int r = 1; r < n; r++)
    for (int i = 0; i < n - r; i++)
      for (int c = 0; c < 3; c++) w[3 * i + c] = (1 - s) * w[3 * i + c] + s * w[3 * (i + 1) + c];
  P[0] = w[0] / w[2];
  P[1] = w[1] / w[2];
}

TEST(BndRay, RationalPiecesAreReadByTheirWeights) {
  // A quarter circle (weights 1, sqrt(1/2), 1) and a rational cubic with
  // uneven weights, each stored with its weights apart (rat 1) and
  // multiplied in (rat -1): the ray and line tests find the curve's own
  // points, and the end box is the box of the end points.
  const double h = sqrt(0.5);
  const std::vector<std::vector<double>> curves = {
      {1, 0, 1, 1, 1, h, 0, 1, 1},
      {0, 0, 1, 0.3, 0.5, 3, 0.8, 0.9, 0.5, 1.2, 1.0, 1},
  };
  for (const std::vector<double> &xyw : curves)
    for (int rat : {1, -1}) {
      const int m = (int)xyw.size() / 3 - 1;
      SCOPED_TRACE(m * 10 + rat);
      std::vector<double> pts = xyw;
      if (rat == -1)
        for (size_t i = 0; i < pts.size(); i += 3) pts[i] *= pts[i + 2], pts[i + 1] *= pts[i + 2];
      std::vector<double> knots(2 * m, 0.0);
      for (int i = m; i < 2 * m; i++) knots[i] = 1;
      SplinePtr bs(MakeSpline(2, m, knots, pts, rat));
      ASSERT_TRUE(bs);
      double mn[2] = {HUGE_VAL, HUGE_VAL}, mx[2] = {-HUGE_VAL, -HUGE_VAL};
      ag_bs_end_box(bs.get(), mn, mx);
      const double *E = &xyw[3 * m];
      EXPECT_DOUBLE_EQ(mn[0], fmin(xyw[0], E[0]));
      EXPECT_DOUBLE_EQ(mx[0], fmax(xyw[0], E[0]));
      EXPECT_DOUBLE_EQ(mn[1], fmin(xyw[1], E[1]));
      EXPECT_DOUBLE_EQ(mx[1], fmax(xyw[1], E[1]));
      for (double f : {0.1, 0.35, 0.6, 0.9}) {
        // The curve's point at u = the f point of its u range.
        const double u = mn[0] + f * (mx[0] - mn[0]);
        const bool inc = E[0] > xyw[0];
        double lo = 0, hi = 1, P[2];
        for (int i = 0; i < 200; i++) {
          RationalCasteljau(xyw, (lo + hi) / 2, P);
          ((P[0] < u) == inc ? lo : hi) = (lo + hi) / 2;
        }
        RationalCasteljau(xyw, lo, P);
        int err = 0;
        EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1] - 1e-7, bs.get(), &err), 1) << f;
        EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1] + 1e-7, bs.get(), &err), 0) << f;
        EXPECT_EQ(ag_x_bnd_ray_bs(u, P[1], bs.get(), &err), -1) << f;
        EXPECT_EQ(err, 0);
      }
    }
}

/* Even-odd point-in-polygon by the half-open crossing rule. */
bool BruteInside(const Poly &p, double u, double v) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const double *a = p[i].data(), *b = p[j].data();
    if ((a[0] > u) != (b[0] > u)) {
      const double w = a[1] + (u - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
      if (w > v) in = !in;
    }
  }
  return in;
}

double SegDist(const double *a, const double *b, double u, double v) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  double s = ((u - a[0]) * dx + (v - a[1]) * dy) / (dx * dx + dy * dy);
  s = s < 0 ? 0 : (s > 1 ? 1 : s);
  return hypot(a[0] + s * dx - u, a[1] + s * dy - v);
}

TEST(BndRay, ParityAgreesWithBruteForceOnStarsAndCircles) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> unit(0, 1);
  int checked = 0;
  for (int shape = 0; shape < 24; shape++) {
    const int n = 12 + shape * 5;
    Poly pts;
    const bool circle = shape % 3 == 0;
    for (int i = 0; i < n; i++) {
      const double a = 2 * M_PI * i / n, r = circle ? 0.4 : 0.15 + 0.3 * unit(rng);
      pts.push_back({0.5 + r * cos(a), 0.5 + r * sin(a)});
    }
    AG_BOUNDARY *outer = PolyLoop(pts, 0, 1 + shape % 3);
    std::vector<std::vector<double>> probes;
    for (int k = 0; k < 60; k++) probes.push_back({unit(rng), unit(rng)});
    // Points on the vertical lines through vertices, above and below.
    for (int k = 0; k < n; k += 2) probes.push_back({pts[k][0], unit(rng)});
    for (const auto &q : probes) {
      double d = 1e9;
      for (int i = 0; i < n; i++) d = fmin(d, SegDist(pts[i].data(), pts[(i + 1) % n].data(), q[0], q[1]));
      if (d < 1e-8) continue;
      int on = 0;
      const int r = ag_pt_in_bnd(q[0], q[1], outer->te0, 1, &on);
      EXPECT_EQ(r, BruteInside(pts, q[0], q[1]) ? 1 : 0) << shape << " " << q[0] << " " << q[1];
      EXPECT_EQ(on, 0);
      checked++;
    }
    ag_db_bnd(&outer);
  }
  EXPECT_GT(checked, 1000);
}

TEST(BndRay, PointInFaceWithAHole) {
  AG_BOUNDARY *outer = PolyLoop(kSquare);
  AG_BOUNDARY *hole = PolyLoop({{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}}, 1);
  FacePtr face = FaceOf({outer, hole});
  struct Row {
    double u, v;
    int in, on;
  } rows[] = {{0.1, 0.1, 1, 0}, {0.5, 0.5, 0, 0}, {0.5, 0.9, 1, 0},
              {1.5, 0.5, 0, 0}, {0.5, 0.75, -1, 1}, {0.25, 0.5, -1, 1}};
  for (const Row &r : rows) {
    int on = 9;
    EXPECT_EQ(ag_pt_in_face(face.get(), r.u, r.v, &on), r.in) << r.u << " " << r.v;
    EXPECT_EQ(on, r.on);
  }
}

/* ------------------------------------------------------------------------
 * Parameter lines
 * ------------------------------------------------------------------------ */

struct LineRow {
  const char *name;
  Poly pts;
  int dir;  // 1 the line u = t, 2 v = t
  double t;
  std::vector<double> cross, touch;
};

TEST(BndLine, CrossingsAndTouches) {
  const double q = 0.25;
  auto scaled = [q](Poly p) {
    for (auto &x : p) x = {x[0] * q, x[1] * q};
    return p;
  };
  const LineRow rows[] = {
      {"u middle", kSquare, 1, 0.5, {0, 1}, {}},
      {"u side", kSquare, 1, 0, {}, {0, 1}},
      {"u far side", kSquare, 1, 1, {}, {0, 1}},
      {"v middle", kSquare, 2, 0.5, {0, 1}, {}},
      {"v side", kSquare, 2, 0, {}, {0, 1}},
      {"v top", kSquare, 2, 1, {}, {0, 1}},
      {"vertex across", scaled({{0, 0}, {1, 0}, {1, 1}, {0.5, 2}, {0, 1}}), 1, 0.5 * q, {0, 2 * q}, {}},
      // The tip of a notch from the right: the line stays in the face on
      // both sides, so the tip splits the crossing interval.
      {"notch tip",
       scaled({{0, 0}, {1, 0}, {1, 2}, {0.5, 2.5}, {1, 3}, {1, 4}, {0, 4}}),
       1,
       0.5 * q,
       {0, 2.5 * q, 2.5 * q, 4 * q},
       {}},
      // The leftmost corner of a loop right of the line only touches it.
      {"corner touch", {{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0.25, 0.5}}, 1, 0.25, {}, {0.5, 0.5}},
  };
  for (const LineRow &r : rows) {
    FacePtr face = FaceOf({PolyLoop(r.pts)});
    AG_CP_LIST *cross = nullptr, *touch = nullptr;
    int und = 5;
    const int res = r.dir == 1 ? ag_x_bnd_uline(r.t, face->ob, &cross, &touch, &und)
                               : ag_x_bnd_vline(r.t, face->ob, &cross, &touch, &und);
    EXPECT_EQ(res, 0);
    EXPECT_EQ(und, 0) << r.name;
    const std::vector<double> c = Values(cross), t = Values(touch);
    ASSERT_EQ(c.size(), r.cross.size()) << r.name;
    for (size_t i = 0; i < c.size(); i++) EXPECT_NEAR(c[i], r.cross[i], 1e-12) << r.name;
    ASSERT_EQ(t.size(), r.touch.size()) << r.name;
    for (size_t i = 0; i < t.size(); i++) EXPECT_NEAR(t[i], r.touch[i], 1e-12) << r.name;
    Free(&cross, &touch);
  }
}

TEST(BndLine, ValuesARoundingErrorOutsideAreClamped) {
  FacePtr face = FaceOf({PolyLoop({{0, -1e-13}, {1, -1e-13}, {1, 1 + 1e-13}, {0, 1 + 1e-13}})});
  AG_CP_LIST *cross = nullptr, *touch = nullptr;
  int und = 0;
  ag_x_bnd_uline(0.5, face->ob, &cross, &touch, &und);
  EXPECT_EQ(Values(cross), (std::vector<double>{0, 1}));
  Free(&cross, &touch);
  // Zeros do not end the clamp: every value is brought inside.
  AG_CP_LIST *list = nullptr;
  for (double x : {-0.5, 0.0, -1e-13, 2.0}) ag_cpl_add_t(x, &list);
  EXPECT_EQ(ag_cpl_clamp_domain(list, face->ob, 1), 3);
  EXPECT_EQ(Values(list), (std::vector<double>{0, 0, 0, 1}));
  ag_db_cpl(&list);
}

TEST(BndLine, OrderedInsertionKeepsEqualValues) {
  AG_CP_LIST *list = nullptr;
  for (double x : {3.0, 1.0, 2.0, 1.0, 3.0, 0.5}) ag_cpl_add_t(x, &list);
  EXPECT_EQ(Values(list), (std::vector<double>{0.5, 1, 1, 2, 3, 3}));
  EXPECT_EQ(list->n, 6);
  ag_cpl_add_t(1.0, nullptr);  // no list address: nothing
  ag_db_cpl(&list);
}

TEST(BndLine, LowestCrossingUnderABound) {
  // Either visiting order: the loop from the bottom side, then from the top.
  for (int start : {0, 2}) {
    FacePtr face = FaceOf({PolyLoop(kSquare)});
    for (int i = 0; i < start; i++) face->ob->te0 = face->ob->te0->next;
    double bound = 2, param = -7;
    AG_TEDGE *te = nullptr;
    int touch = 9, und = 9;
    EXPECT_EQ(ag_x_bnd_uline_near(3, face->ob, 0, &bound, &te, &param, &touch, &und), -1);
    EXPECT_EQ(bound, 2);
    EXPECT_EQ(param, -7);
    EXPECT_EQ(te, nullptr);
    EXPECT_EQ(ag_x_bnd_uline_near(0.5, face->ob, 0, &bound, &te, &param, &touch, &und), 1);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(touch, 0);
    EXPECT_EQ(und, 0);
    ASSERT_NE(te, nullptr);
    double P[2];
    ag_eval1_0(param, te->pedge, P);
    EXPECT_NEAR(P[0], 0.5, 1e-12);
    EXPECT_NEAR(P[1], 0, 1e-12);
    // The v line: the lowest u on v = 0.5 is the left side.
    bound = 2;
    EXPECT_EQ(ag_x_bnd_vline_near(0.5, face->ob, 0, &bound, &te, &param, &touch, &und), 1);
    EXPECT_EQ(bound, 0);
  }
}

}  // namespace
