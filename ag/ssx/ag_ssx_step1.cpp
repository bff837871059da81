/* ag_ssx_step1.cpp: the first surface/surface step: every side edge a
 * leaf owns against each partner patch, with the events on shared grid
 * entities (corners on patches and on edges, edge/edge crossings) computed
 * once through the boundary-event cache and handed to every edge/patch
 * intersection that meets them, so that neighbouring pairs agree on the
 * same points.  The cache is in ag_ssx_xcache.cpp. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag_ssx_xcache.h"
#include "ag_xcs_sub.h"

AG_SSX_S1_STATS ag_ssx_s1_stats;

/* The progress owner of the step's ticks. */
#define AG_SSX_STEP1_TICK 904

static_assert(sizeof(AG_PT_CRV_HIT) == sizeof(AG_BIPLY_HINT),
              "a point-on-edge result is handed over whole as a patch search hint");

/* One pass: L's leaves (surface srfL) against their partners M (srfM);
 * pass 0 is A's sides against B's patches. */
struct AG_SSX_S1_PASS {
  AG_SSX_WORK *work;
  AG_SSX_XCACHE *cache;
  double tol, t1;
  int pass;
  AG_SURFACE *srfL, *srfM;
};

/* The cache record of an entity of srfL (key l) and one of srfM (key m). */
static AG_SSX_XREC *ag_ssx_s1_rec(const AG_SSX_S1_PASS *p, const AG_SSX_XKEY *l,
                                  const AG_SSX_XKEY *m, int make) {
  return p->pass == 0 ? ag_ssx_xcache_rec(p->cache, l, m, make)
                      : ag_ssx_xcache_rec(p->cache, m, l, make);
}

int ag_ssx_simple_case(AG_SPLINE *edge, AG_SURFACE *patch) {
  if (!edge || !patch || ag_bs_has_eval(edge)) return 0;
  const int type = ag_srf_type(patch);
  if (type == AG_SRF_PLANE || type == AG_SRF_PLNQUAD) return 1;
  return type >= AG_SRF_CYLINDER && type <= AG_SRF_TORUS && edge->m < 3;
}

int ag_ssx_edge_ctype(AG_SPLINE *edge, int stype, int s) {
  if (!edge || ag_bs_has_eval(edge)) return 0;
  if (edge->m == 1 && edge->rat == 0) return AG_LINE;
  if (stype >= AG_SRF_CYLINDER && stype <= AG_SRF_TORUS) return AG_CIRCLE;
  if (stype == AG_SRF_REV && edge->rat != 0 && edge->m == 2 && (s == 1 || s == 3))
    return AG_CIRCLE;
  return 0;
}

/* The corners at the start and end of side s's edge curve. */
static int ag_ssx_edge_start(int s) { return s < 2 ? s : (s + 1) % 4; }
static int ag_ssx_edge_end(int s) { return s < 2 ? s + 1 : s; }

/* ------------------------------------------------------------------------
 * Screens
 * ------------------------------------------------------------------------ */
/* The edge's box near the other box and its capsule near the patch's
 * bound (edge near patch). */
static int ag_ssx_edge_near_patch(AG_PLY_DAT *edge, AG_SBX_NODE *M, double t1, int *status) {
  AG_SPLINE *bez = ag_ply_dat_bs(edge);
  AG_MMBOX *eb = bez ? ag_bs_box_calc(bez) : nullptr;
  if (!eb || !M->box) return 0;
  if (!ag_box_overlap_tol(eb, M->box, t1, 3)) return 0;
  int st = 0;
  AG_SSX_TNODE *root = ag_ply_dat_poly(edge, &st);
  AG_PTREE *tree = st ? nullptr : ag_bsrep_eval(M->patch, &st);
  if (st || !root || !tree) {
    *status = st ? st : 1;
    return 0;
  }
  return ag_patch_dist(root->capsule, tree->bound) < t1;
}

/* Both edges' boxes overlap and their capsules come within t1 (edge near
 * edge). */
