/* test_bsrep.cpp: three-form patch records (shared polynomial forms given
 * back once, the same power form from either weight form), tree roots
 * with their counts and release, span records with boxes, and the Newton
 * foot of a point against exact normal offsets. */
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <string.h>
#include <vector>

#include "ag_bsrep.h"
#include "spec_fixtures.h"

namespace {

std::vector<double> Points(const AG_SURFACE *s) {
  std::vector<double> out;
  const int w = s->dim + (s->ratu || s->ratv ? 1 : 0);
  for (const AG_SNODE *row = s->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext)
      if (x->Pw) out.insert(out.end(), x->Pw, x->Pw + w);
  return out;
}

/* The record of the first span of spec's surface (kept in *S). */
AG_BSREP *RecordOf(SrfPtr *S, const SrfSpec &spec) {
  *S = ReadSurface(spec);
  if (!*S) return nullptr;
  (*S)->node = (*S)->node0;
  return ag_bsrep_from_span(S->get(), nullptr);
}

/* The bilinear unit square in z = 0. */
SrfSpec UnitPlaneSpec() {
  return GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  });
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
  SrfPtr S;
  AG_BSREP *r = RecordOf(&S, UnitPlaneSpec());
  ASSERT_TRUE(r);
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

/* A random bicubic (rational when rat is 1) over [u0, u1] x [v0, v1]. */
SrfSpec RandomPatch(std::mt19937 &rng, int rat, double u0, double u1, double v0, double v1) {
  std::uniform_real_distribution<double> Z(-0.3, 0.3), W(0.7, 1.4);
  return GridSpec(3, 3, 3, {u0, u1}, {v0, v1}, [&](int i, int j) {
    std::vector<double> P = {i / 3.0, j / 3.0, Z(rng)};
    if (rat) P.push_back(W(rng));
    return P;
  }, rat);
}

/* Dense samples of S over the node's rectangle lie in its bound. */
void ExpectNodeEncloses(const AG_PTREE *t, AG_SURFACE *S, const char *what) {
  ASSERT_TRUE(t->bound) << what;
  for (int i = 0; i <= 8; i++)
    for (int j = 0; j <= 8; j++) {
      const double u = t->ulo + (t->uhi - t->ulo) * i / 8, v = t->vlo + (t->vhi - t->vlo) * j / 8;
      double X[3];
      ASSERT_GE(ag_eval_srf_pt(u, v, S, X), 0);
      ExpectInSlab(*t->bound, X, 1e-12, what);
    }
}

TEST(PatchTree, SubdividedOnceWithChildrenEnclosingTheirQuadrants) {
  std::mt19937 rng(8);
  for (int rat : {0, 1}) {
    SrfPtr S;
    AG_BSREP *r = RecordOf(&S, RandomPatch(rng, rat, 2.0, 5.0, -1.0, 1.0));
    ASSERT_TRUE(r);
    int status = 0;
    AG_PTREE *root = ag_bsrep_eval(r, &status);
    ASSERT_TRUE(root);
    ag_ptree_build(root, ag_bsrep_second(r), &status);
    ASSERT_EQ(status, 0);
    AG_PTREE *kids[4];
    for (int q = 0; q < 4; q++) kids[q] = root->child[q];
    ag_ptree_build(root, ag_bsrep_second(r), &status);  // already divided
    const double ulo[4] = {2.0, 3.5, 3.5, 2.0}, vlo[4] = {-1.0, -1.0, 0.0, 0.0};
    for (int q = 0; q < 4; q++) {
      AG_PTREE *c = root->child[q];
      ASSERT_EQ(c, kids[q]);
      EXPECT_EQ(c->parent, root);
      EXPECT_EQ(c->refs, 0);
      EXPECT_EQ(c->ulo, ulo[q]);
      EXPECT_EQ(c->uhi, ulo[q] + 1.5);
      EXPECT_EQ(c->vlo, vlo[q]);
      EXPECT_EQ(c->vhi, vlo[q] + 1.0);
      ExpectNodeEncloses(c, S.get(), "child");
      // One level further: every grandchild is cut on both sides of some
      // direction.
      ag_ptree_build(c, ag_bsrep_second(r), &status);
      ASSERT_EQ(status, 0);
      for (AG_PTREE *g : c->child) {
        ASSERT_TRUE(g);
        EXPECT_EQ(g->parent, c);
        ExpectNodeEncloses(g, S.get(), "grandchild");
      }
    }
    ag_bsrep_free(&r);  // the cached tree goes with it (ASan)
  }
}

