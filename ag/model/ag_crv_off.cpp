/* ag_crv_off.cpp: the offset of a planar curve by a distance within its
 * plane, built of lines and conic spans through exact offset points and
 * refined against the true offset, with corner arcs, the ring of segment
 * nodes that maps the offset to its source, and the sharpening of convex
 * corner arcs. */
#include <math.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_bez.h"
#include "ag/ag_constr.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_xfit.h"

namespace {

/* The settings of one offset: the record's values, the plane normal to
 * work with, and the source's dimension. */
struct OffCtx {
  AG_OFFCRV_REC *rec;
  int dim;
  int side;
  double normal[3];
  double d;    /* signed distance */
  double sgn;  /* its sign: the offset lies along sgn times the direction */
  double tol;
};

/* A point of the refinement with its weight at index dim. */
typedef double OffPt[4];

/* The interval record of the refinement. */
struct AG_OFF_IVAL {
  double ta, tm, tb;
  OffPt Pa, Ql, Sm, Qr, Pb;
  double Na[3], Nm[3], Nb[3];
};

/* A place on a spline: the span (its start node; null to locate t) and
 * the parameter. */
struct OffAt {
  AG_SPLINE *bs;
  AG_CNODE *node;
  double t;
};

}  // namespace

/* ------------------------------------------------------------------------
 * Records and the segment ring
 * ------------------------------------------------------------------------ */

AG_OFFCRV_REC *ag_bld_offcrv_rec(const double *normal, int side, double distance,
                                 double tolerance, AG_OFFSEG *segments) {
  AG_OFFCRV_REC *rec = (AG_OFFCRV_REC *)calloc(1, sizeof(AG_OFFCRV_REC));
  if (!rec) return nullptr;
  if (normal) {
    ag_v_copy(normal, rec->normal, 3);
    if (!ag_v_unit(rec->normal, 3)) rec->normal[0] = rec->normal[1] = rec->normal[2] = 0.0;
  }
  rec->side = side ? 1 : 0;
  rec->distance = distance;
  rec->tolerance = tolerance;
  rec->segments = segments;
  return rec;
}

void ag_db_offseg(AG_OFFSEG **node) {
  if (!node || !*node) return;
  AG_OFFSEG *x = *node;
  x->prev->next = x->next;
  x->next->prev = x->prev;
  free(x);
  *node = nullptr;
}

void ag_db_offseg_ring(AG_OFFSEG **ring) {
  if (!ring || !*ring) return;
  AG_OFFSEG *head = *ring;
  while (head->next != head) {
    AG_OFFSEG *x = head->next;
    ag_db_offseg(&x);
  }
  ag_db_offseg(&head);
  *ring = nullptr;
}

void ag_db_offcrv_rec(AG_OFFCRV_REC **rec) {
  if (!rec || !*rec) return;
  ag_db_offseg_ring(&(*rec)->segments);
  free(*rec);
  *rec = nullptr;
}

AG_OFFSEG *ag_bld_offseg(AG_OFFSEG *ring, int type, AG_SPLINE *src_a, AG_SPLINE *off_a,
                         double src_ta, double off_ta, AG_SPLINE *src_b, AG_SPLINE *off_b,
                         double src_tb, double off_tb) {
  AG_OFFSEG *x = (AG_OFFSEG *)calloc(1, sizeof(AG_OFFSEG));
  if (!x) return nullptr;
  x->type = type;
  x->src_a = src_a, x->off_a = off_a, x->src_ta = src_ta, x->off_ta = off_ta;
  x->src_b = src_b, x->off_b = off_b, x->src_tb = src_tb, x->off_tb = off_tb;
  if (!ring) {
    x->next = x->prev = x;
  } else {
    x->next = ring;
    x->prev = ring->prev;
    ring->prev->next = x;
    ring->prev = x;
  }
  return x;
}

/* ------------------------------------------------------------------------
 * Directions, points and evaluation
 * ------------------------------------------------------------------------ */

/* The unit offset direction of the tangent D (without the distance's
 * sign): 1; 0 when the direction is too short to normalise. */
static int off_dir(const OffCtx &c, const double *D, double *N) {
  double u[3] = {0.0, 0.0, 0.0};
  ag_v_perp(c.normal, c.side, D, u, c.dim);
  const double l = ag_v_len(u, c.dim);
  if (!(l >= ag_mach_eps_sqrt)) return 0;
  ag_v_scale(1.0 / l, u, N, c.dim);
  return 1;
}

/* The tangent belonging to the unit offset direction N. */
static void off_dir_back(const OffCtx &c, const double *N, double *T) {
  ag_v_perp(c.normal, !c.side, N, T, c.dim);
}

/* The offset point of P with tangent D; P itself when D has no
 * direction. */
static void off_point(const OffCtx &c, const double *P, const double *D, double *Q) {
  double N[3];
  if (!off_dir(c, D, N)) {
    ag_v_copy(P, Q, c.dim);
    return;
  }
  ag_v_add_s(P, c.d, N, Q, c.dim);
}

/* The Euclidean point of node x of bs into P (dim doubles); its weight. */
static double off_cp(const AG_SPLINE *bs, const AG_CNODE *x, double *P) {
  const int d = bs->dim;
  const double w = bs->rat ? x->Pw[d] : 1.0;
  for (int i = 0; i < d; i++) P[i] = bs->rat == -1 ? x->Pw[i] / w : x->Pw[i];
  return w;
}

/* Writes the Euclidean point P into node x of bs, keeping its weight. */
static void off_set_cp(AG_SPLINE *bs, AG_CNODE *x, const double *P) {
  const int d = bs->dim;
  const double w = bs->rat == -1 ? x->Pw[d] : 1.0;
  for (int i = 0; i < d; i++) x->Pw[i] = P[i] * w;
}

/* The last control node of a spline. */
static AG_CNODE *off_last_node(AG_SPLINE *bs) {
  AG_CNODE *x = bs->noden;
  for (int i = 1; i < bs->m; i++) x = x->next;
  return x;
}

/* Point and derivatives at a place, the spline's cursor left as it was:
 * 0, or non-zero when the evaluation fails. */
static int off_eval(const OffAt &at, double *P, double *D1, double *D2) {
  AG_SPLINE *bs = at.bs;
  AG_CNODE *keep = bs->node;
  if (at.node)
    bs->node = at.node;
  else
    ag_bs_find_node(at.t, bs);
  const int r = D2 ? ag_eval_bs_d2(at.t, bs, P, D1, D2) : ag_eval_bs_d1(at.t, bs, P, D1);
  bs->node = keep;
  return r;
}

/* The offset point of the curve point at a place (`ag_off_crv_pt`): 0, or
 * -1 when the evaluation fails. */
static int ag_off_crv_pt(const OffAt &at, const OffCtx &c, double *Q) {
  double P[3], D[3];
  if (off_eval(at, P, D, nullptr) != 0) return -1;
  off_point(c, P, D, Q);
  return 0;
}

/* The offset point of a span's first (end 0) or last (end 1) control
 * point along its end leg (`ag_off_span_end_pt`). */
static void ag_off_span_end_pt(AG_SPLINE *B, int end, const OffCtx &c, double *Q) {
  double P[3], R[3], D[3];
  if (!end) {
    off_cp(B, B->node0, P);
    off_cp(B, B->node0->next, R);
    ag_v_sub(R, P, D, c.dim);
  } else {
    AG_CNODE *x = off_last_node(B);
    off_cp(B, x, P);
    off_cp(B, x->prev, R);
    ag_v_sub(P, R, D, c.dim);
  }
  off_point(c, P, D, Q);
}

