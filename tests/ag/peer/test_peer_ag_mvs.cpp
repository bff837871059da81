// Constrained least squares against numpy (python3-numpy through
// /usr/bin/python3): random hard and soft rows in both modes, solved by the
// kernel's problem and by a dense KKT solve of the same rows (lstsq for
// problems with soft rows only).
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "peer/peer_python.h"
#include "spline_fixtures.h"

namespace {

/* Rows "h|s w rhs... n (col coef)..."; prints the columns' solutions. */
const char kMvsKktScript[] = R"PY(
import sys
try:
    import numpy as np
except ImportError:
    print("MISSING numpy"); sys.exit(0)
lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
ncols, width = int(lines[0][0]), int(lines[0][1])
soft, hard = [], []
for f in lines[1:]:
    w = float(f[1]); rhs = [float(x) for x in f[2:2 + width]]
    n = int(f[2 + width]); row = np.zeros(ncols)
    for k in range(n):
        row[int(f[3 + width + 2 * k])] += float(f[4 + width + 2 * k])
    (hard if f[0] == 'h' else soft).append((w, row, rhs))
if not hard:
    A = np.array([np.sqrt(w) * r for w, r, _ in soft])
    B = np.array([np.sqrt(w) * np.array(b) for w, _, b in soft])
    X = np.linalg.lstsq(A, B, rcond=None)[0]
else:
    N = sum(2 * w * np.outer(r, r) for w, r, _ in soft)
    b = sum(2 * w * np.outer(r, np.array(rhs)) for w, r, rhs in soft)
    C = np.array([r for _, r, _ in hard]); d = np.array([rhs for _, _, rhs in hard])
    m = len(hard)
    K = np.block([[N, C.T], [C, np.zeros((m, m))]])
    X = np.linalg.solve(K, np.vstack([b, d]))[:ncols]
print(" ".join("%.17g" % v for v in X.flatten()))
)PY";

struct MvsPeerRow {
  bool hard;
  // For a soft row this multiplies the squared residual; the script therefore scales rows by its
  // square root for lstsq. A hard row carries 1, which the script does not use.
  double w;
  std::vector<double> rhs;
  // Pairs of column and coefficient. A column may occur twice, in which case the script adds the
  // coefficients up.
  std::vector<std::pair<int, double>> entries;
};

