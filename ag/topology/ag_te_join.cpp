/* ag_te_join.cpp: the common part of two trimmed edges' 3D curves, the
 * cuts at its ends and the twin links of the matching parts; the joins of
 * two edges and of the naked edges of two faces built on it; the naked
 * faces of a shell moved to the front of its ring. */
#include <math.h>

#include "ag_o_crv.h"
#include "ag_o_topo.h"
#include "ag/ag_te_join.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xss.h"

/* Distances below this count as one point. */
#define AG_JOIN_PT_TOL 1e-6
/* Parameter tolerance of the cuts. */
#define AG_JOIN_T_TOL 1e-10
/* The sine of half a degree: an end farther than 1e-6 from its foot must
 * lie on the curve's normal plane within this angle. */
#define AG_JOIN_SIN_HALF_DEG 0.008726535498373935
/* Tangents at a split point must be less than 60 degrees apart. */
#define AG_JOIN_TAN_DOT 0.5
/* Floor of the box tolerance of the face joins. */
#define AG_JOIN_BOX_TOL 1e-3

namespace {

bool unit(const double *v, double *u) {
  const double l = ag_v_len(v, 3);
  if (!(l > 0.0)) return false;
  for (int i = 0; i < 3; i++) u[i] = v[i] / l;
  return true;
}

/* The point and unit tangent of curve c at t (from the left for side <
 * 0). */
bool crv_pt_tan(AG_CURVE *c, double t, int side, double *P, double *T) {
  double D[3];
  const int r = side < 0 ? ag_eval1_1_left(t, c, P, D) : ag_eval_crv_d1(t, c, P, D);
  return r >= 0 && unit(D, T);
}

}  // namespace

AG_TE_PIECE *ag_bld_te_piece(AG_TE_PIECE *prev, AG_TE_PIECE *next) {
  AG_TE_PIECE *p = (AG_TE_PIECE *)ag_mem_zalloc(sizeof(AG_TE_PIECE));
  if (!p) return nullptr;
  p->prev = prev ? prev : p;
  p->next = next ? next : p;
  if (prev) prev->next = p;
  if (next) next->prev = p;
  return p;
}

void ag_db_te_piece(AG_TE_PIECE **piece) {
  if (!piece || !*piece) return;
  AG_TE_PIECE *p = *piece;
  if (p->prev && p->prev != p) p->prev->next = p->next;
  if (p->next && p->next != p) p->next->prev = p->prev;
  ag_db_crv(&p->crv);
  ag_mem_free(piece);
}

void ag_db_te_pieces(AG_TE_PIECE **ring) {
  if (!ring || !*ring) return;
  AG_TE_PIECE *p = *ring;
  p->prev->next = nullptr; /* open the ring */
  while (p) {
    AG_TE_PIECE *n = p->next;
    p->next = p->prev = nullptr;
    ag_db_te_piece(&p);
    p = n;
  }
  *ring = nullptr;
}

int ag_te_pt_param(AG_TEDGE *te, double t, int side, double tol, double *P, double *tp,
                   double *uv, double *T) {
  AG_CURVE *e = te ? ag_te_edge(te) : nullptr;
  AG_FACE *f = te ? ag_te_face(te) : nullptr;
  if (!e || !te->pedge) return 0;
  double E[3], U[3];
  if (!crv_pt_tan(e, t, side, E, U)) return 0;
  if (P) ag_v_copy(E, P, 3);
  if (T) ag_v_copy(U, T, 3);
  double s;
  if (ag_te_pcrv_params(te, t, &s, nullptr) != 0) return 0;
  if (tp) *tp = s;
  double q[2];
  if (ag_eval1_0(s, te->pedge, q) < 0) return 0;
  if (uv) ag_v_copy(q, uv, 2);
  double S[3];
  if (!f || !f->srf || ag_eval2_0(q[0], q[1], f->srf, S) < 0) return 0;
  return ag_v_dist(S, E, 3) <= te->e_tol + te->pe_tol + tol ? 1 : 0;
}

