/* ag_o_ring.h: walks of the closed doubly linked rings that the
 * intersection result records form, and the slots the result classes
 * share (internal to the kernel); the plain ring operations (count, link,
 * unlink) are the topology modules' (ag_o_topo.h).  Every walk starts at
 * the head and stops when it comes back to the head or meets a null link,
 * so a ring left half-built by a failed builder is counted, copied,
 * compared and freed like a chain. */
#ifndef AG_O_RING_H
#define AG_O_RING_H

#include "ag_o_topo.h"

/* The stream slots of the result classes: none of them can be stored. */
inline int ag_xres_no_read(void *, AG_OB *) { return -2; }
inline int ag_xres_no_write(AG_OB *, void *) { return -2; }

/* The element after p on the ring of head, or null at the end. */
template <typename T, typename H>
inline T *ag_ring_step(T *p, const H *head) {
  T *n = p->next;
  return static_cast<const H *>(n) == head ? nullptr : n;
}

/* Element i: i steps along next from the head (going round the ring as
 * often as it takes), or -i along prev; null when a null link is met on
 * the way or the head is null. */
template <typename T>
inline T *ag_ring_walk(T *head, int i) {
  T *p = head;
  for (; p && i > 0; i--) p = p->next;
  for (; p && i < 0; i++) p = p->prev;
  return p;
}

/* Frees every element (free_one receives each one's address after its
 * successor is known) and nulls the head. */
template <typename T, typename F>
inline void ag_ring_free(T **head, F free_one) {
  if (!head || !*head) return;
  T *first = *head;
  for (T *p = first; p;) {
    T *n = p->next;
    free_one(&p);
    p = n == first ? nullptr : n;
  }
  *head = nullptr;
}

/* A copy of the ring, each element a field-for-field copy of its source
 * appended at the end; null for an empty ring or when an allocation fails
 * (what was made is freed). */
template <typename T>
inline T *ag_ring_dup(const T *head) {
  T *copy = nullptr;
  for (const T *p = head; p; p = ag_ring_step(p, head)) {
    T *n = (T *)ag_mem_alloc(sizeof(T));
    if (!n) {
      ag_ring_free(&copy, [](T **q) { ag_mem_free(q); });
      return nullptr;
    }
    *n = *p;
    ag_ring_link(n, copy, (T *)nullptr);
    if (!copy) copy = n;
  }
  return copy;
}

/* 1 when p has both links set and its prev's next and its next's prev
 * are itself. */
template <typename T>
inline int ag_ring_node_sound(const T *p) {
  return p->next && p->prev && p->prev->next == p && p->next->prev == p;
}

/* 1 when every element, from the head on, is sound. */
template <typename T>
inline int ag_ring_sound(const T *head) {
  for (const T *p = head; p; p = ag_ring_step(p, head))
    if (!ag_ring_node_sound(p)) return 0;
  return 1;
}

/* Walks two rings in step, calling pair(x, y) until it answers nonzero (its
 * answer is returned); when one ring ends before the other, or exactly one
 * is empty, returns length_diff; else 0. */
template <typename T, typename F>
inline int ag_ring_cmp(const T *a, const T *b, int length_diff, F pair) {
  if (!a != !b) return length_diff;
  const T *x = a, *y = b;
  while (x && y) {
    const int r = pair(x, y);
    if (r) return r;
    x = ag_ring_step(x, a);
    y = ag_ring_step(y, b);
  }
  return (x || y) ? length_diff : 0;
}

#endif
