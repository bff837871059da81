/* ag_xff_merge.cpp: the boundary crossings of two faces brought into the
 * point chains the surface/surface steps traced on their surfaces: each
 * segment node becomes an end record placed in the chains, the chains are
 * cut down to the pieces inside both faces, and chains running along a
 * seam are moved onto the side their boundary node lies on. */
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "ag/ag_xff_finish.h"
#include "ag_bsrep.h"
#include "ag_sbx_grid.h"

/* ------------------------------------------------------------------------
 * End records from segment nodes
 * ------------------------------------------------------------------------ */
/* (u, v) brought into srf's domain: wrapped by the period in a closed
 * direction, clamped in an open one. */
static void ag_xff_uv_in_domain(AG_SURFACE *srf, double *uv) {
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return;
  const int closed[2] = {srf->formu >= 1, srf->formv >= 1};
  for (int k = 0; k < 2; k++) {
    const double lo = d[k], hi = d[k + 2], p = hi - lo;
    if (closed[k] && p > 0.0) {
      while (uv[k] < lo - AG_SSX_PAR_TOL) uv[k] += p;
      while (uv[k] > hi + AG_SSX_PAR_TOL) uv[k] -= p;
    }
    if (uv[k] < lo) uv[k] = lo;
    if (uv[k] > hi) uv[k] = hi;
  }
}

static void ag_xff_end_srf(AG_SURFACE *srf, const double *uv, const double *duv, double sg,
                           AG_SSX_END_SRF *sub) {
  sub->uv[0] = uv[0];
  sub->uv[1] = uv[1];
  ag_xff_uv_in_domain(srf, sub->uv);
  ag_find_srf_span(sub->uv[0], sub->uv[1], srf);
  sub->node = srf->node;
  sub->duv[0] = sg * duv[0];
  sub->duv[1] = sg * duv[1];
}

AG_SSX_END *ag_ffseg_to_end(const AG_FFSEG *seg, AG_SURFACE *srfA, AG_SURFACE *srfB, int flip) {
  if (!seg || !srfA || !srfB) return nullptr;
  AG_SSX_END *e = (AG_SSX_END *)ag_mem_zalloc(sizeof(AG_SSX_END));
  if (!e) return nullptr;
  e->next = e->prev = e;
  const double sg = flip ? -1.0 : 1.0;
  e->id = seg->id0;
  e->branch = seg->tan;
  e->code = flip ? -seg->code : seg->code;
  for (int i = 0; i < 3; i++) {
    e->P[i] = seg->P[i];
    e->T[i] = sg * seg->T[i];
  }
  ag_xff_end_srf(srfA, seg->uvA, seg->duvA, sg, &e->A);
  ag_xff_end_srf(srfB, seg->uvB, seg->duvB, sg, &e->B);
  return e;
}

/* ------------------------------------------------------------------------
 * Finding a place in the chains
 * ------------------------------------------------------------------------ */
/* Calls f(chain, end) on every end of every chain until it returns
 * nonzero: that end, or null. */
template <typename F>
static AG_SSX_END *ag_xff_chains_find(AG_XSS_HEADER *xh, F f) {
  AG_XSS_PSEG *p = xh ? xh->pseg0 : nullptr;
  if (p) do {
      AG_SSX_END *first = ag_ssx_pseg_first(p), *q = first;
      if (q) do {
          if (f(p, q)) return q;
          q = q->next;
        } while (q && q != first);
      p = p->next;
    } while (p && p != xh->pseg0);
  return nullptr;
}

/* Points and tangents agree as one end. */
static int ag_xff_ends_agree(const AG_SSX_END *q, const AG_SSX_END *e) {
  return ag_v_dot(q->T, e->T, 3) > AG_XFF_MERGE_COS && ag_v_dist(q->P, e->P, 3) < AG_XSS_TOL;
}

/* The two ends lie on one ray from their point: a start leaves along its
 * tangent, a finish arrives along it. */
static int ag_xff_ends_one_ray(const AG_SSX_END *q, const AG_SSX_END *e) {
  return -ag_v_dot(q->T, e->T, 3) > AG_XFF_MERGE_COS && ag_v_dist(q->P, e->P, 3) < AG_XSS_TOL;
}

