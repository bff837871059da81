/* ag_fil_torus.cpp: the exact fillet of a plane and a cylinder standing
 * upright on it.  The rolling ball's centre runs on a circle about the
 * cylinder's axis and its cross-sections are quarter circles, so the
 * fillet is a piece of a torus: every curve of a segment is the
 * cylinder's own circle row at the rail's height, scaled about the axis
 * and moved along it, so all of them share one exact rational
 * parametrisation.  The traced centre curve gives only the extent and
 * the direction; nothing is fitted.  Not here: the tracer, the general
 * fit, or the trimming of the segments to their faces. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_fil_sfsf.h"
#include "ag/ag_srf_make.h"
#include "ag/ag_srf_type.h"
#include "ag_fil_pln.h"

namespace {

/* A cylinder whose rulings are straight single spans: the axis, the
 * radius, which parameter runs round (circle 0: u, 1: v), and the axial
 * height of the rulings' ends. */
struct FtCyl {
  AG_SURFACE *srf;
  double C0[3], a[3], R;
  int circle;
  double c_lo, c_hi, r_lo, r_hi, z_lo, z_hi;
};

bool ft_cyl(AG_SURFACE *S, FtCyl *c) {
  if (!S || ag_srf_type(S) != AG_SRF_CYLINDER) return false;
  AG_CYL_DATA cd;
  if (ag_srf_cyl_data(S, &cd) != 1) return false;
  c->srf = S;
  c->circle = cd.ruling == 1 ? 1 : 0;
  // The ruling direction: degree 1, one span (its parameter is linear in
  // the height); the round direction an exact conic row.
  const int rm = c->circle ? S->mu : S->mv, rn = c->circle ? S->nu : S->nv;
  const int cform = c->circle ? S->formv : S->formu;
  if (rm != 1 || rn != 1 || cform == 2) return false;
  ag_v_copy(cd.C0, c->C0, 3);
  if (!ag_v_unit_tol(cd.axis, c->a, 3, ag_mach_eps10)) return false;
  c->R = cd.radius;
  double ur[2], vr[2];
  if (ag_srf_get_domain(S, ur, vr) != 0) return false;
  const double *cr = c->circle ? vr : ur, *rr = c->circle ? ur : vr;
  c->c_lo = cr[0], c->c_hi = cr[1], c->r_lo = rr[0], c->r_hi = rr[1];
  const double cm = 0.5 * (cr[0] + cr[1]);
  double P[3], Q[3];
  const int bad = c->circle ? (ag_eval2_0(rr[0], cm, S, P) < 0 || ag_eval2_0(rr[1], cm, S, Q) < 0)
                            : (ag_eval2_0(cm, rr[0], S, P) < 0 || ag_eval2_0(cm, rr[1], S, Q) < 0);
  if (bad) return false;
  double d[3];
  ag_v_sub(P, c->C0, d, 3);
  c->z_lo = ag_v_dot(d, c->a, 3);
  ag_v_sub(Q, c->C0, d, 3);
  c->z_hi = ag_v_dot(d, c->a, 3);
  return fabs(c->z_hi - c->z_lo) > 1e-9 * (1 + c->R);
}

/* Axial height and radial vector of X about the cylinder's axis. */
double ft_axial(const FtCyl &c, const double *X, double *radial) {
  double d[3];
  ag_v_sub(X, c.C0, d, 3);
  const double h = ag_v_dot(d, c.a, 3);
  if (radial) ag_v_add_s(d, -h, c.a, radial, 3);
  return h;
}

/* Point of a control node of bs (homogeneous storage divided out) and its
 * weight (1 when polynomial). */
void ft_cp(const AG_SPLINE *bs, const AG_CNODE *n, double *P, double *w) {
  const double wt = bs->rat ? n->Pw[bs->dim] : 1.0;
  const double f = bs->rat < 0 && wt != 0 ? 1 / wt : 1;
  for (int i = 0; i < bs->dim; i++) P[i] = f * n->Pw[i];
  *w = wt;
}

