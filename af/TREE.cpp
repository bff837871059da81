/* TREE.cpp: span trees of NURBS curves and Bezier trees of pieces (binary
 * trees of axis boxes over Bezier parts, each tree one heap block), and the
 * pruned closest-point search over them, nearest box first.  The
 * refinement on each piece is in BEZ_CLP.cpp. */
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af_check.h"
#include "af_tree.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/* Deepest Bezier tree that may be asked for (2^20 leaves). */
static const int kMaxBezierTreeDepth = 20;

/* Local parameter ranges closer than this to an end of a leaf count as
 * that end. */
static const double kLocalRangeTolerance = AF_SQRT_EPSILON;

/* ------------------------------------------------------------------------
 * Tree layout
 * ------------------------------------------------------------------------ */

namespace {

/* A run of nodes of one kind, stride bytes apart (the leaves, or interior
 * nodes just made). */
struct NodeRun {
  char *base;
  size_t stride;
  AF_TREE_BASE *At(int i) const { return reinterpret_cast<AF_TREE_BASE *>(base + (size_t)i * stride); }
  NodeRun From(int k) const { return {base + (size_t)k * stride, stride}; }
};

/* Interior nodes are taken from the block in the order they are made. */
struct NodePool {
  AF_TREE_NODE *next;
  int dim;
};

NodeRun RunOf(AF_TREE_NODE *first) {
  return {reinterpret_cast<char *>(first), sizeof(AF_TREE_NODE)};
}

}  // namespace

static void CopyBox(const AF_TREE_BASE *from, AF_TREE_BASE *to) {
  memcpy(to->box_min, from->box_min, sizeof to->box_min);
  memcpy(to->box_max, from->box_max, sizeof to->box_max);
}

/* An interior node's box: the union of its children's boxes, or the box of
 * its only child.  Every box keeps its unused coordinates at zero, so the
 * union is taken over all three. */
static inline __attribute__((always_inline)) void AF_SetTreeNodeBox(int dim, AF_TREE_NODE *node) {
  (void)dim;
  const AF_TREE_BASE *l = node->left, *r = node->right;
  if (l && r) {
    for (int i = 0; i < 3; i++) {
      const double lo0 = l->box_min[i], lo1 = r->box_min[i];
      const double hi0 = l->box_max[i], hi1 = r->box_max[i];
      node->base.box_min[i] = lo0 < lo1 ? lo0 : lo1;
      node->base.box_max[i] = hi0 > hi1 ? hi0 : hi1;
    }
  } else if (l || r) {
    CopyBox(l ? l : r, &node->base);
  }
}

static AF_TREE_BASE *NewNode(NodePool *pool, AF_TREE_BASE *left, AF_TREE_BASE *right) {
  AF_TREE_NODE *node = pool->next++;
  node->base.kind = AF_TREE_INTERIOR;
  node->left = left;
  node->right = right;
  AF_SetTreeNodeBox(pool->dim, node);
  return &node->base;
}

static void SetChildren(NodePool *pool, AF_TREE_NODE *node, AF_TREE_BASE *left,
                        AF_TREE_BASE *right) {
  node->left = left;
  node->right = right;
  AF_SetTreeNodeBox(pool->dim, node);
}

/* Pairs a run S into c new interior nodes, with PL put before it or PR
 * after it: (PL,S0),(S1,S2),...; (S0,S1),...,(S(2c-2),PR); or (S0,S1),...
 * Returns the first new node; the c nodes are consecutive. */
static AF_TREE_NODE *AF_InitTreeNodes(NodePool *pool, int c, AF_TREE_BASE *PL, NodeRun S,
                                      AF_TREE_BASE *PR) {
  AF_TREE_NODE *first = pool->next;
  for (int j = 0; j < c; j++) {
    if (PL)
      NewNode(pool, j == 0 ? PL : S.At(2 * j - 1), S.At(2 * j));
    else if (PR && j == c - 1)
      NewNode(pool, S.At(2 * j), PR);
    else
      NewNode(pool, S.At(2 * j), S.At(2 * j + 1));
  }
  return first;
}

/* The node's children as one subtree: joined into a new node when there
 * are two. */
static AF_TREE_BASE *JoinChildren(NodePool *pool, AF_TREE_NODE *node) {
  AF_TREE_BASE *sub = (node->left && node->right) ? NewNode(pool, node->left, node->right)
                                                  : (node->left ? node->left : node->right);
  node->left = node->right = nullptr;
  return sub;
}

/* Hangs n things (the run S plus PL or PR, never both) under node as a
 * balanced tree that keeps their order from left to right.  Four or more
 * things are paired into two halves, the odd ones carried into a half as
 * its extra end node. */
static void AF_BuildTreeNodes(NodePool *pool, AF_TREE_NODE *node, int n, AF_TREE_BASE *PL,
                              NodeRun S, AF_TREE_BASE *PR) {
  if (n == 1) {
    AF_TREE_BASE *only = PL ? PL : (PR ? PR : S.At(0));
    if (!node->left)
      node->left = only;
    else
      node->right = only;
    AF_SetTreeNodeBox(pool->dim, node);
    return;
  }
  if (n == 2) {
    if (PL)
      SetChildren(pool, node, PL, S.At(0));
    else if (PR)
      SetChildren(pool, node, S.At(0), PR);
    else
      SetChildren(pool, node, S.At(0), S.At(1));
    return;
  }
  if (n == 3) {
    if (PL) {
      AF_TREE_BASE *pair = NewNode(pool, PL, S.At(0));
      SetChildren(pool, node, pair, S.At(1));
    } else {
      AF_TREE_BASE *pair = NewNode(pool, S.At(1), PR ? PR : S.At(2));
      SetChildren(pool, node, S.At(0), pair);
    }
    return;
  }
  const int h = n / 2, r = n % 4;
  int q = h / 2, qR = q, k = 0;
  AF_TREE_BASE *CL = nullptr, *CR = nullptr;
  switch (r) {
    case 0:
      k = PL ? h - 1 : h;
      break;
    case 1:
      k = PL ? h : h + 1;
      if (PR)
        CR = S.At(k - 1);
      else
        CL = S.At(k - 1);
      break;
    case 2:
      k = PL ? h : h + 1;
      CL = S.At(k - 2);
      CR = S.At(k - 1);
      break;
    default:
      if (PL) {
        CR = S.At(h);
        k = h + 1;
        q = q + 1;
        qR = h - q;
      } else {
        CL = S.At(h - 1);
        k = h;
        qR = h - q;
      }
      break;
  }
  node->left = node->right = nullptr;
  AF_TREE_NODE *lefts = AF_InitTreeNodes(pool, q, PL, S, nullptr);
  AF_BuildTreeNodes(pool, node, q + (CL ? 1 : 0), nullptr, RunOf(lefts), CL);
  AF_TREE_BASE *left = JoinChildren(pool, node);
  AF_TREE_NODE *rights = AF_InitTreeNodes(pool, qR, nullptr, S.From(k), PR);
  AF_BuildTreeNodes(pool, node, qR + (CR ? 1 : 0), CR, RunOf(rights), nullptr);
  AF_TREE_BASE *right = JoinChildren(pool, node);
  SetChildren(pool, node, left, right);
}

/* Box of order points of dim coordinates (no weights), the unused
 * coordinates zero: the same box as AF_GetPointsBox gives. */
static inline __attribute__((always_inline)) void PolyPointsBox(int dim, int order,
                                                                const double *cv,
                                                                AF_TREE_BASE *leaf) {
  if (dim == 3) {
    double x0 = cv[0], y0 = cv[1], z0 = cv[2], x1 = x0, y1 = y0, z1 = z0;
    for (int j = 1; j < order; j++) {
      const double *c = cv + 3 * (size_t)j;
      const double x = c[0], y = c[1], z = c[2];
      x0 = x < x0 ? x : x0;
      x1 = x > x1 ? x : x1;
      y0 = y < y0 ? y : y0;
      y1 = y > y1 ? y : y1;
      z0 = z < z0 ? z : z0;
      z1 = z > z1 ? z : z1;
    }
    leaf->box_min[0] = x0, leaf->box_min[1] = y0, leaf->box_min[2] = z0;
    leaf->box_max[0] = x1, leaf->box_max[1] = y1, leaf->box_max[2] = z1;
    return;
  }
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < dim; k++) lo[k] = hi[k] = cv[k];
  for (int j = 1; j < order; j++) {
    const double *c = cv + (size_t)j * dim;
    for (int k = 0; k < dim; k++) {
      const double v = c[k];
      lo[k] = v < lo[k] ? v : lo[k];
      hi[k] = v > hi[k] ? v : hi[k];
    }
  }
  memcpy(leaf->box_min, lo, sizeof lo);
  memcpy(leaf->box_max, hi, sizeof hi);
}

/* Box of a leaf's Bezier cvs; a piece that cannot be boxed (it runs
 * through infinity) gets an unbounded box so that no search prunes it.
 * Returns 0 or AF_OUT_OF_MEMORY. */
