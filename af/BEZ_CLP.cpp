/* BEZ_CLP.cpp: one-dimensional and box-constrained minimisation around the
 * closest-point searches: bracketing, Brent refinement of the distance to
 * a Bezier piece, the closest parameter on a four-point cubic, and
 * projected conjugate gradients in a box.  Tree building and the pruned
 * search over spans are in TREE.cpp. */
#include <math.h>
#include <string.h>

#include "fit_internal.h"
#include "af_tree.h"

/* Parabola steps of the bracketing are refused when their denominator is
 * this small against the numerator. */
static const double kParabolaTolerance = AF_SQRT_EPSILON;

/* Parameter tolerance of the refinement on one piece: about the square
 * root of the precision, which gives the distance to full precision. */
static const double kPieceParameterTolerance = 7.450580707947302e-09;

/* ------------------------------------------------------------------------
 * Bracketing
 * ------------------------------------------------------------------------ */

/* Narrows [*t0, *t1] around a minimum of func, starting from *t (max_it
 * < 1: 30 iterations from the midpoint).  Each step keeps the end with the
 * smaller value and moves the other to t; the next t is the vertex of the
 * parabola through the three values when the end slopes point inward and
 * the vertex lies well inside, else the midpoint.  Returns 0 when f(t) is
 * below both ends or the iterations are used up; the callback's positive
 * result; -1 for an empty interval (t the midpoint) or a failed
 * evaluation (reported).  The three pointers always receive the current
 * bracket. */
int AF_BracketMinimum(AF_DBRENT_FUNC func, void *ctx, int max_it, double *t0,
                      double *t, double *t1) {
  double a = *t0, c = *t1;
  if (c < a) {
    const double x = a;
    a = c;
    c = x;
  }
  *t0 = a;
  *t1 = c;
  if (c <= a) {
    *t = 0.5 * (a + c);
    return -1;
  }
  double b = *t;
  if (max_it < 1) {
    max_it = 30;
    b = 0.5 * (a + c);
  }
  double fa, da, fb, db, fc, dc;
  int rc = 0;
  if (func(ctx, a, &fa, &da) < 0) {
    AF_Error(__FILE__, __LINE__, "f(t0) eval failed in AF_BracketMinimum");
    rc = -1;
  } else if (func(ctx, c, &fc, &dc) < 0) {
    AF_Error(__FILE__, __LINE__, "f(t1) eval failed in AF_BracketMinimum");
    rc = -1;
  }
  for (int it = 0; rc == 0 && it < max_it; it++) {
    const int r = func(ctx, b, &fb, &db);
    if (r < 0) {
      AF_Error(__FILE__, __LINE__, "f(t) eval failed in AF_BracketMinimum");
      rc = -1;
      break;
    }
    if (r > 0 || (fb < fa && fb < fc)) {
      rc = r;
      break;
    }
    double u = b;
    if (da < 0.0 && dc > 0.0) {
      const double p = (b - a) * (fb - fc), q = (b - c) * (fb - fa);
      const double num = (b - a) * p - (b - c) * q, den = 2.0 * (p - q);
      if (fabs(den) > kParabolaTolerance * fabs(num)) u = b - num / den;
    }
    if (fa <= fc) {
      c = b;
      fc = fb;
      dc = db;
    } else {
      a = b;
      fa = fb;
      da = db;
    }
    const double margin = (c - a) / 64.0;
    b = (u - a > margin && c - u > margin) ? u : 0.5 * (a + c);
  }
  *t0 = a;
  *t = b;
  *t1 = c;
  return rc;
}

/* ------------------------------------------------------------------------
 * Refinement on one Bezier piece
 * ------------------------------------------------------------------------ */

namespace {
/* A Bezier piece on [0,1] whose cvs have the target moved to the origin,
 * with the last few evaluations: the end tests, the bracketing and Brent
 * each start by evaluating points the step before has evaluated. */
struct PieceDistance {
  int dim, is_rat, order;
  const double *cv;
  double tol2;
  struct Memo {
    double t, f, df;
    int rc;
  } memo[4];
  int memo_next;
};
}  // namespace

