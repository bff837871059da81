/* ag_ssx_step2.cpp: the second surface/surface step: the contact points
 * of every linked patch pair (from the general seeds or the analytic
 * candidates), their class (leave, touching point, tangential point with
 * branches), the reference points and the four branch ends they give, and
 * the filing of each point in every pair whose patches contain it.  The
 * finders are ag_ssx_seeds.cpp and ag_cnor.cpp. */
#include <math.h>

#include <utility>

#include "ag/ag.h"
#include "ag_sbx_grid.h"

/* Gaps below AG_XSS_TOL touch; below AG_SSX_BRANCH_GAP a touching point
 * with branch directions starts the branches. */
#define AG_SSX_BRANCH_GAP (0.1 * AG_XSS_TOL)

int ag_ssx_uv_dir(const AG_DRV_NODE *frame, const double *d, double *duv, int normalise,
                  int *status) {
  const double *Su = frame->unext->P, *Sv = frame->vnext->P;
  double w[3], a[3], b[3];
  ag_v_cross(Su, Sv, w);
  ag_v_cross(Sv, w, a);
  ag_v_cross(w, Su, b);
  const double da = ag_v_dot(Su, a, 3), db = ag_v_dot(Sv, b, 3);
  if (da == 0.0 || db == 0.0) {
    *status = -1;
    return 0;
  }
  duv[0] = ag_v_dot(d, a, 3) / da;
  duv[1] = ag_v_dot(d, b, 3) / db;
  if (normalise) {
    const double l = hypot(duv[0], duv[1]);
    if (l == 0.0) {
      *status = -1;
      return 0;
    }
    duv[0] /= l;
    duv[1] /= l;
  }
  return 1;
}

int ag_ssx_contact_known(const AG_SSX_PT *p, const AG_SSX_PT *ring, double ftol) {
  const AG_SSX_PT *q = ring;
  if (!p || !q) return 0;
  do {
    if ((fabs(q->uvA[0] - p->uvA[0]) <= AG_SSX_PAR_TOL &&
         fabs(q->uvA[1] - p->uvA[1]) <= AG_SSX_PAR_TOL) ||
        (fabs(q->uvB[0] - p->uvB[0]) <= AG_SSX_PAR_TOL &&
         fabs(q->uvB[1] - p->uvB[1]) <= AG_SSX_PAR_TOL) ||
        (ag_v_dist(q->P, p->P, 3) <= ftol && ag_v_dist(q->Q, p->Q, 3) <= ftol))
      return 1;
    q = q->next;
  } while (q && q != ring);
  return 0;
}

/* (u, v) of the patch at from re-expressed in the patch at to across
 * side s of from (a seam takes the other end). */
static void ag_ssx_across(const AG_SNODE *to, int s, double *uv) {
  double b[4];
  ag_sbx_bounds(to, b);
  switch (s) {
    case 0: uv[1] = b[3]; break;
    case 1: uv[0] = b[0]; break;
    case 2: uv[1] = b[2]; break;
    default: uv[0] = b[1]; break;
  }
}

int ag_ssx_pt_patches(const AG_SURFACE *srf, AG_SNODE *node, const double *uv, double uvs[4][2],
                      AG_SNODE *nodes[4]) {
  int n = 1, c = -1, s = -1;
  nodes[0] = node;
  uvs[0][0] = uv[0];
  uvs[0][1] = uv[1];
  ag_sbx_pt_side(node, uv[0], uv[1], &c, &s);
  auto add = [&](AG_SNODE *x, const double *p) {
    for (int i = 0; i < n; i++)
      if (nodes[i] == x) return;
    if (n == 4) return;
    nodes[n] = x;
    uvs[n][0] = p[0];
    uvs[n][1] = p[1];
    n++;
  };
  const int sides[2] = {s != -1 ? s : c, c != -1 ? (c + 3) % 4 : -1};
  AG_SNODE *across[2] = {nullptr, nullptr};
  double at[2][2];
  for (int k = 0; k < 2; k++) {
    if (sides[k] < 0) continue;
    int opp;
    if (!ag_sbx_side_nbr(srf, node, sides[k], &across[k], &opp)) continue;
    at[k][0] = uv[0];
    at[k][1] = uv[1];
    ag_ssx_across(across[k], sides[k], at[k]);
    add(across[k], at[k]);
  }
  // The diagonal patch at a corner: across the second side from the patch
  // across the first.
  if (c != -1 && across[0]) {
    AG_SNODE *diag = nullptr;
    int opp;
    if (ag_sbx_side_nbr(srf, across[0], sides[1], &diag, &opp)) {
      double d[2] = {at[0][0], at[0][1]};
      ag_ssx_across(diag, sides[1], d);
      add(diag, d);
    }
  }
  return n;
}

