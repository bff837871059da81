/* ag_xcc_rec.cpp: the point records of a curve/curve intersection: the
 * header builders, record building and freeing, the order relation and
 * the cursor-based merge, the classification of tangents and knots, the
 * producers' samples with the from/to flags they give, and the final flag
 * merge.  No geometry is searched here. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xcc.h"

// Keeps the curve pointers and the ring head as given, copying none of them. Null means the header
// could not be allocated, and the caller still holds the ring.
AG_XCC_HEADER *ag_bld_xcch(AG_CURVE *crvA, AG_CURVE *crvB, double eps, AG_CCXD *ccxd0) {
  AG_XCC_HEADER *h = static_cast<AG_XCC_HEADER *>(ag_ob_new(AG_ID_XCC_HEADER));
  if (!h) return nullptr;
  h->crvA = crvA;
  h->crvB = crvB;
  h->eps = eps;
  h->ccxd0 = ccxd0;
  return h;
}

void ag_db_xcch(AG_XCC_HEADER **xcch) {
  if (!xcch || !*xcch) return;
  ag_ob_delete_as(xcch);
  *xcch = nullptr;
}

// With swap set, both the parameters and the points change sides, so a producer that ran with the
// curves exchanged still stores s and A for the first curve. For example s=0.2, t=0.7 with swap
// gives r->s=0.7, r->t=0.2. A null point is stored as zeros.
AG_CCXD *ag_bld_ccxd(AG_CCXD *prev, AG_CCXD *next, double s, double t, const double *P,
                     const double *Q, double dist, int swap, int dim) {
  AG_CCXD *r = static_cast<AG_CCXD *>(ag_mem_zalloc(sizeof(AG_CCXD)));
  if (!r) return nullptr;
  const int n = dim < 3 ? dim : 3;
  const double *a = swap ? Q : P, *b = swap ? P : Q;
  r->s = swap ? t : s;
  r->t = swap ? s : t;
  for (int k = 0; k < n; k++) {
    r->A[k] = a ? a[k] : 0.0;
    r->B[k] = b ? b[k] : 0.0;
  }
  r->dist = dist;
  if (!prev && !next) {
    r->next = r->prev = r;
  } else {
    // One neighbour is enough, because the ring supplies the other. If both are given they must be
    // adjacent, or the records between them drop out of the ring.
    if (!prev) prev = next->prev;
    if (!next) next = prev->next;
    r->prev = prev;
    r->next = next;
    prev->next = r;
    next->prev = r;
  }
  return r;
}

void ag_free_ring(AG_CCXD **head) {
  if (!head || !*head) return;
  AG_CCXD *first = *head;
  for (AG_CCXD *p = first; p;) {
    AG_CCXD *n = p->next;
    ag_mem_free(&p);
    p = n == first ? nullptr : n;
  }
  *head = nullptr;
}

void ag_db_dlnode(AG_CCXD **node) {
  if (!node || !*node) return;
  AG_CCXD *x = *node;
  // The self-link tests let the last node of a ring go without writing to itself. In a ring of
  // two, the survivor ends up linked to itself.
  if (x->prev && x->prev != x) x->prev->next = x->next != x ? x->next : x->prev;
  if (x->next && x->next != x) x->next->prev = x->prev != x ? x->prev : x->next;
  ag_mem_free(node);
}

// Orders by s first and lets t decide only when the s values agree within the tolerance. Returns
// -1 when a comes before b, 1 when after, 0 when both parameters match. It may also change a->s,
// so a must be a record whose s can be adjusted.
int ag_ccxd_order(AG_CCXD *a, const AG_CCXD *b) {
  const double tol = AG_XCC_PAR_TOL;
  if (a->s < b->s - tol) return -1;
  if (a->s >= b->s + tol) return 1;
  if (a->t < b->t - tol) {
    // Here t puts a first although its s may be slightly larger. Lowering a->s to b->s keeps s
    // from decreasing along the ring; the branch for 1 raises it for the same reason.
    if (b->s < a->s) a->s = b->s;
    return -1;
  }
  if (a->t >= b->t + tol) {
    if (b->s > a->s) a->s = b->s;
    return 1;
  }
  return 0;
}

// Walks forward from the cursor to the first record not before rec. Null means that even the last
// record comes before it; the cursor then rests on that last record, where a backward walk can
// start.
AG_CCXD *ag_ccxd_find_before(AG_CCXD **cursor, AG_CCXD *head, const AG_CCXD *rec) {
  for (AG_CCXD *p = *cursor;; p = p->next) {
    *cursor = p;
    if (ag_ccxd_order(p, rec) >= 0) return p;
    if (p->next == head) return nullptr;
  }
}

AG_CCXD *ag_ccxd_find_after(AG_CCXD **cursor, AG_CCXD *head, const AG_CCXD *rec) {
  for (AG_CCXD *p = *cursor;; p = p->prev) {
    *cursor = p;
    if (ag_ccxd_order(p, rec) <= 0) return p;
    if (p == head) return nullptr;
  }
}

// Finds the neighbours between which rec belongs. A null pred means rec goes before the head, a
// null succ that it goes after the last record, and pred equal to succ that a matching record
// exists. Both are null for an empty ring.
void ag_ccxd_locate(AG_XCC_HEADER *xcch, AG_CCXD **cursor, const AG_CCXD *rec, AG_CCXD **pred,
                    AG_CCXD **succ) {
  AG_CCXD *head = xcch->ccxd0;
  *pred = *succ = nullptr;
  if (!head) return;
  if (!*cursor) *cursor = head;
  const int c = ag_ccxd_order(*cursor, rec);
  if (c == 0) {
    *pred = *succ = *cursor;
  } else if (c < 0) {
    *succ = ag_ccxd_find_before(cursor, head, rec);
    *pred = ag_ccxd_find_after(cursor, head, rec);
  } else {
    *pred = ag_ccxd_find_after(cursor, head, rec);
    *succ = ag_ccxd_find_before(cursor, head, rec);
  }
}

/* The existing record keeps its place and geometry; it learns from the
 * newcomer where the curves coincide and which perpendiculars hold. */
