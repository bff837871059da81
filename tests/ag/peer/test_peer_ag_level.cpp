// test_peer_ag_level.cpp: the level-function patches of random polynomial
// and homogeneous bicubics against sympy (Debian python3-sympy, through
// /usr/bin/python3): sympy builds the patch as a symbolic Bernstein
// polynomial, differentiates it and evaluates the closed forms at sample
// parameters; we evaluate our patches' Bernstein sums there.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "ag_test_util.h"
#include "peer_python.h"
#include "bez_patch.h"

namespace {

// Each case takes seven lines: degrees and weight flag, control points, e, view, light, the
// constant and the sites. Coefficients become rationals, so differentiation is free of rounding,
// and evaluation uses 30 digits. Derivatives are divided by the degrees mu and mv, because the
// kernel's patches are compared without those factors. For a rational patch the normal is
// multiplied by W to the fourth, which clears the denominators. A row holds Su, Sv, the normal, H
// and the reflection value: 11 numbers without weights, 13 with them.
const char *kScript = R"PY(
import sys
try:
    import sympy as sp
except ImportError:
    print("NOSYMPY"); sys.exit(0)
u, v = sp.symbols('u v')
def bern(n, i, t):
    return sp.binomial(n, i) * t**i * (1 - t)**(n - i)
lines = open(sys.argv[1]).read().split("\n")
ncase = int(lines[0]); at = 1; out = []
for _ in range(ncase):
    head = lines[at].split(); at += 1
    mu, mv, rat = int(head[0]), int(head[1]), int(head[2])
    c = 4 if rat else 3
    vals = [sp.Rational(x) for x in lines[at].split()]; at += 1
    e = [sp.Rational(x) for x in lines[at].split()]; at += 1
    V = sp.Matrix([sp.Rational(x) for x in lines[at].split()]); at += 1
    L = sp.Matrix([sp.Rational(x) for x in lines[at].split()]); at += 1
    cc = sp.Rational(lines[at]); at += 1
    sites = [float(x) for x in lines[at].split()]; at += 1
    S = [0] * c
    for i in range(mu + 1):
        for j in range(mv + 1):
            b = bern(mu, i, u) * bern(mv, j, v)
            for k in range(c):
                S[k] += b * vals[(i * (mv + 1) + j) * c + k]
    X = sp.Matrix(S[:3]); W = S[3] if rat else sp.Integer(1)
    Xu = X.diff(u); Xv = X.diff(v); Wu = sp.diff(W, u); Wv = sp.diff(W, v)
    if rat:
        x = X / W
        N = W**4 * x.diff(u).cross(x.diff(v)) / (mu * mv)
    else:
        N = Xu.cross(Xv) / (mu * mv)
    E = sp.Matrix(e[:3])
    H = (E.dot(W * Xu.cross(Xv) + Wv * X.cross(Xu) + Wu * Xv.cross(X)) - e[3] * X.dot(Xu.cross(Xv))) / (mu * mv)
    Vn = V / sp.sqrt(V.dot(V)); Ln = L / sp.sqrt(L.dot(L))
    Su = [sp.diff(s, u) / mu for s in S]; Sv = [sp.diff(s, v) / mv for s in S]
    for k in range(0, len(sites), 2):
        sub = {u: sites[k], v: sites[k + 1]}
        n = [float(N[i].evalf(30, subs=sub)) for i in range(3)]
        nv = sum(n[i] * float(Vn[i]) for i in range(3)); nl = sum(n[i] * float(Ln[i]) for i in range(3))
        refl = 2 * nv * nl - (float(Vn.dot(Ln)) + float(cc)) * sum(q * q for q in n)
        row = [float(s.evalf(30, subs=sub)) for s in Su] + [float(s.evalf(30, subs=sub)) for s in Sv]
        row += n + [float(H.evalf(30, subs=sub)), refl]
        out.append(" ".join("%.17g" % q for q in row))
print("\n".join(out))
)PY";

struct Case {
  // rat is 0 for a polynomial patch and -1 for a homogeneous one.
  int mu, mv, rat;
  // Control points with the v index running fastest, three numbers each or four when a weight is
  // present.
  std::vector<double> cps;
  double e[4], view[3], light[3], c;
  // A flat list of u, v pairs, so its length must be even.
  std::vector<double> sites;
};

/* Values written with %.17g and read back as exact rationals by sympy. */
std::string Num(double x) {
  // The longest output of this format has 24 characters, which leaves room to spare.
  char b[40];
  snprintf(b, sizeof b, "%.17g", x);
  return b;
}

}  // namespace

