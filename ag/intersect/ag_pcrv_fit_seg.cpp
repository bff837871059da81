/* ag_pcrv_fit_seg.cpp: the pieces of the callback-curve fitters that find
 * a segment's middle: the crossing of the callback curve with a plane, the
 * middle point of a span on it, the split of a segment record into its two
 * halves, and the reversed-direction flag that keeps every tangent pointing
 * the way of fitting.  The flag is one word shared by the fitters, which
 * run on the kernel's thread and are not re-entrant. */
#include <math.h>

#include "ag/ag.h"

static int s_reversed = 0;

void ag_pcrv_fit_rev_set(int flag) { s_reversed = flag ? 1 : 0; }
int ag_pcrv_fit_rev(void) { return s_reversed; }

void ag_pcrv_fit_halves(const AG_PCRV_SEG *seg, AG_PCRV_SEG *first, AG_PCRV_SEG *second) {
  *first = *seg;
  *second = *seg;
  first->state = second->state = 0;
  ag_v_copy(seg->Pm, first->P1, 3);
  ag_v_copy(seg->Tm, first->T1, 3);
  first->s1 = seg->sm;
  first->sm = 0.5 * (seg->s0 + seg->sm);
  ag_v_copy(seg->Pm, second->P0, 3);
  ag_v_copy(seg->Tm, second->T0, 3);
  second->s0 = seg->sm;
  second->sm = 0.5 * (seg->sm + seg->s1);
}

namespace {
/* g(t) = (X(t) - Q).N along the callback curve, taken as 0 within gtol
 * of the plane. */
struct PlaneFn {
  AG_PCRV_EVAL_FN eval;
  void *data;
  const double *Q, *N;
  int dim;
  double gtol;
};

double plane_fn(double t, void *p) {
  const PlaneFn *f = static_cast<const PlaneFn *>(p);
  double X[3] = {0, 0, 0};
  f->eval(t, f->data, X, nullptr);
  const double g = ag_v_dot_diff(X, f->Q, f->N, f->dim);
  return fabs(g) <= f->gtol ? 0.0 : g;
}
}  // namespace

namespace {

/* The crossing of ag_pcrv_fit_plane_root from the plane's values g0 and
 * g1 at the ends, Brent stopping within xtol of the root's parameter. */
int plane_root(double t0, double t1, double g0, double g1, double xtol, const PlaneFn &f,
               double *t, double *P, double *T) {
  double root;
  if (fabs(g0) < ag_mach_eps)
    root = t0;
  else if (fabs(g1) < ag_mach_eps)
    root = t1;
  else if ((g0 > 0.0) == (g1 > 0.0))
    return 0;
  else
    root = ag_zeroin_brent(t0, t1, g0, g1, xtol, plane_fn, const_cast<PlaneFn *>(&f));
  *t = root;
  f.eval(root, f.data, P, T);
  if (T && s_reversed) ag_v_neg(T, T, f.dim);
  return 1;
}

/* ag_pcrv_fit_mid from the crossing at *t. */
int mid_at(double t0, double t1, double t, double *tm, AG_PCRV_SEG *seg) {
  const double lo = t0 < t1 ? t0 : t1, hi = t0 < t1 ? t1 : t0;
  if (!(t - lo >= ag_mach_eps && hi - t >= ag_mach_eps)) return 0;
  if (ag_v_unit(seg->Tm, 3) != 1) return 0;
  *tm = t;
  return 1;
}

}  // namespace

int ag_pcrv_fit_plane_root(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                           const double *Q, const double *N, int dim, double *t, double *P,
                           double *T) {
  if (!eval || !Q || !N || dim < 1 || dim > 3) return 0;
  PlaneFn f = {eval, data, Q, N, dim, 0.0};
  return plane_root(t0, t1, plane_fn(t0, &f), plane_fn(t1, &f), 0.0, f, t, P, T);
}

int ag_pcrv_fit_mid(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, const double *Q,
                    const double *N, double *tm, AG_PCRV_SEG *seg) {
  double t = 0.0;
  if (!seg || !ag_pcrv_fit_plane_root(t0, t1, eval, data, Q, N, 3, &t, seg->Pm, seg->Tm))
    return 0;
  return mid_at(t0, t1, t, tm, seg);
}

int ag_pcrv_fit_mid_seg(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, const double *Q,
                        const double *N, double xtol, double *tm, AG_PCRV_SEG *seg) {
  if (!eval || !Q || !N || !seg) return 0;
  // A point within xtol of the plane ends the search.
  PlaneFn f = {eval, data, Q, N, 3, fmax(xtol, 0.0)};
  double t = 0.0;
  const double g0 = ag_v_dot_diff(seg->P0, Q, N, 3), g1 = ag_v_dot_diff(seg->P1, Q, N, 3);
  if (!plane_root(t0, t1, g0, g1, 0.0, f, &t, seg->Pm, seg->Tm)) return 0;
  return mid_at(t0, t1, t, tm, seg);
}

AG_SPLINE *ag_bld_conic_bs(const double *P0, const double *Q, const double *P2, double w,
                           const double *t0, const double *t1, int dim, int type) {
  if (!P0 || !Q || !P2 || dim < 1) return nullptr;
  if (type < 0) {
    const double e = ag_mach_eps10;
    type = w > 1.0 + e ? AG_HYPERBOLA : (w >= 1.0 - e ? AG_PARABOLA : AG_ELLIPSE);
  }
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, type, 2, 1, 1, 0);
  if (!bs) return nullptr;
  const double a = t0 ? *t0 : 0.0;
  const double b = t1 ? *t1 : a + ag_conic_shoulder_len(P0, Q, P2, w, dim);
  if (ag_set_node0(bs, a, P0, 1.0) != 0 || ag_set_node_next(bs, &b, Q, w) != 0 ||
      ag_set_node_next(bs, nullptr, P2, 1.0) != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);
  return bs;
}

void ag_uv_snap_domain(AG_SURFACE *srf, double *uv0, const double *d0, double *uv1,
                       const double *d1) {
  double dom[4];
  if (!srf || ag_srf_domain(srf, dom) != 0) return;
  const double lo[2] = {dom[0], dom[1]}, hi[2] = {dom[2], dom[3]};
  for (int k = 0; k < 2; k++) {
    // A start on a domain end moving outward, or an end arriving there from
    // outside, lies on the far side of a closed surface's seam.
    if (uv0 && d0) {
      if (uv0[k] == lo[k] && d0[k] < 0.0)
        uv0[k] = hi[k];
      else if (uv0[k] == hi[k] && d0[k] > 0.0)
        uv0[k] = lo[k];
    }
    if (uv1 && d1) {
      if (uv1[k] == lo[k] && d1[k] > 0.0)
        uv1[k] = hi[k];
      else if (uv1[k] == hi[k] && d1[k] < 0.0)
        uv1[k] = lo[k];
    }
  }
}
