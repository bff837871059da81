/* ag_o_xff.cpp: the face/face result class AG_XFF_HEADER (id 31) and its
 * new-edge nodes (AG_TEDL).  The header shares its two faces and owns both
 * rings of new edges with the edges themselves; the edges the new ones end
 * on (ote0, ote1) belong to the faces. */
#include "ag/ag.h"
#include "ag_o_ring.h"

// Implements the class record for the result of intersecting two faces, together with the ring
// nodes that carry its new edges. Callers build nodes one at a time with ag_bld_tedl, then hand
// the two finished rings to ag_bld_xffh, which stores them in a fresh header. From then on the
// header is handled through the static functions placed in the class record, which the library
// finds once ag_reg_xff_header has put it in the class table. Deleting the header frees both rings
// and their edges but leaves the faces alone.
static AG_XFF_HEADER *Xff(AG_OB *ob) { return static_cast<AG_XFF_HEADER *>(ob); }

// Fields without a parameter here (eonf0, eonf1, ote0, ote1, t0, t1) start at zero from the zeroed
// allocation, and the caller fills them in later if needed. On a null return nothing was linked
// and te still belongs to the caller.
AG_TEDL *ag_bld_tedl(AG_TEDL *next, AG_TEDL *prev, int V_id0, int V_id1, AG_TEDGE *te,
                     int ff_tan0, int ff_tan1, int lhs, int rhs) {
  AG_TEDL *n = (AG_TEDL *)ag_mem_zalloc(sizeof(AG_TEDL));
  if (!n) return nullptr;
  n->V_id0 = V_id0;
  n->V_id1 = V_id1;
  n->te = te;
  n->ff_tan0 = ff_tan0;
  n->ff_tan1 = ff_tan1;
  n->lhs = lhs;
  n->rhs = rhs;
  if (!next && !prev) {
    n->next = n->prev = n;
    return n;
  }
  // One neighbour given: the node goes beside it in its ring, so the ring
  // stays closed both ways.
  if (!prev) prev = next->prev;
  // Given only next, the node goes in just before it; given only prev, just after it. With a ring
  // A, B and next = A, prev becomes B, so the new node closes the ring as its last member while A
  // stays first. If both are given they must already be neighbours, or the nodes between them drop
  // out of the ring.
  if (!next) next = prev->next;
  n->next = next;
  n->prev = prev;
  next->prev = n;
  prev->next = n;
  return n;
}

void ag_db_tedl_ring(AG_TEDL **first) {
  ag_ring_free(first, [](AG_TEDL **n) {
    // The edge has to go before its node, because the node holds the only pointer used to reach
    // it. ote0 and ote1 are not touched.
    ag_ob_delete_as(&(*n)->te);
    ag_mem_free(n);
  });
}

// xff_check returns an index into this table, and entry 0 states the highest code in use, so the
// two must change together.
static const char *const kXffCheck[] = {
    "0: 4 (number of valid AG_XFF_HEADER ag_check() messages)",
    "1: The AG_XFF_HEADER object class record is corrupt.",
    "2: ->fA is bad",
    "3: ->fB is bad",
    "4: ->ftol < 0.0",
};
static const char *const kXffCompare[] = {
    "0: 0 (number of valid AG_XFF_HEADER ag_compare() messages)",
};
static const AG_MESSAGES kXffMessages = {kXffCheck, kXffCompare};

static int xff_check(AG_OB *ob) {
  AG_XFF_HEADER *h = Xff(ob);
  // The class record is verified before any other field is read through the header; after that the
  // first failing test decides the code.
  if (ag_class_verify(h->rec, AG_ID_OB, "AG_XFF_HEADER", sizeof(AG_XFF_HEADER))) return 1;
  if (ag_check(h->fA) != 0) return 2;
  if (ag_check(h->fB) != 0) return 3;
  if (h->ftol < 0.0) return 4;
  return 0;
}

/* Face/face results are not compared field by field. */
static int xff_compare(AG_OB *, AG_OB *) { return -2; }

static AG_OB *xff_new(void) {
  AG_XFF_HEADER *h = (AG_XFF_HEADER *)ag_mem_zalloc(sizeof(AG_XFF_HEADER));
  if (h) h->rec = AG_ID_XFF_HEADER;
  return h;
}

static int xff_delete(AG_OB **ob) {
  AG_XFF_HEADER *h = Xff(*ob);
  // The faces are shared, so they are only forgotten here, never deleted.
  h->fA = h->fB = nullptr;
  ag_db_tedl_ring(&h->nteAdp);
  ag_db_tedl_ring(&h->nteBdp);
  ag_mem_free(&h);
  *ob = nullptr;
  return 0;
}

/* One end of a new edge: the edge it lies on, with its parameter there. */
static void print_end(const char *name, const char *tname, AG_TEDGE *ote, double t, int level) {
  ag_print_fmt("%s: " AG_ADDR_FMT "\n", name, ag_addr(ote));
  if (!ote) {
    ag_print_fmt("\n");
    return;
  }
  ag_print_fmt("  (%s = %g)\n", tname, t);
  // Level 4 prints the end edge at level 1, level 5 at level 2; below 4 just its address and
  // parameter appear.
  if (level >= 4) ag_ob_print(ote, level - 3);
}