static int LeafBox(int dim, int is_rat, int order, double *cv, AF_TREE_BASE *leaf) {
  if (!is_rat) {
    PolyPointsBox(dim, order, cv, leaf);
    return 0;
  }
  for (int i = 0; i < 3; i++) leaf->box_min[i] = leaf->box_max[i] = 0.0;
  AF_BEZIER bez = {dim, is_rat, order, cv};
  const int rc = AF_GetBezierBox(&bez, 0, leaf->box_min, leaf->box_max);
  if (rc == AF_OUT_OF_MEMORY) return rc;
  if (rc != 0)
    for (int i = 0; i < dim; i++) {
      leaf->box_min[i] = -HUGE_VAL;
      leaf->box_max[i] = HUGE_VAL;
    }
  return 0;
}

/* ------------------------------------------------------------------------
 * Bezier trees
 * ------------------------------------------------------------------------ */

/* Halves the piece in slot first recursively so that the count slots from
 * first hold its count equal parameter parts in order.  Returns 0 or
 * AF_OUT_OF_MEMORY. */
static int AF_SubdivideBezierTree(int cvdim, int order, double *slots, int first, int count) {
  if (count < 2) return 0;
  const size_t piece = (size_t)order * cvdim;
  double *cv = slots + (size_t)first * piece;
  const int half = count / 2;
  if (AF_SplitBezierCvs(cvdim, order, cv, 0.5, cv, slots + (size_t)(first + half) * piece))
    return AF_OUT_OF_MEMORY;
  int rc = AF_SubdivideBezierTree(cvdim, order, slots, first, half);
  if (!rc) rc = AF_SubdivideBezierTree(cvdim, order, slots, first + half, half);
  return rc;
}

/* Bezier tree of a piece on [0,1] with 2^depth leaves in parameter order
 * (depth < 1: 1 for order 2, 2 for order 3, 3 for orders 4 and 5, else 4),
 * in one block: the interior nodes (the root first), the leaves' cvs and
 * the leaves.  A leaf of a rational piece whose first weight is negative
 * has all its values negated.  Returns 0; AF_ILLEGAL_INPUT (null pointers,
 * dim outside 1..3, order < 2, is_rat not 0 or 1, depth above 20);
 * AF_OUT_OF_MEMORY.  *ppBezierTree is null on failure. */
int AF_CreateBezierTree(int dim, int is_rat, int order, const double *pBezCV,
                        int depth, AF_TREE_NODE **ppBezierTree) {
  if (ppBezierTree) *ppBezierTree = nullptr;
  AF_CHECK(!(!ppBezierTree || !pBezCV || dim < 1 || order < 2 || is_rat < 0 || is_rat > 1));
  AF_CHECK(!(dim > 3));
  AF_CHECK(!(depth > kMaxBezierTreeDepth));
  if (depth < 1) depth = order == 2 ? 1 : (order == 3 ? 2 : (order <= 5 ? 3 : 4));
  const int leaves = 1 << depth;
  const int cvdim = dim + is_rat;
  const size_t piece = (size_t)order * cvdim;
  const size_t node_bytes = (size_t)(leaves - 1) * sizeof(AF_TREE_NODE);
  const size_t cv_bytes = (size_t)leaves * piece * sizeof(double);
  char *block = static_cast<char *>(
      malloc(node_bytes + cv_bytes + (size_t)leaves * sizeof(AF_BEZIER_TREE_LEAF)));
  if (!block) {
    AF_REPORT_NO_MEMORY(block);
    return AF_OUT_OF_MEMORY;
  }
  AF_TREE_NODE *nodes = reinterpret_cast<AF_TREE_NODE *>(block);
  double *slots = reinterpret_cast<double *>(block + node_bytes);
  AF_BEZIER_TREE_LEAF *leaf = reinterpret_cast<AF_BEZIER_TREE_LEAF *>(block + node_bytes + cv_bytes);
  memcpy(slots, pBezCV, piece * sizeof(double));
  int rc = AF_SubdivideBezierTree(cvdim, order, slots, 0, leaves);
  const double step = 1.0 / leaves;
  for (int j = 0; j < leaves && !rc; j++) {
    memset(&leaf[j], 0, sizeof leaf[j]);
    leaf[j].base.kind = AF_TREE_BEZIER_LEAF;
    leaf[j].cv = slots + (size_t)j * piece;
    if (is_rat && leaf[j].cv[dim] < 0.0)
      for (size_t i = 0; i < piece; i++) leaf[j].cv[i] = -leaf[j].cv[i];
    rc = LeafBox(dim, is_rat, order, leaf[j].cv, &leaf[j].base);
    leaf[j].t0 = j == 0 ? 0.0 : leaf[j - 1].t1;
    leaf[j].t1 = j == leaves - 1 ? 1.0 : leaf[j].t0 + step;
  }
  if (rc) {
    free(block);
    return AF_OUT_OF_MEMORY;
  }
  memset(&nodes[0], 0, sizeof nodes[0]);
  nodes[0].base.kind = AF_TREE_INTERIOR;
  NodePool pool = {nodes + 1, dim};
  AF_BuildTreeNodes(&pool, &nodes[0], leaves, nullptr,
                    {reinterpret_cast<char *>(leaf), sizeof *leaf}, nullptr);
  *ppBezierTree = nodes;
  return 0;
}

/* ------------------------------------------------------------------------
 * Span trees
 * ------------------------------------------------------------------------ */

/* Curves searched without leaves and interior nodes: non-rational, of
 * order 3..kDirectMaxOrder and dim 1..3, with at most kDirectMaxSpans
 * spans (the candidates are kept on the stack).  Their spans are taken in
 * blocks of kDirectBlock. */
static const int kDirectMaxSpans = 1024;
static const int kDirectMaxOrder = 8;
static const int kDirectBlock = 8;

/* The boxes such searches keep: each block's (its spans' control points),
 * made with the tree; each span's, made when a search first opens its
 * block (its control points), tightened to its Bezier cvs' when a search
 * first solves it; and the Bezier cvs, made then.  Boxes hold 3
 * coordinates, the unused ones zero.  Spans are counted by their first
 * control point (empty ones included). */
struct AF_SPAN_CACHE {
  int windows, blocks;
  double *block_box;         /* blocks x (lo[3], hi[3]) */
  double *span_box;          /* windows x (lo[3], hi[3]) */
  double *span_cv;           /* windows x order x dim */
  unsigned char *block_open; /* the block's span boxes are made */
  unsigned char *span_ready; /* the span's Bezier cvs are made */
};

static bool SearchedWithoutLeaves(const AF_NURB *pNurb) {
  return !pNurb->is_rat && pNurb->order >= 3 && pNurb->order <= kDirectMaxOrder &&
         pNurb->dim >= 1 && pNurb->dim <= 3 && pNurb->cv_count - pNurb->order + 1 <= kDirectMaxSpans;
}

/* Box of n points of dim coordinates into lo, hi (3 each). */
template <int DIM>
static inline void PointsBoxOf(int n, const double *cv, double *out_lo, double *out_hi) {
#if defined(__SSE2__)
  if (DIM == 3) {
    /* x and y side by side, z alone; even and odd points apart. */
    __m128d lxy[2], hxy[2], lz[2], hz[2];
    lxy[0] = lxy[1] = hxy[0] = hxy[1] = _mm_loadu_pd(cv);
    lz[0] = lz[1] = hz[0] = hz[1] = _mm_load_sd(cv + 2);
    int i = 1;
    for (; i + 1 < n; i += 2)
      for (int h = 0; h < 2; h++) {
        const __m128d xy = _mm_loadu_pd(cv + 3 * (i + h)), z = _mm_load_sd(cv + 3 * (i + h) + 2);
        lxy[h] = _mm_min_pd(xy, lxy[h]);
        hxy[h] = _mm_max_pd(xy, hxy[h]);
        lz[h] = _mm_min_sd(z, lz[h]);
        hz[h] = _mm_max_sd(z, hz[h]);
      }
    if (i < n) {
      const __m128d xy = _mm_loadu_pd(cv + 3 * i), z = _mm_load_sd(cv + 3 * i + 2);
      lxy[0] = _mm_min_pd(xy, lxy[0]);
      hxy[0] = _mm_max_pd(xy, hxy[0]);
      lz[0] = _mm_min_sd(z, lz[0]);
      hz[0] = _mm_max_sd(z, hz[0]);
    }
    _mm_storeu_pd(out_lo, _mm_min_pd(lxy[1], lxy[0]));
    _mm_storeu_pd(out_hi, _mm_max_pd(hxy[1], hxy[0]));
    _mm_store_sd(out_lo + 2, _mm_min_sd(lz[1], lz[0]));
    _mm_store_sd(out_hi + 2, _mm_max_sd(hz[1], hz[0]));
    return;
  }
#endif
  /* Two running boxes (even and odd points), so that the comparisons do
   * not wait on one another. */
  double lo[2][3] = {}, hi[2][3] = {};
  for (int k = 0; k < DIM; k++) lo[0][k] = hi[0][k] = lo[1][k] = hi[1][k] = cv[k];
  int i = 1;
  for (; i + 1 < n; i += 2)
    for (int h = 0; h < 2; h++)
      for (int k = 0; k < DIM; k++) {
        const double x = cv[(size_t)(i + h) * DIM + k];
        lo[h][k] = x < lo[h][k] ? x : lo[h][k];
        hi[h][k] = x > hi[h][k] ? x : hi[h][k];
      }
  for (; i < n; i++)
    for (int k = 0; k < DIM; k++) {
      const double x = cv[(size_t)i * DIM + k];
      lo[0][k] = x < lo[0][k] ? x : lo[0][k];
      hi[0][k] = x > hi[0][k] ? x : hi[0][k];
    }
  for (int k = 0; k < 3; k++) {
    out_lo[k] = lo[1][k] < lo[0][k] ? lo[1][k] : lo[0][k];
    out_hi[k] = hi[1][k] > hi[0][k] ? hi[1][k] : hi[0][k];
  }
}

