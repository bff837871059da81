// The curve, primitive and corner-surface entries: their refusals in
// order, the builders' results checked against exact shapes (circle and
// conic equations, arc weights, sphere radius, enclosed volumes), the
// sphere's table and seam, and the out-of-memory paths of the capped
// solids.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "entry_fixtures.h"
#include "topo_fixtures.h"

namespace {

// Shared inputs for the tests below. kO serves both as the origin and as a zero-length vector, so
// passing it as a normal or axis is how several tests provoke the degenerate-direction refusal.
const double kO[3] = {0, 0, 0}, kZ[3] = {0, 0, 1}, kX[3] = {1, 0, 0};

// Reads the weight of the second control point, stored in Pw just after the dim coordinates. For
// an arc of several pieces this is the middle point of the first piece only, so the arc test
// relies on the pieces being equal in angle.
double MiddleWeight(const AG_SPLINE *bs) { return bs->node0->next->Pw[bs->dim]; }

// S lies at distance 2 from c along +x, so it fixes both the radius and the direction from which
// the angles are measured.
TEST(EntryCurves, ArcAnglesAndPieces) {
  const double c[3] = {1, 2, 3}, S[3] = {3, 2, 3};
  AG_SPLINE *a = nullptr, *b = nullptr;
  ASSERT_EQ(ag_con_arc(c, S, kZ, 90, 0, &a), 0);
  ASSERT_EQ(ag_con_arc(c, S, kZ, 0, 90, &b), 0);
  // Swapping the two angles must give the same spline, not the complementary arc or a reversed
  // one.
  EXPECT_EQ(ag_compare(a, b), 0);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);

  // Equal angles and a start point on the centre are told apart by their codes, and neither
  // refusal may leave an object behind in a.
  EXPECT_EQ(ag_con_arc(c, S, kZ, 30, 30, &a), -3);
  EXPECT_EQ(ag_con_arc(c, c, kZ, 0, 90, &a), -4);
  EXPECT_EQ(a, nullptr);

  ASSERT_EQ(ag_con_arc(c, S, kZ, 0, 360, &a), 0);
  // A full turn is cut into four quarter pieces and marked as closed through a non-zero form.
  EXPECT_EQ(ag_nknots(a), 4);
  EXPECT_NE(a->form, 0);
  ag_ob_delete_as(&a);

  // A piece of angle theta has middle weight cos(theta / 2); every point
  // lies on the circle of radius 2 in the plane z = 3.
  struct Row {
    // The counts are the fewest equal pieces of at most 90 degrees: a sweep of 100 needs 2, one of
    // 200 needs 3 and one of 290 needs 4.
    double a0, a1;
    int pieces;
  } rows[] = {{0, 90, 1}, {10, 110, 2}, {0, 200, 3}, {-40, 250, 4}};
  for (const Row &r : rows) {
    ASSERT_EQ(ag_con_arc(c, S, kZ, r.a0, r.a1, &a), 0) << r.a1;
    EXPECT_EQ(ag_nknots(a), r.pieces);
    EXPECT_EQ(a->ctype, AG_CIRCLE);
    // For the row from 10 to 110 degrees theta is 100 / 2 = 50 degrees, so the middle weight must
    // be cos(25 degrees), about 0.906.
    const double theta = (r.a1 - r.a0) * AG_DEG_TO_RAD / r.pieces;
    EXPECT_NEAR(MiddleWeight(a), cos(theta / 2), 1e-15);
    double d[2];
    ag_domain(a, d);
    std::vector<double> P0 = EntryEval(a, d[0]);
    // The start point is checked by its angle about the centre (1, 2). Distance alone would also
    // accept an arc that begins at the wrong place on the right circle. Start angles in new rows
    // must stay within atan2's range of -180 to 180 degrees.
    EXPECT_NEAR(atan2(P0[1] - 2, P0[0] - 1), r.a0 * AG_DEG_TO_RAD, 1e-12);
    for (int k = 0; k <= 40; k++) {
      std::vector<double> P = EntryEval(a, d[0] + (d[1] - d[0]) * k / 40);
      EXPECT_NEAR(hypot(P[0] - 1, P[1] - 2), 2.0, 2e-12 * 4);
      EXPECT_NEAR(P[2], 3.0, 1e-12 * 4);
    }
    ag_ob_delete_as(&a);
  }
}