void ft_cp_set(AG_SPLINE *bs, AG_CNODE *n, const double *P, double w) {
  const double f = bs->rat < 0 ? w : 1;
  for (int i = 0; i < bs->dim; i++) n->Pw[i] = f * P[i];
  if (bs->rat) n->Pw[bs->dim] = w;
}

/* The circle of radius rho at height z made from the cylinder's row
 * circ (same knots and weights): every control point scaled about the
 * axis by rho / R and moved to height z. */
void ft_map(const FtCyl &c, const double *P, double rho, double z, double *X) {
  double rad[3];
  ft_axial(c, P, rad);
  for (int i = 0; i < 3; i++) X[i] = c.C0[i] + z * c.a[i] + rad[i] * (rho / c.R);
}

AG_SPLINE *ft_circle(const FtCyl &c, AG_SPLINE *circ, double rho, double z) {
  AG_SPLINE *bs = ag_bld_bs_like(circ, 3, nullptr, nullptr, 0, circ->rat, circ->form, 0);
  if (!bs) return nullptr;
  for (AG_CNODE *a = circ->node0, *b = bs->node0; a && b; a = a->next, b = b->next) {
    if (!a->Pw || !b->Pw) break;
    double P[3], X[3], w;
    ft_cp(circ, a, P, &w);
    ft_map(c, P, rho, z, X);
    ft_cp_set(bs, b, X, w);
  }
  ag_bs_changed(bs);
  return bs;
}

/* The sum of the turns between the traced centre points about the axis. */
double ft_sweep(const FtCyl &c, const AG_XOO_SEG *seg) {
  double sum = 0, r0[3], r1[3], X[3];
  ft_axial(c, seg->pt0->K, r0);
  for (const AG_FIL_PT *p = seg->pt0; p != seg->pt1; p = p->next) {
    ft_axial(c, p->next->K, r1);
    ag_v_cross(r0, r1, X);
    sum += atan2(ag_v_dot(X, c.a, 3), ag_v_dot(r0, r1, 3));
    ag_v_copy(r1, r0, 3);
  }
  return fabs(sum);
}

/* The exact curves and surface of one segment: 1 built, 0 not this
 * shape (nothing changed), -1 out of memory. */
