// Tests of derivative frames, surface domain edits (reparametrise, shift,
// reverse, transpose) and surface forms (span patches, power basis,
// homogeneous and rational storage).  Shapes are checked by evaluating the
// surface before and after; the grid-rule checker runs after every edit.
#include <gtest/gtest.h>
#include <math.h>

#include <set>
#include <vector>

#include "af_malloc_fail.h"
#include "srf_fixtures.h"
#include "srf_grid_rules.h"

namespace {

// The tests below rely on this shape: degree 3 in u over [0, 2] with knots at 0.5 and 1.25 (the
// latter double), degree 2 in v over [0, 3] with a knot at 1. A nonzero rat gives it weights.
SrfSpec Sheet(int rat = 0) { return SheetSpec(rat); }

// The buffer holds exactly three coordinates, so this suits surfaces of dimension 3 only; the
// one-dimensional net in the binomial test is read from its nodes instead.
std::vector<double> Point(AG_SURFACE *s, double u, double v) {
  std::vector<double> P(3);
  ag_eval_srf_pt(u, v, s, P.data());
  return P;
}

/* The point of a power-form patch through its evaluator. */
std::vector<double> PowPoint(AG_SURFACE *s, double u, double v) {
  std::vector<double> P(3);
  // Orders 0 and 0 ask for the position alone, so a table of one output pointer is enough; higher
  // orders would need more slots.
  double *D[1] = {P.data()};
  EXPECT_EQ(0, ag_eval_srf_span(u, v, 0, 0, s, D));
  return P;
}

// Both vectors must hold at least three entries, since the length 3 is fixed here and not taken
// from the arguments.
double Dist(const std::vector<double> &a, const std::vector<double> &b) {
  return ag_v_dist(a.data(), b.data(), 3);
}

/* Parameters on a grid over the domain, knot lines included. */
std::vector<std::pair<double, double>> Params(AG_SURFACE *s, int n = 9) {
  double ur[2], vr[2];
  ag_srf_get_domain(s, ur, vr);
  std::vector<std::pair<double, double>> p;
  // Both ends of the domain are included, giving (n + 1) squared pairs, 100 for the default n.
  // Evaluation at the upper ends is therefore tested as well as inside the spans.
  for (int a = 0; a <= n; a++)
    for (int b = 0; b <= n; b++)
      p.push_back({ur[0] + (ur[1] - ur[0]) * a / n, vr[0] + (vr[1] - vr[0]) * b / n});
  return p;
}

/* ------------------------------------------------------------------------
 * Frames
 * ------------------------------------------------------------------------ */

/* The node i steps along unext then j along vnext (u_first) or the other
 * way round. */
AG_DRV_NODE *Walk(AG_DRV_NODE *x, int i, int j, bool u_first) {
  // With u_first the first loop makes the i steps in u and the second the j steps in v; otherwise
  // the first makes the j steps in v. A missing link ends the walk and yields null, so a broken
  // frame fails an expectation instead of crashing here.
  for (int k = 0; k < (u_first ? i : j) && x; k++) x = u_first ? x->unext : x->vnext;
  for (int k = 0; k < (u_first ? j : i) && x; k++) x = u_first ? x->vnext : x->unext;
  return x;
}

/* Every partial (i, j) of order up to n is one node whatever the path; its
 * vector is vec(i, j); links beyond the order are null; every vector is
 * used once. */
template <typename Vec>
void ExpectFrame(AG_DRV_NODE *S, int n, Vec vec) {
  // Holds vector addresses, not values: two partials sharing one storage slot would overwrite each
  // other, and the failed insert below shows it.
  std::set<double *> seen;
  for (int t = 0; t <= n; t++)
    for (int i = 0; i <= t; i++) {
      const int j = t - i;
      // Mixed partials commute, so Suv must be reachable as S->unext->vnext and as
      // S->vnext->unext, and both must be the same node, not two equal ones.
      AG_DRV_NODE *a = Walk(S, i, j, true), *b = Walk(S, i, j, false);
      ASSERT_TRUE(a) << i << "," << j;
      EXPECT_EQ(a, b) << i << "," << j;
      // Compares pointers, so the order in which vec numbers the storage must match the frame's
      // layout exactly.
      EXPECT_EQ(vec(i, j), a->P) << i << "," << j;
      EXPECT_TRUE(seen.insert(a->P).second);
      if (t == n) {
        EXPECT_EQ(nullptr, a->unext);
        EXPECT_EQ(nullptr, a->vnext);
      }
      // The back links mirror the forward ones: for (1, 1) uprev is the node of (0, 1) and vprev
      // that of (1, 0). On the borders i = 0 or j = 0 the link must be null.
      EXPECT_EQ(i > 0 ? Walk(S, i - 1, j, true) : nullptr, a->uprev);
      EXPECT_EQ(j > 0 ? Walk(S, i, j - 1, true) : nullptr, a->vprev);
    }
}

// Position of the partial (i, j) when partials are stored by rising total order and, within one
// order, by rising j. For Suv, (1, 1), this is 2 * 3 / 2 + 1 = 4, after S, Su, Sv and Suu.
int Tri(int i, int j) { return (i + j) * (i + j + 1) / 2 + j; }

TEST(SrfFrame, SurfaceFramesOfEveryOrder) {
  AG_FRAME_O1 f1;
  AG_FRAME_O2 f2;
  AG_FRAME_O3 f3;
  AG_FRAME_O4 f4;
  AG_FRAME_O5 f5;
  ExpectFrame(ag_frame_init_o1(&f1), 1, [&](int i, int j) { return f1.V[Tri(i, j)]; });
  ExpectFrame(ag_frame_init_o2(&f2), 2, [&](int i, int j) { return f2.V[Tri(i, j)]; });
  ExpectFrame(ag_frame_init_o3(&f3), 3, [&](int i, int j) { return f3.V[Tri(i, j)]; });
  ExpectFrame(ag_frame_init_o4(&f4), 4, [&](int i, int j) { return f4.V[Tri(i, j)]; });
  // The order 5 frame keeps its vectors in a table indexed by the two orders directly, unlike the
  // triangular numbering of the smaller frames.
  ExpectFrame(ag_frame_init_o5(&f5), 5, [&](int i, int j) { return f5.V[i][j]; });
  // Partial (3, 3) has total order 6, beyond the frame's 5, so its table entry must carry no
  // vector.
  EXPECT_EQ(nullptr, f5.N[3][3].P);
  // Over caller nodes: S, Su, Sv, Suu, Suv, Svv.
  AG_DRV_NODE n[6];
  double v[6][3];
  AG_DRV_NODE *S = ag_frame_list6(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], v[0], v[1], v[2],
                                  v[3], v[4], v[5]);
  EXPECT_EQ(&n[0], S);
  ExpectFrame(S, 2, [&](int i, int j) { return v[Tri(i, j)]; });
  EXPECT_EQ(&n[4], S->unext->vnext);
  EXPECT_EQ(&n[4], S->vnext->unext);
  AG_DRV_NODE m[3];
  S = ag_frame_list3(&m[0], &m[1], &m[2], v[0], v[1], v[2]);
  ExpectFrame(S, 1, [&](int i, int j) { return v[Tri(i, j)]; });
}