/* The signed curvature toward the offset side at a place (the curvature
 * vector against the unit direction in which the offset lies): 0 with
 * *k; -1 when the evaluation fails or the tangent has no length. */
static int off_curvature(const OffAt &at, const OffCtx &c, double *k, double *T) {
  double P[3], D1[3], D2[3], N[3];
  if (off_eval(at, P, D1, D2) != 0) return -1;
  const double s2 = ag_v_dot(D1, D1, c.dim);
  if (!(s2 >= ag_mach_eps_sq)) return -1;
  if (T) ag_v_scale(1.0 / sqrt(s2), D1, T, c.dim);
  if (!off_dir(c, D1, N)) return -1;
  // The curvature vector (D2 - (D2 . T) T) / |D1|^2 against N.
  *k = c.sgn * ag_v_dot(D2, N, c.dim) / s2;
  return 0;
}

/* Two points within the offset's point tolerance. */
static int off_same(const double *a, const double *b, int dim) {
  return ag_v_dist2(a, b, dim) <= AG_OFF_PT_TOL * AG_OFF_PT_TOL;
}

/* ------------------------------------------------------------------------
 * Spans
 * ------------------------------------------------------------------------ */

/* The apex of the tangent lines Q0 + s T0 and Q2 - u T2 (`ag_off_tan_apex`):
 * 1 when they meet well inside; otherwise the midpoint of Q0 and Q2 and
 * 0. */
static int ag_off_tan_apex(const double *Q0, const double *T0, const double *Q2,
                           const double *T2, int dim, double *X) {
  double D[3], su[2];
  ag_v_sub(Q2, Q0, D, dim);
  const double a = ag_v_dot(T0, T0, dim), b = ag_v_dot(T0, T2, dim), e = ag_v_dot(T2, T2, dim);
  if (ag_solve_2x2(su, a, b, ag_v_dot(D, T0, dim), b, e, ag_v_dot(D, T2, dim))) {
    // Q0 + s T0 = Q2 - u T2 gives s T0 + u T2 = D.
    const double s = su[0], u = su[1];
    if (s > AG_OFF_PT_TOL && u > AG_OFF_PT_TOL) {
      const double r = s / (s + u);
      if (r > 0.001 && r < 0.999) {
        ag_v_add_s(Q0, s, T0, X, dim);
        return 1;
      }
    }
  }
  ag_v_mid(Q0, Q2, X, dim);
  return 0;
}

/* The offset of one Bezier span as a one-span line or conic on the span's
 * parameters, its first control point Q0 when given
 * (`ag_off_span_first`, and `ag_off_span_append`'s span): null when a
 * direction cannot be had. */
static AG_SPLINE *off_span_build(AG_SPLINE *B, const OffCtx &c, const double *Q0_in,
                                 int *exact) {
  const int dim = c.dim, m = B->m;
  double t0 = *B->node0->t, t1 = *B->noden->t;
  double P0[3], P1[3], Pm[3], Pm1[3], T0[3], T1[3], N0[3], N1[3], Q0[3], Q2[3], Qm[3];
  *exact = 0;
  AG_CNODE *last = off_last_node(B);
  off_cp(B, B->node0, P0);
  off_cp(B, B->node0->next, P1);
  off_cp(B, last, Pm);
  off_cp(B, last->prev, Pm1);
  ag_v_sub(P1, P0, T0, dim);
  if (!ag_v_unit(T0, dim) || !off_dir(c, T0, N0)) return nullptr;
  if (Q0_in)
    ag_v_copy(Q0_in, Q0, dim);
  else
    ag_v_add_s(P0, c.d, N0, Q0, dim);
  if (m == 1) {
    ag_v_add_s(Pm, c.d, N0, Q2, dim);
    *exact = 1;
    return ag_bld_line_bs_t(t0, t1, Q0, Q2, dim);
  }
  ag_v_sub(Pm, Pm1, T1, dim);
  if (!ag_v_unit(T1, dim) || !off_dir(c, T1, N1)) return nullptr;
  ag_v_add_s(Pm, c.d, N1, Q2, dim);
  if (m == 2) {
    double A[3], Bp[3];
    ag_v_add_s(P1, c.d, N0, A, dim);
    ag_v_add_s(P1, c.d, N1, Bp, dim);
    if (off_same(A, Bp, dim)) {
      ag_v_mid(A, Bp, Qm, dim);
      *exact = 1;
    } else {
      ag_x_ln_ln(A, T0, Bp, T1, Qm, dim);
    }
  } else {
    ag_off_tan_apex(Q0, T0, Q2, T1, dim, Qm);
  }
  // The conic passes through the exact offset point at the middle.
  const double tm = 0.5 * (t0 + t1);
  double S[3], D[3], Nm[3], X[3];
  B->node = B->node0;
  if (ag_eval_bs_d1(tm, B, S, D) != 0 || !off_dir(c, D, Nm)) return nullptr;
  ag_v_add_s(S, c.d, Nm, X, dim);
  const double w = ag_conic_weight(Q0, Qm, Q2, X, c.normal, dim);
  AG_SPLINE *sp = ag_bld_conic_bs(Q0, Qm, Q2, w, &t0, &t1, dim, B->ctype == AG_CIRCLE ? AG_CIRCLE : 0);
  if (sp) sp->ctype = B->ctype == AG_CIRCLE ? AG_CIRCLE : 0;
  return sp;
}

/* Whether a circle spline's offset collapses into its centre
 * (`ag_off_arc_collapses`): its radius equals |distance| within the point
 * tolerance and it turns toward the side the offset lies on. */
static int ag_off_arc_collapses(AG_SPLINE *bs, const OffCtx &c) {
  if (!bs->node0 || !bs->node0->next || !bs->node0->next->next || bs->m < 2) return 0;
  const int dim = c.dim;
  double P0[3], P1[3], P2[3], a[3], b[3], e[3];
  const double w0 = off_cp(bs, bs->node0, P0), w1 = off_cp(bs, bs->node0->next, P1),
               w2 = off_cp(bs, bs->node0->next->next, P2);
  if (w1 == 0.0) return 0;
  const double chord2 = ag_v_dist2(P2, P0, dim);
  ag_v_sub(P1, P0, a, dim);
  ag_v_sub(P2, P1, b, dim);
  const double rho = sqrt(fabs(chord2 * w0 * w2 / (4.0 * w1 * w1) - ag_v_dot(a, b, dim)));
  if (!(fabs(rho - fabs(c.d)) < AG_OFF_PT_TOL)) return 0;
  ag_v_sub(b, a, e, dim);
  double turn;
  if (dim == 3) {
    double x[3];
    ag_v_cross(a, e, x);
    turn = ag_v_dot(c.normal, x, 3);
  } else {
    turn = a[0] * e[1] - a[1] * e[0];
  }
  if (c.side) turn = -turn;
  return c.sgn * turn > 0.0;
}

/* ------------------------------------------------------------------------
 * The segment ring
 * ------------------------------------------------------------------------ */

/* The type of a run starting at a place of the source. */
static int off_run_type(const OffAt &at, const OffCtx &c) {
  double k = 0.0;
  if (off_curvature(at, c, &k, nullptr) != 0 || k <= AG_OFF_CURV_TOL) return AG_OFFSEG_RUN;
  const double r = 1.0 / k, ad = fabs(c.d);
  if (ad - AG_OFF_CURV_TOL > r) return AG_OFFSEG_REVERSED;
  if (fabs(ad - r) <= AG_OFF_CURV_TOL) {
    OffAt after = at;
    after.t += AG_OFF_CURV_TOL;
    double k2 = 0.0;
    if (off_curvature(after, c, &k2, nullptr) == 0 && k2 > k) return AG_OFFSEG_REVERSED;
  }
  return AG_OFFSEG_RUN;
}

