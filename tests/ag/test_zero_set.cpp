// Zero sets of level functions on surfaces: the resolution into chains of
// root records (on scalar patches the tests write, and on the plane,
// silhouette and reflection functions), and the curves fitted to them
// against the analytic curves they must follow.
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_xfit.h"
#include "ag/ag_zero.h"
#include "ag_zero_int.h"
#include "analytic_fixtures.h"

namespace {

AG_SURFACE *ZsPlaneFn(AG_SURFACE *patch, void *data) {
  return ag_srf_plane_dist_srf(patch, static_cast<const double *>(data));
}
[[maybe_unused]] AG_SURFACE *ZsHorizonFn(AG_SURFACE *patch, void *data) {
  return ag_srf_horizon_fn_srf(patch, static_cast<const double *>(data));
}
[[maybe_unused]] AG_SURFACE *ZsReflectFn(AG_SURFACE *patch, void *data) {
  return ag_srf_reflect_fn_srf(patch, static_cast<const AG_SRF_REFLECT *>(data));
}

/* A zero-set run on a rational, homogeneous copy of a surface: the work
 * header, the function record and the surface copy, all freed at the end
 * (the module state is released by each run). */
class ZsRun {
 public:
  ZsRun(const SrfSpec &spec, AG_ZERO_FN fn, void *data, double ftol) {
    SrfPtr s = ReadSurface(spec);
    srf_ = s ? ag_srf_copy(s.get(), nullptr) : nullptr;
    if (srf_) {
      ag_srf_make_rat(srf_);
      ag_srf_to_homog(srf_);
    }
    rec_.fn = fn;
    rec_.data = data;
    work_ = ag_bld_xssh(nullptr, srf_, ftol, ftol, nullptr, nullptr, nullptr);
    if (work_) work_->zero_fn = &rec_;
  }
  ~ZsRun() {
    ag_zero_rslv_release();
    ag_ob_delete_as(&work_);
    ag_ob_delete_as(&srf_);
  }
  ZsRun(const ZsRun &) = delete;
  ZsRun &operator=(const ZsRun &) = delete;
  AG_XSS_HEADER *work() const { return work_; }
  AG_SURFACE *srf() const { return srf_; }
  /* The curves of the fitted csegs. */
  std::vector<AG_CURVE *> Curves() const {
    std::vector<AG_CURVE *> out;
    for (AG_XSS_CSEG *c = work_->cseg0; c;) {
      out.push_back(c->crv);
      c = c->next == work_->cseg0 ? nullptr : c->next;
    }
    return out;
  }

 private:
  AG_SURFACE *srf_ = nullptr;
  AG_XSS_HEADER *work_ = nullptr;
  AG_ZERO_FN_REC rec_{};
};

/* n + 1 points evenly spread over the curve's domain. */
std::vector<std::vector<double>> ZsSamples(AG_CURVE *crv, int n) {
  std::vector<std::vector<double>> out;
  double d[2];
  if (ag_domain(crv, d) != 0) return out;
  for (int k = 0; k <= n; k++) {
    std::vector<double> P(3);
    ag_eval1_0(d[0] + (d[1] - d[0]) * k / n, crv, P.data());
    out.push_back(P);
  }
  return out;
}

bool ZsClosed(AG_CURVE *crv) {
  double a[3], b[3];
  ag_crv_get_end_pt(crv, 0, a);
  ag_crv_get_end_pt(crv, 1, b);
  return ag_v_dist(a, b, 3) < 1e-6;
}

}  // namespace

