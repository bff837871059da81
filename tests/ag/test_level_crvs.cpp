// Plane sections, silhouettes and reflection curves of objects: the walk
// over containers, the curves of surfaces against their analytic circles,
// the in-plane edges of shells taken once each, and the refusals.
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_level_crvs.h"
#include "analytic_fixtures.h"
#include "topo_fixtures.h"

namespace {

struct LvListDeleter {
  void operator()(AG_LIST *l) const { ag_ob_delete_as(&l); }
};
typedef std::unique_ptr<AG_LIST, LvListDeleter> LvListPtr;

std::vector<AG_CURVE *> LvCurves(AG_LIST *list) {
  std::vector<AG_CURVE *> out;
  const int n = ag_ob_count(list);
  for (int i = 0; i < n; i++) {
    AG_OB *ob = ag_ob_get(list, i);
    EXPECT_EQ(ob->rec, AG_ID_CURVE);
    out.push_back(static_cast<AG_CURVE *>(ob));
  }
  return out;
}

}  // namespace

TEST(LevelCrvs, ReflectionCosineByAngle) {
  const struct {
    double angle, c;
  } rows[] = {{-120, 1}, {-90, 1}, {0, 0}, {30, -0.5}, {-30, 0.5}, {90, -1}, {135, -1}};
  for (const auto &r : rows) EXPECT_NEAR(ag_reflect_cosine(r.angle), r.c, 1e-15) << r.angle;
}

TEST(LevelCrvs, SurfacesAndListsOfThem) {
  const double R = 2.0, s = 1.0, tol = 1e-5;
  SrfPtr a = ReadSurface(SphereSpec(R)), b = ReadSurface(SphereSpec(R));
  const double P[3] = {0, 0, s}, N[3] = {0, 0, 3};  // N need not be unit
  AG_LIST *list = nullptr;
  ASSERT_EQ(ag_ob_plane_section(a.get(), P, N, tol, &list), 0);
  LvListPtr hold(list);
  ASSERT_EQ(LvCurves(list).size(), 1u);
  // Appended to an existing list, through a list of two surfaces: both
  // traced, none failing.
  AG_LIST *two = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ASSERT_EQ(ag_list_add(two, a.release(), 1), 0);
  ASSERT_EQ(ag_list_add(two, b.release(), 1), 0);
  LvListPtr hold_two(two);
  EXPECT_EQ(ag_ob_plane_section(two, P, N, tol, &list), 0);
  const auto curves = LvCurves(list);
  ASSERT_EQ(curves.size(), 3u);
  for (AG_CURVE *c : curves) {
    double d[2];
    ag_domain(c, d);
    for (int k = 0; k <= 16; k++) {
      double X[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * k / 16, c, X);
      EXPECT_NEAR(X[2], s, 10 * tol);
      EXPECT_NEAR(hypot(X[0], X[1]), sqrt(R * R - s * s), 10 * tol);
    }
  }
  // Silhouette from the pole's axis and reflection curves also trace.
  AG_LIST *more = nullptr;
  const double eye[3] = {0, 0, 5}, axis[3] = {0, 0, 1};
  EXPECT_EQ(ag_ob_horizon(two, eye, 1, tol, &more), 0);
  EXPECT_EQ(ag_ob_reflect_crvs(two, axis, axis, 30.0, tol, &more), 0);
  LvListPtr hold_more(more);
  EXPECT_EQ(LvCurves(more).size(), 2u + 4u);
}

