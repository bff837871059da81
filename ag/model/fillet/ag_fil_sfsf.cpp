/* ag_fil_sfsf.cpp: the rolling-ball fillet of two surfaces from their
 * offsets: the centre curve traced by the surface/surface engine into
 * segments of centre-curve points, the true middle of a span found by
 * Newton steps on both offsets within the span's section plane, the
 * circular cross-section of the ball, the span records with their shape
 * codes, and the finishing of the fillet surfaces.  The fitting of the
 * spans into curves and surfaces is in ag_fil_fit.cpp. */
#include <math.h>

#include "ag/ag_fil_sfsf.h"
#include "ag/ag_ssx.h"

/* ------------------------------------------------------------------------
 * Reports
 * ------------------------------------------------------------------------ */

/* The warning of a middle that did not converge: reported, then the
 * status word cleared. */
static void fil_warn(int *status) {
  ag_error_hook(AG_ERR_FIL_MID, 1, AG_ERR_CATEGORY_ALT, AG_ERR_MILD, status);
  *status = 0;
}

static int fil_fail(int *status) {
  ag_error_hook(AG_ERR_FIL_MID, 2, AG_ERR_CATEGORY_ALT, AG_ERR_SEVERE, status);
  if (!*status) *status = AG_ERR_FIL_MID;
  return -1;
}

/* ------------------------------------------------------------------------
 * The cross-section arc
 * ------------------------------------------------------------------------ */

int ag_fil_xsec_arc(const double *PA, const double *PB, const double *K, const double *dPA,
                    const double *dPB, const double *dK, double *M, double *dM, double *w) {
  double a[3], b[3];
  ag_v_sub(PA, K, a, 3);
  ag_v_sub(PB, K, b, 3);
  const double aa = ag_v_dot(a, a, 3), bb = ag_v_dot(b, b, 3), ab = ag_v_dot(a, b, 3);
  const double D = aa * bb - ab * ab;
  const bool derivs = dPA && dPB && dK && dM;
  if (fabs(D) > ag_mach_eps * ab * ab && ab <= aa && bb >= ab) {
    const double na = bb * (aa - ab), nb = aa * (bb - ab);
    const double alpha = na / D, beta = nb / D;
    double R[3];  // M - K
    for (int i = 0; i < 3; i++) R[i] = alpha * a[i] + beta * b[i];
    const double m = ag_v_dot(R, R, 3), sa = ag_v_dot(a, R, 3), sb = ag_v_dot(b, R, 3);
    const double k = 2 * (2 * m - aa - bb);
    double weight = 1;
    bool ok = true;
    if (fabs(2 * k) >= 1e-6) {
      const double q = 4 * (sa + sb - aa - bb);
      double disc = q * q - 4 * (2 * ab - aa - bb) * k;
      // A discriminant just below zero is rounding of an exact zero;
      // anything further below is no arc of this triangle.
      if (disc < 0 && disc > -ag_mach_eps * q * q) disc = 0;
      if (disc < 0) ok = false;
      else weight = (sqrt(disc) - q) / fabs(2 * k);
      if (ok && !(weight > 0 && isfinite(weight))) ok = false;
    }
    if (ok) {
      ag_v_add(K, R, M, 3);
      *w = weight;
      if (derivs) {
        double da[3], db[3];
        ag_v_sub(dPA, dK, da, 3);
        ag_v_sub(dPB, dK, db, 3);
        const double aa1 = 2 * ag_v_dot(a, da, 3), bb1 = 2 * ag_v_dot(b, db, 3);
        const double ab1 = ag_v_dot(da, b, 3) + ag_v_dot(a, db, 3);
        const double D1 = aa1 * bb + aa * bb1 - 2 * ab * ab1;
        const double na1 = bb1 * (aa - ab) + bb * (aa1 - ab1);
        const double nb1 = aa1 * (bb - ab) + aa * (bb1 - ab1);
        const double alpha1 = (na1 * D - na * D1) / (D * D);
        const double beta1 = (nb1 * D - nb * D1) / (D * D);
        for (int i = 0; i < 3; i++)
          dM[i] = dK[i] + alpha * da[i] + alpha1 * a[i] + beta * db[i] + beta1 * b[i];
      }
      return 1;
    }
  }
  ag_v_mid(PA, PB, M, 3);
  *w = 1;
  if (derivs) ag_v_comb(0.5, dPA, 0.5, dPB, dM, 3);
  return 2;
}

