/* ag_o_topo.h: what the topology class modules share (internal to the
 * kernel): record casts, the ring walks every container uses for its
 * children (count, index, insertion, detaching for delete), and the
 * scratch numbering of trimmed edges that the face and shell streams use
 * for their twin lists. */
#ifndef AG_O_TOPO_H
#define AG_O_TOPO_H

#include "ag/ag.h"

inline AG_TEDGE *Te(AG_OB *ob) { return static_cast<AG_TEDGE *>(ob); }
inline AG_BOUNDARY *Bnd(AG_OB *ob) { return static_cast<AG_BOUNDARY *>(ob); }
inline AG_FACE *Face(AG_OB *ob) { return static_cast<AG_FACE *>(ob); }
inline AG_SHELL *Sh(AG_OB *ob) { return static_cast<AG_SHELL *>(ob); }
inline AG_PART *Part(AG_OB *ob) { return static_cast<AG_PART *>(ob); }
inline AG_ASSEMBLY *Asy(AG_OB *ob) { return static_cast<AG_ASSEMBLY *>(ob); }

/* The number of distinct records on the walk along link (next or prev)
 * from head, which ends at a null link, back at the head, or before the
 * first record met a second time (links that loop without coming back to
 * the head), so the count is finite whatever the links hold; 0 for none.
 * *closed is 1 when the walk came back to the head (or there is no head),
 * else 0.  The loop is found as Brent's cycle search finds it, in time
 * linear in the records and without memory. */
template <typename T, typename Link>
inline int ag_ring_span_by(T *head, int *closed, Link link) {
  *closed = 1;
  if (!head) return 0;
  T *saved = head;
  int n = 1, power = 1, lam = 0;
  for (T *x = link(head);; x = link(x)) {
    if (x == head) return n;
    if (!x) {
      *closed = 0;
      return n;
    }
    if (x == saved) break;
    n++;
    if (++lam == power) {
      saved = x;
      power *= 2;
      lam = 0;
    }
  }
  // The loop has lam + 1 records; the walk enters it after mu steps, so
  // mu + lam + 1 records are distinct.
  *closed = 0;
  const int loop = lam + 1;
  T *a = head, *b = head;
  for (int i = 0; i < loop; i++) b = link(b);
  int mu = 0;
  for (; a != b; mu++) {
    a = link(a);
    b = link(b);
  }
  return mu + loop;
}

/* The same along next, the links every ring walk follows. */
template <typename T>
inline int ag_ring_span(T *head, int *closed) {
  return ag_ring_span_by(head, closed, [](T *x) { return x->next; });
}

/* Walks a child ring once from head along next, stopping when the walk is
 * back at the head, meets a null link or would meet a record a second
 * time: f(x) for each record; a non-zero answer of f stops the walk and is
 * returned (0 after the whole ring). */
template <typename T, typename F>
inline int ag_ring_each(T *head, F f) {
  int closed;
  const int n = ag_ring_span(head, &closed);
  T *x = head;
  for (int k = 0; k < n; k++) {
    T *next = x->next;
    if (const int r = f(x)) return r;
    x = next;
  }
  return 0;
}

/* The number of records of the ring from head (0 for none). */
template <typename T>
inline int ag_ring_count(T *head) {
  int closed;
  return ag_ring_span(head, &closed);
}

/* 1 when the ring from head closes (the walk along next comes back to the
 * head without a null link or a loop elsewhere), else 0; 1 for an empty
 * ring. */
template <typename T>
inline int ag_ring_closed(T *head) {
  int closed;
  ag_ring_span(head, &closed);
  return closed;
}

/* The i-th record from head along next (0 the head), a negative i along
 * prev from the end (-1 the last); null when the ring ends first. */
template <typename T>
inline T *ag_ring_at(T *head, int i) {
  if (!head) return nullptr;
  T *x = head;
  if (i >= 0) {
    for (int k = 0; k < i; k++) {
      x = x->next;
      if (!x || x == head) return nullptr;
    }
    return x;
  }
  for (int k = 1; k <= -i; k++) {
    x = x->prev;
    if (!x || (x == head && k < -i)) return nullptr;
  }
  return x;
}

/* Links x into a ring by the constructors' ring rule. */
template <typename T>
inline void ag_ring_link(T *x, T *next, T *prev) {
  if (!next && !prev) {
    x->next = x->prev = x;
    return;
  }
  if (!prev) prev = next->prev ? next->prev : next;
  if (!next) next = prev->next ? prev->next : prev;
  x->next = next;
  x->prev = prev;
  prev->next = x;
  next->prev = x;
}

/* Appends x at the end of the ring whose head is *head (x becomes the
 * head of an empty ring). */
template <typename T>
inline void ag_ring_append(T *x, T **head) {
  if (!*head) {
    *head = x;
    x->next = x->prev = x;
    return;
  }
  ag_ring_link(x, *head, (T *)nullptr);
}

/* Takes x out of its ring, joining its neighbours; x keeps no links.  A
 * record that is its own neighbour (or has none) is alone. */
template <typename T>
inline void ag_ring_unlink(T *x) {
  T *next = x->next, *prev = x->prev;
  if (next && next != x && prev && prev != x) {
    prev->next = next;
    next->prev = prev;
  } else {
    if (next && next != x && next->prev == x) next->prev = nullptr;
    if (prev && prev != x && prev->next == x) prev->next = nullptr;
  }
  x->next = x->prev = nullptr;
}

