// Generic operations dispatched through class records: the base classes,
// failure codes of the object-level dispatchers, evaluation conventions
// (null trimming, unit tangent and curvature vector, normals at an apex),
// tolerances at domain ends, split and sub-curves, tangent continuity,
// transforms of a test point, and the iso-curve visits of the patch.
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <vector>

#include "ag/ag.h"
#include "ag_test_classes.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

TEST(Dispatch, BaseObjects) {
  ObPtr pob(ag_ob_new(AG_ID_POB));
  ASSERT_NE(pob, nullptr);
  EXPECT_EQ(pob->rec, AG_ID_POB);
  EXPECT_EQ(pob->mbk_hanger, nullptr);
  EXPECT_EQ(ag_check(pob.get()), 0);
  double dom[4];
  EXPECT_EQ(ag_domain(pob.get(), dom), -1);
  ObPtr copy(ag_ob_copy(pob.get()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), pob.get());
  EXPECT_EQ(copy->rec, AG_ID_POB);
  EXPECT_EQ(ag_compare(pob.get(), copy.get()), 0);
  EXPECT_EQ(ag_ob_size(pob.get()), (long)sizeof(AG_OB));
  EXPECT_EQ(ag_ob_count(pob.get()), 0);
  EXPECT_EQ(ag_ob_next(pob.get()), nullptr);
  EXPECT_EQ(ag_ob_get(pob.get(), -1), nullptr);
  EXPECT_EQ(ag_dim(pob.get()), 0);
  EXPECT_EQ(ag_box(pob.get()), nullptr);
  ObPtr pob1(ag_ob_new(AG_ID_POB1)), pob2(ag_ob_new(AG_ID_POB2));
  double P[3];
  EXPECT_EQ(ag_eval1_0(0.5, pob1.get(), P), -1);
  EXPECT_EQ(ag_nknots(pob1.get()), 0);
  EXPECT_EQ(ag_eval2_0(0.5, 0.5, pob2.get(), P), 0);
  int nu = 5, nv = 5;
  EXPECT_EQ(ag_nknots2(pob2.get(), &nu, &nv), 0);
  EXPECT_EQ(nu, 0);
  EXPECT_EQ(nv, 0);
  EXPECT_EQ(ag_knots2(pob2.get(), P, P), -1);
  EXPECT_EQ(ag_ob_new(0), nullptr);
  EXPECT_EQ(ag_ob_new(40), nullptr);
  EXPECT_EQ(ag_ob_new(64), nullptr);
}

TEST(Dispatch, ObjectLevelFailureCodes) {
  ObPtr a(ag_ob_new(AG_ID_OB)), b(ag_ob_new(AG_ID_GOB));
  AG_OB zero = {0, nullptr}, unknown = {40, nullptr};
  EXPECT_EQ(ag_check(nullptr), -1);
  EXPECT_EQ(ag_check(&zero), -2);
  EXPECT_EQ(ag_check(&unknown), -3);
  EXPECT_EQ(ag_compare(nullptr, nullptr), 0);
  EXPECT_EQ(ag_compare(nullptr, a.get()), -1);
  EXPECT_EQ(ag_compare(a.get(), nullptr), -2);
  EXPECT_EQ(ag_compare(&unknown, a.get()), -3);
  EXPECT_EQ(ag_compare(a.get(), b.get()), -4);
  // A class whose name leads to another id fails the check with -3.
  AG_CLASS_RECORD *rec = ag_class(AG_ID_GOB);
  const char *name = rec->name;
  rec->name = "AG_OB";
  EXPECT_EQ(ag_check(b.get()), -3);
  rec->name = name;
  // A class without a check slot: -4.
  int (*check)(AG_OB *) = rec->ob.check;
  rec->ob.check = nullptr;
  EXPECT_EQ(ag_check(b.get()), -4);
  rec->ob.check = check;
  EXPECT_EQ(ag_ob_copy(&unknown), nullptr);
  EXPECT_EQ(ag_ob_size(nullptr), 0);
  EXPECT_EQ(ag_ob_visit(nullptr), 0);
  EXPECT_EQ(ag_dim(a.get()), -1);  // below the geometric level
  AG_OB *none = nullptr;
  EXPECT_EQ(ag_ob_delete(&none), 0);
  EXPECT_EQ(ag_ob_delete(nullptr), 0);
  AG_OB *stray = &unknown;
  EXPECT_EQ(ag_ob_delete(&stray), -1);  // unregistered: left alone, and said so
  EXPECT_EQ(stray, &unknown);
}

