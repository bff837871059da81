/* ag_crv_pt_proj.cpp: the global point projection onto splines and
 * composite curves.  Pieces and spans are visited nearest box first and
 * the search stops at the first one whose box lies beyond the best
 * distance found; each visited span is taken as a Bezier from the cache,
 * turned into power form, and its candidates (ends and feet of the
 * perpendiculars) are compared.  Also the perpendicular-foot variant, the
 * one-span searches, and the tolerance and end tests.
 *
 * Visiting order: the nearest box is searched first, then only the boxes
 * within the bound it gave go into a min-heap, popped as far as the bound
 * allows, instead of sorting every box.  The answer is the first candidate of least distance in
 * visiting order, so the order matters only when two different
 * parameters reach exactly the same least distance; the search notes such
 * a tie and then runs again in fully sorted order, which gives exactly the
 * answer of the sorted visit.  Work arrays grow once and are kept.
 *
 * Span boxes: the box of each span's control-point window and the box of
 * its Bezier (which decides whether the span's candidates are worked out)
 * are kept with the spline between queries, so a query reads two arrays
 * instead of walking the node list and extracting every Bezier it looks
 * at.  They are the very values the walk computes, so every query prunes
 * and visits exactly as without them; any edit of the control points or
 * the node list drops them (and a change of the node generation, the
 * spline's shape or its box makes them rebuilt). */
#include <math.h>

#include <algorithm>

#include "ag/ag.h"
#include "ag_bs_span.h"
#include "ag_poly_int.h"
#include "ag_work.h"

namespace {

/* No bound yet. */
const double kNoBound = -2.0;

/* One search: the point, the bound, the best parameter and what decides
 * the candidates. */
struct SEARCH {
  const double *P;
  const double *Q;  /* perpendicular feet from Q (null: ends and feet from P) */
  double best;      /* best squared distance, kNoBound for none */
  double t;
  int sorted;       /* visit in fully sorted order */
  int tie;          /* a different parameter reached exactly the best */
  double tie_d2;
};

/* A kept, growing work array of box distances and visiting indices. */
struct ORDER_WORK {
  double *d = nullptr;
  int *index = nullptr;
  void **item = nullptr;
  int size = 0;
};

ORDER_WORK span_work, piece_work, block_work;

/* Set while ag_bs_pt_proj_walk runs: the search walks the node list. */
int walk_only = 0;
int work_registered = 0;

}  // namespace

static int order_work_free(void) {
  ORDER_WORK *w[3] = {&span_work, &piece_work, &block_work};
  for (ORDER_WORK *x : w) {
    ag_mem_free(&x->d);
    ag_mem_free(&x->index);
    ag_mem_free(&x->item);
    x->size = 0;
  }
  work_registered = 0;
  return 0;
}

/* Room for n entries: 0, or -1 when it cannot be had (the old arrays
 * stay). */
static int order_work_grow(ORDER_WORK *w, int n) {
  if (n <= w->size) return 0;
  double *d = (double *)ag_mem_alloc((size_t)n * sizeof(double));
  int *index = (int *)ag_mem_alloc((size_t)n * sizeof(int));
  void **item = (void **)ag_mem_alloc((size_t)n * sizeof(void *));
  if (!d || !index || !item) {
    ag_mem_free(&d);
    ag_mem_free(&index);
    ag_mem_free(&item);
    return -1;
  }
  ag_mem_free(&w->d);
  ag_mem_free(&w->index);
  ag_mem_free(&w->item);
  w->d = d;
  w->index = index;
  w->item = item;
  w->size = n;
  if (!work_registered && ag_at_exit(order_work_free) == 0) work_registered = 1;
  return 0;
}

/* Visiting order of n items by their box distances d: a sorted index
 * array (sorted), or the nearest item first and then a min-heap of only
 * those items that lie within the bound it gave. */
struct VISIT {
  const double *d;
  int *index;
  int n;
  int left;
  int sorted;
  int next;
  int stage;
  int first;
  bool operator()(int a, int b) const { return d[a] > d[b]; }
};

static void visit_start(VISIT *v, const double *d, int *index, int n, int sorted) {
  v->d = d;
  v->index = index;
  v->n = v->left = n;
  v->sorted = sorted;
  v->next = 0;
  v->stage = 0;
  v->first = -1;
  if (sorted) ag_heap_sort_dx(d, index, n);
}

/* The next item, or -1 when none is left; bound (when has_bound) limits
 * the items still worth a visit. */
static int visit_next(VISIT *v, int has_bound, double bound) {
  if (v->sorted) return v->next < v->n ? v->index[v->next++] : -1;
  if (v->stage == 0) {
    v->stage = 1;
    if (v->n == 0) return -1;
    int j = 0;
    for (int i = 1; i < v->n; i++)
      if (v->d[i] < v->d[j]) j = i;
    return v->first = j;
  }
  if (v->stage == 1) {
    v->stage = 2;
    int k = 0;
    for (int i = 0; i < v->n; i++)
      if (i != v->first && (!has_bound || v->d[i] <= bound)) v->index[k++] = i;
    v->left = k;
    std::make_heap(v->index, v->index + k, *v);
  }
  if (v->left == 0) return -1;
  std::pop_heap(v->index, v->index + v->left, *v);
  return v->index[--v->left];
}

static bool has_bound(const SEARCH *s) { return s->best >= -1.0; }

/* Offers the candidate at parameter t with squared distance d2. */
static int offer(SEARCH *s, double t, double d2) {
  if (!has_bound(s) || d2 < s->best) {
    s->best = d2;
    s->t = t;
    return 1;
  }
  if (d2 == s->best && t != s->t) {
    s->tie = 1;
    s->tie_d2 = d2;
  }
  return 0;
}

/* The point at s of a power-form span (homogeneous coefficients divided
 * by the weight): 0; -1 for a zero weight. */
