/* ag_te_eval.cpp: evaluation along trimmed edges and the Newton
 * iterations that work along them: the choice of description (3D edge,
 * own or twin pedge on its surface, both surfaces' meeting), the tedge
 * point with derivatives, tedge/surface crossing and closest point, the
 * step onto the meeting of two surfaces, the foot of a point on a tedge
 * (by Newton on the edge, or along the pedge) and the closest points of
 * two tedges.  Not here: the tedge/face intersection that uses them
 * (ag_x_te_fac). */
#include <math.h>

#include "ag/ag.h"

#define TE_DIST_TOL 1e-6
#define TE_DIST_TOL2 1e-12
#define TE_PAR_TOL 1e-10
/* How near both surfaces must come to the meeting point (1/100 of the
 * distance tolerance, as the segment fitters ask). */
#define TE_MEET_TOL 1e-8

static AG_SURFACE *te_srf(AG_TEDGE *te) {
  AG_FACE *f = te ? ag_te_face(te) : nullptr;
  return f ? f->srf : nullptr;
}

/* The evaluation mode of te; with meet false, a pair that would take
 * the meeting point (mode 6) is evaluated as a smooth pair instead. */
static int choose_mode(AG_TEDGE *te, bool meet) {
  if (!te) return 1;
  AG_TEDGE *tw = te->twin;
  double e = te->e_tol;
  if (tw && tw->e_tol < e) e = tw->e_tol;
  double pA = te->pe_tol, pB = tw ? tw->pe_tol : 0.0;
  int own = te_srf(te) != nullptr;
  int two = tw && te_srf(tw) != nullptr;
  if (e <= TE_DIST_TOL) return 1;
  if (pA <= TE_DIST_TOL && own) return 2;
  if (pB <= TE_DIST_TOL && two) return 3;
  if (own && !two) return 4;
  if (!own && !two) return 1;
  if (two && !own) return 5;
  if (!meet) return 4;
  int st = 0;
  int g = ag_te_gcon(te, &st);
  return (g == 0 && st == 0) ? 6 : 4;
}

int ag_te_eval_mode(AG_TEDGE *te) { return choose_mode(te, true); }

/* The 3D edge at t with up to two derivatives: 0, or -1. */
static int edge_d2(AG_CURVE *edge, double t, double *P, double *D1, double *D2) {
  double d1[3], d2[3];
  if (!edge) return -1;
  if (ag_eval_pt_crv_d2(t, edge, P, D1 ? D1 : d1, D2 ? D2 : d2) < 0) return -1;
  return 0;
}

/* The pedge parameter of side tedge s (te itself or its twin) for the edge
 * point E with unit tangent T at edge parameter t, refined by the plane
 * through E across T.  uv gets the pedge point. */
static double side_param(AG_TEDGE *te, AG_TEDGE *s, double t, const double *E,
                         const double *T, double *uv) {
  double s1 = 0, s2 = 0, q;
  int ok = ag_te_pcrv_params(te, t, &s1, s == te ? nullptr : &s2) == 0;
  if (ok)
    q = (s == te) ? s1 : s2;
  else
    q = s->revedge == 1 ? -t : t;
  AG_SURFACE *S = te_srf(s);
  double pt[3];
  double q0 = q;
  if (S && s->pedge && T) {
    if (ag_x_pebs_pln_entry(S, s->pedge, &q, E, T, uv, pt, TE_DIST_TOL) <= 0) q = q0;
  }
  double P2[3];
  if (s->pedge && ag_eval_crv_pt(q, s->pedge, P2) >= 0) {
    uv[0] = P2[0];
    uv[1] = P2[1];
  }
  return q;
}

/* Surface point and n (0 to 2) derivatives along the pedge composition
 * at q into D (3 (n + 1) doubles): 0, or -1 when an evaluation fails. */
