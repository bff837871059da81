/* ag_tan_lines.cpp: the lines from a point that touch a planar curve: the
 * tangency condition on one span as a polynomial in power form and its
 * roots, and the walk over a curve's spans that records each touching
 * parameter once (joints and straight stretches through the point
 * included).  The iterative tangent solvers are in ag_tan_solve.cpp. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_tan_solve.h"
#include "ag_work.h"

/* Coefficients below this many are on the stack. */
#define TANL_LOCAL 64

/* The 2D coefficients (x, y, weight) of a power-form span, with P. */
struct TANL_SPAN {
  int m;
  int rat;
  const double *P;
  double (*c)[3];
};

/* rot(a) . b with rot(x, y) = (y, -x). */
static double tanl_rot_dot(const double *a, const double *b) {
  return a[1] * b[0] - a[0] * b[1];
}

/* The tangency polynomial of the span into out: rot(Q - P) . Q' for a
 * polynomial span (degree 2m - 1), w rot(Y) . X' - w' rot(Y) . X with Y =
 * X - w P for a homogeneous one (degree 3m - 1).  Its degree. */
static int tanl_poly(const TANL_SPAN *s, double *out, double *A, double *B) {
  const int m = s->m;
  AG_WORK<double, 2 * TANL_LOCAL> Yh((size_t)(m + 1) * 2);
  if (!Yh.ok()) return -2;
  for (int i = 0; i <= m; i++) {
    const double w = s->rat ? s->c[i][2] : (i == 0 ? 1.0 : 0.0);
    Yh[2 * i] = s->c[i][0] - w * s->P[0];
    Yh[2 * i + 1] = s->c[i][1] - w * s->P[1];
  }
  if (!s->rat) {
    const int n = 2 * m - 1;
    for (int k = 0; k <= n; k++) out[k] = 0.0;
    for (int i = 0; i <= m; i++)
      for (int k = 1; k <= m; k++) out[i + k - 1] += k * tanl_rot_dot(&Yh[2 * i], s->c[k]);
    return n;
  }
  const int n = 3 * m - 1;
  for (int k = 0; k <= 2 * m; k++) A[k] = B[k] = 0.0;
  for (int i = 0; i <= m; i++)
    for (int k = 0; k <= m; k++) {
      const double d = tanl_rot_dot(&Yh[2 * i], s->c[k]);
      B[i + k] += d;
      if (k >= 1) A[i + k - 1] += k * d;
    }
  for (int k = 0; k <= n; k++) out[k] = 0.0;
  for (int i = 0; i <= m; i++) {
    const double w = s->c[i][2];
    for (int k = 0; k <= 2 * m - 1; k++) out[i + k] += w * A[k];
    if (i >= 1)
      for (int k = 0; k <= 2 * m; k++) out[i - 1 + k] -= i * w * B[k];
  }
  return n;
}

/* The roots in the fractions [a, b] of the span: their number, -1 when
 * the condition holds identically, -2 without work memory. */
static int tanl_roots(const TANL_SPAN *s, double a, double b, double *roots) {
  const size_t top = (size_t)(3 * s->m + 2);
  AG_WORK<double, TANL_LOCAL> c(top), A(top), B(top);
  if (!c.ok() || !A.ok() || !B.ok()) return -2;
  const int n = tanl_poly(s, c.p, A.p, B.p);
  if (n < 0) return -2;
  return ag_poly_roots(c.p, n, a, 1, b, 1, roots);
}

