/* ag_srf_knot.cpp: surface knot edits that keep the shape: insertion
 * (Boehm's algorithm on every control line, open and periodic), clamping
 * an end to full multiplicity, removal of one knot computed from the left,
 * copying and merging knot vectors, and the node helpers.  Each u routine
 * has its v twin; one body serves both through the direction flag along
 * (nonzero u). */
#include <math.h>

#include "ag_srf_edit_int.h"
#include "ag_work.h"

int ag_srf_node_matrix(AG_SURFACE *s, int along, AG_SNODE **M) {
  const int cols = ag_srf_line_len(s, along), lines = ag_srf_line_count(s, along);
  AG_SNODE *line = ag_srf_corner(s);
  for (int j = 0; j < lines; j++, line = line ? ag_sn_next(line, !along) : nullptr) {
    AG_SNODE *x = line;
    for (int c = 0; c < cols; c++, x = ag_sn_next(x, along)) {
      if (!x) return 0;
      M[(size_t)j * cols + c] = x;
    }
    if (x) return 0;
  }
  return line == nullptr;
}

int ag_srf_line_knots(AG_SURFACE *s, int along, double *K) {
  const int cols = ag_srf_line_len(s, along);
  AG_SNODE *x = ag_sn_first(s->node0, along);
  for (int c = 0; c < cols; c++, x = ag_sn_next(x, along)) {
    if (!x || !ag_sn_knot(x, along)) return 0;
    K[c] = *ag_sn_knot(x, along);
  }
  return x == nullptr;
}

void ag_srf_cp_comb(double a, const double *P, const double *Q, double *out, int dim, int w,
                    int rat) {
  if (rat == 1 && w > dim) {
    const double W = (1.0 - a) * P[dim] + a * Q[dim];
    const double b = W != 0.0 ? a * Q[dim] / W : a;
    for (int i = 0; i < dim; i++) out[i] = (1.0 - b) * P[i] + b * Q[i];
    out[dim] = W;
    return;
  }
  for (int i = 0; i < w; i++) out[i] = (1.0 - a) * P[i] + a * Q[i];
}

/* The node of node0's line at position c of direction along. */
static AG_SNODE *line_node(AG_SURFACE *s, int along, int c) {
  AG_SNODE *x = ag_sn_first(s->node0, along);
  for (; x && c > 0; c--) x = ag_sn_next(x, along);
  return x;
}

/* ------------------------------------------------------------------------
 * Insertion
 * ------------------------------------------------------------------------ */

/* Boehm's insertion of u, r times, into one line of control points P (n +
 * 1 points of width w) over the standard knot vector U (U[m] is the knot
 * of position m - 1), u in [U[k], U[k + 1]) with multiplicity s: Q gets
 * the n + r + 1 new points; R is work for p + 1 points. */
static void boehm_line(const double *P, int n, int p, const double *U, double u, int k, int s,
                       int r, double *Q, double *R, int dim, int w, int rat) {
  for (int i = 0; i <= k - p; i++) ag_v_copy(P + (size_t)i * w, Q + (size_t)i * w, w);
  for (int i = k - s; i <= n; i++) ag_v_copy(P + (size_t)i * w, Q + (size_t)(i + r) * w, w);
  for (int i = 0; i <= p - s; i++) ag_v_copy(P + (size_t)(k - p + i) * w, R + (size_t)i * w, w);
  int L = k - p;
  for (int j = 1; j <= r; j++) {
    L = k - p + j;
    for (int i = 0; i <= p - j - s; i++) {
      const double a = (u - U[L + i]) / (U[i + k + 1] - U[L + i]);
      ag_srf_cp_comb(a, R + (size_t)i * w, R + (size_t)(i + 1) * w, R + (size_t)i * w, dim, w,
                     rat);
    }
    ag_v_copy(R, Q + (size_t)L * w, w);
    ag_v_copy(R + (size_t)(p - j - s) * w, Q + (size_t)(k + r - j - s) * w, w);
  }
  for (int i = L + 1; i < k - s; i++) ag_v_copy(R + (size_t)(i - L) * w, Q + (size_t)i * w, w);
}

