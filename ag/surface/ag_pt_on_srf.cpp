/* ag_pt_on_srf.cpp: the (u, v) of a point lying on a surface: closed
 * forms for the analytic types from their cached records (the axial
 * coordinate maps linearly to the ruling parameter, the angle comes from
 * inverting the generating circle's rational quadratic spans), the planar
 * quadrilateral with its collapsed corners, and the general fall-backs
 * (Newton from the caller's (u, v), or the patch search). */
#include <math.h>
#include <string.h>

#include <initializer_list>

#include "ag/ag.h"

namespace {

// Used both as an absolute parameter tolerance (plane, quadrilateral, conic spans) and, multiplied
// by the range, as a relative one (cylinder and cone). The cone also takes a radius below it as
// the apex.
const double kSnap = 1e-10;
// Slack for rounding in barycentric weights: a weight of -5e-8 counts as 0, one of -2e-7 puts the
// point outside. The cone also compares radii with it.
const double kBaryTol = 1e-7;

/* Snaps x onto [lo, hi]'s ends within tol; false when it lies outside. */
bool snap_in(double *x, double lo, double hi, double tol) {
  // *x changes only within tol of an end, so a caller gets the end value exactly rather than one a
  // rounding error away from it.
  if (fabs(*x - lo) <= tol) *x = lo;
  if (fabs(*x - hi) <= tol) *x = hi;
  return *x >= lo && *x <= hi;
}

void domain(const AG_SURFACE *s, double *lo, double *hi) {
  lo[0] = *s->node0->u;
  lo[1] = *s->node0->v;
  hi[0] = *s->noden->u;
  hi[1] = *s->noden->v;
}

/* The record of the surface's type when it is want (21 counts as 1). */
void *typed(AG_SURFACE *srf, int want, int *status) {
  // Status is cleared before any early return, so a null with status 0 means that the surface does
  // not fit, not that the record failed.
  if (status) *status = 0;
  if (!srf || !srf->node0 || !srf->noden) return nullptr;
  int type = ag_srf_type(srf);
  if (type == AG_SRF_PLNQUAD) type = AG_SRF_PLANE;
  if (type != want) return nullptr;
  return ag_srf_type_data(srf, status);
}

/* The central-zone parameter from the barycentric weights. */
double central(double a, double b, double w0, double w2) {
  // On the conic, a and b are w0 (1-x)^2 and w2 x^2 over a common denominator, so sqrt(b w0) :
  // sqrt(a w2) is x : (1-x). With unit weights, a = 0.64 and b = 0.04 give 0.2 / (0.8 + 0.2) =
  // 0.2. The branch on a computes the smaller of x and 1-x directly, and the zero tests give the
  // exact ends.
  if (a >= 0.5) return b == 0.0 ? 0.0 : sqrt(b * w0) / (sqrt(a * w2) + sqrt(b * w0));
  return a == 0.0 ? 1.0 : 1.0 - sqrt(a * w2) / (sqrt(b * w0) + sqrt(a * w2));
}

/* Polishes the span fraction x of a point Q on the rational quadratic by
 * Gauss-Newton steps on (C(x) - Q) . C'(x): the closed forms are exact
 * only in the middle of the span, and the end-zone estimates are second
 * order (a parameter 1e-5 off at 0.3 % from an end of a quarter circle). */
double polish(const AG_CONIC_DATA &rec, const double *Q, double x) {
  const int d = rec.dim < 3 ? rec.dim : 3;
  const double w[3] = {rec.w0, rec.w1, rec.w2};
  const double *P[3] = {rec.P0, rec.P1, rec.P2};
  for (int it = 0; it < 3; it++) {
    const double b[3] = {(1 - x) * (1 - x), 2 * x * (1 - x), x * x};
    const double db[3] = {-2 * (1 - x), 2 - 4 * x, 2 * x};
    double N[3] = {0, 0, 0}, dN[3] = {0, 0, 0}, D = 0, dD = 0;
    for (int i = 0; i < 3; i++) {
      D += w[i] * b[i];
      dD += w[i] * db[i];
      for (int k = 0; k < d; k++) {
        N[k] += w[i] * b[i] * P[i][k];
        dN[k] += w[i] * db[i] * P[i][k];
      }
    }
    // With no denominator, or below with no tangent, a step cannot be formed; the x reached so far
    // is returned.
    if (D == 0.0) break;
    double C[3] = {0, 0, 0}, dC[3] = {0, 0, 0}, r[3] = {0, 0, 0};
    for (int k = 0; k < d; k++) {
      C[k] = N[k] / D;
      // Quotient rule for C = N / D: C' = (N' - C D') / D, which reuses the point just computed.
      dC[k] = (dN[k] - C[k] * dD) / D;
      r[k] = C[k] - Q[k];
    }
    const double g = ag_v_dot(dC, dC, 3);
    if (g == 0.0) break;
    const double step = ag_v_dot(r, dC, 3) / g;
    // The clamp keeps every iterate on this span, so a step past a joint stops at the joint
    // instead of running onto the conic's continuation.
    x = ag_clamp(x - step, 0.0, 1.0);
    if (fabs(step) < ag_mach_eps) break;
  }
  return x;
}

/* P turned about the axis into the reference half-plane: Q = centre +
 * rho ref + h axis, with radial the part of P - centre across the axis and
 * rho its length. */
void turn_to_ref(const double *P, const double *centre, const double *axis, const double *ref,
                 double *radial, double *rho, double *Q) {
  // axis and ref are used as unit vectors. With the centre at the origin, axis z and ref x, P =
  // (0, 3, 4) has h = 4, radial = (0, 3, 0), rho = 3 and Q = (3, 0, 4): height and distance from
  // the axis survive, only the angle is dropped.
  double w[3];
  ag_v_sub(P, centre, w, 3);
  const double h = ag_v_dot(w, axis, 3);
  ag_v_sub_s(w, h, axis, radial, 3);
  *rho = ag_v_len(radial, 3);
  ag_v_comb_add(*rho, ref, h, axis, centre, Q, 3);
}

/* The point on the circle of centre c and radius r in the direction of
 * radial (length rho). */
void on_circle(const double *c, double r, double rho, const double *radial, double *X) {
  // Divides by rho, so each caller first deals with a point on the axis, where there is no
  // direction to follow.
  ag_v_add_s(c, r / rho, radial, X, 3);
}

}  // namespace

