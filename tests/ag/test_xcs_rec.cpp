/* test_xcs_rec.cpp: the point records of curve/surface intersection: the
 * point builder's snapping, ordered adding with merging (including a curve
 * with no speed at the point), the final merge's rules for coincident
 * points and runs along the surface, thinning, pole sides, and the
 * header's ownership. */
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

/* The plane patch S(u, v) = (2u, 2v, 0) on [0, 1]^2. */
SrfPtr Plane2() {
  // With degree 1 both ways over knots 0 and 1, the four control points are the patch corners: i =
  // 1, j = 0 gives (2, 0, 0), which is S(1, 0).
  return ReadSurface(GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return std::vector<double>{2.0 * i, 2.0 * j, 0};
  }));
}

/* A lone point with the given fields (C = S = (2u, 2v, z)). */
AG_CSXD *Pt(double t, double u, double v, double dist, int from, int to, double z = 0) {
  AG_CSXD *p = static_cast<AG_CSXD *>(ag_mem_zalloc(sizeof(AG_CSXD)));
  // A lone point is already a closed ring of one, the state Ring relies on when it splices points
  // together.
  p->next = p->prev = p;
  p->t = t;
  p->uv[0] = u;
  p->uv[1] = v;
  ag_v_set3(p->C, 2 * u, 2 * v, z);
  ag_v_set3(p->S, 2 * u, 2 * v, z);
  // The distance is stored as given, not computed from C and S, which are equal here, so a test
  // can rank points by it freely.
  p->dist = dist;
  p->from = from;
  p->to = to;
  return p;
}

/* Links the lone points into one ring in the given order. */
AG_CSXD *Ring(const std::vector<AG_CSXD *> &pts) {
  // The list must not be empty, and each point must still be on its own. The first one becomes the
  // head.
  AG_CSXD *head = pts[0];
  for (size_t i = 1; i < pts.size(); i++) {
    AG_CSXD *p = pts[i];
    // Inserting just before the head appends at the tail. The old tail is read through head->prev
    // twice, so head->prev may be overwritten only as the last step.
    p->prev = head->prev;
    p->next = head;
    head->prev->next = p;
    head->prev = p;
  }
  return head;
}

std::vector<AG_CSXD *> Walk(AG_CSXD *head) {
  std::vector<AG_CSXD *> out;
  // The ring has no null end, so the walk stops when next comes back to the head. A null head
  // gives an empty list.
  for (AG_CSXD *p = head; p; p = p->next == head ? nullptr : p->next) out.push_back(p);
  return out;
}

// The curve is C(t) = (2t, 1, 0), which equals S(t, 0.5), so a point with u = t and v = 0.5 lies
// on both. The header is deleted in the destructor body, before the members holding the curve and
// surface are released.
struct Fixture {
  SrfPtr srf = Plane2();
  CurvePtr crv{MakeCurve(3, {MakeLine(3, {0, 1, 0}, {2, 1, 0}, 0, 1)})};
  AG_XCS_HEADER *h = nullptr;
  Fixture() { h = ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr); }
  ~Fixture() { ag_db_xcsh(&h); }
};