AG_SSX_END *ag_xff_end_match(AG_XSS_HEADER *xh, const AG_SSX_END *e, int *boundary) {
  *boundary = 0;
  const int se = ag_sbx_code_sign(e);
  // At a tangent point the curve's sense (nB x nA) turns along each branch
  // and says nothing of the faces: a node there matches the branch end on
  // its ray whichever way the chain runs.
  AG_SSX_END *m = ag_xff_chains_find(xh, [&](AG_XSS_PSEG *, AG_SSX_END *q) {
    if (abs(q->code) > 2) return false;
    const int sq = ag_sbx_code_sign(q);
    return (sq == se && ag_xff_ends_agree(q, e)) ||
           (q->branch && sq == -se && ag_xff_ends_one_ray(q, e));
  });
  if (m) return m;
  m = ag_xff_chains_find(xh, [&](AG_XSS_PSEG *, AG_SSX_END *q) {
    return abs(q->code) == 3 && ag_sbx_code_sign(q) == -se && ag_xff_ends_agree(q, e);
  });
  if (m) *boundary = 1;
  return m;
}

AG_SSX_END *ag_xff_end_nearest(AG_XSS_HEADER *xh, const AG_SSX_END *e) {
  const int se = ag_sbx_code_sign(e);
  AG_SSX_END *best = nullptr;
  double bd = AG_XFF_NEAR_DIST;
  ag_xff_chains_find(xh, [&](AG_XSS_PSEG *, AG_SSX_END *q) {
    if (abs(q->code) > 2 || ag_sbx_code_sign(q) != se || ag_v_dot(q->T, e->T, 3) <= AG_XFF_NEAR_COS)
      return 0;
    const double d = ag_v_dist(q->P, e->P, 3);
    if (d < bd) {
      bd = d;
      best = q;
    }
    return 0;
  });
  return best;
}

int ag_bez_plane_pts(const double P[4][3], const double *c, const double *n, double *out) {
  double b[4], d[3];
  for (int i = 0; i < 4; i++) {
    ag_v_sub(P[i], c, d, 3);
    b[i] = ag_v_dot(d, n, 3);
  }
  double r[4];
  const int k = ag_fn_roots(b, 3, 0.0, 1, 1.0, 1, r);
  int m = 0;
  for (int j = 0; j < k && m < 3; j++) {
    // de Casteljau at r[j].
    double Q[4][3];
    for (int i = 0; i < 4; i++) ag_v_copy(P[i], Q[i], 3);
    for (int l = 3; l > 0; l--)
      for (int i = 0; i < l; i++)
        for (int x = 0; x < 3; x++) Q[i][x] = (1.0 - r[j]) * Q[i][x] + r[j] * Q[i + 1][x];
    ag_v_copy(Q[0], out + 3 * m, 3);
    m++;
  }
  return m;
}

/* Links e into q's ring after q (after 1) or before it; the chain's first
 * or last record moves to e when q held that place. */
static void ag_xff_link_end(AG_XSS_PSEG *p, AG_SSX_END *q, AG_SSX_END *e, int after) {
  AG_SSX_END *a = after ? q : q->prev, *b = after ? q->next : q;
  a->next = e;
  e->prev = a;
  e->next = b;
  b->prev = e;
  if (after && p && ag_ssx_pseg_last(p) == q) p->vtx1 = reinterpret_cast<AG_XSS_VTX *>(e);
  if (!after && p && ag_ssx_pseg_first(p) == q) p->vtx0 = reinterpret_cast<AG_XSS_VTX *>(e);
}

/* The chain holding end q. */
static AG_XSS_PSEG *ag_xff_chain_of(AG_XSS_HEADER *xh, const AG_SSX_END *q) {
  AG_XSS_PSEG *found = nullptr;
  ag_xff_chains_find(xh, [&](AG_XSS_PSEG *p, AG_SSX_END *x) {
    if (x != q) return 0;
    found = p;
    return 1;
  });
  return found;
}

