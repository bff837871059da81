/* ag_xss_sing_poles.cpp: the branches of the intersection of two surfaces
 * at a pole both have: where a collapsed side of each maps to the same
 * point, each surface's cross-side derivative sweeps its tangent cone
 * there, a branch leaves along every direction the two cones share, and
 * second-order terms give its direction in both parameter planes.  The
 * branches of a pole lying on the other surface are in
 * ag/intersect/ag_xss_sing.cpp, with the direction spline both use. */
#include <math.h>

#include "ag/ag.h"
#include "ag_sbx_grid.h"

/* The common directions are found within the kernel's distance tolerance;
 * a side parameter this close to a knot lies on it. */
#define AG_XSP_DIST_TOL 1e-6
#define AG_XSP_KNOT_TOL AG_SSX_PAR_TOL
/* Unit directions of the fallback must come from derivatives longer than
 * this (squared). */
#define AG_XSP_DIR_MIN2 1e-12
/* Samples per span in the search for B's direction nearest a given one. */
#define AG_XSP_NEAR_SAMPLES 8
/* The ctype of a spline of no particular kind. */
#define AG_XSP_GENERAL 0

/* ------------------------------------------------------------------------
 * Perspective projection of a spline
 * ------------------------------------------------------------------------ */

AG_SPLINE *ag_bs_coord_proj(const AG_SPLINE *bs, int i) {
  if (!bs || bs->dim < 2 || i < 0 || i >= bs->dim || !bs->node0) return nullptr;
  const int dim = bs->dim;
  AG_SPLINE *p = ag_bld_bs_like(bs, dim - 1, nullptr, nullptr, AG_XSP_GENERAL, -1, bs->form, 0.0);
  if (!p) return nullptr;
  const AG_CNODE *x = bs->node0;
  AG_CNODE *y = p->node0;
  const int count = bs->m + bs->n;
  for (int k = 0; k < count; k++, x = x->next, y = y->next) {
    if (!x || !y || !x->Pw || !y->Pw) {
      ag_db_bs(&p);
      return nullptr;
    }
    // The homogeneous point: its ratios are those of the Euclidean one.
    const double w = bs->rat > 0 ? x->Pw[dim] : 1.0;
    for (int j = 0, o = 0; j < dim; j++)
      if (j != i) y->Pw[o++] = x->Pw[j] * w;
    y->Pw[dim - 1] = x->Pw[i] * w;
  }
  if (p->node0->Pw[dim - 1] < 0.0) {
    y = p->node0;
    for (int k = 0; k < count; k++, y = y->next) ag_v_neg(y->Pw, y->Pw, dim);
  }
  return p;
}

/* ------------------------------------------------------------------------
 * One side of a surface at the pole
 * ------------------------------------------------------------------------ */

