/* ag_ply_dat.cpp: the forms of one Bezier curve piece made on demand, its
 * capsule tree, and the point-on test: capsules are split until the piece
 * is nearly straight inside one, then Newton finishes from the point's
 * projection on the axis. */
#include <math.h>

#include "ag_ply_dat.h"

// The zeroed record has no form yet; the caller attaches one, and the others are derived from it
// when asked for. With keep at 1 the record holds on to the tree it builds.
AG_PLY_DAT *ag_ply_dat_new(int dim) {
  AG_PLY_DAT *r = (AG_PLY_DAT *)ag_mem_zalloc(sizeof(AG_PLY_DAT));
  if (!r) return nullptr;
  r->dim = dim;
  r->keep = 1;
  return r;
}

void ag_ply_dat_free(AG_PLY_DAT **rec) {
  if (!rec || !*rec) return;
  AG_PLY_DAT *r = *rec;
  // A non-rational piece serves as both forms through one pointer, so one of them is dropped first
  // to avoid freeing it twice.
  if (r->hbez == r->bez) r->hbez = nullptr;
  if (r->bez) ag_ret_bez(&r->bez);
  if (r->hbez) ag_ret_bez(&r->hbez);
  if (r->pow) ag_ret_bez(&r->pow);
  if (r->tree) {
    // Only the record's own share of the references is taken off, with 0 as the floor.
    r->tree->refs = r->tree->refs > r->keep ? r->tree->refs - r->keep : 0;
    ag_ssx_tnode_free(&r->tree);
  }
  ag_mem_free(rec);
}

AG_SPLINE *ag_ply_dat_bs(AG_PLY_DAT *r) {
  if (!r) return nullptr;
  if (r->bez) return r->bez;
  if (r->hbez) {
    // Without weights the two forms are identical, so the spline is shared and not copied.
    if (r->hbez->rat == 0) {
      r->bez = r->hbez;
    } else if ((r->bez = ag_bs_copy_bez(r->hbez, nullptr))) {
      ag_bs_to_nonhomog(r->bez);
    }
    return r->bez;
  }
  if (!r->pow) return nullptr;
  // Back from the power form: the conversion stores rational pieces with
  // non-homogeneous weights, which is the bez form.
  AG_SPLINE *c = ag_bs_copy_bez(r->pow, nullptr);
  if (!c || !ag_bs_from_pow(c)) {
    if (c) ag_ret_bez(&c);
    return nullptr;
  }
  r->bez = c;
  if (c->rat == 0) r->hbez = c;
  return r->bez;
}

AG_SPLINE *ag_ply_dat_hbs(AG_PLY_DAT *r) {
  if (!r) return nullptr;
  if (r->hbez) return r->hbez;
  AG_SPLINE *b = ag_ply_dat_bs(r);
  if (!b) return nullptr;
  // Building the bez form from the power form may have set hbez as well, so it is tested again
  // before a copy is made.
  if (r->hbez) return r->hbez;
  if (b->rat == 0) {
    r->hbez = b;
  } else if ((r->hbez = ag_bs_copy_bez(b, nullptr))) {
    ag_bs_to_homog(r->hbez);
  }
  return r->hbez;
}

AG_SPLINE *ag_ply_dat_pow(AG_PLY_DAT *r) {
  if (!r) return nullptr;
  if (r->pow) return r->pow;
  AG_SPLINE *b = ag_ply_dat_bs(r);
  if (!b) return nullptr;
  // A failed conversion drops the copy, so a half-converted spline is never kept as the power
  // form.
  if ((r->pow = ag_bs_copy_bez(b, nullptr)) && !ag_bs_bez_to_pow(r->pow)) ag_ret_bez(&r->pow);
  return r->pow;
}