/* Links r new nodes into every line after position kc, sharing the knot
 * double kt along and each line's knot across; lines from l0 on get
 * control points of w doubles.  All nodes and points are made before any
 * is linked: 1, or 0 with nothing changed. */
static int link_columns(AG_SURFACE *s, int along, AG_SNODE **M, int kc, int r, double *kt,
                        int w) {
  const int cols = ag_srf_line_len(s, along), lines = ag_srf_line_count(s, along);
  const int l0 = ag_srf_deg(s, !along) - 1;
  AG_WORK<AG_SNODE *, 64> fresh((size_t)lines * r);
  if (!fresh.ok()) return 0;
  int made = 0, ok = 1;
  for (int j = 0; j < lines && ok; j++)
    for (int q = 0; q < r && ok; q++) {
      double *Pw = nullptr;
      if (j >= l0 && !(Pw = (double *)ag_mem_zalloc(sizeof(double) * w))) ok = 0;
      AG_SNODE *y = ok ? ag_bld_snode(nullptr, nullptr, nullptr, nullptr, Pw, nullptr, nullptr)
                       : nullptr;
      if (!y) {
        ag_mem_free(&Pw);
        ok = 0;
      } else {
        fresh[made++] = y;
      }
    }
  if (!ok) {
    for (int i = 0; i < made; i++) {
      ag_mem_free(&fresh[i]->Pw);
      ag_mem_free(&fresh[i]);
    }
    return 0;
  }
  for (int j = 0; j < lines; j++) {
    AG_SNODE *x = M[(size_t)j * cols + kc], *after = ag_sn_next(x, along);
    for (int q = 0; q < r; q++) {
      AG_SNODE *y = fresh[(size_t)j * r + q];
      ag_sn_knot(y, along) = kt;
      ag_sn_knot(y, !along) = ag_sn_knot(x, !along);
      ag_sn_prev_ref(y, along) = x;
      ag_sn_next_ref(x, along) = y;
      if (j > 0) {
        AG_SNODE *below = fresh[(size_t)(j - 1) * r + q];
        ag_sn_prev_ref(y, !along) = below;
        ag_sn_next_ref(below, !along) = y;
      }
      x = y;
    }
    ag_sn_next_ref(x, along) = after;
    if (after) ag_sn_prev_ref(after, along) = x;
  }
  return 1;
}

static int ins_knot(double u, int mult, AG_SURFACE *s, double tol, int along) {
  if (!s || !s->node0 || !s->noden) return 0;
  const double t0 = *ag_sn_knot(s->node0, along), t1 = *ag_sn_knot(s->noden, along);
  if (!(u - t0 >= tol && t1 - u >= tol)) return 0;
  const int p = ag_srf_deg(s, along), nsp = ag_srf_spans(s, along);
  const int cols = ag_srf_line_len(s, along), lines = ag_srf_line_count(s, along);
  const int c0 = p - 1, n = nsp + p - 1;
  AG_WORK<double, 128> U((size_t)cols + 2);
  AG_WORK<AG_SNODE *, 256> M((size_t)cols * lines);
  if (!U.ok() || !M.ok() || !ag_srf_line_knots(s, along, U.p + 1) ||
      !ag_srf_node_matrix(s, along, M.p))
    return 0;
  const double *K = U.p + 1;  // K[c]: the knot of position c
  // The span [K[c], K[c + 1]) of the domain holding u.
  int c = c0;
  while (c < c0 + nsp - 1 && K[c + 1] <= u) c++;
  s->node = M[(size_t)(ag_srf_deg(s, !along) - 1) * cols + c];
  const double a = K[c], b = K[c + 1];
  int mult_s = 0, kc = c;
  if (u - a >= tol && b - u < tol) {
    u = b;
    while (kc + 1 < cols && K[kc + 1] == b) kc++, mult_s++;
  } else if (u - a < tol) {
    u = a;
    for (int i = c; i >= 0 && K[i] == a; i--) mult_s++;
  }
  const int r = (mult < p ? mult : p) - mult_s;
  if (r < 1) return 0;
  double *kt = mult_s ? ag_sn_knot(M[kc], along) : (double *)ag_mem_alloc(sizeof(double));
  if (!kt) return 0;
  *kt = u;
  const int dim = s->dim, w = ag_srf_width(s), rat = ag_srf_rat_of(s, along);
  const int l0 = ag_srf_deg(s, !along) - 1;
  const int k = kc + 1;  // the span's index in the standard knot vector
  AG_WORK<double, 256> P((size_t)(n + 1) * w), Q((size_t)(n + r + 1) * w * (lines - l0));
  AG_WORK<double, 64> R((size_t)(p + 1) * w);
  if (!P.ok() || !Q.ok() || !R.ok()) {
    if (!mult_s) ag_mem_free(&kt);
    return 0;
  }
  U[0] = K[0];
  U[cols + 1] = K[cols - 1];
  for (int j = l0; j < lines; j++) {
    for (int i = 0; i <= n; i++)
      ag_v_copy(M[(size_t)j * cols + c0 + i]->Pw, P.p + (size_t)i * w, w);
    boehm_line(P.p, n, p, U.p, u, k, mult_s, r, Q.p + (size_t)(j - l0) * (n + r + 1) * w, R.p,
               dim, w, rat);
  }
  if (!link_columns(s, along, M.p, kc, r, kt, w)) {
    if (!mult_s) ag_mem_free(&kt);
    return 0;
  }
  for (int j = l0; j < lines; j++) {
    AG_SNODE *x = M[(size_t)j * cols + c0];
    const double *q = Q.p + (size_t)(j - l0) * (n + r + 1) * w;
    for (int i = 0; i <= n + r; i++, x = ag_sn_next(x, along)) ag_v_copy(q + (size_t)i * w, x->Pw, w);
  }
  ag_srf_spans(s, along) += r;
  if (s->stype == AG_BEZIER || s->stype == AG_BEZIER01) s->stype = 0;
  // Cached records (the analytic type's among them) describe the old grid.
  ag_prop_free_all(&s->prop);
  ag_srf_box(s);
  return r;
}

