/* ag_o_pob2_fn.cpp: generic operations of two-parameter objects:
 * evaluation from a quadrant, unit normals (with the second-derivative
 * normal where the first partials degenerate), knots and iso-parameter
 * curves at the parametric tolerance. */
#include <math.h>

#include "ag_o_fn.h"

static const AG_POB2_SLOTS *pob2_slots(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_POB2);
  return rec ? &rec->pob2 : nullptr;
}

int ag_eval2_side(double u, double v, AG_OB *ob, int quadrant, int n,
                  double **P) {
  const AG_POB2_SLOTS *s = pob2_slots(ob);
  if (n < 0 || !P || !s || !s->eval) return -1;
  return s->eval(u, v, ob, quadrant, n, P);
}

int ag_eval2_0(double u, double v, AG_OB *ob, double *P) {
  double *out[1] = {P};
  return ag_eval2_side(u, v, ob, 1, 0, out);
}

int ag_eval2_1(double u, double v, AG_OB *ob, double *P, double *Pu,
               double *Pv) {
  double *out[3] = {P, Pu, Pv};
  return ag_eval2_side(u, v, ob, 1, 1, out);
}

int ag_eval2_2(double u, double v, AG_OB *ob, double *P, double *Pu,
               double *Pv, double *Puu, double *Puv, double *Pvv) {
  double *out[6] = {P, Pu, Pv, Puu, Puv, Pvv};
  return ag_eval2_side(u, v, ob, 1, 2, out);
}

/* Parameters within this absolute distance of a domain side lie on it. */
#define AG_NRM_SIDE_TOL 1e-10

int ag_eval2_nrm_side(double u, double v, AG_OB *ob, int quadrant,
                      double *P, double *Pu, double *Pv, double *N) {
  if (quadrant < 1 || quadrant > 4) quadrant = 1;
  if (!N || ag_dim(ob) != 3) return -1;
  double S[3], Su[3], Sv[3];
  double *first[3] = {P ? P : S, Su, Sv};
  int r = ag_eval2_side(u, v, ob, quadrant, 1, first);
  if (r < 0) return r;
  if (Pu) ag_v_copy(Su, Pu, 3);
  if (Pv) ag_v_copy(Sv, Pv, 3);
  double dom[4];
  bool dom_read = false;
  if (ag_v_cross_par(Su, Sv, N) == 0) {
    // On a side the surface's pole flags mark collapsed the partial along
    // it is rounding noise (its control points coincide only up to the
    // rounding of their homogeneous coordinates), not a direction.
    const AG_SURFACE *srf = ob->rec == AG_ID_SURFACE ? static_cast<AG_SURFACE *>(ob) : nullptr;
    bool on_pole = false;
    if (srf && (srf->poleu || srf->polev) && ag_domain(ob, dom) >= 0) {
      dom_read = true;
      on_pole = ((srf->polev & 1) && fabs(v - dom[1]) <= AG_NRM_SIDE_TOL) ||
                ((srf->polev & 2) && fabs(v - dom[3]) <= AG_NRM_SIDE_TOL) ||
                ((srf->poleu & 1) && fabs(u - dom[0]) <= AG_NRM_SIDE_TOL) ||
                ((srf->poleu & 2) && fabs(u - dom[2]) <= AG_NRM_SIDE_TOL);
    }
    if (!on_pole) return ag_v_unit(N, 3) ? 0 : -1;
  }
  // A partial vanishes or the two are parallel (an apex or a collapsed
  // side): take the derivative of Su x Sv pointing into the quadrant.
  double S2[3], Suu[3], Suv[3], Svv[3];
  double *second[6] = {S2, Su, Sv, Suu, Suv, Svv};
  r = ag_eval2_side(u, v, ob, quadrant, 2, second);
  if (r < 0) return r;
  if (!dom_read && ag_domain(ob, dom) < 0) return -1;
  double su = 1.0, sv = 1.0;
  if (fabs(u - dom[0]) <= AG_NRM_SIDE_TOL)
    su = 1.0;
  else if (fabs(u - dom[2]) <= AG_NRM_SIDE_TOL || quadrant == 2 || quadrant == 3)
    su = -1.0;
  if (fabs(v - dom[1]) <= AG_NRM_SIDE_TOL)
    sv = 1.0;
  else if (fabs(v - dom[3]) <= AG_NRM_SIDE_TOL || quadrant == 3 || quadrant == 4)
    sv = -1.0;
  double a[3], b[3], c1[3], c2[3];
  ag_v_comb(su, Suu, sv, Suv, a, 3);
  ag_v_comb(su, Suv, sv, Svv, b, 3);
  ag_v_cross(a, Sv, c1);
  ag_v_cross(Su, b, c2);
  ag_v_add(c1, c2, N, 3);
  return ag_v_unit(N, 3) ? 1 : -1;
}

int ag_eval2_pt_nrm(double u, double v, AG_OB *ob, int quadrant, double *P,
                    double *N) {
  return ag_eval2_nrm_side(u, v, ob, quadrant, P, nullptr, nullptr, N);
}

int ag_eval2_nrm(double u, double v, AG_OB *ob, int quadrant, double *N) {
  return ag_eval2_nrm_side(u, v, ob, quadrant, nullptr, nullptr, nullptr, N);
}

int ag_nknots2(AG_OB *ob, int *count_u, int *count_v) {
  const AG_POB2_SLOTS *s = pob2_slots(ob);
  return s && s->nknots ? s->nknots(ob, count_u, count_v) : -1;
}

int ag_knots2(AG_OB *ob, double *u_values, double *v_values) {
  const AG_POB2_SLOTS *s = pob2_slots(ob);
  return s && s->knots ? s->knots(ob, u_values, v_values) : -1;
}

AG_OB *ag_iso_crv(AG_OB *ob, double t, int direction) {
  if (direction != 1 && direction != 2) return nullptr;
  const AG_POB2_SLOTS *s = pob2_slots(ob);
  double dom[4];
  if (!s || !s->iso || ag_domain(ob, dom) < 0) return nullptr;
  const double lo = direction == 1 ? dom[0] : dom[1];
  const double hi = direction == 1 ? dom[2] : dom[3];
  const double tol = (hi - lo) * ag_zero_10;
  if (t < lo - tol || t > hi + tol) return nullptr;
  return s->iso(ob, t, direction);
}
