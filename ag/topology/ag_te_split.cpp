/* ag_te_split.cpp: splitting a trimmed edge and its twin into two
 * successive edges at matching parameters of the 3D curve and of both
 * parameter curves.  The splits are made on copies, so that a failure at
 * any step leaves the edges and their curves as they were. */
#include "ag_o_topo.h"

/* Parameters closer than this (absolute) to a domain end cannot split. */
#define AG_TE_SPLIT_TOL 1e-10
/* The smallest tolerance an edge is given when its ends drift apart. */
#define AG_TE_SPLIT_MIN_TOL 1e-6

/* True when t lies inside the curve's domain by more than the tolerance. */
static bool inside(AG_CURVE *crv, double t) {
  double d[2];
  return crv && ag_domain(crv, d) == 0 && t > d[0] + AG_TE_SPLIT_TOL &&
         t < d[1] - AG_TE_SPLIT_TOL;
}

bool ag_crv_cut_copy(AG_CURVE *crv, double t, AG_CURVE **first, AG_CURVE **rest) {
  AG_CURVE *copy = static_cast<AG_CURVE *>(ag_ob_copy(crv));
  if (!copy) return false;
  AG_CURVE *head = ag_crv_split(copy, t);
  if (!head || head == copy) {
    ag_db_crv(&copy);
    return false;
  }
  *first = head;
  *rest = copy;
  return true;
}

/* The parts of one cut curve. */
struct Parts {
  AG_CURVE *first = nullptr;
  AG_CURVE *rest = nullptr;
  void drop() {
    ag_db_crv(&first);
    ag_db_crv(&rest);
  }
};

/* Maps a p-curve part onto the domain of its 3D part, negated for an edge
 * running against its curve. */
static void match_domain(AG_CURVE *pedge, AG_CURVE *edge, int revedge) {
  double d[2];
  if (ag_domain(edge, d) != 0) return;
  if (revedge) ag_crv_reparam(pedge, -d[1], -d[0]);
  else ag_crv_reparam(pedge, d[0], d[1]);
}

/* Raises an edge's tolerance to the distance between its 3D curve and the
 * surface image of its p-curve at either end, when that is larger. */
static void widen_tolerance(AG_TEDGE *te) {
  AG_FACE *face = ag_te_face(te);
  double d[2];
  if (!face || !face->srf || !ag_te_edge(te) || ag_domain(te->pedge, d) != 0) return;
  for (int end = 0; end < 2; end++) {
    double E[3], Q[2], S[3];
    const int re = end ? ag_eval1_0_left(d[1], te, E) : ag_eval1_0(d[0], te, E);
    const int rq = end ? ag_eval1_0_left(d[1], te->pedge, Q) : ag_eval1_0(d[0], te->pedge, Q);
    if (re < 0 || rq < 0 || ag_eval2_0(Q[0], Q[1], face->srf, S) < 0) continue;
    double gap = ag_v_dist(E, S, 3);
    if (!(gap > te->e_tol + te->pe_tol + ag_mach_eps)) continue;
    if (gap < AG_TE_SPLIT_MIN_TOL) gap = AG_TE_SPLIT_MIN_TOL;
    if (te->pe_tol <= te->e_tol) te->e_tol = gap;
    else te->pe_tol = gap;
  }
}

/* Replaces an edge's curve by a part, owned by the edge. */
static void give(AG_TEDGE *te, AG_CURVE **slot, AG_CURVE *part) {
  ag_db_crv(slot);
  *slot = part;
  if (part) part->owner = te;
}

int ag_te_split_at(AG_TEDGE *te, double s1, double t, double s2) {
  AG_CURVE *edge = ag_te_edge(te);
  if (!te || !edge || !te->pedge) return -1;
  AG_TEDGE *tw = te->twin;
  if (!inside(edge, t) || !inside(te->pedge, s1) || (tw && !inside(tw->pedge, s2))) return -1;
  Parts e, p, q;
  if (!ag_crv_cut_copy(edge, t, &e.first, &e.rest) ||
      !ag_crv_cut_copy(te->pedge, s1, &p.first, &p.rest) ||
      (tw && !ag_crv_cut_copy(tw->pedge, s2, &q.first, &q.rest))) {
    e.drop();
    p.drop();
    q.drop();
    return -1;
  }
  // The edge keeps the first part of its p-curve, which runs with the
  // first 3D part, or against the rest when the edge is reversed.
  const bool te_rev = te->revedge != 0;
  AG_CURVE *kept3 = te_rev ? e.rest : e.first, *moved3 = te_rev ? e.first : e.rest;
  // The twin keeps the p-curve part over the same 3D part: its first part
  // when both run alike, else its rest; its new partner goes after it in
  // the first case and before it in the second.
  const bool alike = tw && (tw->revedge != 0) == te_rev;
  AG_CURVE *tw_kept = tw ? (alike ? q.first : q.rest) : nullptr;
  AG_CURVE *tw_moved = tw ? (alike ? q.rest : q.first) : nullptr;
  match_domain(p.first, kept3, te->revedge);
  match_domain(p.rest, moved3, te->revedge);
  if (tw) {
    match_domain(tw_kept, kept3, tw->revedge);
    match_domain(tw_moved, moved3, tw->revedge);
  }
  // The new edges; the side that owned the 3D curve owns both 3D parts.
  const bool te_owns = te->edge != nullptr;
  AG_TEDGE *n1 = ag_bld_te(nullptr, te, te->owner, te_owns ? moved3 : nullptr, te->e_tol,
                           te->revedge, te->gcon, te->mono, p.rest, te->pe_tol, nullptr);
  AG_TEDGE *n2 = nullptr;
  if (n1 && tw) {
    n2 = ag_bld_te(alike ? nullptr : tw, alike ? tw : nullptr, tw->owner,
                   te_owns ? nullptr : moved3, tw->e_tol, tw->revedge, tw->gcon, tw->mono,
                   tw_moved, tw->pe_tol, n1);
    if (!n2) {
      // Take the first new edge out again with nothing of its own.
      n1->edge = n1->pedge = nullptr;
      ag_ob_delete_as(&n1);
    }
  }
  if (!n1) {
    e.drop();
    p.drop();
    q.drop();
    return -1;
  }
  give(te, &te->pedge, p.first);
  if (te_owns) give(te, &te->edge, kept3);
  if (tw) {
    give(tw, &tw->pedge, tw_kept);
    if (!te_owns) give(tw, &tw->edge, kept3);
  }
  AG_TEDGE *edges[4] = {te, n1, tw, n2};
  for (AG_TEDGE *x : edges)
    if (x) widen_tolerance(x);
  return 0;
}
