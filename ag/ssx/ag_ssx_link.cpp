/* ag_ssx_link.cpp: the two passes that close the fourth step: loose ends
 * left by the pair recursion linked to the nearest end that continues
 * them, and the point chains sorted by the domain side they run along,
 * moved onto one side of a seam and joined where they continue each
 * other. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_bsrep.h"
#include "ag_sbx_grid.h"

/* ------------------------------------------------------------------------
 * Loose ends
 * ------------------------------------------------------------------------ */
AG_SSX_END *ag_ssx_end_pair_link(AG_SSX_END **list, AG_SSX_END **loose, AG_SSX_END *e,
                                 AG_SSX_END *f) {
  // Both ends leave their own rings first, because ag_sbx_ring_add splices whole rings and would
  // carry their neighbours along. The result is a two-end ring, e then f, that is in neither list;
  // the caller has to connect it or put it back.
  ag_sbx_ring_cut(list, e, e);
  ag_sbx_ring_cut(loose, f, f);
  AG_SSX_END *two = e;
  ag_sbx_ring_add(&two, f);
  return two;
}

// Settles a start e and a finish f on one patch pair: the one at the estimated middle of the curve
// between them, since the two ends may carry different pairs.
void ag_ssx_end_pair_fix(AG_SSX_END *e, AG_SSX_END *f, AG_SSX_WORK *work, int *status) {
  double C1[3], C2[3], M[3];
  if (ag_conic_apex(e->P, e->T, f->P, f->T, C1, C2) != 0) {
    // These are the weights of a cubic Bézier curve at t = 1/2 with C1 and C2 as inner control
    // points, and they add up to 1. Along one axis, values 0, 1, 2, 3 give 0.375 + 0.75 + 0.375 =
    // 1.5.
    for (int i = 0; i < 3; i++)
      M[i] = 0.125 * e->P[i] + 0.375 * C1[i] + 0.375 * C2[i] + 0.125 * f->P[i];
  } else {
    for (int i = 0; i < 3; i++) M[i] = 0.5 * (e->P[i] + f->P[i]);
  }
  double uvA[2] = {0.5 * (e->A.uv[0] + f->A.uv[0]), 0.5 * (e->A.uv[1] + f->A.uv[1])};
  double uvB[2] = {0.5 * (e->B.uv[0] + f->B.uv[0]), 0.5 * (e->B.uv[1] + f->B.uv[1])};
  ag_pt_on_bs_srf(work->srfA, M, uvA, status);
  if (*status) return;
  ag_pt_on_bs_srf(work->srfB, M, uvB, status);
  if (*status) return;
  ag_find_srf_span(uvA[0], uvA[1], work->srfA);
  ag_find_srf_span(uvB[0], uvB[1], work->srfB);
  AG_SNODE *na = work->srfA->node, *nb = work->srfB->node;
  AG_SBX_PAIR *pair = ag_sbx_pair_find(work, na, nb, nullptr);
  if (!pair) {
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  AG_SBX_NODE *la = ag_sbx_find_leaf(work->treeA, na, nullptr);
  AG_SBX_NODE *lb = ag_sbx_find_leaf(work->treeB, nb, nullptr);
  if (!la || !lb || !la->patch || !lb->patch) return;
  AG_SURFACE *pa = ag_bsrep_first(la->patch), *pb = ag_bsrep_first(lb->patch);
  ag_ssx_end_fix(work->srfA, work->srfB, pa, pb, e, pair, AG_XSS_TOL, status);
  if (!*status) ag_ssx_end_fix(work->srfA, work->srfB, pa, pb, f, pair, AG_XSS_TOL, status);
}

// Links starts (negative code) to other loose ends in two ways: along a parameter line of both
// surfaces at once, or by chord direction. A start gets at most one try, against its nearest
// candidate, and goes back to the loose ring if that fails.
void ag_ssx_link_loose_ends(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int *status) {
  if (!work || !xh || !work->ends || work->ends->next == work->ends) return;
  AG_SSX_END *E = nullptr;
  std::vector<AG_SSX_END *> starts;
  for (AG_SSX_END *e = work->ends;;) {
    AG_SSX_END *n = e->next == e ? nullptr : e->next;
    const int last = n == work->ends || !n;
    if (ag_sbx_code_sign(e) < 0) starts.push_back(e);
    if (last) break;
    e = n;
  }
  // With the starts taken out, the nearest-end search over work->ends cannot return another start,
  // or e itself.
  for (AG_SSX_END *e : starts) ag_ssx_end_move_to(&work->ends, e, &E);
  for (AG_SSX_END *e : starts) {
    if (!E || !work->ends || *status) break;
    AG_SSX_END *f = ag_ssx_end_nearest(e, work->ends);
    if (!f || (abs(e->code) != 1 && abs(f->code) != 1)) continue;
    int ca = 0, cb = 0;
    int r = ag_ssx_ends_iso(work->srfA, work->srfB, e, f, &ca, &cb, status);
    if (*status) break;
    if (r != 1) r = 0;
    if (r && ca && cb) {
      AG_SSX_END *two = ag_ssx_end_pair_link(&E, &work->ends, e, f);
      ag_find_srf_span(0.5 * (e->A.uv[0] + f->A.uv[0]), 0.5 * (e->A.uv[1] + f->A.uv[1]),
                       work->srfA);
      ag_find_srf_span(0.5 * (e->B.uv[0] + f->B.uv[0]), 0.5 * (e->B.uv[1] + f->B.uv[1]),
                       work->srfB);
      AG_SBX_PAIR *pair = ag_sbx_pair_find(work, work->srfA->node, work->srfB->node, nullptr);
      if (!pair) {
        // The two ends are in neither ring by now, so they must go back to the loose ring or
        // nothing would refer to them any more.
        ag_sbx_ring_add(&work->ends, two);
        *status = AG_SSX_NO_MEMORY;
        break;
      }
      e->pair = f->pair = pair;
      ag_ssx_connect(&two, e, f, &xh->pseg0);
      continue;
    }
    double a, b, c;
    if (ag_ssx_chord_cos(e, f, &a, &b, &c) == 0 && a > AG_SSX_LINK_COS && b > AG_SSX_LINK_COS &&
        c > AG_SSX_LINK_COS) {
      AG_SSX_END *two = ag_ssx_end_pair_link(&E, &work->ends, e, f);
      ag_ssx_end_pair_fix(e, f, work, status);
      if (*status) {
        ag_sbx_ring_add(&work->ends, two);
        break;
      }
      ag_ssx_connect(&two, e, f, &xh->pseg0);
    }
  }
  // The starts not linked go back (also after a status: the release frees
  // them with the loose ring).
  if (E) ag_sbx_ring_add(&work->ends, E);
}

/* ------------------------------------------------------------------------
 * Seams
 * ------------------------------------------------------------------------ */
void ag_pseg_unlink(AG_XSS_PSEG *p, AG_XSS_PSEG **ring) {
  if (!p || !ring || !*ring) return;
  if (p->next == p || !p->next) {
    if (*ring == p) *ring = nullptr;
  } else {
    if (*ring == p) *ring = p->next;
    p->prev->next = p->next;
    p->next->prev = p->prev;
  }
  p->next = p->prev = p;
}

void ag_pseg_append(AG_XSS_PSEG *p, AG_XSS_PSEG **ring) {
  p->next = p->prev = p;
  if (!*ring) {
    *ring = p;
    return;
  }
  AG_XSS_PSEG *h = *ring, *t = h->prev;
  t->next = p;
  p->prev = t;
  p->next = h;
  h->prev = p;
}

/* 1 when the end x continues the end y: same id, no branch ends, points,
 * tangents and both parameter pairs coincide. */
static int ag_pseg_ends_meet(const AG_SSX_END *y, const AG_SSX_END *x) {
  if (x->id != y->id || x->branch || y->branch) return 0;
  if (!(ag_v_dist(x->P, y->P, 3) < AG_XSS_TOL)) return 0;
  if (!(ag_v_dist(x->T, y->T, 3) < AG_SIN_HALF_DEG)) return 0;
  return ag_v_eq_tol(x->A.uv, y->A.uv, 10.0 * AG_SSX_PAR_TOL, 2) &&
         ag_v_eq_tol(x->B.uv, y->B.uv, 10.0 * AG_SSX_PAR_TOL, 2);
}

int ag_pseg_abut(const AG_XSS_PSEG *q, const AG_XSS_PSEG *r) {
  const AG_SSX_END *qf = ag_ssx_pseg_first(q), *ql = ag_ssx_pseg_last(q);
  const AG_SSX_END *rf = ag_ssx_pseg_first(r), *rl = ag_ssx_pseg_last(r);
  if (!qf || !ql || !rf || !rl) return 0;
  if (ag_pseg_ends_meet(ql, rf)) return 1;
  if (ag_pseg_ends_meet(rl, qf)) return 2;
  return 0;
}

// q must already be out of the ring, or it could be compared with itself and then released. A join
// changes one end of q, so the search starts over from the ring's head; it stops after a full turn
// without a match.
void ag_pseg_merge(AG_XSS_PSEG *q, AG_XSS_PSEG **ring) {
  for (int found = 1; found && *ring;) {
    found = 0;
    AG_XSS_PSEG *r = *ring;
    do {
      const int k = ag_pseg_abut(q, r);
      if (k) {
        ag_pseg_unlink(r, ring);
        AG_SSX_END *qf = ag_ssx_pseg_first(q), *rf = ag_ssx_pseg_first(r);
        if (k == 1) {
          ag_sbx_ring_add(&qf, rf);
          q->vtx1 = r->vtx1;
        } else {
          ag_sbx_ring_add(&rf, qf);
          q->vtx0 = r->vtx0;
        }
        // The ends and vertices now belong to q, so r drops its vertex pointers before its record
        // is released.
        r->vtx0 = r->vtx1 = nullptr;
        ag_db_xss_pseg(&r);
        found = 1;
        break;
      }
      r = r->next;
    } while (r && r != *ring);
  }
}

// Tests whether the span from e1 to e2 runs along a domain side of either surface. Sides are
// numbered 0 for low v, 1 for high u, 2 for high v and 3 for low u; -1 means none.
void ag_ssx_end_seam_sides(AG_SURFACE *SA, AG_SURFACE *SB, AG_SSX_END *e1, AG_SSX_END *e2,
                           int *sA, int *sB, int *status) {
  *sA = *sB = -1;
  int code[2] = {0, 0};
  const int r = ag_ssx_ends_iso(SA, SB, e1, e2, &code[0], &code[1], status);
  if (*status || r != 1) return;
  for (int i = 0; i < 2; i++) {
    AG_SURFACE *S = i ? SB : SA;
    const double *uv = i ? e1->B.uv : e1->A.uv;
    int *side = i ? sB : sA;
    const int c = code[i] == 1 ? 0 : (code[i] == 2 ? 1 : -1);  // the shared coordinate
    if (c < 0) continue;
    // The flag for ag_sbx_first and ag_sbx_last runs opposite to the index into uv: 1 asks for the
    // u range, 0 for the v range. A shared u (c = 0) therefore gives along = 1.
    const int along = c == 0 ? 1 : 0;
    const double lo = ag_sbx_first(S, along), hi = ag_sbx_last(S, along);
    const double m = AG_SSX_SEAM_FRAC * (hi - lo);
    double P[3], Q[3], w[2] = {uv[0], uv[1]};
    if (ag_eval_srf_pt(uv[0], uv[1], S, P) < 0) continue;
    if (fabs(uv[c] - lo) > m && fabs(uv[c] - hi) <= m) {
      w[c] = hi;
      if (ag_eval_srf_pt(w[0], w[1], S, Q) >= 0 && ag_v_dist(P, Q, 3) <= AG_XSS_TOL)
        *side = c == 0 ? 1 : 2;
    } else if (fabs(uv[c] - lo) <= m) {
      w[c] = lo;
      if (ag_eval_srf_pt(w[0], w[1], S, Q) >= 0 && ag_v_dist(P, Q, 3) <= AG_XSS_TOL)
        *side = c == 0 ? 3 : 0;
    }
    if (*side >= 0) ag_ssx_end_dir_code(e1, i, 1);
  }
}

/* The side of a chain on one surface from its counts per side. */
static int ag_ssx_seam_side(const AG_SURFACE *S, const int *cnt, int n) {
  if (n <= 0) return -1;
  if (cnt[0] == n) return 0;
  // On a surface closed in u, sides 1 and 3 are the same curve in space, so both are filed as 3;
  // likewise 2 becomes 0 when closed in v. Counts {0, 3, 0, 0} with n = 3 give 3 when closed and 1
  // when open.
  if (cnt[1] == n) return S->formu > 0 ? 3 : 1;
  if (cnt[2] == n) return S->formv > 0 ? 0 : 2;
  if (cnt[3] == n) return 3;
  // On a closed surface the spans of one chain may lie on both copies of the seam: counts {0, 2,
  // 0, 1} with n = 3 still give side 3. On an open surface these are two different sides, and the
  // answer is none.
  if (cnt[1] + cnt[3] == n) return S->formu > 0 ? 3 : -1;
  if (cnt[0] + cnt[2] == n) return S->formv > 0 ? 0 : -1;
  return -1;
}

void ag_ssx_pseg_seam_sides(AG_SURFACE *SA, AG_SURFACE *SB, AG_XSS_PSEG *p, int *sA, int *sB,
                            int *status) {
  *sA = *sB = -1;
  AG_SSX_END *first = ag_ssx_pseg_first(p);
  if (!first || !ag_ssx_pseg_last(p)) return;
  int cA[4] = {0, 0, 0, 0}, cB[4] = {0, 0, 0, 0}, nA = 0, nB = 0;
  AG_SSX_END *c = first;
  for (int guard = 0; guard < AG_SSX_CHAIN_MAX; guard++) {
    AG_SSX_END *nx = c->next;
    if (!nx || nx == c) break;
    int kA, kB;
    ag_ssx_end_seam_sides(SA, SB, c, nx, &kA, &kB, status);
    if (*status || (kA == -1 && kB == -1)) return;
    if (kA >= 0) cA[kA]++, nA++;
    if (kB >= 0) cB[kB]++, nB++;
    // A finish is followed by the start of the next span, so it is stepped over; another kind of
    // end begins the next span itself. For s1 f1 s2 f2 the spans are s1-f1 and s2-f2, and the walk
    // stops back at s1.
    c = nx->code > 0 ? nx->next : nx;
    if (c == first || nx == first) break;
  }
  *sA = ag_ssx_seam_side(SA, cA, nA);
  *sB = ag_ssx_seam_side(SB, cB, nB);
}

void ag_ssx_pseg_to_seam(AG_SSX_WORK *work, AG_XSS_PSEG *p, int i, int k) {
  AG_SURFACE *S = i ? work->srfB : work->srfA;
  const double bound = k == 0 ? ag_sbx_first(S, 0)
                     : k == 1 ? ag_sbx_last(S, 1)
                     : k == 2 ? ag_sbx_last(S, 0)
                              : ag_sbx_first(S, 1);
  AG_SSX_END *first = ag_ssx_pseg_first(p), *e = first;
  if (e) do {
      AG_SSX_END_SRF *sub = i ? &e->B : &e->A;
      sub->uv[(k == 1 || k == 3) ? 0 : 1] = bound;
      if (e->pair) {
        AG_SNODE *n = i ? e->pair->corner : e->pair->owner->corner;
        // The end's patch has to follow its new parameter. For side 3 the walk goes down the u
        // spans until the corner knot is no longer above the bound; a null neighbour ends it too.
        for (int g = 0; n && g < AG_SSX_CHAIN_MAX; g++) {
          AG_SNODE *m = nullptr;
          if (k == 0 && ag_sbx_knot(n, 0) > bound) m = ag_sbx_span_prev(n, 0);
          else if (k == 3 && ag_sbx_knot(n, 1) > bound) m = ag_sbx_span_prev(n, 1);
          else if (k == 1 && ag_sbx_hi(n, 1) < bound) m = ag_sbx_span_next(n, 1);
          else if (k == 2 && ag_sbx_hi(n, 0) < bound) m = ag_sbx_span_next(n, 0);
          if (!m) break;
          n = m;
        }
        AG_SBX_PAIR *np = i ? ag_sbx_pair_find(work, e->pair->owner->corner, n, nullptr)
                            : ag_sbx_pair_find(work, n, e->pair->corner, nullptr);
        if (np) {
          e->pair = np;
          sub->node = n;
        }
      }
      e = e->next;
    } while (e && e != first);
}

void ag_ssx_psegs_join(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int *status) {
  if (!work || !xh || *status) return;
  AG_XSS_PSEG *bucket[5][5];
  for (int a = 0; a < 5; a++)
    for (int b = 0; b < 5; b++) bucket[a][b] = nullptr;
  while (xh->pseg0) {
    AG_XSS_PSEG *p = xh->pseg0;
    int sA, sB;
    ag_ssx_pseg_seam_sides(work->srfA, work->srfB, p, &sA, &sB, status);
    if (*status) {
      for (int a = 0; a < 5; a++)
        for (int b = 0; b < 5; b++) ag_db_xss_psegs(&bucket[a][b]);
      return;
    }
    // ag_ssx_seam_side has already folded 1 into 3 and 2 into 0 for closed surfaces, so these two
    // cases cover both copies of a seam.
    if (sA == 0 && work->srfA->formv > 0) ag_ssx_pseg_to_seam(work, p, 0, 0);
    else if (sA == 3 && work->srfA->formu > 0) ag_ssx_pseg_to_seam(work, p, 0, 3);
    if (sB == 0 && work->srfB->formv > 0) ag_ssx_pseg_to_seam(work, p, 1, 0);
    else if (sB == 3 && work->srfB->formu > 0) ag_ssx_pseg_to_seam(work, p, 1, 3);
    ag_pseg_unlink(p, &xh->pseg0);
    // The shift turns the missing side into a slot of its own: (-1 + 5) % 5 = 4, while (3 + 5) % 5
    // = 3, so sides 0 to 3 keep their numbers.
    ag_pseg_append(p, &bucket[(sA + 5) % 5][(sB + 5) % 5]);
  }
  for (int a = 0; a < 5; a++)
    for (int b = 0; b < 5; b++)
      while (bucket[a][b]) {
        AG_XSS_PSEG *q = bucket[a][b];
        // q leaves the bucket before merging, so the bucket shrinks by at least one chain per
        // turn. Chains in different buckets are not compared with each other.
        ag_pseg_unlink(q, &bucket[a][b]);
        ag_pseg_merge(q, &bucket[a][b]);
        ag_pseg_append(q, &xh->pseg0);
      }
}
