/* ag_bld_bs.cpp: spline records and their node lists: nodes with shared
 * knot doubles, builders (empty, uniform knots, shaped like another),
 * copies of splines and rings, and the take-over that replaces a spline's
 * contents in place.  Every allocation is checked; a failed builder frees
 * what it made and answers null. */
#include <limits.h>
#include <sanitizer/asan_interface.h>
#include <string.h>

#include "ag_bs_span.h"
#include "ag_bs_home.h"

/* ------------------------------------------------------------------------
 * Nodes
 * ------------------------------------------------------------------------ */

AG_CNODE *ag_bld_node(AG_CNODE *next, AG_CNODE *prev, double *Pw, double *t) {
  AG_CNODE *node = (AG_CNODE *)ag_mem_alloc(sizeof(AG_CNODE));
  if (!node) return nullptr;
  ag_cnode_generation++;
  node->next = next;
  node->prev = prev;
  node->Pw = Pw;
  node->t = t;
  if (next) next->prev = node;
  if (prev) prev->next = node;
  return node;
}

static void free_blocks(AG_SPLINE *bs);

/* Frees one node; a point inside owner's block stays (owner may be
 * null). */
static void db_node(AG_CNODE **node, AG_SPLINE *owner) {
  if (!node || !*node) return;
  AG_CNODE *x = *node;
  ag_cnode_generation++;
  if (x->prev) x->prev->next = x->next;
  if (x->next) x->next->prev = x->prev;
  const int shared = (x->prev && x->prev->t == x->t) || (x->next && x->next->t == x->t);
  if (!shared) ag_mem_free(&x->t);
  ag_bs_free_pt(owner, &x->Pw);
  ag_mem_free(node);
}

void ag_db_node(AG_CNODE **node, int d) {
  (void)d;
  db_node(node, nullptr);
}

void ag_bs_db_node(AG_SPLINE *bs, AG_CNODE **node) {
  ag_bs_pts_drop(bs);
  db_node(node, bs);
}

/* The blocks of a node list go back in the reverse of the order the
 * builders take them (the control-point nodes with their points from
 * node0 on, then the nodes without a point, prepended one by one, then the
 * knot doubles): the allocator's cache hands out the last block released
 * first, so the next spline built from them gets them in the order this
 * one had, each node after the one before it, instead of backwards.
 * Points inside owner's block (owner may be null) are left to it. */
static void db_nodes(AG_CNODE **node, AG_SPLINE *owner) {
  if (!node || !*node) return;
  ag_cnode_generation++;
  // Find the first node; a ring is opened just before the given node.
  AG_CNODE *first = *node;
  while (first->prev && first->prev != *node) first = first->prev;
  if (first->prev) {
    first = *node;
    first->prev->next = nullptr;
    first->prev = nullptr;
  }
  AG_CNODE *last = first;
  while (last->next) last = last->next;
  // Runs of one knot are consecutive: the first node of a run frees its
  // double, after the rest of the run has been passed.
  for (AG_CNODE *x = last; x; x = x->prev)
    if (!x->prev || x->prev->t != x->t) ag_mem_free(&x->t);
  // The nodes without a point before the first one with a point, from the
  // first on, as the builders prepend them one by one before node0 (any
  // other node without a point goes with the rest).
  while (first && !first->Pw) {
    AG_CNODE *next = first->next;
    if (next) next->prev = nullptr;
    if (first == last) last = nullptr;
    ag_mem_free(&first);
    first = next;
  }
  // The rest from the last one back, each node before its point (the
  // point was taken first; a rational one is of the node's size).
  for (AG_CNODE *x = last; x;) {
    AG_CNODE *prev = x->prev;
    double *Pw = x->Pw;
    ag_mem_free(&x);
    ag_bs_free_pt(owner, &Pw);
    x = prev;
  }
  *node = nullptr;
}

void ag_db_nodes(AG_CNODE **node, int d) {
  (void)d;
  db_nodes(node, nullptr);
}

void ag_bs_db_nodes(AG_SPLINE *bs) {
  if (!bs) return;
  db_nodes(&bs->node0, bs);
  bs->noden = bs->node = nullptr;
  free_blocks(bs);
}

/* ------------------------------------------------------------------------
 * The block of control points
 * ------------------------------------------------------------------------ */

