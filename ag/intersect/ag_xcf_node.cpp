/* ag_xcf_node.cpp: the curve/face crossing records: building and freeing,
 * the merges that keep one ring ordered along the uv curve (single places
 * and coincident stretches), the parameter tolerances, the inside/outside
 * classification of the stretches and the snap onto edge ends.  The
 * intersection with one trimmed edge that produces the records is in
 * ag_x_crv_te.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_xcf.h"
#include "ag_o_ring.h"
#include "ag_xcf_int.h"

// The record starts zeroed, so a null P, uv, E or pe_uv leaves zeros in its field, while a null
// tw_uv is marked with AG_XCF_NONE instead. With a ring the record goes to the end whatever its t,
// so callers that need order along the curve use the merges below; without one it becomes a ring
// of itself. Null means memory ran out.
AG_XCF_NODE *ag_bld_xcf_node(AG_XCF_NODE **ring, AG_FACE *face, AG_TEDGE *tedge, double t3,
                             const double *P, double t, const double *uv, double te_t,
                             const double *E, double pe_t, const double *pe_uv, double tw_t,
                             const double *tw_uv, double dist, double uv_dist, int from,
                             int to, int uv_origin) {
  AG_XCF_NODE *n = (AG_XCF_NODE *)ag_mem_zalloc(sizeof(AG_XCF_NODE));
  if (!n) return nullptr;
  n->face = face;
  n->tedge = tedge;
  n->t3 = t3;
  if (P) ag_v_copy(P, n->P, 3);
  n->t = t;
  if (uv) ag_v_copy(uv, n->uv, 2);
  n->te_t = te_t;
  if (E) ag_v_copy(E, n->E, 3);
  n->pe_t = pe_t;
  if (pe_uv) ag_v_copy(pe_uv, n->pe_uv, 2);
  n->tw_t = tw_t;
  if (tw_uv)
    ag_v_copy(tw_uv, n->tw_uv, 2);
  else
    n->tw_uv[0] = n->tw_uv[1] = AG_XCF_NONE;
  n->dist = dist;
  n->uv_dist = uv_dist;
  n->from = from;
  n->to = to;
  n->uv_origin = uv_origin;
  if (ring)
    ag_ring_append(n, ring);
  else
    n->next = n->prev = n;
  return n;
}

void ag_xcf_free_ring(AG_XCF_NODE **ring) {
  ag_ring_free(ring, [](AG_XCF_NODE **n) { ag_mem_free(n); });
}

int ag_xcf_count(const AG_XCF_NODE *ring) {
  int n = 0;
  for (const AG_XCF_NODE *p = ring; p; p = ag_ring_step(p, ring)) n++;
  return n;
}

void ag_xcf_unlink(AG_XCF_NODE **ring, AG_XCF_NODE *n) {
  ag_ring_leave(n, ring);
  // The self links let the record go straight into another ring or be freed on its own.
  n->next = n->prev = n;
}

void ag_xcf_free_node(AG_XCF_NODE **ring, AG_XCF_NODE **n) {
  if (!*n) return;
  ag_xcf_unlink(ring, *n);
  ag_mem_free(n);
}

void ag_xcf_insert_before(AG_XCF_NODE **ring, AG_XCF_NODE *n, AG_XCF_NODE *q) {
  if (!*ring) {
    *ring = n;
    n->next = n->prev = n;
    return;
  }
  if (!q) {
    ag_ring_link(n, *ring, (AG_XCF_NODE *)nullptr);
    return;
  }
  // In a closed ring, the place before the head is also the place after the last record. Only
  // moving the head, as below, makes n the first record rather than the last.
  ag_ring_link(n, q, q->prev);
  if (q == *ring) *ring = n;
}

/* Two records at one place: the one nearer its edge in parameter space
 * survives (the origin does not count).  At the ring's head a new winner
 * takes the old `to` when it is 0 (a stretch begins there) and the old
 * `from` when it is an end code; elsewhere it takes the old codes except
 * where its own are end codes.  A surviving old record takes the new end
 * codes. */
static AG_XCF_NODE *merge_same(AG_XCF_NODE **ring, AG_XCF_NODE *old, AG_XCF_NODE *r,
                               int at_head) {
  // A tie keeps the old record.
  if (r->uv_dist < old->uv_dist) {
    if (at_head) {
      if (old->to == 0) r->to = 0;
      if (abs(old->from) == 5) r->from = old->from;
    } else {
      if (abs(r->from) != 5) r->from = old->from;
      if (abs(r->to) != 5) r->to = old->to;
    }
    // The winner is linked in and made head before the loser is freed, so the ring never runs
    // empty and its head never points at freed memory.
    ag_ring_link(r, old, old->prev);
    if (*ring == old) *ring = r;
    ag_xcf_free_node(ring, &old);
    return r;
  }
  if (abs(r->from) == 5) old->from = r->from;
  if (abs(r->to) == 5) old->to = r->to;
  ag_mem_free(&r);
  return old;
}

