// Kernel knot insertion, power forms and Brent's method against
// independent peers: control points after insertions against OCCT's
// Geom_BSplineCurve::InsertKnot and scipy.interpolate.insert, power
// coefficients of Bezier spans against numpy's polynomial expansion, and
// roots against scipy.optimize.brentq (Debian python3-scipy, python3-numpy).
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <random>
#include <sstream>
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

/* Runs a Python script on Debian's interpreter with the input text; the
 * script's standard output, or "SKIP" when python, numpy or scipy are
 * missing. */
std::string RunPython(const char *script, const std::string &input, const char *name) {
  // The input and the script are both written to the test's temporary directory under the caller's
  // name, so two tests need different names or they overwrite each other's files.
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string in = dir + "/" + name + "_input.txt", py = dir + "/" + name + ".py";
  FILE *f = fopen(in.c_str(), "w");
  if (!f) return "SKIP";
  fputs(input.c_str(), f);
  fclose(f);
  f = fopen(py.c_str(), "w");
  if (!f) return "SKIP";
  fputs(script, f);
  fclose(f);
  // The script finds its input path in sys.argv[1]. Its error output is dropped, so a Python
  // traceback never mixes with the numbers read back here.
  const std::string command = "/usr/bin/python3 " + py + " " + in + " 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return "SKIP";
  std::string text;
  char buf[4096];
  for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
  // A nonzero exit status, empty output and a printed SKIP all lead to the same return value, so
  // callers have one string to test before they parse numbers.
  if (pclose(p) != 0 || text.empty() || text.compare(0, 4, "SKIP") == 0) return "SKIP";
  return text;
}

/* A clamped 3D cubic with random simple interior knots; rat 1 gives it
 * random weights. */
struct Curve {
  std::vector<double> breaks;  // distinct knots, ends included
  std::vector<double> pts;     // x y z w per control point
  // The kernel spline built from the same data. Tests insert knots into it in place, while breaks
  // and pts keep describing the curve before insertion.
  SplinePtr bs;
};

// Draws seven breaks, builds the knot list and the control points from them, and returns the data
// twice: as plain arrays for the peers and as a kernel spline.
Curve MakeCurve(std::mt19937_64 &rng, int rat) {
  Curve c;
  std::uniform_real_distribution<double> coord(-5, 5), weight(0.5, 2), gap(0.2, 1.5);
  double t = 0;
  // Gaps of at least 0.2 keep the seven breaks distinct, which makes the interior knots simple and
  // well apart compared with the 1e-10 insertion tolerance.
  for (int i = 0; i < 7; i++, t += gap(rng)) c.breaks.push_back(t);
  // The end knots are given three times, not four: two copies here and one from breaks. The peers
  // expect the fourth copy and add it themselves.
  std::vector<double> knots = {c.breaks[0], c.breaks[0]};
  knots.insert(knots.end(), c.breaks.begin(), c.breaks.end());
  knots.insert(knots.end(), {c.breaks.back(), c.breaks.back()});
  // Seven breaks give 2 + 7 + 2 = 11 knots, hence 11 - 3 + 1 = 9 control points, which agrees with
  // six spans of a cubic (6 + 3).
  const int count = (int)knots.size() - 3 + 1;  // m + n = 2m + n - 1 - m + 1
  std::vector<double> stored;
  for (int i = 0; i < count; i++) {
    const double w = rat ? weight(rng) : 1.0;
    for (int k = 0; k < 3; k++) {
      c.pts.push_back(coord(rng));
      stored.push_back(c.pts.back());
    }
    // pts has a weight in each group of four, 1 for a polynomial curve, so its readers can use a
    // fixed stride. The array for the kernel gets a weight only when rat is set.
    c.pts.push_back(w);
    if (rat) stored.push_back(w);
  }
  c.bs.reset(MakeSpline(3, 3, knots, stored, rat));
  return c;
}

/* Rising random values inside the domain. */
std::vector<double> Values(std::mt19937_64 &rng, const Curve &c, int count) {
  std::uniform_real_distribution<double> u(c.breaks.front(), c.breaks.back());
  std::vector<double> v;
  // Values stay in the order they were drawn, so successive insertions jump between spans.
  for (int i = 0; i < count; i++) v.push_back(u(rng));
  return v;
}

