/* test_bsrep.cpp: three-form patch records (shared polynomial forms given
 * back once, the same power form from either weight form), tree roots
 * with their counts and release, span records with boxes, and the Newton
 * foot of a point against exact normal offsets. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag_bsrep.h"
#include "srf_fixtures.h"

namespace {

std::vector<double> Points(const AG_SURFACE *s) {
  std::vector<double> out;
  const int w = s->dim + (s->ratu || s->ratv ? 1 : 0);
  for (const AG_SNODE *row = s->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext)
      if (x->Pw) out.insert(out.end(), x->Pw, x->Pw + w);
  return out;
}

TEST(Bsrep, PolynomialPatchSharesItsFirstAndSecondForm) {
  SrfPtr S = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(S);
  S->node = S->node0;
  int status = 0;
  AG_BSREP *r = ag_bsrep_from_span(S.get(), &status);
  ASSERT_TRUE(r);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ag_bsrep_second(r), ag_bsrep_first(r));
  AG_SURFACE *pow = ag_bsrep_third(r);
  ASSERT_TRUE(pow);
  EXPECT_NE(pow, r->first);
  // The power form evaluates like the patch.
  for (double u : {0.1, 0.6}) {
    double P[3], Q[3];
    double *D[1] = {P};
    ASSERT_EQ(ag_eval_srf_span(u, 0.7, 0, 0, pow, D), 0);
    ASSERT_GE(ag_eval_srf_pt(u, 0.7, S.get(), Q), 0);
    for (int c = 0; c < 3; c++) EXPECT_NEAR(P[c], Q[c], 1e-14);
  }
  ag_bsrep_free(&r);  // the shared form goes back once (ASan)
  EXPECT_EQ(r, nullptr);
}

TEST(Bsrep, PowerFormFromEitherWeightForm) {
  SrfPtr S = ReadSurface(GridSpec(3, 2, 3, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{i * 0.5, j / 3.0, 0.1 * i * j, 0.5 + 0.25 * (i + j)};
  }, 1));
  ASSERT_TRUE(S);
  AG_BSREP *a = ag_bsrep_new(), *b = ag_bsrep_new();
  ASSERT_TRUE(a && b);
  a->first = ag_srf_copy(S.get(), nullptr);
  b->second = ag_srf_copy(S.get(), nullptr);
  ag_srf_to_homog(b->second);
  AG_SURFACE *pa = ag_bsrep_third(a), *pb = ag_bsrep_third(b);
  ASSERT_TRUE(pa && pb);
  const std::vector<double> xa = Points(pa), xb = Points(pb);
  ASSERT_EQ(xa.size(), xb.size());
  for (size_t k = 0; k < xa.size(); k++) EXPECT_NEAR(xa[k], xb[k], 1e-14) << k;
  // b made its first form on the way: the non-homogeneous points again.
  ASSERT_TRUE(b->first);
  const std::vector<double> fa = Points(a->first), fb = Points(b->first);
  for (size_t k = 0; k < fa.size(); k++) EXPECT_NEAR(fa[k], fb[k], 1e-14) << k;
  // A record holding only the power form makes the other two from it.
  AG_BSREP *c = ag_bsrep_new();
  c->third = ag_srf_copy(pa, nullptr);
  ASSERT_TRUE(ag_bsrep_first(c));
  const std::vector<double> fc = Points(c->first);
  for (size_t k = 0; k < fa.size(); k++) EXPECT_NEAR(fa[k], fc[k], 1e-13) << k;
  ag_bsrep_free(&a);
  ag_bsrep_free(&b);
  ag_bsrep_free(&c);
  AG_BSREP *empty = ag_bsrep_new();
  EXPECT_EQ(ag_bsrep_third(empty), nullptr);
  EXPECT_EQ(ag_bsrep_first(nullptr), nullptr);
  ag_bsrep_free(&empty);
}

TEST(Bsrep, TreeRootsAreCachedOrHandedOver) {
  SrfPtr S = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(S);
  S->node = S->node0;
  AG_BSREP *r = ag_bsrep_from_span(S.get(), nullptr);
  ASSERT_TRUE(r);
  int status = 0;
  AG_PTREE *t = ag_bsrep_eval(r, &status);
  ASSERT_TRUE(t);
  EXPECT_EQ(ag_bsrep_eval(r, &status), t);  // cached
  EXPECT_EQ(t->refs, 1);
  EXPECT_EQ(t->ulo, 0.0);
  EXPECT_EQ(t->uhi, 1.0);
  EXPECT_EQ(t->parent, nullptr);
  for (AG_PTREE *c : t->child) EXPECT_EQ(c, nullptr);
  // A holder keeps the tree past the record.
  t->refs++;
  ag_bsrep_free(&r);
  EXPECT_EQ(t->refs, 1);
  ag_ptree_free(&t);  // still referenced: nothing happens
  ASSERT_TRUE(t);
  t->refs = 0;
  ag_ptree_free(&t);
  EXPECT_EQ(t, nullptr);
  // keep 0 hands a new tree to each caller.
  AG_BSREP *h = ag_bsrep_from_span(S.get(), nullptr);
  h->keep = 0;
  AG_PTREE *t1 = ag_bsrep_eval(h, &status), *t2 = ag_bsrep_eval(h, &status);
  ASSERT_TRUE(t1 && t2);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(h->tree, nullptr);
  ag_ptree_free(&t1);
  ag_ptree_free(&t2);
  ag_bsrep_free(&h);
  // Without a surface the root covers the unit square.
  AG_PTREE *u = ag_bsrep_tree_root(nullptr, &status);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->ulo, 0.0);
  EXPECT_EQ(u->uhi, 1.0);
  EXPECT_EQ(u->vlo, 0.0);
  EXPECT_EQ(u->vhi, 1.0);
  ag_ptree_free(&u);
}

TEST(Bsrep, SpanRecordRefreshesItsBox) {
  SrfPtr S = ReadSurface(SheetSpec(1));
  ASSERT_TRUE(S);
  double lo[3], hi[3];
  AG_MMBOX box = {lo, hi};
  AG_SRF_SPAN_REC span = {S->node0->unext, &box, 1};
  AG_BSREP *r = nullptr;
  int status = 0;
  ASSERT_EQ(ag_bsrep_from_node(&span, S.get(), &r, &status), 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(span.flag, 0);
  EXPECT_EQ(r->first->stype, AG_BEZIER);
  // The span's patch evaluates like the sheet and lies in the box.
  const double u0 = *r->first->node0->u, u1 = *r->first->noden->u;
  const double v0 = *r->first->node0->v, v1 = *r->first->noden->v;
  for (int i = 0; i <= 4; i++) {
    const double u = u0 + (u1 - u0) * i / 4, v = v0 + (v1 - v0) * i / 4;
    double P[3], Q[3];
    ASSERT_GE(ag_eval_srf_pt(u, v, r->first, P), 0);
    ASSERT_GE(ag_eval_srf_pt(u, v, S.get(), Q), 0);
    for (int c = 0; c < 3; c++) {
      EXPECT_NEAR(P[c], Q[c], 1e-13);
      EXPECT_LE(lo[c], P[c] + 1e-13);
      EXPECT_GE(hi[c], P[c] - 1e-13);
    }
  }
  AG_BSREP *again = nullptr;
  EXPECT_EQ(ag_bsrep_from_node(&span, S.get(), &again, &status), 0);  // flag now clear
  EXPECT_TRUE(again);
  ag_bsrep_free(&again);
  ag_bsrep_free(&r);
}

TEST(BiplyNewton, FeetOfNormalOffsets) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> Z(-0.3, 0.3), P(0.2, 0.8), H(-0.1, 0.1);
  for (int trial = 0; trial < 30; trial++) {
    std::vector<double> z(16);
    for (double &x : z) x = Z(rng);
    SrfPtr S = ReadSurface(GridSpec(3, 3, 3, {0, 1}, {0, 1}, [&z](int i, int j) {
      return std::vector<double>{i / 3.0, j / 3.0, z[(size_t)(4 * j + i)]};
    }));
    ASSERT_TRUE(S);
    S->node = S->node0;
    AG_BSREP *r = ag_bsrep_from_span(S.get(), nullptr);
    ASSERT_TRUE(r);
    const double us = P(rng), vs = P(rng), h = H(rng);
    double X[3], N[3], Q[3];
    ASSERT_GE(ag_eval_srf_nrm_d1(us, vs, S.get(), X, N), 0);
    ag_v_add_s(X, h, N, Q, 3);
    double uv[2] = {us + 0.05, vs - 0.05}, foot[3], d = 0;
    EXPECT_EQ(ag_pt_biply_newton(r, Q, uv, foot, &d), 1) << trial;
    EXPECT_NEAR(uv[0], us, 1e-7) << trial;
    EXPECT_NEAR(uv[1], vs, 1e-7) << trial;
    // The normal points from the foot to Q when h > 0: the distance is
    // negative there (the offset S - Q runs against the normal).
    EXPECT_NEAR(d, -h, 1e-9) << trial;
    ag_bsrep_free(&r);
  }
}

TEST(BiplyNewton, ClampedFootAndOffsetsOffTheNormal) {
  SrfPtr S = ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  }));
  ASSERT_TRUE(S);
  S->node = S->node0;
  AG_BSREP *r = ag_bsrep_from_span(S.get(), nullptr);
  const double beyond[3] = {1.5, 0.5, 1.0};
  double uv[2] = {0.5, 0.5}, foot[3], d;
  EXPECT_EQ(ag_pt_biply_newton(r, beyond, uv, foot, &d), 0);
  EXPECT_EQ(uv[0], 1.0);
  // A power form that does not match the first form: its foot is no foot
  // of the first form.
  AG_SURFACE *shifted = ag_bsrep_third(r);
  ASSERT_TRUE(shifted);
  for (AG_SNODE *row = shifted->node0; row; row = row->vnext)
    for (AG_SNODE *x = row; x; x = x->unext)
      if (x->Pw && x == shifted->node0) x->Pw[0] += 0.1;  // the constant term
  const double above[3] = {0.5, 0.5, 1.0};
  uv[0] = uv[1] = 0.5;
  EXPECT_EQ(ag_pt_biply_newton(r, above, uv, foot, &d), -1);
  EXPECT_NEAR(uv[0], 0.4, 1e-12);
  ag_bsrep_free(&r);
}

}  // namespace
