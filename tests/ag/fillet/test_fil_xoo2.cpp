/* test_fil_xoo2.cpp: corner steps against faces: the tangent plane at a
 * ball's foot and the extension of a fillet face past one end, with the
 * loop rebuilt round the new end. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag_fil_xoo.h"
#include "ag/ag_mass.h"
#include "ag/ag_tefx.h"
#include "ag_test_util.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

TEST(FilXoo2, TangentPlaneSquareCentredAtTheFoot) {
  const double K[3] = {0, 0, 1}, F[3] = {0, 0, 0}, Pa[3] = {3, 0, 0.5}, Pb[3] = {0, -2, 0};
  for (int cls1 = 0; cls1 < 2; cls1++) {
    FacePtr f(ag_xoo_tan_plane(K, 1, Pa, F, Pb, 4, cls1));
    ASSERT_TRUE(f);
    double u[2], v[2];
    ag_srf_get_domain(f->srf, u, v);
    // The corners: one side from (2, 0, 0) to (-2, 0, 0) through F, the
    // square reaching towards Pb.
    const double want[4][3] = {{2, 0, 0}, {-2, 0, 0}, {-2, -4, 0}, {2, -4, 0}};
    const double uv[4][2] = {{u[0], v[0]}, {u[1], v[0]}, {u[1], v[1]}, {u[0], v[1]}};
    for (int k = 0; k < 4; k++) {
      double P[3];
      ag_eval2_0(uv[k][0], uv[k][1], f->srf, P);
      for (int i = 0; i < 3; i++) EXPECT_NEAR(P[i], want[k][i], 1e-12);
    }
    double P[3], N[3];
    ag_eval2_pt_nrm(0.5 * (u[0] + u[1]), 0.5 * (v[0] + v[1]), f->srf, 1, P, N);
    if (f->flipnorm) ag_v_neg(N, N, 3);
    EXPECT_NEAR(N[2], cls1 ? 1 : -1, 1e-12);  // toward K for a concave corner
  }
  EXPECT_FALSE(ag_xoo_tan_plane(K, 1, Pa, K, Pb, 4, 0));  // foot at the centre
}

namespace {

/* Every p-curve of the face's first loop starts where the one before it
 * ends (within tol), and its 3D edge follows the surface. */
void CheckLoop(AG_FACE *f, double tol) {
  std::vector<AG_TEDGE *> tes = FaceEdges(f);
  for (size_t k = 0; k < tes.size(); k++) {
    AG_TEDGE *a = tes[k], *b = tes[(k + 1) % tes.size()];
    double da[2], db[2], pa[2], pb[2];
    ag_domain(a->pedge, da);
    ag_domain(b->pedge, db);
    ag_eval1_0_left(da[1], a->pedge, pa);
    ag_eval1_0(db[0], b->pedge, pb);
    EXPECT_LT(ag_v_dist(pa, pb, 2), tol) << "after tedge " << k;
    for (int j = 0; j <= 2; j++) {
      const double t = da[0] + (da[1] - da[0]) * j / 2;
      double uv[2], P[3], S[3];
      ag_eval1_0(t, a->pedge, uv);
      ag_eval1_0(t, a->edge, P);
      ag_eval2_0(uv[0], uv[1], f->srf, S);
      EXPECT_LT(ag_v_dist(P, S, 3), 1e-9) << "tedge " << k;
    }
  }
}

}  // namespace

TEST(FilXoo2, DegreeOneFilletExtendsByLengthOverSu) {
  for (int end = 0; end < 2; end++) {
    SCOPED_TRACE(end);
    FacePtr f(ag_face_from_srf(PlanePatch({0, 0, 0}, {5, 0, 0}, {0, 2, 0})));
    ASSERT_EQ(ag_xoo_face_extend(end, f.get(), 2), 0);
    double u[2], v[2];
    ag_srf_get_domain(f->srf, u, v);
    // |Su| = 5: exactly 2 / 5 in parameter.
    EXPECT_NEAR(end ? u[1] : u[0], end ? 1.4 : -0.4, 1e-12);
    EXPECT_NEAR(end ? u[0] : u[1], end ? 0 : 1, 1e-12);
    EXPECT_EQ(FaceEdges(f.get()).size(), 6u);
    CheckLoop(f.get(), 1e-10);
  }
}

