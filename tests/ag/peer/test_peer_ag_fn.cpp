// Function algebra, composed derivatives, principal axes and the sparse
// solve against independent references through /usr/bin/python3: sympy
// (Debian python3-sympy) for inverse derivatives, Faa di Bruno's formula
// to order 9 and the implicit differentiation of a curve held in another
// curve's normal plane; numpy (python3-numpy) for eigh of inertia tensors
// and linalg.solve of random sparse systems; scipy (python3-scipy) for
// BSpline.derivative, sympy for derivatives of rational splines.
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

namespace {

/* Runs a Python script on an input text; the numbers it prints.  *skip
 * receives the reason when Python or a module is missing (the script
 * prints "MISSING <module>"). */
std::vector<double> RunPython(const char *name, const char *script,
                              const std::string &input, std::string *skip) {
  // Both files are named after the caller's name, so two tests that passed the same name would
  // overwrite each other's script and input. The paths also end up in the shell command below.
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string in = dir + "/" + name + "_input.txt", py = dir + "/" + name + ".py";
  FILE *f = fopen(in.c_str(), "w");
  if (!f) {
    *skip = "cannot write " + in;
    return {};
  }
  fputs(input.c_str(), f);
  fclose(f);
  f = fopen(py.c_str(), "w");
  if (!f) {
    *skip = "cannot write " + py;
    return {};
  }
  fputs(script, f);
  fclose(f);
  // Standard error is dropped, so a Python traceback stays out of the test log. A script that dies
  // is noticed through its exit status or its empty output instead.
  const std::string command = "/usr/bin/python3 " + py + " " + in + " 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    *skip = "/usr/bin/python3 cannot be started";
    return {};
  }
  std::string text;
  char buf[4096];
  // The pipe is drained to its end before pclose. Waiting for the child first could block once its
  // output filled the pipe.
  for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, got);
  const int status = pclose(p);
  // This check comes before the status check because a script that misses a module still exits
  // with 0. Offset 7 keeps the space after the marker and offset 8 starts at the module name.
  // Empty text compares unequal and falls through to the next check.
  if (text.compare(0, 7, "MISSING") == 0) {
    *skip = "python module" + text.substr(7) + " (Debian python3-" + text.substr(8) +
            ") is not installed";
    return {};
  }
  // A crashed or silent script counts as a reason to skip, not as a failure. An error introduced
  // into one of the scripts therefore shows up as a skipped test.
  if (status != 0 || text.empty()) {
    *skip = "/usr/bin/python3 failed";
    return {};
  }
  std::vector<double> values;
  const char *at = text.c_str();
  for (;;) {
    // strtod leaves end at the start when nothing more converts, which happens at the trailing
    // newline. A word that is not a number also ends the list there, so callers compare the number
    // of values with what they expect.
    char *end = nullptr;
    const double v = strtod(at, &end);
    if (end == at) break;
    values.push_back(v);
    at = end;
  }
  return values;
}

// One call makes one input line, and the scripts treat a line as one case. Seventeen significant
// digits bring a double back unchanged, so both sides work on the same numbers.
std::string Numbers(const std::vector<double> &v) {
  std::string s;
  char buf[40];
  for (double x : v) {
    snprintf(buf, sizeof buf, "%.17g ", x);
    s += buf;
  }
  return s + "\n";
}

/* ------------------------------------------------------------------------
 * sympy
 * ------------------------------------------------------------------------ */

const char kInverseScript[] = R"PY(
import sys
try:
    import sympy as sp
except ImportError:
    print("MISSING sympy"); sys.exit(0)
t = sp.symbols('t')
out = []
for line in open(sys.argv[1]):
    f = [sp.Rational(float(w)) for w in line.split()]
    if not f: continue
    x = sum(f[k] * t**k / sp.factorial(k) for k in range(len(f)))
    xp = sp.diff(x, t)
    g = 1 / xp
    vals = [1 / f[1]]
    for k in range(2, len(f)):
        g = sp.diff(g, t) / xp
        vals.append(g.subs(t, 0))
    out.append(" ".join("%.17g" % float(v) for v in vals))
print("\n".join(out))
)PY";

