/* ag_x_crv_te.cpp: a curve against one trimmed edge of a face.  The uv
 * curve is intersected with the edge's p-curve and its 3D image with the
 * edge's 3D curve; both curve/curve results are tidied (seam duplicates,
 * coincident stretches, end codes) and turned into crossing records, the
 * parameter-space ones winning where both found a place.  An edge without
 * a 3D curve sits at a pole and is met through the pole point.  The ring
 * merges and classification are in ag_xcf_node.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xcf.h"
#include "ag_o_ring.h"
#include "ag_o_topo.h"
#include "ag_xcf_int.h"

// When c heads the ring, the head moves to its successor, or to null when c is the only record.
// The caller's own pointer is stale afterwards, so the loops below fetch the neighbour before they
// call this.
static void ccxd_remove(AG_XCC_HEADER *h, AG_CCXD *c) {
  if (h->ccxd0 == c) h->ccxd0 = (c->next && c->next != c) ? c->next : nullptr;
  ag_db_dlnode(&c);
}

// The codes 6 and -6, which ag_xcc_edge_fix gives where both curves end at once, do not count
// here.
static int end_code(int v) { return v == -4 || v == 4 || v == 5; }

/* Collapses a run of records at one end of the curve (head: the first
 * records, with |from| above 4; else the last ones with |to|) to one
 * survivor. */
static void reduce_end_run(AG_XCC_HEADER *h, int head) {
  // Example for the head: from codes 5, 6, 5, 1 give a run of k = 3. The record with 6 survives,
  // is rewritten to from = 5 and takes to = 1 from the record behind the run.
  AG_CCXD *first = h->ccxd0;
  const int n = ag_ring_count(first);
  if (n < 2) return;
  auto code = [head](const AG_CCXD *c) { return head ? c->from : c->to; };
  auto step = [head](AG_CCXD *c) { return head ? c->next : c->prev; };
  AG_CCXD *start = head ? first : first->prev;
  int k = 0;
  // The bound k < n stops the walk after one lap when every record of the ring belongs to the run.
  for (AG_CCXD *p = start; k < n && abs(code(p)) > 4; p = step(p)) k++;
  if (k == 0) return;
  /* The survivor: the nearest record at both ends at once, else the
   * nearest one within 10 eps, else the first of the run. */
  AG_CCXD *keep = nullptr, *near = nullptr;
  int ki = 0, ni = 0;
  AG_CCXD *p = start;
  for (int i = 0; i < k; i++, p = step(p)) {
    if (abs(code(p)) == 6 && (!keep || p->dist < keep->dist)) {
      keep = p;
      ki = i;
    }
    if (p->dist < 10 * h->eps && (!near || p->dist < near->dist)) {
      near = p;
      ni = i;
    }
  }
  if (!keep) {
    keep = near ? near : start;
    ki = near ? ni : 0;
  }
  // Read before the removals, because afterwards it can no longer be reached by stepping from the
  // run's start.
  AG_CCXD *beyond = p; /* the first record after the run (start again when whole) */
  const int whole = (k == n);
  p = start;
  for (int i = 0; i < k; i++) {
    AG_CCXD *nx = step(p);
    if (p != keep) ccxd_remove(h, p);
    p = nx;
  }
  // With the whole ring in the run there is no neighbour to take a code from, so the survivor
  // keeps its own codes.
  if (whole) return;
  if (head) {
    h->ccxd0 = keep;
    keep->from = 5;
    // Records between the survivor and the neighbour are gone, so the survivor's open side must
    // repeat the neighbour's code. If it was the last of the run, it already borders that
    // neighbour.
    if (ki < k - 1) keep->to = beyond->from;
  } else {
    keep->to = 5;
    if (ki < k - 1) keep->from = beyond->to;
  }
}

/* Collapses a short coincident stretch p, q into one record when the
 * outer codes allow it: the survivor, or null when nothing collapsed. */