TEST(PatchTree, ReleasingARootKeepsAChildReferencedElsewhere) {
  std::mt19937 rng(9);
  SrfPtr S;
  AG_BSREP *r = RecordOf(&S, RandomPatch(rng, 0, 0.0, 1.0, 0.0, 1.0));
  ASSERT_TRUE(r);
  r->keep = 0;  // the tree is the caller's
  int status = 0;
  AG_PTREE *root = ag_bsrep_eval(r, &status);
  ASSERT_TRUE(root);
  ag_ptree_build(root, ag_bsrep_second(r), &status);
  AG_PTREE *held = root->child[1];
  ag_ptree_build(held, ag_bsrep_second(r), &status);
  ASSERT_EQ(status, 0);
  // A child that still has its parent is not released.
  AG_PTREE *other = root->child[2];
  ag_ptree_free(&other);
  EXPECT_EQ(other, root->child[2]);
  held->refs++;
  ag_ptree_free(&root);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(held->parent, nullptr);
  EXPECT_EQ(held->ulo, 0.5);
  ExpectNodeEncloses(held, S.get(), "held child");
  for (AG_PTREE *g : held->child) EXPECT_EQ(g->parent, held);
  held->refs--;
  ag_ptree_free(&held);  // with its own children
  EXPECT_EQ(held, nullptr);
  ag_bsrep_free(&r);
}

/* The closest point by 41 x 41 samples polished by the Newton foot. */
double SampledFoot(AG_BSREP *r, AG_SURFACE *S, const double *P, double *uv) {
  double best = HUGE_VAL;
  for (int i = 0; i <= 40; i++)
    for (int j = 0; j <= 40; j++) {
      double X[3];
      ag_eval_srf_pt(i / 40.0, j / 40.0, S, X);
      const double d = ag_v_dist(X, P, 3);
      if (d < best) {
        best = d;
        uv[0] = i / 40.0;
        uv[1] = j / 40.0;
      }
    }
  double foot[3], d = 0;
  EXPECT_EQ(ag_pt_biply_newton(r, P, uv, foot, &d), 1);
  return d;
}

TEST(BiplySearch, RandomPointsNearRandomPatchesAgreeWithDenseSampling) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> Q(0.1, 0.9), H(-0.01, 0.01);
  for (int trial = 0; trial < 40; trial++) {
    SrfPtr S;
    AG_BSREP *r = RecordOf(&S, RandomPatch(rng, trial % 2, 0.0, 1.0, 0.0, 1.0));
    ASSERT_TRUE(r);
    double X[3], N[3], P[3];
    ASSERT_GE(ag_eval_srf_nrm_d1(Q(rng), Q(rng), S.get(), X, N), 0);
    ag_v_add_s(X, H(rng), N, P, 3);
    double truth[2];
    const double dt = SampledFoot(r, S.get(), P, truth);
    AG_BIPLY_PT out;
    int status = 0;
    ASSERT_EQ(ag_pt_biply(P, r, 0.02, &out, &status), 1) << trial;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.found, 1);
    EXPECT_NEAR(out.uv[0], truth[0], 1e-7) << trial;
    EXPECT_NEAR(out.uv[1], truth[1], 1e-7) << trial;
    EXPECT_NEAR(out.distance, dt, 1e-10) << trial;
    double Y[3];
    ASSERT_GE(ag_eval_srf_pt(out.uv[0], out.uv[1], S.get(), Y), 0);
    ExpectNear3(out.point, Y, 1e-12, "foot");
    // The tree stays with the record and was divided only where searched.
    ASSERT_TRUE(r->tree);
    // A point beyond the tolerance of the patch box is not searched.
    const double far[3] = {0.5, 0.5, 2.0};
    EXPECT_EQ(ag_pt_biply(far, r, 0.02, &out, &status), 0);
    EXPECT_EQ(out.found, 0);
    ag_bsrep_free(&r);
  }
}

/* A record of the patch with all control points at C over [2, 5] x [1, 4]:
 * every Newton system there is singular, so the foot stays where it
 * started. */
AG_BSREP *PointRecord(SrfPtr *S) {
  return RecordOf(S, GridSpec(3, 2, 2, {2, 5}, {1, 4}, [](int, int) {
    return std::vector<double>{1.0, 2.0, 3.0};
  }));
}

AG_BIPLY_HINT Hint(int flag1, double t1, int flag7, double t7) {
  AG_BIPLY_HINT h;
  memset(&h, 0, sizeof h);
  memcpy(&h.slot[0], &flag1, sizeof flag1);
  h.slot[1] = t1;
  memcpy(&h.slot[6], &flag7, sizeof flag7);
  h.slot[7] = t7;
  return h;
}