static inline void PointsBox3(int dim, int n, const double *cv, double *lo, double *hi) {
  if (dim == 3)
    PointsBoxOf<3>(n, cv, lo, hi);
  else if (dim == 2)
    PointsBoxOf<2>(n, cv, lo, hi);
  else
    PointsBoxOf<1>(n, cv, lo, hi);
}

/* Highest order whose spans are turned into Bezier form lazily: above it
 * the conversion needs heap work space, which a search should not. */
static const int kLazyMaxOrder = 16;

/* The span's Bezier cvs in its slot, made once.  Returns 0 or the
 * conversion's failure. */
static int SpanToBezier(const AF_NURB *pNurb, AF_SPAN_LEAF *leaf) {
  if (leaf->bezier) return 0;
  const int order = pNurb->order, cvdim = pNurb->dim + pNurb->is_rat;
  memcpy(leaf->cv, pNurb->cv + (size_t)leaf->span * cvdim, (size_t)order * cvdim * sizeof(double));
  const int rc =
      AF_ConvertSpanToBezier(cvdim, order, leaf->cv, pNurb->knot + leaf->span, leaf->t0, leaf->t1);
  if (rc == 0) leaf->bezier = 1;
  return rc;
}

/* Box of the span's B-spline control points, which hold the span when its
 * weights are positive.  Returns 1 when the box was made, 0 when the span
 * must be boxed in Bezier form (a weight not positive, or an order whose
 * conversion needs heap space). */
static int SpanHullBox(const AF_NURB *pNurb, int span, AF_TREE_BASE *leaf) {
  const int dim = pNurb->dim, order = pNurb->order;
  if (order > kLazyMaxOrder) return 0;
  if (pNurb->is_rat) {
    for (int i = 0; i < 3; i++) leaf->box_min[i] = leaf->box_max[i] = 0.0;
    const double *cv = pNurb->cv + (size_t)span * (dim + 1);
    return AF_GetPointsBox(dim, 1, order, dim + 1, cv, 0, leaf->box_min, leaf->box_max) == 0;
  }
  PolyPointsBox(dim, order, pNurb->cv + (size_t)span * dim, leaf);
  return 1;
}

/* Writes the leaves and the interior nodes of a tree whose block is
 * allocated.  Returns 0; AF_ILLEGAL_INPUT (also after "bad knot vector"
 * when the spans do not match the knots); a conversion's
 * AF_OUT_OF_MEMORY. */
static int BuildSpanLeaves(AF_NURB_TREE *tree) {
  const AF_NURB *pNurb = tree->pNurb;
  const int dim = pNurb->dim, is_rat = pNurb->is_rat, order = pNurb->order;
  const int cv_count = pNurb->cv_count, cvdim = dim + is_rat, span_count = tree->span_count;
  const double *knot = pNurb->knot;
  const size_t slot = (size_t)order * cvdim;
  char *block = reinterpret_cast<char *>(tree);
  double *cvs = reinterpret_cast<double *>(block + sizeof(AF_NURB_TREE));
  AF_TREE_NODE *nodes = reinterpret_cast<AF_TREE_NODE *>(
      block + sizeof(AF_NURB_TREE) + (size_t)span_count * slot * sizeof(double));
  AF_SPAN_LEAF *leaves = tree->leaves;
  int found = 0, last = -1, rc = 0;
  for (int i = 0; i <= cv_count - order && rc == 0; i++) {
    const double *k = knot + i;
    const double a = k[order - 2], b = k[order - 1];
    if (a == b) continue;
    if (found == span_count) {
      found++; /* more spans than the knots promised */
      break;
    }
    AF_SPAN_LEAF *leaf = &leaves[found];
    leaf->base.kind = AF_TREE_SPAN_LEAF;
    leaf->t0 = a;
    leaf->t1 = b;
    leaf->cv = cvs + (size_t)found * slot;
    leaf->span = i;
    leaf->bezier = 0;
    leaf->subtree = nullptr;
    /* Order 2 spans are their own Bezier form. */
    if (order == 2 || !SpanHullBox(pNurb, i, &leaf->base)) {
      rc = SpanToBezier(pNurb, leaf);
      if (rc) break;
      rc = LeafBox(dim, is_rat, order, leaf->cv, &leaf->base);
    }
    found++;
    last = i;
  }
  if (rc) return rc == AF_OUT_OF_MEMORY ? rc : AF_ILLEGAL_INPUT;
  if (found != span_count || last != cv_count - order) {
    AF_Error(__FILE__, __LINE__, "bad knot vector");
    return AF_ILLEGAL_INPUT;
  }
  NodePool pool = {nodes, dim};
  AF_BuildTreeNodes(&pool, &tree->node, span_count, nullptr,
                    {reinterpret_cast<char *>(leaves), sizeof *leaves}, nullptr);
  tree->built = 1;
  return 0;
}

/* Span tree of a curve of dim 1..3: one leaf per non-empty knot span,
 * each with a slot for its Bezier cvs, under a balanced tree whose root is
 * the head.  The tree points into the curve.  A first query needs only
 * the spans it reaches in Bezier form, so the build boxes the spans by
 * their control points and leaves the conversion to the search (except
 * where those boxes would not hold the span, or the order is too high).
 * Of the curves SearchedWithoutLeaves takes, only the blocks' boxes are
 * made (the knots checked as for the leaves); AF_CompleteNurbTree makes
 * the rest.  Returns 0; AF_ILLEGAL_INPUT (null pointers, an invalid
 * record, dim above 3, no span, or "bad knot vector" when the spans do
 * not match the knot count); AF_OUT_OF_MEMORY.  *ppNurbTree is null on
 * failure. */
int AF_CreateNurbTree(const AF_NURB *pNurb, AF_NURB_TREE **ppNurbTree) {
  if (ppNurbTree) *ppNurbTree = nullptr;
  AF_CHECK(!(!ppNurbTree || !pNurb));
  AF_CHECK_NURB(pNurb);
  AF_CHECK(!(pNurb->dim > 3));
  const int dim = pNurb->dim, is_rat = pNurb->is_rat, order = pNurb->order;
  const int cv_count = pNurb->cv_count, cvdim = dim + is_rat;
  const double *knot = pNurb->knot;
  const bool lazy = SearchedWithoutLeaves(pNurb);
  const int windows = cv_count - order + 1;
  int span_count = 0, decreasing = 0;
  if (lazy) {
    /* The spans counted and the knots checked as the leaves would: a knot
     * below the one before it is refused, and so is an empty last span. */
    const double *k = knot + order - 2;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 2 <= windows; i += 2) {
      const __m128d a = _mm_loadu_pd(k + i), b = _mm_loadu_pd(k + i + 1);
      span_count += __builtin_popcount((unsigned)_mm_movemask_pd(_mm_cmplt_pd(a, b)));
      decreasing |= _mm_movemask_pd(_mm_cmple_pd(a, b)) ^ 3;
    }
#endif
    for (; i < windows; i++) {
      span_count += k[i] < k[i + 1];
      decreasing |= !(k[i] <= k[i + 1]);
    }
  } else {
    span_count = AF_GetKnotSpanCount(order, cv_count, knot);
  }
  if (span_count <= 0) return AF_ILLEGAL_INPUT;
  if (lazy && (decreasing || !(knot[cv_count - 2] < knot[cv_count - 1]))) {
    AF_Error(__FILE__, __LINE__, "bad knot vector");
    return AF_ILLEGAL_INPUT;
  }
  const int interior = span_count > 2 ? span_count - 2 : 0;
  const size_t slot = (size_t)order * cvdim;
  const size_t cv_bytes = (size_t)span_count * slot * sizeof(double);
  const size_t node_bytes = (size_t)interior * sizeof(AF_TREE_NODE);
  const size_t leaf_bytes = (size_t)span_count * sizeof(AF_SPAN_LEAF);
  const int blocks = (windows + kDirectBlock - 1) / kDirectBlock;
  const size_t cache_bytes =
      lazy ? sizeof(AF_SPAN_CACHE) +
                 ((size_t)blocks * 6 + (size_t)windows * 6 + (size_t)windows * order * dim) *
                     sizeof(double) +
                 (size_t)blocks + (size_t)windows
           : 0;
  char *block = static_cast<char *>(
      malloc(sizeof(AF_NURB_TREE) + cv_bytes + node_bytes + leaf_bytes + cache_bytes));
  if (!block) {
    AF_REPORT_NO_MEMORY(block);
    return AF_OUT_OF_MEMORY;
  }
  AF_NURB_TREE *tree = reinterpret_cast<AF_NURB_TREE *>(block);
  memset(tree, 0, sizeof *tree);
  tree->node.base.kind = AF_TREE_NURB_HEAD;
  tree->span_count = span_count;
  tree->leaves = reinterpret_cast<AF_SPAN_LEAF *>(block + sizeof(AF_NURB_TREE) + cv_bytes + node_bytes);
  tree->closed = AF_IsNurbClosed(pNurb);
  tree->pNurb = pNurb;
  if (!lazy) {
    const int rc = BuildSpanLeaves(tree);
    if (rc) {
      free(block);
      return rc;
    }
    *ppNurbTree = tree;
    return 0;
  }
  char *c = block + sizeof(AF_NURB_TREE) + cv_bytes + node_bytes + leaf_bytes;
  AF_SPAN_CACHE *cache = reinterpret_cast<AF_SPAN_CACHE *>(c);
  c += sizeof(AF_SPAN_CACHE);
  cache->windows = windows;
  cache->blocks = blocks;
  cache->block_box = reinterpret_cast<double *>(c);
  cache->span_box = cache->block_box + (size_t)blocks * 6;
  cache->span_cv = cache->span_box + (size_t)windows * 6;
  cache->block_open = reinterpret_cast<unsigned char *>(cache->span_cv + (size_t)windows * order * dim);
  cache->span_ready = cache->block_open + blocks;
  memset(cache->block_open, 0, (size_t)blocks + (size_t)windows);
  for (int b = 0; b < blocks; b++) {
    const int first = b * kDirectBlock;
    const int end = first + kDirectBlock < windows ? first + kDirectBlock : windows;
    double *box = cache->block_box + (size_t)b * 6;
    PointsBox3(dim, end - first + order - 1, pNurb->cv + (size_t)first * dim, box, box + 3);
  }
  /* The head's box is the curve's, as a built tree's is. */
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (int b = 0; b < blocks; b++) {
    const double *box = cache->block_box + (size_t)b * 6;
    for (int k = 0; k < 3; k++) {
      lo[k] = b == 0 || box[k] < lo[k] ? box[k] : lo[k];
      hi[k] = b == 0 || box[3 + k] > hi[k] ? box[3 + k] : hi[k];
    }
  }
  memcpy(tree->node.base.box_min, lo, sizeof lo);
  memcpy(tree->node.base.box_max, hi, sizeof hi);
  tree->cache = cache;
  *ppNurbTree = tree;
  return 0;
}