/* ------------------------------------------------------------------------
 * Conic spans
 * ------------------------------------------------------------------------ */

double ag_wt_decast(double e, double wE, double wM, double wF) {
  // Two de Casteljau rounds on the weights alone: weights 1, 0.5, 1 at e = 0.5 give 0.75 and 0.75,
  // then 0.75.
  const double o1 = (1.0 - e) * wE + e * wM, o3 = (1.0 - e) * wM + e * wF;
  return (1.0 - e) * o1 + e * o3;
}

// Estimates the span fraction near one end from the projection of P onto the control leg there. E
// is the near end and F the far one; the same formulas serve both ends by swapping the roles and
// mirroring the result at the close. Returns 0 to make the caller use the central formula.
int ag_pt_conic_end_param(const AG_CONIC_DATA *rec, int from_start, const double *P,
                          double *t) {
  const double *leg = from_start ? rec->a : rec->b;
  const double *E = from_start ? rec->P0 : rec->P2, *F = from_start ? rec->P2 : rec->P0;
  const double wE = from_start ? rec->w0 : rec->w2, wM = rec->w1,
               wF = from_start ? rec->w2 : rec->w0;
  const double L = ag_v_dot(leg, leg, 3);
  // L is a squared length; written as a negation, the test also turns away a NaN.
  if (!(L > 1e-12)) return 0;
  double d[3] = {0, 0, 0}, FE[3] = {0, 0, 0};
  ag_v_sub(P, rec->P1, d, rec->dim);
  ag_v_sub(F, E, FE, rec->dim);
  // s is 1 at E and 0 at P1, so lambda is the fraction of the leg travelled from E. A projection
  // beyond E gives a negative lambda and snaps to the end as well.
  const double s = ag_v_dot(leg, d, 3) / L, lambda = 1.0 - s;
  if (lambda < kSnap) {
    *t = from_start ? 0.0 : 1.0;
    return 1;
  }
  if (lambda > 1.0 - kSnap || lambda >= 0.25) return 0;
  // e is the parameter at which the rational line from E to P1 reaches the fraction lambda; the
  // answer tp is then a share of e between 0 and e. With unit weights, perpendicular legs and
  // lambda = 0.02, e = 0.02, c is about 0.5 and tp about 0.0100, against a true 0.01005; polish
  // closes the gap.
  const double e = wE * lambda / (wM * s + wE * lambda);
  const double den = 2 * wM * wM * s + wE * wF * lambda * (s - ag_v_dot(FE, leg, 3) / L);
  if (fabs(den) < ag_mach_eps10) return 0;
  // Rounding could push c just outside [0, 1] and make one of the square roots below negative; the
  // clamp prevents that.
  const double c = ag_clamp(((1 - lambda * lambda) * wM * wM + wE * wF * lambda * lambda) / den,
                            0.0, 1.0);
  const double W = ag_wt_decast(e, wE, wM, wF);
  const double tp = e * sqrt(c * wE) / (sqrt((1 - c) * W) + sqrt(c * wE));
  *t = from_start ? tp : 1.0 - tp;
  return 1;
}

