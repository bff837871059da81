/* ag_sh_edge_pass.cpp: monotone p-curves on a run of trimmed edges: the
 * small parameter gaps between consecutive p-curves are closed (a bridge
 * edge along a collapsed side where needed), nearly iso-parametric end
 * legs made exactly so, and every piece cut where u or v turns and refined
 * until its control polygon is monotone; then the edge is marked mono.
 * Not the 3D edges: only parameter space is touched. */
#include <math.h>
#include <stdlib.h>

#include "ag_o_topo.h"

#define AG_EDGE_PASS_ROUTINE 6156
/* Refinement of a piece whose polygon stays mixed stops at this depth. */
#define AG_EDGE_PASS_DEPTH 32

namespace {

/* Coordinate c of a node's control point (Euclidean). */
double coord(const AG_SPLINE *bs, const AG_CNODE *nd, int c) {
  return bs->rat == -1 ? nd->Pw[c] / nd->Pw[bs->dim] : nd->Pw[c];
}

void set_coord(const AG_SPLINE *bs, AG_CNODE *nd, int c, double x) {
  nd->Pw[c] = bs->rat == -1 ? x * nd->Pw[bs->dim] : x;
}

AG_CNODE *last_node(const AG_SPLINE *bs) {
  AG_CNODE *nd = bs->noden;
  while (nd && nd->next) nd = nd->next;
  return nd;
}

/* The last piece of a curve. */
AG_SPLINE *last_piece(const AG_CURVE *crv) {
  return crv->bs0->prev ? crv->bs0->prev : crv->bs0;
}

int dir_of(double a, double b) {
  const double d = b - a;
  return fabs(d) < ag_zero_10 ? 0 : (d > 0 ? 1 : -1);
}

/* Makes a leg whose u (else v) differs by less than ten machine epsilons
 * iso-parametric, moving the point `moved`: true when it moved. */
bool snap_leg(const AG_SPLINE *bs, const AG_CNODE *fixed, AG_CNODE *moved) {
  for (int c = 0; c < 2; c++) {
    const double a = coord(bs, fixed, c), b = coord(bs, moved, c);
    if (fabs(b - a) < ag_mach_eps10) {
      if (b != a) {
        set_coord(bs, moved, c, a);
        return true;
      }
      return false;
    }
  }
  return false;
}

void snap_start(AG_SPLINE *bs) {
  if (bs->m > 1 && bs->node0->next && snap_leg(bs, bs->node0, bs->node0->next)) ag_bs_changed(bs);
}

void snap_end(AG_SPLINE *bs) {
  AG_CNODE *e = last_node(bs);
  if (bs->m > 1 && e && e->prev && snap_leg(bs, e, e->prev)) ag_bs_changed(bs);
}

/* Snapping at a cut: the start leg of the later part and the end leg of
 * the piece before it in the ring. */
void snap_at_cut(AG_SPLINE *bs) {
  snap_start(bs);
  snap_end(bs->prev ? bs->prev : bs);
}

/* Raises te's p-curve tolerance to the gap between the image of its
 * p-curve's start (end 0) or end (end 1) on srf and its 3D curve's point
 * there, once a junction moved that end: 0 below ten machine epsilons,
 * else at least the distance tolerance.  A tedge without a 3D curve (on a
 * collapsed side) is left. */
void cover_end_gap(AG_TEDGE *te, int end, AG_SURFACE *srf) {
  double d[2], uv[2], S[3], E[3];
  if (!ag_te_edge(te) || !srf || ag_domain((AG_OB *)te->pedge, d) < 0) return;
  const int ok = end ? ag_eval1_0_left(d[1], (AG_OB *)te->pedge, uv) >= 0 &&
                           ag_eval1_0_left(d[1], (AG_OB *)te, E) >= 0
                     : ag_eval1_0(d[0], (AG_OB *)te->pedge, uv) >= 0 &&
                           ag_eval1_0(d[0], (AG_OB *)te, E) >= 0;
  if (!ok || ag_eval2_0(uv[0], uv[1], srf, S) < 0) return;
  const double gap = ag_v_dist(S, E, 3);
  if (gap < ag_mach_eps10) return;
  const double tol = gap > ag_zero_6 ? gap : ag_zero_6;
  if (te->pe_tol < tol) te->pe_tol = tol;
}

/* Closes the junction of a and its successor b: the junction code.  The
 * moved p-curve ends leave their 3D curves by as much as the gap maps to
 * on the surface: each tedge's p-curve tolerance covers it. */
int close_junction(AG_TEDGE *a, AG_TEDGE *b, AG_SURFACE *srf) {
  AG_SPLINE *sa = last_piece(a->pedge), *sb = b->pedge->bs0;
  AG_CNODE *E = last_node(sa), *Ep = E ? E->prev : nullptr;
  AG_CNODE *B = sb->node0, *Bp = B ? B->next : nullptr;
  if (!E || !Ep || !B || !Bp) return 0;
  double e[2] = {coord(sa, E, 0), coord(sa, E, 1)}, q[2] = {coord(sb, B, 0), coord(sb, B, 1)};
  int fe[4], fq[4];
  if (ag_v_dist(e, q, 2) > ag_zero_6 && srf && ag_srf_pole_sides(srf, e, fe) &&
      ag_srf_pole_sides(srf, q, fq)) {
    for (int k = 0; k < 4; k++) {
      if (!fe[k] || !fq[k]) continue;
      // A bridge along the collapsed side, over the coordinate that runs
      // along it, in increasing order whichever way it runs.
      const int c = k == 0 || k == 2 ? 0 : 1;
      double lo = e[c], hi = q[c];
      if (lo > hi) {
        lo = q[c];
        hi = e[c];
      }
      AG_CURVE *line = ag_line_crv_t(lo, hi, e, q, 2);
      if (!line) return -1;
      const double tol = a->pe_tol > b->pe_tol ? a->pe_tol : b->pe_tol;
      if (!ag_bld_te(b, a, a->owner, nullptr, 0, 0, -1, 1, line, tol, nullptr)) {
        ag_db_crv(&line);
        return -1;
      }
      return 20;
    }
  }
  int code = 0;
  for (int c = 0; c < 2; c++) {
    AG_SPLINE *owner[4] = {sa, sa, sb, sb};
    AG_CNODE *nd[4] = {E, Ep, B, Bp};
    double x[4];
    for (int i = 0; i < 4; i++) {
      x[i] = coord(owner[i], nd[i], c);
      if (fabs(x[i]) < ag_mach_eps10) x[i] = 0;
    }
    const double d = x[2] - x[0];
    if (d != 0) {
      const double ad = fabs(d);
      code = ad < ag_mach_eps10 ? 1 : ad < ag_zero_10 ? 2 : ad < ag_zero_6 ? 3 : 10;
      const bool a_iso = x[1] == x[0], b_iso = x[3] == x[2];
      if (a_iso) x[2] = x[0];
      if (b_iso) x[0] = x[3] = x[2];
      if (!a_iso && !b_iso) x[0] = x[2] = x[0] + 0.5 * d;
    }
    for (int i = 0; i < 4; i++) set_coord(owner[i], nd[i], c, x[i]);
  }
  snap_at_cut(sa);
  snap_at_cut(sb);
  ag_bs_changed(sa);
  ag_bs_changed(sb);
  ag_crv_changed(a->pedge);
  ag_crv_changed(b->pedge);
  if (code) {
    AG_FACE *fa = ag_te_face(a), *fb = ag_te_face(b);
    cover_end_gap(a, 1, srf ? srf : fa ? fa->srf : nullptr);
    cover_end_gap(b, 0, srf ? srf : fb ? fb->srf : nullptr);
  }
  return code;
}

/* ------------------------------------------------------------------------
 * Turning parameters
 * ------------------------------------------------------------------------ */

/* Power coefficients of the Bernstein coefficients b[0..m]. */
void bern_to_pow(const double *b, int m, double *p) {
  for (int k = 0; k <= m; k++) {
    double s = 0;
    for (int i = 0; i <= k; i++) {
      const double term = (double)ag_binom_rows[k][i] * b[i];
      s += (k - i) % 2 ? -term : term;
    }
    p[k] = (double)ag_binom_rows[m][k] * s;
  }
}

/* The smallest root inside (0, 1) of the derivative of coordinate c of
 * the Bezier span Q (m + 1 Euclidean points of 2 coordinates, weights W
 * or null) that lies more than tol from both ends; -1 when none, -2 when
 * work space cannot be had. */
double turn_root(const double *Q, const double *W, int m, int c, double tol) {
  // X(s) / W(s): the derivative's numerator X' W - X W' (X' for W = 1).
  const int n = 2 * m;
  double *buf = static_cast<double *>(malloc(sizeof(double) * (size_t)(6 * (n + 1))));
  if (!buf) return -2;
  double *x = buf, *w = buf + (n + 1), *p = w + (n + 1), *q = p + (n + 1), *num = q + (n + 1),
         *roots = num + (n + 1);
  for (int i = 0; i <= m; i++) {
    p[i] = Q[2 * i + c] * (W ? W[i] : 1.0);
    q[i] = W ? W[i] : 1.0;
  }
  bern_to_pow(p, m, x);
  bern_to_pow(q, m, w);
  for (int k = 0; k <= n; k++) num[k] = 0;
  for (int i = 0; i <= m; i++)
    for (int j = 0; j <= m; j++) {
      // d/ds (x_i s^i) w_j s^j - x_i s^i d/ds (w_j s^j)
      if (i + j >= 1) num[i + j - 1] += (double)(i - j) * x[i] * w[j];
    }
  int deg = n - 1;
  while (deg > 0 && fabs(num[deg]) < ag_mach_eps10 * (fabs(num[0]) + 1.0)) deg--;
  double best = -1;
  if (deg >= 1) {
    const int k = ag_poly_roots(num, deg, 0, 0, 1, 0, roots);
    for (int i = 0; i < k && best < 0; i++)
      if (roots[i] > tol && roots[i] < 1 - tol) best = roots[i];
  }
  free(buf);
  return best;
}

/* The first parameter of the piece where u or v turns: at a knot where
 * the directions of neighbouring spans are opposite, or inside a span at
 * a root of a coordinate's derivative; the piece's end when nothing
 * turns.  -1 when work space cannot be had. */
int first_turn(AG_SPLINE *bs, double *t) {
  const int m = bs->m;
  double *Q = static_cast<double *>(malloc(sizeof(double) * (size_t)(3 * (m + 1))));
  if (!Q) return -1;
  double *W = bs->rat ? Q + 2 * (m + 1) : nullptr;
  int prev_end[2] = {0, 0};
  *t = *bs->noden->t;
  for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden; nd = nd->next) {
    if (nd->next->t == nd->t) continue;
    const double a = *nd->t, b = *nd->next->t;
    AG_SPLINE *bez = ag_bs_sub(a, b, bs);
    if (!bez) {
      free(Q);
      return -1;
    }
    AG_CNODE *x = bez->node0;
    for (int i = 0; i <= m && x; i++, x = x->next) {
      Q[2 * i] = coord(bez, x, 0);
      Q[2 * i + 1] = coord(bez, x, 1);
      if (W) W[i] = x->Pw[bez->dim];
    }
    ag_db_bs(&bez);
    int start[2] = {0, 0}, end[2] = {0, 0};
    bool mixed[2] = {false, false};
    for (int c = 0; c < 2; c++) {
      bool up = false, down = false;
      for (int i = 0; i < m; i++) {
        const int d = dir_of(Q[2 * i + c], Q[2 * i + 2 + c]);
        if (d && !start[c]) start[c] = d;
        if (d) end[c] = d;
        up = up || d > 0;
        down = down || d < 0;
      }
      mixed[c] = up && down;
    }
    if (prev_end[0] * start[0] < 0 || prev_end[1] * start[1] < 0) {
      *t = a;
      free(Q);
      return 0;
    }
    double best = -1;
    for (int c = 0; c < 2; c++) {
      if (!mixed[c]) continue;
      const double r = turn_root(Q, W, m, c, ag_zero_10 / (b - a));
      if (r == -2) {
        free(Q);
        return -1;
      }
      if (r >= 0 && (best < 0 || r < best)) best = r;
    }
    if (best >= 0) {
      *t = a + best * (b - a);
      free(Q);
      return 0;
    }
    // A span that does not move in a coordinate keeps the direction before
    // it, so a reversal across it (a square's sides) is still a turn.
    for (int c = 0; c < 2; c++)
      if (end[c]) prev_end[c] = end[c];
  }
  free(Q);
  return 0;
}

