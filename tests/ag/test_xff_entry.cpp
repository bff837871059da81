/* test_xff_entry.cpp: the face/face entry end to end: trivial pairs left
 * alone, overlap pieces of faces on one surface, the closed forms in
 * either order against the general method on free-form copies of the same
 * surfaces, and the orientation and tolerances of the general method's
 * curves. */
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "analytic_fixtures.h"
#include "test_f_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A face/face result that deletes itself. */
struct XffRun {
  AG_XFF_HEADER *h = nullptr;
  int status = 0;
  XffRun(AG_FACE *A, AG_FACE *B, double ftol = 1e-6, int preset = 0) {
    h = ag_bld_xffh(A, B, nullptr, nullptr, ftol);
    status = preset;
    ag_x_face_face(h, &status);
  }
  ~XffRun() { ag_db_xffh(&h); }
  int Count() const {
    int n = 0;
    for (AG_TEDL *t = h->nteAdp; t; t = t->next == h->nteAdp ? nullptr : t->next) n++;
    return n;
  }
};

double XffDist(const double *a, const double *b) {
  double s = 0;
  for (int i = 0; i < 3; i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return sqrt(s);
}

/* The 3D curve of an entry pair: A's edge, else its twin's (B's). */
AG_CURVE *XffEdge(const AG_TEDL *a, const AG_TEDL *b) {
  return a->te->edge ? a->te->edge : b->te->edge;
}

/* Points of the entry pair's 3D curve at n + 1 even parameters. */
std::vector<std::vector<double>> XffSamples(const AG_TEDL *a, const AG_TEDL *b, int n) {
  AG_CURVE *c = XffEdge(a, b);
  double d[2];
  std::vector<std::vector<double>> out;
  if (!c || ag_crv_domain(c, d) != 0) return out;
  for (int k = 0; k <= n; k++) {
    std::vector<double> P(3);
    ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / n, c, P.data());
    out.push_back(P);
  }
  return out;
}

double XffTangentNear(const AG_TEDL *a, const AG_TEDL *b, const double *P, double *T);

/* What every entry pair must show: twins, the same end ids, and both
 * parameter curves mapping onto the 3D curve along it (within tol). */
void XffCheckPair(const AG_TEDL *a, const AG_TEDL *b, AG_FACE *A, AG_FACE *B, double tol) {
  ASSERT_TRUE(a->te && b->te);
  EXPECT_EQ(b->te->twin, a->te);
  /* Each face's tedge runs its own way: the ends carry the same ids. */
  EXPECT_NE(a->V_id0, 0);
  EXPECT_NE(a->V_id1, 0);
  EXPECT_TRUE((a->V_id0 == b->V_id0 && a->V_id1 == b->V_id1) ||
              (a->V_id0 == b->V_id1 && a->V_id1 == b->V_id0));
  ASSERT_TRUE(XffEdge(a, b));
  for (int f = 0; f < 2; f++) {
    const AG_TEDL *t = f ? b : a;
    AG_FACE *F = f ? B : A;
    double pd[2];
    ASSERT_EQ(ag_crv_domain(t->te->pedge, pd), 0);
    for (int k = 0; k <= 8; k++) {
      double uv[3], Q[3], T[3];
      ag_eval_crv_pt(pd[0] + (pd[1] - pd[0]) * k / 8.0, t->te->pedge, uv);
      ag_eval_srf_pt(uv[0], uv[1], F->srf, Q);
      EXPECT_LT(XffTangentNear(a, b, Q, T), tol) << "face " << f << " at " << k;
    }
  }
}

Pt3 XffP(double x, double y, double z) { return Pt3{{x, y, z}}; }

