/* ag_crv_srf_solve.cpp: Newton refinement of one point where a spline
 * meets a surface (two variants and an alternating-feet relaxation), the
 * start values from the two pieces' flat approximations, and the point
 * pair of two surfaces with parallel normals.  Parameters stay clamped to
 * the ranges the caller gives, and a clamped iteration that stops moving
 * reports a stall instead of spinning. */
#include <math.h>

#include "ag/ag.h"

namespace {

/* The curve point and up to two derivatives at t (the cursor is placed
 * first). */
bool crv_eval(AG_SPLINE *bs, double t, int nd, double *Q, double *Q1, double *Q2) {
  // Callers' buffers hold three doubles, so a curve of another dimension is refused. Q1 and Q2 may
  // be null when nd is 0, as in the final check of cs_newton.
  if (!bs || bs->dim != 3) return false;
  ag_bs_find_node(t, bs);
  double *D[3] = {Q, Q1, Q2};
  return ag_eval_bs_core(t, nd, bs, D) == 0;
}

/* The surface partials {S, Su, Suu, Sv, Suv, Svv} (order 1: S, Su, Sv
 * only). */
bool srf_eval(AG_SURFACE *S, double u, double v, int order, double (*D)[3]) {
  if (!S || S->dim != 3) return false;
  // The evaluator takes both first partials before the second ones, hence slots 0, 1, 3, 2, 4, 5.
  // Order 1 leaves slots 2, 4 and 5 untouched.
  if (order >= 2) return ag_eval_srf_d2(u, v, S, D[0], D[1], D[3], D[2], D[4], D[5]) >= 0;
  return ag_eval_srf_d1(u, v, S, D[0], D[1], D[3]) >= 0;
}

/* x clamped to [r[0], r[1]], with its side flag. */
double clamp_side(double x, const double *r, int *side) {
  *side = 0;
  // Only a value that had to be pulled back sets the flag: with r = {0, 1}, x = 1.2 gives 1 and
  // side 1, while x = 1 gives 1 and side 0.
  if (x < r[0]) {
    *side = -1;
    return r[0];
  }
  if (x > r[1]) {
    *side = 1;
    return r[1];
  }
  return x;
}

/* The shared loop of both Newton variants. */
struct CsNewton {
  AG_SPLINE *bs;
  AG_SURFACE *srf;
  double tol;
  int n;
  const double *tr, *ur, *vr;
  bool second;  /* second derivatives throughout, no damping, relaxation */
};

/* The step (dt, du, dv) of Q(t + dt) = S(u + du, v + dv) to first order;
 * with second set, the second-order terms of the previous increments p
 * join the right-hand side.  false when singular. */
bool cs_step(const double *Q, const double *Q1, const double *Q2, const double (*SD)[3],
             bool second, const double *p, double *x) {
  double rhs[3], mSu[3], mSv[3], det;
  // Linearising both sides gives Q1 dt - Su du - Sv dv = S - Q, which is why the surface columns
  // are negated below.
  ag_v_sub(SD[0], Q, rhs, 3);
  if (second) {
    // Squaring the previous increments instead of the unknown ones keeps the system linear; they
    // come ever closer to the current ones as the iteration settles.
    for (int c = 0; c < 3; c++)
      rhs[c] += 0.5 * (SD[2][c] * p[1] * p[1] + 2.0 * SD[4][c] * p[1] * p[2] +
                       SD[5][c] * p[2] * p[2] - Q2[c] * p[0] * p[0]);
  }
  ag_v_scale(-1.0, SD[1], mSu, 3);
  ag_v_scale(-1.0, SD[3], mSv, 3);
  return ag_solve_3x3(Q1, mSu, mSv, rhs, x, &det) == 0;
}

// Returns 1 when the points meet within tol, 0 on failure or a remaining gap, -1 when stalled
// against a bound. t, u and v are updated in place even when the result is not 1.
int cs_newton(const CsNewton &c, double *t, double *u, double *v, double *S) {
  double Q[3], Q1[3], Q2[3] = {0, 0, 0}, SD[6][3] = {};
  double Qp[3] = {0, 0, 0}, Sp[3] = {0, 0, 0};
  double prev_step[3] = {0, 0, 0};
  double change = 0.0, change_before = 0.0;
  int sides[3] = {0, 0, 0}, prev_sides[3] = {0, 0, 0};
  bool moved_small = true;
  const double move_tol2 = c.second ? AG_CS_MOVE_TOL2_2 : AG_CS_MOVE_TOL2;
  for (int i = 0; i < c.n; i++) {
    const bool second = c.second || i >= AG_CS_SECOND_ORDER_FROM;
    if (!crv_eval(c.bs, *t, second ? 2 : 1, Q, Q1, Q2) ||
        !srf_eval(c.srf, *u, *v, second ? 2 : 1, SD))
      return 0;
    ag_v_copy(SD[0], S, 3);
    // The first pass has no earlier points to compare with, so it counts as small. Both the curve
    // point and the surface point must stand still afterwards.
    moved_small = i == 0 || (ag_v_dist2(Q, Qp, 3) < move_tol2 && ag_v_dist2(SD[0], Sp, 3) < move_tol2);
    const bool flagged = sides[0] || sides[1] || sides[2];
    // Converged once the points stand still and the changes no longer
    // shrink by more than a factor 4: the attainable accuracy is reached.
    if (i >= 2 && !flagged && moved_small && 4.0 * change >= change_before)
      return ag_v_dist(Q, SD[0], 3) <= c.tol ? 1 : 0;
    ag_v_copy(Q, Qp, 3);
    ag_v_copy(SD[0], Sp, 3);
    double x[3];
    // On the first pass p merely points at the unset x; cs_step does not read it, because its
    // second-order flag is off until i > 0.
    const double *p = i > 0 ? prev_step : x;
    if (!cs_step(Q, Q1, Q2, SD, second && i > 0, p, x)) {
      if (c.second) {
        // Where the tangents give no unique step, five alternating passes find new parameters.
        // They are turned back into a step so that clamping, change and the stall test treat it
        // like a Newton step.
        double tn, un, vn;
        if (!ag_crv_srf_relax(c.bs, c.srf, 5, c.tr, c.ur, c.vr, *t, *u, *v, &tn, &un, &vn, S))
          return 0;
        x[0] = tn - *t;
        x[1] = un - *u;
        x[2] = vn - *v;
      } else if (i == 0) {
        continue;
      } else {
        return 0;
      }
    }
    // Half steps are taken where the plain variant starts and where it switches to second
    // derivatives, since the step is least reliable there.
    const double damp = !c.second && (i == 0 || i == AG_CS_SECOND_ORDER_FROM) ? 0.5 : 1.0;
    for (int k = 0; k < 3; k++) prev_sides[k] = sides[k];
    const double t0 = *t, u0 = *u, v0 = *v;
    *t = clamp_side(*t + damp * x[0], c.tr, &sides[0]);
    *u = clamp_side(*u + damp * x[1], c.ur, &sides[1]);
    *v = clamp_side(*v + damp * x[2], c.vr, &sides[2]);
    // The increments are measured after clamping, so the second-order terms and the change see the
    // real move: from t = 0.75 a step of 0.5 in a range ending at 1 counts as 0.25.
    prev_step[0] = *t - t0;
    prev_step[1] = *u - u0;
    prev_step[2] = *v - v0;
    change_before = change;
    change = fabs(prev_step[0]) + fabs(prev_step[1]) + fabs(prev_step[2]);
    // A stall needs the same parameters held at the same bounds in two successive passes and
    // almost no movement; a single touch of a bound may still slide along it or come free.
    if (i >= 3 && (sides[0] || sides[1] || sides[2]) && change < AG_CS_STALL_TOL &&
        sides[0] == prev_sides[0] && sides[1] == prev_sides[1] && sides[2] == prev_sides[2])
      return -1;
  }
  if (c.second) {
    // The answer rests on the final points.
    if (!crv_eval(c.bs, *t, 0, Q, nullptr, nullptr) || !srf_eval(c.srf, *u, *v, 1, SD)) return 0;
    ag_v_copy(SD[0], S, 3);
    return ag_v_dist(Q, SD[0], 3) <= c.tol ? 1 : 0;
  }
  // The plain variant judges the last evaluated pair, so S belongs to the parameters before the
  // final step.
  return moved_small && ag_v_dist(Qp, Sp, 3) <= c.tol ? 1 : 0;
}

}  // namespace

