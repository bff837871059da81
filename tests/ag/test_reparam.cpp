// Reparametrisation: the Moebius move keeps the shape, normalisation by
// polygon length, speed matching and knot removal keep the geometry at
// dense samples, knot-aligned parameter rectangles, and the split of a
// trimmed edge with its twin (all or nothing).
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* Largest distance between a(u) and b(map(u)) over dense u in a's domain. */
template <typename F>
double MaxGap(AG_OB *a, AG_OB *b, F map, int dim) {
  double d[2];
  ag_domain(a, d);
  double worst = 0;
  for (int i = 0; i <= 200; i++) {
    const double u = d[0] + (d[1] - d[0]) * i / 200.0;
    double P[3], Q[3];
    if (ag_eval1_0(u, a, P) < 0 || ag_eval1_0(map(u), b, Q) < 0) return 1e300;
    worst = fmax(worst, ag_v_dist(P, Q, dim));
  }
  return worst;
}

}  // namespace

TEST(Reparam, MobiusMoveKeepsTheShape) {
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 0.5, 1, 1}, {0, 0, 1, 2, 3, 1, 4, 0}));
  SplinePtr old(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_reparam_mobius(bs.get(), 0.5, 0.25);
  // c = (0.5 - 0)(1 - 0.25) / ((1 - 0.5)(0.25 - 0)) = 3 moves 0.5 to 0.25.
  const std::vector<double> k = NodeKnots(bs.get());
  EXPECT_DOUBLE_EQ(k[2], 0.25);
  EXPECT_EQ(k[0], 0);
  EXPECT_EQ(k[4], 1);
  EXPECT_NE(bs->rat, 0);
  // The new parameter u is the old t = c u / (1 + (c - 1) u).
  const double c = 3;
  EXPECT_LT(MaxGap(bs.get(), old.get(), [c](double u) { return c * u / (1 + (c - 1) * u); }, 2),
            1e-12);
}

TEST(Reparam, CurveNormalisedByPolygonLength) {
  AG_SPLINE *a = MakeLine(2, {0, 0}, {3, 0}, 0, 1);
  AG_SPLINE *b = MakeSpline(2, 1, {1, 1.5, 2}, {3, 0, 3, 2, 5, 2});
  CurvePtr crv(MakeCurve(2, {a, b}));
  CurvePtr old(static_cast<AG_CURVE *>(ag_ob_copy(crv.get())));
  EXPECT_DOUBLE_EQ(ag_bs_cp_len(b), 4);
  ag_crv_normalize(crv.get(), 1, 0, 0, 1e-9);
  double d[2];
  ag_domain(crv->bs0, d);
  EXPECT_EQ(d[0], 0);
  EXPECT_DOUBLE_EQ(d[1], 3);
  ag_domain(crv->bs0->next, d);
  EXPECT_DOUBLE_EQ(d[0], 3);
  EXPECT_DOUBLE_EQ(d[1], 7);
  // Each piece is mapped affinely: [0, 3] to [0, 1] and [3, 7] to [1, 2].
  EXPECT_LT(MaxGap(crv.get(), old.get(),
                   [](double u) { return u <= 3 ? u / 3 : 1 + (u - 3) / 4; }, 2),
            1e-12);
  // A spline whose control points coincide is left alone, form included.
  SplinePtr dot(MakeSpline(2, 1, {0, 1}, {1, 1, 1, 1}));
  dot->form = 0;
  ag_bs_normalize(dot.get(), 1, 1, 1, 1e-9);
  EXPECT_EQ(dot->form, 0);
  EXPECT_EQ(NodeKnots(dot.get()), (std::vector<double>{0, 1}));
}

