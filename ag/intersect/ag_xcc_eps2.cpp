/* ag_xcc_eps2.cpp: curve/curve intersection in closed form when one of
 * two single-spline curves is a straight line or a circle: every span of
 * the other is reduced to candidate parameters by polynomial roots, each
 * candidate is projected onto the line or arc, and the ends of both are
 * projected onto each other.  Every candidate is a sample for the from/to
 * flags; those within the tolerance are records.  Work arrays are on the
 * stack, sized for spans up to AG_XCC_MAX_DEGREE. */
#include <math.h>

#include "ag_xcc_int.h"

/* ------------------------------------------------------------------------
 * Collecting candidates
 * ------------------------------------------------------------------------ */
void ag_xcc_collect_init(AG_XCC_COLLECT *c, AG_XCC_HEADER *xcch, int swap, int dim, double tol) {
  ag_xcc_work_init(&c->work, xcch->eps, xcch->crvA, xcch->crvB);
  c->cursor = nullptr;
  c->smp.params = c->params;
  c->smp.dists = c->dists;
  c->smp.n = 0;
  c->smp.cap = AG_XCC_SAMPLE_CAP;
  c->swap = swap;
  c->dim = dim;
  c->tol = tol;
  c->nomem = 0;
}

void ag_xcc_collect(AG_XCC_COLLECT *c, double p, double q, const double *P, const double *Q,
                    double d, double rec_dist) {
  ag_xcc_sample_add(p, q, c->swap, d, &c->smp);
  if (!(d < c->tol)) return;
  AG_CCXD *r = ag_bld_ccxd(nullptr, nullptr, p, q, P, Q, rec_dist, c->swap, c->dim);
  if (!r) {
    c->nomem = 1;
    return;
  }
  ag_ccxd_insert(&c->work, &c->cursor, &r);
}

int ag_xcc_collect_end(AG_XCC_COLLECT *c, AG_XCC_HEADER *xcch) {
  int st = 0;
  ag_ccxd_classify(&c->work, &st);
  ag_ccxd_set_from_to(c->work.ccxd0, c->tol, &c->smp);
  if (!xcch->ccxd0) {
    xcch->ccxd0 = c->work.ccxd0;
    c->work.ccxd0 = nullptr;
  } else {
    ag_xcc_take_pts(xcch, &c->work.ccxd0);
  }
  if (c->nomem) return AG_XCC_NO_MEMORY;
  return st ? 1 : 0;
}

/* Collects the place of P (the point of the first piece at p) on the
 * second piece Y: its interior foot when there is one, and its nearer
 * end.  With flip the roles are exchanged (P lies on the second piece at
 * q = p, Y is the first). */
static void collect_near(AG_XCC_COLLECT *c, double p, const double *P, AG_SPLINE *Y, int flip) {
  AG_PT_CRV_HIT h;
  ag_xcc_pt_near(P, Y, &h);
  if (h.foot_found) {
    if (flip) ag_xcc_collect(c, h.foot_t, p, h.foot_P, P, h.foot_d, h.foot_d);
    else ag_xcc_collect(c, p, h.foot_t, P, h.foot_P, h.foot_d, h.foot_d);
  }
  if (flip) ag_xcc_collect(c, h.end_t, p, h.end_P, P, h.end_d, h.end_d);
  else ag_xcc_collect(c, p, h.end_t, P, h.end_P, h.end_d, h.end_d);
}

/* The ends of X against Y and of Y against X. */
static void collect_ends(AG_XCC_COLLECT *c, AG_SPLINE *X, AG_SPLINE *Y) {
  for (int e = 0; e < 2; e++) {
    double D[4][3];
    const double x = e ? ag_xcc_t1(X) : ag_xcc_t0(X);
    if (!ag_xcc_eval(X, x, 0, D)) collect_near(c, x, D[0], Y, 0);
  }
  for (int e = 0; e < 2; e++) {
    double D[4][3];
    const double y = e ? ag_xcc_t1(Y) : ag_xcc_t0(Y);
    if (!ag_xcc_eval(Y, y, 0, D)) collect_near(c, y, D[0], X, 1);
  }
}

/* ------------------------------------------------------------------------
 * Workers
 * ------------------------------------------------------------------------ */
static void end_points(AG_SPLINE *L, double *P0, double *P1) {
  double D[4][3];
  ag_xcc_eval(L, ag_xcc_t0(L), 0, D);
  ag_v_copy(D[0], P0, 3);
  ag_xcc_eval(L, ag_xcc_t1(L), 0, D);
  ag_v_copy(D[0], P1, 3);
}