int ag_srf_ins_knot_u(double u, int mult, AG_SURFACE *srf, double tol) {
  return ins_knot(u, mult, srf, tol, 1);
}
int ag_srf_ins_knot_v(double v, int mult, AG_SURFACE *srf, double tol) {
  return ins_knot(v, mult, srf, tol, 0);
}

void ag_srf_copy_cp_line(AG_SNODE *from, AG_SNODE *to, int along_u, int count, int ncoord) {
  for (; from && to && count > 0; count--) {
    if (from->Pw && to->Pw && from != to) ag_v_copy(from->Pw, to->Pw, ncoord);
    from = ag_sn_next(from, along_u ? 1 : 0);
    to = ag_sn_next(to, along_u ? 1 : 0);
  }
}

static int ins_knot_per(double u, AG_SURFACE *s, double tol, int along) {
  if (!s || !s->node0 || !s->noden) return 0;
  const int p = ag_srf_deg(s, along);
  if (ag_srf_spans(s, along) < p) return 0;
  if (!(along ? ag_srf_periodic_u(s) : ag_srf_periodic_v(s))) return 0;
  const double t0 = *ag_sn_knot(s->node0, along), t1 = *ag_sn_knot(s->noden, along);
  if (!(u - t0 >= tol && t1 - u >= tol)) return 0;
  const double period = t1 - t0;
  int k = 1;
  AG_SNODE *x = ag_sn_next(s->node0, along);
  while (x && *ag_sn_knot(x, along) + tol <= u) x = ag_sn_next(x, along), k++;
  if (!x || *ag_sn_knot(x, along) - tol < u) return 0;
  if (!ins_knot(u, 1, s, tol, along)) return 0;
  const int n = ag_srf_spans(s, along), w = ag_srf_width(s);
  const int rows = ag_srf_spans(s, !along) + ag_srf_deg(s, !along);
  // Restore the repeated control lines next to the insertion.
  if (k < p || k > n - p) {
    if (n - k <= p - 1)
      for (int i = 0; i <= k - n + p - 1; i++)
        ag_srf_copy_cp_line(line_node(s, along, p - 1 + n + i), line_node(s, along, p - 1 + i),
                            !along, rows, w);
    if (k < p)
      for (int i = k; i <= p - 1; i++)
        ag_srf_copy_cp_line(line_node(s, along, p - 1 + i), line_node(s, along, p - 1 + i + n),
                            !along, rows, w);
  }
  // The knots outside the domain continue the interior ones by the period.
  for (int i = 1; i <= p - 1; i++) {
    *ag_sn_knot(line_node(s, along, p - 1 - i), along) =
        *ag_sn_knot(line_node(s, along, p - 1 + n - i), along) - period;
    *ag_sn_knot(line_node(s, along, p - 1 + n + i), along) =
        *ag_sn_knot(line_node(s, along, p - 1 + i), along) + period;
  }
  if (s->stype == AG_BEZIER || s->stype == AG_BEZIER01) s->stype = 0;
  return 1;
}

