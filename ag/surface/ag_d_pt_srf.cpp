/* ag_d_pt_srf.cpp: signed distances to analytic surfaces and the Newton
 * projections onto surfaces: first order from a work record (one surface
 * or the meeting line of two), second order with the domain held, and the
 * parameter step that keeps (u, v) in the domain.  The patch search that
 * finds their start values is in ag_pt_on_bs_srf.cpp. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

// Smallest tolerance the projections work with: ag_pt_srf_newton_step raises smaller nonzero
// tolerances to it, ag_pt_2srf_newton uses it for tol <= 0, and ag_pt_to_srf_newton takes offsets
// below it as zero.
const double kD = AG_SRF_TYPE_TOL;
const int kNewtonSteps = 17;

/* S, Su, Sv and the unit normal N at the record's (u, v): false when the
 * normal cannot be had. */
bool eval_rec(AG_SRFD *rec) {
  AG_SURFACE *s = rec->srf;
  const double u = rec->uv[0], v = rec->uv[1];
  // The power forms go through the span evaluator, which gives no normal, so N is built here from
  // Su x Sv. Where the partials vanish or run parallel, as on a collapsed side, there is no
  // direction to normalise and the evaluation fails.
  if (s->stype == AG_POWER || s->stype == AG_POWER01) {
    double *D[3] = {rec->S, rec->Su, rec->Sv};
    if (ag_eval_srf_span(u, v, 1, 1, s, D) != 0) return false;
    ag_v_cross(rec->Su, rec->Sv, rec->N);
    if (ag_v_len2(rec->N, 3) < ag_mach_eps) return false;
    ag_v_unit(rec->N, 3);
    return true;
  }
  return ag_eval_srf_nrm_all(u, v, s, rec->S, rec->Su, rec->Sv, rec->N) >= 0;
}

// Works in the half plane through the axis and P. The line through P square to the generator meets
// the axis at X, and the cone lies radius/sqrt(k*k + 1) from X along it. With r1 = 1, r2 = 2,
// height = 1 (k = 1) and P at h = 0, rho = 3: X is at 3, |PX| = 3*sqrt(2), the radius there is 4,
// so the result is 3*sqrt(2) - 4/sqrt(2) = sqrt(2). The height must not be zero.
double dist_cone(const AG_CNE_DATA *d, const double *P) {
  const double k = (d->r2 - d->r1) / d->height;
  double w[3], F[3], X[3];
  ag_v_sub(P, d->C1, w, 3);
  const double h = ag_v_dot(w, d->axis, 3);
  ag_v_add_s(d->C1, h, d->axis, F, 3);
  const double rho = ag_v_dist(P, F, 3);
  // Not limited to [0, height], so the cone is treated as endless; past the apex the value turns
  // negative, which is why its sign picks the direction of X below and its magnitude is used at
  // the end.
  auto radius_at = [&](double x) { return ((d->height - x) * d->r1 + x * d->r2) / d->height; };
  if (rho >= ag_mach_eps)
    ag_v_add_s(F, radius_at(h) <= 0.0 ? -rho * k : rho * k, d->axis, X, 3);
  else
    ag_v_copy(F, X, 3);
  ag_v_sub(X, d->C1, w, 3);
  const double t = ag_v_dot(w, d->axis, 3);
  return ag_v_dist(P, X, 3) - fabs(radius_at(t)) / sqrt(k * k + 1.0);
}

}  // namespace

double ag_d_pt_torus_circ(const double *P, const double *centre, const double *axis, double R,
                          int dim) {
  double d[3] = {0, 0, 0};
  ag_v_sub(P, centre, d, dim);
  const double L = ag_v_dot(d, d, dim);
  // In the plane the circle is met along the ray from the centre; axis is not read.
  if (dim != 3) return fabs(sqrt(L) - R);
  const double h = ag_v_dot(d, axis, 3);
  // Expands (rho - R)^2 + h^2 with rho^2 = L - h^2. For R = 3, h = 2, rho = 5: L = 29 and (3 -
  // 10)*3 + 29 = 8 = 2^2 + 2^2. The inner and outer fabs keep rounding from putting a tiny
  // negative under a root.
  return sqrt(fabs((R - 2.0 * sqrt(fabs(L - h * h))) * R + L));
}

