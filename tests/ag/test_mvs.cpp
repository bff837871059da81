// Shape modification by constrained least squares: row closing (drop
// threshold, empty and overflowing rows), fixed and tied variables,
// boundary bands, left derivatives, fits that reproduce a surface and hold
// their hard rows, and the surface sample iterator.
#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <vector>

#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

struct MvsHold {
  AG_MVS_PROBLEM *p;
  explicit MvsHold(AG_MVS_PROBLEM *x) : p(x) {}
  ~MvsHold() {
    int e = 0;
    ag_mvs_db(&p, &e);
  }
};

/* A set-up problem on a degree-1 scalar spline through 0, 1, 3 on knots
 * 0, 1, 2 (three columns in mode 0). */
struct MvsLine {
  SplinePtr bs{MakeClamped(1, 1, {0, 1, 3})};
  MvsHold h{nullptr};
  MvsLine() {
    int e = -1;
    h.p = ag_mvs_bld(bs.get(), 0, &e);
    EXPECT_EQ(e, 0);
    ag_mvs_setup(h.p, &e);
    EXPECT_EQ(e, 0);
  }
};

TEST(Mvs, DropThresholdAndEmptyRows) {
  // Threshold (sum |c| + sum |rhs| + eps) eps 1000: the second coefficient
  // just below it is dropped, just above it kept.
  const double eps = ag_mach_eps;
  struct Row {
    double c2, rhs;
    bool kept;
  };
  const double thr1 = (1 + eps) * eps * 1000, thr2 = (2 + eps) * eps * 1000;
  const Row rows[] = {{thr1 * 0.99, 0, false}, {thr1 * 1.01, 0, true},
                      {thr2 * 0.99, 1, false}, {thr2 * 1.01, 1, true}};
  for (const Row &r : rows) {
    for (int soft = 0; soft < 2; soft++) {
      SCOPED_TRACE(testing::Message() << r.c2 << " soft " << soft);
      MvsLine L;
      AG_MVS_PROBLEM *p = L.h.p;
      int e = -1;
      ag_mvs_coef_add(p, 0, 1.0, &e);
      ag_mvs_coef_add(p, 1, r.c2, &e);
      p->sys->row_rhs[0] = r.rhs;
      if (soft) {
        ag_mvs_finish_w(p, 0.5, &e);
        EXPECT_EQ(e, 0);
        EXPECT_DOUBLE_EQ(*ag_smat_get(p->sys->mat, 0, 0), 1.0);
        double *x = ag_smat_get(p->sys->mat, 1, 0);
        EXPECT_EQ(x != nullptr && *x != 0.0, r.kept);
      } else {
        ag_mvs_finish(p, &e);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(ag_smat_get(p->sys->mat, 3, 1) != nullptr, r.kept);
        EXPECT_EQ(p->sys->next_hard, 4);
      }
      EXPECT_EQ(p->sys->count, 0);
    }
  }
  // Nothing above the threshold: redundant (1) for a zero right-hand side,
  // inconsistent (2) otherwise; nothing is stored.
  for (int soft = 0; soft < 2; soft++)
    for (double rhs : {0.0, 1.0}) {
      MvsLine L;
      AG_MVS_PROBLEM *p = L.h.p;
      int e = -1;
      ag_mvs_coef_add(p, 2, 1e-30, &e);
      p->sys->row_rhs[0] = rhs;
      if (soft)
        ag_mvs_finish_w(p, 1.0, &e);
      else
        ag_mvs_finish(p, &e);
      EXPECT_EQ(e, rhs == 0 ? 1 : 2);
      EXPECT_EQ(p->sys->next_hard, 3);
      EXPECT_EQ(p->sys->count, 0);
      EXPECT_EQ(p->sys->row_rhs[0], 0.0);
    }
}

