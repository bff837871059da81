/* ag_pt_crv_param.cpp: the curve projection entry point: a caller's start
 * value refined by Newton steps (with a bracketed one-dimensional
 * minimisation when the steps overshoot), the global search when that
 * does not converge, and the seam choice that gives a point on the seam
 * of a closed curve the domain end nearer the start value. */
#include <math.h>

#include "ag/ag.h"
#include "ag_bs_span.h"

namespace {

/* Dimensions the local step accepts. */
const int kLocalMinDim = 2;
const int kLocalMaxDim = 16;
/* The fewest Newton steps a caller's limit means. */
const int kLocalMinSteps = 5;
/* Golden-section fraction of Brent's minimisation. */
const double kGolden = 0.381966;
/* A seam is re-chosen when the answer lies this fraction of the period
 * away from the start value. */
const double kSeamFraction = 0.6;

/* The kept knot array of the local step (grows once). */
double *knot_work = nullptr;
int knot_size = 0;

}  // namespace

static int knot_work_free(void) {
  ag_mem_free(&knot_work);
  knot_size = 0;
  return 0;
}

static double *knot_work_get(int n) {
  if (n <= knot_size) return knot_work;
  double *k = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  if (!k) return nullptr;
  if (!knot_work) ag_at_exit(knot_work_free);
  ag_mem_free(&knot_work);
  knot_work = k;
  knot_size = n;
  return k;
}

/* Point (and first derivative when D1 is given) at t from the side. */
static int eval_side(AG_OB *ob, double t, int side, double *X, double *D1) {
  double *out[2] = {X, D1};
  return ag_eval1_side(t, ob, side, D1 ? 1 : 0, out) < 0 ? -1 : 0;
}

/* Squared distance from P to the object's point at t: -1 when the
 * evaluation fails. */
static double dist2_at(AG_OB *ob, double t, const double *P, int dim) {
  double X[kLocalMaxDim];
  if (eval_side(ob, t, 1, X, nullptr) != 0) return -1.0;
  return ag_v_dist2(X, P, dim);
}

/* Brent's minimisation of the squared distance on [a, b] from x: 0
 * converged (*t), -4 not within m iterations (*t the last point). */
static int brent_min(AG_OB *ob, const double *P, int dim, double a, double b, double x,
                     double fx, int m, double *t) {
  const double x0 = x, width = b - a, sq = ag_mach_eps_sqrt;
  double w = x, v = x, fw = fx, fv = fx, d = 0.0, e = 0.0;
  for (int it = 0; it < m; it++) {
    const double mid = 0.5 * (a + b);
    const double tol = sq * (fabs(x) + fabs(x0) + width), tol2 = 2.0 * tol;
    if (fabs(x - mid) <= tol2 - 0.5 * (b - a)) {
      *t = x;
      return 0;
    }
    bool golden = true;
    if (fabs(e) > tol) {
      // Parabola through x, w and v.
      double r = (x - w) * (fx - fv), q = (x - v) * (fx - fw), p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = fabs(q);
      const double e_old = e;
      e = d;
      if (fabs(p) < fabs(0.5 * q * e_old) && p > q * (a - x) && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = x < mid ? tol : -tol;
        golden = false;
      }
    }
    if (golden) {
      e = x < mid ? b - x : a - x;
      d = kGolden * e;
    }
    const double u = fabs(d) >= tol ? x + d : x + (d > 0.0 ? tol : -tol);
    const double fu = dist2_at(ob, u, P, dim);
    if (fu < 0.0) {
      *t = x;
      return -4;
    }
    if (fu <= fx) {
      if (u < x) b = x; else a = x;
      v = w; fv = fw;
      w = x; fw = fx;
      x = u; fx = fu;
    } else {
      if (u < x) a = u; else b = u;
      if (fu <= fw || w == x) {
        v = w; fv = fw;
        w = u; fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u; fv = fu;
      }
    }
  }
  *t = x;
  return -4;
}

/* The span of t among the knots b[0..k]: b[i] <= t < b[i+1], the last
 * span for t = b[k]. */
static int knot_span(const double *b, int k, double t) {
  int lo = 0, hi = k;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (b[mid] <= t) lo = mid; else hi = mid;
  }
  return lo;
}