/* The p-curve parameter at one end of te's 3D curve (end 0 its start). */
static double pcrv_at_edge_end(AG_TEDGE *te, int end) {
  double d[2];
  ag_crv_domain(te->pedge, d);
  return te->revedge ? d[1 - end] : d[end];
}

/* Fills one end of a piece at edge parameter t; split 0 at the edge's
 * own end. */
static bool piece_end(AG_TEDGE *te, AG_TE_PIECE *p, int end, double t, bool split) {
  AG_CURVE *e = ag_te_edge(te);
  p->t[end] = t;
  if (!crv_pt_tan(e, t, end ? -1 : 1, p->P[end], p->T[end])) return false;
  if (split) {
    if (ag_te_pcrv_params(te, t, &p->tp[end], nullptr) != 0) return false;
  } else {
    double d[2];
    ag_crv_domain(e, d);
    p->tp[end] = pcrv_at_edge_end(te, t <= d[0] ? 0 : 1);
  }
  return ag_eval1_0(p->tp[end], te->pedge, p->uv[end]) >= 0;
}

AG_TE_PIECE *ag_te_pieces_build(int n, AG_TEDGE *te, const double *split) {
  AG_CURVE *e = te ? ag_te_edge(te) : nullptr;
  double d[2];
  if (n < 1 || n > 3 || !e || !te->pedge || ag_crv_domain(e, d) != 0) return nullptr;
  double b[4];
  b[0] = d[0];
  for (int k = 0; k + 1 < n; k++) b[k + 1] = split[k];
  b[n] = d[1];
  AG_TE_PIECE *ring = nullptr;
  for (int k = 0; k < n; k++) {
    AG_TE_PIECE *p = ag_bld_te_piece(ring ? ring->prev : nullptr, ring);
    if (!p || !piece_end(te, p, 0, b[k], k > 0) || !piece_end(te, p, 1, b[k + 1], k + 1 < n)) {
      if (p && !ring) ag_db_te_piece(&p);
      ag_db_te_pieces(&ring);
      return nullptr;
    }
    if (!ring) ring = p;
  }
  return ring;
}

/* The part of a curve's first spline over [t0, t1], cut only where an end
 * lies inside its domain by more than 1e-10. */
static AG_SPLINE *first_bs_part(AG_CURVE *c, double t0, double t1) {
  AG_SPLINE *bs = c->bs0;
  if (!bs) return nullptr;
  double d[2];
  if (ag_domain(bs, d) != 0) return nullptr;
  if (t0 < d[0] + AG_JOIN_T_TOL) t0 = d[0];
  if (t1 > d[1] - AG_JOIN_T_TOL) t1 = d[1];
  return ag_bs_sub(t0, t1, bs);
}

int ag_te_piece_match(AG_TEDGE *A, AG_TEDGE *B, AG_TE_PIECE *a, AG_TE_PIECE *b, double tol,
                      int *status) {
  AG_CURVE *eA = A ? A->edge : nullptr, *eB = B ? B->edge : nullptr;
  if (!eA || !eB || !a || !b) return 0;
  const int r = ag_te_rel_dir(A, B);
  const int j0 = r < 0 ? 1 : 0, j1 = 1 - j0;
  if (ag_v_dist(a->P[0], b->P[j0], 3) > tol || ag_v_dist(a->P[1], b->P[j1], 3) > tol) return 0;
  AG_SPLINE *sA = first_bs_part(eA, a->t[0], a->t[1]);
  AG_SPLINE *sB = first_bs_part(eB, b->t[0], b->t[1]);
  int match = 0;
  double dev = 0.0;
  if (sA && sB) {
    const int c = ag_bs_coincide2(sA, sB, tol, &dev, status);
    match = c == r && !(status && *status) && dev <= tol;
  }
  if (match) {
    ag_db_crv(&a->crv);
    ag_db_crv(&b->crv);
    a->crv = ag_crv_from_bs(sA);
    if (a->crv) sA = nullptr;
    b->crv = ag_crv_from_bs(sB);
    if (b->crv) sB = nullptr;
    a->dist = b->dist = dev;
  }
  ag_db_bs(&sA);
  ag_db_bs(&sB);
  return match;
}