double ag_d_pt_srf_spec(const double *P, AG_SURFACE *srf, int *flag) {
  if (flag) *flag = 0;
  const int type = ag_srf_type(srf);
  void *data = type ? ag_srf_type_data(srf, nullptr) : nullptr;
  if (!data || type > AG_SRF_TORUS) {
    // This type lies above AG_SRF_TORUS but carries plane data, so it is measured as the unbounded
    // plane.
    if (type == AG_SRF_PLNQUAD && data) {
      const AG_PLN_DATA *d = (const AG_PLN_DATA *)data;
      return ag_v_dot_diff(P, d->origin, d->normal, 3);
    }
    if (flag) *flag = 1;
    return 0.0;
  }
  double w[3], F[3];
  switch (type) {
    case AG_SRF_PLANE: {
      const AG_PLN_DATA *d = (const AG_PLN_DATA *)data;
      return ag_v_dot_diff(P, d->origin, d->normal, 3);
    }
    case AG_SRF_CYLINDER: {
      const AG_CYL_DATA *d = (const AG_CYL_DATA *)data;
      ag_v_sub(P, d->C0, w, 3);
      ag_v_add_s(d->C0, ag_v_dot(w, d->axis, 3), d->axis, F, 3);
      return d->sense * (ag_v_dist(P, F, 3) - d->radius);
    }
    case AG_SRF_CONE: {
      const AG_CNE_DATA *d = (const AG_CNE_DATA *)data;
      return d->sense * dist_cone(d, P);
    }
    case AG_SRF_SPHERE: {
      const AG_SPH_DATA *d = (const AG_SPH_DATA *)data;
      return d->sense * (ag_v_dist(P, d->centre, 3) - d->radius);
    }
    default: {
      const AG_TOR_DATA *d = (const AG_TOR_DATA *)data;
      return d->sense * (ag_d_pt_torus_circ(P, d->centre, d->axis, d->R, 3) - d->r);
    }
  }
}

// Wrapping comes before clamping, so a step across the seam continues on the other side: on a
// periodic [0, 1], 0.9 + 0.3 becomes 0.2. Other directions stop at the limit. A box is a hard
// limit; without one the domain is widened by ag_zero_10 at each end.
void ag_srf_uv_step(double *uv, const double *duv, const AG_SRFD_BOX *box, AG_SURFACE *srf) {
  const double lo[2] = {*srf->node0->u, *srf->node0->v};
  const double hi[2] = {*srf->noden->u, *srf->noden->v};
  const int form[2] = {srf->formu, srf->formv};
  for (int k = 0; k < 2; k++) {
    double x = uv[k] + duv[k];
    const double period = hi[k] - lo[k];
    // A period of zero or less would keep the wrapping loops from ending.
    if (form[k] == 2 && period > 0.0) {
      while (x > hi[k]) x -= period;
      while (x < lo[k]) x += period;
    }
    if (box)
      x = ag_clamp(x, box->lo[k], box->hi[k]);
    else
      x = ag_clamp(x, lo[k] - ag_zero_10, hi[k] + ag_zero_10);
    uv[k] = x;
  }
}