namespace {

/* The local step's view of the knots: the domain's ends and the span
 * [lo, hi) the walk stands in, moved one span at a time (a move past an
 * end of the domain stays put).  A move answers false when the knots are
 * not what the view can follow; the step then starts again on the whole
 * knot array. */

/* The whole knot array b[0..k]. */
struct ArrayKnots {
  const double *b;
  int k, i;
  double first() const { return b[0]; }
  double last() const { return b[k]; }
  double lo() const { return b[i]; }
  double hi() const { return b[i + 1]; }
  bool at_first() const { return i == 0; }
  bool at_last() const { return i + 1 == k; }
  bool locate(double x) {
    i = knot_span(b, k, x);
    return true;
  }
  bool prev() {
    i--;
    return true;
  }
  bool next() {
    i++;
    return true;
  }
};

/* The knots read from the node lists of a curve's pieces (or of a lone
 * spline) about the walk, the same values in the same order as the knot
 * array (nodes sharing a knot give it once; each piece starts on the
 * previous one's last value), reversed and negated for a reversed trimmed
 * edge.  The span is found as evaluation finds it, so each step costs the
 * knots it passes, not all of them. */
class NodeKnots {
 public:
  /* False when the pieces are not all of the kind the array would give
   * exactly: one or more spans, no zero-length span at either end. */
  bool open(AG_SPLINE *first_piece, int pieces, AG_SPLINE *cursor, bool reversed) {
    first_ = first_piece;
    last_ = pieces == 1 ? first_piece : first_piece->prev;
    single_ = pieces == 1;
    rev_ = reversed;
    AG_SPLINE *p = first_piece;
    for (int j = 0; j < pieces; j++, p = p->next)
      if (!p || !regular(p)) return false;
    p_ = cursor && !single_ ? cursor : first_;
    c_first_ = *first_->node0->t;
    c_last_ = *last_->noden->t;
    return true;
  }
  double first() const { return rev_ ? -c_last_ : c_first_; }
  double last() const { return rev_ ? -c_first_ : c_last_; }
  double lo() const { return rev_ ? -c_hi_ : *X_->t; }
  double hi() const { return rev_ ? -*X_->t : c_hi_; }
  bool at_first() const { return rev_ ? c_at_last() : c_at_first(); }
  bool at_last() const { return rev_ ? c_at_first() : c_at_last(); }
  bool prev() { return rev_ ? c_next() : c_prev(); }
  bool next() { return rev_ ? c_prev() : c_next(); }
  /* The span the array's bisection would give for x in [first, last]. */
  bool locate(double x) {
    if (!rev_) return c_locate(x) && lo() <= x && (x < hi() || at_last());
    // Reversed, the edge's span [lo, hi) is the curve's (lo, hi]: a knot
    // of the curve starts the curve span before it.
    const double y = -x;
    if (!c_locate(y)) return false;
    if (y == *X_->t && !c_at_first() && !c_prev()) return false;
    return lo() <= x && (x < hi() || at_last());
  }

 private:
  static bool regular(const AG_SPLINE *p) {
    const AG_CNODE *a = p->node0, *b = p->noden;
    if (!a || !b || p->n < 3 || !a->t || !b->t || !a->next || !b->prev) return false;
    return a->next->t != a->t && b->prev->t != b->t;
  }
  bool c_at_first() const { return X_ == p_->node0 && p_ == first_; }
  bool c_at_last() const { return X_->next == p_->noden && p_ == last_; }
  /* The span's end: the next knot of the piece, or at the piece's end the
   * next piece's start. */
  void set_hi() {
    const bool piece_end = X_->next == p_->noden;
    c_hi_ = piece_end && p_ != last_ ? *p_->next->node0->t : *X_->next->t;
  }
  bool c_next() {
    if (c_at_last()) return true;
    if (X_->next == p_->noden) {
      p_ = p_->next;
      X_ = p_->node0;
    } else {
      // The last node of the next knot's run starts the next span.
      AG_CNODE *Y = X_->next;
      while (Y->next != p_->noden && Y->next->t == Y->t) Y = Y->next;
      X_ = Y;
    }
    if (!X_->t || !X_->next || !X_->next->t) return false;
    set_hi();
    return true;
  }
  bool c_prev() {
    if (c_at_first()) return true;
    if (X_ == p_->node0) {
      p_ = p_->prev;
      X_ = p_->noden->prev;
    } else {
      // Back past the first node of this knot's run.
      AG_CNODE *F = X_;
      while (F->prev != p_->node0 && F->prev->t == F->t) F = F->prev;
      X_ = F->prev;
    }
    if (!X_ || !X_->t || !X_->next || !X_->next->t) return false;
    set_hi();
    return true;
  }
  /* The piece and span holding y: the last knot at most y starts it,
   * the last span when y is the curve's end. */
  bool c_locate(double y) {
    if (!single_) {
      AG_SPLINE *p = p_;
      while (p != last_ && *p->next->node0->t <= y) p = p->next;
      while (p != first_ && y < *p->node0->t) p = p->prev;
      p_ = p;
    }
    AG_SPLINE *bs = p_;
    AG_CNODE *const first = bs->node0, *const last = bs->noden->prev;
    const double y1 = *first->next->t, yl = *last->t;
    if (y >= yl) {
      X_ = last;
    } else if (y < y1) {
      X_ = first;
    } else {
      AG_CNODE *hint = bs->node ? bs->node : first;
      if (!hint->t || *hint->t < y1) hint = first;
      if (*hint->t >= yl) hint = last;
      X_ = ag_bs_span_find(bs, hint, y);
    }
    set_hi();
    return *X_->t <= y;
  }