TEST(XcsRec, PointBuilderSnapsToKnotsAndEnds) {
  Fixture f;
  ASSERT_TRUE(f.h && f.srf);
  int na = 0;
  // Only u is close enough to a knot to snap: 5e-11 becomes 0, while t = 0.5 + 4e-11 is near no
  // knot of the span [0, 1].
  AG_CSXD *p = ag_bld_csxd_pt(0.5 + 4e-11, 5e-11, 0.5, f.crv->bs0, f.srf.get(), &na);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->uv[0], 0.0);
  EXPECT_EQ(p->at_u_knot, 1);
  EXPECT_EQ(p->at_v_knot, 0);
  EXPECT_EQ(p->at_t_knot, 0);
  EXPECT_EQ(p->from, AG_CSX_CURVE_END);
  EXPECT_EQ(p->to, AG_CSX_CURVE_END);
  EXPECT_EQ(p->next, p);
  /* The line runs in the plane: parallel, and C - S is along nothing. */
  EXPECT_EQ(p->parallel, 1);
  // C(0.5) = (1, 1, 0) and S(0, 0.5) = (0, 1, 0), so the distance is 1. The builder does not
  // refuse points that are far apart.
  EXPECT_NEAR(p->dist, 1.0, 1e-9);
  ag_mem_free(&p);
  p = ag_bld_csxd_pt(1 - 5e-11, 0.5, 0.5, f.crv->bs0, f.srf.get(), &na);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->t, 1.0);
  EXPECT_EQ(p->at_t_knot, 1);
  ag_mem_free(&p);
  EXPECT_EQ(ag_bld_csxd_pt(1.1, 0.5, 0.5, f.crv->bs0, f.srf.get(), &na), nullptr);
  EXPECT_EQ(ag_bld_csxd_pt(0.5, 1.2, 0.5, f.crv->bs0, f.srf.get(), &na), nullptr);
}

TEST(XcsRec, AddKeepsOrderAndMergesSamePlace) {
  Fixture f;
  const double ts[] = {0.7, 0.2, 0.9, 0.4, 0.1};
  // A result of 1 means the point itself was linked into the header's ring, which then owns it.
  for (double t : ts) EXPECT_EQ(ag_csxd_add(Pt(t, t, 0.5, 0, 1, -1), f.h), 1);
  AG_CSXD *dup = Pt(0.4, 0.4, 0.5, 0, 0, 0);
  dup->parallel = 1;
  // A result of 0 means the point was merged into an existing one and not linked, so the caller
  // still has to free it.
  EXPECT_EQ(ag_csxd_add(dup, f.h), 0);
  ag_mem_free(&dup);
  const std::vector<AG_CSXD *> r = Walk(f.h->csxd0);
  ASSERT_EQ(r.size(), 5u);
  for (size_t i = 1; i < r.size(); i++) EXPECT_LT(r[i - 1]->t, r[i]->t);
  // In sorted order 0.1, 0.2, 0.4, 0.7, 0.9 the point at 0.4 has index 2. It takes over the
  // duplicate's parallel flag.
  EXPECT_EQ(r[2]->parallel, 1);
  /* Codes at one place agree: a settled code of the ring's node wins. */
  EXPECT_EQ(r[2]->from, 1);
  EXPECT_EQ(r[2]->to, -1);
}

TEST(XcsRec, CurveWithoutSpeedDoesNotSwallowDistantPoints) {
  /* A quadratic whose first two control points coincide: C'(0) = 0. */
  SrfPtr srf = Plane2();
  // This gives C(t) = (2t^2, 1, 0) with speed 4t, so at t = 0 a space tolerance cannot be turned
  // into a parameter tolerance by dividing by the speed. The two points added below record places
  // 2e-3 apart, far more than 1e-6, and must both stay.
  CurvePtr crv(MakeCurve(3, {MakeSpline(3, 2, {0, 0, 1, 1}, {0, 1, 0, 0, 1, 0, 2, 1, 0})}));
  AG_XCS_HEADER *h = ag_bld_xcsh(crv.get(), srf.get(), 1e-6, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(ag_csxd_add(Pt(0.0, 0.0, 0.5, 1e-12, -2, 1), h), 1);
  EXPECT_EQ(ag_csxd_add(Pt(1e-3, 1e-3, 0.5, 1e-8, 1, 1), h), 1);
  EXPECT_EQ(Walk(h->csxd0).size(), 2u);
  ag_db_xcsh(&h);
}

TEST(XcsRec, MergeOfCoincidentPoints) {
  struct Case {
    const char *name;
    double dist0, dist1;
    int from0, from1;
    // The two distances differ in every row, so the surviving distance tells which point was kept.
    // In the curve start rows the farther point survives because its from code is -2.
    double keep_dist;
    int keep_from;
  } cases[] = {
      {"nearer wins", 1e-12, 1e-8, 1, 1, 1e-12, 1},
      {"nearer wins, other order", 1e-8, 1e-12, 1, 1, 1e-12, 1},
      {"curve start wins (first)", 5e-10, 1e-10, -2, 1, 5e-10, -2},
      {"curve start wins (second)", 1e-10, 5e-10, 1, -2, 5e-10, -2},
  };
  for (const Case &c : cases) {
    Fixture f;
    /* 2e-7 apart in space, parameters well within 1% of the spans. */
    AG_CSXD *a = Pt(0.3, 0.3, 0.5, c.dist0, c.from0, -1);
    AG_CSXD *b = Pt(0.3 + 1e-7, 0.3 + 1e-7, 0.5, c.dist1, c.from1, -1);
    f.h->csxd0 = Ring({a, b});
    ag_csxd_merge_pts(f.h);
    // Only one of a and b survives the merge, so the result is read through the header's ring and
    // not through those pointers.
    const std::vector<AG_CSXD *> r = Walk(f.h->csxd0);
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0]->dist, c.keep_dist) << c.name;
    EXPECT_EQ(r[0]->from, c.keep_from) << c.name;
  }
}