/* A run node for a new offset spline (`ag_off_span_seg`): 0, -1 when it
 * cannot be allocated. */
static int ag_off_span_seg(AG_OFFSEG *ring, int type, AG_SPLINE *src, AG_SPLINE *off, double t0,
                           double t1) {
  return ag_bld_offseg(ring, type, src, off, t0, t0, src, off, t1, t1) ? 0 : -1;
}

/* The ring's last node extended to a further span of the same type, else
 * a new node (`ag_off_span_seg_more`). */
static int ag_off_span_seg_more(AG_OFFSEG *ring, int type, AG_SPLINE *src, AG_SPLINE *off,
                                double t0, double t1) {
  AG_OFFSEG *L = ring->prev;
  if (L != ring && L->type == type) {
    L->src_b = src, L->off_b = off, L->src_tb = t1, L->off_tb = t1;
    return 0;
  }
  return ag_off_span_seg(ring, type, src, off, t0, t1);
}

/* The ring after a refined span was accepted on [ta, tb]
 * (`ag_off_refine_seg`): 0, -1 when a node cannot be allocated. */
static int off_seg_note(const OffCtx &c, AG_SPLINE *src, AG_SPLINE *off, double ta, double tb,
                        int rev_start, int agree_end);

static int ag_off_refine_seg(AG_SPLINE *piece, const AG_OFF_IVAL &iv, const OffCtx &c,
                             AG_SPLINE *src, AG_SPLINE *off) {
  const int dim = c.dim;
  double C0[3], C1[3], C2[3], a[3], b[3];
  off_cp(piece, piece->node0, C0);
  off_cp(piece, piece->node0->next, C1);
  off_cp(piece, off_last_node(piece), C2);
  ag_v_sub(C1, C0, a, dim);
  ag_v_sub(iv.Ql, iv.Pa, b, dim);
  const int rev_start = ag_v_dot(a, b, dim) < 0.0;
  ag_v_sub(C2, C1, a, dim);
  ag_v_sub(iv.Pb, iv.Qr, b, dim);
  const int agree_end = ag_v_dot(a, b, dim) >= 0.0;
  return off_seg_note(c, src, off, iv.ta, iv.tb, rev_start, agree_end);
}

/* The ring after a piece on [ta, tb] whose start runs against its source
 * (rev_start) or whose end runs with it (agree_end) was accepted: 0, -1
 * when a node cannot be allocated. */
static int off_seg_note(const OffCtx &c, AG_SPLINE *src, AG_SPLINE *off, double ta, double tb,
                        int rev_start, int agree_end) {
  AG_OFFSEG *ring = c.rec->segments, *L = ring->prev;
  AG_OFF_IVAL iv;
  iv.ta = ta;
  iv.tb = tb;
  int start_new = 0, type = AG_OFFSEG_RUN;
  if (L->type < 1) {
    start_new = !(rev_start && !agree_end);
  } else if (rev_start || !agree_end) {
    start_new = 1;
    type = AG_OFFSEG_REVERSED;
  }
  if (start_new && L != ring) {
    L->src_tb = L->off_tb = iv.ta;
    return ag_bld_offseg(ring, type, L->src_a, off, iv.ta, iv.ta, L->src_a, off, iv.tb, iv.tb)
               ? 0
               : -1;
  }
  if (start_new) return ag_off_span_seg(ring, type, src, off, iv.ta, iv.tb);
  L->src_b = src, L->off_b = off, L->src_tb = L->off_tb = iv.tb;
  return 0;
}

/* The corner node of the arc just appended to the result
 * (`ag_off_corner_seg`): 0, -1 when it cannot be allocated. */
static int ag_off_corner_seg(AG_CURVE *result, AG_SPLINE *B, double t, const OffCtx &c) {
  AG_SPLINE *arc = result->bs0->prev, *before = arc->prev;
  const int type =
      before != arc && ag_bs_legs_agree(before, arc) ? AG_OFFSEG_CONVEX : AG_OFFSEG_CONCAVE;
  AG_SPLINE *src = B;
  double ts = t;
  if (!(t >= *B->node0->t + ag_mach_eps)) {
    src = B->prev;
    ts = *src->noden->t;
  }
  const double a0 = *arc->node0->t, a1 = *arc->noden->t;
  return ag_bld_offseg(c.rec->segments, type, src, arc, ts, a0, src, arc, ts, a1) ? 0 : -1;
}

/* ------------------------------------------------------------------------
 * Corners
 * ------------------------------------------------------------------------ */

/* The arc of radius |distance| about the corner K from the offset end P0
 * to the next offset start P1, appended to the result
 * (`ag_off_corner_arc`): 0 built (or no result to build on), 1 when the
 * join fails. */
static int ag_off_corner_arc(const double *P0, const double *P1, const double *K, const OffAt &A,
                             const OffAt &B, AG_CURVE *result, const OffCtx &c) {
  if (!result) return 0;
  const int dim = c.dim;
  double M[3], V[3], u[3], Q[3];
  ag_v_mid(P0, P1, M, dim);
  ag_v_sub(M, K, V, dim);
  const double lv = ag_v_len(V, dim);
  if (lv >= AG_OFF_CURV_TOL) {
    ag_v_scale(1.0 / lv, V, u, dim);
  } else {
    // A cusp: the offsets leave opposite ways; the side curving more
    // toward the offset names the direction.
    double kA = 0.0, kB = 0.0, TA[3], TB[3];
    if (off_curvature(A, c, &kA, TA) != 0 || off_curvature(B, c, &kB, TB) != 0) return 1;
    ag_v_copy(kA + kB >= 0.0 ? TA : TB, u, dim);
  }
  ag_v_add_s(K, fabs(c.d), u, Q, dim);
  int st = 0;
  AG_SPLINE *arc = ag_bs_circle_bld(P0, Q, P1, dim, &st);
  if (!arc || st != 0) {
    ag_db_bs(&arc);
    return 1;
  }
  ag_crv_add_bs(result, arc);
  return 0;
}

/* ------------------------------------------------------------------------
 * Refinement
 * ------------------------------------------------------------------------ */

/* The middle of a record of a degree-2 source whose middle control point
 * is P1 (`ag_off_quad_halve`): 0, or 1 when its direction fails. */
static int ag_off_quad_halve(AG_OFF_IVAL &iv, const double *P1, int rat, const OffCtx &c) {
  const int dim = c.dim;
  double s = 0.5;
  if (rat) {
    const double a = sqrt(fabs(iv.Pa[dim])), b = sqrt(fabs(iv.Pb[dim]));
    if (a + b > 0.0) s = a / (a + b);
  }
  iv.tm = iv.ta + s * (iv.tb - iv.ta);
  ag_v_comb_rat(s, 1.0 - s, iv.Pa, P1, iv.Ql, rat, dim);
  ag_v_comb_rat(s, 1.0 - s, P1, iv.Pb, iv.Qr, rat, dim);
  ag_v_comb_rat(s, 1.0 - s, iv.Ql, iv.Qr, iv.Sm, rat, dim);
  if (!rat) iv.Ql[dim] = iv.Qr[dim] = iv.Sm[dim] = 1.0;
  double D[3];
  ag_v_sub(iv.Qr, iv.Ql, D, dim);
  return off_dir(c, D, iv.Nm) ? 0 : 1;
}

/* The middle of a record of a cubic source by evaluation
 * (`ag_off_cubic_halve`): 0, or 1 when the evaluation or a direction
 * fails. */