static AG_CCXD *collapse_pair(AG_XCC_HEADER *h, AG_CCXD *p, AG_CCXD *q) {
  // The outer codes are saved first because the branches overwrite the records' fields. Pairs that
  // match no branch, such as 5 with 5 or -4 with 4, stay as two records, so a stretch spanning a
  // whole curve is not lost.
  const int pf = p->from, qt = q->to;
  AG_CCXD *keep = nullptr;
  if ((pf == -4 || pf == 4) && qt == pf) {
    keep = p->dist < q->dist ? p : q;
    keep->from = keep->to = pf;
  } else if ((pf == -4 || pf == 4) && !end_code(qt)) {
    keep = p;
    p->to = pf;
  } else if (pf == 5 && !end_code(qt)) {
    keep = p;
    p->to = qt;
  } else if (!end_code(pf) && !end_code(qt)) {
    keep = p->dist < q->dist ? p : q;
    keep->from = pf;
    keep->to = qt;
  } else if (!end_code(pf) && (qt == -4 || qt == 4)) {
    keep = q;
    q->from = qt;
  } else if (!end_code(pf) && qt == 5) {
    keep = q;
    q->from = pf;
  }
  if (keep) ccxd_remove(h, keep == p ? q : p);
  return keep;
}

// Works on the ring in place and may empty it. The order matters: neighbours must agree on code 0
// before interior points go, and end codes must be set before the runs are reduced. A null or
// empty header is left alone.
void ag_xcc_edge_fix(AG_XCC_HEADER *h, int dir) {
  if (!h || !h->ccxd0 || !h->crvA || !h->crvB) return;
  AG_CURVE *A = h->crvA, *B = h->crvB;
  double da[2], db[2];
  if (ag_crv_domain(A, da) < 0 || ag_crv_domain(B, db) < 0) return;
  const double se = AG_XCF_SQRT_EPS, eps = h->eps;
  /* Seam duplicates on a closed edge curve. */
  if (dir != 0 && ag_crv_is_closed(B)) {
    double B0[3] = {0, 0, 0};
    ag_crv_end_pt(B, 0, B0);
    const double reach = (db[1] - db[0]) / 10.0;
    // dir selects which of the two copies of the seam point goes: 1 drops the one near the start
    // of B's domain, any other nonzero value the one near its end. With domain 0 to 10 and dir =
    // 1, a seam record at t = 0 goes and one at t = 10 stays.
    const double end = dir == 1 ? db[0] : db[1];
    AG_CCXD *first = h->ccxd0;
    const int n = ag_ring_count(first);
    AG_CCXD *c = first;
    for (int i = 0; i < n; i++) {
      AG_CCXD *nx = c->next;
      if (ag_v_dist(c->B, B0, B->dim) <= se && fabs(c->t - end) <= reach) ccxd_remove(h, c);
      c = nx;
    }
    if (!h->ccxd0) return;
  }
  AG_CCXD *head = h->ccxd0;
  // Code 0 means that the curves coincide up to the neighbouring record. The first record has no
  // neighbour before it and the last none after it, so 0 cannot stand there.
  if (head->from == 0) head->from = -1;
  if (head->prev->to == 0) head->prev->to = -1;
  /* Settle where neighbours disagree about a coincident stretch. */
  for (AG_CCXD *p = head; p; p = ag_ring_step(p, head)) {
    AG_CCXD *q = ag_ring_step(p, head);
    if (!q) break;
    // Only pairs where exactly one side says 0 need a decision.
    if (p->to == q->from || (p->to != 0 && q->from != 0)) continue;
    // Probes at about one and two thirds of the way: for s = 0 and s = 3 they lie at 0.99 and
    // 2.01. Both must lie on both curves for the stretch to count as coincident.
    const double s1 = 0.67 * p->s + 0.33 * q->s, t1 = 0.67 * p->t + 0.33 * q->t;
    const double s2 = 0.33 * p->s + 0.67 * q->s, t2 = 0.33 * p->t + 0.67 * q->t;
    const int on = ag_crv_pt_on_crv(s1, A, t1, B, eps) && ag_crv_pt_on_crv(s2, A, t2, B, eps);
    p->to = on ? 0 : 1;
    q->from = p->to;
  }
  /* Interior points of a stretch go. */
  {
    const int n = ag_ring_count(h->ccxd0);
    AG_CCXD *c = h->ccxd0;
    for (int i = 0; i < n; i++) {
      AG_CCXD *nx = c->next;
      // The outer sides of the first and last record are nonzero by now and neighbours agree on 0,
      // so both end records of a stretch survive this.
      if (c->from == 0 && c->to == 0) ccxd_remove(h, c);
      c = nx;
    }
    if (!h->ccxd0) return;
  }
  /* End codes. */
  head = h->ccxd0;
  for (AG_CCXD *c = head; c; c = ag_ring_step(c, head)) {
    // A start or end of A is marked first, so that the edge test below can tell a double end from
    // an edge end alone. A record at the start of both curves with codes 1 and 1 becomes from =
    // -6, to = -4.
    if (fabs(c->s - da[0]) <= se) c->from = 5;
    if (fabs(c->s - da[1]) <= se) c->to = 5;
    int *code[2] = {&c->from, &c->to};
    for (int k = 0; k < 2; k++) {
      // A side inside a coincident stretch keeps its 0 even at an end of B, otherwise the stretch
      // would lose its mark.
      if (*code[k] == 0) continue;
      if (fabs(c->t - db[0]) <= se)
        *code[k] = *code[k] == 5 ? -6 : -4;
      else if (fabs(c->t - db[1]) <= se)
        *code[k] = *code[k] == 5 ? 6 : 4;
    }
  }
  /* Runs at the curve's ends. */
  reduce_end_run(h, 1);
  head = h->ccxd0;
  // A first record with an end code on both sides leaves no curve behind it, so it alone stands
  // for the result.
  if (ag_ring_count(head) > 1 && head->from == 5 && abs(head->to) > 4) {
    while (head->next != head) ccxd_remove(h, head->next);
    head->to = 5;
  }
  if (ag_ring_count(h->ccxd0) > 1) reduce_end_run(h, 0);
  head = h->ccxd0;
  if (ag_ring_count(head) == 1) {
    // A lone record cannot border a stretch, so 0 and other small codes become -1, while codes of
    // magnitude 4 and above stay.
    if (abs(head->from) < 4) head->from = -1;
    if (abs(head->to) < 4) head->to = -1;
    return;
  }
  /* Short coincident stretches collapse to one record. */
  for (AG_CCXD *p = h->ccxd0; p;) {
    AG_CCXD *q = ag_ring_step(p, h->ccxd0);
    if (!q) break;
    double M[3] = {0, 0, 0};
    // The midpoint test keeps a stretch that runs round a loop: its two ends may coincide within
    // eps while its middle is far away.
    if (p->to == 0 && q->from == 0 && ag_v_dist(p->A, q->A, A->dim) <= eps &&
        ag_eval_crv_pt(0.5 * (p->s + q->s), A, M) >= 0 &&
        ag_v_dist(M, p->A, A->dim) <= eps / 2 && ag_v_dist(M, q->A, A->dim) <= eps / 2) {
      AG_CCXD *keep = collapse_pair(h, p, q);
      if (keep) {
        // The survivor is tried again with its new successor, so a chain of short stretches can
        // shrink to one record.
        p = keep;
        continue;
      }
    }
    p = q;
  }
}

