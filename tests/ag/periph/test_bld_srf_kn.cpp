// test_bld_srf_kn.cpp: surfaces from knot vectors: the codes and their
// order, default knots and shared knot cells, rational storage, strides,
// and agreement with OCCT's Geom_BSplineSurface on the textbook knots.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "ag/ag_srf_make.h"
#include "ag_test_util.h"
#include "periph_util.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>
#endif

namespace {

struct SrfKnDeleter {
  void operator()(AG_SURFACE *s) const { ag_db_srf(&s); }
};
typedef std::unique_ptr<AG_SURFACE, SrfKnDeleter> SrfKnPtr;

// The u knot doubles along the bottom row from the grid's corner.
std::vector<const double *> UCells(const AG_SURFACE *s) {
  const AG_SNODE *x = s->node0;
  for (int k = 0; k < s->mu - 1; k++) x = x->uprev;
  std::vector<const double *> out;
  for (; x; x = x->unext) out.push_back(x->u);
  return out;
}

bool BoxEmpty(const AG_SURFACE *s) { return !s->box || s->box->min[0] > s->box->max[0]; }

}  // namespace

// Codes and their order: each row breaks one check (and the later ones);
// the first broken check in the order degree u, degree v, spans u, spans
// v, knots u, knots v gives the code.
TEST(BldSrfKn, CodesInOrder) {
  const double short_dom[] = {0, 0, 0, 1e-11, 1e-11, 1e-11};
  const double mult4[] = {0, 0, 0, 0, 1, 1};
  const double falling[] = {0, 0, 0, 2, 1, 1, 3, 3};
  struct Case {
    const char *name;
    int pu, su, pv, sv;
    const double *ku, *kv;
    int code;
  } cases[] = {
      {"all bad", 0, 0, 0, 0, short_dom, short_dom, AG_BLD_SRF_KN_DEG_U},
      {"degree v then spans", 3, 0, 0, 0, nullptr, nullptr, AG_BLD_SRF_KN_DEG_V},
      {"spans u before v", 3, 0, 3, 0, nullptr, nullptr, AG_BLD_SRF_KN_SPANS_U},
      {"spans v before knots", 3, 1, 3, 0, short_dom, nullptr, AG_BLD_SRF_KN_SPANS_V},
      {"short u domain", 3, 1, 3, 1, short_dom, short_dom, AG_BLD_SRF_KN_KNOTS_U},
      {"short v domain", 3, 1, 3, 1, nullptr, short_dom, AG_BLD_SRF_KN_KNOTS_V},
      {"u knot four times", 3, 1, 3, 1, mult4, nullptr, AG_BLD_SRF_KN_KNOTS_U},
      {"v knot falls", 2, 1, 3, 2, nullptr, falling, AG_BLD_SRF_KN_KNOTS_V},
      {"degree above the limit", AG_SRF_MAX_BLD_DEGREE + 1, 1, 3, 1, nullptr, nullptr,
       AG_BLD_SRF_KN_DEG_U},
      {"node count overflows", 3, 2147483645, 3, 1, nullptr, nullptr, AG_BLD_SRF_KN_SPANS_U},
      {"grid overflows", 3, 100000, 3, 100000, nullptr, nullptr, AG_BLD_SRF_KN_SPANS_U},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int code = 99;
    AG_SURFACE *s = ag_bld_srf_kn(c.pu, c.su, c.ku, c.pv, c.sv, c.kv, 0, 0, nullptr, 3, 0, &code);
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(c.code, code);
    ag_db_srf(&s);
  }
}

// Degree 3, one span and no u knots: 0, 0, 0, 1, 1, 1 on [0, 1]; without
// an array the points are the grid (i, j) and there is no box.
TEST(BldSrfKn, DefaultKnotsAndGrid) {
  int code = 99;
  SrfKnPtr s(ag_bld_srf_kn(3, 1, nullptr, 2, 3, nullptr, 0, 0, nullptr, 3, 0, &code));
  ASSERT_TRUE(s);
  EXPECT_EQ(0, code);
  std::vector<const double *> cells = UCells(s.get());
  ASSERT_EQ(6u, cells.size());
  const double want[] = {0, 0, 0, 1, 1, 1};
  for (int k = 0; k < 6; k++) EXPECT_EQ(want[k], *cells[k]) << k;
  EXPECT_EQ(cells[0], cells[2]);
  EXPECT_EQ(cells[3], cells[5]);
  double d[4];
  ASSERT_EQ(0, ag_srf_domain(s.get(), d));
  EXPECT_EQ(0.0, d[0]);
  EXPECT_EQ(1.0, d[2]);
  EXPECT_EQ(3.0, d[3]);  // v: 0 0 1 2 3 3
  EXPECT_TRUE(BoxEmpty(s.get()));
  int i = 0;
  for (AG_SNODE *x = s->node0; x; x = x->unext, i++) {
    int j = 0;
    for (AG_SNODE *y = x; y; y = y->vnext, j++) {
      EXPECT_EQ((double)i, y->Pw[0]);
      EXPECT_EQ((double)j, y->Pw[1]);
      EXPECT_EQ(0.0, y->Pw[2]);
    }
    EXPECT_EQ(5, j);
  }
  EXPECT_EQ(4, i);
  EXPECT_EQ(s->node0, s->node);
}