// Zero of either sign has its own code, -2, while a negative radius shares -3 with one that is
// positive but too small. The zero normal is reported as -4.
TEST(EntryCurves, CircleRadiusCodesAndEquation) {
  AG_SPLINE *bs = nullptr;
  EXPECT_EQ(ag_con_circle(kO, -2.0, kZ, &bs), -3);
  EXPECT_EQ(ag_con_circle(kO, 1e-7, kZ, &bs), -3);
  EXPECT_EQ(ag_con_circle(kO, 0.0, kZ, &bs), -2);
  EXPECT_EQ(ag_con_circle(kO, -0.0, kZ, &bs), -2);
  EXPECT_EQ(ag_con_circle(kO, 1.0, kO, &bs), -4);
  EXPECT_EQ(bs, nullptr);
  // The circle of radius 5 about c in the plane with normal N.
  const double c[3] = {1, -2, 0.5}, N[3] = {1, 1, 1};
  ASSERT_EQ(ag_con_circle(c, 5.0, N, &bs), 0);
  double d[2];
  ag_domain(bs, d);
  for (int k = 0; k <= 64; k++) {
    std::vector<double> P = EntryEval(bs, d[0] + (d[1] - d[0]) * k / 64);
    double R[3];
    ag_v_sub(P.data(), c, R, 3);
    EXPECT_NEAR(ag_v_len(R, 3), 5.0, 1e-12 * 5 * 4);
    // N has length sqrt(3), so dividing the dot product by that gives the signed distance from the
    // circle's plane. Using a normal that is not of unit length also shows that its length does
    // not leak into the radius.
    EXPECT_NEAR(ag_v_dot(R, N, 3) / sqrt(3.0), 0.0, 1e-12 * 5 * 4);
  }
  EXPECT_NE(bs->form, 0);
  ag_ob_delete_as(&bs);
}

TEST(EntryCurves, LineAndPolyline) {
  const double A[3] = {0, 0, 0}, B[3] = {3, 4, 0};
  AG_SPLINE *ln = nullptr;
  ASSERT_EQ(ag_con_line(A, B, &ln), 0);
  double d[2];
  ag_domain(ln, d);
  EXPECT_EQ(d[0], 0.0);
  // The line is parametrized by length: from (0, 0, 0) to (3, 4, 0) the domain is 0 to 5.
  EXPECT_DOUBLE_EQ(d[1], 5.0);
  ag_ob_delete_as(&ln);
  const double close[3] = {0, 0, 5e-7};
  // Points that differ by only 5e-7 count as coincident, so the line is refused and not built with
  // a tiny domain.
  EXPECT_EQ(ag_con_line(A, close, &ln), -3);

  AG_CURVE *crv = nullptr;
  const double same[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // Three equal points shrink to a single one after duplicates are dropped, which is a different
  // refusal from a count of zero (-2) or a negative count (-3).
  EXPECT_EQ(ag_con_polyline(3, same, &crv), -4);
  EXPECT_EQ(ag_con_polyline(0, same, &crv), -2);
  EXPECT_EQ(ag_con_polyline(-1, same, &crv), -3);
  EXPECT_EQ(crv, nullptr);
  const double two[6] = {0, 0, 0, 1, 2, 2};
  ASSERT_EQ(ag_con_polyline(2, two, &crv), 0);
  EXPECT_EQ(crv->nbs, 1);
  // m is the degree and n the index of the last control point, so two points give n = 1.
  EXPECT_EQ(crv->bs0->m, 1);
  EXPECT_EQ(crv->bs0->n, 1);
  ag_ob_delete_as(&crv);
  // Repeated points are dropped, the rest kept in order.
  const double dup[15] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0};
  ASSERT_EQ(ag_con_polyline(5, dup, &crv), 0);
  // The five points hold two adjacent duplicates, leaving three, hence n = 2.
  EXPECT_EQ(crv->bs0->n, 2);
  double e[2];
  ag_domain(crv, e);
  std::vector<double> end = EntryEval(crv, e[1]);
  // The comparison is exact: the last input point must come through without rounding.
  EXPECT_EQ(end, (std::vector<double>{1, 1, 0}));
  ag_ob_delete_as(&crv);
}