TEST(Reparam, SpeedsMatchedAcrossAJoint) {
  // Quadratic with a double knot at 1: the speed doubles across it.
  SplinePtr bs(MakeSpline(2, 2, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 0, 2, 0, 4, 0, 6, 1}));
  SplinePtr old(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_bs_normalize(bs.get(), 0, 1, 0, 1e-9);
  const std::vector<double> k = NodeKnots(bs.get());
  ASSERT_EQ(k.size(), 6u);
  EXPECT_EQ(k[0], 0);
  EXPECT_EQ(k[5], 2);
  const double j = k[2];
  double Dl[2], Dr[2];
  ag_eval1_1_left(j, bs.get(), nullptr, Dl);
  ag_eval1_1(j, bs.get(), nullptr, Dr);
  EXPECT_NEAR(ag_v_len(Dl, 2), ag_v_len(Dr, 2), 1e-12);
  // Each side of the joint is mapped affinely onto the old one.
  EXPECT_LT(MaxGap(bs.get(), old.get(),
                   [j](double u) { return u <= j ? u / j : 1 + (u - j) / (2 - j); }, 2),
            1e-12);
}

TEST(Reparam, RemovableKnotsGo) {
  SplinePtr bs(MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 2, -1, 3, 0}));
  SplinePtr old(ag_bs_copy(bs.get(), nullptr, nullptr));
  ag_kn_insert(0.3, 1, bs.get(), 0);
  ag_kn_insert(0.7, 2, bs.get(), 0);
  ASSERT_EQ(bs->n, 4);  // spans of zero length included
  ag_bs_normalize(bs.get(), 0, 0, 1, 1e-9);
  EXPECT_EQ(bs->n, 1);
  EXPECT_LT(MaxGap(bs.get(), old.get(), [](double u) { return u; }, 2), 1e-9);
}

TEST(Reparam, SnapRectToKnotSpans) {
  SrfPtr srf = ReadSurface(GridSpec(3, 1, 1, {0, 1, 2}, {0, 1, 2}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, (double)(i * j)};
  }));
  ASSERT_TRUE(srf);
  struct Case {
    double in;
    int upper;
    double out;
  };
  const Case cases[] = {{0.2, 0, 0},    {0.5, 0, 0.375}, {0.9, 0, 0.75}, {1.1, 1, 1.25},
                        {1.5, 1, 1.625}, {1.8, 1, 2},     {1.0, 0, 1.0},  {-3, 0, 0}};
  for (const Case &c : cases) {
    for (int in_v = 0; in_v < 2; in_v++) {
      double lo[2] = {0, 0}, hi[2] = {2, 2};
      (c.upper ? hi : lo)[in_v] = c.in;
      ASSERT_EQ(ag_srf_snap_rect(srf.get(), &lo[0], &hi[0], &lo[1], &hi[1]), 0) << c.in;
      EXPECT_DOUBLE_EQ((c.upper ? hi : lo)[in_v], c.out) << c.in << (in_v ? " v" : " u");
      EXPECT_EQ((c.upper ? lo : hi)[in_v], c.upper ? 0 : 2);
    }
  }
  double ulo = 1, uhi = 1 + 1e-12, vlo = 0, vhi = 2;
  EXPECT_EQ(ag_srf_snap_rect(srf.get(), &ulo, &uhi, &vlo, &vhi), -1);
}

// ---------------------------------------------------------------------------
// Trimmed-edge split
// ---------------------------------------------------------------------------

/* Every edge and its twin answer with one 3D curve. */
void ExpectSharedCurves(AG_SHELL *sh) {
  for (AG_TEDGE *te : ShellEdges(sh)) {
    ASSERT_NE(te->twin, nullptr);
    EXPECT_EQ(te->twin->twin, te);
    EXPECT_NE(ag_te_edge(te), nullptr);
    EXPECT_EQ(ag_te_edge(te), ag_te_edge(te->twin));
    EXPECT_TRUE(!te->edge != !te->twin->edge);
  }
}