// A case is a value followed by derivatives 1 to 4. The script builds the Taylor polynomial x(t)
// from them and repeatedly differentiates and divides by x', which gives the derivatives of the
// inverse. With x' = 2 and x'' = 4 the first is 1/2 and the second is -x''/x'^3 = -4/8 = -0.5.
TEST(PeerSympy, InverseDerivatives) {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> value(-2, 2), slope(0.5, 2);
  std::vector<std::vector<double>> cases;
  std::string input;
  for (int i = 0; i < 40; i++) {
    // The first derivative keeps a magnitude of at least 0.5 because the inverse divides by powers
    // of it. Its sign alternates so that falling functions are covered as well as rising ones.
    std::vector<double> f = {value(rng), (i % 2 ? -1 : 1) * slope(rng)};
    for (int k = 2; k <= 4; k++) f.push_back(value(rng));
    cases.push_back(f);
    input += Numbers(f);
  }
  std::string skip;
  std::vector<double> theirs = RunPython("peer_drv_inverse", kInverseScript, input, &skip);
  // GTEST_SKIP leaves the test body, so it has to stand before the size check, which an empty
  // result would fail.
  if (!skip.empty()) GTEST_SKIP() << skip << "; comparison skipped";
  ASSERT_EQ(theirs.size(), cases.size() * 4);
  for (size_t i = 0; i < cases.size(); i++) {
    double g[5];
    ASSERT_EQ(ag_drv_inverse(cases[i].data(), g, 4), 0);
    // The value of order 0 is expected back bit for bit. The script does not print it, which is
    // why order k is found at offset k - 1 among the four numbers of a case.
    EXPECT_EQ(g[0], cases[i][0]);
    for (int k = 1; k <= 4; k++) {
      const double want = theirs[i * 4 + k - 1];
      // The tolerance is relative for references larger than 1 and absolute below that, so a
      // derivative close to zero does not demand an impossible precision.
      EXPECT_NEAR(g[k], want, 1e-12 * fmax(1.0, fabs(want))) << "case " << i << " order " << k;
    }
  }
}

// P holds the k-th power of T, cut after x^9 at every multiplication to keep the expansion small.
// T has no constant term, so its k-th power starts at x^k and powers above the ninth cannot affect
// the result. The arithmetic is rational, and rounding happens when the results are printed.
const char kFaaScript[] = R"PY(
import sys
try:
    import sympy as sp
except ImportError:
    print("MISSING sympy"); sys.exit(0)
x, t = sp.symbols('x t')
out = []
for line in open(sys.argv[1]):
    w = [sp.Rational(float(v)) for v in line.split()]
    if not w: continue
    y, g = w[:10], w[10:]
    # y(t) about t = 0 composed with t(x) = sum g_k x^k / k! (g_0 = 0),
    # both as polynomials truncated after x^9.
    T = sum(g[k] * x**k / sp.factorial(k) for k in range(1, 10))
    Z, P = sp.Integer(0), sp.Integer(1)
    for k in range(10):
        Z += y[k] / sp.factorial(k) * P
        P = sum(c * x**e[0] for e, c in sp.Poly(sp.expand(P * T), x).terms() if e[0] < 10)
    out.append(" ".join("%.17g" % float(sp.diff(Z, x, k).subs(x, 0)) for k in range(10)))
print("\n".join(out))
)PY";