TEST(XffEntry, TheSameFaceOrFarBoxesLeaveListsAndStatus) {
  FacePtr A(QuadFace(XffP(0, 0, 0), XffP(1, 0, 0), XffP(0, 1, 0)));
  FacePtr B(QuadFace(XffP(0.5, -1, 2.5e-6), XffP(0.5, 1, 2.5e-6), XffP(0.5, -1, 1)));
  /* (face, face, ftol, preset status) */
  struct Row {
    AG_FACE *a, *b;
    double ftol;
  } rows[] = {{A.get(), A.get(), 1e-6}, {A.get(), B.get(), 1e-6}, {A.get(), B.get(), 2e-6}};
  for (const Row &r : rows) {
    XffRun run(r.a, r.b, r.ftol, 77);
    EXPECT_EQ(run.status, 77);
    EXPECT_EQ(run.h->nteAdp, nullptr);
    EXPECT_EQ(run.h->nteBdp, nullptr);
  }
  /* Within the box tolerance the pair runs (status 0, nothing found). */
  XffRun near(A.get(), B.get(), 3e-5, 77);
  EXPECT_EQ(near.status, 0);
  EXPECT_EQ(near.Count(), 0);
  /* A null header changes nothing either. */
  int st = 55;
  ag_x_face_face(nullptr, &st);
  EXPECT_EQ(st, 55);
}

/* Two unit squares crossing along x = 0.5: one segment from (0.5, 0, 0)
 * to (0.5, 1, 0) with the sides and twins of a face pair. */
TEST(XffEntry, TwoPlanarSquaresCrossInOneSegment) {
  for (int flips = 0; flips < 4; flips++) {
    SCOPED_TRACE(flips);
    FacePtr A(QuadFace(XffP(0, 0, 0), XffP(1, 0, 0), XffP(0, 1, 0), flips & 1));
    FacePtr B(QuadFace(XffP(0.5, -1, -1), XffP(0.5, 2, -1), XffP(0.5, -1, 1), flips >> 1));
    XffRun run(A.get(), B.get());
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.Count(), 1);
    EXPECT_EQ(ag_xff_last_method, 2);
    AG_TEDL *a = run.h->nteAdp, *b = run.h->nteBdp;
    XffCheckPair(a, b, A.get(), B.get(), 1e-6);
    std::vector<std::vector<double>> s = XffSamples(a, b, 1);
    ASSERT_EQ(s.size(), 2u);
    const double lo[3] = {0.5, 0, 0}, hi[3] = {0.5, 1, 0};
    const bool fw = XffDist(s[0].data(), lo) < 1e-9 && XffDist(s[1].data(), hi) < 1e-9;
    const bool bw = XffDist(s[0].data(), hi) < 1e-9 && XffDist(s[1].data(), lo) < 1e-9;
    EXPECT_TRUE(fw || bw);
  }
}

TEST(XffEntry, FacesOnOnePlaneGiveOverlapPiecesOnly) {
  FacePtr A(QuadFace(XffP(0, 0, 0), XffP(1, 0, 0), XffP(0, 1, 0)));
  FacePtr B(QuadFace(XffP(0.5, 0.5, 0), XffP(1.5, 0.5, 0), XffP(0.5, 1.5, 0)));
  XffRun run(A.get(), B.get());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ag_xff_last_method, 1);
  EXPECT_EQ(run.Count(), 4);
  for (AG_TEDL *a = run.h->nteAdp; a; a = a->next == run.h->nteAdp ? nullptr : a->next)
    EXPECT_EQ(a->lhs, AG_XFF_OVERLAP_LHS);
}

}  // namespace