/* An end of the uv curve's domain: whether x lies at its start (end). */
static int at_end(double x, double a) { return fabs(x - a) <= AG_XCF_SQRT_EPS; }

// Completes a curve/curve record with the parameters and points it lacks and adds it to the ring.
// Returns 1 when a node was built, 0 when the record is skipped because a projection or evaluation
// failed or the ends disagree, and -1 when the node could not be built.
int ag_xcf_add_ccxd(AG_XCF_NODE **ring, AG_CCXD *c, AG_CURVE *crv, AG_CURVE *uvc, AG_TEDGE *te,
                    int uv_origin, double eps) {
  AG_FACE *face = ag_te_face(te);
  AG_SURFACE *srf = face ? face->srf : nullptr;
  if (!srf || !te->pedge) return 0;
  AG_CURVE *e = ag_te_edge(te);
  double t3, P[3], t, uv[2], te_t, E[3], pe_t, pe_uv[2], dist, uv_dist;
  if (uv_origin == 0) {
    t3 = c->s;
    te_t = c->t;
    ag_v_copy(c->A, P, 3);
    ag_v_copy(c->B, E, 3);
    dist = c->dist;
    if (ag_te_pcrv_params(te, te_t, &pe_t, nullptr) != 0) return 0;
    if (ag_eval_crv_pt(pe_t, te->pedge, pe_uv) < 0) return 0;
    // The search on the surface is preset with the p-curve's point, which belongs to the same
    // place on the edge.
    double uvs[2] = {pe_uv[0], pe_uv[1]};
    if (ag_pt_srf_param(srf, P, 1, uvs) < 0) return 0;
    if (uvc) {
      t = c->s;
      if (ag_pt_crv_param(uvc, uvs, 12, &t) != 0 || ag_eval_crv_pt(t, uvc, uv) < 0) return 0;
      double S[3];
      if (ag_eval_srf_pt(uv[0], uv[1], srf, S) < 0) return 0;
      // A separate variable, so that a failed second search leaves t intact. uv may have been
      // overwritten by then and is evaluated again at t.
      double t2 = t;
      if (ag_v_dist(S, P, 3) > 2 * eps && ag_pt_crv_param(uvc, uvs, 0, &t2) == 0 &&
          ag_eval_crv_pt(t2, uvc, uv) >= 0)
        t = t2;
      else if (ag_eval_crv_pt(t, uvc, uv) < 0)
        return 0;
    } else {
      t = c->s;
      ag_v_copy(uvs, uv, 2);
    }
    uv_dist = ag_v_dist(uv, pe_uv, 2);
  } else {
    t = c->s;
    pe_t = c->t;
    ag_v_copy(c->A, uv, 2);
    ag_v_copy(c->B, pe_uv, 2);
    uv_dist = c->dist;
    if (ag_eval_srf_pt(uv[0], uv[1], srf, P) < 0) return 0;
    t3 = t;
    if (crv && ag_pt_crv_param(crv, P, 12, &t3) != 0) return 0;
    if (e) {
      // The preset for the edge parameter is negated when the edge runs against the p-curve: pe_t
      // = 2 gives -2.
      te_t = te->revedge == 1 ? -pe_t : pe_t;
      if (ag_pt_crv_param(e, P, 12, &te_t) != 0 || ag_eval_crv_pt(te_t, e, E) < 0) return 0;
    } else {
      // Without a 3D curve there is no edge parameter, and the surface point under the p-curve
      // takes the place of the edge point.
      te_t = AG_XCF_NONE;
      if (ag_eval_srf_pt(pe_uv[0], pe_uv[1], srf, E) < 0) return 0;
    }
    dist = ag_v_dist(P, E, 3);
  }
  double tw_t = AG_XCF_NONE, tw_uv[2] = {AG_XCF_NONE, AG_XCF_NONE};
  // The same edge parameter is carried over to the twin's p-curve. Without a 3D edge or such a
  // p-curve the twin's values stay AG_XCF_NONE.
  if (e && te->twin && te->twin->pedge) {
    if (ag_te_pcrv_params(te, te_t, nullptr, &tw_t) != 0) return 0;
    if (ag_eval_crv_pt(tw_t, te->twin->pedge, tw_uv) < 0) return 0;
  }
  double d[2];
  // Both parameters are tested against one domain. On a closed curve with domain 0 to 1, t = 0
  // with t3 = 1 names opposite ends, so the record is skipped.
  AG_CURVE *ref = uvc ? uvc : crv;
  if (ref && ag_crv_domain(ref, d) == 0)
    for (int k = 0; k < 2; k++)
      if (at_end(t, d[k]) != at_end(t3, d[k])) return 0;
  AG_XCF_NODE *n = ag_bld_xcf_node(ring, face, te, t3, P, t, uv, te_t, E, pe_t, pe_uv, tw_t,
                                   tw_uv, dist, uv_dist, c->from, c->to, uv_origin);
  return n ? 1 : -1;
}

