/* ag_xcs_entry.cpp: the curve/surface intersection entry for analytic
 * surfaces.  Each Bezier span of the curve is composed with the surface's
 * implicit equation; the roots of the result (crossings) and of its
 * derivative (touching points), together with the span ends, become
 * points, and the side codes say where the curve lies on either side of
 * each point. */
#include <math.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag_xcs_sub.h"

/* The bounds lo, hi come within tol of the box in every coordinate; an
 * empty bound (lo above hi) says nothing and counts as near. */
static int bounds_near(const double *lo, const double *hi, const AG_MMBOX *box, double tol) {
  for (int k = 0; k < 3; k++)
    if (lo[k] > hi[k]) return 1;
  for (int k = 0; k < 3; k++)
    if (lo[k] > box->max[k] + tol || hi[k] < box->min[k] - tol) return 0;
  return 1;
}

/* The box of a one-span spline's control points (rational points divided
 * by their weights) comes within tol of the surface's box. */
static int span_near_srf(AG_SPLINE *span, AG_SURFACE *srf, double tol) {
  if (!srf->box && ag_srf_box(srf) < 0) return 1;
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  int i = 0;
  for (AG_CNODE *n = span->node0; n && i <= span->m; n = n->next, i++) {
    const double w = span->rat == -1 && n->Pw[3] != 0.0 ? n->Pw[3] : 1.0;
    for (int k = 0; k < 3; k++) {
      const double x = n->Pw[k] / w;
      lo[k] = x < lo[k] ? x : lo[k];
      hi[k] = x > hi[k] ? x : hi[k];
    }
  }
  return bounds_near(lo, hi, srf->box, tol);
}

/* Largest value of L below lim (or base when larger), smallest above. */
static double below_in(const double *L, int n, double lim, double base) {
  for (int i = 0; i < n; i++)
    if (L[i] < lim && L[i] > base) base = L[i];
  return base;
}
static double above_in(const double *L, int n, double lim, double base) {
  for (int i = 0; i < n; i++)
    if (L[i] > lim && L[i] < base) base = L[i];
  return base;
}

/* The code of a signed distance d; 2 when it is within eps (decided by the
 * caller). */
static int side_of(double d, double eps) { return d > eps ? 1 : d < -eps ? -1 : 2; }

/* Side code from the sign of N.D against the band e. */
static int nd_code(double nd, double e) { return nd < -e ? 1 : nd > e ? -1 : 0; }

