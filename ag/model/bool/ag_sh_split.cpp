/* ag_sh_split.cpp: a shell's faces cut along the chains of new tedges of
 * a shell operation, the nesting tree of one face's loops, the rings of
 * new loops and cut-off runs, the face delete set, and the result of a
 * boolean assembled from the kept faces of both shells. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_bnd_orient.h"
#include "ag/ag_sh_split.h"
#include "ag/ag_srf_edit.h"
#include "ag_o_topo.h"

namespace {

/* Ten machine epsilons: the smallest end gap that widens a tolerance. */
const double kGapEps = 2.220446049250313e-15;

void split_err(int routine, int error, int *status) {
  ag_error_hook(routine, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
}

/* Along a run from first: the next tedge, null at the run's end (a null
 * link or back at first). */
AG_TEDGE *run_next(AG_TEDGE *te, AG_TEDGE *first) {
  AG_TEDGE *n = te->next;
  return n == first ? nullptr : n;
}

/* ------------------------------------------------------------------------
 * A growable array of pointers for the clean-up after a failure (nothing
 * grows on the main path).
 * ------------------------------------------------------------------------ */
struct PtrSet {
  void **v = nullptr;
  int n = 0, cap = 0;
  ~PtrSet() { ag_mem_release(v); }
  int has(const void *p) const {
    for (int i = 0; i < n; i++)
      if (v[i] == p) return 1;
    return 0;
  }
  /* 1 added, 0 there already or null, -1 no memory. */
  int add(void *p) {
    if (!p || has(p)) return 0;
    if (n == cap) {
      const int c = cap ? 2 * cap : 64;
      void **w = static_cast<void **>(ag_mem_alloc(sizeof(void *) * (size_t)c));
      if (!w) return -1;
      for (int i = 0; i < n; i++) w[i] = v[i];
      ag_mem_release(v);
      v = w;
      cap = c;
    }
    v[n++] = p;
    return 1;
  }
};

}  // namespace

/* ------------------------------------------------------------------------
 * Rings of values
 * ------------------------------------------------------------------------ */

AG_TEL *ag_tel_add(AG_OB *value, AG_TEL **ring) {
  AG_TEL *n = static_cast<AG_TEL *>(ag_mem_zalloc(sizeof(AG_TEL)));
  if (!n) return nullptr;
  n->value = value;
  if (!*ring) {
    n->next = n->prev = n;
    *ring = n;
  } else {
    ag_ring_link(n, (*ring)->next, *ring);
  }
  return n;
}

namespace {

AG_TEL *tel_find(AG_OB *value, AG_TEL *ring) {
  AG_TEL *found = nullptr;
  ag_ring_each(ring, [&](AG_TEL *n) {
    if (n->value != value) return 0;
    found = n;
    return 1;
  });
  return found;
}

/* Frees node n of *ring; the head moves to next (to_prev 0) or prev. */
void tel_drop(AG_TEL *n, AG_TEL **ring, int to_prev) {
  if (*ring == n) *ring = n->next != n ? (to_prev ? n->prev : n->next) : nullptr;
  ag_ring_unlink(n);
  ag_mem_free(&n);
}

/* The tedges of the run from first into set (each once, the walk ending
 * at a null link, back at first or at a tedge met before). */
int run_collect(AG_TEDGE *first, PtrSet *set) {
  for (AG_TEDGE *te = first; te; te = run_next(te, first))
    if (set->add(te) <= 0) return 0;
  return 1;
}

}  // namespace

void ag_tel_remove(AG_OB *value, AG_TEL **ring) {
  if (AG_TEL *n = tel_find(value, *ring)) tel_drop(n, ring, 0);
}

void ag_tel_free_all(AG_TEL **ring) {
  while (*ring) {
    AG_TEL *n = *ring;
    AG_TEDGE *first = static_cast<AG_TEDGE *>(n->value);
    tel_drop(n, ring, 0);
    // Each tedge is cut loose before its delete; a walk meeting a tedge
    // twice (a run that loops elsewhere) stops there, so every tedge of
    // the run goes once.
    int closed = 0;
    const int count = first ? ag_ring_span(first, &closed) : 0;
    AG_TEDGE *te = first;
    for (int k = 0; k < count && te; k++) {
      AG_TEDGE *next = te->next;
      if (te->next && te->next->prev == te) te->next->prev = nullptr;
      if (te->prev && te->prev->next == te) te->prev->next = nullptr;
      te->next = te->prev = nullptr;
      if (te->owner && te->owner->te0 == te) te->owner->te0 = nullptr;
      te->owner = nullptr;
      ag_db_te(&te);
      te = next == first ? nullptr : next;
    }
  }
}

int ag_tel_prune(AG_TEL **ring, int limit) {
  if (!*ring) return 0;
  // Marks are the loops of the nodes kept so far, walked once each.
  AG_TEL *kept = *ring;
  for (AG_TEL *n = kept->next; n != *ring;) {
    AG_TEL *next = n->next;
    AG_TEDGE *te = static_cast<AG_TEDGE *>(n->value);
    int on_earlier = 0;
    for (AG_TEL *k = *ring; k != n && !on_earlier; k = k->next) {
      AG_TEDGE *s = static_cast<AG_TEDGE *>(k->value);
      AG_TEDGE *x = s;
      int steps = 0;
      do {
        if (x == te) {
          on_earlier = 1;
          break;
        }
        x = x->next;
        if (++steps > limit) return -1;
      } while (x && x != s);
      if (!x && !on_earlier) return -1;  // a loop that is broken
    }
    if (on_earlier) tel_drop(n, ring, 0);
    n = next;
  }
  return 0;
}