static void fold_into(AG_CCXD *old, const AG_CCXD *nw) {
  // A 0 from the newcomer overrides anything, while a 1 replaces only -1. The perpendicular flags
  // further down can be gained but not lost.
  if (nw->from == 0) old->from = 0;
  else if (nw->from == 1 && old->from == -1) old->from = 1;
  if (nw->to == 0) old->to = 0;
  else if (nw->to == 1 && old->to == -1) old->to = 1;
  if (!old->md_A_to_B && nw->md_A_to_B) old->md_A_to_B = nw->md_A_to_B;
  if (!old->md_B_to_A && nw->md_B_to_A) old->md_B_to_A = nw->md_B_to_A;
}

static void link_after(AG_CCXD *x, AG_CCXD *p) {
  x->prev = p;
  x->next = p->next;
  p->next->prev = x;
  p->next = x;
}

// Takes over *node in every case. Returns 1 when it was linked into the ring, or 0 when it matched
// an existing record, which absorbs its flags before the node is freed. The cursor is left on the
// surviving record, ready for the next insertion.
int ag_ccxd_insert(AG_XCC_HEADER *xcch, AG_CCXD **cursor, AG_CCXD **node) {
  AG_CCXD *x = *node;
  if (!xcch->ccxd0) {
    x->next = x->prev = x;
    xcch->ccxd0 = *cursor = x;
    return 1;
  }
  AG_CCXD *pred, *succ;
  ag_ccxd_locate(xcch, cursor, x, &pred, &succ);
  if (pred && pred == succ) {
    fold_into(pred, x);
    ag_mem_free(node);
    *cursor = pred;
    return 0;
  }
  if (pred) {
    link_after(x, pred);
  } else {
    // With no predecessor, the new record goes between the last record and the head, which closes
    // the ring; the head must then move to it.
    link_after(x, succ->prev);
    if (succ == xcch->ccxd0) xcch->ccxd0 = x;
  }
  *cursor = x;
  return 1;
}