/* True when the control polygon of the piece runs one way (or stays) in
 * u and in v. */
bool polygon_monotone(const AG_SPLINE *bs) {
  for (int c = 0; c < 2; c++) {
    bool up = false, down = false;
    for (const AG_CNODE *nd = bs->node0; nd && nd->next && nd->next->Pw; nd = nd->next) {
      const int d = dir_of(coord(bs, nd, c), coord(bs, nd->next, c));
      up = up || d > 0;
      down = down || d < 0;
    }
    if (up && down) return false;
  }
  return true;
}

/* Inserts a knot in the middle of every span until the polygon of a
 * piece whose curve no longer turns is monotone: 0; 1 when it is not
 * after the depth limit; -1 when work space cannot be had. */
int refine_polygon(AG_SPLINE *bs) {
  for (int depth = 0; !polygon_monotone(bs); depth++) {
    // A degree-1 polygon is its curve: knots cannot make it monotone, and
    // halving every span 32 times would not end.
    if (depth >= AG_EDGE_PASS_DEPTH || bs->m <= 1) return 1;
    int spans = 0;
    for (AG_CNODE *nd = bs->node0; nd != bs->noden; nd = nd->next)
      if (nd->next->t != nd->t) spans++;
    double *mid = static_cast<double *>(malloc(sizeof(double) * (size_t)spans));
    if (!mid) return -1;
    int k = 0;
    for (AG_CNODE *nd = bs->node0; nd != bs->noden; nd = nd->next)
      if (nd->next->t != nd->t) mid[k++] = 0.5 * (*nd->t + *nd->next->t);
    for (int i = 0; i < k; i++) ag_kn_insert(mid[i], 1, bs, 0);
    free(mid);
    ag_bs_changed(bs);
  }
  return 0;
}