TEST(ZeroSetCurves, SpherePlaneSectionsAreCircles) {
  const double R = 2.0, ftol = 1e-5;
  struct Row {
    const char *name;
    double s;
    int curves;
  } rows[] = {
      {"equator", 0.0, 1}, {"half way", 0.5 * R, 1}, {"near the pole", 0.9 * R, 1},
      {"touching the pole", R, 0}, {"missing", 1.5 * R, 0},
  };
  for (const Row &r : rows) {
    double plane[4] = {0, 0, 1, -r.s};
    ZsRun run(SphereSpec(R), ZsPlaneFn, plane, ftol);
    ASSERT_TRUE(run.work()) << r.name;
    int status = 0;
    const int n = ag_srf_zero_steps(run.work(), 1, &status);
    EXPECT_EQ(status, 0) << r.name;
    ASSERT_EQ(n, r.curves) << r.name;
    const double rho = sqrt(R * R - r.s * r.s);
    for (AG_CURVE *c : run.Curves()) {
      EXPECT_TRUE(ZsClosed(c)) << r.name;
      for (const auto &P : ZsSamples(c, 64)) {
        EXPECT_NEAR(P[2], r.s, ftol) << r.name;
        EXPECT_NEAR(hypot(P[0], P[1]), rho, ftol) << r.name;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Resolution on scalar patches the tests write: F(u, v) = sum c[a][b] u^a v^b
// (a, b <= 2) on the plane S(u, v) = (u, v, 0).
// ---------------------------------------------------------------------------

namespace {

struct ZsPoly {
  double c[3][3];  // c[a][b]: coefficient of u^a v^b
};

/* The Bernstein coefficients of x^a (a <= 2) over [lo, hi]. */
void ZsBern(double lo, double hi, int a, double *b) {
  const double w = hi - lo;
  double p[3] = {1, 0, 0};  // power coefficients in t, x = lo + w t
  if (a == 1) p[0] = lo, p[1] = w, p[2] = 0;
  if (a == 2) p[0] = lo * lo, p[1] = 2 * lo * w, p[2] = w * w;
  b[0] = p[0];
  b[1] = p[0] + p[1] / 2;
  b[2] = p[0] + p[1] + p[2];
}

AG_SURFACE *ZsPolyFn(AG_SURFACE *patch, void *data) {
  const ZsPoly *f = static_cast<const ZsPoly *>(data);
  double ur[2], vr[2];
  if (ag_srf_get_domain(patch, ur, vr) != 0) return nullptr;
  AG_SURFACE *F = ag_bld_bez_srf(1, 0, 2, 2, 0, 0, 0, 0);
  if (!F) return nullptr;
  double bu[3][3], bv[3][3];
  for (int a = 0; a < 3; a++) {
    ZsBern(ur[0], ur[1], a, bu[a]);
    ZsBern(vr[0], vr[1], a, bv[a]);
  }
  AG_SNODE *col = F->node0;
  for (int i = 0; i < 3; i++, col = col->unext) {
    AG_SNODE *n = col;
    for (int j = 0; j < 3; j++, n = n->vnext) {
      double x = 0;
      for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) x += f->c[a][b] * bu[a][i] * bv[b][j];
      n->Pw[0] = x;
    }
  }
  ag_srf_box(F);
  return F;
}

/* The plane (u, v, 0) over the given breaks in u and v (degree 1). */
SrfSpec ZsSheet(const std::vector<double> &ub, const std::vector<double> &vb) {
  return GridSpec(3, 1, 1, ub, vb, [&](int i, int j) {
    return std::vector<double>{ub[(size_t)i], vb[(size_t)j], 0.0};
  });
}

/* The chains of a work header: for each, its records in ring order from
 * the first. */
std::vector<std::vector<AG_ZERO_ROOT *>> ZsChains(AG_XSS_HEADER *w) {
  std::vector<std::vector<AG_ZERO_ROOT *>> out;
  for (AG_XSS_PSEG *p = w->pseg0; p;) {
    std::vector<AG_ZERO_ROOT *> recs;
    AG_ZERO_ROOT *r = ag_zero_pseg_first(p);
    for (int guard = 0; r && guard < 100000; guard++) {
      recs.push_back(r);
      r = r->next;
      if (r == ag_zero_pseg_first(p)) break;
    }
    out.push_back(recs);
    p = p->next == w->pseg0 ? nullptr : p->next;
  }
  return out;
}

/* Resolves the zero set of f on the sheet: entry and cells, 0 each. */
void ZsResolve(ZsRun &run) {
  ASSERT_EQ(ag_zero_rslv_entry(run.work(), 0.0), 0);
  ASSERT_EQ(ag_zero_rslv_cells(run.work()), 0);
}

/* Records of every chain alternate by root (+ then - of one root, then the
 * + of the next root), the last record's next is the first, and every
 * record points at its chain. */
void ZsExpectWellFormed(AG_XSS_HEADER *w) {
  for (AG_XSS_PSEG *p = w->pseg0; p;) {
    AG_ZERO_ROOT *first = ag_zero_pseg_first(p), *last = ag_zero_pseg_last(p);
    ASSERT_TRUE(first && last);
    const bool closed = first == last;
    if (closed) {
      EXPECT_LT(first->kind, 0);
    } else {
      EXPECT_EQ(last->next, first);
    }
    // Walk from a positive record: pairs (+, -) at one point.
    AG_ZERO_ROOT *start = closed ? first->next : first;
    AG_ZERO_ROOT *r = start;
    int n = 0;
    do {
      EXPECT_EQ(r->pseg, p);
      AG_ZERO_ROOT *s = r->next;
      EXPECT_GT(r->kind, 0);
      EXPECT_LT(s->kind, 0);
      EXPECT_EQ(r->uv[0], s->uv[0]);
      EXPECT_EQ(r->uv[1], s->uv[1]);
      r = s->next;
      n++;
    } while (r != start && n < 100000);
    p = p->next == w->pseg0 ? nullptr : p->next;
  }
}

}  // namespace

TEST(ZeroSetResolve, NoZeroAndIsolatedPointGiveNoChains) {
  struct Row {
    const char *name;
    ZsPoly f;
  } rows[] = {
      {"strictly positive", {{{1, 0, 0}, {0, 0, 0}, {1, 0, 0}}}},
      // (u - 1)^2 + (v - 1)^2: zero only at the span corner (1, 1), where
      // D < 0.
      {"isolated corner point", {{{2, -2, 1}, {-2, 0, 0}, {1, 0, 0}}}},
  };
  for (Row &r : rows) {
    ZsRun run(ZsSheet({0, 1, 2}, {0, 1, 2}), ZsPolyFn, &r.f, 1e-6);
    ZsResolve(run);
    EXPECT_EQ(run.work()->pseg0, nullptr) << r.name;
  }
}

TEST(ZeroSetResolve, CurveThroughASpanCornerIsConnectedOncePerCell) {
  // u - v runs through the grid corners (0,0), (1,1), (2,2), from (2,2)
  // down to (0,0) (its direction is (Fv, -Fu)).
  ZsPoly f = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 0}}};
  ZsRun run(ZsSheet({0, 1, 2}, {0, 1, 2}), ZsPolyFn, &f, 1e-6);
  ASSERT_EQ(ag_zero_rslv_entry(run.work(), 0.0), 0);
  // Before the cells: one two-record chain per root.
  auto before = ZsChains(run.work());
  EXPECT_EQ(before.size(), 3u);
  ASSERT_EQ(ag_zero_rslv_cells(run.work()), 0);
  auto chains = ZsChains(run.work());
  ASSERT_EQ(chains.size(), 1u);
  ZsExpectWellFormed(run.work());
  const auto &c = chains[0];
  ASSERT_EQ(c.size(), 6u);
  const double at[3] = {2, 1, 0};
  for (int k = 0; k < 3; k++) {
    EXPECT_NEAR(c[2 * k]->uv[0], at[k], 1e-12);
    EXPECT_NEAR(c[2 * k]->uv[1], at[k], 1e-12);
    EXPECT_EQ(c[2 * k]->used, k > 0 ? 1 : 0);
    EXPECT_EQ(c[2 * k + 1]->used, k < 2 ? 1 : 0);
    // The negative record that starts a piece carries its span's patch.
    EXPECT_EQ(c[2 * k + 1]->span != nullptr, k < 2);
  }
  int status = 0;
  ASSERT_EQ(ag_zero_fit_entry(run.work(), 0, &status), 1);
  EXPECT_EQ(status, 0);
  AG_CURVE *crv = run.Curves()[0];
  for (const auto &P : ZsSamples(crv, 16)) EXPECT_NEAR(P[0] - P[1], 0, 1e-9);
  double a[3], b[3];
  ag_crv_get_end_pt(crv, 0, a);
  ag_crv_get_end_pt(crv, 1, b);
  EXPECT_NEAR(a[0], 2, 1e-12);
  EXPECT_NEAR(b[0], 0, 1e-12);
}