void ag_xcs_classify(AG_CSXD **ring, double eps, AG_SPLINE *span, AG_SURFACE *srf,
                     const double *A, int nA, const double *B, int nB, int *flag) {
  double dom[2];
  if (!ring || !*ring || !span || !srf || ag_bs_domain(span, dom) < 0) return;
  const double ptol = ag_zero_10, e = ag_mach_eps_sqrt, t0 = dom[0], t1 = dom[1];
  nA = nA < 0 ? 0 : nA;
  nB = nB < 0 ? 0 : nB;
  const long failed = ag_eval_fail_count();
  AG_CSXD *first = *ring, *last = first->prev;
  for (AG_CSXD *p = first; p; p = p->next == first ? nullptr : p->next) {
    double X[3], T[3], Tu[3];
    if (ag_eval1_1(p->t, span, X, T) < 0) continue;
    for (int k = 0; k < 3; k++) Tu[k] = T[k];
    const double tl = ag_v_len(T, 3);
    int from_set = 0, to_set = 0;
    if (ag_v_unit(Tu, 3)) {
      const int f0 = p->from, g0 = p->to;
      p->from = p->to = AG_CSX_CURVE_END;
      ag_xcs_edge_codes(p, Tu, srf, 0);
      from_set = p->from == 2;
      to_set = p->to == 2;
      if (!from_set) p->from = f0;
      if (!to_set) p->to = g0;
    }
    /* A stalled tangent gives no usable step: the parameter tolerance
     * stands in for it. */
    const double step = tl < 10.0 * ag_mach_eps ? ptol : 1e-6 / tl;
    double N[3];
    const int have_n = ag_eval_srf_nrm(p->uv[0], p->uv[1], srf, N) >= 0;
    for (int side = 0; side < 2; side++) {
      if (side == 0 ? from_set : to_set) continue;
      int *code = side == 0 ? &p->from : &p->to;
      if (side == 0 ? p->t < t0 + ptol : p->t > t1 - ptol) {
        *code = AG_CSX_CURVE_END;
        continue;
      }
      double ts;
      AG_CSXD *q = nullptr;
      if (side == 0) {
        ts = below_in(B, nB, p->t - step, below_in(A, nA, p->t - step, t0));
        for (AG_CSXD *r = first; r != p && r->t < p->t - step;
             r = r->next == first ? p : r->next)
          if (r->t >= ts - ptol) ts = r->t, q = r;
      } else {
        ts = above_in(B, nB, p->t + step, above_in(A, nA, p->t + step, t1));
        for (AG_CSXD *r = last; r != p && r->t > p->t + step;
             r = r->prev == last ? p : r->prev)
          if (r->t < ts + ptol) ts = r->t, q = r;
      }
      double Y[3];
      int f = 0;
      if (ag_eval1_0(ts, span, Y) < 0) {
        *code = AG_CSX_WITHIN;
        continue;
      }
      double d = ag_d_pt_srf_spec(Y, srf, &f);
      if (f) {
        *flag = 1;
        *code = AG_CSX_WITHIN;
        continue;
      }
      if (q) d = d >= 0.0 ? q->dist : -q->dist;
      int c = side_of(d, eps);
      if (c == 2) {
        const double tend = side == 0 ? t0 : t1;
        AG_CSXD *endp = side == 0 ? first : last;
        if (fabs(ts - tend) >= ptol || !have_n) {
          c = AG_CSX_WITHIN;
        } else if (fabs(endp->t - tend) < ptol) {
          if (endp->dist <= eps) {
            c = AG_CSX_WITHIN;
          } else {
            const double *P0 = side == 0 ? endp->C : p->C, *P1 = side == 0 ? p->C : endp->C;
            double D[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
            c = nd_code(ag_v_dot(N, D, 3), 0.0);
            if (side == 1) c = -c;
          }
        } else {
          /* The sample away from p, seen from p. */
          const double sg = side == 0 ? 1.0 : -1.0;
          double D[3] = {sg * (p->C[0] - Y[0]), sg * (p->C[1] - Y[1]), sg * (p->C[2] - Y[2])};
          c = nd_code(ag_v_dot(N, D, 3), e);
          if (side == 1) c = -c;
        }
      }
      *code = c;
    }
  }
  // Codes set where a point or a distance could not be evaluated are
  // guesses.
  if (ag_eval_fail_count() != failed) *flag = AG_XCS_FLAG_EVAL;
}

/* Length of each candidate list for spans up to the root finders' degree. */
static const int kListLen = 8 * AG_XCC_MAX_DEGREE + 2;

static int cmp_double(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y ? 1 : 0;
}

void ag_xcs_piece_analytic(AG_SPLINE *span, AG_XCS_HEADER *hdr, int *flag) {
  if (!span || !hdr || !hdr->srf) return;
  AG_XCS_HEADER *loc = ag_bld_xcsh(hdr->crv, hdr->srf, hdr->eps, nullptr);
  if (!loc) {
    *flag = 1;
    return;
  }
  double A[kListLen], B[kListLen];
  int nA = 0, nB = 0, f = 0;
  switch (ag_srf_type(hdr->srf)) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: ag_xcs_pln(span, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_CYLINDER: ag_xcs_cyl(span, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_CONE: ag_xcs_cone(span, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_SPHERE: ag_xcs_sph(span, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_TORUS: ag_xcs_tor(span, loc, A, &nA, B, &nB, &f); break;
    default: ag_db_xcsh(&loc); return;
  }
  if (f) *flag = 1;
  if (nA > 0 || nB > 0) ag_xcs_add_cands(span, loc, nA > 0 ? nA : 0, A, nB > 0 ? nB : 0, B, &f);
  if (f == 2 || f == AG_XCS_FLAG_EVAL) *flag = f;
  f = 0;
  ag_xcs_iso_knots(span, loc, &f);
  if (f) *flag = 2;
  f = 0;
  ag_xcs_piece_ends(span, loc, &f);
  if (f) *flag = 3;
  if (nA > 1) qsort(A, (size_t)nA, sizeof(double), cmp_double);
  if (nB > 1) qsort(B, (size_t)nB, sizeof(double), cmp_double);
  f = 0;
  ag_xcs_classify(&loc->csxd0, hdr->eps, span, hdr->srf, A, nA, B, nB, &f);
  if (f) *flag = 4;
  AG_CSXD *ring = loc->csxd0;
  loc->csxd0 = nullptr;
  ag_csxd_add_ring(hdr, &ring);
  ag_csxd_thin(span, hdr->srf, &hdr->csxd0, hdr->eps);
  ag_db_xcsh(&loc);
}

void ag_xcs_piece_spans(AG_SPLINE *bs, AG_XCS_HEADER *hdr, int *flag) {
  if (!bs || !hdr || !hdr->srf || bs->dim != 3) return;
  const double tol = hdr->eps + AG_XCS_LINE_TOL;
  for (AG_CNODE *n = bs->node0; n && n != bs->noden; n = n->next) {
    if (!(*n->next->t > *n->t)) continue;
    bs->node = n;
    AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
    if (!B) {
      *flag = 1;
      continue;
    }
    if (span_near_srf(B, hdr->srf, tol)) ag_xcs_piece_analytic(B, hdr, flag);
    ag_ret_bez(&B);
  }
  bs->node = bs->node0;
}

/* The box of a spline's control points within tol of the surface's. */
static int bs_near_srf(AG_SPLINE *bs, AG_SURFACE *srf, double tol) {
  const AG_MMBOX *b = ag_box(bs);
  return !b || bounds_near(b->min, b->max, srf->box, tol);
}

int ag_x_bs_srf_eps(AG_XCS_HEADER *hdr, int *status, AG_SCV_NODE **ctree, AG_SPA_NODE **stree) {
  if (status) *status = 0;
  if (!hdr || !hdr->crv || !hdr->srf || !hdr->crv->bs0) return 0;
  AG_CURVE *crv = hdr->crv;
  AG_SURFACE *srf = hdr->srf;
  if (crv->dim != 3 || srf->dim != 3) return 0;
  if (!srf->box && ag_srf_box(srf) < 0) {
    if (status) *status = 1;
    return 0;
  }
  const double tol = hdr->eps + AG_XCS_LINE_TOL;
  const AG_MMBOX *cb = ag_box(crv);
  if (cb && !bounds_near(cb->min, cb->max, srf->box, tol)) return 0;
  AG_SPLINE *bs0 = crv->bs0;
  if (crv->nbs == 1 && bs0->m == 1 && bs0->n == 1 && bs0->rat == 0 &&
      !ag_xcs_seg_near_box(bs0->node0->Pw, bs0->node0->next->Pw, srf->box, tol))
    return 0;
  const int type = ag_srf_type(srf);
  const long failed = ag_eval_fail_count();
  int ran = 0, flag = 0;
  if ((type >= AG_SRF_PLANE && type <= AG_SRF_TORUS) || type == AG_SRF_PLNQUAD) {
    AG_SPLINE *bs = bs0;
    for (int i = 0; i < crv->nbs && bs; i++, bs = bs->next)
      if (bs_near_srf(bs, srf, tol)) {
        ag_xcs_piece_spans(bs, hdr, &flag);
        ran = 1;
      }
    if (flag && status) *status = 1;
  }
  if (!ran) {
    int st = 0;
    ag_csxd_subdiv(hdr, ctree, stree, ctree != nullptr, stree != nullptr, &st);
    ag_xcs_conv_codes(hdr);
    if (st && status) *status = 2;
  }
  // Points found after a failed evaluation the steps passed over may be
  // wrong or missing: the call fails.
  if (status && !*status && ag_eval_fail_count() != failed) *status = 1;
  ag_csxd_mark_ends(hdr);
  return hdr->csxd0 ? 1 : 0;
}

int ag_x_cs_eps(AG_XCS_HEADER *hdr, int *status) {
  return ag_x_bs_srf_eps(hdr, status, nullptr, nullptr);
}