/* ------------------------------------------------------------------------
 * Centre-curve points
 * ------------------------------------------------------------------------ */

/* The rail point R and unit rail tangent T on srf at uv along duv: 0, or
 * -1 for a failed evaluation or a tangent shorter than sqrt(eps) (tol). */
static int fil_rail(AG_SURFACE *srf, const double *uv, const double *duv, double tol, double *R,
                    double *T) {
  double Su[3], Sv[3], D[3];
  if (ag_eval2_1(uv[0], uv[1], srf, R, Su, Sv) < 0) return -1;
  for (int i = 0; i < 3; i++) D[i] = duv[0] * Su[i] + duv[1] * Sv[i];
  return ag_v_unit_tol(D, T, 3, tol) ? 0 : -1;
}

int ag_fil_pt_from_end(const AG_FIL_CTX *pair, const AG_SSX_END *e, AG_FIL_PT *pt) {
  AG_FIL_PT *next = pt->next, *prev = pt->prev;
  *pt = AG_FIL_PT{};
  pt->next = next;
  pt->prev = prev;
  pt->id = e->id;
  pt->branch = e->branch;
  pt->end = e->code;
  ag_v_copy(e->P, pt->K, 3);
  ag_v_copy(e->T, pt->TK, 3);
  pt->flag = e->flag;
  ag_v_copy(e->A.uv, pt->uvA, 2);
  ag_v_copy(e->A.duv, pt->duvA, 2);
  ag_v_copy(e->B.uv, pt->uvB, 2);
  ag_v_copy(e->B.duv, pt->duvB, 2);
  const int wa[7] = {e->A.bnd, e->A.dir, e->A.lhs, e->A.rhs, 0, 0, 0};
  const int wb[6] = {e->B.bnd, e->B.dir, e->B.lhs, e->B.rhs, 0, 0};
  for (int i = 0; i < 7; i++) pt->wordsA[i] = wa[i];
  for (int i = 0; i < 6; i++) pt->wordsB[i] = wb[i];
  if (fil_rail(pair->srf_a, pt->uvA, pt->duvA, ag_mach_eps10, pt->RA, pt->TA) != 0) return -1;
  if (fil_rail(pair->srf_b, pt->uvB, pt->duvB, ag_mach_eps10, pt->RB, pt->TB) != 0) return -1;
  return 0;
}

/* ------------------------------------------------------------------------
 * True middle data
 * ------------------------------------------------------------------------ */

/* The point, partials and unit normal of srf at uv: 0, or -1. */
static int fil_eval_nrm(AG_SURFACE *srf, const double *uv, double *S, double *Su, double *Sv,
                        double *N) {
  if (ag_eval2_1(uv[0], uv[1], srf, S, Su, Sv) < 0) return -1;
  ag_v_cross(Su, Sv, N);
  return ag_v_unit_tol(N, N, 3, ag_mach_eps10) ? 0 : -1;
}

/* Fills mid from the (u, v) on both offsets and the centre X (null: the
 * midpoint of the two offset points): 0, or -1 (parallel normals, a
 * direction or rail that cannot be had). */