TEST(ZeroSetResolve, ZeroAlongASpanEdgeAndSaddleRecords) {
  // (u - 1)(v - 0.5) vanishes along the span edge u = 1; its cross
  // difference changes sign only at v = 0.5, a saddle.
  ZsPoly f = {{{0.5, -1, 0}, {-0.5, 1, 0}, {0, 0, 0}}};
  ZsRun run(ZsSheet({0, 1, 2}, {0, 1, 2}), ZsPolyFn, &f, 1e-6);
  ASSERT_EQ(ag_zero_rslv_entry(run.work(), 0.0), 0);
  struct Want {
    double du, dv;
    int k0, k1;
  } want[] = {{0, 1, 1, -2}, {0, -1, 1, -2}, {1, 0, 2, -1}, {-1, 0, 2, -1}};
  int saddle = 0, seen[4] = {0, 0, 0, 0};
  for (const auto &c : ZsChains(run.work())) {
    ASSERT_EQ(c.size(), 2u);
    const AG_ZERO_ROOT *r = c[0];
    // Nothing on the inside of the edge u = 1 away from the saddle.
    if (fabs(r->uv[0] - 1) < 1e-9 && fabs(r->uv[1] - 1) > 1e-9 && r->uv[1] > 1e-9 &&
        r->uv[1] < 2 - 1e-9) {
      EXPECT_NEAR(r->uv[1], 0.5, 1e-9);
    }
    if (fabs(r->uv[0] - 1) > 1e-9 || fabs(r->uv[1] - 0.5) > 1e-9) continue;
    saddle++;
    for (int k = 0; k < 4; k++) {
      if (fabs(r->duv[0] - want[k].du) > 1e-12 || fabs(r->duv[1] - want[k].dv) > 1e-12) continue;
      seen[k]++;
      EXPECT_EQ(c[0]->kind, want[k].k0) << k;
      EXPECT_EQ(c[1]->kind, want[k].k1) << k;
    }
  }
  for (int k = 0; k < 4; k++) EXPECT_EQ(seen[k], 1) << k;
  EXPECT_EQ(saddle, 4);
  ASSERT_EQ(ag_zero_rslv_cells(run.work()), 0);
  ZsExpectWellFormed(run.work());
}