TEST(SrfFrame, CurveChains) {
  AG_DRV_CNODE nodes[8];
  double store[16];
  // Order 0 still needs one node, for the point itself; a chain of order n has n + 1 nodes.
  AG_DRV_CNODE *c0 = ag_frame_chain_init(nodes, store, 0, 3);
  ASSERT_EQ(&nodes[0], c0);
  EXPECT_EQ(nullptr, c0->next);
  EXPECT_EQ(nullptr, c0->prev);
  EXPECT_EQ(store, c0->P);
  // Two chains from the same cursors are disjoint and consecutive.
  AG_DRV_CNODE *nc = nodes;
  double *dc = store;
  // Order 2 with two coordinates takes 3 nodes and 6 doubles, then order 1 with three coordinates
  // takes 2 nodes and 6 doubles. The cursors must therefore end 5 nodes and 12 doubles on, with
  // the second chain's vectors starting at store + 6.
  AG_DRV_CNODE *a = ag_frame_chain_alloc(&nc, &dc, 2, 2);
  AG_DRV_CNODE *b = ag_frame_chain_alloc(&nc, &dc, 1, 3);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(nodes + 5, nc);
  EXPECT_EQ(store + 12, dc);
  std::set<AG_DRV_CNODE *> seen_nodes;
  std::set<double *> seen_vecs;
  int count = 0;
  for (AG_DRV_CNODE *chain : {a, b})
    for (AG_DRV_CNODE *x = chain; x; x = x->next, count++) {
      EXPECT_TRUE(seen_nodes.insert(x).second);
      EXPECT_TRUE(seen_vecs.insert(x->P).second);
      if (x->next) {
        EXPECT_EQ(x, x->next->prev);
      }
    }
  // The sets above catch shared nodes or vectors; this total, 3 + 2, catches a chain that ends
  // early or runs on.
  EXPECT_EQ(5, count);
  EXPECT_EQ(store + 2, a->next->P);
  EXPECT_EQ(store + 6, b->P);
  // A negative order has no nodes at all, so null comes back instead of a chain.
  EXPECT_EQ(nullptr, ag_frame_chain_init(nodes, store, -1, 3));
  AG_DRV_CNODE l[4];
  double w[4][3];
  ag_frame_link4(&l[0], &l[1], &l[2], &l[3], w[0], w[1], w[2], w[3]);
  EXPECT_EQ(&l[3], l[0].next->next->next);
  EXPECT_EQ(nullptr, l[3].next);
  EXPECT_EQ(w[2], l[2].P);
  // Reuses nodes still linked from the chain of four, so this passes only if the shorter link call
  // clears the old pointer from l[1] to l[2].
  ag_frame_link2(&l[0], &l[1], w[0], w[1]);
  EXPECT_EQ(nullptr, l[1].next);
  EXPECT_EQ(nullptr, l[0].prev);
}

