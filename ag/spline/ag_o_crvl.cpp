/* ag_o_crvl.cpp: the AG_CRVS_LIST class (id 13): a linear chain of nodes
 * each holding an AG_CURVE that the list owns, with its builders.  Stream
 * readers accept only curves as entries. */
#include "ag/ag.h"

// Keeps curves in a counted, null-terminated chain of nodes and offers the chain as one object to
// the class table. The list owns its nodes and their curves: crvs0 is the head, n the count and
// crvs an optional cursor. Copying and reading both start from an empty list and append through
// ag_crvl_add, so links and count change together. Transforms, visits and the dimension go through
// each_curve, which hands the work to the curves one by one. No box is stored for the list; its
// corners are worked out from the curves on request.
static const char *const kCheckMessages[] = {
    "0: 9 (number of valid AG_CRVS_LIST ag_check() messages)",
    "1: The AG_CRVS_LIST object class record is corrupt.",
    "2: ->n < 0",
    "3: ->n == 0 but ->crvs0 != NULL",
    "4: ->n == 0 but ->crvs != NULL",
    "5: fewer than ->n AG_CRVS in list",
    "6: there is a bad AG_CURVE in the list",
    "7: crvs0->prev != NULL",
    "8: the ->n - th AG_CRVS has ->next != NULL",
    "9: ->crvs is not in the list",
};
// crvl_compare returns positions in this table, so the order of the entries is part of its result.
static const char *const kCompareMessages[] = {
    "0: 4 (number of valid AG_CRVS_LIST ag_compare() messages)",
    "1: Different values of ->n",
    "2: Different AG_CURVEs in lists/loops",
    "3: The first list has fewer than ->n AG_CRVS",
    "4: The second list has fewer than ->n AG_CRVS",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

static AG_CRVS_LIST *Crvl(AG_OB *ob) { return static_cast<AG_CRVS_LIST *>(ob); }

/* ------------------------------------------------------------------------
 * Builders
 * ------------------------------------------------------------------------ */

AG_CRVS *ag_bld_crvl_node(AG_CRVS *next, AG_CRVS *prev, AG_CURVE *crv) {
  // The memory is not zeroed, so the links and the curve are set at once. Non-null neighbours are
  // pointed at the new node, but a list's n and crvs0 are left to the caller.
  AG_CRVS *node = (AG_CRVS *)ag_mem_alloc(sizeof(AG_CRVS));
  if (!node) return nullptr;
  node->next = next;
  node->prev = prev;
  node->crv = crv;
  if (next) next->prev = node;
  if (prev) prev->next = node;
  return node;
}

AG_CRVS_LIST *ag_bld_crvl(AG_CURVE *crv) {
  AG_CRVS_LIST *list = static_cast<AG_CRVS_LIST *>(ag_ob_new(AG_ID_CRVS_LIST));
  // Without a curve the result is a valid empty list, and a failed allocation returns null by the
  // same line.
  if (!list || !crv) return list;
  list->crvs0 = list->crvs = ag_bld_crvl_node(nullptr, nullptr, crv);
  if (!list->crvs0) {
    // The curve was not attached to a node, so deleting the list leaves it with the caller.
    ag_ob_delete_as(&list);
    return nullptr;
  }
  list->n = 1;
  return list;
}

void ag_db_crvl_nodes(AG_CRVS **head) {
  if (!head || !*head) return;
  AG_CRVS *first = *head;
  for (AG_CRVS *node = first; node;) {
    // The next pointer is read before the node is freed. Comparing it with the first node lets the
    // same loop release a closed ring as well as a chain.
    AG_CRVS *next = node->next;
    ag_ob_delete_as(&node->crv);
    ag_mem_free(&node);
    node = next == first ? nullptr : next;
  }
  *head = nullptr;
}

int ag_crvl_add(AG_CRVS_LIST *list, AG_CURVE *crv) {
  // A missing list or curve is answered with 0 although nothing is added.
  if (!list || !crv) return 0;
  // Finding the tail takes a walk over the whole chain, so the cost of an append grows with the
  // length of the list.
  AG_CRVS *last = list->crvs0;
  while (last && last->next) last = last->next;
  AG_CRVS *node = ag_bld_crvl_node(nullptr, last, crv);
  // On failure the list is unchanged and the curve still belongs to the caller; on success the
  // list owns it.
  if (!node) return -1;
  if (!list->crvs0) list->crvs0 = node;
  list->n++;
  return 0;
}

/* ------------------------------------------------------------------------
 * Object slots
 * ------------------------------------------------------------------------ */

static int crvl_check(AG_OB *ob) {
  const AG_CRVS_LIST *list = Crvl(ob);
  if (ag_class_verify(list->rec, AG_ID_GOB, "AG_CRVS_LIST", sizeof(AG_CRVS_LIST)))
    return 1;
  if (list->n < 0) return 2;
  if (list->n == 0) {
    if (list->crvs0) return 3;
    if (list->crvs) return 4;
    return 0;
  }
  // A head with a predecessor would mean a ring or a pointer into the middle of a chain; the list
  // has to begin at crvs0.
  if (list->crvs0 && list->crvs0->prev) return 7;
  // A null cursor counts as found from the start, which suits lists grown by ag_crvl_add, as that
  // function does not set crvs.
  int met = !list->crvs;
  const AG_CRVS *node = list->crvs0, *last = nullptr;
  for (int i = 0; i < list->n; i++, node = node->next) {
    if (!node) return 5;
    if (ag_check(node->crv) != 0) return 6;
    if (node == list->crvs) met = 1;
    last = node;
  }
  // n is at least 1 here and the loop has finished, so last is set. A further node would mean the
  // chain is longer than n.
  if (last->next) return 8;
  if (!met) return 9;
  return 0;
}

static int crvl_compare(AG_OB *oa, AG_OB *ob) {
  const AG_CRVS_LIST *a = Crvl(oa), *b = Crvl(ob);
  if (a->n != b->n) return 1;
  const AG_CRVS *x = a->crvs0, *y = b->crvs0;
  // Order matters: curves are compared position by position, so the same curves in another order
  // give 2. Two empty lists are equal.
  for (int i = 0; i < a->n; i++, x = x->next, y = y->next) {
    if (!x) return 3;
    if (!y) return 4;
    if (ag_compare(x->crv, y->crv) != 0) return 2;
  }
  return 0;
}

static AG_OB *crvl_new(void) {
  AG_CRVS_LIST *list = (AG_CRVS_LIST *)ag_mem_zalloc(sizeof(AG_CRVS_LIST));
  if (list) list->rec = AG_ID_CRVS_LIST;
  return list;
}

static int crvl_delete(AG_OB **ob) {
  AG_CRVS_LIST *list = Crvl(*ob);
  // If the nodes form a ring, it is cut before the head so that the release ends on a null link.
  if (list->crvs0 && list->crvs0->prev) list->crvs0->prev->next = nullptr;
  ag_db_crvl_nodes(&list->crvs0);
  ag_mem_free(&list);
  *ob = nullptr;
  return 0;
}

static AG_OB *crvl_copy(AG_OB *ob) {
  const AG_CRVS_LIST *list = Crvl(ob);
  AG_CRVS_LIST *copy = static_cast<AG_CRVS_LIST *>(ag_ob_new(AG_ID_CRVS_LIST));
  if (!copy) return nullptr;
  const AG_CRVS *node = list->crvs0;
  for (int i = 0; i < list->n && node; i++, node = node->next) {
    AG_CURVE *crv = static_cast<AG_CURVE *>(ag_ob_copy(node->crv));
    if (!crv || ag_crvl_add(copy, crv) != 0) {
      // The new curve is not in the copy at this point, so it needs a delete of its own; the copy
      // then takes along the curves already added.
      ag_ob_delete_as(&crv);
      ag_ob_delete_as(&copy);
      return nullptr;
    }
  }
  return copy;
}

static int crvl_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_CRVS_LIST *list = Crvl(ob);
  ag_print_fmt("curve list pointer: " AG_ADDR_FMT "\n", ag_addr(list));
  ag_print_fmt("->n                 %d\n", list->n);
  ag_print_fmt("->crvs0             " AG_ADDR_FMT "\n", ag_addr(list->crvs0));
  ag_print_fmt("->crvs              " AG_ADDR_FMT "\n", ag_addr(list->crvs));
  if (level == 1) return 0;
  int result = 0;
  const AG_CRVS *node = list->crvs0;
  // Curves are printed two levels lower: level 2 hands them 0, at which ag_crv_print writes
  // nothing, and level 3 shows their fields.
  for (int i = 0; i < list->n && node; i++, node = node->next)
    if (ag_ob_print(node->crv, level - 2) != 0) result = -1;
  return result;
}

