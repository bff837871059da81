/* ag_o_cpl.cpp: the AG_CP_LIST class (id 8), a chain of AG_CPOINTs of one
 * dimension (polylines, point clouds, derivative lists), with its
 * builders, duplicate removal and box.  Its points reach the generic
 * visit and transforms through wrapper AG_POINTs. */
#include "ag_o_pt.h"

// Keeps points as a doubly linked chain that the list describes by cp1, cpn and n. The node
// functions patch neighbouring nodes but know nothing of the list, so their callers must keep
// those three fields in step. The box is computed from the points when first asked for and then
// reused until it is emptied, which is why changes to points have to reset or transform it. Visit
// and the transforms run through one helper that wraps each point's coordinates in turn and calls
// the generic point operation. Registration enters the static record that ties these slots
// together.
static const char *const kCheckMessages[] = {
    "0: 9 (number of valid AG_CP_LIST ag_check() messages)",
    "1: The AG_CP_LIST object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->n < 0",
    "4: ->n != number of cpoints in list",
    "5: ->cp1->prev is not NULL",
    "6: ->cpn->next is not NULL",
    "7: ->n is zero and ->cp1 is not NULL",
    "8: ->n is zero and ->cpn is not NULL",
    "9: ->box is incorrectly set",
};
// Entry i is the text for return value i of cpl_compare, and entry 0 states the count that
// ag_message reads, so a new code needs both changed.
static const char *const kCompareMessages[] = {
    "0: 5 (number of valid AG_CP_LIST ag_compare() messages)",
    "1: Different dimensions.",
    "2: Different number of points",
    "3: Points have different values",
    "4: NULL cpoint found",
    "5: Different bounding boxes",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

// Shared by all lists and refilled for each point. Visit and each transform have their own member,
// so a transform called from a visit hook does not take over the wrapper that the visit is using.
static AG_PT_WRAPPERS s_wrap;

static AG_CP_LIST *Cpl(AG_OB *ob) { return static_cast<AG_CP_LIST *>(ob); }

/* ------------------------------------------------------------------------
 * Nodes and builders
 * ------------------------------------------------------------------------ */

AG_CPOINT *ag_bld_cp(AG_CPOINT *next, AG_CPOINT *prev, int dim) {
  AG_CPOINT *node = (AG_CPOINT *)ag_mem_alloc(sizeof(AG_CPOINT));
  // At least one double is requested even for dim 0, so a null P means a failed allocation.
  double *P = (double *)ag_mem_alloc((size_t)(dim > 0 ? dim : 1) * sizeof(double));
  // Links are set only after both allocations succeed, so a failure leaves the neighbours as they
  // were.
  if (!node || !P) {
    ag_mem_free(&node);
    ag_mem_free(&P);
    return nullptr;
  }
  node->next = next;
  node->prev = prev;
  node->P = P;
  if (next) next->prev = node;
  if (prev) prev->next = node;
  return node;
}

// Joins the two neighbours before freeing the node. A list that owns the node must have its cp1,
// cpn and n adjusted by the caller.
void ag_db_cp(AG_CPOINT **node, int dim) {
  (void)dim;
  if (!node || !*node) return;
  AG_CPOINT *x = *node;
  if (x->prev) x->prev->next = x->next;
  if (x->next) x->next->prev = x->prev;
  ag_mem_free(&x->P);
  ag_mem_free(node);
}

AG_CPOINT *ag_bld_cps(AG_CPOINT *next, AG_CPOINT *prev, int n, int dim) {
  // Joining prev and next first means that n <= 0 simply closes the gap. Null is then returned as
  // well, so null alone does not prove a failure.
  if (prev) prev->next = next;
  if (next) next->prev = prev;
  AG_CPOINT *first = nullptr, *last = prev;
  for (int i = 0; i < n; i++) {
    AG_CPOINT *node = ag_bld_cp(next, last, dim);
    if (!node) {
      // Take the run out again, leaving prev and next linked.
      while (first && first != next) {
        // Read before the node is freed. The unwinding ends at next, which belongs to the caller.
        AG_CPOINT *after = first->next;
        ag_db_cp(&first, dim);
        first = after;
      }
      return nullptr;
    }
    if (!first) first = node;
    last = node;
  }
  return first;
}

// Frees the entire chain whichever of its nodes is passed, by walking back to the head first. The
// walk also stops on coming round to the given node, which is how a ring is recognised.
void ag_db_cps(AG_CPOINT **node, int dim) {
  (void)dim;
  if (!node || !*node) return;
  AG_CPOINT *first = *node;
  while (first->prev && first->prev != *node) first = first->prev;
  if (first->prev) {  // a ring: cut it before the given node
    first = *node;
    first->prev->next = nullptr;
    first->prev = nullptr;
  }
  for (AG_CPOINT *x = first; x;) {
    AG_CPOINT *next = x->next;
    ag_mem_free(&x->P);
    ag_mem_free(&x);
    x = next;
  }
  *node = nullptr;
}

// With n <= 0 the list starts empty, with cp1 and cpn null. Otherwise n nodes are made whose
// coordinates the caller must fill.
AG_CP_LIST *ag_bld_cpl(AG_CP_LIST *next, AG_CP_LIST *prev, int n, int dim) {
  AG_CP_LIST *list = static_cast<AG_CP_LIST *>(ag_ob_new(AG_ID_CP_LIST));
  if (!list) return nullptr;
  list->dim = dim;
  if (n > 0) {
    list->cp1 = ag_bld_cps(nullptr, nullptr, n, dim);
    if (!list->cp1) {
      ag_ob_delete_as(&list);
      return nullptr;
    }
    list->cpn = list->cp1;
    while (list->cpn->next) list->cpn = list->cpn->next;
    list->n = n;
  }
  // The neighbouring lists are touched only now, so the failure returns above leave them
  // unchanged.
  list->next = next;
  list->prev = prev;
  if (next) next->prev = list;
  if (prev) prev->next = list;
  return list;
}

// Appends after cpn. dim should equal list->dim, because the other routines read that many
// coordinates from each node. A box already stored is not extended; ag_cpl_reset_box recomputes
// it. A null list returns 0, a failed allocation -1.
int ag_cpl_add(AG_CP_LIST *list, const double *point, int dim) {
  if (!list) return 0;
  AG_CPOINT *node = ag_bld_cp(list->cpn ? list->cpn->next : nullptr, list->cpn, dim);
  if (!node) return -1;
  ag_v_copy(point, node->P, dim);
  if (!list->cp1) list->cp1 = node;
  list->cpn = node;
  list->n++;
  return 0;
}

void ag_db_cpl(AG_CP_LIST **list) { ag_ob_delete_as(list); }

// Compares each point only with the last one kept, so equal points that are not adjacent both
// stay: 0, 0, 5, 0 becomes 0, 5, 0 and the return is 1. The first point always survives, so cp1
// never changes.
int ag_cpl_rm_dups(AG_CP_LIST *list) {
  if (!list || list->n < 2 || !list->cp1) return 0;
  const double tol2 = AG_CPL_DUP_TOL * AG_CPL_DUP_TOL;
  int removed = 0;
  for (AG_CPOINT *x = list->cp1; x && x->next;) {
    AG_CPOINT *y = x->next;
    // The partial sum stops as soon as it reaches the bound.
    double s = 0.0;
    int i = 0;
    for (; i < list->dim && s < tol2; i++) {
      const double d = y->P[i] - x->P[i];
      s += d * d;
    }
    if (s < tol2) {
      // The tail must move back before y is freed. x stays put, so the following point is measured
      // against the same kept point.
      if (y == list->cpn) list->cpn = x;
      ag_db_cp(&y, list->dim);
      list->n--;
      removed++;
    } else {
      x = y;
    }
  }
  return removed;
}

void ag_cpl_reset_box(AG_CP_LIST *list) {
  if (!list) return;
  // Emptying comes first because cpl_box hands back a stored box unchanged as long as its max[0]
  // is not below its min[0].
  ag_box_empty(list->box);
  ag_box(list);
}

/* ------------------------------------------------------------------------
 * Object slots
 * ------------------------------------------------------------------------ */

static int cpl_check(AG_OB *ob) {
  const AG_CP_LIST *list = Cpl(ob);
  if (ag_class_verify(list->rec, AG_ID_GOB, "AG_CP_LIST", sizeof(AG_CP_LIST))) return 1;
  if (list->dim < 0) return 2;
  if (list->n < 0) return 3;
  if (list->n > 0) {
    if (!list->cp1) return 10;
    if (!list->cpn) return 11;
    int count = 1;
    const AG_CPOINT *x = list->cp1;
    while (count < list->n && x != list->cpn && x->next) x = x->next, count++;
    // The walk ends at the n-th node, at cpn or at the chain's end, whichever comes first, so even
    // a ring terminates. With n = 3, a chain of two nodes stops at count 2, and one of four stops
    // at a node other than cpn; both give 4.
    if (count != list->n || x != list->cpn) return 4;
    if (list->cp1->prev) return 5;
    if (list->cpn->next) return 6;
  } else {
    if (list->cp1) return 7;
    if (list->cpn) return 8;
  }
  if (ag_box_check(list->box, list->dim) != 0) return 9;
  return 0;
}

static int cpl_compare(AG_OB *oa, AG_OB *ob) {
  const AG_CP_LIST *a = Cpl(oa), *b = Cpl(ob);
  if (a->dim != b->dim) return 1;
  if (a->n != b->n) return 2;
  const AG_CPOINT *x = a->cp1, *y = b->cp1;
  for (int i = 0; i < a->n; i++, x = x->next, y = y->next) {
    // Chains that end together before n points count as equal up to here; a chain that ends alone
    // gives 4.
    if (!x && !y) break;
    if (!x || !y) return 4;
    if (!ag_v_eq_rel(x->P, y->P, a->dim)) return 3;
  }
  if (ag_box_compare(a->box, b->box, a->dim)) return 5;
  return 0;
}

static AG_OB *cpl_new(void) {
  // Zeroed memory is already a valid empty list: no nodes, no neighbours, no box and n = 0.
  AG_CP_LIST *list = (AG_CP_LIST *)ag_mem_zalloc(sizeof(AG_CP_LIST));
  if (list) list->rec = AG_ID_CP_LIST;
  return list;
}

// Nodes and box go before the list itself, since both calls read its dim. The neighbouring lists
// are joined to each other.
static int cpl_delete(AG_OB **ob) {
  AG_CP_LIST *list = Cpl(*ob);
  ag_db_cps(&list->cp1, list->dim);
  if (list->next) list->next->prev = list->prev;
  if (list->prev) list->prev->next = list->next;
  ag_db_mmbox(&list->box, list->dim);
  ag_mem_free(&list);
  *ob = nullptr;
  return 0;
}

// The copy stands alone, without neighbours, and gets no box; cpl_box builds one from the points
// when asked.
static AG_OB *cpl_copy(AG_OB *ob) {
  const AG_CP_LIST *list = Cpl(ob);
  if (list->n < 0 || list->dim < 1) return nullptr;
  AG_CP_LIST *copy = ag_bld_cpl(nullptr, nullptr, list->n, list->dim);
  if (!copy) return nullptr;
  AG_CPOINT *y = copy->cp1;
  for (const AG_CPOINT *x = list->cp1; x && y; x = x->next, y = y->next)
    ag_v_copy(x->P, y->P, list->dim);
  return copy;
}

static int cpl_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_CP_LIST *list = Cpl(ob);
  ag_print_fmt("cpl pointer: " AG_ADDR_FMT "\n", ag_addr(list));
  ag_print_fmt("->next       " AG_ADDR_FMT "\n", ag_addr(list->next));
  ag_print_fmt("->prev       " AG_ADDR_FMT "\n", ag_addr(list->prev));
  ag_print_fmt("->dim        %d\n", list->dim);
  ag_print_fmt("->n          %d\n", list->n);
  if (level == 1) return 0;
  ag_box_print(list->box, list->dim);
  int number = 1;
  for (const AG_CPOINT *x = list->cp1; x && number <= list->n; x = x->next, number++) {
    ag_print_fmt("%3d: (", number);
    for (int i = 0; i < list->dim; i++) ag_print_fmt(" %g", x->P[i]);
    ag_print_fmt(" )\n");
  }
  return 0;
}

