/* ag_o_sp_ary.cpp: the AG_SP_ARRAY class (id 10), an nu by nv grid of
 * AG_SPOINTs linked in u and v, with the grid builders and deleters.  Its
 * points reach the generic visit and transforms through wrapper
 * AG_POINTs; a read grid grows node by node as its points arrive. */
#include "ag_o_pt.h"

// Keeps a rectangular grid of points as separately allocated nodes, each owning its coordinates
// and linked both ways to its neighbours in u and v; sp1 is the first node of the first row and
// spn the last node of the last. Builder and reader add nodes row by row through grid_node, and
// deletion follows the links instead of the stored sizes, so a half-built grid can be released.
// Visits and transforms go through each_point, which presents every node's coordinates as a
// wrapper point. The box is a separate allocation filled on demand, so whatever moves points must
// also refresh or transform it.
static const char *const kCheckMessages[] = {
    "0: 23 (number of valid AG_SP_ARRAY ag_check() messages)",
    "1: The AG_SP_ARRAY object class record is corrupt.",
    "2: ->dim < 0",
    "3: ->nu < 0",
    "4: ->nv < 0",
    "5: ->nu > 0 but ->nv == 0",
    "6: ->nv > 0 but ->nu == 0",
    "7: ->nu = ->nv = 0 but ->sp1 or ->spn != NULL",
    "8: ->uprev != NULL on left side",
    "9: ->vprev != NULL on bottom",
    "10: ->vprev == NULL when it shouldn't",
    "11: ->vprev->vnext = itself",
    "12: ->vnext != NULL on top",
    "13: ->vnext == NULL when it shouldn't",
    "14: ->vnext->vprev != itselt",
    "15: ->uprev != NULL on left side",
    "16: ->uprev == NULL when it shouldn't",
    "17: ->uprev->unext != itself",
    "18: ->unext != NULL on right side",
    "19: ->unext == NULL when it shouldn't",
    "20: ->unext->uprev != itself",
    "21: ->nu > actual number of columns",
    "22: ->nv > actual number of rows",
    "23: ->box is bad",
};
static const char *const kCompareMessages[] = {
    "0: 5 (number of valid AG_SP_ARRAY ag_compare() messages)",
    "1: different dimensions",
    "2: different ->nu values",
    "3: different ->nv values",
    "4: different points",
    "5: different ->box values",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* Grids read from outside input hold at most this many points. */
#define AG_SPA_MAX_POINTS (1 << 22)

// A wrapper is refilled for each point, so its contents hold only during the call it is passed to
// and a pointer to it must not be kept. Separate records stop one kind of operation from
// overwriting the wrapper of another.
static AG_PT_WRAPPERS s_wrap;

static AG_SP_ARRAY *Spa(AG_OB *ob) { return static_cast<AG_SP_ARRAY *>(ob); }

/* ------------------------------------------------------------------------
 * Grid builders
 * ------------------------------------------------------------------------ */

AG_SPOINT *ag_bld_spa_node(AG_SPOINT *unext, AG_SPOINT *uprev, AG_SPOINT *vnext,
                           AG_SPOINT *vprev, double *P) {
  // The node takes over P, which is later freed with it. On failure P stays with the caller and no
  // neighbour has been touched.
  AG_SPOINT *node = (AG_SPOINT *)ag_mem_alloc(sizeof(AG_SPOINT));
  if (!node) return nullptr;
  node->unext = unext;
  node->uprev = uprev;
  node->vnext = vnext;
  node->vprev = vprev;
  node->P = P;
  // Neighbours are pointed back at the new node, replacing their old links, so a node can be put
  // between two others: with uprev A and unext B, the row A-B becomes A-node-B. Any of the four
  // may be null.
  if (unext) unext->uprev = node;
  if (uprev) uprev->unext = node;
  if (vnext) vnext->vprev = node;
  if (vprev) vprev->vnext = node;
  return node;
}

// Any node of the grid will do as the argument, since the walk finds the first one itself. The
// caller's pointer is cleared, but other pointers into the grid, such as spn, are left dangling.
void ag_db_spa_nodes(AG_SPOINT **node, int dim) {
  (void)dim;
  if (!node || !*node) return;
  // From the grid's first node, row by row: every row starts in the first
  // column, so a partly built last row is reached too.
  AG_SPOINT *row = *node;
  while (row->vprev) row = row->vprev;
  while (row->uprev) row = row->uprev;
  while (row) {
    // The link to the next row lives in this row's first node, so it must be read before that node
    // is freed.
    AG_SPOINT *next_row = row->vnext;
    for (AG_SPOINT *x = row; x;) {
      AG_SPOINT *after = x->unext;
      ag_mem_free(&x->P);
      ag_mem_free(&x);
      x = after;
    }
    row = next_row;
  }
  *node = nullptr;
}

// Unlinks and frees just the node passed in, not a whole row, and joins its neighbours on either
// side to each other. It knows nothing of the owning array, so sp1, spn, nu and nv are the
// caller's to correct.
void ag_db_spa_row(AG_SPOINT **node, int dim) {
  (void)dim;
  if (!node || !*node) return;
  AG_SPOINT *x = *node;
  if (x->uprev) x->uprev->unext = x->unext;
  if (x->unext) x->unext->uprev = x->uprev;
  if (x->vprev) x->vprev->vnext = x->vnext;
  if (x->vnext) x->vnext->vprev = x->vprev;
  ag_mem_free(&x->P);
  ag_mem_free(node);
}

/* Appends one node with a point of dim zeros after left (in its row) and
 * above below (in its column); null when it cannot be allocated. */
static AG_SPOINT *grid_node(AG_SPOINT *left, AG_SPOINT *below, int dim) {
  double *P = (double *)ag_mem_zalloc((size_t)dim * sizeof(double));
  AG_SPOINT *node = P ? ag_bld_spa_node(nullptr, left, nullptr, below, P) : nullptr;
  // Reached when either allocation failed; if only the node is missing, this releases the
  // coordinates that nobody took over.
  if (!node) ag_mem_free(&P);
  return node;
}

AG_SPOINT *ag_bld_spa_nodes(int nu, int nv, int dim) {
  if (nu < 1 || nv < 1 || dim < 1) return nullptr;
  AG_SPOINT *first = nullptr, *row_start = nullptr;
  for (int j = 0; j < nv; j++) {
    // row_start still holds the previous row here, so below starts under column 0 and steps right
    // in time with i. For nu = 3, nv = 2 the nodes are made in order 0 to 5, and node 4 gets node
    // 3 on its left and node 1 below.
    AG_SPOINT *below = row_start, *left = nullptr;
    for (int i = 0; i < nu; i++) {
      AG_SPOINT *node = grid_node(left, below, dim);
      if (!node) {
        // Every node made so far is already linked to first, so this one call frees them all.
        ag_db_spa_nodes(&first, dim);
        return nullptr;
      }
      if (i == 0) row_start = node;
      if (!first) first = node;
      left = node;
      if (below) below = below->unext;
    }
  }
  return first;
}

/* The node in the last row and last column of a grid from first. */
static AG_SPOINT *grid_corner(AG_SPOINT *first) {
  // A null first passes through as null, which ag_bld_spa relies on when its nodes could not be
  // made. The route is up the first column and then right, so the last row must be complete.
  AG_SPOINT *x = first;
  while (x && x->vnext) x = x->vnext;
  while (x && x->unext) x = x->unext;
  return x;
}

AG_SP_ARRAY *ag_bld_spa(int nu, int nv, int dim) {
  AG_SP_ARRAY *a = static_cast<AG_SP_ARRAY *>(ag_ob_new(AG_ID_SP_ARRAY));
  if (!a) return nullptr;
  a->dim = dim;
  a->nu = nu;
  a->nv = nv;
  // Sizes below 1 give no nodes, so the call ends in null; an empty grid is made with ag_ob_new
  // instead, as spa_copy does.
  a->sp1 = ag_bld_spa_nodes(nu, nv, dim);
  a->spn = grid_corner(a->sp1);
  // The box is only allocated here, not fitted to the points.
  a->box = dim >= 1 ? ag_bld_mmbox(dim) : nullptr;
  // Whichever part is missing, the object is deleted with what it already holds, and the null
  // return relies on the delete clearing a.
  if (!a->sp1 || !a->box) ag_ob_delete_as(&a);
  return a;
}

void ag_db_spa(AG_SP_ARRAY **array) { ag_ob_delete_as(array); }

/* ------------------------------------------------------------------------
 * Object slots
 * ------------------------------------------------------------------------ */

/* The links of one node of row j, column i; 0 or the failed message. */
static int check_node(const AG_SPOINT *x, int i, int j, int nu, int nv) {
  // A link leading out of the grid must be null, and an inner link must exist and be answered by
  // its neighbour. With nu = 3, the node at i = 2 must have no unext, while the one at i = 1 needs
  // an unext whose uprev leads back to it.
  if (j == 0) {
    if (x->vprev) return 9;
  } else {
    if (!x->vprev) return 10;
    if (x->vprev->vnext != x) return 11;
  }
  if (j == nv - 1) {
    if (x->vnext) return 12;
  } else {
    if (!x->vnext) return 13;
    if (x->vnext->vprev != x) return 14;
  }
  if (i == 0) {
    if (x->uprev) return 15;
  } else {
    if (!x->uprev) return 16;
    if (x->uprev->unext != x) return 17;
  }
  if (i == nu - 1) {
    if (x->unext) return 18;
  } else {
    if (!x->unext) return 19;
    if (x->unext->uprev != x) return 20;
  }
  return 0;
}

static int spa_check(AG_OB *ob) {
  const AG_SP_ARRAY *a = Spa(ob);
  if (ag_class_verify(a->rec, AG_ID_GOB, "AG_SP_ARRAY", sizeof(AG_SP_ARRAY))) return 1;
  if (a->dim < 0) return 2;
  if (a->nu < 0) return 3;
  if (a->nv < 0) return 4;
  if (a->nu > 0 && a->nv == 0) return 5;
  if (a->nu == 0 && a->nv > 0) return 6;
  // An empty grid passes without its box being examined.
  if (a->nu == 0 && a->nv == 0) return a->sp1 || a->spn ? 7 : 0;
  int rows = 0;
  // Both loops are capped by the stored sizes, so links that form a ring cannot keep the check
  // running.
  for (const AG_SPOINT *row = a->sp1; row && rows < a->nv; row = row->vnext, rows++) {
    if (row->uprev) return 8;
    int columns = 0;
    for (const AG_SPOINT *x = row; x && columns < a->nu; x = x->unext, columns++)
      if (const int r = check_node(x, columns, rows, a->nu, a->nv)) return r;
    if (columns < a->nu) return 21;
  }
  // Also the result when the sizes are positive but sp1 is null, as the loop above then never
  // runs.
  if (rows < a->nv) return 22;
  if (ag_box_check(a->box, a->dim) != 0) return 23;
  return 0;
}

static int spa_compare(AG_OB *oa, AG_OB *ob) {
  const AG_SP_ARRAY *a = Spa(oa), *b = Spa(ob);
  if (a->dim != b->dim) return 1;
  if (a->nu != b->nu) return 2;
  if (a->nv != b->nv) return 3;
  // Sizes are known to match by now, so the two grids can be walked in step.
  const AG_SPOINT *ra = a->sp1, *rb = b->sp1;
  for (int j = 0; j < a->nv && ra && rb; j++, ra = ra->vnext, rb = rb->vnext) {
    const AG_SPOINT *x = ra, *y = rb;
    for (int i = 0; i < a->nu && x && y; i++, x = x->unext, y = y->unext)
      if (!ag_v_eq_rel(x->P, y->P, a->dim)) return 4;
  }
  if (ag_box_compare(a->box, b->box, a->dim)) return 5;
  return 0;
}

static AG_OB *spa_new(void) {
  AG_SP_ARRAY *a = (AG_SP_ARRAY *)ag_mem_zalloc(sizeof(AG_SP_ARRAY));
  if (a) a->rec = AG_ID_SP_ARRAY;
  return a;
}

static int spa_delete(AG_OB **ob) {
  AG_SP_ARRAY *a = Spa(*ob);
  // Needs only sp1, not nu or nv, so it also clears what a failed spa_read left behind.
  ag_db_spa_nodes(&a->sp1, a->dim);
  ag_db_mmbox(&a->box, a->dim);
  ag_mem_free(&a);
  *ob = nullptr;
  return 0;
}

static AG_OB *spa_copy(AG_OB *ob) {
  const AG_SP_ARRAY *a = Spa(ob);
  AG_SP_ARRAY *copy;
  // ag_bld_spa cannot make an empty grid, so the copy is a fresh object that takes over only the
  // dimension.
  if (a->nu < 1 || a->nv < 1) {
    copy = static_cast<AG_SP_ARRAY *>(ag_ob_new(AG_ID_SP_ARRAY));
    if (copy) copy->dim = a->dim;
    return copy;
  }
  copy = ag_bld_spa(a->nu, a->nv, a->dim);
  if (!copy) return nullptr;
  // Values are copied into nodes the copy already owns, so the two grids share no storage.
  const AG_SPOINT *ra = a->sp1;
  AG_SPOINT *rc = copy->sp1;
  for (; ra && rc; ra = ra->vnext, rc = rc->vnext) {
    const AG_SPOINT *x = ra;
    for (AG_SPOINT *y = rc; x && y; x = x->unext, y = y->unext)
      ag_v_copy(x->P, y->P, a->dim);
  }
  if (a->box) ag_box_copy(a->box, copy->box, a->dim);
  return copy;
}

/* Counts the rows from sp1 upwards. */
static int row_count(const AG_SP_ARRAY *a) {
  int rows = 0;
  for (const AG_SPOINT *row = a->sp1; row; row = row->vnext) rows++;
  return rows;
}

static int spa_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_SP_ARRAY *a = Spa(ob);
  ag_print_fmt("spary pointer: " AG_ADDR_FMT "\n", ag_addr(a));
  ag_print_fmt("->dim          %d\n", a->dim);
  ag_print_fmt("->nu           %d\n", a->nu);
  ag_print_fmt("->nv           %d\n", a->nv);
  ag_box_print(a->box, a->dim);
  if (level == 1) return 0;
  // The climb to the top row below does not test for null, so the rows are counted first.
  if (!a->sp1 || row_count(a) < a->nv) return -1;
  // From the top row down to the row of sp1; one line per coordinate.
  const AG_SPOINT *top = a->sp1;
  for (int j = 1; j < a->nv; j++) top = top->vnext;
  for (const AG_SPOINT *row = top; row; row = row->vprev) {
    // With dim = 3 and nu = 4, one grid row prints as three lines of four numbers: all first
    // coordinates, then all second, then all third.
    for (int c = 0; c < a->dim; c++) {
      int i = 0;
      for (const AG_SPOINT *x = row; x && i < a->nu; x = x->unext, i++)
        ag_print_fmt("%10g ", x->P[c]);
      ag_print_fmt("\n");
    }
    if (row != a->sp1) ag_print_fmt("\n");
    if (row == a->sp1) break;
  }
  ag_print_fmt("     (->sp1)\n");
  return 0;
}

