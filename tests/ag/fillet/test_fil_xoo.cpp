/* test_fil_xoo.cpp: the corner steps of the shell fillet: the ball
 * touching three planes, arcs as rational quadratics, the spherical
 * triangle (area by its spherical excess, radius, orientation by class), and the
 * refit of a fillet face's boundary tedges after its surface is cut. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_mass.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

const double kPi = 3.14159265358979323846;

}  // namespace

TEST(FilXoo, BallTouchingThreeCoordinatePlanes) {
  // Normals +z, +x, +y; the ball of radius r on their positive sides.
  SrfPtr z0(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  SrfPtr x0(PlanePatch({0, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  SrfPtr y0(PlanePatch({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
  const double r = 0.25;
  double uv0[2] = {0.5, 0.5}, uv1[2] = {0.5, 0.5}, uv2[2] = {0.5, 0.5}, K[3], F0[3], F1[3], F2[3];
  ASSERT_EQ(ag_xoo_ball_ctr(z0.get(), r, uv0, x0.get(), r, uv1, y0.get(), r, uv2, AG_XOO_BALL_TOL,
                            K, F0, F1, F2),
            1);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(K[i], r, 1e-9);
  const double feet[3][3] = {{r, r, 0}, {0, r, r}, {r, 0, r}};
  const double *F[3] = {F0, F1, F2};
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < 3; i++) EXPECT_NEAR(F[k][i], feet[k][i], 1e-9);
  EXPECT_NEAR(uv0[0], r, 1e-9);  // z = 0: u along x
}

TEST(FilXoo, ArcApexAndWeight) {
  const double K[3] = {1, 1, 1}, A[3] = {2, 1, 1}, B[3] = {1, 2, 1}, C[3] = {0, 1, 1};
  double apex[3], w;
  ASSERT_EQ(ag_xoo_arc_apex(K, A, B, apex, &w), 0);
  EXPECT_NEAR(w, 0.7071067811865476, 1e-15);
  EXPECT_NEAR(apex[0], 2, 1e-15);
  EXPECT_NEAR(apex[1], 2, 1e-15);
  EXPECT_EQ(ag_xoo_arc_apex(K, A, C, apex, &w), 1);  // a half circle
  EXPECT_EQ(ag_xoo_arc_apex(K, K, K, apex, &w), 1);  // no radius
}

TEST(FilXoo, SphericalTriangleByItsSphericalExcess) {
  // Triangles by their corners' directions from the ball's centre, with
  // the area r^2 E (E the spherical excess, from the corners alone).  The
  // octant and the triangle with right angles at two corners are one
  // untrimmed patch (exact area); the other is cut from a half sphere,
  // its parameter curves fitted.
  struct Tri {
    const char *name;
    double dir[3][3];
    double area_tol;
  };
  const double c60 = 0.5, s60 = 0.8660254037844386, t = 0.5773502691896258;
  const Tri tris[] = {
      {"octant", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1e-10},
      {"60 degrees at the apex", {{1, 0, 0}, {c60, s60, 0}, {0, 0, 1}}, 1e-10},
      {"no right angle", {{1, 0, 0}, {0, 1, 0}, {t, t, t}}, 1e-4},
  };
  const double centres[4][4] = {{0, 0, 0, 2}, {1, -1, 0.5, 2}, {0.1, 0, 0, 2}, {8.5, 8.5, 8.5, 1.5}};
  for (const Tri &tr : tris)
    for (const double *K : centres)
      for (int perm = 0; perm < 3; perm++)
        for (int cls1 = 0; cls1 < 2; cls1++) {
          const double r = K[3];
          SCOPED_TRACE(testing::Message() << tr.name << ", K " << K[0] << " " << K[1] << " " << K[2]
                                          << " order " << perm << (cls1 ? " concave" : " convex"));
          double P[3][3];
          for (int i = 0; i < 3; i++)
            for (int c = 0; c < 3; c++) P[i][c] = K[c] + r * tr.dir[(i + perm) % 3][c];
          const double *a = tr.dir[0], *b = tr.dir[1], *d = tr.dir[2];
          double bxd[3];
          ag_v_cross(b, d, bxd);
          const double excess = 2 * atan2(fabs(ag_v_dot(a, bxd, 3)),
                                          1 + ag_v_dot(a, b, 3) + ag_v_dot(b, d, 3) + ag_v_dot(d, a, 3));
          int status = 0;
          FacePtr tri(ag_xoo_sph_corner(K, r, P[0], P[1], P[2], cls1, 1e-6, &status));
          ASSERT_TRUE(tri);
          EXPECT_EQ(status, 0);
          if (!cls1) {  // the class only sets flipnorm
            double area = 0, err = 0;
            ASSERT_LE(ag_face_area(tri.get(), 0.01 * tr.area_tol, 0.01 * tr.area_tol, &area, &err), 1);
            EXPECT_NEAR(area, r * r * excess, tr.area_tol * r * r);
          }
          // Every boundary point on the sphere, the normal out of the ball
          // for a convex corner and into it for a concave one; the three
          // corners on the boundary.
          for (AG_TEDGE *te : FaceEdges(tri.get())) {
            double dom[2];
            ASSERT_EQ(ag_domain(te->pedge, dom), 0);
            for (int k = 0; k <= 4; k++) {
              double uv[2], Q[3], N[3], X[3];
              ag_eval1_0(dom[0] + (dom[1] - dom[0]) * k / 4, te->pedge, uv);
              ASSERT_GE(ag_eval2_pt_nrm(uv[0], uv[1], tri->srf, 1, Q, N), 0);
              EXPECT_NEAR(ag_v_dist(Q, K, 3), r, 1e-9);
              if (tri->flipnorm) ag_v_neg(N, N, 3);
              ag_v_sub(Q, K, X, 3);
              EXPECT_GT(cls1 ? -ag_v_dot(X, N, 3) : ag_v_dot(X, N, 3), 0.99 * r);
            }
          }
          for (int i = 0; i < 3; i++)
            EXPECT_EQ(ag_face_pt_on_te(P[i], tri.get(), 1e-6, nullptr, nullptr, nullptr), 1) << i;
        }
  const double K[3] = {0, 0, 0}, A[3] = {2, 0, 0};
  int status = 0;
  EXPECT_FALSE(ag_xoo_sph_corner(K, 2, A, A, A, 0, 1e-6, &status));
}

namespace {

/* A tedge on the unit square's patch along the (u, v) points, with its 3D
 * line; revedge as given. */