/* True when the end knot is shared by the m nodes that clamp it. */
bool clamped(const AG_SPLINE *bs) {
  int k0 = 1, k1 = 1;
  for (const AG_CNODE *nd = bs->node0; nd->prev && nd->prev->t == bs->node0->t; nd = nd->prev)
    k0++;
  for (const AG_CNODE *nd = bs->noden; nd->next && nd->next->t == bs->noden->t; nd = nd->next)
    k1++;
  return k0 >= bs->m && k1 >= bs->m;
}

/* The turning cuts of one tedge's p-curve: 0 all pieces monotone, 1 some
 * piece given up, -1 a split failed, -2 the turning search failed. */
int mono_pedge(AG_CURVE *pc) {
  const int pieces = ag_ring_count(pc->bs0);
  AG_SPLINE *bs = pc->bs0;
  bool cut = false;
  int result = 0;
  for (int i = 0; i < pieces; i++) {
    AG_SPLINE *next = bs->next;
    if (!clamped(bs)) ag_bs_set_domain(*bs->node0->t, *bs->noden->t, bs);
    snap_start(bs);
    snap_end(bs);
    double from = *bs->node0->t, t;
    for (;;) {
      if (first_turn(bs, &t) != 0) return -2;
      if (!(t < *bs->noden->t - ag_zero_10)) break;
      if (!(t > from + ag_zero_10)) {
        result = 1;
        break;
      }
      AG_SPLINE *before = ag_bs_split(bs, t);
      if (!before || before == bs) return -1;
      if (bs == pc->bs0) pc->bs0 = before;
      cut = true;
      snap_at_cut(bs);
      const int r = refine_polygon(before);
      if (r < 0) return -2;
      if (r > 0) result = 1;
      from = t;
    }
    const int r = refine_polygon(bs);
    if (r < 0) return -2;
    if (r > 0) result = 1;
    bs = next;
  }
  pc->nbs = ag_ring_count(pc->bs0);
  if (cut) ag_crv_set_form(pc);
  ag_crv_changed(pc);
  return result;
}

}  // namespace