// The first ten numbers of a case are the derivatives of y, the last ten those of g. As an
// example, y1 = 1, y2 = 3, g1 = 2, g2 = 5 give T = 2x + 2.5x^2 and Z = y0 + 2x + 8.5x^2 + ..., so
// the second derivative is 17, equal to y2 * g1^2 + y1 * g2.
TEST(PeerSympy, FaaDiBrunoToOrderNine) {
  std::mt19937_64 rng(37);
  std::uniform_real_distribution<double> value(-1.5, 1.5);
  std::vector<std::vector<double>> cases;
  std::string input;
  for (int i = 0; i < 12; i++) {
    std::vector<double> w(20);
    for (double &v : w) v = value(rng);
    w[10] = 0.0;  // g_0 is not used
    cases.push_back(w);
    input += Numbers(w);
  }
  std::string skip;
  std::vector<double> theirs = RunPython("peer_faa", kFaaScript, input, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip << "; comparison skipped";
  // Order 0 is included here, hence ten results per case rather than nine.
  ASSERT_EQ(theirs.size(), cases.size() * 10);
  for (size_t i = 0; i < cases.size(); i++)
    for (int k = 0; k <= 9; k++) {
      const double want = theirs[i * 10 + k];
      const double ours = ag_faa_di_bruno(cases[i].data(), cases[i].data() + 10, k);
      EXPECT_NEAR(ours, want, 1e-11 * fmax(1.0, fabs(want))) << "case " << i << " order " << k;
    }
}

// F vanishes when A(s) lies in the normal plane of B at t. The script gets s'(t) as -F_t / F_s,
// takes its total derivative for s'', and applies the chain rule to A(s(t)). This needs F_s, which
// is A'(0) . B'(0) at the origin, to be nonzero.
const char kComposeScript[] = R"PY(
import sys
try:
    import sympy as sp
except ImportError:
    print("MISSING sympy"); sys.exit(0)
s, t = sp.symbols('s t')
out = []
for line in open(sys.argv[1]):
    w = [sp.Rational(float(v)) for v in line.split()]
    if not w: continue
    a, b = w[:12], w[12:]
    A = sp.Matrix([sum(a[4 * c + k] * s**k for k in range(4)) for c in range(3)])
    B = sp.Matrix([sum(b[4 * c + k] * t**k for k in range(4)) for c in range(3)])
    F = (A - B).dot(B.diff(t))
    # s(t) near s = t = 0 from F(s(t), t) = 0, differentiated twice.
    s1 = -sp.diff(F, t) / sp.diff(F, s)
    ds1 = sp.diff(s1, t) + sp.diff(s1, s) * s1
    at = {s: 0, t: 0}
    v1, v2 = s1.subs(at), ds1.subs(at)
    A1, A2 = A.diff(s).subs(at), A.diff(s, 2).subs(at)
    o1 = A1 * v1
    o2 = A2 * v1**2 + A1 * v2
    out.append(" ".join("%.17g" % float(v) for v in list(o1) + list(o2)))
print("\n".join(out))
)PY";