TEST(LevelCrvs, BoxEdgesInThePlaneOnceEachAndMisses) {
  ShellPtr cube(CubeShell());
  struct Row {
    const char *name;
    double z;
    size_t edges;
  } rows[] = {{"through the top face", 1.0, 4}, {"through the bottom face", 0.0, 4},
              {"across the middle: the side faces' sections", 0.5, 4}, {"missing", 5.0, 0}};
  for (const Row &r : rows) {
    const double P[3] = {0.3, 0.7, r.z}, N[3] = {0, 0, -2};
    AG_LIST *list = nullptr;
    EXPECT_EQ(ag_ob_plane_section(cube.get(), P, N, 1e-6, &list), 0) << r.name;
    ASSERT_TRUE(list) << r.name;  // created even when nothing is found
    LvListPtr hold(list);
    const auto curves = LvCurves(list);
    ASSERT_EQ(curves.size(), r.edges) << r.name;
    // Four different edges: their midpoints are the four side midpoints.
    double sum[3] = {0, 0, 0};
    for (AG_CURVE *c : curves) {
      double a[3], b[3];
      ag_crv_get_end_pt(c, 0, a);
      ag_crv_get_end_pt(c, 1, b);
      EXPECT_NEAR(a[2], r.z, 1e-12);
      EXPECT_NEAR(b[2], r.z, 1e-12);
      EXPECT_NEAR(ag_v_dist(a, b, 3), 1.0, 1e-12);
      for (int k = 0; k < 3; k++) sum[k] += 0.5 * (a[k] + b[k]);
    }
    if (r.edges == 4) {
      EXPECT_NEAR(sum[0], 2.0, 1e-12) << r.name;
      EXPECT_NEAR(sum[1], 2.0, 1e-12) << r.name;
    }
  }
  // A lone face of the box takes the edges its twins hold as well.
  AG_FACE *top = cube->f->next;  // the face at z = 1
  const double P[3] = {0, 0, 1}, N[3] = {0, 0, 1};
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  LvListPtr hold(list);
  ag_ob_plane_edges(1, top, P, N, 1e-6, list);
  EXPECT_EQ(LvCurves(list).size(), 4u);
}

TEST(LevelCrvs, Refusals) {
  const double P[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  AG_LIST *list = nullptr;
  EXPECT_EQ(ag_ob_plane_section(nullptr, P, N, 1e-6, &list), -1);
  SrfPtr s = ReadSurface(SphereSpec(1.0));
  EXPECT_EQ(ag_ob_plane_section(s.get(), P, N, 1e-6, nullptr), -1);
  // A list that holds itself.
  AG_LIST *loop = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ASSERT_EQ(ag_list_add(loop, loop, 0), 0);
  AG_LIST *out = nullptr;
  EXPECT_EQ(ag_ob_plane_section(loop, P, N, 1e-6, &out), -1);
  ag_list_remove(loop);  // unlink itself before the delete
  ag_ob_delete_as(&loop);
  ag_ob_delete_as(&out);
  // Nesting deeper than the object stream allows.
  AG_LIST *top = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST)), *at = top;
  for (int k = 0; k < AG_STREAM_MAX_DEPTH + 2; k++) {
    AG_LIST *inner = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
    ASSERT_EQ(ag_list_add(at, inner, 1), 0);
    at = inner;
  }
  EXPECT_EQ(ag_ob_plane_section(top, P, N, 1e-6, &out), -1);
  ag_ob_delete_as(&top);
  ag_ob_delete_as(&out);
  // A member of another class counts as a failed member.
  AG_LIST *mixed = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ASSERT_EQ(ag_list_add(mixed, LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1), 1), 0);
  EXPECT_EQ(ag_ob_plane_section(mixed, P, N, 1e-6, &out), 1);
  ag_ob_delete_as(&mixed);
  ag_ob_delete_as(&out);
}

