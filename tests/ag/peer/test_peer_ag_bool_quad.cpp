// The crossing slabs' booleans against scipy's quadrature of the same
// solids: the common volume and the areas of every face piece integrated
// from the slab's height function alone, so that the table's closed forms
// and the measured results both answer to an independent sum.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"
#include "peer/peer_python.h"

namespace {

// The slab: z from f(x, y) = 1 + 9 rise x(1-x) y(1-y) to f + height over
// [0, 1]^2; the other slab is the same moved by (shift, shift, 0).  Their
// common part lies over [shift, 1]^2, where at each point the overlap in z
// is height - |fA - fB|.  A's faces inside B: its bottom where fA > fB,
// its top where fA < fB (together the bicubic face over the square), and
// its sides x = 1 and y = 1 for the same overlap in z; B's inside A are
// their mirror images.  The inner integrals are cut at the kinks
// |fA - fB| makes, found by root brackets on a fine grid.
const char kCrossingScript[] = R"PY(
import sys
try:
    import numpy as np
    from scipy import integrate, optimize
except ImportError:
    print("MISSING scipy"); sys.exit(0)
rise, height, shift = [float(x) for x in open(sys.argv[1]).read().split()]
k = 9.0 * rise
def f(x, y): return 1.0 + k * x * (1 - x) * y * (1 - y)
def fx(x, y): return k * (1 - 2 * x) * y * (1 - y)
def fy(x, y): return k * x * (1 - x) * (1 - 2 * y)
def d(x, y): return f(x, y) - f(x - shift, y - shift)
def roots(g, a, b):
    xs = np.linspace(a, b, 401)
    gs = [g(x) for x in xs]
    out = []
    for i in range(len(xs) - 1):
        if gs[i] == 0.0 and i > 0: out.append(xs[i])
        elif gs[i] * gs[i + 1] < 0: out.append(optimize.brentq(g, xs[i], xs[i + 1], xtol=1e-15))
    return out
opts = dict(epsabs=1e-14, epsrel=1e-13, limit=200)
def line(g, kink, a, b):
    return integrate.quad(g, a, b, points=roots(kink, a, b) or None, **opts)[0]
def overlap(x, y): return height - abs(d(x, y))
lo = shift
I = integrate.quad(lambda y: line(lambda x: overlap(x, y), lambda x: d(x, y), lo, 1.0), lo, 1.0,
                   **opts)[0]
dens = lambda x, y: np.sqrt(1 + fx(x, y) ** 2 + fy(x, y) ** 2)
Af = integrate.dblquad(lambda y, x: dens(x, y), 0, 1, 0, 1, epsabs=1e-14, epsrel=1e-13)[0]
top = integrate.dblquad(lambda y, x: dens(x, y), lo, 1, lo, 1, epsabs=1e-14, epsrel=1e-13)[0]
sides = (line(lambda y: overlap(1.0, y), lambda y: d(1.0, y), lo, 1.0) +
         line(lambda x: overlap(x, 1.0), lambda x: d(x, 1.0), lo, 1.0))
print("%.17g %.17g %.17g" % (I, Af, top + sides))
)PY";

TEST(PeerScipyBool, CrossingSlabsMatchTheirQuadrature) {
  const std::string dir = ZT_TEST_TMP_DIR, in = dir + "/peer_bool_crossing.txt";
  FILE *f = fopen(in.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("0.6 0.5 0.5\n", f);
  fclose(f);
  const std::string out = RunPython(kCrossingScript, dir + "/peer_bool_crossing.py", in);
  if (out.empty() || out.compare(0, 7, "MISSING") == 0)
    GTEST_SKIP() << "scipy through /usr/bin/python3 is not available (Debian python3-scipy)";
  std::istringstream words(out);
  double I = 0, Af = 0, Ain = 0;
  words >> I >> Af >> Ain;
  ASSERT_TRUE(I > 0 && Af > 0 && Ain > 0) << out;
  printf("scipy: I %.15g, Af %.15g, A's faces inside B %.15g\n", I, Af, Ain);
  const BoolCase *c = nullptr;
  for (const BoolCase &k : BoolCases())
    if (k.name == "freeform crossing") c = &k;
  ASSERT_NE(c, nullptr);
  const double slab = 2 * Af + 2;
  const double want[3][2] = {{1 - I, 2 * slab - 2 * Ain}, {I, 2 * Ain}, {0.5 - I, slab}};
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(op);
    // The table's closed forms, and the result measured to 1e-9 within
    // 1e-6 of the quadrature.
    const BoolExpect &x = op == 0 ? c->uni : op == 1 ? c->inter : c->diff;
    EXPECT_NEAR(x.volume, want[op][0], 1e-12);
    EXPECT_NEAR(x.area, want[op][1], 1e-11);
    AG_SHELL *A = c->build_a(), *B = c->build_b();
    int status = 0;
    AG_SHELL *sh = op == 0   ? ag_sh_bool(A, B, 1e-6, &status)
                   : op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, &status)
                             : ag_sh_bool_flip1(A, B, 1e-6, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(sh, nullptr);
    const BoolMeasure m = BoolMeasurePrecise(sh);
    EXPECT_NEAR(m.volume, want[op][0], 1e-6 * want[op][0]);
    EXPECT_NEAR(m.area, want[op][1], 1e-6 * want[op][1]);
    printf("op %d: volume %.12g (%.12g), area %.12g (%.12g)\n", op, m.volume, want[op][0], m.area,
           want[op][1]);
    ag_ob_delete_as(&sh);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
}

}  // namespace
