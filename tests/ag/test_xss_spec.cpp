/* test_xss_spec.cpp: the special-case dispatch of surface pairs against
 * exact answers (each pair in both orders), its box rejection, and the
 * point utilities of the quadric pairs: new-point test, iso-line points,
 * angle roots, coincidence at a point, branch directions at touching
 * points, and the Newton meeting of a line with a surface. */
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "analytic_fixtures.h"
#include "srf_fixtures.h"
#include "xss_fixtures.h"

namespace {

/* Each control point p becomes R p + T (R row-major). */
SrfSpec Xf(SrfSpec s, const double R[9], double x, double y, double z) {
  const int stride = s.dim + ((s.ratu || s.ratv) ? 1 : 0);
  for (size_t k = 0; k + (size_t)stride <= s.pts.size(); k += (size_t)stride) {
    double *p = &s.pts[k], q[3];
    for (int i = 0; i < 3; i++) q[i] = R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2];
    p[0] = q[0] + x, p[1] = q[1] + y, p[2] = q[2] + z;
  }
  return s;
}

const double kI[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kToX[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0}; /* z axis onto x */
const double kToY[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0}; /* z axis onto y */

SrfSpec Moved(const SrfSpec &s, double x, double y, double z) { return Xf(s, kI, x, y, z); }

/* A planar patch through the four corners, of the given type. */
SrfSpec Quad(const std::vector<double> &c, int stype = AG_SRF_PLANE) {
  return QuadSpec(&c[0], &c[3], &c[6], &c[9], stype);
}
/* The square [x0, x1] x [y0, y1] at height h. */
SrfSpec Square(double x0, double x1, double y0, double y1, double h, int stype = AG_SRF_PLANE) {
  return Quad({x0, y0, h, x1, y0, h, x0, y1, h, x1, y1, h}, stype);
}

/* A surface with its box, as the engine gets it. */
SrfPtr Make(const SrfSpec &s) {
  SrfPtr p(ReadSurface(s));
  if (p) ag_srf_box(p.get());
  return p;
}

typedef std::vector<std::array<double, 3>> Pts;

/* One dispatch run of a pair in the given order. */
struct SpecRun {
  SrfPtr a, b;
  AG_XSS_3D_HEADER *xh = nullptr;
  int answer = -9, status = -9;
  SpecRun(const SrfSpec &sa, const SrfSpec &sb, double tol = 1e-6) : a(Make(sa)), b(Make(sb)) {
    if (!a || !b) return;
    xh = ag_bld_xss3dh(a.get(), b.get(), nullptr, nullptr, nullptr, 1e-6);
    if (xh) answer = ag_xss_spec(xh, tol, &status);
  }
  ~SpecRun() { ag_db_xss3dh(&xh); }
  int ncrvs() const { return xh->x_crvs->n; }
  int nov() const { return xh->x_crvs_ov->n; }
  int npts() const { return xh->x_pts->n; }
  static std::vector<AG_CURVE *> Curves(AG_CRVS_LIST *l) {
    std::vector<AG_CURVE *> v;
    for (AG_CRVS *c = l->crvs0; c; c = c->next) v.push_back(c->crv);
    return v;
  }
  std::vector<AG_CURVE *> crvs() const { return Curves(xh->x_crvs); }
  Pts pts() const {
    Pts v;
    for (AG_CPOINT *p = xh->x_pts->cp1; p; p = p->next) v.push_back({p->P[0], p->P[1], p->P[2]});
    return v;
  }
};

/* n + 1 samples of a curve over its domain. */
Pts Samples(AG_CURVE *crv, int n = 256) {
  double dom[2];
  ag_crv_domain(crv, dom);
  Pts v;
  for (int k = 0; k <= n; k++) {
    std::array<double, 3> P;
    ag_eval_crv_pt(dom[0] + (dom[1] - dom[0]) * k / n, crv, P.data());
    v.push_back(P);
  }
  return v;
}

double Dist(const std::array<double, 3> &p, const std::array<double, 3> &q) {
  return ag_v_dist(p.data(), q.data(), 3);
}

/* One-sided distance of the point set P from the set Q. */
double Farthest(const Pts &P, const Pts &Q) {
  double worst = 0;
  for (const auto &p : P) {
    double best = 1e300;
    for (const auto &q : Q) best = std::min(best, Dist(p, q));
    worst = std::max(worst, best);
  }
  return worst;
}

/* Every sample of every curve of the list, and the list's points. */
Pts AllSamples(const SpecRun &r) {
  Pts v;
  for (AG_CURVE *c : r.crvs())
    for (const auto &p : Samples(c, 256)) v.push_back(p);
  for (const auto &p : r.pts()) v.push_back(p);
  return v;
}

/* The largest residual of every curve sample on both surfaces. */
double WorstResidual(const SpecRun &r) {
  double worst = 0;
  for (AG_CURVE *c : r.crvs())
    for (const auto &p : Samples(c)) {
      worst = std::max(worst, Residual(r.a.get(), p.data()));
      worst = std::max(worst, Residual(r.b.get(), p.data()));
    }
  return worst;
}

bool Closed(AG_CURVE *c) {
  const Pts s = Samples(c, 1);
  return Dist(s.front(), s.back()) < 1e-9;
}

double Length(AG_CURVE *c) {
  const Pts s = Samples(c, 512);
  double l = 0;
  for (size_t k = 1; k < s.size(); k++) l += Dist(s[k - 1], s[k]);
  return l;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Point utilities
 * ------------------------------------------------------------------------ */
TEST(XssPoints, NewPointTest) {
  const double P[] = {0, 0, 0, 1, 0, 0, 1, 5e-7, 0, 1, 2e-6, 0};
  EXPECT_EQ(ag_vec_zero(P, 0), 1);
  EXPECT_EQ(ag_vec_zero(P, 1), 1);
  EXPECT_EQ(ag_vec_zero(P, 2), 0);  // 5e-7 from point 1
  EXPECT_EQ(ag_vec_zero(P, -3), 1);
  const double Q[] = {0, 0, 0, 1, 0, 0, 1, 2e-6, 0};
  EXPECT_EQ(ag_vec_zero(Q, 2), 1);
}

TEST(XssPoints, ArrayGrowsAndKeepsItsPoints) {
  AG_PT3_ARRAY a{nullptr, 0, 0};
  for (int i = 0; i < 1000; i++) {
    ASSERT_EQ(ag_pt3_array_reserve(&a, a.n + 1), 1);
    ag_v_set3(a.P + 3 * a.n, i, 2.0 * i, 0);
    a.n++;
  }
  EXPECT_GE(a.cap, 1000);
  for (int i = 0; i < 1000; i++) EXPECT_EQ(a.P[3 * i + 1], 2.0 * i);
  ag_pt3_array_free(&a);
  EXPECT_EQ(a.P, nullptr);
  EXPECT_EQ(a.n + a.cap, 0);
}

/* g(t) = a(cos t)^2 - sin^2 t b(cos t)^2. */
double TangPoly(const std::vector<double> &a, const std::vector<double> &b, double t) {
  const double c = cos(t), s = sin(t);
  const double va = ag_poly_eval(a.data(), (int)a.size() - 1, c);
  const double vb = ag_poly_eval(b.data(), (int)b.size() - 1, c);
  return va * va - s * s * vb * vb;
}

TEST(XssPoints, AngleRoots) {
  double ang[16];
  const double c1[] = {0, 1}, zero[] = {0};
  ASSERT_EQ(ag_xss_tang_pt(c1, 1, zero, 0, ang), 2);  // a = c, b = 0
  EXPECT_NEAR(ang[0], 0.5 * AG_PI, 1e-12);
  EXPECT_NEAR(ang[1], 1.5 * AG_PI, 1e-12);
  EXPECT_EQ(ag_xss_tang_pt(zero, 0, zero, 0, ang), -1);
  const double tiny[] = {1e-7, 1e-7};
  EXPECT_EQ(ag_xss_tang_pt(tiny, 1, tiny, 0, ang), -1);
  // a = 0, b = 1: the roots c = +-1 give only the angles 0 and pi.
  const double one[] = {1};
  ASSERT_EQ(ag_xss_tang_pt(zero, 0, one, 0, ang), 2);
  EXPECT_NEAR(ang[0], 0.0, 1e-7);
  EXPECT_NEAR(ang[1], AG_PI, 1e-7);
  // General cases against a dense sign scan of g.
  const std::vector<std::vector<double>> as = {{-0.5, 1}, {0.3, -0.2, 0.9}, {0.1, 0.7}};
  const std::vector<std::vector<double>> bs = {{0.8}, {0.5, 0.4}, {1.2, -0.3}};
  for (size_t k = 0; k < as.size(); k++) {
    const int n = ag_xss_tang_pt(as[k].data(), (int)as[k].size() - 1, bs[k].data(),
                                 (int)bs[k].size() - 1, ang);
    std::vector<double> scan;
    const int N = 200000;
    for (int i = 0; i < N; i++) {
      const double t0 = 2 * AG_PI * i / N, t1 = 2 * AG_PI * (i + 1) / N;
      if ((TangPoly(as[k], bs[k], t0) > 0) != (TangPoly(as[k], bs[k], t1) > 0))
        scan.push_back(0.5 * (t0 + t1));
    }
    ASSERT_EQ(n, (int)scan.size()) << "case " << k;
    for (int i = 0; i < n; i++) {
      EXPECT_NEAR(ang[i], scan[(size_t)i], 1e-4) << "case " << k;
      EXPECT_NEAR(TangPoly(as[k], bs[k], ang[i]), 0.0, 1e-12) << "case " << k;
      if (i) {
        EXPECT_LT(ang[i - 1], ang[i]);
      }
    }
  }
}

TEST(XssPoints, IsoLinePointsOfACylinderCutAcross) {
  for (int order = 0; order < 2; order++) {
    SrfPtr cyl = Make(CylinderSpec(1, 4)), pln = Make(Square(-3, 3, -3, 3, 2));
    AG_PT3_ARRAY pts{nullptr, 0, 0};
    int st = -1;
    const int n = order ? ag_xss_qd_crv(pln.get(), cyl.get(), &pts, &st)
                        : ag_xss_qd_crv(cyl.get(), pln.get(), &pts, &st);
    EXPECT_EQ(st, 0);
    // The rulings at u = 0 and u = 4 are one line: four points, once each.
    ASSERT_EQ(n, 4);
    ASSERT_EQ(pts.n, 4);
    const double want[4][3] = {{1, 0, 2}, {0, 1, 2}, {-1, 0, 2}, {0, -1, 2}};
    for (const auto &w : want) {
      int hits = 0;
      for (int i = 0; i < n; i++) hits += ag_v_dist(w, pts.P + 3 * i, 3) < 1e-9;
      EXPECT_EQ(hits, 1);
    }
    ag_pt3_array_free(&pts);
  }
}

TEST(XssPoints, IsoLinePointsOfPerpendicularCylinders) {
  SrfPtr a = Make(Xf(Moved(CylinderSpec(1, 4), 0, 0, -2), kToX, 0, 0, 0));
  SrfPtr b = Make(Xf(Moved(CylinderSpec(1, 4), 0, 0, -2), kToY, 0, 0, 0));
  AG_PT3_ARRAY pts{nullptr, 0, 0};
  int st = -1;
  const int n = ag_xss_qd_crv(a.get(), b.get(), &pts, &st);
  EXPECT_EQ(st, 0);
  ASSERT_GE(n, 4);
  for (int i = 0; i < n; i++) {
    const double *P = pts.P + 3 * i;
    EXPECT_NEAR(P[1] * P[1] + P[2] * P[2], 1.0, 1e-9);
    EXPECT_NEAR(P[0] * P[0] + P[2] * P[2], 1.0, 1e-9);
    EXPECT_NEAR(fabs(P[0]), fabs(P[1]), 1e-9);
    for (int j = 0; j < i; j++) EXPECT_GT(ag_v_dist(P, pts.P + 3 * j, 3), 1e-6);
  }
  ag_pt3_array_free(&pts);
}

/* ------------------------------------------------------------------------
 * Coincidence at points and branch directions
 * ------------------------------------------------------------------------ */
/* The bilinear saddle z = x y over [-1, 1]^2 (a general surface). */
SrfSpec Saddle() {
  return QuadSpec(std::vector<double>{-1, -1, 1}.data(), std::vector<double>{1, -1, -1}.data(),
                  std::vector<double>{-1, 1, -1}.data(), std::vector<double>{1, 1, 1}.data(), 0);
}

TEST(XssCoincide, AtAPairOfPoints) {
  const double mid[2] = {0.5, 0.5}, sphuv[2] = {1, 2};
  int st = -1;
  {  // Coincident spheres.
    SrfPtr a = Make(SphereSpec(2)), b = Make(SphereSpec(2));
    EXPECT_EQ(ag_zero_2crv(sphuv, a.get(), sphuv, b.get(), 1e-6, &st), 1);
    SrfPtr c = Make(Moved(SphereSpec(2), 0, 0, 1e-3));
    EXPECT_EQ(ag_zero_2crv(sphuv, a.get(), sphuv, c.get(), 1e-6, &st), 0);
  }
  {  // A plane and a general bicubic lying in it: the control-point test.
    SrfSpec flat = CubicPatchSpec();
    for (size_t k = 2; k < flat.pts.size(); k += 3) flat.pts[k] = 0.25;
    SrfPtr p = Make(Square(-1, 2, -1, 2, 0.25)), g = Make(flat);
    EXPECT_EQ(ag_srf_type(g.get()), 0);
    EXPECT_EQ(ag_zero_2crv(mid, p.get(), mid, g.get(), 1e-6, &st), 1);
    EXPECT_EQ(st, 0);
  }
  {  // The same general surface twice: alike to second order.
    SrfPtr a = Make(CubicPatchSpec()), b = Make(CubicPatchSpec());
    EXPECT_LT(ag_zero_2crv(mid, a.get(), mid, b.get(), 1e-6, &st), 0);
  }
  {  // A saddle on its tangent plane crosses it: not coincident.
    SrfPtr p = Make(Square(-1, 1, -1, 1, 0)), s = Make(Saddle());
    EXPECT_EQ(ag_zero_2crv(mid, p.get(), mid, s.get(), 1e-6, &st), 0);
  }
}

TEST(XssCoincide, BranchDirectionsAtTouchingPoints) {
  struct Case {
    const char *name;
    SrfSpec a, b;
    double uvA[2], uvB[2];
    int want;
    double dir[2][3]; /* expected directions up to sign */
  };
  const double ax = sqrt(0.5);
  std::vector<Case> cases = {
      {"sphere on its tangent plane", SphereSpec(1), Quad({1, -1, -1, 1, 1, -1, 1, -1, 1, 1, 1, 1}),
       {1, 0}, {0.5, 0.5}, 0, {}},
      {"cylinder on a plane along a ruling", CylinderSpec(1, 4), Quad({1, -1, 0, 1, 1, 0, 1, -1, 4, 1, 1, 4}),
       {0, 0.5}, {0.5, 0.5}, 1, {{0, 0, 1}, {0, 0, 1}}},
      {"saddle on its tangent plane", Square(-1, 1, -1, 1, 0), Saddle(), {0.5, 0.5}, {0.5, 0.5}, 2,
       {{1, 0, 0}, {0, 1, 0}}},
      {"saddle turned 45 degrees", Xf(Saddle(), std::vector<double>{ax, -ax, 0, ax, ax, 0, 0, 0, 1}.data(), 0, 0, 0),
       Square(-1, 1, -1, 1, 0), {0.5, 0.5}, {0.5, 0.5}, 2, {{ax, ax, 0}, {ax, -ax, 0}}},
  };
  for (const Case &c : cases) {
    SrfPtr a = Make(c.a), b = Make(c.b);
    int st = -1;
    EXPECT_EQ(ag_srf_tan_class(c.uvA, a.get(), c.uvB, b.get(), &st), c.want) << c.name;
    EXPECT_EQ(st, 0) << c.name;
    AG_FRAME_O2 fa, fb;
    AG_DRV_NODE *na = ag_frame_init_o2(&fa), *nb = ag_frame_init_o2(&fb);
    ag_eval_srf(c.uvA[0], c.uvA[1], 2, 2, a.get(), na);
    ag_eval_srf(c.uvB[0], c.uvB[1], 2, 2, b.get(), nb);
    double d1[3], d2[3];
    ASSERT_EQ(ag_ssx_sing_dirs(na, nb, d1, d2, &st), c.want) << c.name;
    if (c.want < 1) {
      EXPECT_EQ(ag_v_len(d1, 3) + ag_v_len(d2, 3), 0.0) << c.name;
      continue;
    }
    // Both found directions are expected ones, and for two they differ.
    for (const double *d : {d1, d2}) {
      double best = 0;
      for (const auto &w : c.dir) best = std::max(best, fabs(ag_v_dot(d, w, 3)));
      EXPECT_NEAR(best, 1.0, 1e-9) << c.name;
    }
    // Two branches are perpendicular here, and their order turns with the
    // surfaces' order.
    if (c.want == 2) {
      EXPECT_LT(fabs(ag_v_dot(d1, d2, 3)), 1e-9) << c.name;
      double e1[3], e2[3];
      ag_ssx_sing_dirs(nb, na, e1, e2, &st);
      EXPECT_NEAR(fabs(ag_v_dot(e1, d2, 3)), 1.0, 1e-9) << c.name;
    }
  }
}

/* ------------------------------------------------------------------------
 * Line/surface Newton
 * ------------------------------------------------------------------------ */
struct Newton {
  SrfPtr s;
  double uv[2], S[3], Su[3], Sv[3], N[3];
  AG_XSC_WORK w;
  Newton(const SrfSpec &spec, double u, double v, const double *box = nullptr)
      : s(Make(spec)), uv{u, v}, w{s.get(), uv, S, Su, Sv, N, 0, box} {}
};

TEST(XscNewton, Cases) {
  {  // Along the normal through the start point: the second test passes.
    Newton n(Square(0, 1, 0, 1, 0), 0.3, 0.6);
    const double Q[3] = {0.3, 0.6, 5}, d[3] = {0, 0, 1};
    EXPECT_EQ(ag_xsc_newton(&n.w, Q, d, 1e-9), 2);
    EXPECT_NEAR(n.uv[0], 0.3, 1e-15);
    EXPECT_NEAR(n.N[2], 1.0, 1e-15);
  }
  {  // Parallel to the plane: -1 at once, nothing moved.
    Newton n(Square(0, 1, 0, 1, 0), 0.3, 0.6);
    const double Q[3] = {0, 0, 1}, d[3] = {1, 1, 0};
    EXPECT_EQ(ag_xsc_newton(&n.w, Q, d, 1e-9), -1);
    EXPECT_EQ(n.uv[0], 0.3);
    EXPECT_EQ(n.uv[1], 0.6);
  }
  {  // Piercing outside the parameter box: ends on its corner after 16.
    const double box[4] = {0, 0, 0.5, 0.5};
    Newton n(Square(0, 1, 0, 1, 0), 0.2, 0.2, box);
    const double Q[3] = {0.8, 0.7, 1}, d[3] = {0, 0, -1};
    EXPECT_EQ(ag_xsc_newton(&n.w, Q, d, 1e-9), 0);
    EXPECT_EQ(n.uv[0], 0.5);
    EXPECT_EQ(n.uv[1], 0.5);
  }
  {  // A slanted line onto a sphere converges onto the line.
    Newton n(SphereSpec(2), 1.1, 0.4);
    const double Q[3] = {3, 1, 1}, d[3] = {-1, -0.2, -0.1};
    const int k = ag_xsc_newton(&n.w, Q, d, 1e-10);
    ASSERT_GT(k, 1);
    double X[3], c[3];
    ag_v_sub(n.S, Q, X, 3);
    ag_v_cross(X, d, c);
    EXPECT_LT(ag_v_len(c, 3) / ag_v_len(d, 3), 1e-10);
    EXPECT_NEAR(ag_v_len(n.S, 3), 2.0, 1e-12);
  }
}

/* ------------------------------------------------------------------------
 * Dispatch
 * ------------------------------------------------------------------------ */
TEST(XssSpec, BoxRejectionComesBeforeAnyTypeLookup) {
  SrfPtr p = Make(Square(-1, 1, -1, 1, 10)), c = Make(CylinderSpec(1, 4));
  ASSERT_EQ(p->prop, nullptr);
  ASSERT_EQ(c->prop, nullptr);
  AG_XSS_3D_HEADER *xh = ag_bld_xss3dh(p.get(), c.get(), nullptr, nullptr, nullptr, 1e-6);
  int st = -1;
  EXPECT_EQ(ag_xss_spec(xh, 1e-6, &st), 0);
  EXPECT_EQ(st, 0);
  // No record was looked up, so none was cached.
  EXPECT_EQ(p->prop, nullptr);
  EXPECT_EQ(c->prop, nullptr);
  EXPECT_EQ(xh->x_crvs->n + xh->x_pts->n + xh->x_crvs_ov->n, 0);
  EXPECT_EQ(ag_xss_spec(nullptr, 1e-6, &st), 0);
  ag_db_xss3dh(&xh);
}

TEST(XssSpec, PlanarPatchBesideTheOtherBox) {
  // The tilted patch's box overlaps the sphere's, its plane misses it.
  SrfPtr s = Make(SphereSpec(1));
  SrfPtr p = Make(Quad({-3, -1, -0.5, 0, -1, 2.5, -3, 1, -0.5, 0, 1, 2.5}));
  EXPECT_EQ(ag_box_overlap_tol(s->box, p->box, 0.0, 3), 1);
  EXPECT_EQ(ag_srf_box_ovlp(s.get(), p.get(), 1e-6), 0);
  EXPECT_EQ(ag_srf_box_ovlp(p.get(), s.get(), 1e-6), 0);
  EXPECT_EQ(ag_srf_box_ovlp(p.get(), s.get(), 1.0), 1);
  SrfPtr q = Make(Moved(Quad({-3, -1, -0.5, 0, -1, 2.5, -3, 1, -0.5, 0, 1, 2.5}), 0.6, 0, 0));
  EXPECT_EQ(ag_srf_box_ovlp(s.get(), q.get(), 1e-6), 1);
  EXPECT_EQ(ag_srf_box_ovlp(s.get(), nullptr, 1e-6), 0);
}

TEST(XssSpec, PairsNotHandled) {
  struct Case {
    const char *name;
    SrfSpec a, b;
  };
  const std::vector<Case> cases = {
      {"cylinder and planar quad", CylinderSpec(1, 4), Square(-2, 2, -2, 2, 2, AG_SRF_PLNQUAD)},
      {"two different tori", TorusSpec(3, 1), Moved(TorusSpec(3, 1), 0.5, 0, 0)},
      {"torus and plane", TorusSpec(3, 1), Square(-5, 5, -5, 5, 0)},
      {"perpendicular equal cylinders", Xf(Moved(CylinderSpec(1, 4), 0, 0, -2), kToX, 0, 0, 0),
       Xf(Moved(CylinderSpec(1, 4), 0, 0, -2), kToY, 0, 0, 0)},
  };
  for (const Case &c : cases)
    for (int order = 0; order < 2; order++) {
      SpecRun r(order ? c.b : c.a, order ? c.a : c.b);
      ASSERT_TRUE(r.xh) << c.name;
      EXPECT_EQ(r.answer, 0) << c.name << " order " << order;
      EXPECT_EQ(r.status, 0) << c.name;
      EXPECT_EQ(r.ncrvs() + r.npts() + r.nov(), 0) << c.name << " order " << order;
    }
}

TEST(XssSpec, CoincidentSurfacesGiveOnlyOverlapCurves) {
  const std::vector<std::pair<SrfSpec, SrfSpec>> cases = {
      {SphereSpec(2), SphereSpec(2)},
      {TorusSpec(3, 1), TorusSpec(3, 1)},
      {CylinderSpec(1, 4), CylinderSpec(1, 4)},
  };
  for (const auto &c : cases)
    for (double tol : {1e-9, 1e-6, 1e-3}) {
      SpecRun r(c.first, c.second, tol);
      EXPECT_NE(r.answer, 0) << tol;
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.ncrvs(), 0) << tol;
      EXPECT_GT(r.nov(), 0) << tol;
    }
}

TEST(XssSpec, CoplanarSquaresOverlapInTheirCommonRectangle) {
  for (int order = 0; order < 2; order++) {
    const SrfSpec a = Square(0, 1, 0, 1, 0), b = Square(0.5, 1.5, 0, 1, 0);
    SpecRun r(order ? b : a, order ? a : b);
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.ncrvs(), 0);
    ASSERT_GT(r.nov(), 0);
    double len = 0;
    Pts all;
    for (AG_CURVE *c : SpecRun::Curves(r.xh->x_crvs_ov)) {
      len += Length(c);
      for (const auto &p : Samples(c, 32)) all.push_back(p);
    }
    EXPECT_NEAR(len, 3.0, 1e-9);  // the sides of [0.5, 1] x [0, 1]
    for (const auto &p : all) {
      const double dx = std::min(fabs(p[0] - 0.5), fabs(p[0] - 1.0));
      const double dy = std::min(fabs(p[1]), fabs(p[1] - 1.0));
      EXPECT_LT(std::min(dx, dy), 1e-12);
      EXPECT_GE(p[0], 0.5 - 1e-12);
    }
  }
}