static int spa_write(AG_OB *ob, void *stream) {
  const AG_SP_ARRAY *a = Spa(ob);
  // Empty grids are refused because spa_read accepts only sizes from 1 up. The stream holds dim,
  // nu, nv, the points row by row with u running fastest, then the box.
  if (a->dim < 1 || a->nu < 1 || a->nv < 1) return -1;
  if (ag_write_int(a->dim, stream) || ag_write_int(a->nu, stream) ||
      ag_write_int(a->nv, stream))
    return -1;
  const AG_SPOINT *row = a->sp1;
  for (int j = 0; j < a->nv; j++, row = row->vnext) {
    if (!row) return -1;
    const AG_SPOINT *x = row;
    for (int i = 0; i < a->nu; i++, x = x->unext)
      if (!x || !x->P || ag_write_dbls(x->P, a->dim, stream) != 0) return -1;
  }
  return ag_box_write(a->box, a->dim, stream);
}

static int spa_read(void *stream, AG_OB *ob) {
  AG_SP_ARRAY *a = Spa(ob);
  int dim = 0, nu = 0, nv = 0;
  if (ag_read_int(&dim, stream) || ag_read_int(&nu, stream) || ag_read_int(&nv, stream))
    return -1;
  // The product is formed in 64 bits so that large sizes cannot wrap past the limit: 65536 by
  // 65536 is 4294967296, which a 32-bit product would reduce to 0.
  if (dim < 1 || dim > AG_STREAM_MAX_DIM || nu < 1 || nv < 1 ||
      (int64_t)nu * nv > AG_SPA_MAX_POINTS)
    return -1;
  a->dim = dim;
  // The grid grows node by node as the points arrive; sp1 holds it so
  // that a failed read frees what was made.
  AG_SPOINT *row_start = nullptr;
  for (int j = 0; j < nv; j++) {
    AG_SPOINT *below = row_start, *left = nullptr;
    for (int i = 0; i < nu; i++) {
      AG_SPOINT *node = grid_node(left, below, dim);
      if (!node) return -1;
      if (!a->sp1) a->sp1 = node;
      if (i == 0) row_start = node;
      left = node;
      if (below) below = below->unext;
      // By now the node is linked into the grid, so a short stream leaves it to be freed with the
      // rest.
      if (ag_read_dbls(node->P, dim, stream) != 0) return -1;
    }
  }
  // Sizes are stored only once every node exists; after a failed read of a fresh object they are
  // still 0 although sp1 may hold part of a grid.
  a->nu = nu;
  a->nv = nv;
  a->spn = grid_corner(a->sp1);
  return ag_box_read_dim(stream, dim, &a->box);
}

