/* ag_o_fn.h: what the generic dispatchers share (internal to the kernel):
 * the class record of an object at a required level. */
#ifndef AG_O_FN_H
#define AG_O_FN_H

#include "ag/ag.h"

/* The registered record of ob's class when the class is-a level; null for
 * a null object, an unregistered class or a class below that level. */
inline const AG_CLASS_RECORD *ag_ob_class_at(const AG_OB *ob, int level) {
  if (!ob || !ag_is_a(ob->rec, level)) return nullptr;
  return ag_class_table[ob->rec];
}

#endif
