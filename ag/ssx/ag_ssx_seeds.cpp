/* ag_ssx_seeds.cpp: the general finder of contact points of a patch pair:
 * Newton onto the intersection from many seeds (every side crossing the
 * first step found, the patch centres, and over a planar patch the local
 * extremes of the other patch's net), kept where it ends with parallel
 * normals and the gap along them.  Analytic pairs use ag_cnor.cpp
 * instead; the class and filing of the points are in ag_ssx_step2.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag_bsrep.h"
#include "ag_sbx_grid.h"

/* The seed arrays: one centre and, over a plane, at most (m - 1)^2
 * interior net points of a patch of the highest degree. */
#define AG_SSX_SEED_MAX 1024
static_assert((AG_SRF_MAX_DEGREE - 1) * (AG_SRF_MAX_DEGREE - 1) + 1 <= AG_SSX_SEED_MAX,
              "the seed arrays hold every plane-grid seed of the highest degree");

/* The point iteration's tolerances: a hundredth of the distance
 * tolerance, the parameter tolerance and its step limit; the tangency and
 * along-the-normal slack 0.01 sqrt(machine epsilon). */
#define AG_SSX_SEED_PT_TOL (0.01 * AG_XSS_TOL)
#define AG_SSX_SEED_STEPS 100
#define AG_SSX_SEED_SLACK (0.01 * 1.4901161193847656e-08)

// Refines one start pair and returns 1 only if it yields a new contact. pA and pB stay untouched
// and go into the record beside the refined parameters.
int ag_ssx_contact_add(AG_SURFACE *SA, AG_SURFACE *SB, const double *pA, const double *pB,
                       AG_SSX_PT **ring, int *counter) {
  double uvA[2] = {pA[0], pA[1]}, uvB[2] = {pB[0], pB[1]};
  const int it = ag_srfsrf_iter_dom(SA, uvA, SB, uvB, AG_SSX_SEED_PT_TOL, AG_SSX_PAR_TOL,
                                    AG_SSX_SEED_STEPS);
  if (it < 1 || it >= AG_SSX_SEED_STEPS) return 0;
  double PA[3], PB[3], NA[3], NB[3];
  if (ag_eval_srf_nrm_d1(uvA[0], uvA[1], SA, PA, NA) < 0 ||
      ag_eval_srf_nrm_d1(uvB[0], uvB[1], SB, PB, NB) < 0)
    return 0;
  // The absolute value lets opposed normals pass as parallel. With a slack of about 1.5e-10, unit
  // normals may differ by roughly sqrt(2 * 1.5e-10) = 1.7e-5 radians.
  if (fabs(ag_v_dot(NA, NB, 3)) < 1.0 - AG_SSX_SEED_SLACK) return 0;
  double d[3];
  ag_v_sub(PA, PB, d, 3);
  const double L = ag_v_len(d, 3);
  // A gap no longer than the point tolerance has no dependable direction, so its direction goes
  // untested. A longer one must run along A's normal, or the two points do not face each other.
  if (L > AG_SSX_SEED_PT_TOL && fabs(ag_v_dot(d, NA, 3)) < L * (1.0 - AG_SSX_SEED_SLACK))
    return 0;
  AG_SSX_PT *p = ag_bld_ssx_pt_data(nullptr, 0, *counter + 1, PA, PB, NA, NB, uvA, uvB, pA, pB);
  if (!p) return 0;
  // The point carries the number *counter + 1, but the counter moves only after this test, so a
  // duplicate uses up no number.
  if (ag_ssx_contact_known(p, *ring, AG_XSS_TOL)) {
    ag_db_sbx_ring(&p);
    return 0;
  }
  ++*counter;
  ag_sbx_ring_add(ring, p);
  return 1;
}