TEST(Mvs, HardRowsBeyondColumnsAreRefused) {
  MvsLine L;
  const int zero[1] = {0};
  const double ts[] = {0, 1, 2, 0.5, 1.5};
  for (int i = 0; i < 5; i++) {
    int e = -1;
    const double v[1] = {ts[i]};
    ag_mvs_uv_cnstr(L.h.p, 1.0, v, 0, &ts[i], zero, &e);
    EXPECT_EQ(e, i < 3 ? 0 : 3) << i;
  }
  int e = -1;
  ag_mvs_apply(L.h.p, &e);
  EXPECT_EQ(e, 0);
  // The three stored rows pin the line through its values: x(t) = t.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(ControlPoint(L.bs.get(), k)[0], k, 1e-12);
}

TEST(Mvs, RowOnFixedPointsOnlyEndsEmpty) {
  SplinePtr bs(MakeClamped(2, 3, {0, 0, 1, 2, 2, 2, 3, 0}));
  for (double dx : {0.0, 0.25}) {
    int e = -1;
    MvsHold h(ag_mvs_bld(bs.get(), 1, &e));
    const int idx[1] = {0};
    EXPECT_EQ(ag_mvs_fix_var(h.p, 0, idx, 0, &e), 0);
    ag_mvs_setup(h.p, &e);
    ASSERT_EQ(e, 0);
    // At t = 0 only the first control point has a non-zero basis value.
    const double t[1] = {0}, P[2] = {dx, 0};
    const int zero[1] = {0};
    ag_mvs_uv_cnstr(h.p, 1.0, P, 0, t, zero, &e);
    EXPECT_EQ(e, dx == 0 ? 1 : 2);
  }
}

TEST(Mvs, BoundaryBands) {
  // A bilinear net of 4 x 4 control points; mode 1: one variable each.
  SrfPtr s = ReadSurface(GridSpec(3, 1, 1, {0, 1, 2, 3}, {0, 1, 2, 3}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  }));
  ASSERT_NE(s, nullptr);
  struct Row {
    int a, b, c, d;
    const char *fixed;  // 16 flags, control point (i, j) at 4 i + j
  };
  const Row rows[] = {
      {1, 1, 1, 1, "1111" "1001" "1001" "1111"},
      {1, 0, 0, 0, "1000" "1000" "1000" "1000"},
      {0, 1, 0, 0, "0000" "0000" "0000" "1111"},
      {0, 0, 1, 0, "0001" "0001" "0001" "0001"},
      {0, 0, 0, 1, "1111" "0000" "0000" "0000"},
      {2, 0, 2, 0, "1111" "1111" "1111" "1111"},  // c + a >= cv
      {0, 2, 0, 3, "1111" "1111" "1111" "1111"},  // b + d > cu
      {0, 0, 0, 0, "0000" "0000" "0000" "0000"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << r.b << r.c << r.d);
    int e = -1;
    MvsHold h(ag_mvs_bld(s.get(), 1, &e));
    ag_mvs_fix_ends(h.p, 0, r.a, r.b, r.c, r.d, &e);
    EXPECT_EQ(e, 0);
    for (int v = 0; v < 16; v++)
      EXPECT_EQ(h.p->status[v], r.fixed[v] == '1' ? AG_MVS_FIXED : AG_MVS_FREE) << v;
  }
  // Bad arguments fix nothing.
  int e = -1;
  MvsHold h(ag_mvs_bld(s.get(), 0, &e));
  for (int bad = 0; bad < 3; bad++) {
    ag_mvs_fix_ends(h.p, bad == 2 ? 1 : 0, bad == 0 ? -1 : 1, 1, bad == 1 ? -1 : 1, 1, &e);
    EXPECT_EQ(e, 1);
  }
  for (int v = 0; v < h.p->nvar; v++) EXPECT_EQ(h.p->status[v], AG_MVS_FREE);
}