/* Before its points a block keeps its length in doubles and the next
 * block the same spline owns.  A spline owns more than one only after an
 * append that could not copy the appended points out of their block (out
 * of memory): it then takes that block along.
 *
 * The whole-spline builders make the record and its first block in one
 * allocation, the block right after the record, with room for a curve
 * record just before it: a curve of that spline alone built in the slot
 * (ag_crv_from_bs) is then read with its spline and the first points in
 * one sweep, and the rest stream in behind them.  Such a home block can
 * outlive its spline's use of it: another spline takes it over
 * (ag_bs_take, ag_bs_pts_adopt) while the record is deleted, the record
 * lives on after its block was let go, or the curve outlives the spline.
 * refs counts the holders of the allocation (the spline record, the chain
 * the block is in, a curve in the slot); the last to let go frees it.  A
 * block of its own has refs 0 and is freed with the chain. */
struct PtsHead {
  double *next;
  int len;
  short refs;
  char slot;    /* home blocks: 1 the curve slot is free, 2 taken */
  char grouped; /* home blocks: 1 when the home lies in a group, whose
                 * address is then the word right before the home */
};

/* The homes of a multi-piece curve's copies, and of the pieces the cut
 * into one-span pieces makes, are made in one allocation, one after
 * another in ring order, with this count of their holders in front of
 * them: the filters and the box then read a curve's
 * pieces with their points as one stream instead of one page each.  A
 * home whose last holder lets go stays in the allocation (poisoned for
 * AddressSanitizer) until the last home of the group goes: at most the
 * curve's size is kept after a piece was replaced or deleted. */
struct HomeGroup {
  long live;  /* homes made and not yet let go, and the cut while it
               * makes them (ag_piece_homes_open to _close) */
  long bytes; /* the allocation, this head included; the head is 16
               * bytes and every home with its link a multiple of 8, the
               * records' alignment */
};

/* The allocation of a home block: the curve slot, the spline record, the
 * head and the points, one after another (each a multiple of 8 bytes). */
static const size_t HOME_RECORD_AT = sizeof(AG_CURVE);
static const size_t HOME_HEAD_AT = sizeof(AG_CURVE) + sizeof(AG_SPLINE);

static PtsHead *head_of(double *pts) { return reinterpret_cast<PtsHead *>(pts) - 1; }
static const PtsHead *head_of(const double *pts) { return reinterpret_cast<const PtsHead *>(pts) - 1; }

static char *home_from_head(PtsHead *h) { return reinterpret_cast<char *>(h) - HOME_HEAD_AT; }
static char *home_from_record(AG_SPLINE *bs) { return reinterpret_cast<char *>(bs) - HOME_RECORD_AT; }
static AG_CURVE *slot_of(char *home) { return reinterpret_cast<AG_CURVE *>(home); }
static AG_SPLINE *record_of(char *home) { return reinterpret_cast<AG_SPLINE *>(home + HOME_RECORD_AT); }
static PtsHead *home_head(char *home) { return reinterpret_cast<PtsHead *>(home + HOME_HEAD_AT); }

static double *new_block(long len) {
  PtsHead *h = (PtsHead *)ag_mem_alloc(sizeof(PtsHead) + (size_t)len * sizeof(double));
  if (!h) return nullptr;
  h->next = nullptr;
  h->len = (int)len;
  h->refs = 0;
  h->slot = 0;
  h->grouped = 0;
  return reinterpret_cast<double *>(h + 1);
}

/* The bytes of a home holding a block of len doubles. */
static size_t home_bytes(long len) { return HOME_HEAD_AT + sizeof(PtsHead) + (size_t)len * sizeof(double); }

/* In a group, each home is preceded by the group's address. */
static const size_t GROUP_LINK = sizeof(HomeGroup *);
static HomeGroup *&group_of(char *home) { return *reinterpret_cast<HomeGroup **>(home - GROUP_LINK); }

/* One holder of a group (a home in it, or the cut making its homes) lets
 * go; the last frees it. */
static void release_group(HomeGroup *group) {
  if (--group->live > 0) return;
  ASAN_UNPOISON_MEMORY_REGION(group, (size_t)group->bytes);
  ag_mem_free(&group);
}

/* One holder of a home block's allocation lets go; the last frees it, or
 * for a home in a group hands it back to the group, which goes with its
 * last home. */
static void release_home(PtsHead *h) {
  if (--h->refs > 0) return;
  char *home = home_from_head(h);
  if (!h->grouped) {
    ASAN_UNPOISON_MEMORY_REGION(home, HOME_HEAD_AT);
    ag_mem_free(&home);
    return;
  }
  HomeGroup *group = group_of(home);
  ASAN_POISON_MEMORY_REGION(home - GROUP_LINK, GROUP_LINK + home_bytes(h->len));
  release_group(group);
}

static void free_blocks(AG_SPLINE *bs) {
  for (double *b = bs->pts; b;) {
    PtsHead *h = head_of(b);
    b = h->next;
    if (h->refs > 0)
      release_home(h);
    else
      ag_mem_free(&h);
  }
  bs->pts = nullptr;
  bs->pts_len = 0;
  bs->pts_stride = 0;
}

