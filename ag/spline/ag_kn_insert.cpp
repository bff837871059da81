/* ag_kn_insert.cpp: knot insertion into splines: open splines by Boehm's
 * algorithm on the node list, periodic splines by inserting into a
 * temporarily unwrapped list, and bare nodes for callers that compute the
 * control points themselves.  The control-point box is left pending, to
 * be computed when next read. */
#include "ag_bs_span.h"

static int width(const AG_SPLINE *bs) { return bs->dim + (bs->rat ? 1 : 0); }

static double *new_knot(double value) {
  double *t = (double *)ag_mem_alloc(sizeof(double));
  if (t) *t = value;
  return t;
}

/* ------------------------------------------------------------------------
 * The box after an insertion
 * ------------------------------------------------------------------------ */

/* True when S's box follows the plain control-point rule, which the box
 * can be left pending for: a box record, and not a special spline, a power
 * form, or a homogeneous spline (whose box may come from its weights'
 * signs). */
static bool box_defers(const AG_SPLINE *S) {
  return S->box && S->dim >= 1 && S->rat != -1 && S->ctype != AG_POWER &&
         S->ctype != AG_POWER01 && S->ctype != AG_POWER_STD && !(S->prop && ag_bs_has_eval(S));
}

/* Brings the spline up to date after nodes were inserted.  Where the box
 * is the control-point rule's it is left pending, to be computed when
 * next read (long runs of insertions would otherwise scan every point each
 * time), and the property list is freed as that computation would; else
 * the full notification.  The span index goes stale by the node
 * generation. */
static void finish(AG_SPLINE *S) {
  if (box_defers(S)) {
    if (S->prop) ag_prop_free_all(&S->prop);
    ag_bs_box_defer(S);
  } else {
    ag_bs_changed(S);
  }
}

/* ------------------------------------------------------------------------
 * Locating the insertion
 * ------------------------------------------------------------------------ */

/* Steps 2 to 5 shared by the open and the bare insertion: locates t,
 * snaps it to a knot within tol, and gives the multiplicity s it has
 * already; S's cursor is left on the node after which the new nodes go
 * in.  *t receives the snapped value. */
static int locate(double *t, AG_SPLINE *S, double tol) {
  ag_bs_find_node(*t, S);
  AG_CNODE *X = S->node;
  int s = 0;
  if (*t - *X->t >= tol) {
    if (*X->next->t - *t < tol) {
      *t = *X->next->t;
      s = 1;
      for (AG_CNODE *y = X->next->next; y && *y->t == *t; y = y->next) s++;
    }
  } else {
    *t = *X->t;
    s = 1;
    AG_CNODE *y = X;
    for (; y->prev && *y->prev->t == *t; y = y->prev) s++;
    S->node = y->prev ? y->prev : y;
  }
  return s;
}

/* ------------------------------------------------------------------------
 * Open splines
 * ------------------------------------------------------------------------ */

/* Combines Q with A at ratio a (Q = A a + Q (1 - a)), with the weights of
 * non-homogeneous storage blended first; D fixes the dimension (0: dim). */
template <int D, int Rat = 2>
static inline void combine(double *Q, const double *A, double a, int dim, int rat) {
  const int d = D ? D : dim;
  if (Rat == 0) {
    for (int c = 0; c < d; c++) Q[c] = A[c] * a + Q[c] * (1.0 - a);
  } else if (rat == 1) {
    const double wq = Q[d] * (1.0 - a) + A[d] * a;
    const double b = (A[d] * a) / wq;
    Q[d] = wq;
    for (int c = 0; c < d; c++) Q[c] = A[c] * b + Q[c] * (1.0 - b);
  } else {
    for (int c = 0; c < d; c++) Q[c] = A[c] * a + Q[c] * (1.0 - a);
    if (rat) Q[d] = A[d] * a + Q[d] * (1.0 - a);
  }
}

/* The open insertion; notify = false leaves n and the box to the caller
 * (the periodic insertion works on a temporary list).  D fixes the
 * dimension of the loops (0: the spline's). */
