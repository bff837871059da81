/* ag_fil_section.cpp: planes with an affine parametrisation, and the
 * exact section of a surface with parallel straight rulings (a fillet of
 * two planes, carried on past its end) by such a plane: every point of the
 * surface's first row slides along its ruling into the plane, which keeps
 * the row's weights, so the section is the row's own kind of curve (an arc
 * of the fillet's cross-section stays a conic); and the mitre of two such
 * surfaces that are mirror images in a plane, that plane's section of
 * both.  The general surface intersection is not here. */
#include <math.h>

#include "ag/ag_planar.h"
#include "ag_fil_pln.h"

int ag_fil_pln_affine(AG_SURFACE *S, AG_FIL_PLN *p) {
  const int t = S ? ag_srf_type(S) : 0;
  if (t != AG_SRF_PLANE && t != AG_SRF_PLNQUAD) return 0;
  if (S->mu != 1 || S->mv != 1 || S->nu != 1 || S->nv != 1 || S->ratu || S->ratv) return 0;
  double ur[2], vr[2];
  if (ag_srf_get_domain(S, ur, vr) != 0) return 0;
  double P00[3], P10[3], P01[3], P11[3];
  if (ag_eval2_0(ur[0], vr[0], S, P00) < 0 || ag_eval2_0(ur[1], vr[0], S, P10) < 0 ||
      ag_eval2_0(ur[0], vr[1], S, P01) < 0 || ag_eval2_0(ur[1], vr[1], S, P11) < 0)
    return 0;
  p->u0 = ur[0], p->u1 = ur[1], p->v0 = vr[0], p->v1 = vr[1];
  ag_v_copy(P00, p->O, 3);
  ag_v_sub(P10, P00, p->Eu, 3);
  ag_v_sub(P01, P00, p->Ev, 3);
  double D[3];
  for (int i = 0; i < 3; i++) D[i] = P11[i] - P10[i] - P01[i] + P00[i];
  const double size = ag_v_len(p->Eu, 3) + ag_v_len(p->Ev, 3);
  if (!(size > 0) || ag_v_len(D, 3) > 1e-12 * size) return 0;
  ag_v_cross(p->Eu, p->Ev, p->N);
  if (!ag_v_unit_tol(p->N, p->N, 3, ag_mach_eps10)) return 0;
  p->uu = ag_v_dot(p->Eu, p->Eu, 3);
  p->uv = ag_v_dot(p->Eu, p->Ev, 3);
  p->vv = ag_v_dot(p->Ev, p->Ev, 3);
  p->det = p->uu * p->vv - p->uv * p->uv;
  return p->det > 1e-24 * p->uu * p->vv ? 1 : 0;
}

void ag_fil_pln_uv(const AG_FIL_PLN *p, const double *X, double *uv) {
  double d[3];
  ag_v_sub(X, p->O, d, 3);
  const double a = ag_v_dot(d, p->Eu, 3), b = ag_v_dot(d, p->Ev, 3);
  const double s = (a * p->vv - b * p->uv) / p->det, t = (b * p->uu - a * p->uv) / p->det;
  uv[0] = p->u0 + s * (p->u1 - p->u0);
  uv[1] = p->v0 + t * (p->v1 - p->v0);
}

namespace {

/* Highest degree of the sections made here. */
const int kMaxDeg = 8;

/* The point and weight of a surface node (homogeneous storage divided
 * out). */
void node_pt(const AG_SURFACE *S, const AG_SNODE *n, double *P, double *w) {
  const int rat = S->ratu ? S->ratu : S->ratv;
  const double wt = rat ? n->Pw[3] : 1.0;
  const double f = rat < 0 && wt != 0 ? 1 / wt : 1;
  for (int i = 0; i < 3; i++) P[i] = f * n->Pw[i];
  *w = wt;
}

/* A one-span spline of dimension dim and degree m over [t0, t1], rational
 * (weights as given), from its points: null out of memory. */
AG_SPLINE *bez(int dim, int m, double t0, double t1, const double *P, const double *w) {
  AG_SPLINE *bs = ag_bld_bs_kn(dim, nullptr, nullptr, 0, m, 1, 1, 0, 1);
  if (!bs) return nullptr;
  *bs->node0->t = t0;
  *bs->noden->t = t1;
  AG_CNODE *x = bs->node0;
  for (int k = 0; k <= m && x; k++, x = x->next) {
    for (int c = 0; c < dim; c++) x->Pw[c] = P[k * dim + c];
    x->Pw[dim] = w[k];
  }
  ag_bs_changed(bs);
  return bs;
}

}  // namespace