  AG_SPLINE *first_ = nullptr, *last_ = nullptr, *p_ = nullptr;
  AG_CNODE *X_ = nullptr;
  bool single_ = true, rev_ = false;
  double c_first_ = 0.0, c_last_ = 0.0, c_hi_ = 0.0;
};

/* Answers of the local step beside its own: the knots could not be
 * followed. */
const int kKnotsLost = -100;

template <class Knots>
int local_step(Knots &kn, AG_OB *ob, const double *P, int dim, int m, double *t) {
  const double b0 = kn.first(), bk = kn.last();
  double x = ag_clamp(*t, b0, bk);
  if (!kn.locate(x)) return kKnotsLost;
  double h = (kn.hi() - kn.lo()) * ag_mach_eps_sqrt, mid = 0.5 * (kn.lo() + kn.hi());
  double ta = 0.0, fa = 0.0, tb = 0.0, fb = 0.0;
  int dir = 0, stopped = 0;
  for (int it = 0; it < m && !stopped; it++) {
    double X[kLocalMaxDim], D1[kLocalMaxDim], R[kLocalMaxDim];
    if (eval_side(ob, x, x <= mid ? 1 : -1, X, D1) != 0) return -1;
    const double L2 = ag_v_len2(D1, dim);
    if (L2 == 0.0) return -2;
    ag_v_sub(P, X, R, dim);
    const double delta = ag_v_dot(R, D1, dim) / L2;
    if (fabs(delta) <= h || (x == b0 && delta < 0.0) || (x == bk && delta > 0.0)) {
      *t = x;
      return 0;
    }
    const double f = ag_v_len2(R, dim);
    if (it == 0) {
      ta = x;
      fa = f;
      dir = delta > 0.0 ? 1 : -1;
    } else {
      const bool against = dir > 0 ? delta < 0.0 : delta > 0.0;
      stopped = (it == 1 ? f > fa : f > fb) || against;
      if (it >= 2) {
        ta = tb;
        fa = fb;
      }
      tb = x;
      fb = f;
    }
    if (stopped) break;
    // One step, clamped to the span; at an inner break point the walk
    // moves on to the neighbouring span.
    x += delta;
    if (x < kn.lo()) {
      x = kn.lo();
      if (!kn.at_first() && !kn.prev()) return kKnotsLost;
    } else if (x > kn.hi()) {
      x = kn.hi();
      if (!kn.at_last() && !kn.next()) return kKnotsLost;
    }
    h = (kn.hi() - kn.lo()) * ag_mach_eps_sqrt;
    mid = 0.5 * (kn.lo() + kn.hi());
  }
  if (!stopped) {
    *t = x;
    return 1;
  }
  if (ta > tb) {
    double s = ta; ta = tb; tb = s;
    s = fa; fa = fb; fb = s;
  }
  // An inner point below both ends of the bracket.
  x = 0.5 * (ta + tb);
  double fx = -1.0;
  for (int it = 0; it < m; it++) {
    double X[kLocalMaxDim], D1[kLocalMaxDim], R[kLocalMaxDim];
    if (eval_side(ob, x, 1, X, D1) != 0) return -1;
    ag_v_sub(P, X, R, dim);
    const double f = ag_v_len2(R, dim);
    if (f < fa && f < fb) {
      fx = f;
      break;
    }
    x = ag_v_dot(R, D1, dim) < 0.0 ? 0.5 * (x + ta) : 0.5 * (x + tb);
  }
  if (fx < 0.0) return -3;
  return brent_min(ob, P, dim, ta, tb, x, fx, m, t);
}

/* The node-list view of the object's knots, when it has one: a spline, a
 * curve, or a trimmed edge on its 3D curve. */
bool node_knots(AG_OB *ob, NodeKnots *kn) {
  if (ob->rec == AG_ID_SPLINE) return kn->open(static_cast<AG_SPLINE *>(ob), 1, nullptr, false);
  const AG_CURVE *crv = nullptr;
  bool reversed = false;
  if (ob->rec == AG_ID_CURVE) {
    crv = static_cast<const AG_CURVE *>(ob);
  } else if (ob->rec == AG_ID_TEDGE) {
    const AG_TEDGE *te = static_cast<const AG_TEDGE *>(ob);
    crv = ag_te_edge(te);
    reversed = te->revedge == 1;
    if (crv && crv->rec != AG_ID_CURVE) return false;
  }
  if (!crv || crv->nbs < 1 || !crv->bs0) return false;
  return kn->open(crv->bs0, crv->nbs, crv->bs, reversed);
}

}  // namespace

