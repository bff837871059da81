/* ag_o_cpl_l.cpp: the AG_CPL_LIST class (id 9), a chain of AG_CP_LISTs
 * linked through their own next and prev, owned by the list, with a box
 * of three coordinates whatever the members' dimensions. */
#include "ag_o_pt.h"

// Implements a list object whose members are point lists chained through their own links, and
// fills the class record through which the generic ag_ calls reach it. The first pointer, last
// pointer and count change together in ag_cpl_append, which copying and reading also use to build
// a list. The box is a cache: a change of members or a general transform marks it empty, and
// lists_box rebuilds it from the members when it is next asked for. ag_reg_cpl_list must have put
// the record in the class table before the generic calls can find these functions.
static const char *const kCheckMessages[] = {
    "0: 9 (number of valid AG_CPL_LIST ag_check() messages)",
    "1: The AG_CPL_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->cpl1 != NULL",
    "4: ->n == 0 but ->cpln != NULL",
    "5: fewer than ->n AG_CP_LISTs in list",
    "6: there is a bad AG_CPOINT in the list",
    "7: ->cpl1->prev != NULL",
    "8: ->cpln->next != NULL",
    "9: the n-th AG_CP_LIST != ->cpln",
};
// The number in front of a text is the code lists_compare returns, so texts and codes must change
// together.
static const char *const kCompareMessages[] = {
    "0: 4 (number of valid AG_CPL_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_CP_LISTS the AG_CPL_LISTs",
    "3: The first list has fewer than ->n AG_CP_LISTs",
    "4: The second list has fewer than ->n AG_CP_LISTs",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* The box of a list of point lists always has this many coordinates. */
#define AG_CPL_LIST_BOX_DIM 3

static AG_CPL_LIST *Lists(AG_OB *ob) { return static_cast<AG_CPL_LIST *>(ob); }

// Takes over the member: lists_delete will release it. Its old links are overwritten, so it must
// not still be in another chain. A null argument changes nothing.
void ag_cpl_append(AG_CPL_LIST *lists, AG_CP_LIST *list) {
  if (!lists || !list) return;
  if (!lists->cpl1) {
    lists->cpl1 = lists->cpln = list;
    list->prev = list->next = nullptr;
  } else {
    // The old last member must be linked before cpln moves on, since cpln is the way to reach it.
    lists->cpln->next = list;
    list->next = nullptr;
    list->prev = lists->cpln;
    lists->cpln = list;
  }
  lists->n++;
  // Goes through the class record to lists_box_update, so a box computed without the new member is
  // not handed out again.
  ag_box_update(lists);
}

static int lists_check(AG_OB *ob) {
  const AG_CPL_LIST *l = Lists(ob);
  if (ag_class_verify(l->rec, AG_ID_GOB, "AG_CPL_LIST", sizeof(AG_CPL_LIST))) return 1;
  if (l->n < 0) return 2;
  if (l->n == 0) {
    if (l->cpl1) return 3;
    if (l->cpln) return 4;
    return 0;
  }
  const AG_CP_LIST *x = l->cpl1, *last = nullptr;
  // The walk is bounded by n rather than by a null link, so a chain closed into a ring still ends
  // and is then reported as 7 or 8.
  for (int i = 0; i < l->n; i++, x = x->next) {
    if (!x) return 5;
    if (ag_check(const_cast<AG_CP_LIST *>(x)) != 0) return 6;
    last = x;
  }
  // Here n is at least 1 and the walk met no null, so cpl1 and last can both be followed.
  if (l->cpl1->prev) return 7;
  if (last->next) return 8;
  if (last != l->cpln) return 9;
  return 0;
}

static int lists_compare(AG_OB *oa, AG_OB *ob) {
  const AG_CPL_LIST *a = Lists(oa), *b = Lists(ob);
  if (a->n != b->n) return 1;
  AG_CP_LIST *x = a->cpl1, *y = b->cpl1;
  // Members are compared by position: the same point lists in another order count as different.
  for (int i = 0; i < a->n; i++, x = x->next, y = y->next) {
    if (!x) return 3;
    if (!y) return 4;
    if (ag_compare(x, y) != 0) return 2;
  }
  return 0;
}

static AG_OB *lists_new(void) {
  AG_CPL_LIST *l = (AG_CPL_LIST *)ag_mem_zalloc(sizeof(AG_CPL_LIST));
  if (l) l->rec = AG_ID_CPL_LIST;
  return l;
}

static int lists_delete(AG_OB **ob) {
  AG_CPL_LIST *l = Lists(*ob);
  ag_db_mmbox(&l->box, AG_CPL_LIST_BOX_DIM);
  // If the chain is a ring, the first member's prev is the last one. Cutting that link gives the
  // loop below a null to stop at.
  if (l->cpl1 && l->cpl1->prev) l->cpl1->prev->next = nullptr;
  for (AG_CP_LIST *x = l->cpl1; x;) {
    // The successor is saved first because the member is gone after the delete. Its links are
    // cleared so that it is released as a lone object.
    AG_CP_LIST *next = x->next;
    x->next = x->prev = nullptr;
    ag_ob_delete_as(&x);
    x = next;
  }
  ag_mem_free(&l);
  *ob = nullptr;
  return 0;
}

static AG_OB *lists_copy(AG_OB *ob) {
  const AG_CPL_LIST *l = Lists(ob);
  AG_CPL_LIST *copy = static_cast<AG_CPL_LIST *>(ag_ob_new(AG_ID_CPL_LIST));
  if (!copy) return nullptr;
  AG_CP_LIST *x = l->cpl1;
  // The box is not copied; the copy works out its own when asked.
  for (int i = 0; i < l->n && x; i++, x = x->next) {
    AG_CP_LIST *member = static_cast<AG_CP_LIST *>(ag_ob_copy(x));
    if (!member) {
      // Releases the partial copy together with the members already appended to it.
      ag_ob_delete_as(&copy);
      return nullptr;
    }
    ag_cpl_append(copy, member);
  }
  return copy;
}

static int lists_print(AG_OB *ob, int level) {
  // Level 1 stops after the header and box. Higher levels pass level - 2 to the members, so level
  // 2 gives just their class lines.
  if (level == 0) return 0;
  const AG_CPL_LIST *l = Lists(ob);
  ag_print_fmt("cpoint list list pointer: " AG_ADDR_FMT "\n", ag_addr(l));
  ag_print_fmt("->n                %d\n", l->n);
  ag_print_fmt("->cpl1             " AG_ADDR_FMT "\n", ag_addr(l->cpl1));
  ag_print_fmt("->cpln             " AG_ADDR_FMT "\n", ag_addr(l->cpln));
  ag_box_print(l->box, AG_CPL_LIST_BOX_DIM);
  if (level == 1) return 0;
  int result = 0;
  AG_CP_LIST *x = l->cpl1;
  for (int i = 0; i < l->n && x; i++, x = x->next)
    if (ag_ob_print(x, level - 2) != 0) result = -1;
  return result;
}

// A 1 precedes each member and a 0 ends the chain, so no count is stored: two members give 1,
// member, 1, member, 0, box. lists_read depends on this order.
static int lists_write(AG_OB *ob, void *stream) {
  const AG_CPL_LIST *l = Lists(ob);
  AG_CP_LIST *x = l->cpl1;
  for (int i = 0; i < l->n && x; i++, x = x->next)
    if (ag_write_int(1, stream) != 0 || ag_ob_write(x, stream) != 0) return -1;
  if (ag_write_int(0, stream) != 0) return -1;
  return ag_box_write(l->box, AG_CPL_LIST_BOX_DIM, stream);
}

static int lists_read(void *stream, AG_OB *ob) {
  AG_CPL_LIST *l = Lists(ob);
  for (;;) {
    int flag = 0;
    if (ag_read_int(&flag, stream) != 0) return -1;
    if (flag == 0) break;
    if (flag != 1) return -1;
    AG_OB *member = ag_ob_read(stream);
    // Members appended so far stay in the list; ag_ob_read deletes the whole object when this
    // function fails.
    if (!member) return -1;
    // The members are point lists: any other object is refused.
    if (member->rec != AG_ID_CP_LIST) {
      ag_ob_delete(&member);
      return -1;
    }
    ag_cpl_append(l, static_cast<AG_CP_LIST *>(member));
  }
  // ag_box_read_dim overwrites the pointer, so a box already held has to be released first.
  ag_db_mmbox(&l->box, AG_CPL_LIST_BOX_DIM);
  return ag_box_read_dim(stream, AG_CPL_LIST_BOX_DIM, &l->box);
}

static AG_OB *lists_sub(AG_OB *ob, int i) {
  const AG_CPL_LIST *l = Lists(ob);
  if (l->n < 1) return nullptr;
  // The index wraps both ways: with n = 3, 4 gives member 1, and -1 leaves -1, then becomes 2, the
  // last member.
  i %= l->n;
  if (i < 0) i += l->n;
  AG_CP_LIST *x = l->cpl1;
  for (int k = 0; k < i && x; k++) x = x->next;
  return x;
}

static int lists_count(AG_OB *ob) { return Lists(ob)->n; }

static long lists_size(AG_OB *ob) {
  const AG_CPL_LIST *l = Lists(ob);
  long bytes = (long)sizeof(AG_CPL_LIST) + ag_box_bytes(l->box, AG_CPL_LIST_BOX_DIM);
  AG_CP_LIST *x = l->cpl1;
  for (int i = 0; i < l->n && x; i++, x = x->next) bytes += ag_ob_size(x);
  return bytes;
}

/* Applies op to every member; -1 when any call failed. */
template <typename Op>
static int each_member(AG_OB *ob, Op op) {
  const AG_CPL_LIST *l = Lists(ob);
  int result = 0;
  AG_CP_LIST *x = l->cpl1;
  // A failure does not stop the walk, and members already changed stay changed. The link is read
  // after op, so op must not unlink or delete the member.
  for (int i = 0; i < l->n && x; i++, x = x->next)
    if (op(x) != 0) result = -1;
  return result;
}

static int lists_visit(AG_OB *ob) {
  return each_member(ob, [](AG_OB *m) { return ag_ob_visit(m); });
}

static AG_MMBOX *lists_box(AG_OB *ob) {
  AG_CPL_LIST *l = Lists(ob);
  if (!l->cpl1) return nullptr;
  // A box whose first maximum is below its first minimum counts as empty and is computed again.
  if (l->box && l->box->max[0] >= l->box->min[0]) return l->box;
  if (!l->box && !(l->box = ag_bld_mmbox(AG_CPL_LIST_BOX_DIM))) return nullptr;
  int contributed = 0;
  each_member(ob, [&](AG_OB *m) {
    const int dm = ag_dim(m);
    const AG_MMBOX *box = dm >= 1 ? ag_box(m) : nullptr;
    if (!box) return 0;
    // A planar member fills just the first two coordinates; coordinates past the third are
    // dropped.
    const int n = dm < AG_CPL_LIST_BOX_DIM ? dm : AG_CPL_LIST_BOX_DIM;
    // The first box found is copied and later ones are merged into it, so the old contents do not
    // widen those coordinates.
    if (contributed)
      ag_box_union(l->box, box, l->box, n);
    else
      ag_box_copy(box, l->box, n);
    contributed = 1;
    return 0;
  });
  return contributed ? l->box : nullptr;
}

static int lists_box_update(AG_OB *ob) {
  ag_box_empty(Lists(ob)->box);
  return 0;
}

static int lists_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = lists_box(ob);
  if (!box) return -1;
  if (min) ag_v_copy(box->min, min, AG_CPL_LIST_BOX_DIM);
  if (max) ag_v_copy(box->max, max, AG_CPL_LIST_BOX_DIM);
  return 0;
}