static int spa_count(AG_OB *) { return 0; }

static long spa_size(AG_OB *ob) {
  const AG_SP_ARRAY *a = Spa(ob);
  // The operands are widened to long before multiplying. A 3 by 2 grid of dimension 3 counts six
  // node records and eighteen doubles, plus the array record and its box.
  const long point = (long)sizeof(AG_SPOINT) + (long)a->dim * (long)sizeof(double);
  return (long)sizeof(AG_SP_ARRAY) + (long)a->nu * a->nv * point +
         ag_box_bytes(a->box, a->dim);
}

/* Applies op to the wrapper of every grid point, row by row; -1 when any
 * call failed. */
template <typename Op>
static int each_point(AG_SP_ARRAY *a, AG_POINT *w, Op op) {
  // A failure is remembered but does not stop the walk, so the remaining points are still
  // processed and nothing is rolled back.
  int result = 0;
  AG_SPOINT *row = a->sp1;
  for (int j = 0; j < a->nv && row; j++, row = row->vnext) {
    AG_SPOINT *x = row;
    for (int i = 0; i < a->nu && x; i++, x = x->unext)
      if (op(ag_pt_wrap(w, a->dim, x->P)) != 0) result = -1;
  }
  return result;
}

static int spa_visit(AG_OB *ob) {
  return each_point(Spa(ob), &s_wrap.visit, [](AG_POINT *p) { return ag_ob_visit(p); });
}

