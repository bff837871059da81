/* ag_pt_srf_param.cpp: the surface projection entry point: a caller's
 * start value refined locally with the seams held shut, the global
 * inversion when that fails, the seam choice that gives a point on the
 * seam of a closed direction the domain end nearer the start value, and
 * the report of a pole the answer lies on.  Flat parallelogram patches
 * and cylinders have their nearest points in closed form, with or without
 * a start value. */
#include <float.h>
#include <math.h>

#include "ag/ag.h"

namespace {

const double kPoleTol = 1e-10;

// A one-span bilinear polynomial patch whose corners form a parallelogram
// is an affine image of its domain, so the foot of P on it has a closed
// form: the projection onto its plane where that lies inside, else the
// nearest point of its four sides.  True with uv set (snapped onto the
// domain's ends within 10 eps, as the general inversion does); false for
// any other surface, and for one marked closed or collapsed (those go
// through the seam and pole rules).
bool affine_patch_foot(const AG_SURFACE *srf, const double *P, double *uv) {
  if (srf->dim != 3 || srf->mu != 1 || srf->mv != 1 || srf->nu != 1 || srf->nv != 1 || srf->ratu || srf->ratv ||
      srf->formu || srf->formv || srf->poleu || srf->polev)
    return false;
  const AG_SNODE *n00 = srf->node0, *n10 = n00 ? n00->unext : nullptr, *n01 = n00 ? n00->vnext : nullptr;
  const AG_SNODE *n11 = n10 ? n10->vnext : nullptr;
  if (!n11 || n11 != srf->noden || !n00->Pw || !n10->Pw || !n01->Pw || !n11->Pw) return false;
  const double *A = n00->Pw, *B = n10->Pw, *C = n01->Pw, *D = n11->Pw;
  double U[3], V[3], W[3], d[3];
  for (int k = 0; k < 3; k++) {
    U[k] = B[k] - A[k];
    V[k] = C[k] - A[k];
    W[k] = D[k] - B[k] - C[k] + A[k];
    d[k] = P[k] - A[k];
  }
  const double uu = ag_v_dot(U, U, 3), vv = ag_v_dot(V, V, 3), uvd = ag_v_dot(U, V, 3);
  // The twist must be rounding: then the patch is flat and affine.
  const double size = ag_v_len(A, 3) + sqrt(uu) + sqrt(vv);
  if (!(ag_v_len(W, 3) <= 64.0 * DBL_EPSILON * size)) return false;
  const double det = uu * vv - uvd * uvd;
  if (!(det > 1e-12 * uu * vv)) return false;
  const double a = ag_v_dot(d, U, 3), b = ag_v_dot(d, V, 3);
  double s = (vv * a - uvd * b) / det, t = (uu * b - uvd * a) / det;
  // A point on the boundary may come out a rounding past it.
  const double slack = 1e-12;
  if (!(s >= -slack && s <= 1.0 + slack && t >= -slack && t <= 1.0 + slack)) {
    if (!isfinite(s) || !isfinite(t)) return false;
    // Outside: the nearest point of the sides s = 0, s = 1 (along V) and
    // t = 0, t = 1 (along U).
    double best = HUGE_VAL;
    for (int side = 0; side < 4; side++) {
      const bool alongV = side < 2;
      const double *dir = alongV ? V : U, len2 = alongV ? vv : uu;
      double e[3];
      for (int k = 0; k < 3; k++) e[k] = d[k] - ((side & 1) ? (alongV ? U[k] : V[k]) : 0.0);
      const double p = fmin(1.0, fmax(0.0, ag_v_dot(e, dir, 3) / len2));
      double q2 = 0;
      for (int k = 0; k < 3; k++) q2 += (e[k] - p * dir[k]) * (e[k] - p * dir[k]);
      if (q2 < best) {
        best = q2;
        s = alongV ? (side & 1) : p;
        t = alongV ? p : (side & 1);
      }
    }
  }
  if (s < ag_mach_eps10) s = 0.0;
  else if (s > 1.0 - ag_mach_eps10) s = 1.0;
  if (t < ag_mach_eps10) t = 0.0;
  else if (t > 1.0 - ag_mach_eps10) t = 1.0;
  const double u0 = *n00->u, u1 = *n10->u, v0 = *n00->v, v1 = *n01->v;
  uv[0] = s == 1.0 ? u1 : u0 + s * (u1 - u0);
  uv[1] = t == 1.0 ? v1 : v0 + t * (v1 - v0);
  return true;
}

// The foot of P on a surface recognised as a cylinder: the nearest point
// of the bounded cylinder lies at P's height clamped to the rulings'
// range, straight out from the axis toward P, so it has a closed form
// wherever that point lies on the surface (a cylinder cut short round
// its circles may not hold it; nor has a point on the axis one foot).
// The answer is checked by evaluating the surface there.  True with uv
// set; false sends P to the general inversion, as does a point on a
// closed cylinder's seam, where either end is the foot and the general
// inversion's choice stands.
bool cylinder_foot(AG_SURFACE *srf, const double *P, double *uv) {
  if (srf->stype != AG_SRF_CYLINDER || srf->dim != 3 || ag_srf_type(srf) != AG_SRF_CYLINDER) return false;
  const AG_CYL_DATA *d = (const AG_CYL_DATA *)ag_srf_type_data(srf, nullptr);
  if (!d || !(d->height > 0.0) || !(d->radius > 0.0)) return false;
  double w[3], radial[3];
  ag_v_sub(P, d->C0, w, 3);
  const double h = ag_v_dot(w, d->axis, 3);
  ag_v_sub_s(w, h, d->axis, radial, 3);
  const double rho = ag_v_len(radial, 3);
  if (!(rho > 1e-9 * d->radius) || !isfinite(rho)) return false;
  // The foot's place on the circle through C0, and its height.
  double X[3];
  for (int k = 0; k < 3; k++) X[k] = d->C0[k] + d->radius * radial[k] / rho;
  const double f = fmin(1.0, fmax(0.0, h / d->height));
  double dom[4];
  if (ag_domain(srf, dom) != 0) return false;
  const int k = d->ruling == 1 ? 0 : 1;  // the ruling parameter
  const double lo = dom[k], hi = dom[k + 2];
  double a = 0;
  if (!ag_pt_on_conic_spans(d->conics, d->nspans, X, &a, 1e-9)) return false;
  const double alo = dom[1 - k], ahi = dom[3 - k];
  if ((k == 0 ? srf->formv : srf->formu) && (a - alo <= 1e-9 * (ahi - alo) || ahi - a <= 1e-9 * (ahi - alo)))
    return false;
  const double x = f == 1.0 ? hi : lo + f * (hi - lo);
  double uv2[2];
  uv2[k] = x;
  uv2[1 - k] = a;
  double S[3], F[3];
  if (ag_eval2_0(uv2[0], uv2[1], srf, S) < 0) return false;
  for (int j = 0; j < 3; j++) F[j] = X[j] + f * d->height * d->axis[j];
  if (!(ag_v_dist(S, F, 3) <= 1e-9 * (d->radius + d->height))) return false;
  uv[0] = uv2[0];
  uv[1] = uv2[1];
  return true;
}

}  // namespace