static int compose(AG_SURFACE *S, AG_CURVE *p, double q, int n, double *D, double *uv) {
  AG_CPOINT W[3], C[3];
  double w[6];
  AG_DRV_CNODE *wc = ag_frame_chain_init(W, w, n, 2);
  if (ag_eval_crv_nd(q, n, p, wc) < 0) return -1;
  AG_FRAME_O2 f;
  AG_DRV_NODE *F = ag_frame_init_o2(&f);
  if (ag_eval_srf(w[0], w[1], n, n, S, F) < 0) return -1;
  if (uv) {
    uv[0] = w[0];
    uv[1] = w[1];
  }
  return ag_drv_srf_pcrv(wc, F, ag_frame_chain_init(C, D, n, 3), n, 3);
}

/* Mode 6: the point midway between both surfaces where they meet across
 * the edge point, with the derivatives along their meeting in the edge's
 * parameter.  0 done (outputs written); -1 no meeting or derivatives
 * there (nothing written; *status set only by a failed unit tangent). */
static int meeting_pt(AG_TEDGE *te, double t, int n, double *D, double *uvA, double *uvB,
                      double *tA, double *tB, int *status) {
  AG_TEDGE *tw = te->twin;
  AG_SURFACE *SA = te_srf(te), *SB = tw ? te_srf(tw) : nullptr;
  AG_CURVE *edge = ag_te_edge(te);
  if (!SA || !SB || !edge || !te->pedge || !tw->pedge) return -1;
  AG_CPOINT R[4];
  double Rv[12];
  ag_frame_chain_init(R, Rv, n + 1, 3);
  if (ag_eval_crv_nd(t, n + 1, edge, R) < 0) return -1;
  double T[3];
  int err = 0;
  ag_v_unit_safe(Rv + 3, T, 3, &err);
  if (err) {
    *status = 1;
    return -1;
  }
  double ua[2], ub[2];
  double qa = side_param(te, te, t, Rv, T, ua);
  double qb = side_param(te, tw, t, Rv, T, ub);
  if (ag_te_srf_uv_newton(SA, SB, ua, ub, Rv, TE_MEET_TOL) <= 0) return -1;
  AG_FRAME_O2 fa, fb;
  AG_DRV_NODE *A = ag_frame_init_o2(&fa), *B = ag_frame_init_o2(&fb);
  if (ag_eval_srf_d2(ua[0], ua[1], SA, fa.V[0], fa.V[1], fa.V[2], fa.V[3], fa.V[4], fa.V[5]) <
          0 ||
      ag_eval_srf_d2(ub[0], ub[1], SB, fb.V[0], fb.V[1], fb.V[2], fb.V[3], fb.V[4], fb.V[5]) < 0)
    return -1;
  AG_CPOINT O[3];
  double Ov[9];
  ag_frame_chain_init(O, Ov, n, 3);
  int st = 0;
  ag_drv_te_order(A, B, R, O, n, &st);
  if (st) return -1;
  ag_v_copy(Ov, D, 3 * (n + 1));
  ag_v_comb(0.5, fa.V[0], 0.5, fb.V[0], D, 3);
  if (uvA) uvA[0] = ua[0], uvA[1] = ua[1];
  if (uvB) uvB[0] = ub[0], uvB[1] = ub[1];
  if (tA) *tA = qa;
  if (tB) *tB = qb;
  return 0;
}

