/* ag_fil_ring.cpp: allocators and frees of the shell fillet's working
 * rings (run tedges, face references, edge records, sides, fillet faces,
 * pieces, vertex results) and the lookup of the edge records at a vertex.
 * The scan that fills the edge ring is in ag_fil_scan.cpp. */
#include "ag/ag_fil_ring.h"

/* Appends node (a fresh block) just before the head of *ring, or makes it
 * a ring of itself as the new head. */
template <typename T>
static T *fil_ring_append(T **ring, T *node) {
  // In a ring the slot before the head is the tail, so records keep the order they were added: A,
  // B plus C gives A, B, C with *ring still at A. The old tail is reached through head->prev, so
  // that link is overwritten last.
  if (*ring) {
    T *head = *ring;
    node->next = head;
    node->prev = head->prev;
    head->prev->next = node;
    head->prev = node;
  } else {
    node->next = node->prev = node;
    *ring = node;
  }
  return node;
}

// The block is zeroed, so a field the caller does not set reads as 0 or null. A null ring and a
// failed allocation both give nullptr, and nothing is linked in either case.
template <typename T>
static T *fil_alloc(T **ring) {
  if (!ring) return nullptr;
  T *node = (T *)ag_mem_zalloc(sizeof(T));
  return node ? fil_ring_append(ring, node) : nullptr;
}

/* Takes node out of its ring; *ring moves on when it pointed at node. */
template <typename T>
static void fil_unlink(T **ring, T *node) {
  if (node->next == node) {
    if (ring && *ring == node) *ring = nullptr;
  } else {
    // The head must move before the record goes, since the caller's loop in fil_ring_free goes on
    // from *ring.
    if (ring && *ring == node) *ring = node->next;
    node->next->prev = node->prev;
    node->prev->next = node->next;
  }
  // The node is left as a ring of itself, so its links no longer reach the ring it came from.
  node->next = node->prev = node;
}

/* Frees every record of *ring with free_one, which unlinks it. */
template <typename T>
static void fil_ring_free(T **ring, void (*free_one)(T **, T *)) {
  // The loop ends because each call unlinks the head and so advances *ring, down to null at the
  // last record; a free_one that did not unlink would leave *ring at freed memory.
  if (!ring) return;
  while (*ring) free_one(ring, *ring);
}

AG_FIL_SIDE *ag_sh_edge_node(AG_FIL_SIDE **ring, AG_FIL_FACE *owner, AG_TEDGE *own_te,
                             AG_SHELL *shell, AG_FACE *face, AG_TEDGE *new_te, int taken,
                             int flip) {
  AG_FIL_SIDE *s = fil_alloc(ring);
  if (!s) return nullptr;
  s->owner = owner;
  s->own_te = own_te;
  s->shell = shell;
  s->face = face;
  s->new_te = new_te;
  s->taken = taken;
  s->flip = flip;
  return s;
}

// The face record takes over the whole ring of sides and overwrites the owner each was made with.
// On nullptr the sides are unchanged and still the caller's.
AG_FIL_FACE *ag_sh_vtx_node(AG_FIL_FACE **ring, AG_FACE *face, int taken, AG_FIL_SIDE *sides) {
  AG_FIL_FACE *f = fil_alloc(ring);
  if (!f) return nullptr;
  f->face = face;
  f->taken = taken;
  f->sides = sides;
  if (sides) {
    AG_FIL_SIDE *s = sides;
    do {
      s->owner = f;
      s = s->next;
    } while (s != sides);
  }
  return f;
}

AG_FIL_PIECE *ag_sh_chain_node(AG_FIL_PIECE **ring, AG_FIL_EDGE *edge, AG_FACE *face_a,
                               AG_FACE *face_b, AG_FIL_FACE *fface) {
  AG_FIL_PIECE *p = fil_alloc(ring);
  if (!p) return nullptr;
  p->edge = edge;
  p->face_a = face_a;
  p->face_b = face_b;
  p->fface = fface;
  return p;
}

AG_FIL_VTX *ag_sh_pair_node(AG_FIL_VTX **ring, int vid, int vcase, AG_FIL_FACE *patches) {
  AG_FIL_VTX *v = fil_alloc(ring);
  if (!v) return nullptr;
  v->vid = vid;
  v->vcase = vcase;
  v->patches = patches;
  return v;
}

AG_FIL_TE *ag_fil_te_node(AG_FIL_TE **ring, AG_TEDGE *te, int sense) {
  AG_FIL_TE *t = fil_alloc(ring);
  if (!t) return nullptr;
  t->te = te;
  t->sense = sense;
  return t;
}

AG_FIL_FREF *ag_fil_fref_node(AG_FIL_FREF **ring, AG_FACE *face) {
  AG_FIL_FREF *r = fil_alloc(ring);
  if (!r) return nullptr;
  r->face = face;
  return r;
}