int AF_CompleteNurbTree(AF_NURB_TREE *tree) {
  AF_CHECK(!(!tree));
  if (tree->built) return 0;
  return BuildSpanLeaves(tree);
}

/* Makes every interior box of a span tree the union of its children's
 * again, so that the leaf boxes searches have tightened tighten the boxes
 * above them too.  Each interior node of the block comes after its
 * children (a node is made from nodes already made), so one pass in block
 * order suffices, the head last. */
static void RefitTreeBoxes(AF_NURB_TREE *tree) {
  const AF_NURB *pNurb = tree->pNurb;
  const int interior = tree->span_count > 2 ? tree->span_count - 2 : 0;
  const size_t slot = (size_t)pNurb->order * (pNurb->dim + pNurb->is_rat);
  AF_TREE_NODE *nodes = reinterpret_cast<AF_TREE_NODE *>(
      reinterpret_cast<char *>(tree) + sizeof(AF_NURB_TREE) +
      (size_t)tree->span_count * slot * sizeof(double));
  for (int i = 0; i < interior; i++) AF_SetTreeNodeBox(pNurb->dim, &nodes[i]);
  AF_SetTreeNodeBox(pNurb->dim, &tree->node);
  tree->refined = 0;
}

/* Frees a span tree with the subtrees its searches built and nulls the
 * pointer; a null address or tree does nothing. */
void AF_FreeNurbTree(AF_NURB_TREE **ppNurbTree) {
  if (!ppNurbTree || !*ppNurbTree) return;
  AF_NURB_TREE *tree = *ppNurbTree;
  for (int i = 0; tree->built && i < tree->span_count; i++)
    if (tree->leaves[i].subtree) AF_FreeVector(&tree->leaves[i].subtree);
  free(tree);
  *ppNurbTree = nullptr;
}

/* ------------------------------------------------------------------------
 * Search
 * ------------------------------------------------------------------------ */

/* A leaf [a, b] against the searched [t0, t1]: the local range [s0, s1]
 * and start s.  Returns -1 no overlap; 1 the overlap is a point (s set,
 * nothing to solve); 0 a range to solve. */
static int AF_ClampToInterval(double a, double b, double t0, double t1, double *s0,
                              double *s1, double *s) {
  if (t1 < a || b < t0) return -1;
  *s0 = t0 <= a ? 0.0 : (t0 - a) / (b - a);
  *s1 = t1 >= b ? 1.0 : (t1 - a) / (b - a);
  const double e = kLocalRangeTolerance;
  if (*s1 <= e) {
    *s0 = *s1 = *s = 0.0;
    return 1;
  }
  if (*s0 >= 1.0 - e) {
    *s0 = *s1 = *s = 1.0;
    return 1;
  }
  if (*s1 - *s0 <= e) {
    *s = 0.5 * (*s0 + *s1);
    return 1;
  }
  if (*s0 <= e) *s0 = 0.0;
  if (*s1 >= 1.0 - e) *s1 = 1.0;
  *s = 0.5 * (*s0 + *s1);
  return 0;
}

/* Squared distance from the target to a node's box (the nearest distance
 * of AF_PointToBoxDistances, squared and written out for the hot path:
 * the search compares squares). */
static inline double BoxDistance2(const AF_CLOSEST_SEARCH *S, const AF_TREE_BASE *node) {
  /* At most one of the two gaps is positive, and (x + |x|)/2 is exactly
   * max(x, 0): no branch for the processor to mispredict. */
  const auto gap2 = [&](int k) {
    const double below = node->box_min[k] - S->P[k], above = S->P[k] - node->box_max[k];
    const double e = 0.5 * (below + fabs(below)) + 0.5 * (above + fabs(above));
    return e * e;
  };
  if (S->dim == 3) return gap2(0) + gap2(1) + gap2(2);
  double s = 0.0;
  for (int k = 0; k < S->dim; k++) s += gap2(k);
  return s;
}

/* Solves one leaf and offers its point as the best. */
static int LeafClosestPoint(AF_CLOSEST_SEARCH *S, AF_TREE_BASE *node) {
  double a, b;
  double *leaf_cv;
  AF_SPAN_LEAF *span_leaf = nullptr;
  if (node->kind == AF_TREE_SPAN_LEAF) {
    span_leaf = reinterpret_cast<AF_SPAN_LEAF *>(node);
    a = span_leaf->t0, b = span_leaf->t1, leaf_cv = span_leaf->cv;
  } else {
    AF_BEZIER_TREE_LEAF *leaf = reinterpret_cast<AF_BEZIER_TREE_LEAF *>(node);
    a = leaf->t0, b = leaf->t1, leaf_cv = leaf->cv;
  }
  double s0, s1, s = 0.0;
  const int range = AF_ClampToInterval(a, b, S->t0, S->t1, &s0, &s1, &s);
  if (range < 0) return 0;
  if (span_leaf && !span_leaf->bezier) {
    const int rc = SpanToBezier(S->pNurb, span_leaf);
    if (rc) {
      if (rc == AF_OUT_OF_MEMORY) S->out_of_memory = 1;
      return rc;
    }
  }
  int result = 0, found = 1;
  if (range == 0) {
    if (!span_leaf || S->order == 2) {
      result = AF_BezierClosestPointCore(0, S->dim, S->is_rat, S->order, leaf_cv, s0, s1, S->P,
                                         &s, S->nesting, HUGE_VAL, nullptr);
    } else {
      if (!span_leaf->subtree) {
        const int rc =
            AF_CreateBezierTree(S->dim, S->is_rat, S->order, leaf_cv, 0, &span_leaf->subtree);
        if (rc) {
          if (rc == AF_OUT_OF_MEMORY) S->out_of_memory = 1;
          return rc;
        }
        CopyBox(&span_leaf->subtree->base, node);
      }
      /* The span's pieces cannot beat the best found so far from as far
       * away as it is. */
      const double bound = S->have_best && S->best_dist < S->bound ? S->best_dist : S->bound;
      result = AF_BezierClosestPointCore(2, S->dim, S->is_rat, S->order, span_leaf->subtree, s0,
                                         s1, S->P, &s, S->nesting, bound, &found);
    }
    if (result == AF_OUT_OF_MEMORY) S->out_of_memory = 1;
  }
  if (!found) return result;
  double t = b * s + (1.0 - s) * a;
  if (t < S->t0) t = S->t0;
  if (t > S->t1) t = S->t1;
  double pt[3];
  double *out[1] = {pt};
  /* The point: on the whole piece at t when the search holds it, else on
   * the leaf's own Bezier form at s (for a span leaf the same point as the
   * curve's at t, without a knot search). */
  const double *piece = S->cv ? S->cv : leaf_cv;
  const double u = S->cv ? t : s;
  int ev = 0;
  if (!S->is_rat && S->order <= 16)
    AF_EvPolyBezier(S->dim, S->order, piece, u, pt, nullptr);
  else
    ev = AF_EvBezierDer(S->dim, S->is_rat, S->order, piece, 0.0, 1.0, u, 0, out);
  if (ev == 0) {
    const double d = AF_PointDistance3(S->dim, S->P, pt);
    if (!S->have_best || d < S->best_dist) {
      S->have_best = 1;
      S->best_dist = d;
      S->best_t = t;
      if (span_leaf) S->best_span = span_leaf->span;
    }
  }
  return result;
}