void ag_xcc_take_pts(AG_XCC_HEADER *xcch, AG_CCXD **ring) {
  if (!ring || !*ring) return;
  // Rings mostly arrive in order of s: start the walk at the end they
  // join, so that a batch merges in time linear in its own length.
  AG_CCXD *cursor = xcch->ccxd0;
  if (cursor && (*ring)->s >= cursor->prev->s) cursor = cursor->prev;
  AG_CCXD *p = *ring;
  p->prev->next = nullptr;  // the walk ends at the old last record
  while (p) {
    // The successor is read first because the insertion may free p or relink it into the header's
    // ring.
    AG_CCXD *n = p->next;
    p->next = p->prev = p;
    ag_ccxd_insert(xcch, &cursor, &p);
    p = n;
  }
  *ring = nullptr;
}

/* 1 when a knot of the spline lies within tol of x. */
static int on_knot(const AG_SPLINE *bs, double x, double tol) {
  if (!bs || !bs->node0) return 0;
  for (const AG_CNODE *c = bs->node0; c; c = c->next) {
    if (fabs(*c->t - x) <= tol) return 1;
    if (c == bs->noden) break;
  }
  return 0;
}

/* Point and first derivative of the spline at x (from below at its end):
 * 0, or -1 on failure. */
static int eval_d1(AG_SPLINE *bs, double x, double *P, double *D) {
  double *out[2] = {P, D};
  // At the last knot the derivative has to be taken from the left, since the spline does not
  // continue beyond it.
  const int side = bs->noden && x >= *bs->noden->t ? -1 : 1;
  return ag_bs_eval_slot(x, bs, side, 1, out) < 0 ? -1 : 0;
}

// Sets the knot, parallel and perpendicular flags of each record from the first derivatives at its
// parameters. Where an evaluation fails or a derivative is nearly zero, the record keeps its old
// flags, status becomes 1 and the loop goes on. Status is not cleared here, so the caller must
// initialise it.
void ag_ccxd_classify(AG_XCC_HEADER *xcch, int *status) {
  if (!xcch || !xcch->ccxd0 || !xcch->crvA || !xcch->crvB) return;
  AG_SPLINE *a = xcch->crvA->bs ? xcch->crvA->bs : xcch->crvA->bs0;
  AG_SPLINE *b = xcch->crvB->bs ? xcch->crvB->bs : xcch->crvB->bs0;
  if (!a || !b) return;
  const int dim = a->dim < 3 ? a->dim : 3;
  const double h = 1.0 - 0.01 * ag_mach_eps_sqrt;
  for (AG_CCXD *r = xcch->ccxd0;;) {
    double A[3] = {0, 0, 0}, dA[3] = {0, 0, 0}, B[3] = {0, 0, 0}, dB[3] = {0, 0, 0};
    const double la = eval_d1(a, r->s, A, dA) ? 0.0 : ag_v_len(dA, 3);
    const double lb = eval_d1(b, r->t, B, dB) ? 0.0 : ag_v_len(dB, 3);
    if (la < ag_mach_eps10 || lb < ag_mach_eps10) {
      if (status) *status = 1;
    } else {
      r->at_s_knot = on_knot(a, r->s, AG_XCC_PAR_TOL);
      r->at_t_knot = on_knot(b, r->t, AG_XCC_PAR_TOL);
      const double c = ag_v_dot(dA, dB, dim) / (la * lb);
      // The cosine of the angle between the tangents decides: 1 for the same direction, -1 for
      // opposite directions, 0 otherwise.
      r->parallel = c > h ? 1 : (c < -h ? -1 : 0);
      if (!r->at_s_knot && !r->at_t_knot) {
        r->md_A_to_B = r->md_B_to_A = 1;
      } else {
        double d[3];
        ag_v_sub(r->A, r->B, d, 3);
        // At a knot the perpendicular is measured: the part of A - B along B's unit tangent must
        // be nearly zero. Away from knots both flags are simply set.
        r->md_A_to_B = fabs(ag_v_dot(d, dB, dim)) / lb < ag_mach_eps_sqrt;
        r->md_B_to_A = fabs(ag_v_dot(d, dA, dim)) / la < ag_mach_eps_sqrt;
      }
    }
    r = r->next;
    if (!r || r == xcch->ccxd0) break;
  }
}