int ag_crv_srf_newton(AG_SPLINE *bs, AG_SURFACE *srf, double tol, int n, const double *trange,
                      const double *urange, const double *vrange, double *t, double *u,
                      double *v, double *S) {
  if (!trange || !urange || !vrange || !t || !u || !v || !S) return 0;
  const CsNewton c = {bs, srf, tol, n, trange, urange, vrange, false};
  return cs_newton(c, t, u, v, S);
}

// Same contract as ag_crv_srf_newton, but with full steps, second derivatives from the start,
// relaxation at singular steps and a fresh evaluation at the end.
int ag_crv_srf_newton2(AG_SPLINE *bs, AG_SURFACE *srf, double tol, int n, const double *trange,
                       const double *urange, const double *vrange, double *t, double *u,
                       double *v, double *S) {
  if (!trange || !urange || !vrange || !t || !u || !v || !S) return 0;
  const CsNewton c = {bs, srf, tol, n, trange, urange, vrange, true};
  return cs_newton(c, t, u, v, S);
}

// A result of 1 means that all passes could be computed, not that the points meet; the caller must
// test the distance. On 0 the output parameters are not written. S may be null.
int ag_crv_srf_relax(AG_SPLINE *bs, AG_SURFACE *srf, int passes, const double *trange,
                     const double *urange, const double *vrange, double t, double u, double v,
                     double *tout, double *uout, double *vout, double *S) {
  double Q[3], Q1[3], Q2[3], SD[6][3], D[3];
  int side;
  for (int k = 0; k < passes; k++) {
    // The surface point's foot on the curve.
    if (!srf_eval(srf, u, v, 1, SD) || !crv_eval(bs, t, 2, Q, Q1, Q2)) return 0;
    ag_v_sub(SD[0], Q, D, 3);
    // Newton's method on (S - Q) . Q1 = 0. For the line Q = (t, 0, 0) at t = 0 and D = (3, 1, 0),
    // den is 1 and the step 3 reaches the foot at once.
    const double den = ag_v_dot(Q1, Q1, 3) - ag_v_dot(D, Q2, 3);
    if (den != 0.0) t = clamp_side(t + ag_v_dot(D, Q1, 3) / den, trange, &side);
    // The curve point's foot on the surface.
    if (!crv_eval(bs, t, 2, Q, Q1, Q2) || !srf_eval(srf, u, v, 2, SD)) return 0;
    ag_v_sub(SD[0], Q, D, 3);
    const double *Su = SD[1], *Suu = SD[2], *Sv = SD[3], *Suv = SD[4], *Svv = SD[5];
    // a, b and d form the symmetric second-derivative matrix of half the squared distance in u and
    // v; the step below solves it by Cramer's rule.
    const double a = ag_v_dot(Su, Su, 3) + ag_v_dot(D, Suu, 3);
    const double b = ag_v_dot(Su, Sv, 3) + ag_v_dot(D, Suv, 3);
    const double d = ag_v_dot(Sv, Sv, 3) + ag_v_dot(D, Svv, 3);
    const double det = a * d - b * b;
    // With a nearly singular matrix the foot is not determined, and dividing would throw u and v
    // far away.
    if (fabs(det) < AG_CS_RELAX_DET_MIN) return 0;
    const double r1 = -ag_v_dot(Su, D, 3), r2 = -ag_v_dot(Sv, D, 3);
    u = clamp_side(u + (r1 * d - b * r2) / det, urange, &side);
    v = clamp_side(v + (a * r2 - b * r1) / det, vrange, &side);
  }
  if (S && srf_eval(srf, u, v, 1, SD)) ag_v_copy(SD[0], S, 3);
  *tout = t;
  *uout = u;
  *vout = v;
  return 1;
}