TEST(ZeroSetResolve, LoopInsideOneSpanComesOutClosed) {
  // The circle of radius 0.3 about (0.5, 0.5): no boundary roots; the
  // centre, a critical point, splits the cell.
  ZsPoly f = {{{0.41, -1, 1}, {-1, 0, 0}, {1, 0, 0}}};
  ZsRun run(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &f, 1e-6);
  ZsResolve(run);
  auto chains = ZsChains(run.work());
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(ag_zero_pseg_first(run.work()->pseg0), ag_zero_pseg_last(run.work()->pseg0));
  ZsExpectWellFormed(run.work());
  for (const AG_ZERO_ROOT *r : chains[0])
    EXPECT_NEAR(hypot(r->uv[0] - 0.5, r->uv[1] - 0.5), 0.3, 1e-9);
  int status = 0;
  ASSERT_EQ(ag_zero_fit_entry(run.work(), 1, &status), 1);
  AG_CURVE *crv = run.Curves()[0];
  EXPECT_TRUE(ZsClosed(crv));
  EXPECT_EQ(crv->form, 1);
  // Every point within the fit tolerance of the function's zero.
  for (const auto &P : ZsSamples(crv, 64)) {
    const double x = P[0] - 0.5, y = P[1] - 0.5;
    EXPECT_LE(fabs(x * x + y * y - 0.09), 1e-6);
  }
}

TEST(ZeroSetResolve, TwoCurvesThroughOneCellArePairedAlongThemselves) {
  struct Row {
    const char *name;
    ZsPoly f;
    double x0, x1;  // the curves' u at v = 0 and v = 1 (both curves)
  } rows[] = {
      // (u - 0.3)(u - 0.7): two vertical lines.
      {"two lines", {{{0.21, 0, 0}, {-1, 0, 0}, {1, 0, 0}}}, 0, 0},
  };
  for (Row &r : rows) {
    ZsRun run(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &r.f, 1e-6);
    ZsResolve(run);
    auto chains = ZsChains(run.work());
    ASSERT_EQ(chains.size(), 2u) << r.name;
    ZsExpectWellFormed(run.work());
    for (const auto &c : chains) {
      ASSERT_EQ(c.size(), 4u) << r.name;
      EXPECT_NEAR(c[0]->uv[0], c[2]->uv[0], 1e-9) << r.name;
    }
  }
}

// ---------------------------------------------------------------------------
// Fitting
// ---------------------------------------------------------------------------

namespace {

/* Error-hook calls seen while alive (the hook is put back afterwards). */
struct ZsHookCall {
  int routine, error, category, severity;
  bool status_null;
};
std::vector<ZsHookCall> *zs_calls = nullptr;
int ZsHook(int routine, int error, int category, int severity, int *status) {
  if (zs_calls) zs_calls->push_back({routine, error, category, severity, status == nullptr});
  return ag_error_default(routine, error, category, severity, status);
}
class ZsHookSpy {
 public:
  ZsHookSpy() : was_(ag_error_hook) {
    zs_calls = &calls;
    ag_error_hook = ZsHook;
  }
  ~ZsHookSpy() {
    ag_error_hook = was_;
    zs_calls = nullptr;
  }
  std::vector<ZsHookCall> calls;

 private:
  AG_ERROR_HOOK was_;
};

/* Kernel prints seen while alive. */
std::string *zs_printed = nullptr;
int ZsPrint(const char *text) {
  if (zs_printed) *zs_printed += text;
  return 0;
}

}  // namespace

TEST(ZeroSetFit, TwoRootsGiveOneCubicSpanThroughTheZeroSet) {
  struct Row {
    const char *name;
    int refine;
  } rows[] = {{"plain", 0}, {"refined, straight: accepted at once", 1}};
  for (const Row &r : rows) {
    // u - 0.3 + 0.2 v^2: a parabola across one span (refine 0), and the
    // straight u = 0.3 (refine 1).
    ZsPoly f = {{{-0.3, 0, r.refine ? 0.0 : 0.2}, {1, 0, 0}, {0, 0, 0}}};
    ZsRun run(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &f, 1e-6);
    ZsResolve(run);
    int status = 0;
    ASSERT_EQ(ag_zero_fit_entry(run.work(), r.refine, &status), 1) << r.name;
    AG_CURVE *crv = run.Curves()[0];
    ASSERT_EQ(crv->nbs, 1) << r.name;
    EXPECT_EQ(crv->bs0->n, 1) << r.name;
    EXPECT_EQ(crv->bs0->m, 3) << r.name;
    // The span's middle lies on the zero set (the point found there).
    const auto P = ZsSamples(crv, 2)[1];
    EXPECT_NEAR(P[0] - 0.3 + (r.refine ? 0.0 : 0.2) * P[1] * P[1], 0, 1e-6) << r.name;
    // The segment record ends: ids and tangency words are zero.
    EXPECT_EQ(run.work()->cseg0->V_id0, 0);
    EXPECT_EQ(run.work()->cseg0->tan1, 0);
  }
}

