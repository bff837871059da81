/* ag_crv_set_tans.cpp: imposing a corner on a curve: at a parameter t the
 * curve is made to pass a point P with given incoming and outgoing
 * directions.  t is raised to full multiplicity in the piece holding it,
 * the control point there becomes P, and its neighbours move onto the
 * rays from P (keeping the control legs' proportions where they can);
 * a t at a joint edits both pieces. */
#include <math.h>

#include "ag/ag.h"

namespace {

const double kTol = AG_KNOT_SNAP_TOL;
/* Weight of a root of the leg equation that is too short to be a leg. */
const double kShortLeg = 0.25;
const double kFlat = 1e-6;

}  // namespace

/* The last node of the list whose knot does not exceed t + kTol. */
static AG_CNODE *corner_at(AG_SPLINE *bs, double t) {
  AG_CNODE *best = nullptr;
  for (AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next)
    if (*x->t <= t + kTol) best = x;
  return best;
}

/* The node k steps from x (negative: back); null when the list ends. */
static AG_CNODE *node_step(AG_CNODE *x, int k) {
  for (; x && k > 0; k--) x = x->next;
  for (; x && k < 0; k++) x = x->prev;
  return x;
}

/* The path length P -> P + s D -> Q2 with B = -2 D . (Q2 - P), G =
 * |Q2 - P|^2. */
static double path_len(double s, double B, double G) {
  return sqrt(fabs(s * s + B * s + G)) + s;
}

void ag_bs_tan_cps_fallback(const double *P, const double *D, const double *J, double *Q1,
                            const double *Q2, int dim) {
  double a[AG_BS_MAX_DIM], b[AG_BS_MAX_DIM], c[AG_BS_MAX_DIM];
  ag_v_sub(Q1, J, a, dim);
  ag_v_sub(Q2, Q1, b, dim);
  ag_v_sub(Q2, P, c, dim);
  const double la = ag_v_len(a, dim), lb = ag_v_len(b, dim);
  double s = la;
  if (la > 0.0) {
    const double ratio = lb / la, k = 1.0 - ratio * ratio;
    const double B = -2.0 * ag_v_dot(D, c, dim), G = ag_v_len2(c, dim), q = kShortLeg * la;
    double r[2] = {0.0, 0.0};  // only the first nr are read
    int nr = 0;
    if (fabs(k) <= kFlat) {
      if (fabs(B) > kFlat) r[nr++] = -G / B;
    } else {
      const double disc = B * B - 4.0 * k * G;
      if (disc >= 0.0) {
        const double s1 = (sqrt(disc) - B) / (2.0 * k), s2 = -(sqrt(disc) + B) / (2.0 * k);
        if (s1 >= q) {
          r[nr++] = s1;
          if (s2 >= q) r[nr++] = s2;
        } else if (s2 > q) {
          r[nr++] = s2;
        } else {
          r[nr++] = s1;
          r[nr++] = s2;
        }
      }
    }
    const double Lref = path_len(la, B, G);
    if (nr == 1) {
      s = path_len(r[0], B, G) > Lref ? la : r[0];
    } else if (nr == 2) {
      const double L1 = path_len(r[0], B, G), L2 = path_len(r[1], B, G);
      if (L1 > Lref && L2 > Lref)
        s = la;
      else if (L2 < Lref)
        s = fabs(Lref - L2) <= fabs(Lref - L1) ? r[1] : la;
      else
        s = fabs(Lref - L1) <= fabs(Lref - L2) ? r[0] : la;
    }
  }
  ag_v_add_s(P, s, D, Q1, dim);
}

