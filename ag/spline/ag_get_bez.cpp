/* ag_get_bez.cpp: the caches of one-span Bezier splines (by degree and
 * kind) and of min/max boxes (by dimension) that span-by-span algorithms
 * draw their short-lived records from.  A returned record is stripped of
 * everything that tied it to its last user before it is cached. */
#include <string.h>

#include "ag/ag.h"

// Keeps free lists of one-span splines and of boxes so that span-by-span work can reuse them. A
// request pops a matching list or else builds a new object; a return strips the object and pushes
// it, or destroys it when its list is full or its size falls outside the tables. A cached spline
// gives up its box to the box cache, so reusing one draws on both. The lists are plain statics
// without locking, so threads must not share them unguarded.
static AG_SPLINE *s_bez[AG_BEZ_CACHE_DEGREES][AG_BEZ_CACHE_KINDS];
static int s_bez_count[AG_BEZ_CACHE_DEGREES][AG_BEZ_CACHE_KINDS];
static AG_MMBOX *s_box[AG_BOX_CACHE_DIMS];
static int s_box_count[AG_BOX_CACHE_DIMS];
static int s_needs_init = 1;
static int s_registered = 0;

void ag_bez_cache_init(void) {
  memset(s_bez, 0, sizeof(s_bez));
  memset(s_bez_count, 0, sizeof(s_bez_count));
  memset(s_box, 0, sizeof(s_box));
  memset(s_box_count, 0, sizeof(s_box_count));
  s_needs_init = 0;
}

static void init_if_needed(void) {
  if (s_needs_init) ag_bez_cache_init();
}

/* ------------------------------------------------------------------------
 * Boxes: a cached box is linked through the first word of its min array.
 * ------------------------------------------------------------------------ */

static AG_MMBOX *box_link(const AG_MMBOX *box) {
  AG_MMBOX *next;
  memcpy(&next, box->min, sizeof(next));
  return next;
}

static void set_box_link(AG_MMBOX *box, AG_MMBOX *next) {
  memcpy(box->min, &next, sizeof(next));
}

AG_MMBOX *ag_box_cache_get(int dim) {
  init_if_needed();
  AG_MMBOX *box = nullptr;
  if (dim >= 1 && dim < AG_BOX_CACHE_DIMS && s_box[dim]) {
    box = s_box[dim];
    s_box[dim] = box_link(box);
    s_box_count[dim]--;
  } else {
    box = ag_bld_mmbox(dim);
  }
  // A reused box still carries link bytes in min, so it is emptied before it is handed out.
  if (box) ag_box_empty(box);
  return box;
}

int ag_box_cache_ret(AG_MMBOX **box, int dim) {
  init_if_needed();
  if (!box || !*box) return 0;
  AG_MMBOX *b = *box;
  *box = nullptr;
  // A link needs the room of a pointer in the min array.
  if (dim >= 1 && dim < AG_BOX_CACHE_DIMS && b->min && b->max &&
      s_box_count[dim] < AG_BOX_CACHE_PER_DIM &&
      (size_t)dim * sizeof(double) >= sizeof(AG_MMBOX *)) {
    set_box_link(b, s_box[dim]);
    s_box[dim] = b;
    s_box_count[dim]++;
    return 0;
  }
  ag_db_mmbox(&b, dim);
  return 0;
}

int ag_box_cache_free(void) {
  init_if_needed();
  for (int d = 0; d < AG_BOX_CACHE_DIMS; d++) {
    while (AG_MMBOX *b = s_box[d]) {
      // The head moves on before the box is destroyed, because the link lies in the box's own min
      // array.
      s_box[d] = box_link(b);
      ag_db_mmbox(&b, d);
    }
    s_box_count[d] = 0;
  }
  return 0;
}

int ag_box_cache_count(int dim) {
  return dim >= 0 && dim < AG_BOX_CACHE_DIMS ? s_box_count[dim] : 0;
}

/* ------------------------------------------------------------------------
 * One-span Bezier splines: a cached spline is linked through next.
 * ------------------------------------------------------------------------ */

AG_SPLINE *ag_bld_bez(int dim, int ctype, int m, int rat, int form) {
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, ctype, m, 1, rat, form);
  if (!bs) return nullptr;
  double *a = (double *)ag_mem_alloc(sizeof(double));
  double *b = (double *)ag_mem_alloc(sizeof(double));
  if (!a || !b) {
    ag_mem_free(&a);
    ag_mem_free(&b);
    ag_db_bs(&bs);
    return nullptr;
  }
  *a = 0.0;
  *b = 1.0;
  AG_CNODE *x = ag_bs_first_node(bs);
  // The nodes before noden share one double, and noden and those after it share the other, so
  // writing through node0 and noden later resets the whole knot vector.
  for (; x != bs->noden; x = x->next) x->t = a;
  for (; x; x = x->next) x->t = b;
  bs->node = bs->node0;
  return bs;
}

