/* ag_xcc_tree.cpp: lazy bisection trees of curves for the curve/curve
 * and curve/surface searches: a node stands for a run of whole splines
 * or a run of spans of one spline, with the box of its control points;
 * nodes are halved on demand and freed by use count once no waiting pair
 * refers to them.  The candidate pairs wait on a last-in first-out stack. */
#include <initializer_list>

#include "ag/ag.h"
#include "ag/ag_xcc.h"

/* The start node of the next non-empty span after the one at x (the end
 * of x's knot run), or null past the last one. */
static AG_CNODE *next_span(AG_CNODE *x) {
  AG_CNODE *n = x->next;
  while (n && n->next && *n->next->t == *n->t) n = n->next;
  return n;
}

/* The first node of the first non-empty span of the spline. */
static AG_CNODE *first_span(AG_SPLINE *bs) {
  AG_CNODE *x = bs->node0;
  while (x && x != bs->noden && x->next && *x->next->t == *x->t) x = x->next;
  return x;
}

static void whole_spline(AG_SPLINE *bs, AG_SCV_PIECE *piece) {
  piece->spline = bs;
  piece->node = first_span(bs);
  piece->count = ag_bs_nknots(bs);
}

void ag_scv_piece_init(AG_CURVE *crv, AG_SCV_PIECE *piece) {
  piece->index = 1;
  piece->spline = crv->bs0;
  if (crv->nbs < 2) {
    whole_spline(crv->bs0, piece);
  } else {
    piece->node = nullptr;
    piece->count = crv->nbs;
  }
}

int ag_scv_piece_halve(const AG_SCV_PIECE *piece, AG_SCV_PIECE *out) {
  const int first = (piece->count + 1) / 2, second = piece->count - first;
  if (piece->node) {
    if (piece->count <= 1) return 0;
    out[0] = *piece;
    out[0].count = first;
    out[1] = *piece;
    out[1].count = second;
    AG_CNODE *x = piece->node;
    for (int i = 0; i < first && x; i++) x = next_span(x);
    out[1].node = x;
    return 2;
  }
  AG_SPLINE *s = piece->spline;
  for (int i = 0; i < first; i++) s = s->next;
  out[0] = *piece;
  out[0].count = first;
  out[1].spline = s;
  out[1].node = nullptr;
  out[1].index = piece->index + first;
  out[1].count = second;
  for (int k = 0; k < 2; k++)
    if (out[k].count == 1) whole_spline(out[k].spline, &out[k]);
  return 2;
}

/* Adds the euclidean point of a stored control point to the box. */
static void add_ctrl(const AG_SPLINE *bs, const double *Pw, AG_MMBOX *box, int dim, bool *seeded) {
  double P[AG_BS_MAX_DIM];
  const int n = dim < AG_BS_MAX_DIM ? dim : AG_BS_MAX_DIM;
  for (int k = 0; k < n; k++)
    P[k] = bs->rat < 0 && Pw[bs->dim] != 0.0 ? Pw[k] / Pw[bs->dim] : Pw[k];
  if (!*seeded) {
    ag_v_copy(P, box->min, n);
    ag_v_copy(P, box->max, n);
    *seeded = true;
    return;
  }
  ag_box_add_pt(box, P, box, n);
}

void ag_scv_piece_box(const AG_SCV_PIECE *piece, AG_MMBOX *box, int dim) {
  bool seeded = false;
  if (piece->node) {
    const AG_SPLINE *bs = piece->spline;
    AG_CNODE *last = piece->node;
    AG_CNODE *x = piece->node;
    for (int i = 0; i < piece->count && x; i++) {
      last = x;
      x = next_span(x);
    }
    AG_CNODE *c = piece->node;
    for (; c && c != last; c = c->next) add_ctrl(bs, c->Pw, box, dim, &seeded);
    for (int i = 0; c && i <= bs->m; i++, c = c->next)
      if (c->Pw) add_ctrl(bs, c->Pw, box, dim, &seeded);
    return;
  }
  AG_SPLINE *s = piece->spline;
  for (int i = 0; i < piece->count; i++, s = s->next) {
    AG_MMBOX *b = ag_bs_box_calc(s);
    if (!b) continue;
    if (!seeded) ag_box_copy(b, box, dim);
    else ag_box_union(box, b, box, dim);
    seeded = true;
  }
}

