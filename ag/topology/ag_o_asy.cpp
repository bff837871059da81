/* ag_o_asy.cpp: the AG_PART (id 29) and AG_ASSEMBLY (id 30) class
 * modules: a part is a ring of shells without a box of its own, an
 * assembly a ring of parts with a 3D box.  Checks, compares, copies,
 * deletes, prints, stream forms, boxes and transforms of both. */
#include "ag_o_topo.h"

// Entry 0 holds the number of messages, and each later text sits at the index that part_check
// returns for it. A new return code needs its text at the same index and a higher number in entry
// 0.
static const char *const kPartCheck[] = {
    "0: 3 (number of valid AG_PART ag_check() messages)",
    "1: The AG_PART class record is corrupt",
    "2: The AG_PART has a bad shell",
    "3: The AG_PART has a shell with shell->owner != part",
};
static const char *const kPartCompare[] = {
    "0: 2 (number of valid AG_PART ag_compare() messages)",
    "1: Parts have different numbers of shells",
    "2: Parts have different shells",
};
static const AG_MESSAGES kPartMessages = {kPartCheck, kPartCompare};

static const char *const kAsyCheck[] = {
    "0: 3 (number of valid AG_ASSEMBLY ag_check() messages)",
    "1: The AG_ASSEMBLY object class record is corrupt.",
    "2: The AG_ASSEMBLY contains a bad part.",
    "3: The AG_ASSEMBLY has a bad bounding box.",
};
static const char *const kAsyCompare[] = {
    "0: 3 (number of valid AG_ASSEMBLY ag_compare() messages)",
    "1: The AG_ASSEMBLYs have different numbers of parts",
    "2: The AG_ASSEMBLYs have different parts",
    "3: The AG_ASSEMBLYs have different bounding boxes.",
};
static const AG_MESSAGES kAsyMessages = {kAsyCheck, kAsyCompare};

/* Writes the child count and the children of a ring: 0, or -1 for a
 * broken ring or a failed write. */
template <typename T>
static int write_ring(T *head, void *stream) {
  // The ring is tested before the count goes out, so a broken ring fails with nothing of it
  // written. The count comes first because read_ring takes it as the number of children to expect.
  if (!ag_ring_closed(head) || ag_write_int(ag_ring_count(head), stream) != 0) return -1;
  return ag_ring_each(head, [stream](T *x) { return ag_ob_write(x, stream) != 0; }) ? -1 : 0;
}

/* Reads the child count (into *n) and that many children of class id,
 * each owned by owner and appended to *head one at a time: 0, or -1. */
template <typename T, typename O>
static int read_ring(void *stream, int id, O *owner, T **head, int *count) {
  // n is another name for *count, so the caller sees the number that was read even when a later
  // child fails. asy_read uses this to refuse a negative count.
  int &n = *count;
  if (ag_read_int(&n, stream) != 0) return -1;
  // A count of 0 or less, such as -2, skips the loop and still returns 0, leaving *head as it was.
  // A caller for whom that is an error has to test the count itself.
  for (int i = 0; i < n; i++) {
    AG_OB *x = ag_ob_read(stream);
    if (!x) return -1;
    // An object of another class is not yet in the ring, so deleting the owner would not reach it.
    // It has to be deleted here.
    if (x->rec != id) {
      ag_ob_delete(&x);
      return -1;
    }
    T *child = static_cast<T *>(x);
    // The child is linked in before the next one is read. If the third of five fails, the first
    // two already hang on *head and go when the owner is deleted.
    child->owner = owner;
    ag_ring_append(child, head);
  }
  return 0;
}

/* Copies every child of the ring from src into *head, each owned by owner:
 * 0, or -1 when a copy failed or the ring is broken. */
template <typename T, typename O>
static int copy_ring(T *src, O *owner, T **head) {
  // The callback returns 1 to stop at the first failed copy. Copies made up to then stay on *head,
  // so the caller has to delete the new owner, as part_copy and asy_copy do.
  if (ag_ring_each(src, [&](T *x) {
        T *c = static_cast<T *>(ag_ob_copy(x));
        if (!c) return 1;
        c->owner = owner;
        ag_ring_append(c, head);
        return 0;
      }))
    return -1;
  // A walk in which no callback failed does not prove that the links of src were sound, so the
  // ring is tested separately before the copy counts as complete.
  return ag_ring_closed(src) ? 0 : -1;
}