// A record whose class the registry lacks (or whose class has no delete)
// cannot be freed: the delete says so and leaves it as it was, and the
// deletes of a ring and of a curve holding it say so too, instead of
// answering success for a record nothing reaches any more.  Each row makes
// the middle one of three lone lines such a record and keeps its address,
// to free it afterwards with its class back.
TEST(Dispatch, ARecordNothingCanFreeIsReportedNotPassedAsDeleted) {
  enum Holder { kAlone, kRing, kCurve };
  struct Row {
    const char *name;
    bool noDeleteSlot;  // the class is there but has no delete
    Holder holder;
  };
  const Row rows[] = {
      {"the record alone, its class gone", false, kAlone},
      {"the record alone, its class without a delete", true, kAlone},
      {"the middle one of a ring", false, kRing},
      {"the middle piece of a curve", false, kCurve},
  };
  const int kStranded = 40;  // an id no class is registered under
  ASSERT_EQ(ag_class(kStranded), nullptr);
  AG_CLASS_RECORD *rec = ag_class(AG_ID_SPLINE);
  int (*const deleteSlot)(AG_OB **) = rec->ob.delete_ob;
  for (const Row &row : rows) {
    AG_SPLINE *pieces[3];
    for (int k = 0; k < 3; k++) pieces[k] = MakeLine(3, {1.0 * k, 0, 0}, {1.0 * k + 1, 0, 0}, k, k + 1);
    ASSERT_TRUE(pieces[0] && pieces[1] && pieces[2]) << row.name;
    AG_SPLINE *const stranded = pieces[1];
    if (row.noDeleteSlot)
      rec->ob.delete_ob = nullptr;
    else
      stranded->rec = kStranded;
    int result = 0;
    if (row.holder == kAlone) {
      AG_SPLINE *bs = stranded;
      result = ag_db_bs(&bs);
      EXPECT_EQ(bs, stranded) << row.name;  // still the caller's
    } else if (row.holder == kRing) {
      for (int k = 0; k < 3; k++) pieces[k]->next = pieces[(k + 1) % 3], pieces[k]->prev = pieces[(k + 2) % 3];
      AG_SPLINE *head = pieces[0];
      result = ag_ob_ring_delete(&head);
    } else {
      AG_CURVE *crv = MakeCurve(3, {pieces[0], pieces[1], pieces[2]});
      ASSERT_NE(crv, nullptr) << row.name;
      result = ag_db_crv(&crv);
    }
    EXPECT_EQ(result, -1) << row.name;
    rec->ob.delete_ob = deleteSlot;
    stranded->rec = AG_ID_SPLINE;
    // The stranded record is whole: with its class back it is a line that
    // checks and deletes (LeakSanitizer reports anything else lost).
    EXPECT_EQ(ag_check(stranded), 0) << row.name;
    for (int k = 0; k < 3; k++) {
      if (row.holder != kAlone && k != 1) continue;
      EXPECT_EQ(ag_db_bs(&pieces[k]), 0) << row.name;
    }
  }
}

TEST(Dispatch, CompareAddsFiveHundred) {
  ObPtr a((AG_OB *)NewTestCurve(1, 0.5, 0, 4, 4)), b((AG_OB *)NewTestCurve(1, 0.5, 0, 4, 4));
  EXPECT_EQ(ag_compare(a.get(), b.get()), 0);
  static_cast<TestCurve *>(b.get())->t1 = 5;
  EXPECT_EQ(ag_compare(a.get(), b.get()), 502);
  static_cast<TestCurve *>(b.get())->r = 2;
  EXPECT_EQ(ag_compare(a.get(), b.get()), 501);
}

TEST(Dispatch, DeleteClearsTheHangerAndNullsThePointer) {
  TestCurve *c = NewTestCurve(1, 0, 0, 1, 1);
  int owner = 0;
  c->mbk_hanger = &owner;
  EXPECT_EQ(ag_ob_delete_as(&c), 0);
  EXPECT_EQ(c, nullptr);
  AG_OB *w = ag_ob_new(AG_ID_GOB);
  EXPECT_EQ(ag_ob_delete_w(&w), 0);
  EXPECT_EQ(w, nullptr);
}