static int fil_mid_fill(const AG_FIL_CTX *pair, const AG_FIL_PT *p0, const AG_FIL_PT *p1,
                        const double *uvA, const double *uvB, const double *X, AG_FIL_PT *mid,
                        int *status) {
  double SA[3], SuA[3], SvA[3], NA[3], SB[3], SuB[3], SvB[3], NB[3];
  if (fil_eval_nrm(pair->off_a, uvA, SA, SuA, SvA, NA) != 0 ||
      fil_eval_nrm(pair->off_b, uvB, SB, SuB, SvB, NB) != 0)
    return -1;
  AG_FIL_PT *next = mid->next, *prev = mid->prev;
  *mid = AG_FIL_PT{};
  mid->next = next;
  mid->prev = prev;
  if (X) ag_v_copy(X, mid->K, 3);
  else ag_v_mid(SA, SB, mid->K, 3);
  double T[3];
  ag_v_cross(NB, NA, T);
  if (!ag_v_unit_tol(T, mid->TK, 3, ag_mach_eps_sqrt)) return -1;
  double along[3];
  ag_v_add(p0->TK, p1->TK, along, 3);
  if (ag_v_dot(mid->TK, along, 3) < 0) ag_v_neg(mid->TK, mid->TK, 3);
  ag_v_copy(uvA, mid->uvA, 2);
  ag_v_copy(uvB, mid->uvB, 2);
  int st = 0;
  ag_ssx_set_dir(mid->TK, SuA, SvA, mid->duvA, &st);
  if (!st) ag_ssx_set_dir(mid->TK, SuB, SvB, mid->duvB, &st);
  if (st) {
    *status = st;
    return -1;
  }
  if (fil_rail(pair->srf_a, uvA, mid->duvA, ag_mach_eps_sqrt, mid->RA, mid->TA) != 0 ||
      fil_rail(pair->srf_b, uvB, mid->duvB, ag_mach_eps_sqrt, mid->RB, mid->TB) != 0)
    return -1;
  return 0;
}

int ag_fil_mid_data(const AG_FIL_CTX *pair, const AG_FIL_PT *p0, const AG_FIL_PT *p1,
                    const double *M, const double *N, AG_FIL_PT *mid, int *status) {
  double f = 0.5;
  for (int attempt = 0; attempt < 4; attempt++, f *= 0.5) {
    double uvA[2], uvB[2], S[2][3], Su[2][3], Sv[2][3], Nr[2][3], X[3];
    ag_uv_cubic_pt(f, p0->uvA, p0->duvA, p1->uvA, p1->duvA, uvA);
    ag_uv_cubic_pt(f, p0->uvB, p0->duvB, p1->uvB, p1->duvB, uvB);
    AG_SRFD A = {pair->off_a, uvA, S[0], Su[0], Sv[0], Nr[0], nullptr, nullptr};
    AG_SRFD B = {pair->off_b, uvB, S[1], Su[1], Sv[1], Nr[1], nullptr, nullptr};
    const int r = ag_srfsrf_newton(&A, &B, M, N, X, AG_FIL_DIST_TOL);
    if (r > 0) {
      if (fil_mid_fill(pair, p0, p1, uvA, uvB, X, mid, status) != 0) return fil_fail(status);
      return 0;
    }
    if (r == 0) {
      // No convergence: the span is taken as predicted at its middle.
      fil_warn(status);
      ag_uv_cubic_pt(0.5, p0->uvA, p0->duvA, p1->uvA, p1->duvA, uvA);
      ag_uv_cubic_pt(0.5, p0->uvB, p0->duvB, p1->uvB, p1->duvB, uvB);
      if (fil_mid_fill(pair, p0, p1, uvA, uvB, nullptr, mid, status) != 0)
        return fil_fail(status);
      return 1;
    }
  }
  return fil_fail(status);
}

/* ------------------------------------------------------------------------
 * Span records
 * ------------------------------------------------------------------------ */

static void fil_crv_set(AG_FIL_SPAN_CRV *c, const double *P0, const double *T0, const double *P1,
                        const double *T1, const double *Pm, const double *Tm, int dim) {
  *c = AG_FIL_SPAN_CRV{};
  ag_v_copy(P0, c->P0, dim);
  ag_v_copy(T0, c->T0, dim);
  ag_v_copy(P1, c->P1, dim);
  ag_v_copy(T1, c->T1, dim);
  ag_v_copy(Pm, c->Pm, dim);
  ag_v_copy(Tm, c->Tm, dim);
}

