// test_span_tan_roots.cpp: the roots of one cubic span's tangency
// condition rot(Q - P) . Q' = 0 (ag_bez_pt_tan, 2D) and of its foot
// condition (Q - P) . Q' = 0 (ag_bez_pt_perp) against numpy (Debian
// python3-numpy through /usr/bin/python3), polynomial and rational spans:
// numpy forms both from the Bernstein form of the span and takes their
// real roots in (0, 1) with numpy.roots, polished by Newton steps.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ag/ag_tan_solve.h"
#include "ag_test_util.h"
#include "peer/peer_python.h"
#include "spline_fixtures.h"

namespace {

// Prints one line per case, in input order: the tangency roots, a bar, the foot roots, a
// semicolon. Substituting D = Y' W - Y W' gives T = W (Y1 Y0' - Y0 Y1'), so T has the extra factor
// W; the weights are positive, so W adds no root inside (0, 1). Leading coefficients below 1e-12
// of the largest are dropped because terms that cancel on paper leave rounding there, which would
// give false roots.
const char *kTanScript = R"PY(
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
    c = p.coeffs
    big = max(abs(c)) if len(c) else 0.0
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
    P = v[0:2]; pts = v[2:]
    d = 3
    W = np.poly1d([0.0]); X = [np.poly1d([0.0]) for _ in range(2)]
    for i in range(d + 1):
        w = pts[3 * i + 2]
        B = comb(d, i) * bern(i, d)
        W = W + w * B
        for k in range(2):
            X[k] = X[k] + w * pts[3 * i + k] * B
    # Q = X / W: with Y = X - P W, Q - P = Y / W and Q' = (X' W - X W') / W^2.
    Y = [X[k] - P[k] * W for k in range(2)]
    D = [X[k].deriv() * W - X[k] * W.deriv() for k in range(2)]
    T = Y[1] * D[0] - Y[0] * D[1]
    F = Y[0] * D[0] + Y[1] * D[1]
    out.append(" ".join("%.17g" % z for z in interior(T)) + " | " +
               " ".join("%.17g" % z for z in interior(F)) + " ;")
print("\n".join(out))
)PY";

// Cuts at the same 1e-6 from each end as the script's interior(), so a root at an end of the span
// cannot upset the count, and sorts because the script prints its roots in ascending order.
std::vector<double> TanInterior(const double *roots, int n) {
  std::vector<double> v;
  for (int i = 0; i < n; i++)
    if (roots[i] > 1e-6 && roots[i] < 1 - 1e-6) v.push_back(roots[i]);
  std::sort(v.begin(), v.end());
  return v;
}

// Reads numbers until strtod converts nothing, which leaves e == s, or until one ends past end. An
// empty list stops at once on its bar or semicolon and gives an empty vector.
std::vector<double> TanParse(const char *s, const char *end) {
  std::vector<double> v;
  for (char *e = nullptr;; s = e) {
    const double x = strtod(s, &e);
    if (e == s || e > end) break;
    v.push_back(x);
  }
  return v;
}

}  // namespace

TEST(SpanTanRootsPeer, TangencyAndFootRootsAreNumpys) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<double> c(-1, 1), wt(0.5, 2.0);
  struct TanCase {
    SplinePtr pow;
    double P[2];
    std::vector<double> pts;  // x y w per control point
  };
  std::vector<TanCase> cases;
  for (int trial = 0; trial < 40; trial++) {
    TanCase k;
    // Odd trials are rational, so the 40 cases split into 20 of each kind.
    const int rat = trial % 2;
    std::vector<double> pts;
    for (int i = 0; i < 4; i++) {
      double q[3] = {2 * c(rng), 2 * c(rng), rat ? wt(rng) : 1.0};
      // The spline gets x y for a polynomial span and x y w for a rational one; the script always
      // reads three numbers per point, so its copy carries w = 1 for the polynomial ones.
      pts.insert(pts.end(), q, q + (rat ? 3 : 2));
      k.pts.insert(k.pts.end(), q, q + 3);
    }
    AG_SPLINE *bez = MakeSpline(2, 3, {0, 0, 0, 1, 1, 1}, pts, rat, 0, AG_BEZIER01);
    ASSERT_NE(nullptr, bez);
    ASSERT_NE(nullptr, ag_bs_bez_to_pow(bez));
    k.pow.reset(bez);
    k.P[0] = c(rng);
    k.P[1] = c(rng);
    cases.push_back(std::move(k));
  }
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string input = dir + "/periph_span_tan_input.txt";
  const std::string script = dir + "/periph_span_tan.py";
  FILE *f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "%zu\n", cases.size());
  for (const TanCase &k : cases) {
    // 17 significant digits bring a double back exactly, so numpy works on the same input as the
    // kernel.
    fprintf(f, "%.17g %.17g", k.P[0], k.P[1]);
    for (double x : k.pts) fprintf(f, " %.17g", x);
    fprintf(f, "\n");
  }
  fclose(f);
  const std::string text = RunPython(kTanScript, script, input);
  if (text.empty() || text.compare(0, 7, "NONUMPY") == 0)
    GTEST_SKIP() << "numpy (Debian python3-numpy) missing; skipped";
  const char *s = text.c_str();
  int compared = 0;
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(i);
    // Each pass consumes one case's text up to its semicolon, so the output must stay in step with
    // cases.
    const char *bar = strchr(s, '|'), *semi = bar ? strchr(bar, ';') : nullptr;
    ASSERT_TRUE(bar && semi);
    const std::vector<double> want_tan = TanParse(s, bar), want_perp = TanParse(bar + 1, semi);
    s = semi + 1;
    double roots[16];
    const int nt = ag_bez_pt_tan(cases[i].P, cases[i].pow.get(), 0.0, 1.0, roots);
    ASSERT_GE(nt, 0);
    // Copied out here because the foot call below reuses roots.
    const std::vector<double> got_tan = TanInterior(roots, nt);
    const int np = ag_bez_pt_perp(cases[i].P, cases[i].pow.get(), 0.0, 1.0, roots);
    ASSERT_GE(np, 0);
    const std::vector<double> got_perp = TanInterior(roots, np);
    // Stops on unequal counts, since the loop indexes want_tan by got_tan's size.
    ASSERT_EQ(want_tan.size(), got_tan.size());
    for (size_t k = 0; k < got_tan.size(); k++) EXPECT_NEAR(want_tan[k], got_tan[k], 1e-8);
    ASSERT_EQ(want_perp.size(), got_perp.size());
    for (size_t k = 0; k < got_perp.size(); k++) EXPECT_NEAR(want_perp[k], got_perp[k], 1e-8);
    compared += (int)(got_tan.size() + got_perp.size());
  }
  // Empty lists on both sides would agree everywhere, so this makes sure that real roots were
  // compared.
  EXPECT_GT(compared, 20);
}