/* The knot doubles of node0 and noden get the values 0 and 1. */
static void unit_knots(AG_SPLINE *bs) {
  *bs->node0->t = 0.0;
  *bs->noden->t = 1.0;
  bs->node = bs->node0;
}

AG_SPLINE *ag_get_bez(int m, int rat, int ctype, int dim) {
  init_if_needed();
  // kind is the number of doubles per control point: a rational spline of dimension 2 and a
  // polynomial one of dimension 3 both have kind 3 and can reuse each other's records.
  const int kind = dim + (rat ? 1 : 0);
  if (m >= 1 && m < AG_BEZ_CACHE_DEGREES && kind >= 1 && kind < AG_BEZ_CACHE_KINDS &&
      s_bez[m][kind]) {
    AG_SPLINE *bs = s_bez[m][kind];
    AG_MMBOX *box = ag_box_cache_get(dim);
    // The box is fetched before the spline is unlinked, so a failure here leaves the spline list
    // and its count intact.
    if (!box) return nullptr;
    s_bez[m][kind] = bs->next;
    s_bez_count[m][kind]--;
    bs->next = bs->prev = bs;
    bs->rat = rat;
    bs->dim = dim;
    bs->ctype = ctype;
    bs->box = box;
    bs->prop = nullptr;
    unit_knots(bs);
    return bs;
  }
  AG_SPLINE *bs = ag_bld_bez(dim, ctype, m, rat, 0);
  if (bs) unit_knots(bs);
  return bs;
}

int ag_bez_cache_exit(void) {
  // Clearing the flag afterwards lets a later return register the clean-up again.
  ag_bez_cache_free();
  s_registered = 0;
  return 0;
}

int ag_ret_bez(AG_SPLINE **bsp) {
  init_if_needed();
  if (!bsp || !*bsp) return 0;
  // If registration fails the flag stays 0 and the next return tries again; this spline is still
  // taken back.
  if (!s_registered && ag_at_exit(ag_bez_cache_exit) == 0) s_registered = 1;
  AG_SPLINE *bs = *bsp;
  *bsp = nullptr;
  // Out of any ring it was in.
  if (bs->next && bs->next != bs) bs->next->prev = bs->prev;
  if (bs->prev && bs->prev != bs) bs->prev->next = bs->next;
  bs->next = bs->prev = nullptr;
  const int m = bs->m, kind = bs->dim + (bs->rat ? 1 : 0);
  if (m >= 1 && m < AG_BEZ_CACHE_DEGREES && kind >= 1 && kind < AG_BEZ_CACHE_KINDS &&
      bs->n == 1 && s_bez_count[m][kind] < AG_BEZ_CACHE_PER_LIST) {
    ag_prop_free_all(&bs->prop);
    // Boxes are listed by true dimension, so this must come before dim is overwritten with kind.
    ag_box_cache_ret(&bs->box, bs->dim);
    ag_bs_span_index_drop(bs);
    bs->mbk_hanger = nullptr;
    bs->rat = 0;
    // With rat 0 and dim equal to kind, the idle record still describes the real width of its
    // control points.
    bs->dim = kind;
    bs->ctype = 0;
    bs->form = 0;
    bs->next = s_bez[m][kind];
    s_bez[m][kind] = bs;
    s_bez_count[m][kind]++;
    return 0;
  }
  ag_db_bs(&bs);
  return 0;
}

int ag_bez_cache_free(void) {
  init_if_needed();
  for (int m = 0; m < AG_BEZ_CACHE_DEGREES; m++) {
    for (int k = 0; k < AG_BEZ_CACHE_KINDS; k++) {
      while (AG_SPLINE *bs = s_bez[m][k]) {
        s_bez[m][k] = bs->next;
        // The free-list link is cleared so that the spline is destroyed on its own, without
        // reference to the next cached one.
        bs->next = bs->prev = nullptr;
        ag_db_bs(&bs);
      }
      s_bez_count[m][k] = 0;
    }
  }
  return ag_box_cache_free();
}

int ag_bez_cache_count(int m, int kind) {
  if (m < 0 || m >= AG_BEZ_CACHE_DEGREES || kind < 0 || kind >= AG_BEZ_CACHE_KINDS) return 0;
  return s_bez_count[m][kind];
}
