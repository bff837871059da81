/* ag_xss_entry.cpp: the surface/surface intersection entry and its general
 * driver: trivial rejections, the closed forms, coplanar planar pairs, then
 * the subdivision and the four steps on one work record, the curve builder,
 * the boundary touching points and the hand-over of curves and points to
 * the caller's result header, whose curve lists are regrouped into runs. */
#include <math.h>

#include "ag/ag.h"
#include "ag_sbx_grid.h"

#include <chrono>
#include <vector>

/* Curves meeting at a point continue each other when their tangents agree
 * this well (a turn at a branch point is far larger). */
#define AG_XSS_RUN_COS 0.9

/* Adds the time since the last mark to a stage of the engine's counters. */
struct AG_SSX_CLOCK {
  std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  void mark(int stage) {
    const std::chrono::steady_clock::time_point n = std::chrono::steady_clock::now();
    ag_ssx_stats.stage[stage] += std::chrono::duration<double>(n - t).count();
    t = n;
  }
};

/* ------------------------------------------------------------------------
 * Set-up and hand-over
 * ------------------------------------------------------------------------ */
void ag_xss_setup(AG_XSS_3D_HEADER *xh, double tol, AG_SSX_WORK *work, AG_XSS_HEADER *xsh) {
  *work = AG_SSX_WORK{};
  work->srfA = xh->srfA;
  work->srfB = xh->srfB;
  work->tol = tol;
  work->ftol = xh->ftol;
  xsh->srfA = xh->srfA;
  xsh->srfB = xh->srfB;
  xsh->eps = tol;
  xsh->ftol = xh->ftol;
  xsh->pseg0 = nullptr;
  xsh->cseg0 = nullptr;
  xsh->refpt0 = nullptr;
}

/* Appends crv to *list, making the list when missing: 0; -1 when the list
 * or its node cannot be allocated (the curve is then still the
 * caller's). */
static int ag_xss_list_take(AG_CRVS_LIST **list, AG_CURVE *crv) {
  if (!*list) {
    *list = ag_bld_crvl(crv);
    return *list ? 0 : -1;
  }
  return ag_crvl_add(*list, crv);
}

int ag_xss_out_crvs(AG_XSS_3D_HEADER *xh, AG_XSS_HEADER *xsh, int copy) {
  if (!xh || !xsh) return 0;
  int err = 0;
  AG_XSS_CSEG *c = xsh->cseg0;
  if (c) do {
      if (c->crv) {
        const int ov = abs(c->lhsA) == 10 || abs(c->rhsA) == 10 || abs(c->lhsB) == 10 ||
                       abs(c->rhsB) == 10;
        AG_CURVE *crv = copy ? ag_crv_copy(c->crv, nullptr) : c->crv;
        if (!crv || ag_xss_list_take(ov ? &xh->x_crvs_ov : &xh->x_crvs, crv) != 0) {
          if (copy) ag_ob_delete_as(&crv);
          err = -1;
        } else if (!copy) {
          c->crv = nullptr;
        }
      }
      c = c->next;
    } while (c && c != xsh->cseg0 && !err);
  if (err) return err;
  int n = 0;
  AG_XSS_REFPT *r = xsh->refpt0;
  if (r) do {
      n++;
      r = r->next;
    } while (r && r != xsh->refpt0);
  if (n == 0) return 0;
  AG_CP_LIST *pts = ag_bld_cpl(nullptr, nullptr, n, 3);
  if (!pts) return -1;
  r = xsh->refpt0;
  for (AG_CPOINT *p = pts->cp1; p && r; p = p->next, r = r->next) {
    for (int i = 0; i < 3; i++) p->P[i] = r->Va[i];
    if (p == pts->cpn) break;
  }
  if (xh->x_pts) ag_ob_delete_as(&xh->x_pts);
  xh->x_pts = pts;
  return 0;
}

/* ------------------------------------------------------------------------
 * Boundary touching points
 * ------------------------------------------------------------------------ */
