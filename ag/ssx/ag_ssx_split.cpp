/* ag_ssx_split.cpp: where the fourth step cuts an unresolved patch pair:
 * through an interior elliptic contact point when there is one, at a point
 * a Newton search finds in an empty pair, else so that the pair's ends,
 * contact points and boundary points fall apart (the Hermite curve between
 * two ends, the widest gap), a free-form patch before a planar one. */
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag_sbx_grid.h"

/* ------------------------------------------------------------------------
 * Accessors
 * ------------------------------------------------------------------------ */
void ag_ssx_patch_rect(const AG_SURFACE *patch, double *r) {
  // The order is u low, u high, v low, v high, so direction c has its range in r[2 * c] and r[2 *
  // c + 1]. ag_srf_domain orders its four values differently, and the two arrays must not be
  // mixed.
  r[0] = *patch->node0->u;
  r[1] = *patch->noden->u;
  r[2] = *patch->node0->v;
  r[3] = *patch->noden->v;
}

double ag_ssx_pt_param(const AG_SSX_PT *p, int srf, int c) { return srf ? p->uvB[c] : p->uvA[c]; }
double ag_ssx_pnode_param(const AG_SSX_PNODE *p, int srf, int c) {
  return srf ? p->uvB[c] : p->uvA[c];
}
// Mode 0 reads the end's position in the parameter plane, any other mode its derivative there; c
// is 0 for u and 1 for v.
double ag_ssx_end_param(int mode, int c, int srf, const AG_SSX_END *e) {
  const AG_SSX_END_SRF *s = srf ? &e->B : &e->A;
  return mode ? s->duv[c] : s->uv[c];
}

void ag_dbl_minmax(int n, const double *a, double *mn, double *mx) {
  // With no values, *mn and *mx keep what the caller put in them.
  if (n < 1) return;
  *mn = *mx = a[0];
  for (int i = 1; i < n; i++) {
    *mn = std::min(*mn, a[i]);
    *mx = std::max(*mx, a[i]);
  }
}

void ag_hermite_eval(int n, double s, const double *p0, const double *t0, const double *p1,
                     const double *t1, double *out) {
  for (int i = 0; i < n; i++) {
    const double d = p1[i] - p0[i];
    // Power coefficients of the cubic, lowest first, with value p0 and slope t0 at s = 0, and p1
    // and t1 at s = 1. For p0 = 0, p1 = 1 and zero slopes they are 0, 0, 3, -2, which gives 0.5 at
    // s = 0.5.
    const double c[4] = {p0[i], t0[i], 3.0 * d - 2.0 * t0[i] - t1[i], -2.0 * d + t0[i] + t1[i]};
    out[i] = ag_poly_eval(c, 3, s);
  }
}

static int ag_ssx_is_planar(AG_SURFACE *s) {
  const int t = ag_srf_type(s);
  return t == 1 || t == 21;
}

/* ------------------------------------------------------------------------
 * Counts
 * ------------------------------------------------------------------------ */
static int ag_ssx_contact_counted(const AG_SSX_PT *p, const AG_SSX_PATCH *A,
                                  const AG_SSX_PATCH *B) {
  // Written as a negated comparison, so a NaN offset is left out of the count as well.
  if (!(fabs(p->offset) < AG_XSS_TOL)) return 0;
  const int k = ag_ssx_pt_in_patches(p, A->patch->node0, B->patch->node0);
  return k == 3 || k == 4;
}

// Tests whether a boundary point belongs to both patches, by overlap of parameter rectangles
// widened by the parameter tolerance. One surface without overlap is enough to reject it.
int ag_ssx_pnode_in_pair(const AG_SSX_PNODE *p, const AG_SURFACE *PA, const AG_SURFACE *PB) {
  for (int i = 0; i < 2; i++) {
    const AG_SURFACE *P = i ? PB : PA;
    const int pole = i ? p->poleB : p->poleA;
    const int side = i ? p->sideB : p->sideA;
    const double *uv = i ? p->uvB : p->uvA;
    double reg[4] = {uv[0], uv[0], uv[1], uv[1]};
    // At a pole a whole side maps to one point, so the stored parameter along that side means
    // nothing. The point's rectangle is therefore stretched over the full side of its node: side 0
    // covers u from b[0] to b[1] at v = b[2].
    if (pole && p->pair) {
      const AG_SNODE *c = i ? p->pair->corner : (p->pair->owner ? p->pair->owner->corner : nullptr);
      if (c) {
        double b[4];
        b[0] = *c->u;
        b[2] = *c->v;
        b[1] = ag_sbx_hi(c, 1);
        b[3] = ag_sbx_hi(c, 0);
        switch (side) {
          case 0: reg[0] = b[0], reg[1] = b[1], reg[2] = reg[3] = b[2]; break;
          case 1: reg[0] = reg[1] = b[1], reg[2] = b[2], reg[3] = b[3]; break;
          case 2: reg[0] = b[0], reg[1] = b[1], reg[2] = reg[3] = b[3]; break;
          case 3: reg[0] = reg[1] = b[0], reg[2] = b[2], reg[3] = b[3]; break;
          default: break;
        }
      }
    }
    double r[4];
    ag_ssx_patch_rect(P, r);
    if (reg[1] < r[0] - AG_SSX_PAR_TOL || reg[0] > r[1] + AG_SSX_PAR_TOL ||
        reg[3] < r[2] - AG_SSX_PAR_TOL || reg[2] > r[3] + AG_SSX_PAR_TOL)
      return 0;
  }
  return 1;
}

