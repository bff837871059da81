/* ag_o_srf_geo.cpp: the geometric slots of the AG_SURFACE class: the eval
 * slot with its quadrant rule and output order, the four transforms of the
 * control net, and the knot skeletons of a surface as splines.  The record
 * side of the class is in ag_o_srf.cpp. */
#include <math.h>

#include "ag_o_srf.h"
#include "ag_work.h"

/* The matrix work vector and the reordered output table stay on the
 * stack up to these sizes. */
#define AG_SRF_MATRIX_STACK 10
#define AG_SRF_EVAL_STACK 15

/* ------------------------------------------------------------------------
 * Eval slot
 * ------------------------------------------------------------------------ */

/* The start of the last span in u (along = 1) or v. */
static AG_SNODE *last_span(const AG_SURFACE *s, int along) {
  AG_SNODE *x = along ? s->noden->uprev : s->noden->vprev;
  if (along)
    while (x->uprev && x->unext->u == x->u) x = x->uprev;
  else
    while (x->vprev && x->vnext->v == x->v) x = x->vprev;
  return x;
}

/* The slot's span search from the cursor, then the quadrant rule; u and v
 * may move by a period.  Leaves the node in S->node. */
static void slot_search(AG_SURFACE *s, double *u, double *v, int quadrant,
                        const double *d) {
  AG_SNODE *n0 = s->node0, *nn = s->noden;
  AG_SNODE *X = s->node ? s->node : n0;
  const double *lu = nn->uprev->u, *lv = nn->vprev->v;
  while (X->unext && *X->u < *n0->u) X = X->unext;
  while (X->uprev && *X->u > *lu) X = X->uprev;
  while (X->vnext && *X->v < *n0->v) X = X->vnext;
  while (X->vprev && *X->v > *lv) X = X->vprev;
  while (X->unext && X->unext->u != nn->u && *X->unext->u <= *u) X = X->unext;
  while (X->vnext && X->vnext->v != nn->v && *X->vnext->v <= *v) X = X->vnext;
  while (X->uprev && X->u != n0->u && *X->u > *u) X = X->uprev;
  while (X->vprev && X->v != n0->v && *X->v > *v) X = X->vprev;
  while (X->unext && X->unext->u == X->u) X = X->unext;
  while (X->vnext && X->vnext->v == X->v) X = X->vnext;
  const double lenu = d[2] - d[0], lenv = d[3] - d[1];
  if ((quadrant == 2 || quadrant == 3) && fabs(*X->u - *u) < AG_SRF_KNOT_TOL * lenu) {
    if (X->u != n0->u) {
      X = X->uprev;
      while (X->uprev && X->unext->u == X->u) X = X->uprev;
    } else if (s->formu > 0) {
      const double *target = last_span(s, 1)->u;
      while (X->unext && X->u != target) X = X->unext;
      while (X->unext && X->unext->u == X->u) X = X->unext;
      *u += lenu;
    }
  }
  if ((quadrant == 3 || quadrant == 4) && fabs(*X->v - *v) < AG_SRF_KNOT_TOL * lenv) {
    if (X->v != n0->v) {
      X = X->vprev;
      while (X->vprev && X->vnext->v == X->v) X = X->vprev;
    } else if (s->formv > 0) {
      const double *target = last_span(s, 0)->v;
      while (X->vnext && X->v != target) X = X->vnext;
      while (X->vnext && X->vnext->v == X->v) X = X->vnext;
      *v += lenv;
    }
  }
  s->node = X;
}

int ag_srf_eval_slot(double u, double v, AG_OB *ob, int quadrant, int n, double **P) {
  AG_SURFACE *s = Srf(ob);
  if (n < 0 || n > AG_SRF_MAX_ORDER || !P) return -1;
  if (n == 0 && ag_srf_is_plane_quad(s)) {
    if (P[0]) ag_eval_plnquad_pt(u, v, s, P[0]);
    return 0;
  }
  double d[4];
  if (ag_srf_domain(ob, d) != 0) return -1;
  if (s->formu > 0) ag_param_periodic(d[0], d[2], &u);
  if (s->formv > 0) ag_param_periodic(d[1], d[3], &v);
  slot_search(s, &u, &v, quadrant, d);
  if (n <= 1) return ag_eval_srf_core(u, v, n, n, s, P) == 0 ? 0 : -1;
  if (n == 2) {
    double *D[6] = {P[0], P[1], P[3], P[2], P[4], P[5]};
    return ag_eval_srf_core(u, v, 2, 2, s, D) == 0 ? 0 : -1;
  }
  const size_t count = (size_t)(n + 1) * (size_t)(n + 2) / 2;
  AG_WORK<double *, AG_SRF_EVAL_STACK> D(count);
  if (!D.ok()) return -1;
  size_t e = 0;
  for (int k = 0; k <= n; k++)
    for (int j = 0; j <= k; j++, e++)
      D[(size_t)(j * (n + 1) - j * (j - 1) / 2 + (k - j))] = P[e];
  return ag_eval_srf_core(u, v, n, n, s, D.p) == 0 ? 0 : -1;
}

/* ------------------------------------------------------------------------
 * Transforms
 * ------------------------------------------------------------------------ */

/* Calls fn on every control point of the (nu+mu) x (nv+mv) net from node0:
 * 0; -1 at once at a missing point; -1 after the walk when a row or column
 * ended early. */
template <typename F>
static int each_point(AG_SURFACE *s, F fn) {
  ag_srf_grid_changed();
  int result = 0;
  AG_SNODE *row = s->node0;
  for (int j = 0; j < s->nv + s->mv; j++) {
    if (!row) {
      result = -1;
      break;
    }
    AG_SNODE *x = row;
    for (int i = 0; i < s->nu + s->mu; i++) {
      if (!x) {
        result = -1;
        break;
      }
      if (!x->Pw) return -1;
      fn(x->Pw);
      x = x->unext;
    }
    row = row->vnext;
  }
  return result;
}

