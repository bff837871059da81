/* ag_ffx_rec.cpp: builders and destroyers of the face/face segment nodes,
 * the face-pair nodes, their holder and its ordered ring, the segment-node
 * flip and the cleared new-edge record of the curve/face clipping.
 * Nothing here computes geometry. */
#include "ag/ag.h"
#include "ag_o_ring.h"

#include <stdint.h>
#include <string.h>

// Keeps the results of a face/face intersection on two levels of closed doubly linked rings:
// face-pair nodes under a holder, and segments under each pair node. ag_ffx_add_seg ties the
// levels together, finding or making the pair's node through ag_ffx_pair_node and then splicing
// the segment into that node's ring. Freeing runs from the holder through its nodes to their
// segments and leaves faces and edges alone. The ag_bld_ functions start from zeroed memory and
// return null when it cannot be had.
AG_TEDL *ag_bld_ffxd_ring(void) {
  AG_TEDL *n = (AG_TEDL *)ag_mem_zalloc(sizeof(AG_TEDL));
  if (!n) return nullptr;
  n->next = n->prev = n;
  return n;
}

// A null source leaves zeros, so a caller of ag_bld_ffseg may omit a vector; the node does not
// record that it was omitted.
static void copy_or_zero(double *dst, const double *src, int n) {
  if (src)
    memcpy(dst, src, sizeof(double) * (size_t)n);
  else
    memset(dst, 0, sizeof(double) * (size_t)n);
}

// ring is passed by value, so a change ag_ring_append makes to the head stays local: a caller
// starting a ring must take its head from the return value.
AG_FFSEG *ag_bld_ffseg(AG_FFSEG *ring, int id0, int id1, const double P[3], const double T[3],
                       int code, int tan, const double uvA[2], const double uvB[2],
                       const double duvA[2], const double duvB[2], int revA, int revB,
                       AG_TEDGE *teA, AG_TEDGE *teB, double tA, double tB, int onA, int onB) {
  AG_FFSEG *s = (AG_FFSEG *)ag_mem_zalloc(sizeof(AG_FFSEG));
  if (!s) return nullptr;
  s->id0 = id0;
  s->id1 = id1;
  copy_or_zero(s->P, P, 3);
  copy_or_zero(s->T, T, 3);
  s->code = code;
  s->tan = tan;
  copy_or_zero(s->uvA, uvA, 2);
  copy_or_zero(s->uvB, uvB, 2);
  copy_or_zero(s->duvA, duvA, 2);
  copy_or_zero(s->duvB, duvB, 2);
  s->revA = revA;
  s->revB = revB;
  s->teA = teA;
  s->teB = teB;
  s->tA = tA;
  s->tB = tB;
  s->onA = onA;
  s->onB = onB;
  ag_ring_append(s, &ring);
  return s;
}

void ag_db_ffseg_ring(AG_FFSEG **ring) {
  ag_ring_free(ring, [](AG_FFSEG **s) { ag_mem_free(s); });
}

// The node goes in just before at. With at as the head that is the end of the ring: A B C becomes
// A B C n. The node takes over segs, which ag_db_ffxd_node later frees; on a null return they are
// still the caller's.
AG_FFXD_NODE *ag_bld_ffx_link(AG_FFXD_NODE *at, AG_FACE *fA, AG_FACE *fB, AG_FFSEG *segs) {
  AG_FFXD_NODE *n = (AG_FFXD_NODE *)ag_mem_zalloc(sizeof(AG_FFXD_NODE));
  if (!n) return nullptr;
  n->fA = fA;
  n->fB = fB;
  n->segs = segs;
  if (at) {
    n->next = at;
    n->prev = at->prev;
    at->prev->next = n;
    at->prev = n;
  } else {
    n->next = n->prev = n;
  }
  return n;
}

// The holder cannot be reached from here, so a caller freeing the node at holder->head must move
// head first.
int ag_db_ffxd_node(AG_FFXD_NODE **node) {
  if (!node || !*node) return 1;
  AG_FFXD_NODE *n = *node;
  if (n->next && n->next != n) {
    n->next->prev = n->prev;
    n->prev->next = n->next;
  }
  ag_db_ffseg_ring(&n->segs);
  ag_mem_free(node);
  return 0;
}

AG_FFX_HOLDER *ag_bld_holder(AG_FFXD_NODE *first) {
  AG_FFX_HOLDER *h = (AG_FFX_HOLDER *)ag_mem_zalloc(sizeof(AG_FFX_HOLDER));
  if (h) h->head = first;
  return h;
}

