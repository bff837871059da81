/* ag_o_pt.cpp: the AG_POINT class (id 7): one point of any dimension, with
 * a box that shares the point's own coordinates.  Points also stand in,
 * through wrapper records, for the points of lists and arrays. */
#include <stdint.h>

#include "ag_o_pt.h"
#include "ag_work.h"

// Represents a single point as an owned coordinate array plus an optional box record whose two
// corners both point at that array, so the box follows the coordinates with no update step.
// Builder, copy and read start from a zeroed object and then attach an array; deletion releases
// array and box record together. The transforms rewrite the array in place, which lets a wrapper
// record around a container's point change the container's own storage. The functions are static
// and reached through the class record that ag_reg_point enters in the table.
static const char *const kCheckMessages[] = {
    "0: 5 (number of valid AG_POINT ag_check() messages)",
    "1: The AG_POINT object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->dim > 0 but ->array is NULL",
    "4: ->dim equals 0, but ->array is not NULL",
    "5: ->box is incorrectly set",
};
static const char *const kCompareMessages[] = {
    "0: 5 (number of valid AG_POINT ag_compare() messages)",
    "1: Different dimensions.",
    "2: First point has a NULL ->array pointer.",
    "3: Second point has a NULL ->array pointer.",
    "4: Points have different values.",
    "5: Bounding boxes have different values",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* Old coordinates of the matrix transform up to this dimension stay on
 * the stack. */
#define AG_PT_STACK_DIM 10

static AG_POINT *Pt(AG_OB *ob) { return static_cast<AG_POINT *>(ob); }

// An empty point has dim 0 and a null array; the box and transform slots use this test to turn it
// away.
static int has_coordinates(const AG_POINT *p) { return p->dim >= 1 && p->array; }

/* The shared box: a record whose corners are the point's own array. */
static AG_MMBOX *shared_box(AG_POINT *p) {
  if (!p->box && has_coordinates(p)) {
    // Made on first request and kept. A null result means either no coordinates or a failed
    // allocation.
    p->box = (AG_MMBOX *)ag_mem_alloc(sizeof(AG_MMBOX));
    // Both corners alias the coordinates, so array must not be replaced while this box exists, or
    // the corners would still point at the old one.
    if (p->box) p->box->min = p->box->max = p->array;
  }
  return p->box;
}

static int pt_check(AG_OB *ob) {
  const AG_POINT *p = Pt(ob);
  if (ag_class_verify(p->rec, AG_ID_GOB, "AG_POINT", sizeof(AG_POINT))) return 1;
  if (p->dim < 0) return 2;
  if (p->dim > 0 && !p->array) return 3;
  if (p->dim == 0 && p->array) return 4;
  // A missing box is valid, since it is only built on demand.
  if (p->box && ag_box_check(p->box, p->dim) != 0) return 5;
  return 0;
}

static int pt_compare(AG_OB *oa, AG_OB *ob) {
  const AG_POINT *a = Pt(oa), *b = Pt(ob);
  if (a->dim != b->dim) return 1;
  // Two points of dimension 0 are equal without a look at array or box.
  if (a->dim < 1) return 0;
  if (!a->array) return 2;
  if (!b->array) return 3;
  if (!ag_v_eq_rel(a->array, b->array, a->dim)) return 4;
  if (ag_box_compare(a->box, b->box, a->dim)) return 5;
  return 0;
}

static AG_OB *pt_new(void) {
  // Zeroed memory is the empty state pt_check accepts: dim 0, null array, null box.
  AG_POINT *p = (AG_POINT *)ag_mem_zalloc(sizeof(AG_POINT));
  if (p) p->rec = AG_ID_POINT;
  return p;
}

static int pt_delete(AG_OB **ob) {
  AG_POINT *p = Pt(*ob);
  ag_mem_free(&p->box);  // the record only: its corners are the array
  // The point owns its array, including one handed to ag_bld_pnt, so that array must come from the
  // allocator behind ag_mem_free.
  ag_mem_free(&p->array);
  ag_mem_free(&p);
  *ob = nullptr;
  return 0;
}

/* Gives p an array of dim coordinates; 0, or -1 when it cannot be had. */
static int make_array(AG_POINT *p, int dim) {
  // dim is set first, so a failed allocation leaves dim > 0 with a null array, which pt_check
  // reports as 3; callers must treat the point as unusable.
  p->dim = dim;
  if (dim < 1) return 0;
  p->array = (double *)ag_mem_alloc((size_t)dim * sizeof(double));
  return p->array ? 0 : -1;
}

// A given array is adopted, not copied, and is freed with the point. Without one the point gets n
// zeros, or stays empty when n is 0 or negative. When the call returns null, a passed array still
// belongs to the caller.
AG_POINT *ag_bld_pnt(int n, double *array) {
  if (n < 0) n = 0;
  if (array && n == 0) return nullptr;
  AG_POINT *p = static_cast<AG_POINT *>(ag_ob_new(AG_ID_POINT));
  if (!p) return nullptr;
  if (array) {
    p->dim = n;
    p->array = array;
  } else if (n > 0) {
    p->dim = n;
    p->array = (double *)ag_mem_zalloc((size_t)n * sizeof(double));
    if (!p->array) ag_ob_delete_as(&p);
  }
  return p;
}

static AG_OB *pt_copy(AG_OB *ob) {
  AG_POINT *p = Pt(ob);
  if (p->dim < 0 || (p->dim > 0 && !p->array)) return nullptr;
  AG_POINT *copy = static_cast<AG_POINT *>(ag_ob_new(AG_ID_POINT));
  if (!copy) return nullptr;
  if (make_array(copy, p->dim) != 0) {
    ag_ob_delete_as(&copy);
    return nullptr;
  }
  if (p->dim > 0) ag_v_copy(p->array, copy->array, p->dim);
  // The copy gets a box only if the source has one, and that box points at the copy's own array.
  // On failure the return relies on the delete having cleared the pointer.
  if (p->box && !shared_box(copy)) ag_ob_delete_as(&copy);
  return copy;
}

static int pt_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_POINT *p = Pt(ob);
  ag_print_fmt("point pointer: " AG_ADDR_FMT "\n", ag_addr(p));
  ag_print_fmt("->dim          %d\n", p->dim);
  ag_print_fmt("->array        " AG_ADDR_FMT "\n", ag_addr(p->array));
  ag_print_fmt("->box          " AG_ADDR_FMT "\n", ag_addr(p->box));
  if (level == 1) return 0;
  if (p->box) ag_box_print(p->box, p->dim);
  if (has_coordinates(p)) {
    ag_print_fmt("(");
    for (int i = 0; i < p->dim; i++) ag_print_fmt(" %g", p->array[i]);
    ag_print_fmt(" )\n");
  }
  return 0;
}

