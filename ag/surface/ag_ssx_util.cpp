/* ag_ssx_util.cpp: bounding capsules of Bezier curve pieces and the
 * parameter-interval trees that own them.  A fit cuts the span by de
 * Casteljau at the breaks and bounds each piece by its control polygon,
 * so every point of the piece lies in its capsule. */
#include <math.h>

#include <initializer_list>

#include "ag_ssx_util.h"
#include "ag_work.h"

namespace {

/* Work storage of the fit: the remaining part and one piece. */
const size_t kLocalPoints = AG_SSX_FIT_LOCAL_DEGREE + 1;
const size_t kLocalDoubles = 2 * kLocalPoints * AG_SSX_FIT_LOCAL_COORDS;

void fit_error(int error, int *status) {
  int word = 0;
  ag_error_hook(AG_SSX_FIT_ROUTINE, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, &word);
  *status = error;
}

/* Splits the d + 1 points R (w doubles each) at s: R keeps [s, 1], L gets
 * [0, s]. */
void casteljau(double *R, double *L, int d, int w, double s) {
  for (int c = 0; c < w; c++) L[c] = R[c];
  for (int r = 1; r <= d; r++) {
    for (int i = 0; i <= d - r; i++)
      for (int c = 0; c < w; c++)
        R[i * w + c] = (1.0 - s) * R[i * w + c] + s * R[(i + 1) * w + c];
    for (int c = 0; c < w; c++) L[r * w + c] = R[c];
  }
}

/* The capsule of the Euclidean points R[0..d] (n coordinates). */
void bound_points(const double *R, int d, int n, AG_SSX_CAPSULE *cap) {
  double V[3] = {0, 0, 0}, A[3] = {0, 0, 0}, D[3] = {0, 0, 0};
  const double *R0 = R, *Rd = R + d * n;
  for (int c = 0; c < n; c++) V[c] = Rd[c] - R0[c];
  const double length = ag_v_len(V, 3);
  for (int c = 0; c < 3; c++) cap->start[c] = cap->axis[c] = 0.0;
  if (length < ag_mach_eps10) {
    // Coincident ends: a ball about R0 through the farthest control point,
    // so that a loop is still enclosed, claiming no straightness unless
    // the piece is a point.
    ag_v_copy(R0, cap->start, n);
    cap->axis[0] = 1.0;
    cap->length = 0.0;
    double r = 0.0;
    for (int k = 1; k < d; k++) r = fmax(r, ag_v_dist(R + k * n, R0, n));
    cap->radius = r;
    cap->sin2max = r > 0.0 ? AG_SSX_BEND_FOLDED : 0.0;
    return;
  }
  for (int c = 0; c < n; c++) D[c] = V[c] / length;
  if (d == 1) {
    ag_v_copy(R0, cap->start, n);
    ag_v_copy(D, cap->axis, n);
    cap->length = length;
    cap->radius = cap->sin2max = 0.0;
    return;
  }
  // The axis through the mean, placed so that R0 projects to 0.
  for (int k = 0; k <= d; k++)
    for (int c = 0; c < n; c++) A[c] += R[k * n + c] / (d + 1);
  double M0[3] = {0, 0, 0};
  for (int c = 0; c < n; c++) M0[c] = A[c] - R0[c];
  const double shift = ag_v_dot(M0, D, 3);
  for (int c = 0; c < n; c++) A[c] -= shift * D[c];
  double W[3] = {0, 0, 0};
  for (int c = 0; c < n; c++) W[c] = R0[c] - A[c];
  ag_v_add_s(W, -ag_v_dot(W, D, 3), D, W, 3);
  double r2 = ag_v_len2(W, 3), tmax = length, tmin = 0.0, q = 1.0, t_prev = 0.0;
  bool monotone = true;
  for (int k = 1; k <= d; k++) {
    double X[3] = {0, 0, 0}, E[3] = {0, 0, 0};
    for (int c = 0; c < n; c++) {
      X[c] = R[k * n + c] - A[c];
      E[c] = R[k * n + c] - R[(k - 1) * n + c];
    }
    const double t = ag_v_dot(X, D, 3);
    // The squared distance from the axis line, as the length of the
    // perpendicular part (|X|^2 - t^2 would cancel to noise near the line).
    double H[3];
    ag_v_add_s(X, -t, D, H, 3);
    r2 = fmax(r2, ag_v_len2(H, 3));
    if (k < d) {
      if (t > tmax) {
        tmax = t;
        monotone = false;
      }
      if (t < tmin) {
        tmin = t;
        monotone = false;
      }
    }
    if (t <= t_prev) monotone = false;
    if (monotone) {
      const double e2 = ag_v_len2(E, 3);
      if (e2 > 0.0) q = fmin(q, (t - t_prev) * (t - t_prev) / e2);
    }
    t_prev = t;
  }
  cap->radius = sqrt(fmax(r2, 0.0));
  ag_v_copy(D, cap->axis, n);
  if (monotone) {
    ag_v_copy(A, cap->start, n);
    cap->length = length;
    cap->sin2max = 1.0 - q;
  } else {
    // Doubling back: the axis covers every projection.
    for (int c = 0; c < n; c++) cap->start[c] = A[c] + tmin * D[c];
    cap->length = tmax - tmin;
    cap->sin2max = AG_SSX_BEND_FOLDED;
  }
}

}  // namespace

