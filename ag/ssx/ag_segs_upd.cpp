/* ag_segs_upd.cpp: the chains of new tedges of a shell operation finished
 * at their vertices, face by face: a lone chain end is tied to the face
 * boundary tedge at its vertex; several ends at one vertex are ordered
 * around it in the face's parameter plane and joined end to start; seam
 * and pole vertices are served side by side.  The faces are cut later
 * from these chains. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_sh_segs.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xff_segs.h"
#include "ag_o_topo.h"

namespace {

/* Walks of a pole's chain ends started again after joins: each walk
 * serves at least one pole point, and a face has few. */
const int AG_SEGS_POLE_PASSES = 64;

const double kSegParTol = 1e-10;

/* One chain end at a vertex. */
struct SegEnd {
  SegEnd *next;
  SegEnd *prev;
  int end;            /* 0 a chain start, 1 a chain end */
  AG_TEDL_CHAIN *chain;
};

/* A ring of ints (visited ids, ascending) or of 2D points (pole points). */
struct SegId {
  SegId *next;
  SegId *prev;
  int id;
  double uv[2];
};

/* The state of one update: the face being served and its chain head. */
struct SegCtx {
  AG_FACE_TEDLS *F;
  int flip;
  AG_TEDL_CHAIN *K;   /* the chain being processed: it survives its joins */
  int *status;
};

