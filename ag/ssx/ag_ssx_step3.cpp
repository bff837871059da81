/* ag_ssx_step3.cpp: the third surface/surface step: the first step's side
 * crossings become boundary points of the special places (corners, the
 * other patch's sides, tangential crossings), filed in every patch pair
 * around them, and end records of the curve pieces entering and leaving
 * each pair; at poles the ends come from the branch solvers.  The end
 * records and lookups are in ag_ssx_ends.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag_sbx_grid.h"

/* A crossing this close to the intersection is a boundary point; this
 * close it starts ends; a contact point this near stands for it. */
#define AG_SSX_TRACE_DIST (0.1 * AG_XSS_TOL)
#define AG_SSX_CONTACT_NEAR (10.0 * AG_XSS_TOL)
/* The edge tangent this close to the other surface's tangent plane makes a
 * tangential crossing. */
#define AG_SSX_TANGENTIAL 1e-4
/* The highest boundary-point kind: a lookup up to it sees every kind. */
#define AG_SSX_KIND_ANY 5

/* The edge's surface and the other of a seed. */
static AG_SURFACE *ag_ssx_seed_srf(const AG_SSX_WORK *w, const AG_SSX_SEED *s) {
  return s->flag ? w->srfA : w->srfB;
}
static AG_SURFACE *ag_ssx_seed_other(const AG_SSX_WORK *w, const AG_SSX_SEED *s) {
  return s->flag ? w->srfB : w->srfA;
}

int ag_ssx_xing_kind(AG_SSX_WORK *work, const AG_SSX_SEED *seed) {
  const AG_CSXD *x = seed->x;
  const int lines = (x->at_u_knot ? 1 : 0) + (x->at_v_knot ? 1 : 0);
  if (x->at_t_knot) return lines == 2 ? 1 : lines == 1 ? 2 : 3;
  if (lines == 2) return 2;
  if (lines == 1) return 4;
  if (x->parallel) return 5;
  double uv[2], S[3], Su[3], Sv[3], N[3], P[3], t[3];
  ag_sbx_side_uv(seed->leaf->corner, seed->side, x->t, uv);
  if (ag_eval_srf_d1(uv[0], uv[1], ag_ssx_seed_srf(work, seed), S, Su, Sv) < 0 ||
      ag_eval_srf_nrm_d1(x->uv[0], x->uv[1], ag_ssx_seed_other(work, seed), P, N) < 0)
    return 0;
  const double *e = (seed->side == 0 || seed->side == 2) ? Su : Sv;
  int err = 0;
  ag_v_unit_safe(e, t, 3, &err);
  return !err && fabs(ag_v_dot(t, N, 3)) < AG_SSX_TANGENTIAL ? 5 : 0;
}

/* (u, v) of the patch at from re-expressed across its side s in the
 * patch at to. */
static void ag_ssx_uv_across(const AG_SNODE *to, int s, double *uv) {
  double b[4];
  ag_sbx_bounds(to, b);
  if (s == 0) uv[1] = b[3];
  else if (s == 1) uv[0] = b[0];
  else if (s == 2) uv[1] = b[2];
  else uv[0] = b[1];
}

int ag_ssx_seed_eval(AG_SSX_WORK *work, const AG_SSX_SEED *seed, AG_SNODE *patch[2],
                     double *PE, double *PO, double uvE[2][2], double *uvO, int sides[2]) {
  const AG_CSXD *x = seed->x;
  ag_v_copy(x->C, PE, 3);
  ag_v_copy(x->S, PO, 3);
  ag_v_copy(x->uv, uvO, 2);
  patch[0] = seed->leaf->corner;
  sides[0] = seed->side;
  ag_sbx_side_uv(patch[0], seed->side, x->t, uvE[0]);
  int opp = 0;
  if (!ag_sbx_side_nbr(ag_ssx_seed_srf(work, seed), patch[0], seed->side, &patch[1], &opp))
    return 1;
  sides[1] = opp;
  ag_v_copy(uvE[0], uvE[1], 2);
  ag_ssx_uv_across(patch[1], seed->side, uvE[1]);
  return 2;
}

/* The patches of srf along its collapsed side sd, with the side's middle
 * in each (at most max): their number. */