TEST(Mvs, FixVarRefusesOutOfRange) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  int e = -1;
  MvsHold h(ag_mvs_bld(s.get(), 0, &e));
  struct Row {
    int k, i, j, q;
  };
  const Row bad[] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 3},
                     {0, 0, 0, -1}};
  for (const Row &r : bad) {
    const int idx[2] = {r.i, r.j};
    EXPECT_EQ(ag_mvs_fix_var(h.p, r.k, idx, r.q, &e), -1);
    EXPECT_EQ(e, 1);
  }
  for (int v = 0; v < h.p->nvar; v++) EXPECT_EQ(h.p->status[v], AG_MVS_FREE);
  const int idx[2] = {3, 1};
  EXPECT_EQ(ag_mvs_fix_var(h.p, 0, idx, 2, &e), (3 * 4 + 1) * 3 + 2);
  EXPECT_EQ(e, 0);
}

TEST(Mvs, TiesInSetup) {
  {
    MvsHold h(nullptr);
    SplinePtr bs(MakeClamped(1, 1, {0, 1, 3}));
    int e = -1;
    h.p = ag_mvs_bld(bs.get(), 0, &e);
    h.p->status[1] = 2;  // a later variable
    ag_mvs_setup(h.p, &e);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(h.p->sys, nullptr);
    EXPECT_EQ(h.p->status[1], 2);
    h.p->status[1] = 1;  // itself
    ag_mvs_setup(h.p, &e);
    EXPECT_EQ(e, 1);
    h.p->status[0] = AG_MVS_FIXED;
    h.p->status[1] = 0;  // a fixed variable
    ag_mvs_setup(h.p, &e);
    EXPECT_EQ(e, 2);
  }
  // A sound tie: the first and last control points share one value, the
  // least-squares compromise of their rows.
  SplinePtr bs(MakeClamped(1, 1, {0, 1, 3}));
  int e = -1;
  MvsHold h(ag_mvs_bld(bs.get(), 0, &e));
  h.p->status[2] = 0;
  ag_mvs_setup(h.p, &e);
  ASSERT_EQ(e, 0);
  EXPECT_EQ(h.p->ncols, 2);
  const double ts[3] = {0, 1, 2}, vals[3] = {1, 5, 3};
  for (int i = 0; i < 3; i++) ag_mvs_pt_cnstr_w(h.p, &vals[i], 0, &ts[i], 1.0, &e);
  ag_mvs_apply(h.p, &e);
  ASSERT_EQ(e, 0);
  EXPECT_NEAR(ControlPoint(bs.get(), 0)[0], 2, 1e-12);
  EXPECT_NEAR(ControlPoint(bs.get(), 1)[0], 5, 1e-12);
  EXPECT_NEAR(ControlPoint(bs.get(), 2)[0], 2, 1e-12);
}

TEST(Mvs, LeftDerivativeAtAKnot) {
  // Slopes 1 on [0, 1] and 2 on [1, 2]: at t = 1 order -1 reads the left
  // span, order 1 the right one.
  struct Row {
    int order;
    int c0, c1;  // the two columns with coefficients -1, +1
  };
  const Row rows[] = {{-1, 0, 1}, {1, 1, 2}};
  for (const Row &r : rows) {
    MvsLine L;
    const double t[1] = {1.0};
    const int o[1] = {r.order};
    int e = -1;
    ag_mvs_row_add(L.h.p, 1.0, 0, t, o, 0, &e);
    ASSERT_EQ(e, 0);
    const AG_MVS_SYSTEM *sys = L.h.p->sys;
    ASSERT_EQ(sys->count, 2);
    EXPECT_EQ(sys->cols[sys->pos[r.c0]], r.c0);
    EXPECT_NEAR(sys->coef[sys->pos[r.c0]], -1.0, 1e-14);
    EXPECT_NEAR(sys->coef[sys->pos[r.c1]], 1.0, 1e-14);
  }
}

/* The surface point and first partials at (u, v). */
void MvsEval(AG_SURFACE *s, double u, double v, double *P, double *Su, double *Sv) {
  ASSERT_GE(ag_eval_srf_d1(u, v, s, P, Su, Sv), 0);
}