// Returns -1 when a cone cannot be had, else 1 or 0. *status is written only when an evaluation
// reports an error; a missing bound gives -1 with *status as it was.
int ag_ssx_cones_meet(AG_BSREP *cA, AG_BSREP *cB, int *status) {
  int st = 0;
  AG_PTREE *a = ag_bsrep_eval(cA, &st);
  AG_PTREE *b = st ? nullptr : ag_bsrep_eval(cB, &st);
  if (st || !a || !b || !a->bound || !b->bound) {
    if (st) *status = st;
    return -1;
  }
  const double d = ag_v_dot(a->bound->n, b->bound->n, 3);
  // Squaring d makes opposed axes count like equal ones. Axes with d = 1 pass for any non-negative
  // f, while perpendicular ones, d = 0, need the two f values to sum to at least 0.5.
  return d * d + 2.0 * (a->bound->f + b->bound->f) >= 1.0;
}

AG_CSXD *ag_ssx_side_xlist(AG_SSX_WORK *work, AG_SBX_PAIR *pair, int i, int k,
                           AG_SBX_NODE *leaf) {
  if (!work || !pair || !pair->owner || !leaf || k < 0 || k > 3) return nullptr;
  AG_SURFACE *srf = i == 0 ? work->srfA : work->srfB;
  AG_SBX_NODE *tree = i == 0 ? work->treeA : work->treeB;
  AG_SNODE *other = i == 0 ? pair->corner : pair->owner->corner;
  // When this leaf does not own the side, the crossings are looked up at the neighbour across it.
  // Both leaf and k must change, since the neighbour has its own number, opp, for the same side.
  if (!leaf->own[k]) {
    AG_SNODE *nbr = nullptr;
    int opp = 0;
    if (!ag_sbx_side_nbr(srf, leaf->corner, k, &nbr, &opp)) return nullptr;
    AG_SBX_NODE *n = ag_sbx_find_leaf(tree, nbr, nullptr);
    if (!n || !n->own[opp]) return nullptr;
    leaf = n;
    k = opp;
  }
  for (AG_SBX_LINK *l = leaf->links; l; l = l->next)
    if (l->partner && l->partner->corner == other) return l->xres[k];
  return nullptr;
}

// Turns a crossing record into a full parameter pair. Its uv belongs to the surface crossed and
// its t runs along the side, so the side's fixed coordinate has to come from the node's bounds:
// side 1 gives u = b[1] and v = t.
void ag_ssx_xrec_params(const AG_SNODE *nodeA, const AG_SNODE *nodeB, int i, int k,
                        const AG_CSXD *x, double *uvA, double *uvB) {
  double *own = i == 0 ? uvA : uvB, *oth = i == 0 ? uvB : uvA;
  oth[0] = x->uv[0];
  oth[1] = x->uv[1];
  double b[4];
  ag_sbx_bounds(i == 0 ? nodeA : nodeB, b);
  switch (k) {
    case 0: own[0] = x->t, own[1] = b[2]; break;
    case 1: own[0] = b[1], own[1] = x->t; break;
    case 2: own[0] = x->t, own[1] = b[3]; break;
    default: own[0] = b[0], own[1] = x->t; break;
  }
}

int ag_ssx_xlist_next(const AG_SNODE *nodeA, const AG_SNODE *nodeB, int i, int k, AG_CSXD *head,
                      AG_CSXD **cursor, double *uvA, double *uvB) {
  if (!head || !cursor) return 0;
  // The walk ends at a null next or on coming back to the head, so it serves open lists and rings
  // alike.
  if (!*cursor) *cursor = head;
  else if ((*cursor)->next == head || !(*cursor)->next) return 0;
  else *cursor = (*cursor)->next;
  ag_ssx_xrec_params(nodeA, nodeB, i, k, *cursor, uvA, uvB);
  return 1;
}

