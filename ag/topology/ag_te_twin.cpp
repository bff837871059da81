/* ag_te_twin.cpp: linking two trimmed edges as twins: which way their
 * edges run against each other, the revedge a twin needs, the tolerance
 * clamp after a join, the p-curve moved onto the keeper's edge
 * parameters, and the twin link that keeps one 3D edge.  Also the
 * position of a parameter in a curve's or an edge's domain and the unit
 * 3D direction of a parameter-plane direction on a surface. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_te_join.h"

/* Ten machine epsilons: tolerances below it are exact. */
#define AG_TE_EXACT_TOL 2.220446049250313e-15
/* Tolerances from AG_TE_EXACT_TOL up to AG_TE_TOL_MIN are raised to it. */
/* Parameter tolerance of the domain position test. */
#define AG_T_INSIDE_TOL 1e-10

int ag_crv_t_inside(double t, const AG_CURVE *crv) {
  double d[2];
  if (!crv || ag_crv_domain(crv, d) != 0) return 2;
  if (t <= d[0] + AG_T_INSIDE_TOL) return -1;
  if (t >= d[1] - AG_T_INSIDE_TOL) return 1;
  return 0;
}

int ag_te_t_inside(double t, const AG_TEDGE *te) {
  if (!te) return 2;
  AG_CURVE *e = ag_te_edge(te);
  return ag_crv_t_inside(t, e ? e : te->pedge);
}

int ag_srf_uv_dir_3d(AG_SURFACE *srf, const double *uv, const double *duv, double *P,
                     double *dir) {
  if (!srf || !uv || !duv || !dir || srf->dim != 3) return 0;
  double S[3], Su[3], Sv[3];
  if (ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv) < 0) return 0;
  if (P) ag_v_copy(S, P, 3);
  double w[3];
  for (int i = 0; i < 3; i++) w[i] = duv[0] * Su[i] + duv[1] * Sv[i];
  const double len = ag_v_len(w, 3);
  if (!(len >= AG_TE_EXACT_TOL)) return 0;
  for (int i = 0; i < 3; i++) dir[i] = w[i] / len;
  return 1;
}

/* 1 when te's face has flipnorm equal to te's revedge (a missing face
 * counts as flipnorm 0). */
static int te_same_side(const AG_TEDGE *te) {
  const AG_FACE *f = ag_te_face(te);
  return (f ? f->flipnorm : 0) == te->revedge;
}

int ag_te_rel_dir(const AG_TEDGE *A, const AG_TEDGE *B) {
  if (!A || !B) return 0;
  return te_same_side(A) == te_same_side(B) ? -1 : 1;
}

int ag_te_twin_revedge(const AG_TEDGE *te) {
  if (!te || !te->twin) return 0;
  const AG_FACE *tf = ag_te_face(te->twin);
  const int differs = !te_same_side(te);
  return differs == (tf ? tf->flipnorm : 0) ? 1 : 0;
}

double ag_te_tol_clamp(double tol) {
  if (!(tol >= AG_TE_EXACT_TOL)) return 0.0;
  return tol < AG_TE_TOL_MIN ? AG_TE_TOL_MIN : tol;
}

/* The loser's p-curve knots mapped linearly from [a, b] onto [c, d]. */
static void pcrv_map_linear(AG_CURVE *pc, double c, double d) { ag_crv_reparam(pc, c, d); }

/* The keeper-edge parameter for the loser's p-curve parameter k: the foot
 * on K of the loser's old edge point there.  False when there is none. */
static bool knot_on_keeper(const AG_TEDGE *te, AG_CURVE *K, double k, double tol, double *s,
                           int *status) {
  double P[3];
  if (ag_eval1_0(te->revedge ? -k : k, te->edge, P) < 0) return false;
  AG_PT_CRV_HIT hit;
  if (ag_pt_on_bnd(P, K, nullptr, tol, &hit, status) != 1 || (status && *status)) return false;
  if (hit.foot_found)
    *s = hit.foot_t;
  else if (hit.end_found)
    *s = hit.end_t;
  else
    return false;
  return true;
}

