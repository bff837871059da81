/* ag_srf_fit_pn.cpp: a surface reshaped through points and normals: every
 * wish a row of the shape-modification problem (points and normals soft
 * or exact, smoothing rows over the surface's sample grid), the solver
 * computing the new control points; and the flat starting patch the patch
 * fitting commands begin from. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_mvs.h"
#include "ag/ag_srf_make.h"
#include "fit/ag_srf_fit_sys.h"

/* One smoothing row: the derivative of order (i, j) at uv, weighted w,
 * meets the same derivative of ref (zero without ref): 0, or the solver's
 * error. */
static int srffit_row(AG_MVS_PROBLEM *p, const double *uv, int i, int j, double w, AG_SURFACE *ref) {
  double target[3] = {0.0, 0.0, 0.0};
  if (ref) {
    // The partials of total order up to i + j in row order (v outer);
    // only (i, j) is wanted.
    const int n = i + j;
    if (n > 3) return 1;
    double *D[16] = {nullptr};
    int count = 0;
    for (int b = 0; b <= n; b++)
      for (int a = 0; a + b <= n; a++, count++)
        if (a == i && b == j) D[count] = target;
    double u = uv[0], v = uv[1];
    if (ag_srf_uv_periodic(ref, &u, &v) < 0 || ag_eval_srf_core(u, v, n, n, ref, D) != 0) return 1;
  }
  const int order[2] = {i, j};
  int err = 0;
  ag_mvs_pt_cnstr(p, 1.0, target, 0, uv, order, w, &err);
  return err;
}

/* The rows of one kind at every sample of the default grid: kind 0
 * bending, 1 third derivatives, 2 twist; targets from ref (or zero). */
static void srffit_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w, int kind, AG_SURFACE *ref) {
  if (!p || !srf || !(w > 0.0)) return;
  const int du = srf->mu, dv = srf->mv;
  AG_SRF_GRID_ITER it;
  if (ag_srf_grid_init(srf, 0, 0, &it, 0) != 0) return;
  while (ag_srf_grid_next(&it) != 0) {
    const double *uv = it.uv;
    if (kind == 0) {
      // The sample's first row decides whether it counts.
      const bool first_uu = du > 1;
      if (first_uu && srffit_row(p, uv, 2, 0, w / (du * (du - 1)), ref)) continue;
      if (srffit_row(p, uv, 1, 1, w / (du * dv), ref) && !first_uu) continue;
      if (dv > 1) srffit_row(p, uv, 0, 2, w / (dv * (dv - 1)), ref);
    } else if (kind == 1) {
      if (du > 2 && srffit_row(p, uv, 3, 0, w, ref)) continue;
      if (dv > 2) srffit_row(p, uv, 0, 3, w, ref);
    } else {
      srffit_row(p, uv, 1, 1, w / (du * dv), ref);
    }
  }
}

void ag_fit_bend_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w) { srffit_terms(p, srf, w, 0, nullptr); }
void ag_fit_d3_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w) { srffit_terms(p, srf, w, 1, nullptr); }
void ag_fit_twist_terms(AG_MVS_PROBLEM *p, AG_SURFACE *srf, double w) { srffit_terms(p, srf, w, 2, nullptr); }

/* The two tangency rows Su . n = 0 and Sv . n = 0 of one normal, each
 * closed soft (weights w1, w2) or exact; an error skips the rest.  With
 * res, the rows' values are the residuals -Su . n and -Sv . n (a
 * correction). */
static void srffit_normal(AG_MVS_PROBLEM *p, const double *uv, const double *n, int exact,
                          double w1, double w2, const double *res) {
  static const int orders[2][2] = {{1, 0}, {0, 1}};
  for (int r = 0; r < 2; r++) {
    int err = 0;
    ag_mvs_t_cnstrs(p, 1.0, n, 0, uv, orders[r], &err);
    if (!err && res) ag_mvs_row_rhs(p, res + r, &err);
    if (err) return;
    if (exact) {
      ag_mvs_finish(p, &err);
    } else {
      ag_mvs_finish_w(p, r == 0 ? w1 : w2, &err);
    }
    if (err) return;
  }
}

