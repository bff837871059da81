/* test_xff_segs_tan.cpp: segment nodes where the two surfaces touch.  A
 * cylinder lying on a box's bottom touches it along a line: a node where
 * the line meets each face's boundary, the ray along it into both faces,
 * and the pair's closed form builds the line from them.  A saddle touching
 * its tangent plane where both faces' boundaries pass: the two branch
 * rays that enter both faces, each once.  Two equal cylinders touching at
 * a point of one's seam: the four rays.  Every branch node runs the way
 * the intersection curve runs beside it (N_B x N_A), in both orders of
 * the faces and with either face turned over. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xff.h"
#include "ag/ag_xff_segs.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The tedge x face data of A against B both ways, ends linked, and the
 * segment nodes with both sides of every tedge served. */
struct TanSegs {
  AG_TEFX *la = nullptr, *lb = nullptr;
  AG_FFX_HOLDER *h = nullptr;
  int counter = 0, rc = -1, status = 0;
  TanSegs(AG_OB *A, AG_OB *B, int twin) {
    la = ag_bld_tefx(nullptr);
    lb = ag_bld_tefx(nullptr);
    h = ag_bld_holder(nullptr);
    ag_tef_get_data(A, B, 1e-6, 0, twin, la, &status);
    ag_tef_get_data(B, A, 1e-6, 0, twin, lb, &status);
    ag_tef_link_ends(la, lb);
    rc = ag_xff_segs(la, lb, &counter, h, 1);
  }
  ~TanSegs() {
    ag_db_tefx(&la);
    ag_db_tefx(&lb);
    ag_db_holder(&h);
  }
  /* The pair node of (fA, fB), or null. */
  AG_FFXD_NODE *Pair(AG_FACE *fA, AG_FACE *fB) const {
    AG_FFXD_NODE *p = h->head;
    if (p) do {
        if (p->fA == fA && p->fB == fB) return p;
        p = p->next;
      } while (p != h->head);
    return nullptr;
  }
  /* Every node of every pair. */
  std::vector<AG_FFSEG *> Nodes() const {
    std::vector<AG_FFSEG *> out;
    AG_FFXD_NODE *p = h->head;
    if (p) do {
        for (AG_FFSEG *s = p->segs; s; s = s->next == p->segs ? nullptr : s->next)
          out.push_back(s);
        p = p->next;
      } while (p != h->head);
    return out;
  }
};

/* The way a node's curve leaves the point into the faces. */
void TanRay(const AG_FFSEG *s, double *R) {
  ag_v_scale(s->code < 0 ? 1.0 : -1.0, s->T, R, 3);
}

/* The direction N_B x N_A of the two faces' intersection 1e-3 along the
 * node's ray, or at the point Q when given (the point pulled onto both
 * surfaces), against the node's own direction: their dot product. */
double TanAlongTheCurve(AG_FACE *fA, AG_FACE *fB, const AG_FFSEG *s,
                        const double *Q = nullptr) {
  double R[3], X[3];
  TanRay(s, R);
  ag_v_add_s(s->P, 1e-3, R, X, 3);
  if (Q) ag_v_copy(Q, X, 3);
  double uvA[2] = {s->uvA[0], s->uvA[1]}, uvB[2] = {s->uvB[0], s->uvB[1]};
  int st = 0;
  if (ag_pt_on_bs_srf(fA->srf, X, uvA, &st) != 1 || ag_pt_on_bs_srf(fB->srf, X, uvB, &st) != 1)
    return -2;
  double P[3], NA[3], NB[3], C[3];
  ag_eval_face_nrm(uvA[0], uvA[1], fA, P, nullptr, nullptr, NA);
  ag_eval_face_nrm(uvB[0], uvB[1], fB, P, nullptr, nullptr, NB);
  ag_v_cross(NB, NA, C);
  if (!ag_v_unit(C, 3)) return -2;
  return ag_v_dot(C, s->T, 3);
}

AG_SHELL *TanCylinder(double x0, double x1) {
  const double B[3] = {x0, 0, 1}, T[3] = {x1, 0, 1};
  AG_OB *ob = nullptr;
  if (ag_con_cylinder(B, T, 1.0, 1, &ob) != 0 || !ob || ob->rec != AG_ID_SHELL) {
    ag_ob_delete(&ob);
    return nullptr;
  }
  return static_cast<AG_SHELL *>(ob);
}

