/* ag_bsrep.cpp: the three-form record of one bi-Bezier patch, the roots
 * and release of its bounded-patch quad tree, and the Newton foot of a
 * point on the patch.  Forms are made from whichever one the record holds
 * and never replaced; trees are counted so that a child another holder
 * references survives its parent's release. */
#include <math.h>
#include <string.h>

#include "ag_bsrep.h"
#include "ag_o_srf.h"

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

namespace {

/* The pieces of a split: *keep holds [t, end) afterwards and *part the
 * part before t, in u (along nonzero) or in v. */
void split_at(AG_SURFACE *keep, double t, AG_SURFACE *part, int along) {
  if (along)
    ag_srf_bez_split_u(keep, t, part);
  else
    ag_srf_bez_split_v(keep, t, part);
}

/* Restricts the one-patch *s to [lo, hi] in u (along nonzero) or v, with
 * *scratch as the split target (the two may trade places). */
void restrict_to(AG_SURFACE **s, double lo, double hi, AG_SURFACE **scratch, int along) {
  if (lo > *ag_sn_knot((*s)->node0, along)) split_at(*s, lo, *scratch, along);
  if (hi < *ag_sn_knot((*s)->noden, along)) {
    // The part before hi is the one wanted.
    split_at(*s, hi, *scratch, along);
    AG_SURFACE *t = *s;
    *s = *scratch;
    *scratch = t;
  }
}

/* Back to non-homogeneous weights and into the bound of node. */
int piece_bound(AG_SURFACE *piece, AG_PTREE *node) {
  if (piece->ratu == -1 || piece->ratv == -1) ag_srf_to_nonhomog(piece);
  int st = 0;
  ag_srf_patch_bound(piece, node->bound, &st);
  return st;
}

}  // namespace