// A ratio below one half gives an ellipse, one half a parabola and more a hyperbola. The valid
// range is open at both ends: 1 and NAN are refused with -3, 0 and negative ratios with -4. NAN
// needs its own row because it fails ordinary range comparisons.
TEST(EntryCurves, ConicRatios) {
  const double P0[3] = {0, 0, 0}, T[3] = {1, 2, 0}, P1[3] = {3, 0, 0};
  struct Row {
    double rho;
    int code, ctype;
  } rows[] = {{0.5, 0, AG_PARABOLA}, {0.5 + 1e-15, 0, AG_PARABOLA}, {0.7, 0, AG_HYPERBOLA},
              {0.25, 0, AG_ELLIPSE}, {1.0, -3, 0},                  {NAN, -3, 0},
              {0.0, -4, 0},          {-0.5, -4, 0}};
  for (const Row &r : rows) {
    AG_SPLINE *bs = nullptr;
    ASSERT_EQ(ag_con_conic(P0, T, P1, r.rho, &bs), r.code) << r.rho;
    if (r.code != 0) {
      EXPECT_EQ(bs, nullptr);
      continue;
    }
    EXPECT_EQ(bs->ctype, r.ctype);
    // A ratio within rounding of one half is snapped to it, so the row 0.5 + 1e-15 is checked
    // against 0.5.
    const double rho = r.ctype == AG_PARABOLA ? 0.5 : r.rho;
    if (r.ctype == AG_PARABOLA) {
      // Exact on purpose: the snapped ratio must give weight 1 itself, not the slightly larger
      // value that rho / (1 - rho) would yield for 0.5 + 1e-15.
      EXPECT_EQ(MiddleWeight(bs), 1.0);
    } else {
      // Ratio 0.7 gives weight 0.7 / 0.3, about 2.33, and ratio 0.25 gives 0.25 / 0.75, a third.
      EXPECT_NEAR(MiddleWeight(bs), rho / (1 - rho), 1e-15);
    }
    // The shoulder: the point at the middle of the domain divides the line
    // from the chord's middle to T in the ratio rho.
    double d[2];
    ag_domain(bs, d);
    std::vector<double> S = EntryEval(bs, 0.5 * (d[0] + d[1]));
    // The chord's middle is (1.5, 0) and T is (1, 2), so ratio 0.7 puts the shoulder at (0.3 * 1.5
    // + 0.7, 1.4) = (1.15, 1.4).
    EXPECT_NEAR(S[0], (1 - rho) * 1.5 + rho * 1.0, 1e-12);
    EXPECT_NEAR(S[1], rho * 2.0, 1e-12);
    ag_ob_delete_as(&bs);
  }
}

TEST(EntryCurves, ConicThroughShoulder) {
  // S = M + 0.4 (T - M), M the chord's middle: the shoulder of the conic
  // of ratio 0.4, met at the middle of the domain.
  const double P0[3] = {0, 0, 0}, T[3] = {1, 2, 0}, P1[3] = {3, 0, 0}, S[3] = {1.3, 0.8, 0};
  AG_SPLINE *bs = nullptr, *by_rho = nullptr;
  ASSERT_EQ(ag_con_conic_pt(P0, T, P1, S, &bs), 0);
  double d[2];
  ag_domain(bs, d);
  std::vector<double> M = EntryEval(bs, 0.5 * (d[0] + d[1]));
  EXPECT_NEAR(M[0], 1.3, 1e-12);
  EXPECT_NEAR(M[1], 0.8, 1e-12);
  ASSERT_EQ(ag_con_conic(P0, T, P1, 0.4, &by_rho), 0);
  // Both entries must arrive at the same conic: ratio 0.4 recovered from S gives the weight 0.4 /
  // 0.6 that the ratio entry computes directly.
  EXPECT_NEAR(MiddleWeight(bs), MiddleWeight(by_rho), 1e-12);
  EXPECT_EQ(bs->ctype, AG_ELLIPSE);
  ag_ob_delete_as(&by_rho);
  ag_ob_delete_as(&bs);
  // This T lies on the chord from P0 to P1, so the three points span no plane and the conic is
  // refused.
  const double flat[3] = {1, 0, 0};
  EXPECT_EQ(ag_con_conic_pt(P0, flat, P1, S, &bs), -3);
  EXPECT_EQ(bs, nullptr);
}

