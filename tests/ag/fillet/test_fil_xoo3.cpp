/* test_fil_xoo3.cpp: corner steps at edges that stay sharp: corner
 * tangents of a fillet surface, the equal-legged bridge cubic between two
 * fillets' corners, and the face two edges of a box corner share. */
#include <gtest/gtest.h>
#include <math.h>

#include <set>

#include "ag/ag_fil_xoo.h"
#include "ag/ag_mass.h"
#include "ag_test_util.h"
#include "topo_fixtures.h"

TEST(FilXoo3, CornerTangentsOutOfAndIntoTheSurface) {
  SrfPtr s(PlanePatch({0, 0, 0}, {5, 0, 0}, {0, 2, 0}));
  const double corners[4][3] = {{0, 0, 0}, {5, 0, 0}, {5, 2, 0}, {0, 2, 0}};
  const double out_x[4] = {-1, 1, 1, -1};
  for (int k = 0; k < 4; k++)
    for (int inward = 0; inward < 2; inward++) {
      double P[3], T[3];
      ASSERT_EQ(ag_xoo_corner_tan(s.get(), k, inward, P, T), 0);
      for (int i = 0; i < 3; i++) EXPECT_NEAR(P[i], corners[k][i], 1e-12);
      EXPECT_NEAR(T[0], inward ? -out_x[k] : out_x[k], 1e-12);
    }
  double P[3], T[3];
  EXPECT_EQ(ag_xoo_corner_tan(s.get(), 4, 0, P, T), 1);
}

TEST(FilXoo3, BridgeCubicWithEqualLegs) {
  SrfPtr s0(PlanePatch({0, 0, 0}, {2, 0, 0}, {0, 1, 0}));
  SrfPtr s1(PlanePatch({5, 1, 0}, {7, 1, 0}, {5, 2, 0}));
  AG_SPLINE *bs = ag_xoo_bridge_cubic(s0.get(), 1, s1.get(), 0);
  ASSERT_TRUE(bs);
  ASSERT_EQ(bs->m, 3);
  double Q[4][3];
  AG_CNODE *x = bs->node0;
  for (int k = 0; k < 4; k++, x = x->next) {
    const double w = bs->rat ? x->Pw[3] : 1, f = bs->rat < 0 ? 1 / w : 1;
    for (int i = 0; i < 3; i++) Q[k][i] = f * x->Pw[i];
  }
  const double P0[3] = {2, 0, 0}, P1[3] = {5, 1, 0};
  EXPECT_LT(ag_v_dist(Q[0], P0, 3), 1e-12);
  EXPECT_LT(ag_v_dist(Q[3], P1, 3), 1e-12);
  // Leaving and arriving along +x, the three legs equally long.
  EXPECT_NEAR(Q[1][1], 0, 1e-12);
  EXPECT_GT(Q[1][0], 2);
  EXPECT_NEAR(Q[2][1], 1, 1e-12);
  EXPECT_LT(Q[2][0], 5);
  const double l0 = ag_v_dist(Q[0], Q[1], 3), l1 = ag_v_dist(Q[1], Q[2], 3),
               l2 = ag_v_dist(Q[2], Q[3], 3);
  EXPECT_NEAR(l0, l1, 1e-9);
  EXPECT_NEAR(l1, l2, 1e-9);
  ag_db_bs(&bs);
}

TEST(FilXoo3, FaceSharedByTwoEdgesAtACorner) {
  ShellPtr cube(CubeShell());
  AG_FIL_EDGE *ring = nullptr;
  AG_SHELL *copy = nullptr;
  int vcount = 0, status = 0;
  const double r = 0.1;
  ASSERT_EQ(ag_sh_loop_scan(cube.get(), 0, nullptr, &r, &ring, &vcount, &copy, &status), 0);
  for (int vid = 1; vid <= vcount; vid++) {
    AG_FIL_EDGE *recs[3];
    int ends[3];
    ASSERT_EQ(ag_sh_edges_at(ring, vid, 3, recs, ends), 3);
    AG_FACE *face = nullptr;
    ASSERT_EQ(ag_xoo_common_face(recs, ends, &face), 0);
    // The face holds (a tedge or the twin of a tedge of) both runs.
    for (int k = 0; k < 2; k++) {
      AG_TEDGE *te = recs[k]->sides->te;
      std::set<AG_FACE *> faces = {te->owner->owner, te->twin->owner->owner};
      EXPECT_TRUE(faces.count(face)) << "vertex " << vid << " edge " << k;
    }
  }
  ag_fil_edges_free(&ring);
  ag_ob_delete_as(&copy);
}