static int pow_point(const AG_SPLINE *S, double s, double *X) {
  const int dim = S->dim, w = S->rat ? dim + 1 : dim;
  double H[AG_BS_MAX_DIM + 1];
  const AG_CNODE *nodes[AG_BS_MAX_DEGREE + 1];
  const AG_CNODE *x = S->node0;
  for (int k = 0; k <= S->m; k++, x = x->next) nodes[k] = x;
  ag_v_copy(nodes[S->m]->Pw, H, w);
  for (int k = S->m - 1; k >= 0; k--)
    for (int c = 0; c < w; c++) H[c] = H[c] * s + nodes[k]->Pw[c];
  if (!S->rat) {
    ag_v_copy(H, X, dim);
    return 0;
  }
  if (H[dim] == 0.0) return -1;
  ag_v_scale(1.0 / H[dim], H, X, dim);
  return 0;
}

/* The candidates of one power-form span: the feet from Q, or 0, the feet
 * from P and 1 (only 0 when the foot solver fails).  Their number. */
static int pow_candidates(const SEARCH *s, AG_SPLINE *B, double *u) {
  if (s->Q) {
    const int k = ag_bez_pt_perp(s->Q, B, 0.0, 1.0, u);
    return k > 0 ? k : 0;
  }
  u[0] = 0.0;
  const int k = ag_bez_pt_perp(s->P, B, 0.0, 1.0, u + 1);
  if (k < 0) return 1;
  u[k + 1] = 1.0;
  return k + 2;
}

/* Searches one power-form span mapped onto [t0, t1]: 1 when it improved
 * the bound. */
static int pow_span_search(SEARCH *s, AG_SPLINE *B, double t0, double t1) {
  const int dim = B->dim;
  AG_WORK<double, 3 * 32 + 4> u((size_t)(3 * B->m + 4));
  if (!u.ok()) return 0;
  const int k = pow_candidates(s, B, u.p);
  int improved = 0;
  double X[AG_BS_MAX_DIM];
  for (int i = 0; i < k; i++) {
    if (pow_point(B, u[i], X) != 0) continue;
    improved |= offer(s, t0 + (t1 - t0) * u[i], ag_v_dist2(X, s->P, dim));
  }
  return improved;
}

/* Searches the span of a special spline at its cursor through its own
 * evaluator: 1 when it improved the bound. */
static int spec_span_search(SEARCH *s, AG_SPLINE *bs) {
  const double t0 = *bs->node->t, t1 = *bs->node->next->t;
  double roots[AG_SPEC_XPLN_PTS_MAX * 4 + 2];
  const int max = (int)(sizeof(roots) / sizeof(roots[0])) - 2;
  int k = 0;
  if (s->Q) {
    k = ag_bs_spec_pt_perp(s->Q, bs, t0, t1, roots, max);
  } else {
    roots[0] = t0;
    k = ag_bs_spec_pt_perp(s->P, bs, t0, t1, roots + 1, max);
    if (k < 0) k = 0;
    roots[++k] = t1;
    k++;
  }
  int improved = 0;
  double X[AG_BS_MAX_DIM];
  for (int i = 0; i < k; i++) {
    double *out[1] = {X};
    if (ag_eval_bs_core(roots[i], 0, bs, out) != 0) continue;
    improved |= offer(s, roots[i], ag_v_dist2(X, s->P, bs->dim));
  }
  return improved;
}

/* Searches the span at bs's cursor: 1 when it improved the bound. */
static int span_search(SEARCH *s, AG_SPLINE *bs) {
  if (ag_bs_has_eval(bs)) return spec_span_search(s, bs);
  if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01) {
    const double t0 = bs->ctype == AG_POWER01 ? 0.0 : *bs->node0->t;
    const double t1 = bs->ctype == AG_POWER01 ? 1.0 : *bs->noden->t;
    return pow_span_search(s, bs, t0, t1);
  }
  const double t0 = *bs->node->t, t1 = *bs->node->next->t;
  AG_SPLINE *B = ag_bs_bez_span(bs, nullptr);
  if (!B) return 0;
  int improved = 0;
  if (!(has_bound(s) && B->box && ag_box_pt_dist2(B->box, s->P, bs->dim) > s->best)) {
    ag_bs_bez_to_pow(B);
    improved = pow_span_search(s, B, t0, t1);
  }
  ag_ret_bez(&B);
  return improved;
}

/* The window of m + 1 control points of the span being measured, slid
 * one node per span so that every node is read once per query. */
struct CP_WINDOW {
  const double *pts[AG_BS_MAX_DEGREE + 1];
  double scaled[AG_BS_MAX_DEGREE + 1][AG_BS_MAX_DIM];
  int bad[AG_BS_MAX_DEGREE + 1]; /* a weight that is not positive */
};

/* Puts the control point of node x into window slot k (homogeneous
 * points divided by their weight). */
static void window_put(CP_WINDOW *w, int k, const AG_SPLINE *bs, const AG_CNODE *x) {
  const int dim = bs->dim;
  w->pts[k] = x->Pw;
  w->bad[k] = 0;
  if (!bs->rat) return;
  const double wt = x->Pw[dim];
  if (!(wt > 0.0)) {
    w->bad[k] = 1;
  } else if (bs->rat < 0) {
    ag_v_scale(1.0 / wt, x->Pw, w->scaled[k], dim);
    w->pts[k] = w->scaled[k];
  }
}

/* Squared distance from P to the box of the window's m + 1 points; 0
 * when a weight is not positive (the points then bound nothing). */