TEST(Dispatch, TrailingNullPointersLowerN) {
  ObPtr c((AG_OB *)NewTestCurve(1, 0.5, 0, 4, 4));
  double P[3], D1[3], D2[3];
  struct Case {
    double *out[4];
    int n, received, result;
  } cases[] = {
      {{P, D1, D2, nullptr}, 3, 2, 0},
      {{P, D1, nullptr, nullptr}, 3, 1, 0},
      {{P, nullptr, nullptr, nullptr}, 2, 0, 0},
      {{nullptr, D1, nullptr, nullptr}, 2, 1, 0},  // an inner null stays
      {{nullptr, nullptr, nullptr, nullptr}, 3, -1, 0},  // nothing evaluated
  };
  for (const Case &k : cases) {
    g_test_curve_eval_n = -1;
    double *out[4] = {k.out[0], k.out[1], k.out[2], k.out[3]};
    EXPECT_EQ(ag_eval1_side(0.5, c.get(), 1, k.n, out), k.result);
    EXPECT_EQ(g_test_curve_eval_n, k.received);
  }
  double *out[1] = {P};
  EXPECT_EQ(ag_eval1_side(0.5, c.get(), 1, -1, out), -1);
  EXPECT_EQ(ag_eval1_side(0.5, c.get(), 1, 0, nullptr), -1);
  ObPtr patch((AG_OB *)NewTestPatch(1, 1, 1, 1));
  EXPECT_EQ(ag_eval1_side(0.5, patch.get(), 1, 0, out), -1);  // not one-parameter
  EXPECT_EQ(ag_eval2_side(0.5, 0.5, c.get(), 1, 0, out), -1);
}

TEST(Dispatch, UnitTangentAndCurvatureOfAHelix) {
  const double r = 2.0, h = 0.5;
  ObPtr c((AG_OB *)NewTestCurve(r, h, 0, 4, 4));
  for (double t : {0.3, 1.7, 3.9}) {
    double P[3], T[3], K[3];
    EXPECT_EQ(ag_eval1_geom(t, c.get(), 1, P, T, K), 0);
    const double speed = sqrt(r * r + h * h);
    const double Texact[3] = {-r * sin(t) / speed, r * cos(t) / speed, h / speed};
    const double kappa = r / (r * r + h * h);
    const double Kexact[3] = {-kappa * cos(t), -kappa * sin(t), 0.0};
    for (int i = 0; i < 3; i++) {
      EXPECT_NEAR(T[i], Texact[i], 1e-15);
      EXPECT_NEAR(K[i], Kexact[i], 1e-15);
    }
    EXPECT_NEAR(P[2], h * t, 1e-15);
    double T2[3], K2[3];
    EXPECT_EQ(ag_eval1_tan(t, c.get(), T2), 0);
    EXPECT_EQ(ag_eval1_curv_left(t, c.get(), K2), 0);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(T2[i], T[i]);
      EXPECT_EQ(K2[i], K[i]);
    }
  }
  // At an interior knot the evaluation reports its flag through.
  double T[3];
  EXPECT_EQ(ag_eval1_tan(1.0, c.get(), T), 1);
}

TEST(Dispatch, TangentAndCurvatureFromDerivatives) {
  const double D1[3] = {0, 2, 0}, D2[3] = {3, 5, 0};
  double T[3], K[3];
  EXPECT_EQ(ag_tan_curv(D1, D2, 0.0, 3, T, K), 0);
  EXPECT_EQ(T[1], 1.0);
  EXPECT_EQ(K[0], 0.75);  // the part of D2 across T over |D1|^2
  EXPECT_EQ(K[1], 0.0);
  const double tiny[3] = {1e-20, 0, 0};
  EXPECT_EQ(ag_tan_curv(tiny, D2, 1e-16, 3, T, K), 1);
  EXPECT_EQ(T[0], 0.0);
  EXPECT_EQ(K[0], 0.0);
  EXPECT_EQ(ag_tan_curv(D1, nullptr, 0.0, 3, nullptr, K), -1);
  EXPECT_EQ(ag_tan_curv(nullptr, D2, 0.0, 3, T, nullptr), -1);
  EXPECT_EQ(ag_tan_curv(D1, D2, -1.0, 3, T, K), -1);
  EXPECT_EQ(ag_tan_curv(D1, D2, 0.0, 0, T, K), -1);
  EXPECT_EQ(ag_tan_curv(D1, D2, 0.0, 3, nullptr, K), 0);  // T kept locally
  EXPECT_EQ(K[0], 0.75);
}