TEST(XcsRec, MergeKeepsOnlyTheEndsOfARunWithin) {
  Fixture f;
  // The codes read 1,0 then 0,0 then 0,0 then 0,1. The two middle points have 0 on both sides and
  // go; the outer ones each have a nonzero code and stay.
  f.h->csxd0 = Ring({Pt(0.1, 0.1, 0.5, 0, 1, 0), Pt(0.4, 0.4, 0.5, 0, 0, 0),
                     Pt(0.6, 0.6, 0.5, 0, 0, 0), Pt(0.8, 0.8, 0.5, 0, 0, 1)});
  ag_csxd_merge_pts(f.h);
  const std::vector<AG_CSXD *> r = Walk(f.h->csxd0);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]->t, 0.1);
  EXPECT_EQ(r[1]->t, 0.8);
  /* Distinct crossings are left alone. */
  ag_csxd_free_ring(&f.h->csxd0);
  f.h->csxd0 = Ring({Pt(0.1, 0.1, 0.5, 0, -1, 1), Pt(0.5, 0.5, 0.5, 0, 1, -1)});
  ag_csxd_merge_pts(f.h);
  EXPECT_EQ(Walk(f.h->csxd0).size(), 2u);
}

TEST(XcsRec, MarkEndsAndThinning) {
  Fixture f;
  f.h->csxd0 = Ring({Pt(1e-11, 0, 0.5, 0, 1, 1), Pt(0.5, 0.5, 0.5, 0, 1, 1),
                     Pt(1 - 1e-11, 1, 0.5, 0, 1, 1)});
  ag_csxd_mark_ends(f.h);
  const std::vector<AG_CSXD *> r = Walk(f.h->csxd0);
  // Only the side facing out of the curve's range is replaced: from at the start, to at the end.
  // The inward codes keep their 1.
  EXPECT_EQ(r[0]->from, -2);
  EXPECT_EQ(r[0]->to, 1);
  EXPECT_EQ(r[1]->from, 1);
  EXPECT_EQ(r[2]->to, -2);

  AG_CSXD *one = Pt(0.5, 0.5, 0.5, 1e-9, 1, -1);
  AG_CSXD *ring = one;
  // The ring goes in by address, so the head is read back from it afterwards.
  ag_csxd_thin(f.crv->bs0, f.srf.get(), &ring, 1e-6);
  ASSERT_EQ(ring, one);
  EXPECT_EQ(one->next, one);
  EXPECT_EQ(one->from, 1);
  EXPECT_EQ(one->to, -1);
  ag_csxd_free_ring(&ring);

  /* Three points of a run along the plane, distances rising: the middle
   * one goes. */
  ring = Ring({Pt(0.2, 0.2, 0.5, 0, 1, 0), Pt(0.25, 0.25, 0.5, 1e-9, 0, 0),
               Pt(0.3, 0.3, 0.5, 2e-9, 0, 1)});
  ag_csxd_thin(f.crv->bs0, f.srf.get(), &ring, 1e-6);
  EXPECT_EQ(Walk(ring).size(), 2u);
  ag_csxd_free_ring(&ring);
}

