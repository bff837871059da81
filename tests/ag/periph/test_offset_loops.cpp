// test_offset_loops.cpp: offsets of closed outlines with concave corners
// come back as one closed curve without self-crossings, every point at the
// distance from the outline, bounding exactly the area of the offset
// region (quarter disks at convex corners, the strips' overlap cut back at
// concave ones).
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag_list.h"
#include "ag/ag_pick.h"
#include "ag_test_util.h"
#include "periph_util.h"

namespace {

typedef std::vector<std::vector<double>> Poly;

struct LoopObDeleter {
  void operator()(AG_OB *ob) const { ag_ob_delete(&ob); }
};
typedef std::unique_ptr<AG_OB, LoopObDeleter> LoopObPtr;

// The closed polygon through the vertices as a curve of straight pieces.
AG_CURVE *Polygon(const Poly &v) {
  AG_CURVE *c = nullptr;
  for (size_t i = 0; i < v.size(); i++) {
    AG_CURVE *l = periph::Line(v[i], v[(i + 1) % v.size()]);
    if (!c) {
      c = l;
    } else {
      ag_crv_concat(c, l);
      ag_db_crv(&l);
    }
  }
  ag_crv_set_form(c);
  return c;
}

// Dense samples of every piece of the curve, in order.
std::vector<std::vector<double>> Samples(AG_CURVE *crv, int per_piece) {
  std::vector<std::vector<double>> out;
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
    const double t0 = *bs->node0->t, t1 = *bs->noden->t;
    for (int k = 0; k < per_piece; k++) {
      double P[3] = {0.0, 0.0, 0.0};
      EXPECT_EQ(0, ag_eval_bs_side(t0 + (t1 - t0) * k / per_piece, bs, P));
      out.push_back({P[0], P[1]});
    }
  }
  return out;
}

// The area the closed curve bounds: the integral of x dy over each piece
// by five-point Gauss rules on ten parts of its domain.
double Area(AG_CURVE *crv) {
  static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0,
                              0.5384693101056831, 0.9061798459386640};
  static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                              0.4786286704993665, 0.2369268850561891};
  double a = 0.0;
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
    const double t0 = *bs->node0->t, t1 = *bs->noden->t, h = (t1 - t0) / 10;
    for (int p = 0; p < 10; p++)
      for (int g = 0; g < 5; g++) {
        double P[3] = {0.0, 0.0, 0.0}, D[3] = {0.0, 0.0, 0.0};
        EXPECT_EQ(0, ag_eval_bs_d1(t0 + h * (p + 0.5 + 0.5 * x[g]), bs, P, D));
        a += 0.5 * h * w[g] * P[0] * D[1];
      }
  }
  return fabs(a);
}

double Cross(const std::vector<double> &o, const std::vector<double> &a,
             const std::vector<double> &b) {
  return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

// The number of pairs of non-neighbouring segments of the closed polyline
// that properly cross.
int Crossings(const std::vector<std::vector<double>> &p) {
  const size_t n = p.size();
  int count = 0;
  for (size_t i = 0; i < n; i++)
    for (size_t j = i + 2; j < n; j++) {
      if (i == 0 && j == n - 1) continue;
      const std::vector<double> &a = p[i], &b = p[(i + 1) % n], &c = p[j], &d = p[(j + 1) % n];
      const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a),
                   d4 = Cross(c, d, b);
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        count++;
    }
  return count;
}

// The distance from P to the closed polygon's edges.
double PolyDist(const Poly &v, const std::vector<double> &P) {
  double best = 1e300;
  for (size_t i = 0; i < v.size(); i++) {
    const std::vector<double> &A = v[i], &B = v[(i + 1) % v.size()];
    const double ex = B[0] - A[0], ey = B[1] - A[1];
    double s = ((P[0] - A[0]) * ex + (P[1] - A[1]) * ey) / (ex * ex + ey * ey);
    s = fmin(1.0, fmax(0.0, s));
    best = fmin(best, hypot(P[0] - A[0] - s * ex, P[1] - A[1] - s * ey));
  }
  return best;
}

}  // namespace