/* The four slots start with a NaN parameter, which equals nothing, so
 * that every slot is compared: no loop bound to mispredict. */
static inline void MemoClear(PieceDistance *c) {
  for (int i = 0; i < 4; i++) c->memo[i].t = NAN;
  c->memo_next = 0;
}

static inline bool MemoFind(const PieceDistance *c, double t, double *f, double *df, int *rc) {
  const int hit = c->memo[0].t == t   ? 0
                  : c->memo[1].t == t ? 1
                  : c->memo[2].t == t ? 2
                  : c->memo[3].t == t ? 3
                                      : -1;
  if (hit < 0) return false;
  *f = c->memo[hit].f;
  *df = c->memo[hit].df;
  *rc = c->memo[hit].rc;
  return true;
}

static inline int MemoStore(PieceDistance *c, double t, double f, double df) {
  const int rc = f <= c->tol2 ? 1 : 0;
  c->memo[c->memo_next] = {t, f, df, rc};
  c->memo_next = (c->memo_next + 1) & 3;
  return rc;
}

/* f = |B(t)|^2 and f' = 2 B(t).B'(t) of the moved piece.  Returns 1 when f
 * is within the tolerance, 0 otherwise, -1 when the point cannot be formed
 * (reported). */
static int AF_BezierDistanceFunc(void *ctx, double t, double *f, double *df) {
  PieceDistance *c = static_cast<PieceDistance *>(ctx);
  int rc;
  if (MemoFind(c, t, f, df, &rc)) return rc;
  AF_ScratchArray<double, 32> buf(2 * (size_t)c->dim);
  double *pt = buf.data(), *der = pt + c->dim;
  double *out[2] = {pt, der};
  if (!pt || AF_EvBezierDer(c->dim, c->is_rat, c->order, c->cv, 0.0, 1.0, t, 1, out) != 0) {
    AF_Error(__FILE__, __LINE__, "Evaluator failed.");
    return -1;
  }
  *f = AF_DotProduct(c->dim, pt, pt);
  *df = 2.0 * AF_DotProduct(c->dim, pt, der);
  return MemoStore(c, t, *f, *df);
}

/* The same for a non-rational piece of order ORD in DIM coordinates: de
 * Casteljau with the sizes known, the common case of every search. */