AG_SSX_TNODE *ag_ply_dat_poly(AG_PLY_DAT *r, int *status) {
  if (!r) return nullptr;
  if (r->tree) {
    // With keep at 0 the tree is handed over and forgotten, and the caller has to release it.
    if (r->keep) return r->tree;
    AG_SSX_TNODE *t = r->tree;
    r->tree = nullptr;
    return t;
  }
  AG_SPLINE *h = ag_ply_dat_hbs(r);
  if (!h || !h->node0 || !h->noden) {
    if (status) *status = 1;
    return nullptr;
  }
  // A piece of type AG_BEZIER01 runs from 0 to 1 whatever its nodes say.
  const double t0 = h->ctype == AG_BEZIER01 ? 0.0 : *h->node0->t;
  const double t1 = h->ctype == AG_BEZIER01 ? 1.0 : *h->noden->t;
  AG_SSX_TNODE *root = ag_ssx_tnode_bld(t0, t1, 0, nullptr, nullptr, r->dim);
  int st = root ? 0 : 1;
  if (root) {
    // The breaks lie one unit outside the ends, so the whole piece falls between them: 2 to 3
    // gives 1 and 4.
    const double breaks[2] = {t0 - 1.0, t1 + 1.0};
    ag_ssx_capsule_fit(h, 1, breaks, &root->capsule, &st);
  }
  if (st) {
    ag_ssx_tnode_free(&root);
    if (status) *status = 1;
    return nullptr;
  }
  if (!r->keep) return root;
  root->refs = r->keep;
  r->tree = root;
  return root;
}

// The result tells whether the box was copied, not whether the record was made; for that the
// caller must look at *out. A copied box also clears span->flag.
int ag_ply_dat_from_span(AG_BS_SPAN_REC *span, const AG_MMBOX *box, AG_PLY_DAT **out) {
  *out = nullptr;
  if (!span || !span->bs || !span->node) return 0;
  AG_PLY_DAT *r = ag_ply_dat_new(span->bs->dim);
  if (!r) return 0;
  span->bs->node = span->node;
  if (!(r->bez = ag_bs_bez_span(span->bs, nullptr))) {
    ag_ply_dat_free(&r);
    return 0;
  }
  r->bez->ctype = AG_BEZIER;
  *out = r;
  if (!span->flag || !box || !r->bez->box) return 0;
  ag_box_copy(box, r->bez->box, r->dim);
  span->flag = 0;
  return 1;
}

int ag_ply_dat_pt_near(AG_PLY_DAT *rec, const double *P, double t0, double t1, double *t) {
  // The Bezier form gives the same values as the power form.
  AG_SPLINE *b = ag_ply_dat_bs(rec);
  if (!b || b->dim > 3) return 0;
  const int n = b->dim;
  double X[3] = {0, 0, 0}, X1[3] = {0, 0, 0}, X2[3] = {0, 0, 0}, d[3] = {0, 0, 0};
  bool on = false;
  int settled = 0;
  double x = *t;
  for (int it = 0; it < 10 && settled < 2; it++) {
    b->node = b->node0;
    if (ag_eval_bs_d2(x, b, X, X1, X2) != 0) break;
    for (int c = 0; c < n; c++) d[c] = X[c] - P[c];
    // Squared distance against a squared tolerance, which saves the root.
    on = ag_v_len2(d, 3) < AG_PLY_ON_TOL2;
    const double f = ag_v_dot(X1, d, 3), g1 = ag_v_dot(X1, X1, 3), dx = ag_v_dot(d, X2, 3);
    // The second-derivative term is used only while it is below 0.3 of g1, which keeps g between
    // 0.7 and 1.3 times g1 and so positive for a moving curve.
    const double g = fabs(dx) < 0.3 * fabs(g1) ? g1 + dx : g1;
    double step = 0.0;
    // Comparing products avoids dividing by a g that is tiny or zero.
    if (fabs(f) > fabs(g) * (t1 - t0)) {
      // A Newton step would leave the interval: step across it.
      if (f != 0.0) step = (f > 0.0) == (g > 0.0) ? -(t1 - t0) : (t1 - t0);
    } else {
      step = -f / g;
    }
    const double xn = fmin(fmax(x + step, t0), t1);
    // The first settled pass still moves x, and one more evaluation follows. On the second x
    // stays, so the value of on belongs to the parameter returned.
    if (on || fabs(xn - x) < AG_PLY_STEP_TOL) settled++;
    if (settled < 2) x = xn;
  }
  *t = x;
  return on ? 1 : 0;
}