// The order is count, dimension, points, box, and cpl_read depends on it. A dimension below 1 is
// refused here as it is there.
static int cpl_write(AG_OB *ob, void *stream) {
  const AG_CP_LIST *list = Cpl(ob);
  if (list->n < 0 || list->dim < 1) return -1;
  if (ag_write_int(list->n, stream) != 0 || ag_write_int(list->dim, stream) != 0) return -1;
  const AG_CPOINT *x = list->cp1;
  for (int i = 0; i < list->n; i++, x = x->next)
    if (!x || !x->P || ag_write_dbls(x->P, list->dim, stream) != 0) return -1;
  ag_box_write(list->box, list->dim, stream);
  return 0;
}

// Expects an empty list, as cpl_new makes it, because nodes are appended after cpn and n is
// counted up.
static int cpl_read(void *stream, AG_OB *ob) {
  AG_CP_LIST *list = Cpl(ob);
  int n = 0, dim = 0;
  if (ag_read_int(&n, stream) != 0 || ag_read_int(&dim, stream) != 0) return -1;
  // The dimension is bounded before it sizes any node's coordinate array.
  if (n < 0 || dim < 1 || dim > AG_STREAM_MAX_DIM) return -1;
  list->dim = dim;
  // Nodes are made as their points arrive, never from the count alone.
  for (int i = 0; i < n; i++) {
    AG_CPOINT *node = ag_bld_cp(nullptr, list->cpn, dim);
    if (!node) return -1;
    if (!list->cp1) list->cp1 = node;
    list->cpn = node;
    // The node is linked and counted before its coordinates arrive, so when the stream ends early,
    // deleting the list still frees it.
    list->n++;
    if (ag_read_dbls(node->P, dim, stream) != 0) return -1;
  }
  return ag_box_read_dim(stream, dim, &list->box);
}