static int ag_ssx_edge_near_edge(AG_PLY_DAT *a, AG_PLY_DAT *b, double t1, int *status) {
  AG_SPLINE *ba = ag_ply_dat_bs(a), *bb = ag_ply_dat_bs(b);
  AG_MMBOX *xa = ba ? ag_bs_box_calc(ba) : nullptr, *xb = bb ? ag_bs_box_calc(bb) : nullptr;
  if (!xa || !xb || !ag_box_overlap_tol(xa, xb, t1, 3)) return 0;
  int st = 0;
  AG_SSX_TNODE *ra = ag_ply_dat_poly(a, &st);
  AG_SSX_TNODE *rb = st ? nullptr : ag_ply_dat_poly(b, &st);
  if (st || !ra || !rb) {
    *status = st ? st : 1;
    return 0;
  }
  return ag_ssx_capsule_gap(ra->capsule, rb->capsule, 3) < t1;
}

/* The point within t1 of M's patch box and of its bound (point near
 * patch). */
static int ag_ssx_pt_near_patch(const double *P, AG_SBX_NODE *M, double t1, int *status) {
  if (!M->box || ag_box_pt_dist2(M->box, P, 3) > t1 * t1) return 0;
  int st = 0;
  AG_PTREE *tree = ag_bsrep_eval(M->patch, &st);
  if (st || !tree) {
    *status = st ? st : 1;
    return 0;
  }
  double at[2];
  return ag_patch_pt_near(tree->bound, P, t1, at);
}

/* The point within tol of the edge's box and inside its capsule grown by
 * tol (point near edge). */
static int ag_ssx_pt_near_edge(const double *P, AG_PLY_DAT *edge, double tol, int *status) {
  AG_SPLINE *bez = ag_ply_dat_bs(edge);
  AG_MMBOX *eb = bez ? ag_bs_box_calc(bez) : nullptr;
  if (!eb || ag_box_pt_dist2(eb, P, 3) > tol * tol) return 0;
  int st = 0;
  AG_SSX_TNODE *root = ag_ply_dat_poly(edge, &st);
  if (st || !root) {
    *status = st ? st : 1;
    return 0;
  }
  return ag_ssx_capsule_has_pt(root->capsule, P, tol, 3);
}

/* ------------------------------------------------------------------------
 * Events
 * ------------------------------------------------------------------------ */
/* Corner c of leaf X on side k's edge of leaf Y (X of srfL when x_is_l is
 * set, else of srfM): the cached point-on-edge result, or null. */
static const AG_PT_CRV_HIT *ag_ssx_corner_on_edge(const AG_SSX_S1_PASS *p, AG_SBX_NODE *X,
                                                  int c, int x_is_l, AG_SBX_NODE *Y, int k,
                                                  int *status) {
  ag_ssx_s1_stats.requested[1]++;
  AG_PLY_DAT *edge = Y->edge[k];
  if (!edge || !X->cp[c]) return nullptr;
  const double *P = X->cp[c];
  if (!ag_ssx_pt_near_edge(P, edge, p->tol, status)) return nullptr;
  AG_SURFACE *sx = x_is_l ? p->srfL : p->srfM, *sy = x_is_l ? p->srfM : p->srfL;
  AG_SSX_XKEY kc, ke;
  ag_ssx_corner_key(sx, X->corner, c, &kc);
  ag_ssx_side_key(sy, Y->corner, k, &ke);
  // The corner is of A when it lies on the pass's own surface in A's pass.
  const int corner_of_a = (p->pass == 0) == (x_is_l != 0);
  const int slot = (corner_of_a ? 0 : 2) + k % 2;
  const int flag = (corner_of_a ? AG_SSX_XF_CA_ON_EB : AG_SSX_XF_CB_ON_EA) << (k % 2);
  const AG_SSX_XKEY *kl = x_is_l ? &kc : &ke, *km = x_is_l ? &ke : &kc;
  AG_SSX_XREC *rec = ag_ssx_s1_rec(p, kl, km, 0);
  if (rec && (rec->flags & flag)) return rec->on_edge[slot];
  ag_ssx_s1_stats.computed[1]++;
  AG_PT_CRV_HIT hit;
  memset(&hit, 0, sizeof(hit));
  AG_SPLINE *bez = ag_ply_dat_bs(edge);
  if (bez && ag_pt_crv_ep(P, bez, p->tol + AG_XSS_TOL, &hit) &&
      ((hit.end_found && hit.end_d < p->tol) || (hit.foot_found && hit.foot_d < p->tol))) {
    rec = ag_ssx_s1_rec(p, kl, km, 1);
    AG_PT_CRV_HIT *copy = rec ? (AG_PT_CRV_HIT *)ag_mem_alloc(sizeof(hit)) : nullptr;
    if (!copy) {
      *status = AG_SSX_NO_MEMORY;
      return nullptr;
    }
    *copy = hit;
    ag_mem_free(&rec->on_edge[slot]);
    rec->on_edge[slot] = copy;
    rec->flags |= flag;
    return copy;
  }
  if (rec) rec->flags |= flag;
  return nullptr;
}