TEST(LevelCrvs, CurveEndsCarriedAcrossACylinderFace) {
  SrfPtr s = ReadSurface(CylinderSpec(1.0, 2.0));
  AG_FACE *face = ag_face_from_srf(ag_srf_copy(s.get(), nullptr));
  ASSERT_TRUE(face);
  struct Row {
    const char *name;
    int end;
    double z0, z1;  // the generator piece's ends afterwards
  } rows[] = {{"end upwards", 1, 0.5, 2.0}, {"start downwards", 0, 0.0, 1.0}};
  for (const Row &r : rows) {
    AG_CURVE *g = LineCurve({0, 1, 0.5}, {0, 1, 1.0}, 0, 1);
    int status = 0;
    ASSERT_EQ(ag_trim_face_pt(face, g, r.end, 1e-6, &status), 0) << r.name;
    EXPECT_EQ(status, 0);
    double a[3], b[3];
    ag_crv_get_end_pt(g, 0, a);
    ag_crv_get_end_pt(g, 1, b);
    EXPECT_NEAR(a[2], r.z0, 1e-5) << r.name;
    EXPECT_NEAR(b[2], r.z1, 1e-5) << r.name;
    // The added piece runs along the generator x = 0, y = 1.
    double d[2];
    ag_domain(g, d);
    for (int k = 0; k <= 8; k++) {
      double X[3];
      ag_eval1_0(d[0] + (d[1] - d[0]) * k / 8, g, X);
      EXPECT_NEAR(X[0], 0, 1e-5) << r.name;
      EXPECT_NEAR(X[1], 1, 1e-5) << r.name;
    }
    // Now on the boundary: nothing more to do.
    EXPECT_EQ(ag_trim_face_pt(face, g, r.end, 1e-6, &status), 0);
    ag_crv_get_end_pt(g, r.end, a);
    EXPECT_NEAR(a[2], r.end ? 2.0 : 0.0, 1e-5);
    ag_db_crv(&g);
  }
  AG_CURVE *off = LineCurve({0, 3, 0.5}, {0, 3, 1.0}, 0, 1);
  int status = 0;
  EXPECT_EQ(ag_trim_face_pt(face, off, 1, 1e-6, &status), -1);
  EXPECT_EQ(ag_trim_face_pt(nullptr, off, 1, 1e-6, &status), -1);
  ag_db_crv(&off);
  ag_db_face(&face);
}

TEST(LevelCrvs, SphereFaceCurvesAlongItsSeamAreKeptOnce) {
  // The face on the whole of the kernel's sphere (poles at (+-R, 0, 0),
  // its seam the meridian in y = 0, x <= 0 side first) through the walk:
  // each result is its exact circle, whole and once, whether the curve
  // crosses the seam, runs along it (the silhouette along y) or lies in a
  // plane through it (the section adds the seam as an in-plane edge).
  const double C[3] = {0, 0, 0}, R = 2.0, tol = 1e-4;
  int st = 0;
  AG_SURFACE *S = ag_srf_sphere(C, R, &st);
  ASSERT_TRUE(S);
  ShellPtr sh(ag_srf_to_sh(&S));
  ASSERT_TRUE(sh && sh->f);
  AG_FACE *face = sh->f;
  const double r2 = sqrt(0.5);
  struct Row {
    const char *name;
    bool section;
    double e[3];
  } rows[] = {{"silhouette along the axis", false, {1, 0, 0}},
              {"silhouette along z, through the poles", false, {0, 0, 1}},
              {"silhouette along y, half on the seam", false, {0, 1, 0}},
              {"silhouette oblique", false, {0.6, 0, 0.8}},
              {"section y = 0, half on the seam", true, {0, 1, 0}},
              {"section through the poles, across the seam", true, {0, r2, r2}}};
  for (const Row &r : rows) {
    AG_LIST *list = nullptr;
    const int got = r.section ? ag_ob_plane_section(face, C, r.e, tol, &list)
                              : ag_ob_horizon(face, r.e, 0, tol, &list);
    EXPECT_EQ(got, 0) << r.name;
    LvListPtr hold(list);
    double total = 0;
    for (AG_CURVE *c : LvCurves(list)) {
      double d[2], X0[3];
      ag_domain(c, d);
      ag_eval1_0(d[0], c, X0);
      for (int k = 1; k <= 2000; k++) {
        double X[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * k / 2000, c, X);
        EXPECT_NEAR(ag_v_len(X, 3), R, tol) << r.name;
        EXPECT_NEAR(ag_v_dot(X, r.e, 3), 0, tol) << r.name;
        total += ag_v_dist(X0, X, 3);
        ag_v_copy(X, X0, 3);
      }
    }
    EXPECT_NEAR(total, 2 * M_PI * R, 10 * tol) << r.name;
  }
}