void ag_tel_any_shared(AG_TEL **runs, AG_TEL **loops, int limit, int *flag) {
  *flag = 0;
  ag_ring_each(*runs, [&](AG_TEL *r) {
    AG_TEDGE *first = static_cast<AG_TEDGE *>(r->value);
    int steps = 0;
    for (AG_TEDGE *te = first; te; te = run_next(te, first)) {
      if (++steps > limit) {
        *flag = 3;
        return 1;
      }
      if (tel_find(te, *loops)) {
        *flag = 1;
        return 1;
      }
      if (te->next && te->next->prev != te) {
        *flag = 2;
        return 1;
      }
    }
    return 0;
  });
}

/* ------------------------------------------------------------------------
 * The face delete set
 * ------------------------------------------------------------------------ */

int ag_fdel_absent(AG_FACE *face, AG_TEL **set) { return tel_find(face, *set) ? 0 : 1; }

int ag_fdel_add(AG_FACE *face, AG_TEL **set) {
  if (!face || !ag_fdel_absent(face, set)) return 0;
  if (!*set) return ag_tel_add(face, set) ? 0 : -1;
  // Members go at the end, so that a walk from the head meets the faces
  // added while it runs.
  AG_TEL *n = static_cast<AG_TEL *>(ag_mem_zalloc(sizeof(AG_TEL)));
  if (!n) return -1;
  n->value = face;
  ag_ring_link(n, *set, (AG_TEL *)nullptr);
  return 0;
}

void ag_fdel_unlink_id(AG_FACE *face, AG_TEL **set) {
  if (AG_TEL *n = tel_find(face, *set)) tel_drop(n, set, 1);
}

int ag_fdel_nbr_faces(AG_TEL **runs, AG_TEL **set) {
  int result = 0;
  ag_ring_each(*runs, [&](AG_TEL *r) {
    AG_TEDGE *first = static_cast<AG_TEDGE *>(r->value);
    for (AG_TEDGE *te = first; te; te = run_next(te, first)) {
      AG_TEDGE *tw = te->twin;
      if (!tw) continue;
      AG_FACE *g = ag_te_face(tw);
      if (g && g != ag_te_face(te)) {
        if (ag_fdel_add(g, set) != 0) result = -1;
        tw->twin = nullptr;
      }
    }
    return 0;
  });
  return result;
}

void ag_fdel_faces(AG_TEL **set) {
  if (!*set) return;
  // Grow the set through twins; the ring is walked from the head until
  // the walk comes back to it, faces added at the end on the way.
  AG_TEL *n = *set;
  do {
    AG_FACE *g = static_cast<AG_FACE *>(n->value);
    ag_ring_each(g->ob, [&](AG_BOUNDARY *b) {
      ag_ring_each(b->te0, [&](AG_TEDGE *te) {
        AG_TEDGE *tw = te->twin;
        if (!tw) return 0;
        AG_FACE *h = ag_te_face(tw);
        if (h && h != g) ag_fdel_add(h, set);
        if (h != g) {
          te->twin = nullptr;
          tw->twin = nullptr;
        }
        return 0;
      });
      return 0;
    });
    n = n->next;
  } while (n != *set);
  AG_SHELL *sh = static_cast<AG_FACE *>((*set)->value)->owner;
  while (*set) {
    AG_TEL *m = *set;
    AG_FACE *g = static_cast<AG_FACE *>(m->value);
    tel_drop(m, set, 0);
    if (sh && sh->f == g) sh->f = g->prev && g->prev != g ? g->prev : nullptr;
    if (g->owner && g->owner->f == g) g->owner->f = g->prev && g->prev != g ? g->prev : nullptr;
    ag_ring_unlink(g);
    g->owner = nullptr;
    ag_db_face(&g);
  }
}

void ag_fdel_free_chain(AG_TEL **set) {
  while (*set) tel_drop(*set, set, 0);
}

/* ------------------------------------------------------------------------
 * The nesting tree
 * ------------------------------------------------------------------------ */

AG_BNDN *ag_bndn_bld(AG_BNDN *next, AG_BNDN *prev, int value, AG_BOUNDARY *bnd,
                     AG_BNDN *child) {
  AG_BNDN *n = static_cast<AG_BNDN *>(ag_mem_zalloc(sizeof(AG_BNDN)));
  if (!n) return nullptr;
  n->value = value;
  n->bnd = bnd;
  n->child = child;
  ag_ring_link(n, next, prev);
  return n;
}

void ag_bndn_free(AG_BNDN **node) {
  if (!node || !*node) return;
  AG_BNDN *head = *node;
  *node = nullptr;
  int closed;
  const int count = ag_ring_span(head, &closed);
  AG_BNDN *n = head;
  for (int k = 0; k < count && n; k++) {
    AG_BNDN *next = n->next;
    if (n->child != n) ag_bndn_free(&n->child);
    ag_mem_free(&n);
    n = next;
  }
}