/* One step of a span leaf's boxes, for a search that is about to solve
 * it: the box of its control points becomes that of its Bezier cvs, and
 * that one its subtree's.  Returns 1 when the box changed; 0 when the leaf
 * has its final box, or needs none (a line, or a span the search only
 * touches), or its conversion failed (solving it reports that); -1 when
 * its subtree could not be made (*rc the failure, the search's
 * out-of-memory mark set for a refused allocation). */
static int RefineSpanLeaf(AF_CLOSEST_SEARCH *S, AF_SPAN_LEAF *leaf, int *rc) {
  if (S->order == 2 || leaf->subtree) return 0;
  double s0, s1, s;
  if (AF_ClampToInterval(leaf->t0, leaf->t1, S->t0, S->t1, &s0, &s1, &s) != 0) return 0;
  if (!leaf->bezier) {
    AF_TREE_BASE box;
    if (SpanToBezier(S->pNurb, leaf) != 0 ||
        LeafBox(S->dim, S->is_rat, S->order, leaf->cv, &box) != 0)
      return 0;
    CopyBox(&box, &leaf->base);
    S->refined++;
    return 1;
  }
  *rc = AF_CreateBezierTree(S->dim, S->is_rat, S->order, leaf->cv, 0, &leaf->subtree);
  if (*rc) {
    if (*rc == AF_OUT_OF_MEMORY) S->out_of_memory = 1;
    return -1;
  }
  CopyBox(&leaf->subtree->base, &leaf->base);
  S->refined++;
  return 1;
}

/* Squared distance below which a box is worth searching: below the best
 * so far and below the enclosing search's bound. */
static inline double SearchLimit2(const AF_CLOSEST_SEARCH *S) {
  const double bound2 = S->bound * S->bound;
  const double best2 = S->have_best ? S->best_dist * S->best_dist : HUGE_VAL;
  return best2 < bound2 ? best2 : bound2;
}

static inline bool WorthSearching(const AF_CLOSEST_SEARCH *S, double d2) {
  return d2 < SearchLimit2(S);
}

/* Depth-first search, nearer child first (the left one on a tie): the
 * fallback of the best-first search when its frontier is full. */
static int DepthFirstClosestPoint(AF_CLOSEST_SEARCH *S, AF_TREE_BASE *node) {
  if (!(node->kind & AF_TREE_INTERIOR)) return LeafClosestPoint(S, node);
  if (S->have_best && !(S->best_dist > 0.0)) return 0;
  AF_TREE_NODE *n = reinterpret_cast<AF_TREE_NODE *>(node);
  /* A missing child counts as farther than any box. */
  const double dl = n->left ? BoxDistance2(S, n->left) : HUGE_VAL;
  const double dr = n->right ? BoxDistance2(S, n->right) : HUGE_VAL;
  AF_TREE_BASE *first = n->left, *second = n->right;
  double d1 = dl, d2 = dr;
  if (dr < dl) {
    first = n->right, second = n->left;
    d1 = dr, d2 = dl;
  }
  int result = 0;
  if (first && WorthSearching(S, d1)) result = DepthFirstClosestPoint(S, first);
  if (second && WorthSearching(S, d2)) result = DepthFirstClosestPoint(S, second);
  return result;
}

/* Nodes the best-first frontier holds before it falls back to depth
 * first; searches of trees of thousands of spans hold a few dozen. */
static const int kFrontierCapacity = 64;
static const int kFrontierScan = 4; /* a frontier this small is scanned whole */

/* A non-negative double as an integer of the same order: squared
 * distances compare as integers, which selects without branches. */
static inline uint64_t DistanceKey(double d2) {
  uint64_t k;
  memcpy(&k, &d2, sizeof k);
  return k;
}

/* Removes entry i of the frontier by moving the last one into its place. */
static inline void FrontierRemove(uint64_t *key, AF_TREE_BASE **nodes, int *count, int i,
                                  uint64_t empty) {
  const int last = --*count;
  key[i] = key[last];
  nodes[i] = nodes[last];
  key[last] = empty;
}

/* Span trees are searched best first: the nearest box of the whole
 * frontier is taken next, so that pieces are solved in order of their box
 * distance and the search ends as soon as the nearest box left is no
 * nearer than the best point.  Taking boxes in that order solves no piece
 * that a tighter best would have pruned, which a depth-first walk does
 * while its best is loose (about twice as many pieces on a wandering
 * curve).  Of boxes at exactly the same distance (a target inside both)
 * either may come first; the nearest point found is the same. */
int AF_TreeClosestPoint(AF_CLOSEST_SEARCH *S, AF_TREE_BASE *root) {
  if (!(root->kind & AF_TREE_INTERIOR)) return LeafClosestPoint(S, root);
  /* A Bezier tree (16 leaves by default) is too small for the frontier to
   * pay: it is searched depth first, within the bound of the span search
   * that called it. */
  if (!S->pNurb) return DepthFirstClosestPoint(S, root);
  /* The frontier stays small: an array whose nearest entry a scan finds
   * beats a heap, whose comparisons the processor mispredicts.  A taken
   * entry is replaced by the last one, and slots past the end hold an
   * infinite distance so that a small frontier is scanned over a fixed
   * width. */
  const uint64_t kEmpty = DistanceKey(HUGE_VAL);
  uint64_t key[kFrontierCapacity + kFrontierScan];
  AF_TREE_BASE *nodes[kFrontierCapacity];
  for (int i = 0; i < kFrontierScan; i++) key[i] = kEmpty;
  int count = 0, result = 0;
  key[count] = DistanceKey(0.0);
  nodes[count++] = root;
  for (;;) {
    const int width = count <= kFrontierScan ? kFrontierScan : count;
    int m = 0;
    uint64_t near = key[0];
    for (int i = 1; i < width; i++) {
      const bool nearer = key[i] < near;
      near = nearer ? key[i] : near;
      m = nearer ? i : m;
    }
    const double limit2 = SearchLimit2(S);
    if (!(near < DistanceKey(limit2))) break; /* none left, or all as far */
    if (S->have_best && !(S->best_dist > 0.0)) break;
    AF_TREE_BASE *node = nodes[m];
    FrontierRemove(key, nodes, &count, m, kEmpty);
    if (!(node->kind & AF_TREE_INTERIOR)) {
      /* A span reached for the first time gets its tighter boxes one step
       * at a time; while it is no longer the nearest it goes back to the
       * frontier, and once out of reach it is dropped unsolved. */
      bool later = false, out = false;
      int step = 0, failure = 0;
      while (!later && !out && node->kind == AF_TREE_SPAN_LEAF &&
             (step = RefineSpanLeaf(S, reinterpret_cast<AF_SPAN_LEAF *>(node), &failure)) != 0) {
        if (step < 0) {
          result = failure;
          out = true;
          break;
        }
        const double d2 = BoxDistance2(S, node);
        if (!(d2 < limit2)) {
          out = true;
          break;
        }
        const uint64_t k2 = DistanceKey(d2);
        for (int i = 0; i < count; i++) later |= key[i] < k2;
        if (later) {
          key[count] = k2;
          nodes[count++] = node;
        }
      }
      if (later || out) continue;
      result = LeafClosestPoint(S, node);
      /* Boxes pushed while the best was looser can go now. */
      const uint64_t cut = DistanceKey(SearchLimit2(S));
      for (int i = count - 1; i >= 0; i--)
        if (!(key[i] < cut)) FrontierRemove(key, nodes, &count, i, kEmpty);
      continue;
    }
    /* Interior children are opened at once: their children go to the
     * frontier, which halves the scans. */
    AF_TREE_NODE *n = reinterpret_cast<AF_TREE_NODE *>(node);
    AF_TREE_BASE *kids[4];
    int kid_count = 0;
    for (int side = 0; side < 2; side++) {
      AF_TREE_BASE *child = side ? n->right : n->left;
      if (!child) continue;
      if (!(child->kind & AF_TREE_INTERIOR)) {
        kids[kid_count++] = child;
        continue;
      }
      if (!(BoxDistance2(S, child) < limit2)) continue;
      AF_TREE_NODE *c = reinterpret_cast<AF_TREE_NODE *>(child);
      if (c->left) kids[kid_count++] = c->left;
      if (c->right) kids[kid_count++] = c->right;
    }
    for (int i = 0; i < kid_count; i++) {
      const double d2 = BoxDistance2(S, kids[i]);
      if (!(d2 < limit2)) continue;
      if (count == kFrontierCapacity) {
        result = DepthFirstClosestPoint(S, kids[i]);
      } else {
        key[count] = DistanceKey(d2);
        nodes[count++] = kids[i];
      }
    }
  }
  return result;
}

