/* ag_x_bnd_ray.cpp: crossings of parameter-space lines with the p-curves
 * of a face's loops: the upward ray from a point (point-in-loop counts),
 * the full lines u = t and v = t (all crossings and touches), and the
 * lowest crossing of a u or v line under a bound.  Every p-curve piece is
 * taken as monotone in u and v, so a piece's box is the box of its two
 * end points.  Nothing here changes a loop apart from spline cursors. */
#include <cmath>

#include "ag_o_topo.h"
#include "ag_work.h"

/* Routine ids and error numbers passed to the error hook. */
#define AG_RAY_ROUTINE 6004
#define AG_RAY_CATEGORY 910
#define AG_ULINE_ROUTINE 7770
#define AG_XERR_NO_NODE 1
#define AG_XERR_ROOTS 2
#define AG_XERR_REVERSALS 3
/* The parametric zero of the ray and of the end-vertex rules. */
#define AG_XRAY_TOL 1e-10
/* The knot test of the lowest-crossing query. */
#define AG_XNEAR_KNOT_TOL 1e-9
/* Degrees below this keep the root work arrays on the stack. */
#define AG_XRAY_STACK_DEGREE 11

/* ------------------------------------------------------------------------
 * Piece geometry
 * ------------------------------------------------------------------------ */

namespace {

/* A point of a piece in the plane: (u, v) and its weight (1 when the
 * piece is polynomial).  A homogeneous piece (rat -1) stores its control
 * points times their weights: they are divided out here, so that every
 * test below compares parameter values. */
struct XPt {
  double p[2];
  double w;
};

XPt pt_of(const AG_SPLINE *bs, const AG_CNODE *nd) {
  XPt q;
  q.w = bs->rat ? nd->Pw[2] : 1.0;
  const double s = bs->rat == -1 && q.w != 0.0 ? 1.0 / q.w : 1.0;
  q.p[0] = nd->Pw[0] * s;
  q.p[1] = nd->Pw[1] * s;
  return q;
}

/* The last control point of a piece: m - 1 nodes after noden. */
XPt last_pt(const AG_SPLINE *bs) {
  const AG_CNODE *nd = bs->noden;
  for (int i = 1; i < bs->m && nd->next; i++) nd = nd->next;
  return pt_of(bs, nd);
}

/* The first control point of a piece. */
XPt first_pt(const AG_SPLINE *bs) { return pt_of(bs, bs->node0); }

}  // namespace

void ag_bs_end_box(const AG_SPLINE *bs, double *min, double *max) {
  if (!bs || !bs->node0) return;
  const XPt P0 = first_pt(bs), P1 = last_pt(bs);
  for (int c = 0; c < 2; c++) {
    min[c] = max[c] = P1.p[c];
    if (P0.p[c] >= min[c]) max[c] = P0.p[c];
    else min[c] = P0.p[c];
  }
}

int ag_x_bnd_span_pos(double x, double a, double b, double tol) {
  if (b > a) {
    if (x < a - tol) return -2;
    if (x < a + tol) return -1;
    if (x > b + tol) return 2;
    if (x > b - tol) return 1;
    return 0;
  }
  if (x > a + tol) return -2;
  if (x > a - tol) return -1;
  if (x < b - tol) return 2;
  if (x < b + tol) return 1;
  return 0;
}

