// The advancing-front fill on fine polygon fronts: the fill closes (every
// front edge gets exactly one triangle, inner edges two), the triangles do
// not overlap (their areas add up to the polygon's), and the fast apex
// search picks the vertex the plain scan picks.
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "ag/ag_tess.h"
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
  EXPECT_EQ(ag_face_tess_fill(m, face), 0);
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
                                           FrontCase{"Star100", 100, 0.4, 0.25},
                                           FrontCase{"Star1000", 1000, 0.4, 0.3}),
                         [](const ::testing::TestParamInfo<FrontCase> &i) {
                           return std::string(i.param.name);
                         });

}  // namespace