void ag_bs_free_record(AG_SPLINE **bs) {
  if (!bs || !*bs) return;
  AG_SPLINE *x = *bs;
  *bs = nullptr;
  if (!x->pts_home) {
    ag_mem_free(&x);
    return;
  }
  PtsHead *h = home_head(home_from_record(x));
  // While the block or the curve slot is still held, the record's part
  // stays allocated, and any use of the deleted record meanwhile is still
  // reported by AddressSanitizer.
  if (h->refs > 1) ASAN_POISON_MEMORY_REGION(x, sizeof(AG_SPLINE));
  release_home(h);
}

AG_CURVE *ag_bs_curve_slot(AG_SPLINE *bs) {
  // A curve the registry has no class for could not be deleted.
  if (!bs || !bs->pts_home || !ag_class(AG_ID_CURVE)) return nullptr;
  char *home = home_from_record(bs);
  PtsHead *h = home_head(home);
  if (h->slot != 1) return nullptr;
  AG_CURVE *crv = slot_of(home);
  ASAN_UNPOISON_MEMORY_REGION(crv, sizeof(AG_CURVE));
  memset(static_cast<void *>(crv), 0, sizeof(AG_CURVE));
  crv->rec = AG_ID_CURVE;
  crv->mbk_hanger = nullptr;
  crv->in_slot = 1;
  h->slot = 2;
  h->refs++;
  return crv;
}

void ag_crv_free_record(AG_CURVE **crv) {
  if (!crv || !*crv) return;
  AG_CURVE *x = *crv;
  *crv = nullptr;
  if (!x->in_slot) {
    ag_mem_free(&x);
    return;
  }
  PtsHead *h = home_head(reinterpret_cast<char *>(x));
  h->slot = 1;
  if (h->refs > 1) ASAN_POISON_MEMORY_REGION(x, sizeof(AG_CURVE));
  release_home(h);
}

static int point_width(const AG_SPLINE *bs) { return bs->dim + (bs->rat ? 1 : 0); }

int ag_bs_pts_owns(const AG_SPLINE *bs, const double *Pw) {
  if (!bs || !Pw) return 0;
  const uintptr_t p = reinterpret_cast<uintptr_t>(Pw);
  for (const double *b = bs->pts; b; b = head_of(b)->next) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(b);
    if (p >= a && p - a < (uintptr_t)(long)head_of(b)->len * sizeof(double)) return 1;
  }
  return 0;
}

void ag_bs_free_pt(AG_SPLINE *bs, double **Pw) {
  if (!Pw || !*Pw) return;
  if (ag_bs_pts_owns(bs, *Pw))
    *Pw = nullptr;
  else
    ag_mem_free(Pw);
}

void ag_bs_pts_drop(AG_SPLINE *bs) {
  if (bs) bs->pts_stride = 0;
}

int ag_bs_pts_check(AG_SPLINE *bs) {
  if (!bs) return 0;
  bs->pts_stride = 0;
  if (!bs->pts || !bs->node0) return 0;
  const long w = point_width(bs), count = (long)bs->m + (long)bs->n;
  if (w < 1 || count < 1 || count * w > bs->pts_len) return 0;
  const AG_CNODE *x = bs->node0;
  for (long k = 0; k < count; k++, x = x->next)
    if (!x || x->Pw != bs->pts + k * w) return 0;
  bs->pts_stride = (int)w;
  return 1;
}

int ag_bs_pts_unshare(AG_SPLINE *bs, AG_CNODE *from, AG_CNODE *to) {
  if (!bs) return 0;
  ag_bs_pts_drop(bs);
  if (!bs->pts) return 0;
  const size_t bytes = (size_t)point_width(bs) * sizeof(double);
  for (AG_CNODE *x = from; x; x = x->next) {
    if (ag_bs_pts_owns(bs, x->Pw)) {
      double *own = (double *)ag_mem_alloc(bytes);
      if (!own) return -1;
      memcpy(own, x->Pw, bytes);
      x->Pw = own;
    }
    if (x == to) break;
  }
  return 0;
}

/* Gives `to` the chain of blocks from pts (of which the first holds len
 * doubles), after any blocks of its own. */
static void attach_blocks(AG_SPLINE *to, double *pts, long len) {
  ag_bs_pts_drop(to);
  if (!to->pts) {
    to->pts = pts;
    to->pts_len = len;
    return;
  }
  double *b = to->pts;
  while (head_of(b)->next) b = head_of(b)->next;
  head_of(b)->next = pts;
}

