/* ag_cnc_fit.cpp: the conic fitter of a curve known through a
 * point-and-tangent callback, in the plane (2D) or in a plane of given
 * normal (3D): one rational quadratic span between the ends, tested at
 * its quarter points and split into two conic spans until every span
 * passes.  The cubic counterpart is ag_pcrv_fit_fn.cpp. */
#include <math.h>

#include "ag_cubseg_int.h"

/* Chords shorter than this have no middle. */
#define AG_CNC_CHORD_MIN 1e-6
/* Margins of the convex-arc classification. */
#define AG_CNC_TAN_MARGIN 1e-5
#define AG_CNC_H_MARGIN 1e-6

namespace {

/* Dimension of the fit: 3 with a plane normal, else 2. */
int fit_dim(const double *normal) { return normal ? 3 : 2; }

/* The unit in-plane perpendicular of the chord direction C. */
void chord_perp(const double *C, const double *normal, double *Np) {
  if (normal) {
    ag_v_cross(normal, C, Np);
    ag_v_unit(Np, 3);
  } else {
    Np[0] = -C[1];
    Np[1] = C[0];
    Np[2] = 0.0;
  }
}

/* Signed distance along Np from M to the line P + s T (closest points of
 * two lines); false when T runs nearly along Np. */
bool line_offset(const double *M, const double *Np, const double *P, const double *T, int dim,
                 double *a) {
  const double c = ag_v_dot(Np, T, dim);
  if (1.0 - c * c < sqrt(AG_DRV_EPS)) return false;
  double w[3];
  ag_v_sub(M, P, w, dim);
  *a = (c * ag_v_dot(w, T, dim) - ag_v_dot(w, Np, dim)) / (1.0 - c * c);
  return true;
}

/* A conic's middle control point and weight for the record: from a conic
 * fit when its state is 2, else its middle point with weight 1.  false
 * when the fit fails. */
bool middle_of(const AG_PCRV_SEG *seg, const double *normal, double *A, double *w) {
  if (seg->state != 2) {
    ag_v_copy(seg->Pm, A, 3);
    *w = 1.0;
    return true;
  }
  int st = 0;
  const int r = normal ? ag_conic_fit2(seg->P0, seg->T0, seg->Pm, seg->P1, seg->T1, normal, A, w, &st)
                       : ag_conic_fit(seg->P0, seg->T0, seg->Pm, seg->P1, seg->T1, A, w, &st);
  return st == 0 && (normal ? true : r == 1) && *w > 0.0;
}

AG_SPLINE *conic_span(const double *P0, const double *A, const double *P1, double w, double s0,
                      double s1, int dim) {
  return ag_bld_conic_bs(P0, A, P1, w, &s0, &s1, dim, -1);
}

bool end_at(AG_PCRV_EVAL_FN eval, void *data, double t, int dim, double *P, double *T) {
  for (int i = 0; i < 3; i++) P[i] = T[i] = 0.0;
  eval(t, data, P, T);
  if (ag_pcrv_fit_rev()) ag_v_neg(T, T, dim);
  return ag_v_unit(T, dim) == 1;
}

}  // namespace

int ag_cnc_fit_classify(AG_PCRV_SEG *seg, const double *Np, double tol, int dim) {
  double M[3] = {0, 0, 0}, D[3];
  for (int c = 0; c < dim; c++) M[c] = 0.5 * (seg->P0[c] + seg->P1[c]);
  ag_v_sub(seg->Pm, M, D, dim);
  const double h = ag_v_dot(D, Np, dim);
  double a0 = 0, a1 = 0;
  seg->state = 0;
  if (!line_offset(M, Np, seg->P0, seg->T0, dim, &a0) ||
      !line_offset(M, Np, seg->P1, seg->T1, dim, &a1))
    return seg->state;
  if (fabs(a0) < tol && fabs(a1) < tol && fabs(h) < tol)
    seg->state = 1;
  else if (a0 > AG_CNC_TAN_MARGIN && a1 > AG_CNC_TAN_MARGIN && h > AG_CNC_H_MARGIN &&
           h < a1 - AG_CNC_H_MARGIN && h < a0 - AG_CNC_H_MARGIN)
    seg->state = 2;
  else if (a0 < -AG_CNC_TAN_MARGIN && a1 < -AG_CNC_TAN_MARGIN && h < -AG_CNC_H_MARGIN &&
           h > a1 + AG_CNC_H_MARGIN && h > a0 + AG_CNC_H_MARGIN)
    seg->state = 2;
  return seg->state;
}