int ag_ssx_side_seeds(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SNODE *nodeA,
                      const AG_SNODE *nodeB, AG_CSXD *list, int i, int k, AG_SSX_PT **ring,
                      int *counter) {
  int n = 0;
  AG_CSXD *cur = nullptr;
  double uvA[2], uvB[2];
  while (ag_ssx_xlist_next(nodeA, nodeB, i, k, list, &cur, uvA, uvB))
    n += ag_ssx_contact_add(SA, SB, uvA, uvB, ring, counter);
  return n;
}

/* The centre of a surface's domain. */
static void ag_ssx_srf_centre(AG_SURFACE *s, double *uv) {
  double d[4];
  ag_srf_domain(s, d);
  uv[0] = 0.5 * (d[0] + d[2]);
  uv[1] = 0.5 * (d[1] + d[3]);
}

// Fills the arrays from slot 1 on and returns the number of slots in use, slot 0 being the centre
// pair the caller has already stored. Candidates are interior net points of F whose height over
// the plane is a local extreme.
int ag_ssx_plane_grid(AG_SURFACE *F, AG_SURFACE *P, const double *X0, const double *n,
                      double *uF, double *vF, double *uP, double *vP, int *status) {
  int count = 1;
  const double margin = AG_SSX_SEED_PT_TOL;
  const int mu = F->mu, mv = F->mv;
  double d[4];
  ag_srf_domain(F, d);
  // The net row by row (one-span patch: mu + 1 by mv + 1 points).
  auto net = [&](int i, int j) -> const double * {
    AG_SNODE *x = F->node0;
    for (int a = 0; a < j && x; a++) x = x->vnext;
    for (int a = 0; a < i && x; a++) x = x->unext;
    return x ? x->Pw : nullptr;
  };
  auto h = [&](const double *X) {
    double w[3];
    ag_v_sub(X, X0, w, 3);
    return ag_v_dot(w, n, 3);
  };
  double cP[2];
  ag_ssx_srf_centre(P, cP);
  const int ptype = ag_srf_type(P);
  for (int i = 1; i < mu; i++)
    for (int j = 1; j < mv; j++) {
      const double *Q = net(i, j);
      const double *N[4] = {net(i - 1, j), net(i + 1, j), net(i, j - 1), net(i, j + 1)};
      if (!Q || !N[0] || !N[1] || !N[2] || !N[3]) continue;
      const double hq = h(Q);
      bool lo = true, hi = true;
      // The margin admits ties: a height of 2 against neighbours 2, 2, 3, 3 still counts as low.
      // On a level stretch both flags stay true and the point is kept.
      for (const double *x : N) {
        lo = lo && hq < h(x) + margin;
        hi = hi && h(x) - margin < hq;
      }
      if (!lo && !hi) continue;
      if (count >= AG_SSX_SEED_MAX) return count;
      double uv[2] = {d[0] + i * (d[2] - d[0]) / (mu + 1), d[1] + j * (d[3] - d[1]) / (mv + 1)};
      double S[3], Su[3], Sv[3], Nf[3];
      AG_XSC_WORK w = {F, uv, S, Su, Sv, Nf, 0, nullptr};
      // The evenly spaced parameters are only a start. The work record holds the address of uv, so
      // the pair stored below is what the iteration leaves there; a run without success drops the
      // candidate.
      if (ag_xsc_newton(&w, Q, n, margin) <= 0) continue;
      double foot[3], up = cP[0], vp = cP[1];
      ag_v_sub_s(Q, hq, n, foot, 3);
      int st = 0;
      const int on = ptype == AG_SRF_PLANE ? ag_pt_on_pln(P, foot, &up, &vp, AG_XSS_TOL, &st)
                                           : ag_pt_on_plnquad(P, foot, &up, &vp, AG_XSS_TOL);
      if (st) {
        *status = st;
        return count;
      }
      // A foot outside the patch gives no start on P, so P's centre stands in. Both values are
      // reset because the call had their addresses.
      if (!on) {
        up = cP[0];
        vp = cP[1];
      }
      uF[count] = uv[0];
      vF[count] = uv[1];
      uP[count] = up;
      vP[count] = vp;
      count++;
    }
  return count;
}