// Writes P as a P0 + c P1 + b P2, tests the conic's implicit equation in those weights, then
// recovers the parameter. The callers bring P into the conic's plane first, because an offset
// across the plane drops out of both dot products. *t is written only on success.
int ag_pt_on_conic_span(AG_CONIC_DATA rec, const double *P, double *t, double tol) {
  const double G = rec.det;
  // A zero determinant means the legs are parallel or null, so they span no plane to solve in.
  if (G == 0.0) return 0;
  double d[3] = {0, 0, 0};
  ag_v_sub(P, rec.P1, d, rec.dim);
  const double dA = ag_v_dot(d, rec.a, 3), dB = ag_v_dot(d, rec.b, 3);
  // Cramer's rule on the 2 x 2 system of the legs' dot products; the division is by -G because det
  // carries the sign of ab^2 - aa bb.
  double a = (dA * rec.bb - rec.ab * dB) / -G, b = (dB * rec.aa - dA * rec.ab) / -G;
  double c = 1.0 - a - b;
  // Must follow the computation of c and precede the sign test: a point at a span end has weights
  // that are zero up to rounding and would otherwise be rejected half the time.
  for (double *x : {&a, &b, &c})
    if (*x > -kBaryTol && *x < 0.0) *x = 0.0;
  if (a < 0.0 || b < 0.0 || c < 0.0) return 0;
  // On the conic a b = k c^2 with k = w0 w2 / (4 w1^2). For a quarter circle with weights 1,
  // sqrt(1/2), 1, k is 0.5 and the midpoint has a = b = 0.2929, c = 0.4142, so both sides are
  // 0.0858. tol bounds this dimensionless residue, not a distance.
  if (fabs(a * b - rec.k * c * c) > tol) return 0;
  // Both weights vanish at the middle control point P1, which is off the arc and would make the
  // ratio below 0/0.
  if (a + b < ag_mach_eps10) return 0;
  const double r = b / (a + b);
  double x = 0.0;
  // Near P0 the weight b shrinks like x^2, so its square root magnifies rounding, while the
  // projection onto the leg is linear in x. The end estimate is therefore tried first within 1 %
  // of either end, and the central formula takes over when it declines.
  if (!((r < 0.01 && ag_pt_conic_end_param(&rec, 1, P, &x)) ||
        (r > 0.99 && ag_pt_conic_end_param(&rec, 0, P, &x))))
    x = central(a, b, rec.w0, rec.w2);
  // Exact 0 and 1 are left alone, so that ends already recognised stay exact.
  if (x != 0.0 && x != 1.0) x = polish(rec, P, x);
  double u = rec.t0 + x * (rec.t1 - rec.t0);
  if (fabs(u - rec.t0) < kSnap) u = rec.t0;
  if (fabs(u - rec.t1) < kSnap) u = rec.t1;
  *t = u;
  return 1;
}

