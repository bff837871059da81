/* ag_tefx_rec.cpp: the records of trimmed-edge/face intersection: the
 * per-tedge list (AG_TEFX, AG_TEFX_NODE), the crossing records and their
 * points, their builders and destroyers, and the pole-branch nodes they
 * may own.  No geometry here. */
#include "ag/ag.h"

/* Links node (whose first two words are next, prev) at the end of the
 * ring headed by head, or makes it a ring of one. */
template <class T>
static void ring_append(T *head, T *node) {
  // With no head the node becomes a ring by itself, and the caller must keep it as the new head.
  // Appending to an existing ring leaves its head unchanged.
  if (!head) {
    node->next = node;
    node->prev = node;
    return;
  }
  node->next = head;
  node->prev = head->prev;
  // The old tail is reached through head->prev, so it must be linked before head->prev is
  // overwritten.
  head->prev->next = node;
  head->prev = node;
}

/* Unlinks node from its ring, relinking its neighbours. */
template <class T>
static void ring_unlink(T *node) {
  if (node->next && node->next != node) {
    node->next->prev = node->prev;
    node->prev->next = node->next;
  }
  // The node is left as a ring of one, so unlinking it again does no harm.
  node->next = node->prev = node;
}

// These nodes form an open chain with null ends, not a ring. The new node goes between prev and
// next, which must be direct neighbours; prev alone is accepted only if it is the tail, and next
// alone only if it is the head. A refusal leaves the chain unchanged.
AG_XSS_SING *ag_xss_sing_node_new(AG_XSS_SING *prev, AG_XSS_SING *next) {
  if (prev && prev->next != next) return nullptr;
  if (next && next->prev != prev) return nullptr;
  AG_XSS_SING *n = static_cast<AG_XSS_SING *>(ag_mem_zalloc(sizeof(AG_XSS_SING)));
  if (!n) return nullptr;
  n->prev = prev;
  n->next = next;
  if (prev) prev->next = n;
  if (next) next->prev = n;
  return n;
}

// Returns 1 when there was nothing to free. The neighbours are joined, but a caller that holds
// this node as its chain head must move on first.
int ag_xss_sing_node_free(AG_XSS_SING **node) {
  if (!node || !*node) return 1;
  AG_XSS_SING *n = *node;
  if (n->prev) n->prev->next = n->next;
  if (n->next) n->next->prev = n->prev;
  ag_mem_free(node);
  return 0;
}

int ag_xss_sing_chain_free(AG_XSS_SING **chain) {
  if (!chain || !*chain) return 1;
  // The handle may point at any node, so the walk goes back to the head first. The tests against
  // start and first also end the loops on a closed ring.
  AG_XSS_SING *start = *chain, *first = start;
  while (first->prev && first->prev != start) first = first->prev;
  AG_XSS_SING *n = first;
  do {
    AG_XSS_SING *nx = n->next;
    ag_mem_release(n);
    n = nx;
  } while (n && n != first);
  *chain = nullptr;
  return 0;
}

AG_TEFX *ag_bld_tefx(AG_TEFX_NODE *first) {
  AG_TEFX *h = static_cast<AG_TEFX *>(ag_mem_zalloc(sizeof(AG_TEFX)));
  if (h) h->first = first;
  return h;
}

int ag_db_tefx(AG_TEFX **head) {
  if (!head || !*head) return 0;
  AG_TEFX_NODE *first = (*head)->first;
  if (first) {
    // Each call unlinks the node after first, so first->next advances until first is alone and can
    // go last.
    while (first->next && first->next != first) {
      AG_TEFX_NODE *n = first->next;
      ag_db_tefx_pair(&n);
    }
    ag_db_tefx_pair(&first);
  }
  ag_mem_free(head);
  return 0;
}

// The node takes over xd, which ag_db_tefx_pair frees, but only borrows te. If the allocation
// fails, xd remains the caller's.
AG_TEFX_NODE *ag_bld_tefx_pair(AG_TEFX_NODE *ring, AG_TEDGE *te, AG_TEFXD *xd) {
  AG_TEFX_NODE *n = static_cast<AG_TEFX_NODE *>(ag_mem_zalloc(sizeof(AG_TEFX_NODE)));
  if (!n) return nullptr;
  n->te = te;
  n->xd = xd;
  ring_append(ring, n);
  return n;
}