/* Prints every child at level - 2: 0, or -1 when one failed. */
template <typename T>
static int print_ring(T *head, int level) {
  // The callback returns 0 even after a failure, so the remaining children are still printed, and
  // the failure is only remembered in result.
  int result = 0;
  ag_ring_each(head, [&](T *x) {
    if (ag_ob_print(x, level - 2) != 0) result = -1;
    return 0;
  });
  return result;
}

template <typename T>
static long ring_size(T *head) {
  // Only the children are summed here. The struct that holds the ring adds its own size, as in
  // part_mem_size and asy_mem_size.
  long bytes = 0;
  ag_ring_each(head, [&bytes](T *x) { bytes += ag_ob_size(x); return 0; });
  return bytes;
}

/* ------------------------------------------------------------------------
 * AG_PART
 * ------------------------------------------------------------------------ */

static int part_check(AG_OB *ob) {
  AG_PART *part = Part(ob);
  if (ag_class_verify(part->rec, AG_ID_GOB, "AG_PART", sizeof(AG_PART))) return 1;
  // The first non-zero value from the callback becomes the check result and so the index into
  // kPartCheck. A shell that is bad and also has the wrong owner is reported as 2, not 3.
  return ag_ring_each(part->oshell, [part](AG_SHELL *sh) {
    if (ag_check(sh) != 0) return 2;
    return sh->owner != part ? 3 : 0;
  });
}

static int part_compare(AG_OB *oa, AG_OB *ob) {
  AG_PART *a = Part(oa), *b = Part(ob);
  // The counts are compared first so that parts of different length answer 1. Code 2 then means
  // equal counts with differing shells.
  if (ag_ring_count(a->oshell) != ag_ring_count(b->oshell)) return 1;
  return ag_rings_equal(a->oshell, b->oshell) ? 0 : 2;
}

static AG_OB *part_new(void) {
  AG_PART *part = (AG_PART *)ag_mem_zalloc(sizeof(AG_PART));
  // Only the class id is set here. part_copy and part_read close next and prev on the part itself,
  // and both append to oshell on the understanding that it starts out null.
  if (part) part->rec = AG_ID_PART;
  return part;
}

static AG_OB *part_copy(AG_OB *ob) {
  AG_PART *part = Part(part_new());
  if (!part) return nullptr;
  // The copy starts as a ring of one and does not join the ring or take the owner of its source.
  // Linking it into an assembly is left to the caller, as copy_ring does.
  part->next = part->prev = part;
  if (copy_ring(Part(ob)->oshell, part, &part->oshell) != 0) {
    // Deleting through the generic call also removes the shells already copied, since part_delete
    // deletes the children of oshell.
    AG_OB *dead = part;
    ag_ob_delete(&dead);
    return nullptr;
  }
  return part;
}

static int part_delete(AG_OB **ob) {
  AG_PART *part = Part(*ob);
  // The part leaves its ring while its links and owner are still readable. The owner's part0 is
  // passed by address because it may point at this very part, which is about to be freed.
  ag_ring_leave(part, part->owner ? &part->owner->part0 : nullptr);
  // The result is kept rather than acted on, so the part itself is freed even when deleting a
  // shell failed.
  const int result = ag_ring_delete_children(&part->oshell);
  ag_mem_free(&part);
  *ob = nullptr;
  return result;
}