TEST(EntryCurves, PointListCounts) {
  const double pts[6] = {0, 1, 2, 3, 4, 5};
  // The pointer starts as a non-null dummy so that the null checks below prove that a refusal
  // writes the output argument, not merely leaves it alone.
  AG_CP_LIST *list = reinterpret_cast<AG_CP_LIST *>(1);
  EXPECT_EQ(ag_con_cp_list(3, 0, pts, &list), -1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ag_con_cp_list(AG_BS_MAX_DIM + 1, 1, pts, &list), -1);
  EXPECT_EQ(list, nullptr);
  ASSERT_EQ(ag_con_cp_list(2, 3, pts, &list), 0);
  EXPECT_EQ(list->n, 3);
  // cpn is the last point of the list, here (4, 5).
  EXPECT_EQ(list->cpn->P[1], 5.0);
  ag_ob_delete_as(&list);
}

TEST(EntryPrimitives, PlaneRefusals) {
  const double A[3] = {0, 0, 0}, B[3] = {2, 0, 0}, C[3] = {0, 3, 0}, D[3] = {4, 0, 0};
  AG_SURFACE *s = nullptr;
  // Three points on one line are refused with -4, two coinciding points with -3.
  EXPECT_EQ(ag_con_plane(A, B, D, &s), -4);
  EXPECT_EQ(ag_con_plane(A, A, C, &s), -3);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(ag_con_plane(A, B, C, &s), 0);
  double P[3];
  double d[4];
  ag_domain(s, d);
  // The upper end of the domain in both parameters is the corner opposite A, at B + C - A = (2, 3,
  // 0).
  ag_eval2_0(d[2], d[3], s, P);
  EXPECT_NEAR(ag_v_dist(P, std::vector<double>{2, 3, 0}.data(), 3), 0.0, 1e-14);
  ag_ob_delete_as(&s);
}

TEST(EntryPrimitives, ConeRadii) {
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 2};
  AG_OB *ob = nullptr;
  EXPECT_EQ(ag_con_cone(B, T, 1.0, -1.0, 0, &ob), -4);
  EXPECT_EQ(ag_con_cone(B, T, 0.0, -1.0, 0, &ob), -3);  // before the top radius
  EXPECT_EQ(ag_con_cone(B, B, 1.0, 0.5, 0, &ob), -5);
  EXPECT_EQ(ob, nullptr);
  ASSERT_EQ(ag_con_cone(B, T, 1.0, 0.0, 0, &ob), 0);
  // Without capping the result is a bare surface, with capping a shell, which is why the output is
  // a generic object whose type has to be asked for before it is cast.
  ASSERT_EQ(ag_type(ob), AG_ID_SURFACE);
  // Pointed: the whole top line of the surface is the apex.
  double d[4], P[3];
  ag_domain(ob, d);
  int apex = 0;
  for (double u : {d[0], 0.5 * (d[0] + d[2]), d[2]})
    for (double v : {d[1], d[3]}) {
      ag_eval2_0(u, v, ob, P);
      apex += ag_v_dist(P, T, 3) < 1e-12;
    }
  // Six points are sampled, three along u on each of the two v sides. Exactly three at T means
  // that one side has collapsed and the other has not.
  EXPECT_EQ(apex, 3);
  ag_ob_delete(&ob);
}

TEST(EntryPrimitives, CylinderZeroRadiusAndCappingFailure) {
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 2};
  AG_OB *ob = nullptr;
  EXPECT_EQ(ag_con_cylinder(B, T, -0.0, 1, &ob), -2);
  EXPECT_EQ(ag_con_cylinder(B, B, 1.0, 1, &ob), -3);
  ASSERT_EQ(ag_con_cylinder(B, T, 1.0, 1, &ob), 0);
  EXPECT_EQ(ag_type(ob), AG_ID_SHELL);
  EXPECT_EQ(((AG_SHELL *)ob)->outer, 1);
  ag_ob_delete(&ob);
  // Each allocation in turn fails: a code of 1 always comes with the open
  // surface, 0 with the capped shell, a failure with nothing.
  bool fired = true, weaker = false;
  // The loop ends at the first run in which no failure fired, that is, once nth exceeds the number
  // of allocations made. Beyond 400 only every seventh is tried, to keep the run time down.
  for (int nth = 1; fired && nth < 20000; nth += (nth < 400 ? 1 : 7)) {
    int rc;
    {
      MallocFailure fail(nth);
      rc = ag_con_cylinder(B, T, 1.0, 1, &ob);
      // The flag has to be read inside the block, since the failure object is gone after it.
      fired = fail.fired();
    }
    if (rc == 1) {
      weaker = true;
      EXPECT_EQ(ag_type(ob), AG_ID_SURFACE) << nth;
    } else if (rc == 0) {
      EXPECT_EQ(ag_type(ob), AG_ID_SHELL) << nth;
    } else {
      EXPECT_EQ(ob, nullptr) << nth;
    }
    ag_ob_delete(&ob);
  }
  // At least one failure must have hit the capping after the surface was finished. Otherwise the
  // fallback to the open surface was never exercised.
  EXPECT_TRUE(weaker);
}

