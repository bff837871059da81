// Degree raising, Bezier split, joins, control-point sums and
// compatibility: shapes stay where they were (dense points against a copy
// taken before), knot multiplicities and domains come out as the rules
// say, and grids of another shape are refused.
#include <gtest/gtest.h>
#include <math.h>

#include "srf_edit_util.h"
#include "srf_grid_rules.h"

namespace {

// Gives the lengths of the runs of equal neighbours, in order: {0, 0, 1, 2, 2} gives {2, 1, 2} and
// an empty vector gives an empty one. Equality is exact, so two knots 5e-11 apart count as
// separate runs.
std::vector<int> Runs(const std::vector<double> &K) {
  std::vector<int> r;
  for (size_t i = 0; i < K.size(); i++)
    if (i == 0 || K[i] != K[i - 1]) r.push_back(1);
    else r.back()++;
  return r;
}

TEST(SrfRaiseDeg, KeepsTheShapeAndRaisesEveryRun) {
  for (int rat : {0, 1})
    for (int dir : {0, 1}) {
      SrfPtr s = ReadSurface(SheetSpec(rat));
      const std::vector<double> net = Net(s.get());
      // Both functions return a new surface, which r owns; the argument stays valid and serves as
      // the reference for the gap check below.
      SrfPtr r(dir ? ag_srf_raise_deg_v(s.get()) : ag_srf_raise_deg_u(s.get()));
      ASSERT_TRUE(r);
      EXPECT_GRID_OK(r.get());
      EXPECT_EQ(Net(s.get()), net);  // the source is untouched
      EXPECT_EQ(r->mu, s->mu + (dir ? 0 : 1));
      EXPECT_EQ(r->mv, s->mv + (dir ? 1 : 0));
      const std::vector<int> before = Runs(dir ? KnotsV(s.get()) : KnotsU(s.get()));
      const std::vector<int> after = Runs(dir ? KnotsV(r.get()) : KnotsU(r.get()));
      ASSERT_EQ(after.size(), before.size());
      // A knot's continuity is the degree less its multiplicity, so each run, ends included, has
      // to grow by one along with the degree if the shape is to stay exactly as smooth as before.
      for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(after[i], before[i] + 1);
      EXPECT_LT(MaxGapOn(s.get(), r.get()), 1e-13) << rat << dir;
    }
  // The double knot 1.25 of the cubic u direction becomes triple.
  SrfPtr s = ReadSurface(SheetSpec());
  SrfPtr r(ag_srf_raise_deg_u(s.get()));
  EXPECT_EQ(Runs(KnotsU(r.get())), (std::vector<int>{4, 2, 3, 4}));
  // The knot count is nu + 2 * mu - 1. Four runs gain one knot each, and the higher degree takes
  // up two of those, so nu grows by 2, here from 4 to 6.
  EXPECT_EQ(r->nu, s->nu + 4 - 2);
}

// Degree 31 may still be raised to 32, but raising 32 answers null, as does a null surface.
TEST(SrfRaiseDeg, DegreeLimit) {
  SrfSpec spec = GridSpec(3, 31, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, sin(0.3 * i)};
  });
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  SrfPtr r(ag_srf_raise_deg_u(s.get()));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->mu, 32);
  EXPECT_LT(MaxGapOn(s.get(), r.get()), 1e-12);
  EXPECT_FALSE(ag_srf_raise_deg_u(r.get()));
  EXPECT_FALSE(ag_srf_raise_deg_v(nullptr));
}

TEST(SrfBezRaise, InPlaceOnOnePatch) {
  for (int dir : {0, 1}) {
    SrfPtr s = ReadSurface(CubicPatchSpec());
    SrfPtr before = CopyOf(s.get());
    // The call returns nothing and changes s itself, so the comparison needs the copy taken
    // beforehand, and a refusal shows only as an unchanged net.
    ag_srf_bez_raise_deg(s.get(), dir);
    EXPECT_GRID_OK(s.get());
    EXPECT_EQ(dir ? s->mv : s->mu, 4);
    EXPECT_LT(MaxGapOn(before.get(), s.get()), 1e-14);
  }
  SrfPtr sheet = ReadSurface(SheetSpec());
  const std::vector<double> net = Net(sheet.get());
  ag_srf_bez_raise_deg(sheet.get(), 0);  // four spans: refused
  EXPECT_EQ(Net(sheet.get()), net);
}