static int part_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_PART *part = Part(ob);
  ag_print_fmt("part pointer: " AG_ADDR_FMT "\n", ag_addr(part));
  ag_print_fmt("->next        " AG_ADDR_FMT "\n", ag_addr(part->next));
  ag_print_fmt("->prev        " AG_ADDR_FMT "\n", ag_addr(part->prev));
  ag_print_fmt("->owner       " AG_ADDR_FMT "\n", ag_addr(part->owner));
  ag_print_fmt("->oshell      " AG_ADDR_FMT "\n", ag_addr(part->oshell));
  ag_print_fmt("Part has %d shell(s)\n", ag_ring_count(part->oshell));
  // Level 1 prints the part's own fields only. Level 2 also walks the shells but hands them level
  // 0, and level 3 hands them level 1.
  return level >= 2 ? print_ring(part->oshell, level) : 0;
}

// Neither the links nor the owner go to the stream. part_read closes the links again, and
// read_ring sets the owner when the part is read as a child of an assembly.
static int part_write(AG_OB *ob, void *stream) { return write_ring(Part(ob)->oshell, stream); }

static int part_read(void *stream, AG_OB *ob) {
  AG_PART *part = Part(ob);
  part->next = part->prev = part;
  int n = 0;  // a count of 0 or less reads no shell
  return read_ring(stream, AG_ID_SHELL, part, &part->oshell, &n);
}

// These three slots have no stored box to work on, so the first gives null and the others fail.
// Only part_box_get answers, working the extent out from the shells on each call.
static AG_MMBOX *part_box_of(AG_OB *) { return nullptr; }
static int part_box_update(AG_OB *) { return -1; }
static int part_box_set(AG_OB *, const double *, const double *) { return -1; }

static int part_box_get(AG_OB *ob, double *min, double *max) {
  AG_SHELL *first = Part(ob)->oshell;
  // A part without shells succeeds but leaves min and max untouched, so a caller that may meet one
  // has to set them beforehand.
  if (!first) return 0;
  if (ag_box_get(first, min, max) != 0) return -1;
  const int d = 3;  // the shells' boxes are 3-D
  ag_ring_each(first, [&](AG_SHELL *sh) {
    // The first shell has already filled min and max, so it is passed over here, as is a shell
    // whose box is null. With x from 0 to 2 in the first shell and 1 to 5 in the second, the
    // result is 0 to 5.
    const AG_MMBOX *b = sh == first ? nullptr : ag_box(sh);
    for (int i = 0; b && i < d; i++) {
      if (min && b->min[i] < min[i]) min[i] = b->min[i];
      if (max && b->max[i] > max[i]) max[i] = b->max[i];
    }
    return 0;
  });
  return 0;
}

static int part_dim(AG_OB *ob) { return ag_dim(Part(ob)->oshell); }

// This and the next three transforms only pass the call on to the shells. There is no box to bring
// up to date afterwards, unlike in the assembly versions.
static int part_mirror(AG_OB *ob, const double *point, const double *normal) {
  return ag_ring_apply(Part(ob)->oshell, -1,
                       [=](AG_SHELL *sh) { return ag_mirror(sh, point, normal); });
}
static int part_scale(AG_OB *ob, const double *centre, double factor) {
  return ag_ring_apply(Part(ob)->oshell, -1,
                       [=](AG_SHELL *sh) { return ag_scale(sh, centre, factor); });
}
static int part_matrix(AG_OB *ob, double **rows) {
  return ag_ring_apply(Part(ob)->oshell, -1, [=](AG_SHELL *sh) { return ag_transform(sh, rows); });
}
static int part_translate(AG_OB *ob, const double *vector) {
  return ag_ring_apply(Part(ob)->oshell, -1,
                       [=](AG_SHELL *sh) { return ag_translate(sh, vector); });
}

static AG_OB *part_next(AG_OB *ob) { return Part(ob)->next; }
static AG_OB *part_prev(AG_OB *ob) { return Part(ob)->prev; }
static AG_OB *part_owner(AG_OB *ob) { return Part(ob)->owner; }
static AG_OB *part_sub(AG_OB *ob, int i) { return ag_ring_at(Part(ob)->oshell, i); }
static int part_count(AG_OB *ob) { return ag_ring_count(Part(ob)->oshell); }
static long part_mem_size(AG_OB *ob) {
  return (long)sizeof(AG_PART) + ring_size(Part(ob)->oshell);
}
static int part_visit(AG_OB *ob) {
  return ag_ring_apply(Part(ob)->oshell, -1, [](AG_SHELL *sh) { return ag_ob_visit(sh); });
}