/* The shape code of a 3D span curve under tol. */
static int fil_shape3(AG_FIL_SPAN_CRV *c, double tol) {
  double tm = 0, t0 = 0, t1 = 1;
  AG_CUBSEG rec = {};
  rec.P0 = c->P0, rec.Pm = c->Pm, rec.P1 = c->P1;
  rec.T0 = c->T0, rec.Tm = c->Tm, rec.T1 = c->T1;
  rec.t0 = &t0, rec.tm = &tm, rec.t1 = &t1;
  if (ag_cubseg_degen(&rec, tol)) return 1;
  double A[3], S[3], M[3], N[3];
  const int mode = ag_conic_apex(c->P0, c->T0, c->P1, c->T1, A, S);
  if (mode < 1 || !ag_conic_frame(c->P0, A, S, c->P1, mode, M, N)) return 0;
  double a = 0.5, s = 0.5;
  int found = mode == 1 ? ag_pt_in_tri(c->P0, A, c->P1, c->Pm, &a) : 0;
  if (!found) found = ag_conic_param(A, S, mode, M, c->Pm, tol, &a, &s);
  return found ? mode + 1 : 0;
}

/* The heights above the chord's foot of Pm of the end tangent lines (h0,
 * h1) and of Pm (hm) of a 2D span curve: 1, or 0 for a chord too short or
 * an end direction along the chord's normal. */
static int fil_heights2(const AG_FIL_SPAN_CRV *c, double *h0, double *h1, double *hm) {
  double u[2];
  ag_v_sub(c->P1, c->P0, u, 2);
  if (!ag_v_unit_tol(u, u, 2, ag_mach_eps10)) return 0;
  const double n[2] = {-u[1], u[0]};
  double F[2], d[2];
  const double x = ag_v_dot_diff(c->Pm, c->P0, u, 2);
  for (int i = 0; i < 2; i++) F[i] = c->P0[i] + x * u[i];
  const double *ends[2] = {c->P0, c->P1}, *dirs[2] = {c->T0, c->T1};
  double *h[2] = {h0, h1};
  for (int k = 0; k < 2; k++) {
    const double nd = ag_v_dot(n, dirs[k], 2), q = 1 - nd * nd;
    if (fabs(q) <= ag_mach_eps_sqrt) return 0;
    ag_v_sub(F, ends[k], d, 2);
    *h[k] = ag_v_dot(d, dirs[k], 2) * nd / q;
  }
  ag_v_sub(c->Pm, F, d, 2);
  *hm = ag_v_dot(d, n, 2);
  return 1;
}

int ag_fil_shape2(const AG_FIL_SPAN_CRV *c) {
  double h0, h1, hm;
  if (!fil_heights2(c, &h0, &h1, &hm)) return 0;
  if (fabs(h0) < 1e-4 && fabs(h1) < 1e-4 && fabs(hm) < 1e-4) return 1;
  const double lo = 1e-5, gap = 1e-6;
  if (h0 > lo && h1 > lo && hm > gap && hm < fmin(h0, h1) - gap) return 2;
  if (h0 < -lo && h1 < -lo && hm < -gap && hm > fmax(h0, h1) + gap) return 2;
  return 0;
}

/* Fills the five curves of span from p0, the middle and p1. */
static void fil_span_crvs(const AG_FIL_PT *p0, const AG_FIL_PT *m, const AG_FIL_PT *p1,
                          AG_FIL_SPAN *span) {
  fil_crv_set(&span->crv[0], p0->K, p0->TK, p1->K, p1->TK, m->K, m->TK, 3);
  fil_crv_set(&span->crv[1], p0->RA, p0->TA, p1->RA, p1->TA, m->RA, m->TA, 3);
  fil_crv_set(&span->crv[2], p0->RB, p0->TB, p1->RB, p1->TB, m->RB, m->TB, 3);
  fil_crv_set(&span->crv[3], p0->uvA, p0->duvA, p1->uvA, p1->duvA, m->uvA, m->duvA, 2);
  fil_crv_set(&span->crv[4], p0->uvB, p0->duvB, p1->uvB, p1->duvB, m->uvB, m->duvB, 2);
}

void ag_fil_span_shapes(AG_FIL_SPAN *span, double tol) {
  for (int c = 0; c < 3; c++) span->crv[c].shape = fil_shape3(&span->crv[c], tol);
  for (int c = 3; c < AG_FIL_NCRV; c++) span->crv[c].shape = ag_fil_shape2(&span->crv[c]);
}