/* The patch surfaces of the leaves holding the pair's two span nodes. */
static void ag_xff_pair_patches(AG_SSX_WORK *work, AG_SBX_PAIR *pair, AG_SURFACE **PA,
                                AG_SURFACE **PB) {
  *PA = *PB = nullptr;
  if (!work || !pair || !pair->owner) return;
  AG_SBX_NODE *la = ag_sbx_find_leaf(work->treeA, pair->owner->corner, nullptr);
  AG_SBX_NODE *lb = ag_sbx_find_leaf(work->treeB, pair->corner, nullptr);
  if (la && la->patch) *PA = ag_bsrep_first(la->patch);
  if (lb && lb->patch) *PB = ag_bsrep_first(lb->patch);
}

/* 1 when uv lies on the seam of a closed direction of srf. */
static int ag_xff_on_seam(AG_SURFACE *srf, const double *uv) {
  double d[4];
  if (!srf || ag_srf_domain(srf, d) != 0) return 0;
  const int closed[2] = {srf->formu >= 1, srf->formv >= 1};
  for (int k = 0; k < 2; k++) {
    const double tol = AG_SSX_PAR_TOL * fmax(1.0, d[k + 2] - d[k]);
    if (closed[k] && (fabs(uv[k] - d[k]) <= tol || fabs(uv[k] - d[k + 2]) <= tol)) return 1;
  }
  return 0;
}

/* Step 2 of the placing: when an ordinary end matches e, it becomes a
 * boundary end with e's id and e is freed (1); else 0, and *q, *boundary
 * hold the match's answer. */
static int ag_xff_take_match(AG_XSS_HEADER *xh, AG_SSX_END *e, AG_SSX_END **q, int *boundary) {
  *q = ag_xff_end_match(xh, e, boundary);
  if (!*q || *boundary) return 0;
  (*q)->code = ag_sbx_code_sign(*q) == -1 ? -3 : 3;
  (*q)->id = e->id;
  ag_mem_free(&e);
  return 1;
}

int ag_xff_place_end(AG_XSS_HEADER *xh, AG_SSX_WORK *work, AG_SSX_END *e, double tol,
                     int *status) {
  const int se = ag_sbx_code_sign(e);
  int boundary = 0;
  AG_SSX_END *q = nullptr;
  if (ag_xff_take_match(xh, e, &q, &boundary)) return 1;
  if (q) {
    AG_XSS_PSEG *p = ag_xff_chain_of(xh, q);
    if (ag_sbx_code_sign(q) != -1) {
      e->code = -3;
      ag_xff_link_end(p, q, e, 1);
      e->pair = e->next->pair;
    } else {
      e->code = 3;
      ag_xff_link_end(p, q, e, 0);
      e->pair = e->prev->pair;
    }
    return 1;
  }
  // The piece of a chain whose Bezier passes nearest through e's plane.
  AG_SSX_END *best = nullptr;
  double bd = 0.0, bT[3] = {0, 0, 0};
  ag_xff_chains_find(xh, [&](AG_XSS_PSEG *p, AG_SSX_END *q1) {
    AG_SSX_END *q2 = q1->next;
    if (!q2 || q1 == ag_ssx_pseg_last(p) || q2 == q1) return 0;
    const double len = ag_v_dist(q1->P, q2->P, 3);
    if (!(len > AG_XFF_SAME_FRAC * AG_XSS_TOL)) return 0;
    const double h = len / 3.0;
    double B[4][3], X[9];
    ag_v_copy(q1->P, B[0], 3);
    ag_v_add_s(q1->P, h, q1->T, B[1], 3);
    ag_v_add_s(q2->P, -h, q2->T, B[2], 3);
    ag_v_copy(q2->P, B[3], 3);
    const int m = ag_bez_plane_pts(B, e->P, e->T, X);
    for (int j = 0; j < m; j++) {
      const double d = ag_v_dist(X + 3 * j, e->P, 3);
      if (!best || d < bd) {
        best = q1;
        bd = d;
        // The chain's direction there, between its two ends' by distance.
        const double d1 = ag_v_dist(X + 3 * j, q1->P, 3), d2 = ag_v_dist(X + 3 * j, q2->P, 3);
        const double w = d1 + d2 > 0.0 ? d1 / (d1 + d2) : 0.5;
        for (int k = 0; k < 3; k++) bT[k] = (1.0 - w) * q1->T[k] + w * q2->T[k];
      }
    }
    return 0;
  });
  if (best) {
    // On a piece running along a closed surface's seam the node's sense
    // may be the other side's: read along the chain, a node whose
    // direction runs against the chain's there is the same crossing taken
    // the other way (a start along T is an end along -T).  A tangent
    // point's direction tells nothing of the sense.
    int sign = se;
    const int on_seam = ag_xff_on_seam(work->srfA, best->A.uv) && ag_xff_on_seam(work->srfA, best->next->A.uv);
    const int on_seam_b = ag_xff_on_seam(work->srfB, best->B.uv) && ag_xff_on_seam(work->srfB, best->next->B.uv);
    if (!e->branch && (on_seam || on_seam_b) && ag_v_dot(e->T, bT, 3) < 0.0) {
      sign = -se;
      ag_v_neg(e->T, e->T, 3);
      ag_v_neg(e->A.duv, e->A.duv, 2);
      ag_v_neg(e->B.duv, e->B.duv, 2);
    }
    ag_xff_link_end(ag_xff_chain_of(xh, best), best, e, 1);
    e->code = sign == -1 ? -3 : 3;
    AG_SBX_PAIR *pair = e->next->pair;
    AG_SURFACE *PA, *PB;
    ag_xff_pair_patches(work, pair, &PA, &PB);
    ag_ssx_end_fix(work->srfA, work->srfB, PA, PB, e, pair, tol, status);
    return *status ? 0 : 1;
  }
  q = ag_xff_end_nearest(xh, e);
  if (!q) return 0;
  q->code = ag_sbx_code_sign(q) == -1 ? -3 : 3;
  q->id = e->id;
  ag_v_copy(e->P, q->P, 3);
  ag_v_copy(e->T, q->T, 3);
  ag_v_copy(e->A.uv, q->A.uv, 2);
  ag_v_copy(e->A.duv, q->A.duv, 2);
  ag_v_copy(e->B.uv, q->B.uv, 2);
  ag_v_copy(e->B.duv, q->B.duv, 2);
  ag_mem_free(&e);
  return 1;
}