/* The record that follows x as a container's head when x leaves: x's
 * next, or null when x is alone. */
template <typename T>
inline T *ag_ring_successor(const T *x) {
  return x->next && x->next != x ? x->next : nullptr;
}

/* Applies f to every child of the ring from head, all of them, for the
 * transforms and visits of containers: 0; -1 when any f failed or the
 * ring does not close (each record reached is still given to f once);
 * empty for a ring without children. */
template <typename T, typename F>
inline int ag_ring_apply(T *head, int empty, F f) {
  if (!head) return empty;
  int closed;
  const int n = ag_ring_span(head, &closed);
  int result = closed ? 0 : -1;
  T *x = head;
  for (int k = 0; k < n; k++) {
    T *next = x->next;
    if (f(x) != 0) result = -1;
    x = next;
  }
  return result;
}

/* Takes x out of its ring on delete: a container whose head (*head) is x
 * moves on to x's successor (null when x was alone). */
template <typename T>
inline void ag_ring_leave(T *x, T **head) {
  if (head && *head == x) *head = ag_ring_successor(x);
  ag_ring_unlink(x);
}

/* Prints the ring line of loops, faces and shells:
 * "->owner %X  ->prev %X  ->next %X\n". */
inline void ag_print_ring_links(const void *owner, const void *prev, const void *next) {
  ag_print_fmt("->owner " AG_ADDR_FMT "  ->prev " AG_ADDR_FMT "  ->next " AG_ADDR_FMT "\n",
               ag_addr(owner), ag_addr(prev), ag_addr(next));
}

/* Sets the owner of every child of the ring from head. */
template <typename T, typename O>
inline void ag_ring_own(T *head, O *owner) {
  ag_ring_each(head, [owner](T *x) { x->owner = owner; return 0; });
}

/* Opens the child ring of *head, clears each child's next, prev and
 * owner and deletes it, each record once whatever the links hold; *head
 * becomes null.  0, or -1 when a delete failed (the others are deleted
 * all the same). */
template <typename T>
inline int ag_ring_delete_children(T **head) {
  if (!*head) return 0;
  T *x = *head;
  int closed;
  const int n = ag_ring_span(x, &closed);
  *head = nullptr;
  int result = 0;
  for (int k = 0; k < n; k++) {
    T *next = x->next;
    x->next = x->prev = nullptr;
    x->owner = nullptr;
    if (ag_ob_delete_as(&x) != 0) result = -1;
    x = next;
  }
  return result;
}

/* 1 when the rings from a and b close, have as many records and pair up
 * equal under ag_compare in ring order; 0 otherwise. */
template <typename T>
inline int ag_rings_equal(T *a, T *b) {
  int closed_a, closed_b;
  const int n = ag_ring_span(a, &closed_a);
  if (n != ag_ring_span(b, &closed_b) || !closed_a || !closed_b) return 0;
  for (int k = 0; k < n; k++, a = a->next, b = b->next)
    if (ag_compare(a, b) != 0) return 0;
  return 1;
}

/* Calls f(te) for every edge of every loop of the face, loops and edges
 * in ring order; a non-zero answer stops the walk and is returned. */
template <typename F>
inline int ag_face_each_te(AG_FACE *face, F f) {
  return ag_ring_each(face->ob, [&f](AG_BOUNDARY *bnd) { return ag_ring_each(bnd->te0, f); });
}

/* ------------------------------------------------------------------------
 * Twin lists of the face and shell streams
 * ------------------------------------------------------------------------ */

/* Numbers the edges of a loop (of a face) for a twin list: each edge's
 * revedge holds 2k + (1 when it was non-zero), k running on from *k. */
void ag_te_number_bnd(AG_BOUNDARY *bnd, int *k);
void ag_te_number_face(AG_FACE *face, int *k);
/* Puts every revedge of the face back to 0 or 1 (a scratch number to its
 * remainder, -1 and other negative values to 1). */
void ag_te_restore_face(AG_FACE *face);
/* The position a numbered edge holds (revedge / 2), 0 for an edge not
 * numbered. */
inline int ag_te_number(const AG_TEDGE *te) { return te->revedge >= 2 ? te->revedge / 2 : 0; }

/* The edges of a face (or of the faces of a ring when all_faces is set)
 * in stream order, in a new array; their number in *n.  0, or -1 when
 * the array cannot be allocated (*edges null). */
int ag_te_collect(AG_FACE *face, int all_faces, AG_TEDGE ***edges, int *n);
/* Reads a twin list of n indices for the n edges and checks it: each
 * index 0 or 1..n, never the edge's own position, pointing back.  With
 * keep_links 0 the twins are set from the list; otherwise the edges'
 * present twins must equal the list already in full or join it (links
 * the list gives are set).  0, or -1 on a short read or any violation
 * (no twin is changed then). */
int ag_te_read_twins(void *stream, AG_TEDGE **edges, int n, int keep_links);

/* The two parts of a copy of crv cut at t: true with *first the part
 * before t and *rest the part from t on; false (nothing left allocated)
 * when the copy or the cut fails.  crv itself is not touched, so that an
 * edge split can give up at any later step. */
bool ag_crv_cut_copy(AG_CURVE *crv, double t, AG_CURVE **first, AG_CURVE **rest);

#endif