TEST(BiplyFind, SideHintsChooseTheStart) {
  SrfPtr S;
  AG_BSREP *r = PointRecord(&S);
  ASSERT_TRUE(r);
  const AG_BIPLY_HINT slot7 = Hint(1, 1.5, 1, 3.3), slot1 = Hint(1, 3.75, 0, 9.0),
                      none = Hint(0, 9.0, 0, 9.0);
  struct Case {
    const char *name;
    const AG_BIPLY_HINT *h[4];
    double u, v;
  } cases[] = {
      {"side 3, slot 7 preferred", {nullptr, nullptr, nullptr, &slot7}, 2.0, 3.3},
      {"side 1, slot 1", {nullptr, &slot1, nullptr, nullptr}, 5.0, 3.75},
      {"side 0", {&slot7, nullptr, nullptr, nullptr}, 3.3, 1.0},
      {"side 2", {nullptr, nullptr, &slot1, nullptr}, 3.75, 4.0},
      // Both directions: the middle of the sides' values and the hints.
      {"sides 3 and 0", {&slot1, nullptr, nullptr, &slot7}, (2.0 + 3.75) / 2, (1.0 + 3.3) / 2},
      // A hint without a parameter takes the other side's value ...
      {"sides 3 and 2, none on 3", {nullptr, nullptr, &slot7, &none}, (2.0 + 3.3) / 2, 4.0},
      // ... and alone the middle of the range along its side.
      {"side 3 alone, none", {nullptr, nullptr, nullptr, &none}, 2.0, 2.5},
      {"side 2 alone, none", {nullptr, nullptr, &none, nullptr}, 3.5, 4.0},
      // A later hint of the same direction replaces the earlier one.
      {"sides 1 then 3", {nullptr, &slot1, nullptr, &slot7}, 2.0, 3.3},
  };
  const double P[3] = {1.0, 2.0, 4.0};
  for (const Case &k : cases) {
    AG_BIPLY_PT out;
    int status = 0;
    EXPECT_EQ(ag_pt_biply_find(P, r, 1e-6, k.h[0], k.h[1], k.h[2], k.h[3], &out, &status), 1)
        << k.name;
    EXPECT_EQ(out.found, 0) << k.name;
    EXPECT_EQ(out.uv[0], k.u) << k.name;
    EXPECT_EQ(out.uv[1], k.v) << k.name;
  }
  AG_BIPLY_PT out;
  int status = 0;
  const AG_BIPLY_HINT *h3 = &slot7;
  ASSERT_EQ(ag_pt_biply_find(P, r, 1e-6, nullptr, nullptr, nullptr, h3, &out, &status), 1);
  EXPECT_EQ(memcmp(&out.u_hint, &slot7, sizeof slot7), 0);  // copied whole
  EXPECT_EQ(out.u_side, 1);
  EXPECT_EQ(out.v_side, 0);
  ag_bsrep_free(&r);
}

TEST(BiplyFind, HintedFootOnAPlaneIsFound) {
  SrfPtr S;
  AG_BSREP *r = RecordOf(&S, UnitPlaneSpec());
  ASSERT_TRUE(r);
  const AG_BIPLY_HINT h = Hint(1, 0.5, 0, 0.0);
  const double P[3] = {0.25, 0.4, 1e-7};
  AG_BIPLY_PT out;
  int status = 0;
  ASSERT_EQ(ag_pt_biply_find(P, r, 1e-6, nullptr, nullptr, nullptr, &h, &out, &status), 1);
  EXPECT_EQ(out.found, 1);
  EXPECT_NEAR(out.uv[0], 0.25, 1e-14);
  EXPECT_NEAR(out.uv[1], 0.4, 1e-14);
  EXPECT_NEAR(fabs(out.distance), 1e-7, 1e-15);
  // Farther than the tolerance: the foot is not a point of the patch.
  const double above[3] = {0.25, 0.4, 1e-3};
  ASSERT_EQ(ag_pt_biply_find(above, r, 1e-6, nullptr, nullptr, nullptr, &h, &out, &status), 1);
  EXPECT_EQ(out.found, 0);
  // A failure reported before the call gives 0 at once.
  status = 5;
  EXPECT_EQ(ag_pt_biply_find(P, r, 1e-6, nullptr, nullptr, nullptr, &h, &out, &status), 0);
  ag_bsrep_free(&r);
}

TEST(BiplyDescend, ZeroExtentLeafStartsAtItsLowerParameter) {
  SrfPtr S;
  AG_BSREP *r = PointRecord(&S);
  ASSERT_TRUE(r);
  int status = 0;
  AG_PTREE *t = ag_bsrep_tree_root(nullptr, &status);
  ASSERT_TRUE(t);
  t->ulo = 2.0;
  t->uhi = 5.0;
  t->vlo = 1.0;
  t->vhi = 4.0;
  // A flat bound that is a segment along a2 (e1 = 0).
  *t->bound = AG_PATCH_BOUND{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.0, 2.0, 0.0, 0.0};
  const double P[3] = {0.1, 0.5, 0.0};
  double uv[2], point[3], d;
  EXPECT_EQ(ag_pt_biply_descend(r, &t, P, 0.5, uv, point, &d, &status), 0);
  EXPECT_EQ(uv[0], 2.0);          // the lower u, not 0/0
  EXPECT_EQ(uv[1], 1.0 + 0.75);   // t = 0.5 of e2 = 2 over [1, 4]
  EXPECT_EQ(status, 0);
  ag_ptree_free(&t);
  // The whole patch is one point: its bound has no extent, and the search
  // ends at the root instead of dividing without end.
  const double C[3] = {1.0, 2.0, 3.0};
  AG_BIPLY_PT out;
  EXPECT_EQ(ag_pt_biply(C, r, 1e-6, &out, &status), 0);
  ASSERT_TRUE(r->tree);
  for (AG_PTREE *c : r->tree->child) EXPECT_EQ(c, nullptr);
  ag_bsrep_free(&r);
}

}  // namespace
