/* ag_o_ob_fn.cpp: generic operations of the object level: check, compare,
 * copy, new, delete, ring and sub-object access, memory size and visit.
 * Each dispatches through the object's class record and turns a missing
 * object, class or slot into its own failure result. */
#include "ag_o_fn.h"

int ag_check(AG_OB *ob) {
  if (!ob) return -1;
  if (ob->rec == 0) return -2;
  const AG_CLASS_RECORD *rec = ag_class(ob->rec);
  if (!rec || ag_class_id(rec->name) != ob->rec) return -3;
  if (!rec->ob.check) return -4;
  return rec->ob.check(ob);
}

int ag_compare(AG_OB *a, AG_OB *b) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return -2;
  const AG_CLASS_RECORD *rec = ag_class(a->rec);
  if (!rec || !rec->ob.compare) return -3;
  if (a->rec != b->rec) return -4;
  const int r = rec->ob.compare(a, b);
  return r > 0 ? r + AG_COMPARE_OFFSET : r;
}

AG_OB *ag_ob_copy(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.copy ? rec->ob.copy(ob) : nullptr;
}

AG_OB *ag_ob_new(int id) {
  const AG_CLASS_RECORD *rec = ag_class(id);
  if (!rec || !rec->ob.new_ob) return nullptr;
  AG_OB *ob = rec->ob.new_ob();
  if (ob) ob->mbk_hanger = nullptr;
  return ob;
}

int ag_ob_delete(AG_OB **ob) {
  if (!ob || !*ob) return 0;
  const AG_CLASS_RECORD *rec = ag_class((*ob)->rec);
  // Only the class knows how its record was allocated and what hangs from
  // it: without it nothing can be freed, and the record stays with the
  // caller's pointer.  Reported as a failed delete, so that the deletes of
  // rings and owners that contain it say so too, instead of answering
  // success for a record nothing can reach any more.
  if (!rec || !rec->ob.delete_ob) return -1;
  (*ob)->mbk_hanger = nullptr;
  return rec->ob.delete_ob(ob);
}

int ag_ob_delete_w(AG_OB **ob) { return ag_ob_delete(ob); }

AG_OB *ag_ob_next(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.next ? rec->ob.next(ob) : nullptr;
}

AG_OB *ag_ob_prev(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.prev ? rec->ob.prev(ob) : nullptr;
}

AG_OB *ag_ob_owner(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.owner_of ? rec->ob.owner_of(ob) : nullptr;
}

int ag_ob_count(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.count_sub ? rec->ob.count_sub(ob) : 0;
}

AG_OB *ag_ob_get(AG_OB *ob, int i) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.sub_ob ? rec->ob.sub_ob(ob, i) : nullptr;
}

long ag_ob_size(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.mem_size ? rec->ob.mem_size(ob) : 0;
}

int ag_ob_visit(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_OB);
  return rec && rec->ob.visit ? rec->ob.visit(ob) : 0;
}
