/* ag_f_pln_pln.cpp: two planar faces.  Their common line is cut at the
 * crossings the face/face set-up recorded, each segment from an entering
 * crossing to the next leaving one becomes a pair of twin edges.  The line
 * walk also serves the analytic pairs whose sections are straight lines.
 * On a planar quadrilateral patch (not a parallelogram) a straight 3D
 * segment has a rational quadratic image in (u, v), built exactly here. */
#include "ag/ag.h"
#include "ag_ffx_int.h"

#include <math.h>

int ag_pln_pln_int_line(const double *OA, const double *NA, const double *OB,
                        const double *NB, double *P, double *d) {
  ag_v_copy(OA, P, 3);
  ag_v_cross(NB, NA, d);
  if (!ag_v_unit(d, 3)) return -1;
  double w[3], OAB[3];
  ag_v_cross(d, NA, w);
  double den = ag_v_dot(w, NB, 3);
  if (fabs(den) < ag_mach_eps10) return -1;
  ag_v_sub(OB, OA, OAB, 3);
  ag_v_add_s(OA, ag_v_dot(OAB, NB, 3) / den, w, P, 3);
  return 0;
}

int ag_f_pln_pln_on_line(const AG_FFSEG *r, const double *P, const double *d, double tol,
                         double ctol, double *s) {
  double v[3];
  ag_v_sub(r->P, P, v, 3);
  double L2 = ag_v_dot(v, v, 3);
  *s = ag_v_dot(v, d, 3);
  double dist2 = L2 - *s * *s;
  /* Absolute near the line's point, relative far from it. */
  double scale = L2 <= 1.0 ? 1.0 : L2;
  if (dist2 > scale * tol * tol) return 0;
  return ag_v_dot(r->T, d, 3) >= ctol;
}

AG_FFSEG *ag_f_pln_pln_mate(const AG_FFSEG *enter, const double *P, const double *d,
                            double tol, double ctol, const AG_FFXD_NODE *node, double *s) {
  double v[3];
  ag_v_sub(enter->P, P, v, 3);
  double s0 = ag_v_dot(v, d, 3);
  AG_FFSEG *best = nullptr;
  double sb = 0.0;
  AG_FFSEG *head = node->segs;
  for (AG_FFSEG *r = head; r; r = r->next == head ? nullptr : r->next) {
    double sr;
    if (r == enter || r->code < 1 || !ag_f_pln_pln_on_line(r, P, d, tol, ctol, &sr)) continue;
    if (sr > s0 + 1e-6 && (!best || sr < sb)) {
      best = r;
      sb = sr;
    }
  }
  *s = best ? sb : 0.0;
  return best;
}

/* Distance tolerance of a p-curve end pair: the gap between the 3D ends
 * and the surface at their (u, v); 0 when it is at rounding level, else
 * at least 1e-6. */
static double end_tol(AG_SURFACE *srf, const double *P0, const double *uv0, const double *P1,
                      const double *uv1) {
  double S0[3], S1[3];
  if (ag_eval2_0(uv0[0], uv0[1], srf, S0) != 0 || ag_eval2_0(uv1[0], uv1[1], srf, S1) != 0)
    return 1e-6;
  double t = fmax(ag_v_dist(S0, P0, 3), ag_v_dist(S1, P1, 3));
  if (t < ag_mach_eps10) return 0.0;
  return fmax(t, 1e-6);
}

/* Crossing parameters whose point on the surface lies farther than this
 * from the crossing do not name it. */
#define AG_F_PLN_PLN_MISNAMED 1e-4

/* The parameter curve of the segment c3 from crossing s to e on face A
 * (side 0) or B over [0, L], with the tolerance it meets: the line between
 * the crossings' parameters (on a planar quadrilateral patch its exact
 * image); on a plane whose crossings' parameters do not name their
 * points, the exact mapping of the segment. */