/* The face of sh whose box is flat at height z, or the one on a
 * cylinder. */
AG_FACE *TanFace(AG_SHELL *sh, int cylinder, double z = 0) {
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    double lo[3], hi[3];
    if (cylinder ? ag_srf_type(f->srf) == AG_SRF_CYLINDER
                 : ag_box_get(f, lo, hi) == 0 && fabs(hi[2] - z) < 1e-9 && fabs(lo[2] - z) < 1e-9)
      return f;
  }
  return nullptr;
}

}  // namespace

/* The box [0, 4] x [-2, 2] x [0, 3] and the cylinder of radius 1 about
 * y = 0, z = 1 from x = 1, lying on the box's bottom along y = z = 0: its
 * cap circle touches the bottom at (1, 0, 0), where the line of contact
 * starts into both faces (+x), and the line leaves the bottom over its
 * edge x = 4 (ray -x), inside the lateral face when the cylinder runs on
 * to x = 5, on its other cap circle when it ends at x = 4 (both
 * boundaries pass).  Both nodes carry one direction along the line, and
 * the pair's closed form builds the line of contact between them. */
TEST(XffSegsTan, ALineOfContactGetsANodeWhereItMeetsEachBoundary) {
  for (double x1 : {5.0, 4.0})
    for (int order = 0; order < 2; order++) {
      SCOPED_TRACE(testing::Message() << "cylinder to x = " << x1 << ", order " << order);
      ShellPtr box(nullptr);
      {
        const double c[3] = {0, -2, 0}, E[3] = {4, 4, 3};
        AG_SHELL *sh = nullptr;
        ASSERT_EQ(ag_con_box_xyz(c, E, &sh), 0);
        box.reset(sh);
      }
      ShellPtr cyl(TanCylinder(1, x1));
      ASSERT_TRUE(box && cyl);
      AG_FACE *bottom = TanFace(box.get(), 0), *lateral = TanFace(cyl.get(), 1);
      ASSERT_TRUE(bottom && lateral);
      AG_OB *A = order ? (AG_OB *)cyl.get() : (AG_OB *)box.get();
      AG_OB *B = order ? (AG_OB *)box.get() : (AG_OB *)cyl.get();
      AG_FACE *fA = order ? lateral : bottom, *fB = order ? bottom : lateral;
      TanSegs run(A, B, 0);
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(run.rc, 0);
      AG_FFXD_NODE *pair = run.Pair(fA, fB);
      ASSERT_NE(pair, nullptr);
      const double E[2][3] = {{1, 0, 0}, {4, 0, 0}};
      int seen[2] = {0, 0};
      std::vector<AG_FFSEG *> nodes;
      for (AG_FFSEG *s = pair->segs; s; s = s->next == pair->segs ? nullptr : s->next)
        nodes.push_back(s);
      ASSERT_EQ(nodes.size(), 2u);
      for (AG_FFSEG *s : nodes) {
        double R[3];
        TanRay(s, R);
        for (int e = 0; e < 2; e++) {
          if (ag_v_dist(s->P, E[e], 3) > 1e-9) continue;
          seen[e]++;
          EXPECT_NEAR(R[0], e == 0 ? 1 : -1, 1e-9);
          EXPECT_EQ(abs(s->tan), 1);
        }
      }
      EXPECT_EQ(seen[0], 1);
      EXPECT_EQ(seen[1], 1);
      EXPECT_LT(ag_v_dist(nodes[0]->T, nodes[1]->T, 3), 1e-12);
      // The closed form of the pair walks the line between the nodes.
      AG_TEDL *ra = nullptr, *rb = nullptr;
      int status = 0;
      ag_xff_main(&run.counter, pair, 1e-6, &ra, &rb, &status);
      EXPECT_EQ(status, 0);
      ASSERT_TRUE(ra && rb);
      EXPECT_EQ(ra->next, ra);
      AG_CURVE *e = ag_te_edge(ra->te);
      ASSERT_NE(e, nullptr);
      double d[2], P0[3], P1[3];
      ASSERT_EQ(ag_crv_domain(e, d), 0);
      ag_eval_crv_pt(d[0], e, P0);
      ag_eval_crv_pt(d[1], e, P1);
      EXPECT_NEAR(fmin(P0[0], P1[0]), 1, 1e-9);
      EXPECT_NEAR(fmax(P0[0], P1[0]), 4, 1e-9);
      EXPECT_NEAR(fabs(P0[1]) + fabs(P0[2]) + fabs(P1[1]) + fabs(P1[2]), 0, 1e-9);
      // Each face keeps to one side of the other across it.
      EXPECT_EQ(ra->lhs, ra->rhs);
      EXPECT_EQ(rb->lhs, rb->rhs);
      ag_db_tedl_ring(&ra);
      ag_db_tedl_ring(&rb);
    }
}