void ag_bs_pts_adopt(AG_SPLINE *to, AG_SPLINE *from) {
  if (!to || !from || !from->pts) return;
  attach_blocks(to, from->pts, from->pts_len);
  from->pts = nullptr;
  from->pts_len = 0;
  from->pts_stride = 0;
}

/* The nodes from a to b (inclusive; b null: to the end of the list). */
static long nodes_from_to(const AG_CNODE *a, const AG_CNODE *b) {
  long count = 0;
  for (const AG_CNODE *x = a; x; x = x->next) {
    count++;
    if (x == b) break;
  }
  return count;
}

/* Copies the points of the nodes from a to b into the array at P, one
 * point width apart in node order (a node without a point leaves its
 * place), and points the nodes there; from's own copies are freed. */
static void move_points(AG_SPLINE *from, AG_CNODE *a, AG_CNODE *b, double *P) {
  const long w = point_width(from);
  for (AG_CNODE *x = a; x; x = x->next, P += w) {
    if (x->Pw) {
      memcpy(P, x->Pw, (size_t)w * sizeof(double));
      ag_bs_free_pt(from, &x->Pw);
      x->Pw = P;
    }
    if (x == b) break;
  }
}

int ag_bs_pts_move(AG_SPLINE *from, AG_SPLINE *to, AG_CNODE *a, AG_CNODE *b) {
  if (!from || !to || !a) return -1;
  const long count = nodes_from_to(a, b), w = point_width(from);
  double *block = new_block(count * w);
  if (!block) return -1;
  move_points(from, a, b, block);
  ag_bs_pts_drop(from);
  attach_blocks(to, block, count * w);
  return 0;
}

void ag_bs_pts_trim(AG_SPLINE *bs) {
  if (!bs || !bs->pts) return;
  for (const AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next)
    if (ag_bs_pts_owns(bs, x->Pw)) return;
  free_blocks(bs);
}

long ag_bs_pts_bytes(const AG_SPLINE *bs) {
  long bytes = 0;
  for (const double *b = bs ? bs->pts : nullptr; b; b = head_of(b)->next)
    bytes += (long)sizeof(PtsHead) + (long)head_of(b)->len * (long)sizeof(double);
  return bytes;
}

AG_CNODE *ag_bs_first_node(const AG_SPLINE *bs) {
  if (!bs || !bs->node0) return nullptr;
  AG_CNODE *x = bs->node0;
  while (x->prev && x->prev != bs->node0) x = x->prev;
  return x;
}

AG_CNODE *ag_bs_last_node(const AG_SPLINE *bs) {
  if (!bs || !bs->noden) return nullptr;
  AG_CNODE *x = bs->noden;
  while (x->next && x->next != bs->noden) x = x->next;
  return x;
}

AG_CNODE *ag_bs_tail_node(const AG_SPLINE *bs) { return ag_bs_last_node(bs); }

/* ------------------------------------------------------------------------
 * Splines
 * ------------------------------------------------------------------------ */

/* Links a spline that is a ring of itself into the ring given by next
 * and prev. */
static void ring_insert(AG_SPLINE *bs, AG_SPLINE *next, AG_SPLINE *prev) {
  if (!next && !prev) return;
  if (!next) next = prev->next;
  if (!prev) prev = next->prev;
  bs->next = next;
  bs->prev = prev;
  next->prev = bs;
  prev->next = bs;
}

/* A zeroed record in a ring of itself, with room for a home block of
 * pts_len doubles right after it when pts_len > 0; null when it cannot be
 * allocated.  With a group, the home is made at `at` inside the group's
 * allocation instead of allocated alone.  Like ag_ob_new, it makes no
 * record of a class the registry does not hold (the kernel not started):
 * ag_ob_delete could not free it. */
static AG_SPLINE *new_record(long pts_len, HomeGroup *group = nullptr, char *at = nullptr) {
  if (pts_len <= 0) return static_cast<AG_SPLINE *>(ag_ob_new(AG_ID_SPLINE));
  if (!ag_class(AG_ID_SPLINE)) return nullptr;
  char *home = group ? at + GROUP_LINK : (char *)ag_mem_alloc(home_bytes(pts_len));
  if (!home) return nullptr;
  AG_SPLINE *bs = record_of(home);
  memset(static_cast<void *>(bs), 0, sizeof(AG_SPLINE));
  bs->rec = AG_ID_SPLINE;
  bs->mbk_hanger = nullptr;
  bs->next = bs->prev = bs;
  bs->pts_home = 1;
  PtsHead *h = home_head(home);
  h->next = nullptr;
  h->len = (int)pts_len;
  h->refs = 2;
  h->slot = 1;
  h->grouped = group ? 1 : 0;
  if (group) {
    group_of(home) = group;
    group->live++;
  }
  ASAN_POISON_MEMORY_REGION(slot_of(home), sizeof(AG_CURVE));
  bs->pts = reinterpret_cast<double *>(h + 1);
  bs->pts_len = pts_len;
  return bs;
}