template <int D, int Rat = 2>
static int add_open_dim(double t, int k, AG_SPLINE *S, double tol, bool notify) {
  if (!S || !S->node0 || !S->noden) return 0;
  if (t - *S->node0->t < tol || *S->noden->t - t < tol) return 0;
  const int m = S->m;
  const int s = locate(&t, S, tol);
  if (k > m) k = m;
  const int r = k - s;
  if (r < 1) return 0;
  AG_CNODE *L = S->node, *R = L->next;
  double *K = s == 0 ? new_knot(t) : R->t;
  if (!K) return 0;
  for (int i = 0; i < s; i++) R = R->next;
  for (int i = 0; i < m - s - 1; i++) L = L->prev;
  const int w = width(S), dim = S->dim, rat = S->rat;
  // New nodes come between the packed ones (the box may stay pending, so
  // the notification need not follow).
  ag_bs_pts_drop(S);
  int done = 0;
  for (int j = 0; j < r; j++) {
    AG_CNODE *N = R->prev;
    double *Pw = (double *)ag_mem_alloc((size_t)w * sizeof(double));
    AG_CNODE *E = Pw ? ag_bld_node(R, N, Pw, K) : nullptr;
    if (!E) {
      ag_mem_free(&Pw);
      break;
    }
    for (int c = 0; c < (D ? (Rat == 0 ? D : rat ? D + 1 : D) : w); c++) Pw[c] = N->Pw[c];
    // The first combination makes the new point E, the others replace
    // the points after it.
    const int count = m - j - s;
    AG_CNODE *A = R, *B = L;
    combine<D, Rat>(Pw, A->Pw, (t - *B->t) / (*A->t - *B->t), dim, rat);
    for (int i = 1; i < count; i++) {
      AG_CNODE *Q = A;
      B = B->next;
      A = A->next;
      combine<D, Rat>(Q->Pw, A->Pw, (t - *B->t) / (*A->t - *B->t), dim, rat);
    }
    L = L->next;
    done++;
  }
  if (done == 0) {
    if (s == 0) ag_mem_free(&K);
    return 0;
  }
  if (notify) {
    S->n += done;
    finish(S);
  }
  return done;
}

/* The open insertion with the loops fixed for the usual dimensions. */
static int add_open(double t, int k, AG_SPLINE *S, double tol, bool notify) {
  if (S && S->dim == 3) {
    return S->rat == 0 ? add_open_dim<3, 0>(t, k, S, tol, notify)
                       : add_open_dim<3>(t, k, S, tol, notify);
  }
  if (S && S->dim == 2) {
    return S->rat == 0 ? add_open_dim<2, 0>(t, k, S, tol, notify)
                       : add_open_dim<2>(t, k, S, tol, notify);
  }
  return add_open_dim<0>(t, k, S, tol, notify);
}

int ag_bs_add_knot_open(double t, int k, AG_SPLINE *S, double tol) {
  return add_open(t, k, S, tol, true);
}

/* ------------------------------------------------------------------------
 * Periodic splines
 * ------------------------------------------------------------------------ */

/* The knot i nodes after node0 (i < 0: before it) of the periodic
 * extension, beyond the stored nodes too. */
static double periodic_knot(const AG_SPLINE *S, int i, double P) {
  int shifts = 0;
  const int m = S->m, n = S->n;
  while (i < -(m - 1)) {
    i += n;
    shifts++;
  }
  const AG_CNODE *x = S->node0;
  for (; i > 0; i--) x = x->next;
  for (; i < 0; i++) x = x->prev;
  return *x->t - shifts * P;
}