/* A node over piece with its box; null when memory is exhausted. */
static AG_SCV_NODE *node_bld(const AG_SCV_PIECE *piece, const AG_MMBOX *box, AG_SCV_NODE *parent,
                             int dim) {
  AG_SCV_NODE *n = static_cast<AG_SCV_NODE *>(ag_mem_zalloc(sizeof(AG_SCV_NODE)));
  if (!n) return nullptr;
  n->piece = static_cast<AG_SCV_PIECE *>(ag_mem_alloc(sizeof(AG_SCV_PIECE)));
  n->box = ag_bld_mmbox(dim);
  if (!n->piece || !n->box) {
    ag_mem_free(&n->piece);
    ag_db_mmbox(&n->box, dim);
    ag_mem_free(&n);
    return nullptr;
  }
  *n->piece = *piece;
  n->parent = parent;
  if (box) ag_box_copy(box, n->box, dim);
  else ag_scv_piece_box(piece, n->box, dim);
  return n;
}

AG_SCV_NODE *ag_scv_node_new(AG_CURVE *crv) {
  if (!crv || !crv->bs0) return nullptr;
  AG_SCV_PIECE piece;
  ag_scv_piece_init(crv, &piece);
  AG_MMBOX *box = ag_box(crv);
  return node_bld(&piece, box, nullptr, crv->dim);
}

int ag_scv_split(AG_SCV_NODE *node, int *n, AG_SCV_NODE **out, int dim) {
  const AG_SCV_PIECE *p = node->piece;
  if (p->node && p->count < 2) {
    *n = 1;
    out[0] = node;
    return 1;
  }
  if (!node->child0) {
    AG_SCV_PIECE half[2];
    ag_scv_piece_halve(p, half);
    node->child0 = node_bld(&half[0], nullptr, node, dim);
    node->child1 = node_bld(&half[1], nullptr, node, dim);
    if (!node->child0 || !node->child1) {
      for (AG_SCV_NODE **c : {&node->child0, &node->child1}) {
        if (*c) (*c)->parent = nullptr;
        ag_scv_node_free(c, dim);
      }
      *n = 0;
      return -1;
    }
  }
  *n = 2;
  out[0] = node->child0;
  out[1] = node->child1;
  return 0;
}

void ag_scv_node_free(AG_SCV_NODE **node, int dim) {
  if (!node || !*node) return;
  AG_SCV_NODE *x = *node;
  if (x->uses != 0 || x->parent) return;
  for (AG_SCV_NODE **c : {&x->child0, &x->child1}) {
    if (!*c) continue;
    (*c)->parent = nullptr;
    ag_scv_node_free(c, dim);
    *c = nullptr;  // a child still in use lives on as a root
  }
  ag_mem_free(&x->piece);
  ag_db_mmbox(&x->box, dim);
  ag_mem_free(node);
}

int ag_scv_pair_push(AG_SCV_NODE *a, AG_SCV_NODE *b, AG_SCV_PAIR **stack) {
  AG_SCV_PAIR *e = static_cast<AG_SCV_PAIR *>(ag_mem_alloc(sizeof(AG_SCV_PAIR)));
  if (!e) return -1;
  e->a = a;
  e->b = b;
  e->next = *stack;
  *stack = e;
  a->uses++;
  b->uses++;
  return 0;
}

int ag_scv_pair_pop(AG_SCV_NODE **a, AG_SCV_NODE **b, AG_SCV_PAIR **stack) {
  AG_SCV_PAIR *e = *stack;
  if (!e) {
    *a = *b = nullptr;
    return 0;
  }
  *stack = e->next;
  *a = e->a;
  *b = e->b;
  (*a)->uses--;
  (*b)->uses--;
  ag_mem_free(&e);
  return 1;
}

void ag_scv_stack_free(AG_SCV_PAIR **stack, int dim) {
  AG_SCV_NODE *a, *b;
  while (ag_scv_pair_pop(&a, &b, stack)) {
    ag_scv_node_free(&a, dim);
    ag_scv_node_free(&b, dim);
  }
}
