/* ag_te_refine.cpp: existing tedges of a shell operation split where new
 * tedges end on them: each crossing with a vertex id inside a tedge cuts
 * the tedge (and its twin) there, the pieces are made to meet exactly,
 * and the new tedges' end tedges are re-pointed from the split tedge to
 * the piece holding their point.  Faces are not touched here. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_sh_segs.h"

namespace {

/* The parameter tolerance and the distance tolerance. */
const double kRefParTol = 1e-10;
const double kRefDistTol = 1e-6;
/* A crossing this share of a span from a knot may move onto it. */
const double kRefKnotShare = 0.1;

void ref_fail(int routine, int error, int *status) {
  ag_error_hook(routine, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  if (*status == 0) *status = routine;
}

/* The node carrying control point i (0 = the first) of bs. */
AG_CNODE *ref_cp_node(AG_SPLINE *bs, int i) {
  AG_CNODE *n = bs->node0;
  for (; n && i > 0; i--) n = n->next;
  return n;
}

/* Sets the first (end 0) or last (end 1) control point of crv to P (dim
 * coordinates), keeping its weight, and marks what changed. */
void ref_set_end_cp(AG_CURVE *crv, int end, const double *P) {
  if (!crv || !crv->bs0) return;
  AG_SPLINE *bs = end ? crv->bs0->prev : crv->bs0;
  AG_CNODE *n = ref_cp_node(bs, end ? bs->m + bs->n - 1 : 0);
  if (!n || !n->Pw) return;
  const double w = bs->rat ? n->Pw[bs->dim] : 1.0;
  for (int k = 0; k < bs->dim; k++) n->Pw[k] = bs->rat < 0 ? P[k] * w : P[k];
  ag_bs_changed(bs);
  ag_crv_changed(crv);
}

/* The domain of a curve; 0 when it has none. */
int ref_domain(const AG_CURVE *crv, double *d) { return crv && ag_crv_domain(crv, d) == 0; }

/* The surface point of te's face at uv; 0 when it cannot be had. */
int ref_face_pt(AG_TEDGE *te, const double *uv, double *S) {
  AG_FACE *f = ag_te_face(te);
  return f && f->srf && ag_eval_srf_pt(uv[0], uv[1], f->srf, S) >= 0;
}

/* Raises the edge and parameter-curve tolerances of te to tol. */
void ref_raise_tol(AG_TEDGE *te, double tol) {
  if (!te) return;
  if (te->e_tol < tol) te->e_tol = tol;
  if (te->pe_tol < tol) te->pe_tol = tol;
}

/* The gap between the surface point of te's face at uv and P as a
 * tolerance: 0 below ten machine epsilons, else at least the distance
 * tolerance. */
double ref_gap_tol(AG_TEDGE *te, const double *uv, const double *P) {
  double S[3];
  if (!ref_face_pt(te, uv, S)) return 0.0;
  const double d = sqrt((S[0] - P[0]) * (S[0] - P[0]) + (S[1] - P[1]) * (S[1] - P[1]) +
                        (S[2] - P[2]) * (S[2] - P[2]));
  if (d < ag_mach_eps10) return 0.0;
  return d > kRefDistTol ? d : kRefDistTol;
}

/* The parameter curves of a and a's next meet at uv, and both tedges'
 * tolerances cover the gap to P on a's face. */
void ref_join_pcrvs(AG_TEDGE *a, const double *uv, const double *P) {
  if (!a) return;
  AG_TEDGE *b = a->next;
  ref_set_end_cp(a->pedge, 1, uv);
  if (b) ref_set_end_cp(b->pedge, 0, uv);
  const double tol = ref_gap_tol(a, uv, P);
  ref_raise_tol(a, tol);
  ref_raise_tol(b, tol);
}

/* The knot of bs's span around t that t may move onto: the span's end
 * when t lies in its last tenth (and that end is not the spline's last
 * knot), its start when t lies in its first tenth (and that start is not
 * the first knot).  0 when there is none. */
int ref_knot_candidate(AG_SPLINE *bs, double t, double *knot) {
  if (!bs || !ag_bs_find_node(t, bs) || !bs->node || !bs->node->next) return 0;
  const double k0 = *bs->node->t, k1 = *bs->node->next->t;
  const double h = kRefKnotShare * (k1 - k0), d0 = t - k0, d1 = k1 - t;
  if (h <= d0) {
    if (h > d1 && k1 != *bs->noden->t) {
      *knot = k1;
      return 1;
    }
    return 0;
  }
  if (k0 != *bs->node0->t) {
    *knot = k0;
    return 1;
  }
  return 0;
}

/* Whether the candidate knot of crv near t may replace t: within the
 * parameter tolerance, or its point (mapped onto the face's surface for a
 * parameter curve of face f) equal to t's within tol. */
int ref_knot_take(AG_CURVE *crv, AG_FACE *f, double t, double tol, double *knot) {
  if (!crv || !ag_crv_find_bs(t, crv)) return 0;
  AG_SPLINE *bs = crv->bs;
  if (!ref_knot_candidate(bs, t, knot)) return 0;
  if (fabs(*knot - t) < kRefParTol) return 1;
  double P[3], Q[3];
  if (ag_eval_bs_side(*knot, bs, P) != 0 || ag_eval_bs_side(t, bs, Q) != 0) return 0;
  if (f) {
    double uvP[2] = {P[0], P[1]}, uvQ[2] = {Q[0], Q[1]};
    if (!f->srf || ag_eval_srf_pt(uvP[0], uvP[1], f->srf, P) < 0 ||
        ag_eval_srf_pt(uvQ[0], uvQ[1], f->srf, Q) < 0)
      return 0;
  }
  return ag_v_eq_tol(P, Q, tol, 3);
}

/* Whether a record after x (larger or equal t, the ring walked once) with
 * a vertex id lies inside c, not at its end: then the split tedge will be
 * split again and its parameter curve keeps its parameters.  Records
 * without an id never split, so they do not hold the re-parameterisation
 * back. */
int ref_split_follows(const AG_TEFXD *x, const AG_CURVE *c) {
  for (const AG_TEFXD *y = x->next; y && y != x; y = y->next)
    if (y->vid != 0 && y->t >= x->t && ag_crv_t_inside(y->t, c) != 1) return 1;
  return 0;
}

/* Cuts the parameter curve pc at s for a split whose edge part is e1:
 * the part before s, or null after reporting 6098/1 when the edge was cut
 * and the parameter curve was not. */
AG_CURVE *ref_split_pcrv(AG_CURVE *pc, double s, int edge_cut, int *status) {
  AG_CURVE *pc1 = pc ? ag_crv_split(pc, s) : nullptr;
  if (edge_cut && (!pc1 || pc1 == pc)) {
    ref_fail(AG_ERR_TE_SPLIT_PCRV, 1, status);
    return nullptr;
  }
  return pc1 == pc ? nullptr : pc1;
}

/* A new piece beside te on te's loop holding part (the edge part before
 * the cut, or null) and the parameter curve piece: before te when te runs
 * with its edge, after it when reversed (the reversed tedge keeps pc1 and
 * gives its old parameter curve, now the part before the cut, away). */
AG_TEDGE *ref_new_piece(AG_TEDGE *te, AG_CURVE *part, AG_CURVE *pc1, double e_tol,
                        AG_TEDGE *twin) {
  if (!te->revedge)
    return ag_bld_te(te, te->prev, te->owner, part, e_tol, te->revedge, te->gcon, te->mono, pc1,
                     te->pe_tol, twin);
  AG_CURVE *pc = te->pedge;
  AG_TEDGE *n = ag_bld_te(te->next, te, te->owner, part, e_tol, te->revedge, te->gcon, te->mono,
                          pc, te->pe_tol, twin);
  if (n) {
    te->pedge = pc1;
    if (pc1) pc1->owner = te;
  }
  return n;
}

}  // namespace

