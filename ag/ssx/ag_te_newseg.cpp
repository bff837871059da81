/* ag_te_newseg.cpp: the per-face lists of new tedges of a shell operation:
 * their records, the filing of each face pair's new tedges under its two
 * faces, and the chaining of a face's entries end to start at vertex ids
 * that lie on no existing tedge.  The face-pair loop itself is
 * ag_te_newseg (ag_te_newseg_loop.cpp). */
#include <math.h>
#include <stdint.h>

#include "ag/ag.h"
#include "ag/ag_ffx.h"
#include "ag/ag_sh_segs.h"
#include "ag_o_topo.h"

namespace {

/* Detaches e from whatever it was linked to, and its tedge likewise. */
void nsg_detach(AG_TEDL *e) {
  e->next = e->prev = nullptr;
  if (e->te) e->te->next = e->te->prev = nullptr;
}

/* 1 when the parameter points of a's end and b's start on face lie on
 * opposite sides of a seam of srf (half a period or more apart in a
 * closed coordinate, neither at a pole): one vertex id there names a
 * point on the seam, where a chain does not run across from one side to
 * the other (each side's ends are joined at the seam later). */
int nsg_across_seam(const AG_TEDL *a, const AG_TEDL *b, AG_FACE *face) {
  if (!a->te || !b->te || !a->te->pedge || !b->te->pedge || !face) return 0;
  AG_SURFACE *srf = face->srf;
  double d[4];
  if (!srf || (srf->formu < 1 && srf->formv < 1) || ag_srf_domain(srf, d) != 0) return 0;
  double p[3] = {0, 0, 0}, q[3] = {0, 0, 0};
  ag_crv_end_pt(a->te->pedge, 1, p);
  ag_crv_end_pt(b->te->pedge, 0, q);
  // At a pole every point of the collapsed side is the vertex: a chain
  // runs on along it, whatever the longitudes.
  int flags[4];
  if (ag_ffx_pole_sides_near(srf, p, flags) || ag_ffx_pole_sides_near(srf, q, flags)) return 0;
  for (int k = 0; k < 2; k++)
    if ((k ? srf->formv : srf->formu) > 0 && fabs(p[k] - q[k]) >= 0.5 * (d[k + 2] - d[k]))
      return 1;
  return 0;
}

/* Whether a's end meets b's start on face: equal ids, neither end on a
 * tedge, not across a seam. */
int nsg_joins(const AG_TEDL *a, const AG_TEDL *b, AG_FACE *face) {
  return a->V_id1 == b->V_id0 && !a->ote1 && !b->ote0 && !nsg_across_seam(a, b, face);
}

/* Links a -> b, entries and tedges. */
void nsg_link(AG_TEDL *a, AG_TEDL *b) {
  a->next = b;
  b->prev = a;
  if (a->te && b->te) {
    a->te->next = b->te;
    b->te->prev = a->te;
  }
}

/* Unlinks the chain node c from its list (head *chains). */
void nsg_chain_unlink(AG_TEDL_CHAIN *c, AG_TEDL_CHAIN **chains) {
  if (c->prev) c->prev->next = c->next;
  if (c->next) c->next->prev = c->prev;
  if (chains && *chains == c) *chains = c->next;
  c->next = c->prev = nullptr;
}

/* The last chain of the list. */
AG_TEDL_CHAIN *nsg_chain_tail(AG_TEDL_CHAIN *c) {
  while (c && c->next) c = c->next;
  return c;
}

/* A closed chain is one whose first entry follows its last. */
int nsg_chain_closed(const AG_TEDL_CHAIN *c) {
  return c->first && c->last && c->last->next == c->first;
}

/* The one record of where the steps were; the kernel runs on one thread. */
AG_SH_SEGS_WHERE nsg_where;

}  // namespace

const AG_SH_SEGS_WHERE *ag_sh_segs_where(void) { return &nsg_where; }
void ag_sh_segs_where_reset(void) { nsg_where = AG_SH_SEGS_WHERE{}; }
void ag_sh_segs_where_pair(AG_FACE *fa, AG_FACE *fb) {
  nsg_where.fa = fa;
  nsg_where.fb = fb;
}
void ag_sh_segs_where_te(AG_TEDGE *te) { nsg_where.te = te; }
void ag_sh_segs_where_face(AG_FACE *face) { nsg_where.face = face; }