TEST(TeSplit, RefusedSplitChangesNothing) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *te = sh->f->ob->te0;
  const Bytes before = StreamBytes(sh.get());
  struct Case {
    double s1, t, s2;
  };
  const Case cases[] = {{0.5, 1e-11, -0.5}, {0.5, 1, -0.5}, {1.5, 0.5, -0.5},
                        {0.5, 0.5, 0.25},   {0, 0.5, -0.5}};
  for (const Case &c : cases) {
    EXPECT_EQ(ag_te_split_at(te, c.s1, c.t, c.s2), -1) << c.s1 << " " << c.t << " " << c.s2;
    EXPECT_TRUE(StreamBytes(sh.get()) == before);
  }
  AG_TEDGE *bare = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1,
                             LineCurve({0, 0}, {1, 0}, 0, 1), 0, nullptr);
  EXPECT_EQ(ag_te_split_at(bare, 0.5, 0.5, 0.5), -1);
  ag_db_te(&bare);
}

TEST(TeSplit, SuccessiveEdgesShareTheirParts) {
  struct Case {
    const char *name;
    bool split_twin;
    double s1, t, s2;
  };
  const Case cases[] = {{"owner", false, 0.5, 0.5, -0.5}, {"twin", true, -0.25, 0.25, 0.25}};
  for (const Case &c : cases) {
    ShellPtr sh(CubeShell());
    AG_TEDGE *owner = sh->f->ob->te0;
    AG_TEDGE *te = c.split_twin ? owner->twin : owner, *tw = te->twin;
    double P[3];
    ag_eval1_0(c.t, owner->edge, P);
    ASSERT_EQ(ag_te_split_at(te, c.s1, c.t, c.s2), 0) << c.name;
    EXPECT_EQ(ShellEdges(sh.get()).size(), 26u) << c.name;
    ExpectSharedCurves(sh.get());
    AG_TEDGE *n1 = te->next;
    EXPECT_EQ(n1->twin->owner, tw->owner);
    // The edge now ends, and its successor starts, at the split point.
    double E[3], S[3];
    ASSERT_EQ(ag_ob_end_pt(te, E), 0);
    ASSERT_EQ(ag_ob_start_pt(n1, S), 0);
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(E[i], P[i], 1e-12) << c.name;
      EXPECT_NEAR(S[i], P[i], 1e-12) << c.name;
    }
    // Twins running opposite ways: the twin's new partner comes before it.
    EXPECT_EQ(n1->twin->next, tw) << c.name;
    ag_box_update(sh.get());
    EXPECT_EQ(ag_check(sh.get()), 0) << c.name;
  }
}

TEST(TeSplit, ReversedEdgeEndPoints) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *tw = sh->f->ob->te0->twin;
  double A[3], B[3], S[3], E[3];
  ASSERT_EQ(ag_ob_start_pt(tw->twin->edge, A), 0);
  ASSERT_EQ(ag_ob_end_pt(tw->twin->edge, B), 0);
  ASSERT_EQ(ag_ob_start_pt(tw, S), 0);
  ASSERT_EQ(ag_ob_end_pt(tw, E), 0);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(S[i], B[i]);
    EXPECT_EQ(E[i], A[i]);
  }
  double T[3], U[3];
  // At a clamped end of the curve the degenerate tangent comes from the
  // control polygon; the reversed edge turns it round.
  const int r = ag_tan_degen(tw, -1, 1, T);
  EXPECT_EQ(r, ag_tan_degen(tw->twin->edge, 1, -1, U));
  for (int i = 0; r == 0 && i < 3; i++) EXPECT_EQ(T[i], -U[i]);
  EXPECT_EQ(ag_tan_degen(tw->twin, 0, 1, T), -1);
}

namespace {

/* A face on the sheet whose loop is a quadrilateral of p-curves inside
 * the domain, without 3D curves. */
AG_FACE *SheetFace() {
  AG_SURFACE *srf = ReadSurface(SheetSpec(1)).release();
  static const double kUv[5][2] = {{0.2, 0.3}, {1.8, 0.5}, {1.5, 2.7}, {0.4, 2.2}, {0.2, 0.3}};
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    AG_CURVE *pedge = LineCurve({kUv[k][0], kUv[k][1]}, {kUv[k + 1][0], kUv[k + 1][1]}, 0, 1);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, nullptr, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0,
                     ag_bld_bnd(nullptr, nullptr, nullptr, 0, first));
}