int ag_sbx_on_open_bnd(const AG_SURFACE *srf, const AG_SNODE *corner) {
  if (!srf || !corner) return 0;
  if (srf->formu >= 1 && srf->formv >= 1) return 0;
  const double b[4] = {*corner->u, ag_sbx_hi(corner, 1), *corner->v, ag_sbx_hi(corner, 0)};
  if (b[2] == ag_sbx_first(srf, 0) && srf->polev % 2 == 0 && srf->formv == 0) return 1;
  if (b[1] == ag_sbx_last(srf, 1) && srf->poleu < 2 && srf->formu == 0) return 1;
  if (b[3] == ag_sbx_last(srf, 0) && srf->polev < 2 && srf->formv == 0) return 1;
  if (b[0] == ag_sbx_first(srf, 1) && srf->poleu % 2 == 0 && srf->formu == 0) return 1;
  return 0;
}

/* 1 when side s of the patch at corner lies on the surface's boundary in
 * an open direction. */
static int ag_sbx_side_open_bnd(const AG_SURFACE *srf, const AG_SNODE *corner, int s) {
  switch (s) {
    case 0: return srf->formv == 0 && *corner->v == ag_sbx_first(srf, 0);
    case 1: return srf->formu == 0 && ag_sbx_hi(corner, 1) == ag_sbx_last(srf, 1);
    case 2: return srf->formv == 0 && ag_sbx_hi(corner, 0) == ag_sbx_last(srf, 0);
    case 3: return srf->formu == 0 && *corner->u == ag_sbx_first(srf, 1);
    default: return 0;
  }
}

int ag_sbx_pt_on_open_bnd(const AG_SURFACE *srf, const AG_SNODE *corner, int open, int c, int s,
                          int pole) {
  if (!open || !srf || !corner) return 0;
  if (pole) {
    if (s < 0) return 0;
    for (int k = 1; k <= 3; k += 2) {
      const int side = (s + k) % 4;
      if ((side % 2 == 0 && srf->formv == 0) || (side % 2 == 1 && srf->formu == 0)) return 1;
    }
    return 0;
  }
  if (s >= 0) return ag_sbx_side_open_bnd(srf, corner, s);
  if (c >= 0) return ag_sbx_side_open_bnd(srf, corner, c) ||
                     ag_sbx_side_open_bnd(srf, corner, (c + 3) % 4);
  return 0;
}

static void ag_xss_mid3(const double *a, const double *b, double *m) {
  for (int i = 0; i < 3; i++) m[i] = 0.5 * (a[i] + b[i]);
}

/* 1 when M lies within eps of the point of an end of a chain of the
 * header. */
static int ag_xss_pt_on_pseg(const double *M, const AG_XSS_HEADER *xh) {
  const double e2 = xh->eps * xh->eps;
  const AG_XSS_PSEG *p = xh->pseg0;
  if (p) do {
      const AG_SSX_END *f = ag_ssx_pseg_first(p);
      const AG_SSX_END *e = f;
      if (e) do {
          if (ag_v_dist2(M, e->P, 3) < e2) return 1;
          e = e->next;
        } while (e && e != f);
      p = p->next;
    } while (p && p != xh->pseg0);
  return 0;
}

/* The first reference point whose middle lies within eps of M. */
static AG_XSS_REFPT *ag_xss_find_refpt(const double *M, const AG_XSS_HEADER *xh) {
  const double e2 = xh->eps * xh->eps;
  AG_XSS_REFPT *r = xh->refpt0;
  if (r) do {
      double m[3];
      ag_xss_mid3(r->Va, r->Vb, m);
      if (ag_v_dist2(M, m, 3) < e2) return r;
      r = r->next;
    } while (r && r != xh->refpt0);
  return nullptr;
}