static int pt_write(AG_OB *ob, void *stream) {
  const AG_POINT *p = Pt(ob);
  if (p->dim < 0 || ag_write_int(p->dim, stream) != 0) return -1;
  // An empty point ends after its dimension, and pt_read stops at the same place.
  if (p->dim == 0) return 0;
  if (!p->array || ag_write_dbls(p->array, p->dim, stream) != 0) return -1;
  // Only a 0 or 1 flag is stored for the box, as its corners can be had from the coordinates
  // again.
  return ag_write_int(p->box ? 1 : 0, stream);
}

static int pt_read(void *stream, AG_OB *ob) {
  AG_POINT *p = Pt(ob);
  int dim = 0, flag = 0;
  // The dimension is bounded before it decides the size of an allocation.
  if (ag_read_int(&dim, stream) != 0 || dim < 0 || dim > AG_STREAM_MAX_DIM) return -1;
  // Expects a fresh point, because make_array sets array without freeing an earlier one.
  if (make_array(p, dim) != 0) return -1;
  if (dim == 0) return 0;
  if (ag_read_dbls(p->array, dim, stream) != 0 || ag_read_int(&flag, stream) != 0) return -1;
  if (flag != 0 && flag != 1) return -1;
  return flag && !shared_box(p) ? -1 : 0;
}

