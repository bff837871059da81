/* ag_o_base.h: the slot functions of the five base classes and the maker
 * of their class records (internal to the kernel).  A base object is the
 * object header alone; its slots are the defaults of each level. */
#ifndef AG_O_BASE_H
#define AG_O_BASE_H

#include "ag/ag.h"

/* Object group. */
int ag_base_compare(AG_OB *a, AG_OB *b);
AG_OB *ag_base_copy(AG_OB *ob);
AG_OB *ag_base_new(int id);
int ag_base_delete(AG_OB **ob);
int ag_base_print(AG_OB *ob, int level);
int ag_base_read(void *stream, AG_OB *ob);
int ag_base_write(AG_OB *ob, void *stream);
long ag_base_mem_size(AG_OB *ob);

/* Geometric group: null or 0. */
AG_MMBOX *ag_base_box_of(AG_OB *ob);
int ag_base_box_get(AG_OB *ob, double *min, double *max);
int ag_base_box_set(AG_OB *ob, const double *min, const double *max);
int ag_base_mirror(AG_OB *ob, const double *point, const double *normal);
int ag_base_scale(AG_OB *ob, const double *centre, double factor);
int ag_base_matrix(AG_OB *ob, double **rows);
int ag_base_translate(AG_OB *ob, const double *vector);

/* Parametric group: -1. */
int ag_base_pt_param(AG_OB *ob, const double *point, double *params);
int ag_base_domain(AG_OB *ob, double *domain);
int ag_base_pt_on(AG_OB *ob, const double *point, double tol, double *params);

/* The record of base class level (1 AG_OB to 5 AG_POB2) with the slots of
 * its level; parent is set at registration. */
constexpr AG_CLASS_RECORD ag_base_record(int level, const char *name,
                                         const AG_MESSAGES *messages,
                                         AG_OB *(*new_ob)(void),
                                         int (*check)(AG_OB *ob)) {
  AG_CLASS_RECORD r = {};
  r.name = name;
  r.size = sizeof(AG_OB);
  r.messages = messages;
  r.ob.check = check;
  r.ob.compare = ag_base_compare;
  r.ob.copy = ag_base_copy;
  r.ob.new_ob = new_ob;
  r.ob.delete_ob = ag_base_delete;
  r.ob.print = ag_base_print;
  r.ob.read = ag_base_read;
  r.ob.write = ag_base_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = ag_slot_zero;
  r.ob.mem_size = ag_base_mem_size;
  r.ob.visit = ag_slot_zero;
  if (level < AG_ID_GOB) return r;
  r.gob.box_of = ag_base_box_of;
  r.gob.box_update = ag_slot_zero;
  r.gob.box_get = ag_base_box_get;
  r.gob.box_set = ag_base_box_set;
  r.gob.dim = ag_slot_zero;
  r.gob.mirror = ag_base_mirror;
  r.gob.scale = ag_base_scale;
  r.gob.matrix = ag_base_matrix;
  r.gob.translate = ag_base_translate;
  if (level < AG_ID_POB) return r;
  r.pob.pt_param = ag_base_pt_param;
  r.pob.domain = ag_base_domain;
  r.pob.nparam = level - AG_ID_POB;  // 0, 1 or 2
  r.pob.pt_on = ag_base_pt_on;
  return r;
}

#endif