AG_SSX_CAPSULE *ag_ssx_capsule_bld(void) {
  return (AG_SSX_CAPSULE *)ag_mem_alloc(sizeof(AG_SSX_CAPSULE));
}

void ag_ssx_capsule_free(AG_SSX_CAPSULE **capsule) {
  if (capsule) ag_mem_free(capsule);
}

AG_SSX_CAPSULE *ag_ssx_capsule_copy(const AG_SSX_CAPSULE *s, AG_SSX_CAPSULE *t, int n) {
  if (!t && !(t = ag_ssx_capsule_bld())) return nullptr;
  if (n > 3) n = 3;
  for (int c = 0; c < 3; c++) {
    t->start[c] = c < n ? s->start[c] : 0.0;
    t->axis[c] = c < n ? s->axis[c] : 0.0;
  }
  t->length = s->length;
  t->radius = s->radius;
  t->sin2max = s->sin2max;
  return t;
}

int ag_ssx_capsule_has_pt(const AG_SSX_CAPSULE *cap, const double *P, double tol, int n) {
  double R[3] = {0, 0, 0}, Q[3] = {0, 0, 0};
  for (int c = 0; c < n; c++) R[c] = P[c] - cap->start[c];
  double s = ag_v_dot(R, cap->axis, n);
  s = s < 0.0 ? 0.0 : (s > cap->length ? cap->length : s);
  for (int c = 0; c < n; c++) Q[c] = cap->start[c] + s * cap->axis[c];
  return ag_v_dist(P, Q, n) <= cap->radius + tol ? 1 : 0;
}

double ag_ssx_capsule_gap(const AG_SSX_CAPSULE *a, const AG_SSX_CAPSULE *b, int n) {
  double params[4];
  int parallel, unique;
  const double d2 = ag_seg_seg_dist2(a->start, a->axis, a->length, b->start, b->axis,
                                     b->length, params, &parallel, &unique, n);
  const double gap = sqrt(d2) - b->radius - a->radius;
  return gap > 0.0 ? gap : 0.0;
}