int ag_xcc_line_arc_near(AG_SPLINE *L, AG_SPLINE *arc, double eps) {
  if (L->dim != arc->dim) return 1;
  // A plane line fills two coordinates; the third stays 0.
  double L0[3] = {0, 0, 0}, L1[3] = {0, 0, 0}, dL[3];
  end_points(L, L0, L1);
  ag_v_sub(L1, L0, dL, 3);
  const double len = ag_v_len(dL, 3);
  if (len < ag_mach_eps) return 1;
  ag_v_scale(1.0 / len, dL, dL, 3);
  double start[3], chord[3], bulge[3], normal[3], cl, sag;
  arc->node = arc->node0;
  if (!ag_arc_bs_circle(arc, start, chord, bulge, &cl, &sag, normal)) return 1;
  return ag_rect_seg_dist(start, normal, chord, bulge, cl, sag, L0, dL, len) < eps;
}

void ag_xcc_span_line(AG_SPLINE *span, AG_SPLINE *L, AG_XCC_HEADER *xcch, int swap,
                      int *status) {
  if (span->dim != L->dim) {
    *status = 1;
    return;
  }
  if (span->ctype == AG_CIRCLE && !ag_xcc_line_arc_near(L, span, xcch->eps)) return;
  const int dim = span->dim < 3 ? span->dim : 3;
  AG_XCC_COLLECT c;
  ag_xcc_collect_init(&c, xcch, swap, dim, xcch->eps);
  // A plane line fills two coordinates; the third stays 0.
  double L0[3] = {0, 0, 0}, L1[3] = {0, 0, 0}, dL[3];
  end_points(L, L0, L1);
  ag_v_sub(L1, L0, dL, 3);
  double params[4 * AG_XCC_MAX_DEGREE + 2];
  span->node = span->node0;
  const int n = ag_xcc_span_line_cands(span, L0, dL, params);
  for (int i = 0; i < n; i++) {
    double D[4][3];
    if (ag_xcc_eval(span, params[i], 0, D)) continue;
    AG_PT_CRV_HIT h;
    ag_xcc_pt_near(D[0], L, &h);
    if (h.foot_found) ag_xcc_collect(&c, params[i], h.foot_t, D[0], h.foot_P, h.foot_d, h.foot_d);
  }
  collect_ends(&c, span, L);
  const int st = ag_xcc_collect_end(&c, xcch);
  if (st) *status = st == 1 ? 2 : st;
}

/* Snaps a unit parameter within the parameter tolerance of an end of the
 * range [a0, a1] onto it. */
static double snap_unit(double u, double a0, double a1) {
  const double x = a0 + u * (a1 - a0);
  if (fabs(x - a0) <= AG_XCC_PAR_TOL) return 0.0;
  if (fabs(x - a1) <= AG_XCC_PAR_TOL) return 1.0;
  return u;
}

void ag_xcc_seg_seg(AG_SPLINE *A, AG_SPLINE *B, AG_XCC_HEADER *xcch, int swap, int *status) {
  const int dim = A->dim < 3 ? A->dim : 3;
  const double e2 = xcch->eps * xcch->eps;
  AG_XCC_COLLECT c;
  ag_xcc_collect_init(&c, xcch, swap, dim, e2);
  double P[2][3], Q[2][3], dA[3], dB[3], w[3];
  end_points(A, P[0], P[1]);
  end_points(B, Q[0], Q[1]);
  const double a[2] = {ag_xcc_t0(A), ag_xcc_t1(A)}, b[2] = {ag_xcc_t0(B), ag_xcc_t1(B)};
  ag_v_sub(P[1], P[0], dA, 3);
  ag_v_sub(Q[1], Q[0], dB, 3);
  ag_v_sub(P[0], Q[0], w, 3);
  const double aa = ag_v_dot(dA, dA, 3), ab = ag_v_dot(dA, dB, 3), bb = ag_v_dot(dB, dB, 3);
  const double big = fmax(fabs(aa), fabs(bb));
  // Each candidate: u on A, v on B (unit parameters), with its points.
  auto take = [&](double u, double v) {
    double X[3], Y[3];
    ag_v_comb(1.0 - u, P[0], u, P[1], X, 3);
    ag_v_comb(1.0 - v, Q[0], v, Q[1], Y, 3);
    const double d2 = ag_v_dist2(X, Y, 3);
    ag_xcc_collect(&c, a[0] + u * (a[1] - a[0]), b[0] + v * (b[1] - b[0]), X, Y, d2, sqrt(d2));
  };
  if (big > 0.0) {
    const double na = aa / big, nab = ab / big, nb = bb / big, det = na * nb - nab * nab;
    if (fabs(det) > ag_mach_eps10) {
      const double d = ag_v_dot(w, dA, 3) / big, e = ag_v_dot(w, dB, 3) / big;
      const double u = snap_unit((nab * e - nb * d) / det, a[0], a[1]);
      const double v = snap_unit((na * e - nab * d) / det, b[0], b[1]);
      if (u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0) take(u, v);
    }
  }
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) take(i, j);
  if (aa > 1e-12)
    for (int j = 0; j < 2; j++) {
      const double u = snap_unit(-ag_v_dot_diff(P[0], Q[j], dA, 3) / aa, a[0], a[1]);
      if (u >= 0.0 && u <= 1.0) take(u, j);
    }
  if (bb > 1e-12)
    for (int i = 0; i < 2; i++) {
      const double v = snap_unit(-ag_v_dot_diff(Q[0], P[i], dB, 3) / bb, b[0], b[1]);
      if (v >= 0.0 && v <= 1.0) take(i, v);
    }
  const int st = ag_xcc_collect_end(&c, xcch);
  if (st) *status = st;
}