namespace {

/* The unit tangent of the entry pair's 3D curve at its point nearest P
 * (sampled), and that distance. */
double XffTangentNear(const AG_TEDL *a, const AG_TEDL *b, const double *P, double *T) {
  AG_CURVE *c = XffEdge(a, b);
  double d[2];
  if (!c || ag_crv_domain(c, d) != 0) return 1e300;
  double best = 1e300, bt = d[0];
  for (int k = 0; k <= 400; k++) {
    const double t = d[0] + (d[1] - d[0]) * k / 400.0;
    double Q[3];
    ag_eval_crv_pt(t, c, Q);
    if (XffDist(P, Q) < best) best = XffDist(P, Q), bt = t;
  }
  /* Golden-section refinement around the best sample. */
  double lo = fmax(d[0], bt - (d[1] - d[0]) / 400.0), hi = fmin(d[1], bt + (d[1] - d[0]) / 400.0);
  auto dist = [&](double t) {
    double Q[3];
    ag_eval_crv_pt(t, c, Q);
    return XffDist(P, Q);
  };
  for (int it = 0; it < 60; it++) {
    const double m1 = hi - 0.618 * (hi - lo), m2 = lo + 0.618 * (hi - lo);
    if (dist(m1) < dist(m2)) hi = m2;
    else lo = m1;
  }
  bt = 0.5 * (lo + hi);
  best = dist(bt);
  const double h = 1e-6 * (d[1] - d[0]);
  const double t0 = fmax(d[0], bt - h), t1 = fmin(d[1], bt + h);
  double Q0[3], Q1[3];
  ag_eval_crv_pt(t0, c, Q0);
  ag_eval_crv_pt(t1, c, Q1);
  for (int i = 0; i < 3; i++) T[i] = Q1[i] - Q0[i];
  ag_v_unit(T, 3);
  return best;
}

/* The plane z = 1 + x / 4 and the unit cylinder of height 2, the plane
 * first: the closed form runs swapped and its curves agree, piece for
 * piece in place and direction, with the general method's on free-form
 * copies of both surfaces; every point lies on the exact ellipse. */
TEST(XffEntry, PlaneThenCylinderRunsSwappedAsIfInTheGivenOrder) {
  const double P00[3] = {-2, -2, 0.5}, P10[3] = {2, -2, 1.5}, P01[3] = {-2, 2, 0.5},
               P11[3] = {2, 2, 1.5};
  for (int flips = 0; flips < 4; flips++) {
    SCOPED_TRACE(flips);
    SrfSpec cyl = CylinderSpec(1.0, 2.0), pln = QuadSpec(P00, P10, P01, P11, AG_SRF_PLANE);
    FaceHold A(FaceOn(pln)), B(FaceOn(cyl));
    cyl.stype = pln.stype = 0;
    FaceHold FA(FaceOn(pln)), FB(FaceOn(cyl));
    ASSERT_TRUE(A.f && B.f && FA.f && FB.f);
    A.f->flipnorm = FA.f->flipnorm = flips & 1;
    B.f->flipnorm = FB.f->flipnorm = flips >> 1;
    XffRun exact(A.f, B.f);
    ASSERT_EQ(exact.status, 0);
    EXPECT_EQ(ag_xff_last_method, 2);
    XffRun general(FA.f, FB.f);
    ASSERT_EQ(general.status, 0);
    EXPECT_EQ(ag_xff_last_method, 3);
    ASSERT_GE(exact.Count(), 1);
    ASSERT_GE(general.Count(), 1);
    for (XffRun *r : {&exact, &general}) {
      AG_FACE *fa = r == &exact ? A.f : FA.f, *fb = r == &exact ? B.f : FB.f;
      AG_TEDL *a = r->h->nteAdp, *b = r->h->nteBdp;
      do {
        XffCheckPair(a, b, fa, fb, 1e-5);
        for (const std::vector<double> &P : XffSamples(a, b, 40)) {
          EXPECT_NEAR(P[0] * P[0] + P[1] * P[1], 1.0, 1e-5);
          EXPECT_NEAR(P[2], 1.0 + 0.25 * P[0], 1e-5);
        }
        a = a->next;
        b = b->next;
      } while (a != r->h->nteAdp);
    }
    /* Directions agree along the ellipse. */
    for (int k = 0; k < 12; k++) {
      const double th = 2 * M_PI * (k + 0.5) / 12;
      const double P[3] = {cos(th), sin(th), 1.0 + 0.25 * cos(th)};
      double Te[3] = {0, 0, 0}, Tg[3] = {0, 0, 0}, de = 1e300, dg = 1e300;
      for (AG_TEDL *a = exact.h->nteAdp, *b = exact.h->nteBdp;;) {
        double T[3];
        const double d = XffTangentNear(a, b, P, T);
        if (d < de) de = d, ag_v_copy(T, Te, 3);
        a = a->next, b = b->next;
        if (a == exact.h->nteAdp) break;
      }
      for (AG_TEDL *a = general.h->nteAdp, *b = general.h->nteBdp;;) {
        double T[3];
        const double d = XffTangentNear(a, b, P, T);
        if (d < dg) dg = d, ag_v_copy(T, Tg, 3);
        a = a->next, b = b->next;
        if (a == general.h->nteAdp) break;
      }
      EXPECT_LT(de, 1e-3);
      EXPECT_LT(dg, 1e-3);
      EXPECT_GT(ag_v_dot(Te, Tg, 3), 0.99) << k;
    }
  }
}

}  // namespace