int ag_pt_crv_local(AG_OB *ob, const double *P, int m, double *t) {
  const int dim = ag_dim(ob);
  if (dim < kLocalMinDim || dim > kLocalMaxDim || !P || !t) return -1;
  NodeKnots nodes;
  if (node_knots(ob, &nodes)) {
    double x = *t;
    const int r = local_step(nodes, ob, P, dim, m, &x);
    if (r != kKnotsLost) {
      *t = x;
      return r;
    }
  }
  return ag_pt_crv_local_array(ob, P, m, t);
}

int ag_pt_crv_local_array(AG_OB *ob, const double *P, int m, double *t) {
  const int dim = ag_dim(ob);
  if (dim < kLocalMinDim || dim > kLocalMaxDim || !P || !t) return -1;
  const int k = ag_nknots(ob);
  if (k < 1) return -1;
  double *b = knot_work_get(k + 1);
  if (!b || ag_knots(ob, b) != k + 1) return -1;
  ArrayKnots array{b, k, 0};
  return local_step(array, ob, P, dim, m, t);
}

/* An answer far from the start value that lies on the seam is taken at
 * the seam's other side: the caller's start value says which side of the
 * seam it is working on. */
void ag_param_seam_choice(double start, double ts, double te, double *t) {
  const double p = te - ts;
  if (!(fabs(*t - start) > kSeamFraction * p)) return;
  const double s = p < 1.0 ? 1.0 : p, tol = AG_BS_KNOT_TOL * s;
  if (fabs(*t - ts) <= tol)
    *t = te;
  else if (fabs(*t - te) <= tol)
    *t = ts;
}

int ag_pt_crv_param(AG_OB *ob, const double *P, int n, double *t) {
  if (!ob || !P || !t) return -1;
  AG_SPLINE *bs = nullptr;
  AG_CURVE *crv = nullptr;
  int closed = 0, reversed = 0;
  if (ob->rec == AG_ID_SPLINE) {
    bs = static_cast<AG_SPLINE *>(ob);
    closed = bs->form >= 1;
  } else if (ob->rec == AG_ID_CURVE) {
    crv = static_cast<AG_CURVE *>(ob);
    closed = crv->form >= 1;
  } else if (ob->rec == AG_ID_TEDGE) {
    // A trimmed edge is searched on its 3D curve (its twin's when it has
    // none); a reversed edge's parameter is the curve's negated.
    const AG_TEDGE *te = static_cast<const AG_TEDGE *>(ob);
    if (!(crv = ag_te_edge(te))) return -1;
    closed = crv->form >= 1;
    reversed = te->revedge == 1;
  }
  const double start = *t;
  int found = 0;
  if (n != 0) {
    double x = start;
    if (ag_pt_crv_local(ob, P, n < kLocalMinSteps ? kLocalMinSteps : n, &x) == 0) {
      *t = x;
      found = 1;
    }
  }
  if (!found) {
    double x = 0.0;
    if (bs) {
      if (!ag_bs_pt_proj(bs, P, &x, nullptr)) return n ? -2 : -5;
    } else if (crv) {
      if (!ag_crv_pt_proj(crv, P, &x, nullptr)) return n ? -3 : -6;
      if (reversed) x = -x;
    } else {
      return n ? -4 : -6;
    }
    *t = x;
  }
  if (n != 0 && closed) {
    double dom[2];
    if (ag_domain(crv ? (AG_OB *)crv : ob, dom) == 0) {
      if (reversed) {
        const double lo = -dom[1];
        dom[1] = -dom[0];
        dom[0] = lo;
      }
      ag_param_seam_choice(start, dom[0], dom[1], t);
    }
  }
  return 0;
}
