/* ag_prj_pln.cpp: exact plane parameters of points and splines, the
 * Bezier edge curves of a one-patch surface, and the parameters at a
 * collapsed side of a surface whose iso-curve leaves the pole along a
 * given direction. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_prj.h"

namespace {

/* Euclidean point of a control point of a spline or surface of rat flag. */
void cp_euclid(const double *Pw, int dim, int rat, double *P) {
  // A zero weight cannot be divided by, so such a point is passed on as stored.
  if (rat == -1 && Pw[dim] != 0.0) {
    for (int i = 0; i < dim; i++) P[i] = Pw[i] / Pw[dim];
  } else {
    for (int i = 0; i < dim; i++) P[i] = Pw[i];
  }
}

/* The grid node i steps along u and j along v from node0 (null when the
 * net is shorter). */
AG_SNODE *net_node(AG_SURFACE *srf, int i, int j) {
  AG_SNODE *x = srf->node0;
  for (int k = 0; x && k < i; k++) x = x->unext;
  for (int k = 0; x && k < j; k++) x = x->vnext;
  return x;
}

// The u flag decides when it is set; the v flag counts only when u is not rational.
int srf_rat(const AG_SURFACE *srf) { return srf->ratu ? srf->ratu : srf->ratv; }

}  // namespace

/* ------------------------------------------------------------------------
 * Plane parameters
 * ------------------------------------------------------------------------ */

int ag_pln_pt_set(AG_SURFACE *srf, AG_PLN_PT *rec) {
  // Fills the record only for a plane whose control net is a parallelogram, because only there is
  // the map affine: P = origin + (u - uo) * a1 + (v - vo) * a2. Returns 1 on success and 0 when
  // the surface does not qualify.
  if (!srf || !rec || srf->stype != AG_SRF_PLANE || !ag_srf_is_plane_quad(srf) ||
      !ag_srf_cp_parallelogram(srf))
    return 0;
  double d[4];
  if (ag_srf_domain(srf, d) != 0 || !(d[2] > d[0]) || !(d[3] > d[1])) return 0;
  AG_SNODE *n00 = srf->node0, *n10 = n00->unext, *n01 = n00->vnext;
  if (!n10 || !n01 || !n00->Pw || !n10->Pw || !n01->Pw) return 0;
  rec->srf = srf;
  for (int i = 0; i < 3; i++) {
    rec->origin[i] = n00->Pw[i];
    // a1 and a2 are the change of the point per unit of u and v. Corners 10 apart over a u range
    // of 2 give an a1 of length 5.
    rec->a1[i] = (n10->Pw[i] - n00->Pw[i]) / (d[2] - d[0]);
    rec->a2[i] = (n01->Pw[i] - n00->Pw[i]) / (d[3] - d[1]);
  }
  rec->uo = d[0];
  rec->vo = d[1];
  rec->uv[0] = d[0];
  rec->uv[1] = d[1];
  // P and uv start as the same corner, so the record agrees with itself before its first use.
  ag_v_copy(rec->origin, rec->P, 3);
  return 1;
}

