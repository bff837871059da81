// Tests of the surface core: builders and their refusals, knot vectors,
// copies, the bi-Bezier cache and node freeing.  The grid-rule checker runs
// after every operation.
#include <gtest/gtest.h>
#include <limits.h>
#include <math.h>

#include <functional>
#include <vector>

#include "af_malloc_fail.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "srf_grid_rules.h"

namespace {

typedef std::function<std::vector<double>(int, int)> PointFn;

/* Writes point(i, j) into every control point of s. */
void Fill(AG_SURFACE *s, const PointFn &point) {
  const int w = s->dim + ((s->ratu || s->ratv) ? 1 : 0);
  int j = 0;
  for (AG_SNODE *row = s->node0; row; row = row->vnext, j++) {
    int i = 0;
    for (AG_SNODE *x = row; x; x = x->unext, i++) {
      const std::vector<double> p = point(i, j);
      for (int c = 0; c < w; c++) x->Pw[c] = p[(size_t)c];
    }
  }
}

/* The number of nodes carrying a control point, and of nodes. */
void CountNodes(const AG_SURFACE *s, int *points, int *nodes) {
  *points = *nodes = 0;
  const AG_SNODE *corner = s->node0;
  while (corner->uprev) corner = corner->uprev;
  while (corner->vprev) corner = corner->vprev;
  for (const AG_SNODE *row = corner; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext) {
      ++*nodes;
      if (x->Pw) ++*points;
    }
}

/* The run lengths of the knot doubles along node0's row (u) or column. */
std::vector<int> KnotRuns(const AG_SURFACE *s, bool u) {
  const AG_SNODE *x = s->node0;
  while (u ? x->uprev : x->vprev) x = u ? x->uprev : x->vprev;
  std::vector<int> runs;
  const double *last = nullptr;
  for (; x; x = u ? x->unext : x->vnext) {
    const double *t = u ? x->u : x->v;
    if (t == last) runs.back()++;
    else runs.push_back(1);
    last = t;
  }
  return runs;
}

std::vector<double> Wavy(int i, int j) {
  return {0.5 * i, 0.4 * j, 0.1 * sin(1.3 * i + 0.7 * j) + 0.03 * i * j};
}

/* A bicubic over u breaks {0, 1, 1.5, 3} with a double knot at 1 and v
 * breaks {-1, 0, 2}; point (i, j) from Wavy. */
SrfSpec RepeatedKnotSpec(int rat = 0) {
  SrfSpec spec = GridSpec(3, 3, 2, {0, 1, 1.5, 3}, {-1, 0, 2}, [rat](int i, int j) {
    std::vector<double> p = Wavy(i, j);
    if (rat) p.push_back(1.0 + 0.25 * ((i * 3 + j) % 4));
    return p;
  }, rat);
  spec.uk[1].first = 2;
  spec.nu += 1;
  spec.pts.clear();
  for (int j = 0; j < spec.nv + spec.mv; j++)
    for (int i = 0; i < spec.nu + spec.mu; i++) {
      std::vector<double> p = Wavy(i, j);
      if (rat) p.push_back(1.0 + 0.25 * ((i * 3 + j) % 4));
      spec.pts.insert(spec.pts.end(), p.begin(), p.end());
    }
  return spec;
}

/* ------------------------------------------------------------------------
 * Builders
 * ------------------------------------------------------------------------ */

TEST(SrfBuild, BicubicBezierGrid) {
  int status = -1;
  AG_SURFACE *s = ag_bld_bez_srf(3, 0, 3, 3, 0, 0, 0, 0, &status);
  ASSERT_TRUE(s);
  EXPECT_EQ(0, status);
  EXPECT_GRID_OK(s);
  int points = 0, nodes = 0;
  CountNodes(s, &points, &nodes);
  EXPECT_EQ(36, nodes);
  EXPECT_EQ(16, points);
  // Control points at i, j in 0..3: node0 and the 3 after it each way.
  for (int j = 0; j <= 3; j++)
    for (int i = 0; i <= 3; i++) EXPECT_TRUE(ag_snode_at(s, i, j)->Pw) << i << "," << j;
  EXPECT_EQ(nullptr, ag_snode_at(s, -1, 0)->Pw);
  EXPECT_EQ(nullptr, ag_snode_at(s, 0, -1)->Pw);
  EXPECT_EQ((std::vector<int>{3, 3}), KnotRuns(s, true));
  EXPECT_EQ((std::vector<int>{3, 3}), KnotRuns(s, false));
  EXPECT_EQ(0.0, *s->node0->u);
  EXPECT_EQ(1.0, *s->noden->u);
  EXPECT_EQ(s->node0, s->node);
  ASSERT_TRUE(s->box);
  EXPECT_GT(s->box->min[0], s->box->max[0]);
  EXPECT_EQ(0, ag_db_srf(&s));
  EXPECT_EQ(nullptr, s);
}

TEST(SrfBuild, StandardKnotsOfManySpans) {
  AG_SURFACE *s = ag_bld_srf(2, 0, 2, 1, 3, 2, 0, 0, 0, 0);
  ASSERT_TRUE(s);
  ASSERT_EQ(0, ag_kn_srf_u(s));
  ASSERT_EQ(0, ag_kn_srf_v(s));
  Fill(s, Wavy);
  EXPECT_GRID_OK(s);
  EXPECT_EQ((std::vector<int>{2, 1, 1, 2}), KnotRuns(s, true));
  EXPECT_EQ((std::vector<int>{1, 1, 1}), KnotRuns(s, false));
  EXPECT_EQ(3.0, *s->noden->u);
  EXPECT_EQ(2.0, *s->noden->v);
  // Standard knots again replace the doubles (the sanitizer sees the old
  // ones freed once).
  ASSERT_EQ(0, ag_kn_srf_u(s));
  EXPECT_GRID_OK(s);
  ag_db_srf(&s);
}

TEST(SrfBuild, RefusesSizesOutOfRange) {
  struct Case {
    int dim, mu, mv, nu, nv, status;
  };
  const Case cases[] = {
      {0, 1, 1, 1, 1, AG_SRF_BLD_BAD_SIZE},   {3, 0, 1, 1, 1, AG_SRF_BLD_BAD_SIZE},
      {3, 1, 0, 1, 1, AG_SRF_BLD_BAD_SIZE},   {3, 1, 1, 0, 1, AG_SRF_BLD_BAD_SIZE},
      {3, 1, 1, 1, -4, AG_SRF_BLD_BAD_SIZE},  {3, 66, 1, 1, 1, AG_SRF_BLD_TOO_BIG},
      {3, 2, 66, 1, 1, AG_SRF_BLD_TOO_BIG},   {3, 1, 1, INT_MAX, 1, AG_SRF_BLD_TOO_BIG},
      {3, 1, 1, 70000, 70000, AG_SRF_BLD_TOO_BIG},
      {INT_MAX / 2, 1, 1, 2, 2, AG_SRF_BLD_TOO_BIG},
  };
  for (const Case &c : cases) {
    int status = 0;
    EXPECT_EQ(nullptr, ag_bld_srf(c.dim, 0, c.mu, c.mv, c.nu, c.nv, 0, 0, 0, 0, &status));
    EXPECT_EQ(c.status, status) << c.dim << " " << c.mu << " " << c.mv << " " << c.nu;
  }
  // Degree 65 is the last the binomial table serves.
  int status = -1;
  AG_SURFACE *s = ag_bld_bez_srf(1, 0, 65, 1, 0, 0, 0, 0, &status);
  ASSERT_TRUE(s);
  EXPECT_EQ(0, status);
  EXPECT_GRID_OK(s);
  ag_db_srf(&s);
}

TEST(SrfBuild, FailedAllocationLeavesNothing) {
  // Every allocation of a small rational build fails once in turn; the
  // builder answers null with the memory code and the leak checker sees
  // nothing left behind.
  int failures = 0;
  for (int nth = 1;; nth++) {
    int status = 0;
    AG_SURFACE *s = nullptr;
    bool fired = false;
    {
      MallocFailure fail(nth);
      s = ag_bld_bez_srf(3, 0, 2, 3, 1, 0, 0, 0, &status);
      fired = fail.fired();
    }
    if (!fired) {
      ASSERT_TRUE(s);
      EXPECT_GRID_OK(s);
      ag_db_srf(&s);
      break;
    }
    EXPECT_EQ(nullptr, s) << nth;
    EXPECT_EQ(AG_SRF_BLD_NO_MEMORY, status) << nth;
    failures++;
  }
  EXPECT_GT(failures, 20);
}

TEST(SrfBuild, FromTwoSplinesTakesTheirKnotsAndFlags) {
  // u: a rational quadratic with a double interior knot; v: a cubic.
  SplinePtr bsu(MakeSpline(3, 2, {0, 0, 1, 1, 2, 2}, std::vector<double>(5 * 4, 1.0), 1));
  SplinePtr bsv(MakeSpline(3, 3, {0, 0, 0, 0.5, 1, 1, 1}, std::vector<double>(5 * 3, 1.0)));
  ASSERT_TRUE(bsu && bsv);
  int status = -1;
  AG_SURFACE *s = ag_bld_srf_kn2bs(3, bsu.get(), bsv.get(), &status);
  ASSERT_TRUE(s);
  EXPECT_EQ(0, status);
  EXPECT_EQ(1, s->ratu);
  EXPECT_EQ(0, s->ratv);
  EXPECT_EQ(0, s->stype);
  EXPECT_EQ(2, s->mu);
  EXPECT_EQ(3, s->nu);
  EXPECT_EQ(3, s->mv);
  EXPECT_EQ(2, s->nv);
  // dim + 1 doubles per point: the sanitizer sees every write land.
  Fill(s, [](int i, int j) { return std::vector<double>{1.0 * i, 1.0 * j, 0.0, 1.0}; });
  EXPECT_GRID_OK(s);
  EXPECT_EQ(Runs(bsu.get()), KnotRuns(s, true));
  EXPECT_EQ(Runs(bsv.get()), KnotRuns(s, false));
  EXPECT_EQ(2.0, *s->noden->u);
  EXPECT_EQ(0.5, *s->node0->vnext->v);
  // The surface has doubles of its own.
  EXPECT_NE(bsu->node0->t, s->node0->u);
  ag_db_srf(&s);
  status = 0;
  EXPECT_EQ(nullptr, ag_bld_srf_kn2bs(3, bsu.get(), nullptr, &status));
  EXPECT_EQ(AG_SRF_BLD_BAD_SIZE, status);
}

/* ------------------------------------------------------------------------
 * Copies
 * ------------------------------------------------------------------------ */

TEST(SrfCopy, OneClampedSpanKeepsItsEndKnots) {
  SrfSpec spec = GridSpec(3, 3, 2, {2, 5}, {-1, 3}, Wavy);
  spec.poleu = 2;
  spec.formv = 1;
  spec.stype = AG_BEZIER;
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  // Prime the cache so that the copy can be seen to come from it.
  AG_SURFACE *cached = ag_get_bibez(3, 2, 0, 0, 3);
  ag_ret_bibez(&cached);
  EXPECT_EQ(nullptr, cached);
  const int before = ag_bibez_cache_count(3, 2, 3);
  ASSERT_GE(before, 1);
  AG_SURFACE *c = ag_srf_copy(s.get(), nullptr);
  ASSERT_TRUE(c);
  EXPECT_EQ(before - 1, ag_bibez_cache_count(3, 2, 3));
  EXPECT_GRID_OK(c);
  EXPECT_EQ(2.0, *c->node0->u);
  EXPECT_EQ(5.0, *c->noden->u);
  EXPECT_EQ(-1.0, *c->node0->v);
  EXPECT_EQ(3.0, *c->noden->v);
  EXPECT_EQ(0, ag_srf_compare(s.get(), c));
  EXPECT_EQ(2, c->poleu);
  EXPECT_EQ(1, c->formv);
  EXPECT_EQ(AG_BEZIER, c->stype);
  ag_db_srf(&c);
}

TEST(SrfCopy, KeepsRepeatedKnotsAndValues) {
  for (int rat = 0; rat <= 1; rat++) {
    SrfPtr s = ReadSurface(RepeatedKnotSpec(rat));
    ASSERT_TRUE(s);
    AG_SURFACE *c = ag_srf_copy(s.get(), nullptr);
    ASSERT_TRUE(c);
    EXPECT_GRID_OK(c);
    EXPECT_EQ(DistinctKnotsU(s.get()), DistinctKnotsU(c));
    EXPECT_EQ(DistinctKnotsV(s.get()), DistinctKnotsV(c));
    EXPECT_EQ(KnotRuns(s.get(), true), KnotRuns(c, true));
    EXPECT_EQ(0, ag_srf_compare(s.get(), c));
    EXPECT_NE(s->node0->u, c->node0->u);
    ag_db_srf(&c);
  }
}

TEST(SrfCopy, IntoAGivenRecord) {
  SrfPtr s = ReadSurface(RepeatedKnotSpec());
  // A target of the same shape and sharing, with other knots and points.
  SrfSpec other = RepeatedKnotSpec(0);
  for (auto &r : other.uk) r.second = 10 + 2 * r.second;
  for (double &x : other.pts) x = -x;
  SrfPtr t = ReadSurface(other);
  ASSERT_TRUE(s && t);
  AG_SURFACE *dst = t.get();
  const double *u0 = dst->node0->u, *v0 = dst->node0->v;
  EXPECT_EQ(dst, ag_srf_copy(s.get(), dst));
  EXPECT_GRID_OK(dst);
  // The target keeps its own doubles and takes the values.
  EXPECT_EQ(u0, dst->node0->u);
  EXPECT_EQ(v0, dst->node0->v);
  EXPECT_EQ(0, ag_srf_compare(s.get(), dst));
  double P[3], Q[3];
  ag_eval_srf_pt(0.2, 1.5, s.get(), P);
  ag_eval_srf_pt(0.2, 1.5, dst, Q);
  EXPECT_NEAR(0.0, ag_v_dist(P, Q, 3), 1e-14);
}

TEST(SrfCopy, RefusesAnotherShapeAndLeavesItUnchanged) {
  SrfPtr s = ReadSurface(RepeatedKnotSpec());
  SrfPtr rat = ReadSurface(RepeatedKnotSpec(1));
  ASSERT_TRUE(s && rat);
  ASSERT_EQ(4, s->nu);
  ASSERT_EQ(2, s->nv);
  struct Case {
    int mu, mv, nu, nv, ratu;
  };
  // Other spans, degrees, point width, and (the last row) the same shape
  // with standard knots, shared otherwise than the source's double knot.
  const Case cases[] = {{3, 2, 4, 1, 0}, {3, 2, 5, 2, 0}, {2, 2, 4, 2, 0},
                        {3, 3, 4, 2, 0}, {3, 2, 4, 2, 1}, {3, 2, 4, 2, 0}};
  for (const Case &c : cases) {
    AG_SURFACE *dst = ag_bld_srf(3, 0, c.mu, c.mv, c.nu, c.nv, c.ratu, 0, 0, 0);
    ASSERT_TRUE(dst);
    ag_kn_srf_u(dst);
    ag_kn_srf_v(dst);
    Fill(dst, [](int i, int j) { return std::vector<double>{1.0 * i, 1.0 * j, 7, 1}; });
    AG_SURFACE *before = ag_srf_copy(dst, nullptr);
    ASSERT_TRUE(before);
    EXPECT_EQ(nullptr, ag_srf_copy(s.get(), dst)) << c.mu << c.mv << c.nu << c.nv << c.ratu;
    EXPECT_EQ(0, ag_srf_compare(before, dst));
    EXPECT_GRID_OK(dst);
    ag_db_srf(&before);
    ag_db_srf(&dst);
  }
  EXPECT_EQ(nullptr, ag_srf_copy(nullptr, nullptr));
}

TEST(SrfCopy, ThroughTheClassSlot) {
  SrfPtr s = ReadSurface(RepeatedKnotSpec(1));
  ASSERT_TRUE(s);
  AG_OB *c = ag_ob_copy(s.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(AG_ID_SURFACE, c->rec);
  EXPECT_GRID_OK(static_cast<AG_SURFACE *>(c));
  EXPECT_EQ(0, ag_compare(s.get(), c));
  ag_ob_delete(&c);
}

TEST(SrfCopy, FailedAllocationLeavesNothing) {
  SrfPtr s = ReadSurface(RepeatedKnotSpec(1));
  ASSERT_TRUE(s);
  for (int nth = 1;; nth++) {
    AG_SURFACE *c = nullptr;
    bool fired = false;
    {
      MallocFailure fail(nth);
      c = ag_srf_copy(s.get(), nullptr);
      fired = fail.fired();
    }
    if (!fired) {
      ASSERT_TRUE(c);
      ag_db_srf(&c);
      break;
    }
    EXPECT_EQ(nullptr, c) << nth;
  }
}

/* ------------------------------------------------------------------------
 * The bi-Bezier cache
 * ------------------------------------------------------------------------ */

TEST(SrfBibezCache, RecyclesByDegreesAndKind) {
  ag_bibez_cache_free();
  AG_SURFACE *a = ag_get_bibez(2, 3, 1, 0, 3);
  ASSERT_TRUE(a);
  EXPECT_GRID_OK(a);
  EXPECT_EQ(1, a->ratu);
  Fill(a, [](int i, int j) { return std::vector<double>{1.0 * i, 1.0 * j, 0, 2}; });
  *a->node0->u = 4;
  *a->noden->v = 9;
  a->stype = AG_BEZIER;
  a->poleu = 1;
  AG_SURFACE *keep = a;
  ag_ret_bibez(&a);
  EXPECT_EQ(nullptr, a);
  EXPECT_EQ(1, ag_bibez_cache_count(2, 3, 4));
  // Same degrees and kind, other rational flag: the same record, fresh.
  AG_SURFACE *b = ag_get_bibez(2, 3, 0, -1, 3);
  ASSERT_EQ(keep, b);
  EXPECT_EQ(0, ag_bibez_cache_count(2, 3, 4));
  EXPECT_GRID_OK(b);
  EXPECT_EQ(0, b->ratu);
  EXPECT_EQ(-1, b->ratv);
  EXPECT_EQ(0, b->stype);
  EXPECT_EQ(0, b->poleu);
  EXPECT_EQ(0.0, *b->node0->u);
  EXPECT_EQ(1.0, *b->noden->v);
  ASSERT_TRUE(b->box);
  EXPECT_GT(b->box->min[0], b->box->max[0]);
  EXPECT_EQ(nullptr, b->prop);
  // Another kind gets a new record.
  AG_SURFACE *c = ag_get_bibez(2, 3, 0, 0, 3);
  ASSERT_TRUE(c);
  EXPECT_NE(b, c);
  ag_ret_bibez(&b);
  ag_ret_bibez(&c);
  // A record that is no longer one span is deleted, not cached.
  SrfPtr two = ReadSurface(RepeatedKnotSpec());
  AG_SURFACE *d = ag_srf_copy(two.get(), nullptr);
  ag_ret_bibez(&d);
  EXPECT_EQ(nullptr, d);
  EXPECT_EQ(0, ag_bibez_cache_free());
  EXPECT_EQ(0, ag_bibez_cache_count(2, 3, 4));
}

/* ------------------------------------------------------------------------
 * Node freeing
 * ------------------------------------------------------------------------ */

TEST(SrfNodes, FreeOneNodeBridgesTheGap) {
  // A plus of five nodes, each with its own point and knots.
  auto knot = [](double t) {
    double *p = (double *)ag_mem_alloc(sizeof(double));
    *p = t;
    return p;
  };
  auto point = []() { return (double *)ag_mem_zalloc(3 * sizeof(double)); };
  AG_SNODE *c = ag_bld_snode(nullptr, nullptr, nullptr, nullptr, point(), knot(0), knot(0));
  AG_SNODE *l = ag_bld_snode(c, nullptr, nullptr, nullptr, point(), knot(-1), knot(0));
  AG_SNODE *r = ag_bld_snode(nullptr, c, nullptr, nullptr, point(), knot(1), knot(0));
  AG_SNODE *d = ag_bld_snode(nullptr, nullptr, c, nullptr, point(), knot(0), knot(-1));
  AG_SNODE *u = ag_bld_snode(nullptr, nullptr, nullptr, c, point(), knot(0), knot(1));
  AG_SNODE *x = c;
  ag_free_cnode(&x);
  EXPECT_EQ(nullptr, x);
  EXPECT_EQ(r, l->unext);
  EXPECT_EQ(l, r->uprev);
  EXPECT_EQ(u, d->vnext);
  EXPECT_EQ(d, u->vprev);
  ag_free_cnode(&x);  // null: nothing
  for (AG_SNODE *y : {l, r, d, u}) ag_free_cnode(&y);
}

TEST(SrfNodes, FreeTheTopRow) {
  // Dropping the top row of a 2-span quadratic in v leaves one span.
  AG_SURFACE *s = ag_bld_srf(3, 0, 1, 2, 2, 2, 0, 0, 0, 0);
  ASSERT_TRUE(s);
  ag_kn_srf_u(s);
  ag_kn_srf_v(s);
  Fill(s, Wavy);
  AG_SNODE *top = ag_snode_far(s);
  while (top->uprev) top = top->uprev;
  double *v = top->v;
  AG_SNODE *below = top->vprev;
  for (AG_SNODE *x = below; x; x = x->unext) x->vnext = nullptr;
  ag_free_snode_line(top->unext, 1, 3);
  // The top row shares its double with the row below (the clamped end).
  if (below->v != v) ag_mem_free(&v);
  s->nv = 1;
  s->noden = s->noden->vprev;
  *s->noden->v = 1.0;
  EXPECT_GRID_OK(s);
  ag_db_srf(&s);
}

}  // namespace