static int ag_ssx_pole_patches(AG_SURFACE *srf, int sd, AG_SNODE **nodes, double (*uv)[2],
                               int max) {
  const int along = (sd == 0 || sd == 2) ? 1 : 0;  // the direction the side runs
  AG_SNODE *x = srf->node0;
  if (sd == 1 || sd == 2) {  // start in the last row or column
    const int across = sd == 1 ? 1 : 0;
    while (x && ag_sbx_hi(x, across) < ag_sbx_last(srf, across)) x = ag_sbx_span_next(x, across);
  }
  int n = 0;
  for (; x && n < max; x = ag_sbx_span_next(x, along)) {
    if (ag_sbx_knot(x, along) >= ag_sbx_last(srf, along)) break;
    nodes[n] = x;
    ag_sbx_side_mid(x, sd, &uv[n][0], &uv[n][1]);
    n++;
  }
  return n;
}

/* The patches of one surface holding a point: at a pole all patches along
 * each collapsed side there (codes corner -1, side the collapsed one),
 * else ag_ssx_pt_patches with the point's codes in each. */
#define AG_SSX_POLE_MAX 64
struct AG_SSX_AT {
  int n;
  AG_SNODE *node[AG_SSX_POLE_MAX];
  double uv[AG_SSX_POLE_MAX][2];
  int corner[AG_SSX_POLE_MAX], side[AG_SSX_POLE_MAX];
};
static void ag_ssx_at_point(AG_SURFACE *srf, AG_SNODE *node, const double *uv, int pole,
                            const int flags[4], AG_SSX_AT *at) {
  at->n = 0;
  if (pole) {
    for (int sd = 0; sd < 4; sd++) {
      if (!flags[sd]) continue;
      const int k = ag_ssx_pole_patches(srf, sd, at->node + at->n, at->uv + at->n,
                                        AG_SSX_POLE_MAX - at->n);
      for (int i = at->n; i < at->n + k; i++) at->corner[i] = -1, at->side[i] = sd;
      at->n += k;
    }
    return;
  }
  double u4[4][2];
  AG_SNODE *n4[4];
  const int k = ag_ssx_pt_patches(srf, node, uv, u4, n4);
  for (int i = 0; i < k; i++) {
    at->node[i] = n4[i];
    ag_v_copy(u4[i], at->uv[i], 2);
    ag_sbx_pt_side(n4[i], u4[i][0], u4[i][1], &at->corner[i], &at->side[i]);
  }
  at->n = k;
}

int ag_ssx_bld_bnd_pt(AG_SSX_WORK *work, const AG_SSX_SEED *seed, int id) {
  AG_SNODE *patch[2];
  double PE[3], PO[3], uvE[2][2], uvO[2];
  int sides[2];
  ag_ssx_seed_eval(work, seed, patch, PE, PO, uvE, uvO, sides);
  const double *PA = seed->flag ? PE : PO, *PB = seed->flag ? PO : PE;
  const double *uvA = seed->flag ? uvE[0] : uvO, *uvB = seed->flag ? uvO : uvE[0];
  AG_SNODE *nA = seed->flag ? patch[0] : seed->link->partner->corner;
  AG_SNODE *nB = seed->flag ? seed->link->partner->corner : patch[0];
  int fa[4], fb[4];
  const int pa = ag_srf_pole_sides(work->srfA, uvA, fa);
  const int pb = ag_srf_pole_sides(work->srfB, uvB, fb);
  AG_SSX_AT atA, atB;
  ag_ssx_at_point(work->srfA, nA, uvA, pa, fa, &atA);
  ag_ssx_at_point(work->srfB, nB, uvB, pb, fb, &atB);
  const int kind = pa && pb ? 1 : seed->kind;
  int n = 0;
  for (int i = 0; i < atA.n; i++)
    for (int j = 0; j < atB.n; j++) {
      AG_SBX_PAIR *pair = ag_sbx_pair_find(work, atA.node[i], atB.node[j], nullptr);
      if (!pair || !ag_ssx_bld_pnode(work, id, PA, PB, atA.uv[i], atB.uv[j], atA.corner[i],
                                     atA.side[i], atB.corner[j], atB.side[j], kind, pair))
        return -1;
      n++;
    }
  return n;
}

/* The pair of a seed's leaf and link partner (A's patch first). */
static AG_SBX_PAIR *ag_ssx_seed_pair(AG_SSX_WORK *work, int flag, AG_SBX_NODE *L,
                                     AG_SBX_LINK *l) {
  return flag ? ag_sbx_pair_find(work, L->corner, l->partner->corner, nullptr)
              : ag_sbx_pair_find(work, l->partner->corner, L->corner, nullptr);
}