template <int ORD, int DIM>
static int PolyDistanceFunc(void *ctx, double t, double *f, double *df) {
  PieceDistance *c = static_cast<PieceDistance *>(ctx);
  int rc;
  if (MemoFind(c, t, f, df, &rc)) return rc;
  const double *cv = c->cv;
  const double s = 1.0 - t;
  double ff = 0.0, dd = 0.0;
  if (t == 0.0 || t == 1.0) {
    /* The ends: the end cv and the leg next to it, the values the forms
     * below give there exactly. */
    const double *e = t == 0.0 ? cv : cv + (ORD - 1) * DIM;
    const double *n = t == 0.0 ? cv + DIM : cv + (ORD - 2) * DIM;
    const double sign = t == 0.0 ? 1.0 : -1.0;
    for (int k = 0; k < DIM; k++) {
      ff += e[k] * e[k];
      dd += e[k] * (sign * (ORD - 1) * (n[k] - e[k]));
    }
  } else if (ORD == 4) {
    /* The Bernstein form: independent products instead of a chain. */
    const double s2 = s * s, t2 = t * t, st = s * t;
    const double b0 = s2 * s, b1 = 3.0 * s2 * t, b2 = 3.0 * s * t2, b3 = t2 * t;
    const double d0 = 3.0 * s2, d1 = 6.0 * st, d2 = 3.0 * t2;
    for (int k = 0; k < DIM; k++) {
      const double p0 = cv[k], p1 = cv[DIM + k], p2 = cv[2 * DIM + k], p3 = cv[3 * DIM + k];
      const double B = (b0 * p0 + b1 * p1) + (b2 * p2 + b3 * p3);
      const double D = d0 * (p1 - p0) + d1 * (p2 - p1) + d2 * (p3 - p2);
      ff += B * B;
      dd += B * D;
    }
  } else if (ORD == 3) {
    const double b0 = s * s, b1 = 2.0 * s * t, b2 = t * t;
    for (int k = 0; k < DIM; k++) {
      const double p0 = cv[k], p1 = cv[DIM + k], p2 = cv[2 * DIM + k];
      const double B = b0 * p0 + b1 * p1 + b2 * p2;
      const double D = 2.0 * (s * (p1 - p0) + t * (p2 - p1));
      ff += B * B;
      dd += B * D;
    }
  } else {
    double q[ORD * DIM];
    for (int i = 0; i < ORD * DIM; i++) q[i] = cv[i];
    for (int m = ORD - 1; m >= 2; m--)
      for (int i = 0; i < m * DIM; i++) q[i] = s * q[i] + t * q[i + DIM];
    for (int k = 0; k < DIM; k++) {
      const double B = s * q[k] + t * q[k + DIM], D = (ORD - 1) * (q[k + DIM] - q[k]);
      ff += B * B;
      dd += B * D;
    }
  }
  *f = ff;
  *df = 2.0 * dd;
  return MemoStore(c, t, ff, *df);
}

/* The distance callback for a piece. */
static AF_DBRENT_FUNC DistanceFuncFor(int dim, int is_rat, int order) {
  if (is_rat || dim < 1 || dim > 3) return AF_BezierDistanceFunc;
#define AF_POLY_CASE(O)                                                            \
  case O:                                                                          \
    return dim == 1 ? PolyDistanceFunc<O, 1> : (dim == 2 ? PolyDistanceFunc<O, 2>  \
                                                         : PolyDistanceFunc<O, 3>);
  switch (order) {
    AF_POLY_CASE(2)
    AF_POLY_CASE(3)
    AF_POLY_CASE(4)
    AF_POLY_CASE(5)
    AF_POLY_CASE(6)
    AF_POLY_CASE(7)
    AF_POLY_CASE(8)
    default:
      return AF_BezierDistanceFunc;
  }
#undef AF_POLY_CASE
}

/* Minimises the squared distance of the moved piece over [t0, t1] from
 * *t: end tests, bracketing and Brent.  tol is a distance, ttol a
 * parameter tolerance.  Returns 0 found; 2 Brent did not converge
 * (warned); 3 an end of a stopped bracket was chosen without meeting the
 * tolerance; -1 an evaluation failed. */