int ag_xss_add_bnd_pt(const AG_SSX_PNODE *p, AG_XSS_HEADER *xh) {
  if (!p || !xh || !(p->dist < xh->eps)) return 0;
  double M[3];
  ag_xss_mid3(p->PA, p->PB, M);
  if (ag_xss_pt_on_pseg(M, xh)) return 0;
  AG_XSS_REFPT *r = ag_xss_find_refpt(M, xh);
  if (r && r->dist <= p->dist) return 0;
  double NA[3], NB[3];
  if (ag_eval_srf_nrm(p->uvA[0], p->uvA[1], xh->srfA, NA) < 0 ||
      ag_eval_srf_nrm(p->uvB[0], p->uvB[1], xh->srfB, NB) < 0)
    return 0;
  if (fabs(ag_v_dot(NA, NB, 3)) >= AG_XSS_TANGENT_COS) return 0;
  if (r) {
    r->V_id = p->id;
    for (int i = 0; i < 3; i++) {
      r->Va[i] = p->PA[i];
      r->Vb[i] = p->PB[i];
    }
    for (int i = 0; i < 2; i++) {
      r->pVa[i] = p->uvA[i];
      r->pVb[i] = p->uvB[i];
    }
    r->dist = p->dist;
    r->ptype = 0;
    return 1;
  }
  r = ag_bld_xss_refpt(xh->refpt0, p->id, p->PA, p->PB, p->uvA, p->uvB, p->dist, 0);
  if (!r) return -1;
  if (!xh->refpt0) xh->refpt0 = r;
  return 1;
}