/* The point P on the analytic patch: the foot on the surface, else the
 * nearer of the knot-line hits. */
static int ag_ssx_pt_on_analytic(const double *P, AG_SURFACE *patch, double tol,
                                 AG_SSX_XPT *out, int *status) {
  AG_SRF_PT_REC r;
  double uv[2] = {0, 0};
  int st = 0;
  const int on = ag_pt_on_srf_rec(P, patch, tol, uv, &r, &st);
  if (st) *status = st;
  if (!on || st) return 0;
  if (r.on_srf && fabs(r.dist) < tol) {
    out->uv[0] = r.u;
    out->uv[1] = r.v;
    memcpy(out->P, r.foot, sizeof(out->P));
    out->dist = fabs(r.dist);
    return 1;
  }
  for (int d = 0; d < 2; d++) {
    const AG_PT_CRV_HIT &h = d == 0 ? r.u_hit : r.v_hit;
    if (!(d == 0 ? r.on_u_line : r.on_v_line)) continue;
    const int foot = h.foot_found && (!h.end_found || h.foot_d <= h.end_d);
    const double dist = foot ? h.foot_d : h.end_d, t = foot ? h.foot_t : h.end_t;
    if (!(foot || h.end_found) || dist >= tol) continue;
    out->uv[0] = d == 0 ? r.u_knot : t;
    out->uv[1] = d == 0 ? t : r.v_knot;
    memcpy(out->P, foot ? h.foot_P : h.end_P, sizeof(out->P));
    out->dist = dist;
    return 1;
  }
  return 0;
}

/* Corner c of L on M's patch: the cached point-on-patch result, or
 * null. */