TEST(Dispatch, DegenerateTangentWithoutFallbackFails) {
  // A helix of radius 0 and no rise stands still: no tangent can be had
  // for an object that offers no degenerate tangent.
  ObPtr c((AG_OB *)NewTestCurve(0, 0, 0, 1, 1));
  double T[3], K[3], P[3];
  EXPECT_EQ(ag_eval1_geom(0.5, c.get(), 1, P, T, nullptr), -1);
  EXPECT_EQ(ag_eval1_geom(0.5, c.get(), 1, P, nullptr, K), 0);
  EXPECT_EQ(K[0], 0.0);
}

TEST(Dispatch, NormalOfAConeAndAtItsApex) {
  ObPtr cone((AG_OB *)NewTestPatch(1, 2 * M_PI, 1, 1));
  for (double v : {0.0, 0.8, 2.5}) {
    const double exact[3] = {-cos(v) / sqrt(2.0), -sin(v) / sqrt(2.0), 1 / sqrt(2.0)};
    double N[3], P[3], Pu[3], Pv[3];
    EXPECT_EQ(ag_eval2_nrm_side(0.5, v, cone.get(), 1, P, Pu, Pv, N), 0);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(N[i], exact[i], 1e-15);
    EXPECT_NEAR(Pv[0], -0.5 * sin(v), 1e-15);
    // At the apex the v partial vanishes: the second-derivative normal.
    EXPECT_EQ(ag_eval2_nrm_side(0.0, v, cone.get(), 1, P, Pu, Pv, N), 1);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(N[i], exact[i], 1e-15);
    EXPECT_EQ(ag_eval2_nrm(0.0, v, cone.get(), 3, N), 1);  // any quadrant
    for (int i = 0; i < 3; i++) EXPECT_NEAR(N[i], exact[i], 1e-15);
    EXPECT_EQ(ag_eval2_pt_nrm(0.0, v, cone.get(), 7, P, N), 1);  // counts as 1
    EXPECT_EQ(P[2], 0.0);
  }
}

TEST(Dispatch, IsoCurveAtTheDomainEnds) {
  ObPtr cone((AG_OB *)NewTestPatch(2, 3, 2, 2));
  const double tol_u = 2 * 1e-10, tol_v = 3 * 1e-10;
  struct Case {
    double t;
    int direction;
    bool made;
  } cases[] = {
      {2 + 0.5 * tol_u, 1, true}, {2 + 2 * tol_u, 1, false},
      {-0.5 * tol_u, 1, true},    {-2 * tol_u, 1, false},
      {3 + 0.5 * tol_v, 2, true}, {3 + 2 * tol_v, 2, false},
      {1.0, 0, false},            {1.0, 3, false},
  };
  for (const Case &c : cases) {
    ObPtr iso(ag_iso_crv(cone.get(), c.t, c.direction));
    EXPECT_EQ(iso != nullptr, c.made) << c.t << " in " << c.direction;
  }
}