// Keeps the samples sorted by parameter, with at most one per tolerance. A repeated parameter
// keeps the smaller distance and succeeds even when the arrays are full; a new one then returns
// -1. Adding 0.25 to {0, 0.5, 1} stops the search at index 1 and shifts 0.5 and 1 up.
int ag_xcc_sample_add(double p, double q, int swap, double d, AG_XCC_SAMPLES *smp) {
  const double x = swap ? q : p;
  int lo = 0, hi = smp->n;
  while (lo < hi) {  // first sample not below x - tol
    const int mid = (lo + hi) / 2;
    if (smp->params[mid] < x - AG_XCC_PAR_TOL) lo = mid + 1;
    else hi = mid;
  }
  if (lo < smp->n && fabs(smp->params[lo] - x) <= AG_XCC_PAR_TOL) {
    if (d < smp->dists[lo]) smp->dists[lo] = d;
    return 0;
  }
  if (smp->n >= smp->cap) return -1;
  for (int i = smp->n; i > lo; i--) {
    smp->params[i] = smp->params[i - 1];
    smp->dists[i] = smp->dists[i - 1];
  }
  smp->params[lo] = x;
  smp->dists[lo] = d;
  smp->n++;
  return 0;
}

// Each record's s must be among the samples; the first one that is not ends the pass and leaves
// the remaining flags untouched.
void ag_ccxd_set_from_to(AG_CCXD *ring, double eps, const AG_XCC_SAMPLES *smp) {
  if (!ring) return;
  for (AG_CCXD *r = ring;;) {
    int k = 0;
    while (k < smp->n && fabs(smp->params[k] - r->s) > AG_XCC_PAR_TOL) k++;
    if (k == smp->n) return;
    // The neighbouring sample tells whether the curves stay together on that side: 0 within eps, 1
    // apart, -1 when there is no neighbour. With distances {0, 0, 0.005} and eps 0.001, the middle
    // record gets from 0 and to 1.
    r->from = k == 0 ? -1 : (smp->dists[k - 1] > eps ? 1 : 0);
    r->to = k == smp->n - 1 ? -1 : (smp->dists[k + 1] > eps ? 1 : 0);
    r = r->next;
    if (r == ring) break;
  }
}

/* The joint value of two coincidence flags: 0 wins, then 1, then -1. */
static int joint_flag(int a, int b) {
  if (a == 0 || b == 0) return 0;
  if (a == 1 || b == 1) return 1;
  return -1;
}

/* Makes p and q agree; 1 when anything changed. */
static int merge_pair(AG_CCXD *p, AG_CCXD *q) {
  int changed = 0;
  if ((p->at_s_knot || q->at_s_knot) && !(p->at_s_knot == 1 && q->at_s_knot == 1)) {
    p->at_s_knot = q->at_s_knot = 1;
    changed = 1;
  }
  const int f = joint_flag(p->from, q->from), t = joint_flag(p->to, q->to);
  if (p->from != f || q->from != f || p->to != t || q->to != t) changed = 1;
  p->from = q->from = f;
  p->to = q->to = t;
  return changed;
}

// Records that share s within the tolerance must carry the same flags, whatever their t.
void ag_ccxd_merge_flags(AG_XCC_HEADER *xcch) {
  if (!xcch || !xcch->ccxd0 || xcch->ccxd0->next == xcch->ccxd0) return;
  AG_CCXD *first = xcch->ccxd0, *last = first->prev;
  const double tol = AG_XCC_PAR_TOL;
  bool wrap = false;
  AG_CURVE *c = xcch->crvA;
  if (c && c->form > 0 && c->bs0 && c->bs0->node0 && c->bs0->prev && c->bs0->prev->noden) {
    const double t0 = *c->bs0->node0->t, t1 = *c->bs0->prev->noden->t;
    // On a closed curve the first and last records can lie at the same point, one at each end of
    // the parameter range, so they are merged as neighbours too.
    wrap = last->s > t1 - tol && first->s < t0 + tol;
  }
  // A flag can travel backwards only one record per pass, so passes repeat until nothing changes.
  // For three records at one s with from -1, -1, 0, the first pass gives -1, 0, 0 and the second
  // 0, 0, 0.
  for (int pass = 0; pass < 1000; pass++) {
    int changed = 0;
    for (AG_CCXD *p = first; p->next != first; p = p->next)
      if (p->next->s - tol < p->s) changed |= merge_pair(p, p->next);
    if (wrap) changed |= merge_pair(last, first);
    if (!changed) break;
  }
}