/* ------------------------------------------------------------------------
 * Geometric slots
 * ------------------------------------------------------------------------ */

static AG_MMBOX *spa_box(AG_OB *ob) {
  AG_SP_ARRAY *a = Spa(ob);
  // A max not below min in the first coordinate marks the box as filled, and it is then returned
  // as it stands. It is not compared with the points, so code that moves them must call
  // spa_box_update.
  if (a->box && a->box->max[0] >= a->box->min[0]) return a->box;
  if (a->dim < 1) return nullptr;
  if (!a->box && !(a->box = ag_bld_mmbox(a->dim))) return nullptr;
  // With no points to enclose, the box is handed back unfilled.
  if (a->nu == 0 || !a->sp1) return a->box;
  // Passing no source box starts the result from the first point alone; the walk then widens it,
  // meeting that point again without effect.
  ag_box_add_pt(nullptr, a->sp1->P, a->box, a->dim);
  each_point(a, &s_wrap.visit, [&](AG_POINT *p) {
    ag_box_add_pt(a->box, p->array, a->box, a->dim);
    return 0;
  });
  return a->box;
}

static int spa_box_update(AG_OB *ob) {
  // Emptying the box first is what makes spa_box recompute it; otherwise the old extent would come
  // straight back.
  ag_box_empty(Spa(ob)->box);
  spa_box(ob);
  return 0;
}