namespace {

/* Appends n (a ring of one) to the children of p. */
void bndn_append_child(AG_BNDN *n, AG_BNDN *p) {
  if (!p->child) {
    n->next = n->prev = n;
    p->child = n;
  } else {
    ag_ring_link(n, p->child, (AG_BNDN *)nullptr);
  }
}

/* Takes d out of p's children (p's first child moves on when it was d). */
void bndn_take_child(AG_BNDN *d, AG_BNDN *p) {
  if (p->child == d) p->child = d->next != d ? d->next : nullptr;
  ag_ring_unlink(d);
  d->next = d->prev = d;
}

}  // namespace

void ag_bndn_insert(AG_BNDN *node, AG_BNDN *parent, int *status) {
  AG_BNDN *P = parent;
  for (int depth = 0; depth < 100000; depth++) {
    if (!P->child) {
      bndn_append_child(node, P);
      return;
    }
    AG_BNDN *D = P->child;
    AG_BNDN *down = nullptr;
    const int count = ag_ring_count(P->child);
    for (int k = 0; k < count; k++) {
      AG_BNDN *next = D->next;
      const int d_in_n = ag_bnd_in_bnd(D->bnd, node->bnd, status);
      if (*status) return;
      if (d_in_n) {
        // D and every later sibling inside node move under node.
        AG_BNDN *rest = next;
        const int left = count - k - 1;
        bndn_take_child(D, P);
        bndn_append_child(D, node);
        AG_BNDN *s = rest;
        for (int j = 0; j < left && s; j++) {
          AG_BNDN *sn = s->next;
          const int in = ag_bnd_in_bnd(s->bnd, node->bnd, status);
          if (*status) return;
          if (in) {
            bndn_take_child(s, P);
            bndn_append_child(s, node);
          }
          s = sn;
        }
        bndn_append_child(node, P);
        return;
      }
      const int n_in_d = ag_bnd_in_bnd(node->bnd, D->bnd, status);
      if (*status) return;
      if (n_in_d) {
        down = D;
        break;
      }
      D = next;
    }
    if (!down) {
      bndn_append_child(node, P);
      return;
    }
    P = down;
  }
}

void ag_bndn_add_loops(AG_TEL **loops, AG_BOUNDARY **spare, AG_BNDN *root, AG_FACE *F,
                       int *code) {
  *code = 0;
  while (*loops) {
    AG_TEL *n = *loops;
    AG_TEDGE *te = static_cast<AG_TEDGE *>(n->value);
    AG_BOUNDARY *b = ag_bnd_take(te, spare);
    if (!b) {
      *code = 4;
      return;
    }
    tel_drop(n, loops, 0);
    b->owner = F;
    ag_bnd_set_box(b);
    int status = 0;
    const int cls = ag_bnd_orient_lines(b, &status);
    if (status || cls < 0) {
      *code = status ? 2 : 1;
      ag_bnd_to_list(b, spare);
      return;
    }
    b->btype = cls;
    AG_BNDN *node = ag_bndn_bld(nullptr, nullptr, cls == 0 ? 1 : 0, b, nullptr);
    if (!node) {
      *code = 4;
      ag_bnd_to_list(b, spare);
      return;
    }
    ag_bndn_insert(node, root, &status);
    if (status) {
      *code = 3;
      ag_mem_free(&node);
      ag_bnd_to_list(b, spare);
      return;
    }
  }
}

AG_BNDN *ag_bndn_move_loops(AG_BNDN *root, int outer_cut, AG_BOUNDARY **spare, AG_TEL **runs) {
  if (!root->child || root->child->value != 1) return root;
  AG_BOUNDARY *B0 = root->bnd;
  if (!outer_cut && B0->te0) {
    AG_TEDGE *te0 = B0->te0;
    if (!ag_tel_add(te0, runs)) return nullptr;
    // The loop becomes a run: opened before its first tedge.
    if (te0->prev && te0->prev->next == te0) te0->prev->next = nullptr;
    te0->prev = nullptr;
  }
  B0->te0 = nullptr;
  if (B0->owner && B0->owner->ob == B0) B0->owner->ob = ag_ring_successor(B0);
  ag_bnd_to_list(B0, spare);
  AG_BNDN *top = root->child;
  root->child = nullptr;
  ag_ring_unlink(root);
  ag_mem_free(&root);
  return top;
}

AG_BNDN *ag_bndn_deepest(AG_BOUNDARY *b, AG_BNDN *node, int *status) {
  if (!ag_bnd_in_bnd(b, node->bnd, status) || *status) return nullptr;
  AG_BNDN *found = nullptr;
  ag_ring_each(node->child, [&](AG_BNDN *c) {
    found = ag_bndn_deepest(b, c, status);
    return found || *status ? 1 : 0;
  });
  if (*status) return nullptr;
  return found ? found : node;
}

namespace {

/* The loop b discarded: its ring recorded as a cut-off run, te0 cleared,
 * the record moved to the spare list.  0; -1 no memory (nothing moved). */
int bnd_discard(AG_BOUNDARY *b, AG_BOUNDARY **spare, AG_TEL **runs) {
  if (AG_TEDGE *te0 = b->te0) {
    if (!ag_tel_add(te0, runs)) return -1;
    if (te0->prev && te0->prev->next == te0) te0->prev->next = nullptr;
    te0->prev = nullptr;
  }
  b->te0 = nullptr;
  if (b->owner && b->owner->ob == b) b->owner->ob = ag_ring_successor(b);
  ag_bnd_to_list(b, spare);
  return 0;
}

}  // namespace

