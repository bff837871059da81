/* ag_fit_cnc.cpp: the curves of one branch of an analytic face/face
 * intersection.  The branch is known through three callbacks of one
 * parameter: its point and tangent in space and its (u,v) point and
 * direction on each face.  It becomes a 3D curve of conic-shaped rational
 * cubics and one parameter curve per face, a straight line or rational
 * quadratic conic pieces in (u,v), refined by halving until each
 * parameter curve's image meets the branch within the tolerance at the
 * middle of every half.
 *
 * The 3D curve is parameterised by chord length, as its fitter makes it;
 * the parameter curves by the branch parameter, negated when the branch
 * runs backwards (t1 < t0) so that their knots still increase. */
#include <math.h>

#include "ag_cubseg_int.h"

namespace {

/* Refinement is on at load. */
int s_refine = 1;

/* A callback with a flag that keeps its first failure: the fitters call
 * the 3D callback without looking at its answer. */
struct Probe {
  AG_PCRV_EVAL_FN fn;
  void *data;
  int failed;
};

int probe_eval(double t, void *data, double *P, double *T) {
  Probe *p = static_cast<Probe *>(data);
  const int r = p->fn(t, p->data, P, T);
  if (r) p->failed = 1;
  return r;
}

/* Evaluates a callback at t into P and, with T, the unit direction
 * (negated backwards) over dim coordinates: 0; 1 a callback failure,
 * 2 a direction too short to normalise. */
int eval_at(Probe *p, double t, int dim, double *P, double *T, int backwards) {
  double X[3] = {0, 0, 0}, D[3] = {0, 0, 0};
  if (probe_eval(t, p, X, T ? D : nullptr)) return 1;
  for (int c = 0; c < dim; c++) P[c] = X[c];
  if (!T) return 0;
  if (backwards) ag_v_neg(D, D, dim);
  if (ag_v_unit(D, dim) != 1) return 2;
  for (int c = 0; c < dim; c++) T[c] = D[c];
  return 0;
}

/* Face k's view of a pointer set: its parameters and (u,v) fields. */
AG_PQD_CTX face_view(const AG_CUBSEG *rec, int k) {
  AG_PQD_CTX v = {};
  if (k == 0)
    ag_pqd_fill(rec->t0, rec->tm, rec->t1, rec->uvA0, rec->dA0, rec->uvAm, rec->dAm, rec->uvA1,
                rec->dA1, &v);
  else
    ag_pqd_fill(rec->t0, rec->tm, rec->t1, rec->uvB0, rec->dB0, rec->uvBm, rec->dBm, rec->uvB1,
                rec->dB1, &v);
  return v;
}

/* The branch parameter as a parameter-curve parameter. */
double pc_param(double t, int backwards) { return backwards ? -t : t; }

/* The arguments of the refinement that stay the same at every level. */
struct Branch {
  Probe *cb[3];       /* 3D, face A, face B */
  AG_SPLINE *crv[3];  /* 3D curve, parameter curves A and B */
  AG_FIT_CNC_CHECK *check;
  int backwards;
};

int refine(int depth, double ta, double tb, double tm, Branch *br, int pass[3],
           AG_PCRV_SEG *seg3, AG_CUBSEG *rec, int *status);

}  // namespace

void ag_fit_cnc_refine_set(int on) { s_refine = on ? 1 : 0; }
int ag_fit_cnc_refine(void) { return s_refine; }

AG_SPLINE *ag_fit_cnc_is_line(const double *uv0, const double *d0, const double *uv1,
                              const double *d1, double t0, double t1, double tol, int dim,
                              int *status) {
  if (dim < 1 || dim > 3) return nullptr;
  double a[3], b[3], c[3];
  for (int i = 0; i < dim; i++) {
    a[i] = d0[i];
    b[i] = d1[i];
    c[i] = uv1[i] - uv0[i];
  }
  if (ag_v_unit(a, dim) != 1 || ag_v_unit(b, dim) != 1) {
    *status = 1;
    return nullptr;
  }
  if (fabs(1.0 - ag_v_dot(a, b, dim)) >= tol) return nullptr;
  if (ag_v_unit(c, dim) != 1) return nullptr;
  const double ac = ag_v_dot(a, c, dim);
  if (!(fabs(1.0 - ac) < tol || fabs(1.0 + ac) < tol)) return nullptr;
  return ag_bld_line_bs_t(t0, t1, uv0, uv1, dim);
}