int ag_pt_srf_param(AG_SURFACE *srf, const double *P, int n, double *uv) {
  double dom[4];
  if (!srf || !P || !uv || ag_domain(srf, dom) != 0) return -1;
  const double umin = dom[0], vmin = dom[1], umax = dom[2], vmax = dom[3];
  if (n < 0) n = 0;
  if (affine_patch_foot(srf, P, uv)) return 0;
  const double u0 = uv[0], v0 = uv[1];
  // A cylinder's nearest point serves with a start value too: a local
  // step could only find it or a farther point.
  int found = !srf->poleu && !srf->polev && cylinder_foot(srf, P, uv);
  if (!found && n > 0) {
    // The local step never wraps across a seam.
    const int formu = srf->formu, formv = srf->formv;
    srf->formu = srf->formv = 0;
    double u = u0, v = v0, foot[3];
    found = ag_pt_srf_newton(srf, P, &u, &v, foot, -1.0) != 0;
    srf->formu = formu;
    srf->formv = formv;
    if (found) {
      uv[0] = u;
      uv[1] = v;
    }
  }
  if (!found) {
    int status = 0;
    double w[2] = {uv[0], uv[1]};
    if (!ag_pt_on_bs_srf(srf, P, w, &status)) return -1;
    uv[0] = w[0];
    uv[1] = w[1];
  }
  if (n > 0) {
    if (srf->formu) ag_param_seam_choice(u0, umin, umax, &uv[0]);
    if (srf->formv) ag_param_seam_choice(v0, vmin, vmax, &uv[1]);
  }
  const int pu = srf->poleu, pv = srf->polev;
  if (!pu && !pv) return 0;
  if ((pu == 1 || pu == 3) && fabs(uv[0] - umin) <= kPoleTol) return 1;
  if ((pv == 2 || pv == 3) && fabs(uv[1] - vmax) <= kPoleTol) return 2;
  if ((pu == 2 || pu == 3) && fabs(uv[0] - umax) <= kPoleTol) return 3;
  if ((pv == 1 || pv == 3) && fabs(uv[1] - vmin) <= kPoleTol) return 4;
  return 0;
}