void ag_newton_step_clamp(const AG_CS_SEG_HOLDER *sh, const AG_CS_PATCH_HOLDER *ph, double s,
                          double *t, double *u, double *v) {
  const AG_SSX_CAPSULE &g = *sh->seg;
  const AG_PATCH_BOUND &b = *ph->bound;
  // A negative s asks for the crossing to be computed; otherwise the caller's chord fraction is
  // used as given.
  if (s < 0.0) {
    // Where the chord's line meets the patch plane.
    const double h = ag_v_dot_diff(g.start, b.origin, b.n, 3);
    const double dn = ag_v_dot(g.axis, b.n, 3) * g.length;
    // With h = 2 and dn = -8 the crossing is at s = 0.25. A start already in the plane, or a chord
    // parallel to it, takes the middle instead.
    s = fabs(h) <= ag_zero_6 * ag_zero_6 || dn == 0.0 ? 0.5 : -h / dn;
    s = fmin(fmax(s, 0.0), 1.0);
  }
  double X[3], R[3];
  ag_v_add_s(g.start, s * g.length, g.axis, X, 3);
  ag_v_sub(X, b.origin, R, 3);
  // The patch axes may be oblique, so plain projections are corrected by their cosine c; this
  // relies on unit axes. With c = 0.5 and R = 2 a1 + a2, ra = 2.5 and rb = 2, and (2.5 - 1) / 0.75
  // gives back 2.
  const double c = ag_v_dot(b.a1, b.a2, 3), q = 1.0 - c * c;
  const double ra = ag_v_dot(R, b.a1, 3), rb = ag_v_dot(R, b.a2, 3);
  double alpha = b.e1 > 0.0 && q > 0.0 ? (ra - rb * c) / (b.e1 * q) : 0.5;
  double beta = b.e2 > 0.0 && q > 0.0 ? (rb - ra * c) / (b.e2 * q) : 0.5;
  // A point outside the patch is moved to the clamped place, and s is then taken anew from that
  // place's foot on the chord, so that t matches u and v.
  if (alpha < 0.0 || alpha > 1.0 || beta < 0.0 || beta > 1.0) {
    alpha = fmin(fmax(alpha, 0.0), 1.0);
    beta = fmin(fmax(beta, 0.0), 1.0);
    double Y[3];
    for (int k = 0; k < 3; k++)
      Y[k] = b.origin[k] + alpha * b.e1 * b.a1[k] + beta * b.e2 * b.a2[k];
    s = g.length > 0.0 ? ag_v_dot_diff(Y, g.start, g.axis, 3) / g.length : 0.5;
    s = fmin(fmax(s, 0.0), 1.0);
  }
  *t = (1.0 - s) * sh->t0 + s * sh->t1;
  *u = (1.0 - alpha) * ph->ulo + alpha * ph->uhi;
  *v = (1.0 - beta) * ph->vlo + beta * ph->vhi;
}

