// The intersection workers by pair of kinds: crossing points of lines,
// planes, faces and the unit cube at known places, stretches where two
// curves run together, repeated points on shared cube edges kept once,
// list members gathered in order, each pair through the entry in both
// orders, and the surface taken out of a face with a flipped normal.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_isect.h"
#include "entry_fixtures.h"
#include "topo_fixtures.h"

namespace {

typedef std::vector<std::vector<double>> IxPts;

struct IxResult {
  int rc = 0;
  int n = 0;
  double *pts = nullptr;
  AG_OB *crvs = nullptr;
  ~IxResult() {
    ag_mem_free(&pts);
    ag_ob_delete(&crvs);
  }
  IxPts points() const {
    IxPts v;
    for (int i = 0; i < n; i++) v.push_back({pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]});
    return v;
  }
  int curve_count() const {
    if (!crvs) return 0;
    return ag_type(crvs) == AG_ID_LIST ? static_cast<AG_LIST *>(crvs)->length : 1;
  }
};

void IxExpectPts(const IxPts &got, const IxPts &want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) EXPECT_LT(EntryDist(got[i], want[i]), tol) << i;
}

double IxCrvLength(AG_OB *c) {
  double d[2];
  if (ag_domain(c, d) != 0) return -1;
  return EntryDist(EntryEval(c, d[0]), EntryEval(c, d[1]));
}

// The unit cube [0, 1]^3 as a closed shell.
AG_SHELL *IxCube() { return CubeShell(); }

TEST(IsectCurves, CrossingMissAndRunningTogether) {
  AG_SPLINE *a = EntryLine({0, 0, 0}, {10, 0, 0});
  AG_SPLINE *b = EntryLine({3, -1, 0}, {3, 1, 0});
  AG_SPLINE *far = EntryLine({3, 1, 1}, {3, 2, 1});
  AG_SPLINE *along = EntryLine({4, 0, 0}, {14, 0, 0});
  {
    IxResult r;
    r.rc = ag_isect_crv_crv(a, b, &r.n, &r.pts, &r.crvs);
    ASSERT_EQ(r.rc, 0);
    IxExpectPts(r.points(), {{3, 0, 0}}, 1e-9);
    EXPECT_EQ(r.crvs, nullptr);
  }
  {
    IxResult r;
    r.n = 5;
    r.rc = ag_isect_crv_crv(a, far, &r.n, &r.pts, &r.crvs);
    EXPECT_EQ(r.rc, -5);
    EXPECT_EQ(r.n, 0);
    EXPECT_EQ(r.pts, nullptr);
    EXPECT_EQ(r.crvs, nullptr);
  }
  {
    // The overlap from x = 4 to x = 10: both ends stored, the stretch cut
    // from the first curve.
    IxResult r;
    r.rc = ag_isect_crv_crv(a, along, &r.n, &r.pts, &r.crvs);
    ASSERT_EQ(r.rc, 0);
    IxExpectPts(r.points(), {{4, 0, 0}, {10, 0, 0}}, 1e-9);
    ASSERT_EQ(r.curve_count(), 1);
    EXPECT_NEAR(IxCrvLength(r.crvs), 6.0, 1e-9);
  }
  // Not curves: the side that fails is named.
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  {
    IxResult r;
    EXPECT_EQ(ag_isect_crv_crv(srf, a, &r.n, &r.pts, &r.crvs), -3);
    EXPECT_EQ(ag_isect_crv_crv(a, srf, &r.n, &r.pts, &r.crvs), -4);
    EXPECT_EQ(ag_isect_crv_crv(a, nullptr, &r.n, &r.pts, &r.crvs), -2);
    EXPECT_EQ(ag_isect_crv_crv(a, b, &r.n, nullptr, &r.crvs), -1);
  }
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
  ag_ob_delete_as(&far);
  ag_ob_delete_as(&along);
}