static int ag_off_cubic_halve(AG_OFF_IVAL &iv, AG_SPLINE *src, const OffCtx &c) {
  const int dim = c.dim;
  iv.tm = 0.5 * (iv.ta + iv.tb);
  double D[3], Tm[3], Ta[3], Tb[3];
  src->node = src->node0;
  if (ag_eval_bs_d1(iv.tm, src, iv.Sm, D) != 0) return 1;
  ag_v_copy(D, Tm, dim);
  if (!ag_v_unit(Tm, dim) || !off_dir(c, Tm, iv.Nm)) return 1;
  off_dir_back(c, iv.Na, Ta);
  off_dir_back(c, iv.Nb, Tb);
  ag_off_tan_apex(iv.Pa, Ta, iv.Sm, Tm, dim, iv.Ql);
  ag_off_tan_apex(iv.Sm, Tm, iv.Pb, Tb, dim, iv.Qr);
  iv.Ql[dim] = iv.Qr[dim] = iv.Sm[dim] = 1.0;
  return 0;
}

/* The two halves of a record, sharing its values (`ag_off_halves` with
 * `ag_off_half_slots`: each half owns its middle). */
static void ag_off_halves(const AG_OFF_IVAL &iv, AG_OFF_IVAL &L, AG_OFF_IVAL &R, int dim) {
  const int w = dim + 1;
  L.ta = iv.ta, L.tb = iv.tm, R.ta = iv.tm, R.tb = iv.tb;
  ag_v_copy(iv.Pa, L.Pa, w);
  ag_v_copy(iv.Sm, L.Pb, w);
  ag_v_copy(iv.Sm, R.Pa, w);
  ag_v_copy(iv.Pb, R.Pb, w);
  ag_v_copy(iv.Na, L.Na, dim);
  ag_v_copy(iv.Nm, L.Nb, dim);
  ag_v_copy(iv.Nm, R.Na, dim);
  ag_v_copy(iv.Nb, R.Nb, dim);
}

/* The middle of a half by the source's halving step: 0 or non-zero. */
static int off_halve(AG_OFF_IVAL &h, const double *mid_cp, AG_SPLINE *src, const OffCtx &c) {
  return src->m == 2 ? ag_off_quad_halve(h, mid_cp, src->rat != 0, c)
                     : ag_off_cubic_halve(h, src, c);
}

/* The foot of X on the offset span along T from the parameter p
 * (`ag_off_foot_newton`): the steps taken (at least 1) with the span's
 * point there in F, 0 when it does not converge. */
static int ag_off_foot_newton(AG_SPLINE *sp, double p, const double *X, const double *T,
                              double tol, int dim, double *F) {
  const double t0 = *sp->node0->t, t1 = *sp->noden->t;
  if (!(p >= t0 && p <= t1)) return 0;
  sp->node = sp->node0;
  for (int step = 1; step <= AG_OFF_FOOT_STEPS; step++) {
    double D[3], V[3];
    if (ag_eval_bs_d1(p, sp, F, D) != 0) return 0;
    ag_v_sub(X, F, V, dim);
    const double e = ag_v_dot(V, T, dim);
    if (fabs(e) < tol) return step;
    const double dd = ag_v_dot(D, T, dim);
    if (fabs(dd) < ag_mach_eps_sqrt) return 0;
    p = ag_clamp(p + e / dd, t0, t1);
  }
  return 0;
}

/* Whether the offset span passes at the middles of the record and of its
 * halves (`ag_off_span_ok`). */
static int ag_off_span_ok(AG_SPLINE *sp, const AG_OFF_IVAL *samples[3], const OffCtx &c) {
  const int dim = c.dim;
  for (int i = 0; i < 3; i++) {
    const AG_OFF_IVAL &s = *samples[i];
    double X[3], T[3], F[3];
    ag_v_add_s(s.Sm, c.d, s.Nm, X, dim);
    off_dir_back(c, s.Nm, T);
    if (!ag_off_foot_newton(sp, s.tm, X, T, AG_OFF_FOOT_FRAC * c.tol, dim, F)) return 0;
    if (ag_v_dist(F, X, dim) > AG_OFF_OK_FRAC * c.tol) return 0;
  }
  return 1;
}

/* The corner control point of a half: the meeting point of the offset
 * tangent lines through Q + d Na and Q + d Nb, or their midpoint when
 * they coincide. */
static void off_half_apex(const double *Q, const double *Na, const double *Nb, const OffCtx &c,
                          double *C) {
  const int dim = c.dim;
  double A[3], B[3], Ta[3], Tb[3];
  ag_v_add_s(Q, c.d, Na, A, dim);
  ag_v_add_s(Q, c.d, Nb, B, dim);
  if (off_same(A, B, dim)) {
    ag_v_mid(A, B, C, dim);
    return;
  }
  off_dir_back(c, Na, Ta);
  off_dir_back(c, Nb, Tb);
  ag_x_ln_ln(A, Ta, B, Tb, C, dim);
}

/* The offset span split at the record's middle into two conics through
 * the exact offset points (`ag_off_span_split`): 0 with both halves, -1
 * when one cannot be built. */
static int ag_off_span_split(AG_SPLINE *sp, const AG_OFF_IVAL &iv, const AG_OFF_IVAL &L,
                             const AG_OFF_IVAL &R, const OffCtx &c, AG_SPLINE **left,
                             AG_SPLINE **right) {
  const int dim = c.dim;
  double C0[3], C1[3], C2[3], C3[3], C4[3], Xl[3], Xr[3];
  off_cp(sp, sp->node0, C0);
  off_cp(sp, off_last_node(sp), C4);
  off_half_apex(iv.Ql, iv.Na, iv.Nm, c, C1);
  ag_v_add_s(iv.Sm, c.d, iv.Nm, C2, dim);
  off_half_apex(iv.Qr, iv.Nm, iv.Nb, c, C3);
  ag_v_add_s(L.Sm, c.d, L.Nm, Xl, dim);
  ag_v_add_s(R.Sm, c.d, R.Nm, Xr, dim);
  const double w1 = ag_conic_weight(C0, C1, C2, Xl, c.normal, dim);
  const double w3 = ag_conic_weight(C2, C3, C4, Xr, c.normal, dim);
  double ta = iv.ta, tm = iv.tm, tb = iv.tb;
  *left = ag_bld_conic_bs(C0, C1, C2, w1, &ta, &tm, dim, sp->ctype);
  *right = ag_bld_conic_bs(C2, C3, C4, w3, &tm, &tb, dim, sp->ctype);
  if (!*left || !*right) {
    ag_db_bs(left);
    ag_db_bs(right);
    return -1;
  }
  return 0;
}

/* Work of one span's refinement: the accepted pieces in order, and what
 * the ring needs. */
struct OffRefine {
  const OffCtx *c;
  AG_SPLINE *src;     /* the source span as a one-span Bezier */
  AG_SPLINE *src_bs;  /* the source spline, for the ring */
  AG_SPLINE *mark;    /* the offset spline's stand-in in the ring */
  AG_SPLINE *pieces;  /* ring of accepted pieces, or null */
  double range;
};

static void off_take_piece(OffRefine &r, AG_SPLINE *p) {
  if (!r.pieces) {
    p->next = p->prev = p;
    r.pieces = p;
    return;
  }
  p->next = r.pieces;
  p->prev = r.pieces->prev;
  r.pieces->prev->next = p;
  r.pieces->prev = p;
}