/* The parameter tolerance at a record when merging space records. */
static double rec_tol(AG_XCF_NODE *r, AG_CURVE *uvc, AG_SURFACE *srf, double eps) {
  return uvc ? ag_xcf_t_tol(r->t, uvc, eps, srf) : eps;
}

// A skipped record does not stop the loop. A failed build does, and the nodes gathered so far are
// still returned.
static AG_XCF_NODE *ring_of(AG_XCC_HEADER *x, AG_CURVE *crv, AG_CURVE *uvc, AG_TEDGE *te,
                            int origin) {
  AG_XCF_NODE *ring = nullptr;
  if (!x) return nullptr;
  for (AG_CCXD *c = x->ccxd0; c; c = ag_ring_step(c, x->ccxd0))
    if (ag_xcf_add_ccxd(&ring, c, crv, uvc, te, origin, x->eps) < 0) break;
  return ring;
}

AG_XCF_NODE *ag_xcf_from_xcc(AG_CURVE *crv, AG_XCC_HEADER *x3, AG_CURVE *uvc, AG_XCC_HEADER *x2,
                             AG_TEDGE *te) {
  if (!te) return nullptr;
  AG_XCF_NODE *r3 = ring_of(x3, crv, uvc, te, 0);
  AG_XCF_NODE *r2 = ring_of(x2, crv, uvc, te, 1);
  if (!r3) return r2;
  if (!r2) return r3;
  AG_FACE *face = ag_te_face(te);
  AG_SURFACE *srf = face ? face->srf : nullptr;
  // x3 cannot be null here, since a null header gives no r3.
  const double eps = x3->eps;
  /* Plain crossings are the parameter-space ring's to report. */
  {
    const int n = ag_xcf_count(r3);
    AG_XCF_NODE *p = r3;
    for (int i = 0; i < n; i++) {
      AG_XCF_NODE *nx = p->next;
      // Nodes with a 0 or a 5 on either side stay, as stretch ends or curve ends. This runs only
      // when both rings hold nodes, so a space ring on its own keeps its plain crossings.
      if (p->to != 0 && p->from != 0 && p->to != 5 && p->from != 5) ag_xcf_free_node(&r3, &p);
      p = nx;
    }
  }
  AG_XCF_NODE *first = nullptr, *last = nullptr;
  // A node at the curve's start that opens no stretch is set aside, and likewise one at its end.
  // Left in the ring, they would shift the pairing below.
  if (r3 && r3->from == 5 && r3->to != 0) {
    first = r3;
    ag_xcf_unlink(&r3, first);
  }
  if (r3 && r3->prev->to == 5 && r3->prev->from != 0) {
    last = r3->prev;
    ag_xcf_unlink(&r3, last);
  }
  // What remains is taken two at a time as start and end of a stretch. Each pair becomes a ring of
  // its own before merging, and an odd node left over is freed.
  while (r3) {
    AG_XCF_NODE *a = r3, *b = ag_ring_successor(a);
    if (!b) {
      ag_xcf_free_node(&r3, &a);
      break;
    }
    ag_xcf_unlink(&r3, a);
    ag_xcf_unlink(&r3, b);
    ag_ring_link(b, a, a);
    // Both tolerances are computed before the merge, which is handed the nodes by address.
    const double t0 = rec_tol(a, uvc, srf, eps), t1 = rec_tol(b, uvc, srf, eps);
    ag_xcf_merge_seg(&a, &r2, t0, t1);
  }
  if (first) ag_xcf_merge_pt(&first, &r2, rec_tol(first, uvc, srf, eps));
  if (last) ag_xcf_merge_pt(&last, &r2, rec_tol(last, uvc, srf, eps));
  return r2;
}

