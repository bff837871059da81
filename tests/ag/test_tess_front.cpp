// The advancing-front fill on fine polygon fronts: the fill closes (every
// front edge gets exactly one triangle, inner edges two), the triangles do
// not overlap (their areas add up to the polygon's), and the fast apex
// search picks the vertex the plain scan picks.
#include <gtest/gtest.h>
#include <math.h>

#include <chrono>
#include <string>
#include <vector>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"
#include "tess_fixtures.h"

namespace {

struct Pt {
  double x, y;
};

/* n points of a circle (r1 == r2) or of a star alternating between the
 * radii r1 and r2, counter-clockwise about (0.5, 0.5). */
std::vector<Pt> Ring(int n, double r1, double r2) {
  std::vector<Pt> p;
  for (int k = 0; k < n; k++) {
    const double a = 2.0 * M_PI * k / n, r = k % 2 ? r2 : r1;
    p.push_back({0.5 + r * cos(a), 0.5 + r * sin(a)});
  }
  return p;
}

double Area(const std::vector<Pt> &p) {
  double s = 0.0;
  for (size_t i = 0; i < p.size(); i++) {
    const Pt &a = p[i], &b = p[(i + 1) % p.size()];
    s += a.x * b.y - a.y * b.x;
  }
  return 0.5 * s;
}

/* A closed degree-1 curve through the points, (x, y) swapped when asked. */
AG_CURVE *Polyline(const std::vector<Pt> &p, int dim, bool swap) {
  AG_CP_LIST *l = ag_bld_cpl(nullptr, nullptr, 0, dim);
  for (size_t k = 0; k <= p.size(); k++) {
    const Pt &q = p[k % p.size()];
    const double P[3] = {swap ? q.y : q.x, swap ? q.x : q.y, 0.0};
    ag_cpl_add(l, P, dim);
  }
  AG_CURVE *c = ag_crv_polyline(l);
  ag_db_cpl(&l);
  return c;
}

/* A planar face on S(u, v) = (v, u, 0) bounded by the polygon: its (u, v)
 * image runs clockwise, so the loop is given backwards. */
AG_FACE *PolygonFace(std::vector<Pt> p) {
  std::vector<Pt> back(p.rbegin(), p.rend());
  const double P0[3] = {0, 0, 0}, P1[3] = {0, 1, 0}, X[3] = {1, 0, 0};
  AG_SPLINE *line = ag_bld_line_bs(P0, P1, 3);
  AG_SURFACE *s = ag_srf_rul_ln(line, X, 1.0, 0, 1);
  ag_ob_delete_as(&line);
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, Polyline(back, 3, false), 0, 0, -1, 1,
                           Polyline(back, 2, true), 0, nullptr);
  return ag_bld_face(nullptr, nullptr, nullptr, s, 0, 0,
                     ag_bld_bnd(nullptr, nullptr, nullptr, 0, te));
}

struct FrontCase {
  const char *name;
  int n;
  double r1, r2;
};

class TessFront : public ::testing::TestWithParam<FrontCase> {};