// Each pass drops P onto the tangent plane at S and moves (u, v) towards that point. Returns the
// number of the pass that ended it (at least 1), or 0 on failure; rec->uv keeps the last
// parameters reached either way. The sign of tol only selects the stricter stopping rule.
int ag_pt_srf_newton_step(const double *P, AG_SRFD *rec, double *F, double tol) {
  if (!P || !rec || !rec->srf || !rec->srf->node0 || rec->srf->dim != 3) return 0;
  double t = tol;
  if (t > 0.0 && t < kD) t = kD;
  if (t < -kD) t = -kD;
  const bool shrink = t < 0.0;
  const double T2 = t * t;
  double prev = 1e10, e2 = 0.0;
  bool converged = false;
  int it = 1;
  for (; it <= kNewtonSteps; it++) {
    if (!eval_rec(rec)) return 0;
    double Fp[3];
    ag_v_sub_s(P, ag_v_dot_diff(P, rec->S, rec->N, 3), rec->N, Fp, 3);
    // Squared distance from S to the foot on the tangent plane: zero exactly when P - S lies along
    // the normal, however far P is from the surface.
    e2 = ag_v_dist2(Fp, rec->S, 3);
    // Close enough that no step is needed; S still belongs to rec->uv here, so it can be copied
    // without another evaluation.
    if (e2 <= 1e-5 * T2) {
      if (F) ag_v_copy(rec->S, F, 3);
      return it;
    }
    double duv[2];
    if (!ag_lsq_2dir(Fp, rec->S, rec->Su, rec->Sv, duv)) return 0;
    ag_srf_uv_step(rec->uv, duv, rec->box, rec->srf);
    // e2 was measured before the step just taken, so the accepted point is one step better than
    // the test shows.
    if (e2 <= T2) {
      // With a negative tolerance the steps must also have stopped
      // shrinking: past the tolerance each step should still be a quarter
      // of the last, so that two points projected apart come out equal.
      if (!shrink || !(e2 < prev)) {
        converged = true;
        break;
      }
    }
    // e2 is a squared distance, so a quarter of it asks for the distance itself to halve. After e2
    // = 1e-8 the limit is 2.5e-9, and 4e-9 ends the loop if it is within T2.
    prev = e2 / 4;
  }
  if (!converged) {
    // Out of passes: the result is still accepted when the last offset is at rounding level for
    // the size of S. With tol 0 this is the usual way to succeed, since the loop then ends early
    // only on an offset of exactly zero.
    if (e2 > (ag_v_len(rec->S, 3) + 1.0) * ag_mach_eps10) return 0;
    it = kNewtonSteps;
  }
  // The last step changed rec->uv, so S and N must be brought up to date before they are handed
  // back.
  if (!eval_rec(rec)) return 0;
  if (F) ag_v_copy(rec->S, F, 3);
  return it;
}

// Each pass intersects the two tangent planes, takes the point Q of that line nearest P, and steps
// both parameter pairs towards Q. Q is thus a point of the tangent planes, within tolerance of
// both surfaces, and the records' S are from before the final step.
int ag_pt_2srf_newton(const double *P, AG_SRFD *a, AG_SRFD *b, double *Q, double tol) {
  if (!P || !a || !b || !Q) return 0;
  double t = tol;
  const bool shrink = t <= 0.0;
  if (t <= 0.0) t = kD;
  const double T2 = t * t;
  double prev = 100.0;
  for (int it = 1; it <= kNewtonSteps; it++) {
    if (!eval_rec(a) || !eval_rec(b)) return 0;
    double nA[3], nB[3], L[3], W[3], X[3], d[3];
    ag_v_cross(a->Su, a->Sv, nA);
    ag_v_cross(b->Su, b->Sv, nB);
    ag_v_cross(nB, nA, L);
    ag_v_cross(L, nA, W);
    // Equals -|L|^2, so this one test rejects parallel tangent planes and also guards the division
    // by L.L below.
    const double wn = ag_v_dot(W, nB, 3);
    if (fabs(wn) < ag_mach_eps_sqrt) return 0;
    ag_v_sub(b->S, a->S, d, 3);
    // X is on plane A because W is, and the factor brings it onto plane B. The lengths of nA and
    // nB cancel, so they need not be unit vectors.
    ag_v_add_s(a->S, ag_v_dot(d, nB, 3) / wn, W, X, 3);
    ag_v_sub(P, X, d, 3);
    ag_v_add_s(X, ag_v_dot(d, L, 3) / ag_v_dot(L, L, 3), L, Q, 3);
    double da[2], db[2];
    if (!ag_lsq_2dir(Q, a->S, a->Su, a->Sv, da) || !ag_lsq_2dir(Q, b->S, b->Su, b->Sv, db))
      return 0;
    ag_srf_uv_step(a->uv, da, a->box, a->srf);
    ag_srf_uv_step(b->uv, db, b->box, b->srf);
    const double ea = ag_v_dist2(Q, a->S, 3), eb = ag_v_dist2(Q, b->S, 3);
    if (ea <= T2 && eb <= T2) {
      const double sum = 4.0 * (sqrt(ea) + sqrt(eb));
      // With tol <= 0 passes go on within the tolerance while the summed distance still falls; if
      // it never stops falling within the pass limit the result is 0.
      if (!shrink || !(sum < prev)) return it;
      prev = sum;
    }
  }
  return 0;
}