static int crvl_write(AG_OB *ob, void *stream) {
  const AG_CRVS_LIST *list = Crvl(ob);
  const AG_CRVS *node = list->crvs0;
  // No count is written. A 1 goes before each curve and a 0 ends the list, so two curves give 1,
  // curve, 1, curve, 0.
  for (int i = 0; i < list->n && node; i++, node = node->next)
    if (ag_write_int(1, stream) != 0 || ag_ob_write(node->crv, stream) != 0) return -1;
  return ag_write_int(0, stream);
}

static int crvl_read(void *stream, AG_OB *ob) {
  AG_CRVS_LIST *list = Crvl(ob);
  for (;;) {
    int flag = 0;
    // On failure the curves read so far stay in the list, which remains consistent and can be
    // deleted by its holder.
    if (ag_read_int(&flag, stream) != 0) return -1;
    if (flag == 0) return 0;
    if (flag != 1) return -1;
    AG_OB *crv = ag_ob_read(stream);
    if (!crv) return -1;
    // The list holds curves: any other object is refused.
    if (crv->rec != AG_ID_CURVE || ag_crvl_add(list, static_cast<AG_CURVE *>(crv)) != 0) {
      // A refused object was not taken over by the list, so it is released here.
      ag_ob_delete(&crv);
      return -1;
    }
  }
}

