/* ag_o_srfl.cpp: the AG_SRFS_LIST class module (id 21): a counted,
 * null-terminated, doubly linked list of AG_SRFS nodes each owning one
 * surface; its check, compare, print, stream, boxes and transforms. */
#include "ag_o_srf.h"
#include "ag_work.h"

// Implements the slots of a surface list that owns its members, and puts them in a class record
// that the generic object calls dispatch through. Building goes through ag_srfl_append, which the
// copy and read slots share; it keeps the links, the count n and the cursor srfs in step. The
// member walks of copy, print, write and the transforms stop at n or at a null link, whichever
// comes first, while deletion follows the links alone. Boxes, dimension, visits and transforms run
// through one walker, each_srf, and are worked out from the surfaces on each call.
static const char *const kCheckMessages[] = {
    "0: 9 (number of valid AG_SRFS_LIST ag_check() messages)",
    "1: The AG_SRFS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->srfs0 != NULL",
    "4: ->n == 0 but ->srfs != NULL",
    "5: fewer than ->n AG_SRFS in list",
    "6: there is a bad AG_SURFACE in the list",
    "7: srfs0->prev != NULL",
    "8: the last AG_SRFS structure has ->next != NULL",
    "9: ->srfs is not in the list",
};
// The position of a text is the code srfl_compare returns, so a new code needs its text at the
// same index and a new count in entry 0.
static const char *const kCompareMessages[] = {
    "0: 4 (number of valid AG_SRFS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_SURFACEs in lists/loops",
    "3: The first list has fewer than ->n AG_SRFS",
    "4: The second list has fewer than ->n AG_SRFS",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};


// The cast is unchecked: the object must already be known to be a list.
static AG_SRFS_LIST *Srfl(AG_OB *ob) { return static_cast<AG_SRFS_LIST *>(ob); }

// Links the new node to the neighbours given and makes them point back at it. The surface pointer
// is stored, not copied, and neither a list's head nor its count is touched; the caller updates
// those.
AG_SRFS *ag_bld_srfs(AG_SRFS *next, AG_SRFS *prev, AG_SURFACE *srf) {
  AG_SRFS *x = (AG_SRFS *)ag_mem_alloc(sizeof(AG_SRFS));
  if (!x) return nullptr;
  *x = {next, prev, srf};
  if (next) next->prev = x;
  if (prev) prev->next = x;
  return x;
}

// On success the list owns srf; on -1 it stays with the caller, which must delete it, as srfl_copy
// and srfl_read do. A null list or surface is ignored with result 0. The search for the tail needs
// an open list, since in a closed loop no next is null.
int ag_srfl_append(AG_SRFS_LIST *list, AG_SURFACE *srf) {
  if (!list || !srf) return 0;
  AG_SRFS *last = nullptr;
  if (list->n >= 1)
    for (last = list->srfs0; last && last->next; last = last->next) {
    }
  AG_SRFS *x = ag_bld_srfs(nullptr, last, srf);
  if (!x) return -1;
  // Only the first node sets the cursor; later appends leave it where it is.
  if (!last) list->srfs0 = list->srfs = x;
  list->n++;
  return 0;
}

// The result is the index of the matching text in kCheckMessages, 0 meaning no fault found. The
// first fault met decides, so a bad surface early in the list hides a short list or a stray
// cursor.
static int srfl_check(AG_OB *ob) {
  const AG_SRFS_LIST *l = Srfl(ob);
  if (ag_class_verify(l->rec, AG_ID_GOB, "AG_SRFS_LIST", sizeof(AG_SRFS_LIST))) return 1;
  if (l->n < 0) return 2;
  if (l->n == 0) {
    if (l->srfs0) return 3;
    if (l->srfs) return 4;
    return 0;
  }
  if (!l->srfs0 || l->srfs0->prev) return l->srfs0 ? 7 : 5;
  // A null cursor is allowed in a filled list, so it counts as found from the start.
  bool seen = !l->srfs;
  const AG_SRFS *x = l->srfs0, *last = nullptr;
  for (int i = 0; i < l->n; i++, x = x->next) {
    if (!x) return 5;
    if (ag_check(x->srf) != 0) return 6;
    if (x == l->srfs) seen = true;
    last = x;
  }
  // last is set here: n is at least 1 and the loop has met n nodes without returning.
  if (last->next) return 8;
  return seen ? 0 : 9;
}

// Surfaces are compared pairwise by position, so the same surfaces in another order differ. The
// cursors are not compared.
static int srfl_compare(AG_OB *oa, AG_OB *ob) {
  const AG_SRFS_LIST *a = Srfl(oa), *b = Srfl(ob);
  if (a->n != b->n) return 1;
  const AG_SRFS *x = a->srfs0, *y = b->srfs0;
  for (int i = 0; i < a->n; i++, x = x->next, y = y->next) {
    if (!x) return 3;
    if (!y) return 4;
    if (ag_compare(x->srf, y->srf) != 0) return 2;
  }
  return 0;
}