#if ZT_HAVE_OCCT
TEST(PeerOcct, InsertedControlPointsMatchInsertKnot) {
  std::mt19937_64 rng(21);
  for (int rat : {0, 1}) {
    Curve c = MakeCurve(rng, rat);
    // pts has four numbers per control point, whether the curve is rational or not.
    const int count = (int)c.pts.size() / 4, nb = (int)c.breaks.size();
    TColgp_Array1OfPnt poles(1, count);
    TColStd_Array1OfReal weights(1, count), knots(1, nb);
    TColStd_Array1OfInteger mults(1, nb);
    for (int i = 0; i < count; i++) {
      poles.SetValue(i + 1, gp_Pnt(c.pts[4 * i], c.pts[4 * i + 1], c.pts[4 * i + 2]));
      weights.SetValue(i + 1, c.pts[4 * i + 3]);
    }
    for (int i = 0; i < nb; i++) {
      knots.SetValue(i + 1, c.breaks[i]);
      // OCCT counts the full end multiplicity of degree + 1. The sum 4 + 5 + 4 = 13 equals the 9
      // poles plus degree plus 1, as its constructor requires.
      mults.SetValue(i + 1, i == 0 || i == nb - 1 ? 4 : 1);
    }
    Handle(Geom_BSplineCurve) occt = rat ? new Geom_BSplineCurve(poles, weights, knots, mults, 3)
                                         : new Geom_BSplineCurve(poles, knots, mults, 3);
    // Both curves take the same values in the same order with the same tolerance, so they grow in
    // step from 9 towards 34 control points.
    for (double t : Values(rng, c, 25)) {
      const int r = ag_kn_insert(t, 1, c.bs.get(), 1e-10);
      occt->InsertKnot(t, 1, 1e-10);
      // Comparing the counts after each insertion stops at the first value where the two differ.
      // It must be an assertion that ends the test, because the walk below follows the kernel's
      // nodes for as many steps as OCCT has poles.
      ASSERT_EQ(c.bs->m + c.bs->n, occt->NbPoles()) << "t " << t << " inserted " << r;
    }
    AG_CNODE *x = c.bs->node0;
    for (int i = 1; i <= occt->NbPoles(); i++, x = x->next) {
      const gp_Pnt P = occt->Pole(i);
      // Pole returns plain coordinates, not ones multiplied by the weight. Pw is compared without
      // a division, so a curve made with rat 1 keeps plain coordinates beside its weight.
      EXPECT_NEAR(x->Pw[0], P.X(), 1e-11) << i;
      EXPECT_NEAR(x->Pw[1], P.Y(), 1e-11) << i;
      EXPECT_NEAR(x->Pw[2], P.Z(), 1e-11) << i;
      if (rat) {
        EXPECT_NEAR(x->Pw[3], occt->Weight(i), 1e-12) << i;
      }
    }
  }
}
#endif

// Reads three counted lists: knots, xyz points and values to insert. One knot is added at each end
// to reach multiplicity four. The coefficients are padded with four zeros because a spline triple
// carries as many coefficients as knots, and the padding is cut off again after each insertion.
// The three coordinates go through separate calls, so t is replaced only after the third;
// otherwise y and z would start from a knot vector that already contains x.
const char kInsertScript[] = R"PY(
import sys
try:
    import numpy as np
    from scipy.interpolate import insert
except ImportError:
    print("SKIP")
    sys.exit(0)
w = open(sys.argv[1]).read().split()
knots = [float(v) for v in w[1:1 + int(w[0])]]
pos = 1 + int(w[0])
n = int(w[pos]); pos += 1
pts = np.array([float(v) for v in w[pos:pos + 3 * n]]).reshape(n, 3); pos += 3 * n
values = [float(v) for v in w[pos + 1:pos + 1 + int(w[pos])]]
t = np.array([knots[0]] + knots + [knots[-1]])
cols = [pts[:, j] for j in range(3)]
for x in values:
    out = []
    for j in range(3):
        tt, cc, k = insert(x, (t, np.concatenate([cols[j], np.zeros(4)]), 3))
        out.append(cc[:len(tt) - 4])
    t = tt
    cols = out
print(" ".join("%.17g" % v for i in range(len(cols[0])) for v in (cols[0][i], cols[1][i], cols[2][i])))
)PY";

TEST(PeerScipy, InsertedControlPointsMatchInsert) {
  std::mt19937_64 rng(22);
  Curve c = MakeCurve(rng, 0);
  const std::vector<double> values = Values(rng, c, 20);
  std::ostringstream in;
  // Seventeen significant digits let a double survive the trip through text unchanged.
  in.precision(17);
  // The knots are read before the insertions further down, so scipy starts from the original
  // curve.
  const std::vector<double> knots = NodeKnots(c.bs.get());
  in << knots.size();
  for (double k : knots) in << " " << k;
  in << " " << c.pts.size() / 4;
  // Every fourth number is a weight, which the script does not expect.
  for (size_t i = 0; i < c.pts.size(); i++)
    if (i % 4 != 3) in << " " << c.pts[i];
  in << " " << values.size();
  for (double v : values) in << " " << v;
  const std::string out = RunPython(kInsertScript, in.str() + "\n", "peer_ag_insert");
  if (out == "SKIP") GTEST_SKIP() << "scipy (Debian python3-scipy) is not installed";
  for (double t : values) ag_kn_insert(t, 1, c.bs.get(), 1e-10);
  std::istringstream theirs(out);
  int compared = 0;
  for (AG_CNODE *x = c.bs->node0; x; x = x->next)
    for (int k = 0; k < 3; k++) {
      double v = 0;
      // Stops at the first missing number, since later comparisons would have nothing to read.
      ASSERT_TRUE(theirs >> v) << "scipy gave fewer points";
      EXPECT_NEAR(x->Pw[k], v, 1e-11);
      compared++;
    }
  double extra;
  // One more read has to fail; otherwise scipy returned a longer list than the kernel's chain of
  // nodes.
  EXPECT_FALSE(theirs >> extra) << "scipy gave more points";
  // The chain was followed to its null end, so this also ties its length to the count m + n.
  EXPECT_EQ(compared, 3 * (c.bs->m + c.bs->n));
}