static int AF_BezierClosestPointBrent(int dim, int is_rat, int order,
                                      const double *cv, double t0, double t1,
                                      double tol, double ttol, double *t) {
  if (t1 < t0) {
    const double x = t0;
    t0 = t1;
    t1 = x;
  }
  double tt = *t < t0 ? t0 : (*t > t1 ? t1 : *t);
  *t = tt;
  if (tol < 0.0) tol = 0.0;
  if (ttol < (t1 - t0) * AF_EPSILON) ttol = (t1 - t0) * AF_EPSILON;
  if (t1 - t0 <= ttol) return 0;
  PieceDistance ctx;
  ctx.dim = dim, ctx.is_rat = is_rat, ctx.order = order, ctx.cv = cv, ctx.tol2 = tol * tol;
  MemoClear(&ctx);
  const AF_DBRENT_FUNC func = DistanceFuncFor(dim, is_rat, order);
  double f0, d0, f1, d1, f, df;
  const int r0 = func(&ctx, t0, &f0, &d0);
  if (r0 < 0) return -1;
  const int r1 = func(&ctx, t1, &f1, &d1);
  if (r1 < 0) return -1;
  int r;
  if (tt > t0 && tt < t1) {
    r = func(&ctx, tt, &f, &df);
    if (r < 0) return -1;
  } else if (tt <= t0) {
    r = r0, f = f0, df = d0;
  } else {
    r = r1, f = f1, df = d1;
  }
  if (f0 <= f1 && f0 <= f && (d0 > 0.0 || r0 == 1)) {
    *t = t0;
    return 0;
  }
  if (f1 <= f0 && f1 <= f && (d1 < 0.0 || r1 == 1)) {
    *t = t1;
    return 0;
  }
  if (f <= f0 && f <= f1 && r == 1) return 0;
  if (tt <= t0) tt = (63.0 * t0 + t1) / 64.0;
  else if (tt >= t1) tt = (63.0 * t1 + t0) / 64.0;
  if (!(tt > t0 && tt < t1)) tt = 0.5 * (t0 + t1);
  const int n = ilogb((t1 - t0) / ttol); /* log2 truncated */
  const int m = n < 20 ? 30 : (n <= 90 ? n + 10 : 100);

  double a = t0, b = tt, c = t1;
  const int rb = AF_BracketMinimum(func, &ctx, m, &a, &b, &c);
  if (rb < 0) {
    *t = 0.5 * (a + c);
    return -1;
  }
  if (rb == 0) {
    double x = b;
    const int rd = AF_NRdbrent(func, &ctx, a, b, c, AF_EPSILON, ttol, m, &x);
    *t = x;
    if (rd < 0) {
      AF_Error(__FILE__, __LINE__, "evaluator error");
      return -1;
    }
    if (rd == 0 || rd == 1) return 0;
    AF_Warning(__FILE__, __LINE__, "AF_NRdbrent() didn't converge.");
    return 2;
  }
  /* The callback met the tolerance inside the bracketing: take the best of
   * the bracket's three points, the middle one first on ties. */
  double fa, fb, fc, g;
  const int ra = func(&ctx, a, &fa, &g);
  const int rm = func(&ctx, b, &fb, &g);
  const int rc = func(&ctx, c, &fc, &g);
  if (ra < 0 || rm < 0 || rc < 0) return -1;
  int chosen = rm;
  *t = b;
  if (fa < fb && fa <= fc) {
    *t = a;
    chosen = ra;
  } else if (fc < fb && fc < fa) {
    *t = c;
    chosen = rc;
  }
  return (c - a <= ttol || chosen == 1) ? 0 : 3;
}

/* Closest point of a line piece, solved exactly.  Returns 0, or -1 for a
 * rational line whose end weights are zero or of opposite signs. */
static int LineClosestPoint(int dim, int is_rat, const double *cv, double t0,
                            double t1, const double *P, double *t) {
  const int cvdim = dim + is_rat;
  const double *E0 = cv, *E1 = cv + cvdim;
  AF_ScratchArray<double, 32> ends(is_rat ? 2 * (size_t)dim : 0);
  double r = 1.0;
  if (is_rat) {
    const double w0 = cv[dim], w1 = cv[cvdim + dim];
    if (w0 == 0.0 || w1 == 0.0 || (w0 < 0.0) != (w1 < 0.0)) return -1;
    if (!ends.ok()) {
      AF_REPORT_NO_MEMORY(ends);
      return AF_OUT_OF_MEMORY;
    }
    double *e0 = ends.data(), *e1 = e0 + dim;
    for (int d = 0; d < dim; d++) {
      e0[d] = cv[d] / w0;
      e1[d] = cv[cvdim + d] / w1;
    }
    E0 = e0;
    E1 = e1;
    r = w0 / w1;
  }
  double s;
  if (AF_ClosestPointOnLine(dim, E0, E1, P, &s) != 0) s = 0.5;
  /* Clamping s first keeps the rational map away from its pole; it is
   * monotone on [0,1], so the clamped result is the same. */
  if (s < 0.0) s = 0.0;
  if (s > 1.0) s = 1.0;
  if (r != 1.0) s = r * s / ((r - 1.0) * s + 1.0);
  *t = s < t0 ? t0 : (s > t1 ? t1 : s);
  return 0;
}