/* One closed-form row: the pair, the expected answer and a check of the
 * point set the answer makes (samples of its curves and its points). */
struct Row {
  const char *name;
  SrfSpec a, b;
  int answer, ncrvs, npts;
  bool closed;
  std::function<double(const std::array<double, 3> &)> off; /* distance from the truth */
  Pts truth;  /* samples of the exact answer, covered both ways */
};

Pts CircleTruth(const double *c, double r, int axis) {
  Pts v;
  for (int k = 0; k < 360; k++) {
    const double t = 2 * AG_PI * k / 360;
    std::array<double, 3> p{c[0], c[1], c[2]};
    p[(axis + 1) % 3] += r * cos(t);
    p[(axis + 2) % 3] += r * sin(t);
    v.push_back(p);
  }
  return v;
}

Pts SegmentTruth(const std::array<double, 3> &s, const std::array<double, 3> &e) {
  Pts v;
  for (int k = 0; k <= 200; k++) {
    const double t = k / 200.0;
    v.push_back({s[0] + t * (e[0] - s[0]), s[1] + t * (e[1] - s[1]), s[2] + t * (e[2] - s[2])});
  }
  return v;
}

TEST(XssSpec, ClosedFormTable) {
  std::vector<Row> rows;
  rows.push_back({"plane/plane crossing", Square(0, 1, 0, 1, 0),
                  Quad({0.5, 0, -0.5, 0.5, 1, -0.5, 0.5, 0, 0.5, 0.5, 1, 0.5}), 1, 1, 0, false,
                  [](const std::array<double, 3> &p) {
                    return fabs(p[0] - 0.5) + fabs(p[2]) + std::max(0.0, -p[1]) +
                           std::max(0.0, p[1] - 1);
                  },
                  SegmentTruth({0.5, 0, 0}, {0.5, 1, 0})});
  for (double s : {0.0, 1.0, 1.5}) {
    const double r = sqrt(4 - s * s), c[3] = {0, 0, s};
    rows.push_back({"sphere/plane circle", SphereSpec(2), Square(-3, 3, -3, 3, s), 1, 1, 0, true,
                    [s, r](const std::array<double, 3> &p) {
                      return fabs(p[2] - s) + fabs(hypot(p[0], p[1]) - r);
                    },
                    CircleTruth(c, r, 2)});
  }
  rows.push_back({"sphere/plane touching", SphereSpec(2), Square(-3, 3, -3, 3, 2), 1, 0, 1, false,
                  [](const std::array<double, 3> &p) { return hypot(hypot(p[0], p[1]), p[2] - 2); },
                  {{0, 0, 2}}});
  // Boxes apart: rejected before the solver, and the engine rejects the
  // same boxes at once.
  rows.push_back({"sphere/plane boxes apart", SphereSpec(2), Square(-3, 3, -3, 3, 2.1), 0, 0, 0,
                  false, nullptr, {}});
  {  // The plane x + y + z = 3.6 cuts the sphere's box but misses the sphere.
    const double c = 1.2, a = 1 / sqrt(2.0), b = 1 / sqrt(6.0);
    rows.push_back({"sphere/plane missing", SphereSpec(2),
                    Quad({c - a - b, c + a - b, c + 2 * b, c + a - b, c - a - b, c + 2 * b,
                          c - a + b, c + a + b, c - 2 * b, c + a + b, c - a + b, c - 2 * b}),
                    1, 0, 0, false, nullptr, {}});
  }
  rows.push_back({"sphere/planar quad circle", SphereSpec(2),
                  Square(-3, 3, -3, 3, 1, AG_SRF_PLNQUAD), 1, 1, 0, true,
                  [](const std::array<double, 3> &p) {
                    return fabs(p[2] - 1) + fabs(hypot(p[0], p[1]) - sqrt(3.0));
                  },
                  CircleTruth(std::vector<double>{0, 0, 1}.data(), sqrt(3.0), 2)});
  rows.push_back({"spheres touching", SphereSpec(2), Moved(SphereSpec(1), 3, 0, 0), 1, 0, 1, false,
                  [](const std::array<double, 3> &p) { return hypot(hypot(p[0] - 2, p[1]), p[2]); },
                  {{2, 0, 0}}});
  {
    const double r = sqrt(4 - 1.85 * 1.85), c[3] = {1.85, 0, 0};
    rows.push_back({"spheres in a circle", SphereSpec(2), Moved(SphereSpec(1), 2.5, 0, 0), 1, 1, 0,
                    true,
                    [r](const std::array<double, 3> &p) {
                      return fabs(p[0] - 1.85) + fabs(hypot(p[1], p[2]) - r);
                    },
                    CircleTruth(c, r, 0)});
  }
  {
    Pts t = CircleTruth(std::vector<double>{0, 0, 5 + sqrt(3.0)}.data(), 1, 2);
    for (const auto &p : CircleTruth(std::vector<double>{0, 0, 5 - sqrt(3.0)}.data(), 1, 2))
      t.push_back(p);
    rows.push_back({"sphere on a cylinder's axis", CylinderSpec(1, 10),
                    Moved(SphereSpec(2), 0, 0, 5), 1, 2, 0, true,
                    [](const std::array<double, 3> &p) {
                      return fabs(hypot(p[0], p[1]) - 1) + fabs(fabs(p[2] - 5) - sqrt(3.0));
                    },
                    t});
  }
  rows.push_back({"tangent parallel cylinders", CylinderSpec(1, 4),
                  Moved(CylinderSpec(1, 4), 2, 0, 0), 1, 1, 0, false,
                  [](const std::array<double, 3> &p) { return fabs(p[0] - 1) + fabs(p[1]); },
                  SegmentTruth({1, 0, 0}, {1, 0, 4})});
  rows.push_back({"tangent skew cylinders", Xf(Moved(CylinderSpec(1, 4), 0, 0, -2), kToX, 0, 0, 0),
                  Xf(Moved(CylinderSpec(1, 4), 0, 0, -2), kToY, 0, 0, 2), 0, 0, 1, false,
                  [](const std::array<double, 3> &p) { return hypot(hypot(p[0], p[1]), p[2] - 1); },
                  {{0, 0, 1}}});

  for (const Row &row : rows) {
    Pts sets[2];
    for (int order = 0; order < 2; order++) {
      SpecRun r(order ? row.b : row.a, order ? row.a : row.b);
      ASSERT_TRUE(r.xh) << row.name;
      EXPECT_EQ(r.answer, row.answer) << row.name << " order " << order;
      EXPECT_EQ(r.status, 0) << row.name;
      EXPECT_EQ(r.ncrvs(), row.ncrvs) << row.name << " order " << order;
      EXPECT_EQ(r.npts(), row.npts) << row.name << " order " << order;
      EXPECT_EQ(r.nov(), 0) << row.name;
      // Exact arcs and lines lie on both surfaces to rounding.
      EXPECT_LT(WorstResidual(r), 1e-12 * 4) << row.name << " order " << order;
      for (AG_CURVE *c : r.crvs()) EXPECT_EQ(Closed(c), row.closed) << row.name;
      sets[order] = AllSamples(r);
      if (!row.off) continue;
      for (const auto &p : sets[order]) EXPECT_LT(row.off(p), 1e-12 * 4) << row.name;
      if (!row.truth.empty()) {
        // The answer covers the whole exact set and nothing else.
        EXPECT_LT(Farthest(row.truth, sets[order]), 0.05) << row.name << " order " << order;
      }
    }
    // Swapping the surfaces gives the same point set.
    if (!sets[0].empty() || !sets[1].empty()) {
      EXPECT_LT(Farthest(sets[0], sets[1]), 0.05) << row.name;
      EXPECT_LT(Farthest(sets[1], sets[0]), 0.05) << row.name;
    }
  }
}

TEST(XssSpec, SpherePlaneCircleRunsTheOtherWayWhenSwapped) {
  SpecRun ab(SphereSpec(2), Square(-3, 3, -3, 3, 1)), ba(Square(-3, 3, -3, 3, 1), SphereSpec(2));
  ASSERT_EQ(ab.ncrvs(), 1);
  ASSERT_EQ(ba.ncrvs(), 1);
  // The turning sense about the z axis of each circle.
  auto turn = [](AG_CURVE *c) {
    const Pts s = Samples(c, 64);
    double t = 0;
    for (size_t k = 1; k < s.size(); k++) t += s[k - 1][0] * s[k][1] - s[k - 1][1] * s[k][0];
    return t;
  };
  EXPECT_LT(turn(ab.crvs()[0]) * turn(ba.crvs()[0]), 0.0);
}