int seg_fail(int routine, int error, int *status) {
  ag_error_hook(routine, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  if (*status == 0) *status = routine;
  return -1;
}

/* ---- small rings ------------------------------------------------------- */
template <typename T>
void seg_ring_insert_after(T *x, T *at) {
  x->prev = at;
  x->next = at->next;
  at->next->prev = x;
  at->next = x;
}

template <typename T>
void seg_ring_unlink(T *x, T **head) {
  if (x->next == x) {
    *head = nullptr;
  } else {
    x->prev->next = x->next;
    x->next->prev = x->prev;
    if (*head == x) *head = x->next;
  }
  x->next = x->prev = x;
}

template <typename T>
void seg_ring_free(T **head) {
  if (!head || !*head) return;
  T *first = *head;
  for (T *p = first; p;) {
    T *n = p->next == first ? nullptr : p->next;
    ag_mem_free(&p);
    p = n;
  }
  *head = nullptr;
}

/* Appends a new node at the end of *head's ring; null without memory. */
template <typename T>
T *seg_ring_append(T **head) {
  T *x = (T *)ag_mem_zalloc(sizeof(T));
  if (!x) return nullptr;
  x->next = x->prev = x;
  if (*head) seg_ring_insert_after(x, (*head)->prev);
  else *head = x;
  return x;
}

int seg_id_find(SegId *ids, int id) {
  for (SegId *p = ids; p; p = p->next == ids ? nullptr : p->next)
    if (p->id == id) return 1;
  return 0;
}

/* Enters id in ascending order (once). 0; -1 without memory. */
int seg_id_add(SegId **ids, int id) {
  if (seg_id_find(*ids, id)) return 0;
  SegId *x = (SegId *)ag_mem_zalloc(sizeof(SegId));
  if (!x) return -1;
  x->id = id;
  x->next = x->prev = x;
  if (!*ids) {
    *ids = x;
    return 0;
  }
  SegId *p = *ids;
  do {
    if (p->id > id) break;
    p = p->next;
  } while (p != *ids);
  seg_ring_insert_after(x, p->prev);
  if (p == *ids && p->id > id) *ids = x;
  return 0;
}

int seg_pt_find(SegId *pts, const double *uv) {
  for (SegId *p = pts; p; p = p->next == pts ? nullptr : p->next)
    if (fabs(p->uv[0] - uv[0]) + fabs(p->uv[1] - uv[1]) <= kSegParTol) return 1;
  return 0;
}

/* Moves node x of the end ring just after (after = 1) or before at;
 * nothing when it already stands there. */
void seg_end_move(SegEnd *x, SegEnd *at, int after, SegEnd **head) {
  if (x == at) return;
  if (after ? at->next == x : at->prev == x) return;
  seg_ring_unlink(x, head);
  if (after) seg_ring_insert_after(x, at);
  else seg_ring_insert_after(x, at->prev);
  if (!after && *head == at) *head = x;
}

/* ---- chain ends -------------------------------------------------------- */
AG_TEDL *seg_entry(const AG_TEDL_CHAIN *c, int end) { return end ? c->last : c->first; }

int seg_end_id(const AG_TEDL_CHAIN *c, int end) {
  const AG_TEDL *e = seg_entry(c, end);
  return e ? (end ? e->V_id1 : e->V_id0) : 0;
}

/* The end tedge of a chain end and its parameter. */
AG_TEDGE *seg_end_te(const AG_TEDL_CHAIN *c, int end, double *t) {
  const AG_TEDL *e = seg_entry(c, end);
  if (!e) return nullptr;
  *t = end ? e->t1 : e->t0;
  return end ? e->ote1 : e->ote0;
}

/* Whether a chain end lies on the face boundary. */
int seg_end_on_bnd(const AG_TEDL_CHAIN *c, int end) {
  const AG_TEDL *e = seg_entry(c, end);
  return e && (end ? e->eonf1 : e->eonf0);
}

/* The boundary tedges arriving at and leaving the vertex at t of the end
 * tedge o in the loop's ring order (the order the face cutting links
 * along): for a flipped face the face-orientation test of the end is
 * read the other way round. */
void seg_bnd_pair(AG_TEDGE *o, double t, int flip, AG_TEDGE **a, AG_TEDGE **b) {
  *a = *b = nullptr;
  if (!o) return;
  int near_end = ag_te_t_near_end(t, o);
  if (flip) near_end = !near_end;
  if (near_end) {
    *a = o;
    *b = o->next;
  } else {
    *a = o->prev;
    *b = o;
  }
}

/* Ties chain end `end` of entry e to the boundary tedge o at their
 * vertex: a start to the tedge arriving there (o ends at the vertex in
 * ring order), an end to the one leaving it (o starts there).  When o is
 * another tedge than the end's own, the parameter moves to o's end at the
 * vertex, so that seg_bnd_pair reads the same vertex from the end again
 * (a parameter on the old tedge names some other point of o). */
void seg_tie(AG_TEDL *e, int end, AG_TEDGE *o, int flip) {
  if (!e) return;
  AG_TEDGE *&ote = end ? e->ote1 : e->ote0;
  double &t = end ? e->t1 : e->t0;
  if (o && o != ote) {
    AG_CURVE *crv = ag_te_edge(o);
    if (!crv) crv = o->pedge;
    double d[2];
    if (crv && ag_domain(crv, d) == 0) {
      // seg_bnd_pair gives (o, o->next) where the end is near in ring
      // order, (o->prev, o) where not.
      const int want = end ? 0 : 1;
      t = (ag_te_t_near_end(d[0], o) != 0) != (flip != 0) ? (want ? d[0] : d[1])
                                                           : (want ? d[1] : d[0]);
    }
  }
  ote = o;
}

/* The same with the next/previous tedges that carry an edge. */
void seg_bnd_pair_edges(AG_TEDGE *o, double t, int flip, AG_TEDGE **a, AG_TEDGE **b) {
  *a = *b = nullptr;
  if (!o) return;
  int near_end = ag_te_t_near_end(t, o);
  if (near_end) {
    *a = o;
    *b = ag_te_next_edge(o);
  } else {
    *a = ag_te_prev_edge(o);
    *b = o;
  }
  if (flip) {
    AG_TEDGE *x = *a;
    *a = *b;
    *b = x;
  }
}

/* The parameter point of a chain end (its tedge's parameter curve's
 * start or end); 0 when there is none. */
int seg_end_uv(const AG_TEDL_CHAIN *c, int end, double *uv) {
  const AG_TEDL *e = seg_entry(c, end);
  if (!e || !e->te || !e->te->pedge) return 0;
  ag_crv_end_pt(e->te->pedge, end, uv);
  return 1;
}

/* The boundary tedges arriving at and leaving the parameter point uv in
 * face's loops, in ring order (the previous / next that carry an edge),
 * when a loop has a vertex at uv; else both null.  This serves ends whose
 * end tedge the segment nodes did not give: the tedges there were split
 * at the ends' vertex, so a loop has a vertex at the ends' point.  The
 * vertex is the one at uv itself, or else the one nearest uv in the
 * parameter plane among those within the distance tolerance of uv's
 * point in space: crossings found apart by less than the tolerance (a
 * seam passing a box edge by 3e-9) are one vertex, whose parameters on
 * the new tedge and on the split old one may differ by more than the
 * parameter tolerance. */
void seg_bnd_pair_at_uv(AG_FACE *face, const double *uv, AG_TEDGE **a, AG_TEDGE **b) {
  *a = *b = nullptr;
  if (!face) return;
  double P[3];
  const int have_P = face->srf && ag_eval_srf_pt(uv[0], uv[1], face->srf, P) >= 0;
  double best = HUGE_VAL;
  for (int exact = 1; exact >= 0 && !*a; exact--) {
    if (!exact && !have_P) break;
    ag_ring_each(face->ob, [&](AG_BOUNDARY *bnd) {
      const int n = ag_ring_count(bnd->te0);
      return ag_ring_each(bnd->te0, [&](AG_TEDGE *te) {
        double q[2], Q[3];
        if (!te->pedge) return 0;
        ag_crv_end_pt(te->pedge, 1, q);
        const double du = fabs(q[0] - uv[0]), dv = fabs(q[1] - uv[1]);
        if (exact) {
          if (du > kSegParTol || dv > kSegParTol) return 0;
        } else if (du + dv >= best || ag_eval_srf_pt(q[0], q[1], face->srf, Q) < 0 ||
                   ag_v_dist(P, Q, 3) > AG_XSS_TOL) {
          return 0;
        }
        AG_TEDGE *x = te, *y = te->next;
        for (int k = 0; x && !ag_te_edge(x) && k < n; k++) x = x->prev;
        for (int k = 0; y && !ag_te_edge(y) && k < n; k++) y = y->next;
        if (!x || !y || !ag_te_edge(x) || !ag_te_edge(y)) return 0;
        *a = x;
        *b = y;
        best = du + dv;
        return exact;
      });
    });
  }
}

/* The seam code of the parameter point uv on srf: 1 on a u seam, 2 on a
 * v seam, 3 on both, 0 otherwise. */
int seg_seam_code(AG_SURFACE *srf, const double *uv) {
  double d[4];
  if (!srf || ag_srf_domain(srf, d) != 0) return 0;
  int w = 0;
  if (srf->formu > 0 && (fabs(uv[0] - d[0]) <= kSegParTol || fabs(uv[0] - d[2]) <= kSegParTol))
    w |= 1;
  if (srf->formv > 0 && (fabs(uv[1] - d[1]) <= kSegParTol || fabs(uv[1] - d[3]) <= kSegParTol))
    w |= 2;
  return w;
}

int seg_te_singular(const AG_TEDGE *te) { return te && !ag_te_edge(te) && te->pedge; }

/* The chains from K on (until the list ends or comes back to K). */
template <typename F>
void seg_each_chain(AG_TEDL_CHAIN *K, F f) {
  for (AG_TEDL_CHAIN *c = K; c; c = c->next == K ? nullptr : c->next)
    if (f(c)) return;
}

/* ---- joining ----------------------------------------------------------- */

/* A's end meets B's start.  The chain K survives; the other chain node is
 * unlinked and freed.  Returns the freed node (for redirections), or null
 * when A and B are one chain (a loop closed). */
AG_TEDL_CHAIN *seg_join2(SegCtx *cx, AG_TEDL_CHAIN *A, AG_TEDL_CHAIN *B) {
  AG_TEDL *al = A->last, *bf = B->first;
  if (al->te && bf->te) {
    al->te->next = bf->te;
    bf->te->prev = al->te;
  }
  al->next = bf;
  bf->prev = al;
  al->ote1 = nullptr;
  bf->ote0 = nullptr;
  if (A == B) return nullptr;
  AG_TEDL_CHAIN *gone;
  if (A != cx->K) {
    B->first = A->first;
    gone = A;
  } else {
    A->last = B->last;
    gone = B;
  }
  if (gone->prev) gone->prev->next = gone->next;
  if (gone->next) gone->next->prev = gone->prev;
  if (cx->F->chains == gone) cx->F->chains = gone->next;
  return gone;
}

/* The parameter curve of an end's tedge and the parameter at its end. */
AG_OB *seg_end_crv(const SegEnd *x, double *t) {
  const AG_TEDL *e = seg_entry(x->chain, x->end);
  if (!e || !e->te || !e->te->pedge) return nullptr;
  double d[2];
  if (ag_crv_domain(e->te->pedge, d) != 0) return nullptr;
  *t = x->end ? d[1] : d[0];
  return e->te->pedge;
}

/* The wedge test of end E against the consecutive ends P, Q: 1 inside, -1
 * along P only, -2 along Q only, -3 along both, 0 outside (also after an
 * error, reported under 7740/1). */
int ag_segs_wedge(const SegEnd *E, const SegEnd *P, const SegEnd *Q, int *status) {
  double tE = 0.0, tP = 0.0, tQ = 0.0;
  AG_OB *cE = seg_end_crv(E, &tE), *cP = seg_end_crv(P, &tP), *cQ = seg_end_crv(Q, &tQ);
  int f1 = 0, f2 = 0, st = 0;
  const int r = ag_te_dir_in_wedge(E->end, nullptr, 0, tE, cE, P->end == 0, tP, cP, Q->end == 1,
                                   tQ, cQ, &f1, &f2, &st);
  if (r < 0) {
    seg_fail(7740, 1, status);
    return 0;
  }
  if (r == 0) return 0;
  if (f1 && f2) return -3;
  if (f1) return -1;
  if (f2) return -2;
  return 1;
}

/* Which end starts the order after the boundary: the ring head moved
 * there.  0; -1 after an error (7741). */
int ag_segs_rotate(int n, SegEnd **ends, AG_TEDGE *a, int *status) {
  if (n < 2 || !*ends) return 0;
  SegEnd *first = *ends;
  if (!a) {
    if (first->end != 1) *ends = first->next;
    return 0;
  }
  for (SegEnd *p = first;; p = p->next) {
    if (p->end == 1 && seg_end_on_bnd(p->chain, 1)) {
      *ends = p;
      return 0;
    }
    if (p->end == 0 && seg_end_on_bnd(p->chain, 0)) {
      *ends = p->next;
      return 0;
    }
    if (p->next == first) break;
  }
  double ta, d[2] = {0.0, 0.0};
  if (!a->pedge || ag_crv_domain(a->pedge, d) != 0) return seg_fail(7741, 1, status);
  ta = d[1];
  SegEnd *P = first;
  int last_both = 0;
  for (int i = 0; i < n; i++) {
    SegEnd *Q = P->next;
    double tP = 0.0, tQ = 0.0;
    AG_OB *cP = seg_end_crv(P, &tP), *cQ = seg_end_crv(Q, &tQ);
    int f1 = 0, f2 = 0, st = 0;
    const int r = ag_te_dir_in_wedge(1, nullptr, 0, ta, a->pedge, P->end == 0, tP, cP,
                                     Q->end == 1, tQ, cQ, &f1, &f2, &st);
    if (r < 0) return seg_fail(7741, 1, status);
    last_both = 0;
    if (r == 0) {
      P = P->next;
      continue;
    }
    if (f1 && f2) {
      last_both = 1;
      if (n == 2) {
        *ends = P->end == 1 ? Q : P;
        return 0;
      }
      continue;  // the same pair again, as the order asks
    }
    if (f2) {
      if (Q->end == 0) return seg_fail(7741, 2, status);
      *ends = Q;
      return 0;
    }
    if (f1) {
      if (P->end == 0) return seg_fail(7741, 2, status);
      *ends = P;
      return 0;
    }
    *ends = Q;
    return 0;
  }
  if (last_both) {
    *ends = P->end == 1 ? P->prev : P;
    return 0;
  }
  return seg_fail(7741, 3, status);
}

/* Orders the n ends of the ring cyclically around the vertex, then
 * rotates it (boundary tedge a). 0; -1 after an error (7737). */
int ag_segs_order(int n, SegEnd **ends, AG_TEDGE *a, int *status) {
  if (n < 2 || !*ends) return 0;
  SegEnd *L = (*ends)->next;
  int placed = 2;
  // The -3 answer rearranges without placing E; the guard bounds it.
  for (int guard = 0; placed < n && L->next != *ends && guard < 4 * n * n; guard++) {
    SegEnd *E = L->next;
    SegEnd *P = *ends;
    int r = 0;
    for (int k = 0; k < placed - 1 && P != E; k++, P = P->next) {
      SegEnd *Q = P->next;
      r = ag_segs_wedge(E, P, Q, status);
      if (*status) return seg_fail(7737, 1, status);
      if (r == 1) {
        seg_end_move(E, P, 1, ends);
      } else if (r == -1 || r == -2) {
        SegEnd *R = r == -1 ? P : Q;
        seg_end_move(E, R, E->end == 1, ends);
      } else if (r == -3) {
        if (P->end == 1) seg_end_move(P, Q, 1, ends);
      }
      if (r != 0) break;
    }
    if (r == -3) continue;
    if (r == 0) L = E;
    placed++;
  }
  if (ag_segs_rotate(n, ends, a, status) != 0) return seg_fail(7737, 2, status);
  return 0;
}

/* Joins the ordered ends: a leading start takes a as its end tedge, a
 * trailing end b; the rest must come as (end, start) pairs.  0; -1 after
 * an error (7738/1). */
int ag_segs_pair(SegCtx *cx, SegEnd *ends, AG_TEDGE *a, AG_TEDGE *b) {
  if (!ends) return 0;
  if (ends->next == ends) {
    // A lone end on this side: tied to the boundary like a lone vertex.
    AG_TEDL *e = seg_entry(ends->chain, ends->end);
    if (e && ends->end == 0) seg_tie(e, 0, a, cx->flip);
    else if (e) seg_tie(e, 1, b, cx->flip);
    return 0;
  }
  SegEnd *first = ends, *lastn = ends->prev;
  SegEnd *p = first;
  if (p->end == 0) {
    if (AG_TEDL *e = p->chain->first) seg_tie(e, 0, a, cx->flip);
    p = p->next == first ? nullptr : p->next;
  }
  if (lastn->end == 1 && lastn != first) {
    if (AG_TEDL *e = lastn->chain->last) seg_tie(e, 1, b, cx->flip);
  } else {
    lastn = nullptr;
  }
  while (p && p != lastn) {
    SegEnd *q = p->next;
    if (p->end != 1 || q == first || q->end != 0 || q == lastn)
      return seg_fail(7738, 1, cx->status);
    AG_TEDL_CHAIN *gone = seg_join2(cx, p->chain, q->chain);
    if (gone) {
      AG_TEDL_CHAIN *keep = gone == p->chain ? q->chain : p->chain;
      for (SegEnd *x = first;; x = x->next) {
        if (x->chain == gone) x->chain = keep;
        if (x->next == first) break;
      }
      ag_mem_free(&gone);
    }
    p = q->next == first ? nullptr : q->next;
  }
  return 0;
}

/* The ends carrying id from K on into a new ring; match (may be null)
 * filters them.  The number collected, -1 without memory. */
template <typename F>
int seg_collect(AG_TEDL_CHAIN *K, int id, SegEnd **ends, F match) {
  int n = 0, oom = 0;
  seg_each_chain(K, [&](AG_TEDL_CHAIN *c) {
    for (int end = 0; end < 2; end++) {
      if (seg_end_id(c, end) != id || !match(c, end)) continue;
      SegEnd *x = seg_ring_append(ends);
      if (!x) {
        oom = 1;
        return 1;
      }
      x->end = end;
      x->chain = c;
      n++;
    }
    return 0;
  });
  return oom ? -1 : n;
}

/* ---- census ------------------------------------------------------------ */
struct SegCensus {
  int n;
  AG_TEDGE *a, *b;
  int w;
  int pole;
};

int ag_segs_census(SegCtx *cx, int id, AG_TEDL_CHAIN *K, SegCensus *c) {
  *c = SegCensus{};
  if (!K) return seg_fail(7745, 1, cx->status);
  if (!K->first || !K->last) return seg_fail(7745, 2, cx->status);
  AG_TEDGE *o = nullptr;
  double t = 0.0;
  int from_start = 0;
  seg_each_chain(K, [&](AG_TEDL_CHAIN *ch) {
    for (int end = 0; end < 2; end++) {
      if (seg_end_id(ch, end) != id) continue;
      c->n++;
      double s;
      AG_TEDGE *x = seg_end_te(ch, end, &s);
      // A start names the end tedge first; an end only when no start does.
      if (x && (!o || (end == 0 && !from_start))) {
        o = x;
        t = s;
        from_start = end == 0;
      }
    }
    return 0;
  });
  seg_bnd_pair(o, t, cx->flip, &c->a, &c->b);
  if (!o && c->n > 1) {
    // No end came with its end tedge: a loop vertex at an end's point.
    seg_each_chain(K, [&](AG_TEDL_CHAIN *ch) {
      for (int end = 0; end < 2 && !c->a; end++) {
        double uv[2];
        if (seg_end_id(ch, end) == id && seg_end_uv(ch, end, uv))
          seg_bnd_pair_at_uv(cx->F->face, uv, &c->a, &c->b);
      }
      return c->a ? 1 : 0;
    });
  }
  AG_TEDGE *s = c->a ? c->a : c->b;
  c->pole = seg_te_singular(s);
  if (c->a && c->a->pedge) {
    double uv[2];
    ag_crv_end_pt(c->a->pedge, 1, uv);
    AG_FACE *f = ag_te_face(c->a);
    c->w = f ? seg_seam_code(f->srf, uv) : 0;
  }
  return 0;
}

/* ---- an ordinary vertex ------------------------------------------------ */
int ag_segs_join_vtx(SegCtx *cx, int id, AG_TEDL_CHAIN *K, int n, AG_TEDGE *a, AG_TEDGE *b) {
  if (n == 2 && !a) {
    AG_TEDL_CHAIN *K2 = K;
    const int at_end = seg_end_id(K, 1) == id;
    if (seg_end_id(K, 0) != seg_end_id(K, 1)) {
      K2 = nullptr;
      for (AG_TEDL_CHAIN *c = K->next; c && c != K; c = c->next)
        if (seg_end_id(c, 0) == id || seg_end_id(c, 1) == id) {
          K2 = c;
          break;
        }
      // Two ends (or two starts) meeting inside a face cannot be joined.
      if (!K2 || seg_end_id(K2, at_end ? 0 : 1) != id) return seg_fail(7734, 4, cx->status);
    }
    AG_TEDL_CHAIN *gone = at_end ? seg_join2(cx, K, K2) : seg_join2(cx, K2, K);
    if (gone) ag_mem_free(&gone);
    return 0;
  }
  SegEnd *ends = nullptr;
  const int got = seg_collect(K, id, &ends, [](AG_TEDL_CHAIN *, int) { return 1; });
  int r = 0;
  if (got != n) r = seg_fail(7734, 1, cx->status);
  else if (ag_segs_order(n, &ends, a, cx->status) != 0) r = seg_fail(7734, 2, cx->status);
  else if (ag_segs_pair(cx, ends, a, b) != 0) r = seg_fail(7734, 3, cx->status);
  seg_ring_free(&ends);
  return r;
}

/* ---- a seam vertex ----------------------------------------------------- */
/* Whether the parameter point of a chain end lies on the seam side
 * (bu: u bound or none; bv: v bound or none). */
int seg_on_side(const AG_TEDL_CHAIN *c, int end, const double *bu, const double *bv) {
  const AG_TEDL *e = seg_entry(c, end);
  if (!e || !e->te || !e->te->pedge) return 0;
  double uv[2];
  ag_crv_end_pt(e->te->pedge, end, uv);
  if (bu && fabs(uv[0] - *bu) > kSegParTol) return 0;
  if (bv && fabs(uv[1] - *bv) > kSegParTol) return 0;
  return 1;
}

int ag_segs_join_seam(SegCtx *cx, int w, int id, AG_TEDL_CHAIN *K) {
  AG_FACE *face = cx->F->face;
  double d[4];
  if (!face || !face->srf || ag_srf_domain(face->srf, d) != 0)
    return seg_fail(7735, 1, cx->status);
  const int nu = (w & 1) ? 2 : 1, nv = (w & 2) ? 2 : 1;
  for (int i = 0; i < nu; i++)
    for (int j = 0; j < nv; j++) {
      const double *bu = (w & 1) ? &d[i ? 2 : 0] : nullptr;
      const double *bv = (w & 2) ? &d[j ? 3 : 1] : nullptr;
      SegEnd *ends = nullptr;
      const int n = seg_collect(K, id, &ends, [&](AG_TEDL_CHAIN *c, int end) {
        return seg_on_side(c, end, bu, bv);
      });
      if (n < 0) return seg_fail(7735, 1, cx->status);
      // The side's boundary tedges from its first start and first end.
      AG_TEDGE *a = nullptr, *b = nullptr, *sa = nullptr, *sb = nullptr, *ea = nullptr,
               *eb = nullptr;
      int have_s = 0, have_e = 0;
      for (SegEnd *x = ends; x; x = x->next == ends ? nullptr : x->next) {
        double t = 0.0;
        AG_TEDGE *o = seg_end_te(x->chain, x->end, &t);
        if (!o) continue;
        if (x->end == 0 && !have_s) {
          seg_bnd_pair_edges(o, t, cx->flip, &sa, &sb);
          have_s = 1;
        } else if (x->end == 1 && !have_e) {
          seg_bnd_pair_edges(o, t, cx->flip, &ea, &eb);
          have_e = 1;
        }
      }
      a = sa ? sa : ea;
      b = eb ? eb : sb;
      if (!a && !b && ends) {
        // No end of this side came with its end tedge.
        double uv[2];
        if (seg_end_uv(ends->chain, ends->end, uv)) seg_bnd_pair_at_uv(face, uv, &a, &b);
      }
      int r = 0;
      if (n > 0 && ag_segs_order(n, &ends, a, cx->status) != 0) r = seg_fail(7735, 2, cx->status);
      else if (n > 0 && ag_segs_pair(cx, ends, a, b) != 0) r = seg_fail(7735, 3, cx->status);
      seg_ring_free(&ends);
      if (r) return r;
    }
  return 0;
}

/* ---- a pole vertex ----------------------------------------------------- */
/* The arriving boundary tedge of a chain end (ring order), the leaving
 * one and the parameter point at the pole.  0; -1 (7792/7793) when the
 * chain has no entry there or the end has no end tedge. */
int ag_segs_pole_census(SegCtx *cx, AG_TEDL_CHAIN *c, int end, AG_TEDGE **a, AG_TEDGE **b,
                    double *uv) {
  if (!seg_entry(c, end)) return seg_fail(7792, end ? 2 : 1, cx->status);
  double t = 0.0;
  AG_TEDGE *o = seg_end_te(c, end, &t);
  if (!o) return seg_fail(7793, end ? 2 : 1, cx->status);
  seg_bnd_pair(o, t, cx->flip, a, b);
  if (!*a || !(*a)->pedge) return seg_fail(7792, 3, cx->status);
  ag_crv_end_pt((*a)->pedge, 1, uv);
  return 0;
}

int ag_segs_pole_match(SegCtx *cx, AG_TEDL_CHAIN *c, int end, const AG_TEDGE *a) {
  AG_TEDGE *x, *y;
  double uv[2];
  int st = 0;
  SegCtx quiet = *cx;
  quiet.status = &st;
  AG_ERROR_HOOK saved = ag_error_hook;
  // A mismatch is an answer here, not a failure.
  ag_error_hook = [](int, int, int, int, int *s) { return *s = 1; };
  const int ok = ag_segs_pole_census(&quiet, c, end, &x, &y, uv) == 0 && x == a;
  ag_error_hook = saved;
  return ok;
}

int ag_segs_poles(SegCtx *cx, int id, AG_TEDL_CHAIN *K) {
  SegId *pts = nullptr;
  int r = 0, joined = 1;
  // A join frees a chain node, perhaps the one being looked at: the walk
  // starts again from K, the pole points served so far being skipped.
  for (int pass = 0; joined && !r && pass < AG_SEGS_POLE_PASSES; pass++) {
  joined = 0;
  seg_each_chain(K, [&](AG_TEDL_CHAIN *c) {
    for (int end = 0; end < 2 && !r; end++) {
      if (seg_end_id(c, end) != id) continue;
      AG_TEDGE *a, *b;
      double uv[2];
      if (ag_segs_pole_census(cx, c, end, &a, &b, uv) != 0) {
        r = seg_fail(7733, 1, cx->status);
        break;
      }
      if (seg_pt_find(pts, uv)) continue;
      SegId *p = seg_ring_append(&pts);
      if (!p) {
        r = seg_fail(7733, 1, cx->status);
        break;
      }
      p->uv[0] = uv[0];
      p->uv[1] = uv[1];
      SegEnd *ends = nullptr;
      const int n = seg_collect(K, id, &ends, [&](AG_TEDL_CHAIN *ch, int e2) {
        return ag_segs_pole_match(cx, ch, e2, a);
      });
      if (n == 1) {
        AG_TEDL *e = seg_entry(ends->chain, ends->end);
        if (!e) r = seg_fail(7733, 2, cx->status);
        else if (ends->end == 0 ? !a : !b) r = seg_fail(7733, 3, cx->status);
        else seg_tie(e, ends->end, ends->end == 0 ? a : b, cx->flip);
      } else if (n < 1) {
        r = seg_fail(7790, 2, cx->status);
      } else if (ag_segs_order(n, &ends, a, cx->status) != 0) {
        r = seg_fail(7790, 3, cx->status);
      } else if (ag_segs_pair(cx, ends, a, b) != 0) {
        r = seg_fail(7790, 4, cx->status);
      } else {
        joined = 1;
      }
      seg_ring_free(&ends);
      if (r || joined) break;
    }
    return r || joined;
  });
  }
  seg_ring_free(&pts);
  return r;
}

}  // namespace