int ag_bs_place_tan_cps(int side, AG_SPLINE *bs, AG_CNODE *corner, const double *P,
                        const double *D) {
  const int m = bs->m, dim = bs->dim;
  const double tc = *corner->t;
  AG_CNODE *K = node_step(corner, side ? -m : 1);
  if (!K) return 0;
  const double tk = *K->t;
  if (ag_kn_count(K) < 2) {
    ag_kn_insert(tk, 2, bs, kTol);
    corner = corner_at(bs, tc);
  }
  const int step = side ? -1 : 1;
  AG_CNODE *n1 = node_step(corner, step), *n2 = node_step(n1, step);
  if (!n1 || !n2) return 0;
  if (m == 2) {
    double E[AG_BS_MAX_DIM], X[AG_BS_MAX_DIM], v[AG_BS_MAX_DIM];
    ag_v_sub(n1->Pw, n2->Pw, E, dim);
    const double L = ag_v_len(E, dim);
    if (L == 0.0) return 0;
    ag_v_scale(1.0 / L, E, E, dim);
    const double Lj = ag_v_dist(n1->Pw, corner->Pw, dim);
    if (Lj == 0.0) return 0;
    if (ag_x_ln_ln(P, D, n2->Pw, E, X, dim)) {
      ag_v_sub(X, n2->Pw, v, dim);
      const double along = ag_v_dot(v, E, dim);
      ag_v_sub(X, P, v, dim);
      if (along > L / 4.0 && ag_v_dot(v, D, dim) > Lj / 4.0) {
        ag_v_copy(X, n1->Pw, dim);
        return 1;
      }
    }
    ag_kn_insert(0.5 * (tc + tk), 1, bs, kTol);
    corner = corner_at(bs, tc);
    n1 = node_step(corner, step);
    n2 = node_step(n1, step);
    if (!n1 || !n2) return 0;
  }
  if (ag_v_dist(n1->Pw, corner->Pw, dim) == 0.0) return 0;
  ag_bs_tan_cps_fallback(P, D, corner->Pw, n1->Pw, n2->Pw, dim);
  return 1;
}

void ag_bs_set_tans_at(AG_SPLINE *bs, int position, double *t, const double *P,
                       const double *T1, const double *T2) {
  if (!bs || !bs->node0 || !bs->noden || !t || !P) return;
  // The legs move in Euclidean coordinates.
  if (bs->rat < 0) ag_bs_to_nonhomog(bs);
  const double t0 = *bs->node0->t, t1 = *bs->noden->t;
  if (position == 1) {
    *t = t0;
  } else if (position == 2) {
    *t = t1;
  } else {
    ag_bs_find_node(*t, bs);
    const double a = *bs->node->t, b = bs->node->next ? *bs->node->next->t : a;
    if (fabs(*t - a) <= kTol) {
      *t = a;
      if (a == t0) position = 1;
    } else if (fabs(*t - b) <= kTol) {
      *t = b;
      if (b == t1) position = 2;
    }
  }
  const int m = bs->m, dim = bs->dim;
  ag_kn_insert(*t, m, bs, kTol);
  AG_CNODE *corner = position == 1 ? bs->node0 : position == 2 ? ag_bs_last_node(bs)
                                                              : corner_at(bs, *t);
  if (!corner) return;
  const double tc = *corner->t;
  if (m >= 2) {
    double D[AG_BS_MAX_DIM];
    if (position != 2) {
      ag_v_copy(T2, D, dim);
      ag_bs_place_tan_cps(0, bs, corner, P, D);
      corner = position == 1 ? bs->node0 : corner_at(bs, tc);
    }
    if (position != 1 && corner) {
      ag_v_neg(T1, D, dim);
      ag_bs_place_tan_cps(1, bs, corner, P, D);
      corner = position == 2 ? ag_bs_last_node(bs) : corner_at(bs, tc);
    }
  }
  if (corner) ag_v_copy(P, corner->Pw, dim);
  ag_bs_changed(bs);
}

int ag_crv_set_tans_at(AG_CURVE *crv, double *t, const double *P, const double *T1,
                       const double *T2) {
  if (!crv || !t || !P || !T1 || !T2) return 0;
  if (crv->form == 2 || crv->form == -1) return 2;
  const int dim = crv->dim;
  if (dim < 1 || dim > AG_BS_MAX_DIM) return 0;
  double U1[AG_BS_MAX_DIM], U2[AG_BS_MAX_DIM];
  ag_v_copy(T1, U1, dim);
  ag_v_copy(T2, U2, dim);
  if (!ag_v_unit(U1, dim) || !ag_v_unit(U2, dim)) return 0;
  if (!ag_crv_find_bs(*t, crv)) return 1;
  AG_SPLINE *bs = crv->bs, *first = bs, *second = nullptr;
  AG_SPLINE *last = crv->bs0->prev ? crv->bs0->prev : crv->bs0;
  int position = 0;
  if (fabs(*t - *bs->node0->t) <= kTol) {
    *t = *bs->node0->t;
    position = 1;
    if (bs != crv->bs0) {
      first = bs->prev;
      second = bs;
      position = 2;
    }
  } else if (fabs(*t - *bs->noden->t) <= kTol) {
    *t = *bs->noden->t;
    position = 2;
    if (bs != last) second = bs->next;
  }
  ag_bs_set_tans_at(first, position, t, P, U1, U2);
  if (second) ag_bs_set_tans_at(second, 1, t, P, U1, U2);
  ag_crv_changed(crv);
  return 0;
}