void ag_fil_span_set(const AG_FIL_PT *p0, const AG_FIL_PT *m, const AG_FIL_PT *p1, double t0,
                     double t1, double tol, AG_FIL_SPAN *span) {
  fil_span_crvs(p0, m, p1, span);
  span->t0 = t0;
  span->t1 = t1;
  span->tm = 0.5 * (t0 + t1);
  ag_fil_span_shapes(span, tol);
}

/* The section plane of the span's centre conic: 1, or 0 for a chord
 * shorter than machine epsilon. */
int ag_fil_span_plane(const AG_FIL_PT *p0, const AG_FIL_PT *p1, double *M, double *N) {
  double A[3], S[3];
  const int mode = ag_conic_apex(p0->K, p0->TK, p1->K, p1->TK, A, S);
  return ag_conic_frame(p0->K, A, S, p1->K, mode, M, N);
}

int ag_fil_span_fill(const AG_FIL_CTX *pair, const AG_FIL_PT *p0, const AG_FIL_PT *p1, double t0,
                     AG_FIL_SPAN *span, AG_FIL_PT *mid, int *status) {
  double M[3], N[3];
  if (!ag_fil_span_plane(p0, p1, M, N)) return fil_fail(status);
  const int r = ag_fil_mid_data(pair, p0, p1, M, N, mid, status);
  if (r < 0) return -1;
  const double t1 = t0 + ag_v_dist(p0->K, mid->K, 3) + ag_v_dist(mid->K, p1->K, 3);
  ag_fil_span_set(p0, mid, p1, t0, t1, pair->ftol, span);
  return r;
}

/* ------------------------------------------------------------------------
 * Tracing
 * ------------------------------------------------------------------------ */

/* Appends a copy of e's point to the ring *ring: the node, or null. */
static AG_FIL_PT *fil_pt_append(const AG_FIL_CTX *pair, const AG_SSX_END *e, AG_FIL_PT **ring,
                                int *bad) {
  AG_FIL_PT *pt = (AG_FIL_PT *)ag_mem_zalloc(sizeof(AG_FIL_PT));
  if (!pt) return nullptr;
  if (*ring) {
    pt->next = *ring;
    pt->prev = (*ring)->prev;
    (*ring)->prev->next = pt;
    (*ring)->prev = pt;
  } else {
    pt->next = pt->prev = pt;
    *ring = pt;
  }
  if (ag_fil_pt_from_end(pair, e, pt) != 0) *bad = 1;
  return pt;
}

/* 1 when q turns from p by more than half a degree in any of the centre
 * and rail tangents. */
static int fil_corner(const AG_FIL_PT *p, const AG_FIL_PT *q) {
  return ag_v_dot(p->TK, q->TK, 3) < AG_COS_HALF_DEG || ag_v_dot(p->TA, q->TA, 3) < AG_COS_HALF_DEG ||
         ag_v_dot(p->TB, q->TB, 3) < AG_COS_HALF_DEG;
}

/* Cuts seg's ring before its first corner into a new segment after it
 * (the same words): the new segment, null when none was cut; *oom on a
 * failed allocation. */
