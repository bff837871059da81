/* ag_zero_fit.cpp: the chains of root records left by the zero-set
 * resolution turned into 3D curves on the surface: each piece between two
 * roots a conic-shaped rational cubic through a third point found on the
 * zero set, refined by halving when asked.  Finding the chains is
 * ag_zero_rslv.cpp's. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_root.h"
#include "ag/ag_xfit.h"
#include "ag/ag_zero.h"
#include "ag_cubseg_int.h"
#include "ag_zero_int.h"

namespace {

/* The bias end of the middle-point search: each search flips it first, so
 * that consecutive searches lean towards opposite ends of their pieces. */
double zf_bias = 0.0;

/* Attempts of the middle-point search; the share of the chord a projected
 * middle may move; the projection's evaluations; the step taken along d
 * when the directional derivative vanishes; the deepest refinement. */
const int kZfAttempts = 4;
const double kZfMaxMove = 0.2;
const int kZfStepEvals = 17;
const double kZfFlatStep = 0.1;
const int kZfMaxDepth = 160;
/* Newton steps taken on to the zero set once |F| is below the search's
 * tolerance, and the step (relative to the parameters' size) below which
 * the point stands. */
const int kZfPolish = 4;
const double kZfPolishRel = 1e-13;

int zf_report(int *status) {
  ag_error_hook(AG_ERR_ZERO_FIT, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  return 0;
}

/* Storage of one piece's middle (or a half's). */
struct ZfMid {
  double P[3], T[3], uv[2], duv[2];
  double t0, tm, t1;
};

/* A segment record over the ends of two existing records (or halves), its
 * middle slots pointing at m. */
void zf_seg_mid(AG_CUBSEG *rec, ZfMid *m) {
  rec->Pm = m->P;
  rec->Tm = m->T;
  rec->uvAm = m->uv;
  rec->dAm = m->duv;
  rec->uvBm = rec->dBm = nullptr;
}

/* Evaluation records of one piece: F on the span's scalar patch, S on the
 * surface; the scalar patch also held flat when it can be (flat set). */
struct ZfEval {
  AG_SRFD F;
  AG_SRFD S;
  double fuv[2], f[1], fu[1], fv[1];
  double suv[2], s[3], su[3], sv[3];
  int flat;
  AG_ZERO_BEZ fb;
};

void zf_eval_init(ZfEval *e, AG_SURFACE *F, AG_SURFACE *S) {
  ag_srfd_set(F, e->fuv, e->f, e->fu, e->fv, nullptr, nullptr, nullptr, &e->F);
  ag_srfd_set(S, e->suv, e->s, e->su, e->sv, nullptr, nullptr, nullptr, &e->S);
  e->flat = F && F->dim == 1 && !F->ratu && !F->ratv && ag_zero_bez_load(F, &e->fb);
}

/* F and its partials at uv into f, fu, fv: 0, or -1 when the evaluation
 * fails. */
typedef int (*ZfEvalFn)(void *ctx, const double *uv, double *f, double *fu, double *fv);

int zf_eval_flat(void *ctx, const double *uv, double *f, double *fu, double *fv) {
  ag_zero_bez_d1(&static_cast<ZfEval *>(ctx)->fb, uv[0], uv[1], f, fu, fv);
  return 0;
}

int zf_eval_srfd(void *ctx, const double *uv, double *f, double *fu, double *fv) {
  return ag_eval_srf_d1(uv[0], uv[1], static_cast<AG_SURFACE *>(ctx), f, fu, fv) < 0 ? -1 : 0;
}

/* Newton steps along d from a point where |F| is below the search's
 * tolerance on to the zero set itself: that tolerance is in F's own
 * units and leaves the point up to tol / |grad F| away from the zero
 * set, which for a function of small slope (a silhouette's, a plane's
 * equation scaled down) is many times the fitting tolerance.  The steps
 * go on while they move the point by more than rounding, at most
 * kZfPolish of them; a step that does not lower |F| is undone.  f, fu,
 * fv hold F and its partials at uv on entry and are kept in step with
 * it. */
void zf_polish(ZfEvalFn eval, void *ctx, double *uv, double *f, double *fu, double *fv,
               const double *d) {
  const double dlen = hypot(d[0], d[1]);
  for (int k = 0; k < kZfPolish; k++) {
    const double g = fu[0] * d[0] + fv[0] * d[1];
    if (fabs(g) < ag_mach_eps_sqrt) break;
    const double h = f[0] / g;
    if (fabs(h) * dlen <= kZfPolishRel * (1.0 + fabs(uv[0]) + fabs(uv[1]))) break;
    const double was[2] = {uv[0], uv[1]}, fwas[3] = {f[0], fu[0], fv[0]};
    uv[0] -= h * d[0];
    uv[1] -= h * d[1];
    if (eval(ctx, uv, f, fu, fv) != 0 || !(fabs(f[0]) <= fabs(fwas[0]))) {
      // No better: the point before the step stands.
      uv[0] = was[0], uv[1] = was[1];
      f[0] = fwas[0], fu[0] = fwas[1], fv[0] = fwas[2];
      break;
    }
  }
}

/* ag_zero_fit_step on the piece's scalar patch, held flat when it can be
 * (the same search and the same steps on to the zero set, on the flat
 * coefficients).  F and its partials are left in e->f, e->fu, e->fv at
 * e->F.uv; the number of evaluations of the search, 0 when it found no
 * point. */
int zf_step(ZfEval *e, const double *uv, const double *d, double tol) {
  int found = 0;
  double *at = e->F.uv;
  const double dlen = hypot(d[0], d[1]);
  if (!e->flat) {
    found = ag_zero_fit_step(&e->F, uv, d, tol);
  } else {
    at[0] = uv[0];
    at[1] = uv[1];
    for (int n = 1; n <= kZfStepEvals && !found; n++) {
      ag_zero_bez_d1(&e->fb, at[0], at[1], e->f, e->fu, e->fv);
      const double F = e->f[0];
      if (fabs(F) < tol) {
        found = n;
        break;
      }
      const double g = e->fu[0] * d[0] + e->fv[0] * d[1];
      const double h = fabs(g) < ag_mach_eps_sqrt ? kZfFlatStep * dlen : F / g;
      at[0] -= h * d[0];
      at[1] -= h * d[1];
    }
  }
  if (found && e->flat) zf_polish(zf_eval_flat, e, at, e->f, e->fu, e->fv, d);
  return found;
}

/* The middle of rec on the zero set: 1 found (middle slots and *rec->tm
 * set), 0 not (after the error hook when a direction cannot be
 * normalised). */
int zf_middle(ZfEval *e, AG_CUBSEG *rec, int *status) {
  zf_bias = 1.0 - zf_bias;
  const double *uv0 = rec->uvA0, *uv1 = rec->uvA1;
  const double chord = ag_v_dist(uv0, uv1, 2);
  const double tol = ag_zero_6;
  double t = 0.5;
  for (int attempt = 0; attempt < kZfAttempts; attempt++) {
    double q[2], c[2], d[2], diff[2];
    ag_uv_cubic_pt(t, uv0, rec->dA0, uv1, rec->dA1, q);
    ag_v_comb(1.0 - t, uv0, t, uv1, c, 2);
    ag_v_sub(q, c, diff, 2);
    int err = 0;
    ag_v_unit_safe(diff, d, 2, &err);
    if (err) {
      // The predicted middle lies on the chord (a straight piece in the
      // parameter plane): project across the chord instead.
      const double n[2] = {uv0[1] - uv1[1], uv1[0] - uv0[0]};
      ag_v_unit_safe(n, d, 2, &err);
      if (err) return zf_report(status);
    }
    const int n = zf_step(e, q, d, tol);
    if (n > 0 && ag_v_dist(e->F.uv, q, 2) < kZfMaxMove * chord) {
      double *uvm = rec->uvAm;
      ag_v_copy(e->F.uv, uvm, 2);
      // The step's last evaluation was at uvm: F's partials are there.
      const double fu = e->fu[0], fv = e->fv[0];
      if (ag_eval_srf_d1(uvm[0], uvm[1], e->S.srf, e->s, e->su, e->sv) < 0)
        return zf_report(status);
      double duv[2] = {fv, -fu};
      if (ag_v_unit(duv, 2) != 1) return zf_report(status);
      ag_v_copy(duv, rec->dAm, 2);
      ag_v_copy(e->s, rec->Pm, 3);
      for (int k = 0; k < 3; k++) rec->Tm[k] = duv[0] * e->su[k] + duv[1] * e->sv[k];
      if (ag_v_unit(rec->Tm, 3) != 1) return zf_report(status);
      *rec->tm = *rec->t0 + (*rec->t1 - *rec->t0) * t;
      return 1;
    }
    t = 0.25 * zf_bias + 0.75 * t;
  }
  return 0;
}

/* One segment's conic: apex points and mode, frame, shoulder and split. */
struct ZfConic {
  double A[3], S[3];
  int mode;
  double M[3], N[3];
  double a, s;
  int found;
};

/* Apex, frame and middle of rec: 1, or 0 when the chord is degenerate,
 * the middle is not found or status is set. */
int zf_conic_mid(ZfEval *e, AG_CUBSEG *rec, ZfConic *c, int *status) {
  c->mode = ag_conic_apex(rec->P0, rec->T0, rec->P1, rec->T1, c->A, c->S);
  if (!ag_conic_frame(rec->P0, c->A, c->S, rec->P1, c->mode, c->M, c->N)) return 0;
  return zf_middle(e, rec, status) && !*status;
}

/* The shoulder of the conic through rec's middle. */
void zf_shoulder(const AG_CUBSEG *rec, double tol, ZfConic *c) {
  c->a = c->s = 0.5;
  c->found = 0;
  if (c->mode == 1) c->found = ag_pt_in_tri(rec->P0, c->A, rec->P1, rec->Pm, &c->a);
  if (!c->found) c->found = ag_conic_param(c->A, c->S, c->mode, c->M, rec->Pm, tol, &c->a, &c->s);
}

void zf_inner(const AG_CUBSEG *rec, const ZfConic &c, double *Q1, double *Q2, double *w1,
              double *w2) {
  ag_v_copy(c.A, Q1, 3);
  ag_v_copy(c.S, Q2, 3);
  ag_conic_cubic_tan(c.a, c.s, rec->P0, Q1, Q2, rec->P1, w1, w2);
}

/* The rational cubic span of bs from node K held flat: homogeneous
 * control points and the span's parameter interval. */
struct ZfSpan {
  double H[4][4];
  double t0, t1;
};

/* 1 loaded; 0 when bs is not a three-dimensional cubic or the span is
 * short or empty. */
int zf_span_load(const AG_SPLINE *bs, const AG_CNODE *K, ZfSpan *sp) {
  if (!bs || bs->m != 3 || bs->dim != 3 || !K || !K->next || !K->t || !K->next->t) return 0;
  sp->t0 = *K->t;
  sp->t1 = *K->next->t;
  if (!(sp->t1 > sp->t0)) return 0;
  const AG_CNODE *x = K;
  for (int q = 0; q < 4; q++, x = x->next) {
    if (!x || !x->Pw) return 0;
    const double w = bs->rat ? x->Pw[3] : 1.0, f = bs->rat > 0 ? w : 1.0;
    for (int k = 0; k < 3; k++) sp->H[q][k] = f * x->Pw[k];
    sp->H[q][3] = w;
  }
  return 1;
}

/* The span's point X and derivative D at t: 0, or -1 at a zero weight. */
int zf_span_eval(const ZfSpan *sp, double t, double *X, double *D) {
  const double h = 1.0 / (sp->t1 - sp->t0), s = (t - sp->t0) * h, r = 1.0 - s;
  const double B[4] = {r * r * r, 3 * s * r * r, 3 * s * s * r, s * s * s};
  const double dB[4] = {-3 * r * r, 3 * r * (r - 2 * s), 3 * s * (2 * r - s), 3 * s * s};
  double A[4] = {0, 0, 0, 0}, dA[4] = {0, 0, 0, 0};
  for (int q = 0; q < 4; q++)
    for (int k = 0; k < 4; k++) {
      A[k] += B[q] * sp->H[q][k];
      dA[k] += dB[q] * sp->H[q][k];
    }
  if (A[3] == 0.0) return -1;
  const double iw = 1.0 / A[3];
  for (int k = 0; k < 3; k++) {
    X[k] = A[k] * iw;
    if (D) D[k] = (dA[k] * h - dA[3] * h * X[k]) * iw;
  }
  return 0;
}

/* Where the span crosses the plane through P normal to N, by Newton from
 * *t, one step past the last test (as ag_bs_x_pln_t steps): 1 with *t and
 * X there; 0 when the search leaves the span, stalls or does not
 * converge (the caller then takes the spline's own search). */
int zf_span_x_pln(const ZfSpan *sp, double *t, const double *P, const double *N, double *X,
                  double tol) {
  double u = *t, D[3];
  for (int pass = 0; pass < AG_X_PLN_PASSES; pass++) {
    if (zf_span_eval(sp, u, X, D) != 0) return 0;
    const double g = ag_v_dot_diff(P, X, N, 3), q = ag_v_dot(D, N, 3);
    if (fabs(q) < ag_mach_eps_sqrt) return 0;
    u += g / q;
    if (u < sp->t0 || u > sp->t1) return 0;
    if (fabs(g) < tol) {
      if (zf_span_eval(sp, u, X, nullptr) != 0) return 0;
      *t = u;
      return 1;
    }
  }
  return 0;
}

/* Refines the span of bs starting at node K, rec its segment record: 1
 * accepted or split into accepted halves; 0 on failure. */
int zf_refine(int depth, AG_SPLINE *bs, AG_CNODE *K, ZfEval *e, AG_CUBSEG *rec, double ftol,
              int *status) {
  if (depth > kZfMaxDepth) return 0;
  AG_CUBSEG h[2];
  ZfMid m[2];
  ag_cubseg_copy(rec, &h[0], &h[1]);
  ZfConic c[2];
  for (int k = 0; k < 2; k++) {
    zf_seg_mid(&h[k], &m[k]);
    m[k].t0 = *h[k].t0;
    m[k].t1 = *h[k].t1;
    h[k].t0 = &m[k].t0;
    h[k].t1 = &m[k].t1;
    h[k].tm = &m[k].tm;
    m[k].tm = 0.5 * (m[k].t0 + m[k].t1);
    if (!zf_conic_mid(e, &h[k], &c[k], status)) return 0;
    zf_shoulder(&h[k], ftol, &c[k]);
    ag_cubseg_state(c[k].mode, c[k].found, &h[k], ftol);
  }
  // The span's distance from the three zero-set points, measured across
  // the curve: where the span crosses the plane through each point normal
  // to the zero curve there, starting from its parameter.  (The span's
  // chord-length parameter and the parameter-plane cubic's place points
  // differently along the curve; that offset is no error of shape.)
  const double *const Pc[3] = {h[0].Pm, rec->Pm, h[1].Pm};
  const double *const Tc[3] = {h[0].Tm, rec->Tm, h[1].Tm};
  const double tc[3] = {*h[0].tm, *h[0].t1, *h[1].tm};
  bool ok = true;
  AG_CNODE *const cursor = bs->node;
  ZfSpan sp;
  const int flat = zf_span_load(bs, K, &sp);
  for (int k = 0; k < 3 && ok; k++) {
    double t = tc[k], X[3];
    // The three points lie on this span: its crossing is found on it
    // alone, the spline's search taken when that fails.
    if (!(flat && zf_span_x_pln(&sp, &t, Pc[k], Tc[k], X, AG_CUBSEG_NEWTON_TOL)) &&
        ag_bs_x_pln_t(bs, &(t = tc[k]), Pc[k], Tc[k], X, AG_CUBSEG_NEWTON_TOL) <= 0 &&
        ag_eval1_0(tc[k], bs, X) < 0)
      return 0;
    ok = ag_v_dist(X, Pc[k], 3) < ftol;
  }
  bs->node = cursor;
  if (ok) return 1;
  double Qa[3], Qb[3], Qc[3], Qd[3], wa, wb, wc, wd;
  zf_inner(&h[0], c[0], Qa, Qb, &wa, &wb);
  zf_inner(&h[1], c[1], Qc, Qd, &wc, &wd);
  if (ag_cubseg_split_span(bs, K, *rec->tm, Qa, wa, Qb, wb, rec->Pm, Qc, wc, Qd, wd) != 0)
    return 0;
  AG_CNODE *mid = K->next->next->next;
  if (!zf_refine(depth + 1, bs, K, e, &h[0], ftol, status) || *status) return 0;
  return zf_refine(depth + 1, bs, mid, e, &h[1], ftol, status) && !*status;
}

/* The spline of the piece from r to s on the surface, or null. */
AG_SPLINE *zf_piece(AG_SURFACE *srf, AG_ZERO_ROOT *r, AG_ZERO_ROOT *s, double ftol, int refine,
                    int *status) {
  if (!r->span) return nullptr;
  ZfEval e;
  zf_eval_init(&e, r->span, srf);
  AG_CUBSEG rec = {};
  ZfMid m;
  rec.P0 = r->P, rec.P1 = s->P;
  rec.T0 = r->T, rec.T1 = s->T;
  rec.uvA0 = r->uv, rec.uvA1 = s->uv;
  rec.dA0 = r->duv, rec.dA1 = s->duv;
  rec.uvB0 = rec.uvB1 = rec.dB0 = rec.dB1 = nullptr;
  zf_seg_mid(&rec, &m);
  m.t0 = 0, m.tm = 0.5, m.t1 = 1;
  rec.t0 = &m.t0, rec.tm = &m.tm, rec.t1 = &m.t1;
  ZfConic c;
  if (!zf_conic_mid(&e, &rec, &c, status)) return nullptr;
  ag_cubseg_len(&rec);
  zf_shoulder(&rec, ftol, &c);
  ag_cubseg_state_line(c.mode, c.found, &rec, ftol);
  double Q1[3], Q2[3], w1, w2;
  zf_inner(&rec, c, Q1, Q2, &w1, &w2);
  AG_SPLINE *bs = ag_bld_cub_bez(rec.P0, Q1, Q2, rec.P1, w1, w2, *rec.t0, *rec.t1, 3);
  if (!bs) return nullptr;
  if (refine && (!zf_refine(0, bs, bs->node0, &e, &rec, ftol, status) || *status)) {
    ag_ob_delete_as(&bs);
    return nullptr;
  }
  ag_bs_changed(bs);
  return bs;
}

/* The curve of one chain, or null when no piece fits. */
AG_CURVE *zf_chain(AG_XSS_HEADER *work, double ftol, AG_XSS_PSEG *p, int refine, int *status) {
  AG_ZERO_ROOT *first = p->root0;
  if (!first) return nullptr;
  AG_CURVE *crv = nullptr;
  AG_ZERO_ROOT *r = first;
  do {
    AG_ZERO_ROOT *s = r->next;
    if (r->kind < 0 && s && s->kind > 0 && s != first) {
      AG_SPLINE *bs = zf_piece(work->srfB, r, s, ftol, refine, status);
      if (*status) {
        ag_ob_delete_as(&bs);
        ag_db_crv(&crv);
        return nullptr;
      }
      if (bs) {
        if (!crv && !(crv = ag_bld_crv(3))) {
          ag_ob_delete_as(&bs);
          return nullptr;
        }
        ag_crv_add_bs(crv, bs);
      }
      r = s->next;
    } else {
      r = s;
    }
  } while (r && r != first);
  if (!crv) return nullptr;
  ag_crv_count_bs(crv);
  ag_crv_changed(crv);
  ag_crv_join_pieces(0.0, crv);
  ag_crv_set_form(crv);
  return crv;
}

}  // namespace

