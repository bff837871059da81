/* ag_o_list.cpp: the AG_LIST class (id 6), the kernel's general result
 * container: a ring of links that each hold an object the list owns or
 * only borrows.  Transforms take ownership of moved copies so that a
 * borrowed object is never changed through the list. */
#include "ag/ag.h"

static const char *const kCheckMessages[] = {
    "0: 12 (number of valid AG_LIST ag_check() messages)",
    "1: The AG_LIST object class record is corrupt.",
    "2: List has length < 0",
    "3: List has length == 0 and ->link0 is not NULL",
    "4: List has length == 0 and ->link is not NULL",
    "5: List has length > 0 and ->link0 is NULL",
    "6: List contains a bad object",
    "7: A link has NULL ->next",
    "8: A link has NULL ->prev",
    "9: link->next->prev != link",
    "10: link->prev->next != link",
    "11: list->length != number of links",
    "12: list->link not in loop beginning with list->link0",
};
static const char *const kCompareMessages[] = {
    "0: 2 (number of valid AG_LIST ag_compare() messages)",
    "1: Lists have different lengths",
    "2: Lists have different objects",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

static AG_LIST *List(AG_OB *ob) { return static_cast<AG_LIST *>(ob); }

/* ------------------------------------------------------------------------
 * List operations
 * ------------------------------------------------------------------------ */

int ag_list_add(AG_LIST *list, AG_OB *ob, int flag) {
  if (!list) return 0;
  AG_LINK *link = (AG_LINK *)ag_mem_alloc(sizeof(AG_LINK));
  if (!link) return -1;
  link->ob = ob;
  link->flag = flag & 1;
  const int d = ag_dim(ob);
  if (d > list->dim) list->dim = d;
  if (!list->link0) {
    link->next = link->prev = link;
    list->link0 = list->link = link;
  } else {
    if (!list->link) list->link = list->link0->prev;
    AG_LINK *after = list->link;
    link->prev = after;
    link->next = after->next;
    after->next->prev = link;
    after->next = link;
    list->link = link;
  }
  list->length++;
  return 0;
}

int ag_list_remove(AG_LIST *list) {
  AG_LINK *link = list->link;
  if (list->length <= 0 || !link) return list->length <= 0 && !link ? 0 : -1;
  int result = 0;
  if (link->flag && link->ob && ag_ob_delete(&link->ob) != 0) result = -1;
  list->link = link->next;
  if (link == list->link0) list->link0 = link->next;
  link->prev->next = link->next;
  link->next->prev = link->prev;
  ag_mem_free(&link);
  if (--list->length == 0) list->link0 = list->link = nullptr;
  return result;
}

AG_OB *ag_list_pop(AG_LIST *list) {
  if (!list || list->length < 1 || !list->link) return nullptr;
  AG_OB *ob = list->link->ob;
  list->link = list->link->next;
  return ob;
}

/* ------------------------------------------------------------------------
 * Object slots
 * ------------------------------------------------------------------------ */

static int list_check(AG_OB *ob) {
  const AG_LIST *list = List(ob);
  if (ag_class_verify(list->rec, AG_ID_GOB, "AG_LIST", sizeof(AG_LIST))) return 1;
  if (list->length < 0) return 2;
  if (list->length == 0) {
    if (list->link0) return 3;
    if (list->link) return 4;
    return 0;
  }
  if (!list->link0) return 5;
  int count = 0, cursor_met = !list->link;
  const AG_LINK *link = list->link0;
  do {
    count++;
    if (link == list->link) cursor_met = 1;
    if (link->ob && ag_check(link->ob) != 0) return 6;
    if (!link->next) return 7;
    if (!link->prev) return 8;
    if (link->next->prev != link) return 9;
    if (link->prev->next != link) return 10;
    link = link->next;
  } while (link != list->link0 && count <= list->length);
  if (count != list->length || link != list->link0) return 11;
  if (!cursor_met) return 12;
  return 0;
}

static int list_compare(AG_OB *oa, AG_OB *ob) {
  const AG_LIST *a = List(oa), *b = List(ob);
  if (a->length != b->length) return 1;
  const AG_LINK *x = a->link0, *y = b->link0;
  for (int i = 0; i < a->length && x && y; i++, x = x->next, y = y->next)
    if (ag_compare(x->ob, y->ob) != 0) return 2;
  return 0;
}

static AG_OB *list_new(void) {
  AG_LIST *list = (AG_LIST *)ag_mem_zalloc(sizeof(AG_LIST));
  if (list) list->rec = AG_ID_LIST;
  return list;
}

static int list_delete(AG_OB **ob) {
  AG_LIST *list = List(*ob);
  list->link = list->link0;
  const int length = list->length;
  for (int i = 0; i < length; i++) ag_list_remove(list);
  const int result = list->length == 0 ? 0 : -1;
  ag_db_mmbox(&list->box, list->dim);
  list->rec = 0;
  ag_mem_free(&list);
  *ob = nullptr;
  return result;
}

static AG_OB *list_copy(AG_OB *ob) {
  const AG_LIST *list = List(ob);
  AG_LIST *copy = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  if (!copy) return nullptr;
  const AG_LINK *link = list->link0;
  for (int i = 0; i < list->length && link; i++, link = link->next) {
    AG_OB *member = link->ob ? ag_ob_copy(link->ob) : nullptr;
    if ((link->ob && !member) || ag_list_add(copy, member, 1) != 0) {
      ag_ob_delete(&member);
      ag_ob_delete_as(&copy);
      return nullptr;
    }
  }
  return copy;
}

static int list_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_LIST *list = List(ob);
  ag_print_fmt("The list has %d links and dimension %d.\n", list->length, list->dim);
  if (level == 1) return 0;
  int result = 0;
  const AG_LINK *link = list->link0;
  for (int i = 0; i < list->length && link; i++, link = link->next)
    if (link->ob && ag_ob_print(link->ob, level - 1) != 0) result = -1;
  return result;
}

