// test_peer_ag_constr.cpp: constructions against numpy (Debian
// python3-numpy through /usr/bin/python3): the best plane of a point set
// against the last right singular vector of the centred points.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "peer_python.h"

namespace {

// Fits planes to two sets of 60 points, one lying exactly on a tilted plane and one scattered
// across it, and checks the fitted normals against a singular value decomposition done in numpy.
// The sets go into a text file one per line, and the script prints one normal per set, joined by
// semicolons in the same order, so the reply is parsed in step with the loop over the sets. A
// reply of NONUMPY, or none, skips the test.
const char *kPlaneScript = R"PY(
import sys
try:
    import numpy as np
except ImportError:
    print("NONUMPY"); sys.exit(0)
out = []
for line in open(sys.argv[1]).read().strip().split("\n"):
    p = np.array([float(x) for x in line.split()]).reshape(-1, 3)
    c = p - p.mean(axis=0)
    _, _, vt = np.linalg.svd(c)
    out.append(" ".join("%.17g" % x for x in vt[2]))
print(";".join(out))
)PY";

}  // namespace

TEST(PeerConstr, BestPlaneAgainstSvd) {
  // A tilted plane, exactly and with noise of 1e-3 across it.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> uni(-2.0, 2.0), noise(-1e-3, 1e-3);
  double N[3] = {0.3, -0.5, 0.8}, U[3], V[3];
  ag_v_unit(N, 3);
  const double e1[3] = {1, 0, 0};
  ag_v_cross(N, e1, U);
  ag_v_unit(U, 3);
  ag_v_cross(N, U, V);
  std::vector<std::vector<double>> sets;
  for (double amp : {0.0, 1.0}) {
    std::vector<double> pts;
    for (int i = 0; i < 60; i++) {
      // The in-plane spread is 6 one way and 2 the other, against at most 1e-3 across, so the
      // smallest singular value stands well apart and the normal is well determined.
      const double a = 3 * uni(rng), b = uni(rng), h = amp * noise(rng);
      for (int c = 0; c < 3; c++) pts.push_back(1.0 + a * U[c] + b * V[c] + h * N[c]);
    }
    sets.push_back(pts);
  }
  const std::string dir = ZT_TEST_TMP_DIR;
  const std::string input = dir + "/peer_ag_plane.txt", script = dir + "/peer_ag_plane.py";
  FILE *f = fopen(input.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (const auto &s : sets) {
    for (double x : s) fprintf(f, "%.17g ", x);
    fprintf(f, "\n");
  }
  fclose(f);
  const std::string text = RunPython(kPlaneScript, script, input);
  if (text.empty() || text.compare(0, 7, "NONUMPY") == 0)
    GTEST_SKIP() << "numpy (Debian python3-numpy) missing; skipped";
  const char *s = text.c_str();
  for (size_t k = 0; k < sets.size(); k++) {
    double want[3];
    char *e = nullptr;
    for (int c = 0; c < 3; c++, s = e) want[c] = strtod(s, &e);
    if (*s == ';') s++;
    std::vector<const double *> ptrs;
    for (size_t i = 0; i < sets[k].size(); i += 3) ptrs.push_back(&sets[k][i]);
    double cen[3], nrm[3];
    int st = -9;
    ag_pts_best_plane(static_cast<int>(ptrs.size()), ptrs.data(), cen, nrm, &st);
    EXPECT_EQ(st, 0);
    // Either sense of the normal.
    EXPECT_NEAR(fabs(ag_v_dot(nrm, want, 3)), 1.0, 1e-12) << "set " << k;
    double d[3], e2[3];
    ag_v_sub(want, nrm, d, 3);
    ag_v_add(want, nrm, e2, 3);
    // The dot product is flat near 1: a tilt of 1e-6 changes it by only 5e-13. The difference of
    // the unit vectors grows linearly with the tilt, so this check is far sharper; the shorter of
    // difference and sum allows for opposite senses.
    const double off = fmin(ag_v_len(d, 3), ag_v_len(e2, 3));
    EXPECT_LT(off, 1e-12) << "set " << k;
    if (k == 0) {
      EXPECT_NEAR(fabs(ag_v_dot(nrm, N, 3)), 1.0, 1e-12);
    }
  }
}