namespace {

/* The Bezier junction of a quadratic between the control points of the
 * nodes before and at nd: at the knot of nd's predecessor.  False when a
 * node it needs is missing. */
bool junction(const AG_SPLINE *bs, const AG_CNODE *nd, XPt *E) {
  const AG_CNODE *p1 = nd->prev;
  if (!p1 || !p1->Pw || !p1->prev) return false;
  const AG_CNODE *p2 = p1->prev;
  const XPt A = pt_of(bs, p1), B = pt_of(bs, nd);
  if (p1->t == nd->t) {
    *E = B;
    return true;
  }
  if (p2->t == p1->t) {
    *E = A;
    return true;
  }
  double a = (*p1->t - *p2->t) / (*nd->t - *p2->t);
  E->w = (1 - a) * A.w + a * B.w;
  if (bs->rat) a = a * B.w / E->w;
  for (int c = 0; c < 2; c++) E->p[c] = (1 - a) * A.p[c] + a * B.p[c];
  if (!bs->rat) E->w = 1.0;
  return true;
}

/* The root s in [0, 1] of the quadratic Bezier (S0, M, S1) in coordinate
 * c against x: the closed form of the monotone segment, its last step in
 * the form that loses no digits for small leading coefficients. */
double quad_root(const XPt &S0, const XPt &M, const XPt &S1, int c, double x,
                 bool increasing, double tol) {
  const double a0 = (S0.p[c] - x) * S0.w, a1 = (M.p[c] - x) * M.w,
               a2 = (S1.p[c] - x) * S1.w;
  const double A = a0 - 2 * a1 + a2;
  if (std::fabs(A) < tol) return a0 / (a0 - a2);
  const double r = std::sqrt(std::fmax(0.0, a1 * a1 - a0 * a2));
  const double q = increasing ? a0 - a1 + r : a0 - a1 - r;
  double s = q / A;
  if (std::fabs(A) < 1) s = ((s - 1) * q + a0) / (a0 - a2);
  return s;
}

/* The other coordinate of the quadratic Bezier at s. */
double quad_at(const XPt &S0, const XPt &M, const XPt &S1, int a, double s) {
  const double b0 = (1 - s) * (1 - s), b1 = 2 * s * (1 - s), b2 = s * s;
  const double num = b0 * S0.p[a] * S0.w + b1 * M.p[a] * M.w + b2 * S1.p[a] * S1.w;
  const double den = b0 * S0.w + b1 * M.w + b2 * S1.w;
  return num / den;
}

/* The start node of the non-empty span before (after) the one that
 * starts at nd, within the domain; null when there is none. */
AG_CNODE *prev_span(const AG_SPLINE *bs, AG_CNODE *nd) {
  for (AG_CNODE *s = nd; s != bs->node0 && s->prev;) {
    s = s->prev;
    if (s->t != s->next->t) return s;
  }
  return nullptr;
}

AG_CNODE *next_span(const AG_SPLINE *bs, AG_CNODE *nd) {
  for (AG_CNODE *s = nd->next; s && s != bs->noden && s->next; s = s->next)
    if (s->t != s->next->t) return s;
  return nullptr;
}

/* The span search of degree 3 and more: from the span before P_k's node
 * (index k), the span whose end values in coordinate c bracket x.  pos is
 * the span position of x; A and B the span's end points.  0 when found;
 * 1 when the domain's node list ran out or an evaluation failed;
 * AG_XERR_REVERSALS after three reversals. */
int find_span(AG_SPLINE *bs, AG_CNODE *nk, int k, int c, double x, double tol,
              AG_CNODE **start, double *A, double *B, int *pos) {
  AG_CNODE *nd = k - 1 < bs->n ? nk->prev : bs->noden->prev;
  if (!nd) return 1;
  if (nd->t == nd->next->t) nd = prev_span(bs, nd);
  if (!nd) return 1;
  bs->node = nd;
  if (ag_eval_bs_side(*nd->t, bs, A) != 0 || ag_eval_bs_side(*nd->next->t, bs, B) != 0) return 1;
  int p = ag_x_bnd_span_pos(x, A[c], B[c], tol);
  int reversals = 0;
  const int dim = bs->dim;
  while (p == -2 || p == 2) {
    AG_CNODE *s = p == -2 ? prev_span(bs, nd) : next_span(bs, nd);
    if (!s) return 1;
    nd = s;
    bs->node = nd;
    if (p == -2) {
      for (int i = 0; i < dim; i++) B[i] = A[i];
      if (ag_eval_bs_side(*nd->t, bs, A) != 0) return 1;
    } else {
      for (int i = 0; i < dim; i++) A[i] = B[i];
      if (ag_eval_bs_side(*nd->next->t, bs, B) != 0) return 1;
    }
    const int q = ag_x_bnd_span_pos(x, A[c], B[c], tol);
    if ((p < 0 && q > 0) || (p > 0 && q < 0)) reversals++;
    p = q;
    if (reversals >= 3) return AG_XERR_REVERSALS;
  }
  *start = nd;
  *pos = p;
  return 0;
}

/* The root s in [0, 1] of the span at nd's cursor in coordinate c
 * against x: 0 with *s set when there is exactly one; AG_XERR_ROOTS
 * otherwise (also when the Bezier span or work arrays cannot be had). */
int span_root(AG_SPLINE *bs, AG_CNODE *nd, int c, double x, double *s) {
  bs->node = nd;
  AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
  if (!B) return AG_XERR_ROOTS;
  const int m = B->m;
  AG_CNODE *q = B->node0;
  // u(s) = x as the polynomial w(s) (u(s) - x): a homogeneous point
  // takes x times its weight off.
  const int dim = B->dim;
  for (int i = 0; i <= m && q; i++, q = q->next) q->Pw[c] -= B->rat == -1 ? x * q->Pw[dim] : x;
  *B->node0->t = 0.0;
  *B->noden->t = 1.0;
  B->ctype = AG_BEZIER01;
  ag_bs_bez_to_pow(B);
  AG_WORK<double, AG_XRAY_STACK_DEGREE + 3> coef((size_t)m + 1), roots((size_t)m + 3);
  int result = AG_XERR_ROOTS;
  if (coef.ok() && roots.ok()) {
    q = B->node0;
    for (int i = 0; i <= m && q; i++, q = q->next) coef[i] = q->Pw[c];
    if (ag_poly_roots(coef.p, m, 0.0, 1, 1.0, 1, roots.p) == 1) {
      *s = roots[0];
      result = 0;
    }
  }
  ag_ret_bez(&B);
  return result;
}

/* The first control point (k >= 1) at or beyond x in coordinate c, going
 * the piece's way; null when none.  *k gets its index. */
AG_CNODE *first_beyond(const AG_SPLINE *bs, int c, double x, bool increasing, int *k) {
  const int count = bs->m + bs->n;
  AG_CNODE *nd = bs->node0->next;
  for (int j = 1; j < count && nd; j++, nd = nd->next) {
    const double pc = pt_of(bs, nd).p[c];
    if (increasing ? pc >= x : pc <= x) {
      *k = j;
      return nd;
    }
  }
  return nullptr;
}

bool piece_increasing(const AG_SPLINE *bs, int c) {
  return last_pt(bs).p[c] > first_pt(bs).p[c];
}

/* Where the piece meets the line x_c = x: the other coordinate *a and the
 * piece parameter *param; 1 when it does, 0 otherwise, with *err 0 or an
 * AG_XERR_* code (hook_routine, when non-zero, gets errors 1 and 2
 * through the error hook).  The piece's range in c holds x strictly. */
int line_cross(AG_SPLINE *bs, int c, double x, double tol, int hook_routine,
               int hook_category, double *a, double *param, int *err) {
  *err = 0;
  const int o = 1 - c;
  const bool inc = piece_increasing(bs, c);
  int k = 0;
  AG_CNODE *nk = first_beyond(bs, c, x, inc, &k);
  if (!nk) return 0;
  const XPt Pk = pt_of(bs, nk), Pj = pt_of(bs, nk->prev);
  auto fail = [&](int code) {
    if (hook_routine && code != AG_XERR_REVERSALS)
      ag_error_hook(hook_routine, code, hook_category, AG_ERR_SEVERE, err);
    *err = code;
    return 0;
  };
  if (bs->m == 1) {
    if (std::fabs(x - Pk.p[c]) < tol) {
      *a = Pk.p[o];
      *param = *nk->t;
      return 1;
    }
    const double du = Pk.p[c] - Pj.p[c];
    if (std::fabs(du) < tol) return fail(AG_XERR_ROOTS);
    const double s = (x - Pj.p[c]) / du;
    *a = Pj.p[o] + s * (Pk.p[o] - Pj.p[o]);
    *param = *nk->prev->t + s * (*nk->t - *nk->prev->t);
    return 1;
  }
  if (bs->m == 2) {
    XPt E;
    if (!junction(bs, nk, &E)) return fail(AG_XERR_NO_NODE);
    if (std::fabs(x - E.p[c]) < tol) {
      *a = E.p[o];
      *param = *nk->prev->t;
      return 1;
    }
    XPt S0, M, S1;
    double t0, t1;
    if (inc ? x > E.p[c] : x < E.p[c]) {
      XPt F;
      if (!nk->next || !nk->next->Pw || !junction(bs, nk->next, &F))
        return fail(AG_XERR_NO_NODE);
      S0 = E, M = Pk, S1 = F;
      t0 = *nk->prev->t, t1 = *nk->t;
    } else {
      XPt D;
      if (!junction(bs, nk->prev, &D)) return fail(AG_XERR_NO_NODE);
      S0 = D, M = Pj, S1 = E;
      t0 = *nk->prev->prev->t, t1 = *nk->prev->t;
    }
    const double s = quad_root(S0, M, S1, c, x, inc, tol);
    *a = quad_at(S0, M, S1, o, s);
    *param = t0 + s * (t1 - t0);
    return 1;
  }
  double A[4], B[4];
  AG_CNODE *nd = nullptr;
  int pos = 0;
  const int found = find_span(bs, nk, k, c, x, tol, &nd, A, B, &pos);
  if (found == AG_XERR_REVERSALS) return fail(AG_XERR_REVERSALS);
  if (found != 0) return 0;
  AG_CNODE *end = nd->next;
  if (pos == -1 || pos == 1) {
    *a = pos == -1 ? A[o] : B[o];
    *param = pos == -1 ? *nd->t : *end->t;
    return 1;
  }
  const double ta = *nd->t, tb = *end->t;
  double s = 0;
  if (span_root(bs, nd, c, x, &s) != 0) return fail(AG_XERR_ROOTS);
  double P[4];
  bs->node = nd;
  const double t = ta + s * (tb - ta);
  if (ag_eval_bs_side(t, bs, P) != 0) return fail(AG_XERR_ROOTS);
  *a = P[o];
  *param = t;
  return 1;
}

/* The next piece along the loop: the next spline of the p-curve, and
 * after its last one the first of the next tedge's p-curve.  False at a
 * broken ring. */
bool next_piece(AG_TEDGE **te, AG_SPLINE **bs) {
  AG_CURVE *pc = (*te)->pedge;
  if ((*bs)->next && (*bs)->next != pc->bs0) {
    *bs = (*bs)->next;
    return true;
  }
  for (AG_TEDGE *t = (*te)->next; t; t = t->next) {
    if (t->pedge && t->pedge->bs0) {
      *te = t;
      *bs = t->pedge->bs0;
      return true;
    }
    if (t == *te) return false;
  }
  return false;
}

/* The end-vertex walk: from the piece bs of te, the first piece along the
 * loop whose end lies farther than tol from x in coordinate c.  False
 * when the walk comes back to bs or the ring breaks. */
bool walk_off_line(AG_TEDGE *te, AG_SPLINE *bs, int c, double x, double tol,
                   AG_TEDGE **nte, AG_SPLINE **nbs) {
  AG_TEDGE *t = te;
  AG_SPLINE *s = bs;
  for (;;) {
    if (!next_piece(&t, &s) || s == bs) return false;
    if (std::fabs(x - last_pt(s).p[c]) >= tol) break;
  }
  *nte = t;
  *nbs = s;
  return true;
}

inline bool between(double x, double a, double b) {
  return (a <= x && x <= b) || (b <= x && x <= a);
}

}  // namespace