static AG_OB *crvl_sub(AG_OB *ob, int i) {
  const AG_CRVS_LIST *list = Crvl(ob);
  if (list->n < 1) return nullptr;
  // The index wraps in both directions, and the test above keeps n from being a zero divisor. With
  // n = 3, 7 gives 1, while -1 leaves a remainder of -1, which the next line turns into 2.
  i %= list->n;
  if (i < 0) i += list->n;
  const AG_CRVS *node = list->crvs0;
  for (int k = 0; k < i && node; k++) node = node->next;
  return node ? node->crv : nullptr;
}

static int crvl_count(AG_OB *ob) { return Crvl(ob)->n; }

static long crvl_size(AG_OB *ob) {
  const AG_CRVS_LIST *list = Crvl(ob);
  long bytes = (long)sizeof(AG_CRVS_LIST);
  const AG_CRVS *node = list->crvs0;
  for (int i = 0; i < list->n && node; i++, node = node->next)
    bytes += (long)sizeof(AG_CRVS) + ag_ob_size(node->crv);
  return bytes;
}

/* Applies op to every curve; -1 when any failed. */
template <typename Op>
static int each_curve(AG_OB *ob, Op op) {
  const AG_CRVS_LIST *list = Crvl(ob);
  int result = 0;
  const AG_CRVS *node = list->crvs0;
  // A failure is remembered but does not stop the walk, so the remaining curves are still handled.
  for (int i = 0; i < list->n && node; i++, node = node->next)
    if (op(node->crv) != 0) result = -1;
  return result;
}

static int crvl_visit(AG_OB *ob) {
  return each_curve(ob, [](AG_OB *c) { return ag_ob_visit(c); });
}

/* ------------------------------------------------------------------------
 * Geometric slots
 * ------------------------------------------------------------------------ */

static AG_MMBOX *crvl_box(AG_OB *) { return nullptr; }
// With no stored box there is nothing to refresh or overwrite, so both slots report failure.
static int crvl_no_box_update(AG_OB *) { return -1; }
static int crvl_no_box_set(AG_OB *, const double *, const double *) { return -1; }

static int crvl_dim(AG_OB *ob) {
  int d = 0;
  // The largest dimension among the curves stands for the list, and an empty list gives 0. The
  // lambda returns 0 because it has no failure to report.
  each_curve(ob, [&](AG_OB *c) {
    const int dc = ag_dim(c);
    if (dc > d) d = dc;
    return 0;
  });
  return d;
}