int ag_bez_pt_tan(const double *P, AG_SPLINE *bez, double a, double b, double *roots) {
  if (!P || !bez || !roots || !bez->node0 || !bez->noden || bez->dim != 2) return -1;
  if (bez->ctype != AG_POWER && bez->ctype != AG_POWER01) return -1;
  const int m = bez->m;
  AG_WORK<double[3], TANL_LOCAL> c((size_t)m + 1);
  if (!c.ok()) return -1;
  const AG_CNODE *x = bez->node0;
  for (int i = 0; i <= m; i++, x = x->next) {
    if (!x || !x->Pw) return -1;
    c[i][0] = x->Pw[0];
    c[i][1] = x->Pw[1];
    c[i][2] = bez->rat ? x->Pw[2] : 1.0;
  }
  // Type 101 takes its interval in knot units: work on fractions.
  double t0 = 0.0, h = 1.0;
  if (bez->ctype == AG_POWER) {
    t0 = *bez->node0->t;
    h = *bez->noden->t - t0;
    if (!(h > 0.0)) return -1;
  }
  TANL_SPAN s = {m, bez->rat ? 1 : 0, P, c.p};
  const int count = tanl_roots(&s, (a - t0) / h, (b - t0) / h, roots);
  if (count < 0) return -1;
  for (int i = 0; i < count; i++) roots[i] = t0 + roots[i] * h;
  return count;
}

/* ------------------------------------------------------------------------
 * The walk over a curve
 * ------------------------------------------------------------------------ */
struct TANL_WALK {
  double *t;
  int *flags;
  int count, max;
};

static void tanl_add(TANL_WALK *w, double t, int flag) {
  if (w->count >= w->max) return;
  w->t[w->count] = t;
  w->flags[w->count] = flag;
  w->count++;
}

/* The records of one span [lo, hi] from its roots (n of them, or -1 for
 * a span lying on a line through the point). */
static void tanl_record(TANL_WALK *w, double lo, double hi, const double *roots, int n) {
  const double tol = (fabs(lo) + fabs(hi)) * AG_TAN_LINES_REL + AG_CRV_T_TOL;
  const int joint = w->count > 0 && fabs(w->t[w->count - 1] - lo) <= tol;
  if (n < 0) {
    if (joint && w->flags[w->count - 1] == AG_TAN_LINES_RUN_END) {
      w->count--;  // the straight stretch goes on
    } else if (joint) {
      w->t[w->count - 1] = lo;
      w->flags[w->count - 1] = AG_TAN_LINES_RUN_JOIN;
    } else {
      tanl_add(w, lo, AG_TAN_LINES_RUN_START);
    }
    tanl_add(w, hi, AG_TAN_LINES_RUN_END);
    return;
  }
  for (int j = 0; j < n; j++) {
    if (j == 0 && fabs(roots[j] - lo) <= tol) {
      if (joint) {
        int *f = &w->flags[w->count - 1];
        *f = *f == AG_TAN_LINES_RUN_END ? AG_TAN_LINES_RUN_JOINT_END : AG_TAN_LINES_INSIDE;
      } else {
        tanl_add(w, lo, AG_TAN_LINES_SPAN_START);
      }
    } else if (j == n - 1 && fabs(roots[j] - hi) <= tol) {
      tanl_add(w, hi, AG_TAN_LINES_SPAN_END);
    } else {
      tanl_add(w, roots[j], AG_TAN_LINES_INSIDE);
    }
  }
}

/* The 2D power coefficients of the span at bs's cursor into c: as they
 * are for a 2D curve, in the frame (X, Y) about P for a 3D one.  0; -1 when
 * the span cannot be had. */
static int tanl_span(AG_SPLINE *bs, const double *P, const double *X, const double *Y,
                     double (*c)[3]) {
  AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
  if (!B) return -1;
  *B->node0->t = 0.0;
  *B->noden->t = 1.0;
  B->ctype = AG_BEZIER01;
  if (!ag_bs_bez_to_pow(B)) {
    ag_ret_bez(&B);
    return -1;
  }
  const int dim = B->dim;
  const AG_CNODE *x = B->node0;
  for (int i = 0; i <= B->m && x; i++, x = x->next) {
    // Power coefficients are homogeneous: the weight scales P alike.
    const double w = B->rat ? x->Pw[dim] : (i == 0 ? 1.0 : 0.0);
    if (dim == 2) {
      c[i][0] = x->Pw[0];
      c[i][1] = x->Pw[1];
    } else {
      double D[3];
      for (int k = 0; k < 3; k++) D[k] = x->Pw[k] - w * P[k];
      c[i][0] = ag_v_dot(D, X, 3);
      c[i][1] = ag_v_dot(D, Y, 3);
    }
    c[i][2] = B->rat ? x->Pw[dim] : 1.0;
  }
  ag_ret_bez(&B);
  return 0;
}