/* ------------------------------------------------------------------------
 * The ray
 * ------------------------------------------------------------------------ */

int ag_x_bnd_ray_bs(double u, double v, AG_SPLINE *bs, int *err) {
  *err = 0;
  const double tol = AG_XRAY_TOL;
  const bool inc = piece_increasing(bs, 0);
  int k = 0;
  AG_CNODE *nk = first_beyond(bs, 0, u, inc, &k);
  if (!nk) return 0;
  auto decide = [&](double w) { return std::fabs(v - w) < tol ? -1 : (w > v ? 1 : 0); };
  const XPt Pk = pt_of(bs, nk), Pj = pt_of(bs, nk->prev);
  if (bs->m == 1) {
    const double w = std::fabs(u - Pk.p[0]) < tol
                         ? Pk.p[1]
                         : Pj.p[1] + (u - Pj.p[0]) * (Pk.p[1] - Pj.p[1]) / (Pk.p[0] - Pj.p[0]);
    return decide(w);
  }
  if (bs->m == 2) {
    XPt E;
    auto no_node = [&]() {
      ag_error_hook(AG_RAY_ROUTINE, AG_XERR_NO_NODE, AG_RAY_CATEGORY, AG_ERR_SEVERE, err);
      *err = AG_XERR_NO_NODE;
      return 0;
    };
    if (!junction(bs, nk, &E)) return no_node();
    if (std::fabs(u - E.p[0]) < tol) {
      if (std::fabs(v - E.p[1]) < tol) return -1;
      return E.p[1] > v ? 1 : 0;
    }
    XPt S0, M, S1;
    if (inc ? u > E.p[0] : u < E.p[0]) {
      XPt F;
      if (!nk->next || !nk->next->Pw || !junction(bs, nk->next, &F)) return no_node();
      S0 = E, M = Pk, S1 = F;
    } else {
      XPt D;
      if (!junction(bs, nk->prev, &D)) return no_node();
      S0 = D, M = Pj, S1 = E;
    }
    const double lo = std::fmin(S0.p[1], S1.p[1]), hi = std::fmax(S0.p[1], S1.p[1]);
    if (hi < v) return 0;
    if (lo > v) return 1;
    const double chord = S0.p[1] + (u - S0.p[0]) * (S1.p[1] - S0.p[1]) / (S1.p[0] - S0.p[0]);
    const double tangent = Pj.p[1] + (u - Pj.p[0]) * (Pk.p[1] - Pj.p[1]) / (Pk.p[0] - Pj.p[0]);
    if (std::fmax(chord, tangent) < v) return 0;
    if (std::fmin(chord, tangent) > v) return 1;
    const double s = quad_root(S0, M, S1, 0, u, inc, tol);
    return decide(quad_at(S0, M, S1, 1, s));
  }
  double A[4], B[4];
  AG_CNODE *nd = nullptr;
  int pos = 0;
  const int found = find_span(bs, nk, k, 0, u, tol, &nd, A, B, &pos);
  if (found == AG_XERR_REVERSALS) {
    *err = AG_XERR_REVERSALS;
    return 0;
  }
  if (found != 0) return 0;
  if (pos == -1) return decide(A[1]);
  if (pos == 1) return decide(B[1]);
  if (std::fmax(A[1], B[1]) < v) return 0;
  if (std::fmin(A[1], B[1]) > v) return 1;
  const double ta = *nd->t, tb = *nd->next->t;
  double s = 0, P[4];
  if (span_root(bs, nd, 0, u, &s) != 0) {
    ag_error_hook(AG_RAY_ROUTINE, AG_XERR_ROOTS, AG_RAY_CATEGORY, AG_ERR_SEVERE, err);
    *err = AG_XERR_ROOTS;
    return 0;
  }
  bs->node = nd;
  if (ag_eval_bs_side(ta + s * (tb - ta), bs, P) != 0) {
    ag_error_hook(AG_RAY_ROUTINE, AG_XERR_ROOTS, AG_RAY_CATEGORY, AG_ERR_SEVERE, err);
    *err = AG_XERR_ROOTS;
    return 0;
  }
  return decide(P[1]);
}