TEST(Mvs, FitToOwnSamplesReproducesTheSurfaceAndHardRowsHold) {
  for (int mode = 0; mode < 2; mode++) {
    SCOPED_TRACE(mode);
    SrfPtr ref = ReadSurface(SheetSpec(0));
    SrfPtr fit = ReadSurface(SheetSpec(0));
    ASSERT_TRUE(ref && fit);
    // Disturb the copy.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> jiggle(-0.3, 0.3);
    for (AG_SNODE *col = fit->node0; col; col = col->unext)
      for (AG_SNODE *x = col; x; x = x->vnext)
        if (x->Pw)
          for (int q = 0; q < 3; q++) x->Pw[q] += jiggle(rng);
    int e = -1;
    MvsHold h(ag_mvs_bld(fit.get(), mode, &e));
    ag_mvs_setup(h.p, &e);
    ASSERT_EQ(e, 0);
    AG_SRF_GRID_ITER it;
    ASSERT_EQ(ag_srf_grid_init(ref.get(), 0, 0, &it, 0), 0);
    int samples = 0;
    while (ag_srf_grid_next(&it) != 0) {
      double P[3];
      ASSERT_GE(ag_eval_srf_pt(it.uv[0], it.uv[1], ref.get(), P), 0);
      ag_mvs_pt_cnstr_w(h.p, P, 0, it.uv, 1.0, &e);
      ASSERT_EQ(e, 0);
      samples++;
    }
    EXPECT_GT(samples, 0);
    // Hard rows: a corner point and a u derivative of the reference.
    double P[3], Su[3], Sv[3];
    const double c[2] = {0.3, 2.2};
    MvsEval(ref.get(), c[0], c[1], P, Su, Sv);
    const int o0[2] = {0, 0}, ou[2] = {1, 0};
    ag_mvs_uv_cnstr(h.p, 1.0, P, 0, c, o0, &e);
    EXPECT_EQ(e, 0);
    ag_mvs_uv_cnstr(h.p, 1.0, Su, 0, c, ou, &e);
    EXPECT_EQ(e, 0);
    ag_mvs_apply(h.p, &e);
    ASSERT_EQ(e, 0);
    double worst = 0;
    for (double u : {0.0, 0.2, 0.5, 0.9, 1.25, 1.6, 2.0})
      for (double v : {0.0, 0.4, 1.0, 2.3, 3.0}) {
        double A[3], B[3];
        ag_eval_srf_pt(u, v, ref.get(), A);
        ag_eval_srf_pt(u, v, fit.get(), B);
        worst = fmax(worst, ag_v_dist(A, B, 3));
      }
    EXPECT_LT(worst, 1e-10);
    double Q[3], Qu[3], Qv[3];
    MvsEval(fit.get(), c[0], c[1], Q, Qu, Qv);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
    EXPECT_LT(ag_v_dist(Su, Qu, 3), 1e-12);
  }
}