/* A curve/curve result of a against b within eps; null when the run
 * fails or memory is short. */
static AG_XCC_HEADER *xcc_run(AG_CURVE *a, AG_CURVE *b, double eps) {
  AG_XCC_HEADER *h = ag_bld_xcch(a, b, eps, nullptr);
  if (!h) return nullptr;
  int st = 0;
  ag_xcc_eps(h, &st);
  if (st != 0) ag_db_xcch(&h);
  return h;
}

/* An edge on a collapsed side: the crossing is the pole itself. */
static AG_XCF_NODE *pole_tedge(AG_CURVE *uvc, AG_CURVE *crv, AG_TEDGE *te, AG_SURFACE *srf,
                               double tol) {
  if (!srf->poleu && !srf->polev) return nullptr;
  double pd[2], uvm[2], pole[3], Su[3], Sv[3];
  if (ag_crv_domain(te->pedge, pd) < 0) return nullptr;
  const double pm = 0.5 * (pd[0] + pd[1]);
  if (ag_eval_crv_pt(pm, te->pedge, uvm) < 0 ||
      ag_eval_srf_d1(uvm[0], uvm[1], srf, pole, Su, Sv) < 0)
    return nullptr;
  // L turns the space tolerance into a parameter one: tol = 0.001 with L = 10 gives 0.0001. Below
  // the square-root epsilon the quotient would be useless, so the uv run is left out.
  const double L = ag_v_len(srf->poleu ? Su : Sv, 3);
  AG_XCC_HEADER *x2 = nullptr;
  if (uvc && L >= AG_XCF_SQRT_EPS) {
    double t2 = tol / L;
    x2 = xcc_run(uvc, te->pedge, t2 < AG_XCF_SQRT_EPS ? AG_XCF_SQRT_EPS : t2);
    // An empty result is dropped so that control falls through to the search by the pole point.
    if (x2 && !x2->ccxd0) ag_db_xcch(&x2);
  }
  if (x2) {
    ag_xcc_edge_fix(x2, 0);
    AG_XCF_NODE *r = ag_xcf_from_xcc(crv, nullptr, uvc, x2, te);
    ag_db_xcch(&x2);
    return r;
  }
  if (!crv) return nullptr;
  double tc = 0, C[3], sd[4];
  if (ag_pt_crv_param(crv, pole, 0, &tc) != 0 || ag_eval_crv_pt(tc, crv, C) < 0) return nullptr;
  const double dist = ag_v_dist(C, pole, 3);
  if (dist > tol || ag_srf_domain(srf, sd) < 0) return nullptr;
  // The search starts from the middle of the surface's domain; sd holds the lower u and v, then
  // the upper ones.
  double uvs[2] = {0.5 * (sd[0] + sd[2]), 0.5 * (sd[1] + sd[3])};
  if (ag_pt_srf_param(srf, C, 1, uvs) < 0) return nullptr;
  double t = AG_XCF_NONE, uv[2] = {uvs[0], uvs[1]};
  if (uvc && (ag_pt_crv_param(uvc, uvs, 0, &t) != 0 || ag_eval_crv_pt(t, uvc, uv) < 0))
    return nullptr;
  AG_XCF_NODE *ring = nullptr;
  ag_bld_xcf_node(&ring, ag_te_face(te), te, tc, C, t, uv, AG_XCF_NONE, pole, pm, uvm,
                  AG_XCF_NONE, nullptr, dist, ag_v_dist(uv, uvm, 2), 1, 1, 0);
  return ring;
}