/* The fall-back when an arc's circle cannot be had: both pieces as
 * ordinary splines through the general intersector. */
static int span_arc_general(AG_SPLINE *span, AG_SPLINE *arc, AG_XCC_HEADER *xcch, int swap) {
  const int c1 = span->ctype, c2 = arc->ctype;
  AG_SPLINE *n1 = span->next, *p1 = span->prev, *n2 = arc->next, *p2 = arc->prev;
  span->ctype = arc->ctype = 0;
  span->next = span->prev = span;
  arc->next = arc->prev = arc;
  AG_CURVE ws, wa;
  ag_xcc_wrap(&ws, span);
  ag_xcc_wrap(&wa, arc);
  ws.box = ag_bs_box_calc(span);
  wa.box = ag_bs_box_calc(arc);
  AG_XCC_HEADER work;
  ag_xcc_work_init(&work, xcch->eps, swap ? &wa : &ws, swap ? &ws : &wa);
  int st = 0;
  ag_xcc_eps(&work, &st);
  if (!xcch->ccxd0) xcch->ccxd0 = work.ccxd0;
  else ag_xcc_take_pts(xcch, &work.ccxd0);
  span->ctype = c1;
  arc->ctype = c2;
  span->next = n1;
  span->prev = p1;
  arc->next = n2;
  arc->prev = p2;
  return st;
}

/* 1 when two arcs' enclosing rectangles cannot come within eps. */
static int arcs_apart(AG_SPLINE *x, AG_SPLINE *y, double eps) {
  double s1[3], c1[3], b1[3], n1[3], l1, h1, s2[3], c2[3], b2[3], n2[3], l2, h2;
  x->node = x->node0;
  y->node = y->node0;
  if (!ag_arc_bs_circle(x, s1, c1, b1, &l1, &h1, n1) ||
      !ag_arc_bs_circle(y, s2, c2, b2, &l2, &h2, n2))
    return 0;
  return !ag_rect_rect_near(s1, c1, b1, l1, h1, n1, s2, c2, b2, l2, h2, n2, eps);
}

void ag_xcc_span_arc(AG_SPLINE *span, AG_SPLINE *arc, AG_XCC_HEADER *xcch, int swap,
                     int *status) {
  if (span->dim != arc->dim) {
    *status = 1;
    return;
  }
  if (span->ctype == AG_CIRCLE && arcs_apart(span, arc, xcch->eps)) return;
  double centre[3] = {0, 0, 0}, normal[3] = {0, 0, 1}, radius = 0.0;
  arc->node = arc->node0;
  if (!ag_conic_circle(arc, nullptr, centre, &radius, normal)) {
    if (span_arc_general(span, arc, xcch, swap)) *status = 2;
    return;
  }
  const int dim = span->dim < 3 ? span->dim : 3;
  AG_XCC_COLLECT c;
  ag_xcc_collect_init(&c, xcch, swap, dim, xcch->eps);
  double params[16 * AG_XCC_MAX_DEGREE + 4];
  const int n = ag_xcc_arc_params(span, centre, normal, radius, params);
  if (n == AG_XCC_NO_MEMORY) c.nomem = 1;
  for (int i = 0; i < n; i++) {
    const double u = params[i];
    double D[4][3];
    if (ag_xcc_eval(span, u, 0, D)) continue;
    AG_PT_CRV_HIT h;
    ag_xcc_pt_near(D[0], arc, &h);
    if (h.foot_found) ag_xcc_collect(&c, u, h.foot_t, D[0], h.foot_P, h.foot_d, h.foot_d);
  }
  collect_ends(&c, span, arc);
  const int st = ag_xcc_collect_end(&c, xcch);
  if (st) *status = st == 1 ? 3 : st;
}

/* ------------------------------------------------------------------------
 * Span loops
 * ------------------------------------------------------------------------ */
typedef void (*AG_XCC_WORKER)(AG_SPLINE *piece, AG_SPLINE *other, AG_XCC_HEADER *xcch,
                              int swap, int *status);