/* Marks a kept box empty so that the next box request recomputes it. */
static void srf_box_update_empty(AG_SURFACE *s) {
  if (s->box) ag_box_empty(s->box);
}

/* The shared preconditions of the transforms; when they hold, the cached
 * derived data (the whole property list) goes before any point moves. */
static bool transformable(AG_SURFACE *s) {
  if (!(s->dim >= 1 && s->node0 && s->nu + s->mu >= 2 && s->nv + s->mv >= 2)) return false;
  ag_prop_free_all(&s->prop);
  return true;
}

int ag_srf_mirror(AG_OB *ob, const double *P0, const double *n) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  const bool homog = s->ratu == -1 || s->ratv == -1;
  const double pn = ag_v_dot(P0, n, d);
  const int r = each_point(s, [&](double *Pw) {
    const double k = homog ? 2.0 * (Pw[d] * pn - ag_v_dot(Pw, n, d))
                           : 2.0 * (pn - ag_v_dot(Pw, n, d));
    for (int c = 0; c < d; c++) Pw[c] += k * n[c];
  });
  srf_box_update_empty(s);
  return r;
}

int ag_srf_scale(AG_OB *ob, const double *c0, double f) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  const bool homog = s->ratu == -1 || s->ratv == -1;
  const int r = each_point(s, [&](double *Pw) {
    const double w = homog ? Pw[d] : 1.0;
    for (int c = 0; c < d; c++) Pw[c] = f * (Pw[c] - w * c0[c]) + w * c0[c];
  });
  if (s->box && s->box->max[0] >= s->box->min[0]) ag_box_scale(s->box, c0, f, d);
  return r;
}

int ag_srf_translate(AG_OB *ob, const double *T) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  const bool homog = s->ratu == -1 || s->ratv == -1;
  const int r = each_point(s, [&](double *Pw) {
    const double w = homog ? Pw[d] : 1.0;
    for (int c = 0; c < d; c++) Pw[c] += w * T[c];
  });
  if (s->box && s->box->max[0] >= s->box->min[0]) ag_box_translate(s->box, T, d);
  return r;
}

int ag_srf_matrix(AG_OB *ob, double **M) {
  AG_SURFACE *s = Srf(ob);
  if (!transformable(s)) return -1;
  const int d = s->dim;
  bool rat = s->ratu || s->ratv;
  double inv_h = 1.0;
  AG_WORK<double, AG_SRF_MATRIX_STACK> X((size_t)d + 1);
  if (!X.ok()) return -1;
  if (!rat) {
    bool affine = true;
    for (int c = 0; c < d; c++)
      if (M[d][c] != 0.0) affine = false;
    if (affine) {
      if (M[d][d] == 0.0) return -1;
      inv_h = 1.0 / M[d][d];
    } else {
      // A projective matrix makes weights: the surface gets unit weights
      // first.
      if (ag_srf_make_rat(s) != 0) return -1;
      rat = true;
    }
  }
  // Non-homogeneous storage goes through homogeneous form and back.
  const bool nonhomog = rat && s->ratu != -1 && s->ratv != -1;
  if (nonhomog) ag_srf_to_homog(s);
  const int r = each_point(s, [&](double *Pw) {
    for (int c = 0; c < d; c++) X[(size_t)c] = Pw[c];
    X[(size_t)d] = rat ? Pw[d] : 1.0;
    for (int i = d - 1; i >= 0; i--) Pw[i] = ag_v_dot(M[i], X.p, d + 1);
    if (rat) Pw[d] = ag_v_dot(M[d], X.p, d + 1);
    if (!rat && inv_h != 1.0)
      for (int c = 0; c < d; c++) Pw[c] *= inv_h;
  });
  srf_box_update_empty(s);
  if (nonhomog) ag_srf_to_nonhomog(s);
  return r;
}

/* ------------------------------------------------------------------------
 * Knot skeletons
 * ------------------------------------------------------------------------ */

static AG_SPLINE *row_crv(const AG_SURFACE *s, int d, int along) {
  if (d < 0 || !s->node0) return nullptr;
  if (d == 0) d = s->dim;
  const int m = along ? s->mu : s->mv, n = along ? s->nu : s->nv;
  AG_SPLINE *bs = ag_bld_bs(d, nullptr, nullptr, 0, m, n, along ? s->ratu : s->ratv,
                            along ? s->formu : s->formv);
  if (!bs) return nullptr;
  const AG_SNODE *x = s->node0;
  while (along ? x->uprev : x->vprev) x = along ? x->uprev : x->vprev;
  double *last = nullptr;
  const double *last_src = nullptr;
  for (AG_CNODE *c = ag_bs_first_node(bs); c; c = c->next) {
    const double *src = x ? (along ? x->u : x->v) : nullptr;
    if (!src) {
      ag_db_bs(&bs);
      return nullptr;
    }
    if (src != last_src) {
      last = (double *)ag_mem_alloc(sizeof(double));
      if (!last) {
        ag_db_bs(&bs);
        return nullptr;
      }
      *last = *src;
      last_src = src;
    }
    c->t = last;
    x = along ? x->unext : x->vnext;
  }
  return bs;
}

AG_SPLINE *ag_srf_u_row_crv(const AG_SURFACE *srf, int d) {
  return srf ? row_crv(srf, d, 1) : nullptr;
}

AG_SPLINE *ag_srf_v_row_crv(const AG_SURFACE *srf, int d) {
  return srf ? row_crv(srf, d, 0) : nullptr;
}