static const AG_SSX_XPT *ag_ssx_corner_on_patch(const AG_SSX_S1_PASS *p, AG_SBX_NODE *L,
                                                int c, AG_SBX_NODE *M, int *status) {
  ag_ssx_s1_stats.requested[0]++;
  AG_SSX_XKEY kc, kp;
  ag_ssx_corner_key(p->srfL, L->corner, c, &kc);
  ag_ssx_patch_key(M->corner, &kp);
  const int slot = p->pass, flag = p->pass == 0 ? AG_SSX_XF_CA_ON_PB : AG_SSX_XF_CB_ON_PA;
  AG_SSX_XREC *rec = ag_ssx_s1_rec(p, &kc, &kp, 0);
  if (rec && (rec->flags & flag)) return rec->on_patch[slot];
  ag_ssx_s1_stats.computed[0]++;
  const double *P = L->cp[c];
  AG_SURFACE *patch = ag_bsrep_first(M->patch);
  if (!P || !patch) {
    *status = 1;
    return nullptr;
  }
  AG_SSX_XPT res;
  memset(&res, 0, sizeof(res));
  int found = 0;
  const int type = ag_srf_type(patch);
  if (type == AG_SRF_PLANE || type == AG_SRF_PLNQUAD ||
      (type >= AG_SRF_CYLINDER && type <= AG_SRF_TORUS)) {
    found = ag_ssx_pt_on_analytic(P, patch, p->tol, &res, status);
  } else {
    AG_BIPLY_HINT hint[4];
    const AG_BIPLY_HINT *use[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < 4 && !*status; k++) {
      const AG_PT_CRV_HIT *h = ag_ssx_corner_on_edge(p, L, c, 1, M, k, status);
      if (!h) continue;
      memcpy(&hint[k], h, sizeof(hint[k]));
      use[k] = &hint[k];
    }
    if (*status) return nullptr;
    AG_BIPLY_PT out;
    memset(&out, 0, sizeof(out));
    int st = 0;
    ag_pt_biply_find(P, M->patch, p->tol, use[0], use[1], use[2], use[3], &out, &st);
    if (st) *status = st;
    if (!st && out.found && fabs(out.distance) < p->tol) {
      memcpy(res.uv, out.uv, sizeof(res.uv));
      memcpy(res.P, out.point, sizeof(res.P));
      res.dist = fabs(out.distance);
      found = 1;
    }
  }
  if (*status) return nullptr;
  if (found) {
    rec = ag_ssx_s1_rec(p, &kc, &kp, 1);
    AG_SSX_XPT *copy = rec ? (AG_SSX_XPT *)ag_mem_alloc(sizeof(res)) : nullptr;
    if (!copy) {
      *status = AG_SSX_NO_MEMORY;
      return nullptr;
    }
    *copy = res;
    ag_mem_free(&rec->on_patch[slot]);
    rec->on_patch[slot] = copy;
    rec->flags |= flag;
    return copy;
  }
  // The corner/edge events above may have made the record meanwhile.
  if ((rec = ag_ssx_s1_rec(p, &kc, &kp, 0))) rec->flags |= flag;
  return nullptr;
}

/* 1 when the patch across M's side k comes before M in L's partner list:
 * that pair settled the crossing of these two geometric edges already. */
static int ag_ssx_settled_before(const AG_SSX_S1_PASS *p, AG_SBX_NODE *L, AG_SBX_NODE *M,
                                 int k) {
  AG_SNODE *nbr = nullptr;
  int opp = 0;
  if (!ag_sbx_side_nbr(p->srfM, M->corner, k, &nbr, &opp)) return 0;
  for (AG_SBX_LINK *l = L->links; l && l->partner != M; l = l->next)
    if (l->partner->corner == nbr) return 1;
  return 0;
}

/* Swaps the roles of the two curves in every record of the ring. */
static void ag_ssx_ccxd_swap(AG_CCXD *ring) {
  AG_CCXD *r = ring;
  if (r) do {
      double t = r->s;
      r->s = r->t;
      r->t = t;
      double X[3];
      memcpy(X, r->A, sizeof(X));
      memcpy(r->A, r->B, sizeof(X));
      memcpy(r->B, X, sizeof(X));
      int i = r->at_s_knot;
      r->at_s_knot = r->at_t_knot;
      r->at_t_knot = i;
      i = r->md_A_to_B;
      r->md_A_to_B = r->md_B_to_A;
      r->md_B_to_A = i;
      r = r->next;
    } while (r && r != ring);
}