static double window_box_dist2(const CP_WINDOW *w, int m, int dim, const double *P) {
  for (int i = 0; i <= m; i++)
    if (w->bad[i]) return 0.0;
  double d2 = 0.0;
  for (int c = 0; c < dim; c++) {
    double lo = w->pts[0][c], hi = lo;
    for (int i = 1; i <= m; i++) {
      const double v = w->pts[i][c];
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    const double e = P[c] < lo ? lo - P[c] : P[c] > hi ? P[c] - hi : 0.0;
    d2 += e * e;
  }
  return d2;
}

namespace {

/* Span flags of the kept boxes. */
enum {
  SPAN_OPEN = 1, /* no box bounds the span (or a block member): distance 0 */
  SPAN_PTS = 2   /* the span's Bezier points and power form are kept */
};

/* Spans beyond this many bytes of kept boxes are searched by the walk. */
const size_t kSpanBoxesMaxBytes = (size_t)64 << 20;

/* Spans per block of the kept boxes. */
const int kSpanBlock = 8;

/* Polynomial spans up to this degree also keep their Bezier points (for
 * the end points and the lower bound of their squared distance) and
 * their power forms. */
const int kBoundMaxDegree = 8;

/* A span is passed over on a bound only when the bound exceeds the best
 * squared distance by this much more than any rounding of the candidates'
 * distances could take back: kBoundDist times the scale of the
 * coordinates on the distance, and kBoundDist2 times its square on the
 * squared distance (the rounding is near 1e-15 of the scale). */
const double kBoundDist = 1e-9;
const double kBoundDist2 = 1e-12;
/* Halvings of a span the lower bound tries at most. */
const int kBoundHalvings = 3;

}  // namespace

/* The kept span boxes of a spline (one block): for each non-empty span
 * its start node, its Bezier's box (lo then hi, dim each) and its flags;
 * for polynomial spans of low degree their Bezier points and power forms
 * and the curve points at the span ends; the box of each kSpanBlock
 * spans.  Valid for the node generation, shape and box they were built
 * with. */
struct AG_BS_SPAN_BOXES {
  unsigned long generation;
  const AG_CNODE *node0;
  const AG_CNODE *noden;
  const AG_MMBOX *box;
  double box_lo[AG_BS_MAX_DIM];
  double box_hi[AG_BS_MAX_DIM];
  int n, m, dim, rat, ctype;
  int count;     /* non-empty spans */
  int blocks;
  AG_CNODE **node;
  double *bez;   /* Bezier box of each span */
  double *block; /* box of each block */
  double *pts;   /* (m + 1) dim Bezier points per span, or null */
  double *pow;   /* (m + 1) dim power coefficients per span, or null */
  double *ends;  /* count + 1 curve points at the span ends, or null */
  /* The same boxes coordinate by coordinate, for loops over many boxes:
   * per block, the lows of coordinate c of its kSpanBlock spans at
   * c kSpanBlock and the highs at (dim + c) kSpanBlock; the block boxes
   * likewise, lows at c block_stride, highs at (dim + c) block_stride.
   * Open boxes are stored as everything (-inf to inf), whose distance
   * comes out as 0 for any point, as their flag says. */
  double *span_soa;
  double *block_soa;
  size_t block_stride; /* the block count rounded up to whole kSpanBlock */
  double *ends_soa; /* the span ends: coordinate c of end i at c ends_stride + i */
  size_t ends_stride; /* kSpanBlock per block and one, room for every block's ends */
  unsigned char *flags;
  unsigned char *block_flags;
  int pow_ctype; /* the ctype of the power forms */
  double scale;  /* the largest coordinate of the kept Bezier points */
  /* Bernstein weights of the product of two degree-m polynomials:
   * C(m,i) C(m,j) / C(2m,i+j) at i (m + 1) + j. */
  double weight[(kBoundMaxDegree + 1) * (kBoundMaxDegree + 1)];
};

namespace {

/* True when the spline's box is the one noted (both absent, or the same
 * record with the same bounds). */
bool same_box(const AG_BS_SPAN_BOXES *k, const AG_SPLINE *bs) {
  if (k->box != bs->box) return false;
  if (!bs->box) return true;
  for (int c = 0; c < k->dim; c++)
    if (k->box_lo[c] != bs->box->min[c] || k->box_hi[c] != bs->box->max[c]) return false;
  return true;
}

bool span_boxes_current(const AG_BS_SPAN_BOXES *k, const AG_SPLINE *bs) {
  return k && k->generation == ag_cnode_generation && k->node0 == bs->node0 &&
         k->noden == bs->noden && k->n == bs->n && k->m == bs->m && k->dim == bs->dim &&
         k->rat == bs->rat && k->ctype == bs->ctype && same_box(k, bs);
}

}  // namespace

/* Keeps what span i needs from its Bezier B: the box, and for kept
 * points the points and the power form (B is turned into it). */
static void keep_span(AG_BS_SPAN_BOXES *k, int i, AG_SPLINE *B) {
  const int dim = k->dim, m = k->m;
  const size_t npts = (size_t)(m + 1) * dim;
  double *Z = k->bez + 2 * (size_t)i * dim;
  if (B->box) {
    ag_v_copy(B->box->min, Z, dim);
    ag_v_copy(B->box->max, Z + dim, dim);
  }
  // An empty box bounds nothing here.
  bool open = !B->box;
  for (int c = 0; c < dim && !open; c++) open = !(Z[c] <= Z[dim + c]);
  if (open) k->flags[i] |= SPAN_OPEN;
  if (!k->pts) return;
  double *Q = k->pts + (size_t)i * npts, *C = k->pow + (size_t)i * npts;
  const AG_CNODE *y = B->node0;
  for (int j = 0; j <= m; j++, y = y->next) ag_v_copy(y->Pw, Q + (size_t)j * dim, dim);
  if (!ag_bs_bez_to_pow(B)) return;
  y = B->node0;
  for (int j = 0; j <= m; j++, y = y->next) ag_v_copy(y->Pw, C + (size_t)j * dim, dim);
  k->pow_ctype = B->ctype;
  k->flags[i] |= SPAN_PTS;
}

/* The block boxes (unions of their spans' boxes), the span ends (when
 * every span kept its points) and the scale of the points. */
static void keep_blocks(AG_BS_SPAN_BOXES *k) {
  const int dim = k->dim, m = k->m, count = k->count;
  const size_t npts = (size_t)(m + 1) * dim;
  for (int b = 0, i0 = 0; i0 < count; b++, i0 += kSpanBlock) {
    const int i1 = i0 + kSpanBlock < count ? i0 + kSpanBlock : count;
    double *L = k->block + 2 * (size_t)b * dim;
    unsigned char f = 0;
    ag_v_copy(k->bez + 2 * (size_t)i0 * dim, L, 2 * dim);
    for (int i = i0; i < i1; i++) {
      const double *W = k->bez + 2 * (size_t)i * dim;
      for (int c = 0; c < dim; c++) {
        L[c] = W[c] < L[c] ? W[c] : L[c];
        L[dim + c] = W[dim + c] > L[dim + c] ? W[dim + c] : L[dim + c];
      }
      f |= k->flags[i] & SPAN_OPEN;
    }
    k->block_flags[b] = f;
  }
  for (int i = 0; i < count; i++) {
    const double *W = k->bez + 2 * (size_t)i * dim;
    double *S = k->span_soa + 2 * (size_t)(i / kSpanBlock) * dim * kSpanBlock + i % kSpanBlock;
    const bool open = k->flags[i] & SPAN_OPEN;
    for (int c = 0; c < 2 * dim; c++)
      S[(size_t)c * kSpanBlock] = !open ? W[c] : c < dim ? -HUGE_VAL : HUGE_VAL;
  }
  for (int b = 0; b < k->blocks; b++)
    for (int c = 0; c < 2 * dim; c++)
      k->block_soa[(size_t)c * k->block_stride + b] =
          !(k->block_flags[b] & SPAN_OPEN) ? k->block[2 * (size_t)b * dim + c]
          : c < dim                        ? -HUGE_VAL
                                           : HUGE_VAL;
  for (int i = 0; i < count && k->ends; i++)
    if (!(k->flags[i] & SPAN_PTS)) k->ends = nullptr;
  if (!k->ends || count == 0) {
    k->ends = nullptr;
    return;
  }
  for (int i = 0; i < count; i++)
    ag_v_copy(k->pts + (size_t)i * npts, k->ends + (size_t)i * dim, dim);
  ag_v_copy(k->pts + (size_t)(count - 1) * npts + (size_t)m * dim,
            k->ends + (size_t)count * dim, dim);
  for (int i = 0; i <= count; i++)
    for (int c = 0; c < dim; c++)
      k->ends_soa[(size_t)c * k->ends_stride + i] = k->ends[(size_t)i * dim + c];
  for (size_t i = 0; i < (size_t)count * npts; i++) k->scale = fmax(k->scale, fabs(k->pts[i]));
}

/* Fills the kept boxes of the spline's non-empty spans: the block, or
 * null when it cannot be had (the search then walks).  The cursor is
 * left as it was. */
static AG_BS_SPAN_BOXES *span_boxes_build(AG_SPLINE *bs) {
  const int dim = bs->dim, m = bs->m;
  const bool keep_pts = bs->rat == 0 && m <= kBoundMaxDegree;
  const size_t npts = keep_pts ? (size_t)(m + 1) * dim : 0;
  const size_t nends = keep_pts ? (size_t)dim : 0;
  // Per span: node, box, block box share, points, power form, end, the
  // boxes coordinate by coordinate, flags.
  const size_t per =
      sizeof(AG_CNODE *) + (8 * (size_t)dim + 2 * npts + 2 * nends) * sizeof(double) + 2;
  if ((size_t)bs->n > kSpanBoxesMaxBytes / per) return nullptr;
  if (!bs->span_index &&
      !(bs->span_index = (AG_BS_SPAN_INDEX *)ag_mem_zalloc(sizeof(AG_BS_SPAN_INDEX))))
    return nullptr;
  ag_mem_free(&bs->span_index->span_boxes);
  const size_t n = (size_t)bs->n;
  const size_t nblocks = n / kSpanBlock + 1;
  const size_t block_stride = (nblocks + kSpanBlock - 1) / kSpanBlock * kSpanBlock;
  const size_t soa = 2 * (size_t)dim * (nblocks * kSpanBlock + block_stride);
  AG_BS_SPAN_BOXES *k = (AG_BS_SPAN_BOXES *)ag_mem_zalloc(
      sizeof(AG_BS_SPAN_BOXES) + n * per +
      (nends + 2 * dim + soa + (kSpanBlock + 1) * nends * 2) * sizeof(double));
  if (!k) return nullptr;
  // Pointers and doubles first (aligned after the header), flags last.
  k->node = (AG_CNODE **)(k + 1);
  k->bez = (double *)(k->node + n);
  k->block = k->bez + 2 * n * dim;
  k->pts = keep_pts ? k->block + 2 * nblocks * dim : nullptr;
  k->pow = keep_pts ? k->pts + n * npts : nullptr;
  k->ends = keep_pts ? k->pow + n * npts : nullptr;
  k->span_soa = k->block + 2 * nblocks * dim + 2 * n * npts + (n + 1) * nends;
  k->block_soa = k->span_soa + 2 * (size_t)dim * nblocks * kSpanBlock;
  k->block_stride = block_stride;
  k->ends_soa = k->block_soa + 2 * (size_t)dim * block_stride;
  k->ends_stride = nblocks * kSpanBlock + 1;
  k->flags = (unsigned char *)(k->ends_soa + k->ends_stride * nends);
  k->block_flags = k->flags + n;
  k->m = m;
  k->dim = dim;
  k->pow_ctype = AG_POWER;
  if (keep_pts)
    for (int i = 0; i <= m; i++)
      for (int j = 0; j <= m; j++)
        k->weight[i * (m + 1) + j] = ag_binom(m, i) * ag_binom(m, j) / ag_binom(2 * m, i + j);
  AG_CNODE *cursor = bs->node;
  int count = 0;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->n && x->next; i++, x = x->next) {
    if (x->t == x->next->t) continue;
    bs->node = x;
    k->node[count] = x;
    if (AG_SPLINE *B = ag_bs_bez_span(bs, nullptr)) {
      keep_span(k, count, B);
      ag_ret_bez(&B);
    } else {
      k->flags[count] |= SPAN_OPEN;
    }
    count++;
  }
  bs->node = cursor;
  // Nothing above touches the spline's caches; checked all the same.
  if (!bs->span_index) {
    ag_mem_free(&k);
    return nullptr;
  }
  k->count = count;
  k->blocks = (count + kSpanBlock - 1) / kSpanBlock;
  keep_blocks(k);
  // Noted last: a Bezier made above may have changed the generation.
  k->generation = ag_cnode_generation;
  k->node0 = bs->node0;
  k->noden = bs->noden;
  // A pending box is noted as computed.
  k->box = ag_bs_box(bs);
  if (k->box) {
    ag_v_copy(k->box->min, k->box_lo, dim);
    ag_v_copy(k->box->max, k->box_hi, dim);
  }
  k->n = bs->n;
  k->rat = bs->rat;
  k->ctype = bs->ctype;
  bs->span_index->span_boxes = k;
  return k;
}