TEST(FilXoo2, CubicFilletCarriesItsEndSpansOn) {
  // The bicubic (u, v, u^2 v): carried on at either end it stays that
  // polynomial, by L / |Su| at the end's (u, v_min) (|Su| = 1 there), and
  // keeps its one span: no knot at the old end, where an end face's cut
  // usually runs.
  for (int end = 0; end < 2; end++) {
    SCOPED_TRACE(end);
    SrfSpec spec = CubicPatchSpec();
    FacePtr f(ag_face_from_srf(ReadSurface(spec).release()));
    ASSERT_TRUE(f);
    ASSERT_EQ(ag_xoo_face_extend(end, f.get(), 0.5), 0);
    double u[2], v[2];
    ag_srf_get_domain(f->srf, u, v);
    EXPECT_NEAR(end ? u[1] : u[0], end ? 1.5 : -0.5, 1e-12);
    EXPECT_NEAR(end ? u[0] : u[1], end ? 0 : 1, 1e-12);
    EXPECT_EQ(f->srf->nu, 1);
    for (int i = 0; i <= 6; i++)
      for (int j = 0; j <= 2; j++) {
        const double a = u[0] + (u[1] - u[0]) * i / 6, b = v[0] + (v[1] - v[0]) * j / 2;
        double P[3];
        ag_eval2_0(a, b, f->srf, P);
        EXPECT_NEAR(P[0], a, 1e-12);
        EXPECT_NEAR(P[1], b, 1e-12);
        EXPECT_NEAR(P[2], a * a * b, 1e-12);
      }
    EXPECT_EQ(FaceEdges(f.get()).size(), 6u);
    CheckLoop(f.get(), 1e-10);
  }
}

TEST(FilXoo2, FaceCrossingFoundPastThePlanesSquare) {
  // A plane over [0, 1]^2 and a bent sheet that crosses z = 0 along
  // x = 1.25: outside the plane's square, inside its doubling.
  FacePtr A(ag_face_from_srf(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0})));
  const double xs[3] = {1.3, 1.2, 1.3};
  SrfSpec spec = GridSpec(3, 1, 2, {0, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{xs[j], -0.2 + 1.4 * i, -1.0 + j};
  });
  spec.box = {1.2, -0.2, -1, 1.3, 1.2, 1};
  FacePtr B(ag_face_from_srf(ReadSurface(spec).release()));
  ASSERT_TRUE(A && B);
  for (int cls1 = 0; cls1 < 2; cls1++) {
    SCOPED_TRACE(cls1);
    AG_TEDGE *ab[2] = {}, *ba[2] = {};
    int st = 0;
    const int r1 = ag_xoo_face_x_face(A.get(), B.get(), 1e-6, cls1, &ab[0], &ab[1], &st);
    const int r2 = ag_xoo_face_x_face(B.get(), A.get(), 1e-6, cls1, &ba[1], &ba[0], &st);
    ASSERT_NE(r1, 0);
    EXPECT_EQ(r1, r2);  // the same answer whichever face comes first
    ASSERT_TRUE(ab[0] && ab[1] && ba[0] && ba[1]);
    for (AG_TEDGE *te : {ab[0], ab[1], ba[0], ba[1]}) {
      EXPECT_EQ(te->revedge, 0);
      double d[2], P[3];
      ag_domain(te->edge, d);
      for (int k = 0; k <= 4; k++) {
        ag_eval1_0(d[0] + (d[1] - d[0]) * k / 4, te->edge, P);
        EXPECT_NEAR(P[0], 1.25, 1e-6);
        EXPECT_NEAR(P[2], 0, 1e-6);
      }
    }
    // Each p-curve maps onto its 3D edge on its own face.
    AG_FACE *on[2] = {A.get(), B.get()};
    for (int k = 0; k < 2; k++)
      for (AG_TEDGE *te : {ab[k], ba[k]}) {
        double d[2], P[3], uv[2], S[3];
        ag_domain(te->edge, d);
        for (int j = 0; j <= 4; j++) {
          const double t = d[0] + (d[1] - d[0]) * j / 4;
          ag_eval1_0(t, te->edge, P);
          ag_eval1_0(t, te->pedge, uv);
          ag_eval2_0(uv[0], uv[1], on[k]->srf, S);
          EXPECT_LT(ag_v_dist(P, S, 3), 1e-6);
        }
      }
    // Each face's new tedge runs the same way in both orders.
    for (int k = 0; k < 2; k++) {
      double d1[2], d2[2], P1[3], T1[3], P2[3], T2[3];
      ag_domain(ab[k]->edge, d1);
      ag_domain(ba[k]->edge, d2);
      ag_eval1_1(0.5 * (d1[0] + d1[1]), ab[k]->edge, P1, T1);
      ag_eval1_1(0.5 * (d2[0] + d2[1]), ba[k]->edge, P2, T2);
      EXPECT_GT(ag_v_dot(T1, T2, 3), 0);
    }
    for (AG_TEDGE *te : {ab[0], ab[1], ba[0], ba[1]}) ag_ob_delete_as(&te);
  }
}