// Takes over *rec, which is null afterwards: the record is linked into the ring, merged with one
// at the same place, or freed. The ring must already be ordered by t.
void ag_xcf_merge_pt(AG_XCF_NODE **rec, AG_XCF_NODE **ring, double tol) {
  AG_XCF_NODE *r = *rec;
  *rec = nullptr;
  if (!r) return;
  r->next = r->prev = r;
  AG_XCF_NODE *head = *ring;
  if (!head) {
    *ring = r;
    return;
  }
  if (r->t < head->t - tol) {
    ag_xcf_insert_before(ring, r, head);
    return;
  }
  if (fabs(r->t - head->t) <= tol) {
    merge_same(ring, head, r, 1);
    return;
  }
  AG_XCF_NODE *q = nullptr;
  // Finds the first record not clearly before r. With tol 0.01, r at 0.5 and records at 0.2, 0.495
  // and 0.8, it stops at 0.495, since 0.505 >= 0.5, and the two merge. If none is found, q stays
  // null and r goes to the end.
  for (AG_XCF_NODE *p = head->next; p != head; p = p->next)
    if (p->t + tol >= r->t) {
      q = p;
      break;
    }
  if (q && fabs(q->t - r->t) <= tol) {
    merge_same(ring, q, r, 0);
    return;
  }
  // The next record ends a coincident stretch, so r lies inside that stretch and adds nothing.
  if (q && q->from == 0) {
    ag_mem_free(&r);
    return;
  }
  ag_xcf_insert_before(ring, r, q);
}

// The pair is a ring of two, start first, with S0->t not above S1->t. Both records are taken over;
// old records covered by the stretch give way to it, and overlapping stretches grow into one.
void ag_xcf_merge_seg(AG_XCF_NODE **pair, AG_XCF_NODE **ring, double tol0, double tol1) {
  AG_XCF_NODE *S0 = *pair;
  *pair = nullptr;
  if (!S0) return;
  AG_XCF_NODE *S1 = S0->next;
  if (S1 == S0) {
    ag_mem_free(&S0);
    return;
  }
  if (!*ring) {
    *ring = S0;
    return;
  }
  /* B: the last record before the stretch; N: the first after it. */
  AG_XCF_NODE *head = *ring;
  const int n = ag_xcf_count(head);
  int iB = -1, iN = n, i = 0;
  AG_XCF_NODE *B = nullptr, *N = nullptr;
  for (AG_XCF_NODE *p = head; p; p = ag_ring_step(p, head), i++) {
    if (p->t + tol0 < S0->t) {
      B = p;
      iB = i;
    }
    if (!N && p->t - tol1 > S1->t) {
      N = p;
      iN = i;
    }
  }
  AG_XCF_NODE *x = head;
  // Counted by n rather than by meeting the head again, because the head itself may be freed here.
  // For a stretch 0.3 to 0.6 and records at 0.1, 0.3, 0.5 and 0.9, iB is 0 and iN is 3, so the
  // middle two go.
  for (i = 0; i < n; i++) {
    AG_XCF_NODE *nx = x->next;
    if (i > iB && i < iN) ag_xcf_free_node(ring, &x);
    x = nx;
  }
  S0->next = S0->prev = S0;
  S1->next = S1->prev = S1;
  // S1 goes in first so that S0 has a fixed neighbour, giving the order B, S0, S1, N even when B
  // or N is null or the ring has been emptied.
  ag_xcf_insert_before(ring, S1, N);
  ag_xcf_insert_before(ring, S0, S1);
  // If B begins a stretch, S0 lies within it and is dropped; likewise S1 when a stretch ends at N.
  // An old stretch 0.1 to 0.5 and a new one 0.3 to 0.8 thus leave 0.1 and 0.8.
  if (B && B->to == 0) ag_xcf_free_node(ring, &S0);
  if (N && N->from == 0) ag_xcf_free_node(ring, &S1);
}

// Empties *nring into *ring from the front. An empty *ring takes the new one over as it stands, so
// *nring must itself be ordered by t.
void ag_xcf_merge_ring(AG_XCF_NODE **nring, AG_XCF_NODE **ring, AG_CURVE *uvc,
                       AG_SURFACE *srf, double tol) {
  if (!nring || !*nring) return;
  if (!*ring) {
    *ring = *nring;
    *nring = nullptr;
    return;
  }
  while (*nring) {
    AG_XCF_NODE *r = *nring;
    AG_XCF_NODE *nx = ag_ring_successor(r);
    // A record with a `to` other than 0 is a single place; otherwise it and its successor bound a
    // coincident stretch and must be merged together.
    if (r->to != 0) {
      ag_xcf_unlink(nring, r);
      ag_xcf_merge_pt(&r, ring, ag_xcf_t_tol(r->t, uvc, tol, srf));
      continue;
    }
    if (!nx) {
      ag_xcf_free_node(nring, &r);
      continue;
    }
    ag_xcf_unlink(nring, r);
    ag_xcf_unlink(nring, nx);
    // Makes the two a ring of their own with r first, the form ag_xcf_merge_seg expects.
    ag_ring_link(nx, r, r);
    const double tol0 = ag_xcf_t_tol(r->t, uvc, tol, srf);
    const double tol1 = ag_xcf_t_tol(nx->t, uvc, tol, srf);
    ag_xcf_merge_seg(&r, ring, tol0, tol1);
  }
}