TEST(EntryPrimitives, BoxExtentsByAxis) {
  AG_SHELL *sh = nullptr;
  const double origin[3] = {0, 0, 0}, corner[3] = {1, 1, 1};
  // Extents are signed and measured from the corner. One that is zero or too small is reported by
  // axis: -4 for z, -5 for y, -6 for x; all three zero give -3.
  struct Row {
    const double *corner;
    double E[3];
    int code;
  } rows[] = {{origin, {1, 1, -1}, 0}, {corner, {-2, 3, 1}, 0}, {corner, {1, 0, 1}, -5},
              {corner, {0, 1, 1}, -6},  {corner, {1, 1, 0}, -4},  {origin, {0, 0, 0}, -3},
              {origin, {1, 1, 1e-7}, -4}};
  for (const Row &r : rows) {
    ASSERT_EQ(ag_con_box_xyz(r.corner, r.E, &sh), r.code) << r.E[0] << r.E[1] << r.E[2];
    if (r.code != 0) {
      EXPECT_EQ(sh, nullptr);
      continue;
    }
    double lo[3], hi[3];
    ag_box_get(sh, lo, hi);
    for (int k = 0; k < 3; k++) {
      // A negative extent grows the box to the other side: from (1, 1, 1) with (-2, 3, 1) it spans
      // (-1, 1, 1) to (1, 4, 2), of volume 6.
      EXPECT_NEAR(lo[k], fmin(r.corner[k], r.corner[k] + r.E[k]), 1e-14);
      EXPECT_NEAR(hi[k], fmax(r.corner[k], r.corner[k] + r.E[k]), 1e-14);
    }
    EXPECT_NEAR(EntryMeshVolume(sh), fabs(r.E[0] * r.E[1] * r.E[2]), 1e-9);
    ag_ob_delete_as(&sh);
  }
}

TEST(EntryPrimitives, ExtrusionAgainstTheNormal) {
  AG_SURFACE *s = nullptr;
  const double A[3] = {0, 0, 0}, B[3] = {2, 0, 0}, C[3] = {0, 1, 0};
  ASSERT_EQ(ag_con_plane(A, B, C, &s), 0);  // normal +z
  for (double sign : {1.0, -1.0}) {
    const double V[3] = {0, 0, 3 * sign};
    AG_SHELL *sh = nullptr;
    ASSERT_EQ(ag_face_from_ob_dir(s, V, &sh), 0);
    // The bottom face lies in z = 0; its oriented normal agrees with V.
    int bottoms = 0;
    // The faces form a ring, so the walk stops when the next face is the first one again.
    for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
      double lo[3], hi[3];
      ag_box_get(f->srf, lo, hi);
      // Both bounds are needed. Side faces reach from z = 0 up to 3 or down to -3, so one of their
      // bounds is zero in either case; only the bottom has both at zero.
      if (fabs(hi[2]) > 1e-12 || fabs(lo[2]) > 1e-12) continue;
      bottoms++;
      double d[4], N[3];
      ag_domain(f->srf, d);
      ag_eval2_nrm(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), f->srf, 1, N);
      if (f->flipnorm) ag_v_scale(-1.0, N, N, 3);
      EXPECT_GT(ag_v_dot(N, V, 3), 0.0) << sign;
      // The plane's own normal is +z, so extruding towards -z has to set the face's flip flag
      // while the surface stays as it was.
      EXPECT_EQ(f->flipnorm, sign < 0 ? 1 : 0);
    }
    EXPECT_EQ(bottoms, 1);
    EXPECT_NEAR(EntryMeshVolume(sh), 6.0, 1e-9);
    ag_ob_delete_as(&sh);
  }
  // An extrusion too short to build fails with checking on or off.
  for (bool on : {true, false}) {
    EntryCheckState state(on);
    const double tiny[3] = {0, 0, 1e-7};
    AG_SHELL *sh = nullptr;
    EXPECT_EQ(ag_face_from_ob_dir(s, tiny, &sh), -6);
    EXPECT_EQ(sh, nullptr);
  }
  const double flat[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
  AG_SHELL *sh = nullptr;
  // A direction within the plane sweeps no volume and is refused with -5, a zero direction with
  // -3.
  EXPECT_EQ(ag_face_from_ob_dir(s, flat, &sh), -5);
  EXPECT_EQ(ag_face_from_ob_dir(s, zero, &sh), -3);
  // The extrusions above leave the source surface with the caller: s is reused for each of them
  // and is deleted here.
  ag_ob_delete_as(&s);
}

