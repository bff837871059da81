/* ag_bs_fn_alg.cpp: exact algebra on spline functions, built from the
 * control points: the weight function of a rational spline, the exact
 * reciprocal of a scalar spline (value and weight exchanged), and
 * products by mode, Bezier piece by Bezier piece, joined at knots of full
 * multiplicity.  Inputs keep their geometry; results are new splines. */
#include "ag/ag.h"
#include "ag_fn_run.h"

/* Stored width of a spline's control points. */
static inline int width(const AG_SPLINE *s) { return s->dim + (s->rat ? 1 : 0); }

/* A new spline with s's knots (shared exactly), no box, cursor at node0;
 * control points not filled. */
static AG_SPLINE *like(const AG_SPLINE *s, int dim, int rat) {
  AG_SPLINE *r = ag_bld_bs_like(s, dim, nullptr, nullptr, 0, rat, 0, 0.0);
  if (r) r->node = r->node0;
  return r;
}

/* Settles the form and type of a new result. */
static void settle(AG_SPLINE *r) {
  ag_bs_set_form(r);
  ag_bs_find_ctype(r);
  r->node = r->node0;
}

AG_SPLINE *ag_bs_fn_weight(AG_SPLINE *s) {
  if (!s || !s->node0) return nullptr;
  AG_SPLINE *w = like(s, 1, 0);
  if (!w) return nullptr;
  AG_CNODE *x = s->node0, *y = w->node0;
  for (int i = 0; i < s->m + s->n; i++, x = x->next, y = y->next)
    y->Pw[0] = s->rat ? x->Pw[s->dim] : 1.0;
  settle(w);
  return w;
}

AG_SPLINE *ag_bs_fn_recip_hom(AG_SPLINE *f) {
  if (!f || f->dim != 1 || !f->node0) return nullptr;
  AG_SPLINE *r = like(f, 1, -1);
  if (!r) return nullptr;
  AG_CNODE *x = f->node0, *y = r->node0;
  for (int i = 0; i < f->m + f->n; i++, x = x->next, y = y->next) {
    // 1/v, w/(w v) and w/(w v): the value becomes the weight.
    const double wt = f->rat ? x->Pw[1] : 1.0;
    y->Pw[0] = wt;
    y->Pw[1] = f->rat == 1 ? x->Pw[0] * wt : x->Pw[0];
  }
  settle(r);
  return r;
}

/* ------------------------------------------------------------------------
 * Products
 * ------------------------------------------------------------------------ */

/* The output dimension of a product of a and b by mode, or 0 when the
 * factors do not fit the mode.  In mode 1 the one-dimensional factor must
 * come first. */
static int product_dim(const AG_SPLINE *a, const AG_SPLINE *b, int mode, int outdim) {
  if (mode == AG_FN_PROD_CALLBACK && outdim > AG_BS_MAX_DIM) return 0;
  if (a->dim > AG_BS_MAX_DIM || b->dim > AG_BS_MAX_DIM) return 0;
  switch (mode) {
    case AG_FN_PROD_CALLBACK: return outdim >= 1 ? outdim : 0;
    case AG_FN_PROD_SCALAR: return a->dim == 1 ? b->dim : 0;
    case AG_FN_PROD_DOT: return a->dim == b->dim ? 1 : 0;
    case AG_FN_PROD_CROSS: return a->dim == 3 && b->dim == 3 ? 3 : 0;
    case AG_FN_PROD_COMPONENTS: return a->dim == b->dim ? a->dim : 0;
    default: return 0;
  }
}

/* out = A (x) B by mode over the stored coordinates. */
static void product_point(const double *A, const double *B, int mode, int dimA,
                          AG_BS_FN_CB cb, void *data, double *out, int outdim) {
  switch (mode) {
    case AG_FN_PROD_CALLBACK: cb(A, B, data, out); break;
    case AG_FN_PROD_SCALAR: ag_v_scale(A[0], B, out, outdim); break;
    case AG_FN_PROD_DOT: out[0] = ag_v_dot(A, B, dimA); break;
    case AG_FN_PROD_CROSS: ag_v_cross(A, B, out); break;
    default: ag_v_mul(A, B, out, outdim); break;
  }
}