int ag_x_bnd_ray_end(double u, double v, AG_SPLINE *bs, AG_TEDGE *te, double eps) {
  const XPt P0p = first_pt(bs), P1p = last_pt(bs);
  const double *P0 = P0p.p, *P1 = P1p.p;
  if (std::fabs(u - P1[0]) >= eps) return 0;
  if (std::fabs(u - P0[0]) < eps) return between(v, P0[1], P1[1]) ? -1 : 0;
  AG_TEDGE *nte = nullptr;
  AG_SPLINE *nbs = nullptr;
  if (!walk_off_line(te, bs, 0, u, eps, &nte, &nbs)) return 0;
  const XPt Q0p = first_pt(nbs), Q1p = last_pt(nbs);
  const double *Q0 = Q0p.p, *Q1 = Q1p.p;
  const bool in_inc = P1[0] > P0[0], out_inc = Q1[0] > P1[0];
  if (between(v, P1[1], Q0[1])) return -1;
  if (P1[1] <= v) return 0;
  return in_inc == out_inc ? 1 : 0;
}

/* Calls of the loop test, read by the tests that check which loops a
 * point-in-face test may skip. */
long ag_x_bnd_ray_calls = 0;

int ag_x_bnd_ray(double u, double v, AG_TEDGE *te, int *undecided) {
  ag_x_bnd_ray_calls++;
  *undecided = 0;
  int result = 0;
  if (!te || !te->pedge) return 0;
  AG_SPLINE *bs = te->pedge->bs0;
  for (int i = 0; i < te->pedge->nbs && bs && result >= 0; i++, bs = bs->next) {
    double mn[2] = {HUGE_VAL, HUGE_VAL}, mx[2] = {-HUGE_VAL, -HUGE_VAL};  // empty: passed over
    ag_bs_end_box(bs, mn, mx);
    if (mx[1] < v) continue;
    const double eps = std::fmax(1.0, std::fabs((mn[0] + mx[0]) / 2) + (mx[0] - mn[0])) * AG_XRAY_TOL;
    int r;
    if (mn[0] + eps <= u && u <= mx[0] - eps) {
      if (mn[1] > v) {
        result++;
        continue;
      }
      int err = 0;
      r = ag_x_bnd_ray_bs(u, v, bs, &err);
      if (err) *undecided = 1;
    } else {
      r = ag_x_bnd_ray_end(u, v, bs, te, eps);
    }
    if (r < 0) result = r;
    else result += r;
  }
  return result;
}