int ag_te_pcrv_to_twin(AG_TEDGE *te, double tol, int *status) {
  if (!te || !te->twin || !te->pedge || !te->pedge->bs0) return -1;
  AG_CURVE *K = te->twin->edge;
  double kd[2];
  if (!K || ag_crv_domain(K, kd) != 0) return -1;
  const int rev = ag_te_twin_revedge(te->twin);
  /* The new p-curve domain: the keeper's, negated and swapped when the
   * p-curve runs against the keeper's edge. */
  const double c = rev ? -kd[1] : kd[0], d = rev ? -kd[0] : kd[1];

  AG_CURVE *cp = te->edge ? ag_crv_copy(te->pedge, nullptr) : nullptr;
  if (cp) {
    AG_SPLINE *first = cp->bs0, *last = cp->nbs > 1 ? cp->bs0->prev : cp->bs0;
    bool ok = true;
    double prev_new = -HUGE_VAL;
    AG_SPLINE *bs = first;
    for (int i = 0; ok && bs && i < cp->nbs; i++, bs = bs->next) {
      ag_bs_bez_knots(bs);
      /* The distinct knots from node0 to noden, each placed once. */
      for (AG_CNODE *x = bs->node0; ok; x = ag_bs_next_knot(bs, x)) {
        double s;
        if (bs == first && x == bs->node0)
          s = c;
        else if (bs == last && x == bs->noden)
          s = d;
        else if (bs != first && x == bs->node0)
          s = prev_new; /* shared with the previous piece's end */
        else if (knot_on_keeper(te, K, *x->t, tol, &s, status))
          s = rev ? -s : s;
        else
          ok = false;
        if (ok && (s < prev_new || s < c || s > d))
          ok = false; /* out of order: the knots would not increase */
        if (!ok) break;
        /* Set every node of the group (they share the record). */
        *x->t = s;
        prev_new = s;
        if (x == bs->noden) break;
      }
      ag_bs_span_index_drop(bs);
      ag_bs_touch(bs);
      if (bs == last) break;
    }
    if (status && *status) ok = false;
    if (ok) {
      cp->owner = te;
      AG_CURVE *old = te->pedge;
      te->pedge = cp;
      ag_db_crv(&old);
      te->pedge->bs = te->pedge->bs0;
      return 0;
    }
    ag_db_crv(&cp);
    if (status && *status) return -1;
  } else if (te->edge) {
    return -1; /* the copy could not be made */
  }
  pcrv_map_linear(te->pedge, c, d);
  return 0;
}

/* c = spans + 2 degree - 1 of a curve's first spline. */
static int edge_cost(const AG_CURVE *e) {
  if (!e || !e->bs0) return 1 << 30;
  return e->bs0->n + 2 * e->bs0->m - 1;
}

AG_TEDGE *ag_te_make_twins(AG_TEDGE *A, AG_TEDGE *B, double tol, double dist, int *status) {
  if (!A || !B || A == B || !A->edge || !B->edge) return nullptr;
  A->twin = B;
  B->twin = A;
  const bool exA = A->e_tol < AG_TE_EXACT_TOL, exB = B->e_tol < AG_TE_EXACT_TOL;
  AG_TEDGE *keep;
  if (exA != exB)
    keep = exA ? A : B;
  else
    keep = edge_cost(B->edge) < edge_cost(A->edge) ? B : A;
  AG_TEDGE *lose = keep == A ? B : A;
  if (ag_te_pcrv_to_twin(lose, tol, status) != 0) {
    A->twin = B->twin = nullptr;
    return nullptr;
  }
  const double ke = keep->e_tol;
  lose->e_tol = A->e_tol + B->e_tol + dist;
  lose->pe_tol = lose->pe_tol + ke + dist;
  A->e_tol = ag_te_tol_clamp(A->e_tol);
  A->pe_tol = ag_te_tol_clamp(A->pe_tol);
  B->e_tol = ag_te_tol_clamp(B->e_tol);
  B->pe_tol = ag_te_tol_clamp(B->pe_tol);
  lose->revedge = ag_te_twin_revedge(keep);
  ag_db_crv(&lose->edge);
  keep->gcon = lose->gcon = -1;
  ag_te_gcon(keep, status);
  return keep;
}