namespace {

/* One edge's ends and the split points its ends make on the other. */
struct EdgeEnds {
  AG_TEDGE *te;
  AG_CURVE *e;
  double d[2];
  double P[2][3];
  double T[2][3];
  bool closed;
  int nsplit;
  double split[2];
};

bool edge_ends(AG_TEDGE *te, EdgeEnds *x) {
  x->te = te;
  x->e = te->edge;
  x->nsplit = 0;
  if (!x->e || !te->pedge || ag_crv_domain(x->e, x->d) != 0) return false;
  for (int end = 0; end < 2; end++)
    if (!crv_pt_tan(x->e, x->d[end], end ? -1 : 1, x->P[end], x->T[end])) return false;
  x->closed = x->e->form > 0;
  return true;
}

void add_split(EdgeEnds *y, double t) {
  for (int k = 0; k < y->nsplit; k++)
    if (fabs(y->split[k] - t) <= AG_JOIN_T_TOL) return;
  if (y->nsplit == 2) return;
  y->split[y->nsplit++] = t;
  if (y->nsplit == 2 && y->split[0] > y->split[1]) {
    const double s = y->split[0];
    y->split[0] = y->split[1];
    y->split[1] = s;
  }
}

/* The ends of x that lie on y away from y's ends become split points of
 * y. */
void ends_on(const EdgeEnds &x, EdgeEnds *y, double tol, int *status) {
  for (int end = 0; end < 2; end++) {
    if (end == 1 && x.closed) break; /* its end is its start again */
    const double *P = x.P[end];
    double t;
    if (ag_crv_pt_proj(y->e, P, &t, status) != 1 || (status && *status)) continue;
    double F[3], TY[3];
    if (!crv_pt_tan(y->e, t, 1, F, TY)) continue;
    const double dist = ag_v_dist(P, F, 3);
    if (dist > tol) continue;
    if (dist >= AG_JOIN_PT_TOL) {
      double w[3];
      ag_v_sub(P, F, w, 3);
      if (fabs(ag_v_dot(w, TY, 3)) >= dist * AG_JOIN_SIN_HALF_DEG) continue;
    }
    if (ag_v_dist(P, y->P[0], 3) <= AG_JOIN_PT_TOL || ag_v_dist(P, y->P[1], 3) <= AG_JOIN_PT_TOL)
      continue;
    if (t <= y->d[0] + AG_JOIN_T_TOL || t >= y->d[1] - AG_JOIN_T_TOL) continue;
    if (fabs(ag_v_dot(TY, x.T[end], 3)) <= AG_JOIN_TAN_DOT) continue;
    add_split(y, t);
  }
}

}  // namespace

int ag_te_overlap(AG_TEDGE *A, AG_TEDGE *B, double tol, int *nA, AG_TE_PIECE **pA, int *nB,
                  AG_TE_PIECE **pB, int *status) {
  if (nA) *nA = 0;
  if (nB) *nB = 0;
  if (pA) *pA = nullptr;
  if (pB) *pB = nullptr;
  if (!A || !B || A == B) return 0;
  EdgeEnds a, b;
  if (!edge_ends(A, &a) || !edge_ends(B, &b)) return 0;
  ends_on(a, &b, tol, status);
  ends_on(b, &a, tol, status);
  if (status && *status) return 0;
  AG_TE_PIECE *ra = ag_te_pieces_build(a.nsplit + 1, A, a.split);
  AG_TE_PIECE *rb = ra ? ag_te_pieces_build(b.nsplit + 1, B, b.split) : nullptr;
  int pairs = 0;
  if (ra && rb) {
    AG_TE_PIECE *x = ra;
    for (int i = 1; i <= a.nsplit + 1; i++, x = x->next) {
      AG_TE_PIECE *y = rb;
      for (int j = 1; j <= b.nsplit + 1; j++, y = y->next) {
        if (y->match) continue;
        if (ag_te_piece_match(A, B, x, y, tol, status)) {
          x->match = j;
          y->match = i;
          pairs++;
          break;
        }
        if (status && *status) break;
      }
      if (status && *status) break;
    }
  }
  if (!pairs || (status && *status)) {
    ag_db_te_pieces(&ra);
    ag_db_te_pieces(&rb);
    return status && *status ? 0 : 0;
  }
  if (nA) *nA = a.nsplit + 1;
  if (nB) *nB = b.nsplit + 1;
  if (pA) *pA = ra;
  else ag_db_te_pieces(&ra);
  if (pB) *pB = rb;
  else ag_db_te_pieces(&rb);
  return pairs;
}