static int pt_count(AG_OB *ob) { return Pt(ob)->dim; }

static long pt_size(AG_OB *ob) {
  const AG_POINT *p = Pt(ob);
  long bytes = (long)sizeof(AG_POINT);
  if (has_coordinates(p)) bytes += (long)p->dim * (long)sizeof(double);
  // Only the record is added; its corners are the array already counted.
  if (p->box) bytes += (long)sizeof(AG_MMBOX);
  return bytes;
}

static int pt_visit(AG_OB *) { return -1; }

static AG_MMBOX *pt_box(AG_OB *ob) { return shared_box(Pt(ob)); }

static int pt_box_get(AG_OB *ob, double *min, double *max) {
  const AG_POINT *p = Pt(ob);
  if (!has_coordinates(p)) return -1;
  if (min) ag_v_copy(p->array, min, p->dim);
  if (max) ag_v_copy(p->array, max, p->dim);
  return 0;
}

// Refused because min and max are the same array here and could not hold two different corners.
static int pt_box_set(AG_OB *, const double *, const double *) { return -1; }

static int pt_dim(AG_OB *ob) { return Pt(ob)->dim; }

static int pt_mirror(AG_OB *ob, const double *Q, const double *N) {
  AG_POINT *p = Pt(ob);
  if (!has_coordinates(p)) return -1;
  // Moves the point by 2((Q - P)·N) along N, which has to be of unit length. With P = (3, 0), Q =
  // (1, 0) and N = (1, 0), s is -4 and the point lands on (-1, 0).
  const double s = 2.0 * ag_v_dot_diff(Q, p->array, N, p->dim);
  ag_v_inc_s(s, N, p->array, p->dim);
  return 0;
}

static int pt_scale(AG_OB *ob, const double *K, double s) {
  AG_POINT *p = Pt(ob);
  if (!has_coordinates(p)) return -1;
  // The same as K + s(P - K): with s = 2, K = 1 and P = 3 this gives 6 - 1 = 5.
  ag_v_comb(s, p->array, 1.0 - s, K, p->array, p->dim);
  return 0;
}

static int pt_matrix(AG_OB *ob, double **rows) {
  AG_POINT *p = Pt(ob);
  if (!has_coordinates(p)) return -1;
  // Each new coordinate can depend on all the old ones, so they are saved before the array is
  // overwritten.
  AG_WORK<double, AG_PT_STACK_DIM> old((size_t)p->dim);
  if (!old.ok()) return -1;
  ag_v_copy(p->array, old.p, p->dim);
  return ag_m_xform_pt(rows, old.p, p->array, p->dim, p->dim);
}

static int pt_translate(AG_OB *ob, const double *v) {
  AG_POINT *p = Pt(ob);
  if (!has_coordinates(p)) return -1;
  ag_v_add(p->array, v, p->array, p->dim);
  return 0;
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_POINT";
  r.size = sizeof(AG_POINT);
  r.messages = &kMessages;
  r.ob.check = pt_check;
  r.ob.compare = pt_compare;
  r.ob.copy = pt_copy;
  r.ob.new_ob = pt_new;
  r.ob.delete_ob = pt_delete;
  r.ob.print = pt_print;
  r.ob.read = pt_read;
  r.ob.write = pt_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = pt_count;
  r.ob.mem_size = pt_size;
  r.ob.visit = pt_visit;
  r.gob.box_of = pt_box;
  // Nothing to refresh, since the box corners are the live coordinates.
  r.gob.box_update = ag_slot_zero;
  r.gob.box_get = pt_box_get;
  r.gob.box_set = pt_box_set;
  r.gob.dim = pt_dim;
  r.gob.mirror = pt_mirror;
  r.gob.scale = pt_scale;
  r.gob.matrix = pt_matrix;
  r.gob.translate = pt_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_point(AG_CLASS_RECORD **table) {
  // make_record leaves the parent at zero, so it is filled in before the record is published.
  s_record.parent = AG_ID_GOB;
  table[AG_ID_POINT] = &s_record;
}