// Returns the ring of crossings, or null when there are none, when the input is incomplete or when
// the boxes are too far apart. One of uvc and crv may be null, and the matching run is then left
// out.
AG_XCF_NODE *ag_x_crv_tedge(AG_CURVE *uvc, AG_CURVE *crv, AG_TEDGE *te, double tol) {
  if ((!uvc && !crv) || !te || !te->pedge || !te->owner) return nullptr;
  AG_FACE *face = te->owner->owner;
  AG_SURFACE *srf = face ? face->srf : nullptr;
  if (!srf) return nullptr;
  AG_CURVE *e = ag_te_edge(te);
  double sd[4];
  if (ag_srf_domain(srf, sd) < 0) return nullptr;
  if (uvc) {
    // The boxes may be apart by a tenth of the shorter domain side: 0.1 for a domain of 2 by 1.
    const double reach = fmin(sd[2] - sd[0], sd[3] - sd[1]) / 10.0;
    AG_MMBOX *bu = ag_box(uvc), *bp = ag_box(te->pedge);
    if (!bu || !bp || !ag_box_overlap_tol(bu, bp, reach, 2)) return nullptr;
  }
  if (crv && e) {
    AG_MMBOX *bc = ag_box(crv), *be = ag_box(e);
    if (!bc || !be || !ag_box_overlap_tol(bc, be, 2 * tol, 2)) return nullptr;
  }
  if (!e) return pole_tedge(uvc, crv, te, srf, tol);
  AG_XCC_HEADER *x3 = nullptr, *x2 = nullptr;
  if (crv) {
    const double t3 = te->e_tol + tol;
    x3 = xcc_run(crv, e, t3 < AG_XCF_MIN_TOL ? AG_XCF_MIN_TOL : t3);
  }
  if (uvc) {
    int flag = 0;
    // If the space run produced a header, the uv run can be tight, since coincident stretches come
    // from the space result too. Otherwise its tolerance is derived from tol.
    const double t2 = x3 ? AG_XCF_SQRT_EPS : ag_crv_uv_tol(uvc, srf, tol, &flag);
    x2 = xcc_run(uvc, te->pedge, t2);
  }
  int dir = 0;
  // The ends of a closed edge are one point in space but may be two in the parameter plane. The
  // end nearer the uv curve's box decides which seam copy ag_xcc_edge_fix drops, and a tie gives
  // 1.
  if (uvc && ag_crv_is_closed(e)) {
    double P0[2], P1[2];
    ag_crv_end_pt(te->pedge, 0, P0);
    ag_crv_end_pt(te->pedge, 1, P1);
    AG_MMBOX *bu = ag_box(uvc);
    dir = ag_box_pt_dist2(bu, P1, 2) <= ag_box_pt_dist2(bu, P0, 2) ? 1 : -1;
  }
  // Either header may be null here, which the clean-up and the conversion both accept.
  ag_xcc_edge_fix(x3, dir);
  ag_xcc_edge_fix(x2, 0);
  AG_XCF_NODE *r = ag_xcf_from_xcc(crv, x3, uvc, x2, te);
  ag_db_xcch(&x3);
  ag_db_xcch(&x2);
  return r;
}
