/* ag_patch_bound.cpp: bounded planar patches of one bi-Bezier patch (a
 * rectangle in the tangent plane at the patch's centre, thickened so that
 * the control net, and by the convex hull the patch, lies inside), their
 * distances to capsules and points and their overlap, and two small
 * routines of plane geometry.  The closest-point search that prunes with
 * these bounds lives with the patch records it descends. */
#include <math.h>

#include "ag/ag.h"
#include "ag_o_srf.h"
#include "ag_work.h"

namespace {

/* Oblique coordinates (s along a1, t along a2, h along n) of X. */
struct Oblique {
  double O[3], w1[3], w2[3], n[3];
  void of(const double *X, double *s, double *t, double *h) const {
    double R[3];
    ag_v_sub(X, O, R, 3);
    *s = ag_v_dot(w2, R, 3);
    *t = ag_v_dot(w1, R, 3);
    *h = ag_v_dot(n, R, 3);
  }
};

/* The frame at the centre, with the fallbacks of degenerate partials. */
void centre_frame(const double *Su, const double *Sv, AG_PATCH_BOUND *b) {
  const double tau = AG_PATCH_FRAME_TOL;
  const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
  if (lu >= tau && lv >= tau) {
    ag_v_scale(1.0 / lu, Su, b->a1, 3);
    ag_v_scale(1.0 / lv, Sv, b->a2, 3);
    ag_v_cross(b->a1, b->a2, b->n);
    const double ln = ag_v_len(b->n, 3);
    if (ln >= tau) {
      ag_v_scale(1.0 / ln, b->n, b->n, 3);
      return;
    }
  }
  if (lu <= tau && lv <= tau) {
    const double X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
    ag_v_copy(X, b->a1, 3);
    ag_v_copy(Y, b->a2, 3);
    ag_v_copy(Z, b->n, 3);
  } else if (lu <= tau) {
    ag_v_frame(Sv, b->a2, b->n, b->a1);
  } else {
    ag_v_frame(Su, b->a1, b->a2, b->n);
  }
}

/* The net walk of a one-patch surface into the bound. */
void bound_net(const AG_SURFACE *S, const Oblique &ob, AG_PATCH_BOUND *b, double *prev_t) {
  const double tau2 = AG_PATCH_FRAME_TOL * AG_PATCH_FRAME_TOL;
  double smin = 0, smax = 0, tmin = 0, tmax = 0, hmin = 0, hmax = 0, qmax = 0;
  bool folded = false;
  int j = 0;
  for (const AG_SNODE *row = S->node0; row && j <= S->mv; row = row->vnext, j++) {
    int i = 0;
    double s_prev = 0.0;
    for (const AG_SNODE *x = row; x && i <= S->mu; x = x->unext, i++) {
      double s, t, h;
      ob.of(x->Pw, &s, &t, &h);
      smin = fmin(smin, s);
      smax = fmax(smax, s);
      tmin = fmin(tmin, t);
      tmax = fmax(tmax, t);
      hmin = fmin(hmin, h);
      hmax = fmax(hmax, h);
      // A net folds back when s runs backwards along a row or t along a
      // column.
      if ((i > 0 && s < s_prev) || (j > 0 && t < prev_t[i])) folded = true;
      s_prev = s;
      prev_t[i] = t;
      // The steepest edge against the plane.
      const AG_SNODE *nb[2] = {j < S->mv ? x->vnext : nullptr, i < S->mu ? x->unext : nullptr};
      for (const AG_SNODE *y : nb) {
        if (!y || !y->Pw) continue;
        double E[3];
        ag_v_sub(y->Pw, x->Pw, E, 3);
        const double e2 = ag_v_len2(E, 3);
        if (e2 >= tau2) {
          const double en = ag_v_dot(E, ob.n, 3);
          qmax = fmax(qmax, en * en / e2);
        }
      }
    }
  }
  for (int c = 0; c < 3; c++)
    b->origin[c] = ((b->a2[c] * tmin + b->a1[c] * smin) + b->n[c] * ((hmax + hmin) * 0.5)) +
                   b->origin[c];
  b->e1 = smax - smin;
  b->e2 = tmax - tmin;
  b->r = (hmax - hmin) * 0.5;
  b->f = 1.0;
  if (!folded && b->e1 >= AG_PATCH_MIN_EXTENT && b->e2 >= AG_PATCH_MIN_EXTENT) {
    const double c = ag_v_dot(b->a1, b->a2, 3);
    const double num = (1.0 + c) * qmax * 2.0;
    const double den = (1.0 - c * c) * (1.0 - qmax) + num;
    b->f = den != 0.0 ? num / den : 1.0;
  }
}

}  // namespace

