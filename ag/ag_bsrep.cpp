/* ag_bsrep.cpp: the three-form record of one bi-Bezier patch, the roots
 * and release of its bounded-patch quad tree, and the Newton foot of a
 * point on the patch.  Forms are made from whichever one the record holds
 * and never replaced; trees are counted so that a child another holder
 * references survives its parent's release. */
#include <math.h>

#include "ag_bsrep.h"

namespace {

bool polynomial(const AG_SURFACE *s) { return s->ratu == 0 && s->ratv == 0; }

/* A cached copy of s (the bi-Bezier cache for one clamped span). */
AG_SURFACE *copy_patch(AG_SURFACE *s) { return s ? ag_srf_copy(s, nullptr) : nullptr; }

}  // namespace

AG_BSREP *ag_bsrep_new(void) {
  AG_BSREP *r = (AG_BSREP *)ag_mem_zalloc(sizeof(AG_BSREP));
  if (r) r->keep = 1;
  return r;
}

void ag_bsrep_free(AG_BSREP **rec) {
  if (!rec || !*rec) return;
  AG_BSREP *r = *rec;
  // A polynomial patch is one surface in both slots: given back once.
  if (r->second == r->first) r->second = nullptr;
  if (r->first) ag_ret_bibez(&r->first);
  if (r->second) ag_ret_bibez(&r->second);
  if (r->third) ag_ret_bibez(&r->third);
  if (r->tree) {
    r->tree->refs = r->tree->refs > r->keep ? r->tree->refs - r->keep : 0;
    ag_ptree_free(&r->tree);
  }
  ag_mem_free(rec);
}

AG_SURFACE *ag_bsrep_first(AG_BSREP *r) {
  if (!r) return nullptr;
  if (r->first) return r->first;
  if (!r->second && r->third) {
    // From the power form through the homogeneous Bezier form.
    AG_SURFACE *s = copy_patch(r->third);
    if (!s) return nullptr;
    ag_srf_pow_to_bez(s);
    r->second = s;
  }
  if (!r->second) return nullptr;
  if (polynomial(r->second)) {
    r->first = r->second;
  } else if ((r->first = copy_patch(r->second))) {
    ag_srf_to_nonhomog(r->first);
  }
  return r->first;
}

AG_SURFACE *ag_bsrep_second(AG_BSREP *r) {
  if (!r) return nullptr;
  if (r->second) return r->second;
  AG_SURFACE *f = ag_bsrep_first(r);
  if (!f) return nullptr;
  if (r->second) return r->second;  // made on the way from the power form
  if (polynomial(f)) {
    r->second = f;
  } else if ((r->second = copy_patch(f))) {
    ag_srf_to_homog(r->second);
  }
  return r->second;
}

AG_SURFACE *ag_bsrep_third(AG_BSREP *r) {
  if (!r) return nullptr;
  if (r->third) return r->third;
  AG_SURFACE *f = ag_bsrep_first(r);
  if (!f) return nullptr;
  // The conversion makes the weights homogeneous first.
  if ((r->third = copy_patch(f)) && !ag_srf_bez_to_pow(r->third)) ag_ret_bibez(&r->third);
  return r->third;
}

AG_PTREE *ag_bsrep_eval(AG_BSREP *r, int *status) {
  if (!r) return nullptr;
  if (!r->tree) {
    int st = 0;
    AG_PTREE *root = ag_bsrep_tree_root(ag_bsrep_first(r), &st);
    if (!root || st) {
      if (status) *status = st ? st : 1;
      ag_ptree_free(&root);
      return nullptr;
    }
    if (!r->keep) return root;
    root->refs = r->keep;
    r->tree = root;
    return root;
  }
  if (!r->keep) {
    AG_PTREE *t = r->tree;
    r->tree = nullptr;
    return t;
  }
  return r->tree;
}

AG_BSREP *ag_bsrep_from_span(AG_SURFACE *srf, int *status) {
  int st = 0;
  AG_SURFACE *patch = ag_srf_span_bibez(srf, nullptr, &st);
  AG_BSREP *r = patch ? ag_bsrep_new() : nullptr;
  if (!r) {
    if (patch) ag_ret_bibez(&patch);
    if (status) *status = st ? st : 1;
    return nullptr;
  }
  r->first = patch;
  return r;
}

int ag_bsrep_from_node(AG_SRF_SPAN_REC *span, AG_SURFACE *srf, AG_BSREP **out, int *status) {
  *out = nullptr;
  if (!span || !srf || !span->node) {
    if (status) *status = 1;
    return 0;
  }
  srf->node = span->node;
  AG_BSREP *r = ag_bsrep_from_span(srf, status);
  if (!r) return 0;
  *out = r;
  r->first->stype = AG_BEZIER;
  if (!span->flag || !span->box) return 0;
  // A homogeneous patch comes without its box.
  if (r->first->ratu == -1 || r->first->ratv == -1) ag_srf_box(r->first);
  if (!r->first->box) return 0;
  ag_box_copy(r->first->box, span->box, srf->dim);
  span->flag = 0;
  return 1;
}

/* ------------------------------------------------------------------------
 * Tree roots and release
 * ------------------------------------------------------------------------ */