TEST(EntryPrimitives, BoxFromBaseAndHeight) {
  const double P0[3] = {0, 0, 0}, P1[3] = {2, 0, 0}, P2[3] = {2, 3, 0}, P3[3] = {0, 3, 0};
  const double H[3] = {0, 0, 1.5}, zero[3] = {0, 0, 0};
  AG_SHELL *sh = nullptr;
  EXPECT_EQ(ag_con_box(P0, P1, P2, P3, zero, &sh), -3);
  // Three equal base corners leave no area, which is a different refusal from a zero height.
  EXPECT_EQ(ag_con_box(P0, P0, P0, P3, H, &sh), -4);
  ASSERT_EQ(ag_con_box(P0, P1, P2, P3, H, &sh), 0);
  EXPECT_NEAR(EntryMeshVolume(sh), 9.0, 1e-9);
  ag_ob_delete_as(&sh);
}

TEST(EntryPrimitives, TorusAndTubeCodes) {
  AG_SURFACE *s = nullptr;
  const double tiny[3] = {0, 0, 1e-7};
  EXPECT_EQ(ag_con_torus(kO, kZ, 0.0, 1.0, &s), -2);
  EXPECT_EQ(ag_con_torus(kO, tiny, 2.0, 1.0, &s), -3);
  ASSERT_EQ(ag_con_torus(kO, kZ, 2.0, 1.0, &s), 0);
  // Major radius a + b = 3: the outer rim at 4, the inner at 2.
  double lo[3], hi[3];
  ag_box_get(s, lo, hi);
  EXPECT_NEAR(hi[2], 1.0, 1e-9);
  // Only a lower bound is asked for in x: the box must reach the outer rim but may extend past it.
  EXPECT_GE(hi[0], 4.0 - 1e-9);
  ag_ob_delete_as(&s);
  AG_SHELL *sh = nullptr;
  EXPECT_EQ(ag_con_tube(kO, kZ, 0.0, 0.1, 0, &sh), -2);
  EXPECT_EQ(ag_con_tube(kO, kO, 1.0, 0.1, 0, &sh), -3);
  // The height is the length of the axis vector, here 1. With radius 1 and thickness 0.25 the
  // outer radius is 1.25, whose square is the 1.5625 below.
  ASSERT_EQ(ag_con_tube(kO, kZ, 1.0, 0.25, 7, &sh), 0);
  // The wall: pi ((r + t)^2 - r^2) h.
  EXPECT_NEAR(EntryMeshVolume(sh), AG_PI * (1.5625 - 1.0), 0.01 * AG_PI * 0.5625);
  ag_ob_delete_as(&sh);
}

TEST(EntryPrimitives, SolidVolumes) {
  const double B[3] = {1, 1, 0}, T[3] = {1, 1, 2};
  struct Row {
    // All three solids come from the cone entry, the cylinder as the case of equal radii. The
    // frustum row is pi h (r0^2 + r0 r1 + r1^2) / 3 with h = 2. Volumes are measured on a mesh of
    // flat facets, hence the tolerance of one percent.
    const char *name;
    double r0, r1, volume;
  } rows[] = {{"cylinder", 1.0, 1.0, AG_PI * 2.0},
              {"frustum", 1.0, 0.5, AG_PI * 2.0 * (1.0 + 0.5 + 0.25) / 3.0},
              {"cone", 1.0, 0.0, AG_PI * 2.0 / 3.0}};
  for (const Row &r : rows) {
    AG_OB *ob = nullptr;
    ASSERT_EQ(ag_con_cone(B, T, r.r0, r.r1, 1, &ob), 0) << r.name;
    ASSERT_EQ(ag_type(ob), AG_ID_SHELL) << r.name;
    EXPECT_NEAR(EntryMeshVolume(ob), r.volume, 0.01 * r.volume) << r.name;
    ag_ob_delete(&ob);
  }
  AG_SURFACE *torus = nullptr;
  ASSERT_EQ(ag_con_torus(kO, kZ, 2.0, 1.0, &torus), 0);
  // The torus volume is 2 pi^2 R r^2 with R = 3, the sum of the two radii passed, and r = 1.
  const double tv = 2 * AG_PI * AG_PI * 3.0 * 1.0;
  EXPECT_NEAR(EntryMeshVolume(torus), tv, 0.01 * tv);
  ag_ob_delete_as(&torus);
  AG_SHELL *ball = ag_sh_conic(kX, 1.5);
  ASSERT_NE(ball, nullptr);
  const double bv = 4.0 / 3.0 * AG_PI * 1.5 * 1.5 * 1.5;
  EXPECT_NEAR(EntryMeshVolume(ball), bv, 0.01 * bv);
  ag_ob_delete_as(&ball);
}