TEST(Dispatch, SplitAndSubAtTheParametricTolerance) {
  ObPtr c((AG_OB *)NewTestCurve(1, 1, 0, 10, 5));
  const double tol = 10 * 1e-10;
  EXPECT_EQ(ag_pob1_split(c.get(), 0.5 * tol), nullptr);
  EXPECT_EQ(ag_pob1_split(c.get(), 10 - 0.5 * tol), c.get());
  ObPtr whole(ag_pob1_sub(c.get(), 0, 10));
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(whole.get(), c.get());
  EXPECT_EQ(ag_compare(whole.get(), c.get()), 0);
  EXPECT_EQ(ag_pob1_sub(c.get(), 3, 3 + 0.5 * tol), nullptr);
  ObPtr part(ag_pob1_sub(c.get(), 2.5, 7));
  ASSERT_NE(part, nullptr);
  double dom[2];
  ASSERT_EQ(ag_domain(part.get(), dom), 0);
  EXPECT_EQ(dom[0], 2.5);
  EXPECT_EQ(dom[1], 7.0);
  ObPtr tail(ag_pob1_sub(c.get(), 4, 10));
  ASSERT_EQ(ag_domain(tail.get(), dom), 0);
  EXPECT_EQ(dom[0], 4.0);
  EXPECT_EQ(dom[1], 10.0);
  ASSERT_EQ(ag_domain(c.get(), dom), 0);
  EXPECT_EQ(dom[1], 10.0);  // the source is untouched
  ObPtr before(ag_pob1_split(c.get(), 6));
  ASSERT_EQ(ag_domain(before.get(), dom), 0);
  EXPECT_EQ(dom[1], 6.0);
  ASSERT_EQ(ag_domain(c.get(), dom), 0);
  EXPECT_EQ(dom[0], 6.0);
}

TEST(Dispatch, TangentContinuity) {
  ObPtr smooth((AG_OB *)NewTestCurve(1, 0.5, 0, 4, 4));
  ObPtr kinked((AG_OB *)NewTestCurve(1, 0.5, 0, 4, 4, 0.5));
  ObPtr slight((AG_OB *)NewTestCurve(1, 0.5, 0, 4, 4, 1e-4));
  EXPECT_EQ(ag_crv_g1_at(smooth.get(), 1.0), 1);
  EXPECT_EQ(ag_crv_g1_at(kinked.get(), 1.0), 0);
  EXPECT_EQ(ag_crv_g1_at(kinked.get(), 0.5), 1);  // no knot there
  EXPECT_EQ(ag_crv_g1_at(slight.get(), 1.0), 1);  // within the angle tolerance
  EXPECT_EQ(ag_ob_is_g1(smooth.get()), 1);
  EXPECT_EQ(ag_is_smooth(kinked.get()), 0);
  EXPECT_EQ(ag_ob_is_g1(slight.get()), 1);
  ObPtr cone((AG_OB *)NewTestPatch(1, 2 * M_PI, 3, 2));
  ObPtr creased((AG_OB *)NewTestPatch(1, 2 * M_PI, 3, 2, 0.5));
  ObPtr single((AG_OB *)NewTestPatch(1, 2 * M_PI, 1, 1, 0.5));
  EXPECT_EQ(ag_ob_is_g1(cone.get()), 1);
  EXPECT_EQ(ag_ob_is_g1(creased.get()), 0);
  EXPECT_EQ(ag_ob_is_g1(single.get()), 1);  // one span each way
  ObPtr point((AG_OB *)NewTestPoint(3, 0, 0, 0));
  EXPECT_EQ(ag_ob_is_g1(point.get()), 0);
  EXPECT_EQ(ag_ob_is_g1(nullptr), 0);
}

/* Bicubics over two spans each way whose interior u knot repeats mult
 * times: below the degree the surface is C1 across it, whatever the net;
 * at the degree only a net without a bend there is smooth. */
TEST(Dispatch, SplineSurfaceTangentContinuityAcrossItsKnots) {
  enum Net { WAVY, RIDGE, FLAT };
  struct Case {
    const char *name;
    int mult;
    Net net;
    int g1;
  } cases[] = {
      {"simple knots", 1, WAVY, 1},
      {"double knot, ridged net", 2, RIDGE, 1},
      {"triple knot, flat net", 3, FLAT, 1},
      {"triple knot, wavy net", 3, WAVY, 0},
      {"triple knot, ridged net", 3, RIDGE, 0},
  };
  for (const Case &c : cases) {
    const int ncu = 4 + c.mult;
    SrfPtr s = ReadSurface(GridSpec(3, 3, 3, {0.0, 1.0, 2.0}, {0.0, 1.0, 2.0}, [&](int i, int j) {
      // The triple knot's net interpolates point 3 at u = 1.
      const double x = 2.0 * i / (ncu - 1), y = 2.0 * j / 4;
      const double z = c.net == RIDGE ? 0.5 * fabs(x - 1.0)
                       : c.net == FLAT ? 0.2 * x + 0.1 * y
                                       : 0.3 * sin(x) * cos(y);
      return std::vector<double>{x, y, z};
    }, 0, c.mult, 1));
    ASSERT_TRUE(s) << c.name;
    EXPECT_EQ(ag_ob_is_g1((AG_OB *)s.get()), c.g1) << c.name;
  }
}