void ag_eval_te_pt(double t, int n, AG_TEDGE *te, int mode, double *D, double *uvA,
                   double *uvB, double *tA, double *tB, int *fail, int *status) {
  int unused = 0;
  if (!status) status = &unused;
  *fail = 0;
  if (!te || n < 0 || n > 2) {
    *fail = 3;
    return;
  }
  AG_CURVE *edge = ag_te_edge(te);
  int m = mode ? mode : -ag_te_eval_mode(te);
  int am = m < 0 ? -m : m;
  if (am < 1 || am > 6) {
    *fail = 3;
    return;
  }
  if (am == 6) {
    if (meeting_pt(te, t, n, D, uvA, uvB, tA, tB, status) == 0) return;
    if (*status) return;
    /* No meeting found: choose again as for a smooth pair. */
    m = -choose_mode(te, false);
    am = -m;
  }
  double E[9] = {0};
  double T[3] = {0, 0, 0};
  int haveE = 0;
  double ua[2], ub[2], qa = 0, qb = 0;
  int hA = 0, hB = 0;
  if (edge && (m < 0 || am == 1 || am >= 4)) {
    if (edge_d2(edge, t, E, E + 3, E + 6) != 0) {
      *fail = 4;
      return;
    }
    haveE = 1;
    int err = 0;
    ag_v_unit_safe(E + 3, T, 3, &err);
    if (err && am != 1) {
      *status = 1;
      return;
    }
  }
  if (am == 1) {
    if (!haveE) {
      *fail = 4;
      return;
    }
    ag_v_copy(E, D, 3 * (n + 1));
  } else if (am == 2 || am == 3) {
    AG_TEDGE *s = am == 2 ? te : te->twin;
    AG_SURFACE *S = s ? te_srf(s) : nullptr;
    if (!S || !s->pedge) {
      *fail = 4;
      return;
    }
    double q = t, uv[2];
    if (m < 0) {
      if (!haveE) {
        *fail = 4;
        return;
      }
      q = side_param(te, s, t, E, T, uv);
    }
    double C[9];
    if (compose(S, s->pedge, q, 2, C, uv) != 0) {
      *fail = 4;
      return;
    }
    if (am == 2) qa = q, ua[0] = uv[0], ua[1] = uv[1], hA = 1;
    else qb = q, ub[0] = uv[0], ub[1] = uv[1], hB = 1;
    ag_v_copy(C, D, 3 * (n + 1));
    if (n >= 1 && m < 0) {
      /* Re-express in the edge's parameter: q(t) keeps the pedge image in
       * the edge's normal plane at t. */
      AG_CPOINT a[3], b[4], o[3];
      double bv[12];
      ag_frame_chain_init(a, C, 2, 3);
      ag_frame_chain_init(b, bv, n + 1, 3);
      ag_frame_chain_init(o, D, n, 3);
      int st = 0;
      if (ag_eval_crv_nd(t, n + 1, edge, b) < 0) {
        *fail = 4;
        return;
      }
      ag_drv_compose2(a, b, o, n, 3, &st);
      /* The image running across the normal plane leaves its own. */
      if (st) ag_v_copy(C, D, 3 * (n + 1));
    }
  } else { /* 4, 5: the surface at the foot of the edge point */
    AG_TEDGE *s = am == 4 ? te : te->twin;
    AG_SURFACE *S = s ? te_srf(s) : nullptr;
    if (!S || !haveE) {
      *fail = 4;
      return;
    }
    double uv[2] = {0, 0}, F[3];
    double q = s->pedge ? side_param(te, s, t, E, T, uv) : 0.0;
    if (!s->pedge) {
      int st = 0;
      if (!ag_pt_on_bs_srf(S, E, uv, &st)) {
        *fail = 4;
        return;
      }
    }
    ag_pt_srf_newton(S, E, &uv[0], &uv[1], F, -TE_DIST_TOL);
    /* The derivatives of the closest-point curve of the edge on S. */
    AG_FRAME_O3 f;
    AG_DRV_NODE *Sf = ag_frame_init_o3(&f);
    if (ag_eval_srf(uv[0], uv[1], n + 1, n + 1, S, Sf) < 0) {
      *fail = 4;
      return;
    }
    AG_CPOINT Rc[3], Pc[3];
    if (ag_drv_srf_pcrv2(ag_frame_chain_init(Rc, E, n, 3), Sf, nullptr,
                         ag_frame_chain_init(Pc, D, n, 3), nullptr, n) < 0) {
      *fail = 4;
      return;
    }
    if (am == 4) qa = q, ua[0] = uv[0], ua[1] = uv[1], hA = 1;
    else qb = q, ub[0] = uv[0], ub[1] = uv[1], hB = 1;
  }
  /* Missing optional outputs from the edge point. */
  if ((uvA || tA) && !hA && te_srf(te) && te->pedge) {
    if (!haveE && edge_d2(edge, t, E, E + 3, E + 6) == 0) {
      haveE = 1;
      int err = 0;
      ag_v_unit_safe(E + 3, T, 3, &err);
    }
    if (haveE) qa = side_param(te, te, t, E, T, ua), hA = 1;
  }
  if ((uvB || tB) && !hB && te->twin && te_srf(te->twin) && te->twin->pedge) {
    if (!haveE && edge_d2(edge, t, E, E + 3, E + 6) == 0) {
      haveE = 1;
      int err = 0;
      ag_v_unit_safe(E + 3, T, 3, &err);
    }
    if (haveE) qb = side_param(te, te->twin, t, E, T, ub), hB = 1;
  }
  if (hA) {
    if (uvA) uvA[0] = ua[0], uvA[1] = ua[1];
    if (tA) *tA = qa;
  }
  if (hB) {
    if (uvB) uvB[0] = ub[0], uvB[1] = ub[1];
    if (tB) *tB = qb;
  }
}