/* The recursive step (`ag_off_refine_quad`, `ag_off_refine_cubic`) on a
 * standalone offset span and its record: 0, or 4 when a half fails.  The
 * span is taken over (kept as a piece or deleted). */
static int off_refine_rec(OffRefine &r, AG_SPLINE *sp, const AG_OFF_IVAL &iv, int depth) {
  const OffCtx &c = *r.c;
  AG_OFF_IVAL L, R;
  ag_off_halves(iv, L, R, c.dim);
  if (off_halve(L, iv.Ql, r.src, c) != 0 || off_halve(R, iv.Qr, r.src, c) != 0) {
    ag_db_bs(&sp);
    return 4;
  }
  const AG_OFF_IVAL *samples[3] = {&iv, &L, &R};
  if (ag_off_span_ok(sp, samples, c)) {
    if (ag_off_refine_seg(sp, iv, c, r.src_bs, r.mark) != 0) {
      ag_db_bs(&sp);
      return 4;
    }
    off_take_piece(r, sp);
    return 0;
  }
  // The bound on the halvings: a span that will not settle is a failure,
  // not an endless descent.
  if (depth >= AG_OFF_MAX_HALVINGS || iv.tb - iv.ta < AG_OFF_MIN_IVAL * r.range) {
    ag_db_bs(&sp);
    return 4;
  }
  AG_SPLINE *left = nullptr, *right = nullptr;
  const int st = ag_off_span_split(sp, iv, L, R, c, &left, &right);
  ag_db_bs(&sp);
  if (st != 0) return 4;
  if (off_refine_rec(r, left, L, depth + 1) != 0) {
    ag_db_bs(&right);
    return 4;
  }
  return off_refine_rec(r, right, R, depth + 1);
}

static int ag_off_refine_quad(OffRefine &r, AG_SPLINE *sp, const AG_OFF_IVAL &iv) {
  return off_refine_rec(r, sp, iv, 0);
}

static int ag_off_refine_cubic(OffRefine &r, AG_SPLINE *sp, const AG_OFF_IVAL &iv) {
  return off_refine_rec(r, sp, iv, 0);
}

/* Refines the offset span sp of the source span src until it lies within
 * 0.8 times the tolerance of the true offset (`ag_off_span_refine`): 0
 * with the pieces in r.pieces (sp itself or the pieces it was split
 * into); 1 for a source degree above 3 (error hook 1263) or a failed
 * cubic halving, 2 for an end leg without direction, 3 for a failed
 * quadratic halving, 4 for a failed recursion.  sp is taken over. */
static int ag_off_span_refine(OffRefine &r, AG_SPLINE *sp) {
  const OffCtx &c = *r.c;
  AG_SPLINE *src = r.src;
  const int dim = c.dim;
  if (src->m > 3) {
    int hook_status = 0;
    ag_error_hook(AG_OFF_ROUTINE_DEGREE, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, &hook_status);
    ag_db_bs(&sp);
    return 1;
  }
  if (src->m == 1) {
    off_take_piece(r, sp);
    return 0;
  }
  AG_OFF_IVAL iv;
  iv.ta = *src->node0->t;
  iv.tb = *src->noden->t;
  r.range = iv.tb - iv.ta;
  AG_CNODE *last = off_last_node(src);
  double P1[4], D[3], R1[3];
  iv.Pa[dim] = off_cp(src, src->node0, iv.Pa);
  iv.Pb[dim] = off_cp(src, last, iv.Pb);
  off_cp(src, src->node0->next, R1);
  ag_v_sub(R1, iv.Pa, D, dim);
  int ok = off_dir(c, D, iv.Na);
  off_cp(src, last->prev, R1);
  ag_v_sub(iv.Pb, R1, D, dim);
  ok = ok && off_dir(c, D, iv.Nb);
  if (!ok) {
    ag_db_bs(&sp);
    return 2;
  }
  if (src->m == 2) {
    P1[dim] = off_cp(src, src->node0->next, P1);
    if (ag_off_quad_halve(iv, P1, src->rat != 0, c) != 0) {
      ag_db_bs(&sp);
      return 3;
    }
    return ag_off_refine_quad(r, sp, iv);
  }
  if (ag_off_cubic_halve(iv, src, c) != 0) {
    ag_db_bs(&sp);
    return 1;
  }
  return ag_off_refine_cubic(r, sp, iv);
}

/* ------------------------------------------------------------------------
 * Fitted pieces of the true offset
 *
 * Where the record asks for it (fit_tol), a freeform span's offset is made
 * of polynomial pieces of degree 7, each the Hermite interpolant of the
 * true offset O(t) = C(t) + d N(t) on its interval: point and first three
 * derivatives at both ends, from the Taylor coefficients of O (the
 * source's derivatives through square root and division of series).  A
 * piece off the true offset by more than fit_tol at its quarter points is
 * halved; the error falls by 2^8 a halving.
 * ------------------------------------------------------------------------ */

namespace {
/* The true offset at t: the Taylor coefficients O^(k)(t) / k! (k = 0..3)
 * and the source's derivative there. */
struct OffJet {
  double t;
  double o[4][3];
  double D[3];
};

struct OffFit {
  const OffCtx *c;
  OffRefine *r;
  AG_SPLINE *src; /* the source span as a one-span Bezier */
  double tol;
};
}  // namespace

/* The jet of the true offset at t on the span src: 0, or -1 when the span
 * cannot be evaluated or has no direction there. */
static int off_fit_jet(AG_SPLINE *src, const OffCtx &c, double t, OffJet *J) {
  const int dim = c.dim;
  double C[5][3] = {{0.0}}, *out[5] = {C[0], C[1], C[2], C[3], C[4]};
  src->node = src->node0;
  if (ag_eval_bs_core(t, 4, src, out) != 0) return -1;
  // Taylor coefficients of C (c_k = C^(k) / k!), of C' (p_k = (k + 1)
  // c_(k+1)) and of its offset direction u = perp(C').
  const double fact[5] = {1.0, 1.0, 2.0, 6.0, 24.0};
  double p[4][3] = {{0.0}}, u[4][3] = {{0.0}}, q[4], rr[4], n[4][3];
  for (int k = 0; k < 4; k++) {
    for (int i = 0; i < dim; i++) p[k][i] = (k + 1) * C[k + 1][i] / fact[k + 1];
    ag_v_perp(c.normal, c.side, p[k], u[k], dim);
  }
  for (int k = 0; k < 4; k++) {
    q[k] = 0.0;
    for (int i = 0; i <= k; i++) q[k] += ag_v_dot(u[i], u[k - i], dim);
  }
  if (!(q[0] > 0.0)) return -1;
  // r = sqrt(q) and n = u / r, as series.
  rr[0] = sqrt(q[0]);
  if (!(rr[0] >= ag_mach_eps_sqrt * (fabs(C[1][0]) + fabs(C[1][1]) + fabs(C[1][dim - 1]))))
    return -1;
  for (int k = 1; k < 4; k++) {
    double s = q[k];
    for (int i = 1; i < k; i++) s -= rr[i] * rr[k - i];
    rr[k] = s / (2.0 * rr[0]);
  }
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < dim; i++) {
      double s = u[k][i];
      for (int j = 1; j <= k; j++) s -= rr[j] * n[k - j][i];
      n[k][i] = s / rr[0];
    }
  J->t = t;
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < dim; i++) J->o[k][i] = C[k][i] / fact[k] + c.d * n[k][i];
  ag_v_copy(C[1], J->D, dim);
  return 0;
}

/* The control points of the piece between the jets A and B, its first
 * point P0 (the previous piece's end). */