/* Corners of the boxes of the curves, widened coordinate by coordinate. */
static int crvl_box_get(AG_OB *ob, double *min, double *max) {
  const int d = crvl_dim(ob);
  if (d < 1) return -1;
  double lo[AG_STREAM_MAX_DIM], hi[AG_STREAM_MAX_DIM], cmin[AG_STREAM_MAX_DIM],
      cmax[AG_STREAM_MAX_DIM];
  // The corner arrays have a fixed size, so a larger dimension is refused before they are written.
  if (d > AG_STREAM_MAX_DIM) return -1;
  // A low corner above the high one marks the box as empty until a curve supplies real values.
  lo[0] = 1.0;
  hi[0] = -1.0;
  int reached = 0;
  each_curve(ob, [&](AG_OB *c) {
    const int dc = ag_dim(c);
    if (dc < 1 || dc > d || ag_box_get(c, cmin, cmax) != 0) return 0;
    // Coordinates not met before are taken over from this curve, since lo and hi hold nothing
    // there yet. If a 2D curve is followed by a 3D one, reached goes from 2 to 3: z is copied and
    // x and y are widened below.
    for (int i = reached; i < dc; i++) lo[i] = cmin[i], hi[i] = cmax[i];
    if (dc > reached) reached = dc;
    for (int i = 0; i < reached && i < dc; i++) {
      if (cmin[i] < lo[i]) lo[i] = cmin[i];
      if (cmax[i] > hi[i]) hi[i] = cmax[i];
    }
    return 0;
  });
  // The first coordinate is stored even when no curve had a box, so the caller then gets 1 and -1,
  // an empty range, along with the result -1.
  if (min) {
    min[0] = lo[0];
    for (int i = 1; i < reached; i++) min[i] = lo[i];
  }
  if (max) {
    max[0] = hi[0];
    for (int i = 1; i < reached; i++) max[i] = hi[i];
  }
  return reached > 0 ? 0 : -1;
}

static int crvl_mirror(AG_OB *ob, const double *point, const double *normal) {
  // There is no list box to bring up to date after a transform, so passing it on to the curves is
  // enough.
  return each_curve(ob, [&](AG_OB *c) { return ag_mirror(c, point, normal); });
}

static int crvl_scale(AG_OB *ob, const double *centre, double factor) {
  return each_curve(ob, [&](AG_OB *c) { return ag_scale(c, centre, factor); });
}

static int crvl_matrix(AG_OB *ob, double **rows) {
  return each_curve(ob, [&](AG_OB *c) { return ag_transform(c, rows); });
}

static int crvl_translate(AG_OB *ob, const double *vector) {
  return each_curve(ob, [&](AG_OB *c) { return ag_translate(c, vector); });
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_CRVS_LIST";
  r.size = sizeof(AG_CRVS_LIST);
  r.messages = &kMessages;
  r.ob.check = crvl_check;
  r.ob.compare = crvl_compare;
  r.ob.copy = crvl_copy;
  r.ob.new_ob = crvl_new;
  r.ob.delete_ob = crvl_delete;
  r.ob.print = crvl_print;
  r.ob.read = crvl_read;
  r.ob.write = crvl_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = crvl_sub;
  r.ob.count_sub = crvl_count;
  r.ob.mem_size = crvl_size;
  r.ob.visit = crvl_visit;
  r.gob.box_of = crvl_box;
  r.gob.box_update = crvl_no_box_update;
  r.gob.box_get = crvl_box_get;
  r.gob.box_set = crvl_no_box_set;
  r.gob.dim = crvl_dim;
  r.gob.mirror = crvl_mirror;
  r.gob.scale = crvl_scale;
  r.gob.matrix = crvl_matrix;
  r.gob.translate = crvl_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_crvs_list(AG_CLASS_RECORD **table) {
  // The class sits below AG_ID_GOB, in line with make_record, which fills the ob and gob groups
  // and no parametric ones.
  s_record.parent = AG_ID_GOB;
  table[AG_ID_CRVS_LIST] = &s_record;
}
