/* test_pcrv_fit.cpp: the conic fitter on circular arcs (a quarter circle
 * is one exact span), parameter curves mapped onto planes (exact lines)
 * and onto offset spheres (at r + d from the centre), and the fitters'
 * direction flag left clear. */
#include <gtest/gtest.h>
#include <math.h>

#include <array>

#include "offset_util.h"

namespace {

int circle_cb(double t, void *, double *P, double *T) {
  P[0] = cos(t);
  P[1] = sin(t);
  P[2] = 0;
  if (T) {
    T[0] = -sin(t);
    T[1] = cos(t);
    T[2] = 0;
  }
  return 0;
}
int still_cb(double, void *, double *P, double *T) {
  P[0] = P[1] = P[2] = 1.0;
  if (T) {
    T[0] = 1;
    T[1] = T[2] = 0;
  }
  return 0;
}

/* The largest |radius - 1| of the conic spline's points. */
double CircleError(AG_SPLINE *bs) {
  double worst = 0;
  AG_CURVE *c = ag_crv_from_bs_copy(bs);
  double dom[2] = {*c->bs0->node0->t, *c->bs0->prev->noden->t};
  for (int k = 0; k <= 200; k++) {
    double P[3] = {0, 0, 0};
    ag_eval_crv_pt(dom[0] + (dom[1] - dom[0]) * k / 200.0, c, P);
    worst = fmax(worst, fabs(hypot(P[0], P[1]) - 1.0));
  }
  AG_OB *o = c;
  ag_ob_delete(&o);
  return worst;
}

/* Spans of nonzero length. */
int LiveSpans(const AG_SPLINE *bs) {
  int k = 0;
  for (AG_CNODE *n = bs->node0; n && n != bs->noden; n = n->next)
    if (*n->next->t > *n->t) k++;
  return k;
}

/* The middle weight of the first span of a rational quadratic. */
double MiddleWeight(AG_SPLINE *bs) { return bs->node0->next->Pw[bs->dim]; }

TEST(CncFit, QuarterCircleIsOneExactSpan) {
  int err = -1;
  AG_SPLINE *bs = ag_cnc_fit_fn(0.0, AG_PI / 2, circle_cb, nullptr, nullptr, 1e-6, &err);
  ASSERT_TRUE(bs);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(bs->n, 1);
  EXPECT_EQ(bs->m, 2);
  const double w = MiddleWeight(bs);
  EXPECT_NEAR(w, 0.7071067811865476, 1e-12);
  EXPECT_LE(CircleError(bs), 1e-12);
  EXPECT_EQ(ag_pcrv_fit_rev(), 0);
  ag_db_bs(&bs);
}

TEST(CncFit, HalfCircleIsTwoQuarterSpans) {
  int err = -1;
  AG_SPLINE *bs = ag_cnc_fit_fn(0.0, AG_PI, circle_cb, nullptr, nullptr, 1e-6, &err);
  ASSERT_TRUE(bs);
  EXPECT_EQ(LiveSpans(bs), 2);
  EXPECT_LE(CircleError(bs), 1e-9);
  ag_db_bs(&bs);
  // Backwards, the fit runs from the point at t0 and leaves the flag clear.
  bs = ag_cnc_fit_fn(AG_PI / 2, 0.0, circle_cb, nullptr, nullptr, 1e-6, &err);
  ASSERT_TRUE(bs);
  double P[3];
  ag_bs_end_pt(bs, 0, P);
  EXPECT_NEAR(P[1], 1.0, 1e-12);
  EXPECT_EQ(ag_pcrv_fit_rev(), 0);
  ag_db_bs(&bs);
}

TEST(CncFit, CoincidentSamplesGiveNone) {
  int err = -1;
  EXPECT_EQ(ag_cnc_fit_fn(0.0, 1.0, still_cb, nullptr, nullptr, 1e-6, &err), nullptr);
}

/* A (u, v) spline of degree m through the points (as control points). */
AG_SPLINE *UvSpline(const std::vector<std::array<double, 2>> &pts, int m) {
  const int n = (int)pts.size() - m;
  AG_SPLINE *bs = ag_bld_bs_kn(2, nullptr, nullptr, 0, m, n, 0, 0, 1);
  if (!bs) return nullptr;
  AG_CNODE *node = bs->node0;
  for (size_t k = 0; k < pts.size() && node; k++, node = node->next) {
    node->Pw[0] = pts[k][0];
    node->Pw[1] = pts[k][1];
  }
  return bs;
}

TEST(PcrvFit, DegreeOneSpanOnAPlaneIsAnExactLineMovedAlongTheNormal) {
  const double P0[3] = {0, 0, 2}, P1[3] = {4, 0, 2}, P2[3] = {0, 3, 2};
  SurfPtr S(ag_srf_pln_3pt(P0, P1, P2));
  ASSERT_TRUE(S);
  double dom[4];
  ag_srf_domain(S.get(), dom);
  const double a[3] = {dom[0] + 0.1 * (dom[2] - dom[0]), dom[1] + 0.2 * (dom[3] - dom[1]), 0};
  const double b[3] = {dom[0] + 0.8 * (dom[2] - dom[0]), dom[1] + 0.7 * (dom[3] - dom[1]), 0};
  AG_SPLINE *line = ag_bld_line_bs(a, b, 2);
  ASSERT_TRUE(line);
  double Q[3], N[3];
  ag_srf_mid_nrm(S.get(), Q, N);
  int err = -1;
  AG_CURVE *c = ag_pcrv_fit(line, S.get(), 1e-6, 0.75, &err);
  ASSERT_TRUE(c);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(c->nbs, 1);
  EXPECT_EQ(c->bs0->m, 1);
  double E[3], A[3];
  ag_crv_end_pt(c, 0, E);
  ag_eval_srf_pt(a[0], a[1], S.get(), A);
  ag_v_add_s(A, 0.75, N, A, 3);
  EXPECT_LE(ag_v_dist(E, A, 3), 1e-12);
  EXPECT_EQ(ag_pcrv_fit_rev(), 0);
  AG_OB *o = c;
  ag_ob_delete(&o);
  ag_db_bs(&line);
}

TEST(PcrvFit, CurveOnAnOffsetSphereStaysAtTheOffsetRadius) {
  const double C[3] = {0.5, 0, -1}, r = 2.0;
  SurfPtr S(MakeSphere(C, r));
  ASSERT_TRUE(S);
  double dom[4];
  ag_srf_domain(S.get(), dom);
  auto at = [&](double s, double t) {
    return std::array<double, 2>{dom[0] + s * (dom[2] - dom[0]), dom[1] + t * (dom[3] - dom[1])};
  };
  AG_SPLINE *uv = UvSpline({at(0.1, 0.2), at(0.3, 0.6), at(0.6, 0.4), at(0.85, 0.7)}, 3);
  ASSERT_TRUE(uv);
  for (double d : {0.4, -0.6}) {
    const double tol = 1e-5;
    int err = -1;
    AG_CURVE *c = ag_pcrv_fit(uv, S.get(), tol, d, &err);
    ASSERT_TRUE(c);
    EXPECT_EQ(err, 0);
    // Offset points by the surface's own normal side.
    double P[3], Su[3], Sv[3], N[3], X[3];
    ag_eval_srf_d1(at(0.5, 0.5)[0], at(0.5, 0.5)[1], S.get(), P, Su, Sv);
    ag_v_cross(Su, Sv, N);
    ag_v_sub(P, C, X, 3);
    const double rr = r + (ag_v_dot(N, X, 3) > 0 ? d : -d);
    double t0 = *c->bs0->node0->t, t1 = *c->bs0->prev->noden->t, worst = 0;
    for (int k = 0; k <= 300; k++) {
      double Q[3];
      ag_eval_crv_pt(t0 + (t1 - t0) * k / 300.0, c, Q);
      worst = fmax(worst, fabs(ag_v_dist(Q, C, 3) - rr));
    }
    EXPECT_LE(worst, tol) << d;
    EXPECT_EQ(ag_pcrv_fit_rev(), 0);
    AG_OB *o = c;
    ag_ob_delete(&o);
  }
  ag_db_bs(&uv);
}

/* The image callback on the offset of polynomial bases over several spans
 * (C2 at their knots, so that the offset is C1 there), of degrees 3 and 4
 * and bicubic (the bicubic's evaluation is its own): the point is the
 * exact offset point of the curve's (u, v), and the unit tangent is the
 * direction of its central difference along the curve, at parameters on
 * and between the base's knots. */
TEST(PcrvFit, OffsetImageCallbackOnASplineBase) {
  auto height = [](int i, int j) {
    const double x = 0.4 * i, y = 0.4 * j;
    return std::vector<double>{x, y, 0.3 * sin(1.7 * x) * cos(1.1 * y) + 0.1 * x * y};
  };
  for (int mv : {4, 3}) {
    SCOPED_TRACE(mv);
    SurfPtr S(ReadSurface(GridSpec(3, 3, mv, {0, 0.5, 1, 2}, {0, 1, 2}, height)).release());
    ASSERT_TRUE(S);
    // A straight (u, v) line from (0, 0.5) to (2, 1.5): it crosses the u
    // knots 0.5 and 1 at t = 0.25 and 0.5, the v knot 1 at 0.5 too.
    const double a[3] = {0.0, 0.5, 0}, b[3] = {2.0, 1.5, 0};
    AG_SPLINE *uv = ag_bld_line_bs(a, b, 2);
    ASSERT_TRUE(uv);
    double dom[2];
    ASSERT_EQ(ag_bs_domain(uv, dom), 0);
    for (double d : {0.25, -0.4}) {
      AG_PCRV_FIT_CB cb = {uv, S.get(), d};
      AG_SRF_OFF_REC rec = {d, S.get()};
      for (double s : {0.1, 0.25, 0.37, 0.5, 0.83}) {
        SCOPED_TRACE(s);
        const double t = dom[0] + s * (dom[1] - dom[0]), h = 1e-6 * (dom[1] - dom[0]);
        double P[3], T[3], X[3], Xa[3], Xb[3], uvt[3];
        ASSERT_EQ(ag_pcrv_off_eval_cb(t, &cb, P, T), 0);
        ASSERT_GE(ag_eval_crv_pt(t, uv, uvt), 0);
        ASSERT_EQ(ag_srf_off_pt(uvt[0], uvt[1], &rec, X), 0);
        EXPECT_LT(ag_v_dist(P, X, 3), 1e-13);
        ASSERT_GE(ag_eval_crv_pt(t - h, uv, uvt), 0);
        ASSERT_EQ(ag_srf_off_pt(uvt[0], uvt[1], &rec, Xa), 0);
        ASSERT_GE(ag_eval_crv_pt(t + h, uv, uvt), 0);
        ASSERT_EQ(ag_srf_off_pt(uvt[0], uvt[1], &rec, Xb), 0);
        double D[3];
        ag_v_sub(Xb, Xa, D, 3);
        ASSERT_TRUE(ag_v_unit(D, 3));
        // (the difference straddles a jump of the third partials at a knot)
        EXPECT_LT(ag_v_dist(T, D, 3), 1e-6);
      }
    }
    ag_db_bs(&uv);
  }
}

/* The unit direction of a spline at its start (end 0) or end (end 1). */
void SplineEndTangent(AG_SPLINE *bs, int end, double *T) {
  AG_CPOINT D[2];
  double P[3] = {0, 0, 0};
  T[0] = T[1] = T[2] = 0.0;
  ag_frame_link2(D, D + 1, P, T);
  const double t = end ? *bs->noden->t : *bs->node0->t;
  ASSERT_GE(ag_eval_crv_w(t, 1, bs, D), 0);
  ASSERT_TRUE(ag_v_unit(T, 3));
}

/* A (u, v) polyline turning a corner at its inner knot, mapped onto a
 * bicubic's offset: the two knot intervals meet at the same point, but
 * the image turns there, and each fitted piece leaves the corner along its
 * own side's exact direction (the image of that side's (u', v') through
 * the offset's partials, from the derivative algebra), not the other's.
 * The pieces also stay within the tolerance of the exact image. */
TEST(PcrvFit, EachIntervalLeavesACornerAlongItsOwnSide) {
  SurfPtr S(ReadSurface(GridSpec(3, 3, 3, {0, 1, 2}, {0, 1, 2}, [](int i, int j) {
    const double x = 0.4 * i, y = 0.4 * j;
    return std::vector<double>{x, y, 0.3 * sin(1.7 * x) * cos(1.1 * y)};
  })).release());
  ASSERT_TRUE(S);
  const std::array<double, 2> A = {0.3, 0.4}, C = {1.1, 0.7}, E = {1.6, 1.7};
  AG_SPLINE *uv = UvSpline({A, C, E}, 1);
  ASSERT_TRUE(uv);
  const double tc = *uv->node0->next->t;  // the corner's knot
  const double tol = 1e-6;
  for (double d : {0.3, -0.2}) {
    SCOPED_TRACE(d);
    AG_SPLINE *work = ag_bs_copy(uv, nullptr, nullptr);
    int err = -1;
    AG_CURVE *c = ag_pcrv_fit(work, S.get(), tol, d, &err);
    ag_db_bs(&work);
    ASSERT_TRUE(c);
    OwnedOb keep(c);
    EXPECT_EQ(err, 0);
    // The exact one-sided directions at the corner: O_u u' + O_v v'
    // with the offset's partials at C (ag_fil_fit_entry).
    AG_FRAME_O3 F;
    AG_FRAME_O2 O;
    AG_DRV_NODE *f = ag_frame_init_o3(&F), *o = ag_frame_init_o2(&O);
    ASSERT_GE(ag_eval_srf(C[0], C[1], 2, 2, S.get(), f), 0);
    int status = 0;
    ASSERT_EQ(ag_fil_fit_entry(f, d, 0, o, 1, 1, &status), 0);
    double side[2][3];
    for (int k = 0; k < 2; k++) {
      const std::array<double, 2> &from = k ? C : A, &to = k ? E : C;
      ag_v_comb(to[0] - from[0], o->unext->P, to[1] - from[1], o->vnext->P, side[k], 3);
      ASSERT_TRUE(ag_v_unit(side[k], 3));
    }
    ASSERT_GT(ag_v_dist(side[0], side[1], 3), 0.1);  // a real corner
    // The piece ending at the corner and the one starting there.
    int ends = 0, starts = 0;
    AG_SPLINE *b = c->bs0;
    do {
      double T[3];
      if (fabs(*b->noden->t - tc) < 1e-12) {
        SplineEndTangent(b, 1, T);
        EXPECT_LT(ag_v_dist(T, side[0], 3), 1e-9);
        ends++;
      }
      if (fabs(*b->node0->t - tc) < 1e-12) {
        SplineEndTangent(b, 0, T);
        EXPECT_LT(ag_v_dist(T, side[1], 3), 1e-9);
        starts++;
      }
      b = b->next;
    } while (b != c->bs0);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(starts, 1);
    // Within the tolerance of the exact image, at the same parameter.
    AG_SRF_OFF_REC rec = {d, S.get()};
    double dom[2], worst = 0;
    ASSERT_EQ(ag_crv_domain(c, dom), 0);
    for (int k = 0; k <= 400; k++) {
      const double t = dom[0] + (dom[1] - dom[0]) * k / 400.0;
      double q[3], X[3], Q[3], s = t;
      ASSERT_GE(ag_eval_crv_pt(t, uv, q), 0);
      ASSERT_EQ(ag_srf_off_pt(q[0], q[1], &rec, X), 0);
      ASSERT_GE(ag_pt_crv_local(c, X, 32, &s), 0);
      ASSERT_GE(ag_eval_crv_pt(s, c, Q), 0);
      worst = fmax(worst, ag_v_dist(X, Q, 3));
    }
    EXPECT_LE(worst, tol);
  }
  ag_db_bs(&uv);
}

}  // namespace