TEST(PeerSympy, LevelFunctionsOfRandomBicubics) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> coord(-2, 2), weight(0.5, 2), site(0, 1);
  std::vector<Case> cases;
  for (int k = 0; k < 6; k++) {
    Case c;
    // The six cases mix degrees 3 by 2, 3 by 3, 2 by 2 and 2 by 3. Odd k gives mv = 3 and weights,
    // even k gives mv = 2 and no weights.
    c.mu = k < 4 ? 3 : 2;
    c.mv = k % 2 ? 3 : 2;
    c.rat = k % 2 ? -1 : 0;
    const int n = (c.mu + 1) * (c.mv + 1);
    for (int i = 0; i < n; i++) {
      const double w = c.rat ? weight(rng) : 1.0;
      // Coordinates are stored already multiplied by the weight, the homogeneous form that rat =
      // -1 stands for. Without weights w is 1 and the product changes nothing.
      for (int j = 0; j < 3; j++) c.cps.push_back(w * coord(rng));
      if (c.rat) c.cps.push_back(w);
    }
    for (double &x : c.e) x = coord(rng);
    // The last entry is zero for k = 0 and k = 3, one polynomial and one rational patch, so both
    // kinds run with and without that term.
    c.e[3] = k % 3 == 0 ? 0.0 : 1.0;
    for (int j = 0; j < 3; j++) c.view[j] = coord(rng), c.light[j] = coord(rng);
    c.c = site(rng) - 0.5;
    // Eight numbers make four sites per case, hence the 24 comparisons counted at the end.
    for (int s = 0; s < 8; s++) c.sites.push_back(site(rng));
    cases.push_back(c);
  }
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string input = dir + "/peer_ag_level_input.txt", script = dir + "/peer_ag_level.py";
  FILE *f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "%zu\n", cases.size());
  for (const Case &c : cases) {
    // The order of the lines written here must match the order in which the script reads them,
    // since nothing in the file labels them.
    fprintf(f, "%d %d %d\n", c.mu, c.mv, c.rat ? 1 : 0);
    for (double x : c.cps) fprintf(f, "%s ", Num(x).c_str());
    fprintf(f, "\n");
    for (double x : c.e) fprintf(f, "%s ", Num(x).c_str());
    fprintf(f, "\n%s %s %s\n%s %s %s\n%s\n", Num(c.view[0]).c_str(), Num(c.view[1]).c_str(),
            Num(c.view[2]).c_str(), Num(c.light[0]).c_str(), Num(c.light[1]).c_str(),
            Num(c.light[2]).c_str(), Num(c.c).c_str());
    for (double x : c.sites) fprintf(f, "%s ", Num(x).c_str());
    fprintf(f, "\n");
  }
  fclose(f);
  const std::string text = RunPython(kScript, script, input);
  // These two outcomes skip the test. Output that breaks off later is caught by the strtod check
  // below.
  if (text.empty() || text.compare(0, 7, "NOSYMPY") == 0)
    GTEST_SKIP() << "sympy (Debian python3-sympy) is not installed; comparison skipped";
  const char *at = text.c_str();
  int compared = 0;
  for (Case &c : cases) {
    AG_SURFACE *S = MakeBezPatch(3, c.mu, c.mv, c.rat, c.cps);
    AG_SURFACE *Du = ag_srf_du(S), *Dv = ag_srf_dv(S), *N = ag_srf_nrm_srf(S);
    AG_SURFACE *H = ag_srf_horizon_fn_srf(S, c.e);
    // The record holds pointers into c, so c has to stay alive and unchanged until the reflection
    // patch is built.
    const AG_SRF_REFLECT rec = {c.view, c.light, &c.c};
    AG_SURFACE *R = ag_srf_reflect_fn_srf(S, &rec);
    ASSERT_TRUE(Du && Dv && N && H && R);
    const int w = c.rat ? 4 : 3;
    for (size_t s = 0; s < c.sites.size(); s += 2) {
      const double u = c.sites[s], v = c.sites[s + 1];
      // The values are joined in the order of the script's row: Du, Dv, normal, H, reflection.
      // Changing one side means changing the other.
      std::vector<double> ours = BezRaw(Du, u, v), more = BezRaw(Dv, u, v);
      ours.insert(ours.end(), more.begin(), more.end());
      more = BezRaw(N, u, v);
      ours.insert(ours.end(), more.begin(), more.end());
      ours.push_back(BezRaw(H, u, v)[0]);
      ours.push_back(BezRaw(R, u, v)[0]);
      // Both derivatives carry w numbers, the normal three and the two scalar patches one each. A
      // different size would shift the reading of the rows that follow.
      ASSERT_EQ(ours.size(), (size_t)(2 * w + 5));
      for (size_t q = 0; q < ours.size(); q++) {
        char *end = nullptr;
        // The position in the text carries over from site to site and case to case. strtod skips
        // spaces and line ends alike, so rows need no splitting.
        const double theirs = strtod(at, &end);
        ASSERT_NE(end, at) << "short sympy output";
        at = end;
        EXPECT_NEAR(ours[q], theirs, 1e-11 * (1 + fabs(theirs)))
            << "case mu " << c.mu << " mv " << c.mv << " rat " << c.rat << " value " << q;
      }
      compared++;
    }
    // The loop passes the address of its own copy, so S and the other names must not be used after
    // this.
    for (AG_SURFACE *x : {S, Du, Dv, N, H, R}) ag_db_srf(&x);
  }
  EXPECT_EQ(compared, 24);
}