int ag_srf_patch_bound(AG_SURFACE *srf, AG_PATCH_BOUND *b, int *status) {
  if (ag_srf_has_prop(srf)) return ag_srf_spec_patch_bound(srf, b);
  if (status) *status = 0;
  if (!srf || !b || srf->dim != 3 || srf->nu != 1 || srf->nv != 1 || !srf->node0 ||
      !srf->noden) {
    if (status) *status = 1;
    return 0;
  }
  // A homogeneous net is bounded through Euclidean points.
  AG_SURFACE *S = srf, *work = nullptr;
  if (srf->ratu == -1 || srf->ratv == -1) {
    work = ag_get_bibez(srf->mu, srf->mv, srf->ratu, srf->ratv, 3);
    if (!work || !ag_srf_copy(srf, work)) {
      if (work) ag_ret_bibez(&work);
      if (status) *status = 1;
      return 0;
    }
    ag_srf_to_nonhomog(work);
    S = work;
  }
  AG_WORK<double, AG_SRF_MAX_DEGREE + 1> prev_t((size_t)S->mu + 1);
  if (!prev_t.ok()) {
    if (work) ag_ret_bibez(&work);
    if (status) *status = 1;
    return 0;
  }
  const double uc = 0.5 * (*S->node0->u + *S->noden->u);
  const double vc = 0.5 * (*S->node0->v + *S->noden->v);
  double Su[3], Sv[3];
  double *D[3] = {b->origin, Su, Sv};
  S->node = S->node0;
  if (ag_eval_srf_core(uc, vc, 1, 1, S, D) != 0) {
    if (work) ag_ret_bibez(&work);
    if (status) *status = 1;
    return 0;
  }
  centre_frame(Su, Sv, b);
  Oblique ob;
  ag_v_copy(b->origin, ob.O, 3);
  ag_v_copy(b->n, ob.n, 3);
  double na1[3], na2[3];
  ag_v_cross(b->n, b->a1, na1);
  ag_v_cross(b->n, b->a2, na2);
  ag_v_scale(1.0 / ag_v_dot(na1, b->a2, 3), na1, ob.w1, 3);
  ag_v_scale(1.0 / ag_v_dot(na2, b->a1, 3), na2, ob.w2, 3);
  bound_net(S, ob, b, prev_t.p);
  if (work) ag_ret_bibez(&work);
  return 0;
}

AG_PATCH_BOUND *ag_ptree_node_new(void) {
  return (AG_PATCH_BOUND *)ag_mem_alloc(sizeof(AG_PATCH_BOUND));
}

void ag_ptree_data_free(AG_PATCH_BOUND **bound) {
  if (bound) ag_mem_free(bound);
}

double ag_patch_dist(const AG_SSX_CAPSULE *cap, const AG_PATCH_BOUND *b) {
  const double d = ag_rect_seg_dist(b->origin, b->n, b->a1, b->a2, b->e1, b->e2, cap->start,
                                    cap->axis, cap->length);
  const double L = cap->radius + b->r;
  return d >= L ? d - L : 0.0;
}

int ag_patch_pt_near(const AG_PATCH_BOUND *b, const double *P, double d, double *st) {
  // The segment pair routine runs its second segment from P along its
  // direction: along -a2 the nearest pair is the rectangle point
  // origin + s a1 + t a2 nearest P, with (s, t) its coordinates.
  double back[3];
  ag_v_scale(-1.0, b->a2, back, 3);
  const double D2 = ag_seg_seg_dist2_n(b->origin, b->a1, back, b->n, b->e1, b->e2, P, st);
  const double L = b->r + d;
  return D2 <= L * L ? 1 : 0;
}