/* ------------------------------------------------------------------------
 * Surface pairs
 * ------------------------------------------------------------------------ */

int ag_srfsrf_iter_solve(const double (*DA)[3], const double (*DB)[3], double *x) {
  // One Newton step for four conditions: D and the normal N of A are both perpendicular to Bu and
  // Bv. x receives the increments of A's u and v, then B's.
  const double *Au = DA[1], *Auu = DA[2], *Av = DA[3], *Auv = DA[4], *Avv = DA[5];
  const double *Bu = DB[1], *Buu = DB[2], *Bv = DB[3], *Buv = DB[4], *Bvv = DB[5];
  double D[3], N[3], Nu[3], Nv[3], t1[3], t2[3];
  ag_v_sub(DA[0], DB[0], D, 3);
  ag_v_cross(Au, Av, N);
  // Product rule on N = Au x Av: Nu = Au x Auv + Auu x Av, and likewise Nv.
  ag_v_cross(Au, Auv, t1);
  ag_v_cross(Auu, Av, t2);
  ag_v_add(t1, t2, Nu, 3);
  ag_v_cross(Au, Avv, t1);
  ag_v_cross(Auv, Av, t2);
  ag_v_add(t1, t2, Nv, 3);
  double M[4][4] = {
      {ag_v_dot(Au, Bu, 3), ag_v_dot(Av, Bu, 3), ag_v_dot(D, Buu, 3) - ag_v_dot(Bu, Bu, 3),
       ag_v_dot(D, Buv, 3) - ag_v_dot(Bv, Bu, 3)},
      {ag_v_dot(Au, Bv, 3), ag_v_dot(Av, Bv, 3), ag_v_dot(D, Buv, 3) - ag_v_dot(Bu, Bv, 3),
       ag_v_dot(D, Bvv, 3) - ag_v_dot(Bv, Bv, 3)},
      {ag_v_dot(Nu, Bu, 3), ag_v_dot(Nv, Bu, 3), ag_v_dot(N, Buu, 3), ag_v_dot(N, Buv, 3)},
      {ag_v_dot(Nu, Bv, 3), ag_v_dot(Nv, Bv, 3), ag_v_dot(N, Buv, 3), ag_v_dot(N, Bvv, 3)},
  };
  double rhs[4] = {-ag_v_dot(D, Bu, 3), -ag_v_dot(D, Bv, 3), -ag_v_dot(N, Bu, 3),
                   -ag_v_dot(N, Bv, 3)};
  double *rows[4] = {M[0], M[1], M[2], M[3]};
  return ag_lin_solve_n(rows, rhs, x, 4) == 1 ? 1 : 0;
}