/* Tedge point with two derivatives in the chosen mode: 0, or -1. */
static int te_d2(AG_TEDGE *te, double t, double *E, int *status) {
  int fail = 0;
  ag_eval_te_pt(t, 2, te, 0, E, nullptr, nullptr, nullptr, nullptr, &fail, status);
  return (fail || *status) ? -1 : 0;
}

static double clampc(double x, const double *r, int *c) {
  *c = 0;
  if (!r) return x;
  if (x < r[0]) {
    *c = -1;
    return r[0];
  }
  if (x > r[1]) {
    *c = 1;
    return r[1];
  }
  return x;
}

int ag_te_srf_step(const double *X, AG_TEDGE *te, int maxit, const double *trange, double *t,
                   double *E, int *status) {
  double D[9], prev[3] = {0, 0, 0}, last = 0;
  int cl_prev = 0;
  for (int it = 0; it < maxit; it++) {
    if (te_d2(te, *t, D, status) != 0) return 0;
    if (E) ag_v_copy(D, E, 3);
    double d[3];
    ag_v_sub(D, X, d, 3);
    /* Newton on (E - X).E' = 0.  The denominator is |E'|^2 + D.E'' (with
     * |E'| alone the step is wrong by the factor |E'| and a segment of
     * speed 2 oscillates for ever), kept at least |E'|^2 / 2 so that a
     * far concave target cannot turn the step round. */
    double len = ag_v_len2(D + 3, 3);
    double den = len + ag_v_dot(d, D + 6, 3);
    if (len / 2 > den) den = len / 2;
    if (den == 0) return 0;
    double step = -ag_v_dot(d, D + 3, 3) / den;
    int cl;
    double nt = clampc(*t + step, trange, &cl);
    double sz = fabs(nt - *t);
    if (it >= 1) {
      double mv = ag_v_dist2(D, prev, 3);
      if (mv < TE_DIST_TOL2 && 4 * sz >= last) {
        *t = nt;
        return 1;
      }
      if (cl && cl == cl_prev && sz < 100 * TE_PAR_TOL) {
        *t = nt;
        return 1;
      }
    }
    last = sz;
    cl_prev = cl;
    ag_v_copy(D, prev, 3);
    *t = nt;
    if (sz == 0) return 1;
  }
  return 0;
}

/* Shared loop of the tedge/surface iterations: kind 1 solves E = S, kind
 * 2 minimises |E - S|^2. */