/* A's pass: the crossings of L's side s (of A) with M's side k (of B). */
static AG_CCXD *ag_ssx_edge_edge(const AG_SSX_S1_PASS *p, AG_SBX_NODE *L, int s, AG_SBX_NODE *M,
                                 int k, int *status) {
  ag_ssx_s1_stats.requested[2]++;
  const int dA = s % 2, dB = k % 2, slot = 2 * dA + dB, flag = AG_SSX_XF_EE_A << slot;
  AG_SSX_XKEY ka, kb;
  ag_ssx_side_key(p->srfL, L->corner, s, &ka);
  ag_ssx_side_key(p->srfM, M->corner, k, &kb);
  if (ag_ssx_settled_before(p, L, M, k)) {
    AG_SSX_XREC *rec = ag_ssx_xcache_rec(p->cache, &ka, &kb, 0);
    if (!rec) return nullptr;
    if (rec->flags & flag) return rec->xx[slot];
    rec->flags |= flag;
    ag_free_ring(&rec->xx[slot]);
    return nullptr;
  }
  ag_ssx_s1_stats.computed[2]++;
  AG_SPLINE *ea = ag_ply_dat_bs(L->edge[s]), *eb = ag_ply_dat_bs(M->edge[k]);
  if (!ea || !eb) {
    *status = 1;
    return nullptr;
  }
  const AG_PT_CRV_HIT *h[4] = {
      ag_ssx_corner_on_edge(p, L, ag_ssx_edge_start(s), 1, M, k, status),
      *status ? nullptr : ag_ssx_corner_on_edge(p, L, ag_ssx_edge_end(s), 1, M, k, status),
      *status ? nullptr : ag_ssx_corner_on_edge(p, M, ag_ssx_edge_start(k), 0, L, s, status),
      *status ? nullptr : ag_ssx_corner_on_edge(p, M, ag_ssx_edge_end(k), 0, L, s, status)};
  if (*status) return nullptr;
  // The hints speed the line and conic shortcuts; the edges keep their
  // Bezier type for the curve/surface stage after the solve.
  const int ca = ea->ctype, cb = eb->ctype;
  const int ha = ag_ssx_edge_ctype(ea, ag_srf_type(p->srfL), s);
  const int hb = ag_ssx_edge_ctype(eb, ag_srf_type(p->srfM), k);
  if (ha) ea->ctype = ha;
  if (hb) eb->ctype = hb;
  AG_PLY2_PAIR pair = {p->t1, L->edge[s], M->edge[k], nullptr};
  int st = 0;
  const int ends = ag_ply2_ends(&pair, &st);
  if (!st && ends != 1) {
    int same = 0;
    if (ends == -1 && !ag_bs_has_eval(ea) && !ag_bs_has_eval(eb)) same = ag_ply2_same(&pair, &st);
    if (!st && !same)
      ag_ply2_eps(&pair, const_cast<AG_PT_CRV_HIT *>(h[0]), const_cast<AG_PT_CRV_HIT *>(h[1]),
                  const_cast<AG_PT_CRV_HIT *>(h[2]), const_cast<AG_PT_CRV_HIT *>(h[3]), &st);
  }
  ea->ctype = ca;
  eb->ctype = cb;
  if (st) {
    ag_free_ring(&pair.ring);
    *status = st;
    return nullptr;
  }
  if (!pair.ring) return nullptr;
  AG_SSX_XREC *rec = ag_ssx_xcache_rec(p->cache, &ka, &kb, 1);
  if (!rec) {
    ag_free_ring(&pair.ring);
    *status = AG_SSX_NO_MEMORY;
    return nullptr;
  }
  ag_free_ring(&rec->xx[slot]);
  rec->xx[slot] = pair.ring;
  rec->flags |= flag;
  return pair.ring;
}

/* B's pass: the crossings of L's side k (of B) with M's side s (of A),
 * taken over from A's pass with the two sides' data swapped. */
static AG_CCXD *ag_ssx_edge_edge_b(const AG_SSX_S1_PASS *p, AG_SBX_NODE *L, int k,
                                   AG_SBX_NODE *M, int s) {
  ag_ssx_s1_stats.requested[2]++;
  AG_SSX_XKEY ka, kb;
  ag_ssx_side_key(p->srfM, M->corner, s, &ka);
  ag_ssx_side_key(p->srfL, L->corner, k, &kb);
  AG_SSX_XREC *rec = ag_ssx_xcache_rec(p->cache, &ka, &kb, 0);
  if (!rec) return nullptr;
  const int dA = s % 2, dB = k % 2;
  const int bslot = 4 + dA + 2 * dB, bflag = AG_SSX_XF_EE_B << (dA + 2 * dB);
  if (rec->flags & bflag) return rec->xx[bslot];
  rec->flags |= bflag;
  const int aslot = 2 * dA + dB;
  ag_free_ring(&rec->xx[bslot]);
  if (rec->flags & (AG_SSX_XF_EE_A << aslot)) {
    rec->xx[bslot] = rec->xx[aslot];
    rec->xx[aslot] = nullptr;
    ag_ssx_ccxd_swap(rec->xx[bslot]);
  }
  return rec->xx[bslot];
}