static void off_fit_cps(const OffJet &A, const OffJet &B, const double *P0, int dim,
                        double P[AG_OFF_FIT_DEGREE + 1][3]) {
  // P_i = sum over k <= i of C(i, k) / C(7, k) h^k o_k, from either end
  // (h negative from the far end).
  static const double w[4][4] = {{1.0, 0.0, 0.0, 0.0},
                                 {1.0, 1.0 / 7.0, 0.0, 0.0},
                                 {1.0, 2.0 / 7.0, 1.0 / 21.0, 0.0},
                                 {1.0, 3.0 / 7.0, 1.0 / 7.0, 1.0 / 35.0}};
  const double h = B.t - A.t;
  for (int i = 0; i < 4; i++)
    for (int e = 0; e < 2; e++) {
      const OffJet &J = e ? B : A;
      const double he = e ? -h : h;
      double *X = P[e ? AG_OFF_FIT_DEGREE - i : i];
      for (int m = 0; m < dim; m++) {
        double hk = 1.0, s = 0.0;
        for (int k = 0; k <= i; k++, hk *= he) s += w[i][k] * hk * J.o[k][m];
        X[m] = s;
      }
    }
  if (P0) ag_v_copy(P0, P[0], dim);
}

/* The piece's point at s in [0, 1] by de Casteljau's steps. */
static void off_fit_eval(const double P[AG_OFF_FIT_DEGREE + 1][3], double s, int dim, double *X) {
  double Q[AG_OFF_FIT_DEGREE + 1][3];
  for (int i = 0; i <= AG_OFF_FIT_DEGREE; i++) ag_v_copy(P[i], Q[i], dim);
  for (int r = 1; r <= AG_OFF_FIT_DEGREE; r++)
    for (int i = 0; i <= AG_OFF_FIT_DEGREE - r; i++)
      for (int m = 0; m < dim; m++) Q[i][m] += s * (Q[i + 1][m] - Q[i][m]);
  ag_v_copy(Q[0], X, dim);
}

/* The piece between A and B starting at P0, halved until it keeps to the
 * true offset: 0 with the pieces taken in order, -1 when the span cannot
 * be evaluated or the halvings run out. */
static int off_fit_rec(OffFit &f, const OffJet &A, const OffJet &B, const double *P0, int depth,
                       double parent_err) {
  const OffCtx &c = *f.c;
  const int dim = c.dim;
  double P[AG_OFF_FIT_DEGREE + 1][3];
  off_fit_cps(A, B, P0, dim, P);
  double err = 0.0;
  static const double kQuarters[3] = {0.5, 0.25, 0.75};
  for (double s : kQuarters) {
    double S[3], D[3], X[3], H[3];
    f.src->node = f.src->node0;
    if (ag_eval_bs_d1(A.t + s * (B.t - A.t), f.src, S, D) != 0) return -1;
    off_point(c, S, D, X);
    off_fit_eval(P, s, dim, H);
    err = fmax(err, ag_v_dist(X, H, dim));
  }
  // A halving that no longer cuts the error by far more than half has
  // reached the rounding of the evaluations: the refinement's own
  // tolerance then decides.
  const int floor = depth > 0 && !(err < parent_err / 16.0);
  if (!(err <= f.tol) && !(floor && err <= c.tol)) {
    if (depth < AG_OFF_FIT_HALVINGS) {
      OffJet M;
      if (off_fit_jet(f.src, c, 0.5 * (A.t + B.t), &M) != 0) return -1;
      if (off_fit_rec(f, A, M, P0, depth + 1, err) != 0) return -1;
      double E[3];
      AG_SPLINE *last = f.r->pieces->prev;
      off_cp(last, off_last_node(last), E);
      return off_fit_rec(f, M, B, E, depth + 1, err);
    }
    // At the last halving rounding may keep it above a tolerance near the
    // machine's: the refinement's own tolerance still holds it.
    if (!(err <= c.tol)) return -1;
  }
  AG_SPLINE *piece = ag_bld_bs_kn(dim, nullptr, nullptr, 0, AG_OFF_FIT_DEGREE, 1, 0, 0, 1);
  if (!piece) return -1;
  *piece->node0->t = A.t;
  *piece->noden->t = B.t;
  AG_CNODE *x = piece->node0;
  for (int i = 0; i <= AG_OFF_FIT_DEGREE; i++, x = x->next) ag_v_copy(P[i], x->Pw, dim);
  ag_bs_changed(piece);
  // Runs where the offset turns against its source (the distance beyond
  // the radius of curvature) are reversed in the ring.
  const int rev_start = ag_v_dot(A.o[1], A.D, dim) < 0.0;
  const int agree_end = ag_v_dot(B.o[1], B.D, dim) >= 0.0;
  if (off_seg_note(c, f.r->src_bs, f.r->mark, A.t, B.t, rev_start, agree_end) != 0) {
    ag_db_bs(&piece);
    return -1;
  }
  off_take_piece(*f.r, piece);
  return 0;
}

/* 1 when the one-span Bezier B is a circular arc (flagged, or a rational
 * quadratic with equal legs whose middle weight is the cosine of half
 * their turn), whose offset the conic is exactly. */
static int off_span_is_arc(AG_SPLINE *B) {
  if (B->ctype == AG_CIRCLE) return 1;
  if (B->m != 2 || !B->rat) return 0;
  const int dim = B->dim;
  double P[3][3], w[3];
  AG_CNODE *x = B->node0;
  for (int i = 0; i < 3; i++, x = x->next) w[i] = off_cp(B, x, P[i]);
  if (!(w[0] > 0.0) || !(w[2] > 0.0)) return 0;
  double a[3], b[3];
  ag_v_sub(P[1], P[0], a, dim);
  ag_v_sub(P[2], P[1], b, dim);
  const double la = ag_v_len(a, dim), lb = ag_v_len(b, dim);
  if (!(la > 0.0) || !(lb > 0.0) || fabs(la - lb) > 1e-12 * (la + lb)) return 0;
  const double cos2 = ag_v_dot(a, b, dim) / (la * lb);
  const double cos1 = sqrt(fmax(0.0, 0.5 * (1.0 + cos2)));
  return fabs(w[1] / sqrt(w[0] * w[2]) - cos1) <= 1e-12;
}

/* The first piece of a ring of pieces, taken out of it as a ring of its
 * own; *ring moves to the next piece, null when it was the last. */
static AG_SPLINE *off_take_piece(AG_SPLINE **ring) {
  AG_SPLINE *p = *ring;
  *ring = p->next == p ? nullptr : p->next;
  p->prev->next = p->next;
  p->next->prev = p->prev;
  p->next = p->prev = p;
  return p;
}

/* The fitted offset of the source span r.src, its first point P0 when
 * given: 0 with the pieces in r.pieces; -1 (nothing kept) when it cannot
 * be had, and the ring as it was. */
static int off_fit_span(OffRefine &r, const double *P0) {
  const OffCtx &c = *r.c;
  AG_OFFSEG *ring = c.rec->segments;
  AG_OFFSEG *tail = ring->prev;
  const AG_OFFSEG keep = *tail;
  OffFit f = {&c, &r, r.src, c.rec->fit_tol};
  OffJet A, B;
  int st = off_fit_jet(r.src, c, *r.src->node0->t, &A);
  if (st == 0) st = off_fit_jet(r.src, c, *r.src->noden->t, &B);
  if (st == 0) st = off_fit_rec(f, A, B, P0, 0, 0.0);
  if (st == 0) return 0;
  while (r.pieces) {
    AG_SPLINE *p = off_take_piece(&r.pieces);
    ag_db_bs(&p);
  }
  // The nodes this span added go, and the one it extended is restored.
  while (ring->prev != tail) {
    AG_OFFSEG *x = ring->prev;
    ag_db_offseg(&x);
  }
  AG_OFFSEG *next = tail->next, *prev = tail->prev;
  *tail = keep;
  tail->next = next;
  tail->prev = prev;
  return -1;
}