int ag_fil_pln_section(AG_SURFACE *pln, AG_SURFACE *S, AG_CURVE **crv, AG_CURVE **pcrv_pln,
                       AG_CURVE **pcrv_s) {
  AG_FIL_PLN pl;
  if (!S || !crv || !pcrv_pln || !pcrv_s || !ag_fil_pln_affine(pln, &pl)) return 0;
  if (S->dim != 3 || S->mu != 1 || S->nu != 1 || S->nv != 1 || S->mv < 1 || S->mv >= kMaxDeg ||
      S->formu == 2 || S->formv == 2)
    return 0;
  const int m = S->mv;
  double ur[2], vr[2];
  if (ag_srf_get_domain(S, ur, vr) != 0) return 0;
  // The two rows, and the common ruling D between them.
  double P[kMaxDeg + 1][3], w[kMaxDeg + 1], D[3] = {0, 0, 0}, size = 0;
  const AG_SNODE *a = S->node0;
  for (int j = 0; j <= m; j++, a = a->vnext) {
    if (!a || !a->unext || !a->Pw || !a->unext->Pw) return 0;
    double Q[3], wq;
    node_pt(S, a, P[j], &w[j]);
    node_pt(S, a->unext, Q, &wq);
    if (!(w[j] > 0) || fabs(wq - w[j]) > 1e-14 * w[j]) return 0;
    double d[3];
    ag_v_sub(Q, P[j], d, 3);
    if (j == 0) ag_v_copy(d, D, 3);
    if (ag_v_dist(d, D, 3) > 1e-12 * (1 + ag_v_len(D, 3))) return 0;
    size = fmax(size, ag_v_len(P[j], 3));
  }
  const double nD = ag_v_dot(pl.N, D, 3);
  if (!(fabs(nD) > 1e-9 * ag_v_len(D, 3))) return 0;
  // Each row point slid along the ruling into the plane, at the fraction
  // s of the ruling; all inside it, the plane cuts every ruling inside S.
  const double margin = 1e-12 * (1 + size / ag_v_len(D, 3));
  double X[kMaxDeg + 1][3], uvp[kMaxDeg + 1][2], s[kMaxDeg + 1];
  for (int j = 0; j <= m; j++) {
    double d[3];
    ag_v_sub(P[j], pl.O, d, 3);
    s[j] = -ag_v_dot(pl.N, d, 3) / nD;
    if (s[j] < -margin || s[j] > 1 + margin) return 0;
    s[j] = fmin(fmax(s[j], 0.0), 1.0);
    ag_v_add_s(P[j], s[j], D, X[j], 3);
    ag_fil_pln_uv(&pl, X[j], uvp[j]);
    // Inside the plane's own rectangle too (its control points are, so the
    // whole curve is).
    const double mu = 1e-9 * (pl.u1 - pl.u0), mv = 1e-9 * (pl.v1 - pl.v0);
    if (uvp[j][0] < pl.u0 - mu || uvp[j][0] > pl.u1 + mu || uvp[j][1] < pl.v0 - mv ||
        uvp[j][1] > pl.v1 + mv)
      return 0;
  }
  // On S: u = u0 + s (u1 - u0) weighed as the row; v one degree up, as
  // v W(v) with v linear over the domain.
  double Uh[kMaxDeg + 1], Ue[kMaxDeg + 2], Ve[kMaxDeg + 2], We[kMaxDeg + 2], Q2[2 * (kMaxDeg + 2)];
  for (int j = 0; j <= m; j++) Uh[j] = w[j] * (ur[0] + s[j] * (ur[1] - ur[0]));
  for (int k = 0; k <= m + 1; k++) {
    const double f = (double)k / (m + 1);
    Ue[k] = (k > 0 ? f * Uh[k - 1] : 0) + (k <= m ? (1 - f) * Uh[k] : 0);
    We[k] = (k > 0 ? f * w[k - 1] : 0) + (k <= m ? (1 - f) * w[k] : 0);
    Ve[k] = (k <= m ? (1 - f) * vr[0] * w[k] : 0) + (k > 0 ? f * vr[1] * w[k - 1] : 0);
    Q2[2 * k] = Ue[k] / We[k];
    Q2[2 * k + 1] = Ve[k] / We[k];
  }
  AG_SPLINE *b3 = bez(3, m, vr[0], vr[1], &X[0][0], w);
  AG_SPLINE *bp = bez(2, m, vr[0], vr[1], &uvp[0][0], w);
  AG_SPLINE *bs = bez(2, m + 1, vr[0], vr[1], Q2, We);
  AG_CURVE *c3 = b3 ? ag_crv_from_bs(b3) : nullptr;
  if (!c3) ag_db_bs(&b3);
  AG_CURVE *cp = bp ? ag_crv_from_bs(bp) : nullptr;
  if (!cp) ag_db_bs(&bp);
  AG_CURVE *cs = bs ? ag_crv_from_bs(bs) : nullptr;
  if (!cs) ag_db_bs(&bs);
  auto drop = [&]() {
    ag_ob_delete_as(&c3);
    ag_ob_delete_as(&cp);
    ag_ob_delete_as(&cs);
  };
  if (!c3 || !cp || !cs) {
    drop();
    return -1;
  }
  // Along nS x nP at the middle, as the surface intersection runs; a
  // tangential section is left to it.
  const double vm = 0.5 * (vr[0] + vr[1]);
  double C[3], T[3], uv[2], Pp[3], Np[3], Ps[3], Ns[3], X3[3];
  if (ag_eval1_1(vm, c3, C, T) < 0 || ag_eval1_0(vm, cs, uv) < 0 ||
      ag_eval2_pt_nrm(uv[0], uv[1], S, 1, Ps, Ns) < 0) {
    drop();
    return 0;
  }
  ag_fil_pln_uv(&pl, C, uv);
  if (ag_eval2_pt_nrm(uv[0], uv[1], pln, 1, Pp, Np) < 0) {
    drop();
    return 0;
  }
  ag_v_cross(Np, Ns, X3);
  const double along = ag_v_dot(X3, T, 3), big = ag_v_len(X3, 3) * ag_v_len(T, 3);
  if (!(fabs(along) > 1e-6 * big) || !(big > 0)) {
    drop();
    return 0;
  }
  if (along > 0) {
    ag_crv_reverse(c3);
    ag_crv_reverse(cp);
    ag_crv_reverse(cs);
  }
  *crv = c3;
  *pcrv_pln = cp;
  *pcrv_s = cs;
  return 1;
}