static int te_srf_loop(int kind, AG_TEDGE *te, AG_SURFACE *srf, int maxit, const double *tr,
                       const double *ur, const double *vr, double *t, double *u, double *v,
                       double *Eo, double *So, int *status) {
  double Ep[3] = {0}, Sp[3] = {0}, last = 0, before = 0;
  int cprev[3] = {0, 0, 0}, any_prev = 0;
  for (int it = 0; it < maxit; it++) {
    double E[9], S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    if (te_d2(te, *t, E, status) != 0) return 0;
    if (ag_eval_srf_d2(*u, *v, srf, S, Su, Sv, Suu, Suv, Svv) < 0) return 0;
    if (Eo) ag_v_copy(E, Eo, 3);
    if (So) ag_v_copy(S, So, 3);
    /* Converged once the points stand still and the steps no longer
     * shrink: a step still falling fourfold has more to give. */
    if (it >= 2 && !any_prev && ag_v_dist2(E, Ep, 3) <= TE_DIST_TOL2 &&
        ag_v_dist2(S, Sp, 3) <= TE_DIST_TOL2 && 4 * last >= before)
      return 1;
    ag_v_copy(E, Ep, 3);
    ag_v_copy(S, Sp, 3);
    double d[3], x[3], det;
    ag_v_sub(S, E, d, 3); /* E + E' dt = S + Su du + Sv dv */
    if (kind == 1) {
      double a[3], b[3], c[3];
      ag_v_copy(E + 3, a, 3);
      ag_v_neg(Su, b, 3);
      ag_v_neg(Sv, c, 3);
      if (ag_solve_3x3(a, b, c, d, x, &det) != 0) return 0;
    } else {
      /* f = |E - S|^2 / 2; gradient and Hessian in (t, u, v). */
      double r[3];
      ag_v_sub(E, S, r, 3);
      double g[3] = {ag_v_dot(r, E + 3, 3), -ag_v_dot(r, Su, 3), -ag_v_dot(r, Sv, 3)};
      double H[9];
      H[0] = ag_v_dot(E + 3, E + 3, 3) + ag_v_dot(r, E + 6, 3);
      H[1] = -ag_v_dot(E + 3, Su, 3);
      H[2] = -ag_v_dot(E + 3, Sv, 3);
      H[4] = ag_v_dot(Su, Su, 3) - ag_v_dot(r, Suu, 3);
      H[5] = ag_v_dot(Su, Sv, 3) - ag_v_dot(r, Suv, 3);
      H[8] = ag_v_dot(Sv, Sv, 3) - ag_v_dot(r, Svv, 3);
      double c0[3] = {H[0], H[1], H[2]}, c1[3] = {H[1], H[4], H[5]}, c2[3] = {H[2], H[5], H[8]};
      double rhs[3] = {-g[0], -g[1], -g[2]};
      if (ag_solve_3x3(c0, c1, c2, rhs, x, &det) != 0) return 0;
    }
    int c[3];
    double nt = clampc(*t + x[0], tr, &c[0]);
    double nu = clampc(*u + x[1], ur, &c[1]);
    double nv = clampc(*v + x[2], vr, &c[2]);
    double sz = fabs(nt - *t) + fabs(nu - *u) + fabs(nv - *v);
    int any = c[0] || c[1] || c[2];
    if (it >= 2 && any && sz < 100 * TE_PAR_TOL && c[0] == cprev[0] && c[1] == cprev[1] &&
        c[2] == cprev[2]) {
      *t = nt, *u = nu, *v = nv;
      if (!c[0]) {
        double Sx[3];
        ag_eval_srf_pt(*u, *v, srf, Sx);
        ag_te_srf_step(Sx, te, 10, tr, t, Eo, status);
        if (So) ag_v_copy(Sx, So, 3);
      } else {
        double Ex[3], F[3];
        if (te_d2(te, *t, E, status) != 0) return 0;
        ag_v_copy(E, Ex, 3);
        if (Eo) ag_v_copy(Ex, Eo, 3);
        ag_pt_to_srf_newton(srf, Ex, u, v, F);
        int cc;
        *u = clampc(*u, ur, &cc);
        *v = clampc(*v, vr, &cc);
        if (So) ag_eval_srf_pt(*u, *v, srf, So);
      }
      return -1;
    }
    before = last;
    last = sz;
    any_prev = any;
    for (int i = 0; i < 3; i++) cprev[i] = c[i];
    *t = nt, *u = nu, *v = nv;
  }
  return 0;
}