AG_SPLINE *ag_fit_cnc_pcrv(int k, int *line, AG_CUBSEG *rec, int *status) {
  const AG_PQD_CTX f = face_view(rec, k);
  *line = 0;
  const double s0 = *f.t0, s1 = *f.t1;
  int st = 0;
  AG_SPLINE *bs = ag_fit_cnc_is_line(f.uv0, f.d0, f.uv1, f.d1, s0, s1, 1e-10, 2, &st);
  if (st) {
    *status = st;
    return nullptr;
  }
  if (bs) {
    *line = 1;
    return bs;
  }
  double apex[2], w = 1.0;
  ag_conic_fit(f.uv0, f.d0, f.uvm, f.uv1, f.d1, apex, &w, status);
  if (*status) return nullptr;
  bs = ag_bld_conic_bs(f.uv0, apex, f.uv1, w, &s0, &s1, 2, -1);
  if (!bs) *status = 1;
  return bs;
}

void ag_fit_cnc_check_rec(AG_FACE *faceA, AG_FACE *faceB, double ntol, double tol,
                          AG_FIT_CNC_CHECK *check) {
  for (int i = 0; i < 3; i++) {
    check->tol[i] = tol;
    check->err2[i] = 0.0;
  }
  check->ntol = ntol;
  check->tol2 = tol * tol;
  check->faceA = faceA;
  check->faceB = faceB;
}

int ag_fit_cnc_pcrv_seg(int k, int check_flag, AG_SPLINE *pcrv, AG_CUBSEG *first,
                        AG_CUBSEG *second, AG_FACE *face, AG_FIT_CNC_CHECK *check,
                        int backwards, int *status) {
  AG_CNODE *const K = pcrv->node;
  if (check_flag) {
    double e2[2];
    int ok = 1;
    for (int h = 0; h < 2 && ok; h++) {
      AG_CUBSEG *half = h ? second : first;
      double t = pc_param(*half->tm, backwards), uv[2], X[3];
      const int r = ag_x_pebs_pln_newton(face->srf, pcrv, &t, half->Pm, half->Tm, uv, X,
                                         check->ntol);
      pcrv->node = K;
      if (r <= 0) {
        ag_error_hook(AG_ERR_FIT_CNC_SEG, 1, AG_ERR_CATEGORY_ALT, AG_ERR_SEVERE, status);
        if (!*status) *status = AG_ERR_FIT_CNC_SEG;
        return 0;
      }
      e2[h] = ag_v_dist2(X, half->Pm, 3);
      ok = e2[h] < check->tol2;
    }
    if (ok) {
      ag_bs_changed(pcrv);
      for (double e : e2)
        if (e > check->err2[k + 1]) check->err2[k + 1] = e;
      return 1;
    }
  }
  // Split the conic piece at the branch's middle: a conic for each half,
  // the piece's inner node taking the second's apex.
  AG_CNODE *const K1 = K ? K->next : nullptr;
  if (!K1 || !K1->next) {
    *status = 1;
    return 0;
  }
  const AG_PQD_CTX a = face_view(first, k), b = face_view(second, k);
  double qa[2], qb[2], wa = 1.0, wb = 1.0;
  ag_conic_fit(a.uv0, a.d0, a.uvm, a.uv1, a.d1, qa, &wa, status);
  if (!*status) ag_conic_fit(b.uv0, b.d0, b.uvm, b.uv1, b.d1, qb, &wb, status);
  if (*status) return 0;
  const double *pts[2] = {qa, a.uv1};
  const double wts[2] = {wa, 1.0};
  if (!ag_cubseg_link_nodes(pcrv, K, pc_param(*first->t1, backwards), 2, pts, wts)) {
    *status = 1;
    return 0;
  }
  pcrv->n += 2;
  ag_cubseg_set_cp(pcrv, K1, qb, wb);
  ag_bs_changed(pcrv);
  pcrv->node = K;
  return 0;
}