void ag_te_pcrv_reparam(AG_TEDGE *te) {
  if (!te || !te->pedge) return;
  double d[2];
  if (!ref_domain(ag_te_edge(te), d)) return;
  if (te->revedge == 1)
    ag_crv_reparam(te->pedge, -d[1], -d[0]);
  else
    ag_crv_reparam(te->pedge, d[0], d[1]);
}

void ag_te_snap_knot(AG_TEFXD *x, AG_TEDGE *te) {
  if (!x || !te || !te->edge) return;
  const double tol = te->e_tol > kRefDistTol ? te->e_tol : kRefDistTol;
  AG_TEDGE *tw = te->twin;
  double knot;
  if (ref_knot_take(te->edge, nullptr, x->t, tol, &knot)) {
    x->t = knot;
    x->tA = te->revedge == 1 ? -knot : knot;
    if (tw) x->tB = tw->revedge == 1 ? -knot : knot;
    return;
  }
  // The edge has no knot there: each side's parameter curve may have one.
  AG_TEDGE *side[2] = {te, tw};
  double *s[2] = {&x->tA, &x->tB};
  for (int k = 0; k < 2; k++) {
    if (!side[k]) continue;
    const double tk = side[k]->pe_tol > kRefDistTol ? side[k]->pe_tol : kRefDistTol;
    if (ref_knot_take(side[k]->pedge, ag_te_face(side[k]), *s[k], tk, &knot)) *s[k] = knot;
  }
}