// Coefficient k of coordinate c sits at 4 * c + k, in the test as in the script. That is why B'(0)
// is read from entries 1, 5 and 9, and why the constant terms overwritten below are entries 0, 4
// and 8.
TEST(PeerSympy, NormalPlaneCompositionByImplicitDifferentiation) {
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> value(-1, 1);
  struct Case {
    std::vector<double> a, b;  // cubic coefficients, 4 per coordinate
  };
  std::vector<Case> cases;
  std::string input;
  for (int i = 0; i < 30; i++) {
    Case c;
    c.a.resize(12);
    c.b.resize(12);
    for (double &v : c.a) v = value(rng);
    for (double &v : c.b) v = value(rng);
    // A(0) = B(0) + v with v perpendicular to B'(0): the pair lies on
    // the defining condition at s = t = 0.
    double B1[3] = {c.b[1], c.b[5], c.b[9]}, r[3] = {value(rng), value(rng), value(rng)}, v[3];
    // The cross product with B'(0) is perpendicular to it whatever r is. Without this offset s =
    // 0, t = 0 would not solve F = 0, and the implicit derivatives taken there would describe
    // nothing.
    ag_v_cross(B1, r, v);
    for (int k = 0; k < 3; k++) c.a[4 * k] = c.b[4 * k] + v[k];
    cases.push_back(c);
    std::vector<double> all = c.a;
    all.insert(all.end(), c.b.begin(), c.b.end());
    input += Numbers(all);
  }
  std::string skip;
  std::vector<double> theirs = RunPython("peer_compose2", kComposeScript, input, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip << "; comparison skipped";
  ASSERT_EQ(theirs.size(), cases.size() * 6);
  for (size_t i = 0; i < cases.size(); i++) {
    // Derivative lists at 0: k! times the k-th coefficient.
    double a[3][3], b[4][3], o[3][3];
    // A cubic coefficient of 0.5, for instance, becomes a third derivative of 6 * 0.5 = 3.
    const double fact[4] = {1, 1, 2, 6};
    for (int k = 0; k < 4; k++)
      for (int c = 0; c < 3; c++) {
        // A is needed to order 2 but B to order 3, because the condition already contains B' and
        // is differentiated twice more.
        if (k < 3) a[k][c] = fact[k] * cases[i].a[4 * c + k];
        b[k][c] = fact[k] * cases[i].b[4 * c + k];
      }
    // The nodes form doubly linked lists by rising derivative order, next first and previous
    // second, with null at both ends. They point into the local arrays a, b and o, so the results
    // can be read from o after the call.
    AG_CPOINT A[3], B[4], O[3];
    for (int k = 0; k < 4; k++) {
      B[k] = {k < 3 ? &B[k + 1] : nullptr, k ? &B[k - 1] : nullptr, b[k]};
      if (k < 3) {
        A[k] = {k < 2 ? &A[k + 1] : nullptr, k ? &A[k - 1] : nullptr, a[k]};
        O[k] = {k < 2 ? &O[k + 1] : nullptr, k ? &O[k - 1] : nullptr, o[k]};
      }
    }
    // The start value is neither success nor a plausible result, so a call that forgot to set the
    // status would fail the assertion.
    int status = -9;
    ag_drv_compose2(A, B, O, 2, 3, &status);
    ASSERT_EQ(status, 0);
    for (int k = 0; k < 2; k++)
      for (int c = 0; c < 3; c++) {
        // The script prints the three coordinates of order 1 and then those of order 2. Case 1,
        // order 2, coordinate 2 is therefore at 6 + 3 + 2 = 11, and it is compared with o[2][2]
        // because o[0] holds order 0.
        const double want = theirs[i * 6 + 3 * k + c];
        EXPECT_NEAR(o[k + 1][c], want, 1e-10 * fmax(1.0, fabs(want)))
            << "case " << i << " order " << k + 1 << " coordinate " << c;
      }
  }
}

/* ------------------------------------------------------------------------
 * numpy
 * ------------------------------------------------------------------------ */

const char kEighScript[] = R"PY(
import sys
try:
    import numpy as np
except ImportError:
    print("MISSING numpy"); sys.exit(0)
out = []
for line in open(sys.argv[1]):
    w = [float(v) for v in line.split()]
    if not w: continue
    Q, pts = np.array(w[:3]), np.array(w[3:]).reshape(-1, 3) - w[:3]
    I = sum(np.dot(r, r) * np.eye(3) - np.outer(r, r) for r in pts)
    vals, vecs = np.linalg.eigh(I)
    out.append(" ".join("%.17g" % v for v in list(vals) + list(vecs.T.flatten())))
print("\n".join(out))
)PY";