/* Visits the spans of X as Bezier pieces (X itself when it is one clamped
 * span) near the other side, handing each to pick's worker; *status 1 when
 * a worker reported trouble (AG_XCC_NO_MEMORY kept). */
static void span_loop(AG_SPLINE *X, AG_SPLINE *other, AG_XCC_HEADER *xcch, int swap,
                      AG_XCC_WORKER (*pick)(AG_SPLINE *), int *status) {
  const int dim = X->dim < other->dim ? X->dim : other->dim;
  AG_MMBOX *bx = ag_bs_box_calc(X), *bo = ag_bs_box_calc(other);
  if (bx && bo && !ag_box_overlap_tol(bx, bo, xcch->eps, dim)) return;
  AG_CNODE *cursor = X->node;
  const bool whole = X->n == 1 && ag_bs_ends_clamped(X);
  for (AG_CNODE *x = X->node0; x && x != X->noden; x = x->next) {
    if (*x->t == *x->next->t) continue;
    X->node = x;
    AG_SPLINE *piece = whole ? X : ag_bs_bez_span(X, nullptr);
    if (!piece) {
      *status = AG_XCC_NO_MEMORY;
      continue;
    }
    piece->ctype = X->ctype;
    piece->node = piece->node0;
    AG_MMBOX *bp = ag_bs_box_calc(piece);
    if (!bp || !bo || ag_box_overlap_tol(bp, bo, xcch->eps, dim)) {
      int st = 0;
      pick(piece)(piece, other, xcch, swap, &st);
      if (st) *status = st == AG_XCC_NO_MEMORY ? st : 1;
    }
    if (piece != X) ag_ret_bez(&piece);
  }
  X->node = cursor ? cursor : X->node0;
}

static AG_XCC_WORKER line_worker(AG_SPLINE *piece) {
  return piece->m == 1 && piece->rat == 0 ? ag_xcc_seg_seg : ag_xcc_span_line;
}
static AG_XCC_WORKER arc_worker(AG_SPLINE *) { return ag_xcc_span_arc; }

void ag_xcc_crv_line(AG_SPLINE *X, AG_SPLINE *L, AG_XCC_HEADER *xcch, int swap, int *status) {
  span_loop(X, L, xcch, swap, line_worker, status);
}

void ag_xcc_crv_arc(AG_SPLINE *X, AG_SPLINE *arc, AG_XCC_HEADER *xcch, int swap, int *status) {
  span_loop(X, arc, xcch, swap, arc_worker, status);
}

/* The circle's pieces each against the whole of X. */
static void arc_of_circle(AG_SPLINE *arc, AG_SPLINE *X, AG_XCC_HEADER *xcch, int swap,
                          int *status) {
  ag_xcc_crv_arc(X, arc, xcch, swap, status);
}
static AG_XCC_WORKER circle_worker(AG_SPLINE *) { return arc_of_circle; }

void ag_xcc_crv_circle(AG_SPLINE *X, AG_SPLINE *K, AG_XCC_HEADER *xcch, int swap,
                       int *status) {
  span_loop(K, X, xcch, swap, circle_worker, status);
}

/* ------------------------------------------------------------------------
 * Dispatch
 * ------------------------------------------------------------------------ */
static int spline_kind(const AG_SPLINE *bs) {
  if (bs->m == 1 && bs->n == 1 && bs->rat == 0) return AG_LINE;
  return bs->ctype;
}

int ag_xcc_eps2(AG_XCC_HEADER *xcch, int *status) {
  AG_SPLINE *A = xcch->crvA->bs ? xcch->crvA->bs : xcch->crvA->bs0;
  AG_SPLINE *B = xcch->crvB->bs ? xcch->crvB->bs : xcch->crvB->bs0;
  // The closed forms' work arrays hold spans up to AG_XCC_MAX_DEGREE; a
  // higher degree goes to the general path, whose solver needs none.
  if (!A || !B || A->m > AG_XCC_MAX_DEGREE || B->m > AG_XCC_MAX_DEGREE) return 0;
  const int ka = spline_kind(A), kb = spline_kind(B);
  int st = 0;
  if (ka == AG_LINE) {
    if (kb == AG_LINE) ag_xcc_seg_seg(A, B, xcch, 0, &st);
    else ag_xcc_crv_line(B, A, xcch, 1, &st);
  } else if (kb == AG_LINE) {
    ag_xcc_crv_line(A, B, xcch, 0, &st);
  } else if (ka == AG_CIRCLE) {
    ag_xcc_crv_circle(B, A, xcch, 1, &st);
  } else if (kb == AG_CIRCLE) {
    ag_xcc_crv_circle(A, B, xcch, 0, &st);
  } else {
    return 0;
  }
  if (st) *status = st == AG_XCC_NO_MEMORY ? st : 1;
  return 1;
}