/* The leaf of a Bezier tree whose part holds t. */
static const AF_BEZIER_TREE_LEAF *LeafAt(const AF_TREE_BASE *node, double t) {
  if (!(node->kind & AF_TREE_INTERIOR)) {
    const AF_BEZIER_TREE_LEAF *leaf = reinterpret_cast<const AF_BEZIER_TREE_LEAF *>(node);
    return leaf->t0 <= t && t <= leaf->t1 ? leaf : nullptr;
  }
  const AF_TREE_NODE *n = reinterpret_cast<const AF_TREE_NODE *>(node);
  const AF_BEZIER_TREE_LEAF *found = n->left ? LeafAt(n->left, t) : nullptr;
  return found ? found : (n->right ? LeafAt(n->right, t) : nullptr);
}

/* Newton polish of a found parameter on the piece, or on the leaf of the
 * tree that holds it when only the tree is known. */
static void PolishOnPiece(int dim, int is_rat, int order, const double *cv,
                          const AF_TREE_NODE *tree, const double *P, double t0, double t1,
                          double *t) {
  double a = 0.0, b = 1.0;
  if (!cv) {
    const AF_BEZIER_TREE_LEAF *leaf = tree ? LeafAt(&tree->base, *t) : nullptr;
    if (!leaf) return;
    cv = leaf->cv, a = leaf->t0, b = leaf->t1;
  }
  AF_PolishClosestParameter(dim, P, t0, t1, t, [&](double u, double *C, double *D1, double *D2) {
    double *out[3] = {C, D1, D2};
    return AF_EvBezierDer(dim, is_rat, order, cv, a, b, u, 2, out);
  });
}

int AF_BezierClosestPointCore(int mode, int dim, int is_rat, int order,
                              const void *pBez, double t0, double t1,
                              const double *P, double *t, int nesting,
                              double bound, int *found) {
  if (found) *found = 1;
  AF_CHECK(!(dim < 1 || is_rat < 0 || is_rat > 1 || order < 2 || !pBez || !t));
  AF_CHECK(mode >= 0 && mode <= 2);
  if (t0 < 0.0) t0 = 0.0;
  if (t1 > 1.0) t1 = 1.0;
  if (t0 == t1) {
    *t = t0;
    return 0;
  }
  AF_CHECK(!(t0 > t1));
  if (mode == 0)
    *t = *t < t0 ? t0 : (*t > t1 ? t1 : *t);
  else
    *t = 0.5 * (t0 + t1);
  const int cvdim = dim + is_rat;
  const double *cv = mode == 2 ? nullptr : static_cast<const double *>(pBez);
  if (order == 2 && mode != 2) return LineClosestPoint(dim, is_rat, cv, t0, t1, P, t);

  if (mode == 0) {
    const size_t n = (size_t)order * cvdim;
    AF_ScratchArray<double, 24> moved(n);
    if (!moved.ok()) {
      AF_REPORT_NO_MEMORY(moved);
      return AF_OUT_OF_MEMORY;
    }
    double *m = moved.data();
    if (!is_rat && dim == 3) {
      for (int i = 0; i < 3 * order; i += 3) {
        m[i] = cv[i] - P[0];
        m[i + 1] = cv[i + 1] - P[1];
        m[i + 2] = cv[i + 2] - P[2];
      }
    } else {
      for (int i = 0; i < order; i++) {
        const double *c = cv + (size_t)i * cvdim;
        double *mi = m + (size_t)i * cvdim;
        const double w = is_rat ? c[dim] : 1.0;
        for (int d = 0; d < dim; d++) mi[d] = c[d] - P[d] * w;
        if (is_rat) mi[dim] = w;
      }
    }
    const int rc = AF_BezierClosestPointBrent(dim, is_rat, order, moved.data(), t0, t1, 0.0,
                                              kPieceParameterTolerance, t);
    if (rc == 0 || nesting >= AF_MAX_SEARCH_NESTING) return rc;
  }

  AF_CHECK(!(dim > 3));
  AF_TREE_NODE *own = nullptr;
  const AF_TREE_NODE *tree = nullptr;
  if (mode == 2) {
    tree = static_cast<const AF_TREE_NODE *>(pBez);
  } else {
    const int rc = AF_CreateBezierTree(dim, is_rat, order, cv, 0, &own);
    if (rc) return rc;
    tree = own;
  }
  AF_CLOSEST_SEARCH search;
  AF_StartClosestSearch(&search, t0, t1, dim, is_rat, order, cv, nullptr, P, bound, nesting + 1);
  const int rc = AF_TreeClosestPoint(&search, const_cast<AF_TREE_BASE *>(&tree->base));
  *t = search.best_t;
  if (found) *found = search.have_best;
  if (own) AF_FreeVector(&own);
  return search.out_of_memory ? AF_OUT_OF_MEMORY : rc;
}