/* A plane cubic over [0, 2] whose knot at 1 repeats mult times, with the
 * given control points and, when w is not empty, their weights. */
AG_SPLINE *KnotCubic(int mult, const std::vector<std::array<double, 2>> &cp,
                     const std::vector<double> &w) {
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, 3, 2, w.empty() ? 0 : -1, 0, 1);
  if (!bs) return nullptr;
  if (mult > 1) ag_kn_insert(1.0, mult, bs, 1e-10);
  // The m + n nodes from node0 on carry the control points.
  EXPECT_EQ((size_t)(bs->m + bs->n), cp.size());
  AG_CNODE *x = bs->node0;
  for (size_t k = 0; k < cp.size() && x; k++, x = x->next) {
    const double wk = w.empty() ? 1.0 : w[k];
    x->Pw[0] = wk * cp[k][0];
    x->Pw[1] = wk * cp[k][1];
    if (!w.empty()) x->Pw[2] = wk;
  }
  ag_bs_changed(bs);
  return bs;
}

/* Plane cubics over [0, 2] whose knot at 1 repeats mult times: C1 below
 * the degree whatever the net, at the degree smooth only where the
 * control legs about the knot are collinear; the same as the lone piece
 * of a composite curve.  Where the legs about the knot vanish the curve
 * stops there: it arrives along (1, 0) in every such row and leaves at
 * the angle given, and only the tangents of the two sides (the left one
 * pointing the way the curve came) decide. */
TEST(Dispatch, SplineCurveTangentContinuityAtItsKnots) {
  const double c = sqrt(0.5);
  const std::vector<double> poly;
  struct Case {
    const char *name;
    int mult;
    std::vector<std::array<double, 2>> cp;
    std::vector<double> w;
    double leave;  // degrees, where the speed vanishes at the knot
    int g1;
  } cases[] = {
      {"simple knot, bent net", 1, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, poly, NAN, 1},
      {"double knot, bent net", 2, {{0, 0}, {1, 0}, {2, 0.2}, {2.2, 1}, {2.2, 2}, {2.2, 3}}, poly,
       NAN, 1},
      {"triple knot, corner", 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}, poly,
       NAN, 0},
      {"triple knot, straight legs", 3, {{0, 0}, {1, 0.5}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 1}},
       poly, NAN, 1},
      {"simple knot, stop, cusp", 1, {{0, 0}, {1, 0}, {2, 1}, {1, 0}, {0, -1}}, poly, NAN, 0},
      {"double knot, stop, right angle", 2, {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 2}}, poly,
       90, 0},
      {"double knot, stop, 45 degrees", 2,
       {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2 + c, c}, {2 + 2 * c, 2 * c}}, poly, 45, 0},
      {"double knot, stop, 135 degrees", 2,
       {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2 - c, c}, {2 - 2 * c, 2 * c}}, poly, 135, 0},
      {"double knot, stop, cusp", 2, {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 0}, {0, 0}}, poly, 180,
       0},
      {"double knot, stop, straight on", 2, {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {3, 0}, {4, 1}}, poly,
       0, 1},
      {"double knot, stop, right angle, rational", 2,
       {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 2}}, {1, 2, 0.5, 3, 1.5, 1}, 90, 0},
      {"double knot, stop, straight on, rational", 2,
       {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {3, 0}, {4, 1}}, {1, 2, 0.5, 3, 1.5, 1}, 0, 1},
      {"triple knot, stop both sides, right angle", 3,
       {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 2}}, poly, 90, 0},
      {"triple knot, stop both sides, straight on", 3,
       {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}, {3, 0}, {4, 1}}, poly, 0, 1},
  };
  for (const Case &k : cases) {
    AG_SPLINE *bs = KnotCubic(k.mult, k.cp, k.w);
    ASSERT_TRUE(bs) << k.name;
    EXPECT_EQ(ag_crv_g1_at(bs, 1.0), k.g1) << k.name;
    EXPECT_EQ(ag_ob_is_g1(bs), k.g1) << k.name;
    if (!std::isnan(k.leave)) {
      double P[2], D[2], L[2], R[2];
      ASSERT_GE(ag_eval1_1_left(1.0, bs, P, D), 0) << k.name;
      EXPECT_NEAR(P[0], 2, 1e-14) << k.name;
      EXPECT_NEAR(P[1], 0, 1e-14) << k.name;
      EXPECT_LT(ag_v_len(D, 2), 1e-13) << k.name;  // the curve stops here
      ASSERT_GE(ag_eval1_tan_left(1.0, bs, L), 0) << k.name;
      ASSERT_GE(ag_eval1_tan(1.0, bs, R), 0) << k.name;
      EXPECT_NEAR(L[0], 1, 1e-12) << k.name;
      EXPECT_NEAR(L[1], 0, 1e-12) << k.name;
      EXPECT_NEAR(R[0], cos(k.leave * M_PI / 180), 1e-12) << k.name;
      EXPECT_NEAR(R[1], sin(k.leave * M_PI / 180), 1e-12) << k.name;
    }
    // The same as one piece of a composite curve.
    AG_CURVE *crv = ag_bld_crv(2);
    ASSERT_TRUE(crv);
    ag_crv_add_bs(crv, bs);
    EXPECT_EQ(ag_ob_is_g1(crv), k.g1) << k.name << " (curve)";
    EXPECT_EQ(ag_crv_g1_at(crv, 1.0), k.g1) << k.name << " (curve)";
    // Where the knot repeats to the degree, the cut at kinks cuts there
    // exactly when the curve is not smooth, and the two pieces meet at
    // the knot's point.
    if (k.mult == 3) {
      AG_CNODE *at = bs->node0;
      while (at && (!at->t || *at->t != 1.0)) at = at->next;
      ASSERT_TRUE(at) << k.name;
      bs->node = at;
      EXPECT_EQ(ag_bs_g1_at_node(bs), k.g1) << k.name;
      EXPECT_EQ(ag_crv_split_at_knots(crv), 1 - k.g1) << k.name;
      EXPECT_EQ(crv->nbs, 2 - k.g1) << k.name;
    }
    AG_OB *ob = crv;
    ag_ob_delete(&ob);
  }
}