// Counts ends, contacts and boundary points for the choice of a proposal. Each list is walked
// until it returns to its head or meets null; a null ring or pair simply counts as zero.
void ag_ssx_pair_counts(const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, AG_SSX_END *const *ring,
                        const AG_SBX_PAIR *pair, int *ne, int *nc, int *nb) {
  *ne = *nc = *nb = 0;
  const AG_SSX_END *e = ring ? *ring : nullptr;
  if (e) do {
      ++*ne;
      e = e->next;
    } while (e && e != *ring);
  const AG_SSX_PT *p = pair ? pair->contacts : nullptr;
  if (p) do {
      *nc += ag_ssx_contact_counted(p, A, B);
      p = p->next;
    } while (p && p != pair->contacts);
  const AG_SSX_PNODE *b = pair ? pair->bpts : nullptr;
  if (b) do {
      *nb += ag_ssx_pnode_in_pair(b, A->patch, B->patch);
      b = b->next;
    } while (b && b != pair->bpts);
}

/* ------------------------------------------------------------------------
 * Contact points
 * ------------------------------------------------------------------------ */
int ag_ssx_split_clear(int which, int dir, double t, const AG_SBX_PAIR *pair,
                       AG_SSX_END *const *ring, const AG_SSX_PATCH *A, const AG_SSX_PATCH *B) {
  double r[4];
  ag_ssx_patch_rect((which ? B : A)->patch, r);
  // The clearance is a share of the patch width in the cut direction, but never below ten
  // parameter tolerances, so that a narrow patch still keeps a real distance between a cut and the
  // points near it.
  const double m = std::max(AG_SSX_CLEAR_FRAC * (r[2 * dir + 1] - r[2 * dir]), 10.0 * AG_SSX_PAR_TOL);
  const AG_SSX_END *e = ring ? *ring : nullptr;
  if (e) do {
      if (fabs(ag_ssx_end_param(0, dir, which, e) - t) < m) return 0;
      e = e->next;
    } while (e && e != *ring);
  const AG_SSX_PT *p = pair->contacts;
  if (p) do {
      // Contacts whose gap reaches the distance tolerance do not block a cut.
      if (fabs(p->offset) < AG_XSS_TOL && fabs(ag_ssx_pt_param(p, which, dir) - t) < m) return 0;
      p = p->next;
    } while (p && p != pair->contacts);
  const AG_SSX_PNODE *b = pair->bpts;
  if (b) do {
      if (fabs(ag_ssx_pnode_param(b, which, dir) - t) < m) return 0;
      b = b->next;
    } while (b && b != pair->bpts);
  return 1;
}

// Decides whether the surfaces near the contact meet in a small closed loop or a single point.
// Both are taken as quadratic heights over A's tangent plane, and the difference of the two forms
// must be definite with the right sign for the gap. Failed evaluations and a vanishing normal
// count as not elliptic.
int ag_ssx_contact_elliptic(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SSX_PT *cp) {
  AG_FRAME_O2 fa, fb;
  AG_DRV_NODE *a = ag_frame_init_o2(&fa), *b = ag_frame_init_o2(&fb);
  if (ag_eval_srf(cp->uvA[0], cp->uvA[1], 2, 2, SA, a) < 0 ||
      ag_eval_srf(cp->uvB[0], cp->uvB[1], 2, 2, SB, b) < 0)
    return 0;
  double n[3], e1[3], e2[3], e3[3];
  ag_v_cross(a->unext->P, a->vnext->P, n);
  if (!ag_v_unit(n, 3)) return 0;
  ag_v_frame(n, e3, e1, e2);
  double LA, MA, NA, LB, MB, NB;
  if (!ag_ssx_sing_quad(a, e1, e2, n, &LA, &MA, &NA) || !ag_ssx_sing_quad(b, e1, e2, n, &LB, &MB, &NB))
    return 0;
  double qa = LA - LB, qb = 2.0 * (MA - MB), qk = NA - NB, d1[2], d2[2];
  const int k = ag_quad_form_dirs_eps(qa, qb, qk, d1, d2);
  if (k == -1 || k == 1 || k == 2) return 0;
  double D[3];
  ag_v_sub(a->P, b->P, D, 3);
  double d = -ag_v_dot(D, n, 3);
  // A height is half its second-derivative form, hence the halving. The heights then agree where
  // qa x^2 + qb x y + qk y^2 = d, and turning all signs when d is negative leaves one case to
  // test, a positive form with d >= 0.
  qa *= 0.5, qb *= 0.5, qk *= 0.5;
  if (d < 0.0) d = -d, qa = -qa, qb = -qb, qk = -qk;
  double s = 0.0;
  const AG_MMBOX *bx[2] = {ag_box(SA), ag_box(SB)};
  for (int i = 0; i < 2; i++)
    if (bx[i])
      for (int j = 0; j < 3; j++) s += bx[i]->max[j] - bx[i]->min[j];
  const double K = 100.0 * s * s;
  // The eigenvalues of the form are (sigma - rho) / 2 and (sigma + rho) / 2. For qa = 3, qb = 0,
  // qk = 1, sigma is 4 and rho is 2, giving 1 and 3. Both must be positive for a closed curve.
  const double sigma = qa + qk, sq = (qa - qk) * (qa - qk) + qb * qb;
  const double rho = sq > 0.0 ? sqrt(sq) : 0.0;
  if (sigma <= AG_SSX_MACH_EPS || sigma - rho < AG_SSX_MACH_EPS) return 0;
  // A semi-axis of the loop squared is d divided by an eigenvalue, so this bounds both semi-axes
  // by sqrt(K), ten times the summed box extents s. Larger loops say nothing reliable about the
  // quadratic model at the contact.
  if (K * (sigma - rho) < 2.0 * d || K * (sigma + rho) < 2.0 * d) return 0;
  return 1;
}

/* r for a parameter of a rectangle: 1 at the middle, 0 at the sides. */
static double ag_ssx_mid_ratio(double x, double lo, double hi) {
  // For the range 0 to 4, x = 1 gives 1 - 2 * 1 / 4 = 0.5; outside the range the result is
  // negative.
  return 1.0 - 2.0 * fabs(x - 0.5 * (lo + hi)) / (hi - lo);
}

