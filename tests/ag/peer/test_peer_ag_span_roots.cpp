// test_peer_ag_span_roots.cpp: the distance roots of single cubic spans,
// polynomial and rational, against numpy (Debian python3-numpy, through
// /usr/bin/python3).  numpy forms F(u) = sum_k (x_k - P_k W)^2 - r^2 W^2
// and G(u) = sum_k y_k (y_k' W - y_k W') from the Bernstein form of the
// span (x_k the weighted coordinates, W the weight, y_k = x_k - P_k W) and
// takes their real roots in (0, 1) with numpy.roots (polished by Newton
// steps on numpy's polynomial); the kernel's lists must hold exactly those.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ag_test_util.h"
#include "peer_python.h"
#include "spline_fixtures.h"

namespace {

// Input is the case count, then one line per case: P, r and four x y z w control points. Output is
// one record per case, the roots of F, a bar, the roots of G, a semicolon. F vanishes where the
// curve is at distance r from P. G / W^3 is half the derivative of the squared distance, so G
// vanishes where that distance is stationary. Without numpy the script prints NONUMPY and still
// exits with 0.
const char *kScript = R"PY(
import sys
try:
    import numpy as np
except ImportError:
    print("NONUMPY"); sys.exit(0)
from math import comb
lines = open(sys.argv[1]).read().split("\n")
n = int(lines[0]); out = []
def bern(i, d):
    return np.poly1d([1.0, 0.0]) ** i * np.poly1d([-1.0, 1.0]) ** (d - i)
def interior(p):
    # The rational G's top coefficient cancels to rounding: trim it, so the
    # companion matrix is not scaled by a spurious huge root, and polish
    # numpy's roots with Newton steps on the same polynomial.
    c = p.coeffs
    big = max(abs(c))
    while len(c) > 1 and abs(c[0]) < 1e-12 * big:
        c = c[1:]
    q = np.poly1d(c); dq = q.deriv()
    zs = []
    for r in np.roots(c):
        if abs(r.imag) < 1e-6:
            z = r.real
            for _ in range(4):
                if dq(z) != 0:
                    z = z - q(z) / dq(z)
            zs.append(z)
    keep = []
    for z in sorted(zs):
        if 1e-6 < z < 1 - 1e-6 and not (keep and abs(z - keep[-1]) < 1e-7):
            keep.append(z)
    return keep
for c in range(n):
    v = [float(x) for x in lines[1 + c].split()]
    P = v[0:3]; r = v[3]; pts = v[4:]
    d = 3
    W = np.poly1d([0.0]); X = [np.poly1d([0.0]) for _ in range(3)]
    for i in range(d + 1):
        w = pts[4 * i + 3]
        B = comb(d, i) * bern(i, d)
        W = W + w * B
        for k in range(3):
            X[k] = X[k] + w * pts[4 * i + k] * B
    F = np.poly1d([0.0]); G = np.poly1d([0.0])
    for k in range(3):
        y = X[k] - P[k] * W
        F = F + y * y
        G = G + y * (y.deriv() * W - y * W.deriv())
    F = F - r * r * W * W
    out.append(" ".join("%.17g" % z for z in interior(F)) + " | " +
               " ".join("%.17g" % z for z in interior(G)) + " ;")
print("\n".join(out))
)PY";

struct Case {
  SplinePtr bs;
  double P[3], r;
  // Four numbers even for a polynomial span, whose weights are then 1, so the script needs no
  // separate case.
  std::vector<double> pts;  // x y z w per control point
};

// Applies the same end margins as the script's interior(), so a root close to 0 or 1 is dropped
// from both lists, and sorts so that the lists can be compared index by index.
std::vector<double> Interior(const double *roots, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; i++)
    if (roots[i] > 1e-6 && roots[i] < 1 - 1e-6) v.push_back(roots[i]);
  std::sort(v.begin(), v.end());
  return v;
}

// Reads numbers until strtod converts nothing, which happens at the bar or semicolon, or until a
// number would end beyond end. An empty root list gives an empty vector; the newline before a
// later record is skipped as white space.
std::vector<double> Parse(const char *s, const char *end) {
  std::vector<double> v;
  for (char *e = nullptr;; s = e) {
    const double x = strtod(s, &e);
    if (e == s || e > end) break;
    v.push_back(x);
  }
  return v;
}

}  // namespace