/* Closest point on one Bezier piece on [0,1] within [t0, t1]: mode 0
 * refines from *t (falling back to a tree search when that fails), mode 1
 * searches a Bezier tree built for the call, mode 2 the tree pBez.
 * Returns 0; 2 no convergence; 3 bracket end chosen; -1 evaluation failed
 * or a line through infinity; AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_EvBezierClosestPoint(int mode, int dim, int is_rat, int order,
                            const void *pBez, double t0, double t1,
                            const double *P, double *t) {
  const int rc =
      AF_BezierClosestPointCore(mode, dim, is_rat, order, pBez, t0, t1, P, t, 0, HUGE_VAL, nullptr);
  if (rc == 0 && order > 2 && t0 < t1) {
    const double a = t0 < 0.0 ? 0.0 : t0, b = t1 > 1.0 ? 1.0 : t1;
    PolishOnPiece(dim, is_rat, order, mode == 2 ? nullptr : static_cast<const double *>(pBez),
                  mode == 2 ? static_cast<const AF_TREE_NODE *>(pBez) : nullptr, P, a, b, t);
  }
  return rc;
}

/* ------------------------------------------------------------------------
 * Closest parameter on a four-point cubic
 * ------------------------------------------------------------------------ */

int AF_BezierFitDistanceFunc(void *ctx, double t, double *f, double *df) {
  const AF_BEZIER_FIT_CONTEXT *c = static_cast<const AF_BEZIER_FIT_CONTEXT *>(ctx);
  double s = 0.0, ds = 0.0;
  for (int d = 0; d < c->dim; d++) {
    double b, db;
    AF_EvCubicBezier(1, c->P[0] + d, c->P[1] + d, c->P[2] + d, c->P[3] + d, t, &b, &db);
    const double e = b - c->Q[d];
    s += e * e;
    ds += 2.0 * e * db;
  }
  *f = s;
  *df = ds;
  return s <= c->tol * c->tol ? 1 : 0;
}

/* Moves *t (strictly inside (t0, t1), 0 <= t0 < t1 <= 1) to the parameter
 * of the cubic's point nearest Q: the ends first, then bracketing and
 * Brent with zeps ttol/2.  Returns 0; 1 when Brent met its target or ran
 * out of iterations; -1 for bad input (no report) or a failure. */