// Rates the four possible cuts through one contact, u or v on A or B, and reports the best. A
// point outside either rectangle by the tolerance or more returns 0, and on a 0 the outputs are
// not written.
int ag_ssx_contact_score(const AG_SSX_PT *cp, const AG_SBX_PAIR *pair, AG_SSX_END *const *ring,
                         const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, int *which, int *dir,
                         double *score) {
  double r[2][4];
  ag_ssx_patch_rect(A->patch, r[0]);
  ag_ssx_patch_rect(B->patch, r[1]);
  const double tol = AG_SSX_PAR_TOL;
  for (int i = 0; i < 2; i++) {
    const double *uv = i ? cp->uvB : cp->uvA;
    if (!(r[i][0] - tol < uv[0] && uv[0] < r[i][1] + tol && r[i][2] - tol < uv[1] &&
          uv[1] < r[i][3] + tol))
      return 0;
  }
  const int pa = ag_ssx_is_planar(A->srf), pb = ag_ssx_is_planar(B->srf);
  // A planar patch may not be cut while the other one is free-form; if both or neither are planar,
  // either may be.
  const int may[2] = {!(pa && !pb), !(pb && !pa)};
  double sc[4] = {0, 0, 0, 0};  // (A,u) (A,v) (B,u) (B,v)
  for (int i = 0; i < 2; i++) {
    const double *uv = i ? cp->uvB : cp->uvA;
    const int nu = fabs(uv[0] - r[i][0]) <= tol || fabs(uv[0] - r[i][1]) <= tol;
    const int nv = fabs(uv[1] - r[i][2]) <= tol || fabs(uv[1] - r[i][3]) <= tol;
    const double ru = ag_ssx_mid_ratio(uv[0], r[i][0], r[i][1]);
    const double rv = ag_ssx_mid_ratio(uv[1], r[i][2], r[i][3]);
    // A point on a u side cannot be cut through in u without leaving an empty strip, so only v is
    // rated. The added 1 puts such a cut above the interior ones, whose ratios do not exceed 1.
    if (nu) {
      if (nv) {
        if (i == 0) return 0;
        continue;
      }
      if (may[i]) sc[2 * i + 1] = 1.0 + rv;
    } else if (nv) {
      if (may[i]) sc[2 * i] = 1.0 + ru;
    } else if (may[i]) {
      sc[2 * i] = ru;
      sc[2 * i + 1] = rv;
    }
  }
  // Slot k stands for surface k / 2 and direction k % 2, so k = 3 is v on B. A cut too close to a
  // listed point loses its score.
  for (int k = 0; k < 4; k++)
    if (sc[k] != 0.0 && !ag_ssx_split_clear(k / 2, k % 2, ag_ssx_pt_param(cp, k / 2, k % 2), pair,
                                            ring, A, B))
      sc[k] = 0.0;
  int best = 0;
  // The strict comparison keeps the earlier slot on a tie. The added 1 serves this choice alone
  // and is taken off afterwards, so a winning 1.7 is reported as 0.7.
  for (int k = 1; k < 4; k++)
    if (sc[k] > sc[best]) best = k;
  if (sc[best] == 0.0) return 0;
  *score = sc[best] > 1.0 ? sc[best] - 1.0 : sc[best];
  *which = best / 2;
  *dir = best % 2;
  return 1;
}

AG_SSX_PT *ag_ssx_contact_find(const AG_SBX_PAIR *pair, AG_SSX_END *const *ring,
                               const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, int *which, int *dir,
                               double *score) {
  AG_SSX_PT *best = nullptr;
  double bs = 0.0;
  int bw = 0, bd = 0;
  AG_SSX_PT *p = pair ? pair->contacts : nullptr;
  if (p) do {
      int w = 0, d = 0;
      double s = 0.0;
      // The score comes first because the elliptic test has to evaluate both surfaces to second
      // order. Among equal scores the first contact in the ring stays.
      if (ag_ssx_contact_score(p, pair, ring, A, B, &w, &d, &s) &&
          ag_ssx_contact_elliptic(A->srf, B->srf, p) == 1 && (!best || s > bs)) {
        best = p;
        bs = s;
        bw = w;
        bd = d;
      }
      p = p->next;
    } while (p && p != pair->contacts);
  if (best) {
    *which = bw;
    *dir = bd;
    *score = bs;
  }
  return best;
}

/* ------------------------------------------------------------------------
 * Contact search
 * ------------------------------------------------------------------------ */
struct AG_SSX_CSEARCH {
  AG_SURFACE *S[2];
  double lo[2][2], hi[2][2];  // [surface][coordinate]
  double x[4];                // uA vA uB vB
  // The closest pair of points seen so far and its distance. They outlive a single variant, since
  // each one starts from them.
  double best[4];
  double bestd;
  double tol;
};

/* One Newton step of the variant with limit lim (fraction of the ranges):
 * 0 failure, 1 done (x moved), with clamp set when a component was clamped
 * and the point change (moved3) and parameter change (dpar) reported. */