static int lists_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_CPL_LIST *l = Lists(ob);
  // The given corners are stored without looking at the members, and last until the next box
  // update. A null corner keeps its present value.
  if (!l->box && !(l->box = ag_bld_mmbox(AG_CPL_LIST_BOX_DIM))) return -1;
  if (min) ag_v_copy(min, l->box->min, AG_CPL_LIST_BOX_DIM);
  if (max) ag_v_copy(max, l->box->max, AG_CPL_LIST_BOX_DIM);
  return 0;
}

static int lists_dim(AG_OB *ob) {
  // The largest member dimension, 0 for an empty list; ag_scale, ag_mirror and the other
  // transforms therefore refuse an empty list with -1.
  int d = 0;
  each_member(ob, [&](AG_OB *m) {
    if (ag_dim(m) > d) d = ag_dim(m);
    return 0;
  });
  return d;
}

static int lists_mirror(AG_OB *ob, const double *point, const double *normal) {
  const int r = each_member(ob, [&](AG_OB *m) { return ag_mirror(m, point, normal); });
  // A mirrored box need not line up with the axes, so the box is computed again from the members.
  ag_box_update(ob);
  return r;
}

static int lists_scale(AG_OB *ob, const double *centre, double factor) {
  int r = each_member(ob, [&](AG_OB *m) { return ag_scale(m, centre, factor); });
  AG_MMBOX *box = Lists(ob)->box;
  // Scaling keeps the box sides along the axes, so the cached box is scaled in place instead of
  // being rebuilt.
  if (box && ag_box_scale(box, centre, factor, AG_CPL_LIST_BOX_DIM) != 0) r = -1;
  return r;
}