static AG_CURVE *seg_pcrv(AG_SURFACE *srf, AG_CURVE *c3, const AG_FFSEG *s, const AG_FFSEG *e,
                          int side, double L, double *tol) {
  const double *uv0 = side ? s->uvB : s->uvA, *uv1 = side ? e->uvB : e->uvA;
  *tol = end_tol(srf, s->P, uv0, e->P, uv1);
  if (*tol > AG_F_PLN_PLN_MISNAMED && ag_srf_type(srf) == AG_SRF_PLANE) {
    int st = 0;
    AG_CURVE *pc = ag_ffx_plane_pcrv(srf, c3, &st);
    if (pc) {
      *tol = 0.0;
      return pc;
    }
  }
  if (srf->stype == AG_SRF_PLNQUAD) return ag_f_pln_pln_line(srf, s->P, e->P, 0.0, L, uv0, uv1);
  return ag_line_crv_t(0.0, L, uv0, uv1, 2);
}

/* Appends a record at the end of *ring. */
static AG_TEDL *tedl_append(AG_TEDL **ring, int v0, int v1, AG_TEDGE *te, int tan0, int tan1,
                            int lhs, int rhs) {
  AG_TEDL *n = ag_bld_tedl(*ring, *ring ? (*ring)->prev : nullptr, v0, v1, te, tan0, tan1, lhs,
                           rhs);
  if (n && !*ring) *ring = n;
  return n;
}

int ag_ffx_emit_pair(AG_CURVE *c3, AG_CURVE *pcA, double tolA, AG_CURVE *pcB, double tolB,
                     int gcon, int v0, int v1, int tan0, int tan1, int lhsA, int rhsA, int lhsB,
                     int rhsB, AG_TEDL **ringA, AG_TEDL **ringB) {
  AG_TEDGE *teA = ag_bld_te(nullptr, nullptr, nullptr, c3, tolA, 0, gcon, 0, pcA, tolA, nullptr);
  if (!teA) {
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&pcA);
    ag_ob_delete_as(&pcB);
    return 0;
  }
  AG_TEDGE *teB = ag_bld_te(nullptr, nullptr, nullptr, nullptr, tolB, 0, gcon, 0, pcB, tolB, teA);
  if (!teB) {
    ag_ob_delete_as(&pcB);
    ag_db_te(&teA);
    return 0;
  }
  AG_TEDL *a = tedl_append(ringA, v0, v1, teA, tan0, tan1, lhsA, rhsA);
  if (a && tedl_append(ringB, v0, v1, teB, tan0, tan1, lhsB, rhsB)) return 1;
  /* Take A's record back out so that the rings stay paired. */
  if (a) {
    if (*ringA == a) *ringA = a->next == a ? nullptr : a->next;
    a->prev->next = a->next;
    a->next->prev = a->prev;
    ag_mem_free(&a);
  }
  teA->twin = teB->twin = nullptr;
  ag_db_te(&teB);
  ag_db_te(&teA);
  return 0;
}

int ag_f_pln_pln_edge(const AG_FFSEG *enter, const AG_FFSEG *leave, int gcon, int lhsA,
                      int rhsA, int lhsB, int rhsB, const AG_FFXD_NODE *node, AG_TEDL **ringA,
                      AG_TEDL **ringB) {
  double L = ag_v_dist(enter->P, leave->P, 3);
  if (L < 1e-6) return 0;
  AG_SURFACE *sA = node->fA->srf, *sB = node->fB->srf;
  AG_CURVE *c3 = ag_line_crv_t(0.0, L, enter->P, leave->P, 3);
  // The line between the crossings' parameters, its tolerance the ends'
  // gap; on a plane where they do not name the crossings, the exact
  // mapping of the segment.
  double tolA = 0.0, tolB = 0.0;
  AG_CURVE *cA = c3 ? seg_pcrv(sA, c3, enter, leave, 0, L, &tolA) : nullptr;
  AG_CURVE *cB = cA ? seg_pcrv(sB, c3, enter, leave, 1, L, &tolB) : nullptr;
  if (!cB) {
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&cA);
    return -1;
  }
  return ag_ffx_emit_pair(c3, cA, tolA, cB, tolB, gcon, enter->id0, leave->id0, enter->tan,
                          leave->tan, lhsA, rhsA, lhsB, rhsB, ringA, ringB)
             ? 1
             : -1;
}