/* ------------------------------------------------------------------------
 * Domain edits
 * ------------------------------------------------------------------------ */

TEST(SrfDomain, ReparametriseKeepsThePoints) {
  SrfSpec spec = Sheet(1);
  // Moves the double knot from 1.25 to 1.5, which the map of [0, 2] onto [10, 11] must send to 10
  // + 1.5 / 2 = 10.75, as checked at column 2.
  spec.uk[2].second = 1.5;
  SrfPtr s = ReadSurface(spec);
  SrfPtr before(ag_srf_copy(s.get(), nullptr));
  ASSERT_TRUE(s && before);
  // A cached property is planted so that the edit can be seen to drop it.
  ASSERT_EQ(1, ag_prop_add(&s->prop, ag_mem_zalloc(8), AG_PROP_PLANE, 8, 0));
  // u: [0, 2] onto [10, 11].
  EXPECT_EQ(1, ag_srf_reparam_u(s.get(), 10, 11));
  EXPECT_EQ(nullptr, s->prop);
  EXPECT_GRID_OK(s.get());
  double ur[2], vr[2];
  ag_srf_get_domain(s.get(), ur, vr);
  EXPECT_EQ(10.0, ur[0]);
  EXPECT_EQ(11.0, ur[1]);
  EXPECT_DOUBLE_EQ(10.75, *ag_snode_at(s.get(), 2, 0)->u);
  for (auto uv : Params(before.get()))
    EXPECT_LT(Dist(Point(before.get(), uv.first, uv.second),
                   Point(s.get(), 10 + uv.first / 2, uv.second)),
              1e-13);
  // v through the direction entry, then a shift.
  EXPECT_EQ(1, ag_srf_reparam_dir(s.get(), 1, -3, 1));
  // The length changes from 3 to 4, so the inner knot 1 lands at -3 + 1 * 4 / 3, while the ends
  // are expected exactly, without rounding.
  ag_srf_get_domain(s.get(), ur, vr);
  EXPECT_EQ(-3.0, vr[0]);
  EXPECT_EQ(1.0, vr[1]);
  EXPECT_DOUBLE_EQ(-3 + 4.0 / 3.0, *ag_snode_at(s.get(), 0, 1)->v);
  EXPECT_EQ(0, ag_srf_reparam_u(nullptr, 0, 1));
}