namespace {

/* The wishes of one fit. */
struct SRFFIT_DATA {
  int np, nq, nn, nm;
  const double *uvP, *P, *uvQ, *Q, *uvN, *N, *uvM, *M;
  double wpt, wnrm;
};

/* A correction ends when it no longer halves the largest miss; the
 * passes are bounded, and a miss at rounding level ends them too. */
constexpr int kMaxCorrections = 40;
constexpr double kCorrectionGain = 0.5;
/* A refining solve must cut the miss by this share at least: where the
 * data can be met each cuts it by far more; where they cannot, a smaller
 * gain is bought by fitting between the samples less well. */
constexpr double kStageGain = 0.05;
constexpr double kMissFloor = 1e-15;
/* The smoothing weights of the refining solve, as a share of the
 * caller's. */
constexpr double kRefineScale = 1e-4;
constexpr int kRefineStages = 3;

/* The sine of the angle between a tangent and the plane of normal n. */
double srffit_tangent_miss(const double *T, const double *n) {
  const double tt = ag_v_dot(T, T, 3), nn = ag_v_dot(n, n, 3);
  if (!(tt > 0.0) || !(nn > 0.0)) return 0.0;
  return fabs(ag_v_dot(T, n, 3)) / sqrt(tt * nn);
}

/* The largest miss of the surface at the wishes: point distances over
 * the data's extent, and the sines of the tangents' angles to the
 * normals' planes (the rows of weight above 0). */
double srffit_miss(AG_SURFACE *srf, const SRFFIT_DATA &d, double extent) {
  double miss = 0.0;
  for (int set = 0; set < 2; set++) {
    const int n = set ? d.nq : (d.wpt > 0.0 ? d.np : 0);
    const double *uv = set ? d.uvQ : d.uvP, *X = set ? d.Q : d.P;
    for (int k = 0; uv && X && k < n; k++) {
      double S[3];
      ag_eval_srf_pt(uv[2 * k], uv[2 * k + 1], srf, S);
      miss = fmax(miss, ag_v_dist(S, X + 3 * k, 3) / extent);
    }
  }
  for (int set = 0; set < 2; set++) {
    const int n = set ? d.nm : d.nn;
    const double *uv = set ? d.uvM : d.uvN, *X = set ? d.M : d.N;
    const bool second = set || d.wnrm > 0.0;
    for (int k = 0; uv && X && k < n; k++) {
      double S[3], Su[3], Sv[3];
      ag_eval_srf_d1(uv[2 * k], uv[2 * k + 1], srf, S, Su, Sv);
      miss = fmax(miss, srffit_tangent_miss(Su, X + 3 * k));
      if (second) miss = fmax(miss, srffit_tangent_miss(Sv, X + 3 * k));
    }
  }
  return miss;
}

/* The diagonal of the box of the points (1 when they have no extent). */
double srffit_extent(const SRFFIT_DATA &d) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (int set = 0; set < 2; set++) {
    const int n = set ? d.nq : d.np;
    const double *X = set ? d.Q : d.P;
    for (int k = 0; X && k < n; k++)
      for (int c = 0; c < 3; c++) {
        lo[c] = fmin(lo[c], X[3 * k + c]);
        hi[c] = fmax(hi[c], X[3 * k + c]);
      }
  }
  double e = 0.0;
  for (int c = 0; c < 3; c++)
    if (hi[c] > lo[c]) e += (hi[c] - lo[c]) * (hi[c] - lo[c]);
  return e > 0.0 ? sqrt(e) : 1.0;
}

/* The wishes' rows into the general shape-modification problem. */
struct MVS_SINK {
  AG_MVS_PROBLEM *p;
  void point(const double *v, const double *uv, int soft, double w) {
    static const int zero[2] = {0, 0};
    int err = 0;
    if (soft)
      ag_mvs_pt_cnstr_w(p, v, 0, uv, w, &err);
    else
      ag_mvs_uv_cnstr(p, 1.0, v, 0, uv, zero, &err);
  }
  void normal(const double *uv, const double *n, int exact, double w1, double w2, const double *res) {
    srffit_normal(p, uv, n, exact, w1, w2, res);
  }
};

/* The wishes' rows into the fitter's system by parts. */
struct SYS_SINK {
  AG_FIT_SYS *fs;
  void point(const double *v, const double *uv, int soft, double w) {
    static const int zero[2] = {0, 0};
    ag_fitsys_point(fs, v, uv, zero, soft, w);
  }
  void normal(const double *uv, const double *n, int exact, double w1, double w2, const double *res) {
    static const int orders[2][2] = {{1, 0}, {0, 1}};
    for (int r = 0; r < 2; r++)
      if (ag_fitsys_tangent(fs, n, uv, orders[r], res ? res + r : nullptr, !exact, r == 0 ? w1 : w2) != 0)
        return;
  }
};