static AG_SPLINE *alloc_spline(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype, int m, int n,
                               int rat, int form, long pts_len, HomeGroup *group = nullptr,
                               char *at = nullptr) {
  AG_SPLINE *bs = new_record(pts_len, group, at);
  if (!bs) return nullptr;
  bs->ctype = ctype;
  bs->dim = dim;
  bs->m = m;
  bs->n = n;
  bs->rat = rat;
  bs->form = form;
  if (dim >= 1) {
    bs->box = ag_bld_mmbox(dim);
    if (!bs->box) {
      ag_db_bs(&bs);
      return nullptr;
    }
  }
  ring_insert(bs, next, prev);
  return bs;
}

AG_SPLINE *ag_bs_alloc(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype,
                       int m, int n, int rat, int form) {
  return alloc_spline(dim, next, prev, ctype, m, n, rat, form, 0);
}

AG_SPLINE *ag_bld_bs(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype,
                     int m, int n, int rat, int form) {
  return ag_bld_bs_kn(dim, next, prev, ctype, m, n, rat, form, 0);
}

/* The doubles of the block holding the m+n control points. */
static long block_len(int dim, int m, int n, int rat) {
  return ((long)m + (long)n) * (long)(dim + (rat ? 1 : 0));
}

/* Makes the m+n control-point nodes, their points one after another in
 * the spline's home block, and the m-1 nodes before them.  Readers that
 * go through every point (the pick filters, the box) then read one array
 * instead of following the list to scattered blocks. */
static int build_nodes(AG_SPLINE *bs) {
  const int m = bs->m, n = bs->n;
  const long w = point_width(bs);
  if (!bs->pts || bs->pts_len < block_len(bs->dim, m, n, bs->rat)) return -1;
  AG_CNODE *last = nullptr;
  for (int i = 0; i < m + n; i++) {
    AG_CNODE *node = ag_bld_node(nullptr, last, bs->pts + (long)i * w, nullptr);
    if (!node) return -1;
    if (i == 0) bs->node0 = bs->node = node;
    if (i == n) bs->noden = node;
    last = node;
  }
  for (int i = 0; i < m - 1; i++)
    if (!ag_bld_node(ag_bs_first_node(bs), nullptr, nullptr, nullptr)) return -1;
  bs->pts_stride = (int)w;
  return 0;
}

/* A new knot double holding value; null when it cannot be allocated. */
static double *new_knot(double value) {
  double *t = (double *)ag_mem_alloc(sizeof(double));
  if (t) *t = value;
  return t;
}

/* Uniform knots 0..n from node0 to noden, clamped (or, for form 2,
 * continued by steps of 1) on both sides; the doubles are made in list
 * order, as the other builders make theirs. */
static int uniform_knots(AG_SPLINE *bs) {
  const int m = bs->m, n = bs->n;
  double *run = nullptr;
  int i = 1 - m;
  for (AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next, i++) {
    const double value = bs->form == 2 ? i : i < 0 ? 0 : i > n ? n : i;
    if ((!run || *run != value) && !(run = new_knot(value))) return -1;
    x->t = run;
  }
  return 0;
}

/* ag_bld_bs_kn, the home made at `at` in group when a group is given. */
static AG_SPLINE *build_spline(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype, int m, int n,
                               int rat, int form, int knot_flag, HomeGroup *group, char *at) {
  if (dim < 1 || m < 1 || n < 1 || block_len(dim, m, n, rat) > INT_MAX) return nullptr;
  AG_SPLINE *bs = alloc_spline(dim, next, prev, ctype, m, n, rat, form, block_len(dim, m, n, rat),
                               group, at);
  if (!bs) return nullptr;
  if (build_nodes(bs) != 0 || (knot_flag && uniform_knots(bs) != 0)) {
    ag_db_bs(&bs);
    return nullptr;
  }
  return bs;
}

AG_SPLINE *ag_bld_bs_kn(int dim, AG_SPLINE *next, AG_SPLINE *prev, int ctype,
                        int m, int n, int rat, int form, int knot_flag) {
  return build_spline(dim, next, prev, ctype, m, n, rat, form, knot_flag, nullptr, nullptr);
}