static int ag_ssx_contact_step(AG_SSX_CSEARCH *c, int variant, double lim, int *clamped,
                               double *moved3, double *dpar) {
  AG_FRAME_O2 f[2];
  AG_DRV_NODE *fr[2] = {ag_frame_init_o2(&f[0]), ag_frame_init_o2(&f[1])};
  // Variants 0 and 1 differentiate tangency conditions and need second derivatives; variant 2
  // works with first ones.
  const int order = variant == 2 ? 1 : 2;
  double P0[2][3];
  for (int i = 0; i < 2; i++) {
    if (ag_eval_srf(c->x[2 * i], c->x[2 * i + 1], order, order, c->S[i], fr[i]) < 0) return 0;
    ag_v_copy(fr[i]->P, P0[i], 3);
  }
  const double *SA = fr[0]->P, *SB = fr[1]->P;
  const double *Au = fr[0]->unext->P, *Av = fr[0]->vnext->P;
  const double *Bu = fr[1]->unext->P, *Bv = fr[1]->vnext->P;
  double D[3];
  ag_v_sub(SA, SB, D, 3);
  const double dist = ag_v_len(D, 3);
  // The distance belongs to the parameters before this step's move, so the point reached by the
  // last step of a run is not recorded here.
  if (dist < c->bestd) {
    c->bestd = dist;
    for (int k = 0; k < 4; k++) c->best[k] = c->x[k];
  }
  double J[4][4], F[4];
  // Variant 2 looks for a crossing: three rows ask for SA = SB to first order. That leaves one
  // freedom in four unknowns, and the last row fixes it by making the two moves along the
  // intersection direction cc sum to zero. Parallel normals leave cc undefined, hence the failure
  // exits above the rows.
  if (variant == 2) {
    double nA[3], nB[3], cc[3];
    ag_v_cross(Au, Av, nA);
    ag_v_cross(Bu, Bv, nB);
    if (ag_v_len(nA, 3) < AG_SSX_SQRT_EPS || ag_v_len(nB, 3) < AG_SSX_SQRT_EPS) return 0;
    ag_v_unit(nA, 3);
    ag_v_unit(nB, 3);
    ag_v_cross(nA, nB, cc);
    if (ag_v_len(cc, 3) < AG_SSX_SQRT_EPS) return 0;
    ag_v_unit(cc, 3);
    for (int r = 0; r < 3; r++) {
      J[r][0] = Au[r], J[r][1] = Av[r], J[r][2] = -Bu[r], J[r][3] = -Bv[r];
      F[r] = D[r];
    }
    J[3][0] = ag_v_dot(cc, Au, 3), J[3][1] = ag_v_dot(cc, Av, 3);
    J[3][2] = ag_v_dot(cc, Bu, 3), J[3][3] = ag_v_dot(cc, Bv, 3);
    F[3] = 0.0;
  } else {
    const double *Buu = fr[1]->unext->unext->P, *Buv = fr[1]->unext->vnext->P,
                 *Bvv = fr[1]->vnext->vnext->P;
    const double *Auu = fr[0]->unext->unext->P, *Auv = fr[0]->unext->vnext->P,
                 *Avv = fr[0]->vnext->vnext->P;
    const double *Bd[2] = {Bu, Bv};
    const double *Bdd[2][2] = {{Buu, Buv}, {Buv, Bvv}};
    // The first two conditions, shared by variants 0 and 1, make D perpendicular to both tangents
    // of B. D depends on all four parameters, so the columns for B hold the curvature term less
    // the tangent product, as in D.Buu - Bu.Bu.
    for (int r = 0; r < 2; r++) {
      F[r] = ag_v_dot(D, Bd[r], 3);
      J[r][0] = ag_v_dot(Au, Bd[r], 3), J[r][1] = ag_v_dot(Av, Bd[r], 3);
      J[r][2] = ag_v_dot(D, Bdd[r][0], 3) - ag_v_dot(Bu, Bd[r], 3);
      J[r][3] = ag_v_dot(D, Bdd[r][1], 3) - ag_v_dot(Bv, Bd[r], 3);
    }
    // Variant 0 also makes D perpendicular to A's tangents, the condition for a stationary
    // distance. Variant 1 instead asks that A's normal be perpendicular to B's tangents, which
    // states parallel normals without using D.
    if (variant == 0) {
      const double *Ad[2] = {Au, Av};
      const double *Add[2][2] = {{Auu, Auv}, {Auv, Avv}};
      for (int r = 0; r < 2; r++) {
        F[2 + r] = ag_v_dot(D, Ad[r], 3);
        J[2 + r][0] = ag_v_dot(D, Add[r][0], 3) + ag_v_dot(Au, Ad[r], 3);
        J[2 + r][1] = ag_v_dot(D, Add[r][1], 3) + ag_v_dot(Av, Ad[r], 3);
        J[2 + r][2] = -ag_v_dot(Bu, Ad[r], 3);
        J[2 + r][3] = -ag_v_dot(Bv, Ad[r], 3);
      }
    } else {
      double N[3], Nu[3], Nv[3], t1[3], t2[3];
      ag_v_cross(Au, Av, N);
      ag_v_cross(Auu, Av, t1);
      ag_v_cross(Au, Auv, t2);
      // Product rule for the unnormalised normal: Nu = Auu x Av + Au x Auv, and likewise for Nv.
      ag_v_add(t1, t2, Nu, 3);
      ag_v_cross(Auv, Av, t1);
      ag_v_cross(Au, Avv, t2);
      ag_v_add(t1, t2, Nv, 3);
      for (int r = 0; r < 2; r++) {
        F[2 + r] = ag_v_dot(N, Bd[r], 3);
        J[2 + r][0] = ag_v_dot(Nu, Bd[r], 3);
        J[2 + r][1] = ag_v_dot(Nv, Bd[r], 3);
        J[2 + r][2] = ag_v_dot(N, Bdd[r][0], 3);
        J[2 + r][3] = ag_v_dot(N, Bdd[r][1], 3);
      }
    }
  }
  double *rows[4] = {J[0], J[1], J[2], J[3]}, rhs[4], dx[4];
  for (int k = 0; k < 4; k++) rhs[k] = -F[k];
  if (!ag_lin_solve_n(rows, rhs, dx, 4)) return 0;
  *clamped = 0;
  *dpar = 0.0;
  for (int k = 0; k < 4; k++) {
    const int i = k / 2, j = k % 2;
    // Each component is cut on its own, so a capped step may change direction. With lim = 0.15 and
    // a range of width 2, no parameter moves by more than 0.3.
    const double cap = lim * (c->hi[i][j] - c->lo[i][j]);
    if (fabs(dx[k]) > cap) dx[k] = dx[k] > 0 ? cap : -cap;
    double x = c->x[k] + dx[k];
    // The iterate never leaves its rectangle; the flag tells the caller that it tried to.
    if (x < c->lo[i][j]) x = c->lo[i][j], *clamped = 1;
    if (x > c->hi[i][j]) x = c->hi[i][j], *clamped = 1;
    *dpar += fabs(x - c->x[k]);
    c->x[k] = x;
  }
  double P1[2][3];
  *moved3 = 0.0;
  for (int i = 0; i < 2; i++) {
    if (ag_eval_srf_pt(c->x[2 * i], c->x[2 * i + 1], c->S[i], P1[i]) < 0) return 0;
    *moved3 = std::max(*moved3, fabs(P1[i][0] - P0[i][0]) + fabs(P1[i][1] - P0[i][1]) +
                                    fabs(P1[i][2] - P0[i][2]));
  }
  return 1;
}