void ag_ssx_bnd_pts(AG_SSX_WORK *work, int *counter, int flag, int side, int kind,
                    AG_SBX_PAIR *pair, AG_SBX_NODE *leaf, AG_SBX_LINK *link, int *status) {
  AG_CSXD *ring = link->xres[side], *x = ring;
  if (x) do {
      AG_SSX_SEED seed = {flag, leaf, link, side, x, kind};
      double d = 0;
      // Any point already there, of whatever kind, is this one: a pole of
      // B on a side of A is met first from A's side (a knot-line kind) and
      // again from B's collapsed side (a lower kind); two ids for one
      // point leave the curve through it with no side to run along.
      if (x->dist < AG_XSS_TOL && ag_ssx_xing_kind(work, &seed) == kind &&
          !(ag_ssx_pnode_near(pair->bpts, AG_SSX_KIND_ANY, x, &d) && d < AG_XSS_TOL) &&
          !(ag_ssx_contact_near(pair->contacts, x, &d) && d < AG_SSX_CONTACT_NEAR)) {
        if (ag_ssx_bld_bnd_pt(work, &seed, ++*counter) < 0) {
          *status = AG_SSX_NO_MEMORY;
          return;
        }
      }
      x = x->next;
    } while (x && x != ring);
}

/* Codes of every end of the ring with the id raised to +-2. */
static void ag_ssx_ends_to_bnd(AG_SSX_END *ring, int id) {
  AG_SSX_END *e = ring;
  if (e) do {
      if (e->id == id) e->code = e->code < 0 ? -2 : 2;
      e = e->next;
    } while (e && e != ring);
}