TEST(SrfDomain, ShiftKeepsTheLength) {
  SrfSpec spec = Sheet();
  // Knots become 3 + 2u, so the domain is [3, 7]. Starting away from 0 and with length 4 separates
  // a true shift, to [0, 4], from a rescaling.
  for (auto &r : spec.uk) r.second = 3 + 2 * r.second;
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  EXPECT_EQ(1, ag_srf_shift_u(0.0, s.get()));
  double ur[2], vr[2];
  ag_srf_get_domain(s.get(), ur, vr);
  EXPECT_EQ(0.0, ur[0]);
  EXPECT_EQ(4.0, ur[1]);
  EXPECT_EQ(1, ag_srf_shift_v(-1.0, s.get()));
  ag_srf_get_domain(s.get(), ur, vr);
  EXPECT_EQ(-1.0, vr[0]);
  EXPECT_EQ(2.0, vr[1]);
  EXPECT_GRID_OK(s.get());
  EXPECT_EQ(0, ag_srf_shift_v(0.0, nullptr));
}

TEST(SrfDomain, ReverseMirrorsAndTwiceRestores) {
  for (int dir = 0; dir < 2; dir++)
    for (int rat = 0; rat <= 1; rat++) {
      SrfSpec spec = Sheet(rat);
      // One pole flag is set on one end only, since reversing must exchange the bits for the low
      // and high ends: 1 becomes 2, and 2 becomes 1. The flag is data for this check; the sheet
      // need not really have a pole.
      if (dir == 0) spec.poleu = 1;
      else spec.polev = 2;
      SrfPtr s = ReadSurface(spec);
      SrfPtr before(ag_srf_copy(s.get(), nullptr));
      ASSERT_TRUE(s && before);
      // The corner nodes must keep their places in the grid, so the reversal has to move the
      // contents and not exchange the surface's corner pointers.
      AG_SNODE *n0 = s->node0, *nn = s->noden;
      if (dir == 0) ag_srf_rev_u(s.get());
      else ag_srf_rev_v(s.get());
      EXPECT_GRID_OK(s.get());
      EXPECT_EQ(n0, s->node0);
      EXPECT_EQ(nn, s->noden);
      double ur[2], vr[2];
      ag_srf_get_domain(s.get(), ur, vr);
      if (dir == 0) {
        EXPECT_EQ(-2.0, ur[0]);
        // Negating the start 0 may give a negative zero, which compares equal to 0, so either sign
        // passes.
        EXPECT_EQ(-0.0, ur[1]);
        EXPECT_EQ(2, s->poleu);
      } else {
        EXPECT_EQ(-3.0, vr[0]);
        EXPECT_EQ(1, s->polev);
      }
      for (auto uv : Params(before.get())) {
        // Reversal negates the parameter instead of mirroring it within the old domain: u in [0,
        // 2] is found at -u in [-2, 0].
        const double u = dir == 0 ? -uv.first : uv.first, v = dir == 0 ? uv.second : -uv.second;
        EXPECT_LT(Dist(Point(before.get(), uv.first, uv.second), Point(s.get(), u, v)), 1e-13);
      }
      if (dir == 0) ag_srf_rev_u(s.get());
      else ag_srf_rev_v(s.get());
      EXPECT_GRID_OK(s.get());
      // The second reversal negates the knots back, so shape, knots and the end of the domain must
      // all return to the copy taken before.
      EXPECT_EQ(0, ag_srf_compare(before.get(), s.get()));
      EXPECT_EQ(DistinctKnotsU(before.get()), DistinctKnotsU(s.get()));
      EXPECT_EQ(*before->noden->u, *s->noden->u);
    }
}