/* The wishes as rows: values as given, or (res) the residuals of the
 * current surface, for a correction. */
template <class SINK>
void srffit_wish_rows(SINK &sink, AG_SURFACE *srf, const SRFFIT_DATA &d, int res) {
  for (int set = 0; set < 2; set++) {
    const int n = set ? d.nq : d.np;
    const double *uv = set ? d.uvQ : d.uvP, *X = set ? d.Q : d.P;
    for (int k = 0; uv && X && k < n; k++) {
      double v[3] = {X[3 * k], X[3 * k + 1], X[3 * k + 2]}, S[3];
      if (res) {
        ag_eval_srf_pt(uv[2 * k], uv[2 * k + 1], srf, S);
        for (int c = 0; c < 3; c++) v[c] -= S[c];
      }
      sink.point(v, uv + 2 * k, !set, d.wpt);
    }
  }
  for (int set = 0; set < 2; set++) {
    const int n = set ? d.nm : d.nn;
    const double *uv = set ? d.uvM : d.uvN, *X = set ? d.M : d.N;
    for (int k = 0; uv && X && k < n; k++) {
      double r[2], S[3], Su[3], Sv[3];
      if (res) {
        ag_eval_srf_d1(uv[2 * k], uv[2 * k + 1], srf, S, Su, Sv);
        r[0] = -ag_v_dot(Su, X + 3 * k, 3);
        r[1] = -ag_v_dot(Sv, X + 3 * k, 3);
      }
      sink.normal(uv + 2 * k, X + 3 * k, set, 1.0, set ? 1.0 : d.wnrm, res ? r : nullptr);
    }
  }
}

/* The control points of o into (save 1) or back from (save 0) buf. */
void srffit_keep_cps(const AG_MVS_OBJECT *o, double *buf, int save) {
  const int w = o->dim + (o->rat ? 1 : 0);
  for (int c = 0; c < o->ncps; c++) {
    if (save)
      ag_v_copy(o->cp[c], buf + (size_t)c * w, w);
    else
      ag_v_copy(buf + (size_t)c * w, o->cp[c], w);
  }
}

/* The refining solves through the general shape-modification problem:
 * each stage a problem of its own, its factors kept for corrections. */
struct MVS_ENGINE {
  AG_SURFACE *srf;
  const int *fixed;
  const SRFFIT_DATA *d;
  int mode;
  const double *w;
  AG_MVS_PROBLEM *p;
  /* 0 solved with the smoothing times scale, the factors kept; 1 not. */
  int stage(double scale) {
    int err = 0;
    p = ag_mvs_bld(srf, mode, &err);
    if (p && !err && fixed && (fixed[0] >= 1 || fixed[1] >= 1 || fixed[2] >= 1 || fixed[3] >= 1))
      ag_mvs_fix_ends(p, 0, fixed[0], fixed[1], fixed[2], fixed[3], &err);
    if (p && !err) ag_mvs_setup(p, &err);
    if (!p || err) return 1;
    MVS_SINK sink = {p};
    srffit_wish_rows(sink, srf, *d, 0);
    for (int kind = 0; kind < 3; kind++) srffit_terms(p, srf, w[kind] * scale, kind, srf);
    const int kept = ag_mvs_apply_keep(p, &err);
    return !err && kept ? 0 : 1;
  }
  /* 0 a correction applied; 1 none. */
  int correct() {
    int err = 0;
    ag_mvs_correct_begin(p, &err);
    if (err) return 1;
    MVS_SINK sink = {p};
    srffit_wish_rows(sink, srf, *d, 1);
    ag_mvs_correct_apply(p, &err);
    return err ? 1 : 0;
  }
  void end_stage() {
    int err = 0;
    ag_mvs_db(&p, &err);
  }
};

/* The refining solves through the fitter's system by parts: one
 * assembly, D + s K factored per stage. */
struct SYS_ENGINE {
  AG_SURFACE *srf;
  const SRFFIT_DATA *d;
  AG_FIT_SYS *fs;
  int stage(double scale) { return ag_fitsys_solve(fs, scale, 1) == 0 ? 0 : 1; }
  int correct() {
    if (ag_fitsys_correct_begin(fs) != 0) return 1;
    SYS_SINK sink = {fs};
    srffit_wish_rows(sink, srf, *d, 1);
    return ag_fitsys_correct_apply(fs);
  }
  void end_stage() {}
};