TEST(ZeroSetFit, TheFunctionsScaleLeavesItsCurvesOnTheZeroSet) {
  // eps (u - 0.3 + 0.2 v^2) has one zero set whatever eps: a parabola
  // across the sheet.  The fitted curve must follow it within the fit's
  // tolerance; a middle point taken where only |F| < 1e-6 holds lies up
  // to 1e-6 / |grad F| off it, 1e-3 across at eps = 1e-3.
  const double ftol = 1e-6;
  for (double eps : {1.0, 1e-3}) {
    ZsPoly f = {{{-0.3 * eps, 0, 0.2 * eps}, {eps, 0, 0}, {0, 0, 0}}};
    ZsRun run(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &f, ftol);
    ZsResolve(run);
    int status = 0;
    ASSERT_EQ(ag_zero_fit_entry(run.work(), 1, &status), 1) << eps;
    double worst = 0;
    for (const auto &P : ZsSamples(run.Curves()[0], 256)) {
      // The distance across the parabola u = 0.3 - 0.2 v^2, to first order.
      const double d = fabs(P[0] - 0.3 + 0.2 * P[1] * P[1]) / hypot(1.0, 0.4 * P[1]);
      worst = fmax(worst, d);
    }
    EXPECT_LT(worst, 2 * ftol) << eps;
  }
}

TEST(ZeroSetFit, TheProjectionStepEndsOnTheZeroSetWhateverTheFunctionsScale) {
  // eps (u^2 - 0.25): the zero set u = 0.5 whatever eps, |F| < 1e-6 alone
  // holds up to 1e-6 / eps from it.  The step ends on it, and the record
  // holds F and its partials at the point it ends at.
  ZsRun run(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, nullptr, 1e-6);
  for (double eps : {1.0, 1e-3, 1e-5}) {
    ZsPoly f = {{{-0.25 * eps, 0, 0}, {0, 0, 0}, {eps, 0, 0}}};
    AG_SURFACE *F = ZsPolyFn(run.srf(), &f);
    ASSERT_TRUE(F);
    double uv[2], S[1], Su[1], Sv[1];
    AG_SRFD rec;
    ag_srfd_set(F, uv, S, Su, Sv, nullptr, nullptr, nullptr, &rec);
    const double start[2] = {0.9, 0.2}, across[2] = {1, 0};
    EXPECT_GT(ag_zero_fit_step(&rec, start, across, 1e-6), 0) << eps;
    EXPECT_NEAR(uv[0], 0.5, 1e-12) << eps;
    EXPECT_EQ(uv[1], 0.2) << eps;
    EXPECT_NEAR(S[0], eps * (uv[0] * uv[0] - 0.25), 1e-15) << eps;
    EXPECT_NEAR(Su[0], 2 * eps * uv[0], 1e-12 * eps) << eps;
    ag_db_srf(&F);
  }
}

TEST(ZeroSetFit, ProjectionStepsAndTheBias) {
  // F = u - 0.5 on [0, 1]^2.
  ZsPoly f = {{{-0.5, 0, 0}, {1, 0, 0}, {0, 0, 0}}};
  ZsRun run(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &f, 1e-6);
  AG_SURFACE *F = ZsPolyFn(run.srf(), &f);
  ASSERT_TRUE(F);
  double uv[2], S[1], Su[1], Sv[1];
  AG_SRFD rec;
  ag_srfd_set(F, uv, S, Su, Sv, nullptr, nullptr, nullptr, &rec);
  const double start[2] = {0.2, 0.2};
  // Along the gradient: Newton converges on the second evaluation.
  const double across[2] = {1, 0};
  EXPECT_EQ(ag_zero_fit_step(&rec, start, across, 1e-9), 2);
  EXPECT_NEAR(uv[0], 0.5, 1e-12);
  // Along the level line the derivative vanishes: steps of 0.1 |d| along d,
  // 17 evaluations, no convergence.
  const double along[2] = {0, 2};
  EXPECT_EQ(ag_zero_fit_step(&rec, start, along, 1e-9), 0);
  EXPECT_NEAR(uv[0], 0.2, 1e-12);
  EXPECT_NEAR(uv[1], 0.2 - 17 * 0.1 * 2 * 2, 1e-9);
  ag_db_srf(&F);
  // Every middle-point search flips the bias end first.
  ag_zero_fit_bias_reset();
  EXPECT_EQ(ag_zero_fit_bias(), 0.0);
  ZsPoly g = {{{-0.3, 0, 0.2}, {1, 0, 0}, {0, 0, 0}}};
  ZsRun one(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &g, 1e-6);
  ZsResolve(one);
  int status = 0;
  ASSERT_EQ(ag_zero_fit_entry(one.work(), 0, &status), 1);
  EXPECT_EQ(ag_zero_fit_bias(), 1.0);
  ag_zero_fit_bias_reset();
}