void ag_bndn_sort_loops(AG_BOUNDARY *rest, AG_BOUNDARY *first, AG_BNDN *top,
                        AG_BOUNDARY **spare, AG_TEL **runs, int *status) {
  if (!rest || rest == first) return;
  // The members are noted first: the walk moves some of them.
  int closed;
  const int count = ag_ring_span(rest, &closed);
  AG_BOUNDARY *b = rest;
  for (int k = 0; k < count && b; k++) {
    AG_BOUNDARY *next = b->next;
    if (b != first) {
      AG_BNDN *deep = nullptr;
      if (b->btype == 1) {
        int n = ag_ring_count(top);
        AG_BNDN *t = top;
        for (int i = 0; i < n && !deep; i++, t = t->next) {
          deep = ag_bndn_deepest(b, t, status);
          if (*status) return;
        }
      }
      if (deep && deep->value == 1) {
        AG_BNDN *node = ag_bndn_bld(nullptr, nullptr, 0, b, nullptr);
        if (!node) {
          *status = 1;
          return;
        }
        bndn_append_child(node, deep);
      } else if (bnd_discard(b, spare, runs) != 0) {
        *status = 1;
        return;
      }
    }
    b = next == rest ? nullptr : next;
  }
}

AG_BNDN *ag_bndn_best_box(AG_BNDN *top, AG_SURFACE *S) {
  AG_BNDN *best = nullptr;
  int most = -1;
  ag_ring_each(top, [&](AG_BNDN *n) {
    AG_MMBOX *box = n->bnd ? ag_box(n->bnd) : nullptr;
    const int c = box && box->min[0] <= box->max[0] ? ag_srf_span_count(box->min, box->max, S) : 0;
    if (c > most) {
      most = c;
      best = n;
    }
    return 0;
  });
  return best ? best->next : nullptr;
}

namespace {

/* Takes b out of the ring it is in; F's first loop moves on when it was
 * b. */
void bnd_leave(AG_BOUNDARY *b, AG_FACE *F) {
  if (F->ob == b) F->ob = b->next && b->next != b ? b->next : nullptr;
  ag_ring_unlink(b);
  b->next = b->prev = b;
}

/* Puts the ring of b into F's loop ring unless b is already there. */
void bnd_park(AG_BOUNDARY *b, AG_FACE *F) {
  if (!b) return;
  int member = 0;
  ag_ring_each(F->ob, [&](AG_BOUNDARY *x) { return member = x == b ? 1 : 0; });
  if (member) return;
  if (!b->next || !b->prev) b->next = b->prev = b;
  if (!F->ob) {
    F->ob = b;
    return;
  }
  AG_BOUNDARY *A = F->ob, *Ap = A->prev, *Bp = b->prev;
  Ap->next = b;
  b->prev = Ap;
  Bp->next = A;
  A->prev = Bp;
}

/* After a failure in the faces' making: the loops of the nodes from n to
 * L (with every descendant) go into F's ring, the nodes are freed. */
void bndn_park(AG_BNDN *n, AG_BNDN *L, AG_FACE *F) {
  for (;;) {
    AG_BNDN *next = n->next;
    const int last = n == L;
    bnd_park(n->bnd, F);
    if (n->child && n->child != n) bndn_park(n->child, n->child->prev, F);
    ag_ring_unlink(n);
    ag_mem_free(&n);
    if (last) break;
    n = next;
  }
}

}  // namespace