int ag_f_pln_pln_segs(const AG_FFXD_NODE *node, const double *P, const double *d, double tol,
                      double ctol, int gcon, int lhsA, int rhsA, int lhsB, int rhsB,
                      AG_TEDL **ringA, AG_TEDL **ringB) {
  int count = 0;
  AG_FFSEG *head = node->segs;
  for (AG_FFSEG *r = head; r; r = r->next == head ? nullptr : r->next) {
    double s;
    if (r->code >= 0 || !ag_f_pln_pln_on_line(r, P, d, tol, ctol, &s)) continue;
    AG_FFSEG *m = ag_f_pln_pln_mate(r, P, d, tol, ctol, node, &s);
    if (!m) continue;
    int k = ag_f_pln_pln_edge(r, m, gcon, lhsA, rhsA, lhsB, rhsB, node, ringA, ringB);
    if (k < 0) return -1;
    count += k;
  }
  return count;
}

/* Origin and unit normal of a planar face, turned with the face. */
static int face_plane(AG_FACE *f, double *O, double *N) {
  int t = ag_srf_type(f->srf);
  if (t != AG_SRF_PLANE && t != AG_SRF_PLNQUAD) return 0;
  int st = 0;
  const AG_PLN_DATA *p = (const AG_PLN_DATA *)ag_srf_type_data(f->srf, &st);
  if (!p || st) return 0;
  ag_v_copy(p->origin, O, 3);
  ag_v_copy(p->normal, N, 3);
  if (f->flipnorm) ag_v_neg(N, N, 3);
  return 1;
}

int ag_f_pln_pln(const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA, AG_TEDL **ringB) {
  if (!node || !node->segs) return 0;
  double OA[3], NA[3], OB[3], NB[3], P[3], d[3];
  if (!face_plane(node->fA, OA, NA) || !face_plane(node->fB, OB, NB)) return 0;
  /* Parallel planes leave the point at OA: no crossing will lie on that
   * line along its direction, so nothing is built. */
  ag_pln_pln_int_line(OA, NA, OB, NB, P, d);
  return ag_f_pln_pln_segs(node, P, d, tol, AG_COS_HALF_DEG, 0, 1, -1, -1, 1, ringA, ringB);
}

/* ------------------------------------------------------------------------
 * The image of a straight segment on a planar quadrilateral patch
 * ------------------------------------------------------------------------ */
/* On the patch P00 + s Eu + w Ev + s w T (s, w in [0, 1]) the points of
 * the plane through the segment along the patch normal satisfy
 * a s + b w + t s w = c.  Solved for w (or s) that is a rational linear
 * function of the other coordinate, whose graph over a linear parameter
 * is a rational quadratic with weights the denominators. */
struct PQ_FORM {
  double x0, x1;      /* the free coordinate at the ends */
  double den[3];      /* the denominator at x0, the middle and x1 */
};

/* Denominators of the form y = (c - p x) / (q + t x) over [x0, x1]: 1 when
 * they keep one sign (made positive), their smallest in *least. */
static int form_ok(double q, double t, double x0, double x1, PQ_FORM *f, double *least) {
  f->x0 = x0;
  f->x1 = x1;
  const double xs[3] = {x0, 0.5 * (x0 + x1), x1};
  for (int i = 0; i < 3; i++) f->den[i] = q + t * xs[i];
  double sg = f->den[0] < 0.0 ? -1.0 : 1.0;
  *least = HUGE_VAL;
  for (int i = 0; i < 3; i++) {
    f->den[i] *= sg;
    if (f->den[i] <= 0.0) return 0;
    *least = fmin(*least, f->den[i]);
  }
  /* A free coordinate that does not move cannot carry the curve. */
  return fabs(x1 - x0) > 1e-12;
}