TEST(SrfDomain, TransposeSwapsAndFlipsTheNormal) {
  SrfSpec spec = Sheet(1);
  // The flags are set unevenly, poleu without polev and formv without formu, so that a transpose
  // that forgot to exchange them would be noticed.
  spec.poleu = 1;
  spec.formv = 1;
  SrfPtr s = ReadSurface(spec);
  SrfPtr before(ag_srf_copy(s.get(), nullptr));
  ASSERT_TRUE(s && before);
  ag_srf_transpose(s.get());
  EXPECT_GRID_OK(s.get());
  EXPECT_EQ(0, s->poleu);
  EXPECT_EQ(1, s->polev);
  EXPECT_EQ(1, s->formu);
  EXPECT_EQ(2, s->mu);
  EXPECT_EQ(3, s->mv);
  for (auto uv : Params(before.get(), 6)) {
    double P[3], Su[3], Sv[3], Q[3], Tu[3], Tv[3], N[3], M[3];
    ag_eval_srf_d1(uv.first, uv.second, before.get(), P, Su, Sv);
    ag_eval_srf_d1(uv.second, uv.first, s.get(), Q, Tu, Tv);
    ag_v_cross(Su, Sv, N);
    ag_v_cross(Tu, Tv, M);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-14);
    // Su x Sv and Sv x Su are opposite, so the sum of the two normals must vanish. The bound below
    // grows with the normal's length, because rounding in the cross products does too.
    ag_v_add(N, M, M, 3);
    EXPECT_LT(ag_v_len(M, 3), 1e-12 * (1 + ag_v_len(N, 3)));
  }
  ag_srf_transpose(s.get());
  EXPECT_GRID_OK(s.get());
  EXPECT_EQ(0, ag_srf_compare(before.get(), s.get()));
}

/* ------------------------------------------------------------------------
 * Forms
 * ------------------------------------------------------------------------ */

TEST(SrfForm, PowerBasisRoundTrip) {
  struct Case {
    int stype, rat, pow_type;
  };
  // The power type follows the Bezier type it came from: the 01 variant stays a 01 variant, and
  // type 0 on a single span is accepted as Bezier and becomes AG_POWER.
  const Case cases[] = {{0, 0, AG_POWER}, {AG_BEZIER, 0, AG_POWER}, {AG_BEZIER01, 0, AG_POWER01},
                        {0, 1, AG_POWER}};
  for (const Case &c : cases) {
    SrfSpec spec = GridSpec(3, 2, 2, {0, 1}, {0, 1}, [&](int i, int j) {
      std::vector<double> p = {i + 0.3 * j, j - 0.2 * i * i, 0.1 * (i + 1) * (j + 2)};
      if (c.rat) p.push_back(1.0 + 0.5 * ((i + j) % 2));
      return p;
    }, c.rat);
    spec.stype = c.stype;
    SrfPtr s = ReadSurface(spec);
    SrfPtr before(ag_srf_copy(s.get(), nullptr));
    ASSERT_TRUE(s && before);
    ASSERT_EQ(s.get(), ag_srf_bez_to_pow(s.get()));
    EXPECT_EQ(c.pow_type, s->stype);
    // The power patch evaluates like the Bezier patch.
    for (auto uv : Params(before.get(), 4))
      EXPECT_LT(Dist(Point(before.get(), uv.first, uv.second), PowPoint(s.get(), uv.first, uv.second)),
                1e-13);
    ag_srf_pow_to_bez(s.get());
    // The way back gives plain AG_BEZIER whatever the start was, so the original type is restored
    // by hand before the comparison.
    EXPECT_EQ(AG_BEZIER, s->stype);
    s->stype = before->stype;
    EXPECT_EQ(0, ag_srf_compare(before.get(), s.get()));
  }
  // The sheet has several spans, and one power-basis patch cannot represent them, so the
  // conversion must refuse with null.
  SrfPtr two = ReadSurface(Sheet());
  EXPECT_EQ(nullptr, ag_srf_bez_to_pow(two.get()));
}