int ag_srf_ins_knot_per_u(double u, AG_SURFACE *srf, double tol) {
  return ins_knot_per(u, srf, tol, 1);
}
int ag_srf_ins_knot_per_v(double v, AG_SURFACE *srf, double tol) {
  return ins_knot_per(v, srf, tol, 0);
}

int ag_srf_ins_knot(double u, int mult, AG_SURFACE *srf, int dir, double tol) {
  if (!srf) return 0;
  const int along = dir == 0;
  if (along ? ag_srf_periodic_u(srf) : ag_srf_periodic_v(srf))
    return ins_knot_per(u, srf, tol, along);
  return ins_knot(u, mult, srf, tol, along);
}

/* ------------------------------------------------------------------------
 * Clamping
 * ------------------------------------------------------------------------ */

/* The start-end passes on one line: knots T (T[i] the knot i positions
 * from the domain start, i from 1 - p), points P from the start (p + 1 of
 * them used), clamp value u0, r passes. */
static void clamp_line(const double *T, double *P, int p, int r, double u0, int dim, int w,
                       int rat) {
  for (int j = 0; j < r; j++)
    for (int q = 0; q <= r - j - 1; q++) {
      const double lo = T[1 - p + j + q], a = (u0 - lo) / (T[1 + q] - lo);
      ag_srf_cp_comb(a, P + (size_t)q * w, P + (size_t)(q + 1) * w, P + (size_t)q * w, dim, w,
                     rat);
    }
}

/* Clamps one end (end 0 the start) of direction along at value t: r = p -
 * s passes on every control line (mirrored for the end), then the end
 * knot's double holds t and every position beyond it shares it.  0 done;
 * -1 when work memory or the grid fails (nothing changed). */
static int clamp_end(AG_SURFACE *s, int along, int end, double t) {
  const int p = ag_srf_deg(s, along), cols = ag_srf_line_len(s, along);
  const int lines = ag_srf_line_count(s, along), l0 = ag_srf_deg(s, !along) - 1;
  const int c0 = p - 1, n = ag_srf_spans(s, along) + p - 1;
  AG_SNODE *e = end ? s->noden : s->node0;
  const double te = *ag_sn_knot(e, along);
  int mult = 0;
  if (end ? te <= t : te >= t) {
    t = te;
    for (AG_SNODE *x = e; x && ag_sn_knot(x, along) == ag_sn_knot(e, along);
         x = end ? ag_sn_next(x, along) : ag_sn_prev(x, along))
      mult++;
  }
  const int r = p - mult;
  AG_WORK<double, 128> K((size_t)cols);
  AG_WORK<AG_SNODE *, 256> M((size_t)cols * lines);
  if (!K.ok() || !M.ok() || !ag_srf_line_knots(s, along, K.p) ||
      !ag_srf_node_matrix(s, along, M.p))
    return -1;
  if (r > 0) {
    const int dim = s->dim, w = ag_srf_width(s), rat = ag_srf_rat_of(s, along);
    AG_WORK<double, 64> T((size_t)cols), P((size_t)(p + 1) * w);
    if (!T.ok() || !P.ok()) return -1;
    // T[i + p - 1] is the knot i positions inward from the end; mirrored
    // (negated) at the far end so that one routine serves both.
    for (int i = 0; i < cols; i++) T[i] = end ? -K[cols - 1 - i] : K[i];
    const double *Tz = T.p + c0;  // the end's own position in either order
    for (int j = l0; j < lines; j++) {
      AG_SNODE **row = M.p + (size_t)j * cols;
      for (int q = 0; q <= p; q++)
        ag_v_copy(row[end ? c0 + n - q : c0 + q]->Pw, P.p + (size_t)q * w, w);
      clamp_line(Tz, P.p, p, r, end ? -t : t, dim, w, rat);
      for (int q = 0; q <= p; q++)
        ag_v_copy(P.p + (size_t)q * w, row[end ? c0 + n - q : c0 + q]->Pw, w);
    }
  }
  // The end knot's double takes t; every position beyond it shares it, the
  // doubles they held are freed once each.
  double *keep = ag_sn_knot(e, along);
  *keep = t;
  const double *last = keep;
  for (AG_SNODE *x = end ? ag_sn_next(e, along) : ag_sn_prev(e, along); x;
       x = end ? ag_sn_next(x, along) : ag_sn_prev(x, along)) {
    double *old = ag_sn_knot(x, along);
    if (old != keep) {
      if (old != last) {
        last = old;
        ag_sn_set_line_knot(x, along, keep);
        ag_mem_release(old);
        continue;
      }
      ag_sn_set_line_knot(x, along, keep);
    }
  }
  return 0;
}