static constexpr AG_CLASS_RECORD make_part_record() {
  // Slots not assigned below stay zero. parent is one of them, and is filled in by ag_reg_part.
  AG_CLASS_RECORD r = {};
  r.name = "AG_PART";
  r.size = sizeof(AG_PART);
  r.messages = &kPartMessages;
  r.ob.check = part_check;
  r.ob.compare = part_compare;
  r.ob.copy = part_copy;
  r.ob.new_ob = part_new;
  r.ob.delete_ob = part_delete;
  r.ob.print = part_print;
  r.ob.read = part_read;
  r.ob.write = part_write;
  r.ob.next = part_next;
  r.ob.prev = part_prev;
  r.ob.owner_of = part_owner;
  r.ob.sub_ob = part_sub;
  r.ob.count_sub = part_count;
  r.ob.mem_size = part_mem_size;
  r.ob.visit = part_visit;
  r.gob.box_of = part_box_of;
  r.gob.box_update = part_box_update;
  r.gob.box_get = part_box_get;
  r.gob.box_set = part_box_set;
  r.gob.dim = part_dim;
  r.gob.mirror = part_mirror;
  r.gob.scale = part_scale;
  r.gob.matrix = part_matrix;
  r.gob.translate = part_translate;
  return r;
}

// The record is not const because ag_reg_part writes its parent, and it is static because the
// class table keeps a pointer to it.
static AG_CLASS_RECORD s_part_record = make_part_record();

void ag_reg_part(AG_CLASS_RECORD **table) {
  s_part_record.parent = AG_ID_GOB;
  table[AG_ID_PART] = &s_part_record;
}

/* ------------------------------------------------------------------------
 * AG_ASSEMBLY
 * ------------------------------------------------------------------------ */

static int asy_check(AG_OB *ob) {
  AG_ASSEMBLY *asy = Asy(ob);
  if (ag_class_verify(asy->rec, AG_ID_GOB, "AG_ASSEMBLY", sizeof(AG_ASSEMBLY))) return 1;
  // The callback turns whatever code a part gives into 1, and the assembly then answers 2. To
  // learn what is wrong, check the part itself.
  if (ag_ring_each(asy->part0, [](AG_PART *p) { return ag_check(p) != 0; })) return 2;
  return ag_box_check(asy->box, 3) != 0 ? 3 : 0;
}

static int asy_compare(AG_OB *oa, AG_OB *ob) {
  AG_ASSEMBLY *a = Asy(oa), *b = Asy(ob);
  if (ag_ring_count(a->part0) != ag_ring_count(b->part0)) return 1;
  if (!ag_rings_equal(a->part0, b->part0)) return 2;
  return ag_box_compare(a->box, b->box, 3) != 0 ? 3 : 0;
}

static AG_OB *asy_new(void) {
  AG_ASSEMBLY *asy = (AG_ASSEMBLY *)ag_mem_zalloc(sizeof(AG_ASSEMBLY));
  if (asy) asy->rec = AG_ID_ASSEMBLY;
  return asy;
}

static AG_OB *asy_copy(AG_OB *ob) {
  AG_ASSEMBLY *src = Asy(ob);
  AG_ASSEMBLY *asy = Asy(asy_new());
  if (!asy) return nullptr;
  // A box emptied by asy_box_update has max below min and is not carried over. The copy then has a
  // null box, which asy_box_of works out when it is asked for.
  const bool kept = src->box && src->box->max[0] >= src->box->min[0];
  // Either failure ends in the same deletion, which frees the new box and the parts copied so far.
  // The box values are filled in only after both steps have succeeded.
  if ((kept && !(asy->box = ag_bld_mmbox(3))) || copy_ring(src->part0, asy, &asy->part0) != 0) {
    AG_OB *dead = asy;
    ag_ob_delete(&dead);
    return nullptr;
  }
  if (kept) ag_box_copy(src->box, asy->box, 3);
  return asy;
}