AG_FACE_TEDLS *ag_bld_face_tedls(AG_FACE_TEDLS *next, AG_FACE_TEDLS *prev, AG_FACE *face,
                                 AG_TEDL_CHAIN *chains) {
  AG_FACE_TEDLS *n = (AG_FACE_TEDLS *)ag_mem_zalloc(sizeof(AG_FACE_TEDLS));
  if (!n) return nullptr;
  n->face = face;
  n->chains = chains;
  ag_ring_link(n, next, prev);
  return n;
}

AG_TEDL_CHAIN *ag_bld_tedl_chain(AG_TEDL_CHAIN *next, AG_TEDL_CHAIN *prev, AG_TEDL *first,
                                 AG_TEDL *last) {
  AG_TEDL_CHAIN *c = (AG_TEDL_CHAIN *)ag_mem_zalloc(sizeof(AG_TEDL_CHAIN));
  if (!c) return nullptr;
  c->first = first;
  c->last = last;
  c->next = next;
  c->prev = prev;
  if (next) next->prev = c;
  if (prev) prev->next = c;
  return c;
}

void ag_db_tedl_chain(AG_TEDL_CHAIN **chain, int flag) {
  if (!chain || !*chain) return;
  AG_TEDL_CHAIN *c = *chain;
  nsg_chain_unlink(c, nullptr);
  AG_TEDL *first = c->first;
  for (AG_TEDL *e = first; e;) {
    AG_TEDL *n = e->next;
    if (n == first) n = nullptr;
    if (flag && e->te) {
      // The tedges of a chain are linked among themselves: cut this one
      // loose so that its delete does not relink the rest of the run.
      AG_TEDGE *te = e->te;
      if (te->next && te->next->prev == te) te->next->prev = nullptr;
      if (te->prev && te->prev->next == te) te->prev->next = nullptr;
      te->next = te->prev = nullptr;
      ag_ob_delete_as(&e->te);
    }
    ag_mem_free(&e);
    e = n;
  }
  ag_mem_free(&c);
  *chain = nullptr;
}

void ag_db_ffseg_list(AG_FACE_TEDLS **list, int flag) {
  if (!list || !*list) return;
  AG_FACE_TEDLS *first = *list;
  for (AG_FACE_TEDLS *f = first; f;) {
    AG_FACE_TEDLS *n = f->next == first ? nullptr : f->next;
    while (f->chains) {
      AG_TEDL_CHAIN *c = f->chains;
      f->chains = c->next;
      ag_db_tedl_chain(&c, flag);
    }
    ag_mem_free(&f);
    f = n;
  }
  *list = nullptr;
}

AG_FACE_TEDLS *ag_face_tedls_node(AG_FACE *face, AG_FACE_TEDLS **list) {
  if (!list) return nullptr;
  AG_FACE_TEDLS *head = *list;
  if (!head) return *list = ag_bld_face_tedls(nullptr, nullptr, face, nullptr);
  const uintptr_t key = (uintptr_t)face;
  AG_FACE_TEDLS *f = head;
  do {
    if (f->face == face) return f;
    if ((uintptr_t)f->face > key) {
      AG_FACE_TEDLS *n = ag_bld_face_tedls(f, nullptr, face, nullptr);
      if (n && f == head) *list = n;
      return n;
    }
    f = f->next;
  } while (f != head);
  return ag_bld_face_tedls(head, nullptr, face, nullptr);
}

int ag_face_tedls_add(AG_TEDL **ring, AG_FACE_TEDLS *node) {
  if (!ring || !*ring || !node) return 0;
  AG_TEDL_CHAIN *c = node->chains;
  if (!c) {
    c = ag_bld_tedl_chain(nullptr, nullptr, nullptr, nullptr);
    if (!c) return -1;
    node->chains = c;
  }
  AG_TEDL *first = *ring;
  for (AG_TEDL *e = first; e;) {
    AG_TEDL *n = e->next == first || e->next == e ? nullptr : e->next;
    nsg_detach(e);
    e->next = c->first;
    if (c->first) c->first->prev = e;
    else c->last = e;
    c->first = e;
    e = n;
  }
  *ring = nullptr;
  return 0;
}