// Reads rec->P and writes rec->uv by least squares on a1 and a2, so any part of P off the plane
// drops out. With a1 = (5, 0, 0), a2 = (0, 5, 0) and P - origin = (10, 5, 3), the products 50 and
// 25 over 25 give (2, 1) before uo and vo are added.
void ag_pln_pt_uv(AG_PLN_PT *rec, int *status) {
  double D[3], uv[2];
  ag_v_sub(rec->P, rec->origin, D, 3);
  const double p = ag_v_dot(rec->a1, rec->a1, 3), q = ag_v_dot(rec->a1, rec->a2, 3);
  const double s = ag_v_dot(rec->a2, rec->a2, 3);
  // The system has no solution when a1 and a2 are parallel; the error goes out through status and
  // rec->uv keeps its old value.
  if (!ag_solve_2x2(uv, p, q, ag_v_dot(D, rec->a1, 3), q, s, ag_v_dot(D, rec->a2, 3))) {
    ag_error_hook(AG_ERR_PLN_PT_UV, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return;
  }
  rec->uv[0] = uv[0] + rec->uo;
  rec->uv[1] = uv[1] + rec->vo;
}

// An affine map may be applied to the control points alone: with the same knots and weights the 2D
// spline matches the 3D one at every parameter, so nothing is fitted.
AG_SPLINE *ag_pcrv_on_pln(AG_SPLINE *bs, AG_PLN_PT *rec, int *status) {
  if (!bs || !rec || bs->dim != 3) return nullptr;
  AG_SPLINE *out = ag_bld_bs(2, nullptr, nullptr, 0, bs->m, bs->n, bs->rat, bs->form);
  if (!out) return nullptr;
  if (ag_bs_copy_knots(bs, out) != 0) {
    ag_db_bs(&out);
    return nullptr;
  }
  // The record doubles as scratch space for each control point, so the caller's P and uv are saved
  // here and put back after the loop, on failure too.
  double keepP[3], keepuv[2];
  ag_v_copy(rec->P, keepP, 3);
  ag_v_copy(rec->uv, keepuv, 2);
  int st = 0;
  AG_CNODE *a = bs->node0, *b = out->node0;
  for (; a && b; a = a->next, b = b->next) {
    if (!a->Pw || !b->Pw) break;
    cp_euclid(a->Pw, 3, bs->rat, rec->P);
    ag_pln_pt_uv(rec, &st);
    if (st) break;
    const double w = bs->rat ? a->Pw[3] : 1.0;
    // With rat == -1 the result is stored multiplied by its weight, like the input; otherwise the
    // coordinates stay plain and any weight is just copied beside them.
    const double f = bs->rat == -1 ? w : 1.0;
    b->Pw[0] = rec->uv[0] * f;
    b->Pw[1] = rec->uv[1] * f;
    if (bs->rat) b->Pw[2] = w;
  }
  ag_v_copy(keepP, rec->P, 3);
  ag_v_copy(keepuv, rec->uv, 2);
  if (st) {
    if (status) *status = st;
    ag_db_bs(&out);
    return nullptr;
  }
  ag_bs_changed(out);
  return out;
}

/* ------------------------------------------------------------------------
 * Edge curves
 * ------------------------------------------------------------------------ */

/* The edge at a constant parameter of direction dir (0 u, 1 v), running in
 * the other direction: at the clamped end knots the iso-curve's points are
 * the boundary control points themselves. */
static AG_SPLINE *edge_bez(int dir, int end, AG_SURFACE *srf, AG_SPLINE *bs) {
  // Restricted to one span each way, where the edge of the surface is the edge of a single Bezier
  // patch.
  if (!srf || !srf->node0 || srf->nu != 1 || srf->nv != 1) return nullptr;
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return nullptr;
  const double at = dir == 0 ? (end ? d[2] : d[0]) : (end ? d[3] : d[1]);
  // A surface carrying this property has its own iso-curve routine.
  if (ag_prop_get(&srf->prop, AG_PROP_SPEC_SRF)) return ag_srf_iso_bs_spec(srf, bs, dir, at);
  return ag_srf_iso_bs(dir, at, srf, bs);
}

// Constant-u edge: the low one for end 0, otherwise the high one.
AG_SPLINE *ag_srf_edge_bez0(int end, AG_SURFACE *srf, AG_SPLINE *bs) {
  return edge_bez(0, end, srf, bs);
}

// Constant-v edge, with end read in the same way.
AG_SPLINE *ag_srf_edge_bez1(int end, AG_SURFACE *srf, AG_SPLINE *bs) {
  return edge_bez(1, end, srf, bs);
}

/* ------------------------------------------------------------------------
 * Parameters at a collapsed side
 * ------------------------------------------------------------------------ */

int ag_prj_pole_roots(AG_SURFACE *bez, const double *D, int mode, int side, double *u,
                      double *v, double *du, double *dv) {
  // Near a collapsed side the iso-curve at s leaves the pole along the blend of (second-row
  // control point - pole) over that side. Dotting the blend with a suitable normal gives a
  // Bernstein polynomial in s, and its roots are the parameters where the iso-curve leaves in the
  // wanted plane. The count of candidates is returned.
  if (!bez || !bez->node0 || bez->dim != 3 || side < 0 || side > 3) return 0;
  double d[4];
  if (ag_srf_domain(bez, d) != 0) return 0;
  const int mu = bez->mu, mv = bez->mv;
  const bool vside = side == 0 || side == 2;
  const int n = vside ? mu : mv;
  // The arrays hold n + 1 coefficients, so a higher degree is refused.
  if (n < 1 || n + 1 > AG_PRJ_POLE_ROOTS) return 0;
  // The whole side is one point, so one corner control point of it gives the pole.
  AG_SNODE *pn = side == 1 ? net_node(bez, mu, 0) : side == 2 ? net_node(bez, 0, mv) : bez->node0;
  const int rat = srf_rat(bez);
  if (!pn || !pn->Pw) return 0;
  double pole[3];
  cp_euclid(pn->Pw, 3, rat, pole);
  double Q[AG_PRJ_POLE_ROOTS][3], wq[AG_PRJ_POLE_ROOTS];
  for (int k = 0; k <= n; k++) {
    // The row next to the collapsed one, counted inward from whichever end the side is on.
    AG_SNODE *x = side == 0   ? net_node(bez, k, 1)
                  : side == 2 ? net_node(bez, k, mv - 1)
                  : side == 1 ? net_node(bez, mu - 1, k)
                              : net_node(bez, 1, k);
    if (!x || !x->Pw) return 0;
    cp_euclid(x->Pw, 3, rat, Q[k]);
    wq[k] = rat ? x->Pw[3] : 1.0;
  }
  double a[3], b[3], ab[3], nrm[3];
  ag_v_sub(Q[0], pole, a, 3);
  ag_v_sub(Q[n], pole, b, 3);
  // In mode 1, D is already the normal. Otherwise a x b is the normal of the plane the iso-curves
  // leave in, and crossing it with D gives a vector in that plane square to D, so a zero product
  // means along D or straight against it.
  if (mode == 1) {
    ag_v_copy(D, nrm, 3);
  } else {
    ag_v_cross(a, b, ab);
    ag_v_cross(ab, D, nrm);
  }
  const bool rat_along = vside ? bez->ratu != 0 : bez->ratv != 0;
  double c[AG_PRJ_POLE_ROOTS], big = 0.0;
  for (int k = 0; k <= n; k++) {
    double e[3];
    ag_v_sub(Q[k], pole, e, 3);
    c[k] = ag_v_dot(e, nrm, 3) * (rat_along ? wq[k] : 1.0);
    big = fmax(big, fabs(c[k]));
  }
  // A vanishing polynomial names every direction: no single candidate.
  if (!(big > 0.0)) return 0;
  double roots[AG_PRJ_POLE_ROOTS];
  const int nr = ag_fn_roots(c, n, 0.0, 1, 1.0, 1, roots);
  const double lo = vside ? d[0] : d[1], hi = vside ? d[2] : d[3];
  for (int k = 0; k < nr; k++) {
    // Maps a root from 0..1 to the patch's range. Coefficients -1 and 3 vanish at s = 0.25, which
    // on a range of 0 to 2 gives p = 0.5.
    const double s = roots[k], p = (1.0 - s) * lo + s * hi;
    // The direction returned points from the collapsed side into the patch, hence the minus on the
    // two high sides.
    switch (side) {
      case 0: u[k] = p, v[k] = d[1], du[k] = 0.0, dv[k] = 1.0; break;
      case 2: u[k] = p, v[k] = d[3], du[k] = 0.0, dv[k] = -1.0; break;
      case 1: u[k] = d[2], v[k] = p, du[k] = -1.0, dv[k] = 0.0; break;
      default: u[k] = d[0], v[k] = p, du[k] = 1.0, dv[k] = 0.0; break;
    }
  }
  return nr;
}

// Finds the (u, v) and parameter direction of a curve that touches a pole at P with tangent D.
// Returns 1 on a match and 0 otherwise; after 0, uv and duv may still hold a rejected candidate,
// so they must not be used.
int ag_prj_pole_fix(AG_SURFACE *srf, const double *P, const double *D, int flag, double *uv,
                    double *duv, int *status) {
  if (!srf || !P || !D || !uv || !duv || srf->dim != 3) return 0;
  if ((srf->poleu == 0 && srf->polev == 0) || ag_v_len(D, 3) < ag_mach_eps10) return 0;
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return 0;
  // Bit 1 of polev or poleu marks the low side and bit 2 the high side, put here in the side order
  // 0 v_lo, 1 u_hi, 2 v_hi, 3 u_lo.
  const bool collapsed[4] = {(srf->polev & 1) != 0, (srf->poleu & 2) != 0,
                             (srf->polev & 2) != 0, (srf->poleu & 1) != 0};
  // One point on each side is enough to find where a collapsed side lies in space.
  const double corner[4][2] = {{d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}, {d[0], d[3]}};
  const double cos_tol = cos(0.5 * M_PI / 180.0);
  AG_SNODE *cursor = srf->node;
  AG_SURFACE *bez = nullptr;
  int found = 0;
  for (int side = 0; side < 4 && !found; side++) {
    if (!collapsed[side]) continue;
    double S[3];
    ag_eval_srf_pt(corner[side][0], corner[side][1], srf, S);
    if (ag_v_dist2(S, P, 3) >= 1e-12) continue;
    const bool vside = side == 0 || side == 2;
    // The spans along the side, in increasing parameter order.
    AG_SNODE *x = srf->node0;
    const double across = side == 0 ? d[1] : side == 1 ? d[2] : side == 2 ? d[3] : d[0];
    const double end = vside ? d[2] : d[3];
    while (x && !found) {
      AG_SNODE *nx = vside ? x->unext : x->vnext;
      if (!nx) break;
      const double a = vside ? *x->u : *x->v, b = vside ? *nx->u : *nx->v;
      if (a >= end) break;
      // x moves on before the length test, so skipping a repeated knot cannot stall the loop.
      x = nx;
      if (!(b > a)) continue;
      const double mid = 0.5 * (a + b);
      // The middle of the span is used because a knot value would belong to two spans.
      ag_find_srf_span(vside ? mid : across, vside ? across : mid, srf);
      int st = 0;
      bez = ag_srf_span_bibez(srf, bez, &st);
      if (st || !bez) {
        if (status) *status = st ? st : 1;
        if (bez) ag_db_srf(&bez);
        // The span searches moved the surface's cursor, so this early exit restores it as the
        // normal end does.
        srf->node = cursor;
        return 0;
      }
      double cu[AG_PRJ_POLE_ROOTS], cv[AG_PRJ_POLE_ROOTS], cdu[AG_PRJ_POLE_ROOTS],
          cdv[AG_PRJ_POLE_ROOTS];
      const int nc = ag_prj_pole_roots(bez, D, 2, side, cu, cv, cdu, cdv);
      for (int k = 0; k < nc && !found; k++) {
        // With flag 1 the direction is turned round to point out of the patch, toward the pole, as
        // for a curve that arrives there.
        const double sg = flag == 1 ? -1.0 : 1.0;
        uv[0] = cu[k], uv[1] = cv[k], duv[0] = sg * cdu[k], duv[1] = sg * cdv[k];
        double Sp[3], Su[3], Sv[3], T[3];
        ag_eval_srf_d1(uv[0], uv[1], srf, Sp, Su, Sv);
        for (int i = 0; i < 3; i++) T[i] = duv[0] * Su[i] + duv[1] * Sv[i];
        // The roots also include directions opposite to D, so the real tangent must agree with D
        // in sense and to within half a degree.
        if (ag_v_dot(T, D, 3) > ag_v_len(T, 3) * ag_v_len(D, 3) * cos_tol) found = 1;
      }
    }
  }
  if (bez) ag_db_srf(&bez);
  srf->node = cursor;
  return found;
}
