/* ag_o_sh.cpp: the AG_SHELL class module (id 28): a ring of faces, open
 * or closed.  Check (with the codes that say which nested record is at
 * fault), compare, delete, print, the stream form with the shell-wide twin
 * list, boxes and transforms.  Parts and assemblies are in ag_o_asy.cpp. */
#include "ag_o_topo.h"

static const char *const kCheckMessages[] = {
    "0: 17 (number of valid AG_SHELL ag_check() messages)",
    "1: The AG_SHELL object class record is corrupt.",
    "2: The shell has a bad face.",
    "3: The shell has a face with a NULL ->prev.",
    "4: The shell has a face with a NULL ->next.",
    "5: The shell has a face with face->prev->next != face.",
    "6: The shell has a face with face->next->prev != face.",
    "7: The shell has a face with face->owner != shell.",
    "8: The shell's ->outer flag is < -1.",
    "9: The shell's ->outer flag is > 1",
    "10: The ->outer flag is > 0 and there are unpaired tedges.",
    "11: The ->outer flag is < 0 and there are unpaired tedges.",
    "12: The ->outer flag is 0 but there are no unpaired tedges.",
    "13: The shell's bounding box may be incorrectly set.",
    "14: The shell's faces have inconsistant normals.",
    "15: The shell has a face with a bad boundary.",
    "16: The shell has a boundary with a bad tedge.",
    "17: The shell has a bad face, but the problem is subtle.",
};
static const char *const kCompareMessages[] = {
    "0: 4 (number of valid AG_SHELL ag_compare() messages)",
    "1: Shells have different ->outer flags",
    "2: Shells have different numbers of faces",
    "3: Shells have different faces",
    "4: Shells have different bounding boxes",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* The largest outer value the check accepts: the shell services mark a
 * shell whose orientation could not be settled with 2. */
#define AG_SH_OUTER_MAX 2
/* The face check's code for a bad loop, the loop check's for a bad edge,
 * and the edge check's for twins running the same way. */
#define AG_FACE_BAD_LOOP 2
#define AG_BND_BAD_EDGE 2
#define AG_TE_SAME_DIRECTION 9

/* ------------------------------------------------------------------------
 * Check
 * ------------------------------------------------------------------------ */

/* The shell's code for a face whose check answered code. */
static int nested_fault(AG_FACE *face, int code) {
  if (code != AG_FACE_BAD_LOOP) return 2;
  const int r = ag_ring_each(face->ob, [](AG_BOUNDARY *bnd) {
    const int b = ag_check(bnd);
    if (b == 0) return 0;
    if (b != AG_BND_BAD_EDGE) return 15;
    return ag_ring_each(bnd->te0, [](AG_TEDGE *te) {
      const int t = ag_check(te);
      if (t == 0) return 0;
      return t == AG_TE_SAME_DIRECTION ? 14 : 16;
    });
  });
  return r ? r : 17;
}

/* 1 when an edge of the face owns a 3D curve and has no twin. */
static int has_free_edge(AG_FACE *face) {
  return ag_face_each_te(face, [](AG_TEDGE *te) { return te->edge && !te->twin ? 1 : 0; });
}

static int sh_check(AG_OB *ob) {
  AG_SHELL *sh = Sh(ob);
  if (ag_class_verify(sh->rec, AG_ID_GOB, "AG_SHELL", sizeof(AG_SHELL))) return 1;
  bool free_edge = false;
  const int r = ag_ring_each(sh->f, [&](AG_FACE *face) {
    if (const int c = ag_check(face)) return nested_fault(face, c);
    if (!face->prev) return 3;
    if (!face->next) return 4;
    if (face->prev->next != face) return 5;
    if (face->next->prev != face) return 6;
    if (face->owner != sh) return 7;
    if (!free_edge && has_free_edge(face)) free_edge = true;
    return 0;
  });
  if (r) return r;
  if (sh->outer < -1) return 8;
  if (sh->outer > AG_SH_OUTER_MAX) return 9;
  if (free_edge && sh->outer == 1) return 10;
  if (free_edge && sh->outer == -1) return 11;
  if (!free_edge && sh->outer == 0) return 12;
  if (ag_box_check(sh->box, 3) != 0) return 13;
  return 0;
}

/* ------------------------------------------------------------------------
 * Compare, new, delete, print
 * ------------------------------------------------------------------------ */

static int sh_compare(AG_OB *oa, AG_OB *ob) {
  AG_SHELL *a = Sh(oa), *b = Sh(ob);
  if (a->outer != b->outer) return 1;
  if (ag_ring_count(a->f) != ag_ring_count(b->f)) return 2;
  if (!ag_rings_equal(a->f, b->f)) return 3;
  if (ag_box_compare(a->box, b->box, 3) != 0) return 4;
  return 0;
}

static AG_OB *sh_new(void) {
  AG_SHELL *sh = (AG_SHELL *)ag_mem_zalloc(sizeof(AG_SHELL));
  if (sh) sh->rec = AG_ID_SHELL;
  return sh;
}

static int sh_delete(AG_OB **ob) {
  AG_SHELL *sh = Sh(*ob);
  ag_db_mmbox(&sh->box, 3);
  ag_ring_leave(sh, sh->owner ? &sh->owner->oshell : nullptr);
  const int result = ag_ring_delete_children(&sh->f);
  ag_mem_free(&sh);
  *ob = nullptr;
  return result;
}

static int sh_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_SHELL *sh = Sh(ob);
  ag_print_ring_links(sh->owner, sh->prev, sh->next);
  ag_print_fmt("->outer %d\n", sh->outer);
  const int n = ag_ring_count(sh->f);
  ag_print_fmt("Shell has %d face", n);
  ag_print_fmt(n == 1 ? ".\n" : "s.\n");
  if (level == 1) return 0;
  ag_box_print(sh->box, 3);
  int i = 0, result = 0;
  ag_ring_each(sh->f, [&](AG_FACE *face) {
    ag_print_fmt("\nShell Face %d of %d: ", ++i, n);
    if (ag_ob_print(face, level - 2) != 0) result = -1;
    return 0;
  });
  return result;
}