static int list_write(AG_OB *ob, void *stream) {
  const AG_LIST *list = List(ob);
  if (list->length < 0 || ag_write_int(list->length, stream) != 0) return -1;
  const AG_LINK *link = list->link0;
  for (int i = 0; i < list->length; i++, link = link->next)
    if (!link || !link->ob || ag_ob_write(link->ob, stream) != 0) return -1;
  return 0;
}

static int list_read(void *stream, AG_OB *ob) {
  AG_LIST *list = List(ob);
  int length = 0;
  if (ag_read_int(&length, stream) != 0 || length < 0) return -1;
  for (int i = 0; i < length; i++) {
    AG_OB *member = ag_ob_read(stream);
    if (!member) return -1;
    if (ag_list_add(list, member, 1) != 0) {
      ag_ob_delete(&member);
      return -1;
    }
  }
  return 0;
}

/* The link i places from link0, i reduced modulo the length. */
static AG_LINK *link_at(const AG_LIST *list, int i) {
  if (list->length < 1 || !list->link0) return nullptr;
  i %= list->length;
  if (i < 0) i += list->length;
  AG_LINK *link = list->link0;
  for (int k = 0; k < i && link; k++) link = link->next;
  return link;
}

static AG_OB *list_sub(AG_OB *ob, int i) {
  const AG_LINK *link = link_at(List(ob), i);
  return link ? link->ob : nullptr;
}

static int list_count(AG_OB *ob) { return List(ob)->length; }

static long list_size(AG_OB *ob) {
  const AG_LIST *list = List(ob);
  long bytes = (long)sizeof(AG_LIST);
  const AG_LINK *link = list->link0;
  for (int i = 0; i < list->length && link; i++, link = link->next)
    bytes += (long)sizeof(AG_LINK) + ag_ob_size(link->ob);
  return bytes;
}

static int list_visit(AG_OB *ob) {
  const AG_LIST *list = List(ob);
  int result = 0;
  const AG_LINK *link = list->link0;
  for (int i = 0; i < list->length && link; i++, link = link->next)
    if (ag_ob_visit(link->ob) != 0) result = -1;
  return result;
}

/* ------------------------------------------------------------------------
 * Geometric slots
 * ------------------------------------------------------------------------ */

static int list_dim(AG_OB *ob) { return ag_dim(list_sub(ob, 0)); }