namespace {

/* The saddle z = x^2 - y^2 over x in [0, 1], y in [-1, 1] (a biquadratic
 * Bezier patch, x = u, y = 2v - 1), whole. */
AG_FACE *TanSaddle() {
  const double xs[3] = {0, 0, 1}, ys[3] = {1, -1, 1};
  AG_SURFACE *srf = ReadSurface(GridSpec(3, 2, 2, {0, 1}, {0, 1}, [&](int i, int j) {
                      return std::vector<double>{i / 2.0, -1.0 + j, xs[i] - ys[j]};
                    })).release();
  return srf ? ag_face_from_srf(srf) : nullptr;
}

const double kTanCorners[4][2] = {{-0.25, -0.433}, {1.2, -1.2}, {1.2, 0.6}, {0.5, 0.866}};

/* A polygon of z = 0 whose side from the last corner to the first runs
 * through the origin, on the saddle's edge x = 0, the polygon lying on
 * its +x side. */
AG_FACE *TanPolygon() {
  std::vector<Uv> loop;
  for (const auto &c : kTanCorners) loop.push_back({(c[0] + 2) / 4, (c[1] + 2) / 4});
  return PolyFace({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, loop);
}

}  // namespace

/* The polygon's side through the origin against the saddle: it touches
 * the saddle there, on the saddle's edge, and before the point it runs
 * over the saddle's inside, above it (below once the saddle is turned
 * over): that piece's side code is +2 (-2), read from the piece itself
 * (the curve/surface codes cannot tell at the patch's edge).  After the
 * point it runs off the saddle. */
TEST(XffSegsTan, ATedgeTouchingAtThePatchEdgeTakesItsSideFromItsPiece) {
  FacePtr S(TanSaddle()), P(TanPolygon());
  ASSERT_TRUE(S && P);
  for (int flip = 0; flip < 2; flip++) {
    SCOPED_TRACE(flip);
    S->flipnorm = flip;
    AG_TEFX *l = ag_bld_tefx(nullptr);
    int status = 0;
    ag_tef_get_data(P.get(), S.get(), 1e-6, 0, 1, l, &status);
    ASSERT_EQ(status, 0);
    int found = 0;
    AG_TEFX_NODE *n = l->first;
    if (n) do {
        AG_TEFXD *r = n->xd;
        if (r) do {
            if (ag_v_len(r->P, 3) < 1e-9 && r->pts) {
              found++;
              EXPECT_EQ(abs(r->pts->tanA), 1);
              EXPECT_EQ(r->pts->side0, flip ? -2 : 2);
            }
            r = r->next;
          } while (r != n->xd);
        n = n->next;
      } while (n != l->first);
    EXPECT_EQ(found, 1);
    ag_db_tefx(&l);
  }
  S->flipnorm = 0;
}

/* The saddle touches the plane z = 0 at the origin, where its edge x = 0
 * touches the plane from below and the polygon's side passes: the two
 * branches y = x and y = -x both enter both faces along x > 0.  The
 * diagonal y = x leaves the polygon over its side from (1.2, 0.6) to
 * (0.5, 0.866); y = -x ends at the saddle's corner (1, -1, 0) inside the
 * polygon.  Four nodes, each once with its ray into both faces, each
 * running with the curve beside it; in both orders, either face turned
 * over. */
TEST(XffSegsTan, ASaddleTouchingItsPlaneWhereBothBoundariesPass) {
  FacePtr S(TanSaddle()), P(TanPolygon());
  ASSERT_TRUE(S && P);
  // Where y = x crosses the polygon's side (1.2, 0.6) - (0.5, 0.866).
  const double *a = kTanCorners[2], *b = kTanCorners[3];
  const double s = (a[0] - a[1]) / ((a[0] - b[0]) - (a[1] - b[1]));
  const double xq = a[0] + s * (b[0] - a[0]), r = M_SQRT1_2;
  struct Want {
    double P[3], R[3];
  } want[4] = {{{0, 0, 0}, {r, r, 0}},
               {{0, 0, 0}, {r, -r, 0}},
               {{xq, xq, 0}, {-r, -r, 0}},
               {{1, -1, 0}, {-r, r, 0}}};
  for (int order = 0; order < 2; order++)
    for (int flips = 0; flips < 4; flips++) {
      SCOPED_TRACE(testing::Message() << "order " << order << " flips " << flips);
      S->flipnorm = flips & 1;
      P->flipnorm = (flips >> 1) & 1;
      AG_FACE *fA = order ? P.get() : S.get(), *fB = order ? S.get() : P.get();
      TanSegs run(fA, fB, 1);
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(run.rc, 0);
      int seen[4] = {0, 0, 0, 0};
      for (AG_FFSEG *n : run.Nodes()) {
        double R[3];
        TanRay(n, R);
        int k = 0;
        while (k < 4 && (ag_v_dist(n->P, want[k].P, 3) > 1e-9 || ag_v_dist(R, want[k].R, 3) > 1e-9))
          k++;
        ASSERT_LT(k, 4) << "a node at (" << n->P[0] << ", " << n->P[1] << ", " << n->P[2]
                        << ") with the ray (" << R[0] << ", " << R[1] << ", " << R[2] << ")";
        seen[k]++;
        EXPECT_GT(TanAlongTheCurve(fA, fB, n), 0.999) << k;
        EXPECT_NEAR(ag_v_len(n->T, 3), 1, 1e-12);
      }
      for (int k = 0; k < 4; k++) EXPECT_EQ(seen[k], 1) << k;
    }
}

/* Two equal cylinders on perpendicular axes, the seam of the one about x
 * running through the point (0, 0, 1) where they touch: the four rays
 * +-(1, +-1, 0)/sqrt 2 of the two ellipses, each once, each node running
 * with its ellipse (it arrives along one ellipse and leaves along the
 * other). */
TEST(XffSegsTan, BranchNodesAtATouchingPointRunWithTheirCurves) {
  const double X0[3] = {-2, 0, 0}, X1[3] = {2, 0, 0}, Y0[3] = {0, -2, 0}, Y1[3] = {0, 2, 0};
  AG_OB *a = nullptr, *b = nullptr;
  ASSERT_EQ(ag_con_cylinder(X0, X1, 1.0, 1, &a), 0);
  ASSERT_EQ(ag_con_cylinder(Y0, Y1, 1.0, 1, &b), 0);
  ShellPtr A(static_cast<AG_SHELL *>(a)), B(static_cast<AG_SHELL *>(b));
  AG_FACE *fa = TanFace(A.get(), 1), *fb = TanFace(B.get(), 1);
  ASSERT_TRUE(fa && fb);
  const double Q[3] = {0, 0, 1}, r = M_SQRT1_2;
  const double want[4][3] = {{r, r, 0}, {r, -r, 0}, {-r, r, 0}, {-r, -r, 0}};
  for (int order = 0; order < 2; order++) {
    SCOPED_TRACE(order);
    AG_FACE *fA = order ? fb : fa, *fB = order ? fa : fb;
    TanSegs run(fA, fB, 1);
    ASSERT_EQ(run.status, 0);
    int seen[4] = {0, 0, 0, 0}, arrive = 0;
    for (AG_FFSEG *n : run.Nodes()) {
      if (ag_v_dist(n->P, Q, 3) > 1e-6) continue;
      double R[3];
      TanRay(n, R);
      int k = 0;
      while (k < 4 && ag_v_dist(R, want[k], 3) > 1e-6) k++;
      ASSERT_LT(k, 4);
      seen[k]++;
      arrive += n->code > 0;
      EXPECT_GT(TanAlongTheCurve(fA, fB, n), 0.999) << k;
    }
    for (int k = 0; k < 4; k++) EXPECT_EQ(seen[k], 1) << k;
    EXPECT_EQ(arrive, 2);
  }
}

namespace {

/* z = f(x) + g(y) over x, y in [-0.01, 0.01] x [-1, 1], quadratic both
 * ways with one knot at x = 0 and one at y = 0, C1 across both: f = 5e3
 * x^2 left of x = 0, 1e4 x^2 right of it; g = y^2 below y = 0, -0.1 y^2
 * above.  It touches z = 0 at the origin and above y = 0 cuts it in the
 * lines x = y sqrt(1e-5) and x = -y sqrt(2e-5): seen from the quadrant
 * x, y > 0 the two branches x = +-y sqrt(1e-5) lie within the angle
 * tolerance, one branch, and a march along it leaves the plane's
 * positive side below y = 0 and its negative side across the knot. */
AG_FACE *TanKnotValley() {
  const double xs[4] = {0.5, 0, 0, 1}, ys[4] = {1, 0, 0, -0.1}, g[4] = {-1, -0.5, 0.5, 1};
  AG_SURFACE *srf =
      ReadSurface(GridSpec(3, 2, 2, {0, 0.5, 1}, {0, 0.5, 1}, [&](int i, int j) {
        return std::vector<double>{0.01 * g[i], g[j], xs[i] + ys[j]};
      })).release();
  return srf ? ag_face_from_srf(srf) : nullptr;
}

}  // namespace

/* The valley against the plane strip x in [-0.005, 0], y in [-0.5, 0.5],
 * whose side x = 0 runs along +y through the touching point: one branch
 * (the two within the angle tolerance, along their mean line x = 0), and
 * the face's table keeps only one of its two rays.  The node at the
 * origin is the present ray's alone, one unit direction along the
 * branch, never a zero one.  Its ray runs into y > 0, where the surfaces
 * meet (below y = 0 the valley lies above the plane by y^2), and the node
 * runs with the curve beside it, in all four flip states. */
TEST(XffSegsTan, OneBranchWithOneRayGivesItsOwnDirection) {
  FacePtr S(TanKnotValley());
  const double x0 = (-0.005 + 2) / 4, y0 = (-0.5 + 2) / 4, y1 = (0.5 + 2) / 4;
  FacePtr P(PolyFace({-2, -2, 0}, {2, -2, 0}, {-2, 2, 0}, {{x0, y0}, {0.5, y0}, {0.5, y1}, {x0, y1}}));
  ASSERT_TRUE(S && P);
  const double D[3] = {0, 1, 0};
  for (int flips = 0; flips < 4; flips++) {
    SCOPED_TRACE(testing::Message() << "flips " << flips);
    S->flipnorm = flips & 1;
    P->flipnorm = flips >> 1;
    TanSegs run(S.get(), P.get(), 1);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.rc, 0);
    std::vector<AG_FFSEG *> at;
    for (AG_FFSEG *n : run.Nodes())
      if (ag_v_len(n->P, 3) < 1e-9) at.push_back(n);
    ASSERT_EQ(at.size(), 1u);
    double X[3], R[3];
    ag_v_cross(at[0]->T, D, X);
    EXPECT_NEAR(ag_v_len(at[0]->T, 3), 1, 1e-12);
    EXPECT_LT(ag_v_len(X, 3), 1e-9);
    TanRay(at[0], R);
    EXPECT_GT(R[1], 0.999) << "the ray runs along (" << R[0] << ", " << R[1] << ", " << R[2] << ")";
    // The branch inside the strip: x = -y sqrt(2e-5).
    const double Q[3] = {-1e-3 * sqrt(2e-5), 1e-3, 0};
    EXPECT_GT(TanAlongTheCurve(S.get(), P.get(), at[0], Q), 0.999);
    EXPECT_EQ(abs(at[0]->tan), 1);
  }
  S->flipnorm = P->flipnorm = 0;
}