int ag_te_cut_at(AG_TEDGE *te, double tp, double t, int *status) {
  if (!te || !te->edge || ag_crv_t_inside(t, te->edge) != 0) return 0;
  if (ag_te_split_at(te, tp, t, 0.0) != 0) return -1;
  AG_TEDGE *added = te->next;
  AG_FACE *f = ag_te_face(te);
  if (f && f->srf) {
    ag_sh_edge_pass(te, te, f->srf, status);
    if (status && *status) return -1;
    ag_sh_edge_pass(added, added, f->srf, status);
    if (status && *status) return -1;
  }
  return 1;
}

namespace {

/* The edges that carry the pieces of one original edge after its cuts. */
struct Carriers {
  AG_TEDGE *te[3];
  int n;
};

/* The carrier whose 3D curve holds edge parameter t strictly inside. */
AG_TEDGE *carrier_at(const Carriers &c, double t) {
  for (int k = 0; k < c.n; k++)
    if (ag_crv_t_inside(t, c.te[k]->edge) == 0) return c.te[k];
  return nullptr;
}

/* Cuts the original edge at the ends of its pieces but the last. */
bool cut_pieces(AG_TEDGE *te, AG_TE_PIECE *ring, int n, Carriers *c, int *status) {
  c->te[0] = te;
  c->n = 1;
  AG_TE_PIECE *p = ring;
  for (int k = 0; k + 1 < n; k++, p = p->next) {
    const double t = p->t[1];
    AG_TEDGE *x = carrier_at(*c, t);
    double tp;
    if (!x || ag_te_pcrv_params(x, t, &tp, nullptr) != 0) return false;
    if (ag_te_cut_at(x, tp, t, status) != 1) return false;
    c->te[c->n++] = x->next;
  }
  return true;
}

/* The join of ag_te_join_twins, with the largest distance of the matched
 * parts in *dist. */
int join_twins(AG_TEDGE *A, AG_TEDGE *B, double tol, double *dist, int *status) {
  int nA, nB;
  AG_TE_PIECE *pA, *pB;
  if (dist) *dist = 0.0;
  if (!ag_te_overlap(A, B, tol, &nA, &pA, &nB, &pB, status)) return 0;
  Carriers cA, cB;
  int made = 0;
  if (cut_pieces(A, pA, nA, &cA, status) && cut_pieces(B, pB, nB, &cB, status)) {
    AG_TE_PIECE *x = pA;
    for (int i = 0; i < nA; i++, x = x->next) {
      if (!x->match) continue;
      AG_TE_PIECE *y = pB;
      for (int j = 1; j < x->match; j++) y = y->next;
      AG_TEDGE *a = carrier_at(cA, 0.5 * (x->t[0] + x->t[1]));
      AG_TEDGE *b = carrier_at(cB, 0.5 * (y->t[0] + y->t[1]));
      if (!a || !b || a->twin || b->twin) continue;
      if (ag_te_make_twins(a, b, tol, x->dist, status)) {
        made++;
        if (dist && x->dist > *dist) *dist = x->dist;
      }
      if (status && *status) break;
    }
  }
  ag_db_te_pieces(&pA);
  ag_db_te_pieces(&pB);
  return made;
}

}  // namespace