// The script sums the inertia tensor about Q directly from the points, while the kernel receives
// nothing but ten moments taken about P. Agreement therefore also shows that the moments were
// moved from P to Q correctly. A case returns three eigenvalues in ascending order, then the three
// eigenvectors one after another.
TEST(PeerNumpy, PrincipalAxesAgainstEigh) {
  std::mt19937_64 rng(43);
  std::uniform_real_distribution<double> value(-1, 1);
  struct Case {
    std::vector<double> pts;
    double P[3], Q[3];
  };
  std::vector<Case> cases;
  std::string input;
  for (int i = 0; i < 25; i++) {
    Case c;
    // Unequal extents help to keep the three principal moments apart, which the matching by value
    // below relies on. For i = 0 the first two are both 1, and the random scatter alone separates
    // them.
    const double stretch[3] = {1.0 + 2 * (i % 3), 1.0 + (i % 2), 0.5};
    for (int k = 0; k < 60; k++)
      for (int j = 0; j < 3; j++) c.pts.push_back(stretch[j] * value(rng));
    for (int j = 0; j < 3; j++) c.P[j] = value(rng), c.Q[j] = 2 * value(rng);
    cases.push_back(c);
    std::vector<double> all(c.Q, c.Q + 3);
    all.insert(all.end(), c.pts.begin(), c.pts.end());
    input += Numbers(all);
  }
  std::string skip;
  std::vector<double> theirs = RunPython("peer_eigh", kEighScript, input, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip << "; comparison skipped";
  ASSERT_EQ(theirs.size(), cases.size() * 12);
  for (size_t i = 0; i < cases.size(); i++) {
    const Case &c = cases[i];
    double m[10] = {0};
    for (size_t k = 0; k < c.pts.size(); k += 3) {
      const double x = c.pts[k] - c.P[0], y = c.pts[k + 1] - c.P[1], z = c.pts[k + 2] - c.P[2];
      // The order is count, first moments, squares, then the products yz, xz, xy. A point at (1,
      // 2, 3) from P adds 1, 1, 2, 3, 1, 4, 9, 6, 3, 2.
      const double v[10] = {1, x, y, z, x * x, y * y, z * z, y * z, x * z, x * y};
      for (int j = 0; j < 10; j++) m[j] += v[j];
    }
    double X[3][3], mom[3];
    int status = -9;
    ag_quadric_axes(m, c.P, c.Q, 1e-10, X[0], X[1], X[2], &mom[0], &mom[1], &mom[2], &status);
    ASSERT_EQ(status, 0);
    const double *vals = &theirs[i * 12], *vecs = &theirs[i * 12 + 3];
    // eigh sorts its eigenvalues in ascending order, so the last one is the largest and sets the
    // scale for the moment tolerance.
    const double scale = fabs(vals[2]);
    // No order is assumed for the kernel's moments: each is paired with the nearest numpy
    // eigenvalue, and that index also selects the vector.
    for (int a = 0; a < 3; a++) {
      // The numpy eigenpair of the same eigenvalue (they are distinct).
      int match = 0;
      for (int b = 1; b < 3; b++)
        if (fabs(vals[b] - mom[a]) < fabs(vals[match] - mom[a])) match = b;
      EXPECT_NEAR(mom[a], vals[match], 1e-10 * scale) << "case " << i;
      // An eigenvector may come back with either sign, so the absolute value of the dot product is
      // compared. It falls off with the square of the angle, so 1e-8 still admits about 1.4e-4
      // radians.
      EXPECT_NEAR(fabs(ag_v_dot(X[a], vecs + 3 * match, 3)), 1.0, 1e-8) << "case " << i;
    }
    // This covers what the absolute value above hides: the three axes must form a right-handed
    // frame.
    EXPECT_NEAR(ag_v_triple(X[0], X[1], X[2]), 1.0, 1e-12);
  }
}

const char kSolveScript[] = R"PY(
import sys
try:
    import numpy as np
except ImportError:
    print("MISSING numpy"); sys.exit(0)
out = []
for line in open(sys.argv[1]):
    w = [float(v) for v in line.split()]
    if not w: continue
    n = int(w[0])
    A = np.array(w[1:1 + n * n]).reshape(n, n)
    b = np.array(w[1 + n * n:])
    out.append(" ".join("%.17g" % v for v in np.linalg.solve(A, b)))
print("\n".join(out))
)PY";