static int asy_delete(AG_OB **ob) {
  AG_ASSEMBLY *asy = Asy(*ob);
  // The parts go before the assembly is freed, because part_delete reaches back through
  // part->owner to part0.
  const int result = ag_ring_delete_children(&asy->part0);
  ag_db_mmbox(&asy->box, 3);
  ag_mem_free(&asy);
  *ob = nullptr;
  return result;
}

static int asy_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_ASSEMBLY *asy = Asy(ob);
  ag_print_fmt("assembly pointer: " AG_ADDR_FMT "\n", ag_addr(asy));
  ag_print_fmt("->part0           " AG_ADDR_FMT "\n", ag_addr(asy->part0));
  ag_print_fmt("->box             " AG_ADDR_FMT "\n", ag_addr(asy->box));
  // Level 1 stops at the pointers. From level 2 on the box and the parts follow, the parts at two
  // levels less.
  if (level == 1) return 0;
  ag_box_print(asy->box, 3);
  ag_print_fmt("Assembly has %d parts.\n", ag_ring_count(asy->part0));
  return print_ring(asy->part0, level);
}

static int asy_write(AG_OB *ob, void *stream) {
  AG_ASSEMBLY *asy = Asy(ob);
  // The parts come before the box, and asy_read depends on that order.
  if (write_ring(asy->part0, stream) != 0) return -1;
  return ag_box_write(asy->box, 3, stream);
}

static int asy_read(void *stream, AG_OB *ob) {
  AG_ASSEMBLY *asy = Asy(ob);
  int n = 0;
  // A negative count is an error here, although read_ring accepts it. A count of 0 gives an
  // assembly without parts.
  if (read_ring(stream, AG_ID_PART, asy, &asy->part0, &n) != 0 || n < 0) return -1;
  return ag_box_read_dim(stream, 3, &asy->box);
}

/* The kept box when it is not empty; otherwise it is recomputed from the
 * first shell of each part, null when none gives a box. */
static AG_MMBOX *asy_box_of(AG_OB *ob) {
  AG_ASSEMBLY *asy = Asy(ob);
  // The test is strict, so a box that is flat in x, say from 2 to 2, is worked out again on each
  // call. The test after the update accepts equality, so such a box is still returned.
  if (asy->box && asy->box->max[0] > asy->box->min[0]) return asy->box;
  ag_asy_set_box(asy);
  if (asy->box && asy->box->max[0] >= asy->box->min[0]) return asy->box;
  return nullptr;
}

static int asy_box_update(AG_OB *ob) {
  AG_ASSEMBLY *asy = Asy(ob);
  // Without a box there is nothing out of date, and asy_box_of will work one out on demand.
  if (!asy->box) return 0;
  // The box has to be emptied first. Otherwise asy_box_of would find max above min and hand back
  // the old extent.
  ag_box_empty(asy->box);
  return asy_box_of(ob) ? 0 : -1;
}

static int asy_box_get(AG_OB *ob, double *min, double *max) {
  // Asking through asy_box_of means that this query can change the assembly, since an absent or
  // emptied box is worked out on the way.
  const AG_MMBOX *box = asy_box_of(ob);
  if (!box) return -1;
  if (min) ag_v_copy(box->min, min, 3);
  if (max) ag_v_copy(box->max, max, 3);
  return 0;
}

static int asy_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_ASSEMBLY *asy = Asy(ob);
  if (!asy->box && !(asy->box = ag_bld_mmbox(3))) return -1;
  // A null min or max leaves that side of the box as it was, so one side can be set alone.
  if (min) ag_v_copy(min, asy->box->min, 3);
  if (max) ag_v_copy(max, asy->box->max, 3);
  return 0;
}

// The answer is fixed, so it holds for an assembly without parts too, whereas part_dim has to ask
// its first shell.
static int asy_dim(AG_OB *) { return 3; }

// False for no box and for an emptied one, true for a box flat in x. This is the same test that
// asy_copy makes for kept.
static bool box_kept(const AG_MMBOX *box) { return box && box->max[0] >= box->min[0]; }