/* ------------------------------------------------------------------------
 * Trimming the chains to both faces
 * ------------------------------------------------------------------------ */
int ag_xff_pt_in_face(AG_FACE *face, const double *uv) {
  int cls = -4;
  ag_face_pt_class(face, uv, AG_XSS_TOL, &cls, nullptr, nullptr, nullptr, nullptr, nullptr,
                   nullptr);
  if (cls >= 2) return 1;
  if (cls >= -1) return -1;
  return 0;
}

int ag_xff_side_code(const AG_SURFACE *srf, const double *uv, const double *duv) {
  double d[4] = {0, 0, 1, 1};
  ag_srf_domain((AG_OB *)srf, d);
  if (fabs(duv[0]) > 0.5) return fabs(uv[0] - d[2]) < fabs(uv[0] - d[0]) ? 1 : 3;
  return fabs(uv[1] - d[3]) < fabs(uv[1] - d[1]) ? 2 : 0;
}

static int ag_xff_in_both(AG_FACE *fA, AG_FACE *fB, const double *uvA, const double *uvB) {
  return ag_xff_pt_in_face(fA, uvA) == 1 && ag_xff_pt_in_face(fB, uvB) == 1;
}

int ag_xff_next_inside(AG_FACE *fA, AG_FACE *fB, AG_XSS_PSEG *chain, AG_SSX_END **cursor,
                       AG_SSX_END **s, AG_SSX_END **e) {
  AG_SSX_END *first = ag_ssx_pseg_first(chain), *last = ag_ssx_pseg_last(chain);
  *s = *e = nullptr;
  AG_SSX_END *x = *cursor ? *cursor : first;
  if (!x || !last) return 0;
  // A branch end at a tangent point inside both faces ends a piece there
  // (the curves through the point meet at one vertex).
  auto opens = [&](AG_SSX_END *r) {
    return r->code == -3 || (r->code == -2 && (r->flag || r->branch) &&
                             ag_xff_in_both(fA, fB, r->A.uv, r->B.uv));
  };
  auto closes = [&](AG_SSX_END *r) {
    return r->code == 3 || (r->code == 2 && (r->flag || r->branch) &&
                            ag_xff_in_both(fA, fB, r->A.uv, r->B.uv));
  };
  for (int g = 0; g < AG_SSX_CHAIN_MAX; g++) {
    if (opens(x)) {
      *s = x;
      break;
    }
    if (x == last || !x->next) return 0;
    x = x->next;
  }
  if (!*s || *s == last) return 0;
  for (x = (*s)->next; x; x = x->next) {
    if (closes(x)) {
      *e = x;
      break;
    }
    if (x == last) break;
  }
  if (!*e) return 0;
  *cursor = *e == last ? nullptr : (*e)->next;
  return 1;
}

