/* test_f_pairs.cpp: the planar and analytic face pairs.  Each test builds
 * the face-pair node and its crossing ring itself from the analytic
 * geometry (where each face's boundary crosses the other surface, with
 * its code and vertex id) and checks the twin edges against the exact
 * section: end points, parameter curves on both surfaces, side codes. */
#include <gtest/gtest.h>

#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_ffx_int.h"
#include "analytic_fixtures.h"
#include "test_f_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The surface description moved by (dx, dy, dz); rational points carry their weight last. */
SrfSpec Shifted(SrfSpec s, double dx, double dy, double dz) {
  const int stride = s.ratu || s.ratv ? 4 : 3;
  const double d[3] = {dx, dy, dz};
  for (size_t i = 0; i + 2 < s.pts.size(); i += stride)
    for (int k = 0; k < 3; k++)
      s.pts[i + k] += d[k] * (stride == 4 && (s.ratu < 0 || s.ratv < 0) ? s.pts[i + 3] : 1.0);
  s.box.clear();
  return s;
}

/* The surface description turned half a turn about the z axis (exactly:
 * x and y negated), which moves a circle's seam from angle 0 to pi. */
SrfSpec HalfTurn(SrfSpec s) {
  const int stride = s.ratu || s.ratv ? 4 : 3;
  for (size_t i = 0; i + 2 < s.pts.size(); i += stride) {
    s.pts[i] = -s.pts[i];
    s.pts[i + 1] = -s.pts[i + 1];
  }
  s.box.clear();
  return s;
}

/* Start and end of an edge's curve (own or twin's). */
void CurveEnds(AG_CURVE *c, double *S, double *E) {
  AG_SPLINE *first = c->bs0, *last = c->bs0->prev;
  ag_eval_crv_pt(*first->node0->t, first, S);
  ag_eval_crv_pt(*last->noden->t, last, E);
}

/* Largest distance between the p-curve's image on srf and the 3D curve
 * at n samples of the common parameter. */
double PcrvGap(AG_SURFACE *srf, AG_CURVE *pc, AG_CURVE *c3, int n) {
  double a = *pc->bs0->node0->t, b = *pc->bs0->prev->noden->t, worst = 0.0;
  for (int i = 0; i <= n; i++) {
    double t = a + (b - a) * i / n, uv[2], S[3], P[3];
    ag_eval_crv_pt(t, pc, uv);
    ag_eval_srf_pt(uv[0], uv[1], srf, S);
    ag_eval_crv_pt(t, c3, P);
    worst = fmax(worst, ag_v_dist(S, P, 3));
  }
  return worst;
}

/* Largest |f| over the image on srf of the p-curve at n samples of each
 * piece (fitted p-curves may break at a seam). */
template <typename F>
double ImageGap(AG_SURFACE *srf, AG_CURVE *pc, int n, F f) {
  double worst = 0.0;
  AG_SPLINE *bs = pc->bs0;
  do {
    double a = *bs->node0->t, b = *bs->noden->t;
    for (int i = 0; i <= n; i++) {
      double uv[2], S[3];
      ag_eval_crv_pt(a + (b - a) * i / n, bs, uv);
      ag_eval_srf_pt(uv[0], uv[1], srf, S);
      worst = fmax(worst, fabs(f(S)));
    }
    bs = bs->next;
  } while (bs != pc->bs0);
  return worst;
}

/* The run of a straight iso-line parameter curve in its varying
 * coordinate k: the sum over its pieces of |end - start|, each end
 * checked to lie in srf's domain. */
double IsoRun(AG_SURFACE *srf, AG_CURVE *pc, int k) {
  double dom[4], run = 0.0;
  ag_srf_domain(srf, dom);
  AG_SPLINE *bs = pc->bs0;
  do {
    double uv0[2], uv1[2];
    ag_eval_crv_pt(*bs->node0->t, bs, uv0);
    ag_eval_crv_pt(*bs->noden->t, bs, uv1);
    for (const double *q : {uv0, uv1}) {
      EXPECT_GE(q[k], dom[k] - 1e-12);
      EXPECT_LE(q[k], dom[k + 2] + 1e-12);
    }
    run += fabs(uv1[k] - uv0[k]);
    bs = bs->next;
  } while (bs != pc->bs0);
  return run;
}

/* Both new edges of each record pair are twins, B's without 3D curve,
 * with equal vertex ids and (unless told otherwise) opposite side
 * codes. */
void ExpectTwinPairs(const Rings &r, bool opposite = true) {
  AG_TEDL *a = r.a, *b = r.b;
  ASSERT_TRUE(a && b);
  do {
    EXPECT_EQ(a->V_id0, b->V_id0);
    EXPECT_EQ(a->V_id1, b->V_id1);
    if (opposite) {
      EXPECT_EQ(a->lhs, -b->lhs);
      EXPECT_EQ(a->rhs, -b->rhs);
    }
    EXPECT_EQ(a->te->twin, b->te);
    EXPECT_EQ(b->te->twin, a->te);
    EXPECT_NE(a->te->edge, nullptr);
    EXPECT_EQ(b->te->edge, nullptr);
    a = a->next;
    b = b->next;
  } while (a != r.a);
  EXPECT_EQ(b, r.b);
}

/* ------------------------------------------------------------------------
 * Planar pairs
 * ------------------------------------------------------------------------ */
/* A: the square [-1, 1]^2 in z = 0 (normal +z).  B: a square in y = 0
 * over x in [-0.5, 0.5], z in [-1, 1] (normal -y).  The common line runs
 * along unit(nB x nA) = -x: B's sides enter A at x = 0.5 and leave at
 * x = -0.5. */
struct Squares {
  FaceHold a{QuadFace({-1, -1, 0}, {1, -1, 0}, {-1, 1, 0})};
  FaceHold b{QuadFace({-0.5, 0, -1}, {0.5, 0, -1}, {-0.5, 0, 1})};
};
const double kMinusX[3] = {-1, 0, 0};

TEST(FacePairPlanar, SquaresCrossingInTheirMiddles) {
  Squares sq;
  PairNode p(sq.a.f, sq.b.f);
  const double S[3] = {0.5, 0, 0}, E[3] = {-0.5, 0, 0};
  p.Add(S, kMinusX, -2, 1);
  p.Add(E, kMinusX, 2, 2);
  Rings r;
  EXPECT_EQ(ag_f_pln_pln(p.node, 1e-6, &r.a, &r.b), 1);
  ASSERT_EQ(r.Count(), 1);
  ExpectTwinPairs(r);
  EXPECT_EQ(r.a->V_id0, 1);
  EXPECT_EQ(r.a->V_id1, 2);
  EXPECT_EQ(r.a->lhs, 1);
  EXPECT_EQ(r.a->rhs, -1);
  double P0[3], P1[3];
  CurveEnds(r.a->te->edge, P0, P1);
  EXPECT_EQ(ag_v_dist(P0, S, 3), 0.0);
  EXPECT_EQ(ag_v_dist(P1, E, 3), 0.0);
  EXPECT_LT(PcrvGap(sq.a.f->srf, r.a->te->pedge, r.a->te->edge, 16), 1e-14);
  EXPECT_LT(PcrvGap(sq.b.f->srf, r.b->te->pedge, r.a->te->edge, 16), 1e-14);
  EXPECT_EQ(r.a->te->e_tol, 0.0);
  EXPECT_EQ(r.b->te->pe_tol, 0.0);
}