/* ------------------------------------------------------------------------
 * Stream
 * ------------------------------------------------------------------------ */

/* Items 1 to 4: the faces, numbering each face's edges once it is
 * written, then the shell-wide twin list. */
static int write_faces(AG_SHELL *sh, void *stream) {
  int k = 0;
  if (ag_ring_each(sh->f, [&](AG_FACE *face) {
        if (ag_write_int(1, stream) != 0 || ag_ob_write(face, stream) != 0) return 1;
        ag_te_number_face(face, &k);
        return 0;
      }))
    return -1;
  if (ag_write_int(0, stream) != 0 || ag_write_int(k, stream) != 0) return -1;
  return ag_ring_each(sh->f, [stream](AG_FACE *face) {
    return ag_face_each_te(face, [stream](AG_TEDGE *te) {
      return ag_write_int(te->twin ? ag_te_number(te->twin) : 0, stream) != 0;
    });
  }) ? -1 : 0;
}

static int sh_write(AG_OB *ob, void *stream) {
  AG_SHELL *sh = Sh(ob);
  int result = write_faces(sh, stream);
  ag_ring_each(sh->f, [](AG_FACE *face) {
    ag_te_restore_face(face);
    return 0;
  });
  if (result == 0 && (sh->outer < -1 || sh->outer > 1 || ag_write_int(sh->outer, stream) != 0 ||
                      ag_box_write(sh->box, 3, stream) != 0))
    result = -1;
  return result;
}

static int sh_read(void *stream, AG_OB *ob) {
  AG_SHELL *sh = Sh(ob);
  sh->next = sh->prev = sh;
  int flag = 0;
  if (ag_read_int(&flag, stream) != 0 || flag != 1) return -1;
  while (flag == 1) {
    AG_OB *face = ag_ob_read(stream);
    if (!face) return -1;
    if (face->rec != AG_ID_FACE) {
      ag_ob_delete(&face);
      return -1;
    }
    Face(face)->owner = sh;
    ag_ring_append(Face(face), &sh->f);
    if (ag_read_int(&flag, stream) != 0) return -1;
  }
  int n = 0;
  if (flag != 0 || ag_read_int(&n, stream) != 0 || n < 1) return -1;
  // The list must name exactly the edges read; the links the face frames
  // restored must be part of it.
  AG_TEDGE **edges = nullptr;
  int count = 0;
  if (ag_te_collect(sh->f, 1, &edges, &count) != 0) return -1;
  const int r = count == n ? ag_te_read_twins(stream, edges, n, 1) : -1;
  ag_mem_free(&edges);
  if (r != 0) return -1;
  if (ag_read_int(&sh->outer, stream) != 0 || sh->outer < -1 || sh->outer > 1) return -1;
  return ag_box_read_dim(stream, 3, &sh->box);
}

/* ------------------------------------------------------------------------
 * Boxes, dimension, transforms
 * ------------------------------------------------------------------------ */

static AG_MMBOX *sh_box_of(AG_OB *ob) {
  AG_SHELL *sh = Sh(ob);
  if (sh->box && sh->box->max[0] >= sh->box->min[0]) return sh->box;
  if (!sh->box && !(sh->box = ag_bld_mmbox(3))) return nullptr;
  bool filled = false;
  ag_ring_each(sh->f, [&](AG_FACE *face) {
    const AG_MMBOX *b = ag_dim(face) == 3 ? ag_box(face) : nullptr;
    if (!b) return 0;
    if (filled) ag_box_union(sh->box, b, sh->box, 3);
    else ag_box_copy(b, sh->box, 3);
    filled = true;
    return 0;
  });
  return filled ? sh->box : nullptr;
}

static int sh_box_update(AG_OB *ob) {
  AG_SHELL *sh = Sh(ob);
  if (!sh->box) return 0;
  ag_box_empty(sh->box);
  return sh_box_of(ob) ? 0 : -1;
}

static int sh_dim(AG_OB *ob) { return Sh(ob)->f ? ag_dim(Sh(ob)->f) : -1; }