int ag_xff_chain_inside(AG_FACE *fA, AG_FACE *fB, AG_XSS_PSEG *chain, int *status) {
  AG_SSX_END *first = ag_ssx_pseg_first(chain);
  if (!first) return 0;
  int n = 1;
  for (AG_SSX_END *x = first->next; x && x != first && n < AG_SSX_CHAIN_MAX; x = x->next) n++;
  if (n != 2) {
    AG_SSX_END *x = first;
    for (int k = 0; k < n / 2; k++) x = x->next;
    return ag_xff_in_both(fA, fB, x->A.uv, x->B.uv);
  }
  AG_SSX_END *last = first->next;
  double Pm[3], Tm[3], uvAm[2], uvBm[2], dAm[2], dBm[2], t0 = 0.0, tm = 0.0, t1 = 0.0;
  AG_XFF_FITLL rec = {};
  ag_xff_fitll_ends(first, last, &rec);
  ag_xff_fitll_set(Pm, Tm, uvAm, dAm, uvBm, dBm, &t0, &tm, &t1, &rec);
  t1 = ag_v_dist(first->P, last->P, 3);
  tm = 0.5 * t1;
  double Q[3], N[3];
  for (int i = 0; i < 3; i++) Q[i] = 0.5 * (first->P[i] + last->P[i]);
  ag_v_sub(last->P, first->P, N, 3);
  double uv[2][2] = {{first->A.uv[0], first->A.uv[1]}, {first->B.uv[0], first->B.uv[1]}};
  double S[2][3], Su[2][3], Sv[2][3], Nr[2][3];
  AG_FRAME_O1 fr[2];
  AG_SRFD rA, rB;
  ag_srfd_set(fA->srf, uv[0], S[0], Su[0], Sv[0], Nr[0], ag_frame_init_o1(&fr[0]), nullptr, &rA);
  ag_srfd_set(fB->srf, uv[1], S[1], Su[1], Sv[1], Nr[1], ag_frame_init_o1(&fr[1]), nullptr, &rB);
  if (ag_v_unit(N, 3) && ag_xff_fitll_mid(Q, N, &rA, &rB, &rec, status))
    return ag_xff_in_both(fA, fB, uvAm, uvBm);
  if (*status) return 0;
  // No middle on the intersection: the middle of the parameter points.
  double mA[2], mB[2];
  for (int k = 0; k < 2; k++) {
    mA[k] = 0.5 * (first->A.uv[k] + last->A.uv[k]);
    mB[k] = 0.5 * (first->B.uv[k] + last->B.uv[k]);
  }
  return ag_xff_in_both(fA, fB, mA, mB);
}

/* 1 when an end of the chain has code 3 or -3. */
static int ag_xff_has_bnd_end(AG_XSS_PSEG *p) {
  AG_SSX_END *first = ag_ssx_pseg_first(p), *x = first;
  if (x) do {
      if (abs(x->code) == 3) return 1;
      x = x->next;
    } while (x && x != first);
  return 0;
}