TEST(FacePairPlanar, LinesWithoutSegments) {
  Squares sq;
  struct Case {
    const char *name;
    double s, e;      /* x of the entering and leaving crossing on the line */
    double off;       /* their offset from the line in y */
  } cases[] = {
      {"crossings off the line", 0.5, -0.5, 0.01},
      {"enter and leave within 1e-6", 0.5, 0.5 - 5e-7, 0.0},
      {"leaving before entering", -0.5, 0.5, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PairNode p(sq.a.f, sq.b.f);
    const double S[3] = {c.s, c.off, 0}, E[3] = {c.e, c.off, 0};
    p.Add(S, kMinusX, -2, 1);
    p.Add(E, kMinusX, 2, 2);
    Rings r;
    EXPECT_EQ(ag_f_pln_pln(p.node, 1e-6, &r.a, &r.b), 0);
    EXPECT_EQ(r.a, nullptr);
    EXPECT_EQ(r.b, nullptr);
  }
  PairNode none(sq.a.f, sq.b.f);
  Rings r;
  EXPECT_EQ(ag_f_pln_pln(none.node, 1e-6, &r.a, &r.b), 0);
}

/* A hole of A over x in [-0.2, 0.2] splits the line into two segments,
 * each from an entering crossing to the next leaving one. */
TEST(FacePairPlanar, HoleGivesTwoSegmentsOnOneLine) {
  Squares sq;
  PairNode p(sq.a.f, sq.b.f);
  const double xs[4] = {0.5, 0.2, -0.2, -0.5};
  for (int i = 0; i < 4; i++) {
    const double P[3] = {xs[i], 0, 0};
    p.Add(P, kMinusX, i % 2 ? 2 : -2, i + 1);
  }
  Rings r;
  EXPECT_EQ(ag_f_pln_pln(p.node, 1e-6, &r.a, &r.b), 2);
  ASSERT_EQ(r.Count(), 2);
  ExpectTwinPairs(r);
  EXPECT_EQ(r.a->V_id0, 1);
  EXPECT_EQ(r.a->V_id1, 2);
  EXPECT_EQ(r.a->next->V_id0, 3);
  EXPECT_EQ(r.a->next->V_id1, 4);
}

/* The planar quadrilateral P00 = (0, 0), P10 = (2, 0), P01 = (0, 1),
 * P11 = (1, 1.5) in z = 0.3 is no parallelogram: a straight segment has a
 * rational quadratic image.  Dense samples of the image lie on the
 * segment to 1e-12 and its middle is the segment's middle. */
TEST(FacePairPlanar, QuadPatchGetsExactConicPcurve) {
  const double P00[3] = {0, 0, 0.3}, P10[3] = {2, 0, 0.3}, P01[3] = {0, 1, 0.3},
               P11[3] = {1, 1.5, 0.3};
  SrfPtr quad = ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLNQUAD));
  ASSERT_TRUE(quad);
  struct Case {
    double uv0[2], uv1[2];
  } cases[] = {
      {{0.1, 0.2}, {0.8, 0.9}},
      {{0.9, 0.1}, {0.2, 0.7}},
      {{0.5, 0.0}, {0.5, 1.0}}, /* constant u: only one form holds */
      {{0.0, 0.5}, {1.0, 0.5}},
  };
  for (const Case &c : cases) {
    double A[3], B[3];
    ag_eval_srf_pt(c.uv0[0], c.uv0[1], quad.get(), A);
    ag_eval_srf_pt(c.uv1[0], c.uv1[1], quad.get(), B);
    double L = ag_v_dist(A, B, 3);
    AG_CURVE *pc = ag_f_pln_pln_line(quad.get(), A, B, 0.0, L, c.uv0, c.uv1);
    ASSERT_NE(pc, nullptr);
    AG_CURVE *line = ag_line_crv_t(0.0, L, A, B, 3);
    double dir[3];
    ag_v_sub(B, A, dir, 3);
    ag_v_unit(dir, 3);
    double worst_line = 0.0;
    for (int i = 0; i <= 200; i++) {
      double t = L * i / 200, uv[2], S[3], v[3], x[3];
      ag_eval_crv_pt(t, pc, uv);
      ag_eval_srf_pt(uv[0], uv[1], quad.get(), S);
      ag_v_sub(S, A, v, 3);
      ag_v_cross(v, dir, x);
      worst_line = fmax(worst_line, ag_v_len(x, 3));
    }
    EXPECT_LT(worst_line, 1e-12);
    double uvm[2], Sm[3], M[3];
    ag_eval_crv_pt(0.5 * L, pc, uvm);
    ag_eval_srf_pt(uvm[0], uvm[1], quad.get(), Sm);
    ag_v_mid(A, B, M, 3);
    EXPECT_LT(ag_v_dist(Sm, M, 3), 1e-12);
    double e0[2], e1[2];
    ag_eval_crv_pt(0.0, pc, e0);
    ag_eval_crv_pt(L, pc, e1);
    EXPECT_LT(ag_v_dist(e0, c.uv0, 2), 1e-15);
    EXPECT_LT(ag_v_dist(e1, c.uv1, 2), 1e-15);
    EXPECT_EQ(pc->bs0->m, 2);
    EXPECT_NE(pc->bs0->rat, 0);
    ag_ob_delete_as(&pc);
    ag_ob_delete_as(&line);
  }
}

/* On a parallelogram the image is straight. */
TEST(FacePairPlanar, ParallelogramGetsStraightPcurve) {
  const double P00[3] = {0, 0, 0}, P10[3] = {2, 0, 0}, P01[3] = {0.5, 1, 0},
               P11[3] = {2.5, 1, 0};
  SrfPtr quad = ReadSurface(QuadSpec(P00, P10, P01, P11, AG_SRF_PLNQUAD));
  ASSERT_TRUE(quad);
  const double uv0[2] = {0.1, 0.2}, uv1[2] = {0.7, 0.9};
  double A[3], B[3];
  ag_eval_srf_pt(uv0[0], uv0[1], quad.get(), A);
  ag_eval_srf_pt(uv1[0], uv1[1], quad.get(), B);
  double L = ag_v_dist(A, B, 3);
  AG_CURVE *pc = ag_f_pln_pln_line(quad.get(), A, B, 0.0, L, uv0, uv1);
  ASSERT_NE(pc, nullptr);
  for (int i = 0; i <= 20; i++) {
    double uv[2], d0[2], d1[2];
    ag_eval_crv_pt(L * i / 20, pc, uv);
    ag_v_sub(uv, uv0, d0, 2);
    ag_v_sub(uv1, uv0, d1, 2);
    EXPECT_NEAR(ag_v_cross2(d0, d1), 0.0, 1e-14);
  }
  ag_ob_delete_as(&pc);
}

/* ------------------------------------------------------------------------
 * Sphere pairs
 * ------------------------------------------------------------------------ */
/* Largest distance of the curve's samples from the sphere (K, r). */
double SphereGap(AG_CURVE *c, const double *K, double r, int n) {
  double a = *c->bs0->node0->t, b = *c->bs0->prev->noden->t, worst = 0.0;
  for (int i = 0; i <= n; i++) {
    double P[3];
    ag_eval_crv_pt(a + (b - a) * i / n, c, P);
    worst = fmax(worst, fabs(ag_v_dist(P, K, 3) - r));
  }
  return worst;
}

/* The unit sphere and the unit sphere about (0, 0, 1) meet in the
 * parallel z = 0.5 of both, wholly inside both (whole) faces. */