TEST(SrfBezSplit, TwoPartsMakeTheWhole) {
  for (int rat : {0, 1})
    for (int dir : {0, 1}) {
      SrfSpec spec = GridSpec(3, 3, 2, {0, 2}, {1, 3}, [rat](int i, int j) {
        std::vector<double> p{i + 0.1 * j * j, j + 0.2 * i, cos(i + j)};
        if (rat) p.push_back(1.0 + 0.25 * ((i + j) % 3));
        return p;
      }, rat);
      SrfPtr s = ReadSurface(spec);
      SrfPtr whole = CopyOf(s.get());
      // The split writes into an existing surface, so dst starts as a copy to have the same
      // degrees, spans and point width as s.
      SrfPtr dst = CopyOf(s.get());
      const double t = dir ? 1.5 : 0.7;
      dir ? ag_srf_bez_split_v(s.get(), t, dst.get()) : ag_srf_bez_split_u(s.get(), t, dst.get());
      EXPECT_GRID_OK(s.get());
      EXPECT_GRID_OK(dst.get());
      // Domain lists u start, u end, v start, v end. The part below t goes to dst and s keeps the
      // part above: for u split at 0.7, dst covers [0, 0.7] and s covers [0.7, 2].
      EXPECT_EQ(Domain(dst.get())[dir ? 3 : 1], t);
      EXPECT_EQ(Domain(s.get())[dir ? 2 : 0], t);
      EXPECT_LT(MaxGapOn(whole.get(), s.get()), 1e-13);
      EXPECT_LT(MaxGapOn(whole.get(), dst.get()), 1e-13);
    }
  // BEZIER01 takes a unit parameter: 0.5 is the domain's midpoint.
  SrfSpec spec = GridSpec(3, 2, 2, {2, 4}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, (double)(i * j)};
  });
  spec.stype = AG_BEZIER01;
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  SrfPtr dst = CopyOf(s.get());
  ag_srf_bez_split_u(s.get(), 0.5, dst.get());
  // The split falls at 2 + 0.5 * (4 - 2) = 3, which is both the start of s and the end of dst.
  EXPECT_EQ(*s->node0->u, 3.0);
  EXPECT_EQ(*dst->noden->u, 3.0);
}

TEST(SrfJoin, SplitPartsJoinBack) {
  // The two gaps lie on either side of the 1e-10 snapping tolerance, so each branch of the join
  // runs once.
  for (double gap : {5e-11, 1e-3}) {
    SrfSpec spec = GridSpec(3, 3, 2, {0, 2}, {1, 3}, [](int i, int j) {
      return std::vector<double>{i + 0.1 * j * j, j + 0.2 * i, cos(i + j)};
    });
    SrfPtr s = ReadSurface(spec);
    SrfPtr whole = CopyOf(s.get());
    AG_SURFACE *a = ag_srf_copy(s.get(), nullptr);
    ag_srf_bez_split_u(s.get(), 0.8, a);
    // srfB starts a little off srfA's end.
    ag_srf_shift_u(0.8 + gap, s.get());
    const std::vector<double> netB = Net(s.get());
    // The answer is 1 although knots and points differ: the two parts agree in the layout of their
    // grids.
    EXPECT_EQ(ag_srf_nodes_equal(a, s.get()), 1);
    // The join takes over srfB and nulls the pointer, so the smart pointer must let go first or
    // the surface would be freed twice.
    AG_SURFACE *b = s.release();
    ag_srf_join_u(a, &b);
    SrfPtr joined(a);
    EXPECT_EQ(b, nullptr);
    EXPECT_GRID_OK(joined.get());
    // A start within 1e-10 snaps onto srfA's end (srfB's end stays where
    // it was); further off, srfB is shifted to start there.
    EXPECT_NEAR(Domain(joined.get())[1], gap < 1e-10 ? 2.0 + gap : 2.0, 1e-15);
    // One span from each part plus a joint knot of multiplicity 3 gives nu = 4, where the joint
    // counts for its two extra repeats. That makes 4 + 3 = 7 columns of points: 4 + 4 with the
    // border column shared.
    EXPECT_EQ(joined->nu, 1 + 1 + 3 - 1);
    if (gap < 1e-10) {
      EXPECT_LT(MaxGapOn(whole.get(), joined.get()), 1e-9);
    }
    // srfB's points follow srfA's unchanged.
    std::vector<double> tail;
    for (const AG_SNODE *row = joined->node0; row; row = row->vnext) {
      const AG_SNODE *x = row;
      // Skipping three columns reaches the shared border column, the first of srfB's four.
      for (int i = 0; i < 3; i++) x = x->unext;
      for (; x; x = x->unext) tail.insert(tail.end(), x->Pw, x->Pw + 3);
    }
    EXPECT_EQ(tail, netB);
  }
}