int ag_ply_dat_pt_on_rec(AG_PLY_DAT *rec, AG_SSX_TNODE **node, const double *P, double *t,
                         int *status) {
  AG_SSX_TNODE *k = *node;
  const AG_SSX_CAPSULE *K = k->capsule;
  // A point outside the capsule cannot be on this part of the curve, so the whole branch is
  // dropped without Newton.
  if (!ag_ssx_capsule_has_pt(K, P, AG_PLY_CAPSULE_TOL, rec->dim)) {
    ag_ssx_tnode_free(node);
    return 0;
  }
  if (K->sin2max >= AG_PLY_SPLIT_BEND) {
    int st = 0;
    ag_ssx_tnode_split(k, ag_ply_dat_hbs(rec), &st);
    if (st) {
      *status = st;
      return 0;
    }
    AG_SSX_TNODE *kids[2] = {k->child0, k->child1};
    // The children need a reference of their own, or freeing the parent could take them along.
    // Each is given up again in the loop just before the child is passed on.
    for (AG_SSX_TNODE *c : kids) c->refs++;
    ag_ssx_tnode_free(node);
    int found = 0;
    for (AG_SSX_TNODE *c : kids) {
      c->refs--;
      // After a find or a failure the other child is only released.
      if (!found && !*status) found = ag_ply_dat_pt_on_rec(rec, &c, P, t, status);
      else ag_ssx_tnode_free(&c);
    }
    return *status ? 0 : found;
  }
  // Nearly straight: start from the projection on the axis.
  double R[3] = {0, 0, 0};
  for (int c = 0; c < rec->dim; c++) R[c] = P[c] - K->start[c];
  // The projection becomes a fraction of the axis, held between 0 and 1, and a capsule without
  // length starts in the middle. Projection 1 on length 4 gives 0.25, so an interval from 2 to 4
  // starts at 2.5.
  const double s =
      K->length > 0.0 ? fmin(fmax(ag_v_dot(R, K->axis, rec->dim) / K->length, 0.0), 1.0) : 0.5;
  const double t0 = k->t0, t1 = k->t1;
  *t = (1.0 - s) * t0 + s * t1;
  const int r = ag_ply_dat_pt_near(rec, P, t0, t1, t);
  ag_ssx_tnode_free(node);
  return r;
}

// A result of 0 with *status 0 means not found or not handled; *status 1 means no tree could be
// built, and 2 that the search failed.
int ag_ply_dat_pt_on(AG_PLY_DAT *rec, const double *P, double *t, int *status) {
  *status = 0;
  AG_SPLINE *b = ag_ply_dat_bs(rec);
  if (!b || b->dim > 3) return 0;
  // The control points' box, grown a little, holds the piece.
  for (int c = 0; c < b->dim; c++) {
    // If no node has a point, lo stays at infinity and the test below answers 0.
    double lo = INFINITY, hi = -INFINITY;
    for (const AG_CNODE *x = b->node0; x; x = x->next) {
      if (!x->Pw) continue;
      lo = fmin(lo, x->Pw[c]);
      hi = fmax(hi, x->Pw[c]);
    }
    if (P[c] < lo - AG_PLY_BOX_TOL || P[c] > hi + AG_PLY_BOX_TOL) return 0;
  }
  int st = 0;
  AG_SSX_TNODE *root = ag_ply_dat_poly(rec, &st);
  if (!root) {
    *status = 1;
    return 0;
  }
  const int r = ag_ply_dat_pt_on_rec(rec, &root, P, t, &st);
  if (st) {
    *status = 2;
    return 0;
  }
  return r;
}
