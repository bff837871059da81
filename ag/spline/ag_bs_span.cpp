/* ag_bs_span.cpp: the span search shared by curve location and the spline
 * evaluation slot.  Short moves walk the node list from the cursor, as
 * evaluation in order does; long ones bisect a cached array of the span
 * starts, which gives the node the walk would reach. */
#include "ag_bs_span.h"

unsigned long ag_cnode_generation;

AG_CNODE *ag_bs_span_walk(AG_CNODE *X, double t) {
  while (t < *X->t) X = X->prev;
  while (*X->next->t <= t) X = X->next;
  return X;
}

/* A walk of at most limit steps; null when it would go on. */
static AG_CNODE *short_walk(AG_CNODE *X, double t, int limit) {
  int steps = 0;
  while (t < *X->t) {
    if (++steps > limit) return nullptr;
    X = X->prev;
  }
  while (*X->next->t <= t) {
    if (++steps > limit) return nullptr;
    X = X->next;
  }
  return X;
}

void ag_bs_span_index_drop(AG_SPLINE *bs) {
  if (!bs) return;
  // The same marking tells readers of the packed points that the node
  // list may have changed.
  bs->pts_stride = 0;
  if (!bs->span_index) return;
  ag_mem_free(&bs->span_index->nodes);
  ag_mem_free(&bs->span_index->knots);
  ag_mem_free(&bs->span_index->span_boxes);
  ag_mem_free(&bs->span_index);
}

void ag_bs_span_boxes_drop(AG_SPLINE *bs) {
  if (!bs || !bs->span_index) return;
  ag_mem_free(&bs->span_index->span_boxes);
}

static int index_is_current(const AG_SPLINE *bs) {
  const AG_BS_SPAN_INDEX *x = bs->span_index;
  return x && x->nodes && x->generation == ag_cnode_generation && x->node0 == bs->node0 &&
         x->noden == bs->noden && x->n == bs->n;
}

/* Fills the index from node0 to noden; 0, or -1 when its arrays cannot be
 * had or the list ends early (the index is then dropped). */
static int index_build(AG_SPLINE *bs) {
  if (!bs->span_index) {
    bs->span_index = (AG_BS_SPAN_INDEX *)ag_mem_zalloc(sizeof(AG_BS_SPAN_INDEX));
    if (!bs->span_index) return -1;
  }
  AG_BS_SPAN_INDEX *x = bs->span_index;
  const int count = bs->n + 1;
  if (x->capacity < count) {
    ag_mem_free(&x->nodes);
    ag_mem_free(&x->knots);
    x->capacity = 0;
    x->nodes = (AG_CNODE **)ag_mem_alloc((size_t)count * sizeof(AG_CNODE *));
    x->knots = (double *)ag_mem_alloc((size_t)count * sizeof(double));
    if (!x->nodes || !x->knots) {
      ag_bs_span_index_drop(bs);
      return -1;
    }
    x->capacity = count;
  }
  AG_CNODE *node = bs->node0;
  for (int i = 0; i < count; i++, node = node->next) {
    if (!node || !node->t) {
      ag_bs_span_index_drop(bs);
      return -1;
    }
    x->nodes[i] = node;
    x->knots[i] = *node->t;
  }
  x->generation = ag_cnode_generation;
  x->node0 = bs->node0;
  x->noden = bs->noden;
  x->n = bs->n;
  return 0;
}

AG_CNODE *ag_bs_span_find(AG_SPLINE *bs, AG_CNODE *hint, double t) {
  if (bs->n < AG_BS_INDEX_MIN_SPANS) return ag_bs_span_walk(hint, t);
  // With an index at hand only a step or two is walked: past that the
  // bisection is the quicker.
  const int current = index_is_current(bs);
  if (AG_CNODE *X = short_walk(hint, t, current ? AG_BS_INDEXED_WALK : AG_BS_SHORT_WALK))
    return X;
  if (!current && index_build(bs) != 0) return ag_bs_span_walk(hint, t);
  // The last entry whose knot is at most t.  First where t would stand
  // were the knots evenly spread, a few entries either way; else by
  // halving without branches.
  const AG_BS_SPAN_INDEX *x = bs->span_index;
  const double *knots = x->knots;
  const int n = bs->n;
  int lo = -1;
  const double k0 = knots[0], kn = knots[n];
  if (k0 < t && t < kn) {
    int g = (int)((t - k0) / (kn - k0) * n);
    g = g < 0 ? 0 : g >= n ? n - 1 : g;
    for (int step = 0; step < AG_BS_GUESS_STEPS; step++) {
      if (t < knots[g]) {
        g--;
      } else if (knots[g + 1] <= t) {
        g++;
      } else {
        lo = g;
        break;
      }
    }
  }
  if (lo < 0) {
    lo = 0;
    int len = n;
    while (len > 1) {
      const int half = len / 2;
      lo = knots[lo + half] <= t ? lo + half : lo;
      len -= half;
    }
  }
  AG_CNODE *X = x->nodes[lo];
  // Knot values may have been edited in place since the index was made:
  // the live list has the last word.
  if (*X->t <= t && t < *X->next->t) return X;
  ag_bs_span_index_drop(bs);
  return ag_bs_span_walk(hint, t);
}