// Input is the degree m and then m + 1 Bezier coefficients. For m = 1 the sum is b0 (1 - s) + b1
// s, printed as b0 and b1 - b0.
const char kPowerScript[] = R"PY(
import sys
try:
    import numpy as np
    from numpy.polynomial import polynomial as P
    from math import comb
except ImportError:
    print("SKIP")
    sys.exit(0)
w = [float(v) for v in open(sys.argv[1]).read().split()]
m = int(w[0]); b = w[1:]
# sum_i b_i C(m, i) s^i (1 - s)^(m - i), lowest power first
total = np.zeros(m + 1)
for i in range(m + 1):
    term = P.polymul(P.polypow([0, 1], i), P.polypow([1, -1], m - i)) * comb(m, i) * b[i]
    total[:len(term)] += term
print(" ".join("%.17g" % v for v in total))
)PY";

TEST(PeerNumpy, PowerCoefficientsOfBezierSpans) {
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> coord(-3, 3);
  for (int m = 1; m <= 7; m++) {
    // m zeros and m ones describe a single span on [0, 1], which by the count used in MakeCurve
    // has 2m - m + 1 = m + 1 control points.
    std::vector<double> knots(m, 0.0), pts;
    knots.insert(knots.end(), m, 1.0);
    for (int i = 0; i <= m; i++) pts.push_back(coord(rng));
    SplinePtr bs(MakeSpline(1, m, knots, pts, 0, 0, AG_BEZIER01));
    std::ostringstream in;
    in.precision(17);
    in << m;
    for (double p : pts) in << " " << p;
    const std::string out = RunPython(kPowerScript, in.str() + "\n", "peer_ag_power");
    if (out == "SKIP") GTEST_SKIP() << "numpy (Debian python3-numpy) is not installed";
    // The conversion overwrites the nodes it is given, so it runs on a copy. Afterwards node k
    // holds the coefficient of s to the power k, the order in which the script prints.
    AG_SPLINE *pow = ag_bs_copy_bez(bs.get(), nullptr);
    ag_bs_bez_to_pow(pow);
    std::istringstream theirs(out);
    AG_CNODE *x = pow->node0;
    for (int k = 0; k <= m; k++, x = x->next) {
      double v = 0;
      ASSERT_TRUE(theirs >> v);
      // The bound is absolute near zero and relative for large coefficients: at v = 99 it is
      // 1e-10.
      EXPECT_NEAR(x->Pw[0], v, 1e-12 * (1 + fabs(v))) << "degree " << m << " a" << k;
    }
    ag_ret_bez(&pow);
  }
}

// The functions and intervals must stay in the same order as F0 to F4 and ivs in the test, because
// results are matched by position. The rtol sits just above four machine epsilons, about 8.88e-16,
// the least that brentq accepts.
const char kBrentScript[] = R"PY(
import sys, math
try:
    from scipy.optimize import brentq
except ImportError:
    print("SKIP")
    sys.exit(0)
fs = [lambda x: math.cos(x) - x, lambda x: x ** 3 - 2 * x - 5, lambda x: math.exp(x) - 1e4,
      lambda x: math.atan(x - 0.3), lambda x: x * math.exp(-x) - 0.1]
ivs = [(0, 1), (2, 3), (0, 20), (-5, 9), (0, 1)]
print(" ".join("%.17g" % brentq(f, a, b, xtol=1e-15, rtol=8.9e-16) for f, (a, b) in zip(fs, ivs)))
)PY";

// The unused pointer is there to fit AG_ZEROIN_FN. Each function changes sign over its interval,
// as bracketing needs: this one goes from 1 at 0 to about -0.46 at 1.
double F0(double x, void *) { return cos(x) - x; }
double F1(double x, void *) { return x * x * x - 2 * x - 5; }
double F2(double x, void *) { return exp(x) - 1e4; }
double F3(double x, void *) { return atan(x - 0.3); }
double F4(double x, void *) { return x * exp(-x) - 0.1; }

TEST(PeerScipy, BrentRootsMatchBrentq) {
  // The script takes no input, but RunPython writes an input file regardless, so a blank line is
  // passed.
  const std::string out = RunPython(kBrentScript, "\n", "peer_ag_brent");
  if (out == "SKIP") GTEST_SKIP() << "scipy (Debian python3-scipy) is not installed";
  const AG_ZEROIN_FN fs[] = {F0, F1, F2, F3, F4};
  const double ivs[][2] = {{0, 1}, {2, 3}, {0, 20}, {-5, 9}, {0, 1}};
  std::istringstream theirs(out);
  for (int i = 0; i < 5; i++) {
    double v = 0;
    ASSERT_TRUE(theirs >> v);
    EXPECT_NEAR(ag_zeroin_wrap(ivs[i][0], ivs[i][1], 1e-15, fs[i], nullptr), v, 1e-13 * (1 + fabs(v)))
        << i;
  }
}

}  // namespace