TEST(IsectCurves, SurfaceAndFace) {
  // The plane z = 0 over [0, 1]^2 as a surface and as a face.
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_FACE *face = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_SPLINE *through = EntryLine({0.25, 0.5, -1}, {0.25, 0.5, 1});
  AG_SPLINE *outside = EntryLine({2, 0.5, -1}, {2, 0.5, 1});
  AG_SPLINE *in = EntryLine({-1, 0.5, 0}, {2, 0.5, 0});
  {
    IxResult r;
    ASSERT_EQ(r.rc = ag_isect_crv_srf(through, srf, &r.n, &r.pts, &r.crvs), 0);
    IxExpectPts(r.points(), {{0.25, 0.5, 0}}, 1e-6);
    IxResult f;
    ASSERT_EQ(f.rc = ag_isect_crv_face(through, face, &f.n, &f.pts, &f.crvs), 0);
    IxExpectPts(f.points(), {{0.25, 0.5, 0}}, 1e-6);
  }
  {
    IxResult r;
    EXPECT_EQ(ag_isect_crv_srf(outside, srf, &r.n, &r.pts, &r.crvs), -5);
    EXPECT_EQ(ag_isect_crv_face(outside, face, &r.n, &r.pts, &r.crvs), -5);
    EXPECT_EQ(ag_isect_crv_face(srf, face, &r.n, &r.pts, &r.crvs), -3);
    EXPECT_EQ(ag_isect_crv_face(through, through, &r.n, &r.pts, &r.crvs), -4);
    EXPECT_EQ(ag_isect_crv_srf(through, through, &r.n, &r.pts, &r.crvs), -4);
  }
  {
    // A line lying in the face from x = 0 to x = 1: both crossings and the
    // piece between them.
    IxResult f;
    ASSERT_EQ(f.rc = ag_isect_crv_face(in, face, &f.n, &f.pts, &f.crvs), 0);
    IxExpectPts(f.points(), {{0, 0.5, 0}, {1, 0.5, 0}}, 1e-6);
    ASSERT_EQ(f.curve_count(), 1);
    EXPECT_NEAR(IxCrvLength(f.crvs), 1.0, 1e-6);
  }
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&face);
  ag_ob_delete_as(&through);
  ag_ob_delete_as(&outside);
  ag_ob_delete_as(&in);
}

TEST(IsectCurves, ShellKeepsOnePointOnSharedEdge) {
  AG_SHELL *cube = IxCube();
  // Enters through the edge x = 1, y = 0 at (1, 0, 0.25), leaves through
  // the face x = 0 at (0, 0.5, 0.5): two faces meet the edge point.
  AG_SPLINE *ln = EntryLine({2, -0.5, 0}, {-1, 1, 0.75});
  IxResult r;
  ASSERT_EQ(r.rc = ag_isect_crv_shell(ln, cube, &r.n, &r.pts, &r.crvs), 0);
  IxPts got = r.points();
  ASSERT_EQ(got.size(), 2u);
  int at_edge = 0, at_face = 0;
  for (auto &p : got) {
    at_edge += EntryDist(p, {1, 0, 0.25}) < 1e-6;
    at_face += EntryDist(p, {0, 0.5, 0.5}) < 1e-6;
  }
  EXPECT_EQ(at_edge, 1);
  EXPECT_EQ(at_face, 1);
  // A line that misses the cube: neither point nor curve.
  AG_SPLINE *miss = EntryLine({3, 3, 3}, {4, 3, 3});
  IxResult m;
  EXPECT_EQ(ag_isect_crv_shell(miss, cube, &m.n, &m.pts, &m.crvs), -4);
  EXPECT_EQ(ag_isect_crv_shell(miss, miss, &m.n, &m.pts, &m.crvs), -3);
  ag_ob_delete_as(&miss);
  ag_ob_delete_as(&ln);
  ag_ob_delete_as(&cube);
}