/* An L-shaped floor of z = 0, [-3, 0] x [-2, 2] and [-3, 3] x [0, 2],
 * whose reflex corner at the origin turns through three quarters, and a
 * cylinder of radius 1 lying on it along y = x (axis from (-2.5, -2.5, 1)
 * to (2.5, 2.5, 1)).  The line of contact enters the floor over its
 * bottom side at (-2, -2, 0), passes the reflex corner, where both ways
 * along it lie inside the floor (two nodes at one point), and leaves over
 * its top side at (2, 2, 0).  Exactly those four nodes, each ray once,
 * all along one direction; the closed form builds the two pieces of the
 * line between them, each face on one side of the other across both. */
TEST(XffSegsTan, ALineOfContactThroughAReflexCornerGetsTwoNodesThere) {
  const double r = M_SQRT1_2;
  struct Want {
    double P[3], R[3];
  } want[4] = {{{-2, -2, 0}, {r, r, 0}},
               {{0, 0, 0}, {r, r, 0}},
               {{0, 0, 0}, {-r, -r, 0}},
               {{2, 2, 0}, {-r, -r, 0}}};
  auto uv = [](double x, double y) { return Uv{(x + 4) / 8, (y + 4) / 8}; };
  for (int order = 0; order < 2; order++)
    for (int flips = 0; flips < 4; flips++) {
      SCOPED_TRACE(testing::Message() << "order " << order << " flips " << flips);
      FacePtr floor(PolyFace({-4, -4, 0}, {4, -4, 0}, {-4, 4, 0},
                             {uv(-3, -2), uv(0, -2), uv(0, 0), uv(3, 0), uv(3, 2), uv(-3, 2)},
                             flips & 1));
      const double B[3] = {-2.5, -2.5, 1}, T[3] = {2.5, 2.5, 1};
      AG_OB *ob = nullptr;
      ASSERT_EQ(ag_con_cylinder(B, T, 1.0, 1, &ob), 0);
      ShellPtr cyl(static_cast<AG_SHELL *>(ob));
      AG_FACE *lateral = TanFace(cyl.get(), 1);
      ASSERT_TRUE(floor && lateral);
      lateral->flipnorm = flips >> 1;
      AG_OB *A = order ? (AG_OB *)cyl.get() : (AG_OB *)floor.get();
      AG_OB *Bo = order ? (AG_OB *)floor.get() : (AG_OB *)cyl.get();
      AG_FACE *fA = order ? lateral : floor.get(), *fB = order ? floor.get() : lateral;
      TanSegs run(A, Bo, 0);
      ASSERT_EQ(run.status, 0);
      EXPECT_EQ(run.rc, 0);
      AG_FFXD_NODE *pair = run.Pair(fA, fB);
      ASSERT_NE(pair, nullptr);
      std::vector<AG_FFSEG *> nodes;
      for (AG_FFSEG *s = pair->segs; s; s = s->next == pair->segs ? nullptr : s->next)
        nodes.push_back(s);
      int seen[4] = {0, 0, 0, 0};
      for (AG_FFSEG *s : nodes) {
        double R[3];
        TanRay(s, R);
        int k = 0;
        while (k < 4 && (ag_v_dist(s->P, want[k].P, 3) > 1e-9 || ag_v_dist(R, want[k].R, 3) > 1e-9))
          k++;
        ASSERT_LT(k, 4) << "a node at (" << s->P[0] << ", " << s->P[1] << ", " << s->P[2]
                        << ") with the ray (" << R[0] << ", " << R[1] << ", " << R[2] << ")";
        seen[k]++;
        EXPECT_EQ(abs(s->tan), 1);
        EXPECT_LT(ag_v_dist(s->T, nodes[0]->T, 3), 1e-12);
      }
      for (int k = 0; k < 4; k++) EXPECT_EQ(seen[k], 1) << k;
      // The closed form walks the two pieces of the line.
      AG_TEDL *ra = nullptr, *rb = nullptr;
      int status = 0;
      ag_xff_main(&run.counter, pair, 1e-6, &ra, &rb, &status);
      EXPECT_EQ(status, 0);
      ASSERT_TRUE(ra && rb);
      std::vector<std::pair<double, double>> pieces;
      AG_TEDL *e = ra;
      do {
        AG_CURVE *c = ag_te_edge(e->te);
        ASSERT_NE(c, nullptr);
        double d[2], P0[3], P1[3];
        ASSERT_EQ(ag_crv_domain(c, d), 0);
        ag_eval_crv_pt(d[0], c, P0);
        ag_eval_crv_pt(d[1], c, P1);
        EXPECT_NEAR(P0[0] - P0[1], 0, 1e-9);
        EXPECT_NEAR(P1[0] - P1[1], 0, 1e-9);
        EXPECT_NEAR(fabs(P0[2]) + fabs(P1[2]), 0, 1e-9);
        pieces.push_back({fmin(P0[0], P1[0]), fmax(P0[0], P1[0])});
        EXPECT_EQ(e->lhs, e->rhs);
        e = e->next;
      } while (e != ra);
      std::sort(pieces.begin(), pieces.end());
      ASSERT_EQ(pieces.size(), 2u);
      EXPECT_NEAR(pieces[0].first, -2, 1e-9);
      EXPECT_NEAR(pieces[0].second, 0, 1e-9);
      EXPECT_NEAR(pieces[1].first, 0, 1e-9);
      EXPECT_NEAR(pieces[1].second, 2, 1e-9);
      ag_db_tedl_ring(&ra);
      ag_db_tedl_ring(&rb);
    }
}