static int lists_matrix(AG_OB *ob, double **rows) {
  const int r = each_member(ob, [&](AG_OB *m) { return ag_transform(m, rows); });
  ag_box_update(ob);
  return r;
}

static int lists_translate(AG_OB *ob, const double *vector) {
  int r = each_member(ob, [&](AG_OB *m) { return ag_translate(m, vector); });
  AG_MMBOX *box = Lists(ob)->box;
  if (box && ag_box_translate(box, vector, AG_CPL_LIST_BOX_DIM) != 0) r = -1;
  return r;
}

static constexpr AG_CLASS_RECORD make_record() {
  // Slots not set below stay null, which dispatchers such as ag_box test before calling.
  AG_CLASS_RECORD r = {};
  r.name = "AG_CPL_LIST";
  r.size = sizeof(AG_CPL_LIST);
  r.messages = &kMessages;
  r.ob.check = lists_check;
  r.ob.compare = lists_compare;
  r.ob.copy = lists_copy;
  r.ob.new_ob = lists_new;
  r.ob.delete_ob = lists_delete;
  r.ob.print = lists_print;
  r.ob.read = lists_read;
  r.ob.write = lists_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = lists_sub;
  r.ob.count_sub = lists_count;
  r.ob.mem_size = lists_size;
  r.ob.visit = lists_visit;
  r.gob.box_of = lists_box;
  r.gob.box_update = lists_box_update;
  r.gob.box_get = lists_box_get;
  r.gob.box_set = lists_box_set;
  r.gob.dim = lists_dim;
  r.gob.mirror = lists_mirror;
  r.gob.scale = lists_scale;
  r.gob.matrix = lists_matrix;
  r.gob.translate = lists_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_cpl_list(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_CPL_LIST] = &s_record;
}