/* ------------------------------------------------------------------------
 * One spline
 * ------------------------------------------------------------------------ */

/* The state of one spline's offset. */
struct OffSpline {
  const OffCtx *c;
  AG_SPLINE *bs;     /* the source spline */
  AG_CURVE *out;     /* its offset, form -1 */
  AG_SPLINE *os;     /* the offset spline being built, or null */
  double prev_end[3];
};

/* Closes the offset spline being built into the result. */
static void off_close_os(OffSpline &s) {
  if (!s.os) return;
  ag_bs_changed(s.os);
  ag_bs_set_ctype(s.os);
  ag_crv_add_bs(s.out, s.os);
  s.os = nullptr;
}

/* Points the ring's newest nodes from the stand-in at the real offset
 * spline. */
static void off_patch_ring(AG_OFFSEG *ring, AG_SPLINE *mark, AG_SPLINE *os) {
  for (AG_OFFSEG *x = ring->prev; x != ring; x = x->prev) {
    if (x->off_a != mark && x->off_b != mark) break;
    if (x->off_a == mark) x->off_a = os;
    if (x->off_b == mark) x->off_b = os;
  }
}

/* Offsets one Bezier part of a span and appends it to the spline being
 * built (steps 6 to 8): 0, or the spline's status (1 construction, 3
 * refinement). */
static int off_span_part(OffSpline &s, AG_SPLINE *B) {
  const OffCtx &c = *s.c;
  int exact = 0;
  double Q0[3];
  if (s.os) off_cp(s.os, off_last_node(s.os), Q0);
  AG_SPLINE *sp = off_span_build(B, c, s.os ? Q0 : nullptr, &exact);
  if (!sp) return 1;
  const double t0 = *B->node0->t, t1 = *B->noden->t;
  const OffAt start = {B, B->node0, t0};
  const int type = off_run_type(start, c);
  AG_SPLINE *mark = sp;
  const int seg = s.os ? ag_off_span_seg_more(c.rec->segments, type, s.bs, mark, t0, t1)
                       : ag_off_span_seg(c.rec->segments, type, s.bs, mark, t0, t1);
  if (seg != 0) {
    ag_db_bs(&sp);
    return 1;
  }
  OffRefine r = {&c, B, s.bs, mark, nullptr, 0.0};
  if (exact) {
    off_take_piece(r, sp);
  } else if (c.rec->fit_tol > 0.0 && B->m >= 2 && !off_span_is_arc(B) &&
             off_fit_span(r, s.os ? Q0 : nullptr) == 0) {
    // Fitted pieces of the true offset (an arc's offset stays an arc).
  } else {
    // The stand-in stays alive until the ring is patched, so that no new
    // spline can take its address meanwhile.
    AG_SPLINE *work = (AG_SPLINE *)ag_bs_copy_method(sp);
    if (!work) {
      ag_db_bs(&sp);
      return 1;
    }
    if (ag_off_span_refine(r, work) != 0) {
      ag_db_bs(&sp);
      while (r.pieces) {
        AG_SPLINE *p = r.pieces;
        r.pieces = p->next == p ? nullptr : p->next;
        ag_db_bs(&p);
      }
      return 3;
    }
  }
  while (r.pieces) {
    AG_SPLINE *p = off_take_piece(&r.pieces);
    // Fitted pieces and exact conics or lines do not share a spline.
    if (s.os && (s.os->m != p->m || (s.os->rat != 0) != (p->rat != 0))) off_close_os(s);
    if (!s.os)
      s.os = p;
    else
      ag_bs_append(s.os, &p);
  }
  off_patch_ring(c.rec->segments, mark, s.os);
  if (!exact) ag_db_bs(&sp);
  off_cp(s.os, off_last_node(s.os), s.prev_end);
  return 0;
}

/* The offset of one spline (`ag_bs_off`): a new curve of form -1 (empty
 * for a collapsing circle), or null with *status 1 to 5 (span
 * construction, kink corner, refinement, inflection split, span form). */
static AG_CURVE *ag_bs_off(AG_SPLINE *bs, const OffCtx &c, int *status) {
  *status = 0;
  OffSpline s = {&c, bs, ag_bld_crv(c.dim), nullptr, {0.0, 0.0, 0.0}};
  if (!s.out) {
    *status = 1;
    return nullptr;
  }
  s.out->form = -1;
  if (bs->ctype == AG_CIRCLE && ag_off_arc_collapses(bs, c)) return s.out;
  AG_CNODE *keep = bs->node;
  const OffAt first = {bs, nullptr, *bs->node0->t};
  AG_SPLINE *B = ag_get_bez(bs->m, bs->rat, bs->ctype, bs->dim);
  if (!B || ag_off_crv_pt(first, c, s.prev_end) != 0) {
    *status = B ? 5 : 1;
    ag_ret_bez(&B);
    ag_db_crv(&s.out);
    return nullptr;
  }
  AG_CNODE *prev_span = nullptr;
  int st = 0;
  for (AG_CNODE *x = bs->node0; x != bs->noden && st == 0; x = x->next) {
    if (x->t == x->next->t || *x->t == *x->next->t) continue;
    bs->node = x;
    if (!ag_bs_bez_span(bs, B)) {
      st = 5;
      break;
    }
    double start[3], K[3];
    ag_off_span_end_pt(B, 0, c, start);
    if (!off_same(start, s.prev_end, c.dim)) {
      // A kink inside the spline: the offset spline ends here and an arc
      // about the knot's point joins the next one.
      off_close_os(s);
      off_cp(B, B->node0, K);
      const double knot = *x->t;
      const OffAt A = {bs, prev_span ? prev_span : x, knot - ag_mach_eps};
      const OffAt Bn = {bs, x, knot + ag_mach_eps};
      if (ag_off_corner_arc(s.prev_end, start, K, A, Bn, s.out, c) == 0) {
        if (s.out->bs0 && ag_off_corner_seg(s.out, bs, knot, c) != 0) st = 1;
      } else if (ag_v_dist(s.prev_end, start, c.dim) >= AG_OFF_WELD_GAP) {
        st = 2;
      }
      if (st) break;
    }
    // A cubic turning both ways is offset in two parts at its inflection.
    double Pi[3], ti = 0.0, E[3];
    const double n2[3] = {0.0, 0.0, 1.0};
    int split = 0;
    if (bs->m >= 3 && ag_bez_inflection(B, c.dim == 3 ? c.normal : n2, Pi, &ti) == 1) {
      off_cp(B, B->node0, K);
      off_cp(B, off_last_node(B), E);
      split = !off_same(Pi, K, c.dim) && !off_same(Pi, E, c.dim);
    }
    if (!split) {
      st = off_span_part(s, B);
    } else {
      int e1 = 0, e2 = 0;
      AG_SPLINE *B1 = ag_bs_pow_to_bez(bs, *x->t, ti, nullptr, &e1);
      AG_SPLINE *B2 = ag_bs_pow_to_bez(bs, ti, *x->next->t, nullptr, &e2);
      if (!B1 || !B2) {
        st = 4;
      } else {
        st = off_span_part(s, B1);
        if (st == 0) st = off_span_part(s, B2);
      }
      ag_ret_bez(&B1);
      ag_ret_bez(&B2);
    }
    prev_span = x;
  }
  ag_ret_bez(&B);
  bs->node = keep;
  if (st == 0) {
    off_close_os(s);
    return s.out;
  }
  ag_db_bs(&s.os);
  ag_db_crv(&s.out);
  *status = st;
  return nullptr;
}