static AG_MMBOX *list_box(AG_OB *ob) {
  AG_LIST *list = List(ob);
  const int d = list_dim(ob);
  if (d < 1) return nullptr;
  if (list->box && list->box->max[0] >= list->box->min[0]) return list->box;
  // The box holds the list's largest dimension, which bounds every
  // member's.
  if (d > list->dim) {
    ag_db_mmbox(&list->box, list->dim);
    list->dim = d;
  }
  if (!list->box && !(list->box = ag_bld_mmbox(list->dim))) return nullptr;
  int contributed = 0;
  const AG_LINK *link = list->link0;
  for (int i = 0; i < list->length && link; i++, link = link->next) {
    const int dm = ag_dim(link->ob);
    const AG_MMBOX *member = dm >= 1 ? ag_box(link->ob) : nullptr;
    if (!member) continue;
    const int n = dm < d ? dm : d;
    if (!contributed) {
      ag_box_copy(member, list->box, n);
    } else {
      ag_box_union(list->box, member, list->box, n);
    }
    contributed = 1;
  }
  if (!contributed) {
    ag_box_empty(list->box);
    return nullptr;
  }
  return list->box;
}

static int list_box_update(AG_OB *ob) {
  ag_box_empty(List(ob)->box);
  list_box(ob);
  return 0;
}

static int list_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = list_box(ob);
  if (!box) return -1;
  const int d = list_dim(ob);
  if (min) ag_v_copy(box->min, min, d);
  if (max) ag_v_copy(box->max, max, d);
  return 0;
}

static int list_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_LIST *list = List(ob);
  const int d = list_dim(ob);
  if (d < 1) return -1;
  if (d > list->dim) {
    ag_db_mmbox(&list->box, list->dim);
    list->dim = d;
  }
  if (!list->box && !(list->box = ag_bld_mmbox(list->dim))) return -1;
  if (min) ag_v_copy(min, list->box->min, d);
  if (max) ag_v_copy(max, list->box->max, d);
  return 0;
}

/* Replaces every borrowed member by an owned copy, so that a transform
 * changes nothing outside the list; -1 when a copy fails (that member
 * stays borrowed). */
static int own_members(AG_LIST *list) {
  int result = 0;
  AG_LINK *link = list->link0;
  for (int i = 0; i < list->length && link; i++, link = link->next) {
    if (link->flag || !link->ob) continue;
    AG_OB *copy = ag_ob_copy(link->ob);
    if (!copy) {
      result = -1;
      continue;
    }
    link->ob = copy;
    link->flag = 1;
  }
  return result;
}

/* Applies op to every owned member; -1 when any member (or copy) failed. */
template <typename Op>
static int transform_members(AG_OB *ob, Op op) {
  AG_LIST *list = List(ob);
  int result = own_members(list);
  AG_LINK *link = list->link0;
  for (int i = 0; i < list->length && link; i++, link = link->next) {
    if (!link->flag || !link->ob) continue;
    if (op(link->ob) != 0) result = -1;
  }
  ag_box_empty(list->box);
  return result;
}

static int list_mirror(AG_OB *ob, const double *point, const double *normal) {
  return transform_members(ob, [&](AG_OB *m) { return ag_mirror(m, point, normal); });
}

static int list_scale(AG_OB *ob, const double *centre, double factor) {
  return transform_members(ob, [&](AG_OB *m) { return ag_scale(m, centre, factor); });
}

static int list_matrix(AG_OB *ob, double **rows) {
  return transform_members(ob, [&](AG_OB *m) { return ag_transform(m, rows); });
}

static int list_translate(AG_OB *ob, const double *vector) {
  return transform_members(ob, [&](AG_OB *m) { return ag_translate(m, vector); });
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_LIST";
  r.size = sizeof(AG_LIST);
  r.messages = &kMessages;
  r.ob.check = list_check;
  r.ob.compare = list_compare;
  r.ob.copy = list_copy;
  r.ob.new_ob = list_new;
  r.ob.delete_ob = list_delete;
  r.ob.print = list_print;
  r.ob.read = list_read;
  r.ob.write = list_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = list_sub;
  r.ob.count_sub = list_count;
  r.ob.mem_size = list_size;
  r.ob.visit = list_visit;
  r.gob.box_of = list_box;
  r.gob.box_update = list_box_update;
  r.gob.box_get = list_box_get;
  r.gob.box_set = list_box_set;
  r.gob.dim = list_dim;
  r.gob.mirror = list_mirror;
  r.gob.scale = list_scale;
  r.gob.matrix = list_matrix;
  r.gob.translate = list_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_list(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_LIST] = &s_record;
}
