/* test_ply_dat.cpp: curve piece records: shared polynomial forms given
 * back once, the same power form from either weight form, trees cached or
 * handed over, and the point-on test on a strongly curved piece against
 * points on it and just off it. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag_ply_dat.h"
#include "spline_fixtures.h"

namespace {

// Builds a one-segment spline. The m zeros and m ones leave a single span on [0, 1], so pts must
// hold m + 1 points of dim values each, with the weight after them when rat is set: m = 3 in the
// plane takes 8 numbers, a rational m = 2 takes 9.
AG_SPLINE *Bez(int dim, int m, const std::vector<double> &pts, int rat = 0) {
  std::vector<double> knots((size_t)m, 0.0);
  knots.insert(knots.end(), (size_t)m, 1.0);
  AG_SPLINE *bs = MakeSpline(dim, m, knots, pts, rat);
  if (bs) bs->ctype = AG_BEZIER;
  return bs;
}

// Flattens the control points in chain order. The width w takes in the weight of a rational
// spline, so comparing two results also compares their weights.
std::vector<double> Points(const AG_SPLINE *bs) {
  std::vector<double> out;
  const int w = bs->dim + (bs->rat ? 1 : 0);
  for (const AG_CNODE *x = bs->node0; x; x = x->next)
    if (x->Pw) out.insert(out.end(), x->Pw, x->Pw + w);
  return out;
}

TEST(PlyDat, PolynomialPieceSharesOneSpline) {
  SplinePtr src(Bez(2, 3, {0, 0, 1, 2, 3, 2, 4, 0}));
  AG_PLY_DAT *r = ag_ply_dat_new(2);
  r->bez = ag_bs_copy_bez(src.get(), nullptr);
  // A polynomial piece has no weights to multiply in, so both fields hold one pointer, and the
  // free below must release it once only.
  EXPECT_EQ(ag_ply_dat_hbs(r), r->bez);
  ASSERT_TRUE(ag_ply_dat_pow(r));
  ag_ply_dat_free(&r);  // bez and hbez go back once (ASan)
  EXPECT_EQ(r, nullptr);
}

TEST(PlyDat, PowerFormFromEitherWeightForm) {
  SplinePtr src(Bez(2, 2, {0, 0, 1, 1, 1, 0.5, 2, 0, 1}, 1));
  AG_PLY_DAT *a = ag_ply_dat_new(2), *b = ag_ply_dat_new(2);
  a->bez = ag_bs_copy_bez(src.get(), nullptr);
  // This record starts with the homogeneous form alone, so asking for its power form has to
  // produce bez first.
  b->hbez = ag_bs_copy_bez(src.get(), nullptr);
  ag_bs_to_homog(b->hbez);
  AG_SPLINE *pa = ag_ply_dat_pow(a), *pb = ag_ply_dat_pow(b);
  ASSERT_TRUE(pa && pb);
  ASSERT_TRUE(b->bez);  // made on the way
  const std::vector<double> xa = Points(pa), xb = Points(pb);
  ASSERT_EQ(xa.size(), xb.size());
  for (size_t k = 0; k < xa.size(); k++) EXPECT_NEAR(xa[k], xb[k], 1e-14) << k;
  ag_ply_dat_free(&a);
  ag_ply_dat_free(&b);
}

TEST(PlyDat, TreesCachedOrHandedOver) {
  SplinePtr src(Bez(2, 2, {0, 0, 1, 2, 2, 0}));
  AG_PLY_DAT *r = ag_ply_dat_new(2);
  r->bez = ag_bs_copy_bez(src.get(), nullptr);
  int status = 0;
  AG_SSX_TNODE *t = ag_ply_dat_poly(r, &status);
  ASSERT_TRUE(t);
  // A new record keeps its tree unless told otherwise: the second call returns the same pointer,
  // and refs stays 1 because the caller gets no reference of its own.
  EXPECT_EQ(ag_ply_dat_poly(r, &status), t);
  EXPECT_EQ(t->refs, 1);
  ag_ply_dat_free(&r);  // the cached tree goes with the record
  AG_PLY_DAT *h = ag_ply_dat_new(2);
  h->bez = ag_bs_copy_bez(src.get(), nullptr);
  // With keep at 0 every call builds a separate tree, the record stores none, and the caller must
  // free each one.
  h->keep = 0;
  AG_SSX_TNODE *t1 = ag_ply_dat_poly(h, &status), *t2 = ag_ply_dat_poly(h, &status);
  ASSERT_TRUE(t1 && t2);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(h->tree, nullptr);
  ag_ssx_tnode_free(&t1);
  ag_ssx_tnode_free(&t2);
  ag_ply_dat_free(&h);
}

TEST(PlyDat, PointOnAStronglyCurvedPiece) {
  // A tight rational arc and a polynomial hairpin.
  const std::vector<std::pair<std::vector<double>, int>> pieces = {
      {{1, 0, 1, 1, 1, 0.7071067811865476, 0, 1, 1}, 1},
      {{0, 0, 5, 3, -5, 3, 0, 0}, 0},
  };
  for (const auto &pc : pieces) {
    // The degree follows from the data: 9 numbers are three weighted points (degree 2), 8 are four
    // plain ones (degree 3).
    const int m = pc.second ? 2 : 3;
    SplinePtr src(Bez(2, m, pc.first, pc.second));
    for (int keep : {1, 0}) {
      AG_PLY_DAT *r = ag_ply_dat_new(2);
      r->bez = ag_bs_copy_bez(src.get(), nullptr);
      r->keep = keep;
      for (double ts : {0.05, 0.3, 0.5, 0.77, 0.98}) {
        double X[2], D[2];
        src->node = src->node0;
        ASSERT_EQ(ag_eval_bs_d1(ts, src.get(), X, D), 0);
        // Neither start value is an expected answer, so the checks below show that the call wrote
        // both.
        double t = -1;
        int status = 9;
        EXPECT_EQ(ag_ply_dat_pt_on(r, X, &t, &status), 1) << ts;
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(t, ts, 1e-6) << ts;
        // 1e-5 off along the normal.
        const double l = sqrt(D[0] * D[0] + D[1] * D[1]);
        // (-D[1], D[0]) / l is the unit normal, so Y lies 1e-5 from X and the test must tell the
        // two apart.
        const double Y[2] = {X[0] - 1e-5 * D[1] / l, X[1] + 1e-5 * D[0] / l};
        EXPECT_EQ(ag_ply_dat_pt_on(r, Y, &t, &status), 0) << ts;
        EXPECT_EQ(status, 0);
      }
      if (keep) {
        EXPECT_TRUE(r->tree && r->tree->child0);  // the splits stayed cached
      }
      ag_ply_dat_free(&r);
    }
  }
}

TEST(PlyDat, SpanRecordHandsOnItsBox) {
  SplinePtr bs(MakeClamped(2, 2, {0, 0, 1, 1, 2, 0, 3, 1}));
  ASSERT_TRUE(bs);
  // Wider than the control points, whose y runs from 0 to 1; a minimum of -2 can therefore come
  // only from the box handed in.
  double lo[2] = {-1, -2}, hi[2] = {5, 6};
  AG_MMBOX box = {lo, hi};
  AG_BS_SPAN_REC span = {bs.get(), bs->node0->next, 1};
  AG_PLY_DAT *r = nullptr;
  EXPECT_EQ(ag_ply_dat_from_span(&span, &box, &r), 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(span.flag, 0);
  EXPECT_EQ(r->bez->ctype, AG_BEZIER);
  EXPECT_EQ(r->bez->box->min[1], -2.0);
  // The piece keeps the parameters of its span, which starts at 1, and is not moved to start at 0.
  EXPECT_EQ(*r->bez->node0->t, 1.0);
  ag_ply_dat_free(&r);
}

}  // namespace