namespace {

struct XspSide {
  AG_SURFACE *srf;
  int side;
  int even;          /* sides 0 and 2: the free parameter is u */
  double fixed;      /* the knot of the side */
  int fixed_code;    /* -2 at the first knot, 2 at the last */
  double lo, hi;     /* range of the free parameter */
  AG_SNODE *first;   /* corner of the first span along the side */
  AG_SPLINE *D;      /* direction spline */
  double min[3], max[3];
};

/* A place on the side: the free parameter, its position code and the
 * span (corner node) to evaluate in. */
struct XspPlace {
  double w;
  int code;
  AG_SNODE *span;
};

/* One surface's frame along a branch at the pole. */
struct XspFrame {
  double uv[2];
  double T[3];       /* the cross-side derivative, pointing into the surface */
  double N[3];       /* unit normal along the branch (zero when unknown) */
  double X[3], Y[3]; /* second-order terms: rate and own part */
  double Suv[3];
  int degenerate;
};

int xsp_side_init(AG_SURFACE *srf, int side, XspSide *S) {
  S->srf = srf;
  S->side = side;
  S->even = side == 0 || side == 2;
  const int fdir = S->even ? 0 : 1;  // the fixed parameter's direction
  const int along = !fdir;
  S->fixed = (side == 0 || side == 3) ? ag_sbx_first(srf, fdir) : ag_sbx_last(srf, fdir);
  S->fixed_code = (side == 0 || side == 3) ? -2 : 2;
  S->lo = ag_sbx_first(srf, along);
  S->hi = ag_sbx_last(srf, along);
  AG_SNODE *c = srf->node0;
  while (c->unext && *c->unext->u == *c->u) c = c->unext;
  while (c->vnext && *c->vnext->v == *c->v) c = c->vnext;
  if (side == 1 || side == 2) c = ag_sbx_span_last(c, fdir, S->fixed);
  S->first = c;
  if (!(S->D = ag_xss_side_dir_bs(srf, side)) || S->D->dim != 3) return 0;
  int any = 0;
  for (const AG_CNODE *x = S->D->node0; x; x = x->next) {
    if (!x->Pw) continue;
    for (int k = 0; k < 3; k++) {
      S->min[k] = any ? fmin(S->min[k], x->Pw[k]) : x->Pw[k];
      S->max[k] = any ? fmax(S->max[k], x->Pw[k]) : x->Pw[k];
    }
    any = 1;
  }
  return any;
}

/* The places of free parameter w: one, or two (the span before the knot,
 * code 1, then the span after it, code -1) at an interior knot. */
int xsp_places(const XspSide *S, double w, XspPlace *out) {
  const int along = S->even;
  AG_SNODE *x = S->first;
  if (w <= S->lo + AG_XSP_KNOT_TOL) {
    out[0] = {S->lo, -2, x};
    return 1;
  }
  if (w >= S->hi - AG_XSP_KNOT_TOL) {
    out[0] = {S->hi, 2, ag_sbx_span_last(x, along, S->hi)};
    return 1;
  }
  for (;;) {
    const double h = ag_sbx_hi(x, along);
    AG_SNODE *next = ag_sbx_span_next(x, along);
    if (fabs(w - h) <= AG_XSP_KNOT_TOL && next) {
      out[0] = {h, 1, x};
      out[1] = {h, -1, next};
      return 2;
    }
    if (w < h || !next) {
      out[0] = {w, 0, x};
      return 1;
    }
    x = next;
  }
}

/* The frame of S at a place: T the inward cross-side derivative, N = T x
 * Suv turned to the surface's normal and made unit, X = ((T x Suv) x T) /
 * |T|^4 and Y = ((T x W) x T) / |T|^4 with W the second derivative across
 * the side.  0 when the evaluation fails. */
int xsp_frame(const XspSide *S, const XspPlace &p, XspFrame *F) {
  AG_SURFACE *srf = S->srf;
  F->uv[0] = S->even ? p.w : S->fixed;
  F->uv[1] = S->even ? S->fixed : p.w;
  srf->node = p.span;
  double P[3], Su[3], Suu[3], Sv[3], Svv[3];
  double *out[6] = {P, Su, Suu, Sv, F->Suv, Svv};
  if (ag_eval_srf_core(F->uv[0], F->uv[1], 2, 2, srf, out) != 0) return 0;
  ag_v_copy(S->even ? Sv : Su, F->T, 3);
  if (S->side == 1 || S->side == 2) ag_v_neg(F->T, F->T, 3);
  const double L = ag_v_dot(F->T, F->T, 3);
  F->degenerate = L == 0.0;
  double c[3], e[3];
  ag_v_cross(F->T, F->Suv, c);
  if (S->even) ag_v_neg(c, F->N, 3);
  else ag_v_copy(c, F->N, 3);
  ag_v_unit(F->N, 3);
  if (F->degenerate) return 1;
  ag_v_cross(c, F->T, F->X);
  ag_v_scale(1.0 / (L * L), F->X, F->X, 3);
  ag_v_cross(F->T, S->even ? Svv : Suu, c);
  ag_v_cross(c, F->T, e);
  ag_v_scale(1.0 / (L * L), e, F->Y, 3);
  return 1;
}

/* The parameter direction of a branch leaving side `side` whose side
 * parameter moves by r per unit across it, made unit. */
void xsp_side_rule(int side, double r, double *duv) {
  switch (side) {
    case 0: duv[0] = r; duv[1] = 1.0; break;
    case 1: duv[0] = -1.0; duv[1] = -r; break;
    case 2: duv[0] = -r; duv[1] = -1.0; break;
    default: duv[0] = 1.0; duv[1] = r; break;
  }
  ag_v_unit(duv, 2);
}

/* The coordinate of v of the largest size. */
int xsp_big(const double *v) {
  int k = 0;
  for (int i = 1; i < 3; i++)
    if (fabs(v[i]) > fabs(v[k])) k = i;
  return k;
}

int xsp_sign(double a) { return a > 0.0 ? 1 : a < 0.0 ? -1 : 0; }

/* The side rates a (on A) and b (on B) of a branch.  A curve leaving the
 * pole across a side with its side parameter moving at rate a has the
 * curvature vector 2a X + Y, so a branch of both surfaces solves
 * 2a XA - 2b XB = YB - YA, in the least-squares sense. */
void xsp_rates(const XspFrame &A, const XspFrame &B, double *a, double *b) {
  double h[3];
  ag_v_sub(B.Y, A.Y, h, 3);
  ag_v_scale(0.5, h, h, 3);
  const double aa = ag_v_dot(A.X, A.X, 3), bb = ag_v_dot(B.X, B.X, 3);
  const double ab = ag_v_dot(A.X, B.X, 3), ah = ag_v_dot(A.X, h, 3), bh = ag_v_dot(B.X, h, 3);
  *a = *b = 0.0;
  if (aa == 0.0 && bb == 0.0) return;
  if (bb == 0.0) {
    const int k = xsp_big(A.X);
    *a = h[k] / A.X[k];
    return;
  }
  if (aa == 0.0) {
    const int k = xsp_big(B.X);
    *b = -h[k] / B.X[k];
    return;
  }
  const double d = aa * bb - ab * ab;
  if (d != 0.0) {
    *a = (ah * bb - ab * bh) / d;
    *b = (ab * ah - aa * bh) / d;
    return;
  }
  // Parallel rate vectors: the least-squares solution of least size.
  const double k = ab / aa, s = ah / (aa * (1.0 + k * k));
  *a = s;
  *b = -k * s;
}

/* Appends the node of one pair of places to the chain (*first, *last):
 * 1, or 0 when it cannot be allocated or an evaluation fails. */
int xsp_emit(const XspSide &SA, const XspPlace &pa, const XspSide &SB, const XspPlace &pb,
             AG_XSS_SING **first, AG_XSS_SING **last) {
  AG_XSS_SING *n = ag_xss_sing_node_new(*last, nullptr);
  if (!n) return 0;
  if (!*first) *first = n;
  *last = n;
  XspFrame A, B;
  if (!xsp_frame(&SA, pa, &A) || !xsp_frame(&SB, pb, &B)) return 0;
  ag_v_copy(A.uv, n->uvA, 2);
  ag_v_copy(B.uv, n->uvB, 2);
  n->ucodeA = SA.even ? pa.code : SA.fixed_code;
  n->vcodeA = SA.even ? SA.fixed_code : pa.code;
  n->ucodeB = SB.even ? pb.code : SB.fixed_code;
  n->vcodeB = SB.even ? SB.fixed_code : pb.code;
  n->zero_kind = n->reserved = 99;
  if (A.degenerate || B.degenerate) {
    // No direction on one of the surfaces: the node says only that.
    n->degenerate = 1;
    return 1;
  }
  double a, b, c[3];
  xsp_rates(A, B, &a, &b);
  xsp_side_rule(SA.side, a, n->duvA);
  xsp_side_rule(SB.side, b, n->duvB);
  ag_v_copy(A.T, n->T, 3);
  ag_v_unit(n->T, 3);
  ag_v_copy(A.N, n->NA, 3);
  ag_v_copy(B.N, n->NB, 3);
  ag_v_cross(B.N, A.N, c);
  n->cross = xsp_sign(ag_v_dot(c, A.T, 3));
  n->beforeA = xsp_sign(ag_v_dot(A.Suv, B.N, 3));
  n->afterA = -n->beforeA;
  n->beforeB = xsp_sign(ag_v_dot(B.Suv, A.N, 3));
  n->afterB = -n->beforeB;
  n->kind = 2;
  return 1;
}

/* The nodes of one common direction, at side parameters s on A and t on
 * B: one per pair of spans around the direction, four when both lie on
 * interior knots ((1, 1), (-1, -1), (-1, 1), (1, -1)). */
int xsp_emit_all(const XspSide &SA, double s, const XspSide &SB, double t,
                 AG_XSS_SING **first, AG_XSS_SING **last) {
  XspPlace pa[2], pb[2];
  const int na = xsp_places(&SA, s, pa), nb = xsp_places(&SB, t, pb);
  static const int order[4][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
  for (const auto &o : order)
    if (o[0] < na && o[1] < nb && !xsp_emit(SA, pa[o[0]], SB, pb[o[1]], first, last)) return 0;
  return 1;
}

/* The point and first derivative of a spline at t: 1, or 0 on failure. */
int xsp_eval(AG_SPLINE *bs, double t, double *P, double *D) {
  double *out[2] = {P, D};
  return ag_bs_eval_slot(t, bs, 1, D ? 1 : 0, out) >= 0;
}

double xsp_cos(const double *D, const double *d) {
  const double l = ag_v_len(D, 3);
  return l > 0.0 ? ag_v_dot(D, d, 3) / l : -2.0;
}

/* The side parameter of B whose direction lies nearest in angle to the
 * unit direction d: the best of a few samples per span, then the crossing
 * of B's direction spline with the plane through d across its sweep. */
int xsp_nearest(const XspSide &SB, const double *d, double *t) {
  AG_SPLINE *D = SB.D;
  double best = -3.0, P[3], T[3];
  *t = SB.lo;
  for (const AG_CNODE *x = D->node0; x && x != D->noden; x = x->next) {
    const double k0 = *x->t, k1 = *x->next->t;
    if (k1 <= k0) continue;
    for (int j = 0; j <= AG_XSP_NEAR_SAMPLES; j++) {
      const double w = k0 + (k1 - k0) * j / AG_XSP_NEAR_SAMPLES;
      if (!xsp_eval(D, w, P, nullptr)) return 0;
      const double c = xsp_cos(P, d);
      if (c > best) {
        best = c;
        *t = w;
      }
    }
  }
  if (!xsp_eval(D, *t, P, T)) return 0;
  // The sweep across d: the plane through d normal to it holds d, and B's
  // cone crosses it where its direction is nearest to d.
  double m[3];
  ag_v_scale_sub(ag_v_dot(T, d, 3), d, T, m, 3);
  if (!ag_v_unit(m, 3)) return 1;
  AG_SPLINE *f = ag_bld_bs_like(D, 1, nullptr, nullptr, AG_XSP_GENERAL, 0, D->form, 0.0);
  if (!f) return 0;
  const AG_CNODE *x = D->node0;
  for (AG_CNODE *y = f->node0; y && x; y = y->next, x = x->next)
    if (y->Pw && x->Pw) y->Pw[0] = ag_v_dot(x->Pw, m, 3);
  AG_FN_ZERO *zeros = ag_bs_fn_zeros(f);
  for (AG_FN_ZERO *z = zeros; z; z = z->next) {
    if (!xsp_eval(D, z->t, P, nullptr)) continue;
    const double c = xsp_cos(P, d);
    if (c > best) {
      best = c;
      *t = z->t;
    }
  }
  ag_free_dlist(&zeros);
  ag_db_bs(&f);
  return 1;
}

/* A unit direction of S at its side parameter w: 1, or 0 when the
 * derivative there is too short or cannot be had. */
int xsp_unit_dir(const XspSide &S, double w, double *u) {
  if (!xsp_eval(S.D, w, u, nullptr) || ag_v_dot(u, u, 3) <= AG_XSP_DIR_MIN2) return 0;
  return ag_v_unit(u, 3);
}

/* Three unit directions of S not on one line: the start, the end and the
 * middle of its range, or the quarter point for the middle; on a closed
 * side, whose start and end agree, the start, the quarter and the middle.
 * 1, or 0 when no three can be had. */
int xsp_three_dirs(const XspSide &S, double *P) {
  const double lo = S.lo, hi = S.hi, q = lo + 0.25 * (hi - lo), m = 0.5 * (lo + hi);
  const double tries[3][3] = {{lo, hi, m}, {lo, hi, q}, {lo, q, m}};
  for (const auto &w : tries) {
    if (!xsp_unit_dir(S, w[0], P) || !xsp_unit_dir(S, w[1], P + 3) ||
        !xsp_unit_dir(S, w[2], P + 6))
      return 0;
    if (ag_3pt_degen(P, P + 3, P + 6, AG_SIN_HALF_DEG, AG_XSP_DIST_TOL, 3) == 0) return 1;
  }
  return 0;
}

/* The common directions of the fallback as a ring of curve/curve records
 * (s on A's direction spline); *none 1 when the cones share no direction.
 * 0 on a failure. */
int xsp_fallback(const XspSide &SA, const XspSide &SB, AG_XCC_HEADER **out, AG_CURVE **crvs,
                 int *none) {
  double PA[9], PB[9], centre[3], r = 0.0, axis[3], N[3], pts[6];
  if (!xsp_three_dirs(SA, PA) || !xsp_three_dirs(SB, PB)) return 0;
  if (ag_cen_rad(PA, PA + 3, PA + 6, 3, centre, &r, axis) != 0) return 0;
  if (ag_v_normal_3pt(PB, PB + 3, PB + 6, 3, N) != 0) return 0;
  const int k = ag_circ_pln_pts(centre, axis, r, PB, N, ag_mach_eps_sqrt, AG_XSP_DIST_TOL, pts);
  if (k <= 0) {
    *none = 1;
    return 1;
  }
  // Rays from the origin along the directions, long enough to reach both
  // direction splines' control polygons.
  const double R = fmax(sqrt(ag_v_len2(SA.min, 3) + ag_v_len2(SA.max, 3)),
                        sqrt(ag_v_len2(SB.min, 3) + ag_v_len2(SB.max, 3)));
  double P0[3], P1[3], O[3] = {0, 0, 0};
  ag_v_scale(R, pts, P0, 3);
  AG_CURVE *ray = nullptr;
  if (k == 1) {
    ray = ag_line_crv_t(0.0, 1.0, P0, O, 3);
  } else {
    ag_v_scale(R, pts + 3, P1, 3);
    AG_SPLINE *a = ag_bld_line_bs_t(0.0, 1.0, P0, O, 3);
    AG_SPLINE *b = a ? ag_bld_line_bs_t(1.0, 2.0, O, P1, 3) : nullptr;
    if (b) {
      a->next = a->prev = b;
      b->next = b->prev = a;
      if (!(ray = ag_crv_from_bs(a))) ag_ob_ring_delete(&a);
    } else {
      ag_db_bs(&a);
    }
  }
  crvs[0] = ag_crv_from_bs_copy(SA.D);
  crvs[1] = ray;
  if (!crvs[0] || !crvs[1]) return 0;
  *out = ag_bld_xcch(crvs[0], crvs[1], AG_XSP_DIST_TOL, nullptr);
  if (!*out) return 0;
  int st = 0;
  ag_xcc_eps(*out, &st);
  return st == 0;
}

/* The common directions where both cones lie on one side of coordinate i,
 * as curve/curve records of the projected direction splines (s on A, t on
 * B).  0 on a failure. */
int xsp_projected(const XspSide &SA, const XspSide &SB, int i, AG_XCC_HEADER **out,
                  AG_CURVE **crvs) {
  AG_SPLINE *pa = ag_bs_coord_proj(SA.D, i), *pb = ag_bs_coord_proj(SB.D, i);
  if (pa) ag_bs_to_nonhomog(pa);
  if (pb) ag_bs_to_nonhomog(pb);
  crvs[0] = pa ? ag_crv_from_bs(pa) : nullptr;
  crvs[1] = pb ? ag_crv_from_bs(pb) : nullptr;
  if (!crvs[0]) ag_db_bs(&pa);
  if (!crvs[1]) ag_db_bs(&pb);
  if (!crvs[0] || !crvs[1]) return 0;
  *out = ag_bld_xcch(crvs[0], crvs[1], AG_XSP_DIST_TOL, nullptr);
  if (!*out) return 0;
  int st = 0;
  ag_xcc_eps(*out, &st);
  return st == 0;
}

}  // namespace

AG_XSS_SING *ag_xss_sing_poles(AG_SURFACE *A, int a, AG_SURFACE *B, int b, int *status) {
  int st0 = 0;
  if (!status) status = &st0;
  *status = 0;
  if (!A || !A->node0 || !A->noden || a < 0 || a > 3 || !ag_srf_side_collapsed(A, a)) {
    *status = 1;
    return nullptr;
  }
  if (!B || !B->node0 || !B->noden || b < 0 || b > 3 || !ag_srf_side_collapsed(B, b)) {
    *status = 2;
    return nullptr;
  }
  AG_SNODE *cursorA = A->node, *cursorB = B->node;
  XspSide SA = {}, SB = {};
  AG_XCC_HEADER *x = nullptr;
  AG_CURVE *crvs[2] = {nullptr, nullptr};
  AG_XSS_SING *first = nullptr, *last = nullptr;
  int ok = xsp_side_init(A, a, &SA) && xsp_side_init(B, b, &SB);
  int use = -1, none = 0, fallback = 0;
  for (int i = 0; ok && i < 3 && use < 0 && !none; i++) {
    if ((SA.min[i] > 0.0 && SB.max[i] < 0.0) || (SB.min[i] > 0.0 && SA.max[i] < 0.0))
      none = 1;  // the cones lie in opposite half-spaces
    else if ((SA.min[i] >= 0.0 && SB.min[i] >= 0.0) || (SA.max[i] <= 0.0 && SB.max[i] <= 0.0))
      use = i;
  }
  if (ok && !none) {
    fallback = use < 0;
    ok = fallback ? xsp_fallback(SA, SB, &x, crvs, &none) : xsp_projected(SA, SB, use, &x, crvs);
  }
  if (ok && x && !none) {
    const AG_CCXD *r = x->ccxd0, *done = nullptr;
    if (r) do {
        // A direction met twice (at a knot of both curves) counts once.
        if (!done || fabs(r->s - done->s) > AG_XSP_KNOT_TOL ||
            fabs(r->t - done->t) > AG_XSP_KNOT_TOL) {
          double s = r->s, t = r->t;
          if (fallback) {
            double d[3];
            ok = xsp_unit_dir(SA, s, d) && xsp_nearest(SB, d, &t);
          }
          ok = ok && xsp_emit_all(SA, s, SB, t, &first, &last);
          done = r;
        }
        r = r->next;
      } while (ok && r && r != x->ccxd0);
  }
  if (!ok) {
    ag_xss_sing_chain_free(&first);
    *status = 3;
  }
  ag_db_xcch(&x);
  ag_db_crv(&crvs[0]);
  ag_db_crv(&crvs[1]);
  ag_db_bs(&SA.D);
  ag_db_bs(&SB.D);
  A->node = cursorA;
  B->node = cursorB;
  return first;
}
