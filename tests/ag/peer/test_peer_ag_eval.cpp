// Kernel spline evaluation against independent peers: points and the
// first three derivatives of random clamped splines of degrees 1 to 7 and
// dimensions 1 to 4, polynomial and rational (both storages), from both
// sides of every knot and inside every span, compared with scipy's
// piecewise polynomials (Debian python3-scipy) and OCCT's
// Geom_BSplineCurve::LocalD3.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag_test_util.h"
#include "spline_fixtures.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#endif

namespace {

// Evaluates random clamped splines with ag_eval1_side and compares the point and three derivatives
// with scipy and with OCCT. A fixed seed gives both tests the same 84 splines, each carrying the
// sites at which it is evaluated. The scipy test passes splines and sites through a text file and
// reads the numbers back in the same order, while the OCCT test builds its curves in memory and
// leaves out dimension 4. Both lay the peer's values out as the kernel's are, order by order,
// before the common comparison.
struct Site {
  double t;
  // 1 takes the limit from the right of t and -1 the limit from the left; at a repeated knot the
  // derivatives of the two can differ.
  int side;
  int span;  // index of the distinct knot that starts the span used
};

// One spline together with the plain data the peers need to rebuild it. A rat of 0 means no
// weights, 1 stores coordinates and weight side by side, and -1 stores the coordinates already
// multiplied by the weight; points holds the undivided form's plain coordinates in all three
// cases.
struct Case {
  int dim, m, rat;
  std::vector<double> distinct;  // knot values, ends included
  std::vector<int> mult;         // their multiplicities (ends: m)
  std::vector<double> points;    // (x..., w) non-homogeneous, m+n of them
  std::vector<Site> sites;
  SplinePtr bs;
};

Case MakeCase(std::mt19937_64 &rng, int dim, int m, int rat) {
  Case c;
  c.dim = dim, c.m = m, c.rat = rat;
  // Positive weights keep the denominator of a rational spline away from zero, and gaps of at
  // least 0.2 keep neighbouring knots distinct.
  std::uniform_real_distribution<double> coord(-2, 2), weight(0.5, 2), gap(0.2, 1.0);
  std::uniform_int_distribution<int> mult(1, m);
  const int interior = 2 + m % 3;
  double t = -0.5;
  c.distinct.push_back(t);
  c.mult.push_back(m);
  for (int i = 0; i < interior; i++) {
    c.distinct.push_back(t += gap(rng));
    c.mult.push_back(mult(rng));
  }
  c.distinct.push_back(t += gap(rng));
  c.mult.push_back(m);
  std::vector<double> knots;
  for (size_t i = 0; i < c.distinct.size(); i++)
    for (int k = 0; k < c.mult[i]; k++) knots.push_back(c.distinct[i]);
  // For m = 2 with interior multiplicities 1, 2, 1, 1 there are 9 knots, so n = 6 and count = 8.
  const int n = (int)knots.size() - 2 * m + 1, count = m + n;
  std::vector<double> stored;
  for (int i = 0; i < count; i++) {
    const double w = rat ? weight(rng) : 1.0;
    for (int j = 0; j < dim; j++) {
      const double x = coord(rng);
      c.points.push_back(x);
      stored.push_back(rat == -1 ? x * w : x);
    }
    c.points.push_back(w);
    if (rat) stored.push_back(w);
  }
  c.bs.reset(MakeSpline(dim, m, knots, stored, rat));
  const int last = (int)c.distinct.size() - 1;
  // Each span yields three sites: its start seen from the right, its end seen from the left, and
  // its midpoint. The outer sides of the two end knots are left out because no span lies there.
  for (int i = 0; i <= last; i++) {
    if (i < last) c.sites.push_back({c.distinct[i], 1, i});
    if (i > 0) c.sites.push_back({c.distinct[i], -1, i - 1});
    if (i < last) c.sites.push_back({0.5 * (c.distinct[i] + c.distinct[i + 1]), 1, i});
  }
  return c;
}

// One generator runs through all the cases in loop order, so changing a loop or a draw in MakeCase
// changes every case after it.
std::vector<Case> AllCases() {
  std::mt19937_64 rng(42);
  std::vector<Case> cases;
  for (int m = 1; m <= 7; m++)
    for (int dim = 1; dim <= 4; dim++)
      for (int rat : {0, 1, -1}) cases.push_back(MakeCase(rng, dim, m, rat));
  return cases;
}

/* Our point and three derivatives at a site: 4 * dim values. */
std::vector<double> Ours(Case &c, const Site &s) {
  std::vector<double> v(4 * c.dim);
  double *out[4] = {&v[0], &v[c.dim], &v[2 * c.dim], &v[3 * c.dim]};
  // A fatal assertion cannot be used in a function that returns a value, so a failure is recorded
  // and the vector is still returned.
  EXPECT_GE(ag_eval1_side(s.t, c.bs.get(), s.side, 3, out), 0);
  return v;
}

/* Compares with a relative tolerance on the size of each order. */
void ExpectClose(const std::vector<double> &ours, const std::vector<double> &theirs,
                 const Case &c, const Site &s, const char *peer) {
  for (int k = 0; k < 4; k++) {
    double scale = 1.0;
    // The scale never drops below 1, so small values get an absolute tolerance of 1e-10, while a
    // third derivative of size 5000 is allowed 5e-7.
    for (int j = 0; j < c.dim; j++) scale = fmax(scale, fabs(theirs[k * c.dim + j]));
    for (int j = 0; j < c.dim; j++)
      ASSERT_NEAR(ours[k * c.dim + j], theirs[k * c.dim + j], 1e-10 * scale)
          << peer << ": degree " << c.m << " dim " << c.dim << " rat " << c.rat << " t "
          << s.t << " side " << s.side << " order " << k;
  }
}

// Adds one knot at each end, since the kernel lists only m there, and converts the weighted
// coordinates and the weight to piecewise polynomials. Repeated knots leave intervals of zero
// length, which the search steps back over to reach the requested side. The derivatives of the
// quotient follow in rising order from the product rule; the second, for example, is C2 = (A2 - 2
// W1 C1 - W2 C0) / W0.
const char kScript[] = R"PY(
import sys
import numpy as np
try:
    from scipy.interpolate import BSpline, PPoly
except ImportError:
    print("NOSCIPY")
    sys.exit(0)
words = open(sys.argv[1]).read().split()
pos = 0
def take():
    global pos
    pos += 1
    return words[pos - 1]
def local(pp, i, x, nu):
    # The polynomial of interval i (highest power first) at x.
    p = np.polyder(pp.c[:, i], nu) if nu else pp.c[:, i]
    return np.polyval(p, x - pp.x[i])
out = []
for _ in range(int(take())):
    dim, m = int(take()), int(take())
    knots = [float(take()) for _ in range(int(take()))]
    pts = np.array([[float(take()) for _ in range(dim + 1)] for _ in range(int(take()))])
    sites = [(float(take()), int(take())) for _ in range(int(take()))]
    t = np.array([knots[0]] + knots + [knots[-1]])
    w = pts[:, dim]
    columns = [pts[:, j] * w for j in range(dim)] + [w]
    pps = [PPoly.from_spline(BSpline(t, col, m)) for col in columns]
    x = pps[0].x
    for s, side in sites:
        # The interval of positive length on the requested side of s.
        if side > 0:
            i = int(np.searchsorted(x, s, side='right')) - 1
            while x[i + 1] <= x[i]:
                i -= 1
        else:
            i = int(np.searchsorted(x, s, side='left')) - 1
            while x[i + 1] <= x[i]:
                i -= 1
        A = [[local(pp, i, s, nu) for pp in pps[:dim]] for nu in range(4)]
        W = [local(pps[dim], i, s, nu) for nu in range(4)]
        C = []
        for k in range(4):
            binom = [1, k, k * (k - 1) // 2, 1][: k + 1] if k < 3 else [1, 3, 3, 1]
            v = [(A[k][j] - sum(binom[i2] * W[i2] * C[k - i2][j] for i2 in range(1, k + 1))) / W[0]
                 for j in range(dim)]
            C.append(v)
        out.append(" ".join("%.17g" % v for k in range(4) for v in C[k]))
print("\n".join(out))
)PY";

TEST(PeerScipy, SplineEvaluationFromBothSidesOfEveryKnot) {
  std::vector<Case> cases = AllCases();
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string input = dir + "/peer_ag_eval_input.txt", script = dir + "/peer_ag_eval.py";
  FILE *f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "%zu\n", cases.size());
  for (const Case &c : cases) {
    // The knots are read back from the finished spline, so scipy works with the ones the kernel
    // really holds.
    std::vector<double> knots = NodeKnots(c.bs.get());
    fprintf(f, "%d %d %zu", c.dim, c.m, knots.size());
    for (double k : knots) fprintf(f, " %.17g", k);
    fprintf(f, "\n%zu", c.points.size() / (c.dim + 1));
    for (double p : c.points) fprintf(f, " %.17g", p);
    fprintf(f, "\n%zu", c.sites.size());
    for (const Site &s : c.sites) fprintf(f, " %.17g %d", s.t, s.side);
    fprintf(f, "\n");
  }
  fclose(f);
  f = fopen(script.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(kScript, f);
  fclose(f);
  const std::string command = "/usr/bin/python3 " + script + " " + input + " 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p) GTEST_SKIP() << "/usr/bin/python3 cannot be started; scipy comparison skipped";
  std::string text;
  char buf[4096];
  for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
  const int status = pclose(p);
  // The script imports numpy outside its try block, so a missing numpy shows up as a non-zero exit
  // status, and a missing scipy as the word NOSCIPY.
  if (status != 0 || text.empty() || text.compare(0, 7, "NOSCIPY") == 0)
    GTEST_SKIP() << "scipy (Debian python3-scipy) is not installed; comparison skipped";
  const char *at = text.c_str();
  int compared = 0;
  for (Case &c : cases) {
    for (const Site &s : c.sites) {
      std::vector<double> theirs(4 * c.dim);
      for (double &v : theirs) {
        char *end = nullptr;
        v = strtod(at, &end);
        // strtod skips blanks and line ends alike, so the output is one stream of numbers; an
        // unmoved end pointer means it ran out early.
        ASSERT_NE(end, at) << "short scipy output";
        at = end;
      }
      ExpectClose(Ours(c, s), theirs, c, s, "scipy");
      compared++;
    }
  }
  // The spans of the seven degrees give 84 sites in all, and 4 dimensions times 3 storages make
  // 1008, so the bound fails if more than a few are lost.
  EXPECT_GT(compared, 1000);
}

TEST(PeerOcct, SplineEvaluationFromBothSidesOfEveryKnot) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  std::vector<Case> cases = AllCases();
  int compared = 0;
  for (Case &c : cases) {
    if (c.dim > 3) continue;  // OCCT curves live in three dimensions
    const int count = (int)c.points.size() / (c.dim + 1);
    TColgp_Array1OfPnt poles(1, count);
    TColStd_Array1OfReal weights(1, count);
    for (int i = 0; i < count; i++) {
      // Coordinates beyond the spline's dimension stay zero, which places lower-dimensional curves
      // in OCCT's space.
      double x[3] = {0, 0, 0};
      for (int j = 0; j < c.dim; j++) x[j] = c.points[i * (c.dim + 1) + j];
      poles.SetValue(i + 1, gp_Pnt(x[0], x[1], x[2]));
      weights.SetValue(i + 1, c.points[i * (c.dim + 1) + c.dim]);
    }
    const int nk = (int)c.distinct.size();
    TColStd_Array1OfReal knots(1, nk);
    TColStd_Array1OfInteger mults(1, nk);
    for (int i = 0; i < nk; i++) {
      knots.SetValue(i + 1, c.distinct[i]);
      // OCCT wants degree plus one at the ends of a clamped curve, one more than the kernel's
      // nodes carry.
      mults.SetValue(i + 1, (i == 0 || i == nk - 1) ? c.m + 1 : c.mult[i]);
    }
    Handle(Geom_BSplineCurve) curve =
        c.rat ? new Geom_BSplineCurve(poles, weights, knots, mults, c.m)
              : new Geom_BSplineCurve(poles, knots, mults, c.m);
    for (const Site &s : c.sites) {
      gp_Pnt P;
      gp_Vec V1, V2, V3;
      // The two knot indices, counted from 1, bound the span whose polynomial is evaluated. This
      // is how the side is chosen: at a knot, the span before it gives the left limit and the span
      // after it the right one.
      curve->LocalD3(s.t, s.span + 1, s.span + 2, P, V1, V2, V3);
      const double xyz[4][3] = {{P.X(), P.Y(), P.Z()},
                                {V1.X(), V1.Y(), V1.Z()},
                                {V2.X(), V2.Y(), V2.Z()},
                                {V3.X(), V3.Y(), V3.Z()}};
      std::vector<double> theirs;
      for (int k = 0; k < 4; k++)
        for (int j = 0; j < c.dim; j++) theirs.push_back(xyz[k][j]);
      ExpectClose(Ours(c, s), theirs, c, s, "OCCT");
      compared++;
    }
  }
  EXPECT_GT(compared, 700);
#endif
}

}  // namespace