void ag_ssx_capsule_fit(AG_SPLINE *bs, int k, const double *breaks, AG_SSX_CAPSULE **caps,
                        int *status) {
  *status = 0;
  if (!bs || !bs->node0 || !bs->noden || bs->n != 1 || bs->dim < 1 || bs->dim > 3 || k < 1) {
    *status = 3;
    return;
  }
  if (ag_bs_has_eval(bs)) {
    for (int i = 0; i < k; i++)
      if (ag_bs_spec_poly(bs, breaks[i], breaks[i + 1], caps[i]) != 0) {
        fit_error(AG_SSX_FIT_NO_POLY, status);
        return;
      }
    return;
  }
  const int d = bs->m, n = bs->dim, w = n + (bs->rat ? 1 : 0);
  // Beyond the local sizes the points go to checked heap storage.
  AG_WORK<double, kLocalDoubles> work(2 * (size_t)(d + 1) * (size_t)w);
  AG_WORK<double, kLocalPoints * 3> euclid((size_t)(d + 1) * (size_t)n);
  if (!work.ok() || !euclid.ok()) {
    *status = 3;
    return;
  }
  double *rest = work.p, *piece = work.p + (size_t)(d + 1) * w, *E = euclid.p;
  int j = 0;
  for (const AG_CNODE *x = bs->node0; x && j <= d; x = x->next) {
    if (!x->Pw) continue;
    for (int c = 0; c < w; c++)
      rest[j * w + c] = bs->rat == 1 && c < n ? x->Pw[c] * x->Pw[n] : x->Pw[c];
    j++;
  }
  if (j != d + 1) {
    *status = 3;
    return;
  }
  // Breaks in the Bezier parameter.
  const bool unit = bs->ctype == AG_BEZIER01;
  const double ta = *bs->node0->t, tb = *bs->noden->t;
  if (!unit && !(tb > ta)) {
    *status = 3;
    return;
  }
  const auto bez = [&](double b) { return unit ? b : (b - ta) / (tb - ta); };
  // start: where the remaining part begins in the Bezier parameter.
  double start = bez(breaks[0]);
  if (start > 0.0) {
    casteljau(rest, piece, d, w, start);
  } else {
    start = 0.0;
  }
  for (int i = 0; i < k; i++) {
    const double next = bez(breaks[i + 1]);
    if (next < 1.0 && start < 1.0) {
      casteljau(rest, piece, d, w, (next - start) / (1.0 - start));
      start = next;
    } else {
      for (int c = 0; c < (d + 1) * w; c++) piece[c] = rest[c];
    }
    for (int p = 0; p <= d; p++) {
      const double wt = bs->rat ? piece[p * w + n] : 1.0;
      if (bs->rat && wt < ag_mach_eps10) {
        fit_error(AG_SSX_FIT_BAD_WEIGHT, status);
        return;
      }
      for (int c = 0; c < n; c++) E[p * n + c] = piece[p * w + c] / wt;
    }
    bound_points(E, d, n, caps[i]);
  }
}

AG_SSX_TNODE *ag_ssx_tnode_bld(double t0, double t1, int refs, AG_SSX_TNODE *parent,
                               const AG_SSX_CAPSULE *source, int n) {
  AG_SSX_TNODE *t = (AG_SSX_TNODE *)ag_mem_zalloc(sizeof(AG_SSX_TNODE));
  if (!t) return nullptr;
  t->capsule = source ? ag_ssx_capsule_copy(source, nullptr, n) : ag_ssx_capsule_bld();
  if (!t->capsule) {
    ag_mem_free(&t);
    return nullptr;
  }
  t->t0 = t0;
  t->t1 = t1;
  t->refs = refs;
  t->parent = parent;
  return t;
}

void ag_ssx_tnode_free(AG_SSX_TNODE **node) {
  if (!node || !*node) return;
  AG_SSX_TNODE *t = *node;
  if (t->refs > 0 || t->parent) return;
  AG_SSX_TNODE *kids[2] = {t->child0, t->child1};
  t->child0 = t->child1 = nullptr;
  for (AG_SSX_TNODE *c : kids) {
    if (!c) continue;
    c->parent = nullptr;
    ag_ssx_tnode_free(&c);
  }
  ag_ssx_capsule_free(&t->capsule);
  ag_mem_free(node);
}

void ag_ssx_tnode_split(AG_SSX_TNODE *node, AG_SPLINE *bs, int *status) {
  *status = 0;
  if (!node || node->child0 || node->child1) return;
  const double m = (node->t0 + node->t1) * 0.5;
  const int n = bs ? bs->dim : 3;
  node->child0 = ag_ssx_tnode_bld(node->t0, m, 0, node, nullptr, n);
  node->child1 = ag_ssx_tnode_bld(m, node->t1, 0, node, nullptr, n);
  if (node->child0 && node->child1) {
    const double breaks[3] = {node->t0, m, node->t1};
    AG_SSX_CAPSULE *caps[2] = {node->child0->capsule, node->child1->capsule};
    ag_ssx_capsule_fit(bs, 2, breaks, caps, status);
    if (!*status) return;
  }
  // A half-made split would be taken as done by the next request (one
  // child missing, or capsules never fitted): the node stays a leaf.
  *status = 1;
  for (AG_SSX_TNODE **c : {&node->child0, &node->child1}) {
    if (*c) (*c)->parent = nullptr;
    ag_ssx_tnode_free(c);
    *c = nullptr;
  }
}