static AG_OB *cpl_next(AG_OB *ob) { return Cpl(ob)->next; }
static AG_OB *cpl_prev(AG_OB *ob) { return Cpl(ob)->prev; }
static int cpl_count(AG_OB *ob) { return Cpl(ob)->n; }

static long cpl_size(AG_OB *ob) {
  const AG_CP_LIST *list = Cpl(ob);
  const long point = (long)sizeof(AG_CPOINT) + (long)list->dim * (long)sizeof(double);
  return (long)sizeof(AG_CP_LIST) + list->n * point + ag_box_bytes(list->box, list->dim);
}

/* Applies op to the wrapper of every point; -1 when any call failed, and
 * when the list has no points to work on. */
template <typename Op>
static int each_point(AG_CP_LIST *list, AG_POINT *w, Op op) {
  if (list->dim < 1 || list->n < 1 || !list->cp1) return -1;
  // A failure is remembered but does not stop the loop, so the remaining points are still
  // processed.
  int result = 0;
  int i = 0;
  for (AG_CPOINT *x = list->cp1; x && i < list->n; x = x->next, i++)
    if (op(ag_pt_wrap(w, list->dim, x->P)) != 0) result = -1;
  return result;
}

static int cpl_visit(AG_OB *ob) {
  AG_CP_LIST *list = Cpl(ob);
  // An empty list is a successful visit, whereas each_point would report -1 for it.
  if (list->dim < 1 || list->n < 1 || !list->cp1) return 0;
  return each_point(list, &s_wrap.visit, [](AG_POINT *p) { return ag_ob_visit(p); });
}