int ft_seg(const AG_FIL_CTX *pair, int plane_a, const AG_FIL_PLN &pl, const FtCyl &cy,
           AG_XOO_SEG *seg) {
  const AG_FIL_PT *p0 = seg->pt0, *p1 = seg->pt1;
  if (!p0 || !p1 || p0 == p1) return 0;
  // The ball's centre circle: its height from the offset plane, its radius
  // from the offset cylinder, both where the trace starts.
  AG_SURFACE *off_pl = plane_a ? pair->off_a : pair->off_b;
  AG_SURFACE *off_cy = plane_a ? pair->off_b : pair->off_a;
  const double *uv_pl = plane_a ? p0->uvA : p0->uvB, *uv_cy = plane_a ? p0->uvB : p0->uvA;
  double Pp[3], Pc[3], rad[3];
  if (ag_eval2_0(uv_pl[0], uv_pl[1], off_pl, Pp) < 0 || ag_eval2_0(uv_cy[0], uv_cy[1], off_cy, Pc) < 0)
    return 0;
  const double zK = ft_axial(cy, Pp, nullptr);
  ft_axial(cy, Pc, rad);
  const double rhoK = ag_v_len(rad, 3), zP = ft_axial(cy, pl.O, nullptr);
  const double r = fabs(rhoK - cy.R);
  if (!(r > 0) || fabs(fabs(zK - zP) - r) > 1e-9 * (1 + r)) return 0;
  // Every traced centre on that circle.
  const double near = 10 * fmax(pair->xtol, AG_FIL_XTOL_MIN);
  for (const AG_FIL_PT *p = p0;; p = p->next) {
    const double z = ft_axial(cy, p->K, rad);
    if (fabs(z - zK) > near || fabs(ag_v_len(rad, 3) - rhoK) > near) return 0;
    if (p == p1) break;
  }
  // The rail on the cylinder: its circle row at the rail's height.
  const double rs = cy.r_lo + (zK - cy.z_lo) / (cy.z_hi - cy.z_lo) * (cy.r_hi - cy.r_lo);
  const double rspan = cy.r_hi - cy.r_lo, margin = 1e-10 * fabs(rspan);
  if (rspan > 0 ? (rs < cy.r_lo - margin || rs > cy.r_hi + margin)
                : (rs > cy.r_lo - margin || rs < cy.r_hi + margin))
    return 0;
  const int c = cy.circle;
  const double *uv0 = plane_a ? p0->uvB : p0->uvA, *uv1 = plane_a ? p1->uvB : p1->uvA;
  const double *T0 = plane_a ? p0->TB : p0->TA;
  double P[3], Su[3], Sv[3];
  const double su = c ? rs : uv0[0], sv = c ? uv0[1] : rs;
  if (ag_eval2_1(su, sv, cy.srf, P, Su, Sv) < 0) return 0;
  const bool forward = ag_v_dot(c ? Sv : Su, T0, 3) >= 0;
  const bool closed = ag_v_dist(p0->K, p1->K, 3) <= pair->ftol;
  double lo = cy.c_lo, hi = cy.c_hi;
  if (!closed) {
    const double a = uv0[c], b = uv1[c];
    if (forward ? !(b > a) : !(a > b)) return 0;
    lo = fmax(cy.c_lo, fmin(a, b));
    hi = fmin(cy.c_hi, fmax(a, b));
  } else {
    // A closed run goes once round a closed cylinder.
    double A[3], B[3];
    if (c ? (ag_eval2_0(rs, lo, cy.srf, A) < 0 || ag_eval2_0(rs, hi, cy.srf, B) < 0)
          : (ag_eval2_0(lo, rs, cy.srf, A) < 0 || ag_eval2_0(hi, rs, cy.srf, B) < 0))
      return 0;
    if (ag_v_dist(A, B, 3) > 1e-9 * (1 + cy.R)) return 0;
  }
  const double sweep = closed ? 2 * M_PI : ft_sweep(cy, seg);
  const double L = rhoK * sweep;
  if (!(L > 10 * AG_FIL_PAR_TOL) || !(hi - lo > AG_FIL_PAR_TOL)) return 0;
  AG_SPLINE *row = ag_srf_iso_bs(c ? 0 : 1, rs, cy.srf, nullptr);
  AG_SPLINE *circ = row ? (closed ? row : ag_bs_sub(lo, hi, row)) : nullptr;
  if (circ != row) ag_db_bs(&row);
  if (!circ) return -1;
  if (circ->rat == 0 || circ->m != 2) {
    ag_db_bs(&circ);
    return 0;
  }
  if (!forward) ag_bs_reverse(circ);
  ag_bs_reparam(circ, 0, L);
  const double c_start = forward ? lo : hi, c_end = forward ? hi : lo;
  // Rail A on the plane, the centre, the corner row of the cross-section
  // quarter circles; rail B is the row itself.
  AG_SPLINE *rail_p = ft_circle(cy, circ, rhoK, zP);
  AG_SPLINE *spine = ft_circle(cy, circ, rhoK, zK);
  AG_SPLINE *pcrv_p = ag_bld_bs_like(circ, 2, nullptr, nullptr, 0, circ->rat, 0, 0);
  const double Q0[2] = {c ? rs : c_start, c ? c_start : rs}, Q1[2] = {c ? rs : c_end, c ? c_end : rs};
  AG_SPLINE *pcrv_c = ag_bld_line_bs_t(0, L, Q0, Q1, 2);
  // The surface: u along the circles, v across from rail A (v = 0) to
  // rail B (v = 1); the corner row weighs its circle's weights by the
  // quarter circle's cos 45 degrees.
  const int N = circ->m + circ->n, K = 2 * circ->m + circ->n - 1;
  std::vector<double> knots;
  std::vector<double> cp((size_t)N * 3 * 4);
  AG_SURFACE *srf = nullptr;
  if (rail_p && spine && pcrv_p && pcrv_c) {
    const AG_CNODE *k = ag_bs_first_node(circ);
    for (int i = 0; i < K && k; i++, k = k->next) knots.push_back(*k->t);
    AG_CNODE *a = circ->node0, *q = pcrv_p->node0;
    for (int i = 0; i < N && a && q; i++, a = a->next, q = q->next) {
      double Pc_[3], w, X[3], uv[2];
      ft_cp(circ, a, Pc_, &w);
      // Rows: rail A, corner, rail B.
      const double rows[3][2] = {{plane_a ? rhoK : cy.R, plane_a ? zP : zK},
                                 {cy.R, zP},
                                 {plane_a ? cy.R : rhoK, plane_a ? zK : zP}};
      for (int j = 0; j < 3; j++) {
        ft_map(cy, Pc_, rows[j][0], rows[j][1], X);
        double *x = &cp[((size_t)j * N + i) * 4];
        ag_v_copy(X, x, 3);
        x[3] = j == 1 ? w * M_SQRT1_2 : w;
      }
      ft_map(cy, Pc_, rhoK, zP, X);
      ag_fil_pln_uv(&pl, X, uv);
      const double f = pcrv_p->rat < 0 ? w : 1;
      q->Pw[0] = f * uv[0];
      q->Pw[1] = f * uv[1];
      if (pcrv_p->rat) q->Pw[2] = w;
    }
    ag_bs_changed(pcrv_p);
    int st = 0;
    if ((int)knots.size() == K)
      srf = ag_bld_srf_kn(circ->m, circ->n, knots.data(), 2, 1, nullptr, 4, 4 * N, cp.data(), 3, 1,
                          &st);
  }
  if (!rail_p || !spine || !pcrv_p || !pcrv_c || !srf) {
    ag_db_bs(&circ);
    ag_db_bs(&rail_p);
    ag_db_bs(&spine);
    ag_db_bs(&pcrv_p);
    ag_db_bs(&pcrv_c);
    ag_ob_delete_as(&srf);
    return -1;
  }
  if (closed) {
    circ->form = rail_p->form = spine->form = 1;
    pcrv_p->form = 1;
    srf->formu = 1;
  }
  AG_SPLINE *fields[5] = {spine, plane_a ? rail_p : circ, plane_a ? circ : rail_p,
                          plane_a ? pcrv_p : pcrv_c, plane_a ? pcrv_c : pcrv_p};
  AG_SPLINE **dst[5] = {&seg->spine, &seg->rail_a, &seg->rail_b, &seg->pcrv_a, &seg->pcrv_b};
  for (int k = 0; k < 5; k++) {
    ag_db_bs(dst[k]);
    *dst[k] = fields[k];
  }
  ag_ob_delete_as(&seg->srf);
  seg->srf = srf;
  return 1;
}

}  // namespace