int ag_patch_overlap(const AG_PATCH_BOUND *A, const AG_PATCH_BOUND *B, double tol) {
  if (!A || !B) return 1;
  double L = tol + B->r + A->r;
  if (L < ag_zero_6) L = ag_zero_6;
  if (ag_v_dist(A->origin, B->origin, 3) < L) return 1;
  // Each rectangle's four edges against the other rectangle.
  const AG_PATCH_BOUND *pair[2][2] = {{A, B}, {B, A}};
  for (const auto &p : pair) {
    const AG_PATCH_BOUND *E = p[0], *R = p[1];
    double c1[3], c2[3];
    ag_v_add_s(E->origin, E->e1, E->a1, c1, 3);
    ag_v_add_s(E->origin, E->e2, E->a2, c2, 3);
    const double *starts[4] = {E->origin, c1, c2, E->origin};
    const double *dirs[4] = {E->a1, E->a2, E->a1, E->a2};
    const double lens[4] = {E->e1, E->e2, E->e1, E->e2};
    for (int k = 0; k < 4; k++)
      if (ag_rect_seg_dist(R->origin, R->n, R->a1, R->a2, R->e1, R->e2, starts[k], dirs[k],
                           lens[k]) < L)
        return 1;
  }
  return 0;
}

int ag_pt2_push_mid(const double *a, const double *b, double *c) {
  const double D[2] = {(-2.0 * c[0] + b[0]) + a[0], (b[1] + a[1]) - 2.0 * c[1]};
  const double d2 = D[0] * D[0] + D[1] * D[1];
  if (d2 == 0.0) return -1;
  const double k = sqrt(ag_v_dist2(a, c, 2) / d2);
  c[0] += k * D[0];
  c[1] += k * D[1];
  return 0;
}

int ag_x_cir_cir2d(const double *c1, double r1, const double *c2, double r2, double tol,
                   double *p1, double *p2) {
  // (cs, rs) the smaller circle, (cl, rl) the larger.
  const bool first_small = r1 < r2 || r1 == r2;
  const double *cs = first_small ? c1 : c2, *cl = first_small ? c2 : c1;
  const double rs = first_small ? r1 : r2, rl = first_small ? r2 : r1;
  if (tol < 0.0) tol = 0.0;
  const double d = ag_v_dist(cs, cl, 2);
  if ((rl - rs) + d <= tol) return 3;
  const double g = (d - rs) - rl;
  if (g > tol) return 0;
  if (g >= -tol) {
    const double k = ((rl - rs) / d) * 0.5;
    for (int c = 0; c < 2; c++) p1[c] = cs[c] * (0.5 + k) + cl[c] * (0.5 - k);
    return 1;
  }
  const double m = (rs - rl) + d;
  if (m < -tol) return 0;
  if (m <= tol) {
    const double k = ((rl + rs) / d) * 0.5;
    for (int c = 0; c < 2; c++) p1[c] = cs[c] * (0.5 + k) + cl[c] * (0.5 - k);
    return 1;
  }
  const double a = (rl * rl - rs * rs) / d;
  const double h1 = (d - a) * 0.5, h2 = (a + d) * 0.5;
  const double q = ((rs * rs - h1 * h1) + (rl * rl - h2 * h2)) * 0.5;
  const double k = sqrt(q > 0.0 ? q : 0.0) / d;
  const double M[2] = {cl[0] * (h1 / d) + cs[0] * (h2 / d), cl[1] * (h1 / d) + cs[1] * (h2 / d)};
  const double o[2] = {k * (cl[1] - cs[1]), k * (cs[0] - cl[0])};
  p2[0] = M[0] + o[0];
  p2[1] = M[1] + o[1];
  p1[0] = M[0] - o[0];
  p1[1] = M[1] - o[1];
  return 2;
}
