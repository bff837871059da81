/* ag_fil_corner.cpp: the small geometric queries of the corner pass of
 * the solid-edge fillet: where a chain of fillet pieces starts and ends,
 * whether a point lies on a face's edge, the bend side of a fillet face,
 * and the wall plane at a fillet's end.  Not here: the corner handlers. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_fil_solid.h"

namespace {

AG_SURFACE *piece_srf(const AG_FIL_PIECE *p) {
  return p && p->fface && p->fface->face ? p->fface->face->srf : nullptr;
}

bool corner_pt(AG_SURFACE *srf, int last_u, int last_v, double *P) {
  if (!srf || !srf->node0 || !srf->noden) return false;
  const double u = last_u ? *srf->noden->u : *srf->node0->u;
  const double v = last_v ? *srf->noden->v : *srf->node0->v;
  return ag_eval_srf_pt(u, v, srf, P) >= 0;
}

/* The 3D curve of a tedge, or its twin's. */
AG_CURVE *te_curve(AG_TEDGE *te) {
  if (te->edge) return te->edge;
  return te->twin ? te->twin->edge : nullptr;
}

bool unit(const double *a, double *u) {
  const double l = ag_v_len(a, 3);
  if (l < AG_FIL_MEET_TOL) return false;
  ag_v_scale(1.0 / l, a, u, 3);
  return true;
}

}  // namespace

int ag_fil_chain_meets(const AG_FIL_PIECE *a, const AG_FIL_PIECE *b) {
  double Pa[3], Pb[3];
  if (!corner_pt(piece_srf(a), 1, 1, Pa) || !corner_pt(piece_srf(b), 0, 1, Pb)) return 0;
  return ag_v_dist(Pa, Pb, 3) < AG_FIL_MEET_TOL ? 1 : 0;
}

int ag_te_chain_order(AG_FIL_EDGE *edge, int end, AG_FIL_PIECE **out) {
  if (!edge || !edge->pieces) return 1;
  AG_FIL_PIECE *cur = edge->pieces;
  if (out) *out = cur;
  int n = 0;
  for (AG_FIL_PIECE *p = cur; n == 0 || p != cur; p = p->next) n++;
  // Each move steps one piece towards the end; a chain of n pieces needs
  // fewer than n moves, so a move past that means the pieces close.
  for (int moves = 0;; moves++) {
    AG_FIL_PIECE *hit = nullptr;
    for (AG_FIL_PIECE *c = cur->next; c != cur; c = c->next)
      if (end == 0 ? ag_fil_chain_meets(c, cur) : ag_fil_chain_meets(cur, c)) {
        hit = c;
        break;
      }
    if (!hit) break;
    if (moves + 1 >= n) {
      if (out) *out = edge->pieces;
      return 1;
    }
    cur = hit;
  }
  if (out) *out = cur;
  return 0;
}

int ag_face_pt_on_te(const double *P, AG_FACE *face, double tol, AG_TEDGE **te_out, double *t,
                     double *foot) {
  if (!P || !face || !face->ob) return 0;
  AG_BOUNDARY *b = face->ob;
  do {
    AG_TEDGE *te = b->te0;
    if (te) do {
        AG_CURVE *crv = te_curve(te);
        if (crv) {
          AG_PT_CRV_HIT hit = {};
          int st = 0;
          ag_pt_on_bnd(P, crv, nullptr, tol, &hit, &st);
          const bool by_foot = hit.foot_found && hit.foot_d < tol;
          const bool by_end = !by_foot && hit.end_found && hit.end_d < tol;
          if (by_foot || by_end) {
            if (te_out) *te_out = te;
            if (t) *t = by_foot ? hit.foot_t : hit.end_t;
            if (foot) ag_v_copy(by_foot ? hit.foot_P : hit.end_P, foot, 3);
            return 1;
          }
        }
        te = te->next;
      } while (te && te != b->te0);
    b = b->next;
  } while (b && b != face->ob);
  return 0;
}

int ag_fil_face_bend(AG_FACE *fil) {
  AG_SURFACE *S = fil ? fil->srf : nullptr;
  if (!S || !S->node0 || !S->noden) return -1;
  const double um = 0.5 * (*S->node0->u + *S->noden->u);
  double P[3], N[3], Q[3], D[3];
  if (ag_eval_srf_nrm_d1(um, *S->node0->v, S, P, N) < 0 ||
      ag_eval_srf_pt(um, *S->noden->v, S, Q) < 0)
    return -1;
  if (fil->flipnorm) ag_v_neg(N, N, 3);
  ag_v_sub(Q, P, D, 3);
  return ag_v_dot(D, N, 3) < 0.0 ? 1 : 0;
}

AG_FACE *ag_fil_end_wall(AG_FACE *fil, int corner, double d) {
  AG_SURFACE *S = fil ? fil->srf : nullptr;
  if (!S || !S->node0 || !S->noden || corner < 0 || corner > 3) return nullptr;
  const bool last_u = corner == 1 || corner == 2, last_v = corner >= 2;
  const double u = last_u ? *S->noden->u : *S->node0->u;
  const double v = last_v ? *S->noden->v : *S->node0->v;
  double P[3], Su[3], Sv[3], tu[3], tv[3], n[3], c[3];
  if (ag_eval2_1(u, v, S, P, Su, Sv) < 0) return nullptr;
  if (!unit(Su, tu) || !unit(Sv, tv)) return nullptr;
  ag_v_cross(tu, tv, c);
  if (!unit(c, n)) return nullptr;
  // Past the end: against u at the start corners.
  if (corner == 0 || corner == 3) ag_v_neg(tu, tu, 3);
  const double D = 2.0 * d;
  double Q0[3], Q1[3], Q2[3];
  ag_v_add_s(P, -D, tv, Q0, 3);
  ag_v_add_s(Q0, D, tu, Q1, 3);
  ag_v_add_s(P, D, tv, Q2, 3);
  AG_SURFACE *wall = ag_srf_pln_3pt(Q0, Q1, Q2);
  if (!wall) return nullptr;
  AG_FACE *face = ag_face_from_srf(wall);
  if (!face) {
    ag_db_srf(&wall);
    return nullptr;
  }
  // The other corner of the same end must lie on the wall's effective
  // side.  The wall's own normal is tu x tv with tu as turned above: at
  // the start corners it points against the fillet's normal, so the test
  // takes the wall's normal, not the fillet's.
  double R[3], RP[3], nw[3];
  ag_v_cross(tu, tv, nw);
  const int other = corner == 0 ? 3 : corner == 3 ? 0 : corner == 1 ? 2 : 1;
  if (corner_pt(S, other == 1 || other == 2, other >= 2, R)) {
    ag_v_sub(R, P, RP, 3);
    if (ag_v_dot(RP, nw, 3) < 0.0) face->flipnorm = 1;
  }
  return face;
}