AG_SPLINE *ag_bld_bs_like(const AG_SPLINE *model, int dim, AG_SPLINE *next,
                          AG_SPLINE *prev, int ctype, int rat, int form,
                          double tol) {
  if (!model) return nullptr;
  AG_SPLINE *bs = ag_bld_bs(dim, next, prev, ctype, model->m, model->n, rat, form);
  if (!bs) return nullptr;
  ag_db_mmbox(&bs->box, dim);
  const int count = 2 * model->m + model->n - 1;
  AG_CNODE *src = ag_bs_first_node(model), *dst = ag_bs_first_node(bs);
  double *run = nullptr;
  for (int i = 0; i < count; i++, src = src->next, dst = dst->next) {
    if (!src || !src->t) {
      ag_db_bs(&bs);
      return nullptr;
    }
    if (!run || !(*src->t - *run <= tol && *run - *src->t <= tol)) {
      if (!(run = new_knot(*src->t))) {
        ag_db_bs(&bs);
        return nullptr;
      }
    }
    dst->t = run;
  }
  return bs;
}

int ag_db_bs(AG_SPLINE **bs) { return ag_ob_delete_as(bs); }

/* Copies control points from node0 on and the box of src into dst (both
 * of the same shape). */
static int copy_contents(const AG_SPLINE *src, AG_SPLINE *dst) {
  const int w = src->dim + (src->rat ? 1 : 0);
  AG_CNODE *a = src->node0, *b = dst->node0;
  for (int i = 0; i < src->m + src->n; i++, a = a->next, b = b->next) {
    if (!a || !a->Pw) return -1;
    ag_v_copy(a->Pw, b->Pw, w);
  }
  if (src->box)
    ag_box_copy(src->box, dst->box, src->dim);
  else
    ag_db_mmbox(&dst->box, dst->dim);
  return 0;
}

/* ag_bs_copy, the copy's home made at `at` in group when a group is
 * given. */
static AG_SPLINE *copy_spline(const AG_SPLINE *bs, AG_SPLINE *next, AG_SPLINE *prev,
                              HomeGroup *group, char *at) {
  if (!bs) return nullptr;
  AG_SPLINE *copy = build_spline(bs->dim, next, prev, bs->ctype, bs->m, bs->n, bs->rat, bs->form, 0,
                                 group, at);
  if (!copy) return nullptr;
  if (ag_bs_copy_knots(bs, copy) != 0 || copy_contents(bs, copy) != 0) {
    ag_db_bs(&copy);
    return nullptr;
  }
  copy->node = copy->node0;
  return copy;
}

AG_SPLINE *ag_bs_copy(const AG_SPLINE *bs, AG_SPLINE *next, AG_SPLINE *prev) {
  return copy_spline(bs, next, prev, nullptr, nullptr);
}

AG_OB *ag_bs_copy_method(AG_OB *bs) {
  return ag_bs_copy(static_cast<AG_SPLINE *>(bs), nullptr, nullptr);
}

/* Copies from's kind, sizes, node list and box into to (both then name
 * the same nodes and box: the caller clears one of them). */
static void copy_shape(AG_SPLINE *to, const AG_SPLINE *from) {
  to->ctype = from->ctype;
  to->dim = from->dim;
  to->m = from->m;
  to->n = from->n;
  to->rat = from->rat;
  to->form = from->form;
  to->node0 = from->node0;
  to->noden = from->noden;
  to->node = from->node;
  to->box = from->box;
}

void ag_bs_take(AG_SPLINE *a, AG_SPLINE **b) {
  if (!a || !b || !*b) return;
  AG_SPLINE *from = *b;
  ag_bs_db_nodes(a);
  ag_db_mmbox(&a->box, a->dim);
  ag_prop_free_all(&a->prop);
  ag_bs_span_index_drop(a);
  ag_bs_span_index_drop(from);
  copy_shape(a, from);
  a->pts = from->pts;
  a->pts_len = from->pts_len;
  a->pts_stride = from->pts_stride;
  from->node0 = from->noden = from->node = nullptr;
  from->box = nullptr;
  from->pts = nullptr;
  from->pts_len = 0;
  from->pts_stride = 0;
  ag_cnode_generation++;
  ag_bs_pts_check(a);
  ag_db_bs(b);
}

/* One group allocation for the homes of copies of count splines from
 * first on (ring order); null for a spline a copy cannot be made of (the
 * builders' limits) or a failed allocation. */
static HomeGroup *new_group(const AG_SPLINE *first, int count) {
  size_t bytes = sizeof(HomeGroup);
  const AG_SPLINE *x = first;
  for (int i = 0; i < count; i++, x = x->next) {
    if (!x || x->dim < 1 || x->m < 1 || x->n < 1) return nullptr;
    const long len = block_len(x->dim, x->m, x->n, x->rat);
    if (len > INT_MAX) return nullptr;
    const size_t add = GROUP_LINK + home_bytes(len);
    if (bytes > (size_t)LONG_MAX - add) return nullptr;
    bytes += add;
  }
  HomeGroup *group = (HomeGroup *)ag_mem_alloc(bytes);
  if (!group) return nullptr;
  group->live = 0;
  group->bytes = (long)bytes;
  return group;
}