/* One run of a variant: 1 converged, 0 not, -1 failed, -2 left the patch. */
static int ag_ssx_contact_iter(AG_SSX_CSEARCH *c, int variant, int max_steps) {
  int clamped = 0, clamp_run = 0;
  double moved = 0.0, dpar = 0.0, prev = -1.0;
  // The opening step may cover 15 percent of each range, the following ones 25, 50 and then 100,
  // so a poor start is not thrown across the patch by one long step.
  if (!ag_ssx_contact_step(c, variant, 0.15, &clamped, &moved, &dpar)) return -1;
  clamp_run = clamped;
  prev = dpar;
  for (int k = 1; k <= max_steps; k++) {
    const double lim = k == 1 ? 0.25 : (k == 2 ? 0.5 : 1.0);
    if (!ag_ssx_contact_step(c, variant, lim, &clamped, &moved, &dpar)) return -1;
    clamp_run = clamped ? clamp_run + 1 : 0;
    // One clamped step may be a passing overshoot; two in a row count as leaving the patch.
    if (clamp_run >= 2) return -2;
    // Besides small moves in space and in parameters, the steps must have stopped shrinking fast:
    // a previous step of 4e-8 followed by 1e-8 goes on, while two zero steps end the run. At least
    // five steps are taken in all.
    if (k > 3 && moved < c->tol && dpar <= 1e-7 && prev <= 2.0 * dpar) return 1;
    prev = dpar;
  }
  return 0;
}

// Runs the variants in turn until one converges and returns 3, 2 or 1 for variant 0, 1 or 2, or 0
// for no usable point. uvA and uvB serve as the start and are overwritten only on success.
int ag_ssx_contact_search(AG_SURFACE *SA, double *uvA, const double *loA, const double *hiA,
                          AG_SURFACE *SB, double *uvB, const double *loB, const double *hiB,
                          double tol, int max_steps) {
  AG_SSX_CSEARCH c;
  c.S[0] = SA, c.S[1] = SB;
  for (int j = 0; j < 2; j++) {
    c.lo[0][j] = loA[j], c.hi[0][j] = hiA[j], c.lo[1][j] = loB[j], c.hi[1][j] = hiB[j];
  }
  c.best[0] = uvA[0], c.best[1] = uvA[1], c.best[2] = uvB[0], c.best[3] = uvB[1];
  c.bestd = HUGE_VAL;
  c.tol = tol;
  int result = 0, left = 0;
  for (int v = 0; v < 3 && !result; v++) {
    // Each variant starts from the closest point seen so far, not from where the one before it
    // stopped.
    for (int k = 0; k < 4; k++) c.x[k] = c.best[k];
    const int r = ag_ssx_contact_iter(&c, v, max_steps);
    if (r == 1) {
      result = 3 - v;
      for (int k = 0; k < 4; k++) c.best[k] = c.x[k];
    } else if (r == -2) {
      left++;
    }
  }
  if (!result) {
    // Without convergence the closest point is still used unless all three variants left the
    // patch. It is returned as 3, so the caller cannot tell it from a converged variant 0.
    if (left == 3) return 0;
    result = 3;
  }
  const double m = AG_SSX_SEARCH_MARGIN;
  // A point on or near the border of either rectangle is refused, as a cut there would split off
  // almost nothing.
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      if (c.best[2 * i + j] < c.lo[i][j] + m || c.best[2 * i + j] > c.hi[i][j] - m) return 0;
  uvA[0] = c.best[0], uvA[1] = c.best[1], uvB[0] = c.best[2], uvB[1] = c.best[3];
  return result;
}

/* ------------------------------------------------------------------------
 * Proposals
 * ------------------------------------------------------------------------ */
struct AG_SSX_SPLIT_VAL {
  double x, y;
};