int AF_BezierFitError(int dim, const double *P0, const double *P1,
                      const double *P2, const double *P3, double t0,
                      double t1, const double *Q, double tol, double ttol,
                      int max_it, double *t) {
  if (!t || !(0.0 <= t0 && t0 < t1 && t1 <= 1.0) || dim <= 0 || !(t0 < *t && *t < t1))
    return -1;
  if (max_it < 5) max_it = 5;
  AF_BEZIER_FIT_CONTEXT ctx = {dim, {P0, P1, P2, P3}, Q, tol};
  double f, df;
  if (AF_BezierFitDistanceFunc(&ctx, t0, &f, &df) == 1) {
    *t = t0;
    return 0;
  }
  if (AF_BezierFitDistanceFunc(&ctx, t1, &f, &df) == 1) {
    *t = t1;
    return 0;
  }
  double a = t0, b = *t, c = t1;
  const int rb = AF_BracketMinimum(AF_BezierFitDistanceFunc, &ctx, max_it, &a, &b, &c);
  if (rb < 0) return -1;
  if (rb > 0) {
    *t = b;
    return 0;
  }
  double x = b;
  const int rd = AF_NRdbrent(AF_BezierFitDistanceFunc, &ctx, a, b, c, AF_EPSILON, ttol / 2.0,
                             max_it, &x);
  if (rd < 0) {
    AF_Error(__FILE__, __LINE__, "AF_NRdbrent() evaluator error.");
    return -1;
  }
  *t = x;
  return rd == 0 ? 0 : 1;
}

/* ------------------------------------------------------------------------
 * Box-constrained minimisation
 * ------------------------------------------------------------------------ */

/* Coordinates this close to a bound (relative to the box width) while the
 * direction points out count as on the bound. */
static const double kBoundSnap = AF_SQRT_EPSILON;

int AF_LineMinimizeFunc(void *record, double t, double *f, double *df) {
  AF_LINE_MIN_RECORD *r = static_cast<AF_LINE_MIN_RECORD *>(record);
  for (int i = 0; i < r->dim; i++) r->point[i] = r->x[i] + t * r->d[i];
  int rc = r->fval(r->fval_ctx, r->point, &r->f);
  if (f) *f = r->f;
  if (df) {
    *df = 0.0;
    if (rc == 0) {
      rc = r->fgrad(r->fgrad_ctx, r->point, r->grad);
      if (rc == 0) *df = AF_DotProduct(r->dim, r->grad, r->d);
    }
  }
  return rc;
}

/* A failed value or gradient callback: AF_CANCEL passes, the rest is -1. */
static int CallbackFailure(int rc) { return rc == AF_CANCEL ? AF_CANCEL : -1; }

static void ClampToBox(int dim, const double *pmin, const double *pmax, double *x) {
  for (int i = 0; i < dim; i++) {
    if (x[i] < pmin[i]) x[i] = pmin[i];
    if (x[i] > pmax[i]) x[i] = pmax[i];
  }
}

/* Minimises fval over the box [pmin, pmax]: Polak-Ribiere conjugate
 * gradients whose outward direction components are zeroed at the bounds,
 * each line minimised by bracketing and Brent within the largest step
 * that stays in the box.  tol and zeps are the relative and absolute
 * tolerances; max_it bounds the iterations (and each bracketing); with
 * use_stop, a value at or below stop_value ends the call.  x gets the
 * point, always inside the box.  Returns 0 converged or stop value
 * reached; 1 iterations used up or a line search stopped early or did not
 * converge; AF_CANCEL; -1 another callback failure; a negative Brent
 * result; AF_ILLEGAL_INPUT. */