TEST(FacePairSphere, SphereSphereFullCircleWithoutCrossings) {
  FaceHold a(FaceOn(SphereSpec(1.0)));
  FaceHold b(FaceOn(Shifted(SphereSpec(1.0), 0, 0, 1)));
  ASSERT_TRUE(a.f && b.f);
  PairNode p(a.f, b.f);
  Rings r;
  int idc = 7, st = 0;
  EXPECT_EQ(ag_f_sph_sph(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 1);
  /* A closed circle without crossings keeps 1, -1 on both faces. */
  ExpectTwinPairs(r, false);
  EXPECT_EQ(r.a->lhs, 1);
  EXPECT_EQ(r.b->lhs, 1);
  EXPECT_EQ(idc, 8);
  EXPECT_EQ(r.a->V_id0, 8);
  EXPECT_EQ(r.a->V_id1, 8);
  AG_CURVE *c = r.a->te->edge;
  double S[3], E[3];
  CurveEnds(c, S, E);
  EXPECT_LT(ag_v_dist(S, E, 3), 1e-12);
  const double O[3] = {0, 0, 0}, K[3] = {0, 0, 1};
  EXPECT_LT(SphereGap(c, O, 1.0, 64), 1e-12);
  EXPECT_LT(SphereGap(c, K, 1.0, 64), 1e-12);
  /* The fitted p-curves map onto the circle. */
  auto on_circle = [](const double *S) { return S[2] - 0.5; };
  EXPECT_LT(ImageGap(a.f->srf, r.a->te->pedge, 64, on_circle), 1e-6);
  EXPECT_LT(ImageGap(b.f->srf, r.b->te->pedge, 64, on_circle), 1e-6);
  /* Fitted, not exact: their tolerance is the fitting one. */
  EXPECT_EQ(r.a->te->pe_tol, 1e-6);
  EXPECT_EQ(r.b->te->pe_tol, 1e-6);
}

/* The plane z = 0.5 on the side sign (x - x0) >= 0 of x = x0 cuts the
 * unit sphere in a parallel of radius rc, crossing it at
 * (x0, -+sign y, 0.5); the piece inside runs counter-clockwise about +z
 * from S to E.  Made with ag_f_sph_pln. */
struct SphereParallelCut {
  const double y, rc;
  double S[3], E[3];
  FaceHold a, b;
  PairNode p;
  Rings r;
  int idc = 2, st = 0, rc_pair;
  SphereParallelCut(double x0, int sign)
      : y(sqrt(1.0 - 0.25 - x0 * x0)),
        rc(sqrt(0.75)),
        S{x0, -sign * y, 0.5},
        E{x0, sign * y, 0.5},
        a(FaceOn(SphereSpec(1.0))),
        b(sign < 0 ? QuadFace({-2, -2, 0.5}, {x0, -2, 0.5}, {-2, 2, 0.5})
                   : QuadFace({x0, -2, 0.5}, {2, -2, 0.5}, {x0, 2, 0.5})),
        p(a.f, b.f) {
    const double TS[3] = {-S[1] / rc, S[0] / rc, 0}, TE[3] = {-E[1] / rc, E[0] / rc, 0};
    p.Add(S, TS, -2, 1);
    p.Add(E, TE, 2, 2);
    rc_pair = ag_f_sph_pln(&idc, p.node, 1e-6, &r.a, &r.b, &st);
  }
};

/* The side x = 0.5 of the plane's face over x <= 0.5: the piece runs
 * from y > 0 to y < 0. */
TEST(FacePairSphere, SpherePlaneParallelGetsExactLine) {
  SphereParallelCut cut(0.5, -1);
  FaceHold &a = cut.a, &b = cut.b;
  Rings &r = cut.r;
  const double *S = cut.S, *E = cut.E, rc = cut.rc;
  ASSERT_TRUE(a.f && b.f);
  EXPECT_EQ(cut.rc_pair, 1);
  EXPECT_EQ(cut.st, 0);
  ASSERT_EQ(r.Count(), 1);
  ExpectTwinPairs(r);
  EXPECT_EQ(r.a->V_id0, 1);
  EXPECT_EQ(r.a->V_id1, 2);
  EXPECT_EQ(r.a->lhs, 1);
  EXPECT_EQ(r.b->lhs, -1);
  AG_TEDGE *ta = r.a->te, *tb = r.b->te;
  EXPECT_EQ(ta->pe_tol, 0.0);
  EXPECT_EQ(tb->pe_tol, 0.0);
  double P0[3], P1[3];
  CurveEnds(ta->edge, P0, P1);
  EXPECT_LT(ag_v_dist(P0, S, 3), 1e-12);
  EXPECT_LT(ag_v_dist(P1, E, 3), 1e-12);
  const double O[3] = {0, 0, 0}, C[3] = {0, 0, 0.5};
  EXPECT_LT(SphereGap(ta->edge, O, 1.0, 64), 1e-12);
  EXPECT_LT(SphereGap(ta->edge, C, rc, 64), 1e-12);
  /* The sphere's p-curve is a straight iso-line whose image is the
   * parallel itself. */
  EXPECT_EQ(ta->pedge->bs0->m, 1);
  double a0 = *ta->pedge->bs0->node0->t, a1 = *ta->pedge->bs0->prev->noden->t;
  for (int i = 0; i <= 50; i++) {
    double uv[2], Q[3];
    ag_eval_crv_pt(a0 + (a1 - a0) * i / 50, ta->pedge, uv);
    ag_eval_srf_pt(uv[0], uv[1], a.f->srf, Q);
    EXPECT_NEAR(Q[2], 0.5, 1e-12);
    EXPECT_LT(Q[0], 0.5 + 1e-12);
  }
  /* The plane's p-curve maps exactly onto the section. */
  EXPECT_LT(PcrvGap(b.f->srf, tb->pedge, ta->edge, 64), 1e-12);
}

/* The plane z = 0.5 over x >= -0.5 cuts the unit sphere's parallel at
 * y = -+sqrt(0.5); the piece inside runs counter-clockwise about +z through
 * angle 0, where the sphere's seam lies.  Its exact parameter curve on the
 * sphere comes in two lines cut at the seam (as the fitted ones of the
 * sphere pairs break there), stays in the domain and maps onto the piece
 * itself, not onto the rest of the parallel. */
TEST(FacePairSphere, ParallelOverTheSeamKeepsItsParameterCurveInTheDomain) {
  SphereParallelCut cut(-0.5, 1);
  FaceHold &a = cut.a;
  Rings &r = cut.r;
  const double *S = cut.S, *E = cut.E, rc = cut.rc;
  ASSERT_TRUE(a.f && cut.b.f);
  EXPECT_EQ(cut.rc_pair, 1);
  EXPECT_EQ(cut.st, 0);
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.a->te->pe_tol, 0.0);
  EXPECT_NE(r.a->te->pedge->bs0->next, r.a->te->pedge->bs0);
  double uv[2], Q[3];
  for (int end = 0; end < 2; end++) {
    ag_crv_end_pt(r.a->te->pedge, end, uv);
    ag_eval_srf_pt(uv[0], uv[1], a.f->srf, Q);
    EXPECT_LT(ag_v_dist(Q, end ? E : S, 3), 1e-12);
  }
  double dom[4], len = 0.0;
  ag_srf_domain(a.f->srf, dom);
  AG_TEDL *t = r.a;
  do {
    AG_CURVE *pc = t->te->pedge;
    AG_SPLINE *bs = pc->bs0;
    double worst = 0.0, below = 0.0;
    do {
      for (int i = 0; i <= 32; i++) {
        double uv[2], Q[3];
        ag_eval_crv_pt(*bs->node0->t + (*bs->noden->t - *bs->node0->t) * i / 32, bs, uv);
        EXPECT_GE(uv[1], dom[1] - 1e-12);
        EXPECT_LE(uv[1], dom[3] + 1e-12);
        ag_eval_srf_pt(uv[0], uv[1], a.f->srf, Q);
        worst = fmax(worst, fabs(Q[2] - 0.5));
        below = fmax(below, -0.5 - Q[0]);
      }
      bs = bs->next;
    } while (bs != pc->bs0);
    EXPECT_LT(worst, 1e-12);
    EXPECT_LT(below, 1e-12);
    len += ag_leng_crv_tol(t->te->edge, 1e-12, nullptr);
    t = t->next;
  } while (t != r.a);
  /* The arc of the parallel with x >= -0.5: 2 acos(-0.5 / rc) rc. */
  EXPECT_NEAR(len, 2 * acos(-0.5 / rc) * rc, 1e-7);
}

/* A beginning crossing whose only ending partner carries its own vertex
 * id closes the full circle. */
TEST(FacePairSphere, PartnerWithSameIdGivesFullCircle) {
  FaceHold a(FaceOn(SphereSpec(1.0)));
  FaceHold b(QuadFace({-2, -2, 0.5}, {2, -2, 0.5}, {-2, 2, 0.5}));
  const double rc = sqrt(0.75);
  const double S[3] = {-rc, 0, 0.5}, T[3] = {0, -1, 0};
  PairNode p(a.f, b.f);
  p.Add(S, T, -2, 5);
  p.Add(S, T, 2, 5);
  Rings r;
  int idc = 5, st = 0;
  ag_f_sph_pln(&idc, p.node, 1e-6, &r.a, &r.b, &st);
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.a->V_id0, 5);
  EXPECT_EQ(r.a->V_id1, 5);
  double P0[3], P1[3];
  CurveEnds(r.a->te->edge, P0, P1);
  EXPECT_LT(ag_v_dist(P0, P1, 3), 1e-12);
  double len = ag_leng_crv_tol(r.a->te->edge, 1e-12, nullptr);
  EXPECT_NEAR(len, 2 * AG_PI * rc, 1e-9);
  /* The sphere's parameter line goes once round the parallel: cut at the
   * seam, its pieces' runs in v add up to the period. */
  EXPECT_NE(r.a->te->pedge->bs0->next, r.a->te->pedge->bs0);
  EXPECT_NEAR(IsoRun(a.f->srf, r.a->te->pedge, 1), 4.0, 1e-12);
}

/* The unit sphere about (0, 0, 1) inscribed in the unit cylinder over
 * z in [0, 2]: one circle of tangency, both sides of the sphere's piece
 * on one side of the cylinder. */
struct InscribedCut {
  FaceHold a{FaceOn(Shifted(SphereSpec(1.0), 0, 0, 1))};
  FaceHold b{FaceOn(CylinderSpec(1.0, 2.0))};
  PairNode p{a.f, b.f};
  Rings r;
  int idc = 2, st = 0, rc = 0;
  /* The piece from S (direction TS) to E (TE), tangent at both. */
  InscribedCut(const double *S, const double *TS, const double *E, const double *TE) {
    p.Add(S, TS, -2, 1, 1);
    p.Add(E, TE, 2, 2, 1);
    rc = ag_f_sph_cyl(&idc, p.node, 1e-6, &r.a, &r.b, &st);
  }
};

TEST(FacePairSphere, InscribedSphereGetsDoubleSideCodes) {
  const double S[3] = {0, 1, 1}, E[3] = {0, -1, 1}, TS[3] = {-1, 0, 0}, TE[3] = {1, 0, 0};
  InscribedCut cut(S, TS, E, TE);
  FaceHold &a = cut.a, &b = cut.b;
  Rings &r = cut.r;
  int &idc = cut.idc, &st = cut.st;
  ASSERT_TRUE(a.f && b.f);
  EXPECT_EQ(cut.rc, 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 1);
  ExpectTwinPairs(r, false);
  EXPECT_EQ(abs(r.a->lhs), 2);
  EXPECT_EQ(r.a->lhs, r.a->rhs);
  EXPECT_EQ(r.b->lhs, -1);
  EXPECT_EQ(r.b->rhs, 1);
  EXPECT_EQ(r.a->ff_tan0, 1);
  const double K[3] = {0, 0, 1};
  EXPECT_LT(SphereGap(r.a->te->edge, K, 1.0, 64), 1e-12);
  EXPECT_EQ(r.b->te->pe_tol, 0.0);
  /* Without crossings the pair is handled with nothing made. */
  PairNode none(a.f, b.f);
  Rings r2;
  EXPECT_EQ(ag_f_sph_cyl(&idc, none.node, 1e-6, &r2.a, &r2.b, &st), 1);
  EXPECT_EQ(r2.a, nullptr);
}

/* The same circle of tangency cut the other way: the piece from 270 to
 * 90 degrees goes over the seams of both faces at 0.  Both exact
 * parameter lines are cut there, stay in the domains, lie on the circle
 * and run half way round. */