int ag_pt_on_conic_spans(const AG_CONIC_DATA *recs, int count, const double *P, double *t,
                         double tol) {
  // The first accepting span wins, so a point on a joint gets the end of the earlier span, and on
  // a closed circle the seam gets the start of the first span. *t keeps its old value when none
  // accepts.
  for (int i = 0; i < count; i++)
    if (ag_pt_on_conic_span(recs[i], P, t, tol)) return 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * Per type
 * ------------------------------------------------------------------------ */

int ag_pt_on_pln(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status) {
  const AG_PLN_DATA *d = (const AG_PLN_DATA *)typed(srf, AG_SRF_PLANE, status);
  // A zero det means the two edges do not span a parallelogram, so s and t cannot be solved for.
  if (!d || d->det == 0.0) return 0;
  double w[3];
  ag_v_sub(P, d->origin, w, 3);
  if (fabs(ag_v_dot(w, d->normal, 3)) > tol) return 0;
  const double a = ag_v_dot(w, d->uedge, 3), b = ag_v_dot(w, d->vedge, 3);
  // Solves w = s uedge + t vedge from its dot products with both edges, det having the sign of
  // uv^2 - uu vv. With uu = 4, vv = 1, uv = 0 and det = -4, a = 2 and b = 0.5 give s = t = 0.5.
  const double s = (d->uv * b - d->vv * a) / d->det, t = (d->uv * a - d->uu * b) / d->det;
  double lo[2], hi[2];
  domain(srf, lo, hi);
  double x = lo[0] + s * (hi[0] - lo[0]), y = lo[1] + t * (hi[1] - lo[1]);
  // Both parameters must pass before either output is written.
  if (!snap_in(&x, lo[0], hi[0], kSnap) || !snap_in(&y, lo[1], hi[1], kSnap)) return 0;
  *u = x;
  *v = y;
  return 1;
}

int ag_pt_on_cyl(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status) {
  const AG_CYL_DATA *d = (const AG_CYL_DATA *)typed(srf, AG_SRF_CYLINDER, status);
  if (!d) return 0;
  double w[3], base[3];
  ag_v_sub(P, d->C0, w, 3);
  // h is the signed height above C0 and f its share of the full height; base is P slid along the
  // axis into the plane of the generating circle, where the conic test checks radius and angle
  // together.
  const double h = ag_v_dot(w, d->axis, 3), f = h / d->height;
  ag_v_sub_s(P, h, d->axis, base, 3);
  double lo[2], hi[2];
  domain(srf, lo, hi);
  const int k = d->ruling == 1 ? 0 : 1;  // the ruling parameter
  double x = lo[k] + f * (hi[k] - lo[k]);
  if (!snap_in(&x, lo[k], hi[k], kSnap * (hi[k] - lo[k]))) return 0;
  double y;
  if (!ag_pt_on_conic_spans(d->conics, d->nspans, base, &y, tol)) return 0;
  *(k == 0 ? u : v) = x;
  *(k == 0 ? v : u) = y;
  return 1;
}

int ag_pt_on_cne(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status) {
  const AG_CNE_DATA *d = (const AG_CNE_DATA *)typed(srf, AG_SRF_CONE, status);
  if (!d || d->height == 0.0) return 0;
  double w[3], radial[3];
  // Heights are measured from C1, where the radius is r1; the angular test further down uses the
  // circle about C2.
  ag_v_sub(P, d->C1, w, 3);
  const double h = ag_v_dot(w, d->axis, 3);
  ag_v_sub_s(w, h, d->axis, radial, 3);
  const double rho = ag_v_len(radial, 3);
  double lo[2], hi[2];
  domain(srf, lo, hi);
  const int ax = (d->layout == 0 || d->layout == 2) ? 1 : 0;  // axial parameter
  // The axial parameter runs from its start when the first corner lies
  // lower along the axis than the last.
  const AG_SNODE *last = ag_snode_far(srf);
  double A[3], B[3], X[3];
  // A rational surface stores its corners multiplied by their weights, so they are divided out
  // before the heights are compared.
  const bool hom = srf->ratu == -1 || srf->ratv == -1;
  for (int i = 0; i < 2; i++) {
    const double *Pw = i ? last->Pw : srf->node0->Pw;
    const double wt = hom ? Pw[srf->dim] : 1.0;
    for (int c = 0; c < 3; c++) (i ? B : A)[c] = Pw[c] / wt;
  }
  const bool from_start = ag_v_dot_diff(A, d->C1, d->axis, 3) < ag_v_dot_diff(B, d->C1, d->axis, 3);
  const double p0 = lo[ax], p1 = hi[ax];
  // With a range of 0 to 1, height 4 and h = 1, this gives 0.25 when the parameter rises along the
  // axis and 0.75 when it falls.
  double p = from_start ? p0 + h * (p1 - p0) / d->height : p1 + h * (p0 - p1) / d->height;
  if (!snap_in(&p, p0, p1, kSnap * (p1 - p0))) return 0;
  const double r = ((d->height - h) * d->r1 + h * d->r2) / d->height;
  // The radius is checked here because the angular test cannot do it: on_circle puts the point on
  // the C2 circle whatever rho was.
  if (fabs(rho - r) > kBaryTol) return 0;
  double ang;
  // At the apex every angle gives the same point, so the start of the angular range is chosen.
  // This is accepted only when the r1 end is the pointed one.
  if (rho < kSnap) {
    if (!(d->r1 < kSnap)) return 0;
    ang = lo[1 - ax];
  } else {
    on_circle(d->C2, d->r2, rho, radial, X);
    if (!ag_pt_on_conic_spans(d->conics, d->nspans, X, &ang, tol)) return 0;
  }
  *(ax == 0 ? u : v) = p;
  *(ax == 0 ? v : u) = ang;
  return 1;
}

int ag_pt_on_sph(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status) {
  const AG_SPH_DATA *d = (const AG_SPH_DATA *)typed(srf, AG_SRF_SPHERE, status);
  if (!d) return 0;
  double radial[3], Q[3], rho;
  turn_to_ref(P, d->centre, d->axis, d->ref, radial, &rho, Q);
  const bool lay2 = d->layout == 2;  // meridians are u rows
  double lat, lon;
  // Q keeps the height and the distance from the axis, so this meridian test decides whether P is
  // on the sphere. The second conic search only finds the angle, on a point already placed on the
  // circle.
  if (!ag_pt_on_conic_spans(lay2 ? d->uconics : d->vconics, lay2 ? d->nuspans : d->nvspans, Q,
                            &lat, tol))
    return 0;
  const AG_CONIC_DATA *par = lay2 ? d->vconics : d->uconics;
  if (rho >= ag_mach_eps_sqrt) {
    on_circle(lay2 ? d->vcentre : d->ucentre, lay2 ? d->vradius : d->uradius, rho, radial, Q);
    if (!ag_pt_on_conic_spans(par, lay2 ? d->nvspans : d->nuspans, Q, &lon, tol)) return 0;
  } else {
    // At a pole the direction of radial is lost to rounding; the first span's start stands for all
    // longitudes.
    lon = par[0].t0;
  }
  *u = lay2 ? lat : lon;
  *v = lay2 ? lon : lat;
  return 1;
}

int ag_pt_on_tor(AG_SURFACE *srf, const double *P, double *u, double *v, double tol,
                 int *status) {
  const AG_TOR_DATA *d = (const AG_TOR_DATA *)typed(srf, AG_SRF_TORUS, status);
  if (!d) return 0;
  double radial[3], Q[3], rho;
  turn_to_ref(P, d->centre, d->axis, d->ref, radial, &rho, Q);
  // A point on the axis has no direction to project onto the major circle.
  if (rho == 0.0) return 0;
  const bool lay1 = d->layout == 1;  // u rows are the major circles
  double tube, major;
  // The tube circle is tested in the reference half-plane, where the distance from the surface
  // shows; the major circle below supplies only the angle.
  if (!ag_pt_on_conic_spans(lay1 ? d->vconics : d->uconics, lay1 ? d->nvspans : d->nuspans, Q,
                            &tube, tol))
    return 0;
  on_circle(lay1 ? d->ucentre : d->vcentre, lay1 ? d->uradius : d->vradius, rho, radial, Q);
  if (!ag_pt_on_conic_spans(lay1 ? d->uconics : d->vconics, lay1 ? d->nuspans : d->nvspans, Q,
                            &major, tol))
    return 0;
  *u = lay1 ? major : tube;
  *v = lay1 ? tube : major;
  return 1;
}

// rec is a cache keyed by its srf field: repeated calls for one surface reuse it, and another
// surface replaces its contents. The caller owns it, must pass it zeroed or filled, and releases
// it with ag_srf_rev_data_free.
int ag_pt_on_rev(AG_SURFACE *srf, const double *P, double *u, double *v, AG_REV_DATA *rec,
                 double tol, int *status) {
  if (status) *status = 0;
  if (!srf || !rec || srf->stype != AG_SRF_REV || ag_srf_type(srf) != AG_SRF_REV) return 0;
  if (rec->srf != srf) {
    ag_srf_rev_data_free(rec);
    memset(rec, 0, sizeof(*rec));
    if (!ag_srf_rev_data(srf, rec)) return 0;
  }
  double radial[3], Q[3], rho;
  turn_to_ref(P, rec->centre, rec->axis, rec->ref, radial, &rho, Q);
  const bool lay1 = rec->layout == 1;
  double prof, rot;
  AG_SPLINE *profile = lay1 ? &rec->vview.bs : &rec->uview.bs;
  // The profile is a general spline, so this step is a curve search, not a closed form, and may
  // set *status.
  if (!ag_pt_on_bs_t(profile, Q, &prof, tol, status)) return 0;
  if (rho >= ag_mach_eps_sqrt) {
    on_circle(rec->centre, rec->radius, rho, radial, Q);
    if (!ag_pt_on_conic_spans(rec->conics, rec->nspans, Q, &rot, tol)) return 0;
  } else {
    // On the axis the rotation is free, and a fixed end of the first span is used, chosen by
    // layout.
    rot = lay1 ? rec->conics[0].t0 : rec->conics[0].t1;
  }
  *u = lay1 ? rot : prof;
  *v = lay1 ? prof : rot;
  return 1;
}

/* ------------------------------------------------------------------------
 * Planar quadrilateral
 * ------------------------------------------------------------------------ */

/* One direction of the bilinear inverse: s with its alternative; 0 no
 * solution, 1 one root, 2 two roots (alt set). */
static int quad_dir(const double *a, const double *b, const double *c, const double *d,
                    const double *N, double *s, double *alt) {
  // Cross product measured along N: the signed area of two vectors lying in the quadrilateral's
  // plane.
  auto br = [&](const double *x, const double *y) {
    double z[3];
    ag_v_cross(x, y, z);
    return ag_v_dot(z, N, 3);
  };
  // The points at s on two opposite edges, seen from P, are c + s a and d + s b; P is on the line
  // joining them when their cross product vanishes, which gives A s^2 + B s + C = 0. On the unit
  // square with P = (0.25, 0.5), A = 0, B = 1 and C = -0.25, so s = 0.25.
  const double A = br(a, b), B = br(a, d) + br(c, b), C = br(c, d);
  // Parallel edges make A vanish and leave a linear equation; dividing by such an A would blow up
  // the coefficients.
  if (fabs(A) <= ag_mach_eps10 * fabs(B)) {
    if (fabs(C) * ag_mach_eps10 >= fabs(B)) return 0;
    *s = -C / B;
    return 1;
  }
  double roots[2];
  const int n = ag_quad_roots(1.0, B / A, C / A, roots);
  if (n == 1) {
    *s = roots[0];
    return 1;
  }
  // Any other count falls through to the parabola's vertex, -B / (2A), where a double root would
  // lie.
  if (n == 2) {
    // A root in [0, 1] is preferred, the smaller one first. With both above 1 or both below 0 the
    // nearer to the interval is taken, so that a value just outside can still be snapped by the
    // caller.
    const double r0 = fmin(roots[0], roots[1]), r1 = fmax(roots[0], roots[1]);
    if (r0 >= 0.0 && r0 <= 1.0) {
      *s = r0;
      *alt = r1;
    } else if (r1 >= 0.0 && r1 <= 1.0) {
      *s = r1;
      *alt = r0;
    } else if (r0 > 1.0) {
      *s = r0;
      *alt = r1;
    } else {
      *s = r1;
      *alt = r0;
    }
    return 2;
  }
  *s = -B / (2.0 * A);
  return 1;
}

// Returns 1 for an ordinary point and 2 to 5 for one on a collapsed corner, the code naming the
// collapsed edge, so callers should test for nonzero. P may be moved even when the answer is 0.
int ag_pt_on_plnquad(AG_SURFACE *srf, double *P, double *u, double *v, double tol) {
  if (!srf || !srf->node0 || !P || !u || !v || srf->dim != 3) return 0;
  const double unset = 1e15;
  *u = *v = unset;
  // With several patches the one at the surface's cursor is used, so the caller must have set it
  // to the right span.
  AG_SNODE *X = (srf->nu == 1 && srf->nv == 1) ? srf->node0 : (srf->node ? srf->node : srf->node0);
  AG_SNODE *cursor = srf->node;
  double M[3], N[3];
  const int r = ag_srf_mid_nrm(srf, M, N);
  srf->node = cursor;
  if (r < 0 || !X->unext || !X->vnext || !X->unext->vnext) return 0;
  const double *P00 = X->Pw, *P10 = X->unext->Pw, *P01 = X->vnext->Pw,
               *P11 = X->unext->vnext->Pw;
  if (!P00 || !P10 || !P01 || !P11) return 0;
  int code = 0;
  const double *pole = nullptr;
  // Codes 2 and 4 mark a collapsed edge at the start and end of v, 3 and 5 at the end and start of
  // u. The second chain overrides the first if both find a pole.
  if (ag_v_eq_rel(P00, P10, 3)) {
    code = 2;
    pole = P00;
  } else if (ag_v_eq_rel(P10, P11, 3)) {
    code = 3;
    pole = P10;
  }
  if (ag_v_eq_rel(P11, P01, 3)) {
    code = 4;
    pole = P11;
  } else if (ag_v_eq_rel(P01, P00, 3)) {
    code = 5;
    pole = P01;
  }
  // The caller's point is moved onto the plane: its callers want the
  // point they go on with to lie on the patch.
  const double e = ag_v_dot_diff(P, M, N, 3);
  if (fabs(e) > ag_v_len(P, 3) * ag_mach_eps) ag_v_dec_s(e, N, P, 3);
  const double ua = *X->u, ub = *X->unext->u, va = *X->v, vb = *X->vnext->v;
  double s = unset, t = unset, s2 = unset, t2 = unset;
  int result = 0, ns = 0, nt = 0;
  // At a pole one parameter is arbitrary and the quadratics degenerate, so the corner's own
  // parameters are given directly.
  if (pole && ag_v_eq_rel(P, pole, 3)) {
    s = code == 3 ? 1.0 : 0.0;
    t = code == 4 ? 1.0 : 0.0;
    result = code;
  } else {
    double a[3], b[3], c[3], d[3];
    ag_v_sub(P10, P00, a, 3);
    ag_v_sub(P11, P01, b, 3);
    ag_v_sub(P00, P, c, 3);
    ag_v_sub(P01, P, d, 3);
    ns = quad_dir(a, b, c, d, N, &s, &s2);
    // For the v direction the other pair of opposite edges is used; c, from P to P00, belongs to
    // both pairs and is kept.
    ag_v_sub(P01, P00, a, 3);
    ag_v_sub(P11, P10, b, 3);
    ag_v_sub(P10, P, d, 3);
    nt = quad_dir(a, b, c, d, N, &t, &t2);
    result = ns && nt ? 1 : 0;
  }
  auto to_u = [&](double x) { return x == unset ? unset : ua + x * (ub - ua); };
  auto to_v = [&](double x) { return x == unset ? unset : va + x * (vb - va); };
  *u = to_u(s);
  *v = to_v(t);
  // The roots for s and t were picked independently and may belong to different solutions, so the
  // pair is checked by evaluating the surface. If it misses P by more than tol, the other pairings
  // are tried and the nearest kept.
  if (result == 1 && (ns == 2 || nt == 2)) {
    double S[3];
    ag_eval_srf_pt(*u, *v, srf, S);
    double bestd = ag_v_dist(S, P, 3);
    if (bestd > tol) {
      const double cu[3] = {to_u(s2), *u, to_u(s2)}, cv[3] = {*v, to_v(t2), to_v(t2)};
      const bool have[3] = {ns == 2, nt == 2, ns == 2 && nt == 2};
      double bu = *u, bv = *v;
      for (int k = 0; k < 3; k++) {
        if (!have[k]) continue;
        ag_eval_srf_pt(cu[k], cv[k], srf, S);
        const double dk = ag_v_dist(S, P, 3);
        if (dk < bestd) {
          bestd = dk;
          bu = cu[k];
          bv = cv[k];
        }
      }
      *u = bu;
      *v = bv;
    }
  }
  srf->node = cursor;
  // Tested against the offset measured before P was moved; afterwards the distance from the plane
  // would be zero.
  if (fabs(e) > tol) result = 0;
  double lo[2], hi[2];
  domain(srf, lo, hi);
  if (!snap_in(u, lo[0], hi[0], kSnap) || !snap_in(v, lo[1], hi[1], kSnap)) return 0;
  return result;
}

/* ------------------------------------------------------------------------
 * Dispatch
 * ------------------------------------------------------------------------ */

/* The closed-form answer: -1 when the surface has no closed form (or a
 * failed type-6 attempt), else the routine's result. */
static int closed_form(AG_SURFACE *srf, double *P, double *u, double *v, double tol,
                       int *status) {
  switch (ag_srf_type(srf)) {
    case AG_SRF_PLANE: return ag_pt_on_pln(srf, P, u, v, tol, status);
    case AG_SRF_CYLINDER: return ag_pt_on_cyl(srf, P, u, v, tol, status);
    case AG_SRF_CONE: return ag_pt_on_cne(srf, P, u, v, tol, status);
    case AG_SRF_SPHERE: return ag_pt_on_sph(srf, P, u, v, tol, status);
    case AG_SRF_TORUS: return ag_pt_on_tor(srf, P, u, v, tol, status);
    case AG_SRF_PLNQUAD: return ag_pt_on_plnquad(srf, P, u, v, tol);
    case AG_SRF_REV: {
      AG_SRF_TYPE_REC rec;
      int r = 0;
      if (ag_srf_type_rec(srf, &rec)) {
        r = ag_pt_on_rev(srf, P, u, v, &rec.data.rev, tol, status);
        ag_srf_rev_data_free(&rec.data.rev);
      }
      // A 0 here becomes -1, sending the callers on to their numerical search; for the other types
      // 0 is final.
      return r ? r : -1;
    }
    default: return -1;
  }
}

// For a surface without a closed form, *u and *v must hold a starting guess on entry, since Newton
// begins there. On success P may have been moved onto the surface.
int ag_pt_on_srf_uv(AG_SURFACE *srf, double *P, double *u, double *v, double tol, int *status) {
  if (status) *status = 0;
  if (!srf || !srf->node0 || !P || !u || !v) return 0;
  const int r = closed_form(srf, P, u, v, tol, status);
  // Passes on the quadrilateral's corner codes as well as 0 and 1.
  if (r >= 0) return r;
  double F[3];
  if (!ag_pt_srf_newton(srf, P, u, v, F, tol)) return 0;
  if (!ag_v_eq_tol(F, P, tol, 3)) return 0;
  // The caller goes on with the point on the surface.
  ag_v_copy(F, P, 3);
  return 1;
}

// Differs from ag_pt_on_srf_uv in the fall-back: all patches compete, so no good starting guess is
// needed, and P is left where it was.
int ag_pt_on_srf_uv2(AG_SURFACE *srf, double *P, double *u, double *v, double tol,
                     int *status) {
  if (status) *status = 0;
  if (!srf || !srf->node0 || !P || !u || !v) return 0;
  const int r = closed_form(srf, P, u, v, tol, status);
  if (r >= 0) return r;
  // A best below -1 tells the patch search that no distance is known yet, so the first patch that
  // answers sets the bound.
  double uv[2] = {*u, *v}, best = -2.0;
  if (!ag_pt_srf_by_patches(srf, ag_pt_srf_patch_cb, 0, P, uv, &best, status)) return 0;
  *u = uv[0];
  *v = uv[1];
  // best is a squared distance, so tol = 1e-6 is compared as 1e-12. The nearest parameters have
  // been handed back even when this is 0.
  return best <= tol * tol;
}