AG_CURVE *ag_f_pln_pln_line(AG_SURFACE *srf, const double *P0, const double *P1, double t0,
                            double t1, const double *uv0, const double *uv1) {
  double d[4];
  if (!srf || ag_srf_domain(srf, d) != 0) return nullptr;
  double du = d[2] - d[0], dv = d[3] - d[1];
  if (du <= 0.0 || dv <= 0.0) return nullptr;
  double C[4][3]; /* P00, P10, P11, P01 */
  ag_srf_net_corners(srf, C);
  double Eu[3], Ev[3], T[3], N[3], m[3], D[3], E[3];
  ag_v_sub(C[1], C[0], Eu, 3);
  ag_v_sub(C[3], C[0], Ev, 3);
  for (int k = 0; k < 3; k++) T[k] = C[2][k] - C[3][k] - C[1][k] + C[0][k];
  double Pm[3];
  if (ag_eval_srf_nrm_d1(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), srf, Pm, N) < 0)
    return nullptr;
  ag_v_sub(P0, P1, D, 3);
  ag_v_cross(N, D, m);
  ag_v_sub(P0, C[0], E, 3);
  double a = ag_v_dot(Eu, m, 3), b = ag_v_dot(Ev, m, 3), t = ag_v_dot(T, m, 3);
  double c = ag_v_dot(E, m, 3);
  const double s0 = (uv0[0] - d[0]) / du, s1 = (uv1[0] - d[0]) / du;
  const double w0 = (uv0[1] - d[1]) / dv, w1 = (uv1[1] - d[1]) / dv;

  PQ_FORM fw, fs;
  double lw = 0.0, ls = 0.0;
  int okw = form_ok(b, t, s0, s1, &fw, &lw);
  int oks = form_ok(a, t, w0, w1, &fs, &ls);
  if (!okw && !oks) {
    if (fabs(c * t + a * b) < sqrt(ag_mach_eps) && fabs(t) < 1e-6)
      return ag_line_crv_t(t0, t1, uv0, uv1, 2);
    return nullptr;
  }
  int use_w = okw && (!oks || lw >= ls);
  const PQ_FORM &f = use_w ? fw : fs;
  /* Homogeneous middle control point: the quadratic polynomial form of
   * (x W, y W, W) over the linear parameter has Bezier middle coefficient
   * 2 f(1/2) - (f(0) + f(1)) / 2. */
  double xm = 0.5 * (f.x0 + f.x1);
  double p = use_w ? a : b, q = use_w ? b : a;
  double sg = (q + t * f.x0) < 0.0 ? -1.0 : 1.0;
  auto num = [&](double x) { return sg * (c - p * x); };
  double Wm = 0.5 * (f.den[0] + f.den[2]);
  double Xm = 2.0 * xm * f.den[1] - 0.5 * (f.x0 * f.den[0] + f.x1 * f.den[2]);
  double Ym = 2.0 * num(xm) - 0.5 * (num(f.x0) + num(f.x1));
  double Qn[2];
  if (use_w)
    ag_v_set2(Qn, Xm / Wm, Ym / Wm);
  else
    ag_v_set2(Qn, Ym / Wm, Xm / Wm);
  const double Q[2] = {d[0] + Qn[0] * du, d[1] + Qn[1] * dv};

  double wn = Wm / sqrt(f.den[0] * f.den[2]);
  const double e = ag_mach_eps10;
  int type = wn > 1.0 + e ? AG_HYPERBOLA : (wn >= 1.0 - e ? AG_PARABOLA : AG_ELLIPSE);
  AG_SPLINE *bs = ag_bld_bs(2, nullptr, nullptr, type, 2, 1, 1, 0);
  if (!bs) return nullptr;
  if (ag_set_node0(bs, t0, uv0, f.den[0]) != 0 || ag_set_node_next(bs, &t1, Q, Wm) != 0 ||
      ag_set_node_next(bs, nullptr, uv1, f.den[2]) != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->node = bs->node0;
  ag_bs_changed(bs);

  /* Match the 3D segment's middle: the parameter the conic has at the
   * middle's free coordinate moves to the middle of [t0, t1]. */
  double M[3], um = 0.0, vm = 0.0;
  ag_v_mid(P0, P1, M, 3);
  if (!ag_pt_on_plnquad(srf, M, &um, &vm, 1e-6)) {
    ag_db_bs(&bs);
    return nullptr;
  }
  double xmid = use_w ? (um - d[0]) / du : (vm - d[1]) / dv;
  /* The Bezier coefficients are those of the homogeneous form in the
   * linear parameter itself, so the conic's own parameter is the fraction
   * of the way from x0 to x1. */
  double tau = (xmid - f.x0) / (f.x1 - f.x0);
  ag_bs_reparam_mobius(bs, t0 + tau * (t1 - t0), 0.5 * (t0 + t1));
  AG_CURVE *crv = ag_crv_from_bs(bs);
  if (!crv) ag_db_bs(&bs);
  return crv;
}