/* ------------------------------------------------------------------------
 * The curve
 * ------------------------------------------------------------------------ */

/* Fails an offset: the result and the ring freed, null with the status. */
static AG_CURVE *off_fail(AG_CURVE **result, AG_OFFCRV_REC *rec, int *status, int code) {
  ag_db_crv(result);
  ag_db_offseg_ring(&rec->segments);
  if (status) *status = code;
  return nullptr;
}

AG_CURVE *ag_crv_off(AG_CURVE *crv, AG_OFFCRV_REC *rec, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (!rec) {
    *status = 2;
    return nullptr;
  }
  AG_CURVE *result = nullptr;
  if (!crv || !crv->bs0 || crv->nbs < 1 || (crv->dim != 2 && crv->dim != 3))
    return off_fail(&result, rec, status, 2);
  OffCtx c;
  c.rec = rec;
  c.dim = crv->dim;
  c.side = rec->side ? 1 : 0;
  c.d = rec->distance;
  c.sgn = rec->distance < 0.0 ? -1.0 : 1.0;
  c.tol = rec->tolerance;
  if (!(c.tol > 0.0)) ag_tol_dist(&c.tol);
  ag_v_copy(rec->normal, c.normal, 3);
  if (c.dim == 3 && !(ag_v_len(c.normal, 3) > 0.5)) {
    // Without a normal a curve in space is offset in its own plane.
    if (ag_crv_planar(crv, c.normal) != 1) return off_fail(&result, rec, status, 2);
  }
  if (!rec->segments &&
      !(rec->segments = ag_bld_offseg(nullptr, AG_OFFSEG_HEAD, nullptr, nullptr, 0.0, 0.0,
                                      nullptr, nullptr, 0.0, 0.0)))
    return off_fail(&result, rec, status, 2);

  double prev_end[3], start[3], K[3];
  AG_SPLINE *bs = crv->bs0;
  const OffAt first = {bs, nullptr, *bs->node0->t};
  if (ag_off_crv_pt(first, c, prev_end) != 0) return off_fail(&result, rec, status, 2);
  int weld = 0;
  for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
    const double t0 = *bs->node0->t;
    const OffAt here = {bs, nullptr, t0};
    if (ag_off_crv_pt(here, c, start) != 0) return off_fail(&result, rec, status, 2);
    if (!off_same(start, prev_end, c.dim)) {
      if (result) {
        ag_bs_end_pt(bs, 0, K);
        const OffAt A = {bs->prev, nullptr, *bs->prev->noden->t};
        if (ag_off_corner_arc(prev_end, start, K, A, here, result, c) == 0) {
          if (ag_off_corner_seg(result, bs, t0, c) != 0) return off_fail(&result, rec, status, 2);
          weld = 0;
        } else if (ag_v_dist(prev_end, start, c.dim) >= AG_OFF_WELD_GAP) {
          return off_fail(&result, rec, status, 1);
        } else {
          weld = 1;
        }
      }
    } else {
      weld = 1;
    }
    int st = 0;
    AG_CURVE *piece = ag_bs_off(bs, c, &st);
    if (!piece) return off_fail(&result, rec, status, 2);
    if (!piece->bs0) {
      ag_db_crv(&piece);
      continue;
    }
    if (result) {
      if (weld) ag_bs_weld_ends(result->bs0->prev, piece->bs0);
      ag_crv_concat(result, piece);
      ag_db_crv(&piece);
    } else {
      result = piece;
    }
    ag_bs_end_pt(result->bs0->prev, 1, prev_end);
  }
  if (!result) return off_fail(&result, rec, status, 2);
  if (crv->form >= 1) {
    double S0[3], E0[3];
    ag_bs_end_pt(result->bs0, 0, S0);
    ag_bs_end_pt(result->bs0->prev, 1, E0);
    if (ag_v_dist(S0, E0, c.dim) < AG_OFF_WELD_GAP) {
      ag_bs_weld_ends(result->bs0->prev, result->bs0);
    } else {
      ag_bs_end_pt(crv->bs0, 0, K);
      AG_SPLINE *last = crv->bs0->prev;
      const OffAt A = {last, nullptr, *last->noden->t};
      const OffAt B = {crv->bs0, nullptr, *crv->bs0->node0->t};
      if (ag_off_corner_arc(E0, S0, K, A, B, result, c) != 0)
        return off_fail(&result, rec, status, 1);
      if (ag_off_corner_seg(result, crv->bs0, B.t, c) != 0)
        return off_fail(&result, rec, status, 2);
    }
  }
  if (result->nbs > 1) {
    // Corner arcs come with parameters of their own: the pieces continue
    // each other from the source's start.
    ag_crv_set_start(*result->bs0->node0->t, result);
    ag_crv_set_form(result);
  }
  ag_crv_changed(result);
  return result;
}

/* ------------------------------------------------------------------------
 * Sharp corners and projection
 * ------------------------------------------------------------------------ */

int ag_crv_off_sharpen(AG_CURVE *off, AG_OFFCRV_REC *rec) {
  if (!off || !rec || !rec->segments || !off->bs0) return 0;
  int count = 0;
  AG_OFFSEG *head = rec->segments, *x = head;
  do {
    if (x->type == AG_OFFSEG_CONVEX && x->off_a && off->nbs > 1) {
      AG_SPLINE *arc = nullptr, *y = off->bs0;
      for (int i = 0; i < off->nbs; i++, y = y->next)
        if (y == x->off_a) {
          arc = y;
          break;
        }
      if (arc) {
        double apex[3];
        if (!ag_bs_end_tans_x(arc, apex)) return -1;
        AG_SPLINE *before = arc->prev, *after = arc->next;
        const int open_end = off->form < 1 && (arc == off->bs0 || arc == off->bs0->prev);
        if (!open_end) {
          off_set_cp(before, off_last_node(before), apex);
          off_set_cp(after, after->node0, apex);
          ag_bs_changed(before);
          ag_bs_changed(after);
          if (off->bs0 == arc) off->bs0 = after;
          before->next = after;
          after->prev = before;
          arc->next = arc->prev = arc;
          ag_db_bs(&arc);
          off->nbs--;
          off->bs = off->bs0;
          count++;
        }
      }
    }
    x = x->next;
  } while (x != head);
  if (count) {
    ag_crv_set_start(*off->bs0->node0->t, off);
    ag_crv_set_form(off);
    ag_crv_changed(off);
  }
  return count;
}

int ag_crv_off_plane(AG_CURVE *off, AG_OFFCRV_REC *rec) {
  if (!off || !rec || !off->bs0 || off->dim != 3) return -1;
  double N[3];
  ag_v_copy(rec->normal, N, 3);
  if (!ag_v_unit(N, 3)) return -1;
  double O[3], P[3];
  off_cp(off->bs0, off->bs0->node0, O);
  AG_SPLINE *bs = off->bs0;
  for (int i = 0; i < off->nbs; i++, bs = bs->next) {
    AG_CNODE *x = bs->node0;
    for (int k = 0; k < bs->m + bs->n && x; k++, x = x->next) {
      off_cp(bs, x, P);
      double V[3];
      ag_v_sub(P, O, V, 3);
      ag_v_add_s(P, -ag_v_dot(V, N, 3), N, P, 3);
      off_set_cp(bs, x, P);
    }
    ag_bs_changed(bs);
  }
  ag_crv_changed(off);
  return 0;
}