int ag_ssx_contact_file(AG_SSX_WORK *work, AG_SSX_PT *p) {
  AG_SURFACE *A = work->srfA, *B = work->srfB;
  if (!ag_find_srf_span(p->uvA[0], p->uvA[1], A) || !ag_find_srf_span(p->uvB[0], p->uvB[1], B))
    return 0;
  double ua[4][2], ub[4][2];
  AG_SNODE *na[4], *nb[4];
  const int ka = ag_ssx_pt_patches(A, A->node, p->uvA, ua, na);
  const int kb = ag_ssx_pt_patches(B, B->node, p->uvB, ub, nb);
  for (int i = 0; i < ka; i++)
    for (int j = 0; j < kb; j++) {
      AG_SBX_PAIR *pair = ag_sbx_pair_find(work, na[i], nb[j], nullptr);
      AG_SSX_PT *c = pair ? ag_ssx_pt_append(&pair->contacts) : nullptr;
      if (!c || !ag_ssx_pt_copy(p, c)) return -1;
      c->tag = p->tag;
      // Each pair holds the point in its own patches' parameters (across a
      // seam, the other end of the domain).
      for (int k = 0; k < 2; k++) {
        c->uvA[k] = c->uvA0[k] = c->boxA->min[k] = c->boxA->max[k] = ua[i][k];
        c->uvB[k] = c->uvB0[k] = c->boxB->min[k] = c->boxB->max[k] = ub[j][k];
      }
    }
  return ka * kb;
}

/* The parameter step along a branch at which its sense is read. */
#define AG_SSX_BRANCH_STEP 1e-4

/* Along the branch d the intersection, oriented by nB x nA, runs
 * toward the point (-1) or away from it (1), judged a short step along d
 * on both surfaces; 0 when that cannot be told. */
static int ag_ssx_branch_sense(AG_SURFACE *A, AG_SURFACE *B, const AG_DRV_NODE *dA,
                               const AG_DRV_NODE *dB, const double *uvA, const double *uvB,
                               const double *d) {
  double wa[2], wb[2], NA[3], NB[3], T[3];
  int st = 0;
  if (!ag_ssx_uv_dir(dA, d, wa, 1, &st) || !ag_ssx_uv_dir(dB, d, wb, 1, &st)) return 0;
  const double h = AG_SSX_BRANCH_STEP;
  if (ag_eval_srf_nrm(uvA[0] + h * wa[0], uvA[1] + h * wa[1], A, NA) < 0 ||
      ag_eval_srf_nrm(uvB[0] + h * wb[0], uvB[1] + h * wb[1], B, NB) < 0)
    return 0;
  ag_v_cross(NB, NA, T);
  const double s = ag_v_dot(T, d, 3);
  return s > 0 ? 1 : (s < 0 ? -1 : 0);
}

AG_SSX_END *ag_ssx_branch_ends(AG_SURFACE *A, AG_SURFACE *B, const AG_DRV_NODE *dA,
                               const AG_DRV_NODE *dB, const double *uvA, const double *uvB,
                               const double *d1, const double *d2, int id, int *status) {
  // The branch the curves arrive along comes first (its ends finish
  // there): the other when the intersection leaves along both halves of
  // d1, as on a saddle.
  double m1[3];
  ag_v_scale(-1.0, d1, m1, 3);
  if (ag_ssx_branch_sense(A, B, dA, dB, uvA, uvB, d1) > 0 &&
      ag_ssx_branch_sense(A, B, dA, dB, uvA, uvB, m1) > 0)
    std::swap(d1, d2);
  ag_find_srf_span(uvA[0], uvA[1], A);
  ag_find_srf_span(uvB[0], uvB[1], B);
  AG_SSX_END *head = nullptr;
  const double *dir[4] = {d1, d1, d2, d2};
  const double sg[4] = {1, -1, 1, -1};
  const int code[4] = {2, 2, -2, -2};
  for (int k = 0; k < 4; k++) {
    AG_SSX_END *e = (AG_SSX_END *)ag_mem_zalloc(sizeof(AG_SSX_END));
    if (!e) {
      *status = AG_SSX_NO_MEMORY;
      break;
    }
    e->next = e->prev = e;
    e->id = id;
    e->branch = 1;
    e->code = code[k];
    for (int i = 0; i < 3; i++) e->P[i] = 0.5 * (dA->P[i] + dB->P[i]);
    double T[3];
    ag_v_scale(sg[k], dir[k], T, 3);
    int err = 0;
    ag_v_unit_safe(T, e->T, 3, &err);
    e->A.node = A->node;
    e->B.node = B->node;
    e->A.uv[0] = uvA[0];
    e->A.uv[1] = uvA[1];
    e->B.uv[0] = uvB[0];
    e->B.uv[1] = uvB[1];
    if (err) *status = -1;
    if (!err) ag_ssx_uv_dir(dA, e->T, e->A.duv, 1, status);
    if (!*status) ag_ssx_uv_dir(dB, e->T, e->B.duv, 1, status);
    if (!head) {
      head = e;
    } else {  // right after the head
      e->next = head->next;
      e->prev = head;
      head->next->prev = e;
      head->next = e;
    }
    if (*status) break;
  }
  if (*status) {
    while (head) {
      AG_SSX_END *n = head->next == head ? nullptr : head->next;
      if (n) {
        head->prev->next = n;
        n->prev = head->prev;
      }
      ag_mem_free(&head);
      head = n;
    }
  }
  return head;
}