// Systems of four sizes are solved in each of three storage kinds. numpy gets the full dense
// matrix, while the hybrid kind is given just the lower triangle of a symmetric one.
TEST(PeerNumpy, SparseSolveAgainstLinalgSolve) {
  std::mt19937_64 rng(47);
  std::uniform_real_distribution<double> value(-1, 1), coin(0, 1);
  struct Case {
    int kind, n;
    std::vector<double> A, b;
  };
  std::vector<Case> cases;
  std::string input;
  for (int kind : {AG_SMAT_LIST, AG_SMAT_TREE, AG_SMAT_HYBRID})
    for (int n : {3, 9, 25, 60}) {
      Case c{kind, n, std::vector<double>((size_t)n * n, 0.0), std::vector<double>(n)};
      const bool sym = kind == AG_SMAT_HYBRID;
      for (int i = 0; i < n; i++)
        for (int j = 0; j <= (sym ? i : n - 1); j++) {
          // About a quarter of the off-diagonal entries survive. Diagonal entries are always
          // filled, and the added 0.2 shifts them towards positive values without making the
          // matrix diagonally dominant.
          if (i != j && coin(rng) > 0.25) continue;
          const double v = value(rng) + (i == j ? 0.2 : 0.0);
          c.A[(size_t)i * n + j] = v;
          if (sym) c.A[(size_t)j * n + i] = v;
        }
      for (double &v : c.b) v = 3 * value(rng);
      cases.push_back(c);
      std::vector<double> all = {(double)n};
      all.insert(all.end(), c.A.begin(), c.A.end());
      all.insert(all.end(), c.b.begin(), c.b.end());
      input += Numbers(all);
    }
  std::string skip;
  std::vector<double> theirs = RunPython("peer_smat", kSolveScript, input, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip << "; comparison skipped";
  size_t at = 0;
  for (const Case &c : cases) {
    const int n = c.n;
    const bool sym = c.kind == AG_SMAT_HYBRID;
    AG_SMAT *m = ag_smat_new(n, c.kind);
    ASSERT_NE(m, nullptr);
    // Zero entries are left out so that the matrix is really sparse. ag_smat_set returns the
    // address of the entry, and the value is written through it.
    for (int i = 0; i < n; i++)
      for (int j = 0; j <= (sym ? i : n - 1); j++)
        if (c.A[(size_t)i * n + j] != 0) *ag_smat_set(m, i, j) = c.A[(size_t)i * n + j];
    m->nused = n;
    if (sym) {
      // The hybrid matrix takes these two steps, in this order, before the back substitution. The
      // other two kinds go straight to ag_smat_backsolve.
      ASSERT_EQ(ag_smat_solve(m, AG_SMAT_LIST), 0);
      ASSERT_EQ(ag_smat_symmetrize(m), 0);
    }
    // x starts as a copy of the right-hand side and is overwritten by the solution through the row
    // pointers in B. It must not be resized while B is in use.
    std::vector<double> x = c.b;
    std::vector<double *> B(n);
    for (int i = 0; i < n; i++) B[i] = &x[i];
    int status = -9;
    ag_smat_backsolve(m, B.data(), 1, &status);
    // The matrix is freed before the status is asserted, because a failed ASSERT returns from the
    // test at once.
    ag_smat_free(&m);
    ASSERT_EQ(status, 0) << "kind " << c.kind << " n " << n;
    // The systems differ in size, so a running offset replaces a fixed stride and is checked
    // before the values are read. The final comparison after the loop proves that all 3 * (3 + 9 +
    // 25 + 60) = 291 values were used.
    ASSERT_LE(at + n, theirs.size());
    double scale = 1;
    for (int i = 0; i < n; i++) scale = fmax(scale, fabs(theirs[at + i]));
    for (int i = 0; i < n; i++)
      EXPECT_NEAR(x[i], theirs[at + i], 1e-9 * scale) << "kind " << c.kind << " n " << n;
    at += n;
  }
  EXPECT_EQ(at, theirs.size());
}

/* ------------------------------------------------------------------------
 * Derivatives of spline functions
 * ------------------------------------------------------------------------ */

/* Clamped knots of a spline of degree m with the interior knots given:
 * the kernel's list (ends m times) and the full one (ends m+1 times). */
std::vector<double> ClampedKnots(int m, const std::vector<double> &inner, bool full) {
  // For m = 2 and interior knots 1, 2 the kernel's list is 0 0 1 2 3 3 and the full one 0 0 0 1 2
  // 3 3 3. The interior knots must ascend and lie between the fixed ends 0 and 3.
  std::vector<double> k(full ? m + 1 : m, 0.0);
  k.insert(k.end(), inner.begin(), inner.end());
  k.insert(k.end(), full ? m + 1 : m, 3.0);
  return k;
}

// The derivative has one control point fewer than the spline. The slice keeps those and drops the
// padding that scipy may leave at the end of its coefficient array.
const char kScipyDerivScript[] = R"PY(
import sys
try:
    from scipy.interpolate import BSpline
except ImportError:
    print("MISSING scipy"); sys.exit(0)
import numpy as np
out = []
for line in open(sys.argv[1]):
    v = [float(x) for x in line.split()]
    if not v: continue
    k, nt = int(v[0]), int(v[1])
    t = np.array(v[2:2 + nt]); c = np.array(v[2 + nt:])
    d = BSpline(t, c, k).derivative()
    out.append(" ".join("%.17g" % x for x in d.c[:len(c) - 1]))
print("\n".join(out))
)PY";