int ag_bs_add_knot_per(double t, int k, AG_SPLINE *S, double tol) {
  if (!S || !S->node0 || !S->noden) return 0;
  const int m = S->m, w = width(S);
  AG_CNODE *node0 = S->node0, *noden = S->noden;
  AG_CNODE *a = node0, *b = noden;
  for (int i = 0; i < m - 1; i++) a = a->next, b = b->prev;
  if (t > *a->t && t < *b->t) return ag_bs_add_knot_open(t, k, S, tol);
  const double P = *noden->t - *node0->t;
  const int n0 = S->n, form = S->form;
  // Unwrap: the knot-only nodes before node0 take the wrapped control
  // points, and m-1 more nodes in front carry the knots before them.
  int ok = 1;
  AG_CNODE *x = node0->prev, *y = noden->prev;
  for (int i = 1; i < m && ok; i++, x = x->prev, y = y->prev) {
    x->Pw = (double *)ag_mem_alloc((size_t)w * sizeof(double));
    if (x->Pw)
      ag_v_copy(y->Pw, x->Pw, w);
    else
      ok = 0;
  }
  AG_CNODE *first = ag_bs_first_node(S);
  for (int i = m; i < 2 * m - 1 && ok; i++) {
    const double value = periodic_knot(S, -i, P);
    double *K = P < ag_mach_eps || value == *first->t ? first->t : new_knot(value);
    AG_CNODE *front = K ? ag_bld_node(first, nullptr, nullptr, K) : nullptr;
    if (!front) {
      if (K && K != first->t) ag_mem_free(&K);
      ok = 0;
      break;
    }
    first = front;
  }
  int count = 0;
  if (ok) {
    S->node0 = S->node = ag_bs_first_node(S);
    for (int i = 0; i < m - 1; i++) S->node0 = S->node0->next;
    S->node = S->node0;
    S->form = 0;
    count = add_open(t, k, S, tol, false);
    for (double u = t - P; count > 0 && P >= ag_mach_eps; u -= P)
      if (add_open(u, k, S, tol, false) == 0) break;
  }
  // Restore: node0 again, m-1 knot-only nodes before it.
  S->node0 = S->node = node0;
  S->form = form;
  for (x = node0->prev; x; x = x->prev) ag_bs_free_pt(S, &x->Pw);
  int before = 0;
  for (x = node0->prev; x; x = x->prev) before++;
  while (before-- > m - 1) {
    AG_CNODE *f = ag_bs_first_node(S);
    ag_bs_db_node(S, &f);
  }
  if (count > 0) {
    // The nodes after noden repeat those after node0, shifted by the
    // period.
    AG_CNODE *e = node0->next, *l = noden->next;
    for (int i = 1; i < m && e && l; i++, e = e->next, l = l->next) {
      const double v = *e->t + P;
      AG_CNODE *p = l->prev;
      if (*p->t == v) {
        if (l->t != p->t) {
          double *old = l->t;
          l->t = p->t;
          if (!(l->next && l->next->t == old)) ag_mem_free(&old);
        }
      } else if (l->t == p->t) {
        // Shared with a predecessor of another value: a record of its own.
        double *own = new_knot(v);
        if (own) l->t = own;
      } else {
        *l->t = v;
      }
      ag_v_copy(e->Pw, l->Pw, w);
    }
    S->n = n0 + count;
    ag_cnode_generation++;
  }
  ag_bs_changed(S);
  ag_bs_find_node(t - ag_zero_10, S);
  return count;
}

/* ------------------------------------------------------------------------
 * Choosing the routine
 * ------------------------------------------------------------------------ */

/* ag_bs_ends_clamped for a spline with both end nodes, in line: a run of
 * insertions asks it at every knot. */
static inline bool ends_clamped(const AG_SPLINE *S) {
  const AG_CNODE *a = S->node0, *b = S->noden;
  for (int i = 1; i < S->m; i++) {
    const AG_CNODE *before = a->prev, *after = b->next;
    if (!before || !after || before->t != a->t || after->t != b->t) return false;
    a = before;
    b = after;
  }
  return true;
}

/* 1 when S is to be treated as periodic.  A spline clamped at both ends is
 * not (its knot spacings after the end are 0), so the end evaluations of
 * the form test are spared. */
static int is_periodic(AG_SPLINE *S) {
  if (ends_clamped(S)) return 0;
  return ag_crv_form(S, ag_zero_10, ag_zero_6) == 2;
}

static int insert(double t, int k, AG_SPLINE *S, double tol) {
  return is_periodic(S) ? ag_bs_add_knot_per(t, k, S, tol) : ag_bs_add_knot_open(t, k, S, tol);
}

/* One new knot t strictly inside the span at the cursor (farther than
 * tol > 0 from its ends and from the domain's) of a clamped polynomial
 * spline: the open insertion's answer without its search, and the cursor
 * left where ag_kn_insert leaves it, on the new node.  -1, with nothing
 * changed, for every other case. */