int ag_cnc_fit_mid(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data, const double *normal,
                   double tol, double *tm, AG_PCRV_SEG *seg, int *err) {
  const int dim = fit_dim(normal);
  double C[3] = {0, 0, 0}, M[3] = {0, 0, 0};
  ag_v_sub(seg->P1, seg->P0, C, dim);
  if (ag_v_len(C, dim) < AG_CNC_CHORD_MIN) {
    *err = 1;
    return 0;
  }
  ag_v_unit(C, dim);
  for (int c = 0; c < dim; c++) M[c] = 0.5 * (seg->P0[c] + seg->P1[c]);
  for (int c = 0; c < 3; c++) seg->Pm[c] = seg->Tm[c] = 0.0;
  if (!ag_pcrv_fit_plane_root(t0, t1, eval, data, M, C, dim, tm, seg->Pm, seg->Tm) ||
      ag_v_unit(seg->Tm, dim) != 1) {
    *err = 2;
    return 0;
  }
  seg->sm = 0.5 * (seg->s0 + seg->s1);
  double Np[3] = {0, 0, 0};
  chord_perp(C, normal, Np);
  ag_cnc_fit_classify(seg, Np, tol, dim);
  return 1;
}

AG_SPLINE *ag_cnc_fit_seg(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                          const double *normal, double tol, double *tm, AG_PCRV_SEG *seg,
                          int *err) {
  const int dim = fit_dim(normal);
  int e = 0;
  if (!ag_cnc_fit_mid(t0, t1, eval, data, normal, tol, tm, seg, &e)) {
    *err = 1;
    return nullptr;
  }
  seg->s0 = 0.0;
  seg->sm = ag_v_dist(seg->P0, seg->Pm, dim);
  seg->s1 = seg->sm + ag_v_dist(seg->Pm, seg->P1, dim);
  double A[3] = {0, 0, 0}, w = 1.0;
  if (!middle_of(seg, normal, A, &w)) {
    *err = 2;
    return nullptr;
  }
  return conic_span(seg->P0, A, seg->P1, w, seg->s0, seg->s1, dim);
}

int ag_cnc_fit_halves(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                      const double *normal, double tol, double tm, AG_PCRV_SEG *seg,
                      AG_PCRV_SEG *first, AG_PCRV_SEG *second, double *tq, AG_SPLINE **span,
                      int *err) {
  const int dim = fit_dim(normal);
  ag_pcrv_fit_halves(seg, first, second);
  int e = 0;
  if (!ag_cnc_fit_mid(t0, tm, eval, data, normal, tol, &tq[0], first, &e) ||
      !ag_cnc_fit_mid(tm, t1, eval, data, normal, tol, &tq[1], second, &e)) {
    *err = 1;
    return 0;
  }
  if (seg->state == 1 && first->state == 1 && second->state == 1) {
    // Straight: two quadratic spans along the tangents, meeting on the
    // line between their inner points at the middle parameter.
    double C1[3] = {0, 0, 0}, C2[3] = {0, 0, 0}, X[3] = {0, 0, 0};
    ag_v_add_s(seg->P0, 0.5 * (seg->sm - seg->s0), seg->T0, C1, dim);
    ag_v_add_s(seg->P1, -0.5 * (seg->s1 - seg->sm), seg->T1, C2, dim);
    const double a = (seg->sm - seg->s0) / (seg->s1 - seg->s0);
    ag_v_comb(1.0 - a, C1, a, C2, X, dim);
    AG_SPLINE *L = conic_span(seg->P0, C1, X, 1.0, seg->s0, seg->sm, dim);
    AG_SPLINE *R = conic_span(X, C2, seg->P1, 1.0, seg->sm, seg->s1, dim);
    if (!L || !R || ag_bs_append(L, &R) < 0) {
      ag_db_bs(&L);
      ag_db_bs(&R);
      *err = 1;
      return 0;
    }
    ag_db_bs(span);
    *span = L;
    return 1;
  }
  if (seg->state == 2) {
    bool pass = true;
    const AG_PCRV_SEG *h[2] = {first, second};
    for (int k = 0; k < 2 && pass; k++) {
      double t = h[k]->sm, X[3] = {0, 0, 0};
      (*span)->node = (*span)->node0;
      if (!ag_bs_x_pln_side(*span, &t, h[k]->Pm, h[k]->Tm, X, AG_CUBSEG_NEWTON_TOL)) {
        *err = 2;
        continue;
      }
      if (ag_v_dist(X, h[k]->Pm, dim) > tol) pass = false;
    }
    if (pass) return 1;
  }
  double A1[3] = {0, 0, 0}, A2[3] = {0, 0, 0}, w1 = 1, w2 = 1;
  if (!middle_of(first, normal, A1, &w1)) {
    *err = 3;
    ag_v_copy(first->Pm, A1, 3);
    w1 = 1.0;
  }
  if (!middle_of(second, normal, A2, &w2)) {
    *err = 3;
    ag_v_copy(second->Pm, A2, 3);
    w2 = 1.0;
  }
  AG_SPLINE *L = conic_span(seg->P0, A1, seg->Pm, w1, seg->s0, seg->sm, dim);
  AG_SPLINE *R = conic_span(seg->Pm, A2, seg->P1, w2, seg->sm, seg->s1, dim);
  if (!L || !R) {
    ag_db_bs(&L);
    ag_db_bs(&R);
    *err = 1;
    return 0;
  }
  first->s0 = seg->s0;
  first->s1 = second->s0 = seg->sm;
  second->s1 = seg->s1;
  first->sm = 0.5 * (first->s0 + first->s1);
  second->sm = 0.5 * (second->s0 + second->s1);
  ag_db_bs(span);
  *span = L;
  span[1] = R;
  return 0;
}