int ag_xss_out_pts(AG_XSS_HEADER *xh, AG_SSX_WORK *work) {
  if (!xh || !work) return 0;
  AG_SURFACE *A = work->srfA, *B = work->srfB;
  if (A->formu > 0 && A->formv > 0 && B->formu > 0 && B->formv > 0) return 0;
  for (AG_SBX_NODE *L = ag_sbx_first_leaf(work->treeA); L; L = ag_sbx_next_leaf(L)) {
    const int oa = ag_sbx_on_open_bnd(A, L->corner);
    for (AG_SBX_LINK *l = L->links; l; l = l->next) {
      if (!l->partner) continue;
      const int ob = ag_sbx_on_open_bnd(B, l->partner->corner);
      if (!oa && !ob) continue;
      AG_SBX_PAIR *pair = ag_sbx_pair_find(work, L->corner, l->partner->corner, nullptr);
      if (!pair) return -1;
      AG_SSX_PNODE *p = pair->bpts;
      if (p) do {
          const int on = ag_sbx_pt_on_open_bnd(A, L->corner, oa, p->cornerA, p->sideA, p->poleA) ||
                         ag_sbx_pt_on_open_bnd(B, l->partner->corner, ob, p->cornerB, p->sideB,
                                               p->poleB);
          if (on && (p->cornerA != -1 || p->cornerB != -1) && ag_xss_add_bnd_pt(p, xh) < 0)
            return -1;
          p = p->next;
        } while (p && p != pair->bpts);
    }
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Planar pair, driver and entry
 * ------------------------------------------------------------------------ */
int ag_xss_plane_pair(AG_XSS_3D_HEADER *xh, double tol, int *status) {
  if (!xh || !ag_srf_box_ovlp(xh->srfA, xh->srfB, tol)) return 0;
  double P[3], N[3];
  if (!ag_is_planar(xh->srfA, AG_XSS_TOL, P, N) ||
      !ag_srf_cp_in_plane(xh->srfB, AG_XSS_TOL, P, N))
    return 0;
  ag_xss_spec_finish(xh, tol, status);
  return 1;
}


void ag_xss_driver(AG_XSS_3D_HEADER *xh, double tol, AG_MMBOX *region, int check, int *status) {
  int counter = 1;
  AG_SSX_WORK work;
  AG_XSS_HEADER xsh;
  ag_xss_setup(xh, tol, &work, &xsh);
  AG_SSX_CLOCK clock;
  if (ag_srf_box_ovlp(work.srfA, work.srfB, tol)) {
    ag_xss_subdivide(work.srfA, work.srfB, region, tol, &work.treeA, &work.treeB, status);
    clock.mark(0);
    if (!*status && work.treeA && work.treeB) {
      ag_ssx_step1(&work, tol, status);
      ag_xss_free_stack(&work.xcache);
      ag_ssx_step2(&work, &xsh, tol, &counter, status);
      ag_ssx_step3(&work, tol, &counter, status);
      clock.mark(1);
      ag_ssx_step4(&work, &xsh, tol, &counter, status);
      clock.mark(2);
      if (!*status) ag_ssx_build_crvs(&work, &xsh, &counter, check, status);
      if (!*status) ag_ssx_contact_lines(&work, &xsh, tol, &counter, status);
      clock.mark(3);
      if (!*status && ag_xss_out_pts(&xsh, &work) < 0) *status = AG_SSX_NO_MEMORY;
      if (!*status && ag_xss_out_crvs(xh, &xsh, 1) < 0) *status = AG_SSX_NO_MEMORY;
    }
  }
  ag_db_xss_segs(&work);
  ag_db_xss_data(&xsh);
}

/* End points and unit end tangents of a curve. */
struct AG_XSS_CRV_ENDS {
  AG_CURVE *crv;
  double P0[3], T0[3], P1[3], T1[3];
};

/* End e (0 start, 1 end) of a curve: its point and the unit tangent
 * pointing out of the curve there. */
static const double *ag_xss_end_pt(const AG_XSS_CRV_ENDS &c, int e) { return e ? c.P1 : c.P0; }
static void ag_xss_end_out(const AG_XSS_CRV_ENDS &c, int e, double *T) {
  ag_v_scale(e ? 1.0 : -1.0, e ? c.T1 : c.T0, T, 3);
}

/* 1 when end ea of a and end eb of b meet with the curves running on into
 * each other without a turn. */
static int ag_xss_ends_continue(const AG_XSS_CRV_ENDS &a, int ea, const AG_XSS_CRV_ENDS &b,
                                int eb) {
  double Ta[3], Tb[3];
  ag_xss_end_out(a, ea, Ta);
  ag_xss_end_out(b, eb, Tb);
  return ag_v_dist(ag_xss_end_pt(a, ea), ag_xss_end_pt(b, eb), 3) < AG_XSS_TOL &&
         -ag_v_dot(Ta, Tb, 3) > AG_XSS_RUN_COS;
}

/* Puts the list's curves in chains where each continues the one before it
 * without a turn, reversing a curve where its sense is the other way (at
 * a saddle-like branch point the intersection's sense flips along each
 * branch): merged runs then join curves through a branch point along
 * their own branches, never round its corner.  Nothing when an end cannot
 * be evaluated or a curve cannot be reversed. */
static void ag_xss_order_runs(AG_CRVS_LIST *list, std::vector<int> *starts) {
  starts->clear();
  std::vector<AG_XSS_CRV_ENDS> c;
  for (AG_CRVS *n = list->crvs0; n; n = n->next) {
    AG_XSS_CRV_ENDS e;
    e.crv = n->crv;
    double d[2];
    if (!n->crv || ag_crv_domain(n->crv, d) != 0 || ag_eval1_1(d[0], n->crv, e.P0, e.T0) < 0 ||
        ag_eval1_1_left(d[1], n->crv, e.P1, e.T1) < 0 || !ag_v_unit(e.T0, 3) || !ag_v_unit(e.T1, 3))
      return;
    c.push_back(e);
    if (n->next == list->crvs0) break;
  }
  const int n = (int)c.size();
  // link[2 i + e]: the curve end continuing end e of curve i, or -1.
  std::vector<int> link(2 * n, -1);
  for (int i = 0; i < n; i++)
    for (int e = 0; e < 2; e++)
      for (int j = 0; j < n && link[2 * i + e] < 0; j++)
        for (int f = 0; f < 2; f++)
          if (j != i && link[2 * j + f] < 0 && ag_xss_ends_continue(c[i], e, c[j], f)) {
            link[2 * i + e] = 2 * j + f;
            link[2 * j + f] = 2 * i + e;
            break;
          }
  std::vector<int> used(n, 0);
  std::vector<AG_CURVE *> order;
  std::vector<int> flip;
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < n; i++) {
      if (used[i]) continue;
      // A chain starts at a free end (open chains first, loops after).
      int e = link[2 * i] < 0 ? 0 : (link[2 * i + 1] < 0 ? 1 : (pass ? 0 : -1));
      if (e < 0) continue;
      starts->push_back((int)order.size());
      for (int cur = i, in = e; cur >= 0 && !used[cur];) {
        used[cur] = 1;
        order.push_back(c[cur].crv);
        flip.push_back(in == 1);  // entered at its end: runs backwards
        const int out = link[2 * cur + (1 - in)];
        cur = out < 0 ? -1 : out / 2;
        in = out < 0 ? 0 : out % 2;
      }
    }
  for (size_t k = 0; k < order.size(); k++)
    if (flip[k]) {
      if (!ag_crv_reverse(order[k])) {
        starts->clear();
        return;
      }
      ag_crv_dom_negshift(order[k]);
    }
  size_t k = 0;
  for (AG_CRVS *m = list->crvs0; m && k < order.size(); m = m->next) m->crv = order[k++];
  if (k != order.size()) starts->clear();
}

/* The curves of list from index i0 to i1 (exclusive) merged into one and
 * split into its connected runs, appended to *out: 0; -1 when the runs
 * cannot be made.  The curves of the stretch are freed. */
static int ag_xss_regroup_run(AG_CURVE **crvs, int i0, int i1, AG_CRVS_LIST **out) {
  AG_CRVS_LIST *run = ag_bld_crvl(crvs[i0]);
  int ok = run != nullptr;
  for (int i = i0 + 1; i < i1; i++) {
    if (ok && ag_crvl_add(run, crvs[i]) != 0) ok = 0;
    if (!ok) ag_ob_delete_as(&crvs[i]);
  }
  if (!ok) {
    if (run) ag_ob_delete_as(&run);
    else ag_ob_delete_as(&crvs[i0]);
    return -1;
  }
  AG_CURVE *all = ag_crvl_merge(run);
  ag_ob_delete_as(&run);
  if (!all) return -1;
  const double t0 = all->bs0 && all->bs0->node0 ? *all->bs0->node0->t : 0.0;
  ok = ag_crv_split_runs(t0, all, 1, out) != nullptr;
  ag_ob_delete_as(&all);
  return ok ? 0 : -1;
}

/* Merges the curves of each chain of the list into one and splits it
 * into its connected runs, one new curve per run: 0; -1 when the runs
 * cannot be made.  Chains that meet end to end at a branch point stay
 * apart (two loops through a tangent point are two curves). */
static int ag_xss_regroup(AG_CRVS_LIST *list) {
  if (!list || list->n < 1) return 0;
  std::vector<int> starts;
  ag_xss_order_runs(list, &starts);
  if (starts.empty()) starts.push_back(0);
  std::vector<AG_CURVE *> crvs;
  for (AG_CRVS *n = list->crvs0; n; n = n->next == list->crvs0 ? nullptr : n->next) {
    crvs.push_back(n->crv);
    n->crv = nullptr;
  }
  ag_db_crvl_nodes(&list->crvs0);
  list->crvs = nullptr;
  list->n = 0;
  starts.push_back((int)crvs.size());
  int st = 0;
  for (size_t k = 0; k + 1 < starts.size(); k++)
    if (starts[k] < starts[k + 1] && ag_xss_regroup_run(crvs.data(), starts[k], starts[k + 1], &list) < 0)
      st = -1;
  return st;
}

void ag_x_surf_surf(AG_XSS_3D_HEADER *xh, double tol, AG_MMBOX *region, int check, int *status) {
  if (!status) return;
  *status = 0;
  if (!xh || !xh->srfA || !xh->srfB || xh->srfA == xh->srfB) return;
  if (tol < 0.0) return;
  const double wtol = tol + AG_XSS_TOL;
  if (!ag_srf_box_ovlp(xh->srfA, xh->srfB, wtol)) return;
  int handled = ag_xss_spec(xh, wtol, status);
  if (*status) return;
  if (!handled) {
    handled = ag_xss_plane_pair(xh, wtol, status);
    if (*status) return;
  }
  if (!handled) {
    ag_xss_driver(xh, wtol, region, check, status);
    if (*status) return;
  }
  if (ag_xss_regroup(xh->x_crvs) < 0 || ag_xss_regroup(xh->x_crvs_ov) < 0)
    *status = AG_SSX_NO_MEMORY;
}