// Proposes a cut in direction dir from the positions of all ends and of the counted contacts and
// boundary points. *score stays 0 for the makeshift positions, which marks them as weaker than a
// cut through a real gap.
void ag_ssx_split_by_gaps(int which, const AG_SSX_PATCH *A, const AG_SSX_PATCH *B,
                          AG_SSX_END *const *ring, const AG_SBX_PAIR *pair, int dir, double *score,
                          double *t) {
  double r[4];
  ag_ssx_patch_rect((which ? B : A)->patch, r);
  const double lo = r[2 * dir], hi = r[2 * dir + 1], R = hi - lo;
  const int od = 1 - dir;
  std::vector<AG_SSX_SPLIT_VAL> v;
  int n_end = 0, n_cp = 0, n_bp = 0;
  double emin = HUGE_VAL, emax = -HUGE_VAL, bmin = HUGE_VAL, bmax = -HUGE_VAL;
  const AG_SSX_END *e = ring ? *ring : nullptr;
  if (e) do {
      const double x = ag_ssx_end_param(0, dir, which, e);
      v.push_back({x, ag_ssx_end_param(0, od, which, e)});
      emin = std::min(emin, x), emax = std::max(emax, x);
      n_end++;
      e = e->next;
    } while (e && e != *ring);
  const AG_SSX_PT *p = pair->contacts;
  if (p) do {
      const double x = ag_ssx_pt_param(p, which, dir);
      if (ag_ssx_contact_counted(p, A, B) && lo - AG_SSX_PAR_TOL < x && x < hi + AG_SSX_PAR_TOL) {
        v.push_back({x, ag_ssx_pt_param(p, which, od)});
        n_cp++;
      }
      p = p->next;
    } while (p && p != pair->contacts);
  const AG_SSX_PNODE *b = pair->bpts;
  if (b) do {
      const double x = ag_ssx_pnode_param(b, which, dir);
      if (ag_ssx_pnode_in_pair(b, A->patch, B->patch) && lo - AG_SSX_PAR_TOL < x &&
          x < hi + AG_SSX_PAR_TOL) {
        v.push_back({x, ag_ssx_pnode_param(b, which, od)});
        bmin = std::min(bmin, x), bmax = std::max(bmax, x);
        n_bp++;
      }
      b = b->next;
    } while (b && b != pair->bpts);
  *score = 0.0;
  if (v.empty()) {
    *t = 0.5 * (lo + hi);
    return;
  }
  // Two ends with a single boundary point clear of both are parted halfway. With R = 1, a boundary
  // point at 0.2 and ends from 0.6 on, the cut is 0.4 and the score 0.4.
  if (n_end == 2 && n_cp == 0 && n_bp == 1) {
    const double m = 0.01 * R;
    if (bmax + m < emin) {
      *t = 0.5 * (emin + bmax);
      *score = (emin - bmax) / R;
      return;
    }
    if (emax + m < bmin) {
      *t = 0.5 * (emax + bmin);
      *score = (bmin - emax) / R;
      return;
    }
  }
  std::stable_sort(v.begin(), v.end(),
                   [](const AG_SSX_SPLIT_VAL &a, const AG_SSX_SPLIT_VAL &b) { return a.x < b.x; });
  const double xf = v.front().x, xl = v.back().x, w = xl - xf;
  // Points this close together cannot be parted, so the cut goes through the middle of the larger
  // empty stretch beside them. In the range 0 to 1 a cluster at 0.2 gives 0.6.
  if (w < AG_SSX_CLEAR_FRAC * R || w < 10.0 * AG_XSS_TOL || w < 100.0 * AG_SSX_PAR_TOL) {
    *t = xf - lo <= hi - xl ? 0.5 * (xl + hi) : 0.5 * (xf + lo);
    return;
  }
  const int N = (int)v.size();
  double ymin = v[0].y, ymax = v[0].y;
  for (const AG_SSX_SPLIT_VAL &q : v) ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
  int bi = -1;
  double bs = 0.0;
  for (int i = 0; i + 1 < N; i++) {
    const double g = v[i + 1].x - v[i].x;
    if (!(g > 0.001 * R && g > AG_SSX_PAR_TOL)) continue;
    // The score adds how evenly the cut shares out the points and how wide the gap is. For x = 0,
    // 0.1, 0.8, 1 with R = 1 and equal y, the gaps score 0.35, 1.2 and 0.45; the middle one wins
    // and the cut is 0.499 * 0.1 + 0.501 * 0.8 = 0.4507.
    const double s = (double)std::min(i + 1, N - i - 1) / N + g / ((ymax - ymin) + R);
    if (bi < 0 || s > bs) bi = i, bs = s;
  }
  if (bi < 0) {
    *t = 0.499 * xf + 0.501 * xl;
    return;
  }
  *score = bs;
  *t = 0.499 * v[bi].x + 0.501 * v[bi + 1].x;
}

/* The proposal of one end: halfway to the side the curve heads for. */
static void ag_ssx_propose_end1(int which, const AG_SSX_END *e, const double *r, int *dir,
                                double *score, double *t) {
  double uv[2] = {ag_ssx_end_param(0, 0, which, e), ag_ssx_end_param(0, 1, which, e)};
  double d[2] = {ag_ssx_end_param(1, 0, which, e), ag_ssx_end_param(1, 1, which, e)};
  // Ends with a positive code sign have their derivative reversed, so that d points along the
  // curve's way onward from the end.
  if (ag_sbx_code_sign(e) > 0) d[0] = -d[0], d[1] = -d[1];
  const int k = fabs(d[0]) <= fabs(d[1]) ? 1 : 0;
  const double lo = r[2 * k], hi = r[2 * k + 1], R = hi - lo;
  *dir = k;
  // The score runs from 1 to 2 with the room ahead of the end. In the range 0 to 1, an end at 0.8
  // heading down gives the cut 0.4 and the score 1.8.
  if (d[k] <= 0.0) {
    *score = 1.0 + (uv[k] - lo) / R;
    *t = 0.5 * (uv[k] + lo);
  } else {
    *score = 1.0 + (hi - uv[k]) / R;
    *t = 0.5 * (uv[k] + hi);
  }
}

/* The proposal of two ends: where their Hermite connection crosses or
 * bends farthest from their chord. */
