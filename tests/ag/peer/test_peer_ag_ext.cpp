// test_peer_ag_ext.cpp: the turn records of random cubics (rational ones
// too) along random directions against numpy/scipy (Debian python3-numpy,
// python3-scipy, through /usr/bin/python3): scipy gives the piecewise
// polynomials of the numerator and weight of h(t) = D.X(t), numpy the real
// roots of N'W - NW' on each span; our records other than the two ends
// must sit at exactly those roots.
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

const char *kScript = R"PY(
import sys
try:
    import numpy as np
    from scipy.interpolate import BSpline, PPoly
except ImportError:
    print("NONUMPY"); sys.exit(0)
lines = open(sys.argv[1]).read().split("\n")
n = int(lines[0]); out = []
for c in range(n):
    t = np.array([float(x) for x in lines[1 + 3 * c].split()])
    num = np.array([float(x) for x in lines[2 + 3 * c].split()])
    w = np.array([float(x) for x in lines[3 + 3 * c].split()])
    k = 3
    N = PPoly.from_spline(BSpline(t, num, k)); W = PPoly.from_spline(BSpline(t, w, k))
    roots = []
    for i in range(len(N.x) - 1):
        a, b = N.x[i], N.x[i + 1]
        if b - a < 1e-12:
            continue
        pn = N.c[:, i]; pw = W.c[:, i]
        g = np.polysub(np.polymul(np.polyder(pn), pw), np.polymul(pn, np.polyder(pw)))
        for r in np.roots(g):
            if abs(r.imag) < 1e-9 and -1e-9 <= r.real <= (b - a) + 1e-9:
                roots.append(a + r.real)
    roots.sort()
    lo, hi = t[k], t[-k - 1]
    keep = []
    for r in roots:
        if r <= lo + 1e-9 or r >= hi - 1e-9:
            continue
        if keep and abs(r - keep[-1]) < 1e-7:
            continue
        keep.append(r)
    out.append(" ".join("%.17g" % r for r in keep) + " ;")
print("\n".join(out))
)PY";

struct Case {
  SplinePtr bs;
  double D[3];
  std::vector<double> knots, num, w;
};

}  // namespace

TEST(PeerNumpy, TurnRecordsSitAtTheDerivativeRoots) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> c(-1, 1), wt(0.4, 2.5);
  std::vector<Case> cases;
  for (int trial = 0; trial < 30; trial++) {
    Case k;
    const int spans = 1 + trial % 5, rat = trial % 2;
    std::vector<double> pts;
    for (int i = 0; i < 3 + spans; i++) {
      for (int j = 0; j < 3; j++) pts.push_back(c(rng));
      if (rat) pts.push_back(wt(rng));
    }
    k.bs.reset(MakeClamped(3, 3, pts, rat));
    for (double &d : k.D) d = c(rng);
    ag_v_unit(k.D, 3);
    k.knots = NodeKnots(k.bs.get());
    // Clamped: scipy wants one more knot at each end than the kernel's
    // nodes carry.
    k.knots.insert(k.knots.begin(), k.knots.front());
    k.knots.push_back(k.knots.back());
    const int stride = rat ? 4 : 3;
    for (size_t i = 0; i < pts.size(); i += (size_t)stride) {
      const double wi = rat ? pts[i + 3] : 1.0;
      k.num.push_back(wi * ag_v_dot(k.D, &pts[i], 3));
      k.w.push_back(wi);
    }
    cases.push_back(std::move(k));
  }
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string input = dir + "/peer_ag_ext_input.txt", script = dir + "/peer_ag_ext.py";
  FILE *f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "%zu\n", cases.size());
  for (const Case &k : cases) {
    for (const std::vector<double> *v : {&k.knots, &k.num, &k.w}) {
      for (double x : *v) fprintf(f, "%.17g ", x);
      fprintf(f, "\n");
    }
  }
  fclose(f);
  const std::string text = RunPython(kScript, script, input);
  if (text.empty() || text.compare(0, 7, "NONUMPY") == 0)
    GTEST_SKIP() << "numpy/scipy (Debian python3-numpy, python3-scipy) missing; skipped";
  size_t at = 0;
  int compared = 0;
  for (size_t n = 0; n < cases.size(); n++) {
    Case &k = cases[n];
    const size_t end = text.find(';', at);
    ASSERT_NE(end, std::string::npos) << "short numpy output";
    std::vector<double> theirs;
    const char *s = text.c_str() + at;
    for (char *e = nullptr;; s = e) {
      const double v = strtod(s, &e);
      if (e == s || e > text.c_str() + end) break;
      theirs.push_back(v);
    }
    at = end + 1;
    AG_EXT_REC *ring = nullptr;
    int failed = 0;
    ag_ext_bs(k.D, k.bs.get(), &ring, &failed);
    ASSERT_EQ(failed, 0);
    std::vector<double> ours;
    for (AG_EXT_REC *r = ring; r; r = r->next == ring ? nullptr : r->next)
      if (r->before != 3 && r->after != 3) ours.push_back(r->t);
    ag_ext_bs_free(&ring);
    ASSERT_EQ(ours.size(), theirs.size()) << "case " << n;
    // The polynomial root finder settles the degree-4 numerators of the
    // rational cases to within about 1e-7 of numpy's roots (1e-8 for the
    // polynomial ones).
    for (size_t i = 0; i < ours.size(); i++)
      EXPECT_NEAR(ours[i], theirs[i], n % 2 ? 1e-7 : 1e-8) << n;
    compared += (int)ours.size();
  }
  EXPECT_GT(compared, 10);
}