int ag_fil_torus_segs(AG_FIL_CTX *pair, int *status) {
  if (!pair || !pair->segs) return 0;
  AG_FIL_PLN pl;
  FtCyl cy;
  int plane_a = 1;
  if (ag_fil_pln_affine(pair->srf_a, &pl) && ft_cyl(pair->srf_b, &cy)) {
    plane_a = 1;
  } else if (ag_fil_pln_affine(pair->srf_b, &pl) && ft_cyl(pair->srf_a, &cy)) {
    plane_a = 0;
  } else {
    return 0;
  }
  double X[3];
  ag_v_cross(pl.N, cy.a, X);
  if (ag_v_len(X, 3) > 1e-12) return 0;
  // All segments or none: a shape the exact build does not fit is left to
  // the general fit whole.
  AG_XOO_SEG *seg = pair->segs;
  do {
    if (seg->pt0) {
      const int r = ft_seg(pair, plane_a, pl, cy, seg);
      if (r < 0) {
        if (status) *status = AG_SSX_NO_MEMORY;
        return -1;
      }
      if (r == 0) {
        if (seg != pair->segs) {
          // Undo: the earlier segments are fitted afresh by the caller.
          for (AG_XOO_SEG *s = pair->segs; s != seg; s = s->next) {
            AG_SPLINE **f[5] = {&s->spine, &s->rail_a, &s->rail_b, &s->pcrv_a, &s->pcrv_b};
            for (AG_SPLINE **b : f) ag_db_bs(b);
            ag_ob_delete_as(&s->srf);
          }
        }
        return 0;
      }
    }
    seg = seg->next;
  } while (seg && seg != pair->segs);
  return 1;
}