/* ------------------------------------------------------------------------
 * Passes
 * ------------------------------------------------------------------------ */
/* L's side s against the partner of link: the side's crossing ring. */
static void ag_ssx_s1_side(const AG_SSX_S1_PASS *p, AG_SBX_NODE *L, int s, AG_SBX_LINK *link,
                           int *status) {
  AG_SBX_NODE *M = link->partner;
  AG_PLY_DAT *edge = L->edge[s];
  if (!ag_ssx_edge_near_patch(edge, M, p->t1, status)) return;
  AG_CCXD *cr[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int k = 0; k < 4 && !*status; k++) {
    if (!M->edge[k] || !ag_ssx_edge_near_edge(edge, M->edge[k], p->t1, status)) continue;
    cr[k] = p->pass == 0 ? ag_ssx_edge_edge(p, L, s, M, k, status)
                         : ag_ssx_edge_edge_b(p, L, s, M, k);
  }
  const AG_SSX_XPT *ev[2] = {nullptr, nullptr};
  const int corner[2] = {ag_ssx_edge_start(s), ag_ssx_edge_end(s)};
  for (int e = 0; e < 2 && !*status; e++) {
    const double *P = L->cp[corner[e]];
    if (P && ag_ssx_pt_near_patch(P, M, p->t1, status) && !*status)
      ev[e] = ag_ssx_corner_on_patch(p, L, corner[e], M, status);
  }
  if (*status) return;
  ag_ssx_s1_stats.leaf_calls++;
  AG_CSX_LEAF leaf = {p->t1, edge, M->patch, nullptr};
  const int simple = ag_ssx_simple_case(ag_ply_dat_bs(edge), ag_bsrep_first(M->patch));
  ag_csxd_leaf_pts(&leaf, ev[0] ? ev[0]->uv : nullptr, ev[1] ? ev[1]->uv : nullptr, cr, simple,
                   status);
  AG_CSXD *r = leaf.ring;
  if (r) do {
      r->dist = ag_v_dist(r->C, r->S, 3);
      r = r->next;
    } while (r && r != leaf.ring);
  ag_csxd_free_ring(&link->xres[s]);
  link->xres[s] = leaf.ring;
}

static void ag_ssx_s1_pass(const AG_SSX_S1_PASS *p, AG_SBX_NODE *tree, int *status) {
  for (AG_SBX_NODE *L = ag_sbx_first_leaf(tree); L; L = ag_sbx_next_leaf(L)) {
    AG_SURFACE *lp = L->patch ? ag_bsrep_first(L->patch) : nullptr;
    if (!lp || !ag_srf_box_ovlp(lp, p->srfM, p->t1)) continue;
    if (!ag_tick(AG_SSX_STEP1_TICK)) {
      *status = -1;
      return;
    }
    for (AG_SBX_LINK *link = L->links; link; link = link->next) {
      AG_SBX_NODE *M = link->partner;
      AG_SURFACE *mp = M && M->patch ? ag_bsrep_first(M->patch) : nullptr;
      if (!mp || !ag_srf_box_ovlp(mp, lp, p->t1)) continue;
      for (int s = 0; s < 4; s++) {
        if (!L->edge[s] || L->own[s] != 1) continue;
        ag_ssx_s1_side(p, L, s, link, status);
        if (*status) return;
      }
    }
  }
}

void ag_ssx_step1(AG_SSX_WORK *work, double tol, int *status) {
  if (!work || !status || *status) return;
  ag_xss_free_stack(&work->xcache);
  if (!(work->xcache = ag_ssx_xcache_new())) {
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  if (!ag_sbx_first_leaf(work->treeA)) return;
  AG_SSX_S1_PASS p = {work, work->xcache, tol, tol + AG_XSS_TOL, 0, work->srfA, work->srfB};
  ag_ssx_s1_pass(&p, work->treeA, status);
  if (*status) return;
  p.pass = 1;
  p.srfL = work->srfB;
  p.srfM = work->srfA;
  ag_ssx_s1_pass(&p, work->treeB, status);
}