TEST(PeerNumpy, SpanDistanceRootsAreNumpysRoots) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<double> c(-1, 1), wt(0.5, 2.0), at(0.1, 0.9);
  std::vector<Case> cases;
  for (int trial = 0; trial < 40; trial++) {
    Case k;
    // Even trials are polynomial and odd ones rational, 20 of each.
    const int rat = trial % 2;
    std::vector<double> pts;
    for (int i = 0; i < 4; i++) {
      double q[4] = {c(rng), c(rng), c(rng), rat ? wt(rng) : 1.0};
      // The kernel's net takes the weight only when rational, while the script's copy takes it
      // every time.
      pts.insert(pts.end(), q, q + (rat ? 4 : 3));
      k.pts.insert(k.pts.end(), q, q + 4);
    }
    k.bs.reset(MakeClamped(3, 3, pts, rat));
    ASSERT_TRUE(k.bs);
    for (double &x : k.P) x = c(rng);
    // A radius the span reaches, so that F has roots to compare.
    double X[3];
    ag_eval_crv_pt(at(rng), k.bs.get(), X);
    k.r = ag_v_dist(k.P, X, 3);
    cases.push_back(std::move(k));
  }
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string input = dir + "/peer_ag_span_roots_input.txt";
  const std::string script = dir + "/peer_ag_span_roots.py";
  FILE *f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "%zu\n", cases.size());
  for (const Case &k : cases) {
    // 17 significant digits bring each double back unchanged, so both sides solve the same span.
    fprintf(f, "%.17g %.17g %.17g %.17g", k.P[0], k.P[1], k.P[2], k.r);
    for (double x : k.pts) fprintf(f, " %.17g", x);
    fprintf(f, "\n");
  }
  // Closing flushes the file before Python opens it.
  fclose(f);
  const std::string text = RunPython(kScript, script, input);
  if (text.empty() || text.compare(0, 7, "NONUMPY") == 0)
    GTEST_SKIP() << "numpy (Debian python3-numpy) missing; skipped";
  size_t at_ = 0;
  int compared = 0;
  for (size_t n = 0; n < cases.size(); n++) {
    // Both searches start after the previous semicolon; bar < end makes sure the bar belongs to
    // this record and not to a later one.
    const size_t bar = text.find('|', at_), end = text.find(';', at_);
    ASSERT_TRUE(bar != std::string::npos && end != std::string::npos && bar < end)
        << "short numpy output";
    const std::vector<double> theirs_f = Parse(text.c_str() + at_, text.c_str() + bar);
    const std::vector<double> theirs_g = Parse(text.c_str() + bar + 1, text.c_str() + end);
    at_ = end + 1;
    // F has degree at most 6 and G at most 7 once its top term cancels, so 16 slots hold their
    // distinct roots.
    double first[16], second[16];
    int n1 = 0, n2 = 0;
    ASSERT_EQ(ag_xcc_bez_roots(cases[n].bs.get(), cases[n].P, cases[n].r, first, &n1, second,
                               &n2),
              0);
    // A negative count would look like an empty list to Interior and could match an empty numpy
    // list.
    ASSERT_GE(n1, 0);
    ASSERT_GE(n2, 0);
    const std::vector<double> ours_f = Interior(first, n1), ours_g = Interior(second, n2);
    // The sizes must agree before the loops below index both lists by the same i.
    ASSERT_EQ(ours_f.size(), theirs_f.size()) << "F, case " << n;
    ASSERT_EQ(ours_g.size(), theirs_g.size()) << "G, case " << n;
    for (size_t i = 0; i < ours_f.size(); i++) EXPECT_NEAR(ours_f[i], theirs_f[i], 1e-8) << n;
    for (size_t i = 0; i < ours_g.size(); i++) EXPECT_NEAR(ours_g[i], theirs_g[i], 1e-8) << n;
    compared += (int)(ours_f.size() + ours_g.size());
  }
  // Guards against passing with little compared. The choice of r puts a root of F in every case,
  // about 40 in all, so the total must also include further roots of F or roots of G.
  EXPECT_GT(compared, 40);
}