/* The span of bs holding t (the last non-empty one for t at its end). */
static AG_CNODE *tanl_span_at(const AG_SPLINE *bs, double t) {
  AG_CNODE *found = nullptr;
  for (AG_CNODE *x = bs->node0; x && x != bs->noden; x = x->next)
    if (*x->next->t > *x->t && (!found || *x->t <= t)) found = x;
  return found;
}

void ag_crv_tan_lines_pt(AG_CURVE *crv, const double *P, const double *plane, double t0,
                         double t1, int max, double *t, int *flags, int *count, int *err) {
  if (count) *count = 0;
  if (err) *err = 0;
  if (!count || !err) return;
  if (!crv || !crv->bs0 || !P || !t || !flags || (crv->dim != 2 && crv->dim != 3)) {
    *err = AG_TAN_LINES_NO_START;
    return;
  }
  double X[3] = {0.0}, Y[3] = {0.0}, Z[3] = {0.0}, origin[2] = {0.0, 0.0};
  const double *Q = P;
  if (crv->dim == 3) {
    double normal[3], point[3];
    if (plane) {
      ag_v_copy(plane, normal, 3);
    } else {
      double tol = AG_TOL_DIST;
      ag_tol_dist(&tol);
      if (ag_crv_planar_tol(crv, tol, tol, point, normal) != 1) {
        *err = AG_TAN_LINES_NOT_PLANAR;
        return;
      }
    }
    ag_v_frame(normal, Z, X, Y);
    if (ag_v_len2(Z, 3) == 0.0) {
      *err = AG_TAN_LINES_NOT_PLANAR;
      return;
    }
    Q = origin;
  }
  double dom[2];
  if (ag_crv_domain(crv, dom)) {
    *err = AG_TAN_LINES_NO_START;
    return;
  }
  t0 = fmax(t0, dom[0]);
  t1 = fmin(t1, dom[1]);
  if (t1 < t0) return;
  if (!ag_crv_find_bs(t0, crv)) {
    *err = AG_TAN_LINES_NO_START;
    return;
  }
  AG_SPLINE *bs = crv->bs;
  AG_CNODE *node = tanl_span_at(bs, t0);
  if (!node) {
    *err = AG_TAN_LINES_NO_START;
    return;
  }
  TANL_WALK w = {t, flags, 0, max};
  for (;;) {
    const int m = bs->m;
    AG_WORK<double[3], TANL_LOCAL> c((size_t)m + 1);
    AG_WORK<double, TANL_LOCAL> roots((size_t)(3 * m + 2));
    for (; node && node != bs->noden; node = node->next) {
      const double ka = *node->t, kb = *node->next->t;
      if (kb <= ka) continue;
      const double lo = fmax(ka, t0), hi = fmin(kb, t1);
      if (lo > hi) {
        *count = w.count;
        return;
      }
      bs->node = node;
      if (!c.ok() || !roots.ok() || tanl_span(bs, P, X, Y, c.p)) {
        *err = crv->dim == 2 ? AG_TAN_LINES_SPAN_2D : AG_TAN_LINES_SPAN_3D;
        *count = w.count;
        return;
      }
      TANL_SPAN s = {m, bs->rat ? 1 : 0, Q, c.p};
      int n = tanl_roots(&s, (lo - ka) / (kb - ka), (hi - ka) / (kb - ka), roots.p);
      if (n == -2) n = 0;
      for (int j = 0; j < n; j++) roots[j] = ka + roots[j] * (kb - ka);
      tanl_record(&w, lo, hi, roots.p, n);
      if (w.count >= w.max || hi >= t1) {
        *count = w.count;
        return;
      }
    }
    bs = bs->next;
    if (!bs || bs == crv->bs0) break;
    node = bs->node0;
  }
  *count = w.count;
}