// The record owns the rings passed in once it is made, and ag_fil_edge_free frees them with it. On
// nullptr they stay with the caller, which is why fil_record_te then frees its sides itself.
AG_FIL_EDGE *ag_fil_edge_node(AG_FIL_EDGE **ring, int cls, int vid0, int vid1, int selected,
                              double radius, AG_FIL_TE *sides, AG_FIL_FREF *faces1,
                              AG_FIL_FREF *faces2, int case0, int word0, int case1, int word1,
                              AG_FIL_PIECE *pieces) {
  AG_FIL_EDGE *e = fil_alloc(ring);
  if (!e) return nullptr;
  e->cls = cls;
  e->vid0 = vid0;
  e->vid1 = vid1;
  e->selected = selected;
  e->radius = radius;
  e->sides = sides;
  e->faces1 = faces1;
  e->faces2 = faces2;
  e->case0 = case0;
  e->word0 = word0;
  e->case1 = case1;
  e->word1 = word1;
  e->pieces = pieces;
  return e;
}

/* ------------------------------------------------------------------------
 * Frees
 * ------------------------------------------------------------------------ */

void ag_fil_side_free(AG_FIL_SIDE **ring, AG_FIL_SIDE *side) {
  if (!side) return;
  fil_unlink(ring, side);
  // A nonzero taken means new_te outlives the side; otherwise the tedge is deleted with it. The
  // face in a fillet face record follows the same rule.
  if (!side->taken) ag_ob_delete_as(&side->new_te);
  ag_mem_free(&side);
}

void ag_fil_sides_free(AG_FIL_SIDE **ring) { fil_ring_free(ring, ag_fil_side_free); }

void ag_fil_face_free(AG_FIL_FACE **ring, AG_FIL_FACE *fface) {
  if (!fface) return;
  fil_unlink(ring, fface);
  ag_fil_sides_free(&fface->sides);
  if (!fface->taken) ag_ob_delete_as(&fface->face);
  ag_mem_free(&fface);
}

void ag_fil_faces_free(AG_FIL_FACE **ring) { fil_ring_free(ring, ag_fil_face_free); }

void ag_fil_piece_free(AG_FIL_PIECE **ring, AG_FIL_PIECE *piece) {
  if (!piece) return;
  fil_unlink(ring, piece);
  // Only this one face record is freed, with its sides. The local ff serves as ring head, so any
  // other members of its ring are left alone, unlike a vertex's patches, which go as a whole ring.
  AG_FIL_FACE *ff = piece->fface;
  ag_fil_face_free(&ff, ff);
  ag_mem_free(&piece);
}

void ag_fil_pieces_free(AG_FIL_PIECE **ring) { fil_ring_free(ring, ag_fil_piece_free); }

static void fil_te_free(AG_FIL_TE **ring, AG_FIL_TE *t) {
  fil_unlink(ring, t);
  ag_mem_free(&t);
}

void ag_fil_tes_free(AG_FIL_TE **ring) { fil_ring_free(ring, fil_te_free); }

static void fil_fref_free(AG_FIL_FREF **ring, AG_FIL_FREF *r) {
  fil_unlink(ring, r);
  ag_mem_free(&r);
}

void ag_fil_frefs_free(AG_FIL_FREF **ring) { fil_ring_free(ring, fil_fref_free); }

void ag_fil_edge_free(AG_FIL_EDGE **ring, AG_FIL_EDGE *edge) {
  if (!edge) return;
  fil_unlink(ring, edge);
  // Whatever run elements still hang on the record are freed here, so fil_edge_append sets the
  // absorbed record's sides to null before calling this.
  ag_fil_tes_free(&edge->sides);
  ag_fil_frefs_free(&edge->faces1);
  ag_fil_frefs_free(&edge->faces2);
  ag_fil_pieces_free(&edge->pieces);
  ag_mem_free(&edge);
}

void ag_fil_edges_free(AG_FIL_EDGE **ring) { fil_ring_free(ring, ag_fil_edge_free); }

void ag_fil_vtx_free(AG_FIL_VTX **ring, AG_FIL_VTX *vtx) {
  if (!vtx) return;
  fil_unlink(ring, vtx);
  ag_fil_faces_free(&vtx->patches);
  ag_mem_free(&vtx);
}

void ag_fil_vtxs_free(AG_FIL_VTX **ring) { fil_ring_free(ring, ag_fil_vtx_free); }

/* ------------------------------------------------------------------------
 * Records at a vertex
 * ------------------------------------------------------------------------ */

int ag_sh_edges_at(AG_FIL_EDGE *ring, int vid, int limit, AG_FIL_EDGE **recs, int *ends) {
  // The result counts record ends, not records: one with vid0 equal to vid1 is counted twice, as
  // end 0 and then end 1. It may also exceed limit: with limit 10 and 12 ends, the first 10 are
  // stored and 12 is returned, so callers must bound their reads by limit. Either array may be
  // null.
  int count = 0;
  if (!ring) return 0;
  AG_FIL_EDGE *e = ring;
  do {
    const int ids[2] = {e->vid0, e->vid1};
    for (int end = 0; end < 2; end++) {
      if (ids[end] != vid) continue;
      if (count < limit) {
        if (recs) recs[count] = e;
        if (ends) ends[count] = end;
      }
      count++;
    }
    e = e->next;
  } while (e != ring);
  return count;
}