/* Surface points of every p-curve of the face at dense parameters. */
std::vector<Pt3> LoopPoints(AG_FACE *face) {
  std::vector<Pt3> out;
  for (AG_TEDGE *te : FaceEdges(face)) {
    double d[2];
    ag_domain(te->pedge, d);
    for (int i = 0; i <= 50; i++) {
      double q[2];
      Pt3 P;
      ag_eval1_0(d[0] + (d[1] - d[0]) * i / 50.0, te->pedge, q);
      ag_eval2_0(q[0], q[1], face->srf, P.data());
      out.push_back(P);
    }
  }
  return out;
}

}  // namespace

TEST(Reparam, FaceToPolygonLengthsKeepsTheGeometry) {
  // A 3 by 2 rectangle: the domain becomes [0, 3] x [0, 2] and the face
  // stays sound.
  FacePtr quad(QuadFace({1, 1, 0}, {4, 1, 0}, {1, 3, 0}));
  ASSERT_EQ(ag_face_reparam_cp_len(quad.get()), 0);
  double u[2], v[2];
  ASSERT_EQ(ag_srf_get_domain(quad->srf, u, v), 0);
  EXPECT_EQ(u[0], 0.0);
  EXPECT_NEAR(u[1], 3.0, 1e-14);
  EXPECT_EQ(v[0], 0.0);
  EXPECT_NEAR(v[1], 2.0, 1e-14);
  EXPECT_EQ(ag_check(quad.get()), 0);

  // A rational sheet: every surface point and every loop point is kept.
  FacePtr face(SheetFace());
  SrfPtr before(static_cast<AG_SURFACE *>(ag_ob_copy(face->srf)));
  double u0[2], v0[2];
  ag_srf_get_domain(before.get(), u0, v0);
  const std::vector<Pt3> loop0 = LoopPoints(face.get());
  ASSERT_EQ(ag_face_reparam_cp_len(face.get()), 0);
  ag_srf_get_domain(face->srf, u, v);
  EXPECT_EQ(u[0], 0.0);
  EXPECT_EQ(v[0], 0.0);
  double worst = 0;
  for (int i = 0; i <= 40; i++)
    for (int j = 0; j <= 40; j++) {
      const double a = i / 40.0, b = j / 40.0;
      double P[3], Q[3];
      ag_eval2_0(u0[0] + a * (u0[1] - u0[0]), v0[0] + b * (v0[1] - v0[0]), before.get(), P);
      ag_eval2_0(u[0] + a * (u[1] - u[0]), v[0] + b * (v[1] - v[0]), face->srf, Q);
      worst = std::max(worst, ag_v_dist(P, Q, 3));
    }
  EXPECT_LT(worst, 1e-12);
  const std::vector<Pt3> loop1 = LoopPoints(face.get());
  ASSERT_EQ(loop0.size(), loop1.size());
  for (size_t k = 0; k < loop0.size(); k++)
    EXPECT_LT(ag_v_dist(loop0[k].data(), loop1[k].data(), 3), 1e-12) << k;
}

TEST(Reparam, FaceSingularEdgeSpansItsSide) {
  FacePtr face(ApexFace());
  // The singular edge's domain is its own: it starts out as [0, 5].
  AG_TEDGE *sing = FaceEdges(face.get())[2];
  ag_crv_reparam(sing->pedge, 0, 5);
  ASSERT_EQ(ag_check(face.get()), 0);
  ASSERT_EQ(ag_face_reparam_cp_len(face.get()), 0);
  double u[2], v[2];
  ag_srf_get_domain(face->srf, u, v);
  EXPECT_NEAR(u[1], 1.0, 1e-14);           // the base row; the apex row has length 0
  EXPECT_NEAR(v[1], sqrt(1.25), 1e-14);    // either slanted side
  double d[2];
  ag_domain(sing->pedge, d);
  EXPECT_EQ(d[0], 0.0);
  EXPECT_NEAR(d[1], 1.0, 1e-14);
  EXPECT_EQ(ag_q_te_sing(sing, 1, nullptr), 3);
  EXPECT_EQ(ag_check(face.get()), 0);
}