TEST(FacePairSphere, InscribedSphereOverTheSeams) {
  const double S[3] = {0, -1, 1}, E[3] = {0, 1, 1}, TS[3] = {1, 0, 0}, TE[3] = {-1, 0, 0};
  InscribedCut cut(S, TS, E, TE);
  FaceHold &a = cut.a, &b = cut.b;
  Rings &r = cut.r;
  ASSERT_TRUE(a.f && b.f);
  EXPECT_EQ(cut.rc, 1);
  EXPECT_EQ(cut.st, 0);
  ASSERT_EQ(r.Count(), 1);
  auto on_circle = [](const double *Q) { return Q[2] - 1.0; };
  double P0[3], P1[3];
  CurveEnds(r.a->te->edge, P0, P1);
  EXPECT_LT(ag_v_dist(P0, S, 3) + ag_v_dist(P1, E, 3), 1e-12);
  const int k[2] = {1, 0};  /* v on the sphere, u on the cylinder */
  AG_FACE *faces[2] = {a.f, b.f};
  AG_TEDL *t[2] = {r.a, r.b};
  for (int f = 0; f < 2; f++) {
    AG_CURVE *pc = t[f]->te->pedge;
    EXPECT_EQ(t[f]->te->pe_tol, 0.0);
    EXPECT_LT(ImageGap(faces[f]->srf, pc, 50, on_circle), 1e-12);
    EXPECT_LT(ImageGap(faces[f]->srf, pc, 50, [](const double *Q) { return fmin(Q[0], 0.0); }),
              1e-12);
    EXPECT_NEAR(IsoRun(faces[f]->srf, pc, k[f]), 2.0, 1e-12);
  }
}

TEST(FacePairSphere, PruneKeepsSpecialCrossings) {
  struct Rec {
    int code, onA, onB;
  };
  const std::vector<std::vector<Rec>> nodes = {
      {{-2, 1, 0}, {2, 0, 0}, {3, 1, 1}},  /* keeps the free and the special one */
      {{-2, 0, 1}, {2, 1, 0}},             /* emptied: dropped */
      {{-3, 1, 0}},                        /* kept */
  };
  AG_FFXD_NODE *ring = nullptr;
  for (const auto &recs : nodes) {
    AG_FFSEG *segs = nullptr;
    for (const Rec &x : recs) {
      AG_FFSEG *s = ag_bld_ffseg(segs, 0, 0, nullptr, nullptr, x.code, 0, nullptr, nullptr,
                                 nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, x.onA, x.onB);
      if (!segs) segs = s;
    }
    AG_FFXD_NODE *n = ag_bld_ffx_link(ring, nullptr, nullptr, segs);
    if (!ring) ring = n;
  }
  ag_xff_prune_segs(&ring);
  ASSERT_NE(ring, nullptr);
  std::vector<std::vector<int>> codes;
  AG_FFXD_NODE *n = ring;
  do {
    codes.push_back({});
    AG_FFSEG *s = n->segs;
    do {
      codes.back().push_back(s->code);
      s = s->next;
    } while (s != n->segs);
    n = n->next;
  } while (n != ring);
  EXPECT_EQ(codes, (std::vector<std::vector<int>>{{2, 3}, {-3}}));
  /* A ring of crossings that all go leaves nothing. */
  AG_FFXD_NODE *one = ag_bld_ffx_link(
      nullptr, nullptr, nullptr,
      ag_bld_ffseg(nullptr, 0, 0, nullptr, nullptr, 2, 0, nullptr, nullptr, nullptr, nullptr, 0,
                   0, nullptr, nullptr, 0, 0, 1, 0));
  ag_xff_prune_segs(&one);
  EXPECT_EQ(one, nullptr);
  while (ring) {
    AG_FFXD_NODE *x = ring->next == ring ? nullptr : ring->next;
    ag_db_ffxd_node(&ring);
    ring = x;
  }
}

/* ------------------------------------------------------------------------
 * Cylinder pairs
 * ------------------------------------------------------------------------ */
/* The surface description turned so that its z axis becomes the x axis. */
SrfSpec AboutX(SrfSpec s) {
  const int stride = s.ratu || s.ratv ? 4 : 3;
  for (size_t i = 0; i + 2 < s.pts.size(); i += stride) {
    double x = s.pts[i], y = s.pts[i + 1], z = s.pts[i + 2];
    s.pts[i] = z;
    s.pts[i + 1] = x;
    s.pts[i + 2] = y;
  }
  s.box.clear();
  return s;
}

/* The plane z = 1 + x / 2 over x >= -0.5 across the unit cylinder over
 * z in [0, 2]: its side x = -0.5 crosses the section at +-120 degrees and
 * the cylinder's seam at 0 degrees cuts it again; the section is the
 * ellipse (cos t, sin t, 1 + cos t / 2). */