TEST(ZeroSetFit, AnUnnormalisableDirectionReportsAndKeepsEarlierCurves) {
  ZsPoly f = {{{-0.3, 0, 0}, {1, 0, 0}, {0, 0, 0}}};
  ZsRun run(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &f, 1e-6);
  ZsResolve(run);
  AG_XSS_HEADER *w = run.work();
  ASSERT_TRUE(w->pseg0);
  // A second chain, after the good one, whose piece runs between two
  // records at one parameter point: no direction to search along.
  AG_XSS_PSEG *bad = ag_bld_xss_pseg(w->pseg0, nullptr, nullptr, 0, 0, 0, 0);
  ASSERT_TRUE(bad);
  AG_ZERO_ROOT *r[4];
  for (auto &x : r) x = static_cast<AG_ZERO_ROOT *>(ag_mem_zalloc(sizeof(AG_ZERO_ROOT)));
  const int kinds[4] = {1, -1, 1, -1};
  for (int k = 0; k < 4; k++) {
    r[k]->next = r[(k + 1) % 4];
    r[k]->prev = r[(k + 3) % 4];
    r[k]->pseg = bad;
    r[k]->kind = kinds[k];
    r[k]->uv[0] = 0.3, r[k]->uv[1] = 0.5;
    r[k]->duv[1] = 1;
    // Two points apart in space (a chord to frame), one in (u,v).
    r[k]->P[0] = 0.3, r[k]->P[1] = k < 2 ? 0.5 : 0.6;
    r[k]->T[1] = 1;
  }
  for (AG_ZERO_ROOT *x = ag_zero_pseg_first(w->pseg0); !r[1]->span; x = x->next) {
    r[1]->span = x->span;
    if (x->next == ag_zero_pseg_first(w->pseg0)) break;
  }
  bad->root0 = r[0];
  bad->root1 = r[3];
  ASSERT_TRUE(r[1]->span);
  ZsHookSpy spy;
  int status = 0;
  EXPECT_EQ(ag_zero_fit_entry(w, 0, &status), 1);
  EXPECT_EQ(status, AG_ERR_ZERO_FIT);
  ASSERT_EQ(spy.calls.size(), 1u);
  EXPECT_EQ(spy.calls[0].routine, 7626);
  EXPECT_EQ(spy.calls[0].error, 1);
  EXPECT_EQ(spy.calls[0].category, 904);
  EXPECT_EQ(spy.calls[0].severity, 2);
  EXPECT_EQ(run.Curves().size(), 1u);
}

// ---------------------------------------------------------------------------
// The module's state and its faults
// ---------------------------------------------------------------------------

TEST(ZeroSetResolve, SecondEntryReleasesTheFirstAndStepsRelease) {
  // Two entries in a row without a release: the first state is released
  // (AddressSanitizer reports any leak at exit).
  ZsPoly f = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 0}}};
  ZsRun a(ZsSheet({0, 1, 2}, {0, 1, 2}), ZsPolyFn, &f, 1e-6);
  ZsRun b(ZsSheet({0, 1, 2}, {0, 1, 2}), ZsPolyFn, &f, 1e-6);
  ASSERT_EQ(ag_zero_rslv_entry(a.work(), 0.0), 0);
  ASSERT_EQ(ag_zero_rslv_entry(b.work(), 0.0), 0);
  // The cells belong to the second work record now.
  EXPECT_EQ(ag_zero_rslv_cells(a.work()), -1);
  EXPECT_EQ(ag_zero_rslv_cells(b.work()), 0);
  ag_zero_rslv_release();
  EXPECT_EQ(ag_zero_rslv_cells(b.work()), -1);
  // Missing pieces.
  EXPECT_EQ(ag_zero_rslv_entry(nullptr, 0.0), -1);
  AG_XSS_HEADER *bare = ag_bld_xssh(nullptr, a.srf(), 0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(ag_zero_rslv_entry(bare, 0.0), -1);
  ag_ob_delete_as(&bare);
}

TEST(ZeroSetResolve, ACallbackWithoutPatchFailsThroughTheStatus) {
  auto none = [](AG_SURFACE *, void *) -> AG_SURFACE * { return nullptr; };
  ZsRun run(ZsSheet({0, 1}, {0, 1}), none, nullptr, 1e-6);
  ZsHookSpy spy;
  int status = 0;
  EXPECT_EQ(ag_srf_zero_steps(run.work(), 1, &status), 0);
  EXPECT_EQ(status, AG_ERR_ZERO_RSLV);
  EXPECT_EQ(ag_zero_rslv_cells(run.work()), -1);  // released
}