AG_SPLINE *ag_bs_copy_pieces(const AG_SPLINE *first, int count) {
  if (!first || count < 1) return nullptr;
  // Without the spline class no home can be made, and a group of none
  // would never go.
  if (!ag_class(AG_ID_SPLINE)) return nullptr;
  // Without a group (one spline, or no room for all of them in one
  // block) each copy has a home of its own, as ag_bs_copy makes it.
  HomeGroup *group = count > 1 ? new_group(first, count) : nullptr;
  char *at = group ? reinterpret_cast<char *>(group + 1) : nullptr;
  AG_SPLINE *head = nullptr;
  const AG_SPLINE *x = first;
  for (int i = 0; i < count; i++, x = x->next) {
    AG_SPLINE *copy = copy_spline(x, head, head ? head->prev : nullptr, group, at);
    if (!copy) {
      // A failed copy has let its home go; the homes made before it go
      // with their splines, and the group with the last of them.
      ag_ob_ring_delete(&head);
      return nullptr;
    }
    if (!head) head = copy;
    if (group) at += GROUP_LINK + home_bytes(block_len(x->dim, x->m, x->n, x->rat));
  }
  return head;
}

AG_SPLINE *ag_bs_ring_copy(const AG_SPLINE *bs) {
  if (!bs) return nullptr;
  int count = 0;
  const AG_SPLINE *x = bs;
  do {
    count++;
    x = x->next;
  } while (x && x != bs);
  return ag_bs_copy_pieces(bs, count);
}

/* 1 when bs's points can move to a home of its own: every node from node0
 * on up to m+n holds a point and no other node does (as the builders and
 * the cuts leave them). */
static int points_movable(const AG_SPLINE *bs) {
  if (!bs || bs->dim < 1 || bs->m < 1 || bs->n < 1 || !bs->node0) return 0;
  if (block_len(bs->dim, bs->m, bs->n, bs->rat) > INT_MAX) return 0;
  const AG_CNODE *first = ag_bs_first_node(bs);
  long k = -1;  // index from node0; below 0 before it
  for (const AG_CNODE *x = first; x; x = x->next) {
    if (x == bs->node0) k = 0;
    const bool carries = k >= 0 && k < (long)bs->m + (long)bs->n;
    if (carries != (x->Pw != nullptr)) return 0;
    if (k >= 0) k++;
  }
  return k >= (long)bs->m + (long)bs->n;
}

/* Moves old's contents into a new record whose home is made at `at` in
 * group, its points copied into that home in node order (old's own
 * points and blocks freed), and puts the new record in old's place in
 * its ring; old's record goes.  Nothing is allocated. */
static AG_SPLINE *move_into_home(AG_SPLINE *old, HomeGroup *group, char *at) {
  AG_SPLINE *bs = new_record(block_len(old->dim, old->m, old->n, old->rat), group, at);
  ag_bs_span_index_drop(old);
  copy_shape(bs, old);
  bs->prop = old->prop;
  bs->mbk_hanger = old->mbk_hanger;
  const long w = point_width(old);
  double *P = bs->pts;
  for (AG_CNODE *x = old->node0; x && x->Pw; x = x->next, P += w) {
    memcpy(P, x->Pw, (size_t)w * sizeof(double));
    ag_bs_free_pt(old, &x->Pw);
    x->Pw = P;
  }
  free_blocks(old);
  old->node0 = old->noden = old->node = nullptr;
  old->box = nullptr;
  old->prop = nullptr;
  if (old->next != old) {
    bs->next = old->next;
    bs->prev = old->prev;
    bs->next->prev = bs;
    bs->prev->next = bs;
  }
  old->next = old->prev = old;
  ag_bs_free_record(&old);
  ag_cnode_generation++;
  ag_bs_pts_check(bs);
  return bs;
}

/* The record of a curve without owner or hanger moves into its first
 * piece's free curve slot, so that the curve is read in one sweep with
 * its pieces; *crv becomes the new record.  Nothing otherwise. */
static void move_curve_record(AG_CURVE **crv) {
  AG_CURVE *c = *crv;
  if (c->owner || c->mbk_hanger || !c->bs0) return;
  AG_CURVE *in_slot = ag_bs_curve_slot(c->bs0);
  if (!in_slot) return;
  in_slot->dim = c->dim;
  in_slot->nbs = c->nbs;
  in_slot->form = c->form;
  in_slot->bs0 = c->bs0;
  in_slot->bs = c->bs;
  in_slot->box = c->box;
  c->box = nullptr;
  c->bs0 = c->bs = nullptr;
  ag_crv_free_record(&c);
  *crv = in_slot;
}