TEST(FacePairCylinder, ObliquePlaneGivesExactConicPieces) {
  FaceHold a(FaceOn(CylinderSpec(1.0, 2.0)));
  FaceHold b(QuadFace({-0.5, -2, 0.75}, {2, -2, 2}, {-0.5, 2, 0.75}));
  ASSERT_TRUE(a.f && b.f);
  auto pt = [](double t, double *P, double *T) {
    ag_v_set3(P, cos(t), sin(t), 1 + 0.5 * cos(t));
    ag_v_set3(T, -sin(t), cos(t), -0.5 * sin(t));
    ag_v_unit(T, 3);
  };
  PairNode p(a.f, b.f);
  double P[3], T[3];
  pt(4 * AG_PI / 3, P, T);
  p.Add(P, T, -2, 1);
  pt(0.0, P, T);
  AG_FFSEG *seam_end = p.Add(P, T, 2, 2);
  seam_end->uvA[0] = 4.0; /* the seam reached from below */
  AG_FFSEG *seam_start = p.Add(P, T, -2, 2);
  seam_start->uvA[0] = 0.0;
  pt(2 * AG_PI / 3, P, T);
  p.Add(P, T, 2, 3);
  Rings r;
  int idc = 3, st = 0;
  EXPECT_EQ(ag_f_cyl_pln(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 2);
  ExpectTwinPairs(r);
  const int ids[2][2] = {{1, 2}, {2, 3}};
  AG_TEDL *ta = r.a, *tb = r.b;
  for (int k = 0; k < 2; k++, ta = ta->next, tb = tb->next) {
    EXPECT_EQ(ta->V_id0, ids[k][0]);
    EXPECT_EQ(ta->V_id1, ids[k][1]);
    AG_CURVE *c = ta->te->edge;
    const AG_FFSEG *s = k == 0 ? p.node->segs : seam_start;
    const AG_FFSEG *e = k == 0 ? seam_end : p.node->segs->prev;
    double S[3], E[3];
    CurveEnds(c, S, E);
    EXPECT_LT(ag_v_dist(S, s->P, 3), 1e-15);
    EXPECT_LT(ag_v_dist(E, e->P, 3), 1e-15);
    for (AG_SPLINE *bs = c->bs0; bs; bs = bs->next == c->bs0 ? nullptr : bs->next) {
      EXPECT_EQ(bs->m, 2);
      EXPECT_NE(bs->rat, 0);
    }
    double a0 = *c->bs0->node0->t, a1 = *c->bs0->prev->noden->t, worst = 0.0;
    for (int i = 0; i <= 100; i++) {
      double Q[3];
      ag_eval_crv_pt(a0 + (a1 - a0) * i / 100, c, Q);
      worst = fmax(worst, fabs(hypot(Q[0], Q[1]) - 1.0));
      worst = fmax(worst, fabs(Q[2] - 1.0 - 0.5 * Q[0]));
    }
    EXPECT_LT(worst, 1e-12);
    EXPECT_LT(PcrvGap(b.f->srf, tb->te->pedge, c, 64), 1e-12);
    EXPECT_EQ(tb->te->pe_tol, 0.0);
    /* A's exact too: the section at the same parameter, on the plane. */
    EXPECT_LT(PcrvGap(a.f->srf, ta->te->pedge, c, 64), 1e-12);
    auto on_plane = [](const double *S) { return S[2] - 1.0 - 0.5 * S[0]; };
    EXPECT_LT(ImageGap(a.f->srf, ta->te->pedge, 64, on_plane), 1e-12);
  }
  PairNode none(a.f, b.f);
  Rings r2;
  EXPECT_EQ(ag_f_cyl_pln(&idc, none.node, 1e-6, &r2.a, &r2.b, &st), 1);
  EXPECT_EQ(r2.a, nullptr);
}

/* The exact parameter curve of a conic lying on a cylinder or cone, in
 * the conic's own parameter.  The surfaces have axis z and z in [0, 3]:
 * the unit cylinder, and the cone of radius 1 - z/6 (apex at z = 6), each
 * turned by a quarter of a radian so that its seam and knots lie at no
 * angle the arcs are made from.  Each arc is the section by the plane
 * z = 1.5 + m x, from angle a to b past the seam's angle (about the
 * axis on the cylinder, of the ellipse's own parametrisation on the
 * cone), in the arc builder's own quarter-turn spans, or reversed.  Its
 * image on the surface at every parameter is the conic's point there
 * within 1e-12; u stays in the domain and an end on the seam is the
 * domain's end exactly.  An arc over the seam, a curve that is no conic
 * and a surface that is neither give nothing. */
TEST(FacePairCylinder, ConicOnACylinderOrConeGetsItsExactParameterCurve) {
  struct Case {
    const char *name;
    bool cone;
    double a, b, m;    /* arc from the seam's angle plus a to plus b, tilt m */
    bool reversed;
    int end_on_seam;   /* -1 none, 0 the start, 1 the end */
    bool made;
  } cases[] = {
      {"inside one span", false, 0.3, 1.2, 0.5, false, -1, true},
      {"over five knots, steep", false, 0.5, 5.9, 3.0, false, -1, true},
      {"reversed", false, 0.5, 5.9, 0.7, true, -1, true},
      {"ending on the seam", false, 4.0, 2 * AG_PI, 0.5, false, 1, true},
      {"starting on the seam", false, 0.0, 2.0, 0.5, false, 0, true},
      {"reversed onto the seam", false, 0.0, 2.0, 0.5, true, 1, true},
      {"a circle", false, 1.0, 4.0, 0.0, false, -1, true},
      {"over the seam", false, -0.5, 0.5, 0.5, false, -1, false},
      {"cone, over five knots", true, 0.5, 5.7, 0.6, false, -1, true},
      {"cone, reversed", true, 0.5, 5.7, 0.6, true, -1, true},
      {"cone, over the seam", true, -0.5, 0.5, 0.6, false, -1, false},
  };
  const double Ax0[3] = {0, 0, 0}, Ax1[3] = {0, 0, 3}, Z[3] = {0, 0, 1};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int st = 0;
    AG_SURFACE *S = c.cone ? ag_srf_cone(Ax0, Ax1, 1.0, 0.5, &st) : ag_srf_cylinder(Ax0, Ax1, 1.0, &st);
    ASSERT_TRUE(S && !st);
    ag_rotate(S, Ax0, Z, 0.25 * 180.0 / AG_PI);
    double d[4], Q[3];
    ASSERT_EQ(ag_srf_domain(S, d), 0);
    const int k = S->mu == 2 ? 0 : 1;
    ag_eval_srf_pt(d[0], d[1], S, Q);
    const double seam = atan2(Q[1], Q[0]);
    // The section's ellipse O + cos th A + sin th B: on the cone
    // x^2 + y^2 = (al - be x)^2 with al = 1 - 1.5/6, be = m/6.
    double O[3] = {0, 0, 1.5}, A[3] = {1, 0, c.m}, B[3] = {0, 1, 0};
    if (c.cone) {
      const double al = 0.75, be = c.m / 6, q = 1 - be * be;
      const double xc = -al * be / q, sa = al / q, sb = al / sqrt(q);
      ag_v_set3(O, xc, 0, 1.5 + c.m * xc);
      ag_v_set3(A, sa, 0, c.m * sa);
      ag_v_set3(B, 0, sb, 0);
    }
    AG_CURVE *c3 = ag_crv_from_bs(ag_ellipse_arc_split(O, A, B, seam + c.a, seam + c.b, 3, &st));
    ASSERT_NE(c3, nullptr);
    if (c.reversed) ag_crv_reverse(c3);
    AG_CURVE *pc = ag_ffx_conic_pcrv(S, c3);
    if (!c.made) {
      EXPECT_EQ(pc, nullptr);
    } else {
      ASSERT_NE(pc, nullptr);
      double dom[2], pdom[2];
      ASSERT_EQ(ag_crv_domain(c3, dom), 0);
      ASSERT_EQ(ag_crv_domain(pc, pdom), 0);
      EXPECT_EQ(pdom[0], dom[0]);
      EXPECT_NEAR(pdom[1], dom[1], 1e-14);
      EXPECT_LT(PcrvGap(S, pc, c3, 256), 1e-12);
      for (int i = 0; i <= 256; i++) {
        double uv[2], P[3];
        ag_eval_crv_pt(dom[0] + (dom[1] - dom[0]) * i / 256, pc, uv);
        EXPECT_GE(uv[k], d[k]);
        EXPECT_LE(uv[k], d[k + 2]);
        ag_eval_srf_pt(uv[0], uv[1], S, P);
        EXPECT_NEAR(hypot(P[0], P[1]), c.cone ? 1 - P[2] / 6 : 1.0, 1e-12);
        EXPECT_NEAR(P[2], 1.5 + c.m * P[0], 1e-12);
      }
      if (c.end_on_seam >= 0) {
        // The end on the seam is the domain's end the curve arrives from.
        double uv[2], mid[2];
        ag_eval_crv_pt(c.end_on_seam ? dom[1] : dom[0], pc, uv);
        ag_eval_crv_pt(0.5 * (dom[0] + dom[1]), pc, mid);
        EXPECT_EQ(uv[k], mid[k] > 0.5 * (d[k] + d[k + 2]) ? d[k + 2] : d[k]);
      }
    }
    ag_ob_delete_as(&pc);
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&S);
  }
  // No conic: a straight line; neither cylinder nor cone: a sphere.
  int st = 0;
  AG_SURFACE *S = ag_srf_cylinder(Ax0, Ax1, 1.0, &st);
  const double P0[3] = {1, 0, 0}, P1[3] = {0, 1, 2};
  AG_CURVE *line = ag_line_crv_t(0.0, 1.0, P0, P1, 3);
  ASSERT_TRUE(S && line);
  EXPECT_EQ(ag_ffx_conic_pcrv(S, line), nullptr);
  ag_ob_delete_as(&line);
  const double O[3] = {0, 0, 1.5}, A[3] = {1, 0, 0}, B[3] = {0, 1, 0};
  AG_CURVE *circle = ag_crv_from_bs(ag_ellipse_arc_split(O, A, B, 0.1, 2.0, 3, &st));
  AG_SURFACE *sph = ag_srf_sphere(O, 1.0, &st);
  ASSERT_TRUE(circle && sph);
  EXPECT_EQ(ag_ffx_conic_pcrv(sph, circle), nullptr);
  ag_ob_delete_as(&sph);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&S);
}

/* A section piece that goes over the seam of a whole cylinder or cone
 * face, whose set-up recorded no crossing there: the plane's face over
 * x >= x0 cuts the conic P(t) of each row at t = -ts and ts, and the piece
 * from -ts to ts runs through t = 0, where the seam lies (u = 0 at angle
 * 0).  It comes as two pieces meeting at the seam on a new vertex id;
 * together they are the arc inside the plane's face, not its complement,
 * and each parameter curve on A stays in the domain. */