/* The spline's kept span boxes, built when missing or stale; null when
 * they cannot be had. */
static AG_BS_SPAN_BOXES *span_boxes_of(AG_SPLINE *bs) {
  AG_BS_SPAN_BOXES *k = bs->span_index ? bs->span_index->span_boxes : nullptr;
  if (span_boxes_current(k, bs)) return k;
  // Block distances go kSpanBlock at a time.
  if (order_work_grow(&block_work, bs->n / kSpanBlock + 1 + kSpanBlock) != 0) return nullptr;
  return span_boxes_build(bs);
}

/* Squared distance from P to a kept box (lo then hi, never empty); 0
 * when open.  Without branches: the larger of the two excesses and 0 is
 * the one that is positive, if any. */
template <int D>
static double kept_box_dist2(const double *W, int open, int n, const double *P) {
  if (open) return 0.0;
  const int dim = D ? D : n;
  double d2 = 0.0;
  for (int c = 0; c < dim; c++) {
    double e = W[c] - P[c];
    const double f = P[c] - W[dim + c];
    e = e > f ? e : f;
    e = e > 0.0 ? e : 0.0;
    d2 += e * e;
  }
  return d2;
}

template <int D>
static double kept_span_dist2(const AG_BS_SPAN_BOXES *k, int i, const double *P) {
  const int dim = D ? D : k->dim;
  return kept_box_dist2<D>(k->bez + 2 * (size_t)i * dim, k->flags[i] & SPAN_OPEN, dim, P);
}