/* After the smoothed solve: refining solves with the smoothing weights
 * scaled down step by step, each weighing the change from the surface
 * before it (its targets are that surface's own derivatives at the grid
 * samples), so that data the surface can meet is met to rounding while
 * the fairing still fills in what the data leaves open.  Each stage is
 * followed by corrections with its factors: each pass solves for the
 * change that best fits the residuals.  A stage that does not cut the
 * largest miss by the stage gain, or a pass that does not halve it, is
 * undone and ends them: the smoothed surface stays where its data cannot
 * be met (data with scatter, or a shape the surface cannot follow). */
template <class ENGINE>
void srffit_refine(ENGINE &eng, AG_SURFACE *srf, const SRFFIT_DATA &d, double wbend, double wd3,
                   double wtwist) {
  if (!(wbend > 0.0) && !(wd3 > 0.0) && !(wtwist > 0.0)) return;
  const double extent = srffit_extent(d);
  double miss = srffit_miss(srf, d, extent);
  if (!(miss > kMissFloor)) return;
  // A record of the control points, for undoing a stage or pass.
  int err = 0;
  AG_MVS_PROBLEM *cps = ag_mvs_bld(srf, 1, &err);
  double *saved = nullptr;
  if (cps && !err) {
    const AG_MVS_OBJECT *o = &cps->obj[0];
    saved = (double *)ag_mem_alloc((size_t)o->ncps * (size_t)(o->dim + (o->rat ? 1 : 0)) *
                                   sizeof(double));
  }
  double scale = 1.0;
  for (int stage = 0; saved && stage < kRefineStages && miss > kMissFloor; stage++) {
    const AG_MVS_OBJECT *o = &cps->obj[0];
    scale *= kRefineScale;
    srffit_keep_cps(o, saved, 1);
    const int st = eng.stage(scale);
    const double now = st ? miss : srffit_miss(srf, d, extent);
    if (st || !(now <= kStageGain * miss)) {
      if (!st) srffit_keep_cps(o, saved, 0);
      eng.end_stage();
      break;
    }
    miss = now;
    for (int pass = 0; pass < kMaxCorrections && miss > kMissFloor; pass++) {
      srffit_keep_cps(o, saved, 1);
      if (eng.correct() != 0) break;
      const double after = srffit_miss(srf, d, extent);
      if (!(after <= kCorrectionGain * miss)) {
        srffit_keep_cps(o, saved, 0);
        break;
      }
      miss = after;
    }
    eng.end_stage();
  }
  ag_mem_free(&saved);
  ag_mvs_db(&cps, &err);
}

/* The whole fit through the system by parts: 0 done (the smoothed solve
 * and its refinement written); 1 a surface or system it does not take
 * (the general solve's turn); else the fit's code for a failure (no
 * memory).  Nothing is written unless done. */
int srffit_by_parts(AG_SURFACE *srf, const int *fixed, const SRFFIT_DATA &d, int mode,
                    double wbend, double wd3, double wtwist) {
  AG_FIT_SYS fs;
  const int built = ag_fitsys_build(&fs, srf, fixed, mode);
  if (built != 0) return built == -2 ? AG_SRF_FIT_BUILD : built == -1 ? AG_SRF_FIT_SETUP : 1;
  SYS_SINK sink = {&fs};
  srffit_wish_rows(sink, srf, d, 0);
  ag_fitsys_smoothing(&fs, wbend, wd3, wtwist);
  if (fs.nomem) {
    ag_fitsys_free(&fs);
    return AG_SRF_FIT_SETUP;
  }
  const int solved = ag_fitsys_solve(&fs, 1.0, 0);
  if (solved != 0) {
    ag_fitsys_free(&fs);
    return solved == -1 ? AG_SRF_FIT_SOLVE : 1;
  }
  SYS_ENGINE eng = {srf, &d, &fs};
  srffit_refine(eng, srf, d, wbend, wd3, wtwist);
  ag_fitsys_free(&fs);
  return 0;
}

}  // namespace