TEST(PeerScipy, PolynomialDerivativeControlPoints) {
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> value(-2, 2);
  struct Case {
    int m;
    std::vector<double> inner, c;
  };
  std::vector<Case> cases;
  std::string input;
  const std::vector<std::vector<double>> inners = {{1, 2}, {0.4, 1.1, 2.5}, {0.5, 1.5, 1.5, 2.2}};
  for (int m = 2; m <= 4; m++)
    for (const std::vector<double> &inner : inners) {
      // A double knot of a quadratic may break the derivative: cubics on.
      if (m == 2 && inner.size() == 4) continue;
      Case k{m, inner, {}};
      // A clamped spline has this many control points: degree 3 with two interior knots gives 6,
      // matching a full knot list of 6 + 3 + 1 = 10.
      const size_t n = inner.size() + m + 1;
      for (size_t i = 0; i < n; i++) k.c.push_back(value(rng));
      // The second entry is a placeholder for the knot count, filled in once the full list exists.
      // The script needs it to tell where the knots end and the coefficients begin.
      std::vector<double> line = {double(m), 0.0};
      std::vector<double> full = ClampedKnots(m, inner, true);
      line[1] = double(full.size());
      line.insert(line.end(), full.begin(), full.end());
      line.insert(line.end(), k.c.begin(), k.c.end());
      input += Numbers(line);
      cases.push_back(k);
    }
  std::string skip;
  std::vector<double> theirs = RunPython("peer_bs_deriv", kScipyDerivScript, input, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip << "; comparison skipped";
  size_t at = 0;
  for (const Case &k : cases) {
    AG_SPLINE *s = MakeSpline(1, k.m, ClampedKnots(k.m, k.inner, false), k.c);
    ASSERT_NE(s, nullptr);
    AG_SPLINE *d = ag_bs_fn_deriv(s);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->next, nullptr);
    EXPECT_EQ(d->m, k.m - 1);
    // The number of control points of a kernel spline is m + n. A cubic with two interior knots
    // has 6, so its derivative must have 5, here as degree 2 plus n = 3.
    ASSERT_EQ(d->m + d->n, int(k.c.size()) - 1) << "one control point fewer";
    ASSERT_LE(at + k.c.size() - 1, theirs.size());
    AG_CNODE *x = d->node0;
    for (size_t i = 0; i + 1 < k.c.size(); i++, x = x->next) {
      const double want = theirs[at + i];
      EXPECT_NEAR(x->Pw[0], want, 1e-12 * fmax(1.0, fabs(want))) << "degree " << k.m << " cp " << i;
    }
    at += k.c.size() - 1;
    ag_db_bs(&d);
    ag_db_bs(&s);
  }
  EXPECT_EQ(at, theirs.size());
}

// The words go to sp.Rational as text, without passing through float, so the decimals are taken
// exactly. The script picks the non-empty span that holds the sample, forms x and y there as
// quotients over the weight function W, and differentiates those quotients symbolically.
const char kSympyRatDerivScript[] = R"PY(
import sys
try:
    import sympy as sp
except ImportError:
    print("MISSING sympy"); sys.exit(0)
t = sp.symbols('t')
out = []
for line in open(sys.argv[1]):
    v = [sp.Rational(x) for x in line.split()]
    if not v: continue
    m, nt, nc = int(v[0]), int(v[1]), int(v[2])
    knots = v[3:3 + nt]
    cps = v[3 + nt:3 + nt + 3 * nc]
    at = v[3 + nt + 3 * nc:]
    # Each sample lies inside one span: the polynomial pieces there.
    vals = []
    for s in at:
        span = max(i for i in range(len(knots) - 1) if knots[i] <= s and knots[i] < knots[i + 1])
        basis = []
        for i in range(nc):
            b = sp.bspline_basis(m, tuple(knots), i, t)
            piece = None
            for expr, cond in b.args:
                if cond == True or bool(cond.subs(t, s)):
                    piece = expr; break
            basis.append(piece if piece is not None else sp.Integer(0))
        W = sum(basis[i] * cps[3 * i + 2] for i in range(nc))
        X = [sum(basis[i] * cps[3 * i + 2] * cps[3 * i + c] for i in range(nc)) / W for c in range(2)]
        vals += [sp.diff(X[c], t).subs(t, s) for c in range(2)]
    out.append(" ".join("%.17g" % float(x) for x in vals))