/* Clamping of both ends of one direction, only when u0 lies in the first
 * span and u1 in the last (after moving values beyond the domain onto its
 * ends) and u0 < u1; otherwise nothing changes. */
static void clamp_dir(double u0, double u1, AG_SURFACE *s, int along) {
  if (!s || !s->node0 || !s->noden) return;
  AG_SNODE *n1 = ag_sn_next(s->node0, along), *nl = ag_sn_prev(s->noden, along);
  if (!n1 || !nl) return;
  const double t0 = *ag_sn_knot(s->node0, along), tn = *ag_sn_knot(s->noden, along);
  const double lo = u0 < t0 ? t0 : u0, hi = u1 > tn ? tn : u1;
  if (!(lo < hi)) return;
  if (lo > t0 && !(lo < *ag_sn_knot(n1, along))) return;
  if (hi < tn && !(hi > *ag_sn_knot(nl, along))) return;
  if (clamp_end(s, along, 0, u0) == 0) clamp_end(s, along, 1, u1);
  ag_prop_free_all(&s->prop);
}

void ag_srf_clamp_u(double u0, double u1, AG_SURFACE *srf) { clamp_dir(u0, u1, srf, 1); }
void ag_srf_clamp_v(double v0, double v1, AG_SURFACE *srf) { clamp_dir(v0, v1, srf, 0); }

/* The multiplicity of an end knot by pointer sharing, walking outward. */
static int end_mult(AG_SURFACE *s, int along, int end) {
  AG_SNODE *e = end ? s->noden : s->node0;
  int m = 0;
  for (AG_SNODE *x = e; x && ag_sn_knot(x, along) == ag_sn_knot(e, along);
       x = end ? ag_sn_next(x, along) : ag_sn_prev(x, along))
    m++;
  return m;
}

/* 0 when the end can be clamped, else 2 (start) or 3 (end). */
static int end_check(AG_SURFACE *s, int along, int end) {
  AG_SNODE *e = end ? s->noden : s->node0;
  AG_SNODE *in = end ? ag_sn_prev(e, along) : ag_sn_next(e, along);
  const int p = ag_srf_deg(s, along), m = end_mult(s, along, end), code = end ? 3 : 2;
  if (!in || m > p) return code;
  if (m < p && fabs(*ag_sn_knot(e, along) - *ag_sn_knot(in, along)) <= AG_SRF_KNOT_TOL)
    return code;
  return 0;
}