void ag_segs_upd(AG_FACE_TEDLS **list, int *count, int *status) {
  const int allow = *count >= 1;
  *count = 0;
  if (!list || !*list) return;
  SegId *visited = nullptr;
  AG_FACE_TEDLS *F0 = *list;
  AG_FACE_TEDLS *F = F0;
  do {
    SegCtx cx = {F, F->face ? F->face->flipnorm : 0, nullptr, status};
    ag_sh_segs_where_face(F->face);
    for (AG_TEDL_CHAIN *K = F->chains; K; K = K->next) {
      cx.K = K;
      for (int k = 0; k < 2; k++) {
        for (int again = 0; again < 64; again++) {
          AG_TEDL *e = seg_entry(K, k);
          if (!e) {
            seg_fail(7732, 1, status);
            seg_ring_free(&visited);
            return;
          }
          const int id = k ? e->V_id1 : e->V_id0;
          if (id != 0 && seg_id_find(visited, id)) break;
          SegCensus c;
          if (id == 0) {
            // An end without a vertex id meets nothing: it is a lone end,
            // tied to the boundary only through its own end tedge.
            c = SegCensus{};
            c.n = 1;
            double t = 0.0;
            seg_bnd_pair(seg_end_te(K, k, &t), t, cx.flip, &c.a, &c.b);
          } else if (ag_segs_census(&cx, id, K, &c) != 0) {
            seg_fail(7732, 2, status);
            seg_ring_free(&visited);
            return;
          }
          if (c.n > 1 && seg_id_add(&visited, id) != 0) {
            seg_fail(7732, 2, status);
            seg_ring_free(&visited);
            return;
          }
          if (c.n == 1) {
            AG_TEDGE *t = k ? c.b : c.a;
            seg_tie(e, k, t, cx.flip);
            if (!t) {
              if (!allow) {
                seg_fail(7732, 4, status);
                seg_ring_free(&visited);
                return;
              }
              (*count)++;
            }
            break;
          }
          int r, err;
          if (c.pole) {
            r = ag_segs_poles(&cx, id, K);
            err = 3;
          } else if (c.w < 1) {
            r = ag_segs_join_vtx(&cx, id, K, c.n, c.a, c.b);
            err = 6;
          } else {
            r = ag_segs_join_seam(&cx, c.w, id, K);
            err = 5;
          }
          if (r != 0 || *status) {
            seg_fail(7732, err, status);
            seg_ring_free(&visited);
            return;
          }
          // A join may have brought another id to this end of K.
          if (seg_end_id(K, k) == id || (K->last && K->last->next == K->first)) break;
        }
      }
    }
    // Vertex ids name 3D points, which the faces around them share: an id
    // joined on this face is still to be served on the next.
    seg_ring_free(&visited);
    F = F->next;
  } while (F && F != F0);
  seg_ring_free(&visited);
}