static int spa_box_get(AG_OB *ob, double *min, double *max) {
  // Builds or fills the box if need be, so a plain query can allocate memory and fail.
  const AG_MMBOX *box = spa_box(ob);
  if (!box) return -1;
  if (min) ag_v_copy(box->min, min, Spa(ob)->dim);
  if (max) ag_v_copy(box->max, max, Spa(ob)->dim);
  return 0;
}

static int spa_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_SP_ARRAY *a = Spa(ob);
  if (a->dim < 1) return -1;
  if (!a->box && !(a->box = ag_bld_mmbox(a->dim))) return -1;
  // A null corner leaves the stored one as it is. The values given replace the computed extent
  // until the next box update.
  if (min) ag_v_copy(min, a->box->min, a->dim);
  if (max) ag_v_copy(max, a->box->max, a->dim);
  return 0;
}

static int spa_dim(AG_OB *ob) { return Spa(ob)->dim; }

static int spa_mirror(AG_OB *ob, const double *point, const double *normal) {
  const int r = each_point(Spa(ob), &s_wrap.mirror,
                           [&](AG_POINT *p) { return ag_mirror(p, point, normal); });
  // The mirror plane may be slanted, and then the image of the old box is no longer aligned with
  // the axes, so the extent is taken from the moved points. This happens even if some point
  // failed, since others have moved.
  ag_box_update(ob);
  return r;
}

