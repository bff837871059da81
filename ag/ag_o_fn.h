/* ag_o_fn.h: what the generic dispatchers share (internal to the kernel):
 * the class record of an object at a required level. */
#ifndef AG_O_FN_H
#define AG_O_FN_H

#include "ag/ag.h"

/* The registered record of ob's class when the class is-a level; null for
 * a null object, an unregistered class or a class below that level.  The
 * walk is ag_is_a's, step for step (the same bound on corrupted parent
 * cycles), kept here so that every dispatch of evaluation and traversal
 * does it without a call. */
inline const AG_CLASS_RECORD *ag_ob_class_at(const AG_OB *ob, int level) {
  if (!ob || level == 0) return nullptr;
  int id = ob->rec;
  if (id <= 0 || id >= AG_CLASS_TABLE_SIZE) return nullptr;
  AG_CLASS_RECORD *const own = ag_class_table[id];
  for (int steps = 0; id != 0 && steps < AG_CLASS_TABLE_SIZE; steps++) {
    if (id == level) return own;
    if (id <= 0 || id >= AG_CLASS_TABLE_SIZE) return nullptr;
    const AG_CLASS_RECORD *rec = ag_class_table[id];
    if (!rec) return nullptr;
    id = rec->parent;
  }
  return nullptr;
}

#endif