TEST(Mvs, SampleGrid) {
  struct Row {
    const char *name;
    std::vector<double> ub;
    int ru, rv;
    std::vector<int> answers;  // run lengths: -1 then (count - 1) ones per patch
    int nu, nv;
  };
  std::vector<int> one(15, 1), eleven(11, 1);
  const Row rows[] = {
      {"one patch, defaults", {0, 1}, 0, 0, {16}, 4, 4},
      {"two u spans, defaults", {0, 1, 3}, 0, 0, {12, 12}, 3, 4},
      {"requests -1, -2", {0, 1}, -1, -2, {20}, 4, 5},
      {"requests 2, 1", {0, 1, 3}, 2, 1, {2, 2}, 2, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    SrfPtr s = ReadSurface(GridSpec(3, 3, 3, r.ub, {0, 2}, [](int i, int j) {
      return std::vector<double>{(double)i, (double)j, (double)(i * j)};
    }));
    ASSERT_NE(s, nullptr);
    AG_SRF_GRID_ITER it;
    ASSERT_EQ(ag_srf_grid_init(s.get(), r.ru, r.rv, &it, 9), 0);
    EXPECT_EQ(it.nu, r.nu);
    EXPECT_EQ(it.nv, r.nv);
    EXPECT_EQ(it.word, 9);
    std::vector<int> got;
    std::vector<std::array<double, 2>> uv;
    for (int a; (a = ag_srf_grid_next(&it)) != 0 && got.size() < 200;) {
      got.push_back(a);
      uv.push_back({it.uv[0], it.uv[1]});
    }
    std::vector<int> want;
    for (int n : r.answers) {
      want.push_back(-1);
      for (int k = 1; k < n; k++) want.push_back(1);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(ag_srf_grid_next(&it), 0);
    EXPECT_EQ(ag_srf_grid_next(&it), 0);
    // Cell centres, v fastest, patch by patch along u.
    size_t k = 0;
    for (size_t p = 0; p + 1 < r.ub.size(); p++) {
      const double du = (r.ub[p + 1] - r.ub[p]) / r.nu, dv = 2.0 / r.nv;
      for (int i = 0; i < r.nu; i++)
        for (int j = 0; j < r.nv; j++, k++) {
          ASSERT_LT(k, uv.size());
          EXPECT_NEAR(uv[k][0], r.ub[p] + (i + 0.5) * du, 1e-15);
          EXPECT_NEAR(uv[k][1], (j + 0.5) * dv, 1e-15);
        }
    }
  }
  AG_SRF_GRID_ITER it;
  EXPECT_EQ(ag_srf_grid_init(nullptr, 0, 0, &it, 0), -1);
  EXPECT_EQ(ag_srf_grid_next(&it), 0);
}

TEST(Mvs, BuildErrors) {
  SplinePtr a(MakeClamped(2, 1, {0, 0, 1, 1}));
  SplinePtr b(MakeClamped(3, 1, {0, 0, 0, 1, 1, 1}));
  int e = -1;
  EXPECT_EQ(ag_mvs_bld(a.get(), 2, &e), nullptr);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(ag_mvs_bld(nullptr, 0, &e), nullptr);
  EXPECT_EQ(e, 1);
  AG_OB *two[2] = {a.get(), b.get()};
  EXPECT_EQ(ag_mvs_bld_list(two, 2, 1, &e), nullptr);
  EXPECT_EQ(e, 2);
  EXPECT_EQ(ag_mvs_bld_list(two, 0, 0, &e), nullptr);
  EXPECT_EQ(e, 3);
  EXPECT_EQ(ag_mvs_bld_list(two, 2, 5, &e), nullptr);
  EXPECT_EQ(e, 3);
  MvsHold h(ag_mvs_bld_list(two, 2, 0, &e));
  EXPECT_EQ(e, 0);
  ASSERT_NE(h.p, nullptr);
  EXPECT_EQ(h.p->nvar, 2 * 2 + 2 * 3);
  EXPECT_EQ(h.p->offset[1], 4);
  // Rows before set-up, applying without one.
  const double t[1] = {0}, P[3] = {0, 0, 0};
  const int o[1] = {0};
  ag_mvs_uv_cnstr(h.p, 1.0, P, 0, t, o, &e);
  EXPECT_EQ(e, 1);
  ag_mvs_apply(h.p, &e);
  EXPECT_EQ(e, 1);
}

}  // namespace

// A kept solve and its corrections: on a line fitted softly through three
// values with a hard end, the residual rows of the solution give no
// change, the residuals of a moved target give exactly the move's fit,
// and the calls out of order or with the hard rows miscounted are refused
// with nothing written.  A system the banded factors cannot take (a column
// only a hard row holds) is not solved by the keeping form.
TEST(Mvs, KeptSolveTakesCorrections) {
  const int zero[1] = {0};
  const double ts[] = {0.0, 0.5, 1.0, 1.5, 2.0};
  // Soft rows x(t) = f(t) weight 1, the hard row x(0) = f(0).
  const auto rows = [&](AG_MVS_PROBLEM *p, const double *f) {
    int e = 0;
    for (int i = 0; i < 5; i++) ag_mvs_pt_cnstr_w(p, &f[i], 0, &ts[i], 1.0, &e);
    ag_mvs_uv_cnstr(p, 1.0, &f[0], 0, &ts[0], zero, &e);
  };
  const double f[] = {0.0, 0.4, 1.1, 2.2, 2.9};
  MvsLine L;
  AG_MVS_PROBLEM *p = L.h.p;
  int e = -1;
  ag_mvs_correct_begin(p, &e);
  EXPECT_EQ(e, 1);  // nothing kept before a solve
  rows(p, f);
  ASSERT_EQ(1, ag_mvs_apply_keep(p, &e));
  ASSERT_EQ(e, 0);
  double x[3];
  for (int k = 0; k < 3; k++) x[k] = ControlPoint(L.bs.get(), k)[0];
  EXPECT_NEAR(x[0], 0.0, 1e-14);
  // The residuals of the solution itself: no change.
  const auto residuals = [&](const double *target, double *r) {
    for (int i = 0; i < 5; i++) {
      double P[1];
      ag_eval1_0(ts[i], L.bs.get(), P);
      r[i] = target[i] - P[0];
    }
  };
  double r[5];
  residuals(f, r);
  ag_mvs_correct_begin(p, &e);
  rows(p, r);
  ag_mvs_correct_apply(p, &e);
  ASSERT_EQ(e, 0);
  for (int k = 0; k < 3; k++) EXPECT_NEAR(ControlPoint(L.bs.get(), k)[0], x[k], 1e-14);
  // A target moved by g (g(0) = 0, so the hard row holds): the change is
  // the fit of g, the same matrix being the same least squares.
  const double g[] = {0.0, 0.1, -0.2, 0.3, 0.05}, fg[] = {f[0] + g[0], f[1] + g[1], f[2] + g[2],
                                                         f[3] + g[3], f[4] + g[4]};
  residuals(fg, r);
  ag_mvs_correct_begin(p, &e);
  rows(p, r);
  ag_mvs_correct_apply(p, &e);
  ASSERT_EQ(e, 0);
  MvsLine M;
  rows(M.h.p, fg);
  ag_mvs_apply(M.h.p, &e);
  for (int k = 0; k < 3; k++)
    EXPECT_NEAR(ControlPoint(L.bs.get(), k)[0], ControlPoint(M.bs.get(), k)[0], 1e-13) << k;
  // The hard row left out: refused, nothing written.
  for (int k = 0; k < 3; k++) x[k] = ControlPoint(L.bs.get(), k)[0];
  ag_mvs_correct_begin(p, &e);
  for (int i = 0; i < 5; i++) ag_mvs_pt_cnstr_w(p, &g[i], 0, &ts[i], 1.0, &e);
  ag_mvs_correct_apply(p, &e);
  EXPECT_EQ(e, 2);
  for (int k = 0; k < 3; k++) EXPECT_EQ(ControlPoint(L.bs.get(), k)[0], x[k]);

  // Column 2 only in a hard row: N is singular there, the keeping form
  // declines and leaves the spline.
  MvsLine S;
  for (int i = 0; i < 2; i++) ag_mvs_pt_cnstr_w(S.h.p, &f[i], 0, &ts[i], 1.0, &e);
  const double t2 = 2.0, v2 = 5.0;
  ag_mvs_uv_cnstr(S.h.p, 1.0, &v2, 0, &t2, zero, &e);
  const double before = ControlPoint(S.bs.get(), 2)[0];
  EXPECT_EQ(0, ag_mvs_apply_keep(S.h.p, &e));
  EXPECT_EQ(e, 2);
  EXPECT_EQ(ControlPoint(S.bs.get(), 2)[0], before);
}