// Knots closer than the tolerance are one knot cell (and count towards
// one multiplicity); a longer domain scales the tolerance.
TEST(BldSrfKn, NearKnotsShareACell) {
  const double ku[] = {0, 0, 0.5, 0.5 + 1e-12, 1, 1};
  SrfKnPtr s(ag_bld_srf_kn(2, 3, ku, 1, 1, nullptr, 0, 0, nullptr, 3, 0, nullptr));
  ASSERT_TRUE(s);
  std::vector<const double *> cells = UCells(s.get());
  ASSERT_EQ(6u, cells.size());
  EXPECT_EQ(cells[2], cells[3]);
  EXPECT_NE(cells[1], cells[2]);
  const double kbig[] = {0, 0, 500, 500 + 1e-8, 1000, 1000};
  SrfKnPtr t(ag_bld_srf_kn(2, 3, kbig, 1, 1, nullptr, 0, 0, nullptr, 3, 0, nullptr));
  ASSERT_TRUE(t);
  cells = UCells(t.get());
  EXPECT_EQ(cells[2], cells[3]);
  // Three near values against degree 2 are one run too many.
  const double k3[] = {0, 0.5, 0.5 + 1e-12, 0.5 + 2e-12, 1, 1};
  int code = 0;
  EXPECT_EQ(nullptr, ag_bld_srf_kn(2, 3, k3, 1, 1, nullptr, 0, 0, nullptr, 3, 0, &code));
  EXPECT_EQ(AG_BLD_SRF_KN_KNOTS_U, code);
}

// Rational arrays: positive weights give flags 1 and a box, and the
// surface is the rational one; one zero weight keeps -1 and no box.
TEST(BldSrfKn, RationalStorage) {
  std::vector<double> cp;
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 3; i++) cp.insert(cp.end(), {(double)i, (double)j, 0.0, i == 1 ? 2.0 : 1.0});
  SrfKnPtr s(ag_bld_srf_kn(2, 1, nullptr, 1, 1, nullptr, 0, 0, cp.data(), 3, 1, nullptr));
  ASSERT_TRUE(s);
  EXPECT_EQ(1, s->ratu);
  EXPECT_EQ(1, s->ratv);
  EXPECT_FALSE(BoxEmpty(s.get()));
  // x(u) = (0 (1-u)^2 + 1 2 2u(1-u) + 2 u^2) / ((1-u)^2 + 4u(1-u) + u^2).
  const double u = 0.3;
  const double b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u), b2 = u * u;
  const double x = (2.0 * b1 + 2.0 * b2) / (b0 + 2.0 * b1 + b2);
  std::vector<double> P = periph::SurfacePoint(s.get(), u, 0.5);
  EXPECT_NEAR(x, P[0], 1e-14);
  EXPECT_NEAR(0.5, P[1], 1e-14);
  cp[7] = 0.0;
  SrfKnPtr z(ag_bld_srf_kn(2, 1, nullptr, 1, 1, nullptr, 0, 0, cp.data(), 3, 1, nullptr));
  ASSERT_TRUE(z);
  EXPECT_EQ(-1, z->ratu);
  EXPECT_EQ(-1, z->ratv);
  EXPECT_TRUE(BoxEmpty(z.get()));
}

// Default strides and explicit ones (here padded rows, the points held
// column by column) build the same surface.
TEST(BldSrfKn, StridesBuildTheSameSurface) {
  const int pu = 2, su = 2, pv = 3, sv = 1, ncu = pu + su, ncv = pv + sv;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> U(-1, 1);
  std::vector<double> packed((size_t)ncu * ncv * 3), columns((size_t)ncu * (ncv * 3 + 2));
  for (int j = 0; j < ncv; j++)
    for (int i = 0; i < ncu; i++)
      for (int c = 0; c < 3; c++) {
        const double v = U(rng);
        packed[(size_t)(j * ncu + i) * 3 + c] = v;
        columns[(size_t)i * (ncv * 3 + 2) + j * 3 + c] = v;
      }
  SrfKnPtr a(ag_bld_srf_kn(pu, su, nullptr, pv, sv, nullptr, 0, 0, packed.data(), 3, 0, nullptr));
  SrfKnPtr b(ag_bld_srf_kn(pu, su, nullptr, pv, sv, nullptr, ncv * 3 + 2, 3, columns.data(), 3, 0,
                           nullptr));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(0, ag_srf_compare(a.get(), b.get()));
}