int ag_db_ffx_ring(AG_FFX_HOLDER *holder) {
  if (!holder) return 1;
  AG_FFXD_NODE *n = holder->head;
  if (n) n->prev->next = nullptr;  // break the ring, then free as a chain
  while (n) {
    AG_FFXD_NODE *next = n->next;
    // Linking the node to itself makes ag_db_ffxd_node skip its unlinking, which would write
    // through prev into the node freed just before.
    n->next = n->prev = n;
    ag_db_ffxd_node(&n);
    n = next;
  }
  holder->head = nullptr;
  return 0;
}

int ag_db_holder(AG_FFX_HOLDER **holder) {
  if (!holder || !*holder) return 1;
  if ((*holder)->head) ag_db_ffx_ring(*holder);
  ag_mem_free(holder);
  return 0;
}

/* The order of the face-pair ring: first face, then second face, by
 * address.  Any total order serves the builders as long as both sides of
 * a set-up use the same one. */
static int ffx_pair_cmp(const AG_FACE *a1, const AG_FACE *b1, const AG_FFXD_NODE *n) {
  // Compared as integers because C++ does not define an order between pointers to unrelated
  // objects.
  uintptr_t x = (uintptr_t)a1, y = (uintptr_t)n->fA;
  if (x != y) return x < y ? -1 : 1;
  x = (uintptr_t)b1, y = (uintptr_t)n->fB;
  return x == y ? 0 : x < y ? -1 : 1;
}

AG_FFXD_NODE *ag_ffx_pair_node(AG_FACE *fA, AG_FACE *fB, AG_FFX_HOLDER *holder) {
  if (!holder) return nullptr;
  AG_FFXD_NODE *head = holder->head;
  if (!head) return holder->head = ag_bld_ffx_link(nullptr, fA, fB, nullptr);
  /* Pairs mostly arrive in order: beyond the last node appends at once. */
  int c = ffx_pair_cmp(fA, fB, head->prev);
  if (c == 0) return head->prev;
  // Linking before the head without moving it makes the new node the last one.
  if (c > 0) return ag_bld_ffx_link(head, fA, fB, nullptr);
  // The new pair is known to sort before the last node, so the loop stops there at the latest.
  // With keys 10, 20, 30, a key 25 stops at 30 and 5 stops at the head.
  AG_FFXD_NODE *n = head;
  while ((c = ffx_pair_cmp(fA, fB, n)) > 0) n = n->next;
  if (c == 0) return n;
  AG_FFXD_NODE *made = ag_bld_ffx_link(n, fA, fB, nullptr);
  // Before the head and after the tail are the same place in a ring; only moving head makes the
  // new node first.
  if (made && n == head) holder->head = made;
  return made;
}

void ag_ffseg_ring_join(AG_FFSEG *seg, AG_FFSEG *ring) {
  if (!seg || !ring) return;
  seg->next = ring;
  seg->prev = ring->prev;
  ring->prev->next = seg;
  ring->prev = seg;
}

AG_FFXD_NODE *ag_ffx_add_seg(AG_FACE *fA, AG_FACE *fB, AG_FFSEG *seg, AG_FFX_HOLDER *holder) {
  if (!seg) return nullptr;
  AG_FFXD_NODE *n = ag_ffx_pair_node(fA, fB, holder);
  if (!n) return nullptr;
  // A first segment becomes the head with its links untouched, so it must already be closed on
  // itself. Joining an existing ring overwrites them.
  if (n->segs)
    ag_ffseg_ring_join(seg, n->segs);
  else
    n->segs = seg;
  return n;
}

template <typename T>
static void ffseg_swap(T &a, T &b) {
  T t = a;
  a = b;
  b = t;
}

// Exchanges the roles of faces A and B; P and tan stay as they are. With flag the space tangent
// and both (u,v) directions are reversed too. A second call with the same flag restores the
// segment.
void ag_ffseg_flip(AG_FFSEG *s, int flag) {
  if (!s) return;
  ffseg_swap(s->id0, s->id1);
  s->code = -s->code;
  for (int i = 0; i < 2; i++) {
    ffseg_swap(s->uvA[i], s->uvB[i]);
    ffseg_swap(s->duvA[i], s->duvB[i]);
  }
  if (flag) {
    for (int i = 0; i < 3; i++) s->T[i] = -s->T[i];
    for (int i = 0; i < 2; i++) s->duvA[i] = -s->duvA[i], s->duvB[i] = -s->duvB[i];
  }
  ffseg_swap(s->revA, s->revB);
  ffseg_swap(s->teA, s->teB);
  ffseg_swap(s->tA, s->tB);
  ffseg_swap(s->onA, s->onB);
}