TEST(IsectLists, MembersGatheredInOrder) {
  AG_SPLINE *a = EntryLine({0, 0, 0}, {10, 0, 0});
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(list, EntryLine({2, -1, 0}, {2, 1, 0}), 1);
  ag_list_add(list, EntryLine({5, -1, 0}, {5, 1, 0}), 1);
  ag_list_add(list, EntryLine({7, 1, 1}, {7, 2, 1}), 1);  // misses
  {
    // The last member misses, yet the points of the first two are an
    // answer, not a failure.
    IxResult r;
    ASSERT_EQ(r.rc = ag_isect_crv_list(a, list, &r.n, &r.pts, &r.crvs), 0);
    IxExpectPts(r.points(), {{2, 0, 0}, {5, 0, 0}}, 1e-9);
  }
  AG_LIST *misses = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(misses, EntryLine({7, 1, 1}, {7, 2, 1}), 1);
  AG_LIST *empty = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  {
    IxResult r;
    EXPECT_EQ(ag_isect_crv_list(a, misses, &r.n, &r.pts, &r.crvs), -5);
    EXPECT_EQ(ag_isect_crv_list(a, empty, &r.n, &r.pts, &r.crvs), -6);
    EXPECT_EQ(ag_isect_crv_list(a, a, &r.n, &r.pts, &r.crvs), -3);
  }
  {
    // A curve list with the same members, and the list against itself
    // member by member.
    AG_CRVS_LIST *cl = ag_bld_crvl(nullptr);
    ag_crvl_add(cl, LineCurve({2, -1, 0}, {2, 1, 0}, 0, 1));
    ag_crvl_add(cl, LineCurve({5, -1, 0}, {5, 1, 0}, 0, 1));
    IxResult r;
    ASSERT_EQ(r.rc = ag_isect_crv_list(a, cl, &r.n, &r.pts, &r.crvs), 0);
    IxExpectPts(r.points(), {{2, 0, 0}, {5, 0, 0}}, 1e-9);
    AG_LIST *single = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
    ag_list_add(single, ag_ob_copy(a), 1);
    IxResult ll;
    ASSERT_EQ(ll.rc = ag_isect_list_list(single, cl, &ll.n, &ll.pts, &ll.crvs), 0);
    IxExpectPts(ll.points(), {{2, 0, 0}, {5, 0, 0}}, 1e-9);
    ag_ob_delete_as(&single);
    ag_ob_delete_as(&cl);
  }
  ag_ob_delete_as(&empty);
  ag_ob_delete_as(&misses);
  ag_ob_delete_as(&list);
  ag_ob_delete_as(&a);
}

// Each pair of kinds through the entry in both orders gives the same
// points and the same number of curves.
TEST(IsectEntry, BothOrdersAgree) {
  AG_SPLINE *ln = EntryLine({0.25, 0.5, -1}, {0.25, 0.5, 1});
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_FACE *face = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_SHELL *cube = IxCube();
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ag_list_add(list, EntryLine({0.5, 0.5, -1}, {0.5, 0.5, 2}), 1);
  AG_SPLINE *cross = EntryLine({0.25, 0.5, 0.5}, {0.25, 0.5, -0.5});
  AG_SURFACE *upright = PlanePatch({0.5, -1, -1}, {0.5, 2, -1}, {0.5, -1, 2});
  struct Row {
    const char *name;
    AG_OB *a, *b;
    IxPts want;
    int curves;
  } rows[] = {
      {"curve/curve", ln, cross, {{0.25, 0.5, -0.5}, {0.25, 0.5, 0.5}}, 1},
      {"curve/surface", ln, srf, {{0.25, 0.5, 0}}, 0},
      {"curve/face", ln, face, {{0.25, 0.5, 0}}, 0},
      {"curve/shell", ln, cube, {{0.25, 0.5, 0}, {0.25, 0.5, 1}}, 0},
      {"list/surface", list, srf, {{0.5, 0.5, 0}}, 0},
      {"list/face", list, face, {{0.5, 0.5, 0}}, 0},
      {"list/shell", list, cube, {{0.5, 0.5, 0}, {0.5, 0.5, 1}}, 0},
      {"surface/surface", srf, upright, {}, 1},
  };
  for (const Row &row : rows) {
    for (int swap = 0; swap < 2; swap++) {
      IxResult r;
      AG_OB *x = swap ? row.b : row.a, *y = swap ? row.a : row.b;
      r.rc = ag_isect_obs(x, y, &r.n, &r.pts, &r.crvs);
      ASSERT_EQ(r.rc, 0) << row.name << " swap " << swap;
      IxPts got = r.points();
      // Points come in the first object's order: compare as sets.
      ASSERT_EQ(got.size(), row.want.size()) << row.name;
      for (auto &w : row.want) {
        int hits = 0;
        for (auto &g : got) hits += EntryDist(g, w) < 1e-6;
        EXPECT_EQ(hits, 1) << row.name << " swap " << swap;
      }
      EXPECT_EQ(r.curve_count() > 0, row.curves > 0) << row.name;
    }
  }
  // The plane x = 0.5 cuts z = 0 along the line y = t from -1 to 2 (the
  // crossing is bounded by the unit patch: length 1).
  IxResult s;
  ASSERT_EQ(s.rc = ag_isect_srf_srf(srf, upright, &s.n, &s.pts, &s.crvs), 0);
  ASSERT_EQ(s.curve_count(), 1);
  EXPECT_NEAR(IxCrvLength(s.crvs), 1.0, 1e-6);
  AG_SURFACE *above = PlanePatch({0, 0, 1}, {1, 0, 1}, {0, 1, 1});
  IxResult none;
  EXPECT_EQ(ag_isect_srf_srf(srf, above, &none.n, &none.pts, &none.crvs), -6);
  EXPECT_EQ(ag_isect_srf_srf(ln, above, &none.n, &none.pts, &none.crvs), -3);
  EXPECT_EQ(ag_isect_srf_srf(above, ln, &none.n, &none.pts, &none.crvs), -4);
  ag_ob_delete_as(&above);
  ag_ob_delete_as(&upright);
  ag_ob_delete_as(&cross);
  ag_ob_delete_as(&list);
  ag_ob_delete_as(&cube);
  ag_ob_delete_as(&face);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&ln);
}