// Turns a distance on the surface into a step in t by dividing by the speed of the mapped curve,
// found with the chain rule. At speed 5, tol 0.001 gives 0.0002. The result is capped at 100,
// which also answers a zero speed or a failed evaluation.
double ag_xcf_t_tol(double t, AG_CURVE *uvc, double tol, AG_SURFACE *srf) {
  double uv[3], d[3], P[3], Su[3], Sv[3];
  if (!uvc || !srf || ag_eval_crv_d1(t, uvc, uv, d) < 0 ||
      ag_eval_srf_d1(uv[0], uv[1], srf, P, Su, Sv) < 0)
    return 100.0;
  double T[3];
  ag_v_comb(d[0], Su, d[1], Sv, T, 3);
  const double speed = ag_v_len(T, 3);
  if (speed > 0 && 100.0 * speed >= tol) return tol / speed;
  return 100.0;
}

// Divides tol by the largest sqrt(|Su|^2 + |Sv|^2) at eleven evenly spaced points, a bound on how
// far a unit uv step moves on the surface there. Lengths 3 and 4 give 5, so tol 0.01 becomes
// 0.002. *flag 1 means tol was not scaled; the lower limit applies either way.
double ag_crv_uv_tol(AG_CURVE *uvc, AG_SURFACE *srf, double tol, int *flag) {
  *flag = 0;
  double answer = tol;
  double dom[2];
  if (!uvc || uvc->dim != 2 || !srf || ag_crv_domain(uvc, dom) < 0) {
    *flag = 1;
  } else {
    double big = 0;
    for (int i = 0; i <= 10; i++) {
      double uv[2], P[3], Su[3], Sv[3];
      const double t = dom[0] + i * (dom[1] - dom[0]) / 10.0;
      if (ag_eval_crv_pt(t, uvc, uv) < 0 || ag_eval_srf_d1(uv[0], uv[1], srf, P, Su, Sv) < 0)
        continue;
      const double s = ag_v_len2(Su, 3) + ag_v_len2(Sv, 3);
      if (s > big) big = s;
    }
    const double m = sqrt(big);
    if (m < AG_XCF_SQRT_EPS)
      *flag = 1;
    else
      answer = tol / m;
  }
  return answer < AG_XCF_SQRT_EPS ? AG_XCF_SQRT_EPS : answer;
}

/* The class of the uv curve's point at t: 1 inside, 0 outside, -1 on a
 * loop or not decided. */
static int gap_probe(AG_CURVE *uvc, double t, AG_FACE *face) {
  double uv[2];
  if (ag_eval_crv_pt(t, uvc, uv) < 0) return -1;
  int on = 0;
  const int in = ag_pt_in_face(face, uv[0], uv[1], &on);
  if (on || in < 0) return -1;
  return in ? 1 : 0;
}

int ag_xcf_classify_gaps(AG_XCF_NODE *ring, AG_CURVE *uvc, AG_FACE *face) {
  int result = 0;
  for (AG_XCF_NODE *p = ring; p; p = ag_ring_step(p, ring)) {
    AG_XCF_NODE *q = ag_ring_step(p, ring);
    // The last record has no gap after it, so its `to` stays as it was.
    if (!q) break;
    if (p->to == 0) continue;
    const double a = p->t, b = q->t;
    double probe[3];
    // Beside these codes the first probe sits a tenth of the gap from that end. For a gap 0 to 1
    // the probes are 0.1, 0.3, 0.7 or 0.9, 0.3, 0.7; otherwise 0.5, 0.25, 0.75.
    if (p->from == -3 || q->to == 3) {
      const int s = p->from == -3;
      probe[0] = s ? 0.9 * a + 0.1 * b : 0.1 * a + 0.9 * b;
      probe[1] = 0.7 * a + 0.3 * b;
      probe[2] = 0.3 * a + 0.7 * b;
    } else {
      const double m = 0.5 * (a + b);
      probe[0] = m;
      probe[1] = 0.5 * (a + m);
      probe[2] = 0.5 * (m + b);
    }
    int cls = -1;
    for (int k = 0; k < 3 && cls < 0; k++) cls = gap_probe(uvc, probe[k], face);
    // An undecided gap is coded like an outside one, and only the result -2 tells them apart. The
    // remaining gaps are still classified.
    if (cls < 0) result = -2;
    p->to = q->from = (cls == 1) ? 1 : -1;
  }
  return result;
}