int ag_te_srf_newton(AG_TEDGE *te, AG_SURFACE *srf, int maxit, const double *trange,
                     const double *urange, const double *vrange, double *t, double *u,
                     double *v, double *E, double *S, int *status) {
  if (!te || !srf || maxit < 1) return 0;
  return te_srf_loop(1, te, srf, maxit, trange, urange, vrange, t, u, v, E, S, status);
}

int ag_te_srf_newton2(AG_TEDGE *te, AG_SURFACE *srf, int maxit, const double *trange,
                      const double *urange, const double *vrange, double *t, double *u,
                      double *v, double *E, double *S, int *status) {
  if (!te || !srf || maxit < 1) return 0;
  return te_srf_loop(2, te, srf, maxit, trange, urange, vrange, t, u, v, E, S, status);
}

int ag_te_te_closest(AG_TEDGE *te1, AG_TEDGE *te2, double *s, double *t, double *P1,
                     double *P2, int *status) {
  double r1[2], r2[2];
  AG_CURVE *c1 = ag_te_edge(te1), *c2 = ag_te_edge(te2);
  if (!c1 || !c2 || ag_crv_domain(c1, r1) < 0 || ag_crv_domain(c2, r2) < 0) return -1;
  double A[9], B[9], Ap[3] = {0}, Bp[3] = {0}, last = 0, before = 0;
  for (int it = 0; it < 10; it++) {
    if (te_d2(te1, *s, A, status) != 0 || te_d2(te2, *t, B, status) != 0) return -1;
    if (it >= 1 && ag_v_dist2(A, Ap, 3) <= 0.25 * TE_DIST_TOL2 &&
        ag_v_dist2(B, Bp, 3) <= 0.25 * TE_DIST_TOL2 && 4 * last >= before)
      break;
    ag_v_copy(A, Ap, 3);
    ag_v_copy(B, Bp, 3);
    double d[3];
    ag_v_sub(A, B, d, 3);
    double a = ag_v_dot(A + 3, A + 3, 3) + ag_v_dot(d, A + 6, 3);
    double b = -ag_v_dot(A + 3, B + 3, 3);
    double c = b;
    double dd = ag_v_dot(B + 3, B + 3, 3) - ag_v_dot(d, B + 6, 3);
    double g0 = ag_v_dot(d, A + 3, 3), g1 = -ag_v_dot(d, B + 3, 3);
    double det = a * dd - b * c;
    if (fabs(det) < (fabs(a * dd) + fabs(b * c)) * 2.220446049250313e-16) break;
    double ds = (-g0 * dd + b * g1) / det;
    double dt = (-a * g1 + c * g0) / det;
    int cl;
    double ns = clampc(*s + ds, r1, &cl), nt = clampc(*t + dt, r2, &cl);
    before = last;
    last = fabs(ns - *s) + fabs(nt - *t);
    *s = ns, *t = nt;
  }
  if (P1 || P2) {
    if (te_d2(te1, *s, A, status) != 0 || te_d2(te2, *t, B, status) != 0) return -1;
    if (P1) ag_v_copy(A, P1, 3);
    if (P2) ag_v_copy(B, P2, 3);
  }
  return 0;
}