TEST(FilXoo2, NewTedgeCutToTheNewFace) {
  // F the plane z = 0 over [-5, 5]^2, G the unit square face on it.
  FacePtr F(ag_face_from_srf(PlanePatch({-5, -5, 0}, {5, -5, 0}, {-5, 5, 0})));
  FacePtr G(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  auto on_f = [&](double x0, double y0, double x1, double y1) {
    return ag_bld_te(nullptr, nullptr, nullptr, LineCurve({x0, y0, 0}, {x1, y1, 0}, 0, 1), 0, 0, 1,
                     0, LineCurve({(x0 + 5) / 10, (y0 + 5) / 10}, {(x1 + 5) / 10, (y1 + 5) / 10}, 0, 1),
                     0, nullptr);
  };
  struct Row {
    const char *name;
    double x0, y0, x1, y1;
    int expect;
  };
  const Row rows[] = {
      {"away from G", 3, 3, 4, 3, 0},
      {"along G's edge, past both ends", -1, 0, 2, 0, 1},
      {"along G's edge the other way", 2, 0, -1, 0, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    AG_TEDGE *T = on_f(row.x0, row.y0, row.x1, row.y1), *own = nullptr;
    int st = 0;
    EXPECT_EQ(ag_xoo_te_cut(F.get(), G.get(), 1e-6, &T, &own, &st), row.expect);
    if (!row.expect) {
      EXPECT_FALSE(T);  // deleted, and no tedge of G to pair with
      EXPECT_FALSE(own);
      continue;
    }
    ASSERT_TRUE(T && own);
    EXPECT_EQ(own->owner->owner, G.get());
    double d[2], A[3], B[3], uv[2], S[3];
    ag_domain(T->edge, d);
    ag_eval1_0(d[0], T->edge, A);
    ag_eval1_0_left(d[1], T->edge, B);
    EXPECT_NEAR(fmin(A[0], B[0]), 0, 1e-9);
    EXPECT_NEAR(fmax(A[0], B[0]), 1, 1e-9);
    ag_eval1_0(0.5 * (d[0] + d[1]), T->pedge, uv);
    ag_eval2_0(uv[0], uv[1], F->srf, S);
    EXPECT_NEAR(S[0], 0.5, 1e-9);
    ag_ob_delete_as(&T);
  }
}

TEST(FilXoo2, SplitKeepsThePieceAroundAPoint) {
  struct Row {
    double x;  // the point's x on the 2 x 1 face cut at x = 1
    int expect;
    double area;
  };
  const Row rows[] = {{1.5, 0, 1}, {0.25, 0, 1}, {5, 1, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.x);
    AG_FACE *f = QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
    AG_TEDGE *cut = ag_bld_te(nullptr, nullptr, nullptr, LineCurve({1, 0, 0}, {1, 1, 0}, 0, 1), 0,
                              0, 1, 0, LineCurve({0.5, 0}, {0.5, 1}, 0, 1), 0, nullptr);
    const double P[3] = {row.x, 0.5, 0};
    int st = 0;
    ASSERT_EQ(ag_xoo_split_keep(&f, 1, &cut, 1e-6, P, &st), row.expect);
    ag_ob_delete_as(&cut);  // the split used copies
    if (row.expect) {
      EXPECT_FALSE(f);
      continue;
    }
    ASSERT_TRUE(f);
    EXPECT_EQ(f->next, f);
    double area = 0, err = 0;
    ASSERT_LE(ag_face_area(f, 1e-8, 1e-10, &area, &err), 1);
    EXPECT_NEAR(area, row.area, 1e-6);
    // The kept piece holds the point and not the other half.
    int cls = 0;
    const double in[2] = {row.x / 2, 0.5}, out[2] = {(2 - row.x) / 2, 0.5};
    ag_face_pt_class(f, in, 1e-6, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(cls, 0);
    ag_face_pt_class(f, out, 1e-6, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_LT(cls, 0);
    ag_ob_delete_as(&f);
  }
}