/* ------------------------------------------------------------------------
 * Homes for the pieces a curve is cut into
 * ------------------------------------------------------------------------ */

/* The number of pieces ag_ob_to_crv's cut gives bs: one per distinct knot
 * strictly inside the domain, and one more. */
static int one_span_pieces(const AG_SPLINE *bs) {
  int count = 1;
  const double t1 = *bs->noden->t;
  for (const AG_CNODE *k = bs->node0->next; k && k != bs->noden; k = k->next)
    if (k->t != k->prev->t && *k->t > *k->prev->t && *k->t < t1) count++;
  return count;
}

int ag_piece_homes_open(AG_PIECE_HOMES *homes, const AG_CURVE *crv) {
  if (!homes) return -1;
  homes->group = nullptr;
  homes->at = homes->end = nullptr;
  homes->made = 0;
  if (!crv || !crv->bs0 || !ag_class(AG_ID_SPLINE)) return -1;
  size_t bytes = sizeof(HomeGroup);
  const AG_SPLINE *x = crv->bs0;
  for (int i = 0; i < crv->nbs; i++, x = x->next) {
    if (!x || x->dim < 1 || x->m < 1 || !x->node0 || !x->noden || !x->node0->t || !x->noden->t) return -1;
    const long pieces = one_span_pieces(x);
    const long len = block_len(x->dim, x->m, 1, x->rat);
    if (len > INT_MAX) return -1;
    const size_t add = GROUP_LINK + home_bytes(len);
    if ((size_t)pieces > ((size_t)LONG_MAX - bytes) / add) return -1;
    bytes += (size_t)pieces * add;
  }
  HomeGroup *group = (HomeGroup *)ag_mem_alloc(bytes);
  if (!group) return -1;
  // Held by the cut until it closes, so that a home given back meanwhile
  // (a piece whose box could not be had) cannot take the group along.
  group->live = 1;
  group->bytes = (long)bytes;
  homes->group = group;
  homes->at = reinterpret_cast<char *>(group + 1);
  homes->end = reinterpret_cast<char *>(group) + bytes;
  return 0;
}

/* The place of the next home of len doubles, or null when the group has
 * no room for it. */
static char *next_home(AG_PIECE_HOMES *homes, long len) {
  if (!homes || !homes->group || len <= 0 || len > INT_MAX) return nullptr;
  const size_t need = GROUP_LINK + home_bytes(len);
  if ((size_t)(homes->end - homes->at) < need) return nullptr;
  char *at = homes->at;
  homes->at += need;
  return at;
}

AG_SPLINE *ag_piece_homes_alloc(AG_PIECE_HOMES *homes, int dim, AG_SPLINE *next, AG_SPLINE *prev,
                                int ctype, int m, int n, int rat, int form) {
  if (dim < 1 || m < 1 || n < 1) return nullptr;
  char *at = next_home(homes, block_len(dim, m, n, rat));
  if (!at) return nullptr;
  homes->made++;
  return alloc_spline(dim, next, prev, ctype, m, n, rat, form, block_len(dim, m, n, rat),
                      static_cast<HomeGroup *>(homes->group), at);
}

int ag_bs_pts_move_home(AG_SPLINE *from, AG_SPLINE *to, AG_CNODE *a, AG_CNODE *b) {
  if (!from || !to || !a || !to->pts_home || !to->pts) return -1;
  if (nodes_from_to(a, b) * point_width(from) > to->pts_len) return -1;
  move_points(from, a, b, to->pts);
  ag_bs_pts_drop(from);
  ag_bs_pts_drop(to);
  return 0;
}

AG_SPLINE *ag_piece_homes_take(AG_PIECE_HOMES *homes, AG_SPLINE *bs) {
  if (!bs || !points_movable(bs)) return bs;
  char *at = next_home(homes, block_len(bs->dim, bs->m, bs->n, bs->rat));
  if (!at) return bs;
  homes->made++;
  return move_into_home(bs, static_cast<HomeGroup *>(homes->group), at);
}

void ag_piece_homes_close(AG_PIECE_HOMES *homes, AG_CURVE **crv) {
  if (!homes) return;
  HomeGroup *group = static_cast<HomeGroup *>(homes->group);
  const long made = homes->made;
  homes->group = nullptr;
  homes->at = homes->end = nullptr;
  homes->made = 0;
  if (!group) return;
  if (made && crv && *crv) move_curve_record(crv);
  release_group(group);
}