/* Squared distances from P to N boxes laid out coordinate by coordinate
 * (lows of coordinate c at S + c stride, highs at S + (dim + c) stride),
 * each exactly as kept_box_dist2 gives it (an open box, stored as
 * everything, gives 0: the larger excess is -inf or NaN, and either
 * makes e 0). */
template <int D, int N>
static void soa_box_dist2(const double *S, size_t stride, int n, const double *P,
                          double *__restrict out) {
  const int dim = D ? D : n, lanes = N;
  // The first coordinate's square is the sum so far (0 + e e is e e).
  for (int c = 0; c < dim; c++) {
    const double *__restrict lo = S + (size_t)c * stride;
    const double *__restrict hi = S + (size_t)(dim + c) * stride;
    const double p = P[c];
    if (c == 0) {
      for (int j = 0; j < lanes; j++) {
        double e = lo[j] - p;
        const double f = p - hi[j];
        e = e > f ? e : f;
        e = e > 0.0 ? e : 0.0;
        out[j] = e * e;
      }
    } else {
      for (int j = 0; j < lanes; j++) {
        double e = lo[j] - p;
        const double f = p - hi[j];
        e = e > f ? e : f;
        e = e > 0.0 ? e : 0.0;
        out[j] += e * e;
      }
    }
  }
}

/* A squared distance d2 raised past what rounding at coordinates of the
 * given scale could take back from it. */
static double beyond_rounding(double d2, double scale) {
  return d2 + kBoundDist * scale * 4.0 * sqrt(d2) + kBoundDist2 * scale * scale;
}

/* A bound the nearest point cannot lie beyond: the least squared
 * distance to a span end (a point of the curve), raised past rounding;
 * -1 (none) when the ends are not kept.  The ends of a block lie in its
 * box, so blocks no nearer than the least so far are not read; bd holds
 * the block distances.  *end is the index of the nearest end. */
template <int D>
static double kept_end_bound(const AG_BS_SPAN_BOXES *k, const double *P, const double *bd,
                             int *end) {
  *end = -1;
  if (!k->ends || k->blocks == 0) return -1.0;
  const int dim = D ? D : k->dim;
  int near = 0;
  for (int b = 1; b < k->blocks; b++)
    if (bd[b] < bd[near]) near = b;
  double u = HUGE_VAL;
  for (int pass = 0; pass < 2; pass++)
    for (int b = pass ? 0 : near; b < (pass ? k->blocks : near + 1); b++) {
      if (pass && (b == near || !(bd[b] < u))) continue;
      const int i0 = b * kSpanBlock;
      const int i1 = i0 + kSpanBlock < k->count ? i0 + kSpanBlock : k->count;
      // The distances coordinate by coordinate, then the first least.
      double e2[kSpanBlock + 1];
      for (int c = 0; c < dim; c++) {
        const double *__restrict E = k->ends_soa + (size_t)c * k->ends_stride + i0;
        const double p = P[c];
        if (c == 0)
          for (int i = 0; i <= kSpanBlock; i++) e2[i] = (E[i] - p) * (E[i] - p);
        else
          for (int i = 0; i <= kSpanBlock; i++) e2[i] += (E[i] - p) * (E[i] - p);
      }
      for (int i = i0; i <= i1; i++)
        if (e2[i - i0] < u) {
          u = e2[i - i0];
          *end = i;
        }
    }
  double scale = k->scale;
  for (int c = 0; c < dim; c++) scale = fmax(scale, fabs(P[c]));
  return beyond_rounding(u, scale);
}