void ag_te_split_at_rec(AG_TEFXD *x, AG_TEDGE *te, int pos, int *status) {
  (void)pos;  // only interior splits are made
  if (!x || !te) return;
  AG_CURVE *e = te->edge, *pc = te->pedge;
  AG_CURVE *c = e ? e : pc;
  if (!c) return;
  const int reparam = !ref_split_follows(x, c);
  // Every curve is checked before any is cut, so that a refused split
  // leaves the tedge and its twin as they were.
  AG_TEDGE *tw = te->twin;
  if (!pc || ag_crv_t_inside(x->tA, pc) != 0 ||
      (tw && (!tw->pedge || ag_crv_t_inside(x->tB, tw->pedge) != 0))) {
    ref_fail(AG_ERR_TE_SPLIT_PCRV, 1, status);
    return;
  }
  AG_CURVE *e1 = e ? ag_crv_split(e, x->t) : nullptr;
  if (e1 == e) e1 = nullptr;
  // Without an edge the parameter curve is the one cut: it must be.
  AG_CURVE *pc1 = ref_split_pcrv(pc, x->tA, e1 != nullptr || !e, status);
  if (*status) {
    ag_db_crv(&e1);
    return;
  }
  AG_CURVE *ptw1 = nullptr;
  if (tw) {
    ptw1 = ref_split_pcrv(tw->pedge, x->tB, e1 != nullptr, status);
    if (*status) {
      ag_db_crv(&e1);
      ag_db_crv(&pc1);
      return;
    }
  }
  AG_TEDGE *q = ref_new_piece(te, e1, pc1, te->e_tol, nullptr);
  if (!q) {
    ref_fail(AG_ERR_TE_SPLIT_PCRV, 1, status);
    ag_db_crv(&e1);
    ag_db_crv(&pc1);
    ag_db_crv(&ptw1);
    return;
  }
  ag_te_pcrv_reparam(q);
  if (tw) {
    AG_TEDGE *qt = ref_new_piece(tw, nullptr, ptw1, te->e_tol, q);
    if (!qt) {
      ref_fail(AG_ERR_TE_SPLIT_PCRV, 1, status);
      ag_db_crv(&ptw1);
      return;
    }
    ag_te_pcrv_reparam(qt);
  }
  if (reparam) {
    ag_te_pcrv_reparam(te);
    if (tw) ag_te_pcrv_reparam(tw);
  }
}

void ag_te_join_at_rec(const double *P, const double *uv0, const double *uv1, int pos,
                       AG_TEDGE *q) {
  (void)pos;
  if (!q) return;
  const int r = q->revedge == 1;
  AG_TEDGE *after = r ? q->prev : q->next;
  ref_set_end_cp(q->edge, 1, P);
  if (after) ref_set_end_cp(after->edge, 0, P);
  ref_join_pcrvs(r ? q->prev : q, uv0, P);
  if (AG_TEDGE *tw = q->twin) ref_join_pcrvs(tw->revedge == 1 ? tw->prev : tw, uv1, P);
}