// Slot 0 receives the two centres first, so a pair without a plane still gives one seed. A failure
// sets *status and returns 0, which discards the seeds gathered here.
int ag_ssx_plane_seeds(AG_SURFACE *SA, AG_SURFACE *SB, double *uA, double *vA, double *uB,
                       double *vB, int *status) {
  double ca[2], cb[2];
  ag_ssx_srf_centre(SA, ca);
  ag_ssx_srf_centre(SB, cb);
  uA[0] = ca[0];
  vA[0] = ca[1];
  uB[0] = cb[0];
  vB[0] = cb[1];
  const int ta = ag_srf_type(SA), tb = ag_srf_type(SB);
  const int pa = ta == AG_SRF_PLANE || ta == AG_SRF_PLNQUAD;
  const int pb = tb == AG_SRF_PLANE || tb == AG_SRF_PLNQUAD;
  if (!pa && !pb) return 1;
  AG_SURFACE *P = pa ? SA : SB, *F = pa ? SB : SA;
  double X0[3], n[3];
  const double *c = pa ? ca : cb;
  if (ag_eval_srf_nrm_d1(c[0], c[1], P, X0, n) < 0) {
    *status = 1;
    return 0;
  }
  // The array pairs swap with the roles, so uA and vA receive parameters of SA whichever surface
  // is the plane.
  const int count = pa ? ag_ssx_plane_grid(F, P, X0, n, uB, vB, uA, vA, status)
                       : ag_ssx_plane_grid(F, P, X0, n, uA, vA, uB, vB, status);
  return *status ? 0 : count;
}

// Runs the crossing seeds first, then the centre and plane seeds, all into one ring, so a later
// seed that lands on an earlier contact is dropped as known.
int ag_ssx_contact_seeds(AG_SSX_WORK *work, AG_SBX_PAIR *pair, AG_SSX_PT **out, int *counter,
                         int *status) {
  AG_SSX_PT *ring = nullptr;
  int count = 0;
  if (out) *out = nullptr;
  if (!work || !pair || !pair->owner || !out) return 0;
  AG_SNODE *na = pair->owner->corner, *nb = pair->corner;
  AG_SBX_NODE *LA = ag_sbx_find_leaf(work->treeA, na, nullptr);
  AG_SBX_NODE *LB = ag_sbx_find_leaf(work->treeB, nb, nullptr);
  AG_SURFACE *SA = LA && LA->patch ? ag_bsrep_first(LA->patch) : nullptr;
  AG_SURFACE *SB = LB && LB->patch ? ag_bsrep_first(LB->patch) : nullptr;
  if (!SA || !SB) return 0;
  // The cones' answer is only a screen the seeds do not depend on; its
  // failure stops the builder.
  if (ag_ssx_cones_meet(LA->patch, LB->patch, status) < 0 || *status) return 0;
  for (int i = 0; i < 2; i++)
    for (int k = 0; k < 4; k++) {
      AG_CSXD *list = ag_ssx_side_xlist(work, pair, i, k, i == 0 ? LA : LB);
      if (list) count += ag_ssx_side_seeds(SA, SB, na, nb, list, i, k, &ring, counter);
    }
  double uA[AG_SSX_SEED_MAX], vA[AG_SSX_SEED_MAX], uB[AG_SSX_SEED_MAX], vB[AG_SSX_SEED_MAX];
  const int n = ag_ssx_plane_seeds(SA, SB, uA, vA, uB, vB, status);
  // Contacts already found from the sides still go to the caller although the result is 0, so *out
  // has to be taken over whatever the return value.
  if (*status) {
    *out = ring;
    return 0;
  }
  for (int i = 0; i < n; i++) {
    const double pA[2] = {uA[i], vA[i]}, pB[2] = {uB[i], vB[i]};
    count += ag_ssx_contact_add(SA, SB, pA, pB, &ring, counter);
  }
  *out = ring;
  return count;
}