AG_PTREE *ag_bsrep_tree_root(AG_SURFACE *srf, int *status) {
  AG_PTREE *t = (AG_PTREE *)ag_mem_zalloc(sizeof(AG_PTREE));
  if (t) t->bound = ag_ptree_node_new();
  if (!t || !t->bound) {
    if (t) ag_mem_free(&t);
    if (status) *status = 1;
    return nullptr;
  }
  if (!srf) {
    t->uhi = t->vhi = 1.0;
    return t;
  }
  if (!srf->node0 || !srf->noden) {
    ag_ptree_free(&t);
    if (status) *status = 1;
    return nullptr;
  }
  t->ulo = *srf->node0->u;
  t->vlo = *srf->node0->v;
  t->uhi = *srf->noden->u;
  t->vhi = *srf->noden->v;
  int st = 0;
  ag_srf_patch_bound(srf, t->bound, &st);
  if (st) {
    ag_ptree_free(&t);
    if (status) *status = st;
    return nullptr;
  }
  return t;
}

void ag_ptree_free(AG_PTREE **node) {
  if (!node || !*node) return;
  AG_PTREE *t = *node;
  if (t->refs != 0 || t->parent) return;
  for (AG_PTREE *&c : t->child) {
    if (!c) continue;
    c->parent = nullptr;
    AG_PTREE *child = c;
    c = nullptr;
    ag_ptree_free(&child);
  }
  ag_ptree_data_free(&t->bound);
  ag_mem_free(node);
}

/* ------------------------------------------------------------------------
 * Newton foot on the patch
 * ------------------------------------------------------------------------ */

/* Number of Newton steps of the foot search. */
static const int kBiplyNewtonSteps = 10;

int ag_pt_biply_newton(AG_BSREP *rec, const double *P, double *uv, double *point,
                       double *distance) {
  AG_SURFACE *F = ag_bsrep_first(rec), *W = ag_bsrep_third(rec);
  if (!F || !W || F->dim != 3 || !F->node0 || !F->noden) return -1;
  const double umin = *F->node0->u, vmin = *F->node0->v;
  const double umax = *F->noden->u, vmax = *F->noden->v;
  double u = uv[0], v = uv[1], s0 = 100000.0, R[3] = {0, 0, 0};
  int cu = 0, cv = 0;
  bool converged = false;
  for (int it = 0; it < kBiplyNewtonSteps && !converged; it++) {
    double S[3], Su[3], Suu[3], Sv[3], Suv[3], Svv[3];
    double *D[6] = {S, Su, Suu, Sv, Suv, Svv};
    if (ag_eval_srf_span(u, v, 2, 2, W, D) != 0) return -1;
    ag_v_copy(S, point, 3);
    ag_v_sub(S, P, R, 3);
    const double a11 = ag_v_dot(Su, Su, 3) + ag_v_dot(Suu, R, 3);
    const double a12 = ag_v_dot(Su, Sv, 3) + ag_v_dot(Suv, R, 3);
    const double a22 = ag_v_dot(Sv, Sv, 3) + ag_v_dot(Svv, R, 3);
    const double b1 = -ag_v_dot(Su, R, 3), b2 = -ag_v_dot(Sv, R, 3);
    double xy[2], sigma;
    if (ag_solve_2x2(xy, a11, a12, b1, a12, a22, b2) == 1) {
      double un = u + xy[0], vn = v + xy[1];
      cu = ag_v_clamp_in(&un, umin, umax);
      cv = ag_v_clamp_in(&vn, vmin, vmax);
      sigma = fabs(un - u) + fabs(vn - v);
      u = un;
      v = vn;
    } else if (F->poleu && a11 != 0.0) {
      // Across a collapsed side only the other parameter can move.
      double un = u + b1 / a11;
      cu = ag_v_clamp_in(&un, umin, umax);
      sigma = fabs(un - u);
      u = un;
    } else if (F->polev && a22 != 0.0) {
      double vn = v + b2 / a22;
      cv = ag_v_clamp_in(&vn, vmin, vmax);
      sigma = fabs(vn - v);
      v = vn;
    } else {
      uv[0] = u;
      uv[1] = v;
      return -1;
    }
    // Settled once the step is below the distance tolerance and no longer
    // shrinks fourfold.
    converged = sigma < ag_zero_6 / (ag_v_len_l1(Su, 3) + ag_v_len_l1(Sv, 3)) && 4.0 * sigma >= s0;
    s0 = sigma;
  }
  uv[0] = u;
  uv[1] = v;
  if (cu || cv) return 0;
  double S[3], Su[3], Sv[3], N[3];
  double *D[3] = {S, Su, Sv};
  F->node = F->node0;
  if (ag_eval_srf_core(u, v, 1, 1, F, D) != 0) return -1;
  ag_v_copy(S, point, 3);
  ag_v_cross(Su, Sv, N);
  const double d = ag_v_dist(S, P, 3), rn = ag_v_dot(R, N, 3);
  *distance = rn < 0.0 ? -d : d;
  if (rn * rn + ag_zero_12 <= ag_v_len2(N, 3) * d * d) return -1;
  return converged ? 1 : 2;
}