// Right-angled outlines (counter-clockwise; a glyph's counter as its own
// clockwise outline) offset out and in.  With A the area, P the perimeter
// and n convex and r concave corners, the region within d outside has
// area A + P d + n pi d^2 / 4 - r d^2, the region at least d inside
// A - P d + n d^2 - r pi d^2 / 4 (a counter's own outline: out is into its
// hole, where the roles of its corners swap).
TEST(CrvOffsetPick, ClosedOutlinesLoseTheirLoops) {
  const Poly L = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const Poly notch = {{0, 0}, {4, 0}, {4, 2}, {2.5, 2}, {2.5, 1}, {1.5, 1}, {1.5, 2}, {0, 2}};
  const Poly counter = {{0.5, 0.5}, {0.5, 1.5}, {1, 1.5}, {1, 0.5}};
  struct Case {
    const char *name;
    const Poly *poly;
    double A, P;
    int convex, concave;
    double d, pick[3];
    bool out;
  } cases[] = {
      {"L out", &L, 3, 8, 5, 1, 0.25, {1.0, -0.5, 0.0}, true},
      {"L in", &L, 3, 8, 5, 1, 0.25, {1.0, 0.1, 0.0}, false},
      {"L in, through", &L, 3, 8, 5, 1, 0.0, {1.5, 0.3, 0.0}, false},
      {"notch out", &notch, 7, 14, 6, 2, 0.25, {2.0, -0.5, 0.0}, true},
      {"notch in", &notch, 7, 14, 6, 2, 0.3, {2.0, 0.1, 0.0}, false},
      {"glyph's counter, into its hole", &counter, 0.5, 3, 4, 0, 0.2, {0.75, 0.6, 0.0}, false},
      {"glyph's counter, into the letter", &counter, 0.5, 3, 4, 0, 0.2, {0.75, 0.4, 0.0}, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    CurvePtr base(Polygon(*k.poly));
    AG_OB *out = nullptr;
    ASSERT_EQ(0, ag_crv_offset_pick(base.get(), nullptr, k.d, k.pick, 1, 0, &out));
    LoopObPtr hold(out);
    AG_CURVE *off = static_cast<AG_CURVE *>(out);
    EXPECT_EQ(1, off->form);
    const double d = k.d != 0.0 ? k.d : PolyDist(*k.poly, {k.pick[0], k.pick[1]});
    const double pi = acos(-1.0);
    const double area =
        k.out ? k.A + k.P * d + k.convex * pi * d * d / 4 - k.concave * d * d
              : k.A - k.P * d + k.convex * d * d - k.concave * pi * d * d / 4;
    EXPECT_NEAR(area, Area(off), 1e-10);
    const std::vector<std::vector<double>> s = Samples(off, 40);
    EXPECT_EQ(0, Crossings(s));
    double worst = 0.0;
    for (const std::vector<double> &P : s) worst = fmax(worst, fabs(PolyDist(*k.poly, P) - d));
    EXPECT_LT(worst, 1e-9);
    // No sliver of the cut loops is left over as a curve of its own.
    AG_LIST *all = nullptr;
    ASSERT_EQ(0, ag_crv_offset_pick_all(base.get(), nullptr, k.d, k.pick, 1, &all));
    LoopObPtr hold_all(all);
    ASSERT_EQ(1, all->length);
    EXPECT_NEAR(area, Area(static_cast<AG_CURVE *>(all->link0->ob)), 1e-10);
  }
}

// Offsets that fall into several closed curves give every one of them:
// the inset of a dumbbell wider than its neck is one curve in each bell
// (its 3 x 3 inset square with a bulge toward the neck between arcs about
// the neck's corners), and the outset of a box whose cavity opens through
// a narrow mouth closes the mouth, leaving the rounded outline (notched
// where the mouth's corners' arcs meet) and a hole in the cavity.  The single-result form gives the longest; no face is
// made between the outline and several curves.
TEST(CrvOffsetPick, OffsetsThatFallApartKeepEveryCurve) {
  const Poly dumbbell = {{-9, -3}, {-3, -3}, {-3, -1}, {3, -1}, {3, -3}, {9, -3},
                         {9, 3},   {3, 3},   {3, 1},   {-3, 1}, {-3, 3}, {-9, 3}};
  const Poly cavity = {{0, 0},  {10, 0}, {10, 10}, {0, 10}, {0, 5.5}, {2, 5.5},
                       {2, 8},  {8, 8},  {8, 2},   {2, 2},  {2, 4.5}, {0, 4.5}};
  const double pi = acos(-1.0);
  // A bulge of half-height h between two arcs of radius d whose centres
  // lie on the line it bulges from: 2 * integral over [0, h] of
  // d - sqrt(d^2 - v^2).
  auto bulge = [](double d, double h) {
    return 2 * (d * h - 0.5 * (h * sqrt(d * d - h * h) + d * d * asin(h / d)));
  };
  const double bell = 9 + bulge(1.5, 1.0);
  struct Case {
    const char *name;
    const Poly *poly;
    double d, pick[3];
    std::vector<double> areas;  // longest first
    bool bells;                 // one curve on either side of x = 0
  } cases[] = {
      {"dumbbell in", &dumbbell, 1.5, {6, -2.9, 0}, {bell, bell}, true},
      {"dumbbell in, narrower than the neck", &dumbbell, 0.5, {6, -2.9, 0},
       {84 - 56 * 0.5 + 8 * 0.25 - 4 * pi * 0.25 / 4}, false},
      {"cavity out", &cavity, 1.0, {5, -0.5, 0}, {100 + 40 + pi - bulge(1.0, 0.5), 16 + bulge(1.0, 0.5)}, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    CurvePtr base(Polygon(*k.poly));
    AG_LIST *all = nullptr;
    ASSERT_EQ(0, ag_crv_offset_pick_all(base.get(), nullptr, k.d, k.pick, 1, &all));
    LoopObPtr hold(all);
    ASSERT_EQ(static_cast<int>(k.areas.size()), all->length);
    int left = 0, right = 0;
    AG_LINK *l = all->link0;
    for (size_t i = 0; i < k.areas.size(); i++, l = l->next) {
      AG_CURVE *off = static_cast<AG_CURVE *>(l->ob);
      EXPECT_EQ(1, off->form) << i;
      EXPECT_NEAR(k.areas[i], Area(off), 1e-10) << i;
      const std::vector<std::vector<double>> s = Samples(off, 40);
      EXPECT_EQ(0, Crossings(s)) << i;
      double worst = 0.0, xmin = 1e300, xmax = -1e300;
      for (const std::vector<double> &P : s) {
        worst = fmax(worst, fabs(PolyDist(*k.poly, P) - k.d));
        xmin = fmin(xmin, P[0]);
        xmax = fmax(xmax, P[0]);
      }
      EXPECT_LT(worst, 1e-9) << i;
      left += xmax < 0;
      right += xmin > 0;
    }
    if (k.bells) {
      EXPECT_EQ(1, left);
      EXPECT_EQ(1, right);
    }
    AG_OB *one = nullptr;
    ASSERT_EQ(0, ag_crv_offset_pick(base.get(), nullptr, k.d, k.pick, 1, 0, &one));
    LoopObPtr hold_one(one);
    EXPECT_NEAR(k.areas[0], Area(static_cast<AG_CURVE *>(one)), 1e-10);
    if (k.areas.size() > 1) {
      AG_OB *face = nullptr;
      EXPECT_EQ(AG_OFFPICK_FACE_FAILED,
                ag_crv_offset_pick(base.get(), nullptr, k.d, k.pick, 1, 1, &face));
      EXPECT_EQ(nullptr, face);
    }
  }
}

// An inward offset wider than the outline leaves nothing: the offset fails
// rather than handing back the loops.
TEST(CrvOffsetPick, OffsetPastTheMiddleFails) {
  CurvePtr sq(Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  const double pick[3] = {0.5, 0.1, 0.0};
  AG_OB *out = nullptr;
  EXPECT_EQ(AG_OFFPICK_OFFSET_FAILED, ag_crv_offset_pick(sq.get(), nullptr, 0.6, pick, 1, 0, &out));
  EXPECT_EQ(nullptr, out);
}