int ag_xff_trim_chains(AG_FACE *fA, AG_FACE *fB, AG_XSS_HEADER *xh, int *status) {
  AG_XSS_PSEG *fresh = nullptr;
  AG_XSS_PSEG *p = xh->pseg0;
  if (p) do {
      AG_SSX_END *first = ag_ssx_pseg_first(p), *last = ag_ssx_pseg_last(p);
      if (first && last && first->code == -1 && last->code == 1 && !first->flag && !last->flag &&
          first->id == last->id) {
        AG_SSX_END *x = first;
        do {
          if (x->code == -3) {
            p->vtx0 = reinterpret_cast<AG_XSS_VTX *>(x);
            p->vtx1 = reinterpret_cast<AG_XSS_VTX *>(x->prev);
            break;
          }
          x = x->next;
        } while (x && x != first);
      }
      int cut = 0;
      AG_SSX_END *cursor = nullptr, *s, *e;
      while (ag_xff_next_inside(fA, fB, p, &cursor, &s, &e)) {
        AG_SSX_END *head = ag_ssx_pseg_first(p);
        const int held_last = e == ag_ssx_pseg_last(p);
        ag_sbx_ring_cut(&head, s, e);
        p->vtx0 = reinterpret_cast<AG_XSS_VTX *>(head);
        p->vtx1 = reinterpret_cast<AG_XSS_VTX *>(head ? (held_last ? head->prev
                                                                   : ag_ssx_pseg_last(p))
                                                      : nullptr);
        ag_ssx_pseg_add(&fresh, s);
        cut = 1;
        if (!cursor || !head) break;
      }
      if (!cut && !ag_xff_has_bnd_end(p) && ag_ssx_pseg_first(p)) {
        const int in = ag_xff_chain_inside(fA, fB, p, status);
        if (*status) {
          ag_db_xss_psegs(&fresh);
          return 0;
        }
        if (in) {
          ag_ssx_pseg_add(&fresh, ag_ssx_pseg_first(p));
          p->vtx0 = p->vtx1 = nullptr;
        }
      }
      p = p->next;
    } while (p && p != xh->pseg0);
  ag_db_xss_psegs(&xh->pseg0);
  xh->pseg0 = fresh;
  return 1;
}

/* ------------------------------------------------------------------------
 * The merge
 * ------------------------------------------------------------------------ */