/* ------------------------------------------------------------------------
 * Points in loops and faces
 * ------------------------------------------------------------------------ */

static bool box_holds(const AG_MMBOX *box, double u, double v) {
  return box && box->min[0] <= box->max[0] && u >= box->min[0] && u <= box->max[0] &&
         v >= box->min[1] && v <= box->max[1];
}

int ag_pt_in_bnd(double u, double v, AG_TEDGE *te0, int outer, int *on_bnd) {
  if (!te0) return outer ? 0 : 1;
  const AG_MMBOX *lbox = te0->owner ? te0->owner->box : nullptr;
  double s = 1.0;
  if (lbox && lbox->min[0] <= lbox->max[0]) {
    if (!box_holds(lbox, u, v)) return outer ? 0 : 1;
    s = std::fmax(1.0, std::fabs(lbox->max[0] + lbox->min[0]) / 2 + (lbox->max[0] - lbox->min[0]));
  }
  const double tol = AG_XRAY_TOL * s;
  int total = 0;
  const int r = ag_ring_each(te0, [&](AG_TEDGE *te) {
    if (!te->pedge) return 0;
    const AG_MMBOX *b = ag_box(te->pedge);
    if (b && (b->max[1] < v || u < b->min[0] - tol || u > b->max[0] + tol)) return 0;
    int undecided = 0;
    const int n = ag_x_bnd_ray(u, v, te, &undecided);
    if (n < 0) return n;
    total += n;
    return 0;
  });
  if (r < 0) {
    if (on_bnd) *on_bnd = 1;
    return r;
  }
  return outer ? (total & 1) : !(total & 1);
}