int mbk_srf_fit_points_and_normals(AG_SURFACE *srf, const int *fixed, int np, const double *uvP,
                                   const double *P, int nq, const double *uvQ, const double *Q,
                                   int nn, const double *uvN, const double *N, int nm,
                                   const double *uvM, const double *M, double wbend, double wd3,
                                   double wtwist, double wpt, double wnrm) {
  if (!srf) return AG_SRF_FIT_BUILD;
  // Normals tie the coordinates together; without them one matrix serves
  // x, y and z.
  const int coupled = (nn > 0 && uvN && N) || (nm > 0 && uvM && M);
  const int mode = coupled ? 0 : 1;
  const SRFFIT_DATA d = {np > 0 ? np : 0, nq > 0 ? nq : 0, nn > 0 ? nn : 0, nm > 0 ? nm : 0,
                         uvP, P, uvQ, Q, uvN, N, uvM, M, wpt, wnrm};
  int code = srffit_by_parts(srf, fixed, d, mode, wbend, wd3, wtwist);
  if (code == 1) {
    code = 0;
    int err = 0;
    AG_MVS_PROBLEM *p = ag_mvs_bld(srf, mode, &err);
    if (!p || err) {
      if (p) ag_mvs_db(&p, &err);
      return AG_SRF_FIT_BUILD;
    }
    if (fixed && (fixed[0] >= 1 || fixed[1] >= 1 || fixed[2] >= 1 || fixed[3] >= 1)) {
      ag_mvs_fix_ends(p, 0, fixed[0], fixed[1], fixed[2], fixed[3], &err);
      if (err) code = AG_SRF_FIT_FIX;
    }
    if (!code) {
      ag_mvs_setup(p, &err);
      if (err) code = AG_SRF_FIT_SETUP;
    }
    if (!code) {
      MVS_SINK sink = {p};
      srffit_wish_rows(sink, srf, d, 0);
      ag_fit_bend_terms(p, srf, wbend);
      ag_fit_d3_terms(p, srf, wd3);
      ag_fit_twist_terms(p, srf, wtwist);
      ag_mvs_apply(p, &err);
      if (err) code = AG_SRF_FIT_SOLVE;
    }
    ag_mvs_db(&p, &err);
    if (err && !code) code = AG_SRF_FIT_FREE;
    if (!code) {
      const double w[3] = {wbend, wd3, wtwist};
      MVS_ENGINE eng = {srf, fixed, &d, mode, w, nullptr};
      srffit_refine(eng, srf, d, wbend, wd3, wtwist);
    }
  }
  if (code == 0 || code == AG_SRF_FIT_FREE) {
    ag_srf_set_sing(srf);
    ag_srf_set_props(srf);
    ag_srf_box(srf);
  }
  return code;
}

/* The clamped uniform knots of s cubic spans over [a, b] in the kernel's
 * form (s + 5 values). */
static void srffit_knots(int s, double a, double b, double *k) {
  for (int i = 0; i < s + 5; i++) {
    const int j = i - 2;
    k[i] = j <= 0 ? a : (j >= s ? b : a + (b - a) * j / s);
  }
}

AG_SURFACE *ag_fit_patch_init_srf(int nu, int nv, double ua, double ub, double va, double vb) {
  if (!(ub > ua) || !(vb > va) || nu < 1 || nv < 1) return nullptr;
  if (nu > AG_FIT_PATCH_MAX_SPANS) nu = AG_FIT_PATCH_MAX_SPANS;
  if (nv > AG_FIT_PATCH_MAX_SPANS) nv = AG_FIT_PATCH_MAX_SPANS;
  const int cu = nu + 3, cv = nv + 3;
  double ku[AG_FIT_PATCH_MAX_SPANS + 5], kv[AG_FIT_PATCH_MAX_SPANS + 5];
  double gu[AG_FIT_PATCH_MAX_SPANS + 5], gv[AG_FIT_PATCH_MAX_SPANS + 5];
  srffit_knots(nu, ua, ub, ku);
  srffit_knots(nv, va, vb, kv);
  // The Greville abscissae of the unit square's knots reproduce the
  // linear map exactly.
  double unit[AG_FIT_PATCH_MAX_SPANS + 5];
  srffit_knots(nu, 0.0, 1.0, unit);
  for (int i = 0; i < cu; i++) gu[i] = (unit[i] + unit[i + 1] + unit[i + 2]) / 3.0;
  srffit_knots(nv, 0.0, 1.0, unit);
  for (int j = 0; j < cv; j++) gv[j] = (unit[j] + unit[j + 1] + unit[j + 2]) / 3.0;
  double *cp = (double *)ag_mem_alloc((size_t)cu * cv * 3 * sizeof(double));
  if (!cp) return nullptr;
  for (int j = 0; j < cv; j++)
    for (int i = 0; i < cu; i++) {
      double *q = cp + ((size_t)j * cu + i) * 3;
      q[0] = gu[i];
      q[1] = gv[j];
      q[2] = 0.0;
    }
  AG_SURFACE *srf = ag_bld_srf_kn(3, nu, ku, 3, nv, kv, 0, 0, cp, 3, 0, nullptr);
  ag_mem_free(&cp);
  return srf;
}