int ag_tedl_vid_free(int side, const AG_TEDL *e, const AG_TEDL_CHAIN *chains,
                     const AG_TEDL *waiting) {
  const int id = side ? e->V_id1 : e->V_id0;
  // Every open end carrying the id counts, of either kind: counting only
  // the ends that could meet e would let a vertex with two ends and one
  // start be joined or not by the order of arrival.
  int count = (side ? e->V_id0 : e->V_id1) == id ? 1 : 0;
  for (const AG_TEDL_CHAIN *c = chains; c; c = c->next) {
    if (!c->first || !c->last || nsg_chain_closed(c)) continue;
    count += (c->first->V_id0 == id) + (c->last->V_id1 == id);
  }
  for (const AG_TEDL *w = waiting; w;) {
    if (w != e) count += (w->V_id0 == id) + (w->V_id1 == id);
    w = w->next == waiting ? nullptr : w->next;
  }
  return count < 2;
}

int ag_tedl_chain_insert(int start_ok, int end_ok, AG_TEDL *e, AG_FACE_TEDLS *node) {
  if (!node->chains) {
    node->chains = ag_bld_tedl_chain(nullptr, nullptr, e, e);
    return node->chains ? 0 : -1;
  }
  if (start_ok && end_ok && e->V_id0 == e->V_id1) {
    AG_TEDL_CHAIN *c = ag_bld_tedl_chain(nullptr, nsg_chain_tail(node->chains), e, e);
    if (!c) return -1;
    nsg_link(e, e);
    return 0;
  }
  AG_TEDL_CHAIN *c0 = nullptr, *c1 = nullptr;
  for (AG_TEDL_CHAIN *c = node->chains; c; c = c->next) {
    if (nsg_chain_closed(c)) continue;
    if (start_ok && !c0 && c->last && nsg_joins(c->last, e, node->face)) c0 = c;
    if (end_ok && !c1 && c->first && nsg_joins(e, c->first, node->face)) c1 = c;
  }
  if (!c0 && !c1) {
    AG_TEDL_CHAIN *c = ag_bld_tedl_chain(nullptr, nsg_chain_tail(node->chains), e, e);
    return c ? 0 : -1;
  }
  if (!c0) {
    nsg_link(e, c1->first);
    c1->first = e;
    return 0;
  }
  if (!c1) {
    nsg_link(c0->last, e);
    c0->last = e;
    return 0;
  }
  nsg_link(c0->last, e);
  nsg_link(e, c1->first);
  if (c0 == c1) {
    // The chain closes on itself: e becomes its last entry.
    c0->last = c0->first->prev;
    return 0;
  }
  c0->last = c1->last;
  nsg_chain_unlink(c1, &node->chains);
  ag_mem_free(&c1);
  return 0;
}

int ag_face_tedls_chain(AG_FACE_TEDLS *list) {
  if (!list) return 0;
  AG_FACE_TEDLS *f = list;
  do {
    AG_TEDL *waiting = nullptr;
    // Take the collected entries; the chain list starts again empty.
    while (f->chains) {
      AG_TEDL_CHAIN *c = f->chains;
      f->chains = c->next;
      if (c->last && waiting) {
        c->last->next = waiting;
        waiting->prev = c->last;
      }
      if (c->first) waiting = c->first;
      ag_mem_free(&c);
    }
    while (waiting) {
      AG_TEDL *e = waiting;
      waiting = e->next;
      if (waiting) waiting->prev = nullptr;
      e->next = e->prev = nullptr;
      const int s0 = ag_tedl_vid_free(0, e, f->chains, waiting);
      const int s1 = ag_tedl_vid_free(1, e, f->chains, waiting);
      if (ag_tedl_chain_insert(s0, s1, e, f) != 0) {
        ag_ob_delete_as(&e->te);
        ag_mem_free(&e);
        // The rest stays filed as chains of one so that nothing is lost.
        while (waiting) {
          AG_TEDL *w = waiting;
          waiting = w->next;
          w->next = w->prev = nullptr;
          AG_TEDL_CHAIN *c = ag_bld_tedl_chain(f->chains, nullptr, w, w);
          if (!c) {
            ag_ob_delete_as(&w->te);
            ag_mem_free(&w);
          } else {
            f->chains = c;
          }
        }
        return -1;
      }
    }
    f = f->next;
  } while (f != list);
  return 0;
}