static int ag_xff_merge_fail(int result, int *status) {
  if (!*status) ag_error_hook(AG_XFF_ERR_MERGE, result, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  return result;
}

/* 1 when every unplaced node bounds an overlap piece: it lies on a
 * tedge of one face running inside the other, a node of the pair opening
 * the piece and its partner closing it along that tedge.  Such a boundary
 * is no traced curve (the engine traces nothing along a boundary of both
 * surfaces); the overlap pieces of the finishing steps make its tedges. */
static int ag_xff_unplaced_bound_overlaps(AG_FFXD_NODE *pair,
                                          const std::vector<AG_FFSEG *> &unplaced) {
  std::vector<AG_FFSEG *> bounds;
  AG_FFSEG *segs = pair->segs, *n = segs;
  do {
    if (n->code < 0 && (n->onA || n->onB))
      if (AG_FFSEG *m = ag_ffseg_partner(n, pair)) {
        bounds.push_back(n);
        bounds.push_back(m);
      }
    n = n->next;
  } while (n != segs);
  for (AG_FFSEG *u : unplaced)
    if (std::find(bounds.begin(), bounds.end(), u) == bounds.end()) return 0;
  return 1;
}

int ag_xff_node_on_contact(const AG_FFXD_NODE *pair, const AG_FFSEG *n, double tol, int *status) {
  if (!pair || !n || !pair->fA || !pair->fB || !pair->fA->srf || !pair->fB->srf) return 0;
  AG_FRAME_O2 fa, fb;
  AG_DRV_NODE *a = ag_frame_init_o2(&fa), *b = ag_frame_init_o2(&fb);
  double nA[3], nB[3];
  if (ag_eval_srf(n->uvA[0], n->uvA[1], 2, 2, pair->fA->srf, a) < 0 ||
      ag_eval_srf(n->uvB[0], n->uvB[1], 2, 2, pair->fB->srf, b) < 0 ||
      ag_eval_srf_nrm(n->uvA[0], n->uvA[1], pair->fA->srf, nA) < 0 ||
      ag_eval_srf_nrm(n->uvB[0], n->uvB[1], pair->fB->srf, nB) < 0) {
    *status = 1;
    return 0;
  }
  if (ag_v_dist(a->P, b->P, 3) > fmax(tol, AG_XSS_TOL) ||
      fabs(ag_v_dot(nA, nB, 3)) < AG_XFF_CONTACT_COS)
    return 0;
  double d1[3], d2[3], T[3];
  int st = 0;
  if (ag_ssx_sing_dirs(a, b, d1, d2, &st) != 1 || st) return 0;
  ag_v_copy(n->T, T, 3);
  return ag_v_unit(T, 3) && fabs(ag_v_dot(T, d1, 3)) > AG_XFF_NEAR_COS;
}

int ag_xff_merge_pieces(AG_FFXD_NODE *pair, AG_XSS_HEADER *xh, AG_SSX_WORK *work, double tol,
                        int *status) {
  if (!pair || !xh || !work || !pair->fA || !pair->fB) return ag_xff_merge_fail(3, status);
  const int d = pair->fA->flipnorm != pair->fB->flipnorm;
  // The nodes that are ends of traced pieces take them first, so that
  // no other node has been put in their place and every boundary end is
  // there before a node beside one looks for its neighbour: at a
  // crossing where a boundary lying in the other face leaves the traced
  // curve, the node ending the boundary's piece and the one starting the
  // curve share point and direction, and whichever came first in the
  // ring decided whether the curve was cut down to nothing there.
  std::vector<AG_FFSEG *> rest, unplaced;
  AG_FFSEG *n = pair->segs;
  if (n) do {
      AG_SSX_END *e = ag_ffseg_to_end(n, work->srfA, work->srfB, d), *q = nullptr;
      if (!e) {
        *status = AG_SSX_NO_MEMORY;
        return 3;
      }
      int boundary = 0;
      if (!ag_xff_take_match(xh, e, &q, &boundary)) {
        ag_mem_free(&e);
        rest.push_back(n);
      }
      n = n->next;
    } while (n && n != pair->segs);
  for (AG_FFSEG *r : rest) {
    AG_SSX_END *e = ag_ffseg_to_end(r, work->srfA, work->srfB, d);
    if (!e) {
      *status = AG_SSX_NO_MEMORY;
      return 3;
    }
    if (ag_xff_place_end(xh, work, e, tol, status) != 1) {
      ag_mem_free(&e);
      if (*status) return ag_xff_merge_fail(2, status);
      unplaced.push_back(r);
    }
  }
  // A node on a line along which the surfaces touch bounds nothing: the
  // faces lie on one side of each other on both sides of it (the closed
  // forms give such a line equal side codes, and the face pairs drop
  // it), and the engine traces no chain there.
  std::vector<AG_FFSEG *> open;
  for (AG_FFSEG *u : unplaced) {
    const int c = ag_xff_node_on_contact(pair, u, tol, status);
    if (*status) return ag_xff_merge_fail(2, status);
    if (!c) open.push_back(u);
  }
  if (!open.empty() && !ag_xff_unplaced_bound_overlaps(pair, open))
    return ag_xff_merge_fail(2, status);
  if (!ag_xff_trim_chains(pair->fA, pair->fB, xh, status) || *status)
    return ag_xff_merge_fail(3, status);
  AG_XSS_PSEG *p = xh->pseg0;
  if (!p) return 0;
  do {
    int sA = -1, sB = -1;
    ag_ssx_pseg_seam_sides(work->srfA, work->srfB, p, &sA, &sB, status);
    if (*status) return 3;
    AG_SSX_END *f = ag_ssx_pseg_first(p);
    if ((sA != -1 || sB != -1) && f) {
      double T[3];
      ag_v_scale(d ? -1.0 : 1.0, f->T, T, 3);
      AG_FFSEG *g = ag_ffseg_find(f->id, d ? 1 : -1, T, pair->segs, 1.0 - AG_XFF_MERGE_COS);
      if (g) {
        if (sA != -1) {
          const int c = ag_xff_side_code(work->srfA, g->uvA, g->duvA);
          if (sA % 2 == c % 2) ag_ssx_pseg_to_seam(work, p, 0, c);
        }
        if (sB != -1) {
          const int c = ag_xff_side_code(work->srfB, g->uvB, g->duvB);
          if (sB % 2 == c % 2) ag_ssx_pseg_to_seam(work, p, 1, c);
        }
      }
    }
    p = p->next;
  } while (p && p != xh->pseg0);
  return 0;
}