/* ------------------------------------------------------------------------
 * Geometric slots
 * ------------------------------------------------------------------------ */

static int cpl_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_CP_LIST *list = Cpl(ob);
  if (list->dim < 1) return -1;
  if (!list->box && !(list->box = ag_bld_mmbox(list->dim))) return -1;
  // A null corner leaves that side of the box as it is.
  if (min) ag_v_copy(min, list->box->min, list->dim);
  if (max) ag_v_copy(max, list->box->max, list->dim);
  return 0;
}

static AG_MMBOX *cpl_box(AG_OB *ob) {
  AG_CP_LIST *list = Cpl(ob);
  // Only the first coordinate decides whether the stored box is valid. The returned box still
  // belongs to the list.
  if (list->box && list->box->max[0] >= list->box->min[0]) return list->box;
  if (list->n < 1 || list->dim < 1 || !list->cp1) return nullptr;
  // Both corners start at the first point and then grow. Points (1, 5) and (3, 2) start from min =
  // max = (1, 5) and end with min (1, 2) and max (3, 5).
  if (cpl_box_set(ob, list->cp1->P, list->cp1->P) != 0) return nullptr;
  int i = 1;
  for (const AG_CPOINT *x = list->cp1->next; x && i < list->n; x = x->next, i++)
    ag_box_add_pt(list->box, x->P, list->box, list->dim);
  return list->box;
}

static int cpl_box_update(AG_OB *ob) {
  ag_cpl_reset_box(Cpl(ob));
  return 0;
}

// Computes the box if necessary. Either output may be null, and -1 means that no box could be
// made, as for a list without points.
static int cpl_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = cpl_box(ob);
  if (!box) return -1;
  if (min) ag_v_copy(box->min, min, Cpl(ob)->dim);
  if (max) ag_v_copy(box->max, max, Cpl(ob)->dim);
  return 0;
}