int ag_pt_in_bnds(double u, double v, AG_BOUNDARY *bnd, int *on_bnd) {
  if (on_bnd) *on_bnd = 0;
  if (!bnd) return 1;
  if (!box_holds(bnd->box, u, v) && bnd->box && bnd->box->min[0] <= bnd->box->max[0]) return 0;
  int result = ag_pt_in_bnd(u, v, bnd->te0, 1, on_bnd);
  for (AG_BOUNDARY *h = bnd->next; h && h != bnd && result >= 1; h = h->next)
    if (box_holds(h->box, u, v)) result = ag_pt_in_bnd(u, v, h->te0, 0, on_bnd);
  return result;
}

int ag_pt_in_face(AG_FACE *face, double u, double v, int *on_bnd) {
  if (on_bnd) *on_bnd = 0;
  if (!face) return 0;
  return ag_pt_in_bnds(u, v, face->ob, on_bnd);
}

/* ------------------------------------------------------------------------
 * Lists of crossings
 * ------------------------------------------------------------------------ */

int ag_cpl_clamp_domain(AG_CP_LIST *list, AG_BOUNDARY *bnd, int index) {
  if (!list || !bnd || !bnd->owner || !bnd->owner->srf || index < 0 || index > 1) return 0;
  double d[4];
  if (ag_domain(bnd->owner->srf, d) != 0) return 0;
  const double lo = d[index], hi = d[2 + index];
  int changed = 0;
  // Every value is clamped, zeros included: a zero is as much a crossing
  // as any other value.
  for (AG_CPOINT *p = list->cp1; p; p = p->next) {
    if (p->P[0] < lo) p->P[0] = lo, changed++;
    else if (p->P[0] > hi) p->P[0] = hi, changed++;
    if (p == list->cpn) break;
  }
  return changed;
}