/* The dot product of two points of dimension dim (D when fixed). */
template <int D>
static inline double kept_dot(const double *a, const double *b, int dim) {
  double s = 0.0;
  for (int c = 0; c < (D ? D : dim); c++) s += a[c] * b[c];
  return s;
}

/* True when the least Bernstein coefficient of |D(s)|^2 exceeds limit on
 * [0, 1], D the m + 1 Bezier points (relative to the point) of a piece;
 * otherwise the piece is halved, depth more times at most, and each half
 * tried (the coefficients of a half are closer to the distances). */
template <int D>
static bool bern_beyond(const AG_BS_SPAN_BOXES *k, const double *X, double limit, int depth) {
  const int m = k->m, dim = D ? D : k->dim;
  // The end coefficients are distances of curve points.
  if (!(kept_dot<D>(X, X, dim) > limit) ||
      !(kept_dot<D>(X + m * dim, X + m * dim, dim) > limit))
    return false;
  bool beyond = true;
  for (int e = 1; e < 2 * m && beyond; e++) {
    double ce = 0.0;
    for (int i = e > m ? e - m : 0; i <= m && i <= e; i++)
      ce += k->weight[i * (m + 1) + (e - i)] * kept_dot<D>(X + i * dim, X + (e - i) * dim, dim);
    beyond = ce > limit;
  }
  if (beyond) return true;
  if (depth == 0) return false;
  // de Casteljau at 1/2: the left half's points are the first column, the
  // right half's the last row.
  double L[(kBoundMaxDegree + 1) * AG_BS_MAX_DIM], R[(kBoundMaxDegree + 1) * AG_BS_MAX_DIM];
  for (int i = 0; i < (m + 1) * dim; i++) R[i] = X[i];
  for (int c = 0; c < dim; c++) L[c] = R[c];
  for (int r = 1; r <= m; r++) {
    for (int i = 0; i <= m - r; i++)
      for (int c = 0; c < dim; c++) R[i * dim + c] = 0.5 * (R[i * dim + c] + R[(i + 1) * dim + c]);
    for (int c = 0; c < dim; c++) L[r * dim + c] = R[c];
  }
  return bern_beyond<D>(k, L, limit, depth - 1) && bern_beyond<D>(k, R, limit, depth - 1);
}

/* True when no point of the polynomial span j can come within the bound:
 * a lower bound of its squared distance to P (the least Bernstein
 * coefficient, over halves of the span where needed) lies beyond the
 * bound by more than rounding could take back, so its candidates could
 * neither improve nor tie the best. */
template <int D>
static bool span_beyond(const AG_BS_SPAN_BOXES *k, int j, const double *P, double best) {
  const int m = k->m, dim = D ? D : k->dim;
  const double *Q = k->pts + (size_t)j * (m + 1) * dim;
  double X[(kBoundMaxDegree + 1) * AG_BS_MAX_DIM];
  double scale = 0.0;
  for (int i = 0; i <= m; i++)
    for (int c = 0; c < dim; c++) {
      X[i * dim + c] = Q[i * dim + c] - P[c];
      const double a = fabs(Q[i * dim + c]), b = fabs(P[c]);
      scale = a > scale ? a : scale;
      scale = b > scale ? b : scale;
    }
  return bern_beyond<D>(k, X, beyond_rounding(best, scale), kBoundHalvings);
}

/* Searches kept span j of a polynomial spline from its kept power form,
 * in a power-form record of the cache: what span_search does after
 * extracting the span's Bezier and turning it into power form.  1 when
 * it improved the bound. */
static int kept_pow_search(SEARCH *s, AG_SPLINE *bs, const AG_BS_SPAN_BOXES *k, int j) {
  const int m = k->m, dim = k->dim;
  const AG_CNODE *x = k->node[j];
  const double t0 = *x->t, t1 = *x->next->t;
  if (!s->Q) {
    // Straight from the kept coefficients: the candidates and points of
    // pow_candidates and pow_point, computed alike.
    const double *C = k->pow + (size_t)j * (m + 1) * dim;
    AG_WORK<double, 3 * 32 + 4> u((size_t)(3 * m + 4));
    if (!u.ok()) return 0;
    u[0] = 0.0;
    const int r = ag_pow_pt_perp(C, m, dim, s->P, u.p + 1);
    int count = 1;
    if (r >= 0) {
      u[r + 1] = 1.0;
      count = r + 2;
    }
    int improved = 0;
    double X[AG_BS_MAX_DIM];
    for (int i = 0; i < count; i++) {
      ag_v_copy(C + (size_t)m * dim, X, dim);
      for (int e = m - 1; e >= 0; e--)
        for (int c = 0; c < dim; c++) X[c] = X[c] * u[i] + C[(size_t)e * dim + c];
      improved |= offer(s, t0 + (t1 - t0) * u[i], ag_v_dist2(X, s->P, dim));
    }
    return improved;
  }
  AG_SPLINE *B = ag_get_bez(m, 0, k->pow_ctype, dim);
  if (!B) return span_search(s, bs);
  *B->node0->t = t0;
  *B->noden->t = t1;
  const double *C = k->pow + (size_t)j * (m + 1) * dim;
  AG_CNODE *y = B->node0;
  for (int i = 0; i <= m; i++, y = y->next) ag_v_copy(C + (size_t)i * dim, y->Pw, dim);
  const int improved = pow_span_search(s, B, t0, t1);
  ag_ret_bez(&B);
  return improved;
}

/* The global search on one spline through its kept span boxes.  Spans
 * are passed over beyond the bound: the best distance found, and (when
 * the ends are kept) the least distance to a span end, which the nearest
 * point cannot exceed; only found distances are offered, so the answer is
 * the one of the walk whatever the order of the visit.  The two spans at
 * the nearest end are searched first (without ends and without a bound,
 * the nearest box, as visit_next does), then the rest nearest Bezier box
 * first; blocks beyond the bound are not read.  A span whose lower bound
 * lies beyond the bound is passed over, and a polynomial span is searched
 * from its kept power form. */