TEST(IsectPoints, GrowAndDropRepeats) {
  double *p = static_cast<double *>(ag_mem_alloc(6 * sizeof(double)));
  double *q = static_cast<double *>(ag_mem_alloc(3 * sizeof(double)));
  const double P[6] = {0, 0, 0, 1, 0, 0}, Q[3] = {2, 0, 0};
  for (int i = 0; i < 6; i++) p[i] = P[i];
  for (int i = 0; i < 3; i++) q[i] = Q[i];
  ASSERT_EQ(ag_isect_alloc(2, &p, 1, &q), 0);
  EXPECT_EQ(q, nullptr);
  for (int i = 0; i < 3; i++) EXPECT_EQ(p[3 * i], static_cast<double>(i));
  EXPECT_EQ(ag_isect_alloc(2, nullptr, 1, &q), -1);
  ag_mem_free(&p);
  // A run of three points within 0.001 of each other, then a lone one:
  // the last of the run stays, the order is kept.
  const double R[12] = {0, 0, 0, 0.0004, 0, 0, 0.0008, 0, 0, 5, 5, 5};
  double *r = static_cast<double *>(ag_mem_alloc(sizeof R));
  for (int i = 0; i < 12; i++) r[i] = R[i];
  int n = 4;
  ASSERT_EQ(ag_isect_uniq_pts(&n, &r), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(r[0], 0.0008);
  EXPECT_EQ(r[3], 5.0);
  n = 1;
  EXPECT_EQ(ag_isect_uniq_pts(&n, &r), -2);
  EXPECT_EQ(ag_isect_uniq_pts(nullptr, &r), -1);
  ag_mem_free(&r);
}

TEST(IsectSurface, FlippedFaceGivesTransposedCopy) {
  AG_FACE *up = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0);
  AG_FACE *down = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1);
  for (AG_FACE *f : {up, down}) {
    AG_SURFACE *s = nullptr;
    ASSERT_EQ(ag_ob_to_srf(f, &s), 0);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, f->srf);
    // The face's normal: +z, or -z when flipped; the copy's normal agrees.
    double N[3];
    ASSERT_EQ(ag_eval_srf_nrm(0.5, 0.5, s, N), 0);
    EXPECT_NEAR(N[2], f->flipnorm ? -1.0 : 1.0, 1e-12);
    EXPECT_NE(ag_box(s), nullptr);
    ag_ob_delete_as(&s);
  }
  // A shell gives its first face's surface; curves give none.
  AG_SHELL *cube = IxCube();
  AG_SPLINE *ln = EntryLine({0, 0, 0}, {1, 0, 0});
  AG_SURFACE *s = reinterpret_cast<AG_SURFACE *>(up);
  EXPECT_EQ(ag_ob_to_srf(cube, &s), 0);
  EXPECT_NE(s, nullptr);
  ag_ob_delete_as(&s);
  EXPECT_EQ(ag_ob_to_srf(ln, &s), -3);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(ag_ob_to_srf(nullptr, &s), -2);
  EXPECT_EQ(ag_ob_to_srf(ln, nullptr), -1);
  ag_ob_delete_as(&ln);
  ag_ob_delete_as(&cube);
  ag_ob_delete_as(&up);
  ag_ob_delete_as(&down);
}

}  // namespace