namespace {

int refine(int depth, double ta, double tb, double tm, Branch *br, int pass[3],
           AG_PCRV_SEG *seg3, AG_CUBSEG *rec, int *status) {
  // The middles of the two halves live here.
  double Pm[2][3], Tm[2][3], uvAm[2][2], dAm[2][2], uvBm[2][2], dBm[2][2], tq[2];
  AG_CUBSEG half[2];
  ag_cubseg_copy(rec, &half[0], &half[1]);
  for (int h = 0; h < 2; h++)
    ag_cubseg_init7(Pm[h], Tm[h], uvAm[h], dAm[h], uvBm[h], dBm[h], &tq[h], &half[h]);
  tq[0] = 0.5 * (ta + tm);
  tq[1] = 0.5 * (tm + tb);

  // The 3D curve: refit by halves until it passes, then only looked up.
  AG_SPLINE *crv = br->crv[0];
  AG_CNODE *const K3 = crv->node, *const K3n = K3 ? K3->next : nullptr;
  AG_PCRV_SEG s3[2];
  ag_pcrv_fit_halves(seg3, &s3[0], &s3[1]);
  int split3 = 0;
  if (pass[0]) {
    for (int h = 0; h < 2; h++) {
      const int e = eval_at(br->cb[0], tq[h], 3, Pm[h], Tm[h], br->backwards);
      if (e) {
        *status = e;
        return 0;
      }
    }
  } else {
    int err = 0;
    const int ok = ag_pcrv_fit_conic_rec(ta, tb, probe_eval, br->cb[0], br->check->tol[0], tm,
                                         tq, seg3->state, &s3[0], &s3[1], crv, &err);
    if (br->cb[0]->failed || err == 1 || err == 2 || err == 4) {
      *status = 1;
      return 0;
    }
    pass[0] = ok;
    split3 = !ok;
    for (int h = 0; h < 2; h++) {
      ag_v_copy(s3[h].Pm, Pm[h], 3);
      ag_v_copy(s3[h].Tm, Tm[h], 3);
    }
  }

  // Both faces at the halves' middles.
  for (int h = 0; h < 2; h++) {
    int e = eval_at(br->cb[1], tq[h], 2, uvAm[h], dAm[h], br->backwards);
    if (!e) e = eval_at(br->cb[2], tq[h], 2, uvBm[h], dBm[h], br->backwards);
    if (e) {
      *status = e;
      return 0;
    }
  }

  // The parameter curves: a curve that passed (or is straight) stays.
  AG_CNODE *Kp[2] = {nullptr, nullptr}, *Kpn[2] = {nullptr, nullptr};
  int splitp[2] = {0, 0};
  for (int k = 0; k < 2; k++) {
    if (pass[k + 1]) continue;
    AG_SPLINE *pc = br->crv[k + 1];
    Kp[k] = pc->node;
    Kpn[k] = Kp[k] ? Kp[k]->next : nullptr;
    AG_FACE *face = k ? br->check->faceB : br->check->faceA;
    pass[k + 1] = ag_fit_cnc_pcrv_seg(k, 1, pc, &half[0], &half[1], face, br->check,
                                      br->backwards, status);
    if (*status) return 0;
    splitp[k] = !pass[k + 1];
  }
  if (pass[0] && pass[1] && pass[2]) return 1;
  if (depth >= AG_CUBSEG_MAX_DEPTH) return 1;

  // Halves: each curve's cursor at the start of the half.
  for (int h = 0; h < 2; h++) {
    int p[3] = {pass[0], pass[1], pass[2]};
    if (split3) crv->node = h ? K3n->prev : K3;
    for (int k = 0; k < 2; k++)
      if (splitp[k]) br->crv[k + 1]->node = h ? Kpn[k]->prev : Kp[k];
    const double a = h ? tm : ta, b = h ? tb : tm;
    if (!refine(depth + 1, a, b, tq[h], br, p, &s3[h], &half[h], status)) return 0;
  }
  return 1;
}

}  // namespace

int ag_fit_cnc_rec(double ta, double tb, double tm, AG_PCRV_EVAL_FN f3, void *d3,
                   AG_PCRV_EVAL_FN fa, void *da, AG_PCRV_EVAL_FN fb, void *db,
                   AG_SPLINE *crvs[3], int pass[3], AG_PCRV_SEG *seg3,
                   AG_FIT_CNC_CHECK *check, AG_CUBSEG *rec, int *status) {
  Probe p3 = {f3, d3, 0}, pa = {fa, da, 0}, pb = {fb, db, 0};
  Branch br = {{&p3, &pa, &pb}, {crvs[0], crvs[1], crvs[2]}, check, tb < ta};
  for (AG_SPLINE *c : br.crv)
    if (!c) {
      *status = 1;
      return 0;
    }
  return refine(0, ta, tb, tm, &br, pass, seg3, rec, status);
}