/* The ends of a refined special crossing b: a pair of opposite ends. */
static void ag_ssx_special_ends(AG_SSX_WORK *work, AG_SBX_PAIR *pair, const AG_SSX_SEED *seed,
                                AG_SSX_PNODE *b, int *status) {
  AG_SURFACE *A = work->srfA, *B = work->srfB;
  double uvA[2], uvB[2], PA[3], PB[3], d = 0;
  int ok = 0;
  for (int start = 0; start < 3 && !ok; start++) {
    ag_v_copy(b->uvA, uvA, 2);
    ag_v_copy(start == 2 ? b->uvA : b->uvB, uvB, 2);
    ag_v_copy(start == 2 ? b->PB : b->PA, PA, 3);
    ag_v_copy(start == 1 ? b->PA : b->PB, PB, 3);
    ok = ag_ssx_refine(A, B, uvA, uvB, PA, PB, &d) >= 1 && d < AG_XSS_TOL;
  }
  if (!ok) return;
  ag_find_srf_span(uvA[0], uvA[1], A);
  ag_find_srf_span(uvB[0], uvB[1], B);
  AG_SSX_END *e = ag_ssx_end_make(A, B, A->node, B->node, -1, -1, nullptr, uvA, uvB, pair, b->id,
                                  status);
  if (!e) return;
  AG_SSX_END *r = ag_ssx_end_copy(e);
  if (!r) {
    ag_mem_free(&e);
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  // The copy is the same point seen from the pair behind it: the curve
  // arrives there along the same tangent.
  const int m = ag_ssx_seed_on_bnd(work, seed) ? 2 : 1;
  e->code = -m;
  r->code = m;
  ag_sbx_ring_add(&work->ends, e);
  ag_sbx_ring_add(&work->ends, r);
}

void ag_ssx_trace_start(AG_SSX_WORK *work, AG_SBX_PAIR *pair, const AG_SSX_SEED *seed,
                        int *counter, int *status) {
  const AG_CSXD *x = seed->x;
  double d = 0;
  if (fabs(x->dist) > AG_SSX_TRACE_DIST) return;
  if (ag_ssx_contact_near(pair->contacts, x, &d) && d < AG_SSX_CONTACT_NEAR) return;
  AG_SSX_PNODE *b = ag_ssx_pnode_near(pair->bpts, 5, x, &d);
  AG_SURFACE *A = work->srfA, *B = work->srfB;
  if (b && d < AG_XSS_TOL) {
    if (ag_ssx_end_has_id(work->ends, b->id)) {
      if (ag_ssx_seed_on_bnd(work, seed) && !b->poleA && !b->poleB)
        ag_ssx_ends_to_bnd(work->ends, b->id);
      return;
    }
    AG_SSX_END *r = nullptr;
    if (b->poleA && b->poleB) {
      r = ag_ssx_pole_ends(A, B, b->sideA, b->sideB, b->id, status);
    } else if (b->poleA || b->poleB) {
      // One pole: its branches once for each patch of the other surface
      // holding the point.
      AG_SURFACE *pole = b->poleA ? A : B, *other = b->poleA ? B : A;
      const double *uvo = b->poleA ? b->uvB : b->uvA;
      const int side = b->poleA ? b->sideA : b->sideB;
      ag_find_srf_span(uvo[0], uvo[1], other);
      double u4[4][2];
      AG_SNODE *n4[4];
      const int k = ag_ssx_pt_patches(other, other->node, uvo, u4, n4);
      for (int i = 0; i < k && !*status; i++) {
        AG_SSX_END *e = ag_ssx_pole_end1(pole, other, b->poleA, side, n4[i], u4[i], b->id, r,
                                         status);
        if (e) ag_sbx_ring_add(&r, e);
      }
    } else {
      ag_ssx_special_ends(work, pair, seed, b, status);
      return;
    }
    if (r) ag_sbx_ring_add(&work->ends, r);
    return;
  }
  // An ordinary crossing: one end in each pair whose patches hold it.
  const int id = ++*counter;
  AG_SNODE *patch[2];
  double PE[3], PO[3], uvE[2][2], uvO[2];
  int sides[2];
  const int n = ag_ssx_seed_eval(work, seed, patch, PE, PO, uvE, uvO, sides);
  AG_SNODE *other = seed->link->partner->corner;
  for (int i = 0; i < n && !*status; i++) {
    AG_SNODE *nA = seed->flag ? patch[i] : other, *nB = seed->flag ? other : patch[i];
    const double *uvA = seed->flag ? uvE[i] : uvO, *uvB = seed->flag ? uvO : uvE[i];
    AG_SBX_PAIR *p = ag_sbx_pair_find(work, nA, nB, nullptr);
    if (!p) {
      *status = AG_SSX_NO_MEMORY;
      return;
    }
    AG_SSX_END *e = ag_ssx_end_make(A, B, nA, nB, seed->flag, sides[i], x, uvA, uvB, p, id, status);
    if (!e) continue;
    AG_SSX_SEED here = *seed;
    here.side = sides[i];
    AG_SBX_NODE *leaf = ag_sbx_find_leaf(seed->flag ? work->treeA : work->treeB, patch[i], nullptr);
    if (leaf) here.leaf = leaf;
    e->code = ag_ssx_end_code_bnd(work, &here, e->code);
    ag_ssx_end_add(e, p);
  }
}

void ag_ssx_step3(AG_SSX_WORK *work, double tol, int *counter, int *status) {
  (void)tol;
  if (!work || !counter || !status || *status) return;
  for (int flag = 1; flag >= 0; flag--)
    for (AG_SBX_NODE *L = ag_sbx_first_leaf(flag ? work->treeA : work->treeB); L;
         L = ag_sbx_next_leaf(L))
      for (AG_SBX_LINK *l = L->links; l; l = l->next) {
        AG_SBX_PAIR *pair = nullptr;
        for (int s = 0; s < 4; s++) {
          if (!l->xres[s]) continue;
          if (!pair && !(pair = ag_ssx_seed_pair(work, flag, L, l))) {
            *status = AG_SSX_NO_MEMORY;
            return;
          }
          for (int k = 1; k <= 5; k++) {
            ag_ssx_bnd_pts(work, counter, flag, s, k, pair, L, l, status);
            if (*status) return;
          }
        }
      }
  for (int flag = 1; flag >= 0; flag--)
    for (AG_SBX_NODE *L = ag_sbx_first_leaf(flag ? work->treeA : work->treeB); L;
         L = ag_sbx_next_leaf(L))
      for (AG_SBX_LINK *l = L->links; l; l = l->next)
        for (int s = 0; s < 4; s++) {
          AG_CSXD *ring = l->xres[s], *x = ring;
          if (!x) continue;
          AG_SBX_PAIR *pair = ag_ssx_seed_pair(work, flag, L, l);
          if (!pair) {
            *status = AG_SSX_NO_MEMORY;
            return;
          }
          do {
            if (x->md_C_to_su && x->md_C_to_sv && x->md_S_to_C) {
              AG_SSX_SEED seed = {flag, L, l, s, x, 0};
              ag_ssx_trace_start(work, pair, &seed, counter, status);
              if (*status) return;
            }
            x = x->next;
          } while (x != ring);
        }
}