/* The shell box has three coordinates whatever its first face says. */
static int sh_box_dim(AG_OB *ob) { return sh_dim(ob) == 3 ? 3 : -1; }

static int sh_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = sh_box_of(ob);
  const int d = sh_box_dim(ob);
  if (!box || d < 1) return -1;
  if (min) ag_v_copy(box->min, min, d);
  if (max) ag_v_copy(box->max, max, d);
  return 0;
}

static int sh_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_SHELL *sh = Sh(ob);
  if (!sh->box && !(sh->box = ag_bld_mmbox(3))) return -1;
  if (min) ag_v_copy(min, sh->box->min, 3);
  if (max) ag_v_copy(max, sh->box->max, 3);
  return 0;
}

static bool box_kept(const AG_MMBOX *box) { return box && box->max[0] >= box->min[0]; }

static int sh_mirror(AG_OB *ob, const double *point, const double *normal) {
  AG_SHELL *sh = Sh(ob);
  const int r =
      ag_ring_apply(sh->f, 0, [=](AG_FACE *face) { return ag_mirror(face, point, normal); });
  sh_box_update(ob);
  // A reflection turns the solid inside out.
  if (sh->outer == 1 || sh->outer == -1) sh->outer = -sh->outer;
  return r;
}

/* A negative factor is a point reflection, which reverses orientation in
 * three dimensions as a mirror does; a positive one keeps outer. */
static int sh_scale(AG_OB *ob, const double *centre, double factor) {
  AG_SHELL *sh = Sh(ob);
  const int r =
      ag_ring_apply(sh->f, 0, [=](AG_FACE *face) { return ag_scale(face, centre, factor); });
  if (box_kept(sh->box)) ag_box_scale(sh->box, centre, factor, 3);
  if (factor < 0.0 && (sh->outer == 1 || sh->outer == -1)) sh->outer = -sh->outer;
  return r;
}

static int sh_matrix(AG_OB *ob, double **rows) {
  AG_SHELL *sh = Sh(ob);
  const int r = ag_ring_apply(sh->f, 0, [=](AG_FACE *face) { return ag_transform(face, rows); });
  sh_box_update(ob);
  // outer is derived again from the moved faces by the shell services'
  // ray test; that joins here with them.
  return r;
}

static int sh_translate(AG_OB *ob, const double *vector) {
  AG_SHELL *sh = Sh(ob);
  const int r =
      ag_ring_apply(sh->f, 0, [=](AG_FACE *face) { return ag_translate(face, vector); });
  if (box_kept(sh->box)) ag_box_translate(sh->box, vector, 3);
  return r;
}

/* ------------------------------------------------------------------------
 * Object slots and the class record
 * ------------------------------------------------------------------------ */

static AG_OB *sh_next(AG_OB *ob) { return Sh(ob)->next; }
static AG_OB *sh_prev(AG_OB *ob) { return Sh(ob)->prev; }
static AG_OB *sh_owner(AG_OB *ob) { return Sh(ob)->owner; }
static AG_OB *sh_sub(AG_OB *ob, int i) { return ag_ring_at(Sh(ob)->f, i); }
static int sh_count(AG_OB *ob) { return ag_ring_count(Sh(ob)->f); }

static long sh_mem_size(AG_OB *ob) {
  AG_SHELL *sh = Sh(ob);
  long bytes = (long)sizeof(AG_SHELL) + ag_box_bytes(sh->box, 3);
  ag_ring_each(sh->f, [&bytes](AG_FACE *face) { bytes += ag_ob_size(face); return 0; });
  return bytes;
}

static int sh_visit(AG_OB *ob) {
  return ag_ring_apply(Sh(ob)->f, -1, [](AG_FACE *face) { return ag_ob_visit(face); });
}

/* The copy slot: every face copied, twin links rebuilt among the copies. */
static AG_OB *sh_copy(AG_OB *ob) { return ag_sh_copy_faces(Sh(ob)); }

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_SHELL";
  r.size = sizeof(AG_SHELL);
  r.messages = &kMessages;
  r.ob.check = sh_check;
  r.ob.compare = sh_compare;
  r.ob.copy = sh_copy;
  r.ob.new_ob = sh_new;
  r.ob.delete_ob = sh_delete;
  r.ob.print = sh_print;
  r.ob.read = sh_read;
  r.ob.write = sh_write;
  r.ob.next = sh_next;
  r.ob.prev = sh_prev;
  r.ob.owner_of = sh_owner;
  r.ob.sub_ob = sh_sub;
  r.ob.count_sub = sh_count;
  r.ob.mem_size = sh_mem_size;
  r.ob.visit = sh_visit;
  r.gob.box_of = sh_box_of;
  r.gob.box_update = sh_box_update;
  r.gob.box_get = sh_box_get;
  r.gob.box_set = sh_box_set;
  r.gob.dim = sh_dim;
  r.gob.mirror = sh_mirror;
  r.gob.scale = sh_scale;
  r.gob.matrix = sh_matrix;
  r.gob.translate = sh_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_shell(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_SHELL] = &s_record;
}