TEST(XcsRec, FlagCoverAndMonotoneDistances) {
  AG_CSXD a = {}, b = {};
  // The first argument covers the second when it has every flag the second has. Extra flags do no
  // harm, so the relation is not symmetric.
  EXPECT_EQ(ag_csxd_flags_cover(&a, &b), 1);
  b.parallel = 1;
  EXPECT_EQ(ag_csxd_flags_cover(&a, &b), 0);
  a.parallel = 1;
  a.at_u_knot = 1;
  EXPECT_EQ(ag_csxd_flags_cover(&a, &b), 1);
  EXPECT_EQ(ag_csxd_flags_cover(&b, &a), 0);
  // Equal or steadily changing distances pass, and a zero at either end is allowed. A change of
  // sign fails even when the order is monotone, as in -1, 0, 1.
  struct {
    double a, b, c;
    int want;
  } rows[] = {{0, 1, 2, 1}, {2, 1, 0, 1}, {-3, -2, -1, 1}, {-1, 0, 1, 0},
              {1, 0, -1, 0}, {0, 2, 1, 0}, {1, 1, 1, 1}};
  for (const auto &r : rows) EXPECT_EQ(ag_dist_monotone3(r.a, r.b, r.c), r.want) << r.a << r.b << r.c;
}

TEST(XcsRec, PoleSideMovesToTheMiddle) {
  SrfPtr cone = ReadSurface(ConeSpec(0, 1, 1));
  ASSERT_TRUE(cone);
  double d[4];
  ASSERT_EQ(ag_srf_domain(cone.get(), d), 0);
  // The cone has radius 0 at its low v side, so that whole side is one point and any u names the
  // same place. A u 30% along it is moved to the middle.
  double uv[2] = {d[0] + 0.3 * (d[2] - d[0]), d[1]};
  EXPECT_EQ(ag_srf_pole_uv(cone.get(), uv), 1);
  EXPECT_DOUBLE_EQ(uv[0], 0.5 * (d[0] + d[2]));
  EXPECT_EQ(uv[1], d[1]);
  double off[2] = {d[0] + 0.3 * (d[2] - d[0]), 0.5 * (d[1] + d[3])};
  // The result is 1 away from the pole too, with uv unchanged, so it does not tell whether a pole
  // was found.
  EXPECT_EQ(ag_srf_pole_uv(cone.get(), off), 1);
  EXPECT_EQ(off[0], d[0] + 0.3 * (d[2] - d[0]));
  EXPECT_EQ(ag_srf_pole_uv(nullptr, off), 0);
}

TEST(XcsRec, DeletingTheHeaderLeavesCurveAndSurface) {
  SrfPtr srf = Plane2();
  CurvePtr crv(MakeCurve(3, {MakeLine(3, {0, 1, 0}, {2, 1, 0}, 0, 1)}));
  // The header takes over the ring passed in, so the test never frees those points itself. The
  // curve and surface stay with their smart pointers.
  AG_XCS_HEADER *h = ag_bld_xcsh(crv.get(), srf.get(), 1e-6,
                                 Ring({Pt(0.2, 0.2, 0.5, 0, 1, -1), Pt(0.6, 0.6, 0.5, 0, -1, 1)}));
  ASSERT_TRUE(h);
  EXPECT_EQ(ag_db_xcsh(&h), 0);
  EXPECT_EQ(h, nullptr);
  double P[3], S[3];
  EXPECT_GE(ag_eval1_0(0.5, crv.get(), P), 0);
  EXPECT_GE(ag_eval_srf_pt(0.5, 0.5, srf.get(), S), 0);
  EXPECT_EQ(P[0], 1.0);
}

}  // namespace