// Newton on the squared distance |S - P|^2 with second derivatives, (u, v) clamped to the domain.
// A result of 1 is not success: it marks a foot whose offset is not along the normal, or a
// singular system. 0 covers a true foot as well as bad arguments, a missing normal and running out
// of steps.
int ag_pt_to_srf_newton(AG_SURFACE *srf, const double *P, double *u, double *v, double *F) {
  if (!srf || !srf->node0 || !P || !u || !v) return 0;
  const double ulo = *srf->node0->u, vlo = *srf->node0->v;
  const double uhi = *srf->noden->u, vhi = *srf->noden->v;
  double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], D[3], last_S[3];
  double step = 0.0, prev_step = 0.0;
  for (int it = 0;; it++) {
    if (it == 10) {
      // The iterations ran out: 0, with the foot the surface point where
      // they left (u, v) (the callers read it either way).
      if (F && ag_eval_srf_pt(*u, *v, srf, F) < 0) ag_v_copy(S, F, 3);
      return 0;
    }
    ag_eval_srf_d2(*u, *v, srf, S, Su, Sv, Suu, Suv, Svv);
    ag_v_sub(S, P, D, 3);
    // The point must have stopped moving and the steps must no longer shrink below a quarter of
    // the last one, so fast convergence is allowed to run on.
    if (it > 0 && ag_v_dist2(S, last_S, 3) < ag_zero_12 && 4.0 * step >= prev_step) break;
    ag_v_copy(S, last_S, 3);
    const double a11 = ag_v_dot(Suu, D, 3) + ag_v_dot(Su, Su, 3);
    const double a12 = ag_v_dot(Suv, D, 3) + ag_v_dot(Su, Sv, 3);
    const double a22 = ag_v_dot(Svv, D, 3) + ag_v_dot(Sv, Sv, 3);
    const double g1 = -ag_v_dot(Su, D, 3), g2 = -ag_v_dot(Sv, D, 3);
    double nu = *u, nv = *v;
    const double det = a11 * a22 - a12 * a12;
    if (det != 0.0) {
      double du = (g1 * a22 - g2 * a12) / det, dv = (g2 * a11 - g1 * a12) / det;
      // The last step was longer than the one before, a sign of overshooting, so this one is
      // halved.
      if (it > 1 && step > prev_step) {
        du *= 0.5;
        dv *= 0.5;
      }
      nu = ag_clamp(*u + du, ulo, uhi);
      nv = ag_clamp(*v + dv, vlo, vhi);
    } else if (srf->poleu && a11 != 0.0) {
      nu = ag_clamp(*u + g1 / a11, ulo, uhi);
    } else if (srf->polev && a22 != 0.0) {
      nv = ag_clamp(*v + g2 / a22, vlo, vhi);
    } else {
      if (F) ag_v_copy(S, F, 3);
      return 1;
    }
    prev_step = step;
    step = fabs(nu - *u) + fabs(nv - *v);
    *u = nu;
    *v = nv;
  }
  if (F) ag_v_copy(S, F, 3);
  // P is on the surface, so the offset has no direction to compare with the normal.
  if (ag_v_len_l1(D, 3) < kD) return 0;
  double N[3], X[3];
  if (ag_eval_srf_nrm(*u, *v, srf, N) < 0) return 0;
  ag_v_cross(D, N, X);
  return ag_v_len_l1(X, 3) >= kD;
}

namespace {

/* The projection problem of the iteration driver. */
struct IterProblem {
  const double *P;
  // The step found by iter_eval, kept for iter_propose, which must therefore run after it.
  double du, dv;
  long word;
};

/* Second-order Newton step and its error measure: the squared cosines of
 * D = P - S with the two partials over |D|^2 (zero when D is normal). */
void iter_eval(AG_ITER_CTX *c) {
  IterProblem *p = (IterProblem *)c->data;
  double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3], D[3];
  double *out[6] = {S, Su, Suu, Sv, Suv, Svv};  // the core's row order
  if (ag_eval_srf_core(c->srf_u[0], c->srf_v[0], 2, 2, c->srf[0], out) != 0) {
    c->status = 1;
    return;
  }
  ag_v_sub(p->P, S, D, 3);
  // D points from S to P here, opposite to ag_pt_to_srf_newton, hence the minus before the second
  // derivatives.
  const double a11 = ag_v_dot(Su, Su, 3) - ag_v_dot(D, Suu, 3);
  const double a12 = ag_v_dot(Su, Sv, 3) - ag_v_dot(D, Suv, 3);
  const double a22 = ag_v_dot(Sv, Sv, 3) - ag_v_dot(D, Svv, 3);
  const double g1 = ag_v_dot(D, Su, 3), g2 = ag_v_dot(D, Sv, 3);
  const double det = a11 * a22 - a12 * a12;
  const double uu = ag_v_dot(Su, Su, 3), vv = ag_v_dot(Sv, Sv, 3);
  if (det == 0.0 || !(uu > 0.0) || !(vv > 0.0)) {
    c->status = 1;
    return;
  }
  p->du = (g1 * a22 - g2 * a12) / det;
  p->dv = (g2 * a11 - g1 * a12) / det;
  // The 1e-12 avoids 0/0 when P is on the surface; the last division makes a merit of 1 stand for
  // squared cosines summing to ag_mach_eps_sqrt.
  c->merit = (g2 * g2 / vv + g1 * g1 / uu) / (ag_v_dot(D, D, 3) + 1e-12) / ag_mach_eps_sqrt;
}