namespace {

/* The same free-form pair under the general method with equal and with
 * opposite normal-flip flags: every curve comes out reversed. */
TEST(XffEntry, OppositeFlipsReverseTheGeneralMethodsCurves) {
  const double P00[3] = {-2, -2, 0.5}, P10[3] = {2, -2, 1.5}, P01[3] = {-2, 2, 0.5},
               P11[3] = {2, 2, 1.5};
  SrfSpec cyl = CylinderSpec(1.0, 2.0), pln = QuadSpec(P00, P10, P01, P11, 0);
  cyl.stype = 0;
  FaceHold A(FaceOn(pln)), B(FaceOn(cyl));
  XffRun same(A.f, B.f);
  ASSERT_EQ(same.status, 0);
  ASSERT_EQ(ag_xff_last_method, 3);
  B.f->flipnorm = 1;
  XffRun opposite(A.f, B.f);
  ASSERT_EQ(opposite.status, 0);
  ASSERT_EQ(same.Count(), opposite.Count());
  for (int k = 0; k < 8; k++) {
    const double th = 2 * M_PI * (k + 0.3) / 8;
    const double P[3] = {cos(th), sin(th), 1.0 + 0.25 * cos(th)};
    double T0[3] = {0, 0, 0}, T1[3] = {0, 0, 0};
    for (XffRun *r : {&same, &opposite}) {
      double best = 1e300;
      for (AG_TEDL *a = r->h->nteAdp, *b = r->h->nteBdp;;) {
        double T[3];
        const double d = XffTangentNear(a, b, P, T);
        if (d < best) best = d, ag_v_copy(T, r == &same ? T0 : T1, 3);
        a = a->next, b = b->next;
        if (a == r->h->nteAdp) break;
      }
      EXPECT_LT(best, 1e-5);
    }
    EXPECT_LT(ag_v_dot(T0, T1, 3), -0.99) << k;
  }
}

}  // namespace