TEST(SrfForm, ScaleBinomDividesByTheDegreesBinomials) {
  // A constant 12 is divisible by every product of the two rows of binomials, so the factors show
  // plainly: at i = 1, j = 1 the result is 12 / (2 * 3) = 2.
  SrfSpec spec = GridSpec(1, 2, 3, {0, 1}, {0, 1}, [](int, int) { return std::vector<double>{12}; });
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  ag_srf_scale_binom(s.get());
  const double bu[3] = {1, 2, 1}, bv[4] = {1, 3, 3, 1};
  for (int j = 0; j <= 3; j++)
    for (int i = 0; i <= 2; i++)
      EXPECT_DOUBLE_EQ(12 / (bu[i] * bv[j]), ag_snode_at(s.get(), i, j)->Pw[0]);
}

TEST(SrfForm, SpanPatchesEvaluateLikeTheirSpan) {
  for (int rat = 0; rat <= 1; rat++) {
    SrfSpec spec = Sheet(rat);
    // Both u ends are flagged, so a patch should inherit only the flag of the end it touches: bit
    // 1 for the first span, bit 2 for the last, none for the middle one.
    spec.poleu = 3;
    SrfPtr s = ReadSurface(spec);
    ASSERT_TRUE(s);
    // u spans [0, 0.5], [0.5, 1.25], (empty), [1.25, 2]; v [0, 1], [1, 3].
    struct Span {
      int i, j;
      double u0, u1, v0, v1;
      int poleu;
    };
    // The last span starts at column 3, not 2, because the double knot 1.25 occupies columns 2 and
    // 3 and column 2 starts a span of zero length.
    const Span spans[] = {{0, 0, 0, 0.5, 0, 1, 1}, {1, 1, 0.5, 1.25, 1, 3, 0},
                          {3, 0, 1.25, 2, 0, 1, 2}};
    for (const Span &sp : spans) {
      // The cursor selects the span: it must stand on the node at the span's lower corner before
      // the call.
      s->node = ag_snode_at(s.get(), sp.i, sp.j);
      int status = -1;
      AG_SURFACE *p = ag_srf_span_bibez(s.get(), nullptr, &status);
      ASSERT_TRUE(p);
      EXPECT_EQ(0, status);
      EXPECT_GRID_OK(p);
      EXPECT_EQ(sp.poleu, p->poleu) << sp.i;
      EXPECT_EQ(rat, p->ratu);
      EXPECT_EQ(1, ag_srf_is_bezier(p));
      EXPECT_EQ(sp.u0, *p->node0->u);
      EXPECT_EQ(sp.v1, *p->noden->v);
      for (int a = 0; a <= 4; a++)
        for (int b = 0; b <= 4; b++) {
          const double u = sp.u0 + (sp.u1 - sp.u0) * a / 4, v = sp.v0 + (sp.v1 - sp.v0) * b / 4;
          EXPECT_LT(Dist(Point(s.get(), u, v), Point(p, u, v)), 1e-13);
        }
      // Into the patch again, and into a patch of another shape.
      EXPECT_EQ(p, ag_srf_span_bibez(s.get(), p, &status));
      // Degree 2 by 2 cannot hold a span of the 3 by 2 sheet. The call must fail with status 3 and
      // leave the caller's patch untouched, hence its first knot still being 0 even for spans that
      // start at 0.5 or 1.25.
      AG_SURFACE *other = ag_get_bibez(2, 2, rat, rat, 3);
      EXPECT_EQ(nullptr, ag_srf_span_bibez(s.get(), other, &status));
      EXPECT_EQ(3, status);
      EXPECT_EQ(0.0, *other->node0->u);
      ag_ret_bibez(&other);
      ag_db_srf(&p);
    }
    // The empty span between the two columns of the double knot.
    s->node = ag_snode_at(s.get(), 2, 0);
    // Compares the pointers, not the values: columns of a multiple knot share one stored knot.
    ASSERT_EQ(s->node->u, s->node->unext->u);
    int status = -1;
    EXPECT_EQ(nullptr, ag_srf_span_bibez(s.get(), nullptr, &status));
    // An empty span gives null but status 0, so callers must read the status to tell it from the
    // refusal above.
    EXPECT_EQ(0, status);
  }
}