void ag_te_refine_ends(AG_TEFX *list, int *status) {
  *status = 0;
  if (!list || !list->first) return;
  AG_TEFX_NODE *n0 = list->first;
  for (AG_TEFX_NODE *nd = n0; nd; nd = nd->next == n0 ? nullptr : nd->next) {
    AG_TEDGE *te = nd->te;
    if (!te || !nd->xd) continue;
    ag_sh_segs_where_te(te);
    AG_TEFXD *head = nd->xd, *pending = nullptr;
    for (AG_TEFXD *x = head; x; x = x->next == head ? nullptr : x->next) {
      if (x->vid == 0) continue;
      AG_CURVE *c = te->edge ? te->edge : te->pedge;
      const int pos = ag_crv_t_inside(x->t, c);
      if (pos == 2) continue;
      if (pos < 0) {
        pending = x;
      } else if (pos > 0) {
        x->piece = te;
      } else {
        if (te->edge) ag_te_snap_knot(x, te);
        ag_te_split_at_rec(x, te, 0, status);
        if (*status) {
          ref_fail(AG_ERR_TE_REFINE_ENDS, 1, status);
          return;
        }
        x->piece = te->revedge == 1 ? te->next : te->prev;
        if (pending) {
          pending->piece = x->piece;
          pending = nullptr;
        }
        ag_te_join_at_rec(x->P, x->uvA, x->uvB, 0, x->piece);
      }
      if (pending) pending->piece = te;
    }
  }
}

/* The record of node with vertex id vid whose t lies nearest t (the
 * first of equals); null for none. */
static AG_TEFXD *ref_rec_nearest(AG_TEFX_NODE *node, int vid, double t) {
  AG_TEFXD *best = nullptr;
  double dbest = 0.0;
  AG_TEFXD *head = node->xd;
  for (AG_TEFXD *x = head; x; x = x->next == head ? nullptr : x->next) {
    if (x->vid != vid) continue;
    const double d = fabs(x->t - t);
    if (!best || d < dbest) {
      best = x;
      dbest = d;
    }
  }
  return best;
}

/* Re-points one end tedge *ote (the end's vertex id vid at edge
 * parameter t) at the piece holding the point. */
static void ref_repoint(AG_TEDGE **ote, int vid, double t, AG_TEFX *list, int *status) {
  if (!*ote) return;
  ag_sh_segs_where_te(*ote);
  AG_TEFX_NODE *node = ag_tef_ring_find(*ote, list);
  if (!node) {
    ref_fail(AG_ERR_TE_REFINE_TEDL, 2, status);
    return;
  }
  AG_TEFXD *x = ref_rec_nearest(node, vid, t);
  if (!x || !x->piece) {
    ref_fail(AG_ERR_TE_REFINE_TEDL, 1, status);
    return;
  }
  // A tedge that borrows its twin's edge was filed under the twin: its
  // piece is the twin of the piece found.
  const int borrowed = !(*ote)->edge && (*ote)->twin;
  *ote = borrowed && x->piece->twin ? x->piece->twin : x->piece;
}

void ag_te_refine_tedl(AG_TEDL *t, AG_TEFX *list, int *status) {
  ref_repoint(&t->ote0, t->V_id0, t->t0, list, status);
  if (*status) return;
  ref_repoint(&t->ote1, t->V_id1, t->t1, list, status);
}

void ag_te_refine_chain(AG_TEDL_CHAIN *c, AG_TEFX *list, int *status) {
  for (AG_TEDL *t = c->first; t && !*status; t = t == c->last ? nullptr : t->next)
    ag_te_refine_tedl(t, list, status);
}

void ag_te_refine_face(AG_FACE_TEDLS *f, AG_TEFX *list, int *status) {
  for (AG_TEDL_CHAIN *c = f->chains; c && !*status; c = c->next)
    ag_te_refine_chain(c, list, status);
}

void ag_te_refine(AG_TEFX *list, AG_FACE_TEDLS *faces, int *status) {
  if (!faces || *status) return;
  AG_FACE_TEDLS *f = faces;
  do {
    ag_te_refine_face(f, list, status);
    f = f->next;
  } while (f && f != faces && !*status);
}