TEST(PeerNumpy, MvsMatchesKktSolve) {
  struct Case {
    const char *name;
    int mode, hard, soft;
  };
  // The soft rows outnumber the columns (30 and 25 against 12, 20 and 12 against 6), so random
  // rows determine the minimum. The hard rows are fewer than the columns, so they leave freedom
  // for the soft ones.
  const Case cases[] = {{"coupled, hard and soft", 0, 4, 30},
                        {"separable, hard and soft", 1, 3, 20},
                        {"coupled, soft only", 0, 0, 25},
                        {"separable, soft only", 1, 0, 12}};
  // One generator serves the four cases in turn, so adding or reordering cases changes the data of
  // those that follow.
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> val(-1, 1), weight(0.2, 3);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Six control points of a cubic in the plane: 12 columns in mode 0,
    // 6 in mode 1 with two-wide right-hand sides.
    SplinePtr bs(MakeClamped(2, 3, {0, 0, 1, 0, 2, 1, 3, 1, 4, 0, 5, 0}));
    int e = -1;
    AG_MVS_PROBLEM *p = ag_mvs_bld(bs.get(), c.mode, &e);
    ASSERT_EQ(e, 0);
    // The setup comes before the first row, and its error code is checked before ncols and width
    // are used.
    ag_mvs_setup(p, &e);
    ASSERT_EQ(e, 0);
    const int ncols = p->ncols, width = p->width;
    std::vector<MvsPeerRow> rows;
    std::uniform_int_distribution<int> col(0, ncols - 1);
    for (int r = 0; r < c.hard + c.soft; r++) {
      MvsPeerRow row;
      row.hard = r < c.hard;
      row.w = row.hard ? 1 : weight(rng);
      for (int q = 0; q < width; q++) row.rhs.push_back(val(rng));
      const int n = 3 + r % 4;
      // Columns are drawn independently, so repeats within a row do occur and exercise the adding
      // up of coefficients.
      for (int k = 0; k < n; k++) row.entries.push_back({col(rng), val(rng)});
      for (auto &x : row.entries) ag_mvs_coef_add(p, x.first, x.second, &e);
      // The right-hand side goes straight into the system's current row, so it has to be in place
      // before one of the finish calls closes that row.
      ag_v_copy(row.rhs.data(), p->sys->row_rhs, width);
      if (row.hard)
        ag_mvs_finish(p, &e);
      else
        ag_mvs_finish_w(p, row.w, &e);
      ASSERT_EQ(e, 0);
      rows.push_back(row);
    }
    // The solution is written into the control points of bs, which is why the problem can be
    // released before the result is read.
    ag_mvs_apply(p, &e);
    ASSERT_EQ(e, 0);
    ag_mvs_db(&p, &e);
    // The solution per column, read back from the control points.
    std::vector<double> ours;
    for (int v = 0; v < ncols; v++) {
      // In mode 0 a column is one coordinate: column 7 is the y of point 3. In mode 1 a column is
      // a whole point and yields two numbers.
      const double *P = ControlPoint(bs.get(), c.mode == 0 ? v / 2 : v);
      if (c.mode == 0)
        ours.push_back(P[v % 2]);
      else
        ours.insert(ours.end(), {P[0], P[1]});
    }
    // Hard rows hold.
    for (const MvsPeerRow &row : rows) {
      if (!row.hard) continue;
      for (int q = 0; q < width; q++) {
        double s = 0;
        // ours is laid out by column and then by right-hand side, the same order as the script's
        // flattened solution. In mode 0 width is 1 and the index is the column itself.
        for (auto &x : row.entries) s += x.second * ours[(size_t)(x.first * width + q)];
        EXPECT_NEAR(s, row.rhs[(size_t)q], 1e-12);
      }
    }
    // The header gives the script the size of its dense rows and the number of right-hand values
    // to read in each line.
    std::string input = std::to_string(ncols) + " " + std::to_string(width) + "\n";
    char buf[64];
    for (const MvsPeerRow &row : rows) {
      input += row.hard ? "h" : "s";
      snprintf(buf, sizeof buf, " %.17g", row.w);
      input += buf;
      for (double x : row.rhs) {
        snprintf(buf, sizeof buf, " %.17g", x);
        input += buf;
      }
      // The number of entries precedes them because rows differ in length, from 3 to 6 entries.
      input += " " + std::to_string(row.entries.size());
      for (auto &x : row.entries) {
        snprintf(buf, sizeof buf, " %d %.17g", x.first, x.second);
        input += buf;
      }
      input += "\n";
    }
    const std::string dir = ZT_TEST_TMP_DIR;
    // The cases share this file name and run one after another, each replacing the previous input.
    const std::string in = dir + "/peer_mvs_input.txt";
    FILE *f = fopen(in.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(input.c_str(), f);
    fclose(f);
    const std::string out = RunPython(kMvsKktScript, dir + "/peer_mvs.py", in);
    if (out.empty() || out.compare(0, 7, "MISSING") == 0)
      GTEST_SKIP() << "numpy through /usr/bin/python3 is not available (Debian python3-numpy)";
    std::vector<double> theirs;
    const char *at = out.c_str();
    // strtod leaves end at its starting point when no number is left, which ends the loop after
    // the last value.
    for (char *end = nullptr;; at = end) {
      const double x = strtod(at, &end);
      if (end == at) break;
      theirs.push_back(x);
    }
    // Both sides hold ncols times width numbers, 12 in either mode. The check comes first because
    // the loop below indexes both lists by the length of ours.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); i++)
      EXPECT_NEAR(ours[i], theirs[i], 1e-10 * (1 + fabs(theirs[i]))) << i;
  }
}

}  // namespace