/* Newton polish of a found parameter on the curve itself. */
static void PolishOnCurve(const AF_NURB *pNurb, const double *P, double t0, double t1,
                          double *t, int hint) {
  AF_PolishClosestParameter(pNurb->dim, P, t0, t1, t,
                            [&](double u, double *C, double *D1, double *D2) {
                              const int s = AF_EvNurb2Der(pNurb, hint, u, 1, C, D1, D2);
                              if (s < 0) return -1;
                              hint = s;
                              return 0;
                            });
}

/* ------------------------------------------------------------------------
 * Closest point without a tree
 * ------------------------------------------------------------------------ */

/* A few queries on a curve are answered without a span tree.  The spans
 * are taken in blocks of kDirectBlock, each boxed by the control points of
 * its spans; the nearest box of blocks and spans is opened next (a block
 * into its spans, each boxed by its control points, which hold it), until
 * no box left is nearer than the best point.  A span is solved on its
 * Bezier form: where the derivative of the squared distance has at most
 * one sign change among its Bernstein coefficients the distance has one
 * minimum on the piece, which Newton steps kept inside a bracket find;
 * elsewhere the piece is halved (a few times at most), each half boxed and
 * solved the same way.  Nothing is allocated unless a refinement fails and
 * falls back to a tree search. */

/* Deepest halving of a span whose distance may have several minima. */
static const int kDirectMaxHalvings = 4;

namespace {

template <int ORD, int DIM>
struct DirectSearch {
  const AF_NURB *pNurb;
  AF_SPAN_CACHE *cache; /* kept boxes and Bezier forms, or null */
  const double *P;
  double best2 = HUGE_VAL; /* squared distance of the best point */
  double best_t = 0.0;
  int best_span = 0;
  int have_best = 0;
  int result = 0;
  int refined = 0; /* the best point came from the general refinement */

  /* Squared distance from P to the box of n points of DIM coordinates. */
  static inline double BoxGap2(const double *cv, const double *P, int n) {
    double lo[DIM], hi[DIM];
    for (int k = 0; k < DIM; k++) lo[k] = hi[k] = cv[k];
    for (int i = 1; i < n; i++)
      for (int k = 0; k < DIM; k++) {
        const double x = cv[i * DIM + k];
        lo[k] = x < lo[k] ? x : lo[k];
        hi[k] = x > hi[k] ? x : hi[k];
      }
    double s = 0.0;
    for (int k = 0; k < DIM; k++) {
      const double below = lo[k] - P[k], above = P[k] - hi[k];
      const double e = 0.5 * (below + fabs(below)) + 0.5 * (above + fabs(above));
      s += e * e;
    }
    return s;
  }

  /* Squared distance from P to a kept box (lo[3], hi[3]). */
  static inline double KeptGap2(const double *box, const double *P) {
    double s = 0.0;
    for (int k = 0; k < DIM; k++) {
      const double below = box[k] - P[k], above = P[k] - box[3 + k];
      const double e = 0.5 * (below + fabs(below)) + 0.5 * (above + fabs(above));
      s += e * e;
    }
    return s;
  }

  /* Point B, first and second derivatives D1, D2 of the piece at s. */
  static inline void Eval2(const double *cv, double s, double *B, double *D1, double *D2) {
    double q[ORD * DIM];
    for (int i = 0; i < ORD * DIM; i++) q[i] = cv[i];
    const double r = 1.0 - s;
    for (int m = ORD - 1; m >= 3; m--)
      for (int i = 0; i < m * DIM; i++) q[i] = r * q[i] + s * q[i + DIM];
    /* Three points left: the second derivative's chord, then two. */
    for (int k = 0; k < DIM; k++)
      D2[k] = (ORD - 1) * (ORD - 2) * (q[2 * DIM + k] - 2.0 * q[DIM + k] + q[k]);
    for (int i = 0; i < 2 * DIM; i++) q[i] = r * q[i] + s * q[i + DIM];
    for (int k = 0; k < DIM; k++) {
      D1[k] = (ORD - 1) * (q[DIM + k] - q[k]);
      B[k] = r * q[k] + s * q[DIM + k];
    }
  }

  /* Squared distance from P to the piece's point at s (the end points
   * exactly). */
  static inline double PointGap2(const double *cv, double s, const double *P) {
    double q[ORD * DIM];
    for (int i = 0; i < ORD * DIM; i++) q[i] = cv[i];
    if (s == 1.0) {
      for (int k = 0; k < DIM; k++) q[k] = cv[(ORD - 1) * DIM + k];
    } else if (s != 0.0) {
      const double r = 1.0 - s;
      for (int m = ORD - 1; m >= 1; m--)
        for (int i = 0; i < m * DIM; i++) q[i] = r * q[i] + s * q[i + DIM];
    }
    double d2 = 0.0;
    for (int k = 0; k < DIM; k++) d2 += (q[k] - P[k]) * (q[k] - P[k]);
    return d2;
  }

  /* Sign changes among the Bernstein coefficients of (B - P).B', the
   * derivative of the squared distance over two: its roots on the piece
   * are at most that many.  The coefficients' positive weights are left
   * out; only their signs count. */
  static inline int SignChanges(const double *cv, const double *P, double *first, double *end) {
    const int n = ORD - 1;
    double q[ORD][DIM], d[ORD - 1][DIM];
    for (int i = 0; i < ORD; i++)
      for (int k = 0; k < DIM; k++) q[i][k] = cv[i * DIM + k] - P[k];
    for (int j = 0; j < n; j++)
      for (int k = 0; k < DIM; k++) d[j][k] = q[j + 1][k] - q[j][k];
    static const double binom[9][9] = {
        {1}, {1, 1}, {1, 2, 1}, {1, 3, 3, 1}, {1, 4, 6, 4, 1}, {1, 5, 10, 10, 5, 1},
        {1, 6, 15, 20, 15, 6, 1}, {1, 7, 21, 35, 35, 21, 7, 1}, {1, 8, 28, 56, 70, 56, 28, 8, 1}};
    int changes = 0;
    double last = 0.0;
    for (int m = 0; m <= 2 * n - 1; m++) {
      double h = 0.0;
      const int i0 = m - (n - 1) > 0 ? m - (n - 1) : 0, i1 = m < n ? m : n;
      for (int i = i0; i <= i1; i++) {
        double dot = 0.0;
        for (int k = 0; k < DIM; k++) dot += q[i][k] * d[m - i][k];
        h += binom[n][i] * binom[n - 1][m - i] * dot;
      }
      if (m == 0) *first = h;
      if (m == 2 * n - 1) *end = h;
      if (h != 0.0) {
        if (last != 0.0 && (h < 0.0) != (last < 0.0)) changes++;
        last = h;
      }
    }
    return changes;
  }

  /* The minimum over [s0, s1] of the squared distance to a piece on which
   * it has one minimum: an end where the slope there points outward, else
   * the root of the slope g = (B - P).B' by Newton steps kept inside the
   * bracket where g changes sign (a halving when a step leaves it).
   * Returns 0; 1 when a slope at an end is exactly zero (nothing found:
   * the piece is for the general refinement). */
  static int UnimodalMinimum(const double *cv, const double *P, double s0, double s1, double e0,
                             double e1, double *s) {
    double B[DIM], D1[DIM], D2[DIM];
    const auto slope = [&](double u, double *dg) {
      Eval2(cv, u, B, D1, D2);
      double g = 0.0, h = 0.0;
      for (int k = 0; k < DIM; k++) {
        const double e = B[k] - P[k];
        g += e * D1[k];
        h += D1[k] * D1[k] + e * D2[k];
      }
      *dg = h;
      return g;
    };
    /* At the piece's own ends the slopes' signs and ratio are those of the
     * first and last Bernstein coefficients (e0, e1): no evaluation. */
    double h0, h1;
    const double g0 = s0 == 0.0 ? e0 : slope(s0, &h0);
    const double g1 = s1 == 1.0 ? e1 : slope(s1, &h1);
    /* A slope of exactly zero at an end tells nothing of the inside (the
     * one root may be that end, or inside with the end a second one). */
    if (g0 == 0.0 || g1 == 0.0) return 1;
    if (g0 > 0.0 || g1 < 0.0) {
      /* No minimum inside: the distance rises from s0, falls to s1, or
       * rises and then falls; the nearer end. */
      if (g0 > 0.0 && g1 > 0.0) {
        *s = s0;
      } else if (g0 < 0.0 && g1 < 0.0) {
        *s = s1;
      } else {
        *s = PointGap2(cv, s1, P) < PointGap2(cv, s0, P) ? s1 : s0;
      }
      return 0;
    }
    double lo = s0, hi = s1, glo = g0, ghi = g1;
    double u = lo + (hi - lo) * (-glo / (ghi - glo));
    if (!(u > lo && u < hi)) u = 0.5 * (lo + hi);
    for (int it = 0; it < 60; it++) {
      double h;
      const double g = slope(u, &h);
      if (g == 0.0) break;
      if (g < 0.0) {
        lo = u, glo = g;
      } else {
        hi = u, ghi = g;
      }
      double next = h > 0.0 ? u - g / h : 0.5 * (lo + hi);
      if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
      if (next == u || hi - lo <= 4.0 * AF_EPSILON * (fabs(lo) + fabs(hi))) {
        *s = next;
        return 0;
      }
      const double step = fabs(next - u);
      u = next;
      if (step <= 2.0 * AF_EPSILON * fabs(u)) break;
    }
    *s = u;
    return 0;
  }