template <int D>
static int spline_search_kept(SEARCH *s, AG_SPLINE *bs, const AG_BS_SPAN_BOXES *k) {
  const int dim = D ? D : bs->dim, count = k->count;
  const double *P = s->P;
  double *d = span_work.d, *bd = block_work.d;
  int *index = span_work.index;
  for (int b = 0; b < k->blocks; b += kSpanBlock)
    soa_box_dist2<D, kSpanBlock>(k->block_soa + b, k->block_stride, dim, P, bd + b);
  int end = -1;
  const double ends = kept_end_bound<D>(k, P, bd, &end);
  double prune = 0.0;
  auto bounded = [&]() {
    if (!has_bound(s)) return (prune = ends) >= 0.0;
    prune = ends >= 0.0 && ends < s->best ? ends : s->best;
    return true;
  };
  AG_CNODE *best = nullptr;
  auto visit = [&](int j, bool likely) {
    bs->node = k->node[j];
    if (k->flags[j] & SPAN_PTS) {
      // The span picked first most often holds the answer: not worth the
      // lower bound.
      if (!likely && bounded() && span_beyond<D>(k, j, P, prune)) return;
      if (kept_pow_search(s, bs, k, j)) best = k->node[j];
    } else if (span_search(s, bs)) {
      best = k->node[j];
    }
  };
  // First the span most likely to hold the nearest point, for a close
  // bound: of the two at the nearest end, the one leaving it towards the
  // point; without ends (and without a bound) the nearest box.
  int first = -1;
  if (end >= 0) {
    first = end < count ? end : end - 1;
    if (end >= 1 && end < count) {
      const size_t npts = (size_t)(k->m + 1) * dim;
      const double *A = k->pts + (size_t)end * npts, *Z = k->pts + (size_t)end * npts - dim;
      double fa = 0.0, fz = 0.0;
      for (int c = 0; c < dim; c++) {
        fa += (P[c] - A[c]) * (A[dim + c] - A[c]);
        fz += (P[c] - Z[c]) * (Z[c - dim] - Z[c]);
      }
      if (fz > fa) first = end - 1;
    }
    visit(first, true);
  } else if (!bounded() && count > 0) {
    first = 0;
    for (int i = 0; i < count; i++)
      if ((d[i] = kept_span_dist2<D>(k, i, P)) < d[first]) first = i;
    visit(first, true);
  }
  bool b = bounded();
  int left = 0;
  for (int blk = 0, i0 = 0; i0 < count; blk++, i0 += kSpanBlock) {
    if (b && bd[blk] > prune) continue;
    const int i1 = i0 + kSpanBlock < count ? i0 + kSpanBlock : count;
    // d has room for whole blocks.
    soa_box_dist2<D, kSpanBlock>(k->span_soa + 2 * (size_t)blk * dim * kSpanBlock, kSpanBlock,
                                 dim, P, d + i0);
    for (int i = i0; i < i1; i++)
      if (i != first && (!b || d[i] <= prune)) index[left++] = i;
  }
  VISIT v = {d, index, count, left, 0, 0, 2, first};
  std::make_heap(index, index + left, v);
  while (left > 0) {
    std::pop_heap(index, index + left, v);
    const int j = index[--left];
    if (bounded() && d[j] > prune) break;
    visit(j, false);
  }
  if (best) bs->node = best;
  return best ? 1 : 0;
}

/* The global search on one spline against the search's bound: 1 when it
 * improved the bound (the cursor is then the span of the best point). */
static int spline_search(SEARCH *s, AG_SPLINE *bs) {
  if (!bs || !bs->node0 || !bs->noden || bs->dim < 1 || bs->dim > AG_BS_MAX_DIM ||
      bs->m < 1 || bs->m > AG_BS_MAX_DEGREE)
    return 0;
  if (bs->ctype == AG_POWER || bs->ctype == AG_POWER01 || bs->n == 1) {
    bs->node = bs->node0;
    if (bs->node0->t == bs->node0->next->t && bs->ctype != AG_POWER01) return 0;
    return span_search(s, bs);
  }
  // Whole blocks of box distances are written at a time.
  if (order_work_grow(&span_work, bs->n + kSpanBlock) != 0) return 0;
  // Kept boxes only where the span Beziers come from the Bezier cache: a
  // Bezier made or freed afresh changes the node generation, which would
  // drop the boxes at every query.
  const int kind = bs->dim + (bs->rat ? 1 : 0);
  if (!s->sorted && !walk_only && !ag_bs_has_eval(bs) && kind < AG_BEZ_CACHE_KINDS &&
      bs->m < AG_BEZ_CACHE_DEGREES)
    if (const AG_BS_SPAN_BOXES *k = span_boxes_of(bs)) {
      // Fixed loops for the usual dimensions.
      if (bs->dim == 3) return spline_search_kept<3>(s, bs, k);
      if (bs->dim == 2) return spline_search_kept<2>(s, bs, k);
      return spline_search_kept<0>(s, bs, k);
    }
  // Non-empty spans and their box distances; a special spline's control
  // points do not bound it.
  const int spec = ag_bs_has_eval(bs), m = bs->m;
  CP_WINDOW win;
  AG_CNODE *lead = bs->node0;
  for (int k = 0; k <= m && lead; k++, lead = lead->next) window_put(&win, k, bs, lead);
  int count = 0, slot = 0;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < bs->n && x->next; i++, x = x->next) {
    if (x->t != x->next->t) {
      span_work.item[count] = x;
      span_work.d[count++] = spec ? 0.0 : window_box_dist2(&win, m, bs->dim, s->P);
    }
    // Slide: the slot of node i takes node i + m + 1 (the box is the same
    // whatever the order of its points).
    if (lead) {
      window_put(&win, slot, bs, lead);
      lead = lead->next;
    }
    slot = slot == m ? 0 : slot + 1;
  }
  AG_CNODE **nodes = (AG_CNODE **)span_work.item;
  VISIT v;
  visit_start(&v, span_work.d, span_work.index, count, s->sorted);
  AG_CNODE *best = nullptr;
  for (int j; (j = visit_next(&v, has_bound(s), s->best)) >= 0;) {
    if (has_bound(s) && span_work.d[j] > s->best) break;
    bs->node = nodes[j];
    if (span_search(s, bs)) best = nodes[j];
  }
  if (best) bs->node = best;
  return best ? 1 : 0;
}