int ag_te_run_gap(AG_TEDGE *first, AG_TEDGE *last, AG_SURFACE *srf, int mode) {
  if (!first || !last) return -1;
  int worst = 0;
  const auto junction = [&](AG_TEDGE *a, AG_TEDGE *b) {
    if (!a || !b || !a->pedge || !b->pedge || !a->pedge->bs0 || !b->pedge->bs0) return -2;
    const int code = close_junction(a, b, srf);
    if (code < 0) return -2;
    if (code > worst) worst = code;
    return 0;
  };
  if ((mode == 1 || mode == 3) && junction(first->prev, first) < 0) return -2;
  const int n = ag_ring_count(first);
  AG_TEDGE *te = first;
  for (int i = 0; i < n && te != last; i++) {
    AG_TEDGE *next = te->next;
    // A bridge goes in between: the next junction is the bridge's.
    if (junction(te, next) < 0) return -2;
    te = te->next;
    if (te != next && te->next == next) te = te->next;
  }
  if ((mode == 2 || mode == 3) && junction(last, last->next) < 0) return -2;
  return worst;
}

AG_TEDGE *ag_sh_edge_pass(AG_TEDGE *first, AG_TEDGE *last, AG_SURFACE *srf, int *status) {
  if (ag_te_run_gap(first, last, srf, 0) < 0) {
    ag_error_hook(AG_EDGE_PASS_ROUTINE, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return last;
  }
  const int n = ag_ring_count(first);
  AG_TEDGE *te = first;
  for (int i = 0; i < n; i++) {
    const int r = te->pedge && te->pedge->bs0 ? mono_pedge(te->pedge) : 1;
    if (r < 0) {
      ag_error_hook(AG_EDGE_PASS_ROUTINE, r == -1 ? 1 : 2, AG_ERR_CATEGORY, AG_ERR_SEVERE,
                    status);
      return last;
    }
    if (r == 0) te->mono = 1;
    if (te == last) break;
    te = te->next;
  }
  return last;
}