AG_TEDGE *SquareTe(AG_SURFACE *srf, const std::vector<Uv> &pts, int revedge = 0) {
  std::vector<AG_SPLINE *> e3, e2;
  for (size_t k = 0; k + 1 < pts.size(); k++) {
    std::vector<double> A(3), B(3);
    ag_eval2_0(pts[k][0], pts[k][1], srf, A.data());
    ag_eval2_0(pts[k + 1][0], pts[k + 1][1], srf, B.data());
    e3.push_back(MakeLine(3, A, B, (double)k, k + 1.0));
    e2.push_back(MakeLine(2, {pts[k][0], pts[k][1]}, {pts[k + 1][0], pts[k + 1][1]}, (double)k,
                          k + 1.0));
  }
  return ag_bld_te(nullptr, nullptr, nullptr, MakeCurve(3, e3), 0, revedge, -1, 1,
                   MakeCurve(2, e2), 0, nullptr);
}

struct TeDeleter {
  void operator()(AG_TEDGE *t) const { ag_ob_delete_as(&t); }
};

}  // namespace

TEST(FilXoo, BoundaryRefitAfterTheSurfaceIsCut) {
  SrfPtr srf(PlanePatch({0, 0, 0}, {5, 0, 0}, {0, 2, 0}));
  const double lo[2] = {0, 0}, hi[2] = {0.6, 1};
  ag_srf_subrect(lo, hi, srf.get());
  struct Row {
    const char *name;
    std::vector<Uv> pts;
    int revedge;
    int expect;
  };
  const Row rows[] = {
      {"diagonal", {{0, 0}, {1, 1}}, 0, 0},
      {"two spans", {{0, 0}, {0.5, 0}, {1, 0}}, 0, 0},
      {"end line at the removed end", {{1, 0}, {1, 1}}, 0, 1},
      {"rail along v = 0", {{0, 0}, {1, 0}}, 0, 1},
      {"rail inside the range", {{0, 1}, {0.5, 1}}, 0, 0},
      {"revedge set", {{1, 1}, {1, 0}}, 1, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<AG_TEDGE, TeDeleter> te(SquareTe(srf.get(), row.pts, row.revedge));
    ASSERT_EQ(ag_xoo_te_refit(te.get(), srf.get()), row.expect);
    if (row.expect != 1) continue;
    // Both curves now end on the cut and agree with the surface.
    double d[2];
    ASSERT_EQ(ag_domain(te->pedge, d), 0);
    for (int k = 0; k <= 4; k++) {
      const double t = d[0] + (d[1] - d[0]) * k / 4;
      double uv[2], P[3], S[3];
      ag_eval1_0(t, te->pedge, uv);
      ag_eval1_0(t, te->edge, P);
      ag_eval2_0(uv[0], uv[1], srf.get(), S);
      EXPECT_LE(uv[0], 0.6 + 1e-12);
      EXPECT_LT(ag_v_dist(P, S, 3), 1e-12);
    }
    double uv[2];
    ag_eval1_0_left(d[1], te->pedge, uv);
    const bool end_line = row.pts[0][0] == row.pts[1][0];
    if (end_line) {
      EXPECT_NEAR(uv[0], 0.6, 1e-12);
      EXPECT_NEAR(uv[1], 1, 1e-12);
    } else {
      EXPECT_NEAR(uv[0], 0.6, 1e-12);
      EXPECT_NEAR(uv[1], 0, 1e-12);
    }
  }
}