int ag_ssx_contact_class(AG_SSX_WORK *work, const AG_SSX_PT *p, AG_SSX_END **ends,
                         int *status) {
  if (ends) *ends = nullptr;
  if (fabs(p->offset) > AG_XSS_TOL) return 0;
  AG_FRAME_O2 fa, fb;
  AG_DRV_NODE *a = ag_frame_init_o2(&fa), *b = ag_frame_init_o2(&fb);
  if (ag_eval_srf(p->uvA[0], p->uvA[1], 2, 2, work->srfA, a) < 0 ||
      ag_eval_srf(p->uvB[0], p->uvB[1], 2, 2, work->srfB, b) < 0) {
    *status = 1;
    return 0;
  }
  double d1[3], d2[3];
  const int k = ag_ssx_sing_dirs(a, b, d1, d2, status);
  if (*status) return 0;
  if (k == 0) return 1;
  if (k < 0 || fabs(p->offset) >= AG_SSX_BRANCH_GAP) return 0;
  AG_SSX_END *e = ag_ssx_branch_ends(work->srfA, work->srfB, a, b, p->uvA, p->uvB, d1, d2,
                                     p->index, status);
  if (*status) return 0;
  if (ends) *ends = e;
  return 2;
}

/* The reference point of the header at p's two points (within ftol on
 * both surfaces) but at other parameters on one surface at least (the
 * other end of a domain closed in space), or null. */
static AG_XSS_REFPT *ag_ssx_refpt_at(const AG_XSS_HEADER *xh, const AG_SSX_PT *p, double ftol) {
  AG_XSS_REFPT *r = xh->refpt0;
  auto apart = [](const double *a, const double *b) {
    return fabs(a[0] - b[0]) > AG_SSX_PAR_TOL || fabs(a[1] - b[1]) > AG_SSX_PAR_TOL;
  };
  if (r) do {
      if (ag_v_dist(r->Va, p->P, 3) <= ftol && ag_v_dist(r->Vb, p->Q, 3) <= ftol &&
          (apart(r->pVa, p->uvA) || apart(r->pVb, p->uvB)))
        return r;
      r = r->next;
    } while (r && r != xh->refpt0);
  return nullptr;
}

void ag_ssx_contact_add_to_pair(AG_SSX_PT *ring, AG_SBX_PAIR *pair, AG_SSX_WORK *work,
                                AG_XSS_HEADER *xh, double ftol, int *status) {
  AG_SSX_PT *p = ring;
  if (!p || !pair) return;
  do {
    // A contact point a pair elsewhere on either surface found already (a
    // surface closed in space but not in its parameters meets it again at
    // the other end of its domain) is that point: filed here under its id,
    // with no second reference point and no second set of branch ends.
    AG_XSS_REFPT *same = ag_ssx_contact_known(p, pair->contacts, ftol)
                             ? nullptr
                             : ag_ssx_refpt_at(xh, p, ftol);
    if (same) {
      p->index = same->V_id;
      if (ag_ssx_contact_file(work, p) < 0) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
    } else if (!ag_ssx_contact_known(p, pair->contacts, ftol)) {
      AG_SSX_END *ends = nullptr;
      const int c = ag_ssx_contact_class(work, p, &ends, status);
      if (*status) return;
      if (c == 1 || c == 2) {
        AG_XSS_REFPT *r = ag_bld_xss_refpt(xh->refpt0, p->index, p->P, p->Q, p->uvA, p->uvB,
                                           p->offset, p->same_dir ? 1 : -1);
        if (!r) {
          *status = AG_SSX_NO_MEMORY;
          return;
        }
        if (!xh->refpt0) xh->refpt0 = r;
      }
      if (c == 2) ag_sbx_ring_add(&work->ends, ends);
      if (ag_ssx_contact_file(work, p) < 0) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
    }
    p = p->next;
  } while (p && p != ring);
}

void ag_ssx_step2(AG_SSX_WORK *work, AG_XSS_HEADER *xh, double tol, int *counter, int *status) {
  (void)tol;
  if (!work || !xh || !counter || !status || *status) return;
  const double f = work->ftol < AG_XSS_TOL ? AG_XSS_TOL : work->ftol;
  AG_SSX_PCLASS *pc = ag_ssx_pair_class(work);
  if (!pc) {
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  for (AG_SBX_NODE *L = ag_sbx_first_leaf(work->treeA); L; L = ag_sbx_next_leaf(L))
    for (AG_SBX_LINK *l = L->links; l; l = l->next) {
      AG_SBX_PAIR *pair = ag_sbx_pair_find(work, L->corner, l->partner->corner, nullptr);
      if (!pair) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
      AG_SSX_PT *ring = nullptr;
      if (pc->mode == -1) ag_ssx_contact_seeds(work, pair, &ring, counter, status);
      else ag_cnor_patch_pts(work, pair, &ring, counter, status);
      if (!*status) ag_ssx_contact_add_to_pair(ring, pair, work, xh, f, status);
      ag_db_sbx_ring(&ring);
      if (*status) return;
    }
}
