// Curve/surface intersection against SISL's s1858 and OCCT's GeomAPI_IntCS:
// random space cubics against a random bicubic B-spline sheet (the
// subdivision path) and against the NURBS forms of a cylinder and a sphere
// (the closed forms) give the same crossings, curve parameters matched
// within 1e-8.  Each peer is skipped with a message when it is missing.
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ag/ag.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"

#if ZT_HAVE_SISL
#include <sisl.h>
#endif

#if ZT_HAVE_SISL && defined(__SANITIZE_ADDRESS__)
/* SISL's s1858 copies overlapping ranges with memcpy deep inside its
 * subdivision; the address sanitizer is told to let that one pass. */
extern "C" const char *__asan_default_suppressions() { return "interceptor_via_fun:s1858\n"; }
#endif
#if ZT_HAVE_OCCT
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

namespace {

/* A kernel surface written out as a plain NURBS: full knot vectors, the
 * Euclidean control points with u running fastest and their weights. */
struct Nurbs {
  // pu and pv count control points and ou and ov are orders, degree plus one; the peers expect ku
  // to hold pu + ou values and kv to hold pv + ov.
  int pu = 0, pv = 0, ou = 0, ov = 0;
  bool rat = false;
  std::vector<double> ku, kv, xyz, w;
};

// Rewinds to the start of the node chain before collecting knots, since node0 need not be its
// first node. The chain leaves out the outermost knot at each end, so the first and last values
// are repeated: a cubic end stored as 0, 0, 0 becomes 0, 0, 0, 0.
std::vector<double> FullKnots(const AG_SNODE *node0, int along) {
  const AG_SNODE *x = node0;
  while (along ? x->uprev : x->vprev) x = along ? x->uprev : x->vprev;
  std::vector<double> k;
  for (; x; x = along ? x->unext : x->vnext) k.push_back(along ? *x->u : *x->v);
  k.insert(k.begin(), k.front());
  k.push_back(k.back());
  return k;
}

Nurbs FromKernel(AG_SURFACE *s) {
  Nurbs n;
  n.ou = s->mu + 1;
  n.ov = s->mv + 1;
  n.pu = s->nu + s->mu;
  n.pv = s->nv + s->mv;
  n.rat = s->ratu != 0 || s->ratv != 0;
  n.ku = FullKnots(s->node0, 1);
  n.kv = FullKnots(s->node0, 0);
  // Walking rows by vnext and each row by unext puts control point (i, j) at index j * pu + i,
  // which Sisl and Occt both rely on.
  const AG_SNODE *row = s->node0;
  for (int j = 0; j < n.pv; j++, row = row->vnext) {
    const AG_SNODE *x = row;
    for (int i = 0; i < n.pu; i++, x = x->unext) {
      const double w = n.rat ? x->Pw[3] : 1.0;
      // A negative ratu or ratv marks control points stored already multiplied by their weight, so
      // these are divided back to Euclidean ones; otherwise the coordinates are taken as they
      // stand.
      const double div = s->ratu < 0 || s->ratv < 0 ? w : 1.0;
      for (int k = 0; k < 3; k++) n.xyz.push_back(x->Pw[k] / div);
      n.w.push_back(w);
    }
  }
  return n;
}

struct Cubic {
  std::vector<double> knots;  // full
  std::vector<double> cv;     // xyz
};

// Returns the curve parameters in the order of the kernel's list, without sorting. ExpectSame
// pairs values by index with the peers' sorted ones, so the comparison relies on that list running
// in increasing t.
std::vector<double> Ours(AG_CURVE *c, AG_SURFACE *s) {
  AG_XCS_HEADER *h = ag_bld_xcsh(c, s, 1e-6, nullptr);
  // Starting from -1 makes the check below fail if the call leaves the status unset.
  int status = -1;
  ag_x_cs_eps(h, &status);
  EXPECT_EQ(status, 0);
  // Duplicates have to be merged before the list is read, or the counts would differ from the
  // peers'.
  ag_csxd_merge_pts(h);
  std::vector<double> t;
  // The list is circular, so the walk ends when next is the head again; a null head gives an empty
  // result.
  for (AG_CSXD *p = h->csxd0; p; p = p->next == h->csxd0 ? nullptr : p->next) {
    EXPECT_LE(p->dist, 1e-9);
    t.push_back(p->t);
  }
  ag_db_xcsh(&h);
  return t;
}

#if ZT_HAVE_SISL
std::vector<double> Sisl(const Cubic &c, const Nurbs &n, bool *curves) {
  std::vector<double> coef;
  for (size_t i = 0; i < n.w.size(); i++) {
    const double w = n.rat ? n.w[i] : 1.0;
    // SISL takes rational coefficients in homogeneous form, so a point (2, 0, 1) of weight 0.5
    // goes in as 1, 0, 0.5, 0.5.
    for (int k = 0; k < 3; k++) coef.push_back(n.xyz[3 * i + k] * w);
    if (n.rat) coef.push_back(w);
  }
  // Kind 2 means rational and 1 polynomial; the final 1 asks SISL to copy the arrays, so freeSurf
  // leaves the vectors here alone.
  SISLSurf *ss = newSurf(n.pu, n.pv, n.ou, n.ov, const_cast<double *>(n.ku.data()),
                         const_cast<double *>(n.kv.data()), coef.data(), n.rat ? 2 : 1, 3, 1);
  SISLCurve *sc = newCurve((int)c.cv.size() / 3, 4, const_cast<double *>(c.knots.data()),
                           const_cast<double *>(c.cv.data()), 1, 3, 1);
  int jpt = 0, jcrv = 0, stat = 0;
  double *p1 = nullptr, *p2 = nullptr;
  SISLIntcurve **ic = nullptr;
  s1858(ss, sc, 1e-6, 1e-6, &jpt, &p1, &p2, &jcrv, &ic, &stat);
  EXPECT_GE(stat, 0);
  // The surface is passed first, so p1 holds its (u, v) pairs and p2 the curve parameters, one per
  // point.
  std::vector<double> t(p2, p2 + jpt);
  *curves = jcrv > 0;
  free(p1);
  free(p2);
  if (ic) freeIntcrvlist(ic, jcrv);
  freeCurve(sc);
  freeSurf(ss);
  std::sort(t.begin(), t.end());
  return t;
}
#endif

#if ZT_HAVE_OCCT
/* Distinct values and multiplicities of a full knot vector. */
void Runs(const std::vector<double> &k, std::vector<double> *v, std::vector<int> *m) {
  // Knots are compared exactly: 0, 0, 0, 0, 0.5 gives values 0, 0.5 with multiplicities 4, 1,
  // while two knots differing only by rounding would count as distinct.
  for (double x : k) {
    if (!v->empty() && x == v->back()) m->back()++;
    else v->push_back(x), m->push_back(1);
  }
}

std::vector<double> Occt(const Cubic &c, const Nurbs &n) {
  std::vector<double> vu, vv, vc;
  std::vector<int> mu, mv, mc;
  Runs(n.ku, &vu, &mu);
  Runs(n.kv, &vv, &mv);
  Runs(c.knots, &vc, &mc);
  TColgp_Array2OfPnt poles(1, n.pu, 1, n.pv);
  TColStd_Array2OfReal weights(1, n.pu, 1, n.pv);
  for (int j = 0; j < n.pv; j++)
    for (int i = 0; i < n.pu; i++) {
      const double *p = &n.xyz[3 * (j * n.pu + i)];
      poles.SetValue(i + 1, j + 1, gp_Pnt(p[0], p[1], p[2]));
      weights.SetValue(i + 1, j + 1, n.w[j * n.pu + i]);
    }
  TColStd_Array1OfReal ku(1, (int)vu.size()), kv(1, (int)vv.size()), kc(1, (int)vc.size());
  TColStd_Array1OfInteger au(1, (int)vu.size()), av(1, (int)vv.size()), ac(1, (int)vc.size());
  for (size_t i = 0; i < vu.size(); i++) ku.SetValue((int)i + 1, vu[i]), au.SetValue((int)i + 1, mu[i]);
  for (size_t i = 0; i < vv.size(); i++) kv.SetValue((int)i + 1, vv[i]), av.SetValue((int)i + 1, mv[i]);
  for (size_t i = 0; i < vc.size(); i++) kc.SetValue((int)i + 1, vc[i]), ac.SetValue((int)i + 1, mc[i]);
  Handle(Geom_BSplineSurface) s =
      n.rat ? new Geom_BSplineSurface(poles, weights, ku, kv, au, av, n.ou - 1, n.ov - 1)
            : new Geom_BSplineSurface(poles, ku, kv, au, av, n.ou - 1, n.ov - 1);
  const int np = (int)c.cv.size() / 3;
  TColgp_Array1OfPnt cp(1, np);
  for (int i = 0; i < np; i++) cp.SetValue(i + 1, gp_Pnt(c.cv[3 * i], c.cv[3 * i + 1], c.cv[3 * i + 2]));
  Handle(Geom_BSplineCurve) crv = new Geom_BSplineCurve(cp, kc, ac, 3);
  GeomAPI_IntCS x(crv, s);
  std::vector<double> t;
  EXPECT_TRUE(x.IsDone());
  // EXPECT_TRUE does not stop the function, so the loop tests IsDone again before asking for
  // points.
  for (int i = 1; x.IsDone() && i <= x.NbPoints(); i++) {
    double u, v, w;
    x.Parameters(i, u, v, w);
    t.push_back(w);
  }
  std::sort(t.begin(), t.end());
  // The same crossing may come once per patch it touches.
  std::vector<double> d;
  // Works only on sorted input, as each value is compared with the last one kept: 0.3 and 0.3 +
  // 4e-10 become one crossing.
  for (double w : t)
    if (d.empty() || w - d.back() > 1e-9) d.push_back(w);
  return d;
}
#endif

/* Random cubics through the box [lo, hi]^3 of n control points on uniform
 * clamped knots over [0, 1]. */
Cubic RandomCubic(std::mt19937_64 &rng, const double *lo, const double *hi, int n) {
  // Needs n of at least 4. With n = 6 the interior knots are 1/3 and 2/3, giving 4 + 2 + 4 = 10
  // knots, which is n plus the order. The curve stays inside the box because a B-spline lies in
  // the convex hull of its control points.
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Cubic c;
  c.knots.assign(4, 0.0);
  for (int i = 1; i <= n - 4; i++) c.knots.push_back((double)i / (n - 3));
  c.knots.insert(c.knots.end(), 4, 1.0);
  for (int i = 0; i < n; i++)
    for (int k = 0; k < 3; k++) c.cv.push_back(lo[k] + (hi[k] - lo[k]) * u(rng));
  return c;
}

AG_CURVE *KernelCurve(const Cubic &c) {
  // The reverse of FullKnots: the kernel's spline takes the knots without the outermost one at
  // each end.
  std::vector<double> node(c.knots.begin() + 1, c.knots.end() - 1);
  return MakeCurve(3, {MakeSpline(3, 3, node, c.cv)});
}

void ExpectSame(const std::vector<double> &a, const std::vector<double> &b, const char *who,
                int trial) {
  // A size mismatch returns from this function only, before the loop could index past the shorter
  // vector; the caller goes on with the next comparison.
  ASSERT_EQ(a.size(), b.size()) << who << " " << trial;
  for (size_t i = 0; i < a.size(); i++) EXPECT_NEAR(a[i], b[i], 1e-8) << who << " " << trial;
}

struct Case {
  const char *name;
  SrfSpec spec;
  // Corners of the box the random control points are drawn from.
  double lo[3], hi[3];
};

std::vector<Case> Cases() {
  std::mt19937_64 rng(1858);
  std::uniform_real_distribution<double> z(-0.3, 0.3);
  std::vector<std::vector<double>> h(7, std::vector<double>(7));
  for (auto &row : h)
    for (double &x : row) x = z(rng);
  SrfSpec sheet = GridSpec(3, 3, 3, {0, 0.25, 0.5, 0.75, 1}, {0, 0.3, 0.6, 1},
                           [h](int i, int j) {
                             return std::vector<double>{i / 6.0, j / 5.0, h[i][j]};
                           });
  // The sheet's box stays 0.05 inside its unit square in x and y, keeping crossings off the
  // border, and reaches past its heights of at most 0.3 in z, so curves can pass through it.
  return {{"sheet", sheet, {0.05, 0.05, -0.5}, {0.95, 0.95, 0.5}},
          {"cylinder", CylinderSpec(1.0, 2.0), {-1.5, -1.5, 0.1}, {1.5, 1.5, 1.9}},
          {"sphere", SphereSpec(1.0), {-1.3, -1.3, -1.3}, {1.3, 1.3, 1.3}}};
}

TEST(PeerXcs, RandomCubicsAgreeWithSislAndOcct) {
#if !ZT_HAVE_SISL && !ZT_HAVE_OCCT
  GTEST_SKIP() << "neither SISL (libsisl-dev) nor OCCT is installed; comparison skipped";
#else
  // One generator serves all cases in turn, so adding or reordering cases or changing the trial
  // count alters the curves that later cases get.
  std::mt19937_64 rng(26);
  int compared = 0;
  for (const Case &k : Cases()) {
    SrfPtr s = ReadSurface(k.spec);
    ASSERT_TRUE(s) << k.name;
    // Both peers receive the kernel's own knots, points and weights, so all engines work on the
    // same surface.
    const Nurbs n = FromKernel(s.get());
    for (int trial = 0; trial < 15; trial++) {
      const Cubic c = RandomCubic(rng, k.lo, k.hi, 5 + trial % 4);
      CurvePtr crv(KernelCurve(c));
      const std::vector<double> ours = Ours(crv.get(), s.get());
#if ZT_HAVE_SISL
      bool curves = false;
      const std::vector<double> sisl = Sisl(c, n, &curves);
      // When SISL reports a coincident stretch as a curve, its point list alone does not describe
      // the whole intersection, so the counts are not compared.
      if (!curves) ExpectSame(ours, sisl, k.name, trial);
#endif
#if ZT_HAVE_OCCT
      ExpectSame(ours, Occt(c, n), k.name, trial);
#endif
      compared += (int)ours.size();
    }
  }
  // Keeps the test from passing on empty results that merely agree with each other.
  EXPECT_GT(compared, 30);
#endif
}

}  // namespace