#if ZT_HAVE_OCCT
// Random surfaces on random knot vectors against OCCT on the textbook
// vector (the kernel's plus one end knot on each side).
TEST(BldSrfKnPeer, AgreesWithOcct) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> U(-2, 2), W(0.5, 2.0);
  struct Case {
    int pu, su, pv, sv, rat;
  } cases[] = {{3, 4, 2, 3, 0}, {1, 2, 3, 1, 0}, {2, 5, 3, 4, 1}, {4, 2, 1, 3, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pu * 100 + c.su);
    auto knots = [&](int p, int s) {
      std::vector<double> k;
      for (int i = 0; i < p; i++) k.push_back(0.0);
      double t = 0.0;
      for (int i = 1; i < s; i++) {
        t += 0.2 + fabs(U(rng));
        for (int r = 0; r < (i == 2 && p > 1 ? 2 : 1); r++) k.push_back(t);
      }
      t += 0.5;
      for (int i = 0; i < p; i++) k.push_back(t);
      return k;
    };
    std::vector<double> ku = knots(c.pu, c.su), kv = knots(c.pv, c.sv);
    // A doubled knot takes the place of one simple knot: the span counts
    // follow from the vectors.
    const int su = (int)ku.size() - 2 * c.pu + 1, sv = (int)kv.size() - 2 * c.pv + 1;
    const int ncu = c.pu + su, ncv = c.pv + sv, w = 3 + c.rat;
    std::vector<double> cp((size_t)ncu * ncv * w);
    for (size_t k = 0; k < cp.size(); k++) cp[k] = (c.rat && k % w == 3) ? W(rng) : U(rng);
    int code = 99;
    SrfKnPtr s(ag_bld_srf_kn(c.pu, su, ku.data(), c.pv, sv, kv.data(), 0, 0, cp.data(), 3, c.rat,
                             &code));
    ASSERT_TRUE(s) << code;
    TColgp_Array2OfPnt poles(1, ncu, 1, ncv);
    TColStd_Array2OfReal weights(1, ncu, 1, ncv);
    for (int j = 0; j < ncv; j++)
      for (int i = 0; i < ncu; i++) {
        const double *q = &cp[(size_t)(j * ncu + i) * w];
        poles.SetValue(i + 1, j + 1, gp_Pnt(q[0], q[1], q[2]));
        weights.SetValue(i + 1, j + 1, c.rat ? q[3] : 1.0);
      }
    auto runs = [](const std::vector<double> &k, TColStd_Array1OfReal **vals,
                   TColStd_Array1OfInteger **mults) {
      std::vector<double> full = k;
      full.insert(full.begin(), k.front());
      full.push_back(k.back());
      std::vector<double> v;
      std::vector<int> m;
      for (double x : full) {
        if (!v.empty() && x == v.back()) {
          m.back()++;
        } else {
          v.push_back(x);
          m.push_back(1);
        }
      }
      *vals = new TColStd_Array1OfReal(1, (int)v.size());
      *mults = new TColStd_Array1OfInteger(1, (int)v.size());
      for (size_t i = 0; i < v.size(); i++) {
        (*vals)->SetValue((int)i + 1, v[i]);
        (*mults)->SetValue((int)i + 1, m[i]);
      }
    };
    TColStd_Array1OfReal *uk, *vk;
    TColStd_Array1OfInteger *um, *vm;
    runs(ku, &uk, &um);
    runs(kv, &vk, &vm);
    Handle(Geom_BSplineSurface) occ = c.rat
        ? new Geom_BSplineSurface(poles, weights, *uk, *vk, *um, *vm, c.pu, c.pv)
        : new Geom_BSplineSurface(poles, *uk, *vk, *um, *vm, c.pu, c.pv);
    delete uk;
    delete vk;
    delete um;
    delete vm;
    const double u0 = ku[c.pu - 1], u1 = ku[c.pu + su - 1], v0 = kv[c.pv - 1], v1 = kv[c.pv + sv - 1];
    double worst = 0.0;
    for (int a = 0; a <= 12; a++)
      for (int b = 0; b <= 12; b++) {
        const double u = u0 + (u1 - u0) * a / 12.0, v = v0 + (v1 - v0) * b / 12.0;
        std::vector<double> P = periph::SurfacePoint(s.get(), u, v);
        const gp_Pnt Q = occ->Value(u, v);
        worst = fmax(worst, fabs(P[0] - Q.X()) + fabs(P[1] - Q.Y()) + fabs(P[2] - Q.Z()));
      }
    EXPECT_LT(worst, 1e-12);
  }
}
#endif