static int asy_mirror(AG_OB *ob, const double *point, const double *normal) {
  const int r = ag_ring_apply(Asy(ob)->part0, -1,
                              [=](AG_PART *p) { return ag_mirror(p, point, normal); });
  // A mirror plane can lie at an angle to the axes, so the old box cannot simply be carried along
  // and is rebuilt from the moved parts. The parts must therefore be mirrored first. The return
  // value reports on the parts alone.
  asy_box_update(ob);
  return r;
}
static int asy_scale(AG_OB *ob, const double *centre, double factor) {
  AG_ASSEMBLY *asy = Asy(ob);
  const int r =
      ag_ring_apply(asy->part0, -1, [=](AG_PART *p) { return ag_scale(p, centre, factor); });
  // Scaling about a point keeps the sides parallel to the axes, so the box is scaled directly
  // instead of being rebuilt. An emptied box has no extent to scale and is left alone.
  if (box_kept(asy->box)) ag_box_scale(asy->box, centre, factor, 3);
  return r;
}
static int asy_matrix(AG_OB *ob, double **rows) {
  const int r =
      ag_ring_apply(Asy(ob)->part0, -1, [=](AG_PART *p) { return ag_transform(p, rows); });
  // A general matrix may rotate or shear, so the box is rebuilt from the transformed parts, as
  // after a mirror.
  asy_box_update(ob);
  return r;
}
static int asy_translate(AG_OB *ob, const double *vector) {
  AG_ASSEMBLY *asy = Asy(ob);
  const int r =
      ag_ring_apply(asy->part0, -1, [=](AG_PART *p) { return ag_translate(p, vector); });
  // A shift moves the box exactly as it moves the parts, so no rebuild is needed.
  if (box_kept(asy->box)) ag_box_translate(asy->box, vector, 3);
  return r;
}

static AG_OB *asy_sub(AG_OB *ob, int i) { return ag_ring_at(Asy(ob)->part0, i); }
static int asy_count(AG_OB *ob) { return ag_ring_count(Asy(ob)->part0); }
static long asy_mem_size(AG_OB *ob) {
  AG_ASSEMBLY *asy = Asy(ob);
  return (long)sizeof(AG_ASSEMBLY) + ring_size(asy->part0) + ag_box_bytes(asy->box, 3);
}
static int asy_visit(AG_OB *ob) {
  return ag_ring_apply(Asy(ob)->part0, -1, [](AG_PART *p) { return ag_ob_visit(p); });
}

static constexpr AG_CLASS_RECORD make_asy_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_ASSEMBLY";
  r.size = sizeof(AG_ASSEMBLY);
  r.messages = &kAsyMessages;
  r.ob.check = asy_check;
  r.ob.compare = asy_compare;
  r.ob.copy = asy_copy;
  r.ob.new_ob = asy_new;
  r.ob.delete_ob = asy_delete;
  r.ob.print = asy_print;
  r.ob.read = asy_read;
  r.ob.write = asy_write;
  // An assembly is in no ring and has no owner, so these three slots share a stub instead of
  // reading fields as the part versions do.
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = asy_sub;
  r.ob.count_sub = asy_count;
  r.ob.mem_size = asy_mem_size;
  r.ob.visit = asy_visit;
  r.gob.box_of = asy_box_of;
  r.gob.box_update = asy_box_update;
  r.gob.box_get = asy_box_get;
  r.gob.box_set = asy_box_set;
  r.gob.dim = asy_dim;
  r.gob.mirror = asy_mirror;
  r.gob.scale = asy_scale;
  r.gob.matrix = asy_matrix;
  r.gob.translate = asy_translate;
  return r;
}

static AG_CLASS_RECORD s_asy_record = make_asy_record();

void ag_reg_assembly(AG_CLASS_RECORD **table) {
  s_asy_record.parent = AG_ID_GOB;
  // The class id is the index, so the table must reach at least to entry AG_ID_ASSEMBLY. It keeps
  // the address of the static record, not a copy.
  table[AG_ID_ASSEMBLY] = &s_asy_record;
}