TEST(SrfJoin, ShapeMismatchDoesNothing) {
  SrfPtr a = ReadSurface(CubicPatchSpec()), b = ReadSurface(SheetSpec());
  const std::vector<double> net = Net(a.get());
  // pb only borrows the surface that b owns, so a refused join must leave it as it was.
  AG_SURFACE *pb = b.get();
  ag_srf_join_u(a.get(), &pb);
  ag_srf_join_v(a.get(), &pb);
  EXPECT_EQ(pb, b.get());
  EXPECT_EQ(Net(a.get()), net);
  EXPECT_EQ(ag_srf_nodes_equal(a.get(), b.get()), 0);
  EXPECT_FALSE(ag_srf_cp_combine(a.get(), b.get(), 1));
}

TEST(SrfCpCombine, SumsDifferencesAndWeights) {
  SrfPtr plain = ReadSurface(SheetSpec(0)), rat = ReadSurface(SheetSpec(1));
  SrfPtr sum(ag_srf_cp_combine(plain.get(), rat.get(), 1));
  // The last argument selects the sum (1) or the first operand minus the second (0).
  SrfPtr diff(ag_srf_cp_combine(rat.get(), plain.get(), 0));
  ASSERT_TRUE(sum && diff);
  EXPECT_EQ(sum->ratu, 1);
  EXPECT_EQ(sum->ratv, 1);
  const std::vector<double> a = Net(plain.get()), b = Net(rat.get());
  const std::vector<double> s = Net(sum.get()), d = Net(diff.get());
  // Plain points take 3 doubles and rational ones 4, hence the different strides for the same
  // point k.
  for (size_t k = 0; k < a.size() / 3; k++) {
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(s[4 * k + i], a[3 * k + i] + b[4 * k + i]);
      EXPECT_EQ(d[4 * k + i], b[4 * k + i] - a[3 * k + i]);
    }
    EXPECT_EQ(s[4 * k + 3], b[4 * k + 3]);  // the rational weights kept
  }
  SrfPtr both(ag_srf_cp_combine(rat.get(), rat.get(), 1));
  // With two rational operands the weights multiply; index 3 is the weight of the first point.
  EXPECT_EQ(Net(both.get())[3], b[3] * b[3]);
}

/* ------------------------------------------------------------------------
 * Compatibility
 * ------------------------------------------------------------------------ */
SrfSpec Bicubic(double u1, double v1, std::vector<double> ub = {}, int rat = 0, int deg = 3) {
  // The u breaks are 0, then ub, then u1, while v is a single span. Despite the name, deg sets the
  // degree of both directions.
  std::vector<double> ubreaks{0};
  ubreaks.insert(ubreaks.end(), ub.begin(), ub.end());
  ubreaks.push_back(u1);
  return GridSpec(3, deg, deg, ubreaks, {0, v1}, [rat](int i, int j) {
    std::vector<double> p{(double)i, (double)j, sin(i + 0.5 * j)};
    if (rat) p.push_back(1.0 + 0.5 * ((i * j) % 2));
    return p;
  }, rat);
}