TEST(FacePairSeam, SectionPieceOverTheSeamIsCutThere) {
  typedef int (*PairFn)(int *, const AG_FFXD_NODE *, double, AG_TEDL **, AG_TEDL **, int *);
  struct Case {
    const char *name;
    SrfSpec a;
    PairFn fn;
    double m, z0;      /* the plane z = z0 + m x */
    double x0;         /* where the plane's face begins */
    bool cone;         /* A is the cone rho = 1 - z / 2, else the unit cylinder */
  } cases[] = {
      {"oblique plane, cylinder", CylinderSpec(1.0, 2.0), ag_f_cyl_pln, 0.5, 1.0, -0.5, false},
      {"oblique plane, cylinder running clockwise", CylinderSpec(1.0, 2.0, 4, true),
       ag_f_cyl_pln, 0.5, 1.0, -0.5, false},
      {"level plane, cylinder (circle)", CylinderSpec(1.0, 2.0), ag_f_cyl_pln, 0.0, 1.0, -0.5,
       false},
      {"oblique plane, cone", ConeSpec(1.0, 0.5, 1.0), ag_f_cne_pln, 0.2, 0.5, -0.3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    /* rho(t) of the section: 1 on the cylinder; on the cone
     * rho = 1 - (z0 + m rho cos t) / 2. */
    auto rho = [&c](double t, double *dr) {
      if (!c.cone) {
        *dr = 0.0;
        return 1.0;
      }
      double q = 1 + 0.5 * c.m * cos(t), r = (1 - 0.5 * c.z0) / q;
      *dr = r * 0.5 * c.m * sin(t) / q;
      return r;
    };
    auto pt = [&](double t, double *P, double *T) {
      double dr, r = rho(t, &dr);
      ag_v_set3(P, r * cos(t), r * sin(t), c.z0 + c.m * r * cos(t));
      ag_v_set3(T, dr * cos(t) - r * sin(t), dr * sin(t) + r * cos(t),
                c.m * (dr * cos(t) - r * sin(t)));
    };
    /* The crossing: rho(t) cos t = x0. */
    double ts = acos(c.x0), dr;
    for (int i = 0; i < 60; i++) ts = acos(c.x0 / rho(ts, &dr));
    const double z0 = c.z0 + c.m * c.x0, z1 = c.z0 + 2 * c.m;
    FaceHold a(FaceOn(c.a));
    FaceHold b(QuadFace({c.x0, -2, z0}, {2, -2, z1}, {c.x0, 2, z0}));
    ASSERT_TRUE(a.f && b.f);
    PairNode p(a.f, b.f);
    double S[3], E[3], T[3];
    pt(-ts, S, T);
    ag_v_unit(T, 3);
    p.Add(S, T, -2, 1);
    pt(ts, E, T);
    ag_v_unit(T, 3);
    p.Add(E, T, 2, 3);
    Rings r;
    int idc = 3, st = 0;
    EXPECT_EQ(c.fn(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(r.Count(), 2);
    ExpectTwinPairs(r);
    EXPECT_EQ(idc, 4);
    EXPECT_EQ(r.a->V_id0, 1);
    EXPECT_EQ(r.a->V_id1, 4);
    EXPECT_EQ(r.a->next->V_id0, 4);
    EXPECT_EQ(r.a->next->V_id1, 3);
    double P0[3], M0[3], M1[3], P1[3];
    CurveEnds(r.a->te->edge, P0, M0);
    CurveEnds(r.a->next->te->edge, M1, P1);
    EXPECT_LT(ag_v_dist(P0, S, 3), 1e-15);
    EXPECT_LT(ag_v_dist(P1, E, 3), 1e-15);
    EXPECT_EQ(ag_v_dist(M0, M1, 3), 0.0);
    double seam[3], Tm[3];
    pt(0.0, seam, Tm);
    EXPECT_LT(ag_v_dist(M0, seam, 3), 1e-12);
    /* Both pieces on both surfaces, inside the plane's face. */
    auto on_plane = [&c](const double *Q) { return Q[2] - c.z0 - c.m * Q[0]; };
    auto on_quadric = [&c](const double *Q) {
      return hypot(Q[0], Q[1]) - (c.cone ? 1 - 0.5 * Q[2] : 1.0);
    };
    double len = 0.0, sweep = 0.0, dom[4];
    ag_srf_domain(a.f->srf, dom);
    AG_TEDL *ta = r.a, *tb = r.b;
    for (int k = 0; k < 2; k++, ta = ta->next, tb = tb->next) {
      AG_CURVE *e = ta->te->edge;
      double t0 = *e->bs0->node0->t, t1 = *e->bs0->prev->noden->t, worst = 0.0, below = 0.0;
      double prev = 0.0;
      for (int i = 0; i <= 200; i++) {
        double Q[3];
        ag_eval_crv_pt(t0 + (t1 - t0) * i / 200, e, Q);
        worst = fmax(worst, fmax(fabs(on_plane(Q)), fabs(on_quadric(Q))));
        below = fmax(below, c.x0 - Q[0]);
        /* The angle about the axis swept, step by step. */
        const double at = atan2(Q[1], Q[0]);
        if (i > 0) sweep += remainder(at - prev, 2 * AG_PI);
        prev = at;
      }
      EXPECT_LT(worst, 1e-12);
      EXPECT_LT(below, 1e-12);
      len += ag_leng_crv_tol(e, 1e-12, nullptr);
      EXPECT_LT(PcrvGap(b.f->srf, tb->te->pedge, e, 64), 1e-12);
      /* A's parameter curve: inside the domain, its image on the plane
       * (exact for the circle's iso-line, else fitted). */
      AG_SPLINE *bs = ta->te->pedge->bs0;
      do {
        for (int i = 0; i <= 32; i++) {
          double uv[2];
          ag_eval_crv_pt(*bs->node0->t + (*bs->noden->t - *bs->node0->t) * i / 32, bs, uv);
          EXPECT_GE(uv[0], dom[0] - 1e-12);
          EXPECT_LE(uv[0], dom[2] + 1e-12);
        }
        bs = bs->next;
      } while (bs != ta->te->pedge->bs0);
      EXPECT_LT(ImageGap(a.f->srf, ta->te->pedge, 64, on_plane), c.m == 0.0 ? 1e-12 : 5e-6);
    }
    /* The arc from -ts to ts through 0: its angle, and its length by
     * Simpson's rule (to the length routine's accuracy). */
    EXPECT_NEAR(sweep, 2 * ts, 1e-12);
    double arc = 0.0;
    const int n = 2000;
    for (int i = 0; i <= n; i++) {
      double P[3], D[3], w = i == 0 || i == n ? 1 : (i % 2 ? 4 : 2);
      pt(-ts + 2 * ts * i / n, P, D);
      arc += w * ag_v_len(D, 3);
    }
    arc *= 2 * ts / n / 3;
    EXPECT_NEAR(len, arc, 1e-7);
  }
}

/* The plane x + z / 2 = -0.3 runs parallel to the cone's ruling at 0
 * degrees (radius 1 at z = 0 to 0.5 at z = 1): the section is the parabola
 * rho = 1.3 / (1 - cos t), rho = 1 - z / 2, crossing the bottom circle at
 * cos t = -0.3.  Its point and unit tangent at angle t, the plane's face,
 * and the largest residual of a curve's samples against cone and plane. */
void ParabolaPt(double t, double *P, double *T) {
  double rho = 1.3 / (1 - cos(t)), dr = -1.3 * sin(t) / pow(1 - cos(t), 2);
  ag_v_set3(P, rho * cos(t), rho * sin(t), 2 * (1 - rho));
  ag_v_set3(T, dr * cos(t) - rho * sin(t), dr * sin(t) + rho * cos(t), -2 * dr);
  ag_v_unit(T, 3);
}
AG_FACE *ParabolaPlane() {
  return QuadFace({-0.05, -2, -0.5}, {-1.05, -2, 1.5}, {-0.05, 2, -0.5});
}
double ParabolaGap(AG_CURVE *c, int n) {
  double a0 = *c->bs0->node0->t, a1 = *c->bs0->prev->noden->t, worst = 0.0;
  for (int i = 0; i <= n; i++) {
    double Q[3];
    ag_eval_crv_pt(a0 + (a1 - a0) * i / n, c, Q);
    worst = fmax(worst, fabs(hypot(Q[0], Q[1]) - (1 - 0.5 * Q[2])));
    worst = fmax(worst, fabs(Q[0] + 0.5 * Q[2] + 0.3));
  }
  return worst;
}

/* The piece through t = pi is rebuilt span by span from the base circle
 * through the apex. */
TEST(FacePairCone, ParabolaPieceIsExactSpanBySpan) {
  FaceHold a(FaceOn(ConeSpec(1.0, 0.5, 1.0)));
  FaceHold b(ParabolaPlane());
  ASSERT_TRUE(a.f && b.f);
  auto pt = ParabolaPt;
  const double ts = acos(-0.3);
  PairNode p(a.f, b.f);
  double S[3], E[3], T[3];
  pt(ts, S, T);
  p.Add(S, T, -2, 1);
  pt(2 * AG_PI - ts, E, T);
  p.Add(E, T, 2, 2);
  Rings r;
  int idc = 2, st = 0;
  EXPECT_EQ(ag_f_cne_pln(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 1);
  ExpectTwinPairs(r);
  AG_CURVE *c = r.a->te->edge;
  double P0[3], P1[3];
  CurveEnds(c, P0, P1);
  EXPECT_LT(ag_v_dist(P0, S, 3), 1e-15);
  EXPECT_LT(ag_v_dist(P1, E, 3), 1e-15);
  /* More than one span: the base arc covers three quarter-circle spans. */
  EXPECT_GE(c->bs0->n, 2);
  EXPECT_EQ(c->bs0->m, 2);
  EXPECT_LT(ParabolaGap(c, 200), 1e-12);
  EXPECT_LT(PcrvGap(b.f->srf, r.b->te->pedge, c, 64), 1e-12);
  /* The cone's parameter curve is exact too, in the section's parameter. */
  EXPECT_LT(PcrvGap(a.f->srf, r.a->te->pedge, c, 64), 1e-12);
}

/* The parabola on the cone turned half a turn, so that the seam lies at
 * pi and the ruling at angle 0, parallel to the plane, inside the surface
 * (a knot of the base circle).  Records
 * that start the piece at 2 pi - ts running toward growing angle ask for
 * the arc through that ruling, whose image lies at infinity: no piece,
 * no error.  The other way the piece goes over the seam and comes as two
 * exact pieces meeting there. */
TEST(FacePairCone, ParabolaPieceOverTheParallelRulingFails) {
  FaceHold a(FaceOn(HalfTurn(ConeSpec(1.0, 0.5, 1.0))));
  FaceHold b(ParabolaPlane());
  ASSERT_TRUE(a.f && b.f);
  auto pt = ParabolaPt;
  const double ts = acos(-0.3);
  struct Case {
    const char *name;
    double t0, t1;  /* start and end angles; the piece runs toward growing angle */
    int pieces;
  } cases[] = {
      {"through the parallel ruling", 2 * AG_PI - ts, ts, 0},
      {"over the seam", ts, 2 * AG_PI - ts, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PairNode p(a.f, b.f);
    double S[3], E[3], T[3];
    pt(c.t0, S, T);
    p.Add(S, T, -2, 1);
    pt(c.t1, E, T);
    p.Add(E, T, 2, 2);
    Rings r;
    int idc = 2, st = 0;
    EXPECT_EQ(ag_f_cne_pln(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(r.Count(), c.pieces);
    if (!c.pieces) {
      EXPECT_EQ(r.b, nullptr);
      continue;
    }
    ExpectTwinPairs(r);
    EXPECT_EQ(r.a->V_id1, 3);
    EXPECT_EQ(r.a->next->V_id0, 3);
    AG_TEDL *ta = r.a, *tb = r.b;
    for (int k = 0; k < 2; k++, ta = ta->next, tb = tb->next) {
      AG_CURVE *e = ta->te->edge;
      EXPECT_LT(ParabolaGap(e, 100), 1e-12);
      EXPECT_LT(PcrvGap(b.f->srf, tb->te->pedge, e, 64), 1e-12);
    }
    double P0[3], P1[3], M[3], X[3];
    CurveEnds(r.a->te->edge, P0, M);
    CurveEnds(r.a->next->te->edge, X, P1);
    EXPECT_LT(ag_v_dist(P0, S, 3) + ag_v_dist(P1, E, 3), 1e-15);
    /* The seam's point on the parabola: angle pi, rho 0.65. */
    const double seam[3] = {-0.65, 0, 0.7};
    EXPECT_LT(ag_v_dist(M, seam, 3), 1e-12);
  }
}

/* ------------------------------------------------------------------------
 * Cone pairs in special position
 * ------------------------------------------------------------------------ */
/* The surface description turned by b radians about the y axis through (0, 0, zc). */
SrfSpec TurnedY(SrfSpec s, double b, double zc) {
  const int stride = s.ratu || s.ratv ? 4 : 3;
  for (size_t i = 0; i + 2 < s.pts.size(); i += stride) {
    double x = s.pts[i], z = s.pts[i + 2] - zc;
    s.pts[i] = cos(b) * x + sin(b) * z;
    s.pts[i + 2] = -sin(b) * x + cos(b) * z + zc;
  }
  s.box.clear();
  return s;
}

/* cos of the angle between P - apex and the unit direction W. */
double ConeCos(const double *P, const double *apex, const double *W) {
  double v[3];
  ag_v_sub(P, apex, v, 3);
  return ag_v_dot(v, W, 3) / ag_v_len(v, 3);
}

/* The cone from radius 1 at z = 0 to 0.5 at z = 1 (apex (0, 0, 2), half
 * angle atan 0.5) and its copy turned 30 degrees about the apex share two
 * rulings; on both faces they run from the apex distance sqrt(1.25) to
 * sqrt(5). */
TEST(FacePairCone, CommonApexGivesPiecesAlongSharedRulings) {
  const double beta = AG_PI / 6;
  FaceHold a(FaceOn(ConeSpec(1.0, 0.5, 1.0)));
  FaceHold b(FaceOn(TurnedY(ConeSpec(1.0, 0.5, 1.0), beta, 2.0)));
  ASSERT_TRUE(a.f && b.f);
  const double apex[3] = {0, 0, 2}, W1[3] = {0, 0, -1};
  const double W2[3] = {-sin(beta), 0, -cos(beta)};
  const double ca = 2 / sqrt(5.0);
  double m[3];
  ag_v_add(W1, W2, m, 3);
  ag_v_unit(m, 3);
  double c = ca / cos(beta / 2), sn = sqrt(1 - c * c);
  PairNode p(a.f, b.f);
  int id = 1;
  for (int side = -1; side <= 1; side += 2) {
    double g[3] = {c * m[0], side * sn, c * m[2]};
    for (double L : {sqrt(1.25), sqrt(5.0)}) {
      double P[3];
      ag_v_add_s(apex, L, g, P, 3);
      p.Add(P, g, L > 2 ? 2 : -2, id++);
    }
  }
  Rings r;
  int idc = 4, st = 0;
  EXPECT_EQ(ag_f_cne_cne(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 2);
  ExpectTwinPairs(r);
  AG_TEDL *t = r.a;
  do {
    EXPECT_EQ(abs(t->V_id1 - t->V_id0), 1);
    AG_CURVE *e = t->te->edge;
    double a0 = *e->bs0->node0->t, a1 = *e->bs0->prev->noden->t;
    for (int i = 0; i <= 10; i++) {
      double P[3];
      ag_eval_crv_pt(a0 + (a1 - a0) * i / 10, e, P);
      EXPECT_NEAR(ConeCos(P, apex, W1), ca, 1e-12);
      EXPECT_NEAR(ConeCos(P, apex, W2), ca, 1e-12);
    }
    EXPECT_LT(PcrvGap(a.f->srf, t->te->pedge, e, 10), 1e-12);
    t = t->next;
  } while (t != r.a);
}

/* Coaxial cones: radius 1 - z / 2 and 0.5 + z / 2 meet in the circle of
 * radius 0.75 at z = 0.5.  Crossings at the seam (twice, one id) and at
 * 180 degrees cut it in two arcs, the second closing at 2 pi; the arcs
 * continue each other and join into one closed piece. */
TEST(FacePairCone, CoaxialConesGiveCircularPieces) {
  FaceHold a(FaceOn(ConeSpec(1.0, 0.5, 1.0)));
  FaceHold b(FaceOn(ConeSpec(0.5, 1.0, 1.0)));
  ASSERT_TRUE(a.f && b.f);
  PairNode p(a.f, b.f);
  const double S[3] = {0.75, 0, 0.5}, H[3] = {-0.75, 0, 0.5};
  const double TS[3] = {0, 1, 0}, TH[3] = {0, -1, 0};
  AG_FFSEG *s0 = p.Add(S, TS, 2, 1);
  s0->uvA[0] = s0->uvB[0] = 4.0;
  p.Add(S, TS, -2, 1);
  p.Add(H, TH, 2, 2);
  Rings r;
  int idc = 2, st = 0;
  EXPECT_EQ(ag_f_cne_cne(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 1);
  ExpectTwinPairs(r);
  EXPECT_EQ(r.a->V_id0, 1);
  EXPECT_EQ(r.a->V_id1, 1);
  AG_CURVE *e = r.a->te->edge;
  double P0[3], P1[3];
  CurveEnds(e, P0, P1);
  EXPECT_LT(ag_v_dist(P0, P1, 3), 1e-12);
  const double K[3] = {0, 0, 0.5};
  EXPECT_LT(SphereGap(e, K, 0.75, 100), 1e-12);
  auto on_circle = [](const double *Q) { return Q[2] - 0.5; };
  EXPECT_LT(ImageGap(a.f->srf, r.a->te->pedge, 50, on_circle), 1e-12);
  EXPECT_LT(ImageGap(b.f->srf, r.b->te->pedge, 50, on_circle), 1e-12);
}

/* The circles about a cone's axis with crossings off the seams (at 90
 * and 270 degrees, the seams of both whole faces at 0): the arc from 270
 * to 90 degrees has no straight parameter line inside the domain, so the
 * seam cuts it, on a new vertex id.  Every piece's parameter lines stay in
 * the domains and map onto the circle, and together they go once round
 * on each face. */
TEST(FacePairCone, CirclePiecesAreCutAtTheSeams) {
  typedef int (*PairFn)(int *, const AG_FFXD_NODE *, double, AG_TEDL **, AG_TEDL **, int *);
  const double zs = (2 - sqrt(0.95)) / 2.5;
  struct Case {
    const char *name;
    SrfSpec a, b;
    PairFn fn;
    double z, rho;
  } cases[] = {
      {"coaxial cones", ConeSpec(1.0, 0.5, 1.0), ConeSpec(0.5, 1.0, 1.0), ag_f_cne_cne, 0.5,
       0.75},
      {"sphere on the cone's axis", Shifted(SphereSpec(0.8), 0, 0, 0.5), ConeSpec(1.0, 0.5, 1.0),
       ag_f_sph_cne, zs, 1 - zs / 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FaceHold a(FaceOn(c.a)), b(FaceOn(c.b));
    ASSERT_TRUE(a.f && b.f);
    PairNode p(a.f, b.f);
    const double N[3] = {0, c.rho, c.z}, S[3] = {0, -c.rho, c.z};
    const double TN[3] = {-1, 0, 0}, TS[3] = {1, 0, 0};
    p.Add(N, TN, -2, 1);
    p.Add(S, TS, 2, 2);
    Rings r;
    int idc = 2, st = 0;
    EXPECT_EQ(c.fn(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(idc, 3);
    ASSERT_GE(r.Count(), 2);
    ExpectTwinPairs(r);
    const double z = c.z;
    auto on_circle = [z](const double *Q) { return Q[2] - z; };
    double len = 0.0, run[2] = {0.0, 0.0};
    AG_FACE *faces[2] = {a.f, b.f};
    AG_TEDL *t[2] = {r.a, r.b};
    do {
      len += ag_leng_crv_tol(t[0]->te->edge, 1e-12, nullptr);
      for (int f = 0; f < 2; f++) {
        AG_CURVE *pc = t[f]->te->pedge;
        EXPECT_LT(ImageGap(faces[f]->srf, pc, 50, on_circle), 1e-12);
        /* The circle's parameter on this face: v on the sphere, u on a cone. */
        run[f] += IsoRun(faces[f]->srf, pc, f == 0 && c.fn == ag_f_sph_cne ? 1 : 0);
        t[f] = t[f]->next;
      }
    } while (t[0] != r.a);
    EXPECT_NEAR(len, 2 * AG_PI * c.rho, 1e-7);
    EXPECT_NEAR(run[0], 4.0, 1e-12);
    EXPECT_NEAR(run[1], 4.0, 1e-12);
  }
}

/* The unit cylinder over z in [0, 2] and the cone of half angle atan 0.5
 * with its apex at (1, 0, 2), its axis tilted by the half angle toward
 * the cylinder's axis: they share the ruling x = 1, y = 0, which lies in
 * both faces for z in [0, 2 - sqrt(1.25)]. */
TEST(FacePairCone, CylinderConeSpecialShareARuling) {
  const double al = atan(0.5);
  /* Half a turn about z keeps both seams off the ruling. */
  FaceHold a(FaceOn(HalfTurn(CylinderSpec(1.0, 2.0))));
  FaceHold b(FaceOn(Shifted(TurnedY(HalfTurn(ConeSpec(1.0, 0.5, 1.0)), al, 2.0), 1, 0, 0)));
  ASSERT_TRUE(a.f && b.f);
  PairNode p(a.f, b.f);
  const double S[3] = {1, 0, 2 - sqrt(1.25)}, E[3] = {1, 0, 0}, T[3] = {0, 0, -1};
  p.Add(S, T, -2, 1, 1);
  p.Add(E, T, 2, 2, 1);
  Rings r;
  int idc = 2, st = 0;
  EXPECT_EQ(ag_f_cyl_cne(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 1);
  ExpectTwinPairs(r);
  double P0[3], P1[3];
  CurveEnds(r.a->te->edge, P0, P1);
  EXPECT_EQ(ag_v_dist(P0, S, 3) + ag_v_dist(P1, E, 3), 0.0);
  /* The surfaces touch along the ruling: no side codes. */
  EXPECT_EQ(r.a->lhs, 0);
  EXPECT_EQ(r.a->ff_tan0, 1);
  EXPECT_LT(PcrvGap(a.f->srf, r.a->te->pedge, r.a->te->edge, 10), 1e-12);
  EXPECT_LT(PcrvGap(b.f->srf, r.b->te->pedge, r.a->te->edge, 10), 1e-12);
}

/* The cone of FacePairCone (apex (0, 0, 2), axis -z toward the apex,
 * tan of the half angle 0.5) against spheres centred on its axis at
 * z = 0.5.  Crossings where the circle meets the two faces' seams (at
 * angle 0, twice with one id) and at 180 degrees cut it in two arcs that
 * join into one closed piece.  Radius 0.8 cuts the cone in the circle
 * 1.25 z^2 - 2 z + 0.61 = 0 (the other root lies beyond the face); radius
 * 1.5 / sqrt 5 touches it along the circle z = 0.8, radius 0.6, where
 * the surfaces are tangent at the joins and the two arcs stay apart. */
TEST(FacePairCone, SphereOnTheConeAxisGivesCircles) {
  const double apex[3] = {0, 0, 2}, W[3] = {0, 0, -1}, ca = 2 / sqrt(5.0);
  struct Case {
    const char *name;
    double R, z, rho;
    bool touch;
  } cases[] = {
      {"cutting", 0.8, (2 - sqrt(0.95)) / 2.5, 1 - (2 - sqrt(0.95)) / 5, false},
      {"inscribed", 1.5 / sqrt(5.0), 0.8, 0.6, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FaceHold a(FaceOn(Shifted(SphereSpec(c.R), 0, 0, 0.5)));
    FaceHold b(FaceOn(ConeSpec(1.0, 0.5, 1.0)));
    ASSERT_TRUE(a.f && b.f);
    PairNode p(a.f, b.f);
    const double S[3] = {c.rho, 0, c.z}, H[3] = {-c.rho, 0, c.z};
    const double TS[3] = {0, 1, 0}, TH[3] = {0, -1, 0};
    p.Add(S, TS, 2, 1);
    p.Add(S, TS, -2, 1);
    p.Add(H, TH, 2, 2);
    Rings r;
    int idc = 2, st = 0;
    EXPECT_EQ(ag_f_sph_cne(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
    EXPECT_EQ(st, 0);
    ASSERT_EQ(r.Count(), c.touch ? 2 : 1);
    ExpectTwinPairs(r);
    /* Cut: one closed piece on id 1; touching: the arcs 1 -> 2 and 2 -> 1. */
    EXPECT_EQ(r.a->V_id0 + r.a->V_id1, c.touch ? 3 : 2);
    EXPECT_EQ(r.a->prev->V_id0 + r.a->prev->V_id1, c.touch ? 3 : 2);
    const double K[3] = {0, 0, 0.5};
    const double z = c.z;
    auto on_circle = [z](const double *Q) { return Q[2] - z; };
    AG_TEDL *t = r.a, *tb = r.b;
    do {
      AG_CURVE *e = t->te->edge;
      EXPECT_LT(SphereGap(e, K, c.R, 100), 1e-12);
      double worst = 0.0, t0 = *e->bs0->node0->t, t1 = *e->bs0->prev->noden->t;
      for (int i = 0; i <= 100; i++) {
        double P[3];
        ag_eval_crv_pt(t0 + (t1 - t0) * i / 100, e, P);
        worst = fmax(worst, fabs(ConeCos(P, apex, W) - ca));
      }
      EXPECT_LT(worst, 1e-12);
      EXPECT_LT(ImageGap(a.f->srf, t->te->pedge, 50, on_circle), 1e-12);
      EXPECT_LT(ImageGap(b.f->srf, tb->te->pedge, 50, on_circle), 1e-12);
      t = t->next;
      tb = tb->next;
    } while (t != r.a);
    if (c.touch) {
      /* The surfaces touch all along: no side codes, tangency at the ends. */
      EXPECT_EQ(r.a->lhs, 0);
      EXPECT_EQ(r.a->rhs, 0);
      EXPECT_NE(r.a->ff_tan0, 0);
    } else {
      EXPECT_NE(r.a->lhs, 0);
      EXPECT_EQ(r.a->ff_tan0, 0);
      double P0[3], P1[3];
      CurveEnds(r.a->te->edge, P0, P1);
      EXPECT_LT(ag_v_dist(P0, P1, 3), 1e-12);
    }
  }
}

/* The cutting sphere over a node without crossings: the whole circle
 * lies in both faces and becomes one closed piece with one new vertex
 * id drawn from the counter. */
TEST(FacePairCone, SphereOnTheConeAxisFullCircleTakesANewId) {
  FaceHold a(FaceOn(Shifted(SphereSpec(0.8), 0, 0, 0.5)));
  FaceHold b(FaceOn(ConeSpec(1.0, 0.5, 1.0)));
  ASSERT_TRUE(a.f && b.f);
  PairNode p(a.f, b.f);
  Rings r;
  int idc = 5, st = 0;
  EXPECT_EQ(ag_f_sph_cne(&idc, p.node, 1e-6, &r.a, &r.b, &st), 1);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(idc, 6);
  EXPECT_EQ(r.a->V_id0, 6);
  EXPECT_EQ(r.a->V_id1, 6);
}

/* Pairs in general position are left to the general method: 0, nothing
 * made. */
TEST(FacePairs, GeneralPositionsGoToTheGeneralMethod) {
  typedef int (*PairFn)(int *, const AG_FFXD_NODE *, double, AG_TEDL **, AG_TEDL **, int *);
  struct Case {
    const char *name;
    SrfSpec a, b;
    PairFn fn;
  } cases[] = {
      {"skew cylinders", CylinderSpec(1.0, 2.0),
       Shifted(AboutX(CylinderSpec(0.7, 4.0)), -2, 0.2, 1), ag_f_cyl_cyl},
      {"cones with apart apexes", ConeSpec(1.0, 0.5, 1.0),
       TurnedY(ConeSpec(1.0, 0.5, 1.0), AG_PI / 6, 0.3), ag_f_cne_cne},
      {"cylinder and coaxial cone", CylinderSpec(1.0, 2.0), ConeSpec(1.0, 0.5, 1.0),
       ag_f_cyl_cne},
      {"sphere off the cylinder's axis", Shifted(SphereSpec(1.0), 0.5, 0, 1),
       CylinderSpec(1.0, 2.0), ag_f_sph_cyl},
      {"sphere on the cone's axis apart from it", Shifted(SphereSpec(0.3), 0, 0, 0.5),
       ConeSpec(1.0, 0.5, 1.0), ag_f_sph_cne},
      {"sphere off the cone's axis", Shifted(SphereSpec(0.8), 0.3, 0, 0.5),
       ConeSpec(1.0, 0.5, 1.0), ag_f_sph_cne},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FaceHold a(FaceOn(c.a)), b(FaceOn(c.b));
    ASSERT_TRUE(a.f && b.f);
    PairNode p(a.f, b.f);
    Rings r;
    int idc = 0, st = 0;
    EXPECT_EQ(c.fn(&idc, p.node, 1e-6, &r.a, &r.b, &st), 0);
    EXPECT_EQ(r.a, nullptr);
    EXPECT_EQ(st, 0);
  }
}

}  // namespace