double ag_zero_fit_bias(void) { return zf_bias; }
void ag_zero_fit_bias_reset(void) { zf_bias = 0.0; }

int ag_zero_fit_step(AG_SRFD *rec, const double *uv, const double *d, double tol) {
  if (!rec || !rec->srf || !uv || !d) return 0;
  rec->uv[0] = uv[0];
  rec->uv[1] = uv[1];
  const double dlen = hypot(d[0], d[1]);
  for (int n = 1; n <= kZfStepEvals; n++) {
    if (ag_eval_srf_d1(rec->uv[0], rec->uv[1], rec->srf, rec->S, rec->Su, rec->Sv) < 0) return 0;
    const double F = rec->S[0];
    if (fabs(F) < tol) {
      zf_polish(zf_eval_srfd, rec->srf, rec->uv, rec->S, rec->Su, rec->Sv, d);
      return n;
    }
    const double g = rec->Su[0] * d[0] + rec->Sv[0] * d[1];
    const double h = fabs(g) < ag_mach_eps_sqrt ? kZfFlatStep * dlen : F / g;
    rec->uv[0] -= h * d[0];
    rec->uv[1] -= h * d[1];
  }
  return 0;
}

int ag_zero_fit_entry(AG_XSS_HEADER *work, int refine, int *status) {
  int local = 0;
  if (!status) status = &local;
  if (!work || !work->pseg0) return 0;
  ag_db_xss_csegs(&work->cseg0);
  int made = 0;
  AG_XSS_PSEG *p = work->pseg0;
  do {
    AG_CURVE *crv = zf_chain(work, work->ftol, p, refine, status);
    if (*status) return made;
    if (crv) {
      AG_XSS_CSEG *c = ag_bld_xss_cseg(work->cseg0, 0, 0, crv, nullptr, nullptr, 0, 0,
                                       p->lhsA, p->rhsA, p->lhsB, p->rhsB);
      if (!c) {
        ag_db_crv(&crv);
        ag_error_hook(AG_ERR_ZERO_FIT, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
        return made;
      }
      if (!work->cseg0) work->cseg0 = c;
      made++;
    }
    p = p->next;
  } while (p && p != work->pseg0);
  return made;
}