int ag_srf_clamp_sides(AG_SURFACE *srf, int su, int sv) {
  if (!srf || su < -2 || su > 1 || sv < -2 || sv > 1 || srf->mu < 1 || srf->mv < 1 ||
      !srf->node0 || !srf->noden)
    return 1;
  const int sel[2] = {su, sv};
  // Every check first: nothing changes unless all ends can be clamped.
  for (int d = 0; d < 2; d++) {
    const int along = d == 0;
    for (int end = 0; end < 2; end++) {
      if (sel[d] == -2 || sel[d] == (end ? -1 : 1)) continue;
      const int code = end_check(srf, along, end);
      if (code) return code;
    }
  }
  for (int d = 0; d < 2; d++) {
    const int along = d == 0;
    for (int end = 0; end < 2; end++) {
      if (sel[d] == -2 || sel[d] == (end ? -1 : 1)) continue;
      if (end_mult(srf, along, end) >= ag_srf_deg(srf, along)) continue;
      AG_SNODE *e = end ? srf->noden : srf->node0;
      if (clamp_end(srf, along, end, *ag_sn_knot(e, along))) return 1;
      if (ag_srf_form_of(srf, along) == 2) ag_srf_form_of(srf, along) = 1;
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Removal
 * ------------------------------------------------------------------------ */

void ag_srf_kn_remove_row(const double *P, const double *T, double *Q, int deg, int dim,
                          int rat) {
  // P[0] is P(-1); T[deg + i] is t(i); Q receives Q(0) .. Q(deg - 2).
  const int w = dim + (rat ? 1 : 0);
  const double u = T[deg];
  double prev[AG_SRF_MAX_DIM + 1], cur[AG_SRF_MAX_DIM + 1];
  ag_v_copy(P, prev, w);
  if (rat)
    for (int c = 0; c < dim; c++) prev[c] *= prev[dim];
  for (int i = 0; i <= deg - 2; i++) {
    const double lo = T[deg + i - deg];
    const double r = (T[deg + i + 1] - lo) / (u - lo);
    const double *Pi = P + (size_t)(i + 1) * w;
    for (int c = 0; c < w; c++) {
      const double pc = (rat && c < dim) ? Pi[c] * Pi[dim] : Pi[c];
      cur[c] = r * pc + (1.0 - r) * prev[c];
    }
    ag_v_copy(cur, prev, w);
    ag_v_copy(cur, Q + (size_t)i * w, w);
    if (rat && cur[dim] != 0.0)
      for (int c = 0; c < dim; c++) Q[(size_t)i * w + c] /= cur[dim];
  }
}

static void kn_remove(AG_SURFACE *s, int along, int method, int *status) {
  *status = 0;
  if (!s || method != -1 || !s->node || !s->node0 || !s->noden) {
    *status = 1;
    return;
  }
  const int p = ag_srf_deg(s, along), cols = ag_srf_line_len(s, along);
  const int lines = ag_srf_line_count(s, along), l0 = ag_srf_deg(s, !along) - 1;
  const int c0 = p - 1, w = ag_srf_width(s);
  AG_WORK<AG_SNODE *, 256> M((size_t)cols * lines);
  AG_WORK<double, 128> K((size_t)cols);
  if (s->dim > AG_SRF_MAX_DIM || !M.ok() || !K.ok() || !ag_srf_node_matrix(s, along, M.p) ||
      !ag_srf_line_knots(s, along, K.p)) {
    *status = 1;
    return;
  }
  // The first position of the cursor's knot run.
  AG_SNODE *x = s->node;
  while (ag_sn_prev(x, along) && ag_sn_knot(ag_sn_prev(x, along), along) == ag_sn_knot(x, along))
    x = ag_sn_prev(x, along);
  int rc = -1;
  AG_SNODE *const *row0 = M.p + (size_t)l0 * cols;
  for (int c = 0; c < cols; c++)
    if (ag_sn_knot(row0[c], along) == ag_sn_knot(x, along)) {
      rc = c;
      break;
    }
  // Only an interior knot with its whole window on the grid can go.
  const double t0 = *ag_sn_knot(s->node0, along), t1 = *ag_sn_knot(s->noden, along);
  if (rc <= c0 || rc - p < 0 || rc + p + 1 >= cols + 1 || !(K[rc] > t0 && K[rc] < t1) ||
      ag_srf_spans(s, along) < 2) {
    *status = 1;
    return;
  }
  // Non-homogeneous weights are combined on weighted points; homogeneous
  // storage combines every stored coordinate as it is.
  const int rat = (s->ratu == 1 || s->ratv == 1) ? 1 : 0, ncomb = rat ? s->dim : w;
  AG_WORK<double, 64> T((size_t)(2 * p + 2)), P((size_t)(p + 2) * w), Q((size_t)(p + 1) * w);
  if (!T.ok() || !P.ok() || !Q.ok()) {
    *status = 1;
    return;
  }
  for (int i = -p; i <= p + 1; i++) {
    const int c = rc + i;
    T[p + i] = K[c < 0 ? 0 : (c >= cols ? cols - 1 : c)];
  }
  const int npts = ag_srf_spans(s, along) + p;  // points per line, from c0
  for (int j = l0; j < lines; j++) {
    AG_SNODE **row = M.p + (size_t)j * cols;
    for (int i = -1; i <= p; i++) {
      const int c = rc + i;
      if (c - c0 < npts) ag_v_copy(row[c]->Pw, P.p + (size_t)(i + 1) * w, w);
    }
    ag_srf_kn_remove_row(P.p, T.p, Q.p, p, ncomb, rat);
    for (int i = 1; i <= p - 1; i++) ag_v_copy(Q.p + (size_t)(i - 1) * w, row[rc + i]->Pw, w);
  }
  // Unlink and free the removed position in every line.
  ag_srf_grid_changed();
  double *kt = ag_sn_knot(row0[rc], along);
  const int shared = (rc > 0 && ag_sn_knot(row0[rc - 1], along) == kt) ||
                     (rc + 1 < cols && ag_sn_knot(row0[rc + 1], along) == kt);
  for (int j = 0; j < lines; j++) {
    AG_SNODE *y = M[(size_t)j * cols + rc];
    AG_SNODE *l = ag_sn_prev(y, along), *r = ag_sn_next(y, along);
    if (l) ag_sn_next_ref(l, along) = r;
    if (r) ag_sn_prev_ref(r, along) = l;
    ag_mem_free(&y->Pw);
    ag_mem_free(&y);
  }
  if (!shared) ag_mem_release(kt);
  ag_srf_spans(s, along) -= 1;
  s->node = s->node0;
  ag_prop_free_all(&s->prop);
  ag_srf_box(s);
}

void ag_srf_kn_remove(AG_SURFACE *srf, int dir, int method, int *status) {
  int dummy = 0;
  kn_remove(srf, dir == 0, method, status ? status : &dummy);
}

/* ------------------------------------------------------------------------
 * Copying and merging knots, node helpers
 * ------------------------------------------------------------------------ */

int ag_node_kn_mult(const AG_SNODE *node, int dir) {
  const int along = dir == 0;
  if (!node || !ag_sn_knot(node, along)) return 0;
  const double *t = ag_sn_knot(node, along);
  const AG_SNODE *x = node;
  while (ag_sn_prev(x, along) && ag_sn_knot(ag_sn_prev(x, along), along) == t)
    x = ag_sn_prev(x, along);
  int m = 0;
  for (; x && ag_sn_knot(x, along) == t; x = ag_sn_next(x, along)) m++;
  return m;
}

static int copy_kn(AG_SURFACE *a, AG_SURFACE *b, double tol, int along) {
  if (!a || !b || !a->node0 || !a->noden) return 0;
  int total = 0;
  AG_SNODE *x = ag_sn_next(a->node0, along);
  while (x && ag_sn_knot(x, along) != ag_sn_knot(a->noden, along)) {
    const double t = *ag_sn_knot(x, along);
    int m = 0;
    while (x && ag_sn_knot(x, along) != ag_sn_knot(a->noden, along) && *ag_sn_knot(x, along) == t)
      m++, x = ag_sn_next(x, along);
    total += ins_knot(t, m, b, tol, along);
  }
  return total;
}

int ag_srf_copy_kn_u(AG_SURFACE *srcA, AG_SURFACE *dstB, double tol) {
  return copy_kn(srcA, dstB, tol, 1);
}
int ag_srf_copy_kn_v(AG_SURFACE *srcA, AG_SURFACE *dstB, double tol) {
  return copy_kn(srcA, dstB, tol, 0);
}

void ag_srf_merge_kn(AG_SURFACE *srf, AG_SPLINE *bs, int dir) {
  if (!srf || !bs || !bs->node0 || !bs->noden) return;
  AG_CNODE *x = bs->node0->next;
  while (x && x->t != bs->noden->t && *x->t < *bs->noden->t) {
    const int m = ag_kn_count(x);
    ag_srf_ins_knot(*x->t, m, srf, dir, AG_SRF_KNOT_TOL);
    for (int i = 0; i < m && x; i++) x = x->next;
  }
}