int ag_te_join_twins(AG_TEDGE *A, AG_TEDGE *B, double tol, int *status) {
  return join_twins(A, B, tol, nullptr, status);
}

namespace {

/* Makes a reversed edge run along its 3D curve: the curve reversed onto
 * [-t1, -t0], where its p-curve's parameters already lie. */
void run_along_edge(AG_TEDGE *te) {
  if (!te->revedge || !te->edge) return;
  ag_crv_reverse(te->edge);
  te->revedge = 0;
}

/* Cuts te at the record's bounds from the last back; the pieces in order
 * into piece[].  false when a cut fails. */
bool cut_at_bounds(AG_TEDGE *te, int n, const double *t, const double *tp, AG_TEDGE **piece,
                   int *status) {
  for (int k = n - 1; k >= 1; k--)
    if (ag_te_cut_at(te, tp[k], t[k], status) != 1) return false;
  piece[0] = te;
  for (int k = 1; k < n; k++) piece[k] = piece[k - 1]->next;
  return true;
}

/* Links keep and other as twins: other gives up its curve and runs on
 * keep's. */
void make_sewn_twins(AG_TEDGE *keep, AG_TEDGE *other) {
  AG_FACE *fk = ag_te_face(keep), *fo = ag_te_face(other);
  keep->twin = other;
  other->twin = keep;
  ag_db_crv(&other->edge);
  other->revedge = (fk ? fk->flipnorm : 0) == (fo ? fo->flipnorm : 0) ? 1 : 0;
  double d[2];
  if (other->pedge && ag_crv_domain(keep->edge, d) == 0) {
    if (other->revedge) ag_crv_reparam(other->pedge, -d[1], -d[0]);
    else ag_crv_reparam(other->pedge, d[0], d[1]);
  }
  keep->gcon = other->gcon = -1;
  int status = 0;
  ag_te_gcon(keep, &status);
}

}  // namespace

int ag_edge_join(AG_TEDGE *A, AG_TEDGE *B, double tol, double *gap) {
  AG_TE_OVERLAP r;
  const int pairs = ag_te_overlap(A, B, tol, gap, &r);
  if (!pairs) return 0;
  // The bounds are u parameters: after the reversal they are the curves'
  // own.
  run_along_edge(A);
  run_along_edge(B);
  AG_TEDGE *pa[3], *pb[3];
  int status = 0;
  if (!cut_at_bounds(A, r.n[0], r.t[0], r.tp[0], pa, &status) ||
      !cut_at_bounds(B, r.n[1], r.t[1], r.tp[1], pb, &status))
    return 0;
  int made = 0;
  for (int i = 0; i < r.n[0]; i++) {
    const int j = r.pair[0][i] - 1;
    if (j < 0) continue;
    AG_TEDGE *a = pa[i], *b = pb[j];
    if (!a->edge || !b->edge) continue;
    if (b->e_tol < a->e_tol) make_sewn_twins(b, a);
    else make_sewn_twins(a, b);
    made++;
  }
  for (int i = 0; i < r.n[0]; i++) ag_vertex_snap(pa[i], -1);
  ag_vertex_snap(pa[r.n[0] - 1], 1);
  for (int i = 0; i < r.n[0]; i++) {
    if (!pa[i]->twin) continue;
    ag_te_tol_widen(pa[i]);
    ag_te_tol_widen(pa[i]->twin);
  }
  return made;
}

/* 1 when te owns a 3D curve, has no twin and does not lie on a collapsed
 * side. */
static int te_naked(const AG_TEDGE *te) {
  return te->edge && !te->twin && !ag_q_te_sing(te, 0, nullptr);
}

/* A bound on the edges walked in one loop while joins add edges to it. */
#define AG_JOIN_MAX_WALK 100000