static int spa_scale(AG_OB *ob, const double *centre, double factor) {
  AG_SP_ARRAY *a = Spa(ob);
  int r = each_point(a, &s_wrap.scale, [&](AG_POINT *p) { return ag_scale(p, centre, factor); });
  // Scaling about a centre keeps the box aligned with the axes, so it can be scaled itself without
  // another pass over the points.
  if (a->box && ag_box_scale(a->box, centre, factor, a->dim) != 0) r = -1;
  return r;
}

static int spa_matrix(AG_OB *ob, double **rows) {
  const int r = each_point(Spa(ob), &s_wrap.matrix,
                           [&](AG_POINT *p) { return ag_transform(p, rows); });
  // A general matrix can rotate or shear, so the box has to be computed again from the points.
  ag_box_update(ob);
  return r;
}

static int spa_translate(AG_OB *ob, const double *vector) {
  AG_SP_ARRAY *a = Spa(ob);
  int r = each_point(a, &s_wrap.translate, [&](AG_POINT *p) { return ag_translate(p, vector); });
  // Both corners shift by the same vector as the points. A grid without a box stays without one,
  // and spa_box builds it when asked.
  if (a->box && ag_box_translate(a->box, vector, a->dim) != 0) r = -1;
  return r;
}

static constexpr AG_CLASS_RECORD make_record() {
  // Slots not assigned below stay null from this empty initialiser.
  AG_CLASS_RECORD r = {};
  r.name = "AG_SP_ARRAY";
  r.size = sizeof(AG_SP_ARRAY);
  r.messages = &kMessages;
  r.ob.check = spa_check;
  r.ob.compare = spa_compare;
  r.ob.copy = spa_copy;
  r.ob.new_ob = spa_new;
  r.ob.delete_ob = spa_delete;
  r.ob.print = spa_print;
  r.ob.read = spa_read;
  r.ob.write = spa_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = spa_count;
  r.ob.mem_size = spa_size;
  r.ob.visit = spa_visit;
  r.gob.box_of = spa_box;
  r.gob.box_update = spa_box_update;
  r.gob.box_get = spa_box_get;
  r.gob.box_set = spa_box_set;
  r.gob.dim = spa_dim;
  r.gob.mirror = spa_mirror;
  r.gob.scale = spa_scale;
  r.gob.matrix = spa_matrix;
  r.gob.translate = spa_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_sp_array(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  // The table keeps the address of the static record, not a copy.
  table[AG_ID_SP_ARRAY] = &s_record;
}