static AG_OB *srfl_new(void) {
  // The zeroed memory is already a valid empty list (n 0, null head and cursor), so only the class
  // id is left to set.
  AG_SRFS_LIST *l = (AG_SRFS_LIST *)ag_mem_zalloc(sizeof(AG_SRFS_LIST));
  if (l) l->rec = AG_ID_SRFS_LIST;
  return l;
}

static int srfl_delete(AG_OB **ob) {
  AG_SRFS_LIST *l = Srfl(*ob);
  // A list closed into a loop is opened before its first node.
  if (l->srfs0 && l->srfs0->prev) l->srfs0->prev->next = nullptr;
  for (AG_SRFS *x = l->srfs0; x;) {
    // The link is read before the node holding it is freed.
    AG_SRFS *next = x->next;
    ag_ob_delete_as(&x->srf);
    ag_mem_free(&x);
    x = next;
  }
  ag_mem_free(&l);
  *ob = nullptr;
  return 0;
}

/* A copy of every surface; null when any of them cannot be copied, so
 * that no surface is silently dropped. */
static AG_OB *srfl_copy(AG_OB *ob) {
  const AG_SRFS_LIST *l = Srfl(ob);
  AG_OB *copy = ag_ob_new(AG_ID_SRFS_LIST);
  if (!copy) return nullptr;
  const AG_SRFS *x = l->srfs0;
  for (int i = 0; i < l->n && x; i++, x = x->next) {
    AG_SURFACE *s = static_cast<AG_SURFACE *>(ag_ob_copy(x->srf));
    // Once appended, a surface belongs to the copy and goes with it on a later failure; only the
    // one not yet appended is deleted by itself.
    if (!s || ag_srfl_append(Srfl(copy), s) != 0) {
      ag_ob_delete_as(&s);
      ag_ob_delete(&copy);
      return nullptr;
    }
  }
  // The copy's cursor starts at its first node, wherever the original's stood.
  Srfl(copy)->srfs = Srfl(copy)->srfs0;
  return copy;
}

static int srfl_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_SRFS_LIST *l = Srfl(ob);
  ag_print_fmt("surface list pointer: " AG_ADDR_FMT "\n", ag_addr(l));
  ag_print_fmt("->n                   %d\n", l->n);
  ag_print_fmt("->srfs0               " AG_ADDR_FMT "\n", ag_addr(l->srfs0));
  ag_print_fmt("->srfs                " AG_ADDR_FMT "\n", ag_addr(l->srfs));
  int result = 0;
  // Level 1 prints the list's own fields only. Members get level - 2, so level 2 passes them 0 and
  // level 3 passes 1.
  if (level >= 2) {
    const AG_SRFS *x = l->srfs0;
    for (int i = 0; i < l->n && x; i++, x = x->next)
      if (ag_ob_print(x->srf, level - 2) < 0) result = -1;
  }
  return result;
}

// Each surface is preceded by a 1 and the list is closed by a 0, so two surfaces give 1 S 1 S 0.
// The count is not written; srfl_read regains it by appending.
static int srfl_write(AG_OB *ob, void *stream) {
  const AG_SRFS_LIST *l = Srfl(ob);
  const AG_SRFS *x = l->srfs0;
  for (int i = 0; i < l->n && x; i++, x = x->next)
    if (ag_write_int(1, stream) != 0 || ag_ob_write(x->srf, stream) != 0) return -1;
  return ag_write_int(0, stream);
}

/* Reads members until the 0 mark.  Only surfaces are accepted: any other
 * object read fails the list (the object is deleted). */
static int srfl_read(void *stream, AG_OB *ob) {
  AG_SRFS_LIST *l = Srfl(ob);
  for (;;) {
    int mark = 0;
    if (ag_read_int(&mark, stream) != 0) return -1;
    if (mark == 0) return 0;
    if (mark != 1) return -1;
    AG_OB *member = ag_ob_read(stream);
    if (!member) continue;
    // The id is tested before the cast, which is valid only for a surface. Members appended before
    // a failure stay in the list.
    if (member->rec != AG_ID_SURFACE ||
        ag_srfl_append(l, static_cast<AG_SURFACE *>(member)) != 0) {
      ag_ob_delete(&member);
      return -1;
    }
  }
}

static AG_OB *srfl_sub(AG_OB *ob, int i) {
  const AG_SRFS_LIST *l = Srfl(ob);
  if (l->n <= 0) return nullptr;
  // The index wraps both ways: with n = 3, i = 4 gives 1, and i = -1 leaves remainder -1, raised
  // to 2, the last surface.
  int k = i % l->n;
  if (k < 0) k += l->n;
  const AG_SRFS *x = l->srfs0;
  for (; k > 0 && x; k--) x = x->next;
  return x ? x->srf : nullptr;
}

static int srfl_count(AG_OB *ob) { return Srfl(ob)->n; }

static long srfl_mem_size(AG_OB *ob) {
  const AG_SRFS_LIST *l = Srfl(ob);
  long bytes = (long)sizeof(AG_SRFS_LIST);
  const AG_SRFS *x = l->srfs0;
  for (int i = 0; i < l->n && x; i++, x = x->next)
    bytes += (long)sizeof(void *) + ag_ob_size(x->srf);
  return bytes;
}