int ag_te_srf_uv_newton(AG_SURFACE *A, AG_SURFACE *B, double *uvA, double *uvB,
                        const double *P, double tol) {
  if (!A || !B || !uvA || !uvB || !P) return 0;
  double SA[3], SuA[3], SvA[3], NA[3], SB[3], SuB[3], SvB[3], NB[3];
  AG_SRFD ra, rb;
  ag_srfd_set(A, uvA, SA, SuA, SvA, NA, nullptr, nullptr, &ra);
  ag_srfd_set(B, uvB, SB, SuB, SvB, NB, nullptr, nullptr, &rb);
  /* The plane across the meeting: through P, normal along the line common
   * to both tangent planes at the start points. */
  if (ag_eval_srf_d1(uvA[0], uvA[1], A, SA, SuA, SvA) < 0 ||
      ag_eval_srf_d1(uvB[0], uvB[1], B, SB, SuB, SvB) < 0)
    return 0;
  double a[3], b[3], d[3];
  ag_v_cross(SuA, SvA, a);
  ag_v_cross(SuB, SvB, b);
  ag_v_cross(a, b, d);
  int err = 0;
  ag_v_unit_safe(d, d, 3, &err);
  if (err) return -1;
  double X[3];
  return ag_srfsrf_newton(&ra, &rb, P, d, X, tol);
}

/* The function whose zero along the pedge is the foot of X: the distance
 * derivative (S(p(q)) - X) . R' over |R'|. */
struct TE_ND_FN {
  AG_SURFACE *srf;
  AG_CURVE *p;
  const double *X;
  int fail;
};

static double te_nd_fn(double q, void *data) {
  TE_ND_FN *c = static_cast<TE_ND_FN *>(data);
  double D[9];
  if (compose(c->srf, c->p, q, 1, D, nullptr) != 0) {
    c->fail = 1;
    return 0.0;
  }
  double len = ag_v_len(D + 3, 3);
  double g = ag_v_dot_diff(D, c->X, D + 3, 3);
  return len > 0 ? g / len : g;
}

/* The domain [a, b] of the pedge's span at its cursor. */
static void cursor_span(AG_CURVE *p, double *a, double *b) {
  AG_CNODE *n = p->bs->node ? p->bs->node : p->bs->node0;
  *a = *n->t;
  *b = n->next ? *n->next->t : *n->t;
}

int ag_te_eval_nd(const double *X, AG_TEDGE *te, double *t, double tol, int flag) {
  AG_SURFACE *S = te_srf(te);
  if (!X || !t || !S || !te->pedge || !te->pedge->bs0) return -1;
  AG_CURVE *p = te->pedge;
  int neg = !flag && te->revedge == 1;
  double q = neg ? -*t : *t;
  TE_ND_FN c = {S, p, X, 0};
  double f = te_nd_fn(q, &c);
  if (c.fail) return -1;
  int found = 0;
  if (fabs(f) <= tol) {
    found = 1;
  } else {
    ag_crv_find_bs(q, p);
    ag_bs_find_node(q, p->bs);
    double a, b;
    cursor_span(p, &a, &b);
    /* Within the start span only the side the distance falls towards. */
    double lo = f > 0 ? a : q, hi = f > 0 ? q : b;
    double flo = f > 0 ? te_nd_fn(a, &c) : f, fhi = f > 0 ? f : te_nd_fn(b, &c);
    int back = f > 0;
    int spans = 0;
    for (AG_SPLINE *bs = p->bs0; bs; bs = bs->next) {
      spans += ag_bs_nspans(bs);
      if (bs->next == p->bs0) break;
    }
    for (int k = 0; k <= spans && !c.fail; k++) {
      if (flo * fhi <= 0 && hi > lo) {
        q = ag_zeroin_brent(lo, hi, flo, fhi, TE_PAR_TOL, te_nd_fn, &c);
        found = !c.fail;
        break;
      }
      AG_SPLINE *nb = nullptr;
      AG_CNODE *nn = nullptr;
      if (!(back ? ag_crv_prev_span(p, &nb, &nn) : ag_crv_next_span(p, &nb, &nn))) break;
      p->bs = nb;
      nb->node = nn;
      cursor_span(p, &lo, &hi);
      flo = te_nd_fn(lo, &c);
      fhi = te_nd_fn(hi, &c);
    }
    if (c.fail) return -1;
  }
  if (found) *t = neg ? -q : q;
  return found;
}