namespace {

int g_xff_ticks = 0, g_xff_stop_at = 0;
int XffTick(int, int) { return ++g_xff_ticks == g_xff_stop_at ? 1 : 0; }

/* A refusal at any tick of a run, from the tedge x face data to the
 * general method's fitting, ends with a nonzero status. */
TEST(XffEntry, EveryRefusedTickEndsWithAStatus) {
  const double P00[3] = {-2, -2, 0.5}, P10[3] = {2, -2, 1.5}, P01[3] = {-2, 2, 0.5},
               P11[3] = {2, 2, 1.5};
  SrfSpec cyl = CylinderSpec(1.0, 2.0), pln = QuadSpec(P00, P10, P01, P11, 0);
  cyl.stype = 0;
  FaceHold A(FaceOn(pln)), B(FaceOn(cyl));
  AG_TICK_FN saved = ag_tick_callback;
  ag_tick_callback = XffTick;
  g_xff_ticks = 0;
  g_xff_stop_at = -1;
  {
    XffRun all(A.f, B.f);
    EXPECT_EQ(all.status, 0);
  }
  const int total = g_xff_ticks;
  EXPECT_GT(total, 3);
  for (int k = 1; k <= total; k++) {
    g_xff_ticks = 0;
    g_xff_stop_at = k;
    XffRun run(A.f, B.f);
    EXPECT_NE(run.status, 0) << "refused at tick " << k << " of " << total;
  }
  ag_tick_callback = saved;
}

/* Nodes on a pole of a sphere, and closed forms that find nothing on face
 * A although the pair has crossings: the general method runs. */
TEST(XffEntry, PolesAndEmptyClosedFormsGoToTheGeneralMethod) {
  FaceHold S(FaceOn(SphereSpec(1.0)));
  FacePtr P(QuadFace(XffP(-2, -2, 0.5), XffP(2, -2, 0.5), XffP(-2, 2, 0.5)));
  ASSERT_TRUE(S.f && P.get());
  {
    PairNode pair(S.f, P.get());
    const double Q[3] = {sqrt(0.75), 0, 0.5}, T[3] = {0, 1, 0};
    pair.Add(Q, T, -2, 1);
    EXPECT_EQ(ag_xff_pole_ends(pair.node), 0);
    /* The north pole: u at the domain's end (the poles lie on the u sides). */
    double d[4];
    ag_srf_domain(S.f->srf, d);
    AG_FFSEG *s = pair.Add(Q, T, 2, 2);
    s->uvA[0] = d[2];
    EXPECT_EQ(ag_xff_pole_ends(pair.node), 1);
    int idc = 2, st = 0;
    Rings r;
    ag_xff_main(&idc, pair.node, 1e-6, &r.a, &r.b, &st);
    EXPECT_EQ(ag_xff_last_method, 3);
  }
  {
    /* A made-up crossing off the circle: the sphere/plane form finds
     * nothing there; the general method is asked. */
    PairNode pair(S.f, P.get());
    const double Q[3] = {0.9, 0, 0.5}, T[3] = {0, 1, 0};
    pair.Add(Q, T, -2, 1);
    int idc = 1, st = 0;
    Rings r;
    ag_xff_main(&idc, pair.node, 1e-6, &r.a, &r.b, &st);
    EXPECT_EQ(ag_xff_last_method, 3);
  }
}

TEST(XffEntry, SwapFacesTwiceGivesThePairBack) {
  FacePtr A(QuadFace(XffP(0, 0, 0), XffP(1, 0, 0), XffP(0, 1, 0)));
  FacePtr B(QuadFace(XffP(0.5, -1, -1), XffP(0.5, 2, -1), XffP(0.5, -1, 1)));
  PairNode pair(A.get(), B.get());
  const double Q[3] = {0.5, 0.5, 0}, T[3] = {0, 1, 0};
  AG_FFSEG *s = pair.Add(Q, T, -2, 4);
  s->id1 = 5;
  const AG_FFSEG before = *s;
  ag_xff_swap_faces(pair.node);
  EXPECT_EQ(pair.node->fA, B.get());
  EXPECT_EQ(pair.node->fB, A.get());
  EXPECT_EQ(s->code, 2);
  EXPECT_EQ(s->id0, 5);
  EXPECT_EQ(s->T[1], -1.0);
  EXPECT_EQ(s->uvA[0], before.uvB[0]);
  EXPECT_EQ(s->duvB[1], -before.duvA[1]);
  ag_xff_swap_faces(pair.node);
  EXPECT_EQ(pair.node->fA, A.get());
  EXPECT_EQ(s->code, before.code);
  EXPECT_EQ(s->id0, 4);
  EXPECT_EQ(s->T[1], 1.0);
  EXPECT_EQ(s->uvA[1], before.uvA[1]);
  EXPECT_EQ(s->duvA[0], before.duvA[0]);
}

}  // namespace

namespace {

/* The bicubic Bezier graph over [0, 1]^2 with heights h (i along x), x = u
 * and y = v; and its height at (x, y) by the Bernstein sums. */
SrfSpec XffGraphSpec(const double h[4][4]) {
  return GridSpec(3, 3, 3, {0, 1}, {0, 1}, [h](int i, int j) {
    return std::vector<double>{i / 3.0, j / 3.0, h[i][j]};
  });
}
double XffGraphHeight(const double h[4][4], double x, double y) {
  auto bern = [](double t, double *b) {
    const double s = 1 - t;
    b[0] = s * s * s, b[1] = 3 * t * s * s, b[2] = 3 * t * t * s, b[3] = t * t * t;
  };
  double bx[4], by[4], z = 0;
  bern(x, bx);
  bern(y, by);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) z += bx[i] * by[j] * h[i][j];
  return z;
}

/* The general method's curves on free-form pairs meet the intersection
 * tolerance they are asked for: each 3D curve reports a tolerance within
 * it and lies within what it reports of both surfaces (distances in
 * closed form), and each parameter curve's image lies on the 3D curve
 * within the two reported tolerances. */