  void Offer(double d2, double t, int span, int rc, int general) {
    if (!have_best || d2 < best2) {
      have_best = 1;
      best2 = d2;
      best_t = t;
      best_span = span;
      result = rc;
      refined = general;
    }
  }

  /* Solves the piece cv (the part [u0, u1] of span [a, b]) within its
   * local range [s0, s1]. */
  void SolvePiece(const double *cv, int span, double a, double b, double u0, double u1,
                  double s0, double s1, int depth) {
    if (!(BoxGap2(cv, P, ORD) < best2)) return;
    double s = 0.5 * (s0 + s1);
    /* One minimum found directly, or the piece halved. */
    double e0 = 0.0, e1 = 0.0;
    const int changes = SignChanges(cv, P, &e0, &e1);
    /* The end coefficients are the slopes at 0 and 1 over ORD - 1. */
    int rc = changes <= 1 ? UnimodalMinimum(cv, P, s0, s1, (ORD - 1) * e0, (ORD - 1) * e1, &s) : 1;
    if (rc != 0 && depth < kDirectMaxHalvings) {
      double left[ORD * DIM], right[ORD * DIM];
      if (AF_SplitBezierCvs(DIM, ORD, cv, 0.5, left, right) != 0) return;
      const double um = 0.5 * (u0 + u1);
      const double gl = BoxGap2(left, P, ORD), gr = BoxGap2(right, P, ORD);
      /* The halves' local ranges: [s0, s1] of the piece, cut at 0.5. */
      const auto half = [&](const double *h, int second) {
        const double lo = second ? 2.0 * s0 - 1.0 : 2.0 * s0, hi = second ? 2.0 * s1 - 1.0 : 2.0 * s1;
        const double c0 = lo < 0.0 ? 0.0 : lo, c1 = hi > 1.0 ? 1.0 : hi;
        if (c0 >= 1.0 || c1 <= 0.0 || !(c0 < c1)) return;
        SolvePiece(h, span, a, b, second ? um : u0, second ? u1 : um, c0, c1, depth + 1);
      };
      if (gr < gl) {
        half(right, 1);
        half(left, 0);
      } else {
        half(left, 0);
        half(right, 1);
      }
      return;
    }
    const int general = rc != 0;
    if (general) {
      /* Halved as far as it goes: the general refinement. */
      s = 0.5 * (s0 + s1);
      rc = AF_BezierClosestPointCore(0, DIM, 0, ORD, cv, s0, s1, P, &s, 0, HUGE_VAL, nullptr);
      if (rc < 0 && rc != -1) {
        if (result == 0) result = rc;
        return;
      }
    }
    const double u = u0 + s * (u1 - u0);
    Offer(PointGap2(cv, s, P), b * u + (1.0 - u) * a, span, rc, general);
  }

  /* The Bezier cvs of span i on [a, b] = [d2, d3] of its knots d: the
   * blossom's values F(a,a,a) … F(b,b,b) from the control points, which are
   * F(d[j], d[j+1], d[j+2]) (cubic), or the general conversion. */
  static inline int SpanBezier(const double *c, const double *d, double *cv) {
    if (ORD != 4) {
      memcpy(cv, c, ORD * DIM * sizeof(double));
      return AF_ConvertSpanToBezier(DIM, ORD, cv, d, d[ORD - 2], d[ORD - 1]);
    }
    const double w41 = 1.0 / (d[4] - d[1]), w30 = 1.0 / (d[3] - d[0]), w31 = 1.0 / (d[3] - d[1]);
    const double w52 = 1.0 / (d[5] - d[2]), w42 = 1.0 / (d[4] - d[2]);
    const double *c0 = c, *c1 = c + DIM, *c2 = c + 2 * DIM, *c3 = c + 3 * DIM;
    double *b0 = cv, *b1 = cv + DIM, *b2 = cv + 2 * DIM, *b3 = cv + 3 * DIM;
    for (int k = 0; k < DIM; k++) {
      b1[k] = ((d[4] - d[2]) * c1[k] + (d[2] - d[1]) * c2[k]) * w41;
      b2[k] = ((d[4] - d[3]) * c1[k] + (d[3] - d[1]) * c2[k]) * w41;
      const double f122 = ((d[3] - d[2]) * c0[k] + (d[2] - d[0]) * c1[k]) * w30;
      const double f334 = ((d[5] - d[3]) * c2[k] + (d[3] - d[2]) * c3[k]) * w52;
      b0[k] = ((d[3] - d[2]) * f122 + (d[2] - d[1]) * b1[k]) * w31;
      b3[k] = ((d[4] - d[3]) * b2[k] + (d[3] - d[2]) * f334) * w42;
    }
    return 0;
  }

  /* Solves span i (knots i + order - 2 and i + order - 1) within [t0, t1]. */
  void SolveSpan(int i, double t0, double t1) {
    const double *knot = pNurb->knot;
    const double a = knot[i + ORD - 2], b = knot[i + ORD - 1];
    double own[ORD * DIM], *cv = own;
    if (cache) {
      cv = cache->span_cv + (size_t)i * ORD * DIM;
      if (!cache->span_ready[i]) {
        if (SpanBezier(pNurb->cv + (size_t)i * DIM, knot + i, cv) != 0) return;
        cache->span_ready[i] = 1;
        double *box = cache->span_box + (size_t)i * 6;
        PointsBox3(DIM, ORD, cv, box, box + 3);
      }
    } else if (SpanBezier(pNurb->cv + (size_t)i * DIM, knot + i, cv) != 0) {
      return;
    }
    double s0, s1, s;
    const int range = AF_ClampToInterval(a, b, t0, t1, &s0, &s1, &s);
    if (range < 0) return;
    if (range > 0) {
      /* Only a point of the span is in the interval. */
      Offer(PointGap2(cv, s, P), b * s + (1.0 - s) * a, i, 0, 0);
      return;
    }
    SolvePiece(cv, i, a, b, 0.0, 1.0, s0, s1, 0);
  }

  /* The search over [t0, t1].  Returns 1 when the curve has too many spans
   * for it (nothing done), else 0 with the best point's parameter and span
   * kept. */
  int Run(double t0, double t1) {
    const int last = pNurb->cv_count - ORD; /* the last span's index */
    if (last + 1 > kDirectMaxSpans) return 1;
    const double *knot = pNurb->knot, *cvs = pNurb->cv;
    /* Candidates: a span i as i, a block b as -1 - b. */
    double gap[kDirectMaxSpans / kDirectBlock + kDirectMaxSpans];
    int what[kDirectMaxSpans / kDirectBlock + kDirectMaxSpans];
    int count = 0;
    for (int first = 0; first <= last; first += kDirectBlock) {
      const int end = first + kDirectBlock <= last + 1 ? first + kDirectBlock : last + 1;
      if (knot[end + ORD - 2] < t0 || t1 < knot[first + ORD - 2]) continue;
      const int b = first / kDirectBlock;
      gap[count] = cache ? KeptGap2(cache->block_box + (size_t)b * 6, P)
                         : BoxGap2(cvs + (size_t)first * DIM, P, end - first + ORD - 1);
      what[count++] = -1 - b;
    }
    for (;;) {
      /* The nearest entry: four running minima, so that the comparisons
       * do not wait on one another. */
      const double limit = have_best ? best2 : HUGE_VAL;
      double near[4] = {limit, limit, limit, limit};
      int at[4] = {-1, -1, -1, -1};
      int j = 0;
      for (; j + 4 <= count; j += 4)
        for (int l = 0; l < 4; l++) {
          const bool nearer = gap[j + l] < near[l];
          near[l] = nearer ? gap[j + l] : near[l];
          at[l] = nearer ? j + l : at[l];
        }
      for (; j < count; j++) {
        const bool nearer = gap[j] < near[0];
        near[0] = nearer ? gap[j] : near[0];
        at[0] = nearer ? j : at[0];
      }
      int m = at[0];
      double mg = near[0];
      for (int l = 1; l < 4; l++)
        if (near[l] < mg || (near[l] == mg && at[l] >= 0 && (m < 0 || at[l] < m))) {
          mg = near[l];
          m = at[l];
        }
      if (m < 0) {
        /* Nothing nearer than the best; before any best, boxes at an
         * infinite distance are still tried. */
        if (have_best || count == 0) break;
        m = 0;
      }
      const int w = what[m];
      gap[m] = gap[count - 1];
      what[m] = what[count - 1];
      count--;
      if (w >= 0) {
        const double before = best2;
        SolveSpan(w, t0, t1);
        if (best2 < before) {
          /* Entries the nearer best puts out of reach go. */
          int kept = 0;
          for (int k = 0; k < count; k++) {
            if (!(gap[k] < best2)) continue;
            gap[kept] = gap[k];
            what[kept++] = what[k];
          }
          count = kept;
        }
        continue;
      }
      const int first = (-1 - w) * kDirectBlock;
      const int end = first + kDirectBlock <= last + 1 ? first + kDirectBlock : last + 1;
      if (cache && !cache->block_open[-1 - w]) {
        for (int i = first; i < end; i++) {
          double *box = cache->span_box + (size_t)i * 6;
          PointsBox3(DIM, ORD, cvs + (size_t)i * DIM, box, box + 3);
        }
        cache->block_open[-1 - w] = 1;
      }
      for (int i = first; i < end; i++) {
        const double a = knot[i + ORD - 2], b = knot[i + ORD - 1];
        if (!(a < b) || b < t0 || t1 < a) continue;
        gap[count] = cache ? KeptGap2(cache->span_box + (size_t)i * 6, P)
                           : BoxGap2(cvs + (size_t)i * DIM, P, ORD);
        what[count++] = i;
      }
    }
    return 0;
  }
};

template <int ORD, int DIM>
int DirectClosestPointOf(const AF_NURB *pNurb, AF_SPAN_CACHE *cache, double t0, double t1,
                         const double *P, double *t, int *span, int *rc, int *polish) {
  DirectSearch<ORD, DIM> S;
  S.pNurb = pNurb;
  S.cache = cache;
  S.P = P;
  if (S.Run(t0, t1) != 0 || !S.have_best) return 1;
  *t = S.best_t < t0 ? t0 : (S.best_t > t1 ? t1 : S.best_t);
  *span = S.best_span;
  *rc = S.result;
  *polish = S.refined;
  return 0;
}

}  // namespace