TEST(SrfForm, HomogeneousStorageRoundTrip) {
  // Weights that are powers of two make the round trip exact.
  SrfSpec spec = GridSpec(3, 2, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{0.1 + i, 0.7 * j, 0.3 * i - j, std::vector<double>{0.5, 2, 4}[(size_t)i]};
  }, 1);
  // Only v stays marked rational, which checks that the sign change to homogeneous form treats the
  // two flags separately: 0 stays 0 and 1 becomes -1.
  spec.ratu = 0;
  SrfPtr s = ReadSurface(spec);
  SrfPtr before(ag_srf_copy(s.get(), nullptr));
  ASSERT_TRUE(s && before);
  ag_srf_to_homog(s.get());
  EXPECT_EQ(0, s->ratu);
  EXPECT_EQ(-1, s->ratv);
  const AG_SNODE *x = ag_snode_at(s.get(), 2, 1), *y = ag_snode_at(before.get(), 2, 1);
  // Column 2 has weight 4, so its stored x goes from 2.1 to 2.1 * 4.
  EXPECT_EQ(y->Pw[0] * 4, x->Pw[0]);
  ag_srf_to_homog(s.get());  // already homogeneous: nothing
  EXPECT_EQ(-1, s->ratv);
  ag_srf_to_nonhomog(s.get());
  EXPECT_EQ(1, s->ratv);
  EXPECT_EQ(0, ag_srf_compare(before.get(), s.get()));
  // Both grids are walked in step and compared exactly, weight included, with no tolerance to hide
  // a small drift.
  for (const AG_SNODE *row = s->node0, *r0 = before->node0; row; row = row->vnext, r0 = r0->vnext)
    for (const AG_SNODE *a = row, *b = r0; a; a = a->unext, b = b->unext)
      for (int c = 0; c < 4; c++) EXPECT_EQ(b->Pw[c], a->Pw[c]);
}

TEST(SrfForm, MakeRational) {
  SrfPtr s = ReadSurface(Sheet());
  SrfPtr before(ag_srf_copy(s.get(), nullptr));
  ASSERT_TRUE(s && before);
  // A refused allocation on the way leaves the surface as it was.
  for (int nth = 1; nth <= 3; nth++) {
    // A different allocation is chosen on each pass. If no refusal fires, the call succeeds and
    // the surface is already rational for what follows.
    MallocFailure fail(nth * 7);
    ag_srf_make_rat(s.get());
    if (fail.fired()) {
      EXPECT_EQ(0, s->ratu);
      EXPECT_EQ(0, ag_srf_compare(before.get(), s.get()));
    }
  }
  // Needed only when the passes above all ended in a refusal; otherwise the conversion has already
  // happened.
  if (!s->ratu) {
    ASSERT_EQ(0, ag_srf_make_rat(s.get()));
  }
  EXPECT_EQ(1, s->ratu);
  EXPECT_EQ(1, s->ratv);
  // Unit weights leave the polynomial shape unchanged, which the point comparison below confirms
  // over the domain.
  EXPECT_EQ(1.0, s->noden->Pw[3]);
  EXPECT_GRID_OK(s.get());
  for (auto uv : Params(before.get()))
    EXPECT_LT(Dist(Point(before.get(), uv.first, uv.second), Point(s.get(), uv.first, uv.second)),
              1e-14);
  // Already rational: nothing changes.
  SrfPtr again(ag_srf_copy(s.get(), nullptr));
  EXPECT_EQ(0, ag_srf_make_rat(s.get()));
  EXPECT_EQ(0, ag_srf_compare(again.get(), s.get()));
}

}  // namespace