/* The control node k from node0. */
static AG_CNODE *node_at(AG_CNODE *X, int k) {
  for (int i = 0; i < k && X; i++) X = X->next;
  return X;
}

AG_SPLINE *ag_bs_fn_prod_bez(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb,
                             void *data, int outdim) {
  if (!a || !b || !a->node0 || !b->node0 || a->n != 1 || b->n != 1) return nullptr;
  if (mode == AG_FN_PROD_SCALAR && a->dim != 1 && b->dim == 1) {
    AG_SPLINE *t = a;
    a = b;
    b = t;
  }
  if (mode == AG_FN_PROD_CALLBACK && !cb) return nullptr;
  const int dim = product_dim(a, b, mode, outdim);
  if (dim < 1) return nullptr;
  const int p = a->m, q = b->m, d = p + q;
  const int rat = a->rat || b->rat ? -1 : 0;
  AG_SPLINE *C = ag_get_bez(d, rat, AG_BEZIER, dim);
  if (!C) return nullptr;
  C->rat = rat;
  const bool power = a->ctype == AG_BEZIER01 || b->ctype == AG_BEZIER01;
  const double a0 = *a->node0->t, a1 = *a->noden->t;
  if (!power && a0 == *b->node0->t && a1 == *b->noden->t) {
    *C->node0->t = a0;
    *C->noden->t = a1;
  }
  double term[AG_BS_MAX_DIM];
  AG_CNODE *Ck = C->node0;
  for (int k = 0; k <= d; k++, Ck = Ck->next) {
    double *out = Ck->Pw;
    ag_v_set_zero(out, dim + (rat ? 1 : 0));
    const int lo = k - q > 0 ? k - q : 0, hi = k < p ? k : p;
    AG_CNODE *Ai = node_at(a->node0, lo);
    for (int i = lo; i <= hi; i++, Ai = Ai->next) {
      const AG_CNODE *Bj = node_at(b->node0, k - i);
      const double c = ag_binom(p, i) * ag_binom(q, k - i) / ag_binom(d, k);
      const double wa = a->rat ? Ai->Pw[a->dim] : 1.0, wb = b->rat ? Bj->Pw[b->dim] : 1.0;
      // Stored coordinates multiply as they are; a Euclidean factor is
      // brought to homogeneous form by its weight.
      double scale = c;
      if (a->rat == 1) scale *= wa;
      if (b->rat == 1) scale *= wb;
      product_point(Ai->Pw, Bj->Pw, mode, a->dim, cb, data, term, dim);
      ag_v_inc_s(scale, term, out, dim);
      if (rat) out[dim] += c * wa * wb;
    }
  }
  C->node = C->node0;
  C->next = C->prev = nullptr;
  return C;
}

/* Appends the product piece P (same degree, starting where R ends) to R
 * at a joint of full multiplicity: R's last node is linked to P's noden,
 * so P's first control point (R's last) is dropped.  P's record gets
 * fresh nodes after node0 and goes back to the cache (deleted when they
 * cannot be made). */
static void append_piece(AG_SPLINE *R, AG_SPLINE **P) {
  AG_SPLINE *piece = *P;
  const int d = piece->m, w = width(piece);
  AG_CNODE *last = ag_bs_last_node(R), *from = piece->noden;
  // The nodes that move to R take their points out of the piece's block;
  // the emptied record's new nodes then take the freed places again.
  // Should a copy fail, R takes the block and the record is deleted.
  const bool packed = piece->pts_stride == w;
  const bool copied = ag_bs_pts_unshare(piece, from, nullptr) == 0;
  piece->node0->next = nullptr;
  last->next = from;
  from->prev = last;
  R->noden = from;
  R->n += d;
  ag_bs_span_index_drop(R);
  ag_bs_span_index_drop(piece);
  if (!copied) {
    ag_bs_pts_adopt(R, piece);
    piece->node0->Pw = nullptr;
    piece->noden = piece->node = nullptr;
    ag_db_bs(P);
    return;
  }
  // Fresh nodes for the emptied record: one new knot shared by all.
  double *t = (double *)ag_mem_alloc(sizeof(double));
  AG_CNODE *tail = piece->node0;
  bool ok = t != nullptr;
  if (t) *t = 1.0;
  for (int i = 0; ok && i < d; i++) {
    double *Pw = packed ? piece->pts + (long)(i + 1) * w : (double *)ag_mem_alloc((size_t)w * sizeof(double));
    AG_CNODE *node = Pw ? ag_bld_node(nullptr, tail, Pw, t) : nullptr;
    if (!node) {
      ag_bs_free_pt(piece, &Pw);
      ok = false;
      break;
    }
    if (i == 0) piece->noden = node;
    tail = node;
  }
  if (!ok) {
    if (tail == piece->node0) ag_mem_free(&t);
    piece->noden = piece->node = nullptr;
    ag_db_bs(P);
    return;
  }
  piece->node = piece->node0;
  ag_bs_pts_check(piece);
  ag_ret_bez(P);
}