static void print_ring(const char *heading, AG_TEDL *ring, int level) {
  ag_print_fmt("%s", heading);
  int i = 0;
  for (AG_TEDL *n = ring; n; n = ag_ring_step(n, ring), i++) {
    // This one line format serves both rings.
    ag_print_fmt("->nteAdp %3d:     V_id0 = %4d     V_id1 = %4d\n", i, n->V_id0, n->V_id1);
    ag_print_fmt("                  eonf0 = %4d     eonf1 = %4d\n", n->eonf0, n->eonf1);
    ag_print_fmt("                ff_tan0 = %4d   ff_tan1 = %4d\n", n->ff_tan0, n->ff_tan1);
    ag_print_fmt("                    lhs = %4d       rhs = %4d\n", n->lhs, n->rhs);
    // Level 2 gives the edge's address alone, while level 3 prints the edge itself at level 1.
    if (level == 2)
      ag_print_fmt("                ->te = " AG_ADDR_FMT "\n", ag_addr(n->te));
    else
      ag_ob_print(n->te, level - 2);
    print_end("ote0", "t0", n->ote0, n->t0, level);
    print_end("ote1", "t1", n->ote1, n->t1, level);
  }
}

static int xff_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_XFF_HEADER *h = Xff(ob);
  ag_print_fmt("AG_FFXHP:  " AG_ADDR_FMT "\n", ag_addr(h));
  ag_print_fmt("->fA       " AG_ADDR_FMT "\n", ag_addr(h->fA));
  ag_print_fmt("->fB       " AG_ADDR_FMT "\n", ag_addr(h->fB));
  ag_print_fmt("->ftol     %g\n", h->ftol);
  ag_print_fmt("->nteAdp   " AG_ADDR_FMT "\n", ag_addr(h->nteAdp));
  ag_print_fmt("->nteBdp   " AG_ADDR_FMT "\n", ag_addr(h->nteBdp));
  ag_print_fmt("Number new face A tedges:  %d\n", ag_ring_count(h->nteAdp));
  ag_print_fmt("Number new face B tedges:  %d\n", ag_ring_count(h->nteBdp));
  if (level == 1) return 0;
  print_ring("\nList of AG_TEDLs in ->nteAdp\n", h->nteAdp, level);
  print_ring("\nList of AG_TEDLs in ->nteBdp\n", h->nteBdp, level);
  return 0;
}

// Index i counts from the node nteAdp points at, matching xff_count. The edge returned still
// belongs to the header.
static AG_OB *xff_sub(AG_OB *ob, int i) {
  AG_TEDL *n = ag_ring_walk(Xff(ob)->nteAdp, i);
  return n ? n->te : nullptr;
}

/* Face B's edges pair with face A's, so only A's ring is counted. */
static int xff_count(AG_OB *ob) { return ag_ring_count(Xff(ob)->nteAdp); }

// Adds each node and the edge it owns. The end edges ote0 and ote1 are left out because the faces
// own them.
static long ring_size(AG_TEDL *ring) {
  long bytes = 0;
  for (AG_TEDL *n = ring; n; n = ag_ring_step(n, ring))
    bytes += (long)sizeof(AG_TEDL) + ag_ob_size(n->te);
  return bytes;
}

static long xff_size(AG_OB *ob) {
  const AG_XFF_HEADER *h = Xff(ob);
  return (long)sizeof(AG_XFF_HEADER) + ring_size(h->nteAdp) + ring_size(h->nteBdp);
}

// A failing edge does not stop the walk: the remaining edges of both rings are still visited, and
// -1 is returned at the end.
static int xff_visit(AG_OB *ob) {
  AG_XFF_HEADER *h = Xff(ob);
  int result = 0;
  AG_TEDL *const rings[] = {h->nteAdp, h->nteBdp};
  for (AG_TEDL *ring : rings)
    for (AG_TEDL *n = ring; n; n = ag_ring_step(n, ring))
      if (ag_ob_visit(n->te) != 0) result = -1;
  return result;
}

// The record starts zeroed, so a slot not assigned here stays null. The parent id is filled in at
// registration.
static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_XFF_HEADER";
  r.size = sizeof(AG_XFF_HEADER);
  r.messages = &kXffMessages;
  r.ob.check = xff_check;
  r.ob.compare = xff_compare;
  r.ob.copy = ag_slot_null_ob;  // a face/face result is never copied
  r.ob.new_ob = xff_new;
  r.ob.delete_ob = xff_delete;
  r.ob.print = xff_print;
  r.ob.read = ag_xres_no_read;
  r.ob.write = ag_xres_no_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = xff_sub;
  r.ob.count_sub = xff_count;
  r.ob.mem_size = xff_size;
  r.ob.visit = xff_visit;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

// The table keeps a pointer to the static record, not a copy, so the record must stay writable and
// in place. The table must reach at least index AG_ID_XFF_HEADER.
void ag_reg_xff_header(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_OB;
  table[AG_ID_XFF_HEADER] = &s_record;
}

// Both rings pass to the header only on success; on a null return they are still the caller's to
// free. The faces must outlive the header's use of them.
AG_XFF_HEADER *ag_bld_xffh(AG_FACE *fA, AG_FACE *fB, AG_TEDL *nteAdp, AG_TEDL *nteBdp,
                           double ftol) {
  AG_XFF_HEADER *h = static_cast<AG_XFF_HEADER *>(ag_ob_new(AG_ID_XFF_HEADER));
  if (!h) return nullptr;
  h->fA = fA;
  h->fB = fB;
  h->ftol = ftol;
  h->nteAdp = nteAdp;
  h->nteBdp = nteBdp;
  return h;
}

int ag_db_xffh(AG_XFF_HEADER **h) {
  if (!h || !*h) return 0;
  return ag_ob_delete_as(h);
}