int g_iso_visits;
int CountIso(AG_OB *) {
  g_iso_visits++;
  return 0;
}
int FailIso(AG_OB *) {
  g_iso_visits++;
  return -1;
}

TEST(Dispatch, IsoCurveVisitsFollowTheMode) {
  ObPtr patch((AG_OB *)NewTestPatch(3, 1, 3, 1));
  AG_VISIT_FN previous = ag_class_set_visit(kTestCurveId, CountIso);
  struct Case {
    int mode, visits;
  } cases[] = {{0, 2}, {1, 3}, {2, 6}, {3, 9 - 1 + 3 - 1}, {-1, 0}, {-5, 0}};
  for (const Case &c : cases) {
    ag_set_iso_mode(c.mode);
    g_iso_visits = 0;
    EXPECT_EQ(ag_ob_visit(patch.get()), 0);
    EXPECT_EQ(g_iso_visits, c.visits) << "mode " << c.mode;
  }
  EXPECT_EQ(ag_set_iso_mode(-7), -1);
  EXPECT_EQ(ag_get_iso_mode(), -1);
  // The first failing visit stops the walk.
  ag_set_iso_mode(2);
  ag_class_set_visit(kTestCurveId, FailIso);
  g_iso_visits = 0;
  EXPECT_EQ(ag_ob_visit(patch.get()), -1);
  EXPECT_EQ(g_iso_visits, 1);
  ag_class_set_visit(kTestCurveId, previous);
  ag_set_iso_mode(1);
  // A bare AG_POB2 has no knots to walk.
  ObPtr bare(ag_ob_new(AG_ID_POB2));
  EXPECT_EQ(ag_ob_visit(bare.get()), -1);
}