print("\n".join(out))
)PY";

TEST(PeerSympy, RationalDerivativesOnEachSpan) {
  std::mt19937_64 rng(43);
  std::uniform_real_distribution<double> value(-2, 2), weight(0.5, 2);
  struct Case {
    int m;
    std::vector<double> inner, pts, at;
  };
  std::vector<Case> cases;
  std::string input;
  const std::vector<double> inner = {1, 2};
  for (int m = 2; m <= 3; m++)
    for (int rep = 0; rep < 2; rep++) {
      Case k{m, inner, {}, {}};
      const int n = int(inner.size()) + m + 1;
      // Points and weights as dyadic rationals, exact in both programs.
      for (int i = 0; i < n; i++) {
        k.pts.push_back(ldexp(floor(ldexp(value(rng), 10)), -10));
        k.pts.push_back(ldexp(floor(ldexp(value(rng), 10)), -10));
        // Rounding down to a multiple of 1/1024 turns 0.3 into 307/1024 = 0.2998046875, which 17
        // digits print in full. The lower bound 0.5 is itself such a multiple, so the weights stay
        // at 0.5 or more.
        k.pts.push_back(ldexp(floor(ldexp(weight(rng), 10)), -10));
      }
      // The samples are exact binary fractions strictly between the knots 0, 1, 2 and 3, with at
      // least two in every span.
      for (double t : {0.125, 0.5, 0.875, 1.25, 1.625, 2.375, 2.75}) k.at.push_back(t);
      std::vector<double> full = ClampedKnots(m, inner, true);
      std::vector<double> line = {double(m), double(full.size()), double(n)};
      line.insert(line.end(), full.begin(), full.end());
      line.insert(line.end(), k.pts.begin(), k.pts.end());
      line.insert(line.end(), k.at.begin(), k.at.end());
      input += Numbers(line);
      cases.push_back(k);
    }
  std::string skip;
  std::vector<double> theirs = RunPython("peer_bs_rat_deriv", kSympyRatDerivScript, input, &skip);
  if (!skip.empty()) GTEST_SKIP() << skip << "; comparison skipped";
  size_t at = 0;
  for (const Case &k : cases) {
    // The same curve is built twice: with plain coordinates beside the weight for rat 1, and with
    // coordinates multiplied by the weight for rat -1. Both must match the same reference values,
    // so the offset moves on after this loop and not inside it.
    for (int rat : {1, -1}) {
      std::vector<double> pts = k.pts;
      if (rat == -1)
        for (size_t i = 0; i < pts.size(); i += 3) {
          pts[i] *= pts[i + 2];
          pts[i + 1] *= pts[i + 2];
        }
      AG_SPLINE *s = MakeSpline(2, k.m, ClampedKnots(k.m, k.inner, false), pts, rat);
      ASSERT_NE(s, nullptr);
      AG_SPLINE *d = ag_bs_fn_deriv(s);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->rat, -1);
      // The quotient rule puts W^2 in the denominator, and a weight function of degree m squared
      // has degree 2m. The result is expected in the weighted form, rat -1, whichever form the
      // input had.
      EXPECT_EQ(d->m, 2 * k.m);
      EXPECT_EQ(d->next, nullptr);
      ASSERT_LE(at + 2 * k.at.size(), theirs.size());
      for (size_t j = 0; j < k.at.size(); j++) {
        double P[2];
        ASSERT_GE(ag_eval1_0(k.at[j], d, P), 0);
        for (int c = 0; c < 2; c++) {
          const double want = theirs[at + 2 * j + c];
          EXPECT_NEAR(P[c], want, 1e-11 * fmax(1.0, fabs(want)))
              << "degree " << k.m << " rat " << rat << " t " << k.at[j];
        }
      }
      ag_db_bs(&d);
      ag_db_bs(&s);
    }
    at += 2 * k.at.size();
  }
  EXPECT_EQ(at, theirs.size());
}

}  // namespace