namespace {

/* One line query: the line x_c = t, the along coordinate a = 1 - c. */
struct XLine {
  int c;
  double t;
  double ltol;
  AG_CP_LIST **cross;
  AG_CP_LIST **touch;
  int *undecided;
};

void add_both(AG_CP_LIST **list, double p, double q) {
  ag_cpl_add_t(p, list);
  ag_cpl_add_t(q, list);
}

/* The end-vertex rule of the all-crossings query for a piece whose end
 * lies on the line (e the box bound near t). */
void line_end(const XLine &L, double e, AG_SPLINE *bs, AG_TEDGE *te) {
  const int c = L.c, a = 1 - c;
  const XPt P0p = first_pt(bs), P1p = last_pt(bs);
  const double *P0 = P0p.p, *P1 = P1p.p;
  if (std::fabs(e - P1[c]) >= AG_XRAY_TOL) return;
  if (std::fabs(e - P0[c]) < AG_XRAY_TOL) {
    add_both(L.touch, P0[a], P1[a]);
    return;
  }
  AG_TEDGE *nte = nullptr;
  AG_SPLINE *nbs = nullptr;
  if (!walk_off_line(te, bs, c, P1[c], AG_XRAY_TOL, &nte, &nbs)) return;
  const XPt Q0p = first_pt(nbs), Q1p = last_pt(nbs);
  const double *Q0 = Q0p.p, *Q1 = Q1p.p;
  const bool in_inc = P1[c] > P0[c], out_inc = Q1[c] > P1[c];
  // The v line is the mirror image of the u line: its along axis u runs
  // to the right where the u line's v runs up, seen across the line.
  const bool mirror = c == 1;
  if (in_inc == out_inc) {
    const bool larger = in_inc != mirror;
    ag_cpl_add_t(larger ? std::fmax(P1[a], Q0[a]) : std::fmin(P1[a], Q0[a]), L.cross);
    return;
  }
  double d = in_inc ? P1[a] - Q0[a] : Q0[a] - P1[a];
  if (mirror) d = -d;
  if (d > AG_XRAY_TOL) {
    add_both(L.cross, P1[a], Q0[a]);
    return;
  }
  if (d < -AG_XRAY_TOL) return;
  double T1[3], T2[3];
  int err = 0;
  const int r = ag_tef_vtx_curv(nullptr, 0, *bs->noden->t, te->pedge, 0, *nbs->node0->t,
                                nte->pedge, T1, T2, &err);
  if (err == 0 && r == -1) {
    add_both(L.cross, P1[a], Q0[a]);
    return;
  }
  if (err == 0 && r == 0) {
    const double ta = T1[a];
    bool to_cross;
    if (!mirror) to_cross = in_inc ? ta <= AG_XRAY_TOL : ta > AG_XRAY_TOL;
    else to_cross = in_inc ? ta > AG_XRAY_TOL : ta <= AG_XRAY_TOL;
    add_both(to_cross ? L.cross : L.touch, P1[a], Q0[a]);
    return;
  }
  add_both(L.touch, P1[a], Q0[a]);
}

void te_line(const XLine &L, AG_TEDGE *te) {
  AG_SPLINE *bs = te->pedge->bs0;
  const int c = L.c;
  for (int i = 0; i < te->pedge->nbs && bs; i++, bs = bs->next) {
    double mn[2] = {HUGE_VAL, HUGE_VAL}, mx[2] = {-HUGE_VAL, -HUGE_VAL};  // empty: passed over
    ag_bs_end_box(bs, mn, mx);
    if (mn[c] + L.ltol <= L.t && L.t <= mx[c] - L.ltol) {
      double a = 0, param = 0;
      int err = 0;
      const int hook = c == 0 ? AG_ULINE_ROUTINE : 0;
      if (line_cross(bs, c, L.t, L.ltol, hook, AG_ERR_CATEGORY, &a, &param, &err))
        ag_cpl_add_t(a, L.cross);
      if (err) *L.undecided = 1;
    } else if (std::fabs(L.t - mn[c]) < L.ltol) {
      line_end(L, mn[c], bs, te);
    } else if (std::fabs(L.t - mx[c]) < L.ltol) {
      line_end(L, mx[c], bs, te);
    }
  }
}

int bnd_line(int c, double t, AG_BOUNDARY *bnd, AG_CP_LIST **cross, AG_CP_LIST **touch,
             int *undecided) {
  XLine L = {c, t, ag_mach_eps10 * std::fmax(1.0, std::fabs(t)), cross, touch, undecided};
  *undecided = 0;
  if (!bnd) return 0;
  ag_ring_each(bnd, [&](AG_BOUNDARY *b) {
    const AG_MMBOX *box = ag_box(b);
    if (box && (t < box->min[c] - L.ltol || t > box->max[c] + L.ltol)) return 0;
    ag_ring_each(b->te0, [&](AG_TEDGE *te) {
      if (!te->pedge) return 0;
      const AG_MMBOX *pb = ag_box(te->pedge);
      if (pb && (t < pb->min[c] - L.ltol || t > pb->max[c] + L.ltol)) return 0;
      te_line(L, te);
      return 0;
    });
    return 0;
  });
  if (cross) ag_cpl_clamp_domain(*cross, bnd, 1 - c);
  if (touch) ag_cpl_clamp_domain(*touch, bnd, 1 - c);
  return 0;
}

/* The lowest-crossing query's candidate. */
struct XNear {
  double bound;
  double param;
  int touch;
};

/* The piece's crossing at its interior: 1 when it is taken into *w. */
int bs_line_near(int c, double t, AG_SPLINE *bs, XNear *w, int *undecided) {
  double a = 0, param = 0;
  int err = 0;
  const int hook = c == 0 ? AG_ULINE_ROUTINE : 0;
  const int found = line_cross(bs, c, t, ag_mach_eps10, hook, AG_ERR_CATEGORY, &a, &param, &err);
  if (err) *undecided = 1;
  if (!found) return 0;
  ag_bs_find_node(param, bs);
  AG_CNODE *end = bs->node->next;
  while (end && end->t == bs->node->t) end = end->next;
  const bool at_knot = std::fabs(param - *bs->node->t) < AG_XNEAR_KNOT_TOL ||
                       (end && std::fabs(param - *end->t) < AG_XNEAR_KNOT_TOL);
  if (a < w->bound || at_knot) {
    w->bound = a;
    w->param = param;
    w->touch = at_knot ? 1 : 0;
    return 1;
  }
  return 0;
}

int bs_line_near_end(int c, double e, AG_SPLINE *bs, XNear *w) {
  const int a = 1 - c;
  const XPt P0p = first_pt(bs), P1p = last_pt(bs);
  const double *P0 = P0p.p, *P1 = P1p.p;
  if (std::fabs(e - P1[c]) >= AG_XRAY_TOL) return 0;
  if (std::fabs(e - P0[c]) < AG_XRAY_TOL) {
    const bool first = P0[a] <= P1[a];
    const double lo = first ? P0[a] : P1[a];
    if (lo > w->bound) return 0;
    w->bound = lo;
    w->param = first ? *bs->node0->t : *bs->noden->t;
    w->touch = 2;
    return 1;
  }
  if (P1[a] > w->bound) return 0;
  w->bound = P1[a];
  w->param = *bs->noden->t;
  w->touch = 1;
  return 1;
}

int te_line_near(int c, double t, AG_TEDGE *te, XNear *w, int *undecided) {
  const int a = 1 - c;
  const double tol = ag_mach_eps10;
  int taken = 0;
  AG_SPLINE *bs = te->pedge->bs0;
  for (int i = 0; i < te->pedge->nbs && bs; i++, bs = bs->next) {
    double mn[2] = {HUGE_VAL, HUGE_VAL}, mx[2] = {-HUGE_VAL, -HUGE_VAL};  // empty: passed over
    ag_bs_end_box(bs, mn, mx);
    if (mn[a] > w->bound) continue;
    XNear cand = *w;
    int r = 0;
    if (mn[c] + tol <= t && t <= mx[c] - tol) r = bs_line_near(c, t, bs, &cand, undecided);
    else if (std::fabs(t - mn[c]) < tol) r = bs_line_near_end(c, mn[c], bs, &cand);
    else if (std::fabs(t - mx[c]) < tol) r = bs_line_near_end(c, mx[c], bs, &cand);
    if (r && (cand.bound < w->bound || cand.touch > 0)) {
      *w = cand;
      taken = 1;
    }
  }
  return taken;
}

int bnd_line_near(int c, double t, AG_BOUNDARY *bnd, double *bound, AG_TEDGE **te_out,
                  double *param, int *touch, int *undecided) {
  const int a = 1 - c;
  *undecided = 0;
  if (te_out) *te_out = nullptr;
  if (touch) *touch = 0;
  int result = -1;
  if (!bnd) return result;
  XNear w = {*bound, 0.0, 0};
  const double tol = ag_mach_eps10;
  ag_ring_each(bnd->te0, [&](AG_TEDGE *te) {
    if (!te->pedge || ag_te_is_seam(te)) return 0;
    const AG_MMBOX *pb = ag_box(te->pedge);
    if (!pb || pb->min[a] > *bound || t < pb->min[c] - tol || t > pb->max[c] + tol) return 0;
    XNear cand = w;
    if (te_line_near(c, t, te, &cand, undecided) &&
        (cand.bound < *bound || cand.touch > 0)) {
      w = cand;
      *bound = cand.bound;
      if (te_out) *te_out = te;
      if (param) *param = cand.param;
      if (touch) *touch = cand.touch;
      result = 1;
    }
    return 0;
  });
  return result;
}

}  // namespace

int ag_x_bnd_uline(double t, AG_BOUNDARY *bnd, AG_CP_LIST **cross, AG_CP_LIST **touch,
                   int *undecided) {
  return bnd_line(0, t, bnd, cross, touch, undecided);
}

int ag_x_bnd_vline(double t, AG_BOUNDARY *bnd, AG_CP_LIST **cross, AG_CP_LIST **touch,
                   int *undecided) {
  return bnd_line(1, t, bnd, cross, touch, undecided);
}

int ag_x_bnd_uline_near(double t, AG_BOUNDARY *bnd, double unused, double *bound,
                        AG_TEDGE **te, double *param, int *touch, int *undecided) {
  (void)unused;
  return bnd_line_near(0, t, bnd, bound, te, param, touch, undecided);
}

int ag_x_bnd_vline_near(double t, AG_BOUNDARY *bnd, double unused, double *bound,
                        AG_TEDGE **te, double *param, int *touch, int *undecided) {
  (void)unused;
  return bnd_line_near(1, t, bnd, bound, te, param, touch, undecided);
}