TEST(Dispatch, RotateTranslateAndProject) {
  ObPtr any(ag_ob_new(AG_ID_OB));
  const double origin[3] = {0, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  EXPECT_EQ(ag_rotate(any.get(), origin, z, -0.0), 0);
  EXPECT_EQ(ag_rotate(any.get(), origin, z, 90), -1);
  TestPoint *p3 = NewTestPoint(3, 2, 0, 0);
  ObPtr hold3((AG_OB *)p3);
  const double about[3] = {1, 0, 0};
  ASSERT_EQ(ag_rotate(p3, about, z, 90), 0);
  EXPECT_NEAR(p3->x[0], 1, 1e-15);
  EXPECT_NEAR(p3->x[1], 1, 1e-15);
  EXPECT_NEAR(p3->x[2], 0, 1e-15);
  EXPECT_EQ(ag_rotate(p3, nullptr, z, 90), -1);
  // The axis's length does not matter: a rotation never scales.
  const double z4[3] = {0, 0, 4}, zero[3] = {0, 0, 0};
  ASSERT_EQ(ag_rotate(p3, about, z4, -90), 0);
  EXPECT_NEAR(p3->x[0], 2, 1e-15);
  EXPECT_NEAR(p3->x[1], 0, 1e-15);
  EXPECT_NEAR(p3->x[2], 0, 1e-15);
  EXPECT_EQ(ag_rotate(p3, about, zero, 90), -1);
  // In the plane the rotation turns about the given point when the axis
  // is along z (either sense); other axes are refused.
  TestPoint *p2 = NewTestPoint(2, 2, 0);
  ObPtr hold2((AG_OB *)p2);
  ASSERT_EQ(ag_rotate(p2, about, z, 90), 0);
  EXPECT_NEAR(p2->x[0], 1, 1e-15);
  EXPECT_NEAR(p2->x[1], 1, 1e-15);
  const double minus_z[3] = {0, 0, -1};
  ASSERT_EQ(ag_rotate(p2, about, minus_z, 90), 0);
  EXPECT_NEAR(p2->x[0], 2, 1e-15);
  EXPECT_NEAR(p2->x[1], 0, 1e-15);
  EXPECT_EQ(ag_rotate(p2, about, x, 90), -1);
  // A 4 by 4 matrix applied to a 2-D point uses its x, y and translation.
  const double m16[16] = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
  ASSERT_EQ(ag_xform(p2, m16), 0);
  EXPECT_NEAR(p2->x[0], 5, 1e-15);
  EXPECT_NEAR(p2->x[1], 8, 1e-15);
  EXPECT_EQ(ag_xform(p2, nullptr), -1);
  // Projection onto the plane through (0, 0, 1) with normal z.
  const double on[3] = {0, 0, 1};
  p3->x[0] = 3, p3->x[1] = -1, p3->x[2] = 9;
  ASSERT_EQ(ag_ob_proj_plane(p3, on, z), 0);
  EXPECT_EQ(p3->x[0], 3.0);
  EXPECT_EQ(p3->x[1], -1.0);
  EXPECT_EQ(p3->x[2], 1.0);
  const double v[3] = {1, 1, 1};
  ASSERT_EQ(ag_translate(p3, v), 0);
  EXPECT_EQ(p3->x[2], 2.0);
  EXPECT_EQ(ag_translate(p3, nullptr), -1);
  EXPECT_EQ(ag_mirror(p3, on, z), -1);  // the point has no mirror slot
  double *rows[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(ag_transform(p3, rows), -1);
}

TEST(Dispatch, ScratchMatrixGrowsAndReturns) {
  double **small = ag_m_scratch(4);
  ASSERT_NE(small, nullptr);
  double **big = ag_m_scratch(9);
  ASSERT_NE(big, nullptr);
  big[8][8] = 1.0;  // the whole 9 by 9 is usable
  EXPECT_EQ(ag_m_scratch(5), small);
  EXPECT_EQ(ag_m_scratch(0), nullptr);
}

TEST(Dispatch, FlipAndPlaneOfUnhandledClasses) {
  AG_OB *none = nullptr;
  EXPECT_EQ(ag_ob_flip(&none), -1);
  EXPECT_EQ(ag_ob_flip(nullptr), -1);
  AG_OB *point = (AG_OB *)NewTestPoint(3, 0, 0, 0);
  EXPECT_EQ(ag_ob_flip(&point), -2);
  double P[3];
  EXPECT_EQ(ag_ob_plane(point, P, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(ag_ob_plane(nullptr, P, nullptr, nullptr, nullptr), -1);
  ag_ob_delete(&point);
}

}  // namespace