int ag_te_pair_join(AG_FACE *F, AG_FACE *G, double tol) {
  if (!F || !G || F == G || !F->ob || !G->ob || F->ob->btype < 0 || G->ob->btype < 0) return 0;
  if (tol < AG_JOIN_PT_TOL) tol = AG_JOIN_PT_TOL;
  const double btol = tol > AG_JOIN_BOX_TOL ? tol : AG_JOIN_BOX_TOL;
  if (!G->box) ag_face_box_from_srf(G);
  int total = 0;
  ag_ring_each(F->ob, [&](AG_BOUNDARY *bf) {
    if (bf->btype < 0 || !bf->te0) return 0;
    AG_TEDGE *a = bf->te0;
    for (int wa = 0; wa < AG_JOIN_MAX_WALK; wa++) {
      if (!a->twin && a->edge && a->pedge) {
        AG_MMBOX *ab = ag_box(a->edge);
        if (ab && G->box && ag_box_overlap_tol(ab, G->box, btol, 3)) {
          ag_ring_each(G->ob, [&](AG_BOUNDARY *bg) {
            if (bg->btype < 0 || !bg->te0) return 0;
            AG_TEDGE *b = bg->te0;
            for (int wb = 0; wb < AG_JOIN_MAX_WALK && !a->twin; wb++) {
              // Edges whose boxes lie apart cannot meet within tol (a's
              // box asked afresh: a join before may have cut its curve).
              AG_MMBOX *bb = !b->twin && b->edge && b->pedge ? ag_box(b->edge) : nullptr;
              AG_MMBOX *ac = bb && a->edge ? ag_box(a->edge) : nullptr;
              const bool apart = ac && bb->min && bb->max && ac->min && ac->max &&
                                 !ag_box_overlap_tol(ac, bb, btol, 3);
              if (!b->twin && b->edge && b->pedge && !apart) {
                const int n = ag_edge_join(a, b, tol, nullptr);
                if (n > 0) total += n;
              }
              b = b->next;
              if (!b || b == bg->te0) break;
            }
            return a->twin ? 1 : 0;
          });
        }
      }
      a = a->next;
      if (!a || a == bf->te0) break;
    }
    return 0;
  });
  return total;
}

int ag_face_join_face(AG_FACE *F, AG_FACE *G, double tol, int *status) {
  (void)status;
  const int n = ag_te_pair_join(F, G, tol);
  if (n > 0) G->owner = F->owner;
  return n;
}

int ag_face_has_naked_te(AG_FACE *face) {
  if (!face) return 0;
  return ag_face_each_te(face, [](AG_TEDGE *te) { return te_naked(te); });
}

/* Unlinks f from its ring and links it just before head. */
static void move_before(AG_FACE *f, AG_FACE *head) {
  if (f == head) return;
  f->prev->next = f->next;
  f->next->prev = f->prev;
  f->next = head;
  f->prev = head->prev;
  head->prev->next = f;
  head->prev = f;
}

int ag_sh_naked_faces_first(AG_SHELL *sh, AG_FACE **first, AG_FACE **last) {
  if (first) *first = nullptr;
  if (last) *last = nullptr;
  if (!sh || !sh->f) return 0;
  int closed;
  const int n = ag_ring_span(sh->f, &closed);
  if (!closed) return 0;
  /* The faces in ring order before any move. */
  AG_FACE **all = (AG_FACE **)ag_mem_alloc(sizeof(AG_FACE *) * (size_t)n);
  if (!all) return 0;
  AG_FACE *f = sh->f;
  for (int k = 0; k < n; k++, f = f->next) all[k] = f;
  int moved = 0;
  for (int k = 0; k < n; k++) {
    if (!ag_face_has_naked_te(all[k])) continue;
    move_before(all[k], sh->f);
    sh->f = all[k];
    if (!moved && first) *first = all[k];
    if (last) *last = all[k];
    moved++;
  }
  ag_mem_free(&all);
  return moved;
}