static AG_XOO_SEG *fil_cut_corner(AG_XOO_SEG *seg, int *oom) {
  AG_FIL_PT *head = seg->pt0, *tail = seg->pt1;
  for (AG_FIL_PT *p = head; p != tail; p = p->next) {
    AG_FIL_PT *q = p->next;
    if (q == head) break;
    if (p->id != q->id || p->end <= 0 || q->end >= 0 || !fil_corner(p, q)) continue;
    AG_XOO_SEG *n = ag_bld_xoo_seg(seg->next, q, tail, seg->words, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
    if (!n) {
      *oom = 1;
      return nullptr;
    }
    p->next = head;
    head->prev = p;
    tail->next = q;
    q->prev = tail;
    seg->pt1 = p;
    return n;
  }
  return nullptr;
}

int ag_fil_ssx(AG_FIL_CTX *pair, AG_XOO_SEG **segs, AG_SSX_WORK *work, AG_XSS_HEADER *xh,
               int *status) {
  if (!segs) segs = &pair->segs;
  const double tol = fmax(pair->xtol, AG_FIL_DIST_TOL);
  // The engine's records set up as its own driver sets them, on the
  // offsets.
  AG_XSS_3D_HEADER offsets = {};
  offsets.srfA = pair->off_a;
  offsets.srfB = pair->off_b;
  offsets.ftol = pair->ftol;
  ag_xss_setup(&offsets, tol, work, xh);
  int counter = 1;
  if (!ag_srf_box_ovlp(work->srfA, work->srfB, tol)) return 0;
  ag_xss_subdivide(work->srfA, work->srfB, nullptr, tol, &work->treeA, &work->treeB, status);
  if (*status || !work->treeA || !work->treeB) return 0;
  ag_ssx_step1(work, tol, status);
  ag_xss_free_stack(&work->xcache);
  ag_ssx_step2(work, xh, tol, &counter, status);
  ag_ssx_step3(work, tol, &counter, status);
  ag_ssx_step4(work, xh, tol, &counter, status);
  if (*status || !xh->pseg0) return 0;
  AG_XSS_PSEG *chain = xh->pseg0;
  do {
    AG_SSX_END *first = ag_ssx_pseg_first(chain), *last = ag_ssx_pseg_last(chain);
    AG_FIL_PT *ring = nullptr;
    int bad = 0;
    for (AG_SSX_END *e = first; e; e = e->next) {
      if (!fil_pt_append(pair, e, &ring, &bad)) {
        bad = 2;
        break;
      }
      if (e == last || e->next == first) break;
    }
    AG_XOO_SEG *seg = nullptr;
    if (ring && bad != 2) {
      const int words[4] = {chain->lhsA, chain->rhsA, chain->lhsB, chain->rhsB};
      seg = ag_bld_xoo_seg(*segs, ring, ring->prev, words, nullptr, nullptr, nullptr, nullptr,
                           nullptr);
    }
    if (!seg) {
      // Free the point ring we could not hand over.
      for (AG_FIL_PT *p = ring; p;) {
        AG_FIL_PT *n = p->next == ring ? nullptr : p->next;
        ag_mem_free(&p);
        p = n;
      }
      *status = AG_SSX_NO_MEMORY;
      return -1;
    }
    if (!*segs) *segs = seg;
    if (bad) {
      *status = AG_ERR_FIL_MID;
      return fil_fail(status);
    }
    int oom = 0;
    for (AG_XOO_SEG *s = seg; s; s = fil_cut_corner(s, &oom)) {
    }
    if (oom) {
      *status = AG_SSX_NO_MEMORY;
      return -1;
    }
    chain = chain->next;
  } while (chain && chain != xh->pseg0);
  return 0;
}

/* ------------------------------------------------------------------------
 * Finishing the surfaces
 * ------------------------------------------------------------------------ */

int ag_fil_bld_srfs(AG_FIL_CTX *pair, int flip, int *status) {
  AG_XOO_SEG *seg = pair->segs;
  if (!seg) return 0;
  do {
    AG_SURFACE *srf = seg->srf;
    if (seg->pt0 && srf) {
      if (flip) {
        const int w = srf->dim + (srf->ratu || srf->ratv ? 1 : 0);
        for (AG_SNODE *c = srf->node0; c; c = c->unext) {
          AG_SNODE *far = c->vnext ? c->vnext->vnext : nullptr;
          if (!far || !c->Pw || !far->Pw) break;
          for (int i = 0; i < w; i++) {
            const double t = c->Pw[i];
            c->Pw[i] = far->Pw[i];
            far->Pw[i] = t;
          }
        }
      }
      if (ag_srf_box(srf) != 0) {
        *status = AG_ERR_FIL_MID;
        return -1;
      }
      ag_srf_set_props(srf);
      ag_srf_set_sing(srf);
      srf->node = srf->node0;
      const double L = ag_srf_avg_iso_len(srf, 1, 4);
      if (L > 0) ag_srf_reparam_v(srf, 0, L);
    }
    seg = seg->next;
  } while (seg && seg != pair->segs);
  return 0;
}