TEST(ZeroSetResolve, ARecordOnNoCellEdgeFailsThePairingWithADilemma) {
  ZsPoly f = {{{0.21, 0, 0}, {-1, 0, 0}, {1, 0, 0}}};
  AG_SURFACE *F = ZsPolyFn(ZsRun(ZsSheet({0, 1}, {0, 1}), ZsPolyFn, &f, 1e-6).srf(), &f);
  ASSERT_TRUE(F);
  AG_ZERO_CELL cell = {0, 0, 1, 1, F, nullptr, 0};
  AG_ZERO_ROOT rec[4] = {};
  AG_ZERO_LINK link[4] = {};
  const double at[4][2] = {{0.3, 0}, {0.3, 1}, {0.7, 1}, {0.5, 0.5}};  // the last inside
  for (int k = 0; k < 4; k++) {
    rec[k].kind = k % 2 ? 1 : -1;
    rec[k].uv[0] = at[k][0], rec[k].uv[1] = at[k][1];
    rec[k].duv[1] = 1;
    link[k].root = &rec[k];
  }
  AG_ZERO_LINK *A[2] = {&link[0], &link[2]}, *B[2] = {&link[1], &link[3]};
  std::string printed;
  zs_printed = &printed;
  AG_PRINT_FN was = ag_set_print_fn(ZsPrint);
  ZsHookSpy spy;
  EXPECT_EQ(ag_zero_cell_pair4(&cell, A, B), 0);
  ag_set_print_fn(was);
  zs_printed = nullptr;
  EXPECT_NE(printed.find("Dilemma: a boundary root not on any boundary."), std::string::npos);
  ASSERT_EQ(spy.calls.size(), 1u);
  EXPECT_EQ(spy.calls[0].routine, AG_ERR_ZERO_RSLV);
  EXPECT_TRUE(spy.calls[0].status_null);
  for (const auto &r : rec) EXPECT_EQ(r.used, 0);
  ag_db_srf(&F);
}

// ---------------------------------------------------------------------------
// Level-set curves through the result header, against analytic truth
// ---------------------------------------------------------------------------

namespace {

/* The curves of ag_srf_zero_crvs on the surface of spec (mode 1). */
class ZsCrvs {
 public:
  ZsCrvs(const SrfSpec &spec, AG_ZERO_FN fn, void *data, double ftol) {
    srf_ = ReadSurface(spec);
    res_ = ag_bld_xss3dh(nullptr, srf_.get(), nullptr, nullptr, nullptr, ftol);
    if (res_) ag_srf_zero_crvs(res_, fn, data, 1, &status_);
  }
  ~ZsCrvs() { ag_db_xss3dh(&res_); }
  ZsCrvs(const ZsCrvs &) = delete;
  ZsCrvs &operator=(const ZsCrvs &) = delete;
  int status() const { return status_; }
  AG_XSS_3D_HEADER *res() const { return res_; }
  AG_SURFACE *srf() const { return srf_.get(); }
  std::vector<AG_CURVE *> Curves() const {
    std::vector<AG_CURVE *> out;
    if (!res_ || !res_->x_crvs) return out;
    for (AG_CRVS *c = res_->x_crvs->crvs0; c; c = c->next) {
      out.push_back(c->crv);
      if (c->next == res_->x_crvs->crvs0) break;
    }
    return out;
  }

 private:
  SrfPtr srf_;
  AG_XSS_3D_HEADER *res_ = nullptr;
  int status_ = 0;
};

const double kZsFtol = 1e-5;

/* Checks every sampled point of every curve with pred (the largest
 * deviation it reports must stay within tol). */
template <typename F>
void ZsExpectOn(const ZsCrvs &z, const char *name, double tol, F dev) {
  for (AG_CURVE *c : z.Curves())
    for (const auto &P : ZsSamples(c, 64)) EXPECT_LE(dev(P), tol) << name;
}

double ZsNorm(const std::vector<double> &P) { return sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]); }

}  // namespace