TEST(XffEntry, GeneralMethodCurvesMeetTheAskedTolerance) {
  const double tol = 1e-6;
  static const double ha[4][4] = {{1, 1, 1, 1}, {1, 1.6, 1.6, 1}, {1, 1.6, 1.6, 1}, {1, 1, 1, 1}};
  static double hb[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      hb[i][j] = 0.9 + 0.45 * i / 3.0 + 0.15 * j / 3.0 + ((i == 1 || i == 2) && j == 2 ? 0.2 : 0);
  /* The plane z = 1 + x / 4 and the plane z = 0.3 + 0.2 x, as bilinear
   * patches over [-2, 2]^2. */
  const double P00[3] = {-2, -2, 0.5}, P10[3] = {2, -2, 1.5}, P01[3] = {-2, 2, 0.5},
               P11[3] = {2, 2, 1.5};
  const double Q00[3] = {-2, -2, -0.1}, Q10[3] = {2, -2, 0.7}, Q01[3] = {-2, 2, -0.1},
               Q11[3] = {2, 2, 0.7};
  auto plane_gap = [](double a, double b, const double *P) {
    return fabs(P[2] - a - b * P[0]) / sqrt(1 + b * b);
  };
  struct Row {
    const char *name;
    SrfSpec A, B;
    std::function<double(const double *)> gapA, gapB;
  } rows[] = {
      {"crossing bicubic graphs", XffGraphSpec(ha), XffGraphSpec(hb),
       /* The vertical gap bounds the distance from a graph. */
       [](const double *P) { return fabs(P[2] - XffGraphHeight(ha, P[0], P[1])); },
       [](const double *P) { return fabs(P[2] - XffGraphHeight(hb, P[0], P[1])); }},
      {"plane across a free-form cylinder", QuadSpec(P00, P10, P01, P11, 0),
       CylinderSpec(1.0, 2.0), [&](const double *P) { return plane_gap(1.0, 0.25, P); },
       [](const double *P) { return fabs(hypot(P[0], P[1]) - 1.0); }},
      {"free-form sphere cut by a tilted plane", SphereSpec(1.0),
       QuadSpec(Q00, Q10, Q01, Q11, 0),
       [](const double *P) { return fabs(ag_v_len(P, 3) - 1.0); },
       [&](const double *P) { return plane_gap(0.3, 0.2, P); }},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    row.A.stype = row.B.stype = 0;
    FaceHold A(FaceOn(row.A)), B(FaceOn(row.B));
    ASSERT_TRUE(A.f && B.f);
    XffRun run(A.f, B.f, tol);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(ag_xff_last_method, 3);
    ASSERT_GE(run.Count(), 1);
    AG_TEDL *a = run.h->nteAdp, *b = run.h->nteBdp;
    do {
      ASSERT_TRUE(a->te && b->te);
      AG_TEDGE *te = a->te->edge ? a->te : b->te;
      EXPECT_LE(te->e_tol, 1.01 * tol);
      double worst = 0.0;
      for (const std::vector<double> &P : XffSamples(a, b, 400))
        worst = fmax(worst, fmax(row.gapA(P.data()), row.gapB(P.data())));
      EXPECT_LE(worst, te->e_tol);
      for (int f = 0; f < 2; f++) {
        const AG_TEDL *t = f ? b : a;
        AG_FACE *F = f ? B.f : A.f;
        EXPECT_LE(t->te->pe_tol, 1.01 * tol) << "face " << f;
        double pd[2], image = 0.0;
        ASSERT_EQ(ag_crv_domain(t->te->pedge, pd), 0);
        for (int k = 0; k <= 64; k++) {
          double uv[3], Q[3], T[3];
          ag_eval_crv_pt(pd[0] + (pd[1] - pd[0]) * k / 64.0, t->te->pedge, uv);
          ag_eval_srf_pt(uv[0], uv[1], F->srf, Q);
          image = fmax(image, XffTangentNear(a, b, Q, T));
        }
        EXPECT_LE(image, te->e_tol + t->te->pe_tol) << "face " << f;
      }
      a = a->next;
      b = b->next;
    } while (a != run.h->nteAdp);
  }
}

}  // namespace