/* The point of a face's surface at its outer loop's p-curve at t. */
std::vector<double> LoopPoint(AG_FACE *f, double t) {
  // Follows t through the p-curve to (u, v) and from there to the surface. Only the loop's first
  // tedge is used, which suffices for the sphere's one-tedge loop checked below.
  double uv[2];
  ag_eval1_0(t, f->ob->te0->pedge, uv);
  std::vector<double> P(3);
  ag_eval2_0(uv[0], uv[1], f->srf, P.data());
  return P;
}

TEST(EntrySphere, TableAndSeam) {
  // A null centre and a radius of 0 return the table's sphere as stored, centred on the origin
  // with radius sqrt(2).
  AG_SHELL *sh = ag_sh_conic(nullptr, 0.0);
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(ag_check(sh), 0);
  EXPECT_EQ(sh->outer, 1);
  AG_FACE *fa = sh->f, *fb = fa->next;
  ASSERT_NE(fb, fa);
  EXPECT_EQ(fb->next, fa);
  // Unscaled: the first control row carries the table's weights.
  const double w[9] = {1, 0.9238795325112867, 1, 0.7071067811865476, 1, 0.7071067811865476, 1,
                       0.9238795325112867, 1};
  for (int j = 0; j < 9; j++) {
    AG_SNODE *nd = ag_snode_at(fa->srf, 0, j);
    // Exact equality, because the table's values must arrive untouched by any scaling.
    EXPECT_EQ(nd->Pw[3], w[j]) << j;
    EXPECT_EQ(nd->Pw[2], 1.0) << j;
  }
  EXPECT_EQ(fa->srf->stype, AG_SRF_SPHERE);
  // One seam: twins, only A carries the 3D curve.
  AG_TEDGE *ta = fa->ob->te0, *tb = fb->ob->te0;
  EXPECT_EQ(ta->twin, tb);
  EXPECT_EQ(tb->twin, ta);
  EXPECT_NE(ta->edge, nullptr);
  EXPECT_EQ(tb->edge, nullptr);
  EXPECT_EQ(tb->revedge, 1);
  EXPECT_EQ(ta->next, ta);
  // Both loops run on the seam, A's at t and B's at -t: the surfaces at
  // the loops' points are the seam's points at the same parameters.
  EXPECT_NEAR(ta->pe_tol, sqrt(2.0) * 0.001414213562373095, 1e-18);
  EXPECT_EQ(tb->pe_tol, ta->pe_tol);
  for (int k = 0; k <= 160; k++) {
    const double t = 8.0 * k / 160;
    std::vector<double> S = EntryEval(ta->edge, t), A = LoopPoint(fa, t), Bp = LoopPoint(fb, -t);
    // Every twentieth sample falls on a whole t (20 steps of 0.05). The three curves must agree
    // more closely there than in between.
    const double at_ends = k % 20 == 0 ? 1e-12 : 1e-10;
    EXPECT_LE(ag_v_dist(S.data(), A.data(), 3), at_ends) << t;
    EXPECT_LE(ag_v_dist(S.data(), Bp.data(), 3), at_ends) << t;
    // Each of the three points is also measured against the sphere itself, since points that agree
    // with one another could still all lie off it.
    EXPECT_NEAR(ag_v_len(A.data(), 3), sqrt(2.0), 1e-12) << t;
    EXPECT_NEAR(ag_v_len(Bp.data(), 3), sqrt(2.0), 1e-12) << t;
    EXPECT_NEAR(ag_v_len(S.data(), 3), sqrt(2.0), 1e-12) << t;
  }
  // Every point of both patches lies at the table radius.
  for (AG_FACE *f : {fa, fb}) {
    double d[4], P[3];
    ag_domain(f->srf, d);
    for (int i = 0; i <= 10; i++)
      for (int j = 0; j <= 30; j++) {
        ag_eval2_0(d[0] + (d[2] - d[0]) * i / 10, d[1] + (d[3] - d[1]) * j / 30, f->srf, P);
        EXPECT_NEAR(ag_v_len(P, 3), sqrt(2.0), 1e-12 * 1.5);
      }
  }
  ag_ob_delete_as(&sh);
}