int ag_fit_cnc_branch(double t0, double t1, AG_PCRV_EVAL_FN f3, void *d3, AG_PCRV_EVAL_FN fa,
                      void *da, AG_PCRV_EVAL_FN fb, void *db, AG_SPLINE **crv,
                      AG_SPLINE **pcrvA, AG_SPLINE **pcrvB, AG_FACE *faceA, AG_FACE *faceB,
                      double tol, int *status) {
  *crv = *pcrvA = *pcrvB = nullptr;
  if (!f3 || !fa || !fb || !faceA || !faceB || !faceA->srf || !faceB->srf || t0 == t1) {
    *status = 1;
    return 1;
  }
  const int backwards = t1 < t0;
  const int was_rev = ag_pcrv_fit_rev();
  ag_pcrv_fit_rev_set(backwards);

  // The branch record: ends, middle and the parameter range.
  double P[3][3], T[3][3], uvA[3][2], dA[3][2], uvB[3][2], dB[3][2], t[3] = {t0, 0.0, t1};
  AG_CUBSEG rec = {};
  rec.P0 = P[0], rec.Pm = P[1], rec.P1 = P[2];
  rec.T0 = T[0], rec.Tm = T[1], rec.T1 = T[2];
  rec.uvA0 = uvA[0], rec.uvAm = uvA[1], rec.uvA1 = uvA[2];
  rec.dA0 = dA[0], rec.dAm = dA[1], rec.dA1 = dA[2];
  rec.uvB0 = uvB[0], rec.uvBm = uvB[1], rec.uvB1 = uvB[2];
  rec.dB0 = dB[0], rec.dBm = dB[1], rec.dB1 = dB[2];
  Probe p3 = {f3, d3, 0}, pa = {fa, da, 0}, pb = {fb, db, 0};
  int e = 0;
  for (int i = 0; i < 3 && !e; i += 2) {
    e = eval_at(&p3, t[i], 3, P[i], T[i], backwards);
    if (!e) e = eval_at(&pa, t[i], 2, uvA[i], dA[i], backwards);
    if (!e) e = eval_at(&pb, t[i], 2, uvB[i], dB[i], backwards);
  }
  if (!e) {
    ag_uv_snap_domain(faceA->srf, uvA[0], dA[0], uvA[2], dA[2]);
    ag_uv_snap_domain(faceB->srf, uvB[0], dB[0], uvB[2], dB[2]);
  }

  // The 3D curve, which finds the middle.
  AG_PCRV_SEG seg3 = {};
  if (!e) {
    ag_v_copy(P[0], seg3.P0, 3);
    ag_v_copy(T[0], seg3.T0, 3);
    ag_v_copy(P[2], seg3.P1, 3);
    ag_v_copy(T[2], seg3.T1, 3);
    int err = 0;
    *crv = ag_pcrv_fit_conic_seg(t0, t1, probe_eval, &p3, tol, &t[1], &seg3, &err);
    if (p3.failed || !*crv) e = 1;
  }
  if (!e) {
    ag_v_copy(seg3.Pm, P[1], 3);
    ag_v_copy(seg3.Tm, T[1], 3);
    e = eval_at(&pa, t[1], 2, uvA[1], dA[1], backwards);
    if (!e) e = eval_at(&pb, t[1], 2, uvB[1], dB[1], backwards);
  }

  // The parameter curves over the branch parameter.
  int line[2] = {0, 0};
  if (!e) {
    double s[3] = {pc_param(t0, backwards), pc_param(t[1], backwards), pc_param(t1, backwards)};
    rec.t0 = &s[0], rec.tm = &s[1], rec.t1 = &s[2];
    int st = 0;
    *pcrvA = ag_fit_cnc_pcrv(0, &line[0], &rec, &st);
    if (!st) *pcrvB = ag_fit_cnc_pcrv(1, &line[1], &rec, &st);
    e = st;
  }
  rec.t0 = &t[0], rec.tm = &t[1], rec.t1 = &t[2];

  // Halving until all three meet the branch.
  if (!e && s_refine) {
    AG_FIT_CNC_CHECK check;
    ag_fit_cnc_check_rec(faceA, faceB, AG_CUBSEG_NEWTON_TOL, tol, &check);
    AG_SPLINE *crvs[3] = {*crv, *pcrvA, *pcrvB};
    int pass[3] = {0, line[0], line[1]};
    for (AG_SPLINE *c : crvs) c->node = c->node0;
    int st = 0;
    ag_fit_cnc_rec(t0, t1, t[1], f3, d3, fa, da, fb, db, crvs, pass, &seg3, &check, &rec, &st);
    for (AG_SPLINE *c : crvs) c->node = c->node0;
    e = st;
  }
  ag_pcrv_fit_rev_set(was_rev);
  if (e) {
    if (!*status) *status = e;
    return 1;
  }
  ag_bs_changed(*crv);
  return 0;
}