/* The global search on a curve against the search's bound: 1 when it
 * improved the bound (bs is then the piece of the best point). */
static int curve_search(SEARCH *s, AG_CURVE *crv) {
  if (!crv || !crv->bs0 || crv->nbs < 1) return 0;
  if (order_work_grow(&piece_work, crv->nbs) != 0) return 0;
  int count = 0;
  AG_SPLINE *bs = crv->bs0;
  do {
    const AG_MMBOX *box = ag_box(bs);
    piece_work.item[count] = bs;
    piece_work.d[count++] = box ? ag_box_pt_dist2(box, s->P, bs->dim) : 0.0;
    bs = bs->next;
  } while (bs && bs != crv->bs0 && count < crv->nbs);
  AG_SPLINE **pieces = (AG_SPLINE **)piece_work.item;
  VISIT v;
  visit_start(&v, piece_work.d, piece_work.index, count, s->sorted);
  AG_SPLINE *best = nullptr;
  for (int j; (j = visit_next(&v, has_bound(s), s->best)) >= 0;) {
    if (has_bound(s) && piece_work.d[j] > s->best) break;
    if (spline_search(s, pieces[j])) best = pieces[j];
  }
  if (best) crv->bs = best;
  return best ? 1 : 0;
}

/* Runs a search on a spline or a curve, again in sorted order when two
 * different parameters tied at the least distance.  1 found (*t), 0
 * not. */
static int run_search(AG_SPLINE *bs, AG_CURVE *crv, const double *P, const double *Q,
                      double bound, double *t) {
  SEARCH s = {P, Q, bound, 0.0, 0, 0, 0.0};
  int found = crv ? curve_search(&s, crv) : spline_search(&s, bs);
  if (found && s.tie && s.tie_d2 == s.best) {
    SEARCH again = {P, Q, bound, 0.0, 1, 0, 0.0};
    found = crv ? curve_search(&again, crv) : spline_search(&again, bs);
    s = again;
  }
  if (found) *t = s.t;
  return found;
}

int ag_bs_pt_proj(AG_SPLINE *bs, const double *P, double *t, int *status) {
  if (status) *status = 0;
  if (!bs || !P || !t) return 0;
  return run_search(bs, nullptr, P, nullptr, kNoBound, t);
}

int ag_bs_pt_proj_walk(AG_SPLINE *bs, const double *P, double *t) {
  walk_only = 1;
  const int found = ag_bs_pt_proj(bs, P, t, nullptr);
  walk_only = 0;
  return found;
}

int ag_crv_pt_proj(AG_CURVE *crv, const double *P, double *t, int *status) {
  if (status) *status = 0;
  if (!crv || !P || !t) return 0;
  return run_search(nullptr, crv, P, nullptr, kNoBound, t);
}

int ag_crv_pt_proj_exact(AG_CURVE *crv, const double *Q, const double *P, double *t,
                         int *status) {
  if (status) *status = 0;
  if (!crv || !P || !Q || !t) return 0;
  return run_search(nullptr, crv, P, Q, kNoBound, t);
}

int ag_bs_pt_proj_exact(AG_SPLINE *bez, const double *P, double *t) {
  if (!bez || !P || !t || !bez->node0 || !bez->node0->next) return 0;
  SEARCH s = {P, nullptr, kNoBound, 0.0, 0, 0, 0.0};
  bez->node = bez->node0;
  if (!span_search(&s, bez)) return 0;
  *t = s.t;
  return 1;
}

int ag_span_pt_perp(AG_SPLINE *bez, const double *P, double *t) {
  if (!bez || !P || !t || !bez->node0 || !bez->noden) return 0;
  const double t0 = *bez->node0->t, t1 = *bez->noden->t;
  if (ag_bs_has_eval(bez)) {
    double u = 0.0;
    if (ag_bs_spec_pt_perp(P, bez, t0, t1, &u, 1) < 1) return 0;
    *t = u;
    return 1;
  }
  // Searched on [0, 1]; the knots are restored on every path.
  *bez->node0->t = 0.0;
  *bez->noden->t = 1.0;
  double u = 0.0;
  const int found = ag_bs_pt_proj_exact(bez, P, &u);
  *bez->node0->t = t0;
  *bez->noden->t = t1;
  if (found) *t = t0 + (t1 - t0) * u;
  return found;
}

int ag_crv_pt_at_end(const double *P, AG_CURVE *crv, double d, double *t) {
  if (!crv || !crv->bs0 || !P) return 0;
  const int dim = crv->dim;
  double E[AG_BS_MAX_DIM];
  if (dim < 1 || dim > AG_BS_MAX_DIM) return 0;
  if (ag_crv_get_end_pt(crv, 0, E) == 0 && ag_v_dist2(E, P, dim) <= d * d) {
    if (t) *t = *crv->bs0->node0->t;
    return -1;
  }
  const AG_SPLINE *last = crv->nbs > 1 ? crv->bs0->prev : crv->bs0;
  if (ag_crv_get_end_pt(crv, 1, E) == 0 && ag_v_dist2(E, P, dim) <= d * d) {
    if (t) *t = *last->noden->t;
    return 1;
  }
  return 0;
}

int ag_pt_on_crv_tol(const double *P, AG_CURVE *crv, double d, double *t, int *flag) {
  if (flag) *flag = 0;
  if (!crv || !P || !t) return 0;
  if (ag_crv_pt_at_end(P, crv, d, t) != 0) return 1;
  return run_search(nullptr, crv, P, nullptr, d * d, t);
}