TEST(EntrySphere, RadiusSignAndPlacement) {
  const double c[3] = {1, -2, 3};
  struct Row {
    const double *centre;
    // The sign of the radius selects the orientation, not the size: -2 gives a sphere of radius 2
    // with outer = -1 and both faces flipped.
    double radius, expect;
    int outer;
  } rows[] = {{nullptr, -2.0, 2.0, -1}, {c, 0.5, 0.5, 1}, {kO, 3.0, 3.0, 1}};
  for (const Row &r : rows) {
    AG_SHELL *sh = ag_sh_conic(r.centre, r.radius);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->outer, r.outer);
    const double *at = r.centre ? r.centre : kO;
    for (AG_FACE *f : {sh->f, sh->f->next}) {
      EXPECT_EQ(f->flipnorm, r.outer < 0 ? 1 : 0);
      double d[4], P[3];
      ag_domain(f->srf, d);
      for (int k = 0; k <= 20; k++) {
        // The samples run along the patch's diagonal, u rising while v falls, so that both
        // parameters vary in a single loop.
        ag_eval2_0(d[0] + (d[2] - d[0]) * k / 20, d[1] + (d[3] - d[1]) * (20 - k) / 20, f->srf,
                   P);
        EXPECT_NEAR(ag_v_dist(P, at, 3), r.expect, 1e-12 * 4 * r.expect);
      }
    }
    ag_ob_delete_as(&sh);
  }
}

TEST(EntrySphere, FailedAllocationsLeaveNothing) {
  bool fired = true;
  for (int nth = 1; fired && nth < 5000; nth++) {
    AG_SHELL *sh;
    {
      MallocFailure fail(nth);
      sh = ag_sh_conic(nullptr, 1.0);
      fired = fail.fired();
    }
    // A shell may still be returned although an allocation failed. It then has to be a valid one,
    // not a half-built one.
    if (sh) {
      EXPECT_EQ(ag_check(sh), 0) << nth;
    }
    ag_ob_delete_as(&sh);
  }
  // Proves that the loop ended because nth passed the last allocation and not because it reached
  // its limit, so each allocation has been made to fail once.
  EXPECT_FALSE(fired);
}

TEST(EntrySurfaces, FourCornerOrders) {
  const double P0[3] = {0, 0, 0}, P1[3] = {2, 0, 0}, P2[3] = {2, 1, 0}, P3[3] = {0, 1, 0};
  AG_SURFACE *in_order = nullptr, *bow_tie = nullptr;
  ASSERT_EQ(ag_con_srf_4pt(P0, P1, P2, P3, &in_order), 0);
  ASSERT_EQ(ag_con_srf_4pt(P0, P1, P3, P2, &bow_tie), 0);
  // The second call lists the last two corners in crossed order. The entry has to untangle them
  // and build the same surface as from the corners in sequence.
  EXPECT_EQ(ag_compare(in_order, bow_tie), 0);
  ag_ob_delete_as(&in_order);
  ag_ob_delete_as(&bow_tie);
  // P1 = P0: a triangle with one collapsed side.
  AG_SURFACE *tri = nullptr;
  ASSERT_EQ(ag_con_srf_4pt(P0, P0, P2, P3, &tri), 0);
  // The sum accepts a pole in either parameter direction, since the test does not fix which side
  // collapses.
  EXPECT_NE(tri->poleu + tri->polev, 0);
  ag_ob_delete_as(&tri);
  // With only two distinct corners among the four there is no triangle left, so both calls are
  // refused, wherever the repeated corner stands.
  EXPECT_EQ(ag_con_srf_4pt(P0, P1, P0, P0, &tri), -3);
  EXPECT_EQ(ag_con_srf_4pt(P0, P0, P0, P3, &tri), -3);
  EXPECT_EQ(tri, nullptr);
}

}  // namespace