/* The closest point of a non-rational curve of order 3..8 and dim 1..3
 * with at most kDirectMaxSpans spans, without a tree.  Returns 1 when the
 * curve is not one of those (nothing done); else 0 with *t, the best
 * point's span in *span, the search's result in *rc, and in *polish 1
 * when the point came from the general refinement (whose parameter
 * tolerance leaves it for the polish), 0 when Newton steps settled it. */
static int DirectClosestPoint(const AF_NURB *pNurb, AF_SPAN_CACHE *cache, double t0, double t1,
                              const double *P, double *t, int *span, int *rc, int *polish) {
  if (!SearchedWithoutLeaves(pNurb)) return 1;
#define AF_DIRECT_CASE(O)                                                                 \
  case O:                                                                                 \
    return pNurb->dim == 1   ? DirectClosestPointOf<O, 1>(pNurb, cache, t0, t1, P, t, span, rc, polish)  \
           : pNurb->dim == 2 ? DirectClosestPointOf<O, 2>(pNurb, cache, t0, t1, P, t, span, rc, polish)  \
                             : DirectClosestPointOf<O, 3>(pNurb, cache, t0, t1, P, t, span, rc, polish);
  switch (pNurb->order) {
    AF_DIRECT_CASE(3)
    AF_DIRECT_CASE(4)
    AF_DIRECT_CASE(5)
    AF_DIRECT_CASE(6)
    AF_DIRECT_CASE(7)
    AF_DIRECT_CASE(8)
    default:
      return 1;
  }
#undef AF_DIRECT_CASE
}

/* Worker of AF_EvNurbClosestPoint. */
static int AF_NurbClosestPoint(int method, const void *pCurve, double t0, double t1,
                               const double *pPoint, double *t) {
  AF_CHECK(!(!pCurve || t0 > t1 || !pPoint || !t || method < 0 || method > 2));
  AF_NURB_TREE *tree =
      method == 2 ? const_cast<AF_NURB_TREE *>(static_cast<const AF_NURB_TREE *>(pCurve)) : nullptr;
  const AF_NURB *pNurb = tree ? tree->pNurb : static_cast<const AF_NURB *>(pCurve);
  const int order = pNurb->order, cv_count = pNurb->cv_count;
  const double *knot = pNurb->knot;
  const double d0 = knot[order - 2], d1 = knot[cv_count - 1];
  if (t0 < d0) t0 = d0;
  if (t1 > d1) t1 = d1;
  AF_CHECK(!(t0 > t1));

  if (method != 0) {
    *t = 0.5 * (t0 + t1);
    if (t0 == t1) return 0;
    AF_NURB_TREE *own = nullptr;
    if (method == 1 || !tree->built) {
      int span = 0, direct_rc = 0, polish = 0;
      if (DirectClosestPoint(pNurb, tree ? tree->cache : nullptr, t0, t1, pPoint, t, &span,
                             &direct_rc, &polish) == 0) {
        if (polish) PolishOnCurve(pNurb, pPoint, t0, t1, t, span);
        return direct_rc;
      }
      if (tree) {
        /* Not a curve of that kind: no answer without the leaves. */
        const int rc = AF_CompleteNurbTree(tree);
        if (rc) return rc;
      }
    }
    if (method == 1) {
      int rc = AF_CreateNurbTree(pNurb, &own);
      if (rc == 0) rc = AF_CompleteNurbTree(own);
      if (rc) {
        AF_FreeNurbTree(&own);
        return rc;
      }
      tree = own;
    }
    /* Once an eighth of the leaves have tighter boxes (and at least 8),
     * the boxes above them are refitted: a pass over the interior nodes
     * every span_count / 8 tightenings. */
    if (tree->refined >= 8 && tree->refined >= tree->span_count / 8) RefitTreeBoxes(tree);
    AF_CLOSEST_SEARCH search;
    AF_StartClosestSearch(&search, t0, t1, pNurb->dim, pNurb->is_rat, order, nullptr, pNurb,
                          pPoint, HUGE_VAL, 0);
    const int rc = AF_TreeClosestPoint(&search, &tree->node.base);
    tree->refined += search.refined;
    *t = search.best_t;
    AF_FreeNurbTree(&own);
    if (search.out_of_memory) return AF_OUT_OF_MEMORY;
    PolishOnCurve(pNurb, pPoint, t0, t1, t, search.best_span);
    return rc;
  }

  /* Local search: solve the span of the start value and walk to the next
   * span only while the minimum sits exactly at the span end that leads
   * there, in one direction. */
  double tt = *t < t0 ? t0 : (*t > t1 ? t1 : *t);
  *t = tt;
  if (t0 == t1) return 0;
  const int cvdim = pNurb->dim + pNurb->is_rat;
  AF_ScratchArray<double, 24> work((size_t)order * cvdim);
  if (!work.ok()) {
    AF_REPORT_NO_MEMORY(work);
    return AF_OUT_OF_MEMORY;
  }
  int span = 0, dir = 0;
  AF_GetKnotSpan(order, cv_count, knot, tt, 1, 0, &span);
  for (;;) {
    AF_GetKnotSpan(order, cv_count, knot, tt, dir, span, &span);
    const double *k = knot + span;
    const double a = k[order - 2], b = k[order - 1];
    memcpy(work.data(), pNurb->cv + (size_t)span * cvdim, (size_t)order * cvdim * sizeof(double));
    int rc = AF_ConvertSpanToBezier(cvdim, order, work.data(), k, a, b);
    if (rc) return rc;
    const double s0 = t0 > a ? (t0 - a) / (b - a) : 0.0;
    const double s1 = t1 < b ? (t1 - a) / (b - a) : 1.0;
    double s = (tt - a) / (b - a);
    rc = AF_BezierClosestPointCore(0, pNurb->dim, pNurb->is_rat, order, work.data(), s0, s1,
                                   pPoint, &s, 0, HUGE_VAL, nullptr);
    if (s == 0.0 && a > t0 && dir <= 0 && a > d0) {
      dir = -1;
      t1 = a;
      tt = a;
      continue;
    }
    if (s == 1.0 && b < t1 && dir >= 0 && b < d1) {
      dir = 1;
      t0 = b;
      tt = b;
      continue;
    }
    double r = b * s + (1.0 - s) * a;
    *t = r < t0 ? t0 : (r > t1 ? t1 : r);
    if (rc == 0) PolishOnCurve(pNurb, pPoint, t0, t1, t, span);
    return rc;
  }
}

/* Closest point on a curve within [t0, t1], cut to its domain: method 0
 * from the start value *t, walking across spans while the minimum lies at
 * the span end in the walking direction; method 1 on a span tree built for
 * the call; method 2 on the prebuilt tree pNurb.  *t gets the parameter.
 * Returns 0; 2 the minimisation did not converge; 3 a bracket end was
 * chosen; -1 an evaluation failed; AF_ILLEGAL_INPUT (null pointers, t0 >
 * t1, a method outside 0..2, an interval outside the domain, or a tree of
 * a curve above dim 3); AF_OUT_OF_MEMORY. */
int AF_EvNurbClosestPoint(int method, const void *pNurb, double t0, double t1,
                          const double *pPoint, double *t) {
  return AF_NurbClosestPoint(method, pNurb, t0, t1, pPoint, t);
}