template <int D>
static int insert_in_span(double t, AG_SPLINE *S, double tol) {
  if (S->form == 2 || t - *S->node0->t < tol || *S->noden->t - t < tol) return -1;
  AG_CNODE *X = S->node;
  if (!X || X == S->noden || !X->prev || !X->next || X->next->t == X->t || !(*X->t <= t) ||
      !(t <= *X->next->t)) {
    // The span search of the insertion.  t lies inside the domain, so
    // should the general insertion take over, it ends with the cursor
    // where it would have from the first.
    if (!ag_bs_find_node(t, S)) return -1;
    X = S->node;
  }
  const double a = *X->t, b = *X->next->t;
  if (!(t - a >= tol && b - t >= tol)) return -1;
  const int m = S->m;
  AG_CNODE *L = X, *R = X->next;
  for (int i = 0; i < m - 1; i++) L = L->prev;
  double *K = new_knot(t);
  if (!K) return 0;
  double *Pw = (double *)ag_mem_alloc(D * sizeof(double));
  AG_CNODE *E = Pw ? ag_bld_node(R, X, Pw, K) : nullptr;
  if (!E) {
    ag_mem_free(&Pw);
    ag_mem_free(&K);
    return 0;
  }
  ag_bs_pts_drop(S);
  for (int c = 0; c < D; c++) Pw[c] = X->Pw[c];
  AG_CNODE *A = R, *B = L;
  combine<D, 0>(Pw, A->Pw, (t - *B->t) / (*A->t - *B->t), D, 0);
  for (int i = 1; i < m; i++) {
    AG_CNODE *Q = A;
    B = B->next;
    A = A->next;
    combine<D, 0>(Q->Pw, A->Pw, (t - *B->t) / (*A->t - *B->t), D, 0);
  }
  S->n++;
  finish(S);
  S->node = E;
  return 1;
}

int ag_kn_insert(double t, int k, AG_SPLINE *S, double tol) {
  if (!S || !S->node0 || !S->noden) return 0;
  if (k == 1 && S->rat == 0 && S->m >= 1 && tol > 0.0 && (S->dim == 3 || S->dim == 2) &&
      ends_clamped(S)) {
    // The usual case of a run of insertions in rising order.
    const int r = S->dim == 3 ? insert_in_span<3>(t, S, tol) : insert_in_span<2>(t, S, tol);
    if (r >= 0) {
      if (r > 0 && (S->ctype == AG_BEZIER || S->ctype == AG_BEZIER01)) S->ctype = 0;
      return r;
    }
  }
  const int r = insert(t, k, S, tol);
  if (*S->node0->t <= t && t <= *S->noden->t) {
    // The last node whose knot does not exceed t, found from the cursor
    // the insertion left near t (the same node as a walk back from noden).
    AG_CNODE *X = S->node ? S->node : S->noden;
    while (X != S->noden && *X->next->t <= t) X = X->next;
    while (X != S->node0 && *X->t > t) X = X->prev;
    S->node = X;
  }
  if (r > 0 && (S->ctype == AG_BEZIER || S->ctype == AG_BEZIER01)) S->ctype = 0;
  return r;
}

int ag_bs_add_knot(double t, int k, AG_SPLINE *S) {
  if (!S) return 0;
  AG_CNODE *cursor = S->node;
  const int r = insert(t, k, S, ag_zero_10);
  S->node = cursor ? cursor : S->node0;
  return r;
}

/* ------------------------------------------------------------------------
 * Bare nodes
 * ------------------------------------------------------------------------ */

int ag_kn_insert_raw(double t, int k, AG_SPLINE *S) {
  if (!S || !S->node0 || !S->noden) return 0;
  if (t - *S->node0->t < ag_zero_10 || *S->noden->t - t < ag_zero_10) return 0;
  const int s = locate(&t, S, ag_zero_10);
  if (k > S->m) k = S->m;
  const int r = k - s;
  if (r < 1) return 0;
  AG_CNODE *at = S->node;
  double *K = s == 0 ? new_knot(t) : at->next->t;
  if (!K) return 0;
  const size_t bytes = (size_t)width(S) * sizeof(double);
  ag_bs_pts_drop(S);
  int done = 0;
  for (; done < r; done++) {
    double *Pw = (double *)ag_mem_alloc(bytes);
    AG_CNODE *E = Pw ? ag_bld_node(at->next, at, Pw, K) : nullptr;
    if (!E) {
      ag_mem_free(&Pw);
      break;
    }
    at = E;
  }
  if (done == 0 && s == 0) ag_mem_free(&K);
  S->n += done;
  return done;
}