TEST(SrfMakeCompat, DomainsAndKnots) {
  // dom is in the order of Domain. For u ends 1 and 2 the common end is their mean, 1.5. The v
  // interval moves to [0.5, 1.5] even though both surfaces began on [0, 1], so callers can't reuse
  // old parameters.
  struct Row { double au1, bu1; std::vector<double> dom; } rows[] = {
      {1, 1, {0, 1, 0.5, 1.5}}, {1, 2, {0, 1.5, 0.5, 1.5}}};
  for (const Row &r : rows) {
    // make_compat works through the addresses of the pointers, so ownership is released here and
    // taken up again from whatever they hold afterwards.
    AG_SURFACE *a = ReadSurface(Bicubic(r.au1, 1)).release();
    AG_SURFACE *b = ReadSurface(Bicubic(r.bu1, 1)).release();
    SrfPtr a0 = CopyOf(a), b0 = CopyOf(b);
    int status = -1;
    EXPECT_EQ(ag_srf_make_compat(&a, &b, &status), 0);
    EXPECT_EQ(status, 0);
    SrfPtr pa(a), pb(b);
    EXPECT_EQ(Domain(a), r.dom);
    EXPECT_EQ(Domain(b), r.dom);
    EXPECT_EQ(KnotsU(a), KnotsU(b));
    EXPECT_EQ(Net(a), Net(a0.get()));  // knots and points kept
    EXPECT_EQ(Net(b), Net(b0.get()));
  }
}

TEST(SrfMakeCompat, DegreesRationalFormAndCloseKnots) {
  AG_SURFACE *a = ReadSurface(Bicubic(1, 1, {0.3}, 0, 2)).release();
  AG_SURFACE *b = ReadSurface(Bicubic(1, 1, {0.3 + 5e-11, 0.7}, 1, 3)).release();
  SrfPtr a0 = CopyOf(a), b0 = CopyOf(b);
  int status = -1;
  EXPECT_EQ(ag_srf_make_compat(&a, &b, &status), 0);
  SrfPtr pa(a), pb(b);
  EXPECT_GRID_OK(a);
  EXPECT_GRID_OK(b);
  EXPECT_EQ(a->mu, 3);
  EXPECT_EQ(a->mv, 3);
  EXPECT_EQ(a->ratu, 1);
  EXPECT_EQ(a->ratv, 1);
  EXPECT_EQ(b->ratu, 1);
  EXPECT_EQ(b->ratv, 1);
  // 0.3 and 0.3 + 5e-11 are one knot (doubled by the raise), 0.7 simple.
  const std::vector<double> ka = KnotsU(a), kb = KnotsU(b);
  ASSERT_EQ(ka.size(), kb.size());
  for (size_t i = 0; i < ka.size(); i++) EXPECT_NEAR(ka[i], kb[i], 1e-10);
  EXPECT_EQ(KnotsV(a), KnotsV(b));
  // For a, {2, 1, 2} becomes {3, 2, 3} by the raise, and inserting 0.7 gives {3, 2, 1, 3}. For b,
  // the knot near 0.3 gains a repeat to match.
  EXPECT_EQ(Runs(ka), (std::vector<int>{3, 2, 1, 3}));
  EXPECT_EQ(Runs(kb), (std::vector<int>{3, 2, 1, 3}));
  // Same shapes, on the new common domain.
  const std::vector<double> d = Domain(a), d0 = Domain(a0.get());
  for (int i = 0; i <= 8; i++)
    for (int j = 0; j <= 8; j++) {
      double P[3], Q[3];
      // Both domains are one unit wide but may start elsewhere, so matching points are found by
      // equal offsets from each start.
      ag_eval_srf_pt(d0[0] + i / 8.0, d0[2] + j / 8.0, a0.get(), P);
      ag_eval_srf_pt(d[0] + i / 8.0, d[2] + j / 8.0, a, Q);
      EXPECT_LT(ag_v_dist(P, Q, 3), 1e-13);
    }
}

TEST(SrfAryCompat, DegreeAboveTheLimit) {
  SrfPtr big = ReadSurface(GridSpec(3, 32, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  }));
  SrfPtr small = ReadSurface(CubicPatchSpec());
  // The array borrows both surfaces; their smart pointers still free them after the refusal.
  AG_SURFACE *row[2] = {big.get(), small.get()};
  AG_SURFACE **rows[1] = {row};
  int status = 0;
  ag_srf_ary_compat(rows, 2, 1, -7, &status);
  EXPECT_EQ(status, AG_COMPAT_DEGREE_HIGH);
  // Matching would have meant raising this patch from 3 to 32; the refusal leaves its u degree
  // alone.
  EXPECT_EQ(small->mu, 3);
}

}  // namespace