/* Refines *span (one conic span of the callback interval [t0, t1] with
 * middle tm) into a spline of spans that pass; true when every span was
 * settled.  A span whose two-half test fails is kept as it is. */
static bool refine(int depth, double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                   const double *normal, double tol, double tm, AG_PCRV_SEG *seg,
                   AG_SPLINE **span, int *err) {
  if (depth > AG_CUBSEG_MAX_DEPTH) {
    *err = 2;
    return false;
  }
  AG_PCRV_SEG first, second;
  AG_SPLINE *pair[2] = {*span, nullptr};
  double tq[2] = {0, 0};
  int e = 0;
  const int r = ag_cnc_fit_halves(t0, t1, eval, data, normal, tol, tm, seg, &first, &second, tq,
                                  pair, &e);
  *span = pair[0];
  if (e == 1) {
    *err = 1;
    return false;
  }
  if (e) *err = e;
  if (r) return true;
  bool ok = refine(depth + 1, t0, tm, eval, data, normal, tol, tq[0], &first, &pair[0], err);
  ok = refine(depth + 1, tm, t1, eval, data, normal, tol, tq[1], &second, &pair[1], err) && ok;
  if (ag_bs_append(pair[0], &pair[1]) < 0) {
    ag_db_bs(&pair[1]);
    *err = 4;
    ok = false;
  }
  *span = pair[0];
  return ok;
}

int ag_cnc_fit_refine(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                      const double *normal, double tol, double tm, AG_PCRV_SEG *seg,
                      AG_SPLINE **bs, int *err) {
  if (!bs || !*bs) {
    *err = 4;
    return 0;
  }
  int e = 0;
  const bool ok = refine(0, t0, t1, eval, data, normal, tol, tm, seg, bs, &e);
  if (e) *err = e == 1 ? 1 : e == 4 ? 4 : 2;
  return ok ? 1 : 0;
}

static AG_SPLINE *cnc_fit(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                          const double *normal, double tol, int *err) {
  *err = 0;
  const int dim = fit_dim(normal);
  if (!eval) {
    *err = 3;
    return nullptr;
  }
  ag_pcrv_fit_rev_set(t0 > t1);
  AG_PCRV_SEG seg = {};
  if (!end_at(eval, data, t0, dim, seg.P0, seg.T0) || !end_at(eval, data, t1, dim, seg.P1, seg.T1)) {
    *err = 1;
    return nullptr;
  }
  if (ag_v_dist(seg.P0, seg.P1, dim) > AG_CNC_CHORD_MIN) {
    double tm = 0.5 * (t0 + t1);
    int e = 0;
    AG_SPLINE *bs = ag_cnc_fit_seg(t0, t1, eval, data, normal, tol, &tm, &seg, &e);
    if (!bs) {
      *err = 3;
      return nullptr;
    }
    if (!ag_cnc_fit_refine(t0, t1, eval, data, normal, tol, tm, &seg, &bs, &e)) *err = 4;
    return bs;
  }
  // Ends that meet: two halves joined into one closed spline.
  const double tm = 0.5 * (t0 + t1);
  if (!end_at(eval, data, tm, dim, seg.Pm, seg.Tm)) {
    *err = 1;
    return nullptr;
  }
  if (ag_v_dist(seg.P0, seg.Pm, dim) + ag_v_dist(seg.Pm, seg.P1, dim) < AG_CNC_CHORD_MIN)
    return nullptr;
  int e1 = 0, e2 = 0;
  AG_SPLINE *a = cnc_fit(t0, tm, eval, data, normal, tol, &e1);
  AG_SPLINE *b = cnc_fit(tm, t1, eval, data, normal, tol, &e2);
  ag_pcrv_fit_rev_set(t0 > t1);
  if (e1 || e2) *err = 2;
  if (!a || !b || ag_bs_append(a, &b) < 0) {
    ag_db_bs(&a);
    ag_db_bs(&b);
    *err = 2;
    return nullptr;
  }
  a->form = 1;
  return a;
}

AG_SPLINE *ag_cnc_fit_fn(double t0, double t1, AG_PCRV_EVAL_FN eval, void *data,
                         const double *normal, double tol, int *err) {
  int e = 0;
  if (!err) err = &e;
  const int was = ag_pcrv_fit_rev();
  AG_SPLINE *bs = cnc_fit(t0, t1, eval, data, normal, tol, err);
  ag_pcrv_fit_rev_set(was);
  return bs;
}