static void ag_ssx_propose_end2(int which, AG_SSX_END *ring, const double *r, int *dir,
                                double *score, double *t) {
  // Orders the two ends so that e0 is not the one with a positive code sign. The ring must be
  // closed: when e0 is the second end, its next has to lead back to the first.
  const AG_SSX_END *e0 = ag_sbx_code_sign(ring) > 0 ? ring->next : ring;
  const AG_SSX_END *e1 = e0->next;
  double P0[2], P1[2], D0[2], D1[2];
  for (int k = 0; k < 2; k++) {
    P0[k] = ag_ssx_end_param(0, k, which, e0), P1[k] = ag_ssx_end_param(0, k, which, e1);
    D0[k] = ag_ssx_end_param(1, k, which, e0), D1[k] = ag_ssx_end_param(1, k, which, e1);
  }
  const double c[2] = {P1[0] - P0[0], P1[1] - P0[1]}, L = hypot(c[0], c[1]);
  // Ends at the same parameters have no chord to divide by, so a cut close to both is returned
  // with score 0.
  if (L < AG_SSX_PAR_TOL) {
    *dir = 0;
    *t = 0.501 * P0[0] + 0.499 * P1[0];
    *score = 0.0;
    return;
  }
  const double T0[2] = {L * D0[0], L * D0[1]}, T1[2] = {L * D1[0], L * D1[1]};
  const double ch[2] = {c[0] / L, c[1] / L}, nh[2] = {-ch[1], ch[0]};
  const double a = (T0[0] * nh[0] + T0[1] * nh[1]) / L, b = (T1[0] * nh[0] + T1[1] * nh[1]) / L;
  const double p = T0[0] * ch[0] + T0[1] * ch[1], q = T1[0] * ch[0] + T1[1] * ch[1];
  // h is the curve's offset from the chord over L. It vanishes at 0 and 1, and its third root is a
  // / (a + b): slopes a = b = 1 cross the chord at 0.5, while a = 1, b = -1 give s - s^2, an arc
  // that does not cross.
  const double h[4] = {0.0, a, -(2.0 * a + b), a + b};
  double roots[8], s = 0.5, sc = 0.0, X[2];
  int skip_hermite = 0;
  int n = ag_poly_roots(h, 3, 0.0, 1, 1.0, 1, roots);
  // The roots at the chord's ends are where both curves start and finish.
  int m = 0;
  for (int i = 0; i < n; i++)
    if (roots[i] > AG_SSX_PAR_TOL && roots[i] < 1.0 - AG_SSX_PAR_TOL) roots[m++] = roots[i];
  n = m;
  if (n > 0) {
    // The crossing nearest the middle is taken and scored by its distance from the nearer chord
    // end, so s = 0.3 scores 0.3.
    s = roots[0];
    for (int i = 1; i < n; i++)
      if (fabs(roots[i] - 0.5) < fabs(s - 0.5)) s = roots[i];
    sc = 0.5 - fabs(s - 0.5);
  } else if (p < -AG_SSX_PAR_TOL || q < -AG_SSX_PAR_TOL) {
    // A tangent running against the chord makes the cubic double back, so the point is taken on
    // the chord itself, a quarter in from the offending end or at the middle if both ends are so.
    // This gets the full score 1 and bypasses the Hermite evaluation.
    s = (p < -AG_SSX_PAR_TOL && q < -AG_SSX_PAR_TOL) ? 0.5 : (q < -AG_SSX_PAR_TOL ? 0.75 : 0.25);
    X[0] = (1 - s) * P0[0] + s * P1[0];
    X[1] = (1 - s) * P0[1] + s * P1[1];
    sc = 1.0;
    skip_hermite = 1;
  } else {
    const double dh[3] = {a, -2.0 * (2.0 * a + b), 3.0 * (a + b)};
    double dr[4];
    const int k = ag_poly_roots(dh, 2, 0.0, 1, 1.0, 1, dr);
    if (k <= 0) {
      s = 0.5;
      sc = 0.0;
    } else if (k == 1) {
      s = dr[0];
      sc = ag_poly_eval(h, 3, s);
    } else {
      const double h0 = ag_poly_eval(h, 3, dr[0]), h1 = ag_poly_eval(h, 3, dr[1]);
      // Of two extremes the one farther from the chord is used; sc keeps its sign here and loses
      // it at the end.
      s = fabs(h0) > fabs(h1) ? dr[0] : dr[1];
      sc = fabs(h0) > fabs(h1) ? h0 : h1;
    }
  }
  if (!skip_hermite) {
    if (fabs(s - 0.5) < 0.001) s = 0.499;
    ag_hermite_eval(2, s, P0, T0, P1, T1, X);
  }
  // Inside the patch by the parameter margin on all four sides.
  if (!(r[0] + AG_SSX_PAR_TOL <= X[0] && X[0] <= r[1] - AG_SSX_PAR_TOL &&
        r[2] + AG_SSX_PAR_TOL <= X[1] && X[1] <= r[3] - AG_SSX_PAR_TOL)) {
    // A curve point outside the patch cannot be a cut, so a point just off the chord's middle
    // replaces it.
    X[0] = 0.501 * P0[0] + 0.499 * P1[0];
    X[1] = 0.501 * P0[1] + 0.499 * P1[1];
  }
  if (fabs(ch[0]) <= fabs(ch[1])) {
    *dir = 1;
    *t = X[1];
    // A cut at the coordinate of either end would not part them. The middle in u replaces it, with
    // score 0.
    if (fabs(X[1] - P0[1]) <= AG_SSX_PAR_TOL || fabs(X[1] - P1[1]) <= AG_SSX_PAR_TOL) {
      *dir = 0;
      *t = 0.5 * (P0[0] + P1[0]);
      *score = 0.0;
      return;
    }
  } else {
    *dir = 0;
    *t = X[0];
    if (fabs(X[0] - P0[0]) <= AG_SSX_PAR_TOL || fabs(X[0] - P1[0]) <= AG_SSX_PAR_TOL) {
      *t = 0.5 * (P0[0] + P1[0]);
      *score = 0.0;
      return;
    }
  }
  *score = fabs(sc);
}