TEST_P(TessFront, FineFrontFillsClosedWithoutOverlap) {
  static const bool started = (ag_init(), true);
  (void)started;
  const FrontCase c = GetParam();
  const std::vector<Pt> poly = Ring(c.n, c.r1, c.r2);
  AG_FACE *face = PolygonFace(poly);
  ASSERT_TRUE(face);
  AG_MESH *m = ag_face_bnd_mesh(face, 0);
  ASSERT_TRUE(m);
  const int front = ag_mesh_ring_count(m, 1);
  ASSERT_GE(front, c.n);
  // The indexed search, with the plain scan asked beside it on the small
  // fronts (on 10^4 vertices the scan alone takes minutes); the index's
  // fill must take well under a second in an optimised build.
  int mismatches = -1;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(ag_face_tess_fill_with(m, face, c.n <= 1000 ? 2 : 0, &mismatches), 0);
  const double secs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(mismatches, 0);
  if (c.n > 1000) {
    EXPECT_LT(secs, 20.0);  // sanitizer builds run about 10x slower
  }
  EXPECT_EQ(ag_mesh_ring_count(m, 2), front - 2);
  int bnd = 0, bad = 0;
  for (AG_MESHEDGE *e : MeshEdges(m)) {
    EXPECT_EQ(e->flag, 0u);
    if (e->on_tedge) {
      bnd++;
      bad += e->facecnt != 1;
    } else {
      bad += e->facecnt != 2;
    }
  }
  EXPECT_EQ(bnd, front);
  EXPECT_EQ(bad, 0);
  // Every triangle runs the same way in x, y; their areas add up to the
  // polygon's, so none overlaps another.
  double sum = 0.0, sum_abs = 0.0;
  for (AG_MESHFACE *t : MeshFaces(m)) {
    AG_MESHVERTEX *v[3];
    ASSERT_EQ(ag_mface_verts(t, &v[0], &v[1], &v[2]), 0);
    const double *a = v[0]->coordinates, *b = v[1]->coordinates, *d = v[2]->coordinates;
    const double s = 0.5 * ((b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]));
    sum += s;
    sum_abs += fabs(s);
  }
  const double area = Area(poly);
  EXPECT_NEAR(fabs(sum), area, 1e-9 * area);
  EXPECT_NEAR(sum_abs, area, 1e-9 * area);
  ag_ob_delete_as(&m);
  ag_ob_delete_as(&face);
}

INSTANTIATE_TEST_SUITE_P(Polygons, TessFront,
                         ::testing::Values(FrontCase{"Circle100", 100, 0.4, 0.4},
                                           FrontCase{"Circle1000", 1000, 0.4, 0.4},
                                           FrontCase{"Circle10000", 10000, 0.4, 0.4},
                                           FrontCase{"Star100", 100, 0.4, 0.25},
                                           FrontCase{"Star1000", 1000, 0.4, 0.3},
                                           FrontCase{"Star10000", 10000, 0.4, 0.38}),
                         [](const ::testing::TestParamInfo<FrontCase> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace

namespace {

/* On the faces of closed shells (grid points inside the front, seams,
 * poles, straight sides) the indexed search picks, at every front edge,
 * the vertex the plain scan picks, and the fill gives the same mesh. */
TEST(TessFront, IndexedApexSearchPicksTheScansVertexOnShellFaces) {
  static const bool started = (ag_init(), true);
  (void)started;
  AG_SHELL *shells[3] = {ExtrudedBox(2.0), SphereShell(1.0), TorusShell(2.0, 0.5)};
  int faces = 0;
  for (AG_SHELL *sh : shells) {
    ASSERT_TRUE(sh);
    AG_FACE *f0 = sh->f;
    AG_FACE *f = f0;
    do {
      AG_MESH *m[2] = {ag_face_bnd_mesh(f, 1), ag_face_bnd_mesh(f, 1)};
      ASSERT_TRUE(m[0] && m[1]);
      int mismatches = -1;
      EXPECT_EQ(ag_face_tess_fill_with(m[0], f, 2, &mismatches), 0);
      EXPECT_EQ(mismatches, 0);
      EXPECT_EQ(ag_face_tess_fill_with(m[1], f, 1, nullptr), 0);
      const std::vector<AG_MESHFACE *> t0 = MeshFaces(m[0]), t1 = MeshFaces(m[1]);
      ASSERT_EQ(t0.size(), t1.size());
      for (size_t i = 0; i < t0.size(); i++) {
        double P[3][3], Q[3][3];
        ASSERT_EQ(ag_mface_pts(t0[i], P[0], P[1], P[2]), 0);
        ASSERT_EQ(ag_mface_pts(t1[i], Q[0], Q[1], Q[2]), 0);
        for (int k = 0; k < 3; k++)
          for (int d = 0; d < 3; d++) EXPECT_EQ(P[k][d], Q[k][d]);
      }
      ag_ob_delete_as(&m[0]);
      ag_ob_delete_as(&m[1]);
      faces++;
      f = f->next;
    } while (f && f != f0);
    ag_ob_delete_as(&sh);
  }
  EXPECT_GE(faces, 8);
}

}  // namespace