namespace {

/* The ruling of a surface with straight rulings in u (degree 1, one
 * span): its first row's step to the second. */
bool ruling(const AG_SURFACE *S, double *D) {
  if (!S || S->dim != 3 || S->mu != 1 || S->nu != 1 || !S->node0 || !S->node0->unext ||
      !S->node0->Pw || !S->node0->unext->Pw)
    return false;
  double P[3], Q[3], w, wq;
  node_pt(S, S->node0, P, &w);
  node_pt(S, S->node0->unext, Q, &wq);
  ag_v_sub(Q, P, D, 3);
  return ag_v_unit_tol(D, D, 3, ag_mach_eps10) != 0;
}

/* The farthest control point of S from K. */
double reach(const AG_SURFACE *S, const double *K) {
  double far = 0;
  for (const AG_SNODE *row = S->node0; row; row = row->vnext)
    for (const AG_SNODE *n = row; n; n = n->unext) {
      if (!n->Pw) continue;
      double P[3], w;
      node_pt(S, n, P, &w);
      far = fmax(far, ag_v_dist(P, K, 3));
    }
  return far;
}

/* The point j of a one-span spline section and its weight. */
void sect_pt(const AG_SPLINE *bs, int j, double *P, double *w) {
  const AG_CNODE *x = bs->node0;
  for (int k = 0; k < j && x; k++) x = x->next;
  const double wt = bs->rat ? x->Pw[3] : 1.0;
  const double f = bs->rat < 0 && wt != 0 ? 1 / wt : 1;
  for (int i = 0; i < 3; i++) P[i] = f * x->Pw[i];
  *w = wt;
}

/* True when the one-span sections a and b are one curve: the same points
 * and proportional weights, in the same or the opposite order. */
bool same_section(const AG_CURVE *a, const AG_CURVE *b, double tol) {
  const AG_SPLINE *p = a->bs0, *q = b->bs0;
  if (a->nbs != 1 || b->nbs != 1 || !p || !q || p->m != q->m || p->n != 1 || q->n != 1)
    return false;
  const int m = p->m;
  for (int order = 0; order < 2; order++) {
    bool same = true;
    double P0[3], Q0[3], wp0, wq0;
    sect_pt(p, 0, P0, &wp0);
    sect_pt(q, order ? m : 0, Q0, &wq0);
    for (int j = 0; j <= m && same; j++) {
      double P[3], Q[3], wp, wq;
      sect_pt(p, j, P, &wp);
      sect_pt(q, order ? m - j : j, Q, &wq);
      same = ag_v_dist(P, Q, 3) <= tol && fabs(wp * wq0 - wq * wp0) <= 1e-12 * fabs(wp * wq0);
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

int ag_fil_mitre_section(AG_SURFACE *sa, AG_SURFACE *sb, const double *K, const double *Pa,
                         const double *Pb, AG_CURVE **crv_a, AG_CURVE **pcrv_a, AG_CURVE **crv_b,
                         AG_CURVE **pcrv_b) {
  double Da[3], Db[3];
  if (!K || !Pa || !Pb || !ruling(sa, Da) || !ruling(sb, Db)) return 0;
  // The two bisecting directions; the mitre's normal is the one that
  // parts Pa from Pb, the other lies along it.
  double N[2][3], E[2][3];
  for (int i = 0; i < 3; i++) N[0][i] = Da[i] - Db[i], N[1][i] = Da[i] + Db[i];
  if (!ag_v_unit_tol(N[0], N[0], 3, 1e-6) || !ag_v_unit_tol(N[1], N[1], 3, 1e-6)) return 0;
  double da[3], db[3];
  ag_v_sub(Pa, K, da, 3);
  ag_v_sub(Pb, K, db, 3);
  const double h = fmax(reach(sa, K), reach(sb, K));
  if (!(h > 0)) return 0;
  int pick = -1;
  for (int k = 0; k < 2; k++) {
    const double a = ag_v_dot(N[k], da, 3), b = ag_v_dot(N[k], db, 3);
    if (a * b < 0 && fmin(fabs(a), fabs(b)) > 1e-9 * h) {
      if (pick >= 0) return 0;
      pick = k;
    }
  }
  if (pick < 0) return 0;
  ag_v_copy(N[1 - pick], E[0], 3);
  ag_v_cross(N[pick], E[0], E[1]);
  // A square about K in that plane wider than both surfaces.
  const double H = 2 * h;
  double P0[3], P1[3], P2[3];
  for (int i = 0; i < 3; i++) {
    P0[i] = K[i] - H * E[0][i] - H * E[1][i];
    P1[i] = P0[i] + 2 * H * E[0][i];
    P2[i] = P0[i] + 2 * H * E[1][i];
  }
  AG_SURFACE *pln = ag_srf_pln_3pt(P0, P1, P2);
  if (!pln) return -1;
  AG_CURVE *ca = nullptr, *qa = nullptr, *pa = nullptr, *cb = nullptr, *qb = nullptr, *pb = nullptr;
  int r = ag_fil_pln_section(pln, sa, &ca, &qa, &pa);
  if (r == 1) r = ag_fil_pln_section(pln, sb, &cb, &qb, &pb);
  ag_ob_delete_as(&pln);
  ag_ob_delete_as(&qa);
  ag_ob_delete_as(&qb);
  if (r == 1 && !same_section(ca, cb, 1e-12 * (1 + H + ag_v_len(K, 3)))) r = 0;
  if (r != 1) {
    ag_ob_delete_as(&ca);
    ag_ob_delete_as(&pa);
    ag_ob_delete_as(&cb);
    ag_ob_delete_as(&pb);
    return r < 0 ? -1 : 0;
  }
  *crv_a = ca;
  *pcrv_a = pa;
  *crv_b = cb;
  *pcrv_b = pb;
  return 1;
}
