/* ag_srf_deg.cpp: degree raising (one Bezier span in place, or any
 * surface into a new one by blossoming), the de Casteljau split of a
 * Bezier patch, the join of two surfaces along a common edge, and the sum
 * or difference of two control nets.  One body serves u and v through the
 * direction flag along (nonzero u). */
#include <math.h>

#include "ag_srf_edit_int.h"
#include "ag_work.h"

/* Squared distance under which two control points are one. */
#define AG_JOIN_PT_TOL2 1e-12

/* ------------------------------------------------------------------------
 * Degree raising
 * ------------------------------------------------------------------------ */
static void bez_raise(AG_SURFACE *s, int along) {
  if (!s || !s->node0 || !s->noden || ag_srf_spans(s, along) != 1) return;
  if (!(along ? ag_srf_clamped_u(s) : ag_srf_clamped_v(s))) return;
  const int p = ag_srf_deg(s, along), lines = ag_srf_line_count(s, along);
  const int l0 = ag_srf_deg(s, !along) - 1;
  const int rat = s->ratu || s->ratv;
  const int w = ag_srf_width(s);
  // Every node and point first, so a failed allocation changes nothing.
  AG_WORK<AG_SNODE *, 64> head((size_t)lines), tail((size_t)lines);
  if (!head.ok() || !tail.ok()) return;
  int ok = 1;
  for (int j = 0; j < lines; j++) head[j] = tail[j] = nullptr;
  for (int j = 0; j < lines && ok; j++) {
    double *Pw = j >= l0 ? (double *)ag_mem_zalloc(sizeof(double) * w) : nullptr;
    head[j] = ag_bld_snode(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    tail[j] = ag_bld_snode(nullptr, nullptr, nullptr, nullptr, Pw, nullptr, nullptr);
    if (!head[j] || !tail[j] || (j >= l0 && !Pw)) {
      if (!tail[j]) ag_mem_free(&Pw);
      ok = 0;
    }
  }
  if (!ok) {
    for (int j = 0; j < lines; j++) {
      if (tail[j]) ag_mem_free(&tail[j]->Pw);
      ag_mem_free(&head[j]);
      ag_mem_free(&tail[j]);
    }
    return;
  }
  if (rat && (s->ratu == 1 || s->ratv == 1)) ag_srf_to_homog(s);
  AG_SNODE *line = ag_srf_corner(s);
  for (int j = 0; j < lines; j++, line = ag_sn_next(line, !along)) {
    AG_SNODE *first = line, *last = line;
    while (ag_sn_next(last, along)) last = ag_sn_next(last, along);
    AG_SNODE *h = head[j], *t = tail[j];
    ag_sn_knot(h, along) = ag_sn_knot(first, along);
    ag_sn_knot(t, along) = ag_sn_knot(last, along);
    ag_sn_knot(h, !along) = ag_sn_knot(t, !along) = ag_sn_knot(first, !along);
    ag_sn_next_ref(h, along) = first;
    ag_sn_prev_ref(first, along) = h;
    ag_sn_prev_ref(t, along) = last;
    ag_sn_next_ref(last, along) = t;
    if (j > 0) {
      ag_sn_prev_ref(h, !along) = head[j - 1];
      ag_sn_next_ref(head[j - 1], !along) = h;
      ag_sn_prev_ref(t, !along) = tail[j - 1];
      ag_sn_next_ref(tail[j - 1], !along) = t;
    }
  }
  // Q(i) = i/(p+1) P(i-1) + (1 - i/(p+1)) P(i), from the last one down so
  // that P(i-1) is still the old point; Q(p+1) = P(p) in the new node.
  for (AG_SNODE *row = s->node0; row; row = ag_sn_next(row, !along)) {
    AG_SNODE *x = row;
    for (int i = 0; i < p; i++) x = ag_sn_next(x, along);
    AG_SNODE *after = ag_sn_next(x, along);
    ag_v_copy(x->Pw, after->Pw, w);
    for (int i = p; i >= 1; i--, x = ag_sn_prev(x, along)) {
      const double a = (double)i / (p + 1);
      ag_srf_cp_comb(1.0 - a, ag_sn_prev(x, along)->Pw, x->Pw, x->Pw, s->dim, w, 0);
    }
  }
  ag_srf_deg(s, along) = p + 1;
  if (rat) ag_srf_to_nonhomog(s);
  ag_prop_free_all(&s->prop);
}

void ag_srf_bez_raise_deg(AG_SURFACE *srf, int dir) { bez_raise(srf, dir == 0); }

/* The blossom b(x[0], .., x[p-1]) of the span with standard index l (points
 * d[0..p] = P(l-p .. l) of width w, overwritten) over the standard knots
 * U; the result is left in d[p]. */
static void blossom(double *d, const double *U, int l, int p, const double *x, int w) {
  for (int r = 1; r <= p; r++)
    for (int j = p; j >= r; j--) {
      const double lo = U[l - p + j], hi = U[l + 1 + j - r];
      const double a = hi > lo ? (x[r - 1] - lo) / (hi - lo) : 0.0;
      ag_srf_cp_comb(a, d + (size_t)(j - 1) * w, d + (size_t)j * w, d + (size_t)j * w, 0, w, 0);
    }
}

/* One line of the raised surface: the old points P (n + 1, weighted when
 * the storage is non-homogeneous) over the standard knots U (n + p + 2)
 * give the new points Q (n2 + 1) over the new stored knots S (each new
 * point i from S[i .. i + p]). */
static void raise_line(const double *P, int n, int p, const double *U, const double *S,
                       int n2, double *Q, double *work, int w) {
  double x[AG_SRF_MAX_DEGREE + 1];
  for (int i = 0; i <= n2; i++) {
    // The old span [U[l], U[l + 1]) holding S[i] (the last one at the end).
    int l = p;
    while (l < n && U[l + 1] <= S[i]) l++;
    double *q = Q + (size_t)i * w;
    ag_v_set_zero(q, w);
    for (int k = 0; k <= p; k++) {
      int m = 0;
      for (int e = 0; e <= p; e++)
        if (e != k) x[m++] = S[i + e];
      ag_v_copy(P + (size_t)(l - p) * w, work, (p + 1) * w);
      blossom(work, U, l, p, x, w);
      ag_v_inc_s(1.0 / (p + 1), work + (size_t)p * w, q, w);
    }
  }
}

/* The number of runs of equal knot values in K[0 .. n - 1]. */
static int runs_of(const double *K, int n) {
  int r = 0;
  for (int i = 0; i < n; i++)
    if (i == 0 || K[i] != K[i - 1]) r++;
  return r;
}

static AG_SURFACE *raise_deg(AG_SURFACE *srf, int along) {
  if (!srf || !srf->node0 || !srf->noden) return nullptr;
  const int p = ag_srf_deg(srf, along);
  if (p >= AG_SRF_MAX_DEGREE) return nullptr;
  // Work on a copy clamped at its own ends (shape unchanged).
  AG_SURFACE *c = ag_srf_copy(srf, nullptr);
  if (!c) return nullptr;
  if (!(along ? ag_srf_clamped_u(c) : ag_srf_clamped_v(c)) &&
      ag_srf_clamp_sides(c, along ? 0 : -2, along ? -2 : 0) != 0) {
    ag_db_srf(&c);
    return nullptr;
  }
  const int cols = ag_srf_line_len(c, along), nsp = ag_srf_spans(c, along);
  const int n = nsp + p - 1;
  AG_WORK<double, 128> U((size_t)cols + 2), S((size_t)2 * cols + 2);
  if (!U.ok() || !S.ok() || !ag_srf_line_knots(c, along, U.p + 1)) {
    ag_db_srf(&c);
    return nullptr;
  }
  const double *K = U.p + 1;
  U[0] = K[0];
  U[cols + 1] = K[cols - 1];
  // New stored knots: every run one longer.
  const int runs = runs_of(K, cols);
  int ns = 0;
  for (int i = 0; i < cols; i++) {
    S[ns++] = K[i];
    if (i == cols - 1 || K[i + 1] != K[i]) S[ns++] = K[i];
  }
  const int nsp2 = nsp + runs - 2, n2 = nsp2 + p;
  AG_SURFACE *r = ag_bld_srf(c->dim, 0, along ? p + 1 : c->mu, along ? c->mv : p + 1,
                             along ? nsp2 : c->nu, along ? c->nv : nsp2, c->ratu, c->ratv,
                             c->formu == 2 ? 1 : c->formu, c->formv == 2 ? 1 : c->formv);
  if (!r || (along ? ag_srf_copy_knots_v(c, r) : ag_srf_copy_knots_u(c, r)) != 0) {
    ag_db_srf(&r);
    ag_db_srf(&c);
    return nullptr;
  }
  // One new double per run of the new knots.
  AG_SNODE *x = ag_sn_first(r->node0, along);
  double *cur = nullptr;
  int ok = 1;
  for (int i = 0; i < ns && x && ok; i++, x = ag_sn_next(x, along)) {
    if (i == 0 || S[i] != S[i - 1]) {
      if (!(cur = (double *)ag_mem_alloc(sizeof(double)))) {
        ok = 0;
        break;
      }
      *cur = S[i];
    }
    ag_sn_set_line_knot(x, along, cur);
  }
  const int w = ag_srf_width(c), nonhomog = (c->ratu == 1 || c->ratv == 1);
  AG_WORK<double, 256> P((size_t)(n + 1) * w), Q((size_t)(n2 + 1) * w), work((size_t)(p + 1) * w);
  if (!ok || !P.ok() || !Q.ok() || !work.ok()) {
    ag_db_srf(&r);
    ag_db_srf(&c);
    return nullptr;
  }
  AG_SNODE *crow = c->node0, *rrow = r->node0;
  for (; crow && rrow; crow = ag_sn_next(crow, !along), rrow = ag_sn_next(rrow, !along)) {
    AG_SNODE *y = crow;
    for (int i = 0; i <= n; i++, y = ag_sn_next(y, along)) {
      double *d = P.p + (size_t)i * w;
      ag_v_copy(y->Pw, d, w);
      if (nonhomog)
        for (int k = 0; k < c->dim; k++) d[k] *= d[c->dim];
    }
    raise_line(P.p, n, p, U.p, S.p, n2, Q.p, work.p, w);
    y = rrow;
    for (int i = 0; i <= n2; i++, y = ag_sn_next(y, along)) {
      double *q = Q.p + (size_t)i * w;
      if (nonhomog && q[c->dim] != 0.0)
        for (int k = 0; k < c->dim; k++) q[k] /= q[c->dim];
      ag_v_copy(q, y->Pw, w);
    }
  }
  r->poleu = c->poleu;
  r->polev = c->polev;
  ag_db_srf(&c);
  r->node = r->node0;
  ag_srf_set_sing(r);
  ag_srf_box(r);
  return r;
}

AG_SURFACE *ag_srf_raise_deg_u(AG_SURFACE *srf) { return raise_deg(srf, 1); }
AG_SURFACE *ag_srf_raise_deg_v(AG_SURFACE *srf) { return raise_deg(srf, 0); }

/* ------------------------------------------------------------------------
 * Bezier split
 * ------------------------------------------------------------------------ */
static void bez_split(AG_SURFACE *s, double t, AG_SURFACE *dst, int along) {
  if (!s || !dst || !s->node0 || !s->noden || !dst->node0 || !dst->noden) return;
  const int p = ag_srf_deg(s, along);
  if (ag_srf_deg(dst, along) != p || ag_srf_deg(dst, !along) != ag_srf_deg(s, !along) ||
      ag_srf_spans(s, along) != 1 || ag_srf_spans(dst, along) != 1 ||
      ag_srf_spans(dst, !along) != ag_srf_spans(s, !along) || ag_srf_width(dst) < ag_srf_width(s))
    return;
  // A special surface splits its carrier and refreshes both parts from its
  // evaluator.
  if (ag_srf_has_prop(s)) {
    ag_srf_bez_split_spec(s, along ? 0 : 1, t, dst);
    return;
  }
  dst->ratu = s->ratu;
  dst->ratv = s->ratv;
  dst->dim = s->dim;
  *ag_sn_knot(dst->node0, !along) = *ag_sn_knot(s->node0, !along);
  *ag_sn_knot(dst->noden, !along) = *ag_sn_knot(s->noden, !along);
  double *a = ag_sn_knot(s->node0, along);
  const double u0 = *a, u1 = *ag_sn_knot(s->noden, along);
  *ag_sn_knot(dst->node0, along) = u0;
  double split = t;
  if (s->stype == AG_BEZIER01) {
    split = u0 + (u1 - u0) * t;
  } else if (fabs(u1 - u0) < 1e-20) {
    t = 0.0;
  } else {
    t = (t - u0) / (u1 - u0);
  }
  *a = split;
  *ag_sn_knot(dst->noden, along) = split;
  const int w = ag_srf_width(s), rat = ag_srf_rat_of(s, along);
  for (AG_SNODE *row = s->node0, *drow = dst->node0; row && drow;
       row = ag_sn_next(row, !along), drow = ag_sn_next(drow, !along)) {
    for (int i = p; i >= 0; i--) {
      AG_SNODE *d = drow;
      for (int k = 0; k < p - i; k++) d = ag_sn_next(d, along);
      ag_v_copy(row->Pw, d->Pw, w);
      AG_SNODE *x = row;
      for (int k = 0; k < i; k++, x = ag_sn_next(x, along))
        ag_srf_cp_comb(t, x->Pw, ag_sn_next(x, along)->Pw, x->Pw, s->dim, w, rat);
    }
  }
}

void ag_srf_bez_split_u(AG_SURFACE *srf, double t, AG_SURFACE *dst) { bez_split(srf, t, dst, 1); }
void ag_srf_bez_split_v(AG_SURFACE *srf, double t, AG_SURFACE *dst) { bez_split(srf, t, dst, 0); }

/* ------------------------------------------------------------------------
 * Joins
 * ------------------------------------------------------------------------ */
static void join(AG_SURFACE *A, AG_SURFACE **pB, int along) {
  if (!A || !pB || !*pB) return;
  AG_SURFACE *B = *pB;
  if (!A->node0 || !A->noden || !B->node0 || !B->noden) return;
  // The grids must fit line for line: the same degrees, the same spans
  // across, the same point width.
  if (A->mu != B->mu || A->mv != B->mv || ag_srf_spans(A, !along) != ag_srf_spans(B, !along) ||
      ag_srf_width(A) != ag_srf_width(B) || A->dim != B->dim)
    return;
  const int p = ag_srf_deg(A, along), lines = ag_srf_line_count(A, along);
  const int colsB = ag_srf_line_len(B, along);
  AG_WORK<AG_SNODE *, 256> MB((size_t)colsB * lines);
  if (!MB.ok() || !ag_srf_node_matrix(B, along, MB.p)) return;
  const double aend = *ag_sn_knot(A->noden, along), bstart = *ag_sn_knot(B->node0, along);
  if (fabs(aend - bstart) <= AG_SRF_KNOT_TOL)
    *ag_sn_knot(B->node0, along) = aend;
  else
    along ? ag_srf_shift_u(aend, B) : ag_srf_shift_v(aend, B);
  // B's v doubles (the knots across), each once, and the u doubles of its
  // positions up to node0's.
  const double *last = nullptr;
  for (int j = 0; j < lines; j++) {
    double *t = ag_sn_knot(MB[(size_t)j * colsB], !along);
    if (t != last) ag_mem_release(t);
    last = t;
  }
  last = nullptr;
  for (int c = 0; c < p; c++) {
    double *t = ag_sn_knot(MB[c], along);
    if (t != last && t != ag_sn_knot(MB[p], along)) ag_mem_release(t);
    last = t;
  }
  ag_srf_grid_changed();
  AG_SNODE *line = ag_srf_corner(A);
  for (int j = 0; j < lines; j++, line = ag_sn_next(line, !along)) {
    AG_SNODE *end = line;
    while (ag_sn_next(end, along)) end = ag_sn_next(end, along);
    AG_SNODE **rowB = MB.p + (size_t)j * colsB;
    for (int c = 0; c < p; c++) {
      ag_mem_free(&rowB[c]->Pw);
      ag_mem_free(&rowB[c]);
    }
    ag_sn_next_ref(end, along) = rowB[p];
    ag_sn_prev_ref(rowB[p], along) = end;
    for (int c = p; c < colsB; c++) ag_sn_knot(rowB[c], !along) = ag_sn_knot(end, !along);
  }
  A->noden = B->noden;
  ag_srf_spans(A, along) += ag_srf_spans(B, along) + p - 1;
  if (A->box && B->box) ag_box_union(A->box, B->box, A->box, A->dim);
  ag_prop_free_all(&A->prop);
  B->node0 = B->noden = B->node = nullptr;
  ag_db_srf(pB);
  A->stype = 0;
  A->node = A->node0;
  ag_srf_set_props(A);
  ag_srf_set_sing(A);
}

void ag_srf_join_u(AG_SURFACE *srfA, AG_SURFACE **srfB) { join(srfA, srfB, 1); }
void ag_srf_join_v(AG_SURFACE *srfA, AG_SURFACE **srfB) { join(srfA, srfB, 0); }

int ag_srf_nodes_equal(const AG_SURFACE *srfA, const AG_SURFACE *srfB) {
  if (!srfA || !srfB || !srfA->node0 || !srfB->node0 || !srfA->noden) return 0;
  if (srfA->mu != srfB->mu || srfA->mv != srfB->mv || srfA->nv != srfB->nv ||
      srfA->ratu != srfB->ratu || srfA->ratv != srfB->ratv)
    return 0;
  // A's last column and B's node0 column, both from the top row down.
  const AG_SNODE *a = srfA->noden, *b = srfB->node0;
  while (a->unext) a = a->unext;
  while (a->vnext) a = a->vnext;
  while (b->vnext) b = b->vnext;
  const int dim = srfA->dim;
  for (; a && b; a = a->vprev, b = b->vprev) {
    if (fabs(*a->v - *b->v) > AG_SRF_KNOT_TOL) return 0;
    if (a->Pw && b->Pw && ag_v_dist2(a->Pw, b->Pw, dim) > AG_JOIN_PT_TOL2) return 0;
  }
  return !a && !b;
}

/* ------------------------------------------------------------------------
 * Control-point sums
 * ------------------------------------------------------------------------ */
AG_SURFACE *ag_srf_cp_combine(AG_SURFACE *srfA, AG_SURFACE *srfB, int add) {
  if (!srfA || !srfB || !srfA->node0 || !srfB->node0) return nullptr;
  if (srfA->mu != srfB->mu || srfA->mv != srfB->mv || srfA->nu != srfB->nu ||
      srfA->nv != srfB->nv || srfA->dim != srfB->dim)
    return nullptr;
  const int ratA = srfA->ratu || srfA->ratv, ratB = srfB->ratu || srfB->ratv;
  const int fromB = ratB && !ratA;
  AG_SURFACE *r = ag_srf_copy(fromB ? srfB : srfA, nullptr);
  if (!r) return nullptr;
  const AG_SURFACE *other = fromB ? srfA : srfB;
  const int dim = r->dim;
  for (AG_SNODE *row = r->node0, *orow = other->node0; row && orow;
       row = row->vnext, orow = orow->vnext)
    for (AG_SNODE *x = row, *y = orow; x && y; x = x->unext, y = y->unext) {
      for (int i = 0; i < dim; i++) {
        const double a = fromB ? y->Pw[i] : x->Pw[i], b = fromB ? x->Pw[i] : y->Pw[i];
        x->Pw[i] = add ? a + b : a - b;
      }
      if (ratA && ratB) x->Pw[dim] *= y->Pw[dim];
    }
  r->ratu = (srfA->ratu || srfB->ratu) ? 1 : 0;
  r->ratv = (srfA->ratv || srfB->ratv) ? 1 : 0;
  r->node = r->node0;
  ag_srf_set_props(r);
  ag_srf_set_sing(r);
  ag_srf_box(r);
  return r;
}