void ag_ptree_build(AG_PTREE *node, AG_SURFACE *srf, int *status) {
  if (!node || node->child[0]) return;
  if (!srf || !srf->node0 || !srf->noden) {
    if (status) *status = 1;
    return;
  }
  const double um = (node->ulo + node->uhi) * 0.5, vm = (node->vlo + node->vhi) * 0.5;
  const double lo_u[4] = {node->ulo, um, um, node->ulo}, hi_u[4] = {um, node->uhi, node->uhi, um};
  const double lo_v[4] = {node->vlo, node->vlo, vm, vm}, hi_v[4] = {vm, vm, node->vhi, node->vhi};
  AG_PTREE *kids[4] = {nullptr, nullptr, nullptr, nullptr};
  bool made = true;
  for (int q = 0; q < 4 && made; q++) {
    kids[q] = (AG_PTREE *)ag_mem_zalloc(sizeof(AG_PTREE));
    if (kids[q]) kids[q]->bound = ag_ptree_node_new();
    made = kids[q] && kids[q]->bound;
  }
  if (!made) {
    for (AG_PTREE *&k : kids) ag_ptree_free(&k);
    if (status) *status = 1;
    return;
  }
  for (int q = 0; q < 4; q++) {
    kids[q]->ulo = lo_u[q];
    kids[q]->uhi = hi_u[q];
    kids[q]->vlo = lo_v[q];
    kids[q]->vhi = hi_v[q];
    kids[q]->parent = node;
    node->child[q] = kids[q];
  }
  // Three cached patches: the copy cut to the node's rectangle and two
  // split targets.
  AG_SURFACE *a = ag_srf_copy(srf, nullptr);
  AG_SURFACE *b = a ? ag_get_bibez(a->mu, a->mv, a->ratu, a->ratv, a->dim) : nullptr;
  AG_SURFACE *c = b ? ag_get_bibez(a->mu, a->mv, a->ratu, a->ratv, a->dim) : nullptr;
  int st = c ? 0 : 1;
  if (!st) {
    // Domain values, not unit ones, are handed to the splits.
    a->stype = AG_BEZIER;
    ag_srf_to_homog(a);
    restrict_to(&a, node->ulo, node->uhi, &b, 1);
    restrict_to(&a, node->vlo, node->vhi, &b, 0);
    split_at(a, um, b, 1);  // b [ulo, um], a [um, uhi]
    split_at(b, vm, c, 0);  // c quadrant 0, b quadrant 3
    st = piece_bound(b, kids[3]);
    if (!st) st = piece_bound(c, kids[0]);
    if (!st) {
      split_at(a, vm, b, 0);  // b quadrant 1, a quadrant 2
      st = piece_bound(a, kids[2]);
      if (!st) st = piece_bound(b, kids[1]);
    }
  }
  if (st) {
    // Children without their bounds would be searched on unset blocks: the
    // node stays undivided.
    for (AG_PTREE *&k : node->child) {
      k->parent = nullptr;
      ag_ptree_free(&k);
    }
    if (status) *status = st;
  }
  if (a) ag_ret_bibez(&a);
  if (b) ag_ret_bibez(&b);
  if (c) ag_ret_bibez(&c);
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

/* ------------------------------------------------------------------------
 * Closest point: side hints, tree search and descent
 * ------------------------------------------------------------------------ */

/* A bound below this extent along an axis claims no flatness from its
 * size alone (the bounds' 10 * 1e-9); subdividing it cannot change that. */
static const double kThinExtent = 1e-8;
/* Bounds flatter than this end the descent with a Newton foot. */
static const double kFlatEnough = 0.1;

/* The hint's parameter: slot 7 when its flag (slot 6) is set, else slot 1
 * when its flag (slot 0) is; false when it has none. */
static bool hint_param(const AG_BIPLY_HINT &h, double *t) {
  int flag7, flag1;
  memcpy(&flag7, &h.slot[6], sizeof flag7);
  memcpy(&flag1, &h.slot[0], sizeof flag1);
  if (flag7) {
    *t = h.slot[7];
    return true;
  }
  if (flag1) {
    *t = h.slot[1];
    return true;
  }
  return false;
}

void ag_pt_biply_hint(const AG_BIPLY_HINT *hint, const AG_SNODE *node, int side, AG_BIPLY_PT *out) {
  if (!hint || !node || !out) return;
  switch (side) {
    case 3:
    case 1:
      out->u_side = 1;
      out->u_value = side == 3 ? *node->u : *node->unext->u;
      out->u_hint = *hint;
      break;
    case 0:
    case 2:
      out->v_side = 1;
      out->v_value = side == 0 ? *node->v : *node->vnext->v;
      out->v_hint = *hint;
      break;
    default: break;
  }
}

int ag_pt_biply_find(const double *P, AG_BSREP *rec, double tol, const AG_BIPLY_HINT *side0,
                     const AG_BIPLY_HINT *side1, const AG_BIPLY_HINT *side2,
                     const AG_BIPLY_HINT *side3, AG_BIPLY_PT *out, int *status) {
  if (status && *status) return 0;
  out->u_side = out->v_side = out->found = 0;
  AG_SURFACE *F = ag_bsrep_first(rec);
  if (!F || !F->node0 || !F->noden) {
    if (status) *status = 1;
    return 0;
  }
  const AG_BIPLY_HINT *hints[4] = {side0, side1, side2, side3};
  for (int side = 0; side < 4; side++)
    if (hints[side]) ag_pt_biply_hint(hints[side], F->node0, side, out);
  if (!out->u_side && !out->v_side) {
    int st = 0;
    const int hit = ag_pt_biply_search(rec, P, tol, out->uv, out->point, &out->distance, &st);
    if (st) {
      if (status) *status = st;
      return 0;
    }
    out->found = hit && fabs(out->distance) <= tol;
    return out->found;
  }
  // A hint without a parameter on the only hinted side starts in the
  // middle of the range along that side.
  double hu, hv;
  if (!out->u_side || !hint_param(out->u_hint, &hu))
    hu = out->v_side ? out->v_value : (*F->node0->v + *F->noden->v) * 0.5;
  if (!out->v_side || !hint_param(out->v_hint, &hv))
    hv = out->u_side ? out->u_value : (*F->node0->u + *F->noden->u) * 0.5;
  if (out->u_side && out->v_side) {
    out->uv[0] = (out->u_value + hv) * 0.5;
    out->uv[1] = (out->v_value + hu) * 0.5;
  } else if (out->u_side) {
    out->uv[0] = out->u_value;
    out->uv[1] = hu;
  } else {
    out->uv[0] = hv;
    out->uv[1] = out->v_value;
  }
  double d = HUGE_VAL;
  const int r = ag_pt_biply_newton(rec, P, out->uv, out->point, &d);
  out->distance = d;
  out->found = r > 0 && fabs(d) <= tol;
  return 1;
}

int ag_pt_biply(const double *P, AG_BSREP *rec, double tol, AG_BIPLY_PT *out, int *status) {
  return ag_pt_biply_find(P, rec, tol, nullptr, nullptr, nullptr, nullptr, out, status);
}

int ag_pt_biply_search(AG_BSREP *rec, const double *P, double tol, double *uv, double *point,
                       double *distance, int *status) {
  if (status && *status) return 0;
  // The box of the Euclidean form: a homogeneous second form has no box of
  // the patch's points.
  AG_SURFACE *F = ag_bsrep_first(rec);
  if (!F) {
    if (status) *status = 1;
    return 0;
  }
  if (F->box && !ag_box_pt_near(F->box, P, tol * tol, 3)) return 0;
  int st = 0;
  AG_PTREE *root = ag_bsrep_eval(rec, &st);
  if (!root) {
    if (status) *status = st ? st : 1;
    return 0;
  }
  const int hit = ag_pt_biply_descend(rec, &root, P, tol, uv, point, distance, status);
  // A tree handed over (keep 0) is this search's to release.
  if (!rec->keep) ag_ptree_free(&root);
  return hit;
}

int ag_pt_biply_descend(AG_BSREP *rec, AG_PTREE **node, const double *P, double tol, double *uv,
                        double *point, double *distance, int *status) {
  if (status && *status) return 0;
  AG_PTREE *t = node ? *node : nullptr;
  if (!t || !t->bound) return 0;
  const AG_PATCH_BOUND *B = t->bound;
  if (!ag_patch_pt_near(B, P, tol, uv)) return 0;
  const double um = (t->ulo + t->uhi) * 0.5, vm = (t->vlo + t->vhi) * 0.5;
  const bool divisible = B->e1 >= kThinExtent && B->e2 >= kThinExtent && um > t->ulo &&
                         um < t->uhi && vm > t->vlo && vm < t->vhi;
  if (B->f >= kFlatEnough && divisible) {
    int st = 0;
    ag_ptree_build(t, ag_bsrep_second(rec), &st);
    if (st) {
      if (status) *status = st;
      return 0;
    }
    // Held while searched, so that no release below frees them.
    for (AG_PTREE *c : t->child) c->refs++;
    int hit = 0;
    for (int q = 0; q < 4 && !hit && !(status && *status); q++)
      hit = ag_pt_biply_descend(rec, &t->child[q], P, tol, uv, point, distance, status);
    for (AG_PTREE *c : t->child) c->refs--;
    return (status && *status) ? 0 : hit;
  }
  // Rectangle coordinates to parameters; an extent of 0 maps to the
  // rectangle's lower parameter.
  uv[0] = B->e1 > 0.0 ? (t->uhi - t->ulo) / B->e1 * uv[0] + t->ulo : t->ulo;
  uv[1] = B->e2 > 0.0 ? (t->vhi - t->vlo) / B->e2 * uv[1] + t->vlo : t->vlo;
  return ag_pt_biply_newton(rec, P, uv, point, distance) == 1;
}