void iter_propose(AG_ITER_CTX *c) {
  const IterProblem *p = (const IterProblem *)c->data;
  c->srf_u_new[0] = c->srf_u[0] + p->du;
  c->srf_v_new[0] = c->srf_v[0] + p->dv;
}

}  // namespace

int ag_pt_to_srf_iter(AG_SURFACE *srf, const double *P, double *u, double *v, long word) {
  if (!srf || !srf->node0 || !P || !u || !v || srf->dim != 3) return -1;
  IterProblem problem = {P, 0.0, 0.0, word};
  AG_SURFACE *list[1] = {srf};
  const int closed_u = srf->formu != 0, closed_v = srf->formv != 0;
  double u_new = *u, v_new = *v;
  AG_ITER_CTX ctx;
  memset(&ctx, 0, sizeof(ctx));
  ctx.nsrf = 1;
  ctx.srf = list;
  ctx.srf_closed_u = &closed_u;
  ctx.srf_closed_v = &closed_v;
  // The driver works directly on the caller's parameters, while its trial values go to the locals
  // u_new and v_new.
  ctx.srf_u = u;
  ctx.srf_v = v;
  ctx.srf_u_new = &u_new;
  ctx.srf_v_new = &v_new;
  ctx.evaluate = iter_eval;
  ctx.propose = iter_propose;
  ctx.data = &problem;
  ctx.max_steps = 20;
  ctx.polish = 2;  // two more trials once within the tolerance
  const int r = ag_gen_iterate(&ctx);
  double S[3];
  ag_eval_srf_pt(*u, *v, srf, S);
  return r;
}

// lo and hi must hold two values each. *u and *v are overwritten even on failure, but F only on
// success.
int ag_pt_srf_newton_box(AG_SURFACE *srf, const double *P, double *u, double *v,
                         const double *lo, const double *hi, double *F, double tol) {
  if (!srf || !P || !u || !v) return 0;
  double uv[2] = {*u, *v}, S[3], Su[3], Sv[3], N[3], foot[3];
  double blo[2] = {lo[0], lo[1]}, bhi[2] = {hi[0], hi[1]};
  AG_SRFD_BOX box = {blo, bhi};
  AG_DRV_NODE a, b, c;
  AG_DRV_NODE *frame = ag_frame_list3(&a, &b, &c, S, Su, Sv);
  AG_SRFD rec;
  // The record points at these locals, so the result has to be copied out before returning.
  ag_srfd_set(srf, uv, S, Su, Sv, N, frame, &box, &rec);
  const int n = ag_pt_srf_newton_step(P, &rec, foot, tol);
  *u = uv[0];
  *v = uv[1];
  if (F && n > 0) ag_v_copy(foot, F, 3);
  return n > 0;
}

int ag_pt_srf_newton(AG_SURFACE *srf, const double *P, double *u, double *v, double *F,
                     double tol) {
  if (!srf || !srf->node0 || !srf->noden) return 0;
  const double lo[2] = {*srf->node0->u, *srf->node0->v};
  const double hi[2] = {*srf->noden->u, *srf->noden->v};
  // Passing the domain as a box holds the steps exactly to it, without the ag_zero_10 margin.
  return ag_pt_srf_newton_box(srf, P, u, v, lo, hi, F, tol);
}