void ag_ssx_split_propose(int which, const AG_SSX_PATCH *A, const AG_SSX_PATCH *B,
                          AG_SSX_END *const *ring, const AG_SBX_PAIR *pair, int ne, int nc, int nb,
                          int *dir, double *score, double *t) {
  const AG_SSX_PATCH *P = which ? B : A;
  double r[4];
  ag_ssx_patch_rect(P->patch, r);
  const double Ru = r[1] - r[0], Rv = r[3] - r[2];
  *dir = 0;
  *score = 0.0;
  // An empty patch is halved across its longer side, with the aspect ratio as score: a width of 1
  // by 4 gives v and 4. Equal sides take v.
  if (ne == 0 && nc == 0 && nb == 0) {
    if (Ru <= Rv) *dir = 1, *score = Rv / Ru, *t = 0.5 * (r[2] + r[3]);
    else *dir = 0, *score = Ru / Rv, *t = 0.5 * (r[0] + r[1]);
    return;
  }
  if (ne == 1 && nc == 0 && nb == 0) {
    ag_ssx_propose_end1(which, *ring, r, dir, score, t);
    return;
  }
  if (ne == 2 && nc == 0 && nb == 0) {
    ag_ssx_propose_end2(which, *ring, r, dir, score, t);
    return;
  }
  double su, tu, sv, tv;
  ag_ssx_split_by_gaps(which, A, B, ring, pair, 0, &su, &tu);
  ag_ssx_split_by_gaps(which, A, B, ring, pair, 1, &sv, &tv);
  int d;
  // Once a patch has been split, the direction other than split_dir is preferred. After a split
  // with split_dir 0, scores su = 1.2 and sv = 0.3 still give v, because sv exceeds 0.001; without
  // an earlier split, u would win.
  if (P->split == 0) d = su <= sv ? 1 : 0;
  else if (P->split_dir == 0) d = (sv > 0.001 || su < sv) ? 1 : 0;
  else d = (su <= 0.001 && su <= sv) ? 1 : 0;
  *dir = d;
  *score = d ? sv : su;
  *t = d ? tv : tu;
}

// Returns 2 for a cut through a contact point, 1 for another cut and 0 for none. On 0 the outputs
// which, dir and t are not set, and *status tells whether an error was the cause.
int ag_ssx_split_choose(const AG_SSX_PATCH *A, const AG_SSX_PATCH *B, const AG_SBX_PAIR *pair,
                        AG_SSX_END *const *ring, int *which, int *dir, double *t, int *status) {
  int w = 0, d = 0;
  double sc = 0.0;
  AG_SSX_PT *cp = ag_ssx_contact_find(pair, ring, A, B, &w, &d, &sc);
  if (cp && sc > AG_SSX_CONTACT_SCORE) {
    *which = w;
    *dir = d;
    *t = ag_ssx_pt_param(cp, w, d);
    return 2;
  }
  int ne, nc, nb;
  ag_ssx_pair_counts(A, B, ring, pair, &ne, &nc, &nb);
  // The search is tried only where no end or point guides the cut and at least one surface has
  // type 0. It starts at the patch centres and stays inside both rectangles; finding nothing leads
  // on to the proposals.
  if ((!ag_srf_type(A->srf) || !ag_srf_type(B->srf)) && ne == 0 && nc == 0 && nb == 0) {
    double ra[4], rb[4];
    ag_ssx_patch_rect(A->patch, ra);
    ag_ssx_patch_rect(B->patch, rb);
    double uvA[2] = {0.5 * (ra[0] + ra[1]), 0.5 * (ra[2] + ra[3])};
    double uvB[2] = {0.5 * (rb[0] + rb[1]), 0.5 * (rb[2] + rb[3])};
    const double loA[2] = {ra[0], ra[2]}, hiA[2] = {ra[1], ra[3]};
    const double loB[2] = {rb[0], rb[2]}, hiB[2] = {rb[1], rb[3]};
    const int k = ag_ssx_contact_search(A->srf, uvA, loA, hiA, B->srf, uvB, loB, hiB, AG_XSS_TOL,
                                        AG_SSX_SEARCH_STEPS);
    if (k == 1) {
      double PA[3], SuA[3], SvA[3], NA[3], PB[3], NB[3], T[3], duv[2];
      if (ag_eval_srf_nrm_all(uvA[0], uvA[1], A->srf, PA, SuA, SvA, NA) >= 0 &&
          ag_eval_srf_nrm_all(uvB[0], uvB[1], B->srf, PB, nullptr, nullptr, NB) >= 0 &&
          ag_v_unit_cross(NB, NA, T) == 0) {
        ag_ssx_set_dir(T, SuA, SvA, duv, status);
        if (*status) return 0;
        *which = 0;
        // T is the direction of the intersection at the point found, and duv its direction in A's
        // parameters. Cutting in the coordinate that changes faster sends the cut across the curve
        // instead of along it.
        if (fabs(duv[1]) < fabs(duv[0])) *dir = 0, *t = uvA[0];
        else *dir = 1, *t = uvA[1];
        return 1;
      }
    } else if (k == 2 || k == 3) {
      *which = 0;
      *dir = 0;
      *t = uvA[0];
      return 1;
    }
  }
  int da, db;
  double sa, sb, ta, tb;
  ag_ssx_split_propose(0, A, B, ring, pair, ne, nc, nb, &da, &sa, &ta);
  ag_ssx_split_propose(1, A, B, ring, pair, ne, nc, nb, &db, &sb, &tb);
  if (sa == 0.0 && sb == 0.0) return 0;
  const int pa = ag_ssx_is_planar(A->srf), pb = ag_ssx_is_planar(B->srf);
  // Lifting the free-form patch's score above the planar one's makes it win: sa = 2 and sb = 0.3
  // turn sb into 3. A score of 0 is not lifted, so the plane is still cut when the free-form patch
  // has no real proposal.
  if (pa && !pb && sb > 0.0) sb = sa + 1.0;
  else if (pb && !pa && sa > 0.0) sa = sb + 1.0;
  // Equal scores cut B.
  if (sa <= sb) *which = 1, *dir = db, *t = tb;
  else *which = 0, *dir = da, *t = ta;
  return 1;
}