/* Applies fn to every surface: 0, or -1 when any call failed. */
template <typename F>
static int each_srf(AG_OB *ob, F fn) {
  // A failure does not stop the walk: later surfaces still get fn, so after -1 from a transform
  // some members may have moved and others not.
  const AG_SRFS_LIST *l = Srfl(ob);
  int result = 0;
  const AG_SRFS *x = l->srfs0;
  for (int i = 0; i < l->n && x; i++, x = x->next)
    if (fn(x->srf) != 0) result = -1;
  return result;
}

static int srfl_visit(AG_OB *ob) {
  // each_srf takes any nonzero result as a failure, so nonnegative visit results are mapped to 0.
  return each_srf(ob, [](AG_SURFACE *s) { return ag_ob_visit(s) < 0 ? -1 : 0; });
}

// The largest dimension among the members, 0 for an empty list.
static int srfl_dim(AG_OB *ob) {
  int d = 0;
  each_srf(ob, [&](AG_SURFACE *s) {
    if (s->dim > d) d = s->dim;
    return 0;
  });
  return d;
}

// Unites the members' boxes coordinate by coordinate. Surfaces without a box or with a dimension
// out of range are passed over. The caller's arrays need room for the largest dimension met.
static int srfl_box_get(AG_OB *ob, double *min, double *max) {
  int seen = 0;
  double lo[AG_SRF_MAX_DIM], hi[AG_SRF_MAX_DIM];
  each_srf(ob, [&](AG_SURFACE *s) {
    const int d = s->dim;
    double a[AG_SRF_MAX_DIM], b[AG_SRF_MAX_DIM];
    if (d < 1 || d > AG_SRF_MAX_DIM || ag_box_get(s, a, b) != 0) return 0;
    for (int c = 0; c < d; c++) {
      // seen counts the coordinates that already hold bounds. After a 2-D surface, a 3-D one
      // widens coordinates 0 and 1 and starts coordinate 2 with its own values.
      if (c >= seen) {
        lo[c] = a[c];
        hi[c] = b[c];
      } else {
        if (a[c] < lo[c]) lo[c] = a[c];
        if (b[c] > hi[c]) hi[c] = b[c];
      }
    }
    if (d > seen) seen = d;
    return 0;
  });
  if (seen == 0) {
    // With no box found, min above max in the first coordinate marks the result empty; the other
    // coordinates are not written.
    if (min) min[0] = 1.0;
    if (max) max[0] = -1.0;
    return -1;
  }
  if (min) ag_v_copy(lo, min, seen);
  if (max) ag_v_copy(hi, max, seen);
  return 0;
}

// The list keeps no box of its own, so the update and set slots refuse and box_of gives null;
// srfl_box_get is the way to its extent.
static int srfl_minus_one(AG_OB *ob) {
  (void)ob;
  return -1;
}
static int srfl_box_set(AG_OB *ob, const double *min, const double *max) {
  (void)ob, (void)min, (void)max;
  return -1;
}
static AG_MMBOX *srfl_box_of(AG_OB *ob) {
  (void)ob;
  return nullptr;
}

static int srfl_mirror(AG_OB *ob, const double *p, const double *n) {
  return each_srf(ob, [&](AG_SURFACE *s) { return ag_mirror(s, p, n); });
}
static int srfl_scale(AG_OB *ob, const double *c, double f) {
  return each_srf(ob, [&](AG_SURFACE *s) { return ag_scale(s, c, f); });
}
static int srfl_matrix(AG_OB *ob, double **M) {
  return each_srf(ob, [&](AG_SURFACE *s) { return ag_transform(s, M); });
}
static int srfl_translate(AG_OB *ob, const double *T) {
  return each_srf(ob, [&](AG_SURFACE *s) { return ag_translate(s, T); });
}

// Slots not assigned here stay zero from the initialiser.
static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_SRFS_LIST";
  r.size = sizeof(AG_SRFS_LIST);
  r.messages = &kMessages;
  r.ob.check = srfl_check;
  r.ob.compare = srfl_compare;
  r.ob.copy = srfl_copy;
  r.ob.new_ob = srfl_new;
  r.ob.delete_ob = srfl_delete;
  r.ob.print = srfl_print;
  r.ob.read = srfl_read;
  r.ob.write = srfl_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = srfl_sub;
  r.ob.count_sub = srfl_count;
  r.ob.mem_size = srfl_mem_size;
  r.ob.visit = srfl_visit;
  r.gob.box_of = srfl_box_of;
  r.gob.box_update = srfl_minus_one;
  r.gob.box_get = srfl_box_get;
  r.gob.box_set = srfl_box_set;
  r.gob.dim = srfl_dim;
  r.gob.mirror = srfl_mirror;
  r.gob.scale = srfl_scale;
  r.gob.matrix = srfl_matrix;
  r.gob.translate = srfl_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

// The table keeps a pointer to the static record, not a copy, so later changes to s_record show
// through it.
void ag_reg_srfs_list(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_SRFS_LIST] = &s_record;
}