TEST(ZeroSetCurves, SectionsSilhouettesAndReflectionsMatchTheirCircles) {
  const double R = 2.0, L = 5.0;
  const double eye[4] = {0, 0, L, 1};
  const double up[4] = {0, 0, 1, 0};
  const double slant_d[3] = {1 / sqrt(3.0), 1 / sqrt(3.0), 1 / sqrt(3.0)};
  const double slant[4] = {slant_d[0], slant_d[1], slant_d[2], 0};
  const double axis[3] = {0, 0, 1};
  const double alpha = 30.0, c = cos((alpha + 90.0) * AG_DEG_TO_RAD);
  AG_SRF_REFLECT refl = {axis, axis, &c};
  struct Row {
    const char *name;
    AG_ZERO_FN fn;
    const void *data;
    int curves;
    std::function<double(const std::vector<double> &)> dev;
  } rows[] = {
      {"horizon along z: the equator", ZsHorizonFn, up, 1,
       [&](const std::vector<double> &P) { return fabs(P[2]) + fabs(ZsNorm(P) - R); }},
      {"horizon along a diagonal: a great circle", ZsHorizonFn, slant, 1,
       [&](const std::vector<double> &P) {
         return fabs(P[0] * slant_d[0] + P[1] * slant_d[1] + P[2] * slant_d[2]) +
                fabs(ZsNorm(P) - R);
       }},
      {"horizon from an eye point", ZsHorizonFn, eye, 1,
       [&](const std::vector<double> &P) {
         return fabs(P[2] - R * R / L) + fabs(hypot(P[0], P[1]) - R * sqrt(1 - R * R / (L * L)));
       }},
      {"reflection circles", ZsReflectFn, &refl, 2,
       [&](const std::vector<double> &P) {
         // Polar angles (alpha + 90) / 2 = 60 and 120 degrees.
         return fabs(fabs(P[2]) - R * 0.5) + fabs(ZsNorm(P) - R);
       }},
  };
  for (Row &r : rows) {
    ZsCrvs z(SphereSpec(R), r.fn, const_cast<void *>(r.data), kZsFtol);
    EXPECT_EQ(z.status(), 0) << r.name;
    EXPECT_EQ(z.res()->srfB, z.srf()) << r.name;
    const auto curves = z.Curves();
    EXPECT_EQ((int)curves.size(), r.curves) << r.name;
    for (AG_CURVE *crv : curves) EXPECT_EQ(crv->form, 1) << r.name;
    ZsExpectOn(z, r.name, 10 * kZsFtol, r.dev);
  }
}

TEST(ZeroSetCurves, TorusAndCylinderCases) {
  // The torus's bitangent plane through its centre: the two Villarceau
  // circles of radius R about (+-r, 0, 0), met at the two tangent points.
  const double Rt = 2.0, rt = 0.5, th = asin(rt / Rt);
  double bitangent[4] = {0, -sin(th), cos(th), 0};
  ZsCrvs torus(TorusSpec(Rt, rt), ZsPlaneFn, bitangent, kZsFtol);
  EXPECT_EQ(torus.status(), 0);
  EXPECT_GE(torus.Curves().size(), 2u);
  ZsExpectOn(torus, "Villarceau", 10 * kZsFtol, [&](const std::vector<double> &P) {
    const double a = fabs(hypot(hypot(P[0] - rt, P[1]), P[2]) - Rt);
    const double b = fabs(hypot(hypot(P[0] + rt, P[1]), P[2]) - Rt);
    return fabs(bitangent[1] * P[1] + bitangent[2] * P[2]) + (a < b ? a : b);
  });
  // Both circles are covered: points around each lie near some curve.
  std::vector<std::vector<double>> pts;
  for (AG_CURVE *c : torus.Curves())
    for (const auto &P : ZsSamples(c, 256)) pts.push_back(P);
  for (int side = -1; side <= 1; side += 2) {
    for (int k = 0; k < 16; k++) {
      const double a = 2 * M_PI * k / 16;
      // A point of the circle about (side r, 0, 0) in the plane.
      const double e1[3] = {1, 0, 0}, e2[3] = {0, cos(th), sin(th)};
      double Q[3];
      for (int i = 0; i < 3; i++) Q[i] = (i == 0 ? side * rt : 0) + Rt * (cos(a) * e1[i] + sin(a) * e2[i]);
      double best = 1e9;
      for (const auto &P : pts) best = fmin(best, ag_v_dist(P.data(), Q, 3));
      EXPECT_LT(best, 0.05) << "circle " << side << " at " << k;
    }
  }
  // An oblique plane across the cylinder's seam: one closed curve.
  double oblique[4] = {0.3, 0, -1, 1};
  ZsCrvs cyl(CylinderSpec(1.0, 2.0), ZsPlaneFn, oblique, kZsFtol);
  EXPECT_EQ(cyl.status(), 0);
  ASSERT_EQ(cyl.Curves().size(), 1u);
  EXPECT_EQ(cyl.Curves()[0]->form, 1);
  ZsExpectOn(cyl, "oblique", 10 * kZsFtol, [&](const std::vector<double> &P) {
    return fabs(0.3 * P[0] - P[2] + 1) + fabs(hypot(P[0], P[1]) - 1);
  });
  // The cylinder's silhouette across its axis: the generators at +-90
  // degrees from the view direction.
  double side_view[4] = {1, 0, 0, 0};
  ZsCrvs gen(CylinderSpec(1.0, 2.0), ZsHorizonFn, side_view, kZsFtol);
  EXPECT_EQ(gen.status(), 0);
  EXPECT_EQ(gen.Curves().size(), 2u);
  ZsExpectOn(gen, "generators", 10 * kZsFtol,
             [&](const std::vector<double> &P) { return fabs(P[0]) + fabs(fabs(P[1]) - 1); });
}