int ag_fdel_subrect_face(AG_FACE *F, AG_BNDN *first, int depth, int *status) {
  if (!first) return 0;
  AG_SURFACE *S = F->srf;
  AG_BNDN *L = first->prev;
  AG_BNDN *node = first;
  auto fail = [&](int error) {
    split_err(AG_ERR_FDEL_SUBRECT, error, status);
    bndn_park(node, L, F);
    return -1;
  };
  for (;;) {
    AG_BNDN *next = node->next;
    if (node->value != 1) return fail(1);
    if (node->child == node) return fail(3);
    int outer_child = 0;
    ag_ring_each(node->child, [&](AG_BNDN *c) { return outer_child = c->value == 1 ? 1 : 0; });
    if (outer_child) return fail(2);
    // Islands in the holes first.
    int bad = 0;
    ag_ring_each(node->child, [&](AG_BNDN *c) {
      if (!c->child) return 0;
      AG_BNDN *islands = c->child;
      c->child = nullptr;
      if (ag_fdel_subrect_face(F, islands, depth + 1, status) != 0) bad = 1;
      return bad;
    });
    if (bad) {
      bndn_park(node, L, F);
      return -1;
    }
    AG_BOUNDARY *b = node->bnd;
    bnd_leave(b, F);
    b->btype = 0;
    while (AG_BNDN *c = node->child) {
      AG_BOUNDARY *h = c->bnd;
      bnd_leave(h, F);
      h->btype = 1;
      ag_ring_link(h, b->next, b);
      bndn_take_child(c, node);
      ag_mem_free(&c);
    }
    ag_bnd_set_box(b);
    AG_MMBOX *box = ag_box(b);
    double uv0[2] = {0, 0}, uv1[2] = {0, 0};
    int ok = box && box->min[0] <= box->max[0];
    if (ok) {
      uv0[0] = box->min[0];
      uv0[1] = box->min[1];
      uv1[0] = box->max[0];
      uv1[1] = box->max[1];
      ok = ag_srf_snap_rect(S, &uv0[0], &uv1[0], &uv0[1], &uv1[1]) == 0;
    }
    AG_FACE *face = F;
    if (ok && node == L && depth == 0) {
      F->ob = b;
      ag_ring_own(b, F);
      ag_srf_subrect(uv0, uv1, S);
    } else if (ok) {
      AG_SURFACE *sub = ag_srf_sub_uv(uv0, uv1, S);
      face = sub ? ag_bld_face(nullptr, F, F->owner, sub, F->flipnorm, 0, b) : nullptr;
      if (!face && sub) ag_ob_delete_as(&sub);
      ok = face != nullptr;
    }
    if (!ok) return fail(4);
    ag_face_box_from_srf(face);
    ag_ring_unlink(node);
    const int last = node == L;
    ag_mem_free(&node);
    if (last) break;
    node = next;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Splitting one face
 * ------------------------------------------------------------------------ */

namespace {

/* The single straight spline of te's 3D curve, or null. */
AG_SPLINE *te_line(AG_TEDGE *te) {
  AG_CURVE *e = ag_te_edge(te);
  if (!e || e->nbs != 1 || !e->bs0 || e->bs0->m != 1 || !e->bs0->node0 || !e->bs0->noden) return nullptr;
  return e->bs0;
}

/* The control point at te's start (end 0) or end (end 1) in te's own
 * direction (a reversed tedge runs against its edge). */
AG_CNODE *te_end_node(AG_TEDGE *te, AG_SPLINE *bs, int end) {
  const int at_last = (end == 1) != (te->revedge == 1);
  return at_last ? bs->noden : bs->node0;
}

void widen(AG_TEDGE *te, double d) {
  if (!te) return;
  te->e_tol += d;
  te->pe_tol += d;
  if (te->e_tol < ag_zero_6) te->e_tol = ag_zero_6;
  if (te->pe_tol < ag_zero_6) te->pe_tol = ag_zero_6;
}

/* Closes the 3D gap between two straight tedges meeting at a vertex: the
 * moving tedge's end (end 1) or start (end 0) is set to the fixed tedge's
 * start (fixed_end 0) or end (1); a gap above ten epsilons widens the
 * moving tedge and its twin. */
void close_line_gap(AG_TEDGE *moving, int end, AG_TEDGE *fixed, int fixed_end) {
  AG_SPLINE *bm = te_line(moving), *bf = te_line(fixed);
  if (!bm || !bf || !bm->node0->Pw || !bf->node0->Pw) return;
  AG_CNODE *nm = te_end_node(moving, bm, end), *nf = te_end_node(fixed, bf, fixed_end);
  if (!nm->Pw || !nf->Pw) return;
  double P[3], Q[3];
  const double wm = bm->rat ? nm->Pw[bm->dim] : 1.0, wf = bf->rat ? nf->Pw[bf->dim] : 1.0;
  for (int i = 0; i < 3; i++) {
    P[i] = bm->rat == -1 ? nm->Pw[i] / wm : nm->Pw[i];
    Q[i] = bf->rat == -1 ? nf->Pw[i] / wf : nf->Pw[i];
  }
  const double d = ag_v_dist(P, Q, 3);
  if (d == 0.0) return;
  for (int i = 0; i < 3; i++) nm->Pw[i] = bm->rat == -1 ? Q[i] * wm : Q[i];
  ag_bs_changed(bm);
  ag_crv_changed(ag_te_edge(moving));
  if (d > kGapEps) {
    widen(moving, d);
    widen(moving->twin, d);
  }
}

/* Everything one face's split holds while it runs. */
struct FaceSplit {
  AG_FACE *F = nullptr;
  AG_FACE_TEDLS *entry = nullptr;
  AG_BOUNDARY *B0 = nullptr;
  AG_BOUNDARY *rest = nullptr;
  AG_BNDN *root = nullptr;  // the tree (or the top level once moved)
  AG_TEL *loops = nullptr;
  AG_TEL *runs = nullptr;
  int outer_cut = 0;
  int limit = 0;
  PtrSet made;  // faces made for the pieces
};

/* After a failure: the face, its pieces made so far and every tedge it
 * or its chains held are deleted, and the entries' te cleared. */
void split_abort(FaceSplit *fs, AG_BOUNDARY **spare) {
  PtrSet tes, bnds;
  auto seed_loop = [&](AG_BOUNDARY *b) {
    if (!b) return;
    bnds.add(b);
    for (AG_TEDGE *te = b->te0; te; te = run_next(te, b->te0))
      if (tes.add(te) <= 0) break;
  };
  ag_ring_each(fs->F->ob, [&](AG_BOUNDARY *b) {
    seed_loop(b);
    return 0;
  });
  for (int i = 0; i < fs->made.n; i++)
    ag_ring_each(static_cast<AG_FACE *>(fs->made.v[i])->ob, [&](AG_BOUNDARY *b) {
      seed_loop(b);
      return 0;
    });
  // The tree's loops.
  struct Walk {
    static void tree(AG_BNDN *n, PtrSet *b) {
      ag_ring_each(n, [&](AG_BNDN *x) {
        b->add(x->bnd);
        if (x->child && x->child != x) tree(x->child, b);
        return 0;
      });
    }
  };
  if (fs->root) Walk::tree(fs->root, &bnds);
  for (int i = 0; i < bnds.n; i++) {
    AG_BOUNDARY *b = static_cast<AG_BOUNDARY *>(bnds.v[i]);
    for (AG_TEDGE *te = b->te0; te; te = run_next(te, b->te0))
      if (tes.add(te) <= 0) break;
  }
  ag_ring_each(fs->loops, [&](AG_TEL *n) {
    run_collect(static_cast<AG_TEDGE *>(n->value), &tes);
    return 0;
  });
  ag_ring_each(fs->runs, [&](AG_TEL *n) {
    run_collect(static_cast<AG_TEDGE *>(n->value), &tes);
    return 0;
  });
  for (AG_TEDL_CHAIN *c = fs->entry->chains; c; c = c->next == fs->entry->chains ? nullptr : c->next)
    for (AG_TEDL *e = c->first; e; e = e == c->last || e->next == c->first ? nullptr : e->next)
      tes.add(e->te);
  // Whatever the links now reach belongs to the same loops.
  for (int i = 0; i < tes.n; i++) {
    AG_TEDGE *te = static_cast<AG_TEDGE *>(tes.v[i]);
    tes.add(te->next);
    tes.add(te->prev);
  }
  ag_bndn_free(&fs->root);
  ag_fdel_free_chain(&fs->loops);
  ag_fdel_free_chain(&fs->runs);
  for (int i = 0; i < tes.n; i++) {
    AG_TEDGE *te = static_cast<AG_TEDGE *>(tes.v[i]);
    te->next = te->prev = nullptr;
    te->owner = nullptr;
  }
  for (int i = 0; i < tes.n; i++) {
    AG_TEDGE *te = static_cast<AG_TEDGE *>(tes.v[i]);
    ag_db_te(&te);
  }
  // Loops: those on the spare list stay there (freed with it).
  for (int i = 0; i < bnds.n; i++) {
    AG_BOUNDARY *b = static_cast<AG_BOUNDARY *>(bnds.v[i]);
    b->te0 = nullptr;
  }
  for (int i = 0; i < bnds.n; i++) {
    AG_BOUNDARY *b = static_cast<AG_BOUNDARY *>(bnds.v[i]);
    int on_spare = 0;
    ag_ring_each(*spare, [&](AG_BOUNDARY *s) { return on_spare = s == b ? 1 : 0; });
    if (on_spare) continue;
    ag_ring_unlink(b);
    b->owner = nullptr;
    ag_db_bnd(&b);
  }
  for (AG_TEDL_CHAIN *c = fs->entry->chains; c; c = c->next == fs->entry->chains ? nullptr : c->next)
    for (AG_TEDL *e = c->first; e; e = e == c->last || e->next == c->first ? nullptr : e->next)
      e->te = nullptr;
  // The face itself stays in its shell, without loops, so that a failure
  // can name it; its pieces go.
  fs->F->ob = nullptr;
  for (int i = 0; i < fs->made.n; i++) {
    AG_FACE *g = static_cast<AG_FACE *>(fs->made.v[i]);
    g->ob = nullptr;
    if (g->owner && g->owner->f == g) g->owner->f = g->next && g->next != g ? g->next : nullptr;
    ag_ring_unlink(g);
    g->owner = nullptr;
    ag_db_face(&g);
  }
}

/* Counts the tedges of the face's loops and of its chains. */
int face_limit(AG_FACE *F, AG_FACE_TEDLS *entry) {
  int n = 0;
  ag_ring_each(F->ob, [&](AG_BOUNDARY *b) {
    n += ag_ring_count(b->te0);
    return 0;
  });
  for (AG_TEDL_CHAIN *c = entry->chains; c; c = c->next == entry->chains ? nullptr : c->next) {
    int k = 0;
    for (AG_TEDL *e = c->first; e && k <= 1000000; e = e == c->last || e->next == c->first ? nullptr : e->next)
      k++;
    n += k;
  }
  return n + 8;
}

/* Whether te's parameter curve ends where next's starts (within 1e-9). */
int te_pcurves_meet(AG_TEDGE *te, AG_TEDGE *next) {
  if (!te->pedge || !next->pedge) return 0;
  double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
  ag_crv_end_pt(te->pedge, 1, a);
  ag_crv_end_pt(next->pedge, 0, b);
  return fabs(a[0] - b[0]) <= 1e-9 && fabs(a[1] - b[1]) <= 1e-9;
}

/* The chain s..e closed into a loop of its own and placed in the tree:
 * 0 done, an error number, or -1 when outer_only is set and the loop is
 * no outer loop (nothing changed). */
int split_closed_chain(FaceSplit *fs, AG_TEDGE *s, AG_TEDGE *e, AG_SURFACE *S, int outer_only,
                       int *status) {
  AG_TEDGE *s_prev = s->prev, *e_next = e->next;
  e->next = s;
  s->prev = e;
  auto undo = [&]() {
    e->next = e_next;
    s->prev = s_prev;
  };
  // A closed chain must close in the parameter plane too: one that
  // runs across a closed surface's seam without meeting it is no loop.
  if (ag_te_run_gap(s, s, S, 1) == 10) {
    if (outer_only) {
      undo();
      return -1;
    }
    return AG_SH_SPLIT_CHAIN;
  }
  ag_sh_edge_pass(s, e, S, status);
  if (*status) return AG_SH_SPLIT_MONO;
  AG_BOUNDARY *b = ag_bld_bnd(nullptr, nullptr, nullptr, 0, s);
  if (!b) return AG_SH_SPLIT_MEMORY;
  b->owner = fs->F;
  ag_bnd_set_box(b);
  int st = 0;
  const int cls = ag_bnd_orient_lines(b, &st);
  if (outer_only && (st || cls != 0)) {
    b->te0 = nullptr;
    b->owner = nullptr;
    ag_db_bnd(&b);
    for (AG_TEDGE *te = s; te; te = te == e ? nullptr : te->next) te->owner = nullptr;
    undo();
    return -1;
  }
  AG_BNDN *node = nullptr;
  if (!st && cls >= 0) {
    b->btype = cls;
    node = ag_bndn_bld(nullptr, nullptr, cls == 0 ? 1 : 0, b, nullptr);
  }
  if (!node) {
    // The ring goes back to being the chain's, so the clean-up finds it.
    b->te0 = nullptr;
    b->owner = nullptr;
    ag_db_bnd(&b);
    if (st || cls < 0) {
      if (st && !*status) *status = st;
      return AG_SH_SPLIT_CLASS;
    }
    return AG_SH_SPLIT_MEMORY;
  }
  ag_bndn_insert(node, fs->root, &st);
  if (st) {
    ag_mem_free(&node);
    b->te0 = nullptr;
    b->owner = nullptr;
    ag_db_bnd(&b);
    *status = st;
    return AG_SH_SPLIT_PLACE;
  }
  return 0;
}

/* Steps 2 to 10 on one face: the error number, 0 done. */
int split_face(FaceSplit *fs, AG_BOUNDARY **spare, AG_TEL **fdel, int *status) {
  AG_FACE *F = fs->F;
  AG_SURFACE *S = F->srf;
  for (AG_TEDL_CHAIN *c = fs->entry->chains; c; c = c->next == fs->entry->chains ? nullptr : c->next) {
    AG_TEDL *P = c->first, *Q = c->last;
    if (!P || !Q || !P->te || !Q->te) return AG_SH_SPLIT_CHAIN;
    AG_TEDGE *s = P->te, *e = Q->te;
    AG_TEDGE *O0 = P->ote0;
    if (!O0) {
      if (Q->ote1 || Q->V_id1 != P->V_id0) return AG_SH_SPLIT_CHAIN;
      const int r = split_closed_chain(fs, s, e, S, 0, status);
      if (r) return r;
      continue;
    }
    // A chain leaving the old loop and coming back to it at the same
    // vertex, closed in the parameter plane, that runs as an outer loop
    // bounds the face's piece on its own (a sphere's octant whose seam
    // meridian lies on the chain): the old loop goes.  As a hole it
    // splices into the old loop (nothing is cut off).
    if (Q->ote1 == O0->next && Q->V_id1 == P->V_id0 && te_pcurves_meet(e, s)) {
      const int r = split_closed_chain(fs, s, e, S, 1, status);
      if (r > 0) return r;
      if (r == 0) continue;
    }
    AG_TEDGE *O1 = Q->ote1;
    if (!O1) return AG_SH_SPLIT_CHAIN;
    // Cut the old loop after O0.
    if (AG_TEDGE *N = O0->next) {
      if (N->prev == O0) N->prev = nullptr;
      if (!ag_tel_add(N, &fs->runs)) return AG_SH_SPLIT_MEMORY;
    }
    close_line_gap(O0, 1, s, 0);
    O0->next = s;
    s->prev = O0;
    ag_te_run_gap(s, s, S, 1);
    if (!ag_tel_add(s, &fs->loops)) return AG_SH_SPLIT_MEMORY;
    // Cut the old loop before O1.
    if (!O1->prev) {
      ag_tel_remove(O1, &fs->runs);
    } else if (O1->prev->next == O1) {
      O1->prev->next = nullptr;
    }
    close_line_gap(O1, 0, e, 1);
    e->next = O1;
    O1->prev = e;
    ag_te_run_gap(e, e, S, 2);
    ag_sh_edge_pass(s, e, S, status);
    if (*status) return AG_SH_SPLIT_MONO;
    for (int k = 0; k < 2; k++) {
      AG_BOUNDARY *ob = (k ? O1 : O0)->owner;
      if (!ob) continue;
      if (ob == fs->B0) {
        ob->te0 = k ? e : s;
        fs->outer_cut = 1;
      } else {
        fs->rest = ag_bnd_unlink_to_list(ob, fs->rest, spare);
        if (fs->rest == fs->B0) fs->rest = nullptr;
      }
    }
  }
  int flag = 0;
  ag_tel_any_shared(&fs->runs, &fs->loops, fs->limit, &flag);
  if (flag) return AG_SH_SPLIT_RUNS;
  if (ag_tel_prune(&fs->loops, fs->limit) != 0) return AG_SH_SPLIT_RUNS;
  int code = 0;
  ag_bndn_add_loops(&fs->loops, spare, fs->root, F, &code);
  if (code) {
    if (code == 4) return AG_SH_SPLIT_MEMORY;
    return AG_SH_SPLIT_LOOPS;
  }
  AG_BNDN *top = ag_bndn_move_loops(fs->root, fs->outer_cut, spare, &fs->runs);
  if (!top) return AG_SH_SPLIT_MEMORY;
  // A first loop whose tedges the chains took cannot stay.
  if (top == fs->root && fs->outer_cut) return AG_SH_SPLIT_RUNS;
  fs->root = top;
  // The rest of F's ring: none when only the first loop is left.
  AG_BOUNDARY *rest = fs->rest;
  if (rest && fs->B0->next == fs->B0 && rest == fs->B0) rest = nullptr;
  int st = 0;
  ag_bndn_sort_loops(rest, fs->B0, top, spare, &fs->runs, &st);
  if (st) {
    if (!*status) *status = st;
    return AG_SH_SPLIT_HOLES;
  }
  if (ag_fdel_nbr_faces(&fs->runs, fdel) != 0) return AG_SH_SPLIT_MEMORY;
  AG_BNDN *start = ag_bndn_best_box(top, S);
  if (!start) return AG_SH_SPLIT_FACES;
  // The faces after F are those made for the pieces (for a clean-up).
  AG_FACE *after = F->next;
  fs->root = nullptr;
  // On a failure the nodes not reached have put their loops into F's
  // ring for the clean-up.
  const int r = ag_fdel_subrect_face(F, start, 0, status);
  for (AG_FACE *g = F->next; g && g != after && g != F; g = g->next) fs->made.add(g);
  if (r != 0) return AG_SH_SPLIT_FACES;
  ag_tel_free_all(&fs->runs);
  return 0;
}

}  // namespace

void ag_sh_split_faces(AG_FACE_TEDLS **list, int *status) {
  if (!list || !*list) return;
  AG_TEL *fdel = nullptr;
  AG_BOUNDARY *spare = nullptr;
  AG_FACE_TEDLS *head = *list;
  AG_FACE_TEDLS *x = head;
  int error = 0;
  do {
    FaceSplit fs;
    fs.F = x->face;
    fs.entry = x;
    ag_sh_segs_where_face(fs.F);
    if (!fs.F || !fs.F->ob) {
      error = AG_SH_SPLIT_CHAIN;
      break;
    }
    ag_fdel_unlink_id(fs.F, &fdel);
    fs.B0 = fs.F->ob;
    fs.rest = fs.B0->next && fs.B0->next != fs.B0 ? fs.B0->next : nullptr;
    fs.limit = face_limit(fs.F, x);
    fs.root = ag_bndn_bld(nullptr, nullptr, 1, fs.B0, nullptr);
    if (!fs.root) {
      error = AG_SH_SPLIT_MEMORY;
    } else {
      error = split_face(&fs, &spare, &fdel, status);
    }
    if (error) {
      split_abort(&fs, &spare);
      break;
    }
    x = x->next;
  } while (x && x != head);
  if (error) {
    // Every entry's te is cleared, so that the list frees nothing the
    // shell holds; the chains of the faces not reached are deleted.
    int reached = 1;
    for (AG_FACE_TEDLS *y = head; y;) {
      if (y == x) reached = 0;
      for (AG_TEDL_CHAIN *c = y->chains; c; c = c->next == y->chains ? nullptr : c->next)
        for (AG_TEDL *e = c->first; e; e = e == c->last || e->next == c->first ? nullptr : e->next) {
          if (!reached && e->te) {
            AG_TEDGE *te = e->te;
            if (te->next && te->next->prev == te) te->next->prev = nullptr;
            if (te->prev && te->prev->next == te) te->prev->next = nullptr;
            te->next = te->prev = nullptr;
            ag_db_te(&te);
          }
          e->te = nullptr;
        }
      y = y->next == head ? nullptr : y->next;
    }
    ag_fdel_free_chain(&fdel);
    ag_bnd_list_free(&spare);
    split_err(AG_ERR_SH_SPLIT, error, status);
    return;
  }
  ag_bnd_list_free(&spare);
  ag_fdel_faces(&fdel);
}

/* ------------------------------------------------------------------------
 * The result of a boolean
 * ------------------------------------------------------------------------ */

AG_SHELL *ag_sh_bool_build(AG_SHELL *A, AG_SHELL *B, AG_FACE_TEDLS **XA, AG_FACE_TEDLS **XB,
                           int *status) {
  // A list not split keeps its tedges: it is freed with them.
  int split_a = 0, split_b = 0;
  auto fail = [&](int error) {
    ag_db_ffseg_list(XA, split_a ? 0 : 1);
    ag_db_ffseg_list(XB, split_b ? 0 : 1);
    if (error) ag_error_hook(AG_ERR_SH_BOOL_BUILD, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return (AG_SHELL *)nullptr;
  };
  if (*XA) {
    split_a = 1;
    ag_sh_split_faces(XA, status);
    if (*status) return fail(0);
  }
  if (*XB) {
    split_b = 1;
    ag_sh_split_faces(XB, status);
    if (*status) return fail(0);
  }
  if (!split_a && !split_b) return nullptr;
  AG_FACE *fa = A ? A->f : nullptr, *fb = B ? B->f : nullptr;
  if (!fa || !fb) return fail(1);
  if (!fa->prev || !fb->prev) return fail(2);
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr);
  if (!sh) return fail(3);
  AG_FACE *pa = fa->prev, *pb = fb->prev;
  pa->next = fb;
  fb->prev = pa;
  pb->next = fa;
  fa->prev = pb;
  sh->f = fa;
  ag_ring_own(fa, sh);
  A->f = nullptr;
  B->f = nullptr;
  ag_sh_box_faces(sh);
  ag_sh_set_outer(sh);
  return sh;
}