int ag_db_tefx_pair(AG_TEFX_NODE **node) {
  if (!node || !*node) return 0;
  ag_db_tefxd_ring(&(*node)->xd);
  ring_unlink(*node);
  ag_mem_free(node);
  return 0;
}

// uv holds four values, the pair for uvA and then the pair for uvB. The crossing takes over pts,
// but on a null return the caller must still free them, as ag_tef_pole does.
AG_TEFXD *ag_bld_te_bnd_x(AG_TEFXD *ring, int state, const double *P, const double *uv,
                          double t, double tA, double tB, int mark, AG_TEFXD_PT *pts) {
  AG_TEFXD *x = static_cast<AG_TEFXD *>(ag_mem_zalloc(sizeof(AG_TEFXD)));
  if (!x) return nullptr;
  x->state = state;
  for (int i = 0; i < 3; i++) x->P[i] = P ? P[i] : AG_TEFX_NONE;
  for (int i = 0; i < 2; i++) {
    x->uvA[i] = uv ? uv[i] : AG_TEFX_NONE;
    x->uvB[i] = uv ? uv[2 + i] : AG_TEFX_NONE;
  }
  x->t = t;
  x->tA = tA;
  x->tB = tB;
  x->mark = mark;
  x->pts = pts;
  x->cur = pts;
  ring_append(ring, x);
  return x;
}

// A null uv leaves the parameters at zero, whereas a null tan marks both codes as unset. The face
// and bte are borrowed.
AG_TEFXD_PT *ag_bld_tefxd_pt(AG_TEFXD_PT *ring, AG_FACE *face, const double *uv,
                             const int *tan, const int *side, AG_TEDGE *bte, double bt) {
  AG_TEFXD_PT *p = static_cast<AG_TEFXD_PT *>(ag_mem_zalloc(sizeof(AG_TEFXD_PT)));
  if (!p) return nullptr;
  p->face = face;
  if (uv) {
    p->uv[0] = uv[0];
    p->uv[1] = uv[1];
  }
  p->tanA = tan ? tan[0] : AG_TEFX_UNSET_TAN;
  p->tanB = tan ? tan[1] : AG_TEFX_UNSET_TAN;
  p->side0 = side ? side[0] : 0;
  p->side1 = side ? side[1] : 0;
  p->bte = bte;
  p->bt = bt;
  ring_append(ring, p);
  return p;
}

int ag_db_tefxd_pt(AG_TEFXD_PT **pt) {
  if (!pt || !*pt) return 0;
  ring_unlink(*pt);
  ag_mem_free(pt);
  return 0;
}

int ag_db_tefxd(AG_TEFXD **xd) {
  if (!xd || !*xd) return 0;
  AG_TEFXD *x = *xd;
  // The crossing owns its branch node. Freeing relinks any neighbours, so a node should be
  // detached from its chain before it is stored here.
  if (x->sing) ag_xss_sing_node_free(&x->sing);
  AG_TEFXD_PT *p = x->pts;
  if (p) {
    while (p->next && p->next != p) {
      AG_TEFXD_PT *q = p->next;
      ag_db_tefxd_pt(&q);
    }
    ag_db_tefxd_pt(&p);
  }
  ring_unlink(x);
  ag_mem_free(xd);
  return 0;
}

// Any member of the ring may be passed, and the whole ring goes with it.
int ag_db_tefxd_ring(AG_TEFXD **xd) {
  if (!xd || !*xd) return 0;
  AG_TEFXD *first = *xd;
  while (first->next && first->next != first) {
    AG_TEFXD *n = first->next;
    ag_db_tefxd(&n);
  }
  ag_db_tefxd(&first);
  *xd = nullptr;
  return 0;
}

/* The length of a ring; 0 for null. */
template <class T>
static int ring_count(const T *ring) {
  int n = 0;
  const T *x = ring;
  if (x) do {
      n++;
      x = x->next;
    } while (x && x != ring);
  return n;
}

int ag_tefxd_count(const AG_TEFXD *ring) { return ring_count(ring); }

int ag_tefxd_pt_count(const AG_TEFXD_PT *ring) { return ring_count(ring); }