/* (u, v) clamped to the surface's domain: true when it had to be. */
static bool clamp_domain(const AG_SURFACE *S, double *uv) {
  const double r[2][2] = {{*S->node0->u, *S->noden->u}, {*S->node0->v, *S->noden->v}};
  int su, sv;
  uv[0] = clamp_side(uv[0], r[0], &su);
  uv[1] = clamp_side(uv[1], r[1], &sv);
  return su || sv;
}

// Returns 0 for a free step, 1 when a parameter had to be clamped, 2 when no step was possible and
// the parameters are unchanged. PA and PB are the points at the incoming parameters, not the new
// ones.
int ag_srfsrf_iter_step(AG_SURFACE *A, double *uvA, AG_SURFACE *B, double *uvB, double *PA,
                        double *PB) {
  double DA[6][3], DB[6][3], x[4];
  if (!A || !B || !A->node0 || !B->node0 || !srf_eval(A, uvA[0], uvA[1], 2, DA) ||
      !srf_eval(B, uvB[0], uvB[1], 2, DB))
    return 2;
  if (PA) ag_v_copy(DA[0], PA, 3);
  if (PB) ag_v_copy(DB[0], PB, 3);
  if (!ag_srfsrf_iter_solve(DA, DB, x)) return 2;
  uvA[0] += x[0];
  uvA[1] += x[1];
  uvB[0] += x[2];
  uvB[1] += x[3];
  // Both calls are made before the test, since a short-circuit would leave B unclamped whenever A
  // was clamped.
  const bool ca = clamp_domain(A, uvA), cb = clamp_domain(B, uvB);
  return ca || cb ? 1 : 0;
}

static double abs_diff_sum(const double *a, const double *b, int n) {
  double s = 0.0;
  for (int k = 0; k < n; k++) s += fabs(a[k] - b[k]);
  return s;
}

// Returns the step count, n when the limit is reached, or -1 after two clamped or failed steps in
// a row. first_A and first_B let the first pass test convergence against an earlier step.
int ag_srfsrf_iter_run(AG_SURFACE *A, double *uvA, AG_SURFACE *B, double *uvB,
                       double point_tol, double param_tol, int n, const double *first_A,
                       const double *first_B) {
  double PA[3], PB[3], PA0[3], PB0[3];
  int k = 1, stalls = 0;
  bool have = first_A && first_B;
  if (have) {
    ag_v_copy(first_A, PA, 3);
    ag_v_copy(first_B, PB, 3);
  }
  for (;;) {
    const double uA[2] = {uvA[0], uvA[1]}, uB[2] = {uvB[0], uvB[1]};
    if (have) {
      ag_v_copy(PA, PA0, 3);
      ag_v_copy(PB, PB0, 3);
    }
    const int r = ag_srfsrf_iter_step(A, uvA, B, uvB, PA, PB);
    stalls = r != 0 ? stalls + 1 : 0;
    if (stalls >= 2) return -1;
    if (have && abs_diff_sum(PA, PA0, 3) < point_tol && abs_diff_sum(PB, PB0, 3) < point_tol &&
        abs_diff_sum(uA, uvA, 2) < param_tol && abs_diff_sum(uB, uvB, 2) < param_tol)
      break;
    // After a failed step the points may not have been written, so the next pass must not compare
    // with them.
    have = r != 2;
    if (++k > n) return n;
  }
  // One uncounted step more polishes the parameters; its result is ignored.
  ag_srfsrf_iter_step(A, uvA, B, uvB, nullptr, nullptr);
  return k;
}

int ag_srfsrf_iter_dom(AG_SURFACE *A, double *uvA, AG_SURFACE *B, double *uvB,
                       double point_tol, double param_tol, int n) {
  if (!uvA || !uvB) return -2;
  double PA[3], PB[3];
  // This step supplies the comparison points for the run. Being clamped here is accepted and does
  // not count towards the run's two stalls.
  if (ag_srfsrf_iter_step(A, uvA, B, uvB, PA, PB) == 2) return -2;
  if (n < 1) return n;
  return ag_srfsrf_iter_run(A, uvA, B, uvB, point_tol, param_tol, n, PA, PB);
}