/* The end of te's curves matching the 3D curve's start (end 0) or end
 * (1): its te_t, E, pe_t, pe_uv and the twin's tw_t, tw_uv. */
static int te_end_data(AG_TEDGE *te, int end, double *te_t, double *E, double *pe_t,
                       double *pe_uv, double *tw_t, double *tw_uv) {
  AG_CURVE *e = ag_te_edge(te);
  double d[2];
  if (e) {
    if (ag_crv_domain(e, d) < 0) return -1;
    *te_t = d[end];
    if (ag_eval_crv_pt(*te_t, e, E) < 0) return -1;
  }
  if (ag_crv_domain(te->pedge, d) < 0) return -1;
  // With revedge 1 the parameter curve runs against the 3D edge, so the edge's start is the
  // curve's end.
  const int pend = (te->revedge == 1) ? 1 - end : end;
  *pe_t = d[pend];
  if (ag_eval_crv_pt(*pe_t, te->pedge, pe_uv) < 0) return -1;
  AG_TEDGE *tw = te->twin;
  if (tw && tw->pedge) {
    if (ag_crv_domain(tw->pedge, d) < 0) return -1;
    *tw_t = d[(tw->revedge == 1) ? 1 - end : end];
    if (ag_eval_crv_pt(*tw_t, tw->pedge, tw_uv) < 0) return -1;
  }
  return 0;
}

// Returns 1 when snapped to the edge's start, 2 for its end, 0 when neither matches or an
// evaluation fails. The parameters are compared first, then the 3D distance to the end point.
int ag_xcf_snap_te_end(AG_XCF_NODE *rec, double tol) {
  if (!rec || !rec->tedge || !rec->tedge->pedge) return 0;
  AG_TEDGE *te = rec->tedge;
  AG_CURVE *e = ag_te_edge(te);
  double ed[2] = {0, 0}, pd[2];
  if ((e && ag_crv_domain(e, ed) < 0) || ag_crv_domain(te->pedge, pd) < 0) return 0;
  for (int end = 0; end < 2; end++) {
    const int pend = (te->revedge == 1) ? 1 - end : end;
    int at = rec->pe_t != AG_XCF_NONE && fabs(rec->pe_t - pd[pend]) <= AG_XCF_END_SNAP;
    if (e && !at) {
      double X[3];
      at = (rec->te_t != AG_XCF_NONE && fabs(rec->te_t - ed[end]) <= AG_XCF_END_SNAP) ||
           (ag_eval_crv_pt(ed[end], e, X) >= 0 && ag_v_dist(X, rec->E, 3) <= tol);
    }
    if (!at) continue;
    // The copies start with the record's own values, so those without an edge or twin to supply
    // them survive, and a failure halfway leaves the record untouched.
    double te_t = rec->te_t, E[3], pe_t, pe_uv[2], tw_t = rec->tw_t, tw_uv[2];
    ag_v_copy(rec->E, E, 3);
    ag_v_copy(rec->tw_uv, tw_uv, 2);
    if (te_end_data(te, end, &te_t, E, &pe_t, pe_uv, &tw_t, tw_uv) < 0) return 0;
    rec->te_t = te_t;
    ag_v_copy(E, rec->E, 3);
    rec->pe_t = pe_t;
    ag_v_copy(pe_uv, rec->pe_uv, 2);
    rec->tw_t = tw_t;
    ag_v_copy(tw_uv, rec->tw_uv, 2);
    return end + 1;
  }
  return 0;
}

int ag_crv_pt_on_crv(double s, AG_CURVE *A, double t, AG_CURVE *B, double eps) {
  double da[2], db[2];
  if (!A || !B || ag_crv_domain(A, da) < 0 || ag_crv_domain(B, db) < 0) return 0;
  if (s < da[0] - AG_XCF_SQRT_EPS || s > da[1] + AG_XCF_SQRT_EPS) return 0;
  if (t < db[0] - AG_XCF_SQRT_EPS || t > db[1] + AG_XCF_SQRT_EPS) return 0;
  double P[3] = {0, 0, 0}, Q[3] = {0, 0, 0};
  if (ag_eval_crv_pt(s, A, P) < 0) return 0;
  // t is this function's own copy, so the caller's value does not change when the parameter is
  // updated here.
  if (ag_pt_crv_param(B, P, 10, &t) != 0) return 0;
  if (ag_eval_crv_pt(t, B, Q) < 0) return 0;
  return ag_v_dist(P, Q, A->dim) <= eps;
}