static int cpl_dim(AG_OB *ob) { return Cpl(ob)->dim; }

static int cpl_mirror(AG_OB *ob, const double *point, const double *normal) {
  AG_CP_LIST *list = Cpl(ob);
  const int r = each_point(list, &s_wrap.mirror,
                           [&](AG_POINT *p) { return ag_mirror(p, point, normal); });
  // A mirrored box need not stay aligned with the axes, so it is rebuilt from the moved points.
  ag_box_update(ob);
  return r;
}

static int cpl_scale(AG_OB *ob, const double *centre, double factor) {
  AG_CP_LIST *list = Cpl(ob);
  int r = each_point(list, &s_wrap.scale,
                     [&](AG_POINT *p) { return ag_scale(p, centre, factor); });
  // Scaling keeps a box aligned with the axes, so an existing one is scaled along with the points.
  // A missing one is left for cpl_box to compute.
  if (list->box && ag_box_scale(list->box, centre, factor, list->dim) != 0) r = -1;
  return r;
}

static int cpl_matrix(AG_OB *ob, double **rows) {
  AG_CP_LIST *list = Cpl(ob);
  const int r = each_point(list, &s_wrap.matrix,
                           [&](AG_POINT *p) { return ag_transform(p, rows); });
  // A general matrix can rotate or shear, so the box is recomputed from the points.
  ag_box_update(ob);
  return r;
}

static int cpl_translate(AG_OB *ob, const double *vector) {
  AG_CP_LIST *list = Cpl(ob);
  int r = each_point(list, &s_wrap.translate,
                     [&](AG_POINT *p) { return ag_translate(p, vector); });
  if (list->box && ag_box_translate(list->box, vector, list->dim) != 0) r = -1;
  return r;
}

static constexpr AG_CLASS_RECORD make_record() {
  // Slots not assigned below, the parametric group among them, stay null.
  AG_CLASS_RECORD r = {};
  r.name = "AG_CP_LIST";
  r.size = sizeof(AG_CP_LIST);
  r.messages = &kMessages;
  r.ob.check = cpl_check;
  r.ob.compare = cpl_compare;
  r.ob.copy = cpl_copy;
  r.ob.new_ob = cpl_new;
  r.ob.delete_ob = cpl_delete;
  r.ob.print = cpl_print;
  r.ob.read = cpl_read;
  r.ob.write = cpl_write;
  r.ob.next = cpl_next;
  r.ob.prev = cpl_prev;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = cpl_count;
  r.ob.mem_size = cpl_size;
  r.ob.visit = cpl_visit;
  r.gob.box_of = cpl_box;
  r.gob.box_update = cpl_box_update;
  r.gob.box_get = cpl_box_get;
  r.gob.box_set = cpl_box_set;
  r.gob.dim = cpl_dim;
  r.gob.mirror = cpl_mirror;
  r.gob.scale = cpl_scale;
  r.gob.matrix = cpl_matrix;
  r.gob.translate = cpl_translate;
  return r;
}

// Not const, because registration sets the parent and ag_class_set_visit may replace the visit
// hook. The table keeps its address, so it must have static lifetime.
static AG_CLASS_RECORD s_record = make_record();

void ag_reg_cp_list(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_CP_LIST] = &s_record;
}

// Keeps a one-dimensional list in ascending order and creates it on first use. Inserting 2 into 1,
// 3 passes the 1, stops at the 3 and links the new node between them. Equal values are kept, not
// merged. A failed node allocation leaves the values unchanged and is not reported.
void ag_cpl_add_t(double t, AG_CP_LIST **list) {
  if (!list) return;
  if (!*list) {
    *list = ag_bld_cpl(nullptr, nullptr, 0, 1);
    if (!*list) return;
  }
  AG_CP_LIST *L = *list;
  AG_CPOINT *at = L->cp1;
  if (at && t >= at->P[0]) {
    at = at->next;
    while (at && at->P[0] < t) at = at->next;
  }
  // Insert in front of at, or after the last node when at is null.
  AG_CPOINT *node = at ? ag_bld_cp(at, at->prev, 1) : ag_bld_cp(nullptr, L->cpn, 1);
  if (!node) return;
  node->P[0] = t;
  if (!at) L->cpn = node;
  // This covers a new smallest value as well as an empty list, where at and cp1 are both null.
  if (at == L->cp1) L->cp1 = node;
  L->n++;
}