TEST(FilXoo3, BridgeCurveOnTheSharedFace) {
  // Two upright strips standing on the floor z = 0: the bridge runs on the
  // floor from the first's end corner to the second's start corner.
  SrfPtr s0(PlanePatch({0, 0, 0}, {2, 0, 0}, {0, 0, 1}));
  SrfPtr s1(PlanePatch({4, 2, 0}, {4, 4, 0}, {4, 2, 1}));
  FacePtr floor(ag_face_from_srf(PlanePatch({-5, -5, 0}, {10, -5, 0}, {-5, 10, 0})));
  const double V[3] = {4, 0, 0};
  AG_CURVE *c3 = nullptr, *c2 = nullptr;
  int st = 0;
  ASSERT_EQ(ag_xoo_bridge_crv(s0.get(), 1, s1.get(), 0, floor.get(), V, 0.5, 1e-6, &c3, &c2, &st), 0);
  ASSERT_TRUE(c3 && c2);
  EXPECT_EQ(st, 0);
  double d[2], A[3], B[3];
  ag_domain(c3, d);
  ag_eval1_0(d[0], c3, A);
  ag_eval1_0_left(d[1], c3, B);
  const double P0[3] = {2, 0, 0}, P1[3] = {4, 2, 0};
  EXPECT_LT(fmin(ag_v_dist(A, P0, 3), ag_v_dist(A, P1, 3)), 1e-6);
  EXPECT_LT(fmin(ag_v_dist(B, P0, 3), ag_v_dist(B, P1, 3)), 1e-6);
  EXPECT_GT(ag_v_dist(A, B, 3), 1);
  // On the floor, the parameter curve mapping onto the 3D curve.
  for (int k = 0; k <= 8; k++) {
    const double t = d[0] + (d[1] - d[0]) * k / 8;
    double P[3], uv[2], S[3];
    ag_eval1_0(t, c3, P);
    ag_eval1_0(t, c2, uv);
    ag_eval2_0(uv[0], uv[1], floor->srf, S);
    EXPECT_NEAR(P[2], 0, 1e-9);
    EXPECT_LT(ag_v_dist(P, S, 3), 1e-6);
  }
  ag_ob_delete_as(&c3);
  ag_ob_delete_as(&c2);
}

TEST(FilXoo3, FilletFaceCutByAnotherFace) {
  // A 2 x 1 "fillet" face on z = 0 and the wall x = 1 cutting it; a wall
  // at x = 5 misses it.
  for (double x : {1.0, 5.0}) {
    SCOPED_TRACE(x);
    AG_FIL_FACE *ffc = nullptr;
    ag_sh_vtx_node(&ffc, QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0}), 0, nullptr);
    FacePtr wall(QuadFace({x, -1, -1}, {x, 2, -1}, {x, -1, 1}));
    int st = 0;
    const int r = ag_xoo_face_trim_by(nullptr, ffc, wall.get(), 0, 1e-6, &st);
    if (x > 2) {
      EXPECT_EQ(r, 0);
      EXPECT_FALSE(ffc->sides);
      ag_fil_faces_free(&ffc);
      continue;
    }
    ASSERT_EQ(r, 1);
    EXPECT_EQ(st, 0);
    double area = 0, err = 0;
    ASSERT_LE(ag_face_area(ffc->face, 1e-8, 1e-10, &area, &err), 1);
    EXPECT_NEAR(area, 1, 1e-6);
    ASSERT_TRUE(ffc->sides);
    AG_FIL_SIDE *side = ffc->sides;
    EXPECT_EQ(side->owner, ffc);
    EXPECT_EQ(side->face, wall.get());
    EXPECT_EQ(side->flip, 1);
    EXPECT_EQ(side->own_te->owner->owner, ffc->face);
    // Both new tedges run along x = 1 on their own surfaces.
    for (int k = 0; k < 2; k++) {
      AG_TEDGE *te = k ? side->new_te : side->own_te;
      AG_SURFACE *S = k ? wall->srf : ffc->face->srf;
      double d[2], P[3], uv[2], Q[3];
      ag_domain(te->edge, d);
      for (int j = 0; j <= 2; j++) {
        const double t = d[0] + (d[1] - d[0]) * j / 2;
        ag_eval1_0(t, te->edge, P);
        ag_eval1_0(t, te->pedge, uv);
        ag_eval2_0(uv[0], uv[1], S, Q);
        EXPECT_NEAR(P[0], 1, 1e-6);
        EXPECT_LT(ag_v_dist(P, Q, 3), 1e-6);
      }
    }
    ag_fil_faces_free(&ffc);
  }
}

TEST(FilXoo3, FilletCornerOnASharpEdge) {
  // The cube's bottom (z = 0) and front (y = 0) share the edge y = z = 0;
  // a patch with corners 0 and 3 on that edge at x = 0.3 and x = 0.7.
  ShellPtr cube(CubeShell());
  AG_FACE *faces[6];
  AG_FACE *f = cube->f;
  for (int k = 0; k < 6; k++, f = f->next) faces[k] = f;
  AG_FACE *bottom = faces[0], *top = faces[1], *front = faces[2];
  FacePtr fil(ag_face_from_srf(PlanePatch({0.3, 0, 0}, {0.3, 0.5, 0.5}, {0.7, 0, 0})));
  struct Row {
    double vx;
    AG_FACE *Y;
    int expect, corner;
    double foot_x;
  };
  const Row rows[] = {{0, front, 0, 0, 0.3}, {1, front, 0, 3, 0.7}, {0, top, 1, -1, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.vx);
    const double V[3] = {row.vx, 0, 0};
    int k = -1;
    AG_TEDGE *te = nullptr;
    double t = 0, P[3], foot[3];
    ASSERT_EQ(ag_xoo_corner_on_edge(fil.get(), bottom, row.Y, V, 1e-6, &k, &te, &t, P, foot),
              row.expect);
    if (row.expect) continue;
    EXPECT_EQ(k, row.corner);
    ASSERT_TRUE(te && te->twin);
    EXPECT_EQ(te->owner->owner, bottom);
    EXPECT_EQ(te->twin->owner->owner, front);
    EXPECT_NEAR(foot[0], row.foot_x, 1e-9);
    EXPECT_NEAR(P[0], row.foot_x, 1e-9);
  }
}