/* The start node of the next non-empty span after the one at X (X itself
 * first when X starts a non-empty span), or null at noden. */
static AG_CNODE *next_span(AG_SPLINE *s, AG_CNODE *X) {
  while (X && X != s->noden && X->next && X->next->t == X->t) X = X->next;
  return X == s->noden ? nullptr : X;
}

/* The product of two splines with the same span breaks, span by span. */
static AG_SPLINE *product_by_spans(AG_SPLINE *A, AG_SPLINE *B, int mode, AG_BS_FN_CB cb,
                                   void *data, int outdim) {
  AG_SPLINE *SA = ag_get_bez(A->m, A->rat, 0, A->dim);
  AG_SPLINE *SB = ag_get_bez(B->m, B->rat, 0, B->dim);
  AG_SPLINE *R = nullptr;
  bool ok = SA && SB;
  AG_CNODE *X = next_span(A, A->node0), *Y = next_span(B, B->node0);
  while (ok && X && Y) {
    if (*X->t != *Y->t) {
      ok = false;
      break;
    }
    A->node = X;
    B->node = Y;
    ok = ag_bs_bez_span(A, SA) && ag_bs_bez_span(B, SB);
    AG_SPLINE *piece = ok ? ag_bs_fn_prod_bez(SA, SB, mode, cb, data, outdim) : nullptr;
    if (!piece) {
      ok = false;
      break;
    }
    if (!R)
      R = piece;
    else
      append_piece(R, &piece);
    X = next_span(A, X->next);
    Y = next_span(B, Y->next);
  }
  if (X || Y) ok = false;
  ag_ret_bez(&SA);
  ag_ret_bez(&SB);
  if (!ok) ag_db_bs(&R);
  return R;
}

AG_SPLINE *ag_bs_fn_prod(AG_SPLINE *a, AG_SPLINE *b, int mode, AG_BS_FN_CB cb,
                         void *data, int outdim) {
  if (!a || !b || !a->node0 || !b->node0) return nullptr;
  if (mode == AG_FN_PROD_SCALAR && a->dim != 1 && b->dim == 1) {
    AG_SPLINE *t = a;
    a = b;
    b = t;
  }
  if (product_dim(a, b, mode, outdim) < 1) return nullptr;
  AG_SPLINE *R = nullptr;
  if (ag_bs_is_bez(a) && ag_bs_is_bez(b)) {
    R = ag_bs_fn_prod_bez(a, b, mode, cb, data, outdim);
  } else {
    AG_SPLINE *A = ag_bs_copy(a, nullptr, nullptr), *B = ag_bs_copy(b, nullptr, nullptr);
    if (A && B) {
      ag_db_mmbox(&A->box, A->dim);
      ag_db_mmbox(&B->box, B->dim);
      // One knot vector (domains that differ are both mapped to [0, 1]).
      if (ag_bs_common_knots(A, B, 0.0) == 0) R = product_by_spans(A, B, mode, cb, data, outdim);
    }
    ag_db_bs(&A);
    ag_db_bs(&B);
  }
  if (R) ag_fn_finish(R);
  return R;
}

AG_SPLINE *ag_bs_fn_sprod(AG_SPLINE *a, AG_SPLINE *b) {
  return ag_bs_fn_prod(a, b, AG_FN_PROD_SCALAR, nullptr, nullptr, 0);
}