namespace {

/* ------------------------------------------------------------------------
 * The class transforms that use the forms, and the flip
 * ------------------------------------------------------------------------ */

/* The projective image of P under the 4 by 4 rows M. */
std::vector<double> Project(const double M[4][4], const std::vector<double> &P) {
  double h[4];
  // P is taken with weight 1, and the division by h[3] below brings the image back to Euclidean
  // form. For the affine rows h[3] is 1: (1, 0, 0) goes to (2, 1, 1). With the projective rows the
  // same point gets h[3] = 1.05.
  for (int r = 0; r < 4; r++) h[r] = M[r][0] * P[0] + M[r][1] * P[1] + M[r][2] * P[2] + M[r][3];
  return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
}

TEST(SrfClassSlots, MatricesOnPolynomialAndRationalSurfaces) {
  const double proj[4][4] = {{1, 0.2, 0, 1}, {0, 2, 0, -1}, {0.1, 0, 1, 0}, {0.05, 0.02, 0, 1}};
  const double affine[4][4] = {{0, -1, 0, 2}, {1, 0, 0, 0}, {0, 0, 3, 1}, {0, 0, 0, 1}};
  for (const auto *m : {&proj, &affine})
    for (int rat = 0; rat <= 1; rat++) {
      double rows[4][4];
      // The transform takes an array of row pointers, so the constant matrix is copied into
      // writable rows first.
      double *M[4];
      for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) rows[r][c] = (*m)[r][c];
        M[r] = rows[r];
      }
      SrfPtr s = ReadSurface(Sheet(rat));
      SrfPtr before(ag_srf_copy(s.get(), nullptr));
      ASSERT_TRUE(s && before);
      ASSERT_EQ(0, ag_transform(s.get(), M));
      // A projective matrix gives weights that vary over the net, so even a polynomial surface
      // must become rational; an affine one keeps the storage it was given.
      EXPECT_EQ(m == &proj || rat ? 1 : 0, s->ratu);
      EXPECT_GRID_OK(s.get());
      for (auto uv : Params(before.get(), 5))
        EXPECT_LT(Dist(Project(*m, Point(before.get(), uv.first, uv.second)),
                       Point(s.get(), uv.first, uv.second)),
                  1e-12);
    }
}

TEST(SrfClassSlots, FlipExchangesTheDirections) {
  SrfPtr s = ReadSurface(Sheet());
  ASSERT_TRUE(s);
  // The flip works through a base-class pointer, but the smart pointer still owns the surface, and
  // the checks below read the result through it.
  AG_OB *ob = s.get();
  EXPECT_EQ(0, ag_ob_flip(&ob));
  EXPECT_EQ(2, s->mu);
  EXPECT_EQ(3, s->mv);
  EXPECT_GRID_OK(s.get());
  SrfPtr orig = ReadSurface(Sheet());
  // The same point must appear with its parameters exchanged; 0.7 and 2.5 differ, and 2.5 lies
  // outside the old u domain [0, 2], so unexchanged domains would not pass unnoticed.
  EXPECT_LT(Dist(Point(orig.get(), 0.7, 2.5), Point(s.get(), 2.5, 0.7)), 1e-14);
}

}  // namespace