int AF_MinimizeInBox(int dim, const double *start, const double *pmin,
                     const double *pmax, AF_BOX_VALUE_FUNC fval,
                     void *fval_ctx, AF_BOX_GRADIENT_FUNC fgrad,
                     void *fgrad_ctx, double tol, double zeps, int max_it,
                     int use_stop, double stop_value, double *x) {
  AF_CHECK(!(dim < 2));
  AF_CHECK(pmin && pmax && fval && fgrad && x);
  int bad_box = 0;
  for (int i = 0; i < dim; i++)
    if (!(pmin[i] < pmax[i])) bad_box = 1;
  AF_CHECK(!bad_box);
  /* Negated gradient, its previous value, the previous direction, the
   * direction, and the line callback's point and gradient. */
  AF_ScratchArray<double, 6 * 8> work(6 * (size_t)dim);
  if (!work.ok()) {
    AF_REPORT_NO_MEMORY(work);
    return AF_OUT_OF_MEMORY;
  }
  double *g = work.data(), *g_prev = g + dim, *h = g_prev + dim, *d = h + dim;
  double *point = d + dim, *line_grad = point + dim;
  for (int i = 0; i < dim; i++) x[i] = start ? start[i] : 0.5 * (pmin[i] + pmax[i]);
  ClampToBox(dim, pmin, pmax, x);
  const int line_it = max_it > 20 ? max_it : 20;
  AF_LINE_MIN_RECORD rec = {0.0, dim, x, d, point, line_grad, fval, fval_ctx, fgrad, fgrad_ctx};
  int status = 0;
  for (int k = 0; k < max_it; k++) {
    double f;
    int rc = fval(fval_ctx, x, &f);
    if (rc) return CallbackFailure(rc);
    rc = fgrad(fgrad_ctx, x, g);
    if (rc) return CallbackFailure(rc);
    for (int i = 0; i < dim; i++) g[i] = -g[i];
    if (k == 0) {
      memcpy(d, g, (size_t)dim * sizeof(double));
    } else {
      const double gg = AF_DotProduct(dim, g_prev, g_prev);
      if (gg == 0.0) return status;
      double num = 0.0;
      for (int i = 0; i < dim; i++) num += (g[i] - g_prev[i]) * g[i];
      const double gamma = num / gg;
      for (int i = 0; i < dim; i++) d[i] = g[i] + gamma * h[i];
    }
    memcpy(g_prev, g, (size_t)dim * sizeof(double));
    memcpy(h, d, (size_t)dim * sizeof(double));
    /* A line search that ends on a face leaves the coordinate a rounding
     * error inside it; within the snap distance it counts as on the face,
     * or the next step along the face would be limited to that error. */
    int moving = 0;
    for (int i = 0; i < dim; i++) {
      const double snap = kBoundSnap * (pmax[i] - pmin[i]);
      if (x[i] <= pmin[i] + snap && (x[i] <= pmin[i] || d[i] < 0.0)) {
        x[i] = pmin[i];
        if (d[i] < 0.0) d[i] = 0.0;
      } else if (x[i] >= pmax[i] - snap && (x[i] >= pmax[i] || d[i] > 0.0)) {
        x[i] = pmax[i];
        if (d[i] > 0.0) d[i] = 0.0;
      }
      if (d[i] != 0.0) moving = 1;
    }
    if (!moving) return status;
    /* The largest step along d that stays in the box. */
    double s_max = 0.0;
    for (int i = 0; i < dim; i++) {
      if (d[i] == 0.0) continue;
      const double a = (pmin[i] - x[i]) / d[i], b = (pmax[i] - x[i]) / d[i];
      const double s = a > b ? a : b;
      if (s > 0.0 && (s_max == 0.0 || s < s_max)) s_max = s;
    }
    double a = 0.0, b = 0.5 * s_max, c = s_max;
    AF_BracketMinimum(AF_LineMinimizeFunc, &rec, max_it, &a, &b, &c);
    double s = b;
    rc = AF_NRdbrent(AF_LineMinimizeFunc, &rec, a, b, c, tol, zeps, line_it, &s);
    if (rc < 0) return rc;
    if (rc > 0) status = 1;
    memcpy(x, point, (size_t)dim * sizeof(double));
    ClampToBox(dim, pmin, pmax, x);
    if (use_stop && f <= stop_value) return 0;
    if (2.0 * fabs(rec.f - f) <= (fabs(rec.f) + fabs(f)) * tol + zeps) return status;
  }
  return 1;
}
